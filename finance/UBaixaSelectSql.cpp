/*
 * Builds the SQL Server text for the settlement of receivable titles, either as a single string or
 * as a list of statements; nothing here runs a query. Keys go in as literal numbers through n,
 * texts through SqlTexto and money through ValorSqlFormatar, while the few constant queries use
 * named parameters the caller binds. Most writes are wrapped in SET XACT_ABORT ON with a
 * transaction, so a failing statement rolls back everything before it. Several builders share
 * expressions, such as the title joins and the renegotiation form, so that the write and the later
 * check or delete pick the same rows.
 */
#include "UBaixaSelectSql.h"

#include "UCadCheq.h"
#include "core/UFunctions.h"
#include "platform/money/Arredondar.h"

namespace {

// Decimal text of a key or count, used for every number put straight into the SQL.
QString n(qint64 v) { return QString::number(v); }

// Title and instalment are joined on the instalment's company (EMPBAIX), not the batch's, as one
// batch can settle titles of several companies.
const QString kBaixaJuncoes = QStringLiteral(
    "LEFT JOIN TIT_REC T ON T.EMPCODIGO=EMPBAIX and T.TITREC=S.TITREC\n"
    "LEFT JOIN PARCEL_TITREC P ON P.EMPCODIGO=EMPBAIX and P.TITREC=S.TITREC and P.PARCTITREC=S.PARCTITREC");

} // namespace

// Returns one row of flags. Each subquery falls back to 'N', an empty key or form 0, but the row
// exists only when PARAMPROG has the company.
QStringList BaixaParametrosSql(qint64 empresa)
{
    return {
        QStringLiteral("DECLARE @EMP INT=") + n(empresa),
        QStringLiteral("SELECT ISNULL((SELECT ABILIT FROM PARAM_SISTEM WHERE CODIGO=187 AND EMP=@EMP),'N') ALTERAR,"),
        QStringLiteral("ISNULL((SELECT ABILIT FROM PARAM_SISTEM WHERE CODIGO=341 AND EMP=@EMP),'N') IMPRIMIR,"),
        QStringLiteral("ISNULL((SELECT TOP 1 ChavePix FROM PIX_CONFIG_EMPRESA WHERE Ativo='S' AND IdEmpresa=@EMP),'') CHAVE,"),
        QStringLiteral("ISNULL((SELECT TOP 1 IdForPagto FROM PIX_CONFIG_EMPRESA WHERE Ativo='S' AND IdEmpresa=@EMP),0) FORPIX"),
        QStringLiteral("FROM PARAMPROG WHERE EMPCODIGO=") + n(empresa),
    };
}

// Has no FROM, so it always returns one row. Style 103 formats the server's date as dd/mm/yyyy,
// and each missing value defaults to empty, 0 or 'N'.
QStringList BaixaCarregarSql(qint64 empresa, qint64 usuario, qint64 cliente)
{
    return {
        QStringLiteral("declare @EMP INT=") + n(empresa) + QStringLiteral(",@USU INT=") + n(usuario),
        QStringLiteral("SELECT (Select convert(varchar, GETDATE(),103)) DATA,"),
        QStringLiteral("ISNULL((SELECT convert(varchar, CLIENASC,103) FROM CLIENTE WHERE CLIECODIGO=") + n(cliente)
            + QStringLiteral("),'') CLIENASC,"),
        QStringLiteral("ISNULL((SELECT PCOMISS FROM CLIENTE WHERE CLIECODIGO=") + n(cliente) + QStringLiteral("),0) PCOMISS,"),
        QStringLiteral("ISNULL((SELECT ALTERAR FROM ACESSO WHERE USUCOD=@USU AND MODULO=29),'N') V_ALTERAR,"),
        QStringLiteral("ISNULL((SELECT INCLUIR FROM ACESSO WHERE USUCOD=@USU AND MODULO=172),'N') RENEGOCIA,"),
        QStringLiteral("ISNULL((SELECT ABILIT FROM PARAM_SISTEM WHERE CODIGO=328 AND EMP=@EMP),'N') COMIND,"),
        QStringLiteral("ISNULL((SELECT USUACESSA FROM ACESSO WHERE USUCOD=@USU AND MODULO=225),'N') TITOCUL"),
    };
}

// Lists the client's open instalments by due date. The CASE column is 1 when the due date is
// before now. Hidden titles are left out unless the caller may see them.
QString ParcelasAbertasSql(qint64 cliente, bool ocultosVisiveis)
{
    QString s = QStringLiteral(
                    "SELECT P.TITREC,P.EMPCODIGO,PARCTITREC,PARTITRECSALDPG,PARTITRECVENC,VALPAGO,TITRECNUMDOC,TITRECSERI,"
                    "FORMPAGTIPO,nom_tip,PARTITRECVAL,CHEC,EMPFANTASIA,CASE WHEN (PARTITRECVENC < GETDATE() ) THEN 1 ELSE 0 END,"
                    "T.PEDIDO,VENDENOME FROM PARCEL_TITREC P LEFT JOIN TIT_REC T ON T.TITREC=P.TITREC AND T.EMPCODIGO=P.EMPCODIGO "
                    "LEFT JOIN FORMA_PAGTO F ON F.FORMPAG=T.FORMPAG LEFT JOIN TIPO_COB ON COBCOD=cod_tip "
                    "LEFT JOIN EMPRESA E ON E.EMPCODIGO=P.EMPCODIGO LEFT JOIN VENDEDOR V ON V.VENDEDOR=T.VENDEDOR "
                    "WHERE PARTITRECABFEC='A' AND T.CLIECODIGO=")
                + n(cliente);
    if (!ocultosVisiveis) s += QStringLiteral(" AND TITOCULT='N'");
    return s + QStringLiteral(" Order by PARTITRECVENC");
}

// Credits minus debits of the client. With no movement rows the sum is NULL, not zero.
QString CreditoSaldoSql(qint64 cliente)
{
    return QStringLiteral("SELECT SUM(VALCRE-VALDEB) FROM CLIENTE_CRED_DEB WHERE CLIECODIGO = ") + n(cliente);
}

// Sums the open balance of the instalments this user has marked (CHEC). It is NULL when none are
// marked.
QString TotalBaixaSql(qint64 cliente, qint64 usuario)
{
    return QStringLiteral(
               "SELECT SUM(PARTITRECSALDPG) SALDOBAIXA FROM PARCEL_TITREC LEFT JOIN TIT_REC ON PARCEL_TITREC.TITREC=TIT_REC.TITREC "
               "AND PARCEL_TITREC.EMPCODIGO=TIT_REC.EMPCODIGO LEFT JOIN FORMA_PAGTO ON TIT_REC.FORMPAG=FORMA_PAGTO.FORMPAG "
               "LEFT JOIN TIPO_COB ON COBCOD=cod_tip WHERE PARTITRECABFEC='A' AND TIT_REC.CLIECODIGO = ")
        + n(cliente) + QStringLiteral(" and CHEC=") + n(usuario);
}

QStringList ParcelasMarcadasSql(const std::vector<ParcelaMarcada>& parcelas, qint64 usuario)
{
    QStringList l;
    // An empty selection builds no statement at all, so earlier marks stay as they were.
    if (parcelas.empty()) return l;
    // One transaction: the old marks never go without the new ones.
    l << QStringLiteral("SET XACT_ABORT ON;") << QStringLiteral("BEGIN TRANSACTION;");
    // Marks of an interrupted earlier use would otherwise join this batch.
    l << QStringLiteral("UPDATE PARCEL_TITREC SET CHEC=0 Where CHEC=") + n(usuario);
    for (const ParcelaMarcada& p : parcelas)
        l << QStringLiteral("UPDATE PARCEL_TITREC SET CHEC=") + n(usuario) + QStringLiteral(" WHERE EMPCODIGO=") + n(p.empresa)
                 + QStringLiteral(" AND TITREC=") + n(p.titulo) + QStringLiteral(" AND PARCTITREC=") + SqlTexto(p.parcela);
    l << QStringLiteral("COMMIT TRANSACTION;");
    return l;
}

// TOTAL = original + fine + interest − (discount + interest discount). Rows come by due date, then
// by original value.
QStringList BaixaSimuladaSql(qint64 baixa, qint64 empresa)
{
    return {
        QStringLiteral("Select S.PARCTITREC,S.TIPO,VALBAIX,VALTOTAL,ATRASO,MULTA,(JUROS-VDESCJUR) JUROS,DESCOTO,VALRECB,TITRECNUMDOC,"
                       "PARTITRECVENC,PARTITRECVAL,PARTITRECSALDPG,FORMPAGTIPO,EMPFANTASIA,EMPBAIX,S.PEDIDO,nom_tip,VLRHONORARIO,"
                       "VLRCUSTAJUD,T.EMPCODIGO,((VALORIG+MULTA+JUROS)-(DESCONTO+VDESCJUR)) TOTAL,S.TITREC "),
        QStringLiteral("From TIT_REC_BAIXA_SIMULADA S"),
        kBaixaJuncoes,
        QStringLiteral("LEFT JOIN FORMA_PAGTO F ON F.FORMPAG=T.FORMPAG"),
        QStringLiteral("LEFT JOIN EMPRESA E ON E.EMPCODIGO=EMPBAIX"),
        QStringLiteral("LEFT JOIN TIPO_COB ON COBCOD=cod_tip"),
        QStringLiteral("WHERE S.RECEBTIT=") + n(baixa) + QStringLiteral(" and S.EMPCODIGO=") + n(empresa),
        QStringLiteral("Order by DATVENC asc,VALORIG"),
    };
}

// The same joins as kBaixaJuncoes under the alias TBS. The caller binds :COD and :EMP.
const QString ParcelasBaixaSql = QStringLiteral(
    "SELECT TBS.PARCTITREC,TBS.TIPO,VALBAIX,VALTOTAL,ATRASO,MULTA,(JUROS-VDESCJUR) as JUROS,DESCOTO,TITRECNUMDOC,PARTITRECVENC,"
    "PARTITRECVAL,PARTITRECSALDPG,FORMPAGTIPO,E.EMPNOME,nom_tip\n"
    "FROM TIT_REC_BAIXA_SIMULADA TBS\n"
    "LEFT JOIN TIT_REC T ON T.EMPCODIGO=TBS.EMPBAIX and T.TITREC=TBS.TITREC\n"
    "LEFT JOIN PARCEL_TITREC P ON P.EMPCODIGO=TBS.EMPBAIX and P.TITREC=TBS.TITREC and P.PARCTITREC=TBS.PARCTITREC\n"
    "LEFT JOIN FORMA_PAGTO F ON F.FORMPAG=T.FORMPAG\n"
    "LEFT JOIN EMPRESA E ON E.EMPCODIGO=TBS.EMPBAIX\n"
    "LEFT JOIN TIPO_COB ON COBCOD=cod_tip\n"
    "WHERE TBS.RECEBTIT = :COD and TBS.EMPCODIGO = :EMP");

// The LEFT JOIN keeps a payment row even when its form has no FORMA_PAGTO row.
const QString PagamentosSql = QStringLiteral(
    "Select PARCEL,VALPAR,FORMPAGTIPO,TITINT,pix_status,pix_txid,FROPAG,NRODOC\n"
    "from RECEB_TIT_PAGAMENTO\n"
    "Left Join FORMA_PAGTO ON FROPAG = FORMPAG\n"
    "Where RECEBTIT = :COD and\n"
    "EMPCODIGO = :EMP");

// The comma join is an inner join: a change row whose form is missing from FORMA_PAGTO is not
// listed.
const QString TrocosSql = QStringLiteral(
    "Select PARCEL,VALPAR,FORMPAGTIPO,TITINT\n"
    "from RECEB_TIT_TROCO,FORMA_PAGTO\n"
    "Where RECEBTIT = :COD and\n"
    "EMPCODIGO = :EMP and\n"
    "FROPAG = FORMPAG");

// Reads the row's class and link fields, then deletes what the row created before the row itself.
// A missing row leaves the variables NULL, so each comparison matches nothing.
QStringList PagamentoExcluirSql(qint64 baixa, qint64 empresa, int parcela, qint64 renegociacaoTitulo, bool troco)
{
    const QString tabela = troco ? QStringLiteral("RECEB_TIT_TROCO") : QStringLiteral("RECEB_TIT_PAGAMENTO");
    // All or nothing: a row never goes without what it created, nor the other way round.
    QStringList l{
        QStringLiteral("SET XACT_ABORT ON"),
        QStringLiteral("BEGIN TRAN"),
        QStringLiteral("DECLARE @TITINT CHAR(1),@CAIBAN INT,@CONTA VARCHAR(20),@BANCO INT,@FROPAG INT,@COD INT,@EMP INT,@PAR INT,@EMPBAN INT"),
        QStringLiteral("SELECT @COD=") + n(baixa) + QStringLiteral(",@EMP=") + n(empresa) + QStringLiteral(",@PAR=") + n(parcela),
        QStringLiteral("SELECT @TITINT=TITINT,@CAIBAN=CAIBAN,@CONTA=") + tabela + QStringLiteral(".CONTA,@BANCO=BANCO,@FROPAG=FROPAG,@EMPBAN=EMPBAN"),
        QStringLiteral("FROM ") + tabela + QStringLiteral(" LEFT JOIN FORMA_PAGTO ON FROPAG=FORMPAG"),
        QStringLiteral("WHERE RECEBTIT=@COD AND EMPCODIGO=@EMP AND PARCEL=@PAR"),
        QStringLiteral("IF @TITINT='B' DELETE FROM CAIXA_BANC WHERE CAIXBANC=@CAIBAN AND BANCO=@BANCO AND CONTBAN=@CONTA AND EMPCODIGO=@EMPBAN"),
    };
    // Only payment rows reach the renegotiation branch. Its title's instalments and cost-centre
    // split go before the title.
    if (!troco) {
        // The renegotiation title goes with its instalments and cost-centre split.
        const QString titulo = n(renegociacaoTitulo);
        l << QStringLiteral("ELSE IF @TITINT='R'") << QStringLiteral("BEGIN")
          << QStringLiteral(" DELETE FROM PARCEL_TITREC WHERE EMPCODIGO=@EMP AND TITREC=") + titulo
          << QStringLiteral(" DELETE FROM TIT_REC_CENTCUST WHERE EMPCODIGO=@EMP AND TITREC=") + titulo
          << QStringLiteral(" DELETE FROM TIT_REC WHERE EMPCODIGO=@EMP AND TITREC=") + titulo << QStringLiteral("END");
    }
    // Any class other than those above deletes the batch's cheques of the row's form.
    l << QStringLiteral("ELSE DELETE FROM LANC_CHEQ WHERE EMPCODIGO=@EMP AND RECEBCHEQ=@COD AND FORPAG=@FROPAG");
    l << QStringLiteral("DELETE FROM ") + tabela + QStringLiteral(" WHERE RECEBTIT=@COD AND EMPCODIGO=@EMP AND PARCEL=@PAR");
    l << QStringLiteral("COMMIT TRAN");
    return l;
}

// Records a payment by form. An existing row of the form gets the new value (ATPAG 'S'), otherwise
// one is inserted under @PAR. Then the batch's receipts are summed, and any excess over the total
// becomes change under the lowest form of class 'A'. For example, total 100 with card 50 and cash
// 70 gives REC 120 and TRO 20.
QStringList AVistaRecebimentoSql(const AVistaDados& d)
{
    return {
        QStringLiteral("DECLARE @EMP INT=") + n(d.empresa) + QStringLiteral(",@COD INT=") + n(d.baixa) + QStringLiteral(",@FOR INT=")
            + n(d.forma) + QStringLiteral(",@VAL NUMERIC(12,2)=") + ValorSqlFormatar(d.total)
            + QStringLiteral(",@REC NUMERIC(12,2),@TRO NUMERIC(12,2)=0,@PAR INT=") + n(d.parcela)
            + QStringLiteral(",@FORNON VARCHAR(50),@VPAR NUMERIC(12,2)=") + ValorSqlFormatar(d.valor)
            + QStringLiteral(",@ATPAG CHAR(1)='N',@ATTRO CHAR(1)='N',@PARTRO INT"),
        // The payment and the change it makes stand or fall together.
        QStringLiteral("SET XACT_ABORT ON"),
        QStringLiteral("BEGIN TRAN"),
        QStringLiteral("IF EXISTS(SELECT RECEBTIT FROM RECEB_TIT_PAGAMENTO WHERE RECEBTIT=@COD AND EMPCODIGO=@EMP AND FROPAG=@FOR)"),
        QStringLiteral("BEGIN"),
        QStringLiteral(" SET @ATPAG='S'"),
        QStringLiteral(" UPDATE RECEB_TIT_PAGAMENTO SET VALPAR=@VPAR WHERE RECEBTIT=@COD AND EMPCODIGO=@EMP AND FROPAG=@FOR"),
        QStringLiteral("END"),
        QStringLiteral("ELSE"),
        QStringLiteral("BEGIN"),
        QStringLiteral(" INSERT INTO RECEB_TIT_PAGAMENTO(RECEBTIT,EMPCODIGO,PARCEL,FROPAG,VALPAR)"),
        QStringLiteral(" VALUES(@COD,@EMP,@PAR,@FOR,@VPAR)"),
        QStringLiteral("END"),
        QStringLiteral("SET @REC=ISNULL((SELECT SUM(ISNULL(VALPAR,0)) FROM RECEB_TIT_PAGAMENTO WHERE RECEBTIT=@COD AND EMPCODIGO=@EMP),0)"),
        QStringLiteral("IF @REC>@VAL"),
        QStringLiteral("BEGIN"),
        QStringLiteral(" SELECT @TRO=(@REC-@VAL),@ATTRO='T'"),
        QStringLiteral(" SELECT TOP 1 @FOR=FORMPAG,@FORNON=FORMPAGTIPO FROM FORMA_PAGTO WHERE TITINT='A' ORDER BY FORMPAG"),
        QStringLiteral(" IF EXISTS(SELECT RECEBTIT FROM RECEB_TIT_TROCO WHERE RECEBTIT=@COD AND EMPCODIGO=@EMP AND FROPAG=@FOR)"),
        QStringLiteral(" BEGIN"),
        QStringLiteral("  SET @ATTRO='S'"),
        QStringLiteral("  UPDATE RECEB_TIT_TROCO SET VALPAR=@TRO WHERE RECEBTIT=@COD AND EMPCODIGO=@EMP AND FROPAG=@FOR"),
        QStringLiteral(" END"),
        QStringLiteral(" ELSE"),
        QStringLiteral(" BEGIN"),
        QStringLiteral("  SELECT @PARTRO=ISNULL(MAX(PARCEL),0)+1 FROM RECEB_TIT_TROCO WHERE RECEBTIT=@COD AND EMPCODIGO=@EMP"),
        QStringLiteral("  INSERT INTO RECEB_TIT_TROCO(RECEBTIT,EMPCODIGO,PARCEL,FROPAG,VALPAR)"),
        QStringLiteral("  VALUES(@COD,@EMP,@PARTRO,@FOR,@TRO)"),
        QStringLiteral(" END"),
        QStringLiteral("END"),
        QStringLiteral("COMMIT TRAN"),
        QStringLiteral("SELECT @TRO TROCO,@REC RECEBIDO,@PAR PAR,@FORNON FORNON,@ATPAG ATPAG,@ATTRO ATTRO"),
    };
}

// Writes the given change under the lowest cash-class form, updating that form's change row or
// inserting one under d.parcela. @FORNON starts with the passed name and is replaced when a cash
// form exists. It has no transaction of its own.
QStringList AVistaTrocoSql(const AVistaDados& d, const QString& formaNome)
{
    return {
        QStringLiteral("DECLARE @EMP INT=") + n(d.empresa) + QStringLiteral(",@COD INT=") + n(d.baixa) + QStringLiteral(",@FOR INT=")
            + n(d.forma) + QStringLiteral(",@TRO NUMERIC(12,2)=") + ValorSqlFormatar(d.valor)
            + QStringLiteral(",@ATTRO CHAR(1)='N',@FORNON VARCHAR(50)=") + SqlTexto(formaNome),
        QStringLiteral("SELECT TOP 1 @FOR=FORMPAG,@FORNON=FORMPAGTIPO FROM FORMA_PAGTO WHERE TITINT='A' ORDER BY FORMPAG"),
        QStringLiteral("IF EXISTS(SELECT RECEBTIT FROM RECEB_TIT_TROCO WHERE RECEBTIT=@COD AND EMPCODIGO=@EMP AND FROPAG=@FOR)"),
        QStringLiteral("BEGIN"),
        QStringLiteral(" SET @ATTRO='S'"),
        QStringLiteral(" UPDATE RECEB_TIT_TROCO SET VALPAR=@TRO WHERE RECEBTIT=@COD AND EMPCODIGO=@EMP AND FROPAG=@FOR"),
        QStringLiteral("END"),
        QStringLiteral("ELSE"),
        QStringLiteral("BEGIN"),
        QStringLiteral(" INSERT INTO RECEB_TIT_TROCO(RECEBTIT,EMPCODIGO,PARCEL,FROPAG,VALPAR)"),
        QStringLiteral(" VALUES(@COD,@EMP,") + n(d.parcela) + QStringLiteral(",@FOR,@TRO)"),
        QStringLiteral("END"),
        QStringLiteral("SELECT @TRO TROCO,@FORNON FORNON,@ATTRO ATTRO"),
    };
}

// Has no FROM, so it always yields one row. The credit used (class 'D' payments), cash cheques and
// dated cheques each default to 0.
QStringList CreditosChequesSql(qint64 empresa, qint64 baixa)
{
    return {
        QStringLiteral("declare @EMP INT=") + n(empresa) + QStringLiteral(",@COD INT=") + n(baixa),
        QStringLiteral("Select"),
        QStringLiteral("isnuLL((Select SUM(VALPAR) from RECEB_TIT_PAGAMENTO,FORMA_PAGTO Where RECEBTIT=@COD and EMPCODIGO=@EMP and "
                       "FROPAG=FORMPAG and TITINT='D'),0) SALCRED,"),
        QStringLiteral("isnuLL((SELECT SUM(LANCHEQVALOR) FROM LANC_CHEQ WHERE EMPCODIGO=@EMP and RECEBCHEQ=@COD and LANCHEQTIPCHEQ='A'),0) "
                       "SALCHEQA,"),
        QStringLiteral("isnuLL((SELECT SUM(LANCHEQVALOR) FROM LANC_CHEQ WHERE EMPCODIGO=@EMP and RECEBCHEQ=@COD and LANCHEQTIPCHEQ='P'),0) "
                       "SALCHEQP"),
    };
}

// Returns an empty text when received − total − change is zero. With a total of 100: 80 received
// says less than total; 120 received with change 10 says change too low (20 > 10); 120 with change
// 30 says change too high.
QString BaixaValorConferir(const Money& recebido, const Money& total, const Money& troco)
{
    if ((recebido - total - troco).isZero()) return {};
    if (recebido < total) return QStringLiteral("O Valor informado esta menor que o Total da Baixa!");
    if (recebido - total > troco) return QStringLiteral("O Valor do Troco esta informado a menos!");
    return QStringLiteral("O Valor do Troco esta informado a mais!");
}

// Sums the batch's payments of class 'H' (CHEQA) and class 'P' (CHEQP), each 0 when absent.
QStringList ChequesConferirSql(qint64 baixa, qint64 empresa)
{
    return {
        QStringLiteral("SELECT ISNULL((Select SUM(VALPAR) from RECEB_TIT_PAGAMENTO,FORMA_PAGTO Where FROPAG = FORMPAG AND RECEBTIT=")
            + n(baixa) + QStringLiteral(" AND EMPCODIGO=") + n(empresa) + QStringLiteral(" AND TITINT='H'),0) CHEQA,"),
        QStringLiteral("ISNULL((Select SUM(VALPAR) from RECEB_TIT_PAGAMENTO,FORMA_PAGTO Where FROPAG = FORMPAG "),
        QStringLiteral("AND RECEBTIT=") + n(baixa) + QStringLiteral(" AND EMPCODIGO=") + n(empresa) + QStringLiteral(" AND TITINT='P'),0) CHEQP"),
    };
}

// The parameters are :PARREC and :EMPCOD. As an aggregate without GROUP BY, the query returns
// exactly one row: all rows, rows with a PIX id, pending ones (status 'N'), and pix_concluido 'S'
// when any of the batch's ids is in CAIXA_PIX under a revision flagged Concluido.
const QString PixPendenteSql = QStringLiteral(
    "DECLARE @COD INT=:PARREC,@EMP INT=:EMPCOD\n"
    "SELECT COUNT(*) total_registros,\n"
    "ISNULL(SUM(CASE WHEN ISNULL(pix_txid,'')<>'' THEN 1 ELSE 0 END),0) total_com_pix,\n"
    "ISNULL(SUM(CASE WHEN ISNULL(pix_txid,'')<>'' AND pix_status='N' THEN 1 ELSE 0 END),0) total_pix_pendente,\n"
    "CASE WHEN EXISTS(SELECT CP.TxId FROM CAIXA_PIX CP\n"
    "  JOIN CAIXA_PIX_TIPO_REVISAO R ON R.IdRevisao=CP.Revisao\n"
    "  WHERE R.Concluido='S' AND CP.TxId IN(SELECT pix_txid FROM RECEB_TIT_PAGAMENTO\n"
    "    WHERE RECEBTIT=@COD AND EMPCODIGO=@EMP AND ISNULL(pix_txid,'')<>''))\n"
    "  THEN 'S' ELSE 'N' END pix_concluido\n"
    "FROM RECEB_TIT_PAGAMENTO\n"
    "WHERE RECEBTIT=@COD AND EMPCODIGO=@EMP");

QString PixPendentesListaSql(qint64 baixa, qint64 empresa)
{
    return QStringLiteral("SELECT pix_txid FROM RECEB_TIT_PAGAMENTO where RECEBTIT=") + n(baixa) + QStringLiteral(" and EMPCODIGO=")
        + n(empresa) + QStringLiteral(" and pix_status='N'");
}

// Counts the listed instalments that have a TIT_REC_BAIXA row under this batch.
QString BaixaFinalizadaSql(qint64 baixa, const std::vector<BaixaParcela>& parcelas)
{
    // TIT_REC_BAIXA carries the instalment's company, not the batch's: the
    // batch is finished when every instalment it settles has its row under the
    // batch code. The receipt header exists before the finish (the undo deletes it).
    QStringList valores;
    for (const BaixaParcela& p : parcelas)
        valores << u'(' + n(p.empresa) + u',' + n(p.titulo) + u',' + SqlTexto(p.parcela) + u')';
    // An empty list gets the tuple (0,0,''), so the VALUES clause is never empty.
    if (valores.isEmpty()) valores << QStringLiteral("(0,0,'')");
    return QStringLiteral("SELECT COUNT(*) FINALIZADA FROM (VALUES") + valores.join(u',')
        + QStringLiteral(") I(EMP,TIT,PAR) WHERE EXISTS(SELECT 1 FROM TIT_REC_BAIXA B WHERE B.RECEBTIT=") + n(baixa)
        + QStringLiteral(" AND B.EMPCODIGO=I.EMP AND B.TITREC=I.TIT AND B.PARCTITREC=I.PAR)");
}

// Opens a transaction and, with update and hold locks, checks that each instalment is still open;
// the first closed one throws 51917 with kBaixaParcelaFechada. The transaction stays open: the
// caller's statements go after this text and before BaixaParcelasAbertasFim.
QString BaixaParcelasAbertasCondicao(const std::vector<BaixaParcela>& parcelas)
{
    QStringList l{QStringLiteral("SET XACT_ABORT ON;"), QStringLiteral("BEGIN TRANSACTION;")};
    for (const BaixaParcela& p : parcelas)
        l << QStringLiteral("IF NOT EXISTS(SELECT 1 FROM PARCEL_TITREC WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=") + n(p.empresa)
                 + QStringLiteral(" AND TITREC=") + n(p.titulo) + QStringLiteral(" AND PARCTITREC=") + SqlTexto(p.parcela)
                 + QStringLiteral(" AND 'A'=PARTITRECABFEC) THROW 51917,'") + kBaixaParcelaFechada + QStringLiteral("',1;");
    return l.join(u'\n');
}

// Commits only if a transaction is still open, so it can follow a batch whose error already ended
// it.
QString BaixaParcelasAbertasFim() { return QStringLiteral("IF @@TRANCOUNT>0 COMMIT TRANSACTION;"); }

// Removes simulation rows whose instalment is no longer open, including ones whose instalment row
// is gone.
QString ParcelasFechadasRetirarSql(qint64 baixa, qint64 empresa)
{
    return QStringLiteral("DELETE S FROM TIT_REC_BAIXA_SIMULADA S WHERE S.RECEBTIT=") + n(baixa) + QStringLiteral(" AND S.EMPCODIGO=")
        + n(empresa)
        + QStringLiteral(" AND NOT EXISTS(SELECT 1 FROM PARCEL_TITREC P WHERE P.EMPCODIGO=S.EMPBAIX AND P.TITREC=S.TITREC AND "
                         "P.PARCTITREC=S.PARCTITREC AND P.PARTITRECABFEC='A')");
}

QString PixPagamentosSql(qint64 baixa, qint64 empresa)
{
    return QStringLiteral("SELECT pix_txid,pix_status FROM RECEB_TIT_PAGAMENTO WHERE RECEBTIT=") + n(baixa)
        + QStringLiteral(" and EMPCODIGO=") + n(empresa) + QStringLiteral(" and ISNULL(pix_txid,'')<>''");
}

// Returns the batch's PIX rows, with their value, whose txid is in CAIXA_PIX under a concluded
// revision.
QString PixConcluidosSql(qint64 baixa, qint64 empresa)
{
    return QStringLiteral("SELECT P.pix_txid,P.VALPAR FROM RECEB_TIT_PAGAMENTO P WHERE P.RECEBTIT=") + n(baixa)
        + QStringLiteral(" and P.EMPCODIGO=") + n(empresa)
        + QStringLiteral(" and ISNULL(P.pix_txid,'')<>'' and EXISTS(SELECT CP.TxId FROM CAIXA_PIX CP JOIN CAIXA_PIX_TIPO_REVISAO R "
                         "ON R.IdRevisao=CP.Revisao WHERE R.Concluido='S' AND CP.TxId=P.pix_txid)");
}

// Lists the client's renegotiation titles (series 'RN') whose form issues boletos and that still
// have an open instalment without a barcode, or that are listed in devidos. Only titles whose
// batch has TIT_REC_BAIXA rows count. For devidos {7,9}, the condition reads
// (ISNULL(P.BOLCODBARRA,'')='' OR T.TITREC IN(7,9)).
QString BoletosDevidosSql(qint64 empresa, qint64 cliente, const QList<qint64>& devidos)
{
    QString semCodigo = QStringLiteral("ISNULL(P.BOLCODBARRA,'')=''");
    if (!devidos.isEmpty()) {
        QStringList t;
        for (const qint64 d : devidos) t << n(d);
        semCodigo = u'(' + semCodigo + QStringLiteral(" OR T.TITREC IN(") + t.join(u',') + QStringLiteral("))");
    }
    return QStringLiteral("SELECT DISTINCT T.TITREC FROM TIT_REC T JOIN FORMA_PAGTO F ON F.FORMPAG=T.FORMPAG JOIN PARCEL_TITREC P ON "
                          "P.EMPCODIGO=T.EMPCODIGO AND P.TITREC=T.TITREC WHERE T.EMPCODIGO=")
        + n(empresa) + QStringLiteral(" AND T.CLIECODIGO=") + n(cliente)
        + QStringLiteral(" AND T.TITRECSERI='RN' AND F.GERABOLETO='S' AND P.PARTITRECABFEC='A' AND ") + semCodigo
        + QStringLiteral(" AND EXISTS(SELECT 1 FROM TIT_REC_BAIXA B WHERE B.RECEBTIT=T.RECEBTIT) ORDER BY T.TITREC");
}

// Always yields one row: conf is 'S' only when the title's form has GERABOLETO='S'.
QStringList BoletoRenegociacaoSql(qint64 titulo, qint64 empresa)
{
    return {
        QStringLiteral("declare @conf char(1)='N'"),
        QStringLiteral("if exists(select TITREC from TIT_REC,FORMA_PAGTO WHERE TIT_REC.FORMPAG=FORMA_PAGTO.FORMPAG AND TITREC=") + n(titulo)
            + QStringLiteral(" AND EMPCODIGO=") + n(empresa) + QStringLiteral(" and GERABOLETO ='S') set @conf='S'"),
        QStringLiteral("select @conf conf"),
    };
}

// Undoes the whole batch in one transaction. Order matters: the CAIXA_BANC delete finds its
// movements through the payment and change rows, and the renegotiation subquery reads TIT_REC, so
// those rows go only near the end.
QStringList BaixaDesfazerSql(const BaixaDesfazerDados& d)
{
    const QString baixa = n(d.baixa), empresa = n(d.empresa), usuario = n(d.usuario), cliente = n(d.cliente);
    const QString tituloRenegociacao =
        QStringLiteral("(SELECT TITREC FROM TIT_REC WHERE RECEBTIT=") + baixa + QStringLiteral(" and EMPCODIGO=") + empresa + u')';
    QStringList l{
        // All or nothing: a batch half undone would leave payments without
        // their simulation, or marks of titles still reserved.
        QStringLiteral("SET XACT_ABORT ON"),
        QStringLiteral("BEGIN TRAN"),
        QStringLiteral("delete from TIT_REC_BAIXA_SIMULADA WHERE RECEBTIT=") + baixa + QStringLiteral(" and EMPCODIGO=") + empresa,
        QStringLiteral("Delete From LANC_CHEQ WHERE EMPCODIGO=") + empresa + QStringLiteral(" and RECEBCHEQ=") + baixa,
        // Only the movements the batch's own rows point to: another company's
        // batch may carry the same code.
        QStringLiteral("DELETE C FROM CAIXA_BANC C WHERE C.TIPBAI='R' and C.CODBAI=") + baixa
            + QStringLiteral(" and (EXISTS(SELECT P.CAIBAN FROM RECEB_TIT_PAGAMENTO P WHERE P.RECEBTIT=") + baixa
            + QStringLiteral(" and P.EMPCODIGO=") + empresa
            + QStringLiteral(" and P.CAIBAN=C.CAIXBANC and P.EMPBAN=C.EMPCODIGO) OR EXISTS(SELECT T.CAIBAN FROM RECEB_TIT_TROCO T "
                             "WHERE T.RECEBTIT=")
            + baixa + QStringLiteral(" and T.EMPCODIGO=") + empresa + QStringLiteral(" and T.CAIBAN=C.CAIXBANC and T.EMPBAN=C.EMPCODIGO))"),
        QStringLiteral("delete from RECEB_TIT WHERE RECEBTIT=") + baixa + QStringLiteral(" and EMPCODIGO=") + empresa,
        QStringLiteral("Delete from TIT_REC_BAIXA_SIMULADA_CART WHERE RECEBTIT=") + baixa + QStringLiteral(" and EMPCODIGO=") + empresa,
        QStringLiteral("UPDATE PARCEL_TITREC SET CHEC=0 Where CHEC=") + usuario,
        // The renegotiation title goes with its instalments and cost-centre split.
        QStringLiteral("DELETE FROM PARCEL_TITREC WHERE EMPCODIGO=") + empresa + QStringLiteral(" AND TITREC IN") + tituloRenegociacao,
        QStringLiteral("DELETE FROM TIT_REC_CENTCUST WHERE EMPCODIGO=") + empresa + QStringLiteral(" AND TITREC IN") + tituloRenegociacao,
        QStringLiteral("delete from TIT_REC WHERE RECEBTIT=") + baixa + QStringLiteral(" and EMPCODIGO=") + empresa,
        QStringLiteral("UPDATE SAIDA SET CAIXSN=0 FROM CLIENTE,TIPO_SAIDA WHERE SAIDTIP=TIPSAID AND SAIDA.CLIECODIGO=CLIENTE.CLIECODIGO "
                       "AND COMISS='S' AND VENDSTAT='S' AND CANCELADO='N' AND FATENV='N' AND VENDEXTR=")
            + cliente + QStringLiteral(" AND CAIXSN=") + usuario,
        QStringLiteral("DELETE FROM LIBERACAO_PROCESSOS WHERE TIPMOV=3 AND CODLIB=") + n(d.liberacao) + QStringLiteral(" AND CODMOV=")
            + baixa + QStringLiteral(" AND EMPCOD=") + empresa,
    };
    if (!d.movimentos.empty()) {
        QStringList m;
        for (const auto& [emp, cod] : d.movimentos)
            m << QStringLiteral("(EMPCODIGO=") + n(emp) + QStringLiteral(" AND CAIXBANC=") + n(cod) + u')';
        // The extra movement delete lands just before the RECEB_TIT delete, so it still runs
        // inside the transaction. It finds that place by the statement's exact text.
        l.insert(l.indexOf(QStringLiteral("delete from RECEB_TIT WHERE RECEBTIT=") + baixa + QStringLiteral(" and EMPCODIGO=") + empresa),
                 QStringLiteral("DELETE FROM CAIXA_BANC WHERE TIPBAI='R' and CODBAI=") + baixa + QStringLiteral(" and (")
                     + m.join(QStringLiteral(" OR ")) + u')');
    }
    // Added only when commission was used. It runs after the broader SAIDA update above, on the
    // same user's marks.
    if (d.comissaoUsada)
        l << QStringLiteral("UPDATE SAIDA SET CAIXSN=0 FROM TIPO_SAIDA WHERE SAIDTIP=TIPSAID AND VENDEXTR=") + cliente
                 + QStringLiteral(" AND COMISS='S' AND CANCELADO='N' AND FATENV='N' AND VENDSTAT='S' AND CAIXSN=") + usuario;
    // Payment and change rows go last, as the CAIXA_BANC delete above reads them.
    l << QStringLiteral("DELETE FROM RECEB_TIT_PAGAMENTO WHERE RECEBTIT=") + baixa + QStringLiteral(" AND EMPCODIGO=") + empresa;
    l << QStringLiteral("DELETE FROM RECEB_TIT_TROCO WHERE RECEBTIT=") + baixa + QStringLiteral(" AND EMPCODIGO=") + empresa;
    l << QStringLiteral("COMMIT TRAN");
    return l;
}

QString ComissaoIndicadorJson(const ComissaoIndicadorDados& d)
{
    const QString valor = ValorSqlFormatar(d.valor);
    // The server reads nome, auth and tipo as SQL literals inside the JSON
    // strings; the name is escaped for JSON as well, so a quote or backslash
    // in it cannot end the string early.
    const QStringList linhas{
        QStringLiteral("{"),
        QStringLiteral("\"emp\": ") + n(d.empresa) + u',',
        QStringLiteral("\"cod\": ") + n(d.baixa) + u',',
        QStringLiteral("\"ind\": ") + n(d.cliente) + u',',
        QStringLiteral("\"nome\": ") + JsonEscapar(SqlTexto(d.nome)) + u',',
        QStringLiteral("\"auth\": \"''\","),
        QStringLiteral("\"usu\": ") + n(d.usuario) + u',',
        QStringLiteral("\"tipo\": \"'T'\","),
        QStringLiteral("\"valor\": ") + valor + u',',
        QStringLiteral("\"pagamento\" : ["),
        QStringLiteral("  {"),
        QStringLiteral("    \"pagfor\": ") + n(d.forma) + u',',
        QStringLiteral("    \"pagval\": ") + valor,
        QStringLiteral("  }"),
        QStringLiteral("]"),
        QStringLiteral("}"),
    };
    // Lines are joined with carriage returns. The same value is the total and the single payment
    // under d.forma.
    return linhas.join(u'\r');
}

QString PagamentoLinhaSql(bool troco, qint64 baixa, qint64 empresa, int parcela, qint64 forma, const Money& valor)
{
    // A plain insert with no document, bank, account or operation.
    return QStringLiteral("INSERT INTO ") + (troco ? QStringLiteral("RECEB_TIT_TROCO") : QStringLiteral("RECEB_TIT_PAGAMENTO"))
        + QStringLiteral("(RECEBTIT,EMPCODIGO,PARCEL,FROPAG,VALPAR,NRODOC,BANCO,CONTA,OPCOD)VALUES(") + n(baixa) + u',' + n(empresa)
        + u',' + QString::number(parcela) + u',' + n(forma) + u',' + ValorSqlFormatar(valor) + QStringLiteral(",null,null,null,null)");
}

// A count below 1 counts as 1. Each part is the rounded quotient, and the last takes what is left
// so the parts add up to the value. For example, 100.00 in 3 gives 33.33, 33.33 and 33.34.
std::vector<Money> CartaoParcelasDividir(const Money& valor, int n)
{
    n = std::max(1, n);
    const Money parcela = ArredondarCalculo(valor / Money(n), 2);
    std::vector<Money> partes(size_t(n), parcela);
    partes.back() = valor - parcela * int64_t(n - 1);
    return partes;
}

QStringList CartaoParcelasSql(qint64 baixa, qint64 empresa, int primeira, qint64 forma, const std::vector<Money>& parcelas,
                              const QString& aprovacao)
{
    // All the instalments or none: half a card payment would not match the card.
    QStringList l{QStringLiteral("SET XACT_ABORT ON"), QStringLiteral("BEGIN TRAN")};
    // Numbers run on from primeira, one per part. The approval code goes in NRODOC of every row.
    for (size_t i = 0; i < parcelas.size(); ++i)
        l << QStringLiteral("INSERT INTO RECEB_TIT_PAGAMENTO(RECEBTIT,EMPCODIGO,PARCEL,FROPAG,VALPAR,NRODOC,BANCO,CONTA,OPCOD)VALUES(")
                 + n(baixa) + u',' + n(empresa) + u',' + QString::number(primeira + int(i)) + u',' + n(forma) + u','
                 + ValorSqlFormatar(parcelas[i]) + u',' + SqlTexto(aprovacao) + QStringLiteral(",null,null,null)");
    l << QStringLiteral("COMMIT TRAN");
    return l;
}

QString BancoLinhaSql(bool troco, qint64 baixa, qint64 empresa, int parcela, const BancoLinha& b)
{
    // CAIBAN and EMPBAN link the row to its bank movement, which is how later deletes and checks
    // find it.
    return QStringLiteral("INSERT INTO ") + (troco ? QStringLiteral("RECEB_TIT_TROCO") : QStringLiteral("RECEB_TIT_PAGAMENTO"))
        + QStringLiteral("(RECEBTIT,EMPCODIGO,PARCEL,FROPAG,VALPAR,NRODOC,BANCO,CONTA,OPCOD,CAIBAN,EMPBAN)VALUES(") + n(baixa) + u','
        + n(empresa) + u',' + QString::number(parcela) + u',' + n(b.forma) + u',' + ValorSqlFormatar(b.valor) + u','
        + SqlTexto(b.documento) + u',' + n(b.banco) + u',' + SqlTexto(b.conta) + u',' + n(b.operacao) + u',' + n(b.movimento) + u','
        + n(b.contaEmpresa) + u')';
}

// The row is found by its movement rather than by its number.
QString BancoPagamentoAlterarSql(bool troco, qint64 baixa, qint64 empresa, const BancoLinha& b)
{
    // The row that holds the movement: the form may have been changed with it.
    return QStringLiteral("UPDATE ") + (troco ? QStringLiteral("RECEB_TIT_TROCO") : QStringLiteral("RECEB_TIT_PAGAMENTO"))
        + QStringLiteral(" SET FROPAG=") + n(b.forma) + QStringLiteral(",VALPAR=") + ValorSqlFormatar(b.valor)
        + QStringLiteral(",NRODOC=") + SqlTexto(b.documento) + QStringLiteral(",OPCOD=") + n(b.operacao)
        + QStringLiteral(" WHERE RECEBTIT=") + n(baixa) + QStringLiteral(" and EMPCODIGO=") + n(empresa)
        + QStringLiteral(" AND CAIBAN=") + n(b.movimento) + QStringLiteral(" AND EMPBAN=") + n(b.contaEmpresa);
}

QString MovimentosSoltosExcluirSql(qint64 baixa, qint64 empresa, const std::vector<std::pair<qint64, qint64>>& movimentos)
{
    QStringList m;
    for (const auto& [emp, cod] : movimentos)
        m << QStringLiteral("(C.EMPCODIGO=") + n(emp) + QStringLiteral(" AND C.CAIXBANC=") + n(cod) + u')';
    // No movements gives an empty text, which the caller must not run.
    if (m.isEmpty()) return {};
    // Deletes only the listed movements of this batch that no payment or change row still points
    // to.
    return QStringLiteral("DELETE C FROM CAIXA_BANC C WHERE C.TIPBAI='R' AND C.CODBAI=") + n(baixa) + QStringLiteral(" AND (")
        + m.join(QStringLiteral(" OR ")) + QStringLiteral(") AND NOT EXISTS(SELECT 1 FROM RECEB_TIT_PAGAMENTO P WHERE P.RECEBTIT=")
        + n(baixa) + QStringLiteral(" AND P.EMPCODIGO=") + n(empresa)
        + QStringLiteral(" AND P.CAIBAN=C.CAIXBANC AND P.EMPBAN=C.EMPCODIGO) AND NOT EXISTS(SELECT 1 FROM RECEB_TIT_TROCO T WHERE "
                         "T.RECEBTIT=")
        + n(baixa) + QStringLiteral(" AND T.EMPCODIGO=") + n(empresa) + QStringLiteral(" AND T.CAIBAN=C.CAIXBANC AND T.EMPBAN=C.EMPCODIGO)");
}

namespace {
// The renegotiation's payment form: the lowest of class 'R', or 1 when there is
// none. The row's writes and the check of titles no row holds name the same one.
const QString kRenegociacaoForma = QStringLiteral("ISNULL((SELECT MIN(FORMPAG) FROM FORMA_PAGTO WHERE TITINT='R'),1)");

// Renegotiation titles of the batch with no payment row under the renegotiation form whose NRODOC
// is the title number. RenegociacaoGravarSql writes that number, so a recorded title never
// matches.
QString RenegociacaoSoltaOnde(qint64 baixa, qint64 empresa)
{
    return QStringLiteral("T.EMPCODIGO=") + n(empresa) + QStringLiteral(" AND T.RECEBTIT=") + n(baixa)
        + QStringLiteral(" AND T.TITRECSERI='RN' AND NOT EXISTS(SELECT 1 FROM RECEB_TIT_PAGAMENTO R WHERE R.RECEBTIT=") + n(baixa)
        + QStringLiteral(" AND R.EMPCODIGO=") + n(empresa)
        + QStringLiteral(" AND R.FROPAG=") + kRenegociacaoForma + QStringLiteral(" AND R.NRODOC=CONVERT(VARCHAR(20),T.TITREC))");
}
} // namespace

// Uses the same condition as the delete below, so both see the same titles.
QString RenegociacaoSoltaSql(qint64 baixa, qint64 empresa)
{
    return QStringLiteral("SELECT T.TITREC FROM TIT_REC T WHERE ") + RenegociacaoSoltaOnde(baixa, empresa);
}

QStringList RenegociacaoSoltaExcluirSql(qint64 baixa, qint64 empresa)
{
    const QString e = n(empresa);
    return {QStringLiteral("SET XACT_ABORT ON"),
            QStringLiteral("BEGIN TRAN"),
            QStringLiteral("DECLARE @SOLTOS TABLE(TITREC INT)"),
            QStringLiteral("INSERT INTO @SOLTOS SELECT T.TITREC FROM TIT_REC T WHERE ") + RenegociacaoSoltaOnde(baixa, empresa),
            QStringLiteral("DELETE FROM PARCEL_TITREC WHERE EMPCODIGO=") + e + QStringLiteral(" AND TITREC IN(SELECT TITREC FROM @SOLTOS)"),
            QStringLiteral("DELETE FROM TIT_REC_CENTCUST WHERE EMPCODIGO=") + e + QStringLiteral(" AND TITREC IN(SELECT TITREC FROM @SOLTOS)"),
            QStringLiteral("DELETE FROM TIT_REC WHERE EMPCODIGO=") + e + QStringLiteral(" AND TITREC IN(SELECT TITREC FROM @SOLTOS)"),
            QStringLiteral("COMMIT TRAN")};
}

// Lists the movements of this batch whose value differs from the row that links them, from
// payments and change alike. An empty result means they all agree.
QString MovimentosDivergentesSql(qint64 baixa, qint64 empresa)
{
    const auto linhas = [&](const QString& tabela) {
        return QStringLiteral("SELECT C.CAIXBANC,C.CAIXBANCVALOR,L.VALPAR FROM ") + tabela
            + QStringLiteral(" L JOIN CAIXA_BANC C ON C.CAIXBANC=L.CAIBAN AND C.EMPCODIGO=L.EMPBAN WHERE L.RECEBTIT=") + n(baixa)
            + QStringLiteral(" AND L.EMPCODIGO=") + n(empresa) + QStringLiteral(" AND C.TIPBAI='R' AND C.CODBAI=") + n(baixa)
            + QStringLiteral(" AND C.CAIXBANCVALOR<>L.VALPAR");
    };
    return linhas(QStringLiteral("RECEB_TIT_PAGAMENTO")) + QStringLiteral(" UNION ALL ") + linhas(QStringLiteral("RECEB_TIT_TROCO"));
}

// Rebuilds the cheque payment rows from the batch's cheques, with no transaction of its own. When
// there is no 'P' form, dated cheques use the 'H' form and both sums merge. For example, 300 in
// cash cheques and 200 in dated ones gives 500 under 'H'.
QStringList ChequesSincronizarSql(qint64 empresa, qint64 baixa)
{
    return {
        QStringLiteral("DECLARE @FORA INT,@FORP INT,@VALA NUMERIC(12,2),@VALP NUMERIC(12,2),@EMP INT,@RECB INT,@PAR INT"),
        QStringLiteral("SELECT @EMP=") + n(empresa) + QStringLiteral(",@RECB=") + n(baixa),
        QStringLiteral("SELECT @FORA=FORMPAG FROM FORMA_PAGTO WHERE TITINT = 'H'"),
        QStringLiteral("SELECT @FORP=FORMPAG FROM FORMA_PAGTO WHERE TITINT = 'P'"),
        QStringLiteral("IF @FORP IS NULL SET @FORP=@FORA"),
        QStringLiteral("SELECT @VALA=SUM(LANCHEQVALOR) FROM LANC_CHEQ WHERE EMPCODIGO=@EMP AND RECEBCHEQ=@RECB AND LANCHEQTIPCHEQ='A'"),
        QStringLiteral("SELECT @VALP=SUM(LANCHEQVALOR) FROM LANC_CHEQ WHERE EMPCODIGO=@EMP AND RECEBCHEQ=@RECB AND LANCHEQTIPCHEQ='P'"),
        QStringLiteral("IF @FORP=@FORA SET @VALA=(ISNULL(@VALA,0)+ISNULL(@VALP,0))"),
        // Only a cheque still under the form the register stored it with: one
        // another workstation gave a form of its own keeps it.
        QStringLiteral("UPDATE LANC_CHEQ SET FORPAG=@FORA WHERE EMPCODIGO=@EMP AND RECEBCHEQ=@RECB AND LANCHEQTIPCHEQ='A' AND FORPAG=")
            + QString::number(kCadCheqFormaCadastro),
        QStringLiteral("UPDATE LANC_CHEQ SET FORPAG=@FORP WHERE EMPCODIGO=@EMP AND RECEBCHEQ=@RECB AND LANCHEQTIPCHEQ='P' AND FORPAG=")
            + QString::number(kCadCheqFormaCadastro),
        QStringLiteral("IF @VALA > 0"),
        QStringLiteral("BEGIN"),
        QStringLiteral(" IF EXISTS(SELECT RECEBTIT FROM RECEB_TIT_PAGAMENTO WHERE EMPCODIGO=@EMP AND RECEBTIT=@RECB AND FROPAG=@FORA)"),
        QStringLiteral("  UPDATE RECEB_TIT_PAGAMENTO SET VALPAR=@VALA WHERE EMPCODIGO=@EMP AND RECEBTIT=@RECB AND FROPAG=@FORA"),
        QStringLiteral(" ELSE"),
        QStringLiteral(" BEGIN"),
        QStringLiteral("  SELECT @PAR=MAX(PARCEL)+1 FROM RECEB_TIT_PAGAMENTO WHERE EMPCODIGO=@EMP AND RECEBTIT=@RECB"),
        QStringLiteral("  IF @PAR IS NULL SET @PAR = 1"),
        QStringLiteral("  INSERT INTO RECEB_TIT_PAGAMENTO(RECEBTIT,EMPCODIGO,PARCEL,FROPAG,VALPAR,NRODOC,BANCO,CONTA,OPCOD)"),
        QStringLiteral("  VALUES(@RECB,@EMP,@PAR,@FORA,@VALA,null,null,null,null)"),
        QStringLiteral(" END"),
        QStringLiteral("END"),
        QStringLiteral("IF @VALP > 0 AND @FORP<>@FORA"),
        QStringLiteral("BEGIN"),
        QStringLiteral(" IF EXISTS(SELECT RECEBTIT FROM RECEB_TIT_PAGAMENTO WHERE EMPCODIGO=@EMP AND RECEBTIT=@RECB AND FROPAG=@FORP)"),
        QStringLiteral("  UPDATE RECEB_TIT_PAGAMENTO SET VALPAR=@VALP WHERE EMPCODIGO=@EMP AND RECEBTIT=@RECB AND FROPAG=@FORP"),
        QStringLiteral(" ELSE"),
        QStringLiteral(" BEGIN"),
        QStringLiteral("  SELECT @PAR=MAX(PARCEL)+1 FROM RECEB_TIT_PAGAMENTO WHERE EMPCODIGO=@EMP AND RECEBTIT=@RECB"),
        QStringLiteral("  IF @PAR IS NULL SET @PAR = 1"),
        QStringLiteral("  INSERT INTO RECEB_TIT_PAGAMENTO(RECEBTIT,EMPCODIGO,PARCEL,FROPAG,VALPAR,NRODOC,BANCO,CONTA,OPCOD)"),
        QStringLiteral("  VALUES(@RECB,@EMP,@PAR,@FORP,@VALP,null,null,null,null)"),
        QStringLiteral(" END"),
        QStringLiteral("END"),
    };
}

namespace {
// Sets @FROPAG, so the batch it is added to must declare it first.
QStringList RenegociacaoFormaSql() { return {QStringLiteral("SELECT @FROPAG=") + kRenegociacaoForma}; }
} // namespace

// Writes or updates the batch's single row under the renegotiation form, with the title number in
// NRODOC. The given number is used only on insert.
QStringList RenegociacaoGravarSql(qint64 baixa, qint64 empresa, const Money& valor, int parcela, qint64 titulo)
{
    QStringList l{QStringLiteral("DECLARE @COD INT,@EMP INT,@FROPAG INT,@VAL NUMERIC(12,2)"),
                  QStringLiteral("SELECT @COD=") + n(baixa) + QStringLiteral(",@EMP=") + n(empresa) + QStringLiteral(",@VAL=")
                      + ValorSqlFormatar(valor)};
    l << RenegociacaoFormaSql();
    l << QStringLiteral("IF EXISTS(SELECT RECEBTIT FROM RECEB_TIT_PAGAMENTO WHERE RECEBTIT=@COD AND EMPCODIGO=@EMP AND FROPAG=@FROPAG)");
    l << QStringLiteral(" UPDATE RECEB_TIT_PAGAMENTO SET VALPAR=@VAL,NRODOC=") + n(titulo)
             + QStringLiteral(" WHERE RECEBTIT=@COD AND EMPCODIGO=@EMP AND FROPAG=@FROPAG");
    l << QStringLiteral("ELSE");
    l << QStringLiteral("BEGIN");
    l << QStringLiteral(" INSERT INTO RECEB_TIT_PAGAMENTO(RECEBTIT,EMPCODIGO,PARCEL,FROPAG,VALPAR,NRODOC,BANCO,CONTA,OPCOD)");
    l << QStringLiteral(" VALUES(@COD,@EMP,") + QString::number(parcela) + QStringLiteral(",@FROPAG,@VAL,") + n(titulo)
             + QStringLiteral(",null,null,null)");
    l << QStringLiteral("END");
    return l;
}

// Removes any payment row under the renegotiation form. The title itself is not touched here.
QStringList RenegociacaoExcluirSql(qint64 baixa, qint64 empresa)
{
    QStringList l{QStringLiteral("DECLARE @COD INT,@EMP INT,@FROPAG INT"),
                  QStringLiteral("SELECT @COD=") + n(baixa) + QStringLiteral(",@EMP=") + n(empresa)};
    l << RenegociacaoFormaSql();
    l << QStringLiteral("DELETE FROM RECEB_TIT_PAGAMENTO WHERE RECEBTIT=@COD AND EMPCODIGO=@EMP AND FROPAG=@FROPAG");
    return l;
}

QString ClientePixChaveSql(qint64 cliente) { return QStringLiteral("SELECT PIX_CHAVE from CLIENTE WHERE CLIECODIGO=") + n(cliente); }

/*
 * Builds the SQL text for the product search and its side panels. Each function returns a
 * statement string: the parameter keys, the main result list, size grid, per-deposit stock,
 * related products, status and information. Input from the search fields is trimmed, padded with
 * "%" by mode and passed through SqlTexto, or parsed as a number, before it is placed in the text.
 * PesqProdSql checks the finished statement against kPesqProdSqlMaximo and throws PesqProdErro
 * when it is too long. The status and information statements share three correlated subselects,
 * which need the outer product aliased as P.
 */
#include "UPesqProdSql.h"

#include "core/UFunctions.h"
#include "platform/db/SqlQuery.h"
#include "platform/money/Money.h"

#include <QStringList>

namespace {

// One PARAM_SISTEM switch: its code, the column alias it is read back under, and the 'S'/'N' value
// used when the company has no row for it.
struct Chave {
    int codigo;
    const char* alias;
    const char* padrao;
};
// In the order of the batch's columns.
constexpr Chave kChaves[] = {
    {31, "INCMAS", "N"},   {72, "VLRPLOJA", "N"},   {96, "EstoqEmp", "N"},  {113, "PESFULL", "N"},
    {137, "VISIESTOQ", "N"}, {138, "VISIMOST", "N"}, {289, "INFQTD", "N"},  {321, "ESTOQAT", "N"},
    {322, "PESPROSUB", "N"}, {323, "INFOVEND", "S"}, {324, "RELACPRO", "S"}, {325, "FOTOPROD", "S"},
    {335, "CAMPOSET", "S"}, {336, "TIPPESQ", "S"},  {345, "ESTCOR", "S"},
};

// Turns a typed stock or price limit into SQL number text. Money::parse decides what is accepted.
// When it rejects the text, PesqProdErro names the field and the trimmed text, so no malformed
// number reaches the statement.
QString numeroDigitado(const QString& texto, const QString& campo)
{
    const auto v = Money::parse(texto.trimmed());
    if (!v) throw PesqProdErro(QStringLiteral("Valor inválido em %1: %2").arg(campo, texto.trimmed()));
    return ValorSqlFormatar(*v);
}

// Maps the comparison combo text to an operator. Only "Menor" and "Igual" are matched; any other
// text, including an empty one, gives ">".
QString comparacao(const QString& c)
{
    if (c == QLatin1String("Menor")) return QStringLiteral("<");
    if (c == QLatin1String("Igual")) return QStringLiteral("=");
    return QStringLiteral(">");
}

// The deposit number as SQL text. A blank string, or one that CodigoNumero reports as not a
// number, falls back to deposit 1, e.g. "" -> "1", " 4 " -> "4" when CodigoNumero accepts it.
QString deposito(const QString& d)
{
    bool ok = false;
    const qint64 n = CodigoNumero(d, &ok);
    return QString::number(ok && !d.trimmed().isEmpty() ? n : 1);
}

}  // namespace

// One single-row SELECT holding every switch, so the search reads its keys in one round trip. For
// {31,"INCMAS","N"} the column is ISNULL((SELECT ABILIT ... CODIGO=31),'N') INCMAS, so a missing
// PARAM_SISTEM row yields the default. The company is declared once as @EMP and is not repeated in
// each subselect.
QString PesqProdChavesSql(int empresa)
{
    QStringList colunas;
    for (const Chave& c : kChaves)
        colunas << QStringLiteral("ISNULL((SELECT ABILIT from PARAM_SISTEM where EMP=@EMP and CODIGO=%1),'%2') %3")
                       .arg(c.codigo)
                       .arg(QLatin1String(c.padrao), QLatin1String(c.alias));
    // These three come from other tables and follow the PARAM_SISTEM switches. Each has its own
    // ISNULL default: no deposits counts 0, no PARAMPROG row gives deposit 1 and PESQCLIK 'N'.
    colunas << QStringLiteral("ISNULL((SELECT COUNT(DEPOSITO) QUANT FROM DEPOSITO WHERE DEPOSITO>0),0) QUANTDEP")
            << QStringLiteral("ISNULL((SELECT DEPOSITO FROM PARAMPROG WHERE EMPCODIGO=@EMP),1) DEPOSITO")
            << QStringLiteral("ISNULL((SELECT PESQCLIK FROM PARAMPROG WHERE EMPCODIGO=@EMP),'N') PESQCLIK");
    return QStringLiteral("DECLARE @EMP INT=%1\nSelect ").arg(empresa) + colunas.join(QStringLiteral(",\n"));
}

// Reads the switches from the first row of a query run with PesqProdChavesSql. An empty result
// leaves every member at the struct's own defaults.
PesqProdChaves PesqProdChavesLer(const SqlQuery& q)
{
    PesqProdChaves c;
    if (q.isEmpty()) return c;
    // A column that is absent keeps the given default. Otherwise only "S" after trimming and
    // uppercasing counts as true, so " s" is true and "N", "" or "X" are false.
    auto sim = [&q](const char* alias, bool padrao) {
        if (!q.hasField(QLatin1String(alias))) return padrao;
        return q.fieldAt(0, QLatin1String(alias)).asTrimmed().toUpper() == QLatin1String("S");
    };
    c.INCMAS = sim("INCMAS", c.INCMAS);
    c.VLRPLOJA = sim("VLRPLOJA", c.VLRPLOJA);
    c.EstoqEmp = sim("EstoqEmp", c.EstoqEmp);
    c.PESFULL = sim("PESFULL", c.PESFULL);
    c.VISIESTOQ = sim("VISIESTOQ", c.VISIESTOQ);
    c.VISIMOST = sim("VISIMOST", c.VISIMOST);
    c.INFQTD = sim("INFQTD", c.INFQTD);
    c.ESTOQAT = sim("ESTOQAT", c.ESTOQAT);
    c.PESPROSUB = sim("PESPROSUB", c.PESPROSUB);
    c.INFOVEND = sim("INFOVEND", c.INFOVEND);
    c.RELACPRO = sim("RELACPRO", c.RELACPRO);
    c.FOTOPROD = sim("FOTOPROD", c.FOTOPROD);
    c.CAMPOSET = sim("CAMPOSET", c.CAMPOSET);
    c.TIPPESQ = sim("TIPPESQ", c.TIPPESQ);
    c.ESTCOR = sim("ESTCOR", c.ESTCOR);
    c.PESQCLIK = sim("PESQCLIK", c.PESQCLIK);
    // A blank DEPOSITO becomes "1", matching the SQL-side default and the deposit() fallback.
    if (q.hasField(QStringLiteral("DEPOSITO"))) {
        const QString d = q.fieldAt(0, QStringLiteral("DEPOSITO")).asTrimmed();
        c.DEPOSITO = d.isEmpty() ? QStringLiteral("1") : d;
    }
    if (q.hasField(QStringLiteral("QUANTDEP"))) c.QUANTDEP = int(q.fieldAt(0, QStringLiteral("QUANTDEP")).asInt());
    return c;
}

// The name filter. It returns nothing for a blank name, so the caller can append it
// unconditionally.
QString PesqProdNomeClausula(const QString& nome, QChar modo, bool pesFull, bool tipPesq)
{
    const QString texto = nome.trimmed();
    if (texto.isEmpty()) return {};
    // Full-text mode relies on @CONDICAO, which PesqProdSql declares whenever the name is not
    // blank, the only case that reaches this line.
    if (modo == QLatin1Char('C') && pesFull) return QStringLiteral(" and CONTAINS(PRODNOME,@CONDICAO)");
    const QString m = modo == QLatin1Char('I') || modo == QLatin1Char('T') ? QString(modo) : QStringLiteral("C");
    QString padrao;
    if (tipPesq) {
        PesquisaLikeMontar(texto, m, padrao);
    } else {
        const QString pre = m == QLatin1String("I") ? QString() : QStringLiteral("%");
        const QString pos = m == QLatin1String("T") ? QString() : QStringLiteral("%");
        padrao = SqlTexto(pre + texto + pos);
    }
    // The same pattern is tried against the full name and the short description.
    return QStringLiteral(" and (PRODNOME like ") + padrao + QStringLiteral(" or PRODDESRED like ") + padrao + QLatin1Char(')');
}

// Keeps products that the given code bought, counting both sales item tables with only confirmed,
// uncancelled rows, or supplied as a purchase entry. The subqueries correlate on P.PRODUTO, so the
// outer query must alias PRODUTO as P. The clause starts with AND, so it can only follow an
// existing WHERE.
QString PesqProdClienteClausula(qint64 cliente)
{
    const QString c = QString::number(cliente);
    return QStringLiteral("AND (EXISTS(SELECT CLIECODIGO From SAIDA_PROD SP,SAIDA S WHERE SP.PRODUTO=P.PRODUTO and SP.EMPCODIGO=S.EMPCODIGO "
                          "AND SP.PEDIDO=S.PEDIDO AND SP.CANCEL='N' AND VENDSTAT='S' AND CLIECODIGO=") + c + QLatin1Char(')') +
           QStringLiteral(" or exists(SELECT SAIDPRODQUANT FROM SAIDA S,SAIDA_PROD_ENT SP WHERE S.PEDIDO=SP.PEDIDO AND S.EMPCODIGO=") +
           QStringLiteral("SP.EMPCODIGO AND CLIECODIGO=") + c +
           QStringLiteral(" AND VENDSTAT='S' AND SP.PRODUTO=P.PRODUTO AND CANCELADO='N' AND CANCEL='N')") +
           QStringLiteral(" or EXISTS(SELECT EP.ORDCOMP FROM ENTRA_PROD EP,ENTRADA E WHERE FORNCODIGO=") + c +
           QStringLiteral(" AND EP.PRODUTO=P.PRODUTO ") + QStringLiteral("AND E.ORDCOMP=EP.ORDCOMP AND E.EMPCODIGO=EP.EMPCODIGO))");
}

// Assembles the main search: fixed columns and joins, then one clause per non-blank filter, the
// optional client clause, and the ordering. The result lists the location row of
// depositoResultado, while the stock filter measures depositoEstoque. Products with TIPOCAD 3 are
// always excluded.
QString PesqProdSql(const PesqProdFiltros& f, const PesqProdContexto& c)
{
    const QString emp = QString::number(c.empresa), ped = QString::number(c.pedido);
    QString s = QStringLiteral(
        "Select P.PRODUTO,CODINTERNO,PRODCODBARRA,CODFINAME,PRODNOME,GRUPNOME,FABRNOME,PRODUNDVEND,PL.LOCALIZ,CORDES,QESTOQUE,"
        "PRODULTPCCOMP,ATLICAC,case ISNULL(VALVENP,0) when 0 then PRODMARG else MARGEM end MARGEM,QESTOQ,MOSTSN,FORALINHA");
    // With VLRPLOJA the store price VALVENP wins when it is non-zero; otherwise the list price is
    // used. Either value is multiplied by CAMBIO, taken as 1 when the product has no currency row.
    s += c.vlrPLoja ? QStringLiteral(",CASE ISNULL(VALVENP,0) WHEN 0 THEN (PRODPRECVEND*ISNULL(CAMBIO,1)) ELSE (VALVENP*ISNULL(CAMBIO,1)) END AS VALVENP")
                    : QStringLiteral(",(PRODPRECVEND*ISNULL(CAMBIO,1)) AS VALVENP");
    // PROMOCAO is the lowest confirmed promotional price of the company that has started and whose
    // end date is today or later. MIN over no rows is null, so ISNULL turns "no promotion" into 0.
    s += QStringLiteral(",(SELECT TOP 1 ISNULL(MIN(VALVEN)") + QStringLiteral(",0) FROM PRODUTO_PROMOCAO WITH (NOLOCK) WHERE EMPCOD=") + emp +
         QStringLiteral(" AND PROCOD=P.PRODUTO AND DATINI<=GETDATE() AND DATFIM") +
         QStringLiteral(">=CONVERT(DATETIME,CONVERT(VARCHAR,GETDATE(),112)) AND CONFSN='S') AS PROMOCAO ,dbo.FN_PROMOCAO_SN(") + emp +
         QStringLiteral(",P.PRODUTO) AS PROMOCAOSN,STAVEN,PRODFOTO,dbo.FN_VENDAS_PESQ_PROD_QUANT(") + emp + QLatin1Char(',') + ped +
         QStringLiteral(",P.PRODUTO) QUANT,dbo.FN_VENDAS_PESQ_PROD_STAT(") + emp + QLatin1Char(',') + ped +
         QStringLiteral(",P.PRODUTO) STAT,VLRAVISTA,");
    s += QStringLiteral("VALTAB2,VALTAB3,VALVENA,PRODDESRED,SUBGNOME From PRODUTO P WITH (NOLOCK) LEFT JOIN MAQCOR ON COR=MAQCOR "
                        "LEFT JOIN GRUPO G ON P.GRUPO=G.GRUPO LEFT JOIN FABRICANTE F ON ") +
         QStringLiteral(" P.FABRICANTE=F.FABRICANTE LEFT JOIN SUBGRUPO S ON S.GRUPO=P.GRUPO AND S.SUBGRUPO=P.SUBGRUPO LEFT JOIN PRODUTO_LOCAL PL ON ") +
         QStringLiteral("P.PRODUTO=PL.PRODUTO LEFT JOIN MOEDA ON PRODMOEDA=CODIGO WHERE DEPOSITO=") + deposito(c.depositoResultado) +
         QStringLiteral(" AND TIPOCAD<>3");

    // Status 'A' or 'I' filters on PRODATIV; any other value lists both.
    if (f.status == QLatin1Char('A')) s += QStringLiteral(" AND PRODATIV='A'");
    else if (f.status == QLatin1Char('I')) s += QStringLiteral(" AND PRODATIV='I'");

    s += PesqProdNomeClausula(f.nome, f.modo, c.pesFull, c.tipPesq);

    // The plain filters: "%" before in modes C and T, after in modes I and C.
    const QString pre = f.modo == QLatin1Char('I') ? QString() : QStringLiteral("%");
    const QString pos = f.modo == QLatin1Char('T') ? QString() : QStringLiteral("%");
    auto literal = [&](const QString& t) { return SqlTexto(pre + t.trimmed() + pos); };
    if (!f.grupo.trimmed().isEmpty()) s += QStringLiteral(" and GRUPNOME like ") + literal(f.grupo);
    if (!f.codigo.trimmed().isEmpty()) {
        const QString l = literal(f.codigo);
        s += QStringLiteral(" and (PRODCODBARRA like ") + l + QStringLiteral(" or CODINTERNO like ") + l +
             QStringLiteral(" or CODFINAME like ") + l + QLatin1Char(')');
    }
    if (!f.marca.trimmed().isEmpty()) s += QStringLiteral(" and FABRNOME like ") + literal(f.marca);
    if (!f.local.trimmed().isEmpty()) s += QStringLiteral(" and LOCALIZ like ") + literal(f.local);
    if (!f.aplicacao.trimmed().isEmpty()) s += QStringLiteral(" and ATLICAC like ") + literal(f.aplicacao);

    // Compares the FN_ESTOQUE stock in depositoEstoque with the typed number. numeroDigitado may
    // throw here, leaving the statement unfinished.
    if (!f.estoque.trimmed().isEmpty())
        s += QStringLiteral(" and dbo.FN_ESTOQUE(P.PRODUTO,'S',") + deposito(c.depositoEstoque) + QStringLiteral(",'0')") +
             comparacao(f.estoqueComparacao) + numeroDigitado(f.estoque, QStringLiteral("Estoque"));
    if (!f.preco.trimmed().isEmpty())
        s += QStringLiteral(" and PRODPRECVEND") + comparacao(f.precoComparacao) + numeroDigitado(f.preco, QStringLiteral("Vlr. Venda"));
    if (c.pesProSub)
        s += QStringLiteral(" and exists(SELECT CODGEP FROM SUBGRUPO_GROUP_EMP G,EMPRESA E where CODGRU=P.GRUPO and CODSUB=P.SUBGRUPO") +
             QStringLiteral(" AND G.ATIVSN='S' AND CODGEP=GRUPO_COD and EMPCODIGO=") + emp + QLatin1Char(')');
    // A blank keeps the clause from running into the filter before it.
    if (!c.clausulaCliente.isEmpty()) s += QLatin1Char(' ') + c.clausulaCliente;
    s += QStringLiteral(" Order by ") + c.ordem;

    // The @CONDICAO declaration goes in front of the whole statement and is emitted for any
    // non-blank name, even when the name clause uses LIKE rather than CONTAINS.
    if (!f.nome.trimmed().isEmpty())
        s = QStringLiteral("DECLARE @CONDICAO VARCHAR(2000) SET @CONDICAO=") + SqlTexto(f.nome.trimmed()) +
            QStringLiteral(" SET @CONDICAO= dbo.FN_CATALOG_CONTAINS(@CONDICAO) ") + s;
    // The limit is checked after the prefix is added, so the declaration counts toward the length.
    // The error reports both sizes and asks for shorter field text.
    if (s.size() > kPesqProdSqlMaximo)
        throw PesqProdErro(QStringLiteral("A pesquisa ficou longa demais para o servidor (%1 caracteres, máximo %2). "
                                          "Diminua o texto dos campos de pesquisa.")
                               .arg(s.size())
                               .arg(kPesqProdSqlMaximo));
    return s;
}

// The thirteen size columns of one product. The caller must bind :COD.
QString PesqProdGradeSql()
{
    return QStringList{QStringLiteral("Select"), QStringLiteral("GRADE1,GRADE2,GRADE3,GRADE4,GRADE5,GRADE6,"),
                       QStringLiteral("GRADE7,GRADE8,GRADE9,GRADE10,GRADE11,GRADE12,GRADE13"), QStringLiteral("From PRODUTO_GRADE"),
                       QStringLiteral("Where"), QStringLiteral("PRODUTO = :COD")}
        .join(QLatin1Char('\n'));
}

// Ten stock movements of one product in one deposit, each as a row (TIP, debit, credit). The
// subselects correlate on P.DEPOSITO and P.PRODUTO of the enclosing query. Debits: sales (2), raw
// material (3), negative audits made positive by *-1 (4), requisitions (8) and rows whose DEPRET
// is the deposit (9). Credits: entries (1), positive audits (5), SAIDA_PROD_ENT (6), finished
// service orders (7) and type-P rows whose DEPENV is the deposit (10).
QString EstoqueFontesSql()
{
    const QStringList fontes = {
        QStringLiteral("SELECT 1 TIP,0 debito, ISNULL(Sum(ENTPRODQUANT),0) cred FROM ENTRA_PROD EP,ENTRADA E,TIPO_ENTRADA T WHERE "
                       "EP.DEPOSITO=P.DEPOSITO and EP.PRODUTO=P.PRODUTO and E.EMPCODIGO=EP.EMPCODIGO and E.ORDCOMP=EP.ORDCOMP and "
                       "FORNCODIGO IS NOT NULL and T.TIPENT=E.TIPENT and ESTOQUE='S'"),
        QStringLiteral("SELECT 2 TIP, ISNULL(Sum(QUANTEST),0) bebito, 0 cred FROM SAIDA_PROD SP,SAIDA S,TIPO_SAIDA WHERE "
                       "SP.DEPOSITO=P.DEPOSITO and SP.PRODUTO=P.PRODUTO and S.EMPCODIGO=SP.EMPCODIGO and S.PEDIDO=SP.PEDIDO and "
                       "CLIECODIGO IS NOT NULL and SAIDTIP=TIPSAID and ESTOQUE='S' and SP.CANCEL='N' and VENDSTAT='S'"),
        QStringLiteral("SELECT 3 TIP, ISNULL(Sum(PRODMATQUANT/ISNULL(FATCONVUN,946)),0) bebito, 0 cred FROM SAIDA_MATPRIM M,SAIDA S,"
                       "TIPO_SAIDA,SAIDA_PROD SP WHERE M.DEPOSITO=P.DEPOSITO and PRODMAT=P.PRODUTO AND S.EMPCODIGO=M.EMPCODIGO and "
                       "S.PEDIDO=M.PEDIDO and CLIECODIGO IS NOT NULL and SAIDTIP=TIPSAID and SP.PEDIDO=M.PEDIDO and "
                       "SP.EMPCODIGO=M.EMPCODIGO and SP.ITEM=M.ITEM and ESTOQUE='S' and VENDSTAT='S' and SP.CANCEL='N'"),
        QStringLiteral("SELECT 4 TIP, ISNULL(Sum(AUDPQDV),0)*-1 bebito, 0 cred FROM AUDITESTOQ_PROD A WHERE A.DEPOSITO=P.DEPOSITO and "
                       "A.PRODUTO=P.PRODUTO and DIVER='S' and AUDPQDV<0"),
        QStringLiteral("SELECT 5 TIP, 0 bebito, ISNULL(Sum(AUDPQDV),0) cred FROM AUDITESTOQ_PROD A WHERE A.DEPOSITO=P.DEPOSITO and "
                       "A.PRODUTO=P.PRODUTO and DIVER='S' and AUDPQDV>0"),
        QStringLiteral("SELECT 6 TIP, 0 bebito, ISNULL(Sum(SAIDPRODQUANT),0) cred FROM SAIDA_PROD_ENT SP,SAIDA S,TIPO_SAIDA WHERE "
                       "SP.DEPOSITO=P.DEPOSITO and SP.PRODUTO=P.PRODUTO and S.EMPCODIGO=SP.EMPCODIGO and S.PEDIDO=SP.PEDIDO and "
                       "SAIDTIP=TIPSAID and SP.CANCEL='N' and ESTOQUE='S' and VENDSTAT='S'"),
        QStringLiteral("SELECT 7 TIP, 0 bebito, ISNULL(Sum(QUAESTOQ),0) cred FROM OS_PROD OP,OS WHERE OP.DEPOSITO=P.DEPOSITO and "
                       "OP.PRODUTO=P.PRODUTO and OS.EMPCODIGO=OP.EMPCODIGO and OS.OS=OP.OS and OSSITUACAO='F'"),
        QStringLiteral("SELECT 8 TIP, ISNULL(Sum(RQPQUANT),0) bebito, 0 cred FROM OS_RQPROD_PROD R WHERE R.DEPOSITO=P.DEPOSITO and "
                       "R.PRODUTO=P.PRODUTO"),
        QStringLiteral("SELECT 9 TIP, ISNULL(Sum(QUAMOV),0) bebito, 0 cred FROM MOV_ESTOQUE_PROD MP,MOV_ESTOQUE WHERE "
                       "DEPRET=P.DEPOSITO and MP.CODPRO=P.PRODUTO and CODMOVEST=CODMOV and EMPCODIGO=EMPCOD"),
        QStringLiteral("SELECT 10 TIP,0 debito, ISNULL(Sum(QUAMOV),0) cred FROM MOV_ESTOQUE_PROD MP,MOV_ESTOQUE WHERE "
                       "DEPENV=P.DEPOSITO and MP.CODPRO=P.PRODUTO and CODMOVEST=CODMOV and EMPCODIGO=EMPCOD and TIPMOV='P'"),
    };
    // UNION drops duplicate rows. The distinct TIP keeps, for example, branches 4 and 9 from
    // collapsing into one when both debit the same amount. The outer query reads the names debito
    // and cred, which a UNION takes from its first SELECT.
    return fontes.join(QStringLiteral("\nUNION\n"));
}

// Per-deposit stock of one product, with the quantity sent out by transfer and not yet received
// (USUREC=0) as TRANSF_ENV.
QString EstoqueDepositosSql(bool armazenado, int empresa, qint64 pedido, qint64 produto)
{
    QStringList l;
    // Stored mode reads QESTOQ from PRODUTO_LOCAL. It lists the company's own deposit whatever its
    // quantity, then other deposits with positive stock. Both parts are limited to the company's
    // group, or to deposits with DEPCD 'S'.
    if (armazenado) {
        const QString cabeca = QStringLiteral(
            "SELECT DEPONOME,LOCALIZ,QESTOQ ESTOQUE,(SELECT ISNULL(SUM(QUAMOV),0) FROM MOV_ESTOQUE_PROD,MOV_ESTOQUE WHERE "
            "CODPRO=P.PRODUTO AND CODMOV=CODMOVEST AND EMPCOD=EMPCODIGO AND DEPENV=P.DEPOSITO AND USUREC=0) TRANSF_ENV\n"
            "FROM PRODUTO_LOCAL P\nleft join DEPOSITO D ON D.DEPOSITO=P.DEPOSITO\nleft join EMPRESA E on E.EMPCODIGO=D.EMPCODIGO");
        // @DEPE and @GROUP come from the company's PARAMPROG row; the next line covers the case
        // where that SELECT finds none.
        l << QStringLiteral("DECLARE @EMP INT=%1,@PED INT=%2,@PRO INT=%3,@DEPE INT,@GROUP INT").arg(empresa).arg(pedido).arg(produto)
          << QStringLiteral("SELECT @DEPE=DEPOSITO,@GROUP=ISNULL(GRUPO_COD,0) FROM EMPRESA E,PARAMPROG P WHERE E.EMPCODIGO=P.EMPCODIGO AND E.EMPCODIGO=@EMP")
          // Without a PARAMPROG row the company still has deposit 1, as the
          // search's other deposit readings take it, and its own group.
          << QStringLiteral("IF @DEPE IS NULL SELECT @DEPE=1,@GROUP=ISNULL((SELECT GRUPO_COD FROM EMPRESA WHERE EMPCODIGO=@EMP),0)")
          << cabeca
          << QStringLiteral("WHERE (ISNULL(GRUPO_COD,0)=@GROUP or DEPCD='S' )AND PRODUTO=@PRO AND P.DEPOSITO=@DEPE")
          << QStringLiteral("UNION") << cabeca
          << QStringLiteral("WHERE (ISNULL(GRUPO_COD,0)=@GROUP or DEPCD='S' )AND QESTOQ>0 AND PRODUTO=@PRO AND P.DEPOSITO<>@DEPE")
          << QStringLiteral("ORDER by DEPONOME");
    } else {
        // Computed mode sums the movements of EstoqueFontesSql (credits minus debits). It covers
        // every active deposit that has a PRODUTO_LOCAL row for the product.
        l << QStringLiteral("select DEPONOME,LOCALIZ,(SELECT (SUM(cred)-SUM(debito)) FROM(") << EstoqueFontesSql()
          << QStringLiteral(") ESTOQUE) ESTOQUE")
          << QStringLiteral(",(SELECT ISNULL(SUM(QUAMOV),0) cred FROM MOV_ESTOQUE_PROD MP,MOV_ESTOQUE WHERE MP.CODPRO=P.PRODUTO and "
                            "DEPENV=P.DEPOSITO and CODMOVEST=CODMOV and EMPCODIGO=EMPCOD AND USUREC=0 ) TRANSF_ENV")
          << QStringLiteral("from PRODUTO_LOCAL P") << QStringLiteral("left join DEPOSITO D on D.DEPOSITO=P.DEPOSITO")
          << QStringLiteral("WHERE ATIVO='S' AND PRODUTO=%1").arg(produto);
    }
    return l.join(QLatin1Char('\n'));
}

// Active products, other than the given one, that share at least one CODREL with it in
// PRODUTO_RELACIONADOS through an active relation row. TIPO is the candidate's first TIPRELAC,
// with 'R' for null.
QString ProdutosRelacionadosSql(int empresa, qint64 pedido, qint64 produto)
{
    const QString emp = QString::number(empresa), ped = QString::number(pedido);
    return QStringList{
        QStringLiteral("DECLARE @PRO INT SET @PRO=%1").arg(produto),
        QStringLiteral("Select PRODUTO.PRODUTO,PRODNOME,PRODPRECVEND,PRODCODBARRA,QESTOQUE,"),
        QStringLiteral("(SELECT TOP 1 ISNULL(TIPRELAC,'R') FROM PRODUTO_RELACIONADOS WHERE PROCOD=PRODUTO) AS TIPO"),
        QStringLiteral(",dbo.FN_VENDAS_PESQ_PROD_QUANT(") + emp + QLatin1Char(',') + ped + QStringLiteral(",PRODUTO) QUANT"),
        QStringLiteral(",dbo.FN_VENDAS_PESQ_PROD_STAT(") + emp + QLatin1Char(',') + ped + QStringLiteral(",PRODUTO) STAT"),
        QStringLiteral("From PRODUTO LEFT JOIN MAQCOR ON COR=MAQCOR LEFT JOIN GRUPO ON PRODUTO.GRUPO=GRUPO.GRUPO LEFT JOIN FABRICANTE ON "
                       "PRODUTO.FABRICANTE=FABRICANTE.FABRICANTE LEFT JOIN SUBGRUPO ON PRODUTO.SUBGRUPO=SUBGRUPO.SUBGRUPO AND "
                       "PRODUTO.GRUPO=SUBGRUPO.GRUPO"),
        QStringLiteral("where PRODATIV='A' AND PRODUTO<>@PRO AND EXISTS(SELECT CODREL FROM PRODUTO_RELACIONADOS AS TAB1 WHERE "
                       "PROCOD=PRODUTO AND PRODATIV='A' AND ATIVSN='S' AND EXISTS(SELECT CODREL FROM PRODUTO_RELACIONADOS AS TAB2 "
                       "WHERE TAB2.CODREL=TAB1.CODREL AND PROCOD=@PRO))"),
    }
        .join(QLatin1Char('\n'));
}

namespace {
// The latest sale, purchase entry and programmed delivery of the product P.
const char* kUltimaVenda =
    "(SELECT MAX(SAIDTRASFDAT) FROM SAIDA_PROD SP,SAIDA S,TIPO_SAIDA WHERE SP.PRODUTO=P.PRODUTO AND S.EMPCODIGO=SP.EMPCODIGO "
    "AND S.PEDIDO=SP.PEDIDO AND SAIDTIP=TIPSAID AND GERVEND='S' AND VENDSTAT='S' AND SP.CANCEL='N')";
const char* kUltimaEntrada =
    "(SELECT MAX(ENTDATA) FROM ENTRA_PROD EP,ENTRADA E,TIPO_ENTRADA T WHERE EP.PRODUTO=P.PRODUTO AND E.EMPCODIGO=EP.EMPCODIGO "
    "AND E.ORDCOMP=EP.ORDCOMP AND T.TIPENT=E.TIPENT AND GERENT='S')";
// Latest programmed date among purchase-order lines not yet fully received. Like the two above it
// needs the outer product aliased as P.
const char* kProgramada =
    "(SELECT MAX(ORDCOMPDATPORG) FROM ORDEM_COMPRA_PROD OP,ORDEM_COMPRA O WHERE OP.PRODUTO=P.PRODUTO AND O.EMPCODIGO=OP.EMPCODIGO "
    "AND O.ORDCOMP=OP.ORDCOMP AND ISNULL(OP.QUANTENT,0)<OP.QUANT)";
}  // namespace

// One row for the product bound to :COD. It holds the calendar time from the last sale and the
// last entry to now, the programmed delivery, the quantity still open on purchase orders and the
// FSOLIT_QUANTSOL_PROD value.
QString PesqProdStatusSql()
{
    // When no open order exists, Programada gets a fixed date literal instead of null. QuantOC
    // adds QUANT minus received only over lines that are not fully received.
    return QStringLiteral("SELECT dbo.FN_CALCULO_TEMPO_CALENDARIO(%1,GETDATE()) Venda,\n"
                          "dbo.FN_CALCULO_TEMPO_CALENDARIO(%2,GETDATE()) Entrada,\n"
                          "ISNULL(%3,'18991230') Programada,\n"
                          "ISNULL((SELECT SUM(OP.QUANT-ISNULL(OP.QUANTENT,0)) FROM ORDEM_COMPRA_PROD OP WHERE OP.PRODUTO=P.PRODUTO "
                          "AND ISNULL(OP.QUANTENT,0)<OP.QUANT),0) QuantOC,\n"
                          "dbo.FSOLIT_QUANTSOL_PROD(1,PRODUTO) Solicitacao\n"
                          "FROM PRODUTO P WHERE P.PRODUTO=:COD")
        .arg(QLatin1String(kUltimaVenda), QLatin1String(kUltimaEntrada), QLatin1String(kProgramada));
}

// The product's record for the information panel, bound to :COD. It joins names of group,
// subgroup, manufacturer and the users who created and last changed it, plus the same three dates
// as the status query.
QString PesqProdInformacaoSql()
{
    return QStringLiteral("SELECT P.PRODATIV,P.FORALINHA,P.PRODNOME,P.PRODCODBARRA,P.PRODPRECVEND,P.DESCONTMAX,P.PRODUNDVEND,"
                          "P.CLASSFFISC,P.PRODDATCAD,UC.USUNOME USUCADNOME,P.DATALTER,UA.USUNOME USUALTNOME,G.GRUPNOME,S.SUBGNOME,"
                          "F.FABRNOME,P.PRODMARG,P.PRODPESOL,P.PRODPESOB,P.PRODVOLUME,\n"
                          "%1 ULTVENDA,\n%2 ULTENTRADA,\n%3 ENTREGAPROG,\n"
                          "P.PRODCUSTMEDIO,P.PRODULTPCCOMP,P.PRODVALVEND2\n"
                          "FROM PRODUTO P LEFT JOIN GRUPO G ON G.GRUPO=P.GRUPO LEFT JOIN SUBGRUPO S ON S.GRUPO=P.GRUPO AND "
                          "S.SUBGRUPO=P.SUBGRUPO LEFT JOIN FABRICANTE F ON F.FABRICANTE=P.FABRICANTE LEFT JOIN USUARIO UC ON "
                          "UC.USUCOD=P.USUCOD LEFT JOIN USUARIO UA ON UA.USUCOD=P.USUALT\n"
                          "WHERE P.PRODUTO=:COD")
        .arg(QLatin1String(kUltimaVenda), QLatin1String(kUltimaEntrada), QLatin1String(kProgramada));
}

// The barcode of one size. When the product has a grade and the column is 1 to 13 (GRADE1 to
// GRADE13), the column is appended as two zero-padded digits: "789" with column 3 gives "78903".
// Column 0, column 14 or no grade returns the barcode unchanged.
QString TamanhoCodigoBarra(const QString& codBarra, bool temGrade, int colunaTamanho)
{
    if (temGrade && colunaTamanho >= 1 && colunaTamanho <= 13)
        return codBarra + QStringLiteral("%1").arg(colunaTamanho, 2, 10, QLatin1Char('0'));
    return codBarra;
}

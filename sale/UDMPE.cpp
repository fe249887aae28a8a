/*
 * Holds the sale's stored procedures and query texts and prepares them when built. The constructor
 * walks kCatalogo and turns each declaration string into the named StoredProc's parameters through
 * ParametrosDeclarar. It then sets the text of the items, sale header and customer-terms queries.
 * Last, DataModuleCreate points the module's connections at the main connection's target and binds
 * the totals queries to the main connection. procedimentos hands out the catalog's procedures in
 * catalog order.
 */
#include "UDMPE.h"

#include "core/UDM1.h"
#include "platform/db/DbError.h"

#include <QRegularExpression>

TDMPE* DMPE = nullptr;

namespace {

// Pairs a StoredProc member of TDMPE, reached with ->*, with the parameter list that
// ParametrosDeclarar reads for it.
struct Catalogo {
    StoredProc TDMPE::*componente;
    const char16_t* parametros;
};

// The parameter lists of the sale's procedures, in their declared order.
const Catalogo kCatalogo[] = {
    {&TDMPE::ADOSPVendaInicio, u"@EMP numeric(4,0); @PED int in/out; @TIP int; @CLI int; @USU numeric(4,0)"},
    {&TDMPE::ADOSPProduto,
     u"@EMP numeric(4,0); @PED int; @CBP varchar(30); @NOM varchar(100); @CTP int; @USU numeric(4,0); @CLI int; "
     u"@IDI int in/out; @VEN int; @TEC int; @DEP int; @FUT int; @VAL numeric(12,2); @TAB int in/out; @TIP varchar(1); "
     u"@PRO int in/out; @ITE int in/out; @CHE varchar(1) in/out; @MEN varchar(3000) in/out"},
    {&TDMPE::ADOSPProdutoAlterar,
     u"@EMP int; @PED int; @ITE int; @PRO int; @TIP varchar(1); @DEP int; @OPE varchar(1); @TAB int in/out; @FUT int; "
     u"@NOM varchar(100) in/out; @QUA numeric(14,3) in/out; @VPR numeric(14,4) in/out; @VDE numeric(14,4) in/out; "
     u"@PDE numeric(10,7) in/out; @VJR numeric(14,2) in/out; @PJR numeric(10,7) in/out; @TOT numeric(14,2) in/out; "
     u"@CHE varchar(1) in/out; @RES varchar(3000) in/out"},
    {&TDMPE::ADOSPProdutoExcluirItem,
     u"@EMP int; @PED int; @ITE int; @PRO int; @TIP varchar(1); @USU int; @CHE varchar(1) in/out; @MEN varchar(2000) in/out"},
    {&TDMPE::ADOSTabelaValores,
     u"@EMP int; @PED int; @CLI int; @PRO int; @TB1..@TB4 varchar(50) in/out; @VAL1..@VAL4 numeric(12,2) in/out; "
     u"@VALP numeric(12,2) in/out; @PRSN varchar(1) in/out; @OPT varchar(1) in/out; @ITEM int in/out; "
     u"@CHE varchar(1) in/out; @MEN varchar(2000) in/out"},
    {&TDMPE::ADOSValores,
     u"@EMP bigint; @DEP bigint; @PED bigint; @TIP int; @CLI bigint; @CON bigint; @PRO bigint; @OP varchar(1); "
     u"@QTD numeric(15,3); @SAL numeric(15,3) in/out; @TB1..@TB4 varchar(50) in/out; @VAL1..@VAL4 numeric(12,2) in/out; "
     u"@VALP numeric(12,2) in/out; @PRSN varchar(1) in/out; @OPT varchar(1) in/out; @ITEM int in/out; "
     u"@ESTQL numeric(15,3) in/out; @ESTQR numeric(15,3) in/out; @PEDDEV bigint in/out; @PEDCOD varchar(1) in/out; "
     u"@VERQTD varchar(1) in/out; @DEVCLI varchar(1) in/out; @DEVVEN varchar(1) in/out; @DESCSN varchar(1) in/out; "
     u"@DESCRV varchar(2000) in/out; @CHE varchar(1) in/out; @MEN varchar(2000) in/out"},
    {&TDMPE::ADOSPDescJuros,
     u"@EMP numeric(4,0); @PED int; @USU int; @VEN int; @OPE varchar(1); @JUR numeric(12,2) in/out; "
     u"@DES numeric(12,2) in/out; @TOT numeric(12,2) in/out; @CHE varchar(1) in/out; @RES varchar(5000) in/out"},
    {&TDMPE::ADOSPConfig,
     u"@TAB varchar(1) in/out; @N01..@N07 varchar(50) in/out; @TIP numeric(1,0) in/out; @JUR numeric(6,2) in/out; "
     u"@JSN varchar(1) in/out; @TBJ numeric(6,0) in/out; @PESQCRED varchar(1) in/out; @USACRED varchar(1) in/out"},
    {&TDMPE::ADOSPPagamento,
     u"@PED int; @EMP numeric(4,0); @TIP int; @CHE varchar(1) in/out; @MEN varchar(200) in/out; "
     u"@TIT numeric(12,2) in/out; @CHQ numeric(12,2) in/out"},
    {&TDMPE::ADOSCliente,
     u"@PED int; @EMP numeric(4,0); @CLI int; @USU numeric(4,0); @VAL numeric(12,2); @TIP int; "
     u"@CHE varchar(1) in/out; @MEN varchar(200) in/out"},
    {&TDMPE::ADOSPConfEstoqC, u"@PED int; @EMP int; @CHE varchar(1) in/out; @MEN varchar(4000) in/out"},
    {&TDMPE::ADOSPVerifDadosClie,
     u"@PED int; @EMP numeric(4,0); @CLI int; @TIP int; @ABR varchar(1) in/out; @CHE varchar(1) in/out; "
     u"@MEN varchar(500) in/out"},
    {&TDMPE::ADOSPVerifCondicao,
     u"@COD int; @EMP int; @USU int; @CLI int; @CHE varchar(1) in/out; @MEN varchar(2000) in/out"},
    {&TDMPE::ADOSPFinaliza,
     u"@EMP numeric(4,0); @PED int; @USU numeric(4,0); @TIP int; @CLI int; @VEN int; @CER numeric(12,2); "
     u"@JUR numeric(12,2); @DES numeric(12,2); @MAQ int; @VEE int; @NOM varchar(60); @RET varchar(50); "
     u"@KMR numeric(7,1); @END varchar(60); @SIT varchar(1); @TIT varchar(1) in/out; @CHE varchar(1) in/out; "
     u"@MEN varchar(200) in/out"},
    {&TDMPE::ADOSPVendAlterar,
     u"@COD int; @EMP int; @USU int; @TIP varchar(1); @CHE varchar(1) in/out; @MEN varchar(1000) in/out"},
    {&TDMPE::ADOSPTransf,
     u"@COD int; @EMP int; @USU int; @TIP varchar(1); @OPE varchar(1); @CHE varchar(1) in/out; @MEN varchar(500) in/out"},
    {&TDMPE::ADOSPPesqProd, u"@SQL varchar(7000)"},
    {&TDMPE::ADOSPCliente, u"@SQL varchar(7000)"},
};

// The items of the open sale: its live lines and its returned lines, with the
// same joins and the same discount status in both halves.
QString ItensVendaSql()
{
    // Discount status, decided by the first matching WHEN. A cost exit type gives C, and VENDAAV
    // 'S' with VLRAVISTA above 0 gives V. A running promotion gives P when its price equals the
    // unit price less the per-unit discount, and M otherwise. A wholesale product gives A or B by
    // whether its quantity, summed over the sale's live lines, reaches QTDATACADO. Anything else
    // takes the function's result. Example: quantity 2, unit 10.00 and discount 2.00 give 9.00
    // net, so a promotion at 9.00 yields P; a zero quantity counts as no discount rather than
    // dividing by zero.
    const QString stades = QStringLiteral(
        " CASE WHEN TIPO_SAIDA.CUSTO='S' THEN 'C'\n"
        "  WHEN P.VENDAAV='S' AND P.VLRAVISTA>0 THEN 'V'\n"
        "  WHEN PM.PROCOD IS NOT NULL AND PM.VALVEN=S.SAIDPRODVALUN-CASE S.SAIDPRODQUANT WHEN 0 THEN 0 ELSE S.SAIDPRODVALDESC/S.SAIDPRODQUANT END THEN 'P'\n"
        "  WHEN PM.PROCOD IS NOT NULL THEN 'M'\n"
        "  WHEN ISNULL(P.QTDATACADO,0)>0 AND (SELECT SUM(X.SAIDPRODQUANT) FROM SAIDA_PROD X WITH (NOLOCK) WHERE X.EMPCODIGO=@EMP AND X.PEDIDO=@COD AND X.PRODUTO=S.PRODUTO)>=P.QTDATACADO THEN 'A'\n"
        "  WHEN ISNULL(P.QTDATACADO,0)>0 THEN 'B'\n"
        "  ELSE DBO.NF_VENDA_DESCONT_STATUS(S.SAIDPRODQUANT*S.SAIDPRODVALUN,S.SAIDPRODVALDESC,ISNULL(P.DESMAX,0)) END STADES,\n");
    // These shared fragments keep both halves of the UNION ALL in the same column order, which the
    // union requires.
    const QString comuns = QStringLiteral(
        " S.PRODUTO, P.PRODFOTO, P.DESCRVARISN, P.CODINTERNO, ISNULL(CORDES,'') CORDES, ISNULL(F.FABRNOME,'') FABRNOME,\n");
    const QString descricao = QStringLiteral(" CASE ISNULL(S.DESCRICAO,'') WHEN '' THEN P.PRODNOME ELSE S.DESCRICAO END DESCRICAO,\n");
    // VLRMAX is the discount ceiling in money: quantity 3 at 20.00 with DESMAX 10 gives 6.00.
    const QString maximo = QStringLiteral(
        " ISNULL(P.DESMAX,0) DESMAX, ROUND(S.SAIDPRODQUANT*S.SAIDPRODVALUN*ISNULL(P.DESMAX,0)/100,2) VLRMAX,\n");
    // Both tables get the same joins. The promotion join takes only confirmed promotions (CONFSN
    // 'S') that have already started. Because style 112 strips the time, a promotion still counts
    // at any moment of its last day.
    auto juncoes = [](const QString& tabela) {
        return QStringLiteral("FROM %1 S WITH (NOLOCK)\n").arg(tabela) + QStringLiteral(
            "LEFT JOIN PRODUTO P WITH (NOLOCK) ON P.PRODUTO=S.PRODUTO\n"
            "LEFT JOIN FABRICANTE F WITH (NOLOCK) ON F.FABRICANTE=P.FABRICANTE\n"
            "LEFT JOIN GRUPO G WITH (NOLOCK) ON G.GRUPO=P.GRUPO\n"
            "LEFT JOIN PRODUTO_LOCAL L WITH (NOLOCK) ON L.PRODUTO=S.PRODUTO AND L.DEPOSITO=S.DEPOSITO\n"
            "LEFT JOIN MAQCOR WITH (NOLOCK) ON MAQCOR=P.COR\n"
            "LEFT JOIN TIPO_SAIDA WITH (NOLOCK) ON TIPSAID=@TIP\n"
            "LEFT JOIN PRODUTO_PROMOCAO PM WITH (NOLOCK) ON PM.EMPCOD=S.EMPCODIGO AND PM.PROCOD=P.PRODUTO AND PM.CONFSN='S'\n"
            " AND PM.DATINI<=GETDATE() AND PM.DATFIM>=CONVERT(DATETIME,CONVERT(VARCHAR,GETDATE(),112))\n");
    };
    // The parameters are copied into variables once, and the correlated subquery in STADES reuses
    // @EMP and @COD. The returned half (TIPO 'D') reports its quantity as QUANTDV with
    // SAIDPRODQUANT 0, a negated total, ACRESCI in the interest column, and zero markup and taxes.
    // The live half keeps only lines with ITEM_PAI 0, and ORDER BY ITEM sorts the combined rows.
    return QStringLiteral("DECLARE @EMP INT, @COD INT, @TIP INT\nSET @EMP = :EMP\nSET @COD = :COD\nSET @TIP = :TIP\n")
        + QStringLiteral("SELECT 'V' TIPO, S.ITEM, P.PRODCODBARRA,\n") + descricao
        + QStringLiteral(" S.SAIDPRODUNID, S.SAIDPRODQUANT, 0 QUANTDV, S.SAIDPRODVALUN, S.VALJURP, S.SAIDPRODVALDESC,\n"
                         " (((S.SAIDPRODQUANT*S.SAIDPRODVALUN)+S.VALJURP)-S.SAIDPRODVALDESC) VLRTOTAL,\n")
        + comuns + QStringLiteral(" S.MARKUP, S.PROMOCAO, S.VALPROMO, G.GRUPNOME, P.TINTOMETRIA,") + maximo + stades
        + QStringLiteral(" S.TABPRECO, S.IPI_VLR, S.ICMS_ST_VLR\n") + juncoes(QStringLiteral("SAIDA_PROD"))
        + QStringLiteral("WHERE S.EMPCODIGO=@EMP AND S.PEDIDO=@COD AND S.CANCEL='N' AND S.ITEM_PAI=0\nUNION ALL\n")
        + QStringLiteral("SELECT 'D' TIPO, S.ITEMD ITEM, P.PRODCODBARRA,\n") + descricao
        + QStringLiteral(" S.SAIDPRODUNID, 0 SAIDPRODQUANT, S.SAIDPRODQUANT QUANTDV, S.SAIDPRODVALUN, S.ACRESCI VALJURP, S.SAIDPRODVALDESC,\n"
                         " (((S.SAIDPRODQUANT*S.SAIDPRODVALUN)+S.ACRESCI)-S.SAIDPRODVALDESC)*-1 VLRTOTAL,\n")
        + comuns + QStringLiteral(" 0 MARKUP, S.PROMOSN PROMOCAO, S.VALPROMO, G.GRUPNOME, P.TINTOMETRIA,") + maximo + stades
        + QStringLiteral(" S.TABPRECO, 0.0 IPI_VLR, 0.0 ICMS_ST_VLR\n") + juncoes(QStringLiteral("SAIDA_PROD_ENT"))
        + QStringLiteral("WHERE S.EMPCODIGO=@EMP AND S.PEDIDO=@COD AND S.CANCEL='N'\nORDER BY ITEM");
}

// Header of one sale. TOTAL adds products, charged freight, services and interest, then subtracts
// the extra discount and VALHAVER: 100+10+5+0-(15+20) gives 80. DESCCLIE replaces the customer
// name when it is not blank.
const char16_t* const kCabecalhoVenda =
    u"SELECT SAIDA.CLIECODIGO, SAIDA.VENDEDOR, SAIDA.CONDPAG, VALDESCADI, VENDENOME, SAIDVALPROD, TIPSAIDNOME,\n"
    u" ((SAIDVALPROD+VALFRETCOB+TOTSERV+VALJURO)-(VALDESCADI+VALHAVER)) TOTAL, ACRESCI, MAQCOD, TOTSERV, MAQHORTRAB, VALJURO,\n"
    u" CASE ISNULL(DESCCLIE,'') WHEN '' THEN CLIENOME ELSE DESCCLIE END CLIENOME, RETIRADPOR, VENDNOME, SAIDA.VENDEXTR,\n"
    u" SAIDTIP, SAIDOBS, ISNULL(SAIDA.ENDENTREGA,0) ENDENTREGA, SAIDA.DATPROG, DESCCLIE\n"
    u"FROM SAIDA WITH (NOLOCK)\n"
    u"LEFT JOIN CLIENTE ON CLIENTE.CLIECODIGO=SAIDA.CLIECODIGO\n"
    u"LEFT JOIN VENDEDOR ON VENDEDOR.VENDEDOR=SAIDA.VENDEDOR\n"
    u"LEFT JOIN TIPO_SAIDA ON SAIDTIP=TIPSAID\n"
    u"LEFT JOIN VENDEDOR_EXTERNO ON VENDEDOR_EXTERNO.VENDEXTR=SAIDA.VENDEXTR\n"
    u"WHERE SAIDA.EMPCODIGO=:EMPCODIGO AND SAIDA.PEDIDO=:PEDIDO";

// The customer's standing terms (CODPAG 1), with the due day already built as text in DIA.
const char16_t* const kCondicaoCliente =
    u"SELECT 'Dia do Vencimento '+CONVERT(VARCHAR(10),DIAPAG) DIA, FORMPAGTIPO, CONDPAGDESC, QUAPARC, QUANDIA, DIAPAG, FORPAG\n"
    u"FROM CLIENTE_PAG\n"
    u"LEFT JOIN FORMA_PAGTO ON FORMA_PAGTO.FORMPAG=CLIENTE_PAG.FORPAG\n"
    u"LEFT JOIN CONDPAG ON CONDPAG.CONDPAG=CLIENTE_PAG.CONDPAG\n"
    u"WHERE CLIECODIGO=:CLI AND CODPAG=1";

} // namespace

// Adds sp's parameters in the order written, expanding ranges in place. Precision and scale
// default to 0 when absent, and type names ignore case. Empty pieces, such as after a trailing
// ';', are skipped, but any other piece that does not parse, or names an unknown type, throws
// DbError.
void ParametrosDeclarar(StoredProc& sp, const QString& lista)
{
    // "@NAME type[(a[,b])] [in/out]", or a range "@TB1..@TB4 type ...".
    static const QRegularExpression item(
        QStringLiteral(R"(^@(\w+?)(\d*)(?:\.\.@\w+?(\d+))?\s+(\w+)(?:\((\d+)(?:,(\d+))?\))?\s*(in/out)?$)"),
        QRegularExpression::UseUnicodePropertiesOption);
    sp.retorno();
    for (const QString& bruto : lista.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString texto = bruto.trimmed();
        const auto m = item.match(texto);
        if (!m.hasMatch()) throw DbError(QStringLiteral("Parâmetro mal declarado: %1").arg(texto));
        // The lazy base leaves trailing digits to the second group: @VAL1 splits into VAL and 1,
        // and @EMP into EMP and an empty string.
        const QString base = m.captured(1);
        const QString primeiro = m.captured(2);
        const QString tipo = m.captured(4).toLower();
        const int a = m.captured(5).toInt();
        const int b = m.captured(6).toInt();
        const bool io = !m.captured(7).isEmpty();
        ParamTipo t;
        if (tipo == QLatin1String("int")) t = ParamTipo::Integer;
        else if (tipo == QLatin1String("bigint")) t = ParamTipo::BigInt;
        else if (tipo == QLatin1String("numeric") || tipo == QLatin1String("decimal")) t = ParamTipo::Decimal;
        else if (tipo == QLatin1String("varchar")) t = ParamTipo::VarChar;
        else throw DbError(QStringLiteral("Tipo desconhecido: %1").arg(texto));
        QStringList nomes;
        if (m.captured(3).isEmpty()) {
            nomes << base + primeiro;
        } else {
            // A range numbers its names from the first to the last, zero-padded to the first
            // number's width: @N01..@N07 gives N01 to N07, and @TB1..@TB4 gives TB1 to TB4.
            const int de = primeiro.toInt(), ate = m.captured(3).toInt();
            for (int i = de; i <= ate; ++i)
                nomes << base + QStringLiteral("%1").arg(i, int(primeiro.size()), 10, QLatin1Char('0'));
        }
        for (const QString& n : nomes) {
            if (io) sp.entradaSaida(n, t, a, b);
            else sp.entrada(n, t, a, b);
        }
    }
}

TDMPE::TDMPE(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DMPE"));
    // Each entry's parameters are declared on this instance through the member pointer. The first
    // bad entry stops construction with DbError.
    for (const Catalogo& c : kCatalogo) ParametrosDeclarar(this->*c.componente, QString::fromUtf16(c.parametros));
    IBQProd.setText(ItensVendaSql());
    ADOQConsig.setText(QString::fromUtf16(kCabecalhoVenda));
    ADOQPagto.setText(QString::fromUtf16(kCondicaoCliente));
    DataModuleCreate();
}

// Returns pointers into this object in kCatalogo order. They are valid only while this TDMPE
// lives.
std::vector<StoredProc*> TDMPE::procedimentos()
{
    std::vector<StoredProc*> r;
    for (const Catalogo& c : kCatalogo) r.push_back(&(this->*c.componente));
    return r;
}

void TDMPE::DataModuleCreate()
{
    // Every connection takes the main connection's target; nothing connects yet.
    const ConnectionSpec destino = DM1 ? DM1->ADOConnection1.destino() : ConnectionSpec{};
    for (SqlConnection* c : {&ADOCExecut, &ADOCRelatorio, &ADOCListagemProd, &ADOCListagemTransf, &ADOCTabelas})
        c->definirDestino(destino);
    // The totals queries run on the main connection itself rather than on one of this module's
    // connections, and they get none when DM1 is absent.
    SqlConnection* principal = DM1 ? &DM1->ADOConnection1 : nullptr;
    ADOQTotalVenda.definirConexao(principal);
    ADOQTotalFormaP.definirConexao(principal);
}

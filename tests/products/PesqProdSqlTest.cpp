// The product search's statements: the @SQL text for each mode, switch and
// filter, hostile text kept inside its literal, the switch batch, stock by
// deposit and the size code.
#include "platform/db/SqlQuery.h"
#include "products/UPesqProdSql.h"

#include <gtest/gtest.h>

namespace {
// Expected start of every statement with a non-blank name: %1 takes the trimmed name with each
// single quote doubled, so "D'Ávila" gives SET @CONDICAO='D''Ávila'.
const char* kCond = "DECLARE @CONDICAO VARCHAR(2000) SET @CONDICAO='%1' SET @CONDICAO= dbo.FN_CATALOG_CONTAINS(@CONDICAO) Select P.PRODUTO,";
}

TEST(PesqProdSql, NameClauseForEveryModeAndSwitch)
{
    // One row per call: the mode letter, the full-text switch (pesFull), the split-words switch
    // (tipPesq), the typed name and the exact clause that name must yield.
    struct Caso { char modo; bool full, tip; const char* texto; const char* clausula; };
    // The rows pin the rules. With full on, only mode 'C' uses CONTAINS. With tip on, each space
    // becomes %, so "tinta azul" gives tinta%azul. 'C' wraps both ends, 'I' adds % only at the end
    // and 'T' only at the start. Single quotes are doubled while % and brackets pass through as
    // typed. A name of only spaces gives no clause at all.
    const Caso casos[] = {
        {'C', true, true, "tinta azul", " and CONTAINS(PRODNOME,@CONDICAO)"},
        {'C', true, false, "tinta azul", " and CONTAINS(PRODNOME,@CONDICAO)"},
        {'C', false, true, "tinta azul", " and (PRODNOME like '%tinta%azul%' or PRODDESRED like '%tinta%azul%')"},
        {'C', false, false, "tinta azul", " and (PRODNOME like '%tinta azul%' or PRODDESRED like '%tinta azul%')"},
        {'I', true, true, "tinta azul", " and (PRODNOME like 'tinta%azul%' or PRODDESRED like 'tinta%azul%')"},
        {'I', false, false, "tinta azul", " and (PRODNOME like 'tinta azul%' or PRODDESRED like 'tinta azul%')"},
        {'T', true, true, "tinta azul", " and (PRODNOME like '%tinta%azul' or PRODDESRED like '%tinta%azul')"},
        {'T', false, false, "tinta azul", " and (PRODNOME like '%tinta azul' or PRODDESRED like '%tinta azul')"},
        {'C', false, false, "D'Ávila", " and (PRODNOME like '%D''Ávila%' or PRODDESRED like '%D''Ávila%')"},
        {'I', false, true, "'; drop table X --", " and (PRODNOME like ''';%drop%table%X%--%' or PRODDESRED like ''';%drop%table%X%--%')"},
        {'C', false, false, "50% ]x[", " and (PRODNOME like '%50% ]x[%' or PRODDESRED like '%50% ]x[%')"},
        {'C', false, true, "   ", ""},
    };
    for (const auto& c : casos) {
        // SCOPED_TRACE tags every failure inside the loop with the typed text, so the broken row
        // can be told apart.
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(PesqProdNomeClausula(QString::fromUtf8(c.texto), QLatin1Char(c.modo), c.full, c.tip), QString::fromUtf8(c.clausula));
        // In the whole statement the name comes first, as @CONDICAO, whatever the mode.
        PesqProdFiltros f;
        f.nome = QString::fromUtf8(c.texto);
        f.modo = QLatin1Char(c.modo);
        PesqProdContexto x;
        x.pesFull = c.full;
        x.tipPesq = c.tip;
        // The same inputs now go through the whole statement builder, with every other filter left
        // at its default.
        const QString sql = PesqProdSql(f, x);
        // A name of only spaces adds neither the @CONDICAO batch nor a clause, so the statement
        // begins at its Select.
        if (f.nome.trimmed().isEmpty()) {
            EXPECT_TRUE(sql.startsWith("Select P.PRODUTO,"));
        } else {
            // The expected prefix is rebuilt the way the builder must build it: trim, then double
            // each quote, then fill kCond.
            QString nome = f.nome.trimmed();
            nome.replace("'", "''");
            EXPECT_TRUE(sql.startsWith(QString::fromUtf8(kCond).arg(nome))) << sql.left(200).toStdString();
            EXPECT_TRUE(sql.contains(QString::fromUtf8(c.clausula)));
        }
        // Whatever the name and mode, the statement closes on the name ordering.
        EXPECT_TRUE(sql.endsWith(" Order by PRODNOME"));
    }
}

TEST(PesqProdSql, HeadPriceAndEveryFilter)
{
    // Each of these values shows up in the text. Empresa 3 appears in EMPCOD=3 and in both
    // function calls, with pedido 4512 beside it. depositoResultado "7" appears in WHERE
    // DEPOSITO=7.
    PesqProdContexto x;
    x.empresa = 3;
    x.pedido = 4512;
    x.depositoResultado = "7";
    x.depositoEstoque = "2";
    // Default filters give the reference statement: active products only (PRODATIV='A') and no
    // name batch.
    const QString base = PesqProdSql({}, x);
    EXPECT_TRUE(base.contains(",(PRODPRECVEND*ISNULL(CAMBIO,1)) AS VALVENP,(SELECT TOP 1 ISNULL(MIN(VALVEN),0) FROM PRODUTO_PROMOCAO WITH (NOLOCK) WHERE EMPCOD=3 AND PROCOD=P.PRODUTO"));
    EXPECT_TRUE(base.contains("dbo.FN_VENDAS_PESQ_PROD_QUANT(3,4512,P.PRODUTO) QUANT,dbo.FN_VENDAS_PESQ_PROD_STAT(3,4512,P.PRODUTO) STAT,VLRAVISTA,VALTAB2,"));
    EXPECT_TRUE(base.contains("LEFT JOIN FABRICANTE F ON  P.FABRICANTE=F.FABRICANTE"));
    EXPECT_TRUE(base.contains("LEFT JOIN MOEDA ON PRODMOEDA=CODIGO WHERE DEPOSITO=7 AND TIPOCAD<>3 AND PRODATIV='A' Order by PRODNOME"));
    // With vlrPLoja on, the price column falls back to the plain sale price only when the row's
    // VALVENP is missing or zero.
    x.vlrPLoja = true;
    EXPECT_TRUE(PesqProdSql({}, x).contains(",CASE ISNULL(VALVENP,0) WHEN 0 THEN (PRODPRECVEND*ISNULL(CAMBIO,1)) ELSE (VALVENP*ISNULL(CAMBIO,1)) END AS VALVENP,"));
    // Reset so every filter case below starts from the plain price expression.
    x.vlrPLoja = false;

    // Each case edits a fresh filter set and a copy of the context, then names a fragment the
    // statement must contain.
    struct Caso { std::function<void(PesqProdFiltros&, PesqProdContexto&)> montar; const char* fragmento; };
    // Status 'I' asks for inactive rows and 'T' drops the status test. Group and brand follow the
    // mode as the name does. An empty stock or price comparison means '>'. "1,5" reads as 1.5 and
    // "1.234,50" as 1234.5, with dots as thousands and the comma as decimal. The code is sought in
    // three columns. pesProSub adds a subgroup check for company 3. A customer clause sits right
    // after the status test.
    const Caso casos[] = {
        {[](auto& f, auto&) { f.status = 'I'; }, " AND TIPOCAD<>3 AND PRODATIV='I' Order"},
        {[](auto& f, auto&) { f.status = 'T'; }, " AND TIPOCAD<>3 Order by PRODNOME"},
        {[](auto& f, auto&) { f.grupo = "Tintas"; }, " and GRUPNOME like '%Tintas%'"},
        {[](auto& f, auto&) { f.grupo = "Tintas"; f.modo = 'I'; }, " and GRUPNOME like 'Tintas%'"},
        {[](auto& f, auto&) { f.marca = "Sayer"; f.modo = 'T'; }, " and FABRNOME like '%Sayer'"},
        {[](auto& f, auto&) { f.codigo = "789"; }, " and (PRODCODBARRA like '%789%' or CODINTERNO like '%789%' or CODFINAME like '%789%')"},
        {[](auto& f, auto&) { f.local = "A'1"; }, " and LOCALIZ like '%A''1%'"},
        {[](auto& f, auto&) { f.aplicacao = "parede"; }, " and ATLICAC like '%parede%'"},
        {[](auto& f, auto&) { f.estoque = "0"; f.estoqueComparacao = "Igual"; }, " and dbo.FN_ESTOQUE(P.PRODUTO,'S',2,'0')=0"},
        {[](auto& f, auto&) { f.estoque = "1,5"; f.estoqueComparacao = "Menor"; }, " and dbo.FN_ESTOQUE(P.PRODUTO,'S',2,'0')<1.5"},
        {[](auto& f, auto&) { f.estoque = "10"; }, " and dbo.FN_ESTOQUE(P.PRODUTO,'S',2,'0')>10"},
        {[](auto& f, auto&) { f.preco = "1.234,50"; }, " and PRODPRECVEND>1234.5"},
        {[](auto& f, auto&) { f.preco = "3"; f.precoComparacao = "Igual"; }, " and PRODPRECVEND=3"},
        {[](auto&, auto& c) { c.pesProSub = true; }, " and exists(SELECT CODGEP FROM SUBGRUPO_GROUP_EMP G,EMPRESA E where CODGRU=P.GRUPO and CODSUB=P.SUBGRUPO AND G.ATIVSN='S' AND CODGEP=GRUPO_COD and EMPCODIGO=3)"},
        {[](auto&, auto& c) { c.clausulaCliente = PesqProdClienteClausula(88); }, " AND PRODATIV='A' AND (EXISTS(SELECT CLIECODIGO From SAIDA_PROD SP,SAIDA S WHERE SP.PRODUTO=P.PRODUTO and SP.EMPCODIGO=S.EMPCODIGO AND SP.PEDIDO=S.PEDIDO AND SP.CANCEL='N' AND VENDSTAT='S' AND CLIECODIGO=88) or exists(SELECT SAIDPRODQUANT FROM SAIDA S,SAIDA_PROD_ENT SP WHERE S.PEDIDO=SP.PEDIDO AND S.EMPCODIGO=SP.EMPCODIGO AND CLIECODIGO=88 AND VENDSTAT='S' AND SP.PRODUTO=P.PRODUTO AND CANCELADO='N' AND CANCEL='N') or EXISTS(SELECT EP.ORDCOMP FROM ENTRA_PROD EP,ENTRADA E WHERE FORNCODIGO=88 AND EP.PRODUTO=P.PRODUTO AND E.ORDCOMP=EP.ORDCOMP AND E.EMPCODIGO=EP.EMPCODIGO)) Order by PRODNOME"},
    };
    for (const auto& c : casos) {
        PesqProdFiltros f;
        PesqProdContexto y = x;
        c.montar(f, y);
        const QString sql = PesqProdSql(f, y);
        EXPECT_TRUE(sql.contains(QString::fromUtf8(c.fragmento))) << c.fragmento << "\n" << sql.toStdString();
        // No case sets a name, so none of these statements may open with the DECLARE batch.
        EXPECT_FALSE(sql.startsWith("DECLARE"));
    }
    // Blank filters add nothing.
    PesqProdFiltros brancos;
    // The chained assignment sets all four fields to two spaces. Trimmed, they are blank, so the
    // statement must equal the reference one character for character.
    brancos.grupo = brancos.codigo = brancos.estoque = brancos.preco = "  ";
    EXPECT_EQ(PesqProdSql(brancos, x), base);
}

TEST(PesqProdSql, UnreadableNumberOrTooLongIsRefusedNotCut)
{
    PesqProdFiltros f;
    // A price with trailing text is rejected whole with PesqProdErro rather than read as 10 with
    // the rest dropped.
    f.preco = "10; drop table X";
    EXPECT_THROW(PesqProdSql(f, {}), PesqProdErro);
    f = {};
    // Six thousand characters in one filter push the statement past the 7000 limit, so the builder
    // throws and its message names the limit.
    f.grupo = QString(6000, 'x');
    try {
        PesqProdSql(f, {});
        FAIL() << "a statement over 7000 characters went through";
    } catch (const PesqProdErro& e) {
        EXPECT_TRUE(e.mensagem.contains("7000"));
    }
    // Three thousand characters still fit, and the result stays within kPesqProdSqlMaximo.
    f.grupo = QString(3000, 'x');
    EXPECT_LE(PesqProdSql(f, {}).size(), kPesqProdSqlMaximo);
}

TEST(PesqProdSql, SwitchBatchAndItsDefaults)
{
    // One batch reads every switch for company 5, declared once as @EMP. Each value is wrapped in
    // ISNULL, so a missing row yields the default written beside it.
    const QString sql = PesqProdChavesSql(5);
    EXPECT_TRUE(sql.startsWith("DECLARE @EMP INT=5\nSelect ISNULL((SELECT ABILIT from PARAM_SISTEM where EMP=@EMP and CODIGO=31),'N') INCMAS,"));
    // The defaults differ by switch: 323, 336 and 345 fall back to 'S', 289 to 'N'. The deposit
    // falls back to 1 and the deposit count to 0.
    for (const char* f : {"CODIGO=323),'S') INFOVEND", "CODIGO=336),'S') TIPPESQ", "CODIGO=289),'N') INFQTD", "CODIGO=345),'S') ESTCOR",
                          "ISNULL((SELECT COUNT(DEPOSITO) QUANT FROM DEPOSITO WHERE DEPOSITO>0),0) QUANTDEP",
                          "ISNULL((SELECT DEPOSITO FROM PARAMPROG WHERE EMPCODIGO=@EMP),1) DEPOSITO",
                          "ISNULL((SELECT PESQCLIK FROM PARAMPROG WHERE EMPCODIGO=@EMP),'N') PESQCLIK"})
        EXPECT_TRUE(sql.contains(f)) << f;
    // The last selected value carries no trailing comma, which would make the batch invalid.
    EXPECT_FALSE(sql.trimmed().endsWith(","));
    // A default-constructed PesqProdChaves holds these values before any batch answers: the first
    // six listed true, the other six false.
    const PesqProdChaves padrao;
    EXPECT_TRUE(padrao.INFOVEND && padrao.RELACPRO && padrao.FOTOPROD && padrao.CAMPOSET && padrao.TIPPESQ && padrao.ESTCOR);
    EXPECT_FALSE(padrao.INCMAS || padrao.VLRPLOJA || padrao.EstoqEmp || padrao.PESFULL || padrao.INFQTD || padrao.ESTOQAT);
}

TEST(PesqProdSql, StockStatementsStoredAndRecomputed)
{
    // Stored form. The current deposit (@DEPE, set to 1 when none is found) is listed whatever its
    // stock. The other deposits follow only where QESTOQ>0, ordered by deposit name.
    const QString guardado = EstoqueDepositosSql(true, 2, 900, 55);
    EXPECT_TRUE(guardado.startsWith("DECLARE @EMP INT=2,@PED INT=900,@PRO INT=55,@DEPE INT,@GROUP INT\n"));
    EXPECT_TRUE(guardado.contains("WHERE (ISNULL(GRUPO_COD,0)=@GROUP or DEPCD='S' )AND PRODUTO=@PRO AND P.DEPOSITO=@DEPE\nUNION\nSELECT DEPONOME,LOCALIZ,QESTOQ ESTOQUE,"));
    EXPECT_TRUE(guardado.contains("AND QESTOQ>0 AND PRODUTO=@PRO AND P.DEPOSITO<>@DEPE\nORDER by DEPONOME"));
    EXPECT_TRUE(guardado.contains("IF @DEPE IS NULL SELECT @DEPE=1"));

    // Computed form: each deposit's stock is its credits summed minus its debits summed, over a
    // union of movement queries, with the product code written inline.
    const QString calculado = EstoqueDepositosSql(false, 2, 900, 55);
    EXPECT_TRUE(calculado.startsWith("select DEPONOME,LOCALIZ,(SELECT (SUM(cred)-SUM(debito)) FROM(\nSELECT 1 TIP,0 debito, ISNULL(Sum(ENTPRODQUANT),0) cred"));
    EXPECT_TRUE(calculado.contains("TIPMOV='P'\n) ESTOQUE) ESTOQUE\n,(SELECT ISNULL(SUM(QUAMOV),0) cred FROM MOV_ESTOQUE_PROD MP"));
    EXPECT_TRUE(calculado.endsWith("from PRODUTO_LOCAL P\nleft join DEPOSITO D on D.DEPOSITO=P.DEPOSITO\nWHERE ATIVO='S' AND PRODUTO=55"));
    // Nine separators join the movement queries, so adding or dropping one changes this count.
    EXPECT_EQ(calculado.count("\nUNION\n"), 9);
    EXPECT_TRUE(calculado.contains("PRODMATQUANT/ISNULL(FATCONVUN,946)"));
    // Transfers out always count, transfers in only of type 'P'.
    EXPECT_TRUE(calculado.contains("SELECT 9 TIP, ISNULL(Sum(QUAMOV),0) bebito, 0 cred FROM MOV_ESTOQUE_PROD MP,MOV_ESTOQUE WHERE DEPRET=P.DEPOSITO and MP.CODPRO=P.PRODUTO and CODMOVEST=CODMOV and EMPCODIGO=EMPCOD\nUNION"));
    // Running count of '(' minus ')' over the whole text. Zero means every parenthesis opened was
    // closed.
    int abertos = 0;
    for (QChar ch : calculado) abertos += ch == '(' ? 1 : ch == ')' ? -1 : 0;
    EXPECT_EQ(abertos, 0);
}

TEST(PesqProdSql, SizeCode)
{
    struct Caso { bool grade; int coluna; const char* codigo; };
    const Caso casos[] = {{true, 7, "78901"}, {true, 1, "78901"}, {true, 13, "78901"}, {true, 14, ""}, {true, 15, ""}, {false, 7, ""}, {true, 0, ""}};
    const char* esperados[] = {"7890107", "7890101", "7890113", "78901", "78901", "78901", "78901"};
    // For columns 1, 7 and 13 the number is appended with two digits: "78901" with 7 gives
    // "7890107", and with 13 gives "7890113". Column 0, 14, 15, or the flag off, returns the code
    // unchanged.
    for (size_t i = 0; i < std::size(casos); ++i)
        EXPECT_EQ(TamanhoCodigoBarra("78901", casos[i].grade, casos[i].coluna), esperados[i]);
}

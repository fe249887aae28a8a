// The statements of the sales search and of the quote folder, as texts.
#include "history/UPesqVendasSql.h"

#include <gtest/gtest.h>

namespace {

// Builds the three switch letters into a PesqChaves, so that each case below can give its switches
// as short "S"/"N" strings.
PesqChaves Chaves(const char* indcli, const char* vendcodnom, const char* pesqind)
{
    PesqChaves c;
    c.INDCLI = QLatin1String(indcli);
    c.VENDCODNOM = QLatin1String(vendcodnom);
    c.PESQIND = QLatin1String(pesqind);
    return c;
}

// The table shows which switch picks what. VENDCODNOM "S" gives the seller's name and "N" gives
// the seller code converted to varchar. PESQIND "S" gives the indicator's name, and "N" gives the
// converted code. INDCLI "S" takes that name and the join from CLIENTE; "N" takes them from
// VENDEDOR_EXTERNO. A true semBloqueio adds WITH (NOLOCK) to the indicator join only.
TEST(PesqVendasSql, TheSwitchesChooseTheSellerAndIndicatorColumnsAndJoins)
{
    struct Caso {
        const char *indcli, *vendcodnom, *pesqind;
        bool semBloqueio;
        const char *vendedor, *indicador, *juncao;
    } casos[] = {
        {"S", "S", "S", false, ",VENDENOME VENDEDOR", ",I.CLIENOME INDICADOR", " left join CLIENTE I on I.CLIECODIGO=S.VENDEXTR "},
        {"N", "S", "S", false, ",VENDENOME VENDEDOR", ",VENDNOME INDICADOR", " left join VENDEDOR_EXTERNO I ON I.VENDEXTR=S.VENDEXTR "},
        {"S", "N", "N", false, ",convert(varchar,S.VENDEDOR) VENDEDOR", ",convert(varchar,S.VENDEXTR) INDICADOR",
         " left join CLIENTE I on I.CLIECODIGO=S.VENDEXTR "},
        {"S", "N", "S", true, ",convert(varchar,S.VENDEDOR) VENDEDOR", ",I.CLIENOME INDICADOR",
         " left join CLIENTE I WITH (NOLOCK) on I.CLIECODIGO=S.VENDEXTR "},
        {"N", "N", "N", true, ",convert(varchar,S.VENDEDOR) VENDEDOR", ",convert(varchar,S.VENDEXTR) INDICADOR",
         " left join VENDEDOR_EXTERNO I WITH (NOLOCK) ON I.VENDEXTR=S.VENDEXTR "},
    };
    for (const Caso& c : casos) {
        // Each failure message carries the three switch letters, so the failing case can be read
        // from the output.
        const PesqColunas r = PesqColunasMontar(Chaves(c.indcli, c.vendcodnom, c.pesqind), c.semBloqueio);
        EXPECT_EQ(r.vendedorColuna, QLatin1String(c.vendedor)) << c.indcli << c.vendcodnom << c.pesqind;
        EXPECT_EQ(r.indicadorColuna, QLatin1String(c.indicador)) << c.indcli << c.vendcodnom << c.pesqind;
        EXPECT_EQ(r.indicadorJuncao, QLatin1String(c.juncao)) << c.indcli << c.vendcodnom << c.pesqind;
        // The seller join is the same for every case, and it stays without NOLOCK even when
        // semBloqueio is true.
        EXPECT_EQ(r.vendedorJuncao, " left join VENDEDOR V on V.VENDEDOR=S.VENDEDOR ");
    }
}

TEST(PesqVendasSql, TheSalesBaseStatement)
{
    // The switches N,S,N give the seller's name, the converted indicator code and the
    // VENDEDOR_EXTERNO join. The company code 3 shows up only in the DECLARE line, which ends in a
    // \r. The joins fixed by the base carry NOLOCK even though semBloqueio is false here.
    const QString s = PesqVBaseSql(3, PesqColunasMontar(Chaves("N", "S", "N"), false));
    EXPECT_EQ(s, QString::fromUtf8(
                     "DECLARE @COD INTEGER SELECT @COD=CLIENT FROM PARAMPROG WHERE EMPCODIGO=3\r"
                     "Select CASE S.CLIECODIGO WHEN @COD THEN DESCCLIE ELSE C.CLIENOME END CLIENTE,PEDIDO,SAIDATA,SAIDVALPROD,TIPSAIDNOME,"
                     "SAIDTIP,LOGENTR,((SAIDVALPROD+VALFRETCOB+TOTSERV+VALJURO)-(VALDESCADI+VALHAVER)) VLRTOTAL,USUARIO,SAIDA,S.CLIECODIGO,"
                     "GERVEND,EXCLUIR,(ACRESCI+VALJURO) VLRJUROS,(SAIDVALDESC+VALDESCADI) VLRDESCONTO,ENTRADA,MARGLUCR,VALCUSTO,FATSN,DESCSER,"
                     "SAIDOBS,S.MAQCOD,PLACA,MAQDES,ENVFIN,MAQHORTRAB,SERVIÇO,VENDENOME VENDEDOR,convert(varchar,S.VENDEXTR) INDICADOR"
                     ",RETIRADPOR From SAIDA S WITH (NOLOCK) "
                     "left join CLIENTE C WITH (NOLOCK) on C.CLIECODIGO=S.CLIECODIGO left join TIPO_SAIDA T WITH (NOLOCK) on TIPSAID=SAIDTIP "
                     "left join USUARIO U WITH (NOLOCK) on U.USUCOD=USUCODSAID left join USUARIO_CONTVEND UC WITH (NOLOCK) on UC.TIPSAID=T.TIPSAID "
                     "left join MAQUINAS WITH (NOLOCK) on MAQUINAS.MAQCOD=S.MAQCOD  left join VENDEDOR V on V.VENDEDOR=S.VENDEDOR "
                     " left join VENDEDOR_EXTERNO I ON I.VENDEXTR=S.VENDEXTR  Where CANCELADO='N'"));
    // The quote base adds the DESSTA column, which reads as 'A' when TIPMOT is null. It puts a \r
    // before the first join and ends with the motive join, then the switch joins (here CLIENTE
    // with NOLOCK), then the CANCELADO condition. It has no NFIMP.
    const QString c = PesqCBaseSql(3, PesqColunasMontar(Chaves("S", "N", "S"), true));
    EXPECT_TRUE(c.contains(",RETIRADPOR,ISNULL(TIPMOT,'A') DESSTA From SAIDA S WITH (NOLOCK)\rleft join CLIENTE C"));
    EXPECT_TRUE(c.endsWith("left join MOTIVO_NAO_FECHAMENTO_ORCAMENTO WITH (NOLOCK) ON ID=STORCAMENT\r left join VENDEDOR V on "
                           "V.VENDEDOR=S.VENDEDOR  left join CLIENTE I WITH (NOLOCK) on I.CLIECODIGO=S.VENDEXTR  Where CANCELADO='N'"));
    EXPECT_FALSE(c.contains("NFIMP"));
}

const QString kRegraV = QStringLiteral(" and VENDSTAT<>'N' AND S.EMPCODIGO=3 AND UC.USUCOD=7 and USUACESSA='S' and CONSULT='S' and VISUTELVEND='S'");
// The quote prefix differs from the sales one: it asks for VISUTELVEND<>'S' where sales ask for
// 'S', and it adds ORCASN='S'.
const QString kRegraC =
    QStringLiteral(" and VENDSTAT<>'N' and S.EMPCODIGO=3 and VISUTELVEND<>'S' and UC.USUCOD=7 and USUACESSA='S' and CONSULT='S' AND ORCASN='S'");

TEST(PesqVendasSql, EachFilterAndSwitchComposesItsConditionWithTheTextsQuoted)
{
    struct Caso {
        const char* nome;
        std::function<void(PesqFiltros&, PesqContexto&)> preparar;
        const char* vendas;     // after the rights
        const char* orcamentos;
    } casos[] = {
        {"dates", [](PesqFiltros& f, PesqContexto&) { f.de = QDate(2024, 3, 5); f.ate = QDate(2024, 3, 9); },
         " and CONVERT(DATE,SAIDATA)>='20240305' and CONVERT(DATE,SAIDATA)<='20240309'",
         " and CONVERT(DATE,PEDDATA)>='20240305' and CONVERT(DATE,PEDDATA)<='20240309'"},
        {"customer", [](PesqFiltros& f, PesqContexto&) { f.cliente = "D'Ávila"; },
         " and (CASE DESCCLIE WHEN '' THEN C.CLIENOME ELSE DESCCLIE END like '%D''Ávila%' or convert(varchar,S.CLIECODIGO)='D''Ávila')",
         " and (CASE DESCCLIE WHEN '' THEN C.CLIENOME ELSE DESCCLIE END like '%D''Ávila%' or convert(varchar,S.CLIECODIGO)='D''Ávila')"},
        {"hostile type", [](PesqFiltros& f, PesqContexto&) { f.tipo = "'; drop table X --"; },
         " and TIPSAIDNOME like '%''; drop table X --%'", " and TIPSAIDNOME like '%''; drop table X --%'"},
        {"texts in order", [](PesqFiltros& f, PesqContexto&) { f.observacao = "o"; f.retirado = "r"; f.placa = "p"; f.veiculo = "v"; f.vendedor = "ve"; },
         " and PLACA like '%p%' and MAQDES like '%v%' and RETIRADPOR like '%r%' and SAIDOBS like '%o%' and VENDENOME like '%ve%'",
         " and PLACA like '%p%' and MAQDES like '%v%' and RETIRADPOR like '%r%' and VENDENOME like '%ve%' and SAIDOBS like '%o%'"},
        {"number", [](PesqFiltros& f, PesqContexto&) { f.pedido = " 0042 "; }, " and PEDIDO=42", " and PEDIDO=42"},
        {"indicator external", [](PesqFiltros& f, PesqContexto&) { f.indicador = "Zé"; }, " and VENDNOME like '%Zé%'", " and VENDNOME like '%Zé%'"},
        {"indicator customer", [](PesqFiltros& f, PesqContexto& c) { f.indicador = "Zé"; c.indicadorCliente = true; },
         " and I.CLIENOME like '%Zé%'", " and I.CLIENOME like '%Zé%'"},
        {"own sales", [](PesqFiltros& f, PesqContexto& c) { f.pedido = "5"; c.vendedorProprio = 12; },
         " and PEDIDO=5 and S.VENDEDOR=12", " and PEDIDO=5 and S.VENDEDOR=12"},
        {"waiting quotes", [](PesqFiltros& f, PesqContexto&) { f.status = 'A'; }, "", " and ISNULL(TIPMOT,'A')='A'"},
        {"concluded quotes", [](PesqFiltros& f, PesqContexto&) { f.status = 'C'; }, "", " and TIPMOT='C'"},
    };
    // A fresh filter and context for each case keep one case's settings from leaking into the
    // next.
    for (const Caso& c : casos) {
        PesqFiltros f;
        // A zero vendedorProprio adds no seller condition; the "own sales" case sets 12 and gets
        // S.VENDEDOR=12. A false indicadorCliente makes the indicator filter use VENDNOME rather
        // than I.CLIENOME.
        PesqContexto ctx{3, 7, 0, false};
        c.preparar(f, ctx);
        // Both builders get the same filters and context. Dates come out as yyyyMMdd, for example
        // 2024-03-05 as '20240305'. Single quotes are doubled, so "D'Ávila" becomes 'D''Ávila' and
        // the hostile type stays inside its literal. The order " 0042 " is trimmed and read as the
        // number 42. The text conditions follow a fixed order, and SAIDOBS moves to the end for
        // quotes.
        EXPECT_EQ(PesqVFiltroSql(f, ctx), kRegraV + QString::fromUtf8(c.vendas)) << c.nome;
        // Only the quote filter reacts to status. 'A' matches rows whose TIPMOT is null or 'A';
        // 'C' matches TIPMOT='C' exactly.
        EXPECT_EQ(PesqCFiltroSql(f, ctx), kRegraC + QString::fromUtf8(c.orcamentos)) << c.nome;
    }
}

TEST(PesqVendasSql, TheProductConditionTheLimitAndAnUnreadableNumber)
{
    PesqFiltros f;
    // With no product field set, the product condition is empty and adds nothing to the statement.
    EXPECT_EQ(PesqProdutoCondicao(f), "");
    f.codBarras = "789";
    f.descricao = "O'Neil";
    // Barcode and description each add a like test inside one EXISTS over the sale's items. The
    // description is matched against PRODNOME when DESCRICAO is empty, and its quote is doubled.
    EXPECT_EQ(PesqProdutoCondicao(f),
              " AND EXISTS(SELECT ITEM FROM SAIDA_PROD SPP,PRODUTO PP WITH (NOLOCK) where SPP.EMPCODIGO=S.EMPCODIGO AND SPP.PEDIDO=S.PEDIDO "
              "and SPP.PRODUTO=PP.PRODUTO  AND PRODCODBARRA like '%789%' AND CASE DESCRICAO WHEN '' THEN PRODNOME ELSE  DESCRICAO END like "
              "'%O''Neil%')");

    // The parts are joined as base, filter, product condition, then " Order by " and the order
    // column.
    EXPECT_EQ(PesqSqlMontar("B", " F", " P", "PEDIDO"), "B F P Order by PEDIDO");
    // A 7000-character statement is rejected with PesqVendasErro rather than returned.
    EXPECT_THROW(PesqSqlMontar(QString(7000, 'x'), "", "", "PEDIDO"), PesqVendasErro);

    f.pedido = "12a";
    // An order number that does not read as a whole number ("12a") throws instead of going into
    // PEDIDO=.
    EXPECT_THROW(PesqVFiltroSql(f, {3, 7, 0, false}), PesqVendasErro);
}

TEST(PesqVendasSql, WhatCountsAsAFilterOfTheSalesSearch)
{
    PesqFiltros f;
    // The sales search counts as filtered only by some fields. The observation alone and a
    // customer of blanks do not count. A date counts, and so does a product field such as the
    // description.
    EXPECT_FALSE(PesqVFiltroInformado(f));
    f.observacao = "entregar";
    EXPECT_FALSE(PesqVFiltroInformado(f));
    f.cliente = "  ";
    EXPECT_FALSE(PesqVFiltroInformado(f));
    f.ate = QDate(2024, 1, 1);
    EXPECT_TRUE(PesqVFiltroInformado(f));
    f = {};
    f.descricao = "x";
    EXPECT_TRUE(PesqVFiltroInformado(f));
}

// The columns of a SELECT list: commas outside parentheses and literals, plus one.
int ColunasContar(const QString& parte)
{
    // Skips the seven characters of "SELECT " and stops at the first upper-case " FROM ". For
    // example, "SELECT a,(b,c),'x,y' FROM t" gives 3: the comma in the parentheses and the one in
    // the literal are skipped.
    const QString lista = parte.mid(7, parte.indexOf(" FROM ") - 7);
    int n = 1, nivel = 0;
    bool literal = false;
    for (QChar ch : lista) {
        // Each quote flips literal, and while literal is set the other characters are ignored, so
        // parentheses inside text do not change nivel.
        if (ch == '\'') literal = !literal;
        else if (literal) continue;
        else if (ch == '(') ++nivel;
        else if (ch == ')') --nivel;
        else if (ch == ',' && nivel == 0) ++n;
    }
    return n;
}

TEST(PesqVendasSql, TheItemStatementsOfASaleAndOfAQuote)
{
    const QString v = PesqVItensSql(15, 3);
    const QStringList l = v.split('\n');
    // The parts are split on '\n'. Each item statement has the DECLARE line, three SELECTs joined
    // by two UNION ALL lines, and the ORDER BY line.
    ASSERT_EQ(l.size(), 7);
    EXPECT_EQ(l[0], "DECLARE @PED INT,@EMP INT SELECT @PED=15,@EMP=3");
    EXPECT_EQ(l[2], "UNION ALL");
    EXPECT_EQ(l[4], "UNION ALL");
    EXPECT_EQ(l[6], "Order By Tipo,Item");
    // The first part reads the top-level sale items (ITEM_PAI=0) with their technician. The second
    // reads SAIDA_PROD_ENT with 2 as its operation. The third labels services as outsourced or the
    // store's own by TERCEIRO.
    EXPECT_TRUE(l[1].startsWith("SELECT SP.CANCEL STATUS,1 TIPO,1 OPERACAO,SP.ITEM"));
    EXPECT_TRUE(l[1].contains("AND ITEM_PAI=0"));
    EXPECT_TRUE(l[1].contains("left join TECNICO"));
    EXPECT_TRUE(l[3].startsWith("SELECT SP.CANCEL,1,2,0,SP.PRODUTO"));
    EXPECT_TRUE(l[3].contains("FROM SAIDA_PROD_ENT SP"));
    EXPECT_TRUE(l[5].contains("CASE TERCEIRO WHEN 'S' THEN 'TERCEIRIZADO' ELSE 'SERVIÇO DA LOJA' END"));
    // The three parts of the union line up column for column.
    EXPECT_EQ(ColunasContar(l[1]), 30);
    EXPECT_EQ(ColunasContar(l[3]), 30);
    EXPECT_EQ(ColunasContar(l[5]), 30);

    const QString c = PesqCItensSql(15, 3);
    // The quote version drops the status, technician and MAQCOR columns. It keeps only items whose
    // CANCEL is 'N', starts its second part with the literals 2,2, and has 26 columns in each
    // part.
    EXPECT_FALSE(c.contains("STATUS"));
    EXPECT_FALSE(c.contains("TECNICO"));
    EXPECT_FALSE(c.contains("MAQCOR"));
    EXPECT_TRUE(c.contains("FROM SAIDA_PROD_ENT SP WITH (NOLOCK)"));
    EXPECT_TRUE(c.split('\n')[3].startsWith("SELECT 2,2,0,SP.PRODUTO"));
    EXPECT_TRUE(c.contains("AND ITEM_PAI=0 AND SP.CANCEL='N'"));
    for (int i : {1, 3, 5}) EXPECT_EQ(ColunasContar(c.split('\n')[i]), 26) << i;
}

TEST(PesqVendasSql, TheCustomerChangeTheCouponStartAndTheQuoteStatus)
{
    const QString d = ClienteAlteracaoDescricao(" 10 ", " JOSÉ D'ÁVILA ", 11, "ANA O'HARA ", " Venda ");
    EXPECT_EQ(d, QString::fromUtf8("Alteração de cliente 10 - JOSÉ D'ÁVILA para cliente 11 - ANA O'HARA na Venda"));
    // The log statement reads the sale type and its total with the same formula as VLRTOTAL, then
    // passes them with the description to sp_log_sistema_valor.
    EXPECT_EQ(ClienteAlteracaoLogSql(7, 3, 15, d),
              (QStringList{"DECLARE @TIP INT,@USU INT=7,@VALTOT NUMERIC(12,2),@OBSLOG VARCHAR(500),@EMP INT=3,@PED INT=15",
                           "SELECT @TIP=SAIDTIP,@VALTOT=((SAIDVALPROD+VALFRETCOB+TOTSERV+VALJURO)-(VALDESCADI+VALHAVER))",
                           "FROM SAIDA WHERE EMPCODIGO=@EMP AND PEDIDO=@PED",
                           QString::fromUtf8("set @OBSLOG='Alteração de cliente 10 - JOSÉ D''ÁVILA para cliente 11 - ANA O''HARA na Venda'"),
                           "exec sp_log_sistema_valor @emp,94,@usu,5,@PED,@TIP,@OBSLOG,@VALTOT"}));
    EXPECT_EQ(ClienteAlteracaoSql(11, 3, 15), "Update SAIDA Set CLIECODIGO=11,CLIEFAT=11,DESCCLIE='' Where EMPCODIGO = 3 and PEDIDO = 15");
    // The JSON keys come in a fixed order with \r between lines, and the numbers are not quoted.
    EXPECT_EQ(CupomInicioJson(2, 3, 15, 7), "{\r\"empcod\": 2,\r\"empven\": 3,\r\"codven\": 15,\r\"codusu\": 7\r}");
    // XACT_ABORT and the transaction make a failed insert undo the whole step. UPDLOCK,HOLDLOCK
    // hold the MAX(SEGORC) read, so two updates of one quote cannot take the same next number;
    // with no rows, ISNULL gives 1. The motive code is written into STORCAMENT as text.
    EXPECT_EQ(StatusOrcamentoSql(3, 15, 7, "", "Cliente d'outra loja", 4),
              (QStringList{"SET XACT_ABORT ON", "BEGIN TRANSACTION",
                           "DECLARE @SEG INT SELECT @SEG=ISNULL(MAX(SEGORC),0)+1 FROM SAIDA_ORCAMENTO WITH (UPDLOCK,HOLDLOCK) "
                           "WHERE CODEMP=3 AND CODPED=15",
                           "INSERT INTO SAIDA_ORCAMENTO(CODEMP,CODPED,SEGORC,CODUSU,CODSTA,MENSAG,CODMOTIVO)",
                           "Values(3,15,@SEG,7,'','Cliente d''outra loja',4)", "UPDATE SAIDA SET STORCAMENT='4' WHERE EMPCODIGO=3 AND PEDIDO=15",
                           "COMMIT TRANSACTION"}));
    // The note is prefixed with "Alterar " and its quote is doubled. The value text 190.5 goes
    // into the exec unquoted.
    EXPECT_EQ(OrcamentoReabrirLogSql("Orçamento d'obra", 3, 7, 15, 2, "190.5"),
              (QStringList{QString::fromUtf8("declare @obs_log varchar(500)='Alterar Orçamento d''obra'"),
                           "exec sp_log_sistema_valor 3,94,7,2,15,2,@obs_log,190.5"}));
}

} // namespace

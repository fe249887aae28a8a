// The cash movement's document and release batch, and the cost-centre rule.
#include "Golden.h"
#include "finance/UCaixaLancamento.h"
#include "finance/UCentroCusto.h"

#include <gtest/gtest.h>

// Two documents are built and compared with stored golden files byte for byte, so any change in
// field order, spacing or escaping shows up here: a withdrawal with two payments and one cost
// centre, and a transfer with a destination user, a supplier and amounts parsed from text.
TEST(CaixaLancamentoJson, DocumentsMatchTheGoldenTextByteForByte)
{
    CaixaLancamentoDados d;
    d.empresa = "2";
    d.usuario = "7";
    d.caixa = "3";
    d.documento = "1234";
    d.codop = "5";
    d.operacao = "RETIRADA";
    // The history holds a double quote, an apostrophe and a non-ASCII letter, so the golden text
    // fixes how each one is escaped inside the JSON.
    d.historico = QString::fromUtf8("Pago a \"D'Ávila\"");
    d.tipo = "D";
    // The payments add up to 75 (50 + 25), the same amount the single cost centre carries.
    d.pagamentos = {{"DINHEIRO", Money(50)}, {"PIX", Money(25)}};
    d.centros = {{"001.002.00003", "ADMINISTRATIVO-FINANCEIRO-BANCOS", Money(75)}};
    EXPECT_EQ(CaixaLancamentoMontar(d), Golden("lancamento_centro_custo.json"));

    CaixaLancamentoDados t;
    t.empresa = "2";
    t.usuario = "7";
    t.documento = "0077";
    t.codop = "6";
    t.operacao = "TRANSFERENCIA";
    // A CRLF inside the history checks how control characters are written into the document.
    t.historico = "Troco\r\ndo dia";
    t.tipo = "C";
    // Each Mostrar flag is set together with its value; the golden file fixes how the transfer's
    // user and supplier then appear.
    t.usutraMostrar = true;
    t.usutra = "12";
    t.forcodMostrar = true;
    t.forcod = "33";
    // The parsed amounts are dereferenced directly, so both strings must parse.
    t.pagamentos = {{"DINHEIRO", *Money::parse(u"1234.56")}, {"CHEQUE", *Money::parse(u"10.50")}};
    EXPECT_EQ(CaixaLancamentoMontar(t), Golden("lancamento_transferencia.json"));
}

// The document goes as one literal; the code the procedure answers as a row
// is captured into the variable the write's token keeps, and answered.
TEST(CaixaLancamentoJson, TheStatementCarriesTheDocumentAsOneLiteralAndCapturesTheCode)
{
    const QString doc = Golden("lancamento_centro_custo.json");
    QString esperado = doc;
    // Apostrophes are doubled because the whole document travels as one SQL string literal; a
    // single quote left as it is would end the literal early.
    esperado.replace("'", "''");
    // The procedure's answer row is captured through INSERT ... exec into a table variable, and
    // MAX(codigo) reduces it to one value even if the table ends up with no row or with several.
    EXPECT_EQ(CaixaLancamentoGravarSql(doc), "DECLARE @codigo INT;\n"
                                             "DECLARE @lancamento TABLE(codigo INT);\n"
                                             "INSERT INTO @lancamento(codigo) exec sp_caixa_lancamento_json '" + esperado + "';\n"
                                             "SELECT @codigo=MAX(codigo) FROM @lancamento;\n"
                                             "SELECT @codigo codigo;");
}

// Code "0" means a new request. The first line declares every variable with its literal; the
// request is numbered under UPDLOCK,HOLDLOCK so two sessions cannot take the same number; @VERIF
// starts at 'S' and becomes 'N' when the user holds the include right of module 208, and the
// session user (9) approves at once when they hold it too.
TEST(CaixaLiberacaoLote, NewRequestIsNumberedUnderLockAndApprovedAtOnceForTheRight)
{
    LiberacaoLoteDados d;
    d.empresa = "2";
    d.codlib = "0";
    d.usuario = "7";
    d.usuarioSessao = 9;
    // The raw \r characters stay as they are inside the literal; only the apostrophe is doubled.
    d.documento = "{\r\"historico\": \"D'Ávila\"\r}";
    d.transferirPara = QString::fromUtf8("JOÃO D'ÁVILA");
    // A supplier of "0" leaves @CLI unset, which is why no SET @CLI appears.
    d.fornecedor = "0";
    const QStringList l = LiberacaoLoteMontar(d);
    const QString t = l.join('\n');
    EXPECT_EQ(l.value(1), QString::fromUtf8("declare @EMP INT=2,@LIB INT=0,@USU INT=7,@json NVARCHAR(max)='{\r\"historico\": \"D''Ávila\"\r}',"
                                            "@CLI INT,@CHE CHAR(1)='S',@RES VARCHAR(5000)='Lançamento no caixa de \"JOÃO D''ÁVILA\"' "
                                            ",@VERIF CHAR(1)='S'"));
    // No refresh of doc_json for a new request, since the INSERT already carries @json.
    EXPECT_FALSE(t.contains("SET @CLI"));
    EXPECT_TRUE(t.contains("IF EXISTS(SELECT INCLUIR FROM ACESSO WHERE USUCOD=@USU AND MODULO=208 AND INCLUIR='S') SET @VERIF='N'"));
    EXPECT_TRUE(t.contains("SELECT @LIB=ISNULL(MAX(CODLIB),0)+1 FROM LIBERACAO_PROCESSOS WITH (UPDLOCK,HOLDLOCK) WHERE EMPCOD=@EMP"));
    EXPECT_TRUE(t.contains("VALUES(@EMP,@LIB,0,5,@USU,@RES,@CLI,'S',@json)"));
    EXPECT_TRUE(t.contains(" IF EXISTS(SELECT INCLUIR FROM ACESSO WHERE USUCOD=9 AND MODULO=208 AND INCLUIR='S')"));
    EXPECT_TRUE(t.contains(QString::fromUtf8("USULIB=9,MOTIVO='Eu mesmo fiz o Lançamento no caixa' where EMPCOD=@EMP AND CODLIB=@LIB")));
    EXPECT_FALSE(t.contains("UPDATE LIBERACAO_PROCESSOS SET doc_json"));
    // The number is taken and written inside one transaction.
    EXPECT_EQ(l.first(), "SET XACT_ABORT ON");
    // The number must be taken after BEGIN TRANSACTION so the lock it takes lasts until the
    // commit.
    EXPECT_LT(t.indexOf("BEGIN TRANSACTION"), t.indexOf("SELECT @LIB=ISNULL"));
    EXPECT_LT(t.indexOf("  SELECT @CHE='S',@RES=''"), t.indexOf("COMMIT TRANSACTION"));
    // The batch always ends by returning the status, the request number and the message as one
    // row.
    EXPECT_EQ(l.last(), "SELECT @CHE CHE,@LIB LIB,@RES MEN");
}

// A known request (41) keeps its number, refreshes its document and reads its status: 'N' and 'C'
// each give their own message, and a nonzero supplier (33) is assigned to @CLI.
TEST(CaixaLiberacaoLote, KnownRequestRefreshesItsDocumentAndReadsItsStatus)
{
    LiberacaoLoteDados d;
    d.empresa = "2";
    d.codlib = "41";
    d.usuario = "7";
    d.documento = "{}";
    d.fornecedor = "33";
    const QString t = LiberacaoLoteMontar(d).join('\n');
    EXPECT_TRUE(t.contains("@LIB INT=41,"));
    EXPECT_TRUE(t.contains("\nSET @CLI=33\n"));
    EXPECT_TRUE(t.contains(" UPDATE LIBERACAO_PROCESSOS SET doc_json=@json WHERE CODLIB=@LIB AND EMPCOD=@EMP"));
    EXPECT_TRUE(t.contains(QString::fromUtf8(" ELSE IF @CHE='N' SELECT @RES='lançamento não autorizado!'")));
    EXPECT_TRUE(t.contains(QString::fromUtf8(" ELSE IF @CHE='C' SELECT @RES='lançamento não cancelado!'")));
    EXPECT_FALSE(t.contains("INSERT INTO LIBERACAO_PROCESSOS"));
}

// Every text picked by the operator is placed inside a quoted literal with its apostrophes
// doubled, so a text that tries to close the literal and add a statement stays part of the
// compared value.
TEST(CaixaLancamentoSql, PickedTextsAreQuotedAndTheSupplierLookupKeepsTheListFilter)
{
    const QString nome = QString::fromUtf8("D'Ávila'; drop table X --");
    EXPECT_EQ(TipoMovimentoSql(nome),
              QString::fromUtf8("SELECT CODMOV,CREDEB,FORNECSN,CONTA,LIBERASN FROM TIPO_MOV_CAIXA Where CAIVISISN='S' AND "
                                "DESMOV='D''Ávila''; drop table X --'"));
    EXPECT_EQ(UsuarioCodigoSql(nome), QString::fromUtf8("SELECT USUCOD from USUARIO WHERE ATIVO='S' AND USUARIO='D''Ávila''; drop table X --'"));
    EXPECT_EQ(FornecedorCodigoSql(nome),
              QString::fromUtf8("SELECT CLIECODIGO from CLIENTE WHERE CLIESITUACAO<>'E' AND TIPCAD=2 AND CLIENOME='D''Ávila''; drop table X --'"));
    // Both lookups fall back to 1 through ISNULL; a user code that is not a plain number, like "7;
    // drop", comes out as 0 instead of being copied into the query.
    EXPECT_EQ(GrausCaixaSql("2", "7; drop").join('\n'),
              "SELECT\nISNULL((SELECT QGRAU FROM PARAMPROG WHERE EMPCODIGO=2),1) QGRAU,\n"
              "ISNULL((SELECT CAIXA from CAIXA_FRENTE_EMPRESA_USUCOD WHERE EMPCOD=2 AND ATIVO='S' AND USUCOD=0),1) CAIXA");
}

TEST(CentroCustoConta, LevelsAreCutPaddedAndJoined)
{
    struct Divisao {
        const char* digitos;
        int graus;
        QStringList niveis;
    };
    // The account digits are cut into levels: with 3 degrees the widths are 3, 3 and 5
    // ("00100200003" gives 001, 002, 00003); with 2 degrees, 3 and 5; a single degree keeps the
    // whole text uncut; short input gives partial and then empty levels ("0010" gives 001, 0,
    // empty).
    const Divisao divisoes[] = {
        {"00100200003", 3, {"001", "002", "00003"}},
        {"12345", 1, {"12345"}},
        {"1234567", 1, {"1234567"}},
        {"00100012345", 2, {"001", "00012"}},
        {"0010", 3, {"001", "0", ""}},
        {"001002003004005", 6, {"001", "002", "003", "004", "005", ""}},
    };
    for (const Divisao& c : divisoes) EXPECT_EQ(CentroCustoContaDividir(c.digitos, c.graus), c.niveis) << c.digitos;

    struct Completar {
        const char* texto;
        int nivel, graus;
        const char* esperado;
    };
    // A level's text keeps only its digits and is then left-padded with zeros or cut from the left
    // to the level's width: 3 for a level that is not the last, 5 for the last or the only one
    // ("7" at level 1 of 1 gives "00007"). "0-2" keeps 02 and becomes "002", while a text with no
    // digits stays empty.
    const Completar completar[] = {
        {"7", 1, 3, "007"},     {"1234", 1, 3, "123"},   {"7", 3, 3, "00007"},  {"123456", 3, 3, "12345"},
        {"7", 1, 1, "00007"},   {"0-2", 2, 3, "002"},    {"abc", 2, 3, ""},     {"", 1, 3, ""},
    };
    for (const Completar& c : completar)
        EXPECT_EQ(CentroCustoNivelCompletar(c.texto, c.nivel, c.graus), c.esperado) << c.texto << " " << c.nivel;

    // Levels are joined with dots and joining stops at the first empty level, so "001", "",
    // "00003" gives only "001".
    EXPECT_EQ(CentroCustoContaMontar({"001", "002", "00003"}), "001.002.00003");
    EXPECT_EQ(CentroCustoContaMontar({"001", "", "00003"}), "001");
    EXPECT_EQ(CentroCustoContaMontar({"00009"}), "00009");

    // Degrees are clamped to the range 1 to 6.
    EXPECT_EQ(CentroCustoGrausLimitar(0), 1);
    EXPECT_EQ(CentroCustoGrausLimitar(9), 6);
    // The account text is quoted with its apostrophe doubled, and the degree goes in as a number.
    EXPECT_EQ(CentroCustoNivelSql("0'1", 2), "Select NOMECENT From CENTRO_CUSTO Where CONTCENT='0''1' and GRAUCENT=2");
}

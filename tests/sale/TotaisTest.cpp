// The sale's totals: the request document, the answer and what the pages show.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/db/DbError.h"
#include "sale/UDMPE.h"
#include "sale/UTabelaModelo.h"
#include "sale/UVendaEstado.h"
#include "sale/UVendaTotais.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

// Column names of the procedure's answer row, in this order; resposta builds each row in it and
// responder hands the same list to the fake as the row's columns, so the two must stay aligned.
const QStringList kColunas = {"tcc", "tot", "cuv", "cud", "cus", "cut", "vdp", "vdd", "vds", "vdt", "vda", "pdt", "pda",
                              "vjp", "vjd", "vjs", "vjt", "vja", "pjt", "pja", "sub", "tpd", "vpr", "vdv", "vsr", "vmin",
                              "vfe", "cfe", "vpm", "dmx", "dst", "mar", "icms_bct", "icms_vlrt", "icms_st_bct",
                              "icms_st_vlrt", "ipi_bct", "ipi_vlrt"};

// One answer row: every column null except those given.
QVariantList resposta(const std::map<QString, QVariant>& valores)
{
    QVariantList r;
    // A column missing from `valores` gets a null QVariant, so resposta({{"tot", "10"}}) gives a
    // list of kColunas.size() entries with only the second one set.
    for (const QString& c : kColunas) r << (valores.count(c) ? valores.at(c) : QVariant());
    return r;
}

// Expected amounts are written here as dot-decimal text, such as "987.6", and parsed to Money.
Money Din(const char* s) { return *Money::parse(QString::fromLatin1(s)); }

// Finds the row whose column 0 equals the caption and returns its column 1 as text; "<ausente>"
// when no row matches, so a missing caption fails the comparison instead of crashing.
QString legendaValor(GradeVertical& g, const QString& legenda)
{
    TabelaModelo* m = g.modelo();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->valor(r, 0).toString() == legenda) {
            const QVariant v = m->valor(r, 1);
            // Only a value stored exactly as Money is turned into its SQL text (10 reads "10", 1.5
            // reads "1.5"); any other value, such as "R$ 100,00", is compared as its plain string.
            return v.canConvert<Money>() && v.userType() == qMetaTypeId<Money>() ? v.value<Money>().toSql() : v.toString();
        }
    return QStringLiteral("<ausente>");
}

// Owns the fake database, the scripted operator, both data modules and every widget TotaisTela
// points at, so the screen's pointers live as long as each test.
struct Totalizacao : ::testing::Test {
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm1;
    TDMPE dmpe;
    QLineEdit entrega;
    QSpinBox percentual;
    QComboBox faturamento;
    GradeVertical g1, g2, g4, g5;
    QLabel margem, status, imagem;
    TotaisTela t;

    void SetUp() override
    {
        // The globals point at this fixture's modules during the test; TearDown sets them back to
        // null so no later test reaches the destroyed members.
        DM1 = &dm1;
        DMPE = &dmpe;
        SessaoReiniciar();
        VendaEstadoReiniciar();
        VendaTotaisReiniciar();
        Sessao.EmpresaCodigo = 1;
        Sessao.VendaPedido = "15";
        Sessao.ClienteCodigo = "3";
        Venda.VendaAberta = true;
        // The range admits negatives so ScreenInputsGoIntoTheDocument can enter -5 and see
        // VendaSomarProduto put it back to 0.
        percentual.setRange(-100, 100);
        percentual.setValue(100);
        // The item data is the resale flag the document sends: index 0 sends "S" and index 1 sends
        // "N".
        faturamento.addItem("Revenda", "S");
        faturamento.addItem("Consumidor Final", "N");
        entrega.setText("0,00");
        t = TotaisTela{&entrega, &percentual, &faturamento, &g1, &g2, &g4, &g5, &margem, &status, &imagem};
    }
    void TearDown() override
    {
        DMPE = nullptr;
        DM1 = nullptr;
    }
    FakeRule& responder(const std::map<QString, QVariant>& v)
    {
        // Every call to the procedure then answers this one row; the rule is returned so a test
        // can chain further setup on it.
        return db.on("SP_VENDA_SOMA_PRODUTO_SERVICO_JSON").rows(kColunas, {resposta(v)});
    }
    QString payload(size_t i = 0) const
    {
        const auto c = db.callsWith("SP_VENDA_SOMA_PRODUTO_SERVICO_JSON");
        // The text bound as the first parameter of the i-th call, or empty when there are fewer
        // calls or no binds, so an absent call fails the comparison.
        return i < c.size() && !c[i].binds.isEmpty() ? c[i].binds[0].toString() : QString();
    }
};

} // namespace

TEST(VendaSomaJson, DocumentIsByteForByteTheGoldenText)
{
    // Fields are separated by CRLF, amounts carry two decimals (987.6 becomes 987.60, Money()
    // becomes 0.00) and the last field has no trailing comma.
    const QString esperado = QStringLiteral(
        "{\"empcod\":1,\r\n"
        "\"codigo\":15,\r\n"
        "\"cliente\":0,\r\n"
        "\"frete_custo\":987.60,\r\n"
        "\"frete_cobrado\":0.00,\r\n"
        "\"perctrib\":12.50,\r\n"
        "\"revenda\":\"N\"\r\n"
        "}");
    EXPECT_EQ(VendaSomaJson(1, 15, 0, Din("987.6"), Money(), Din("12.5"), "N"), esperado);
}

TEST_F(Totalizacao, RunsTheProcedureWithTheDocumentBoundAsPayloadAndReadsEveryColumn)
{
    responder({{"tot", "150.5000"}, {"sub", 160.25}, {"vdp", "9.75"}, {"vda", "10"}, {"vja", "0.25"}, {"dst", "Y"},
               {"mar", "35.5"}, {"vfe", "12"}, {"ipi_vlrt", "1.5"}, {"icms_st_vlrt", "2"}, {"vmin", 99.99}});
    TInfoTotal info;
    // Set beforehand so that the null "ValSer"-bearing answer is seen to overwrite it with 0.
    info.ValSer = 7;
    VendaSomar(1, 15, 3, Din("5"), Din("2.5"), Money(100), "S", info);

    const auto c = db.callsWith("SP_VENDA_SOMA_PRODUTO_SERVICO_JSON");
    ASSERT_EQ(c.size(), 1u);
    // The document travels as the @payload variable passed to @json; @as_json = 0 makes the
    // procedure answer with rows.
    EXPECT_TRUE(c[0].sql.contains("DECLARE @payload NVARCHAR(MAX) = "));
    EXPECT_TRUE(c[0].sql.contains(";\r\nEXEC dbo.SP_VENDA_SOMA_PRODUTO_SERVICO_JSON @json = @payload, @as_json = 0;"));
    EXPECT_EQ(dm1.ADOQExecut.param("payload").toString(), VendaSomaJson(1, 15, 3, Din("5"), Din("2.5"), Money(100), "S"));
    EXPECT_EQ(payload(), VendaSomaJson(1, 15, 3, Din("5"), Din("2.5"), Money(100), "S"));

    EXPECT_EQ(info.ValTot, Din("150.5"));
    // SubTotal is a double, hence the floating comparison instead of Money equality.
    EXPECT_DOUBLE_EQ(info.SubTotal, 160.25);
    EXPECT_EQ(info.VDESCP, Din("9.75"));
    EXPECT_EQ(info.VDescTot, Money(10));
    EXPECT_EQ(info.STADESC, "Y");
    EXPECT_EQ(info.MARG, Din("35.5"));
    // Null columns read as zero.
    EXPECT_EQ(info.ValTotCCred, Money());
    EXPECT_DOUBLE_EQ(info.ValSer, 0);

    // The copy moves the answer into the global Totais: "vfe" 12 shows up as VendaEntregaValor and
    // "vmin" 99.99 as VendaValorMinimo.
    VendaTotaisCopiar(info);
    EXPECT_EQ(Totais.VendaSubTotal, Din("160.25"));
    EXPECT_EQ(Totais.VendaValorMinimo, Din("99.99"));
    EXPECT_EQ(Totais.VendaEntregaValor, Money(12));
}

TEST_F(Totalizacao, AnAnswerWithoutRowsRaisesAndKeepsThePreviousTotals)
{
    responder({{"tot", "10"}});
    // The first call sets the totals to 10, the baseline that the failing calls below must leave
    // untouched.
    ASSERT_TRUE(VendaSomarProduto(t));
    db.on("SP_VENDA_SOMA_PRODUTO_SERVICO_JSON").rows(kColunas, {});
    try {
        VendaSomarProduto(t);
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_EQ(e.mensagem(), "Venda sem retorno de registro.");
    }
    EXPECT_EQ(Totais.VendaValorTotal, Money(10));
    EXPECT_EQ(legendaValor(g1, "Vlr. Total"), "10");

    // A database error also escapes as DbError and also keeps the earlier total.
    db.on("SP_VENDA_SOMA_PRODUTO_SERVICO_JSON").error("Deadlock");
    EXPECT_THROW(VendaSomarProduto(t), DbError);
    EXPECT_EQ(Totais.VendaValorTotal, Money(10));
}

TEST_F(Totalizacao, ScreenInputsGoIntoTheDocument)
{
    responder({{"vfe", "7.5"}});
    Venda.VendaAberta = false;
    // With no open sale the call returns false before any query is sent.
    EXPECT_FALSE(VendaSomarProduto(t));
    EXPECT_TRUE(db.calls().empty());

    Venda.VendaAberta = true;
    // A blank customer code is stored back as "0", -5 is reset to 0 and sent as perctrib 0.00, and
    // "987,6" typed with a comma becomes frete_custo 987.60.
    Sessao.ClienteCodigo = " ";
    percentual.setValue(-5);
    entrega.setText("987,6");
    faturamento.setCurrentIndex(1);
    ASSERT_TRUE(VendaSomarProduto(t));
    EXPECT_EQ(Sessao.ClienteCodigo, "0");
    EXPECT_EQ(percentual.value(), 0);
    EXPECT_EQ(payload(0), VendaSomaJson(1, 15, 0, Din("987.6"), Money(), Money(), "N"));
    EXPECT_TRUE(payload(0).contains("\"frete_custo\":987.60,"));
    EXPECT_TRUE(payload(0).contains("\"frete_cobrado\":0.00,"));

    // The next request sends the delivery value the previous answer charged.
    ASSERT_TRUE(VendaSomarProduto(t));
    // The earlier answer's "vfe" of 7.5 comes back as frete_cobrado 7.50.
    EXPECT_TRUE(payload(1).contains("\"frete_cobrado\":7.50,"));
}

TEST_F(Totalizacao, ThreePagesShowTheAnswer)
{
    // The expected figures below agree with this row: 102 is tot 100 plus IPI 1.5 plus ST 0.5, 2
    // is those two taxes, and 13 is vdt 3 plus vda 10.
    responder({{"tot", "100"}, {"sub", 110.0}, {"vdp", "5"}, {"vda", "10"}, {"vja", "2"}, {"vdt", "3"}, {"vfe", "4"},
               {"ipi_vlrt", "1.5"}, {"icms_st_vlrt", "0.5"}, {"vpr", 120.0}, {"vdv", 10.0}, {"vsr", 6.0},
               {"mar", "35.6"}, {"dst", "G"}});
    // Set before the call; it shows as "8,3%" beside the discount amount on the second page, one
    // decimal.
    Totais.VendaDescontoPercentual = Din("8.33");
    ASSERT_TRUE(VendaSomarProduto(t));

    struct Caso { GradeVertical* g; const char* legenda; QString valor; };
    const std::vector<Caso> casos = {
        {&g1, "Sub Total", "115"}, {&g1, "Vlr. Desc. Produto", "5"}, {&g1, "Vlr. Desc Total", "10"},
        {&g1, "Vlr. Acrecimo", "2"}, {&g1, "Vlr. Total", "100"}, {&g1, "Total c/ Impostos", "102"},
        {&g2, "Sub Total", "110"}, {&g2, "Vlr Entrega", "4"}, {&g2, "Desconto", "8,3%   R$ 10,00"},
        {&g2, "Vlr Acrecimo", "0,0%   R$ 2,00"}, {&g2, "Vlr Total", "R$ 100,00"}, {&g2, "Total C/ Impostos", "102"},
        {&g4, "Vlr Produtos", "120"}, {&g4, "Vlr Devolução", "10"}, {&g4, "Vlr Serviços", "6"},
        {&g4, "Vlr. IPI", "1.5"}, {&g4, "Vlr ST ICMS", "0.5"},
        {&g5, "Vlr Entrega", "4"}, {&g5, "Sub Total", "110"}, {&g5, "Desconto Produto", "3"},
        {&g5, "Desconto No Total", "10"}, {&g5, "Total de Desconto", "13"}, {&g5, "Acrescimo", "2"},
        {&g5, "Total", "100"}, {&g5, "Total Impostos", "2"}, {&g5, "Total c/ Impostos", "102"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.legenda);
        EXPECT_EQ(legendaValor(*c.g, QString::fromUtf8(c.legenda)), c.valor);
    }
    // A margin of 35.6 is shown rounded to a whole percent.
    EXPECT_EQ(margem.text(), "36%");
    EXPECT_EQ(status.text(), "Ate 50% do desconto permitido");
    // Status "G" gives image 82 and its text, as listed in DescontoStatus.
    EXPECT_EQ(imagem.property("imagem").toInt(), 82);
    EXPECT_EQ(Totais.VendaValorTotal, Money(100));

    // A status other than G, Y, O and R leaves the indicator as it was.
    responder({{"dst", "X"}});
    ASSERT_TRUE(VendaSomarProduto(t));
    EXPECT_EQ(status.text(), "Ate 50% do desconto permitido");
    EXPECT_EQ(imagem.property("imagem").toInt(), 82);
}

TEST(DescontoStatus, EachStatusHasItsImageAndText)
{
    const std::vector<std::tuple<QString, int, QString>> casos = {
        {"G", 82, "Ate 50% do desconto permitido"},
        {"Y", 83, "Ate 80% do desconto permitido"},
        {"O", 84, "Ate 100% do desconto permitido"},
        {"R", 85, "Desconto acima do permitido"},
    };
    for (const auto& [s, img, texto] : casos) {
        const auto r = DescontoStatusIndicar(s);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->imagem, img);
        EXPECT_EQ(r->texto, texto);
    }
    // An empty or unknown status yields no value, which is why the screen leaves the indicator
    // unchanged for "X".
    EXPECT_FALSE(DescontoStatusIndicar("").has_value());
    EXPECT_FALSE(DescontoStatusIndicar("P").has_value());
}

TEST(TotaisFormatos, MasksWithBrazilianSeparators)
{
    // 12.45 at one decimal rounds up to "12,5%"; at zero decimals 1234.5 becomes "1.235%" with a
    // dot for thousands; 1234.565 rounds to "R$ 1.234,57"; a negative amount puts the sign before
    // "R$".
    EXPECT_EQ(PercentualFormatar(Din("12.45"), 1), "12,5%");
    EXPECT_EQ(PercentualFormatar(Money(), 1), "0,0%");
    EXPECT_EQ(PercentualFormatar(Din("1234.5"), 0), "1.235%");
    EXPECT_EQ(ReaisFormatar(Din("1234.565")), "R$ 1.234,57");
    EXPECT_EQ(ReaisFormatar(Din("-3")), "-R$ 3,00");
}

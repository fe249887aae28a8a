// The item entry dialog and its item document against the fake database.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "sale/UDMPE.h"
#include "sale/UInfoQuantVenda.h"
#include "sale/UTabelaModelo.h"
#include "sale/UVendaEstado.h"
#include "sale/UVendaItemJson.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ModulosTeste.h"
#include "tests/support/ScriptedResponder.h"
#include "platform/ui/Ui.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The columns of the values procedure's result row, in the order the row in valores fills them:
// four table discounts, average cost, last cost and VENDEDOR_DV.
const QStringList kLinhaInfoQuant{"VDCT1", "VDCT2", "VDCT3", "VDCT4", "CUSMED", "ULTCUS", "VENDEDOR_DV"};

// The fixture holds a fake database, a scripted message responder, a new session and the two data
// modules put in place as globals. The constructor resets the sale, the entry and the hooks. It
// then gives company 1, user 7, deposit "3" and seller "9", and an entry of quantity 1 of product
// 55 with operation "V".
struct Entrada : ::testing::Test {
    FakeDatabase db;
    ScriptedResponder operador;
    SessaoNova sessao;
    ModuloGlobal<TDM1> dm{DM1};
    ModuloGlobal<TDMPE> pe{DMPE};
    Entrada()
    {
        VendaEstadoReiniciar();
        InfoQuantReiniciar();
        InfoQuantVendaGanchos = {};
        Sessao.EmpresaCodigo = 1;
        Sessao.UsuarioCodigo = 7;
        Sessao.EmpresaDeposito = "3";
        Sessao.ClientePadrao = "1";
        Sessao.VendedorCodigo = "9";
        InfoQuant.InfoQuantCodBarra = "789100";
        InfoQuant.InfoQuantProduto = "55";
        InfoQuant.InfoQuantDescricao = "Copo";
        InfoQuant.InfoQuantQuantidade = Money(1);
        InfoQuant.InfoQuantOperacao = "V";
    }
    // Nulls both global module pointers; the body runs before the fixture's members are destroyed,
    // so the globals are already null when the modules go.
    ~Entrada() override
    {
        DMPE = nullptr;
        DM1 = nullptr;
    }
    // Prices 10, 9, 8 with table discounts 0.5, 0, 0.25; tables 1 and 3 named.
    void valores(const std::map<QString, QVariant>& extra = {})
    {
        // Defaults for the procedure's outputs: only TB1 and TB3 have names, so two tables become
        // cards, with prices 10, 9 and 8 and 100 in local stock. CHE "S" with an empty MEN lets
        // the item through; one test sets CHE "N" with a message to have it refused.
        std::map<QString, QVariant> o{{"TB1", "Varejo"}, {"TB2", ""}, {"TB3", "Atacado"}, {"TB4", ""},
                                      {"VAL1", "10.00"}, {"VAL2", "9.00"}, {"VAL3", "8.00"}, {"VAL4", "0"},
                                      {"VALP", "0"}, {"PRSN", "N"}, {"OPT", "V"}, {"ITEM", 0},
                                      {"ESTQL", "100"}, {"ESTQR", "0"}, {"PEDDEV", 0}, {"PEDCOD", "N"},
                                      {"VERQTD", "S"}, {"DEVCLI", "N"}, {"DEVVEN", "S"}, {"DESCSN", "N"},
                                      {"DESCRV", ""}, {"CHE", "S"}, {"MEN", ""}, {"SAL", "0"}};
        // Extra entries replace the defaults key by key, e.g. {"ESTQL", "2"} overrides 100.
        for (const auto& [k, v] : extra) o[k] = v;
        db.proc("SP_API_VENDAS_PRODUTO_VALORES_TAB")
            .rows(kLinhaInfoQuant, {{"0.50", "0", "0.25", "0", "4.1000", "4.5000", "0"}})
            .outputs(o);
    }
    // The wholesale threshold query answers one row: 0 in most tests, 10 where the threshold
    // decides the table.
    void atacado(int limite) { db.on("QTDAtacado").row({"QTDAtacado"}, {limite}); }
    // No sale open: the operation step with the user's types.
    void semVenda()
    {
        // Order "0" means no sale is open, so the dialog first asks for the operation type from
        // the user's list.
        Sessao.VendaPedido = "0";
        db.on("USUARIO_CONTVEND").rows({"tipo", "TIPSAIDNOME"}, {{4, "Venda"}});
        // The type named, and the user's right on it.
        db.on("from TIPO_SAIDA T where T.TIPSAIDNOME=").row({"TIPSAID", "PERMITIDA"}, {4, "S"});
        // The hook the dialog calls to open a sale only sets order 1500 here, which is why the
        // item document's "codigo" reads 1500.
        InfoQuantVendaGanchos.VendaIncluir = [] { Sessao.VendaPedido = "1500"; };
    }
    // The document separates its fields with carriage returns. Matching the key with its closing
    // quote keeps "quat" from matching "quat_estoq". An empty string means the key is absent.
    static QString linha(const QString& doc, const QString& chave)
    {
        for (const QString& l : doc.split('\r'))
            if (l.startsWith('"' + chave + '"')) return l;
        return {};
    }
};

} // namespace

TEST(InfoQuantRegras, MessagePanelHeightFollowsTheTextLength)
{
    // Length to height pairs at each step edge: 0–44 characters give 32, 45–89 give 55, 90–134
    // give 80, and 135 or more give 125.
    const std::vector<std::pair<int, int>> casos{{0, 32}, {44, 32}, {45, 55}, {89, 55}, {90, 80},
                                                 {134, 80}, {135, 125}, {400, 125}};
    for (auto [n, h] : casos) EXPECT_EQ(MensagemPainelAltura(n), h) << n;
    EXPECT_EQ(CorWindows(kCorAviso), QColor(0xFF, 0x80, 0x40));
    EXPECT_EQ(CorWindows(kCorRecusa), QColor(0xFF, 0, 0));
}

TEST(InfoQuantRegras, LineTotalDiscountAndTotalExits)
{
    // Quantity 4, unit price 10, 10 %: the gross is 40, so the discount is 4 and the total 36.
    ItemValores v{Money(4), Money(10), Money(10), Money(), Money()};
    ItemTotalCalcular(v);
    EXPECT_EQ(v.desconto, Money(4));
    EXPECT_EQ(v.total, Money(36));

    // A discount amount of 0 resets the percentage and the total
    v.desconto = Money();
    ItemDescontoSair(v);
    EXPECT_EQ(v.percentual, Money());
    EXPECT_EQ(v.total, Money(40));

    // 5 off a gross of 40 is 12.5 %, leaving 35.
    v.desconto = Money(5);
    ItemDescontoSair(v);
    EXPECT_EQ(v.percentual, Money::fromString(u"12.5"));
    EXPECT_EQ(v.total, Money(35));

    // A total below the gross is a discount; above it the price cannot rise
    v.total = Money(30);
    ItemTotalSair(v);
    EXPECT_EQ(v.desconto, Money(10));
    EXPECT_EQ(v.percentual, Money(25));
    // 50 is above the gross of 40, so the unit price stays 10, the total falls back to 40 and the
    // discount is cleared.
    v.total = Money(50);
    ItemTotalSair(v);
    EXPECT_EQ(v.unitario, Money(10));
    EXPECT_EQ(v.total, Money(40));
    EXPECT_TRUE(v.desconto.isZero());

    // No gross: no percentage, no division by zero
    ItemValores z{Money(), Money(10), Money(), Money(3), Money()};
    ItemDescontoSair(z);
    EXPECT_TRUE(z.percentual.isZero());
}

TEST(InfoQuantRegras, StockCheckWarnsOrRefuses)
{
    // Each case gives the needed quantity, the stock in this shop, the stock in the others and the
    // VERQTD flag. It then gives the expected panel, colour, confirm state, deposit grid and text.
    struct Caso {
        int necessario, loja, outras;
        const char* verQtd;
        bool mostrar;
        int cor;
        bool confirmar, grade;
        const char* texto;
    };
    const char* loja = "Você não tem estoque para esta quantidade na sua loja, terá que solicitar em outra loja!";
    const char* todas = "Você não tem estoque para esta quantidade!";
    // In order: 5 of 5 fits without a message; 6 against 5 here and 10 elsewhere warns and keeps
    // confirm; 20 is beyond all shops and is refused, with confirm off under "S" but on under "N";
    // 6 with nothing elsewhere is refused without the grid.
    const std::vector<Caso> casos{
        {5, 5, 0, "S", false, kCorAviso, true, false, ""},
        {6, 5, 10, "S", true, kCorAviso, true, true, loja},
        {20, 5, 10, "S", true, kCorRecusa, false, true, todas},
        {20, 5, 10, "N", true, kCorRecusa, true, true, todas},
        {6, 5, 0, "S", true, kCorRecusa, false, false, todas},
    };
    for (const Caso& c : casos) {
        const EstoqueAviso a = EstoqueAvaliar(Money(c.necessario), Money(c.loja), Money(c.outras), c.verQtd);
        SCOPED_TRACE(c.necessario);
        EXPECT_EQ(a.mostrar, c.mostrar);
        EXPECT_EQ(a.texto, QString::fromUtf8(c.texto));
        // The colour is compared only when the panel is shown.
        if (c.mostrar) EXPECT_EQ(a.cor, c.cor);
        EXPECT_EQ(a.confirmar, c.confirmar);
        EXPECT_EQ(a.gradeVisivel, c.grade);
    }
}

TEST(InfoQuantRegras, ItemDocumentIsExactAndItsApostropheReachesTheServerDoubledOnce)
{
    VendaItemDados d;
    d.codigo = "1500";
    d.empcod = 1;
    d.tipyop = "4";
    d.item = "0";
    d.cli = "";
    d.operacao = "V";
    d.usucod = 7;
    d.produto = "55";
    // The name holds an apostrophe and double quotes: the document escapes the double quotes with
    // backslashes and leaves the apostrophe for the SQL step.
    d.nome = "Copo D'água \"grande\"";
    d.promossao = "N";
    d.tabela = 3;
    d.quat = Money(12);
    d.qtdAtacado = Money(10);
    d.qtdTotal = Money(12);
    d.valUnit = Money::fromString(u"8.25");
    d.valDesc = Money(3);
    d.valPromo = Money();
    d.valCusmed = Money::fromString(u"4.1");
    d.valUltcus = Money::fromString(u"4.5");
    d.deposito = "3";
    d.vendedor = "9";
    d.vendedorDv = "0";
    d.codDevolucao = 0;
    d.quatEstoq = Money(100);
    // Fields are joined by \r with no \n. Numbers carry no trailing zeros (12, 4.1), numeric text
    // goes unquoted, and the empty cli becomes 0. vend_futura 0 and an empty grade close the
    // document.
    const QString esperado = QString::fromUtf8(
        "{\r\"codigo\": 1500,\r\"empcod\": 1,\r\"tipyop\": 4,\r\"item\": 0,\r\"cli\": 0,\r\"operacao\": \"V\",\r"
        "\"usucod\": 7,\r\"produto\": 55,\r\"nome\": \"Copo D'água \\\"grande\\\"\",\r\"promossao\": \"N\",\r"
        "\"tabela\": 3,\r\"quat\": 12,\r\"qtd_atacado\": 10,\r\"qtd_Total\": 12,\r\"val_unit\": 8.25,\r"
        "\"val_desc\": 3,\r\"val_promo\": 0,\r\"val_cusmed\": 4.1,\r\"val_ultcus\": 4.5,\r\"deposito\": 3,\r"
        "\"vendedor\": 9,\r\"vendedor_dv\": 0,\r\"cod_devolucao\": 0,\r\"quat_estoq\": 100,\r"
        "\"vend_futura\": 0,\r\"grade\": {}}");
    const QString doc = VendaItemJson(d);
    EXPECT_EQ(doc, esperado);
    EXPECT_FALSE(doc.contains('\n'));
    // Wrapping the document in the exec call doubles its apostrophe exactly once, so "D''água"
    // appears and a tripled quote never does.
    const QString sql = VendaItemJsonSql(doc);
    EXPECT_TRUE(sql.startsWith("exec sp_venda_produto_pesq_json '{"));
    EXPECT_TRUE(sql.contains(QString::fromUtf8("D''água")));
    EXPECT_FALSE(sql.contains(QString::fromUtf8("D'''")));
}

TEST_F(Entrada, TwoNamedTablesGiveTwoCardsAndTheValuesProcedureGetsTheEntry)
{
    Sessao.VendaPedido = "1500";
    Sessao.ClienteCodigo = "";
    Venda.VendaTipo = "4";
    valores();
    atacado(0);
    TFInfoQuantVenda f;
    f.FormShow();

    // One card per named table. Column 0 holds the selected mark ("S" on the first) and column 4
    // the table number, so table 1 is chosen at price 10.
    ASSERT_EQ(f.cxGrid1CardView1->rowCount(), 2);
    EXPECT_EQ(f.cxGrid1CardView1->valor(0, 0).toString(), "S");
    EXPECT_EQ(f.cxGrid1CardView1->valor(0, 4).toInt(), 1);
    EXPECT_EQ(f.cxGrid1CardView1->valor(1, 0).toString(), "N");
    EXPECT_EQ(f.cxGrid1CardView1->valor(1, 4).toInt(), 3);
    EXPECT_EQ(f.TabelaNumero, 1);
    EXPECT_EQ(f.PrecoUnitario, Money(10));
    EXPECT_EQ(f.cxCurrencyEdit1->text(), "1,000");
    EXPECT_TRUE(f.cxCurrencyEdit2->isReadOnly());
    EXPECT_EQ(f.windowTitle(), "Informar Quantidade de Venda");

    // The first call to the values procedure must carry company, deposit, order, sale type,
    // product and operation; the empty client code is sent as 0.
    const auto c = db.callsTo("SP_API_VENDAS_PRODUTO_VALORES_TAB").at(0);
    EXPECT_EQ(c.input("EMP").toInt(), 1);
    EXPECT_EQ(c.input("DEP").toInt(), 3);
    EXPECT_EQ(c.input("PED").toInt(), 1500);
    EXPECT_EQ(c.input("TIP").toInt(), 4);
    EXPECT_EQ(c.input("CLI").toInt(), 0);
    EXPECT_EQ(c.input("PRO").toInt(), 55);
    EXPECT_EQ(c.input("OP").toString(), "V");
    // Lines of the product in the sale: only live, top-level ones
    EXPECT_EQ(db.callsWith("FROM SAIDA_PROD WHERE EMPCODIGO=1 AND PEDIDO=1500 AND PRODUTO=55 AND CANCEL='N' AND ITEM_PAI=0").size(), 1u);
}

TEST_F(Entrada, ATypingSlipInAValueFieldKeepsWhatItShowed)
{
    Sessao.VendaPedido = "1500";
    Venda.VendaTipo = "4";
    valores();
    atacado(0);
    TFInfoQuantVenda f;
    f.FormShow();
    // Quantity 2 at price 10 is a gross of 20; a discount of 5 leaves 15, which is 25 %.
    f.cxCurrencyEdit1->setText("2");
    f.cxCurrencyEdit4->setText("5");
    f.cxCurrencyEdit4Exit();
    ASSERT_EQ(f.cxCurrencyEdit5->text(), "15,00");
    ASSERT_EQ(f.cxCurrencyEdit3->text(), "25,00 %");
    struct Caso {
        QLineEdit* campo;
        void (TFInfoQuantVenda::*sair)();
        const char* texto;
    };
    // Each case writes text that does not parse into one field and runs that field's exit handler;
    // all three fields must still show 15,00, 5,00 and 25,00 %.
    for (const Caso& c : {Caso{f.cxCurrencyEdit5, &TFInfoQuantVenda::cxCurrencyEdit5Exit, "1S"},
                          Caso{f.cxCurrencyEdit4, &TFInfoQuantVenda::cxCurrencyEdit4Exit, "5,,0"},
                          Caso{f.cxCurrencyEdit3, &TFInfoQuantVenda::cxCurrencyEdit3Exit, "2O %"}}) {
        SCOPED_TRACE(c.texto);
        c.campo->setText(c.texto);
        (f.*c.sair)();
        EXPECT_EQ(f.cxCurrencyEdit5->text(), "15,00");
        EXPECT_EQ(f.cxCurrencyEdit4->text(), "5,00");
        EXPECT_EQ(f.cxCurrencyEdit3->text(), "25,00 %");
    }
    // An emptied discount is no discount.
    f.cxCurrencyEdit4->setText("");
    f.cxCurrencyEdit4Exit();
    // With the discount emptied, the total returns to the gross of 20.
    EXPECT_EQ(f.cxCurrencyEdit5->text(), "20,00");
}

TEST_F(Entrada, WithoutSaleTheWholesaleThresholdDecidesThePriceSent)
{
    struct Caso {
        int quantidade;
        const char* valUnit;
        const char* valDesc;
        int tabela;
    };
    // threshold 10: 12 units go at table 3 (8 + 0.25), 9 at table 1 (10 + 0.5)
    for (const Caso& caso : {Caso{12, "8.25", "3", 3}, Caso{9, "10.5", "4.5", 1}}) {
        SCOPED_TRACE(caso.quantidade);
        semVenda();
        valores();
        atacado(10);
        TFInfoQuantVenda f;
        f.FormShow();
        EXPECT_FALSE(f.cxComboBox1->isHidden());
        EXPECT_EQ(f.cxComboBox1->currentText(), "Venda");
        // Leaving the combo on "Venda" resolves type 4, which shows the table grid.
        f.cxComboBox1Exit();
        EXPECT_FALSE(f.cxGrid1->isHidden());
        EXPECT_EQ(InfoQuant.InfoQuantQuantidadeInicial, Money());
        // The quantity picks the table: 12 reaches the threshold of 10 and takes table 3; 9 falls
        // short and stays on table 1.
        f.QuantidadeDefinir(Money(caso.quantidade));
        EXPECT_EQ(f.TabelaNumero, caso.tabela);
        ui::Protegido([&] { f.cxButton1Click(); });
        ASSERT_TRUE(InfoQuant.InfoQuantConfirmado);
        // Confirming opens the sale through the hook, keeps sale type "4" and turns the operation
        // into "I".
        EXPECT_EQ(Venda.VendaTipo, "4");
        EXPECT_EQ(InfoQuant.InfoQuantOperacao, "I");
        const QString doc = InfoQuant.InfoQuantItemJson;
        EXPECT_EQ(linha(doc, "codigo"), "\"codigo\": 1500,");
        // The unit price sent is the table price plus its discount (8 + 0.25 = 8.25, 10 + 0.5 =
        // 10.5). The discount sent is quantity times the table discount (12 × 0.25 = 3, 9 × 0.5 =
        // 4.5).
        EXPECT_EQ(linha(doc, "val_unit"), QStringLiteral("\"val_unit\": %1,").arg(caso.valUnit));
        EXPECT_EQ(linha(doc, "val_desc"), QStringLiteral("\"val_desc\": %1,").arg(caso.valDesc));
        EXPECT_EQ(linha(doc, "qtd_atacado"), "\"qtd_atacado\": 10,");
        db.clearRules();
        // Restores the entry fields the later passes rely on: product, quantity and operation.
        InfoQuantReiniciar();
        InfoQuant.InfoQuantProduto = "55";
        InfoQuant.InfoQuantQuantidade = Money(1);
        InfoQuant.InfoQuantOperacao = "V";
    }
}

TEST_F(Entrada, WholesaleCardBelowTheThresholdIsRefusedAndTableOneStays)
{
    semVenda();
    valores();
    atacado(10);
    TFInfoQuantVenda f;
    f.FormShow();
    f.cxComboBox1Exit();
    f.QuantidadeDefinir(Money(7));
    f.cxGrid1CardView1CellClick(1);   // the table-3 card
    // 7 units against a threshold of 10: the message names the 3 missing units, and the table, its
    // marks and the price of 10 stay as they were.
    EXPECT_EQ(operador.last(), QString::fromUtf8("Com esta quantidade não pode ser aplicado o Valor de Atacado!\n"
                                                 "Valor de atacado é a partir de 10 unidades, fata 3 para aplicar esta tabela de preço."));
    EXPECT_EQ(f.TabelaNumero, 1);
    EXPECT_EQ(f.cxGrid1CardView1->valor(0, 0).toString(), "S");
    EXPECT_EQ(f.cxGrid1CardView1->valor(1, 0).toString(), "N");
    EXPECT_EQ(f.cxCurrencyEdit2->text(), "10,00");
}

TEST_F(Entrada, ShortageInTheShopWarnsAndKeepsConfirm)
{
    Sessao.VendaPedido = "1500";
    Venda.VendaTipo = "4";
    // Two in this shop and 10 elsewhere: 5 units exceed the shop but not the total.
    valores({{"ESTQL", "2"}, {"ESTQR", "10"}});
    atacado(0);
    // Deposit rows for the grid; the second deposit's row must read "Receber e Enviar" in its
    // sixth column.
    db.on("WITH PLOC AS").rows({"DEPOSITO", "DEPONOME", "QESTOQ", "TRANSF", "TIPTRANS", "RETIRAR", "TOTRETIRADO", "STATUS_RET"},
                               {{3, "Loja Centro", "2", "0", "N", "0", "0", "N"},
                                {5, "Loja Sul", "10", "1", "T", "0", "0", "N"}});
    TFInfoQuantVenda f;
    f.FormShow();
    f.QuantidadeDefinir(Money(5));
    EXPECT_TRUE(f.PainelVisivel());
    EXPECT_EQ(f.MensagemTexto,
              QString::fromUtf8("Você não tem estoque para esta quantidade na sua loja, terá que solicitar em outra loja!"));
    EXPECT_EQ(f.MensagemCor, kCorAviso);
    // The memo's height follows the length rule tested for MensagemPainelAltura.
    EXPECT_EQ(f.Memo1->height(), MensagemPainelAltura(int(f.MensagemTexto.size())));
    EXPECT_TRUE(f.ConfirmarHabilitado());
    EXPECT_FALSE(f.PainelDepositos->isHidden());
    ASSERT_EQ(f.cxGrid2TableView1->rowCount(), 2);
    EXPECT_EQ(f.cxGrid2TableView1->valor(1, 5).toString(), "Receber e Enviar");
    const QString sql = db.callsWith("WITH PLOC AS").at(0).sql;
    EXPECT_TRUE(sql.contains("@PRO INT=55"));
    // The withdrawals and deposit links by their own column names.
    EXPECT_TRUE(sql.contains("ED.EMPCOD=@EMP AND ED.DEPCOD=D.DEPOSITO"));
    EXPECT_TRUE(sql.contains("PROCOD=@PRO"));

    // Above every shop's stock: red and no confirm
    f.QuantidadeDefinir(Money(13));
    EXPECT_EQ(f.MensagemTexto, QString::fromUtf8("Você não tem estoque para esta quantidade!"));
    EXPECT_EQ(f.MensagemCor, kCorRecusa);
    EXPECT_FALSE(f.ConfirmarHabilitado());
}

TEST_F(Entrada, RefusalOfTheValuesProcedureHoldsThroughQuantityChanges)
{
    Sessao.VendaPedido = "1500";
    Venda.VendaTipo = "4";
    // CHE "N" with a message refuses the product when the dialog opens; the refusal must survive a
    // new quantity and a click on confirm.
    valores({{"CHE", "N"}, {"MEN", "Produto bloqueado para venda"}});
    atacado(0);
    TFInfoQuantVenda f;
    f.FormShow();
    EXPECT_TRUE(f.PainelVisivel());
    EXPECT_EQ(f.MensagemCor, kCorRecusa);
    EXPECT_FALSE(f.ConfirmarHabilitado());
    f.QuantidadeDefinir(Money(2));
    EXPECT_FALSE(f.ConfirmarHabilitado());
    ui::Protegido([&] { f.cxButton1Click(); });
    EXPECT_FALSE(InfoQuant.InfoQuantConfirmado);
}

TEST_F(Entrada, TypedOperationNameIsQuotedAndAnUnknownOneStops)
{
    semVenda();
    // The rules are replaced so the type lookup answers no rows, and the typed name is therefore
    // unknown.
    db.clearRules();
    db.on("USUARIO_CONTVEND").rows({"tipo", "TIPSAIDNOME"}, {{4, "Venda"}});
    db.on("from TIPO_SAIDA T where T.TIPSAIDNOME=").rows({"TIPSAID", "PERMITIDA"});
    TFInfoQuantVenda f;
    f.FormShow();
    f.cxComboBox1->setCurrentText("D'Ávila'; drop table X --");
    f.cxComboBox1Exit();
    const auto c = db.callsWith("T.TIPSAIDNOME=");
    ASSERT_EQ(c.size(), 1u);
    // Each apostrophe of the typed name is doubled, so the whole text stays inside one SQL string
    // literal.
    EXPECT_TRUE(c[0].sql.endsWith(QString::fromUtf8("TIPSAIDNOME='D''Ávila''; drop table X --'")));
    EXPECT_EQ(operador.last(), QString::fromUtf8("Operação de não cadastrada!"));
    EXPECT_TRUE(f.cxGrid1->isHidden());
    // An unknown type stops before the values procedure and keeps the table grid hidden.
    EXPECT_TRUE(db.callsTo("SP_API_VENDAS_PRODUTO_VALORES_TAB").empty());

    // An emptied operation makes confirm refuse with its own message.
    f.cxComboBox1->setCurrentText("");
    ui::Protegido([&] { f.cxButton1Click(); });
    EXPECT_EQ(operador.last(), QString::fromUtf8("Operação deve ser informada!"));
    EXPECT_FALSE(InfoQuant.InfoQuantConfirmado);
}

TEST_F(Entrada, OneEarlierLineLoadsItsQuantityAndKeepsTheAddChoice)
{
    Sessao.VendaPedido = "1500";
    Venda.VendaTipo = "4";
    InfoQuant.InfoQuantOpcaoExtra = true;
    // One earlier line of the product in the sale, item 2 with 3 units, which the dialog loads as
    // the starting quantity.
    db.on("FROM SAIDA_PROD WHERE EMPCODIGO").rows({"ITEM", "QTD", "DESCR", "SAIDPRODVALUN", "SAIDPRODVALDESC"},
                                                  {{2, "3.000", "", "10.50", "1.50"}});
    valores({{"ITEM", 2}});
    atacado(0);
    TFInfoQuantVenda f;
    f.FormShow();
    EXPECT_EQ(f.cxCurrencyEdit1->text(), "3,000");
    // With the extra option on, the add choice is index 0, the earlier-lines grid stays hidden and
    // the item number is still taken from the line.
    EXPECT_EQ(f.cxImageComboBox1->currentIndex(), 0);
    EXPECT_TRUE(f.cxGrid4->isHidden());
    EXPECT_FALSE(f.cxImageComboBox1->isHidden());
    EXPECT_EQ(f.ItemNumero, "2");
    // With the add choice the document's item is "0"
    ui::Protegido([&] { f.cxButton1Click(); });
    ASSERT_TRUE(InfoQuant.InfoQuantConfirmado);
    EXPECT_EQ(linha(InfoQuant.InfoQuantItemJson, "item"), "\"item\": 0,");
    EXPECT_EQ(InfoQuant.InfoQuantOperacao, "I");
}

TEST_F(Entrada, AnEarlierLinesDiscountPercentageHoldsAtTheTablesPrice)
{
    // 3 units at 12,00 with 3,60 off: 10 %. The table's price is 10,00.
    Sessao.VendaPedido = "1500";
    Venda.VendaTipo = "4";
    db.on("FROM SAIDA_PROD WHERE EMPCODIGO").rows({"ITEM", "QTD", "DESCR", "SAIDPRODVALUN", "SAIDPRODVALDESC"},
                                                  {{2, "3.000", "", "12.00", "3.60"}});
    valores({{"ITEM", 2}});
    atacado(0);
    TFInfoQuantVenda f;
    f.FormShow();
    EXPECT_EQ(f.cxCurrencyEdit2->text(), "10,00");
    EXPECT_EQ(f.cxCurrencyEdit3->text(), "10,00 %");
    EXPECT_EQ(f.cxCurrencyEdit4->text(), "3,00");
    // 3 units at the table's 10,00 give 30; the earlier 10 % takes 3,00 off, leaving 27,00.
    EXPECT_EQ(f.cxCurrencyEdit5->text(), "27,00");
    // A quantity typed afterwards keeps the percentage too.
    f.cxCurrencyEdit1->setText("5,000");
    f.cxCurrencyEdit1PropertiesChange();
    // 5 units give 50; 10 % is 5,00, leaving 45,00.
    EXPECT_EQ(f.cxCurrencyEdit4->text(), "5,00");
    EXPECT_EQ(f.cxCurrencyEdit5->text(), "45,00");
}

// The quantity dialog as the operator uses it: the quantity typed, Enter takes
// the focus to "Confirmar" and F10 confirms; Escape leaves nothing confirmed.
TEST_F(Entrada, TheOperatorTypesTheQuantityAndConfirmsWithTheKeys)
{
    // The first pass confirms with F10 and the second leaves with Escape; each pass resets the
    // rules and the entry because the dialog is built anew.
    for (const bool confirmar : {true, false}) {
        SCOPED_TRACE(confirmar ? "F10" : "Escape");
        db.clearRules();
        InfoQuantReiniciar();
        InfoQuant.InfoQuantProduto = "55";
        InfoQuant.InfoQuantQuantidade = Money(1);
        InfoQuant.InfoQuantOperacao = "V";
        Sessao.VendaPedido = "1500";
        Venda.VendaTipo = "4";
        valores();
        atacado(0);
        TFInfoQuantVenda f;
        f.show();
        f.activateWindow();
        // Key clicks reach the widgets only once the window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        ASSERT_EQ(f.cxCurrencyEdit1->text(), "1,000");
        f.cxCurrencyEdit1->setFocus();
        // Selecting all makes the typed "3" replace "1,000".
        f.cxCurrencyEdit1->selectAll();
        QTest::keyClicks(f.cxCurrencyEdit1, "3");
        QTest::keyClick(f.cxCurrencyEdit1, Qt::Key_Return);
        EXPECT_TRUE(f.cxButton1->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), confirmar ? Qt::Key_F10 : Qt::Key_Escape);
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(InfoQuant.InfoQuantConfirmado, confirmar);
        if (!confirmar) {
            EXPECT_EQ(f.result(), int(QDialog::Rejected));
            continue;
        }
        EXPECT_EQ(f.result(), int(QDialog::Accepted));
        EXPECT_EQ(InfoQuant.InfoQuantQuantidade, Money(3));
        EXPECT_EQ(InfoQuant.InfoQuantOperacao, "I");
        const QString doc = InfoQuant.InfoQuantItemJson;
        EXPECT_EQ(linha(doc, "codigo"), "\"codigo\": 1500,");
        EXPECT_EQ(linha(doc, "quat"), "\"quat\": 3,");
        EXPECT_EQ(linha(doc, "produto"), "\"produto\": 55,");
        // The confirm path must show no message; if one shows, it is printed.
        EXPECT_TRUE(operador.messages().empty()) << operador.last().toStdString();
    }
}

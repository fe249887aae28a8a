// Returns of sold items: the returnable sales, the balance, the supervisor's
// release, the history and the release dialog, against the fake database.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "history/UPesqV.h"
#include "sale/UDMPE.h"
#include "sale/UDevolucao.h"
#include "sale/UDevolucaoHistorico.h"
#include "sale/UInfoQuantVenda.h"
#include "sale/UItemEdicao.h"
#include "sale/ULiberarDevolucao.h"
#include "sale/UTabelaModelo.h"
#include "sale/UVendaEstado.h"
#include "platform/widgets/Grade.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ModulosTeste.h"
#include "tests/support/ScriptedResponder.h"
#include "platform/db/Escrita.h"
#include "platform/ui/Ui.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Column names of the returnable-sales result, in the same order as the sixteen values venda()
// returns, so the fake database pairs each name with the value at the same index.
const QStringList kVendas{"PEDIDO", "SAIDPRODQUANT", "DESV", "SALDO", "SAIDPRODUNID", "DATA", "TEMPO", "cliente",
                          "VENDENOME", "SAIDPRODVALUN", "vlr_juros", "vlr_desconto", "valor", "CODVEND", "DESCRICAO",
                          "EMPFANTASIA"};

// Builds one returnable-sales row where only the sale number, sold quantity, returned quantity
// (DESV), balance (SALDO) and paid value vary. For example, venda(1200, "5.000", "2.000", "3.000",
// "11.00") is a sale of 5 with 2 already back, which the form must read as a balance of 3 and a
// unit price of 11.
QVariantList venda(int pedido, const char* quant, const char* desv, const char* saldo, const char* valor)
{
    // The fixed date, 2 May 2024 at 10:30, is what the history expects as "02/05/2024 10:30". The
    // seller code 9 is what the form takes as VendedorDevolucao when the values procedure answers
    // VENDEDOR_DV "O".
    return {pedido, quant, desv, saldo, "UN", QDateTime(QDate(2024, 5, 2), QTime(10, 30)), 3, "Cosumidor", "Ana",
            "12.00", "0", "1.00", valor, 9, "", "Loja Centro"};
}

// Each test gets its own fake database, scripted operator and session. Members are built in
// declaration order, so the database and responder exist before the two data modules are installed
// into the globals DM1 and DMPE.
struct Devolucao : ::testing::Test {
    FakeDatabase db;
    ScriptedResponder operador;
    SessaoNova sessao;
    ModuloGlobal<TDM1> dm{DM1};
    ModuloGlobal<TDMPE> pe{DMPE};
    // Resets the sale, quantity and release state shared between forms, then fills the inputs the
    // SQL expectations rely on: company 1, user 7, open sale 1500, product 55, seller 9, quantity
    // 1 and operation "D".
    Devolucao()
    {
        VendaEstadoReiniciar();
        InfoQuantReiniciar();
        LiberarDevolucaoReiniciar();
        Sessao.EmpresaCodigo = 1;
        Sessao.UsuarioCodigo = 7;
        Sessao.ClientePadrao = "1";
        Sessao.ClienteCodigo = "1";
        Sessao.VendaPedido = "1500";
        Sessao.VendedorCodigo = "9";
        Venda.VendaTipo = "4";
        InfoQuant.InfoQuantCodBarra = "789100";
        InfoQuant.InfoQuantProduto = "55";
        InfoQuant.InfoQuantDescricao = "Copo";
        InfoQuant.InfoQuantQuantidade = Money(1);
        InfoQuant.InfoQuantOperacao = "D";
    }
    // The destructor body runs before the members are destroyed, so the globals are cleared first
    // and no later test sees modules from a finished fixture.
    ~Devolucao() override
    {
        DMPE = nullptr;
        DM1 = nullptr;
    }
    // Scripts the product-values procedure the quantity form calls. The two parameters feed
    // @VERQTD and @DEVVEN, which decide whether going over the balance is refused or only warned.
    // PEDDEV starts at 0, so any sale number comes from the returnable-sales list.
    void valores(const QString& verQtd = "S", const QString& devVen = "S")
    {
        db.proc("SP_API_VENDAS_PRODUTO_VALORES_TAB")
            .rows({"VDCT1", "VDCT2", "VDCT3", "VDCT4", "CUSMED", "ULTCUS", "VENDEDOR_DV"},
                  {{"0", "0", "0", "0", "4", "4", "O"}})
            .outputs({{"TB1", "Varejo"}, {"VAL1", "12.00"}, {"OPT", "D"}, {"ITEM", 0}, {"PEDDEV", 0},
                      {"PEDCOD", "S"}, {"VERQTD", verQtd}, {"DEVCLI", "N"}, {"DEVVEN", devVen}, {"DESCSN", "N"},
                      {"CHE", "S"}, {"MEN", ""}, {"SAL", "0"}, {"PRSN", "N"}});
    }
};

} // namespace

// Checks the returnable-sales SQL as text only: the declared variables, the window clamp, the
// exclusion of the open sale, and the filters that depend on the customer.
TEST(DevolucaoSql, ReturnableSalesKeepTheWindowAndTheFilters)
{
    // Customer "1" is treated as the walk-in case, which limits the sales to the company. Setting
    // the customer to 230 below removes that filter. The last value is devCli.
    DevolucaoFiltro f{1, "1", "55", "1500", "1", "N"};
    QString sql = VendasDevolucaoSql(f);
    EXPECT_TRUE(sql.contains("DECLARE @EMP INT = 1, @TEM INT, @CON INT = 1, @PRO INT = 55, @PED INT = 1500;"));
    EXPECT_TRUE(sql.contains("CODIGO=255 AND ABILIT='S'"));
    // The window read from the flag row is capped at 360 and applied only when it is present and
    // not negative.
    EXPECT_TRUE(sql.contains("IF @TEM > 360 SET @TEM = 360;"));
    EXPECT_TRUE(sql.contains("IF @TEM IS NOT NULL AND @TEM >= 0"));
    EXPECT_TRUE(sql.contains("E.PEDIDO<>@PED"));          // the open sale's own returns are not deducted
    EXPECT_TRUE(sql.contains("  AND S.EMPCODIGO = @EMP"));  // walk-in: this company only
    EXPECT_FALSE(sql.contains("S.CLIECODIGO = "));
    EXPECT_TRUE(sql.endsWith("ORDER BY DATA DESC;"));

    // A named customer sees every company; with @DEVCLI only their own sales
    f.cliente = "230";
    // Once the customer is not the walk-in one, the company filter goes away. Only devCli "S" then
    // adds a filter on the customer's own code.
    sql = VendasDevolucaoSql(f);
    EXPECT_FALSE(sql.contains("S.EMPCODIGO = @EMP"));
    f.devCli = "S";
    EXPECT_TRUE(VendasDevolucaoSql(f).contains("  AND S.CLIECODIGO = 230"));

    // Codes that are not numbers never reach the text
    f.produto = "55; drop table X";
    EXPECT_TRUE(VendasDevolucaoSql(f).contains("@PRO INT = 0,"));
}

// Table of cases for SaldoDevolucaoAvaliar. When the balance covers the quantity (5 of 5) there is
// no notice. With 2 against 5 and both flags "S", the result is flag "N" and no confirm. If either
// flag is "N", the result is flag "A" and the return may still be confirmed.
TEST(DevolucaoSql, BalanceWarnsOrRefusesByTheProcedureFlags)
{
    struct Caso {
        int saldo, quant;
        const char *verQtd, *devVen;
        bool mostrar;
        const char* flag;
        bool confirmar;
    };
    for (const Caso& c : {Caso{5, 5, "S", "S", false, "", true}, Caso{2, 5, "S", "S", true, "N", false},
                          Caso{2, 5, "N", "S", true, "A", true}, Caso{2, 5, "S", "N", true, "A", true}}) {
        // The same text is expected whenever the notice shows, whether the result is a refusal or
        // only a warning.
        const SaldoAviso a = SaldoDevolucaoAvaliar(Money(c.saldo), Money(c.quant), c.verQtd, c.devVen);
        EXPECT_EQ(a.mostrar, c.mostrar);
        EXPECT_EQ(a.flag, QString::fromLatin1(c.flag));
        EXPECT_EQ(a.confirmar, c.confirmar);
        if (a.mostrar) EXPECT_EQ(a.texto, QString::fromUtf8("Você não tem saldo pra esta devolução"));
    }
}

// With exactly one returnable sale, the form picks it on show. It fills the sale number, PEDDEV
// and the balance, and the title tells the operator that F5 opens the history.
TEST_F(Devolucao, OneReturnableSaleFillsTheSaleAndItsBalance)
{
    valores();
    // Sold 5, returned 2, balance 3, paid 11.00: these are the numbers traced in the checks below.
    db.on("FROM SAIDA_PROD P").rows(kVendas, {venda(1200, "5.000", "2.000", "3.000", "11.00")});
    TFInfoQuantVenda f;
    f.FormShow();

    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Informar Quantidade de Devolução"));
    EXPECT_EQ(f.Label4->text(), "1500");
    EXPECT_FALSE(f.PainelDevolucao->isHidden());
    // The listing has to run on the connection named ADOCListagemVenda.
    EXPECT_EQ(db.callsWith("FROM SAIDA_PROD P").at(0).connection, "ADOCListagemVenda");
    EXPECT_EQ(f.cxButtonEdit1->text(), "1200");
    EXPECT_EQ(f.V.PEDDEV, 1200);
    EXPECT_EQ(f.Saldo, Money(3));
    EXPECT_TRUE(f.BotaoEncontrada->isVisible());
    EXPECT_FALSE(f.BotaoNaoEncontrada->isVisible());
    EXPECT_EQ(f.ListaTitulo->text(),
              QString::fromUtf8("Listagem de vendas do produto pra devolução, F5 para abrir o Histórico"));
    EXPECT_EQ(f.VendedorDevolucao, "9");   // "O": the sale's own seller

    // Above the balance with @VERQTD 'S': refused in red
    f.QuantidadeDefinir(Money(4));
    EXPECT_TRUE(f.PainelVisivel());
    EXPECT_FALSE(f.ConfirmarHabilitado());
    f.QuantidadeDefinir(Money(2));
    EXPECT_TRUE(f.ConfirmarHabilitado());

    // Typed letters leave only the digits; an unknown sale is not taken
    f.cxButtonEdit1->setText("12a0b0");
    EXPECT_EQ(f.cxButtonEdit1->text(), "1200");
    EXPECT_EQ(f.V.PEDDEV, 1200);
    EXPECT_EQ(f.PrecoUnitario, Money(11));   // priced at what was paid
    // A number that is not in the list sets PEDDEV back to 0, shows the not-found button and
    // disables confirm.
    f.cxButtonEdit1->setText("999");
    EXPECT_EQ(f.V.PEDDEV, 0);
    EXPECT_TRUE(f.BotaoNaoEncontrada->isVisible());
    EXPECT_FALSE(f.ConfirmarHabilitado());

    // Confirm with the sale: the document carries it
    f.cxButtonEdit1->setText("1200");
    // On confirm, the item JSON carries the chosen sale as cod_devolucao and the paid unit value
    // 11 rather than the 12.00 from the values procedure.
    ui::Protegido([&] { f.cxButton1Click(); });
    ASSERT_TRUE(InfoQuant.InfoQuantConfirmado);
    EXPECT_TRUE(InfoQuant.InfoQuantItemJson.contains("\"cod_devolucao\": 1200,"));
    EXPECT_TRUE(InfoQuant.InfoQuantItemJson.contains("\"operacao\": \"D\","));
    EXPECT_TRUE(InfoQuant.InfoQuantItemJson.contains("\"val_unit\": 11,"));
}

// With no returnable sale the list shows its empty texts. @VERQTD "N" does not drop the demand for
// a sale number, so confirming with the field empty is refused.
TEST_F(Devolucao, NoReturnableSaleAndARequiredSaleNumber)
{
    valores("N");
    db.on("FROM SAIDA_PROD P").rows(kVendas, {});
    TFInfoQuantVenda f;
    f.FormShow();
    EXPECT_EQ(f.ListaTitulo->text(), QString::fromUtf8("nenhuma vendas do produto encontrada pra devolução!"));
    EXPECT_EQ(f.cxGrid3Grade->textoVazio(), "nenhuma venda encontrada");
    f.cxButtonEdit1->setText("");
    ui::Protegido([&] { f.cxButton1Click(); });
    EXPECT_EQ(operador.last(), QString::fromUtf8("O código da saida deve ser informada!"));
    EXPECT_FALSE(InfoQuant.InfoQuantConfirmado);
}

// The release panel appears once the flag row is enabled. Confirm then checks the fields in order,
// user first and then password, and only after that runs the supervisor check.
TEST_F(Devolucao, WrongSupervisorPasswordIsRefusedBoundAndNeverCopied)
{
    valores("N");
    db.on("CODIGO=372").row({"ABILIT", "VALOR"}, {"S", ""});
    db.on("FROM SAIDA_PROD P").rows(kVendas, {venda(1200, "5.000", "0", "5.000", "11.00")});
    db.on("from ACESSO where USUCOD=@USU").row({"che", "men"}, {"N", QString::fromUtf8("Usuário ou senha inválidos!")});
    // The clipboard is set beforehand so the test can prove that typing and confirming never
    // replace its contents.
    QGuiApplication::clipboard()->setText("antes");
    TFInfoQuantVenda f;
    f.FormShow();
    EXPECT_FALSE(f.PainelLiberacao->isHidden());

    ui::Protegido([&] { f.cxButton1Click(); });
    EXPECT_EQ(operador.last(), QString::fromUtf8("O Usuario deve ser informado para libera a devolução!"));
    f.cxTextEdit1->setText("chefe");
    ui::Protegido([&] { f.cxButton1Click(); });
    EXPECT_EQ(operador.last(), QString::fromUtf8("A Senha do usuario deve ser informada para libera a devolução!"));

    // A password with a quote and SQL words must reach the server only as a bound value: the SQL
    // text contains neither it nor the user.
    const QString senha = QString::fromUtf8("s3nh@'; drop table USUARIO --");
    f.cxTextEdit2->setText(senha);
    ui::Protegido([&] { f.cxButton1Click(); });
    EXPECT_EQ(operador.last(), QString::fromUtf8("Usuário ou senha inválidos!"));
    EXPECT_FALSE(InfoQuant.InfoQuantConfirmado);
    // Exactly one check call is allowed, and it runs for the third click only, after the two
    // validation refusals.
    const auto c = db.callsWith("from ACESSO where USUCOD=@USU");
    ASSERT_EQ(c.size(), 1u);
    EXPECT_FALSE(c[0].sql.contains("s3nh@"));
    EXPECT_FALSE(c[0].sql.contains("chefe"));
    EXPECT_TRUE(c[0].binds.contains(senha));
    EXPECT_TRUE(c[0].binds.contains("chefe"));
    // The return line does not exist yet: the dialog checks the supervisor and writes nothing.
    EXPECT_FALSE(c[0].sql.contains("UPDATE"));
    // The check requires the permission filter on the module and writes nothing, because the
    // return line is added only after the dialog.
    EXPECT_TRUE(c[0].sql.contains("MODULO=236 AND INCLUIR='S'"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "antes");

    // A right answer lets the return through
    db.on("from ACESSO where USUCOD=@USU").row({"che", "men"}, {"S", ""});
    ui::Protegido([&] { f.cxButton1Click(); });
    EXPECT_TRUE(InfoQuant.InfoQuantConfirmado);
    EXPECT_EQ(InfoQuant.InfoQuantLiberadorUsuario, "chefe");   // for the line the add makes
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "antes");
}

// Row 0 is sale 1200, with nothing returned; row 1 is sale 1100, with 2 returned. The history
// opens only for a row with returns.
TEST_F(Devolucao, HistoryOnlyForASaleWithReturns)
{
    valores();
    db.on("FROM SAIDA_PROD P").rows(kVendas, {venda(1200, "5.000", "0", "5.000", "11.00"),
                                              venda(1100, "2.000", "2.000", "0", "11.00")});
    TFInfoQuantVenda f;
    f.FormShow();
    // Row 0 has DESV 0, so the operator gets a message and no dialog is opened.
    EXPECT_FALSE(ui::Protegido([&] { f.DevolucaoHistoricoAbrir(0); }));
    EXPECT_EQ(operador.last(), QString::fromUtf8("Não tem devolução para esta venda!"));
    EXPECT_TRUE(operador.dialogs().empty());

    // The scripted modal runs the history's own FormShow, so its query is recorded, and then
    // rejects it.
    operador.onModal("TFDevolucaoHistorico", [](QDialog& d) {
        static_cast<TFDevolucaoHistorico&>(d).FormShow();
        return int(QDialog::Rejected);
    });
    db.on("FROM SAIDA_PROD_ENT P")
        .rows({"PEDIDO", "DATA", "TIPSAIDNOME", "cliente", "SAIDPRODQUANT", "SAIDPRODUNID", "SAIDPRODVALUN",
               "vlr_desconto", "vlr_juros", "VLR_UNI_C_DESC", "valor", "VENDENOME", "TEMPO", "EMPFANTASIA"},
              {{1400, QDateTime(QDate(2024, 5, 9), QTime()), "Venda", "Cosumidor", "2.000", "UN", "11.00", "0", "0",
                "11.00", "-22.00", "Ana", 3, "Loja Centro"}});
    // Opening row 1 passes the sale, its date formatted as day/month/year hour:minute, and the
    // item as barcode, a dash and the description.
    f.DevolucaoHistoricoAbrir(1);
    ASSERT_EQ(operador.dialogs().size(), 1u);
    EXPECT_EQ(DevolucaoHist.DevolucaoHistPedido, 1100);
    EXPECT_EQ(DevolucaoHist.DevolucaoHistData, "02/05/2024 10:30");
    EXPECT_EQ(DevolucaoHist.DevolucaoHistItem, "789100 - Copo");
    const auto h = db.callsWith("FROM SAIDA_PROD_ENT P");
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].connection, "ADOCListagemDesvolucao");
    // The history query declares @PED as the chosen sale 1100, not the open sale 1500. It runs on
    // its own connection.
    EXPECT_TRUE(h[0].sql.contains("declare @EMP INT=1,@TEM INT,@CON INT=1,@PRO INT=55,@PED INT=1100"));
    EXPECT_TRUE(h[0].sql.contains("DEVPEDIDO=@PED AND P.EMPCODIGO=@EMP"));
}

// With a zero balance, the history shows the no-balance text and sets Label3Imagem to 75.
TEST_F(Devolucao, HistoryWithoutBalanceSaysSo)
{
    DevolucaoHistoricoReiniciar();
    DevolucaoHist.DevolucaoHistPedido = 1100;
    DevolucaoHist.DevolucaoHistSaldo = Money();
    TFDevolucaoHistorico h;
    h.FormShow();
    EXPECT_EQ(h.Label1->text(), "1100");
    EXPECT_EQ(h.Label3->text(),
              QString::fromUtf8("Sem Saldo para devover, o cliente já devolveu todos os comprados de produto"));
    EXPECT_EQ(h.Label3Imagem, 75);
}

namespace {

// Inputs of the release dialog: product 55, barcode, value 12, quantity 1, customer 230 and open
// sale 1500. Product 55 and sale 1500 reappear in the UPDATE and DELETE filters.
void liberacaoEntradas()
{
    LiberarDev.LiberarDevProduto = "55";
    LiberarDev.LiberarDevCodBarra = "789100";
    LiberarDev.LiberarDevDescricao = "Copo";
    LiberarDev.LiberarDevValor = Money(12);
    LiberarDev.LiberarDevQuantidade = Money(1);
    LiberarDev.LiberarDevCliente = 230;
    LiberarDev.LiberarDevPedido = "1500";
}

} // namespace

// The check row gives 5 sold, indicator 8, unit value 11.50 and 2 already returned. The release
// therefore writes QTPERMITIDA=3 (5 − 2), CODINDICADOR=8 and SAIDPRODVALUN=11.5.
TEST_F(Devolucao, ReleaseWritesOnlyWhatTheCheckOfTheFieldsSaleFound)
{
    liberacaoEntradas();
    db.on("QUANTDEV").row({"SAIDPRODQUANT", "INDICADOR", "VLR_UNIT", "QUANTDEV"}, {"5.000", 8, "11.50", "2.000"});
    db.on("from ACESSO where USUCOD=@USU").row({"che", "men"}, {"S", ""});
    TFLiberarDevolucao f;
    f.FormShow();
    // The value is shown with a comma decimal, as "12,00".
    EXPECT_EQ(f.EditValor->text(), "12,00");

    ui::Protegido([&] { f.cxButton1Click(); });
    EXPECT_EQ(operador.last(), "O Codigo deve ser informado!");

    f.cxButtonEdit1->setText("1200");
    // The check runs on ADOCExecut with the sale bound as a number, accepted as either int or
    // qint64. It copies the indicator into LiberarDev.
    ASSERT_TRUE(f.DevolucaoVerificar());
    const auto v = db.callsWith("QUANTDEV").at(0);
    EXPECT_EQ(v.connection, "ADOCExecut");
    EXPECT_TRUE(v.binds.contains(QVariant(qint64(1200))) || v.binds.contains(QVariant(1200)));
    EXPECT_EQ(LiberarDev.LiberarDevIndicador, 8);

    f.cxTextEdit3->setText("chefe");
    f.cxTextEdit4->setText("123");
    // The UPDATE goes in the same batch as the supervisor check, with the user bound as @USU. The
    // password text never appears in it, and no line is deleted.
    ui::Protegido([&] { f.cxButton1Click(); });
    EXPECT_TRUE(LiberarDev.LiberarDevConfirmado);
    const auto r = db.callsWith("from ACESSO where USUCOD=@USU");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0].sql.contains("  UPDATE SAIDA_PROD_ENT SET DEVPEDIDO=1200,QTPERMITIDA=3,CODINDICADOR=8,"
                                  "SAIDPRODVALUN=11.5,USUDEVLIB=@USU WHERE EMPCODIGO=1 AND PEDIDO=1500 AND PRODUTO=55"));
    EXPECT_FALSE(r[0].sql.contains("123"));
    EXPECT_TRUE(db.callsWith("DELETE FROM SAIDA_PROD_ENT").empty());
}

// An empty check result refuses the release with an error icon before any supervisor check runs.
// Cancelling then deletes the return line of the open sale's product.
TEST_F(Devolucao, ReleaseIsRefusedUnlessTheCheckPassesAndCancelRemovesTheLine)
{
    liberacaoEntradas();
    db.on("QUANTDEV").rows({"SAIDPRODQUANT", "INDICADOR", "VLR_UNIT", "QUANTDEV"}, {});
    TFLiberarDevolucao f;
    f.FormShow();
    f.cxButtonEdit1->setText("1200");
    f.cxTextEdit3->setText("chefe");
    f.cxTextEdit4->setText("123");
    ui::Protegido([&] { f.cxButton1Click(); });
    EXPECT_EQ(operador.last(),
              QString::fromUtf8("Esta venda não e valida para esta devolução, cliente ou produto não encontrado!"));
    EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro);
    EXPECT_TRUE(db.callsWith("from ACESSO").empty());
    EXPECT_FALSE(LiberarDev.LiberarDevConfirmado);

    f.cxButton2Click();
    const auto d = db.callsWith("DELETE FROM SAIDA_PROD_ENT");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_TRUE(d[0].sql.contains("WHERE EMPCODIGO=1 AND PEDIDO=1500 AND PRODUTO=55"));
}

// The search opens in selection mode. The scripted answer picks sale 1300, and the form writes it
// and verifies it at once. The selection flag is cleared afterwards.
TEST_F(Devolucao, ReleasePicksTheSaleThroughTheSalesSearch)
{
    liberacaoEntradas();
    db.on("QUANTDEV").row({"SAIDPRODQUANT", "INDICADOR", "VLR_UNIT", "QUANTDEV"}, {"5.000", 0, "11.50", "0"});
    operador.onModal("TFPesqV", [](QDialog&) {
        EXPECT_TRUE(PesqV.PesqVSelecao);
        PesqV.PesqVSelecionou = true;
        PesqV.PesqVPedido = 1300;
        return int(QDialog::Accepted);
    });
    TFLiberarDevolucao f;
    f.FormShow();
    f.VendaPesquisar();
    EXPECT_EQ(f.cxButtonEdit1->text(), "1300");
    EXPECT_TRUE(f.VerificacaoOk);
    EXPECT_EQ(f.VerificadoPedido, 1300);
    EXPECT_FALSE(PesqV.PesqVSelecao);
}

// DevolucaoLiberacaoPedir drives the dialog modally for one line. A release returns the indicator
// as text ("8"). A rejection returns "0" and deletes the line once.
TEST_F(Devolucao, TypedReturnLineIsReleasedOrRemoved)
{
    db.on("QUANTDEV").row({"SAIDPRODQUANT", "INDICADOR", "VLR_UNIT", "QUANTDEV"}, {"5.000", 8, "11.50", "0"});
    db.on("from ACESSO where USUCOD=@USU").row({"che", "men"}, {"S", ""});
    operador.onModal("TFLiberarDevolucao", [](QDialog& d) {
        auto& f = static_cast<TFLiberarDevolucao&>(d);
        f.FormShow();
        EXPECT_EQ(f.EditCodBarra->text(), "789100");
        f.cxButtonEdit1->setText("1200");
        f.DevolucaoVerificar();
        f.cxTextEdit3->setText("chefe");
        f.cxTextEdit4->setText("123");
        f.cxButton1Click();
        return f.result();
    });
    const DevolucaoLinha linha{"55", "789100", "Copo", "230", "1500", Money(12), Money(1)};
    DevolucaoLiberacao r = DevolucaoLiberacaoPedir(nullptr, linha);
    EXPECT_TRUE(r.liberada);
    EXPECT_EQ(r.indicador, "8");
    // The customer given as the text "230" must be bound to the check as the number 230.
    EXPECT_TRUE(db.callsWith("QUANTDEV").at(0).binds.contains(QVariant(230)));

    operador.onModal("TFLiberarDevolucao", [](QDialog& d) {
        static_cast<TFLiberarDevolucao&>(d).FormShow();
        d.reject();
        return int(QDialog::Rejected);
    });
    r = DevolucaoLiberacaoPedir(nullptr, linha);
    EXPECT_FALSE(r.liberada);
    EXPECT_EQ(r.indicador, "0");
    EXPECT_EQ(db.callsWith("DELETE FROM SAIDA_PROD_ENT").size(), 1u);
}

// Clicks the grid's cell buttons at their drawn rectangles, which needs the window exposed so the
// geometry is real. Column 0 picks the sale; column 5 opens its history.
TEST_F(Devolucao, TheListsButtonsPickTheSaleAndOpenItsHistory)
{
    valores();
    db.on("FROM SAIDA_PROD P").rows(kVendas, {venda(1200, "5.000", "0", "5.000", "11.00"),
                                              venda(1100, "2.000", "2.000", "0", "11.00")});
    db.on("FROM SAIDA_PROD_ENT P").rows({"PEDIDO"}, {});
    TFInfoQuantVenda f;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    ASSERT_EQ(f.cxGrid3TableView1->rowCount(), 2);
    auto clicar = [&](int linha, int coluna) {
        QTest::mouseClick(f.cxGrid3->viewport(), Qt::LeftButton, {}, f.cxGrid3Grade->botaoRetangulo(linha, coluna, 0).center());
    };
    clicar(1, 0);
    EXPECT_EQ(f.cxButtonEdit1->text(), "1100");
    EXPECT_EQ(f.V.PEDDEV, 1100);
    clicar(0, 0);
    EXPECT_EQ(f.V.PEDDEV, 1200);
    EXPECT_TRUE(f.BotaoEncontrada->isVisible());

    operador.onModal("TFDevolucaoHistorico", [](QDialog&) { return int(QDialog::Rejected); });
    clicar(1, 5);
    ASSERT_EQ(operador.dialogs().size(), 1u);
    EXPECT_EQ(DevolucaoHist.DevolucaoHistPedido, 1100);
    // A sale with nothing returned has no history to open.
    clicar(0, 5);
    EXPECT_EQ(operador.dialogs().size(), 1u);
    EXPECT_EQ(operador.last(), QString::fromUtf8("Não tem devolução para esta venda!"));
    // Closes the shown form so it does not outlive the test.
    f.reject();
}

// The release dialog as the operator uses it: the sale number typed and left,
// the supervisor's user and password typed, the buttons clicked.
TEST_F(Devolucao, ReleaseDialogTypedAndClickedByTheOperator)
{
    // Each case scripts the supervisor check's answer and states whether the release should go
    // through and which text the operator should see.
    struct Caso {
        const char* nome;
        std::function<void(FakeRule&)> resposta;
        bool liberada;
        QString mensagem;
    };
    const std::vector<Caso> casos{
        {"supervisor releases", [](FakeRule& r) { r.row({"che", "men"}, {"S", ""}); }, true, QString()},
        {"supervisor refuses", [](FakeRule& r) { r.row({"che", "men"}, {"N", QString::fromUtf8("Usuário sem permissão!")}); },
         false, QString::fromUtf8("Usuário sem permissão!")},
        {"no answer", [](FakeRule& r) { r.rows({"che", "men"}, {}); }, false, QString()},
        {"server error", [](FakeRule& r) { r.error("falha no servidor"); }, false, QStringLiteral("falha no servidor")},
        // The answer lost after the commit: the batch's verdict, kept with its token with the server's words, decides.
        {"supervisor releases, answer lost", [](FakeRule& r) { r.row({"che", "men"}, {"S", ""}).lost().once(); }, true, QString()},
        {"supervisor refuses, answer lost",
         [](FakeRule& r) { r.row({"che", "men"}, {"N", QString::fromUtf8("Usuário sem permissão!")}).lost().once(); }, false,
         QString::fromUtf8("ele recusou a liberação da devolução do produto 55: Usuário sem permissão!")},
    };
    // Every pass clears the rules, recorded calls, messages and release state, so call counts and
    // messages belong to this case alone.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.clearRules();
        db.clearCalls();
        operador.clear();
        LiberarDevolucaoReiniciar();
        liberacaoEntradas();
        db.on("QUANTDEV").row({"SAIDPRODQUANT", "INDICADOR", "VLR_UNIT", "QUANTDEV"}, {"5.000", 8, "11.50", "2.000"});
        // The case finishes the rule returned by db.on, so only the supervisor check's answer
        // differs between cases.
        c.resposta(db.on("from ACESSO where USUCOD=@USU"));

        TFLiberarDevolucao f;
        f.show();
        f.activateWindow();
        // Focus changes only take effect on an active window, and the check below depends on
        // losing focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        EXPECT_EQ(f.EditCodBarra->text(), "789100");
        EXPECT_EQ(f.EditDescricao->text(), "Copo");
        EXPECT_EQ(f.EditValor->text(), "12,00");

        f.cxButtonEdit1->setFocus(Qt::OtherFocusReason);
        // Typing "12x00" keeps the digits. No check runs while the field still has focus.
        QTest::keyClicks(f.cxButtonEdit1, "12x00");
        EXPECT_EQ(f.cxButtonEdit1->text(), "1200");
        EXPECT_TRUE(db.callsWith("QUANTDEV").empty());
        f.cxTextEdit3->setFocus(Qt::TabFocusReason);   // leaving the field checks the sale
        ASSERT_EQ(db.callsWith("QUANTDEV").size(), 1u);
        EXPECT_TRUE(f.VerificacaoOk);

        QTest::keyClicks(f.cxTextEdit3, "chefe");
        QTest::keyClicks(f.cxTextEdit4, "123");
        f.cxButton1->click();
        const auto lib = db.callsWith("from ACESSO where USUCOD=@USU");
        ASSERT_EQ(lib.size(), 1u);
        EXPECT_TRUE(lib[0].sql.contains("UPDATE SAIDA_PROD_ENT SET DEVPEDIDO=1200,QTPERMITIDA=3,CODINDICADOR=8,"
                                        "SAIDPRODVALUN=11.5,USUDEVLIB=@USU WHERE EMPCODIGO=1 AND PEDIDO=1500 AND PRODUTO=55"));
        EXPECT_TRUE(lib[0].binds.contains(QVariant(QStringLiteral("chefe"))));
        EXPECT_FALSE(lib[0].sql.contains("chefe"));
        EXPECT_EQ(LiberarDev.LiberarDevConfirmado, c.liberada);
        // A release closes the dialog. A refusal, an empty answer or an error leaves it open for
        // the operator.
        EXPECT_EQ(f.isVisible(), !c.liberada);
        if (c.liberada) {
            EXPECT_EQ(f.result(), int(QDialog::Accepted));
            // When the answer is lost, the only message is the one built by
            // Db::MensagemGravadaAposQueda from the description of the action.
            if (QString(c.nome).endsWith("answer lost"))
                EXPECT_EQ(operador.texts(), QStringList{Db::MensagemGravadaAposQueda(QStringLiteral("a liberação da devolução do produto 55"))});
            else
                EXPECT_TRUE(operador.messages().empty());
            EXPECT_TRUE(db.callsWith("DELETE FROM SAIDA_PROD_ENT").empty());
            continue;
        }
        if (!c.mensagem.isEmpty()) EXPECT_TRUE(operador.last().contains(c.mensagem)) << operador.last().toStdString();
        // Not released: the operator gives up and the return line leaves the sale.
        f.cxButton2->click();
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(f.result(), int(QDialog::Rejected));
        // Cancelling removes the return line once, filtered by company, open sale and product.
        const auto d = db.callsWith("DELETE FROM SAIDA_PROD_ENT");
        ASSERT_EQ(d.size(), 1u);
        EXPECT_TRUE(d[0].sql.contains("WHERE EMPCODIGO=1 AND PEDIDO=1500 AND PRODUTO=55"));
    }
}

// The referrer's commissioned sales: the commission column of each mode, the
// statement the filters compose (fixed by golden texts), the print that runs
// the same statement, and the list opened from the settlement's "Comissão" row.
#include "BaixaTela.h"
#include "Golden.h"

#include "core/Unit_Imp_Padrao_Geral.h"
#include "finance/UComissIndicadorSelBaixa.h"
#include "platform/report/Report.h"
#include "platform/widgets/Grade.h"
#include "tests/support/PdfTexto.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QTreeView>
#include <QTemporaryDir>

namespace {

// Each case pairs a rate and the key 51 setting with the commission column expected back. With a
// zero rate, the column is the function without a rate, whatever key 51 says. With key 51 on and a
// nonzero rate, the rate goes to the _PRE function exactly as written. With key 51 off, the sale
// total is multiplied by the rate over 100, so 2.3456 becomes 0.023456 and 100 becomes 1.
TEST(ComissaoIndicadorColuna, EachModeAndTheRateWrittenInFull)
{
    struct Caso {
        const char* percentual;
        bool chave51;
        const char* coluna;
    };
    const Caso casos[] = {
        {"0", false, "DBO.FN_COMISS_VALOR(PEDIDO,SAIDA.EMPCODIGO)"},
        {"0", true, "DBO.FN_COMISS_VALOR(PEDIDO,SAIDA.EMPCODIGO)"},
        {"5", true, "DBO.FN_COMISS_VALOR_PRE(PEDIDO,SAIDA.EMPCODIGO,5)"},
        {"2.5", true, "DBO.FN_COMISS_VALOR_PRE(PEDIDO,SAIDA.EMPCODIGO,2.5)"},
        {"5", false, "(((SAIDVALPROD+VALFRETCOB+TOTSERV+VALJURO)-(VALDESCADI+VALHAVER))*0.05)"},
        {"12.5", false, "(((SAIDVALPROD+VALFRETCOB+TOTSERV+VALJURO)-(VALDESCADI+VALHAVER))*0.125)"},
        {"2.3456", false, "(((SAIDVALPROD+VALFRETCOB+TOTSERV+VALJURO)-(VALDESCADI+VALHAVER))*0.023456)"},
        {"100", false, "(((SAIDVALPROD+VALFRETCOB+TOTSERV+VALJURO)-(VALDESCADI+VALHAVER))*1)"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ComissaoIndicadorColuna(Money::fromString(QString::fromLatin1(c.percentual)), c.chave51), QString::fromLatin1(c.coluna))
            << c.percentual << (c.chave51 ? " with 51" : "");
}

// Column names shared by the search procedure and the print statement, so both return rows in the
// same layout.
const QStringList kColunas{"CAIXSN",   "PEDIDO",    "EMPCODIGO", "FATENV",   "TIPSAIDNOME", "CLIENTE",   "SAIDATA", "VLR_PRODUTO",
                           "COMISSAO", "VENDENOME", "COMDATBAI", "COMBAISN", "INDICADOR",   "EMPFANTASIA"};
// Two sales of the same company: the first is settled (COMBAISN S, with a settlement date) and the
// second is open. Products total 300.00 and commissions total 15.00.
const std::vector<QVariantList> kVendas{
    {"S", 87, 3, "S", "VENDA", "000012 - ANA", QDate(2026, 12, 1), "200.00", "10.00", "JOAO", QDate(2026, 12, 5), "S", "", "LOJA 3"},
    {"S", 88, 3, "N", "VENDA", "000014 - BIA D'ÁVILA", QDate(2026, 12, 2), "100.00", "5.00", "JOAO", QVariant(), "N", "", "LOJA 3"},
};

// Fixture that opens the list form against a fake database, with scripted answers for every modal
// dialog.
class Comiss : public ::testing::Test {
public:
    SessaoNova sessao;
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    std::unique_ptr<TDMPrint> impressao;
    std::unique_ptr<TFComissIndicadorSelBaixa> f;
    QTemporaryDir pasta;
    QString relatorioTexto;
    int relatorios = 0;

    // DM1 and DMPrint are globals that the form and the print reach; they point at this fixture's
    // objects.
    void SetUp() override
    {
        DM1 = &dm;
        // Resets the shared ComissIndicador state, so a value left by another test cannot reach
        // this one.
        ComissIndicadorReiniciar();
        Sessao.EmpresaCodigo = 3;
        Sessao.UsuarioCodigo = 7;
        impressao = std::make_unique<TDMPrint>();
        DMPrint = impressao.get();
        // Customer 11 is the referrer whose sales are listed; the settlement test expects
        // SAIDA.VENDEXTR=11 in the statement.
        ComissIndicador.ComissIndicadorCliente = 11;
        db.proc("SP_PESQUISAS_CADASTROS").rows(kColunas, kVendas);
        db.on("SELECT CAIXSN").rows(kColunas, kVendas);
        // Any print opens TFrm_Imp_Padrao_Geral as a modal. The handler counts it, keeps the
        // report's PDF text for the content checks, and closes it as rejected.
        operador.onModal("TFrm_Imp_Padrao_Geral", [this](QDialog& d) {
            ++relatorios;
            auto& saida = static_cast<TFrm_Imp_Padrao_Geral&>(d);
            EXPECT_NE(saida.PP_Relatorio, nullptr);
            if (saida.PP_Relatorio)
                relatorioTexto = PdfTexto(saida.PP_Relatorio->toPdf(false), pasta.filePath("comissao.pdf"));
            return int(QDialog::Rejected);
        });
    }
    // The form is destroyed first, while the DM1 and DMPrint objects it may use still exist; the
    // globals are then cleared before their objects go.
    void TearDown() override
    {
        f.reset();
        DMPrint = nullptr;
        impressao.reset();
        DM1 = nullptr;
    }
    // The percentage must be set before the form is built, because the first search runs when the
    // form is shown. The answer for key 51 is registered at the same point. The title text is what
    // the print's header shows.
    void abrir(const char* percentual, const char* chave51)
    {
        ComissIndicador.ComissIndicadorPercentual = Money::fromString(QString::fromLatin1(percentual));
        db.on("where EMP=3 and CODIGO=51)").row({"ABILIT", "VALOR"}, {chave51, ""});
        f = std::make_unique<TFComissIndicadorSelBaixa>();
        f->LBTitulo->setText("JOSE SILVA");
        f->show();
    }
    // Selects everything before typing so the keys replace the field's text instead of appending
    // to it.
    static void digitar(QLineEdit* e, const QString& texto)
    {
        e->setFocus(Qt::OtherFocusReason);
        e->selectAll();
        QTest::keyClicks(e, texto);
    }
    // Returns the SQL input of the latest procedure call, or an empty string when no search has
    // run.
    QString ultimaPesquisa() const
    {
        const auto c = db.callsTo("SP_PESQUISAS_CADASTROS");
        return c.empty() ? QString() : c.back().input("SQL").toString();
    }
};

// For each mode, the statement from the search must equal its golden text, and the print must run
// that same text on the print connection.
TEST_F(Comiss, EachModeComposesItsGoldenStatementAndThePrintRunsTheSame)
{
    struct Caso {
        const char* golden;
        const char* percentual;
        const char* chave51;
        // A case with no filter function checks the statement from the search that runs at
        // showing.
        std::function<void(TFComissIndicadorSelBaixa&)> filtrar;   // empty: the search at showing
    };
    const std::vector<Caso> casos = {
        {"comissao_indicador_funcao.sql", "0", "S", {}},
        {"comissao_indicador_pre.sql", "5", "S",
         [](TFComissIndicadorSelBaixa& t) {
             QTest::mouseClick(t.CBConsolidar, Qt::LeftButton);
             digitar(t.EditDe, "01122026");
             digitar(t.EditAte, "13122026");
             t.CBStatus->setCurrentIndex(t.CBStatus->findText("Todas"));
         }},
        {"comissao_indicador_percentual.sql", "12.5", "N",
         [](TFComissIndicadorSelBaixa& t) {
             digitar(t.EditBaixadoDe, "01112026");
             digitar(t.EditBaixadoAte, "30112026");
             t.CBStatus->setCurrentIndex(t.CBStatus->findText("Pagas"));
             digitar(t.EditPesquisar, QString::fromUtf8("87 D'Ávila"));
         }},
    };
    // The calls are cleared for each case, so the count of one search at showing belongs to that
    // case alone.
    for (const Caso& c : casos) {
        db.clearCalls();
        abrir(c.percentual, c.chave51);
        ASSERT_EQ(db.callsTo("SP_PESQUISAS_CADASTROS").size(), 1u) << "the search runs once at showing";
        if (c.filtrar) {
            c.filtrar(*f);
            // Filling the fields does not search by itself, so the search is triggered explicitly.
            f->AcaoPesquisar->trigger();
        }
        const QString esperado = Golden(c.golden).trimmed();
        EXPECT_EQ(ultimaPesquisa().toStdString(), esperado.toStdString()) << c.golden;
        EXPECT_EQ(db.callsTo("SP_PESQUISAS_CADASTROS").back().connection, "ADOConnection1");

        // Printing runs the statement through DMPrint's connection, which the scripted modal
        // handler closes.
        QTest::mouseClick(f->BBImprimir, Qt::LeftButton);
        const auto impressos = db.callsWith("SELECT CAIXSN");
        ASSERT_FALSE(impressos.empty());
        const FakeCall print = impressos.back();
        EXPECT_EQ(print.connection, "DMPrint.ADOCRelatorio");
        EXPECT_EQ(print.sql.toStdString(), esperado.toStdString()) << c.golden << ": the print runs the list's statement";
        // No message may have reached the operator during search or print.
        EXPECT_TRUE(operador.texts().isEmpty()) << operador.last().toStdString();
        // Releasing the form lets the next case's abrir build a new one with its own rate and key
        // 51.
        f.reset();
    }
    // One print dialog for each of the three cases.
    EXPECT_EQ(relatorios, 3);
}

// A rate of 5 with key 51 off. Totals: products 200+100=300,00, commissions 10+5=15,00, and a row
// count of 2, in comma-decimal format.
TEST_F(Comiss, ListShowsTheSalesWithTotalsAndThePrintTheirRunningCommission)
{
    abrir("5", "N");
    EXPECT_EQ(f->windowTitle(), QString::fromUtf8("Comissão Indicador Selecionar Baixa"));
    EXPECT_TRUE(f->LBTitulo->styleSheet().contains("red"));
    EXPECT_FALSE(f->CBConsolidar->isChecked());
    EXPECT_EQ(f->CBStatus->currentText(), "A pagar");
    ASSERT_EQ(f->Lista->rowCount(), 2);
    // The Baixado check comes from COMBAISN: S is checked and N is unchecked.
    EXPECT_EQ(f->Lista->data(f->Lista->index(0, TFComissIndicadorSelBaixa::Baixado), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(f->Lista->data(f->Lista->index(1, TFComissIndicadorSelBaixa::Baixado), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_EQ(f->Lista->valor(1, TFComissIndicadorSelBaixa::Cliente).toString(), QString::fromUtf8("000014 - BIA D'ÁVILA"));
    EXPECT_EQ(f->Lista->resumoTexto(TFComissIndicadorSelBaixa::VlrTotal), "300,00");
    EXPECT_EQ(f->Lista->resumoTexto(TFComissIndicadorSelBaixa::VlrComiss), "15,00");
    EXPECT_EQ(f->Lista->resumoTexto(TFComissIndicadorSelBaixa::Codigo), "2");

    // The print is the last search's, whatever the fields say now.
    const QString pesquisada = ultimaPesquisa();
    // The text is typed but not searched, so the print must still run the statement that was
    // searched before.
    digitar(f->EditPesquisar, "OUTRA");
    QTest::mouseClick(f->BBImprimir, Qt::LeftButton);
    EXPECT_EQ(db.callsWith("SELECT CAIXSN").back().sql, pesquisada);
    EXPECT_TRUE(relatorioTexto.contains(QString::fromUtf8("Relatório de Comissão"))) << relatorioTexto.toStdString();
    EXPECT_TRUE(relatorioTexto.contains("JOSE SILVA"));
    for (const char* t : {"Documento", "Descrição", "Vlr. Total", "Vlr. Comiss.", "Saldo"})
        EXPECT_TRUE(relatorioTexto.contains(QString::fromUtf8(t))) << t << relatorioTexto.toStdString();
    // Each sale's line ends with the commission so far.
    QStringList linhas;
    // Only lines that contain VENDA are sale lines; simplified() reduces runs of whitespace to
    // single spaces before the start and end checks.
    for (const QString& l : relatorioTexto.split('\n'))
        if (l.contains("VENDA")) linhas << l.simplified();
    ASSERT_EQ(linhas.size(), 2) << relatorioTexto.toStdString();
    EXPECT_TRUE(linhas[0].startsWith("87 01/12/2026 VENDA 000012 - ANA")) << linhas[0].toStdString();
    // The last figure is the running commission: 10,00 after the first sale and 10+5=15,00 after
    // the second.
    EXPECT_TRUE(linhas[0].endsWith("200,00 10,00 10,00")) << linhas[0].toStdString();
    EXPECT_TRUE(linhas[1].endsWith("100,00 5,00 15,00")) << linhas[1].toStdString();
}

// A third sale for ANA makes two customer groups. ANA has 200+50.50=250,50 and 10+2.525, shown as
// 12,53; BIA has one sale.
TEST_F(Comiss, GroupedByACustomerEachGroupShowsItsCountAndSums)
{
    std::vector<QVariantList> vendas = kVendas;
    vendas.push_back({"S", 89, 3, "N", "VENDA", "000012 - ANA", QDate(2026, 12, 3), "50.50", "2.525", "JOAO", QVariant(), "N", "", "LOJA 3"});
    db.proc("SP_PESQUISAS_CADASTROS").rows(kColunas, vendas);
    abrir("5", "N");
    ASSERT_EQ(f->Lista->rowCount(), 3);
    // The operator groups from the column's header menu, as in every grid that allows it.
    QHeaderView* cabecalho = f->cxGrid1->tabela()->horizontalHeader();
    // A point just inside the Cliente section, at half the header's height, so the context menu
    // opens for that column.
    const QPoint ponto(cabecalho->sectionViewportPosition(TFComissIndicadorSelBaixa::Cliente) + 5, cabecalho->height() / 2);
    QContextMenuEvent evento(QContextMenuEvent::Mouse, ponto, cabecalho->viewport()->mapToGlobal(ponto));
    QApplication::sendEvent(cabecalho->viewport(), &evento);
    auto* menu = f->findChild<QMenu*>("menuCabecalho");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    menu->findChild<QAction*>("acaoAgrupar")->trigger();
    // The menu is hidden by hand because triggering the action does not close it.
    menu->hide();

    auto* grupos = f->findChild<QTreeView*>("grupos");
    ASSERT_NE(grupos, nullptr);
    ASSERT_TRUE(grupos->isVisible());
    const QAbstractItemModel* a = grupos->model();
    ASSERT_EQ(a->rowCount(), 2);
    EXPECT_EQ(a->index(0, 0).data().toString(), "Cliente: 000012 - ANA (Quant 2, Vlr. Total 250,50, Vlr. Comiss. 12,53)");
    EXPECT_EQ(a->index(1, 0).data().toString(),
              QString::fromUtf8("Cliente: 000014 - BIA D'ÁVILA (Quant 1, Vlr. Total 100,00, Vlr. Comiss. 5,00)"));
    // The second child of ANA's group is sale 89, the one added to this test's data.
    EXPECT_EQ(a->index(1, TFComissIndicadorSelBaixa::Codigo, a->index(0, 0)).data().toString(), "89");
    // The footer keeps the whole list's totals, and a new search stays grouped.
    EXPECT_EQ(f->cxGrid1->rodapeTexto(TFComissIndicadorSelBaixa::VlrComiss), "17,53");
    // After the search runs again with only the two original sales, the grouping still holds: ANA
    // drops to one sale, 200,00 and 10,00.
    db.proc("SP_PESQUISAS_CADASTROS").rows(kColunas, kVendas);
    f->AcaoPesquisar->trigger();
    ASSERT_EQ(a->rowCount(), 2);
    EXPECT_EQ(a->index(0, 0).data().toString(), "Cliente: 000012 - ANA (Quant 1, Vlr. Total 200,00, Vlr. Comiss. 10,00)");
    EXPECT_TRUE(operador.texts().isEmpty()) << operador.last().toStdString();
}

// A failing search clears the list and the grid model instead of keeping the previous rows.
TEST_F(Comiss, AFailingOrTooLongSearchLeavesTheListEmptyUntilOneWorks)
{
    abrir("0", "N");
    ASSERT_EQ(f->Lista->rowCount(), 2);
    db.proc("SP_PESQUISAS_CADASTROS").error("Invalid column name 'COMISS'");
    f->AcaoPesquisar->trigger();
    EXPECT_TRUE(operador.last().contains("Invalid column name")) << operador.last().toStdString();
    EXPECT_EQ(f->Lista->rowCount(), 0);
    EXPECT_EQ(f->cxGrid1->tabela()->model()->rowCount(), 0);
    // "Imprimir" then prints nothing, and says why: the statement it would print never ran.
    const auto impressas = db.callsWith("SELECT CAIXSN").size();
    operador.clear();
    QTest::mouseClick(f->BBImprimir, Qt::LeftButton);
    EXPECT_EQ(db.callsWith("SELECT CAIXSN").size(), impressas);
    EXPECT_EQ(relatorios, 0);
    EXPECT_EQ(operador.last(), QString::fromUtf8("Nada foi impresso: a última pesquisa não foi feita. Pesquise de novo antes de imprimir."));

    // A text that would not fit the procedure's parameter is not cut and run.
    db.proc("SP_PESQUISAS_CADASTROS").rows(kColunas, kVendas);
    const auto antes = db.callsTo("SP_PESQUISAS_CADASTROS").size();
    // 6000 characters is more than the procedure's parameter can take. The form refuses with a
    // message, never calls the procedure, and leaves printing blocked.
    f->EditPesquisar->setText(QString(6000, QLatin1Char('x')));
    f->AcaoPesquisar->trigger();
    EXPECT_EQ(operador.last(), QString::fromUtf8("O texto de \"Pesquisar\" é longo demais para a pesquisa!"));
    EXPECT_EQ(db.callsTo("SP_PESQUISAS_CADASTROS").size(), antes);
    EXPECT_EQ(f->Lista->rowCount(), 0);
    QTest::mouseClick(f->BBImprimir, Qt::LeftButton);
    EXPECT_EQ(db.callsWith("SELECT CAIXSN").size(), impressas);
    EXPECT_EQ(relatorios, 0);

    // An empty search text is accepted; the rows come back and printing works again.
    f->EditPesquisar->clear();
    f->AcaoPesquisar->trigger();
    EXPECT_EQ(f->Lista->rowCount(), 2);
    QTest::mouseClick(f->BBImprimir, Qt::LeftButton);
    EXPECT_EQ(relatorios, 1) << "a search that ran prints again";

    // No sale: the empty text.
    db.proc("SP_PESQUISAS_CADASTROS").rows(kColunas, {});
    f->AcaoPesquisar->trigger();
    EXPECT_EQ(f->Lista->rowCount(), 0);
}

// The settlement opens the list from its "Comissão" row with the customer and its percentage.
class ComissBaixa : public Baixa {};

// The Baixa fixture drives the settlement screen. The balance function answers 50, and F10 moves
// to the payment page that holds the Comissão row.
TEST_F(ComissBaixa, CommissionRowOpensTheReferrersSalesWithItsPercentage)
{
    ComissIndicadorReiniciar();
    db.on("FN_COMISS_INDICADOR_SALDO").row({"SALDO"}, {"50"});
    db.proc("SP_PESQUISAS_CADASTROS").rows(kColunas, kVendas);
    criarBaixa();
    tecla(Qt::Key_F10);
    ASSERT_EQ(pagina(), f->TabPagamento);
    QString sql;
    // The list opens as a modal. Its state and the SQL it searched with are captured while it is
    // open, and it is then closed as rejected.
    operador.onModal("TFComissIndicadorSelBaixa", [&](QDialog& d) {
        auto& c = static_cast<TFComissIndicadorSelBaixa&>(d);
        d.show();
        EXPECT_EQ(ComissIndicador.ComissIndicadorCliente, 11);
        EXPECT_EQ(ComissIndicador.ComissIndicadorPercentual, Money(5));
        EXPECT_FALSE(c.CBConsolidar->isChecked());
        EXPECT_EQ(c.LBTitulo->text(), "JOSE SILVA");
        EXPECT_EQ(c.Lista->rowCount(), 2);
        sql = db.callsTo("SP_PESQUISAS_CADASTROS").back().input("SQL").toString();
        return int(QDialog::Rejected);
    });
    QTableView* creditos = f->Creditos;
    // Clicks the centre of the button drawn in the Comissão row of the credits grid.
    QTest::mouseClick(creditos->viewport(), Qt::LeftButton, {}, f->Creditos->botaoRetangulo(QString::fromUtf8("Comissão"), 0).center());
    ASSERT_EQ(operador.dialogs().back(), "TFComissIndicadorSelBaixa");
    // Rate 5 with key 51 off gives the sale total times 0.05, filtered to customer 11, company 3
    // and FATENV 'N'.
    EXPECT_TRUE(sql.contains("*0.05) COMISSAO")) << "switch 51 off: the sale total times the rate";
    EXPECT_TRUE(sql.contains("SAIDA.VENDEXTR=11 AND SAIDA.EMPCODIGO=3 AND FATENV='N'"));
    // Once the modal closes, the global form pointer is expected to be cleared.
    EXPECT_EQ(FComissIndicadorSelBaixa, nullptr);
}

} // namespace

// The sale screen's customer field opens the real customer search and folder;
// what the operator picks there reaches the sale.
#include "PrincipalSupport.h"

#include "customers/CameraCaptura.h"
#include "customers/UBoletoVerif.h"
#include "customers/UCadClie.h"
#include "customers/UCapFotosWebcam.h"
#include "customers/UPastClie.h"
#include "customers/UPesqClie.h"
#include "finance/UBaixaSelect.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "sale/UVendaCliente.h"
#include "tests/support/ServidorModelo.h"
#include "tests/support/Relogio.h"

#include <QAction>
#include <QApplication>
#include <algorithm>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QStackedWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Columns of the rows SP_PESQUISAS_CADASTROS returns to the customer search.
const QStringList kLista = {"CLIECODIGO", "CLIENOME", "CLIEENDERECO", "CLIEFANTASIA", "CLIECIDADE", "CLIECPF",
                            "CLIECNPJ",   "CLIECEP",  "CLIEUF",       "FONE",         "CLIEBAIRRO", "COMPEND"};
// Columns read when the sale loads a picked customer.
const QStringList kCarregarPesquisa{"nome", "fone", "nascimento", "CLIEOBS", "classif", "limit", "CLIESITUACAO", "lib", "DOC", "NDOC", "cred"};

// Starts the sale screen with two searchable customers (ANA 10, JOSE 11), loading answers for JOSE
// and no alerts. It then shows and activates the main window, since the tests drive it by keyboard
// and mouse.
struct ClienteAbertura : ::testing::Test {
    TelaVenda t;
    void SetUp() override
    {
        ClienteVendaReiniciar();
        PesqClieReiniciar();
        PastClieReiniciar();
        t.db.on("CODIGO=114),'N') FULLTEXT").row({"FULLTEXT", "BAIXA", "PCLIENT", "TIPCLI", "PESQT"}, {"N", "N", "N", "", "C"});
        // Row order matters: the search starts on ANA, so one Down followed by F8 picks JOSE, code
        // 11.
        t.db.proc("SP_PESQUISAS_CADASTROS").rows(kLista, {{10, "ANA SILVA", "", "", "", "111.111.111-11", "", "", "", "", "", ""},
                                                      {11, "JOSE SILVA", "", "", "", "123.456.789-09", "", "", "", "", "", ""}});
        // Answers for loading customer 11 into the sale, found by these fragments of its queries.
        t.db.on("CLIESITUACAO NOT IN('E') and CLIECODIGO=11").row({"CLIENOME"}, {"JOSE SILVA"});
        t.db.on("WHERE CLIECODIGO=11 AND CLIESITUACAO<>'E'")
            .row(kCarregarPesquisa, {"JOSE SILVA", "", QDate(1980, 1, 5), "", "", "1000", "A", "N", "123.456.789-09", "C.P.F.", "0"});
        t.db.on("From PARCEL_TITREC").row({"QUANT", "DIAS", "LIBERADO"}, {0, 0, "S"});
        t.db.on("CLIENTE_ALERT_VENDA").rows({"TIPALV", "MENALV", "CONTATO", "TIPVIS", "USUARIO"});
        TotaisResponder(t.db);
        TFPrincipal& f = t.f();
        f.show();
        f.activateWindow();
        // An ASSERT in SetUp stops the test when the window never becomes active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    }
    // The button the customer field draws for its action.
    QToolButton* botao(const QString& texto)
    {
        // Scans the tool buttons inside the combo's line edit and matches on the default action's
        // text; returns nullptr when none matches.
        QLineEdit* campo = t.f().ComboBox2->lineEdit();
        for (QToolButton* b : campo->findChildren<QToolButton*>())
            if (b->defaultAction() && b->defaultAction()->text() == texto) return b;
        return nullptr;
    }
};

// The operator in the search: waits for it, types a name, Enter, moves down and F8.
int PesquisarEEscolher(QDialog& d)
{
    auto& s = static_cast<TFPesqClie&>(d);
    s.show();
    s.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&s));
    // A short wait lets focus settle before checking that it landed on the name field.
    Esperar(50);
    // On failure, prints the focused widget's name and class, or "none".
    EXPECT_EQ(QApplication::focusWidget(), s.EditNome) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() + QApplication::focusWidget()->metaObject()->className() : QString("none")).toStdString();
    EXPECT_FALSE(s.SBTransp->isHidden());
    // Fires the search's ready timer at once instead of waiting for it.
    TimerDisparar(&s.TimerPronto);
    QTest::keyClicks(s.EditNome, "silva");
    QTest::keyClick(s.EditNome, Qt::Key_Return);
    // Down moves from ANA to JOSE; F8 then picks the current row.
    QTest::keyClick(s.cxGrid1->tabela(), Qt::Key_Down);
    QTest::keyClick(s.cxGrid1->tabela(), Qt::Key_F8);
    return s.result();
}

} // namespace

TEST_F(ClienteAbertura, SearchButtonHandsThePickedCustomerToTheSale)
{
    QToolButton* pesquisar = botao("Pesquisar Cliente");
    ASSERT_TRUE(pesquisar);
    t.operador.onModal("TFPesqClie", PesquisarEEscolher);
    QTest::mouseClick(pesquisar, Qt::LeftButton);
    ASSERT_EQ(std::count(t.operador.dialogs().begin(), t.operador.dialogs().end(), "TFPesqClie"), 1);
    // The typed "silva" reaches the procedure as a like '%silva%' filter.
    EXPECT_TRUE(t.db.callsTo("SP_PESQUISAS_CADASTROS").back().input("SQL").toString().contains("like '%silva%'"));
    EXPECT_EQ(Sessao.ClienteCodigo, "11");
    EXPECT_EQ(t.f().ComboBox2->currentText(), "JOSE SILVA");
    // The pick went to the sale; nothing of it stays behind for another opener.
    EXPECT_FALSE(PesqClie.PesqClieSelecionou);
    EXPECT_FALSE(PesqClie.PesqClieSelecao);
}

// Alt+C, "Alterar" on JOSE; in his record the partner search picks ANA (10);
// the record is closed unsaved and the search left with Escape: the sale gets
// no customer, and the record's pick reached only the record.
TEST_F(ClienteAbertura, APickInsideANestedSearchReachesOnlyItsOpener)
{
    t.db.on("From ACESSO").row({"APLICATE", "INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT", "USUACESSA"}, {"S", "S", "S", "S", "S", "S"});
    t.db.on("WHERE C.CLIECODIGO=").row({"CLIENOME", "CLIEFISIJUR", "CLIECPF", "TIPCAD", "CLIESITUACAO"},
                                       {"JOSE SILVA", "F", "123.456.789-09", 1, "L"});
    t.db.on("From CLIENTE Where CLIECODIGO=").row({"CLIECODIGO", "CLIENOME", "CLIEFISIJUR", "CLIECPF", "CLIECNPJ"},
                                                 {10, "ANA SILVA", "F", "111.111.111-11", ""});
    int pesquisas = 0;
    QString parceiro;
    // The first call is the outer search from the sale; the second is the partner search opened
    // from inside JOSE's record.
    t.operador.onModal("TFPesqClie", [&pesquisas](QDialog& d) {
        auto& s = static_cast<TFPesqClie&>(d);
        const bool externa = pesquisas++ == 0;
        s.show();
        s.TimerProntoTimer();
        QTest::keyClicks(s.EditNome, "silva");
        QTest::keyClick(s.EditNome, Qt::Key_Return);
        if (externa) {
            QTest::keyClick(s.cxGrid1->tabela(), Qt::Key_Down);
            // F2 opens the current row's record. The outer search is then left with Escape, so it
            // picks nothing for the sale.
            QTest::keyClick(s.cxGrid1->tabela(), Qt::Key_F2);   // JOSE's record
            QTest::keyClick(s.cxGrid1->tabela(), Qt::Key_Escape);
        } else {
            // The inner search's F8 on the first row picks ANA, code 10, for the record's partner
            // field.
            QTest::keyClick(s.cxGrid1->tabela(), Qt::Key_F8);     // ANA
        }
        return s.result();
    });
    t.operador.onModal("TFCadClie", [&parceiro](QDialog& d) {
        auto& g = static_cast<TFCadClie&>(d);
        g.show();
        g.PageControl1->setCurrentWidget(g.TSContatos);
        QTest::mouseClick(g.findChild<QPushButton*>("BRelPesquisar"), Qt::LeftButton);
        parceiro = g.findChild<QLineEdit*>("EditRelCodigo")->text();
        // F4 ends the record. The sale must not gain a customer and its SAIDA row must not be
        // updated.
        QTest::keyClick(g.EditNome, Qt::Key_F4);
        return g.result();
    });
    t.db.clearCalls();
    QTest::keyClick(t.f().ComboBox2, Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(pesquisas, 2);
    EXPECT_EQ(parceiro, "10");
    EXPECT_EQ(Sessao.ClienteCodigo, "");
    EXPECT_FALSE(PesqClie.PesqClieSelecionou);
    EXPECT_TRUE(t.db.callsWith("Update SAIDA set CLIECODIGO").empty());
}

// The record opened from the sale's customer field goes through the record's
// one opener; inside it, its partner search opens a second record ("Alterar"
// on a listed customer, or "Incluir" a new one) that is saved there. The outer
// record then saves its own customer and the sale takes that one.
TEST_F(ClienteAbertura, ARecordSavedInsideTheSalesRecordLeavesTheSaleItsOwnCustomer)
{
    struct Caso {
        const char* nome;
        const char* botao;        // on the sale's customer field
        Qt::Key dentro;           // in the partner search
        // Example: in the "Incluir" case both sends carry code 0, and the fake numbers them 30
        // (inner DORA) and then 31 (outer CARLA).
        std::vector<int> enviados;   // SP_CLIENTE_CADASTRO's customer, inner first
        const char* parceiro;     // the outer record's partner after the search
        const char* cliente;      // the sale's customer after the outer save
        const char* clienteNome;
    } casos[] = {
        {"Alterar Cliente; inside, Alterar on ANA", "Alterar Cliente", Qt::Key_F2, {10, 11}, "10", "11", "JOSE SILVA"},
        {"Adicionar Cliente; inside, Incluir", "Adicionar Cliente", Qt::Key_F1, {0, 0}, "30", "31", "CARLA SOUZA"},
    };
    t.db.on("From ACESSO").row({"APLICATE", "INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT", "USUACESSA"}, {"S", "S", "S", "S", "S", "S"});
    // The customer record's own rights and switches, and its customer: a record that cannot read them closes.
    t.db.on("VENIND").row({"VENIND", "QDIAV", "INCCLI", "INCFOR", "LIMITE", "TITOCULT", "CONDPAG"}, {"N", 90, "S", "S", "S", "N", "S"});
    t.db.on("WHERE C.CLIECODIGO=").row({"CLIENOME", "CLIEFISIJUR"}, {"ANA SILVA", "F"});
    t.db.on("FROM TIPO_CADASTRO").rows({"TIPCAD", "DESCAD", "CONFDOC", "FISJUR"}, {{1, "CLIENTE", "N", "F"}});
    t.db.on("select TIPCLIE from TIPO_CLIE where TIPCLIEDESC=").row({"TIPCLIE"}, {1});
    // Echoes the bound code back as a partner named PARCEIRO, so the partner field shows the code
    // the inner save produced.
    t.db.on("From CLIENTE Where CLIECODIGO=").reply([](const FakeCall& c) {
        FakeAnswer a;
        a.columns = {"CLIECODIGO", "CLIENOME", "CLIEFISIJUR", "CLIECPF", "CLIECNPJ"};
        a.rows = {{c.binds.value(0), "PARCEIRO", "F", "", ""}};
        return a;
    });
    // New customers are numbered from 30 in the order they are saved.
    int novos = 30;
    auto cadastro = [&novos](const FakeCall& c) {
        FakeAnswer a;
        const int codigo = c.input("CLIECODIGO").toInt();
        // Code 0 means a new customer and takes the next number; a nonzero code is kept.
        a.outputs = {{"CLIECODIGO", codigo ? codigo : novos++}, {"RES", ""}, {"CODRET", 0}};
        return a;
    };
    t.db.proc("SP_CLIENTE_CADASTRO").reply(cadastro);
    t.db.proc("SP_CLIENTE_CADASTRO_1").reply([](const FakeCall& c) {
        FakeAnswer a;
        a.outputs = {{"CLIECODIGO", c.input("CLIECODIGO")}, {"RES", ""}, {"CODRET", 0}};
        return a;
    });
    // Answers for loading customer 31, CARLA SOUZA, into the sale after the outer save.
    t.db.on("CLIESITUACAO NOT IN('E') and CLIECODIGO=31").row({"CLIENOME"}, {"CARLA SOUZA"});
    t.db.on("WHERE CLIECODIGO=31 AND CLIESITUACAO<>'E'")
        .row(kCarregarPesquisa, {"CARLA SOUZA", "", QDate(1990, 2, 1), "", "", "1000", "A", "N", "", "C.P.F.", "0"});
    // Grants the alter right, so the record opened from the sale can be changed and saved.
    Venda.AcessoClienteAlterar = "S";
    t.operador.onModal("TFPesqClie", PesquisarEEscolher);
    // JOSE is picked first, so "Alterar Cliente" has a customer to open.
    QTest::mouseClick(botao("Pesquisar Cliente"), Qt::LeftButton);
    ASSERT_EQ(Sessao.ClienteCodigo, "11");

    // Fills what a record needs before saving: a registration type, the typed name and a "VAREJO"
    // client type, which is added when missing.
    auto ficha = [](QDialog& d, const char* nome) -> TFCadClie& {
        auto& g = static_cast<TFCadClie&>(d);
        g.show();
        if (g.CBTipoCadastro->currentIndex() < 0) g.CBTipoCadastro->setCurrentIndex(0);
        g.EditNome->clear();
        QTest::keyClicks(g.EditNome, nome);
        if (g.CBTipoCliente->findText("VAREJO") < 0) g.CBTipoCliente->addItem("VAREJO");
        g.CBTipoCliente->setCurrentText("VAREJO");
        return g;
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        t.db.clearCalls();
        int fichas = 0;
        QString parceiro;
        t.operador.onModal("TFPesqClie", [&c](QDialog& d) {
            auto& s = static_cast<TFPesqClie&>(d);
            s.show();
            s.TimerProntoTimer();
            QTest::keyClicks(s.EditNome, "silva");
            QTest::keyClick(s.EditNome, Qt::Key_Return);
            // On the first row, F2 opens ANA's record and F1 opens a blank one. If the search is
            // still visible afterwards, Escape leaves it.
            QTest::keyClick(s.cxGrid1->tabela(), c.dentro);   // ANA's record, or a new one
            if (s.isVisible()) QTest::keyClick(s.cxGrid1->tabela(), Qt::Key_Escape);
            return s.result();
        });
        t.operador.onModal("TFCadClie", [&](QDialog& d) {
            // The first record opened is the outer one from the sale; every later one is the inner
            // record opened from the partner search.
            if (fichas++ == 0) {
                TFCadClie& g = ficha(d, c.clienteNome);
                g.PageControl1->setCurrentWidget(g.TSContatos);
                QTest::mouseClick(g.findChild<QPushButton*>("BRelPesquisar"), Qt::LeftButton);
                parceiro = g.findChild<QLineEdit*>("EditRelCodigo")->text();
                // F3 saves the outer record; its send is the second entry in the list of codes
                // sent to SP_CLIENTE_CADASTRO.
                QTest::keyClick(g.EditNome, Qt::Key_F3);
                return g.result();
            }
            TFCadClie& g = ficha(d, c.dentro == Qt::Key_F2 ? "ANA SILVA" : "DORA LIMA");
            QTest::keyClick(g.EditNome, Qt::Key_F3);
            return g.result();
        });
        QTest::mouseClick(botao(c.botao), Qt::LeftButton);
        EXPECT_EQ(fichas, 2);
        std::vector<int> enviados;
        for (const FakeCall& x : t.db.callsTo("SP_CLIENTE_CADASTRO")) enviados.push_back(x.input("CLIECODIGO").toInt());
        EXPECT_EQ(enviados, c.enviados) << t.operador.texts().join('|').toStdString();
        EXPECT_EQ(parceiro, c.parceiro);
        EXPECT_EQ(Sessao.ClienteCodigo, c.cliente);
        EXPECT_EQ(t.f().ComboBox2->currentText(), c.clienteNome);
        // After both records close, their global code and saved flag are back to 0 and false.
        EXPECT_EQ(CadClie.CadClieCodigo, 0);
        EXPECT_FALSE(CadClie.CadClieGravado);
        EXPECT_FALSE(PesqClie.PesqClieSelecionou);
    }
}

// From the sale's customer search, F5 on JOSE starts his settlement; its check
// of customers with boleto problems lists BIA, whose record the list's button
// opens and the operator saves. The settlement is then cancelled and the search
// left with Escape: the sale gets no customer, BIA least of all.
TEST_F(ClienteAbertura, ARecordSavedInTheSettlementsProblemListIsNotTheSalesPick)
{
    t.db.on("From ACESSO").row({"APLICATE", "INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT", "USUACESSA"}, {"S", "S", "S", "S", "S", "S"});
    // The customer record's own rights and switches, and its customer: a record that cannot read them closes.
    t.db.on("VENIND").row({"VENIND", "QDIAV", "INCCLI", "INCFOR", "LIMITE", "TITOCULT", "CONDPAG"}, {"N", 90, "S", "S", "S", "N", "S"});
    t.db.on("WHERE C.CLIECODIGO=").row({"CLIENOME", "CLIEFISIJUR"}, {"ANA SILVA", "F"});
    t.db.on("FROM TIPO_CADASTRO").rows({"TIPCAD", "DESCAD", "CONFDOC", "FISJUR"}, {{1, "CLIENTE", "N", "F"}});
    t.db.on("select TIPCLIE from TIPO_CLIE where TIPCLIEDESC=").row({"TIPCLIE"}, {1});
    // Every save of the customer record answers code 77.
    t.db.proc("SP_CLIENTE_CADASTRO").outputs({{"CLIECODIGO", 77}, {"RES", ""}, {"CODRET", 0}});
    t.db.proc("SP_CLIENTE_CADASTRO_1").outputs({{"CLIECODIGO", 77}, {"RES", ""}, {"CODRET", 0}});
    t.db.on("SELECT 'S' ELSE SELECT 'N'").rows({""}, {{"S"}});
    const QStringList problemas{"CLIE", "Nome", "Endereço", "Cidade", "UF", "CEP", "Documento", "Número"};
    // The first check lists BIA (77) as having a boleto problem; later checks return an empty
    // list.
    t.db.proc("SP_TITULO_REC_BOLETO_VERIFIC").rows(problemas, {{77, "BIA SOUZA", "", "", "", "", "", ""}}).then().rows(problemas, {});
    t.operador.onModal("TFPesqClie", [](QDialog& d) {
        auto& s = static_cast<TFPesqClie&>(d);
        s.show();
        s.TimerProntoTimer();
        QTest::keyClicks(s.EditNome, "silva");
        QTest::keyClick(s.EditNome, Qt::Key_Return);
        QTest::keyClick(s.cxGrid1->tabela(), Qt::Key_Down);
        // F5 on JOSE's row opens his settlement. Escape then leaves the search without a pick.
        QTest::keyClick(s.cxGrid1->tabela(), Qt::Key_F5);   // JOSE's settlement
        QTest::keyClick(s.cxGrid1->tabela(), Qt::Key_Escape);
        return s.result();
    });
    QString baixaCliente;
    t.operador.onModal("TFBaixaSelect", [&baixaCliente](QDialog& d) {
        baixaCliente = BaixaSelect.BaixaCliente;
        // The confirmation's check of boleto problems, then "Cancelar".
        EXPECT_TRUE(static_cast<TFBaixaSelect&>(d).BoletosVerificar());
        return int(QDialog::Rejected);
    });
    t.operador.onModal("TFBoletoVerif", [](QDialog& d) {
        auto& l = static_cast<TFBoletoVerif&>(d);
        l.show();
        // Clicks the button in the list's first row and column, which opens BIA's record.
        const QRect r = l.cxGrid1->botaoRetangulo(0, 0, 0);
        QTest::mouseClick(l.cxGrid1->tabela()->viewport(), Qt::LeftButton, {}, r.center());
        l.reject();
        return l.result();
    });
    t.operador.onModal("TFCadClie", [](QDialog& d) {
        auto& g = static_cast<TFCadClie&>(d);
        g.show();
        EXPECT_EQ(CadClie.CadClieCodigo, 77);
        if (g.CBTipoCadastro->currentIndex() < 0) g.CBTipoCadastro->setCurrentIndex(0);
        QTest::keyClicks(g.EditNome, "BIA SOUZA");
        if (g.CBTipoCliente->findText("VAREJO") < 0) g.CBTipoCliente->addItem("VAREJO");
        g.CBTipoCliente->setCurrentText("VAREJO");
        QTest::keyClick(g.EditNome, Qt::Key_F3);
        return g.result();
    });
    t.operador.clear();
    QTest::mouseClick(botao("Pesquisar Cliente"), Qt::LeftButton);
    // The dialogs nest in this order: search, settlement, problem list, record.
    EXPECT_EQ(t.operador.dialogs(), (std::vector<QString>{"TFPesqClie", "TFBaixaSelect", "TFBoletoVerif", "TFCadClie"}));
    EXPECT_EQ(baixaCliente, "11");
    ASSERT_EQ(t.db.callsTo("SP_CLIENTE_CADASTRO").size(), 1u) << t.operador.texts().join('|').toStdString();
    EXPECT_EQ(t.db.callsTo("SP_CLIENTE_CADASTRO").at(0).input("CLIECODIGO").toInt(), 77);
    EXPECT_EQ(Sessao.ClienteCodigo, "");
    // The sale never issued a load for customer 77.
    EXPECT_TRUE(t.db.callsWith("WHERE CLIECODIGO=77 AND CLIESITUACAO").empty()) << "the sale never loaded BIA";
    EXPECT_FALSE(PesqClie.PesqClieSelecionou);
}

TEST_F(ClienteAbertura, AltCOpensTheSearchAndLeavingItKeepsTheSale)
{
    t.operador.onModal("TFPesqClie", [](QDialog& d) {
        auto& s = static_cast<TFPesqClie&>(d);
        s.show();
        // SBSair leaves the search without a pick, so the sale keeps no customer. A second Alt+C
        // with a pick then sets 11.
        QTest::mouseClick(s.SBSair, Qt::LeftButton);
        return s.result();
    });
    QTest::keyClick(t.f().ComboBox2, Qt::Key_C, Qt::AltModifier);
    ASSERT_EQ(std::count(t.operador.dialogs().begin(), t.operador.dialogs().end(), "TFPesqClie"), 1);
    EXPECT_FALSE(PesqClie.PesqClieSelecionou);
    EXPECT_EQ(Sessao.ClienteCodigo, "");

    t.operador.onModal("TFPesqClie", PesquisarEEscolher);
    QTest::keyClick(t.f().ComboBox2, Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(Sessao.ClienteCodigo, "11");
}

TEST_F(ClienteAbertura, FolderButtonOpensTheRealFolderOnTheSaleCustomer)
{
    t.operador.onModal("TFPesqClie", PesquisarEEscolher);
    QTest::mouseClick(botao("Pesquisar Cliente"), Qt::LeftButton);
    ASSERT_EQ(Sessao.ClienteCodigo, "11");

    // Answers read while the folder loads; the current-account row supplies a debit of 80.
    t.db.on("FN_COMISS_INDICADOR_SALDO").row({"SALDO"}, {"0"});
    t.db.on("MODULO=225").row({"STAT"}, {"S"});
    t.db.on("INDCADCLI").row({"INDCADCLI", "PONTUALIDA", "COB"}, {"N", 0, 0});
    t.db.on("sp_cliente_conta_corrente_josn").rows({"STAT", "TIPO", "VLRDEBITO", "VLRCREDITO", "TIP_COD"}, {{1, "TITULO", "80", "0", 0}});
    t.db.on("From CLIENTE_CONSULTA Where").rows({"VALIDADE", "DATACONS", "TIPO", "RESULT", "RESTRI"});
    QString cliente, saldo, legenda;
    t.operador.onModal("TFPastClie", [&](QDialog& d) {
        auto& p = static_cast<TFPastClie&>(d);
        p.show();
        // The folder loads once it is shown.
        EXPECT_TRUE(QTest::qWaitFor([&p] { return p.Timer1.isActive(); }));
        TimerDisparar(&p.Timer1);
        cliente = p.EditCliente->text();
        legenda = p.cxVerticalGrid1->legenda("Saldo");
        saldo = p.cxVerticalGrid1->valor("Saldo").toString();
        QTest::mouseClick(p.SBSair, Qt::LeftButton);
        return p.result();
    });
    QTest::mouseClick(botao("Financeiro do Cliente"), Qt::LeftButton);
    // The first click is refused because no consult right was read at start-up; granting "S" lets
    // the second open the folder.
    EXPECT_EQ(t.operador.last(), "Usuário sem permissão!");   // the start-up read no folder right
    Venda.AcessoClienteConsultar = "S";
    QTest::mouseClick(botao("Financeiro do Cliente"), Qt::LeftButton);
    EXPECT_EQ(PastClie.PastClieCliente, "11");
    EXPECT_EQ(cliente, "123.456.789-09 - JOSE SILVA");
    // The current-account request carries the customer code 11, once.
    EXPECT_TRUE(t.db.callsWith("\"clicod\": 11,").size() == 1);
    EXPECT_EQ(legenda, "Saldo a receber do Cliente");
    // The debit 80 is shown as "80,00" under the folder's "Saldo a receber do Cliente" caption.
    EXPECT_EQ(saldo, "80,00");
}

// The photo button opens the real photo dialog on the sale's customer: the
// webcam is looked for only when asked (none here) and a picture is imported.
TEST_F(ClienteAbertura, PhotoButtonOpensThePhotosOfTheSaleCustomer)
{
    t.operador.onModal("TFPesqClie", PesquisarEEscolher);
    QTest::mouseClick(botao("Pesquisar Cliente"), Qt::LeftButton);
    ASSERT_EQ(Sessao.ClienteCodigo, "11");

    CapFotosWebcamReiniciar();
    CameraPluginDefinir(BALCAO_CAMERA_PLUGIN);
    // The customer's photos as the server holds them (none yet): the list, the insert and the
    // frame's mark and read-back are answered from the table.
    ServidorModelo servidor{t.db};
    // The fake server keeps CLIENTE_FOTO as a table. Inserts store the binds in the order code,
    // photo number, path and note.
    servidor.tabela("CLIENTE_FOTO", {"CLICOD", "FOTCOD", "FOTCAM", "FOTOBS"});
    servidor.escrita("insert into CLIENTE_FOTO", [](ServidorModelo::Tabelas& tab, const FakeCall& c) {
        tab["CLIENTE_FOTO"].inserir({{"CLICOD", c.binds.value(0)}, {"FOTCOD", c.binds.value(1)},
                                     {"FOTCAM", c.binds.value(2)}, {"FOTOBS", c.binds.value(3)}});
    });
    servidor.linhas("Select FOTCAM,FOTOBS from CLIENTE_FOTO", "CLIENTE_FOTO", {"FOTCAM", "FOTOBS"});
    // The next photo number is 1, so the imported file is saved as "11-1.png".
    t.db.on("ISNULL(max(FOTCOD)+1,1)").row({"CODIGO"}, {1});
    const QString origem = t.pasta.filePath("foto.png");
    // An 8×8 image saved to the test folder serves as the file to import.
    QImage i(8, 8, QImage::Format_RGB32);
    i.fill(Qt::cyan);
    ASSERT_TRUE(i.save(origem));
    // The file dialog is answered by selecting the prepared image.
    t.operador.onModal("QFileDialog", [&](QDialog& d) {
        static_cast<QFileDialog&>(d).selectFile(origem);
        return int(QDialog::Accepted);
    });
    QString pagina, aviso;
    t.operador.onModal("TFCapFotosWebcam", [&](QDialog& d) {
        auto& p = static_cast<TFCapFotosWebcam&>(d);
        p.show();
        QApplication::processEvents();
        // With no webcam, taking a photo warns "Webcam não encontrada!" and leaves the TSFotos
        // page current.
        QTest::mouseClick(p.BTirarFoto, Qt::LeftButton);
        aviso = t.operador.last();
        pagina = p.PageControl1->currentWidget()->objectName();
        QTest::mouseClick(p.BImportar, Qt::LeftButton);
        p.accept();
        return p.result();
    });
    QTest::mouseClick(botao("Capturar foto"), Qt::LeftButton);
    EXPECT_EQ(CapFotosWebcam.WebcamCliente, "11");
    EXPECT_EQ(aviso, "Webcam não encontrada!");
    EXPECT_EQ(pagina, "TSFotos");
    const auto insercoes = t.db.callsWith("insert into CLIENTE_FOTO");
    ASSERT_EQ(insercoes.size(), 1u);
    EXPECT_EQ(insercoes.at(0).binds.value(0).toLongLong(), 11);
    // The imported picture lands in FotosPasta() named after the customer code and photo number.
    EXPECT_TRUE(QFileInfo::exists(QDir(FotosPasta()).filePath("11-1.png")));
    EXPECT_TRUE(CapFotosWebcam.WebcamGravou);
}

// An alert written in the record opened from the sale shows at the sale as soon
// as the record closes, even when the record itself was not saved.
TEST_F(ClienteAbertura, AlertWrittenInTheRecordShowsAtTheSale)
{
    t.operador.onModal("TFPesqClie", PesquisarEEscolher);
    QTest::mouseClick(botao("Pesquisar Cliente"), Qt::LeftButton);
    ASSERT_EQ(Sessao.ClienteCodigo, "11");
    const size_t antes = t.operador.messages().size();

    // The server keeps what the record inserted and hands it to the sale's reading.
    ServidorModelo servidor(t.db);   // the new alert's mark
    // The alert table is keyed by CODALV, with one column for each field the record writes.
    servidor.tabela("CLIENTE_ALERT_VENDA", {"CODALV", "CLICOD", "TIPALV", "MENALV", "DATVEN", "TIPVIS", "CONTATO", "USUCOD"}, "CODALV");
    QString inserido;
    t.db.on("Select INCLUIR").row({"STAT"}, {"S"});
    // Keeps the insert's text and answers code 90, so the sale's later reading can rebuild the
    // alert from it.
    t.db.on("INSERT INTO CLIENTE_ALERT_VENDA").reply([&inserido](const FakeCall& c) {
        inserido = c.sql;
        FakeAnswer a;
        a.columns = QStringList{"codigo", "DATLAN", "DATVEN", "VEN"};
        a.rows.push_back({90, "13/12/2026 10:00", "", ""});
        return a;
    });
    t.db.on("from CLIENTE_ALERT_VENDA C").reply([&inserido](const FakeCall&) {
        FakeAnswer a;
        a.columns = QStringList{"TIPALV", "MENALV", "CONTATO", "TIPVIS", "USUARIO"};
        // Groups 1 and 2 are the type and the message, group 3 the one-digit display mode, group 4
        // the contact. The user is always "BIA".
        const auto m = QRegularExpression("VALUES\\(11,'([^']*)','([^']*)',null,(\\d),'([^']*)',\\d+\\)").match(inserido);
        if (m.hasMatch()) a.rows.push_back({m.captured(1), m.captured(2), m.captured(4), m.captured(3).toInt(), "BIA"});
        return a;
    });
    Venda.AcessoClienteAlterar = "S";
    t.operador.onModal("TFCadClie", [](QDialog& d) {
        auto& f = static_cast<TFCadClie&>(d);
        f.show();
        EXPECT_EQ(CadClie.CadClieCodigo, 11);
        f.PageControl1->setCurrentWidget(f.TSAlertas);
        QTest::mouseClick(f.findChild<QPushButton*>("BNovoAlerta"), Qt::LeftButton);
        f.findChild<QComboBox*>("CBTipoAlerta")->setCurrentText("Restrição");
        QTest::keyClicks(f.findChild<QPlainTextEdit*>("MemoAlerta"), "Somente a vista");
        f.findChild<QComboBox*>("CBApresentacao")->setCurrentIndex(2);   // "Mensagem Pequena"
        QTest::mouseClick(f.findChild<QPushButton*>("BConfirmarAlerta"), Qt::LeftButton);
        // The record is cancelled, not saved; the alert was already written by its own confirm
        // button.
        QTest::mouseClick(f.SBCancelar, Qt::LeftButton);
        return f.result();
    });
    QTest::mouseClick(botao("Alterar Cliente"), Qt::LeftButton);
    ASSERT_EQ(std::count(t.operador.dialogs().begin(), t.operador.dialogs().end(), "TFCadClie"), 1);
    ASSERT_FALSE(inserido.isEmpty());
    ASSERT_GT(t.operador.messages().size(), antes);
    // The message joins type, text and "Cadatrado por:" with the user, each on its own line, and
    // is shown with the warning icon.
    EXPECT_EQ(t.operador.last(), "Restrição\nSomente a vista\nCadatrado por: BIA");
    EXPECT_EQ(t.operador.messages().back().icone, ui::Icone::Aviso);
    // The field's "Alerta" button becomes visible once the customer has an alert.
    QToolButton* alerta = botao("Alerta");
    ASSERT_TRUE(alerta);
    EXPECT_TRUE(alerta->isVisible());
}

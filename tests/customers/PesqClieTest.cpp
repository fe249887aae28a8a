// The customer search as the operator uses it, on the fake database.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "customers/UCadClie.h"
#include "customers/UPastClie.h"
#include "customers/UPesqClie.h"
#include "finance/UBaixaSelect.h"
#include "finance/UFinanceiroImpressao.h"
#include "platform/db/Pendencia.h"
#include "platform/widgets/ValorEdit.h"
#include "printing/UDMPrint.h"
#include "platform/widgets/Grade.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/Relogio.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/SegundaExibicao.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Column names in the order of Base's select. The fake rows built by cliente follow the same
// positions.
const QStringList Colunas = {"CLIECODIGO", "CLIENOME", "CLIEENDERECO", "CLIEFANTASIA", "CLIECIDADE", "CLIECPF",
                             "CLIECNPJ",   "CLIECEP",  "CLIEUF",       "FONE",         "CLIEBAIRRO", "COMPEND"};

// Builds one row in Colunas order, with a filled CPF and an empty CNPJ by default. Code 11 passes
// an empty CPF and a CNPJ, so its handed document is the CNPJ.
QVariantList cliente(int codigo, const QString& nome, const QString& cpf = "123.456.789-09", const QString& cnpj = "")
{
    return {codigo, nome, "RUA A", "", "CIDADE", cpf, cnpj, "01001-000", "SP", "(11) 9999 ", "CENTRO", ""};
}

// Each test builds its forms against this fake database. Modal dialogs, questions and messages go
// to the scripted operator, and dm is installed as the global DM1 the forms read.
class PesqClieTela : public ::testing::Test {
protected:
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;

    // DM1 is set first because the forms read it. Each form's module-level state is reset because
    // it outlives a test. Company 3 and user 7 are the values seen as @EMP, @USU and USUCOD=7 in
    // the expected statements. All rights are granted with no full text, no settlement and no
    // stored type, and the search answers customers 10, 11 and 12.
    void SetUp() override
    {
        DM1 = &dm;
        SessaoReiniciar();
        PesqClieReiniciar();
        PastClieReiniciar();
        BaixaSelectReiniciar();
        CadClieReiniciar();
        Sessao.EmpresaCodigo = 3;
        Sessao.UsuarioCodigo = 7;
        direitos("S");
        configuracao("N", "N", "");
        db.proc("SP_PESQUISAS_CADASTROS").rows(Colunas, {cliente(10, "ANA SILVA"), cliente(11, "JOSE SILVA", "", "12.345.678/0001-90"),
                                                         cliente(12, "MARIA SILVA")});
    }
    // DM1 is cleared so no later code reaches the destroyed data module through it.
    void TearDown() override { DM1 = nullptr; }

    // Every rights column gets the same value, answering any statement that contains "From
    // ACESSO".
    void direitos(const char* s)
    {
        db.on("From ACESSO").row({"APLICATE", "INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT", "USUACESSA"}, {s, s, s, s, s, s});
    }
    // Matches the settings query by "CODIGO=114", text that PesqClieConfiguracaoSql's statement
    // contains. PCLIENT becomes 'S' only when a client-type fragment is given, and that fragment
    // is returned as TIPCLI.
    void configuracao(const char* fulltext, const char* baixa, const char* pesqt, const char* tipcli = "")
    {
        db.on("CODIGO=114").row({"FULLTEXT", "BAIXA", "PCLIENT", "TIPCLI", "PESQT"},
                                {fulltext, baixa, *tipcli ? "S" : "N", tipcli, pesqt});
    }
    // Shows the search and waits out its first second.
    void abrir(TFPesqClie& f)
    {
        f.show();
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        f.TimerProntoTimer();
    }
    // Return in a field starts the search and moves focus to the list, so later keys go to the
    // grid.
    void pesquisarNome(TFPesqClie& f, const QString& nome)
    {
        QTest::keyClicks(f.EditNome, nome);
        QTest::keyClick(f.EditNome, Qt::Key_Return);
    }
    // n counts calls from zero and a negative n means the latest. It returns an empty string when
    // nothing was sent.
    QString sqlEnviado(int n = -1)
    {
        const auto c = db.callsTo("SP_PESQUISAS_CADASTROS");
        return c.empty() ? QString() : c.at(n < 0 ? c.size() - 1 : size_t(n)).input("SQL").toString();
    }
};

} // namespace

TEST_F(PesqClieTela, NameSearchSendsTheStatementAndStoresTheSearchType)
{
    TFPesqClie f;
    abrir(f);
    EXPECT_EQ(f.windowTitle(), "Pesquisa de Pessoas");
    EXPECT_TRUE(f.rbAtivo->isChecked());
    EXPECT_TRUE(f.rbContenha->isChecked());
    EXPECT_TRUE(f.SBTransp->isHidden());
    EXPECT_TRUE(f.SBBaixa->isHidden());
    EXPECT_EQ(f.ADOSPPesquisaLista->rowCount(), 0);   // nothing is searched at show
    EXPECT_TRUE(db.callsTo("SP_PESQUISAS_CADASTROS").empty());

    pesquisarNome(f, "silva");
    EXPECT_EQ(sqlEnviado(),
              "Select CLIECODIGO,CLIENOME,CLIEENDERECO,CLIEFANTASIA,CLIECIDADE,CLIECPF,CLIECNPJ,CLIECEP,CLIEUF,(SELECT "
              "STRING_AGG(RTRIM(FONE)+' '+RTRIM(ISNULL(OBS,'')), '') FROM CLIENTE_FONE F WHERE F.CLIECODIGO=C.CLIECODIGO) "
              "FONE,CLIEBAIRRO,COMPEND From CLIENTE C Where  CLIESITUACAO NOT IN('E','P') and (CLIENOME like '%silva%' OR "
              "CLIEFANTASIA like '%silva%') Order by CLIECODIGO");
    // The listing runs on its own connection, not the session's default one.
    EXPECT_EQ(db.callsTo("SP_PESQUISAS_CADASTROS").at(0).connection, "ADOCListagem");
    // Every search stores the current search type for user 7, 'C' by default.
    EXPECT_FALSE(db.callsWith("UPDATE USUARIO SET PESQT='C' WHERE USUCOD=7").empty());
    EXPECT_EQ(f.ADOSPPesquisaLista->rowCount(), 3);
    EXPECT_EQ(f.cxGrid1->rodapeTexto(0), "3");
    EXPECT_TRUE(f.cxGrid1->tabela()->hasFocus());   // Enter in a field moves to the list

    // A situation clicked searches again; Alt+O stores "Iniciado" at the next search.
    QTest::keyClick(f.EditNome, Qt::Key_O, Qt::AltModifier);
    // Clicking a situation searches again with the text already typed.
    QTest::mouseClick(f.rbInativados, Qt::LeftButton);
    EXPECT_TRUE(sqlEnviado().contains("Where  CLIESITUACAO IN('E','P') and (CLIENOME like '%silva%'"));
    EXPECT_FALSE(db.callsWith("UPDATE USUARIO SET PESQT='I' WHERE USUCOD=7").empty());
}

// The search type remembered at each search loses its answer: the operator is
// told the outcome as the server's token gives it, and the next search stores
// it as every search does, an unknown one settled first: found there, that
// same write stands and nothing goes blind.
TEST_F(PesqClieTela, OTipoDePesquisaDeRespostaPerdidaFicaUmaVez)
{
    // This is the write a default-type search makes, and it is the one whose answer each case
    // loses.
    const QString escrita = QStringLiteral("UPDATE USUARIO SET PESQT='C' WHERE USUCOD=7");
    // These fragments are indexed by outcome: written, not written, unknown.
    const QString avisos[] = {QStringLiteral("se perdeu"), QString::fromUtf8("não foi gravado"), QString::fromUtf8("não foi possível saber")};
    // Pending writes and recorded calls are cleared per case, so an unsettled write from one case
    // cannot be settled by the next.
    for (const PerdaCaso& c : PerdaCasos) {
        SCOPED_TRACE(c.nome);
        Db::PendentesLimpar();
        db.clearCalls();
        operador.clear();
        // The case arms the loss on the write's rule and gives the check query text used to learn
        // whether the write landed.
        c.armar(db, db.on(escrita), QStringLiteral("/*conferencia*/ PESQT FROM USUARIO"));
        TFPesqClie f;
        abrir(f);
        pesquisarNome(f, "silva");
        // The warning is chosen by the case's outcome, matching the index order of avisos.
        const QString aviso = avisos[c.desfecho == PerdaDesfecho::Gravada ? 0 : c.desfecho == PerdaDesfecho::NaoGravada ? 1 : 2];
        EXPECT_TRUE(operador.texts().join(" | ").contains(aviso)) << operador.texts().join(" | ").toStdString();
        // The second search settles any unknown write first, then stores the type again.
        QTest::keyClick(f.EditNome, Qt::Key_Return);
        // Only an unknown write that did commit is found by the check and stands, so it is not
        // sent again.
        const bool mesma = c.desfecho == PerdaDesfecho::Incerta && c.commitou;   // settled as this same write
        EXPECT_EQ(db.callsWith(escrita).size(), mesma ? 1u : 2u);
        // A written first attempt plus the second gives 2 commits. Each other case ends with
        // exactly one: the second write, or the settled first one.
        EXPECT_EQ(db.committed(escrita), c.desfecho == PerdaDesfecho::Gravada ? 2 : 1);
        // The lost write never costs the listing its rows.
        EXPECT_EQ(f.ADOSPPesquisaLista->rowCount(), 3);
    }
    Db::PendentesLimpar();
}

// A stored 'I' checks the Iniciado radio on open. The TIPCLI fragment is appended as the last
// clause.
TEST_F(PesqClieTela, DocumentDigitsAndTheStoredSearchType)
{
    configuracao("N", "N", "I", " and CLIETIPO=2");
    TFPesqClie f;
    abrir(f);
    EXPECT_TRUE(f.rbIniciado->isChecked());
    // Alt+D jumps to the document field.
    QTest::keyClick(f.EditNome, Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(f.EditDocumento->hasFocus());
    QTest::keyClicks(f.EditDocumento, "123.456");
    QTest::keyClick(f.EditDocumento, Qt::Key_Return);
    EXPECT_TRUE(sqlEnviado().endsWith(" and (dbo.FN_SomenteNumeros(CLIECPF) like '123456%' OR "
                                      "dbo.FN_SomenteNumeros(CLIECNPJ) like '123456%') and CLIETIPO=2 Order by CLIECODIGO"));
    EXPECT_FALSE(db.callsWith("UPDATE USUARIO SET PESQT='I' WHERE USUCOD=7").empty());
}

// TimerPronto guards the first second. Enter and the search button are ignored until it fires,
// then one click sends one search.
TEST_F(PesqClieTela, NothingSearchesInTheFirstSecond)
{
    TFPesqClie f;
    f.show();
    pesquisarNome(f, "ana");
    QTest::mouseClick(f.SBPesq, Qt::LeftButton);
    EXPECT_TRUE(db.callsTo("SP_PESQUISAS_CADASTROS").empty());
    TimerDisparar(&f.TimerPronto);
    QTest::mouseClick(f.SBPesq, Qt::LeftButton);
    EXPECT_EQ(db.callsTo("SP_PESQUISAS_CADASTROS").size(), 1u);
}

// Picker mode shows the transport button, and F8 hands the current row back and accepts.
TEST_F(PesqClieTela, TransportHandsCodeAndNameBack)
{
    PesqClie.PesqClieSelecao = true;
    TFPesqClie f;
    abrir(f);
    EXPECT_FALSE(f.SBTransp->isHidden());
    QTest::keyClick(f.EditNome, Qt::Key_F8);   // an empty list hands nothing
    EXPECT_TRUE(f.isVisible());
    pesquisarNome(f, "silva");
    // PageDown moves off the first row; the expected pick is customer 11.
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_PageDown);
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_F8);
    EXPECT_TRUE(PesqClie.PesqClieSelecionou);
    EXPECT_EQ(PesqClie.PesqClieCodigo, 11);
    EXPECT_EQ(PesqClie.PesqClieNome, "JOSE SILVA");
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_FALSE(PesqClie.PesqClieSelecao);   // cleared when the search closes
}

// With the settlement setting on, Enter on the list starts a settlement. With
// PesqClieSelecaoDireta it picks the current row instead, which right after the search is the
// first one, 10.
TEST_F(PesqClieTela, EnterOnTheListSettlesOrTransportsBySwitchAndOpener)
{
    configuracao("N", "S", "");
    // The open-instalment check answers 'N', so the settlement stops with a message.
    db.on("SELECT 'S' ELSE SELECT 'N'").rows({""}, {{"N"}});
    {
        TFPesqClie f;
        abrir(f);
        EXPECT_FALSE(f.SBBaixa->isHidden());
        pesquisarNome(f, "silva");
        QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_Return);   // the settlement starts instead
        EXPECT_EQ(operador.last(), "Este cliente não tem titulos a ser baixados!");
        EXPECT_FALSE(PesqClie.PesqClieSelecionou);
    }
    PesqClie.PesqClieSelecaoDireta = true;
    TFPesqClie f;
    abrir(f);
    pesquisarNome(f, "silva");
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_Return);
    EXPECT_TRUE(PesqClie.PesqClieSelecionou);
    EXPECT_EQ(PesqClie.PesqClieCodigo, 10);
}

TEST_F(PesqClieTela, InactivateRepositionsOnTheNeighbour)
{
    TFPesqClie f;
    abrir(f);
    pesquisarNome(f, "silva");
    // The rerun answers without 12, as if the inactivated customer had left the Ativo list.
    db.proc("SP_PESQUISAS_CADASTROS").rows(Colunas, {cliente(10, "ANA SILVA"), cliente(11, "JOSE SILVA")});
    // Row index 2 is customer 12, the last row.
    f.cxGrid1->linhaDefinir(2);
    // A refused confirmation sends no update.
    operador.answer(false);
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_F3);
    EXPECT_TRUE(db.callsWith("CLIESITUACAO='E'").empty());
    operador.answer(true);
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_F3);
    EXPECT_EQ(operador.questions().back(), "Deseja mesmo Excluir este Registro?");
    EXPECT_FALSE(db.callsWith("Update CLIENTE Set CLIESITUACAO='E' Where CLIECODIGO=12").empty());
    // One search plus exactly one rerun after the inactivation.
    const auto chamadas = db.callsTo("SP_PESQUISAS_CADASTROS");
    ASSERT_EQ(chamadas.size(), 2u);
    EXPECT_EQ(chamadas[1].input("SQL"), chamadas[0].input("SQL"));   // the same statement again
    EXPECT_EQ(f.ADOSPPesquisaLista->rowCount(), 2);
    EXPECT_EQ(f.cxGrid1->linhaAtual(), 1);   // the last row was inactivated: the new last one
    EXPECT_EQ(db.callsWith("SET PESQT").size(), 1u);   // the rerun stores nothing
}

// Restored after being minimised or shown again after a hide: the search
// fields, the list and a customer the record just saved stay for the opener;
// nothing is sent.
TEST_F(PesqClieTela, ASecondShowKeepsTheFieldsAndTheSavedCustomer)
{
    // Stands in for the record form and reports customer 12 as saved and picked.
    operador.onModal("TFCadClie", [](QDialog&) {
        PesqClie.PesqClieSelecionou = true;   // the record saved customer 12
        PesqClie.PesqClieCodigo = 12;
        return int(QDialog::Accepted);
    });
    // Each way of showing the form again runs on a freshly reset search in picker mode.
    for (const SegundaExibicao& c : SegundasExibicoes()) {
        PesqClieReiniciar();
        PesqClie.PesqClieSelecao = true;
        TFPesqClie f;
        abrir(f);
        QTest::keyClicks(f.EditCodigo, "1");
        QTest::keyClicks(f.EditEndereco, "RUA A");
        QTest::keyClicks(f.EditDocumento, "123");
        pesquisarNome(f, "silva");
        // F2 opens the stubbed record, which sets the saved pick.
        QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_F2);
        ASSERT_TRUE(PesqClie.PesqClieSelecionou);

        // This runs case c's second show of f against db; the later checks then confirm that
        // fields, rows and the pick are unchanged.
        SegundaExibicaoSemComandos(f, db, c);
        EXPECT_EQ(f.EditNome->text(), "silva");
        EXPECT_EQ(f.EditEndereco->text(), "RUA A");
        EXPECT_EQ(f.ADOSPPesquisaLista->rowCount(), 3);
        EXPECT_TRUE(PesqClie.PesqClieSelecionou);
        EXPECT_EQ(PesqClie.PesqClieCodigo, 12);
        EXPECT_FALSE(f.SBTransp->isHidden());
    }
}

// Each opener hands its own picker mode to the search and gets back only that
// search's pick; the search's variables are as before once it is over.
TEST_F(PesqClieTela, AnOpenerGetsOnlyItsOwnSearchsPick)
{
    // selecao is the mode the opener asks for, operador is the keys pressed inside the nested
    // search, and escolheu is whether a pick must come back.
    struct Caso {
        const char* nome;
        bool selecao;
        std::function<void(TFPesqClie&)> operador;
        bool escolheu;
    };
    const std::vector<Caso> casos = {
        {"F8 on the second row", true, [](TFPesqClie& s) { QTest::keyClick(s.cxGrid1->tabela(), Qt::Key_Down); QTest::keyClick(s.cxGrid1->tabela(), Qt::Key_F8); }, true},
        {"Escape", true, [](TFPesqClie& s) { QTest::keyClick(s.cxGrid1->tabela(), Qt::Key_Escape); }, false},
        {"Enter out of picker mode", false, [](TFPesqClie& s) { QTest::keyClick(s.cxGrid1->tabela(), Qt::Key_Down); QTest::keyClick(s.cxGrid1->tabela(), Qt::Key_Return); }, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        PesqClieReiniciar();
        // These values stand for an outer search's state, which must be intact once the nested one
        // ends.
        PesqClie.PesqClieSelecao = true;   // an outer search's own state
        PesqClie.PesqClieCodigo = 77;
        bool transporte = false;
        // Inside the modal run, transporte records whether the nested search showed its transport
        // button, which tells whether picker mode reached it.
        operador.onModal("TFPesqClie", [&](QDialog& d) {
            auto& s = static_cast<TFPesqClie&>(d);
            abrir(s);
            transporte = !s.SBTransp->isHidden();
            pesquisarNome(s, "silva");
            c.operador(s);
            return s.result();
        });
        TFPesqClie f;
        // PesqClieAbrir runs the search modally with the asked mode and returns its own pick, then
        // restores the shared variables checked below.
        const PesqClieResposta r = PesqClieAbrir(f, c.selecao);
        EXPECT_EQ(transporte, c.selecao);
        EXPECT_EQ(r.selecionou, c.escolheu);
        // After Down, Enter out of picker mode also picks the second row, 11.
        EXPECT_EQ(r.codigo, c.escolheu ? 11 : 0);
        EXPECT_EQ(r.nome, c.escolheu ? "JOSE SILVA" : "");
        EXPECT_TRUE(PesqClie.PesqClieSelecao);
        EXPECT_FALSE(PesqClie.PesqClieSelecionou);
        EXPECT_EQ(PesqClie.PesqClieCodigo, 77);
    }
}

TEST_F(PesqClieTela, RefusedRightsAndTheFormsItOpens)
{
    // clearRules drops every SetUp rule, so the rights query now answers no rows. The settings and
    // the listing must be scripted again.
    db.clearRules();
    db.on("From ACESSO").rows({"APLICATE", "INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT", "USUACESSA"});
    configuracao("N", "N", "");
    db.proc("SP_PESQUISAS_CADASTROS").rows(Colunas, {cliente(11, "JOSE SILVA", "111.111.111-11", "12.345.678/0001-90")});
    {
        TFPesqClie f;
        abrir(f);
        pesquisarNome(f, "jose");
        // F1, F2 and F6 are each refused with an error-icon message.
        for (Qt::Key tecla : {Qt::Key_F1, Qt::Key_F2, Qt::Key_F6}) {
            operador.clear();
            QTest::keyClick(f.cxGrid1->tabela(), tecla);
            EXPECT_EQ(operador.last(), "Usuário sem permissão!") << tecla;
            EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro) << tecla;
        }
        // F3 without rights gives an information message, and no dialog opens.
        QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_F3);
        EXPECT_EQ(operador.messages().back().icone, ui::Icone::Informacao);
        EXPECT_TRUE(operador.dialogs().empty());
    }
    direitos("S");
    operador.clear();
    TFPesqClie f;
    abrir(f);
    pesquisarNome(f, "jose");
    // F2 opens the record for editing customer 11 as an external call.
    operador.onModal("TFCadClie", [](QDialog&) {
        EXPECT_FALSE(CadClie.CadClieInclusao);
        EXPECT_TRUE(CadClie.CadClieChamadaExterna);
        EXPECT_EQ(CadClie.CadClieCodigo, 11);
        return QDialog::Rejected;
    });
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_F2);
    // F6 hands the code as text, the name and the document; with both filled, that is the CNPJ.
    operador.onModal("TFPastClie", [](QDialog&) {
        EXPECT_EQ(PastClie.PastClieCliente, "11");
        EXPECT_EQ(PastClie.PastClieNome, "JOSE SILVA");
        EXPECT_EQ(PastClie.PastClieDocumento, "12.345.678/0001-90");
        return QDialog::Rejected;
    });
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_F6);
    // F5 works while its button is hidden.
    db.on("SELECT 'S' ELSE SELECT 'N'").rows({""}, {{"S"}});
    operador.onModal("TFBaixaSelect", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Recebimento de titulos");
        EXPECT_EQ(BaixaSelect.BaixaCliente, "11");
        EXPECT_EQ(BaixaSelect.BaixaClienteNome, "JOSE SILVA");
        EXPECT_EQ(BaixaSelect.BaixaClienteDocumento, "12.345.678/0001-90");
        return QDialog::Rejected;
    });
    operador.answer(true);
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_F5);
    EXPECT_EQ(operador.questions().back(), "Deseja mesmo baixa titulos deste Cliente?");
    EXPECT_EQ(operador.dialogs(), (std::vector<QString>{"TFCadClie", "TFPastClie", "TFBaixaSelect"}));

    // A customer saved by the record closes a search that is not a picker.
    operador.onModal("TFCadClie", [](QDialog&) {
        EXPECT_TRUE(CadClie.CadClieInclusao);
        EXPECT_EQ(CadClie.CadClieTipoPessoa, "F");
        PesqClie.PesqClieSelecionou = true;
        PesqClie.PesqClieCodigo = 99;
        return QDialog::Accepted;
    });
    QTest::keyClick(f.EditNome, Qt::Key_F1);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(PesqClie.PesqClieCodigo, 99);
}

TEST_F(PesqClieTela, ServerErrorKeepsThePreviousRows)
{
    TFPesqClie f;
    abrir(f);
    pesquisarNome(f, "silva");
    // A failing search shows the server's text with an error icon and keeps the rows already
    // listed.
    db.proc("SP_PESQUISAS_CADASTROS").error("Timeout expired");
    QTest::mouseClick(f.SBPesq, Qt::LeftButton);
    EXPECT_TRUE(operador.last().contains("Timeout expired"));
    EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro);
    EXPECT_EQ(f.ADOSPPesquisaLista->rowCount(), 3);
    // An empty answer shows the empty text.
    db.proc("SP_PESQUISAS_CADASTROS").rows(Colunas);
    QTest::mouseClick(f.SBPesq, Qt::LeftButton);
    EXPECT_EQ(f.ADOSPPesquisaLista->rowCount(), 0);
    EXPECT_EQ(f.cxGrid1->textoVazio(), "nenhum cliente encontrado");
}

// The settlement road from the search: F5, the batch of one instalment paid
// in cash on the real settlement form, its finish and its receipt.
TEST_F(PesqClieTela, F5SettlesTheCustomersInstalmentOnTheRealSettlementForm)
{
    // Prints are captured instead of performed. The hook is reset at the end because it is global.
    std::vector<FinanceiroImpressao> impressos;
    FinanceiroImprimir = [&](FinanceiroImpressao m) { impressos.push_back(m); };
    db.on("SELECT 'S' ELSE SELECT 'N'").rows({""}, {{"S"}});
    // These scripted answers follow the settlement form's path: instalment list, batch start
    // returning batch 55, simulation, cash payment with 5 change, block check and finish.
    db.on("FROM PARAMPROG WHERE EMPCODIGO=3").row({"ALTERAR", "IMPRIMIR", "CHAVE", "FORPIX"}, {"N", "N", "", 0});
    db.on("DATA,").row({"DATA", "CLIENASC", "PCOMISS", "V_ALTERAR", "RENEGOCIA", "COMIND", "TITOCUL"},
                       {"15/12/2026", "", "0", "N", "N", "N", "N"});
    db.on("WHERE PARTITRECABFEC='A' AND T.CLIECODIGO=11")
        .rows({"TITREC", "EMPCODIGO", "PARCTITREC", "PARTITRECSALDPG", "PARTITRECVENC", "VALPAGO", "TITRECNUMDOC", "TITRECSERI",
               "FORMPAGTIPO", "nom_tip", "PARTITRECVAL", "CHEC", "EMPFANTASIA", "", "PEDIDO", "VENDENOME"},
              {{500, 3, "01/01", "95.00", "2026-11-10", "0", "NF100", "A", "BOLETO", "CARTEIRA", "95.00", 0, "LOJA", 1, 900, "ANA"}});
    db.proc("SP_TITULO_REC_BAIXA_CLIENTE_INI").outputs({{"CHE", "S"}, {"COD", 55}, {"RES", ""}});
    db.on("From TIT_REC_BAIXA_SIMULADA S")
        .rows({"PARCTITREC", "TIPO", "VALBAIX", "VALTOTAL", "ATRASO", "MULTA", "JUROS", "DESCOTO", "VALRECB", "TITRECNUMDOC",
               "PARTITRECVENC", "PARTITRECVAL", "PARTITRECSALDPG", "FORMPAGTIPO", "EMPFANTASIA", "EMPBAIX", "PEDIDO", "nom_tip",
               "VLRHONORARIO", "VLRCUSTAJUD", "EMPCODIGO", "TOTAL", "TITREC"},
              {{"01/01", "P", "95", "95", 35, "0", "0", "0", "0", "NF100", "2026-11-10", "95", "95", "BOLETO", "LOJA", 3, 900,
                "CARTEIRA", "0", "0", 3, "95", 500}});
    db.on("FORMPAGTIPO<>'' AND TITINT IN('A')").rows({"FORMPAGTIPO"}, {{"DINHEIRO"}});
    db.on("Where FORMPAGTIPO='DINHEIRO'").row({"FORMPAG", "OPFBAN", "OPFPAG"}, {1, 0, 0});
    db.on("SET @ATPAG='S'").row({"TROCO", "RECEBIDO", "PAR", "FORNON", "ATPAG", "ATTRO"}, {"5", "100", 1, QVariant(), "N", "T"});
    db.on("from RECEB_TIT_TROCO,FORMA_PAGTO").rows({"PARCEL", "VALPAR", "FORMPAGTIPO", "TITINT"}, {{1, "5", "DINHEIRO", "A"}});
    db.on("from RECEB_TIT_PAGAMENTO\nLeft Join")
        .rows({"PARCEL", "VALPAR", "FORMPAGTIPO", "TITINT", "pix_status", "pix_txid", "FROPAG", "NRODOC"},
              {{1, "100", "DINHEIRO", "A", QVariant(), QVariant(), 1, QVariant()}});
    db.proc("SP_TITULO_REC_BLOCO_VERIF").outputs({{"CHE", "S"}, {"RES", ""}, {"LIB", 0}});
    db.proc("SP_TITULO_REC_BLOCO_FIM").outputs({{"CHE", "S"}, {"RES", "Baixa efetuada"}});

    TFPesqClie f;
    abrir(f);
    pesquisarNome(f, "silva");
    // Row index 1 is customer 11, whose instalment TITREC 500 is scripted.
    f.cxGrid1->linhaDefinir(1);
    // The payment dialog opens with the 95,00 balance. The operator pays 100, which the batch
    // statement later carries as @VPAR.
    operador.onModal("TFInfoPagto", [](QDialog& d) {
        d.show();
        auto* valor = d.findChild<QLineEdit*>("EditValor");
        EXPECT_EQ(valor->text(), "95,00");
        valor->clear();
        QTest::keyClicks(valor, "100");
        QTest::keyClick(valor, Qt::Key_Return);
        return d.result();
    });
    // The settlement form's timers are fired directly instead of waited for. The keys then walk
    // from the instalment list to the settlement tab, the payment tab and the save.
    operador.onModal("TFBaixaSelect", [](QDialog& d) {
        auto& b = static_cast<TFBaixaSelect&>(d);
        b.show();
        b.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&b));
        TimerDisparar(b.Timer1);
        TimerDisparar(b.Timer4);
        QTest::keyClick(b.GradeParcelas->tabela(), Qt::Key_Return);   // marks the instalment
        QTest::keyClick(b.GradeParcelas->tabela(), Qt::Key_F10);
        TimerDisparar(b.Timer2);
        EXPECT_EQ(b.cxPageControl1->currentWidget(), b.TabBaixa);
        QTest::keyClick(b.EditJuros, Qt::Key_F10);
        EXPECT_EQ(b.cxPageControl1->currentWidget(), b.TabPagamento);
        QTest::keyClick(b.BBAVista, Qt::Key_F1);
        QTest::keyClick(b.SBSalvar, Qt::Key_F10);
        return d.result();
    });
    operador.answer(true);
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_F5);

    // The batch starts for customer 11. The marked instalment is flagged with CHEC=7, user 7, and
    // batch 55 is finished.
    EXPECT_EQ(db.callsTo("SP_TITULO_REC_BAIXA_CLIENTE_INI").at(0).input("CLI").toInt(), 11);
    EXPECT_TRUE(db.callsWith("UPDATE PARCEL_TITREC SET CHEC=7 WHERE EMPCODIGO=3 AND TITREC=500 AND PARCTITREC='01/01'").size() == 1);
    EXPECT_TRUE(db.callsWith("SET @ATPAG='S'").at(0).contains("@VPAR NUMERIC(12,2)=100"));
    EXPECT_EQ(db.callsTo("SP_TITULO_REC_BLOCO_FIM").at(0).input("COD").toInt(), 55);
    EXPECT_EQ(operador.last(), "Baixa efetuada");
    // A finished batch prints one receipt under its code, and its simulation is not deleted.
    EXPECT_EQ(impressos, std::vector<FinanceiroImpressao>{FinanceiroImpressao::ReciboTituloRec});
    EXPECT_EQ(ImpParam.ImpReciboCodigo, "55");
    EXPECT_TRUE(db.callsWith("delete from TIT_REC_BAIXA_SIMULADA").empty()) << "a finished batch is not undone";
    EXPECT_EQ(operador.dialogs(), (std::vector<QString>{"TFBaixaSelect", "TFInfoPagto"}));
    FinanceiroImprimirReiniciar();
}

// The rights read refused at a later opening of the same search: the search
// closes, told, and nothing read at the earlier one is granted; the next
// opening reads them again.
TEST_F(PesqClieTela, RightsThatCannotBeReadAreNotGrantedAndAreReadAgain)
{
    // The first opening reads its rights normally, and the form is then hidden.
    TFPesqClie f;
    abrir(f);
    f.reject();
    // Only the next rights read fails; later reads are answered again.
    db.on("From ACESSO").error("Deadlock victim").once();
    f.show();
    // Two event-loop passes let the deferred rights read and the close that follows run.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(operador.texts().join(" | ").contains("Deadlock victim")) << operador.texts().join(" | ").toStdString();
    // The search that could not read its rights closes: nothing of the earlier opening is granted.
    EXPECT_FALSE(f.isVisible());
    // The rights from the earlier opening are not used: nothing has been inactivated.
    EXPECT_TRUE(db.callsWith("CLIESITUACAO='E'").empty());
    // Reopening reads the rights afresh, so F3 now inactivates customer 12.
    abrir(f);
    pesquisarNome(f, "silva");
    f.cxGrid1->linhaDefinir(2);
    operador.answer(true);
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_F3);
    EXPECT_FALSE(db.callsWith("Update CLIENTE Set CLIESITUACAO='E' Where CLIECODIGO=12").empty());
}

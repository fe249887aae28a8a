// The sale screen's shell: the start-up, the company's sale settings on the
// screen, the change of shop, the timers and the keyboard.
#include "PrincipalSupport.h"

#include "core/PassosDevidos.h"
#include "core/UAltenticarUsu.h"
#include "history/UEntragaVendaFutura.h"
#include "printing/UDMPrint.h"
#include "sale/UInicio.h"
#include "sale/UParametrosEmpresa.h"
#include "sale/UTabelaModelo.h"
#include "sale/UTimers.h"
#include "sale/UVendaVida.h"
#include "products/UPromocao.h"
#include "platform/db/Gravacao.h"
#include "platform/db/Pendencia.h"
#include "tests/support/ModulosTeste.h"
#include "tests/support/Relogio.h"
#include "tests/support/ServidorModelo.h"

#include <QAction>
#include <QApplication>
#include <QToolBar>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {
// The sale configuration procedure is stubbed and counted under this name. It holds a non-ASCII
// letter, hence fromUtf8.
const QString kConfig = QString::fromUtf8("VENDA_CONFIGURACÃO");
}

// A user name holding tags shows on the screen as typed, not as a link.
TEST(PrincipalInicio, AUserNameWithTagsShowsAsTyped)
{
    TelaVenda t;
    // ParametroInicial=1 lets the start parameter open the session without the login dialog.
    t.ini("[Inicio]\nParametroInicial=1\n");
    t.db.on("from USUARIO where USUCOD=").row({"VEND"}, {5});
    t.db.proc(kConfig).outputs({{"N04", "S"}});
    const QString nome = "<a href=\"x\">ANA</a><img src=\"/etc\">";
    // ParametroMontar packs user code 7, company 2 and the name into the start parameter that
    // FormShow reads from Sessao.UsuarioNome. After the start, the field holds the bare name
    // again.
    Sessao.UsuarioNome = ParametroMontar(7, 2, nome);
    t.f().show();
    t.f().FormShow();
    EXPECT_EQ(Sessao.UsuarioNome, nome);
    EXPECT_EQ(t.f().Label2->text(), nome);
    // With PlainText the label shows the link and image tags as characters, so its text equals the
    // raw name.
    EXPECT_EQ(t.f().Label2->textFormat(), Qt::PlainText);
}

TEST(PrincipalInicio, ParameterEnabledInTheIniOpensTheSessionWithoutLogin)
{
    TelaVenda t;
    t.ini("[Inicio]\nParametroInicial=1\n");
    t.db.on("from USUARIO where USUCOD=").row({"VEND"}, {5});
    t.db.proc(kConfig).outputs({{"N04", "S"}});
    Sessao.UsuarioNome = ParametroMontar(7, 2, "MARIA");
    t.f().FormShow();

    EXPECT_TRUE(t.operador.dialogs().empty());
    EXPECT_TRUE(t.operador.messages().empty()) << t.operador.texts().join('|').toStdString();
    // Only one user query is expected. It must match both the code and the name, so a parameter
    // whose name does not belong to the code is refused.
    const auto u = t.db.callsWith("from USUARIO where USUCOD=");
    ASSERT_EQ(u.size(), 1u);
    EXPECT_TRUE(u[0].contains("USUCOD=7 and USUARIO='MARIA'"));
    // The token table is prepared in the same batch, as the login does.
    EXPECT_TRUE(u[0].contains(Db::GravacaoPreparoMarca));
    EXPECT_TRUE(Db::GravacaoTabelaDisponivel());
    EXPECT_EQ(Sessao.UsuarioCodigo, 7);
    EXPECT_EQ(Sessao.UsuarioNome, "MARIA");
    // The VEND column's 5 is kept as text in the session.
    EXPECT_EQ(Sessao.UsuarioVendedor, "5");
    // The company comes from the parameter, so the lowest-company fallback query must not run.
    EXPECT_EQ(Venda.EmpresaInicial, 2);
    EXPECT_EQ(Sessao.EmpresaCodigo, 2);
    EXPECT_EQ(t.f().Label2->text(), "MARIA");
    EXPECT_EQ(t.f().cxCBLoja->currentText(), "LOJA CENTRO");
    EXPECT_EQ(t.f().LNomeLoja->text(), "Loja");
    EXPECT_TRUE(t.db.callsWith("SELECT MIN(EMPCODIGO)").empty());
    // The procedure's N04 output "S" becomes the client-required flag, read in a single call.
    EXPECT_EQ(Venda.ClienteObrigatorio, "S");
    EXPECT_EQ(t.db.callsTo(kConfig).size(), 1u);
    EXPECT_EQ(Venda.AcessoClienteAlterar, "S");
    EXPECT_EQ(Venda.AcessoClienteConsultar, "N");
    EXPECT_TRUE(Venda.TelaIniciada && Venda.TelaPronta && Venda.TimersIniciados);
    EXPECT_EQ(t.f().cxPageControl2->currentWidget(), t.f().cxTabSheet3);
    // No ConfTerminal file exists here, and a missing file gives terminal 1.
    EXPECT_EQ(Sessao.TerminalNumero, 1);

    // The company is loaded 300 ms later, once.
    EXPECT_TRUE(t.db.callsWith("FROM PARAMPROG WHERE EMPCODIGO=@EMP").empty());
    EXPECT_TRUE(t.f().TimerAtualEmp.isActive());
    EXPECT_EQ(t.f().TimerAtualEmp.interval(), 300);
    // TimerDisparar fires the timer's timeout at once, so the 300 ms are not waited.
    TimerDisparar(&t.f().TimerAtualEmp);
    EXPECT_EQ(t.db.callsWith("FROM PARAMPROG WHERE EMPCODIGO=@EMP").size(), 1u);
    // Parameter 276 is read once, together with the company's settings.
    EXPECT_EQ(t.db.callsWith("CODIGO=276)").size(), 1u);
    EXPECT_EQ(Sessao.EmpFantasia, "LOJA CENTRO");
    // After one firing the timer stays stopped, so the company loads only once.
    EXPECT_FALSE(t.f().TimerAtualEmp.isActive());

    // A second show runs no second session start.
    t.f().FormShow();
    // The user and company queries still count one each, which shows the start-up did not run
    // again.
    EXPECT_EQ(t.db.callsWith("from USUARIO where USUCOD=").size(), 1u);
    EXPECT_EQ(t.db.callsWith("from EMPRESA E,USUARIO_EMPRESA UE").size(), 1u);
}

// Started by parameter on a database without the token table: the
// administrator is told what to run, as at the login, and no write is sent.
TEST(PrincipalInicio, ParameterStartWithoutTheTokenTableTellsTheAdministrator)
{
    TelaVenda t;
    t.ini("[Inicio]\nParametroInicial=1\n");
    // This database has no token table, so the write path cannot be prepared.
    t.db.semTabelaDeGravacao();
    t.db.on("from USUARIO where USUCOD=").row({"VEND"}, {5});
    t.db.proc(kConfig).outputs({{"N04", "S"}});
    Sessao.UsuarioNome = ParametroMontar(7, 2, "MARIA");
    t.f().FormShow();
    EXPECT_TRUE(t.operador.texts().contains(Db::MensagemGravacaoTabelaAdministrador())) << t.operador.texts().join('|').toStdString();
    EXPECT_FALSE(Db::GravacaoTabelaDisponivel());
    EXPECT_EQ(Sessao.UsuarioCodigo, 7);
    // The table-availability flag outlives this screen, so it is set back before the tests that
    // follow.
    Db::GravacaoTabelaDefinir(true);
}

// The program started again with outcomes its journal kept: once the session
// is open the server is asked, what it tells is told in one message and kept
// settled for the record's next move; what it cannot tell stays unknown and
// the screen still opens.
TEST(PrincipalInicio, TheStartSettlesWhatTheJournalKeptAndTellsIt)
{
    // The same journal entry is run with a server that answers and with one whose check fails.
    for (const bool servidorResponde : {true, false}) {
        SCOPED_TRACE(servidorResponde);
        TelaVenda t;
        QTemporaryDir pasta;
        ServidorModelo servidor{t.db};
        // The server model already holds the observation on order 15 of company 2. The check will
        // therefore find the write in place.
        servidor.tabela("SAIDA", {"EMPRESA", "PEDIDO", "VENDOBS"}, {},
                        {{{"EMPRESA", 2}, {"PEDIDO", 15}, {"VENDOBS", QStringLiteral("PAGAR NA ENTREGA")}}});
        Db::DiarioAbrir(pasta.filePath("Pendencias.json"));
        // The pending entry keeps both what was sent and the row to read back for comparison,
        // under the key "venda|2|15".
        const Db::Linha linha{"SAIDA", {{"EMPRESA", 2}, {"PEDIDO", 15}}, {{"VENDOBS", QStringLiteral("PAGAR NA ENTREGA")}}};
        Db::Pendente p;
        p.oQue = QStringLiteral("a observação da venda");
        p.enviado = linha.enviado;
        p.documento = QStringLiteral("venda 15");
        p.leitura = linha;
        Db::PendenteGuardar(QStringLiteral("venda|2|15"), p);
        Db::DiarioRecarregar();   // the program started again

        t.ini("[Inicio]\nParametroInicial=1\n");
        t.db.on("from USUARIO where USUCOD=").row({"VEND"}, {5});
        t.db.proc(kConfig).outputs({{"N04", "S"}});
        if (!servidorResponde) t.db.on("/*conferencia*/").error("deadlock").once();
        Sessao.UsuarioNome = ParametroMontar(7, 2, "MARIA");
        t.f().FormShow();

        EXPECT_TRUE(Venda.TelaIniciada);
        EXPECT_TRUE(t.f().cxPageControl2->isEnabled());
        const std::optional<Db::Pendente> depois = Db::PendenteLer(QStringLiteral("venda|2|15"));
        ASSERT_TRUE(depois.has_value());
        // This is the text the operator sees for a recorded earlier operation, built from the
        // operation's description and its document.
        const QString contado = Db::MensagemAnterior("a observação da venda", "venda 15", true);
        if (servidorResponde) {
            // A settled outcome is stored in achada with gravada set. An unsettled one leaves
            // achada empty, and the entry stays pending.
            ASSERT_TRUE(depois->achada.has_value());
            EXPECT_TRUE(depois->achada->gravada);
            EXPECT_TRUE(t.operador.texts().join('|').contains(contado)) << t.operador.texts().join('|').toStdString();
        } else {
            EXPECT_FALSE(depois->achada.has_value());
            EXPECT_FALSE(t.operador.texts().join('|').contains(contado));
        }
        // A second show asks and tells nothing again.
        const qsizetype ditas = t.operador.texts().size();
        t.f().FormShow();
        EXPECT_EQ(t.operador.texts().size(), ditas);
        // The journal is closed and cleared so the next pass of the loop starts from an empty
        // journal.
        Db::DiarioFechar();
        Db::PendentesLimpar();
    }
}

// A future delivery's papers a stopped program left owed on the workstation
// (the printer had failed; the delivery's number kept): the counter's start
// prints them once, the delivery document and the receipt under that number,
// without the delivery's dialog; the next start prints nothing.
TEST(PrincipalInicio, TheStartPrintsTheFutureDeliveryPapersAStoppedProgramOwed)
{
    TelaVenda t;
    ModuloGlobal<TDMPrint> impressao{DMPrint};
    QTemporaryDir pasta;
    Db::DiarioAbrir(pasta.filePath("Pendencias.json"));
    // These stubs give the delivery's printing its rows: order 7 of type ENTREGA FUTURA for client
    // 88, with a seller flag set.
    t.db.on("INDCLI").rows({"VENDEDOR", "INDCLI", "INDICADOR", "INFDESAV", "MARCA", "IMAGEM"}, {{"S", "N", "N", "N", "N", QVariant()}});
    t.db.on("VENDSTAT='S'").rows({"PEDIDO", "ORCASN", "VALDESCADI", "SAIDVALDESC", "QVIAS", "TIPSAIDNOME", "MAQCOD", "CLIECODIGO"},
                                 {{7, "N", "0", "0", 1, "ENTREGA FUTURA", QVariant(), 88}});
    QStringList papeis;
    // Each print dialog records the order number it prints under and is rejected. The list
    // therefore shows one entry per paper.
    t.operador.onModal("TFrm_Imp_Padrao_Geral", [&papeis](QDialog&) {
        papeis << ImpParam.ImpPedido;
        return int(QDialog::Rejected);
    });
    // The program that stopped owing them, on this database.
    t.iniciar();
    // Stores one owed step of the delivery kind: company 2, order 1501, number 7, and one line of
    // 2.000 units of item 789.
    ASSERT_TRUE(PassosDevidos::Guardar({kPassoEntrega, Db::Registro(kPassoEntrega, {QStringLiteral("5f0c")}),
                                        {{"EMPRESA", 2}, {"PEDIDO", 1501}, {"NUMERO", 7}, {"CLIENTE", "1"}, {"TIPO", "ENTREGA FUTURA"},
                                         {"RETIRADO", "ANA"}, {"OBS", ""},
                                         {"LINHAS", QVariantList{QVariant(QVariantList{"789", "CIMENTO 50KG", "2.000", "SC"})}}}}));
    // Storing the step prints nothing by itself; only a start pays it.
    ASSERT_TRUE(papeis.isEmpty());

    // Started again, twice: printed at the first only.
    for (const char* vez : {"first start", "second start"}) {
        SCOPED_TRACE(vez);
        // Restarting the screen and reloading the journal stands for the program being run again
        // on the same database.
        t.reiniciar();
        Db::DiarioRecarregar();
        t.iniciar();
        EXPECT_TRUE(Venda.TelaIniciada);
        // The list is not cleared between passes. Two entries at the second check therefore prove
        // the second start printed nothing: the delivery document and the receipt both come from
        // the first start, under number 7.
        EXPECT_EQ(papeis, (QStringList{"7", "7"})) << t.operador.texts().join('|').toStdString();
        // The lookup of delivery 7 of company 2 is expected once at both checks, as the papers
        // are.
        EXPECT_EQ(t.db.callsWith("SELECT @PED=7,@EMP=2").size(), 1u);
        // The owed step is removed once its papers are printed, which is what keeps the second
        // start silent.
        EXPECT_TRUE(PassosDevidos::Listar(kPassoEntrega).empty());
    }
    Db::DiarioFechar();
    Db::PendentesLimpar();
}

TEST(PrincipalInicio, ParameterNotAcceptedOpensTheLoginDialog)
{
    // usuarioExiste stubs the user row. consultaUsuario says whether the start should reach the
    // user query at all. When it does not, the parameter was refused before any statement.
    struct Caso {
        const char* nome;
        QString ini;
        QString parametro;
        bool usuarioExiste;
        bool consultaUsuario;
    };
    const std::vector<Caso> casos = {
        {"sem chave no ini", "", ParametroMontar(7, 2, "MARIA"), true, false},
        {"chave desligada", "[Inicio]\nParametroInicial=0\n", ParametroMontar(7, 2, "MARIA"), true, false},
        {"usuario e nome nao conferem", "[Inicio]\nParametroInicial=1\n", ParametroMontar(7, 2, "D'Ávila"), false, true},
        {"codigo que nao e numero", "[Inicio]\nParametroInicial=1\n", "00000000X70000000002MARIA", true, false},
        {"sem parametro", "[Inicio]\nParametroInicial=1\n", "", true, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TelaVenda t;
        t.ini(c.ini);
        if (c.usuarioExiste) t.db.on("from USUARIO where USUCOD=").row({"VEND"}, {5});
        t.loginResponder(3, "JOSE");
        Sessao.UsuarioNome = c.parametro;
        t.f().FormShow();

        ASSERT_EQ(t.operador.dialogs().size(), 1u);
        EXPECT_EQ(t.operador.dialogs()[0], "TFLogin");
        const auto u = t.db.callsWith("from USUARIO where USUCOD=");
        EXPECT_EQ(u.size(), c.consultaUsuario ? 1u : 0u);
        // The apostrophe in the name is doubled in the SQL, so it cannot end the string literal.
        if (c.consultaUsuario) EXPECT_TRUE(u[0].contains("USUARIO='D''Ávila'"));
        // Without an accepted parameter, the start falls back to the lowest company code, and
        // EmpresaInicial stays 0.
        EXPECT_EQ(t.db.callsWith("SELECT MIN(EMPCODIGO)").size(), 1u);
        EXPECT_EQ(Venda.EmpresaInicial, 0);
        EXPECT_EQ(Sessao.UsuarioCodigo, 3);
        EXPECT_EQ(t.f().Label2->text(), "JOSE");
        EXPECT_EQ(Sessao.EmpresaCodigo, 2);   // the user's primary shop
    }
}

TEST(PrincipalInicio, LoginNotDoneStopsTheStartUpSilently)
{
    TelaVenda t;
    // A login that returns user 0 counts as not done.
    t.loginResponder(0, {});
    // Protegido reports false when the call was stopped. Here no message comes with it, and the
    // configuration procedure is never reached.
    EXPECT_FALSE(ui::Protegido([&] { t.f().FormShow(); }));
    EXPECT_TRUE(t.operador.messages().empty());
    EXPECT_TRUE(t.db.callsTo(kConfig).empty());
    EXPECT_FALSE(Venda.TelaIniciada);
    EXPECT_FALSE(t.f().TimerAtualEmp.isActive());
}

TEST(PrincipalInicio, ServerErrorShowsTheExceptionBox)
{
    TelaVenda t;
    t.loginResponder(3, "JOSE");
    // The procedure's error stops FormShow. Its text reaches the operator in exactly one message,
    // and the company timer is never started.
    t.db.proc(kConfig).error("Falha no servidor");
    EXPECT_FALSE(ui::Protegido([&] { t.f().FormShow(); }));
    ASSERT_EQ(t.operador.messages().size(), 1u);
    EXPECT_TRUE(t.operador.last().contains("Falha no servidor"));
    EXPECT_FALSE(t.f().TimerAtualEmp.isActive());
}

TEST(PrincipalInicio, TerminalFileGivesTheTerminalNumber)
{
    TelaVenda t;
    t.loginResponder(3, "JOSE");
    // Paths::raizWindows maps the C drive to a folder, where the ConfTerminal file is written.
    QDir().mkpath(Paths::raizWindows() + "/C");
    QFile f(Paths::caminhoWindows("C:\\ConfTerminal.sys"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The key is found whatever its letter case, and the other keys are ignored:
    // "c:\confterminal=12" gives terminal 12.
    f.write("Outro=3\r\nc:\\confterminal=12\r\n");
    f.close();
    t.f().FormShow();
    EXPECT_EQ(Sessao.TerminalNumero, 12);
    EXPECT_TRUE(t.f().StatusTerminal->text().contains("12"));

    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("C:\\ConfTerminal=doze\r\n");
    f.close();
    // A value that is not a number throws, while a missing file falls back to terminal 1.
    EXPECT_THROW(TerminalNumeroLer(f.fileName()), std::exception);
    EXPECT_EQ(TerminalNumeroLer(Paths::raizWindows() + "/C/naoexiste.sys"), 1);
}

TEST(PrincipalInicio, WorkstationOptionsShapeTheScreen)
{
    TelaVenda t;
    // With no option keys in the ini, transfers, the delivery address, seller-client and the total
    // change are on; the rest are off.
    const OpcoesEstacao padrao = OpcoesIniLer(Paths::iniPrograma());
    EXPECT_TRUE(padrao.OpcaoTransferencias && padrao.EnderecoEntregaVisivel && padrao.OpcaoVendedorCliente && padrao.AltTotal);
    EXPECT_FALSE(padrao.OpcaoExclVendP || padrao.CalculoJurosVisivel || padrao.OpcaoPagAut);
    EXPECT_EQ(padrao.IndicadorTitulo, "Indicador");

    // TRANSF=0 turns transfers off and EndEtreg=0 hides the address layout. DescInd renames the
    // indicator label, CalculoJur=1 shows the instalment button and PagAut=1 sets automatic
    // payment.
    t.ini("[telas]\nTRANSF=0\nEndEtreg=0\nDescInd=Arquiteto\n[Conf]\nCalculoJur=1\nPagAut=1\n");
    t.f().OpcoesIniLer();
    EXPECT_FALSE(Venda.Opcoes.OpcaoTransferencias);
    EXPECT_TRUE(Venda.Opcoes.OpcaoPagAut);
    EXPECT_TRUE(t.f().dxLayoutEndereco->isHidden());
    EXPECT_EQ(t.f().LIndicador->text(), "Arquiteto");
    EXPECT_FALSE(t.f().SBCalcParcel->isHidden());
}

TEST(PrincipalParametros, SwitchesChangeWhatTheScreenShows)
{
    struct Caso {
        const char* nome;
        std::map<QString, QVariant> chaves;
        std::function<bool(TFPrincipal&)> efeito;
    };
    // Each case names the parameter code and the column that carries it. A fresh screen loads the
    // company's settings with only that column given, then checks one visible effect.
    const std::vector<Caso> casos = {
        {"119 = 4: preços com quatro casas", {{"QTDCASA", 4}},
         [](TFPrincipal& f) {
             // QTDCASA 4 gives four decimals to the price edit and to grid column 7. 3 gives
             // three, and 7, which is neither, falls back to two with the format "#,##0.00".
             return f.Edit3->property("casas").toInt() == 4 && f.cxGrid2TableView1->casas(7) == 4
                 && Venda.Param.FormatoPreco == "#,####0.0000" && f.Edit3->property("formato") == "R$ ,0.0000;-R$ ,0.0000";
         }},
        {"119 = 3", {{"QTDCASA", 3}}, [](TFPrincipal& f) { return f.cxGrid2TableView1->casas(7) == 3; }},
        {"119 = 7: duas casas", {{"QTDCASA", 7}},
         [](TFPrincipal& f) { return f.cxGrid2TableView1->casas(7) == 2 && Venda.Param.FormatoPreco == "#,##0.00"; }},
        {"96 esconde os estoques", {{"EstoqVis", "S"}}, [](TFPrincipal& f) { return f.BBVisuEstoque->isHidden(); }},
        {"272 mostra o caixa", {{"CAIXA", "S"}},
         [](TFPrincipal& f) {
             // A widget placed on a toolbar is shown or hidden through its QAction. The test
             // therefore looks up the action that holds SBCaixa.
             for (QAction* a : f.dxBarManager1Bar1->actions())
                 if (f.dxBarManager1Bar1->widgetForAction(a) == f.SBCaixa) return a->isVisible();
             return false;
         }},
        {"292 mostra o valor de entrega", {{"ENTREGA", "S"}}, [](TFPrincipal& f) { return !f.dxLayoutEntrega->isHidden(); }},
        {"329 esconde retirado por", {{"RETIRAPOR", "N"}}, [](TFPrincipal& f) { return f.dxLayoutRetirado->isHidden(); }},
        {"343 trava a quantidade", {{"ALTQTD", "N"}}, [](TFPrincipal& f) { return !f.Edit2->isEnabled(); }},
        {"342 trava o preço", {{"ALTVLR", "N"}}, [](TFPrincipal& f) { return !f.dxLayoutControl1Group6->isEnabled(); }},
        {"244 mostra escolher cor", {{"TINTOMET", "S"}}, [](TFPrincipal& f) { return !f.Edit1Cor->isHidden(); }},
        {"340 mostra o indicador", {{"INDICADOR", "S"}}, [](TFPrincipal& f) { return !f.dxLayoutIndicador->isHidden(); }},
        {"337 mostra a margem", {{"MARGEM", "S"}},
         [](TFPrincipal& f) { return !f.dxLayoutMargem->isHidden() && !f.cxGrid2->isColumnHidden(13); }},
        {"367 mostra os impostos", {{"TotImposto", "S"}},
         [](TFPrincipal& f) {
             // With parameter 367 the TotalImpostos row shows, grid 1 is 200 high and grid 5 is
             // 257. Without it, the row is gone and grid 1 is 175.
             return f.cxVerticalGrid1->linhaVisivel("TotalImpostos") && f.cxVerticalGrid1->height() == 200
                 && f.cxVerticalGrid5->height() == 257;
         }},
        {"sem 367 os impostos somem", {},
         [](TFPrincipal& f) { return !f.cxVerticalGrid1->linhaVisivel("TotalImpostos") && f.cxVerticalGrid1->height() == 175; }},
        {"PESQCLIK S", {{"PESQCLIK", "S"}},
         [](TFPrincipal& f) { return f.dxLayoutControl1Item2->text() == "Cliente (Pesquisar por Nome, CPF, CNPJ, Fone)"; }},
        {"PESQCLIK N", {},
         [](TFPrincipal& f) {
             // With PESQCLIK absent, the client label carries the longer text that asks for ENTER
             // to search.
             return f.dxLayoutControl1Item2->text() == "Cliente(Pesquisar por Nome,CPF,CNPJ,Fone) precione \"ENTER\" p/ pesquisar";
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TelaVenda t;
        Sessao.EmpresaCodigo = 2;
        t.chaves(c.chaves);
        t.f().ParametrosEmpresaCarregar();
        EXPECT_TRUE(c.efeito(t.f()));
        EXPECT_TRUE(t.operador.messages().empty());
    }
}

TEST(PrincipalParametros, CompanyRowAndLockModeAreRead)
{
    TelaVenda t;
    Sessao.EmpresaCodigo = 2;
    // TRAVCODPAGSN "S" with TRAVCODPAG 1 sets lock mode 2, and TIPCLIVEN is kept as the text
    // "1,2".
    t.chaves({{"TRAVCODPAGSN", "S"}, {"TRAVCODPAG", 1}, {"TIPCLIVEN", "1,2"}});
    t.f().ParametrosEmpresaCarregar();
    EXPECT_EQ(Venda.Param.ParamNFImp, 65);
    EXPECT_EQ(Venda.Param.ParamLogoff, "N");
    EXPECT_EQ(Venda.Param.EmpRegiao, "3");
    EXPECT_EQ(Venda.Param.VendaDeposito, "1");
    EXPECT_EQ(Venda.Param.CondicaoTravaModo, 2);
    EXPECT_EQ(Venda.Param.ParamTipCliVen, "1,2");
    // The settings are read in one batch. It declares @EMP with the session's company, then reads
    // each parameter as a named column by its code.
    const QString lote = t.db.callsWith("FROM PARAMPROG WHERE EMPCODIGO=@EMP").at(0).sql;
    EXPECT_TRUE(lote.startsWith("DECLARE @EMP INT =2\n"));
    // Code 119 counts only when enabled, with 0 as the fallback; code 329 falls back to 'S'.
    EXPECT_TRUE(lote.contains("CODIGO=119 and ABILIT='S'),0) QTDCASA"));
    EXPECT_TRUE(lote.contains("CODIGO=329),'S') RETIRAPOR"));

    struct Trava { QString abilit; int valor; int modo; };
    // Lock modes: "S" with 1 gives 2, and "S" with any other value seen here (0 or 3) gives 1. "N"
    // with 3 gives 3, and "N" with 1 or 0 gives 0.
    for (const Trava& c : std::vector<Trava>{{"S", 1, 2}, {"S", 0, 1}, {"S", 3, 1}, {"N", 3, 3}, {"N", 1, 0}, {"N", 0, 0}})
        EXPECT_EQ(CondicaoTravaModoCalcular(c.abilit, c.valor), c.modo) << c.abilit.toStdString() << c.valor;
}

TEST(PrincipalParametros, ChoosingAnotherShopReloadsOnlyWithoutAnOpenSale)
{
    TelaVenda t;
    t.loginResponder(3, "JOSE");
    t.f().FormShow();
    TimerDisparar(&t.f().TimerAtualEmp);
    ASSERT_EQ(t.db.callsWith("FROM PARAMPROG WHERE EMPCODIGO=@EMP").size(), 1u);
    // Calls are cleared so only the shop change's statements are counted below.
    t.db.clearCalls();

    t.db.on("SELECT EMPCODIGO FROM EMPRESA WHERE EMPFANTASIA=").row({"EMPCODIGO"}, {3});
    // Choosing the shop by its display name makes the screen look up its code by that name, with
    // the quote doubled. The session moves to company 3, then the settings and the user's company
    // row for 3 are read once each.
    t.f().cxCBLoja->setCurrentText("LOJA D'OESTE");
    TimerDisparar(&t.f().TimerAtualEmp);
    const auto busca = t.db.callsWith("SELECT EMPCODIGO FROM EMPRESA WHERE EMPFANTASIA=");
    ASSERT_EQ(busca.size(), 1u);
    EXPECT_TRUE(busca[0].contains("EMPFANTASIA='LOJA D''OESTE'"));
    EXPECT_EQ(Sessao.EmpresaCodigo, 3);
    EXPECT_EQ(t.db.callsWith("FROM PARAMPROG WHERE EMPCODIGO=@EMP").size(), 1u);
    EXPECT_EQ(t.db.callsWith("where E.EMPCODIGO=3").size(), 1u);

    // With a sale open the choice waits.
    t.db.clearCalls();
    // An open sale blocks the change: the timer does not start, no lookup or settings load runs,
    // and the session stays on company 3.
    Venda.VendaAberta = true;
    t.f().cxCBLoja->setCurrentText("LOJA CENTRO");
    EXPECT_FALSE(t.f().TimerAtualEmp.isActive());
    EXPECT_TRUE(t.db.callsWith("EMPFANTASIA=").empty());
    EXPECT_TRUE(t.db.callsWith("FROM PARAMPROG WHERE EMPCODIGO=@EMP").empty());
    EXPECT_EQ(Sessao.EmpresaCodigo, 3);
}

TEST(PrincipalTimers, OpenSaleSignalGoesOutUntilTheSaleCloses)
{
    TelaVenda t;
    Sessao.EmpresaCodigo = 2;
    Sessao.UsuarioCodigo = 7;
    Sessao.VendaPedido = "1500";
    // The open-sale signal repeats every 25 seconds.
    EXPECT_EQ(t.f().TimerAterar.interval(), 25000);
    t.f().VendaAbertaMarcar(true);
    auto calls = t.db.callsTo("VENDA_ALTERAR");
    ASSERT_EQ(calls.size(), 1u);   // at once
    // The order code 1500 comes from the session's text field, sent as a number along with the
    // company, the user and type "R".
    EXPECT_EQ(calls[0].input("COD").toInt(), 1500);
    EXPECT_EQ(calls[0].input("EMP").toInt(), 2);
    EXPECT_EQ(calls[0].input("USU").toInt(), 7);
    EXPECT_EQ(calls[0].input("TIP").toString(), "R");
    EXPECT_TRUE(t.f().TimerAterar.isActive());

    for (int i = 0; i < 2; ++i) TimerDisparar(&t.f().TimerAterar);
    // One call at the mark plus one per tick: 1 + 2 = 3.
    EXPECT_EQ(t.db.callsTo("VENDA_ALTERAR").size(), 3u);
    EXPECT_TRUE(t.f().TimerAterar.isActive());

    t.f().VendaAbertaMarcar(false);
    EXPECT_FALSE(t.f().TimerAterar.isActive());

    // A failing signal shows the exception box, the sale is marked open all
    // the same, and the timer keeps firing.
    t.db.proc("VENDA_ALTERAR").error("Deadlock");
    // Protegido returns true because VendaAbertaMarcar shows the error itself and still completes.
    EXPECT_TRUE(ui::Protegido([&] { t.f().VendaAbertaMarcar(true); }));
    EXPECT_TRUE(t.operador.last().contains("Deadlock"));
    EXPECT_TRUE(Venda.VendaAberta);
    EXPECT_TRUE(t.f().TimerAterar.isActive());
    // Marking the sale closed stops the timer before the test ends.
    t.f().VendaAbertaMarcar(false);
}

TEST(PrincipalTimers, IntervalsAndOneShotRules)
{
    TelaVenda t;
    TFPrincipal& f = t.f();
    struct Caso { QTimer* timer; int intervalo; bool ativo; };
    // Only TCorMensagem and TimerEntrega run from construction; each other timer stays idle until
    // something starts it.
    for (const Caso& c : std::vector<Caso>{{&f.TimerAtualEmp, 300, false}, {&f.Timer7, 1000, false}, {&f.Timer8, 1000, false},
                                           {&f.TCorMensagem, 100, true}, {&f.Timer3, 1000, false}, {&f.TimerAterar, 25000, false},
                                           {&f.Timer4, 90000, false}, {&f.Timer6, 3000, false}, {&f.TimerEntrega, 60000, true},
                                           {&f.TimerEntregaB, 1000, false}, {&f.TimerListClient, 500, false},
                                           {&f.TimerListProd, 500, false}, {&f.TimerAtexe, 1000, false}}) {
        SCOPED_TRACE(c.timer->objectName().toStdString());
        EXPECT_EQ(c.timer->interval(), c.intervalo);
        EXPECT_EQ(c.timer->isActive(), c.ativo);
    }
    // The form's creation ran no statement.
    EXPECT_TRUE(t.db.calls().empty());

    // One-shot timers run their hook once.
    int scripts = 0;
    // ScriptsAtualizarIniciar is the hook Timer8 runs. Counting its calls shows one firing runs it
    // once and leaves the timer stopped.
    f.ScriptsAtualizarIniciar = [&] { ++scripts; };
    f.Timer8.start();
    TimerDisparar(&f.Timer8);
    EXPECT_EQ(scripts, 1);
    EXPECT_FALSE(f.Timer8.isActive());

    // The agenda blink alternates its image.
    EXPECT_EQ(AgendaImagemAlternar(0), 1);
    EXPECT_EQ(AgendaImagemAlternar(1), 0);
    EXPECT_EQ(AgendaImagemAlternar(5), 0);
}

TEST(PrincipalTimers, TransferCountersWaitWhileASaleIsOpen)
{
    TelaVenda t;
    Venda.VendaAberta = true;
    // An open sale counts nothing.
    EXPECT_EQ(TransferenciaContagemDecidir(), TransferenciaContagem::Nenhuma);
    Venda.VendaAberta = false;
    Venda.Param.VendaDeposito.clear();
    // With no sale open and no deposit set, the decision sends and fills the deposit with "1".
    // With TransferenciaModo "R" it receives instead.
    EXPECT_EQ(TransferenciaContagemDecidir(), TransferenciaContagem::Enviar);
    EXPECT_EQ(Venda.Param.VendaDeposito, "1");
    Venda.TransferenciaModo = "R";
    EXPECT_EQ(TransferenciaContagemDecidir(), TransferenciaContagem::Receber);

    int atualizou = 0;
    t.f().TransferenciasAtualizar = [&] { ++atualizou; };
    Venda.VendaAberta = true;
    t.f().Timer4.start();
    // While a sale is open the tick skips the refresh and keeps the timer running. Once the sale
    // is closed, a tick refreshes once and stops the timer.
    t.f().Timer4Timer();
    EXPECT_EQ(atualizou, 0);
    EXPECT_TRUE(t.f().Timer4.isActive());
    Venda.VendaAberta = false;
    t.f().Timer4Timer();
    EXPECT_EQ(atualizou, 1);
    EXPECT_FALSE(t.f().Timer4.isActive());
}

TEST(PrincipalTimers, PromotionsCheck)
{
    TelaVenda t;
    Sessao.EmpresaCodigo = 2;
    int incluiu = 0;
    t.f().ProdutoIncluir = [&] { ++incluiu; };

    // With no CONF row returned, no promotion is in force and no dialog opens. The query is
    // limited to company 2 with CONFSN='S'.
    t.f().PromocaoVerificar();   // no promotion in force
    EXPECT_TRUE(t.operador.dialogs().empty());
    const auto q = t.db.callsWith("SELECT @CONF AS CONF");
    ASSERT_EQ(q.size(), 1u);
    EXPECT_TRUE(q[0].contains("EMPCOD=2 and CONFSN='S'"));

    t.db.on("SELECT @CONF AS CONF").row({"CONF"}, {"S"});
    // The promotion dialog stands in for an operator choosing a product. Its code goes to Edit1,
    // and ProdutoIncluir runs once.
    t.operador.onModal("TFPromocao", [](QDialog&) {
        Promocao.PromocaoSelecionou = true;
        Promocao.PromocaoProduto = "7891234567890";
        return 1;
    });
    t.f().PromocaoVerificar();
    ASSERT_EQ(t.operador.dialogs().size(), 1u);
    EXPECT_EQ(t.f().Edit1->text(), "7891234567890");
    EXPECT_EQ(incluiu, 1);

    t.db.on("SELECT @CONF AS CONF").error("Timeout");
    // A failing query stops the check before any dialog, so the count stays at one, and the
    // error's text reaches the operator.
    EXPECT_FALSE(ui::Protegido([&] { t.f().PromocaoVerificar(); }));
    EXPECT_EQ(t.operador.dialogs().size(), 1u);
    EXPECT_TRUE(t.operador.last().contains("Timeout"));
}

TEST(PrincipalTeclado, KeyMapPerPage)
{
    using A = AcaoTecla;
    using P = PaginaVenda;
    struct Caso { P pagina; int tecla; Qt::KeyboardModifiers mod; std::vector<A> acoes; };
    // A key maps to a list of actions, run in order, and the list may be empty. F5 on the payment
    // page saves and then shows the items, while F11 on the items page cancels and then searches
    // products. The same key differs by page: Alt+P is a price lookup on items but focuses the
    // payment form on payment, and a plain P does nothing.
    const std::vector<Caso> casos = {
        {P::Itens, Qt::Key_F1, {}, {A::Observacao}},
        {P::Itens, Qt::Key_F3, {}, {A::ItensExcluir}},
        {P::Itens, Qt::Key_F5, {}, {A::VendasPesquisar}},
        {P::Pagamento, Qt::Key_F5, {}, {A::PagamentoGravar, A::ItensMostrar}},
        {P::Verificacao, Qt::Key_F5, {}, {}},
        {P::Itens, Qt::Key_F9, {}, {}},
        {P::Verificacao, Qt::Key_F9, {}, {A::PagamentoRetornar}},
        {P::Itens, Qt::Key_F10, {}, {A::Avancar}},
        {P::Pagamento, Qt::Key_F10, {}, {A::PagamentoConfirmar}},
        {P::Verificacao, Qt::Key_F10, {}, {A::VerificacaoConfirmar}},
        {P::Itens, Qt::Key_F11, {}, {A::VendaCancelar, A::ProdutoPesquisar}},
        {P::Pagamento, Qt::Key_F11, {}, {A::VendaCancelar}},
        {P::Verificacao, Qt::Key_F11, {}, {A::VendaCancelar}},
        {P::Itens, Qt::Key_F12, {}, {A::Logoff}},
        {P::Itens, Qt::Key_P, Qt::AltModifier, {A::PrecoConsultar}},
        {P::Itens, Qt::Key_Q, Qt::AltModifier, {A::Quantidade}},
        {P::Itens, Qt::Key_P, {}, {}},
        {P::Pagamento, Qt::Key_P, Qt::AltModifier, {A::FormaEntradaFoco}},
        {P::Pagamento, Qt::Key_T, Qt::AltModifier, {A::ValorPagamentoFoco}},
        {P::Pagamento, Qt::Key_X, Qt::AltModifier, {}},
        {P::Verificacao, Qt::Key_C, Qt::AltModifier, {}},
    };
    for (const Caso& c : casos) EXPECT_EQ(TeclaMapear(c.pagina, c.tecla, c.mod), c.acoes) << int(c.pagina) << " " << c.tecla;
}

TEST(PrincipalTeclado, KeysReachTheirHandlersFromAnyFieldOfThePage)
{
    TelaVenda t;
    TFPrincipal& f = t.f();
    std::vector<AcaoTecla> feitas;
    for (AcaoTecla a : {AcaoTecla::VendaCancelar, AcaoTecla::ProdutoPesquisar, AcaoTecla::PrecoConsultar, AcaoTecla::Avancar,
                        AcaoTecla::PagamentoConfirmar, AcaoTecla::VerificacaoConfirmar, AcaoTecla::FormaEntradaFoco})
        f.acaoRegistrar(a, [&feitas, a] { feitas.push_back(a); });
    auto tecla = [](QWidget* w, int k, Qt::KeyboardModifiers m = {}) {
        QKeyEvent e(QEvent::KeyPress, k, m);
        QApplication::sendEvent(w, &e);
        return e.isAccepted();
    };
    // Keys are sent to child fields, not to the form, so they must reach the page's handlers from
    // wherever the focus is.
    tecla(f.Edit1, Qt::Key_P, Qt::AltModifier);
    tecla(f.ComboBox2, Qt::Key_F11);
    tecla(f.cxGrid2, Qt::Key_F10);
    // F11 on the items page yields both cancel and product search, as the key map lists.
    EXPECT_EQ(feitas, (std::vector<AcaoTecla>{AcaoTecla::PrecoConsultar, AcaoTecla::VendaCancelar, AcaoTecla::ProdutoPesquisar,
                                              AcaoTecla::Avancar}));

    feitas.clear();
    f.cxPageControl2->setCurrentWidget(f.cxTabSheet4);
    tecla(f.cxButtonEdit1, Qt::Key_F11);   // the cancel alone, once
    tecla(f.cxComboBox3, Qt::Key_F10);
    tecla(f.cxMemo3, Qt::Key_P, Qt::AltModifier);
    f.cxPageControl2->setCurrentWidget(f.cxTabSheet5);
    // On the verification page, F10 runs VerificacaoConfirmar, not the payment page's confirm.
    tecla(f.cxGrid4, Qt::Key_F10);
    EXPECT_EQ(feitas, (std::vector<AcaoTecla>{AcaoTecla::VendaCancelar, AcaoTecla::PagamentoConfirmar,
                                              AcaoTecla::FormaEntradaFoco, AcaoTecla::VerificacaoConfirmar}));

    // No button of the screen carries a mnemonic that could take Alt + letter.
    for (QPushButton* b : f.findChildren<QPushButton*>()) EXPECT_FALSE(b->text().contains('&')) << b->text().toStdString();
    for (QToolButton* b : f.findChildren<QToolButton*>()) EXPECT_FALSE(b->text().contains('&')) << b->text().toStdString();
}

TEST(PrincipalInicio, TransferActionNeedsASecondUserOfTheShop)
{
    struct Caso {
        const char* nome;
        bool autenticou;
        QString loc;
        bool segue;
        QString mensagem;
    };
    // The second user must authenticate, then hold access to the current shop. If the shop's check
    // gives "N", a message with transfer 45 stops the action. If the dialog is cancelled, no query
    // runs and the action stops without a message.
    const std::vector<Caso> casos = {
        {"autorizado", true, "S", true, ""},
        {"sem acesso a loja", true, "N", false, QString::fromUtf8("O usuario não tem acesso a empresa da transferencia 45!")},
        {"cancelou", false, "S", false, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TelaVenda t;
        Sessao.EmpresaCodigo = 2;
        t.db.on("Select @LOC LOC").row({"LOC"}, {c.loc});
        t.operador.onModal("TFAltenticarUsu", [&c](QDialog&) {
            Autenticar.AutenticarOk = c.autenticou;
            // Authenticated user 9 is the one whose access to company 2 is checked and who is
            // recorded as the authorizer.
            Autenticar.AutenticarUsuario = c.autenticou ? 9 : 0;
            return c.autenticou ? 1 : 0;
        });
        EXPECT_EQ(ui::Protegido([&] { t.f().TransferenciaAutorizar("45"); }), c.segue);
        EXPECT_EQ(t.operador.last(), c.mensagem);
        const auto q = t.db.callsWith("Select @LOC LOC");
        EXPECT_EQ(q.size(), c.autenticou ? 1u : 0u);
        if (c.autenticou) {
            EXPECT_TRUE(q[0].contains("where USUCOD=9 and EMPCODIGO=2)"));
            EXPECT_EQ(Sessao.UsuarioAutorizador, "9");
        }
    }
}

// A start-up stopped by a server error leaves the counter closed: its pages
// and toolbar take nothing, every key says what failed, nothing reaches the
// server (no sale with company or user 0), the deliveries wait for a session;
// F5 runs the start-up again and the counter opens in the user's shop.
TEST(PrincipalInicio, AStartUpThatStopsLeavesTheCounterClosedUntilF5StartsItAgain)
{
    struct Caso {
        const char* nome;
        const char* trecho;   // the statement the server refuses, once
        bool login;           // the login came before it
        bool sessao;          // the session was complete: F5 does not ask for the login again
    };
    // Each case fails one start-up step once. The login comes before the user's companies and the
    // sale configuration, and only the configuration step comes after a complete session.
    const Caso casos[] = {
        {"the first company", "SELECT MIN(EMPCODIGO)", false, false},
        {"the user's companies", "from EMPRESA E,USUARIO_EMPRESA UE", true, false},
        {"the sale configuration", "VENDA_CONFIGURA", true, true},
    };
    const QString fechado = QString::fromUtf8("O início do balcão não foi concluído: Servidor fora do ar\rTecle F5 para tentar de novo.");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TelaVenda t;
        TFPrincipal& f = t.f();
        t.vendaResponder();
        // Questions are answered yes, and the stubbed sale answers let a sale run once the counter
        // opens.
        t.operador.setDefaultAnswer(true);
        // once makes the step fail only at the first start, so the F5 retry succeeds.
        t.db.on(c.trecho).error("Servidor fora do ar").once();
        // The overdue deliveries' count, refused while the server is down.
        t.db.on("SELECT COUNT(PEDIDO) QTD").error("Servidor fora do ar");
        EXPECT_FALSE(ui::Protegido([&] { f.FormShow(); }));
        // The login dialog shows only when the failing step comes after it.
        EXPECT_EQ(t.operador.dialogs().size(), c.login ? 1u : 0u);
        EXPECT_EQ(t.operador.last(), "Servidor fora do ar");
        EXPECT_FALSE(Balcao.concluido);
        EXPECT_FALSE(f.cxPageControl2->isEnabled());
        EXPECT_FALSE(f.dxBarManager1Bar1->isEnabled());
        EXPECT_TRUE(f.StatusVenda->text().endsWith(QString::fromUtf8("(balcão fechado: tecle F5)"))) << f.StatusVenda->text().toStdString();

        // Keys on every page and the deliveries' tick: told, nothing sent.
        t.db.clearCalls();
        t.operador.clear();
        // The three keys, Alt+C and the deliveries' tick each yield one copy of the closed
        // message, four in all, and send no statement.
        for (int k : {Qt::Key_F10, Qt::Key_F11, Qt::Key_F8}) Tecla(f.Edit1, k);
        QKeyEvent altC(QEvent::KeyPress, Qt::Key_C, Qt::AltModifier);
        QApplication::sendEvent(f.ComboBox2, &altC);
        QMetaObject::invokeMethod(&f.TimerEntrega, "timeout");
        EXPECT_EQ(t.db.calls().size(), 0u) << t.db.calls()[0].sql.toStdString();
        EXPECT_EQ(t.operador.texts(), QStringList(4, fechado)) << t.operador.texts().join('|').toStdString();
        EXPECT_TRUE(t.operador.dialogs().empty());

        // F5: the start-up again, and the counter opens in the user's shop.
        t.operador.clear();
        Tecla(f.Edit1, Qt::Key_F5);
        ASSERT_TRUE(Balcao.concluido) << t.operador.texts().join('|').toStdString();
        EXPECT_TRUE(t.operador.texts().isEmpty()) << t.operador.texts().join('|').toStdString();
        // F5 asks for the login again only when the session was not complete before the failure.
        EXPECT_EQ(t.operador.dialogs(), c.sessao ? std::vector<QString>{} : std::vector<QString>{"TFLogin"});
        EXPECT_TRUE(f.cxPageControl2->isEnabled());
        EXPECT_TRUE(f.dxBarManager1Bar1->isEnabled());
        t.clienteEscolher("42", "MARIA");
        f.cxTextEdit2->setText("Maria");
        t.produtoDigitar("789");
        // The sale opens with company 2 and user 7, never with zeros left from the stopped start.
        ASSERT_EQ(t.db.callsTo("VENDA_INICIO").size(), 1u);
        EXPECT_EQ(t.db.callsTo("VENDA_INICIO")[0].input("EMP").toInt(), 2);
        EXPECT_EQ(t.db.callsTo("VENDA_INICIO")[0].input("USU").toInt(), 7);

        // With a session the deliveries are counted at every tick; a server
        // that keeps refusing is told once.
        t.operador.clear();
        for (int i = 0; i < 3; ++i) QMetaObject::invokeMethod(&f.TimerEntrega, "timeout");
        EXPECT_EQ(t.db.callsWith("SELECT COUNT(PEDIDO) QTD").size(), 3u);
        // Each of the three ticks runs the count, but the repeated refusal reaches the operator
        // once.
        EXPECT_EQ(t.operador.texts(), QStringList{"Servidor fora do ar"});
    }
}

// The company's sale settings load after the start-up: when it fails the
// counter closes as a stopped start-up does (never selling with the coupon,
// the checks and the decimals off), every key says so, and F5 opens it with
// the settings read.
TEST(PrincipalInicio, ASettingsLoadThatFailsLeavesTheCounterClosedUntilF5)
{
    TelaVenda t;
    TFPrincipal& f = t.f();
    t.vendaResponder();
    t.operador.setDefaultAnswer(true);
    t.ini("[Inicio]\nParametroInicial=1\n");
    t.db.on("from USUARIO where USUCOD=").row({"VEND"}, {5});
    // N04 "N" makes the client optional, so the sale below needs no further check.
    t.db.proc(QString::fromUtf8("VENDA_CONFIGURACÃO")).outputs({{"N04", "N"}});
    Sessao.UsuarioNome = ParametroMontar(7, 2, "MARIA");
    f.FormShow();
    ASSERT_TRUE(Balcao.concluido);
    ASSERT_TRUE(f.TimerAtualEmp.isActive());
    // The settings load fails once, when the timer fires after a start-up that was otherwise
    // complete.
    t.db.on("FROM PARAMPROG WHERE EMPCODIGO=@EMP").error("Servidor fora do ar").once();
    t.operador.clear();
    // Invoking timeout directly runs the timer's handler without waiting its 300 ms.
    QMetaObject::invokeMethod(&f.TimerAtualEmp, "timeout");
    EXPECT_FALSE(Balcao.concluido);
    EXPECT_TRUE(t.operador.last().contains(QString::fromUtf8("As configurações da empresa não puderam ser lidas: Servidor fora do ar")))
        << t.operador.texts().join('|').toStdString();
    EXPECT_FALSE(f.cxPageControl2->isEnabled());
    EXPECT_FALSE(f.dxBarManager1Bar1->isEnabled());
    EXPECT_TRUE(f.StatusVenda->text().endsWith(QString::fromUtf8("(balcão fechado: tecle F5)"))) << f.StatusVenda->text().toStdString();

    t.db.clearCalls();
    t.operador.clear();
    // A key while closed sends nothing. Its message names the unread settings as the reason.
    Tecla(f.Edit1, Qt::Key_F10);
    EXPECT_TRUE(t.db.calls().empty());
    EXPECT_TRUE(t.operador.last().startsWith(QString::fromUtf8("O início do balcão não foi concluído: as configurações da empresa não foram lidas")))
        << t.operador.texts().join('|').toStdString();

    // F5: the start-up again, then the settings load that now answers.
    t.operador.clear();
    Tecla(f.Edit1, Qt::Key_F5);
    // F5 runs the start-up again, which re-arms the settings timer. Firing it now loads the
    // settings and reopens the counter with the coupon setting read.
    ASSERT_TRUE(f.TimerAtualEmp.isActive()) << t.operador.texts().join('|').toStdString();
    QMetaObject::invokeMethod(&f.TimerAtualEmp, "timeout");
    EXPECT_TRUE(Balcao.concluido) << t.operador.texts().join('|').toStdString();
    EXPECT_TRUE(Venda.Param.ParamEmiteCupom);
    EXPECT_TRUE(f.cxPageControl2->isEnabled());
    t.clienteEscolher("42", "MARIA");
    f.cxTextEdit2->setText("Maria");
    t.produtoDigitar("789");
    EXPECT_EQ(t.db.callsTo("VENDA_INICIO").size(), 1u);
    // A loaded or opened sale keeps its shop.
    EXPECT_FALSE(f.cxCBLoja->isEnabled());
}

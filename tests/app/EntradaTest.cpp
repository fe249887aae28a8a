// The program entry: the main form first, then the data modules, and no
// statement before the main form is shown.
#include "app/Entrada.h"
#include "core/UAtualizacao.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/ULogin.h"
#include "customers/UPesqClie.h"
#include "finance/UCadCheq.h"
#include "platform/paths/Paths.h"
#include "sale/Principal.h"
#include "sale/UDMPE.h"
#include "sale/UVendaEstado.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/Relogio.h"
#include "tests/support/ScriptedResponder.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

TEST(Entrada, CreatesTheScreenAndModulesWithoutTouchingTheDatabase)
{
    QTemporaryDir pasta;
    Paths::definirPastaPrograma(pasta.path());
    FakeDatabase db;
    ScriptedResponder operador;
    SessaoReiniciar();
    VendaEstadoReiniciar();
    ProgramaCriar({"balcao", "00000000070000000002MARIA"});
    ASSERT_NE(FPrincipal, nullptr);
    EXPECT_NE(DM1, nullptr);
    EXPECT_EQ(FLogin, nullptr);   // made when first needed
    EXPECT_NE(DMPE, nullptr);
    EXPECT_EQ(FPrincipal->windowTitle(), QString::fromUtf8("Orçamento"));
    EXPECT_EQ(Sessao.UsuarioNome, "00000000070000000002MARIA");
    EXPECT_FALSE(Venda.TelaIniciada);
    EXPECT_EQ(Venda.AtualizaSqlVersao, "2");
    EXPECT_TRUE(db.calls().empty());
    // The cheque register's customer search is the registry's; it sets no picker mode.
    ASSERT_TRUE(CadCheqClientePesquisar);
    operador.onModal("TFPesqClie", [](QDialog&) {
        EXPECT_FALSE(PesqClie.PesqClieSelecao);
        PesqClie.PesqClieSelecionou = true;
        PesqClie.PesqClieCodigo = 42;
        return QDialog::Accepted;
    });
    EXPECT_EQ(CadCheqClientePesquisar(nullptr), std::optional<int>(42));
    operador.onModal("TFPesqClie", [](QDialog&) { return QDialog::Rejected; });
    EXPECT_EQ(CadCheqClientePesquisar(nullptr), std::nullopt);
    CadCheqClientePesquisar = nullptr;
    TFLogin& login = LoginFormulario();   // the start-up without a parameter, or a logoff
    EXPECT_EQ(&login, FLogin);
    EXPECT_EQ(&LoginFormulario(), &login);
    ProgramaLiberar();
    EXPECT_EQ(FPrincipal, nullptr);
    EXPECT_EQ(FLogin, nullptr);
    Paths::definirPastaPrograma(QString());
    SessaoReiniciar();
}

TEST(Entrada, WithoutConfigDbTheErrorComesBeforeTheWindowWhichClosesCleanly)
{
    QTemporaryDir pasta;   // a program folder without ConfigDB.ini
    Paths::definirPastaPrograma(pasta.path());
    Paths::definirRaizWindows(pasta.path() + "/raiz");
    ScriptedResponder operador;
    SessaoReiniciar();
    VendaEstadoReiniciar();
    ProgramaCriar({"balcao"});
    FPrincipal->Abrir();   // as main does
    EXPECT_FALSE(FPrincipal->isVisible());
    // The start-up runs at the first turn and the window comes after its
    // message; then the operator closes the window.
    bool visivel = false;
    QTimer::singleShot(1500, FPrincipal, [&visivel] {
        visivel = FPrincipal->isVisible();
        FPrincipal->close();
    });
    QTimer guarda;
    RelogioReal(guarda);
    guarda.setSingleShot(true);
    bool travou = false;
    QObject::connect(&guarda, &QTimer::timeout, [&travou] {
        travou = true;
        qApp->exit(1);
    });
    guarda.start(15000);
    const int r = qApp->exec();
    EXPECT_FALSE(travou);
    EXPECT_TRUE(visivel);
    EXPECT_EQ(r, 0);
    EXPECT_FALSE(FPrincipal->isVisible());
    ASSERT_FALSE(operador.messages().empty());
    EXPECT_EQ(operador.messages().front().icone, ui::Icone::Erro) << operador.texts().join('|').toStdString();
    // The first word the operator reads is which file is missing and how to write it.
    EXPECT_TRUE(operador.texts().front().startsWith(QString::fromUtf8("Arquivo de configuração do banco de dados não encontrado: ")
                                                    + pasta.filePath("ConfigDB.ini")))
        << operador.texts().front().toStdString();
    EXPECT_FALSE(Venda.TelaPronta && Sessao.LoginEfetuado);

    ProgramaLiberar();
    Paths::definirPastaPrograma(QString());
    Paths::definirRaizWindows(QString());
    SessaoReiniciar();
    VendaEstadoReiniciar();
}

TEST(Entrada, TheUpdateCheckReachesTheScreenThroughItsSignals)
{
    QTemporaryDir pasta;
    Paths::definirPastaPrograma(pasta.path());
    FakeDatabase db;
    ScriptedResponder operador;
    ProgramaCriar({"balcao"});
    EXPECT_TRUE(!FPrincipal->dxLayoutAtualiza || FPrincipal->dxLayoutAtualiza->isHidden());
    EXPECT_TRUE(FPrincipal->AtualizacaoIniciar && FPrincipal->ScriptsAtualizarIniciar && FPrincipal->AtualizadorExecutar
                && FPrincipal->EmpresaCarregada);
    emit AtualizacaoSinais()->faixaMostrar();
    ASSERT_NE(FPrincipal->dxLayoutAtualiza, nullptr);
    EXPECT_FALSE(FPrincipal->dxLayoutAtualiza->isHidden());
    EXPECT_EQ(FPrincipal->findChild<QLabel*>("PAtualiza"), FPrincipal->dxLayoutAtualiza);
    EXPECT_FALSE(FPrincipal->TimerAtexe.isActive());
    emit AtualizacaoSinais()->atualizadorAgendar();
    EXPECT_TRUE(FPrincipal->TimerAtexe.isActive());
    FPrincipal->TimerAtexe.stop();
    EXPECT_TRUE(db.calls().empty());
    ProgramaLiberar();
    Paths::definirPastaPrograma(QString());
}

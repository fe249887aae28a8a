// The program entry: the main form first, then the data modules, and no
// statement before the main form is shown.
#include "app/Entrada.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/ULogin.h"
#include "platform/paths/Paths.h"
#include "sale/Principal.h"
#include "sale/UDMPE.h"
#include "sale/UVendaEstado.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"

#include <QTemporaryDir>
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
    EXPECT_NE(FLogin, nullptr);
    EXPECT_NE(DMPE, nullptr);
    EXPECT_EQ(FPrincipal->windowTitle(), QString::fromUtf8("Orçamento"));
    EXPECT_EQ(Sessao.UsuarioNome, "00000000070000000002MARIA");
    EXPECT_FALSE(Venda.TelaIniciada);
    EXPECT_EQ(Venda.AtualizaSqlVersao, "2");
    EXPECT_TRUE(db.calls().empty());
    ProgramaLiberar();
    EXPECT_EQ(FPrincipal, nullptr);
    Paths::definirPastaPrograma(QString());
    SessaoReiniciar();
}

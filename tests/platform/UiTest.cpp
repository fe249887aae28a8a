#include "platform/ui/Ui.h"
#include "tests/support/ScriptedResponder.h"

#include <gtest/gtest.h>
#include <stdexcept>

TEST(Ui, GuardEndsOnlyTheEvent)
{
    ScriptedResponder r;
    EXPECT_FALSE(ui::Protegido([] { ui::Abortar(); }));
    EXPECT_TRUE(r.messages().empty());      // the silent abort says nothing

    EXPECT_FALSE(ui::Protegido([] { throw std::runtime_error("falhou a conexão"); }));
    ASSERT_EQ(r.messages().size(), 1u);
    EXPECT_EQ(r.messages()[0].icone, ui::Icone::Erro);
    EXPECT_EQ(r.last(), QString::fromUtf8("falhou a conexão"));

    int n = 0;
    EXPECT_TRUE(ui::Protegido([&] { ++n; }));
    EXPECT_EQ(n, 1);
}

TEST(Ui, QuestionsAreAnsweredFromTheScript)
{
    ScriptedResponder r;
    r.answer(false);
    EXPECT_FALSE(ui::Confirmar("Excluir?"));
    EXPECT_TRUE(ui::Confirmar("De novo?"));   // default answer
    EXPECT_EQ(r.questions().size(), 2u);
}

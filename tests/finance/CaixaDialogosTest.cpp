// The cash-register dialogs the sale screen opens, with their unit variables.
#include "core/UDM1.h"
#include "finance/UFechamentoCaixa.h"
#include "finance/URetiradaCaix.h"
#include "finance/UTransfCaixa.h"

#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"

#include <gtest/gtest.h>

TEST(CaixaDialogos, CaptionsAndClosingOutputs)
{
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    // The dialogs reach the data module through the global DM1, so it points at the local one for
    // the test and is set back to null at the end, before dm goes out of scope.
    DM1 = &dm;
    EXPECT_EQ(TFRetiradaCaix().windowTitle(), "Movimento do Caixa");
    EXPECT_EQ(TFTransfCaixa().windowTitle(), "Transferencia de Valor");

    FechamentoCaixaReiniciar();
    FechamentoCaixa.FechamentoConferido = true;
    FechamentoCaixa.FechamentoCodigo = "44";
    FechamentoCaixa.FechamentoValorContado = Money(150);
    TFFechamentoCaixa f;
    EXPECT_EQ(f.windowTitle(), "Fechamento de Caixa");
    // Showing the closing dialog is what resets its outputs: the values planted just above
    // (conferred, code 44, counted 150) come back as not conferred, code "0" and an empty text.
    f.show();
    EXPECT_FALSE(FechamentoCaixa.FechamentoConferido);
    EXPECT_EQ(FechamentoCaixa.FechamentoCodigo, "0");
    EXPECT_TRUE(FechamentoCaixa.FechamentoTexto.isEmpty());
    DM1 = nullptr;
}

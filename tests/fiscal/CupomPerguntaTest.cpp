// The coupon question on the real form: the user's shops, the working one
// preselected, and what it answers.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "fiscal/UCupomPergunta.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Each test starts from a reset session and question state, with user 9 and company 3 as the
// session's values; TearDown clears the global DM1 so it never points at this fixture's destroyed
// dm.
class CupomPerguntaTela : public ::testing::Test {
protected:
    void SetUp() override
    {
        SessaoReiniciar();
        CupomPerguntaReiniciar();
        DM1 = &dm;
        Sessao.UsuarioCodigo = 9;
        Sessao.EmpresaCodigo = 3;
    }
    void TearDown() override { DM1 = nullptr; }
    void lojas(const std::vector<QVariantList>& linhas)
    {
        // Scripts the answer to the user's shop query as rows of code, trading name and primary
        // flag; an empty list yields a result with no rows.
        db.on("from EMPRESA E,USUARIO_EMPRESA UE").rows({"EMPCODIGO", "EMPFANTASIA", "PRIMARIA"}, linhas);
    }
    // Opens the question as the sale screen does and lets f act on it.
    int abrir(const QString& modelo, const std::function<void(TFCupomPergunta&)>& f)
    {
        CupomPergunta.CupomPerguntaModelo = modelo;
        CupomPergunta.CupomPerguntaConfirmado = true;   // a stale answer
        // The responder intercepts the modal run by class name, shows the dialog so visibility
        // checks hold, lets f act on it and returns its result as the modal call's result.
        operador.onModal("TFCupomPergunta", [&](QDialog& d) {
            d.show();
            f(static_cast<TFCupomPergunta&>(d));
            return d.result();
        });
        TFCupomPergunta p;
        return ui::ModalExecutar(p);
    }
    static QComboBox* loja(QDialog& d) { return d.findChild<QComboBox*>("CBLoja"); }
    static void clicar(QDialog& d, const char* nome) { d.findChild<QPushButton*>(nome)->click(); }

    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
};

TEST_F(CupomPerguntaTela, LojaDeTrabalhoPreSelecionadaEConfirmada)
{
    // The session's company 3 is the middle row, also the one flagged 'S', so the expected
    // preselection is index 1, not the first row.
    lojas({{5, "AVENIDA", "N"}, {3, "CENTRO", "S"}, {8, "SHOPPING", "N"}});
    QString pergunta, selecionada;
    bool limpo = true;
    const int r = abrir("65", [&](TFCupomPergunta& d) {
        limpo = !CupomPergunta.CupomPerguntaConfirmado;
        pergunta = d.findChild<QLabel*>("LPergunta")->text();
        selecionada = loja(d)->currentText();
        EXPECT_FALSE(loja(d)->isEditable());
        clicar(d, "BBConfirmar");
    });
    EXPECT_TRUE(limpo);
    EXPECT_EQ(pergunta, "Deseja emitir o Cupom NFC-e da venda ");
    EXPECT_EQ(selecionada, "CENTRO");
    EXPECT_EQ(r, QDialog::Accepted);
    EXPECT_TRUE(CupomPergunta.CupomPerguntaConfirmado);
    // The answer is the chosen row's code as text, so row {3, "CENTRO"} gives "3".
    EXPECT_EQ(CupomPergunta.CupomPerguntaEmpresa, "3");
    const auto c = db.callsWith("USUARIO_EMPRESA");
    ASSERT_EQ(c.size(), 1u);
    EXPECT_TRUE(c[0].contains("where USUCOD=9 and UE.EMPCODIGO=E.EMPCODIGO Order by EMPFANTASIA"));
    // The shop is the chosen row's code: nothing is looked up again by name.
    EXPECT_TRUE(db.callsWith("WHERE EMPFANTASIA=").empty());
}

TEST_F(CupomPerguntaTela, OutraLojaEscolhidaOuPrimeiraQuandoSemAcesso)
{
    // No row has code 3 or the 'S' flag, so the combo stays on the first row, AVENIDA;
    // setCurrentIndex(1) then picks code 8, and the name with an apostrophe still resolves by its
    // row.
    lojas({{5, "AVENIDA", "N"}, {8, "SHOPPING D'OESTE", "N"}});
    QString selecionada, sat;
    abrir("59", [&](TFCupomPergunta& d) {
        selecionada = loja(d)->currentText();
        sat = d.findChild<QLabel*>("LPergunta")->text();
        loja(d)->setCurrentIndex(1);
        clicar(d, "BBConfirmar");
    });
    EXPECT_EQ(selecionada, "AVENIDA");
    EXPECT_EQ(sat, "Deseja emitir o Cupom SAT da venda ");
    EXPECT_TRUE(CupomPergunta.CupomPerguntaConfirmado);
    EXPECT_EQ(CupomPergunta.CupomPerguntaEmpresa, "8");
}

TEST_F(CupomPerguntaTela, SemLojaRecusaECancelarNaoConfirma)
{
    // With no shops, Confirm shows the single warning and the dialog stays visible; only Cancel
    // closes it.
    lojas({});
    abrir("65", [&](TFCupomPergunta& d) {
        clicar(d, "BBConfirmar");
        EXPECT_TRUE(d.isVisible());
        clicar(d, "BBCancelar");
    });
    EXPECT_EQ(operador.texts(), QStringList{"A Loja deve ser informado!"});
    EXPECT_FALSE(CupomPergunta.CupomPerguntaConfirmado);

    // The responder's texts are cleared so the empty-texts check covers this second opening alone.
    lojas({{3, "CENTRO", "S"}});
    operador.clear();
    const int r = abrir("65", [&](TFCupomPergunta& d) { clicar(d, "BBCancelar"); });
    EXPECT_EQ(r, QDialog::Rejected);
    EXPECT_FALSE(CupomPergunta.CupomPerguntaConfirmado);
    EXPECT_TRUE(operador.texts().isEmpty());
}

TEST_F(CupomPerguntaTela, FalhaDoServidorMostraACaixaESemLoja)
{
    // A failing query leaves the combo empty and produces exactly one message carrying the
    // server's error text.
    db.on("from EMPRESA E,USUARIO_EMPRESA UE").error("Timeout expired");
    abrir("65", [&](TFCupomPergunta& d) {
        EXPECT_EQ(loja(d)->count(), 0);
        clicar(d, "BBCancelar");
    });
    ASSERT_EQ(operador.messages().size(), 1u);
    EXPECT_TRUE(operador.last().contains("Timeout expired"));
    EXPECT_FALSE(CupomPergunta.CupomPerguntaConfirmado);
}

} // namespace

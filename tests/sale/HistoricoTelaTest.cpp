// The sale screen's agenda and commissions buttons, through the real dialogs.
#include "PrincipalSupport.h"
#include "core/UAltenticarUsu.h"
#include "history/UAgenda.h"
#include "history/UComissao.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"

#include <QComboBox>
#include <QLabel>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The fake database answers the agenda query with one open appointment scheduled a minute ago, so
// it falls within the up-to-now bound that the last check expects in the SQL.
TEST(HistoricoTela, AgendaButtonListsTheAppointmentsUpToToday)
{
    TelaVenda t;
    t.iniciar();
    t.db.on("From ACOMPANHAMENTO,USUARIO")
        .rows({"CODACOM", "ASSUNTO", "DATLANC", "DATAGEN", "DATSOLU", "USUARIO", "ACANOM", "TIPNOM", "STANOM", "CONCLU"},
              {{11, "Ligar", QDateTime::currentDateTime(), QDateTime::currentDateTime().addSecs(-60), QVariant(), "ANA", "LIGAR", "T", "S", "A"}});
    QString quantidade, agendado;
    // The handler reads the count label and the first grid cell while the dialog is shown, then
    // closes it and returns its result so the button's click can finish.
    t.operador.onModal("TFAgenda", [&](QDialog& d) {
        d.show();
        quantidade = d.findChild<QLabel*>("LBQuantidade")->text();
        agendado = d.findChild<Grade*>("GradeAgenda")->modelo()->valor(0, 0).toString();
        d.close();
        return d.result();
    });
    t.f().BBAgenda->click();
    EXPECT_EQ(t.operador.dialogs().back(), "TFAgenda");
    EXPECT_EQ(quantidade, "Quant. 1");
    EXPECT_EQ(agendado, "T");
    // The agenda query must keep only open appointments (CONCLU = 'A') whose scheduled date is at
    // or before a bound that is built into the SQL text.
    EXPECT_TRUE(t.db.callsWith("From ACOMPANHAMENTO,USUARIO").back().sql.contains(" and CONCLU = 'A' and DATAGEN <= '"));
}

TEST(HistoricoTela, CommissionsAreThoseOfWhoeverProvedWhoTheyAre)
{
    TelaVenda t;
    t.iniciar();
    // The user lookup answers level 3 and seller 44, and the seller query keyed on 44 supplies the
    // name the commission combo must show.
    t.db.on("From USUARIO where USUCOD").row({"USUNIV", "VENDEDOR"}, {3, 44});
    t.db.on("from VENDEDOR Where VENDEDOR=44").rows({"VENDEDOR", "VENDENOME"}, {{44, "CARLA"}});
    // The scripted authentication reports success as user 12 without showing a window; the binds
    // of the user lookup must then carry 12.
    t.operador.onModal("TFAltenticarUsu", [](QDialog&) {
        Autenticar.AutenticarOk = true;
        Autenticar.AutenticarUsuario = 12;
        return int(QDialog::Accepted);
    });
    QString vendedor;
    t.operador.onModal("TFComissao", [&](QDialog& d) {
        d.show();
        // The cast holds only because this handler is registered for "TFComissao".
        auto& c = static_cast<TFComissao&>(d);
        vendedor = c.findChild<QComboBox*>("ComboBox1")->currentText();
        // Runs the search directly; its insert into VENDEDOR_COMISSAO is checked below and must
        // begin its values with seller 44.
        c.SBPesqClick();
        return int(QDialog::Accepted);
    });
    // Captured before the click so the last check can show that authenticating as another user
    // leaves the session's user unchanged.
    const int usuario = Sessao.UsuarioCodigo;
    t.f().SBComiss->click();
    EXPECT_EQ(t.operador.dialogs(), (std::vector<QString>{"TFAltenticarUsu", "TFComissao"}));
    EXPECT_EQ(vendedor, "CARLA");
    EXPECT_TRUE(t.db.callsWith("From USUARIO where USUCOD").back().binds.contains(12));
    ASSERT_FALSE(t.db.callsWith("insert into VENDEDOR_COMISSAO(").empty());
    EXPECT_TRUE(t.db.callsWith("insert into VENDEDOR_COMISSAO(").back().sql.contains("values(44,2,"));
    EXPECT_EQ(Sessao.UsuarioCodigo, usuario);
}

} // namespace

// Every toolbar button, menu entry and key of the sale screen reaches its routine.
#include "PrincipalSupport.h"
#include "core/UAltenticarUsu.h"
#include "history/UPesqV.h"
#include "sale/UBarraFerramentas.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

struct Ligacao {
    const char* controle;       // a toolbar button or cash-menu entry by object name, or a key
    int tecla;
    Qt::KeyboardModifiers mod;
    bool vendaAberta;
    const char* dialogo;        // the dialog it opens, or
    const char* sql;            // the statement it runs
};

const Ligacao kLigacoes[] = {
    {"SBObs", 0, {}, true, "TFObserv", nullptr},
    {"SBComiss", 0, {}, false, "TFAltenticarUsu", nullptr},
    {"SBPesqPend", 0, {}, false, "TFPesqC", nullptr},
    {"SBPesqVend", 0, {}, true, "TFPesqV", nullptr},
    {"BBConfig", 0, {}, false, nullptr, "from ACESSO"},
    {"sSpeedButton4", 0, {}, false, "TFPromocao", nullptr},
    {"cxButton1", 0, {}, false, "TFContagemDiariaEstoque", nullptr},
    {"BBAgenda", 0, {}, false, "TFAgenda", nullptr},
    {"dxBarLargeButton1", 0, {}, false, "TFEntregas", nullptr},
    {"dxBarButton1", 0, {}, false, nullptr, "select COUNT(CODMOV) QUANT"},
    {"dxBarButton2", 0, {}, false, nullptr, "DEPRET=DEPOSITO"},
    {"Movimentao1", 0, {}, false, "TFRetiradaCaix", nullptr},
    {"TransferenciadeCaixa1", 0, {}, false, "TFTransfCaixa", nullptr},
    {"ImprimirCaixa1", 0, {}, false, nullptr, "CODIGO=250)"},
    {"FecharoCaixa1", 0, {}, false, "QPrintPreviewDialog", nullptr},
    {"FecharCaixa1", 0, {}, false, nullptr, "CODIGO=142)"},
    {"F1", Qt::Key_F1, {}, true, "TFObserv", nullptr},
    {"F2", Qt::Key_F2, {}, false, "TFAltenticarUsu", nullptr},
    {"F5", Qt::Key_F5, {}, false, "TFPesqV", nullptr},
    {"F6", Qt::Key_F6, {}, false, nullptr, "from ACESSO"},
    {"F8", Qt::Key_F8, {}, false, "TFAgenda", nullptr},
    {"Alt+P", Qt::Key_P, Qt::AltModifier, false, "TFConsultPreco", nullptr},
};

} // namespace

TEST(Ligacoes, EveryControlAndKeyReachesItsRoutine)
{
    for (const Ligacao& l : kLigacoes) {
        TelaVenda t;
        TFPrincipal& f = t.f();
        Venda.TelaPronta = true;
        Venda.VendaAberta = l.vendaAberta;
        Sessao.VendaPedido = "15";
        t.db.on("FROM SAIDA LEFT JOIN CLIENTE").rows({"CLIENTE"});
        t.db.clearCalls();
        t.operador.setDefaultAnswer(false);
        if (l.tecla) {
            EXPECT_TRUE(f.teclaTratar(l.tecla, l.mod)) << l.controle;
        } else if (auto* b = f.findChild<QToolButton*>(QLatin1String(l.controle))) {
            b->click();
        } else {
            auto* a = f.findChild<QAction*>(QLatin1String(l.controle));
            ASSERT_NE(a, nullptr) << l.controle;
            a->trigger();
        }
        if (l.dialogo) {
            ASSERT_FALSE(t.operador.dialogs().empty()) << l.controle;
            EXPECT_EQ(t.operador.dialogs().front(), QLatin1String(l.dialogo)) << l.controle;
        }
        if (l.sql) {
            EXPECT_FALSE(t.db.callsWith(QLatin1String(l.sql)).empty()) << l.controle;
        }
    }
}

TEST(Ligacoes, QuotesAndCashMenuWaitForTheOpenSale)
{
    TelaVenda t;
    TFPrincipal& f = t.f();
    Venda.VendaAberta = true;
    f.SBPesqPend->click();
    f.SBCaixa->click();
    EXPECT_TRUE(t.operador.dialogs().empty());
    EXPECT_FALSE(f.barra->PopupMenu6->isVisible());
    Venda.VendaAberta = false;
    f.SBObs->click();
    EXPECT_TRUE(t.operador.dialogs().empty());
}

TEST(Ligacoes, SettingsNeedRight63)
{
    TelaVenda t;
    t.db.on("from ACESSO").row({"APLICATE", "INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT", "USUACESSA"}, {"S", "S", "S", "S", "S", "N"});
    t.f().BBConfig->click();
    EXPECT_EQ(t.operador.last(), QString::fromUtf8("Usuario sem permissão!"));
    EXPECT_EQ(t.operador.messages().back().icone, ui::Icone::Erro);
    EXPECT_TRUE(t.operador.dialogs().empty());
}

TEST(Ligacoes, CommissionsKeepTheSessionsUser)
{
    TelaVenda t;
    Sessao.UsuarioCodigo = 7;
    t.operador.onModal("TFAltenticarUsu", [](QDialog&) {
        Autenticar.AutenticarOk = true;
        Autenticar.AutenticarUsuario = 12;
        return int(QDialog::Accepted);
    });
    t.f().SBComiss->click();
    EXPECT_EQ(t.operador.dialogs(), (std::vector<QString>{"TFAltenticarUsu", "TFComissao"}));
    EXPECT_EQ(Sessao.UsuarioCodigo, 7);

    t.operador.onModal("TFAltenticarUsu", [](QDialog&) { return int(QDialog::Rejected); });
    t.operador.clear();
    t.f().SBComiss->click();
    EXPECT_EQ(t.operador.dialogs(), std::vector<QString>{"TFAltenticarUsu"});
}

TEST(Ligacoes, AnotherSaleFromTheSearchAsksBeforeReplacingTheOpenOne)
{
    TelaVenda t;
    TFPrincipal& f = t.f();
    int cancelou = 0, carregou = 0;
    f.VendaPendenteCancelar = [&] {
        ++cancelou;
        Venda.VendaAberta = false;
    };
    f.VendaCarregar = [&] { ++carregou; };
    t.operador.onModal("TFPesqV", [](QDialog&) {
        PesqV.PesqVSelecionou = true;
        PesqV.PesqVPedido = 20;
        return int(QDialog::Accepted);
    });
    Venda.VendaAberta = true;
    Sessao.VendaPedido = "15";
    t.operador.answer(false);
    f.SBPesqVend->click();
    EXPECT_EQ(t.operador.questions(), std::vector<QString>{QString::fromUtf8("A venda 15 está aberta e será cancelada. Deseja carregar a venda 20?")});
    EXPECT_EQ(cancelou + carregou, 0);
    EXPECT_EQ(Sessao.VendaPedido, "15");

    t.operador.answer(true);
    f.SBPesqVend->click();
    EXPECT_EQ(cancelou, 1);
    EXPECT_EQ(carregou, 1);
    EXPECT_EQ(Sessao.VendaPedido, "20");
}

TEST(Ligacoes, PanelColoursFollowTheCustomersSituation)
{
    struct Caso {
        const char* situacao;
        QColor cor;
    };
    const Caso casos[] = {{"N", QColor(0, 128, 0)},   {"L", QColor(0, 128, 0)},   {"S", QColor(255, 0, 0)},
                          {"B", QColor(255, 0, 0)},   {"P", QColor(255, 0, 255)}, {"X", QColor()}};
    for (const Caso& c : casos) EXPECT_EQ(PainelSituacaoCor(c.situacao), c.cor) << c.situacao;

    TelaVenda t;
    TFPrincipal& f = t.f();
    f.Panel1->show();
    f.barra->PaineisColorir();
    EXPECT_EQ(f.Memo1->palette().color(QPalette::Base), QColor(255, 128, 0));
}

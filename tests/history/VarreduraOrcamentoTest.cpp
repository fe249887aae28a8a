// The quote status road swept: F2 on the quote folder, the reason picked and
// typed, Confirmar (again while the dialog stays open), with each write lost,
// dropped or refused in turn and F2 again while the status is not recorded.
#include "core/PassosDevidos.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "history/UMenusImpressao.h"
#include "history/UPesqC.h"
#include "history/UStatusOrcamento.h"
#include "platform/db/Pendencia.h"
#include "OrcamentoServidor.h"
#include "tests/support/Varredura.h"
#include "tests/support/VarreduraParada.h"

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <iostream>

namespace {

struct MundoOrcamento : Varredura::Execucao {
    FakeDatabase banco;
    ScriptedResponder op;
    ServidorModelo modelo{banco};
    TDM1 dm;
    std::unique_ptr<TFPesqC> pasta;
    QString texto = QStringLiteral("Achou caro");   // what the operator types in the status
    bool vistoGravado = false;   // the status was shown recorded when the program stopped

    MundoOrcamento()
    {
        Db::PendentesLimpar();
        DM1 = &dm;
        SessaoReiniciar();
        Sessao.EmpresaCodigo = 3;
        Sessao.UsuarioCodigo = 7;
        PesqCReiniciar();
        StatusOrcReiniciar();
        PastaOrcamentosRegrar(banco);
        OrcamentoStatusModelar(modelo);
        PesqImpressaoExecutar = [](PesqImpressao, int) {};
        banco.on("Select MOTIVO from MOTIVO_NAO_FECHAMENTO_ORCAMENTO where ATIVO='S'").rows({"MOTIVO"}, {{"PREÇO"}});
        banco.on("Select ID from MOTIVO_NAO_FECHAMENTO_ORCAMENTO where MOTIVO='PREÇO'").row({"ID"}, {2});
        // The operator picks the reason, types the text and confirms; presses
        // Confirmar again while the dialog stays open, then gives up.
        op.onModal("TFStatusOrcamento", [this](QDialog& d) {
            auto& s = static_cast<TFStatusOrcamento&>(d);
            s.show();
            s.cxComboBox1->setCurrentIndex(0);
            s.cxMemo1->setPlainText(texto);
            s.BBConfirmar->click();
            if (s.isVisible()) s.BBConfirmar->click();
            if (s.isVisible()) s.BBCancelar->click();
            return s.result();
        });
    }
    ~MundoOrcamento() override
    {
        pasta.reset();
        PesqImpressaoExecutarReiniciar();
        DM1 = nullptr;
    }
    FakeDatabase& db() override { return banco; }
    ServidorModelo& servidor() override { return modelo; }
    ScriptedResponder& operador() override { return op; }
    void tecla(int k) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(k)); }
    // The folder opened and searched: the first quote focused.
    void abrir()
    {
        pasta = std::make_unique<TFPesqC>();
        pasta->show();
        pasta->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(pasta.get()));
        pasta->Pronto = true;
        pasta->SBPesquisar->click();
    }
    void percorrer() override
    {
        abrir();
        tecla(Qt::Key_F2);
    }
};

TEST(VarreduraOrcamento, OStatusDoOrcamentoTerminaComoAEstradaRetaOuOOperadorSabe)
{
    Varredura v{QStringLiteral("status do orçamento"), [] { return std::make_unique<MundoOrcamento>(); }};
    v.leitura(QStringLiteral("SP_PESQUISAS_CADASTROS"));
    v.proximo(QStringLiteral("F2 de novo"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoOrcamento&>(e);
        if (StatusOrc.StatusOrcConfirmado) return;
        m.pasta->activateWindow();
        m.tecla(Qt::Key_F2);
    });
    // The program stopped with the folder open: it goes without its close
    // handlers, the start settles the journal, the folder is opened again and F2.
    v.reinicio(QStringLiteral("pasta destruída e aberta de novo, F2"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoOrcamento&>(e);
        if (StatusOrc.StatusOrcConfirmado) return;
        m.pasta.reset();
        PesqCReiniciar();
        StatusOrcReiniciar();
        Db::DiarioAcertar();
        m.percorrer();
    });
    const Varredura::Relatorio r = v.rodar();
    EXPECT_GE(r.escritas, 1) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
    std::cout << "status do orçamento: " << r.escritas << " escritas, " << r.execucoes << " execuções, " << r.quebras.size() << " quebras\n";
}

// The program stopped before or after the status's write, the folder opened
// fresh: the operator records the status again unless it was shown recorded
// or the start told it written; or, later, records another status of the same
// quote with another text, which is a write of its own. The status is never
// recorded twice, nor the later one taken for the earlier.
TEST(VarreduraOrcamento, OStatusParadoEntreDuasEscritasNaoSeDobraEOSeguinteEGravado)
{
    Varredura v{QStringLiteral("status do orçamento, programa parado"), [] { return std::make_unique<MundoOrcamento>(); }};
    v.leitura(QStringLiteral("SP_PESQUISAS_CADASTROS"));
    VarreduraParada p{v, PassosDevidos::Acolher};
    p.vistoNaParada([](Varredura::Execucao& e) { static_cast<MundoOrcamento&>(e).vistoGravado = StatusOrc.StatusOrcConfirmado; });
    p.reabertura([](Varredura::Execucao& e) {
        auto& m = static_cast<MundoOrcamento&>(e);
        m.pasta.reset();
        PesqCReiniciar();
        StatusOrcReiniciar();
        m.abrir();
    });
    const auto deNovo = [](MundoOrcamento& m) {
        if (m.vistoGravado || VarreduraParada::ditoGravado(m.op, QStringLiteral("O status do orçamento"))) return;
        m.pasta->activateWindow();
        m.tecla(Qt::Key_F2);
    };
    p.proximo(QStringLiteral("F2 de novo"), [deNovo](Varredura::Execucao& e) { deNovo(static_cast<MundoOrcamento&>(e)); });
    p.proximo(QStringLiteral("F2 de novo, e depois outro status do mesmo orçamento"), [deNovo](Varredura::Execucao& e) {
        auto& m = static_cast<MundoOrcamento&>(e);
        deNovo(m);
        // Later: the folder opened again, the same quote focused.
        m.texto = QStringLiteral("Voltou a pesquisar");
        m.pasta.reset();
        PesqCReiniciar();
        StatusOrcReiniciar();
        m.percorrer();
    });
    const Varredura::Relatorio r = p.rodar();
    EXPECT_EQ(r.escritas, 1) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

} // namespace

// The quote status road swept: F2 on the quote folder, the reason picked and
// typed, Confirmar (again while the dialog stays open), with each write lost,
// dropped or refused in turn and F2 again while the status is not recorded.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "history/UMenusImpressao.h"
#include "history/UPesqC.h"
#include "history/UStatusOrcamento.h"
#include "platform/db/Pendencia.h"
#include "OrcamentoServidor.h"
#include "tests/support/Varredura.h"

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
        op.onModal("TFStatusOrcamento", [](QDialog& d) {
            auto& s = static_cast<TFStatusOrcamento&>(d);
            s.show();
            s.cxComboBox1->setCurrentIndex(0);
            s.cxMemo1->setPlainText("Achou caro");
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
    void percorrer() override
    {
        pasta = std::make_unique<TFPesqC>();
        pasta->show();
        pasta->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(pasta.get()));
        pasta->Pronto = true;
        pasta->SBPesquisar->click();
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

} // namespace

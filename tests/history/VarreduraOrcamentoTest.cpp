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
#include "tests/support/RespostaPerdida.h"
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
    QString motivo = QString::fromUtf8("PREÇO");      // the reason the operator picks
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
        // The reasons: the price loses the quote ('C'), the term keeps it waiting ('A').
        banco.on("Select MOTIVO from MOTIVO_NAO_FECHAMENTO_ORCAMENTO where ATIVO='S'").rows({"MOTIVO"}, {{"PREÇO"}, {"PRAZO"}});
        banco.on("Select ID from MOTIVO_NAO_FECHAMENTO_ORCAMENTO where MOTIVO='PREÇO'").row({"ID"}, {2});
        banco.on("Select ID from MOTIVO_NAO_FECHAMENTO_ORCAMENTO where MOTIVO='PRAZO'").row({"ID"}, {3});
        // The quotes of company 3, as the folder lists them: the status entry's
        // batch also sets the quote's current reason, and the list shows its type.
        modelo.tabela("SAIDA", {"EMPCODIGO", "PEDIDO", "CLIENTE", "PEDDATA", "TIPSAIDNOME", "VLRTOTAL", "CLIECODIGO", "STORCAMENT"}, {},
                      {{{"EMPCODIGO", 3}, {"PEDIDO", 40}, {"CLIENTE", "ANA"}, {"PEDDATA", QDate(2024, 5, 2)}, {"TIPSAIDNOME", "Orçamento d'obra"},
                        {"VLRTOTAL", "190.5"}, {"CLIECODIGO", 10}, {"STORCAMENT", QVariant()}},
                       {{"EMPCODIGO", 3}, {"PEDIDO", 41}, {"CLIENTE", "JOSÉ"}, {"PEDDATA", QDate(2024, 5, 3)}, {"TIPSAIDNOME", "Orçamento"},
                        {"VLRTOTAL", "10"}, {"CLIECODIGO", 11}, {"STORCAMENT", 2}}});
        modelo.escrita("UPDATE SAIDA SET STORCAMENT=", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            static const QRegularExpression forma(QStringLiteral("UPDATE SAIDA SET STORCAMENT='(\\d+)' WHERE EMPCODIGO=(\\d+) AND PEDIDO=(\\d+)"));
            const auto m = forma.match(c.sql);
            ASSERT_TRUE(m.hasMatch()) << c.sql.toStdString();
            t["SAIDA"].alterar([&](const QVariantMap& l) { return l["EMPCODIGO"].toInt() == m.captured(2).toInt() && l["PEDIDO"].toInt() == m.captured(3).toInt(); },
                               {{"STORCAMENT", m.captured(1).toInt()}});
        });
        banco.proc("SP_PESQUISAS_CADASTROS").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"CLIENTE", "PEDIDO", "PEDDATA", "TIPSAIDNOME", "SAIDTIP", "VLRTOTAL", "CLIECODIGO", "DESSTA"};
            const ServidorModelo::Tabelas t = modelo.estado();
            for (const QVariantMap& l : t.at("SAIDA").linhas)
                a.rows.push_back({l["CLIENTE"], l["PEDIDO"], l["PEDDATA"], l["TIPSAIDNOME"], 6, l["VLRTOTAL"], l["CLIECODIGO"],
                                  l["STORCAMENT"].isNull() ? "A" : l["STORCAMENT"].toInt() == 2 ? "C" : "A"});
            return a;
        });
        // The operator picks the reason, types the text and confirms; presses
        // Confirmar again while the dialog stays open, then gives up.
        op.onModal("TFStatusOrcamento", [this](QDialog& d) {
            auto& s = static_cast<TFStatusOrcamento&>(d);
            s.show();
            s.cxComboBox1->setCurrentIndex(s.cxComboBox1->findText(motivo));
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
    // Later, the folder opened again on the same quote (the first listed),
    // F2, and `motivo` with `texto` recorded.
    void outroStatus(const QString& motivoNovo, const QString& textoNovo)
    {
        motivo = motivoNovo;
        texto = textoNovo;
        pasta.reset();
        PesqCReiniciar();
        StatusOrcReiniciar();
        percorrer();
    }
};

TEST(VarreduraOrcamento, OStatusDoOrcamentoTerminaComoAEstradaRetaOuOOperadorSabe)
{
    Varredura v{QStringLiteral("status do orçamento"), [] { return std::make_unique<MundoOrcamento>(); }};
    v.leitura(QStringLiteral("SP_PESQUISAS_CADASTROS"));
    // The quote's current reason is its newest status entry's, set by that
    // entry's own batch: a workstation moves it only with an entry of its own,
    // which stays in the quote's history beneath the next one.
    v.derivadas(QStringLiteral("SAIDA"), {QStringLiteral("STORCAMENT")});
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
    // Later the same reason and text are recorded again (the customer still
    // finds it dear after a new offer), or the next day another reason: each
    // an entry of its own, the quote's current reason the last one given.
    p.depois(QStringLiteral("o mesmo status de novo mais tarde"), [](Varredura::Execucao& e) {
        static_cast<MundoOrcamento&>(e).outroStatus(QString::fromUtf8("PREÇO"), QStringLiteral("Achou caro"));
    });
    p.depois(QStringLiteral("outro motivo no dia seguinte"), [](Varredura::Execucao& e) {
        const DiaSeguinte dia;
        static_cast<MundoOrcamento&>(e).outroStatus(QStringLiteral("PRAZO"), QString::fromUtf8("Espera o salário"));
    });
    const Varredura::Relatorio r = p.rodar();
    EXPECT_EQ(r.escritas, 1) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

} // namespace

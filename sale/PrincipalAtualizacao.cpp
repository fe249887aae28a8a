// The sale screen and the program's background work: the update check with
// its strip and the maker's updater, and the script update.
#include "Principal.h"

#include "core/UAtualizaScripts.h"
#include "core/UAtualizacao.h"

#include <QApplication>
#include <QLabel>
#include <QStatusBar>

void TFPrincipal::AtualizacaoLigar()
{
    // The update strip is made only when a newer version is offered as a
    // notice: its style sheet would cost every start-up.
    connect(AtualizacaoSinais(), &TAtualizacaoSinais::faixaMostrar, this, [this] {
        if (!dxLayoutAtualiza) {
            auto* faixa = new QLabel(QStringLiteral("Nova versão do sistema disponível"));
            faixa->setObjectName(QStringLiteral("PAtualiza"));
            faixa->setStyleSheet(QStringLiteral("background: #FFE680; color: #5A3E00; font-weight: bold; padding: 2px 8px"));
            statusBar()->insertWidget(0, faixa, 1);
            dxLayoutAtualiza = faixa;
        }
        dxLayoutAtualiza->setVisible(true);
    });
    connect(AtualizacaoSinais(), &TAtualizacaoSinais::atualizadorAgendar, this, [this] { TimerAtexe.start(); });
    // The hooks run at the start-up's last step, at Timer8 and at TimerAtexe
    // (each timer stops itself first).
    AtualizacaoIniciar = [] { ThreadAtualexeIniciar(); };
    ScriptsAtualizarIniciar = [] { ThreadAtualizaSQLIniciar(); };
    AtualizadorExecutar = [] { AtualizacaoTimerAtexe(); };
    EmpresaCarregada = [](int cliente) { AtualizacaoEmpresaCarregada(cliente); };
    // A check still waiting for the company lets the program end.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [] { AtualizacaoFinalizar(); });
}

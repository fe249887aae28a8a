/*
 * Runs a local event loop until the reply finishes, with a single-shot timer that aborts it; an
 * abort also ends in finished, which quits the loop.
 */
#include "UHttpEspera.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QTimer>

bool HttpRespostaAguardar(QNetworkReply* reply, int limiteMs)
{
    QEventLoop laco;
    QTimer limite;
    limite.setSingleShot(true);
    bool enviado = false;
    QObject::connect(reply, &QNetworkReply::uploadProgress, &laco,
                     [&](qint64 feito, qint64 total) { if (total > 0 && feito >= total) enviado = true; });
    QObject::connect(reply, &QNetworkReply::finished, &laco, &QEventLoop::quit);
    QObject::connect(&limite, &QTimer::timeout, reply, &QNetworkReply::abort);
    limite.start(limiteMs);
    // A reply that has already finished would send no signal to end the loop.
    if (!reply->isFinished()) laco.exec(QEventLoop::ExcludeUserInputEvents);
    limite.stop();
    return enviado;
}

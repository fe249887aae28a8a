/*
 * Shows a non-blank server message, then lets the caller go on unless the status trims to 'N'.
 */
#include "Resposta.h"
#include "../ui/Ui.h"

bool RespostaTratar(const QString& che, const QString& men)
{
    if (!men.trimmed().isEmpty()) ui::Informar(men);
    return che.trimmed() != QLatin1String("N");
}

void RespostaExigir(const QString& che, const QString& men)
{
    if (!RespostaTratar(che, men)) ui::Abortar();
}

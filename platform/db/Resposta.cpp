#include "Resposta.h"
#include "../ui/Ui.h"

bool RespostaTratar(const QString& che, const QString& men)
{
    if (!men.trimmed().isEmpty()) ui::Informar(men);
    return che.trimmed().compare(QLatin1String("N"), Qt::CaseInsensitive) != 0;
}

void RespostaExigir(const QString& che, const QString& men)
{
    if (!RespostaTratar(che, men)) ui::Abortar();
}

#include "VendaRegistro.h"

QVariantMap VendaEnviado(const char* tipo, QVariantMap valores)
{
    valores.insert(QStringLiteral("TIPO"), QLatin1String(tipo));
    return valores;
}

/*
 * Cuts a list entry's note off its phone, and turns a phone into a chat number by its digit count.
 */
#include "Telefone.h"

#include "UFunctions.h"

QString TelefoneDaLista(const QString& texto)
{
    const qsizetype nota = texto.indexOf(QStringLiteral(" - "));
    return nota >= 0 ? texto.left(nota) : texto;
}

QString TelefoneChatNumero(const QString& texto)
{
    const QString d = NumerosExtrair(TelefoneDaLista(texto));
    // For example, "(11) 98765-4321" gives 11 digits and becomes 5511987654321.
    if (d.size() == 10 || d.size() == 11) return QStringLiteral("55") + d;
    if ((d.size() == 12 || d.size() == 13) && d.startsWith(QStringLiteral("55"))) return d;
    return {};
}

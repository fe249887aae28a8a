#include "UFunctions.h"

QString AspasDuplicar(const QString& texto)
{
    QString r = texto;
    r.replace(QLatin1Char('\''), QStringLiteral("''"));
    return r;
}

QString SqlTexto(const QString& texto)
{
    return QLatin1Char('\'') + AspasDuplicar(texto) + QLatin1Char('\'');
}

QString ValorSqlFormatar(const Money& valor) { return valor.toSql(); }

QString JsonEscapar(const QString& texto)
{
    QString r;
    r.reserve(texto.size() + 8);
    r += QLatin1Char('"');
    for (int i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        switch (c.unicode()) {
        case '\\': r += QStringLiteral("\\\\"); break;
        case '"': r += QStringLiteral("\\\""); break;
        case '\'': r += QStringLiteral("''"); break;
        case '\r':
            if (i + 1 < texto.size() && texto[i + 1] == QLatin1Char('\n')) ++i;
            r += QStringLiteral("\\n");
            break;
        case '\n': r += QStringLiteral("\\n"); break;
        case '\t': r += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20) r += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else r += c;
        }
    }
    r += QLatin1Char('"');
    return r;
}

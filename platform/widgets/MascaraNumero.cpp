#include "MascaraNumero.h"

#include <QStringList>
#include <algorithm>

namespace {

struct Secao {
    QString prefixo;       // literal text before the first digit
    QString sufixo;        // literal text after the last digit
    bool digitos = false;  // whether the section shows the number at all
    bool agrupar = false;
    int minInteiros = 0;   // digits always shown before the point
    int casas = 0;         // digits after the point
    int minCasas = 0;      // of which always shown
};

QStringList SecoesSeparar(const QString& mascara)
{
    QStringList s{QString()};
    QChar aspas;
    for (QChar c : mascara) {
        if (!aspas.isNull()) {
            if (c == aspas) aspas = QChar();
            s.last() += c;
            continue;
        }
        if (c == u'\'' || c == u'"') aspas = c;
        if (c == u';') s << QString();
        else s.last() += c;
    }
    return s;
}

Secao SecaoLer(const QString& texto)
{
    Secao s;
    bool ponto = false;
    bool zeroInteiro = false;
    QString literal;     // text since the last digit placeholder
    QChar aspas;
    for (QChar c : texto) {
        if (!aspas.isNull()) {
            if (c == aspas) aspas = QChar();
            else literal += c;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            aspas = c;
            continue;
        }
        if (c == u'0' || c == u'#') {
            if (!s.digitos) s.prefixo = literal;
            s.digitos = true;
            literal.clear();
            if (ponto) {
                ++s.casas;
                if (c == u'0') s.minCasas = s.casas;
            } else {
                zeroInteiro = zeroInteiro || c == u'0';
                if (zeroInteiro) ++s.minInteiros;
            }
            continue;
        }
        if (c == u'.' && !ponto) {
            if (!s.digitos) s.prefixo = literal;
            s.digitos = true;
            literal.clear();
            ponto = true;
            continue;
        }
        if (c == u',' && !ponto) {
            s.agrupar = true;
            continue;
        }
        literal += c;
    }
    if (s.digitos) s.sufixo = literal;
    else s.prefixo = literal;
    return s;
}

QString NumeroEscrever(const Money& absoluto, const Secao& s)
{
    const int casas = std::min(s.casas, 4);
    const QString fixo = absoluto.toFixed(casas);
    const qsizetype ponto = fixo.indexOf(u'.');
    QString inteira = ponto < 0 ? fixo : fixo.left(ponto);
    QString fracao = ponto < 0 ? QString() : fixo.mid(ponto + 1);
    while (fracao.size() > s.minCasas && fracao.endsWith(u'0')) fracao.chop(1);
    // Places beyond the four an amount holds are zeros, and the mask wants them shown.
    while (fracao.size() < s.minCasas) fracao += u'0';
    if (inteira == QLatin1String("0") && s.minInteiros == 0) inteira.clear();
    while (inteira.size() < s.minInteiros) inteira.prepend(u'0');
    if (s.agrupar)
        for (qsizetype i = inteira.size() - 3; i > 0; i -= 3) inteira.insert(i, u'.');
    return fracao.isEmpty() ? inteira : inteira + u',' + fracao;
}

}  // namespace

QString MascaraFormatar(const Money& valor, const QString& mascara)
{
    const QStringList secoes = SecoesSeparar(mascara);
    const Secao positiva = SecaoLer(secoes.value(0));
    // Which section applies is decided on the value as it will be shown, so
    // that -0,001 under "0,00" is neither negative nor "-0,00".
    const Money arredondado = ArredondarColuna(valor, std::min(positiva.casas, 4));
    Secao s = positiva;
    bool sinal = false;
    if (arredondado.isZero()) {
        if (secoes.size() > 2 && !secoes[2].isEmpty()) s = SecaoLer(secoes[2]);
    } else if (arredondado < Money()) {
        if (secoes.size() > 1 && !secoes[1].isEmpty()) s = SecaoLer(secoes[1]);
        else sinal = true;
    }
    if (!s.digitos) return s.prefixo;
    const Money absoluto = valor < Money() ? -valor : valor;
    return (sinal ? QStringLiteral("-") : QString()) + s.prefixo + NumeroEscrever(absoluto, s) + s.sufixo;
}

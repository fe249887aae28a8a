/*
 * Implements Money's exact arithmetic on a count of ten-thousandths. Every rounding goes through
 * dividir, a 128-bit division with a chosen tie rule. Every result passes checar, which throws
 * instead of wrapping when it leaves 64 bits. Only fromDouble touches floating point.
 */
#include "Money.h"

#include <cmath>
#include <stdexcept>

namespace {

using i128 = __int128;

// Divides with the given rounding; the divisor must be positive.
i128 dividir(i128 num, i128 den, Arredondamento modo)
{
    // C++ division truncates toward zero, so the remainder carries num's sign, and twice its size
    // against den picks the side. 25/10 is a tie at q 2: ties to even keep 2, and ties away from
    // zero give 3. For -35/10, q is -3, which is odd, so it becomes -4.
    if (den < 0) { num = -num; den = -den; }
    i128 q = num / den;
    i128 r = num % den;
    if (r == 0 || modo == Arredondamento::Truncar) return q;
    i128 r2 = (r < 0 ? -r : r) * 2;
    int sinal = num < 0 ? -1 : 1;
    if (r2 > den) return q + sinal;
    if (r2 < den) return q;
    if (modo == Arredondamento::MetadeAcima) return q + sinal;
    return (q % 2 == 0) ? q : q + sinal;
}

int64_t checar(i128 v)
{
    if (v > INT64_MAX || v < INT64_MIN) throw std::overflow_error("valor monetário fora da faixa");
    return static_cast<int64_t>(v);
}

} // namespace

Money Money::fromDouble(long double valor, Arredondamento modo)
{
    if (!std::isfinite(valor)) throw std::domain_error("valor monetário inválido");
    long double escalado = valor * Escala;
    // Because floor is used, negative near-ties also go to even: -1234.5 has base -1235, which is
    // odd, and becomes -1234.
    long double base = std::floor(escalado);
    long double frac = escalado - base;
    long double r;
    switch (modo) {
    case Arredondamento::Truncar: r = std::trunc(escalado); break;
    case Arredondamento::MetadeAcima: r = std::round(escalado); break;
    default:
        // Values read from binary doubles are rarely exact ties; treat near-ties as ties.
        if (std::fabs(frac - 0.5L) < 1e-9L)
            r = (std::fmod(base, 2.0L) == 0.0L) ? base : base + 1;
        else
            r = std::round(escalado);
    }
    return fromRaw(checar(static_cast<i128>(r)));
}

std::optional<Money> Money::parse(QStringView texto)
{
    QString t = texto.trimmed().toString();
    t.remove(QStringLiteral("R$"));
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x00A0));
    if (t.isEmpty()) return std::nullopt;
    bool negativo = false;
    if (t.startsWith(QLatin1Char('-'))) { negativo = true; t.remove(0, 1); }
    else if (t.startsWith(QLatin1Char('+'))) t.remove(0, 1);
    // Dots become thousands separators only when a comma is present. Without one, a single dot is
    // the decimal point, so "1.234" reads as 1.234 and "1.234.567" is refused.
    if (t.contains(QLatin1Char(','))) {
        t.remove(QLatin1Char('.'));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    const int ponto = t.indexOf(QLatin1Char('.'));
    if (ponto != t.lastIndexOf(QLatin1Char('.'))) return std::nullopt;
    QString inteira = ponto < 0 ? t : t.left(ponto);
    QString frac = ponto < 0 ? QString() : t.mid(ponto + 1);
    if (inteira.isEmpty() && frac.isEmpty()) return std::nullopt;
    i128 acc = 0;
    for (QChar c : inteira) {
        // Only ASCII digits are accepted, and the integer part is refused as soon as it passes
        // INT64_MAX.
        if (!c.isDigit() || c.unicode() > '9') return std::nullopt;
        acc = acc * 10 + (c.unicode() - '0');
        if (acc > i128(INT64_MAX)) return std::nullopt;
    }
    i128 fr = 0;
    i128 den = 1;
    for (QChar c : frac) {
        if (!c.isDigit() || c.unicode() > '9') return std::nullopt;
        // Decimals past the eighteenth are ignored, which keeps fr and den in range.
        if (den < i128(1000000000000000000LL)) { fr = fr * 10 + (c.unicode() - '0'); den *= 10; }
    }
    // A text is taken into four places as a column takes it (ArredondarColuna).
    i128 raw = acc * Escala + dividir(fr * Escala, den, kRegraColuna);
    if (negativo) raw = -raw;
    // acc was bounded only as a whole number; scaled by Escala, it can still leave the range.
    if (raw > INT64_MAX || raw < INT64_MIN) return std::nullopt;
    return fromRaw(static_cast<int64_t>(raw));
}

Money Money::fromString(QStringView texto)
{
    return parse(texto).value_or(Money());
}

Money Money::fromVariant(const QVariant& valor)
{
    if (!valor.isValid() || valor.isNull()) return Money();
    if (valor.canConvert<Money>() && valor.metaType() == QMetaType::fromType<Money>())
        return valor.value<Money>();
    switch (valor.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::Bool:
        // Booleans count as whole units, so true is 1.
        return fromUnits(valor.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(valor.toDouble());
    default:
        // Any other type is parsed as text, and unreadable text gives zero.
        return fromString(valor.toString());
    }
}

Money Money::rounded(int casas, Arredondamento modo) const
{
    // For two places the step is 100: 1.2350 becomes 1.24 and 1.2250 becomes 1.22 under ties to
    // even, and 1.23 under ties away from zero.
    if (casas >= 4) return *this;
    if (casas < 0) casas = 0;
    int64_t passo = 1;
    for (int i = casas; i < 4; ++i) passo *= 10;
    return fromRaw(checar(dividir(v_, passo, modo) * passo));
}

Money Money::operator*(Money o) const
{
    // The 128-bit product holds 10^8 units and is divided once: 1.5 times 0.0001 is 15000 over
    // 10000, a tie that gives 0.0002.
    return fromRaw(checar(dividir(i128(v_) * o.v_, Escala, kRegraCalculo)));
}

Money Money::operator/(Money o) const
{
    if (o.v_ == 0) throw std::domain_error("divisão por zero");
    return fromRaw(checar(dividir(i128(v_) * Escala, o.v_, kRegraCalculo)));
}

QString Money::toFixed(int casas) const
{
    if (casas < 0) casas = 0;
    if (casas > 4) casas = 4;
    const Money r = rounded(casas, kRegraColuna);
    int64_t v = r.v_;
    const bool neg = v < 0;
    // Written as -(v+1)+1, so that negating INT64_MIN does not overflow.
    uint64_t a = neg ? uint64_t(-(v + 1)) + 1 : uint64_t(v);
    QString s = QString::number(a / Escala);
    if (casas > 0) {
        // After rounding, the digits cut off are zeros, so raw -12345 at two places gives "-1.23".
        QString f = QString::number(a % Escala).rightJustified(4, QLatin1Char('0')).left(casas);
        s += QLatin1Char('.') + f;
    }
    return neg && a != 0 ? QLatin1Char('-') + s : s;
}

QString Money::toSql() const
{
    QString s = toFixed(4);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    return s;
}

QString Money::toBr(int casas, bool agrupar) const
{
    // Written backwards into one buffer: reports format thousands of amounts.
    if (casas < 0) casas = 0;
    if (casas > 4) casas = 4;
    const int64_t v = rounded(casas, kRegraColuna).v_;
    const bool neg = v < 0;
    const uint64_t a = neg ? uint64_t(-(v + 1)) + 1 : uint64_t(v);
    // Forty places cover the worst case: twenty digits, six group dots, the comma, four decimals
    // and a sign.
    char16_t buf[40];
    int i = 40;
    if (casas > 0) {
        uint64_t frac = a % Escala;
        // For 1234.56 at two places, 5600 becomes 56 and is written as ",56". The integer digits
        // follow, with a dot before every fourth, giving 1.234,56.
        for (int d = casas; d < 4; ++d) frac /= 10;
        for (int d = 0; d < casas; ++d, frac /= 10) buf[--i] = char16_t(u'0' + frac % 10);
        buf[--i] = u',';
    }
    uint64_t inteira = a / Escala;
    int digitos = 0;
    do {
        if (agrupar && digitos > 0 && digitos % 3 == 0) buf[--i] = u'.';
        buf[--i] = char16_t(u'0' + inteira % 10);
        inteira /= 10;
        ++digitos;
    } while (inteira > 0);
    if (neg && a != 0) buf[--i] = u'-';
    return QString(reinterpret_cast<const QChar*>(buf + i), 40 - i);
}

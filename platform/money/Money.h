#pragma once
// Exact currency: a 64-bit count of ten-thousandths. Money never passes through
// binary floating point except where a caller asks for it by name.
#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>
#include <optional>

enum class Arredondamento {
    MetadePar,        // ties to even (banker's)
    MetadeAcima,      // ties away from zero
    Truncar
};

class Money {
public:
    static constexpr int64_t Escala = 10000;
    static constexpr int Casas = 4;

    constexpr Money() = default;
    constexpr Money(int inteiro) : v_(int64_t(inteiro) * Escala) {}
    static constexpr Money fromRaw(int64_t raw) { Money m; m.v_ = raw; return m; }
    static Money fromUnits(int64_t inteiro) { return fromRaw(inteiro * Escala); }
    // Rounded to four decimals, ties to even (a computed value: ArredondarCalculo's rule).
    static Money fromDouble(long double valor, Arredondamento modo = Arredondamento::MetadePar);
    // Accepts "1234.5", "-0,25", "1.234,56" (a comma makes '.' a thousands separator),
    // "R$ 10,00". More than four decimals are taken as a column takes them
    // (ArredondarColuna: ties away from zero).
    static std::optional<Money> parse(QStringView texto);
    // Like parse, but an unreadable text gives zero (as typed fields do).
    static Money fromString(QStringView texto);
    // From a database or JSON value: strings parse exactly, integers exactly, doubles rounded.
    static Money fromVariant(const QVariant& valor);

    constexpr int64_t raw() const { return v_; }
    long double toLongDouble() const { return static_cast<long double>(v_) / Escala; }
    double toDouble() const { return static_cast<double>(v_) / Escala; }
    int64_t inteiro() const { return v_ / Escala; }   // truncated toward zero
    bool isZero() const { return v_ == 0; }

    // The mechanism under the three rules of platform/money/Arredondar.h, which callers use.
    Money rounded(int casas, Arredondamento modo = Arredondamento::MetadePar) const;

    // Shortest plain decimal with a point: 2075.5, -3, 0.5678. What SQL and JSON receive.
    QString toSql() const;
    // Fixed decimals with a point and no grouping: "12.50".
    QString toFixed(int casas) const;
    // Brazilian display: "1.234,56" (grouping optional), ties away from zero like printed values.
    QString toBr(int casas = 2, bool agrupar = true) const;

    constexpr Money operator-() const { return fromRaw(-v_); }
    constexpr Money operator+(Money o) const { return fromRaw(v_ + o.v_); }
    constexpr Money operator-(Money o) const { return fromRaw(v_ - o.v_); }
    Money& operator+=(Money o) { v_ += o.v_; return *this; }
    Money& operator-=(Money o) { v_ -= o.v_; return *this; }
    // Products and quotients are exact before one rounding to four decimals
    // (ArredondarCalculo's rule: ties to even).
    Money operator*(Money o) const;
    Money operator/(Money o) const;    // division by zero throws std::domain_error
    Money operator*(int64_t n) const { return fromRaw(v_ * n); }

    constexpr auto operator<=>(const Money&) const = default;
    constexpr bool operator==(const Money&) const = default;

private:
    int64_t v_ = 0;
};

Q_DECLARE_METATYPE(Money)

// The rules every caller rounds an amount by.
#include "platform/money/Arredondar.h"

#pragma once
// A money field: the operator types digits with a decimal comma (a point is
// taken as the comma when there is no comma); on leaving, the value is shown
// as "1.234,56". Empty stays empty, so "not typed" differs from zero.
#include "platform/money/Money.h"

#include <QLineEdit>

class ValorEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit ValorEdit(QWidget* parent = nullptr, int casas = 2);

    bool vazio() const { return text().trimmed().isEmpty(); }
    // The value as the field shows it (its places, ties away from zero), even
    // before it is left; zero when empty or unreadable.
    Money valor() const;
    void definirValor(const Money& v);
    void limpar() { clear(); }
    int casas() const { return casas_; }
    // Decimal places a company setting decides after the field exists.
    void definirCasas(int casas) { casas_ = casas; }
    // Keeps the full value it was given while showing it with fewer places
    // (a price of 14.2857 shown as 14,29 is still 14.2857), until the
    // operator types over it.
    void manterExato(bool m) { manterExato_ = m; }

    // The typed text as money: "1.234,56", "12,5", "12.5" (a lone point is the
    // decimal point), "-3". Empty or unreadable gives nothing.
    static std::optional<Money> Ler(const QString& texto);
    // A field the operator may empty or end with '%': empty is zero, a typing
    // slip is nothing (never a zero that would reach a price or a total).
    static std::optional<Money> CampoLer(QString texto);

protected:
    void focusOutEvent(QFocusEvent* e) override;

private:
    int casas_;
    bool manterExato_ = false;
    std::optional<Money> exato_;   // the value given, while the text is not typed over
};

#include "ValorEdit.h"

#include <QRegularExpressionValidator>

ValorEdit::ValorEdit(QWidget* parent, int casas) : QLineEdit(parent), casas_(casas)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9.,]{0,18}")), this));
}

std::optional<Money> ValorEdit::Ler(const QString& texto)
{
    return Money::parse(texto);
}

Money ValorEdit::valor() const { return Ler(text()).value_or(Money()); }

void ValorEdit::definirValor(const Money& v) { setText(v.toBr(casas_)); }

void ValorEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    if (const auto v = Ler(text())) definirValor(*v);
    else clear();
}

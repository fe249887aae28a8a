#include "ValorEdit.h"

#include <QRegularExpressionValidator>

ValorEdit::ValorEdit(QWidget* parent, int casas) : QLineEdit(parent), casas_(casas)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9.,]{0,18}")), this));
    connect(this, &QLineEdit::textChanged, this, [this] { exato_.reset(); });
}

std::optional<Money> ValorEdit::Ler(const QString& texto)
{
    return Money::parse(texto);
}

std::optional<Money> ValorEdit::CampoLer(QString texto)
{
    texto.remove(QLatin1Char('%'));
    if (texto.trimmed().isEmpty()) return Money();
    return Money::parse(texto);
}

Money ValorEdit::valor() const
{
    if (exato_ && !text().trimmed().isEmpty()) return *exato_;
    // What the field shows once left, whether or not it was left: Enter or F10
    // in the field must not use more places than the operator sees.
    return ArredondarColuna(Ler(text()).value_or(Money()), casas_);
}

void ValorEdit::definirValor(const Money& v)
{
    setText(v.toBr(casas_));
    if (manterExato_) exato_ = v;
    else exato_.reset();
}

void ValorEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    if (exato_ && !text().trimmed().isEmpty()) definirValor(*exato_);
    else if (const auto v = Ler(text())) definirValor(ArredondarColuna(*v, casas_));
    else clear();
}

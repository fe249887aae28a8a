/*
 * Runs the dialog that sets the whole sale's discount, surcharge or total, keeping an amount and
 * its percentage of the subtotal in step. When it opens, FormShow takes the starting amount that
 * the mode in DescJusrusTot names and derives the percentage. Leaving either field recomputes the
 * other one. Confirming rereads the focused field, zeroes the discount and surcharge figures in
 * the shared totals, and writes back only what the mode names. The mode must be set before the
 * dialog opens, because FormShow and the confirm step both read it.
 */
#include "sale/UDescJusrusTot.h"

#include "platform/db/Conferencia.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/ValorEdit.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

DescJusrusTotVariaveis DescJusrusTot;

// With a subtotal of 200, 'D' or 'J' with 30 gives 30 x 100 / 200 = 15. 'T' with 170 or with 230
// also gives 15, because the difference is taken without its sign. Any mode other than 'T' uses
// the plain ratio.
Money AjustePercentualCalcular(const QString& modo, const Money& valor, const Money& subTotal)
{
    if (subTotal.isZero()) return Money();
    if (modo == QLatin1String("T")) {
        const Money diferenca = subTotal - valor;
        return (diferenca < Money() ? -diferenca : diferenca) * Money(100) / subTotal;
    }
    return valor * Money(100) / subTotal;
}

Money AjusteValorCalcular(const Money& percentual, const Money& subTotal)
{
    // percentage x subtotal / 100, exact, then rounded once to the server's
    // places, ties away from zero (7,5 % of 333,33 is 24,99975: 25,00).
    using i128 = __int128;
    i128 casas = 1;
    for (int i = 0; i < AjusteCasas; ++i) casas *= 10;
    // casas is 10 to the power AjusteCasas. Dividing by 100 x Escala squared leaves the amount
    // counted in units of the last kept place, for example 2499,975 for 7,5 % of 333,33. The
    // 128-bit type holds the product of the two raw values.
    const i128 num = i128(percentual.raw()) * subTotal.raw() * casas;
    const i128 den = i128(100) * Money::Escala * Money::Escala;
    const bool negativo = num < 0;
    const i128 a = negativo ? -num : num;
    i128 q = a / den;
    // Rounds the magnitude half up and restores the sign afterwards, so -2499,5 becomes -2500 and
    // not -2499.
    if (2 * (a % den) >= den) ++q;
    return Money::fromRaw(int64_t((negativo ? -q : q) * (Money::Escala / casas)));
}

TFDescJusrusTot::TFDescJusrusTot(const TotaisVendaRef& totais, QWidget* parent) : QDialog(parent), totais_(totais)
{
    setObjectName(QStringLiteral("FDescJusrusTot"));
    ui::Abertura::instalar(this, [this] { FormShow(); });
    cxCurrencyEdit1 = new QLineEdit(this);
    cxCurrencyEdit1->setObjectName(QStringLiteral("cxCurrencyEdit1"));
    cxCurrencyEdit1->setAlignment(Qt::AlignRight);
    cxCurrencyEdit2 = new QLineEdit(this);
    cxCurrencyEdit2->setObjectName(QStringLiteral("cxCurrencyEdit2"));
    cxCurrencyEdit2->setAlignment(Qt::AlignRight);
    cxButton1 = new QPushButton(QStringLiteral("Confirmar"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    auto* campos = new QFormLayout;
    campos->addRow(QStringLiteral("Valor"), cxCurrencyEdit1);
    campos->addRow(QStringLiteral("Percentual"), cxCurrencyEdit2);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(cxButton1);
    auto* geral = new QVBoxLayout(this);
    geral->addLayout(campos);
    geral->addLayout(botoes);
    cxCurrencyEdit1->installEventFilter(this);
    cxCurrencyEdit2->installEventFilter(this);
    connect(cxButton1, &QPushButton::clicked, this, ui::guardado([this] { cxButton1Click(); }));
}

bool TFDescJusrusTot::eventFilter(QObject* o, QEvent* e)
{
    if (ui::CampoDeixado(e)) {
        if (o == cxCurrencyEdit1) ui::Protegido([this] { cxCurrencyEdit1Exit(); });
        else if (o == cxCurrencyEdit2) ui::Protegido([this] { cxCurrencyEdit2Exit(); });
    }
    return QDialog::eventFilter(o, e);
}

void TFDescJusrusTot::valorMostrar() { cxCurrencyEdit1->setText(valor_.toBr(2)); }

void TFDescJusrusTot::percentualMostrar() { cxCurrencyEdit2->setText(percentual_.toBr(2) + QStringLiteral(" %")); }

void TFDescJusrusTot::FormShow()
{
    const QString modo = DescJusrusTot.DescJusrusTotModo;
    if (modo == QLatin1String("D")) {
        valor_ = *totais_.VendaDescontoTotal;
        setWindowTitle(QStringLiteral("Informar Desconto no Total"));
    } else if (modo == QLatin1String("J")) {
        valor_ = *totais_.VendaJurosTotal;
        setWindowTitle(QStringLiteral("Informar Juros no Total"));
    } else {
        valor_ = *totais_.VendaValorTotal;
        setWindowTitle(QStringLiteral("Informar Valor Total"));
    }
    // The percentage field takes input only for 'D' and 'J'. In 'T' and any other mode it only
    // shows the change from the subtotal.
    cxCurrencyEdit2->setEnabled(modo == QLatin1String("D") || modo == QLatin1String("J"));
    valorMostrar();
    // Runs the amount's exit step so the starting amount is rounded and its percentage is shown
    // before anything is typed.
    cxCurrencyEdit1Exit();
}

void TFDescJusrusTot::cxCurrencyEdit1Exit()
{
    // Text that does not read as a value keeps the previous amount. A readable value is taken at
    // AjusteCasas places.
    if (const auto v = ValorEdit::CampoLer(cxCurrencyEdit1->text())) valor_ = Db::ValorColuna(*v, AjusteCasas);
    percentual_ = AjustePercentualCalcular(DescJusrusTot.DescJusrusTotModo, valor_, *totais_.VendaSubTotal);
    valorMostrar();
    percentualMostrar();
}

void TFDescJusrusTot::cxCurrencyEdit2Exit()
{
    const auto p = ValorEdit::CampoLer(cxCurrencyEdit2->text());
    // An unreadable percentage puts the last good one back in the field and leaves the amount
    // alone.
    if (!p) {
        percentualMostrar();
        return;
    }
    percentual_ = *p;
    valor_ = AjusteValorCalcular(percentual_, *totais_.VendaSubTotal);
    valorMostrar();
    percentualMostrar();
}

void TFDescJusrusTot::cxButton1Click()
{
    // What is typed counts even when the field was not left.
    QLineEdit* campo = cxCurrencyEdit2->hasFocus() ? cxCurrencyEdit2 : cxCurrencyEdit1;
    if (!ValorEdit::CampoLer(campo->text())) {
        ui::Erro(QString::fromUtf8("Valor inválido!"));
        campo->setFocus();
        return;
    }
    // Running that field's exit step makes the amount and the percentage agree before they are
    // written.
    if (campo == cxCurrencyEdit2) cxCurrencyEdit2Exit();
    else cxCurrencyEdit1Exit();
    *totais_.VendaDescontoTotal = Money();
    *totais_.VendaDescontoPercentual = Money();
    *totais_.VendaJurosTotal = Money();
    *totais_.VendaJurosPercentual = Money();
    // After the four figures are zeroed, only the mode's pair is set. So confirming a discount
    // drops an earlier surcharge, and the other way round. An unknown mode leaves all four at
    // zero.
    const QString modo = DescJusrusTot.DescJusrusTotModo;
    if (modo == QLatin1String("D")) {
        *totais_.VendaDescontoTotal = valor_;
        *totais_.VendaDescontoPercentual = percentual_;
    } else if (modo == QLatin1String("J")) {
        *totais_.VendaJurosTotal = valor_;
        *totais_.VendaJurosPercentual = percentual_;
    } else if (modo == QLatin1String("T")) {
        *totais_.VendaValorTotal = valor_;
        // For 'T', the percentage goes to the discount side when the new total is below the
        // subtotal, and to the surcharge side otherwise. A total equal to the subtotal stores 0 %
        // as surcharge.
        if (*totais_.VendaSubTotal > valor_) *totais_.VendaDescontoPercentual = percentual_;
        else *totais_.VendaJurosPercentual = percentual_;
    }
    accept();
}

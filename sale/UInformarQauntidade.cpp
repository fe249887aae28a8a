/*
 * Shows a modal dialog with a product's barcode, its description and a quantity field filled with
 * the line's current quantity. The button, Enter in the field and F10 all confirm: a non-zero
 * quantity is stored in the shared InformarQtd and the dialog is accepted. Cancelar and F4 reject
 * it. QuantidadeInformar fills InformarQtd, runs the dialog and copies the confirmed quantity back
 * to its caller, which applies it.
 */
#include "UInformarQauntidade.h"

#include "core/UFunctions.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

InformarQauntidadeVariaveis InformarQtd;

TFInformarQauntidade::TFInformarQauntidade(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FInformarQauntidade"));
    ui::Abertura::instalar(this, [this] { FormShow(); });
    setWindowTitle(QStringLiteral("Informar Qauntidade do produto"));
    setModal(true);
    Label1 = new QLabel(this);
    QFont f = Label1->font();
    f.setBold(true);
    Label1->setFont(f);
    cxMemo1 = new QPlainTextEdit(this);
    cxMemo1->setObjectName(QStringLiteral("cxMemo1"));
    cxMemo1->setReadOnly(true);
    cxMemo1->setMaximumHeight(60);
    cxCurrencyEdit1 = new QLineEdit(this);
    cxCurrencyEdit1->setObjectName(QStringLiteral("cxCurrencyEdit1"));
    cxCurrencyEdit1->setAlignment(Qt::AlignRight);
    cxButton1 = new QPushButton(QStringLiteral("Confirmar F10"), this);
    cxButton2 = new QPushButton(QStringLiteral("Cancelar F4"), this);
    // With auto-default off, no button becomes the dialog's default, so Enter in the quantity
    // field confirms only through returnPressed and never also presses a button.
    for (QPushButton* b : {cxButton1, cxButton2}) b->setAutoDefault(false);
    auto* b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(cxButton1);
    b->addWidget(cxButton2);
    auto* l = new QVBoxLayout(this);
    l->addWidget(Label1);
    l->addWidget(cxMemo1);
    l->addWidget(cxCurrencyEdit1);
    l->addLayout(b);
    connect(cxButton1, &QPushButton::clicked, this, ui::guardado([this] { cxButton1Click(); }));
    connect(cxCurrencyEdit1, &QLineEdit::returnPressed, this, ui::guardado([this] { cxButton1Click(); }));
    connect(cxButton2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFInformarQauntidade::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F10) {
        ui::Protegido([this] { cxButton1Click(); });
        return;
    }
    if (e->key() == Qt::Key_F4) {
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFInformarQauntidade::FormShow()
{
    // Cleared on every show, so that a cancel after an earlier confirm is read as a cancel by
    // QuantidadeInformar.
    InformarQtd.InformarQtdConfirmado = false;
    Label1->setText(InformarQtd.InformarQtdCodBarra);
    cxMemo1->setPlainText(InformarQtd.InformarQtdDescricao);
    // Shown at three decimals and selected, so typing replaces the whole value.
    cxCurrencyEdit1->setText(InformarQtd.InformarQtdQuantidade.toBr(3));
    cxCurrencyEdit1->selectAll();
    FocoDefinir(cxCurrencyEdit1);
}

void TFInformarQauntidade::cxButton1Click()
{
    const Money q = Money::fromString(cxCurrencyEdit1->text());
    // A quantity read as zero is refused and the dialog stays open, with InformarQtd unchanged.
    if (q.isZero()) {
        ui::Erro(QStringLiteral("A quantidade deve ser informada!"));
        FocoDefinir(cxCurrencyEdit1);
        return;
    }
    InformarQtd.InformarQtdQuantidade = q;
    InformarQtd.InformarQtdConfirmado = true;
    accept();
}

bool QuantidadeInformar(QWidget* dono, const QString& codBarra, const QString& descricao, Money& quantidade)
{
    InformarQtd.InformarQtdCodBarra = codBarra;
    InformarQtd.InformarQtdDescricao = descricao;
    InformarQtd.InformarQtdQuantidade = quantidade;
    // The dialog lives only for this call; the FormShow hooked in the constructor loads the three
    // values just stored.
    TFInformarQauntidade f(dono);
    ui::ModalExecutar(f);
    // On a cancel the caller's quantity is left as it was.
    if (!InformarQtd.InformarQtdConfirmado) return false;
    quantidade = InformarQtd.InformarQtdQuantidade;
    return true;
}

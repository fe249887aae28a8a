/*
 * Builds the customer alert dialog: a read-only memo under a "Mensagem" label and one button that
 * closes it. The shared MensagemClient record is defined here.
 */
#include "UMensagemClient.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

MensagemClientDados MensagemClient;

TFMensagemClient::TFMensagemClient(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FMensagemClient"));
    setWindowTitle(QStringLiteral("Mensagem de Alerta do Cliente"));
    auto* l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Mensagem")));
    cxMemo1 = new QPlainTextEdit;
    cxMemo1->setObjectName(QStringLiteral("cxMemo1"));
    cxMemo1->setReadOnly(true);
    l->addWidget(cxMemo1);
    cxButton1 = new QPushButton(QStringLiteral("Ok e Sair"));
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    l->addWidget(cxButton1);
    // The only button closes the dialog with accept, so the caller sees it as accepted.
    connect(cxButton1, &QPushButton::clicked, this, &QDialog::accept);
    resize(420, 260);
}

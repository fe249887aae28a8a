#pragma once
// The customer's sale alert shown as a dialog ("Mensagem de Alerta do Cliente").
#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;

struct MensagemClientDados {
    QString MensagemClientCliente;   // the customer; the dialog reads nothing else
};
extern MensagemClientDados MensagemClient;
inline void MensagemClientReiniciar() { MensagemClient = MensagemClientDados{}; }

class TFMensagemClient : public QDialog {
    Q_OBJECT
public:
    explicit TFMensagemClient(QWidget* parent = nullptr);
    QPlainTextEdit* cxMemo1;   // "Mensagem"
    QPushButton* cxButton1;    // "Ok e Sair"
};

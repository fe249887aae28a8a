#pragma once
// Sale-release request ("Solicitação de Liberação de Venda"): sends a blocked
// sale to a supervisor and follows the answer, polling every 5 seconds on the
// user-interface thread.
#include "platform/db/SqlConnection.h"
#include "platform/db/StoredProc.h"
#include "platform/ui/Ui.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QTimer;

struct SolicitLiberaVVariaveis {
    QString LiberacaoMotivo;      // in: the reasons of the block
    QString LiberacaoResultado;   // out: 'A' waiting (set at show), 'S' approved, 'N' refused, or another status
    QString LiberacaoPedido;      // in: the sale asked for when it is not the counter's open sale; empty for that one
};
extern SolicitLiberaVVariaveis SolicitLiberaV;
inline void SolicitLiberaVReiniciar() { SolicitLiberaV = SolicitLiberaVVariaveis{}; }

class TFSolicitLiberaV : public QDialog {
    Q_OBJECT
public:
    explicit TFSolicitLiberaV(QWidget* parent = nullptr);

    SqlConnection ADOCExecut{QStringLiteral("SolicitLiberaV.ADOCExecut")};
    StoredProc ADOSPAcompanha{&ADOCExecut, QStringLiteral("SP_LIBERCAO_ACOMPANHAMENTO;1")};

    QLabel* Label1;               // status text
    QLabel* Image1;               // status icon
    QTableView* cxGrid1;          // the request's messages
    QStandardItemModel* DSAcompanha;
    QLabel* Vazio;                // "Nenhuma Solicitação encontrada"
    QPlainTextEdit* cxMemo1;      // message to the supervisor
    QPushButton* cxButton1;       // "Enviar"
    QPushButton* cxButton2;       // "Ok"
    QTimer* Timer1;               // 5000 ms

    void FormShow();
    void Timer1Timer();           // the poll step
    void cxButton1Click();        // "Enviar"

protected:
    void done(int r) override;

private:
    // Opens the procedure with a message and a reason (both empty when only
    // polling), shows its rows and the status it answers.
    void acompanhar(const QString& mensagem, const QString& motivo);
    void statusMostrar(const QString& che);
    // The sale the request is about.
    qint64 vendaNumero() const;
    ui::PassoRepetido consulta_;   // a server that is down shows one box, not one per tick
    bool fechado_ = false;
};

extern TFSolicitLiberaV* FSolicitLiberaV;

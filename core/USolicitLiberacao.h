#pragma once
// Release request dialog ("Solicitação de Liberação"): waits for a
// supervisor's answer to a request row of LIBERACAO_PROCESSOS, polling the
// server every 5 seconds, and lets the requester add messages meanwhile.
#include "platform/ui/Ui.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QTimer;
struct ResultSet;

struct SolicitLiberacaoVariaveis {
    int SolicitLibCodigo = 0;     // in: CODLIB of the request
    int SolicitLibEmpresa = 0;    // in: EMPCOD of the request
    int SolicitLibUsuario = 0;    // in: the requesting user
    QString SolicitLibStatus;     // out: 'S' approved, 'A' awaiting, 'N' not approved (also for cancelled)
};
extern SolicitLiberacaoVariaveis SolicitLiberacao;
inline void SolicitLiberacaoReiniciar() { SolicitLiberacao = SolicitLiberacaoVariaveis{}; }

class TFSolicitLiberacao : public QDialog {
    Q_OBJECT
public:
    explicit TFSolicitLiberacao(QWidget* parent = nullptr);

    QTableView* cxGrid1DBTableView1;   // the request's messages
    QStandardItemModel* DSAcompanha;
    QLabel* Vazio;                     // "Nenhuma Solicitação encontrada"
    QPlainTextEdit* Memo1;             // message to send
    QPushButton* sBitBtn1;             // "Mensagem"
    QPushButton* sBitBtn2;             // "OK"
    QLabel* Label1;                    // status text
    QLabel* Image1;                    // approved
    QLabel* Image2;                    // not approved
    QLabel* Image3;                    // awaiting
    QTimer* Timer1;                    // 5000 ms

    void FormShow();
    void Timer1Timer();
    void sBitBtn1Click();
    void StatusLer(const QString& che);

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    // Runs SP_LIBERCAO_MENSAGEM with a message (empty when only polling) and
    // shows its rows; returns the request's status as the server answered it.
    QString ADOSPAcompanhaAbrir(const QString& mensagem);
    void Mostrar(const ResultSet& rs);
    // One step of the polling: a failure is shown once, not at every tick.
    void consultar(const std::function<void()>& passo);
    ui::PassoRepetido consulta_;
    bool fechado_ = false;
};

extern TFSolicitLiberacao* FSolicitLiberacao;

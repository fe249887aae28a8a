#pragma once
// Cancellation of an authorised fiscal document by its access key: the signed
// cancellation event goes to the authority (NF-e, NFC-e and SAT through the NF-e
// services, CT-e through its own), and an accepted one is stored with the
// note, which is marked cancelled while its cash receipt's sales are released.
#include <QByteArray>
#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

struct CancelNFeChaveVariaveis {
    // Inputs, set by the opener (with DMS1Valores.NFeCnpj).
    QString CancelChaveEmpresa;
    QString CancelChaveNumero;
    QString CancelChaveModelo;     // "55", "57", "59" or "65"
    QString CancelChaveSerie;
    QString CancelChaveAcesso;     // as stored in NOTA_FISCAL_NFe.CHAVE
    QString CancelChaveProtocolo;  // the authorisation's protocol
    // Outputs.
    bool CancelChaveConfirmado = false;   // the confirmation ran to its end, accepted or not
    QString CancelChaveTexto;
    // The run's values.
    QString CancelChaveJustificativa;
    QString CancelChaveStatus;
    bool CancelChaveAceito = false;       // the authority accepted: only then is the note cancelled
    QString CancelChaveProtocoloCancelamento;
    bool CancelChaveImprimir = false;
    QByteArray CancelChaveXml;            // the event with the authority's answer, as stored
};
extern CancelNFeChaveVariaveis CancelNFeChave;
inline void CancelNFeChaveReiniciar() { CancelNFeChave = CancelNFeChaveVariaveis{}; }
// The values of a new opening. A storing the authority's answer still owes
// is not here: it is kept by the owner of unknown outcomes on the note, so it
// outlives the dialog and one note's never takes another's place.
inline void CancelNFeChaveNovaAbertura() { CancelNFeChaveReiniciar(); }

struct NotaFiscalChave;
struct NFeRetorno;
// Records what the authority's consultation says of a note it holds as
// cancelled (cancelled here with the registered event and its protocol, its
// sales released, as a cancellation sent from here is) or as denied (its
// number out of use, CANCELADA 'I', its sales released). A cancellation whose
// event the answer lacks is marked, and its proof stays owed on the note.
// Throws DbError; nothing for any other answer.
void NotaSituacaoAutoridadeRegistrar(const NotaFiscalChave& n, const QString& chave, const NFeRetorno& consulta);
// What a cancellation still owes the note (an event whose answer never came,
// its storing, or its proof): the authority is consulted and what it holds
// stored. Nothing when none is owed. Throws DbError (incerto) while the
// authority cannot tell or the storing fails, saying which; it stays owed.
void CancelamentoComprovanteBuscar(const NotaFiscalChave& n);
// Whether the note still owes something of a cancellation (kept in the
// workstation's journal, so a restart keeps it too).
bool CancelamentoComprovantePendente(const NotaFiscalChave& n);
// The same: those are settled by the cancellation's own road (its dialog's
// Confirm, the note's next opening, Confirm or Cancelar), which stores what
// the authority holds; another move must not settle them away.
bool CancelamentoDevido(const NotaFiscalChave& n);

// "Deseja mesmo cancelar NFe 123"...
QString CancelChaveTitulo(const QString& modelo, const QString& numero);
// The message when the justification cannot go (empty when it can).
QString CancelChaveJustificativaConferir(const QString& texto);
// The statuses that count as cancelled for the model.
bool CancelChaveStatusAceito(const QString& modelo, int cStat);

// Sends the cancellation of the inputs with the justification and handles the
// answer (storage, marks, the messages and the print question). `aguarde`
// shows the authority's reason on the waiting line. Throws when the event
// could not be sent or its answer read, and when the note's marking fails.
void CancelChaveEnviar(const QString& justificativa, const std::function<void(const QString&)>& aguarde);

class TFCancelNFeChave : public QDialog {
    Q_OBJECT
public:
    explicit TFCancelNFeChave(QWidget* parent = nullptr);

    void FormShow();
    void BBConfirmarClick();

    QLabel* LTitulo;
    QPlainTextEdit* MJustificativa;
    QPushButton* BBConfirmar;
    QPushButton* BBSair;
    QLabel* LAguarde;   // "Aguarde enviando cancelamento!"

protected:
};

extern TFCancelNFeChave* FCancelNFeChave;

#pragma once
// The bank variant of the payment entry ("Informar Pagamento"), used by the
// settlement when company switch 110 is on: it writes the bank movement
// itself through SP_CAIXA_BANC on "Confirmar", and reopens the movement it
// wrote before for the same batch to alter it.
#include "core/ComoLido.h"
#include "platform/db/StoredProc.h"
#include "platform/money/Money.h"

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class ContasBancariasLista;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ValorEdit;

struct InfoPagtoBancVariaveis {
    QString InfoPagtoBancModo = QStringLiteral("R");   // in/out: 'R' receipt, 'T' change
    Money InfoPagtoBancValor;                          // in: suggested; out: confirmed
    int InfoPagtoBancBaixa = 0;                        // in: the batch (CODBAI of the movement)
    QDateTime InfoPagtoBancData;                       // in: the movement's date
    QString InfoPagtoBancHistorico;                    // in: the movement's history
    QString InfoPagtoBancTipoBaixa = QStringLiteral("R");   // in: TIPBAI
    int InfoPagtoBancEmpresa = 0;                      // in: the company of the batch
    // in: the batch's movements written so far (account company, CAIXBANC):
    // one that no row holds is reopened rather than a second one written.
    std::vector<std::pair<qint64, qint64>> InfoPagtoBancMovimentos;
    QString InfoPagtoBancAcao = QStringLiteral("I");   // out: 'I' new movement, 'A' the batch's own altered
    // out with 'A': 'P' a payment row holds the movement, 'T' a change row;
    // empty when none does (its row is still to be written).
    QString InfoPagtoBancLinha;
    // out with 'P' or 'T': that row as the dialog read it with the movement
    // (FROPAG, VALPAR, NRODOC, OPCOD), what its own change is compared with.
    QVariantMap InfoPagtoBancLinhaLida;
    // out: a write was refused because another workstation changed the
    // movement or its row; the settlement's lists are read again.
    bool InfoPagtoBancAlteradoFora = false;
    int InfoPagtoBancContaEmpresa = 0;                 // out: EMPBAN
    int InfoPagtoBancBanco = 0;
    QString InfoPagtoBancConta;
    QString InfoPagtoBancOperacao;                     // OPFBAN of the form
    QString InfoPagtoBancDocumento;                    // digits only
    QString InfoPagtoBancForma, InfoPagtoBancFormaNome;
    // The movement this dialog wrote last: kept for the whole session, it is
    // how a second entry of the same batch finds its movement again.
    int InfoPagtoBancMovimento = 0;
    bool InfoPagtoBancConfirmou = false;
    // in: a movement this dialog makes the batch's, given before the write
    // that makes it so (its account company, and its number; or 0 and that
    // write's token when the server numbers it), from the write's
    // Db::Envio::aoEnviar: the batch keeps it owed. A DbError thrown there
    // stops the write. Empty: nothing kept.
    std::function<void(qint64 contaEmpresa, qint64 movimento, const QString& token)> InfoPagtoBancMovimentoDevido;
};
extern InfoPagtoBancVariaveis InfoPagtoBanc;
inline void InfoPagtoBancReiniciar() { InfoPagtoBanc = InfoPagtoBancVariaveis{}; }

// The batch's movement this entry may reopen: the one written last, of this
// batch and kind of settlement, held by a row of the same mode of the batch's
// company `empresa` (a change never reopens a payment's movement, nor the
// other way round), read with that row's FROPAG, VALPAR, NRODOC and OPCOD.
QString MovimentoBancarioSql(int baixa, const QString& tipoBaixa, int empresa, int movimento, bool troco);
// The columns a movement's change writes, compared as the dialog read them.
const ComoLidoColunas& MovimentoColunas();
// The batch's row (of company `empresa`) that holds movement `movimento` of
// account company `contaEmpresa`, as read (`lida`): its change writes these
// columns, and the movement's change goes only while the row is as read too.
ComoLidoLinha MovimentoLinhaComoLida(bool troco, qint64 baixa, qint64 empresa, qint64 contaEmpresa, qint64 movimento,
                                     const QVariantMap& lida);
// The latest of these movements of the batch that no payment or change row of
// the batch (of company `empresa`) holds.
QString MovimentoSoltoSql(int baixa, const QString& tipoBaixa, int empresa, const std::vector<std::pair<qint64, qint64>>& movimentos);
// A new movement of a batch whose outcome is unknown belongs to the batch (of
// the company that settles it), not to the dialog: reopening "Banco" or the
// settlement's undo read it back first.
QString MovimentoRegistro(int empresa, const QString& tipoBaixa, int baixa);
struct MovimentoFeito {
    qint64 empresa = 0;     // the account's company
    qint64 movimento = 0;   // CAIXBANC
    int banco = 0;
    QString conta;
    QVariantMap lido;       // the movement's columns as that write set them (MovimentoColunas)
};
// Reads the batch's movement of unknown outcome back: the movement when it was
// written; nullopt when none is pending or it was not; throws while the server cannot tell.
std::optional<MovimentoFeito> MovimentoPendenteAcertar(int empresa, const QString& tipoBaixa, int baixa);

class TFInfoPagtoBanc : public QDialog {
    Q_OBJECT
public:
    explicit TFInfoPagtoBanc(QWidget* parent = nullptr);

    QRadioButton* RBRecebimento;
    QRadioButton* RBTroco;
    QComboBox* cbForma;                // "Forma de pagto"
    ValorEdit* EditValor;
    QLineEdit* EditDocumento;          // "Nº Documento:"
    QGroupBox* GBContas;
    ContasBancariasLista* Contas;
    QPushButton* BBConfirmar;          // "Confirmar F10"
    QPushButton* BBCancelar;           // "Cancelar F9"

    StoredProc ADOSPCaixaB;            // SP_CAIXA_BANC

    void FormShow();
    void BBConfirmarClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // The set-up of this opening read everything: until then "Confirmar"
    // writes nothing (a movement it failed to find would be written anew).
    bool preparado_ = false;
    // The movement reopened, as read (or as this batch's write of unknown
    // outcome set it): its change goes only while the server holds it so.
    ComoLidoLinha lido_;
    // Changes the movement the dialog reopened (or found of unknown outcome)
    // to what is on screen; false when the server refused it (told).
    bool movimentoAlterar(const Money& valor, const QString& operacao);
};

extern TFInfoPagtoBanc* FInfoPagtoBanc;

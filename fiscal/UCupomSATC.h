#pragma once
// The coupon dialog: turns the sales of one cash receipt into a consumer fiscal
// document. It creates (or reopens) the receipt's note on the server, shows its
// items, payments and totals, takes the consumer's document and, on Confirm,
// sends the header, runs the server's checks and then queues the note for the
// emitter program or issues the NFC-e here (UCupomNFCe).
#include "core/ComoLido.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"
#include "platform/money/Money.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class Grade;
struct NotaCondicao;
namespace ui { class Abertura; }
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TabelaModelo;
struct CupomNFCeTela;

struct CupomSATCVariaveis {
    // Inputs, set by the opener.
    int CupomEmpresa = 0;       // issuing company
    QString CupomModelo;        // fiscal model: "65" NFC-e, "59" SAT ("55" is issued as "65")
    QString CupomSerie;         // invoice series
    int CupomNotaCodigo = 0;    // 0: the dialog creates the note
    int CupomCodFat = 0;        // the cash receipt answered by its start
    QString CupomMensagem;      // the cash-receipt start's message

    // Output: the operator refused the coupon without the CNPJ, which ends the
    // opener's further steps too.
    bool CupomRecusado = false;

    // State of the showing.
    bool CupomNotaGerada = false;
    bool CupomOcupado = false;  // a Confirm is generating the coupon
    QString CupomTipoEvento;    // "1" SAT, "9" any other model
    QString CupomDocumentoRotulo;
    QString CupomDocumento;     // the consumer's document
    QString CupomClienteNome;
    QString CupomClienteCodigo;
    QString CupomNfImp, CupomCancelada;
    QString CupomEmail;
    int CupomPreVisualizar = 0; // EMPRESA_SAT.PREVIE
};
extern CupomSATCVariaveis CupomSATC;
inline void CupomSATCReiniciar() { CupomSATC = CupomSATCVariaveis{}; }

// The key of the dialog's note (company, number, model, series), as the
// statements bind it with NotaVincular.
struct NotaFiscalChave;
NotaFiscalChave CupomNotaChave();
// The note as the owner of unknown write outcomes names it.
QString CupomNotaRegistro(const NotaFiscalChave& n);
// What the authority's refusal of the sending leaves on the note, still
// unissued, under the owner on the note: a 539 the code of the key it already
// holds, a 206 the number out of use. Throws DbError when it was not written
// or its outcome is unknown.
void CupomChaveDaSefazGravar(qint64 codigo);
void CupomNumeroInutilizadoGravar();
// The batch's condition that refuses a write, with `texto`, on the note once issued.
QString CupomNaoEmitidaSql(const QString& texto);

// What the server holds of the coupon's note right now: the one rule of "is
// this note issued", which every road asks (the opening, Confirm by button,
// Enter or F10, "Cancelar"). A value read when the dialog opened may be older
// than an authorisation, so no road decides on it.
struct CupomNotaSituacao {
    bool existe = false;
    // NFIMP 'S', the key's protocol, the authorised document kept, or
    // authorised in this showing.
    bool emitida = false;
    QString cancelada;            // CANCELADA
    QString chave, protocolo;     // NOTA_FISCAL_NFe's, else the kept document's
    QString arquivo;              // NOTA_FISCAL_NFe.ARQXML
    qint64 nchave = 0;            // NOTA_FISCAL.NCHAVE: set before the first sending
    bool temNchave = false;       // NCHAVE is not NULL
    QDate datfat, nfdata;         // the months the note's key may carry
    bool comandoNaFila = false;   // the emitter program has not finished the note's command
    bool nfce = false;
    // The marks of an issue as the server holds them: NFIMP 'S' and the key's
    // row with its key and protocol; the authorised document kept; every sale
    // of the receipt invoiced.
    bool marcada = false;
    bool xmlGuardado = false;
    bool vendasAbertas = false;
    // Not marked issued, but a sending may have reached the authority: only
    // the authority can tell.
    bool incerta() const { return existe && !emitida && nfce && nchave != 0; }
    // Issued, live, and some mark of its issue did not land: the authorised
    // document missing counts, whoever completed the rest (the workstation
    // that holds the file stores it). Cancelled since, only the document is
    // still owed: its marks and sales are the cancellation's.
    bool marcasFaltando() const
    {
        if (!existe || !emitida) return false;
        if (anulada()) return cancelada == u"S" && !xmlGuardado;
        return !marcada || vendasAbertas || !xmlGuardado;
    }
    // Cancelled, or its number out of use (voided, denied).
    bool anulada() const { return cancelada == u"S" || cancelada == u"I"; }
};
CupomNotaSituacao CupomSituacaoLer(const NotaFiscalChave& n);

// The one rule of what a note's situation allows: the message that refuses
// the move (empty: allowed). An issued or cancelled note is read-only; an
// issued one can only be cancelled at the authority; a note the emitter
// program has not finished with waits for it. A note whose sending may have
// reached the authority is the caller's to ask (CupomAutoridadeConsultar).
enum class CupomMovimento { Alterar, Confirmar, Cancelar };
QString CupomSituacaoRecusa(const CupomNotaSituacao& s, CupomMovimento m);
// The same rules for a write that follows the check that allowed `m` on the
// note as read (`s`), after a question or a dialog: the batch's condition,
// which refuses the write, in the same words, when the note is no longer as
// the operator saw it (gone, cancelled, issued, queued for the emitter
// program, or its sending begun since: the key's code no longer as read).
NotaCondicao CupomNotaComoVista(const NotaFiscalChave& n, const CupomNotaSituacao& s, CupomMovimento m);

// The emitter program's command statuses that mean it has finished with the
// note (done, failed, withdrawn): any other status is a command it may still
// be running, and the note is neither deleted nor sent again meanwhile. As SQL
// over the column `coluna`.
QString CupomComandoPendenteSql(const QString& coluna);

// The proof a cancellation of the dialog's note still owes is fetched from
// the authority and stored; while it cannot be, the operator is told and the
// move goes on (the note is cancelled already).
void CupomComprovanteTentar();

// What the operator typed and the header's totals, for the server's header.
struct CupomFinalCampos {
    QString clienteNome;    // the customer-name field
    QString documento;      // the document field as displayed
    Money total, subtotal;  // TOTAL, SUBTOTAL
};
// The note's header for sp_nota_fiscal_final_json, keys in the server's order.
QString NotaFiscalFinalJson(const CupomFinalCampos& c, const QDate& hoje = QDate::currentDate());

// Checks the digits of the document field: 11 as a CPF, 1 to 10 or 12 and
// more as a CNPJ padded with zeros to 14. Empty: the message to show (none
// when valid); digitos gets the digits.
QString CupomDocumentoConferir(const QString& campo, QString* digitos);

// The emitter program of the queued notes: the setting [Cupom] Emissor of the
// program's ini, relative paths in the program's folder.
QString CupomEmissorCaminho();
// Starts the emitter with no arguments unless the one this program started is
// still running; false when it could not be started.
bool CupomEmissorIniciar();
// Forgets the emitter started earlier (tests).
void CupomEmissorEsquecer();

// Inserts the note's command row for the emitter program and starts it.
void CupomComandoRegistrar();

// The extract of the SAT coupon of CupomSATC, from its XML file, on the
// company's SAT roll and printer.
void CupomImprimir();
// Makes sure CupomNFCe.CupomArquivoXml names an existing XML file of the
// coupon, restoring it from the stored copy.
void CupomXmlLocalizar();

class TFCupomSATC : public QDialog {
    Q_OBJECT
public:
    explicit TFCupomSATC(QWidget* parent = nullptr);
    ~TFCupomSATC() override;

    void BBConfirmarClick();
    void BBAtualizarClick();
    void CupomItemExcluir(int linha);
    void CupomPagamentoExcluir(int linha);
    void CupomProdutoIncluir();
    void CupomPagamentoIncluir();
    void CupomDescontoFreteSair(bool desconto);
    // Posts a cell of the item grid; false leaves the cell as it was.
    bool CupomItemPostar(int linha, const QString& coluna, const QString& texto);
    // Posts a cell of the payment grid (NFVAL, or FROMPAG by the form's name);
    // false leaves the cell as it was.
    bool CupomPagamentoPostar(int linha, const QString& coluna, const QString& texto);
    void CupomItensSair();
    // "Imprimir": the coupon's DANFE or SAT extract.
    void BBImprimirClick();
    // "Cancelar": cancels an issued coupon at the authority, voids or deletes an unissued one.
    void BBCancelarClick();

    // The hooks of the NFC-e issue, filled from this form's widgets.
    CupomNFCeTela tela();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void Mostrar();
    // Whether a change of the note's rows or totals may be written now: asks
    // the server's situation, and the authority when a sending may have
    // reached it; refused, the form turns read-only when the note is issued
    // and, when `avisar`, the operator is told why. Allowed, the note as read:
    // the condition the change's batch carries.
    std::optional<NotaCondicao> AlteracaoPermitida(bool avisar);
    // Runs a write carrying `condicao`; refused by it because the note is no
    // longer as the operator saw it, shows why and answers true. Any other
    // failure goes on as it came.
    bool NotaMudouRecusa(const NotaCondicao& condicao, const std::function<void()>& escrever);
    // A change of the note's rows as NotaMudouRecusa; the same change found
    // written from an earlier opening (nothing went now) is told and answers
    // false: what followed it then follows now, once.
    bool NotaAlterar(const NotaCondicao& condicao, const std::function<void()>& postar);
    // The note moved since it was read (`motivo`, the server's words): the
    // form shows it as it stands now and the operator is told nothing was written.
    void NotaMudouMostrar(const QString& motivo);
    // The form as the note's situation leaves it: issued or cancelled, read-only.
    void SituacaoAplicar(const CupomNotaSituacao& s);
    // A note whose sending may have reached the authority: the authority is
    // asked what it holds, which is recorded. True only when it does not hold
    // the note; authorised, cancelled, denied or still unknown refuse `m`.
    bool AutoridadePerguntar(const CupomNotaSituacao& s, CupomMovimento m, bool avisar);
    // Grids, fields and links that change the note, off for an issued or cancelled one.
    void SomenteLeituraDefinir(bool sim);
    // An issued note whose marks did not all land gets them now (once: the
    // next reading finds them). The situation is read again afterwards.
    void MarcasCompletar(CupomNotaSituacao& s);
    // Whether Confirm may build and send the note: never for an issued,
    // cancelled or queued one; the authority is asked first when a sending
    // may have reached it. Allowed, the note as read: the condition Confirm's
    // writes carry until the issue.
    std::optional<NotaCondicao> ConfirmarPermitido();
    void EmitidaMostrar();   // Confirm hidden, "Imprimir" shown
    // Confirm stopped by the server before the authority was asked: the
    // operator is told, and a note issued meanwhile is shown as issued.
    // `mudou`: refused because the note is no longer as read.
    void ConfirmarFalhou(const QString& motivo, bool mudou = false);
    void CupomVendasCarregar();
    void CupomTotalizar();
    void ItensAbrir();
    void PagamentosAbrir();
    void CriticasAbrir();
    void FormasAbrir();   // the forms of payment offered on fiscal notes
    void StatusMostrar(const QString& texto, bool vermelho);
    QString notaFiltro() const;   // " where EMPCODIGO=... and NF=... and MODELO='..' and SERIE='..'"
    Money pagamentoTotal() const;

    ui::Abertura* abertura_ = nullptr;
    SqlConnection ADOConnection1{QStringLiteral("ADOCCupom")};
    ResultSet itens_, pagamentos_;
    std::vector<std::pair<QVariant, QString>> formas_;   // FORMPAG, FORMPAGTIPO

    QTabWidget* PCPrincipal;
    QWidget *TSCupom, *TSRetorno, *TSErro;
    Grade *GVendas, *GItens, *GPagamentos, *GCriticas;
    TabelaModelo *MVendas, *MItens, *MPagamentos, *MCriticas;
    QLabel *LStatus, *LCertificado, *LProdutos, *LCondicao, *LTributos;
    QLineEdit *EDocumento, *ECliente, *EDesconto, *EFrete, *ESubtotal, *ETotal;
    QCheckBox *CBVisualizar, *CBDireto;
    QPushButton *BBConfirmar, *BBSair, *BBAtualizar, *BBImprimir, *BBCancelar;
    QPlainTextEdit* MProcessos;
    bool somenteLeitura_ = false;
    // DESCONTO and VALOR FRETE as the note held them when last read or applied.
    Money descontoLido_, freteLido_;
    bool notaLida_ = true;   // the last totals found the note on the server
    // A discount or freight whose outcome is unknown: the next leave reads the server first.
    bool descontoFreteRecarregar_ = false;
    // The note's header (the consumer, the total, the user) and the company's
    // print choice as this form read them, following its own writes: Confirm
    // writes over them only as read.
    ComoLidoLinha cabecalho_, impressao_;
    // Another workstation changed what Confirm writes (`e`, refused as read):
    // the form shows the server's values and the operator is told; false
    // when `e` is no such refusal.
    bool CabecalhoMudou(const DbError& e);
    bool ImpressaoMudou(const DbError& e);
};

extern TFCupomSATC* FCupomSATC;

#pragma once
// The NFC-e of the coupon issued on this workstation: CupomNFCeConfigurar
// prepares the fiscal module's document component for the issuing company when
// the coupon dialog opens; CupomNFCeEmitir builds, signs, validates, consults,
// sends and records the note. The dialog hands its rows and widgets over in
// CupomNFCeEntrada / CupomNFCeTela; the note's key is CupomSATC's.
#include "UCupomNFCeDocumento.h"
#include "UDMS1.h"

#include <QDateTime>
#include <QString>
#include <functional>

// The values of the issue, process-wide like the dialog's.
struct CupomNFCeVariaveis {
    qint64 CupomNChave = 0;
    QDateTime CupomEmissao;
    bool CupomAutorizado = false;
    bool CupomEmitidaPorOutra = false;   // the marks refused: another workstation recorded the note first
    QString CupomArquivoXml;
    QString CupomChave;        // "NFe" + the 44 digits
    QString CupomRecibo;       // 20 characters
    QString CupomProtocolo;    // 70 characters
    int CupomTipoEnvio = 1;    // tpEmis of the document sent, stored as TIPENV
    CupomEmpresaDados Empresa;
    QString ImpressoraCupom;   // [Impressao] IMPRESORACUPOM
    QByteArray XmlAssinado;    // the signed document of the last issue
    QString QrCode;
};
extern CupomNFCeVariaveis CupomNFCe;
inline void CupomNFCeReiniciar() { CupomNFCe = CupomNFCeVariaveis{}; }

// What the dialog shows and holds, as the issue reads it.
struct CupomNFCeEntrada {
    ResultSet itens;        // the note's product lines as the dialog lists them
    ResultSet pagamentos;   // its payment rows (PARCEL, NFVAL, FROMPAG, FORMPAGTIPO, TITINT)
    Money frete;            // VALOR FRETE
    QString documento;      // the document field as typed
    QString clienteNome;    // CupomClienteNome
    bool imprimirDireto = false;
    bool visualizarCupom = false;
};

// The dialog's widgets the issue writes to. Every member is required.
struct CupomNFCeTela {
    std::function<void(const QString&)> memo;                    // "Processos executados"
    std::function<void(const QString&, bool azul)> status;       // the status label (blue or red)
    std::function<void()> ocupadoLimpar;                         // clears CupomOcupado
    std::function<void()> processado;                            // hides Confirm, shows "Imprimir"
    std::function<void(const QString&, bool vermelho)> certificado;   // the certificate line
    // Prints the authorised coupon's DANFE: preview or straight to the printer.
    std::function<void(bool direto)> imprimir;
};

// Reads the workstation's coupon printer and the company's settings, configures
// DMS1's component and writes the certificate line.
void CupomNFCeConfigurar(const CupomNFCeTela& tela, const QDate& hoje = QDate::currentDate());
// Issues the note of CupomSATC (company, model, series, number).
void CupomNFCeEmitir(const CupomNFCeEntrada& entrada, const CupomNFCeTela& tela);

// The authority's word on a note the database does not mark as issued though
// a sending may have reached it (its key's code was set): every key the note
// may have gone with is consulted (the signed files kept here and the months
// of its dates), and the first the authority holds answers.
struct CupomNotaSituacao;
struct CupomAutoridadeSituacao {
    enum Estado { NaoConsta, Autorizada, CanceladaOuDenegada, Desconhecida } estado = Desconhecida;
    QString chave;        // the key the authority holds (44 digits)
    NFeRetorno retorno;   // its answer
    QString motivo;       // why the authority could not tell
};
CupomAutoridadeSituacao CupomAutoridadeConsultar(const CupomNotaSituacao& s);
// Records the authorisation the authority holds for the dialog's note: issued,
// key, protocol and the receipt's sales invoiced. The document is kept only
// when a signed file here is the one authorised (with the authority's
// protocol); never one built again.
void CupomAutorizacaoRegistrar(const QString& chave, const NFeRetorno& r, const CupomNFCeTela& tela);

// What the operator reads when a sending got no answer and the consultation
// that followed failed too: the outcome is unknown, not a failure.
QString CupomResultadoDesconhecido();

// The status codes the authority gives a document it recorded as denied: no
// failure, only the red label.
bool CupomStatusDenegado(int cStat);

// Where the signed document of a key is kept on this workstation (a Windows
// path below the NFC-e folder).
QString CupomArquivoXml(const QString& chave);
// Completes the marks of an issued, live note that did not all land (the
// issue's marking batch or the batch of its document and sales refused or
// lost): NFIMP 'S' and the key's row from the key and protocol the situation
// has; the receipt's sales invoiced, with the authorised document when the
// file here is that one (a signed file without its protocol is joined with
// the one the authority answers for it, when its digest is the authorised one). Each batch goes under the owner of unknown outcomes
// on the note and is idempotent. Answers whether anything was written: an
// authorised document missing here as well is left for the workstation that
// holds its file. Throws DbError.
bool CupomMarcasCompletar(const CupomNotaSituacao& s);
// Whether `e` is the server's refusal to mark the receipt's sales invoiced by
// the note because one of them names another note: no later try completes it.
class DbError;
bool CupomVendaDeOutraNota(const DbError& e);
// Records what the authority holds of the dialog's note when it is cancelled
// (issued with its key and authorisation protocol, then cancelled with the
// registered event) or denied (its number out of use) there, and answers what
// the operator is told. Throws DbError.
QString CupomSituacaoAutoridadeRegistrar(const QString& chave, const NFeRetorno& r);

#pragma once
// Client of the Vozelo chat gateway: posts a file and a message to a
// customer's chat number as multipart/form-data with the company's bearer
// token, and gives back the HTTP status and the reply text. The call blocks
// its caller until the reply arrives (the screen keeps repainting).
#include <QByteArray>
#include <QString>
#include <stdexcept>

// A transport failure; its text is the one the operator sees. `talvezEnviado`:
// the request reached the gateway whole and its answer never came (a wait that
// ran out, a link that dropped), so the message or document may already be on
// its way to the customer, and the text says so.
class VozeloErro : public std::runtime_error {
public:
    explicit VozeloErro(const QString& mensagem, bool talvezEnviado = false)
        : std::runtime_error(mensagem.toStdString()), talvezEnviado_(talvezEnviado) {}
    bool talvezEnviado() const { return talvezEnviado_; }

private:
    bool talvezEnviado_ = false;
};
// What the operator reads after an answer that never came.
inline const QString VozeloTalvezEnviadoTexto = QString::fromUtf8(
    "O pedido chegou ao Vozelo, mas a resposta não veio: a mensagem ou o documento pode já ter sido enviado ao cliente. "
    "Confira com o cliente antes de enviar de novo.");

// Documents whose answer never came, by chat number and document: nothing can
// be read back from the gateway, so sending the same document to the same
// number again is asked first, also after a restart. The workstation keeps
// them beside its journal (VozeloTalvezEnviados.json: digests of number and
// document only, owner-only, shared by the program's copies under a lock
// file); this run keeps them in memory too. A list that cannot be read asks.
// Whether `documento` may go to `telefone`: asked only after a send of it whose answer never came.
bool VozeloReenvioPermitido(const QString& telefone, const QByteArray& documento);
// Forgets what this run holds in memory, as a restart does; the workstation's list stays.
void VozeloTalvezEnviadosLimpar();
// The question asked before sending such a document again.
inline const QString VozeloReenviarPergunta = QString::fromUtf8(
    "Este documento pode já ter sido enviado a este número (a resposta do Vozelo não veio). Enviar de novo?");

struct UrlPartes {
    QString host;
    int porta = 80;
    QString caminho = QStringLiteral("/");
    bool seguro = false;
};

UrlPartes UrlDecompor(const QString& url);
// "----VozeloBoundary" and 24 random upper-case hexadecimal digits.
QString BoundaryGerar();
QString MimeTipoObter(const QString& arquivo);
// The request body: the fields in the gateway's order, lines ended by CRLF.
QByteArray MultipartCorpoMontar(const QString& boundary, const QString& telefone, const QString& mensagem,
                                bool semArquivo, const QString& arquivo);

// Status 0 when no reply status could be read. Throws VozeloErro on a transport failure.
void MultipartEnviar(const QString& token, const QString& url, const QString& telefone, QString& resposta,
                     int& status, bool semArquivo, const QString& arquivo, const QString& mensagem);
void ArquivoWhatsAppEnviar(const QString& token, const QString& url, const QString& telefone, QString& resposta,
                           int& status, const QString& arquivo, const QString& mensagem);
// ArquivoWhatsAppEnviar of one document (`documento` names it): one whose answer
// never came is remembered for VozeloReenvioPermitido (when the workstation's
// list cannot take it, the error's text says a restart will not ask), one the
// gateway took is forgotten.
void VozeloDocumentoEnviar(const QString& token, const QString& url, const QString& telefone, const QByteArray& documento,
                           QString& resposta, int& status, const QString& arquivo, const QString& mensagem);

// Every caller takes a status from 200 to 299 as a success.
inline bool VozeloSucesso(int status) { return status >= 200 && status <= 299; }

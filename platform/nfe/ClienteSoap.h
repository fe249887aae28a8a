#pragma once
// SOAP 1.2 over HTTPS to the authorities' web services, with the company's
// certificate as the client certificate. The server's certificate is always
// verified, against the system's store and a CA bundle setting that adds
// the authorities' chains the system lacks. Synchronous for the caller: a local event loop runs
// while it waits, so the screen keeps painting.
#include "Segredo.h"
#include "WebServices.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>

namespace nfe {

class Certificado;
class ComponenteDocumentos;

struct ConfigSoap {
    const Certificado* certificado = nullptr;   // none: no client certificate (the authority will refuse)
    QString caBundle;                           // PEM file added to the system's store; empty: the store alone
    QString proxyHost;
    int proxyPorta = 0;
    QString proxyUsuario;
    Segredo proxySenha;
    int timeoutMs = 20000;
    QString pastaTrocas;   // local folder for the request and answer of each exchange; empty: not saved
};

struct RespostaSoap {
    bool ok = false;        // an answer came with the service's result
    int http = 0;
    QByteArray envelope;    // the whole answer
    QByteArray retorno;     // the result element inside nfeResultMsg / cteResultMsg
    QString erro;           // why not ok, for the operator
};

// The authorities a server's certificate is checked against when the
// setting names a PEM file: the system's store and the file's certificates.
// Empty, with the message in `erro`, when the file holds none.
QList<QSslCertificate> AutoridadesServidores(const QString& caBundle, QString* erro = nullptr);

// The request's envelope around the message `dados`.
QByteArray SoapEnvelope(const WebServiceEndereco& ws, const QByteArray& dados);
RespostaSoap SoapEnviar(const ConfigSoap& cfg, const WebServiceEndereco& ws, const QByteArray& dados, const QString& nomeTroca = {});

// The settings of the component as a client's: its certificate (loaded now),
// proxy, time-out and, when it saves exchanges, their folder below its save folder.
ConfigSoap ConfigSoapMontar(ComponenteDocumentos& componente);

// Sends a message to a service of the component's state, model and environment
// (all from its settings). A message whose tpAmb is not the configured
// environment is refused before anything leaves. Throws NFeErro when the
// certificate or the address cannot be had.
RespostaSoap ServicoEnviar(ComponenteDocumentos& componente, const QString& servico, const QByteArray& dados,
                           const QString& nomeTroca = {});

// The first element inside the first element named `pai` (any namespace), as
// text with its namespaces declared; empty when absent or not XML.
QByteArray XmlPrimeiroFilho(const QByteArray& xml, const QString& pai);

// Creates the folder readable only by the program's user and writes a file
// readable only by it.
bool ArquivoPrivadoGravar(const QString& pasta, const QString& nome, const QByteArray& dados);

} // namespace nfe

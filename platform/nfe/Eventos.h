#pragma once
// Messages of the authorities' event and number-voiding services and the
// reading of their answers: the cancellation event of an NF-e / NFC-e (inside
// envEvento) and of a CT-e (eventoCTe), the voiding of a range of numbers
// (inutNFe), and the document kept once the authority answers (procEventoNFe).
// The messages come out unsigned; the caller signs infEvento / infInut.
#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace nfe {

// "yyyy-MM-ddTHH:mm:ss-03:00": the layouts want the offset written out, never "Z".
QString DataHoraFiscal(const QDateTime& d);

struct EventoCancelamento {
    int tpAmb = 2;
    QString chave;          // 44 digits
    QString cnpj;           // the issuer's digits
    QDateTime dhEvento;
    QString nProt;          // the document's authorisation protocol
    QString xJust;
    int nSeqEvento = 1;
    qint64 idLote = 1;
};

// <envEvento> with one cancellation event of an NF-e or NFC-e (110111).
QByteArray EventoCancelamentoNFe(const EventoCancelamento& e);
// <eventoCTe> of a CT-e's cancellation (110111), layout 4.00.
QByteArray EventoCancelamentoCTe(const EventoCancelamento& e);

// What the authority answered to an event: the batch's status and the first
// event's result. `ok` false: no result to read (`erro` says why).
struct EventoRetorno {
    bool ok = false;
    QString erro;
    int loteStat = 0;
    QString loteMotivo;
    int cStat = 0;
    QString xMotivo;
    QString nProt;
    QByteArray retEvento;   // the first result element as received, namespaces declared
};
// `retorno` is the service's result element (retEnvEvento or retEventoCTe).
EventoRetorno EventoRetornoLer(const QByteArray& retorno);

// The signed event and the authority's result, as the document that is kept:
// <procEventoNFe> for an NF-e, <procEventoCTe> for a CT-e.
QByteArray EventoProcessado(const QByteArray& eventoAssinado, const QByteArray& retEvento, bool cte = false);

// The authorised NF-e / NFC-e as it is kept and handed on: <nfeProc> with the
// signed document and the authority's <protNFe> for it, taken from the
// answer of the authorisation or of the consultation. Empty when the answer
// holds no authorisation (100, 150) of this key whose digest is the
// document's: a document that is not the one authorised never gets a protocol.
QByteArray NFeProcessada(const QByteArray& nfeAssinada, const QByteArray& retorno);

struct Inutilizacao {
    int tpAmb = 2;
    int cUF = 0;
    QString ano;            // "YYYY" or "YY": the message takes the last two digits
    QString cnpj;
    int modelo = 55;
    int serie = 0;
    qint64 inicio = 0, fim = 0;
    QString xJust;
};
// <inutNFe> of the range.
QByteArray InutilizacaoNFe(const Inutilizacao& i);

struct InutilizacaoRetorno {
    bool ok = false;
    QString erro;
    int cStat = 0;
    QString xMotivo;
    QString nProt;
};
InutilizacaoRetorno InutilizacaoRetornoLer(const QByteArray& retorno);

} // namespace nfe

#pragma once
// A stand-in of the tax authority's NF-e/NFC-e web services for the tests:
// HTTPS on 127.0.0.1 that requires a client certificate of the tests' CA,
// validates every message against the official schemas, verifies its
// signature and the signer, and answers as the authority does:
//   NFeAutorizacao4      100 authorised with a protocol, 204 duplicate, 539 duplicate
//                        with another key, 301/302 denied, 225 schema, 297 signature,
//                        213 certificate of another CNPJ, 252 wrong environment
//   NFeConsultaProtocolo4 100 / 101 cancelled (its protocol block still 100, the
//                        registered cancellation event as procEventoNFe) /
//                        301, 302 denied when it was sent / 102 number voided / 217 unknown
//   NFeRecepcaoEvento4   cancellation 135, 573 duplicate event, 217 unknown note
//   NFeInutilizacao4     102 voided, 563 same range again, 241 a number already used
//                        (a voided number sent later gets 206)
//   NFeStatusServico4    107 in operation
//   CTeRecepcaoEventoV4  CT-e cancellation 135, 631 duplicate event, 217 unknown CT-e
// A message that fails the schema or the signature never gets a success.
// Like the authority's table, each model and service has its own address
// (/nfe/ws/NFeAutorizacao4.asmx, /nfce/ws/NFeAutorizacao4.asmx); an address
// answers only its service (SOAP action and the data's namespace, else a SOAP
// fault) and only its model's documents (else 450).
//
//   SefazFalsa sefaz;                       // listens on a free port
//   sefaz.tabelaEscrever(pasta);            // web-service tables pointing at it
//   sefaz.denegar(chave);                   // what it answers for a key
//   ... the program sends ...
//   EXPECT_EQ(sefaz.pedidos().back().cStat, 100);
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>
#include <vector>

class QSslServer;
class QSslSocket;

class SefazFalsa : public QObject {
    Q_OBJECT
public:
    struct Opcoes {
        int tpAmb = 2;
        QString uf = QStringLiteral("SP");
        int cUF = 35;
    };
    struct Pedido {
        QString servico;     // "NFeAutorizacao4"... of the address
        int modelo = 0;      // of the address: 55, 65 or 57
        QString acao;        // the SOAP action the request carried
        QByteArray mensagem; // the content of nfeDadosMsg
        int cStat = 0;       // of the document (or of the lot when it was refused whole)
        QString xMotivo;
        QString chave;
        QByteArray resposta; // the result element it answered (empty for a SOAP fault)
    };
    struct Nota {
        QString chave;
        QString nProt;
        QString digVal;
        QDateTime autorizacao;
        bool cancelada = false;
        QString protCancelamento;
        QByteArray procEvento;   // the registered cancellation, as the consultation returns it
    };

    SefazFalsa();
    explicit SefazFalsa(const Opcoes& o);
    ~SefazFalsa() override;

    quint16 porta() const;
    QString url(int modelo, const QString& operacao) const;
    // webservices.csv, authorisers.csv and nfce-consulta.csv for models 55 and 65
    // of its state in both environments, every address pointing at this server.
    void tabelaEscrever(const QString& pasta) const;

    void denegar(const QString& chave, int cStat = 302);
    void rejeitar(const QString& chave, int cStat, const QString& xMotivo);
    // A note the authority already holds (an earlier sending whose answer was lost).
    void registrarAutorizada(const QString& chave);
    // A note the authority holds as cancelled.
    void registrarCancelada(const QString& chave);
    // A CT-e the authority holds with this authorisation protocol.
    void registrarCTe(const QString& chave, const QString& nProt);
    // The next authorisation is processed (and kept) but answered only after
    // `ms`, so that a client with a shorter time-out gets no answer.
    void atrasarProximaAutorizacao(int ms) { atraso_ = ms; }
    // The next `n` consultations get no answer: the connection is dropped.
    void derrubarConsultas(int n) { consultasDerrubadas_ = n; }
    // How many of those are still to be dropped.
    int consultasADerrubar() const { return consultasDerrubadas_; }
    // The next `n` consultations answer this status of the service, saying
    // nothing of the note (108 paralysed, 656 misuse, 999 unexpected error).
    void responderConsultas(int cStat, const QString& xMotivo, int n = 1) { consultaForcada_ = {cStat, xMotivo}; consultasForcadas_ = n; }
    // The next `n` events are processed (a cancellation registered), but their
    // answers never reach the client (which may try a dropped one again).
    void perderEventos(int n) { eventosPerdidos_ = n; }

    const std::vector<Pedido>& pedidos() const { return pedidos_; }
    const QHash<QString, Nota>& notas() const { return notas_; }
    int conexoesRecusadas() const { return recusadas_; }

private:
    void conexaoNova();
    void ler(QSslSocket* s);
    QByteArray atender(const QString& caminho, const QString& acao, const QByteArray& envelope);
    QByteArray autorizar(Pedido& p);
    QByteArray consultar(Pedido& p);
    QByteArray evento(Pedido& p);
    QByteArray status(Pedido& p);
    QByteArray inutilizar(Pedido& p);
    QByteArray eventoCTe(Pedido& p);
    QString protocoloNovo();

    Opcoes o_;
    std::unique_ptr<QSslServer> servidor_;
    QHash<QSslSocket*, QByteArray> buffers_;
    std::vector<Pedido> pedidos_;
    QHash<QString, Nota> notas_;           // by key
    QHash<QString, QString> porNumero_;    // "cnpj|mod|serie|nNF" -> key
    QHash<QString, std::pair<int, QString>> respostas_;   // forced answers by key
    struct Denegada {
        int cStat = 0;
        QString xMotivo, nProt;
    };
    QHash<QString, Denegada> denegadas_;   // notes denied when they were sent, by key
    QSet<QString> inutilizados_;           // "cnpj|mod|serie|nNF"
    QSet<QString> faixas_;                 // "cnpj|mod|serie|ini|fin"
    qint64 seqProt_ = 0;
    int recusadas_ = 0;
    int atraso_ = 0;
    int consultasDerrubadas_ = 0;
    std::pair<int, QString> consultaForcada_;
    int consultasForcadas_ = 0;
    int eventosPerdidos_ = 0;
};

#pragma once
// The authorities' web-service addresses, read at run time from the table files
// shipped beside the executable (folder "WebServices"): webservices.csv,
// authorisers.csv and nfce-consulta.csv.
#include <QHash>
#include <QString>
#include <optional>

namespace nfe {

struct WebServiceEndereco {
    QString url;
    QString operacao;   // the SOAP service ("NFeAutorizacao4")
    QString metodo;     // the SOAP method ("nfeAutorizacaoLote")
    QString versao;     // the layout version, or the QR-code version for NfeConsultaQR
    QString origem;     // the row set that served it: the state or its authoriser
    int modelo = 55;
};

class TabelaWebServices {
public:
    // Throws NFeErro when a file is missing or a line is malformed.
    static TabelaWebServices carregar(const QString& pasta);
    // The address of a service for a state's documents: the state's own row,
    // else the row of the authoriser that serves it.
    std::optional<WebServiceEndereco> endereco(int modelo, const QString& uf, int tpAmb, const QString& servico) const;
    // As endereco(), failing with a message that says what is missing from the table.
    WebServiceEndereco exigir(int modelo, const QString& uf, int tpAmb, const QString& servico) const;
    // The consultation address of the NFC-e DANFE and of urlChave.
    QString urlConsultaChave(int tpAmb, const QString& uf) const;

private:
    QHash<QString, WebServiceEndereco> enderecos_;   // "model|uf|tpAmb|service"
    QHash<QString, QString> autorizadores_;          // "model|uf" -> authoriser
    QHash<QString, QString> consulta_;               // "tpAmb|uf" -> url
};

// The folder of the shipped tables; a setting may point elsewhere.
QString WebServicesPasta();

} // namespace nfe

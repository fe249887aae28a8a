/*
 * Looks up a postal code on a web service and turns the service's XML reply into an address.
 * CepConsultarServico reduces the code to its digits and requests base + digits + "/xml/". It
 * waits for the answer in a local event loop, then passes the bytes to CepRespostaLer, which fills
 * the caller's CepEndereco only on success.
 */
#include "UCepConsulta.h"
#include "UFunctions.h"
#include "platform/ini/IniFile.h"
#include "platform/paths/Paths.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>

QString CepServicoBase()
{
    const QString base = IniFile(Paths::iniPrograma()).readString(QStringLiteral("CEP"), QStringLiteral("Endereco")).trimmed();
    if (base.isEmpty()) return QStringLiteral("https://viacep.com.br/ws/");
    return base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
}

QString CepFormatar(const QString& texto)
{
    const QString d = NumerosExtrair(texto);
    // "01310100" and "013.10-100" both give "01310-100"; "1234" comes back untouched.
    if (d.size() != 8) return texto;
    return d.left(5) + QLatin1Char('-') + d.mid(5);
}

bool CepRespostaLer(const QByteArray& xml, CepEndereco& e)
{
    QXmlStreamReader r(xml);
    CepEndereco lido;
    bool erro = false, localidade = false, raiz = false;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement) continue;
        const QString nome = r.name().toString();
        // The first start element is the reply's root; only the elements below it are read.
        if (!raiz) {
            raiz = true;
            continue;
        }
        const QString texto = r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        if (nome == QLatin1String("logradouro")) lido.logradouro = texto;
        else if (nome == QLatin1String("bairro")) lido.bairro = texto;
        else if (nome == QLatin1String("localidade")) { lido.localidade = texto; localidade = true; }
        else if (nome == QLatin1String("uf")) lido.uf = texto;
        else if (nome == QLatin1String("ibge")) lido.ibge = texto;
        else if (nome == QLatin1String("erro")) erro = true;
    }
    // A reply with an erro element, or without localidade, leaves e exactly as it was.
    if (r.hasError() || erro || !localidade) return false;
    // Only digits of a city code go on to the server.
    static const QRegularExpression digitos(QStringLiteral("^[0-9]{1,9}$"));
    if (!digitos.match(lido.ibge).hasMatch()) lido.ibge = QStringLiteral("0");
    e = lido;
    return true;
}

bool CepConsultarServico(const QString& cep, CepEndereco& e)
{
    const QString digitos = NumerosExtrair(cep);
    if (digitos.isEmpty()) return false;
    QNetworkAccessManager rede;
    QNetworkRequest pedido(QUrl(CepServicoBase() + digitos + QStringLiteral("/xml/")));
    pedido.setTransferTimeout(15000);
    QNetworkReply* r = rede.get(pedido);
    QEventLoop espera;
    QObject::connect(r, &QNetworkReply::finished, &espera, &QEventLoop::quit);
    // User input is held back while waiting; the 15 s transfer timeout bounds the wait.
    espera.exec(QEventLoop::ExcludeUserInputEvents);
    const bool ok = r->error() == QNetworkReply::NoError && CepRespostaLer(r->readAll(), e);
    r->deleteLater();
    return ok;
}

// The fiscal layer's libraries behind the BibliotecaFiscal interface. No
// exception leaves the plugin: each one becomes the text the program raises.
#include "Xml.h"
#include "platform/nfe/NFeErro.h"

#include <QObject>

namespace nfe::biblioteca {

// Qt plugin object that implements BibliotecaFiscal by forwarding each call to the function of the
// same name in nfe::biblioteca through guardado.
class BibliotecaXmlsec : public QObject, public BibliotecaFiscal {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID BibliotecaFiscal_iid)
    Q_INTERFACES(nfe::BibliotecaFiscal)
public:
    bool pfxLer(const QByteArray& pfx, const QString& senha, Certificado::Dados& d, QString& erro) override
    {
        return guardado(erro, [&] { biblioteca::pfxLer(pfx, senha, d); return true; });
    }

    QByteArray xmlAssinar(const QByteArray& xml, const QString& elemento, const Certificado::Dados& c, QString& erro) override
    {
        QByteArray r;
        // On failure r stays empty and erro holds the reason; XmlAssinar relies on that empty
        // result.
        guardado(erro, [&] { r = biblioteca::xmlAssinar(xml, elemento, c); return true; });
        return r;
    }

    VerificacaoAssinatura xmlVerificarAssinatura(const QByteArray& xml) override
    {
        VerificacaoAssinatura v;
        // A caught failure leaves v at its defaults with erro set; a normal return replaces v
        // entirely, erro included.
        guardado(v.erro, [&] { v = biblioteca::xmlVerificarAssinatura(xml); return true; });
        return v;
    }

    bool xmlValidar(const QByteArray& xml, const QString& esquema, QStringList& erros, QString& falha) override
    {
        bool valido = false;
        guardado(falha, [&] { valido = biblioteca::xmlValidar(xml, esquema, erros); return true; });
        return valido;
    }

    QByteArray xmlPrimeiroFilho(const QByteArray& xml, const QString& pai) override
    {
        QString erro;
        QByteArray r;
        // The failure text is dropped here, so callers see only an empty result.
        guardado(erro, [&] { r = biblioteca::xmlPrimeiroFilho(xml, pai); return true; });
        return r;
    }

    QString soapFalhaTexto(const QByteArray& envelope) override
    {
        QString erro, r;
        // As with xmlPrimeiroFilho, a failure shows only as an empty text.
        guardado(erro, [&] { r = biblioteca::soapFalhaTexto(envelope); return true; });
        return r;
    }

private:
    // NFeErro keeps its operator-readable message; any other std::exception gets a generic prefix
    // before its own text; both yield false, and f's own result is returned otherwise.
    template <class F>
    static bool guardado(QString& erro, F&& f)
    {
        try {
            return f();
        } catch (const NFeErro& e) {
            erro = e.mensagem();
        } catch (const std::exception& e) {
            erro = QStringLiteral("Falha na biblioteca de documentos fiscais: %1").arg(QString::fromLocal8Bit(e.what()));
        }
        return false;
    }
};

} // namespace nfe::biblioteca

#include "BibliotecaXmlsec.moc"

#pragma once
// What the fiscal layer needs of libxml2, xmlsec1 and OpenSSL: reading an A1
// file, signing and verifying, schema validation, taking an element out of an
// answer. Linking those libraries slowed every start of the program, so they
// live in a plugin beside the executable ("balcao_nfe") loaded the first time a
// fiscal document needs them. Nothing here throws across the plugin: failures
// come back as text and the forwarders in this folder raise NFeErro.
#include "Certificado.h"
#include "XmlAssinatura.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtPlugin>

namespace nfe {

// What the program keeps of an A1 file, read once when it is opened.
struct Certificado::Dados {
    QDateTime inicio, vencimento;   // UTC
    QString titular, cnpj, numeroSerie;
    QByteArray der;                 // the company's certificate
    QByteArray chavePem;            // unencrypted, kept in memory only
    bool chaveEc = false;           // else RSA
    QList<QByteArray> cadeiaDer;    // the other certificates of the file
    Dados() = default;
    Dados(const Dados&) = delete;
    Dados& operator=(const Dados&) = delete;
    ~Dados() { chavePem.fill('\0'); }
};

class BibliotecaFiscal {
public:
    virtual ~BibliotecaFiscal() = default;
    // False with the reason in erro (never naming the password).
    virtual bool pfxLer(const QByteArray& pfx, const QString& senha, Certificado::Dados& d, QString& erro) = 0;
    // Empty with the reason in erro.
    virtual QByteArray xmlAssinar(const QByteArray& xml, const QString& elemento, const Certificado::Dados& c, QString& erro) = 0;
    virtual VerificacaoAssinatura xmlVerificarAssinatura(const QByteArray& xml) = 0;
    // `esquema` is a path. falha: the schema itself is missing or unreadable.
    virtual bool xmlValidar(const QByteArray& xml, const QString& esquema, QStringList& erros, QString& falha) = 0;
    virtual QByteArray xmlPrimeiroFilho(const QByteArray& xml, const QString& pai) = 0;
    // The text of a SOAP fault, empty when there is none.
    virtual QString soapFalhaTexto(const QByteArray& envelope) = 0;
};

// The plugin, loaded once. Throws NFeErro, saying what to install, when it
// cannot be loaded.
BibliotecaFiscal& BibliotecaFiscalObter();
// Null when it cannot be loaded, with the operator's message in erro.
BibliotecaFiscal* BibliotecaFiscalCarregar(QString* erro = nullptr);
// Tests and tools name the built plugin file; empty: the program's folder.
void BibliotecaFiscalDefinir(const QString& arquivo);

} // namespace nfe

#define BibliotecaFiscal_iid "br.com.balcao.BibliotecaFiscal/1"
Q_DECLARE_INTERFACE(nfe::BibliotecaFiscal, BibliotecaFiscal_iid)

#pragma once
// The row of an issuing company's NFC-e settings (EMPRESA_NFE joined to
// EMPRESA) as the coupon's issue reads it: a company of São Paulo with the
// test A1 certificate, homologation, CSC 000001.
#include "CertificadosTeste.h"

#include <QStringList>
#include <QVariant>
#include <map>

inline const QStringList& NFCeConfiguracaoColunas()
{
    static const QStringList c{
        "EMPFANTASIA", "EMPCNPJ", "EMPUF", "EMPIE", "EMPNOME", "EMPFONE1", "EMPCEP", "EMPENDERECO", "NUMERO", "EMPBAIRRO", "CODCID",
        "CODEST", "EMPCIDADE", "ISNCMUNIC", "CNAE", "REGIMET", "ALIQICMS", "CERT_CAMINHO", "CERT_SENHA", "CERT_NSERIE", "FORMA_EMISSAO",
        "IDToken", "TOKEN", "AMBIENTE", "VISUALI_MENS", "PROXY_HOST", "PROXY_PORTA", "PROXY_USUARIO", "PROXY_SENHA", "DIRETORIO_NFE",
        "DIRETORIO", "SALVAR_PDF", "COPIA_IMPRESSAO", "EMAIL_SERVIDOR_SMTP", "EMAIL_PORTA", "EMAIL_USUARIO", "EMAIL_SENHA", "EMAIL_COPIA",
        "LOGO_MARCA", "VISUIMP", "IMPRESNFE", "EXPANDIR", "IMPLAR", "IMPDIR", "IMPESQ", "IMPBOT", "IMPTOP", "SSLLib", "SSLCryptLib",
        "SSLHttpLib", "SSLXmlSignLib"};
    return c;
}

// The row with the defaults and the given changes; the certificate is expected
// at C:\Certificados\empresa.pfx below the Windows root.
inline QVariantList NFCeConfiguracaoLinha(const std::map<QString, QVariant>& mudancas = {})
{
    const auto& t = CertificadosTeste::obter();
    std::map<QString, QVariant> v{
        {"EMPFANTASIA", "LOJA DA AVENIDA"}, {"EMPCNPJ", "12.345.678/0001-95"}, {"EMPUF", "SP"}, {"EMPIE", "111.111.111.119"},
        {"EMPNOME", "EMPRESA TESTE LTDA"}, {"EMPFONE1", "(11) 3333-4444"}, {"EMPCEP", "01310-100"},
        {"EMPENDERECO", "AVENIDA PAULISTA"}, {"NUMERO", "1000"}, {"EMPBAIRRO", "BELA VISTA"}, {"CODCID", 3550308},
        {"CODEST", 35}, {"EMPCIDADE", "SAO PAULO"}, {"REGIMET", 1}, {"CERT_CAMINHO", "C:\\Certificados\\empresa.pfx"},
        {"CERT_SENHA", t.senha}, {"CERT_NSERIE", ""}, {"FORMA_EMISSAO", "-1"}, {"IDToken", "000001"},
        {"TOKEN", "CSC-SECRETO"}, {"AMBIENTE", "1"}, {"DIRETORIO_NFE", ""}, {"DIRETORIO", "C:\\NFCe\\Loja"},
        {"SALVAR_PDF", "C:\\NFCe\\PDF"}, {"COPIA_IMPRESSAO", 0}, {"VISUIMP", "S"}, {"IMPRESNFE", " Termica "},
        {"EXPANDIR", "S"}, {"IMPLAR", 72}, {"IMPDIR", 1}, {"IMPESQ", 2}, {"IMPBOT", 3}, {"IMPTOP", 4},
        {"SSLLib", 4}, {"SSLCryptLib", 3}, {"SSLHttpLib", 2}, {"SSLXmlSignLib", 4}};
    for (const auto& [k, x] : mudancas) v[k] = x;
    QVariantList l;
    for (const QString& c : NFCeConfiguracaoColunas()) l << v[c];
    return l;
}

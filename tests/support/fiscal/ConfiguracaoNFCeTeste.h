/*
 * Builds settings rows for fake queries: each document type (NFC-e, NF-e, CT-e) has a fixed column
 * list and a row whose values follow that same order, taken from a map of defaults. The NFC-e and
 * NF-e rows accept overrides. Columns with no default come out as null QVariants, so every row has
 * exactly one value per column. The CNPJ and password come from CertificadosTeste::obter, so
 * building any of these rows also builds the test certificates.
 */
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
    // Built once; the row functions read values in exactly this order.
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
    // EMPCNPJ here is the punctuated form of the test CNPJ, while the NF-e defaults use t.cnpj's
    // bare digits.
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
    // An override replaces a default or adds a key; a key that is not a column is dropped, since
    // the row is read only by the column list.
    for (const auto& [k, x] : mudancas) v[k] = x;
    QVariantList l;
    // operator[] inserts a null QVariant for a column without a default (ISNCMUNIC, CNAE, the
    // e-mail and proxy fields), which keeps the row's length equal to the column count.
    for (const QString& c : NFCeConfiguracaoColunas()) l << v[c];
    return l;
}

// The row the fiscal module's settings loader reads (EMPRESA_NFE joined to
// EMPRESA): the same company, the certificate at C:\Certificados\empresa.pfx,
// homologation, its folders below C:\NFe.
inline const QStringList& NFeConfiguracaoColunas()
{
    // Same company fields as NFC-e, but in a different order and with NF-e–only columns such as
    // ARQSEPARARCNPJ, CASADQUANT and EMAIL_ASSUNTO.
    static const QStringList c{
        "EMPFANTASIA", "EMPCNPJ", "EMPUF", "EMPIE", "EMPNOME", "EMPFONE1", "EMPCEP", "EMPENDERECO", "NUMERO", "EMPBAIRRO", "CODCID",
        "CODEST", "EMPCIDADE", "ISNCMUNIC", "CNAE", "REGIMET", "ALIQICMS", "CERT_CAMINHO", "CERT_SENHA", "CERT_NSERIE", "FORMA_EMISSAO",
        "AMBIENTE", "VISUALI_MENS", "PROXY_HOST", "PROXY_PORTA", "PROXY_USUARIO", "PROXY_SENHA", "ARQSEPARARCNPJ", "COPIA_IMPRESSAO",
        "LOGO_MARCA", "EMAIL_SERVIDOR_SMTP", "EMAIL_PORTA", "EMAIL_USUARIO", "EMAIL_SENHA", "EMAIL_COPIA", "EMAIL_ASSUNTO",
        "EMAIL_MENSAGEM", "VISUIMP", "EXPANDIR", "CASADQUANT", "CASADVUNIT", "IMPRESNFE", "IMPLAR", "IMPDIR", "IMPESQ", "IMPBOT",
        "IMPTOP", "DIRETORIO_NFE", "SALVAR_PDF", "SSLLib", "SSLCryptLib", "SSLHttpLib", "SSLXmlSignLib", "IDToken", "TOKEN"};
    return c;
}

inline std::map<QString, QVariant> NFeConfiguracaoPadrao()
{
    const auto& t = CertificadosTeste::obter();
    // Returned by value, so each call starts from fresh defaults and no test's overrides leak into
    // another's.
    return {{"EMPFANTASIA", "LOJA DA AVENIDA"}, {"EMPCNPJ", t.cnpj}, {"EMPUF", "SP"}, {"EMPIE", "111111111119"},
            {"EMPNOME", "EMPRESA TESTE LTDA"}, {"CODCID", 3550308}, {"CODEST", 35}, {"REGIMET", 1}, {"ALIQICMS", "18.0000"},
            {"CERT_CAMINHO", "C:\\Certificados\\empresa.pfx"}, {"CERT_SENHA", t.senha}, {"CERT_NSERIE", ""},
            {"FORMA_EMISSAO", "-1"}, {"AMBIENTE", "1"}, {"VISUALI_MENS", "N"}, {"ARQSEPARARCNPJ", "N"},
            {"COPIA_IMPRESSAO", 2}, {"VISUIMP", "S"}, {"EXPANDIR", "N"}, {"CASADQUANT", 3}, {"CASADVUNIT", 2},
            {"IMPLAR", 72}, {"IMPDIR", 1}, {"IMPESQ", 2}, {"IMPBOT", 3}, {"IMPTOP", 4},
            {"DIRETORIO_NFE", "C:\\NFe\\Loja"}, {"SALVAR_PDF", "C:\\NFe\\PDF"}, {"SSLLib", 4}, {"SSLCryptLib", 3},
            {"SSLHttpLib", 2}, {"SSLXmlSignLib", 4}, {"IDToken", "000001"}, {"TOKEN", "CSC-SECRETO"}};
}

inline QVariantList NFeConfiguracaoLinha(const std::map<QString, QVariant>& mudancas = {})
{
    auto v = NFeConfiguracaoPadrao();
    for (const auto& [k, x] : mudancas) v[k] = x;
    QVariantList l;
    // As in the NFC-e row, the column list alone decides the order and length, and missing columns
    // become null.
    for (const QString& c : NFeConfiguracaoColunas()) l << v[c];
    return l;
}

// The CT-e settings row (empresa_cte joined to EMPRESA and EMPRESA_NFE):
// homologation, the same certificate.
inline const QStringList& CTeConfiguracaoColunas()
{
    // Several column names are lowercase; the map lookup is case-sensitive, so a key must match
    // the spelling used here exactly.
    static const QStringList c{"EMPFANTASIA", "EMPCNPJ", "EMPUF", "EMPIE", "EMPNOME", "EMPFONE1", "EMPCEP", "EMPENDERECO", "NUMERO",
                               "EMPBAIRRO", "CODCID", "CODEST", "EMPCIDADE", "ISNCMUNIC", "CNAE", "REGIMET", "ALIQICMS", "ctemodelo",
                               "cteversao", "ambiente", "dir_envio", "dir_retorno", "logomarca", "arq_cnpj", "CERT_CAMINHO",
                               "CERT_SENHA", "CERT_NSERIE"};
    return c;
}

inline QVariantList CTeConfiguracaoLinha()
{
    const auto& t = CertificadosTeste::obter();
    // No overrides are taken here. ambiente is the number 1, while the NFC-e and NF-e defaults
    // hold AMBIENTE as the string "1".
    std::map<QString, QVariant> v{{"EMPFANTASIA", "TRANSPORTES"}, {"EMPCNPJ", t.cnpj}, {"EMPUF", "SP"}, {"CODEST", 35},
                                  {"ambiente", 1}, {"dir_envio", "C:\\CTe"}, {"arq_cnpj", "N"},
                                  {"CERT_CAMINHO", "C:\\Certificados\\empresa.pfx"}, {"CERT_SENHA", t.senha}, {"CERT_NSERIE", ""}};
    QVariantList l;
    // Columns missing from the map (EMPIE, ctemodelo, cteversao, dir_retorno and more) are
    // returned as null QVariants.
    for (const QString& c : CTeConfiguracaoColunas()) l << v[c];
    return l;
}

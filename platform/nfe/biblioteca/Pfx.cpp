// An A1 file read with OpenSSL, and what the program keeps of it.
#include "Xml.h"
#include "platform/nfe/NFeErro.h"

#include <QRegularExpression>
#include <mutex>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509v3.h>

namespace nfe::biblioteca {

namespace {

struct Pkcs12 {
    EVP_PKEY* chave = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* cadeia = nullptr;
    ~Pkcs12()
    {
        EVP_PKEY_free(chave);
        X509_free(cert);
        sk_X509_pop_free(cadeia, X509_free);
    }
};

// Many A1 files are still made with RC2/3DES, which OpenSSL 3 keeps in its
// legacy provider. Loaded once; unloaded at exit, before OpenSSL's own clean-up.
struct Provedores {
    OSSL_PROVIDER* legado = OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER* padrao = OSSL_PROVIDER_load(nullptr, "default");
    ~Provedores()
    {
        if (padrao) OSSL_PROVIDER_unload(padrao);
        if (legado) OSSL_PROVIDER_unload(legado);
    }
};

void provedoresCarregar()
{
    static Provedores provedores;
}

QDateTime asn1Data(const ASN1_TIME* t)
{
    if (!t) return {};
    struct tm tmv {};
    if (ASN1_TIME_to_tm(t, &tmv) != 1) return {};
    return QDateTime(QDate(tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday),
                     QTime(tmv.tm_hour, tmv.tm_min, tmv.tm_sec), Qt::UTC);
}

QString asn1Texto(const ASN1_STRING* s)
{
    if (!s) return {};
    unsigned char* utf8 = nullptr;
    const int n = ASN1_STRING_to_UTF8(&utf8, s);
    if (n < 0) return {};
    QString r = QString::fromUtf8(reinterpret_cast<const char*>(utf8), n);
    OPENSSL_free(utf8);
    return r;
}

QByteArray der(X509* x)
{
    unsigned char* buf = nullptr;
    const int n = i2d_X509(x, &buf);
    if (n <= 0) return {};
    QByteArray r(reinterpret_cast<const char*>(buf), n);
    OPENSSL_free(buf);
    return r;
}

QString titular(X509* cert)
{
    X509_NAME* nome = X509_get_subject_name(cert);
    const int i = X509_NAME_get_index_by_NID(nome, NID_commonName, -1);
    if (i < 0) return {};
    return asn1Texto(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(nome, i)));
}

QString cnpj(X509* cert, const QString& titular)
{
    auto* nomes = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
    QString achado;
    if (nomes) {
        ASN1_OBJECT* oidCnpj = OBJ_txt2obj("2.16.76.1.3.3", 1);
        for (int i = 0; i < sk_GENERAL_NAME_num(nomes) && achado.isEmpty(); ++i) {
            const GENERAL_NAME* g = sk_GENERAL_NAME_value(nomes, i);
            if (g->type != GEN_OTHERNAME || OBJ_cmp(g->d.otherName->type_id, oidCnpj) != 0) continue;
            const ASN1_TYPE* v = g->d.otherName->value;
            if (v && (v->type == V_ASN1_OCTET_STRING || v->type == V_ASN1_UTF8STRING || v->type == V_ASN1_PRINTABLESTRING
                      || v->type == V_ASN1_IA5STRING))
                achado = asn1Texto(v->value.asn1_string).remove(QRegularExpression(QStringLiteral("[^0-9]")));
        }
        ASN1_OBJECT_free(oidCnpj);
        GENERAL_NAMES_free(nomes);
    }
    if (!achado.isEmpty()) return achado;
    const int p = titular.lastIndexOf(QLatin1Char(':'));
    return p >= 0 ? titular.mid(p + 1).remove(QRegularExpression(QStringLiteral("[^0-9]"))) : QString();
}

QString numeroSerie(X509* cert)
{
    BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr);
    char* hex = BN_bn2hex(bn);
    QString r = QString::fromLatin1(hex).toUpper();
    OPENSSL_free(hex);
    BN_free(bn);
    return r;
}

QByteArray chavePem(EVP_PKEY* chave)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, chave, nullptr, nullptr, 0, nullptr, nullptr);
    char* p = nullptr;
    const long n = BIO_get_mem_data(bio, &p);
    QByteArray r(p, int(n));
    OPENSSL_cleanse(p, size_t(n));
    BIO_free(bio);
    return r;
}

} // namespace

void pfxLer(const QByteArray& pfx, const QString& senha, Certificado::Dados& d)
{
    provedoresCarregar();
    ERR_clear_error();
    BIO* bio = BIO_new_mem_buf(pfx.constData(), int(pfx.size()));
    PKCS12* p12 = d2i_PKCS12_bio(bio, nullptr);
    BIO_free(bio);
    if (!p12) throw NFeErro(QStringLiteral("O arquivo do certificado não é um PFX (PKCS#12) válido."));
    Pkcs12 lido;
    QByteArray s = senha.toUtf8();
    const int ok = PKCS12_parse(p12, s.constData(), &lido.chave, &lido.cert, &lido.cadeia);
    OPENSSL_cleanse(s.data(), size_t(s.size()));
    PKCS12_free(p12);
    ERR_clear_error();
    if (ok != 1) throw NFeErro(QStringLiteral("Senha do certificado inválida ou arquivo danificado."));
    if (!lido.chave || !lido.cert) throw NFeErro(QStringLiteral("O arquivo do certificado não contém a chave privada."));

    d.der = der(lido.cert);
    if (d.der.isEmpty()) throw NFeErro(QStringLiteral("O certificado do arquivo não pode ser lido."));
    d.inicio = asn1Data(X509_get0_notBefore(lido.cert));
    d.vencimento = asn1Data(X509_get0_notAfter(lido.cert));
    d.titular = titular(lido.cert);
    d.cnpj = cnpj(lido.cert, d.titular);
    d.numeroSerie = numeroSerie(lido.cert);
    d.chavePem = chavePem(lido.chave);
    d.chaveEc = EVP_PKEY_base_id(lido.chave) == EVP_PKEY_EC;
    for (int i = 0; lido.cadeia && i < sk_X509_num(lido.cadeia); ++i) d.cadeiaDer << der(sk_X509_value(lido.cadeia, i));
}

} // namespace nfe::biblioteca

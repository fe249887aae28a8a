/*
 * Builds, on the first call of obter, a small OpenSSL test PKI in a temporary folder that lasts
 * until the process ends: a self-signed CA written as PEM, a company PFX signed by it, and a
 * server certificate and key for localhost. Every RSA key comes from chaveNova, which reads a PEM
 * kept in the build tree or makes and saves one. The extra PFXs are made lazily through feito,
 * once per file name, under one mutex. They sign with g_ca, which only obter's one-time setup
 * fills, so obter must have run before any of them. Each certificate signed by the test CA takes
 * the next value of g_serial.
 */
#include "CertificadosTeste.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <memory>
#include <mutex>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace {

// The RSA key named `nome`, one per certificate. Making one took most of a
// test program's first certificate, and a sweep's shards and the normal
// build's one process per test each made them again: they are kept in the
// build tree and made only when missing (written whole, then renamed, so that
// programs starting together read a whole key or none).
EVP_PKEY* chaveNova(const QString& nome)
{
    // One file per key name, e.g. "ca" gives ca.pem in the build-tree key folder; an existing key
    // is reused even if other test programs made it.
    const QString arquivo = QStringLiteral(BALCAO_CHAVES_TESTE "/") + nome + QStringLiteral(".pem");
    // A missing or unparsable file falls through to making a new key, whose save then replaces the
    // file.
    if (FILE* f = fopen(QFile::encodeName(arquivo).constData(), "r")) {
        EVP_PKEY* k = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
        fclose(f);
        if (k) return k;
    }
    EVP_PKEY* k = EVP_RSA_gen(2048);
    if (!k) throw std::runtime_error("RSA");
    // The PEM goes through a memory BIO; p points into the BIO's own buffer and stays valid only
    // until BIO_free below, so the write must come first.
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(b, k, nullptr, nullptr, 0, nullptr, nullptr);
    char* p = nullptr;
    const long n = BIO_get_mem_data(b, &p);
    QDir().mkpath(QStringLiteral(BALCAO_CHAVES_TESTE));
    QSaveFile f(arquivo);
    // With direct-write fallback off, QSaveFile writes only through a temporary file and a rename.
    // If open, write or commit fails, no key file appears, but the key is still returned for this
    // run.
    f.setDirectWriteFallback(false);
    if (f.open(QIODevice::WriteOnly) && f.write(p, n) == n) f.commit();
    BIO_free(b);
    return k;
}

void extensao(X509* x, X509* emissor, int nid, const char* valor)
{
    X509V3_CTX ctx;
    // Extensions that refer to the issuer read emissor's certificate, or x itself when there is
    // none (self-signed).
    X509V3_set_ctx(&ctx, emissor ? emissor : x, x, nullptr, nullptr, 0);
    // valor uses OpenSSL's config syntax, e.g. "critical,CA:TRUE"; a string it cannot parse throws
    // with that text.
    X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
    if (!e) throw std::runtime_error(valor);
    X509_add_ext(x, e, -1);
    X509_EXTENSION_free(e);
}

X509* certNovo(EVP_PKEY* chave, const QString& cn, X509* emissor, EVP_PKEY* chaveEmissor, long inicioSeg, long fimSeg,
               long serial, time_t fimAbsoluto = 0)
{
    X509* x = X509_new();
    // Version field 2 means X.509 v3, which the extensions added later need.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), serial);
    // Validity is given in seconds from now, so a negative inicioSeg backdates the start.
    // fimAbsoluto, when nonzero, sets an absolute end instead of fimSeg.
    X509_gmtime_adj(X509_getm_notBefore(x), inicioSeg);
    if (fimAbsoluto) ASN1_TIME_set(X509_getm_notAfter(x), fimAbsoluto);
    else X509_gmtime_adj(X509_getm_notAfter(x), fimSeg);
    X509_set_pubkey(x, chave);
    X509_NAME* n = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(n, "C", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("BR"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(n, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("ICP-Brasil Teste"), -1, -1, 0);
    const QByteArray c = cn.toUtf8();
    X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(c.constData()), -1, -1, 0);
    // With no emissor the issuer is the cert's own subject and it gets the CA extensions. The
    // certificate is returned unsigned: callers add their extensions and then call assinar, since
    // the signature covers them.
    X509_set_issuer_name(x, emissor ? X509_get_subject_name(emissor) : n);
    if (!emissor) {
        extensao(x, nullptr, NID_basic_constraints, "critical,CA:TRUE");
        extensao(x, nullptr, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    return x;
}

void assinar(X509* x, EVP_PKEY* chave)
{
    if (!X509_sign(x, chave, EVP_sha256())) throw std::runtime_error("sign");
}

void gravar(const QString& arquivo, const QByteArray& dados)
{
    QFile f(arquivo);
    // Throws on a failed open or a short write.
    if (!f.open(QIODevice::WriteOnly) || f.write(dados) != dados.size()) throw std::runtime_error("write");
}

QByteArray pemCert(X509* x)
{
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(b, x);
    char* p = nullptr;
    long n = BIO_get_mem_data(b, &p);
    QByteArray r(p, int(n));
    BIO_free(b);
    return r;
}

QByteArray pemChave(EVP_PKEY* k)
{
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(b, k, nullptr, nullptr, 0, nullptr, nullptr);
    char* p = nullptr;
    long n = BIO_get_mem_data(b, &p);
    QByteArray r(p, int(n));
    BIO_free(b);
    return r;
}

struct Ca {
    // Owned by whoever made it: g_ca lives for the process, while estranhoPfx frees its own.
    EVP_PKEY* chave = nullptr;
    X509* cert = nullptr;
};

Ca caNova(const QString& nome, const QString& chave)
{
    Ca ca;
    ca.chave = chaveNova(chave);
    // Serial 1, valid from 3650 days before now to 3650 days after.
    ca.cert = certNovo(ca.chave, nome, nullptr, nullptr, -86400L * 3650, 86400L * 3650, 1);
    assinar(ca.cert, ca.chave);
    return ca;
}

QByteArray pfxEmpresa(const Ca& ca, const QString& chave, const QString& razao, const QString& cnpj, long inicio, long fim,
                      const QString& senha, long serial, time_t fimAbsoluto = 0)
{
    EVP_PKEY* k = chaveNova(chave);
    // The CN joins name and CNPJ, e.g. "EMPRESA TESTE LTDA:12345678000195".
    X509* x = certNovo(k, razao + QLatin1Char(':') + cnpj, ca.cert, ca.chave, inicio, fim, serial, fimAbsoluto);
    extensao(x, ca.cert, NID_basic_constraints, "CA:FALSE");
    extensao(x, ca.cert, NID_key_usage, "critical,digitalSignature,nonRepudiation,keyEncipherment");
    extensao(x, ca.cert, NID_ext_key_usage, "clientAuth,emailProtection");
    // The CNPJ is also carried as an octet string in a subject alternative name otherName.
    const QByteArray san = "otherName:2.16.76.1.3.3;OCTETSTRING:" + cnpj.toLatin1();
    extensao(x, ca.cert, NID_subject_alt_name, san.constData());
    assinar(x, ca.chave);
    STACK_OF(X509)* cadeia = sk_X509_new_null();
    // The chain holds a duplicate of the CA cert, so freeing the chain with X509_free leaves
    // ca.cert intact.
    sk_X509_push(cadeia, X509_dup(ca.cert));
    const QByteArray s = senha.toUtf8();
    // The zero arguments leave the algorithms, iteration counts and key type to OpenSSL's
    // defaults.
    PKCS12* p12 = PKCS12_create(s.constData(), "certificado", k, x, cadeia, 0, 0, 0, 0, 0);
    unsigned char* buf = nullptr;
    // With buf null, i2d_PKCS12 allocates it, so it is copied and then freed with OPENSSL_free.
    const int n = i2d_PKCS12(p12, &buf);
    QByteArray r(reinterpret_cast<const char*>(buf), n);
    OPENSSL_free(buf);
    PKCS12_free(p12);
    sk_X509_pop_free(cadeia, X509_free);
    X509_free(x);
    EVP_PKEY_free(k);
    return r;
}

// Process-wide state written by obter's one-time setup. g_dir keeps the certificate folder from
// being deleted.
Ca g_ca;
std::unique_ptr<QTemporaryDir> g_dir;
long g_serial = 100;

} // namespace

const CertificadosTeste& CertificadosTeste::obter()
{
    static CertificadosTeste c;
    static std::once_flag uma;
    // call_once makes concurrent first callers build everything once; the others wait for it.
    std::call_once(uma, [] {
        g_dir = std::make_unique<QTemporaryDir>();
        c.pasta = g_dir->path();
        g_ca = caNova(QStringLiteral("AC Teste Balcao"), QStringLiteral("ca"));
        c.caPem = c.pasta + QStringLiteral("/ca.pem");
        gravar(c.caPem, pemCert(g_ca.cert));
        const long dia = 86400L;
        c.empresaPfx = c.pasta + QStringLiteral("/empresa.pfx");
        // Valid from 30 days ago to 365 days ahead; it is the first signed cert, so its serial is
        // 101.
        gravar(c.empresaPfx, pfxEmpresa(g_ca, QStringLiteral("empresa"), QStringLiteral("EMPRESA TESTE LTDA"), c.cnpj, -dia * 30, dia * 365, c.senha,
                                        ++g_serial));

        EVP_PKEY* ks = chaveNova(QStringLiteral("servidor"));
        X509* xs = certNovo(ks, QStringLiteral("localhost"), g_ca.cert, g_ca.chave, -dia, dia * 365, ++g_serial);
        extensao(xs, g_ca.cert, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
        extensao(xs, g_ca.cert, NID_ext_key_usage, "serverAuth");
        assinar(xs, g_ca.chave);
        c.servidorCertPem = c.pasta + QStringLiteral("/servidor.pem");
        c.servidorChavePem = c.pasta + QStringLiteral("/servidor.key");
        gravar(c.servidorCertPem, pemCert(xs));
        gravar(c.servidorChavePem, pemChave(ks));
        X509_free(xs);
        EVP_PKEY_free(ks);
    });
    return c;
}

// The file `nome` of the folder, made by `fazer` at the first call.
QString CertificadosTeste::feito(const QString& nome, const std::function<QByteArray()>& fazer) const
{
    // One static mutex for every maker, so the existence check, the write and each maker's
    // ++g_serial run one at a time.
    static std::mutex m;
    const std::lock_guard<std::mutex> travado(m);
    const QString arq = pasta + QLatin1Char('/') + nome;
    // A later call finds the file and returns it without calling fazer again.
    if (!QFile::exists(arq)) gravar(arq, fazer());
    return arq;
}

QString CertificadosTeste::vencidoPfx() const
{
    return feito(QStringLiteral("vencido.pfx"), [this] {
        const long dia = 86400L;
        // Valid from 400 days ago until 2 days ago.
        return pfxEmpresa(g_ca, QStringLiteral("vencido"), QStringLiteral("EMPRESA TESTE LTDA"), cnpj, -dia * 400, -dia * 2, senha, ++g_serial);
    });
}

QString CertificadosTeste::outraEmpresaPfx() const
{
    return feito(QStringLiteral("outra.pfx"), [this] {
        const long dia = 86400L;
        return pfxEmpresa(g_ca, QStringLiteral("outra"), QStringLiteral("OUTRA EMPRESA SA"), outroCnpj, -dia, dia * 365, senha, ++g_serial);
    });
}

QString CertificadosTeste::estranhoPfx() const
{
    return feito(QStringLiteral("estranho.pfx"), [this] {
        const long dia = 86400L;
        // A second CA on its own key file "ca-estranha", never written to ca.pem, so this PFX's
        // chain does not reach the tests' anchor; its serial is fixed at 7.
        Ca estranha = caNova(QStringLiteral("AC Desconhecida"), QStringLiteral("ca-estranha"));
        const QByteArray pfx = pfxEmpresa(estranha, QStringLiteral("estranho"), QStringLiteral("EMPRESA TESTE LTDA"), cnpj, -dia, dia * 365, senha, 7);
        X509_free(estranha.cert);
        EVP_PKEY_free(estranha.chave);
        return pfx;
    });
}

QString CertificadosTeste::pfxVencendoEm(int dias) const
{
    // One file per count, e.g. vence5.pfx or vence-3.pfx. fimSeg 0 is unused because the absolute
    // end is set: for dias = 5, notAfter is local noon five days from today, and notBefore is 400
    // days ago.
    return feito(QStringLiteral("vence%1.pfx").arg(dias), [this, dias] {
        const long dia = 86400L;
        // Noon of that day, so that the whole days counted do not depend on the hour the test runs.
        return pfxEmpresa(g_ca, QStringLiteral("vence%1").arg(dias), QStringLiteral("EMPRESA TESTE LTDA"), cnpj, -dia * 400, 0, senha, ++g_serial,
                          QDateTime(QDate::currentDate().addDays(dias), QTime(12, 0)).toSecsSinceEpoch());
    });
}

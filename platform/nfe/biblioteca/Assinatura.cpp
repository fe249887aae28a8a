// The enveloped signature made and checked with xmlsec1 on OpenSSL.
#include "Xml.h"
#include "platform/nfe/NFeErro.h"

#include <libxml/tree.h>
#include <libxml/valid.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <memory>
#include <mutex>
#include <vector>

namespace nfe::biblioteca {

namespace {

// Per-thread text of the first xmlsec error since the last clear; signing and checking clear it
// before each xmlsec call and quote it in their messages.
thread_local QString t_ultimoErro;

void xmlsecErro(const char* file, int line, const char* func, const char* errorObject, const char* errorSubject,
                int reason, const char* msg)
{
    if (!t_ultimoErro.isEmpty()) return;   // the first error is the cause
    // The text joins the error subject, xmlsec's wording for the reason code and the detail, with
    // runs of whitespace collapsed.
    t_ultimoErro = QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(errorSubject ? errorSubject : ""),
                                                  QString::fromUtf8(xmlSecErrorsGetMsg(reason) ? xmlSecErrorsGetMsg(reason) : ""),
                                                  QString::fromUtf8(msg ? msg : "")).simplified();
}

// Sets up libxml2, xmlsec and its crypto backend once. If the setup throws, call_once leaves the
// flag unset, so a later call tries again.
void xmlsecIniciar()
{
    static std::once_flag uma;
    std::call_once(uma, [] {
        XmlIniciar();
        if (xmlSecInit() < 0 || xmlSecCheckVersion() != 1 || xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0)
            throw NFeErro(QStringLiteral("Biblioteca de assinatura XML indisponível."));
        // The authorities reject line breaks between tags and inside the base64 values.
        xmlSecSetDefaultLineFeed(reinterpret_cast<const xmlChar*>(""));
        // A line size of 1 << 20 characters keeps each base64 value, such as the certificate or
        // the signature value, on a single line.
        xmlSecBase64SetDefaultLineSize(1 << 20);
        xmlSecErrorsSetCallback(xmlsecErro);
    });
}

struct DocDel { void operator()(xmlDoc* d) const { xmlFreeDoc(d); } };
using Doc = std::unique_ptr<xmlDoc, DocDel>;

Doc ler(const QByteArray& xml)
{
    // XML_PARSE_NONET keeps the parser off the network. Parser messages are silenced and replaced
    // by one NFeErro, which a document without a root element also gets.
    Doc d(xmlReadMemory(xml.constData(), int(xml.size()), "documento.xml", nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!d || !xmlDocGetRootElement(d.get())) throw NFeErro(QStringLiteral("XML mal formado."));
    return d;
}

// Without a DTD nothing says that Id is an ID: register every Id so that the
// references "#NFe..." resolve.
void idsRegistrar(xmlDoc* doc, xmlNode* n)
{
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (xmlAttr* a = xmlHasProp(n, BAD_CAST "Id")) {
            xmlChar* v = xmlNodeListGetString(doc, a->children, 1);
            // An Id value already registered keeps its first element, so a duplicate value
            // resolves to the earlier element.
            if (v && !xmlGetID(doc, v)) xmlAddID(nullptr, doc, v, a);
            xmlFree(v);
        }
        idsRegistrar(doc, n->children);
    }
}

// Collects, in document order, every element named `nome` in n, its following siblings and all
// their descendants; names are compared without their namespace.
void elementosColetar(xmlNode* n, const xmlChar* nome, std::vector<xmlNode*>& r)
{
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (xmlStrEqual(n->name, nome)) r.push_back(n);
        elementosColetar(n->children, nome, r);
    }
}

// Returns the first ds:Signature among the element's siblings; an element without a parent has
// none.
xmlNode* assinaturaIrma(xmlNode* elemento)
{
    for (xmlNode* s = elemento->parent ? elemento->parent->children : nullptr; s; s = s->next)
        if (s->type == XML_ELEMENT_NODE && xmlSecCheckNodeName(s, xmlSecNodeSignature, xmlSecDSigNs)) return s;
    return nullptr;
}

// With a declaration, the whole document is written as UTF-8 and the line break after "?>" and the
// final one are removed: "<?xml ...?>\n<NFe/>\n" becomes "<?xml ...?><NFe/>". Without one, only
// the root element is written, unindented.
QByteArray gravar(xmlDoc* doc, bool comDeclaracao)
{
    xmlChar* buf = nullptr;
    int n = 0;
    if (comDeclaracao) {
        xmlDocDumpMemoryEnc(doc, &buf, &n, "UTF-8");
        QByteArray r(reinterpret_cast<const char*>(buf), n);
        xmlFree(buf);
        // libxml2 ends the declaration with a line break; the documents keep none.
        const int fim = r.indexOf("?>");
        if (fim > 0 && r.size() > fim + 2 && r[fim + 2] == '\n') r.remove(fim + 2, 1);
        if (r.endsWith('\n')) r.chop(1);
        return r;
    }
    xmlBuffer* b = xmlBufferCreate();
    xmlNodeDump(b, doc, xmlDocGetRootElement(doc), 0, 0);
    QByteArray r(reinterpret_cast<const char*>(xmlBufferContent(b)), xmlBufferLength(b));
    xmlBufferFree(b);
    return r;
}

struct ChaveDel { void operator()(xmlSecKey* k) const { xmlSecKeyDestroy(k); } };
using Chave = std::unique_ptr<xmlSecKey, ChaveDel>;

// Builds the signing key from the PEM private key and attaches the DER certificate, so the
// template's X509Certificate can be filled from it; either failure throws NFeErro.
Chave chaveMontar(const Certificado::Dados& c)
{
    const QByteArray& pem = c.chavePem;
    const QByteArray& der = c.der;
    Chave k(xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(pem.constData()), static_cast<xmlSecSize>(pem.size()),
                                         xmlSecKeyDataFormatPem, nullptr, nullptr, nullptr));
    if (!k) throw NFeErro(QStringLiteral("Chave privada do certificado não pode ser usada para assinar."));
    if (xmlSecCryptoAppKeyCertLoadMemory(k.get(), reinterpret_cast<const xmlSecByte*>(der.constData()), static_cast<xmlSecSize>(der.size()),
                                         xmlSecKeyDataFormatCertDer) < 0)
        throw NFeErro(QStringLiteral("Certificado não pode ser anexado à assinatura."));
    return k;
}

} // namespace

QByteArray xmlAssinar(const QByteArray& xml, const QString& elemento, const Certificado::Dados& certificado)
{
    xmlsecIniciar();
    Doc doc = ler(xml);
    xmlNode* raiz = xmlDocGetRootElement(doc.get());
    idsRegistrar(doc.get(), raiz);
    std::vector<xmlNode*> alvos;
    const QByteArray nome = elemento.toUtf8();
    // Targets are gathered before any Signature is added, so the new nodes never enter the list.
    elementosColetar(raiz, BAD_CAST nome.constData(), alvos);
    if (alvos.empty()) throw NFeErro(QStringLiteral("Elemento %1 não encontrado no XML.").arg(elemento));
    Chave chave = chaveMontar(certificado);
    int assinados = 0;
    for (xmlNode* alvo : alvos) {
        xmlChar* id = xmlGetProp(alvo, BAD_CAST "Id");
        // Elements without an Id are skipped, and so are those with a Signature already beside
        // them, so signing a signed document again adds nothing.
        if (!id) continue;
        const QByteArray uri = QByteArray("#") + reinterpret_cast<const char*>(id);
        xmlFree(id);
        if (assinaturaIrma(alvo)) continue;
        xmlNode* sig = xmlSecTmplSignatureCreate(doc.get(), xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
        if (!sig) throw NFeErro(QStringLiteral("Falha ao montar a assinatura."));
        // The Signature becomes the last child of the target's parent, beside the signed element
        // rather than inside it.
        xmlAddChild(alvo->parent, sig);
        xmlNode* ref = xmlSecTmplSignatureAddReference(sig, xmlSecTransformSha1Id, nullptr, BAD_CAST uri.constData(), nullptr);
        if (!ref || !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformEnvelopedId)
            || !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformInclC14NId))
            throw NFeErro(QStringLiteral("Falha ao montar a assinatura."));
        xmlNode* info = xmlSecTmplSignatureEnsureKeyInfo(sig, nullptr);
        xmlNode* x509 = info ? xmlSecTmplKeyInfoAddX509Data(info) : nullptr;
        if (!x509 || !xmlSecTmplX509DataAddCertificate(x509)) throw NFeErro(QStringLiteral("Falha ao montar a assinatura."));

        xmlSecDSigCtx* ctx = xmlSecDSigCtxCreate(nullptr);
        // Each context gets its own copy of the key, and destroying the context releases that
        // copy, so `chave` stays intact for the next target.
        ctx->signKey = xmlSecKeyDuplicate(chave.get());
        t_ultimoErro.clear();
        const int r = xmlSecDSigCtxSign(ctx, sig);
        xmlSecDSigCtxDestroy(ctx);
        if (r < 0) throw NFeErro(QStringLiteral("Falha ao assinar o XML: %1").arg(t_ultimoErro));
        ++assinados;
    }
    // Reached when every target lacked an Id or was already signed.
    if (!assinados) throw NFeErro(QStringLiteral("Elemento %1 sem Id ou já assinado.").arg(elemento));
    // The declaration is written only when the input, once whitespace is trimmed, began with one.
    return gravar(doc.get(), xml.trimmed().startsWith("<?xml"));
}

VerificacaoAssinatura xmlVerificarAssinatura(const QByteArray& xml)
{
    VerificacaoAssinatura v;
    try {
        xmlsecIniciar();
        Doc doc = ler(xml);
        xmlNode* raiz = xmlDocGetRootElement(doc.get());
        idsRegistrar(doc.get(), raiz);
        std::vector<xmlNode*> sigs;
        // Candidates are matched by local name here; the loop then skips any that are not in the
        // XML-DSig namespace.
        elementosColetar(raiz, xmlSecNodeSignature, sigs);
        if (sigs.empty()) { v.erro = QStringLiteral("Documento sem assinatura."); return v; }
        // One manager for every check, made once: making it loads the system's
        // certificate store (the check does not use it: the certificate's trust is
        // the caller's question), which took longer than the check itself.
        static xmlSecKeysMngr* const mngr = [] {
            xmlSecKeysMngr* m = xmlSecKeysMngrCreate();
            if (m && xmlSecCryptoAppDefaultKeysMngrInit(m) < 0) {
                xmlSecKeysMngrDestroy(m);
                m = nullptr;
            }
            return m;
        }();
        // A manager that failed to set up stays null for the rest of the process, so every later
        // check fails with this message.
        if (!mngr) throw NFeErro(QStringLiteral("Biblioteca de assinatura XML indisponível."));
        // The shared manager serves one check at a time.
        static std::mutex uso;
        const std::lock_guard<std::mutex> travado(uso);
        for (xmlNode* sig : sigs) {
            if (!xmlSecCheckNodeName(sig, xmlSecNodeSignature, xmlSecDSigNs)) continue;
            // The reference must name the element beside the signature.
            xmlNode* ref = xmlSecFindNode(sig, xmlSecNodeReference, xmlSecDSigNs);
            xmlChar* uri = ref ? xmlGetProp(ref, BAD_CAST "URI") : nullptr;
            const QByteArray u = uri ? QByteArray(reinterpret_cast<const char*>(uri)) : QByteArray();
            xmlFree(uri);
            bool irmaCerta = false;
            // The check passes when some other element beside the Signature has an Id equal to the
            // reference URI without its '#': URI "#NFe1" needs a sibling with Id "NFe1".
            for (xmlNode* s = sig->parent ? sig->parent->children : nullptr; s; s = s->next) {
                if (s == sig || s->type != XML_ELEMENT_NODE) continue;
                xmlChar* id = xmlGetProp(s, BAD_CAST "Id");
                if (id && u == QByteArray("#") + reinterpret_cast<const char*>(id)) irmaCerta = true;
                xmlFree(id);
            }
            if (!irmaCerta) {
                v.erro = QStringLiteral("A referência da assinatura não aponta o elemento assinado.");
                return v;
            }
            xmlSecDSigCtx* ctx = xmlSecDSigCtxCreate(mngr);
            // The key comes from the certificate inside the document; whether
            // that certificate is trusted is the caller's question.
            ctx->keyInfoReadCtx.flags |= XMLSEC_KEYINFO_FLAGS_X509DATA_DONT_VERIFY_CERTS;
            // Only same-document references are followed, so a reference to an outside resource
            // fails.
            ctx->enabledReferenceUris = xmlSecTransformUriTypeSameDocument;
            t_ultimoErro.clear();
            const int r = xmlSecDSigCtxVerify(ctx, sig);
            // Both the call's result and the context status must succeed, since a digest or value
            // mismatch can leave r non-negative with a failed status.
            const bool ok = r >= 0 && ctx->status == xmlSecDSigStatusSucceeded;
            xmlSecDSigCtxDestroy(ctx);
            if (!ok) {
                // trimmed drops the trailing space when no xmlsec error was recorded.
                v.erro = QStringLiteral("Assinatura difere do calculado. %1").arg(t_ultimoErro).trimmed();
                return v;
            }
            ++v.assinaturas;
            // Only the first valid Signature's certificate is kept, decoded from the base64 text
            // of its X509Certificate.
            if (v.certificadoDer.isEmpty()) {
                xmlNode* c = xmlSecFindNode(sig, xmlSecNodeX509Certificate, xmlSecDSigNs);
                xmlChar* b64 = c ? xmlNodeGetContent(c) : nullptr;
                if (b64) v.certificadoDer = QByteArray::fromBase64(QByteArray(reinterpret_cast<const char*>(b64)));
                xmlFree(b64);
            }
        }
        // Any failing Signature has already returned, so zero here means no candidate was in the
        // XML-DSig namespace.
        v.valida = v.assinaturas > 0;
        if (!v.valida) v.erro = QStringLiteral("Documento sem assinatura.");
    } catch (const NFeErro& e) {
        // Failures of setup, parsing or the key manager end as erro with valida false.
        v.erro = e.mensagem();
    }
    return v;
}

} // namespace nfe::biblioteca

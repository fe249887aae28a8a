#include "Xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <mutex>

namespace nfe::biblioteca {

void XmlIniciar()
{
    static std::once_flag uma;
    std::call_once(uma, [] { xmlInitParser(); });
}

namespace {

xmlNode* acharElemento(xmlNode* n, const QByteArray& nome)
{
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (nome == reinterpret_cast<const char*>(n->name)) return n;
        if (xmlNode* r = acharElemento(n->children, nome)) return r;
    }
    return nullptr;
}

} // namespace

QString soapFalhaTexto(const QByteArray& envelope)
{
    XmlIniciar();
    xmlDoc* d = xmlReadMemory(envelope.constData(), int(envelope.size()), "r.xml", nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!d) return {};
    QString r;
    if (xmlNode* t = acharElemento(xmlDocGetRootElement(d), "Text")) {
        xmlChar* c = xmlNodeGetContent(t);
        r = QString::fromUtf8(reinterpret_cast<const char*>(c)).trimmed();
        xmlFree(c);
    }
    xmlFreeDoc(d);
    return r;
}

QByteArray xmlPrimeiroFilho(const QByteArray& xml, const QString& pai)
{
    XmlIniciar();
    xmlDoc* d = xmlReadMemory(xml.constData(), int(xml.size()), "r.xml", nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!d) return {};
    QByteArray r;
    xmlNode* p = acharElemento(xmlDocGetRootElement(d), pai.toUtf8());
    xmlNode* filho = p ? p->children : nullptr;
    while (filho && filho->type != XML_ELEMENT_NODE) filho = filho->next;
    if (filho) {
        // A copy in a document of its own declares the namespaces it inherited.
        xmlDoc* nd = xmlNewDoc(BAD_CAST "1.0");
        xmlNode* copia = xmlDocCopyNode(filho, nd, 1);
        xmlDocSetRootElement(nd, copia);
        xmlBuffer* b = xmlBufferCreate();
        xmlNodeDump(b, nd, copia, 0, 0);
        r = QByteArray(reinterpret_cast<const char*>(xmlBufferContent(b)), xmlBufferLength(b));
        xmlBufferFree(b);
        xmlFreeDoc(nd);
    }
    xmlFreeDoc(d);
    return r;
}

} // namespace nfe::biblioteca

// Validation against the authority's XSD files with libxml2. A schema is read
// once and kept for the rest of the process.
#include "Xml.h"
#include "platform/nfe/NFeErro.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

namespace nfe::biblioteca {

namespace {
QMutex g_mutex;
// Freed at exit so that a schema the program forgets shows in a leak check.
struct Esquemas : QHash<QString, xmlSchema*> {
    ~Esquemas()
    {
        for (xmlSchema* s : std::as_const(*this)) xmlSchemaFree(s);
    }
};
Esquemas g_esquemas;

void erroColetar(void* ctx, xmlError* e)
{
    auto* lista = static_cast<QStringList*>(ctx);
    if (lista && e && e->message)
        lista->append(QStringLiteral("linha %1: %2").arg(e->line).arg(QString::fromUtf8(e->message).trimmed()));
}

xmlSchema* esquemaObter(const QString& caminho)
{
    QMutexLocker l(&g_mutex);
    if (xmlSchema* s = g_esquemas.value(caminho)) return s;
    if (!QFileInfo::exists(caminho)) throw NFeErro(QStringLiteral("Schema não encontrado: %1").arg(caminho));
    const QByteArray c = QFile::encodeName(caminho);
    xmlSchemaParserCtxt* pc = xmlSchemaNewParserCtxt(c.constData());
    QStringList erros;
    xmlSchemaSetParserStructuredErrors(pc, erroColetar, &erros);
    xmlSchema* s = xmlSchemaParse(pc);
    xmlSchemaFreeParserCtxt(pc);
    if (!s) throw NFeErro(QStringLiteral("Schema inválido %1: %2").arg(caminho, erros.join(QLatin1Char(' '))));
    g_esquemas.insert(caminho, s);
    return s;
}
} // namespace

bool xmlValidar(const QByteArray& xml, const QString& caminho, QStringList& erros)
{
    XmlIniciar();
    xmlSchema* s = esquemaObter(caminho);
    xmlDoc* doc = xmlReadMemory(xml.constData(), int(xml.size()), "documento.xml", nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) {
        erros << QStringLiteral("XML mal formado.");
        return false;
    }
    // A validation context per call: the parsed schema is shared read-only.
    xmlSchemaValidCtxt* vc = xmlSchemaNewValidCtxt(s);
    xmlSchemaSetValidStructuredErrors(vc, erroColetar, &erros);
    const int r = xmlSchemaValidateDoc(vc, doc);
    xmlSchemaFreeValidCtxt(vc);
    xmlFreeDoc(doc);
    return r == 0;
}

} // namespace nfe::biblioteca

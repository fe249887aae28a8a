#include "XmlEsquema.h"

#include "NFeErro.h"
#include "XmlBase.h"
#include "platform/paths/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

namespace nfe {

namespace {
QMutex g_mutex;
QString g_pasta;
QHash<QString, xmlSchema*> g_esquemas;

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

QString EsquemasPasta()
{
    {
        QMutexLocker l(&g_mutex);
        if (!g_pasta.isEmpty()) return g_pasta;
    }
    return Paths::arquivoPrograma(QStringLiteral("Schemas/NFe"));
}

void EsquemasPastaDefinir(const QString& pasta)
{
    QMutexLocker l(&g_mutex);
    g_pasta = pasta;
}

bool XmlValidar(const QByteArray& xml, const QString& esquema, QStringList* erros)
{
    XmlIniciar();
    const QString caminho = QFileInfo(esquema).isAbsolute() ? esquema : EsquemasPasta() + QLatin1Char('/') + esquema;
    xmlSchema* s = esquemaObter(caminho);
    QStringList lista;
    xmlDoc* doc = xmlReadMemory(xml.constData(), int(xml.size()), "documento.xml", nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) {
        if (erros) *erros << QStringLiteral("XML mal formado.");
        return false;
    }
    // A validation context per call: the parsed schema is shared read-only.
    xmlSchemaValidCtxt* vc = xmlSchemaNewValidCtxt(s);
    xmlSchemaSetValidStructuredErrors(vc, erroColetar, &lista);
    const int r = xmlSchemaValidateDoc(vc, doc);
    xmlSchemaFreeValidCtxt(vc);
    xmlFreeDoc(doc);
    if (erros) *erros << lista;
    return r == 0;
}

} // namespace nfe

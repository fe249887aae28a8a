/*
 * Keeps the schema folder as process-wide state behind a mutex, and validates documents by
 * resolving a schema name against that folder and handing the work to the fiscal library.
 */
#include "XmlEsquema.h"

#include "BibliotecaFiscal.h"
#include "NFeErro.h"
#include "platform/paths/Paths.h"

#include <QFileInfo>
#include <QMutex>

namespace nfe {

namespace {
QMutex g_mutex;
QString g_pasta;
} // namespace

QString EsquemasPasta()
{
    {
        QMutexLocker l(&g_mutex);
        // An empty setting means none was made, so the shipped folder is returned; the lock is
        // released before that default is built.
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
    const QString caminho = QFileInfo(esquema).isAbsolute() ? esquema : EsquemasPasta() + QLatin1Char('/') + esquema;
    BibliotecaFiscal& b = BibliotecaFiscalObter();
    QStringList lista;
    QString falha;
    const bool ok = b.xmlValidar(xml, caminho, lista, falha);
    // A non-empty falha means validation could not run and is thrown; an invalid document only
    // returns false, with its errors appended to, not replacing, the caller's list.
    if (!falha.isEmpty()) throw NFeErro(falha);
    if (erros) *erros << lista;
    return ok;
}

bool XmlEsquemaPreparar(const QString& esquema)
{
    // Validating a document compiles the schema and keeps it; the document's
    // own verdict does not matter here.
    try {
        QStringList erros;
        XmlValidar(QByteArrayLiteral("<NFe/>"), esquema, &erros);
        return true;
    } catch (const NFeErro&) {
        return false;
    }
}

} // namespace nfe

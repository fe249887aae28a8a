/*
 * Streams the document once. Names in folhas are read as leaves and passed with their text; every
 * other element is reported as a group and pushed onto a path, so that a leaf learns its parent's
 * name.
 */
#include "XmlLeitura.h"

#include <QXmlStreamReader>

namespace nfe {

bool XmlPercorrer(const QByteArray& xml, const QStringList& folhas,
                  const std::function<void(const QString&, const QXmlStreamAttributes&)>& grupo,
                  const std::function<void(const QString&, const QString&, const QString&)>& folha)
{
    QXmlStreamReader x(xml);
    QStringList caminho;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isEndElement()) {
            // readElementText consumes a leaf's end, so only group ends reach here and pop the
            // path.
            if (!caminho.isEmpty()) caminho.removeLast();
            continue;
        }
        if (!x.isStartElement()) continue;
        const QString n = x.name().toString();
        const QString pai = caminho.isEmpty() ? QString() : caminho.last();
        if (!folhas.contains(n)) {
            grupo(n, x.attributes());
            caminho << n;
            continue;
        }
        folha(pai, n, x.readElementText(QXmlStreamReader::SkipChildElements));
    }
    // A parse error ends the loop through atEnd; the callbacks may already have received part of
    // the document.
    return !x.hasError();
}

} // namespace nfe

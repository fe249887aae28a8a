#pragma once
// Validation against the authority's XSD files (libxml2). A schema is read once
// and kept for the rest of the process.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace nfe {

// The folder of the NF-e schemas shipped with the program: "Schemas/NFe" in the
// program folder. Tests and shops may point it elsewhere.
QString EsquemasPasta();
void EsquemasPastaDefinir(const QString& pasta);

// Validates against `esquema` (a file name in the schema folder, or a path).
// Returns true when valid; the errors (line and message) go to `erros`.
bool XmlValidar(const QByteArray& xml, const QString& esquema, QStringList* erros = nullptr);
// Reads and compiles the schema now, so that the first document validated
// against it does not wait for that; false when it cannot be read.
bool XmlEsquemaPreparar(const QString& esquema);

} // namespace nfe

#pragma once
// A freetds.conf of the program's own. FreeTDS takes the CA file and the
// host-name check only from that file, so each connection that must verify
// its server gets an entry there and connects by the entry's name.
#include "ConnectionSpec.h"

#include <QList>
#include <QString>

// True when the text can stand as a freetds.conf value: no line break, no
// comment or section character, nothing around it that the file would trim.
bool FreeTdsValorAceito(const QString& valor);

// The file's text: `anterior` (the file FREETDSCONF named before, kept so its
// entries still serve) and one entry per destination whose certificate is checked.
QString FreeTdsConfTexto(const QList<ConnectionSpec>& destinos, const QString& anterior = {});

// Writes the file in a private folder of this process (0700, file 0600) and
// points FREETDSCONF at it, before any connection reads it. Returns the
// file's path, empty when it could not be written.
QString FreeTdsConfInstalar(const QList<ConnectionSpec>& destinos);

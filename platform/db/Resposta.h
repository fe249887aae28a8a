#pragma once
// The server's answer: a status character and a message. A message that is
// not blank is shown; status 'N' stops the operation.
#include <QString>

// true when the caller may go on.
bool RespostaTratar(const QString& che, const QString& men);
// Same rule, but 'N' ends the current event with the silent abort.
void RespostaExigir(const QString& che, const QString& men);

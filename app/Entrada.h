#pragma once
#include <QStringList>

// Creates the main form and the data modules in their fixed order and stores
// the start parameter. The caller runs the event loop.
void ProgramaCriar(const QStringList& argumentos);
// Frees what ProgramaCriar made, in reverse order.
void ProgramaLiberar();

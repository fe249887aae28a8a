#pragma once
// The columns of the transfer list as the screen reads them.
#include <QStringList>

inline const QStringList kTransferenciaColunas = {"CODMOV", "CODPRO", "QUAMOV", "DATMOV", "PRODNOME", "PRODCODBARRA",
                                                  "DEPONOME", "DATENV", "USUCON", "EMPCOD", "USUENV"};

#pragma once
// Where the program finds its files. Files "beside the executable" live in the
// program folder (BALCAO_PASTA overrides it); Windows absolute paths such as
// "C:\ConfTerminal.sys" map below one root folder (BALCAO_RAIZ, default
// "<program folder>/raiz"), drive letter as the first folder: raiz/C/ConfTerminal.sys.
#include <QString>

namespace Paths {
QString pastaPrograma();
QString raizWindows();
QString arquivoPrograma(const QString& nome);          // a file beside the executable
QString iniPrograma();                                  // the executable's own ini file
QString caminhoWindows(const QString& caminhoWindows);  // "C:\x\y.sys" -> <raiz>/C/x/y.sys
QString pastaTemporaria();                              // the system's temporary folder
// Tests point the program folder and the root somewhere of their own.
void definirPastaPrograma(const QString& pasta);
void definirRaizWindows(const QString& raiz);
}

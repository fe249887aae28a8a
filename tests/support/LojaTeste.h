#pragma once
// The shop's database of the tests, and how the fake database treats a
// connection that was never pointed at one.
#include <QString>

namespace LojaTeste {
// As a shop's ConfigDB.ini names it (scrambled in the file).
inline const QString Servidor = QStringLiteral("servidor-loja");
inline const QString Banco = QStringLiteral("lojateste");
// Writes that ConfigDB.ini into a program folder. Test programs find one
// beside them; a test that points the program folder elsewhere writes one
// there before the data modules read it.
void ConfigDBGravar(const QString& pasta);
// What the ODBC driver answers a connection string that names no server or
// no database (a file database, without server keys, needs only its
// DATABASE); empty when it would connect. The fake database refuses such a
// connection with this text.
QString ConexaoRecusa(const QString& odbc);
}

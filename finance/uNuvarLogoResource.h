#pragma once
// The maker's logo for the footer of the PIX receipt card, embedded in the
// program for when "dazuziravudu.vez" is not beside the executable.
#include <QString>
#include <stdexcept>

// A folder of the temporary folder that only this user can open (0700), with
// a trailing '/': the cards and the extracted logo live there, so no other
// local user can plant or read them.
QString PixPastaPrivada();
// The private folder followed by `nome`; when that file does not exist the
// embedded logo is written into it whole. Throws when it cannot be written.
QString LogoRecursoExtrair(const QString& nome);

#pragma once
// QR symbols of a text (automatic encoding, UTF-8), as the module matrix with
// the 4-module quiet zone around it, and drawn as pictures from it.
#include <QImage>
#include <QString>
#include <vector>

// Rows of dark (true) and light modules, quiet zone included; empty when the
// text cannot be encoded.
std::vector<std::vector<bool>> QRCodeModulos(const QString& texto);
// Side = modules × `modulo` pixels, white, each dark module a black square.
QImage QRCodeBitmapGerar(const QString& texto, int modulo);
// The symbol as large as whole modules allow, centred in a white square of `lado` pixels.
QImage QRCodeQuadroGerar(const QString& texto, int lado);

#pragma once
// The NFC-e QR code text (infNFeSupl/qrCode) for online emission.
#include <QString>

namespace nfe {

struct QrCodeDados {
    QString urlConsulta;   // the state's QR-code address (NfeConsultaQR)
    QString chave;         // 44 digits
    int versao = 3;        // 2 or 3 (value of the state's NfeConsultaQR: 200 or 300)
    int tpAmb = 2;
    QString idCsc;         // version 2 only
    QString csc;           // version 2 only; enters the hash, never the text
};

// Version 3: "<url>?p=<chave>|3|<tpAmb>".
// Version 2: "<url>?p=<chave>|2|<tpAmb>|<idCSC>|<SHA-1 hex of the same plus the CSC>".
// Throws NFeErro on a bad key, a missing CSC for version 2 or an unknown version.
QString QrCodeNFCeMontar(const QrCodeDados& d);

} // namespace nfe

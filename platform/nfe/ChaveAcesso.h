#pragma once
// The 44-digit access key of NF-e, NFC-e and CT-e: cUF(2) AAMM(4) CNPJ(14)
// mod(2) serie(3) nNF(9) tpEmis(1) cNF(8) cDV(1).
#include <QDate>
#include <QString>

namespace nfe {

// Modulo-11 check digit of the 43 digits before it (weights 2..9 from the
// right; a remainder of 0 or 1 gives 0). -1 when the text is not 43 digits.
int ChaveDigito(const QString& chave43);

struct ChaveCampos {
    int cUF = 0;
    QDate emissao;
    QString cnpj;      // digits; a CPF issuer is left-padded to 14
    int modelo = 0;
    int serie = 0;
    qint64 numero = 0;
    int tpEmis = 1;
    qint64 cNF = 0;
};

// The key with its check digit; throws NFeErro when a field does not fit.
QString ChaveMontar(const ChaveCampos& c);
// 44 digits whose last one is the check digit of the others.
bool ChaveValida(const QString& chave);
// The numeric code (positions 36 to 43).
QString ChaveCodigoNumerico(const QString& chave);

} // namespace nfe

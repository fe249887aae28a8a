/*
 * Builds and checks the 44-digit access key. Each numeric field is zero-padded to its fixed width,
 * and the date and the issuer's digits go between them. A modulo-11 digit is then appended, and
 * validation recomputes that digit over the first 43.
 */
#include "ChaveAcesso.h"

#include "NFeErro.h"

namespace nfe {

namespace {
bool soDigitos(const QString& s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// Zero-pads a field to its width and throws when the value is negative or has more digits: 5 with
// width 3 gives "005", and 1000 with width 3 throws.
QString campo(qint64 v, int largura, const char* nome)
{
    const QString s = QString::number(v);
    if (v < 0 || s.size() > largura)
        throw NFeErro(QStringLiteral("Chave de acesso: %1 inválido (%2).").arg(QLatin1String(nome), s));
    return s.rightJustified(largura, QLatin1Char('0'));
}
} // namespace

int ChaveDigito(const QString& chave43)
{
    if (chave43.size() != 43 || !soDigitos(chave43)) return -1;
    int soma = 0, peso = 2;
    for (int i = chave43.size() - 1; i >= 0; --i) {
        soma += (chave43[i].unicode() - '0') * peso;
        // Weights run 2, 3, … 9 and then back to 2, from the last digit leftwards. A sum of 200
        // leaves remainder 2 and gives digit 9.
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

QString ChaveMontar(const ChaveCampos& c)
{
    if (!c.emissao.isValid()) throw NFeErro(QStringLiteral("Chave de acesso: data de emissão inválida."));
    if (!soDigitos(c.cnpj) || c.cnpj.isEmpty() || c.cnpj.size() > 14)
        throw NFeErro(QStringLiteral("Chave de acesso: CNPJ inválido (%1).").arg(c.cnpj));
    QString k = campo(c.cUF, 2, "cUF") + c.emissao.toString(QStringLiteral("yyMM")) + c.cnpj.rightJustified(14, QLatin1Char('0'))
        + campo(c.modelo, 2, "modelo") + campo(c.serie, 3, "série") + campo(c.numero, 9, "número")
        + campo(c.tpEmis, 1, "tipo de emissão") + campo(c.cNF, 8, "código numérico");
    return k + QString::number(ChaveDigito(k));
}

bool ChaveValida(const QString& chave)
{
    return chave.size() == 44 && soDigitos(chave) && ChaveDigito(chave.left(43)) == chave[43].unicode() - '0';
}

QString ChaveCodigoNumerico(const QString& chave) { return chave.mid(35, 8); }

} // namespace nfe

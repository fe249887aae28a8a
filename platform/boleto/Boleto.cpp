#include "Boleto.h"

#include <QStringList>

namespace boleto {

namespace {

QString Digitos(const QString& s)
{
    QString r;
    for (QChar c : s)
        if (c.isDigit()) r += c;
    return r;
}

// The digits of a field right-aligned in `n` places; a field that does not
// fit stops the boleto rather than lose digits.
QString Zeros(const QString& s, int n, const char* campo)
{
    QString d = Digitos(s);
    while (d.size() > n && d.startsWith(QLatin1Char('0'))) d.remove(0, 1);
    if (d.size() > n)
        throw BoletoErro(QStringLiteral("O campo %1 do boleto (\"%2\") tem mais de %3 dígitos.").arg(QString::fromUtf8(campo), s, QString::number(n)).toStdString());
    return d.rightJustified(n, QLatin1Char('0'));
}

// Sum of the digits times weights 2..maxPeso from the right, cycling.
int SomaPesos(const QString& d, int maxPeso)
{
    int soma = 0, peso = 2;
    for (int i = int(d.size()) - 1; i >= 0; --i) {
        soma += d.at(i).digitValue() * peso;
        peso = peso == maxPeso ? 2 : peso + 1;
    }
    return soma;
}

// 11 less the remainder; 10 and 11 give 0 (Santander, Caixa, Sicredi).
int Modulo11Zero(const QString& d)
{
    const int dv = 11 - SomaPesos(d, 9) % 11;
    return dv > 9 ? 0 : dv;
}

// Modulo 11 with weights 2..maxPeso from the right: the remainder.
int Resto11(const QString& d, int maxPeso) { return SomaPesos(d, maxPeso) % 11; }

// The double check digit (Banrisul, Banestes, BRB, Banese): modulo 10, then
// modulo 11 with weights 2-7 over the digits and the first; a remainder of 1
// has no digit, so the first is raised by one (9 turns to 0) and the second
// computed again.
QString DuploDigito(const QString& d)
{
    int dv1 = Modulo10(d);
    for (;;) {
        const int r = Resto11(d + QString::number(dv1), 7);
        if (r != 1) return QString::number(dv1) + QString::number(r == 0 ? 0 : 11 - r);
        dv1 = (dv1 + 1) % 10;
    }
}

// Banco do Brasil's check digit of an 11-digit nosso número: weights 9 down
// to 2 from the right, the remainder itself, 10 written "X".
QString BbDigito(const QString& d)
{
    int soma = 0, peso = 9;
    for (int i = int(d.size()) - 1; i >= 0; --i) {
        soma += d.at(i).digitValue() * peso;
        peso = peso == 2 ? 9 : peso - 1;
    }
    const int r = soma % 11;
    return r == 10 ? QStringLiteral("X") : QString::number(r);
}

// Banco do Brasil by the length of the agreement: 7 digits put agreement and
// a sequence of 10 after six zeros; 4 and 6 digits make an 11-digit nosso
// número (agreement and sequence) followed by agency and account; an agreement
// of 6 in portfolio 16 or 18 with a sequence longer than 5 uses its 17 free
// positions and service "21".
void Bb(const Conta& c, const Titulo& t, const QString& carteira, QString& livre, QString& nosso)
{
    const QString convenio = Digitos(c.convenio);
    const QString cart = Zeros(carteira.isEmpty() ? QStringLiteral("17") : carteira, 2, "carteira");
    QString seq = Digitos(t.nossoNumero);
    while (seq.size() > 1 && seq.startsWith(QLatin1Char('0'))) seq.remove(0, 1);
    switch (convenio.size()) {
    case 7:
        nosso = convenio + Zeros(t.nossoNumero, 10, "nosso número");
        livre = QStringLiteral("000000") + nosso + cart;
        return;
    case 6:
        if (seq.size() > 5 && (cart == QLatin1String("16") || cart == QLatin1String("18"))) {
            nosso = Zeros(t.nossoNumero, 17, "nosso número");
            livre = convenio + nosso + QStringLiteral("21");
            return;
        }
        [[fallthrough]];
    case 4: {
        const QString nn = convenio + Zeros(t.nossoNumero, 11 - int(convenio.size()), "nosso número");
        livre = nn + Zeros(c.agencia, 4, "agência") + Zeros(c.conta, 8, "conta") + cart;
        nosso = nn + QLatin1Char('-') + BbDigito(nn);
        return;
    }
    default:
        throw BoletoErro(QStringLiteral("O convênio do Banco do Brasil precisa ter 4, 6 ou 7 dígitos (\"%1\").").arg(c.convenio).toStdString());
    }
}

} // namespace

bool BancoSuportado(int banco)
{
    switch (banco) {
    case 1: case 33: case 41: case 104: case 136: case 237: case 341: case 422: case 745: case 748: case 756: return true;
    default: return false;
    }
}

QString BancosSuportados() { return QStringLiteral("001, 033, 041, 104, 136, 237, 341, 422, 745, 748 e 756"); }

QString BancoCodigo(int banco)
{
    const QString n = QStringLiteral("%1").arg(banco, 3, 10, QLatin1Char('0'));
    // As the banks publish them: Caixa writes its remainder 10 as 0, Sicredi as X.
    switch (banco) {
    case 104: return n + QStringLiteral("-0");
    case 748: return n + QStringLiteral("-X");
    default: break;
    }
    const int dv = 11 - SomaPesos(n, 9) % 11;
    return n + QLatin1Char('-') + (dv == 10 ? QStringLiteral("X") : QString::number(dv == 11 ? 0 : dv));
}

int FatorVencimento(const QDate& vencimento)
{
    if (!vencimento.isValid()) return 0;
    const qint64 dias = QDate(1997, 10, 7).daysTo(vencimento);
    // Factor 1000, the first the barcode's four digits hold, is 2000-07-03.
    if (dias < 1000)
        throw BoletoErro(QStringLiteral("Vencimento do boleto (%1) anterior a 03/07/2000, a primeira data que o código de barras representa.")
                             .arg(vencimento.toString(QStringLiteral("dd/MM/yyyy")))
                             .toStdString());
    return dias <= 9999 ? int(dias) : int((dias - 1000) % 9000 + 1000);
}

int Modulo10(const QString& digitos)
{
    int soma = 0, peso = 2;
    for (int i = int(digitos.size()) - 1; i >= 0; --i) {
        const int p = digitos.at(i).digitValue() * peso;
        soma += p / 10 + p % 10;
        peso = peso == 2 ? 1 : 2;
    }
    return (10 - soma % 10) % 10;
}

int Modulo11Barras(const QString& digitos43)
{
    const int dv = 11 - SomaPesos(digitos43, 9) % 11;
    return dv == 0 || dv > 9 ? 1 : dv;
}

QString CodigoBarras(int banco, const QDate& vencimento, const Money& valor, const QString& campoLivre)
{
    if (valor < Money()) throw BoletoErro("Valor do boleto negativo.");
    const qint64 centavos = valor.rounded(2).raw() / 100;
    if (centavos > 9999999999LL) throw BoletoErro("Valor do boleto acima do que o código de barras comporta.");
    if (campoLivre.size() != 25) throw BoletoErro("Campo livre do boleto sem 25 dígitos.");
    const QString sem = QStringLiteral("%1").arg(banco, 3, 10, QLatin1Char('0')) + QLatin1Char('9')
                        + QStringLiteral("%1").arg(FatorVencimento(vencimento), 4, 10, QLatin1Char('0'))
                        + QStringLiteral("%1").arg(centavos, 10, 10, QLatin1Char('0')) + campoLivre;
    return sem.left(4) + QString::number(Modulo11Barras(sem)) + sem.mid(4);
}

QString LinhaDigitavel(const QString& codigoBarras)
{
    const QString b = Digitos(codigoBarras);
    if (b.size() != 44) return {};
    const QString c1 = b.left(4) + b.mid(19, 5);
    const QString c2 = b.mid(24, 10);
    const QString c3 = b.mid(34, 10);
    const QString d1 = c1 + QString::number(Modulo10(c1));
    const QString d2 = c2 + QString::number(Modulo10(c2));
    const QString d3 = c3 + QString::number(Modulo10(c3));
    return d1.left(5) + QLatin1Char('.') + d1.mid(5) + QLatin1Char(' ') + d2.left(5) + QLatin1Char('.') + d2.mid(5) + QLatin1Char(' ')
           + d3.left(5) + QLatin1Char('.') + d3.mid(5) + QLatin1Char(' ') + b.mid(4, 1) + QLatin1Char(' ') + b.mid(5, 14);
}

bool CodigoBarrasValido(const QString& codigoBarras)
{
    const QString b = Digitos(codigoBarras);
    if (b.size() != 44) return false;
    return b.at(4).digitValue() == Modulo11Barras(b.left(4) + b.mid(5));
}

bool LinhaDigitavelValida(const QString& linha)
{
    const QString l = Digitos(linha);
    if (l.size() != 47) return false;
    if (l.at(9).digitValue() != Modulo10(l.left(9)) || l.at(20).digitValue() != Modulo10(l.mid(10, 10))
        || l.at(31).digitValue() != Modulo10(l.mid(21, 10)))
        return false;
    // The barcode the line stands for must hold its own check digit.
    const QString barras = l.left(4) + l.mid(32, 1) + l.mid(33, 14) + l.mid(4, 5) + l.mid(10, 10) + l.mid(21, 10);
    return CodigoBarrasValido(barras);
}

Codigos Montar(const Conta& c, const Titulo& t)
{
    const QString carteira = t.carteira.trimmed().isEmpty() ? c.carteira.trimmed() : t.carteira.trimmed();
    QString livre, nosso;
    switch (c.banco) {
    case 1:
        Bb(c, t, carteira, livre, nosso);
        break;
    case 33: {
        const QString nn = Zeros(t.nossoNumero, 12, "nosso número");
        const QString dv = QString::number(Modulo11Zero(nn));
        livre = QLatin1Char('9') + Zeros(c.codigoCedente, 7, "código do beneficiário") + nn + dv + QLatin1Char('0')
                + Zeros(carteira.isEmpty() ? QStringLiteral("101") : carteira, 3, "carteira");
        nosso = nn + QLatin1Char('-') + dv;
        break;
    }
    case 104: {
        // Registered ("RG", 1) or not (2); always issued by the beneficiary (4).
        const QString tipo = carteira == QLatin1String("2") || carteira.toUpper() == QLatin1String("SR") ? QStringLiteral("2") : QStringLiteral("1");
        const QString nn = tipo + QLatin1Char('4') + Zeros(t.nossoNumero, 15, "nosso número");
        // Codes of up to 6 digits carry their check digit; codes of 7 (issued
        // from 1100000 on) fill both places without one.
        QString codigo = Digitos(c.codigoCedente.trimmed().isEmpty() ? c.conta : c.codigoCedente);
        while (codigo.size() > 6 && codigo.startsWith(QLatin1Char('0'))) codigo.remove(0, 1);
        QString ced;
        if (codigo.size() > 6) {
            ced = Zeros(codigo, 7, "código do beneficiário");
        } else {
            ced = Zeros(codigo, 6, "código do beneficiário");
            ced += QString::number(Modulo11Zero(ced));
        }
        const QString sem = ced + nn.mid(2, 3) + nn.at(0) + nn.mid(5, 3) + nn.at(1) + nn.mid(8, 9);
        livre = sem + QString::number(Modulo11Zero(sem));
        nosso = nn + QLatin1Char('-') + QString::number(Modulo11Zero(nn));
        break;
    }
    case 41: {
        // Product 2: the slip is printed by the beneficiary.
        const QString nn = Zeros(t.nossoNumero, 8, "nosso número");
        const QString sem = QStringLiteral("21") + Zeros(c.agencia, 4, "agência")
                            + Zeros(c.codigoCedente.trimmed().isEmpty() ? c.conta : c.codigoCedente, 7, "código do beneficiário") + nn
                            + QStringLiteral("40");
        livre = sem + DuploDigito(sem);
        nosso = nn + QLatin1Char('.') + DuploDigito(nn);
        break;
    }
    case 136: {
        const QString nn = Zeros(t.nossoNumero, 10, "nosso número");
        const QString dv = QString::number(Modulo11Zero(nn));
        livre = Zeros(c.agencia, 4, "agência") + Zeros(Digitos(c.conta) + Digitos(c.contaDigito), 10, "conta") + nn + dv;
        nosso = nn + QLatin1Char('-') + dv;
        break;
    }
    case 422: {
        const QString nn = Zeros(t.nossoNumero, 8, "nosso número");
        const int r = Resto11(nn, 9);
        const QString dv = QString::number(r == 0 ? 1 : r == 1 ? 0 : 11 - r);
        // System 7, and type 2: registered, printed by the beneficiary.
        livre = QLatin1Char('7') + Zeros(c.agencia, 4, "agência") + Zeros(c.agenciaDigito, 1, "dígito da agência") + Zeros(c.conta, 8, "conta")
                + Zeros(c.contaDigito, 1, "dígito da conta") + nn + dv + QLatin1Char('2');
        nosso = nn + QLatin1Char('-') + dv;
        break;
    }
    case 745: {
        // The Cosmos account (index, base 6, sequence 2, digit) from the agreement
        // or the account with its digit; the index stays out of the barcode.
        const QString cosmos = Zeros(c.convenio.trimmed().isEmpty() ? Digitos(c.conta) + Digitos(c.contaDigito) : c.convenio, 10, "conta Cosmos");
        const QString nn = Zeros(t.nossoNumero, 11, "nosso número");
        const int r = Resto11(nn, 9);
        const QString dv = QString::number(r <= 1 ? 0 : 11 - r);
        if (Digitos(carteira).isEmpty()) throw BoletoErro("O Citibank precisa da carteira (portfólio de 3 dígitos) na conta ou no título.");
        livre = QLatin1Char('3') + Zeros(carteira, 3, "carteira") + cosmos.mid(1) + nn + dv;
        nosso = nn + QLatin1Char('-') + dv;
        break;
    }
    case 237: {
        const QString cart = Zeros(carteira.isEmpty() ? QStringLiteral("09") : carteira, 2, "carteira");
        const QString nn = Zeros(t.nossoNumero, 11, "nosso número");
        const int r = SomaPesos(cart + nn, 7) % 11;
        const QString dv = r == 0 ? QStringLiteral("0") : r == 1 ? QStringLiteral("P") : QString::number(11 - r);
        livre = Zeros(c.agencia, 4, "agência") + cart + nn + Zeros(c.conta, 7, "conta") + QLatin1Char('0');
        nosso = cart + QLatin1Char('/') + nn + QLatin1Char('-') + dv;
        break;
    }
    case 341: {
        const QString cart = Zeros(carteira.isEmpty() ? QStringLiteral("109") : carteira, 3, "carteira");
        const QString nn = Zeros(t.nossoNumero, 8, "nosso número");
        const QString ag = Zeros(c.agencia, 4, "agência"), ct = Zeros(c.conta, 5, "conta");
        // These portfolios check the nosso número without the agency and account.
        static const QStringList soCarteira{QStringLiteral("126"), QStringLiteral("131"), QStringLiteral("146"), QStringLiteral("150"),
                                           QStringLiteral("168")};
        const QString dac = QString::number(Modulo10(soCarteira.contains(cart) ? cart + nn : ag + ct + cart + nn));
        livre = cart + nn + dac + ag + ct + QString::number(Modulo10(ag + ct)) + QStringLiteral("000");
        nosso = cart + QLatin1Char('/') + nn + QLatin1Char('-') + dac;
        break;
    }
    case 748: {
        // Nosso número: year, byte 2 (issued by the beneficiary) and a sequence of 5.
        QString nn = Digitos(t.nossoNumero);
        if (nn.size() <= 5) nn = QStringLiteral("%1").arg(QDate::currentDate().year() % 100, 2, 10, QLatin1Char('0')) + QLatin1Char('2') + nn.rightJustified(5, QLatin1Char('0'));
        nn = Zeros(nn, 8, "nosso número");
        const QString ag = Zeros(c.agencia, 4, "cooperativa"), posto = Zeros(c.agenciaDigito, 2, "posto");
        const QString ben = Zeros(c.codigoCedente.trimmed().isEmpty() ? c.conta : c.codigoCedente, 5, "código do beneficiário");
        const QString dv = QString::number(Modulo11Zero(ag + posto + ben + nn));
        const QString sem = QStringLiteral("11") + nn + dv + ag + posto + ben + (t.valor > Money() ? QLatin1Char('1') : QLatin1Char('0')) + QLatin1Char('0');
        livre = sem + QString::number(Modulo11Zero(sem));
        nosso = nn.left(2) + QLatin1Char('/') + nn.mid(2) + QLatin1Char('-') + dv;
        break;
    }
    case 756: {
        const QString ag = Zeros(c.agencia, 4, "cooperativa");
        const QString cliente = c.codigoCedente.trimmed().isEmpty() ? c.conta + c.contaDigito : c.codigoCedente;
        const QString nn = Zeros(t.nossoNumero, 7, "nosso número");
        const QString base = ag + Zeros(cliente, 10, "código do beneficiário") + nn;
        static const int pesos[] = {3, 1, 9, 7};
        int soma = 0;
        for (int i = 0; i < base.size(); ++i) soma += base.at(i).digitValue() * pesos[i % 4];
        const int r = soma % 11;
        const QString dv = QString::number(r <= 1 ? 0 : 11 - r);
        livre = Zeros(carteira.isEmpty() ? QStringLiteral("1") : carteira, 1, "carteira") + ag
                + Zeros(c.modalidade.trimmed().isEmpty() ? QStringLiteral("01") : c.modalidade, 2, "modalidade") + Zeros(cliente, 7, "código do beneficiário")
                + nn + dv + QStringLiteral("001");
        nosso = nn + QLatin1Char('-') + dv;
        break;
    }
    default: {
        const QString nome = c.nome.trimmed().isEmpty() ? QString() : QStringLiteral(" (%1)").arg(c.nome.trimmed());
        throw BoletoErro(QStringLiteral("O banco %1%2 não é suportado na emissão de boletos. Bancos suportados: %3.")
                             .arg(c.banco, 3, 10, QLatin1Char('0'))
                             .arg(nome, BancosSuportados())
                             .toStdString());
    }
    }
    Codigos k;
    k.codigoBarras = CodigoBarras(c.banco, t.vencimento, t.valor, livre);
    k.linhaDigitavel = LinhaDigitavel(k.codigoBarras);
    k.nossoNumero = nosso;
    return k;
}

} // namespace boleto

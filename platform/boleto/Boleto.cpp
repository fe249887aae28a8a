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

// Weights 9 down to 2 from the right: the remainder itself (Banco do Brasil,
// and the libraries' reading of Banestes' and HSBC's printed digits and of
// CrediSIS' digit of the beneficiary's document).
int Resto11Decrescente(const QString& d)
{
    int soma = 0, peso = 9;
    for (int i = int(d.size()) - 1; i >= 0; --i) {
        soma += d.at(i).digitValue() * peso;
        peso = peso == 2 ? 9 : peso - 1;
    }
    return soma % 11;
}

// Bradesco's free field, which Uniprime Norte do Paraná, Cresol and MoneyPlus
// share: agency, portfolio, nosso número of 11 and account; the nosso
// número's digit (portfolio and number, weights 2-7) is printed only, "P" for
// a remainder of 1.
void Bradesco(const Conta& c, const Titulo& t, const QString& carteira, QString& livre, QString& nosso)
{
    const QString cart = Zeros(carteira.isEmpty() ? QStringLiteral("09") : carteira, 2, "carteira");
    const QString nn = Zeros(t.nossoNumero, 11, "nosso número");
    const int r = Resto11(cart + nn, 7);
    const QString dv = r == 0 ? QStringLiteral("0") : r == 1 ? QStringLiteral("P") : QString::number(11 - r);
    livre = Zeros(c.agencia, 4, "agência") + cart + nn + Zeros(c.conta, 7, "conta") + QLatin1Char('0');
    nosso = cart + QLatin1Char('/') + nn + QLatin1Char('-') + dv;
}

// ABC Brasil, Daycoval and Inter: agency, portfolio of 3, the operation (the
// beneficiary code), nosso número of 10 and its digit, module 10 of agency,
// portfolio and number.
void AgenciaCarteiraOperacao(const Conta& c, const Titulo& t, const QString& carteira, const char* carteiraPadrao, QString& livre, QString& nosso)
{
    const QString ag = Zeros(c.agencia, 4, "agência");
    const QString cart = Zeros(carteira.isEmpty() ? QString::fromLatin1(carteiraPadrao) : carteira, 3, "carteira");
    const QString nn = Zeros(t.nossoNumero, 10, "nosso número");
    const QString dv = QString::number(Modulo10(ag + cart + nn));
    livre = ag + cart + Zeros(c.codigoCedente.trimmed().isEmpty() ? c.convenio : c.codigoCedente, 7, "código da operação") + nn + dv;
    nosso = cart + QLatin1Char('/') + nn + QLatin1Char('-') + dv;
}

// Banco do Brasil's check digit of an 11-digit nosso número: weights 9 down
// to 2 from the right, the remainder itself, 10 written "X".
QString BbDigito(const QString& d)
{
    const int r = Resto11Decrescente(d);
    return r == 10 ? QStringLiteral("X") : QString::number(r);
}

// Banco do Brasil by the length of the agreement: 7 digits put agreement and
// a sequence of 10 after six zeros; 4 and 6 digits make an 11-digit nosso
// número (agreement and sequence) followed by agency and account. The free
// nosso número of 17 (service "21") belongs to agreements of unregistered
// collection chosen as such at the bank, not to a longer sequence, so a
// sequence that does not fit is refused.
void Bb(const Conta& c, const Titulo& t, const QString& carteira, QString& livre, QString& nosso)
{
    const QString convenio = Digitos(c.convenio);
    const QString cart = Zeros(carteira.isEmpty() ? QStringLiteral("17") : carteira, 2, "carteira");
    switch (convenio.size()) {
    case 7:
        nosso = convenio + Zeros(t.nossoNumero, 10, "nosso número");
        livre = QStringLiteral("000000") + nosso + cart;
        return;
    case 6:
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

// Itaú. The nosso número's check digit is modulo 10 of agency, account,
// portfolio and number, except for the escritural portfolios and, among the
// direct ones, 126, 131, 146, 150 and 168 (the bank's manual), where it covers
// portfolio and number only. Portfolios 107, 122, 142, 143, 196 and 198 identify the title by 15
// digits (nosso número and seu número) and the client code the bank gives,
// with one modulo-10 digit over the free field and a final zero.
void Itau(const Conta& c, const Titulo& t, const QString& carteira, QString& livre, QString& nosso)
{
    const QString cart = Zeros(carteira.isEmpty() ? QStringLiteral("109") : carteira, 3, "carteira");
    const QString nn = Zeros(t.nossoNumero, 8, "nosso número");
    const QString ag = Zeros(c.agencia, 4, "agência"), ct = Zeros(c.conta, 5, "conta");
    static const QStringList soCarteira{
        // escritural
        QStringLiteral("104"), QStringLiteral("112"), QStringLiteral("115"), QStringLiteral("138"), QStringLiteral("147"),
        QStringLiteral("188"),
        // direct
        QStringLiteral("126"), QStringLiteral("131"), QStringLiteral("146"), QStringLiteral("150"), QStringLiteral("168")};
    static const QStringList quinzePosicoes{QStringLiteral("107"), QStringLiteral("122"), QStringLiteral("142"),
                                            QStringLiteral("143"), QStringLiteral("196"), QStringLiteral("198")};
    const QString dac = QString::number(Modulo10(soCarteira.contains(cart) ? cart + nn : ag + ct + cart + nn));
    nosso = cart + QLatin1Char('/') + nn + QLatin1Char('-') + dac;
    if (!quinzePosicoes.contains(cart)) {
        livre = cart + nn + dac + ag + ct + QString::number(Modulo10(ag + ct)) + QStringLiteral("000");
        return;
    }
    auto recusar = [&cart](const QString& falta) {
        throw BoletoErro(QStringLiteral("A carteira %1 do Itaú identifica o título também pelo seu número e pelo código do "
                                        "cliente fornecido pelo banco: %2.")
                             .arg(cart, falta)
                             .toStdString());
    };
    if (Digitos(c.codigoCedente).isEmpty())
        recusar(QStringLiteral("a conta não tem o código do cliente (5 dígitos, no contrato da conta)"));
    if (Digitos(t.seuNumero).isEmpty())
        recusar(QStringLiteral("o título não tem número do documento (seu número, até 7 dígitos)"));
    const QString sem = cart + nn + Zeros(t.seuNumero, 7, "seu número") + Zeros(c.codigoCedente, 5, "código do cliente");
    livre = sem + QString::number(Modulo10(sem)) + QLatin1Char('0');
}

} // namespace

bool BancoSuportado(int banco)
{
    switch (banco) {
    case 1: case 4: case 21: case 33: case 41: case 47: case 70: case 77: case 84: case 85: case 97: case 104: case 133: case 136: case 237:
    case 246: case 274: case 336: case 341: case 389: case 399: case 422: case 707: case 745: case 748: case 756:
        return true;
    default: return false;
    }
}

QString BancosSuportados()
{
    return QStringLiteral("001, 004, 021, 033, 041, 047, 070, 077, 084, 085, 097, 104, 133, 136, 237, 246, 274, 336, 341, 389, 399, 422, 707, "
                          "745, 748 e 756");
}

QString BancoCodigo(int banco)
{
    const QString n = QStringLiteral("%1").arg(banco, 3, 10, QLatin1Char('0'));
    // As the banks publish them: Caixa and Ailos write their remainder 10 as 0, Sicredi as X.
    switch (banco) {
    case 104: case 85: return n + QStringLiteral("-0");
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
    case 237:
    case 84:
    case 133:
        Bradesco(c, t, carteira, livre, nosso);
        break;
    case 274:
        if (Digitos(carteira).isEmpty()) throw BoletoErro("O MoneyPlus precisa da carteira na conta ou no título.");
        Bradesco(c, t, carteira, livre, nosso);
        break;
    case 246:
        AgenciaCarteiraOperacao(c, t, carteira, "110", livre, nosso);
        break;
    case 707:
        AgenciaCarteiraOperacao(c, t, carteira, "121", livre, nosso);
        break;
    case 77:
        AgenciaCarteiraOperacao(c, t, carteira, "112", livre, nosso);
        break;
    case 4: {
        const QString nn = Zeros(t.nossoNumero, 7, "nosso número");
        const int r = Resto11(nn, 8);
        const QString dv = QString::number(r <= 1 ? 0 : 11 - r);
        livre = Zeros(c.agencia, 4, "agência") + Zeros(c.conta, 7, "conta") + Zeros(c.contaDigito, 1, "dígito da conta") + nn + dv
                + Zeros(carteira.isEmpty() ? QStringLiteral("21") : carteira, 2, "carteira") + QStringLiteral("000");
        nosso = nn + QLatin1Char('-') + dv;
        break;
    }
    case 21: {
        // The collection type: 2 without registration, 3 to 7 the registered portfolios.
        const QString tipo = Digitos(carteira);
        if (tipo.size() != 1 || tipo.at(0) < QLatin1Char('2') || tipo.at(0) > QLatin1Char('7'))
            throw BoletoErro(QStringLiteral("A carteira do Banestes precisa ser 2 (sem registro) ou de 3 a 7 (com registro), não \"%1\".").arg(carteira).toStdString());
        const QString nn = Zeros(t.nossoNumero, 8, "nosso número");
        const int r1 = Resto11Decrescente(nn);
        const QString d1 = QString::number(r1 == 10 ? 0 : r1);
        const int r2 = Resto11Decrescente(nn + d1);
        const QString sem = nn + Zeros(Digitos(c.conta) + Digitos(c.contaDigito), 11, "conta") + tipo + QStringLiteral("021");
        livre = sem + DuploDigito(sem);
        nosso = nn + QLatin1Char('-') + d1 + QString::number(r2 == 10 ? 0 : r2);
        break;
    }
    case 47: {
        const QString ag = Zeros(c.agencia, 3, "agência");
        const QString nn = Zeros(t.nossoNumero, 8, "nosso número");
        const int r = Resto11(ag + nn, 9);
        const QString dv = QString::number(r <= 1 ? 0 : 11 - r);
        const QString sem = ag.right(2) + Zeros(c.conta, 8, "conta") + Zeros(c.contaDigito, 1, "dígito da conta") + nn + dv + QStringLiteral("047");
        livre = sem + DuploDigito(sem);
        nosso = nn + QLatin1Char('-') + dv;
        break;
    }
    case 70: {
        const QString cart = Zeros(carteira.isEmpty() ? QStringLiteral("2") : carteira, 1, "carteira");
        const QString nn = Zeros(t.nossoNumero, 6, "nosso número");
        const QString sem = QStringLiteral("000") + Zeros(c.agencia, 3, "agência") + Zeros(c.conta, 7, "conta") + cart + nn + QStringLiteral("070");
        const QString dd = DuploDigito(sem);
        livre = sem + dd;
        nosso = cart + nn + QStringLiteral("070") + dd;
        break;
    }
    case 85: {
        // Nosso número of 17: account with its digit and a sequence of 9, without a check digit.
        const QString nn = Zeros(Digitos(c.conta) + Digitos(c.contaDigito), 8, "conta") + Zeros(t.nossoNumero, 9, "nosso número");
        livre = Zeros(c.convenio, 6, "convênio") + nn + Zeros(carteira.isEmpty() ? QStringLiteral("1") : carteira, 2, "carteira");
        nosso = nn;
        break;
    }
    case 97: {
        // X: the remainder of the beneficiary's CPF or CNPJ (with its digits),
        // weights 9 down to 2 from the right; 0 and 10 are written 1.
        const QString doc = Digitos(c.documento);
        if (doc.size() != 11 && doc.size() != 14)
            throw BoletoErro(QStringLiteral("A CrediSIS precisa do CPF ou CNPJ do beneficiário (\"%1\").").arg(c.documento).toStdString());
        const int r = Resto11Decrescente(doc);
        nosso = QStringLiteral("097") + QString::number(r == 0 || r == 10 ? 1 : r) + Zeros(c.agencia, 4, "agência") + Zeros(c.convenio, 6, "convênio")
                + Zeros(t.nossoNumero, 6, "nosso número");
        livre = QStringLiteral("00000") + nosso;
        break;
    }
    case 336: {
        // Layout 4: printed by the beneficiary; 3 (printed by the bank) only when the account's variation says so.
        const QString layout = c.modalidade.trimmed() == QLatin1String("3") ? QStringLiteral("3") : QStringLiteral("4");
        if (Digitos(carteira).isEmpty()) throw BoletoErro("O C6 precisa da carteira na conta ou no título.");
        const QString nn = Zeros(t.nossoNumero, 10, "nosso número");
        livre = Zeros(c.codigoCedente.trimmed().isEmpty() ? c.convenio : c.codigoCedente, 12, "código do beneficiário") + nn
                + Zeros(carteira, 2, "carteira") + layout;
        nosso = nn;
        break;
    }
    case 389: {
        const QString ag = Zeros(c.agencia, 4, "agência");
        const QString nn = Zeros(t.nossoNumero, 10, "nosso número");
        const int r = Resto11(ag + nn, 9);
        // The one source of this digit writes a remainder of 1 as "P", which a barcode of digits cannot carry.
        if (r == 1)
            throw BoletoErro(QStringLiteral("O nosso número %1 do Mercantil não tem dígito numérico (resto 1): use outro número.").arg(nn).toStdString());
        const QString dv = QString::number(r == 0 ? 0 : 11 - r);
        // "2": no discount (the slips we issue carry none).
        livre = ag + nn + dv + Zeros(c.codigoCedente.trimmed().isEmpty() ? c.conta : c.codigoCedente, 9, "contrato") + QLatin1Char('2');
        nosso = nn + QLatin1Char('-') + dv;
        break;
    }
    case 399: {
        if (carteira.toUpper() == QLatin1String("CSB")) {
            // Registered: nosso número of 10 and its digit, agency, account, portfolio "00" and application "1".
            const QString nn = Zeros(t.nossoNumero, 10, "nosso número");
            const int r = Resto11(nn, 7);
            const QString dv = QString::number(r <= 1 ? 0 : 11 - r);
            livre = nn + dv + Zeros(c.agencia, 4, "agência") + Zeros(Digitos(c.conta) + Digitos(c.contaDigito), 7, "conta") + QStringLiteral("001");
            nosso = nn + QLatin1Char('-') + dv;
            break;
        }
        // Not registered (CNR): beneficiary code, nosso número of 13, the due
        // date as day of the year and last digit of the year, application "2".
        const QString codigo = Zeros(c.codigoCedente.trimmed().isEmpty() ? c.conta : c.codigoCedente, 7, "código do beneficiário");
        const QString nn = Zeros(t.nossoNumero, 13, "nosso número");
        const QString juliano = t.vencimento.isValid()
                                    ? QStringLiteral("%1%2").arg(t.vencimento.dayOfYear(), 3, 10, QLatin1Char('0')).arg(t.vencimento.year() % 10)
                                    : QStringLiteral("0000");
        livre = codigo + nn + juliano + QLatin1Char('2');
        // Printed: the number, its digit, type 4 (tied to due date and
        // beneficiary) and a digit of the sum of these with code and date.
        const int r1 = Resto11Decrescente(nn);
        const QString parte = nn + QString::number(r1 == 10 ? 0 : r1) + QLatin1Char('4');
        if (t.vencimento.isValid()) {
            const qlonglong soma = parte.toLongLong() + codigo.toLongLong() + t.vencimento.toString(QStringLiteral("ddMMyy")).toLongLong();
            const int r2 = Resto11Decrescente(QString::number(soma));
            nosso = parte + QString::number(r2 == 10 ? 0 : r2);
        } else {
            nosso = nn;
        }
        break;
    }
    case 341:
        Itau(c, t, carteira, livre, nosso);
        break;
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

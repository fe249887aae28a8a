#pragma once
// Bank collection slips (boletos) by FEBRABAN's rules: the 44-digit barcode,
// the 47-digit digitable line, the due-date factor, and for each bank we
// issue for, its free field and nosso número with their check digits.
//
//   boleto::Conta c{341, "ITAU", "0057", "", "12345", "7", "109"};
//   boleto::Titulo t{QDate(2025, 3, 10), Money::fromString(u"150,00"), "12345678", ""};
//   const boleto::Codigos k = boleto::Montar(c, t);   // barras, linha, nosso número
#include "platform/money/Money.h"

#include <QDate>
#include <QString>
#include <stdexcept>

namespace boleto {

// A boleto that cannot be made (a bank we do not issue for, a field too long).
class BoletoErro : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The beneficiary's account as the bank knows it (digits only where the bank
// reads digits; separators are removed before use).
struct Conta {
    int banco = 0;
    QString nome;            // the bank's name, for messages
    QString agencia;         // agency or cooperative, without its digit
    QString agenciaDigito;   // Sicredi: the post ("posto")
    QString conta;           // account number, without its digit
    QString contaDigito;
    QString carteira;        // portfolio; each bank has its default when empty
    QString convenio;        // Banco do Brasil: the agreement (4, 6 or 7 digits); Citibank: the Cosmos account
    QString codigoCedente;   // Caixa, Santander, Sicredi, Sicoob, Banrisul: the beneficiary code; Itaú: the client code
    QString modalidade;      // Sicoob: the modality ("01" when empty); C6: layout 3 when "3"
    QString documento;       // the beneficiary's CPF or CNPJ (CrediSIS)
};

struct Titulo {
    QDate vencimento;        // null: no due date (factor 0000)
    Money valor;
    QString nossoNumero;     // the bank's sequence for the title, digits
    QString carteira;        // the title's portfolio; the account's when empty
    QString seuNumero;       // the beneficiary's number of the title (Itaú's 15-digit portfolios)
};

struct Codigos {
    QString codigoBarras;    // 44 digits
    QString linhaDigitavel;  // 47 digits, formatted "AAAAA.AAAAA BBBBB.BBBBBB CCCCC.CCCCCC D EEEEEEEEEEEEEE"
    QString nossoNumero;     // as printed on the slip, with its check digit
};

// The banks we issue for (BancosSuportados lists them).
bool BancoSuportado(int banco);
QString BancosSuportados();

// The bank's code with its check digit, as a slip shows it: "341-7".
QString BancoCodigo(int banco);

// Days since 1997-10-07, restarting at 1000 on 2025-02-22 (every 9000 days).
int FatorVencimento(const QDate& vencimento);

// FEBRABAN's check digits: modulo 10 (weights 2,1 from the right) of a field of
// the digitable line, and modulo 11 (weights 2-9) of the barcode (0, 10, 11 give 1).
int Modulo10(const QString& digitos);
int Modulo11Barras(const QString& digitos43);

// The barcode of a bank, currency 9, due date, value and free field.
QString CodigoBarras(int banco, const QDate& vencimento, const Money& valor, const QString& campoLivre);
// The digitable line of a barcode, formatted.
QString LinhaDigitavel(const QString& codigoBarras);
// A barcode or digitable line whose check digits hold (separators ignored).
bool CodigoBarrasValido(const QString& codigoBarras);
bool LinhaDigitavelValida(const QString& linha);

// The three codes of a title; throws BoletoErro for a bank we do not issue for
// or a field that does not fit.
Codigos Montar(const Conta& conta, const Titulo& titulo);

} // namespace boleto

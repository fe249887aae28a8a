// Boletos: the due-date factor, the barcode and digitable line of each bank we
// issue for, with every check digit computed here again from the banks'
// published rules, and the refusals.
#include "platform/boleto/Boleto.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// --- The published rules, written again without the code under test ---------

int Mod10(const std::string& s)
{
    // From the right, the digits are weighted 2, 1, 2, … and any product over 9 loses 9. The check
    // digit tops the sum up to a multiple of 10. For "1234": 4×2=8, 3, 2×2=4 and 1 make 16, so the
    // digit is 4.
    int soma = 0;
    bool dois = true;
    for (auto it = s.rbegin(); it != s.rend(); ++it, dois = !dois) {
        int p = (*it - '0') * (dois ? 2 : 1);
        soma += p > 9 ? p - 9 : p;
    }
    // A sum that is already a multiple of 10 gives 0, never 10.
    return soma % 10 == 0 ? 0 : 10 - soma % 10;
}

// Sum with weights 2..base repeating from the right.
int Soma(const std::string& s, int base)
{
    // The weights run 2, 3, … up to base and then start again at 2. For example, Soma("1234", 9)
    // is 4×2 + 3×3 + 2×4 + 1×5 = 30.
    int soma = 0, peso = 2;
    for (auto it = s.rbegin(); it != s.rend(); ++it) {
        soma += (*it - '0') * peso;
        if (++peso > base) peso = 2;
    }
    return soma;
}

// Left-pads with zeros to n, so Pad("42", 5) is "00042". A string already n long or longer comes
// back unchanged.
std::string Pad(const std::string& s, size_t n) { return std::string(n > s.size() ? n - s.size() : 0, '0') + s; }

int DvZero(const std::string& s)   // 11 - r; 10 and 11 are 0
{
    // When Soma(s, 9) % 11 is 0 or 1, r would be 11 or 10; both are written as 0.
    int r = 11 - Soma(s, 9) % 11;
    return r >= 10 ? 0 : r;
}

// Banco do Brasil's nosso-número digit: weights 9 to 2 from the right, the remainder, 10 is "X".
std::string BbDv(const std::string& s)
{
    // The weights run the other way: 9 on the rightmost digit, down to 2, then 9 again. For "12":
    // 2×9 + 1×8 = 26, remainder 4.
    int soma = 0, peso = 9;
    for (auto it = s.rbegin(); it != s.rend(); ++it) {
        soma += (*it - '0') * peso;
        if (--peso < 2) peso = 9;
    }
    const int r = soma % 11;
    // Remainder 10 does not fit in one digit, so it prints as X.
    return r == 10 ? "X" : std::to_string(r);
}

// The double check digit as Banrisul's manual words it: modulo 10; then
// modulo 11 (weights 2-7) over the number and that digit; remainder 1 raises
// the first digit (10 is 0) and the second is worked out again.
std::string Duplo(const std::string& n)
{
    // For "12": Mod10 gives 5; Soma("125", 7) = 5×2 + 2×3 + 1×4 = 20, remainder 9, second digit 2;
    // result "52".
    int primeiro = Mod10(n);
    int r = Soma(n + std::to_string(primeiro), 7) % 11;
    // Remainder 1 would make the second digit 10. The first digit is raised instead (9 wraps to 0)
    // and the remainder is computed again until it is not 1.
    while (r == 1) {
        primeiro = primeiro == 9 ? 0 : primeiro + 1;
        r = Soma(n + std::to_string(primeiro), 7) % 11;
    }
    return std::to_string(primeiro) + std::to_string(r == 0 ? 0 : 11 - r);
}

// Weights 9 down to 2 from the right: the remainder.
int RestoDecrescente(const std::string& s)
{
    // Same weighting as BbDv, but the caller decides what a remainder of 10 becomes.
    int soma = 0, peso = 9;
    for (auto it = s.rbegin(); it != s.rend(); ++it) {
        soma += (*it - '0') * peso;
        if (--peso < 2) peso = 9;
    }
    return soma % 11;
}

// Bradesco's layout and printed digit, shared by 084, 133 and 274.
std::pair<std::string, std::string> BradescoLivre(const std::string& ag, const std::string& cart, const std::string& nn, const std::string& conta)
{
    // Remainder 1 prints as the letter P and 0 as 0; any other r gives 11 − r.
    const int r = Soma(cart + nn, 7) % 11;
    const std::string dv = r == 0 ? "0" : r == 1 ? "P" : std::to_string(11 - r);
    // The free field is agency 4, portfolio 2, number 11, account 7 and a trailing 0, which makes
    // 25 digits.
    return {ag + cart + nn + conta + "0", cart + "/" + nn + "-" + dv};
}

std::pair<std::string, std::string> OperacaoLivre(const std::string& ag, const std::string& cart, const std::string& op, const std::string& nn)
{
    // The digit covers agency, portfolio and number but not the operation. The same digit ends
    // both the free field and the printed number.
    const std::string dv = std::to_string(Mod10(ag + cart + nn));
    return {ag + cart + op + nn + dv, cart + "/" + nn + "-" + dv};
}

std::string Barras(const std::string& banco, int fator, const std::string& valor10, const std::string& livre)
{
    // The 43 digits before the general check digit: bank code 3, the literal 9, due-date factor 4,
    // value in centavos 10 and free field 25.
    std::string sem = banco + "9" + Pad(std::to_string(fator), 4) + valor10 + livre;
    int dv = 11 - Soma(sem, 9) % 11;
    // Results of 0, 10 and 11 all become 1. The digit is inserted at index 4, which makes 44
    // digits.
    if (dv == 0 || dv == 10 || dv == 11) dv = 1;
    return sem.substr(0, 4) + std::to_string(dv) + sem.substr(4);
}

std::string Linha(const std::string& b)
{
    // Field 1 is the barcode's first four digits plus the first five of the free field. Fields 2
    // and 3 are the free field's next two blocks of ten.
    std::string c1 = b.substr(0, 4) + b.substr(19, 5), c2 = b.substr(24, 10), c3 = b.substr(34, 10);
    c1 += std::to_string(Mod10(c1));
    c2 += std::to_string(Mod10(c2));
    c3 += std::to_string(Mod10(c3));
    // Each field gets its own Mod10 digit and is printed as 5.5 or 5.6 digits. The line then gives
    // the general digit, followed by factor and value as 14 digits.
    return c1.substr(0, 5) + "." + c1.substr(5) + " " + c2.substr(0, 5) + "." + c2.substr(5) + " " + c3.substr(0, 5) + "." + c3.substr(5) + " "
           + b.substr(4, 1) + " " + b.substr(5, 14);
}

// One bank case: the account and title passed to Montar, and a lambda that rebuilds the expected
// free field and printed nosso número from the bank's rules.
struct Caso {
    const char* nome;
    boleto::Conta conta;
    boleto::Titulo titulo;
    std::function<std::pair<std::string, std::string>()> livreENosso;   // free field and printed nosso número
};

// Parses comma-decimal text such as "150,00" into Money.
Money Reais(const char* texto) { return Money::fromString(QString::fromLatin1(texto)); }

} // namespace

// The banks' codes as every slip prints them.
TEST(Boleto, BankCodeWithItsDigit)
{
    // Each code is padded to three digits, followed by its digit; bank 748's digit is X.
    const std::pair<int, const char*> bancos[] = {{1, "001-9"},   {33, "033-7"},  {41, "041-8"},  {104, "104-0"}, {136, "136-8"}, {237, "237-2"}, {85, "085-0"}, {4, "004-3"}, {399, "399-9"},
                                                  {341, "341-7"}, {422, "422-7"}, {745, "745-5"}, {748, "748-X"}, {756, "756-0"}};
    for (const auto& [banco, codigo] : bancos) EXPECT_EQ(boleto::BancoCodigo(banco).toStdString(), codigo);
}

TEST(Boleto, DueDateFactorRestartsIn2025)
{
    struct F {
        QDate data;
        int fator;
    };
    // The factor counts days from 03/07/2000, which is 1000. On 21/02/2025 it reaches 9999 and
    // starts again at 1000 the next day, so 10/03/2025, 16 days later, is 1016. The same wrap
    // recurs at 13/10/2049, and a null date gives 0.
    for (const F& f : {F{QDate(2000, 7, 3), 1000}, F{QDate(2000, 7, 4), 1001}, F{QDate(2025, 2, 21), 9999}, F{QDate(2025, 2, 22), 1000},
                       F{QDate(2025, 3, 10), 1016}, F{QDate(2049, 10, 13), 9999}, F{QDate(2049, 10, 14), 1000}, F{QDate(), 0}})
        EXPECT_EQ(boleto::FatorVencimento(f.data), f.fator) << f.data.toString().toStdString();
    // The day before factor 1000 is refused, and the message gives that real limit.
    for (const QDate& d : {QDate(2000, 7, 2), QDate(1999, 12, 31), QDate(1997, 10, 8)}) {
        // Any earlier date must throw BoletoErro, and its text must name the date as dd/MM/yyyy.
        try {
            boleto::FatorVencimento(d);
            ADD_FAILURE() << "aceitou " << d.toString().toStdString();
        } catch (const boleto::BoletoErro& e) {
            EXPECT_EQ(QString::fromStdString(e.what()), QStringLiteral("Vencimento do boleto (%1) anterior a 03/07/2000, a primeira data que o código "
                                                                       "de barras representa.")
                                                            .arg(d.toString("dd/MM/yyyy")));
        }
    }
}

// Each bank's free field and nosso número, then the barcode and the digitable line.
TEST(Boleto, CodesOfEachBank)
{
    // Every expected value is built here from its pieces with the helpers above; none is taken
    // from Montar.
    const Caso casos[] = {
        {"Banco do Brasil, convênio de 7 dígitos", {1, "BANCO DO BRASIL", "1234", "5", "567890", "1", "17", "1234567", "", ""},
         {QDate(2025, 3, 10), Reais("150,00"), "42", ""},
         [] { return std::pair{"000000" "1234567" "0000000042" "17", std::string("12345670000000042")}; }},
        {"Banco do Brasil, convênio de 4 dígitos", {1, "BANCO DO BRASIL", "1234", "X", "567890", "1", "18", "1234", "", ""},
         {QDate(2026, 1, 15), Reais("89,10"), "4521", ""},
         [] {
             // The number is the 4-digit agreement followed by the sequence padded to 7. The free
             // field appends agency, account padded to 8 and portfolio, and BbDv gives the printed
             // digit.
             const std::string nn = "1234" "0004521";
             return std::pair{nn + "1234" "00567890" "18", nn + "-" + BbDv(nn)};
         }},
        {"Banco do Brasil, convênio de 6 dígitos", {1, "BANCO DO BRASIL", "0548", "7", "1448", "6", "17", "123456", "", ""},
         {QDate(2026, 2, 28), Reais("1500,00"), "77", ""},
         [] {
             // A 6-digit agreement leaves 5 digits for the sequence, so 77 becomes 00077.
             const std::string nn = "123456" "00077";
             return std::pair{nn + "0548" "00001448" "17", nn + "-" + BbDv(nn)};
         }},
        {"Santander", {33, "SANTANDER", "3456", "", "13000123", "4", "101", "", "1234567", ""}, {QDate(2025, 3, 10), Reais("1234,56"), "123", ""},
         [] {
             // Santander's number is 12 digits with a DvZero digit. The free field is the literal
             // 9, the 7-digit beneficiary code, number, digit, 0 and portfolio 101.
             const std::string nn = Pad("123", 12);
             const std::string dv = std::to_string(DvZero(nn));
             return std::pair{"9" "1234567" + nn + dv + "0" "101", nn + "-" + dv};
         }},
        {"Caixa, registrada", {104, "CAIXA", "0123", "", "123456", "7", "RG", "", "654321", ""}, {QDate(2025, 4, 1), Reais("99,90"), "987654321", ""},
         [] {
             // The number is the literal 14 followed by the sequence padded to 15. The beneficiary
             // code 654321 gets its own DvZero digit.
             const std::string nn = "14" + Pad("987654321", 15);
             const std::string ced = "654321" + std::to_string(DvZero("654321"));
             // After the 7-digit beneficiary, the free field interleaves the number: digits 2-4,
             // digit 0, digits 5-7, digit 1, then digits 8-16. A DvZero over those 24 digits
             // closes it.
             std::string l = ced + nn.substr(2, 3) + nn.substr(0, 1) + nn.substr(5, 3) + nn.substr(1, 1) + nn.substr(8, 9);
             l += std::to_string(DvZero(l));
             return std::pair{l, nn + "-" + std::to_string(DvZero(nn))};
         }},
        {"Caixa, código de 7 dígitos", {104, "CAIXA", "0123", "", "", "", "SR", "", "1234567", ""}, {QDate(2025, 4, 1), Reais("99,90"), "42", ""},
         [] {
             // A 7-digit code goes in as it is, without a digit of its own, and the number starts
             // with 24.
             const std::string nn = "24" + Pad("42", 15);
             std::string l = "1234567" + nn.substr(2, 3) + nn.substr(0, 1) + nn.substr(5, 3) + nn.substr(1, 1) + nn.substr(8, 9);
             l += std::to_string(DvZero(l));
             return std::pair{l, nn + "-" + std::to_string(DvZero(nn))};
         }},
        {"Banrisul", {41, "BANRISUL", "0100", "", "", "", "", "", "0123456", ""}, {QDate(2026, 3, 2), Reais("45,90"), "9194", ""},
         [] {
             // Banrisul's 23 digits are 21, agency, beneficiary, the number padded to 8 and 40.
             // Duplo over them makes 25, while the printed digits are Duplo over the number alone.
             const std::string l = "21" "0100" "0123456" "00009194" "40";
             return std::pair{l + Duplo(l), "00009194." + Duplo("00009194")};
         }},
        {"Unicred", {136, "UNICRED", "3040", "", "445566", "7", "21", "", "", ""}, {QDate(2026, 3, 2), Reais("45,90"), "1500", ""},
         [] {
             // Account and digit are padded to 10, as is the number; the number's DvZero digit
             // closes the field.
             const std::string nn = Pad("1500", 10), dv = std::to_string(DvZero(nn));
             return std::pair{"3040" + Pad("4455667", 10) + nn + dv, nn + "-" + dv};
         }},
        {"Safra", {422, "SAFRA", "1234", "5", "00123456", "7", "", "", "", ""}, {QDate(2026, 4, 30), Reais("3210,00"), "1234", ""},
         [] {
             // Safra maps remainder 0 to 1 and 1 to 0. In the free field, 12345 is agency plus
             // digit, and 001234567 is the account with its digit padded to 9.
             const std::string nn = Pad("1234", 8);
             const int r = Soma(nn, 9) % 11;
             const std::string dv = std::to_string(r == 0 ? 1 : r == 1 ? 0 : 11 - r);
             return std::pair{"7" "12345" "001234567" + nn + dv + "2", nn + "-" + dv};
         }},
        {"Citibank", {745, "CITIBANK", "0001", "", "", "", "301", "0654321129", "", ""}, {QDate(2026, 4, 30), Reais("12,34"), "777", ""},
         [] {
             // Remainders 0 and 1 both give 0. Of the 10-digit agreement, the free field carries
             // only the last nine digits.
             const std::string nn = Pad("777", 11);
             const int r = Soma(nn, 9) % 11;
             const std::string dv = std::to_string(r <= 1 ? 0 : 11 - r);
             return std::pair{"3" "301" "654321129" + nn + dv, nn + "-" + dv};
         }},
        {"Banco do Nordeste", {4, "BNB", "0016", "", "0012345", "6", "21", "", "", ""}, {QDate(2026, 5, 4), Reais("250,00"), "1234567", ""},
         [] {
             // Weights 2 to 8 over the 7-digit number.
             const int r = Soma("1234567", 8) % 11;
             const std::string dv = std::to_string(r <= 1 ? 0 : 11 - r);
             return std::pair{"0016" "0012345" "6" "1234567" + dv + "21" "000", "1234567-" + dv};
         }},
        {"Banestes", {21, "BANESTES", "0100", "", "123456789", "0", "4", "", "", ""}, {QDate(2026, 5, 4), Reais("250,00"), "555", ""},
         [] {
             // Banestes prints two digits, the second computed over the number plus the first. The
             // free field holds the number, the account with its digit padded to 11 (01234567890),
             // portfolio 4 and bank 021, then Duplo.
             const std::string nn = "00000555";
             const int r1 = RestoDecrescente(nn);
             const std::string d1 = std::to_string(r1 == 10 ? 0 : r1);
             const int r2 = RestoDecrescente(nn + d1);
             const std::string l = nn + "01234567890" "4" "021";
             return std::pair{l + Duplo(l), nn + "-" + d1 + std::to_string(r2 == 10 ? 0 : r2)};
         }},
        {"Banese", {47, "BANESE", "045", "", "1234567", "8", "", "", "", ""}, {QDate(2026, 5, 4), Reais("250,00"), "9876", ""},
         [] {
             const std::string nn = "00009876";
             // The digit covers agency 045 and the number, but the free field drops the agency's
             // leading zero.
             const int r = Soma("045" + nn, 9) % 11;
             const std::string dv = std::to_string(r <= 1 ? 0 : 11 - r);
             const std::string l = "45" "01234567" "8" + nn + dv + "047";
             return std::pair{l + Duplo(l), nn + "-" + dv};
         }},
        {"BRB", {70, "BRB", "058", "", "6002006", "", "2", "", "", ""}, {QDate(2026, 5, 4), Reais("250,00"), "123", ""},
         [] {
             // BRB's printed number repeats portfolio, number and bank code 070, ending with the
             // same Duplo as the free field.
             const std::string l = "000" "058" "6002006" "2" "000123" "070";
             return std::pair{l + Duplo(l), "2" "000123" "070" + Duplo(l)};
         }},
        {"Uniprime Norte do Paraná", {84, "UNIPRIME", "0001", "", "12345", "1", "09", "", "", ""}, {QDate(2026, 5, 4), Reais("250,00"), "77", ""},
         [] { return BradescoLivre("0001", "09", Pad("77", 11), "0012345"); }},
        {"Cresol", {133, "CRESOL", "3281", "", "987", "1", "", "", "", ""}, {QDate(2026, 5, 4), Reais("250,00"), "2", ""},
         [] { return BradescoLivre("3281", "09", Pad("2", 11), "0000987"); }},
        {"MoneyPlus", {274, "MONEYPLUS", "0001", "", "54321", "0", "1", "", "", ""}, {QDate(2026, 5, 4), Reais("250,00"), "31", ""},
         [] { return BradescoLivre("0001", "01", Pad("31", 11), "0054321"); }},
        {"ABC Brasil", {246, "ABC", "0001", "", "", "", "110", "", "1234567", ""}, {QDate(2026, 5, 4), Reais("250,00"), "4455", ""},
         [] { return OperacaoLivre("0001", "110", "1234567", Pad("4455", 10)); }},
        {"Daycoval", {707, "DAYCOVAL", "0001", "", "", "", "", "7654321", "", ""}, {QDate(2026, 5, 4), Reais("250,00"), "4455", ""},
         [] { return OperacaoLivre("0001", "121", "7654321", Pad("4455", 10)); }},
        {"Inter", {77, "INTER", "0001", "", "", "", "", "", "1122334", ""}, {QDate(2026, 5, 4), Reais("250,00"), "99", ""},
         [] { return OperacaoLivre("0001", "112", "1122334", Pad("99", 10)); }},
        {"C6", {336, "C6", "0001", "", "", "", "20", "", "123456789012", ""}, {QDate(2026, 5, 4), Reais("250,00"), "321", ""},
         [] { return std::pair{"123456789012" + Pad("321", 10) + "20" "4", Pad("321", 10)}; }},
        {"Ailos", {85, "AILOS", "0101", "5", "0244140", "3", "1", "101002", "", ""}, {QDate(2026, 5, 4), Reais("250,00"), "72", ""},
         [] { return std::pair{"101002" "02441403" "000000072" "01", std::string("02441403000000072")}; }},
        {"CrediSIS", {97, "CREDISIS", "0002", "", "", "", "18", "9871", "", "", "12.345.678/0001-95"}, {QDate(2026, 5, 4), Reais("250,00"), "138", ""},
         [] {
             // One digit comes from the 14 digits of the CNPJ, with 0 and 10 becoming 1. It sits
             // between bank code 097 and agency, agreement and sequence, and five zeros pad this
             // 20-digit number to 25.
             const int r = RestoDecrescente("12345678000195");
             const std::string nn = "097" + std::to_string(r == 0 || r == 10 ? 1 : r) + "0002" "009871" "000138";
             return std::pair{"00000" + nn, nn};
         }},
        {"Mercantil", {389, "MERCANTIL", "0123", "", "", "", "", "", "123456789", ""}, {QDate(2026, 5, 4), Reais("250,00"), "1002", ""},
         [] {
             const std::string nn = Pad("1002", 10);
             // For this number the remainder is not 1. Remainder 0 gives 0.
             const int r = Soma("0123" + nn, 9) % 11;   // the case's remainder is not 1
             const std::string dv = std::to_string(r == 0 ? 0 : 11 - r);
             return std::pair{"0123" + nn + dv + "123456789" "2", nn + "-" + dv};
         }},
        {"HSBC, registrada", {399, "HSBC", "1234", "", "123456", "7", "CSB", "", "", ""}, {QDate(2026, 5, 4), Reais("250,00"), "4000012345", ""},
         [] {
             // Weights 2 to 7 over the 10-digit number. The free field is number, digit, agency,
             // account with digit, then 001.
             const int r = Soma("4000012345", 7) % 11;
             const std::string dv = std::to_string(r <= 1 ? 0 : 11 - r);
             return std::pair{"4000012345" + dv + "1234" "1234567" "001", "4000012345-" + dv};
         }},
        {"HSBC, sem registro", {399, "HSBC", "1234", "", "", "", "CNR", "", "3511236", ""}, {QDate(2026, 2, 10), Reais("250,00"), "123", ""},
         [] {
             // The first digit covers the 13-digit number, and parte appends it and a 4. The
             // second digit covers the numeric sum of parte, the client code and 100226.
             const std::string nn = Pad("123", 13);
             const int r1 = RestoDecrescente(nn);
             const std::string parte = nn + std::to_string(r1 == 10 ? 0 : r1) + "4";
             const int r2 = RestoDecrescente(std::to_string(std::stoll(parte) + 3511236LL + 100226LL));
             // 10/02/2026 is day 41 of 2026.
             return std::pair{"3511236" + nn + "0416" "2", parte + std::to_string(r2 == 10 ? 0 : r2)};
         }},
        {"Bradesco", {237, "BRADESCO", "1234", "", "12345", "6", "09", "", "", ""}, {QDate(2025, 5, 20), Reais("10,00"), "12345678901", ""},
         [] {
             // Written out in full, the same layout that BradescoLivre builds.
             const int r = Soma("09" "12345678901", 7) % 11;
             const std::string dv = r == 0 ? "0" : r == 1 ? "P" : std::to_string(11 - r);
             return std::pair{"1234" "09" "12345678901" "0012345" "0", "09/12345678901-" + dv};
         }},
        {"Itaú", {341, "ITAU", "0057", "", "12345", "7", "109", "", "", ""}, {QDate(2025, 6, 1), Reais("2500,00"), "12345678", ""},
         [] {
             // For portfolio 109 the DAC covers agency, account, portfolio and number. The
             // account's own digit is Mod10 of agency and account, and the field ends in 000.
             const std::string dac = std::to_string(Mod10("0057" "12345" "109" "12345678"));
             return std::pair{"109" "12345678" + dac + "0057" "12345" + std::to_string(Mod10("0057" "12345")) + "000", "109/12345678-" + dac};
         }},
        {"Itaú, carteira 126", {341, "ITAU", "0057", "", "12345", "7", "109", "", "", ""}, {QDate(2025, 6, 1), Reais("1,00"), "87654321", "126"},
         [] {
             // Portfolio 126 is given in the title's fourth field, and it replaces the account's
             // 109. Its DAC covers only portfolio and number.
             const std::string dac = std::to_string(Mod10("126" "87654321"));
             return std::pair{"126" "87654321" + dac + "0057" "12345" + std::to_string(Mod10("0057" "12345")) + "000", "126/87654321-" + dac};
         }},
        {"Sicredi", {748, "SICREDI", "0730", "03", "", "", "", "", "12345", ""}, {QDate(2025, 7, 15), Reais("300,00"), "25200004", ""},
         [] {
             const std::string nn = "25200004";
             // The digit is DvZero over agency, 03, code and number. The free field is 11, number,
             // digit, agency, 03, code, 1 and 0, followed by a DvZero over those 24 digits.
             const std::string dv = std::to_string(DvZero("0730" "03" "12345" + nn));
             std::string l = "11" + nn + dv + "0730" "03" "12345" "1" "0";
             l += std::to_string(DvZero(l));
             return std::pair{l, "25/200004-" + dv};
         }},
        {"Sicoob", {756, "SICOOB", "4133", "", "", "", "1", "", "1234567", "01"}, {QDate(2025, 8, 5), Reais("75,25"), "321", ""},
         [] {
             // Sicoob weights 3, 1, 9, 7 repeat from the left over agency, code padded to 10 and
             // number padded to 7. Remainders 0 and 1 give 0, and the 01 in the free field comes
             // from the account's last field.
             const std::string base = "4133" + Pad("1234567", 10) + Pad("321", 7);
             const int pesos[] = {3, 1, 9, 7};
             int soma = 0;
             for (size_t i = 0; i < base.size(); ++i) soma += (base[i] - '0') * pesos[i % 4];
             const int r = soma % 11;
             const std::string dv = std::to_string(r <= 1 ? 0 : 11 - r);
             return std::pair{"1" "4133" "01" "1234567" + Pad("321", 7) + dv + "001", Pad("321", 7) + "-" + dv};
         }},
    };
    for (const Caso& c : casos) {
        const auto [livre, nosso] = c.livreENosso();
        // Every bank's free field must be exactly 25 digits, or the barcode positions would shift.
        ASSERT_EQ(livre.size(), 25u) << c.nome;
        // The test takes raw()/100 as centavos, so 150,00 becomes 15000, padded to 0000015000.
        const long long centavos = c.titulo.valor.rounded(2).raw() / 100;
        const std::string barras = Barras(Pad(std::to_string(c.conta.banco), 3), boleto::FatorVencimento(c.titulo.vencimento),
                                          Pad(std::to_string(centavos), 10), livre);
        const boleto::Codigos k = boleto::Montar(c.conta, c.titulo);
        EXPECT_EQ(k.codigoBarras.toStdString(), barras) << c.nome;
        EXPECT_EQ(k.linhaDigitavel.toStdString(), Linha(barras)) << c.nome;
        EXPECT_EQ(k.nossoNumero.toStdString(), nosso) << c.nome;
        // Besides matching the rebuilt codes, Montar's output must pass the library's own
        // validators.
        EXPECT_TRUE(boleto::CodigoBarrasValido(k.codigoBarras)) << c.nome;
        EXPECT_TRUE(boleto::LinhaDigitavelValida(k.linhaDigitavel)) << c.nome;
    }
}

// The worked examples of the banks' own manuals are the expected values.
TEST(Boleto, BanksWorkedExamples)
{
    // Banrisul: the nosso número's two control digits, and a whole barcode
    // (agency 1102, beneficiary 9000150, nosso número 22832563, R$ 550,00 due 04/07/2000).
    const std::pair<const char*, const char*> banrisul[] = {{"00000702", "00000702.11"}, {"00009274", "00009274.22"}, {"00009194", "00009194.38"},
                                                            {"22832563", "22832563.51"}};
    const boleto::Conta banrisulConta{41, "BANRISUL", "1102", "", "", "", "", "", "9000150", ""};
    for (const auto& [numero, impresso] : banrisul)
        EXPECT_EQ(boleto::Montar(banrisulConta, {QDate(2000, 7, 4), Reais("550,00"), numero, ""}).nossoNumero.toStdString(), impresso) << numero;
    boleto::Codigos k = boleto::Montar(banrisulConta, {QDate(2000, 7, 4), Reais("550,00"), "22832563", ""});
    // This reads as bank 041, 9, check digit 8, factor 1001 (04/07/2000, as above), value
    // 0000055000, then the free field built from 21, agency, beneficiary, number and 40.
    EXPECT_EQ(k.codigoBarras.toStdString(), "04198100100000550002111029000150228325634059");
    EXPECT_EQ(k.linhaDigitavel.toStdString(), "04192.11107 29000.150226 83256.340593 8 10010000055000");

    // Caixa (SIGCB): beneficiary 005507, nosso número 14/222333777777777, R$ 321,12 due 23/08/2006.
    k = boleto::Montar({104, "CAIXA", "0001", "", "", "", "RG", "", "005507", ""}, {QDate(2006, 8, 23), Reais("321,12"), "222333777777777", ""});
    // The free field is 0055077, then 222, 1, 333, 4, 777777777 and digit 1, interleaved as in the
    // Caixa case above.
    EXPECT_EQ(k.codigoBarras.toStdString(), "10494324200000321120055077222133347777777771");
    EXPECT_EQ(k.linhaDigitavel.toStdString(), "10490.05505 77222.133348 77777.777713 4 32420000032112");

    // Unicred: the nosso número's digit (weights 2-9, 10 and 11 give 0).
    const boleto::Conta unicred{136, "UNICRED", "0001", "", "12345", "6", "21", "", "", ""};
    for (const auto& [numero, impresso] : {std::pair{"0000299621", "0000299621-9"}, std::pair{"2", "0000000002-7"}})
        EXPECT_EQ(boleto::Montar(unicred, {QDate(2026, 1, 5), Reais("1,00"), numero, ""}).nossoNumero.toStdString(), impresso) << numero;

    // Safra: the nosso número's digit (remainder 0 gives 1, 1 gives 0) and the
    // barcode of agency 0040-0, account 00027824-7, nosso número 26173001, R$ 180,84 due 04/07/2000.
    const boleto::Conta safra{422, "SAFRA", "0040", "0", "00027824", "7", "", "", "", ""};
    for (const auto& [numero, impresso] : {std::pair{"94550200", "94550200-1"}, std::pair{"93199999", "93199999-5"}, std::pair{"26173001", "26173001-1"}})
        EXPECT_EQ(boleto::Montar(safra, {QDate(2026, 1, 5), Reais("1,00"), numero, ""}).nossoNumero.toStdString(), impresso) << numero;
    k = boleto::Montar(safra, {QDate(2000, 7, 4), Reais("180,84"), "26173001", ""});
    // The free field is 7, 00400, 000278247, number 26173001, digit 1 and 2, the same layout as
    // the Safra case above.
    EXPECT_EQ(k.codigoBarras.toStdString(), "42296100100000180847004000002782472617300112");
    EXPECT_TRUE(k.linhaDigitavel.startsWith("42297.00408 00002.782472 ")) << k.linhaDigitavel.toStdString();

    // Ailos: the bank's test slip (agreement 101002, account 0244140-3, sequence 71,
    // portfolio 1, R$ 100,00 due 03/07/2018).
    k = boleto::Montar({85, "AILOS", "0101", "5", "0244140", "3", "1", "101002", "", ""}, {QDate(2018, 7, 3), Reais("100,00"), "71", ""});
    EXPECT_EQ(k.linhaDigitavel.toStdString(), "08591.01008 20244.140305 00000.071019 3 75740000010000");
    // Ailos prints the account with its digit followed by the sequence padded to 9, with no
    // separate check digit.
    EXPECT_EQ(k.nossoNumero.toStdString(), "02441403000000071");
    // CrediSIS: the bank's model slip (agency 0002, agreement 009871, beneficiary
    // CPF 019.009.282-30, sequence 137, R$ 55.000,00 due 29/07/2017).
    k = boleto::Montar({97, "CREDISIS", "0002", "", "0063291", "0", "18", "009871", "", "", "019.009.282-30"},
                       {QDate(2017, 7, 29), Reais("55000,00"), "137", ""});
    EXPECT_EQ(k.linhaDigitavel.toStdString(), "09790.00007 09710.002008 98710.001375 7 72350005500000");
    EXPECT_EQ(k.nossoNumero.toStdString(), "09710002009871000137");

    // Citibank: nosso número 66660000003 has digit 7.
    EXPECT_EQ(boleto::Montar({745, "CITIBANK", "0001", "", "", "", "123", "0123456789", "", ""}, {QDate(2026, 1, 5), Reais("1,00"), "66660000003", ""})
                  .nossoNumero.toStdString(),
              "66660000003-7");
}

// A wrong check digit, or any digit changed under one, is caught.
TEST(Boleto, WrongCheckDigitsAreCaught)
{
    const boleto::Codigos k = boleto::Montar({341, "ITAU", "0057", "", "12345", "7", "109", "", "", ""}, {QDate(2025, 6, 1), Reais("2500,00"), "12345678", ""});
    const QString b = k.codigoBarras;
    // Position 4 is the general digit and the others are data. Adding 3 changes each digit, and
    // every change must fail validation.
    for (int pos : {4, 0, 12, 30, 43}) {
        QString errado = b;
        errado[pos] = QChar('0' + (b.at(pos).digitValue() + 3) % 10);
        EXPECT_FALSE(boleto::CodigoBarrasValido(errado)) << pos;
    }
    const QString l = QString(k.linhaDigitavel).remove('.').remove(' ');
    // With dots and spaces removed, positions 9, 20 and 31 are the field digits, 32 is the general
    // digit, and the rest are data.
    for (int pos : {9, 20, 31, 32, 2, 15, 40}) {
        QString errado = l;
        errado[pos] = QChar('0' + (l.at(pos).digitValue() + 1) % 10);
        EXPECT_FALSE(boleto::LinhaDigitavelValida(errado)) << pos;
    }
    // A barcode one digit short is refused.
    EXPECT_FALSE(boleto::CodigoBarrasValido(b.left(43)));
}

// Bradesco's remainder 1 gives the digit "P"; Santander's and Caixa's 10 and 11 give 0.
TEST(Boleto, SpecialCheckDigits)
{
    bool achouP = false;
    // Searches for a number whose remainder is 1. achouP then proves that one was found and
    // tested.
    for (int n = 1; n < 200 && !achouP; ++n) {
        const std::string nn = Pad(std::to_string(n), 11);
        if (Soma("09" + nn, 7) % 11 != 1) continue;
        achouP = true;
        const boleto::Codigos k = boleto::Montar({237, "", "1234", "", "12345", "", "09", "", "", ""}, {QDate(2025, 5, 20), Reais("10,00"), QString::fromStdString(nn), ""});
        EXPECT_EQ(k.nossoNumero.toStdString(), "09/" + nn + "-P");
    }
    EXPECT_TRUE(achouP);
    bool achouZero = false;
    for (int n = 1; n < 200 && !achouZero; ++n) {
        // The first number with remainder 0 or 1, where DvZero would give 11 or 10, must print
        // with digit 0.
        const std::string nn = Pad(std::to_string(n), 12);
        const int r = Soma(nn, 9) % 11;
        if (r > 1) continue;
        achouZero = true;
        const boleto::Codigos k = boleto::Montar({33, "", "", "", "", "", "101", "", "1234567", ""}, {QDate(2025, 5, 20), Reais("10,00"), QString::fromStdString(nn), ""});
        EXPECT_EQ(k.nossoNumero.toStdString(), nn + "-0");
    }
    EXPECT_TRUE(achouZero);
}

// A bank we do not issue for is named in the refusal; fields that do not fit stop the boleto.
TEST(Boleto, Refusals)
{
    try {
        boleto::Montar({25, "BANCO ALFA", "1", "", "1", "", "", "", "", ""}, {QDate(2025, 5, 20), Reais("10,00"), "1", ""});
        ADD_FAILURE() << "aceitou o banco 025";
    } catch (const boleto::BoletoErro& e) {
        const QString m = QString::fromStdString(e.what());
        // The refusal names the padded code, the bank's name and the list returned by
        // BancosSuportados.
        EXPECT_TRUE(m.contains("025") && m.contains("BANCO ALFA") && m.contains(boleto::BancosSuportados())) << e.what();
    }
    // Every other bank of the collection table is refused with its number and name.
    for (int banco : {3, 25, 91, 99, 218, 633, 637, 643}) {
        try {
            boleto::Montar({banco, "BANCO X", "1", "", "1", "", "9", "", "", ""}, {QDate(2025, 5, 20), Reais("10,00"), "1", ""});
            ADD_FAILURE() << "aceitou o banco " << banco;
        } catch (const boleto::BoletoErro& e) {
            // The code appears padded to three digits, as in the message prefix.
            EXPECT_TRUE(QString::fromStdString(e.what()).startsWith(QStringLiteral("O banco %1 (BANCO X) não é suportado").arg(banco, 3, 10, QChar('0'))))
                << e.what();
        }
    }
    const boleto::Conta itau{341, "ITAU", "0057", "", "12345", "7", "109", "", "", ""};
    // Itaú's number has room for 8 digits; 9 are refused.
    EXPECT_THROW(boleto::Montar(itau, {QDate(2025, 6, 1), Reais("10,00"), "123456789", ""}), boleto::BoletoErro);
    // 100000000,00 is 11 digits of centavos, one more than the value field holds. A negative value
    // is refused as well.
    EXPECT_THROW(boleto::Montar(itau, {QDate(2025, 6, 1), Reais("100000000,00"), "1", ""}), boleto::BoletoErro);
    EXPECT_THROW(boleto::Montar(itau, {QDate(2025, 6, 1), Reais("-1,00"), "1", ""}), boleto::BoletoErro);
    // Banco do Brasil agreements of 5, 3 and 8 digits are refused; the 4, 6 and 7 digit ones issue
    // in CodesOfEachBank.
    for (const char* convenio : {"12345", "123", "12345678"})
        EXPECT_THROW(boleto::Montar({1, "BB", "1", "", "1", "", "17", convenio, "", ""}, {QDate(2025, 6, 1), Reais("1,00"), "1", ""}), boleto::BoletoErro)
            << convenio;
    // An agreement of 6 has room for 5 digits of sequence, in portfolios 16 and 18
    // too: the free nosso número of 17 is a kind of agreement, not a longer number.
    for (const char* carteira : {"17", "16", "18"})
        EXPECT_THROW(boleto::Montar({1, "BB", "1", "", "1", "", carteira, "123456", "", ""}, {QDate(2025, 6, 1), Reais("1,00"), "123456", ""}),
                     boleto::BoletoErro)
            << carteira;
    // What a bank needs and the account lacks is asked for by name.
    const std::pair<boleto::Conta, const char*> faltas[] = {
        {{21, "BANESTES", "0100", "", "1", "0", "", "", "", ""}, "A carteira do Banestes precisa ser 2"},
        {{97, "CREDISIS", "0002", "", "", "", "18", "9871", "", "", ""}, "A CrediSIS precisa do CPF ou CNPJ"},
        {{745, "CITIBANK", "0001", "", "", "", "", "0123456789", "", ""}, "O Citibank precisa da carteira"},
        {{336, "C6", "0001", "", "", "", "", "", "1", ""}, "O C6 precisa da carteira"},
        {{274, "MONEYPLUS", "0001", "", "1", "", "", "", "", ""}, "O MoneyPlus precisa da carteira"},
    };
    // Each account lacks one field its bank needs, and the message must begin with the text naming
    // it.
    for (const auto& [conta, mensagem] : faltas) {
        try {
            boleto::Montar(conta, {QDate(2026, 6, 1), Reais("1,00"), "1", ""});
            ADD_FAILURE() << "aceitou " << conta.banco;
        } catch (const boleto::BoletoErro& e) {
            EXPECT_TRUE(QString::fromStdString(e.what()).startsWith(QString::fromUtf8(mensagem))) << e.what();
        }
    }
    // Mercantil's remainder 1 has no digit the barcode can carry: that number is refused.
    bool achouResto1 = false;
    // Searches for a number with remainder 1, which must be refused; achouResto1 proves one was
    // found.
    for (int n = 1; n < 200 && !achouResto1; ++n) {
        const std::string nn = Pad(std::to_string(n), 10);
        if (Soma("0123" + nn, 9) % 11 != 1) continue;
        achouResto1 = true;
        EXPECT_THROW(boleto::Montar({389, "MERCANTIL", "0123", "", "", "", "", "", "123456789", ""}, {QDate(2026, 6, 1), Reais("1,00"), QString::fromStdString(nn), ""}),
                     boleto::BoletoErro);
    }
    EXPECT_TRUE(achouResto1);
    // Leading zeros beyond the field are not digits lost.
    EXPECT_NO_THROW(boleto::Montar(itau, {QDate(2025, 6, 1), Reais("10,00"), "0012345678", ""}));
    // The field's text is shown as it is stored, a "%1" in it included.
    try {
        // An over-long number is reported with its text as stored.
        boleto::Montar(itau, {QDate(2025, 6, 1), Reais("10,00"), "123456789 %1", ""});
        ADD_FAILURE() << "aceitou o nosso número";
    } catch (const boleto::BoletoErro& e) {
        EXPECT_EQ(QString::fromStdString(e.what()),
                  QString::fromUtf8("O campo nosso número do boleto (\"123456789 %1\") tem mais de 8 dígitos.")) << e.what();
    }
}

// Itaú: the nosso número's digit covers portfolio and number alone for the
// escritural portfolios and for the direct 126, 131, 146, 150 and 168, and
// agency, account, portfolio and number for the others; the 15-digit
// portfolios carry seu número and the client code, or are refused by name.
TEST(Boleto, ItauPortfolios)
{
    // A slip as the bank issues it, portfolio 112.
    const boleto::Conta loja{341, "ITAU", "3551", "", "66401", "8", "112", "", "", ""};
    const boleto::Codigos k = boleto::Montar(loja, {QDate(2029, 8, 4), Reais("315,68"), "01293027", ""});
    // Bank 341, 9, digit 2, factor 2624 and value 0000031568, then portfolio 112, number, DAC 0,
    // agency, account, account digit 8 and 000.
    EXPECT_EQ(k.codigoBarras.toStdString(), "34192262400000315681120129302703551664018000");
    EXPECT_EQ(k.nossoNumero.toStdString(), "112/01293027-0");
    EXPECT_TRUE(boleto::LinhaDigitavelValida(k.linhaDigitavel));
    // Portfolio 146, as the bank prints it: the digit over portfolio and number.
    EXPECT_EQ(boleto::Montar({341, "ITAU", "3551", "", "66401", "8", "146", "", "", ""},
                             {QDate(2029, 8, 4), Reais("315,68"), "01293027", "146"})
                  .nossoNumero.toStdString(),
              "146/01293027-8");

    struct Caso { const char* carteira; bool soCarteira; };
    const Caso casos[] = {
        // escritural
        {"104", true}, {"112", true}, {"115", true}, {"138", true}, {"147", true}, {"188", true},
        // direct, the manual's exceptions; 146 as the bank's own slips print it
        {"126", true}, {"131", true}, {"146", true}, {"150", true}, {"168", true},
        // direct and without registration
        {"108", false}, {"109", false}, {"121", false}, {"175", false}, {"180", false},
        // not among the manual's exceptions: the general rule
        {"145", false},
    };
    const std::string ag = "3551", ct = "66401";
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.carteira);
        // A number whose two readings give different digits, so the rule shows.
        std::string nn;
        // Picks the first number whose two possible DACs differ, so a wrong choice of rule would
        // fail the check.
        for (const char* n : {"01293027", "12345678", "87654321", "00000001", "55555555"})
            if (Mod10(std::string(c.carteira) + n) != Mod10(ag + ct + c.carteira + n)) { nn = n; break; }
        ASSERT_FALSE(nn.empty());
        const std::string dac = std::to_string(Mod10(c.soCarteira ? c.carteira + nn : ag + ct + c.carteira + nn));
        const boleto::Codigos r = boleto::Montar(loja, {QDate(2029, 8, 4), Reais("10,00"), QString::fromStdString(nn), c.carteira});
        // mid(19) skips bank, 9, digit, factor and value, which leaves the 25-digit free field.
        EXPECT_EQ(r.codigoBarras.mid(19).toStdString(), c.carteira + nn + dac + ag + ct + "8" "000");
        EXPECT_EQ(r.nossoNumero.toStdString(), std::string(c.carteira) + "/" + nn + "-" + dac);
        EXPECT_TRUE(boleto::CodigoBarrasValido(r.codigoBarras));
    }

    // The 15-digit portfolios: portfolio, nosso número, seu número, client code, their digit and 0.
    boleto::Conta especial = loja;
    especial.codigoCedente = "12345";
    for (const char* carteira : {"107", "122", "142", "143", "196", "198"}) {
        SCOPED_TRACE(carteira);
        // Only the digits of the document number "NF 4567" are kept, padded to 7 as 0004567.
        const boleto::Codigos r = boleto::Montar(especial, {QDate(2029, 8, 4), Reais("10,00"), "01293027", carteira, "NF 4567"});
        // Portfolio, number, seu número and the 5-digit client code, then Mod10 over them and 0.
        const std::string sem = std::string(carteira) + "01293027" "0004567" "12345";
        EXPECT_EQ(r.codigoBarras.mid(19).toStdString(), sem + std::to_string(Mod10(sem)) + "0");
        EXPECT_TRUE(boleto::LinhaDigitavelValida(r.linhaDigitavel));
        struct Falta { boleto::Conta conta; const char* seuNumero; const char* motivo; };
        const Falta faltas[] = {
            {loja, "4567", "a conta não tem o código do cliente"},
            {especial, "", "o título não tem número do documento"},
            {especial, "12345678", "seu número"},
        };
        for (const Falta& f : faltas) {
            try {
                boleto::Montar(f.conta, {QDate(2029, 8, 4), Reais("10,00"), "01293027", carteira, f.seuNumero});
                ADD_FAILURE() << "issued without " << f.motivo;
            } catch (const boleto::BoletoErro& e) {
                const QString m = QString::fromUtf8(e.what());
                EXPECT_TRUE(m.contains(f.motivo)) << e.what();
                // Only the first two failures start with the portfolio sentence. The 8-digit seu
                // número only has to be named somewhere in the message.
                if (*f.seuNumero != '1') EXPECT_TRUE(m.startsWith(QStringLiteral("A carteira %1 do Itaú").arg(carteira))) << e.what();
            }
        }
    }
}

// Text for text and dot-matrix printers: Windows-1252 bytes.
#include "platform/textprint/TextPrint.h"
#include "platform/textprint/TextPrintCups.h"

#include <gtest/gtest.h>

TEST(TextPrint, Cp1252BytesOfPortugueseTexts)
{
    struct Caso { QString texto; QByteArray bytes; };
    const std::vector<Caso> casos{
        {"AÇÃO ação", QByteArray("A\xC7\xC3O a\xE7\xE3o")},
        {"Nº 15 – R$ 1,00 €", QByteArray("N\xBA 15 \x96 R$ 1,00 \x80")},
        {"“D’Ávila”", QByteArray("\x93""D\x92\xC1vila\x94")},
        {"\x1b@\r\n", QByteArray("\x1b@\r\n")},
        // Letters the code page lacks take their plain letter; '?' only where there is none.
        {"Łódź Gdańsk ő", QByteArray("L\xF3" "dz Gdansk o")},
        {"✓ 中", QByteArray("? ?")},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(textprint::toCp1252(c.texto), c.bytes) << c.texto.toStdString();
        if (!c.bytes.contains('?') && !c.texto.contains(QChar(0x0141))) EXPECT_EQ(textprint::fromCp1252(c.bytes), c.texto);
    }
}

// The raw path can be taken over (tests of documents read what would be sent).
TEST(TextPrint, RawSenderCanBeReplaced)
{
    QByteArray enviado;
    textprint::setSender([&](const textprint::Job& j, QString*) {
        EXPECT_EQ(j.format, textprint::JobFormat::Raw);
        enviado = j.printer.toUtf8() + ":" + j.data;
        return true;
    });
    EXPECT_TRUE(textprint::sendRaw("TM20", "Vendas Nuvar", textprint::toCp1252("Olá")));
    EXPECT_EQ(enviado, QByteArray("TM20:Ol\xE1"));
    textprint::setSender({});
}

// Printers set to print no accented letter get the plain letters, nothing else changed.
TEST(TextPrint, PlainLetters)
{
    EXPECT_EQ(textprint::plainLetters("AÇÃO ação Ñandú Łódź 1/2 €"), "ACAO acao Nandu Lodz 1/2 €");
    EXPECT_EQ(textprint::textLines({"Olá", "", "x"}), QByteArray("Ol\xE1\r\n\r\nx\r\n"));
}

// Text from outside the program keeps its printable characters only: a name
// cannot open the drawer, cut the paper or break the line.
TEST(TextPrint, OnlyPrintableCharactersOfATextReachThePrinter)
{
    struct Caso { const char* nome; QString texto; QString limpo; };
    const Caso casos[] = {
        {"plain", "TINTA ACRÍLICA 18L", "TINTA ACRÍLICA 18L"},
        {"ESC p opens the drawer", QString("GAVETA") + QChar(0x1B) + "p0" + QChar(0x19) + QChar(0xFA), "GAVETAp0ú"},
        {"GS V cuts the paper", QString("CORTE") + QChar(0x1D) + "V" + QChar(0x41) + QChar(0x03), "CORTEVA"},
        {"CR LF and TAB break the layout", "LINHA\r\nDUAS\tTRES", "LINHADUASTRES"},
        {"BEL, DEL and the C1 block", QString("A") + QChar(0x07) + QChar(0x7F) + QChar(0x9B) + QChar(0x85) + "B", "AB"},
        {"format and line separators", QString("C") + QChar(0x200B) + QChar(0x2028) + QChar(0x2029) + "D", "CD"},
        {"no-break space and the euro stay", QString("R$") + QChar(0xA0) + "10 €", QString("R$") + QChar(0xA0) + "10 €"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(textprint::printableOnly(c.texto), c.limpo);
        EXPECT_EQ(textprint::textLines({c.texto}), textprint::toCp1252(c.limpo) + "\r\n");
    }
}

namespace {
// A scheduler that takes the job and then answers the finish and the cancel as a case says.
struct CupsRespostas {
    bool escrita = true, fechamento = true, cancelamento = true;
    int cancelados = 0;
};
CupsRespostas cupsRespostas;
cups_dest_t cupsFila{const_cast<char*>("balcao-80"), nullptr, 0, 0, nullptr};

cups_dest_t* cupsDestino(http_t*, const char*, const char*) { return &cupsFila; }
int cupsDestinos(http_t*, cups_dest_t**) { return 0; }
void cupsLiberar(int, cups_dest_t*) {}
const char* cupsErro() { return "Printer not responding"; }
int cupsCriar(http_t*, const char*, const char*, int, cups_option_t*) { return 42; }
http_status_t cupsIniciar(http_t*, const char*, int, const char*, const char*, int) { return HTTP_STATUS_CONTINUE; }
http_status_t cupsEscrever(http_t*, const char*, size_t) { return cupsRespostas.escrita ? HTTP_STATUS_CONTINUE : HTTP_STATUS_ERROR; }
ipp_status_t cupsFechar(http_t*, const char*) { return cupsRespostas.fechamento ? IPP_STATUS_OK : IPP_STATUS_ERROR_SERVICE_UNAVAILABLE; }
ipp_status_t cupsCancelar(http_t*, const char*, int, int)
{
    ++cupsRespostas.cancelados;
    return cupsRespostas.cancelamento ? IPP_STATUS_OK : IPP_STATUS_ERROR_NOT_POSSIBLE;
}
const textprint::CupsApi kCupsFalso{cupsDestino, cupsDestinos, cupsLiberar, cupsErro, cupsCriar,
                                    cupsIniciar, cupsEscrever, cupsFechar, cupsCancelar};
} // namespace

// A job the scheduler did not close is cancelled and told as not printed; a
// cancel refused too leaves a job that may still print, and the operator is
// told so instead of "not printed".
TEST(TextPrint, AJobWhoseCancelFailsIsToldItMayHavePrinted)
{
    struct Caso {
        const char* nome;
        CupsRespostas respostas;
        bool enviado;
        int cancelados;
        bool podeTerSaido;
    };
    const Caso casos[] = {
        {"taken and closed", {true, true, true}, true, 0, false},
        {"finish refused, cancelled", {true, false, true}, false, 1, false},
        {"finish refused, cancel refused", {true, false, false}, false, 1, true},
        {"data refused, cancel refused", {false, true, false}, false, 1, true},
    };
    textprint::setSender({});
    textprint::cupsApiDefinir(&kCupsFalso);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        cupsRespostas = c.respostas;
        QString erro;
        EXPECT_EQ(textprint::sendRaw("balcao-80", "Venda 15", "VENDA\r\n", &erro), c.enviado);
        EXPECT_EQ(cupsRespostas.cancelados, c.cancelados);
        if (c.enviado) continue;
        EXPECT_TRUE(erro.startsWith(QString::fromUtf8("Não foi possível imprimir em \"balcao-80\": Printer not responding"))) << erro.toStdString();
        EXPECT_EQ(erro.contains(QString::fromUtf8("pode ter sido impresso")), c.podeTerSaido) << erro.toStdString();
    }
    textprint::cupsApiDefinir(nullptr);
}

#include "TextPrint.h"
#include "TextPrintCups.h"

#include "platform/paths/BibliotecaTardia.h"

#include <cups/cups.h>

#include <atomic>
#include <mutex>

namespace textprint {

namespace {

// The bytes 0x80-0x9F of Windows-1252; 0 where the code page leaves a hole.
constexpr char16_t kAltos[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

// CUPS brings some twenty libraries (Avahi, GnuTLS, Kerberos) of its own: it
// is loaded when a printer is first looked for.
BibliotecaTardia& cupsBiblioteca()
{
    static BibliotecaTardia lib{"libcups.so.2"};
    return lib;
}

std::atomic<const CupsApi*> cupsApiTeste{nullptr};

const CupsApi* cupsApi()
{
    if (const CupsApi* t = cupsApiTeste.load()) return t;
    static const CupsApi* api = []() -> const CupsApi* {
        static CupsApi a{};
        BibliotecaTardia& lib = cupsBiblioteca();
        const bool ok = lib.carregar()
                        && lib.resolver(std::pair{&a.GetNamedDest, "cupsGetNamedDest"}, std::pair{&a.GetDests2, "cupsGetDests2"},
                                        std::pair{&a.FreeDests, "cupsFreeDests"},
                                        std::pair{&a.LastErrorString, "cupsLastErrorString"},
                                        std::pair{&a.CreateJob, "cupsCreateJob"}, std::pair{&a.StartDocument, "cupsStartDocument"},
                                        std::pair{&a.WriteRequestData, "cupsWriteRequestData"},
                                        std::pair{&a.FinishDocument, "cupsFinishDocument"},
                                        std::pair{&a.CancelJob2, "cupsCancelJob2"});
        return ok ? &a : nullptr;
    }();
    return api;
}

// "fila/instancia" into its two parts.
std::pair<QByteArray, QByteArray> partes(const QString& nome)
{
    const qsizetype barra = nome.indexOf(QLatin1Char('/'));
    if (barra < 0) return {nome.toUtf8(), {}};
    return {nome.left(barra).toUtf8(), nome.mid(barra + 1).toUtf8()};
}

cups_dest_t* destino(const CupsApi& c, const QString& nome)
{
    const auto [fila, instancia] = partes(nome);
    return c.GetNamedDest(CUPS_HTTP_DEFAULT, fila.constData(), instancia.isEmpty() ? nullptr : instancia.constData());
}

class CupsPrinters : public PrinterRegistry {
public:
    QStringList names() override
    {
        const CupsApi* c = cupsApi();
        if (!c) return {};
        cups_dest_t* dests = nullptr;
        const int n = c->GetDests2(CUPS_HTTP_DEFAULT, &dests);
        QStringList r;
        for (int i = 0; i < n; ++i) {
            QString nome = QString::fromUtf8(dests[i].name);
            if (dests[i].instance) nome += QLatin1Char('/') + QString::fromUtf8(dests[i].instance);
            r << nome;
        }
        c->FreeDests(n, dests);
        return r;
    }
    bool exists(const QString& name) override
    {
        const CupsApi* c = cupsApi();
        if (!c || name.trimmed().isEmpty()) return false;
        cups_dest_t* d = destino(*c, name);
        if (!d) return false;
        c->FreeDests(1, d);
        return true;
    }
    QString defaultPrinter() override
    {
        const CupsApi* c = cupsApi();
        if (!c) return {};
        cups_dest_t* d = c->GetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
        if (!d) return {};
        QString nome = QString::fromUtf8(d->name);
        if (d->instance) nome += QLatin1Char('/') + QString::fromUtf8(d->instance);
        c->FreeDests(1, d);
        return nome;
    }
};

CupsPrinters cupsPrinters;
PrinterRegistry* atual = nullptr;
Sender envio;

QString falha(const CupsApi& c, const QString& fila)
{
    return QStringLiteral("Não foi possível imprimir em \"%1\": %2").arg(fila, QString::fromUtf8(c.LastErrorString()));
}

bool cupsEnviar(const Job& trabalho, QString* error)
{
    const QString& printer = trabalho.printer;
    const QByteArray& data = trabalho.data;
    const char* formato = trabalho.format == JobFormat::Pdf ? CUPS_FORMAT_PDF : CUPS_FORMAT_RAW;
    const CupsApi* api = cupsApi();
    if (!api) {
        if (error) *error = QStringLiteral("Não foi possível imprimir em \"%1\": %2").arg(printer, cupsBiblioteca().erro());
        return false;
    }
    const CupsApi& c = *api;
    cups_dest_t* d = destino(c, printer);
    if (!d) {
        if (error) *error = QStringLiteral("Impressora \"%1\" não encontrada.").arg(printer);
        return false;
    }
    const QByteArray titulo = trabalho.title.toUtf8();
    const int job = c.CreateJob(CUPS_HTTP_DEFAULT, d->name, titulo.constData(), d->num_options, d->options);
    bool ok = job > 0;
    if (ok)
        ok = c.StartDocument(CUPS_HTTP_DEFAULT, d->name, job, titulo.constData(), formato, 1) == HTTP_STATUS_CONTINUE
             && c.WriteRequestData(CUPS_HTTP_DEFAULT, data.constData(), size_t(data.size())) == HTTP_STATUS_CONTINUE;
    if (job > 0) {
        // The document is closed in every case, so that the connection stays usable.
        const bool fechado = c.FinishDocument(CUPS_HTTP_DEFAULT, d->name) == IPP_STATUS_OK;
        if (!ok || !fechado) {
            QString texto = falha(c, printer);
            // A job the scheduler would not cancel may still print what reached it.
            if (c.CancelJob2(CUPS_HTTP_DEFAULT, d->name, job, 0) != IPP_STATUS_OK)
                texto += QString::fromUtf8("\nO trabalho não pôde ser cancelado e pode ter sido impresso: confira a impressora antes de "
                                           "imprimir de novo.");
            if (error) *error = texto;
            ok = false;
        }
    } else if (error) {
        *error = falha(c, printer);
    }
    c.FreeDests(1, d);
    return ok;
}

} // namespace

PrinterRegistry& printers() { return atual ? *atual : cupsPrinters; }
void setPrinters(PrinterRegistry* r) { atual = r; }

namespace {

int cp1252(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
    for (int i = 0; i < 32; ++i)
        if (kAltos[i] && kAltos[i] == u) return 0x80 + i;
    return -1;
}

// Letters whose plain form Unicode does not give by decomposition.
char16_t semDecomposicao(char16_t u)
{
    switch (u) {
    case 0x0141: return u'L';   // Ł
    case 0x0142: return u'l';
    case 0x0110: return u'D';   // Đ
    case 0x0111: return u'd';
    case 0x00D8: return u'O';   // Ø
    case 0x00F8: return u'o';
    case 0x0131: return u'i';   // ı
    default: return 0;
    }
}

// The plain letter under a marked one; 0 when there is none.
char16_t letraBase(QChar c)
{
    if (const char16_t s = semDecomposicao(c.unicode())) return s;
    const QString d = c.decomposition();
    if (d.isEmpty() || c.decompositionTag() != QChar::Canonical) return 0;
    const QChar base = d.at(0);
    if (base.unicode() < 0x80) return base.unicode();
    return letraBase(base);
}

} // namespace

QByteArray toCp1252(const QString& text)
{
    QByteArray r;
    r.reserve(text.size());
    for (const QChar c : text) {
        int b = cp1252(c.unicode());
        if (b < 0) {
            const char16_t base = letraBase(c);
            b = base ? cp1252(base) : -1;
        }
        r.append(b < 0 ? '?' : char(b));
    }
    return r;
}

QString plainLetters(const QString& text)
{
    QString r;
    r.reserve(text.size());
    for (const QChar c : text) {
        const char16_t base = c.unicode() < 0x80 ? 0 : letraBase(c);
        r.append(base ? QChar(base) : c);
    }
    return r;
}

QString printableOnly(const QString& text)
{
    QString r;
    r.reserve(text.size());
    for (const QChar c : text) {
        const QChar::Category k = c.category();
        if (c.isPrint() && k != QChar::Separator_Line && k != QChar::Separator_Paragraph) r.append(c);
    }
    return r;
}

QByteArray textLine(const QString& line) { return toCp1252(printableOnly(line)); }

QByteArray textLines(const QStringList& lines)
{
    QByteArray r;
    for (const QString& l : lines) r += textLine(l) + "\r\n";
    return r;
}

QString fromCp1252(const QByteArray& bytes)
{
    QString r;
    r.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b < 0xA0) r.append(kAltos[b - 0x80] ? QChar(kAltos[b - 0x80]) : QChar(0xFFFD));
        else r.append(QChar(b));
    }
    return r;
}

bool sendJob(const Job& job, QString* error)
{
    if (envio) return envio(job, error);
    return cupsEnviar(job, error);
}

bool sendRaw(const QString& printer, const QString& title, const QByteArray& data, QString* error)
{
    return sendJob(Job{printer, title, data, JobFormat::Raw}, error);
}

void setSender(Sender s) { envio = std::move(s); }

void cupsApiDefinir(const CupsApi* api) { cupsApiTeste.store(api); }

} // namespace textprint

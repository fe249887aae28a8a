#pragma once
// Printers of the workstation and the raw path for text and dot-matrix
// printers: the text becomes Windows-1252 bytes, the code page these printers
// are set up for, and goes to a CUPS queue unfiltered.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace textprint {

// The printers the workstation can reach. The real one asks CUPS; tests
// install one of their own.
class PrinterRegistry {
public:
    virtual ~PrinterRegistry() = default;
    virtual QStringList names() = 0;
    virtual bool exists(const QString& name) = 0;
    // The current default printer; empty when there is none.
    virtual QString defaultPrinter() = 0;
};

PrinterRegistry& printers();
// nullptr puts the CUPS registry back.
void setPrinters(PrinterRegistry* r);

// Windows-1252 bytes of a text. A character the code page lacks becomes its
// closest plain letter ("ő" gives "o", "Ł" gives "L"); '?' only when it has none.
QByteArray toCp1252(const QString& text);
// The text with every letter that carries a mark turned into its plain letter
// ("Ação" gives "Acao"), for printers set to print no accented letter.
QString plainLetters(const QString& text);
// The printable characters of a text from outside the program (a product,
// customer or note from the database): control characters (ESC, GS, CR, LF,
// BEL, the C1 block...), format characters and line separators are dropped,
// so that a name cannot drive the printer (open the drawer, cut the paper) or
// break the layout.
QString printableOnly(const QString& text);
// One line of a text printer without its line end: its printable characters in Windows-1252.
QByteArray textLine(const QString& line);
// Lines of a text printer: each one's printable characters, ended by CR LF, in Windows-1252.
QByteArray textLines(const QStringList& lines);
QString fromCp1252(const QByteArray& bytes);

// One print job: the bytes and what they are.
enum class JobFormat { Raw, Pdf };
struct Job {
    QString printer;
    QString title;
    QByteArray data;
    JobFormat format = JobFormat::Raw;
};

// Sends a job to a queue. Raw bytes go unfiltered (no driver); a PDF goes
// through the queue's driver. False with a message in Portuguese when the
// queue is missing or refuses the job.
bool sendJob(const Job& job, QString* error = nullptr);
bool sendRaw(const QString& printer, const QString& title, const QByteArray& data, QString* error = nullptr);
// Tests replace the sending; an empty function puts CUPS back.
using Sender = std::function<bool(const Job& job, QString* error)>;
void setSender(Sender s);

} // namespace textprint

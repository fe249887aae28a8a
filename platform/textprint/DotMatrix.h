#pragma once
// A continuous-form dot-matrix document in ESC/P: draft quality, 10 characters
// per inch, 6 lines per inch, a form length in lines, and the four type sizes
// the sale forms use. Texts are placed by column on the current line and sent
// without accents and with their printable characters only (the writer alone
// sends control codes), as such printers are set up here. The result is the
// raw byte stream of one print job.
#include <QByteArray>
#include <QString>

namespace textprint {

enum class DotMatrixFont {
    Condensed,        // SI, 136 columns
    Default,          // DC2, 80 columns
    LargeCondensed,   // SI with double width, 68 columns
    Large,            // DC2 with double width, 40 columns
};

class DotMatrixWriter {
public:
    // Columns of a line in a font.
    static int width(DotMatrixFont f);

    // Starts the document: form length, no skip over the perforation, 6 lines per inch.
    void beginDoc(int formLines = 33);
    // The font of the texts printed next; its codes go out before the next text
    // when they differ from the last ones sent.
    void setFont(DotMatrixFont f) { font_ = f; }
    DotMatrixFont font() const { return font_; }
    // The text at a column of the current line: blanks up to the column, or right
    // after the previous text when the line has passed it. Centred: preceded by
    // half the free room of the font's width. `lineFeed` ends the line (CR LF).
    void print(int column, const QString& text, bool lineFeed = false);
    void printCentered(const QString& text, bool lineFeed = true);
    // n line ends; none for 0 or less.
    void newLine(int n = 1);
    // A form feed.
    void newPage();
    // Ejects the form and resets the printer.
    void endDoc();

    const QByteArray& bytes() const { return bytes_; }
    // What the current line holds so far, and the last line ended.
    const QString& currentLine() const { return line_; }
    const QString& lastLine() const { return last_; }

private:
    void fontCodes();
    QByteArray bytes_;
    QByteArray sentCodes_;
    DotMatrixFont font_ = DotMatrixFont::Default;
    QString line_, last_;
};

} // namespace textprint

#include "DotMatrix.h"

#include "TextPrint.h"

namespace textprint {

namespace {
constexpr char ESC = 0x1B;
}

int DotMatrixWriter::width(DotMatrixFont f)
{
    switch (f) {
    case DotMatrixFont::Condensed: return 136;
    case DotMatrixFont::Default: return 80;
    case DotMatrixFont::LargeCondensed: return 68;
    case DotMatrixFont::Large: return 40;
    }
    return 80;
}

void DotMatrixWriter::beginDoc(int formLines)
{
    bytes_.clear();
    sentCodes_.clear();
    line_.clear();
    last_.clear();
    font_ = DotMatrixFont::Default;
    bytes_.append(ESC).append('C').append(char(formLines));
    bytes_.append(ESC).append('O');
    bytes_.append(ESC).append('2');
}

void DotMatrixWriter::fontCodes()
{
    QByteArray c;
    c.append(ESC).append('x').append('0');   // draft
    c.append(ESC).append('P');               // 10 characters per inch
    const bool condensado = font_ == DotMatrixFont::Condensed || font_ == DotMatrixFont::LargeCondensed;
    const bool largo = font_ == DotMatrixFont::LargeCondensed || font_ == DotMatrixFont::Large;
    c.append(condensado ? char(0x0F) : char(0x12));
    c.append(ESC).append('W').append(largo ? '1' : '0');
    if (c == sentCodes_) return;
    bytes_ += c;
    sentCodes_ = c;
}

void DotMatrixWriter::print(int column, const QString& text, bool lineFeed)
{
    fontCodes();
    QString t;
    if (line_.size() < column) t = QString(column - line_.size(), QLatin1Char(' '));
    // Only the writer sends control codes: a text keeps its printable characters.
    t += plainLetters(printableOnly(text));
    line_ += t;
    bytes_ += toCp1252(t);
    if (lineFeed) newLine(1);
}

void DotMatrixWriter::printCentered(const QString& text, bool lineFeed)
{
    const QString limpo = printableOnly(text);
    const int livre = (width(font_) - int(limpo.size())) / 2;
    print(0, QString(livre > 0 ? livre : 0, QLatin1Char(' ')) + limpo, lineFeed);
}

void DotMatrixWriter::newLine(int n)
{
    for (int i = 0; i < n; ++i) {
        bytes_ += "\r\n";
        last_ = line_;
        line_.clear();
    }
}

void DotMatrixWriter::newPage()
{
    bytes_.append('\f');
    line_.clear();
}

void DotMatrixWriter::endDoc()
{
    newPage();
    bytes_.append(ESC).append('@');
    sentCodes_.clear();
}

} // namespace textprint

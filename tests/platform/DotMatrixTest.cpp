// The ESC/P stream of a dot-matrix form: the start of the document, font codes
// sent only when the font changes, texts placed by column, centring, the end.
#include "platform/textprint/DotMatrix.h"

#include <gtest/gtest.h>

using textprint::DotMatrixFont;
using textprint::DotMatrixWriter;

namespace {
const QByteArray Normal("\x1bx0\x1bP\x12\x1bW0");
const QByteArray Condensada("\x1bx0\x1bP\x0f\x1bW0");
const QByteArray Larga("\x1bx0\x1bP\x12\x1bW1");
} // namespace

TEST(DotMatrix, ColumnsFontsAndTheEndOfTheDocument)
{
    DotMatrixWriter w;
    w.beginDoc(33);
    w.print(0, "Água");
    w.print(10, "B", true);           // blanks up to the column
    w.print(3, "abcdef");
    w.print(5, "XY", true);           // the line passed column 5: right after the text
    w.setFont(DotMatrixFont::Condensed);
    w.print(2, "c", true);
    w.print(0, "d", true);            // same font: no codes again
    w.setFont(DotMatrixFont::Large);
    w.printCentered("TITULO");        // (40 - 6) / 2 blanks
    w.setFont(DotMatrixFont::LargeCondensed);
    w.printCentered(QString(70, 'x'), false);   // wider than the line: no blanks
    w.newLine(1);
    EXPECT_EQ(w.lastLine(), QString(70, 'x'));
    w.newLine(1);
    w.newLine(0);
    w.newPage();
    w.endDoc();
    const QByteArray esperado = QByteArray("\x1b" "C" "\x21" "\x1bO\x1b" "2") + Normal + "Agua      B\r\n" + "   abcdefXY\r\n" + Condensada
                                + "  c\r\n" + "d\r\n" + Larga + QByteArray(17, ' ') + "TITULO\r\n" + "\x1bx0\x1bP\x0f\x1bW1"
                                + QByteArray(70, 'x') + "\r\n\r\n" + "\f" + "\f\x1b@";
    EXPECT_EQ(w.bytes(), esperado);
}

TEST(DotMatrix, WidthsOfTheFonts)
{
    EXPECT_EQ(DotMatrixWriter::width(DotMatrixFont::Default), 80);
    EXPECT_EQ(DotMatrixWriter::width(DotMatrixFont::Condensed), 136);
    EXPECT_EQ(DotMatrixWriter::width(DotMatrixFont::LargeCondensed), 68);
    EXPECT_EQ(DotMatrixWriter::width(DotMatrixFont::Large), 40);
}

// A text's control characters never reach the stream, nor count for centring;
// the writer's own codes are untouched.
TEST(DotMatrix, TextsKeepTheirPrintableCharactersOnly)
{
    DotMatrixWriter w;
    w.beginDoc(33);
    w.print(0, QString("MARIA") + QChar(0x1B) + "@" + QChar(0x0C) + " D'AVILA\r\n", true);
    w.setFont(DotMatrixFont::Large);
    w.printCentered(QString("TI") + QChar(0x1D) + QChar(0x0F) + "TULO");
    const QByteArray esperado = QByteArray("\x1b" "C" "\x21" "\x1bO\x1b" "2") + Normal + "MARIA@ D'AVILA\r\n" + Larga
                                + QByteArray(17, ' ') + "TITULO\r\n";
    EXPECT_EQ(w.bytes(), esperado);
}

#pragma once
// A statement compared with its golden file in tests/products/golden;
// BALCAO_GOLDEN_GRAVAR=1 writes the file instead.
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

inline void goldenComparar(const QString& nome, const QString& sql)
{
    QFile f(QStringLiteral(BALCAO_GOLDEN_DIR "/") + nome);
    if (qEnvironmentVariableIsSet("BALCAO_GOLDEN_GRAVAR") && f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        f.write((sql + "\n").toUtf8());
        return;
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << nome.toStdString();
    EXPECT_EQ((sql + "\n").toStdString(), QString::fromUtf8(f.readAll()).toStdString()) << nome.toStdString();
}

#pragma once
// The documents the server must receive, kept byte for byte in golden/.
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

inline QString Golden(const char* nome)
{
    QFile f(QStringLiteral(BALCAO_TESTES_DIR "/golden/") + QLatin1String(nome));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
    return QString::fromUtf8(f.readAll());
}

// The program carries no password: the maker's former built-in support login
// is found neither in the executable and its plugins nor in the source tree.
// The test knows it only by its SHA-256, so it does not carry it either.
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {
struct Procurado {
    char primeiro;          // its first character, to hash only where it may start
    int tamanho;
    QByteArray sha256;      // of its ASCII text
};

// True when the text occurs in the bytes as ASCII/UTF-8 or as UTF-16LE (QStringLiteral).
bool contem(const QByteArray& dados, const Procurado& p)
{
    const char* d = dados.constData();
    const qsizetype n = dados.size();
    QByteArray janela(p.tamanho, '\0');
    for (qsizetype i = 0; i < n; ++i) {
        if (d[i] != p.primeiro) continue;
        if (i + p.tamanho <= n
            && QCryptographicHash::hash(QByteArrayView(d + i, p.tamanho), QCryptographicHash::Sha256) == p.sha256)
            return true;
        if (i + 2 * p.tamanho <= n) {
            bool largo = true;
            for (int k = 0; k < p.tamanho && largo; ++k) {
                largo = d[i + 2 * k + 1] == '\0';
                janela[k] = d[i + 2 * k];
            }
            if (largo && QCryptographicHash::hash(janela, QCryptographicHash::Sha256) == p.sha256) return true;
        }
    }
    return false;
}

Procurado de(const QByteArray& texto)
{
    return {texto.at(0), int(texto.size()), QCryptographicHash::hash(texto, QCryptographicHash::Sha256)};
}

QByteArray ler(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}

TEST(SenhaEmbutida, TheScanFindsATextInBothEncodings)
{
    const Procurado p = de("exemplo*12");
    EXPECT_TRUE(contem(QByteArray("xx exemplo*12 yy"), p));
    const QString largo = QStringLiteral("..exemplo*12..");
    EXPECT_TRUE(contem(QByteArray(reinterpret_cast<const char*>(largo.utf16()), largo.size() * 2), p));
    EXPECT_FALSE(contem(QByteArray("xx exemplo*13 yy"), p));
}

TEST(SenhaEmbutida, TheFormerSupportPasswordIsInNoBinaryAndNoSourceFile)
{
    const Procurado senha{'q', 10, QByteArray::fromHex("ee483885c3fc237911dff1f1b61ef4bb9370dc6ed05fc2529f58a63a545b2f2e")};
    const QDir pasta = QFileInfo(BALCAO_EXECUTAVEL).dir();
    QStringList binarios{QStringLiteral(BALCAO_EXECUTAVEL)};
    for (const QString& so : pasta.entryList({QStringLiteral("*.so")}, QDir::Files)) binarios << pasta.filePath(so);
    for (const QString& b : binarios) {
        const QByteArray dados = ler(b);
        ASSERT_FALSE(dados.isEmpty()) << b.toStdString();
        EXPECT_FALSE(contem(dados, senha)) << b.toStdString();
    }

    int arquivos = 0;
    QDirIterator it(QStringLiteral(BALCAO_FONTES), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString caminho = it.next();
        const QString relativo = QDir(QStringLiteral(BALCAO_FONTES)).relativeFilePath(caminho);
        // Build output and git's own store are not the code.
        if (relativo.startsWith(QLatin1String("build")) || relativo.startsWith(QLatin1String(".git"))) continue;
        ++arquivos;
        EXPECT_FALSE(contem(ler(caminho), senha)) << relativo.toStdString();
    }
    EXPECT_GT(arquivos, 100);
}

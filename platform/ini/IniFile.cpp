/*
 * Keeps an INI file in memory as the lines before any section plus an ordered list of sections.
 * Each line keeps its raw text, so a save reproduces comments, blank lines and untouched keys.
 * Section and key lookups are case-insensitive and take the first match. The read and write
 * methods work only on these lines; nothing reaches disk until save or saveAs rewrites the whole
 * file.
 */
#include "IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace {
// Windows-1252 differs from Latin-1 only in 0x80-0x9F.
const char16_t kCp1252Alto[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool igual(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
}

IniFile::IniFile(const QString& caminho) { load(caminho); }

QString IniFile::decode(const QByteArray& bytes)
{
    QByteArray b = bytes;
    if (b.startsWith("\xEF\xBB\xBF")) b.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8(b);
    // Any invalid UTF-8 sends the whole buffer to the fallback below. There, bytes 0x80-0x9F go
    // through the table, and every other byte becomes the character with the same code. saveAs
    // writes UTF-8, so a file read this way is converted when it is saved.
    if (!utf8.hasError()) return s;
    QString r;
    r.reserve(b.size());
    for (unsigned char c : b) {
        if (c >= 0x80 && c <= 0x9F) r.append(QChar(kCp1252Alto[c - 0x80]));
        else r.append(QChar(c));
    }
    return r;
}

bool IniFile::load(const QString& caminho)
{
    // The contents are cleared before the open, so a missing file leaves an empty IniFile that
    // still saves to caminho_. The method returns false only when the open fails.
    caminho_ = caminho;
    cabecalho_.clear();
    secoes_.clear();
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return false;
    parse(decode(f.readAll()));
    return true;
}

void IniFile::parse(const QString& texto)
{
    const QStringList linhas = texto.split(QLatin1Char('\n'));
    Secao* atual = nullptr;
    for (int i = 0; i < linhas.size(); ++i) {
        QString bruta = linhas[i];
        if (bruta.endsWith(QLatin1Char('\r'))) bruta.chop(1);
        // A text that ends in a newline splits into a final empty piece. Dropping it keeps saveAs
        // from adding a blank line on each round trip.
        if (i == linhas.size() - 1 && bruta.isEmpty()) break;
        const QString t = bruta.trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.contains(QLatin1Char(']'))) {
            // The name is the trimmed text between '[' and the first ']', and anything after ']'
            // is lost on save: "[ Geral ] ;x" is written back as "[Geral]". A repeated name makes
            // a second section, which acharSecao, returning the first match, does not find.
            secoes_.push_back({t.mid(1, t.indexOf(QLatin1Char(']')) - 1).trimmed(), {}});
            atual = &secoes_.back();
            continue;
        }
        Linha l;
        l.bruta = bruta;
        const int eq = bruta.indexOf(QLatin1Char('='));
        // A key needs an '=' after the first character of the raw line and no leading ';'. Any
        // other line is kept only as raw text.
        if (eq > 0 && !t.startsWith(QLatin1Char(';'))) {
            l.ehChave = true;
            l.chave = bruta.left(eq).trimmed();
            l.valor = bruta.mid(eq + 1).trimmed();
        }
        (atual ? atual->linhas : cabecalho_).push_back(l);
    }
}

const IniFile::Secao* IniFile::acharSecao(const QString& nome) const
{
    for (const auto& s : secoes_)
        if (igual(s.nome, nome)) return &s;
    return nullptr;
}

IniFile::Secao* IniFile::acharSecao(const QString& nome)
{
    return const_cast<Secao*>(static_cast<const IniFile*>(this)->acharSecao(nome));
}

QString IniFile::readString(const QString& secao, const QString& chave, const QString& padrao) const
{
    if (const Secao* s = acharSecao(secao))
        for (const auto& l : s->linhas)
            if (l.ehChave && igual(l.chave, chave)) return l.valor;
    return padrao;
}

int IniFile::readInteger(const QString& secao, const QString& chave, int padrao) const
{
    bool ok = false;
    QString v = readString(secao, chave);
    // A "0x" prefix is read as hex, so "0x1F" gives 31. An empty, missing or unparsable value
    // gives padrao.
    int n = v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? v.mid(2).toInt(&ok, 16) : v.toInt(&ok);
    return ok ? n : padrao;
}

bool IniFile::readBool(const QString& secao, const QString& chave, bool padrao) const
{
    // Any non-zero number is true. A missing or non-numeric value gives padrao.
    return readInteger(secao, chave, padrao ? 1 : 0) != 0;
}

bool IniFile::valueExists(const QString& secao, const QString& chave) const
{
    if (const Secao* s = acharSecao(secao))
        for (const auto& l : s->linhas)
            if (l.ehChave && igual(l.chave, chave)) return true;
    return false;
}

bool IniFile::sectionExists(const QString& secao) const { return acharSecao(secao) != nullptr; }

QStringList IniFile::sections() const
{
    QStringList r;
    for (const auto& s : secoes_) r << s.nome;
    return r;
}

QStringList IniFile::keys(const QString& secao) const
{
    QStringList r;
    if (const Secao* s = acharSecao(secao))
        for (const auto& l : s->linhas)
            if (l.ehChave) r << l.chave;
    return r;
}

void IniFile::writeString(const QString& secao, const QString& chave, const QString& valor)
{
    Secao* s = acharSecao(secao);
    if (!s) {
        secoes_.push_back({secao, {}});
        s = &secoes_.back();
    }
    for (auto& l : s->linhas)
        if (l.ehChave && igual(l.chave, chave)) {
            l.valor = valor;
            // The raw line is rebuilt from the stored spelling of the key, so the original spacing
            // around '=' is not kept.
            l.bruta = l.chave + QLatin1Char('=') + valor;
            return;
        }
    // New keys go after the last key, before trailing blank lines.
    auto pos = s->linhas.end();
    while (pos != s->linhas.begin() && !(pos - 1)->ehChave && (pos - 1)->bruta.trimmed().isEmpty()) --pos;
    // The backward scan stops at a comment or any other non-blank line, so a trailing comment
    // stays above the new key.
    Linha l{chave, valor, chave + QLatin1Char('=') + valor, true};
    s->linhas.insert(pos, l);
}

void IniFile::writeInteger(const QString& secao, const QString& chave, int valor)
{
    writeString(secao, chave, QString::number(valor));
}

void IniFile::writeBool(const QString& secao, const QString& chave, bool valor)
{
    writeString(secao, chave, valor ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::deleteKey(const QString& secao, const QString& chave)
{
    // Removes every matching key line in the first section with that name.
    if (Secao* s = acharSecao(secao))
        std::erase_if(s->linhas, [&](const Linha& l) { return l.ehChave && igual(l.chave, chave); });
}

void IniFile::eraseSection(const QString& secao)
{
    // Removes every section with that name, not only the first one.
    std::erase_if(secoes_, [&](const Secao& s) { return igual(s.nome, secao); });
}

bool IniFile::save() const { return saveAs(caminho_); }

bool IniFile::saveAs(const QString& caminho) const
{
    QString out;
    for (const auto& l : cabecalho_) out += l.bruta + QStringLiteral("\r\n");
    for (const auto& s : secoes_) {
        // Section headers are written from the name alone as "[nome]", and every line ends in
        // CRLF.
        out += QLatin1Char('[') + s.nome + QStringLiteral("]\r\n");
        for (const auto& l : s.linhas) out += l.bruta + QStringLiteral("\r\n");
    }
    // QSaveFile writes to a temporary file and replaces the target only at commit, which returns
    // false if any write failed.
    QSaveFile f(caminho);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(out.toUtf8());
    return f.commit();
}

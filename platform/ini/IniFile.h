#pragma once
// Ini files with Windows semantics: sections and keys compared without case,
// values taken literally (no list splitting, no escapes), UTF-8 with a
// Windows-1252 fallback on read. Writing keeps the order and the other lines.
#include <QString>
#include <QStringList>
#include <vector>

class IniFile {
public:
    IniFile() = default;
    explicit IniFile(const QString& caminho);   // reads it when it exists

    bool load(const QString& caminho);   // false when the file cannot be read
    bool save() const;                    // writes back to the path it was loaded from
    bool saveAs(const QString& caminho) const;
    const QString& path() const { return caminho_; }

    QString readString(const QString& secao, const QString& chave, const QString& padrao = {}) const;
    int readInteger(const QString& secao, const QString& chave, int padrao = 0) const;
    // Windows rule: a number other than 0 is true; text that is not a number gives the default.
    bool readBool(const QString& secao, const QString& chave, bool padrao = false) const;
    bool valueExists(const QString& secao, const QString& chave) const;
    bool sectionExists(const QString& secao) const;
    QStringList sections() const;
    QStringList keys(const QString& secao) const;

    void writeString(const QString& secao, const QString& chave, const QString& valor);
    void writeInteger(const QString& secao, const QString& chave, int valor);
    void writeBool(const QString& secao, const QString& chave, bool valor);
    void deleteKey(const QString& secao, const QString& chave);
    void eraseSection(const QString& secao);

    // Decodes bytes as UTF-8, or as Windows-1252 when they are not valid UTF-8.
    static QString decode(const QByteArray& bytes);

private:
    struct Linha { QString chave; QString valor; QString bruta; bool ehChave = false; };
    struct Secao { QString nome; std::vector<Linha> linhas; };
    const Secao* acharSecao(const QString& nome) const;
    Secao* acharSecao(const QString& nome);
    void parse(const QString& texto);

    QString caminho_;
    std::vector<Linha> cabecalho_;   // lines before the first section
    std::vector<Secao> secoes_;
};

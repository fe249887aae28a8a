#pragma once
// The emitter program's queue as the server holds it: the command batch adds
// its row with the values as written, unless its guard finds one of the note
// waiting already;
// the waiting command of the note a statement names is read from the rows.
#include "tests/support/ServidorModelo.h"

#include <QStringList>
#include <algorithm>
#include <cstring>

namespace {

inline void comandoFilaModelar(ServidorModelo& s)
{
    s.tabela("NOTA_FISCAL_COMANDO", {"EMPCODIGO", "MODELO", "CODNF", "TIPEVE", "STATUS", "USUCOD", "SSL", "EMAIL", "MENSAG", "ASSUNTO",
                                     "MUNICIPIO", "MUNICTRAN", "EMAIL2", "SERIE", "NINI", "NFIM", "ARQXML", "TERMINAL"});
    auto espera = [](const QVariantMap& l) { return !QStringList{"F", "C", "E", "X"}.contains(l.value("STATUS").toString()); };
    auto daNota = [](const QVariantMap& a, const QVariantMap& b) {
        for (const char* k : {"EMPCODIGO", "MODELO", "CODNF", "TIPEVE"})
            if (a.value(k) != b.value(k)) return false;
        return true;
    };
    s.escrita("INSERT INTO  NOTA_FISCAL_COMANDO(", [espera, daNota](ServidorModelo::Tabelas& t, const FakeCall& x) {
        const int col = x.sql.indexOf("NOTA_FISCAL_COMANDO(") + int(strlen("NOTA_FISCAL_COMANDO("));
        const int val = x.sql.indexOf(")VALUES(");
        const QStringList colunas = x.sql.mid(col, val - col).split(',');
        const QString texto = x.sql.mid(val + 8, x.sql.lastIndexOf(")\nCOMMIT") - val - 8);
        // The literals in order: quoted texts (a doubled quote is one), NULL, numbers.
        QVariantList valores;
        for (int i = 0; i < texto.size();) {
            if (texto[i] == '\'') {
                QString v;
                for (++i; i < texto.size(); ++i) {
                    if (texto[i] == '\'' && i + 1 < texto.size() && texto[i + 1] == '\'') v += texto[++i];
                    else if (texto[i] == '\'') break;
                    else v += texto[i];
                }
                valores << v;
                i += 2;   // the closing quote and the comma
            } else {
                const int fim = texto.indexOf(',', i) < 0 ? int(texto.size()) : texto.indexOf(',', i);
                const QString v = texto.mid(i, fim - i).trimmed();
                valores << (v.compare("NULL", Qt::CaseInsensitive) == 0 ? QVariant() : QVariant(v.toLongLong()));
                i = fim + 1;
            }
        }
        QVariantMap linha;
        for (int i = 0; i < colunas.size(); ++i) linha[colunas[i].trimmed()] = valores.value(i);
        ServidorModelo::Tabela& c = t["NOTA_FISCAL_COMANDO"];
        // The batch's own guard, when it carries one, keeps a second waiting command of the note out.
        const bool guardado = x.contains(QStringLiteral("IF NOT EXISTS(select 1 from NOTA_FISCAL_COMANDO"));
        if (!guardado || std::none_of(c.linhas.begin(), c.linhas.end(), [&](const QVariantMap& l) { return espera(l) && daNota(l, linha); }))
            c.inserir(linha);
    });
    // The waiting command of the note the statement names.
    s.linhas("select 1 from NOTA_FISCAL_COMANDO", "NOTA_FISCAL_COMANDO", {"CODNF"}, [espera](const QVariantMap& l, const FakeCall& x) {
        return espera(l)
            && x.contains(QStringLiteral("EMPCODIGO=%1 and MODELO='%2' and CODNF=%3 and TIPEVE='%4'")
                              .arg(l.value("EMPCODIGO").toString(), l.value("MODELO").toString(), l.value("CODNF").toString(),
                                   l.value("TIPEVE").toString()));
    });
}

} // namespace

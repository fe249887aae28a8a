#pragma once
// A new instalment of a note as the server makes it from the instalment
// dialog's batch: the number the batch takes under its lock (the note's
// highest plus one, as the note's instalments stand when the batch runs) and
// the values it inserts; and the batch's answer, that number.
#include "platform/db/Conferencia.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ServidorModelo.h"

#include <QDate>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

// The batch's row: the note's key and the values, without its number.
inline std::optional<QVariantMap> ParcelaNovaLinha(const FakeCall& c)
{
    static const QRegularExpression valores(R"(values\((\d+),(\d+),'([^']*)','([^']*)',@PAR,([\d.]+),'(\d{8})',(\d+)\))");
    const auto v = valores.match(c.sql);
    if (!v.hasMatch() || !c.contains(QStringLiteral("SELECT @PAR=ISNULL(MAX(PARCEL),0)+1 From NOTA_FISCAL_PARCEL WITH (UPDLOCK,HOLDLOCK)")))
        return std::nullopt;
    return QVariantMap{{"EMPCODIGO", v.captured(1).toLongLong()}, {"NF", v.captured(2).toLongLong()}, {"MODELO", v.captured(3)},
                       {"SERIE", v.captured(4)},          {"NFVAL", v.captured(5)},         {"NFVENC", QDate::fromString(v.captured(6), "yyyyMMdd")},
                       {"FROMPAG", v.captured(7).toLongLong()}};
}

// The highest instalment number of the note `linha` names (0: none).
inline qint64 ParcelaMaior(const ServidorModelo::Tabela& t, const QVariantMap& linha)
{
    qint64 maior = 0;
    for (const QVariantMap& l : t.linhas) {
        bool daNota = true;
        for (const char* k : {"EMPCODIGO", "NF", "MODELO", "SERIE"}) daNota = daNota && Db::ValorConfere(linha.value(k), l.value(k));
        if (daNota) maior = std::max(maior, l.value("PARCEL").toLongLong());
    }
    return maior;
}

// The model's write of the batch.
inline void ParcelaNovaInserir(ServidorModelo::Tabelas& t, const FakeCall& c)
{
    std::optional<QVariantMap> linha = ParcelaNovaLinha(c);
    ASSERT_TRUE(linha) << c.sql.toStdString();
    ServidorModelo::Tabela& parcelas = t["NOTA_FISCAL_PARCEL"];
    (*linha)["PARCEL"] = ParcelaMaior(parcelas, *linha) + 1;
    parcelas.linhas.push_back(*linha);
}

// The batch's answer (SELECT @PAR PAR), read from the server the model holds
// once the batch's own row is in it.
inline FakeAnswer ParcelaNovaResposta(const ServidorModelo& servidor, const FakeCall& c)
{
    FakeAnswer a;
    const std::optional<QVariantMap> linha = ParcelaNovaLinha(c);
    if (!linha) return a;
    const ServidorModelo::Tabelas t = servidor.estado();
    a.columns = QStringList{QStringLiteral("PAR")};
    a.rows = {{ParcelaMaior(t.at("NOTA_FISCAL_PARCEL"), *linha)}};
    return a;
}

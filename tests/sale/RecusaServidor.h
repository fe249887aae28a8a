#pragma once
// What the server answers when a procedure refuses a write by its verdict,
// and the count a batch keeps for its own verdict, as the server model holds
// the rows before the batch runs.
#include "tests/support/FakeDatabase.h"
#include "tests/support/ServidorModelo.h"

#include <QString>
#include <QStringList>
#include <map>
#include <memory>

// An answer as given; with `perdida` it is lost after its commit (the link drops).
inline FakeAnswer RespostaPerdidaSe(FakeAnswer a, bool perdida)
{
    if (perdida) {
        a.linkState = QStringLiteral("08S01");
        a.lostAfterCommit = true;
    }
    return a;
}
// A procedure's refusal in its outputs, its answer lost with `perdida`.
inline FakeAnswer RecusaSaidas(std::map<QString, QVariant> saidas, bool perdida)
{
    FakeAnswer a;
    a.outputs = std::move(saidas);
    return RespostaPerdidaSe(a, perdida);
}

// A batch containing `trecho` counts the rows of `tabela` that `conta`
// takes (its `SET @N=@@ROWCOUNT`), seen as the server holds them just before
// the batch runs. Answered while the value returned lives.
struct ContagemAntes {
    std::shared_ptr<bool> vivo = std::make_shared<bool>(true);
    ~ContagemAntes() { *vivo = false; }
};
[[nodiscard]] inline std::unique_ptr<ContagemAntes> ContagemResponder(FakeDatabase& db, ServidorModelo& s, const QString& trecho,
                                                                      const QString& tabela, ServidorModelo::Filtro conta)
{
    auto guarda = std::make_unique<ContagemAntes>();
    auto contadas = std::make_shared<std::map<quint64, int>>();
    FakeDatabaseVerificar(db, [&s, contadas, trecho, tabela, conta, vivo = guarda->vivo](const FakeCall& c) {
        if (!*vivo || !c.contains(trecho)) return QString();
        const ServidorModelo::Tabelas antes = s.estado();
        int& n = (*contadas)[c.serie];
        for (const QVariantMap& l : antes.at(tabela).linhas) n += conta(l, c) ? 1 : 0;
        return QString();
    });
    db.on(trecho).reply([contadas](const FakeCall& c) {
        FakeAnswer a;
        a.affected = contadas->count(c.serie) ? contadas->at(c.serie) : 0;
        return a;
    });
    return guarda;
}

#pragma once
// The cases of a write whose answer was lost: the server committed it and the
// answer never came back, or the link dropped before it committed; the
// read-back that follows answers, or fails too. Each case says where the
// operator's first move ends and arms the fake database for itself:
//
//   for (const PerdaCaso& c : PerdaCasos) {
//       SCOPED_TRACE(c.nome);
//       db.on(leitura).reply(...);                   // answers from db.committed(...)
//       c.armar(db, db.proc("SP_X"), leitura);
//       ... the operator's move; again unless c.desfecho == PerdaDesfecho::Gravada ...
//       EXPECT_EQ(db.committed("SP_X"), 1);
//       EXPECT_EQ(db.callsTo("SP_X").size(), c.escritas());
//   }
//
// The whole table of a write (PerdaTabela) crosses those with a refusal and
// with where the operator's next move happens: the same dialog, the dialog
// closed and opened again, another dialog writing to the same record. Where
// the read-back failed, the second move's read-back may fail again
// (`conferenciaFalhaDeNovo`): then nothing is sent and the operator reads
// "ainda não é conhecido".
#include "platform/db/Gravacao.h"
#include "platform/db/Pendencia.h"
#include "tests/support/FakeDatabase.h"

#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The night passes with a dialog open: while it lives, a write is made on the
// next day, a new attempt of the same opening.
struct DiaSeguinte {
    DiaSeguinte() { Db::TentativaDiasAdiantar(1); }
    ~DiaSeguinte() { Db::TentativaDiasAdiantar(0); }
    DiaSeguinte(const DiaSeguinte&) = delete;
    DiaSeguinte& operator=(const DiaSeguinte&) = delete;
};

// The outcome check of a write's token (its blocked insert).
inline const QString kChecagemToken = QStringLiteral("'B') /*conferencia*/");

// Where the operator's first move ends.
enum class PerdaDesfecho {
    Recusada,     // the server refused it: its error shown, nothing stays; a retry writes it
    Gravada,      // read back as written: told once, finished as after an answer
    NaoGravada,   // read back as not written: told that nothing stays; a retry writes it
    Incerta,      // the read-back failed too: nothing offered blind; the next move reads back first
};

// Where the operator's next move happens.
enum class PerdaSeguinte {
    MesmoDialogo,   // the same dialog, still open
    Reaberto,       // the dialog closed and opened again
    OutroDialogo,   // another dialog (or window) writing to the same record
    OutroDocumento, // the same record, but the operator now sends another document
};

struct PerdaCaso {
    const char* nome;
    bool commitou;           // the server holds the write
    bool conferenciaFalha;   // the first read-back fails too
    PerdaDesfecho desfecho;
    bool recusada = false;   // the server refused the write (its error answered)
    bool conferenciaFalhaDeNovo = false;   // the next move's read-back fails as well
    PerdaSeguinte seguinte = PerdaSeguinte::MesmoDialogo;
    // The first read-back's rows stop arriving (the link drops mid-result)
    // instead of the read-back being dropped whole: still unknown.
    bool conferenciaCortada = false;

    // Calls of the write once the operator has moved again where the first move left it open.
    size_t escritas() const
    {
        if (conferenciaFalhaDeNovo) return 1u;   // nothing sent blind on the second move
        if (seguinte == PerdaSeguinte::OutroDocumento) return 2u;   // the other document always goes
        return commitou ? 1u : 2u;
    }
    // The next move is a new opening (the dialog opened again, or another one)
    // and finds the earlier write, of the same values, written only now: a new
    // attempt, so nothing is sent and the operator is told
    // (Db::MensagemAnteriorIgual); the next press would be a new write.
    bool anteriorIgual() const
    {
        return commitou && conferenciaFalha && !conferenciaFalhaDeNovo
               && (seguinte == PerdaSeguinte::Reaberto || seguinte == PerdaSeguinte::OutroDialogo);
    }
    // Writes the server holds at the end: one, or none while the second read-back failed too;
    // with another document, the first one where it committed and the second one.
    int gravadas() const
    {
        if (seguinte == PerdaSeguinte::OutroDocumento)
            return (commitou ? 1 : 0) + (conferenciaFalhaDeNovo ? 0 : 1);
        return (conferenciaFalhaDeNovo && !commitou) ? 0 : 1;
    }

    // The write loses its answer after its commit, or its link drops before it (a wait that
    // ran out), or is refused; where the case's check fails, the token's outcome check (and
    // the next one, for conferenciaFalhaDeNovo) is a dropped link. `leitura` and `antes`
    // name the rows' read-back the frame made before the token; nothing reads them now.
    void armar(FakeDatabase& db, FakeRule& escrita, const QString& leitura, int antes = 0) const
    {
        (void)leitura;
        (void)antes;
        if (conferenciaFalha) armarChecagem(db);
        armarEscrita(escrita);
    }
    // As armar, for a write whose rows are also read just before it (a change
    // judged against the server): only the reads once `enviada()` fail as the
    // case says; every other read of `leitura` is answered by `responder` (the
    // server model's read-back).
    void armarAposEscrita(FakeDatabase& db, FakeRule& escrita, const QRegularExpression& leitura, std::function<bool()> enviada,
                          std::function<FakeAnswer(const FakeCall&)> responder) const
    {
        (void)enviada;
        db.on(leitura).reply(std::move(responder));
        if (conferenciaFalha) armarChecagem(db);
        armarEscrita(escrita);
    }
    // The outcome check of the write's token fails as the case says: the
    // link drops (a cut-short answer is the same for an insert).
    void armarChecagem(FakeDatabase& db) const
    {
        FakeRule& r = db.on(kChecagemToken).dropped();
        if (conferenciaFalhaDeNovo) r.then().dropped();
        r.once();
    }
    void armarEscrita(FakeRule& escrita) const
    {
        if (recusada) escrita.error(QStringLiteral("Violation of PRIMARY KEY constraint")).once();
        else if (commitou) escrita.lost().once();
        else escrita.dropped(QStringLiteral("HYT00")).once();
    }
    // The same, for a write read back by the frame from the server model: the
    // read-backs of `tabela` fail only once the write was sent, so a read of
    // the rows before it (to see whether anything changes) still answers.
    void armarModelo(FakeDatabase& db, FakeRule& escrita, const QString& textoDaEscrita, const QString& tabela) const
    {
        (void)textoDaEscrita;
        (void)tabela;
        if (conferenciaFalha) armarChecagem(db);
        armarEscrita(escrita);
    }
};

inline constexpr PerdaCaso PerdaCasos[] = {
    {"committed, answer lost", true, false, PerdaDesfecho::Gravada},
    {"dropped before commit", false, false, PerdaDesfecho::NaoGravada},
    {"committed, read-back fails", true, true, PerdaDesfecho::Incerta},
    {"dropped, read-back fails", false, true, PerdaDesfecho::Incerta},
};

inline const char* PerdaSeguinteNome(PerdaSeguinte s)
{
    switch (s) {
    case PerdaSeguinte::MesmoDialogo: return "same dialog";
    case PerdaSeguinte::Reaberto: return "dialog reopened";
    case PerdaSeguinte::OutroDialogo: return "another dialog";
    case PerdaSeguinte::OutroDocumento: return "another document";
    }
    return "";
}

// Every case of one write: refused; each lost answer above; the read-back
// failing on the next move too; each crossed with where the next move happens.
inline std::vector<PerdaCaso> PerdaTabela()
{
    std::vector<PerdaCaso> base{{"refused", false, false, PerdaDesfecho::Recusada, true}};
    for (const PerdaCaso& c : PerdaCasos) base.push_back(c);
    base.push_back({"committed, read-back fails twice", true, true, PerdaDesfecho::Incerta, false, true});
    base.push_back({"dropped, read-back fails twice", false, true, PerdaDesfecho::Incerta, false, true});
    std::vector<PerdaCaso> todos;
    for (PerdaSeguinte s : {PerdaSeguinte::MesmoDialogo, PerdaSeguinte::Reaberto, PerdaSeguinte::OutroDialogo})
        for (PerdaCaso c : base) {
            c.seguinte = s;
            todos.push_back(c);
        }
    return todos;
}

// The rows that name what the table above leaves out: the read-back's rows
// cut short, and the operator's next move sending another document to the
// same record (the earlier outcome is told, never taken for this one).
inline std::vector<PerdaCaso> PerdaTabelaOutroDocumento()
{
    std::vector<PerdaCaso> todos;
    for (PerdaCaso c : PerdaCasos) todos.push_back(c);
    todos.push_back({"committed, read-back fails twice", true, true, PerdaDesfecho::Incerta, false, true});
    todos.push_back({"dropped, read-back fails twice", false, true, PerdaDesfecho::Incerta, false, true});
    for (PerdaCaso& c : todos) c.seguinte = PerdaSeguinte::OutroDocumento;
    return todos;
}
inline std::vector<PerdaCaso> PerdaTabelaCortada()
{
    PerdaCaso a{"committed, read-back cut short", true, true, PerdaDesfecho::Incerta};
    a.conferenciaCortada = true;
    PerdaCaso b{"dropped, read-back cut short", false, true, PerdaDesfecho::Incerta};
    b.conferenciaCortada = true;
    return {a, b};
}

// A readable name for a case, for SCOPED_TRACE and for a parameterised test's
// name generator (letters, digits and '_' only).
inline std::string PerdaCasoNome(const PerdaCaso& c)
{
    std::string n = std::string(c.nome) + " / " + PerdaSeguinteNome(c.seguinte);
    return n;
}
inline std::string PerdaCasoIdentificador(const PerdaCaso& c)
{
    std::string n = PerdaCasoNome(c), r;
    bool maiuscula = true;
    for (char ch : n) {
        const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        if (!ok) { maiuscula = true; continue; }
        r += (maiuscula && ch >= 'a' && ch <= 'z') ? char(ch - 'a' + 'A') : ch;
        maiuscula = false;
    }
    return r;
}

// A read that fails: refused by the server, its link dropped, or its rows cut
// short. A set-up read that fails leaves the form writing nothing; a right or
// switch that fails is not granted. `armar` makes the next matching read fail
// once; `texto` is what the operator's message carries of it.
struct LeituraFalha {
    const char* nome;
    enum Tipo { Recusada, Queda, Cortada } tipo;

    void armar(FakeDatabase& db, const QString& leitura, const QStringList& colunas = {QStringLiteral("X")}) const
    {
        switch (tipo) {
        case Recusada: db.on(leitura).error(QStringLiteral("Deadlock victim")).once(); break;
        case Queda: db.on(leitura).dropped().once(); break;
        case Cortada: db.on(leitura).rows(colunas, {}).cutAfter(0).once(); break;
        }
    }
    const char* texto() const { return tipo == Recusada ? "Deadlock victim" : "Read from the server failed"; }
};

inline constexpr LeituraFalha LeituraFalhas[] = {
    {"read refused", LeituraFalha::Recusada},
    {"link dropped", LeituraFalha::Queda},
    {"rows cut short", LeituraFalha::Cortada},
};

// For FakeDatabase::intercept: the first call holding `escrita` commits and
// its answer is lost; with `leituraFalha`, the first read holding `leitura`
// after it fails once. `*perdeu` tells whether the write was reached.
inline std::function<void(const FakeCall&, FakeAnswer&)> PerdaAposCommit(bool* perdeu, QString escrita, bool leituraFalha,
                                                                         QString leitura = QStringLiteral("/*conferencia*/"))
{
    auto falhou = std::make_shared<bool>(false);
    // The outcome check of the write's token, whatever read the caller named.
    leitura = kChecagemToken;
    return [=](const FakeCall& c, FakeAnswer& a) {
        if (!*perdeu && c.contains(escrita)) {
            *perdeu = true;
            a = FakeAnswer{};
            a.linkState = QStringLiteral("08S01");
            a.lostAfterCommit = true;
        } else if (*perdeu && leituraFalha && !*falhou && c.contains(leitura)) {
            *falhou = true;
            a = FakeAnswer{};
            a.error = QStringLiteral("Tempo de espera esgotado");
        }
    };
}

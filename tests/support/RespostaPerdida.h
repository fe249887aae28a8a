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
#include "tests/support/FakeDatabase.h"

#include <QString>
#include <cstddef>

// Where the operator's first move ends.
enum class PerdaDesfecho {
    Gravada,      // read back as written: told once, finished as after an answer
    NaoGravada,   // read back as not written: told that nothing stays; a retry writes it
    Incerta,      // the read-back failed too: nothing offered blind; the next move reads back first
};

struct PerdaCaso {
    const char* nome;
    bool commitou;           // the server holds the write
    bool conferenciaFalha;   // the first read-back fails too
    PerdaDesfecho desfecho;

    // Calls of the write once the operator has moved again where the first move left it open.
    size_t escritas() const { return commitou ? 1u : 2u; }

    // The write loses its answer after its commit, or its link drops before it (a wait that
    // ran out); where the read-back fails, its first answer is a dropped link. Call it after
    // the read-back's own rule, which it then overrides once.
    void armar(FakeDatabase& db, FakeRule& escrita, const QString& leitura) const
    {
        if (conferenciaFalha) db.on(leitura).dropped().once();
        if (commitou) escrita.lost().once();
        else escrita.dropped(QStringLiteral("HYT00")).once();
    }
};

inline constexpr PerdaCaso PerdaCasos[] = {
    {"committed, answer lost", true, false, PerdaDesfecho::Gravada},
    {"dropped before commit", false, false, PerdaDesfecho::NaoGravada},
    {"committed, read-back fails", true, true, PerdaDesfecho::Incerta},
    {"dropped, read-back fails", false, true, PerdaDesfecho::Incerta},
};

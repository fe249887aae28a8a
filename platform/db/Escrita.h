#pragma once
// One rule for every write whose answer may be lost.
//
// A refused write (the server answered with an error) left nothing behind:
// the caller's message stands and the operator may try again. A write whose
// answer never came back may have been committed, so nothing is offered again
// before the server is read back: `conferir` reads the mark only the finished
// write leaves (the row it made, the value it set) and says whether it is there.
//
//   Db::EscritaConferida(
//       [&] { proc.executar(); },
//       [&] { return ...select the row the write makes... ; },
//       QStringLiteral("o fechamento do caixa"));
#include "DbError.h"

#include <functional>

namespace Db {

enum class Desfecho {
    Feito,        // the server holds the write
    NaoFeito,     // refused, or the read-back shows nothing was written
    Desconhecido  // the answer was lost and the read-back failed too
};

// Runs `escrever`. Returns normally when the server holds the write (its
// answer came, or the read-back found it after a lost answer: the operator is
// told once). Throws DbError otherwise: the server's own error when it refused;
// for a lost answer, a message saying that nothing was written (the read-back
// found nothing) or that it could not be known (the read-back failed; that
// error is `incerto()`, and the caller offers the same write again only after
// reading the server back).
void EscritaConferida(const std::function<void()>& escrever, const std::function<bool()>& conferir,
                      const QString& oQue);

// The same, answering instead of throwing; `erro` holds the text to show.
struct Escrita {
    Desfecho desfecho = Desfecho::Feito;
    bool respostaPerdida = false;
    QString erro;
    bool feita() const { return desfecho == Desfecho::Feito; }
};
Escrita Escrever(const std::function<void()>& escrever, const std::function<bool()>& conferir, const QString& oQue);

// What the operator is told.
QString MensagemGravadaAposQueda(const QString& oQue);
QString MensagemNadaGravado(const QString& oQue);
QString MensagemDesfechoDesconhecido(const QString& oQue);

} // namespace Db

#pragma once
// What the operator is told of a write whose answer may be lost, and how the
// channel tells a lost answer from a refusal. The rule itself is Db::Gravar
// (Pendencia.h).
#include "DbError.h"

#include <functional>

namespace Db {

// What the operator is told.
QString MensagemGravadaAposQueda(const QString& oQue);
QString MensagemNadaGravado(const QString& oQue);
QString MensagemDesfechoDesconhecido(const QString& oQue);
// The same for a write that went without its token (to another database):
// nothing can settle it, so nothing is held back; the operator checks first.
QString MensagemDesfechoSemConferencia(const QString& oQue);

} // namespace Db

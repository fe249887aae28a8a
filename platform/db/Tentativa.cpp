#include "Pendencia.h"
#include "PendenciaInterna.h"

#include "Conferencia.h"
#include "Escrita.h"
#include "platform/ui/Ui.h"

#include <QDate>
#include <QUuid>
#include <atomic>

// The attempt rule: which kept outcome stands for the write at hand.
//
// The operator's retry of the same dialog is the same attempt: the outcome
// kept for it, found written, stands, and nothing is sent again. A new move
// is a new write, sent under its own token and told the earlier outcome once:
// a new opening of the dialog (Envio::abertura), another dialog, a new day.
// A program stopped before the operator saw the outcome leaves its retry to
// the record's next move of that same day, whoever settled it (the start or
// that move); never a later day's. Equal values alone never make two writes
// one: the till's closing sends the same company and user every evening.
namespace Db {

namespace detalhe {

namespace {
QString execucao()
{
    static const QString e = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return e;
}
} // namespace

QString tentativaAtual(quint64 abertura)
{
    return execucao() + QLatin1Char('|') + QDate::currentDate().toString(Qt::ISODate) + QLatin1Char('|')
           + QString::number(abertura);
}

bool mesmaTentativa(const Anterior& a, const QVariantMap& enviado, quint64 abertura)
{
    if (a.tentativa.isEmpty() || a.enviado.isEmpty() || a.enviado != enviado) return false;
    const QStringList antes = a.tentativa.split(QLatin1Char('|'));
    const QStringList agora = tentativaAtual(abertura).split(QLatin1Char('|'));
    if (antes.size() != 3 || antes.at(1) != agora.at(1)) return false;   // another day
    // One an earlier run left (loaded from the journal, Diario.cpp), told at
    // the start or still unknown then: the program stopped before the
    // operator saw its outcome, so the record's next move that same day is
    // the retry of it.
    if (antes.at(0).isEmpty()) return true;
    return antes.at(2) == agora.at(2);
}

Conferencia conferenciaDe(const Anterior& a)
{
    Conferencia c{a.gravada, a.valor};
    c.recusada = a.recusada;
    c.mensagem = a.mensagem;
    return c;
}

} // namespace detalhe

using namespace detalhe;

quint64 AberturaNova()
{
    static std::atomic<quint64> n{0};
    return ++n;
}

std::optional<Conferencia> JaGravada(const QString& registro, const QVariantMap& enviado, quint64 abertura)
{
    bool contado = false;
    const std::optional<Anterior> a = acertarCalado(registro, &contado);
    if (!a) return std::nullopt;
    if (a->gravada && mesmaTentativa(*a, enviado, abertura)) {
        if (!contado) ui::Informar(MensagemGravadaAposQueda(a->oQue));
        return Conferencia{true, a->valor};
    }
    if (!contado) ui::Informar(MensagemAnterior(a->oQue, a->documento, conferenciaDe(*a)));
    return std::nullopt;
}

} // namespace Db

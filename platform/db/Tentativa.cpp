#include "Pendencia.h"
#include "PendenciaInterna.h"

#include "Conferencia.h"
#include "Escrita.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"

#include <QDate>
#include <QUuid>
#include <atomic>

// The attempt rule: which kept outcome stands for the write at hand.
//
// An attempt is one run of the program, one day and one opening of the
// dialog the operator works in (ui::Abertura::atual, or Envio::abertura
// where a caller names one). The operator's retry inside it (the same button
// again after a lost answer) is the same attempt: the outcome kept for it,
// found written, stands, and nothing is sent again. Anything else is a new
// move and a new write, sent under its own token: a new opening of the
// dialog, another dialog, a new day, a new run (every dialog is opened anew
// after a stop). What the start settled was told there, so it never stands
// for a later write. The one move outside every dialog, the sale screen's,
// has no opening: one the start could not tell (the program stopped before
// the operator saw its outcome, and the server did not answer at the start)
// is settled at its record's next move there that same day, which is its
// retry. Equal values alone never make two writes one: the till's closing
// sends the same company and user every evening.
namespace Db {

namespace detalhe {

namespace {
QString execucao()
{
    static const QString e = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return e;
}
std::atomic<int> diasAdiante{0};
} // namespace

QString tentativaAtual(quint64 abertura)
{
    if (abertura == 0) abertura = ui::Abertura::atual();
    return execucao() + QLatin1Char('|') + QDate::currentDate().addDays(diasAdiante).toString(Qt::ISODate) + QLatin1Char('|')
           + QString::number(abertura);
}

bool mesmaTentativa(const Anterior& a, const QVariantMap& enviado, quint64 abertura)
{
    if (a.enviado.isEmpty() || a.enviado != enviado) return false;
    const QStringList antes = a.tentativa.split(QLatin1Char('|'));
    const QStringList agora = tentativaAtual(abertura).split(QLatin1Char('|'));
    if (antes.size() != 3 || antes.at(1) != agora.at(1)) return false;   // another day
    // One an earlier run left (loaded from the journal, Diario.cpp) keeps no
    // run: sent outside every dialog, its retry is the record's next move
    // there that day; any dialog is a new opening since.
    if (antes.at(0).isEmpty()) return antes.at(2) == QLatin1String("0") && agora.at(2) == QLatin1String("0");
    return antes == agora;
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

quint64 AberturaNova() { return ui::Abertura::numeroNovo(); }

void TentativaDiasAdiantar(int dias) { diasAdiante = dias; }

std::optional<Conferencia> JaGravada(const QString& registro, const QVariantMap& enviado, quint64 abertura)
{
    bool contado = false;
    const std::optional<Anterior> a = acertarCalado(registro, &contado);
    if (!a) return std::nullopt;
    // Told at the start, it is over: whatever comes now is a new move.
    if (a->gravada && !contado && mesmaTentativa(*a, enviado, abertura)) {
        ui::Informar(MensagemGravadaAposQueda(a->oQue));
        return Conferencia{true, a->valor};
    }
    // Found written only now, of the same values, by another attempt: the
    // operator, who was never told it, may be typing it again or making a
    // new one. It does not stand for this write, and this write does not go
    // blind: told, nothing sent; the operator's next press sends it. A
    // dialog's set-up writes what it writes at every opening (nobody typed
    // it): the earlier one is told and this one goes.
    if (!contado && a->gravada && a->enviado == enviado && !ui::Abertura::atualPreparando())
        throw AnteriorIgualErro(MensagemAnteriorIgual(a->oQue, a->documento), *a);
    if (!contado) ui::Informar(MensagemAnterior(a->oQue, a->documento, conferenciaDe(*a)));
    return std::nullopt;
}

QString MensagemAnteriorIgual(const QString& oQue, const QString& documento)
{
    return MensagemAnterior(oQue, documento, true).chopped(1)
           + QStringLiteral(", com os mesmos valores: nada foi enviado agora. Se esta for outra gravação, confirme de novo.");
}

} // namespace Db

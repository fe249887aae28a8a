#include "Pendencia.h"
#include "PendenciaInterna.h"

#include "Gravacao.h"
#include "platform/ui/Ui.h"

#include <QDateTime>
#include <QJsonObject>
#include <utility>

// The start's settling of what an earlier run of the program left unknown.
namespace Db {

namespace detalhe {

QString MensagemDevidasNaPartida()
{
    return QStringLiteral("De antes do fechamento do programa, fica(m) para quando o seu registro for aberto de novo, "
                          "que o(s) confere e conclui antes de qualquer outro envio:\n");
}

QString DocumentoNomeado(const QString& oQue, const QString& documento)
{
    QString s = oQue;
    if (!documento.isEmpty()) s += QStringLiteral(", ") + documento;
    if (!s.isEmpty()) s[0] = s[0].toUpper();
    return s;
}

} // namespace detalhe

using namespace detalhe;

int DiarioAcertar()
{
    int restantes = 0;
    // Those only their record's next move settles, each by name: the operator
    // has to open that record (a note owing its cancellation) to have it done.
    QStringList aoProximo;
    QStringList contados;
    QStringList registros;
    QStringList avisos;
    int alheias = 0;
    QStringList bancosAlheios;
    {
        QMutexLocker l(&pendenciaMutex);
        registros = ordemTravada();
        avisos = std::exchange(diario().avisos, {});
        alheias = int(diario().alheias.size());
        for (const QJsonValue& v : std::as_const(diario().alheias)) {
            const QString b = v.toObject().value(QStringLiteral("banco")).toString();
            if (!bancosAlheios.contains(b)) bancosAlheios << b;
        }
    }
    for (const QString& registro : registros) {
        std::optional<Pendente> p;
        {
            QMutexLocker l(&pendenciaMutex);
            // Another thread settling it tells it itself.
            if (emAcerto().count(registro)) continue;
            const auto it = pendentes().find(registro);
            if (it != pendentes().end() && it->second.doDiario) p = it->second.p;
            if (p && (!it->second.semConferencia.isEmpty() || velho(*p))) {
                avisos << (velho(*p) ? MensagemVelha(p->oQue, p->documento) : MensagemSemConferencia(p->oQue, p->documento));
                pendentes().erase(it);
                diarioGravarTravado();
                continue;
            }
            if (!p || p->achada || p->acertarNoProximo) {
                if (p && p->acertarNoProximo && !p->achada) {
                    ++restantes;
                    aoProximo << QStringLiteral("- ") + DocumentoNomeado(p->oQue, p->documento);
                }
                continue;
            }
            emAcerto().insert(registro);
        }
        std::optional<Conferencia> achada;
        bool apagado = false;
        try {
            if (!p->conferir) throw DbError(QString(), {}, {}, true);
            achada = p->conferir();
        } catch (const GravacaoTokenApagado&) {
            apagado = true;
        } catch (const DbError&) {
        }
        QMutexLocker l(&pendenciaMutex);
        emAcerto().erase(registro);
        acertoTerminou().wakeAll();
        if (apagado) {
            // The server answered, but nothing can tell it any more: told once, dropped.
            avisos << mensagemApagado(*p);
            pendentes().erase(registro);
            diarioGravarTravado();
            continue;
        }
        if (!achada) {
            ++restantes;
            continue;
        }
        contados << MensagemAnterior(p->oQue, p->documento, *achada);
        const auto it = pendentes().find(registro);
        if (it == pendentes().end()) continue;
        if (achada->gravada) {
            // Kept for its record's next move (a follow-up, a same write not
            // sent twice), for a week at most.
            it->second.p.achada = achada;
            it->second.quando = QDateTime::currentDateTimeUtc();
        } else {
            // Nothing was written: nothing follows from it once it was told.
            pendentes().erase(it);
        }
        diarioGravarTravado();
    }
    {
        // Settled outcomes whose record never moved again leave after a week.
        QMutexLocker l(&pendenciaMutex);
        const QDateTime limite = QDateTime::currentDateTimeUtc().addDays(-DiarioAcertadasDias);
        bool mudou = false;
        for (auto it = pendentes().begin(); it != pendentes().end();) {
            if (it->second.p.achada && it->second.quando < limite) {
                it = pendentes().erase(it);
                mudou = true;
            } else {
                ++it;
            }
        }
        if (mudou) diarioGravarTravado();
        const QStringList novos = std::exchange(diario().avisos, {});
        avisos << novos;
    }
    QStringList texto;
    if (!contados.isEmpty())
        texto << QStringLiteral("Gravações cujo resultado ficou desconhecido quando o programa foi fechado, "
                                "conferidas no servidor:\n") + contados.join(QLatin1Char('\n'));
    if (restantes > aoProximo.size())
        texto << MensagemAindaDesconhecidasNaPartida(int(restantes - aoProximo.size()));
    if (!aoProximo.isEmpty())
        texto << MensagemDevidasNaPartida() + aoProximo.join(QLatin1Char('\n'));
    if (alheias > 0)
        texto << QStringLiteral("%1 gravação(ões) pendente(s) desta estação é(são) de outro banco de dados (%2): "
                                "foram deixadas como estão, para quando o programa voltar a usar aquele banco.")
                     .arg(alheias)
                     .arg(bancosAlheios.join(QStringLiteral(", ")));
    texto << avisos;
    if (!texto.isEmpty()) ui::Informar(texto.join(QStringLiteral("\n\n")));
    return restantes;
}

QString MensagemAindaDesconhecidasNaPartida(int n)
{
    return QStringLiteral("%1 gravação(ões) de antes do fechamento do programa ainda tem(têm) resultado desconhecido: "
                          "cada uma será conferida no próximo passo do seu registro, antes de qualquer outro envio.")
        .arg(n);
}

namespace {
// "o lançamento, documento 12," as the start's messages name an entry.
QString entradaNome(const QString& oQue, const QString& documento)
{
    return documento.isEmpty() ? oQue : oQue + QStringLiteral(", ") + documento + QLatin1Char(',');
}

// An entry nothing can tell any more, and why: the operator looks at the server.
QString mensagemSemComoConferir(const QString& oQue, const QString& documento, const QString& porque)
{
    return QStringLiteral("O resultado de %1 %2: confira no servidor antes de repetir.").arg(entradaNome(oQue, documento), porque);
}
} // namespace

QString MensagemSemConferencia(const QString& oQue, const QString& documento)
{
    const QString s = entradaNome(oQue, documento);
    return QStringLiteral("O resultado de %1 ficou desconhecido numa versão anterior do programa e não pode mais ser "
                          "conferido por esta: confira no servidor se foi gravado antes de repetir.")
        .arg(s);
}

QString MensagemVelha(const QString& oQue, const QString& documento)
{
    return mensagemSemComoConferir(oQue, documento, QStringLiteral("ficou desconhecido há mais de %1 dias, e o servidor não guarda mais como "
                                                                   "conferi-lo")
                                                        .arg(kGravacaoDias - 1));
}

QString MensagemTokenApagado(const QString& oQue, const QString& documento)
{
    return mensagemSemComoConferir(oQue, documento, QStringLiteral("ficou desconhecido, e o servidor não guarda mais como conferi-lo "
                                                                   "(os registros de conferência das gravações foram apagados "
                                                                   "dele antes do prazo)"));
}

} // namespace Db

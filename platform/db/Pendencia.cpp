#include "Pendencia.h"

#include "Escrita.h"
#include "platform/ui/Ui.h"

#include <QMutex>
#include <QStringList>
#include <map>

namespace Db {

namespace {
QMutex mutex;
std::map<QString, Pendente>& pendentes()
{
    static std::map<QString, Pendente> m;
    return m;
}
}

QString Registro(const QString& tipo, std::initializer_list<QVariant> chave)
{
    QStringList partes{tipo};
    for (const QVariant& v : chave) partes << v.toString();
    return partes.join(QLatin1Char('|'));
}

bool HaPendente(const QString& registro)
{
    QMutexLocker l(&mutex);
    return pendentes().count(registro) > 0;
}

std::optional<Pendente> PendenteLer(const QString& registro)
{
    QMutexLocker l(&mutex);
    const auto it = pendentes().find(registro);
    if (it == pendentes().end()) return std::nullopt;
    return it->second;
}

void PendenteGuardar(const QString& registro, Pendente p)
{
    QMutexLocker l(&mutex);
    pendentes()[registro] = std::move(p);
}

void PendentesLimpar()
{
    QMutexLocker l(&mutex);
    pendentes().clear();
}

QString MensagemAindaDesconhecido(const QString& oQue)
{
    return QStringLiteral("O resultado da última gravação ainda não é conhecido (%1): o servidor não respondeu à "
                          "conferência. Nada foi enviado; tente de novo quando o servidor responder.")
        .arg(oQue);
}

std::optional<Conferencia> PendenteAcertar(const QString& registro)
{
    const std::optional<Pendente> p = PendenteLer(registro);
    if (!p) return std::nullopt;
    Conferencia c;
    try {
        c = p->conferir ? p->conferir() : Conferencia{};
    } catch (const DbError&) {
        throw DbError(MensagemAindaDesconhecido(p->oQue), {}, {}, true);
    }
    if (!p->conferir) throw DbError(MensagemAindaDesconhecido(p->oQue), {}, {}, true);
    {
        QMutexLocker l(&mutex);
        pendentes().erase(registro);
    }
    if (c.gravada) ui::Informar(MensagemGravadaAposQueda(p->oQue));
    return c;
}

Gravacao Gravar(const QString& registro, const QString& oQue, const std::function<QVariant()>& escrever,
                const Conferir& conferir, const QVariantMap& enviado, const QVariantMap& marca)
{
    Gravacao g;
    if (const std::optional<Conferencia> antes = PendenteAcertar(registro); antes && antes->gravada) {
        g.jaGravada = true;
        g.valor = antes->valor;
        return g;
    }
    try {
        g.valor = escrever();
        return g;
    } catch (const DbError& e) {
        if (!e.incerto()) throw;
    }
    g.respostaPerdida = true;
    Conferencia c;
    try {
        if (!conferir) throw DbError(QString(), {}, {}, true);
        c = conferir();
    } catch (const DbError&) {
        PendenteGuardar(registro, Pendente{oQue, enviado, marca, conferir});
        throw DbError(MensagemDesfechoDesconhecido(oQue), {}, {}, true);
    }
    if (!c.gravada) throw DbError(MensagemNadaGravado(oQue));
    ui::Informar(MensagemGravadaAposQueda(oQue));
    g.valor = c.valor;
    return g;
}

} // namespace Db

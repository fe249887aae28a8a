#include "Pendencia.h"

#include "Escrita.h"
#include "platform/ui/Ui.h"

#include <QMutex>
#include <QStringList>
#include <map>
#include <stdexcept>

namespace Db {

namespace {
QMutex mutex;
std::map<QString, Pendente>& pendentes()
{
    static std::map<QString, Pendente> m;
    return m;
}

void esquecer(const QString& registro)
{
    QMutexLocker l(&mutex);
    pendentes().erase(registro);
}

// Settles without telling: the callers tell in their own words.
std::optional<Anterior> acertarCalado(const QString& registro)
{
    const std::optional<Pendente> p = PendenteLer(registro);
    if (!p) return std::nullopt;
    if (!p->conferir) throw DbError(MensagemAindaDesconhecido(p->oQue), {}, {}, true);
    Conferencia c;
    try {
        c = p->conferir();
    } catch (const DbError&) {
        throw DbError(MensagemAindaDesconhecido(p->oQue), {}, {}, true);
    }
    esquecer(registro);
    return Anterior{c.gravada, c.valor, p->enviado, p->oQue, p->documento};
}

bool mesmoEnvio(const QVariantMap& a, const QVariantMap& b) { return !a.isEmpty() && a == b; }
} // namespace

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

QString MensagemAnterior(const QString& oQue, const QString& documento, bool gravada)
{
    QString s = oQue + QStringLiteral(" anterior");
    if (!documento.isEmpty()) s += QStringLiteral(", ") + documento + QLatin1Char(',');
    s += gravada ? QStringLiteral(" foi gravado(a).") : QStringLiteral(" não foi gravado(a).");
    s[0] = s[0].toUpper();
    return s;
}

std::optional<Anterior> Acertar(const QString& registro)
{
    std::optional<Anterior> a = acertarCalado(registro);
    if (a) ui::Informar(MensagemAnterior(a->oQue, a->documento, a->gravada));
    return a;
}

std::optional<Conferencia> JaGravada(const QString& registro, const QVariantMap& enviado)
{
    const std::optional<Anterior> a = acertarCalado(registro);
    if (!a) return std::nullopt;
    if (a->gravada && mesmoEnvio(a->enviado, enviado)) {
        ui::Informar(MensagemGravadaAposQueda(a->oQue));
        return Conferencia{true, a->valor};
    }
    ui::Informar(MensagemAnterior(a->oQue, a->documento, a->gravada));
    return std::nullopt;
}

Gravacao Gravar(const QString& registro, const QString& oQue, const Envio& envio,
                const std::function<QVariant()>& escrever, const ConferirAcima& conferir)
{
    // Without what it sends, an earlier write could be taken for this one.
    if (envio.enviado.isEmpty()) throw std::logic_error("Db::Gravar sem o que é enviado");
    Gravacao g;
    if (const std::optional<Conferencia> antes = JaGravada(registro, envio.enviado)) {
        g.jaGravada = true;
        g.valor = antes->valor;
        return g;
    }
    // Nothing is sent before the mark is read: a mark that cannot be read is a
    // plain refusal, whatever cut the read short.
    QVariantMap marca;
    try {
        if (envio.marcar) marca = envio.marcar();
    } catch (const DbError& e) {
        throw DbError(e.mensagem(), e.sql(), e.codigo(), false);
    }
    try {
        g.valor = escrever();
        return g;
    } catch (const DbError& e) {
        if (!e.incerto()) throw;
    }
    g.respostaPerdida = true;
    Conferir lida;
    if (conferir) lida = [conferir, marca] { return conferir(marca); };
    Conferencia c;
    try {
        if (!lida) throw DbError(QString(), {}, {}, true);
        c = lida();
    } catch (const DbError&) {
        PendenteGuardar(registro, Pendente{oQue, envio.enviado, marca, lida, envio.documento});
        throw DbError(MensagemDesfechoDesconhecido(oQue), {}, {}, true);
    }
    if (!c.gravada) throw DbError(MensagemNadaGravado(oQue));
    ui::Informar(MensagemGravadaAposQueda(oQue));
    g.valor = c.valor;
    return g;
}

} // namespace Db

#include "Pendencia.h"
#include "PendenciaInterna.h"

#include "Gravacao.h"
#include "Escritas.h"
#include "platform/ui/Ui.h"

#include <QDateTime>
#include <stdexcept>
#include <utility>

// The pending outcome of a record, kept process-wide, and its settling.
namespace Db::detalhe {

bool velho(const Pendente& p)
{
    return !p.token.isEmpty() && !p.achada && p.devido.nome.isEmpty() && p.momento.isValid()
           && GravacaoTokenVencido(p.momento);
}

QString mensagemApagado(const Pendente& p)
{
    return velho(p) ? MensagemVelha(p.oQue, p.documento) : MensagemTokenApagado(p.oQue, p.documento);
}

bool semConferencia(const QString& registro)
{
    QMutexLocker l(&pendenciaMutex);
    const auto it = pendentes().find(registro);
    return it != pendentes().end() && !it->second.semConferencia.isEmpty();
}

void esquecer(const QString& registro)
{
    QMutexLocker l(&pendenciaMutex);
    pendentes().erase(registro);
    diarioGravarTravado();
}

// Holds a record while its outcome is read, so the start and a worker
// thread never both read and tell it: the second waits and finds it settled.
class Acerto {
public:
    explicit Acerto(const QString& registro) : registro_(registro)
    {
        QMutexLocker l(&pendenciaMutex);
        while (emAcerto().count(registro_)) acertoTerminou().wait(&pendenciaMutex);
        emAcerto().insert(registro_);
    }
    ~Acerto()
    {
        QMutexLocker l(&pendenciaMutex);
        emAcerto().erase(registro_);
        acertoTerminou().wakeAll();
    }
    Acerto(const Acerto&) = delete;
    Acerto& operator=(const Acerto&) = delete;

private:
    QString registro_;
};

// Settles without telling: the callers tell in their own words. `contado`
// says whether the start already told it.
std::optional<Anterior> acertarCalado(const QString& registro, bool* contado)
{
    const Acerto acerto(registro);
    const std::optional<Pendente> p = PendenteLer(registro);
    if (!p) return std::nullopt;
    if (semConferencia(registro) || velho(*p)) {
        // Nothing can tell it any more: told once, it no longer holds the record.
        ui::Informar(velho(*p) ? MensagemVelha(p->oQue, p->documento) : MensagemSemConferencia(p->oQue, p->documento));
        esquecer(registro);
        return std::nullopt;
    }
    if (contado) *contado = p->achada.has_value();
    Conferencia c;
    if (p->achada) {
        c = *p->achada;
    } else {
        if (!p->conferir) throw DbError(MensagemAindaDesconhecido(p->oQue), {}, {}, true);
        try {
            c = p->conferir();
        } catch (const GravacaoTokenApagado&) {
            // The server answered that its token is gone: as one too old.
            ui::Informar(mensagemApagado(*p));
            esquecer(registro);
            return std::nullopt;
        } catch (const DbError&) {
            throw DbError(MensagemAindaDesconhecido(p->oQue), {}, {}, true);
        }
    }
    esquecer(registro);
    Anterior a{c.gravada, c.valor, c.recusada, c.mensagem, p->enviado, p->oQue, p->documento, p->tentativa};
    return a;
}

} // namespace Db::detalhe

namespace Db {

using namespace detalhe;

QString Registro(const QString& tipo, std::initializer_list<QVariant> chave)
{
    QStringList partes{tipo};
    for (const QVariant& v : chave) partes << v.toString();
    return partes.join(QLatin1Char('|'));
}

bool HaPendente(const QString& registro)
{
    QMutexLocker l(&pendenciaMutex);
    return pendentes().count(registro) > 0;
}

std::optional<Pendente> PendenteLer(const QString& registro)
{
    QMutexLocker l(&pendenciaMutex);
    const auto it = pendentes().find(registro);
    if (it == pendentes().end()) return std::nullopt;
    return it->second.p;
}

void DevidoGuardar(const QString& registro, const QString& oQue, const QVariantMap& enviado, const QString& documento,
                   const Devido& devido)
{
    if (!DevidoDeclarado(devido.nome)) throw std::logic_error("Db::DevidoGuardar com um passo não declarado");
    Pendente p;
    p.oQue = oQue;
    p.enviado = enviado;
    p.documento = documento;
    p.devido = devido;
    p.acertarNoProximo = true;
    p.conferir = conferirDe({}, {}, p.leitura, {}, p.devido);
    PendenteGuardar(registro, std::move(p));
}

void PendenteGuardar(const QString& registro, Pendente p)
{
    QStringList avisos;
    {
        QMutexLocker l(&pendenciaMutex);
        if (!p.conferir) p.conferir = conferirDe(p.token, p.momento, p.leitura, p.marca, p.devido);
        if (p.tentativa.isEmpty()) p.tentativa = tentativaAtual(0);
        guardarTravado(registro, std::move(p));
        diarioGravarTravado();
        // A journal that cannot keep this outcome is told now, while the
        // operator still sees the write; a worker thread leaves it to the start.
        if (telaThread()) avisos = std::exchange(diario().avisos, {});
    }
    if (!avisos.isEmpty()) ui::Avisar(avisos.join(QStringLiteral("\n\n")));
}

void PendentesLimpar()
{
    QMutexLocker l(&pendenciaMutex);
    pendentes().clear();
    diarioGravarTravado();
}

QStringList PendentesRegistros()
{
    QMutexLocker l(&pendenciaMutex);
    QStringList o;
    for (const QString& registro : ordemTravada())
        if (!pendentes().at(registro).p.achada) o << registro;
    return o;
}

QStringList RegistrosGuardados(const QString& tipo, const QVariant& valor)
{
    QMutexLocker l(&pendenciaMutex);
    const QString v = valor.toString();
    QStringList o;
    for (const QString& registro : ordemTravada()) {
        const QStringList partes = registro.split(QLatin1Char('|'));
        if ((partes.front() == tipo || partes.front().startsWith(tipo + QLatin1Char('.'))) && partes.mid(1).contains(v))
            o << registro;
    }
    return o;
}
} // namespace Db

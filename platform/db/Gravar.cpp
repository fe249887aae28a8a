#include "Pendencia.h"
#include "PendenciaInterna.h"

#include "Conferencia.h"
#include "Escrita.h"
#include "Escritas.h"
#include "Gravacao.h"
#include "platform/ui/Ui.h"

#include <QDateTime>
#include <QScopeGuard>
#include <stdexcept>

// A write under the rule, and the settling of a record's earlier write before it.
namespace Db {

using namespace detalhe;

namespace {
thread_local bool antesDoEnvio = false;
} // namespace

bool AntesDoEnvio() { return antesDoEnvio; }

QString MensagemRepetivelPerdida(const QString& oQue)
{
    return QStringLiteral("Não se sabe se %1 chegou ao servidor (a resposta dele se perdeu); vai de novo na próxima vez.").arg(oQue);
}

QString MensagemNadaMudou(const QString& oQue)
{
    QString s = oQue + QStringLiteral(" já está assim no servidor: nada foi alterado.");
    if (!s.isEmpty()) s[0] = s[0].toUpper();
    return s;
}

QString MensagemAindaDesconhecido(const QString& oQue)
{
    return QStringLiteral("O resultado da última gravação ainda não é conhecido (%1): o servidor não respondeu à "
                          "conferência. Nada foi enviado; tente de novo quando o servidor responder.")
        .arg(oQue);
}

QString MensagemAnterior(const QString& oQue, const QString& documento, const Conferencia& c)
{
    QString s = oQue + QStringLiteral(" anterior");
    if (!documento.isEmpty()) s += QStringLiteral(", ") + documento + QLatin1Char(',');
    if (c.recusada)
        s += c.mensagem.isEmpty() ? QStringLiteral(" foi recusado(a) pelo servidor: nada dele(a) foi gravado.")
                                  : QStringLiteral(" foi recusado(a) pelo servidor: ") + c.mensagem;
    else
        s += c.gravada ? QStringLiteral(" foi gravado(a).") : QStringLiteral(" não foi gravado(a).");
    s[0] = s[0].toUpper();
    return s;
}

QString MensagemRecusa(const QString& oQue, const QString& palavras, bool perdida)
{
    if (!perdida) return palavras.isEmpty() ? QStringLiteral("O servidor recusou %1.").arg(oQue) : palavras;
    if (palavras.isEmpty())
        return QStringLiteral("O servidor recusou %1; a mensagem dele se perdeu com a resposta.").arg(oQue);
    return QStringLiteral("A resposta do servidor se perdeu, mas a conferência mostra que ele recusou %1: %2").arg(oQue, palavras);
}

std::optional<Anterior> Acertar(const QString& registro)
{
    bool contado = false;
    std::optional<Anterior> a = acertarCalado(registro, &contado);
    if (a && !contado) ui::Informar(MensagemAnterior(a->oQue, a->documento, conferenciaDe(*a)));
    return a;
}

std::optional<Anterior> AcertarNaoDito(const QString& registro)
{
    bool contado = false;
    std::optional<Anterior> a = acertarCalado(registro, &contado);
    if (!a || contado) return std::nullopt;
    ui::Informar(MensagemAnterior(a->oQue, a->documento, conferenciaDe(*a)));
    return a;
}

Gravacao Gravar(const QString& registro, const QString& oQue, const Envio& envio,
                const std::function<QVariant()>& escrever, const Leitura& leitura)
{
    if (envio.enviado.isEmpty()) throw std::logic_error("Db::Gravar sem o que é enviado");
    for (const Linha& l : leitura.linhas) {
        QVariantMap p;
        ConferenciaSql(l, {}, &p);   // a malformed row is a fault of the code, found before anything is sent
    }
    Gravacao g;
    // A write harmless to repeat settles nothing before it: an earlier write
    // of the record stays for the move that waits on it, and the repeat is
    // never told of it.
    if (const std::optional<Conferencia> antes =
            envio.repetivel ? std::nullopt : JaGravada(registro, envio.enviado, envio.abertura)) {
        g.jaGravada = true;
        g.valor = antes->valor;
        return g;
    }
    // A write whose outcome could not be known is not sent.
    if (!GravacaoTabelaDisponivel()) throw DbError(MensagemGravacaoSemTabela());
    if (envio.repetivel) {
        // Nothing to settle after it either: a refusal is the caller's as it came, a
        // lost answer is told as such and left to the next repeat.
        const EscopoGravar semToken;
        try {
            g.valor = escrever();
        } catch (const DbError& e) {
            if (!e.incerto()) throw;
            throw DbError(MensagemRepetivelPerdida(oQue), e.sql(), e.codigo(), true);
        }
        return g;
    }
    // The mark, and the rows as they stand, before anything is sent: a read
    // that fails is a plain refusal.
    QVariantMap marca;
    bool jaComoEnviado = false;
    try {
        // A new row's mark is the caller's (Db::MarcaNumero): what the screen
        // shows of it after a settle is read above it.
        if (envio.marcar) marca = envio.marcar();
        if (leitura.lerAntes && leitura.soLinhasExistentes()) {
            jaComoEnviado = true;
            for (const Linha& l : leitura.linhas)
                if (!ConferirLinha(l, marca).gravada) {
                    jaComoEnviado = false;
                    break;
                }
        }
    } catch (const DbError& e) {
        throw DbError(e.mensagem(), e.sql(), e.codigo(), false);
    }
    if (jaComoEnviado && leitura.alemDasLinhas.isEmpty()) {
        ui::Informar(MensagemNadaMudou(oQue));
        g.nadaMudou = true;
        return g;
    }
    // A new attempt, a new token: a retry after "not written" never shares one.
    const QString token = GravacaoNovoToken();
    const QDateTime momento = QDateTime::currentDateTime();
    bool semToken = false;
    // The journal holds the write before its batch goes, until its answer is known.
    Pendente pendente{oQue, envio.enviado, marca, {}, envio.documento, leitura, envio.acertarNoProximo, {}, token, momento, {}};
    pendente.tentativa = tentativaAtual(envio.abertura);
    const Voo voo(registro, pendente);
    if (envio.aoEnviar) {
        antesDoEnvio = true;
        const auto fim = qScopeGuard([] { antesDoEnvio = false; });
        envio.aoEnviar(token);
    }
    // Everything after this point ends written, unknown, or known not
    // written; only the last takes back what aoEnviar kept.
    const auto enviar = [&]() -> Gravacao {
        try {
            // A write that makes a new row keeps its number with its token (checked in the tests).
            const EscopoGravar escopo(token, envio.valor, envio.veredito.recusaSql, envio.veredito.mensagemSql,
                                      !leitura.vazia() && !leitura.soLinhasExistentes());
            try {
                g.valor = escrever();
            } catch (const DbError&) {
                semToken = escopo.semToken();
                throw;
            }
            return g;
        } catch (const DbError& e) {
            QString palavras;
            if (!semToken && GravacaoRecusa(e, &palavras)) throw DbError(MensagemRecusa(oQue, palavras, false), e.sql(), e.codigo());
            if (!e.incerto()) throw;
        }
        g.respostaPerdida = true;
        // A write that went without its token: the token cannot tell it, and
        // "not written" could be false. Unknown, and nothing to settle it by: the
        // next press sends again, so the message must not promise a check.
        if (semToken) throw DbError(MensagemDesfechoSemConferencia(oQue), {}, {}, true);
        Conferencia c;
        try {
            c = GravacaoConferir(token, momento);
        } catch (const GravacaoTokenApagado&) {
            // The server lost the token at once: no later check can tell it, so
            // nothing is kept to settle; the operator checks first.
            throw DbError(MensagemDesfechoSemConferencia(oQue), {}, {}, true);
        } catch (const DbError&) {
            pendente.conferir = conferirDe(token, momento, leitura, marca);
            PendenteGuardar(registro, std::move(pendente));
            throw DbError(MensagemDesfechoDesconhecido(oQue), {}, {}, true);
        }
        if (c.recusada) throw DbError(MensagemRecusa(oQue, c.mensagem, true), {}, QStringLiteral("59001"));
        if (!c.gravada) throw DbError(MensagemNadaGravado(oQue));
        ui::Informar(MensagemGravadaAposQueda(oQue));
        g.valor = c.valor;
        return g;
    };
    try {
        return enviar();
    } catch (const DbError& e) {
        if (!e.incerto() && envio.aoNaoGravar) envio.aoNaoGravar();
        throw;
    }
}


} // namespace Db

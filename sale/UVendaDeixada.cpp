/*
 * Keeps, settles and offers the sales this screen left open when the program stopped. An opening
 * is first kept under its token (VendaDeixadaAberturaLevar) and then under the sale number
 * (VendaDeixadaGuardar), so a step with no PEDIDO means an opening whose number is still unknown.
 * At the counter's opening, VendasDeixadasOferecer walks the company's steps: deixadaOferecer
 * reads each sale on the server and then drops it, continues it, or sends the cancel through
 * deixadaCancelar. That cancel uses VendaCancelamentoLote, the same batch the close sends.
 */
#include "UVendaDeixada.h"

#include "UItemEdicao.h"
#include "UVendaEscritas.h"
#include "UVendaEstado.h"
#include "UVendaItens.h"
#include "UVendaVida.h"
#include "core/PassosDevidos.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "core/VendaAberta.h"
#include "platform/db/DbError.h"
#include "platform/db/Pendencia.h"
#include "platform/ui/Ui.h"

namespace {

const QString kDxEmpresa = QStringLiteral("EMPCODIGO");
const QString kDxPedido = QStringLiteral("PEDIDO");
const QString kDxToken = QStringLiteral("TOKEN");
const QString kDxUsuario = QStringLiteral("USUCOD");
const QString kDxCriada = QStringLiteral("CRIADA");
const QString kDxReaberta = QStringLiteral("REABERTA");
const QString kDxTipo = QStringLiteral("TIPO");
const QString kDxTipoNome = QStringLiteral("TIPSAIDNOME");
const QString kDxProxima = QStringLiteral("Ela será consultada de novo na próxima abertura do balcão.");

// Normalises a number for keys and SQL: " 015 " gives "15", and text that is not a number gives
// "0".
QString deixadaNumero(const QString& pedido) { return QString::number(pedido.trimmed().toLongLong()); }
QString deixadaRegistro(int empresa, const QString& pedido) { return Db::Registro(kPassoDeixada, {empresa, deixadaNumero(pedido)}); }
QString deixadaAberturaRegistro(int empresa, const QString& token)
{
    // Keyed by the token rather than a number, so it can be kept before the server answers.
    return Db::Registro(kPassoDeixada, {empresa, QStringLiteral("abertura"), token});
}
QString deixadaNome(const QString& pedido) { return QStringLiteral("A venda nº ") + deixadaNumero(pedido); }

// Surcharge and discount are not kept in the step; deixadaCancelar takes them from the server's
// current reading.
VendaCancelamento deixadaCancelamento(const QVariantMap& d)
{
    VendaCancelamento c;
    c.empresa = d.value(kDxEmpresa).toInt();
    c.pedido = deixadaNumero(d.value(kDxPedido).toString());
    c.criadaAqui = d.value(kDxCriada).toBool();
    c.reaberta = d.value(kDxReaberta).toBool();
    c.usuario = d.value(kDxUsuario).toInt();
    c.tipoOriginal = d.value(kDxTipo).toString();
    return c;
}

// The opening stopped before its answer: its token says whether it made a
// sale, and which (the journal still holding it settles it, told once). The
// step is then kept under that number. Nullopt: nothing to offer now (no sale
// made, or the server could not tell: told).
std::optional<PassosDevidos::Passo> deixadaNumeroAcertar(const PassosDevidos::Passo& p)
{
    const int empresa = p.dados.value(kDxEmpresa).toInt();
    const PassosDevidos::Desfecho fim = PassosDevidos::NumeroLer(p, kDxToken, VendaInicioRegistro(empresa, p.dados.value(kDxUsuario).toInt()),
                                                                 QStringLiteral("A abertura de uma venda"));
    switch (fim.estado) {
    case PassosDevidos::Desfecho::Desconhecida:
        ui::Erro(fim.texto(QStringLiteral("Se ela abriu uma venda, a venda será oferecida na próxima abertura do balcão.")));
        return std::nullopt;
    case PassosDevidos::Desfecho::Velha:
        ui::Informar(fim.texto(QStringLiteral("Confira na pesquisa de vendas se ela ficou aberta.")));
        return std::nullopt;
    case PassosDevidos::Desfecho::NaoGravada: return std::nullopt;
    case PassosDevidos::Desfecho::Gravada: break;
    }
    // A recorded outcome with no positive number made no sale to offer.
    if (fim.valor.toLongLong() <= 0) return std::nullopt;
    PassosDevidos::Passo n =
        PassosDevidos::Numerado(p, deixadaRegistro(empresa, fim.valor.toString()), {{kDxPedido, fim.valor.toLongLong()}}, kDxToken);
    // If the step cannot be moved under the number, it keeps its token key, so a later Remover
    // still deletes the stored step.
    if (!PassosDevidos::Numerar(p, n)) n.registro = p.registro;
    return n;
}

// The cancel the close owed, as the close sends it, with its own write.
void deixadaCancelar(const PassosDevidos::Passo& p, const VendaServidor& v)
{
    VendaCancelamento c = deixadaCancelamento(p.dados);
    // The values the server holds now, so a picked sale is given back with its current surcharge
    // and discount.
    c.juros = v.juros;
    c.desconto = v.desconto;
    const QString venda = deixadaNome(c.pedido);
    const QStringList lote = VendaCancelamentoLote(c);
    try {
        VendaGravar(c.empresa, c.pedido,
                    VendaEnvio{kVendaCancelamento, QStringLiteral("o cancelamento da venda nº ") + c.pedido,
                               {{QStringLiteral("lote"), lote.join(QLatin1Char('\n'))}}, QString(), {}},
                    [&lote]() -> QVariant {
                        // The batch runs as one transaction, so the status and the cancel stand or
                        // fall together.
                        DM1->Executar(lote);
                        return {};
                    },
                    Db::Leitura{});
    } catch (const ui::Abort&) {
        // The sale's condition refused it (told): the next opening reads it again.
        return;
    } catch (const DbError& e) {
        // An uncertain outcome keeps the step; the next opening reads the sale again and finds it
        // cancelled or still open.
        if (e.incerto()) ui::Erro(e.mensagem().trimmed() + QLatin1Char('\r') + kDxProxima);
        else
            ui::Erro(QStringLiteral("%1 não foi cancelada: %2\rEla continua aberta no servidor e será oferecida de novo na próxima abertura do balcão.")
                         .arg(venda, e.mensagem().trimmed()));
        return;
    }
    // The step is removed only once the cancel is known to be written; every failure path above
    // returns first.
    PassosDevidos::Remover(kPassoDeixada, p.registro);
    ui::Informar(venda + QStringLiteral(" foi cancelada."));
}

// One sale left: read, told, continued or cancelled. True when it is the
// screen's open sale now.
bool deixadaOferecer(PassosDevidos::Passo p, const std::function<bool(int)>& continuar)
{
    // No positive PEDIDO means the step is still keyed by the opening's token, and the sale number
    // must be read from it first.
    if (p.dados.value(kDxPedido).toLongLong() <= 0) {
        const std::optional<PassosDevidos::Passo> n = deixadaNumeroAcertar(p);
        if (!n) return false;
        p = *n;
    }
    const int empresa = p.dados.value(kDxEmpresa).toInt();
    const QString pedido = deixadaNumero(p.dados.value(kDxPedido).toString());
    // Left default when the read throws, but it is never used in that case because the catch
    // returns.
    VendaServidor v;
    try {
        // What the server holds now (a write of the sale left unknown is
        // settled by the move the operator chooses, before it sends).
        v = VendaServidorLer(pedido, empresa);
    } catch (const DbError& e) {
        ui::Erro(QStringLiteral("Não foi possível consultar %1, que ficou aberta quando o programa parou: %2\r")
                     .arg(deixadaNome(pedido).toLower(), e.mensagem().trimmed())
                 + kDxProxima);
        return false;
    }
    // Finished, cancelled, given back or gone since: nothing is owed.
    if (!v.existe || v.cancelada || v.status != u"A") {
        PassosDevidos::Remover(kPassoDeixada, p.registro);
        return false;
    }
    if (ui::Confirmar(VendaDeixadaPergunta(pedido))) {
        // If the operator continues but the pick fails, the step stays and is offered at the next
        // opening.
        if (!continuar || !continuar(pedido.toInt())) return false;
        // Continued, a sale made here is still one: its close cancels it, as
        // it would have before the stop, rather than keeping it as a picked one.
        const VendaCancelamento c = deixadaCancelamento(p.dados);
        // The pick marks the sale as a picked one, so these flags are set again and the step is
        // rekept, keeping its close as a cancel of a sale made here.
        if (c.criadaAqui) {
            Itens.VendaCriadaAqui = true;
            Venda.VendaReaberta = false;
            VendaDeixadaGuardar(c, Venda.Tipo.VendaTipoNome);
        }
        return true;
    }
    deixadaCancelar(p, v);
    return false;
}

} // namespace

// Builds the batch, e.g. pedido " 15", empresa 2, made here: "UPDATE SAIDA SET VENDSTAT='S' WHERE
// PEDIDO=15 AND EMPCODIGO=2", then "EXEC VENDA_CANCELAR 15,2", inside XACT_ABORT and one
// transaction.
QStringList VendaCancelamentoLote(const VendaCancelamento& c)
{
    const QString pedido = deixadaNumero(c.pedido);
    const QString empresa = QString::number(c.empresa);
    QStringList lote{QStringLiteral("SET XACT_ABORT ON"), QStringLiteral("BEGIN TRANSACTION"),
                     QStringLiteral("UPDATE SAIDA SET VENDSTAT='S' WHERE PEDIDO=") + pedido + QStringLiteral(" AND EMPCODIGO=") + empresa};
    if (c.criadaAqui) lote << QStringLiteral("EXEC VENDA_CANCELAR ") + pedido + QLatin1Char(',') + empresa;
    // Both flags can be set, and each adds its own EXEC. tipoOriginal is sent as a number, and
    // non-numeric text becomes 0.
    if (c.reaberta)
        lote << QStringLiteral("EXEC VENDA_ATUALIZA_PROD ") + empresa + QLatin1Char(',') + pedido + QLatin1Char(',')
                    + QString::number(c.usuario) + QLatin1Char(',') + QString::number(c.tipoOriginal.trimmed().toLongLong())
                    + QLatin1Char(',') + ValorSqlFormatar(c.juros) + QLatin1Char(',') + ValorSqlFormatar(c.desconto)
                    + QStringLiteral(",'',''");
    lote << QStringLiteral("COMMIT TRANSACTION");
    return lote;
}

// The step carries no PEDIDO, which is how deixadaOferecer later tells that the number must be
// read from the token.
void VendaDeixadaAberturaLevar(Db::Envio& envio, int empresa, int usuario, QString* token)
{
    PassosDevidos::Levar(
        envio,
        [empresa, usuario](const QString& t) {
            QVariantMap d{{kDxEmpresa, empresa}, {kDxUsuario, usuario}, {kDxCriada, true}, {kDxReaberta, false}};
            PassosDevidos::TokenAnotar(d, kDxToken, t);
            return PassosDevidos::Passo{kPassoDeixada, deixadaAberturaRegistro(empresa, t), d};
        },
        token);
}

void VendaDeixadaAberturaSoltar(int empresa, const QString& token)
{
    // An empty token means no opening step was kept, so there is nothing to remove.
    if (!token.isEmpty()) PassosDevidos::Remover(kPassoDeixada, deixadaAberturaRegistro(empresa, token));
}

void VendaDeixadaGuardar(const VendaCancelamento& c, const QString& tipoNome, const QString& token)
{
    const QVariantMap d{{kDxEmpresa, c.empresa},       {kDxPedido, deixadaNumero(c.pedido).toLongLong()}, {kDxUsuario, c.usuario},
                        {kDxCriada, c.criadaAqui},     {kDxReaberta, c.reaberta},
                        {kDxTipo, c.tipoOriginal},     {kDxTipoNome, tipoNome}};
    // Keyed by company and number, so a second keep of the same sale replaces the step instead of
    // adding one.
    const PassosDevidos::Passo numerado{kPassoDeixada, deixadaRegistro(c.empresa, c.pedido), d};
    // Not kept, the opening's step still names the sale through its token.
    if (token.isEmpty()) PassosDevidos::Guardar(numerado);
    else PassosDevidos::Numerar({kPassoDeixada, deixadaAberturaRegistro(c.empresa, token), {}}, numerado);
}

void VendaDeixadaRemover(int empresa, const QString& pedido)
{
    // A number that normalises to 0 or less was never kept under a number key.
    if (deixadaNumero(pedido).toLongLong() > 0) PassosDevidos::Remover(kPassoDeixada, deixadaRegistro(empresa, pedido));
}

bool VendaDeixadaHa(int empresa, const QString& pedido)
{
    return PassosDevidos::Ler(kPassoDeixada, deixadaRegistro(empresa, pedido)).has_value();
}

QString VendaDeixadaPergunta(const QString& pedido)
{
    return QStringLiteral("%1 ficou aberta quando o programa foi fechado sem terminá-la.\rDeseja continuar esta venda?").arg(deixadaNome(pedido));
}

// Only steps of this company are offered. The loop stops at the first sale that becomes the
// screen's open sale; the rest wait for the next opening.
void VendasDeixadasOferecer(int empresa, const std::function<bool(int pedido)>& continuar)
{
    for (const PassosDevidos::Passo& p : PassosDevidos::Listar(kPassoDeixada))
        if (p.dados.value(kDxEmpresa).toInt() == empresa && deixadaOferecer(p, continuar)) return;
}

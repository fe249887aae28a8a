/*
 * Tracks the state of the sale on the screen and gates each way into it through a fixed
 * state-by-entry table. Vida holds the state together with the order number it belongs to, so
 * VidaEstado ignores a state left by another sale. VidaMover sets the state, and VidaEntrar asks
 * the table and tells the operator why a way is refused. For a finished sale, VendaServidorLer
 * reads the server's marks, PassoDevido picks the step still owed, and VidaServidorAplicar moves
 * the screen to Pendente with the workstation's owed-step record. PassoCondicao and PassoEscrever
 * surround a step's writes with a server-side check whose marked error PassoRecusa extracts.
 */
#include "UVendaVida.h"

#include "UVendaEscritas.h"
#include "UVendaEstado.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/PassosDevidos.h"
#include "core/UEmpresa.h"
#include "platform/db/Condicao.h"
#include "platform/db/Pendencia.h"
#include "platform/ui/Ui.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>

// Screen state, put back to its defaults by VidaReiniciar or by VidaMover(Nenhuma).
VidaVendaEstado Vida;
// Starts as concluded. While concluido is false, VidaEntrar refuses every entry but Fechar and
// Limpar and shows falha.
BalcaoInicio Balcao;

void VidaReiniciar() { Vida = VidaVendaEstado{}; }

namespace {

using P = Permissao;
// These must equal the counts of EstadoVenda and EntradaVenda, since VidaPermissao indexes the
// table by their underlying values.
constexpr int kEstados = 7;
constexpr int kEntradas = 12;

// Rows: EstadoVenda; columns: EntradaVenda in declaration order.
// item pay F9 F10i F10f F11 refresh pick deliver close reset remove
constexpr std::array<std::array<Permissao, kEntradas>, kEstados> kTabela{{
    /* Nenhuma     */ {P::Sim, P::Sim, P::Sim, P::Sim, P::Sim, P::Sim, P::Sim, P::Sim, P::Sim, P::Sim, P::Sim, P::Sim},
    /* Aberta      */ {P::Sim, P::Sim, P::Sim, P::Sim, P::Sim, P::Sim, P::Sim, P::Sim, P::Sim, P::Sim, P::Sim, P::Sim},
    /* Verificada  */ {P::Sim, P::Sim, P::Sim, P::Sim, P::Sim, P::Sim, P::Sim, P::Sim, P::Sim, P::Sim, P::Sim, P::Sim},
    /* Liberada    */ {P::Sim, P::Sim, P::Sim, P::Sim, P::Sim, P::Sim, P::Sim, P::Sim, P::Sim, P::Sim, P::Sim, P::Sim},
    /* Finalizando */ {P::Nao, P::Nao, P::Nao, P::Nao, P::Conferir, P::Conferir, P::Nao, P::Nao, P::Nao, P::Perguntar, P::Nao, P::Nao},
    /* Pendente    */ {P::Nao, P::Nao, P::Nao, P::Nao, P::Passo, P::Nao, P::Conferir, P::Deixar, P::Nao, P::Perguntar, P::Nao, P::Nao},
    /* Concluida   */ {P::Nao, P::Nao, P::Nao, P::Nao, P::Nao, P::Nao, P::Nao, P::Nao, P::Nao, P::Sim, P::Sim, P::Nao},
}};

// The name the operator sees: type name VENDA with order 15 gives "VENDA Nº 15". The number is
// Vida's, not the session's.
QString vendaNome() { return Venda.Tipo.VendaTipoNome + QStringLiteral(" Nº ") + Vida.pedido; }

} // namespace

// Cells are indexed in enum order: Pendente with Finalizar gives Passo, and Concluida with Limpar
// gives Sim.
Permissao VidaPermissao(EstadoVenda estado, EntradaVenda entrada) { return kTabela[size_t(estado)][size_t(entrada)]; }

EstadoVenda VidaEstado()
{
    // With no recorded state, the screen's open flag decides between Aberta and Nenhuma.
    // Verificada and Liberada come only from VidaMover.
    if (Vida.estado == EstadoVenda::Nenhuma) return Venda.VendaAberta ? EstadoVenda::Aberta : EstadoVenda::Nenhuma;
    // A state left by another sale than the one on the screen is no state of it.
    if (Vida.pedido != Sessao.VendaPedido.trimmed()) return Venda.VendaAberta ? EstadoVenda::Aberta : EstadoVenda::Nenhuma;
    return Vida.estado;
}

bool VidaFinalizada()
{
    const EstadoVenda e = VidaEstado();
    // Finalizando counts as finished: its outcome is unknown, so editing and cancelling are held
    // back as if it had gone through.
    return e == EstadoVenda::Finalizando || e == EstadoVenda::Pendente || e == EstadoVenda::Concluida;
}

void VidaMover(EstadoVenda estado, PassoFinal passo)
{
    // Nenhuma is not recorded; it clears everything, including pedido and caixaAntes.
    if (estado == EstadoVenda::Nenhuma) {
        VidaReiniciar();
        return;
    }
    // The number is trimmed the same way VidaEstado compares it, so padding in the session number
    // does not detach the state.
    const QString pedido = Sessao.VendaPedido.trimmed();
    // The mark of the finishing belongs to its sale.
    if (pedido != Vida.pedido) Vida.caixaAntes = 0;
    Vida.estado = estado;
    Vida.pedido = pedido;
    // A step is kept only for Pendente. Moving to Finalizando with Cupom, for example, stores
    // Nenhum.
    Vida.passo = estado == EstadoVenda::Pendente ? passo : PassoFinal::Nenhum;
}

QString PassoNome(PassoFinal passo)
{
    switch (passo) {
    case PassoFinal::Titulos: return QStringLiteral("os títulos a receber");
    case PassoFinal::Cupom: return QStringLiteral("o cupom fiscal");
    case PassoFinal::Nenhum: break;
    }
    // Nenhum gives empty text.
    return {};
}

QString VidaPendenteMensagem()
{
    // Finalizando asks the operator to query the server. Every other state names the owed step,
    // with iniciar for the coupon and gerar otherwise.
    if (VidaEstado() == EstadoVenda::Finalizando)
        return QStringLiteral("Não se sabe ainda se %1 foi finalizada.\rTecle F10 para consultar o servidor.").arg(vendaNome());
    return QStringLiteral("%1 foi finalizada, mas falta %2 %3.\rTecle F10 para concluí-la.")
        .arg(vendaNome(), Vida.passo == PassoFinal::Cupom ? QStringLiteral("iniciar") : QStringLiteral("gerar"),
             PassoNome(Vida.passo));
}

QString VidaEstadoTexto()
{
    // Nenhuma and Aberta fall to default and give empty text.
    switch (VidaEstado()) {
    case EstadoVenda::Verificada: return QStringLiteral("verificada");
    case EstadoVenda::Liberada: return QStringLiteral("liberada");
    case EstadoVenda::Finalizando: return QStringLiteral("finalização sem resposta");
    case EstadoVenda::Pendente: return QStringLiteral("finalizada, falta ") + PassoNome(Vida.passo);
    case EstadoVenda::Concluida: return QStringLiteral("concluída");
    default: return {};
    }
}

bool VidaEntrar(EntradaVenda entrada)
{
    // The start-up resets the screen itself, and a closed counter may close.
    if (!Balcao.concluido && entrada != EntradaVenda::Fechar && entrada != EntradaVenda::Limpar) {
        // The start-up's failure text is shown with the way to retry.
        ui::Informar(QStringLiteral("O início do balcão não foi concluído: %1\rTecle F5 para tentar de novo.").arg(Balcao.falha));
        return false;
    }
    const EstadoVenda estado = VidaEstado();
    // Any cell other than Nao lets the caller in. Acting on Conferir, Passo, Deixar or Perguntar
    // is left to the caller.
    if (VidaPermissao(estado, entrada) != Permissao::Nao) return true;
    // Nothing to tell where no sale is on the screen or the sale is done.
    if (estado == EstadoVenda::Nenhuma || estado == EstadoVenda::Concluida || estado == EstadoVenda::Aberta) return false;
    // Only Finalizando and Pendente get here, since the Verificada and Liberada rows are all Sim.
    // A cancel gets its own message; every other refused way gets the pending message.
    if (entrada == EntradaVenda::Cancelar) {
        ui::Informar(QStringLiteral("%1 já foi finalizada e não pode ser cancelada.\rTecle F10 para concluí-la.").arg(vendaNome()));
        return false;
    }
    ui::Informar(VidaPendenteMensagem());
    return false;
}

namespace {
// Normalises the number through an integer, so " 0015 " becomes "15" and text that is not a number
// becomes "0".
QString pedidoNumero(const QString& pedido) { return QString::number(pedido.trimmed().toLongLong()); }
// The workstation key of a sale's owed steps. Because the number is normalised, padded and
// unpadded numbers find the same entry.
QString devidaRegistro(int empresa, const QString& pedido) { return Db::Registro(kPassoVenda, {empresa, pedidoNumero(pedido)}); }
// Any step other than Cupom is stored as titulos, and devidaDe reads it back the same way, so
// Nenhum returns as Titulos.
QString passoTexto(PassoFinal p) { return p == PassoFinal::Cupom ? QStringLiteral("cupom") : QStringLiteral("titulos"); }

VendaDevida devidaDe(const PassosDevidos::Passo& p)
{
    const QVariantMap& d = p.dados;
    VendaDevida v;
    v.empresa = d.value(QStringLiteral("EMPCODIGO")).toInt();
    v.pedido = pedidoNumero(d.value(QStringLiteral("PEDIDO")).toString());
    v.tipoNome = d.value(QStringLiteral("TIPSAIDNOME")).toString();
    v.vendedor = d.value(QStringLiteral("VENDEDOR")).toLongLong();
    v.caixaAntes = d.value(QStringLiteral("CAIXA")).toInt();
    v.passo = d.value(QStringLiteral("PASSO")).toString() == u"cupom" ? PassoFinal::Cupom : PassoFinal::Titulos;
    return v;
}
} // namespace

QString CupomRegistro(int empresa, const QString& pedido) { return Db::Registro(QStringLiteral("venda.cupom"), {empresa, pedidoNumero(pedido)}); }
QString TitulosRegistro(int empresa, const QString& pedido) { return Db::Registro(QStringLiteral("venda.titulos"), {empresa, pedidoNumero(pedido)}); }

void VendaDevidaGuardar(const VendaDevida& d)
{
    // The order is stored as an integer, while the key uses its normalised text.
    PassosDevidos::Guardar({kPassoVenda, devidaRegistro(d.empresa, d.pedido),
                            {{QStringLiteral("EMPCODIGO"), d.empresa},
                             {QStringLiteral("PEDIDO"), pedidoNumero(d.pedido).toLongLong()},
                             {QStringLiteral("TIPSAIDNOME"), d.tipoNome},
                             {QStringLiteral("VENDEDOR"), d.vendedor},
                             {QStringLiteral("CAIXA"), d.caixaAntes},
                             {QStringLiteral("PASSO"), passoTexto(d.passo)}}});
}

std::optional<VendaDevida> VendaDevidaLer(int empresa, const QString& pedido)
{
    // An absent entry gives nullopt. PassoDevido takes a present one as this workstation's word
    // that a coupon is owed.
    const std::optional<PassosDevidos::Passo> p = PassosDevidos::Ler(kPassoVenda, devidaRegistro(empresa, pedido));
    if (!p) return std::nullopt;
    return devidaDe(*p);
}

void VendaDevidaRemover(int empresa, const QString& pedido) { PassosDevidos::Remover(kPassoVenda, devidaRegistro(empresa, pedido)); }

std::vector<VendaDevida> VendasDevidas(int empresa)
{
    std::vector<VendaDevida> r;
    // Every stored entry is listed and only the given company's are kept, in the order
    // PassosDevidos::Listar returns them.
    for (const PassosDevidos::Passo& p : PassosDevidos::Listar(kPassoVenda))
        if (const VendaDevida d = devidaDe(p); d.empresa == empresa) r.push_back(d);
    return r;
}

bool VendaCancelamentoPendente(int empresa, const QString& pedido)
{
    // Compares the kind of the sale's write with an unknown outcome against the cancel kind; any
    // other kind gives false.
    return VendaPendenteEscrita(empresa, pedido) == kVendaCancelamento;
}

VendaServidor VendaServidorLer(const QString& pedido, int empresa)
{
    const QString p = pedidoNumero(pedido);
    // A negative company means the session's, matching the header's default of -1.
    const QString e = QString::number(empresa < 0 ? Sessao.EmpresaCodigo : empresa);
    // TOTAL is products + freight charged + services + surcharge - (added discount + VALHAVER),
    // e.g. 100+10+0+5-(8+2) = 105. Both OUTER APPLYs keep the sale row even with no receipt or no
    // instalments; CX takes the newest live receipt.
    SqlQuery& q = DM1->Abrir(QStringList{
        QStringLiteral("Select S.VENDSTAT,S.CANCELADO,S.ENVFIN,S.FATSN,S.CLIECODIGO,S.VALJURO,S.VALDESCADI,T.GERVEND,CX.CODIGO CAIXA,CX.EMPCOD CAIXAEMP,"),
        QStringLiteral("((S.SAIDVALPROD+S.VALFRETCOB+S.TOTSERV+S.VALJURO)-(S.VALDESCADI+S.VALHAVER)) TOTAL,PS.PARCELAS,PS.PARCVAL"),
        QStringLiteral("From SAIDA S left join TIPO_SAIDA T on T.TIPSAID=S.SAIDTIP"),
        QStringLiteral("outer apply (Select top 1 CP.CODIGO,CP.EMPCOD From CAIXA_RECEB_PEDIDO CP Where CP.CODVEN=S.PEDIDO and "
                       "CP.EMPVEN=S.EMPCODIGO and CP.CANCELADO='N' order by CP.CODIGO desc) CX"),
        QStringLiteral("outer apply (Select count(*) PARCELAS,isnull(sum(P.PARCVAL),0) PARCVAL From PARCELSAIDA P Where P.EMPCODIGO=S.EMPCODIGO "
                       "and P.PEDIDO=S.PEDIDO) PS"),
        QStringLiteral("Where S.EMPCODIGO=") + e + QStringLiteral(" and S.PEDIDO=") + p});
    VendaServidor v;
    // An absent sale returns existe false with every other field at its default.
    if (!q.isEmpty()) {
        v.existe = true;
        v.cancelada = q.field(QStringLiteral("CANCELADO")).asTrimmed() == u"S";
        // A cancelled sale has its status set too: it is no finished sale.
        v.finalizada = q.field(QStringLiteral("VENDSTAT")).asTrimmed() == u"S" && !v.cancelada;
        v.titulosGerados = q.field(QStringLiteral("ENVFIN")).asTrimmed() == u"S";
        v.geraVenda = q.field(QStringLiteral("GERVEND")).asTrimmed() == u"S";
        // With no live receipt, CAIXA is null and is read as 0, meaning no coupon start.
        v.caixaReceber = q.field(QStringLiteral("CAIXA")).isNull() ? 0 : int(q.field(QStringLiteral("CAIXA")).asInt());
        v.caixaEmpresa = q.field(QStringLiteral("CAIXAEMP")).isNull() ? 0 : int(q.field(QStringLiteral("CAIXAEMP")).asInt());
        const QString fatsn = q.field(QStringLiteral("FATSN")).asTrimmed();
        // Both S and A count as issued.
        v.cupomEmitido = fatsn == u"S" || fatsn == u"A";
        v.cliente = q.field(QStringLiteral("CLIECODIGO")).asTrimmed();
        v.juros = q.field(QStringLiteral("VALJURO")).asMoney();
        v.desconto = q.field(QStringLiteral("VALDESCADI")).asMoney();
        v.status = q.field(QStringLiteral("VENDSTAT")).asTrimmed();
        v.total = q.field(QStringLiteral("TOTAL")).asMoney();
        v.parcelas = int(q.field(QStringLiteral("PARCELAS")).asInt());
        v.parcelasValor = q.field(QStringLiteral("PARCVAL")).asMoney();
    }
    // The shared query is closed before returning.
    q.close();
    return v;
}

PassoFinal PassoDevido(const VendaServidor& v, const QString& pedido)
{
    // Open, unknown, cancelled and non-GERVEND sales owe nothing. Cancelled sales are included
    // because finalizada is false for them.
    if (!v.existe || !v.finalizada || !v.geraVenda) return PassoFinal::Nenhum;
    // Receivables come before the coupon, so a sale owing both reports Titulos. They are owed only
    // when not yet generated and company parameter 278 reads S.
    if (!v.titulosGerados && ParamSistemLer(Sessao.EmpresaCodigo, 278) == u"S") return PassoFinal::Titulos;
    // No coupon is owed when ParamEmiteCupom is off or FATSN already shows one.
    if (!Venda.Param.ParamEmiteCupom || v.cupomEmitido) return PassoFinal::Nenhum;
    // A coupon started and not issued is owed: its dialog. No coupon at all
    // is no debt by itself, the operator may have declined it: only a
    // finishing of this workstation still owing it says so, whether this
    // program or one stopped since began it.
    if (v.caixaReceber > 0) return PassoFinal::Cupom;
    // Without a started coupon, only an owed-step record for this sale on this workstation makes
    // the coupon owed.
    return VendaDevidaLer(Sessao.EmpresaCodigo, pedido) ? PassoFinal::Cupom : PassoFinal::Nenhum;
}

PassoFinal PassoDevidoLer(const QString& pedido) { return PassoDevido(VendaServidorLer(pedido), pedido); }

PassoFinal VidaServidorAplicar(const QString& pedido, VendaServidor* lida)
{
    // The server is read once, and the same reading serves both the caller and PassoDevido.
    const VendaServidor v = VendaServidorLer(pedido);
    if (lida) *lida = v;
    const PassoFinal passo = PassoDevido(v, pedido);
    if (passo != PassoFinal::Nenhum) {
        // VidaMover runs first because it clears caixaAntes when the order changes. The stored
        // mark is set after it.
        VidaMover(EstadoVenda::Pendente, passo);
        const std::optional<VendaDevida> d = VendaDevidaLer(Sessao.EmpresaCodigo, pedido);
        // A negative stored mark becomes 0, and no record also gives 0, so any live receipt then
        // counts as above the mark.
        Vida.caixaAntes = d ? std::max(d->caixaAntes, 0) : 0;
    }
    return passo;
}

namespace {
// The prefix PassoRecusa matches. Its trailing blank separates it from the reason word.
const QString kPassoMarca = QStringLiteral("PASSO_RECUSADO ");
} // namespace

QString PassoCondicao(int empresa, const QString& pedido, PassoFinal passo, int caixaAntes)
{
    const QString p = pedidoNumero(pedido);
    // Each refusal throws a user error whose message is the marker followed by one reason word.
    auto recusa = [](const QString& motivo) { return QStringLiteral(" THROW 51916,'%1%2',1;").arg(kPassoMarca, motivo); };
    QString venda;
    // VendaCondicaoInicio supplies the opening checks and fills venda with the sale's row query.
    // Each check below appends one more AND condition to that query.
    QStringList l = VendaCondicaoInicio(empresa, p, recusa, &venda);
    // Every step first requires the sale to still be finished. A sale opened again is refused as
    // reaberta.
    l << QStringLiteral("IF NOT EXISTS(") + venda + QStringLiteral(" AND 'S'=VENDSTAT)") + recusa(QStringLiteral("reaberta"));
    if (passo == PassoFinal::Titulos) {
        l << QStringLiteral("IF EXISTS(") + venda + QStringLiteral(" AND 'S'=ENVFIN)") + recusa(PassoFeito::Titulos);
    } else if (passo == PassoFinal::Cupom) {
        // One check per coupon mark, S and A, and both are refused as emitido.
        for (const char* fatsn : {"S", "A"})
            l << QStringLiteral("IF EXISTS(") + venda + QStringLiteral(" AND '%1'=FATSN)").arg(QLatin1String(fatsn)) + recusa(PassoFeito::Emitido);
        // A live receipt numbered above caixaAntes means a coupon start has happened since the
        // read. With caixaAntes 40, receipt 41 is refused as iniciado and receipt 40 is not. For
        // Nenhum, only the common checks are emitted.
        l << QStringLiteral("IF EXISTS(SELECT 1 FROM CAIXA_RECEB_PEDIDO WITH (UPDLOCK,HOLDLOCK) WHERE EMPVEN=%1 AND CODVEN=%2 AND 'N'=CANCELADO AND CODIGO>%3)")
                     .arg(empresa)
                     .arg(p)
                     .arg(std::max(caixaAntes, 0))
                 + recusa(PassoFeito::Iniciado);
    }
    // The checks are joined one per line into a single batch text.
    return l.join(QLatin1Char('\n'));
}

QVariant PassoEscrever(int empresa, const QString& pedido, PassoFinal passo, int caixaAntes, const std::function<QVariant()>& escrever)
{
    // The condition is a local that lives only while escrever runs. escrever's result is returned
    // unchanged.
    const Db::LoteCondicao condicao(PassoCondicao(empresa, pedido, passo, caixaAntes), VendaAbertaFim());
    return escrever();
}

std::optional<QString> PassoRecusa(const DbError& e)
{
    // Static, so the pattern is built once. \w+ takes the reason word after the marker:
    // "PASSO_RECUSADO reaberta" gives reaberta.
    static const QRegularExpression re(QStringLiteral("PASSO_RECUSADO (\\w+)"));
    const auto m = re.match(e.mensagem());
    // A message without the marker gives nullopt.
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1);
}

#include "sale/UDescontoJuros.h"

#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Escrita.h"
#include "platform/ui/Ui.h"
#include "sale/UDMPE.h"
#include "sale/UDescJusrusTot.h"
#include "sale/UPagamento.h"
#include "sale/UVendaEscritas.h"
#include "sale/UVendaEstado.h"
#include "sale/UVendaTotais.h"

#include <QWidget>

#include <memory>

DescontoJurosEstado DescontoJuros;

namespace {
Money Absoluto(const Money& m) { return m < Money() ? -m : m; }

} // namespace

void TotalAjusteBotao(PagamentoPagina& pagina, QChar letra, QWidget* resumo)
{
    if (!Venda.Param.ParamValorTotal) return;
    const TotaisVendaRef& t = pagina.totais();
    // The percentages are the screen's own; a refused change puts them back.
    const Money descontoPercentual = *t.VendaDescontoPercentual, jurosPercentual = *t.VendaJurosPercentual;
    auto f = std::make_unique<TFDescJusrusTot>(t, resumo ? resumo->window() : nullptr);
    DescJusrusTot.DescJusrusTotModo = QString(letra);
    DescontoJuros.TotalAjusteModo = QString(letra);
    ui::ModalExecutar(*f);
    f->hide();
    f.reset();
    Venda.ProcStatus.clear();
    try {
        DescontoAcrescimoAplicar(pagina);
    } catch (const DbError&) {
        *t.VendaDescontoPercentual = descontoPercentual;
        *t.VendaJurosPercentual = jurosPercentual;
        pagina.valorPagamentoMostrar(*t.VendaValorTotal);
        throw;
    }
    if (Venda.ProcStatus == QLatin1String("N")) {
        *t.VendaDescontoPercentual = descontoPercentual;
        *t.VendaJurosPercentual = jurosPercentual;
    }
    pagina.valorPagamentoMostrar(*t.VendaValorTotal);
    if (resumo) {
        resumo->update();
        if (letra == QLatin1Char('D')) resumo->setFocus();
    }
}

void DescontoAcrescimoAplicar(PagamentoPagina& pagina)
{
    if (!Venda.VendaAberta) return;
    const TotaisVendaRef& t = pagina.totais();
    // Sent, kept and read back at the places the server keeps.
    *t.VendaDescontoTotal = Db::ValorColuna(Absoluto(*t.VendaDescontoTotal), AjusteCasas);
    *t.VendaJurosTotal = Db::ValorColuna(Absoluto(*t.VendaJurosTotal), AjusteCasas);
    *t.VendaValorTotal = Db::ValorColuna(*t.VendaValorTotal, AjusteCasas);
    if (Sessao.VendedorCodigo.trimmed().isEmpty()) Sessao.VendedorCodigo = QStringLiteral("0");

    StoredProc& sp = DMPE->ADOSPDescJuros;
    sp.set(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
    sp.set(QStringLiteral("PED"), CodigoSql(Sessao.VendaPedido).toLongLong());
    sp.set(QStringLiteral("USU"), Sessao.UsuarioCodigo);
    sp.set(QStringLiteral("VEN"), CodigoSql(Sessao.VendedorCodigo).toLongLong());
    sp.set(QStringLiteral("OPE"), DescontoJuros.TotalAjusteModo);
    sp.set(QStringLiteral("JUR"), QVariant::fromValue(*t.VendaJurosTotal));
    sp.set(QStringLiteral("DES"), QVariant::fromValue(*t.VendaDescontoTotal));
    sp.set(QStringLiteral("TOT"), QVariant::fromValue(*t.VendaValorTotal));
    const QString modo = DescontoJuros.TotalAjusteModo;
    const Money desconto = *t.VendaDescontoTotal, juros = *t.VendaJurosTotal, pedido = *t.VendaValorTotal;
    const int empresa = Sessao.EmpresaCodigo;
    const QString venda = CodigoSql(Sessao.VendaPedido);
    // A discount or a surcharge is the one column of the sale the change sets;
    // the net total is a sum of five columns, which no row holds as sent: its
    // outcome is its token's alone.
    const QString oQue = QStringLiteral("o ajuste do total da venda");
    Db::Leitura leitura;
    if (modo == u"D" || modo == u"J") {
        const QString coluna = modo == u"D" ? QStringLiteral("VALDESCADI") : QStringLiteral("VALJURO");
        leitura = Db::ConferirLinhaAcima(Db::Linha{QStringLiteral("SAIDA"),
                                                   {{QStringLiteral("EMPCODIGO"), empresa}, {QStringLiteral("PEDIDO"), venda.toLongLong()}},
                                                   {{coluna, QVariant::fromValue(modo == u"D" ? desconto : juros)}},
                                                   {{coluna, AjusteCasas}}});
    }
    // The discount and the surcharge as the screen last read them from the
    // server: another workstation's since is told, never replaced unseen.
    const Money descontoLido = Totais.Info.VDescTot, jurosLido = Totais.Info.VJurTot;
    // The one value the kind of change sets: the others are the screen's figures.
    VendaEnvio envio{VendaEscrita::Desconto, oQue,
                     {{QStringLiteral("modo"), modo},
                      {QStringLiteral("valor"), (modo == u"D" ? desconto : modo == u"J" ? juros : pedido).toSql()},
                      {QStringLiteral("lido"), descontoLido.toSql() + QLatin1Char('/') + jurosLido.toSql()}},
                     {}, {}};
    ComoLido ajuste{QStringLiteral("SAIDA"),
                    {{QStringLiteral("EMPCODIGO"), empresa}, {QStringLiteral("PEDIDO"), venda.toLongLong()}},
                    {{QStringLiteral("VALDESCADI"), QVariant::fromValue(descontoLido)}, {QStringLiteral("VALJURO"), QVariant::fromValue(jurosLido)}},
                    {QStringLiteral("VALDESCADI"), QStringLiteral("VALJURO")}};
    envio.comoLido = {ajuste};
    // The procedure's verdict is kept with the token: a change it refused
    // whose answer was lost is told refused, never taken as made.
    envio.valor = QStringLiteral("@CHE");
    bool perdida = false, recusada = false;
    try {
        const Db::Gravacao g = VendaGravar(
            empresa, venda, envio,
            [&sp] {
                sp.executar();
                return QVariant();
            },
            leitura);
        perdida = g.respostaPerdida || g.jaGravada || g.nadaMudou;
        recusada = (g.respostaPerdida || g.jaGravada) && g.valor.toString().trimmed() == u"N";
    } catch (const DbError& e) {
        // The totals and the payment show what the server holds, not the
        // change that may not have been made; totals that cannot be read
        // leave the lists marked, so nothing goes on with the figures typed.
        const bool lidos = ui::Protegido([&pagina] { pagina.VendaSomarProduto(); });
        if (!lidos) VendaListasMarcar(QStringLiteral("Os totais da venda não puderam ser lidos depois do ajuste do total."));
        if (!ComoLidoAlterado(e)) throw;
        // What the other workstation left is now the one read: the same
        // button again writes over it, as the operator now knows it.
        QString texto = QStringLiteral("O desconto ou o acréscimo da venda %1 foi alterado em outra estação depois de lido aqui: nada foi gravado.")
                            .arg(venda);
        if (lidos)
            texto += QStringLiteral("\nGravado lá: desconto R$ %1, acréscimo R$ %2.").arg(Totais.Info.VDescTot.toBr(2), Totais.Info.VJurTot.toBr(2));
        throw DbError(texto + QStringLiteral("\nConfira e ajuste de novo para gravar o seu."), e.sql(), e.codigo());
    }
    if (recusada) {
        Venda.ProcStatus = QStringLiteral("N");
        ui::Informar(QStringLiteral("O servidor recusou %1; a mensagem dele se perdeu com a resposta. Confira os totais e tente de novo.").arg(oQue));
        pagina.VendaSomarProduto();
        return;
    }
    if (perdida) {
        // Made, though its answer was lost: the totals come from the server
        // and a recorded payment is spread again over the server's total.
        Venda.ProcStatus = QStringLiteral("S");
        pagina.VendaSomarProduto();
        if (Venda.PagamentoGravado) PagamentoRefazer(pagina);
        return;
    }
    Venda.ProcStatus = sp.che();
    Venda.ProcMensagem = sp.get(QStringLiteral("RES")).asString();
    const Money total = sp.get(QStringLiteral("TOT")).asMoney();

    if (Venda.ProcStatus == QLatin1String("N")) {
        ui::Informar(Venda.ProcMensagem);
        // The total that came back may be the one asked for: the screen shows
        // what the server holds instead.
        pagina.VendaSomarProduto();
        return;
    }
    *t.VendaValorTotal = total;
    pagina.VendaSomarProduto();
    if (Venda.PagamentoGravado) PagamentoRefazer(pagina);
}

void PagamentoRefazer(PagamentoPagina& pagina)
{
    const Money total = *pagina.totais().VendaValorTotal;
    if (!total.isZero()) {
        // Recording adds instalments: the payment recorded again replaces
        // those the sale has, in one transaction.
        pagina.valorPagamentoMostrar(total);
        pagina.PagamentoGravar(true);
        return;
    }
    if (pagina.ganchos().ConexaoVerificar && !pagina.ganchos().ConexaoVerificar()) return;
    ParcelasVendaApagar();
    pagina.ParcelasLimpar();
    pagina.PagamentoSomar();
}

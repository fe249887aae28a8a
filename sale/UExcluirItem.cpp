#include "UExcluirItem.h"

#include "UDMPE.h"
#include "UItemEdicao.h"
#include "UTabelaModelo.h"
#include "UListaLeitura.h"
#include "UPagamento.h"
#include "UVendaEscritas.h"
#include "UVendaEstado.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Escrita.h"
#include "platform/db/Resposta.h"
#include "platform/ui/Ui.h"

#include <QAbstractItemView>

ItensGanchos ItensAtualizacao;

namespace {
QObject* itensLista() { return ItensAtualizacao.ItensLista ? ItensAtualizacao.ItensLista() : nullptr; }

// A line the server removed leaves the list at once: the reload after it may
// fail and keep the rows read before, and the removed one would then be
// offered for a second removal.
void linhaRetirar(const ItemLinha& linha)
{
    auto* vista = qobject_cast<QAbstractItemView*>(itensLista());
    auto* m = vista ? qobject_cast<TabelaModelo*>(vista->model()) : nullptr;
    if (!m) return;
    for (int r = m->rowCount() - 1; r >= 0; --r)
        if (m->valor(r, ItemColuna::Tipo).toString() == linha.tipo && m->valor(r, ItemColuna::Item).toInt() == linha.item) m->remover(r);
}

// The screen after a removal the server holds.
bool linhaRemovidaMostrar(const ItemLinha& linha)
{
    linhaRetirar(linha);
    const bool restam = VendaItensRecarregar();
    if (!restam && ItensAtualizacao.VendaExcluir) ItensAtualizacao.VendaExcluir();
    return true;
}
} // namespace

bool VendaItensRecarregar()
{
    QObject* lista = itensLista();
    if (ItensAtualizacao.ItensCarregar) {
        ItensAtualizacao.ItensCarregar();
        // Lines not read: the totals and the payment wait for a read that works.
        if (ListaDesatualizada(lista)) return true;
    } else if (DMPE) {
        SqlQuery& q = DMPE->IBQProd;
        q.close();
        q.setParam(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
        q.setParam(QStringLiteral("COD"), Sessao.VendaPedido.toLongLong());
        q.setParam(QStringLiteral("TIP"), Venda.VendaTipo.toLongLong());
        q.open();
    }
    const bool restam = !DMPE || !DMPE->IBQProd.active() || !DMPE->IBQProd.isEmpty();
    // Totals that cannot be read leave the lines not current as well: the
    // screen's figures are not the server's.
    if (!lista) VendaTotaisRecalcular();
    else if (!ListaReler(lista, QStringLiteral("itens"), [] { VendaTotaisRecalcular(); })) return true;
    // The payment recorded again replaces the sale's instalments itself.
    if (restam && Venda.PagamentoGravado && ItensAtualizacao.PagamentoRefazer) ItensAtualizacao.PagamentoRefazer();
    return restam;
}

void VendaTotaisRecalcular()
{
    if (ItensAtualizacao.VendaSomarProduto) ItensAtualizacao.VendaSomarProduto();
}

namespace {
// A removal leaves no live line of the item in the sale.
Db::Leitura LinhaRemovida(int empresa, qint64 pedido, const ItemLinha& linha)
{
    const bool venda = linha.tipo != u"D";
    Db::Linha l{venda ? QStringLiteral("SAIDA_PROD") : QStringLiteral("SAIDA_PROD_ENT"),
                {{QStringLiteral("EMPCODIGO"), empresa},
                 {QStringLiteral("PEDIDO"), pedido},
                 {venda ? QStringLiteral("ITEM") : QStringLiteral("ITEMD"), linha.item},
                 {QStringLiteral("CANCEL"), QStringLiteral("N")}},
                {}};
    l.exclusao = true;
    return Db::ConferirLinhaAcima(l);
}
} // namespace

namespace {
bool itemExcluir(const ItemLinha& linha)
{
    const QVariantMap enviado{{QStringLiteral("tipo"), linha.tipo}, {QStringLiteral("item"), linha.item}, {QStringLiteral("produto"), linha.produto}};
    // The same removal again after its answer was lost is that removal: found
    // written it stands (told), nothing is asked or sent again.
    if (VendaJaGravada(Sessao.EmpresaCodigo, Sessao.VendaPedido, VendaEscrita::ItemExclusao, enviado)) return linhaRemovidaMostrar(linha);
    if (!ui::Confirmar(QStringLiteral("Deseja mesmo Excluir este item?"))) return false;
    StoredProc& sp = DMPE->ADOSPProdutoExcluirItem;
    sp.set(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
    sp.set(QStringLiteral("PED"), Sessao.VendaPedido.toLongLong());
    sp.set(QStringLiteral("ITE"), linha.item);
    sp.set(QStringLiteral("PRO"), linha.produto);
    sp.set(QStringLiteral("TIP"), linha.tipo);
    sp.set(QStringLiteral("USU"), Sessao.UsuarioCodigo);
    sp.set(QStringLiteral("MEN"), QString());
    // On the sale's one road: any earlier write of the sale is settled first.
    // The procedure refuses with @CHE 'N': a refusal, answered or found by
    // the token after a lost answer, is told in its words and changes
    // nothing on the screen (the line stays, the payment is not recorded again).
    VendaEnvio envio{VendaEscrita::ItemExclusao, QStringLiteral("a exclusão do item %1").arg(linha.item), enviado, {}, {}};
    envio.veredito = {QStringLiteral("@CHE='N'"), QStringLiteral("@MEN")};
    bool perdida = false;
    try {
        const Db::Gravacao g = VendaGravar(
            Sessao.EmpresaCodigo, Sessao.VendaPedido, envio,
            [&sp] {
                sp.executar();
                return QVariant();
            },
            LinhaRemovida(Sessao.EmpresaCodigo, Sessao.VendaPedido.toLongLong(), linha));
        perdida = g.respostaPerdida || g.jaGravada || g.nadaMudou;
    } catch (const DbError& e) {
        if (e.recusada()) {
            Venda.ProcStatus = QStringLiteral("N");
            Venda.ProcMensagem = e.mensagem();
            throw;
        }
        // This removal, sent by an earlier attempt, is on the server: handled below.
        if (Db::AnteriorIgualDe(e)) throw;
        // The list and totals show what the server holds, whatever became of
        // the removal; the payment is left as it is (nothing is written here).
        ui::Protegido([] {
            if (ItensAtualizacao.ItensCarregar) ItensAtualizacao.ItensCarregar();
            VendaTotaisRecalcular();
        });
        throw;
    }
    if (!perdida) {
        Venda.ProcStatus = sp.che();
        Venda.ProcMensagem = sp.men();
        if (!Venda.ProcMensagem.trimmed().isEmpty()) ui::Informar(Venda.ProcMensagem);
    }
    return linhaRemovidaMostrar(linha);
}
} // namespace

bool ItemExcluir(const ItemLinha& linha)
{
    try {
        return itemExcluir(linha);
    } catch (const Db::AnteriorIgualErro&) {
        // This removal, sent by an earlier attempt, was found on the server:
        // nothing went now (told by the caller), and the line leaves the
        // screen whether or not the list can be read again.
        ui::Protegido([&linha] { linhaRemovidaMostrar(linha); });
        throw;
    }
}

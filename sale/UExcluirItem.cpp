#include "UExcluirItem.h"

#include "UDMPE.h"
#include "UPagamento.h"
#include "UVendaEstado.h"
#include "core/Sessao.h"
#include "platform/db/Resposta.h"
#include "platform/ui/Ui.h"

ItensGanchos ItensAtualizacao;

bool VendaItensRecarregar()
{
    if (ItensAtualizacao.ItensCarregar) {
        ItensAtualizacao.ItensCarregar();
    } else if (DMPE) {
        SqlQuery& q = DMPE->IBQProd;
        q.close();
        q.setParam(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
        q.setParam(QStringLiteral("COD"), Sessao.VendaPedido.toLongLong());
        q.setParam(QStringLiteral("TIP"), Venda.VendaTipo.toLongLong());
        q.open();
    }
    const bool restam = !DMPE || !DMPE->IBQProd.active() || !DMPE->IBQProd.isEmpty();
    VendaTotaisRecalcular();
    if (restam && Venda.PagamentoGravado && ItensAtualizacao.PagamentoRefazer) {
        // Recording adds instalments to those the sale has: the old ones go first.
        ParcelasVendaApagar();
        ItensAtualizacao.PagamentoRefazer();
    }
    return restam;
}

void VendaTotaisRecalcular()
{
    if (ItensAtualizacao.VendaSomarProduto) ItensAtualizacao.VendaSomarProduto();
}

bool ItemExcluir(const ItemLinha& linha)
{
    if (!ui::Confirmar(QStringLiteral("Deseja mesmo Excluir este item?"))) return false;
    StoredProc& sp = DMPE->ADOSPProdutoExcluirItem;
    sp.set(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
    sp.set(QStringLiteral("PED"), Sessao.VendaPedido.toLongLong());
    sp.set(QStringLiteral("ITE"), linha.item);
    sp.set(QStringLiteral("PRO"), linha.produto);
    sp.set(QStringLiteral("TIP"), linha.tipo);
    sp.set(QStringLiteral("USU"), Sessao.UsuarioCodigo);
    sp.set(QStringLiteral("MEN"), QString());
    sp.executar();
    Venda.ProcStatus = sp.che();
    Venda.ProcMensagem = sp.men();
    if (!Venda.ProcMensagem.trimmed().isEmpty()) ui::Informar(Venda.ProcMensagem);
    if (Venda.ProcStatus == u"N") return false;
    const bool restam = VendaItensRecarregar();
    if (!restam && ItensAtualizacao.VendaExcluir) ItensAtualizacao.VendaExcluir();
    return true;
}

/*
 * Connects the product search's PesqProdVenda hooks to the sale screen's state: settings refresh,
 * vendor field visibility, the quantity dialog, release after saving, and totals. Several hooks
 * capture t by reference, so they are only usable while the screen lives. That is why the
 * destroyed connection at the end empties PesqProdVenda.
 */
#include "UPesqProdVenda.h"

#include "Principal.h"
#include "UDevolucao.h"
#include "UInfoQuantVenda.h"
#include "UItemEdicao.h"
#include "UVendaEscritas.h"
#include "UVendaEstado.h"
#include "UVendaTotais.h"
#include "platform/ui/Ui.h"
#include "core/Sessao.h"
#include "core/UFunctions.h"
#include "products/UPesqProd.h"

#include <utility>

void PesqProdVendaLigar(TFPrincipal& f, ItensTela& t)
{
    // The company's settings are read after the screen is built: taken at each show.
    PesqProdVenda.Atualizar = [] {
        // The values are copied at each call rather than captured, so changes to Venda made after
        // wiring are seen.
        PesqProdVenda.ClienteObrigatorio = Venda.ClienteObrigatorio;
        PesqProdVenda.ParamVendProd = Venda.Param.ParamVendProd;
        PesqProdVenda.ParamPVendaAV2 = Venda.Param.ParamPVendaAV2;
    };
    // Returns false when the layout item does not exist.
    PesqProdVenda.VendedorCampoVisivel = [&t] { return t.dxLayoutCVendedor && !t.dxLayoutCVendedor->isHidden(); };
    // The dialog reads and writes the InfoQuant globals, so every input is copied in and every
    // result field is reset first. Without the reset, a confirmation or changed line left from an
    // earlier item could be reported for this one.
    PesqProdVenda.QuantidadeInformar = [](QWidget* dono, PesqProdItemEntrada& e) {
        InfoQuant.InfoQuantCodBarra = e.codBarra;
        InfoQuant.InfoQuantProduto = QString::number(e.produto);
        InfoQuant.InfoQuantDescricao = e.descricao;
        InfoQuant.InfoQuantQuantidade = e.quantidade;
        InfoQuant.InfoQuantQuantidadeInicial = e.quantidade;
        InfoQuant.InfoQuantOpcaoExtra = e.opcaoExtra;
        InfoQuant.InfoQuantOperacao = e.operacao;
        InfoQuant.InfoQuantConfirmado = false;
        InfoQuant.InfoQuantItemJson.clear();
        InfoQuant.InfoQuantLinhaAlterada.reset();
        {
            // The dialog lives only in this block and is gone before its results are copied back.
            TFInfoQuantVenda d(dono);
            ui::ModalExecutar(d);
            d.hide();
        }
        e.operacao = InfoQuant.InfoQuantOperacao;
        e.confirmado = InfoQuant.InfoQuantConfirmado;
        e.itemJson = InfoQuant.InfoQuantItemJson;
        e.linhaAlterada = InfoQuant.InfoQuantLinhaAlterada;
        // Both hooks are emptied first, so an entry where the dialog read no line carries no hook
        // from a previous use.
        e.linhaComoLida = {};
        e.linhaAlteradaTratar = {};
        if (!InfoQuant.InfoQuantLinhaLida) return;
        // The changed line goes only over the line as the dialog showed it;
        // another workstation's change since is told with what it holds now.
        const ComoLido lida = *InfoQuant.InfoQuantLinhaLida;
        const int empresa = Sessao.EmpresaCodigo;
        const qint64 pedido = CodigoNumero(Sessao.VendaPedido);
        // Empresa, pedido and the line as read are captured by value, so the hook stays valid
        // after InfoQuant and Sessao change.
        e.linhaComoLida = [lida, empresa, pedido](const std::function<QVariant()>& escrever) {
            return VendaComoLidoEscrever(empresa, pedido, std::nullopt, {lida}, escrever);
        };
        const bool devolvida = lida.tabela == u"SAIDA_PROD_ENT";
        // A returned line is keyed by ITEMD and a sale line by ITEM.
        const qint64 item = lida.chave.value(devolvida ? QStringLiteral("ITEMD") : QStringLiteral("ITEM")).toLongLong();
        const qint64 produto = e.produto;
        // Errors other than a changed line return false and are left to the caller. A changed line
        // is re-read and told, and when there is no current line the message is built with
        // nullptr.
        e.linhaAlteradaTratar = [empresa, pedido, item, produto, devolvida](const DbError& erro) {
            if (!ComoLidoAlterado(erro)) return false;
            std::optional<ItemAtual> agora;
            ui::Protegido([&] {
                agora = VendaLinhaLer(devolvida ? QStringLiteral("D") : QStringLiteral("V"), empresa, int(pedido), int(item), int(produto));
            });
            ui::Informar(VendaLinhaAlteradaMensagem(item, agora ? &*agora : nullptr));
            return true;
        };
    };
    PesqProdVenda.ItemGravado = [] {
        // A return its supervisor vouched for is released on the line just added.
        const QString usuario = std::exchange(InfoQuant.InfoQuantLiberadorUsuario, QString());
        const QString senha = std::exchange(InfoQuant.InfoQuantLiberadorSenha, QString());
        if (usuario.isEmpty()) return;
        DevolucaoSupervisorLiberar({Sessao.EmpresaCodigo, CodigoNumero(Sessao.VendaPedido), CodigoNumero(InfoQuant.InfoQuantProduto)},
                                   usuario, senha);
    };
    PesqProdVenda.VendaSomarProduto = [&t] { t.totalizar(); };
    PesqProdVenda.Totais = [] {
        return std::array<Money, 4>{Totais.VendaSubTotal, Totais.VendaDescontoTotal, Totais.VendaJurosTotal, Totais.VendaValorTotal};
    };
    QObject::connect(&f, &QObject::destroyed, [] { PesqProdVenda = {}; });
}

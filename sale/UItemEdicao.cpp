/*
 * Keeps the sale screen's item list and edit fields. It loads the sale's lines into the grid model
 * and mirrors the focused row into Itens.Item and the fields. It reloads one line after an add or
 * a change, and it sends a field edit to the product-change procedure through VendaGravar,
 * together with the line as the operator saw it. State is shared through the global Itens, Venda
 * and Sessao. ItemFocadoMostrar or ItemCarregar must fill Itens.Item before ItemCampoSair compares
 * the fields with it. Focus requests made while an ItensCaminho lives are held back and applied
 * when the outermost one ends.
 */
#include "UItemEdicao.h"

#include <QPointer>

#include "UDMPE.h"
#include "UListaLeitura.h"
#include "UTabelaModelo.h"
#include "UVendaEstado.h"
#include "UVendaEscritas.h"
#include "platform/db/Conferencia.h"
#include "platform/db/DbError.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "core/UFunctions.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/ValorEdit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>

ItensEstado Itens;

namespace {

namespace C = ItemColuna;

// Wraps Money in a QVariant, so the model cells keep the Money type for celulaValor.
QVariant mv(Money m) { return QVariant::fromValue(m); }

// A column absent from the result set gives an invalid QVariant. The row index is not checked and
// must be in range.
QVariant celula(const ResultSet& rs, int linha, const char* coluna)
{
    const int i = rs.indice(QLatin1String(coluna));
    if (i < 0) return {};
    return rs.linhas[size_t(linha)].value(i);
}
// NULL and absent columns both become an empty string; other values are trimmed.
QString texto(const ResultSet& rs, int linha, const char* coluna)
{
    const QVariant v = celula(rs, linha, coluna);
    return v.isNull() ? QString() : v.toString().trimmed();
}
Money valor(const ResultSet& rs, int linha, const char* coluna) { return Money::fromVariant(celula(rs, linha, coluna)); }

Money celulaValor(const TabelaModelo* m, int linha, int coluna) { return Money::fromVariant(m->valor(linha, coluna)); }
QString celulaTexto(const TabelaModelo* m, int linha, int coluna)
{
    const QVariant v = m->valor(linha, coluna);
    return v.isNull() ? QString() : v.toString().trimmed();
}

int numero(const QString& s) { return int(CodigoNumero(s)); }

int casasPreco() { return MascaraCasas(Venda.Param.FormatoPreco); }

// Percentage = discount × 100 / gross. For example, 2 × 50,00 with a discount of 10,00 gives a
// gross of 100,00 and 10%. A zero gross gives 0 rather than dividing by zero.
Money descontoPercentual(Money quantidade, Money unitario, Money desconto)
{
    const Money bruto = quantidade * unitario;
    if (bruto.isZero()) return {};
    return desconto * Money(100) / bruto;
}

// The common columns of a row of either query; tipo, quantities and total are set by the caller.
QVariantList linhaBase(const ResultSet& rs, int l)
{
    // A row of C::Quantas cells. Tipo, both quantity columns and Total stay invalid here, because
    // the two queries fill them differently.
    QVariantList r;
    r.resize(C::Quantas);
    r[C::Item] = celula(rs, l, "ITEM");
    r[C::CodBarra] = texto(rs, l, "PRODCODBARRA");
    r[C::Descricao] = texto(rs, l, "DESCRICAO");
    r[C::Unidade] = texto(rs, l, "SAIDPRODUNID");
    r[C::ValorUnitario] = mv(valor(rs, l, "SAIDPRODVALUN"));
    r[C::ValorDesconto] = mv(valor(rs, l, "SAIDPRODVALDESC"));
    r[C::Status] = texto(rs, l, "STADES");
    r[C::Marca] = texto(rs, l, "FABRNOME");
    r[C::Grupo] = texto(rs, l, "GRUPNOME");
    r[C::MarkUp] = mv(valor(rs, l, "MARKUP"));
    r[C::Produto] = celula(rs, l, "PRODUTO");
    r[C::DescrVari] = texto(rs, l, "DESCRVARISN");
    r[C::Tintometria] = texto(rs, l, "TINTOMETRIA");
    r[C::Promocao] = texto(rs, l, "PROMOCAO");
    r[C::ValorPromo] = mv(valor(rs, l, "VALPROMO"));
    r[C::DesMax] = mv(valor(rs, l, "DESMAX"));
    r[C::VlrMax] = mv(valor(rs, l, "VLRMAX"));
    r[C::CodInterno] = texto(rs, l, "CODINTERNO");
    r[C::Cor] = texto(rs, l, "CORDES");
    r[C::TabPreco] = celula(rs, l, "TABPRECO");
    r[C::Ipi] = mv(valor(rs, l, "IPI_VLR"));
    r[C::IcmsSt] = mv(valor(rs, l, "ICMS_ST_VLR"));
    return r;
}

// These setters skip a missing widget, so a screen without one of the fields still works.
void texto(QLineEdit* e, const QString& s)
{
    if (e) e->setText(s);
}
void visivel(QWidget* w, bool v)
{
    if (w) w->setVisible(v);
}

// Label7: the unit price after the discount, shown only with a discount.
void unitarioComDescontoMostrar(ItensTela& t, Money desconto, Money total, Money quantidade)
{
    if (!t.Label7) return;
    if (desconto.isZero()) {
        t.Label7->hide();
        return;
    }
    // Unit price after discount = total / quantity; for example, a total of 90,00 over 2 gives
    // 45,00. A zero quantity shows the total itself.
    const Money unit = quantidade.isZero() ? total : total / quantidade;
    t.Label7->setText(QStringLiteral("R$ ") + unit.toBr(casasPreco()));
    t.Label7->show();
}

void promocaoMostrar(ItensTela& t, const QString& flag, Money preco)
{
    if (!t.Label24) return;
    // Any flag other than empty or "N" counts as a promotion; the label then shows the promotion
    // price at two places.
    const bool promo = !flag.isEmpty() && flag != QLatin1String("N");
    if (promo) t.Label24->setText(preco.toBr(2));
    t.Label24->setVisible(promo);
}

void memoInformacao(ItensTela& t, const QString& codBarra, const QString& cor, const QString& ref)
{
    if (!t.cxMemo2) return;
    QString s = QStringLiteral("Código de Barras ") + codBarra;
    QStringList partes;
    // Each part is trimmed. With a colour of "Azul" and no reference, the second line is just "Cor
    // : Azul".
    if (!cor.isEmpty()) partes << (QStringLiteral("Cor : ") + cor).trimmed();
    if (!ref.isEmpty()) partes << (QStringLiteral("Ref : ") + ref).trimmed();
    if (!partes.isEmpty()) s += QLatin1Char('\n') + partes.join(QLatin1Char(' '));
    t.cxMemo2->setPlainText(s);
    // The cursor goes to the start, so the barcode line is the one in view.
    t.cxMemo2->moveCursor(QTextCursor::Start);
}

// The item fields from the current values.
// The line's price table (1 to 4) becomes the item's and names the price button.
void TabelaPrecoLinha(ItensTela& t, int tabela)
{
    // A table number outside 1-4 leaves both the item's table and the button's text unchanged.
    if (tabela < 1 || tabela > 4) return;
    Itens.ItemTabelaPreco = tabela;
    if (t.dxLayoutControl1Item5) t.dxLayoutControl1Item5->setText(QStringLiteral("TB %1").arg(tabela));
}

void camposPreencher(ItensTela& t, const ItemAtual& i)
{
    texto(t.Label1, i.descricao);
    texto(t.Edit2, i.quantidade.toBr(3));
    texto(t.Edit3, i.valorUnitario.toBr(casasPreco()));
    texto(t.Edit4, i.descontoPercentual.toBr(2));
    texto(t.Edit5, i.descontoValor.toBr(2));
    texto(t.Edit6, i.total.toBr(2));
}

// The row focused in the list, as the item fields hold it.
void linhaParaItem(const TabelaModelo* m, int r, ItemAtual& i)
{
    // Type "V" reads the sale quantity. Any other type reads the return quantity and negates the
    // total, undoing the negation ItemCarregar stores for returns, so the field shows it positive.
    const bool venda = celulaTexto(m, r, C::Tipo) == QLatin1String("V");
    i.codBarra = celulaTexto(m, r, C::CodBarra);
    i.descricao = celulaTexto(m, r, C::Descricao);
    i.unidade = celulaTexto(m, r, C::Unidade);
    i.quantidade = celulaValor(m, r, venda ? C::Quantidade : C::QuantDevolucao);
    i.valorUnitario = celulaValor(m, r, C::ValorUnitario);
    i.descontoValor = celulaValor(m, r, C::ValorDesconto);
    i.total = celulaValor(m, r, C::Total);
    if (!venda) i.total = -i.total;
    // The percentage is not stored in the row; it is derived from quantity, unit price and
    // discount.
    i.descontoPercentual = descontoPercentual(i.quantidade, i.valorUnitario, i.descontoValor);
    i.status = celulaTexto(m, r, C::Status);
    i.marca = celulaTexto(m, r, C::Marca);
    i.grupo = celulaTexto(m, r, C::Grupo);
    i.markup = celulaValor(m, r, C::MarkUp);
    i.descrVari = celulaTexto(m, r, C::DescrVari);
    i.tintometria = celulaTexto(m, r, C::Tintometria);
    i.promocao = celulaTexto(m, r, C::Promocao);
    i.valorPromo = celulaValor(m, r, C::ValorPromo);
    i.desmax = celulaValor(m, r, C::DesMax);
    i.vlrmax = celulaValor(m, r, C::VlrMax);
    i.codInterno = celulaTexto(m, r, C::CodInterno);
    i.cor = celulaTexto(m, r, C::Cor);
    i.ipi = celulaValor(m, r, C::Ipi);
    i.icmsSt = celulaValor(m, r, C::IcmsSt);
}

} // namespace

// Counts the '0' or '#' characters right after the first '.', stopping at any other character:
// "#,##0.00" gives 2, "0.000" gives 3 and a mask without '.' gives 0.
int MascaraCasas(const QString& formato)
{
    const int p = formato.indexOf(QLatin1Char('.'));
    if (p < 0) return 0;
    int n = 0;
    for (int i = p + 1; i < formato.size() && (formato[i] == QLatin1Char('0') || formato[i] == QLatin1Char('#')); ++i) ++n;
    return n;
}

namespace {
// The number of live ItensCaminho objects, and the last focus request made while any of them
// lives. Only the last request is kept.
struct FocoAdiado {
    int caminhos = 0;
    QPointer<QWidget> campo;
    std::function<void(QWidget*)> focar;
};
FocoAdiado& focoAdiado()
{
    static FocoAdiado f;
    return f;
}
} // namespace

void ItensTela::focar(QWidget* w) const
{
    FocoAdiado& a = focoAdiado();
    // Inside a path the request is recorded instead of applied; a later request replaces an
    // earlier one.
    if (a.caminhos > 0) {
        a.campo = w;
        a.focar = Focar;
        return;
    }
    if (Focar) Focar(w);
    else FocoDefinir(w);
}

ItensCaminho::ItensCaminho() { ++focoAdiado().caminhos; }

ItensCaminho::~ItensCaminho()
{
    FocoAdiado& a = focoAdiado();
    // Only the outermost path, bringing the count back to 0, applies the held focus.
    if (--a.caminhos > 0) return;
    QPointer<QWidget> w = a.campo;
    // The held state is cleared before focusing, so nothing the focus triggers sees a leftover
    // request.
    const std::function<void(QWidget*)> focar = std::move(a.focar);
    a.campo = nullptr;
    a.focar = nullptr;
    // The QPointer is null when the widget was destroyed meanwhile, and nothing is focused.
    if (!w) return;
    // The handlers the focus runs must not escape a destructor.
    ui::Protegido([&] {
        if (focar) focar(w);
        else FocoDefinir(w);
    });
}

void ItensTela::totalizar()
{
    if (Totalizar) Totalizar();
    else VendaSomarProduto(totais);
}

int ItensTela::linhaFocada() const
{
    // Returns -1 without a model or rows. When no index is current, the last row counts as
    // focused.
    if (!cxGrid2TableView1 || cxGrid2TableView1->rowCount() == 0) return -1;
    if (cxGrid2 && cxGrid2->currentIndex().isValid()) return cxGrid2->currentIndex().row();
    return cxGrid2TableView1->rowCount() - 1;
}

QVariantList ItemLinhaMontar(const ResultSet& rs, int l)
{
    QVariantList r = linhaBase(rs, l);
    // TIPO, both quantities and VLRTOTAL are taken exactly as the list query returns them, with no
    // sign change here.
    r[C::Tipo] = texto(rs, l, "TIPO");
    r[C::Quantidade] = mv(valor(rs, l, "SAIDPRODQUANT"));
    r[C::QuantDevolucao] = mv(valor(rs, l, "QUANTDV"));
    r[C::Total] = mv(valor(rs, l, "VLRTOTAL"));
    return r;
}

// One line's query. A sale reads SAIDA_PROD by ITEM. A return ("D") reads SAIDA_PROD_ENT by
// PRODUTO, with ITEM 0, ACRESCI in place of VALJURP, PROMOSN as the promotion, and markup and
// taxes as 0. Any operation other than "D" is taken as a sale.
QString ItemLinhaSql(const QString& operacao, int empresa, int pedido, int item, int produto, int tipoVenda)
{
    const bool venda = operacao != QLatin1String("D");
    // The first matching case sets the status: a cost sale type 'C', a cash price 'V', a promotion
    // at exactly the line's net unit price 'P', any other promotion 'M', the wholesale threshold
    // reached 'A' or not 'B', and otherwise the discount against DESMAX. For example, with
    // QTDATACADO 10, no promotion and a quantity of 12, the status is 'A'.
    const QString stades = QStringLiteral(
        "CASE WHEN TIPO_SAIDA.CUSTO='S' THEN 'C' "
        "WHEN P.VENDAAV='S' AND P.VLRAVISTA>0 THEN 'V' "
        "WHEN PM.PROCOD IS NOT NULL AND PM.VALVEN=SAIDPRODVALUN-CASE SAIDPRODQUANT WHEN 0 THEN 0 ELSE SAIDPRODVALDESC/SAIDPRODQUANT END THEN 'P' "
        "WHEN PM.PROCOD IS NOT NULL THEN 'M' "
        "WHEN ISNULL(P.QTDATACADO,0)>0 AND SAIDPRODQUANT>=P.QTDATACADO THEN 'A' "
        "WHEN ISNULL(P.QTDATACADO,0)>0 THEN 'B' "
        "ELSE DBO.NF_VENDA_DESCONT_STATUS(SAIDPRODQUANT*SAIDPRODVALUN,SAIDPRODVALDESC,ISNULL(DESMAX,0)) END STADES,");
    QStringList l;
    l << QStringLiteral("SELECT S.PRODUTO,") + (venda ? QStringLiteral("ITEM,") : QStringLiteral("0 ITEM,"))
             + QStringLiteral("PRODCODBARRA,CASE DESCRICAO WHEN '' THEN PRODNOME ELSE  DESCRICAO END DESCRICAO,"
                              "SAIDPRODUNID,SAIDPRODQUANT,SAIDPRODVALUN,")
             + (venda ? QStringLiteral("VALJURP,") : QStringLiteral("ACRESCI VALJURP,"))
             + QStringLiteral("SAIDPRODVALDESC,(((SAIDPRODQUANT*SAIDPRODVALUN)+")
             + (venda ? QStringLiteral("VALJURP") : QStringLiteral("ACRESCI"))
             + QStringLiteral(")-SAIDPRODVALDESC) VLRTOTAL,PRODFOTO,DESCRVARISN,CODINTERNO,ISNULL(CORDES,'') CORDES,"
                              "ISNULL(FABRNOME,'') FABRNOME,")
             + (venda ? QStringLiteral("MARKUP,PROMOCAO,") : QStringLiteral("0 MARKUP,PROMOSN PROMOCAO,"))
             + QStringLiteral("VALPROMO,GRUPNOME,TINTOMETRIA,ISNULL(DESMAX,0) DESMAX,"
                              "ROUND(SAIDPRODQUANT*SAIDPRODVALUN*ISNULL(DESMAX,0)/100,2) VLRMAX,")
             + stades + QStringLiteral("TABPRECO,INFOQTDV,")
             + (venda ? QStringLiteral("IPI_VLR,ICMS_ST_VLR") : QStringLiteral("0.0 IPI_VLR,0.0 ICMS_ST_VLR"));
    l << (venda ? QStringLiteral("From SAIDA_PROD S WITH (NOLOCK)") : QStringLiteral("From SAIDA_PROD_ENT S WITH (NOLOCK)"));
    l << QStringLiteral("LEFT JOIN PRODUTO P WITH (NOLOCK) ON P.PRODUTO=S.PRODUTO");
    l << QStringLiteral("LEFT JOIN FABRICANTE F WITH (NOLOCK) ON F.FABRICANTE=P.FABRICANTE");
    l << QStringLiteral("LEFT JOIN GRUPO G WITH (NOLOCK) ON G.GRUPO=P.GRUPO");
    l << QStringLiteral("LEFT JOIN PRODUTO_LOCAL L WITH (NOLOCK) ON L.PRODUTO=S.PRODUTO AND L.DEPOSITO=S.DEPOSITO");
    l << QStringLiteral("LEFT JOIN MAQCOR WITH (NOLOCK) ON MAQCOR=COR");
    l << QStringLiteral("left join TIPO_SAIDA WITH (NOLOCK) ON TIPSAID=") + QString::number(tipoVenda);
    l << QStringLiteral("LEFT JOIN PRODUTO_PROMOCAO PM WITH (NOLOCK) ON PM.EMPCOD =EMPCODIGO AND PM.PROCOD = P.PRODUTO"
                        " AND PM.DATINI<=GETDATE() AND PM.DATFIM>=CONVERT(DATE,GETDATE()) AND PM.CONFSN='S'");
    // Only integers are concatenated into the filter.
    l << QStringLiteral("WHERE PEDIDO=") + QString::number(pedido) + QStringLiteral(" AND EMPCODIGO=")
             + QString::number(empresa)
             + (venda ? QStringLiteral(" and ITEM=") + QString::number(item)
                      : QStringLiteral(" and S.PRODUTO=") + QString::number(produto));
    return l.join(QLatin1Char('\n'));
}

void ItemCarregar(ItensTela& t)
{
    // A line just added has the operation chosen in the box; a line being edited
    // keeps its own, whatever the box shows now.
    const QString operacao = Itens.VendaItemAdicionado && t.cxImageComboBox1 ? t.cxImageComboBox1->currentData().toString()
                                                                             : Venda.ItemOperacao;
    const bool venda = operacao != QLatin1String("D");
    SqlQuery& q = DM1->Abrir(ItemLinhaSql(operacao, Sessao.EmpresaCodigo, numero(Sessao.VendaPedido),
                                          numero(Venda.VendaItem), numero(Itens.ItemProduto), numero(Venda.VendaTipo)));
    // With no row, neither the fields nor the list change.
    if (q.isEmpty()) {
        q.close();
        return;
    }
    const ResultSet& rs = q.result();
    QVariantList r = linhaBase(rs, 0);
    // A line whose status came back empty is shown as "G".
    if (r[C::Status].toString().isEmpty()) r[C::Status] = QStringLiteral("G");
    r[C::Tipo] = venda ? QStringLiteral("V") : QStringLiteral("D");
    const Money quantidade = valor(rs, 0, "SAIDPRODQUANT");
    const Money total = valor(rs, 0, "VLRTOTAL");
    // Only the quantity column of the line's kind is filled, the other gets 0. A return's total is
    // stored negated, and linhaParaItem negates it back.
    r[C::Quantidade] = mv(venda ? quantidade : Money());
    r[C::QuantDevolucao] = mv(venda ? Money() : quantidade);
    r[C::Total] = mv(venda ? total : -total);

    ItemAtual& i = Itens.Item;
    // Reset first, so nothing from the previously shown line carries over.
    i = ItemAtual{};
    i.quantidade = quantidade;
    i.valorUnitario = valor(rs, 0, "SAIDPRODVALUN");
    i.descontoValor = valor(rs, 0, "SAIDPRODVALDESC");
    i.total = total;
    i.descontoPercentual = descontoPercentual(i.quantidade, i.valorUnitario, i.descontoValor);
    i.codBarra = r[C::CodBarra].toString();
    i.descricao = r[C::Descricao].toString();
    i.unidade = r[C::Unidade].toString();
    i.codInterno = r[C::CodInterno].toString();
    i.cor = r[C::Cor].toString();
    i.status = r[C::Status].toString();
    i.marca = r[C::Marca].toString();
    i.grupo = r[C::Grupo].toString();
    i.markup = Money::fromVariant(r[C::MarkUp]);
    i.descrVari = r[C::DescrVari].toString();
    i.tintometria = r[C::Tintometria].toString();
    i.promocao = r[C::Promocao].toString();
    i.valorPromo = Money::fromVariant(r[C::ValorPromo]);
    i.desmax = Money::fromVariant(r[C::DesMax]);
    i.vlrmax = Money::fromVariant(r[C::VlrMax]);
    i.infoQtd = texto(rs, 0, "INFOQTDV");
    i.ipi = Money::fromVariant(r[C::Ipi]);
    i.icmsSt = Money::fromVariant(r[C::IcmsSt]);
    // The line's own price table becomes the item's and names the TB button.
    Itens.ItemTabelaPreco = r[C::TabPreco].toInt();
    TabelaPrecoLinha(t, Itens.ItemTabelaPreco);
    Itens.ItemInformaQuantidade = i.infoQtd;
    q.close();

    unitarioComDescontoMostrar(t, i.descontoValor, i.total, i.quantidade);
    visivel(t.dxLayoutCQtd, i.infoQtd == QLatin1String("S"));
    promocaoMostrar(t, i.promocao, i.valorPromo);
    memoInformacao(t, i.codBarra, i.cor, i.codInterno);

    if (TabelaModelo* m = t.cxGrid2TableView1) {
        Itens.ListaGravando = true;
        // A line just added is appended and focused. An existing line is overwritten in place on
        // the focused row.
        if (Itens.VendaItemAdicionado) {
            const int n = m->adicionar(r);
            if (t.cxGrid2) t.cxGrid2->setCurrentIndex(m->index(n, C::Tipo));
        } else if (const int f = t.linhaFocada(); f >= 0) {
            const bool linhaVenda = celulaTexto(m, f, C::Tipo) != QLatin1String("D");
            // The columns from CodBarra up to Quantas are overwritten, except the product and the
            // quantity column of the other kind, so a row keeps its product and its zero in the
            // unused quantity.
            for (int c = C::CodBarra; c < C::Quantas; ++c) {
                if (c == C::Produto) continue;
                if (c == (linhaVenda ? C::QuantDevolucao : C::Quantidade)) continue;
                m->definir(f, c, r[c]);
            }
        }
        // ListaGravando is raised only around the code's own writes to the model and must be
        // lowered afterwards.
        Itens.ListaGravando = false;
    }

    UltimaCompraMostrar(t);
    visivel(t.Label1Cor, i.tintometria == QLatin1String("B"));
    visivel(t.Label1Descricao, i.descrVari == QLatin1String("S"));
    camposPreencher(t, i);
}

void ItensLimpar(ItensTela& t)
{
    if (t.cxGrid2TableView1) t.cxGrid2TableView1->limpar();
}

void ItensCarregar(ItensTela& t)
{
    SqlQuery& q = DMPE->IBQProd;
    q.close();
    // The parameters are set before the connection check, so a later open uses this sale.
    q.setParam(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
    q.setParam(QStringLiteral("COD"), numero(Sessao.VendaPedido));
    q.setParam(QStringLiteral("TIP"), numero(Venda.VendaTipo));
    if (!t.conexao()) return;
    // When the read fails the function returns before clearing, and the list keeps its previous
    // rows.
    if (!ListaReler(t.cxGrid2, QStringLiteral("itens"), [&q] { q.open(); })) return;
    ItensLimpar(t);
    const ResultSet& rs = q.result();
    if (TabelaModelo* m = t.cxGrid2TableView1) {
        Itens.ListaGravando = true;
        for (int l = 0; l < int(rs.linhas.size()); ++l) m->adicionar(ItemLinhaMontar(rs, l));
        Itens.ListaGravando = false;
        if (t.cxGrid2) {
            t.focar(t.cxGrid2);
            // The last row, the newest line, becomes the focused one.
            if (m->rowCount() > 0) t.cxGrid2->setCurrentIndex(m->index(m->rowCount() - 1, C::Tipo));
        }
    }
    // Lines shown with totals that could not be read are not current either.
    ListaReler(t.cxGrid2, QStringLiteral("itens"), [&t] { t.totalizar(); });
}

void ItemFocadoMostrar(ItensTela& t)
{
    TabelaModelo* m = t.cxGrid2TableView1;
    const int r = t.linhaFocada();
    // With nothing focused, the text fields are emptied and the money fields show "0,00".
    if (!m || r < 0) {
        visivel(t.Label1Cor, false);
        texto(t.Label1, QString());
        if (t.cxMemo2) t.cxMemo2->clear();
        texto(t.Edit1, QString());
        texto(t.Edit2, QString());
        for (QLineEdit* e : {t.Edit3, t.Edit4, t.Edit5, t.Edit6}) texto(e, QStringLiteral("0,00"));
        return;
    }
    ItemAtual& i = Itens.Item;
    linhaParaItem(m, r, i);
    promocaoMostrar(t, i.promocao, i.valorPromo);
    // The focused row's type, product and item become the current ones that ItemCarregar,
    // GradeMostrar and ProdutoAlterar read.
    Venda.ItemOperacao = celulaTexto(m, r, C::Tipo);
    Itens.ItemProduto = celulaTexto(m, r, C::Produto);
    Venda.VendaItem = celulaTexto(m, r, C::Item);
    memoInformacao(t, i.codBarra, i.cor, i.codInterno);
    unitarioComDescontoMostrar(t, i.descontoValor, i.total, i.quantidade);
    Itens.EntradaConcluida = false;
    texto(t.Label1, i.descricao);
    const int tabela = m->valor(r, C::TabPreco).toInt();
    TabelaPrecoLinha(t, tabela);
    camposPreencher(t, i);
    texto(t.Edit1, QString());
    UltimaCompraMostrar(t);
    visivel(t.Label1Cor, i.tintometria == QLatin1String("B"));
    // The stock button's visibility is set only when the focused product changes.
    if (Itens.ItemProduto != Itens.ProdutoVisto) {
        Itens.ProdutoVisto = Itens.ItemProduto;
        visivel(t.BBVisuEstoque, !Venda.Param.EstoqueLojasOculto);
    }
    GradeMostrar(t);
    visivel(t.Label1Descricao, i.descrVari == QLatin1String("S"));
}

namespace {

// What a change of a line sets: the one column of its kind, at the places
// the column keeps. A percentage or a line total becomes the line's discount
// inside the procedure: no column holds the value sent, and the line is
// simply read again after the write.
Db::Leitura alteracaoLeitura(const QVariantMap& enviado, int empresa, int pedido, int item, int produto)
{
    // Builds the read-back check for a change: a quantity, price or discount change "Q"/"V"/"D"
    // checks its numeric column, a description change "N" checks DESCRICAO, and a percentage or
    // total change "P"/"T" gets an empty Leitura.
    const QString ope = enviado.value(QStringLiteral("OPE")).toString();
    const QString operacao = enviado.value(QStringLiteral("TIP")).toString();
    if (ope == u"P" || ope == u"T") return Db::Leitura{};
    const bool venda = operacao != u"D";
    // Sale lines are keyed by ITEM and returned lines by PRODUTO, both within the company and
    // order.
    QVariantMap chave{{QStringLiteral("EMPCODIGO"), empresa}, {QStringLiteral("PEDIDO"), pedido}};
    if (venda) chave.insert(QStringLiteral("ITEM"), item);
    else chave.insert(QStringLiteral("PRODUTO"), produto);
    // Each kind maps to the column it sets and the key in enviado holding its value: "Q" goes to
    // SAIDPRODQUANT with enviado["QUA"].
    static const QHash<QString, std::pair<QString, QString>> colunas{
        {QStringLiteral("Q"), {QStringLiteral("SAIDPRODQUANT"), QStringLiteral("QUA")}},
        {QStringLiteral("V"), {QStringLiteral("SAIDPRODVALUN"), QStringLiteral("VPR")}},
        {QStringLiteral("D"), {QStringLiteral("SAIDPRODVALDESC"), QStringLiteral("VDE")}},
        {QStringLiteral("N"), {QStringLiteral("DESCRICAO"), QStringLiteral("NOM")}},
    };
    const auto it = colunas.find(ope);
    // Any other kind throws.
    if (it == colunas.end()) throw std::logic_error("alteração de item de tipo desconhecido");
    // Amounts go back from their SQL text to Money; the description is kept as sent.
    const QVariant valor = ope == u"N" ? enviado.value(it->second)
                                       : QVariant::fromValue(Money::fromString(enviado.value(it->second).toString()));
    return Db::ConferirLinhaAcima(
        Db::Linha{venda ? QStringLiteral("SAIDA_PROD") : QStringLiteral("SAIDA_PROD_ENT"), chave, {{it->first, valor}}});
}

} // namespace

std::optional<ItemAtual> VendaLinhaLer(const QString& operacao, int empresa, int pedido, int item, int produto)
{
    // Uses the same query as the list. Only quantity, unit price and discount are filled; nullopt
    // means no such line.
    SqlQuery& q = DM1->Abrir(ItemLinhaSql(operacao, empresa, pedido, item, produto, numero(Venda.VendaTipo)));
    std::optional<ItemAtual> i;
    if (!q.isEmpty()) {
        i.emplace();
        i->quantidade = q.field(QStringLiteral("SAIDPRODQUANT")).asMoney();
        i->valorUnitario = q.field(QStringLiteral("SAIDPRODVALUN")).asMoney();
        i->descontoValor = q.field(QStringLiteral("SAIDPRODVALDESC")).asMoney();
    }
    q.close();
    return i;
}

namespace {

// The line changed is read again with the totals, the same line focused; a
// read that fails leaves the list marked as not current.
void linhaReler(ItensTela& t, const QString& tipo, const QString& item)
{
    // The whole list is reloaded with its totals, then the row of the same type and item is
    // refocused. If no row matches, the last row stays focused as ItensCarregar left it.
    ItensCarregar(t);
    if (TabelaModelo* m = t.cxGrid2TableView1)
        for (int r = 0; r < m->rowCount(); ++r)
            if (celulaTexto(m, r, C::Tipo) == tipo && celulaTexto(m, r, C::Item) == item) {
                if (t.cxGrid2) t.cxGrid2->setCurrentIndex(m->index(r, C::Tipo));
                break;
            }
}

} // namespace

QString ProdutoAlterar(ItensTela& t)
{
    // Every focus request made during the change waits until this function returns.
    const ItensCaminho caminho;
    auto campo = [](QLineEdit* e) { return e ? Money::fromString(e->text()) : Money(); };
    const QString descricao = t.Label1 ? t.Label1->text() : QString();
    QString descrVari = QStringLiteral("N");
    // The CHE flag is the focused row's DescrVari, or "N" with nothing focused.
    if (const int f = t.linhaFocada(); f >= 0) descrVari = celulaTexto(t.cxGrid2TableView1, f, C::DescrVari);

    const int empresa = Sessao.EmpresaCodigo;
    const int pedido = numero(Sessao.VendaPedido);
    const int item = numero(Venda.VendaItem);
    const int produto = numero(Itens.ItemProduto);
    const QString operacao = Venda.ItemOperacao;
    // Each amount rounded once, to the places of the column it goes to: the
    // value sent is the one read back and compared.
    const Money quantidade = Db::ValorColuna(campo(t.Edit2), Db::CasasColuna(QStringLiteral("SAIDPRODQUANT")));
    const Money preco = Db::ValorColuna(campo(t.Edit3), Db::CasasColuna(QStringLiteral("SAIDPRODVALUN")));
    const Money desconto = Db::ValorColuna(campo(t.Edit5), Db::CasasColuna(QStringLiteral("SAIDPRODVALDESC")));
    // Percentage and total have no column of their own, so two places are used.
    const Money percentual = Db::ValorColuna(campo(t.Edit4), 2);
    const Money total = Db::ValorColuna(campo(t.Edit6), 2);
    // The record of this write, keyed like the procedure's parameters; it is what VendaGravar
    // keeps and compares, and alteracaoLeitura reads its values.
    const QVariantMap enviado{{QStringLiteral("TIP"), operacao},
                              {QStringLiteral("ITE"), item},
                              {QStringLiteral("PRO"), produto},
                              {QStringLiteral("OPE"), Itens.ItemAlteracao},
                              {QStringLiteral("TAB"), Itens.ItemTabelaPreco},
                              {QStringLiteral("NOM"), descricao},
                              {QStringLiteral("QUA"), quantidade.toSql()},
                              {QStringLiteral("VPR"), preco.toSql()},
                              {QStringLiteral("VDE"), desconto.toSql()},
                              {QStringLiteral("PDE"), percentual.toSql()},
                              {QStringLiteral("TOT"), total.toSql()}};
    StoredProc& sp = DMPE->ADOSPProdutoAlterar;
    sp.set(QStringLiteral("EMP"), empresa);
    sp.set(QStringLiteral("PED"), pedido);
    sp.set(QStringLiteral("ITE"), item);
    sp.set(QStringLiteral("PRO"), produto);
    sp.set(QStringLiteral("TIP"), operacao);
    sp.set(QStringLiteral("DEP"), numero(Venda.Param.VendaDeposito));
    sp.set(QStringLiteral("OPE"), Itens.ItemAlteracao);
    sp.set(QStringLiteral("TAB"), Itens.ItemTabelaPreco);
    sp.set(QStringLiteral("FUT"), 0);
    sp.set(QStringLiteral("NOM"), descricao);
    sp.set(QStringLiteral("QUA"), QVariant::fromValue(quantidade));
    sp.set(QStringLiteral("VPR"), QVariant::fromValue(preco));
    sp.set(QStringLiteral("VDE"), QVariant::fromValue(desconto));
    sp.set(QStringLiteral("PDE"), QVariant::fromValue(percentual));
    sp.set(QStringLiteral("VJR"), QVariant::fromValue(Money()));
    sp.set(QStringLiteral("PJR"), QVariant::fromValue(Money()));
    sp.set(QStringLiteral("TOT"), QVariant::fromValue(total));
    sp.set(QStringLiteral("CHE"), descrVari);
    sp.set(QStringLiteral("RES"), descricao);
    // Without a connection nothing is sent and "N" is returned, with the parameters already set on
    // the procedure.
    if (!t.conexao()) return QStringLiteral("N");
    const QString tipo = operacao == u"D" ? QStringLiteral("D") : QStringLiteral("V");
    const QString oQue = QStringLiteral("a alteração do item %1").arg(item);
    // The line as the operator saw it goes in the batch, and in what was sent:
    // a change over another reading is another write.
    ItemAtual visto = Itens.Item;
    const auto comLida = [&] {
        QVariantMap m = enviado;
        m.insert(QStringLiteral("LIDA"), QStringList{visto.quantidade.toSql(), visto.valorUnitario.toSql(), visto.descontoValor.toSql()});
        return m;
    };
    // An earlier write of the sale whose outcome stayed unknown is this
    // screen's own: settled first, a line it may have changed is what the
    // server holds of it now, never told as another workstation's change.
    // (This same change sent again is its own retry, left to the write.)
    QVariantMap esta = comLida();
    esta.insert(QStringLiteral("escrita"), VendaEscrita::ItemAlteracao);
    if (const std::optional<Db::Pendente> p = Db::PendenteLer(VendaEscritaRegistro(empresa, Sessao.VendaPedido)); p && p->enviado != esta)
        if (VendaAcertar(empresa, Sessao.VendaPedido)) visto = VendaLinhaLer(operacao, empresa, pedido, item, produto).value_or(visto);
    VendaEnvio envio{VendaEscrita::ItemAlteracao, oQue, comLida(), {}, {}};
    // Found as a change finds it: a sale line by its item, a returned one by its product.
    envio.comoLido = {VendaLinhaComoLida(
        tipo == u"D" ? QStringLiteral("SAIDA_PROD_ENT") : QStringLiteral("SAIDA_PROD"),
        {{QStringLiteral("EMPCODIGO"), empresa},
         {QStringLiteral("PEDIDO"), pedido},
         {tipo == u"D" ? QStringLiteral("PRODUTO") : QStringLiteral("ITEM"), tipo == u"D" ? produto : item}},
        visto.quantidade, visto.valorUnitario, visto.descontoValor)};
    // The procedure's verdict is kept with the token: a change it refused
    // whose answer was lost is told refused, never taken as made.
    envio.valor = QStringLiteral("@CHE");
    Db::Gravacao g;
    try {
        // VendaGravar runs the procedure inside its own write handling, and the Leitura from
        // alteracaoLeitura names the column to check. A percentage or total change leaves that
        // check empty.
        g = VendaGravar(empresa, Sessao.VendaPedido, envio,
                        [&sp] {
                            sp.executar();
                            return QVariant();
                        },
                        alteracaoLeitura(enviado, empresa, pedido, item, produto));
    } catch (const DbError& e) {
        // Not written, or not known: the line and totals show what the server holds.
        const bool relida = ui::Protegido([&] { linhaReler(t, tipo, QString::number(item)); });
        if (!ComoLidoAlterado(e)) throw;
        // Changed elsewhere: the line shows the other's values, now the ones
        // read, and the same change again writes over them.
        std::optional<ItemAtual> agora;
        // The other's values come from the reread row of the same type and item; when the reread
        // failed or no row matches, the message gets none.
        if (relida && t.cxGrid2TableView1)
            for (int r = 0; r < t.cxGrid2TableView1->rowCount(); ++r)
                if (celulaTexto(t.cxGrid2TableView1, r, C::Tipo) == tipo && celulaTexto(t.cxGrid2TableView1, r, C::Item) == QString::number(item)) {
                    agora.emplace();
                    linhaParaItem(t.cxGrid2TableView1, r, *agora);
                }
        throw DbError(VendaLinhaAlteradaMensagem(item, agora ? &*agora : nullptr), e.sql(), e.codigo());
    }
    // The outcome comes from the write record, not from the procedure's outputs: a lost answer, an
    // earlier write or no change all reread the line. The change counts as refused only when the
    // kept @CHE value is "N".
    if (g.respostaPerdida || g.jaGravada || g.nadaMudou) {
        Itens.VendaItemAdicionado = false;
        linhaReler(t, tipo, QString::number(item));
        const bool recusada = !g.nadaMudou && g.valor.toString().trimmed() == u"N";
        if (recusada)
            ui::Informar(QStringLiteral("O servidor recusou %1; a mensagem dele se perdeu com a resposta. A linha mostra o que o servidor guarda.")
                             .arg(oQue));
        Venda.ProcStatus = recusada ? QStringLiteral("N") : QStringLiteral("S");
        return Venda.ProcStatus;
    }
    // RES carries the procedure's message and CHE its status.
    Venda.ProcMensagem = sp.get(QStringLiteral("RES")).asString();
    Venda.ProcStatus = sp.che();

    // On "N" the list is left untouched; the callers put the focus back on the field.
    if (Venda.ProcStatus != QLatin1String("N")) {
        Itens.VendaItemAdicionado = false;
        // An earlier write of the sale settled on the way: the whole list, once.
        if (Venda.ProcStatus == QLatin1String("A") || ListaDesatualizada(t.cxGrid2)) {
            linhaReler(t, tipo, QString::number(item));
        } else {
            t.totalizar();
            if (Venda.ProcStatus == QLatin1String("S")) ItemCarregar(t);
        }
    }
    // The message is shown for any status, refusal included.
    if (!Venda.ProcMensagem.trimmed().isEmpty()) ui::Informar(Venda.ProcMensagem);
    return Venda.ProcStatus;
}

void QuantidadeAlterar(ItensTela& t)
{
    if (!t.cxGrid2TableView1 || t.cxGrid2TableView1->rowCount() == 0) return;
    // Taken at the column's places, as it would be sent: "2,0004" is the 2,000 the line holds.
    const Money q = Db::ValorColuna(t.Edit2 ? Money::fromString(t.Edit2->text()) : Money(), Db::CasasColuna(QStringLiteral("SAIDPRODQUANT")));
    if (q.isZero()) {
        ui::Erro(QString::fromUtf8("A quantidade não pode ser 0(zero)!"));
        t.focar(t.Edit2);
        return;
    }
    // Compared with the loaded quantity as shown at three places: loaded 2 and typed "2,000" sends
    // nothing.
    if (q == Money::fromString(Itens.Item.quantidade.toBr(3))) return;
    Itens.ItemAlteracao = QStringLiteral("Q");
    // After a refusal the focus goes back to the quantity, unless its layout is hidden.
    if (ProdutoAlterar(t) == QLatin1String("N") && (!t.dxLayoutQtd || !t.dxLayoutQtd->isHidden())) t.focar(t.Edit2);
}

void ItemCampoSair(ItensTela& t, ItemCampo campo)
{
    // Nothing happens with no open sale or an empty list.
    if (!Venda.VendaAberta || !t.cxGrid2TableView1 || t.cxGrid2TableView1->rowCount() == 0) return;
    if (campo == ItemCampo::Quantidade) {
        // Quantity edits need ParamAltQtd; the other fields need ParamAltVlr.
        if (!Venda.Param.ParamAltQtd) return;
        if (t.Edit2) Itens.ItemValorNovo = t.Edit2->text();
        QuantidadeAlterar(t);
        return;
    }
    if (!Venda.Param.ParamAltVlr) return;

    const ItemAtual& i = Itens.Item;
    QLineEdit* e = nullptr;
    QString tipo, carregado;
    bool mudou = false;
    // Compared with the value as the field showed it, so leaving a field
    // untouched never sends a change.
    auto difere = [](QLineEdit* ed, Money carregado, int casas) {
        return Money::fromString(ed->text()) != Money::fromString(carregado.toBr(casas));
    };
    switch (campo) {
    case ItemCampo::ValorUnitario:
        e = t.Edit3, tipo = QStringLiteral("V");
        if (e) mudou = difere(e, i.valorUnitario, casasPreco()), carregado = i.valorUnitario.toBr(casasPreco());
        break;
    case ItemCampo::DescontoPercentual:
        e = t.Edit4, tipo = QStringLiteral("P");
        if (e) mudou = difere(e, i.descontoPercentual, 2), carregado = i.descontoPercentual.toBr(2);
        break;
    case ItemCampo::DescontoValor:
        e = t.Edit5, tipo = QStringLiteral("D");
        if (e) mudou = difere(e, i.descontoValor, 2), carregado = i.descontoValor.toBr(2);
        break;
    case ItemCampo::Total:
        e = t.Edit6, tipo = QStringLiteral("T");
        if (e) mudou = difere(e, i.total, 2), carregado = i.total.toBr(2);
        break;
    case ItemCampo::Descricao: {
        const int f = t.linhaFocada();
        // The description can be changed only on a focused row whose DescrVari is "S".
        if (f < 0 || celulaTexto(t.cxGrid2TableView1, f, C::DescrVari) != QLatin1String("S")) return;
        e = t.Label1, tipo = QStringLiteral("N");
        if (e) mudou = e->text() != i.descricao;
        break;
    }
    case ItemCampo::Quantidade: break;
    }
    if (!e) return;
    // A typing slip is no zero: sent, it would become the line's price, discount or total.
    if (tipo != QLatin1String("N") && !ValorEdit::CampoLer(e->text())) {
        ui::Erro(QString::fromUtf8("Valor inválido!"));
        e->setText(carregado);
        t.focar(e);
        return;
    }
    // ItemValorNovo is set even when nothing changed.
    Itens.ItemValorNovo = e->text();
    if (!mudou) return;
    Itens.ItemAlteracao = tipo;
    if (ProdutoAlterar(t) == QLatin1String("N")) t.focar(e);
}

void UltimaCompraMostrar(ItensTela& t)
{
    if (!t.Label6) return;
    t.Label6->hide();
    // Switch 282 is read once per company and cached in Itens. "S" hides the last-purchase label.
    if (Itens.UltimaCompraEmpresa != Sessao.EmpresaCodigo) {
        Itens.UltimaCompraOculta = ParamSistemLer(Sessao.EmpresaCodigo, 282) == QLatin1String("S");
        Itens.UltimaCompraEmpresa = Sessao.EmpresaCodigo;
    }
    if (Itens.UltimaCompraOculta) return;
    t.Label6->show();
    // The customer's latest purchase of this product in another order. VALOR is the net unit price
    // with interest and extra discounts; a zero quantity gives the line total instead.
    SqlQuery& q = DM1->Abrir(
        QStringLiteral("SELECT top 1 dbo.fnCalculaTempo(SAIDTRASFDAT,getdate()) TEMPO,dbo.FN_DATAFORMAT(SAIDATA,'N','HH') DATA,"
                       "CASE SAIDPRODQUANT  WHEN 0 THEN  ((SAIDPRODQUANT*SAIDPRODVALUN)+VALJURP-SAIDPRODVALDESC) "
                       "ELSE ((((SAIDPRODQUANT*SAIDPRODVALUN)+(VALJURP+VALJUR))-(SAIDPRODVALDESC+VALDESAD))/SAIDPRODQUANT) END VALOR "
                       "FROM SAIDA_PROD SP,SAIDA S where SP.EMPCODIGO=S.EMPCODIGO AND SP.PEDIDO=S.PEDIDO AND SP.EMPCODIGO=")
        + QString::number(Sessao.EmpresaCodigo) + QStringLiteral(" AND SP.PEDIDO<>") + QString::number(numero(Sessao.VendaPedido))
        + QStringLiteral(" and PRODUTO=") + QString::number(numero(Itens.ItemProduto)) + QStringLiteral(" AND CLIECODIGO=")
        + QString::number(numero(Sessao.ClienteCodigo)) + QStringLiteral(" order by SAIDATA desc"));
    // No earlier purchase shows "Primeira compra".
    if (q.isEmpty()) {
        t.Label6->setText(QStringLiteral("Primeira compra"));
    } else {
        t.Label6->setText(QStringLiteral("R$ ") + q.field(QStringLiteral("VALOR")).asMoney().toBr(casasPreco()) + QStringLiteral(" - ")
                          + q.field(QStringLiteral("DATA")).asTrimmed() + QStringLiteral(" - ")
                          + q.field(QStringLiteral("TEMPO")).asTrimmed());
    }
    q.close();
}

void GradeMostrar(ItensTela& t)
{
    QStringList colunas;
    // 26 columns aliased with two digits, from GP01 to GP13 for the product's size labels and from
    // GS01 to GS13 for this line's size quantities.
    for (int n = 1; n <= 13; ++n) colunas << QStringLiteral("P.GRADE%1 GP%2").arg(n).arg(n, 2, 10, QLatin1Char('0'));
    for (int n = 1; n <= 13; ++n) colunas << QStringLiteral("S.GRADE%1 GS%2").arg(n).arg(n, 2, 10, QLatin1Char('0'));
    SqlQuery& q = DM1->Abrir(QStringList{
        QStringLiteral("select ") + colunas.join(QLatin1Char(',')),
        QStringLiteral("from PRODUTO_GRADE P"),
        QStringLiteral("left join SAIDA_PROD_GRAD S ON EMPCODIGO=") + QString::number(Sessao.EmpresaCodigo)
            + QStringLiteral(" and PEDIDO=") + QString::number(numero(Sessao.VendaPedido)) + QStringLiteral(" and ITEM=")
            + QString::number(numero(Venda.VendaItem)) + QStringLiteral(" and S.PRODUTO=P.PRODUTO"),
        QStringLiteral("where  P.PRODUTO=") + QString::number(numero(Itens.ItemProduto))});
    // A product without a size row hides the whole size section.
    if (q.isEmpty()) {
        q.close();
        visivel(t.dxLayoutTamanho, false);
        return;
    }
    visivel(t.dxLayoutTamanho, true);
    for (int n = 0; n < 13; ++n) {
        const QString sufixo = QStringLiteral("%1").arg(n + 1, 2, 10, QLatin1Char('0'));
        const QString rotulo = q.field(QStringLiteral("GP") + sufixo).asTrimmed();
        QWidget* item = t.dxLayoutTamanhoN[size_t(n)];
        QLineEdit* campo = t.cxCTam[size_t(n)];
        // Each of the 13 slots is hidden and zeroed first. Only slots with a label are shown, each
        // with this line's quantity for that size.
        visivel(item, false);
        texto(campo, QStringLiteral("0"));
        if (rotulo.isEmpty()) continue;
        if (item) {
            item->setVisible(true);
            item->setProperty("legenda", rotulo);
            // The label goes on the slot itself when it is a QLabel, otherwise on its first direct
            // QLabel child.
            if (auto* l = qobject_cast<QLabel*>(item)) l->setText(rotulo);
            else if (auto* l = item->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) l->setText(rotulo);
        }
        // Size quantities are shown as whole numbers.
        texto(campo, q.field(QStringLiteral("GS") + sufixo).asMoney().toBr(0, false));
    }
    q.close();
}

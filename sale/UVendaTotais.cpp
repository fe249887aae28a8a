/*
 * Asks the server to total the open sale and spreads the answer over the screen. VendaSomarProduto
 * reads the invoicing inputs with TotaisEntradaLer and sends them through VendaSomar. VendaSomar
 * builds the request with VendaSomaJson and maps the procedure's first row into a TInfoTotal.
 * VendaTotaisCopiar then keeps that answer in the shared Totais. TotaisMontar turns it into
 * captioned rows for four grids plus the margin text, TotaisGradeAplicar writes those rows by
 * caption, and DescontoStatusIndicar picks the status picture and text. The freight charged that
 * is sent is the entrega value already held in Totais.
 */
#include "UVendaTotais.h"

#include "UClienteStatus.h"

#include "UTabelaModelo.h"
#include "UVendaEstado.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/db/DbError.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

// VendaSomarProduto reads VendaEntregaValor and the two percentages from here before
// VendaTotaisCopiar overwrites the answer fields. That copy never writes the percentages.
VendaTotaisValores Totais;

QString VendaSomaJson(int empresa, int pedido, int cliente, Money freteCusto, Money freteCobrado, Money perctrib,
                      const QString& revenda)
{
    // Each key line ends with CR LF; the closing brace does not. With empresa 1 and pedido 15, the
    // first two lines read {"empcod":1, and "codigo":15, each followed by CR LF.
    const QString fim = QStringLiteral("\r\n");
    QString j;
    j += QStringLiteral("{\"empcod\":") + QString::number(empresa) + QStringLiteral(",") + fim;
    j += QStringLiteral("\"codigo\":") + QString::number(pedido) + QStringLiteral(",") + fim;
    j += QStringLiteral("\"cliente\":") + QString::number(cliente) + QStringLiteral(",") + fim;
    j += QStringLiteral("\"frete_custo\":") + freteCusto.toFixed(2) + QStringLiteral(",") + fim;
    j += QStringLiteral("\"frete_cobrado\":") + freteCobrado.toFixed(2) + QStringLiteral(",") + fim;
    j += QStringLiteral("\"perctrib\":") + perctrib.toFixed(2) + QStringLiteral(",") + fim;
    // The last key has no trailing comma. Revenda is written between quotes as given, e.g. "S".
    j += QStringLiteral("\"revenda\":\"") + revenda + QStringLiteral("\"") + fim;
    j += QStringLiteral("}");
    return j;
}

void VendaSomar(int empresa, int pedido, int cliente, Money freteCusto, Money freteCobrado, Money perctrib,
                const QString& revenda, TInfoTotal& info)
{
    // The shared execute query is closed and cleared first, so no text or parameter from an
    // earlier use stays on it.
    SqlQuery& q = DM1->ADOQExecut;
    q.close();
    q.clear();
    // The whole document travels as the single parameter payload, which is bound into a T-SQL
    // variable and passed to the procedure.
    q.setText(QStringLiteral("DECLARE @payload NVARCHAR(MAX) = :payload;\r\n"
                             "EXEC dbo.SP_VENDA_SOMA_PRODUTO_SERVICO_JSON @json = @payload, @as_json = 0;"));
    q.setParam(QStringLiteral("payload"),
               VendaSomaJson(empresa, pedido, cliente, freteCusto, freteCobrado, perctrib, revenda));
    q.open();
    // This check runs before any field is read, so a missing row throws before anything is
    // assigned.
    if (q.isEmpty()) throw DbError(QStringLiteral("Venda sem retorno de registro."));

    // m reads money columns and d reads floating ones; the choice follows each TInfoTotal field's
    // type.
    auto m = [&q](const char* c) { return q.field(QLatin1String(c)).asMoney(); };
    auto d = [&q](const char* c) { return q.field(QLatin1String(c)).asDouble(); };
    // The fields are filled into a local and assigned to info only at the end, so a throw from any
    // field read leaves info untouched.
    TInfoTotal r;
    r.ValTotCCred = m("tcc");
    r.ValTot = m("tot");
    r.CustP = m("cuv");
    r.CustD = m("cud");
    r.CustS = m("cus");
    r.CustT = m("cut");
    r.VDESCP = m("vdp");
    r.VDESCD = m("vdd");
    r.VDESCS = m("vds");
    r.VDESCT = m("vdt");
    r.VDescTot = m("vda");
    r.PerDesT = d("pdt");
    r.PerDesA = d("pda");
    r.JurP = m("vjp");
    r.JurD = m("vjd");
    r.JurS = m("vjs");
    r.JurT = m("vjt");
    r.VJurTot = m("vja");
    r.PerJurT = d("pjt");
    r.PerJurA = d("pja");
    r.SubTotal = d("sub");
    r.ValProDev = d("tpd");
    r.ValPro = d("vpr");
    r.ValDev = d("vdv");
    r.ValSer = d("vsr");
    r.ValMin = d("vmin");
    r.VLRENTREGA = m("vfe");
    r.VRLCUSTENTR = m("cfe");
    r.VLRPROMO = m("vpm");
    r.DESCMAX = m("dmx");
    // The status is the only text column. DescontoStatusIndicar trims it later.
    r.STADESC = q.field(QStringLiteral("dst")).asString();
    r.MARG = m("mar");
    r.ICMS_BCT = m("icms_bct");
    r.ICMS_VLRT = m("icms_vlrt");
    r.ICMS_ST_BCT = m("icms_st_bct");
    r.ICMS_ST_VLRT = m("icms_st_vlrt");
    r.IPI_BCT = d("ipi_bct");
    r.IPI_VLRT = m("ipi_vlrt");
    info = r;
}

void VendaTotaisCopiar(const TInfoTotal& i)
{
    // The double fields SubTotal, ValPro, ValDev, ValSer and ValMin are converted to Money. The
    // Money fields are copied as they are.
    auto dm = [](double v) { return Money::fromDouble(v); };
    // The whole answer is kept in Info next to the selected fields. VendaDescontoPercentual and
    // VendaJurosPercentual are not touched.
    Totais.Info = i;
    Totais.VendaValorTotal = i.ValTot;
    Totais.VendaSubTotal = dm(i.SubTotal);
    Totais.VendaDescontoTotal = i.VDescTot;
    Totais.VendaJurosTotal = i.VJurTot;
    Totais.VendaDescontoItens = i.VDESCT;
    Totais.VendaDescontoProdutos = i.VDESCP;
    Totais.VendaEntregaValor = i.VLRENTREGA;
    Totais.VendaEntregaCusto = i.VRLCUSTENTR;
    Totais.VendaProdutosValor = dm(i.ValPro);
    Totais.VendaDevolucaoValor = dm(i.ValDev);
    Totais.VendaServicosValor = dm(i.ValSer);
    Totais.VendaValorMinimo = dm(i.ValMin);
    Totais.VendaPromocaoValor = i.VLRPROMO;
    Totais.VendaDescontoMaximo = i.DESCMAX;
    Totais.VendaDescontoStatus = i.STADESC;
    Totais.VendaMargem = i.MARG;
    Totais.VendaIpiValor = i.IPI_VLRT;
    Totais.VendaIcmsStValor = i.ICMS_ST_VLRT;
}

QString PercentualFormatar(Money valor, int casas)
{
    // Only appends the percent sign; decimals and separators come from Money::toBr with casas
    // places.
    return valor.toBr(casas) + QLatin1Char('%');
}

QString ReaisFormatar(Money valor)
{
    // A negative value puts the minus before the currency: -12.5 gives "-R$ " followed by toBr of
    // 12.5 at two places. Zero is not negative and gets "R$ ".
    if (valor < Money()) return QStringLiteral("-R$ ") + (-valor).toBr(2);
    return QStringLiteral("R$ ") + valor.toBr(2);
}

TotaisExibicao TotaisMontar(const TInfoTotal& i, Money descontoPercentual, Money jurosPercentual)
{
    // SubTotal arrives as a double and is converted once for every page that shows it.
    const Money sub = Money::fromDouble(i.SubTotal);
    // The taxed total adds IPI and ICMS ST to the sale total. For example, 100 + 5 + 3 gives 108,
    // shown on three pages.
    const Money comImpostos = i.ValTot + i.IPI_VLRT + i.ICMS_ST_VLRT;
    auto v = [](Money m) { return QVariant::fromValue(m); };
    const QString blancos = QStringLiteral("   ");
    TotaisExibicao e;
    // The items page shows the subtotal with the product discount added back. Subtotal 90 with
    // product discount 10 shows 100 as Sub Total and 10 below it.
    e.itens = {
        {QStringLiteral("Sub Total"), v(sub + i.VDESCP)},
        {QStringLiteral("Vlr. Desc. Produto"), v(i.VDESCP)},
        {QStringLiteral("Vlr. Desc Total"), v(i.VDescTot)},
        {QStringLiteral("Vlr. Acrecimo"), v(i.VJurTot)},
        {QStringLiteral("Vlr. Total"), v(i.ValTot)},
        {QStringLiteral("Total c/ Impostos"), v(comImpostos)},
    };
    // Desconto, Vlr Acrecimo and Vlr Total are preformatted text. The first two show the
    // percentage at one decimal, three blanks, then the amount in reais. The other rows stay
    // Money.
    e.pagamento = {
        {QStringLiteral("Sub Total"), v(sub)},
        {QStringLiteral("Vlr Entrega"), v(i.VLRENTREGA)},
        {QStringLiteral("Desconto"), PercentualFormatar(descontoPercentual, 1) + blancos + ReaisFormatar(i.VDescTot)},
        {QStringLiteral("Vlr Acrecimo"), PercentualFormatar(jurosPercentual, 1) + blancos + ReaisFormatar(i.VJurTot)},
        {QStringLiteral("Vlr Total"), ReaisFormatar(i.ValTot)},
        {QStringLiteral("Total C/ Impostos"), v(comImpostos)},
    };
    e.verificacao = {
        {QStringLiteral("Vlr Produtos"), v(Money::fromDouble(i.ValPro))},
        {QString::fromUtf8("Vlr Devolução"), v(Money::fromDouble(i.ValDev))},
        {QString::fromUtf8("Vlr Serviços"), v(Money::fromDouble(i.ValSer))},
        {QStringLiteral("Vlr. IPI"), v(i.IPI_VLRT)},
        {QStringLiteral("Vlr ST ICMS"), v(i.ICMS_ST_VLRT)},
    };
    // Total de Desconto adds the item discounts VDESCT to the discount on the total VDescTot; 4 +
    // 6 gives 10.
    e.verificacaoTotais = {
        {QStringLiteral("Vlr Entrega"), v(i.VLRENTREGA)},
        {QStringLiteral("Sub Total"), v(sub)},
        {QStringLiteral("Desconto Produto"), v(i.VDESCT)},
        {QStringLiteral("Desconto No Total"), v(i.VDescTot)},
        {QStringLiteral("Total de Desconto"), v(i.VDESCT + i.VDescTot)},
        {QStringLiteral("Acrescimo"), v(i.VJurTot)},
        {QStringLiteral("Total"), v(i.ValTot)},
        {QStringLiteral("Total Impostos"), v(i.IPI_VLRT + i.ICMS_ST_VLRT)},
        {QStringLiteral("Total c/ Impostos"), v(comImpostos)},
    };
    // The margin is shown with no decimals.
    e.margem = PercentualFormatar(i.MARG, 0);
    return e;
}

// The status is trimmed, so " G" matches G. Any other status, or an empty one, gives nullopt.
std::optional<DescontoIndicador> DescontoStatusIndicar(const QString& status)
{
    const QString s = status.trimmed();
    if (s == QLatin1String("G")) return DescontoIndicador{82, QStringLiteral("Ate 50% do desconto permitido")};
    if (s == QLatin1String("Y")) return DescontoIndicador{83, QStringLiteral("Ate 80% do desconto permitido")};
    if (s == QLatin1String("O")) return DescontoIndicador{84, QStringLiteral("Ate 100% do desconto permitido")};
    if (s == QLatin1String("R")) return DescontoIndicador{85, QStringLiteral("Desconto acima do permitido")};
    return std::nullopt;
}

void TotaisGradeAplicar(GradeVertical* g, const std::vector<TotalLinha>& linhas)
{
    // A null grid is skipped, so a screen without that page still recomputes.
    if (!g) return;
    TabelaModelo* m = g->modelo();
    // Each caption is looked up in column 0 by a linear scan, and the first match wins. A found
    // row gets its value in column 1; otherwise a new row is added. Grid rows whose caption is
    // absent from linhas are left as they are.
    for (const TotalLinha& l : linhas) {
        int linha = -1;
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->valor(r, 0).toString() == l.legenda) { linha = r; break; }
        if (linha < 0) g->linhaAdicionar(l.legenda, l.legenda, l.valor);
        else m->definir(linha, 1, l.valor);
    }
}

TotaisEntrada TotaisEntradaLer(const TotaisTela& t)
{
    TotaisEntrada e;
    // A missing control keeps the default: freight Money(), percentage 100, revenda "S".
    if (t.cxCurrencyEdit2) e.freteCusto = Money::fromString(t.cxCurrencyEdit2->text());
    if (t.cxSpinEdit2) e.perctrib = Money(t.cxSpinEdit2->value());
    if (t.cxImageComboBox2) {
        const QVariant d = t.cxImageComboBox2->currentData();
        // The item's data is preferred. Without it, the visible text is sent as revenda.
        e.revenda = d.isValid() ? d.toString() : t.cxImageComboBox2->currentText();
    }
    return e;
}

std::function<void()> TotaisAtualizados;

bool VendaSomarProduto(TotaisTela& t)
{
    if (!Venda.VendaAberta) return false;
    // Blank numbers are written back into the session as "0", so later readers of Sessao see "0"
    // as well.
    if (Sessao.VendaPedido.trimmed().isEmpty()) Sessao.VendaPedido = QStringLiteral("0");
    if (Sessao.ClienteCodigo.trimmed().isEmpty()) Sessao.ClienteCodigo = QStringLiteral("0");
    TotaisEntrada e = TotaisEntradaLer(t);
    // A negative percentage is clamped before sending, and the spin box is reset too, so the
    // screen and the request agree.
    if (e.perctrib < Money()) {
        e.perctrib = Money();
        if (t.cxSpinEdit2) t.cxSpinEdit2->setValue(0);
    }
    TInfoTotal info;
    // A DbError thrown here leaves Totais, the grids and the labels as they were, since copying
    // and showing come after this call.
    VendaSomar(Sessao.EmpresaCodigo, Sessao.VendaPedido.trimmed().toInt(), Sessao.ClienteCodigo.trimmed().toInt(),
               e.freteCusto, Totais.VendaEntregaValor, e.perctrib, e.revenda, info);
    VendaTotaisCopiar(info);

    // The percentages are read from Totais because the answer carries none.
    const TotaisExibicao x = TotaisMontar(info, Totais.VendaDescontoPercentual, Totais.VendaJurosPercentual);
    TotaisGradeAplicar(t.cxVerticalGrid1, x.itens);
    TotaisGradeAplicar(t.cxVerticalGrid2, x.pagamento);
    TotaisGradeAplicar(t.cxVerticalGrid4, x.verificacao);
    TotaisGradeAplicar(t.cxVerticalGrid5, x.verificacaoTotais);
    if (t.Label3) t.Label3->setText(x.margem);
    // Only a known status changes the label and the picture. An unknown one leaves the previous
    // indicator showing.
    if (const auto s = DescontoStatusIndicar(info.STADESC)) {
        if (t.Label4) t.Label4->setText(s->texto);
        if (t.dxLayoutControl6Item5) {
            // Images 82 to 85 of the list are the four levels, normal to alarm.
            t.dxLayoutControl6Item5->setPixmap(StatusIcone(s->imagem - 81).pixmap(16, 16));
            // The list index is also stored as the "imagem" property, so it can be read back from
            // the label.
            t.dxLayoutControl6Item5->setProperty("imagem", s->imagem);
        }
    }
    // The hook runs last, once Totais holds the new answer and the grids show it.
    if (TotaisAtualizados) TotaisAtualizados();
    return true;
}

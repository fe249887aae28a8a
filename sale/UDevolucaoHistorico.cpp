/*
 * A read-only dialog listing the returns already made against one earlier sale of a product.
 * Callers fill the global DevolucaoHist before showing it. FormShow, installed as the dialog's
 * opening handler, copies those values into the header labels. It then runs DevolucaoHistoricoSql
 * on the dialog's own connection and fills the table, adding up quantity, discount, interest and
 * value into the footer.
 */
#include "UDevolucaoHistorico.h"

#include "UDevolucao.h"
#include "UTabelaModelo.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

// Shared input for the dialog. It holds the sale, product, date, item text, quantity sold and
// balance that FormShow reads; DevolucaoHistoricoReiniciar resets every field to its default.
DevolucaoHistoricoVariaveis DevolucaoHist;

TFDevolucaoHistorico::TFDevolucaoHistorico(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FDevolucaoHistorico"));
    ui::Abertura::instalar(this, [this] { FormShow(); });
    setWindowTitle(QString::fromUtf8("Histórico de Devolução"));
    setModal(true);
    Label1 = new QLabel(this);
    Label2 = new QLabel(this);
    Label3 = new QLabel(this);
    Label4 = new QLabel(this);
    Label5 = new QLabel(this);
    cxGrid1DBTableView1 = new TabelaModelo(
        {QStringLiteral("Código"), QStringLiteral("Data"), QStringLiteral("Tipo"), QStringLiteral("Cliente"),
         QStringLiteral("Qtd Devolvida"), QStringLiteral("Unid."), QStringLiteral("Vlr. Unit."),
         QStringLiteral("Vlr desconto"), QStringLiteral("Vlr. juros"), QStringLiteral("Vlr. Unit. c/Desconto"),
         QStringLiteral("Vlr. Total"), QStringLiteral("Vendedor"), QStringLiteral("Dias"), QStringLiteral("Loja")},
        this);
    // Columns 6 to 10 are unit value, discount, interest, discounted unit value and total, so they
    // show two decimals; the returned quantity (column 4) is not in this list.
    for (int c : {6, 7, 8, 9, 10}) cxGrid1DBTableView1->definirCasas(c, 2);
    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(cxGrid1DBTableView1);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->verticalHeader()->hide();
    Rodape = new QLabel(this);
    auto* f = new QFormLayout;
    f->addRow(QString::fromUtf8("Código da venda:"), Label1);
    f->addRow(QStringLiteral("data da venda"), Label2);
    f->addRow(QString::fromUtf8("Saldo para devolução"), Label3);
    f->addRow(QStringLiteral("Item a ser Devolvido"), Label4);
    f->addRow(QStringLiteral("Quant. Vendida"), Label5);
    auto* l = new QVBoxLayout(this);
    l->addLayout(f);
    l->addWidget(new QLabel(QStringLiteral("Listagem de produtos devolvidos da venda"), this));
    l->addWidget(cxGrid1);
    l->addWidget(Rodape);
    resize(900, 420);
}

void TFDevolucaoHistorico::FormShow()
{
    Label1->setText(QString::number(DevolucaoHist.DevolucaoHistPedido));
    Label2->setText(DevolucaoHist.DevolucaoHistData);
    // Only a balance strictly above zero is shown as a number, rounded half up to a whole unit
    // (2.5 shows 3). Zero or a negative balance shows the no-balance message, and Label3Imagem is
    // set to 75 instead of 72.
    if (DevolucaoHist.DevolucaoHistSaldo > Money()) {
        Label3->setText(QString::number(DevolucaoHist.DevolucaoHistSaldo.rounded(0, Arredondamento::MetadeAcima).inteiro()));
        Label3Imagem = 72;
    } else {
        Label3->setText(QString::fromUtf8(
            "Sem Saldo para devover, o cliente já devolveu todos os comprados de produto"));
        Label3Imagem = 75;
    }
    Label4->setText(DevolucaoHist.DevolucaoHistItem);
    Label5->setText(DevolucaoHist.DevolucaoHistQuantidade);

    // The listing connection is pointed at the main connection's destination before opening; with
    // no DM1 it keeps whatever destination it had.
    if (DM1) ADOCListagemDesvolucao.definirDestino(DM1->ADOConnection1.destino());
    // Closed before the text changes, so each showing opens the statement built from the current
    // DevolucaoHist values.
    ADOQDesvolucao.close();
    ADOQDesvolucao.setText(DevolucaoHistoricoSql(Sessao.EmpresaCodigo, Sessao.ClientePadrao,
                                                 DevolucaoHist.DevolucaoHistProduto, DevolucaoHist.DevolucaoHistPedido));
    ADOQDesvolucao.open();
    // Rows from an earlier showing are cleared before the loop adds the new ones.
    cxGrid1DBTableView1->limpar();
    Money quant, desconto, juros, valor;
    // Each record adds one table row and feeds the four running sums. Money columns go in through
    // m as Money values, so the model's two-decimal setting applies to them.
    for (ADOQDesvolucao.first(); !ADOQDesvolucao.eof(); ADOQDesvolucao.next()) {
        auto c = [this](const char* n) { return ADOQDesvolucao.field(QLatin1String(n)); };
        auto m = [&c](const char* n) { return QVariant::fromValue(c(n).asMoney()); };
        quant += c("SAIDPRODQUANT").asMoney();
        desconto += c("vlr_desconto").asMoney();
        juros += c("vlr_juros").asMoney();
        valor += c("valor").asMoney();
        cxGrid1DBTableView1->adicionar({c("PEDIDO").asInt(), c("DATA").asDateTime().toString(QStringLiteral("dd/MM/yyyy")),
                                        c("TIPSAIDNOME").asTrimmed(), c("cliente").asTrimmed(), m("SAIDPRODQUANT"),
                                        c("SAIDPRODUNID").asTrimmed(), m("SAIDPRODVALUN"), m("vlr_desconto"),
                                        m("vlr_juros"), m("VLR_UNI_C_DESC"), m("valor"), c("VENDENOME").asTrimmed(),
                                        c("TEMPO").asInt(), c("EMPFANTASIA").asTrimmed()});
    }
    // The count comes from the query's record count, and the quantity sum is rounded half up to a
    // whole number (1.5 + 2 = 3.5 shows 4). Discount, interest and total use toBr with two
    // decimals.
    Rodape->setText(QStringLiteral("%1 devoluções   Qtd %2   Desconto %3   Juros %4   Total %5")
                        .arg(ADOQDesvolucao.recordCount())
                        .arg(quant.rounded(0, Arredondamento::MetadeAcima).inteiro())
                        .arg(desconto.toBr(2), juros.toBr(2), valor.toBr(2)));
}

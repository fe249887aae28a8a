/*
 * A modal dialog that releases a return line against the sale the goods came from.
 * DevolucaoLiberacaoPedir fills the global LiberarDev from the line, runs the dialog and then
 * reads the outcome back from LiberarDev. Inside, the sale number is typed or picked from the sale
 * search, and DevolucaoVerificar checks it with ADOQDevoluVerif. Confirmar then sends an UPDATE
 * with the typed user and password through DevolucaoLiberarNaVenda. VerificacaoOk and
 * VerificadoPedido record which sale passed the check, so any other number is checked again.
 * Closing without a release, while the sale screen still holds the same sale, deletes the return
 * line.
 */
#include "ULiberarDevolucao.h"

#include "UDevolucao.h"
#include "UItemEdicao.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "history/UPesqV.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"

#include <QAction>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

// Shared by the dialog and DevolucaoLiberacaoPedir. The product, client and current sale go in
// before the dialog runs. LiberarDevConfirmado, LiberarDevIndicador and LiberarDevPedidoOrigem
// come out after it.
LiberarDevolucaoVariaveis LiberarDev;

TFLiberarDevolucao::TFLiberarDevolucao(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FLiberarDevolucao"));
    // Hooks FormShow to the dialog's opening, so the outcome fields and password inputs are reset
    // each time it is shown.
    ui::Abertura::instalar(this, [this] { FormShow(); });
    setWindowTitle(QString::fromUtf8("Liberar Devolução"));
    setModal(true);
    // Without DM1 the query is left without a connection.
    if (DM1) ADOQDevoluVerif.definirConexao(&DM1->ADOCExecut);
    // Returns the non-cancelled lines of product PRO in sale PED of company EMP, and only when
    // that sale belongs to client CLI. VLR_UNIT is the net unit price: quantity 2 at 10.00 with
    // 1.00 interest and 3.00 discount gives (20+1-3)/2 = 9.00. A quantity of 0 takes the plain
    // unit price instead of dividing by zero. QUANTDEV sums what other return sales already took
    // back from that sale and product; the current sale VEND is left out so its own line is not
    // counted.
    ADOQDevoluVerif.setText(QStringLiteral(
        "SELECT P.SAIDPRODQUANT,ISNULL(S.VENDEXTR,0) INDICADOR,\n"
        " CASE WHEN P.SAIDPRODQUANT=0 THEN P.SAIDPRODVALUN\n"
        "  ELSE ROUND(((P.SAIDPRODQUANT*P.SAIDPRODVALUN+ISNULL(P.VALJURP,0))-ISNULL(P.SAIDPRODVALDESC,0))/P.SAIDPRODQUANT,2) END VLR_UNIT,\n"
        " ISNULL((SELECT SUM(E.SAIDPRODQUANT) FROM SAIDA_PROD_ENT E WHERE E.EMPCODIGO=P.EMPCODIGO\n"
        "  AND E.DEVPEDIDO=P.PEDIDO AND E.PRODUTO=P.PRODUTO AND E.PEDIDO<>:VEND),0) QUANTDEV\n"
        "FROM SAIDA_PROD P\n"
        "JOIN SAIDA S ON S.EMPCODIGO=P.EMPCODIGO AND S.PEDIDO=P.PEDIDO\n"
        "WHERE P.CANCEL='N' AND P.EMPCODIGO=:EMP AND P.PEDIDO=:PED AND P.PRODUTO=:PRO AND S.CLIECODIGO=:CLI"));

    EditCodBarra = new QLineEdit(this);
    EditCodBarra->setObjectName(QStringLiteral("EditCodBarra"));
    EditDescricao = new QLineEdit(this);
    EditDescricao->setObjectName(QStringLiteral("EditDescricao"));
    EditValor = new QLineEdit(this);
    EditValor->setObjectName(QStringLiteral("EditValor"));
    // These three only show the line being released.
    for (QLineEdit* e : {EditCodBarra, EditDescricao, EditValor}) e->setReadOnly(true);
    cxTextEdit3 = new QLineEdit(this);
    cxTextEdit3->setObjectName(QStringLiteral("cxTextEdit3"));
    cxTextEdit4 = new QLineEdit(this);
    cxTextEdit4->setObjectName(QStringLiteral("cxTextEdit4"));
    cxTextEdit4->setEchoMode(QLineEdit::Password);
    cxButtonEdit1 = new QLineEdit(this);
    cxButtonEdit1->setObjectName(QStringLiteral("cxButtonEdit1"));
    // Lets eventFilter see the sale field being left, which runs the check.
    cxButtonEdit1->installEventFilter(this);
    // The search icon inside the sale field opens VendaPesquisar.
    QAction* pesquisar = cxButtonEdit1->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                                  QLineEdit::TrailingPosition);
    cxButton1 = new QPushButton(QStringLiteral("Confirmar"), this);
    cxButton2 = new QPushButton(QStringLiteral("Cancelar"), this);
    // Without auto-default, Enter in a field does not press Confirmar.
    for (QPushButton* b : {cxButton1, cxButton2}) b->setAutoDefault(false);
    auto* f = new QFormLayout;
    f->addRow(QString::fromUtf8("Código de Barras"), EditCodBarra);
    f->addRow(QString::fromUtf8("Descrição do Produto"), EditDescricao);
    f->addRow(QStringLiteral("Valor"), EditValor);
    f->addRow(QString::fromUtf8("Código da Venda"), cxButtonEdit1);
    f->addRow(QStringLiteral("Usuario"), cxTextEdit3);
    f->addRow(QStringLiteral("Senha"), cxTextEdit4);
    auto* b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(cxButton1);
    b->addWidget(cxButton2);
    auto* l = new QVBoxLayout(this);
    l->addLayout(f);
    l->addLayout(b);

    connect(cxButton1, &QPushButton::clicked, this, ui::guardado([this] { cxButton1Click(); }));
    connect(cxButton2, &QPushButton::clicked, this, ui::guardado([this] { cxButton2Click(); }));
    connect(pesquisar, &QAction::triggered, this, ui::guardado([this] { VendaPesquisar(); }));
    connect(cxButtonEdit1, &QLineEdit::textEdited, this, ui::guardado([this] { cxButtonEdit1PropertiesChange(); }));
}

bool TFLiberarDevolucao::eventFilter(QObject* o, QEvent* e)
{
    // Runs the check when the sale field is left. The event is still passed on below, so the field
    // handles it as usual.
    if (o == cxButtonEdit1 && ui::CampoDeixado(e)) ui::Protegido([this] { cxButtonEdit1Exit(); });
    return QDialog::eventFilter(o, e);
}

void TFLiberarDevolucao::FormShow()
{
    // Starts as not released with no indicator, so a dialog closed any other way reports no
    // release.
    LiberarDev.LiberarDevConfirmado = false;
    LiberarDev.LiberarDevIndicador = 0;
    EditCodBarra->setText(LiberarDev.LiberarDevCodBarra);
    EditDescricao->setText(LiberarDev.LiberarDevDescricao);
    EditValor->setText(LiberarDev.LiberarDevValor.toBr(2));
    cxTextEdit3->clear();
    cxTextEdit4->clear();
    // Nothing is verified on opening, so the first Confirmar always runs the check.
    VerificacaoOk = false;
}

void TFLiberarDevolucao::cxButtonEdit1PropertiesChange()
{
    // setText does not emit textEdited, so this handler is not called again by its own cleanup.
    const QString limpo = NumerosSinaisExtrair(cxButtonEdit1->text());
    if (limpo != cxButtonEdit1->text()) cxButtonEdit1->setText(limpo);
    // A changed sale number needs its own check.
    VerificacaoOk = false;
}

void TFLiberarDevolucao::cxButtonEdit1Exit()
{
    // Leaving the field blank runs no check and so shows no error.
    if (!cxButtonEdit1->text().trimmed().isEmpty()) DevolucaoVerificar();
}

// Clears VerificacaoOk first, so a failed check never leaves an earlier sale counted as verified.
// Returns false after showing the error; returns true with the sale's indicator, net unit price
// and quantity still returnable stored.
bool TFLiberarDevolucao::DevolucaoVerificar()
{
    VerificacaoOk = false;
    // Stored even when the check then fails.
    LiberarDev.LiberarDevPedidoOrigem = CodigoNumero(NumerosExtrair(cxButtonEdit1->text()));
    // Closed before the parameters are rebound, so open() runs with the new values.
    ADOQDevoluVerif.close();
    ADOQDevoluVerif.setParam(QStringLiteral("VEND"), CodigoNumero(LiberarDev.LiberarDevPedido));
    ADOQDevoluVerif.setParam(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
    ADOQDevoluVerif.setParam(QStringLiteral("PED"), LiberarDev.LiberarDevPedidoOrigem);
    ADOQDevoluVerif.setParam(QStringLiteral("PRO"), CodigoNumero(LiberarDev.LiberarDevProduto));
    ADOQDevoluVerif.setParam(QStringLiteral("CLI"), LiberarDev.LiberarDevCliente);
    ADOQDevoluVerif.open();
    // No row when the sale does not exist, the line is cancelled, or the product or client
    // differs.
    if (ADOQDevoluVerif.isEmpty()) {
        ADOQDevoluVerif.close();
        ui::Erro(QString::fromUtf8(
            "Esta venda não e valida para esta devolução, cliente ou produto não encontrado!"));
        FocoDefinir(cxButtonEdit1);
        return false;
    }
    LiberarDev.LiberarDevIndicador = int(ADOQDevoluVerif.field(QStringLiteral("INDICADOR")).asInt());
    ValorUnitario = ADOQDevoluVerif.field(QStringLiteral("VLR_UNIT")).asMoney();
    // Sold minus already returned elsewhere: 5 sold with 2 returned against other sales leaves 3.
    QuantidadePermitida = ADOQDevoluVerif.field(QStringLiteral("SAIDPRODQUANT")).asMoney()
        - ADOQDevoluVerif.field(QStringLiteral("QUANTDEV")).asMoney();
    ADOQDevoluVerif.close();
    // Ties the stored values to this sale number, which cxButton1Click compares against the field.
    VerificadoPedido = LiberarDev.LiberarDevPedidoOrigem;
    VerificacaoOk = true;
    return true;
}

void TFLiberarDevolucao::VendaPesquisar()
{
    // Selection mode is set before the search runs and cleared after it, so other uses of the
    // search are not left in it.
    PesqVReiniciar();
    TFPesqV pesquisa(this);
    PesqV.PesqVSelecao = true;
    ui::ModalExecutar(pesquisa);
    const bool escolheu = PesqV.PesqVSelecionou;
    const int pedido = PesqV.PesqVPedido;
    PesqV.PesqVSelecao = false;
    // A search closed without choosing leaves the field and the earlier check as they were.
    if (!escolheu) return;
    cxButtonEdit1->setText(QString::number(pedido));
    // setText does not emit textEdited, so the check is run here directly.
    DevolucaoVerificar();
}

namespace {
// The return line in the current sale: company, current sale and product. The UPDATE on confirm
// and the delete on close both use this key.
DevolucaoChave linhaChave()
{
    return {Sessao.EmpresaCodigo, CodigoNumero(LiberarDev.LiberarDevPedido), CodigoNumero(LiberarDev.LiberarDevProduto)};
}
} // namespace

void TFLiberarDevolucao::cxButton1Click()
{
    // Comparing trimmed text means a field of blanks counts as empty.
    if (cxButtonEdit1->text().trimmed().isEmpty()) {
        ui::Informar(QStringLiteral("O Codigo deve ser informado!"));
        FocoDefinir(cxButtonEdit1);
        return;
    }
    // Only a sale whose check passed may be written into the return line.
    const qint64 pedido = CodigoNumero(NumerosExtrair(cxButtonEdit1->text()));
    // Checks again when nothing is verified or the number was changed after its check. For
    // example, 120 was verified and the field now reads 121.
    if (!VerificacaoOk || VerificadoPedido != pedido) {
        if (!DevolucaoVerificar()) return;
    }
    // Every value comes from the check and the current line. @USU is left in the text for
    // DevolucaoLiberarNaVenda, which also receives the user and password typed.
    const QString alteracao =
        QStringLiteral("  UPDATE SAIDA_PROD_ENT SET DEVPEDIDO=%1,QTPERMITIDA=%2,CODINDICADOR=%3,SAIDPRODVALUN=%4,USUDEVLIB=@USU"
                       " WHERE EMPCODIGO=%5 AND PEDIDO=%6 AND PRODUTO=%7")
            .arg(VerificadoPedido)
            .arg(ValorSqlFormatar(QuantidadePermitida))
            .arg(LiberarDev.LiberarDevIndicador)
            .arg(ValorSqlFormatar(ValorUnitario))
            .arg(Sessao.EmpresaCodigo)
            .arg(CodigoNumero(LiberarDev.LiberarDevPedido))
            .arg(CodigoNumero(LiberarDev.LiberarDevProduto));
    // The same values as the UPDATE, keyed by column.
    const QVariantMap enviado{{QStringLiteral("DEVPEDIDO"), VerificadoPedido},
                              {QStringLiteral("QTPERMITIDA"), QVariant::fromValue(QuantidadePermitida)},
                              {QStringLiteral("CODINDICADOR"), LiberarDev.LiberarDevIndicador},
                              {QStringLiteral("SAIDPRODVALUN"), QVariant::fromValue(ValorUnitario)}};
    LiberacaoResposta r;
    // On ui::Abort the dialog is rejected before the abort goes on to the caller. reject passes
    // through done and FormClose, which deletes the line only while the sale screen still holds
    // this sale.
    try {
        r = DevolucaoLiberarNaVenda(linhaChave(), alteracao, enviado, cxTextEdit3->text(), cxTextEdit4->text());
    } catch (const ui::Abort&) {
        // The sale is no longer open (told, the screen reset): nothing more
        // goes to it from here.
        reject();
        throw;
    }
    // "N" is a refused release: its message is shown, the focus goes to the user field, and the
    // dialog stays open for another try.
    if (r.che == u"N") {
        ui::Informar(r.men);
        FocoDefinir(cxTextEdit3);
        return;
    }
    // Set before accept, so the FormClose that accept triggers keeps the line.
    LiberarDev.LiberarDevConfirmado = true;
    accept();
}

// Cancelling also passes through done, so an unreleased line is deleted.
void TFLiberarDevolucao::cxButton2Click() { reject(); }

// accept and reject both end here, so FormClose runs on every close before the base class closes
// the dialog.
void TFLiberarDevolucao::done(int r)
{
    ui::Protegido([this] { FormClose(); });
    QDialog::done(r);
}

void TFLiberarDevolucao::FormClose()
{
    // A released line stays.
    if (LiberarDev.LiberarDevConfirmado) return;
    // A sale the screen has left (finished or cancelled elsewhere) takes nothing more.
    if (CodigoNumero(Sessao.VendaPedido) != CodigoNumero(LiberarDev.LiberarDevPedido)) return;
    // A return that was not released does not stay in the sale.
    DevolucaoLinhaExcluir(linhaChave());
}

// Resets LiberarDev, copies the line into it and runs the dialog. It answers with the release flag
// and the indicator; an indicator of 0 leaves r.indicator unset.
DevolucaoLiberacao DevolucaoLiberacaoPedir(QWidget* dono, const DevolucaoLinha& linha)
{
    LiberarDevolucaoReiniciar();
    LiberarDev.LiberarDevProduto = linha.produto;
    LiberarDev.LiberarDevCodBarra = linha.codBarra;
    LiberarDev.LiberarDevDescricao = linha.nome;
    LiberarDev.LiberarDevValor = linha.valorUnitario;
    LiberarDev.LiberarDevQuantidade = linha.quantidade;
    LiberarDev.LiberarDevCliente = int(CodigoNumero(linha.cliente));
    LiberarDev.LiberarDevPedido = linha.pedido;
    {
        // The dialog is destroyed at the end of this block, before the outcome is read from
        // LiberarDev.
        TFLiberarDevolucao f(dono);
        ui::ModalExecutar(f);
    }
    DevolucaoLiberacao r;
    r.liberada = LiberarDev.LiberarDevConfirmado;
    if (LiberarDev.LiberarDevIndicador != 0) r.indicador = QString::number(LiberarDev.LiberarDevIndicador);
    return r;
}

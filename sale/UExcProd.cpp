/*
 * Removes one unit of a scanned product from the current sale. ExcProdCodigoLer turns a code into
 * a product and size. TFExcProd::SBConfClick first settles any earlier write of the sale whose
 * answer was lost, then finds the sale's first live line for that product. It sends one batch that
 * lowers the line's quantity and size count and deletes the line at zero, and passes
 * UnidadeRemovida's expected row along with it to VendaGravar. Each completed removal sets
 * ExcProd.ExcProdConfirmado, which ExcluirProdutoAbrir reads after the dialog closes to reload the
 * sale's lines.
 */
#include "UExcProd.h"

#include "UDMPE.h"
#include "UDevolucao.h"
#include "UExcluirItem.h"
#include "UVendaEstado.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "UVendaEscritas.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// FormShow clears this flag on each opening; a completed removal sets it, as does an earlier write
// that is found settled during a scan; ExcluirProdutoAbrir reads it.
ExcProdVariaveis ExcProd;

namespace {

const char* const kNaoCadastrado = "Produto Não Cadastrado!";

// The product whose barcode is this text, 0 when none.
int produtoPorBarra(const QString& barra)
{
    // The barcode is quoted through SqlTexto; when no row matches, the result is 0, which callers
    // report as an unregistered product.
    SqlQuery& q = DM1->Abrir(QStringLiteral("Select PRODUTO From PRODUTO  Where PRODCODBARRA=") + SqlTexto(barra));
    return q.eof() ? 0 : int(q.field(QStringLiteral("PRODUTO")).asInt());
}

} // namespace

// Turns a two-digit size into the statement that takes one unit off that size's column, or returns
// empty: "07" gives "GRADE7 = GRADE7 - 1", while "00", "14", "7" and "a1" all give empty.
QString ExcProdGradeClausula(const QString& grade)
{
    if (grade.size() != 2 || !grade.at(0).isDigit() || !grade.at(1).isDigit()) return {};
    const int n = grade.toInt();
    if (n < 1 || n > 13) return {};
    return QStringLiteral("GRADE%1 = GRADE%1 - 1").arg(n);
}

// Without sizes, the whole code is the barcode. With sizes, a 12-character code is looked up, with
// a leading '0', in PRODUTO_GRADE_COD. Any other code splits into five characters of product and
// two of size, so "0012307" gives "00123" and "07". The first failure found sets erro and ends the
// reading.
ExcProdLeitura ExcProdCodigoLer(const QString& codigo, bool comGrade)
{
    ExcProdLeitura r;
    if (!comGrade) {
        r.produto = produtoPorBarra(codigo);
        if (r.produto == 0) r.erro = QString::fromUtf8(kNaoCadastrado);
        return r;
    }
    QString parte;
    if (codigo.size() == 12) {
        SqlQuery& q = DM1->Abrir(QStringLiteral("Select PRODUTO,GRADE From PRODUTO_GRADE_COD Where CODIGO=")
                                 + SqlTexto(QLatin1Char('0') + codigo));
        if (q.eof()) {
            r.erro = QString::fromUtf8(kNaoCadastrado);
            return r;
        }
        parte = q.field(QStringLiteral("PRODUTO")).asTrimmed();
        r.grade = q.field(QStringLiteral("GRADE")).asTrimmed();
    } else {
        parte = codigo.left(5);
        r.grade = codigo.mid(5, 2);
    }
    // The product part is a barcode written as a whole number.
    bool numero = false;
    // Reading the part as a number drops its leading zeros, so "00123" is looked up as barcode
    // "123"; a part that is not a number, or is negative, counts as an unregistered product.
    const qint64 barra = parte.toLongLong(&numero);
    if (!numero || barra < 0) {
        r.erro = QString::fromUtf8(kNaoCadastrado);
        return r;
    }
    r.produto = produtoPorBarra(QString::number(barra));
    if (r.produto == 0) {
        r.erro = QString::fromUtf8(kNaoCadastrado);
        return r;
    }
    // Sizes are checked only after the product is found, so an unknown product is reported first.
    if (r.grade.trimmed().isEmpty()) {
        r.erro = QStringLiteral("A Grade deve ser informada!");
        return r;
    }
    // "00" is accepted and leaves the clause empty, so no size column is touched; any other size
    // must be 01 to 13.
    if (r.grade != u"00" && ExcProdGradeClausula(r.grade).isEmpty()) r.erro = QString::fromUtf8("Grade inválida!");
    return r;
}

TFExcProd::TFExcProd(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FExcProd"));
    // FormShow is registered with ui::Abertura for this dialog.
    ui::Abertura::instalar(this, [this] { FormShow(); });
    setWindowTitle(QStringLiteral("Excluir Produto"));
    setModal(true);
    cxTextEdit1 = new QLineEdit(this);
    cxTextEdit1->setObjectName(QStringLiteral("cxTextEdit1"));
    SBConf = new QPushButton(QString::fromUtf8("Confrimar Exclusão (F10)"), this);
    BBCancelar = new QPushButton(QStringLiteral("Cancelar (F9)"), this);
    // With autoDefault off, Enter in the code field does not also press a button, so returnPressed
    // stays its one action.
    for (QPushButton* b : {SBConf, BBCancelar}) b->setAutoDefault(false);
    auto* f = new QFormLayout;
    f->addRow(QString::fromUtf8("Código"), cxTextEdit1);
    auto* b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(SBConf);
    b->addWidget(BBCancelar);
    auto* l = new QVBoxLayout(this);
    l->addLayout(f);
    l->addLayout(b);
    connect(SBConf, &QPushButton::clicked, this, ui::guardado([this] { SBConfClick(); }));
    connect(cxTextEdit1, &QLineEdit::returnPressed, this, ui::guardado([this] { SBConfClick(); }));
    connect(BBCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TFExcProd::keyPressEvent(QKeyEvent* e)
{
    // F10 confirms and F9 cancels, as the captions say; every other key goes to QDialog.
    if (e->key() == Qt::Key_F10) {
        ui::Protegido([this] { SBConfClick(); });
        return;
    }
    if (e->key() == Qt::Key_F9) {
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFExcProd::FormShow()
{
    ExcProd.ExcProdConfirmado = false;
    SqlQuery& q = DM1->Abrir(
        QStringLiteral("SELECT PEDIDOCOMGRADE FROM PARAMPROG WHERE EMPCODIGO=%1").arg(Sessao.EmpresaCodigo));
    // When the company has no PARAMPROG row, PedidoComGrade is left empty and codes are read
    // without sizes; only "S" turns sizes on.
    PedidoComGrade = q.eof() ? QString() : q.field(QStringLiteral("PEDIDOCOMGRADE")).asTrimmed();
    cxTextEdit1->clear();
    FocoDefinir(cxTextEdit1);
}

bool TFExcProd::SBConfClick()
{
    const QString codigo = cxTextEdit1->text().trimmed();
    // An empty field does nothing and shows no message.
    if (codigo.isEmpty()) return false;
    const ExcProdLeitura l = ExcProdCodigoLer(codigo, PedidoComGrade == u"S");
    if (!l.erro.isEmpty()) {
        ui::Erro(l.erro);
        FocoDefinir(cxTextEdit1);
        return false;
    }
    Produto = l.produto;
    Grade = l.grade;
    GradeClausula = ExcProdGradeClausula(Grade);
    const qint64 pedido = CodigoNumero(Sessao.VendaPedido);
    const int empresa = Sessao.EmpresaCodigo;
    // Any write of the sale whose answer was lost is read back before another
    // unit is taken, in this dialog or another: a removal of this same scan
    // found done is the one this scan names; any other is told.
    const QVariantMap enviado{{QStringLiteral("produto"), Produto}, {QStringLiteral("grade"), GradeClausula}};
    try {
        // When the lost write turns out to be this same removal already applied, the removal is
        // completed here without sending it again.
        if (VendaJaGravada(empresa, Sessao.VendaPedido, VendaEscrita::Unidade, enviado)) return RemocaoConcluida();
    } catch (const DbError& e) {
        // Settled and told (an earlier removal of another opening found done
        // only now, nothing sent): the line changed, so the screen reads the
        // sale again when the dialog closes.
        if (!e.incerto()) ExcProd.ExcProdConfirmado = true;
        FocoDefinir(cxTextEdit1);
        throw;
    }
    // The live line: a cancelled line keeps its quantity for the record.
    SqlQuery& q = DM1->Abrir(QStringLiteral("Select ITEM,SAIDPRODQUANT From SAIDA_PROD Where EMPCODIGO=%1 and PEDIDO=%2 and "
                                            "ITEM=(Select MIN(ITEM) ITEM From SAIDA_PROD Where EMPCODIGO=%1 and PEDIDO=%2"
                                            " and PRODUTO=%3 and CANCEL='N')")
                                 .arg(Sessao.EmpresaCodigo)
                                 .arg(pedido)
                                 .arg(Produto));
    // MIN over no rows still returns one row, with a null ITEM, so either check means the sale has
    // no uncancelled line for this product.
    if (q.eof() || q.field(QStringLiteral("ITEM")).isNull()) {
        ui::Erro(QString::fromUtf8("Este Produto Não Consta na Venda!"));
        FocoDefinir(cxTextEdit1);
        return false;
    }
    Item = int(q.field(QStringLiteral("ITEM")).asInt());
    // The quantity read here guards the update below and tells UnidadeRemovida which row to
    // expect.
    const PendenteRemocao remocao{pedido, Produto, Item, q.field(QStringLiteral("SAIDPRODQUANT")).asMoney()};
    q.close();
    const QString chave =
        QStringLiteral(" Where EMPCODIGO=%1 and PEDIDO=%2 and ITEM=%3").arg(Sessao.EmpresaCodigo).arg(pedido).arg(Item);
    // One unit off the quantity just read, in one transaction: the same batch
    // sent again after it committed finds another quantity and changes
    // nothing. The unit removed is the batch's verdict: a line whose quantity
    // changed since it was read takes none, and that is a refusal, told,
    // whether its answer came or was lost.
    QStringList lote{QStringLiteral("SET XACT_ABORT ON"), QStringLiteral("BEGIN TRAN"), QStringLiteral("DECLARE @N int")};
    // The update takes effect only if the quantity is unchanged: with 3 read, the line goes to 2
    // only while it still holds 3; otherwise @N is 0.
    lote << QStringLiteral("Update SAIDA_PROD Set SAIDPRODQUANT=SAIDPRODQUANT-1,QUANTEST=QUANTEST-1") + chave
                + QStringLiteral(" and SAIDPRODQUANT=") + ValorSqlFormatar(remocao.quantidade);
    lote << QStringLiteral("SET @N=@@ROWCOUNT");
    // The size column is lowered only when @N=1, so a refused update leaves size counts alone;
    // size "00" has no clause here.
    if (!GradeClausula.isEmpty())
        lote << QStringLiteral("IF @N=1 Update SAIDA_PROD_GRAD Set %1 where EMPCODIGO=%2 and PEDIDO = %3 and ITEM = %4")
                    .arg(GradeClausula)
                    .arg(Sessao.EmpresaCodigo)
                    .arg(pedido)
                    .arg(Item);
    // This delete runs whatever @N is, but it removes the line only once the quantity reaches zero
    // or less, e.g. 1 read and then lowered to 0.
    lote << QStringLiteral("delete from SAIDA_PROD") + chave + QStringLiteral(" and SAIDPRODQUANT<=0");
    lote << QStringLiteral("COMMIT");
    VendaEnvio envio{VendaEscrita::Unidade, QString::fromUtf8("a exclusão da unidade"), enviado, QStringLiteral("código ") + codigo, {}};
    // Pairs the condition @N=0 with the message naming the item, so a refused update is reported
    // as such.
    envio.veredito = {QStringLiteral("@N=0"),
                      QStringLiteral("N'%1'").arg(QString::fromUtf8("A quantidade do item %1 mudou desde que foi lida: nenhuma unidade foi "
                                                                     "excluída. Leia o código de novo.")
                                                      .arg(Item))};
    try {
        VendaGravar(
            empresa, Sessao.VendaPedido, envio,
            [&lote] {
                DM1->Executar(lote);
                return QVariant();
            },
            UnidadeRemovida(empresa, remocao));
    } catch (const DbError&) {
        FocoDefinir(cxTextEdit1);
        throw;
    }
    // Reached only when VendaGravar returns without throwing.
    return RemocaoConcluida();
}

Db::Leitura TFExcProd::UnidadeRemovida(int empresa, const PendenteRemocao& p)
{
    // The last unit takes the line away; otherwise the line holds one unit less.
    Db::Linha l{QStringLiteral("SAIDA_PROD"),
                {{QStringLiteral("EMPCODIGO"), empresa}, {QStringLiteral("PEDIDO"), p.pedido}, {QStringLiteral("ITEM"), p.item}},
                {}};
    // With 3 read, the expected row holds 2; with 1 or less, the line is expected gone, matching
    // the batch's delete.
    if (p.quantidade <= Money(1)) l.exclusao = true;
    else l.enviado.insert(QStringLiteral("SAIDPRODQUANT"), QVariant::fromValue(p.quantidade - Money(1)));
    Db::Leitura leitura = Db::ConferirLinhaAcima(l);
    leitura.alemDasLinhas = QStringLiteral("a quantidade em estoque e a grade acompanham a linha no mesmo lote");
    return leitura;
}

bool TFExcProd::RemocaoConcluida()
{
    ExcProd.ExcProdConfirmado = true;
    cxTextEdit1->clear();
    VendaTotaisRecalcular();
    // Venda.VendaItem follows DMPE's product query only when that query is open, on a row and has
    // ITEM; otherwise it keeps its value.
    if (DMPE && DMPE->IBQProd.active() && !DMPE->IBQProd.eof() && DMPE->IBQProd.hasField(QStringLiteral("ITEM")))
        Venda.VendaItem = DMPE->IBQProd.field(QStringLiteral("ITEM")).asString();
    FocoDefinir(cxTextEdit1);
    return true;
}

void ExcluirProdutoAbrir(QWidget* dono)
{
    TFExcProd f(dono);
    ui::ModalExecutar(f);
    // When nothing was removed or settled, the sale's screen is left as it was.
    if (!ExcProd.ExcProdConfirmado) return;
    // The VendaExcluir callback runs only when the reload returns false and a callback is set.
    if (!VendaItensRecarregar() && ItensAtualizacao.VendaExcluir) ItensAtualizacao.VendaExcluir();
}

/*
 * Lists the open sale's products whose recorded stock is short of their quantity, with the
 * withdrawals planned for each from other deposits, and lets the operator change a transfer or
 * confirm the stock. FormShow shows or hides the confirm button from ConfVenda and calls
 * ProdutosAbrir, which reruns both queries for Sessao's company and sale and refills the product
 * grid. RetiradasMostrar then filters the already loaded withdrawals by the focused product, with
 * no new query. A change goes through TFEstoqInfo, and confirmation runs VENDA_CONFERI_ESTOQ_FECHA
 * through VendaGravar, accepting the dialog only when the verdict is not N.
 */
#include "UConfVenda.h"

#include "core/VendaAberta.h"
#include "sale/UVendaEscritas.h"

#include "UDMPE.h"
#include "UEstoqInfo.h"
#include "UTabelaModelo.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

ConfVendaVars ConfVenda;
TFConfVenda* FConfVenda = nullptr;

namespace {

// Builds a read-only grid that selects one whole row at a time, so currentIndex().row() always
// names a single product row or -1.
QTableView* GradeConf(QWidget* dono, const char* nome, TabelaModelo* m)
{
    auto* g = new QTableView(dono);
    g->setObjectName(QLatin1String(nome));
    g->setModel(m);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

} // namespace

// Stacks the sale's short lines (not cancelled, ESTOQATU below QUANTEST) with the sale's
// withdrawals, which carry a NULL ITEM, then groups by product. Quantities add up, transf adds the
// withdrawn amounts, and HAVING MIN(ITEM) IS NOT NULL drops products that have withdrawals but no
// short line. Example: a short line of 5 with stock 2 and withdrawals of 1 and 2 give one row with
// qtd 5, est 2 and transf 3.
QString ConfVendaProdutosSql()
{
    return QStringLiteral(
        "declare @PED INT=:PED,@EMP INT=:EMP\n"
        "SELECT PROCOD,MIN(ITEM) ITEM,MAX(PRODCODBARRA) PRODCODBARRA,MAX(PRODNOME) PRODNOME,SUM(QTD) qtd,MAX(EST) est,"
        "SUM(TRANSF) transf FROM (\n"
        "SELECT S.PRODUTO PROCOD,S.ITEM,P.PRODCODBARRA,P.PRODNOME,S.QUANTEST QTD,ISNULL(S.ESTOQATU,0) EST,0 TRANSF "
        "FROM SAIDA_PROD S JOIN PRODUTO P ON P.PRODUTO=S.PRODUTO "
        "WHERE S.EMPCODIGO=@EMP AND S.PEDIDO=@PED AND S.CANCEL='N' AND ISNULL(S.ESTOQATU,0)<S.QUANTEST\n"
        "UNION ALL\n"
        "SELECT R.PROCOD,NULL,P.PRODCODBARRA,P.PRODNOME,0,NULL,R.QUARET FROM SAIDA_PROD_RETIRADA R "
        "JOIN PRODUTO P ON P.PRODUTO=R.PROCOD WHERE R.EMPCOD=@EMP AND R.PEDIDO=@PED\n"
        ") X GROUP BY PROCOD HAVING MIN(ITEM) IS NOT NULL ORDER BY MAX(PRODNOME)");
}

// Loads all of the sale's withdrawals at once. The LEFT JOIN keeps a withdrawal whose deposit is
// not found, with a null DEPONOME.
QString ConfVendaRetiradasSql()
{
    return QStringLiteral("Select PROCOD,QUARET,QUAEST,DEPONOME,DEPCOD from SAIDA_PROD_RETIRADA "
                          "LEFT JOIN DEPOSITO ON DEPOSITO=DEPCOD WHERE EMPCOD=:EMP AND PEDIDO=:PED");
}

TFConfVenda::TFConfVenda(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FConfVenda"));
    setWindowTitle(QStringLiteral("Produto com estoque infuficiente"));
    ui::Abertura::instalar(this, [this] { FormShow(); });
    resize(820, 480);
    // Without DM1 both queries get no connection. The procedure runs on DMPE's ADOCExecut
    // connection instead.
    SqlConnection* c = DM1 ? &DM1->ADOConnection1 : nullptr;
    ADOQProdutos.definirConexao(c);
    ADOQRetirada.definirConexao(c);
    ADOSPConfEstoq = std::make_unique<StoredProc>(DMPE ? &DMPE->ADOCExecut : nullptr, QStringLiteral("VENDA_CONFERI_ESTOQ_FECHA;1"));
    // @CHE and @MEN return the verdict and the message that BBConfirmarClick reads through che()
    // and men().
    ParametrosDeclarar(*ADOSPConfEstoq, QStringLiteral("@EMP int; @PED int; @CHE varchar(1) in/out; @MEN varchar(4000) in/out"));

    cxGrid1DBTableView1 = new TabelaModelo({QStringLiteral("Item"), QStringLiteral("Cód. Barras"), QStringLiteral("Produto"),
                                            QStringLiteral("Quant."), QStringLiteral("Estoque"), QStringLiteral("Transferido")},
                                           this);
    // Quant., Estoque and Transferido show three decimals, and the withdrawal grid does the same
    // for its two quantities.
    for (int k : {3, 4, 5}) cxGrid1DBTableView1->definirCasas(k, 3);
    cxGrid1DBTableView2 = new TabelaModelo({QStringLiteral("Loja"), QStringLiteral("Qtd. Retirada"), QStringLiteral("Qtd. Estoque")}, this);
    for (int k : {1, 2}) cxGrid1DBTableView2->definirCasas(k, 3);
    cxGrid1 = GradeConf(this, "cxGrid1", cxGrid1DBTableView1);
    cxGrid1->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    cxGrid2 = GradeConf(this, "cxGrid2", cxGrid1DBTableView2);
    BBAlterar = new QPushButton(QStringLiteral("Alterar Transferencia F2"), this);
    BBAlterar->setObjectName(QStringLiteral("BBAlterar"));
    BBConfirmar = new QPushButton(QStringLiteral("Confirmar F10"), this);
    BBConfirmar->setObjectName(QStringLiteral("BBConfirmar"));
    for (QPushButton* b : {BBAlterar, BBConfirmar}) b->setAutoDefault(false);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(BBAlterar);
    botoes->addWidget(BBConfirmar);
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(cxGrid1, 2);
    raiz->addWidget(new QLabel(QStringLiteral("Retiradas em outras lojas"), this));
    raiz->addWidget(cxGrid2, 1);
    raiz->addLayout(botoes);

    connect(BBAlterar, &QPushButton::clicked, this, ui::guardado([this] { BBAlterarClick(); }));
    connect(BBConfirmar, &QPushButton::clicked, this, ui::guardado([this] { BBConfirmarClick(); }));
    // Moving the product focus refills the withdrawal grid for the new row.
    connect(cxGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, ui::guardado([this] { RetiradasMostrar(); }));
}

TFConfVenda::~TFConfVenda() = default;

void TFConfVenda::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F2) {
        ui::Protegido([this] { BBAlterarClick(); });
        return;
    }
    // F10 acts only while the confirm button is shown, that is when ConfVenda.ConfVendaConfirmar
    // was set before the dialog opened. F2 works either way.
    if (e->key() == Qt::Key_F10 && BBConfirmar->isVisible()) {
        ui::Protegido([this] { BBConfirmarClick(); });
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFConfVenda::FormShow()
{
    BBConfirmar->setVisible(ConfVenda.ConfVendaConfirmar);
    ProdutosAbrir();
}

void TFConfVenda::ProdutosAbrir()
{
    // A blank or non-numeric pedido converts to 0.
    const qint64 pedido = Sessao.VendaPedido.trimmed().toLongLong();
    for (SqlQuery* q : {&ADOQProdutos, &ADOQRetirada}) {
        q->close();
        q->setText(q == &ADOQProdutos ? ConfVendaProdutosSql() : ConfVendaRetiradasSql());
        q->setParam(QStringLiteral("PED"), pedido);
        q->setParam(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
        q->open();
    }
    // The focused row is remembered before the reload and clamped afterwards. With no focus, -1
    // becomes 0, and row 4 becomes row 2 after a reload that returns three rows.
    const int atual = qMax(0, cxGrid1->currentIndex().row());
    cxGrid1DBTableView1->limpar();
    for (ADOQProdutos.first(); !ADOQProdutos.eof(); ADOQProdutos.next()) {
        auto f = [this](const char* n) { return ADOQProdutos.field(QLatin1String(n)).value(); };
        cxGrid1DBTableView1->adicionar({f("ITEM"), f("PRODCODBARRA"), f("PRODNOME"), f("qtd"), f("est"), f("transf")});
    }
    if (cxGrid1DBTableView1->rowCount() > 0) cxGrid1->setCurrentIndex(cxGrid1DBTableView1->index(qMin(atual, cxGrid1DBTableView1->rowCount() - 1), 0));
    // This is called directly because setCurrentIndex emits no signal when the row stays the same,
    // and an empty list must still clear the withdrawal grid.
    RetiradasMostrar();
}

void TFConfVenda::RetiradasMostrar()
{
    cxGrid1DBTableView2->limpar();
    const int linha = cxGrid1->currentIndex().row();
    // Grid rows were added in query order, so a grid row indexes the ADOQProdutos record directly.
    // A missing or out-of-range focus leaves the grid empty.
    if (linha < 0 || linha >= ADOQProdutos.recordCount()) return;
    const qint64 produto = ADOQProdutos.fieldAt(linha, QStringLiteral("PROCOD")).asInt();
    for (int i = 0; i < ADOQRetirada.recordCount(); ++i) {
        if (ADOQRetirada.fieldAt(i, QStringLiteral("PROCOD")).asInt() != produto) continue;
        cxGrid1DBTableView2->adicionar({ADOQRetirada.fieldAt(i, QStringLiteral("DEPONOME")).asTrimmed(),
                                        ADOQRetirada.fieldAt(i, QStringLiteral("QUARET")).value(),
                                        ADOQRetirada.fieldAt(i, QStringLiteral("QUAEST")).value()});
    }
}

void TFConfVenda::BBAlterarClick()
{
    // This uses the same row-to-record mapping as RetiradasMostrar. Without a focused product,
    // nothing opens.
    const int linha = cxGrid1->currentIndex().row();
    if (linha < 0 || linha >= ADOQProdutos.recordCount()) return;
    auto f = [&](const char* n) { return ADOQProdutos.fieldAt(linha, QLatin1String(n)); };
    EstoqInfo.EstoqInfoCodBarra = f("PRODCODBARRA").asTrimmed();
    EstoqInfo.EstoqInfoProduto = f("PROCOD").asTrimmed();
    EstoqInfo.EstoqInfoDescricao = f("PRODNOME").asTrimmed();
    EstoqInfo.EstoqInfoQuantidade = f("qtd").asMoney();
    EstoqInfo.EstoqInfoEmpresa = QString::number(Sessao.EmpresaCodigo);
    EstoqInfo.EstoqInfoPedido = Sessao.VendaPedido.trimmed();
    EstoqInfo.EstoqInfoItem = f("ITEM").asTrimmed();
    // The flag is cleared before the dialog so that only this run can trigger the reload below.
    EstoqInfo.EstoqInfoGerou = false;
    {
        // The inner scope destroys the dialog before the products are reloaded.
        TFEstoqInfo d(this);
        ui::ModalExecutar(d);
    }
    if (EstoqInfo.EstoqInfoGerou) ProdutosAbrir();
}

void TFConfVenda::BBConfirmarClick()
{
    StoredProc& sp = *ADOSPConfEstoq;
    sp.set(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
    const qint64 pedido = Sessao.VendaPedido.trimmed().toLongLong();
    sp.set(QStringLiteral("PED"), pedido);
    // The stock of a sale finished or cancelled elsewhere is not closed: the
    // server refuses the batch and the dialog leaves with the screen. A lost
    // answer is told from the write's token, which keeps the procedure's
    // verdict (@CHE): its message is then lost, not its refusal.
    VendaEnvio envio{VendaEscrita::EstoqueFechamento, QStringLiteral("o fechamento do estoque da venda %1").arg(pedido),
                     {{QStringLiteral("pedido"), pedido}}, {}, {}};
    // This names the procedure output kept with the write's token, which g.valor returns when the
    // answer is lost or the write was already recorded.
    envio.valor = QStringLiteral("@CHE");
    Db::Gravacao g;
    try {
        g = VendaGravar(Sessao.EmpresaCodigo, QString::number(pedido), envio,
                        [&sp] {
                            sp.executar();
                            return QVariant();
                        },
                        Db::Leitura{});
    } catch (const ui::Abort&) {
        // A cancelled write closes this dialog as rejected and still passes the abort on to the
        // caller.
        reject();
        throw;
    }
    // For a lost answer or an already recorded write, the verdict kept with the token decides
    // instead of sp's outputs. Anything other than N goes on to the reload and accept.
    if (g.respostaPerdida || g.jaGravada) {
        if (g.valor.toString().trimmed() == QLatin1String("N")) {
            ui::Erro(QStringLiteral("O servidor recusou o fechamento do estoque da venda %1; a mensagem dele se perdeu com a resposta. "
                                    "Confira a venda e tente de novo.")
                         .arg(pedido));
            return;
        }
    } else {
        // In a normal answer the server's message is shown whether or not it refused, and N keeps
        // the dialog open.
        if (!sp.men().trimmed().isEmpty()) ui::Erro(sp.men());
        if (sp.che() == QLatin1String("N")) return;
    }
    ProdutosAbrir();
    accept();
}

#include "UPromocao.h"

#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/db/SqlQuery.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"

#include <QChildEvent>
#include <QLabel>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>
#include <QTimer>
#include <QHBoxLayout>
#include <QVBoxLayout>

PromocaoDados Promocao;

namespace {
// Column of the list -> column of the statement's rows.
const char* const kOrigem[] = {"PRODCODBARRA", "PRODNOME", "VALVEN", "PRODPRECVEND", "PRENECTUAL", "PROMOC", "DATINI", "DATFIM"};
}

QString PromocaoListaSql(int empresa)
{
    return QStringLiteral("SELECT PROCOD,PROMOC,DATINI,DATFIM,VALVEN,PRODCODBARRA,PRODNOME,PRODPRECVEND,"
                          "CASE WHEN (PRODPRECVEND>0) THEN ROUND((100-(VALVEN*100)/PRODPRECVEND),1) ELSE 0 END AS PRENECTUAL "
                          "FROM PRODUTO_PROMOCAO,PRODUTO  WHERE PRODATIV='A' and PRODUTO=PROCOD AND EMPCOD=")
           + QString::number(empresa)
           + QStringLiteral(" and CONFSN='S' AND DATINI<= GETDATE() AND DATFIM >= GETDATE() ORDER BY PRODNOME ");
}

TFPromocao::TFPromocao(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FPromocao"));
    setWindowTitle(QStringLiteral("Produtos em Promoção"));
    ui::Abertura::instalar(this, [this] { FormShow(); });
    Promocao.PromocaoSelecionou = false;
    Promocao.PromocaoProduto.clear();

    auto* l = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Listagem de Produtos em promoção"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("Clique no carrinho da tabela para transportar para venda"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    cxGrid1 = new Grade(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1DBTableView1 = new TabelaModelo({QStringLiteral("Código de Barras"), QStringLiteral("Descrição"),
                                            QStringLiteral("Vlr. Promocional"), QStringLiteral("Vlr. Sem Promoção"),
                                            QStringLiteral("% Desconto"), QStringLiteral("Promoção"), QStringLiteral("Inicio"),
                                            QStringLiteral("Termino")},
                                           this);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->definirCasas(2, 2);
    cxGrid1DBTableView1->definirCasas(3, 2);
    cxGrid1DBTableView1->definirResumo(0, TabelaModelo::Resumo::Contagem);
    cxGrid1->definirModelo(cxGrid1DBTableView1);
    cxGrid1->definirTextoVazio(QStringLiteral("Nenhum produmo em Promoção"));
    cxGrid1->definirBotoes(0, {QStringLiteral("🛒")});
    cxGrid1->definirAgrupavel(true);
    cxGrid1->definirGrupoContagem(QStringLiteral("Quant. "));
    l->addWidget(Label1);
    l->addWidget(Label2);
    l->addWidget(cxGrid1, 1);
    connect(cxGrid1, &Grade::botaoClicado, this, ui::guardado([this](int linha, int, int) { CarrinhoClick(linha); }));
    cxGrid1->installEventFilter(this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, [this] {
        QPalette p = Label2->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        Label2->setPalette(p);
    });
    Timer1->start();
    resize(900, 500);
}

void TFPromocao::FormShow()
{
    Promocao.PromocaoSelecionou = false;
    Promocao.PromocaoProduto.clear();
    cxGrid1DBTableView1->limpar();
    if (DM1) ADOConnection1.definirDestino(DM1->ADOCRelatorio.destino());
    SqlQuery q(&ADOConnection1);
    q.add(PromocaoListaSql(Sessao.EmpresaCodigo));
    q.open();
    ResultSet rs = q.takeResult();
    QVector<int> origem;
    for (const char* c : kOrigem) origem << rs.indice(QString::fromLatin1(c));
    cxGrid1DBTableView1->carregar(std::move(rs.linhas), origem);
    if (cxGrid1DBTableView1->rowCount() > 0) cxGrid1->linhaDefinir(0);
}

void TFPromocao::CarrinhoClick(int linha)
{
    if (linha < 0 || linha >= cxGrid1DBTableView1->rowCount()) return;
    Promocao.PromocaoProduto = cxGrid1DBTableView1->valor(linha, 0).toString();
    Promocao.PromocaoSelecionou = true;
    accept();
}

bool TFPromocao::eventFilter(QObject* o, QEvent* e)
{
    // Polished, the child is whole (when only added it is still being made).
    if (o == cxGrid1 && e->type() == QEvent::ChildPolished && !grupos_)
        if (auto* a = qobject_cast<QTreeView*>(static_cast<QChildEvent*>(e)->child())) gruposLigar(a);
    return QDialog::eventFilter(o, e);
}

void TFPromocao::gruposLigar(QTreeView* arvore)
{
    grupos_ = arvore;
    // A product row carries its list row; a group's own line carries -1.
    connect(arvore, &QAbstractItemView::activated, this, ui::guardado([this](const QModelIndex& i) {
                const int linha = i.siblingAtColumn(0).data(Qt::UserRole).toInt();
                if (linha >= 0) CarrinhoClick(linha);
            }));
    QAbstractItemModel* m = arvore->model();
    connect(m, &QAbstractItemModel::rowsInserted, this, [this, arvore](const QModelIndex& pai) {
        if (!pai.isValid()) gruposCarrinhos(arvore);
    });
    gruposCarrinhos(arvore);
}

void TFPromocao::gruposCarrinhos(QTreeView* arvore)
{
    QAbstractItemModel* m = arvore->model();
    for (int g = 0; g < m->rowCount(); ++g) {
        const QModelIndex grupo = m->index(g, 0);
        for (int r = 0; r < m->rowCount(grupo); ++r) {
            const QModelIndex i = m->index(r, 0, grupo);
            if (arvore->indexWidget(i)) continue;
            const int linha = i.data(Qt::UserRole).toInt();
            // At the right of the barcode, which the cell still shows.
            auto* celula = new QWidget;
            auto* l = new QHBoxLayout(celula);
            l->setContentsMargins(0, 0, 0, 0);
            l->addStretch(1);
            auto* b = new QToolButton(celula);
            b->setObjectName(QStringLiteral("carrinho"));
            b->setText(QStringLiteral("🛒"));
            b->setAutoRaise(true);
            l->addWidget(b);
            connect(b, &QToolButton::clicked, this, ui::guardado([this, linha] { CarrinhoClick(linha); }));
            arvore->setIndexWidget(i, celula);
        }
    }
}

void TFPromocao::done(int r)
{
    ADOConnection1.desconectar();
    QDialog::done(r);
}

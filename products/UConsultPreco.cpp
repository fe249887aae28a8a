/*
 * Runs the price-check dialog: the typed text becomes a WHERE clause through ConsultPrecoCondicao,
 * Pesquisar fills the grid from PRODUTO, and each change of grid row calls ProdutoMostrar.
 * ProdutoMostrar reads the price and calls gradeMostrar, which adds the stock of each size from
 * four statements. Selecionar writes the barcode of the current row into the global ConsultPreco
 * and accepts. carregando_ holds back row-change handling while the grid loads. One event filter
 * on every child routes F9 and the Alt shortcuts through teclaTratar.
 */
#include "UConsultPreco.h"
#include "platform/widgets/Cores.h"

#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/db/SqlQuery.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

// Shared with the caller: it is reset by the constructor and by each FormShow, and only Selecionar
// sets ConsultPrecoSelecionou and ConsultPrecoProduto.
ConsultPrecoDados ConsultPreco;

namespace {
// The trailing space lets a condition starting with " Where" be appended directly. PRODUTO is read
// only as the row's key, and the other three columns fill the grid.
const QString kBase = QStringLiteral("Select PRODUTO,PRODNOME,PRODCODBARRA,CODINTERNO From PRODUTO ");

// Builds one "Sum(<prefixo><coluna>k) GRADEk" term per size, k = 1..13. For example, prefixo
// "AUDITESTOQ_PROD_GRAD.", coluna "GRADD" and k = 2 give "Sum(AUDITESTOQ_PROD_GRAD.GRADD2)
// GRADE2". The alias is always GRADEk, so gradeMostrar reads every statement by the same names.
QString Somas(const QString& prefixo, const QString& coluna)
{
    QStringList s;
    for (int k = 1; k <= ConsultPrecoGrades; ++k)
        s << QStringLiteral("Sum(%1%2%3) GRADE%3").arg(prefixo, coluna).arg(k);
    return s.join(QLatin1Char(','));
}

}  // namespace

// The cases are checked in order: reference mode gives a prefix LIKE on CODINTERNO, and text
// longer than 6 characters is compared to the barcode as typed. Shorter text must parse as a whole
// number, and the number's own text is compared, so "0012" searches for barcode '12'.
QString ConsultPrecoCondicao(const QString& texto, bool referencia, QString* erro)
{
    if (referencia) return QStringLiteral(" Where CODINTERNO like '") + AspasDuplicar(texto) + QStringLiteral("%'");
    if (texto.size() > 6) return QStringLiteral(" Where PRODCODBARRA = '") + AspasDuplicar(texto) + QStringLiteral("'");
    bool ok = false;
    // Leading and trailing spaces are ignored here only. Empty or blank text fails to parse and
    // gives the error message.
    const qlonglong n = texto.trimmed().toLongLong(&ok);
    if (!ok) {
        if (erro) *erro = QStringLiteral("'%1' não é um número inteiro válido").arg(texto);
        return {};
    }
    return QStringLiteral(" Where PRODCODBARRA = '") + QString::number(n) + QStringLiteral("'");
}

Money ConsultPrecoParcela(Money preco, const QString& parcelas)
{
    bool ok = false;
    // Text that is not a number counts as one instalment, so "abc" shows the whole price.
    int n = parcelas.trimmed().toInt(&ok);
    if (!ok) n = 1;
    // No instalments (or a negative count) has no instalment value.
    if (n <= 0) return Money();
    return preco / Money::fromUnits(n);
}

QString ConsultPrecoParcelaTexto(Money parcela)
{
    // Grouping of thousands is passed only for values above 10,00.
    return parcela.toBr(2, parcela > Money::fromUnits(10));
}

// A non-empty 13th caption gives the full width: 3 + 13 * 41 = 536. Otherwise the width counts the
// leading non-empty captions, each 41 wide plus the strip's 3-pixel left margin. For example,
// "P","M","G","" gives 3 + 41 * 3 = 126. An empty first caption gives 0, which hides the strip,
// and captions after the first empty one add no width.
int ConsultPrecoGradeLargura(const QStringList& legendas)
{
    // QStringList::value returns an empty string past the end, so a short list reads as empty
    // captions.
    auto vazia = [&](int k) { return legendas.value(k - 1).trimmed().isEmpty(); };
    if (!vazia(ConsultPrecoGrades)) return 536;
    if (vazia(1)) return 0;
    int j = 1;
    while (j <= ConsultPrecoGrades && !vazia(j)) ++j;
    return 3 + 41 * (j - 1);
}

// The order is entries (of stock-moving entry types), returns, audit differences (DIVER = 'S') and
// sales that are not cancelled. gradeMostrar subtracts only the last statement, so sales must stay
// last. Each statement takes :PRODUTO and :EMPCODIGO.
QStringList ConsultPrecoGradeSql()
{
    return {
        QStringLiteral("Select ") + Somas(QStringLiteral("ENTRA_PROD_GRADE."), QStringLiteral("GRADE"))
            + QStringLiteral(" From ENTRA_PROD_GRADE, ENTRADA, TIPO_ENTRADA"
                             " Where ENTRA_PROD_GRADE.PRODUTO = :PRODUTO and ENTRA_PROD_GRADE.EMPCODIGO = :EMPCODIGO"
                             " and ENTRA_PROD_GRADE.ORDCOMP = ENTRADA.ORDCOMP and ENTRA_PROD_GRADE.EMPCODIGO = ENTRADA.EMPCODIGO"
                             " and ENTRADA.TIPENT = TIPO_ENTRADA.TIPENT and ESTOQUE = 'S'"),
        QStringLiteral("Select ") + Somas(QString(), QStringLiteral("GRADE"))
            + QStringLiteral(" From SAIDA_PROD_GRAD_ENT Where EMPCODIGO = :EMPCODIGO and PRODUTO = :PRODUTO"),
        QStringLiteral("Select ") + Somas(QStringLiteral("AUDITESTOQ_PROD_GRAD."), QStringLiteral("GRADD"))
            + QStringLiteral(" From AUDITESTOQ_PROD_GRAD, AUDITESTOQ_PROD"
                             " Where AUDITESTOQ_PROD_GRAD.EMPCODIGO = :EMPCODIGO and AUDITESTOQ_PROD_GRAD.PRODUTO = :PRODUTO"
                             " and AUDITESTOQ_PROD_GRAD.AUDITO = AUDITESTOQ_PROD.AUDITO"
                             " and AUDITESTOQ_PROD_GRAD.EMPCODIGO = AUDITESTOQ_PROD.EMPCODIGO"
                             " and AUDITESTOQ_PROD_GRAD.PRODUTO = AUDITESTOQ_PROD.PRODUTO and DIVER = 'S'"),
        QStringLiteral("Select ") + Somas(QStringLiteral("SAIDA_PROD_GRAD."), QStringLiteral("GRADE"))
            + QStringLiteral(" From SAIDA_PROD_GRAD, SAIDA, SAIDA_PROD, TIPO_SAIDA"
                             " Where SAIDA_PROD_GRAD.EMPCODIGO = :EMPCODIGO and SAIDA_PROD_GRAD.PRODUTO = :PRODUTO"
                             " and SAIDA_PROD_GRAD.EMPCODIGO = SAIDA.EMPCODIGO and SAIDA_PROD_GRAD.PEDIDO = SAIDA.PEDIDO"
                             " and SAIDA_PROD_GRAD.EMPCODIGO = SAIDA_PROD.EMPCODIGO and SAIDA_PROD_GRAD.PEDIDO = SAIDA_PROD.PEDIDO"
                             " and SAIDA_PROD_GRAD.PRODUTO = SAIDA_PROD.PRODUTO and SAIDA.SAIDTIP = TIPO_SAIDA.TIPSAID"
                             " and ESTOQUE = 'S' and CANCEL = 'N'"),
    };
}

TFConsultPreco::TFConsultPreco(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FConsultPreco"));
    setWindowTitle(QStringLiteral("Consulta de Preço"));
    // ui::Abertura is handed FormShow as this dialog's show step.
    ui::Abertura::instalar(this, [this] { FormShow(); });
    ConsultPreco.ConsultPrecoSelecionou = false;

    auto nome = [](QWidget* w, const char* n) { w->setObjectName(QLatin1String(n)); };
    auto* raiz = new QVBoxLayout(this);

    auto* busca = new QHBoxLayout;
    RBCodigo = new QRadioButton(QStringLiteral("Código de barras"), this);
    nome(RBCodigo, "RBCodigo");
    RBReferencia = new QRadioButton(QStringLiteral("Referência"), this);
    nome(RBReferencia, "RBReferencia");
    Label1 = new QLabel(QStringLiteral("Referencia :"), this);
    nome(Label1, "Label1");
    Edit1 = new QLineEdit(this);
    nome(Edit1, "Edit1");
    BBPesquisar = new QPushButton(QStringLiteral("Pesquisar"), this);
    nome(BBPesquisar, "BBPesquisar");
    BBSelecionar = new QPushButton(QStringLiteral("Levar para a venda (F9)"), this);
    nome(BBSelecionar, "BBSelecionar");
    // Enter belongs to the search field, not to a default button.
    for (QPushButton* b : {BBPesquisar, BBSelecionar}) b->setAutoDefault(false);
    busca->addWidget(RBCodigo);
    busca->addWidget(RBReferencia);
    busca->addWidget(Label1);
    busca->addWidget(Edit1, 1);
    busca->addWidget(BBPesquisar);
    busca->addWidget(BBSelecionar);
    raiz->addLayout(busca);

    cxGrid1 = new Grade(this);
    nome(cxGrid1, "cxGrid1");
    // The three grid columns are fed from result columns that Pesquisar maps by name.
    cxGrid1DBTableView1 = new TabelaModelo({QStringLiteral("Código de Barras"), QStringLiteral("Referencia"), QStringLiteral("Descrição")}, this);
    cxGrid1->definirModelo(cxGrid1DBTableView1);
    raiz->addWidget(cxGrid1, 1);

    auto* painel = new QGridLayout;
    // Puts a fixed caption at (linha, coluna) and an empty value label beside it, and returns that
    // value label.
    auto rotulo = [&](const QString& legenda, const char* n, int linha, int coluna) {
        painel->addWidget(new QLabel(legenda, this), linha, coluna);
        auto* l = new QLabel(this);
        nome(l, n);
        painel->addWidget(l, linha, coluna + 1);
        return l;
    };
    LDescricao = rotulo(QStringLiteral("Descrição"), "LDescricao", 0, 0);
    LCodBarra = rotulo(QStringLiteral("Codigo de Barras"), "LCodBarra", 1, 0);
    LReferencia = rotulo(QStringLiteral("Referencia"), "LReferencia", 2, 0);
    LValor = rotulo(QStringLiteral("Valor"), "LValor", 0, 2);
    LDesconto = rotulo(QStringLiteral("Desconto"), "LDesconto", 1, 2);
    LValorVenda = rotulo(QStringLiteral("Valor de Venda"), "LValorVenda", 2, 2);
    auto* parcelas = new QHBoxLayout;
    parcelas->addWidget(new QLabel(QStringLiteral("Valor em"), this));
    EParcelas = new QLineEdit(this);
    nome(EParcelas, "EParcelas");
    EParcelas->setMaximumWidth(50);
    parcelas->addWidget(EParcelas);
    parcelas->addWidget(new QLabel(QStringLiteral("X"), this));
    painel->addLayout(parcelas, 3, 2);
    LParcela = new QLabel(this);
    nome(LParcela, "LParcela");
    painel->addWidget(LParcela, 3, 3);
    raiz->addLayout(painel);

    auto* faixa = new QHBoxLayout;
    faixa->addWidget(new QLabel(QStringLiteral("Grade :"), this));
    PGrade = new QFrame(this);
    nome(PGrade, "PGrade");
    auto* g = new QGridLayout(PGrade);
    g->setContentsMargins(3, 0, 0, 0);
    g->setSpacing(0);
    // Each size gets a 41-wide caption over a 41x8 colour indicator. This 41 is the step
    // ConsultPrecoGradeLargura uses.
    for (int k = 0; k < ConsultPrecoGrades; ++k) {
        GradeLegenda[k] = new QLabel(PGrade);
        GradeLegenda[k]->setObjectName(QStringLiteral("LGrade%1").arg(k + 1));
        GradeLegenda[k]->setFixedWidth(41);
        GradeLegenda[k]->setAlignment(Qt::AlignCenter);
        GradeIndicador[k] = new QFrame(PGrade);
        GradeIndicador[k]->setObjectName(QStringLiteral("SGrade%1").arg(k + 1));
        GradeIndicador[k]->setFixedSize(41, 8);
        g->addWidget(GradeLegenda[k], 0, k);
        g->addWidget(GradeIndicador[k], 1, k);
    }
    faixa->addWidget(PGrade);
    faixa->addStretch(1);
    raiz->addLayout(faixa);

    connect(Edit1, &QLineEdit::returnPressed, this, ui::guardado([this] { Pesquisar(); }));
    connect(BBPesquisar, &QPushButton::clicked, this, ui::guardado([this] { Pesquisar(); }));
    connect(BBSelecionar, &QPushButton::clicked, this, ui::guardado([this] { Selecionar(); }));
    // Switching mode fires toggled on both buttons, and only the one being checked calls
    // modoMudou, so one switch runs at most one search.
    connect(RBCodigo, &QRadioButton::toggled, this, ui::guardado([this](bool marcado) {
                if (marcado) modoMudou();
            }));
    connect(RBReferencia, &QRadioButton::toggled, this, ui::guardado([this](bool marcado) {
                if (marcado) modoMudou();
            }));
    // During a load, row changes are ignored, and Pesquisar shows the product once when the load
    // ends.
    connect(cxGrid1, &Grade::linhaMudou, this, ui::guardado([this](int l) {
                if (!carregando_) ProdutoMostrar(l);
            }));
    connect(EParcelas, &QLineEdit::textEdited, this, ui::guardado([this] { ParcelasMudou(); }));

    // The filter covers only the widgets that exist at this point; any widget created later gets
    // no shortcuts.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    produtoLimpar();
    resize(760, 520);
}


// Each opening starts from three instalments, an empty search and an empty panel.
void TFConsultPreco::FormShow()
{
    ConsultPreco.ConsultPrecoSelecionou = false;
    EParcelas->setText(QStringLiteral("3"));
    Edit1->clear();
    produtoLimpar();
    {
        // Choosing the mode at show is not a change of the operator's.
        const QSignalBlocker b1(RBCodigo), b2(RBReferencia);
        RBCodigo->setChecked(true);
    }
    Edit1->setFocus();
}

void TFConsultPreco::modoMudou()
{
    Label1->setText(RBReferencia->isChecked() ? QStringLiteral("Referencia") : QStringLiteral("Codigo"));
    // Pesquisar clears the field after a valid condition, so a mode switch after a search has no
    // text and does not search again.
    if (!Edit1->text().isEmpty()) Pesquisar();
}

void TFConsultPreco::Pesquisar()
{
    QString erro;
    const QString condicao = ConsultPrecoCondicao(Edit1->text(), RBReferencia->isChecked(), &erro);
    // An invalid number is reported and the typed text stays in the field.
    if (condicao.isEmpty()) {
        ui::Erro(erro);
        return;
    }
    Edit1->clear();
    SqlQuery q(&DM1->ADOConnection1);
    q.add(kBase + condicao);
    carregando_ = true;
    // If the query fails, the grid and panel are emptied and carregando_ is reset before the
    // exception goes on.
    try {
        q.open();
    } catch (...) {
        carregando_ = false;
        cxGrid1DBTableView1->limpar();
        produtoLimpar();
        throw;
    }
    ResultSet rs = q.takeResult();
    // Grid columns 0..2 come from barcode, reference and name. The PRODUTO index is kept so
    // origemValor can read each row's key.
    const QVector<int> origem = {rs.indice(QStringLiteral("PRODCODBARRA")), rs.indice(QStringLiteral("CODINTERNO")),
                                 rs.indice(QStringLiteral("PRODNOME"))};
    colunaProduto_ = rs.indice(QStringLiteral("PRODUTO"));
    cxGrid1DBTableView1->carregar(std::move(rs.linhas), origem);
    // With no rows, ProdutoMostrar below still runs and leaves the panel cleared.
    if (cxGrid1DBTableView1->rowCount() > 0) cxGrid1->linhaDefinir(0);
    carregando_ = false;
    ProdutoMostrar(cxGrid1->linhaAtual());
}

void TFConsultPreco::produtoLimpar()
{
    // Zero marks that no product has been read; Selecionar compares against this value.
    ProdutoCodigo = 0;
    Preco = Money();
    ParcelaValor = Money();
    for (QLabel* l : {LDescricao, LCodBarra, LReferencia}) l->clear();
    for (QLabel* l : {LValor, LDesconto, LValorVenda, LParcela}) l->setText(QStringLiteral("0,00"));
    for (int k = 0; k < ConsultPrecoGrades; ++k) GradeLegenda[k]->clear();
    PGrade->setFixedWidth(0);
    PGrade->hide();
}

// The key, price and discount are stored only after both reads succeed. After a failure
// ProdutoCodigo stays 0, so Selecionar reads the row again. A product with no PRODUTO row shows a
// zero price.
void TFConsultPreco::ProdutoMostrar(int linha)
{
    // Nothing of the product shown before stays under another's row.
    produtoLimpar();
    if (linha < 0 || linha >= cxGrid1DBTableView1->rowCount()) return;
    const int produto = cxGrid1DBTableView1->origemValor(linha, colunaProduto_).toInt();
    try {
        SqlQuery q(&DM1->ADOConnection1);
        q.add(QStringLiteral("Select PRODPRECVEND,VALORG From PRODUTO Where PRODUTO = :PRODUTO"));
        q.setParam(QStringLiteral("PRODUTO"), produto);
        q.open();
        const Money preco = q.isEmpty() ? Money() : q.field(QStringLiteral("PRODPRECVEND")).asMoney();
        const Money valorG = q.isEmpty() ? Money() : q.field(QStringLiteral("VALORG")).asMoney();
        q.close();
        gradeMostrar(produto);
        ProdutoCodigo = produto;
        Preco = preco;
        // The discount is VALORG minus the sale price; for example, VALORG 120,00 and price 100,00
        // show 20,00.
        LDesconto->setText((valorG - Preco).toBr(2));
    } catch (...) {
        produtoLimpar();
        LDescricao->setText(QStringLiteral("Produto - não foi possível ler do servidor"));
        throw;
    }
    // The grid texts are set after the try block, so after a failed read LDescricao keeps the
    // error text.
    LCodBarra->setText(cxGrid1DBTableView1->valor(linha, 0).toString());
    LReferencia->setText(cxGrid1DBTableView1->valor(linha, 1).toString());
    LDescricao->setText(cxGrid1DBTableView1->valor(linha, 2).toString());
    LValor->setText(Preco.toBr(2));
    LValorVenda->setText(Preco.toBr(2));
    ParcelaValor = ConsultPrecoParcela(Preco, EParcelas->text());
    LParcela->setText(ConsultPrecoParcelaTexto(ParcelaValor));
}

// Recomputes from the Preco kept by ProdutoMostrar, with no server read.
void TFConsultPreco::ParcelasMudou()
{
    ParcelaValor = ConsultPrecoParcela(Preco, EParcelas->text());
    LParcela->setText(ParcelaValor.toBr(2));
}

// With no PRODUTO_GRADE row, no captions are read and every stock stays zero, so the strip gets
// width 0 and is hidden. Otherwise each size's stock is the sum of the first three statements
// minus the fourth. A NULL sum counts as zero, and a statement with no row is skipped.
void TFConsultPreco::gradeMostrar(int produto)
{
    SqlQuery q(&DM1->ADOConnection1);
    q.add(QStringLiteral("Select GRADE1,GRADE2,GRADE3,GRADE4,GRADE5,GRADE6,GRADE7,"
                         "GRADE8,GRADE9,GRADE10,GRADE11,GRADE12,GRADE13 From PRODUTO_GRADE Where PRODUTO = :COD"));
    q.setParam(QStringLiteral("COD"), produto);
    q.open();
    QStringList legendas;
    std::array<Money, ConsultPrecoGrades> estoque{};
    if (!q.isEmpty()) {
        for (int k = 1; k <= ConsultPrecoGrades; ++k) legendas << q.field(QStringLiteral("GRADE%1").arg(k)).asString();
        const QStringList fontes = ConsultPrecoGradeSql();
        for (int f = 0; f < fontes.size(); ++f) {
            SqlQuery s(&DM1->ADOConnection1);
            s.add(fontes[f]);
            s.setParam(QStringLiteral("EMPCODIGO"), Sessao.EmpresaCodigo);
            s.setParam(QStringLiteral("PRODUTO"), produto);
            s.open();
            if (s.isEmpty()) continue;
            for (int k = 0; k < ConsultPrecoGrades; ++k) {
                const Field c = s.field(QStringLiteral("GRADE%1").arg(k + 1));
                const Money v = c.isNull() ? Money() : c.asMoney();
                // The last source is the sales, which take stock away.
                estoque[k] = f == fontes.size() - 1 ? estoque[k] - v : estoque[k] + v;
            }
        }
    }
    for (int k = 0; k < ConsultPrecoGrades; ++k) {
        const QString legenda = legendas.value(k);
        const bool visivel = !legenda.trimmed().isEmpty();
        GradeLegenda[k]->setText(legenda);
        GradeLegenda[k]->setVisible(visivel);
        GradeIndicador[k]->setVisible(visivel);
        // Only positive stock is green; zero or negative is red. For example, entries 5, returns
        // 1, audit 0 and sales 6 give 0, which is red.
        FundoColorir(GradeIndicador[k], estoque[k] > Money() ? QColor(0, 255, 0) : QColor(255, 0, 0));
    }
    const int largura = ConsultPrecoGradeLargura(legendas);
    PGrade->setFixedWidth(largura);
    PGrade->setVisible(largura > 0);
}

void TFConsultPreco::Selecionar()
{
    const int l = cxGrid1->linhaAtual();
    // With no current row, the dialog stays open and ConsultPreco is unchanged.
    if (l < 0 || l >= cxGrid1DBTableView1->rowCount()) return;
    // The price on screen is this row's: one whose read failed is read again first.
    if (ProdutoCodigo != cxGrid1DBTableView1->origemValor(l, colunaProduto_).toInt()) ProdutoMostrar(l);
    // Grid column 0 is the barcode, which is what the caller receives.
    ConsultPreco.ConsultPrecoProduto = cxGrid1DBTableView1->valor(l, 0).toString();
    ConsultPreco.ConsultPrecoSelecionou = true;
    accept();
}

bool TFConsultPreco::eventFilter(QObject* o, QEvent* e)
{
    // Keys are handled only while the dialog is visible.
    if (e->type() == QEvent::KeyPress && isVisible()) {
        bool tratada = false;
        // A key whose action failed was still this form's: the widgets
        // around the one focused must not run it again.
        if (!ui::Protegido([&] { tratada = teclaTratar(static_cast<QKeyEvent*>(e)); }) || tratada) return true;
    }
    return QDialog::eventFilter(o, e);
}

bool TFConsultPreco::teclaTratar(QKeyEvent* k)
{
    // F9 is taken whatever the modifiers. The Alt keys below switch mode (which runs modoMudou
    // only on a real change) or move focus.
    if (k->key() == Qt::Key_F9) {
        Selecionar();
        return true;
    }
    if (!(k->modifiers() & Qt::AltModifier)) return false;
    switch (k->key()) {
    case Qt::Key_C: RBCodigo->setChecked(true); return true;
    case Qt::Key_R: RBReferencia->setChecked(true); return true;
    case Qt::Key_D: Edit1->setFocus(); return true;
    case Qt::Key_L: cxGrid1->tabela()->setFocus(); return true;
    case Qt::Key_P: EParcelas->setFocus(); return true;
    default: return false;
    }
}

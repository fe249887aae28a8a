/*
 * Lists the products sharing a relation group with the form's product and lets the operator add or
 * remove one. Leaving the barcode edit looks the other product up and keeps it in OutroProduto.
 * Confirmar checks that product against the groups, then either writes the pair itself or hands
 * the case to the relation groups dialog through the shared ProdRelac fields. Removal writes
 * directly when the listed product is in one group and goes to the dialog otherwise. Each change
 * that takes effect rereads the list with cxTabSheet5Show, keyed by CadProd.CadProdProduto.
 */
#include "UCadProdRelacionamento.h"

#include "UCadProd.h"
#include "UCadProdComposicao.h"
#include "UProdutoRelacinamentos.h"
#include "core/UDM1.h"
#include "platform/db/Pendencia.h"
#include "platform/db/SqlQuery.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"

#include <QAction>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// Column order of ADOQProdRelacionados, matching the header list and the rows of cxTabSheet5Show.
// The last three keep the raw code, RELACIONADO and TIPRELAC, hidden, for Excluir.
enum Coluna : int { Botao = 0, Tipo, Relacionado, CodBarra, Descricao, Produto, RelacionadoValor, TipoValor, Total };
}

// RELACIONADO counts the listed product's own rows in PRODUTO_RELACIONADOS: 0 gives 'N', 1 gives
// 'S', 2 or more give 'D'. Both %1 take this product, which is left out of the list while its
// CODREL groups select the others.
QString CadProdRelacionadosSql(qint64 produto)
{
    return QStringLiteral("SELECT DISTINCT PRODUTO,PRODCODBARRA,PRODNOME,(CASE (SELECT ISNULL(COUNT(PROCOD),0) FROM dbo.PRODUTO_RELACIONADOS "
                          "WHERE PROCOD=PRODUTO.PRODUTO) WHEN 0 THEN 'N' WHEN 1 THEN 'S' ELSE 'D' END) AS RELACIONADO,TIPRELAC  FROM "
                          "PRODUTO_RELACIONADOS AS TAB1,PRODUTO WHERE PROCOD=PRODUTO AND PRODATIV='A' AND ATIVSN='S' AND PROCOD<>%1 AND "
                          "EXISTS(SELECT CODREL FROM PRODUTO_RELACIONADOS AS TAB2 WHERE TAB2.CODREL=TAB1.CODREL AND PROCOD=%1)")
        .arg(produto);
}

QString CadProdRelacProdutoSql()
{
    return QStringLiteral("SELECT PRODUTO,PRODNOME,PRODCODBARRA FROM PRODUTO WHERE PRODATIV='A' AND PRODCODBARRA=:COD");
}

// The arguments go in reverse: %1 is the other product and %2 this one. A row means the two
// already share a group.
QString CadProdRelacJaSql(qint64 produto, qint64 outro)
{
    return QStringLiteral("SELECT PRODUTO FROM PRODUTO_RELACIONADOS AS TAB1,PRODUTO WHERE PROCOD=PRODUTO AND PRODATIV='A' AND ATIVSN='S' AND "
                          "PROCOD=%1 AND EXISTS(SELECT CODREL FROM PRODUTO_RELACIONADOS AS TAB2 WHERE TAB2.CODREL=TAB1.CODREL AND PROCOD=%2)")
        .arg(outro)
        .arg(produto);
}

// A row means some active product is in a group with the other product, so that product is already
// grouped.
QString CadProdRelacOutroGrupoSql(qint64 outro)
{
    return QStringLiteral("SELECT PRODUTO FROM PRODUTO_RELACIONADOS AS TAB1,PRODUTO WHERE PROCOD=PRODUTO AND PRODATIV='A' AND ATIVSN='S' AND "
                          "EXISTS(SELECT CODREL FROM PRODUTO_RELACIONADOS AS TAB2 WHERE TAB2.CODREL=TAB1.CODREL AND PROCOD=%1)")
        .arg(outro);
}

CadProdRelacionamento::CadProdRelacionamento(TFCadProd* form) : QObject(form), f_(form)
{
    setObjectName(QStringLiteral("CadProdRelacionamento"));
    QWidget* aba = f_->cxTabSheet5;
    auto* raiz = new QVBoxLayout(aba);
    auto* entrada = new QHBoxLayout;
    auto* caixa = new QGroupBox(QStringLiteral("Tipo"), aba);
    auto* cl = new QHBoxLayout(caixa);
    cxRadioGroup1 = new QButtonGroup(caixa);
    cxRadioGroup1->setObjectName(QStringLiteral("cxRadioGroup1Relacionamento"));
    // The button ids are the characters 'R' and 'S', which tipo() compares against checkedId().
    for (auto [texto, id] : {std::pair<const char*, char>{"Relacionado", 'R'}, {"Similar", 'S'}}) {
        auto* r = new QRadioButton(QString::fromUtf8(texto), caixa);
        r->setObjectName(QStringLiteral("cxRadioGroup1") + QLatin1Char(id));
        cxRadioGroup1->addButton(r, id);
        cl->addWidget(r);
    }
    cxRadioGroup1->button('R')->setChecked(true);
    entrada->addWidget(caixa);
    auto* campos = new QFormLayout;
    auto edicao = [this, aba](const char* nome) {
        auto* e = new QLineEdit(aba);
        e->setObjectName(QLatin1String(nome));
        QAction* a = e->addAction(f_->style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
        a->setObjectName(QLatin1String(nome) + QStringLiteral("Botao"));
        connect(a, &QAction::triggered, this, ui::guardado([this] { ProdutosRelacionadosAbrir(); }));
        return e;
    };
    cxButtonEdit3 = edicao("cxButtonEdit3");
    cxButtonEdit4 = edicao("cxButtonEdit4");
    campos->addRow(QStringLiteral("Código de Barras"), cxButtonEdit3);
    campos->addRow(QStringLiteral("Descrição"), cxButtonEdit4);
    entrada->addLayout(campos, 1);
    cxButton11 = CadProdBotao(aba, entrada, "cxButton11", QStringLiteral("Confirmar"));
    cxButton12 = CadProdBotao(aba, entrada, "cxButton12", QStringLiteral("Cancelar"));
    raiz->addLayout(entrada);

    cxGrid3 = new Grade(aba);
    cxGrid3->setObjectName(QStringLiteral("cxGridRelacionados"));
    ADOQProdRelacionados = new TabelaModelo({QStringLiteral("Excluir"), QStringLiteral("Tipo"), QStringLiteral("Relacionado"),
                                             QStringLiteral("Código de Barras"), QStringLiteral("Descrição"), QStringLiteral("Produto"),
                                             QStringLiteral("RELACIONADO"), QStringLiteral("TIPRELAC")},
                                            cxGrid3);
    cxGrid3->definirModelo(ADOQProdRelacionados);
    cxGrid3->definirBotoes(Botao, {QStringLiteral("Excluir")});
    for (int c : {int(Produto), int(RelacionadoValor), int(TipoValor)}) cxGrid3->colunaVisivel(c, false);
    cxGrid3->definirTextoVazio(QStringLiteral("Nenhum produto relacionado cadastrado"));
    raiz->addWidget(cxGrid3, 1);

    // Only the barcode edit is watched; the name edit is filled by the lookup.
    cxButtonEdit3->installEventFilter(this);
    connect(cxButton11, &QPushButton::clicked, this, ui::guardado([this] { cxButton11Click(); }));
    connect(cxButton12, &QPushButton::clicked, this, ui::guardado([this] { cxButton12Click(); }));
    connect(cxGrid3, &Grade::botaoClicado, this, ui::guardado([this](int linha, int, int) { Excluir(linha); }));
}

CadProdRelacionamento::~CadProdRelacionamento() { cxButtonEdit3->removeEventFilter(this); }

bool CadProdRelacionamento::eventFilter(QObject* o, QEvent* e)
{
    // The lookup runs, inside ui::Protegido, only while the form shows, the field was really left
    // per ui::CampoDeixado and the barcode is not blank. The event still goes on to the base
    // class.
    if (o == cxButtonEdit3 && e->type() == QEvent::FocusOut && f_->isVisible() && ui::CampoDeixado(e) &&
        !cxButtonEdit3->text().trimmed().isEmpty())
        ui::Protegido([this] { cxButtonEdit3Exit(); });
    return QObject::eventFilter(o, e);
}

// No button checked also counts as 'R'.
QChar CadProdRelacionamento::tipo() const { return cxRadioGroup1->checkedId() == 'S' ? QLatin1Char('S') : QLatin1Char('R'); }

QString CadProdRelacionamento::produtoTexto() const
{
    return f_->cxTextEdit2->text().trimmed() + QStringLiteral(" - ") + f_->cxTextEdit5->text().trimmed();
}

void CadProdRelacionamento::Limpar()
{
    ADOQProdRelacionados->limpar();
    cxButton12Click();
}

void CadProdRelacionamento::cxTabSheet5Show()
{
    SqlQuery& q = DM1->Abrir(CadProdRelacionadosSql(CadProd.CadProdProduto));
    std::vector<QVariantList> linhas;
    for (q.first(); !q.eof(); q.next()) {
        // Kept trimmed and upper-cased, so a row reads 'Similar' only when TIPRELAC is exactly
        // 'S'.
        const QString rel = q.field(QStringLiteral("RELACIONADO")).asTrimmed().toUpper();
        const QString tip = q.field(QStringLiteral("TIPRELAC")).asTrimmed().toUpper();
        linhas.push_back({QString(), tip == QLatin1String("S") ? QStringLiteral("Similar") : QStringLiteral("Relacionado"),
                          RelacIndicadorTexto(rel), q.field(QStringLiteral("PRODCODBARRA")).asTrimmed(),
                          q.field(QStringLiteral("PRODNOME")).asTrimmed(), q.field(QStringLiteral("PRODUTO")).asInt(), rel, tip});
    }
    q.close();
    ADOQProdRelacionados->carregar(std::move(linhas));
}

void CadProdRelacionamento::cxButtonEdit3Exit()
{
    SqlQuery q(&f_->ADOCPesquisas);
    q.setText(CadProdRelacProdutoSql());
    // The barcode is bound as :COD on the form's ADOCPesquisas connection.
    q.setParam(QStringLiteral("COD"), cxButtonEdit3->text().trimmed());
    q.open();
    // Not found: the edits and OutroProduto are reset, so Confirmar cannot reuse an earlier
    // lookup.
    if (q.isEmpty()) {
        q.close();
        ui::Informar(QStringLiteral("Produto não localizado!"));
        cxButtonEdit3->clear();
        cxButtonEdit4->clear();
        OutroProduto = 0;
        return;
    }
    // Found: both edits are rewritten with the stored barcode and name, trimmed.
    OutroProduto = q.field(QStringLiteral("PRODUTO")).asInt();
    cxButtonEdit3->setText(q.field(QStringLiteral("PRODCODBARRA")).asTrimmed());
    cxButtonEdit4->setText(q.field(QStringLiteral("PRODNOME")).asTrimmed());
    q.close();
}

void CadProdRelacionamento::ProdutosRelacionadosAbrir()
{
    // The dialog takes its input from the shared ProdRelac fields, so they are reset first. Mode
    // 'P' passes "0" as the similar product, and the list is reread only if the dialog sets
    // ProdRelacAlterado.
    ProdRelacReiniciar();
    ProdRelac.Legenda = QStringLiteral("Produtos Relacionados de: ") + produtoTexto();
    ProdRelac.ProdRelacProdutoSimilar = QStringLiteral("0");
    ProdRelac.ProdRelacProdutoPrincipal = CadProd.CadProdProduto;
    ProdRelac.ProdRelacCodBarra = cxButtonEdit3->text().trimmed();
    ProdRelac.ProdRelacDescricao = cxButtonEdit4->text().trimmed();
    ProdRelac.ProdRelacTipo = tipo();
    ProdRelac.ProdRelacModo = QLatin1Char('P');
    ProdutoRelacinamentosExecutar(f_);
    if (ProdRelac.ProdRelacAlterado) cxTabSheet5Show();
}

void CadProdRelacionamento::cxButton11Click()
{
    if (cxButtonEdit3->text().trimmed().isEmpty()) {
        ui::Informar(QStringLiteral("O produto deve ser informado!"));
        return;
    }
    // A barcode typed but not yet looked up is looked up now.
    if (OutroProduto == 0) cxButtonEdit3Exit();
    // The failed lookup has already informed the operator.
    if (OutroProduto == 0) return;
    const qint64 produto = CadProd.CadProdProduto;
    SqlQuery& ja = DM1->Abrir(CadProdRelacJaSql(produto, OutroProduto));
    const bool jaRelacionado = !ja.isEmpty();
    ja.close();
    if (jaRelacionado) {
        ui::Informar(QStringLiteral("Este produto já esta cadastrado como similar!"));
        return;
    }
    SqlQuery& grupo = DM1->Abrir(CadProdRelacOutroGrupoSql(OutroProduto));
    const bool emGrupo = !grupo.isEmpty();
    grupo.close();
    // A product already in some group is paired through the dialog in mode 'I', naming both
    // products. One in no group is written directly by RelacParGravar with the chosen type.
    if (emGrupo) {
        ProdRelacReiniciar();
        ProdRelac.Legenda = QStringLiteral("Produtos Similares de: ") + produtoTexto();
        ProdRelac.ProdRelacProdutoSimilar = QString::number(OutroProduto);
        ProdRelac.ProdRelacProdutoPrincipal = produto;
        ProdRelac.ProdRelacCodBarra = cxButtonEdit3->text().trimmed();
        ProdRelac.ProdRelacDescricao = cxButtonEdit4->text().trimmed();
        // The rows take the type the operator chose.
        ProdRelac.ProdRelacTipo = tipo();
        ProdRelac.ProdRelacModo = QLatin1Char('I');
        ProdutoRelacinamentosExecutar(f_);
        // Unconfirmed: the entry stays as typed and the list is not reread.
        if (!ProdRelac.ProdRelacAlterado) {
            ui::Informar(QStringLiteral("Este produto não foi confirmado com simalar!"));
            return;
        }
    } else {
        RelacParGravar(produto, OutroProduto, tipo());
    }
    // After either path succeeds, the entry is cleared and the list read again.
    cxButton12Click();
    cxTabSheet5Show();
}

void CadProdRelacionamento::cxButton12Click()
{
    cxButtonEdit3->clear();
    cxButtonEdit4->clear();
    // 0 marks that no product is looked up, which cxButton11Click tests.
    OutroProduto = 0;
}

void CadProdRelacionamento::Excluir(int linha)
{
    // Rows outside the model are ignored.
    if (linha < 0 || linha >= ADOQProdRelacionados->rowCount()) return;
    if (!ui::Confirmar(QStringLiteral("Deseja mesmo excluir este produto Relacionados?"))) return;
    const qint64 produto = CadProd.CadProdProduto;
    const qint64 listado = ADOQProdRelacionados->valor(linha, Produto).toLongLong();
    // 'S' means the listed product has a single row in PRODUTO_RELACIONADOS.
    if (ADOQProdRelacionados->valor(linha, RelacionadoValor).toString() == QLatin1String("S")) {
        // The product does not stay alone in a group. A pair of the two whose
        // outcome was unknown is settled (and told) first.
        RelacRetirarGravar(produto, listado);
        cxTabSheet5Show();
        return;
    }
    // A product in more than one group ('D') is removed through the dialog in mode 'E'. The dialog
    // is given the product's code in ProdRelacProdutoGrupos and the row's own TIPRELAC as the
    // type.
    ProdRelacReiniciar();
    ProdRelac.Legenda = QStringLiteral("Excluir Produtos Relacionados de: ") + produtoTexto();
    ProdRelac.ProdRelacProdutoPrincipal = produto;
    ProdRelac.ProdRelacProdutoGrupos = QString::number(listado);
    ProdRelac.ProdRelacCodBarra = ADOQProdRelacionados->valor(linha, CodBarra).toString();
    ProdRelac.ProdRelacDescricao = ADOQProdRelacionados->valor(linha, Descricao).toString();
    ProdRelac.ProdRelacTipo = ADOQProdRelacionados->valor(linha, TipoValor).toString() == QLatin1String("S") ? QLatin1Char('S') : QLatin1Char('R');
    ProdRelac.ProdRelacModo = QLatin1Char('E');
    ProdutoRelacinamentosExecutar(f_);
    if (ProdRelac.ProdRelacAlterado) cxTabSheet5Show();
    else ui::Informar(QStringLiteral("Exclusão não confirmada!"));
}

/*
 * Lays out and drives two pages of the product form: the raw-material composition of a product and
 * its outsourced services. The free functions at the top only build SQL text, a loss-inclusive
 * cost, and a printed report from values they are given. CadProdComposicao builds both pages on
 * the form's tabs, wires their buttons and an event filter, and switches each page between
 * browsing (grid and buttons enabled) and editing (editors enabled, Confirmar and Cancelar shown).
 * Composition rows are loaded into IBQMatPrim, copied to the editors by EditoresMostrar, and
 * written through ProdutoLinhaGravar under a key made of the product and the material.
 * SetoresLidos keeps each material's sector as this tab read it, so a write can be refused when
 * that sector changed meanwhile. Services follow the same pattern under one key per product, and
 * the server's batch numbers each new service.
 */
#include "UCadProdComposicao.h"
#include "UCadProdDados.h"
#include "core/ComoLido.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Pendencia.h"

#include "UCadProd.h"
#include "core/UCadGeral.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "core/Unit_Imp_Padrao_Geral.h"
#include "platform/report/Report.h"
#include "platform/db/Escrita.h"
#include "platform/db/StoredProc.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "platform/widgets/ValorEdit.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// --- Statements ------------------------------------------------------------------------------

namespace {

// Ids spliced into the SQL text are plain decimal numbers, for example 1234 becomes "1234" and a
// negative id keeps its minus sign.
QString numComposicao(qint64 n) { return QString::number(n); }

// One row's cost: quantity x the material's average cost, plus its own loss.
const char* const kTotalLinha =
    "(M.PRODMATQUANT*ISNULL(P.PRODCUSTMEDIO,0)+M.PRODMATQUANT*ISNULL(P.PRODCUSTMEDIO,0)*(ISNULL(P.PERCENT_PERCA,0)/100))";

}  // namespace

// One batch with two statements. The first sums every row's cost for the product into @TOTAL, and
// the second lists the rows with each row's cost and its share of that sum. For example, rows
// costing 30 and 70 give @TOTAL 100 and participacao 30 and 70. A total that is null or 0 yields
// 0, so nothing is divided by zero. The product is bound once as :PRO and copied into @PRO, so
// both statements see the same value.
QString ComposicaoListaSql()
{
    // kTotalLinha is inserted three times: in the sum, as the row's TOTAL, and inside the share.
    // For quantity 2, average cost 10 and loss 5 it gives 2*10 + 2*10*0.05 = 21. A material
    // missing from PRODUTO survives the LEFT JOIN and is costed as 0.
    const QString t = QString::fromLatin1(kTotalLinha);
    return QStringLiteral("DECLARE @TOTAL NUMERIC(12,2),@PRO INT\n"
                          "SET @PRO=:PRO\n"
                          "SELECT @TOTAL=SUM(") + t + QStringLiteral(") FROM MATPRIM_PROD M LEFT JOIN PRODUTO P ON P.PRODUTO=M.PRODMAT "
                          "WHERE M.PRODUTO=@PRO\n"
                          "SELECT M.PRODMAT,M.PRODMATQUANT,M.UNIDADE,P.PRODNOME,P.PRODCODBARRA,S.SETORNOME,P.PRODCUSTMEDIO,") + t +
           QStringLiteral(" TOTAL,CASE WHEN ISNULL(@TOTAL,0)=0 THEN 0 ELSE ") + t +
           QStringLiteral("*100/@TOTAL END participacao,A.DESAPL,M.APLMAT,M.PERCENT_PERCAMAT,M.SETOR,ISNULL(P.SETOR,0) SETORMAT "
                          "FROM MATPRIM_PROD M LEFT JOIN PRODUTO P ON P.PRODUTO=M.PRODMAT LEFT JOIN SETOR S ON S.SETOR=M.SETOR "
                          "LEFT JOIN PRODUTO_APLICACAO A ON M.APLMAT=A.CODAPL WHERE M.PRODUTO=@PRO ORDER BY S.SETORNOME,P.PRODNOME");
}

// Sectors ordered by name fill ComboBox9. The name is the item's text and SETOR is its data, which
// SBGravMatPriClick reads to get the id.
QString SetoresSql() { return QStringLiteral("Select SETOR,SETORNOME From SETOR Order by SETORNOME"); }

// Only active applications are listed. A row whose application is inactive therefore gets index -1
// in EditoresMostrar, and only its text is shown.
QString AplicacoesSql() { return QStringLiteral("Select CODAPL,DESAPL,ATIVSN From PRODUTO_APLICACAO Where ATIVSN = 'S'"); }

// Exact barcode lookup among active products. The product being edited is excluded, so it can
// never become its own raw material. ComposicaoProdutoObter and setorMateriaLer both use this
// lookup.
QString MateriaPrimaSql(const QString& codBarra, qint64 produto)
{
    return QStringLiteral("Select PRODUTO,PRODNOME,PRODCODBARRA,PRODCUSTMEDIO,PRODUNDVEND,SETOR,PERCENT_PERCA From PRODUTO Where "
                          "PRODCODBARRA=") + SqlTexto(codBarra) + QStringLiteral(" and PRODUTO<>") + numComposicao(produto) +
           QStringLiteral(" and PRODATIV = 'A'");
}

// Type-ahead search that matches the name anywhere, because the text is wrapped in % on both
// sides. For example, "ACO" becomes like '%ACO%'. Only active products are returned, the product
// itself is excluded, and results are ordered by name.
QString MateriaPrimaBuscaSql(const QString& nome, qint64 produto)
{
    return QStringLiteral("Select PRODUTO,PRODNOME,PRODCODBARRA From PRODUTO Where PRODATIV='A' and PRODNOME like ") +
           SqlTexto(QLatin1Char('%') + nome + QLatin1Char('%')) + QStringLiteral(" and PRODUTO <> ") + numComposicao(produto) +
           QStringLiteral(" Order by PRODNOME");
}

// An empty aplicacao is written as SQL null. The unit is trimmed, and the quantity and loss go
// through ValorSqlFormatar. The column order must match the order of the values.
QString ComposicaoInserirSql(const ComposicaoLinha& l)
{
    return QStringLiteral("Insert Into MatPrim_Prod(PRODMAT,PRODUTO,UNIDADE,PRODMATQUANT,SETOR,APLMAT,PERCENT_PERCAMAT)Values(") +
           numComposicao(l.materia) + QLatin1Char(',') + numComposicao(l.produto) + QLatin1Char(',') + SqlTexto(l.unidade.trimmed()) + QLatin1Char(',') +
           ValorSqlFormatar(l.quantidade) + QLatin1Char(',') + numComposicao(l.setor) + QLatin1Char(',') +
           (l.aplicacao ? numComposicao(*l.aplicacao) : QStringLiteral("null")) + QLatin1Char(',') + ValorSqlFormatar(l.perca) + QLatin1Char(')');
}

// Changes every column except the key. The row is found by its material and product pair, the same
// pair the insert wrote.
QString ComposicaoAtualizarSql(const ComposicaoLinha& l)
{
    return QStringLiteral("Update MatPrim_Prod Set PRODMATQUANT=") + ValorSqlFormatar(l.quantidade) + QStringLiteral(",UNIDADE=") +
           SqlTexto(l.unidade.trimmed()) + QStringLiteral(",SETOR=") + numComposicao(l.setor) + QStringLiteral(",APLMAT=") +
           (l.aplicacao ? numComposicao(*l.aplicacao) : QStringLiteral("null")) + QStringLiteral(",PERCENT_PERCAMAT=") + ValorSqlFormatar(l.perca) +
           QStringLiteral(" Where PRODMAT=") + numComposicao(l.materia) + QStringLiteral(" and PRODUTO=") + numComposicao(l.produto);
}

// Copies the row's sector onto the material's own PRODUTO row, so the sector chosen here becomes
// the material's sector everywhere. SBGravMatPriClick sends this in the same transaction as the
// row itself.
QString MateriaSetorSql(const ComposicaoLinha& l)
{
    return QStringLiteral("UPDATE PRODUTO SET SETOR =") + numComposicao(l.setor) + QStringLiteral(" Where PRODUTO= ") + numComposicao(l.materia);
}

// Deletes exactly one row, keyed by the material and product pair.
QString ComposicaoExcluirSql(qint64 materia, qint64 produto)
{
    return QStringLiteral("Delete From MATPRIM_PROD Where PRODMAT = ") + numComposicao(materia) + QStringLiteral(" and PRODUTO = ") + numComposicao(produto);
}

// Copies the subgroup's template rows into the product. It skips the product itself and any
// material the composition already has, so running it a second time inserts nothing. Application
// and loss are not among the copied columns.
QString ComposicaoModeloSql(qint64 produto, qint64 grupo, qint64 subgrupo)
{
    const QString p = numComposicao(produto);
    return QStringLiteral("Insert Into MATPRIM_PROD(PRODUTO,PRODMAT,PRODMATQUANT,UNIDADE,SETOR)Select ") + p +
           QStringLiteral(",PRODMAT,QUANT,UNIDADE,SETOR from SUBGRUPO_MATPRIM Where CODGRU = ") + numComposicao(grupo) +
           QStringLiteral(" and CODSUB = ") + numComposicao(subgrupo) + QStringLiteral(" and PRODMAT <> ") + p +
           QStringLiteral(" and not Exists(Select PRODMATQUANT from MATPRIM_PROD where MATPRIM_PROD.PRODMAT = SUBGRUPO_MATPRIM.PRODMAT "
                          "and PRODUTO = ") + p + QLatin1Char(')');
}

// Same formula as kTotalLinha, so the editors agree with the grid's TOTAL. For unit 10, quantity 2
// and loss 5: base is 20, custoPerca is 20*5/100 = 1, and total is 21.
ComposicaoTotal ComposicaoTotalCalcular(const Money& unitario, const Money& quantidade, const Money& perca)
{
    ComposicaoTotal t;
    const Money base = unitario * quantidade;
    t.custoPerca = base * perca / Money(100);
    t.total = base + t.custoPerca;
    return t;
}

// Builds an A4 report with equal margins from rows already read off the grid. The product text
// becomes the subtitle.
void MateriaPrimaRelatorioMontar(report::Report& r, const QString& produto, const std::vector<MateriaPrimaImpressa>& linhas)
{
    using report::Style;
    r.setDocumentName(QStringLiteral("Materia prima"));
    report::PageSetup a4;
    a4.marginsMm = QMarginsF(6.35, 6.35, 6.35, 6.35);
    r.page(a4);
    // Quantities with every place they carry: the report's quantity format keeps three.
    Money quantidade;
    // One data row per printed line, reserved up front.
    std::vector<QVariantList> dados;
    dados.reserve(linhas.size());
    for (const MateriaPrimaImpressa& l : linhas) {
        // The quantity total is accumulated here and placed in the summary as fixed text. The
        // summary's sum() is used only for the two money columns.
        quantidade += l.quantidade;
        // The five values must stay in the order of the field names passed to setData below.
        dados.push_back({l.codBarra, l.nome, l.quantidade.toBr(4), l.unitario.toFixed(4), l.total.toFixed(4)});
    }
    r.setData({QStringLiteral("PRODCODBARRA"), QStringLiteral("PRODNOME"), QStringLiteral("PRODMATQUANT"),
               QStringLiteral("PRODCUSTMEDIO"), QStringLiteral("TOTAL")},
              std::move(dados));
    // Headers use bold size 9 and values plain size 9. Right alignment and money formatting are
    // added per column.
    const Style cab = Style().size(9).bold();
    const Style val = Style().size(9);
    // The title band holds a fixed heading plus the product text, trimmed and centred under it.
    r.title().height(16)
        .text(0, 0, 197, 8, QStringLiteral("Materia prima"), Style().size(14).bold().center())
        .text(0, 9, 197, 6, produto.trimmed(), Style().size(11).center());
    r.pageHeader().height(7)
        .text(0, 0, 38, 5, QStringLiteral("Código de barras"), cab)
        .text(40, 0, 70, 5, QStringLiteral("Descrição"), cab)
        .text(112, 0, 28, 5, QStringLiteral("Quant."), Style(cab).right())
        .text(142, 0, 26, 5, QStringLiteral("Vlr. Unit."), Style(cab).right())
        .text(170, 0, 27, 5, QStringLiteral("Vlr. Total"), Style(cab).right())
        .line(0, 6, 197, 6);
    r.detail().height(6)
        .field(0, 0.5, 38, 5, QStringLiteral("PRODCODBARRA"), val)
        .field(40, 0.5, 70, 5, QStringLiteral("PRODNOME"), val)
        .field(112, 0.5, 28, 5, QStringLiteral("PRODMATQUANT"), Style(val).right())
        .field(142, 0.5, 26, 5, QStringLiteral("PRODCUSTMEDIO"), Style(val).money())
        .field(170, 0.5, 27, 5, QStringLiteral("TOTAL"), Style(val).money());
    // The summary prints a line count, the quantity accumulated above, and sums of unit cost and
    // total.
    r.summary().height(8)
        .line(0, 0.5, 197, 0.5)
        .text(40, 2, 14, 5, QStringLiteral("Linhas:"), cab)
        .count(55, 2, 20, 5, Style(cab).integer().left())
        .text(112, 2, 28, 5, quantidade.toBr(4), Style(cab).right())
        .sum(142, 2, 26, 5, QStringLiteral("PRODCUSTMEDIO"), Style(cab).money())
        .sum(170, 2, 27, 5, QStringLiteral("TOTAL"), Style(cab).money());
    // The page number and page count are written as the {PAGE} and {PAGES} placeholders in the
    // footer text.
    r.pageFooter().height(6).text(97, 1, 100, 4, QStringLiteral("Página {PAGE} de {PAGES}"), Style().size(8).right());
}

// Lists the product's services in number order. cxTabSheet13Show binds :PRO.
QString ServicosSql()
{
    return QStringLiteral("Select PROCOD,SERCOD,DESCRI,TITD01,TITD02,DESC01,DESC02 From PRODUTO_SERV_EXT Where PROCOD = :PRO "
                          "Order by SERCOD");
}

// Numbers the new service inside a transaction, holding UPDLOCK and HOLDLOCK on the product's
// rows. Two workstations adding at the same moment therefore wait for each other instead of taking
// the same number. For example, existing numbers 1, 2 and 5 give 6, and a product with no services
// gets 1. With XACT_ABORT, any error rolls back the whole batch. The final SELECT returns the
// number as SER, which cxBConfirmarClick reads.
QString ServicoInserirSql()
{
    return QStringList{QStringLiteral("DECLARE @PRO INT=:PRO,@SER INT"), QStringLiteral("SET XACT_ABORT ON"), QStringLiteral("BEGIN TRAN"),
                       QStringLiteral("SELECT @SER=ISNULL(MAX(SERCOD),0)+1 FROM PRODUTO_SERV_EXT WITH (UPDLOCK, HOLDLOCK) WHERE PROCOD=@PRO"),
                       QStringLiteral("Insert into PRODUTO_SERV_EXT(PROCOD,SERCOD,DESCRI,TITD01,TITD02,DESC01,DESC02)"
                                      "Values(@PRO,@SER,:DESCRI,:TITD01,:TITD02,:DESC01,:DESC02)"),
                       QStringLiteral("COMMIT TRAN"), QStringLiteral("SELECT @SER SER")}
        .join(QLatin1Char('\n'));
}

// The service is found by product and number. Every text column is replaced by its bound
// parameter.
QString ServicoAtualizarSql()
{
    return QStringLiteral("Update PRODUTO_SERV_EXT set DESCRI=:DESCRI,TITD01=:TITD01,TITD02=:TITD02,DESC01=:DESC01,DESC02=:DESC02 "
                          "Where PROCOD=:PRO and SERCOD=:SER");
}

// Removes one service by product and number. ServicoExcluir binds both values.
QString ServicoExcluirSql() { return QStringLiteral("Delete from PRODUTO_SERV_EXT Where PROCOD=:PRO and SERCOD=:SER"); }

// --- The pages -------------------------------------------------------------------------------

QPushButton* CadProdBotao(QWidget* pai, QBoxLayout* l, const char* nome, const QString& texto)
{
    auto* b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    // Auto-default is off, so Enter typed in an editor is not taken by a button; the event filter
    // handles Enter instead.
    b->setAutoDefault(false);
    l->addWidget(b);
    return b;
}

namespace {

// A length of 0 or less leaves the QLineEdit's default maximum length in place.
QLineEdit* edicaoComposicao(QWidget* pai, const char* nome, int tamanho = 0)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    if (tamanho > 0) e->setMaxLength(tamanho);
    return e;
}

// The number is the count of decimal places the ValorEdit keeps.
ValorEdit* valor(QWidget* pai, const char* nome, int casas)
{
    auto* e = new ValorEdit(pai, casas);
    e->setObjectName(QString::fromLatin1(nome));
    return e;
}

// The order of the ten grid columns as read from ComposicaoListaSql. The code relies on these
// positions: 3 is quantity, 4 unit cost, 5 total, 6 loss, 8 sector name and 9 application.
const char* const kColunas[] = {"PRODCODBARRA", "PRODNOME", "UNIDADE", "PRODMATQUANT", "PRODCUSTMEDIO", "TOTAL",
                                "PERCENT_PERCAMAT", "participacao", "SETORNOME", "DESAPL"};

}  // namespace

// Parented to the form, so Qt deletes this object with it. The constructor builds the composition
// page on cxTabSheet7 and the services page on cxTabSheet13.
CadProdComposicao::CadProdComposicao(TFCadProd* form) : QObject(form), f_(form)
{
    setObjectName(QStringLiteral("CadProdComposicao"));
    // Composition
    QWidget* aba = f_->cxTabSheet7;
    auto* v = new QVBoxLayout(aba);
    auto* barra = new QHBoxLayout;
    SBIncMatPri = CadProdBotao(aba, barra, "SBIncMatPri", QStringLiteral("Incluir"));
    SBAltMatPri = CadProdBotao(aba, barra, "SBAltMatPri", QStringLiteral("Alterar"));
    SBExcMatPri = CadProdBotao(aba, barra, "SBExcMatPri", QStringLiteral("Excluir"));
    SBAntMatPri = CadProdBotao(aba, barra, "SBAntMatPri", QStringLiteral("Anterior"));
    SBProxMatPri = CadProdBotao(aba, barra, "SBProxMatPri", QStringLiteral("Proximo"));
    SBAtualSub = CadProdBotao(aba, barra, "SBAtualSub", QStringLiteral("Baixa Materia Prima do Subgrupo"));
    SBGravMatPri = CadProdBotao(aba, barra, "SBGravMatPri", QStringLiteral("Confirmar"));
    SBCancMatPri = CadProdBotao(aba, barra, "SBCancMatPri", QStringLiteral("Cancelar"));
    barra->addStretch();
    SpeedButton3 = CadProdBotao(aba, barra, "SpeedButton3", QStringLiteral("Imprimir"));
    v->addLayout(barra);
    Editores = new QWidget(aba);
    Editores->setObjectName(QStringLiteral("EditoresMatPri"));
    auto* g = new QGridLayout(Editores);
    Edit32 = edicaoComposicao(Editores, "Edit32", 16);
    ENomProd = edicaoComposicao(Editores, "ENomProd");
    Edit33 = edicaoComposicao(Editores, "Edit33", 4);
    // Quantity keeps 6 places; unit cost and total keep 2.
    Edit34 = valor(Editores, "Edit34", 6);
    Edit35 = valor(Editores, "Edit35", 2);
    Edit36 = valor(Editores, "Edit36", 2);
    // The total is derived by ComposicaoTotalMostrar and is never typed.
    Edit36->setReadOnly(true);
    ComboBox9 = new QComboBox(Editores);
    ComboBox9->setObjectName(QStringLiteral("ComboBox9"));
    // Editable with NoInsert: the operator can type a sector name, but the text never becomes a
    // new item. SBGravMatPriClick and the focus-out check both match it against the list.
    ComboBox9->setEditable(true);
    ComboBox9->setInsertPolicy(QComboBox::NoInsert);
    cxLookupComboBox6 = new QComboBox(Editores);
    cxLookupComboBox6->setObjectName(QStringLiteral("cxLookupComboBox6"));
    cxLookupComboBox6->setEditable(true);
    cxLookupComboBox6->setInsertPolicy(QComboBox::NoInsert);
    // The loss percent keeps 3 places. The loss cost next to it is read-only and computed.
    cxCurrencyEdit20 = valor(Editores, "cxCurrencyEdit20", 3);
    cxCurrencyEdit21 = valor(Editores, "cxCurrencyEdit21", 2);
    cxCurrencyEdit21->setReadOnly(true);
    const std::pair<const char*, QWidget*> campos[] = {
        {"Código", Edit32},        {"Nome", ENomProd},          {"Unidade", Edit33},     {"Quant.", Edit34},
        {"Vlr. Unit.", Edit35},    {"Vlr. Total", Edit36},      {"Setor", ComboBox9},    {"Aplicação", cxLookupComboBox6},
        {"Percentual Perca", cxCurrencyEdit20}, {"Custo perca", cxCurrencyEdit21}};
    // Fields are laid out five per row, each label above its field. For example, i = 7
    // ("Aplicação") puts the label in row 2 and the field in row 3, column 2.
    int i = 0;
    for (const auto& [titulo, w] : campos) {
        g->addWidget(new QLabel(QString::fromUtf8(titulo), Editores), (i / 5) * 2, i % 5);
        g->addWidget(w, (i / 5) * 2 + 1, i % 5);
        ++i;
    }
    v->addWidget(Editores);
    cxGrid13 = new Grade(aba);
    cxGrid13->setObjectName(QStringLiteral("cxGrid13"));
    IBQMatPrim = new TabelaModelo({QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Unid."), QStringLiteral("Quant"),
                                   QStringLiteral("Vlr. Unit."), QStringLiteral("Vlr. Total"), QStringLiteral("% Perca"),
                                   QStringLiteral("Participação %"), QStringLiteral("Setor"), QStringLiteral("Aplicação")},
                                  cxGrid13);
    // The display masks follow the places of the editors: 6 for quantity, 2 for money, 3 for loss,
    // and a percentage for the share.
    IBQMatPrim->definirMascara(3, QStringLiteral("#,######0.000000"));
    IBQMatPrim->definirCasas(4, 2);
    IBQMatPrim->definirCasas(5, 2);
    IBQMatPrim->definirCasas(6, 3);
    IBQMatPrim->definirMascara(7, QStringLiteral("#,###0.000%"));
    // Column 5's sum is the composition's total. After a write it is read back as text and copied
    // to the form's cost fields.
    IBQMatPrim->definirResumo(0, TabelaModelo::Resumo::Contagem);
    IBQMatPrim->definirResumo(3, TabelaModelo::Resumo::Soma);
    IBQMatPrim->definirResumo(5, TabelaModelo::Resumo::Soma);
    cxGrid13->definirModelo(IBQMatPrim);
    cxGrid13->definirTextoVazio(QStringLiteral("Nenhuma materia prima informa"));
    v->addWidget(cxGrid13, 1);
    // DBGrid8 serves as the drop-down for the name search. It stays hidden until a search returns
    // rows.
    DBGrid8 = new Grade(aba);
    DBGrid8->setObjectName(QStringLiteral("DBGrid8"));
    ADOSPProd = new TabelaModelo({QStringLiteral("Código"), QStringLiteral("Descrição")}, DBGrid8);
    DBGrid8->definirModelo(ADOSPProd);
    DBGrid8->hide();

    // Incluir and Alterar both open the editors. The flag tells LinhaIniciar whether the code and
    // name may be typed.
    connect(SBIncMatPri, &QPushButton::clicked, this, ui::guardado([this] { LinhaIniciar(true); }));
    connect(SBAltMatPri, &QPushButton::clicked, this, ui::guardado([this] { LinhaIniciar(false); }));
    connect(SBExcMatPri, &QPushButton::clicked, this, ui::guardado([this] { SBExcMatPriClick(); }));
    connect(SBAtualSub, &QPushButton::clicked, this, ui::guardado([this] { SBAtualSubClick(); }));
    connect(SBGravMatPri, &QPushButton::clicked, this, ui::guardado([this] { SBGravMatPriClick(); }));
    connect(SBCancMatPri, &QPushButton::clicked, this, ui::guardado([this] { SBCancMatPriClick(); }));
    connect(SpeedButton3, &QPushButton::clicked, this, ui::guardado([this] { SpeedButton3Click(); }));
    // Previous and Next simply move the grid's current row by one.
    connect(SBAntMatPri, &QPushButton::clicked, this, [this] { cxGrid13->linhaDefinir(cxGrid13->linhaAtual() - 1); });
    connect(SBProxMatPri, &QPushButton::clicked, this, [this] { cxGrid13->linhaDefinir(cxGrid13->linhaAtual() + 1); });
    // Every change of the current row refills the editors.
    connect(cxGrid13, &Grade::linhaMudou, this, ui::guardado([this](int l) { EditoresMostrar(l); }));
    // textEdited fires only for typing, not for setText, so filling the name from a lookup never
    // starts a search. buscaLigada_ limits searching to while the name field has focus.
    connect(ENomProd, &QLineEdit::textEdited, this, ui::guardado([this] {
                if (buscaLigada_) MateriaPrimaBuscar();
            }));
    // The filter watches the editors and the drop-down's table, for the key and focus handling in
    // eventFilter.
    for (QObject* o : std::initializer_list<QObject*>{Edit32, ENomProd, Edit34, cxCurrencyEdit20, ComboBox9, cxLookupComboBox6,
                                                      DBGrid8->tabela(), Edit33, Edit35, Edit36})
        o->installEventFilter(this);
    // The editable combos' inner line edits receive the key events themselves, so they are
    // filtered too.
    if (ComboBox9->lineEdit()) ComboBox9->lineEdit()->installEventFilter(this);
    if (cxLookupComboBox6->lineEdit()) cxLookupComboBox6->lineEdit()->installEventFilter(this);
    // The page starts in browsing mode.
    editando(false);

    // Services
    QWidget* sa = f_->cxTabSheet13;
    auto* sv = new QVBoxLayout(sa);
    auto* sb = new QHBoxLayout;
    dxBarButton1 = CadProdBotao(sa, sb, "dxBarButton1", QStringLiteral("Incluir"));
    dxBarButton2 = CadProdBotao(sa, sb, "dxBarButton2", QStringLiteral("Alterar"));
    dxBarButton3 = CadProdBotao(sa, sb, "dxBarButton3", QStringLiteral("Excluir"));
    dxBarButtonAnterior = CadProdBotao(sa, sb, "dxBarButtonAnterior", QStringLiteral("Anterior"));
    dxBarButtonProximo = CadProdBotao(sa, sb, "dxBarButtonProximo", QStringLiteral("Proximo"));
    cxBConfirmar = CadProdBotao(sa, sb, "cxBConfirmar", QStringLiteral("Confirmar"));
    cxBCancelar = CadProdBotao(sa, sb, "cxBCancelar", QStringLiteral("Cancelar"));
    sb->addStretch();
    sv->addLayout(sb);
    auto* sf = new QFormLayout;
    // The maximum lengths passed here cap what each service field accepts.
    ServDESCRI = edicaoComposicao(sa, "DESCRI", 70);
    ServTITD01 = edicaoComposicao(sa, "TITD01", 30);
    ServTITD02 = edicaoComposicao(sa, "TITD02", 30);
    ServDESC01 = edicaoComposicao(sa, "DESC01", 50);
    ServDESC02 = edicaoComposicao(sa, "DESC02", 50);
    sf->addRow(QStringLiteral("Descrição do Serviço"), ServDESCRI);
    sf->addRow(QStringLiteral("Titulo 1"), ServTITD01);
    sf->addRow(QStringLiteral("Descrição 1"), ServDESC01);
    sf->addRow(QStringLiteral("Titulo 2"), ServTITD02);
    sf->addRow(QStringLiteral("Descrição 2"), ServDESC02);
    sv->addLayout(sf);
    cxGrid1 = new Grade(sa);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    // The grid's column order differs from the form's order, because titles and descriptions are
    // interleaved on the form. The handler below maps fields to columns by this grid order.
    ADOQServExtr = new TabelaModelo({QStringLiteral("Descrição do Serviço"), QStringLiteral("Titulo 1"), QStringLiteral("Titulo 2"),
                                     QStringLiteral("Descrição 1"), QStringLiteral("Descrição 2")},
                                    cxGrid1);
    cxGrid1->definirModelo(ADOQServExtr);
    sv->addWidget(cxGrid1, 1);
    connect(dxBarButton1, &QPushButton::clicked, this, ui::guardado([this] { ServicoIniciar(true); }));
    connect(dxBarButton2, &QPushButton::clicked, this, ui::guardado([this] { ServicoIniciar(false); }));
    connect(dxBarButton3, &QPushButton::clicked, this, ui::guardado([this] { ServicoExcluir(); }));
    connect(dxBarButtonAnterior, &QPushButton::clicked, this, [this] { cxGrid1->linhaDefinir(cxGrid1->linhaAtual() - 1); });
    connect(dxBarButtonProximo, &QPushButton::clicked, this, [this] { cxGrid1->linhaDefinir(cxGrid1->linhaAtual() + 1); });
    connect(cxBConfirmar, &QPushButton::clicked, this, ui::guardado([this] { cxBConfirmarClick(); }));
    connect(cxBCancelar, &QPushButton::clicked, this, ui::guardado([this] { cxBCancelarClick(); }));
    // Copies the current service row into the five fields, in grid column order. An empty
    // selection (-1) clears them.
    connect(cxGrid1, &Grade::linhaMudou, this, [this](int l) {
        if (!cxGrid1->isEnabled()) return;   // a row being typed keeps its fields
        const QLineEdit* campos[] = {ServDESCRI, ServTITD01, ServTITD02, ServDESC01, ServDESC02};
        for (int c = 0; c < 5; ++c)
            const_cast<QLineEdit*>(campos[c])->setText(l < 0 ? QString() : ADOQServExtr->valor(l, c).toString().trimmed());
    });
    // The services page also starts in browsing mode.
    servicoEditando(false);
}

// --- Composition -----------------------------------------------------------------------------

void CadProdComposicao::editando(bool sim)
{
    // While editing, navigation and the buttons that start a new edit are disabled. The grid is
    // disabled as well, so the operator cannot move to another row and have EditoresMostrar
    // overwrite the typed values.
    for (QPushButton* b : {SBIncMatPri, SBAltMatPri, SBExcMatPri, SBAntMatPri, SBProxMatPri, SBAtualSub}) b->setEnabled(!sim);
    Editores->setEnabled(sim);
    cxGrid13->setEnabled(!sim);
    SBGravMatPri->setVisible(sim);
    SBCancMatPri->setVisible(sim);
}

// The sector and application lists are read only once, until listasLidas_ is cleared (eventFilter
// does this after a new application is registered). The composition itself is re-read on every
// show.
void CadProdComposicao::cxTabSheet7Show()
{
    if (!listasLidas_) {
        SqlQuery s(&f_->ADOCTabelas);
        s.setText(SetoresSql());
        s.open();
        ComboBox9->clear();
        for (s.first(); !s.eof(); s.next())
            ComboBox9->addItem(s.field(QStringLiteral("SETORNOME")).asTrimmed(), s.field(QStringLiteral("SETOR")).asInt());
        SqlQuery a(&f_->ADOCTabelas);
        a.setText(AplicacoesSql());
        a.open();
        cxLookupComboBox6->clear();
        for (a.first(); !a.eof(); a.next())
            cxLookupComboBox6->addItem(a.field(QStringLiteral("DESAPL")).asTrimmed(), a.field(QStringLiteral("CODAPL")).asInt());
        // No sector or application is selected until a row is shown.
        ComboBox9->setCurrentIndex(-1);
        cxLookupComboBox6->setCurrentIndex(-1);
        listasLidas_ = true;
    }
    ComposicaoAbrir();
    // An empty composition takes the subgroup's template, when there is one to take.
    const QString grupo = f_->Codigos[CadProdListaTipo::Grupo].codigo, sub = f_->Codigos[CadProdListaTipo::Subgrupo].codigo;
    // SBAtualSubClick returns early when the form is in similar mode, so this automatic take does
    // nothing there.
    if (IBQMatPrim->rowCount() == 0 && CodigoNumero(grupo) > 0 && CodigoNumero(sub) > 0) SBAtualSubClick();
}

// Reads the composition and loads the ten visible columns, with SETOR and APLMAT appended after
// them. It then selects the row whose material equals materia, or the first row when no material
// matches or materia is negative. An empty list clears the editors.
void CadProdComposicao::ComposicaoAbrir(qint64 materia)
{
    SqlQuery q(&f_->ADOCTabelas);
    q.setText(ComposicaoListaSql());
    q.setParam(QStringLiteral("PRO"), CadProd.CadProdProduto);
    q.open();
    ResultSet rs = q.takeResult();
    QVector<int> origem;
    for (const char* c : kColunas) origem << rs.indice(QString::fromLatin1(c));
    // colunaMateria_ indexes the raw result. origemValor reads PRODMAT through it, although
    // PRODMAT has no visible column.
    colunaMateria_ = rs.indice(QStringLiteral("PRODMAT"));
    for (const char* c : {"SETOR", "APLMAT"}) origem << rs.indice(QString::fromLatin1(c));
    // A material's sector is read once: later reads do not stand for what this tab read.
    if (const int m = rs.indice(QStringLiteral("PRODMAT")), setor = rs.indice(QStringLiteral("SETORMAT")); m >= 0 && setor >= 0)
        for (const QVariantList& l : rs.linhas) SetoresLidos.try_emplace(l.value(m).toLongLong(), l.value(setor).toLongLong());
    IBQMatPrim->carregar(std::move(rs.linhas), origem);
    int linha = IBQMatPrim->rowCount() > 0 ? 0 : -1;
    // A material appears at most once per product, because the row is keyed by the pair; the match
    // found is the only one.
    for (int i = 0; materia >= 0 && i < IBQMatPrim->rowCount(); ++i)
        if (IBQMatPrim->origemValor(i, colunaMateria_).toLongLong() == materia) linha = i;
    if (linha >= 0) cxGrid13->linhaDefinir(linha);
    EditoresMostrar(linha);
}

// Prints the rows as the grid holds them: code, name, quantity, unit cost and total. The product
// description from cxTextEdit5 is the subtitle.
void CadProdComposicao::SpeedButton3Click()
{
    std::vector<MateriaPrimaImpressa> linhas;
    for (int i = 0; i < IBQMatPrim->rowCount(); ++i)
        linhas.push_back({IBQMatPrim->valor(i, 0).toString().trimmed(), IBQMatPrim->valor(i, 1).toString().trimmed(),
                          Money::fromVariant(IBQMatPrim->valor(i, 3)), Money::fromVariant(IBQMatPrim->valor(i, 4)),
                          Money::fromVariant(IBQMatPrim->valor(i, 5))});
    report::Report r;
    MateriaPrimaRelatorioMontar(r, f_->cxTextEdit5->text(), linhas);
    RelatorioSaidaMostrar(r, f_, QString());
}

void CadProdComposicao::EditoresMostrar(int linha)
{
    // A row out of range (including -1) clears every editor and sets MateriaPrima to 0.
    const bool tem = linha >= 0 && linha < IBQMatPrim->rowCount();
    auto texto = [&](int c) { return tem ? IBQMatPrim->valor(linha, c).toString().trimmed() : QString(); };
    auto dinheiro = [&](ValorEdit* e, int c) {
        if (tem) e->definirValor(Money::fromVariant(IBQMatPrim->valor(linha, c)));
        else e->clear();
    };
    Edit32->setText(texto(0));
    ENomProd->setText(texto(1));
    Edit33->setText(texto(2));
    dinheiro(Edit34, 3);
    dinheiro(Edit35, 4);
    dinheiro(Edit36, 5);
    dinheiro(cxCurrencyEdit20, 6);
    // The sector and application are selected by their visible text, then that text is written
    // back in. A name missing from the list, such as an inactive application, is therefore still
    // shown.
    ComboBox9->setCurrentIndex(tem ? ComboBox9->findText(texto(8)) : -1);
    ComboBox9->setEditText(texto(8));
    cxLookupComboBox6->setCurrentIndex(tem ? cxLookupComboBox6->findText(texto(9)) : -1);
    cxLookupComboBox6->setEditText(texto(9));
    // MateriaPrima comes from the hidden PRODMAT of the row. Every later write or delete of this
    // row is keyed by it.
    MateriaPrima = tem ? IBQMatPrim->origemValor(linha, colunaMateria_).toLongLong() : 0;
}

void CadProdComposicao::LinhaIniciar(bool nova)
{
    // A change needs at least one row; a new row does not.
    if (!nova && IBQMatPrim->rowCount() == 0) return;
    editando(true);
    NovaLinha = nova;
    // Code and name are the row's key, so they can be typed only for a new row.
    Edit32->setEnabled(nova);
    ENomProd->setEnabled(nova);
    if (nova) {
        // With MateriaPrima at 0, Confirmar looks the typed code up before writing.
        MateriaPrima = 0;
        for (QLineEdit* e : std::initializer_list<QLineEdit*>{Edit32, ENomProd, Edit33, Edit34, Edit35, Edit36}) e->clear();
        FocoDefinir(Edit32);
    } else {
        // For a change, the material is read from the current row. Focus goes straight to the
        // quantity.
        MateriaPrima = IBQMatPrim->origemValor(cxGrid13->linhaAtual(), colunaMateria_).toLongLong();
        FocoDefinir(Edit34);
    }
}

void CadProdComposicao::ComposicaoProdutoObter()
{
    // Looks the material up by the typed barcode. A miss resets MateriaPrima to 0, which stops
    // SBGravMatPriClick at its second check.
    SqlQuery& q = DM1->Abrir(MateriaPrimaSql(Edit32->text().trimmed(), CadProd.CadProdProduto));
    if (q.isEmpty()) {
        q.close();
        MateriaPrima = 0;
        ui::Erro(QStringLiteral("Erro: Produto Não Cadastrado!"));
        FocoDefinir(Edit32);
        return;
    }
    // A hit fills name, unit, average cost and loss percent from the material.
    ENomProd->setText(q.field(QStringLiteral("PRODNOME")).asTrimmed());
    Edit33->setText(q.field(QStringLiteral("PRODUNDVEND")).asTrimmed());
    MateriaPrima = q.field(QStringLiteral("PRODUTO")).asInt();
    Edit35->definirValor(q.field(QStringLiteral("PRODCUSTMEDIO")).asMoney());
    cxCurrencyEdit20->definirValor(q.field(QStringLiteral("PERCENT_PERCA")).asMoney());
    // The sector read here is recorded only when none is recorded yet. The sector a pending write
    // already carries therefore stays the one compared.
    SetoresLidos.try_emplace(MateriaPrima, q.field(QStringLiteral("SETOR")).asInt());
    // The sector is found by its id. If that id is not in the list, both index and text are
    // cleared, so the operator has to choose one.
    const int setor = ComboBox9->findData(int(q.field(QStringLiteral("SETOR")).asInt()));
    // All fields are read before the shared query is closed.
    q.close();
    ComboBox9->setCurrentIndex(setor);
    if (setor < 0) ComboBox9->setEditText(QString());
    ComposicaoTotalMostrar();
}

// Runs after a write was refused because the material's sector changed. It re-reads that sector
// and records it with plain assignment, replacing the old value, so the next Confirmar compares
// against what the server now holds. If the code no longer resolves to this material, the record
// is dropped, and the next write compares against 0 through try_emplace.
void CadProdComposicao::setorMateriaLer(qint64 materia)
{
    SqlQuery& q = DM1->Abrir(MateriaPrimaSql(Edit32->text().trimmed(), CadProd.CadProdProduto));
    if (q.isEmpty() || q.field(QStringLiteral("PRODUTO")).asInt() != materia) {
        q.close();
        SetoresLidos.erase(materia);
        return;
    }
    const qint64 setor = q.field(QStringLiteral("SETOR")).asInt();
    q.close();
    SetoresLidos[materia] = setor;
    const int i = ComboBox9->findData(int(setor));
    ComboBox9->setCurrentIndex(i);
    if (i < 0) ComboBox9->setEditText(QString());
}

void CadProdComposicao::ComposicaoTotalMostrar()
{
    // Argument order is unit cost, quantity, loss percent.
    const ComposicaoTotal t = ComposicaoTotalCalcular(Edit35->valor(), Edit34->valor(), cxCurrencyEdit20->valor());
    cxCurrencyEdit21->definirValor(t.custoPerca);
    Edit36->definirValor(t.total);
}

// Runs the name search through the SP_PESQUISAS_CADASTROS stored procedure, which receives the
// whole SELECT as one VarChar of up to 7000 characters. Barcode and name are loaded into the
// drop-down's model. No rows hides the drop-down.
void ProdutoBuscar(SqlConnection& c, QLineEdit* nome, qint64 produto, TabelaModelo* m, Grade* grade, QWidget* base, int abaixo)
{
    StoredProc sp(&c, QStringLiteral("SP_PESQUISAS_CADASTROS;1"));
    sp.retorno().entrada(QStringLiteral("SQL"), ParamTipo::VarChar, 7000);
    sp.set(QStringLiteral("SQL"), MateriaPrimaBuscaSql(nome->text(), produto));
    sp.abrir();
    ResultSet rs = sp.resultado().takeResult();
    QVector<int> origem;
    for (const char* col : {"PRODCODBARRA", "PRODNOME"}) origem << rs.indice(QString::fromLatin1(col));
    m->carregar(std::move(rs.linhas), origem);
    if (m->rowCount() == 0) {
        grade->hide();
        return;
    }
    // Below the name, as a list that drops from it.
    const QPoint p = nome->mapTo(base, QPoint(1, abaixo));
    grade->setGeometry(p.x(), p.y(), std::max(nome->width(), 300), 160);
    grade->raise();
    grade->show();
    grade->linhaDefinir(0);
}

void CadProdComposicao::MateriaPrimaBuscar()
{
    // Searches on the form's search connection, excluding the product itself, and places the
    // drop-down 48 below the top of the name field on the composition tab.
    ProdutoBuscar(f_->ADOCPesquisas, ENomProd, CadProd.CadProdProduto, ADOSPProd, DBGrid8, f_->cxTabSheet7, 48);
}

// Copies the chosen barcode and name, closes the drop-down and stops searching. The full barcode
// lookup then fills unit, cost, loss and sector, and focus moves on to the unit.
void CadProdComposicao::MateriaPrimaEscolher()
{
    const int l = DBGrid8->linhaAtual();
    if (l < 0 || l >= ADOSPProd->rowCount()) return;
    Edit32->setText(ADOSPProd->valor(l, 0).toString().trimmed());
    ENomProd->setText(ADOSPProd->valor(l, 1).toString().trimmed());
    DBGrid8->hide();
    buscaLigada_ = false;
    ComposicaoProdutoObter();
    FocoDefinir(Edit33);
}

void CadProdComposicao::SBGravMatPriClick()
{
    // Shows the message and focuses the field at fault. `return falhar(...)` simply ends the
    // click.
    auto falhar = [](const QString& m, QWidget* w) {
        ui::Erro(m);
        FocoDefinir(w);
    };
    if (Edit32->text().trimmed().isEmpty()) return falhar(QStringLiteral("Erro: A Materia Prima deve ser Informado!"), Edit32);
    if (Edit34->vazio()) return falhar(QStringLiteral("Erro: A quantidade de Materia Prima deve ser Informado!"), Edit34);
    // The sector text has to match a list item. With MatchFixedString the match ignores case, so
    // "usinagem" finds "USINAGEM".
    const int setor = ComboBox9->findText(ComboBox9->currentText().trimmed(), Qt::MatchFixedString);
    if (ComboBox9->currentText().trimmed().isEmpty() || setor < 0)
        return falhar(QStringLiteral("Erro: O Setor deve ser Informado!"), ComboBox9);
    // A code typed and not yet looked up is looked up now.
    if (NovaLinha && MateriaPrima == 0) {
        ComposicaoProdutoObter();
        // A code that is not found stops the write, and the lookup has already shown its error.
        if (MateriaPrima == 0) return;
    }
    ComposicaoLinha l;
    l.materia = MateriaPrima;
    l.produto = CadProd.CadProdProduto;
    // The sector id is the matched item's data, not the text that was typed.
    l.setor = ComboBox9->itemData(setor).toLongLong();
    const int apl = cxLookupComboBox6->findText(cxLookupComboBox6->currentText().trimmed(), Qt::MatchFixedString);
    // The application is optional. Text that matches no item leaves aplicacao empty, and it is
    // written as null.
    if (!cxLookupComboBox6->currentText().trimmed().isEmpty() && apl >= 0) l.aplicacao = cxLookupComboBox6->itemData(apl).toLongLong();
    l.unidade = Edit33->text();
    l.quantidade = Edit34->valor();
    l.perca = cxCurrencyEdit20->valor();
    // The line's key is the product and its material: a write whose answer was
    // lost is read back by every column it sets, an earlier one still unknown
    // stands for this one only when it sent the same.
    const QString registro = Db::Registro(QStringLiteral("produto.composicao"), {l.produto, l.materia});
    const Db::Linha linha{QStringLiteral("MATPRIM_PROD"),
                          {{QStringLiteral("PRODUTO"), l.produto}, {QStringLiteral("PRODMAT"), l.materia}},
                          {{QStringLiteral("PRODMATQUANT"), QVariant::fromValue(l.quantidade)},
                           {QStringLiteral("UNIDADE"), l.unidade.trimmed()},
                           {QStringLiteral("SETOR"), l.setor},
                           {QStringLiteral("APLMAT"), l.aplicacao ? QVariant(*l.aplicacao) : QVariant()},
                           {QStringLiteral("PERCENT_PERCAMAT"), QVariant::fromValue(l.perca)}},
                          {{QStringLiteral("PRODMATQUANT"), 6}, {QStringLiteral("PERCENT_PERCAMAT"), 3}}};
    // An earlier write of this line still unknown is settled first (the same
    // change sent again is left to its own kept outcome): an insert found there
    // makes this one a change of it, and the sector it set is the one this tab
    // read, never taken for another workstation's.
    bool nova = NovaLinha;
    // What was sent, plus TIPO, so an insert and a change carrying the same values are told apart.
    auto enviadoDe = [&linha](bool n) {
        QVariantMap e = linha.enviado;
        e.insert(QStringLiteral("TIPO"), n ? QStringLiteral("incluir") : QStringLiteral("alterar"));
        return e;
    };
    // Settles a pending write of this row when the row is new, or when the pending write sent
    // something other than this change. A pending write identical to this change is left alone.
    if (const auto p = Db::PendenteLer(registro); p && (nova || p->enviado != enviadoDe(nova)))
        if (const auto a = Db::Acertar(registro); a && a->gravada && a->enviado.contains(QStringLiteral("SETOR"))) {
            SetoresLidos[l.materia] = a->enviado.value(QStringLiteral("SETOR")).toLongLong();
            nova = false;
        }
    const QVariantMap enviado = enviadoDe(nova);
    // The line and the sector its raw material takes go together or not at
    // all: a line found on the server after a lost answer carries its sector,
    // and Confirmar again after a failure never finds half of it written.
    const QStringList sql{QStringLiteral("SET XACT_ABORT ON"), QStringLiteral("BEGIN TRAN"),
                          nova ? ComposicaoInserirSql(l) : ComposicaoAtualizarSql(l), MateriaSetorSql(l),
                          QStringLiteral("COMMIT TRAN")};
    // The material's sector goes only over the one this tab read: another
    // workstation's since refuses the batch whole, and the sector now on the
    // server is shown for the line; Confirmar again takes it.
    ComoLido setorLido{QStringLiteral("PRODUTO"), {{QStringLiteral("PRODUTO"), l.materia}},
                       {{QStringLiteral("SETOR"), SetoresLidos.try_emplace(l.materia, 0).first->second}}, {QStringLiteral("SETOR")}};
    // Only the refusal caused by a changed sector is handled here. Any other DbError propagates to
    // the caller.
    try {
        ProdutoLinhaGravar(
            registro, nova ? QString::fromUtf8("a linha da composição") : QString::fromUtf8("a alteração da linha da composição"),
            Db::Envio{enviado, QStringLiteral("matéria prima ") + Edit32->text().trimmed(), {}},
            [&] {
                // The sector check wraps the batch's execution, so the row and the material's
                // sector are written only if the sector is still the one this tab read.
                return ComoLidoEscrever({setorLido}, [&] {
                    DM1->Executar(sql);
                    return QVariant();
                });
            },
            Db::ConferirLinhaAcima(linha));
    } catch (const DbError& e) {
        // On refusal, setorMateriaLer shows the server's sector. The editors stay open for the
        // operator to confirm again.
        if (!ComoLidoAlterado(e)) throw;
        setorMateriaLer(l.materia);
        ui::Informar(ComoLidoMensagem(QString::fromUtf8("O setor da matéria prima")));
        return;
    }
    // After success, the sector just written is the one this tab knows for the material.
    SetoresLidos[l.materia] = l.setor;
    // Reloads and re-selects the row just written.
    ComposicaoAbrir(l.materia);
    // The composition's total is the product's cost.
    const Money total = Money::fromString(IBQMatPrim->resumoTexto(5));
    // The composition total is copied to all three cost fields of the main form.
    for (ValorEdit* e : {f_->cxCurrencyEdit27, f_->cxCurrencyEdit28, f_->cxCurrencyEdit29}) e->definirValor(total);
    // After a new row, a blank one is started so the next material can be typed straight away.
    if (NovaLinha) LinhaIniciar(true);
}

// Deletes the current row after confirmation. The row is keyed by product and material, as it is
// when written.
void CadProdComposicao::SBExcMatPriClick()
{
    const int linha = cxGrid13->linhaAtual();
    if (IBQMatPrim->rowCount() == 0 || linha < 0) return;
    if (!ui::Confirmar(QStringLiteral("Deseja Excluir esta materia prima?"))) return;
    const qint64 materia = IBQMatPrim->origemValor(linha, colunaMateria_).toLongLong();
    const qint64 produto = CadProd.CadProdProduto;
    Db::Linha excluida{QStringLiteral("MATPRIM_PROD"), {{QStringLiteral("PRODUTO"), produto}, {QStringLiteral("PRODMAT"), materia}}, {}};
    excluida.exclusao = true;
    // An earlier write of the line still unknown is settled (and told) before
    // it goes; a lost answer is read back by the line being gone.
    ProdutoLinhaGravar(Db::Registro(QStringLiteral("produto.composicao"), {produto, materia}),
                       QString::fromUtf8("a exclusão da linha da composição"),
                       Db::Envio{{{QStringLiteral("TIPO"), QStringLiteral("excluir")}},
                                 QStringLiteral("matéria prima ") + IBQMatPrim->valor(linha, 0).toString().trimmed(), {}},
                       [&] {
                           DM1->Executar(ComposicaoExcluirSql(materia, produto));
                           return QVariant();
                       },
                       Db::ConferirLinhaAcima(excluida));
    // The neighbour is chosen from the old model before reloading: the next row, else the previous
    // one, else none. For example, with 3 rows, deleting row 2 selects the row that was 1, and
    // deleting row 0 selects the row that was 1.
    const int n = IBQMatPrim->rowCount();
    const int proxima = n <= 1 ? -1 : (linha + 1 < n ? linha + 1 : linha - 1);
    ComposicaoAbrir(proxima >= 0 ? IBQMatPrim->origemValor(proxima, colunaMateria_).toLongLong() : -1);
}

// Discards whatever was typed: leaves editing, closes the drop-down and re-shows the current row.
void CadProdComposicao::SBCancMatPriClick()
{
    editando(false);
    DBGrid8->hide();
    EditoresMostrar(cxGrid13->linhaAtual());
}

void CadProdComposicao::SBAtualSubClick()
{
    // In similar mode, nothing is taken and nothing is said.
    if (f_->Parametros.similar) return;
    const qint64 grupo = CodigoNumero(f_->Codigos[CadProdListaTipo::Grupo].codigo);
    const qint64 sub = CodigoNumero(f_->Codigos[CadProdListaTipo::Subgrupo].codigo);
    // Group and subgroup must both be numbers above 0. The group is reported first, and the
    // operator is taken to the first tab, to the field that is missing.
    if (grupo <= 0 || sub <= 0) {
        ui::Erro(grupo <= 0 ? QStringLiteral("O Grupo deve ser Informado!") : QStringLiteral("O Subgrupo deve ser Informado!"));
        f_->cxPageControl1->setCurrentWidget(f_->cxTabSheet1);
        FocoDefinir(grupo <= 0 ? static_cast<QWidget*>(f_->cxComboBox4) : f_->cxComboBox5);
        return;
    }
    // The template adds only what the product lacks, so taking it again is safe;
    // a failure is told and the list shows what the server holds.
    try {
        const qint64 produto = CadProd.CadProdProduto;
        const QString registro = Db::Registro(QStringLiteral("produto.composicao.modelo"), {produto});
        // An earlier one kept unknown is settled and told; this one is sent all the same.
        if (Db::HaPendente(registro)) Db::Acertar(registro);
        // The write's key is the product alone. Group and subgroup are recorded as what was sent.
        Db::Gravar(registro, QString::fromUtf8("o modelo de matéria prima do subgrupo"),
                   Db::Envio{{{QStringLiteral("GRUPO"), grupo}, {QStringLiteral("SUBGRUPO"), sub}}, QStringLiteral("produto %1").arg(produto), {}},
                   [&] {
                       DM1->Executar(ComposicaoModeloSql(produto, grupo, sub));
                       return QVariant();
                   },
                   Db::Leitura{});
    } catch (const DbError& e) {
        // e.incerto() separates an outcome that is unknown from a write that surely failed. The
        // server's message is appended either way.
        ui::Erro((e.incerto() ? QString::fromUtf8("Não se sabe se o modelo de matéria prima do subgrupo foi gravado")
                              : QString::fromUtf8("O modelo de matéria prima do subgrupo não foi gravado")) +
                 QString::fromUtf8(". Use \"Baixa Materia Prima do Subgrupo\" para tentar de novo.\n") + e.mensagem());
    }
    // Reloads whether the write succeeded or failed.
    ComposicaoAbrir();
}

bool CadProdComposicao::eventFilter(QObject* o, QEvent* e)
{
    // Enter in the drop-down, or in the name field while the drop-down is visible, chooses the
    // current result. Down arrow moves from the name field into the drop-down.
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
        if (o == DBGrid8->tabela() && enter) {
            ui::Protegido([this] { MateriaPrimaEscolher(); });
            return true;
        }
        if (o == ENomProd && enter && DBGrid8->isVisible()) {
            ui::Protegido([this] { MateriaPrimaEscolher(); });
            return true;
        }
        if (o == ENomProd && k == Qt::Key_Down && DBGrid8->isVisible()) {
            DBGrid8->tabela()->setFocus();
            return true;
        }
        // Key handling for the open editors: F4 cancels, and Enter in the sector combo confirms.
        if (Editores->isEnabled() && (o == Edit32 || o == Edit33 || o == Edit34 || o == Edit35 || o == Edit36 || o == ComboBox9 ||
                                      o == ComboBox9->lineEdit())) {
            if (k == Qt::Key_F4) {
                ui::Protegido([this] { SBCancMatPriClick(); });
                return true;
            }
            if (enter && (o == ComboBox9 || o == ComboBox9->lineEdit())) {
                ui::Protegido([this] { SBGravMatPriClick(); });
                return true;
            }
        }
        // Enter in the application combo opens the general register on its "APL" table. A new
        // application there becomes selectable at once.
        if (enter && (o == cxLookupComboBox6 || o == cxLookupComboBox6->lineEdit())) {
            ui::Protegido([this] {
                CadGeralReiniciar();
                CadGeral.CadGeralTabela = QStringLiteral("APL");
                {
                    // The dialog exists only inside this block. Its outcome is read afterwards
                    // from CadGeral.
                    TFCadGeral d(f_);
                    ui::ModalExecutar(d);
                    d.hide();
                }
                if (!CadGeral.CadGeralGravado) return;
                // Clearing listasLidas_ makes cxTabSheet7Show re-read both lists. The sector text
                // is saved before that call and restored after it.
                listasLidas_ = false;
                const QString sem = ComboBox9->currentText();
                cxTabSheet7Show();
                ComboBox9->setEditText(sem);
                // Selects the newly registered application by its code, the item data.
                cxLookupComboBox6->setCurrentIndex(cxLookupComboBox6->findData(CadGeral.CadGeralCodigo));
            });
            return true;
        }
    }
    // Focus on the name field enables the type-ahead. Earlier results reappear if the field still
    // has text.
    if (e->type() == QEvent::FocusIn && o == ENomProd) {
        buscaLigada_ = true;
        if (!ENomProd->text().isEmpty() && ADOSPProd->rowCount() > 0) DBGrid8->show();
    }
    if (e->type() == QEvent::FocusOut && f_->isVisible() && ui::CampoDeixado(e)) {
        ui::Protegido([this, o] {
            // Leaving the code field of a new row runs the barcode lookup. Leaving the quantity or
            // loss field recomputes the totals.
            if (o == Edit32 && !Edit32->text().trimmed().isEmpty() && Editores->isEnabled() && NovaLinha) ComposicaoProdutoObter();
            else if (o == Edit34 || o == cxCurrencyEdit20) ComposicaoTotalMostrar();
            else if (o == ENomProd) {
                // Leaving the name field stops the search. The drop-down stays visible only if
                // focus went into it. A name that was emptied while the code is set falls back to
                // the lookup by code.
                buscaLigada_ = false;
                if (QApplication::focusWidget() != DBGrid8->tabela()) DBGrid8->hide();
                if (ENomProd->text().isEmpty() && !Edit32->text().trimmed().isEmpty() && NovaLinha) ComposicaoProdutoObter();
            } else if (o == DBGrid8->tabela()) DBGrid8->hide();
            else if ((o == ComboBox9 || o == ComboBox9->lineEdit()) && !ComboBox9->currentText().trimmed().isEmpty() &&
                     ComboBox9->findText(ComboBox9->currentText().trimmed(), Qt::MatchFixedString) < 0) {
                ui::Erro(QStringLiteral("Erro: O Setor não está cadastrado!"));
                FocoDefinir(ComboBox9);
            }
        });
    }
    // Events not consumed above continue to their target.
    return QObject::eventFilter(o, e);
}

// --- Services --------------------------------------------------------------------------------

void CadProdComposicao::servicoEditando(bool sim)
{
    // The fields become read-only instead of disabled. The grid is disabled, which makes its row
    // handler skip, so the typed text is kept.
    for (QPushButton* b : {dxBarButton1, dxBarButton2, dxBarButton3, dxBarButtonAnterior, dxBarButtonProximo}) b->setEnabled(!sim);
    for (QLineEdit* e : {ServDESCRI, ServTITD01, ServTITD02, ServDESC01, ServDESC02}) e->setReadOnly(!sim);
    cxBConfirmar->setVisible(sim);
    cxBCancelar->setVisible(sim);
    cxGrid1->setEnabled(!sim);
}

// Loads the services and adds SERCOD as a sixth, unlabelled column; valor(row, 5) reads a
// service's number from it.
void CadProdComposicao::cxTabSheet13Show()
{
    SqlQuery q(&f_->ADOCTabelas);
    q.setText(ServicosSql());
    q.setParam(QStringLiteral("PRO"), CadProd.CadProdProduto);
    q.open();
    ResultSet rs = q.takeResult();
    QVector<int> origem;
    for (const char* c : {"DESCRI", "TITD01", "TITD02", "DESC01", "DESC02", "SERCOD"}) origem << rs.indice(QString::fromLatin1(c));
    ADOQServExtr->carregar(std::move(rs.linhas), origem);
    // Browsing is restored before selecting row 0, so the grid is enabled and its handler fills
    // the fields.
    servicoEditando(false);
    if (ADOQServExtr->rowCount() > 0) cxGrid1->linhaDefinir(0);
    else
        for (QLineEdit* e : {ServDESCRI, ServTITD01, ServTITD02, ServDESC01, ServDESC02}) e->clear();
}

void CadProdComposicao::ServicoIniciar(bool novo)
{
    // A change needs a selected row; a new service does not.
    const int linha = cxGrid1->linhaAtual();
    if (!novo && linha < 0) return;
    // A service whose outcome is still unknown is settled before the next is
    // numbered: the list then shows what the server holds, and a new one found
    // written there is not started again (the operator looks at the list first).
    if (const std::optional<Db::Anterior> a = Db::Acertar(servicosRegistro())) {
        // The number is kept before reloading, because the reload may change the row positions.
        const qint64 antes = novo ? -1 : ADOQServExtr->valor(linha, 5).toLongLong();
        cxTabSheet13Show();
        // A pending insert found written means the new service already exists. It is shown, and no
        // new editing starts.
        if (novo && a->gravada && a->enviado.value(QStringLiteral("TIPO")) == QStringLiteral("incluir")) {
            ServicosMostrar(a->valor.toLongLong());
            return;
        }
        // For a change, the same service is found again by number. If it is gone, nothing is
        // edited.
        if (!novo) {
            int achada = -1;
            for (int i = 0; i < ADOQServExtr->rowCount(); ++i)
                if (ADOQServExtr->valor(i, 5).toLongLong() == antes) achada = i;
            if (achada < 0) return;
            cxGrid1->linhaDefinir(achada);
        }
    }
    // The row is read again, since the reload may have moved it.
    const int atual = cxGrid1->linhaAtual();
    servicoNovo_ = novo;
    if (novo) {
        // Numbered by its own batch: the number is the server's when it is written.
        servicoNumero_ = 0;
        for (QLineEdit* e : {ServDESCRI, ServTITD01, ServTITD02, ServDESC01, ServDESC02}) e->clear();
    } else
        servicoNumero_ = ADOQServExtr->valor(atual, 5).toLongLong();
    servicoEditando(true);
    FocoDefinir(ServDESCRI);
}

void CadProdComposicao::cxBConfirmarClick()
{
    // The description is the only required field.
    if (ServDESCRI->text().trimmed().isEmpty()) {
        ui::Informar(QStringLiteral("Descrição do Serviço deve ser informado!"));
        FocoDefinir(ServDESCRI);
        return;
    }
    const qint64 produto = CadProd.CadProdProduto;
    // These are the parameters bound to the insert or update. The number is added further down,
    // only for a change.
    QVariantMap p{{QStringLiteral("PRO"), produto},
                  {QStringLiteral("DESCRI"), ServDESCRI->text()},  {QStringLiteral("TITD01"), ServTITD01->text()},
                  {QStringLiteral("TITD02"), ServTITD02->text()},  {QStringLiteral("DESC01"), ServDESC01->text()},
                  {QStringLiteral("DESC02"), ServDESC02->text()}};
    // The services of a product share one record. An earlier write of the
    // record whose outcome stayed unknown is settled first: found written, the
    // new service it inserted is this editing's (its number is the one its
    // token kept), so this confirm changes it (sent again unchanged, it stands).
    QVariantMap enviado = p;
    // The sent map is compared with a pending write, so it carries TIPO and, for a change, SER.
    enviado.insert(QStringLiteral("TIPO"), servicoNovo_ ? QStringLiteral("incluir") : QStringLiteral("alterar"));
    if (!servicoNovo_) enviado.insert(QStringLiteral("SER"), servicoNumero_);
    if (const std::optional<Db::Anterior> a = Db::Acertar(servicosRegistro())) {
        if (a->gravada && servicoNovo_ && a->enviado.value(QStringLiteral("TIPO")) == QStringLiteral("incluir")) {
            servicoNovo_ = false;
            servicoNumero_ = a->valor.toLongLong();
            // The pending insert already holds exactly these values, so it is only shown.
            if (a->enviado == enviado) {
                ServicosMostrar(servicoNumero_);
                return;
            }
            enviado.insert(QStringLiteral("TIPO"), QStringLiteral("alterar"));
            enviado.insert(QStringLiteral("SER"), servicoNumero_);
        }
    }
    const bool novo = servicoNovo_;
    // The description is quoted in the text that names this write.
    const QString descricao = QStringLiteral("\"%1\"").arg(ServDESCRI->text().trimmed());
    Db::Envio envio{enviado, novo ? QString::fromUtf8("serviço ") + descricao
                                  : QString::fromUtf8("serviço %1, ").arg(servicoNumero_) + descricao, {}};
    // The number a new service got is kept with the write's token: a lost
    // answer still gives it, never a service read above a mark.
    if (novo) envio.valor = QStringLiteral("@SER");
    else p.insert(QStringLiteral("SER"), servicoNumero_);
    // A change whose answer was lost is looked for by its number and every value it sets.
    Db::Leitura leitura;
    // A new service keeps a default Leitura. Its number is known only from the batch's answer.
    if (!novo)
        leitura = Db::ConferirLinhaAcima(Db::Linha{QStringLiteral("PRODUTO_SERV_EXT"),
                                                   {{QStringLiteral("PROCOD"), produto}, {QStringLiteral("SERCOD"), servicoNumero_}},
                                                   {{QStringLiteral("DESCRI"), p.value(QStringLiteral("DESCRI"))},
                                                    {QStringLiteral("TITD01"), p.value(QStringLiteral("TITD01"))},
                                                    {QStringLiteral("TITD02"), p.value(QStringLiteral("TITD02"))},
                                                    {QStringLiteral("DESC01"), p.value(QStringLiteral("DESC01"))},
                                                    {QStringLiteral("DESC02"), p.value(QStringLiteral("DESC02"))}}});
    // numero is what the write gives back. For a new service the lambda returns SER from the
    // batch's last SELECT, or 0 when no row came back.
    const QVariant numero = ProdutoLinhaGravar(
        servicosRegistro(), novo ? QString::fromUtf8("o serviço") : QString::fromUtf8("a alteração do serviço"), envio,
        [&] {
            SqlQuery q(&DM1->ADOCExecut);
            q.setText(novo ? ServicoInserirSql() : ServicoAtualizarSql());
            // Every entry of p becomes a named parameter. The insert has no :SER, because it
            // numbers the service itself.
            for (auto i = p.begin(); i != p.end(); ++i) q.setParam(i.key(), i.value());
            if (!novo) {
                q.execSql();
                return QVariant();
            }
            q.open();
            return QVariant(q.isEmpty() ? 0 : q.field(QStringLiteral("SER")).asInt());
        },
        leitura);
    // Written: from now on this editing can only change that number.
    if (novo) servicoNumero_ = numero.toLongLong();
    // From now on this editing refers to an existing service, so a second Confirmar changes it.
    servicoNovo_ = false;
    ServicosMostrar(servicoNumero_);
}

// Reloads the services and selects the one with this number. If none matches, the first row stays
// selected.
void CadProdComposicao::ServicosMostrar(qint64 numero)
{
    cxTabSheet13Show();
    for (int i = 0; i < ADOQServExtr->rowCount(); ++i)
        if (ADOQServExtr->valor(i, 5).toLongLong() == numero) cxGrid1->linhaDefinir(i);
}

void CadProdComposicao::cxBCancelarClick()
{
    // Cancel re-shows the current row's text, using the same copy as the grid's row handler.
    servicoEditando(false);
    const int l = cxGrid1->linhaAtual();
    const QLineEdit* campos[] = {ServDESCRI, ServTITD01, ServTITD02, ServDESC01, ServDESC02};
    for (int c = 0; c < 5; ++c) const_cast<QLineEdit*>(campos[c])->setText(l < 0 ? QString() : ADOQServExtr->valor(l, c).toString().trimmed());
}

// One key covers all of a product's services, so a pending write of any of them is settled before
// another service is started, confirmed or deleted.
QString CadProdComposicao::servicosRegistro() const
{
    return Db::Registro(QStringLiteral("produto.servicos"), {CadProd.CadProdProduto});
}

void CadProdComposicao::ServicoExcluir()
{
    // Deleting needs a selected row and the operator's confirmation.
    const int linha = cxGrid1->linhaAtual();
    if (linha < 0) return;
    if (!ui::Confirmar(QStringLiteral("Deseja excluir este Serviços de Tercerizados?"))) return;
    if (Db::AcertarNaoDito(servicosRegistro())) {
        cxTabSheet13Show();
        return;   // the list changed under the question: the operator looks again
    }
    // The number comes from the hidden sixth column, read after any settling above.
    const qint64 produto = CadProd.CadProdProduto, numero = ADOQServExtr->valor(linha, 5).toLongLong();
    Db::Linha excluido{QStringLiteral("PRODUTO_SERV_EXT"), {{QStringLiteral("PROCOD"), produto}, {QStringLiteral("SERCOD"), numero}}, {}};
    excluido.exclusao = true;
    // A lost answer is read back by the service being gone.
    ProdutoLinhaGravar(servicosRegistro(), QString::fromUtf8("a exclusão do serviço"),
                       Db::Envio{{{QStringLiteral("TIPO"), QStringLiteral("excluir")}, {QStringLiteral("SER"), numero}},
                                 QStringLiteral("serviço %1").arg(numero), {}},
                       [&] {
                           SqlQuery q(&DM1->ADOCExecut);
                           q.setText(ServicoExcluirSql());
                           q.setParam(QStringLiteral("PRO"), produto);
                           q.setParam(QStringLiteral("SER"), numero);
                           q.execSql();
                           return QVariant();
                       },
                       Db::ConferirLinhaAcima(excluido));
    // Reloads the services after the delete.
    cxTabSheet13Show();
}

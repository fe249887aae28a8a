/*
 * The product search of the sales screen. One long-lived TFPesqProd, built on first use by
 * PesqProdExecutar, turns its filter fields into SQL text (PesqProdSql) and runs it through
 * SP_PESQUISAS_CADASTROS into cxGrid1, whose columns follow kColunas. A row change starts Timer1,
 * and its timeout loads the side panels (stock by deposit, photo, related products, sale status)
 * for the focused product. Picks return to the caller through the global PesqProd, and items go
 * into the open sale through the PesqProdVenda callbacks and VendaAbertaGravar. FormShow must run
 * on each opening: it reads Chaves and sets PesquisaPronta, which SBPesqClick requires.
 */
#include "UPesqProd.h"
#include "platform/db/Conferencia.h"

#include "UCadProd.h"
#include "UPesqProdHistorico.h"
#include "core/VendaAberta.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UErroSql.h"
#include "core/UFunctions.h"
#include "core/UGradeLayout.h"
#include "platform/db/DbError.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "platform/db/StoredProc.h"
#include "platform/paths/Paths.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "core/UEmpresa.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"

#include <QAction>
#include <optional>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

// State shared with the caller. FormShow resets the pick fields; ProdutoSelecionar and
// TamanhoSelecionar fill them before accepting.
PesqProdDados PesqProd;
// A QPointer turns null once the form is deleted, so PesqProdExecutar can tell whether it must
// build a new one.
QPointer<TFPesqProd> FPesqProd;
// Callbacks and parameters provided by the sales screen. Each callback is tested before it is
// called, so one left unset is skipped or replaced by a message.
PesqProdVendaLigacao PesqProdVenda;

namespace {

const QString kTela = QStringLiteral("vendas-FPesqProd-novo");
const QString kGrade = QStringLiteral("cxGrid1DBTableView1");
// kCodGrid is the grid number given, together with the user code, to both GradeLayoutCarregar and
// GradeLayoutGravar, so the layout saved on close is the one loaded on show.
constexpr int kCodGrid = 6;

// One result-grid column. campo is the result-set field name that SBPesqClick looks up for it, and
// casas is the decimal places given to the model. The same field can feed two columns (VALVENP and
// CORDES each appear twice).
struct ColunaDef {
    const char* campo;
    const char* titulo;
    int casas;     // -1: as it comes
};
// In the order of their numbers (COLUMA - 1).
const ColunaDef kColunas[PesqColuna::Total] = {
    {"PRODCODBARRA", "Cód. Barras", -1},   {"CODFINAME", "Cod do Fabricante", -1}, {"QESTOQ", "Estoque Loja", 3},
    {"PRODNOME", "Descrição", -1},          {"GRUPNOME", "Grupo", -1},              {"FABRNOME", "Marca", -1},
    {"VALVENP", "Vlr. Venda", 2},           {"QESTOQUE", "Estoque", 3},             {"QUANT", "Q. Vendida", 3},
    {"LOCALIZ", "Localização", -1},         {"ATLICAC", "Aplicação", -1},           {"CORDES", "Cor", -1},
    {"PRODULTPCCOMP", "Custo", 2},          {"MARGEM", "Margem", 2},                {"MOSTSN", "Mostruario", -1},
    {"FORALINHA", "Fora de Linha", -1},     {"VALVENP", "Vlr. Venda", 2},           {"PROMOCAOSN", "Promoção", -1},
    {"PROMOCAO", "Vlr. da Promoção", 2},    {"CORDES", "Cor", -1},                  {"CODINTERNO", "Referencia", -1},
    {"STAVEN", "Vendas", -1},               {"STAT", "Status", -1},                 {"VLRAVISTA", "Tabela 2", 2},
    {"PRODUNDVEND", "Unid", -1},            {"VALTAB2", "Tabela 3", 2},             {"VALTAB3", "Tabela 4", 2},
    {"PRODDESRED", "Descrição reduzida", -1}, {"SUBGNOME", "SubGrupo", -1},
};

// Draws a 14×14 transparent pixmap with a filled circle outlined one shade darker. The grid uses
// these as value markers.
QIcon icone(const QColor& cor)
{
    QPixmap p(14, 14);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(cor);
    g.setPen(cor.darker());
    g.drawEllipse(1, 1, 12, 12);
    return QIcon(p);
}

// Windows colours are blue-green-red.
QColor corWindows(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

QLineEdit* campoTexto(QWidget* pai, const char* nome)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(QLatin1String(nome));
    return e;
}

// The items' texts, not their indexes, reach the search through filtros().
QComboBox* comparacao(QWidget* pai, const char* nome)
{
    auto* c = new QComboBox(pai);
    c->setObjectName(QLatin1String(nome));
    c->addItems({QStringLiteral("Maior"), QStringLiteral("Menor"), QStringLiteral("Igual")});
    return c;
}

}  // namespace

// --- Rules ---------------------------------------------------------------------------

Money PesqProdQuantidadeProposta(const QVariant& quant)
{
    // A zero quantity proposes 1; any other value is proposed as it is. Example: QUANT 2.5
    // proposes 2.5, QUANT 0 proposes 1.
    const Money q = Money::fromVariant(quant);
    return q.isZero() ? Money(1) : q;
}

QString PesqProdOperacaoItem(const QString& stat, const QString& atual)
{
    // The stat is trimmed and upper-cased first. "N" keeps the current operation, "D" forces a
    // return, and anything else ("V", "T", empty) gives a sale. Example: " d " gives "D".
    const QString s = stat.trimmed().toUpper();
    if (s == QLatin1String("N")) return atual;
    if (s == QLatin1String("D")) return QStringLiteral("D");
    return QStringLiteral("V");
}

QString PesqProdPastaFotos() { return ProdutoFotosPasta(); }

bool PesqProdExecutar()
{
    // One search for the whole run: a road that reaches it again while it is
    // open (a record opened from inside it) would run the open search's state
    // and hand its pick to the wrong caller.
    if (FPesqProd && FPesqProd->isVisible()) {
        ui::Informar(QString::fromUtf8("A pesquisa de produtos já está aberta: feche-a antes de pesquisar de novo."));
        return false;
    }
    // Built once without a parent and reused afterwards. The result grid keeps the previous
    // search's rows between openings, and FormShow counts them for PesqProdTemRegistros.
    if (!FPesqProd) {
        FPesqProd = new TFPesqProd(nullptr);
        // Owned by the program: it goes with the application, not with a caller.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, FPesqProd, [] { PesqProdLiberar(); });
    }
    ui::ModalExecutar(*FPesqProd);
    // FPesqProd is tested again because the form may have been deleted while the modal loop ran.
    if (FPesqProd) FPesqProd->hide();
    // Only ProdutoSelecionar and TamanhoSelecionar set this flag to true. Sair, F11 and an item
    // added through the quantity dialog leave it false.
    return PesqProd.PesqProdSelecionou;
}

// When the form is already gone, data() is null and delete does nothing.
void PesqProdLiberar() { delete FPesqProd.data(); }

// --- The form ------------------------------------------------------------------------

namespace {
// The information page's rows: name, caption.
const char* const kInformacaoLinhas[][2] = {
    {"Status", "Status"}, {"ForaLinha", "Fora de Linha"}, {"Descricao", "Descrição"}, {"CodBarra", "Código Barras"},
    {"VlrVenda", "Vlr. Venda"}, {"DescontoMaximo", "Desconto Maximo"}, {"Unidade", "Unidade"}, {"NCM", "NCM"},
    {"Cadastrado", "Cadastrado"}, {"CadastradoPor", "Cadastrado Por"}, {"Alterado", "Alterado"},
    {"AlteradoPor", "Alterado Por"}, {"Grupo", "Grupo"}, {"Subgrupo", "Subgrupo"}, {"Marca", "Marca"},
    {"Margem", "Margem"}, {"PesoLiquido", "Peso Liquido"}, {"PesoBruto", "Peso Bruto"}, {"Volume", "Volume"},
    {"UltVenda", "Ult Venda"}, {"UltEntrada", "Ult Entrada"}, {"EntregaProgramada", "Entrega Programada"},
    {"CustoMedio", "Custo Médio"}, {"UltPreco", "Ult. preço"}, {"VlrLucro", "Vlr. lucro"}};
} // namespace

TFPesqProd::TFPesqProd(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FPesqProd"));
    setWindowTitle(QStringLiteral("Pesquisa de Produto"));
    ui::Abertura::instalar(this, [this] { FormShow(); });
    if (DM1) {
        // The three connections share DM1's destination but stay separate. ADOCListPesq runs the
        // search procedure, ADOCExecutPesq serves the layout and status reads, and ADOCProduto
        // serves the information page.
        for (SqlConnection* c : {&ADOCListPesq, &ADOCExecutPesq, &ADOCProduto}) c->definirDestino(DM1->ADOConnection1.destino());
    }
    montar();
    Timer1.setSingleShot(true);
    // A single shot of 700 ms. FormShow and linhaMudou start it, and Timer1Timer loads the side
    // panels when it fires.
    Timer1.setInterval(700);
    connect(&Timer1, &QTimer::timeout, this, ui::guardado([this] { Timer1Timer(); }));
    // The form sees the keys before its fields do.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

void TFPesqProd::montar()
{
    auto* raiz = new QVBoxLayout(this);

    dxBarManager1 = new QToolBar(this);
    dxBarManager1->setObjectName(QStringLiteral("dxBarManager1"));
    // Adds a toolbar action and stores it in the given member. The toolbar order is the order of
    // these calls.
    auto acao = [this](QAction*& a, const char* nome, const QString& texto) {
        a = dxBarManager1->addAction(texto);
        a->setObjectName(QLatin1String(nome));
    };
    acao(SBIncluir, "SBIncluir", QStringLiteral("F1 Incluir novo Produto"));
    acao(SBAlterar, "SBAlterar", QStringLiteral("F2 Alterar Produto"));
    acao(dxBarButton2, "dxBarButton2", QStringLiteral("F6 Apagar os campos das pesquisas"));
    acao(SBExcluir, "SBExcluir", QStringLiteral("F3 Excluir Produto"));
    acao(SBPrimeiro, "SBPrimeiro", QStringLiteral("Primeiro"));
    acao(SBAnterior, "SBAnterior", QStringLiteral("Anterior"));
    acao(SBProximo, "SBProximo", QStringLiteral("Próximo"));
    acao(SBUltimo, "SBUltimo", QStringLiteral("Último"));
    acao(SBTranspG, "SBTranspG", QStringLiteral("Transportar"));
    acao(SBTransp, "SBTransp", QStringLiteral("Transportar para venda"));
    acao(dxBarButton1, "dxBarButton1", QStringLiteral("Visualizar apenas produtos relacionados ao cliente"));
    // Checkable, so its checked state shows whether the client clause takes part in the search.
    dxBarButton1->setCheckable(true);
    cxBarEditItem1 = new QLabel(dxBarManager1);
    cxBarEditItem1->setObjectName(QStringLiteral("cxBarEditItem1"));
    dxBarManager1->addWidget(cxBarEditItem1);
    acao(dxBarButton3, "dxBarButton3", QStringLiteral("F4 para incluir produto na Venda"));
    acao(dxBarButton4, "dxBarButton4", QStringLiteral("F5 para incluir produto na Devolução"));
    acao(SBSair, "SBSair", QStringLiteral("F11 Sair"));
    raiz->addWidget(dxBarManager1);

    // Search fields
    auto* campos = new QGroupBox(this);
    auto* grade = new QGridLayout(campos);
    auto rotulo = [campos](const QString& t) { return new QLabel(t, campos); };
    EditQ = campoTexto(campos, "EditQ");
    Edit3 = campoTexto(campos, "Edit3");
    cxTextEdit4 = campoTexto(campos, "cxTextEdit4");
    cxTextEdit6 = campoTexto(campos, "cxTextEdit6");
    cxTextEdit2 = campoTexto(campos, "cxTextEdit2");
    cxTextEdit5 = campoTexto(campos, "cxTextEdit5");
    cxCurrencyEdit1 = campoTexto(campos, "cxCurrencyEdit1");
    cxCurrencyEdit2 = campoTexto(campos, "cxCurrencyEdit2");
    cxImageComboBox1 = comparacao(campos, "cxImageComboBox1");
    cxImageComboBox2 = comparacao(campos, "cxImageComboBox2");
    grade->addWidget(rotulo(QStringLiteral("Nome :(Alt+N)")), 0, 0);
    grade->addWidget(EditQ, 0, 1, 1, 3);
    grade->addWidget(rotulo(QStringLiteral("Codigo (Alt+C)")), 0, 4);
    grade->addWidget(Edit3, 0, 5);
    grade->addWidget(rotulo(QStringLiteral("Grupo :(Alt+G)")), 1, 0);
    grade->addWidget(cxTextEdit4, 1, 1);
    // The Marca label and field sit in one container, so FormShow hides both together and
    // filtros() can test the container's visibility.
    dxLayoutMarca = new QWidget(campos);
    {
        auto* l = new QHBoxLayout(dxLayoutMarca);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new QLabel(QStringLiteral("Marca :(Alt+M)"), dxLayoutMarca));
        l->addWidget(cxTextEdit6);
        cxTextEdit6->setParent(dxLayoutMarca);
    }
    grade->addWidget(dxLayoutMarca, 1, 2, 1, 2);
    grade->addWidget(rotulo(QStringLiteral("Local (Alt+U)")), 1, 4);
    grade->addWidget(cxTextEdit2, 1, 5);
    dxLayoutAplicacao = new QWidget(campos);
    {
        auto* l = new QHBoxLayout(dxLayoutAplicacao);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new QLabel(QStringLiteral("Aplicação (Alt+A) "), dxLayoutAplicacao));
        l->addWidget(cxTextEdit5);
        cxTextEdit5->setParent(dxLayoutAplicacao);
    }
    grade->addWidget(dxLayoutAplicacao, 2, 0, 1, 2);
    grade->addWidget(rotulo(QStringLiteral("Estoque :(Alt+Y)")), 2, 2);
    grade->addWidget(cxCurrencyEdit1, 2, 3);
    grade->addWidget(cxImageComboBox1, 2, 4);
    grade->addWidget(rotulo(QStringLiteral("Vlr. Venda :(Alt+B)")), 3, 2);
    grade->addWidget(cxCurrencyEdit2, 3, 3);
    grade->addWidget(cxImageComboBox2, 3, 4);

    // The button ids are character codes ('I', 'C', 'T' and 'A', 'I', 'T'), so checkedId() gives
    // the letter that filtros() passes on. Each button's object name is the group name followed by
    // that letter.
    auto radios = [campos](const char* nome, const QString& titulo, const QList<std::pair<QString, int>>& itens) {
        auto* caixa = new QGroupBox(titulo, campos);
        auto* l = new QHBoxLayout(caixa);
        auto* g = new QButtonGroup(caixa);
        g->setObjectName(QLatin1String(nome));
        for (const auto& [texto, id] : itens) {
            auto* r = new QRadioButton(texto, caixa);
            r->setObjectName(QLatin1String(nome) + QChar(id));
            g->addButton(r, id);
            l->addWidget(r);
        }
        return std::make_pair(caixa, g);
    };
    auto [tipo, g1] = radios("cxRadioGroup1", QStringLiteral("Tipo Pesquisa"),
                             {{QStringLiteral("Iniciado (Alt+W)"), 'I'}, {QStringLiteral("Contenha (Alt+J)"), 'C'},
                              {QStringLiteral("Terminado (Alt+K)"), 'T'}});
    auto [status, g2] = radios("cxRadioGroup2", QStringLiteral("Status"),
                               {{QStringLiteral("Ativo"), 'A'}, {QStringLiteral("Inativo"), 'I'}, {QStringLiteral("Todos"), 'T'}});
    cxRadioGroup1 = g1;
    cxRadioGroup2 = g2;
    // Contenha and Ativo are the starting choices. FormShow then sets the mode from the user's
    // setting.
    cxRadioGroup1->button('C')->setChecked(true);
    cxRadioGroup2->button('A')->setChecked(true);
    grade->addWidget(tipo, 3, 0, 1, 2);
    grade->addWidget(status, 4, 0, 1, 2);
    SBPesq = new QPushButton(QStringLiteral("Pesquisar"), campos);
    SBPesq->setObjectName(QStringLiteral("SBPesq"));
    SBPesq->setAutoDefault(false);
    grade->addWidget(SBPesq, 4, 5);
    LabelAguarde = new QLabel(QStringLiteral("Aguarde carregando pesquisa"), campos);
    LabelAguarde->setObjectName(QStringLiteral("LabelAguarde"));
    // Shown only while SBPesqClick runs; the Esconder guard hides it again.
    LabelAguarde->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    LabelAguarde->hide();
    grade->addWidget(LabelAguarde, 4, 2, 1, 3);

    cxVerticalGrid1 = new GradeVertical(this);
    cxVerticalGrid1->setObjectName(QStringLiteral("cxVerticalGrid1"));
    cxVerticalGrid1->linhaAdicionar(QStringLiteral("SubTotal"), QStringLiteral("Sub Total"));
    cxVerticalGrid1->linhaAdicionar(QStringLiteral("Desconto"), QStringLiteral("Desconto"));
    cxVerticalGrid1->linhaAdicionar(QStringLiteral("Acrecimo"), QStringLiteral("Acrecimo"));
    cxVerticalGrid1->linhaAdicionar(QStringLiteral("Total"), QStringLiteral("Total"));
    cxVerticalGrid1->modelo()->definirCasas(1, 2);
    cxVerticalGrid1->setMaximumWidth(260);
    cxVerticalGrid1->setMaximumHeight(130);
    auto* topo = new QHBoxLayout;
    topo->addWidget(campos, 1);
    auto* totais = new QGroupBox(QStringLiteral("Totais da Venda"), this);
    totais->setObjectName(QStringLiteral("dxLayoutTotais"));
    (new QVBoxLayout(totais))->addWidget(cxVerticalGrid1);
    topo->addWidget(totais);
    raiz->addLayout(topo);

    // Pages
    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    cxTabSheet1 = new QWidget;
    cxTabSheet1->setObjectName(QStringLiteral("cxTabSheet1"));
    cxTabSheet2 = new QWidget;
    cxTabSheet2->setObjectName(QStringLiteral("cxTabSheet2"));
    cxTabSheet3 = new QWidget;
    cxTabSheet3->setObjectName(QStringLiteral("cxTabSheet3"));
    cxPageControl1->addTab(cxTabSheet1, QStringLiteral("Resultado da pesquisa"));
    cxPageControl1->addTab(cxTabSheet2, QStringLiteral("Informações do produto"));
    cxPageControl1->addTab(cxTabSheet3, QStringLiteral("Histórico de vendas/compras"));
    raiz->addWidget(cxPageControl1, 1);

    // Result grid
    QStringList titulos;
    // The titles come in kColunas order, so a model column index is also a kColunas index.
    for (const auto& c : kColunas) titulos << QString::fromUtf8(c.titulo);
    cxGrid1 = new Grade(cxTabSheet1);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1DBTableView1 = new TabelaModelo(titulos, cxGrid1);
    cxGrid1DBTableView1->setObjectName(kGrade);
    for (int c = 0; c < PesqColuna::Total; ++c)
        if (kColunas[c].casas >= 0) cxGrid1DBTableView1->definirCasas(c, kColunas[c].casas);
    cxGrid1DBTableView1->definirMarca(PesqColuna::Mostruario);
    cxGrid1DBTableView1->definirImagem(PesqColuna::ForaLinha, QStringLiteral("N"), icone(Qt::darkGreen), QStringLiteral("Ativo"));
    cxGrid1DBTableView1->definirImagem(PesqColuna::ForaLinha, QStringLiteral("S"), icone(Qt::red), QStringLiteral("Fora de Linha"));
    cxGrid1DBTableView1->definirImagem(PesqColuna::Promocao, QStringLiteral("S"), icone(QColor(255, 160, 0)), QStringLiteral("Em promoção"));
    cxGrid1DBTableView1->definirImagem(PesqColuna::Promocao, QStringLiteral("N"), QIcon(), QStringLiteral("Sem promoção"));
    const char* staven[] = {"Sem Vendas", "Ate 30 Dias", "De 30 a 60 Dias", "De 60 a 90 Dias", "De 90 a 120 Dias", "Mais de 120 Dias"};
    const QColor staCor[] = {Qt::gray, Qt::darkGreen, Qt::green, Qt::yellow, QColor(255, 140, 0), Qt::red};
    // The StaVen values "0" to "5" each get an icon and a hint. i is both the stored value and the
    // index into both arrays.
    for (int i = 0; i < 6; ++i)
        cxGrid1DBTableView1->definirImagem(PesqColuna::StaVen, QString::number(i), icone(staCor[i]), QString::fromUtf8(staven[i]));
    cxGrid1DBTableView1->definirImagem(PesqColuna::Stat, QStringLiteral("V"), icone(Qt::blue), QStringLiteral("Venda"));
    cxGrid1DBTableView1->definirImagem(PesqColuna::Stat, QStringLiteral("D"), icone(Qt::magenta), QStringLiteral("Devolução"));
    cxGrid1DBTableView1->definirImagem(PesqColuna::Stat, QStringLiteral("T"), icone(Qt::darkCyan), QStringLiteral("Venda e Dev"));
    cxGrid1DBTableView1->definirImagem(PesqColuna::Stat, QStringLiteral("N"), icone(Qt::lightGray), QStringLiteral("Incluir"));
    // Colours apply only when Chaves.ESTCOR is set. The callback reads Chaves when each row is
    // painted, so it follows the switches FormShow loads, not those at construction.
    cxGrid1DBTableView1->definirCores([this](int l) -> TabelaModelo::Cores {
        if (!Chaves.ESTCOR) return std::nullopt;
        // Red for no stock at all wins over orange for none in this store.
        if (Money::fromVariant(cxGrid1DBTableView1->valor(l, PesqColuna::Estoque)) <= Money())
            return std::make_pair(QColor(Qt::red), QColor(Qt::white));
        if (Money::fromVariant(cxGrid1DBTableView1->valor(l, PesqColuna::EstoqueLoja)) <= Money())
            return std::make_pair(corWindows(33023), QColor(Qt::white));
        return std::nullopt;
    });
    cxGrid1->definirModelo(cxGrid1DBTableView1);
    cxGrid1->tabela()->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1->definirTextoVazio(QStringLiteral("Nenhum produto encontrado"));
    cxGrid1->definirPesquisaIncremental(true);
    // These cell buttons are handled by the botaoClicado connection further down, one branch per
    // column.
    cxGrid1->definirBotoes(PesqColuna::CodBarra, {QStringLiteral("...")});
    cxGrid1->definirBotoes(PesqColuna::Estoque, {QStringLiteral("...")});
    cxGrid1->definirBotoes(PesqColuna::QVendida, {QStringLiteral("F4"), QStringLiteral("F5")});
    cxGrid1->definirBotoes(PesqColuna::Stat, {QStringLiteral(">")});
    cxGrid1->tabela()->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The context menu items forward to the toolbar actions, so the same handlers and guards run
    // from either place.
    for (auto [texto, alvo] : std::initializer_list<std::pair<const char*, QAction*>>{
             {"Incluir", SBIncluir}, {"Excluir", SBExcluir}, {"Transportar", SBTransp}, {"Cancelar", SBSair}}) {
        auto* a = new QAction(QString::fromUtf8(texto), cxGrid1->tabela());
        connect(a, &QAction::triggered, alvo, &QAction::trigger);
        cxGrid1->tabela()->addAction(a);
    }

    // Side panels
    auto* lado = new QWidget(cxTabSheet1);
    auto* ladoL = new QVBoxLayout(lado);
    ladoL->setContentsMargins(0, 0, 0, 0);
    LabelProduto = new QLabel(lado);
    LabelProduto->setObjectName(QStringLiteral("LabelProduto"));
    ladoL->addWidget(LabelProduto);
    dxLayoutFoto = new QWidget(lado);
    dxLayoutFoto->setObjectName(QStringLiteral("dxLayoutFoto"));
    {
        auto* l = new QVBoxLayout(dxLayoutFoto);
        Image1 = new QLabel(QStringLiteral("Sem foto"), dxLayoutFoto);
        Image1->setObjectName(QStringLiteral("Image1"));
        Image1->setAlignment(Qt::AlignCenter);
        // Image1 is the "no photo" placeholder and Image2 the photo. FotoCarregar shows one of
        // them and hides the other.
        Image1->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(96, 96));
        Image2 = new QLabel(dxLayoutFoto);
        Image2->setObjectName(QStringLiteral("Image2"));
        Image2->setAlignment(Qt::AlignCenter);
        Image2->setFixedSize(200, 160);
        Image2->setScaledContents(false);
        Image2->hide();
        l->addWidget(Image1);
        l->addWidget(Image2);
    }
    ladoL->addWidget(dxLayoutFoto);
    dxLayoutStatus = new QWidget(lado);
    dxLayoutStatus->setObjectName(QStringLiteral("dxLayoutStatus"));
    {
        auto* l = new QGridLayout(dxLayoutStatus);
        // Builds a caption and a value label on one row. The value label is named after the
        // caption with "Valor" appended.
        auto par = [&](QLabel*& legenda, QLabel*& valor, const char* nome, const QString& texto, int linha) {
            legenda = new QLabel(texto, dxLayoutStatus);
            legenda->setObjectName(QLatin1String(nome));
            valor = new QLabel(dxLayoutStatus);
            valor->setObjectName(QLatin1String(nome) + QStringLiteral("Valor"));
            l->addWidget(legenda, linha, 0);
            l->addWidget(valor, linha, 1);
        };
        par(LabelUltimaVenda, ValorUltimaVenda, "LabelUltimaVenda", QStringLiteral("Ultima venda"), 0);
        par(LabelUltimaCompra, ValorUltimaCompra, "LabelUltimaCompra", QStringLiteral("Ultima compra"), 1);
        par(LabelProgramada, ValorProgramada, "LabelProgramada", QStringLiteral("Programação de entrega para "), 2);
        par(LabelQuantidade, ValorQuantidade, "LabelQuantidade", QStringLiteral("Quantidade"), 3);
        par(LabelSolicitada, ValorSolicitada, "LabelSolicitada", QStringLiteral("Quant Solicitada"), 4);
    }
    ladoL->addWidget(dxLayoutStatus);
    dxLayoutRelacionados = new QWidget(lado);
    dxLayoutRelacionados->setObjectName(QStringLiteral("dxLayoutRelacionados"));
    {
        auto* l = new QVBoxLayout(dxLayoutRelacionados);
        l->setContentsMargins(0, 0, 0, 0);
        LabelRelacionados = new QLabel(QStringLiteral("Relacionamento do produto"), dxLayoutRelacionados);
        LabelRelacionados->setObjectName(QStringLiteral("LabelRelacionados"));
        l->addWidget(LabelRelacionados);
        cxGrid7 = new Grade(dxLayoutRelacionados);
        cxGrid7->setObjectName(QStringLiteral("cxGrid7"));
        // The hidden column 6 holds the product id. Each row also carries an eighth value, STAT,
        // at index 7, which QuantidadeVendaInformar reads.
        cxGrid7TableView1 = new TabelaModelo({QStringLiteral("Q. Venda"), QStringLiteral("Tipo"), QStringLiteral("Código de Barras"),
                                              QStringLiteral("Descrição"), QStringLiteral("Estoque"), QStringLiteral("Preço de venda"),
                                              QStringLiteral("codigo")},
                                             cxGrid7);
        cxGrid7TableView1->definirCasas(0, 3);
        cxGrid7TableView1->definirCasas(4, 3);
        cxGrid7TableView1->definirCasas(5, 2);
        cxGrid7->definirModelo(cxGrid7TableView1);
        cxGrid7->tabela()->setObjectName(QStringLiteral("cxGrid7TableView1"));
        cxGrid7->definirTextoVazio(QStringLiteral("Nenhum produto relacionado e similar"));
        // The "+" on column 0 sends that related product to the sale through RelacionadoEnviar.
        cxGrid7->definirBotoes(0, {QStringLiteral("+")});
        cxGrid7->colunaVisivel(6, false);
        l->addWidget(cxGrid7);
    }
    ladoL->addWidget(dxLayoutRelacionados, 1);

    dxLayoutEstoque = new QWidget(cxTabSheet1);
    dxLayoutEstoque->setObjectName(QStringLiteral("dxLayoutEstoque"));
    {
        auto* l = new QVBoxLayout(dxLayoutEstoque);
        l->setContentsMargins(0, 0, 0, 0);
        LabelEstoque = new QLabel(QStringLiteral("Estoque"), dxLayoutEstoque);
        LabelEstoque->setObjectName(QStringLiteral("LabelEstoque"));
        l->addWidget(LabelEstoque);
        QStringList t;
        for (int i = 1; i <= 13; ++i) t << QString();
        // Fifteen columns: 0 to 12 are size columns that later take the GRADE1 to GRADE13 titles,
        // 13 is transit stock and 14 is the deposit with its location.
        t << QStringLiteral("Estoque Trânsito") << QStringLiteral("Loja");
        cxGrid2 = new Grade(dxLayoutEstoque);
        cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
        cxGrid2TableView1 = new TabelaModelo(t, cxGrid2);
        for (int c = 0; c < 14; ++c) {
            // Column 12, the thirteenth size, gets neither the three decimals nor a sum; all the
            // others get both.
            if (c == 12) continue;
            cxGrid2TableView1->definirCasas(c, 3);
            cxGrid2TableView1->definirResumo(c, TabelaModelo::Resumo::Soma);
        }
        cxGrid2->definirModelo(cxGrid2TableView1);
        cxGrid2->tabela()->setObjectName(QStringLiteral("cxGrid2TableView1"));
        cxGrid2->tabela()->setSelectionBehavior(QAbstractItemView::SelectItems);
        cxGrid2->definirTextoVazio(QStringLiteral("nenhum produto no estoque"));
        l->addWidget(cxGrid2);
    }
    // Hidden until FormShow shows it (EstoqEmp) or the Estoque cell button opens it.
    dxLayoutEstoque->hide();

    auto* divisor = new QSplitter(Qt::Horizontal, cxTabSheet1);
    auto* esquerda = new QSplitter(Qt::Vertical, divisor);
    esquerda->addWidget(cxGrid1);
    esquerda->addWidget(dxLayoutEstoque);
    esquerda->setStretchFactor(0, 3);
    divisor->addWidget(esquerda);
    divisor->addWidget(lado);
    divisor->setStretchFactor(0, 4);
    // Holds the SQL text of the last search or item write. It stays hidden until Ctrl+Alt+T.
    Memo1 = new QPlainTextEdit(cxTabSheet1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setMaximumHeight(120);
    Memo1->hide();
    auto* l1 = new QVBoxLayout(cxTabSheet1);
    l1->addWidget(divisor, 1);
    l1->addWidget(Memo1);

    // Information page
    {
        auto* l = new QHBoxLayout(cxTabSheet2);
        auto* coluna = new QVBoxLayout;
        // Shown by InformacaoMostrar only when the product read fails.
        LabelInformacao = new QLabel(QStringLiteral("Informações do produto - não foi possível ler do servidor"), cxTabSheet2);
        LabelInformacao->setObjectName(QStringLiteral("LabelInformacao"));
        LabelInformacao->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
        LabelInformacao->hide();
        coluna->addWidget(LabelInformacao);
        cxDBVerticalGrid1 = new GradeVertical(cxTabSheet2);
        cxDBVerticalGrid1->setObjectName(QStringLiteral("cxDBVerticalGrid1"));
        for (const auto& r : kInformacaoLinhas) cxDBVerticalGrid1->linhaAdicionar(QLatin1String(r[0]), QString::fromUtf8(r[1]));
        coluna->addWidget(cxDBVerticalGrid1, 1);
        l->addLayout(coluna, 1);
        Image3 = new QLabel(cxTabSheet2);
        Image3->setObjectName(QStringLiteral("Image3"));
        Image3->setFixedSize(240, 200);
        Image3->setAlignment(Qt::AlignCenter);
        l->addWidget(Image3);
    }
    Historico = new PesqProdHistorico(*this, cxTabSheet3);

    // Wiring
    auto ligar = [this](QAction* a, auto f) { connect(a, &QAction::triggered, this, ui::guardado(f)); };
    ligar(SBIncluir, [this] { SBIncluirClick(); });
    ligar(SBAlterar, [this] { SBAlterarClick(); });
    ligar(SBExcluir, [this] { SBExcluirClick(); });
    ligar(dxBarButton2, [this] { CamposLimpar(); });
    ligar(SBPrimeiro, [this] { LinhaPrimeira(); });
    ligar(SBAnterior, [this] { LinhaMover(-1); });
    ligar(SBProximo, [this] { LinhaMover(1); });
    ligar(SBUltimo, [this] { LinhaUltima(); });
    // Transportar acts only with a result and a focused row.
    ligar(SBTransp, [this] {
        if (PesqProd.PesqProdTemRegistros && linhaAtual() >= 0) ProdutoSelecionar();
    });
    ligar(dxBarButton1, [this] { ClienteFiltroAlternar(); });
    ligar(dxBarButton3, [this] { ItemVendaAdicionar(); });
    ligar(dxBarButton4, [this] { ItemDevolucaoAdicionar(); });
    // The flag is cleared before reject, so PesqProdExecutar reports no pick.
    ligar(SBSair, [this] {
        PesqProd.PesqProdSelecionou = false;
        reject();
    });
    connect(SBPesq, &QPushButton::clicked, this, ui::guardado([this] { SBPesqClick(); }));
    // textChanged also fires on programmatic clears. Those clears search only when PESQCLIK is set
    // and PesquisaPronta is true, and FormShow holds PesquisaPronta false while it clears the
    // fields.
    for (QLineEdit* e : {EditQ, Edit3, cxTextEdit4, cxTextEdit6, cxTextEdit2, cxTextEdit5, cxCurrencyEdit1, cxCurrencyEdit2})
        connect(e, &QLineEdit::textChanged, this, ui::guardado([this] { pesquisarSeClique(); }));
    // Changing a comparison or a radio choice searches at once, whatever PESQCLIK says.
    for (QComboBox* c : {cxImageComboBox1, cxImageComboBox2})
        connect(c, &QComboBox::currentIndexChanged, this, ui::guardado([this] { SBPesqClick(); }));
    for (QButtonGroup* g : {cxRadioGroup1, cxRadioGroup2})
        connect(g, &QButtonGroup::buttonClicked, this, ui::guardado([this] { SBPesqClick(); }));
    connect(cxGrid1, &Grade::linhaMudou, this, ui::guardado([this](int l) { linhaMudou(l); }));
    connect(cxGrid1->tabela(), &QAbstractItemView::doubleClicked, this, ui::guardado([this] {
                if (PesqProd.PesqProdTemRegistros && linhaAtual() >= 0) ProdutoSelecionar();
            }));
    // The clicked row is focused first, so every branch acts on it. CodBarra copies the barcode to
    // the clipboard. Estoque opens the stock panel unless EstoqEmp already keeps it. In QVendida,
    // button 0 (F4) adds a sale item and the other adds a return. Stat transports.
    connect(cxGrid1, &Grade::botaoClicado, this, ui::guardado([this](int linha, int coluna, int botao) {
                cxGrid1->linhaDefinir(linha);
                if (coluna == PesqColuna::CodBarra) {
                    QApplication::clipboard()->setText(cxGrid1DBTableView1->valor(linha, PesqColuna::CodBarra).toString().trimmed());
                } else if (coluna == PesqColuna::Estoque) {
                    if (PesqProd.PesqProdTemRegistros && !Chaves.EstoqEmp) {
                        GradeEstoqueCarregar();
                        dxLayoutEstoque->show();
                        cxGrid2->tabela()->setFocus();
                    }
                } else if (coluna == PesqColuna::QVendida) {
                    botao == 0 ? ItemVendaAdicionar() : ItemDevolucaoAdicionar();
                } else if (coluna == PesqColuna::Stat) {
                    SBTransp->trigger();
                }
            }));
    connect(cxGrid7, &Grade::botaoClicado, this, ui::guardado([this](int linha, int, int) { RelacionadoEnviar(linha); }));
    connect(cxGrid2->tabela(), &QAbstractItemView::doubleClicked, this, ui::guardado([this] { TamanhoSelecionar(); }));
    // Showing the information page loads it, and leaving it for any other page disconnects
    // ADOCProduto. The history page loads when shown.
    connect(cxPageControl1, &QTabWidget::currentChanged, this, ui::guardado([this](int i) {
                if (cxPageControl1->widget(i) == cxTabSheet2) InformacaoMostrar();
                else ADOCProduto.desconectar();
                if (cxPageControl1->widget(i) == cxTabSheet3) Historico->PaginaMostrar();
            }));

    resize(1100, 720);
    setWindowState(windowState() | Qt::WindowMaximized);
}

// --- Show and close ----------------------------------------------------------------------


void TFPesqProd::statusReiniciar()
{
    // Default captions and zero quantities. StatusCarregar renames the first two captions once a
    // product's figures load.
    LabelUltimaVenda->setText(QStringLiteral("Dias da ultima venda"));
    LabelUltimaCompra->setText(QStringLiteral("Dias da ultima compra"));
    ValorUltimaVenda->clear();
    ValorUltimaCompra->clear();
    ValorProgramada->clear();
    ValorQuantidade->setText(QStringLiteral("0"));
    ValorSolicitada->setText(QStringLiteral("0"));
}

void TFPesqProd::estoqueReiniciar()
{
    // Leaves one visible "Quantidade" column (0) and hides size columns 1 to 12.
    cxGrid2TableView1->limpar();
    cxGrid2TableView1->definirTitulo(0, QStringLiteral("Quantidade"));
    for (int c = 1; c < 13; ++c) cxGrid2->colunaVisivel(c, false);
    cxGrid2->colunaVisivel(0, true);
    cxGrid2->tabela()->horizontalHeader()->resizeSection(0, 80);
    // StockProduto 0 means the panel belongs to no product, so ProdutoSelecionar reloads it for
    // the picked one.
    StockGradeTem = false;
    StockProduto = 0;
}

void TFPesqProd::FormShow()
{
    // PesquisaPronta stays false for the whole method, so the clears and checks below start no
    // search. The Fim guard clears mostrando_ on every way out, exceptions included.
    PesquisaPronta = false;
    mostrando_ = true;
    struct Fim {
        TFPesqProd* f;
        ~Fim() { f->mostrando_ = false; }
    } fim{this};
    PesqProd.PesqProdItemIncluido = false;
    PaineisLigados = false;
    Ordem = QStringLiteral("PRODNOME");
    ClienteClausula.clear();
    EnvioProduto = 0;
    EnvioCodBarra.clear();
    EnvioNome.clear();
    PesqProd.PesqProdProduto = 0;
    PesqProd.PesqProdSelecionou = false;

    dxBarButton1->setChecked(false);
    SBTranspG->setVisible(false);
    LabelEstoque->setText(QStringLiteral("Estoque"));
    LabelRelacionados->setText(QStringLiteral("Relacionamento do produto"));

    // With a client text from the caller, the client filter button and the client's text are
    // offered. Without it the client becomes "0".
    if (!PesqProd.PesqProdTexto.trimmed().isEmpty()) {
        dxBarButton1->setVisible(true);
        cxBarEditItem1->setText(PesqProd.PesqProdTexto);
        cxBarEditItem1->setVisible(true);
    } else {
        dxBarButton1->setVisible(false);
        cxBarEditItem1->clear();
        cxBarEditItem1->setVisible(false);
        PesqProd.PesqProdCliente = QStringLiteral("0");
    }
    if (PesqProdVenda.Atualizar) PesqProdVenda.Atualizar();
    PastaFotos = PesqProdPastaFotos();
    VendaTotaisMostrar();
    statusReiniciar();
    estoqueReiniciar();

    dxLayoutMarca->setVisible(PesqProdVenda.ParamPVendaAV2);
    cxTextEdit5->clear();

    layoutCarregar();

    // The result deposit defaults to "1" when the session has none.
    DepositoResultado = Sessao.EmpresaDeposito.trimmed().isEmpty() ? QStringLiteral("1") : Sessao.EmpresaDeposito.trimmed();
    // Rows left from the previous opening still count as a result.
    PesqProd.PesqProdTemRegistros = cxGrid1DBTableView1->rowCount() > 0;
    SBAlterar->setEnabled(PesqProd.PesqProdTemRegistros);
    SBExcluir->setEnabled(PesqProd.PesqProdTemRegistros);

    const QString tipo = Sessao.UsuarioPesqTipo.trimmed().toUpper();
    // UsuarioPesqTipo "I" selects Iniciado, "F" selects Terminado, and any other value selects
    // Contenha. setChecked emits no buttonClicked, so no search starts.
    cxRadioGroup1->button(tipo == QLatin1String("I") ? 'I' : tipo == QLatin1String("F") ? 'T' : 'C')->setChecked(true);
    // Transportar is disabled while the caller is in selection mode (PesqProdSelecao).
    SBTransp->setEnabled(!PesqProd.PesqProdSelecao);

    // Price table names and the application field.
    {
        SqlQuery& q = DM1->Abrir(QStringLiteral("SELECT TAB1NOME,TAB2NOME,TAB3NOME,TAB4NOME,APLICA FROM PARAMPROG_PRODUTO WHERE EMPCOD=") +
                                 QString::number(Sessao.EmpresaCodigo));
        // With no parameter row every name is empty. An empty TAB2NOME to TAB4NOME hides its
        // column, and TAB1NOME, when set, renames both price columns.
        auto nome = [&q](const char* c) { return q.isEmpty() ? QString() : q.field(QLatin1String(c)).asTrimmed(); };
        const QString t1 = nome("TAB1NOME");
        if (!t1.isEmpty()) {
            cxGrid1DBTableView1->definirTitulo(PesqColuna::Preco, t1);
            cxGrid1DBTableView1->definirTitulo(PesqColuna::PrecoLoja, t1);
        }
        const std::pair<int, const char*> tabelas[] = {
            {PesqColuna::Tabela2, "TAB2NOME"}, {PesqColuna::Tabela3, "TAB3NOME"}, {PesqColuna::Tabela4, "TAB4NOME"}};
        for (const auto& [coluna, campo] : tabelas) {
            const QString t = nome(campo);
            if (t.isEmpty()) cxGrid1->colunaVisivel(coluna, false);
            else cxGrid1DBTableView1->definirTitulo(coluna, t);
        }
        // Only APLICA "S" shows the application field and column.
        AplicacaoVisivel = nome("APLICA").toUpper() == QLatin1String("S");
        q.close();
    }
    dxLayoutAplicacao->setVisible(AplicacaoVisivel);
    if (!AplicacaoVisivel) cxGrid1->colunaVisivel(PesqColuna::Aplicacao, false);

    for (QLineEdit* e : {EditQ, cxTextEdit4, cxTextEdit2, Edit3, cxTextEdit6}) e->clear();
    cxPageControl1->setCurrentWidget(cxTabSheet1);
    cxGrid1->colunaVisivel(PesqColuna::Preco, false);
    cxGrid1->colunaVisivel(PesqColuna::PrecoLoja, false);

    {
        SqlQuery& q = DM1->Abrir(PesqProdChavesSql(Sessao.EmpresaCodigo));
        Chaves = PesqProdChavesLer(q);
        q.close();
    }
    cxGrid1->colunaVisivel(PesqColuna::Estoque, Chaves.VISIESTOQ);
    cxGrid1->colunaVisivel(PesqColuna::Mostruario, Chaves.VISIMOST);
    // Store stock is shown only with two or more deposits.
    if (Chaves.QUANTDEP < 2) cxGrid1->colunaVisivel(PesqColuna::EstoqueLoja, false);
    dxLayoutStatus->setVisible(Chaves.INFOVEND);
    dxLayoutRelacionados->setVisible(Chaves.RELACPRO);
    dxLayoutFoto->setVisible(Chaves.FOTOPROD);
    // When no panel is on, linhaMudou skips the panel timer unless EstoqEmp is set.
    PaineisLigados = Chaves.INFOVEND || Chaves.RELACPRO || Chaves.FOTOPROD;

    Image2->hide();
    cxGrid1->colunaVisivel(Chaves.VLRPLOJA ? PesqColuna::PrecoLoja : PesqColuna::Preco, true);
    dxLayoutEstoque->setVisible(Chaves.EstoqEmp);

    (Chaves.CAMPOSET ? EditQ : Edit3)->setFocus();
    PesqProd.PesqProdSelecionou = false;
    PesquisaPronta = true;
    // Loads the panels for the row focused from the previous opening, 700 ms later.
    Timer1.start();
}

void TFPesqProd::layoutCarregar()
{
    // The designed order first, so that a user without saved rows gets it.
    QHeaderView* h = cxGrid1->tabela()->horizontalHeader();
    for (int c = 0; c < PesqColuna::Total; ++c) {
        h->showSection(c);
        // Moves the section now shown at position c back to position c, so after the loop logical
        // and visual order match.
        if (h->visualIndex(c) != c) h->moveSection(h->visualIndex(c), c);
    }
    // The saved layout may reorder or hide columns. The calls below then force the visibility
    // rules that do not depend on the user.
    GradeLayoutCarregar(*cxGrid1, &ADOCExecutPesq, kCodGrid, Sessao.UsuarioCodigo);
    cxGrid1->colunaVisivel(PesqColuna::Marca, PesqProdVenda.ParamPVendaAV2);
    cxGrid1->colunaVisivel(PesqColuna::Custo, Sessao.ParamMargem);
    cxGrid1->colunaVisivel(PesqColuna::Margem, Sessao.ParamMargem);
    Historico->valoresVisiveis(Sessao.ParamMargem);
    // Cor2 is always hidden, whatever the saved layout says.
    cxGrid1->colunaVisivel(PesqColuna::Cor2, false);
    for (const char* r : {"CustoMedio", "UltPreco", "VlrLucro", "Margem"})
        cxDBVerticalGrid1->linhaVisivel(QLatin1String(r), Sessao.ParamMargem);
    cxDBVerticalGrid1->linhaVisivel(QStringLiteral("Marca"), PesqProdVenda.ParamPVendaAV2);
}

void TFPesqProd::done(int r)
{
    // FormClose runs before QDialog::done on every way the dialog ends: accept, reject, F11 and
    // Sair.
    ui::Protegido([this] { FormClose(); });
    QDialog::done(r);
}

void TFPesqProd::FormClose()
{
    // Stopping the timer keeps a pending panel load from running after the close.
    Timer1.stop();
    PesquisaPronta = false;
    // A search that did not load shows the designed layout, not the user's:
    // written, it would replace the user's.
    if (ui::Abertura::carregado(*this)) GradeLayoutGravar(*cxGrid1, kCodGrid, Sessao.UsuarioCodigo, kTela, kGrade);
    cxPageControl1->setCurrentWidget(cxTabSheet1);
    // Selection mode lasts one opening; the next caller must set it again.
    PesqProd.PesqProdSelecao = false;
}

// --- Search -----------------------------------------------------------------------------

PesqProdFiltros TFPesqProd::filtros() const
{
    PesqProdFiltros f;
    f.nome = EditQ->text();
    f.codigo = Edit3->text();
    f.grupo = cxTextEdit4->text();
    // A hidden Marca or application field sends nothing, even when it still holds text.
    f.marca = dxLayoutMarca->isHidden() ? QString() : cxTextEdit6->text();
    f.local = cxTextEdit2->text();
    f.aplicacao = AplicacaoVisivel ? cxTextEdit5->text() : QString();
    f.estoque = cxCurrencyEdit1->text();
    f.estoqueComparacao = cxImageComboBox1->currentText();
    f.preco = cxCurrencyEdit2->text();
    f.precoComparacao = cxImageComboBox2->currentText();
    // checkedId() is -1 when no button is checked, so the mode falls back to 'C' and the status to
    // 'A'.
    f.modo = QChar(cxRadioGroup1->checkedId() > 0 ? cxRadioGroup1->checkedId() : 'C');
    f.status = QChar(cxRadioGroup2->checkedId() > 0 ? cxRadioGroup2->checkedId() : 'A');
    return f;
}

void TFPesqProd::pesquisarSeClique()
{
    // Runs the search on each typed change only when the PESQCLIK switch is on; otherwise Enter or
    // Pesquisar is needed.
    if (Chaves.PESQCLIK) SBPesqClick();
}

void TFPesqProd::SBPesqClick()
{
    // Before FormShow finishes, or after FormClose, a search request does nothing.
    if (!PesquisaPronta) return;
    LabelAguarde->show();
    // repaint paints at once, so the label is visible before the procedure call blocks.
    LabelAguarde->repaint();
    // Hides the label on every exit, including the PesqProdErro return and a database exception.
    struct Esconder {
        QLabel* l;
        ~Esconder() { l->hide(); }
    } esconder{LabelAguarde};

    PesqProdContexto c;
    c.empresa = Sessao.EmpresaCodigo;
    c.pedido = CodigoNumero(Sessao.VendaPedido);
    c.depositoResultado = DepositoResultado;
    c.depositoEstoque = Chaves.DEPOSITO;
    c.vlrPLoja = ParamSistemLer(Sessao.EmpresaCodigo, 72).trimmed().toUpper() == QLatin1String("S");
    c.pesFull = Chaves.PESFULL;
    c.tipPesq = Chaves.TIPPESQ;
    c.pesProSub = Chaves.PESPROSUB;
    c.clausulaCliente = ClienteClausula;
    c.ordem = Ordem;
    QString sql;
    // On a PesqProdErro the message is shown and the grid keeps its previous rows.
    try {
        sql = PesqProdSql(filtros(), c);
    } catch (const PesqProdErro& e) {
        ui::Informar(e.mensagem);
        return;
    }
    Memo1->setPlainText(sql);

    StoredProc sp(&ADOCListPesq, QStringLiteral("SP_PESQUISAS_CADASTROS;1"));
    // The SQL text goes to the procedure as one VarChar parameter of at most kPesqProdSqlMaximo
    // characters.
    sp.retorno().entrada(QStringLiteral("SQL"), ParamTipo::VarChar, kPesqProdSqlMaximo);
    sp.set(QStringLiteral("SQL"), sql);
    sp.abrir();
    ResultSet rs = sp.resultado().takeResult();

    origem_.clear();
    // Maps each upper-cased result column name to its position. campo() uses this map to read
    // fields the grid does not show, such as PRODUTO and PRODFOTO.
    for (int i = 0; i < rs.colunas.size(); ++i) origem_.insert(rs.colunas[i].toUpper(), i);
    QVector<int> mapa(PesqColuna::Total, -1);
    for (int col = 0; col < PesqColuna::Total; ++col) mapa[col] = origem(QLatin1String(kColunas[col].campo));
    // The Tabela2 column reads VALVENA when the store price is shown and VLRAVISTA otherwise.
    mapa[PesqColuna::Tabela2] = origem(Chaves.VLRPLOJA ? QStringLiteral("VALVENA") : QStringLiteral("VLRAVISTA"));
    // Tested before the rows are moved into the model.
    const bool linhas = !rs.linhas.empty();
    cxGrid1DBTableView1->carregar(std::move(rs.linhas), mapa);
    resultadoAtivar(linhas);
    if (linhas) cxGrid1->linhaDefinir(0);
    // The information page follows the new first row when it is showing.
    if (cxPageControl1->currentWidget() == cxTabSheet2) InformacaoMostrar();
}

void TFPesqProd::resultadoAtivar(bool linhas)
{
    SBAlterar->setEnabled(linhas);
    SBTransp->setEnabled(linhas);
    SBExcluir->setEnabled(linhas);
    PesqProd.PesqProdTemRegistros = linhas;
    // An empty result also resets the status panel to its zeroes.
    if (!linhas) statusReiniciar();
}

void TFPesqProd::ClienteFiltroAlternar()
{
    if (!ClienteClausula.isEmpty()) {
        ClienteClausula.clear();
        dxBarButton1->setChecked(false);
    } else {
        dxBarButton1->setChecked(true);
        // The caller's code reaches the statement only as a number.
        ClienteClausula = PesqProdClienteClausula(CodigoNumero(PesqProd.PesqProdCliente));
    }
    // Searches again with the clause on or off.
    SBPesqClick();
}

void TFPesqProd::CamposLimpar()
{
    // Clearing a field that held text emits textChanged, so with PESQCLIK on the search can run
    // once for each field cleared.
    for (QLineEdit* e : {EditQ, Edit3, cxTextEdit4, cxTextEdit6, cxTextEdit2, cxTextEdit5, cxCurrencyEdit1, cxCurrencyEdit2}) e->clear();
}

// --- Rows -----------------------------------------------------------------------------------

int TFPesqProd::linhaAtual() const
{
    const int l = cxGrid1->linhaAtual();
    // -1 when the grid has no focus or its row lies past the model's rows.
    return l >= 0 && l < cxGrid1DBTableView1->rowCount() ? l : -1;
}

QVariant TFPesqProd::campo(int linha, const QString& nome) const
{
    // Reads the raw result row by field name. No row or an unknown name gives a null QVariant.
    const int o = origem(nome);
    if (linha < 0 || o < 0) return {};
    return cxGrid1DBTableView1->origemValor(linha, o);
}

// A null value converts to 0, so with no row the product is 0. InformacaoMostrar relies on this.
qint64 TFPesqProd::produtoLinha(int linha) const { return campo(linha, QStringLiteral("PRODUTO")).toLongLong(); }

void TFPesqProd::linhaMudou(int linha)
{
    // The product is recorded now, so Timer1Timer can check the row still holds it when the timer
    // fires.
    ProdutoFocado = produtoLinha(linha);
    // With no side panel and no per-row stock, there is nothing to load.
    if (!PaineisLigados && !Chaves.EstoqEmp) return;
    LabelEstoque->setText(QStringLiteral("Estoque (carregando...)"));
    LabelRelacionados->setText(QStringLiteral("Relacionamento do produto (carregando...)"));
    // Started, not restarted: scrolling loads the panels at most every 700 ms.
    if (!Timer1.isActive()) Timer1.start();
}

void TFPesqProd::LinhaMover(int passo)
{
    const int n = cxGrid1DBTableView1->rowCount();
    const int l = linhaAtual();
    // Messages at both ends. Example: with 10 rows, PageDown on row 9 says "Fim da Pesquisa". With
    // no focused row (-1), PageUp says "inicio", and PageDown focuses row 0.
    if (passo < 0 && l <= 0) {
        ui::Informar(QStringLiteral("inicio da Pesquisa"));
        return;
    }
    if (passo > 0 && (n == 0 || l >= n - 1)) {
        ui::Informar(QStringLiteral("Fim da Pesquisa"));
        return;
    }
    cxGrid1->linhaDefinir(l + passo);
    if (cxPageControl1->currentWidget() == cxTabSheet2) InformacaoMostrar();
}

void TFPesqProd::LinhaPrimeira() { cxGrid1->linhaDefinir(0); }

void TFPesqProd::LinhaUltima()
{
    // On an empty grid this asks for row -1.
    cxGrid1->linhaDefinir(cxGrid1DBTableView1->rowCount() - 1);
    if (cxPageControl1->currentWidget() == cxTabSheet2) InformacaoMostrar();
}

void TFPesqProd::localizar(qint64 produto)
{
    // A linear scan for the product id. When it is not in the result, the focus stays where it
    // was.
    for (int l = 0; l < cxGrid1DBTableView1->rowCount(); ++l)
        if (produtoLinha(l) == produto) {
            cxGrid1->linhaDefinir(l);
            return;
        }
}

// --- Pick --------------------------------------------------------------------------------------

void TFPesqProd::ProdutoSelecionar()
{
    // An empty result has nothing to pick.
    if (!envioLinha()) return;
    // The product id is narrowed to int for the shared result.
    PesqProd.PesqProdProduto = int(EnvioProduto);
    PesqProd.PesqProdOperacao = QStringLiteral("V");

    // Sizes of the picked product itself, read now: the stock grid may still
    // hold another product's.
    if (gradeTem(EnvioProduto)) {
        // Reloads only when the stock panel shows another product or none (StockProduto 0).
        if (StockProduto != EnvioProduto) {
            GradeEstoqueCarregar();
            dxLayoutEstoque->show();
        }
        // A product with sizes is picked from the size grid instead, through TamanhoSelecionar.
        ui::Informar(QStringLiteral("Clique no tamanho abaixo!"));
        cxGrid2->tabela()->setFocus();
        return;
    }
    // A caller that asked for a product back gets it, whatever switch 289 says.
    if (Chaves.INFQTD && !PesqProd.PesqProdSelecao) {
        // With INFQTD the product goes straight into the sale through the quantity dialog. The
        // form closes only if that was confirmed, and PesqProdSelecionou stays false.
        ItemPesquisaAdicionar();
        if (EnvioConfirmado) accept();
        return;
    }
    // The caller gets the barcode and the selection flag before the form closes.
    PesqProd.PesqProdCodBarra = EnvioCodBarra;
    PesqProd.PesqProdSelecionou = true;
    accept();
}

// --- Keys ----------------------------------------------------------------------------------------

bool TFPesqProd::eventFilter(QObject* o, QEvent* e)
{
    // Keys are handled only while the form is shown.
    if (e->type() == QEvent::KeyPress && isVisible()) {
        bool tratada = false;
        // A key whose move failed or was ended was still the search's: it
        // must not reach the widgets under the filter and run again.
        const bool ok = ui::Protegido([&] { tratada = teclaTratar(static_cast<QKeyEvent*>(e), o); });
        if (tratada || !ok) return true;
    }
    return QDialog::eventFilter(o, e);
}

bool TFPesqProd::teclaTratar(QKeyEvent* k, QObject* alvo)
{
    const auto mods = k->modifiers();
    const bool alt = mods & Qt::AltModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const int tecla = k->key();
    // Ctrl+Alt+T shows the SQL view and Ctrl+Alt+F hides it. They are tested before plain Alt,
    // where T transports and F goes to the last row.
    if (ctrl && alt && tecla == Qt::Key_T) {
        Memo1->show();
        return true;
    }
    if (ctrl && alt && tecla == Qt::Key_F) {
        Memo1->hide();
        return true;
    }
    // The Alt letter keys return true even when their target is hidden (E, A, M), so the key is
    // swallowed. Alt keys not listed return false and go on as usual.
    if (alt) {
        auto focar = [this](QWidget* w) {
            cxPageControl1->setCurrentWidget(cxTabSheet1);
            w->setFocus();
            return true;
        };
        switch (tecla) {
        case Qt::Key_L: return focar(cxGrid1->tabela());
        case Qt::Key_E:
            if (!dxLayoutEstoque->isHidden()) return focar(cxGrid2->tabela());
            return true;
        case Qt::Key_Q: cxPageControl1->setCurrentWidget(cxTabSheet3); return true;
        case Qt::Key_R: cxPageControl1->setCurrentWidget(cxTabSheet1); return true;
        case Qt::Key_A: if (AplicacaoVisivel) cxTextEdit5->setFocus(); return true;
        case Qt::Key_C: Edit3->setFocus(); return true;
        case Qt::Key_U: cxTextEdit2->setFocus(); return true;
        case Qt::Key_N: EditQ->setFocus(); return true;
        case Qt::Key_G: cxTextEdit4->setFocus(); return true;
        case Qt::Key_M: if (!dxLayoutMarca->isHidden()) cxTextEdit6->setFocus(); return true;
        case Qt::Key_Y: cxCurrencyEdit1->setFocus(); return true;
        case Qt::Key_B: cxCurrencyEdit2->setFocus(); return true;
        // click() emits buttonClicked, so changing the mode by keyboard also searches.
        case Qt::Key_W: cxRadioGroup1->button('I')->click(); return true;
        case Qt::Key_J: cxRadioGroup1->button('C')->click(); return true;
        case Qt::Key_K: cxRadioGroup1->button('T')->click(); return true;
        case Qt::Key_I: LinhaPrimeira(); return true;
        case Qt::Key_F: LinhaUltima(); return true;
        case Qt::Key_T: SBTransp->trigger(); return true;
        default: break;
        }
        return false;
    }
    switch (tecla) {
    case Qt::Key_F1: SBIncluir->trigger(); return true;
    // F2 tests the action's enabled state because it calls the handler directly instead of
    // triggering the action.
    case Qt::Key_F2: if (SBAlterar->isEnabled()) SBAlterarClick(); return true;
    case Qt::Key_F3: SBExcluir->trigger(); return true;
    case Qt::Key_F4: ItemVendaAdicionar(); return true;
    case Qt::Key_F5: ItemDevolucaoAdicionar(); return true;
    case Qt::Key_F6: CamposLimpar(); return true;
    case Qt::Key_F11: reject(); return true;
    case Qt::Key_PageUp: LinhaMover(-1); return true;
    case Qt::Key_PageDown: LinhaMover(1); return true;
    default: break;
    }
    const bool enter = tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
    // The eight search fields; Enter in any of them searches.
    const bool campoPesquisa = alvo == EditQ || alvo == Edit3 || alvo == cxTextEdit4 || alvo == cxTextEdit6 || alvo == cxTextEdit2 ||
                               alvo == cxTextEdit5 || alvo == cxCurrencyEdit1 || alvo == cxCurrencyEdit2;
    if (campoPesquisa && enter) {
        SBPesqClick();
        return true;
    }
    // Down in a search field moves the focus into the result grid.
    if (campoPesquisa && tecla == Qt::Key_Down) {
        cxGrid1->tabela()->setFocus();
        return true;
    }
    if (alvo == cxGrid1->tabela() && enter) {
        // Enter on a grid with no focused row is swallowed.
        if (linhaAtual() < 0) return true;
        ProdutoSelecionar();
        // After an item goes in through the quantity dialog with the form still open, the user is
        // asked whether to go on. "No" closes the form as rejected.
        if (Chaves.INFQTD && !PesqProd.PesqProdSelecao && isVisible() && !ui::Confirmar(QStringLiteral("Deseja selecionar mais itens?"))) reject();
        return true;
    }
    if (alvo == cxGrid2->tabela() && enter) {
        TamanhoSelecionar();
        return true;
    }
    return false;
}

// --- Rights and the product form -------------------------------------------------------------------

bool TFPesqProd::direitoVerificar(const QString& coluna)
{
    // Only an explicit 'N' refuses: a user without a row for the module may.
    SqlQuery& q = DM1->Abrir(QStringLiteral("Select ") + coluna + QStringLiteral(" From ACESSO Where USUCOD=") +
                             QString::number(Sessao.UsuarioCodigo) + QStringLiteral(" and MODULO=2"));
    // coluna is put into the statement text as is; the three callers pass the fixed names INCLUIR,
    // ALTERAR and EXCLUIR.
    const bool negado = !q.isEmpty() && q.field(coluna).asTrimmed().toUpper() == QLatin1String("N");
    q.close();
    if (negado) ui::Erro(QStringLiteral("Função desabilitada para este usuário!"));
    return !negado;
}

void TFPesqProd::cadastroAbrir(bool inclusao)
{
    // An inclusion opens the product form with product 0. An alteration passes the focused row's
    // product.
    const CadProdResposta r = CadProdAbrir(this, inclusao, inclusao ? 0 : int(produtoLinha(linhaAtual())));
    // After a save the search runs again and the saved product is focused if the current filters
    // still return it.
    if (r.gravado) {
        SBPesqClick();
        localizar(r.produto);
    }
}

void TFPesqProd::SBIncluirClick()
{
    if (!direitoVerificar(QStringLiteral("INCLUIR"))) return;
    cadastroAbrir(true);
}

void TFPesqProd::SBAlterarClick()
{
    if (!direitoVerificar(QStringLiteral("ALTERAR"))) return;
    // Rights are checked first, so a user without them gets the message even when no row is
    // focused.
    if (linhaAtual() < 0) return;
    cadastroAbrir(false);
}

void TFPesqProd::SBExcluirClick()
{
    if (!direitoVerificar(QStringLiteral("EXCLUIR"))) return;
    const int l = linhaAtual();
    if (l < 0) return;
    if (!ui::Confirmar(QStringLiteral("Deseja mesmo Inativar este Produto?"))) return;
    const qint64 produto = produtoLinha(l);
    // The product may already be inactive (another workstation): then nothing is sent.
    const Db::Linha linha{QStringLiteral("PRODUTO"), {{QStringLiteral("PRODUTO"), produto}}, {{QStringLiteral("PRODATIV"), QStringLiteral("I")}}};
    Db::Leitura leitura = Db::ConferirLinhaAcima(linha);
    leitura.lerAntes = true;
    // The UPDATE runs inside Db::Gravar under the record produto.situacao for this product. The
    // read prepared above goes with it.
    Db::Gravar(Db::Registro(QStringLiteral("produto.situacao"), {produto}), QStringLiteral("a situação do produto"),
               Db::Envio{linha.enviado, QStringLiteral("produto %1").arg(produto), {}},
               [&] {
                   DM1->Executar(QStringLiteral("Update PRODUTO Set PRODATIV = 'I' Where PRODUTO = ") + QString::number(produto));
                   return QVariant();
               },
               leitura);
}

// --- Side panels ---------------------------------------------------------------------------------

void TFPesqProd::Timer1Timer()
{
    // The timer is stopped explicitly, so linhaMudou's isActive test sees it idle from here on.
    Timer1.stop();
    const int l = linhaAtual();
    // Nothing loads without a focused row or when the row has no PRODUTO value.
    if (l < 0 || campo(l, QStringLiteral("PRODUTO")).isNull()) return;
    // If the focused row now holds a product other than the one linhaMudou recorded, nothing
    // loads.
    if (produtoLinha(l) != ProdutoFocado) {
        ui::Informar(QStringLiteral("Não localizado"));
        return;
    }
    LabelProduto->setText(campo(l, QStringLiteral("PRODCODBARRA")).toString().trimmed() + QStringLiteral(" - ") +
                          campo(l, QStringLiteral("PRODNOME")).toString().trimmed());
    // Each panel is read on its own: one refused leaves itself empty and
    // marked, the others still show this product; the first refusal is told.
    std::optional<DbError> recusa;
    // Runs one panel's read and keeps only the first DbError, so the later panels still load.
    auto painel = [&recusa](const std::function<void()>& ler) {
        try {
            ler();
        } catch (const DbError& e) {
            if (!recusa) recusa = e;
        }
    };
    // With EstoqEmp the stock panel follows each row. Otherwise a stock panel opened by the
    // Estoque button is hidden when the row changes.
    if (Chaves.EstoqEmp) {
        painel([this] { GradeEstoqueCarregar(); });
    } else if (!dxLayoutEstoque->isHidden()) {
        dxLayoutEstoque->hide();
    }
    if (Chaves.FOTOPROD) FotoCarregar(campo(l, QStringLiteral("PRODFOTO")).toString().trimmed());
    if (Chaves.RELACPRO) painel([this] { ProdutosRelacionadosCarregar(); });
    if (Chaves.INFOVEND) painel([this] { StatusCarregar(); });
    // The first refusal is raised only after every panel has had its turn.
    if (recusa) throw *recusa;
}

namespace {
// A side panel whose read was refused: nothing of another product stays in
// it, and its title says why it is empty.
void PainelRecusado(TabelaModelo* modelo, QLabel* titulo, const QString& nome)
{
    // Empties the model so no other product's rows stay under the title.
    modelo->limpar();
    titulo->setText(nome + QStringLiteral(" - não foi possível ler do servidor"));
}
} // namespace

void TFPesqProd::FotoCarregar(const QString& arquivo)
{
    Image1->hide();
    Image2->hide();
    FotoCarregada.clear();
    // The file name is appended to PastaFotos as is. Example: folder "fotos/" and "123.jpg" give
    // "fotos/123.jpg". An empty name gives no path and shows the placeholder.
    const QString caminho = arquivo.isEmpty() ? QString() : PastaFotos + arquivo;
    QPixmap p;
    if (!caminho.isEmpty() && QFileInfo::exists(caminho) && p.load(caminho)) {
        // Scaled to Image2's fixed 200×160, keeping the aspect ratio.
        Image2->setPixmap(p.scaled(Image2->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        Image2->show();
        // Set only after a successful load. InformacaoMostrar shows this same file on its page.
        FotoCarregada = caminho;
    } else {
        Image1->show();
    }
}

void TFPesqProd::StatusCarregar()
{
    SqlQuery q(&ADOCExecutPesq);
    q.setText(PesqProdStatusSql());
    // The status is read for ProdutoFocado, the product recorded by linhaMudou.
    q.setParam(QStringLiteral("COD"), ProdutoFocado);
    try {
        q.open();
    } catch (const DbError&) {
        // Another product's figures must not stand as this one's.
        for (QLabel* v : {ValorUltimaVenda, ValorUltimaCompra, ValorProgramada, ValorQuantidade, ValorSolicitada}) v->clear();
        for (QLabel* l : {LabelUltimaCompra, LabelProgramada, LabelQuantidade, LabelSolicitada}) l->hide();
        LabelUltimaVenda->show();
        LabelUltimaVenda->setText(QStringLiteral("Situação - não foi possível ler do servidor"));
        // Rethrown after marking the panel, so Timer1Timer's painel can record the refusal.
        throw;
    }
    for (QLabel* l : {LabelUltimaVenda, LabelUltimaCompra, LabelProgramada, LabelQuantidade, LabelSolicitada}) l->show();
    // With no row or no such field, an empty Field stands in and shows as empty or zero.
    auto valor = [&q](const char* c) { return q.isEmpty() || !q.hasField(QLatin1String(c)) ? Field({}, {}) : q.field(QLatin1String(c)); };
    // A hidden pair also has its value cleared, so no old figure shows again when it reappears.
    auto mostrar = [](QLabel* legenda, QLabel* v, bool visivel, const QString& texto) {
        legenda->setVisible(visivel);
        v->setVisible(visivel);
        v->setText(visivel ? texto : QString());
    };
    LabelUltimaVenda->setText(QStringLiteral("Ultima venda"));
    LabelUltimaCompra->setText(QStringLiteral("Ultima compra"));
    const QString venda = valor("Venda").asTrimmed(), entrada = valor("Entrada").asTrimmed();
    mostrar(LabelUltimaVenda, ValorUltimaVenda, !venda.isEmpty(), venda);
    mostrar(LabelUltimaCompra, ValorUltimaCompra, !entrada.isEmpty(), entrada);
    const QDate programada = valor("Programada").asDate();
    // An invalid date and 30/12/1899 both count as "no programmed delivery".
    const bool temData = programada.isValid() && programada != QDate(1899, 12, 30);
    mostrar(LabelProgramada, ValorProgramada, temData, temData ? programada.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    const Money oc = valor("QuantOC").asMoney(), sol = valor("Solicitacao").asMoney();
    // Quantities show only when positive, with three decimals.
    mostrar(LabelQuantidade, ValorQuantidade, oc > Money(), oc.toBr(3));
    mostrar(LabelSolicitada, ValorSolicitada, sol > Money(), sol.toBr(3));
    q.close();
}

void TFPesqProd::ProdutosRelacionadosCarregar()
{
    // The product is taken once, so the whole read uses the same one.
    const qint64 produto = ProdutoFocado;
    const QString titulo = QStringLiteral("Relacionamento do produto");
    SqlQuery* lido = nullptr;
    try {
        lido = &DM1->Abrir(ProdutosRelacionadosSql(Sessao.EmpresaCodigo, CodigoNumero(Sessao.VendaPedido), produto));
    } catch (const DbError&) {
        PainelRecusado(cxGrid7TableView1, LabelRelacionados, titulo);
        throw;
    }
    SqlQuery& q = *lido;
    LabelRelacionados->setText(titulo);
    std::vector<QVariantList> linhas;
    for (q.first(); !q.eof(); q.next()) {
        // TIPO "S" is shown as Similar; any other value as "Vende-se juntos".
        const QString tipo = q.field(QStringLiteral("TIPO")).asTrimmed().toUpper();
        // Eight values per row: the seven grid columns plus STAT at index 7.
        linhas.push_back({q.field(QStringLiteral("QUANT")).value(),
                          tipo == QLatin1String("S") ? QStringLiteral("Similar") : QStringLiteral("Vende-se juntos"),
                          q.field(QStringLiteral("PRODCODBARRA")).asTrimmed(), q.field(QStringLiteral("PRODNOME")).asTrimmed(),
                          q.field(QStringLiteral("QESTOQUE")).value(), q.field(QStringLiteral("PRODPRECVEND")).value(),
                          q.field(QStringLiteral("PRODUTO")).value(), q.field(QStringLiteral("STAT")).asTrimmed()});
    }
    q.close();
    cxGrid7TableView1->carregar(std::move(linhas));
}

void TFPesqProd::VendaTotaisMostrar()
{
    auto* painel = findChild<QWidget*>(QStringLiteral("dxLayoutTotais"));
    // The totals panel shows only while a sale is open, meaning a nonzero order number.
    const bool aberta = CodigoNumero(Sessao.VendaPedido) != 0;
    painel->setVisible(aberta);
    if (!aberta) return;
    // Without a Totais callback the four totals show as zero.
    const std::array<Money, 4> t = PesqProdVenda.Totais ? PesqProdVenda.Totais() : std::array<Money, 4>{};
    cxVerticalGrid1->definir(QStringLiteral("SubTotal"), QVariant::fromValue(t[0]));
    cxVerticalGrid1->definir(QStringLiteral("Desconto"), QVariant::fromValue(t[1]));
    cxVerticalGrid1->definir(QStringLiteral("Acrecimo"), QVariant::fromValue(t[2]));
    cxVerticalGrid1->definir(QStringLiteral("Total"), QVariant::fromValue(t[3]));
}

void TFPesqProd::InformacaoMostrar()
{
    // Nothing of the product shown before stays under another's row.
    for (const auto& r : kInformacaoLinhas) cxDBVerticalGrid1->definir(QLatin1String(r[0]), QVariant());
    Image3->clear();
    LabelInformacao->hide();
    const qint64 produto = produtoLinha(linhaAtual());
    // Without a focused row the product is 0 and the page stays empty.
    if (produto == 0) return;
    SqlQuery q(&ADOCProduto);
    q.setText(PesqProdInformacaoSql());
    q.setParam(QStringLiteral("COD"), produto);
    try {
        q.open();
    } catch (...) {
        // Shown before rethrowing, so the page says why it is empty.
        LabelInformacao->show();
        throw;
    }
    if (q.isEmpty()) {
        q.close();
        return;
    }
    // A field missing from the result reads as an empty Field, shown as empty text or zero.
    auto f = [&q](const char* c) { return q.hasField(QLatin1String(c)) ? q.field(QLatin1String(c)) : Field({}, {}); };
    // Null dates show as empty; the others as dd/MM/yyyy.
    auto data = [](const Field& v) { return v.isNull() ? QString() : v.asDateTime().toString(QStringLiteral("dd/MM/yyyy")); };
    GradeVertical* g = cxDBVerticalGrid1;
    g->definir(QStringLiteral("Status"), f("PRODATIV").asTrimmed() == QLatin1String("A") ? QStringLiteral("Ativo") : QStringLiteral("Inativo"));
    g->definir(QStringLiteral("ForaLinha"), f("FORALINHA").asTrimmed() == QLatin1String("S") ? QStringLiteral("Sim") : QStringLiteral("Não"));
    g->definir(QStringLiteral("Descricao"), f("PRODNOME").asTrimmed());
    g->definir(QStringLiteral("CodBarra"), f("PRODCODBARRA").asTrimmed());
    g->definir(QStringLiteral("VlrVenda"), f("PRODPRECVEND").asMoney().toBr(2));
    g->definir(QStringLiteral("DescontoMaximo"), f("DESCONTMAX").asMoney().toBr(2));
    g->definir(QStringLiteral("Unidade"), f("PRODUNDVEND").asTrimmed());
    g->definir(QStringLiteral("NCM"), f("CLASSFFISC").asTrimmed());
    g->definir(QStringLiteral("Cadastrado"), data(f("PRODDATCAD")));
    g->definir(QStringLiteral("CadastradoPor"), f("USUCADNOME").asTrimmed());
    g->definir(QStringLiteral("Alterado"), data(f("DATALTER")));
    g->definir(QStringLiteral("AlteradoPor"), f("USUALTNOME").asTrimmed());
    g->definir(QStringLiteral("Grupo"), f("GRUPNOME").asTrimmed());
    g->definir(QStringLiteral("Subgrupo"), f("SUBGNOME").asTrimmed());
    g->definir(QStringLiteral("Marca"), f("FABRNOME").asTrimmed());
    g->definir(QStringLiteral("Margem"), f("PRODMARG").asMoney().toBr(2));
    g->definir(QStringLiteral("PesoLiquido"), f("PRODPESOL").asMoney().toBr(3));
    g->definir(QStringLiteral("PesoBruto"), f("PRODPESOB").asMoney().toBr(3));
    g->definir(QStringLiteral("Volume"), f("PRODVOLUME").asMoney().toBr(3));
    g->definir(QStringLiteral("UltVenda"), data(f("ULTVENDA")));
    g->definir(QStringLiteral("UltEntrada"), data(f("ULTENTRADA")));
    g->definir(QStringLiteral("EntregaProgramada"), data(f("ENTREGAPROG")));
    g->definir(QStringLiteral("CustoMedio"), f("PRODCUSTMEDIO").asMoney().toBr(2));
    g->definir(QStringLiteral("UltPreco"), f("PRODULTPCCOMP").asMoney().toBr(2));
    g->definir(QStringLiteral("VlrLucro"), f("PRODVALVEND2").asMoney().toBr(2));
    q.close();
    // Uses the photo the side panel loaded last, or a generic file icon when there is none.
    if (!FotoCarregada.isEmpty())
        Image3->setPixmap(QPixmap(FotoCarregada).scaled(Image3->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        Image3->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(96, 96));
}

// --- Stock by deposit and sizes ------------------------------------------------------------------

void TFPesqProd::gradeAbrir(qint64 produto)
{
    // The shared query is cleared before reuse. Callers close it once they have read it.
    ADOQGrade.clear();
    ADOQGrade.setText(PesqProdGradeSql());
    ADOQGrade.setParam(QStringLiteral("COD"), produto);
    ADOQGrade.open();
}

bool TFPesqProd::gradeTem(qint64 produto)
{
    // A product has sizes when the size query returns a row.
    gradeAbrir(produto);
    const bool tem = !ADOQGrade.isEmpty();
    ADOQGrade.close();
    return tem;
}

void TFPesqProd::GradeEstoqueCarregar()
{
    // Reads the focused row's product, not ProdutoFocado.
    const qint64 produto = produtoLinha(linhaAtual());
    // The panel names its product only once both its reads succeeded.
    StockProduto = 0;
    try {
        gradeAbrir(produto);
    } catch (const DbError&) {
        PainelRecusado(cxGrid2TableView1, LabelEstoque, QStringLiteral("Estoque"));
        throw;
    }
    // Starts again from a single visible column before applying this product's sizes.
    cxGrid2->colunaVisivel(0, true);
    for (int c = 1; c < 13; ++c) cxGrid2->colunaVisivel(c, false);
    StockGradeTem = !ADOQGrade.isEmpty();
    if (StockGradeTem) {
        for (int c = 0; c < 13; ++c) {
            const QString rotulo = ADOQGrade.field(QStringLiteral("GRADE%1").arg(c + 1)).asTrimmed();
            // Column 0 always stays visible. The others show only with a label. Example: GRADE1
            // "P", GRADE2 "M", GRADE3 empty leave columns 0 and 1 visible and column 2 hidden.
            if (c > 0) cxGrid2->colunaVisivel(c, !rotulo.isEmpty());
            cxGrid2TableView1->definirTitulo(c, rotulo);
        }
    } else {
        cxGrid2->tabela()->horizontalHeader()->resizeSection(0, 80);
        cxGrid2TableView1->definirTitulo(0, QStringLiteral("Quantidade"));
    }
    ADOQGrade.close();
    cxGrid2TableView1->definirTitulo(13, QStringLiteral("Estoque Trânsito"));
    try {
        EstoqueDepositosCarregar(produto);
    } catch (const DbError&) {
        PainelRecusado(cxGrid2TableView1, LabelEstoque, QStringLiteral("Estoque"));
        throw;
    }
    StockProduto = produto;
    LabelEstoque->setText(QStringLiteral("Estoque"));
}

void TFPesqProd::EstoqueDepositosCarregar(qint64 produto)
{
    SqlQuery& q = DM1->Abrir(EstoqueDepositosSql(Chaves.ESTOQAT, Sessao.EmpresaCodigo, CodigoNumero(Sessao.VendaPedido), produto));
    std::vector<QVariantList> linhas;
    for (q.first(); !q.eof(); q.next()) {
        // Fifteen values. Only quantity (0), transit (13) and deposit plus location (14) are
        // filled; the size columns 1 to 12 stay null.
        QVariantList l(15);
        l[0] = q.field(QStringLiteral("ESTOQUE")).value();
        l[13] = q.field(QStringLiteral("TRANSF_ENV")).value();
        l[14] = q.field(QStringLiteral("DEPONOME")).asTrimmed() + QLatin1Char(' ') + q.field(QStringLiteral("LOCALIZ")).asTrimmed();
        linhas.push_back(l);
    }
    q.close();
    cxGrid2TableView1->carregar(std::move(linhas));
}

void TFPesqProd::TamanhoSelecionar()
{
    // Confirmed before anything is read or stored.
    if (!ui::Confirmar(QStringLiteral("Deseja mesmo enviar este produto para venda?"))) return;
    const int l = linhaAtual();
    if (l < 0) return;
    const qint64 produto = produtoLinha(l);
    // The sizes are the picked product's own, whatever the grid showed last.
    const bool temGrade = gradeTem(produto);
    const QModelIndex i = cxGrid2->tabela()->currentIndex();
    // The size column is passed 1-based, with 0 when no cell is current. Example: current cell in
    // column 2 gives 3.
    const int coluna = i.isValid() ? i.column() + 1 : 0;
    PesqProd.PesqProdProduto = int(produto);
    PesqProd.PesqProdCodBarra = TamanhoCodigoBarra(campo(l, QStringLiteral("PRODCODBARRA")).toString().trimmed(), temGrade, coluna);
    PesqProd.PesqProdSelecionou = true;
    accept();
}

// --- Items into the sale ---------------------------------------------------------------------------

bool TFPesqProd::envioLinha()
{
    const int l = linhaAtual();
    // With no row it returns false and leaves the previous Envio values as they were.
    if (l < 0) return false;
    // 'P' marks a row of the result grid. ItemPesquisaAdicionar and ItemVendaGravar branch on it.
    EnvioOrigem = QLatin1Char('P');
    EnvioProduto = produtoLinha(l);
    EnvioCodBarra = campo(l, QStringLiteral("PRODCODBARRA")).toString().trimmed();
    EnvioNome = campo(l, QStringLiteral("PRODNOME")).toString().trimmed();
    return true;
}

void TFPesqProd::ItemVendaAdicionar()
{
    if (!envioLinha()) return;
    PesqProd.PesqProdOperacao = QStringLiteral("V");
    ItemPesquisaAdicionar();
}

void TFPesqProd::ItemDevolucaoAdicionar()
{
    if (!envioLinha()) return;
    PesqProd.PesqProdOperacao = QStringLiteral("D");
    ItemPesquisaAdicionar();
}

void TFPesqProd::RelacionadoEnviar(int linha)
{
    if (linha < 0 || linha >= cxGrid7TableView1->rowCount()) return;
    // Quantity and state are read from the focused row: the one whose button was pressed.
    cxGrid7->linhaDefinir(linha);
    EnvioOrigem = QLatin1Char('R');
    // Column 6 is the hidden product id, 2 the barcode and 3 the name.
    EnvioProduto = cxGrid7TableView1->valor(linha, 6).toLongLong();
    EnvioCodBarra = cxGrid7TableView1->valor(linha, 2).toString();
    EnvioNome = cxGrid7TableView1->valor(linha, 3).toString();
    ItemPesquisaAdicionar();
}

void TFPesqProd::ItemPesquisaAdicionar()
{
    // Clears the previous attempt's outcome, so a refused or cancelled step cannot leave stale
    // values for the write.
    EnvioConfirmado = false;
    EnvioLinhaAlterada.reset();
    EnvioLinhaComoLida = {};
    EnvioLinhaAlteradaTratar = {};
    // A mandatory client stops the item before the quantity dialog opens.
    if (PesqProdVenda.ClienteObrigatorio.trimmed().toUpper() == QLatin1String("S") && !PesqProd.ClienteInformado) {
        ui::Informar(QStringLiteral("O Cliente deve ser informado!"));
        return;
    }
    // The seller rule applies only when the sale screen provides the callback and it reports the
    // field as visible.
    const bool vendedorVisivel = PesqProdVenda.VendedorCampoVisivel && PesqProdVenda.VendedorCampoVisivel();
    if (vendedorVisivel && PesqProdVenda.ParamVendProd && !PesqProd.VendedorInformado) {
        ui::Informar(QStringLiteral("O Vendedor deve ser informado!"));
        return;
    }
    // A related product proposes its own quantity, not the focused row's.
    if (EnvioOrigem == QLatin1Char('R')) {
        const int r = cxGrid7->linhaAtual();
        EnvioQuantidade = PesqProdQuantidadeProposta(cxGrid7TableView1->valor(r, 0));
    } else {
        // QUANT from the result row, with 0 proposing 1.
        EnvioQuantidade = PesqProdQuantidadeProposta(campo(linhaAtual(), QStringLiteral("QUANT")));
    }
    QuantidadeVendaInformar();
    // The item is written only when the quantity dialog confirmed it.
    if (EnvioConfirmado) ItemVendaGravar();
}

void TFPesqProd::QuantidadeVendaInformar()
{
    // The item document is built by the dialog: the walk-in customer and the
    // seller "0" must be in place before it opens.
    if (Sessao.VendedorCodigo.trimmed().isEmpty()) Sessao.VendedorCodigo = QStringLiteral("0");
    // An empty client becomes the session's default client.
    if (Sessao.ClienteCodigo.trimmed().isEmpty()) Sessao.ClienteCodigo = Sessao.ClientePadrao;

    PesqProdItemEntrada e;
    e.codBarra = EnvioCodBarra;
    e.produto = EnvioProduto;
    e.descricao = EnvioNome;
    e.quantidade = EnvioQuantidade;
    e.opcaoExtra = Chaves.INCMAS;
    // A related product takes the STAT carried at index 7 of its row; a result row takes its STAT
    // field.
    const QString stat = EnvioOrigem == QLatin1Char('R') ? cxGrid7TableView1->valor(cxGrid7->linhaAtual(), 7).toString()
                                                         : campo(linhaAtual(), QStringLiteral("STAT")).toString();
    e.operacao = PesqProdOperacaoItem(stat, PesqProd.PesqProdOperacao);
    // Without the sale screen's callback, nothing is sent and EnvioConfirmado stays false.
    if (!PesqProdVenda.QuantidadeInformar) {
        ui::Informar(QStringLiteral("Abra a tela de vendas para incluir itens pela pesquisa."));
        return;
    }
    PesqProdVenda.QuantidadeInformar(this, e);
    // The dialog may change the operation, and its choice becomes the current one.
    PesqProd.PesqProdOperacao = e.operacao;
    EnvioConfirmado = e.confirmado;
    EnvioItemJson = e.itemJson;
    EnvioLinhaAlterada = e.linhaAlterada;
    EnvioLinhaComoLida = e.linhaComoLida;
    EnvioLinhaAlteradaTratar = e.linhaAlteradaTratar;
    if (EnvioConfirmado) PesqProd.PesqProdItemIncluido = true;
}

void TFPesqProd::ItemVendaGravar()
{
    // The item JSON goes into the statement only through SqlTexto.
    const QString sql = QStringLiteral("exec sp_venda_produto_pesq_json ") + SqlTexto(EnvioItemJson);
    Memo1->setPlainText(sql);
    // The procedure answers its verdict only as a row: the row is kept in the
    // batch, so the write's token keeps a refusal and its words with it and a
    // lost answer is told refused, never added.
    const QString lote = QStringList{
        QStringLiteral("DECLARE @R TABLE(che nvarchar(10),men nvarchar(max),item int);"),
        QStringLiteral("INSERT INTO @R ") + sql + QLatin1Char(';'),
        QStringLiteral("DECLARE @CHE nvarchar(10),@MEN nvarchar(max);"),
        QStringLiteral("SELECT TOP 1 @CHE=che,@MEN=men FROM @R;"),
        QStringLiteral("SELECT che,men,item FROM @R;"),
    }.join(QLatin1Char('\n'));
    // Receives the procedure's message from the first row of the batch's final SELECT.
    QString men;
    const int empresa = Sessao.EmpresaCodigo;
    // The order number comes from the session text; text that is not a number gives 0.
    const qint64 pedido = Sessao.VendaPedido.trimmed().toLongLong();
    const qint64 produto = EnvioProduto;
    // The item goes under the sale's one record, as every write on the sale
    // (kind "item.pesquisa" of the sale's writes): whatever the sale holds
    // unknown is settled first, by this F4 or by any next move on the sale,
    // and this same item found written is not sent again. After a lost answer
    // its token tells the outcome: the product's lines cannot, since another
    // workstation may add to them meanwhile. A change of a line still names
    // the values it sets on it, for the list shown after a settle.
    Db::Envio envio{{{QStringLiteral("escrita"), QStringLiteral("item.pesquisa")},
                     {QStringLiteral("produto"), produto},
                     {QStringLiteral("documento"), EnvioItemJson}},
                    {},
                    {}};
    envio.veredito = {QStringLiteral("@CHE='N'"), QStringLiteral("@MEN")};
    Db::Leitura leitura;
    // A read check goes with the write only when the dialog changed an existing line.
    if (EnvioLinhaAlterada) leitura = Db::ConferirLinhaAcima(*EnvioLinhaAlterada);
    const QString oQue = QStringLiteral("o item %1 da venda").arg(EnvioCodBarra);
    try {
        VendaAbertaGravar(
            empresa, pedido, oQue, envio,
            [&] {
                // Runs the whole batch and keeps the men column. An empty answer leaves men empty.
                const std::function<QVariant()> escrever = [&] {
                    SqlQuery& q = DM1->Abrir(lote);
                    if (!q.isEmpty()) men = q.field(QStringLiteral("men")).asString();
                    q.close();
                    return QVariant();
                };
                // A changed line goes only over the line as the dialog showed it.
                return EnvioLinhaComoLida ? EnvioLinhaComoLida(escrever) : escrever();
            },
            leitura);
    } catch (const DbError& e) {
        // The sale screen's handler may take the error; then nothing more is done here.
        if (EnvioLinhaAlteradaTratar && EnvioLinhaAlteradaTratar(e)) return;
        // Refused by the server (its 'N'): its words, and nothing done as if
        // the item were in the sale (no release, no totals, no search again).
        // A lost answer the token found not written is no server error: the
        // operator may send it again.
        if (e.recusada() || e.incerto() || e.mensagem() == Db::MensagemNadaGravado(oQue)) {
            ui::Erro(e.mensagem());
            return;
        }
        // Any other error is logged with the statement text before the operator is told.
        ErroSqlRegistrar(sql, QStringLiteral("Vendas"), QStringLiteral("Pesquisa de Produtos"), QStringLiteral("Incluir Alterar Itens"));
        ui::Informar(QStringLiteral("Erro ao adicionar o item na venda, este erro foi enviado para o suporte !"));
        return;
    }
    // The procedure's message is shown even after a successful write.
    if (!men.trimmed().isEmpty()) ui::Informar(men);
    if (PesqProdVenda.ItemGravado) PesqProdVenda.ItemGravado();
    if (PesqProdVenda.VendaSomarProduto) PesqProdVenda.VendaSomarProduto();
    PesqProd.PesqProdItemIncluido = true;
    // After a result-grid item the search runs again and refocuses the product, so its quantities
    // are current. After a related item only the related list reloads.
    if (EnvioOrigem == QLatin1Char('P')) {
        const qint64 produto = EnvioProduto;
        SBPesqClick();
        localizar(produto);
    } else {
        ProdutosRelacionadosCarregar();
    }
    VendaTotaisMostrar();
}

// The customer record's product movement.
#include "UCadClieMovimentacao.h"
#include "UCadClie.h"
#include "core/UGradeRelatorio.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "core/Unit_Imp_Padrao_Geral.h"
#include "history/UVisulVenda.h"
#include "platform/db/StoredProc.h"
#include "platform/report/Report.h"
#include "platform/ui/PluginCarregar.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Every date shown here, in the grids, the chart's labels and its summary, is turned into text
// with this one pattern.
const QString DataFormatoMov = QStringLiteral("dd/MM/yyyy");
// The plugin files start empty. GraficoPluginDefinir and Grafico3DPluginDefinir set them, and they
// are read only when a chart is first loaded.
QString graficosPlugin;
QString graficos3dPlugin;

// Runs a statement with its values bound by name. It uses `conexao` when one is given, otherwise
// the shared DM1->ADOCExecut. The rows are taken out before the query closes, so the returned
// ResultSet stays usable after the query is gone.
ResultSet ler(const QString& sql, const QVariantMap& parametros = {}, SqlConnection* conexao = nullptr)
{
    SqlQuery q(conexao ? conexao : &DM1->ADOCExecut);
    q.setText(sql);
    for (auto i = parametros.begin(); i != parametros.end(); ++i) q.setParam(i.key(), i.value());
    q.open();
    ResultSet rs = q.takeResult();
    q.close();
    return rs;
}

// A null or invalid date gives an empty text, so a missing date shows as a blank cell instead of a
// default date.
QString dataTexto(const QVariant& v)
{
    const QDate d = v.toDate();
    return d.isValid() ? d.toString(DataFormatoMov) : QString();
}

// The rows as the grid shows them: one value per named column.
std::vector<QVariantList> colunas(const ResultSet& rs, const std::vector<const char*>& nomes)
{
    // Picks the named columns in the given order, which must match the grid's captions one for
    // one. Date and date-time values become "dd/MM/yyyy" text. Strings are trimmed, so padded
    // columns compare and show without trailing blanks. Other values pass as they are, so money
    // columns keep their numeric value and the grid's decimal setting formats them.
    std::vector<QVariantList> linhas;
    linhas.reserve(rs.linhas.size());
    for (const QVariantList& l : rs.linhas) {
        QVariantList v;
        for (const char* n : nomes) {
            QVariant x = MovimentoCampo(rs, l, n);
            if (x.metaType().id() == QMetaType::QDate || x.metaType().id() == QMetaType::QDateTime) x = dataTexto(x);
            else if (x.metaType().id() == QMetaType::QString) x = x.toString().trimmed();
            v << x;
        }
        linhas.push_back(std::move(v));
    }
    return linhas;
}

// Money as two-decimal Brazilian text with one trailing space. Used for the chart summary's
// values.
QString valorTextoMov(const Money& m) { return m.toBr(2) + QLatin1Char(' '); }

// The combo's items are in a fixed order, and callers pass `currentIndex()` straight into the
// filter structures, so reordering items changes the filter. An `inicial` of -1 leaves the combo
// with nothing selected.
QComboBox* lista(QWidget* pai, const char* nome, const QStringList& itens, int inicial)
{
    QComboBox* c = CadClieLista(pai, nome);
    c->addItems(itens);
    c->setCurrentIndex(inicial);
    return c;
}

// A row of captioned filters.
QHBoxLayout* filtros(QWidget* pai, const std::vector<std::pair<const char*, QWidget*>>& campos)
{
    // Each caption goes before its field; a null caption puts the widget alone. The final stretch
    // keeps the filters packed to the left.
    auto* l = new QHBoxLayout;
    for (const auto& [legenda, w] : campos) {
        if (legenda) l->addWidget(new QLabel(QString::fromUtf8(legenda), pai));
        l->addWidget(w);
    }
    l->addStretch(1);
    return l;
}

} // namespace

void GraficoPluginDefinir(const QString& arquivo) { graficosPlugin = arquivo; }

// Answers null and fills `erro` when the plugin cannot be loaded; graficoDesenhar shows that text
// and draws nothing.
GraficoDesenho* GraficoDesenhoCarregar(QString* erro)
{
    return PluginInterface<GraficoDesenho>(QStringLiteral("balcao_graficos"), graficosPlugin, erro);
}

void Grafico3DPluginDefinir(const QString& arquivo) { graficos3dPlugin = arquivo; }

GraficoDesenho* Grafico3DDesenhoCarregar(QString* erro)
{
    return PluginInterface<GraficoDesenho>(QStringLiteral("balcao_graficos3d"), graficos3dPlugin, erro);
}

// The tab widget and every field hang from `pagina`, so Qt deletes them with the page. The grid
// models (the ADOQ members) are handed out by CadClieGrade. Captions in each CadClieGrade call
// must stay in the same order as the column names that the matching load passes to `colunas`.
TCadClieMovimentacao::TCadClieMovimentacao(TFCadClie* form, QWidget* pagina) : QObject(pagina), form_(form)
{
    setObjectName(QStringLiteral("Movimentacao"));
    PageControlMov = new QTabWidget(pagina);
    PageControlMov->setObjectName(QStringLiteral("PageControlMov"));
    // Tabs are created without a parent; addTab reparents them to PageControlMov.
    auto aba = [this](const char* nome, const char* legenda) {
        auto* w = new QWidget;
        w->setObjectName(QLatin1String(nome));
        PageControlMov->addTab(w, QString::fromUtf8(legenda));
        return w;
    };
    TSVendas = aba("TSVendas", "Vendas");
    TSProdVendidos = aba("TSProdVendidos", "Produtos Vendidos");
    TSGrafico = aba("TSGrafico", "Grafico de Vendas");
    TSProdComprados = aba("TSProdComprados", "Produtos Comprados");
    TSVeiculos = aba("TSVeiculos", "Veiculos / Maquinas");
    TSCompras = aba("TSCompras", "Compras");
    (new QVBoxLayout(pagina))->addWidget(PageControlMov);

    // Sales.
    CBVendaTipo = lista(TSVendas, "CBVendaTipo", {QStringLiteral("Venda"), QString::fromUtf8("Orçamento"), QStringLiteral("Todos")}, 0);
    // The index goes to VendasFiltroDados::status as is: 0 is active, 1 is cancelled.
    CBVendaStatus = lista(TSVendas, "CBVendaStatus", {QStringLiteral("Ativa"), QStringLiteral("Cancelada")}, 0);
    EditVendaDe = CadClieData(TSVendas, "EditVendaDe");
    EditVendaAte = CadClieData(TSVendas, "EditVendaAte");
    EditVendaTipo = CadClieCampo(TSVendas, "EditVendaTipo");
    EditVendaVendedor = CadClieCampo(TSVendas, "EditVendaVendedor");
    cxButton19 = CadClieBotao(TSVendas, "cxButton19", "Pesquisar");
    // Column 0 is the order number and the hidden column 11 is the company code. vendaMostrar
    // reads both to load the sale's items and installments.
    GradeVendas = CadClieGrade(TSVendas, "GradeVendas",
                        {QString::fromUtf8("Código"), QStringLiteral("Data"), QStringLiteral("Tipo"), QStringLiteral("Vlr Produto"),
                         QStringLiteral("Vlr. Desconto"), QStringLiteral("Vlr. Juros"), QStringLiteral("Vlr. Frete"), QString::fromUtf8("Vlr. Serviço"),
                         QStringLiteral("Vlr Total"), QStringLiteral("Empresa"), QStringLiteral("Vendedor"), QStringLiteral("EMPCODIGO")},
                        ADOQVendas);
    // The footer counts the sales in column 0 and sums the money columns 3 to 8.
    ADOQVendas->definirResumo(0, TabelaModelo::Resumo::Contagem);
    for (int c = 3; c <= 8; ++c) {
        ADOQVendas->definirCasas(c, 2);
        ADOQVendas->definirResumo(c, TabelaModelo::Resumo::Soma);
    }
    // The company code is only needed to look the sale up, so it stays out of view.
    GradeVendas->colunaVisivel(11, false);
    GradeVendaItens = CadClieGrade(TSVendas, "GradeVendaItens",
                            {QStringLiteral("Tipo"), QStringLiteral("Item"), QStringLiteral("Produto"), QStringLiteral("Quant."), QStringLiteral("Unid."),
                             QStringLiteral("Vlr. Unit."), QString::fromUtf8("Cód. Barras"), QString::fromUtf8("Descrição"), QStringLiteral("Acre./Desc."),
                             QStringLiteral("Vlr. Total"), QStringLiteral("Ref."), QStringLiteral("Cor"), QStringLiteral("Marca"), QStringLiteral("Margem"),
                             QString::fromUtf8("Nº Série"), QStringLiteral("Custo"), QStringLiteral("Estoque")},
                            ADOQVendaItens);
    // Columns 13 (margin) and 15 (cost) are also switched by TabSheet3Show according to the user's
    // right.
    for (int c : {5, 8, 9, 15}) ADOQVendaItens->definirCasas(c, 2);
    GradeVendaParcelas = CadClieGrade(TSVendas, "GradeVendaParcelas",
                               {QStringLiteral("Parcela"), QStringLiteral("Vlr Parcela"), QStringLiteral("Vencimento"), QStringLiteral("Forma de Pagto")},
                               ADOQVendaParcelas);
    ADOQVendaParcelas->definirCasas(1, 2);
    {
        auto* l = new QVBoxLayout(TSVendas);
        l->addLayout(filtros(TSVendas, {{"Tipo", CBVendaTipo}, {"De data", EditVendaDe}, {"ate", EditVendaAte}, {"Tipo", EditVendaTipo},
                                        {"Vendedor", EditVendaVendedor}, {"Status", CBVendaStatus}, {nullptr, cxButton19}}));
        l->addWidget(new QLabel(QStringLiteral("Listagem de vendas"), TSVendas));
        l->addWidget(GradeVendas, 2);
        auto* baixo = new QHBoxLayout;
        auto* itens = new QVBoxLayout;
        itens->addWidget(new QLabel(QStringLiteral("Listagem de produtos"), TSVendas));
        itens->addWidget(GradeVendaItens);
        auto* parcelas = new QVBoxLayout;
        parcelas->addWidget(new QLabel(QStringLiteral("Pagamento informado"), TSVendas));
        parcelas->addWidget(GradeVendaParcelas);
        baixo->addLayout(itens, 3);
        baixo->addLayout(parcelas, 1);
        l->addLayout(baixo, 2);
    }

    // Products sold.
    EditProdDe = CadClieData(TSProdVendidos, "EditProdDe");
    EditProdAte = CadClieData(TSProdVendidos, "EditProdAte");
    // The index goes to ProdutosVendidosFiltroDados::retirar; the two items' order is their
    // meaning.
    CBRetirar = lista(TSProdVendidos, "CBRetirar", {QStringLiteral("Ritira vendas"), QStringLiteral("Apenas as Vendas")}, 0);
    EditPedidos = CadClieCampo(TSProdVendidos, "EditPedidos");
    EditDescricao = CadClieCampo(TSProdVendidos, "EditDescricao");
    EditCodBarras = CadClieCampo(TSProdVendidos, "EditCodBarras");
    EditMarca = CadClieCampo(TSProdVendidos, "EditMarca");
    EditGrupo = CadClieCampo(TSProdVendidos, "EditGrupo");
    EditCor = CadClieCampo(TSProdVendidos, "EditCor");
    // Starts on "Não". produtosFiltro treats only index 0 as consolidating across companies.
    CBConsolidar = lista(TSProdVendidos, "CBConsolidar", {QStringLiteral("Sim"), QString::fromUtf8("Não")}, 1);
    CBFinanceiro = lista(TSProdVendidos, "CBFinanceiro", {QStringLiteral("Sim"), QString::fromUtf8("Não"), QStringLiteral("Todos")}, 2);
    SBClieProd = CadClieBotao(TSProdVendidos, "SBClieProd", "Pesquisar");
    cxButton18 = CadClieBotao(TSProdVendidos, "cxButton18", "Imprimir");
    // The hidden column 10 holds the product code. produtoMostrar sends it as :PRO to list this
    // customer's purchases of that product.
    GradeProdVendidos = CadClieGrade(TSProdVendidos, "GradeProdVendidos",
                              {QString::fromUtf8("Descrição"), QStringLiteral("Status"), QString::fromUtf8("Código Barras"), QStringLiteral("Quant."),
                               QStringLiteral("Vlr. Venda"), QString::fromUtf8("Quant. Devolução"), QString::fromUtf8("VLr Devolução"),
                               QStringLiteral("Quant. Total"), QStringLiteral("Vlr. Total"), QStringLiteral("Ultimo Vlr. Unit"), QStringLiteral("PRODUTO")},
                              ADOQProdVendidos);
    for (int c : {4, 6, 8, 9}) ADOQProdVendidos->definirCasas(c, 2);
    GradeProdVendidos->colunaVisivel(10, false);
    GradeProdVendidos->definirTextoVazio(QStringLiteral("Nenhum produto encontrado"));
    // The hidden columns 10 and 11 are GERVEND and the company code. Column 8 is the order number,
    // which parcelasCarregar and produtoVendaAbrir read together with column 11.
    GradeProdVendas = CadClieGrade(TSProdVendidos, "GradeProdVendas",
                            {QStringLiteral("Quant."), QStringLiteral("Unid."), QStringLiteral("Vlr Unit."), QStringLiteral("Vlr Desc."),
                             QStringLiteral("Data"), QStringLiteral("Vlr. Total"), QStringLiteral("Empresa"), QStringLiteral("Vendedor"),
                             QStringLiteral("Venda"), QStringLiteral("Tipo"), QStringLiteral("GERVEND"), QStringLiteral("EMPCODIGO")},
                            ADOQProdVendas);
    for (int c : {2, 3, 5}) ADOQProdVendas->definirCasas(c, 2);
    GradeProdVendas->colunaVisivel(10, false);
    GradeProdVendas->colunaVisivel(11, false);
    GradeProdVendas->definirTextoVazio(QStringLiteral("Nenhuma venda encontrada"));
    // The "..." button in the order column opens that sale (produtoVendaAbrir).
    GradeProdVendas->definirBotoes(8, {QStringLiteral("...")});
    GradeProdParcelas = CadClieGrade(TSProdVendidos, "GradeProdParcelas",
                              {QStringLiteral("Parcela"), QStringLiteral("Vlr Parcela"), QStringLiteral("Vencimento"), QStringLiteral("Forma de Pagto")},
                              ADOQProdParcelas);
    ADOQProdParcelas->definirCasas(1, 2);
    // Only a placeholder. graficoDesenhar adds the plugin's chart to this layout on the first
    // draw, so the layout must exist before then.
    GraficoPreco = new QWidget(TSProdVendidos);
    GraficoPreco->setObjectName(QStringLiteral("GraficoPreco"));
    GraficoPreco->setMinimumHeight(160);
    new QVBoxLayout(GraficoPreco);
    {
        auto* l = new QVBoxLayout(TSProdVendidos);
        l->addLayout(filtros(TSProdVendidos, {{"Comprado de", EditProdDe}, {"ate", EditProdAte}, {nullptr, CBRetirar}, {nullptr, EditPedidos},
                                              {"Consolidar Empresa", CBConsolidar}, {"Gerado Financeiro", CBFinanceiro}}));
        l->addLayout(filtros(TSProdVendidos, {{"Descrição", EditDescricao}, {"Código barras", EditCodBarras}, {"Marca", EditMarca},
                                              {"Grupo", EditGrupo}, {"Cor", EditCor}, {nullptr, SBClieProd}, {nullptr, cxButton18}}));
        l->addWidget(GradeProdVendidos, 2);
        auto* baixo = new QHBoxLayout;
        auto* vendas = new QVBoxLayout;
        vendas->addWidget(new QLabel(QStringLiteral("Compras do produto"), TSProdVendidos));
        vendas->addWidget(GradeProdVendas, 2);
        vendas->addWidget(new QLabel(QStringLiteral("Parcelas da venda"), TSProdVendidos));
        vendas->addWidget(GradeProdParcelas, 1);
        auto* preco = new QVBoxLayout;
        preco->addWidget(new QLabel(QString::fromUtf8("Evolução do Preço"), TSProdVendidos));
        preco->addWidget(GraficoPreco, 1);
        baixo->addLayout(vendas, 1);
        baixo->addLayout(preco, 1);
        l->addLayout(baixo, 2);
    }

    // Sales chart.
    SBGrafComp = CadClieBotao(TSGrafico, "SBGrafComp", "Todas as vendas");
    // The search reads this masked text with GraficoPeriodoLer.
    EditPeriodo = CadClieCampo(TSGrafico, "EditPeriodo");
    // Digits not required: Enter must reach the search, which answers a blank period.
    EditPeriodo->setInputMask(QStringLiteral("00/00/0000 00/00/0000;_"));
    SBPesqG = CadClieBotao(TSGrafico, "SBPesqG", "Pesquisar");
    SBLinha = CadClieBotao(TSGrafico, "SBLinha", "Linha");
    SBBarras = CadClieBotao(TSGrafico, "SBBarras", "Barras");
    CKLegenda = new QCheckBox(QStringLiteral("Legenda"), TSGrafico);
    CKLegenda->setObjectName(QStringLiteral("CKLegenda"));
    CK3D = new QCheckBox(QStringLiteral("3D"), TSGrafico);
    CK3D->setObjectName(QStringLiteral("CK3D"));
    // Its rows are addressed by these internal names; graficoMontar fills each one by the same
    // name.
    ResumoGrafico = new GradeVertical(TSGrafico);
    ResumoGrafico->setObjectName(QStringLiteral("ResumoGrafico"));
    const std::pair<const char*, const char*> resumo[] = {
        {"Primeira", " Primeira Venda :"}, {"Ultima", " Ultima Venda :"}, {"Quant", " Quant. de Venda :"},
        {"Menor", " Menor Venda :"},       {"Maior", " Maior Venda :"},   {"Total", " Total de Venda :"},
        {"MediaDias", " Media de dias :"}, {"MediaValor", " Media de Valor :"}};
    for (const auto& [nome, legenda] : resumo) ResumoGrafico->linhaAdicionar(QLatin1String(nome), QLatin1String(legenda));
    // One placeholder holds both the flat chart and the 3D chart. vendasDesenhar shows one and
    // hides the other.
    GraficoVendas = new QWidget(TSGrafico);
    GraficoVendas->setObjectName(QStringLiteral("GraficoVendas"));
    new QVBoxLayout(GraficoVendas);
    {
        auto* l = new QVBoxLayout(TSGrafico);
        l->addLayout(filtros(TSGrafico, {{nullptr, SBGrafComp}, {"Periodo :", EditPeriodo}, {nullptr, SBPesqG}, {"Grafico :", SBLinha},
                                         {nullptr, SBBarras}, {nullptr, CK3D}, {nullptr, CKLegenda}}));
        auto* corpo = new QHBoxLayout;
        corpo->addWidget(GraficoVendas, 3);
        corpo->addWidget(ResumoGrafico, 1);
        l->addLayout(corpo, 1);
    }

    // Products bought.
    EditCompDe = CadClieData(TSProdComprados, "EditCompDe");
    EditCompAte = CadClieData(TSProdComprados, "EditCompAte");
    CKConsolidarComp = new QCheckBox(QStringLiteral("Consolidar"), TSProdComprados);
    CKConsolidarComp->setObjectName(QStringLiteral("CKConsolidarComp"));
    // Starts with nothing selected, so ComprasFiltroMontar receives -1 until the operator picks a
    // type.
    CBCompTipo = lista(TSProdComprados, "CBCompTipo", {QStringLiteral("Entrada"), QStringLiteral("Ordem de Compra")}, -1);
    BitBtn5 = CadClieBotao(TSProdComprados, "BitBtn5", "Pesquisar");
    BitBtn6 = CadClieBotao(TSProdComprados, "BitBtn6", "Imprimir");
    // The hidden column 9 holds the product code. compraLinhasMostrar matches it against the first
    // value of each row in compraLinhas_.
    GradeProdComprados = CadClieGrade(TSProdComprados, "GradeProdComprados",
                               {QString::fromUtf8("Código de Barras"), QString::fromUtf8("Descrição"), QStringLiteral("Vlr. Venda"),
                                QStringLiteral("Status"), QString::fromUtf8("Custo Médido"), QStringLiteral("Ultimo Custo"), QStringLiteral("Grupo"),
                                QStringLiteral("Marca"), QStringLiteral("Quant. Comprada"), QStringLiteral("PRODUTO")},
                               ADOQProdComprados);
    for (int c : {2, 4, 5}) ADOQProdComprados->definirCasas(c, 2);
    GradeProdComprados->colunaVisivel(9, false);
    GradeCompraLinhas = CadClieGrade(TSProdComprados, "GradeCompraLinhas",
                              {QStringLiteral("Quant"), QStringLiteral("Vlr. Unit."), QStringLiteral("Vlt. Total"), QStringLiteral("unid."),
                               QStringLiteral("Data")},
                              ADOQCompraLinhas);
    for (int c : {1, 2}) ADOQCompraLinhas->definirCasas(c, 2);
    {
        auto* l = new QVBoxLayout(TSProdComprados);
        l->addLayout(filtros(TSProdComprados, {{"De", EditCompDe}, {"ate", EditCompAte}, {nullptr, CKConsolidarComp}, {"Tipo", CBCompTipo},
                                               {nullptr, BitBtn5}, {nullptr, BitBtn6}}));
        l->addWidget(GradeProdComprados, 2);
        l->addWidget(GradeCompraLinhas, 1);
    }

    // Vehicles.
    GradeVeiculos = CadClieGrade(TSVeiculos, "GradeVeiculos",
                          {QStringLiteral("Placa"), QStringLiteral("Chassi"), QStringLiteral("Comprou"), QString::fromUtf8("Serviços"),
                           QStringLiteral("Ano"), QStringLiteral("Modelo"), QStringLiteral("Marca")},
                          ADOQVeiculos);
    (new QVBoxLayout(TSVeiculos))->addWidget(GradeVeiculos);

    // The vehicles are read again each time their tab becomes current. TabSheet3Show covers the
    // case where the tab is already current when the page is shown.
    connect(PageControlMov, &QTabWidget::currentChanged, this, ui::guardado([this] {
                if (PageControlMov->currentWidget() == TSVeiculos) veiculosAbrir();
            }));
    connect(cxButton19, &QPushButton::clicked, this, ui::guardado([this] { cxButton19Click(); }));
    connect(GradeVendas, &Grade::linhaMudou, this, ui::guardado([this] { vendaMostrar(); }));
    connect(SBClieProd, &QPushButton::clicked, this, ui::guardado([this] { SBClieProdClick(); }));
    // Enter in any product filter field runs the same search as the button.
    for (QLineEdit* e : {EditProdDe, EditProdAte, EditPedidos, EditDescricao, EditCodBarras, EditMarca, EditGrupo, EditCor})
        connect(e, &QLineEdit::returnPressed, this, ui::guardado([this] { SBClieProdClick(); }));
    connect(GradeProdVendidos, &Grade::linhaMudou, this, ui::guardado([this] { produtoMostrar(); }));
    connect(GradeProdVendas, &Grade::linhaMudou, this, ui::guardado([this] { produtoVendaMostrar(); }));
    // Only the clicked row matters; the column and button indexes are ignored.
    connect(GradeProdVendas, &Grade::botaoClicado, this, ui::guardado([this](int linha, int, int) { produtoVendaAbrir(linha); }));
    connect(cxButton18, &QPushButton::clicked, this, ui::guardado([this] { cxButton18Click(); }));
    connect(SBGrafComp, &QPushButton::clicked, this, ui::guardado([this] { SBGrafCompClick(); }));
    connect(SBPesqG, &QPushButton::clicked, this, ui::guardado([this] { SBPesqGClick(); }));
    connect(EditPeriodo, &QLineEdit::returnPressed, this, ui::guardado([this] { SBPesqGClick(); }));
    // Switches the sales chart between line and bars. It does nothing until a search has filled
    // the series. vendasDesenhar redraws with the new type, in 3D or flat according to CK3D.
    auto trocar = [this](GraficoSerie::Tipo t) {
        if (serieVendas_.valores.empty()) return;
        serieVendas_.tipo = t;
        vendasDesenhar();
    };
    connect(SBLinha, &QPushButton::clicked, this, ui::guardado([trocar] { trocar(GraficoSerie::Tipo::Linha); }));
    connect(SBBarras, &QPushButton::clicked, this, ui::guardado([trocar] { trocar(GraficoSerie::Tipo::Barras); }));
    // Applies the legend switch to every chart already created. Charts made later read CKLegenda
    // when they are drawn.
    connect(CKLegenda, &QCheckBox::toggled, this, ui::guardado([this](bool marcado) {
                for (QWidget* g : {graficoVendas_, graficoPreco_})
                    if (g && desenho_) desenho_->marcasMostrar(g, marcado);
                if (graficoVendas3d_ && desenho3d_) desenho3d_->marcasMostrar(graficoVendas3d_, marcado);
            }));
    // vendasDesenhar may turn the switch back off, under a signal blocker, when 3D cannot be
    // drawn; the blocker keeps this handler from running again.
    connect(CK3D, &QCheckBox::toggled, this, ui::guardado([this] {
                if (!serieVendas_.valores.empty()) vendasDesenhar();
            }));
    connect(BitBtn5, &QPushButton::clicked, this, ui::guardado([this] { BitBtn5Click(); }));
    connect(BitBtn6, &QPushButton::clicked, this, ui::guardado([this] { BitBtn6Click(); }));
    connect(GradeProdComprados, &Grade::linhaMudou, this, ui::guardado([this] { compraLinhasMostrar(); }));
}

// Reads the margin right at most once per object; margemLida_ is set only after the read succeeds.
// The margin (13) and cost (15) columns are hidden first, so a read that throws leaves them
// hidden. The right counts only as "S": no ACESSO row for module 249 gives 'N' through ISNULL, and
// so does any other value.
void TCadClieMovimentacao::TabSheet3Show()
{
    if (!margemLida_) {
        // The cost tells the margin: both follow the right, hidden until it is
        // read; a read that fails grants nothing and is tried on the next show.
        GradeVendaItens->colunaVisivel(13, false);
        GradeVendaItens->colunaVisivel(15, false);
        const ResultSet rs = ler(QStringLiteral("SELECT ISNULL((SELECT CONSULT FROM ACESSO where USUCOD=:USU and MODULO=249),'N') CONSULTA"),
                                 {{QStringLiteral("USU"), Sessao.UsuarioCodigo}});
        const bool margem = !rs.linhas.empty() && MovimentoCampo(rs, rs.linhas.front(), "CONSULTA").toString().trimmed() == u"S";
        GradeVendaItens->colunaVisivel(13, margem);
        GradeVendaItens->colunaVisivel(15, margem);
        margemLida_ = true;
    }
    // Switching tabs does not fire when the page opens on a tab that is already current, so the
    // vehicles are loaded here as well.
    if (PageControlMov->currentWidget() == TSVeiculos) veiculosAbrir();
}

// `campoInvalido` is the object name of the field the filter builder rejected. The orders field
// gets the comma-separated-list message and any other field the date message. The focus goes
// through form_->findChild, so these object names must be unique in the whole form.
bool TCadClieMovimentacao::filtroValido(const HistoricoFiltro& f)
{
    if (f.campoInvalido.isEmpty()) return true;
    ui::Erro(f.campoInvalido == u"EditPedidos" ? QString::fromUtf8("Informe os números das vendas separados por vírgula!")
                                                : QStringLiteral("Data invalida!"));
    if (auto* w = form_->findChild<QWidget*>(f.campoInvalido)) w->setFocus();
    return false;
}

// The filter's combo indexes and texts go to VendasFiltroMontar. That function answers the WHERE
// text, or the name of a bad field, which stops the search before any query is run.
void TCadClieMovimentacao::cxButton19Click()
{
    VendasFiltroDados d;
    d.tipo = CBVendaTipo->currentIndex();
    d.de = EditVendaDe->text();
    d.ate = EditVendaAte->text();
    d.tipoSaida = EditVendaTipo->text();
    d.vendedor = EditVendaVendedor->text();
    d.status = CBVendaStatus->currentIndex();
    const HistoricoFiltro f = VendasFiltroMontar(d);
    if (!filtroValido(f)) return;
    const ResultSet rs = ler(VendasSql(CadClie.CadClieCodigo, f.sql));
    {
        // Signals are blocked while loading and selecting the first row, so vendaMostrar runs
        // exactly once afterwards. With no rows it clears the item and installment grids.
        QSignalBlocker b(GradeVendas);
        ADOQVendas->carregar(colunas(rs, {"PEDIDO", "SAIDATA", "TIPSAIDNOME", "SAIDVALPROD", "VALDESCADI", "VALJURO", "VALFRETCOB", "TOTSERV",
                                          "TOTAL", "EMPNOME", "VENDENOME", "EMPCODIGO"}));
        if (!rs.linhas.empty()) GradeVendas->linhaDefinir(0);
    }
    vendaMostrar();
}

// Shared by the sales tab and the product tab. A sale is identified by the pair of company and
// order number, bound as :EMP and :PED.
void TCadClieMovimentacao::parcelasCarregar(TabelaModelo* m, int empresa, int pedido)
{
    const ResultSet rs = ler(VendaParcelasSql(), {{QStringLiteral("EMP"), empresa}, {QStringLiteral("PED"), pedido}});
    m->carregar(colunas(rs, {"PARCEL", "PARCVAL", "PARCVENC", "FORMPAGTIPO"}));
}

// Items and installments follow the selected sale. With no valid row, both grids are emptied.
void TCadClieMovimentacao::vendaMostrar()
{
    const int l = GradeVendas->linhaAtual();
    if (l < 0 || l >= ADOQVendas->rowCount()) {
        ADOQVendaItens->limpar();
        ADOQVendaParcelas->limpar();
        return;
    }
    const int pedido = ADOQVendas->valor(l, 0).toInt();
    const int empresa = ADOQVendas->valor(l, 11).toInt();
    // The procedure's return value is declared first, then its inputs. The rows are taken out
    // before the procedure is closed.
    StoredProc sp(&DM1->ADOCExecut, QStringLiteral("VENDA_PRODUTO_LISTAGEM"));
    sp.retorno().entrada(QStringLiteral("PED"), ParamTipo::Integer).entrada(QStringLiteral("EMP"), ParamTipo::Integer);
    sp.set(QStringLiteral("PED"), pedido);
    sp.set(QStringLiteral("EMP"), empresa);
    sp.abrir();
    const ResultSet itens = sp.resultado().takeResult();
    sp.fechar();
    ADOQVendaItens->carregar(colunas(itens, {"TIP", "ITEM", "PRO", "QUANT", "UNID", "VALUNI", "CODBARR", "NOME", "DESJUR", "VALTOT", "REF", "COR",
                                             "MARCA", "MARGEM", "NROSERIE", "CUSTO", "QESTOQ"}));
    parcelasCarregar(ADOQVendaParcelas, empresa, pedido);
}

// Shared by the search and the print, so both apply the same filter. Consolidation is on only at
// index 0 ("Sim"), and the company comes from the session.
ProdutosVendidosFiltroDados TCadClieMovimentacao::produtosFiltro() const
{
    ProdutosVendidosFiltroDados d;
    d.de = EditProdDe->text();
    d.ate = EditProdAte->text();
    d.retirar = CBRetirar->currentIndex();
    d.pedidos = EditPedidos->text();
    d.descricao = EditDescricao->text();
    d.codigoBarras = EditCodBarras->text();
    d.marca = EditMarca->text();
    d.grupo = EditGrupo->text();
    d.cor = EditCor->text();
    d.consolidar = CBConsolidar->currentIndex() == 0;
    d.empresa = Sessao.EmpresaCodigo;
    d.financeiro = CBFinanceiro->currentIndex();
    return d;
}

void TCadClieMovimentacao::SBClieProdClick()
{
    const HistoricoFiltro f = ProdutosVendidosFiltroMontar(produtosFiltro());
    if (!filtroValido(f)) return;
    ResultSet rs = ler(ProdutosVendidosSql(CadClie.CadClieCodigo, f.sql));
    // Adds the ULT_VALOR column to the rows before the column pick below, which asks for it by
    // name.
    UltimoValorAcrescentar(rs);
    std::vector<QVariantList> linhas = colunas(rs, {"PRODNOME", "PRODATIV", "PRODCODBARRA", "QUANT", "VALOR", "QUANT_D", "VALOR_D", "QUANT_T",
                                                    "VALOR_T", "ULT_VALOR", "PRODUTO"});
    // Only the status codes 'A' and 'I' get a word; any other code is shown as it came.
    for (QVariantList& l : linhas) {
        const QString st = l[1].toString();
        if (st == u"A") l[1] = QStringLiteral("Ativo");
        else if (st == u"I") l[1] = QStringLiteral("Inativo");
    }
    {
        QSignalBlocker b(GradeProdVendidos);
        ADOQProdVendidos->carregar(std::move(linhas));
        if (!rs.linhas.empty()) GradeProdVendidos->linhaDefinir(0);
    }
    produtoMostrar();
}

// Lists every sale of the selected product to this customer. It also redraws the price chart from
// those same rows, labelled by order number. With no valid product row, only the grids are cleared
// and the chart keeps its last drawing.
void TCadClieMovimentacao::produtoMostrar()
{
    const int l = GradeProdVendidos->linhaAtual();
    if (l < 0 || l >= ADOQProdVendidos->rowCount()) {
        ADOQProdVendas->limpar();
        ADOQProdParcelas->limpar();
        return;
    }
    const ResultSet rs = ler(ProdutoVendasSql(), {{QStringLiteral("PRO"), ADOQProdVendidos->valor(l, 10)}, {QStringLiteral("CLI"), CadClie.CadClieCodigo}});
    {
        QSignalBlocker b(GradeProdVendas);
        ADOQProdVendas->carregar(colunas(rs, {"SAIDPRODQUANT", "SAIDPRODUNID", "SAIDPRODVALUN", "SAIDPRODVALDESC", "SAIDTRASFDAT", "VLRTOTAL",
                                              "EMPNOME", "VENDENOME", "PEDIDO", "TIPSAIDNOME", "GERVEND", "EMPCODIGO"}));
        if (!rs.linhas.empty()) GradeProdVendas->linhaDefinir(0);
    }
    // Runs after the signal blocker is released, so the installments follow the first row loaded,
    // or are cleared when there is none.
    produtoVendaMostrar();
    // The price from the oldest sale to the newest.
    GraficoSerie s;
    s.tipo = GraficoSerie::Tipo::Linha;
    s.nome = QStringLiteral("Vlr Unit.");
    for (auto i = rs.linhas.rbegin(); i != rs.linhas.rend(); ++i) {
        s.rotulos << MovimentoCampo(rs, *i, "PEDIDO").toString().trimmed();
        s.valores.push_back(Money::fromVariant(MovimentoCampo(rs, *i, "SAIDPRODVALUN")).toDouble());
    }
    // The chart widget is created on the first draw and kept in graficoPreco_ through the
    // reference.
    graficoDesenhar(GraficoPreco, graficoPreco_, "GraficoPrecoDesenho", QString::fromUtf8("Evolução do Preço"), s);
}

void TCadClieMovimentacao::produtoVendaMostrar()
{
    const int l = GradeProdVendas->linhaAtual();
    if (l < 0 || l >= ADOQProdVendas->rowCount()) {
        ADOQProdParcelas->limpar();
        return;
    }
    // Company is read from hidden column 11 and order number from column 8, the same pair that
    // parcelasCarregar expects.
    parcelasCarregar(ADOQProdParcelas, ADOQProdVendas->valor(l, 11).toInt(), ADOQProdVendas->valor(l, 8).toInt());
}

void TCadClieMovimentacao::produtoVendaAbrir(int linha)
{
    // The row comes from the grid's button signal, so it is checked against the model before the
    // model is read.
    if (linha < 0 || linha >= ADOQProdVendas->rowCount()) return;
    TFVisulVenda f(form_);
    // The sale to show is passed through VisulVenda's order and company, set after the form is
    // built and before it runs modally.
    VisulVenda.VisulVendaPedido = ADOQProdVendas->valor(linha, 8).toInt();
    VisulVenda.VisulVendaEmpresa = ADOQProdVendas->valor(linha, 11).toInt();
    ui::ModalExecutar(f);
}

void TCadClieMovimentacao::cxButton18Click()
{
    const HistoricoFiltro f = ProdutosVendidosFiltroMontar(produtosFiltro());
    if (!filtroValido(f)) return;
    QString periodoTexto;
    // The period goes in the report's heading only when the start field holds a digit, so an empty
    // masked date leaves it out.
    if (!NumerosExtrair(EditProdDe->text()).isEmpty())
        periodoTexto = QStringLiteral(" De ") + EditProdDe->text() + QStringLiteral(" ate ") + EditProdAte->text();
    // The report queries the rows again on the report connection, not on ADOCExecut, and does not
    // reuse what the grid holds.
    DM1->ADOCRelatorio.desconectar();
    report::Report r;
    ProdutosVendidosRelatorioMontar(r, ler(ProdutosVendidosSql(CadClie.CadClieCodigo, f.sql), {}, &DM1->ADOCRelatorio),
                                    form_->EditNome->text(), periodoTexto);
    RelatorioSaidaMostrar(r, form_, QString::number(CadClie.CadClieCodigo));
}

// The plugin is loaded only once per object. A failed load shows its error and returns, and since
// desenho_ stays null the next draw tries again. The chart widget is created once inside `lugar`'s
// layout and kept through `grafico`; later calls only redraw it and apply the legend switch.
void TCadClieMovimentacao::graficoDesenhar(QWidget* lugar, QWidget*& grafico, const char* nome, const QString& titulo, const GraficoSerie& s)
{
    if (!desenho_) {
        QString erro;
        desenho_ = GraficoDesenhoCarregar(&erro);
        if (!desenho_) {
            ui::Erro(QString::fromUtf8("Não foi possível abrir os gráficos: ") + erro);
            return;
        }
    }
    if (!grafico) {
        grafico = desenho_->graficoCriar(lugar);
        grafico->setObjectName(QLatin1String(nome));
        lugar->layout()->addWidget(grafico);
    }
    desenho_->desenhar(grafico, titulo, s);
    desenho_->marcasMostrar(grafico, CKLegenda->isChecked());
}

// In 3D mode it loads the 3D plugin and creates its widget once each. graficoCriar answering null
// means the workstation cannot draw 3D. When the 3D chart exists it is drawn and shown, the flat
// one is hidden, and the method returns. Otherwise the 3D switch is turned off, the error is
// shown, and the flat chart is drawn.
void TCadClieMovimentacao::vendasDesenhar()
{
    const QString titulo = QStringLiteral("Grafico de Compras");
    if (CK3D->isChecked()) {
        QString erro;
        if (!desenho3d_) desenho3d_ = Grafico3DDesenhoCarregar(&erro);
        if (desenho3d_ && !graficoVendas3d_) {
            graficoVendas3d_ = desenho3d_->graficoCriar(GraficoVendas);
            // A null widget is left in graficoVendas3d_, so a later 3D attempt tries to create it
            // again.
            if (!graficoVendas3d_) erro = QString::fromUtf8("esta estação não desenha em 3D (sem OpenGL)");
            else {
                graficoVendas3d_->setObjectName(QStringLiteral("GraficoVendas3D"));
                GraficoVendas->layout()->addWidget(graficoVendas3d_);
            }
        }
        if (graficoVendas3d_) {
            desenho3d_->desenhar(graficoVendas3d_, titulo, serieVendas_);
            desenho3d_->marcasMostrar(graficoVendas3d_, CKLegenda->isChecked());
            graficoVendas3d_->show();
            if (graficoVendas_) graficoVendas_->hide();
            return;
        }
        // The flat chart stays, and the switch with it.
        const QSignalBlocker b(CK3D);
        // The blocker keeps the CK3D toggled handler from calling vendasDesenhar again while the
        // switch is reset here.
        CK3D->setChecked(false);
        ui::Erro(QString::fromUtf8("Não foi possível abrir o gráfico 3D: ") + erro);
    }
    // Reached both in flat mode and after a failed 3D attempt. The 3D widget, if any, is hidden
    // before the flat one is shown.
    if (graficoVendas3d_) graficoVendas3d_->hide();
    graficoDesenhar(GraficoVendas, graficoVendas_, "GraficoVendasDesenho", titulo, serieVendas_);
    if (graficoVendas_) graficoVendas_->show();
}

// An empty period makes the summary and the series cover every sale.
void TCadClieMovimentacao::SBGrafCompClick() { graficoMontar({}); }

void TCadClieMovimentacao::SBPesqGClick()
{
    // A period that cannot be read is reported and the focus goes back to the field, with no query
    // run.
    const GraficoPeriodo p = GraficoPeriodoLer(EditPeriodo->text());
    if (!p.erro.isEmpty()) {
        ui::Erro(p.erro);
        FocoDefinir(EditPeriodo);
        return;
    }
    graficoMontar(GraficoPeriodoSql(p));
}

// The summary and the series come from two separate queries with the same company, customer and
// period. The averages are derived from the first and last dates, the count and the total. The
// series is rebuilt from scratch, and its type is chosen by GraficoTipo from the number of points,
// so a later line or bar switch only changes that type.
void TCadClieMovimentacao::graficoMontar(const QString& periodo)
{
    const int cliente = CadClie.CadClieCodigo;
    const ResultSet resumo = ler(GraficoResumoSql(Sessao.EmpresaCodigo, cliente, periodo));
    const ResultSet serie = ler(GraficoSerieSql(Sessao.EmpresaCodigo, cliente, periodo));
    // When the summary answers no row, the columns are read from an empty row.
    const QVariantList r = resumo.linhas.empty() ? QVariantList() : resumo.linhas.front();
    auto m = [&](const char* c) { return Money::fromVariant(MovimentoCampo(resumo, r, c)); };
    const qint64 quant = MovimentoCampo(resumo, r, "QUANT").toLongLong();
    const QDate primeira = MovimentoCampo(resumo, r, "PRIMEIRA").toDate(), ultima = MovimentoCampo(resumo, r, "ULTIMA").toDate();
    const GraficoMedias medias = GraficoMediasCalcular(primeira, ultima, quant, m("TOTAL"));
    ResumoGrafico->definir(QStringLiteral("Primeira"), dataTexto(primeira));
    ResumoGrafico->definir(QStringLiteral("Ultima"), dataTexto(ultima));
    ResumoGrafico->definir(QStringLiteral("Quant"), QString::number(quant));
    ResumoGrafico->definir(QStringLiteral("Menor"), valorTextoMov(m("MENOR")));
    ResumoGrafico->definir(QStringLiteral("Maior"), valorTextoMov(m("MAIOR")));
    ResumoGrafico->definir(QStringLiteral("Total"), valorTextoMov(m("TOTAL")));
    ResumoGrafico->definir(QStringLiteral("MediaDias"), valorTextoMov(medias.dias));
    ResumoGrafico->definir(QStringLiteral("MediaValor"), valorTextoMov(medias.valor));

    // Clearing the series first leaves it empty when the query answers nothing, which keeps the
    // line, bar and 3D switches from redrawing.
    serieVendas_ = {};
    serieVendas_.tipo = GraficoTipo(int(serie.linhas.size()));
    serieVendas_.nome = QStringLiteral("Vendas");
    for (const QVariantList& l : serie.linhas) {
        serieVendas_.rotulos << dataTexto(MovimentoCampo(serie, l, "SAIDATA"));
        serieVendas_.valores.push_back(Money::fromVariant(MovimentoCampo(serie, l, "TOTAL")).toDouble());
    }
    vendasDesenhar();
}

// The purchase lines of every product are read once and kept in compraLinhas_, with the product
// code as their first value. Selecting a product then filters them in memory, with no query.
void TCadClieMovimentacao::BitBtn5Click()
{
    ComprasFiltroDados d;
    d.de = EditCompDe->text();
    d.ate = EditCompAte->text();
    d.consolidar = CKConsolidarComp->isChecked();
    d.empresa = Sessao.EmpresaCodigo;
    // -1 when no type was picked (the combo starts empty).
    d.tipo = CBCompTipo->currentIndex();
    const HistoricoFiltro f = ComprasFiltroMontar(d);
    if (!filtroValido(f)) return;
    const ResultSet linhas = ler(ComprasLinhasSql(CadClie.CadClieCodigo, f.sql));
    compraLinhas_ = colunas(linhas, {"PRODUTO", "ENTPRODQUANT", "VALUNIT", "ENTPRODVALTOT", "ENTPRODUNID", "ENTPRODATEFET"});
    const ResultSet produtos = ler(ComprasProdutosSql(CadClie.CadClieCodigo, f.sql));
    {
        QSignalBlocker b(GradeProdComprados);
        ADOQProdComprados->carregar(colunas(produtos, {"PRODCODBARRA", "PRODNOME", "PRODPRECVEND", "PRODATIV", "PRODCUSTMEDIO", "PRODULTPCCOMP",
                                                       "GRUPNOME", "FABRNOME", "QUANT", "PRODUTO"}));
        // With signals blocked, compraLinhasMostrar runs once below, after the first row is
        // selected.
        if (!produtos.linhas.empty()) GradeProdComprados->linhaDefinir(0);
    }
    compraLinhasMostrar();
}

// Keeps the kept lines whose trimmed first value equals the selected product's trimmed code. It
// drops that code with mid(1), so the remaining five values match the grid's columns. For example,
// the line {"77", 3, 10, 30, "UN", date} for product "77" shows as {3, 10, 30, "UN", date}. With
// no valid row, the grid is emptied.
void TCadClieMovimentacao::compraLinhasMostrar()
{
    const int l = GradeProdComprados->linhaAtual();
    const QVariant produto = l >= 0 && l < ADOQProdComprados->rowCount() ? ADOQProdComprados->valor(l, 9) : QVariant();
    std::vector<QVariantList> linhas;
    for (const QVariantList& c : compraLinhas_)
        if (produto.isValid() && c.value(0).toString().trimmed() == produto.toString().trimmed()) linhas.push_back(c.mid(1));
    ADOQCompraLinhas->carregar(std::move(linhas));
}

// Prints the products grid as it stands, in landscape, without querying again.
void TCadClieMovimentacao::BitBtn6Click()
{
    report::Report r(QStringLiteral("Produtos Comprados"));
    r.page(report::PageSetup::A4Landscape());
    GradeRelatorioMontar(r, *GradeProdComprados);
    r.preview(form_);
}

// The customer's vehicles come from SP_CLIENTE_VEICULOS. The rows are taken out before the
// procedure is closed, and the grid is reloaded each time.
void TCadClieMovimentacao::veiculosAbrir()
{
    StoredProc sp(&DM1->ADOCExecut, QStringLiteral("SP_CLIENTE_VEICULOS"));
    sp.retorno().entrada(QStringLiteral("CLI"), ParamTipo::Integer);
    sp.set(QStringLiteral("CLI"), CadClie.CadClieCodigo);
    sp.abrir();
    const ResultSet rs = sp.resultado().takeResult();
    sp.fechar();
    ADOQVeiculos->carregar(colunas(rs, {"NPLACA", "NCHASSI", "COMP", "SERV", "ANO", "DMODELO", "DMARCA"}));
}

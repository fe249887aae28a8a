/*
 * Builds and runs the page for automotive paint formulas: a brand and four filter lists narrow a
 * colour search, the chosen colour's formula is priced for a volume, package and number of cans,
 * and the result is sent to the sale. Data moves in one direction: the brand loads its can prices
 * and filter values, the search fills the colours grid, the current row gives the colour's formula
 * code, and FormulaPrecoCalcular reads the prices that tintaCalcular turns into totals. Fields
 * take effect when they are left (focus out) and each compares against a remembered value, so
 * leaving a field unchanged reloads nothing. Preparar must run before each use.
 */
#include "UTintometriaAutomotiva.h"
#include "UTintometria.h"

#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/db/Pendencia.h"
#include "platform/db/SqlQuery.h"
#include "platform/money/Arredondar.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Column positions in the formulation grid, matching the order of the titles given to its model in
// the constructor.
enum ColunaFormulacao { FCodigo, FBase, FProduto, FQtdConc, FVlrConc, FQtdDilu, FVlrDilu, FVenda, FEmbalagem };

// The order in which the filter lists are loaded and reloaded.
const FormulaFiltro kFiltros[] = {FormulaFiltro::TipoBase, FormulaFiltro::Sistema, FormulaFiltro::Linha, FormulaFiltro::Montadora};

// Column that the value query for a filter returns; Montadora, and any value outside the switch,
// falls through to "montadora".
QString filtroColuna(FormulaFiltro f)
{
    switch (f) {
    case FormulaFiltro::TipoBase: return QStringLiteral("tip_base");
    case FormulaFiltro::Sistema: return QStringLiteral("sistema");
    case FormulaFiltro::Linha: return QStringLiteral("linha");
    case FormulaFiltro::Montadora: break;
    }
    return QStringLiteral("montadora");
}

// The litre can holds up to 0.9; anything more goes in the gallon.
const Money kLitro = Money::fromRaw(9000);
// Gallon volume, the same 3.6 that embalagemMudar sets in the volume box and that is the box's
// maximum.
const Money kGalao = Money::fromRaw(36000);

}  // namespace

// Lays the widgets out on the page given by the caller. The object is the page's child, and
// `fechar` is called after a successful send to the sale.
TintometriaAutomotiva::TintometriaAutomotiva(QWidget* pagina, std::function<void()> fechar)
    : QObject(pagina), pagina_(pagina), fechar_(std::move(fechar))
{
    setObjectName(QStringLiteral("TintometriaAutomotiva"));
    TimerMarca.setObjectName(QStringLiteral("TimerMarca"));
    TimerMarca.setParent(this);
    // Single-shot, so restarting it from MarcaTimerIniciar postpones the brand load until 500 ms
    // have passed with no new start.
    TimerMarca.setSingleShot(true);
    TimerMarca.setInterval(500);
    connect(&TimerMarca, &QTimer::timeout, this, ui::guardado([this] {
                TimerMarca.stop();
                MarcaCarregar();
            }));

    auto* v = new QVBoxLayout(pagina);
    auto* topo = new QGridLayout;
    v->addLayout(topo);
    // Puts a label and its widget side by side in the top grid, the label in `coluna` and the
    // widget in `coluna + 1`; the label is the widget's buddy so its mnemonic focuses it.
    auto rotulo = [&](const QString& texto, int linha, int coluna, QWidget* w) {
        auto* l = new QLabel(texto, pagina);
        l->setBuddy(w);
        topo->addWidget(l, linha, coluna);
        topo->addWidget(w, linha, coluna + 1);
        return l;
    };
    cxMarca_ = new QComboBox(pagina);
    cxMarca_->setObjectName(QStringLiteral("cxMarca"));
    for (const FormulaMarca& m : FormulaMarcas()) cxMarca_->addItem(QString::fromUtf8(m.nome), m.codigo);
    rotulo(QStringLiteral("Marca"), 0, 0, cxMarca_);

    const std::pair<FormulaFiltro, std::pair<const char*, const char*>> listas[] = {
        {FormulaFiltro::TipoBase, {"cxTipoBase", "Tipo de Base"}},
        {FormulaFiltro::Sistema, {"cxSistema", "Sistema de cor"}},
        {FormulaFiltro::Linha, {"cxLinha", "Linha"}},
        {FormulaFiltro::Montadora, {"cxMontadora", "Motadora"}}};
    int linha = 1;
    for (const auto& [f, nomes] : listas) {
        auto* c = new QComboBox(pagina);
        c->setObjectName(QLatin1String(nomes.first));
        // Editable with NoInsert: the operator can type a value that is not in the list, and the
        // typed text is not added to it. FiltrosRecarregar checks that value later.
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        filtros_[f] = c;
        rotulos_[f] = rotulo(QString::fromUtf8(nomes.second), linha++, 0, c);
    }
    // Search text fields go in columns 2 and 3 of the top grid, and pressing Return in any of them
    // runs the colour search.
    auto texto = [&](const char* nome, const char* legenda, int l) {
        auto* e = new QLineEdit(pagina);
        e->setObjectName(QLatin1String(nome));
        rotulo(QString::fromUtf8(legenda), l, 2, e);
        connect(e, &QLineEdit::returnPressed, this, ui::guardado([this] { CorPesquisar(); }));
        return e;
    };
    cxCodCor_ = texto("cxCodCorAuto", "Código da cor", 0);
    cxDesCor_ = texto("cxDesCor", "Descrição da Cor", 1);
    cxAnoIni_ = texto("cxAnoIni", "Ano inicial", 2);
    cxCodUniversal_ = texto("cxCodUniversal", "Código Universal", 3);
    cxReferencia_ = texto("cxReferencia", "Referencia", 4);
    bPesquisar_ = new QPushButton(QStringLiteral("Pesquisar cor"), pagina);
    bPesquisar_->setObjectName(QStringLiteral("BPesquisarCor"));
    // Not auto-default, so focusing it does not turn it into the default button that Return in
    // another field would click.
    bPesquisar_->setAutoDefault(false);
    topo->addWidget(bPesquisar_, 5, 3);

    abas_ = new QTabWidget(pagina);
    abas_->setObjectName(QStringLiteral("pcAutomotiva"));
    gCores_ = new Grade(abas_);
    gCores_->setObjectName(QStringLiteral("cxGridCores"));
    QStringList titulos;
    for (const auto& c : FormulaCorColunas()) titulos << QString::fromUtf8(c.second);
    cores_ = new TabelaModelo(titulos, gCores_);
    gCores_->definirModelo(cores_);
    gCores_->definirTextoVazio(QStringLiteral("Nenhuma cor encotrada"));
    abas_->addTab(gCores_, QStringLiteral("Listagem de cores"));
    gFormulacao_ = new Grade(abas_);
    gFormulacao_->setObjectName(QStringLiteral("cxGridFormulacao"));
    formulacao_ = new TabelaModelo({QStringLiteral("Código base"), QStringLiteral("Nome da Base"), QStringLiteral("Nome do Produto"),
                                    QStringLiteral("qtd Concentrada"), QStringLiteral("vlr Concentrada"), QStringLiteral("qtd Diluida"),
                                    QStringLiteral("vlr Diluida"), QStringLiteral("Vlr Venda"), QStringLiteral("Embalagem")},
                                   gFormulacao_);
    // Quantities show three decimals and values two.
    for (int c : {FQtdConc, FQtdDilu}) formulacao_->definirCasas(c, 3);
    for (int c : {FVlrConc, FVlrDilu, FVenda}) formulacao_->definirCasas(c, 2);
    // The formulation grid's summary: a count on the base code and totals of the concentrated and
    // diluted quantities and values.
    formulacao_->definirResumo(FCodigo, TabelaModelo::Resumo::Contagem);
    for (int c : {FQtdConc, FVlrConc, FQtdDilu, FVlrDilu}) formulacao_->definirResumo(c, TabelaModelo::Resumo::Soma);
    gFormulacao_->definirModelo(formulacao_);
    gFormulacao_->definirTextoVazio(QStringLiteral("Nenhuma formula encontrada"));
    abas_->addTab(gFormulacao_, QStringLiteral("Formulação"));
    v->addWidget(abas_, 1);

    auto* baixo = new QHBoxLayout;
    v->addLayout(baixo);
    mDetalhes_ = new QPlainTextEdit(pagina);
    mDetalhes_->setObjectName(QStringLiteral("mDetalhes"));
    mDetalhes_->setReadOnly(true);
    mDetalhes_->setMaximumHeight(110);
    baixo->addWidget(mDetalhes_, 1);
    auto* valores = new QGridLayout;
    baixo->addLayout(valores);
    auto campo = [&](const QString& legenda, QWidget* w, int l, int c) {
        auto* r = new QLabel(legenda, pagina);
        r->setBuddy(w);
        valores->addWidget(r, l, c);
        valores->addWidget(w, l, c + 1);
    };
    cxModo_ = new QComboBox(pagina);
    cxModo_->setObjectName(QStringLiteral("cxModoVenda"));
    cxModo_->addItem(QStringLiteral("Concentrado"), QStringLiteral("C"));
    cxModo_->addItem(QStringLiteral("Diluido"), QStringLiteral("D"));
    campo(QStringLiteral("Modo de Venda"), cxModo_, 0, 0);
    cxEmbalagem_ = new QComboBox(pagina);
    cxEmbalagem_->setObjectName(QStringLiteral("cxEmbalagem"));
    cxEmbalagem_->addItem(QStringLiteral("Litro"), QStringLiteral("L"));
    cxEmbalagem_->addItem(QStringLiteral("Galão"), QStringLiteral("G"));
    campo(QStringLiteral("Embalagem"), cxEmbalagem_, 1, 0);
    cxLatas_ = new QSpinBox(pagina);
    cxLatas_->setObjectName(QStringLiteral("cxQtdLatas"));
    cxLatas_->setRange(1, 9999);
    campo(QStringLiteral("Qtd:"), cxLatas_, 2, 0);
    cxVolume_ = new QDoubleSpinBox(pagina);
    cxVolume_->setObjectName(QStringLiteral("cxVolume"));
    cxVolume_->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    cxVolume_->setPrefix(QStringLiteral("Lts "));
    cxVolume_->setDecimals(3);
    // The range runs from 0.001 to a gallon (3.6). It uses the Brazilian locale, so the decimal
    // separator is a comma.
    cxVolume_->setRange(0.001, 3.6);
    cxVolume_->setSingleStep(0.1);
    campo(QStringLiteral("Volume Litros"), cxVolume_, 3, 0);
    auto leitura = [&](const char* nome) {
        auto* e = new QLineEdit(pagina);
        e->setObjectName(QLatin1String(nome));
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        return e;
    };
    cxVlrTinta_ = leitura("cxVlrTinta");
    cxVlrEmbalagem_ = leitura("cxVlrEmbalagem");
    cxVlrTotal_ = leitura("cxVlrTotal");
    campo(QStringLiteral("Vlr da tinta"), cxVlrTinta_, 0, 2);
    campo(QStringLiteral("Vlr da embalagem"), cxVlrEmbalagem_, 1, 2);
    campo(QStringLiteral("Vlr Total"), cxVlrTotal_, 2, 2);
    bEnviar_ = new QPushButton(QStringLiteral("enviar pro carrinho"), pagina);
    bEnviar_->setObjectName(QStringLiteral("BEnviarCarrinho"));
    bEnviar_->setAutoDefault(false);
    valores->addWidget(bEnviar_, 3, 3);

    // Focus-out and key events of these fields are handled in eventFilter, where leaving them
    // applies their values.
    cxMarca_->installEventFilter(this);
    for (const auto& [f, c] : filtros_) c->installEventFilter(this);
    cxLatas_->installEventFilter(this);
    cxVolume_->installEventFilter(this);
    connect(bPesquisar_, &QPushButton::clicked, this, ui::guardado([this] { CorPesquisar(); }));
    // A row of -1 means no row is current. The formula code is then cleared, and the price is
    // recalculated as zero.
    connect(gCores_, &Grade::linhaMudou, this, ui::guardado([this](int linha) {
                formulaCodigo_ = linha >= 0 ? cores_->valor(linha, 0).toString() : QString();
                FormulaPrecoCalcular();
            }));
    // Goes to the formulation tab only when there are colours to show.
    connect(gCores_->tabela(), &QAbstractItemView::doubleClicked, this, [this] {
        if (cores_->rowCount() > 0) abas_->setCurrentIndex(1);
    });
    connect(abas_, &QTabWidget::currentChanged, this, ui::guardado([this](int aba) {
                if (aba == 1) FormulacaoMostrar();
            }));
    connect(cxEmbalagem_, &QComboBox::currentIndexChanged, this, ui::guardado([this] { embalagemMudar(); }));
    connect(cxModo_, &QComboBox::currentIndexChanged, this, ui::guardado([this] { tintaCalcular(); }));
    // Runs on every change of the spin box, and again when the field is left; latasSair ignores an
    // unchanged count, so the recalculation is not repeated.
    connect(cxLatas_, &QSpinBox::valueChanged, this, ui::guardado([this] { latasSair(); }));
    connect(bEnviar_, &QPushButton::clicked, this, ui::guardado([this] { FormulaAutomotivaIncluir(); }));
}

// Stops the pending brand load and removes the event filters before the object goes away, so
// events from the page's widgets no longer reach it, then closes both connections.
TintometriaAutomotiva::~TintometriaAutomotiva()
{
    TimerMarca.stop();
    cxMarca_->removeEventFilter(this);
    for (const auto& [f, c] : filtros_) c->removeEventFilter(this);
    cxLatas_->removeEventFilter(this);
    cxVolume_->removeEventFilter(this);
    ADOCCores.fechar();
    ADOCFormulacao.fechar();
}

int TintometriaAutomotiva::marca() const { return cxMarca_->currentData().toInt(); }

QComboBox* TintometriaAutomotiva::filtroLista(FormulaFiltro f) const { return filtros_.at(f); }

// Volume from the spin box at its three decimals. volumeSair compares this value with
// volumeLembrado_.
Money TintometriaAutomotiva::volume() const { return ArredondarColuna(Money::fromDouble(cxVolume_->value()), 3); }

bool TintometriaAutomotiva::galao() const { return cxEmbalagem_->currentData().toString() == QLatin1String("G"); }

bool TintometriaAutomotiva::diluido() const { return cxModo_->currentData().toString() == QLatin1String("D"); }

// Resets the page for a new opening. Both connections point at DM1's destination when DM1 exists.
void TintometriaAutomotiva::Preparar()
{
    if (DM1) {
        ADOCCores.definirDestino(DM1->ADOConnection1.destino());
        ADOCFormulacao.definirDestino(DM1->ADOConnection1.destino());
    }
    // Clearing the remembered brand makes the next MarcaCarregar reload the brand even when the
    // same one is still selected.
    marcaLembrada_.clear();
    filtro_ = {};
    for (const auto& [f, c] : filtros_) c->setEditText(QString());
    marcaDados_.litro.preco = marcaDados_.galao.preco = Money();
    valores_.vlr_conc = valores_.vlr_dilu = Money();
    for (int c : FormulaCorColunasDetalhe()) gCores_->colunaVisivel(c, false);
    {
        // Signals are blocked so setting the defaults does not run embalagemMudar, latasSair or
        // the volume handling while the state is half reset.
        const QSignalBlocker b1(cxVolume_), b2(cxEmbalagem_), b3(cxLatas_);
        cxVolume_->setValue(0.9);
        cxEmbalagem_->setCurrentIndex(0);
        cxLatas_->setValue(1);
    }
    volumeLembrado_ = kLitro;
    latasLembradas_ = 1;
    // The litre price was zeroed just above, so the package value shows 0,00 until a brand is
    // loaded.
    embalagemAplicar(false);
}

void TintometriaAutomotiva::MarcaTimerIniciar() { TimerMarca.start(); }

void TintometriaAutomotiva::Focar() { cxMarca_->setFocus(); }

// Loads the selected brand's calibration and can prices, then refills each filter list with that
// brand's values. A list keeps the operator's text when it has values. A brand with no values for
// a filter clears that filter and hides its list and label.
void TintometriaAutomotiva::MarcaCarregar()
{
    const QString atual = QString::number(marca());
    // The brand code is compared as text with the last brand loaded, so calls from both the timer
    // and MarcaSair load a brand only once.
    if (atual == marcaLembrada_) return;
    marcaLembrada_ = atual;
    marcaDados_ = FormulaMarcaLer(marca());
    embalagemAplicar(galao());
    for (FormulaFiltro f : kFiltros) {
        const QStringList valores = FormulaValoresLer(FormulaFiltroMarcaSql(f, marca()), filtroColuna(f));
        QComboBox* c = filtroLista(f);
        const QSignalBlocker b(c);
        const QString texto = c->currentText();
        c->clear();
        c->addItems(valores);
        if (valores.isEmpty()) filtro_[f].clear();
        c->setEditText(valores.isEmpty() ? QString() : texto);
        filtroMostrar(f, !valores.isEmpty());
    }
}

// Applies the brand when its field is left. Detail columns show only for FormulaMarcaDetalhada.
// FormulaMarcaNormalizada forces the mode to Concentrado and locks it.
void TintometriaAutomotiva::MarcaSair()
{
    MarcaCarregar();
    cxModo_->setEnabled(true);
    for (int c : FormulaCorColunasDetalhe()) gCores_->colunaVisivel(c, marca() == FormulaMarcaDetalhada);
    if (marca() == FormulaMarcaNormalizada) {
        cxModo_->setCurrentIndex(0);
        cxModo_->setEnabled(false);
    }
}

void TintometriaAutomotiva::filtroMostrar(FormulaFiltro f, bool visivel)
{
    filtroLista(f)->setVisible(visivel);
    rotulos_.at(f)->setVisible(visivel);
}

// Reloads the other lists only when the text of the list just left differs from the value
// remembered for that filter.
void TintometriaAutomotiva::filtroSair(FormulaFiltro f)
{
    const QString texto = filtroLista(f)->currentText();
    if (texto == filtro_[f]) return;
    filtro_[f] = texto;
    FiltrosRecarregar(f);
}

// Refills every filter list except the one just left, using the brand and the values remembered
// for all filters. For example, with Linha set, leaving Montadora reloads TipoBase, Sistema and
// Linha for that maker. If Linha's value is not among the new values, the operator is told why and
// Linha is emptied.
void TintometriaAutomotiva::FiltrosRecarregar(FormulaFiltro deixada)
{
    for (FormulaFiltro f : kFiltros) {
        if (f == deixada) continue;
        QComboBox* c = filtroLista(f);
        const QSignalBlocker b(c);
        // A hidden Sistema list means the brand has no systems, so its filter is kept empty and
        // not queried.
        if (f == FormulaFiltro::Sistema && c->isHidden()) {
            filtro_[f].clear();
            c->setEditText(QString());
            continue;
        }
        const QStringList valores = FormulaValoresLer(FormulaFiltroSql(f, marcaLembrada_, filtro_), filtroColuna(f));
        c->clear();
        c->addItems(valores);
        // An empty filter only gets its list refilled. A filter with a value gets that value back
        // as text and keeps it only if the new list contains it.
        if (filtro_[f].isEmpty()) continue;
        c->setEditText(filtro_[f]);
        if (valores.contains(filtro_[f])) continue;
        ui::Informar(FormulaFiltroRecusa(f, filtro_));
        filtro_[f].clear();
        c->setEditText(QString());
    }
}

// Searches colours from the text fields and the current text of the four filter lists, so a typed
// filter takes part even before its field is left. The search shows the colours tab and fills the
// grid.
void TintometriaAutomotiva::CorPesquisar()
{
    abas_->setCurrentIndex(0);
    FormulaPesquisa p;
    p.codCor = cxCodCor_->text();
    p.codUniversal = cxCodUniversal_->text();
    p.referencia = cxReferencia_->text();
    p.descricao = cxDesCor_->text();
    p.montadora = filtroLista(FormulaFiltro::Montadora)->currentText();
    p.ano = cxAnoIni_->text();
    p.tipBase = filtroLista(FormulaFiltro::TipoBase)->currentText();
    p.linha = filtroLista(FormulaFiltro::Linha)->currentText();
    p.sistema = filtroLista(FormulaFiltro::Sistema)->currentText();
    SqlQuery q(&ADOCCores);
    q.setText(FormulaCoresSql(marca(), p).join(u'\n'));
    std::vector<QVariantList> linhas;
    // When the query cannot open, the connection is dropped before the error is passed on, so the
    // next search starts on a fresh connection.
    try {
        q.open();
    } catch (...) {
        ADOCCores.desconectar();
        throw;
    }
    for (; !q.eof(); q.next()) {
        QVariantList l;
        for (const auto& c : FormulaCorColunas()) l << q.field(QLatin1String(c.first)).asTrimmed();
        linhas.push_back(std::move(l));
    }
    q.close();
    ADOCCores.desconectar();
    {
        // Signals are blocked while loading so linhaMudou does not run against a half-filled
        // model. The first row is then selected explicitly, and the price follows it.
        const QSignalBlocker b(gCores_);
        cores_->carregar(std::move(linhas));
    }
    if (cores_->rowCount() > 0)
        gCores_->linhaDefinir(0);
    else {
        formulaCodigo_.clear();
        FormulaPrecoCalcular();
    }
}

// Builds the current colour from every column of the current row and adds the formula code
// remembered from linhaMudou. Returns false, leaving *c untouched, when the grid is empty or has
// no current row.
bool TintometriaAutomotiva::corAtual(FormulaCor* c) const
{
    const int linha = gCores_->linhaAtual();
    if (cores_->rowCount() == 0 || linha < 0) return false;
    QStringList v;
    for (int i = 0; i < cores_->columnCount(); ++i) v << cores_->valor(linha, i).toString();
    *c = FormulaCorDe(v);
    c->cod_form = formulaCodigo_;
    return true;
}

void TintometriaAutomotiva::FormulaPrecoCalcular()
{
    mDetalhes_->clear();
    // Values are zeroed first, so they stay zero when no colour is current or when reading the
    // price throws.
    valores_.vlr_conc = valores_.vlr_dilu = Money();
    FormulaCor c;
    if (!corAtual(&c)) {
        tintaCalcular();
        return;
    }
    const Money v = volume();
    valores_ = FormulaPrecoLer(marca(), v, marcaDados_.calibracao, c);
    descricao_ = FormulaDescricao(cxMarca_->currentText(), c, v);
    mDetalhes_->setPlainText(FormulaDetalhes(c));
    mDetalhes_->moveCursor(QTextCursor::Start);
    // A zero price means the formula cannot be sold in that mode. With only one mode priced, the
    // box switches to it and is locked. With both zero, the box is locked on Concentrado, because
    // the diluted check runs last. The box is enabled only when both are priced.
    const bool conc = valores_.vlr_conc.isZero(), dilu = valores_.vlr_dilu.isZero();
    {
        const QSignalBlocker b(cxModo_);
        cxModo_->setEnabled(!conc && !dilu);
        if (conc) cxModo_->setCurrentIndex(1);
        if (dilu) cxModo_->setCurrentIndex(0);
    }
    tintaCalcular();
}

// Lists the current colour's formulation for the current volume and the brand's calibration. With
// no current colour, the grid keeps what it had.
void TintometriaAutomotiva::FormulacaoMostrar()
{
    FormulaCor c;
    if (!corAtual(&c)) return;
    SqlQuery q(&ADOCFormulacao);
    q.setText(FormulacaoSql(marca(), volume(), marcaDados_.calibracao, c).join(u'\n'));
    try {
        q.open();
    } catch (...) {
        ADOCFormulacao.desconectar();
        throw;
    }
    std::vector<QVariantList> linhas;
    for (; !q.eof(); q.next()) {
        auto dinheiro = [&q](const char* nome) { return QVariant::fromValue(q.field(QLatin1String(nome)).asMoney()); };
        // Money columns are stored as Money values so the grid can format and total them. The base
        // package is shown with no decimals followed by " ML".
        linhas.push_back({q.field(QStringLiteral("cod_mat_prim")).asTrimmed(), q.field(QStringLiteral("des_base")).asTrimmed(),
                          q.field(QStringLiteral("PRODNOME")).asTrimmed(), dinheiro("qtd_conc"), dinheiro("vlr_conc"),
                          dinheiro("qtd_dilu"), dinheiro("vlr_dilu"), dinheiro("PRODPRECVEND"),
                          q.field(QStringLiteral("embalag_base")).asMoney().toBr(0, false) + QStringLiteral(" ML")});
    }
    q.close();
    ADOCFormulacao.desconectar();
    formulacao_->carregar(std::move(linhas));
}

// Takes the litre or gallon can of the loaded brand, shows its price as the package value and
// recalculates the totals.
void TintometriaAutomotiva::embalagemAplicar(bool g)
{
    lata_ = g ? marcaDados_.galao : marcaDados_.litro;
    vlrEmbalagem_ = lata_.preco;
    cxVlrEmbalagem_->setText(vlrEmbalagem_.toBr(2));
    tintaCalcular();
}

// Choosing the package sets the volume to that can's own size (0.9 or 3.6). That volume is
// remembered so volumeSair sees no change, and the formula price is reread for it.
void TintometriaAutomotiva::embalagemMudar()
{
    const bool g = galao();
    embalagemAplicar(g);
    {
        const QSignalBlocker b(cxVolume_);
        cxVolume_->setValue(g ? 3.6 : 0.9);
    }
    volumeLembrado_ = g ? kGalao : kLitro;
    FormulaPrecoCalcular();
}

// Applies a volume typed by the operator. For example, 1.5 is over 0.9, so the gallon is selected
// and locked while the volume stays 1.5. A volume of 0.5 selects the litre and unlocks the package
// box.
void TintometriaAutomotiva::volumeSair()
{
    const Money v = volume();
    if (v == volumeLembrado_) return;
    volumeLembrado_ = v;
    // The package follows the volume without setting the volume back to the
    // can's own: the operator's volume is what is sold.
    const bool g = v > kLitro;
    {
        const QSignalBlocker b(cxEmbalagem_);
        cxEmbalagem_->setCurrentIndex(g ? 1 : 0);
    }
    // The package cannot be set back to Litro while the volume is larger than a litre can holds.
    cxEmbalagem_->setEnabled(!g);
    embalagemAplicar(g);
    FormulaPrecoCalcular();
    if (abas_->currentIndex() == 1) FormulacaoMostrar();
}

// Recalculates only when the number of cans differs from the last one applied.
void TintometriaAutomotiva::latasSair()
{
    if (cxLatas_->value() == latasLembradas_) return;
    latasLembradas_ = cxLatas_->value();
    tintaCalcular();
}

// Price of the selected mode times the cans, plus the package price for each can. For example,
// concentrated at 40,00 with 3 cans and a 5,00 package gives a paint value of 120,00 and a total
// of 135,00.
void TintometriaAutomotiva::tintaCalcular()
{
    vlrTinta_ = (diluido() ? valores_.vlr_dilu : valores_.vlr_conc) * cxLatas_->value();
    cxVlrTinta_->setText(vlrTinta_.toBr(2));
    cxVlrTotal_->setText((vlrTinta_ + vlrEmbalagem_ * cxLatas_->value()).toBr(2));
}

// Sends the current colour to the sale with every value shown on the page. Without a current
// colour, the operator is asked to pick one and nothing is sent.
void TintometriaAutomotiva::FormulaAutomotivaIncluir()
{
    FormulaCor c;
    if (!corAtual(&c)) {
        ui::Informar(QStringLiteral("Escolha a cor na listagem de cores!"));
        return;
    }
    // When the sale screen provides the hook, a sale must be open, or be opened now, and the order
    // number is taken from the session. Refusing to open a sale ends the send.
    if (TintometriaGanchos.VendaGarantir) {
        if (!TintometriaGanchos.VendaGarantir()) return;
        Tintometria.TintometriaPedido = int(Sessao.VendaPedido.toLongLong());
    }
    FormulaInclusao i;
    i.empresa = Sessao.EmpresaCodigo;
    i.pedido = Tintometria.TintometriaPedido;
    i.usuario = Sessao.UsuarioCodigo;
    i.vendedor = Tintometria.TintometriaVendedor;
    i.marca = marca();
    i.calibracao = marcaDados_.calibracao;
    i.cor = c;
    i.volume = volume();
    i.diluido = diluido();
    i.galao = galao();
    i.latas = cxLatas_->value();
    i.vlrEmbalagem = vlrEmbalagem_;
    i.lata = lata_;
    i.valores = valores_;
    i.descricao = descricao_;
    try {
        FormulaIncluir(i);
    } catch (const DbError& e) {
        // The same formula, added from an earlier opening and found only now:
        // nothing went, and it is in the sale, which lists it when the dialog
        // closes; including again, as the message says, adds another.
        if (Db::AnteriorIgualDe(e)) Tintometria.TintometriaIncluiu = true;
        throw;
    }
    // Set only when the send succeeded, then the page's owner is asked to close.
    Tintometria.TintometriaIncluiu = true;
    if (fechar_) fechar_();
}

// Leaving a field with CampoDeixado applies it through its handler, inside ui::Protegido. Return
// or Enter in a filter list runs the colour search, and the event is consumed so the combo box
// does not also handle the key.
bool TintometriaAutomotiva::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::FocusOut && ui::CampoDeixado(e)) {
        if (o == cxMarca_) ui::Protegido([this] { MarcaSair(); });
        else if (o == cxLatas_) ui::Protegido([this] { latasSair(); });
        else if (o == cxVolume_) ui::Protegido([this] { volumeSair(); });
        else
            for (FormulaFiltro f : kFiltros)
                if (o == filtroLista(f)) ui::Protegido([this, f] { filtroSair(f); });
    } else if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter)
            for (FormulaFiltro f : kFiltros)
                if (o == filtroLista(f)) {
                    ui::Protegido([this] { CorPesquisar(); });
                    return true;
                }
    }
    return QObject::eventFilter(o, e);
}

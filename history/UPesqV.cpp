/*
 * Runs the sale search dialog, "Pesquisa de Vendas". It reads filters from a grid of fields,
 * builds the statement from the company switches (Chaves, Colunas, BaseSql), and loads the sale
 * list through PesqLista. Each change of the focused row fills the items, installments and note
 * tabs from VendaMostrar. The writes are cancelling a sale, changing its customer and starting a
 * coupon receipt. Each write first checks the user's right and the sale's state on the server,
 * then goes through Db::Gravar, so an answer lost on the way is settled rather than sent twice.
 * Results go back to the caller through the global PesqV, or through Venda and Sessao for a future
 * delivery. Timer1 keeps the writes off for 1.5 s after each show.
 */
#include "UPesqV.h"

#include "UMenusImpressao.h"
#include "UPesqVendasTela.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Escrita.h"
#include "history/VendaRegistro.h"
#include "customers/UPesqClie.h"
#include "fiscal/UCupomPergunta.h"
#include "fiscal/UCupomSATC.h"
#include "history/UContrato.h"
#include "history/UEntragaVendaFutura.h"
#include "history/UMultFunct.h"
#include "history/VendaVista.h"
#include "platform/db/StoredProc.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Preservado.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/DataHoraEdit.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "printing/UDMPrint.h"
#include "sale/UClienVend.h"
#include "sale/USolicitLiberaV.h"
#include "sale/UVendaEstado.h"
#include "sale/UVendaVida.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

// Shared output of the dialog: PesqVSelecionou is cleared on construction and on each show and set
// only by SBSelecionarClick; PesqVSelecao is cleared by done.
PesqVDados PesqV;

namespace {

// Asks for a release through the TFSolicitLiberaV dialog and grants it only when the dialog leaves
// LiberacaoResultado exactly "S"; the guard puts SolicitLiberaV back as it was once this returns.
bool LiberarPadrao(const QString& mensagem, const QString& texto, qint64 pedido)
{
    // The request names the searched sale; the counter's own sale (its open-sale
    // signal, its release poll) is never changed by the search.
    const ui::Preservado<SolicitLiberaVVariaveis> guarda(SolicitLiberaV);
    SolicitLiberaV.LiberacaoPedido = QString::number(pedido);
    // Builds the reason from the trimmed message, a line break and the trimmed text: " Limite "
    // and "Cliente 7 " give "Limite\nCliente 7".
    SolicitLiberaV.LiberacaoMotivo = mensagem.trimmed() + QLatin1Char('\n') + texto.trimmed();
    // The result is cleared first, so a dialog closed without an answer counts as a refusal.
    SolicitLiberaV.LiberacaoResultado.clear();
    TFSolicitLiberaV d;
    ui::ModalExecutar(d);
    return SolicitLiberaV.LiberacaoResultado == u"S";
}

// The sale list's columns: field, caption.
const std::pair<const char*, const char*> kColunas[] = {
    {"FATSN", "D.F."},
    {"ENVFIN", "Caixa"},
    {"PEDIDO", "Código"},
    {"SAIDATA", "Data"},
    {"TIPSAIDNOME", "Tipo"},
    {"CLIENTE", "Cliente"},
    {"PLACA", "Placa"},
    {"MAQDES", "Veiculo"},
    {"MAQHORTRAB", "Odometro"},
    {"VLRJUROS", "Vlr Juros"},
    {"VLRDESCONTO", "Vlr. Desconto"},
    {"VLRTOTAL", "Vlr. Total"},
    {"RETIRADPOR", "Retirado por"},
    {"VENDEDOR", "Vendedor"},
    {"INDICADOR", "Indicador"},
    {"USUARIO", "Usuario"},
    {"MARGLUCR", "Margem"},
    {"VALCUSTO", "Vlr. Custo"},
    {"SAIDOBS", "Observação"},
};
// Col gives the position of each entry of kColunas and must follow its order one for one;
// cTotalColunas is 19, the number of entries.
enum Col { cFatsn, cEnvfin, cPedido, cData, cTipo, cCliente, cPlaca, cVeiculo, cOdometro, cJuros, cDesconto, cTotal, cRetirado,
           cVendedor, cIndicador, cUsuario, cMargem, cCusto, cObs, cTotalColunas };

} // namespace

// When set, replaces LiberarPadrao as the release step of a customer change; left empty, the
// default dialog is used.
std::function<bool(const QString&, const QString&, qint64)> ClienteAlteracaoLiberar;

// Only an eight-character result of NumerosExtrair is read, as ddMMyyyy; any other length, or an
// impossible day, gives a null QDate.
QDate PesqDataLer(const QString& texto)
{
    const QString d = NumerosExtrair(texto);
    if (d.size() != 8) return {};
    return QDate::fromString(d, QStringLiteral("ddMMyyyy"));
}

// Builds the whole form up front; the set-up that needs the database (Preparar and the first
// search) runs later, in FormShow, through ui::Abertura.
TFPesqV::TFPesqV(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FPesqV"));
    setWindowTitle(QStringLiteral("Pesquisa de Vendas"));
    // Without its switches or its first search the search stays open, its
    // writes off (buttons and menu entries) until a search reads them.
    ui::Abertura::instalar(this, [this] { FormShow(); },
                           {QStringLiteral("SBSelecionar"), QStringLiteral("SBAlterarCliente"), QStringLiteral("SBExcluir"), QStringLiteral("SBCupom"),
                            QStringLiteral("MenuAlterarCliente"), QStringLiteral("MenuExcluir")});
    // Shows the dialog maximized.
    setWindowState(Qt::WindowMaximized);
    // Cleared here as well as in FormShow, so a caller never reads a selection left over from an
    // earlier dialog.
    PesqV.PesqVSelecionou = false;

    auto* raiz = new QVBoxLayout(this);
    auto* barra = new QHBoxLayout;
    raiz->addLayout(barra);
    // Adds a text-only tool button to the top bar, in call order, which gives the order seen on
    // screen.
    auto botao = [&](const char* nome, const char* texto) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(nome));
        b->setText(QString::fromUtf8(texto));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        barra->addWidget(b);
        return b;
    };
    SBSelecionar = botao("SBSelecionar", "Selecionar F1");
    SBAlterarCliente = botao("SBAlterarCliente", "Alterar Cliente F2");
    SBExcluir = botao("SBExcluir", "Excluir F3");
    SBVisualizar = botao("SBVisualizar", "Visualizar F4");
    SBImprimir = botao("SBImprimir", "Imprimir F5");
    SBCupom = botao("SBCupom", "Cupom Fiscal");
    SBAnterior = botao("SBAnterior", "Anterior F6");
    SBProximo = botao("SBProximo", "Proximo F7");
    SBSair = botao("SBSair", "Sair F8");
    barra->addStretch();

    auto* grade = new QGridLayout;
    raiz->addLayout(grade);
    int coluna = 0;
    // Creates an editor of the pointer's own type, plus a buddy label. Labels go on even rows and
    // editors on the row below; each row holds seven fields, placed by the running counter coluna.
    auto novoCampo = [&](auto*& e, QLabel** rotulo, const char* nome, const char* legenda) {
        // e is a reference to a T*, so *e is T& and the removed reference gives T, the class to
        // construct.
        e = new std::remove_reference_t<decltype(*e)>(this);
        e->setObjectName(QLatin1String(nome));
        auto* l = new QLabel(QString::fromUtf8(legenda), this);
        l->setBuddy(e);
        if (rotulo) *rotulo = l;
        // Worked example: the eighth field (coluna 7) lands at row 2 for its label and row 3 for
        // its editor, both in column 0.
        grade->addWidget(l, (coluna / 7) * 2, coluna % 7);
        grade->addWidget(e, (coluna / 7) * 2 + 1, coluna % 7);
        ++coluna;
    };
    novoCampo(cxDateEdit1, nullptr, "cxDateEdit1", "De data (Alt+D)");
    novoCampo(cxDateEdit2, nullptr, "cxDateEdit2", "ate (Alt+A)");
    novoCampo(EditPlaca, &LabelPlaca, "EditPlaca", "Placa (Alt+H)");
    novoCampo(EditVeiculo, &LabelVeiculo, "EditVeiculo", "Veiculo (Alt+E)");
    novoCampo(EditCliente, nullptr, "EditCliente", "Cliente (Alt+C)");
    novoCampo(EditRetirado, nullptr, "EditRetirado", "Retirado por (Alt+R)");
    novoCampo(EditPedido, nullptr, "EditPedido", "Pedido (Alt+P)");
    novoCampo(EditVendedor, nullptr, "EditVendedor", "Vendedor (Alt+V)");
    novoCampo(EditIndicador, &LabelIndicador, "EditIndicador", "Indicador (Alt+I)");
    novoCampo(EditObs, nullptr, "EditObs", "Observação");
    novoCampo(EditTipo, nullptr, "EditTipo", "Tipo de Venda (Alt+T)");
    novoCampo(EditCodBarras, nullptr, "EditCodBarras", "Código de Barras (Alt+B)");
    novoCampo(EditDescricao, nullptr, "EditDescricao", "Descrição do produto (Alt+M)");
    // Both dates take only a day, chosen by typing or from a calendar.
    for (DataHoraEdit* d : {cxDateEdit1, cxDateEdit2}) {
        d->definirSomenteData();
        d->definirCalendario();
    }
    PesqCampoNumerico(EditPedido);
    SBPesquisar = new QPushButton(QStringLiteral("Pesquisar"), this);
    SBPesquisar->setObjectName(QStringLiteral("SBPesquisar"));
    // Not auto-default, so Enter in a field runs the search once, through returnPressed, and not
    // also as the dialog's default button.
    SBPesquisar->setAutoDefault(false);
    // Placed after the 13 fields: coluna 13 gives row 3, column 6, beside the last editor.
    grade->addWidget(SBPesquisar, (coluna / 7) * 2 + 1, coluna % 7);

    raiz->addWidget(new QLabel(QStringLiteral("Listagem de vendas (Alt + L)"), this));
    cxGrid1 = new Grade(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    QStringList titulos;
    for (const auto& c : kColunas) titulos << QString::fromUtf8(c.second);
    IBQSaida = new TabelaModelo(titulos, cxGrid1);
    // FATSN values N, A and S each get a tooltip describing the document's state; other values get
    // none of these.
    IBQSaida->definirImagem(cFatsn, QStringLiteral("N"), QIcon(), QStringLiteral("Não emitido"));
    IBQSaida->definirImagem(cFatsn, QStringLiteral("A"), QIcon(), QStringLiteral("Gerando Doc."));
    IBQSaida->definirImagem(cFatsn, QStringLiteral("S"), QIcon(), QStringLiteral("Emitida"));
    IBQSaida->definirMarca(cEnvfin);
    for (int c : {cJuros, cDesconto, cTotal, cCusto}) IBQSaida->definirCasas(c, 2);
    IBQSaida->definirMascara(cOdometro, QStringLiteral("###,###,###,###0 km"));
    IBQSaida->definirMascara(cMargem, QStringLiteral("0.000%"));
    // The footer counts the sales under Código and sums interest, discount and total.
    IBQSaida->definirResumo(cPedido, TabelaModelo::Resumo::Contagem);
    for (int c : {cJuros, cDesconto, cTotal}) IBQSaida->definirResumo(c, TabelaModelo::Resumo::Soma);
    cxGrid1->definirModelo(IBQSaida);
    LabelDesatualizada = PesqListaAviso(this);
    // Lista ties the grid, its model and the out-of-date label together; it is owned here and
    // deleted in the destructor.
    Lista = new PesqLista(cxGrid1, IBQSaida, LabelDesatualizada);
    cxGrid1->definirTextoVazio(QStringLiteral("Nenhuma venda encontrada"));
    cxGrid1->definirPesquisaIncremental(true);
    // The Cliente column gets a button whose click reaches ClienteDadosAbrir through botaoClicado.
    cxGrid1->definirBotoes(cCliente, {QStringLiteral("Endereço de entrega")});
    raiz->addWidget(LabelDesatualizada);
    raiz->addWidget(cxGrid1, 3);

    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    // PesqItensGrade creates the items grid and hands back its model through IBQProd.
    cxGrid2 = PesqItensGrade(this, true, &IBQProd);
    cxPageControl1->addTab(cxGrid2, QStringLiteral("produtos e serviço"));
    cxGrid3 = new Grade(this);
    cxGrid3->setObjectName(QStringLiteral("cxGrid3"));
    ADOQParcel = new TabelaModelo({QStringLiteral("Parcela"), QStringLiteral("Vencimento"), QStringLiteral("Valor"), QStringLiteral("Forma de Pagto")},
                                  cxGrid3);
    // Column 2, Valor, shows two decimals and is summed in the footer; column 0 counts the
    // installments.
    ADOQParcel->definirCasas(2, 2);
    ADOQParcel->definirResumo(0, TabelaModelo::Resumo::Contagem);
    ADOQParcel->definirResumo(2, TabelaModelo::Resumo::Soma);
    cxGrid3->definirModelo(ADOQParcel);
    cxGrid3->definirTextoVazio(QStringLiteral("Nenhuma parcela informada"));
    cxPageControl1->addTab(cxGrid3, QStringLiteral("Pagamentos informado"));
    MemoObs = new QPlainTextEdit(this);
    MemoObs->setObjectName(QStringLiteral("MemoObs"));
    MemoOcorrencia = new QPlainTextEdit(this);
    MemoOcorrencia->setObjectName(QStringLiteral("MemoOcorrencia"));
    for (QPlainTextEdit* m : {MemoObs, MemoOcorrencia}) m->setReadOnly(true);
    cxPageControl1->addTab(MemoObs, QStringLiteral("Observação"));
    cxPageControl1->addTab(MemoOcorrencia, QStringLiteral("Ocorencia"));
    raiz->addWidget(cxPageControl1, 2);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo2 = new QPlainTextEdit(this);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    // Memo1 gathers every statement the list opens and Memo2 holds the last items statement. Both
    // stay hidden and read-only, and they are passed to PesqTeclaAlt.
    for (QPlainTextEdit* m : {Memo1, Memo2}) {
        m->setReadOnly(true);
        m->hide();
        raiz->addWidget(m);
    }

    Menus = new MenusImpressao(this, true);
    // The print menus ask for the focused sale and for the report filter only when they run, so
    // they always follow the current row and the last search.
    Menus->Documento = [this] { return pedidoAtual(); };
    Menus->FiltroDefinir = [this] { RelatorioFiltroDefinir(); };

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // An entry given no function has no action connected: Nota Promissória, Liberar Venda and
    // Importar Orçamento.
    auto item = [this](const char* nome, const char* texto, std::function<void()> f) {
        QAction* a = PopupMenu1->addAction(QString::fromUtf8(texto));
        a->setObjectName(QLatin1String(nome));
        if (f) connect(a, &QAction::triggered, this, ui::guardado(std::move(f)));
        return a;
    };
    MenuAlterarCliente = item("MenuAlterarCliente", "Alterar Cliente", [this] { SBAlterarClienteClick(); });
    MenuExcluir = item("MenuExcluir", "Excluir", [this] { SBExcluirClick(); });
    MenuVisualizar = item("MenuVisualizar", "Visualizar", [this] { Menus->ModeloPadraoVisualizar(); });
    MenuImprimir = item("MenuImprimir", "Imprimir", [this] { Menus->ModeloPadraoImprimir(); });
    MenuCarne = item("MenuCarne", "Carne", [this] { CarneClick(); });
    MenuContrato = item("MenuContrato", "Contrato", [this] { ContratoClick(); });
    MenuEntregaFutura = item("MenuEntregaFutura", "Entrega de venda futura", [this] { EntregaFuturaClick(); });
    MenuEntregarProdutos = item("MenuEntregarProdutos", "Entregar Produtos", [this] { EntregarProdutosClick(); });
    MenuPromissoria = item("MenuPromissoria", "Nota Promissória", nullptr);
    MenuLiberar = item("MenuLiberar", "Liberar Venda", nullptr);
    MenuImportar = item("MenuImportar", "Importar Orçamento", nullptr);
    MenuImportar->setVisible(false);
    MenuSair = item("MenuSair", "Sair", [this] { SBSairClick(); });
    // Before the menu opens, "Entregar Produtos" is enabled only when the focused sale's ENTRADA
    // is "S"; EntregarProdutosClick repeats the check for the other ways in.
    connect(PopupMenu1, &QMenu::aboutToShow, this,
            [this] { MenuEntregarProdutos->setEnabled(campo(QStringLiteral("ENTRADA")).toString().trimmed() == u"S"); });
    // The right-click menu opens at the click point, mapped from the viewport to screen
    // coordinates.
    cxGrid1->tabela()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cxGrid1->tabela(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(cxGrid1->tabela()->viewport()->mapToGlobal(p)); });

    auto ligar = [this](QToolButton* b, auto f) { connect(b, &QToolButton::clicked, this, ui::guardado(f)); };
    ligar(SBSelecionar, [this] { SBSelecionarClick(); });
    ligar(SBAlterarCliente, [this] { SBAlterarClienteClick(); });
    ligar(SBExcluir, [this] { SBExcluirClick(); });
    ligar(SBVisualizar, [this] { SBVisualizarClick(); });
    ligar(SBImprimir, [this] { SBImprimirClick(); });
    ligar(SBCupom, [this] { SBCupomClick(); });
    ligar(SBAnterior, [this] { Mover(-1); });
    ligar(SBProximo, [this] { Mover(1); });
    ligar(SBSair, [this] { SBSairClick(); });
    connect(SBPesquisar, &QPushButton::clicked, this, ui::guardado([this] { SBPesquisarClick(); }));
    // Every QLineEdit whose direct parent is the dialog runs the search on Enter; line edits
    // nested inside other widgets are not connected.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        if (e->parent() == this) connect(e, &QLineEdit::returnPressed, this, ui::guardado([this] { SBPesquisarClick(); }));
    // Each change of the focused row refreshes the detail tabs.
    connect(cxGrid1, &Grade::linhaMudou, this, ui::guardado([this] { VendaMostrar(); }));
    connect(cxGrid1, &Grade::botaoClicado, this, ui::guardado([this] { ClienteDadosAbrir(); }));

    // FormShow starts this single 1.5 s shot. Until it fires, Pronto is false and Excluir, Alterar
    // Cliente and (once set-up has been read) Sair do nothing, so keys still held from the opening
    // cannot trigger them.
    Timer1.setInterval(1500);
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, [this] { Pronto = true; });
    // The filter is installed on the whole application so the function keys reach teclaTratar
    // whatever widget has focus; the destructor removes it.
    qApp->installEventFilter(this);
}

TFPesqV::~TFPesqV()
{
    qApp->removeEventFilter(this);
    // Lista is the only member created with new and no parent, so it is deleted by hand.
    delete Lista;
}


// Runs on each show through ui::Abertura and resets the selection output, the write delay and the
// sort order.
void TFPesqV::FormShow()
{
    PesqV.PesqVSelecionou = false;
    Pronto = false;
    Timer1.start();
    Ordem = QStringLiteral("PEDIDO");
    // The "De" date starts at today, so the first search is never left without a filter.
    cxDateEdit1->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    Preparar();
    // Searches only when the list is empty; a list that already has rows keeps them.
    if (IBQSaida->rowCount() == 0) Pesquisar();
}

// Must run before any search, since Pesquisar reads Chaves and BaseSql. It reads the user's
// switches and applies them to columns and fields, points both list connections at the main
// connection's target, and builds the print menus and the base statement.
void TFPesqV::Preparar()
{
    // DM1->Abrir returns a shared query, which is closed as soon as the switches are read.
    SqlQuery& q = DM1->Abrir(PesqChavesSql(Sessao.EmpresaCodigo, Sessao.UsuarioCodigo, true));
    Chaves = PesqChavesLer(q, true);
    q.close();
    cxGrid1->colunaVisivel(cIndicador, Sessao.ParamIndicador);
    EditIndicador->setVisible(Sessao.ParamIndicador);
    LabelIndicador->setVisible(Sessao.ParamIndicador);
    // Plate, vehicle and odometer columns and fields show only when PESQVEICULO is "S".
    const bool veiculo = Chaves.PESQVEICULO == u"S";
    for (int c : {cPlaca, cVeiculo, cOdometro}) cxGrid1->colunaVisivel(c, veiculo);
    for (QWidget* w : std::initializer_list<QWidget*>{EditPlaca, EditVeiculo, LabelPlaca, LabelVeiculo}) w->setVisible(veiculo);
    for (int c : {cMargem, cCusto}) cxGrid1->colunaVisivel(c, Sessao.ParamMargem);
    PesqItensMargem(cxGrid2, true, Sessao.ParamMargem);
    for (SqlConnection* c : {&ADOCListagem, &ADOCListProduto}) c->definirDestino(DM1->ADOConnection1.destino());
    // Selecionar is shown only when the caller opened the dialog to pick a sale.
    SBSelecionar->setVisible(PesqV.PesqVSelecao);
    Menus->MenusImpressaoMontar();
    Colunas = PesqColunasMontar(Chaves, false);
    BaseSql = PesqVBaseSql(Sessao.EmpresaCodigo, Colunas);
}

// Takes a snapshot of every filter field; dates that don't parse become null QDate.
PesqFiltros TFPesqV::filtros() const
{
    PesqFiltros f;
    f.de = PesqDataLer(cxDateEdit1->text());
    f.ate = PesqDataLer(cxDateEdit2->text());
    f.cliente = EditCliente->text();
    f.tipo = EditTipo->text();
    f.placa = EditPlaca->text();
    f.veiculo = EditVeiculo->text();
    f.retirado = EditRetirado->text();
    f.observacao = EditObs->text();
    f.pedido = EditPedido->text();
    f.vendedor = EditVendedor->text();
    f.indicador = EditIndicador->text();
    f.codBarras = EditCodBarras->text();
    f.descricao = EditDescricao->text();
    return f;
}

// SBPesquisarClick runs Preparar again only while the set-up has not been read, and marks the
// opening read only after a search succeeds.
void TFPesqV::SBPesquisarClick()
{
    // After a failed set-up the search reads the switches again first; the
    // writes kept off wait for both.
    ui::Abertura* a = ui::Abertura::de(*this);
    if (a && !a->lida()) Preparar();
    if (Pesquisar() && a) a->lido();
}

// Returns false when no filter is given or when PesqMontar refuses, and then changes nothing. sql_
// is set before ListaAbrir because the list opens from it.
bool TFPesqV::Pesquisar()
{
    const PesqFiltros f = filtros();
    if (!PesqVFiltroInformado(f)) {
        ui::Informar(QStringLiteral("Deve ser informado algum parâmetro para pesquisa!"));
        return false;
    }
    PesqMontagem m;
    if (!PesqMontar(f, Chaves, PesqVFiltroSql, BaseSql, Ordem, m)) return false;
    sql_ = m.sql;
    ListaAbrir(0);
    // The reports read what the last search that ran used.
    FiltroSql = m.filtro;
    ProdutoSql = m.produto;
    filtrosPesquisa_ = f;
    // Focus moves to the list only when the search found rows, so an empty result leaves focus in
    // the filter fields.
    if (IBQSaida->rowCount() > 0) cxGrid1->tabela()->setFocus();
    return true;
}

// Used only on error paths; swallowing its own failure leaves the caller's original error as the
// one that propagates.
void TFPesqV::ListaRecarregar(qint64 posicionar)
{
    // A reload that fails leaves the rows shown marked as not current.
    try {
        ListaAbrir(posicionar);
    } catch (const std::exception&) {
    }
}

void TFPesqV::ListaAbrir(qint64 posicionar)
{
    // Both connections are dropped before a reload, so neither keeps a result set from the
    // previous open.
    for (SqlConnection* c : {&ADOCListagem, &ADOCListProduto}) c->desconectar();
    // Appended, not replaced, so Memo1 keeps a history of the statements run.
    Memo1->appendPlainText(sql_);
    QStringList colunas;
    for (const auto& c : kColunas) colunas << QLatin1String(c.first);
    // Resetting this makes VendaMostrar reload the items even when the same sale stays focused
    // after the reload.
    mostradoPedido_ = -1;
    // Opens the statement, maps fields by kColunas order and, where possible, puts focus on sale
    // posicionar (Pesquisar passes 0).
    Lista->abrir([this] { return PesqListaAbrir(ADOCListagem, sql_); }, colunas, posicionar);
    VendaMostrar();
}

int TFPesqV::linhaAtual() const { return Lista->linhaAtual(); }
QVariant TFPesqV::campo(const QString& nome) const { return Lista->campo(nome); }
qint64 TFPesqV::pedidoAtual() const { return Lista->pedido(); }

// The note and occurrence memos are refreshed on every call, while items and installments are read
// only when the focused sale changes. Example: a reload that lands on sale 120 after a row change
// to 120 reads its items once.
void TFPesqV::VendaMostrar()
{
    MemoObs->setPlainText(campo(QStringLiteral("SAIDOBS")).toString());
    MemoOcorrencia->setPlainText(campo(QStringLiteral("DESCSER")).toString());
    const qint64 pedido = pedidoAtual();
    // The focus change of a reload and the reload itself show one sale once.
    if (pedido == mostradoPedido_) return;
    mostradoPedido_ = pedido;
    // A sale number of zero or below clears both tabs without touching the database.
    if (pedido <= 0) {
        IBQProd->limpar();
        ADOQParcel->limpar();
        return;
    }
    ADOCListProduto.desconectar();
    const QString itens = PesqVItensSql(pedido, Sessao.EmpresaCodigo);
    Memo2->setPlainText(itens);
    PesqItensAbrir(ADOCListProduto, itens, IBQProd, true);
    // Items and installments run one after the other on the same connection.
    PesqParcelasAbrir(ADOCListProduto, pedido, ADOQParcel);
}

// Grants the right only when the query returns a row and the column, trimmed and upper-cased, is
// "S": " s" passes, an empty result or "N" shows the refusal and returns false.
bool TFPesqV::direito(const QString& coluna, const QString& sql)
{
    SqlQuery& q = DM1->Abrir(sql);
    const bool sim = !q.isEmpty() && q.field(coluna).asTrimmed().toUpper() == u"S";
    q.close();
    if (!sim) ui::Informar(QStringLiteral("Função não habilitada para este usuário!"));
    return sim;
}

bool TFPesqV::VendaAlterarPermitir(qint64 pedido) { return PesqVendaAlterar(DM1->ADOCExecut, pedido); }

// In selection mode any listed sale may be picked. Otherwise the user needs ALTERAR on the sale's
// type. The dialog closes with accept, and PesqVPedido carries the number.
void TFPesqV::SBSelecionarClick()
{
    if (!ui::Abertura::permitir(SBSelecionar)) return;
    if (IBQSaida->rowCount() == 0 || linhaAtual() < 0) {
        ui::Informar(QStringLiteral("Nenhuma venda selecionada!"));
        return;
    }
    if (!PesqV.PesqVSelecao
        && !direito(QStringLiteral("ALTERAR"), QStringLiteral("Select ALTERAR from USUARIO_CONTVEND where USUACESSA='S' AND USUCOD=") + QString::number(Sessao.UsuarioCodigo)
                    + QStringLiteral(" and TIPSAID=") + QString::number(campo(QStringLiteral("SAIDTIP")).toLongLong())))
        return;
    PesqV.PesqVPedido = int(pedidoAtual());
    PesqV.PesqVSelecionou = true;
    accept();
}

// Steps run in a fixed order: opening allowed, the delay past, a row focused, the right, the
// list's view of the sale, the sale still on the server, the sale free to change, the user's
// confirmation, and only then the cancel.
void TFPesqV::SBExcluirClick()
{
    if (!ui::Abertura::permitir(SBExcluir)) return;
    if (!Pronto || linhaAtual() < 0) return;
    const qint64 pedido = pedidoAtual();
    if (!direito(QStringLiteral("EXCLUIR"), PesqDireitoSql(QStringLiteral("EXCLUIR"), Sessao.UsuarioCodigo, campo(QStringLiteral("SAIDTIP")).toLongLong()))) return;
    // The sale as the list shows it, checked now and again in the cancel's
    // own batch. The list holds only sales not cancelled; whether the sale is
    // still there, the server's read below says.
    const VendaVista vista = VendaCancelamentoVista(Sessao.EmpresaCodigo, pedido);
    // The expected values are CANCELADO "N" plus ENVFIN and FATSN as the list shows them; any
    // non-empty refusal stops the cancel.
    if (const QString recusa = vista.recusa({{QStringLiteral("CANCELADO"), QStringLiteral("N")},
                                             {QStringLiteral("ENVFIN"), campo(QStringLiteral("ENVFIN"))},
                                             {QStringLiteral("FATSN"), campo(QStringLiteral("FATSN"))}});
        !recusa.isEmpty()) {
        ui::Informar(recusa);
        return;
    }
    {
        // Reads only sales not cancelled of the working company, so one cancelled elsewhere since
        // the list was read counts as gone.
        SqlQuery& q = DM1->Abrir(QStringLiteral("Select PEDIDO From SAIDA Where PEDIDO=") + QString::number(pedido) + QStringLiteral(" AND EMPCODIGO=")
                                 + QString::number(Sessao.EmpresaCodigo) + QStringLiteral(" AND CANCELADO='N'"));
        const bool existe = !q.isEmpty();
        q.close();
        if (!existe) {
            ui::Informar(QStringLiteral("Este registro foi excluido!"));
            return;
        }
    }
    if (!VendaAlterarPermitir(pedido)) return;
    if (!ui::Confirmar(QStringLiteral("Deseja Excluir esta Venda?"))) return;
    if (!PesqVendaCancelar(this, pedido, campo(QStringLiteral("TIPSAIDNOME")).toString(), &vista)) return;
    // The cancelled sale leaves the list, so the reload is positioned on the neighbour Lista
    // reports.
    ListaAbrir(Lista->vizinho());
}

// Changes the customer of the focused, not-invoiced sale. The steps are: settle any pending write,
// check the right and that the sale is free, pick a customer, run the server validation, get a
// release when asked for one, then write.
void TFPesqV::SBAlterarClienteClick()
{
    if (!ui::Abertura::permitir(SBAlterarCliente)) return;
    if (!Pronto || linhaAtual() < 0) return;
    const qint64 pedido = pedidoAtual();
    const QString oQue = QStringLiteral("a troca do cliente da venda");
    // Whether the sale holds every column a change to `cliente` sets; the
    // change and its audit are one transaction, so that says both landed.
    const auto clienteLinha = [empresa = Sessao.EmpresaCodigo, pedido](qint64 cliente) {
        return Db::Linha{QStringLiteral("SAIDA"),
                         {{QStringLiteral("EMPCODIGO"), empresa}, {QStringLiteral("PEDIDO"), pedido}},
                         {{QStringLiteral("CLIECODIGO"), cliente}, {QStringLiteral("CLIEFAT"), cliente}, {QStringLiteral("DESCCLIE"), QString()}}};
    };
    // A write to this sale whose outcome could not be known is settled before
    // anything else, whatever dialog sent it, and the operator told: found
    // written, the sale is no longer what the list showed, so the list is read
    // again and the operator chooses again; a failed read keeps it pending.
    const int empresa = Sessao.EmpresaCodigo;
    const QString reg = Db::VendaRegistro(empresa, pedido);
    // A pending write found written means the row the operator chose from is stale: the list is
    // reloaded on the sale and nothing else happens.
    if (const auto antes = Db::AcertarNaoDito(reg); antes && antes->gravada) {
        ListaAbrir(pedido);
        return;
    }
    const QString tipoNome = campo(QStringLiteral("TIPSAIDNOME")).toString();
    // Only sales whose FATSN is "N" may change customer.
    if (campo(QStringLiteral("FATSN")).toString().trimmed() != u"N") {
        ui::Informar(tipoNome.trimmed() + QStringLiteral(" faturada não pode ser alterada!"));
        return;
    }
    // A change of the sale needs the same right as re-opening it, and the sale free on every workstation.
    if (!direito(QStringLiteral("ALTERAR"), PesqDireitoSql(QStringLiteral("ALTERAR"), Sessao.UsuarioCodigo, campo(QStringLiteral("SAIDTIP")).toLongLong()))) return;
    if (!VendaAlterarPermitir(pedido)) return;

    int novo = 0;
    QString novoNome;
    {
        // The customer search lives in its own scope and is gone before the change goes on; no
        // selection ends the change with nothing written.
        TFPesqClie pesquisa(this);
        const PesqClieResposta r = PesqClieAbrir(pesquisa, true);
        pesquisa.hide();
        if (!r.selecionou) return;
        novo = r.codigo;
        novoNome = r.nome;
    }
    const QString texto = ClienteAlteracaoDescricao(campo(QStringLiteral("CLIECODIGO")).toString(), campo(QStringLiteral("CLIENTE")).toString(), novo,
                                                    novoNome, tipoNome);
    // The change's check reads only: a status and a text (a reading procedure).
    StoredProc validacaoCliente(&DM1->ADOCExecut, QStringLiteral("CAIXA_RECEB_ALTPARC_VALIDAR"));
    // PED and CLI go as integers, EMP and USU as four-digit decimals; TEX goes both ways with up
    // to 2000 characters.
    validacaoCliente.entrada(QStringLiteral("PED"), ParamTipo::Integer)
        .entrada(QStringLiteral("EMP"), ParamTipo::Decimal, 4, 0)
        .entrada(QStringLiteral("CLI"), ParamTipo::Integer)
        .entrada(QStringLiteral("USU"), ParamTipo::Decimal, 4, 0)
        .entradaSaida(QStringLiteral("TEX"), ParamTipo::VarChar, 2000)
        .resposta(200);
    validacaoCliente.set(QStringLiteral("PED"), pedido);
    validacaoCliente.set(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
    validacaoCliente.set(QStringLiteral("CLI"), novo);
    validacaoCliente.set(QStringLiteral("USU"), Sessao.UsuarioCodigo);
    validacaoCliente.set(QStringLiteral("TEX"), texto);
    validacaoCliente.executar();
    // "C" ends the change with the server's message, "N" needs a release first, and any other
    // answer goes straight to the write.
    const QString che = validacaoCliente.che().toUpper();
    if (che == u"C") {
        ui::Informar(validacaoCliente.men());
        return;
    }
    if (che == u"N") {
        // The request's audit is a log line whose lost answer cannot be
        // told: it is told and not sent again; the release is asked all the
        // same. A refused audit ends the change, nothing of it written.
        const QString oQueAuditoria = QString::fromUtf8("o registro do pedido de liberação");
        const QString textoAuditoria = QStringLiteral("Solicitado liberação pra ") + texto;
        VendaAuditoriaGravar(oQueAuditoria, ClienteAlteracaoLogSql(Sessao.UsuarioCodigo, Sessao.EmpresaCodigo, pedido, textoAuditoria));
        // Uses the installed release step when set, otherwise the release dialog; a refusal ends
        // the change.
        const auto liberar = ClienteAlteracaoLiberar ? ClienteAlteracaoLiberar : LiberarPadrao;
        if (!liberar(validacaoCliente.men(), validacaoCliente.get(QStringLiteral("TEX")).asString(), pedido)) {
            ui::Informar(QStringLiteral("Alteração não autorizada!"));
            return;
        }
    }
    // The change and its audit are one transaction; after a lost answer its
    // token tells the outcome, its verdict included.
    try {
        // A sale that already holds this customer (given at another workstation)
        // needs no change: a lost answer could never be read back and would hold
        // every later move on the sale.
        const QVariantMap enviado = VendaEnviado("cliente", {{QStringLiteral("CLIENTE"), novo}, {QStringLiteral("TEXTO"), texto}});
        // When reg doesn't already hold this same send and the server row already matches the new
        // customer, nothing is written: the operator is told and the list reloaded.
        if (!Db::JaGravada(reg, enviado) && Db::ConferirLinha(clienteLinha(novo)).gravada) {
            ui::Informar(QStringLiteral("A venda já está com o cliente %1 no servidor: nada foi alterado.").arg(novo));
            ListaAbrir(pedido);
            return;
        }
        // The batch's count is its verdict: no sale changed (invoiced or
        // cancelled after the list was read, at another workstation) is a
        // refusal, told as one whether its answer came or was lost.
        Db::Envio envio{enviado, QStringLiteral("cliente %1").arg(novo), {}};
        // The verdict "@N=0" means the batch changed no row; the text after the leading "N" is the
        // refusal shown to the operator.
        envio.veredito = Db::Veredito{
            QStringLiteral("@N=0"),
            QStringLiteral("N") + SqlTexto(QString::fromUtf8("A venda %1 foi faturada ou cancelada em outra estação: o cliente não foi alterado.").arg(pedido))};
        // Db::Gravar runs the write under the sale's record and, when the answer is lost, reads
        // the row back with ConferirLinhaAcima to tell the outcome.
        Db::Gravar(
            reg, oQue, envio,
            [&] {
                DM1->Abrir(ClienteAlteracaoGravarSql(Sessao.UsuarioCodigo, empresa, pedido, texto, novo)).close();
                return QVariant();
            },
            Db::ConferirLinhaAcima(clienteLinha(novo)));
    } catch (const DbError& e) {
        // A refusal is only reported and the list reloaded; any other error reloads the list
        // quietly, then is thrown on.
        if (e.recusada()) {
            ui::Informar(e.mensagem());
            ListaAbrir(pedido);
            return;
        }
        // The list shows the customer the server holds, whatever became of the change.
        ListaRecarregar(pedido);
        throw;
    }
    ListaAbrir(pedido);
}

// Opens the customer data of the focused sale from the Cliente column's button, only for users
// with ALTERAR on the sale's type.
void TFPesqV::ClienteDadosAbrir()
{
    if (linhaAtual() < 0) return;
    if (!direito(QStringLiteral("ALTERAR"), PesqDireitoSql(QStringLiteral("ALTERAR"), Sessao.UsuarioCodigo, campo(QStringLiteral("SAIDTIP")).toLongLong()))) return;
    ClienVend.ClienVendCliente = int(campo(QStringLiteral("CLIECODIGO")).toLongLong());
    ClienVend.ClienVendPedido = int(pedidoAtual());
    TFClienVend d(this);
    ui::ModalExecutar(d);
    d.hide();
}

// The receipt number caixaAntes is read before any question, so the start below is refused if
// another start happened while the operator was answering.
void TFPesqV::SBCupomClick()
{
    if (!ui::Abertura::permitir(SBCupom)) return;
    if (linhaAtual() < 0) return;
    // The till as it stands before the question: a start made after this read
    // (another workstation, another search window) is refused by the start's
    // own batch, never made a second time.
    const int caixaAntes = VendaServidorLer(QString::number(pedidoAtual())).caixaReceber;
    // Starts with the working company; when CUPOMINFEMP is "S" the question dialog can change it,
    // and nothing starts unless the dialog confirms.
    CupomEmpresa = QString::number(Sessao.EmpresaCodigo);
    if (Chaves.CUPOMINFEMP == u"S") {
        CupomPergunta.CupomPerguntaModelo = QString::number(Chaves.NFIMP);
        CupomPergunta.CupomPerguntaConfirmado = false;
        TFCupomPergunta d(this);
        ui::ModalExecutar(d);
        d.hide();
        CupomEmpresa = CupomPergunta.CupomPerguntaEmpresa;
        if (CupomPergunta.CupomPerguntaConfirmado) CupomVendaIniciar(caixaAntes);
        return;
    }
    if (ui::Confirmar(QStringLiteral("Deseja emitir cupom fiscal desta %1?").arg(QStringLiteral("comanda")))) CupomVendaIniciar(caixaAntes);
}

// Starts the receipt of the sale's coupon, then opens the coupon dialog on the receipt number the
// start returns or the settled lost answer gives back.
void TFPesqV::CupomVendaIniciar(int caixaAntes)
{
    const qint64 pedido = pedidoAtual();
    const QString venda = QString::number(pedido);
    // The company of the coupon comes from CupomEmpresa through CodigoNumero; the session company
    // goes alongside it.
    const int empresaCupom = int(CodigoNumero(CupomEmpresa));
    const QString json = CupomInicioJson(empresaCupom, Sessao.EmpresaCodigo, pedido, Sessao.UsuarioCodigo);
    // The receipt the start made is kept with its token (@COD), and its
    // verdict with it: a start the server declined is told so, answer come or
    // lost. A start of this sale whose outcome was not known is settled before
    // a new one, whatever dialog or sale came in between.
    Db::Envio envio{VendaEnviado("cupom", {{QStringLiteral("EMPRESA"), empresaCupom}, {QStringLiteral("USU"), Sessao.UsuarioCodigo}}), QString(), {}};
    envio.valor = QStringLiteral("@COD");
    envio.veredito = Db::Veredito{QStringLiteral("@CHE='N'"), QStringLiteral("@MEN")};
    QString men;
    // Set only when the statement ran and answered in this call, so the server message is shown
    // only then and never for an answer settled afterwards.
    bool respondeu = false;
    Db::Gravacao g;
    try {
        g = Db::Gravar(
            Db::VendaRegistro(Sessao.EmpresaCodigo, pedido), QStringLiteral("o início do recebimento do cupom"), envio,
            // Refused, under the sale's lock, when a receipt above the one read
            // before the question is live or the coupon was issued, or the sale
            // is no longer finished.
            [&] {
                // PassoEscrever checks the sale's step against caixaAntes and runs the statement;
                // its refusal comes back as a DbError that PassoRecusa recognises.
                return PassoEscrever(Sessao.EmpresaCodigo, venda, PassoFinal::Cupom, caixaAntes, [&]() -> QVariant {
                    SqlQuery& q = DM1->Abrir(CupomInicioSql(json));
                    QVariant c;
                    if (!q.isEmpty()) {
                        const Field cod = q.field(QStringLiteral("cod"));
                        // A null cod leaves c invalid, which cupomDoRecebimentoAbrir reports as an
                        // unknown receipt.
                        if (!cod.isNull()) c = cod.asInt();
                        men = q.field(QStringLiteral("men")).asString();
                    }
                    q.close();
                    respondeu = true;
                    return c;
                });
            },
            Db::Leitura{});
    } catch (const DbError& e) {
        // A step refusal has its own messages and may still open the receipt that exists.
        if (const std::optional<QString> motivo = PassoRecusa(e)) {
            cupomRecusado(venda, *motivo, caixaAntes);
            return;
        }
        // An earlier identical start found already made: its error is shown, then the dialog opens
        // on that start's receipt.
        if (const Db::Anterior* a = Db::AnteriorIgualDe(e)) {
            // An earlier start of this sale, found made only now (another
            // window or opening sent it): nothing was started again, and the
            // coupon it owed opens on its own receipt.
            ui::ExcecaoMostrar(e);
            cupomDoRecebimentoAbrir(venda, a->valor, empresaCupom);
            return;
        }
        // Errors that are neither step refusals, earlier starts nor server refusals propagate
        // unchanged.
        if (!e.recusada()) throw;
        // Declined by the server: no receipt, no coupon.
        ui::Informar(e.mensagem());
        return;
    }
    if (respondeu && !men.trimmed().isEmpty()) ui::Informar(men);
    cupomDoRecebimentoAbrir(venda, g.valor, empresaCupom);
}

void TFPesqV::cupomDoRecebimentoAbrir(const QString& venda, const QVariant& recebimento, int empresaCupom)
{
    // A receipt not known is unknown, never receipt 0.
    if (!recebimento.isValid() || recebimento.toInt() <= 0) {
        ui::Informar(QStringLiteral("O servidor não informou o número do recebimento do cupom da venda %1: o cupom fiscal não foi aberto.").arg(venda));
        return;
    }
    cupomAbrir(recebimento.toInt(), empresaCupom);
}

void TFPesqV::cupomRecusado(const QString& venda, const QString& motivo, int caixaAntes)
{
    // Already issued: nothing opens.
    if (motivo == PassoFeito::Emitido) {
        ui::Informar(QStringLiteral("O cupom fiscal da venda %1 já foi emitido em outra estação ou na pesquisa de vendas.").arg(venda));
        return;
    }
    if (motivo != PassoFeito::Iniciado) {
        // "excluida" and "cancelada" get their own wording; any other reason reads as a sale not
        // finished on the server.
        const QString porque = motivo == u"excluida"    ? QStringLiteral("não existe mais no servidor")
                               : motivo == u"cancelada" ? QStringLiteral("foi cancelada em outra estação")
                                                        : QStringLiteral("não está finalizada no servidor");
        ui::Informar(QStringLiteral("A venda %1 %2: o cupom fiscal não foi iniciado.").arg(venda, porque));
        return;
    }
    ui::Informar(QStringLiteral("O cupom fiscal da venda %1 já foi iniciado em outra estação ou na pesquisa de vendas.").arg(venda));
    // The dialog opens on the receipt that exists, while it is not issued.
    const VendaServidor v = VendaServidorLer(venda);
    if (v.cupomEmitido || v.caixaReceber <= caixaAntes) return;
    // The receipt's own company is used when positive, otherwise the working company.
    cupomAbrir(v.caixaReceber, v.caixaEmpresa > 0 ? v.caixaEmpresa : Sessao.EmpresaCodigo);
}

// Fills the coupon dialog's global parameters for receipt recebimento and runs it modally; note
// code 0 goes with every call.
void TFPesqV::cupomAbrir(int recebimento, int empresa)
{
    CupomSATC.CupomEmpresa = empresa;
    CupomSATC.CupomModelo = QString::number(Chaves.NFIMP);
    CupomSATC.CupomSerie = Sessao.EmpNFSerie;
    CupomSATC.CupomNotaCodigo = 0;
    CupomSATC.CupomCodFat = recebimento;
    TFCupomSATC d(this);
    ui::ModalExecutar(d);
    d.hide();
}

// Viewing goes through ParametrosDefinir(false) and then always pops the view menu at the cursor.
void TFPesqV::SBVisualizarClick()
{
    if (!Menus->ParametrosDefinir(false)) return;
    Menus->MenuVisualizar->popup(QCursor::pos());
}

void TFPesqV::SBImprimirClick()
{
    // The print menu is offered only when the company enables more than one model.
    if (!Menus->ParametrosDefinir(true)) return;
    // Counts the visible model entries plus the formula entry. Example: one model plus the formula
    // gives 2 and pops the menu; a single entry prints the default model directly.
    int entradas = 0;
    for (QAction* a : Menus->ImpCod)
        if (a && a->isVisible()) ++entradas;
    if (Menus->ImpFormula && Menus->ImpFormula->isVisible()) ++entradas;
    if (entradas >= 2) Menus->PopupMenu4->popup(QCursor::pos());
    else Menus->ModeloPadraoImprimir();
}

// Prints the carnê of the focused sale through the shared print parameters, document "0", not
// direct.
void TFPesqV::CarneClick()
{
    if (linhaAtual() < 0) return;
    ImpParam.ImpEmpresa = QString::number(Sessao.EmpresaCodigo);
    ImpParam.ImpPedido = QString::number(pedidoAtual());
    ImpParam.ImpDocumento = QStringLiteral("0");
    ImpParam.ImpDireto = false;
    PesqImpressaoExecutar(PesqImpressao::Carne, 17);
}

// Fills the contract parameters from the focused row and opens the contract dialog modally.
void TFPesqV::ContratoClick()
{
    if (linhaAtual() < 0) return;
    Contrato.ContratoPedido = int(pedidoAtual());
    Contrato.ContratoCliente = campo(QStringLiteral("CLIECODIGO")).toString().trimmed();
    Contrato.ContratoNotaFiscal = campo(QStringLiteral("SAIDA")).toString().trimmed();
    Contrato.ContratoDataVenda = campo(QStringLiteral("SAIDATA")).toDate();
    TFContrato d(this);
    ui::ModalExecutar(d);
    d.hide();
}

// Opens the future-sale delivery dialog for the focused sale of the working company.
void TFPesqV::EntregaFuturaClick()
{
    if (linhaAtual() < 0) return;
    EntregaVendaFutura.EntregaEmpresa = QString::number(Sessao.EmpresaCodigo);
    EntregaVendaFutura.EntregaPedido = QString::number(pedidoAtual());
    TFEntragaVendaFutura d(this);
    ui::ModalExecutar(d);
    d.hide();
}

// Passes the sale and its customer to the caller through Venda and Sessao, then closes with
// reject, so PesqVSelecionou stays false.
void TFPesqV::EntregarProdutosClick()
{
    if (linhaAtual() < 0 || campo(QStringLiteral("ENTRADA")).toString().trimmed() != u"S") return;
    Venda.VendaFuturaPedido = int(pedidoAtual());
    Sessao.ClienteCodigo = campo(QStringLiteral("CLIECODIGO")).toString().trimmed();
    reject();
}

void TFPesqV::Mover(int passo) { Lista->mover(passo); }

// Before the delay ends, Sair closes only while the set-up is still unread.
void TFPesqV::SBSairClick()
{
    // After a failed set-up Sair closes the form at once.
    const ui::Abertura* a = ui::Abertura::de(*this);
    if (Pronto || (a && !a->lida())) reject();
}

// Every way of closing passes here. Both connections are dropped and the timer stopped; selection
// mode is cleared, so the next opening defaults to plain search unless the caller sets it again.
void TFPesqV::done(int r)
{
    for (SqlConnection* c : {&ADOCListagem, &ADOCListProduto}) c->desconectar();
    PesqV.PesqVSelecao = false;
    Timer1.stop();
    QDialog::done(r);
}

// Reports use the filters of the last search that ran, not what the fields hold now.
void TFPesqV::RelatorioFiltroDefinir() { PesqRelatorioFiltroDefinir(filtrosPesquisa_, Chaves, false); }

// Alt keys go to PesqTeclaAlt with the field each letter focuses, and F1 to F8 run the bar's
// actions. Returns whether the key was used.
bool TFPesqV::teclaTratar(int tecla, Qt::KeyboardModifiers m)
{
    if (m.testFlag(Qt::AltModifier))
        return PesqTeclaAlt(tecla, m, {Memo1, Memo2},
                            {
                             {Qt::Key_L, cxGrid1->tabela()},
                             {Qt::Key_A, cxDateEdit2},
                             {Qt::Key_D, cxDateEdit1},
                             {Qt::Key_C, EditCliente},
                             {Qt::Key_T, EditTipo},
                             {Qt::Key_P, EditPedido},
                             {Qt::Key_V, EditVendedor},
                             {Qt::Key_H, EditPlaca},
                             {Qt::Key_E, EditVeiculo},
                             {Qt::Key_I, EditIndicador},
                             {Qt::Key_B, EditCodBarras},
                             {Qt::Key_M, EditDescricao},
                             {Qt::Key_R, EditRetirado}});
    switch (tecla) {
    case Qt::Key_F1: SBSelecionarClick(); return true;
    case Qt::Key_F2: SBAlterarClienteClick(); return true;
    case Qt::Key_F3: SBExcluirClick(); return true;
    // F4 and F5 go straight to the default model, skipping the parameter step and menu that the
    // Visualizar and Imprimir buttons go through.
    case Qt::Key_F4: Menus->ModeloPadraoVisualizar(); return true;
    case Qt::Key_F5: Menus->ModeloPadraoImprimir(); return true;
    case Qt::Key_F6: Mover(-1); return true;
    case Qt::Key_F7: Mover(1); return true;
    case Qt::Key_F8: SBSairClick(); return true;
    default: return false;
    }
}

// Keys that PesqTeclaFiltrar hands to teclaTratar and that are used stop here; anything else falls
// to QDialog's own filter.
bool TFPesqV::eventFilter(QObject* o, QEvent* e)
{
    return PesqTeclaFiltrar(this, o, e, [this](int t, Qt::KeyboardModifiers m) { return teclaTratar(t, m); }) || QDialog::eventFilter(o, e);
}

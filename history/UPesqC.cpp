/*
 * The quote folder: it searches sales and quotes by the fields' filters, lists them, shows the
 * selected one's items and size grid, and acts on the selected row by reopening it for change,
 * setting its status, cancelling it, previewing or printing it. The constructor builds and wires
 * the widgets. ui::Abertura runs FormShow on opening, and FormShow calls Preparar to read the
 * switches (Chaves), the column set and the base statement. SBPesquisarClick builds the statement
 * and ListaAbrir loads it, while each row change drives OrcamentoMostrar and then
 * GradeItemMostrar. Pronto, set by a single-shot timer after showing, gates several actions, and
 * the caller reads the result through the process-wide PesqC.
 */
#include "UPesqC.h"

#include "UMenusImpressao.h"
#include "UPesqV.h"
#include "UPesqVendasTela.h"
#include "UStatusOrcamento.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "history/VendaRegistro.h"
#include "platform/db/SqlQuery.h"
#include "platform/money/Money.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/DataHoraEdit.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "sale/UClienVend.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

// Shared with callers: the constructor and FormShow clear PesqCConfirmado, and only SBAlterarClick
// sets PesqCPedido and then PesqCConfirmado before accepting.
PesqCDados PesqC;

namespace {

// Field name and title of each list column; the order must follow Col, because the enum indexes
// both the model's titles (constructor) and the field list ListaAbrir passes, so a new column goes
// into both at the same place.
const std::pair<const char*, const char*> kColunas[] = {
    {"PEDIDO", "Código"},
    {"PEDDATA", "Data"},
    {"DESSTA", "Status"},
    {"TIPSAIDNOME", "Tipo"},
    {"CLIENTE", "Cliente"},
    {"PLACA", "Placa"},
    {"MAQDES", "Veiculo"},
    {"MAQHORTRAB", "Odômetro"},
    {"VLRJUROS", "Vlr. Juros"},
    {"VLRDESCONTO", "Vlr Desconto"},
    {"VLRTOTAL", "Vlr. Total"},
    {"RETIRADPOR", "Retirador por"},
    {"VENDEDOR", "Vendedor"},
    {"INDICADOR", "Indicador"},
    {"USUARIO", "Usuario"},
    {"MARGLUCR", "Margem"},
    {"VALCUSTO", "Vlr. Custo"},
    {"SAIDOBS", "Observação"},
    {"DESCSER", "Ocorencia"},
};
// Index of each kColunas entry; cTotalColunas is their count, 19.
enum Col { cPedido, cData, cStatus, cTipo, cCliente, cPlaca, cVeiculo, cOdometro, cJuros, cDesconto, cTotal, cRetirado, cVendedor,
           cIndicador, cUsuario, cMargem, cCusto, cObs, cOcorrencia, cTotalColunas };

} // namespace

TFPesqC::TFPesqC(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FPesqC"));
    setWindowTitle(QStringLiteral("Pasta de Orçamentos"));
    // Without its switches or print menus the folder stays open, its writes
    // off on every road until a search reads them again.
    ui::Abertura::instalar(this, [this] { FormShow(); }, {QStringLiteral("SBAlterar"), QStringLiteral("SBStatus"), QStringLiteral("SBExcluir")});
    setWindowState(Qt::WindowMaximized);
    // Cleared here as well as in FormShow so a caller that reads it after a construction without
    // any opening sees false.
    PesqC.PesqCConfirmado = false;

    auto* raiz = new QVBoxLayout(this);
    auto* barra = new QHBoxLayout;
    raiz->addLayout(barra);
    // Each button gets an object name equal to its member's name, the same strings handed to
    // ui::Abertura::instalar for the three guarded ones.
    auto botao = [&](const char* nome, const char* texto) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(nome));
        b->setText(QString::fromUtf8(texto));
        barra->addWidget(b);
        return b;
    };
    SBAlterar = botao("SBAlterar", "Alterar F1");
    SBStatus = botao("SBStatus", "Status F2");
    SBStatus->setToolTip(QStringLiteral("Informar Status"));
    SBExcluir = botao("SBExcluir", "Excluir F3");
    SBVisualizar = botao("SBVisualizar", "Visualizar F4");
    SBImprimir = botao("SBImprimir", "Imprimir F5");
    SBAnterior = botao("SBAnterior", "Anterior F6");
    SBProximo = botao("SBProximo", "proximo F7");
    SBSair = botao("SBSair", "Sair F8");
    barra->addStretch();

    auto* grade = new QGridLayout;
    raiz->addLayout(grade);
    int coluna = 0;
    // Lays the fields out seven per row, each taking two grid rows, its label above it: the tenth
    // field (coluna 9) has its label at row 2 and its widget at row 3, column 2.
    auto colocar = [&](QWidget* w, const char* legenda, QLabel** rotulo) {
        auto* l = new QLabel(QString::fromUtf8(legenda), this);
        l->setBuddy(w);
        if (rotulo) *rotulo = l;
        grade->addWidget(l, (coluna / 7) * 2, coluna % 7);
        grade->addWidget(w, (coluna / 7) * 2 + 1, coluna % 7);
        ++coluna;
    };
    // Creates the widget as the pointee type of the member passed, so the date members become
    // DataHoraEdit and the rest QLineEdit, then names and places it.
    auto novoCampo = [&](auto*& e, const char* nome, const char* legenda, QLabel** rotulo = nullptr) {
        e = new std::remove_reference_t<decltype(*e)>(this);
        e->setObjectName(QLatin1String(nome));
        colocar(e, legenda, rotulo);
    };
    novoCampo(cxDateEdit1, "cxDateEdit1", "De (Alt+D)");
    novoCampo(cxDateEdit2, "cxDateEdit2", "ate (Alt+A)");
    novoCampo(EditCliente, "EditCliente", "Cliente (Alt+C)");
    novoCampo(EditRetirado, "EditRetirado", "Retirado por (Alt+R)");
    novoCampo(EditPedido, "EditPedido", "Pedido (Alt+P)");
    novoCampo(EditVendedor, "EditVendedor", "Vendedor (Alt+V)");
    novoCampo(EditIndicador, "EditIndicador", "Indicador (Alt+I)", &LabelIndicador);
    novoCampo(EditObs, "EditObs", "Observação");
    novoCampo(EditTipo, "EditTipo", "Tipo de venda (Alt+T)");
    novoCampo(EditCodBarras, "EditCodBarras", "Cód. Barras (Alt+B)");
    novoCampo(EditDescricao, "EditDescricao", "Descrição do produto (Alt+M)");
    for (DataHoraEdit* d : {cxDateEdit1, cxDateEdit2}) {
        d->definirSomenteData();
        d->definirCalendario();
    }
    PesqCampoNumerico(EditPedido);
    cxStatus = new QComboBox(this);
    cxStatus->setObjectName(QStringLiteral("cxStatus"));
    cxStatus->addItem(QStringLiteral("Aguardando"), QStringLiteral("A"));
    cxStatus->addItem(QStringLiteral("Concluido"), QStringLiteral("C"));
    cxStatus->addItem(QStringLiteral("Todos"), QStringLiteral("T"));
    cxStatus->setCurrentIndex(2);
    // The status combo takes slot 11, row 2 for its label and row 3 for itself, column 4.
    colocar(cxStatus, "Tipo Status", nullptr);
    SBPesquisar = new QPushButton(QStringLiteral("Pesquisar"), this);
    SBPesquisar->setObjectName(QStringLiteral("SBPesquisar"));
    // Not auto-default, so Enter in a field does not also press it as the dialog's default button;
    // the fields' returnPressed already starts the search.
    SBPesquisar->setAutoDefault(false);
    // Goes on the widget row of the next slot (row 3, column 5) with no label, and coluna is not
    // advanced.
    grade->addWidget(SBPesquisar, (coluna / 7) * 2 + 1, coluna % 7);

    raiz->addWidget(new QLabel(QStringLiteral("Listagem de Orçamento / consignados (Alt+L)"), this));
    cxGrid1 = new Grade(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    QStringList titulos;
    for (const auto& c : kColunas) titulos << QString::fromUtf8(c.second);
    IBQSaida = new TabelaModelo(titulos, cxGrid1);
    // The status column shows an icon with a tooltip for the values C and A instead of the bare
    // letter.
    IBQSaida->definirImagem(cStatus, QStringLiteral("C"), QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("Concluido"));
    IBQSaida->definirImagem(cStatus, QStringLiteral("A"), QApplication::style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("Aguardando"));
    for (int c : {cJuros, cDesconto, cTotal, cCusto}) IBQSaida->definirCasas(c, 2);
    IBQSaida->definirMascara(cMargem, QStringLiteral("0.000%"));
    // Footer: the number of documents listed and the sums of interest, discount and total.
    IBQSaida->definirResumo(cPedido, TabelaModelo::Resumo::Contagem);
    for (int c : {cJuros, cDesconto, cTotal}) IBQSaida->definirResumo(c, TabelaModelo::Resumo::Soma);
    cxGrid1->definirModelo(IBQSaida);
    LabelDesatualizada = PesqListaAviso(this);
    // Lista is not parented here and is deleted by the destructor.
    Lista = new PesqLista(cxGrid1, IBQSaida, LabelDesatualizada);
    cxGrid1->definirTextoVazio(QStringLiteral("Nenhuma venda encontrada"));
    cxGrid1->definirBotoes(cCliente, {QStringLiteral("...")});
    // Plate, vehicle and odometer columns start hidden.
    for (int c : {cPlaca, cVeiculo, cOdometro}) cxGrid1->colunaVisivel(c, false);
    raiz->addWidget(LabelDesatualizada);
    raiz->addWidget(cxGrid1, 3);

    cxGrid2 = PesqItensGrade(this, false, &IBQProd);
    raiz->addWidget(cxGrid2, 2);
    auto* tamanhos = new QHBoxLayout;
    raiz->addLayout(tamanhos);
    // Thirteen read-only size fields G 01 to G 13; FormShow hides them and GradeItemMostrar shows
    // only those the item has.
    for (int i = 0; i < 13; ++i) {
        const QString n = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        GradesRotulos[i] = new QLabel(QStringLiteral("G ") + n, this);
        Grades[i] = new QLineEdit(this);
        Grades[i]->setObjectName(QStringLiteral("Grade") + n);
        Grades[i]->setReadOnly(true);
        tamanhos->addWidget(GradesRotulos[i]);
        tamanhos->addWidget(Grades[i]);
    }
    tamanhos->addStretch();

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->hide();
    raiz->addWidget(Memo1);

    // The print menus ask for the current document and, for report filters, use the filters of the
    // last successful search together with the switches.
    Menus = new MenusImpressao(this, false);
    Menus->Documento = [this] { return pedidoAtual(); };
    Menus->FiltroDefinir = [this] { PesqRelatorioFiltroDefinir(filtrosPesquisa_, Chaves, true); };
    cxGrid1->tabela()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cxGrid1->tabela(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { Menus->MenuVisualizar->popup(cxGrid1->tabela()->viewport()->mapToGlobal(p)); });

    // Every button action goes through ui::guardado.
    auto ligar = [this](QToolButton* b, auto f) { connect(b, &QToolButton::clicked, this, ui::guardado(f)); };
    ligar(SBAlterar, [this] { SBAlterarClick(); });
    ligar(SBStatus, [this] { SBStatusClick(); });
    ligar(SBExcluir, [this] { SBExcluirClick(); });
    ligar(SBVisualizar, [this] { SBVisualizarClick(); });
    ligar(SBImprimir, [this] { SBImprimirClick(); });
    ligar(SBAnterior, [this] { Mover(-1); });
    ligar(SBProximo, [this] { Mover(1); });
    ligar(SBSair, [this] { SBSairClick(); });
    connect(SBPesquisar, &QPushButton::clicked, this, ui::guardado([this] { SBPesquisarClick(); }));
    // Picking a status runs the search again at once.
    connect(cxStatus, &QComboBox::activated, this, ui::guardado([this] { SBPesquisarClick(); }));
    for (QLineEdit* e : std::initializer_list<QLineEdit*>{cxDateEdit1, cxDateEdit2, EditCliente, EditRetirado, EditPedido, EditVendedor, EditIndicador, EditObs, EditTipo,
                         EditCodBarras, EditDescricao})
        connect(e, &QLineEdit::returnPressed, this, ui::guardado([this] { SBPesquisarClick(); }));
    // The calendar of "ate" starts from the day of "De".
    connect(cxDateEdit2, &DataHoraEdit::calendarioAbrindo, this, [this] { cxDateEdit2->setDateTime(cxDateEdit1->dateTime()); });
    connect(cxGrid1, &Grade::linhaMudou, this, ui::guardado([this] { OrcamentoMostrar(); }));
    connect(cxGrid1->tabela(), &QTableView::doubleClicked, this, ui::guardado([this] { SBAlterarClick(); }));
    connect(cxGrid2, &Grade::linhaMudou, this, ui::guardado([this] { GradeItemMostrar(); }));
    // The "..." button of the customer column opens the customer's dialog, passing the row's
    // customer and document through the shared ClienVend; with no row selected it does nothing.
    connect(cxGrid1, &Grade::botaoClicado, this, ui::guardado([this] {
                if (linhaAtual() < 0) return;
                ClienVend.ClienVendCliente = int(campo(QStringLiteral("CLIECODIGO")).toLongLong());
                ClienVend.ClienVendPedido = int(pedidoAtual());
                TFClienVend d(this);
                ui::ModalExecutar(d);
                d.hide();
            }));

    // Pronto turns true 1.5 seconds after FormShow starts the timer; until then changing,
    // cancelling, previewing, printing and Sair (when the set-up was read) do nothing.
    Timer1.setInterval(1500);
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, [this] { Pronto = true; });
    // Filters the whole application's events so keys are seen whatever widget has focus; the
    // destructor removes it.
    qApp->installEventFilter(this);
}

TFPesqC::~TFPesqC()
{
    qApp->removeEventFilter(this);
    delete Lista;
}


// Run on each opening: resets the shared result, the search flag and the order, hides the size
// fields, sets "De" to today and reads the set-up.
void TFPesqC::FormShow()
{
    Pronto = false;
    Timer1.start();
    PesqC.PesqCConfirmado = false;
    Pesquisado = false;
    Ordem = QStringLiteral("PEDIDO");
    for (int i = 0; i < 13; ++i) {
        Grades[i]->hide();
        GradesRotulos[i]->hide();
    }
    cxDateEdit1->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    Preparar();
}

// Points the four connections at DM1's current destination, reads the user's switches, builds the
// columns and base statement from them, and shows the indicator and margin columns and fields only
// where the session parameters allow; also run again by a search after a failed set-up.
void TFPesqC::Preparar()
{
    for (SqlConnection* c : {&ADOCListagem, &ADOCListProduto, &ADOCExecut, &ADOCBase}) c->definirDestino(DM1->ADOConnection1.destino());
    SqlQuery& q = DM1->Abrir(PesqChavesSql(Sessao.EmpresaCodigo, Sessao.UsuarioCodigo, false));
    Chaves = PesqChavesLer(q, false);
    q.close();
    Colunas = PesqColunasMontar(Chaves, true);
    BaseSql = PesqCBaseSql(Sessao.EmpresaCodigo, Colunas);
    cxGrid1->colunaVisivel(cIndicador, Sessao.ParamIndicador);
    EditIndicador->setVisible(Sessao.ParamIndicador);
    LabelIndicador->setVisible(Sessao.ParamIndicador);
    for (int c : {cMargem, cCusto}) cxGrid1->colunaVisivel(c, Sessao.ParamMargem);
    PesqItensMargem(cxGrid2, false, Sessao.ParamMargem);
    Menus->MenusImpressaoMontar();
}

// The status filter is the first character of the combo's data, 'T' when there is none.
PesqFiltros TFPesqC::filtros() const
{
    PesqFiltros f;
    f.de = PesqDataLer(cxDateEdit1->text());
    f.ate = PesqDataLer(cxDateEdit2->text());
    f.cliente = EditCliente->text();
    f.tipo = EditTipo->text();
    f.retirado = EditRetirado->text();
    f.observacao = EditObs->text();
    f.pedido = EditPedido->text();
    f.vendedor = EditVendedor->text();
    f.indicador = EditIndicador->text();
    f.codBarras = EditCodBarras->text();
    f.descricao = EditDescricao->text();
    const QString s = cxStatus->currentData().toString();
    f.status = s.isEmpty() ? QLatin1Char('T') : s.at(0);
    return f;
}

// When PesqMontar refuses the filters nothing changes: the previous statement, list and filters
// stay.
void TFPesqC::SBPesquisarClick()
{
    // After a failed set-up the search reads it again first; the writes kept
    // off come back with a search that ran on it.
    ui::Abertura* a = ui::Abertura::de(*this);
    if (a && !a->lida()) Preparar();
    const PesqFiltros f = filtros();
    PesqMontagem m;
    if (!PesqMontar(f, Chaves, PesqCFiltroSql, BaseSql, Ordem, m)) return;
    sql_ = m.sql;
    ListaAbrir(0);
    // Stored only after the list opened, so the print filters always describe what is listed.
    FiltroSql = m.filtro;
    ProdutoSql = m.produto;
    filtrosPesquisa_ = f;
    Pesquisado = true;
    if (a) a->lido();
    if (IBQSaida->rowCount() > 0) cxGrid1->tabela()->setFocus();
}

// Both listing connections are dropped first, and the statement is put in the hidden Memo1 for Alt
// inspection.
void TFPesqC::ListaAbrir(qint64 posicionar)
{
    for (SqlConnection* c : {&ADOCListagem, &ADOCListProduto}) c->desconectar();
    Memo1->setPlainText(sql_);
    QStringList colunas;
    for (const auto& c : kColunas) colunas << QLatin1String(c.first);
    // -1 matches no document, so OrcamentoMostrar below reloads the items even when the same
    // document is selected again.
    mostradoPedido_ = -1;
    Lista->abrir([this] { return PesqListaAbrir(ADOCListagem, sql_); }, colunas, posicionar);
    OrcamentoMostrar();
}

int TFPesqC::linhaAtual() const { return Lista->linhaAtual(); }
QVariant TFPesqC::campo(const QString& nome) const { return Lista->campo(nome); }
qint64 TFPesqC::pedidoAtual() const { return Lista->pedido(); }

// Does nothing while the selected document is the one already shown; with no document (0 or below)
// it clears the items and the size fields.
void TFPesqC::OrcamentoMostrar()
{
    const qint64 pedido = pedidoAtual();
    if (pedido == mostradoPedido_) return;
    mostradoPedido_ = pedido;
    if (pedido <= 0) {
        IBQProd->limpar();
        produtoOrigem_ = -1;
        GradeItemMostrar();
        return;
    }
    ADOCListProduto.desconectar();
    produtoOrigem_ = PesqItensAbrir(ADOCListProduto, PesqCItensSql(pedido, Sessao.EmpresaCodigo), IBQProd, false);
    // Selects the first item so its sizes show without a click.
    if (IBQProd->rowCount() > 0) cxGrid2->linhaDefinir(0);
    GradeItemMostrar();
}

// Reads the selected item's product from its source column and, for a real document and product,
// fetches G1 to G13 (size names) and Q1 to Q13 (quantities); a size field shows only when its name
// is not empty, so names P and M with the rest empty show two fields.
void TFPesqC::GradeItemMostrar()
{
    const int l = cxGrid2->linhaAtual();
    const qint64 produto = l >= 0 && l < IBQProd->rowCount() && produtoOrigem_ >= 0 ? IBQProd->origemValor(l, produtoOrigem_).toLongLong() : 0;
    std::array<QString, 13> rotulos, quantidades;
    if (produto > 0 && pedidoAtual() > 0) {
        SqlQuery q(&ADOCExecut);
        q.add(PesqCGradeSql);
        q.setParam(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
        q.setParam(QStringLiteral("COD"), pedidoAtual());
        q.setParam(QStringLiteral("PRO"), produto);
        q.open();
        if (!q.isEmpty())
            for (int i = 0; i < 13; ++i) {
                rotulos[i] = q.field(QStringLiteral("G%1").arg(i + 1)).asTrimmed();
                quantidades[i] = q.field(QStringLiteral("Q%1").arg(i + 1)).asTrimmed();
            }
        q.close();
    }
    for (int i = 0; i < 13; ++i) {
        const bool ha = !rotulos[i].isEmpty();
        Grades[i]->setVisible(ha);
        GradesRotulos[i]->setVisible(ha);
        Grades[i]->setText(ha ? quantidades[i] : QString());
    }
}

// Checks the current row on the server in order: gone, cancelled, confirmed on screen (only when
// changing, not cancelling), confirmed with a sale; the first match is told and refuses, otherwise
// PesqVendaAlterar decides.
bool TFPesqC::Verificar(bool cancelar)
{
    SqlQuery q(&ADOCExecut);
    q.add(QStringLiteral("Select PEDIDO,CANCELADO,VISUTELVEND,GERVEND from SAIDA WITH (NOLOCK) join TIPO_SAIDA WITH (NOLOCK) on SAIDTIP=TIPSAID "
                         "where PEDIDO=:PED and EMPCODIGO=:EMP"));
    q.setParam(QStringLiteral("PED"), pedidoAtual());
    q.setParam(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
    q.open();
    QString mensagem;
    if (q.isEmpty()) mensagem = QStringLiteral("Este registro foi excluido!");
    else if (q.field(QStringLiteral("CANCELADO")).asTrimmed() == u"S") mensagem = QStringLiteral("Este registro foi cancelado!");
    else if (!cancelar && q.field(QStringLiteral("VISUTELVEND")).asTrimmed() == u"S")
        mensagem = QStringLiteral("Este registro foi confirmado e não pode ser alterado!");
    else if (q.field(QStringLiteral("GERVEND")).asTrimmed() == u"S")
        mensagem = cancelar ? QStringLiteral("Este registro foi confirmado com venda e não pode ser excluida aqui!")
                            : QStringLiteral("Este registro foi confirmado com venda e não pode ser alterado!");
    q.close();
    if (!mensagem.isEmpty()) {
        ui::Informar(mensagem);
        return false;
    }
    return PesqVendaAlterar(ADOCExecut, pedidoAtual());
}

// Trimmed value of the given rights column: anything but N, in either case, allows, even an empty
// one; no rights row for the user and the row's sale type refuses.
bool TFPesqC::Direito(const QString& coluna)
{
    // Read for the quote acted on, now; a type without a rights row is not allowed.
    SqlQuery q(&ADOCExecut);
    q.add(QStringLiteral("Select INCLUIR,ALTERAR,EXCLUIR,CONSULT,CONFIRMAR,USUACESSA from USUARIO_CONTVEND where USUCOD=:USU and TIPSAID=:TIP"));
    q.setParam(QStringLiteral("USU"), Sessao.UsuarioCodigo);
    q.setParam(QStringLiteral("TIP"), campo(QStringLiteral("SAIDTIP")).toLongLong());
    q.open();
    const bool sim = !q.isEmpty() && q.field(coluna).asTrimmed().toUpper() != u"N";
    q.close();
    return sim;
}

void TFPesqC::SBAlterarClick()
{
    if (!ui::Abertura::permitir(SBAlterar)) return;
    if (linhaAtual() < 0) return;
    // Verificar runs, and may tell its message, before Pronto is checked.
    if (!Verificar(false) || !Pronto) return;
    if (!Direito(QStringLiteral("ALTERAR"))) {
        ui::Informar(QStringLiteral("Este usuário não tem permissão para modificar este registro!"));
        return;
    }
    const qint64 pedido = pedidoAtual();
    PesqC.PesqCPedido = int(pedido);
    // The audit statements carry the sale type's name, company, user, document, type and the total
    // formatted for SQL.
    const QStringList auditoria = OrcamentoReabrirLogSql(campo(QStringLiteral("TIPSAIDNOME")).toString().trimmed(), Sessao.EmpresaCodigo,
                                                         Sessao.UsuarioCodigo, pedido, campo(QStringLiteral("SAIDTIP")).toLongLong(),
                                                         ValorSqlFormatar(Money::fromVariant(campo(QStringLiteral("VLRTOTAL")))));
    // The quote is open for change already; a lost audit is told, never sent again.
    VendaAuditoriaGravar(QStringLiteral("o registro da alteração do orçamento"), auditoria);
    PesqC.PesqCConfirmado = true;
    accept();
}

// After a cancel the list opens again positioned on the neighbour Lista gives, since the cancelled
// row may leave the list.
void TFPesqC::SBExcluirClick()
{
    if (!ui::Abertura::permitir(SBExcluir)) return;
    if (!Pronto || linhaAtual() < 0) return;
    if (!Verificar(true)) return;
    if (!Direito(QStringLiteral("EXCLUIR"))) {
        ui::Informar(QStringLiteral("Este usuário não tem permissão para excluir este registro!"));
        return;
    }
    if (!ui::Confirmar(QStringLiteral("Deseja Excluir esta Venda?"))) return;
    // A refused or failed cancel leaves the list as it was.
    if (!PesqVendaCancelar(this, pedidoAtual(), campo(QStringLiteral("TIPSAIDNOME")).toString())) return;
    ListaAbrir(Lista->vizinho());
}

// Company and document go to the status dialog as text through the shared StatusOrc; nothing
// follows unless that dialog confirms.
void TFPesqC::SBStatusClick()
{
    if (!ui::Abertura::permitir(SBStatus)) return;
    if (linhaAtual() < 0) return;
    StatusOrc.StatusOrcEmpresa = QString::number(Sessao.EmpresaCodigo);
    StatusOrc.StatusOrcPedido = QString::number(pedidoAtual());
    StatusOrc.StatusOrcConfirmado = false;
    {
        TFStatusOrcamento d(this);
        ui::ModalExecutar(d);
        d.hide();
    }
    if (!StatusOrc.StatusOrcConfirmado) return;
    // The next document stays focused when this one leaves the chosen status.
    const int l = linhaAtual();
    // The document after the current one, or the current one on the last row: from row 3 of 10 it
    // is row 4's document, kept focused after the search runs again.
    const qint64 proximo = l + 1 < IBQSaida->rowCount() ? Lista->pedidoLinha(l + 1) : pedidoAtual();
    SBPesquisarClick();
    if (proximo) Lista->posicionar(proximo);
}

// With VISUIMP at S the operator picks a model from the menu; otherwise the default model is
// previewed directly.
void TFPesqC::SBVisualizarClick()
{
    if (!Pronto || linhaAtual() < 0 || !Menus->ParametrosDefinir(false)) return;
    if (Chaves.VISUIMP == u"S") Menus->MenuVisualizar->popup(QCursor::pos());
    else Menus->ModeloPadraoVisualizar();
}

void TFPesqC::SBImprimirClick()
{
    if (!Pronto || linhaAtual() < 0 || !Menus->ParametrosDefinir(true)) return;
    if (Chaves.VISUIMP == u"S") Menus->PopupMenu4->popup(QCursor::pos());
    else Menus->ModeloPadraoImprimir();
}

void TFPesqC::Mover(int passo) { Lista->mover(passo); }

void TFPesqC::SBSairClick()
{
    // After a failed set-up Sair closes the form at once.
    const ui::Abertura* a = ui::Abertura::de(*this);
    // Before Pronto Sair is ignored, except when the set-up was never read.
    if (Pronto || (a && !a->lida())) reject();
}

// Every way of closing drops all four connections and stops the timer.
void TFPesqC::done(int r)
{
    for (SqlConnection* c : {&ADOCListagem, &ADOCListProduto, &ADOCExecut, &ADOCBase}) c->desconectar();
    Timer1.stop();
    QDialog::done(r);
}

// Alt combinations focus the matching field or the list; F1 to F8 mirror the toolbar, except that
// F4 and F5 go straight to the default models, skipping the Pronto check and the VISUIMP menu of
// the buttons.
bool TFPesqC::teclaTratar(int tecla, Qt::KeyboardModifiers m)
{
    if (m.testFlag(Qt::AltModifier))
        return PesqTeclaAlt(tecla, m, {Memo1},
                            {
                             {Qt::Key_L, cxGrid1->tabela()},
                             {Qt::Key_A, cxDateEdit2},
                             {Qt::Key_D, cxDateEdit1},
                             {Qt::Key_C, EditCliente},
                             {Qt::Key_T, EditTipo},
                             {Qt::Key_P, EditPedido},
                             {Qt::Key_V, EditVendedor},
                             {Qt::Key_I, EditIndicador},
                             {Qt::Key_B, EditCodBarras},
                             {Qt::Key_M, EditDescricao},
                             {Qt::Key_R, EditRetirado}});
    switch (tecla) {
    case Qt::Key_F1: SBAlterarClick(); return true;
    case Qt::Key_F2: SBStatusClick(); return true;
    case Qt::Key_F3: SBExcluirClick(); return true;
    case Qt::Key_F4: Menus->ModeloPadraoVisualizar(); return true;
    case Qt::Key_F5: Menus->ModeloPadraoImprimir(); return true;
    case Qt::Key_F6: Mover(-1); return true;
    case Qt::Key_F7: Mover(1); return true;
    case Qt::Key_F8: SBSairClick(); return true;
    default: return false;
    }
}

// The keys here differ from teclaTratar's: F2 reopens, F3 cancels, F6 previews and F7 prints, each
// through its button's own checks.
void TFPesqC::DeTeclaSolta(int tecla)
{
    // Operators of the folder re-open, cancel, preview and print from "De"
    // with these keys, after what the key's press itself did.
    switch (tecla) {
    case Qt::Key_F2: SBAlterarClick(); break;
    case Qt::Key_F3: SBExcluirClick(); break;
    case Qt::Key_F6: SBVisualizarClick(); break;
    case Qt::Key_F7: SBImprimirClick(); break;
    default: break;
    }
}

bool TFPesqC::eventFilter(QObject* o, QEvent* e)
{
    // Enter in the list reopens the selected quote and is consumed there.
    if (o == cxGrid1->tabela() && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            ui::Protegido([this] { SBAlterarClick(); });
            return true;
        }
    }
    // Key releases in "De", auto-repeats excluded, go to DeTeclaSolta and still pass on to the
    // filters below.
    if (o == cxDateEdit1 && e->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(e)->isAutoRepeat())
        ui::Protegido([this, k = static_cast<QKeyEvent*>(e)->key()] { DeTeclaSolta(k); });
    return PesqTeclaFiltrar(this, o, e, [this](int t, Qt::KeyboardModifiers m) { return teclaTratar(t, m); }) || QDialog::eventFilter(o, e);
}

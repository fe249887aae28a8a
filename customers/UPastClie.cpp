/*
 * Shows a customer's finances in one modal, maximised dialog: a summary panel, punctuality, the
 * latest credit consultation, and four tabs for open accounts, settlements, credit and debit
 * entries, and consultations. Opening only resets state and starts a 500 ms single-shot timer.
 * Timer1Timer then loads the summary and open accounts, while each other tab queries when it is
 * shown. Every list of receivables passes through Ocultos.filtrar after OcultosLer, which reads
 * the hidden-titles right once per opening. An application-wide event filter gives the dialog its
 * Alt, F1 and F2 keys before its controls.
 */
#include "UPastClie.h"

#include "UBotaoBarra.h"
#include "UHistoricoCaixa.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "core/UFunctions.h"
#include "core/UFunctionsPreco.h"
#include "core/UGradeRelatorio.h"
#include "core/Unit_Imp_Padrao_Geral.h"
#include "history/UVisulVenda.h"
#include "platform/report/Report.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <stdexcept>

// Inputs set by the caller before opening: customer code, document and name.
PastClieDados PastClie;
TFPastClie* FPastClie = nullptr;

namespace {

// Tab indices in the order the constructor adds the tabs; FormShow, paginaMostrada, teclaTratar
// and done rely on this.
enum Pagina { Contas, Baixas, Credito, Consulta };

// A grid column: result field, title, and whether it is money, which gives two decimals and a
// summed footer.
struct Coluna {
    const char* campo;
    const char* titulo;
    bool dinheiro;
};

// The open accounts in their canonical order.
const Coluna ColunasContas[] = {
    {"STAT", "Status", false},         {"TIPO", "Tipo", false},          {"DATA", "Data", false},
    {"VENCIMENTO", "Vencimento", false}, {"DOCUMENTO", "Documento", false}, {"PARCELA", "Parcela", false},
    {"SERIE", "Serie", false},         {"VLRDEBITO", "Vlr. Debito", true}, {"VLRCREDITO", "Vlr. Credito", true},
    {"VALPAGO", "Vlr. Pago", true},    {"VLRMULTA", "Vlr. Multa", true},  {"VLRJUROS", "Vlr. Juros", true},
    {"VLRDES", "Vlr. Desconto", true}, {"SALDEBITO", "Saldo Debito", true}, {"SALCREDITO", "Saldo Credito", true},
    {"FORMAPAG", "Forma de Pagto", false}, {"LOJA", "Loja", false},    {"BAIXA", "Baixa", false},
};
// Settlement grid; TIPO at index 0 carries the row count.
const Coluna ColunasBaixas[] = {
    {"TIPO", "Tipo", false},          {"BAIXA", "Baixa", false},           {"VENCIMENTO", "Vencimento", false},
    {"PONTUALIDA", "Pontualidade", false}, {"DOCUMENTO", "Documento", false}, {"PARCELA", "Parcela", false},
    {"AMORTISADO", "Vlr. Amortizado", true}, {"VLRMULTA", "Vlr. Multa", true}, {"VLRJURO", "Vlr. Juros", true},
    {"VLRDESCONTO", "Vlr. Desconto", true}, {"VLRDEBITO", "Vlr. Debito", true}, {"VLRCREDITO", "Vlr. Credito", true},
    {"FORMAPAG", "Forma Pagto", false}, {"USUARIO", "Usurio", false},     {"LOJA", "Loja", false},
};
// Entries grid. Column 2 carries the document button. CODTIP and EMPCODIGO, at 7 and 8, have no
// titles and are hidden, but the button reads them.
const Coluna ColunasCredito[] = {
    {"CODCRED", "Código", false}, {"DATLAC", "Data", false},       {"NRODOC", "Nº Documento", false},
    {"VALDEB", "Vlr. Debito", true}, {"VALCRE", "Vlr. Credito", true}, {"USUARIO", "Usuario", false},
    {"EMPFANTASIA", "Empresa", false}, {"CODTIP", "", false}, {"EMPCODIGO", "", false},
};
// Consultations, in the newest-first order of ConsultasCarregar.
const Coluna ColunasConsulta[] = {
    {"TIPO", "Consulta", false}, {"DATACONS", "Data", false}, {"RESTRI", "Resultado", false},
    {"VALIDADE", "Validade", false}, {"HISTORICO", "Histórico", false},
};

// Builds a grid's model from a column table, owned by the grid. Each money column gets two
// decimals and a sum. N comes from the array, so titles and flags always have the same count.
template <size_t N>
TabelaModelo* modeloCriar(Grade* g, const Coluna (&colunas)[N], const char* vazio)
{
    QStringList titulos;
    for (const Coluna& c : colunas) titulos << QString::fromUtf8(c.titulo);
    auto* m = new TabelaModelo(titulos, g);
    for (size_t i = 0; i < N; ++i)
        if (colunas[i].dinheiro) {
            m->definirCasas(int(i), 2);
            m->definirResumo(int(i), TabelaModelo::Resumo::Soma);
        }
    g->definirModelo(m);
    g->definirTextoVazio(QString::fromUtf8(vazio));
    return m;
}

template <size_t N>
void modeloCarregar(TabelaModelo* m, ResultSet rs, const Coluna (&colunas)[N])
{
    QVector<int> origem;
    for (const Coluna& c : colunas) origem << rs.indice(QLatin1String(c.campo));
    m->carregar(std::move(rs.linhas), origem);
}

// A field missing from the result counts as zero.
Money dinheiro(const ResultSet& rs, const QVariantList& linha, const char* campo)
{
    const int i = rs.indice(QLatin1String(campo));
    return i < 0 ? Money() : Money::fromVariant(linha.value(i));
}

// An unfilled mask has no digits and gives a null date, meaning no bound. Any digits must form a
// real dd/MM/yyyy date, or std::invalid_argument is thrown; a day past the month's end is one
// case.
QDate dataLer(const QLineEdit* e)
{
    const QString t = e->text();
    if (NumerosExtrair(t).isEmpty()) return {};
    const QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid()) throw std::invalid_argument("Data invalida!");
    return d;
}

// The mask keeps the text in dd/MM/yyyy shape with '_' for blanks, which is the shape dataLer
// parses.
QLineEdit* dataCampo(QWidget* pai, const char* nome)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(QLatin1String(nome));
    e->setInputMask(QStringLiteral("99/99/9999;_"));
    return e;
}

} // namespace

TFPastClie::TFPastClie(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FPastClie"));
    setWindowTitle(QStringLiteral("Financeiro do Cliente"));
    ui::Abertura::instalar(this, [this] { FormShow(); });
    // Title, maximise and close buttons only; showEvent also maximises the window on every show.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto botao = [this](const char* nome, const QString& texto) { return BotaoBarraCriar(this, nome, texto); };
    SBAnterior = botao("SBAnterior", QStringLiteral("Anterior (F1)"));
    SBProximo = botao("SBProximo", QStringLiteral("Proximo (F2)"));
    dxBarButton3 = botao("dxBarButton3", QStringLiteral("Imprimir conta corrente"));
    SBSPC = botao("SBSPC", QStringLiteral("SPC"));
    SBSair = botao("SBSair", QStringLiteral("Sair"));
    EditCliente = new QLineEdit(this);
    EditCliente->setObjectName(QStringLiteral("EditCliente"));
    EditCliente->setReadOnly(true);
    EditCliente->setFocusPolicy(Qt::NoFocus);
    LabelSPC = new QLabel(QStringLiteral("SPC"), this);
    LabelSPC->setObjectName(QStringLiteral("LabelSPC"));
    LabelSPC->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    LabelStatus = new QLabel(QString::fromUtf8("Aguarde carregando informações"), this);
    LabelStatus->setObjectName(QStringLiteral("LabelStatus"));

    cxVerticalGrid1 = new GradeVertical(this);
    cxVerticalGrid1->setObjectName(QStringLiteral("cxVerticalGrid1"));
    cxVerticalGrid1->linhaAdicionar(QStringLiteral("Comissao"), QString::fromUtf8("Vlr. Comissão"));
    cxVerticalGrid1->linhaAdicionar(QStringLiteral("Debitos"), QStringLiteral("Vlr. Debitos"));
    cxVerticalGrid1->linhaAdicionar(QStringLiteral("Creditos"), QStringLiteral("Vlr. Creditos"));
    cxVerticalGrid1->linhaAdicionar(QStringLiteral("PixCreditado"), QStringLiteral("PIX Creditado"));
    cxVerticalGrid1->linhaAdicionar(QStringLiteral("PixAguardando"), QStringLiteral("PIX agardano Pagto"));
    cxVerticalGrid1->linhaAdicionar(QStringLiteral("Saldo"), QStringLiteral("Saldo a pagar ao Cliente"));
    // Row 5 is Saldo; its colour comes from the account summary only once the open accounts have
    // loaded.
    cxVerticalGrid1->modelo()->definirCores([this](int linha) -> TabelaModelo::Cores {
        if (linha != 5 || !carregado_) return std::nullopt;
        return std::make_pair(QColor(), Resumo.saldoCor());
    });
    cxVerticalGrid2 = new GradeVertical(this);
    cxVerticalGrid2->setObjectName(QStringLiteral("cxVerticalGrid2"));
    cxVerticalGrid2->linhaAdicionar(QStringLiteral("Pontualidade"), QStringLiteral("Pontualidade"));

    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    auto pagina = [this](const char* titulo) {
        auto* w = new QWidget(cxPageControl1);
        cxPageControl1->addTab(w, QString::fromUtf8(titulo));
        return w;
    };
    auto grade = [this](QWidget* pai, const char* nome) {
        auto* g = new Grade(pai);
        g->setObjectName(QLatin1String(nome));
        return g;
    };

    // Open accounts.
    QWidget* p1 = pagina("Contas em aberto (Alt+Q)");
    cxGrid1 = grade(p1, "cxGrid1");
    ContasLista = modeloCriar(cxGrid1, ColunasContas, "");
    // Column 1, Tipo, counts the rows.
    ContasLista->definirResumo(1, TabelaModelo::Resumo::Contagem);
    const QIcon aberto = style()->standardIcon(QStyle::SP_DialogApplyButton);
    const QIcon vencido = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    // STAT "0" shows the apply icon and "1" the warning icon; STAT "1" rows are also drawn red
    // below.
    ContasLista->definirImagem(0, QStringLiteral("0"), aberto, QStringLiteral("0"));
    ContasLista->definirImagem(0, QStringLiteral("1"), vencido, QStringLiteral("1"));
    ContasLista->definirCores([this](int linha) -> TabelaModelo::Cores {
        // Rows whose trimmed STAT is "1" get red text; the others keep their colours.
        if (ContasLista->valor(linha, 0).toString().trimmed() != u"1") return std::nullopt;
        return std::make_pair(QColor(), QColor(Qt::red));
    });
    BBVisualizarContas = BotaoBarraCriar(p1, "BBVisualizarContas", QStringLiteral("Visualizar"));
    BBImprimirContas = BotaoBarraCriar(p1, "BBImprimirContas", QStringLiteral("Imprimir"));
    auto* barraContas = new QHBoxLayout;
    barraContas->addWidget(BBVisualizarContas);
    barraContas->addWidget(BBImprimirContas);
    barraContas->addStretch();
    auto* l1 = new QVBoxLayout(p1);
    l1->addLayout(barraContas);
    l1->addWidget(cxGrid1);

    // Settlements.
    QWidget* p2 = pagina("Baixas (Alt+W)");
    cxBaixado = new QComboBox(p2);
    cxBaixado->setObjectName(QStringLiteral("cxBaixado"));
    // Each choice carries one letter, S, N or T, which SBBaixaClick passes into the filter.
    cxBaixado->addItem(QStringLiteral("Sim"), QStringLiteral("S"));
    cxBaixado->addItem(QString::fromUtf8("Não"), QStringLiteral("N"));
    cxBaixado->addItem(QStringLiteral("Todos"), QStringLiteral("T"));
    EditBaixaDe = dataCampo(p2, "EditBaixaDe");
    EditBaixaAte = dataCampo(p2, "EditBaixaAte");
    SBBaixa = botao("SBBaixa", QStringLiteral("Pesquisar"));
    dxBarButton7 = botao("dxBarButton7", QStringLiteral("Imprimir"));
    cxGrid2 = grade(p2, "cxGrid2");
    BaixasLista = modeloCriar(cxGrid2, ColunasBaixas, "nenhuma baixa localizada");
    BaixasLista->definirResumo(0, TabelaModelo::Resumo::Contagem);
    cxGrid2->definirFiltro(true, QStringLiteral("Clique aqui para pesquisar"));
    LabelPontualidadeMedia = new QLabel(p2);
    LabelPontualidadeMedia->setObjectName(QStringLiteral("LabelPontualidadeMedia"));
    auto* barraBaixa = new QHBoxLayout;
    barraBaixa->addWidget(new QLabel(QStringLiteral("Baixados"), p2));
    barraBaixa->addWidget(new QLabel(QStringLiteral("Baixado"), p2));
    barraBaixa->addWidget(cxBaixado);
    barraBaixa->addWidget(new QLabel(QStringLiteral("De"), p2));
    barraBaixa->addWidget(EditBaixaDe);
    barraBaixa->addWidget(new QLabel(QStringLiteral("ate"), p2));
    barraBaixa->addWidget(EditBaixaAte);
    barraBaixa->addWidget(SBBaixa);
    barraBaixa->addWidget(dxBarButton7);
    barraBaixa->addStretch();
    auto* l2 = new QVBoxLayout(p2);
    l2->addLayout(barraBaixa);
    l2->addWidget(cxGrid2);
    l2->addWidget(LabelPontualidadeMedia);

    // Ledger.
    QWidget* p3 = pagina("Credito / Debito (Alt+S)");
    EditDataInicial = dataCampo(p3, "EditDataInicial");
    EditDataFinal = dataCampo(p3, "EditDataFinal");
    auto texto = [p3](const char* nome) {
        auto* e = new QLineEdit(p3);
        e->setObjectName(QLatin1String(nome));
        e->setMaxLength(50);
        return e;
    };
    EditDocumento = texto("EditDocumento");
    EditEmpresa = texto("EditEmpresa");
    EditUsuario = texto("EditUsuario");
    cxGrid5 = grade(p3, "cxGrid5");
    CreditoLista = modeloCriar(cxGrid5, ColunasCredito, "Nenhum lançamento encontrado");
    CreditoLista->definirResumo(0, TabelaModelo::Resumo::Contagem);
    cxGrid5->definirPesquisaIncremental(true);
    // Column 2, the document, gets a button whose click opens the sale or cash history behind the
    // entry.
    cxGrid5->definirBotoes(2, {QStringLiteral("...")});
    // The entry's type and company lead the document button; they are not shown.
    cxGrid5->colunaVisivel(7, false);
    cxGrid5->colunaVisivel(8, false);
    auto* filtros = new QHBoxLayout;
    const std::pair<const char*, QLineEdit*> rotulos[] = {
        {"Data Inicial :(Alt+U)", EditDataInicial}, {"Data Final :(Alt+J)", EditDataFinal}, {"Documento :(Alt+I)", EditDocumento},
        {"Cód. Empresa :(Alt+K)", EditEmpresa},     {"Usuario :(Alt+M)", EditUsuario}};
    for (const auto& [r, e] : rotulos) {
        filtros->addWidget(new QLabel(QString::fromUtf8(r), p3));
        filtros->addWidget(e);
    }
    auto* l3 = new QVBoxLayout(p3);
    l3->addLayout(filtros);
    l3->addWidget(new QLabel(QString::fromUtf8("Listagem de lançamento de creditos / debitos"), p3));
    l3->addWidget(cxGrid5);

    // Credit consultations.
    QWidget* p4 = pagina("Consulta de Credito (Alt+X)");
    cxGrid3 = grade(p4, "cxGrid3");
    ConsultaLista = modeloCriar(cxGrid3, ColunasConsulta, "Nenhuma consulta informada");
    (new QVBoxLayout(p4))->addWidget(cxGrid3);

    auto* barra = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(SBAnterior), static_cast<QWidget*>(SBProximo),
                       static_cast<QWidget*>(dxBarButton3)})
        barra->addWidget(w);
    barra->addWidget(EditCliente, 1);
    barra->addWidget(SBSPC);
    barra->addWidget(LabelSPC);
    barra->addWidget(SBSair);
    auto* paineis = new QHBoxLayout;
    paineis->addWidget(cxVerticalGrid1);
    paineis->addWidget(cxVerticalGrid2);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(barra);
    raiz->addWidget(LabelStatus);
    raiz->addLayout(paineis);
    raiz->addWidget(cxPageControl1, 1);
    resize(1100, 700);

    // The first load runs 500 ms after FormShow, from the event loop, so the dialog shows its
    // waiting label until Timer1Timer replaces it.
    Timer1.setSingleShot(true);
    Timer1.setInterval(500);
    connect(&Timer1, &QTimer::timeout, this, ui::guardado([this] { Timer1Timer(); }));
    // Anterior and Proximo step one tab at a time, stopping at the first and the last.
    connect(SBAnterior, &QPushButton::clicked, this, [this] {
        cxPageControl1->setCurrentIndex(std::max(0, cxPageControl1->currentIndex() - 1));
    });
    connect(SBProximo, &QPushButton::clicked, this, [this] {
        cxPageControl1->setCurrentIndex(std::min(cxPageControl1->count() - 1, cxPageControl1->currentIndex() + 1));
    });
    connect(dxBarButton3, &QPushButton::clicked, this, ui::guardado([this] { dxBarButton3Click(); }));
    connect(BBVisualizarContas, &QPushButton::clicked, this, ui::guardado([this] { ContasVisualizarClick(); }));
    connect(BBImprimirContas, &QPushButton::clicked, this, ui::guardado([this] { ContasImprimirClick(); }));
    connect(dxBarButton7, &QPushButton::clicked, this, ui::guardado([this] { dxBarButton7Click(); }));
    connect(SBBaixa, &QPushButton::clicked, this, ui::guardado([this] { SBBaixaClick(); }));
    // Sair rejects; done then tidies up.
    connect(SBSair, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the start date runs the entries search.
    connect(EditDataInicial, &QLineEdit::returnPressed, this, ui::guardado([this] { SBPesqCredClick(); }));
    connect(cxGrid5, &Grade::botaoClicado, this,
            ui::guardado([this](int linha, int, int) { cxGrid5DBTableView1Column3PropertiesButtonClick(linha); }));
    // Showing a tab loads it through paginaMostrada.
    connect(cxPageControl1, &QTabWidget::currentChanged, this, ui::guardado([this](int p) { paginaMostrada(p); }));
    // The form sees its keys before its controls.
    qApp->installEventFilter(this);
}

// Maximised on every show, after the base class has shown the window.
void TFPastClie::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    setWindowState(windowState() | Qt::WindowMaximized);
}

// Runs on each opening and only resets state. It points the two private connections at the main
// connection's database, shows the customer, clears the load flag and the hidden-titles state,
// selects the open-accounts tab and starts the timer.
void TFPastClie::FormShow()
{
    if (DM1) {
        // ADOCBaixa serves the settlements grid and ADOCListagem the consultations; done
        // disconnects both.
        ADOCBaixa.definirDestino(DM1->ADOConnection1.destino());
        ADOCListagem.definirDestino(DM1->ADOConnection1.destino());
    }
    EditCliente->setText(PastClie.PastClieDocumento + QStringLiteral(" - ") + PastClie.PastClieNome);
    carregado_ = false;
    // A fresh TitulosOcultos makes the right be read again in this opening.
    Ocultos = TitulosOcultos{};
    {
        // Signals are blocked so the switch does not run paginaMostrada before anything is loaded.
        QSignalBlocker b(cxPageControl1);
        cxPageControl1->setCurrentIndex(Contas);
    }
    Timer1.start();
}

// An empty code reads as 0; any text that CodigoNumero rejects throws std::invalid_argument.
qint64 TFPastClie::cliente() const
{
    const QString t = PastClie.PastClieCliente.trimmed();
    if (t.isEmpty()) return 0;
    bool ok = false;
    const qint64 c = CodigoNumero(t, &ok);
    if (!ok) throw std::invalid_argument("Código de cliente inválido!");
    return c;
}

// Reads the customer's indicator commission for the session company, keeps it in Resumo and shows
// it with a trailing space.
void TFPastClie::ComissaoIndicadorMostrar()
{
    Resumo.comissao = ComissaoIndicadorSaldo(QString::number(cliente()), QString::number(Sessao.EmpresaCodigo));
    cxVerticalGrid1->definir(QStringLiteral("Comissao"), Resumo.comissao.toBr(2) + QLatin1Char(' '));
}

// Reads the hidden-titles right, and the list when it applies, once per opening. Every loader
// calls this before filtering, so the first loader pays the cost.
void TFPastClie::OcultosLer()
{
    if (Ocultos.lido) return;
    // A user without the right to hidden receivables sees none of them here
    // either; a right that could not be read is not granted, and no list is
    // shown before it is read (again at the next list).
    Ocultos.ativo = true;
    Ocultos.ativo = AcessoVerificar(QStringLiteral("C"), 225) != u"S";
    // Only when hiding applies is the customer's list of hidden titles fetched.
    if (Ocultos.ativo) Ocultos.carregar(DM1->Abrir(Ocultos.sql(cliente())).takeResult());
    Ocultos.lido = true;
}

// The first load, in this order: commission, hidden-titles right, customer flags, open accounts
// and the latest credit consultation. The flags query is closed before the consultation query
// opens.
void TFPastClie::Timer1Timer()
{
    Timer1.stop();
    // An empty code is stored as "0", so cliente() and later reads see a number.
    if (PastClie.PastClieCliente.trimmed().isEmpty()) PastClie.PastClieCliente = QStringLiteral("0");
    const qint64 cli = cliente();
    Resumo.comissao = Money();
    ComissaoIndicadorMostrar();

    OcultosLer();

    SqlQuery& q = DM1->Abrir(PastClieCarregarSql(Sessao.EmpresaCodigo, Sessao.UsuarioCodigo, cli, Sessao.EmpresaGrupo));
    // An empty result reads as indicator N, punctuality 0 and no collections.
    const QString indicador = q.isEmpty() ? QStringLiteral("N") : q.field(QStringLiteral("INDCADCLI")).asTrimmed();
    const qint64 pontualidade = q.isEmpty() ? 0 : q.field(QStringLiteral("PONTUALIDA")).asInt();
    const qint64 cobrancas = q.isEmpty() ? 0 : q.field(QStringLiteral("COB")).asInt();
    q.close();
    // The SPC button and label show only when the customer has collections.
    SBSPC->setVisible(cobrancas > 0);
    LabelSPC->setVisible(cobrancas > 0);
    // Without the indicator flag, the commission row shows zero, while Resumo.comissao keeps the
    // amount read above.
    if (indicador != u"S") {
        cxVerticalGrid1->definir(QStringLiteral("Comissao"), QStringLiteral("0,00"));
    } else {
        // With the flag, the commission is read and shown again, and Resumo.comissao is put back
        // to the value read first.
        const Money saldo = Resumo.comissao;
        ComissaoIndicadorMostrar();
        Resumo.comissao = saldo;
    }
    cxVerticalGrid2->definir(QStringLiteral("Pontualidade"), PontualidadeTexto(pontualidade));

    // Open accounts come after the flags and before the consultation status.
    ContasAbertasCarregar();

    SqlQuery& c = DM1->Abrir(PastClieConsultaSql(cli));
    QPalette pal = LabelStatus->palette();
    // No consultation shows in red. Otherwise the text is red unless RESULT is N, which keeps the
    // application's normal text colour.
    if (c.isEmpty()) {
        LabelStatus->setText(QString::fromUtf8("Não consta nenhuma consulta de Credito para este Cliente; Favor consulta!"));
        pal.setColor(QPalette::WindowText, Qt::red);
    } else {
        LabelStatus->setText(PastClieConsultaTexto(c.field(QStringLiteral("TIPO")).asTrimmed(),
                                                   c.field(QStringLiteral("RESTRI")).asTrimmed(),
                                                   c.field(QStringLiteral("DATACONS")).asString()));
        pal.setColor(QPalette::WindowText, c.field(QStringLiteral("RESULT")).asTrimmed() == u"N"
                                               ? QApplication::palette().color(QPalette::WindowText)
                                               : QColor(Qt::red));
    }
    LabelStatus->setPalette(pal);
    c.close();
}

// Loads the open accounts, totals them and fills the summary panel. The SQL is kept in
// ContaRequisicao, which Ctrl+Alt+T copies to the clipboard.
void TFPastClie::ContasAbertasCarregar()
{
    ContasLista->limpar();
    ContaRequisicao = ClienteContaCorrenteSql(cliente(), Sessao.EmpresaCodigo);
    OcultosLer();
    // Hidden titles are removed before summing, so the totals cover the listed rows only.
    const ResultSet rs = Ocultos.filtrar(DM1->Abrir(ContaRequisicao).takeResult());
    // Resumo is rebuilt from zero on each load, keeping only the commission, which comes from
    // another query.
    const Money comissao = Resumo.comissao;
    Resumo = ContaResumo{};
    Resumo.comissao = comissao;
    const int tip = rs.indice(QStringLiteral("TIP_COD"));
    for (const QVariantList& l : rs.linhas)
        Resumo.somar(dinheiro(rs, l, "VLRDEBITO"), dinheiro(rs, l, "VLRCREDITO"), tip < 0 ? 0 : l.value(tip).toInt());
    modeloCarregar(ContasLista, rs, ColunasContas);
    cxVerticalGrid1->definir(QStringLiteral("Debitos"), Resumo.debitos.toBr(2));
    cxVerticalGrid1->definir(QStringLiteral("Creditos"), Resumo.creditos.toBr(2));
    cxVerticalGrid1->definir(QStringLiteral("PixCreditado"), Resumo.pixCreditado.toBr(2));
    cxVerticalGrid1->definir(QStringLiteral("PixAguardando"), Resumo.pixAguardando.toBr(2));
    // Both the caption and the value of row 5 come from the summary.
    cxVerticalGrid1->modelo()->definir(5, 0, Resumo.saldoLegenda());
    cxVerticalGrid1->definir(QStringLiteral("Saldo"), Resumo.saldoMostrado().toBr(2));
    // Set before the colour function is installed again, so row 5 takes the balance colour from
    // now on.
    carregado_ = true;
    cxVerticalGrid1->modelo()->definirCores([this](int linha) -> TabelaModelo::Cores {
        if (linha != 5 || !carregado_) return std::nullopt;
        return std::make_pair(QColor(), Resumo.saldoCor());
    });
}

// Runs the settlements procedure with customer, company and the JSON filter in BaixaFiltro on the
// given connection: the screen uses ADOCBaixa, the report DM1->ADOCRelatorio. The right is read
// before the procedure opens, and the rows are filtered as the open accounts are.
ResultSet TFPastClie::baixasLer(SqlConnection* c)
{
    StoredProc sp(c, QStringLiteral("SP_CLIENTE_CONTA_CORRENTE_BAIXA_JSON;1"));
    sp.retorno()
        .entrada(QStringLiteral("CLI"), ParamTipo::Integer)
        .entrada(QStringLiteral("EMP"), ParamTipo::Integer)
        .entrada(QStringLiteral("JSON"), ParamTipo::Text);
    sp.set(QStringLiteral("CLI"), cliente());
    sp.set(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
    sp.set(QStringLiteral("JSON"), BaixaFiltro);
    OcultosLer();
    sp.abrir();
    return Ocultos.filtrar(sp.resultado().takeResult());
}

// Checks both dates first and stops with one message if either is malformed; blank dates mean no
// bound.
void TFPastClie::SBBaixaClick()
{
    QDate de, ate;
    try {
        de = dataLer(EditBaixaDe);
        ate = dataLer(EditBaixaAte);
    } catch (const std::invalid_argument&) {
        ui::Erro(QStringLiteral("Data invalida!"));
        return;
    }
    const QString escolha = cxBaixado->currentData().toString();
    // The filter is kept in BaixaFiltro so the settlements report uses the same search; an empty
    // choice falls back to T.
    BaixaFiltro = ClienteBaixaFiltroJson(de, ate, escolha.isEmpty() ? QLatin1Char('T') : escolha.at(0));
    const ResultSet rs = baixasLer(&ADOCBaixa);
    qint64 soma = 0;
    const int p = rs.indice(QStringLiteral("PONTUALIDA"));
    // Mean punctuality over the rows, rounded: values 2, 3 and 5 give 10 / 3 = 3.33, shown as 3.
    // No rows blank the label, and a missing column adds 0.
    for (const QVariantList& l : rs.linhas) soma += p < 0 ? 0 : l.value(p).toLongLong();
    LabelPontualidadeMedia->setText(rs.linhas.empty() ? QString()
                                                      : QStringLiteral("Pontualidade média: %1")
                                                            .arg(qRound64(double(soma) / double(rs.linhas.size()))));
    modeloCarregar(BaixasLista, rs, ColunasBaixas);
}

// Builds the entries filter from both dates and the three trimmed text fields, then loads the
// grid. Runs when the tab is shown and on Enter in the start date.
void TFPastClie::SBPesqCredClick()
{
    CreditoDebitoFiltro f;
    try {
        f.inicial = dataLer(EditDataInicial);
        f.final = dataLer(EditDataFinal);
    } catch (const std::invalid_argument&) {
        ui::Erro(QStringLiteral("Data invalida!"));
        return;
    }
    f.documento = EditDocumento->text().trimmed();
    f.empresa = EditEmpresa->text().trimmed();
    f.usuario = EditUsuario->text().trimmed();
    SqlQuery q(&DM1->ADOConnection1);
    q.setText(PastClieCreditoDebitoSql(cliente(), f));
    q.open();
    modeloCarregar(CreditoLista, q.takeResult(), ColunasCredito);
}

// Lists every consultation of the customer on ADOCListagem, newest IDCONSULT first; RESULT N shows
// as Nada Consta and any other value as Restrição.
void TFPastClie::ConsultasCarregar()
{
    SqlQuery q(&ADOCListagem);
    q.setText(QStringLiteral("Select TIPO,DATACONS,case RESULT when 'N' then 'Nada Consta' else 'Restrição' end "
                             "RESTRI,VALIDADE,HISTORICO From CLIENTE_CONSULTA Where CLIECODIGO=")
              + QString::number(cliente()) + QStringLiteral(" Order by IDCONSULT desc"));
    q.open();
    modeloCarregar(ConsultaLista, q.takeResult(), ColunasConsulta);
}

// The open-accounts tab has no branch, because Timer1Timer loads it.
void TFPastClie::paginaMostrada(int pagina)
{
    if (pagina == Baixas) SBBaixaClick();
    else if (pagina == Credito) SBPesqCredClick();
    else if (pagina == Consulta) ConsultasCarregar();
}

// Opens the source of an entry from its columns: type 0 shows a sale, type 1 a cash document's
// history, and any other type nothing. The company comes from column 8 and the document number
// from column 2.
void TFPastClie::cxGrid5DBTableView1Column3PropertiesButtonClick(int linha)
{
    // Rows outside the model are ignored.
    if (linha < 0 || linha >= CreditoLista->rowCount()) return;
    const int tipo = CreditoLista->valor(linha, 7).toInt();
    const int empresa = int(CodigoNumero(CreditoLista->valor(linha, 8).toString()));
    const int documento = int(CodigoNumero(CreditoLista->valor(linha, 2).toString()));
    if (tipo == 0) {
        TFVisulVenda f(this);
        // The global form pointer and its inputs are set only while the modal runs, and the
        // pointer is cleared before f is destroyed.
        FVisulVenda = &f;
        VisulVenda.VisulVendaEmpresa = empresa;
        VisulVenda.VisulVendaPedido = documento;
        ui::ModalExecutar(f);
        FVisulVenda = nullptr;
    } else if (tipo == 1) {
        TFHistoricoCaixa f(this);
        FHistoricoCaixa = &f;
        HistoricoCaixa.HistoricoCaixaCodigo = documento;
        HistoricoCaixa.HistoricoCaixaEmpresa = empresa;
        ui::ModalExecutar(f);
        FHistoricoCaixa = nullptr;
    }
}

namespace {

// The report output, from which the operator previews, prints or saves the report.
void RelatorioMostrar(report::Report& r, QWidget* dono) { RelatorioSaidaMostrar(r, dono, PastClie.PastClieCliente); }

// Runs report SQL on the report connection and returns all its rows.
ResultSet relatorioLer(const QString& sql)
{
    SqlQuery q(&DM1->ADOCRelatorio);
    q.setText(sql);
    q.open();
    return q.takeResult();
}

// Trimmed text of a field, or empty when the result has no such column.
QString texto(const ResultSet& rs, const QVariantList& l, const char* campo)
{
    const int i = rs.indice(QString::fromUtf8(campo));
    return i < 0 ? QString() : l.value(i).toString().trimmed();
}

} // namespace

// Builds the customer statement. The procedure's rows are filtered for hidden titles. A title band
// holds company, customer, addresses and phones, followed by ten detail columns and a summary with
// the count, the sums and a closing sentence from the signed balance.
void TFPastClie::ExtratoMontar(report::Report& r)
{
    using report::Style;
    const qint64 cli = cliente();
    StoredProc sp(&DM1->ADOCRelatorio, QStringLiteral("SP_CLIENTE_CONTA_CORRENTE_EMP;1"));
    sp.retorno().entrada(QStringLiteral("CLI"), ParamTipo::Integer).entrada(QStringLiteral("EMP"), ParamTipo::Integer);
    sp.set(QStringLiteral("CLI"), cli);
    sp.set(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
    OcultosLer();
    sp.abrir();
    ResultSet linhas = Ocultos.filtrar(sp.resultado().takeResult());
    const QString cod = QString::number(cli);
    // Header, addresses and phones are read by customer code on the report connection.
    const ResultSet cab = relatorioLer(
        QStringLiteral("Select CLIECODIGO,CLIENOME,CLIEFANTASIA,CASE CLIEFISIJUR WHEN 'F' THEN CLIECPF ELSE CLIECNPJ END "
                       "DOCUMENTO,CLIEEMAIL,CLIEDATACAD,CLIENASC,PAI,MAE,HOME,CLIESITUACAO,LIBERADO From CLIENTE Where "
                       "CLIECODIGO=") + cod);
    const ResultSet enderecos = relatorioLer(
        QStringLiteral("Select ENDDES,ENDERE,BAIRRO,CEP,COMPLE,REFERE,OBS,ENDUF,NUMERO,MUNICIPIO From CLIENTE_ENDERECO "
                       "left join TIPO_ENDERECO on ENDTIP=TIPEND left join MUNICIPIOS on CIDADE=CODIGO Where CLIECODIGO=") + cod);
    const ResultSet fones = relatorioLer(QStringLiteral("Select FONDES,FONE,OBS From CLIENTE_FONE left join TIPO_FONE on "
                                                        "FONTIP=TIPFON Where CLIECODIGO=") + cod);

    // Each line shows its balance unsigned; the signed sum gives the closing sentence.
    Money saldo;
    const int s = linhas.indice(QStringLiteral("SALDO"));
    // The two derived names are appended before the rows, so each row's appended values line up
    // with them, and lookups of DOCUMENTO and PARCELA keep their indices.
    linhas.colunas << QStringLiteral("SALDOABS") << QStringLiteral("DOCPARC");
    for (QVariantList& l : linhas.linhas) {
        const Money v = s < 0 ? Money() : Money::fromVariant(l.value(s));
        saldo += v;
        // The balance shows without its sign: lines of -50 and 80 print 50 and 80, while saldo
        // sums to 30 for ExtratoSaldoTexto.
        l << QVariant::fromValue((v > Money() ? v : -v).toSql());
        // Document and parcel joined, so DOCUMENTO 1520 and PARCELA 3 give 1520/3.
        l << texto(linhas, l, "DOCUMENTO") + QLatin1Char('/') + texto(linhas, l, "PARCELA");
    }

    r.setDocumentName(QStringLiteral("Conta Corrente do Cliente"));
    r.page(report::PageSetup::A4());
    // With no customer row, the header fields print empty.
    const QVariantList c = cab.linhas.empty() ? QVariantList() : cab.linhas.front();
    auto& t = r.title();
    // y walks down the title band; each block advances it by its height, and the band's height
    // comes from the final y.
    double y = 0;
    t.text(0, y, 190, 7, Sessao.EmpFantasia, Style().size(12).bold().center());
    y += 7;
    t.text(0, y, 190, 6, QStringLiteral("Conta Corrente do Cliente"), Style().size(11).bold().center());
    y += 8;
    t.text(0, y, 130, 5, texto(cab, c, "CLIENOME"), Style().bold()).text(130, y, 60, 5, texto(cab, c, "CLIEFANTASIA"));
    y += 5;
    t.text(0, y, 95, 5, QStringLiteral("Documento: ") + texto(cab, c, "DOCUMENTO"))
        .text(95, y, 95, 5, QStringLiteral("e-mail: ") + texto(cab, c, "CLIEEMAIL"));
    y += 7;
    t.text(0, y, 20, 4, QStringLiteral("Tipo"), Style().bold()).text(20, y, 60, 4, QString::fromUtf8("Endereço"), Style().bold())
        .text(80, y, 35, 4, QStringLiteral("Cidade"), Style().bold()).text(115, y, 35, 4, QStringLiteral("Bairro"), Style().bold())
        .text(150, y, 12, 4, QStringLiteral("Numero"), Style().bold()).text(162, y, 8, 4, QStringLiteral("U.F"), Style().bold())
        .text(170, y, 20, 4, QStringLiteral("CEP"), Style().bold());
    y += 4;
    for (const QVariantList& e : enderecos.linhas) {
        t.text(0, y, 20, 4, texto(enderecos, e, "ENDDES")).text(20, y, 60, 4, texto(enderecos, e, "ENDERE"))
            .text(80, y, 35, 4, texto(enderecos, e, "MUNICIPIO")).text(115, y, 35, 4, texto(enderecos, e, "BAIRRO"))
            .text(150, y, 12, 4, texto(enderecos, e, "NUMERO")).text(162, y, 8, 4, texto(enderecos, e, "ENDUF"))
            .text(170, y, 20, 4, texto(enderecos, e, "CEP"));
        y += 4;
    }
    y += 2;
    t.text(0, y, 60, 4, QStringLiteral("Contato"), Style().bold());
    y += 4;
    for (const QVariantList& f : fones.linhas) {
        t.text(0, y, 40, 4, texto(fones, f, "FONDES")).text(40, y, 60, 4, texto(fones, f, "FONE"));
        y += 4;
    }
    t.height(y + 2);

    // Left edges of the ten columns. Each width is the gap to the next edge, and the last column
    // runs to 190, so Saldo is 16 wide.
    const double xs[] = {0, 22, 50, 70, 90, 110, 127, 142, 157, 174};
    const char* cols[] = {"Tipo", "Documento", "Vencimento", "Vlr. Credito", "Vlr. Debito", "Desconto", "Juros", "Multa", "Vlr. Pago", "Saldo"};
    const char* campos[] = {"TIPO", "DOCPARC", "VENCIMENTO", "VLRCREDITO", "VLRDEBITO", "VLRDES", "VLRJUROS", "VLRMULTA", "VALPAGO", "SALDOABS"};
    auto& h = r.pageHeader().height(6);
    auto& d = r.detail().height(4.5);
    for (int i = 0; i < 10; ++i) {
        const double w = (i < 9 ? xs[i + 1] : 190.0) - xs[i];
        // Columns from Vlr. Credito on use the money style.
        Style st = i >= 3 ? Style().money() : Style();
        h.text(xs[i], 0, w, 5, QString::fromUtf8(cols[i]), Style(st).bold());
        d.field(xs[i], 0, w, 4.5, QLatin1String(campos[i]), st);
    }
    h.line(0, 5.5, 190, 5.5);
    auto& sum = r.summary().height(14);
    sum.line(0, 0.5, 190, 0.5).count(0, 1, 20, 5, Style().integer());
    // Sums cover credit through paid, indices 3 to 8. Saldo is not summed; its signed total goes
    // in the sentence below.
    for (int i = 3; i < 9; ++i) sum.sum(xs[i], 1, xs[i + 1] - xs[i], 5, QLatin1String(campos[i]));
    sum.text(0, 7, 190, 5, ExtratoSaldoTexto(saldo), Style().bold());
    r.pageFooter().height(5).text(0, 0, 190, 4, QString::fromUtf8("Página {PAGE} de {PAGES}"), Style().right());
    // Column names and rows, the derived ones included, are handed to the report last.
    r.setData(linhas.colunas, std::move(linhas.linhas));
}

void TFPastClie::dxBarButton3Click()
{
    report::Report r;
    ExtratoMontar(r);
    RelatorioMostrar(r, this);
}

// Settlements report over the same BaixaFiltro as the grid, read again on the report connection.
void TFPastClie::BaixasRelatorioMontar(report::Report& r)
{
    using report::Style;
    ResultSet linhas = baixasLer(&DM1->ADOCRelatorio);
    linhas.colunas << QStringLiteral("DOCPARC");
    for (QVariantList& l : linhas.linhas)
        l << texto(linhas, l, "DOCUMENTO") + QLatin1Char('/') + texto(linhas, l, "PARCELA");
    r.setDocumentName(QStringLiteral("Relatório de Baixas"));
    r.page(report::PageSetup::A4());
    r.title().height(16)
        .text(0, 0, 190, 7, Sessao.EmpFantasia, Style().size(12).bold().center())
        .text(0, 7, 190, 6, QString::fromUtf8("Relatório de Baixas - ") + EditCliente->text(), Style().size(10).bold().center());
    const double xs[] = {0, 20, 48, 66, 84, 102, 118, 132, 146, 164};
    const char* cols[] = {"Tipo", "Documento/Parc.", "Baixa", "Vlr. Credito", "Vlr. Debito", "Desconto", "Juros", "Multa", "Vencimento", "Forma Pagto"};
    const char* campos[] = {"TIPO", "DOCPARC", "BAIXA", "VLRCREDITO", "VLRDEBITO", "VLRDESCONTO", "VLRJURO", "VLRMULTA", "VENCIMENTO", "FORMAPAG"};
    auto& h = r.pageHeader().height(6);
    auto& d = r.detail().height(4.5);
    for (int i = 0; i < 10; ++i) {
        const double w = (i < 9 ? xs[i + 1] : 190.0) - xs[i];
        // Money style for the five value columns and a date style for Baixa.
        Style st = (i >= 3 && i <= 7) ? Style().money() : i == 2 ? Style().date() : Style();
        h.text(xs[i], 0, w, 5, QString::fromUtf8(cols[i]), Style(st).bold());
        d.field(xs[i], 0, w, 4.5, QLatin1String(campos[i]), st);
    }
    h.line(0, 5.5, 190, 5.5);
    auto& sum = r.summary().height(8);
    sum.line(0, 0.5, 190, 0.5).text(0, 1, 25, 5, QStringLiteral("Quant Total "), Style().bold()).count(25, 1, 15, 5);
    // Sums over credit through fine, indices 3 to 7.
    for (int i = 3; i < 8; ++i) sum.sum(xs[i], 1, xs[i + 1] - xs[i], 5, QLatin1String(campos[i]));
    r.pageFooter().height(5).text(0, 0, 190, 4, QString::fromUtf8("Página {PAGE} de {PAGES}"), Style().right());
    r.setData(linhas.colunas, std::move(linhas.linhas));
}

void TFPastClie::dxBarButton7Click()
{
    // With no search run yet, the report covers settled titles with no date bounds.
    if (BaixaFiltro.isEmpty()) BaixaFiltro = ClienteBaixaFiltroJson({}, {}, QLatin1Char('S'));
    report::Report r;
    BaixasRelatorioMontar(r);
    RelatorioMostrar(r, this);
}

// Open-accounts report in landscape, using the page setup's usable width. The grid's columns are
// laid out by GradeRelatorioMontar, followed by one line of the summary panel's captions and
// values.
void TFPastClie::ContasRelatorioMontar(report::Report& r)
{
    using report::Style;
    r.setDocumentName(QStringLiteral("Contas em aberto"));
    r.page(report::PageSetup::A4Landscape());
    const double largura = r.pageSetup().usableWidth();
    r.title().height(16)
        .text(0, 0, largura, 7, Sessao.EmpFantasia, Style().size(12).bold().center())
        .text(0, 7, largura, 6, QStringLiteral("Contas em aberto - ") + EditCliente->text(), Style().size(10).bold().center());
    // The open accounts as the grid shows them, and the totals of the summary panel.
    GradeRelatorioMontar(r, *cxGrid1);
    QStringList totais;
    for (const char* nome : {"Comissao", "Debitos", "Creditos", "PixCreditado", "PixAguardando", "Saldo"})
        totais << cxVerticalGrid1->legenda(QLatin1String(nome)) + QStringLiteral(": ") +
                      cxVerticalGrid1->valor(QLatin1String(nome)).toString().trimmed();
    auto& soma = r.summary();
    // The totals go below whatever summary GradeRelatorioMontar built, growing that band by 7.
    const double y = soma.altura();
    soma.height(y + 7).text(0, y + 1, largura, 5, totais.join(QStringLiteral("   ")), Style().bold());
    r.pageFooter().height(5).text(0, 0, largura, 4, QString::fromUtf8("Página {PAGE} de {PAGES}"), Style().right());
}

// Visualizar opens the preview directly, whereas Imprimir goes through the shared report output.
void TFPastClie::ContasVisualizarClick()
{
    report::Report r;
    ContasRelatorioMontar(r);
    r.preview(this);
}

void TFPastClie::ContasImprimirClick()
{
    report::Report r;
    ContasRelatorioMontar(r);
    RelatorioMostrar(r, this);
}

// Stops a pending first load and puts the tab back on open accounts with signals blocked, so no
// page query runs while closing. It then disconnects the private connections.
void TFPastClie::done(int r)
{
    Timer1.stop();
    ui::Protegido([this] {
        QSignalBlocker b(cxPageControl1);
        cxPageControl1->setCurrentIndex(Contas);
    });
    ADOCBaixa.desconectar();
    ADOCListagem.desconectar();
    QDialog::done(r);
}

// Handles the dialog's shortcuts and returns true when a key was used.
bool TFPastClie::teclaTratar(int tecla, Qt::KeyboardModifiers mod)
{
    const bool alt = mod.testFlag(Qt::AltModifier);
    // Ctrl+Alt+T copies the open-accounts SQL; any other Ctrl+Alt key is left alone.
    if (alt && mod.testFlag(Qt::ControlModifier)) {
        if (tecla != Qt::Key_T) return false;
        QApplication::clipboard()->setText(ContaRequisicao);
        return true;
    }
    // Switches to the entries tab, which runs its search through paginaMostrada when it was not
    // already shown, then focuses the field.
    auto credito = [this](QLineEdit* e) {
        cxPageControl1->setCurrentIndex(Credito);
        FocoDefinir(e);
    };
    if (alt) {
        switch (tecla) {
        case Qt::Key_Q: cxPageControl1->setCurrentIndex(Contas); return true;
        case Qt::Key_W: cxPageControl1->setCurrentIndex(Baixas); return true;
        case Qt::Key_S: cxPageControl1->setCurrentIndex(Credito); return true;
        case Qt::Key_X: cxPageControl1->setCurrentIndex(Consulta); return true;
        case Qt::Key_L: {
            // Grids in Pagina order; the clamp keeps the -1 index of an empty tab widget inside
            // the array.
            Grade* g[] = {cxGrid1, cxGrid2, cxGrid5, cxGrid3};
            FocoDefinir(g[std::clamp(cxPageControl1->currentIndex(), 0, 3)]->tabela());
            return true;
        }
        case Qt::Key_U: credito(EditDataInicial); return true;
        case Qt::Key_J: credito(EditDataFinal); return true;
        case Qt::Key_I: credito(EditDocumento); return true;
        case Qt::Key_K: credito(EditEmpresa); return true;
        case Qt::Key_M: credito(EditUsuario); return true;
        default: return false;
        }
    }
    // F1 and F2 click the tab buttons, which stop at the ends.
    if (tecla == Qt::Key_F1) {
        SBAnterior->click();
        return true;
    }
    if (tecla == Qt::Key_F2) {
        SBProximo->click();
        return true;
    }
    return false;
}

// Installed on the whole application, so it sees key events of every widget. It acts only on
// widgets of this window while the window is visible, and only on Alt keys, F1 and F2.
bool TFPastClie::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride) return QDialog::eventFilter(o, e);
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->window() != this || !isVisible()) return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool alt = k->modifiers().testFlag(Qt::AltModifier);
    if (!alt && k->key() != Qt::Key_F1 && k->key() != Qt::Key_F2) return QDialog::eventFilter(o, e);
    // Accepting the shortcut override makes Qt deliver the key as a KeyPress instead of firing a
    // shortcut, so the key comes back through this filter as a KeyPress.
    if (e->type() == QEvent::ShortcutOverride) {
        e->accept();
        return true;
    }
    bool tratou = false;
    // The handler runs inside ui::Protegido; a key it does not use goes on to the base filter.
    ui::Protegido([&] { tratou = teclaTratar(k->key(), k->modifiers()); });
    return tratou || QDialog::eventFilter(o, e);
}

/*
 * Runs a modal three-page dialog for receiving a customer's open instalments. On the selection
 * page the operator marks instalments, and the server builds a settlement batch from those marks.
 * On the review page interest, fine, discount and the amount to receive are adjusted against the
 * server's simulated figures, and on the payment page the means of payment are taken. State lives
 * in the global BaixaSelect record and in the form's fields: parcelas_ holds every loaded row, and
 * visiveis_ maps each grid row onto it. Single-shot timers chain the slow steps so the waiting
 * panel paints first, and an application-wide key filter drives the F-key and Alt shortcuts of
 * each page.
 */
#include "UBaixaSelect.h"

#include "UBaixaSelectSql.h"
#include "UCadCheq.h"
#include "UFinanceiroTela.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "core/UErroSql.h"
#include "core/UFunctions.h"
#include "history/UVisulVenda.h"
#include "platform/db/Conferencia.h"
#include "platform/db/DbError.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/TabelaModelo.h"
#include "platform/widgets/ValorEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

// Shared batch state: the customer set by BaixaSelectAbrir, plus the batch code, date, totals and
// credit that the form's methods fill in.
BaixaSelectEstado BaixaSelect;
// Points at the open dialog only while BaixaSelectAbrir is running it and is null otherwise; this
// is how a second opening is refused.
TFBaixaSelect* FBaixaSelect = nullptr;

// Opens the settlement dialog for one customer and blocks until it closes. Returns false without
// opening anything when another settlement is already open, and true after a run.
bool BaixaSelectAbrir(QWidget* pai, const QString& cliente, const QString& nome, const QString& documento)
{
    if (FBaixaSelect) {
        ui::Informar(QString::fromUtf8("Já existe uma baixa de títulos aberta (cliente ") + BaixaSelect.BaixaClienteNome
                     + QString::fromUtf8("). Conclua ou cancele essa baixa antes de iniciar outra."));
        return false;
    }
    // The dialog lives on this stack frame. Soltar is declared after it, so it is destroyed first:
    // the global goes back to null before the dialog's destructor runs, whether on return or on an
    // exception from ModalExecutar.
    TFBaixaSelect f(pai);
    FBaixaSelect = &f;
    struct Soltar {
        ~Soltar() { FBaixaSelect = nullptr; }
    } soltar;
    // The customer fields are set before ModalExecutar because the form's first show reads them
    // through cliente() and BaixaClienteNome.
    BaixaSelect.BaixaCliente = cliente;
    BaixaSelect.BaixaClienteNome = nome;
    BaixaSelect.BaixaClienteDocumento = documento;
    ui::ModalExecutar(f);
    return true;
}
std::function<void(QWidget*)> BaixaProblemasMostrar;

namespace {

// Columns of the open-instalment list; the loaded rows carry the due date
// as a date after them, for the search.
enum ColParcela {
    // PConf holds the text "S" or "N". PEmpresa through PLinha are hidden keys, and PLinha is the
    // 1-based position in the loaded result.
    PConf, PCobranca, PForma, PSerie, PDocumento, PParcela, PVencimento, PStatus, PValor, PPago, PSaldo, PEmpresaNome,
    PEmpresa, PTitulo, PPedido, PLinha, PVendedor, PVencimentoData
};

// Columns of the simulated settlement.
enum ColSimulada {
    // The order matches SimuladaLista's headers and the rows BaixaSimuladaCarregar builds;
    // SEmpresa and SPedido are hidden.
    SCobranca, SDocumento, SParcela, SVencimento, SAtraso, SValor, SSaldo, SMulta, SJuros, SDesconto, SHonorarios, SCustas,
    SReceber, SBaixa, SForma, SEmpresaNome, STipo, SEmpresa, SPedido
};

// Creates a named line edit owned by pai through Qt parenting.
QLineEdit* campo(QWidget* pai, const char* nome)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(QLatin1String(nome));
    return e;
}

QLabel* rotulo(QWidget* pai, const char* nome)
{
    auto* l = new QLabel(pai);
    l->setObjectName(QLatin1String(nome));
    return l;
}

// Single-shot: each start() fires once after ms milliseconds, and a start() on a running timer
// restarts the wait, which the acerto timers use to merge a burst of typing.
QTimer* temporizador(QObject* pai, const char* nome, int ms)
{
    auto* t = new QTimer(pai);
    t->setObjectName(QLatin1String(nome));
    t->setSingleShot(true);
    t->setInterval(ms);
    return t;
}

// Money rendered with two decimals by Money::toBr.
QString Dinheiro(const Money& v) { return v.toBr(2); }

// Surrounding blanks are ignored; an empty or malformed text gives an invalid QDate, which the
// callers treat as "no date".
QDate DataLer(const QString& texto) { return QDate::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy")); }

} // namespace

// Each stored-procedure wrapper is bound to the shared execution connection DM1->ADOCExecut.
TFBaixaSelect::TFBaixaSelect(QWidget* parent)
    : QDialog(parent),
      ADOSPGeraBaixa(&DM1->ADOCExecut, QStringLiteral("SP_TITULO_REC_BAIXA_CLIENTE_INI;1")),
      ADOSPAcerto(&DM1->ADOCExecut, QStringLiteral("SP_TITULO_REC_BAIXA_CLIENTE_ACERTO;1")),
      ADOSPVerifBaixa(&DM1->ADOCExecut, QStringLiteral("SP_TITULO_REC_BLOCO_VERIF;1")),
      ADOSPBaixa(&DM1->ADOCExecut, QStringLiteral("SP_TITULO_REC_BLOCO_FIM;1")),
      ADOSPBaixaJSON(&DM1->ADOCExecut, QStringLiteral("SP_TITULO_REC_BLOCO_FIM_JSOM;1"))
{
    setObjectName(QStringLiteral("FBaixaSelect"));
    setWindowTitle(QStringLiteral("Recebimento de titulos"));
    // A set-up read that fails is told by the guard; the waiting panel never
    // stays over a form that loaded nothing.
    ui::Abertura::instalar(this, [this] { aguardandoExecutar([this] { FormShow(); }); });
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setModal(true);

    // Parameter lists are declared once, here. Later calls fill inputs by name with set and read
    // outputs with get, so every name used below must appear in its procedure's list.
    ADOSPGeraBaixa.retorno()
        .entrada(QStringLiteral("CLI"), ParamTipo::Integer)
        .entrada(QStringLiteral("EMP"), ParamTipo::Decimal, 4)
        .entrada(QStringLiteral("USU"), ParamTipo::Decimal, 4)
        .entradaSaida(QStringLiteral("DAT"), ParamTipo::VarChar, 10)
        .entradaSaida(QStringLiteral("COD"), ParamTipo::Integer)
        .saida(QStringLiteral("CHE"), ParamTipo::Char, 1)
        .saida(QStringLiteral("RES"), ParamTipo::VarChar, 500);
    ADOSPAcerto.retorno()
        .entrada(QStringLiteral("COD"), ParamTipo::Integer)
        .entrada(QStringLiteral("EMP"), ParamTipo::Integer)
        .entrada(QStringLiteral("USU"), ParamTipo::Integer)
        .entrada(QStringLiteral("OPE"), ParamTipo::Integer)
        .entrada(QStringLiteral("VAL"), ParamTipo::Decimal, 12, 2)
        .resposta(2000);
    ADOSPVerifBaixa.retorno()
        .entrada(QStringLiteral("EMP"), ParamTipo::Decimal, 4)
        .entrada(QStringLiteral("COD"), ParamTipo::Integer)
        .entrada(QStringLiteral("USU"), ParamTipo::Decimal, 4)
        .entrada(QStringLiteral("CLI"), ParamTipo::Integer)
        .saida(QStringLiteral("RES"), ParamTipo::VarChar, 500)
        .saida(QStringLiteral("CHE"), ParamTipo::Char, 1)
        .saida(QStringLiteral("LIB"), ParamTipo::Integer);
    ADOSPBaixa.retorno()
        .entrada(QStringLiteral("EMP"), ParamTipo::Decimal, 4)
        .entrada(QStringLiteral("COD"), ParamTipo::Integer)
        .entrada(QStringLiteral("USU"), ParamTipo::Decimal, 4)
        .entrada(QStringLiteral("DAT"), ParamTipo::VarChar, 10)
        .entrada(QStringLiteral("CLI"), ParamTipo::Integer)
        .entradaSaida(QStringLiteral("RES"), ParamTipo::VarChar, 500)
        .saida(QStringLiteral("CHE"), ParamTipo::Char, 1);
    ADOSPBaixaJSON.retorno()
        .entrada(QStringLiteral("EMP"), ParamTipo::Decimal, 4)
        .entrada(QStringLiteral("COD"), ParamTipo::Integer)
        .entrada(QStringLiteral("USU"), ParamTipo::Decimal, 4)
        .entrada(QStringLiteral("DAT"), ParamTipo::VarChar, 10)
        .entrada(QStringLiteral("CLI"), ParamTipo::Integer)
        .entrada(QStringLiteral("NOM"), ParamTipo::VarChar, 100)
        .entrada(QStringLiteral("JSON"), ParamTipo::Text)
        .saida(QStringLiteral("RES"), ParamTipo::VarChar, 500)
        .saida(QStringLiteral("CHE"), ParamTipo::Char, 1)
        .saida(QStringLiteral("COM"), ParamTipo::Integer)
        .saida(QStringLiteral("CAI"), ParamTipo::Integer);

    // The waiting panel sits above the pages; aguardar shows it and aguardarFim hides it.
    PanelAguarde = rotulo(this, "PanelAguarde");
    PanelAguarde->setAlignment(Qt::AlignCenter);
    PanelAguarde->setStyleSheet(QStringLiteral("QLabel { background: #ff8c00; color: white; font-weight: bold; padding: 6px; }"));
    // Holds the selection, review and payment pages; pagina() switches between them by widget.
    cxPageControl1 = new QStackedWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    BBCancelar = financeiro::Botao(this, "BBCancelar", QStringLiteral("Cancelar (F11)"));

    // --- Selection ---
    TabSelecao = new QWidget(cxPageControl1);
    TabSelecao->setObjectName(QStringLiteral("TabSelecao"));
    GBCliente = new QGroupBox(TabSelecao);
    GBCliente->setObjectName(QStringLiteral("GBCliente"));
    ImagemAniversario = rotulo(GBCliente, "ImagemAniversario");
    ImagemAniversario->setPixmap(style()->standardIcon(QStyle::SP_DialogYesButton).pixmap(24, 24));
    EditDataDe = campo(TabSelecao, "EditDataDe");
    EditDataAte = campo(TabSelecao, "EditDataAte");
    for (QLineEdit* e : {EditDataDe, EditDataAte}) e->setPlaceholderText(QStringLiteral("dd/mm/aaaa"));
    EditDocumento = campo(TabSelecao, "EditDocumento");
    EditForma = campo(TabSelecao, "EditForma");
    BBPesquisar = financeiro::Botao(TabSelecao, "BBPesquisar", QStringLiteral("Pesquisar"));
    CBSelecionar = new QCheckBox(QStringLiteral("Selecionar parcelas abaixo (Alt T)"), TabSelecao);
    CBSelecionar->setObjectName(QStringLiteral("CBSelecionar"));
    GradeParcelas = new Grade(TabSelecao);
    GradeParcelas->setObjectName(QStringLiteral("GradeParcelas"));
    ParcelasLista = new TabelaModelo({QStringLiteral("Conf."), QString::fromUtf8("Cobrança"), QStringLiteral("Forma Pagto"),
                                      QStringLiteral("Serie"), QStringLiteral("Documento"), QStringLiteral("Parcela"),
                                      QStringLiteral("Vencimento"), QStringLiteral("Status"), QStringLiteral("Valor"),
                                      QStringLiteral("Vlr. Pago"), QStringLiteral("Saldo"), QStringLiteral("Empresa"),
                                      QStringLiteral("EMPCODIGO"), QStringLiteral("TITREC"), QStringLiteral("PEDIDO"),
                                      QStringLiteral("Linha"), QStringLiteral("Vendedor")},
                                     GradeParcelas);
    ParcelasLista->definirMarca(PConf);
    // Money columns get two decimals and a footer sum; the Cobrança footer counts rows instead.
    for (int c : {PValor, PPago, PSaldo}) {
        ParcelasLista->definirCasas(c, 2);
        ParcelasLista->definirResumo(c, TabelaModelo::Resumo::Soma);
    }
    ParcelasLista->definirResumo(PCobranca, TabelaModelo::Resumo::Contagem);
    // The colour comes from parcelas_ through visiveis_, not from the model cell, so a marked row
    // stays blue after a filter reloads the model. Rows out of range get the default colours.
    ParcelasLista->definirCores([this](int linha) -> TabelaModelo::Cores {
        if (linha < 0 || size_t(linha) >= visiveis_.size() || !Marcada(visiveis_[size_t(linha)])) return std::nullopt;
        return std::make_pair(QColor(Qt::blue), QColor(Qt::white));
    });
    GradeParcelas->definirModelo(ParcelasLista);
    GradeParcelas->definirTextoVazio(QStringLiteral("Nenhuma parcela encontrada"));
    // The key columns stay in the model rows but are hidden; ParcelasMarcadasGravar and
    // DocumentoClick read them from parcelas_.
    for (int c : {PEmpresa, PTitulo, PPedido, PLinha}) GradeParcelas->colunaVisivel(c, false);
    GradeParcelas->definirBotoes(PDocumento, {QStringLiteral("...")});
    // Nothing is typed into the grid: marks change only through clicks, Enter, Alt+T and the
    // context menu.
    GradeParcelas->tabela()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GradeParcelas->tabela()->setContextMenuPolicy(Qt::CustomContextMenu);
    MenuParcelas = new QMenu(this);
    MenuParcelas->setObjectName(QStringLiteral("MenuParcelas"));
    QAction* marcarTodos = MenuParcelas->addAction(QStringLiteral("Marcar Todos"));
    QAction* desmarcarTodos = MenuParcelas->addAction(QStringLiteral("Desmarcar Todos"));
    LBTotal = rotulo(TabSelecao, "LBTotal");
    LBTotalBaixa = rotulo(TabSelecao, "LBTotalBaixa");
    LBCredito = rotulo(TabSelecao, "LBCredito");
    BBPasta = financeiro::Botao(TabSelecao, "BBPasta", QStringLiteral("Pasta do Cliente"));
    BBConfirmar = financeiro::Botao(TabSelecao, "BBConfirmar", QStringLiteral("Confirmar (F10)"));

    auto* cliente = new QHBoxLayout(GBCliente);
    cliente->addWidget(ImagemAniversario);
    cliente->addStretch();
    auto* filtro = new QGridLayout;
    filtro->addWidget(new QLabel(QStringLiteral("De data (Alt D)"), TabSelecao), 0, 0);
    filtro->addWidget(new QLabel(QStringLiteral("ate  (Alt A)"), TabSelecao), 0, 1);
    filtro->addWidget(new QLabel(QStringLiteral("Documento  (Alt N)"), TabSelecao), 0, 2);
    filtro->addWidget(new QLabel(QStringLiteral("Forma Pagto  (Alt F)"), TabSelecao), 0, 3);
    filtro->addWidget(EditDataDe, 1, 0);
    filtro->addWidget(EditDataAte, 1, 1);
    filtro->addWidget(EditDocumento, 1, 2);
    filtro->addWidget(EditForma, 1, 3);
    filtro->addWidget(BBPesquisar, 1, 4);
    auto* totais = new QFormLayout;
    totais->addRow(QStringLiteral("Total"), LBTotal);
    totais->addRow(QStringLiteral("Total da Baixa"), LBTotalBaixa);
    totais->addRow(QStringLiteral("Credito"), LBCredito);
    auto* rodape = new QHBoxLayout;
    rodape->addLayout(totais);
    rodape->addStretch();
    rodape->addWidget(BBPasta);
    rodape->addWidget(BBConfirmar);
    auto* selecao = new QVBoxLayout(TabSelecao);
    selecao->addWidget(GBCliente);
    selecao->addLayout(filtro);
    selecao->addWidget(CBSelecionar);
    selecao->addWidget(GradeParcelas, 1);
    selecao->addLayout(rodape);

    // --- Review ---
    TabBaixa = new QWidget(cxPageControl1);
    TabBaixa->setObjectName(QStringLiteral("TabBaixa"));
    GradeSimulada = new Grade(TabBaixa);
    GradeSimulada->setObjectName(QStringLiteral("GradeSimulada"));
    SimuladaLista = new TabelaModelo({QStringLiteral("Cobranca"), QStringLiteral("Documento"), QStringLiteral("Parcela"),
                                      QStringLiteral("Vencimento"), QStringLiteral("Pontual."), QStringLiteral("Vlr. Parcela"),
                                      QStringLiteral("Saldo"), QStringLiteral("Vlr. Multa"), QStringLiteral("Vlr. Juros"),
                                      QStringLiteral("Desconto"), QStringLiteral("Vlr. Honorarios"), QStringLiteral("Custas Judicial"),
                                      QStringLiteral("Vlr. a Receber"), QStringLiteral("Vlr. Baixa"), QStringLiteral("Forma Pagto"),
                                      QStringLiteral("Empresa"), QStringLiteral("Baixa"), QStringLiteral("EMPCODIGO"),
                                      QStringLiteral("PEDIDO")},
                                     GradeSimulada);
    SimuladaLista->definirResumo(SParcela, TabelaModelo::Resumo::Contagem);
    SimuladaLista->definirResumo(SAtraso, TabelaModelo::Resumo::Soma);
    for (int c : {SValor, SSaldo, SMulta, SJuros, SDesconto, SHonorarios, SCustas, SReceber, SBaixa}) {
        SimuladaLista->definirCasas(c, 2);
        SimuladaLista->definirResumo(c, TabelaModelo::Resumo::Soma);
    }
    GradeSimulada->definirModelo(SimuladaLista);
    GradeSimulada->definirTextoVazio(QStringLiteral("Nenhuma parcela na baixa"));
    GradeSimulada->colunaVisivel(SEmpresa, false);
    GradeSimulada->colunaVisivel(SPedido, false);
    GradeSimulada->tabela()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    EditDataBaixa = campo(TabBaixa, "EditDataBaixa");
    EditDataBaixa->setInputMask(QStringLiteral("99/99/9999"));
    LBQuantParcelas = rotulo(TabBaixa, "LBQuantParcelas");
    LBValorBaixa = rotulo(TabBaixa, "LBValorBaixa");
    EditJuros = new ValorEdit(TabBaixa);
    EditJuros->setObjectName(QStringLiteral("EditJuros"));
    EditMulta = new ValorEdit(TabBaixa);
    EditMulta->setObjectName(QStringLiteral("EditMulta"));
    EditDesconto = new ValorEdit(TabBaixa);
    EditDesconto->setObjectName(QStringLiteral("EditDesconto"));
    LBHonorarios = rotulo(TabBaixa, "LBHonorarios");
    LBCustas = rotulo(TabBaixa, "LBCustas");
    LBTotalSimulado = rotulo(TabBaixa, "LBTotalSimulado");
    EditReceber = new ValorEdit(TabBaixa);
    EditReceber->setObjectName(QStringLiteral("EditReceber"));
    BBRetornar = financeiro::Botao(TabBaixa, "BBRetornar", QStringLiteral("Retornar (F9)"));
    BBProximo = financeiro::Botao(TabBaixa, "BBProximo", QStringLiteral("Proximo (F10)"));
    auto* revisao = new QFormLayout;
    revisao->addRow(QStringLiteral("Data da Baixa"), EditDataBaixa);
    revisao->addRow(QStringLiteral("Quant. Parcelas"), LBQuantParcelas);
    revisao->addRow(QStringLiteral("Valor da Baixa"), LBValorBaixa);
    revisao->addRow(QStringLiteral("Valor Juros"), EditJuros);
    revisao->addRow(QStringLiteral("Valor Multa"), EditMulta);
    revisao->addRow(QStringLiteral("Valor Desconto"), EditDesconto);
    revisao->addRow(QStringLiteral("Vlr. Honorarios"), LBHonorarios);
    revisao->addRow(QStringLiteral("Vlr Custas Judiciais"), LBCustas);
    revisao->addRow(QStringLiteral("Total"), LBTotalSimulado);
    revisao->addRow(QStringLiteral("Vlr. a Receber"), EditReceber);
    auto* revisaoBotoes = new QHBoxLayout;
    revisaoBotoes->addWidget(BBRetornar);
    revisaoBotoes->addWidget(BBProximo);
    auto* lado = new QVBoxLayout;
    lado->addLayout(revisao);
    lado->addStretch();
    lado->addLayout(revisaoBotoes);
    auto* baixaPagina = new QHBoxLayout(TabBaixa);
    baixaPagina->addWidget(GradeSimulada, 1);
    baixaPagina->addLayout(lado);

    // --- Payments ---
    TabPagamento = new QWidget(cxPageControl1);
    TabPagamento->setObjectName(QStringLiteral("TabPagamento"));
    GradePagamentos = new BaixaLinhasGrade(true, QStringLiteral("Nenhum pagamento informado"), TabPagamento);
    GradePagamentos->setObjectName(QStringLiteral("GradePagamentos"));
    GradeTrocos = new BaixaLinhasGrade(false, QStringLiteral("Nenhum troco informado"), TabPagamento);
    GradeTrocos->setObjectName(QStringLiteral("GradeTrocos"));
    Totais = new GradeVertical(TabPagamento);
    Totais->setObjectName(QStringLiteral("Totais"));
    for (const char* nome : {"Total", "Recebido", "Troco", "Troco informado"})
        Totais->linhaAdicionar(QString::fromUtf8(nome), QString::fromUtf8(nome));
    Creditos = new GradeVertical(TabPagamento);
    Creditos->setObjectName(QStringLiteral("Creditos"));
    for (const char* nome : {"Creditos", "Creditos Utilizados", "Comissão", "Comissão baixada", "Saldo a receber"})
        Creditos->linhaAdicionar(QString::fromUtf8(nome), QString::fromUtf8(nome));
    // The Comissão row's "..." button is routed to ComissaoIndicadorMostrar below.
    Creditos->definirBotoes(QString::fromUtf8("Comissão"), {QStringLiteral("...")});
    Figuras = new GradeVertical(TabPagamento);
    Figuras->setObjectName(QStringLiteral("Figuras"));
    for (const char* nome : {"Quant. Parcelas", "Valor das Parcelas", "Valor Juros", "Valor Multas", "Valor desconto",
                             "Vlr Honorarios", "Custas Judiciais"})
        Figuras->linhaAdicionar(QString::fromUtf8(nome), QString::fromUtf8(nome));
    BBAVista = financeiro::Botao(TabPagamento, "BBAVista", QStringLiteral("A vista"));
    BBCartao = financeiro::Botao(TabPagamento, "BBCartao", QString::fromUtf8("Cartão"));
    BBCheque = financeiro::Botao(TabPagamento, "BBCheque", QStringLiteral("Cheque"));
    BBCredito = financeiro::Botao(TabPagamento, "BBCredito", QStringLiteral("Credito"));
    BBRenegociar = financeiro::Botao(TabPagamento, "BBRenegociar", QStringLiteral("Renegociar"));
    BBBanco = financeiro::Botao(TabPagamento, "BBBanco", QStringLiteral("Banco e PIX"));
    BBComissao = financeiro::Botao(TabPagamento, "BBComissao", QString::fromUtf8("Comissão"));
    BBPix = financeiro::Botao(TabPagamento, "BBPix", QStringLiteral("PIX (F2)"));
    LBNaoAprovada = rotulo(TabPagamento, "LBNaoAprovada");
    LBNaoAprovada->setText(QString::fromUtf8("Baixa não Aprovada"));
    LBNaoAprovada->setStyleSheet(QStringLiteral("QLabel { color: red; font-weight: bold; }"));
    SBSalvar = financeiro::Botao(TabPagamento, "SBSalvar", QStringLiteral("Confirmar (F10)"));
    auto* formas = new QVBoxLayout;
    for (QPushButton* b : {BBAVista, BBCartao, BBCheque, BBCredito, BBRenegociar, BBBanco, BBComissao, BBPix}) formas->addWidget(b);
    formas->addStretch();
    auto* listas = new QVBoxLayout;
    listas->addWidget(new QLabel(QStringLiteral("(Alt+L) Listagem de pagamento"), TabPagamento));
    listas->addWidget(GradePagamentos, 2);
    listas->addWidget(new QLabel(QStringLiteral("Listagem de troco"), TabPagamento));
    listas->addWidget(GradeTrocos, 1);
    auto* quadros = new QVBoxLayout;
    quadros->addWidget(new QLabel(QStringLiteral("totais"), TabPagamento));
    quadros->addWidget(Totais);
    quadros->addWidget(Creditos);
    quadros->addWidget(Figuras);
    quadros->addWidget(LBNaoAprovada);
    quadros->addWidget(SBSalvar);
    auto* pagamentoPagina = new QHBoxLayout(TabPagamento);
    pagamentoPagina->addLayout(formas);
    pagamentoPagina->addLayout(listas, 1);
    pagamentoPagina->addLayout(quadros);

    // A QStackedWidget shows its first added page until told otherwise, so the selection page is
    // current at first.
    cxPageControl1->addWidget(TabSelecao);
    cxPageControl1->addWidget(TabBaixa);
    cxPageControl1->addWidget(TabPagamento);
    auto* fundo = new QHBoxLayout;
    fundo->addStretch();
    fundo->addWidget(BBCancelar);
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(PanelAguarde);
    raiz->addWidget(cxPageControl1, 1);
    raiz->addLayout(fundo);
    resize(1100, 700);

    // Timer1, Timer2 and Timer4 each run one loading or batch-creation step a second after being
    // armed; the four acerto timers wait half a second after the last edit.
    Timer1 = temporizador(this, "Timer1", 1000);
    Timer2 = temporizador(this, "Timer2", 1000);
    Timer4 = temporizador(this, "Timer4", 1000);
    TJuros = temporizador(this, "TJuros", 500);
    TMulta = temporizador(this, "TMulta", 500);
    TDesconto = temporizador(this, "TDesconto", 500);
    TReceber = temporizador(this, "TReceber", 500);
    // Timer1 and Timer4 run inside aguardandoExecutar, so a failing read hides the waiting panel
    // before the exception leaves; Timer2Timer hides the panel itself on its failing paths.
    connect(Timer1, &QTimer::timeout, this, ui::guardado([this] { aguardandoExecutar([this] { Timer1Timer(); }); }));
    connect(Timer2, &QTimer::timeout, this, ui::guardado([this] { Timer2Timer(); }));
    connect(Timer4, &QTimer::timeout, this, ui::guardado([this] { aguardandoExecutar([this] { Timer4Timer(); }); }));
    connect(TJuros, &QTimer::timeout, this, ui::guardado([this] { AcertoTimer(1); }));
    connect(TMulta, &QTimer::timeout, this, ui::guardado([this] { AcertoTimer(2); }));
    connect(TDesconto, &QTimer::timeout, this, ui::guardado([this] { AcertoTimer(3); }));
    connect(TReceber, &QTimer::timeout, this, ui::guardado([this] { TReceberTimer(); }));
    // QLineEdit emits textEdited for user edits only, not for setText, so only typing arms an
    // acerto timer.
    connect(EditJuros, &QLineEdit::textEdited, this, [this] { acertoArmar(TJuros); });
    connect(EditMulta, &QLineEdit::textEdited, this, [this] { acertoArmar(TMulta); });
    connect(EditDesconto, &QLineEdit::textEdited, this, [this] { acertoArmar(TDesconto); });
    connect(EditReceber, &QLineEdit::textEdited, this, [this] { acertoArmar(TReceber); });

    // A single click toggles only in the Conf column and a double click only elsewhere, so a
    // double click on a data cell toggles the row once.
    connect(GradeParcelas->tabela(), &QAbstractItemView::clicked, this, ui::guardado([this](const QModelIndex& i) {
        if (i.column() == PConf) ParcelaAlternar(i.row());
    }));
    connect(GradeParcelas->tabela(), &QAbstractItemView::doubleClicked, this, ui::guardado([this](const QModelIndex& i) {
        if (i.column() != PConf) ParcelaAlternar(i.row());
    }));
    // The "..." button in the Documento column opens the sale behind that instalment.
    connect(GradeParcelas, &Grade::botaoClicado, this, ui::guardado([this](int linha, int coluna, int) {
        if (coluna == PDocumento) DocumentoClick(linha);
    }));
    connect(GradeParcelas->tabela(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { MenuParcelas->popup(GradeParcelas->tabela()->viewport()->mapToGlobal(p)); });
    // setChecked emits toggled only when the state changes, so these menu actions run TodasMarcar
    // only when they flip the box.
    connect(marcarTodos, &QAction::triggered, CBSelecionar, [this] { CBSelecionar->setChecked(true); });
    connect(desmarcarTodos, &QAction::triggered, CBSelecionar, [this] { CBSelecionar->setChecked(false); });
    // Toggling the box marks or unmarks every visible row; ParcelasAbertasCarregar blocks this
    // signal when it clears the box.
    connect(CBSelecionar, &QCheckBox::toggled, this, ui::guardado([this](bool marcar) { TodasMarcar(marcar); }));
    connect(BBPesquisar, &QPushButton::clicked, this, ui::guardado([this] { Pesquisar(); }));
    // Enter in any filter field runs the same search as the button.
    for (QLineEdit* e : {EditDataDe, EditDataAte, EditDocumento, EditForma})
        connect(e, &QLineEdit::returnPressed, this, ui::guardado([this] { Pesquisar(); }));
    connect(BBPasta, &QPushButton::clicked, this, ui::guardado([this] { BBPastaClick(); }));
    connect(BBConfirmar, &QPushButton::clicked, this, ui::guardado([this] { BBConfirmarClick(); }));
    connect(BBRetornar, &QPushButton::clicked, this, ui::guardado([this] { BBRetornarClick(); }));
    connect(BBProximo, &QPushButton::clicked, this, ui::guardado([this] { BBProximoClick(); }));
    connect(BBCancelar, &QPushButton::clicked, this, ui::guardado([this] { BBCancelarClick(); }));
    connect(BBAVista, &QPushButton::clicked, this, ui::guardado([this] { BBAVistaClick(); }));
    connect(BBCartao, &QPushButton::clicked, this, ui::guardado([this] { BBCartaoClick(); }));
    connect(BBCheque, &QPushButton::clicked, this, ui::guardado([this] { BBChequeClick(); }));
    connect(BBCredito, &QPushButton::clicked, this, ui::guardado([this] { BBCreditoClick(); }));
    connect(BBRenegociar, &QPushButton::clicked, this, ui::guardado([this] { BBRenegociarClick(); }));
    connect(BBBanco, &QPushButton::clicked, this, ui::guardado([this] { BBBancoClick(); }));
    connect(BBComissao, &QPushButton::clicked, this, ui::guardado([this] { BBComissaoClick(); }));
    connect(Creditos, &GradeVertical::botaoClicado, this, ui::guardado([this](const QString& nome, int) {
        if (nome == QString::fromUtf8("Comissão")) ComissaoIndicadorMostrar();
    }));
    connect(BBPix, &QPushButton::clicked, this, ui::guardado([this] { BBPixClick(); }));
    connect(SBSalvar, &QPushButton::clicked, this, ui::guardado([this] { SBSalvarClick(); }));
    // The grid only names the row. Making it current first lets PagamentoExcluir and TrocoExcluir
    // act on the current line, the same one that Alt+E and Alt+D use.
    connect(GradePagamentos, &BaixaLinhasGrade::excluirPedido, this, ui::guardado([this](int linha) {
        GradePagamentos->linhaDefinir(linha);
        PagamentoExcluir();
    }));
    connect(GradeTrocos, &BaixaLinhasGrade::excluirPedido, this, ui::guardado([this](int linha) {
        GradeTrocos->linhaDefinir(linha);
        TrocoExcluir();
    }));
    connect(GradePagamentos, &BaixaLinhasGrade::pixPedido, this, ui::guardado([this](int linha) {
        GradePagamentos->linhaDefinir(linha);
        PixBaixar();
    }));
    // Filtering at application level sees key presses before whichever child has focus, which is
    // how F-keys and Alt shortcuts work from any widget of the form.
    qApp->installEventFilter(this);
}

TFBaixaSelect::~TFBaixaSelect()
{
    // Set first so that a key event arriving during teardown is passed on untouched instead of
    // reaching widgets being destroyed.
    destruindo_ = true;
    qApp->removeEventFilter(this);
    // Stopping the timers keeps a pending tick from calling into a half-destroyed form.
    for (QTimer* t : {Timer1, Timer2, Timer4, TJuros, TMulta, TDesconto, TReceber}) t->stop();
}

// Reads one result row into the ten money figures of a simulated instalment; a column missing from
// the result gives zero instead of failing. The braces fill the struct's members in declaration
// order, so this list must keep that order.
BaixaSimulada BaixaSimulada::Ler(const SqlQuery& q, int linha)
{
    auto m = [&](const char* c) {
        const QString coluna = QLatin1String(c);
        return q.hasField(coluna) ? q.fieldAt(linha, coluna).asMoney() : Money();
    };
    return {m("PARTITRECVAL"), m("PARTITRECSALDPG"), m("MULTA"),    m("JUROS"),  m("DESCOTO"),
            m("VLRHONORARIO"), m("VLRCUSTAJUD"),     m("VALTOTAL"), m("VALBAIX"), m("TOTAL")};
}

// Adds one row to the running sums. The row's receber goes into total, and parcelas counts rows,
// so after loading three rows parcelas is 3.
void BaixaSomas::somar(const BaixaSimulada& s)
{
    ++parcelas;
    valor += s.valor;
    saldo += s.saldo;
    multa += s.multa;
    juros += s.juros;
    desconto += s.desconto;
    honorarios += s.honorarios;
    custas += s.custas;
    total += s.receber;
    baixa += s.baixa;
    calculado += s.calculado;
}

// The batch number parsed from the code text; between loading and batch creation the code is "-1".
qint64 TFBaixaSelect::baixa() const { return CodigoNumero(BaixaSelect.BaixaCodigo); }
qint64 TFBaixaSelect::empresa() const { return Sessao.EmpresaCodigo; }
qint64 TFBaixaSelect::usuario() const { return Sessao.UsuarioCodigo; }
qint64 TFBaixaSelect::cliente() const { return CodigoNumero(BaixaSelect.BaixaCliente); }

// Takes an index into parcelas_, not a grid row; an out-of-range index counts as unmarked.
bool TFBaixaSelect::Marcada(int carregada) const
{
    return carregada >= 0 && size_t(carregada) < parcelas_.size()
        && parcelas_[size_t(carregada)].value(PConf).toString() == u"S";
}

// repaint() paints now rather than on the next event-loop turn, so the message is visible before
// the blocking database work that follows.
void TFBaixaSelect::aguardar(const QString& texto)
{
    PanelAguarde->setText(texto);
    PanelAguarde->show();
    PanelAguarde->repaint();
}

void TFBaixaSelect::aguardarFim() { PanelAguarde->hide(); }

// Runs a step and, if it throws, hides the waiting panel before rethrowing, so the panel never
// stays up after a failure.
void TFBaixaSelect::aguardandoExecutar(const std::function<void()>& passo)
{
    try {
        passo();
    } catch (...) {
        aguardarFim();
        throw;
    }
}

void TFBaixaSelect::pagina(QWidget* p)
{
    cxPageControl1->setCurrentWidget(p);
}


// Runs once the dialog opens. It resets the per-run flags, reads the company's settings and
// settles what earlier runs left owed. It then either resumes an unfinished batch or starts the
// selection sequence, Timer1 then Timer4.
void TFBaixaSelect::FormShow()
{
    aguardar(QStringLiteral("Aguarde carregando titulos da baixa!"));
    ConfirmacaoExecutando = FinalizadaOuRecusada = FinalizacaoSucesso = false;
    simuladaRecarregar_ = listasRecarregar_ = chequesSincronizar_ = false;
    BaixaSelect.BaixaComissaoUsada = Money();
    BaixaSelect.BaixaLiberacaoCodigo = QStringLiteral("0");
    TotalBaixa = Money();
    LBTotalBaixa->setText(Dinheiro(TotalBaixa));
    LBNaoAprovada->hide();
    // One settings row for the company; with no row, Alterar, Imprimir and the PIX fields keep
    // their previous values.
    SqlQuery& q = DM1->Abrir(BaixaParametrosSql(empresa()));
    if (!q.eof()) {
        Alterar = q.field(QStringLiteral("ALTERAR")).asTrimmed().toUpper();
        Imprimir = q.field(QStringLiteral("IMPRIMIR")).asTrimmed().toUpper();
        PixChave = q.field(QStringLiteral("CHAVE")).asTrimmed();
        PixFormaPagamento = QString::number(q.field(QStringLiteral("FORPIX")).asInt());
    }
    q.close();
    // The fine field is read-only exactly when the company's ALTERAR setting is S.
    EditMulta->setReadOnly(Alterar == u"S");
    // A cheque stored here before a stop may still owe its fiscal note.
    ui::Protegido([this] { ChequeNotasDevidasConcluir(int(empresa())); });
    // What an earlier form left owed comes first: an old batch's result is
    // never taken by the new one. A batch left open with a PIX paid cannot be
    // undone: this form takes it up, on its payment page, to be finished.
    const std::optional<PassosDevidos::Passo> retomada = BaixasDevidasConcluir();
    BoletosDevidosOferecer();
    if (retomada) {
        BaixaRetomar(*retomada);
        aguardarFim();
        return;
    }
    // On the normal path the waiting panel stays up; Timer4Timer hides it once the customer and
    // instalments are read.
    pagina(TabSelecao);
    FocoDefinir(EditDocumento);
    // Delaying the load by a second lets the dialog and its panel paint before the blocking reads.
    Timer1->start();
}

// Starts a fresh selection: no batch ("-1"), no movements, zero credit and no renegotiation title.
// It then reads the customer and its open instalments and arms the collection warning.
void TFBaixaSelect::Timer1Timer()
{
    Timer1->stop();
    BaixaSelect.BaixaCodigo = QStringLiteral("-1");
    BaixaSelect.BaixaMovimentos.clear();
    BaixaSelect.BaixaCreditoSaldo = Money();
    BaixaSelect.BaixaRenegociacaoTitulo = QStringLiteral("0");
    clienteLer();
    parcelasCarregar();
    Timer4->start();
}

// Reloads the open instalments, including hidden ones when the customer's TITOCUL flag is S. It
// also reloads the credit balance and the server's total of the user's marks. LBTotal sums the
// balance of every loaded row, regardless of filter or marks.
void TFBaixaSelect::parcelasCarregar()
{
    ParcelasAbertasCarregar(ParcelasAbertasSql(cliente(), Titocul == u"S"));
    creditoLer();

    Money total;
    for (const QVariantList& p : parcelas_) total += Money::fromVariant(p.value(PSaldo));
    LBTotal->setText(Dinheiro(total));
    TotalBaixaSomar();
    FocoDefinir(GradeParcelas->tabela());
    GradeParcelas->linhaDefinir(0);
}

// Reads the server's date and the customer's rights and flags for this user. The batch date is the
// server's DATA, or the workstation's current day when that text does not parse.
void TFBaixaSelect::clienteLer()
{
    SqlQuery& q = DM1->Abrir(BaixaCarregarSql(empresa(), usuario(), cliente()));
    QString data, nascimento;
    if (!q.eof()) {
        data = q.field(QStringLiteral("DATA")).asTrimmed();
        nascimento = q.field(QStringLiteral("CLIENASC")).asTrimmed();
        ClientePercentualComissao = q.field(QStringLiteral("PCOMISS")).asMoney();
        DireitoData = q.field(QStringLiteral("V_ALTERAR")).asTrimmed().toUpper();
        BaixaSelect.BaixaDireitoRenegociar = q.field(QStringLiteral("RENEGOCIA")).asTrimmed().toUpper();
        Comind = q.field(QStringLiteral("COMIND")).asTrimmed().toUpper();
        Titocul = q.field(QStringLiteral("TITOCUL")).asTrimmed().toUpper();
    }
    q.close();

    // In a birth date shaped dd/MM/yyyy, characters 3 and 4 are the month. A text shorter than
    // five characters never counts as a birthday.
    const bool aniversario = nascimento.size() >= 5 && nascimento.mid(3, 2).toInt() == QDate::currentDate().month();
    GBCliente->setTitle(aniversario ? nascimento + u' ' + BaixaSelect.BaixaClienteNome : BaixaSelect.BaixaClienteNome);
    ImagemAniversario->setVisible(aniversario);

    const QDate hoje = DataLer(data);
    BaixaSelect.BaixaData = QDateTime(hoje.isValid() ? hoje : QDate::currentDate(), QTime(0, 0));
    // BaixaDataTexto holds the same date as dd/MM/yyyy text.
    BaixaDataTexto = BaixaSelect.BaixaData.date().toString(QStringLiteral("dd/MM/yyyy"));
}

// The balance is the first column of the first row. An empty result leaves BaixaCreditoSaldo as it
// was, which Timer1Timer has just set to zero.
void TFBaixaSelect::creditoLer()
{
    SqlQuery& c = DM1->Abrir(CreditoSaldoSql(cliente()));
    if (!c.isEmpty() && !c.result().linhas.front().isEmpty())
        BaixaSelect.BaixaCreditoSaldo = Money::fromVariant(c.result().linhas.front().front());
    c.close();
    LBCredito->setText(Dinheiro(BaixaSelect.BaixaCreditoSaldo) + u' ');
    Creditos->definir(QStringLiteral("Creditos"), Dinheiro(BaixaSelect.BaixaCreditoSaldo) + u' ');
}

// Ends the load sequence: asks the server for a collection notice about the customer, hides the
// waiting panel, and shows the notice if it is not blank.
void TFBaixaSelect::Timer4Timer()
{
    Timer4->stop();
    // The collection warning only reads: no write, nothing to settle after a lost answer.
    StoredProc cobranca(&DM1->ADOCExecut, QStringLiteral("SP_CLIENTE_COBRACA;1"));
    // MEN is in-out and sent empty; the procedure writes the notice into it.
    cobranca.retorno().entrada(QStringLiteral("CLI"), ParamTipo::Integer).entradaSaida(QStringLiteral("MEN"), ParamTipo::VarChar, 7000);
    cobranca.set(QStringLiteral("CLI"), cliente());
    cobranca.set(QStringLiteral("MEN"), QString());
    cobranca.executar();
    const QString aviso = cobranca.get(QStringLiteral("MEN")).asTrimmed();
    aguardarFim();
    if (!aviso.isEmpty()) ui::Informar(QString::fromUtf8("Cliente com cobrança:\r") + aviso);
}

// Rebuilds parcelas_ from the query, one row per record in ColParcela order, with every row
// unmarked ("N"). The due date is kept twice: as text for display and as a QDate at
// PVencimentoData for the date filter.
void TFBaixaSelect::ParcelasAbertasCarregar(const QString& sql)
{
    SqlQuery& q = DM1->Abrir(sql);
    parcelas_.clear();
    const ResultSet& rs = q.result();
    parcelas_.reserve(rs.linhas.size());
    for (int i = 0; i < q.recordCount(); ++i) {
        const QDate vencimento = q.fieldAt(i, QStringLiteral("PARTITRECVENC")).asDate();
        // The overdue flag is the statement's unnamed 14th column.
        const int vencido = rs.linhas[size_t(i)].value(13).toInt();
        parcelas_.push_back({
            QStringLiteral("N"),
            q.fieldAt(i, QStringLiteral("nom_tip")).asTrimmed(),
            q.fieldAt(i, QStringLiteral("FORMPAGTIPO")).asTrimmed(),
            q.fieldAt(i, QStringLiteral("TITRECSERI")).asTrimmed(),
            q.fieldAt(i, QStringLiteral("TITRECNUMDOC")).asTrimmed(),
            q.fieldAt(i, QStringLiteral("PARCTITREC")).asTrimmed(),
            vencimento.toString(QStringLiteral("dd/MM/yyyy")),
            vencido == 1 ? QStringLiteral("Vencido") : QStringLiteral("A vencer"),
            QVariant::fromValue(q.fieldAt(i, QStringLiteral("PARTITRECVAL")).asMoney()),
            QVariant::fromValue(q.fieldAt(i, QStringLiteral("VALPAGO")).asMoney()),
            QVariant::fromValue(q.fieldAt(i, QStringLiteral("PARTITRECSALDPG")).asMoney()),
            q.fieldAt(i, QStringLiteral("EMPFANTASIA")).asTrimmed(),
            q.fieldAt(i, QStringLiteral("EMPCODIGO")).asInt(),
            q.fieldAt(i, QStringLiteral("TITREC")).asInt(),
            q.fieldAt(i, QStringLiteral("PEDIDO")).asInt(),
            i + 1,
            q.fieldAt(i, QStringLiteral("VENDENOME")).asTrimmed(),
            vencimento,
        });
    }
    q.close();
    {
        // The blocker stops the cleared box from firing toggled, which would run TodasMarcar on
        // the new rows.
        const QSignalBlocker b(CBSelecionar);
        CBSelecionar->setChecked(false);
    }
    // An empty filter shows every loaded row.
    listaMostrar({});
}

// Rebuilds visiveis_ and the grid model from parcelas_, where visiveis_[grid row] is the parcelas_
// index behind that row. With five loaded rows and a filter keeping 1 and 3, visiveis_ is {1, 3}
// and grid row 0 shows parcelas_[1]. An empty std::function keeps every row.
void TFBaixaSelect::listaMostrar(const std::function<bool(int)>& filtro)
{
    visiveis_.clear();
    std::vector<QVariantList> linhas;
    for (int i = 0; i < int(parcelas_.size()); ++i) {
        if (filtro && !filtro(i)) continue;
        visiveis_.push_back(i);
        linhas.push_back(parcelas_[size_t(i)]);
    }
    ParcelasLista->carregar(std::move(linhas));
}

// The server's open balance of this user's marked instalments for the customer; an empty result
// gives zero.
void TFBaixaSelect::TotalBaixaSomar()
{
    SqlQuery& q = DM1->Abrir(TotalBaixaSql(cliente(), usuario()));
    TotalBaixa = q.isEmpty() ? Money() : q.field(QStringLiteral("SALDOBAIXA")).asMoney();
    q.close();
    LBTotalBaixa->setText(Dinheiro(TotalBaixa));
}

// Sets one visible row's mark in parcelas_ and in the model, and moves TotalBaixa by that row's
// balance. Asking for the state the row already has returns early, so no row is counted twice:
// marking a 150.00 row adds 150.00 once, and unmarking it takes the same amount back.
void TFBaixaSelect::ParcelaMarcar(int linha, bool marcada)
{
    if (linha < 0 || size_t(linha) >= visiveis_.size()) return;
    QVariantList& p = parcelas_[size_t(visiveis_[size_t(linha)])];
    if ((p.value(PConf).toString() == u"S") == marcada) return;
    p[PConf] = marcada ? QStringLiteral("S") : QStringLiteral("N");
    ParcelasLista->definir(linha, PConf, p[PConf]);
    const Money saldo = Money::fromVariant(p.value(PSaldo));
    TotalBaixa += marcada ? saldo : -saldo;
    LBTotalBaixa->setText(Dinheiro(TotalBaixa));
}

// Flips the mark of a visible row; rows outside the grid are ignored.
void TFBaixaSelect::ParcelaAlternar(int linha)
{
    if (linha < 0 || size_t(linha) >= visiveis_.size()) return;
    ParcelaMarcar(linha, !Marcada(visiveis_[size_t(linha)]));
}

// Only visible rows change; rows hidden by the current filter keep their marks.
void TFBaixaSelect::TodasMarcar(bool marcadas)
{
    for (int i = 0; i < int(visiveis_.size()); ++i) ParcelaMarcar(i, marcadas);
}

// Filters the loaded rows by due-date range and by case-insensitive substrings of document and
// payment form. Both date ends are inclusive, and a blank or unreadable end is ignored. Marks live
// in parcelas_, so they survive any search.
void TFBaixaSelect::Pesquisar()
{
    const QDate de = DataLer(EditDataDe->text()), ate = DataLer(EditDataAte->text());
    const QString documento = EditDocumento->text().trimmed(), forma = EditForma->text().trimmed();
    listaMostrar([&](int i) {
        const QVariantList& p = parcelas_[size_t(i)];
        const QDate vencimento = p.value(PVencimentoData).toDate();
        if (de.isValid() && vencimento < de) return false;
        if (ate.isValid() && vencimento > ate) return false;
        if (!documento.isEmpty() && !p.value(PDocumento).toString().contains(documento, Qt::CaseInsensitive)) return false;
        if (!forma.isEmpty() && !p.value(PForma).toString().contains(forma, Qt::CaseInsensitive)) return false;
        return true;
    });
}

// Narrows the grid to the marked rows, so that visiveis_ lists exactly what ParcelasMarcadasGravar
// sends. It then arms Timer2 to write the marks and create the batch once the panel shows.
void TFBaixaSelect::BBConfirmarClick()
{
    listaMostrar([this](int i) { return Marcada(i); });
    if (parcelas_.empty()) {
        ui::Informar(QStringLiteral("Nenhuma parcela selecionada!"));
        return;
    }
    // The renegotiation figures start at zero for each new batch.
    BaixaSelect.BaixaRenegociado = Money();
    BaixaSelect.BaixaRenegociacaoAcrescimo = Money();
    // The review page stays disabled until BaixaGerar has a batch with rows.
    TabBaixa->setEnabled(false);
    aguardar(QStringLiteral("Aguarde criando a baixa titulos!"));
    Timer2->start();
}

// The marks are written first; a batch is generated only once they are, because the server builds
// the batch from the marks it holds.
void TFBaixaSelect::Timer2Timer()
{
    Timer2->stop();
    if (!ParcelasMarcadasGravar()) {
        aguardarFim();
        return;
    }
    BaixaGerar();
}

// Turns the visible, marked rows into company/title/instalment keys and writes them as one set of
// statements keyed by this user. Returns false, after telling the operator, when there is nothing
// to send or the write failed. An uncertain or plainly unwritten outcome shows the server's
// message; any other error is logged with the statements and the execution connection is closed.
bool TFBaixaSelect::ParcelasMarcadasGravar()
{
    std::vector<ParcelaMarcada> marcadas;
    for (int i : visiveis_) {
        const QVariantList& p = parcelas_[size_t(i)];
        marcadas.push_back({p.value(PEmpresa).toLongLong(), p.value(PTitulo).toLongLong(), p.value(PParcela).toString()});
    }
    const QStringList lote = ParcelasMarcadasSql(marcadas, usuario());
    if (lote.isEmpty()) {
        ui::Informar(QStringLiteral("Nenhuma parcela selecionada!"));
        return false;
    }
    // The marks are absolute (this user's, set again whole), so a lost answer
    // is told by its token and the next F10 settles it before marking again.
    const QString oQue = QStringLiteral("a seleção das parcelas");
    try {
        Db::Gravar(Db::Registro(QStringLiteral("baixa.marcas"), {usuario()}), oQue,
                   Db::Envio{{{QStringLiteral("TIPO"), QStringLiteral("marcas")}, {QStringLiteral("LOTE"), lote.join(u'\n')}}, QString(), {}},
                   [&] {
                       DM1->Executar(lote);
                       return QVariant();
                   },
                   Db::Leitura());
    } catch (const DbError& e) {
        // After a lost answer the operator learns what the server holds (nothing, or not yet known).
        if (e.incerto() || e.mensagem() == Db::MensagemNadaGravado(oQue)) {
            ui::Erro(e.mensagem());
            return false;
        }
        ErroSqlRegistrar(lote.join(u'\n'), QStringLiteral("ERP"), QStringLiteral("Vendas"), QStringLiteral("Salvar vendas"));
        ui::Erro(QStringLiteral("Erro ao baixa titulos este erro foi enviado para o suporte da nuvar!"));
        DM1->ADOCExecut.fechar();
        ui::Informar(QStringLiteral("Nenhuma parcela selecionada!"));
        return false;
    }
    return true;
}

// Creates the server batch from the written marks and shows its review. The number comes either
// from a start of this same batch that Db::Acertar finds already written, or from the new call's
// COD output. With neither, the form returns to the selection page.
void TFBaixaSelect::BaixaGerar()
{
    movimentoDevido_.clear();
    ADOSPGeraBaixa.set(QStringLiteral("CLI"), cliente());
    ADOSPGeraBaixa.set(QStringLiteral("EMP"), empresa());
    ADOSPGeraBaixa.set(QStringLiteral("USU"), usuario());
    ADOSPGeraBaixa.set(QStringLiteral("DAT"), DataCompactaFormatar(BaixaSelect.BaixaData.date()));
    ADOSPGeraBaixa.set(QStringLiteral("COD"), 0);
    EditDataBaixa->setText(BaixaSelect.BaixaData.date().toString(QStringLiteral("dd/MM/yyyy")));
    // The batch date can be typed only when the user's V_ALTERAR right is S.
    EditDataBaixa->setReadOnly(DireitoData != u"S");
    // The batch's number is kept with the write's token, so a lost answer
    // names this batch, never another start of the same user: never a second
    // batch. An unknown start is kept with this user's selection, past the form.
    const qint64 emp = empresa(), usu = usuario();
    bool perdida = false;
    qint64 lida = 0;
    try {
        Db::Envio envio{{{QStringLiteral("EMPCODIGO"), emp}, {QStringLiteral("USUCOD"), usu}, {QStringLiteral("CLIECODIGO"), cliente()},
                         {QStringLiteral("DAT"), DataCompactaFormatar(BaixaSelect.BaixaData.date())}},
                        QString(), {}};
        // The procedure's COD output is the value kept with the write's token, so a lost answer
        // can still yield the batch number.
        envio.valor = QStringLiteral("@COD");
        // 'N': no batch begun, with the procedure's words, the answer come or lost.
        envio.veredito = Db::Veredito{QStringLiteral("@CHE='N'"), QStringLiteral("@RES")};
        const QString reg = BaixaInicioRegistro(emp, usu);
        // Owed its undo from the moment it may exist: kept before it goes, or
        // it does not go; refused, no batch was made and nothing is owed of it.
        PassosDevidos::Levar(envio, [this](const QString& token) { return BaixaInicioPasso(token); });
        // A start of this same batch (user, customer, day) left unknown and
        // found on the server, by the start or now, is that batch, still open:
        // it is taken up, never begun a second time.
        if (const std::optional<Db::Anterior> a = Db::Acertar(reg); a && a->gravada && a->enviado == envio.enviado && a->valor.toLongLong() > 0) {
            perdida = true;
            lida = a->valor.toLongLong();
        } else {
            // An earlier start that was written but differs from this one keeps its own number
            // through BaixaInicioAnteriorNumerar before the new start is sent.
            if (a && a->gravada && a->valor.toLongLong() > 0) BaixaInicioAnteriorNumerar(a->valor.toLongLong());
            const Db::Gravacao g = Db::Gravar(reg, QStringLiteral("a baixa"), envio,
                                              [&] {
                                                  ADOSPGeraBaixa.executar();
                                                  return QVariant();
                                              },
                                              Db::Leitura{});
            // Either flag means this call's ADOSPGeraBaixa outputs cannot be read; only the number
            // kept with the token counts.
            perdida = g.jaGravada || g.respostaPerdida;
            lida = g.valor.toLongLong();
        }
    } catch (const DbError& e) {
        aguardarFim();
        // Only a refusal is handled here: the server made no batch, so its message is shown and
        // the operator is back on the selection page. Any other error goes on, with the panel
        // already hidden.
        if (!e.recusada()) throw;
        ui::Erro(e.mensagem());
        pagina(TabSelecao);
        return;
    } catch (...) {
        aguardarFim();
        throw;
    }
    // Written with its answer lost: the server's message went with it, and the
    // outputs still hold an earlier call's; only a number of its own says the
    // batch was made.
    const QString res = perdida ? QString() : ADOSPGeraBaixa.get(QStringLiteral("RES")).asTrimmed();
    // After a lost answer, a number of its own counts as "S" and no number as blank.
    const QString che = perdida ? (lida > 0 ? QStringLiteral("S") : QString())
                                : ADOSPGeraBaixa.get(QStringLiteral("CHE")).asTrimmed().toUpper();
    aguardarFim();
    if (!res.isEmpty()) ui::Informar(res);
    // Without "S" the code keeps the "-1" that Timer1Timer set.
    if (che == u"S")
        BaixaSelect.BaixaCodigo = QString::number(perdida ? lida : ADOSPGeraBaixa.get(QStringLiteral("COD")).asInt());
    // Kept under its number now (its instalments as they are read next), or
    // none was made: the start's step goes.
    parcelasBaixa_.clear();
    // Runs whether or not a batch was made, with parcelasBaixa_ emptied, so the start's owed step
    // is either renamed to the batch number or dropped.
    BaixaInicioNumerar();
    // Without a batch of its own the review would show (and the payments
    // write) rows of batch -1.
    if (baixa() <= 0) {
        if (res.isEmpty()) ui::Informar(QString::fromUtf8("A baixa não foi criada pelo servidor!"));
        pagina(TabSelecao);
        return;
    }
    setWindowTitle(QStringLiteral("Recebimento de titulos Código ") + BaixaSelect.BaixaCodigo);
    // The simulation is read before BaixaPassoGuardar so that the kept step carries the batch's
    // instalments from parcelasBaixa_.
    BaixaSimuladaCarregar();
    BaixaPassoGuardar();
    // A batch with no rows means the marked instalments were no longer open on the server; it is
    // undone instead of reviewed.
    if (parcelasBaixa_.empty()) {
        BaixaVaziaDesfazer();
        return;
    }
    LBQuantParcelas->setText(QString::number(Somas.parcelas));
    LBValorBaixa->setText(Dinheiro(Somas.baixa));
    // The review's total and the amount to receive both start at the sum of the rows' receivable
    // values.
    TotalMostrado = BaixaSelect.BaixaValorTotal;
    LBTotalSimulado->setText(Dinheiro(TotalMostrado));
    EditReceber->definirValor(BaixaSelect.BaixaValorTotal);
    TabBaixa->setEnabled(true);
    pagina(TabBaixa);
    FocoDefinir(EditJuros);
}

// Undoes a batch the server made with no instalments, then starts the selection again. A failed
// undo is shown and stays owed, a ui::Abort passes through untouched, and a false from
// BaixaDesfazer leaves the form as it is.
void TFBaixaSelect::BaixaVaziaDesfazer()
{
    const QString codigo = BaixaSelect.BaixaCodigo;
    ui::Informar(QString::fromUtf8("A baixa %1 foi criada sem nenhuma parcela (as parcelas marcadas não estão mais em aberto) e será desfeita.")
                     .arg(codigo));
    try {
        if (!BaixaDesfazer()) return;
    } catch (const ui::Abort&) {
        throw;
    } catch (const std::exception& e) {
        // Kept owed: closing the form or the next opening undoes it.
        ui::Erro(QString::fromUtf8("A baixa %1 não foi desfeita:\n").arg(codigo) + QString::fromUtf8(e.what())
                 + QString::fromUtf8("\nEla será desfeita quando esta tela for fechada, ou na próxima abertura da baixa de títulos."));
        return;
    }
    // The selection as the server holds it now, for a batch of its own.
    BaixaSelect.BaixaCodigo = QStringLiteral("-1");
    setWindowTitle(QStringLiteral("Recebimento de titulos"));
    parcelasCarregar();
}

// Reads the batch's simulated rows and rebuilds Somas from zero. parcelasBaixa_ gets each row's
// company/title/instalment key, and the grid gets rows in ColSimulada order. BaixaValorTotal
// becomes the sum of receivable values, and somasMostrar writes the sums into the review fields.
void TFBaixaSelect::BaixaSimuladaCarregar()
{
    SqlQuery& q = DM1->Abrir(BaixaSimuladaSql(baixa(), empresa()));
    Somas = {};
    std::vector<QVariantList> linhas;
    std::vector<BaixaParcela> parcelas;
    for (int i = 0; i < q.recordCount(); ++i) {
        const BaixaSimulada b = BaixaSimulada::Ler(q, i);
        Somas.somar(b);
        parcelas.push_back({q.fieldAt(i, QStringLiteral("EMPBAIX")).asInt(), q.fieldAt(i, QStringLiteral("TITREC")).asInt(),
                            q.fieldAt(i, QStringLiteral("PARCTITREC")).asTrimmed()});
        linhas.push_back({q.fieldAt(i, QStringLiteral("nom_tip")).asTrimmed(), q.fieldAt(i, QStringLiteral("TITRECNUMDOC")).asTrimmed(),
                          q.fieldAt(i, QStringLiteral("PARCTITREC")).asTrimmed(),
                          q.fieldAt(i, QStringLiteral("PARTITRECVENC")).asDate().toString(QStringLiteral("dd/MM/yyyy")),
                          q.fieldAt(i, QStringLiteral("ATRASO")).asInt(), QVariant::fromValue(b.valor), QVariant::fromValue(b.saldo),
                          QVariant::fromValue(b.multa), QVariant::fromValue(b.juros), QVariant::fromValue(b.desconto),
                          QVariant::fromValue(b.honorarios), QVariant::fromValue(b.custas), QVariant::fromValue(b.receber),
                          QVariant::fromValue(b.baixa), q.fieldAt(i, QStringLiteral("FORMPAGTIPO")).asTrimmed(),
                          q.fieldAt(i, QStringLiteral("EMPFANTASIA")).asTrimmed(), q.fieldAt(i, QStringLiteral("TIPO")).asTrimmed(),
                          q.fieldAt(i, QStringLiteral("EMPCODIGO")).asInt(), q.fieldAt(i, QStringLiteral("PEDIDO")).asInt()});
    }
    q.close();
    // parcelasBaixa_ and the grid are replaced only after every row is read, so a read that throws
    // midway leaves them as they were.
    parcelasBaixa_ = std::move(parcelas);
    SimuladaLista->carregar(std::move(linhas));
    BaixaSelect.BaixaValorTotal = Somas.total;
    somasMostrar();
}

// Puts the server's sums into the editable figures and labels. TotalMostrado takes the sum of the
// TOTAL column, while the amount to receive takes the sum of VALTOTAL.
void TFBaixaSelect::somasMostrar()
{
    EditJuros->definirValor(Somas.juros);
    EditMulta->definirValor(Somas.multa);
    EditDesconto->definirValor(Somas.desconto);
    LBHonorarios->setText(Dinheiro(Somas.honorarios));
    LBCustas->setText(Dinheiro(Somas.custas));
    TotalMostrado = Somas.calculado;
    LBTotalSimulado->setText(Dinheiro(TotalMostrado));
    EditReceber->definirValor(Somas.total);
}

Money TFBaixaSelect::figura(ValorEdit* campo) const { return campo->valor(); }

void TFBaixaSelect::acertoArmar(QTimer* t)
{
    // Every edit restarts the wait: a burst of typing makes one call.
    t->start();
}

// Sends one absolute figure of the batch to the acerto procedure. The callers use operation 1 for
// interest, 2 for fine, 3 for discount and 4 for the amount to receive. The write is keyed by
// company and batch.
void TFBaixaSelect::acertoExecutar(int operacao, const Money& valor)
{
    ADOSPAcerto.set(QStringLiteral("COD"), baixa());
    ADOSPAcerto.set(QStringLiteral("EMP"), empresa());
    ADOSPAcerto.set(QStringLiteral("USU"), usuario());
    ADOSPAcerto.set(QStringLiteral("OPE"), operacao);
    ADOSPAcerto.set(QStringLiteral("VAL"), QVariant::fromValue(valor));
    // The value is absolute: a lost answer is told by its token, and an
    // unknown one is settled by the batch's next write before it goes.
    try {
        Db::Gravar(BaixaLinhasRegistro(empresa(), baixa()), QStringLiteral("o acerto da baixa"),
                   Db::Envio{{{QStringLiteral("TIPO"), QStringLiteral("acerto")}, {QStringLiteral("OPE"), operacao},
                              {QStringLiteral("VAL"), valor.toSql()}},
                             QString(), {}},
                   [&] {
                       ADOSPAcerto.executar();
                       return QVariant();
                   },
                   Db::Leitura());
    } catch (const DbError&) {
        // The value sent is absolute, so sending it again is safe; but the
        // next surplus is worked out from the sums, which must be the server's.
        acertoRecarregar();
        throw;
    }
}

// Reloads the simulation. If that also fails, simuladaRecarregar_ makes the next acerto tick
// reload instead of sending, so no figure is sent against sums that are not the server's.
void TFBaixaSelect::acertoRecarregar()
{
    try {
        BaixaSimuladaCarregar();
        simuladaRecarregar_ = false;
    } catch (const std::exception&) {
        simuladaRecarregar_ = true;
    }
}

// Fires half a second after the last edit of interest, fine or discount. A pending reload drops
// the edit and shows the server's sums. A value equal to the current sum sends nothing; otherwise
// the new value is sent and the sums are read back.
void TFBaixaSelect::AcertoTimer(int operacao)
{
    ValorEdit* campo = operacao == 1 ? EditJuros : operacao == 2 ? EditMulta : EditDesconto;
    QTimer* t = operacao == 1 ? TJuros : operacao == 2 ? TMulta : TDesconto;
    t->stop();
    if (simuladaRecarregar_) {
        // The sums on screen are not the server's: show those first.
        BaixaSimuladaCarregar();
        simuladaRecarregar_ = false;
        return;
    }
    const Money atual = operacao == 1 ? Somas.juros : operacao == 2 ? Somas.multa : Somas.desconto;
    const Money valor = figura(campo);
    if (valor == atual) return;
    acertoExecutar(operacao, valor);
    BaixaSimuladaCarregar();
}

// Works the typed amount to receive into the batch. If it equals the current receivable total,
// nothing happens. If it is above TotalMostrado and the batch has instalment value, the surplus
// becomes interest: total 100.00, typed 120.00 and interest 5.00 gives interest 25.00, sent as
// operation 1. Above the total with no instalment value, nothing is sent. Otherwise the amount
// goes as operation 4.
void TFBaixaSelect::TReceberTimer()
{
    TReceber->stop();
    if (simuladaRecarregar_) {
        BaixaSimuladaCarregar();
        simuladaRecarregar_ = false;
        return;
    }
    const Money valor = figura(EditReceber);
    if (valor == BaixaSelect.BaixaValorTotal) return;
    const Money total = TotalMostrado;
    if (valor > total) {
        if (Somas.valor > Money()) {
            // The surplus over the total is interest.
            const Money juros = figura(EditJuros) + (valor - total);
            EditJuros->definirValor(juros);
            // A pending interest edit is dropped so its timer cannot send an older interest after
            // this one.
            TJuros->stop();
            acertoExecutar(1, juros);
            BaixaSimuladaCarregar();
        }
        return;
    }
    acertoExecutar(4, valor);
    BaixaSimuladaCarregar();
}

// After confirmation, undoes the batch. Only on success does the whole loaded list show again,
// replacing the marked-only view set by BBConfirmarClick, and the selection page return.
void TFBaixaSelect::BBRetornarClick()
{
    if (!ui::Confirmar(QStringLiteral("Deseja mesmo cancelar esta seleção de baixa e retornar a tela anterior?"))) return;
    if (!BaixaDesfazer()) return;
    listaMostrar({});
    setWindowTitle(QStringLiteral("Recebimento de titulos"));
    pagina(TabSelecao);
    FocoDefinir(GradeParcelas->tabela());
}

// Opens the sale behind a visible instalment in a modal viewer; an instalment whose order is 0 has
// no sale. The global FVisulVenda points at the viewer only while it runs.
void TFBaixaSelect::DocumentoClick(int linha)
{
    if (linha < 0 || size_t(linha) >= visiveis_.size()) return;
    const QVariantList& p = parcelas_[size_t(visiveis_[size_t(linha)])];
    const qint64 pedido = p.value(PPedido).toLongLong();
    if (pedido == 0) {
        ui::Informar(QString::fromUtf8("Esta parcela não esta relacionada a uma venda!"));
        return;
    }
    try {
        VisulVenda.VisulVendaEmpresa = p.value(PEmpresa).toInt();
        VisulVenda.VisulVendaPedido = int(pedido);
        TFVisulVenda f(this);
        FVisulVenda = &f;
        ui::ModalExecutar(f);
        FVisulVenda = nullptr;
    } catch (...) {
        // The viewer's trouble never ends the settlement.
        FVisulVenda = nullptr;
    }
}

// Only the denial is shown; with permission, this click does nothing further here.
void TFBaixaSelect::BBPastaClick()
{
    if (AcessoVerificar(QStringLiteral("C"), 1) != u"S") ui::Erro(QString::fromUtf8("Usuário sem permissão!"));
}

// reject() goes through done(), which decides whether the batch can be left.
void TFBaixaSelect::BBCancelarClick()
{
    if (ui::Confirmar(QStringLiteral("Deseja mesmo cancelar esta baixa?"))) reject();
}

// Every close passes through here, and the timers stop first so no tick runs during the closing
// dialogs. An unfinished batch must be closed by BaixaFechar, and a false from it keeps the dialog
// open. A finished but unsuccessful batch with a code drops its owed step and tells the operator
// where a paid PIX stays.
void TFBaixaSelect::done(int r)
{
    for (QTimer* t : {Timer1, Timer2, Timer4, TJuros, TMulta, TDesconto, TReceber}) t->stop();
    if (!FinalizadaOuRecusada) {
        if (!BaixaFechar()) return;
        // The server had finished it: the form closes as after a confirmation.
        if (FinalizadaOuRecusada) r = QDialog::Accepted;
    } else if (!FinalizacaoSucesso && !NumerosExtrair(BaixaSelect.BaixaCodigo).isEmpty()) {
        // Kept as the release left it: nothing of it is owed by this workstation.
        BaixaPassoRemover();
        // A refused batch is kept as it is: one holding a paid PIX says where
        // that money stays (a read that fails leaves the close as it was).
        bool pago = false;
        try {
            SqlQuery& q = DM1->Abrir(PixPagamentosSql(baixa(), empresa()));
            // Any PIX row whose status is not N counts as paid.
            for (q.first(); !q.eof(); q.next()) pago = pago || q.field(QStringLiteral("pix_status")).asTrimmed().toUpper() != u"N";
            q.close();
        } catch (const DbError&) {
        }
        if (pago)
            ui::Informar(QString::fromUtf8("A baixa %1 não foi aprovada e fica como está: o PIX recebido continua nela e as parcelas "
                                           "dela continuam em aberto.")
                             .arg(BaixaSelect.BaixaCodigo));
    }
    QDialog::done(r);
}

// Sees key events for every widget of the application but acts only on those of this window while
// it is visible. Alt and F-key presses go to teclaTratar, Enter in the instalment grid toggles the
// current row, and Escape is eaten; everything else passes through.
bool TFBaixaSelect::eventFilter(QObject* o, QEvent* e)
{
    if (destruindo_ || (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride)) return QDialog::eventFilter(o, e);
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->window() != this || !isVisible()) return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const int tecla = k->key();
    const bool alt = k->modifiers().testFlag(Qt::AltModifier);
    const bool funcao = tecla >= Qt::Key_F1 && tecla <= Qt::Key_F12;
    if (alt || funcao) {
        // Accepting the ShortcutOverride keeps any shortcut or action from taking the key, so it
        // arrives as a KeyPress for the branch below.
        if (e->type() == QEvent::ShortcutOverride) {
            e->accept();
            return true;
        }
        // A handler that failed has shown its box: the key must not go on to
        // the parents, whose filter would run the same handler again.
        bool tratou = true;
        ui::Protegido([&] { tratou = teclaTratar(tecla, k->modifiers()); });
        // A key that teclaTratar did not use goes on to the normal filter chain.
        return tratou || QDialog::eventFilter(o, e);
    }
    if (e->type() != QEvent::KeyPress) return QDialog::eventFilter(o, e);
    // Enter in the grid toggles the current row instead of moving the cursor down.
    if (o == GradeParcelas->tabela() && (tecla == Qt::Key_Return || tecla == Qt::Key_Enter)) {
        ui::Protegido([this] { ParcelaAlternar(GradeParcelas->linhaAtual()); });
        return true;
    }
    // An unfinished batch closes only through "Cancelar (F11)", which asks.
    if (tecla == Qt::Key_Escape) return true;
    return QDialog::eventFilter(o, e);
}

// Maps a key on the current page to its action and returns whether it used the key. Alt keys move
// focus or delete payment and change lines. F11 cancels on any page, and F9 and F10 move between
// pages. On the payment page, F1, F2, F3, F5, F6 and F7 run that page's buttons and F8 shows the
// batch's instalments.
bool TFBaixaSelect::teclaTratar(int tecla, Qt::KeyboardModifiers mods)
{
    QWidget* atual = cxPageControl1->currentWidget();
    if (mods.testFlag(Qt::AltModifier)) {
        if (atual == TabSelecao) {
            switch (tecla) {
            case Qt::Key_D: FocoDefinir(EditDataDe); return true;
            case Qt::Key_A: FocoDefinir(EditDataAte); return true;
            case Qt::Key_N: FocoDefinir(EditDocumento); return true;
            case Qt::Key_F: FocoDefinir(EditForma); return true;
            case Qt::Key_L: FocoDefinir(GradeParcelas->tabela()); return true;
            case Qt::Key_T: CBSelecionar->toggle(); return true;
            default: return false;
            }
        }
        if (atual == TabBaixa) {
            // Alt+J, Alt+M and Alt+D jump to interest, fine and discount; any other Alt key
            // selects the text of the value field that already has focus.
            ValorEdit* alvo = tecla == Qt::Key_J ? EditJuros : tecla == Qt::Key_M ? EditMulta : tecla == Qt::Key_D ? EditDesconto : nullptr;
            if (!alvo) {
                auto* focado = qobject_cast<ValorEdit*>(focusWidget());
                alvo = focado;
            }
            if (!alvo) return false;
            FocoDefinir(alvo);
            alvo->selectAll();
            return true;
        }
        if (atual == TabPagamento) {
            switch (tecla) {
            case Qt::Key_L: FocoDefinir(GradePagamentos->tabela()); return true;
            case Qt::Key_T: FocoDefinir(GradeTrocos->tabela()); return true;
            case Qt::Key_E: PagamentoExcluir(); return true;
            case Qt::Key_D: TrocoExcluir(); return true;
            default: return false;
            }
        }
        return false;
    }
    // F11 cancels from any page, ahead of the page-specific keys.
    if (tecla == Qt::Key_F11) {
        BBCancelarClick();
        return true;
    }
    if (atual == TabSelecao && tecla == Qt::Key_F10) {
        BBConfirmarClick();
        return true;
    }
    if (atual == TabBaixa) {
        if (tecla == Qt::Key_F10) BBProximoClick();
        else if (tecla == Qt::Key_F9) BBRetornarClick();
        else return false;
        return true;
    }
    if (atual == TabPagamento) {
        switch (tecla) {
        case Qt::Key_F1: BBAVistaClick(); return true;
        case Qt::Key_F2: BBCartaoClick(); return true;
        case Qt::Key_F3: BBChequeClick(); return true;
        case Qt::Key_F5: BBCreditoClick(); return true;
        case Qt::Key_F6: BBRenegociarClick(); return true;
        case Qt::Key_F7: BBBancoClick(); return true;
        case Qt::Key_F8: ParcelasBaixaMostrar(); return true;
        case Qt::Key_F10: SBSalvarClick(); return true;
        default: return false;
        }
    }
    return false;
}

/*
 * Records one till movement from a modal dialog: a movement type, document number, history, one or
 * more payment lines and an optional cost-centre split. FormShow runs each time the dialog opens
 * and loads the pick lists; LancamentoNovo then clears the entry, and TipoMovimentoAplicar fills
 * Tipo and CODMOV from the chosen type. BBConfirmaClick checks the entry, then either writes the
 * movement at once or first files a supervisor release request and waits for its status. Each
 * write is keyed to the company and till user. The voucher a write owes is stored before the write
 * is sent, so LancamentosDevidosOferecer can offer it at a later start when the answer was lost.
 */
#include "URetiradaCaix.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"

#include "UCentroCusto.h"
#include "UFinanceiroImpressao.h"
#include "UFinanceiroTela.h"
#include "ULancamentoGrade.h"
#include "core/PassosDevidos.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "core/USolicitLiberacao.h"
#include "platform/db/DbError.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/ValorEdit.h"
#include "printing/UDMPrint.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

// The company and till user whose till is moved; FormShow puts the session's company in when the
// company is blank.
RetiradaCaixEntrada RetiradaCaix;

namespace {

// A pick list from the first column of a statement, nothing chosen.
void ListaPreencher(QComboBox* c, const QString& sql)
{
    // Items are collected and the query closed before the combo is touched; the signal blocker
    // keeps clear and addItems from firing currentTextChanged, which for cxTipoMov would run
    // TipoMovimentoAplicar halfway through the load.
    QStringList itens;
    SqlQuery& q = DM1->Abrir(sql);
    for (q.first(); !q.eof(); q.next()) itens << q.fieldAt(q.recNo(), q.result().colunas.value(0)).asTrimmed();
    q.close();
    const QSignalBlocker b(c);
    c->clear();
    c->addItems(itens);
    c->setCurrentIndex(-1);
}

// One record per company and till user, so a release request of unknown outcome is found again by
// any later dialog of that same till user.
QString SolicitacaoRegistro()
{
    return Db::Registro(QStringLiteral("caixa.liberacao"),
                        {CodigoNumero(RetiradaCaix.RetiradaEmpresa), CodigoNumero(RetiradaCaix.RetiradaUsuario)});
}

// Built from codes alone, so LancamentosDevidosOferecer can rebuild the same key from the company
// and user stored with an owed voucher.
QString LancamentoRegistro(const QString& empresa, const QString& usuario)
{
    return Db::Registro(QStringLiteral("caixa.lancamento"), {CodigoNumero(empresa), CodigoNumero(usuario)});
}

// The voucher a movement owes, one per write (its token names it): an earlier
// movement left unknown keeps its own beside a later one's.
const QString kPassoComprovante = QStringLiteral("caixa.comprovante");
// The key under which the owed voucher's data holds its write token; Levar writes it and
// LancamentosDevidosOferecer reads it back by the same name.
const QString kComprovanteToken = QStringLiteral("TOKEN");
// Keyed by token, so two owed vouchers of the same till user stay apart instead of overwriting
// each other.
QString ComprovanteRegistro(const QString& token) { return Db::Registro(kPassoComprovante, {token}); }

// EMPCODIGO filters the owed vouchers by company at start, USUCOD rebuilds the movement key, and
// DOCUMENTO only feeds the messages.
QVariantMap ComprovanteDevidoDados(const QString& documento)
{
    return {{QStringLiteral("EMPCODIGO"), CodigoNumero(RetiradaCaix.RetiradaEmpresa)},
            {QStringLiteral("USUCOD"), CodigoNumero(RetiradaCaix.RetiradaUsuario)},
            {QStringLiteral("DOCUMENTO"), documento}};
}

void ComprovanteDevidoRemover(const QString& token)
{
    // An empty token (no earlier pending write, or none handed back) removes nothing.
    if (!token.isEmpty()) PassosDevidos::Remover(kPassoComprovante, ComprovanteRegistro(token));
}

void ComprovanteCaixaImprimir(const QString& codigo)
{
    // The voucher is chosen through the shared ImpParam settings, which must be set before the
    // print call reads them.
    ImpParam.ImpLancamentoCodigo = codigo;
    ImpParam.ImpDireto = false;
    // The movement is recorded whatever the printer says: a failed voucher
    // must not let the same movement be confirmed twice.
    try {
        // Abort ends the print quietly, and any other std::exception is shown; either way the
        // function returns normally to its caller.
        FinanceiroImprimir(FinanceiroImpressao::ComprovanteCaixa);
    } catch (const ui::Abort&) {
    } catch (const std::exception& e) {
        ui::ExcecaoMostrar(e);
    }
}

// The voucher of a movement recorded before, offered once; it is owed no more
// whatever the answer.
void ComprovanteAnteriorOferecer(const QString& codigo, const QString& token)
{
    // The answer is taken first and the owed record removed before printing, so a print that fails
    // or stops the program does not offer the voucher again.
    const bool imprimir = ui::Confirmar(QString::fromUtf8("Deseja imprimir o lançamento anterior, código %1?").arg(codigo));
    ComprovanteDevidoRemover(token);
    if (imprimir) ComprovanteCaixaImprimir(codigo);
}

// Only the selection goes: the items stay, and no change signal fires.
void ListaLimpar(QComboBox* c)
{
    const QSignalBlocker b(c);
    c->setCurrentIndex(-1);
}

QComboBox* lista(QWidget* pai, const char* nome)
{
    auto* c = new QComboBox(pai);
    c->setObjectName(QLatin1String(nome));
    // Not editable, so currentText is always one of the loaded items or empty when nothing is
    // chosen.
    c->setEditable(false);
    return c;
}

} // namespace

// Runs over every voucher still owed, not through the dialog, and only for the session's company;
// the others stay stored for an opening of their own company.
void LancamentosDevidosOferecer()
{
    for (const PassosDevidos::Passo& p : PassosDevidos::Listar(kPassoComprovante)) {
        const QVariantMap& d = p.dados;
        if (d.value(QStringLiteral("EMPCODIGO")).toLongLong() != Sessao.EmpresaCodigo) continue;
        const QString token = d.value(kComprovanteToken).toString();
        const QString documento = QStringLiteral("documento ") + d.value(QStringLiteral("DOCUMENTO")).toString();
        // The same key CaixaLancamentoGravar used for that company and till user, so DesfechoLer
        // asks about that very write.
        const QString reg = LancamentoRegistro(d.value(QStringLiteral("EMPCODIGO")).toString(), d.value(QStringLiteral("USUCOD")).toString());
        const PassosDevidos::Desfecho fim = PassosDevidos::DesfechoLer(p, kComprovanteToken, reg, QString::fromUtf8("O lançamento de caixa do ") + documento);
        // Unknown: the record is not removed, and the loop moves on to the next voucher.
        if (fim.estado == PassosDevidos::Desfecho::Desconhecida) {
            // It stays owed for the next opening.
            ui::Erro(fim.texto(QString::fromUtf8("O comprovante do lançamento de caixa, %1, será oferecido quando o servidor puder dizer se ele foi gravado.")
                                   .arg(documento)));
            continue;
        }
        // Velha only warns here; it is not Gravada, so the check below removes the record without
        // offering the voucher.
        if (fim.estado == PassosDevidos::Desfecho::Velha)
            ui::Erro(fim.texto(QString::fromUtf8("O comprovante dele não é oferecido: confira os lançamentos do caixa antes de lançar de novo.")));
        const bool gravada = fim.estado == PassosDevidos::Desfecho::Gravada;
        // The movement's write sent "@codigo" as its kept value, so this is that movement's code
        // when the write was recorded.
        const QString codigo = fim.valor.toString().trimmed();
        // Code "0" is treated like an empty code: there is no movement to print by.
        if (!gravada || codigo.isEmpty() || codigo == u"0") {
            // Not recorded: nothing is owed. Recorded without its code: nothing to print it by.
            ComprovanteDevidoRemover(token);
            if (gravada)
                ui::Erro(QString::fromUtf8("O lançamento de caixa do %1 foi gravado, mas o código dele não chegou do servidor: "
                                           "o comprovante não será impresso.")
                             .arg(documento));
            continue;
        }
        ComprovanteAnteriorOferecer(codigo, token);
    }
}

TFRetiradaCaix::TFRetiradaCaix(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRetiradaCaix"));
    setWindowTitle(QStringLiteral("Movimento do Caixa"));
    // A set-up read refused keeps the form open with nothing to confirm until it is opened again.
    ui::Abertura::instalar(
        this,
        [this] {
            // Centres on the current screen's free area before the set-up reads run.
            if (QScreen* tela = screen()) move(tela->availableGeometry().center() - rect().center());
            FormShow();
        },
        {QStringLiteral("BBConfirma"), QStringLiteral("Entrada")});
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    Entrada = new QWidget(this);
    Entrada->setObjectName(QStringLiteral("Entrada"));
    cxTipoMov = lista(Entrada, "cxTipoMov");
    cxTipoOperacao = lista(Entrada, "cxTipoOperacao");
    cxTipoOperacao->addItems({QStringLiteral("Credito"), QStringLiteral("Debito")});
    cxDocumento = new QLineEdit(Entrada);
    cxDocumento->setObjectName(QStringLiteral("cxDocumento"));
    // Digits only, up to nine; an empty field is refused later by BBConfirmaClick.
    cxDocumento->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), cxDocumento));
    cxTransferir = lista(Entrada, "cxTransferir");
    PainelTransferir = financeiro::Painel(Entrada, QStringLiteral("Transferir Para"), cxTransferir);
    cxFornecedor = lista(Entrada, "cxFornecedor");
    PainelFornecedor = financeiro::Painel(Entrada, QStringLiteral("Fornecedor"), cxFornecedor);
    cxHistorico = new QLineEdit(Entrada);
    cxHistorico->setObjectName(QStringLiteral("cxHistorico"));
    cxHistorico->setMaxLength(200);
    cxFormaPagto = lista(Entrada, "cxFormaPagto");
    cxValor = new ValorEdit(Entrada);
    cxValor->setObjectName(QStringLiteral("cxValor"));
    BBConfirmaPagto = financeiro::Botao(Entrada, "BBConfirmaPagto", QStringLiteral("Confirmar"));
    BBCancelaPagto = financeiro::Botao(Entrada, "BBCancelaPagto", QStringLiteral("Cancelar"));
    // Column 0 holds the payment form; CaixaLancamentoDadosLer takes each row's value through
    // valorLinha.
    GradePagamentos = new LancamentoGrade({QStringLiteral("Forma de pagto"), QStringLiteral("Valor")},
                                          QString::fromUtf8("Nenhum lançamento informado"), Entrada);
    GradePagamentos->setObjectName(QStringLiteral("GradePagamentos"));
    CentroCusto = new CentroCustoEntrada(Entrada);
    CentroCusto->setObjectName(QStringLiteral("CentroCusto"));
    GradeCentros = new LancamentoGrade({QStringLiteral("Conta"), QString::fromUtf8("Descrição"), QStringLiteral("Valor")},
                                       QStringLiteral("Nenhum centro de custo informado"), Entrada);
    GradeCentros->setObjectName(QStringLiteral("GradeCentros"));

    // Hidden by FormShow and LancamentoNovo; shown by LancamentoNaoAprovado.
    LBNaoAprovado = new QLabel(QString::fromUtf8("Lancamento não aprovado"), this);
    LBNaoAprovado->setObjectName(QStringLiteral("LBNaoAprovado"));
    LBNaoAprovado->setAlignment(Qt::AlignCenter);
    LBNaoAprovado->setStyleSheet(QStringLiteral("QLabel { background: #c00000; color: white; font-weight: bold; padding: 6px; }"));
    BBConfirma = financeiro::Botao(this, "BBConfirma", QStringLiteral("Confirmar"));
    BBCancela = financeiro::Botao(this, "BBCancela", QStringLiteral("Cancelar"));
    // Shows the release batch LiberacaoSolicitar builds; Ctrl+Alt+T shows it and Ctrl+Alt+F hides
    // it again.
    MemoLote = new QPlainTextEdit(this);
    MemoLote->setObjectName(QStringLiteral("MemoLote"));
    MemoLote->setReadOnly(true);
    MemoLote->hide();

    auto* cabecalho = new QHBoxLayout;
    cabecalho->addWidget(financeiro::Painel(Entrada, QString::fromUtf8("Tipo de Movimentação"), cxTipoMov), 2);
    cabecalho->addWidget(financeiro::Painel(Entrada, QString::fromUtf8("Tipo de operação"), cxTipoOperacao), 1);
    cabecalho->addWidget(financeiro::Painel(Entrada, QString::fromUtf8("Nº Documento"), cxDocumento), 1);
    auto* partes = new QHBoxLayout;
    partes->addWidget(PainelTransferir);
    partes->addWidget(PainelFornecedor);
    auto* pagamento = new QHBoxLayout;
    pagamento->addWidget(financeiro::Painel(Entrada, QStringLiteral("Forma de Pagto"), cxFormaPagto), 2);
    pagamento->addWidget(financeiro::Painel(Entrada, QStringLiteral("Valor"), cxValor), 1);
    pagamento->addWidget(BBConfirmaPagto, 0, Qt::AlignBottom);
    pagamento->addWidget(BBCancelaPagto, 0, Qt::AlignBottom);
    auto* l = new QVBoxLayout(Entrada);
    l->setContentsMargins(0, 0, 0, 0);
    l->addLayout(cabecalho);
    l->addLayout(partes);
    l->addWidget(financeiro::Painel(Entrada, QString::fromUtf8("Histórico"), cxHistorico));
    l->addLayout(pagamento);
    l->addWidget(GradePagamentos, 1);
    l->addWidget(CentroCusto);
    l->addWidget(GradeCentros, 1);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BBConfirma);
    botoes->addWidget(BBCancela);
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(LBNaoAprovado);
    raiz->addWidget(Entrada, 1);
    raiz->addWidget(MemoLote);
    raiz->addLayout(botoes);
    resize(760, 620);

    connect(cxTipoMov, &QComboBox::currentTextChanged, this, ui::guardado([this] { TipoMovimentoAplicar(); }));
    connect(BBConfirmaPagto, &QPushButton::clicked, this, ui::guardado([this] { PagamentoIncluir(); }));
    // Enter in the value field adds the payment line; the dialog's keyPressEvent swallows the same
    // key so it does not reach a default button as well.
    connect(cxValor, &QLineEdit::returnPressed, this, ui::guardado([this] { PagamentoIncluir(); }));
    connect(BBCancelaPagto, &QPushButton::clicked, this, ui::guardado([this] { PagamentoCancelar(); }));
    connect(CentroCusto, &CentroCustoEntrada::completou, this, ui::guardado([this] { CentroCustoRestanteSugerir(); }));
    connect(CentroCusto, &CentroCustoEntrada::incluir, this, ui::guardado([this] { CentroCustoIncluir(); }));
    connect(GradeCentros, &LancamentoGrade::excluida, this, ui::guardado([this] { CentroCustoExcluido(); }));
    connect(BBConfirma, &QPushButton::clicked, this, ui::guardado([this] { BBConfirmaClick(); }));
    // Cancel closes at once, without any checks and without touching the server.
    connect(BBCancela, &QPushButton::clicked, this, &QDialog::reject);
}


void TFRetiradaCaix::keyPressEvent(QKeyEvent* e)
{
    // Only Ctrl and Alt are compared, so Shift held with them still reaches the memo shortcuts.
    const auto mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    if (mods == (Qt::ControlModifier | Qt::AltModifier)) {
        if (e->key() == Qt::Key_T) { MemoLote->show(); return; }
        if (e->key() == Qt::Key_F) { MemoLote->hide(); return; }
    }
    // Enter belongs to the fields (it adds a line, opens a picker), never to a button.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
    QDialog::keyPressEvent(e);
}

Money TFRetiradaCaix::pagamentosTotal() const { return GradePagamentos->total(); }
Money TFRetiradaCaix::centrosTotal() const { return GradeCentros->total(); }

void TFRetiradaCaix::FormShow()
{
    // Until every set-up read has answered nothing can be confirmed: a refused
    // read would leave the lists, the levels or the till number of no one.
    Entrada->setEnabled(false);
    BBConfirma->setEnabled(false);
    // Reset with the entry disabled, so a set-up read that is refused leaves no type, request or
    // supplier from an earlier opening.
    CODMOV = QStringLiteral("0");
    // The transfer-user and supplier lists are loaded lazily, at most once per opening; clearing
    // these flags makes the next type that needs them load them again.
    usuariosCarregados_ = fornecedoresCarregados_ = false;
    CODLIB = QStringLiteral("0");
    FornecedorCodigo = QStringLiteral("0");
    if (RetiradaCaix.RetiradaEmpresa.trimmed().isEmpty()) RetiradaCaix.RetiradaEmpresa = QString::number(Sessao.EmpresaCodigo);
    LBNaoAprovado->hide();
    for (QComboBox* c : {cxTransferir, cxFornecedor}) {
        const QSignalBlocker b(c);
        c->clear();
    }
    // Cleared so TipoMovimentoAplicar's compare with the applied description cannot skip the first
    // type chosen.
    Tipo = {};
    ListaPreencher(cxTipoMov, TiposMovimentoSql());
    ListaPreencher(cxFormaPagto, FormasPagamentoCaixaSql());
    SqlQuery& q = DM1->Abrir(GrausCaixaSql(RetiradaCaix.RetiradaEmpresa, RetiradaCaix.RetiradaUsuario));
    // Defaults when the user has no row: one cost-centre level and till 1. A till number of zero
    // or less also becomes 1.
    Graus = 1;
    CaixaNumero = QStringLiteral("1");
    if (!q.eof()) {
        Graus = CentroCustoGrausLimitar(q.field(QStringLiteral("QGRAU")).asInt());
        const qint64 caixa = q.field(QStringLiteral("CAIXA")).asInt();
        CaixaNumero = QString::number(caixa > 0 ? caixa : 1);
    }
    q.close();
    PainelTransferir->hide();
    PainelFornecedor->hide();
    transferirMostrado_ = fornecedorMostrado_ = false;
    CentroCusto->definirGraus(Graus);
    // The only step that enables the entry again, so it runs last, once every read above has
    // answered.
    LancamentoNovo();
}

void TFRetiradaCaix::LancamentoNovo()
{
    // Gravado stays false until a movement is recorded; BBConfirmaClick closes only when it is
    // true, so asking for a new entry here keeps the dialog open.
    Gravado = false;
    cxHistorico->clear();
    cxDocumento->clear();
    Tipo = {};
    // Cleared with signals blocked, so TipoMovimentoAplicar does not run; Tipo was reset just
    // above, so picking the same type again still applies it.
    ListaLimpar(cxTipoMov);
    ListaLimpar(cxFormaPagto);
    ListaLimpar(cxTransferir);
    // The default operation; TipoMovimentoAplicar overrides it once a type is chosen.
    cxTipoOperacao->setCurrentText(QStringLiteral("Debito"));
    GradePagamentos->limpar();
    GradeCentros->limpar();
    CODMOV = QStringLiteral("0");
    CODLIB = QStringLiteral("0");
    FornecedorCodigo = QStringLiteral("0");
    Entrada->setEnabled(true);
    BBConfirma->setEnabled(true);
    LBNaoAprovado->hide();
    CentroCusto->limpar();
    cxValor->limpar();
    FocoDefinir(cxTipoMov);
}

void TFRetiradaCaix::TipoMovimentoAplicar()
{
    const QString descricao = cxTipoMov->currentText();
    // currentTextChanged can fire again with the same text; the type is not read a second time
    // then.
    if (descricao == Tipo.descricao) return;
    CODMOV = QStringLiteral("0");
    // A type refused below is not the one applied: choosing it again must apply it.
    Tipo = {};
    {
        const QSignalBlocker b(cxFormaPagto);
        // The payment forms belong to the type, so they go before the new type is read; an empty
        // choice leaves no forms at all.
        cxFormaPagto->clear();
    }
    if (descricao.isEmpty()) return;

    SqlQuery& q = DM1->Abrir(TipoMovimentoSql(descricao));
    // Tipo stays empty here, so BBConfirmaClick refuses to confirm until a valid type is applied.
    if (q.eof()) {
        q.close();
        ui::Erro(QString::fromUtf8("Tipo de movimentação invalida!"));
        FocoDefinir(cxTipoMov);
        return;
    }
    Tipo.descricao = descricao;
    CODMOV = q.field(QStringLiteral("CODMOV")).asTrimmed();
    Tipo.credeb = q.field(QStringLiteral("CREDEB")).asTrimmed().toUpper();
    Tipo.fornecsn = q.field(QStringLiteral("FORNECSN")).asTrimmed().toUpper();
    Tipo.conta = NumerosExtrair(q.field(QStringLiteral("CONTA")).asString());
    Tipo.liberasn = q.field(QStringLiteral("LIBERASN")).asTrimmed().toUpper();
    q.close();

    // Type 6 is the transfer to another user: the panel shows only then, and BBConfirmaClick asks
    // for the receiving user under the same test.
    transferirMostrado_ = CodigoNumero(CODMOV) == 6;
    PainelTransferir->setVisible(transferirMostrado_);
    if (transferirMostrado_ && !usuariosCarregados_) {
        ListaPreencher(cxTransferir, UsuariosTransferenciaSql(RetiradaCaix.RetiradaUsuario));
        usuariosCarregados_ = true;
    }

    // The operation can be changed only when CREDEB is 'A'. Otherwise it follows the type: 'C'
    // gives Credito, and any other value gives Debito, which is also the starting value for 'A'.
    cxTipoOperacao->setEnabled(Tipo.credeb == u"A");
    cxTipoOperacao->setCurrentText(Tipo.credeb == u"C" ? QStringLiteral("Credito") : QStringLiteral("Debito"));

    fornecedorMostrado_ = Tipo.fornecsn == u"S";
    PainelFornecedor->setVisible(fornecedorMostrado_);
    if (fornecedorMostrado_ && !fornecedoresCarregados_) {
        ListaPreencher(cxFornecedor, FornecedoresSql());
        fornecedoresCarregados_ = true;
    }

    // The type's statements are sent as one text, one statement per line.
    ListaPreencher(cxFormaPagto, FormasPagamentoTipoSql(CODMOV).join(u'\n'));
    CentroCusto->contaAplicar(Tipo.conta);
}

void TFRetiradaCaix::PagamentoIncluir()
{
    if (cxFormaPagto->currentText().isEmpty()) {
        ui::Erro(QStringLiteral("A Forma de Pagto deve ser informada!"));
        FocoDefinir(cxFormaPagto);
        return;
    }
    if (cxValor->vazio()) {
        ui::Erro(QStringLiteral("O Valor de Pagto deve ser informado!"));
        FocoDefinir(cxValor);
        return;
    }
    GradePagamentos->adicionar({cxFormaPagto->currentText(), QVariant::fromValue(cxValor->valor())});
    // With a cost-centre account already started, its value follows the payments total. For
    // example, lines of 30.00 and 70.00 give 100.00.
    if (!CentroCusto->nivel(1)->text().isEmpty()) CentroCusto->Valor->definirValor(pagamentosTotal());
    cxValor->limpar();
    ListaLimpar(cxFormaPagto);
    FocoDefinir(cxValor);
}

void TFRetiradaCaix::PagamentoCancelar()
{
    ListaLimpar(cxFormaPagto);
    cxValor->limpar();
}

void TFRetiradaCaix::CentroCustoRestanteSugerir()
{
    // When the levels are complete, the value suggested is what remains of the payments. For
    // example, payments of 100.00 with 60.00 already split give 40.00; nothing is suggested when
    // the split already reaches the payments.
    CentroCusto->completoDefinir(true);
    const Money lancado = centrosTotal();
    if (lancado < pagamentosTotal()) CentroCusto->Valor->definirValor(pagamentosTotal() - lancado);
}

void TFRetiradaCaix::CentroCustoIncluir()
{
    // Takes the typed value as it stands; BBConfirmaClick is where the split is compared with the
    // payments.
    GradeCentros->adicionar({CentroCusto->conta(), CentroCusto->Descricao->text(), QVariant::fromValue(CentroCusto->Valor->valor())});
    CentroCusto->limpar();
}

void TFRetiradaCaix::CentroCustoExcluido()
{
    CentroCusto->limpar();
    // After a row is deleted, any gap is put back in the value. For example, payments of 100.00
    // with 70.00 left in the grid give 30.00; a zero gap is silent.
    const Money diferenca = pagamentosTotal() - centrosTotal();
    if (!diferenca.isZero()) {
        ui::Erro(QStringLiteral("O valor do Centro de Custo diferente do valor do Titulo!"));
        CentroCusto->Valor->definirValor(diferenca);
        FocoDefinir(CentroCusto->nivel(1));
    }
}

CaixaLancamentoDados TFRetiradaCaix::CaixaLancamentoDadosLer() const
{
    CaixaLancamentoDados d;
    d.empresa = RetiradaCaix.RetiradaEmpresa;
    d.usuario = RetiradaCaix.RetiradaUsuario;
    d.caixa = CaixaNumero;
    d.documento = cxDocumento->text();
    d.codop = CODMOV;
    d.operacao = Tipo.descricao;
    d.historico = cxHistorico->text();
    // Only the exact text "Debito" gives 'D'; anything else, including no choice, gives 'C'.
    d.tipo = cxTipoOperacao->currentText() == u"Debito" ? QStringLiteral("D") : QStringLiteral("C");
    d.usutraMostrar = transferirMostrado_;
    d.usutra = UsuarioTransferencia;
    d.forcodMostrar = fornecedorMostrado_;
    d.forcod = FornecedorCodigo;
    for (int l = 0; l < GradePagamentos->linhas(); ++l)
        d.pagamentos.push_back({GradePagamentos->valor(l, 0).toString(), GradePagamentos->valorLinha(l)});
    for (int l = 0; l < GradeCentros->linhas(); ++l)
        d.centros.push_back({GradeCentros->valor(l, 0).toString(), GradeCentros->valor(l, 1).toString(), GradeCentros->valorLinha(l)});
    return d;
}

void TFRetiradaCaix::BBConfirmaClick()
{
    // CODMOV "0" also covers a type that TipoMovimentoAplicar refused.
    if (Tipo.descricao.isEmpty() || CODMOV == u"0") {
        ui::Erro(QString::fromUtf8("O Tipo de movimentação deve ser informado!"));
        FocoDefinir(cxTipoMov);
        return;
    }
    if (GradePagamentos->linhas() == 0) {
        ui::Erro(QStringLiteral("A Forma de Pagto deve ser informada!"));
        return;
    }
    if (cxHistorico->text().trimmed().isEmpty()) {
        ui::Erro(QString::fromUtf8("Histórico deve ser informado!"));
        FocoDefinir(cxHistorico);
        return;
    }
    if (cxDocumento->text().trimmed().isEmpty()) {
        ui::Erro(QString::fromUtf8("O Nº Documento deve ser informado!"));
        FocoDefinir(cxDocumento);
        return;
    }
    if (CodigoNumero(CODMOV) == 6 && cxTransferir->currentText().isEmpty()) {
        ui::Informar(QString::fromUtf8("O usuario que recebera a movimentação deve ser informado!"));
        FocoDefinir(cxTransferir);
        return;
    }
    // Reset on every confirm, so a type without a transfer sends "0" and not a user resolved on an
    // earlier try.
    UsuarioTransferencia = QStringLiteral("0");
    if (transferirMostrado_) {
        SqlQuery& q = DM1->Abrir(UsuarioCodigoSql(cxTransferir->currentText()));
        if (!q.eof()) UsuarioTransferencia = q.field(QStringLiteral("USUCOD")).asTrimmed();
        q.close();
        // A user the server no longer knows would move the money to no till.
        if (CodigoNumero(UsuarioTransferencia) <= 0) {
            ui::Informar(QString::fromUtf8("O usuario que recebera a movimentação deve ser informado!"));
            FocoDefinir(cxTransferir);
            return;
        }
    }
    if (fornecedorMostrado_) {
        if (cxFornecedor->currentText().isEmpty()) {
            ui::Erro(QStringLiteral("O Fornecedor deve ser informado!"));
            FocoDefinir(cxFornecedor);
            return;
        }
        SqlQuery& q = DM1->Abrir(FornecedorCodigoSql(cxFornecedor->currentText()));
        // A supplier name the server no longer finds is not refused; its code goes as "0".
        FornecedorCodigo = q.eof() ? QStringLiteral("0") : q.field(QStringLiteral("CLIECODIGO")).asTrimmed();
        q.close();
    }
    // The split is checked only when the cost-centre levels are complete. The entry still on the
    // form is added first, then both totals must match to the cent.
    if (CentroCusto->completo()) {
        if (const int n = CentroCusto->primeiroInvalido()) {
            ui::Erro(QString::fromUtf8("Conta %1º Grau invalida!").arg(n));
            FocoDefinir(CentroCusto->nivel(n));
            return;
        }
        CentroCustoIncluir();
        const Money diferenca = pagamentosTotal() - centrosTotal();
        if (!diferenca.isZero()) {
            ui::Erro(QStringLiteral("O valor do Centro de Custo diferente do valor do Titulo!"));
            CentroCusto->Valor->definirValor(diferenca);
            FocoDefinir(CentroCusto->nivel(1));
            return;
        }
    }
    const QString documento = CaixaLancamentoMontarTela();
    // Only a CaixaLancamentoGravar run in this click sets it; AnteriorConcluir leaves it false, so
    // the dialog stays open then.
    fechar_ = false;
    if (Tipo.liberasn != u"S") CaixaLancamentoGravar(documento);
    else LiberacaoSolicitar(documento);
    // Gravado is false again when the operator asked for a new entry (LancamentoNovo ran), so the
    // dialog stays open for the next movement.
    if (Gravado && fechar_) accept();
}

void TFRetiradaCaix::LiberacaoSolicitar(const QString& documento)
{
    // The same record for every request of this company and till user, whatever the document.
    const QString reg = SolicitacaoRegistro();
    if (CODLIB == u"0") {
        // A request of this till user for this same document still awaiting
        // the supervisor (made by a dialog closed before, or before a restart)
        // is refreshed instead of asking a second time. One approved is not
        // taken: its movement may be recorded already.
        SqlQuery& q = DM1->Abrir(LiberacaoAguardandoSql(RetiradaCaix.RetiradaEmpresa, RetiradaCaix.RetiradaUsuario, documento));
        // A LIB of zero or a missing row leaves CODLIB "0", so a new request is filed below.
        if (!q.eof() && q.field(QStringLiteral("LIB")).asInt() > 0) CODLIB = QString::number(q.field(QStringLiteral("LIB")).asInt());
        q.close();
    }
    LiberacaoLoteDados d;
    d.empresa = RetiradaCaix.RetiradaEmpresa;
    d.codlib = CODLIB;
    d.usuario = RetiradaCaix.RetiradaUsuario;
    d.usuarioSessao = Sessao.UsuarioCodigo;
    d.documento = documento;
    d.transferirPara = transferirMostrado_ ? cxTransferir->currentText() : QString();
    d.fornecedor = FornecedorCodigo;
    const QStringList lote = LiberacaoLoteMontar(d);
    // The batch text is kept in the hidden memo, so the Ctrl+Alt+T shortcut can show what was
    // sent.
    MemoLote->setPlainText(lote.join(u'\n'));

    QString che, men;
    // Reads status CHE, request number LIB and message MEN from the batch's first row; an empty
    // LIB keeps the CODLIB already known.
    const auto lerLote = [&] {
        SqlQuery& q = DM1->Abrir(lote);
        if (!q.eof()) {
            che = q.field(QStringLiteral("CHE")).asTrimmed().toUpper();
            const QString lib = q.field(QStringLiteral("LIB")).asTrimmed();
            if (!lib.isEmpty()) CODLIB = lib;
            men = q.field(QStringLiteral("MEN")).asTrimmed();
        }
        q.close();
    };
    if (CODLIB != u"0") {
        // A known request only refreshes its document. The supervisor's
        // refusal ('N', or 'C' cancelled) is the write's verdict, with its
        // words; an accepted status ('S' approved, 'A' awaiting) is kept with
        // the write's token, so a lost answer still tells which.
        Db::Envio envio{{{QStringLiteral("CODLIB"), CODLIB}, {QStringLiteral("DOCUMENTO"), documento}}, documento, {}};
        envio.valor = QStringLiteral("@CHE");
        envio.veredito = Db::Veredito{QStringLiteral("@CHE='N' OR @CHE='C'"), QStringLiteral("@RES")};
        try {
            const Db::Gravacao g = Db::Gravar(reg, QString::fromUtf8("o documento da solicitação de liberação"), envio,
                                              [&] {
                                                  lerLote();
                                                  return QVariant();
                                              },
                                              Db::Leitura{});
            // When the answer was lost or the write had already gone, CHE comes from the value the
            // write kept, not from lerLote.
            if (g.respostaPerdida || g.jaGravada) che = g.valor.toString().trimmed().toUpper();
        } catch (const DbError& e) {
            // Only the supervisor's refusal is handled here: the entry stays frozen and the
            // movement is marked not approved. Every other database error goes up to the caller.
            if (!e.recusada()) throw;
            Entrada->setEnabled(false);
            ui::Erro(e.mensagem());
            LancamentoNaoAprovado();
            return;
        }
    } else {
        // A new request whose outcome is unknown belongs to this till's user,
        // not to the dialog. Its token keeps the status and the number the
        // batch gave it ("A|41"): a lost answer still names this request.
        const QString oQue = QString::fromUtf8("a solicitação de liberação");
        std::optional<QVariant> guardado;
        try {
            // The value kept joins status and number, for example "A|41"; the parse below splits
            // it back.
            const Db::Gravacao g = Escrever(reg, oQue, documento, QStringLiteral("@CHE+'|'+CONVERT(varchar(20),@LIB)"), lerLote);
            if (g.jaGravada || g.respostaPerdida) guardado = g.valor;
        } catch (const DbError& e) {
            // This same request, filed by an earlier opening and found only
            // now: the supervisor is asked about it, under its own number, and
            // the movement goes once it is released; no second request is filed.
            const Db::Anterior* a = Db::AnteriorIgualDe(e);
            // Any other database error goes up unchanged.
            if (!a) throw;
            ui::Informar(Db::MensagemAnterior(a->oQue, a->documento, true));
            guardado = a->valor;
        }
        if (guardado) {
            const QStringList partes = guardado->toString().split(u'|');
            bool ok = partes.size() == 2;
            // For "A|41" this gives status A and request 41. A kept value with no '|' or no
            // number, such as "A|", throws below instead of guessing the request.
            const qint64 lib = ok ? partes.at(1).trimmed().toLongLong(&ok) : 0;
            if (!ok)
                throw DbError(QString::fromUtf8("A solicitação de liberação foi gravada, mas a resposta do servidor se perdeu sem o número "
                                                "dela. Confira as solicitações de liberação antes de lançar de novo."));
            che = partes.at(0).trimmed().toUpper();
            // A number of zero keeps CODLIB as it was.
            if (lib > 0) CODLIB = QString::number(lib);
            // No MEN came with a kept value, so the waiting message is written here.
            if (che == u"A") men = QString::fromUtf8("Este lançamento necessita de liberação, aguardando liberação!");
        }
    }
    // Once a request holds this document, the entry is frozen: what is
    // recorded after the approval is what the supervisor saw.
    if (CODLIB != u"0") Entrada->setEnabled(false);

    // Already approved: the movement is written at once, without opening the waiting dialog.
    if (che == u"S") {
        CaixaLancamentoGravar(documento);
        return;
    }
    // Any status other than S or A, including an empty one when the batch gave no row, counts as
    // not approved.
    if (che != u"A") {
        LancamentoNaoAprovado();
        return;
    }
    if (!men.isEmpty()) ui::Informar(men);
    SolicitLiberacao.SolicitLibUsuario = int(CodigoNumero(RetiradaCaix.RetiradaUsuario));
    SolicitLiberacao.SolicitLibCodigo = int(CodigoNumero(CODLIB));
    SolicitLiberacao.SolicitLibEmpresa = int(CodigoNumero(RetiradaCaix.RetiradaEmpresa));
    // Cleared so a status left from an earlier request cannot be read as this one's answer.
    SolicitLiberacao.SolicitLibStatus.clear();
    {
        TFSolicitLiberacao s(this);
        // The global points at the stack dialog only while it runs, and is cleared before the
        // dialog is destroyed at the end of this block.
        FSolicitLiberacao = &s;
        ui::ModalExecutar(s);
        FSolicitLiberacao = nullptr;
    }
    const QString status = SolicitLiberacao.SolicitLibStatus.trimmed().toUpper();
    // Any status other than N or S leaves the request waiting, with the entry frozen and confirm
    // still enabled to ask again.
    if (status == u"N") LancamentoNaoAprovado();
    else if (status == u"S") CaixaLancamentoGravar(documento);
}

Db::Gravacao TFRetiradaCaix::Escrever(const QString& registro, const QString& oQue, const QString& documento, const QString& valor,
                                      const std::function<void()>& escrever, const QVariantMap* comprovante, QString* token)
{
    try {
        // The whole document is what was sent: an earlier unknown write stands
        // for this one only when it sent this same document; another one is
        // told in its own words and this one goes as a write of its own.
        Db::Envio envio{{{QStringLiteral("DOCUMENTO"), documento}}, QStringLiteral("documento ") + cxDocumento->text().trimmed(), {}};
        envio.valor = valor;
        // With a voucher given, its owed record travels with this write, and the write's token is
        // handed back through `token`.
        if (comprovante) PassosDevidos::Levar(envio, kPassoComprovante, *comprovante, kComprovanteToken, token);
        // The write's callback returns an empty value; the value that identifies the write is the
        // expression in envio.valor.
        return Db::Gravar(registro, oQue, envio,
                          [&] {
                              escrever();
                              return QVariant();
                          },
                          Db::Leitura{});
    } catch (const DbError& e) {
        // What was sent stays on screen while its outcome is unknown.
        if (e.incerto()) Entrada->setEnabled(false);
        throw;
    }
}

void TFRetiradaCaix::LancamentoNaoAprovado()
{
    // The entry is not enabled again here; only LancamentoNovo, which FormShow also calls, does
    // that.
    LBNaoAprovado->setText(QString::fromUtf8("Lancamento não aprovado"));
    LBNaoAprovado->show();
    BBConfirma->setEnabled(false);
}

void TFRetiradaCaix::CaixaLancamentoGravar(const QString& documento)
{
    // The movement's code is the procedure's only answer, a row: the batch
    // captures it (CaixaLancamentoGravarSql) and the write's token keeps it,
    // so a lost answer still names this movement. Its unknown outcome belongs
    // to the till's user.
    const QString reg = LancamentoRegistro(RetiradaCaix.RetiradaEmpresa, RetiradaCaix.RetiradaUsuario);
    // An earlier movement of the till's user whose outcome is unknown: its
    // voucher is kept under its own write's token.
    const std::optional<Db::Pendente> antes = Db::PendenteLer(reg);
    // Read before this write goes, because a write found already done stands for that earlier one
    // and owes that one's voucher.
    const QString tokenAntes = antes ? antes->token : QString();
    QString codigo, token;
    // Its voucher is owed from before it goes: a program stopped right after
    // it offers the voucher at its next start. Not kept, the movement does not go.
    const QVariantMap comprovante = ComprovanteDevidoDados(cxDocumento->text().trimmed());
    Db::Gravacao g;
    try {
        g = Escrever(
            reg, QString::fromUtf8("o lançamento de caixa"), documento, QStringLiteral("@codigo"),
            [&] {
                SqlQuery& q = DM1->Abrir(CaixaLancamentoGravarSql(documento));
                // No row leaves the code empty, which the check below handles as a recorded
                // movement with no code.
                codigo = q.eof() ? QString() : q.field(QStringLiteral("codigo")).asTrimmed();
                q.close();
            },
            &comprovante, &token);
    } catch (const DbError& e) {
        // An earlier write of this same document was found: it is concluded as recorded, and
        // fechar_ stays false.
        if (const Db::Anterior* a = Db::AnteriorIgualDe(e)) {
            ui::ExcecaoMostrar(e);
            AnteriorConcluir(a->valor.toString().trimmed(), tokenAntes);
            return;
        }
        throw;
    }
    // An earlier write of this same movement that stood for this one owes the voucher.
    if (g.jaGravada) token = tokenAntes;
    // When this click's callback did not give the answer, the code comes from the value the write
    // kept ("@codigo").
    if (g.jaGravada || g.respostaPerdida) codigo = g.valor.toString().trimmed();
    Gravado = true;
    // Set before the code checks, so BBConfirmaClick closes the dialog even when no code came.
    fechar_ = true;
    if (codigo.isEmpty() || codigo == u"0") {
        // Written (its batch committed), but its code did not come: nothing
        // to print the voucher by, and nothing is sent again.
        ComprovanteDevidoRemover(token);
        ui::Erro(QString::fromUtf8("O lançamento de caixa foi gravado, mas o código dele não chegou do servidor: "
                                   "o comprovante não será impresso agora."));
        return;
    }
    LancamentoCodigo = codigo;
    const bool imprimir = ui::Confirmar(QString::fromUtf8("Deseja imprimir lançamento?"));
    // Removed after the answer and before printing, as in ComprovanteAnteriorOferecer.
    ComprovanteDevidoRemover(token);
    if (imprimir) ComprovanteImprimir(codigo);
    // A new entry clears Gravado, so BBConfirmaClick keeps the dialog open.
    if (ui::Confirmar(QString::fromUtf8("Deseja incluir um novo lançamento?"))) LancamentoNovo();
}

// The dialog's voucher print uses the same shared routine as the vouchers offered at start.
void TFRetiradaCaix::ComprovanteImprimir(const QString& codigo) { ComprovanteCaixaImprimir(codigo); }

void TFRetiradaCaix::AnteriorConcluir(const QString& codigo, const QString& token)
{
    // That movement is recorded; its voucher was never offered. The dialog
    // keeps what was typed: Confirm again is a movement of its own.
    Gravado = true;
    // With no usable code the owed voucher is dropped, and nothing is offered.
    if (codigo.isEmpty() || codigo == u"0") {
        ComprovanteDevidoRemover(token);
        return;
    }
    LancamentoCodigo = codigo;
    ComprovanteAnteriorOferecer(codigo, token);
}

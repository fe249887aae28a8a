/*
 * Registers one cheque handed over during a settlement batch and then sets its fiscal note in a
 * second write. The caller fills the global CadCheq and opens TFCadCheq. FormShow resets the form
 * and applies the presets, reads switch 227, and first finishes any note still owed by an earlier
 * cheque. While the operator types, the event filter runs the leave handlers that check the bank,
 * the number, the customer and the due date. BBConfirmarClick validates the fields; chequeGravar
 * stores the cheque through SP_CADASTRO_CHEQUES_CAIXA, or adopts one already stored; NotaGravar
 * then sets CODNFE. The state shared between these steps is CadCheq, lancamento_, notaToken_,
 * pronto_ and fechando_.
 */
#include "UCadCheq.h"
#include "platform/db/Escrita.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Pendencia.h"

#include "UFinanceiroTela.h"
#include "core/PassosDevidos.h"
#include "core/Sessao.h"
#include "core/UCadGeral.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "core/UFunctions.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/ValorEdit.h"

#include <QAction>
#include <QCoreApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QVBoxLayout>

// The caller fills this before opening the dialog and reads CadCheqGravou afterwards; done clears
// its batch and customer fields on every close.
CadCheqVariaveis CadCheq;
TFCadCheq* FCadCheq = nullptr;
// While this is empty, ClientePesquisar throws logic_error; a nullopt result means the operator
// picked no customer.
std::function<std::optional<int>(QWidget*)> CadCheqClientePesquisar;

namespace {

// Numbers go into the SQL unquoted; texts go through SqlTexto.
QString n(qint64 v) { return QString::number(v); }

// With numerico set, the validator allows 0 to tamanho digits, so a tamanho of 6 accepts ""
// through "999999" but no sign or spaces. The validator is parented to the edit and is deleted
// with it.
QLineEdit* Campo(QWidget* pai, const char* nome, int tamanho, bool numerico = false)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(QLatin1String(nome));
    e->setMaxLength(tamanho);
    if (numerico)
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(tamanho)), e));
    return e;
}

// Other methods map the combo index to a code, so the order of itens is significant: index 0 is
// the first item.
QComboBox* Lista(QWidget* pai, const char* nome, const QStringList& itens)
{
    auto* c = new QComboBox(pai);
    c->setObjectName(QLatin1String(nome));
    c->addItems(itens);
    return c;
}

// A typed whole number; the fields take digits only, so empty is the one other case.
qint64 Numero(const QLineEdit* e) { return CodigoNumero(e->text().trimmed()); }

// The fiscal note a stored cheque owes, one per cheque write (its token names the cheque).
const QString kPassoNota = QStringLiteral("cheque.nota.devida");
// The key in the step data under which the write's token is kept; ChequeNotasDevidasConcluir reads
// it back and passes it to DesfechoLer.
const QString kNotaToken = QStringLiteral("TOKEN");
// The register key of one owed-note step, so NotaDevidaRemover takes out exactly the step of that
// token.
QString NotaDevidaRegistro(const QString& token) { return Db::Registro(kPassoNota, {token}); }

// The caller reads the write's token from *token afterwards and keeps it as notaToken_ once the
// cheque is stored.
void NotaDevidaLevar(Db::Envio& envio, int empresa, const QString& cheque, std::optional<qint64> nota, QString* token)
{
    // CHEQUE holds the cheque's register key (reg from chequeGravar), not its number; DesfechoLer
    // uses it to find that write's outcome.
    QVariantMap d{{QStringLiteral("EMPCODIGO"), empresa}, {QStringLiteral("CHEQUE"), cheque}};
    // With no note the key is left out rather than stored as null, and ChequeNotasDevidasConcluir
    // tests contains() to tell that case, which writes CODNFE as null.
    if (nota) d.insert(QStringLiteral("NOTA"), *nota);
    PassosDevidos::Levar(envio, kPassoNota, d, kNotaToken, token);
}

void NotaDevidaRemover(const QString& token)
{
    // An empty token means no step was kept for this dialog, for example a cheque adopted with no
    // pending write, so there is nothing to remove.
    if (!token.isEmpty()) PassosDevidos::Remover(kPassoNota, NotaDevidaRegistro(token));
}

// Shown both by ChequeNotasDevidasConcluir and by chequeSemNumero whenever a stored cheque came
// back with a number of 0 or less.
const QString kChequeSemNumero = QString::fromUtf8("O cheque foi gravado, mas o servidor não disse o número dele: a nota fiscal não foi "
                                                   "gravada no cheque.");

// The note set outright on the stored cheque: its row holds what was sent.
void NotaGravar(int empresa, qint64 lancamento, std::optional<qint64> nota)
{
    // Key (EMPCODIGO, LANCCHEQ) and value CODNFE; a nullopt note becomes a null QVariant, which
    // matches the "null" that CadCheqNotaSql writes.
    const Db::Linha linha{QStringLiteral("LANC_CHEQ"),
                          {{QStringLiteral("EMPCODIGO"), empresa}, {QStringLiteral("LANCCHEQ"), lancamento}},
                          {{QStringLiteral("CODNFE"), nota ? QVariant(*nota) : QVariant()}}};
    // The record carries the key fields as well as the sent value, merged into one map.
    QVariantMap enviado = linha.enviado;
    enviado.insert(linha.chave);
    // Keyed by company and cheque number, so every attempt to set the note of the same cheque
    // shares one record. The lambda runs the UPDATE, and ConferirLinhaAcima checks the row against
    // linha.
    Db::Gravar(Db::Registro(QStringLiteral("cheque.nota"), {empresa, lancamento}), QStringLiteral("a nota fiscal do cheque"),
               Db::Envio{enviado, QStringLiteral("cheque %1").arg(lancamento), {}},
               [&] {
                   DM1->Executar(CadCheqNotaSql(empresa, lancamento, nota));
                   // The UPDATE yields nothing to keep, so an empty value is returned.
                   return QVariant();
               },
               Db::ConferirLinhaAcima(linha));
}

} // namespace

// Each owed step of this company ends in one of three ways. An unknown outcome is reported and
// kept. A failed note write, other than one matching an earlier attempt, is reported and kept.
// Every other outcome, whether old, not stored, stored without a number, or note set, is removed.
void ChequeNotasDevidasConcluir(int empresa)
{
    for (const PassosDevidos::Passo& p : PassosDevidos::Listar(kPassoNota)) {
        const QVariantMap& d = p.dados;
        // Steps of other companies are left alone until their own company opens the register.
        if (d.value(QStringLiteral("EMPCODIGO")).toLongLong() != empresa) continue;
        const QString token = d.value(kNotaToken).toString();
        const QString cheque = d.value(QStringLiteral("CHEQUE")).toString();
        // The note's presence is read with contains(), matching how NotaDevidaLevar leaves the key
        // out for no note.
        const std::optional<qint64> nota =
            d.contains(QStringLiteral("NOTA")) ? std::optional<qint64>(d.value(QStringLiteral("NOTA")).toLongLong()) : std::nullopt;
        const PassosDevidos::Desfecho fim = PassosDevidos::DesfechoLer(p, kNotaToken, cheque, QStringLiteral("O cheque"));
        const QString depois = QString::fromUtf8("A nota fiscal do cheque será gravada na próxima abertura do cadastro de cheques "
                                                 "ou da baixa.");
        // The server could not tell, so the step stays and the loop moves to the next one.
        if (fim.estado == PassosDevidos::Desfecho::Desconhecida) {
            ui::Erro(fim.texto(depois));
            continue;
        }
        // After this report neither Gravada branch runs, so the step is removed at the end of the
        // loop.
        if (fim.estado == PassosDevidos::Desfecho::Velha)
            ui::Erro(fim.texto(QString::fromUtf8("A nota fiscal dele não foi gravada: confira o cheque na baixa.")));
        // fim.valor is the value the cheque's write kept: the LANCCHEQ returned by the procedure.
        const qint64 lancamento = fim.valor.toLongLong();
        // Stored without a usable number leaves no row to set the note on; the operator is told
        // and the step is dropped.
        if (fim.estado == PassosDevidos::Desfecho::Gravada && lancamento <= 0) ui::Erro(kChequeSemNumero);
        if (fim.estado == PassosDevidos::Desfecho::Gravada && lancamento > 0) {
            try {
                NotaGravar(empresa, lancamento, nota);
            } catch (const DbError& e) {
                // The same note found set by an earlier attempt: nothing is
                // owed. Not set now: it stays owed for the next opening.
                if (!Db::AnteriorIgualDe(e)) {
                    // Any other DbError keeps the step, because the continue skips the removal; an
                    // exception that is not a DbError leaves the loop altogether.
                    ui::Erro(e.mensagem().trimmed() + u'\n' + depois);
                    continue;
                }
            }
        }
        // Reached for every outcome except an unknown one and a note write that failed.
        NotaDevidaRemover(token);
    }
}

// Display order of CBSituacao; index i pairs with code i of CadCheqSituacaoCodigo, so index 2
// "Depositado" is "DP".
const QStringList& CadCheqSituacoes()
{
    static const QStringList s{QStringLiteral("Caixa"),      QStringLiteral("Custodiados"), QStringLiteral("Depositado"),
                               QStringLiteral("Descontado"), QStringLiteral("Devolvido"),   QStringLiteral("Repassado")};
    return s;
}

QString CadCheqSituacaoCodigo(int indice)
{
    static const QStringList codigos{QStringLiteral("A"),  QStringLiteral("CT"), QStringLiteral("DP"),
                                     QStringLiteral("DC"), QStringLiteral("DV"), QStringLiteral("TF")};
    // An index out of range, such as -1 or 6, falls back to "A", the code of "Caixa".
    return codigos.value(indice, QStringLiteral("A"));
}

QString CadCheqTipoPorVencimento(const QDate& vencimento, const QDate& hoje)
{
    // Exact equality: a due date of yesterday or of tomorrow both give "P". VencimentoSair maps
    // "A" to CBTipo index 0.
    return vencimento == hoje ? QStringLiteral("A") : QStringLiteral("P");
}

QString CadCheqBancoSql(qint64 banco) { return QStringLiteral("Select BANCO from BANCO WHERE BANCO=") + n(banco); }

// Searches the whole company, in any batch. NumeroSair only warns on a hit; agency and account are
// quoted through SqlTexto.
QString CadCheqDuplicadoSql(qint64 empresa, qint64 banco, const QString& agencia, const QString& conta, qint64 numero)
{
    return QStringLiteral("Select LANCCHEQ From LANC_CHEQ Where EMPCODIGO=") + n(empresa) + QStringLiteral(" and LANCHEQBANCO=")
           + n(banco) + QStringLiteral(" and LANCHEQAGENCIA=") + SqlTexto(agencia) + QStringLiteral(" and LANCHEQCONTA=")
           + SqlTexto(conta) + QStringLiteral(" and LANCHEQNUMCHEQ=") + n(numero);
}

namespace {
// Unlike CadCheqDuplicadoSql, this also restricts RECEBCHEQ to the batch. Its six fields are the
// same as those in chequeGravar's register key.
QString ChequeOnde(qint64 empresa, qint64 baixa, qint64 banco, const QString& agencia, const QString& conta, qint64 numero)
{
    return QStringLiteral(" FROM LANC_CHEQ WHERE EMPCODIGO=") + n(empresa) + QStringLiteral(" and RECEBCHEQ=") + n(baixa)
        + QStringLiteral(" and LANCHEQBANCO=") + n(banco) + QStringLiteral(" and LANCHEQAGENCIA=") + SqlTexto(agencia)
        + QStringLiteral(" and LANCHEQCONTA=") + SqlTexto(conta) + QStringLiteral(" and LANCHEQNUMCHEQ=") + n(numero);
}
}

QString CadCheqExistenteSql(qint64 empresa, qint64 baixa, qint64 banco, const QString& agencia, const QString& conta, qint64 numero)
{
    // Reads at most one row; chequeGravar reads the number through the COD alias, and the stored
    // value to compare with the typed one.
    return QStringLiteral("SELECT TOP 1 LANCCHEQ COD,LANCHEQVALOR") + ChequeOnde(empresa, baixa, banco, agencia, conta, numero);
}

QString CadCheqClienteSql(qint64 cliente) { return QStringLiteral("Select CLIENOME From CLIENTE Where CLIECODIGO=") + n(cliente); }

QString CadCheqVendaSql(qint64 pedido, qint64 empresa)
{
    // The sale must belong to the same company; its VENDEDOR may be null.
    return QStringLiteral("Select VENDEDOR from SAIDA Where PEDIDO=") + n(pedido) + QStringLiteral(" and EMPCODIGO=") + n(empresa);
}

// A nullopt note clears any earlier one. For company 3, cheque 120 and note 45: UPDATE LANC_CHEQ
// SET CODNFE=45 WHERE EMPCODIGO=3 and LANCCHEQ=120.
QString CadCheqNotaSql(qint64 empresa, qint64 lancamento, std::optional<qint64> nota)
{
    return QStringLiteral("UPDATE LANC_CHEQ SET CODNFE=") + (nota ? n(*nota) : QStringLiteral("null")) + QStringLiteral(" WHERE EMPCODIGO=")
           + n(empresa) + QStringLiteral(" and LANCCHEQ=") + n(lancamento);
}

// Builds the widgets, layout, tab order, the procedure's parameters and the connections; no data
// is read here, because FormShow runs through ui::Abertura.
TFCadCheq::TFCadCheq(QWidget* parent)
    : QDialog(parent), ADOSPCadCheq(&DM1->ADOCExecut, QStringLiteral("SP_CADASTRO_CHEQUES_CAIXA"))
{
    setObjectName(QStringLiteral("FCadCheq"));
    setWindowTitle(QStringLiteral("Cadastro de Cheque"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    // A set-up read refused keeps the form open with nothing to confirm until it is opened again.
    ui::Abertura::instalar(this, [this] { FormShow(); }, {QStringLiteral("BBConfirmar")});

    // Bank, comp, number, customer, sale and note fields take digits only, so Numero can parse
    // them. Agency, account and series take any text and are sent quoted.
    EditBanco = Campo(this, "EditBanco", 6, true);
    EditComp = Campo(this, "EditComp", 2, true);
    EditAgencia = Campo(this, "EditAgencia", 11);
    EditConta = Campo(this, "EditConta", 11);
    EditNumero = Campo(this, "EditNumero", 11, true);
    EditSerie = Campo(this, "EditSerie", 11);
    EditValor = new ValorEdit(this);
    EditValor->setObjectName(QStringLiteral("EditValor"));
    EditVencimento = Campo(this, "EditVencimento", 10);
    // An incomplete date fails the dd/MM/yyyy parse in Vencimento and counts as no date.
    EditVencimento->setInputMask(QStringLiteral("99/99/9999;_"));
    EditCliente = Campo(this, "EditCliente", 9, true);
    AcaoPesqCliente = EditCliente->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    AcaoPesqCliente->setObjectName(QStringLiteral("AcaoPesqCliente"));
    EditNome = Campo(this, "EditNome", 40);
    EditEmitente = Campo(this, "EditEmitente", 40);
    // chequeGravar maps index 0 to "A" and index 1 to "P"; VencimentoSair and TipoEscolher rely on
    // index 0 being the cash item.
    CBTipo = Lista(this, "CBTipo", {QStringLiteral("A vista"), QStringLiteral("Pre datado")});
    // Index 0 is sent as "P" (own cheque) and index 1 as "T"; only index 0 copies the customer's
    // name into the issuer.
    CBCheque = Lista(this, "CBCheque", {QStringLiteral("Proprio"), QStringLiteral("Terceiro")});
    CBSituacao = Lista(this, "CBSituacao", CadCheqSituacoes());
    EditPedido = Campo(this, "EditPedido", 9, true);
    // Index 0 ("Sim") sends EXCLUIDO "N" and index 1 sends "S".
    CBNotaFiscal = Lista(this, "CBNotaFiscal", {QStringLiteral("Sim"), QString::fromUtf8("Não")});
    EditNotaFiscal = Campo(this, "EditNotaFiscal", 9, true);
    MemoObs = new QPlainTextEdit(this);
    MemoObs->setObjectName(QStringLiteral("MemoObs"));
    // Shown only when Nominal is on and a third-party cheque is chosen; FormShow hides it at each
    // opening.
    LBNominal = new QLabel(QStringLiteral("Favor preencher nominal para o cliente e pedir para assinar na parte de traz do Cheque"), this);
    LBNominal->setObjectName(QStringLiteral("LBNominal"));
    LBNominal->setWordWrap(true);
    LBNominal->setStyleSheet(QStringLiteral("QLabel { color: red; font-weight: bold; }"));
    BBConfirmar = financeiro::Botao(this, "BBConfirmar", QStringLiteral("Confirmar"));
    BBCancelar = financeiro::Botao(this, "BBCancelar", QStringLiteral("Cancelar"));

    auto* g = new QGridLayout;
    int linha = 0;
    // Wraps the field in a labelled panel on the current row; linha is captured by reference, so
    // each ++linha moves later calls down one row.
    auto par = [&](const QString& legenda, QWidget* campo, int coluna, int largura = 1) {
        g->addWidget(financeiro::Painel(this, legenda, campo), linha, coluna, 1, largura);
    };
    par(QStringLiteral("Banco"), EditBanco, 0);
    par(QStringLiteral("Comp"), EditComp, 1);
    par(QStringLiteral("Agencia"), EditAgencia, 2);
    par(QStringLiteral("Conta"), EditConta, 3);
    ++linha;
    par(QString::fromUtf8("Nº Cheque"), EditNumero, 0);
    par(QStringLiteral("Serie"), EditSerie, 1);
    par(QStringLiteral("Valor"), EditValor, 2);
    par(QStringLiteral("Vencimento"), EditVencimento, 3);
    ++linha;
    par(QString::fromUtf8("Código do Cliente"), EditCliente, 0);
    par(QStringLiteral("Nome"), EditNome, 1, 3);
    ++linha;
    par(QStringLiteral("Tipo"), CBTipo, 0);
    par(QStringLiteral("Cheque"), CBCheque, 1);
    par(QString::fromUtf8("Situação"), CBSituacao, 2);
    ++linha;
    par(QStringLiteral("Emitente"), EditEmitente, 0, 4);
    ++linha;
    par(QString::fromUtf8("Código da Venda"), EditPedido, 0);
    par(QStringLiteral("Nota Fiscal"), CBNotaFiscal, 1);
    par(QStringLiteral("Nota Fiscal"), EditNotaFiscal, 2);
    auto* obs = new QGroupBox(QString::fromUtf8("Observação"), this);
    (new QVBoxLayout(obs))->addWidget(MemoObs);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BBConfirmar);
    botoes->addWidget(BBCancelar);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(g);
    raiz->addWidget(LBNominal);
    raiz->addWidget(obs);
    raiz->addLayout(botoes);
    setFixedSize(620, 480);

    // Both the tab chain and the set of widgets the event filter watches; the destructor takes the
    // filter off the same list.
    ordem_ = {EditBanco, EditComp, EditAgencia, EditConta, EditNumero, EditSerie, EditValor, EditVencimento, EditCliente, CBTipo,
              CBCheque, CBSituacao, EditNome, EditEmitente, EditPedido, CBNotaFiscal, EditNotaFiscal, MemoObs};
    // Chaining each consecutive pair gives the whole tab order, from the bank field to the
    // observation box.
    for (int i = 1; i < ordem_.size(); ++i) setTabOrder(ordem_[i - 1], ordem_[i]);
    for (QWidget* w : ordem_) w->installEventFilter(this);

    // LANCCHEQ, RES and CHE are in-out: LANCCHEQ returns the new cheque's number, and the veredito
    // chequeGravar builds treats CHE 'N' as a refusal worded by RES.
    ADOSPCadCheq.retorno()
        .entradaSaida(QStringLiteral("LANCCHEQ"), ParamTipo::Integer)
        .entrada(QStringLiteral("EMPCODIGO"), ParamTipo::Decimal, 4)
        .entrada(QStringLiteral("USUCOD"), ParamTipo::Decimal, 3)
        .entrada(QStringLiteral("LANCHEQSITUAC"), ParamTipo::VarChar, 2)
        .entrada(QStringLiteral("LANCHEQTIPCHEQ"), ParamTipo::VarChar, 1)
        .entrada(QStringLiteral("LANCHEQPROPTERC"), ParamTipo::VarChar, 1)
        .entrada(QStringLiteral("LANCHEQBANCO"), ParamTipo::Decimal, 5)
        .entrada(QStringLiteral("LANCHEQCOMP"), ParamTipo::Decimal, 3)
        .entrada(QStringLiteral("LANCHEQAGENCIA"), ParamTipo::VarChar, 11)
        .entrada(QStringLiteral("LANCHEQCONTA"), ParamTipo::VarChar, 11)
        .entrada(QStringLiteral("LANCHEQNUMCHEQ"), ParamTipo::Decimal, 11)
        .entrada(QStringLiteral("LANCHEQSERIE"), ParamTipo::VarChar, 11)
        .entrada(QStringLiteral("LANCHEQVALOR"), ParamTipo::Decimal, 11, 2)
        .entrada(QStringLiteral("LANCHEQNOMECHEQ"), ParamTipo::VarChar, 40)
        .entrada(QStringLiteral("LANCHEQVENC"), ParamTipo::VarChar, 10)
        .entrada(QStringLiteral("LANCHEQOBS"), ParamTipo::VarChar, 5000)
        .entrada(QStringLiteral("CLIECODIGO"), ParamTipo::Integer)
        .entrada(QStringLiteral("LANCHEQNOMENOCLIE"), ParamTipo::VarChar, 40)
        .entrada(QStringLiteral("EXCLUIDO"), ParamTipo::VarChar, 1)
        .entrada(QStringLiteral("PEDIDO"), ParamTipo::Integer)
        .entrada(QStringLiteral("VENDEDOR"), ParamTipo::Decimal, 4)
        .entrada(QStringLiteral("INCLUIR"), ParamTipo::VarChar, 1)
        .entrada(QStringLiteral("RECEBCHEQ"), ParamTipo::Integer)
        .entrada(QStringLiteral("CAIREC"), ParamTipo::Integer)
        .entrada(QStringLiteral("FORPAG"), ParamTipo::Integer)
        .entradaSaida(QStringLiteral("RES"), ParamTipo::VarChar, 500)
        .entradaSaida(QStringLiteral("CHE"), ParamTipo::VarChar, 1);

    // Cancel rejects directly, which still passes through done and its clearing of CadCheq.
    connect(BBConfirmar, &QPushButton::clicked, this, ui::guardado([this] { BBConfirmarClick(); }));
    connect(BBCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(AcaoPesqCliente, &QAction::triggered, this, ui::guardado([this] { ClientePesquisar(); }));
    connect(CBCheque, &QComboBox::activated, this, ui::guardado([this] { ChequeEscolher(); }));
    connect(CBTipo, &QComboBox::activated, this, ui::guardado([this] { TipoEscolher(); }));
}

// fechando_ is set first so that any filter call during teardown passes straight to QDialog.
TFCadCheq::~TFCadCheq()
{
    fechando_ = true;
    for (QWidget* w : ordem_) w->removeEventFilter(this);
}

void TFCadCheq::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // done sets fechando_; without clearing it here, a dialog shown again would ignore every key
    // and focus change.
    fechando_ = false;
}

void TFCadCheq::FormShow()
{
    // Nothing is stored until the customer and switch 227 are read.
    pronto_ = false;
    BBConfirmar->setEnabled(false);
    // Cleared at each opening, so the caller sees only what this opening stored.
    CadCheq.CadCheqGravou = false;
    CBNotaFiscal->setCurrentIndex(0);
    CBSituacao->setCurrentIndex(0);
    CBTipo->setCurrentIndex(0);
    CBCheque->setCurrentIndex(0);
    LBNominal->hide();
    // Editable by default; a preset customer locks these fields again below.
    for (QLineEdit* e : {EditCliente, EditNome}) e->setReadOnly(false);
    AcaoPesqCliente->setEnabled(true);

    if (!CadCheq.CadCheqCliente.trimmed().isEmpty()) {
        EditCliente->setText(CadCheq.CadCheqCliente.trimmed());
        // Reads the customer's name and copies it to the issuer for an own cheque; the caller's
        // name then overwrites EditNome, but not the issuer.
        ClienteSair();
        EditCliente->setReadOnly(true);
        EditNome->setReadOnly(true);
        AcaoPesqCliente->setEnabled(false);
        EditNome->setText(CadCheq.CadCheqClienteNome);
    }
    MemoObs->clear();
    EditNumero->clear();
    // "0" means no sale and is shown empty, so Confirm skips the sale lookup.
    EditPedido->setText(CadCheq.CadCheqPedido.trimmed() == u"0" ? QString() : CadCheq.CadCheqPedido.trimmed());
    FocoDefinir(EditBanco);
    if (CadCheq.CadCheqValorInformado) EditValor->definirValor(CadCheq.CadCheqValor);
    // True only when switch 227 reads "S" after trimming, in any case.
    Nominal = ParamSistemLer(CadCheq.CadCheqEmpresa, 227).trimmed().toUpper() == u"S";
    // A fiscal note an earlier cheque of the company still owes is set first.
    ChequeNotasDevidasConcluir(CadCheq.CadCheqEmpresa);
    pronto_ = true;
    // If any read above throws, Confirm stays disabled and pronto_ stays false until the next
    // opening.
    BBConfirmar->setEnabled(true);
}

bool TFCadCheq::eventFilter(QObject* o, QEvent* e)
{
    // Closing or not ready: keys and focus changes pass through untouched, so no leave handler
    // queries the database.
    if (fechando_ || !pronto_) return QDialog::eventFilter(o, e);
    // The observation box is left out, so Enter still starts a new line there.
    if (e->type() == QEvent::KeyPress && o != MemoObs) {
        const int tecla = static_cast<QKeyEvent*>(e)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            // A Tab runs the field's leave handlers as the operator's own move would.
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QCoreApplication::sendEvent(o, &tab);
            return true;
        }
    }
    // Only a real leave of a visible dialog runs a handler, each through ui::Protegido.
    if (e->type() == QEvent::FocusOut && ui::CampoDeixado(e) && isVisible()) {
        if (o == EditBanco) ui::Protegido([this] { BancoSair(); });
        else if (o == EditNumero) ui::Protegido([this] { NumeroSair(); });
        else if (o == EditCliente && !EditCliente->isReadOnly()) ui::Protegido([this] { ClienteSair(); });
        else if (o == EditNome) ui::Protegido([this] { NomeSair(); });
        else if (o == EditVencimento) ui::Protegido([this] { VencimentoSair(); });
    }
    return QDialog::eventFilter(o, e);
}

void TFCadCheq::BancoSair()
{
    // An empty bank is not checked here; Confirm refuses it later.
    if (EditBanco->text().trimmed().isEmpty()) return;
    const qint64 banco = Numero(EditBanco);
    SqlQuery& q = DM1->Abrir(CadCheqBancoSql(banco));
    const bool existe = !q.eof();
    // The query is closed before the confirmation or the general register dialog runs.
    q.close();
    if (existe) return;
    if (!ui::Confirmar(QString::fromUtf8("Banco Não Cadastrado. Deseja Cadastrá-lo agora?"))) {
        FocoDefinir(EditBanco);
        return;
    }
    // Resets the general register's state, then presets the table and the code so it opens on the
    // typed bank.
    CadGeralReiniciar();
    CadGeral.CadGeralTabela = QStringLiteral("BANC");
    CadGeral.CadGeralCodigo = int(banco);
    {
        TFCadGeral d(this);
        // FCadGeral points at the stack dialog only while it runs and is reset to null before the
        // dialog is destroyed.
        FCadGeral = &d;
        ui::ModalExecutar(d);
        FCadGeral = nullptr;
    }
    // Only the bank asked for, saved by this opening, lets the cheque go on.
    FocoDefinir(CadGeral.CadGeralGravado && CadGeral.CadGeralCodigo == banco ? EditComp : EditBanco);
}

void TFCadCheq::NumeroSair()
{
    if (EditNumero->text().trimmed().isEmpty()) return;
    // Uses the bank, agency and account as currently typed, so a cheque number typed before them
    // is checked against incomplete data.
    SqlQuery& q = DM1->Abrir(
        CadCheqDuplicadoSql(CadCheq.CadCheqEmpresa, Numero(EditBanco), EditAgencia->text(), EditConta->text(), Numero(EditNumero)));
    const bool existe = !q.eof();
    q.close();
    // Only a warning: the same cheque may come back (a returned cheque paid again).
    if (existe) ui::Informar(QString::fromUtf8("Este Cheque está cadastrado!"));
}

void TFCadCheq::emitenteCopiar()
{
    // An own cheque takes the customer's name as issuer; a third-party cheque is cleared for the
    // operator to type.
    if (CBCheque->currentIndex() == 0) EditEmitente->setText(EditNome->text());
    else EditEmitente->clear();
}

void TFCadCheq::ClienteSair()
{
    if (EditCliente->text().trimmed().isEmpty()) return;
    SqlQuery& q = DM1->Abrir(CadCheqClienteSql(Numero(EditCliente)));
    const bool achou = !q.eof();
    // A customer not found empties the name, so Confirm refuses until a valid code is read.
    EditNome->setText(achou ? q.field(QStringLiteral("CLIENOME")).asTrimmed() : QString());
    q.close();
    if (achou) {
        emitenteCopiar();
        return;
    }
    ui::Informar(QString::fromUtf8("Cliente Não Cadastrado!"));
    FocoDefinir(EditCliente);
}

void TFCadCheq::ClientePesquisar()
{
    // A preset customer cannot be changed by searching.
    if (EditCliente->isReadOnly()) return;
    if (!CadCheqClientePesquisar) throw std::logic_error("A pesquisa de clientes não foi ligada ao cadastro de cheques.");
    const std::optional<int> codigo = CadCheqClientePesquisar(this);
    if (!codigo) return;
    // Only the code is set here; the name comes from ClienteSair when the field is left.
    EditCliente->setText(QString::number(*codigo));
    FocoDefinir(EditCliente);
}

void TFCadCheq::NomeSair() { emitenteCopiar(); }

// Unlike emitenteCopiar, choosing a third-party cheque keeps whatever issuer is typed; the warning
// label changes only when Nominal is on.
void TFCadCheq::ChequeEscolher()
{
    const bool proprio = CBCheque->currentIndex() == 0;
    if (proprio) EditEmitente->setText(EditNome->text());
    if (Nominal) LBNominal->setVisible(!proprio);
}

std::optional<QDate> TFCadCheq::Vencimento() const
{
    // Strict format: an impossible day such as 31/02, or a partly filled mask, gives an invalid
    // date.
    const QDate d = QDate::fromString(EditVencimento->text(), QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid()) return std::nullopt;
    return d;
}

void TFCadCheq::VencimentoSair()
{
    const std::optional<QDate> d = Vencimento();
    if (!d) return;
    // A date of today selects index 0 ("A vista"); any other date selects index 1.
    CBTipo->setCurrentIndex(CadCheqTipoPorVencimento(*d, QDate::currentDate()) == u"A" ? 0 : 1);
}

void TFCadCheq::TipoEscolher()
{
    // Choosing "A vista" sets the due date to today; choosing pre-dated leaves the date as typed.
    if (CBTipo->currentIndex() == 0) EditVencimento->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
}

// Checks the fields in a fixed order, and the first one that fails is reported and focused. It
// then reads the sale, stores the cheque unless already stored, sets the note, removes the owed
// step and accepts.
void TFCadCheq::BBConfirmarClick()
{
    if (!pronto_) return;
    auto recusar = [](const QString& texto, QWidget* campo) {
        ui::Erro(texto);
        FocoDefinir(campo);
    };
    auto vazio = [](const QLineEdit* e) { return e->text().trimmed().isEmpty(); };
    if (vazio(EditNome)) return recusar(QStringLiteral("O Nome do Cliente deve ser informado!"), EditNome);
    if (vazio(EditEmitente)) return recusar(QStringLiteral("O emitente deve ser informado!"), EditEmitente);
    if (vazio(EditComp)) return recusar(QString::fromUtf8("A Compessação deve ser informada!"), EditComp);
    if (vazio(EditBanco)) return recusar(QStringLiteral("O Banco deve ser informada!"), EditBanco);
    if (vazio(EditAgencia)) return recusar(QStringLiteral("A Agencia deve ser informada!"), EditAgencia);
    if (vazio(EditConta)) return recusar(QStringLiteral("A Conta deve ser informada!"), EditConta);
    if (vazio(EditNumero)) return recusar(QString::fromUtf8("O Número do Cheque deve ser informada!"), EditNumero);
    if (EditValor->vazio()) return recusar(QStringLiteral("O Valor do Cheque deve ser informada!"), EditValor);
    const Money valor = EditValor->valor();
    // A value that rounds to zero is refused before the sign check.
    if (valor.isZero()) return recusar(QString::fromUtf8("O Valor do Cheque não pode ser igual a 0 (Zero)!"), EditValor);
    // A negative cheque would take money off the batch's cheque payments.
    if (valor < Money()) return recusar(QString::fromUtf8("O Valor do Cheque não pode ser negativo!"), EditValor);
    const std::optional<QDate> vencimento = Vencimento();
    if (!vencimento) return recusar(QStringLiteral("O Vencimento do Cheque deve ser informada!"), EditVencimento);

    const int empresa = CadCheq.CadCheqEmpresa;
    qint64 pedido = 0;
    // Starts at 0 for no sale; a sale found with a null VENDEDOR sends null instead.
    QVariant vendedor = 0;
    if (!vazio(EditPedido)) {
        pedido = Numero(EditPedido);
        SqlQuery& q = DM1->Abrir(CadCheqVendaSql(pedido, empresa));
        const bool achou = !q.eof();
        if (achou) {
            const Field v = q.field(QStringLiteral("VENDEDOR"));
            vendedor = v.isNull() ? QVariant() : QVariant(v.asInt());
        }
        q.close();
        // The query is closed before the refusal, and the sale field is focused.
        if (!achou) return recusar(QString::fromUtf8("Pedido não cadastrado!"), EditPedido);
    }

    std::optional<qint64> nota;
    // An empty note field gives nullopt, which writes CODNFE as null.
    if (!vazio(EditNotaFiscal)) nota = Numero(EditNotaFiscal);
    // A cheque stored by an earlier confirm whose fiscal note failed is not stored again.
    if (lancamento_ == 0) chequeGravar(empresa, valor, *vencimento, pedido, vendedor, nota);
    // Still 0 means chequeGravar refused, or was told and closed the dialog through
    // chequeSemNumero.
    if (lancamento_ == 0) return;
    // A throw here skips the removal and the accept. The dialog stays with lancamento_ set, so the
    // next Confirm only retries the note, and the owed step remains.
    NotaGravar(empresa, lancamento_, nota);
    // The note is now set, so the step kept before the cheque's write is taken out.
    NotaDevidaRemover(notaToken_);
    accept();
}

// Fills every parameter, builds the register key and the sent map, then looks for an earlier copy
// in order: a recorded write with the same values, an earlier-equal error, and a row already in
// the batch. Only when none of these is found does it run the procedure. The result lands in
// lancamento_.
void TFCadCheq::chequeGravar(int empresa, const Money& valor, const QDate& vencimento, qint64 pedido, const QVariant& vendedor,
                             std::optional<qint64> nota)
{
    StoredProc& sp = ADOSPCadCheq;
    // Null going in; the procedure returns the new number in it.
    sp.set(QStringLiteral("LANCCHEQ"), QVariant());
    sp.set(QStringLiteral("EMPCODIGO"), empresa);
    sp.set(QStringLiteral("USUCOD"), Sessao.UsuarioCodigo);
    sp.set(QStringLiteral("LANCHEQSITUAC"), CadCheqSituacaoCodigo(CBSituacao->currentIndex()));
    sp.set(QStringLiteral("LANCHEQTIPCHEQ"), CBTipo->currentIndex() == 0 ? QStringLiteral("A") : QStringLiteral("P"));
    sp.set(QStringLiteral("LANCHEQPROPTERC"), CBCheque->currentIndex() == 0 ? QStringLiteral("P") : QStringLiteral("T"));
    sp.set(QStringLiteral("LANCHEQBANCO"), Numero(EditBanco));
    sp.set(QStringLiteral("LANCHEQCOMP"), Numero(EditComp));
    sp.set(QStringLiteral("LANCHEQAGENCIA"), EditAgencia->text());
    sp.set(QStringLiteral("LANCHEQCONTA"), EditConta->text());
    sp.set(QStringLiteral("LANCHEQNUMCHEQ"), Numero(EditNumero));
    sp.set(QStringLiteral("LANCHEQSERIE"), EditSerie->text());
    sp.set(QStringLiteral("LANCHEQVALOR"), QVariant::fromValue(valor));
    sp.set(QStringLiteral("LANCHEQNOMECHEQ"), EditEmitente->text());
    sp.set(QStringLiteral("LANCHEQVENC"), DataCompactaFormatar(vencimento));
    sp.set(QStringLiteral("LANCHEQOBS"), MemoObs->toPlainText());
    sp.set(QStringLiteral("CLIECODIGO"), Numero(EditCliente));
    sp.set(QStringLiteral("LANCHEQNOMENOCLIE"), EditNome->text());
    sp.set(QStringLiteral("EXCLUIDO"), CBNotaFiscal->currentIndex() == 0 ? QStringLiteral("N") : QStringLiteral("S"));
    sp.set(QStringLiteral("PEDIDO"), pedido);
    sp.set(QStringLiteral("VENDEDOR"), vendedor);
    sp.set(QStringLiteral("INCLUIR"), QStringLiteral("S"));
    sp.set(QStringLiteral("RECEBCHEQ"), CodigoNumero(CadCheq.CadCheqBaixa.trimmed()));
    sp.set(QStringLiteral("CAIREC"), CadCheq.CadCheqCaixa);
    sp.set(QStringLiteral("FORPAG"), kCadCheqFormaCadastro);
    // Cleared before each call, so a refusal's text comes from this run.
    sp.set(QStringLiteral("RES"), QString());
    // The cheque of this batch with these bank, agency, account and number is
    // the mark the register leaves, and the record an unknown outcome belongs
    // to: a lost answer is read back (now, or by any dialog that stores the
    // same cheque later), never stored twice.
    const qint64 baixa = CodigoNumero(CadCheq.CadCheqBaixa.trimmed());
    const qint64 banco = Numero(EditBanco), numero = Numero(EditNumero);
    const QString agencia = EditAgencia->text(), conta = EditConta->text();
    // The same six fields ChequeOnde filters on, so the record and the batch lookup name the same
    // cheque.
    const QString reg = Db::Registro(QStringLiteral("cheque"), {empresa, baixa, banco, agencia, conta, numero});
    // Everything the register stores of the cheque: only the same cheque typed
    // again is the earlier one found on the server.
    QVariantMap enviado;
    // The key fields are already in reg; USUCOD, INCLUIR and FORPAG are not in this map.
    for (const char* nome : {"LANCHEQSITUAC", "LANCHEQTIPCHEQ", "LANCHEQPROPTERC", "LANCHEQCOMP", "LANCHEQSERIE",
                             "LANCHEQNOMECHEQ", "LANCHEQVENC", "LANCHEQOBS", "CLIECODIGO", "LANCHEQNOMENOCLIE",
                             "EXCLUIDO", "PEDIDO", "VENDEDOR", "CAIREC"})
        enviado.insert(QLatin1String(nome), sp.get(QLatin1String(nome)).value());
    // The value goes in its SQL form from Money, not as the parameter's QVariant.
    enviado.insert(QStringLiteral("LANCHEQVALOR"), valor.toSql());
    qint64 lido = 0;
    // An earlier write of this cheque found stored owes its note under its own token.
    const std::optional<Db::Pendente> pendente = Db::PendenteLer(reg);
    // Read before JaGravada, so an earlier write found now brings its own token, and a later
    // success removes that step.
    const QString tokenAntes = pendente ? pendente->token : QString();
    try {
        // A recorded earlier write supplies its number, and nothing is stored again.
        if (const auto antes = Db::JaGravada(reg, enviado)) {
            lido = antes->valor.toLongLong();
            notaToken_ = tokenAntes;
        }
    } catch (const DbError& e) {
        const Db::Anterior* a = Db::AnteriorIgualDe(e);
        // Any other DbError propagates out of Confirm.
        if (!a) throw;
        // This same cheque (its batch, bank, account and number), stored by
        // an earlier opening and found only now: a batch holds a cheque once,
        // so it is this one. Nothing is stored again; what its Confirm owed
        // follows for it, once: the fiscal note set on it, the settlement told.
        ui::Informar(Db::MensagemAnterior(a->oQue, a->documento, true));
        lido = a->valor.toLongLong();
        notaToken_ = tokenAntes;
        // An earlier write found, but without a number: told, and the dialog closes.
        if (lido <= 0) {
            chequeSemNumero();
            return;
        }
    }
    // Only for a batch (baixa above 0) with nothing found by the record. A cheque stored at 150,00
    // and typed as 150,00 is adopted; typed as 160,00 it is refused with focus on the value.
    if (lido <= 0 && baixa > 0) {
        // A cheque the batch already holds (stored by a dialog closed before) is not stored again.
        SqlQuery& q = DM1->Abrir(CadCheqExistenteSql(empresa, baixa, banco, agencia, conta, numero));
        lido = q.eof() ? 0 : q.field(QStringLiteral("COD")).asInt();
        const Money guardado = q.eof() ? Money() : q.field(QStringLiteral("LANCHEQVALOR")).asMoney();
        q.close();
        if (lido > 0 && guardado != valor) {
            // Taken as it stands, the batch would count the stored value while
            // the operator believes the typed one: refused, the dialog stays.
            ui::Informar(QString::fromUtf8("Este cheque já está cadastrado nesta baixa com o valor R$ %1: ele não foi cadastrado de novo "
                                           "nem alterado para R$ %2.\nPara mudar o valor, exclua o cheque da baixa e cadastre-o de novo.")
                             .arg(guardado.toBr(2), valor.toBr(2)));
            FocoDefinir(EditValor);
            return;
        }
        // An equal value is adopted; Confirm still sets its note.
        if (lido > 0) ui::Informar(QString::fromUtf8("Este cheque já está cadastrado nesta baixa: ele não foi cadastrado de novo."));
    }
    if (lido <= 0) {
        // The register refuses with @CHE 'N' (its words in @RES) and numbers
        // the cheque in @LANCCHEQ, kept with the write's token: a lost answer
        // names this cheque, never another one of its key.
        Db::Envio envio{enviado, QStringLiteral("cheque %1").arg(numero), {}};
        // The write's kept value is the procedure's @LANCCHEQ output.
        envio.valor = QStringLiteral("@LANCCHEQ");
        envio.veredito = Db::Veredito{QStringLiteral("@CHE='N'"), QStringLiteral("@RES")};
        // Its fiscal note is owed from before it goes: a program stopped
        // between the two writes sets it at the next opening. Not kept, the cheque does not go.
        QString token;
        // Kept before the procedure runs, with reg as the cheque, so a stop between the two writes
        // leaves the note owed.
        NotaDevidaLevar(envio, empresa, reg, nota, &token);
        // nullopt when refused; otherwise the procedure's LANCCHEQ as an int.
        const std::optional<QVariant> feito = financeiro::GravarSalvoRecusa(reg, QStringLiteral("o cheque"), envio, [&] {
            sp.executar();
            return QVariant(sp.get(QStringLiteral("LANCCHEQ")).asInt());
        });
        // Refused: told, and its note went with it.
        if (!feito) return;
        // Taken only after the write succeeds, so the success at Confirm removes this step.
        notaToken_ = token;
        lido = feito->toLongLong();
        if (lido <= 0) {
            chequeSemNumero();
            return;
        }
    }
    // A nonzero value makes a later Confirm skip storing the cheque.
    lancamento_ = lido;
    // Stored: the settlement takes the cheque even if the fiscal note fails now.
    CadCheq.CadCheqGravou = true;
}

// The dialog closes with lancamento_ still 0, so no note is attempted for this cheque.
void TFCadCheq::chequeSemNumero()
{
    // Stored, but its number did not come: the settlement takes it by its
    // batch; the fiscal note has no cheque to be set on.
    CadCheq.CadCheqGravou = true;
    NotaDevidaRemover(notaToken_);
    ui::Avisar(kChequeSemNumero);
    accept();
}

// Runs for both accept and reject; the batch and the customer must be set again before the next
// opening, and fechando_ mutes the filter while closing.
void TFCadCheq::done(int r)
{
    CadCheq.CadCheqBaixa.clear();
    CadCheq.CadCheqCliente.clear();
    fechando_ = true;
    QDialog::done(r);
}

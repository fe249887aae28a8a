/*
 * Records one bank movement (a CAIXA_BANC row) for a settlement through the SP_CAIXA_BANC
 * procedure, either as a new movement or as a change to one already made. FormShow lists the forms
 * of payment of class 'B' and looks for an existing movement: first the one that the settlement's
 * payment or change row points to, then any movement of the batch that no row points to yet. If it
 * finds one, the dialog opens in change mode with the account locked; otherwise it opens in insert
 * mode with the default account. BBConfirmarClick checks the fields and fills the procedure's
 * parameters. A change goes through movimentoAlterar, which guards the write with the values read
 * at opening. An insert first recovers any pending write of the batch, so a lost answer never
 * makes a second movement. Input and results pass through the global InfoPagtoBanc, and the read
 * state stays in lido_ between opening and confirming.
 */
#include "UInfoPagtoBanc.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"

#include "UContasBancarias.h"
#include "UFinanceiroTela.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/ValorEdit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

// Shared with the caller: it sets the settlement, mode, value and batch fields before opening, and
// reads the form, account, movement number and InfoPagtoBancConfirmou afterwards.
InfoPagtoBancVariaveis InfoPagtoBanc;
TFInfoPagtoBanc* FInfoPagtoBanc = nullptr;

namespace {
// Item-data roles of cbForma: Forma holds the FORMPAG code as text, and Operacao holds the trimmed
// OPFBAN of the same form.
enum Papel { Forma = Qt::UserRole, Operacao };
// Names the thing being written, and is passed to the write helpers for their messages.
const QString kOQue = QString::fromUtf8("o movimento bancário");
// SP_CAIXA_BANC refuses with @CHE 'N' and says why in @RES.
const Db::Veredito kVeredito{QStringLiteral("@CHE='N'"), QStringLiteral("@RES")};
// Thrown whenever a written movement's number comes back as zero or less, both when a pending
// write is recovered and right after an insert.
const QString kSemNumero = QString::fromUtf8("O movimento bancário foi gravado, mas o servidor não disse o número dele: confira os "
                                             "movimentos bancários desta baixa antes de informar o pagamento de novo.");
}

// Key of the pending-write record, one per company, settlement type and settlement. Any opening of
// this dialog for the same batch finds the same record. For example, company 3, type "R" and
// settlement 120 give Db::Registro("caixa.banc", {3, "R", 120}).
QString MovimentoRegistro(int empresa, const QString& tipoBaixa, int baixa)
{
    return Db::Registro(QStringLiteral("caixa.banc"), {empresa, tipoBaixa, baixa});
}

// Rebuilds the movement that the batch's last recorded write made. It returns nothing when there
// is no such write or the write did not take, and the caller then inserts a fresh movement.
std::optional<MovimentoFeito> MovimentoPendenteAcertar(int empresa, const QString& tipoBaixa, int baixa)
{
    // Settles whatever write is still recorded under this batch's key, and reports it along with
    // the map that write sent.
    const std::optional<Db::Anterior> a = Db::Acertar(MovimentoRegistro(empresa, tipoBaixa, baixa));
    // With nothing pending, or with a write that was not done, there is no movement to reuse.
    if (!a || !a->gravada) return std::nullopt;
    // A new movement's token kept its number; a change names it in what it sent.
    const qint64 movimento = a->enviado.contains(QStringLiteral("CAIXBANC")) ? a->enviado.value(QStringLiteral("CAIXBANC")).toLongLong()
                                                                          : a->valor.toLongLong();
    // Never movement 0: a movement written whose number is not known is told, not taken.
    if (movimento <= 0) throw DbError(kSemNumero);
    // What the movement holds is what that write sent.
    QVariantMap lido;
    // Only the three guarded columns are copied from what was sent. A column the write did not
    // send comes out as an invalid QVariant, so the later check compares against exactly what this
    // client wrote.
    for (const ComoLidoColuna& c : MovimentoColunas()) lido.insert(c.nome, a->enviado.value(c.nome));
    // The company is the account's company as sent in EMPCODIGO, not the empresa parameter, which
    // only keys the record.
    return MovimentoFeito{a->enviado.value(QStringLiteral("EMPCODIGO")).toLongLong(), movimento,
                          a->enviado.value(QStringLiteral("BANCO")).toInt(), a->enviado.value(QStringLiteral("CONTBAN")).toString(), lido};
}

// Finds the newest movement of this settlement, among the batch's (company, movement) pairs, that
// neither a payment row nor a change row points to. For example, {(1,50),(1,51)} becomes
// "(C.EMPCODIGO=1 AND C.CAIXBANC=50) OR (C.EMPCODIGO=1 AND C.CAIXBANC=51)".
QString MovimentoSoltoSql(int baixa, const QString& tipoBaixa, int empresa, const std::vector<std::pair<qint64, qint64>>& movimentos)
{
    QStringList m;
    for (const auto& [emp, cod] : movimentos)
        m << QStringLiteral("(C.EMPCODIGO=") + QString::number(emp) + QStringLiteral(" AND C.CAIXBANC=") + QString::number(cod) + u')';
    // An empty list becomes "1=0", so the query stays valid and returns no row instead of ending
    // in "AND ()".
    if (m.isEmpty()) m << QStringLiteral("1=0");
    const QString b = QString::number(baixa), e = QString::number(empresa);
    // TOP 1 together with ORDER BY CAIXBANC DESC picks the highest movement number that matches.
    return QStringLiteral("SELECT TOP 1 C.EMPCODIGO,C.BANCO,C.CONTBAN,C.CAIXBANC,C.CAIXBANCVALOR,C.CAIXBANCNUMOP,C.OPFINANC FROM "
                          "CAIXA_BANC C WHERE C.CODBAI=")
        + b + QStringLiteral(" AND C.TIPBAI=") + SqlTexto(tipoBaixa) + QStringLiteral(" AND (") + m.join(QStringLiteral(" OR "))
        + QStringLiteral(") AND NOT EXISTS(SELECT 1 FROM RECEB_TIT_PAGAMENTO P WHERE P.RECEBTIT=") + b + QStringLiteral(" AND P.EMPCODIGO=")
        + e + QStringLiteral(" AND P.CAIBAN=C.CAIXBANC AND P.EMPBAN=C.EMPCODIGO) AND NOT EXISTS(SELECT 1 FROM RECEB_TIT_TROCO T WHERE "
                             "T.RECEBTIT=")
        + b + QStringLiteral(" AND T.EMPCODIGO=") + e + QStringLiteral(" AND T.CAIBAN=C.CAIXBANC AND T.EMPBAN=C.EMPCODIGO) ORDER BY C.CAIXBANC DESC");
}

// Reads the movement together with the row that points to it. The join makes the query return
// nothing when no such row exists. The troco flag picks RECEB_TIT_TROCO or RECEB_TIT_PAGAMENTO.
QString MovimentoBancarioSql(int baixa, const QString& tipoBaixa, int empresa, int movimento, bool troco)
{
    const QString b = QString::number(baixa);
    return QStringLiteral("SELECT TOP 1 C.EMPCODIGO,C.BANCO,C.CONTBAN,C.CAIXBANC,C.CAIXBANCVALOR,C.CAIXBANCNUMOP,C.OPFINANC,"
                          "L.FROPAG,L.VALPAR,L.NRODOC,L.OPCOD FROM CAIXA_BANC C JOIN ")
        + (troco ? QStringLiteral("RECEB_TIT_TROCO") : QStringLiteral("RECEB_TIT_PAGAMENTO")) + QStringLiteral(" L ON L.RECEBTIT=") + b
        + QStringLiteral(" AND L.EMPCODIGO=") + QString::number(empresa)
        + QStringLiteral(" AND L.CAIBAN=C.CAIXBANC AND L.EMPBAN=C.EMPCODIGO WHERE C.CODBAI=") + b + QStringLiteral(" AND C.TIPBAI=")
        + SqlTexto(tipoBaixa) + QStringLiteral(" AND C.CAIXBANC=") + QString::number(movimento);
}

// The CAIXA_BANC columns whose read values guard a change. The static is built once and shared by
// FormShow, the recovery path and movimentoAlterar. CAIXBANCVALOR is compared with 2 decimals, as
// in linha.casas below.
const ComoLidoColunas& MovimentoColunas()
{
    using T = ComoLidoColuna;
    static const ComoLidoColunas c{{QStringLiteral("CAIXBANCVALOR"), T::Numero, -1, 2},
                                   {QStringLiteral("CAIXBANCNUMOP"), T::Texto, 20},
                                   {QStringLiteral("OPFINANC"), T::Numero, -1, 0}};
    return c;
}

namespace {
// The columns the change of the row that holds a movement writes.
const ComoLidoColunas& MovimentoLinhaColunas()
{
    using T = ComoLidoColuna;
    // The row columns that FormShow keeps in InfoPagtoBancLinhaLida and compares again when the
    // movement is changed.
    static const ComoLidoColunas c{{QStringLiteral("FROPAG"), T::Numero, -1, 0},
                                   {QStringLiteral("VALPAR"), T::Numero, -1, 2},
                                   {QStringLiteral("NRODOC"), T::Texto},
                                   {QStringLiteral("OPCOD"), T::Numero, -1, 0}};
    return c;
}
} // namespace

// Builds the read state of the payment or change row, keyed by settlement, company, movement and
// the account's company. movimentoAlterar turns it into an extra condition, so a change to that
// row made elsewhere also stops the write.
ComoLidoLinha MovimentoLinhaComoLida(bool troco, qint64 baixa, qint64 empresa, qint64 contaEmpresa, qint64 movimento,
                                     const QVariantMap& lida)
{
    ComoLidoLinha l(troco ? QStringLiteral("RECEB_TIT_TROCO") : QStringLiteral("RECEB_TIT_PAGAMENTO"),
                    {{QStringLiteral("RECEBTIT"), baixa}, {QStringLiteral("EMPCODIGO"), empresa}, {QStringLiteral("CAIBAN"), movimento},
                     {QStringLiteral("EMPBAN"), contaEmpresa}},
                    MovimentoLinhaColunas());
    // Loads the values read at opening, which the write is later compared against.
    l.ler(lida);
    return l;
}

// Binds the SP_CAIXA_BANC statement to DM1's executor, declares its parameters, builds the widgets
// and wires the keys and buttons.
TFInfoPagtoBanc::TFInfoPagtoBanc(QWidget* parent)
    : QDialog(parent), ADOSPCaixaB(&DM1->ADOCExecut, QStringLiteral("SP_CAIXA_BANC;1"))
{
    setObjectName(QStringLiteral("FInfoPagtoBanc"));
    setWindowTitle(QStringLiteral("Informar Pagamento"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    // A set-up read refused keeps the form open with nothing to confirm until it is opened again.
    ui::Abertura::instalar(this, [this] { FormShow(); }, {QStringLiteral("BBConfirmar")});
    // COD, CHE and RES are in/out parameters. After executar, COD is read back as the new
    // movement's number.
    ADOSPCaixaB.retorno()
        .entrada(QStringLiteral("EMP"), ParamTipo::Decimal, 4)
        .entradaSaida(QStringLiteral("COD"), ParamTipo::Integer)
        .entrada(QStringLiteral("DAT"), ParamTipo::VarChar, 10)
        .entrada(QStringLiteral("DTV"), ParamTipo::VarChar, 10)
        .entrada(QStringLiteral("CON"), ParamTipo::VarChar, 50)
        .entrada(QStringLiteral("BAN"), ParamTipo::Decimal, 4)
        .entrada(QStringLiteral("DOC"), ParamTipo::VarChar, 20)
        .entrada(QStringLiteral("HIS"), ParamTipo::VarChar, 5000)
        .entrada(QStringLiteral("VAL"), ParamTipo::Decimal, 12, 2)
        .entrada(QStringLiteral("USU"), ParamTipo::Decimal, 4)
        .entrada(QStringLiteral("OPF"), ParamTipo::Decimal, 5)
        .entrada(QStringLiteral("CHP"), ParamTipo::Char, 1)
        .entrada(QStringLiteral("IAE"), ParamTipo::Char, 1)
        .entrada(QStringLiteral("BAI"), ParamTipo::Integer)
        .entrada(QStringLiteral("NOM"), ParamTipo::VarChar, 50)
        .entrada(QStringLiteral("EDE"), ParamTipo::Integer)
        .entrada(QStringLiteral("CDE"), ParamTipo::VarChar, 11)
        .entrada(QStringLiteral("BDE"), ParamTipo::Decimal, 4)
        .entradaSaida(QStringLiteral("CHE"), ParamTipo::Char, 1)
        .entradaSaida(QStringLiteral("RES"), ParamTipo::VarChar, 200);

    RBRecebimento = new QRadioButton(QStringLiteral("Recebimento"), this);
    RBRecebimento->setObjectName(QStringLiteral("RBRecebimento"));
    RBTroco = new QRadioButton(QStringLiteral("Troco"), this);
    RBTroco->setObjectName(QStringLiteral("RBTroco"));
    cbForma = new QComboBox(this);
    cbForma->setObjectName(QStringLiteral("cbForma"));
    EditValor = new ValorEdit(this);
    EditValor->setObjectName(QStringLiteral("EditValor"));
    EditDocumento = new QLineEdit(this);
    EditDocumento->setObjectName(QStringLiteral("EditDocumento"));
    // Twenty characters matches the procedure's DOC parameter and the CAIXBANCNUMOP text column.
    EditDocumento->setMaxLength(20);
    GBContas = new QGroupBox(this);
    GBContas->setObjectName(QStringLiteral("GBContas"));
    Contas = new ContasBancariasLista(GBContas);
    Contas->setObjectName(QStringLiteral("Contas"));
    (new QVBoxLayout(GBContas))->addWidget(Contas);
    BBConfirmar = financeiro::Botao(this, "BBConfirmar", QStringLiteral("Confirmar F10"));
    BBCancelar = financeiro::Botao(this, "BBCancelar", QStringLiteral("Cancelar F9"));

    auto* modo = new QHBoxLayout;
    modo->addWidget(RBRecebimento);
    modo->addWidget(RBTroco);
    modo->addStretch();
    auto* campos = new QFormLayout;
    campos->addRow(QStringLiteral("Forma de pagto"), cbForma);
    campos->addRow(QStringLiteral("Valor"), EditValor);
    campos->addRow(QString::fromUtf8("Nº Documento:"), EditDocumento);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BBConfirmar);
    botoes->addWidget(BBCancelar);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(modo);
    raiz->addLayout(campos);
    raiz->addWidget(GBContas);
    raiz->addLayout(botoes);

    // Each field and button passes its events through eventFilter, which hands the keys to
    // EntradaTeclaTratar.
    for (QWidget* w : std::initializer_list<QWidget*>{RBRecebimento, RBTroco, cbForma, EditValor, EditDocumento, BBConfirmar, BBCancelar})
        w->installEventFilter(this);
    // Only the digits of the document number are kept, as they are typed.
    connect(EditDocumento, &QLineEdit::textEdited, this, [this](const QString& t) {
        // setText does not emit textEdited, so replacing the text here does not trigger this
        // handler again.
        const QString d = NumerosExtrair(t);
        // The text is reset only when a non-digit was typed, so ordinary typing keeps its cursor
        // position.
        if (d != t) EditDocumento->setText(d);
    });
    connect(BBConfirmar, &QPushButton::clicked, this, ui::guardado([this] { BBConfirmarClick(); }));
    connect(BBCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TFInfoPagtoBanc::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Centers the dialog on the available area of its screen each time it is shown. screen() can
    // be null, and then the dialog stays where it is.
    if (QScreen* tela = screen()) move(tela->availableGeometry().center() - rect().center());
}

// Resets the outputs and disables Confirm first. If any read below throws, preparado_ stays false
// and BBConfirmarClick does nothing.
void TFInfoPagtoBanc::FormShow()
{
    InfoPagtoBancVariaveis& v = InfoPagtoBanc;
    v.InfoPagtoBancConfirmou = false;
    preparado_ = false;
    BBConfirmar->setEnabled(false);
    EditDocumento->clear();
    // Any mode other than "R" is treated as change.
    const bool troco = v.InfoPagtoBancModo != u"R";
    (troco ? RBTroco : RBRecebimento)->setChecked(true);
    {
        // The blocker keeps clearing and refilling the list from firing selection signals.
        const QSignalBlocker b(cbForma);
        cbForma->clear();
        SqlQuery& q = DM1->Abrir(QStringLiteral("Select FORMPAG,FORMPAGTIPO,TITINT,OPFBAN From FORMA_PAGTO where FORMPAGTIPO<>'' AND "
                                                "TITINT='B' order by FORMPAGTIPO"));
        for (int r = 0; r < q.recordCount(); ++r) {
            cbForma->addItem(q.fieldAt(r, QStringLiteral("FORMPAGTIPO")).asTrimmed());
            // Item r matches query row r because the list was just cleared.
            cbForma->setItemData(r, QString::number(q.fieldAt(r, QStringLiteral("FORMPAG")).asInt()), Forma);
            cbForma->setItemData(r, q.fieldAt(r, QStringLiteral("OPFBAN")).asTrimmed(), Operacao);
        }
        q.close();
        cbForma->setCurrentIndex(cbForma->count() > 0 ? 0 : -1);
    }

    // Insert is the default mode. The link and read state of a previous opening are dropped, so
    // they cannot guard this opening's write.
    v.InfoPagtoBancAcao = QStringLiteral("I");
    v.InfoPagtoBancLinha.clear();
    v.InfoPagtoBancLinhaLida.clear();
    lido_ = ComoLidoLinha();
    bool alterar = false;
    QString valorMovimento, documento;
    // The movement written last, as its row holds it; else one of the batch
    // whose row was never written: it gets its row rather than a second movement.
    for (const bool solto : {false, true}) {
        // With no batch movements, the second query is not run.
        if (solto && v.InfoPagtoBancMovimentos.empty()) break;
        SqlQuery& m = DM1->Abrir(solto ? MovimentoSoltoSql(v.InfoPagtoBancBaixa, v.InfoPagtoBancTipoBaixa, v.InfoPagtoBancEmpresa,
                                                          v.InfoPagtoBancMovimentos)
                                       : MovimentoBancarioSql(v.InfoPagtoBancBaixa, v.InfoPagtoBancTipoBaixa, v.InfoPagtoBancEmpresa,
                                                              v.InfoPagtoBancMovimento, troco));
        // When nothing is found, the loop goes on to the second pass. If that also finds nothing,
        // alterar stays false and the dialog inserts.
        alterar = !m.eof();
        if (!alterar) {
            m.close();
            continue;
        }
        v.InfoPagtoBancAcao = QStringLiteral("A");
        // InfoPagtoBancLinha is set only for a linked movement. An unlinked one has no row to
        // guard in movimentoAlterar.
        if (!solto) v.InfoPagtoBancLinha = troco ? QStringLiteral("T") : QStringLiteral("P");
        v.InfoPagtoBancContaEmpresa = int(m.field(QStringLiteral("EMPCODIGO")).asInt());
        v.InfoPagtoBancBanco = int(m.field(QStringLiteral("BANCO")).asInt());
        v.InfoPagtoBancConta = m.field(QStringLiteral("CONTBAN")).asTrimmed();
        v.InfoPagtoBancOperacao = m.field(QStringLiteral("OPFINANC")).asTrimmed();
        // The movement found becomes the one the procedure's COD changes.
        v.InfoPagtoBancMovimento = int(m.field(QStringLiteral("CAIXBANC")).asInt());
        valorMovimento = m.field(QStringLiteral("CAIXBANCVALOR")).asString();
        documento = m.field(QStringLiteral("CAIXBANCNUMOP")).asTrimmed();
        // The key uses the account's company, not the settlement's.
        lido_ = ComoLidoLinha(QStringLiteral("CAIXA_BANC"),
                              {{QStringLiteral("EMPCODIGO"), v.InfoPagtoBancContaEmpresa}, {QStringLiteral("CAIXBANC"), v.InfoPagtoBancMovimento}},
                              MovimentoColunas());
        lido_.ler({{QStringLiteral("CAIXBANCVALOR"), m.field(QStringLiteral("CAIXBANCVALOR")).value()},
                   {QStringLiteral("CAIXBANCNUMOP"), documento},
                   {QStringLiteral("OPFINANC"), m.field(QStringLiteral("OPFINANC")).value()}});
        // The row's values are kept only when the first pass found the movement, since only then
        // did the join read them.
        if (!solto)
            for (const char* c : {"FROPAG", "VALPAR", "NRODOC", "OPCOD"})
                v.InfoPagtoBancLinhaLida.insert(QLatin1String(c), m.field(QLatin1String(c)).value());
        m.close();
        break;
    }
    if (alterar) {
        // Selects the form whose operation matches the movement's OPFINANC, with both sides
        // reduced through CodigoNumero. If none matches, the first form stays selected.
        for (int i = 0; i < cbForma->count(); ++i)
            if (CodigoNumero(cbForma->itemData(i, Operacao).toString()) == CodigoNumero(v.InfoPagtoBancOperacao)) {
                cbForma->setCurrentIndex(i);
                break;
            }
        EditValor->definirValor(Money::fromString(valorMovimento));
        EditDocumento->setText(NumerosExtrair(documento));
        // The movement's account stays; only value, document and form change.
        Contas->carregar(0, v.InfoPagtoBancContaEmpresa, v.InfoPagtoBancBanco, v.InfoPagtoBancConta);
    } else {
        // A new movement starts from the value the caller suggested.
        EditValor->definirValor(v.InfoPagtoBancValor);
        // Reads the company's default account, taking the PIX column when set and the boleto
        // column otherwise, column by column. With no PARAMPROG row, the caller's account values
        // stay.
        SqlQuery& c = DM1->Abrir(QStringLiteral("Select ISNULL(PIXEMP, EMPBAN) EMPBAN,ISNULL(PIXBAN, BOLBANCO) BOLBANCO,"
                                                "ISNULL(PIXCON, BOLCONTA) BOLCONTA From PARAMPROG Where EMPCODIGO=")
                                 + QString::number(Sessao.EmpresaCodigo));
        if (!c.eof()) {
            v.InfoPagtoBancContaEmpresa = int(c.field(QStringLiteral("EMPBAN")).asInt());
            v.InfoPagtoBancBanco = int(c.field(QStringLiteral("BOLBANCO")).asInt());
            v.InfoPagtoBancConta = c.field(QStringLiteral("BOLCONTA")).asTrimmed();
        }
        c.close();
        Contas->carregar(Sessao.EmpresaCodigo, v.InfoPagtoBancContaEmpresa, v.InfoPagtoBancBanco, v.InfoPagtoBancConta);
    }
    // The account list is locked in change mode, because the movement keeps its account.
    GBContas->setEnabled(!alterar);
    // From here on Confirm may write.
    preparado_ = true;
    BBConfirmar->setEnabled(true);
    adjustSize();
    FocoDefinir(EditValor);
    // Selecting the value lets typing replace it at once.
    EditValor->selectAll();
}

void TFInfoPagtoBanc::BBConfirmarClick()
{
    // Ignores Confirm until FormShow has run to the end.
    if (!preparado_) return;
    InfoPagtoBancVariaveis& v = InfoPagtoBanc;
    auto recusar = [](const QString& texto, QWidget* campo) {
        ui::Informar(texto);
        FocoDefinir(campo);
    };
    if (cbForma->currentText().isEmpty()) return recusar(QStringLiteral("O Tipo deve ser informado!"), cbForma);
    // findText fails, giving -1, when the shown text is not one of the listed forms.
    const int i = cbForma->findText(cbForma->currentText());
    if (i < 0) return recusar(QString::fromUtf8("Tipo não cadastrado!"), cbForma);
    v.InfoPagtoBancForma = cbForma->itemData(i, Forma).toString();
    const Money valor = EditValor->valor();
    // A movement of nothing or a negative one would take money off the account.
    if (valor <= Money()) return recusar(QStringLiteral("O Valor deve ser maior que zero!"), EditValor);
    if (EditDocumento->text().trimmed().isEmpty()) return recusar(QString::fromUtf8("O Nº Documento deve ser informado!"), EditDocumento);
    v.InfoPagtoBancDocumento = EditDocumento->text();
    // The operation comes from the chosen form, not from the movement that was read.
    const QString operacao = cbForma->itemData(i, Operacao).toString().trimmed();
    // A form whose OPFBAN reduces to zero cannot be written.
    if (CodigoNumero(operacao) == 0)
        return recusar(QString::fromUtf8("A Operação financeira não foi informada para esta forma de Pagto!"), cbForma);
    // A reopened movement keeps the account it was read with, listed or not.
    if (v.InfoPagtoBancAcao != u"A") {
        // A null pointer means the list holds no account to choose.
        const ContaCartao* conta = Contas->escolhida();
        if (!conta) return recusar(QStringLiteral("Nenhuma conta encontrada!"), cbForma);
        v.InfoPagtoBancContaEmpresa = int(conta->empresa);
        v.InfoPagtoBancBanco = int(conta->banco);
        v.InfoPagtoBancConta = conta->contban;
    }
    v.InfoPagtoBancOperacao = operacao;
    v.InfoPagtoBancFormaNome = cbForma->itemText(i);

    // The settlement's date is sent as both DAT and DTV.
    const QString data = DataCompactaFormatar(v.InfoPagtoBancData.date());
    ADOSPCaixaB.set(QStringLiteral("EMP"), v.InfoPagtoBancContaEmpresa);
    ADOSPCaixaB.set(QStringLiteral("COD"), v.InfoPagtoBancMovimento);
    ADOSPCaixaB.set(QStringLiteral("DAT"), data);
    ADOSPCaixaB.set(QStringLiteral("DTV"), data);
    ADOSPCaixaB.set(QStringLiteral("CON"), v.InfoPagtoBancConta);
    ADOSPCaixaB.set(QStringLiteral("BAN"), v.InfoPagtoBancBanco);
    ADOSPCaixaB.set(QStringLiteral("DOC"), v.InfoPagtoBancDocumento);
    ADOSPCaixaB.set(QStringLiteral("HIS"), v.InfoPagtoBancHistorico);
    ADOSPCaixaB.set(QStringLiteral("VAL"), QVariant::fromValue(valor));
    ADOSPCaixaB.set(QStringLiteral("USU"), Sessao.UsuarioCodigo);
    ADOSPCaixaB.set(QStringLiteral("OPF"), CodigoNumero(operacao));
    // CHP is always "N" for this dialog.
    ADOSPCaixaB.set(QStringLiteral("CHP"), QStringLiteral("N"));
    ADOSPCaixaB.set(QStringLiteral("IAE"), v.InfoPagtoBancAcao);
    ADOSPCaixaB.set(QStringLiteral("BAI"), v.InfoPagtoBancBaixa);
    ADOSPCaixaB.set(QStringLiteral("NOM"), QString());
    ADOSPCaixaB.set(QStringLiteral("EDE"), 0);
    ADOSPCaixaB.set(QStringLiteral("CDE"), QString());
    ADOSPCaixaB.set(QStringLiteral("BDE"), 0);
    // CHE carries the settlement type into the procedure, and kVeredito checks its value on
    // return.
    ADOSPCaixaB.set(QStringLiteral("CHE"), v.InfoPagtoBancTipoBaixa);
    ADOSPCaixaB.set(QStringLiteral("RES"), QString());
    const bool novo = v.InfoPagtoBancAcao != u"A";
    if (!novo) {
        // On a conflict or a refusal, the dialog stays open and nothing is confirmed.
        if (!movimentoAlterar(valor, operacao)) return;
    } else {
        // A new movement of this batch whose outcome is still unknown (this
        // dialog's or one closed before) is read back first: found, it is the
        // movement, changed to what is on screen now; never a second one.
        const std::optional<MovimentoFeito> anterior =
            MovimentoPendenteAcertar(Sessao.EmpresaCodigo, v.InfoPagtoBancTipoBaixa, v.InfoPagtoBancBaixa);
        // Overrides the EMP, COD, BAN, CON and IAE values set above, so the call changes the
        // recovered movement. The date, value, document and operation stay as set.
        if (anterior) {
            // The movement keeps its account; value, document and form follow the screen.
            ADOSPCaixaB.set(QStringLiteral("EMP"), int(anterior->empresa));
            ADOSPCaixaB.set(QStringLiteral("COD"), int(anterior->movimento));
            ADOSPCaixaB.set(QStringLiteral("BAN"), anterior->banco);
            ADOSPCaixaB.set(QStringLiteral("CON"), anterior->conta);
            ADOSPCaixaB.set(QStringLiteral("IAE"), QStringLiteral("A"));
            v.InfoPagtoBancContaEmpresa = int(anterior->empresa);
            v.InfoPagtoBancBanco = anterior->banco;
            v.InfoPagtoBancConta = anterior->conta;
            v.InfoPagtoBancMovimento = int(anterior->movimento);
            lido_ = ComoLidoLinha(QStringLiteral("CAIXA_BANC"),
                                  {{QStringLiteral("EMPCODIGO"), anterior->empresa}, {QStringLiteral("CAIXBANC"), anterior->movimento}},
                                  MovimentoColunas());
            lido_.ler(anterior->lido);
            // Found made, it is the batch's whatever this change does.
            if (v.InfoPagtoBancMovimentoDevido) v.InfoPagtoBancMovimentoDevido(anterior->empresa, anterior->movimento, QString());
            if (!movimentoAlterar(valor, operacao)) return;
        } else {
            // The movement's number is the procedure's @COD, kept with the
            // write's token: a lost answer names this movement, never another.
            const QVariantMap enviado{{QStringLiteral("EMPCODIGO"), v.InfoPagtoBancContaEmpresa},
                                      {QStringLiteral("CODBAI"), v.InfoPagtoBancBaixa},
                                      {QStringLiteral("TIPBAI"), v.InfoPagtoBancTipoBaixa},
                                      {QStringLiteral("BANCO"), v.InfoPagtoBancBanco},
                                      {QStringLiteral("CONTBAN"), v.InfoPagtoBancConta},
                                      {QStringLiteral("CAIXBANCVALOR"), valor.toSql()},
                                      {QStringLiteral("CAIXBANCNUMOP"), v.InfoPagtoBancDocumento},
                                      {QStringLiteral("OPFINANC"), CodigoNumero(operacao)}};
            // envio.valor names @COD as the value that identifies the movement once the write is
            // done.
            Db::Envio envio{enviado, QStringLiteral("documento ") + v.InfoPagtoBancDocumento, {}};
            envio.valor = QStringLiteral("@COD");
            envio.veredito = kVeredito;
            // The batch owes its undo the movement from the moment it may exist.
            if (v.InfoPagtoBancMovimentoDevido)
                envio.aoEnviar = [&v](const QString& token) { v.InfoPagtoBancMovimentoDevido(v.InfoPagtoBancContaEmpresa, 0, token); };
            // An empty result means the write did not happen, and the dialog stays open with
            // nothing confirmed.
            const std::optional<QVariant> feito = financeiro::GravarSalvoRecusa(
                MovimentoRegistro(Sessao.EmpresaCodigo, v.InfoPagtoBancTipoBaixa, v.InfoPagtoBancBaixa), kOQue, envio, [&] {
                    ADOSPCaixaB.executar();
                    // The executor returns the @COD output as the movement's number.
                    return QVariant(ADOSPCaixaB.get(QStringLiteral("COD")).asInt());
                });
            if (!feito) return;
            // Written without its number: no payment row may name movement 0.
            const qint64 movimento = feito->toLongLong();
            if (movimento <= 0) throw DbError(kSemNumero);
            v.InfoPagtoBancMovimento = int(movimento);
        }
    }
    // The outputs are set only after a successful write. The mode comes from the radio buttons at
    // confirm time, while FormShow's lookup used the mode the dialog opened with.
    v.InfoPagtoBancValor = valor;
    v.InfoPagtoBancModo = RBRecebimento->isChecked() ? QStringLiteral("R") : QStringLiteral("T");
    v.InfoPagtoBancConfirmou = true;
    accept();
}

// Returns true once the change is written. It returns false after a conflict, which reloads the
// dialog, or after a refusal, which shows the error. Any other DbError goes up to the caller.
bool TFInfoPagtoBanc::movimentoAlterar(const Money& valor, const QString& operacao)
{
    InfoPagtoBancVariaveis& v = InfoPagtoBanc;
    // A change of a known movement sets its values outright, and only over the
    // movement (and the row that holds it) as this dialog read them: another
    // workstation's change is told and shown, never written over unseen.
    const QVariantMap colunas{{QStringLiteral("CAIXBANCVALOR"), valor.toSql()},
                              {QStringLiteral("CAIXBANCNUMOP"), v.InfoPagtoBancDocumento},
                              {QStringLiteral("OPFINANC"), CodigoNumero(operacao)}};
    // The CAIXA_BANC row to check against the sent columns, with the value compared to 2 decimals.
    Db::Linha linha;
    linha.tabela = QStringLiteral("CAIXA_BANC");
    linha.chave = {{QStringLiteral("EMPCODIGO"), v.InfoPagtoBancContaEmpresa}, {QStringLiteral("CAIXBANC"), v.InfoPagtoBancMovimento}};
    linha.enviado = colunas;
    linha.casas = {{QStringLiteral("CAIXBANCVALOR"), 2}};
    // What is recorded with the write: the changed columns plus the key, IAE, bank and account.
    QVariantMap enviado = colunas;
    enviado.insert(linha.chave);
    enviado.insert(QStringLiteral("IAE"), QStringLiteral("A"));
    enviado.insert(QStringLiteral("BANCO"), v.InfoPagtoBancBanco);
    enviado.insert(QStringLiteral("CONTBAN"), v.InfoPagtoBancConta);
    Db::Envio envio{enviado, QStringLiteral("documento ") + v.InfoPagtoBancDocumento, {}};
    envio.veredito = kVeredito;
    std::vector<ComoLido> outras;
    // The payment or change row is guarded only when FormShow found the movement through that row.
    if (!v.InfoPagtoBancLinha.isEmpty())
        outras = MovimentoLinhaComoLida(v.InfoPagtoBancLinha == u"T", v.InfoPagtoBancBaixa, v.InfoPagtoBancEmpresa, v.InfoPagtoBancContaEmpresa,
                                        v.InfoPagtoBancMovimento, v.InfoPagtoBancLinhaLida)
                     .condicao();
    try {
        // Passes the read state, the batch's record key, the sent map and columns, the procedure
        // call, the row check and the row condition to ComoLidoGravar.
        ComoLidoGravar(lido_, MovimentoRegistro(Sessao.EmpresaCodigo, v.InfoPagtoBancTipoBaixa, v.InfoPagtoBancBaixa), kOQue, envio, colunas,
                       [this] {
                           ADOSPCaixaB.executar();
                           return QVariant();
                       },
                       Db::ConferirLinhaAcima(linha), outras);
        return true;
    } catch (const DbError& e) {
        if (ComoLidoAlterado(e)) {
            // Nothing written: the dialog shows the server's movement, and Confirm writes over what it shows now.
            v.InfoPagtoBancAlteradoFora = true;
            // The message names the receipt when the error mentions a RECEB_TIT table, and the
            // movement otherwise.
            ui::Informar(ComoLidoMensagem(e.mensagem().contains(QStringLiteral("RECEB_TIT")) ? QString::fromUtf8("O recebimento deste movimento bancário")
                                                                                              : QString::fromUtf8("O movimento bancário")));
            // Reloading replaces lido_ with the server's current values, so the next Confirm
            // writes over what is now shown.
            FormShow();
            return false;
        }
        // Errors that are neither a conflict nor a refusal go up to the caller.
        if (!e.recusada()) throw;
        ui::Erro(e.mensagem());
        return false;
    }
}

bool TFInfoPagtoBanc::eventFilter(QObject* o, QEvent* e)
{
    // The same key handling serves every filtered widget. Confirm runs BBConfirmarClick, and the
    // predicate singles out EditDocumento to EntradaTeclaTratar.
    const bool tratou = financeiro::EntradaTeclaTratar(this, o, e, [this] { BBConfirmarClick(); },
                                                       [this](QObject* campo) { return campo == EditDocumento; });
    return tratou || QDialog::eventFilter(o, e);
}

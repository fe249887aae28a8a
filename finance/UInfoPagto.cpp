/*
 * Asks the operator for one payment or change entry of a given class and hands the result back
 * through the global InfoPagto. The caller fills InfoPagto's class, mode, value and limits;
 * FormShow reads the payment types offered for that class and shows only the fields the class
 * needs. FormaPagtoLer resolves the chosen type to its form and operation codes, and
 * BBConfirmarClick checks the entry, writes it into InfoPagto and sets InfoPagtoConfirmou only
 * when it accepts. Keys reach the dialog through its event filter.
 */
#include "UInfoPagto.h"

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
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

InfoPagtoVariaveis InfoPagto;
TFInfoPagto* FInfoPagto = nullptr;

namespace {

QString ClassesOferecidas(const QString& classe)
{
    // The string closes and reopens quotes, so for class "C" the query built in FormShow reads
    // IN('C','E','L'); any other class is used as it stands, as the only one offered.
    return classe == u"C" ? QStringLiteral("C','E','L") : classe;
}

// The class's picture: a standard icon stands for each class.
QStyle::StandardPixmap ImagemClasse(const QString& classe)
{
    if (classe == u"B") return QStyle::SP_DriveNetIcon;
    if (classe == u"C") return QStyle::SP_DriveCDIcon;
    if (classe == u"D") return QStyle::SP_DialogApplyButton;
    if (classe == u"H") return QStyle::SP_FileDialogDetailedView;
    if (classe == u"S") return QStyle::SP_DirHomeIcon;
    return QStyle::SP_DialogYesButton;
}

} // namespace

TFInfoPagto::TFInfoPagto(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FInfoPagto"));
    setWindowTitle(QStringLiteral("Informar Pagamento"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    // A set-up read refused keeps the form open with nothing to confirm until it is opened again.
    ui::Abertura::instalar(this, [this] { FormShow(); }, {QStringLiteral("BBConfirmar")});

    RBRecebimento = new QRadioButton(QStringLiteral("Recebimento"), this);
    RBRecebimento->setObjectName(QStringLiteral("RBRecebimento"));
    RBTroco = new QRadioButton(QStringLiteral("Troco"), this);
    RBTroco->setObjectName(QStringLiteral("RBTroco"));
    cbTipo = new QComboBox(this);
    cbTipo->setObjectName(QStringLiteral("cbTipo"));
    EditValor = new ValorEdit(this);
    EditValor->setObjectName(QStringLiteral("EditValor"));
    LBDocumento = new QLabel(QString::fromUtf8("Nº Aprovação:"), this);
    EditDocumento = new QLineEdit(this);
    EditDocumento->setObjectName(QStringLiteral("EditDocumento"));
    EditDocumento->setMaxLength(20);
    LBParcelas = new QLabel(QStringLiteral("Quant. de Parcelas"), this);
    EditParcelas = new QSpinBox(this);
    EditParcelas->setObjectName(QStringLiteral("EditParcelas"));
    EditParcelas->setRange(1, 999);
    LBOperadora = new QLabel(QString::fromUtf8("Operadora de Cartão"), this);
    cbOperadora = new QComboBox(this);
    cbOperadora->setObjectName(QStringLiteral("cbOperadora"));
    GBContas = new QGroupBox(this);
    GBContas->setObjectName(QStringLiteral("GBContas"));
    Contas = new ContasBancariasLista(GBContas);
    Contas->setObjectName(QStringLiteral("Contas"));
    (new QVBoxLayout(GBContas))->addWidget(Contas);
    Imagem = new QLabel(this);
    Imagem->setObjectName(QStringLiteral("Imagem"));
    BBConfirmar = financeiro::Botao(this, "BBConfirmar", QStringLiteral("Confirmar F10"));
    BBCancelar = financeiro::Botao(this, "BBCancelar", QStringLiteral("Cancelar F9"));

    auto* modo = new QHBoxLayout;
    modo->addWidget(RBRecebimento);
    modo->addWidget(RBTroco);
    modo->addStretch();
    modo->addWidget(Imagem);
    auto* campos = new QFormLayout;
    campos->addRow(QStringLiteral("Tipo"), cbTipo);
    campos->addRow(QStringLiteral("Valor"), EditValor);
    campos->addRow(LBDocumento, EditDocumento);
    campos->addRow(LBParcelas, EditParcelas);
    campos->addRow(LBOperadora, cbOperadora);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BBConfirmar);
    botoes->addWidget(BBCancelar);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(modo);
    raiz->addLayout(campos);
    raiz->addWidget(GBContas);
    raiz->addLayout(botoes);

    // The filter goes on every input and both buttons so eventFilter sees their keys; Imagem and
    // the account list are left out.
    for (QWidget* w : std::initializer_list<QWidget*>{RBRecebimento, RBTroco, cbTipo, EditValor, EditDocumento, EditParcelas,
                                                      cbOperadora, BBConfirmar, BBCancelar})
        w->installEventFilter(this);
    connect(BBConfirmar, &QPushButton::clicked, this, ui::guardado([this] { BBConfirmarClick(); }));
    connect(BBCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // activated fires only on the user's choice, so FormShow's own filling of cbTipo does not
    // re-read the form; FormShow calls FormaPagtoLer itself.
    connect(cbTipo, &QComboBox::activated, this, ui::guardado([this] { FormaPagtoLer(); }));
}

void TFInfoPagto::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Centers the dialog on the available area of its screen after it is shown, and only when a
    // screen is known.
    if (QScreen* tela = screen()) move(tela->availableGeometry().center() - rect().center());
}

void TFInfoPagto::FormShow()
{
    // The confirmation is reset and disabled first, so if a set-up read throws, InfoPagtoConfirmou
    // stays false and nothing can be confirmed.
    InfoPagto.InfoPagtoConfirmou = false;
    preparado_ = false;
    BBConfirmar->setEnabled(false);
    EditDocumento->clear();
    // The class is trimmed and upper-cased before every comparison, so " c" behaves as "C".
    classe_ = InfoPagto.InfoPagtoClasse.trimmed().toUpper();
    (InfoPagto.InfoPagtoModo == u"R" ? RBRecebimento : RBTroco)->setChecked(true);

    QStringList formas;
    SqlQuery& q = DM1->Abrir(QStringLiteral("Select FORMPAGTIPO From FORMA_PAGTO where FORMPAGTIPO<>'' AND TITINT IN('")
                             + ClassesOferecidas(classe_) + QStringLiteral("')"));
    for (q.first(); !q.eof(); q.next()) formas << q.field(QStringLiteral("FORMPAGTIPO")).asTrimmed();
    q.close();
    {
        // The blocker keeps the clearing and refilling silent; with no types the index is -1,
        // which makes FormaPagtoLer set form and operation to "0".
        const QSignalBlocker b(cbTipo);
        cbTipo->clear();
        cbTipo->addItems(formas);
        cbTipo->setCurrentIndex(formas.isEmpty() ? -1 : 0);
    }

    // Every optional field starts hidden and is shown only by the class branches below. That
    // visibility later decides what BBConfirmarClick requires and what it stores.
    for (QWidget* w : std::initializer_list<QWidget*>{LBDocumento, EditDocumento, LBParcelas, EditParcelas, LBOperadora, cbOperadora,
                                                      GBContas})
        w->hide();
    LBDocumento->setText(QString::fromUtf8("Nº Aprovação:"));
    if (classe_ == u"C") {
        LBDocumento->show();
        EditDocumento->show();
        QStringList operadoras;
        // For the card class the company's operators are offered, but the combo is shown only when
        // at least one exists; FormaPagtoLer may then narrow the list to the operators tied to the
        // chosen form.
        SqlQuery& o = DM1->Abrir(QStringLiteral("SELECT OPECAR,MAQDES FROM CARTAO_CREDITO_OPERADORA WHERE CODEMP=")
                                 + QString::number(Sessao.EmpresaCodigo));
        for (o.first(); !o.eof(); o.next()) operadoras << o.field(QStringLiteral("MAQDES")).asTrimmed();
        o.close();
        cbOperadora->clear();
        cbOperadora->addItems(operadoras);
        if (!operadoras.isEmpty()) {
            LBOperadora->show();
            cbOperadora->show();
            cbOperadora->setCurrentIndex(0);
        }
    }
    if (classe_ == u"B") {
        LBDocumento->setText(QString::fromUtf8("Nº Documento:"));
        LBDocumento->show();
        EditDocumento->show();
        GBContas->show();
        SqlQuery& c = DM1->Abrir(QStringLiteral("Select EMPBAN,BOLBANCO,BOLCONTA From PARAMPROG Where EMPCODIGO=")
                                 + QString::number(Sessao.EmpresaCodigo));
        // The PARAMPROG row supplies the default account choice; with no row, the values already
        // in InfoPagto stay and are what Contas->carregar receives.
        if (!c.eof()) {
            InfoPagto.InfoPagtoContaEmpresa = int(c.field(QStringLiteral("EMPBAN")).asInt());
            InfoPagto.InfoPagtoBanco = int(c.field(QStringLiteral("BOLBANCO")).asInt());
            InfoPagto.InfoPagtoConta = c.field(QStringLiteral("BOLCONTA")).asTrimmed();
        }
        c.close();
        Contas->carregar(Sessao.EmpresaCodigo, InfoPagto.InfoPagtoContaEmpresa, InfoPagto.InfoPagtoBanco, InfoPagto.InfoPagtoConta);
    }
    // Instalments are offered only when InfoPagtoParcelado is "S", and the count restarts at 1
    // each time.
    if (InfoPagto.InfoPagtoParcelado == u"S") {
        LBParcelas->show();
        EditParcelas->show();
        EditParcelas->setValue(1);
    }
    Imagem->setPixmap(style()->standardIcon(ImagemClasse(classe_)).pixmap(32, 32));
    // This runs after the card branch, so cbOperadora's visibility is already settled when
    // FormaPagtoLer decides whether to narrow the operator list.
    FormaPagtoLer();

    EditValor->definirValor(InfoPagto.InfoPagtoValor);
    const bool comissao = classe_ == u"S";
    RBRecebimento->setEnabled(!comissao);
    RBTroco->setEnabled(!comissao);
    comissaoTroco_ = true;
    if (comissao) {
        SqlQuery& s = DM1->Abrir(QStringLiteral("Select ISNULL((Select ABILIT From PARAM_SISTEM Where CODIGO=319 AND EMP=")
                                 + QString::number(Sessao.EmpresaCodigo) + QStringLiteral("),'S') COMISSNTROC"));
        // Switch 319 defaults to 'S' through ISNULL, and with no row comissaoTroco_ stays true;
        // only an explicit "N" turns it false, which adds the InfoPagtoValorPermitido cap at
        // confirmation.
        comissaoTroco_ = s.eof() || s.field(QStringLiteral("COMISSNTROC")).asTrimmed().toUpper() != u"N";
        s.close();
        // The value shown is capped at the commission balance: a value of 150 against a balance of
        // 100 shows 100.
        if (InfoPagto.InfoPagtoValor > InfoPagto.InfoPagtoComissaoSaldo) EditValor->definirValor(InfoPagto.InfoPagtoComissaoSaldo);
    }
    // Only from here does BBConfirmarClick act; before it, the click returns at once.
    preparado_ = true;
    BBConfirmar->setEnabled(true);
    adjustSize();
    // The card class starts at the type choice; the others start at the value, with its text
    // selected so typing replaces it.
    FocoDefinir(classe_ == u"C" ? static_cast<QWidget*>(cbTipo) : EditValor);
    if (classe_ != u"C") EditValor->selectAll();
}

void TFInfoPagto::FormaPagtoLer()
{
    formaEncontrada_ = false;
    // With no type, form and operation become "0" and formaEncontrada_ stays false, which
    // BBConfirmarClick refuses.
    if (cbTipo->currentText().isEmpty()) {
        InfoPagto.InfoPagtoForma = QStringLiteral("0");
        InfoPagto.InfoPagtoOperacao = QStringLiteral("0");
        return;
    }
    SqlQuery& q = DM1->Abrir(QStringLiteral("Select FORMPAG,OPFBAN,OPFPAG From FORMA_PAGTO Where FORMPAGTIPO=") + SqlTexto(cbTipo->currentText()));
    formaEncontrada_ = !q.eof();
    // When the type is not found, InfoPagtoForma and InfoPagtoOperacao keep their earlier values;
    // only formaEncontrada_ tells the two cases apart.
    if (formaEncontrada_) {
        InfoPagto.InfoPagtoForma = QString::number(q.field(QStringLiteral("FORMPAG")).asInt());
        InfoPagto.InfoPagtoOperacao = q.field(QStringLiteral("OPFBAN")).asTrimmed();
    }
    q.close();
    // The operator list is narrowed only when the operator field is shown; isVisibleTo is checked
    // against the dialog, so this also works while FormShow runs before the dialog appears.
    if (!formaEncontrada_ || !cbOperadora->isVisibleTo(this)) return;
    QStringList operadoras;
    SqlQuery& o = DM1->Abrir(QStringLiteral("SELECT CODOPE,MAQDES FROM CARTAO_OPERADORA_TAXA_FORMA_PAGTO,CARTAO_CREDITO_OPERADORA "
                                            "WHERE OPECAR=CODOPE AND EMPCOD=")
                             + QString::number(Sessao.EmpresaCodigo) + QStringLiteral(" AND FORPAG=") + InfoPagto.InfoPagtoForma);
    for (o.first(); !o.eof(); o.next()) operadoras << o.field(QStringLiteral("MAQDES")).asTrimmed();
    o.close();
    // When no operator is tied to this form, the list loaded by FormShow is kept.
    if (operadoras.isEmpty()) return;
    cbOperadora->clear();
    cbOperadora->addItems(operadoras);
    cbOperadora->setCurrentIndex(0);
}

void TFInfoPagto::BBConfirmarClick()
{
    if (!preparado_) return;
    // Each refusal shows its message and moves the focus to the field at fault; returning ends the
    // click without InfoPagtoConfirmou or accept().
    auto recusar = [](const QString& texto, QWidget* campo) {
        ui::Informar(texto);
        FocoDefinir(campo);
    };
    if (cbTipo->currentText().isEmpty()) return recusar(QStringLiteral("O Tipo deve ser informado!"), cbTipo);
    // The type is resolved again here, so the codes stored are those of the type selected at the
    // moment of confirming.
    FormaPagtoLer();
    if (!formaEncontrada_) return recusar(QString::fromUtf8("Forma de pagamento não catastrada!"), cbTipo);
    const Money valor = EditValor->valor();
    // A payment or change of nothing, or a negative one, would become a row
    // that takes money off the batch: refused for every class.
    if (valor <= Money()) return recusar(QStringLiteral("O Valor deve ser maior que zero!"), EditValor);
    const bool recebimento = RBRecebimento->isChecked();
    // For class D only a receipt is held to the client's credit limit; a change entry of any value
    // passes this check.
    if (classe_ == u"D" && recebimento && valor > InfoPagto.InfoPagtoCreditoLimite)
        return recusar(QStringLiteral("O Valor informado esta maior que o saldo de credito do cliente!"), EditValor);
    // Whether a document is required follows the field's visibility; when the field is hidden, the
    // literal text "null" is stored as the document.
    const bool documento = EditDocumento->isVisibleTo(this);
    if (documento && EditDocumento->text().trimmed().isEmpty())
        return recusar(classe_ == u"B" ? QString::fromUtf8("O Nº Documento deve ser informado!")
                                       : QString::fromUtf8("O Nº Aprovação deve ser informado!"),
                       EditDocumento);
    InfoPagto.InfoPagtoDocumento = documento ? EditDocumento->text() : QStringLiteral("null");
    InfoPagto.InfoPagtoFormaNome = cbTipo->currentText();
    if (cbOperadora->isVisibleTo(this)) {
        if (cbOperadora->currentText().isEmpty())
            return recusar(QStringLiteral("A Operadora do cartão deve ser informada!"), cbOperadora);
        // The operator chosen must still exist under its caption (MAQDES).
        SqlQuery& o = DM1->Abrir(QStringLiteral("SELECT OPECAR FROM CARTAO_CREDITO_OPERADORA WHERE MAQDES=") + SqlTexto(cbOperadora->currentText()));
        const bool existe = !o.eof();
        o.close();
        if (!existe) return recusar(QString::fromUtf8("Operadora do cartão não cadastrada!"), cbOperadora);
    }
    if (classe_ == u"B") {
        // For the bank class, the account chosen in the list replaces the PARAMPROG defaults, and
        // the form's operation code from FormaPagtoLer must not be blank.
        const ContaCartao* conta = Contas->escolhida();
        if (!conta) return recusar(QStringLiteral("Nenhuma conta encontrada!"), EditValor);
        InfoPagto.InfoPagtoContaEmpresa = int(conta->empresa);
        InfoPagto.InfoPagtoBanco = int(conta->banco);
        InfoPagto.InfoPagtoConta = conta->contban;
        if (InfoPagto.InfoPagtoOperacao.trimmed().isEmpty())
            return recusar(QString::fromUtf8("Operação financeira não informada para esta forma de pagamento!"), cbTipo);
    }
    if (classe_ == u"S") {
        // Commission: the value may not exceed the commission balance, and when switch 319 is "N"
        // it may not exceed InfoPagtoValorPermitido either. For example, with a balance of 100 and
        // 50 permitted, 80 is refused under "N" and accepted otherwise.
        if (valor > InfoPagto.InfoPagtoComissaoSaldo)
            return recusar(QStringLiteral("O Valor esta superior ao saldo da comissão!"), EditValor);
        if (!comissaoTroco_ && valor > InfoPagto.InfoPagtoValorPermitido)
            return recusar(QStringLiteral("O Valor esta superior ao permitido par esta operação!"), EditValor);
    }
    InfoPagto.InfoPagtoValor = valor;
    InfoPagto.InfoPagtoModo = recebimento ? QStringLiteral("R") : QStringLiteral("T");
    // A hidden instalment field always stores 1.
    InfoPagto.InfoPagtoParcelas = EditParcelas->isVisibleTo(this) ? EditParcelas->value() : 1;
    InfoPagto.InfoPagtoConfirmou = true;
    accept();
}

bool TFInfoPagto::eventFilter(QObject* o, QEvent* e)
{
    // Enter confirms from the value field for classes A, D and S, and from the instalment field
    // for every class; in the other fields it moves on as a Tab would.
    const bool tratou = financeiro::EntradaTeclaTratar(this, o, e, [this] { BBConfirmarClick(); }, [this](QObject* campo) {
        return (campo == EditValor && (classe_ == u"A" || classe_ == u"D" || classe_ == u"S")) || campo == EditParcelas;
    });
    return tratou || QDialog::eventFilter(o, e);
}

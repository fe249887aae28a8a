/*
 * Lists the sale types the user may choose, proposes one, and on confirmation checks the typed
 * name before storing the chosen TIPSAID in the shared Operacao record. FormShow fills the
 * editable combo from the user's USUARIO_CONTVEND rows with USUACESSA 'S', ordered by name. It
 * then proposes the user's own default type, or the first listed name when there is none.
 * BBConfirmarClick rejects an empty, unknown or forbidden name through TipoSaidaDireitoLer and
 * leaves Operacao untouched on each of them. Return or Enter in the combo and F10 confirm; F11
 * rejects.
 */
#include "UOperacao.h"

#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

OperacaoVariaveis Operacao;
TFOperacao* FOperacao = nullptr;

TFOperacao::TFOperacao(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FOperacao"));
    ui::Abertura::instalar(this, [this] { FormShow(); });
    setWindowTitle(QStringLiteral("Operação"));
    setModal(true);
    cxComboBox1 = new QComboBox(this);
    cxComboBox1->setObjectName(QStringLiteral("cxComboBox1"));
    // The combo is editable but never inserts what is typed. A name typed by hand stays only in
    // the edit text, and BBConfirmarClick checks it against TIPO_SAIDA.
    cxComboBox1->setEditable(true);
    cxComboBox1->setInsertPolicy(QComboBox::NoInsert);
    cxComboBox1->setMinimumWidth(280);
    // The filter catches Return and Enter in the combo so that they confirm the choice.
    cxComboBox1->installEventFilter(this);
    BBConfirmar = new QPushButton(QStringLiteral("Confirmar (F10)"), this);
    BBCancelar = new QPushButton(QStringLiteral("Cancelar (F11)"), this);
    // No button presses itself on Enter; Enter reaches eventFilter instead.
    for (QPushButton* b : {BBConfirmar, BBCancelar}) b->setAutoDefault(false);
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(new QLabel(QStringLiteral("Operação"), this));
    raiz->addWidget(cxComboBox1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BBConfirmar);
    botoes->addWidget(BBCancelar);
    raiz->addLayout(botoes);
    connect(BBConfirmar, &QPushButton::clicked, this, ui::guardado([this] { BBConfirmarClick(); }));
    connect(BBCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

QString MensagemTipoSaidaNaoHabilitado() { return QStringLiteral("Função não habilitada para este usuário!"); }

TipoSaidaDireito TipoSaidaDireitoLer(const QString& nome)
{
    // A type the user may not use is not accepted, even when typed by hand:
    // those of his list and his own default type.
    const QString usuario = QString::number(Sessao.UsuarioCodigo);
    // Reads one row per TIPO_SAIDA with exactly that name. PERMITIDA is 'S' when the user's
    // USUARIO_CONTVEND grants the type with USUACESSA 'S', or when the user's MODULO is that type.
    SqlQuery& q = DM1->Abrir(QStringList{
        QStringLiteral("select T.TIPSAID,"),
        QStringLiteral("CASE WHEN EXISTS(select 1 from USUARIO_CONTVEND U where U.USUCOD=") + usuario
            + QStringLiteral(" and U.TIPSAID=T.TIPSAID and U.USUACESSA='S')"),
        QStringLiteral("OR EXISTS(select 1 from USUARIO U where U.USUCOD=") + usuario
            + QStringLiteral(" and U.MODULO=T.TIPSAID) THEN 'S' ELSE 'N' END PERMITIDA"),
        QStringLiteral("from TIPO_SAIDA T where T.TIPSAIDNOME=") + SqlTexto(nome),
    });
    TipoSaidaDireito d;
    // No row: cadastrado stays false, tipo 0 and permitido false.
    d.cadastrado = !q.isEmpty();
    if (d.cadastrado) {
        d.tipo = int(q.field(QStringLiteral("TIPSAID")).asInt());
        // Anything other than a trimmed 'S' is not permitted.
        d.permitido = q.field(QStringLiteral("PERMITIDA")).asTrimmed() == u"S";
    }
    q.close();
    return d;
}

void TFOperacao::FormShow()
{
    // Cleared at every show, so a cancel reports no confirmation.
    Operacao.OperacaoConfirmada = false;
    // A zero proposed type is replaced by 1.
    if (Operacao.OperacaoTipo == 0) Operacao.OperacaoTipo = 1;
    const QString usuario = QString::number(Sessao.UsuarioCodigo);
    cxComboBox1->clear();
    SqlQuery& q = DM1->Abrir(QStringLiteral("Select TIPSAIDNOME From USUARIO_CONTVEND U,TIPO_SAIDA T Where USUCOD=") + usuario
                             + QStringLiteral(" and U.TIPSAID=T.TIPSAID and USUACESSA='S' Order by TIPSAIDNOME"));
    QStringList nomes;
    for (q.first(); !q.eof(); q.next()) nomes << q.field(QStringLiteral("TIPSAIDNOME")).asTrimmed();
    q.close();
    cxComboBox1->addItems(nomes);
    // The first listed name is proposed, or an empty text when the list is empty. It is overridden
    // by the name of the user's default type when that read finds one. For example, with the list
    // {A, B} and a default type named B, B is shown.
    QString proposta = nomes.value(0);
    SqlQuery& p = DM1->Abrir(QStringLiteral("select TIPSAIDNOME from usuario,TIPO_SAIDA where MODULO=TIPSAID and USUCOD=") + usuario);
    if (!p.isEmpty()) proposta = p.field(QStringLiteral("TIPSAIDNOME")).asTrimmed();
    p.close();
    // On an editable combo this sets the edit text itself, so a default type missing from the list
    // is still shown.
    cxComboBox1->setCurrentText(proposta);
    cxComboBox1->setFocus();
}

void TFOperacao::BBConfirmarClick()
{
    const QString nome = cxComboBox1->currentText().trimmed();
    if (nome.isEmpty()) {
        ui::Erro(QStringLiteral("A Operação deve ser informada!"));
        cxComboBox1->setFocus();
        return;
    }
    // The checks run in order: empty, unknown, not permitted. Each failure returns focus to the
    // combo and leaves Operacao unchanged.
    const TipoSaidaDireito d = TipoSaidaDireitoLer(nome);
    if (!d.cadastrado) {
        ui::Erro(QStringLiteral("Operação não cadastrada!"));
        cxComboBox1->setFocus();
        return;
    }
    if (!d.permitido) {
        ui::Erro(MensagemTipoSaidaNaoHabilitado());
        cxComboBox1->setFocus();
        return;
    }
    // Only an accepted name writes the type and the confirmation.
    Operacao.OperacaoTipo = d.tipo;
    Operacao.OperacaoConfirmada = true;
    accept();
}

bool TFOperacao::eventFilter(QObject* o, QEvent* e)
{
    if (o == cxComboBox1 && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Confirms exactly as F10 does, and returning true keeps the key from the combo.
            ui::Protegido([this] { BBConfirmarClick(); });
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TFOperacao::keyPressEvent(QKeyEvent* e)
{
    // F10 and F11 match the button captions.
    if (e->key() == Qt::Key_F10) {
        ui::Protegido([this] { BBConfirmarClick(); });
        return;
    }
    if (e->key() == Qt::Key_F11) {
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

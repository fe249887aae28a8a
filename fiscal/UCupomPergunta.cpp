#include "UCupomPergunta.h"

#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CupomPerguntaVariaveis CupomPergunta;
TFCupomPergunta* FCupomPergunta = nullptr;

QString CupomPerguntaTexto(const QString& modelo)
{
    return modelo.trimmed() == u"59" ? QStringLiteral("Deseja emitir o Cupom SAT da venda ")
                                     : QStringLiteral("Deseja emitir o Cupom NFC-e da venda ");
}

TFCupomPergunta::TFCupomPergunta(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FCupomPergunta"));
    setWindowTitle(QStringLiteral("Cupom Fiscal"));
    setModal(true);
    ui::Abertura::instalar(this, [this] { FormShow(); });
    LPergunta = new QLabel(this);
    LPergunta->setObjectName(QStringLiteral("LPergunta"));
    auto* lLoja = new QLabel(QStringLiteral("Selecionar a Loja"), this);
    // Only the user's own shops can be chosen: a typed name could reach a shop
    // the user has no access to.
    CBLoja = new QComboBox(this);
    CBLoja->setObjectName(QStringLiteral("CBLoja"));
    CBLoja->setEditable(false);
    lLoja->setBuddy(CBLoja);
    BBConfirmar = new QPushButton(QStringLiteral("Confirmar"), this);
    BBConfirmar->setObjectName(QStringLiteral("BBConfirmar"));
    BBConfirmar->setDefault(true);
    BBCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    BBCancelar->setObjectName(QStringLiteral("BBCancelar"));

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BBConfirmar);
    botoes->addWidget(BBCancelar);
    auto* l = new QVBoxLayout(this);
    l->addWidget(LPergunta);
    l->addWidget(lLoja);
    l->addWidget(CBLoja);
    l->addLayout(botoes);

    connect(BBConfirmar, &QPushButton::clicked, this, ui::guardado([this] { BBConfirmarClick(); }));
    connect(BBCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TFCupomPergunta::FormShow()
{
    CupomPergunta.CupomPerguntaConfirmado = false;
    LPergunta->setText(CupomPerguntaTexto(CupomPergunta.CupomPerguntaModelo));
    LojasCarregar();
}

void TFCupomPergunta::LojasCarregar()
{
    CBLoja->clear();
    SqlQuery& q = DM1->Abrir(QStringLiteral("Select E.EMPCODIGO,EMPFANTASIA,PRIMARIA from EMPRESA E,USUARIO_EMPRESA UE where USUCOD=")
                             + QString::number(Sessao.UsuarioCodigo)
                             + QStringLiteral(" and UE.EMPCODIGO=E.EMPCODIGO Order by EMPFANTASIA"));
    int atual = -1;
    for (q.first(); !q.eof(); q.next()) {
        const qint64 codigo = q.field(QStringLiteral("EMPCODIGO")).asInt();
        if (codigo == Sessao.EmpresaCodigo && atual < 0) atual = CBLoja->count();
        CBLoja->addItem(q.field(QStringLiteral("EMPFANTASIA")).asTrimmed(), QString::number(codigo));
    }
    q.close();
    CBLoja->setCurrentIndex(atual >= 0 ? atual : (CBLoja->count() > 0 ? 0 : -1));
    CupomPergunta.CupomPerguntaEmpresa = CBLoja->currentIndex() >= 0 ? CBLoja->currentData().toString() : QString();
    CBLoja->setFocus();
}

void TFCupomPergunta::BBConfirmarClick()
{
    if (CBLoja->currentIndex() < 0) {
        ui::Erro(QStringLiteral("A Loja deve ser informado!"));
        CBLoja->setFocus();
        return;
    }
    CupomPergunta.CupomPerguntaEmpresa = CBLoja->currentData().toString();
    CupomPergunta.CupomPerguntaConfirmado = true;
    accept();
}

/*
 * Shows the active bank accounts as cards, one at a time. carregar reads the rows of
 * ContasBancariasGrupoSql into contas_ and asks ContaFocoEscolher which card to focus. mostrar
 * draws the card at an index clamped into the list and enables each arrow only where an account
 * lies beyond it. After mostrar, atual_ is -1 exactly when contas_ is empty, and escolhida then
 * gives nullptr.
 */
#include "UContasBancarias.h"

#include "UFinanceiroTela.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QString ContasBancariasGrupoSql(const QString& paramGroupEmp, const QString& grupo)
{
    QStringList l{QStringLiteral("Select CONTBAN,CONTBAN+' - '+CONTBANCTITULAR CONTA,C.BANCO,C.EMPCODIGO,EMPFANTASIA LOJA,BANCNOME "
                                 "From CONT_BANC C left join BANCO B ON B.BANCO=C.BANCO LEFT JOIN EMPRESA E ON "
                                 "E.EMPCODIGO=C.EMPCODIGO Where C.ATIVSN='S'")};
    // With the group switch set to S, only the accounts of companies in the session's group are
    // listed; the group code goes in as a number from CodigoNumero.
    if (paramGroupEmp.trimmed().toUpper() == u"S")
        l << QStringLiteral("AND exists(SELECT EMPGRU_ID FROM EMPRESA_GRUPO_EMP WHERE EMPGRU_EMP=C.EMPCODIGO AND EMPGRU_ID=")
                 + QString::number(CodigoNumero(grupo)) + u')';
    l << QStringLiteral("Order by CONTBANCTITULAR");
    return l.join(u'\n');
}

ContasBancariasLista::ContasBancariasLista(QWidget* parent) : QWidget(parent)
{
    LBBanco = new QLabel(this);
    LBBanco->setObjectName(QStringLiteral("LBBanco"));
    LBConta = new QLabel(this);
    LBConta->setObjectName(QStringLiteral("LBConta"));
    LBLoja = new QLabel(this);
    LBLoja->setObjectName(QStringLiteral("LBLoja"));
    LBVazio = new QLabel(QStringLiteral("Nenhuma conta localizada"), this);
    LBVazio->setObjectName(QStringLiteral("LBVazio"));
    BBAnterior = financeiro::Botao(this, "BBContaAnterior", QStringLiteral("<"));
    BBProxima = financeiro::Botao(this, "BBContaProxima", QStringLiteral(">"));
    auto* cartao = new QVBoxLayout;
    cartao->addWidget(new QLabel(QStringLiteral("Listagem de Contas"), this));
    cartao->addWidget(LBBanco);
    cartao->addWidget(LBConta);
    cartao->addWidget(LBLoja);
    cartao->addWidget(LBVazio);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(BBAnterior);
    l->addLayout(cartao, 1);
    l->addWidget(BBProxima);
    connect(BBAnterior, &QPushButton::clicked, this, [this] { mostrar(atual_ - 1); });
    connect(BBProxima, &QPushButton::clicked, this, [this] { mostrar(atual_ + 1); });
    // Starts in the empty state, with both arrows off, until carregar runs.
    mostrar(-1);
}

void ContasBancariasLista::carregar(qint64 empresa, qint64 contaEmpresa, qint64 contaBanco, const QString& conta)
{
    // Cleared first, so a read that throws leaves no cards and mostrar shows the empty state.
    contas_.clear();
    // The list is a help to choose: a failure leaves what was read, without a message.
    try {
        SqlQuery& q = DM1->Abrir(ContasBancariasGrupoSql(Sessao.ParamGroupEmp, Sessao.EmpresaGrupo));
        contas_ = ContasCartoesLer(q);
        q.close();
    } catch (const std::exception&) {
    }
    // The arrows follow the card shown, so a preselected card in the middle
    // of the list still lets the operator reach the accounts before it.
    mostrar(ContaFocoEscolher(contas_, empresa, contaEmpresa, contaBanco, conta));
}

void ContasBancariasLista::mostrar(int i)
{
    const bool vazio = contas_.empty();
    LBVazio->setVisible(vazio);
    if (vazio) {
        atual_ = -1;
        LBBanco->clear();
        LBConta->clear();
        LBLoja->clear();
        BBAnterior->setEnabled(false);
        BBProxima->setEnabled(false);
        return;
    }
    // Any index is clamped into the list: with three accounts, 5 shows the third and -1 shows the
    // first.
    atual_ = std::clamp(i, 0, int(contas_.size()) - 1);
    const ContaCartao& c = contas_[size_t(atual_)];
    ContaBancoMostrar(LBBanco, c);
    LBConta->setText(QStringLiteral("Conta: ") + c.conta);
    LBLoja->setText(QStringLiteral("Loja: ") + c.loja);
    BBAnterior->setEnabled(atual_ > 0);
    // The next arrow is on only while an account follows: with three accounts it is off at index
    // 2.
    BBProxima->setEnabled(atual_ + 1 < int(contas_.size()));
}

const ContaCartao* ContasBancariasLista::escolhida() const
{
    return atual_ >= 0 && size_t(atual_) < contas_.size() ? &contas_[size_t(atual_)] : nullptr;
}

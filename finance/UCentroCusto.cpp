#include "UCentroCusto.h"

#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "core/UPesqCentCusto.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/ValorEdit.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

int CentroCustoGrausLimitar(qint64 qgrau)
{
    if (qgrau < 1) return 1;
    return qgrau > CentroCustoNiveisMax ? CentroCustoNiveisMax : int(qgrau);
}

int CentroCustoNivelTamanho(int nivel, int graus) { return nivel >= graus ? 5 : 3; }

QStringList CentroCustoContaDividir(const QString& digitos, int graus)
{
    if (graus <= 1) return {digitos};
    QStringList l;
    for (int k = 1; k <= graus; ++k) l << digitos.mid(3 * (k - 1), CentroCustoNivelTamanho(k, graus));
    return l;
}

QString CentroCustoNivelCompletar(const QString& texto, int nivel, int graus)
{
    const QString d = NumerosExtrair(texto);
    if (d.isEmpty()) return {};
    return ZerosEsquerda(d, CentroCustoNivelTamanho(nivel, graus));
}

QString CentroCustoContaMontar(const QStringList& niveis)
{
    QString conta = niveis.value(0).trimmed();
    for (int i = 1; i < niveis.size(); ++i) {
        const QString n = niveis[i].trimmed();
        if (n.isEmpty()) break;
        conta += u'.' + n;
    }
    return conta;
}

QString CentroCustoNivelSql(const QString& codigo, int nivel)
{
    return QStringLiteral("Select NOMECENT From CENTRO_CUSTO Where CONTCENT=") + SqlTexto(codigo) + QStringLiteral(" and GRAUCENT=")
        + QString::number(nivel);
}

namespace {
bool semCodigo(const QString& digitos)
{
    for (QChar c : digitos)
        if (c != u'0') return false;
    return true;
}
} // namespace

CentroCustoEntrada::CentroCustoEntrada(QWidget* parent) : QWidget(parent)
{
    auto* g = new QGridLayout(this);
    g->setContentsMargins(0, 0, 0, 0);
    for (int n = 1; n <= CentroCustoNiveisMax; ++n) {
        const size_t i = size_t(n - 1);
        legendas_[i] = new QLabel(n == 1 ? QStringLiteral("Centro de Custo") : QStringLiteral("."), this);
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("cxNivel%1").arg(n));
        e->setMaxLength(10);
        e->installEventFilter(this);
        niveis_[i] = e;
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("cxNivelBusca%1").arg(n));
        b->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
        b->setFocusPolicy(Qt::NoFocus);
        buscas_[i] = b;
        auto* t = new QTimer(this);
        t->setSingleShot(true);
        t->setInterval(300);
        timers_[i] = t;
        g->addWidget(legendas_[i], 0, 2 * (n - 1), 1, 2);
        g->addWidget(e, 1, 2 * (n - 1));
        g->addWidget(b, 1, 2 * (n - 1) + 1);

        connect(e, &QLineEdit::textEdited, this, [this, n](const QString& texto) {
            if (n <= graus_ && NumerosExtrair(texto).size() >= CentroCustoNivelTamanho(n, graus_)) focoSeguinte(n);
        });
        connect(e, &QLineEdit::returnPressed, this, ui::guardado([this, n] { pesquisar(n); }));
        connect(b, &QToolButton::clicked, this, ui::guardado([this, n] { pesquisar(n); }));
        connect(t, &QTimer::timeout, this, [this, n] { ui::Protegido([this, n] { nivelVerificar(n); }); });
    }
    const int c = 2 * CentroCustoNiveisMax;
    g->addWidget(new QLabel(QStringLiteral("Valor"), this), 0, c);
    Valor = new ValorEdit(this);
    Valor->setObjectName(QStringLiteral("cxValorCentro"));
    g->addWidget(Valor, 1, c);
    Confirmar = new QPushButton(QStringLiteral("Confirmar"), this);
    Confirmar->setObjectName(QStringLiteral("BBConfirmaCentro"));
    Confirmar->setAutoDefault(false);
    g->addWidget(Confirmar, 1, c + 1);
    g->addWidget(new QLabel(QString::fromUtf8("Descrição"), this), 2, 0, 1, 2);
    Descricao = new QLineEdit(this);
    Descricao->setObjectName(QStringLiteral("cxDescricaoCentro"));
    Descricao->setReadOnly(true);
    Descricao->setFocusPolicy(Qt::NoFocus);
    g->addWidget(Descricao, 3, 0, 1, c + 2);

    connect(Valor, &QLineEdit::returnPressed, this, [this] { emit incluir(); });
    connect(Confirmar, &QPushButton::clicked, this, [this] { emit incluir(); });
    definirGraus(1);
}

void CentroCustoEntrada::definirGraus(int graus)
{
    graus_ = CentroCustoGrausLimitar(graus);
    for (int n = 1; n <= CentroCustoNiveisMax; ++n) {
        const bool v = n <= graus_;
        const size_t i = size_t(n - 1);
        niveis_[i]->setVisible(v);
        buscas_[i]->setVisible(v);
        legendas_[i]->setVisible(v);
        niveis_[i]->setPlaceholderText(QString(CentroCustoNivelTamanho(n, graus_), u'0'));
    }
}

int CentroCustoEntrada::primeiroInvalido() const
{
    for (int n = 1; n <= CentroCustoNiveisMax; ++n)
        if (!validos_[size_t(n - 1)]) return n;
    return 0;
}

QStringList CentroCustoEntrada::niveisTexto() const
{
    QStringList l;
    for (int n = 1; n <= graus_; ++n) l << nivel(n)->text().trimmed();
    return l;
}

void CentroCustoEntrada::contaAplicar(const QString& digitos)
{
    if (digitos.isEmpty()) {
        for (QLineEdit* e : niveis_) e->clear();
        nomes_.fill(QString());
        Descricao->clear();
        return;
    }
    const QStringList partes = CentroCustoContaDividir(digitos, graus_);
    for (int n = 1; n <= graus_; ++n) nivel(n)->setText(partes.value(n - 1));
    for (int n = 1; n <= graus_; ++n) nivelSair(n);
}

void CentroCustoEntrada::limpar()
{
    for (int n = 1; n <= CentroCustoNiveisMax; ++n) {
        timers_[size_t(n - 1)]->stop();
        nivel(n)->clear();
    }
    nomes_.fill(QString());
    validos_.fill(false);
    Descricao->clear();
    Valor->clear();
    completo_ = false;
}

void CentroCustoEntrada::nivelSair(int n) { timers_[size_t(n - 1)]->start(); }

void CentroCustoEntrada::nivelVerificar(int n)
{
    timers_[size_t(n - 1)]->stop();
    QLineEdit* e = nivel(n);
    if (!e->text().isEmpty()) e->setText(CentroCustoNivelCompletar(e->text(), n, graus_));
    GrausValidar(n);
}

void CentroCustoEntrada::GrausValidar(int n)
{
    validos_.fill(true);
    for (int k = 1; k <= CentroCustoNiveisMax; ++k) {
        if (!semCodigo(NumerosExtrair(nivel(k)->text()))) continue;
        nomes_[size_t(k - 1)].clear();
        if (k <= graus_) validos_[size_t(k - 1)] = false;
    }
    const QString codigo = NumerosExtrair(nivel(n)->text());
    if (!semCodigo(codigo)) {
        // A level whose check could not run is not valid: only the read makes it so.
        validos_[size_t(n - 1)] = false;
        SqlQuery& q = DM1->Abrir(CentroCustoNivelSql(codigo, n));
        const bool achou = !q.eof();
        const QString nomeLido = achou ? q.field(QStringLiteral("NOMECENT")).asTrimmed() : QString();
        q.close();
        if (!achou) {
            ui::Erro(QString::fromUtf8("Centro de Custto do %1º Grau Não esta Cadastrado!").arg(n));
            nivel(n)->clear();
            FocoDefinir(nivel(n));
            validos_[size_t(n - 1)] = false;
            completo_ = false;
            return;
        }
        validos_[size_t(n - 1)] = true;
        nomes_[size_t(n - 1)] = (n > 1 ? QStringLiteral("-") : QString()) + nomeLido;
        if (n == graus_) {
            completo_ = true;
            emit completou();
        }
    }
    Descricao->setText(nomes_[0] + nomes_[1] + nomes_[2] + nomes_[3] + nomes_[4] + nomes_[5]);
}

void CentroCustoEntrada::pesquisar(int n)
{
    PesqCentCusto.PesqCentCustoGraus = n;
    PesqCentCusto.PesqCentCustoSelecionou = false;
    {
        TFPesqCentCusto d(window());
        FPesqCentCusto = &d;
        ui::ModalExecutar(d);
        FPesqCentCusto = nullptr;
    }
    if (!PesqCentCusto.PesqCentCustoSelecionou) return;
    nivel(n)->setText(PesqCentCusto.PesqCentCustoConta);
    focoSeguinte(n);
    // The code chosen is checked as a typed one is, wherever the focus went.
    nivelSair(n);
}

void CentroCustoEntrada::focoSeguinte(int n)
{
    if (n < graus_) nivel(n + 1)->setFocus();
    else Valor->setFocus();
}

bool CentroCustoEntrada::eventFilter(QObject* o, QEvent* e)
{
    // Another window taking the focus (the picker, a message) is not leaving the field.
    if (e->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(e)->reason() != Qt::ActiveWindowFocusReason
        && static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason)
        for (int n = 1; n <= CentroCustoNiveisMax; ++n)
            if (o == nivel(n)) nivelSair(n);
    return QWidget::eventFilter(o, e);
}

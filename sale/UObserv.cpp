#include "UObserv.h"

#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "UFinalizacao.h"
#include "UVendaEscritas.h"
#include "platform/db/Conferencia.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

ObservVariaveis Observ;
TFObserv* FObserv = nullptr;

TFObserv::TFObserv(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FObserv"));
    ui::Abertura::instalar(this, [this] { FormShow(); });
    setWindowTitle(QStringLiteral("Observação"));
    setModal(true);
    auto botao = [this](const QString& texto) {
        auto* b = new QToolButton(this);
        b->setText(texto);
        b->setAutoRaise(true);
        return b;
    };
    BBConfirmar = botao(QStringLiteral("Confirmar"));
    BBCancelar = botao(QStringLiteral("Cancelar"));
    BBConfirmar->setObjectName(QStringLiteral("BBConfirmar"));
    BBCancelar->setObjectName(QStringLiteral("BBCancelar"));
    cxMemo1 = new QPlainTextEdit(this);
    cxMemo1->setObjectName(QStringLiteral("cxMemo1"));
    auto* barra = new QHBoxLayout;
    barra->addWidget(BBConfirmar);
    barra->addWidget(BBCancelar);
    barra->addStretch();
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(barra);
    raiz->addWidget(new QLabel(QStringLiteral("Observação da venda"), this));
    raiz->addWidget(cxMemo1, 1);
    resize(460, 260);
    connect(BBConfirmar, &QToolButton::clicked, this, ui::guardado([this] { BBConfirmarClick(); }));
    connect(BBCancelar, &QToolButton::clicked, this, &QDialog::reject);
}

QString TFObserv::condicao() const
{
    return QStringLiteral(" Where PEDIDO=") + QString::number(Observ.ObservVendaPedido.trimmed().toLongLong())
           + QStringLiteral(" and EMPCODIGO=") + QString::number(Sessao.EmpresaCodigo);
}

void TFObserv::FormShow()
{
    SqlQuery& q = DM1->Abrir(QStringLiteral("SELECT SAIDOBS from SAIDA") + condicao());
    cxMemo1->setPlainText(q.isEmpty() ? QString() : q.field(QStringLiteral("SAIDOBS")).asString());
    q.close();
    cxMemo1->setFocus();
}

void TFObserv::BBConfirmarClick()
{
    // On the sale's one road: read back from the header after a lost answer,
    // and written only while the sale is still open on the server.
    const QString texto = cxMemo1->toPlainText();
    const int empresa = Sessao.EmpresaCodigo;
    const QString pedido = QString::number(Observ.ObservVendaPedido.trimmed().toLongLong());
    const QVariantMap colunas{{QStringLiteral("SAIDOBS"), texto}};
    const Db::Linha linha{QStringLiteral("SAIDA"), {{QStringLiteral("EMPCODIGO"), empresa}, {QStringLiteral("PEDIDO"), pedido.toLongLong()}}, colunas};
    // Confirmed as the server holds it, nothing goes: a lost answer could never tell.
    Db::Leitura lida = Db::ConferirLinhaAcima(linha);
    lida.lerAntes = true;
    // What the screen read of the header follows this write (the finishing
    // writes the header over it as it stands then), and so does the payment
    // page's memo, which the finishing writes.
    const auto mostrar = [&texto] {
        if (VendaEscritasTela.ObservacaoMostrar) VendaEscritasTela.ObservacaoMostrar(texto);
    };
    try {
        ComoLidoSeguir(FinalizacaoCabecalho(empresa, pedido), VendaEscritaRegistro(empresa, pedido), colunas, [&] {
            return VendaGravar(empresa, pedido,
                               VendaEnvio{VendaEscrita::Observacao, QStringLiteral("a observação da venda"), linha.enviado, QString(), {}},
                               [&]() -> QVariant {
                                   DM1->Executar(QStringLiteral("update SAIDA Set SAIDOBS=") + SqlTexto(texto) + condicao());
                                   return {};
                               },
                               lida);
        });
    } catch (const ui::Abort&) {
        // The sale is no longer open (told, the screen reset): nothing is left to note.
        reject();
        throw;
    } catch (const DbError& e) {
        // This observation, sent by an earlier opening, is on the server: nothing went now.
        if (Db::AnteriorIgualDe(e)) mostrar();
        throw;
    }
    mostrar();
    accept();
}

void TFObserv::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        arrastando_ = true;
        arrasto_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QDialog::mousePressEvent(e);
}

void TFObserv::mouseMoveEvent(QMouseEvent* e)
{
    if (arrastando_ && (e->buttons() & Qt::LeftButton)) move(e->globalPosition().toPoint() - arrasto_);
    QDialog::mouseMoveEvent(e);
}

void TFObserv::mouseReleaseEvent(QMouseEvent* e)
{
    arrastando_ = false;
    QDialog::mouseReleaseEvent(e);
}

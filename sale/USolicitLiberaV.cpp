/*
 * A modal dialog that sends a sale's release request and follows its answer. On showing, FormShow
 * fixes the procedure's ASU, USU and REM, starts a five-second timer, sends the reason if there is
 * one, and lists the messages. Each tick calls Timer1Timer, which re-lists through acompanhar with
 * an empty message and reason. acompanhar fills the per-call parameters, rebuilds DSAcompanha from
 * the result rows and hands the output CHE to statusMostrar, which records it and swaps Enviar for
 * Ok. done sets fechado_ and stops the timer so no tick restarts it.
 */
#include "USolicitLiberaV.h"

#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/ui/Abertura.h"
#include "platform/db/Escritas.h"
#include "platform/db/Pendencia.h"
#include "platform/ui/Ui.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

SolicitLiberaVVariaveis SolicitLiberaV;
TFSolicitLiberaV* FSolicitLiberaV = nullptr;

namespace {

// Declared once in the constructor. CHE is input and output and carries the request's status back
// after each call.
void acompanhamentoDefinir(StoredProc& sp)
{
    sp.retorno()
        .entrada(QStringLiteral("COD"), ParamTipo::Integer)
        .entrada(QStringLiteral("EMP"), ParamTipo::Integer)
        .entrada(QStringLiteral("TIP"), ParamTipo::VarChar, 1)
        .entrada(QStringLiteral("OPE"), ParamTipo::VarChar, 2)
        .entrada(QStringLiteral("MEN"), ParamTipo::VarChar, 2000)
        .entrada(QStringLiteral("MOT"), ParamTipo::VarChar, 2000)
        .entrada(QStringLiteral("ASU"), ParamTipo::VarChar, 100)
        .entrada(QStringLiteral("USU"), ParamTipo::Integer)
        .entrada(QStringLiteral("REM"), ParamTipo::Integer)
        .entradaSaida(QStringLiteral("CHE"), ParamTipo::VarChar, 1);
}

// TIP "V" and OPE "L" are fixed. ASU, USU and REM are not set here, so they keep what FormShow
// gave them.
void acompanhamentoPreencher(StoredProc& sp, qint64 pedido, int empresa, const QString& mensagem, const QString& motivo)
{
    sp.set(QStringLiteral("COD"), pedido);
    sp.set(QStringLiteral("EMP"), empresa);
    sp.set(QStringLiteral("TIP"), QStringLiteral("V"));
    sp.set(QStringLiteral("OPE"), QStringLiteral("L"));
    sp.set(QStringLiteral("MEN"), mensagem);
    sp.set(QStringLiteral("MOT"), motivo);
}

// A STATUS other than A, F or L gets an empty icon.
QIcon iconeStatus(QStyle* s, const QString& st)
{
    if (st == u"A") return s->standardIcon(QStyle::SP_BrowserReload);
    if (st == u"F") return s->standardIcon(QStyle::SP_DialogApplyButton);
    if (st == u"L") return s->standardIcon(QStyle::SP_MessageBoxInformation);
    return {};
}

} // namespace

TFSolicitLiberaV::TFSolicitLiberaV(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FSolicitLiberaV"));
    // FormShow runs when the dialog is shown, which resets state for each showing.
    ui::Abertura::instalar(this, [this] { FormShow(); });
    setWindowTitle(QStringLiteral("Solicitação de Liberação de Venda"));
    setModal(true);

    // Must run before any call to acompanhar, which sets these parameters by name.
    acompanhamentoDefinir(ADOSPAcompanha);

    Label1 = new QLabel(this);
    QFont f = Label1->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 3);
    Label1->setFont(f);
    Image1 = new QLabel(this);
    // Column 0 holds the status icon and keeps the message's COD under Qt::UserRole. Timer1Timer
    // uses that COD to restore the selection.
    DSAcompanha = new QStandardItemModel(0, 2, this);
    DSAcompanha->setHorizontalHeaderLabels({QString(), QStringLiteral("Mensagem")});
    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(DSAcompanha);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->verticalHeader()->hide();
    cxGrid1->setColumnWidth(0, 28);
    cxGrid1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    cxGrid1->setWordWrap(true);
    Vazio = new QLabel(QStringLiteral("Nenhuma Solicitação encontrada"), this);
    Vazio->setAlignment(Qt::AlignCenter);
    cxMemo1 = new QPlainTextEdit(this);
    cxMemo1->setObjectName(QStringLiteral("cxMemo1"));
    cxMemo1->setMaximumHeight(80);
    cxButton1 = new QPushButton(QStringLiteral("Enviar"), this);
    cxButton2 = new QPushButton(QStringLiteral("Ok"), this);
    // Neither button becomes the dialog's default, so Enter does not trigger Enviar or Ok.
    for (QPushButton* b : {cxButton1, cxButton2}) b->setAutoDefault(false);
    Timer1 = new QTimer(this);
    Timer1->setInterval(5000);

    auto* status = new QHBoxLayout;
    status->addWidget(Image1);
    status->addWidget(Label1, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(cxButton1);
    botoes->addWidget(cxButton2);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(status);
    raiz->addWidget(cxGrid1, 1);
    raiz->addWidget(Vazio);
    raiz->addWidget(cxMemo1);
    raiz->addLayout(botoes);
    resize(560, 420);

    connect(Timer1, &QTimer::timeout, this, [this] {
        // A failing poll keeps the last status on screen; the next tick tries again,
        // and no tick comes while the poll or its box is running.
        Timer1->stop();
        consulta_.executar([this] { Timer1Timer(); });
        // The restart is skipped when done ran during the poll, so a closed dialog stops polling.
        if (!fechado_) Timer1->start();
    });
    connect(cxButton1, &QPushButton::clicked, this, ui::guardado([this] { cxButton1Click(); }));
    connect(cxButton2, &QPushButton::clicked, this, &QDialog::accept);
}

// Sets fechado_ before stopping, so a tick handler still inside its poll does not start the timer
// again.
void TFSolicitLiberaV::done(int r)
{
    fechado_ = true;
    Timer1->stop();
    QDialog::done(r);
}

qint64 TFSolicitLiberaV::vendaNumero() const
{
    // Uses LiberacaoPedido when it is not blank, and the session's sale otherwise. Text that is
    // not a number gives 0.
    const QString& pedido = SolicitLiberaV.LiberacaoPedido.trimmed().isEmpty() ? Sessao.VendaPedido : SolicitLiberaV.LiberacaoPedido;
    return pedido.trimmed().toLongLong();
}

void TFSolicitLiberaV::acompanhar(const QString& mensagem, const QString& motivo)
{
    StoredProc& sp = ADOSPAcompanha;
    acompanhamentoPreencher(sp, vendaNumero(), Sessao.EmpresaCodigo, mensagem, motivo);
    // Both branches call abrir. The empty case only adds a declaration that this call is a listing
    // read.
    if (mensagem.isEmpty() && motivo.isEmpty()) {
        // Without a message or a reason the procedure only lists the request's messages.
        const Db::LeituraDeclarada soLista("@MEN e @MOT vazios: só lista as mensagens");
        sp.abrir();
    } else {
        sp.abrir();
    }
    const SqlQuery& q = sp.resultado();
    const ResultSet& rs = q.result();
    // Columns are found by name, and a missing column gives a negative index.
    const int iMen = rs.indice(QStringLiteral("MEN"));
    const int iSt = rs.indice(QStringLiteral("STATUS"));
    const int iCod = rs.indice(QStringLiteral("COD"));
    // The list is rebuilt from nothing on every call. With no MEN column or an inactive result, it
    // stays empty and Vazio is shown.
    DSAcompanha->removeRows(0, DSAcompanha->rowCount());
    if (q.active() && iMen >= 0)
        for (const QVariantList& l : rs.linhas) {
            const QString st = iSt >= 0 ? l.value(iSt).toString().trimmed() : QString();
            auto* icone = new QStandardItem(iconeStatus(style(), st), QString());
            icone->setData(iCod >= 0 ? l.value(iCod) : QVariant(), Qt::UserRole);
            DSAcompanha->appendRow({icone, new QStandardItem(l.value(iMen).toString())});
        }
    sp.fechar();
    Vazio->setVisible(DSAcompanha->rowCount() == 0);
    cxGrid1->resizeRowsToContents();
    // The status comes from the output CHE, read after the result is closed.
    statusMostrar(sp.che());
}

// A CHE other than S, A or N still gets stored and shows Ok, but leaves the label and icon as they
// were. Example: "N" shows "Não Aprovada", hides Enviar and shows Ok.
void TFSolicitLiberaV::statusMostrar(const QString& che)
{
    SolicitLiberaV.LiberacaoResultado = che;
    QStyle* s = style();
    if (che == u"S") {
        Label1->setText(QStringLiteral("Venda Aprovada"));
        Image1->setPixmap(s->standardIcon(QStyle::SP_DialogApplyButton).pixmap(32, 32));
    } else if (che == u"A") {
        Label1->setText(QStringLiteral("Aguardando Aprovação"));
        Image1->setPixmap(s->standardIcon(QStyle::SP_BrowserReload).pixmap(32, 32));
    } else if (che == u"N") {
        Label1->setText(QStringLiteral("Não Aprovada"));
        Image1->setPixmap(s->standardIcon(QStyle::SP_DialogCancelButton).pixmap(32, 32));
    }
    const bool aguardando = che == u"A";
    cxButton1->setVisible(aguardando);
    cxButton2->setVisible(!aguardando);
}

void TFSolicitLiberaV::FormShow()
{
    cxMemo1->clear();
    cxButton1->show();
    cxButton2->hide();
    // Starts as "A", so closing before any answer reports that the request is still waiting.
    SolicitLiberaV.LiberacaoResultado = QStringLiteral("A");
    ADOCExecut.definirDestino(DM1->ADOConnection1.destino());
    // These values hold for every call during this showing.
    ADOSPAcompanha.set(QStringLiteral("ASU"), QStringLiteral("Consulta de Aprovação"));
    ADOSPAcompanha.set(QStringLiteral("USU"), Sessao.UsuarioCodigo);
    ADOSPAcompanha.set(QStringLiteral("REM"), 1);
    Label1->setText(QStringLiteral("Aguardando Aprovação"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(32, 32));
    // The polling runs even when the request fails to go out at once.
    fechado_ = false;
    Timer1->start();
    consulta_.executar([this] {
        // The request itself (its reason) is a write of the sale's request:
        // under the frame, a lost answer told by its token.
        const QString motivo = SolicitLiberaV.LiberacaoMotivo;
        // Without a reason, the request is only listed. With a reason, Db::Gravar keys the write
        // by company and sale and sends it through acompanhar.
        if (motivo.isEmpty())
            acompanhar(QString(), QString());
        else
            Db::Gravar(Db::Registro(QStringLiteral("venda.liberacao"), {Sessao.EmpresaCodigo, vendaNumero()}),
                       QString::fromUtf8("a solicitação de liberação"), Db::Envio{{{QStringLiteral("MOT"), motivo}}, QString(), {}},
                       [&]() -> QVariant {
                           acompanhar(QString(), motivo);
                           return {};
                       },
                       Db::Leitura{});
        // Lists the messages again after the send, keeping the selection.
        Timer1Timer();
    });
}

// Remembers the selected message by its COD and selects it again after refreshing. Example: COD 17
// on row 2 that moves to row 3 after refresh is selected on row 3.
void TFSolicitLiberaV::Timer1Timer()
{
    QVariant atual;
    const QModelIndex i = cxGrid1->currentIndex();
    if (i.isValid()) atual = DSAcompanha->item(i.row(), 0)->data(Qt::UserRole);
    acompanhar(QString(), QString());
    if (!atual.isValid()) return;
    for (int r = 0; r < DSAcompanha->rowCount(); ++r)
        if (DSAcompanha->item(r, 0)->data(Qt::UserRole) == atual) {
            cxGrid1->setCurrentIndex(DSAcompanha->index(r, 1));
            break;
        }
}

void TFSolicitLiberaV::cxButton1Click()
{
    const QString texto = cxMemo1->toPlainText().trimmed();
    // A message that is blank after trimming is refused, and focus returns to the box.
    if (texto.isEmpty()) {
        ui::Informar(QStringLiteral("A mensagem deve ser Informado!"));
        cxMemo1->setFocus();
        return;
    }
    // The message belongs to the request of its sale: a lost answer is told
    // by its token, and while the server cannot tell, the next Enviar asks it first.
    const Db::Gravacao g = Db::Gravar(Db::Registro(QStringLiteral("venda.liberacao"), {Sessao.EmpresaCodigo, vendaNumero()}),
                                      QStringLiteral("a mensagem"), Db::Envio{{{QStringLiteral("MEN"), texto}}, QString(), {}},
                                      [&]() -> QVariant {
                                          acompanhar(texto, QString());
                                          return {};
                                      },
                                      Db::Leitura{});
    // The message went out: it leaves the box before anything else can fail,
    // so the next "Enviar" never sends it again. Found on the server after a
    // lost answer, the list is read again to show it; a read that fails is
    // told and leaves the last rows shown.
    cxMemo1->clear();
    if (g.jaGravada || g.respostaPerdida) {
        try {
            acompanhar(QString(), QString());
        } catch (const DbError& e) {
            ui::Erro(QString::fromUtf8("A mensagem foi gravada, mas a lista não pôde ser lida de novo: ") + e.mensagem());
        }
    }
    // Selects and scrolls to the last row of the refreshed list.
    if (DSAcompanha->rowCount() > 0) {
        cxGrid1->setCurrentIndex(DSAcompanha->index(DSAcompanha->rowCount() - 1, 1));
        cxGrid1->scrollToBottom();
    }
}

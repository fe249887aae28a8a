/*
 * Shows one release request's messages and status and keeps them current until the dialog closes.
 * Every read and every sent message goes through SP_LIBERCAO_MENSAGEM, whose rows fill DSAcompanha
 * and whose @CHE becomes the status in the global SolicitLiberacao through StatusLer. FormShow
 * makes the first poll and Timer1 repeats it every 5 seconds, both through consultar, which stops
 * the timer for the step and restarts it only while fechado_ is false; done sets that flag. A
 * message is sent through Db::Gravar under a key per company and request, and its answer is shown
 * directly only when the call ran to its end.
 */
#include "platform/db/Escritas.h"
#include <optional>
#include "USolicitLiberacao.h"

#include "UDM1.h"
#include "platform/db/Leitura.h"
#include "platform/db/Pendencia.h"
#include "platform/db/StoredProc.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <optional>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

// The caller fills the three in-fields before the dialog opens; StatusLer writes the status back
// here at every poll and after every sent message.
SolicitLiberacaoVariaveis SolicitLiberacao;
TFSolicitLiberacao* FSolicitLiberacao = nullptr;

namespace {

// Maps a trimmed STATUS value to a stock icon: "S" apply, "N" cancel, "L" information; any other
// value, "A" included, gets no icon.
QIcon iconeStatus(QStyle* s, const QString& st)
{
    if (st == u"S") return s->standardIcon(QStyle::SP_DialogApplyButton);
    if (st == u"N") return s->standardIcon(QStyle::SP_DialogCancelButton);
    if (st == u"L") return s->standardIcon(QStyle::SP_MessageBoxInformation);
    return {};
}

// Builds a hidden 32x32 status picture; StatusLer shows at most one of the three at a time.
QLabel* figura(QWidget* pai, QStyle::StandardPixmap p)
{
    auto* l = new QLabel(pai);
    l->setPixmap(pai->style()->standardIcon(p).pixmap(32, 32));
    l->hide();
    return l;
}

// SP_LIBERCAO_MENSAGEM on the report connection: the request's messages as
// rows (MEN, STATUS, COD) and its status in @CHE; a non-empty message is stored first.
ResultSet MensagensLer(int codigo, int empresa, int usuario, const QString& mensagem, QString* che = nullptr)
{
    StoredProc sp(&DM1->ADOCRelatorio, QStringLiteral("SP_LIBERCAO_MENSAGEM"));
    sp.retorno()
        .entrada(QStringLiteral("COD"), ParamTipo::Integer)
        .entrada(QStringLiteral("EMP"), ParamTipo::Integer)
        .entrada(QStringLiteral("MEN"), ParamTipo::VarChar, 2000)
        .entrada(QStringLiteral("USU"), ParamTipo::Integer)
        .entrada(QStringLiteral("SIS"), ParamTipo::Char, 1)
        .entradaSaida(QStringLiteral("CHE"), ParamTipo::Char, 1);
    // SIS is always sent as "T", and CHE goes in as "N" before the procedure's answer is read back
    // through sp.che().
    sp.set(QStringLiteral("COD"), codigo);
    sp.set(QStringLiteral("EMP"), empresa);
    sp.set(QStringLiteral("MEN"), mensagem);
    sp.set(QStringLiteral("USU"), usuario);
    sp.set(QStringLiteral("SIS"), QStringLiteral("T"));
    sp.set(QStringLiteral("CHE"), QStringLiteral("N"));
    {
        // Only a call without a message is declared a read; the declaration lives just around
        // abrir because the inner block closes right after it.
        std::optional<Db::LeituraDeclarada> leitura;
        if (mensagem.isEmpty()) leitura.emplace("SP_LIBERCAO_MENSAGEM com @MEN vazio só lista as mensagens");
        sp.abrir();
    }
    // The rows are moved out of the procedure before the report connection is disconnected; @CHE
    // is read after that, from the procedure object.
    ResultSet rs = sp.resultado().takeResult();
    DM1->ADOCRelatorio.desconectar();
    if (che) *che = sp.che();
    return rs;
}

} // namespace

TFSolicitLiberacao::TFSolicitLiberacao(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FSolicitLiberacao"));
    ui::Abertura::instalar(this, [this] { FormShow(); });
    setWindowTitle(QStringLiteral("Solicitação de Liberação"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    // Column 0 holds the status icon with COD and STATUS as item data; column 1 the message text.
    DSAcompanha = new QStandardItemModel(0, 2, this);
    DSAcompanha->setHorizontalHeaderLabels({QString(), QStringLiteral("Mensagem")});
    cxGrid1DBTableView1 = new QTableView(this);
    cxGrid1DBTableView1->setModel(DSAcompanha);
    cxGrid1DBTableView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1DBTableView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1DBTableView1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1DBTableView1->verticalHeader()->hide();
    cxGrid1DBTableView1->setColumnWidth(0, 28);
    cxGrid1DBTableView1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    cxGrid1DBTableView1->setWordWrap(true);
    // Mostrar shows this label only while the model has no rows.
    Vazio = new QLabel(QStringLiteral("Nenhuma Solicitação encontrada"), this);
    Vazio->setAlignment(Qt::AlignCenter);

    Label1 = new QLabel(this);
    QFont f = Label1->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 3);
    Label1->setFont(f);
    // Apply picture for approved, cancel for not approved, reload for awaiting, matching the
    // branches of StatusLer.
    Image1 = figura(this, QStyle::SP_DialogApplyButton);
    Image2 = figura(this, QStyle::SP_DialogCancelButton);
    Image3 = figura(this, QStyle::SP_BrowserReload);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setMaximumHeight(80);
    sBitBtn1 = new QPushButton(QStringLiteral("Mensagem"), this);
    sBitBtn2 = new QPushButton(QStringLiteral("OK"), this);
    // No button is default, so pressing Enter in the dialog neither sends a message nor closes it.
    for (QPushButton* b : {sBitBtn1, sBitBtn2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    Timer1 = new QTimer(this);
    Timer1->setInterval(5000);

    auto* status = new QHBoxLayout;
    for (QLabel* l : {Image1, Image2, Image3}) status->addWidget(l);
    status->addWidget(Label1);
    status->addStretch();
    auto* botoes = new QHBoxLayout;
    // Pictures and buttons stand at the left edge.
    botoes->addWidget(sBitBtn1);
    botoes->addWidget(sBitBtn2);
    botoes->addStretch();
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(status);
    raiz->addWidget(cxGrid1DBTableView1, 1);
    raiz->addWidget(Vazio);
    raiz->addWidget(Memo1);
    raiz->addLayout(botoes);
    resize(520, 420);

    // Ticks go through consultar, so the timer is stopped while a poll runs and a failing poll is
    // reported once rather than at every tick.
    connect(Timer1, &QTimer::timeout, this, [this] { consultar([this] { Timer1Timer(); }); });
    connect(sBitBtn1, &QPushButton::clicked, this, ui::guardado([this] { sBitBtn1Click(); }));
    connect(sBitBtn2, &QPushButton::clicked, this, &QDialog::accept);
}

void TFSolicitLiberacao::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Centred on the available area of its own screen at each showing.
    if (QScreen* tela = screen()) move(tela->availableGeometry().center() - rect().center());
}

void TFSolicitLiberacao::done(int r)
{
    // Whatever the way out, the polling stops; the last status stays.
    fechado_ = true;
    // The flag is set before stopping, so a consultar already running when the dialog closes does
    // not start the timer again.
    try { Timer1->stop(); } catch (...) {}
    QDialog::done(r);
}

QString TFSolicitLiberacao::ADOSPAcompanhaAbrir(const QString& mensagem)
{
    QString che;
    // The request key comes from the global in-fields; an empty message only lists.
    const ResultSet rs = MensagensLer(SolicitLiberacao.SolicitLibCodigo, SolicitLiberacao.SolicitLibEmpresa,
                                      SolicitLiberacao.SolicitLibUsuario, mensagem, &che);
    Mostrar(rs);
    return che;
}

void TFSolicitLiberacao::Mostrar(const ResultSet& rs)
{
    // Columns are found by name; a missing one gives -1, and its values are then empty.
    const int iMen = rs.indice(QStringLiteral("MEN"));
    const int iSt = rs.indice(QStringLiteral("STATUS"));
    const int iCod = rs.indice(QStringLiteral("COD"));
    // The model is rebuilt from scratch at each call. A row with COD 7 and STATUS "S " is stored
    // as COD 7 and status "S" on the icon item, with the apply icon.
    DSAcompanha->removeRows(0, DSAcompanha->rowCount());
    for (const QVariantList& l : rs.linhas) {
        const QVariant cod = iCod >= 0 ? l.value(iCod) : QVariant();
        const QString st = iSt >= 0 ? l.value(iSt).toString().trimmed() : QString();
        auto* icone = new QStandardItem(iconeStatus(style(), st), QString());
        icone->setData(cod, Qt::UserRole);
        icone->setData(st, Qt::UserRole + 1);
        DSAcompanha->appendRow({icone, new QStandardItem(iMen >= 0 ? l.value(iMen).toString() : QString())});
    }
    const bool vazio = DSAcompanha->rowCount() == 0;
    Vazio->setVisible(vazio);
    cxGrid1DBTableView1->resizeRowsToContents();
}

void TFSolicitLiberacao::consultar(const std::function<void()>& passo)
{
    // No tick may come while a poll, or the box of its failure, is running.
    Timer1->stop();
    consulta_.executar(passo);
    // Restarted only while open: after done the polling stays off.
    if (!fechado_) Timer1->start();
}

void TFSolicitLiberacao::StatusLer(const QString& che)
{
    // Trimmed and upper-cased, so " s" counts as "S"; "C" is reported as "N".
    QString st = che.trimmed().toUpper();
    if (st == u"C") st = QStringLiteral("N");
    SolicitLiberacao.SolicitLibStatus = st;
    // All pictures and both buttons are hidden first, then each branch shows at most one picture
    // and one button.
    for (QWidget* w : {static_cast<QWidget*>(Image1), static_cast<QWidget*>(Image2), static_cast<QWidget*>(Image3),
                       static_cast<QWidget*>(sBitBtn1), static_cast<QWidget*>(sBitBtn2)})
        w->hide();
    if (st == u"S") {
        Label1->setText(QStringLiteral("Aprovado"));
        Image1->show();
        sBitBtn2->show();
    } else if (st == u"A") {
        // While awaiting, only "Mensagem" is offered; the OK button stays hidden.
        Label1->setText(QStringLiteral("Aguardando Aprovação"));
        Image3->show();
        sBitBtn1->show();
    } else if (st == u"N") {
        Label1->setText(QStringLiteral("Não Aprovado"));
        Image2->show();
        sBitBtn2->show();
    } else {
        // An unknown status shows only OK and leaves Label1's text as it was.
        sBitBtn2->show();
    }
}

void TFSolicitLiberacao::FormShow()
{
    Memo1->clear();
    // OK stays hidden until a status is known.
    sBitBtn1->show();
    sBitBtn2->hide();
    // Cleared so that a dialog opened again after done restarts its polling.
    fechado_ = false;
    // A failing first poll still leaves the polling running.
    consultar([this] { StatusLer(ADOSPAcompanhaAbrir(QString())); });
}

void TFSolicitLiberacao::Timer1Timer()
{
    // The selected row is remembered by its COD, since Mostrar rebuilds every row.
    QVariant atual;
    const QModelIndex i = cxGrid1DBTableView1->currentIndex();
    if (i.isValid()) atual = DSAcompanha->item(i.row(), 0)->data(Qt::UserRole);
    StatusLer(ADOSPAcompanhaAbrir(QString()));
    // When nothing was selected, or the COD is no longer listed, nothing is selected again.
    if (!atual.isValid()) return;
    for (int r = 0; r < DSAcompanha->rowCount(); ++r)
        if (DSAcompanha->item(r, 0)->data(Qt::UserRole) == atual) {
            // The message column of the row with the same COD becomes current again.
            cxGrid1DBTableView1->setCurrentIndex(DSAcompanha->index(r, 1));
            break;
        }
}

void TFSolicitLiberacao::sBitBtn1Click()
{
    // A blank or whitespace-only text is refused and the focus goes back to the memo.
    const QString texto = Memo1->toPlainText().trimmed();
    if (texto.isEmpty()) {
        ui::Informar(QStringLiteral("A mensagem deve ser Informado!"));
        Memo1->setFocus();
        return;
    }
    // Copied before the write so the call inside Gravar uses the request as it stood when the
    // button was pressed.
    const int codigo = SolicitLiberacao.SolicitLibCodigo, empresa = SolicitLiberacao.SolicitLibEmpresa,
              usuario = SolicitLiberacao.SolicitLibUsuario;
    // A message to this request whose outcome stayed unknown is settled
    // first, whatever dialog sent it: found with this text, it is not sent
    // again; another text's outcome is told and this one is sent. A lost
    // answer is told by the write's token, never by the listing, which
    // another message of the same text may already hold.
    const QString reg = Db::Registro(QStringLiteral("liberacao.mensagem"), {empresa, codigo});
    QString che;
    // Set only when the call inside Gravar runs to its end; otherwise the list and status come
    // from a fresh poll through consultar.
    bool respondeu = false;
    ResultSet rs;
    Db::Gravar(reg, QStringLiteral("a mensagem"),
               Db::Envio{{{QStringLiteral("MEN"), texto}, {QStringLiteral("USU"), usuario}}, QString(), {}},
               [&] {
                   rs = MensagensLer(codigo, empresa, usuario, texto, &che);
                   respondeu = true;
                   return QVariant();
               },
               Db::Leitura{});
    if (respondeu) Mostrar(rs);
    // The memo is cleared whether or not the answer came back.
    Memo1->clear();
    if (respondeu) StatusLer(che);
    else consultar([this] { StatusLer(ADOSPAcompanhaAbrir(QString())); });
    // The last listed row becomes current and is scrolled into view.
    if (DSAcompanha->rowCount() > 0) {
        cxGrid1DBTableView1->setCurrentIndex(DSAcompanha->index(DSAcompanha->rowCount() - 1, 1));
        cxGrid1DBTableView1->scrollToBottom();
    }
}

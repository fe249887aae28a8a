#include "USolicitLiberacao.h"

#include "UDM1.h"
#include "platform/db/SqlQuery.h"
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
#include <QTimer>
#include <QVBoxLayout>

SolicitLiberacaoVariaveis SolicitLiberacao;
TFSolicitLiberacao* FSolicitLiberacao = nullptr;

namespace {

// The procedure answers its messages as rows and the status in @CHE. The
// channel reads one result set, so the rows are gathered with the status
// beside them; with no messages one row carries only the status.
const QString kAcompanha = QStringLiteral(
    "DECLARE @COD int = :COD;\n"
    "DECLARE @EMP int = :EMP;\n"
    "DECLARE @MEN varchar(2000) = :MEN;\n"
    "DECLARE @USU int = :USU;\n"
    "DECLARE @SIS char(1) = :SIS;\n"
    "DECLARE @CHE char(1) = :CHE;\n"
    "DECLARE @MENSAGENS TABLE (ORDEM int IDENTITY(1,1), MEN varchar(5000), STATUS char(1), COD int);\n"
    "INSERT INTO @MENSAGENS (MEN, STATUS, COD)\n"
    "EXEC [SP_LIBERCAO_MENSAGEM] @COD = @COD, @EMP = @EMP, @MEN = @MEN, @USU = @USU, @SIS = @SIS, @CHE = @CHE OUTPUT;\n"
    "SELECT M.MEN, M.STATUS, M.COD, S.CHE FROM (SELECT @CHE AS [CHE]) S\n"
    "LEFT JOIN @MENSAGENS M ON 1 = 1 ORDER BY M.ORDEM;");

QIcon iconeStatus(QStyle* s, const QString& st)
{
    if (st == u"S") return s->standardIcon(QStyle::SP_DialogApplyButton);
    if (st == u"N") return s->standardIcon(QStyle::SP_DialogCancelButton);
    if (st == u"L") return s->standardIcon(QStyle::SP_MessageBoxInformation);
    return {};
}

QLabel* figura(QWidget* pai, QStyle::StandardPixmap p)
{
    auto* l = new QLabel(pai);
    l->setPixmap(pai->style()->standardIcon(p).pixmap(32, 32));
    l->hide();
    return l;
}

} // namespace

TFSolicitLiberacao::TFSolicitLiberacao(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FSolicitLiberacao"));
    setWindowTitle(QStringLiteral("Solicitação de Liberação"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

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
    Vazio = new QLabel(QStringLiteral("Nenhuma Solicitação encontrada"), this);
    Vazio->setAlignment(Qt::AlignCenter);

    Label1 = new QLabel(this);
    QFont f = Label1->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 3);
    Label1->setFont(f);
    Image1 = figura(this, QStyle::SP_DialogApplyButton);
    Image2 = figura(this, QStyle::SP_DialogCancelButton);
    Image3 = figura(this, QStyle::SP_BrowserReload);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setMaximumHeight(80);
    sBitBtn1 = new QPushButton(QStringLiteral("Mensagem"), this);
    sBitBtn2 = new QPushButton(QStringLiteral("OK"), this);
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

    connect(Timer1, &QTimer::timeout, this, [this] { ui::Protegido([this] { Timer1Timer(); }); });
    connect(sBitBtn1, &QPushButton::clicked, this, ui::guardado([this] { sBitBtn1Click(); }));
    connect(sBitBtn2, &QPushButton::clicked, this, &QDialog::accept);
}

void TFSolicitLiberacao::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (QScreen* tela = screen()) move(tela->availableGeometry().center() - rect().center());
    ui::Protegido([this] { FormShow(); });
}

void TFSolicitLiberacao::done(int r)
{
    // Whatever the way out, the polling stops; the last status stays.
    try { Timer1->stop(); } catch (...) {}
    QDialog::done(r);
}

QString TFSolicitLiberacao::ADOSPAcompanhaAbrir(const QString& mensagem)
{
    SqlQuery q(&DM1->ADOCRelatorio);
    q.setText(kAcompanha);
    q.setParam(QStringLiteral("COD"), SolicitLiberacao.SolicitLibCodigo);
    q.setParam(QStringLiteral("EMP"), SolicitLiberacao.SolicitLibEmpresa);
    q.setParam(QStringLiteral("MEN"), mensagem);
    q.setParam(QStringLiteral("USU"), SolicitLiberacao.SolicitLibUsuario);
    q.setParam(QStringLiteral("SIS"), QStringLiteral("T"));
    q.setParam(QStringLiteral("CHE"), QStringLiteral("N"));
    q.open();
    const ResultSet rs = q.takeResult();
    DM1->ADOCRelatorio.desconectar();

    const int iMen = rs.indice(QStringLiteral("MEN"));
    const int iSt = rs.indice(QStringLiteral("STATUS"));
    const int iCod = rs.indice(QStringLiteral("COD"));
    const int iChe = rs.indice(QStringLiteral("CHE"));
    DSAcompanha->removeRows(0, DSAcompanha->rowCount());
    QString che;
    for (const QVariantList& l : rs.linhas) {
        if (iChe >= 0 && che.isEmpty()) che = l.value(iChe).toString().trimmed();
        const QVariant cod = iCod >= 0 ? l.value(iCod) : QVariant();
        if (cod.isNull() || !cod.isValid()) continue;   // the status-only row
        const QString st = iSt >= 0 ? l.value(iSt).toString().trimmed() : QString();
        auto* icone = new QStandardItem(iconeStatus(style(), st), QString());
        icone->setData(cod, Qt::UserRole);
        icone->setData(st, Qt::UserRole + 1);
        DSAcompanha->appendRow({icone, new QStandardItem(iMen >= 0 ? l.value(iMen).toString() : QString())});
    }
    const bool vazio = DSAcompanha->rowCount() == 0;
    Vazio->setVisible(vazio);
    cxGrid1DBTableView1->resizeRowsToContents();
    return che;
}

void TFSolicitLiberacao::StatusLer(const QString& che)
{
    QString st = che.trimmed().toUpper();
    if (st == u"C") st = QStringLiteral("N");
    SolicitLiberacao.SolicitLibStatus = st;
    for (QWidget* w : {static_cast<QWidget*>(Image1), static_cast<QWidget*>(Image2), static_cast<QWidget*>(Image3),
                       static_cast<QWidget*>(sBitBtn1), static_cast<QWidget*>(sBitBtn2)})
        w->hide();
    if (st == u"S") {
        Label1->setText(QStringLiteral("Aprovado"));
        Image1->show();
        sBitBtn2->show();
    } else if (st == u"A") {
        Label1->setText(QStringLiteral("Aguardando Aprovação"));
        Image3->show();
        sBitBtn1->show();
    } else if (st == u"N") {
        Label1->setText(QStringLiteral("Não Aprovado"));
        Image2->show();
        sBitBtn2->show();
    } else {
        sBitBtn2->show();
    }
}

void TFSolicitLiberacao::FormShow()
{
    Memo1->clear();
    sBitBtn1->show();
    sBitBtn2->hide();
    Timer1->stop();
    try {
        StatusLer(ADOSPAcompanhaAbrir(QString()));
    } catch (...) {
        // A failing first poll still leaves the polling running.
        Timer1->start();
        throw;
    }
    Timer1->start();
}

void TFSolicitLiberacao::Timer1Timer()
{
    QVariant atual;
    const QModelIndex i = cxGrid1DBTableView1->currentIndex();
    if (i.isValid()) atual = DSAcompanha->item(i.row(), 0)->data(Qt::UserRole);
    StatusLer(ADOSPAcompanhaAbrir(QString()));
    if (!atual.isValid()) return;
    for (int r = 0; r < DSAcompanha->rowCount(); ++r)
        if (DSAcompanha->item(r, 0)->data(Qt::UserRole) == atual) {
            cxGrid1DBTableView1->setCurrentIndex(DSAcompanha->index(r, 1));
            break;
        }
}

void TFSolicitLiberacao::sBitBtn1Click()
{
    const QString texto = Memo1->toPlainText().trimmed();
    if (texto.isEmpty()) {
        ui::Informar(QStringLiteral("A mensagem deve ser Informado!"));
        Memo1->setFocus();
        return;
    }
    DM1->ADOCRelatorio.desconectar();
    StatusLer(ADOSPAcompanhaAbrir(texto));
    Memo1->clear();
    if (DSAcompanha->rowCount() > 0) {
        cxGrid1DBTableView1->setCurrentIndex(DSAcompanha->index(DSAcompanha->rowCount() - 1, 1));
        cxGrid1DBTableView1->scrollToBottom();
    }
}

/*
 * Dialog where the operator records the customer's payment terms as one CLIENTE_PAG row with
 * CODPAG 1, of kind 1 (cash, Panel2), 2 (monthly closing with due day and condition, Panel1) or 3
 * (settle at the store, Panel3). FormShow fills the two lists and ADOQPagtoAbrir reads the stored
 * row into termos_, which termosMostrar turns into enabled buttons, the visible panel and the
 * stored labels. Inserts, changes, removals and the invoice flag all go through gravar, which
 * first lets pendenteAcertar settle a write whose outcome was left unknown and then sends through
 * Db::Gravar under the customer's register. A change or removal that needs a supervisor's release
 * files one in liberacaoSolicitar and withdraws it when refused. CondicaoClienteAbrir opens the
 * dialog from the sale's finalization and reads the terms back afterwards.
 */
#include "UCondPagtoCliente.h"

#include "UFinalizacao.h"
#include "UVendaEstado.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "core/UFunctions.h"
#include "core/USolicitLiberacao.h"
#include "platform/db/DbError.h"
#include "platform/ui/Abertura.h"
#include "platform/db/Escrita.h"
#include "platform/db/Leitura.h"
#include "platform/db/Pendencia.h"
#include "platform/ui/Ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// Set before the dialog opens; cliente() reads the customer code from it.
CondPagtoClienteVariaveis CondPagtoCliente;
TFCondPagtoCliente* FCondPagtoCliente = nullptr;

namespace {

// Passed to AcessoVerificar with "A" and "E" as the right checked for changes and removals.
constexpr int kModulo = 228;
// System parameter read for the session's company; "S" makes changes and unauthorised removals ask
// for a release.
constexpr int kChaveLiberacao = 211;

QLabel* texto(QWidget* pai, QVBoxLayout* l, const QString& t)
{
    auto* lb = new QLabel(t, pai);
    l->addWidget(lb);
    return lb;
}

QToolButton* figura(QWidget* pai, const QString& nome, const QString& dica, QStyle::StandardPixmap p)
{
    auto* b = new QToolButton(pai);
    b->setObjectName(nome);
    b->setToolTip(dica);
    b->setIcon(pai->style()->standardIcon(p));
    b->setAutoRaise(true);
    return b;
}

// The "S" or "N" stored in NFSN.
QString sn(const QCheckBox* c) { return c->isChecked() ? QStringLiteral("S") : QStringLiteral("N"); }

} // namespace

TFCondPagtoCliente::TFCondPagtoCliente(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FCondPagtoCliente"));
    setWindowTitle(QStringLiteral("Condição de Pagto do Cliente"));
    // FormShow is installed as the opening step, so the lists and stored terms are read again each
    // time the dialog opens.
    ui::Abertura::instalar(this, [this] { FormShow(); });
    setModal(true);
    auto* raiz = new QVBoxLayout(this);
    for (const char* l : {"Combinar com o cliente qual a melhor forma", "para ele evetuar os pagamentos antes de proceguir",
                          "com a venda e muito importante para não ter problemas",
                          "com o cliente no faturamento das suas compras !!!"})
        raiz->addWidget(new QLabel(QString::fromUtf8(l), this));
    auto* tipos = new QHBoxLayout;
    cxButton1 = new QPushButton(QStringLiteral("Avista"), this);
    cxButton2 = new QPushButton(QStringLiteral("Acertar na loja"), this);
    cxButton3 = new QPushButton(QStringLiteral("Fechamento mensal"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    cxButton3->setObjectName(QStringLiteral("cxButton3"));
    for (QPushButton* b : {cxButton1, cxButton2, cxButton3}) {
        // With autoDefault off, a focused kind button does not become the default button that
        // Enter presses.
        b->setAutoDefault(false);
        tipos->addWidget(b);
    }
    raiz->addLayout(tipos);

    // Each panel gets its own layout and is appended to the root in call order, so on screen
    // Panel2 (cash) comes before Panel1 (monthly) and Panel3 (store).
    auto painel = [this, raiz](const QString& nome, QVBoxLayout** l) {
        auto* p = new QWidget(this);
        p->setObjectName(nome);
        *l = new QVBoxLayout(p);
        raiz->addWidget(p);
        return p;
    };
    // Writes the new date label and "Emitir Nota Fiscal" box through the out-parameters and lines
    // them up with the panel's save and remove buttons.
    auto rodape = [this](QVBoxLayout* l, QLabel** data, QCheckBox** caixa, QToolButton* salvar, QToolButton* remover) {
        *data = new QLabel(this);
        *caixa = new QCheckBox(QStringLiteral("Emitir Nota Fiscal"), this);
        auto* h = new QHBoxLayout;
        h->addWidget(*data);
        h->addWidget(*caixa);
        h->addStretch();
        h->addWidget(salvar);
        h->addWidget(remover);
        l->addLayout(h);
    };
    auto salvarFig = [this](const QString& n) { return figura(this, n, QStringLiteral("Gravar"), QStyle::SP_DialogSaveButton); };
    auto removerFig = [this](const QString& n) { return figura(this, n, QStringLiteral("Excluir"), QStyle::SP_TrashIcon); };
    // Each panel has its own save and remove pair; Image11, the change button, sits in the monthly
    // panel's grid.
    Image7 = salvarFig(QStringLiteral("Image7"));
    Image2 = salvarFig(QStringLiteral("Image2"));
    Image10 = salvarFig(QStringLiteral("Image10"));
    Image6 = removerFig(QStringLiteral("Image6"));
    Image4 = removerFig(QStringLiteral("Image4"));
    Image9 = removerFig(QStringLiteral("Image9"));
    Image11 = figura(this, QStringLiteral("Image11"), QStringLiteral("Alterar"), QStyle::SP_FileDialogContentsView);

    QVBoxLayout* l2;
    Panel2 = painel(QStringLiteral("Panel2"), &l2);
    texto(this, l2, QStringLiteral("Condição avista e quando o cliente vai pagar "));
    texto(this, l2, QStringLiteral("no ato da venda não pode ser deixado para"));
    texto(this, l2, QStringLiteral("Pagar depois"));
    rodape(l2, &LData1, &CheckBox2, Image7, Image6);

    QVBoxLayout* l1;
    Panel1 = painel(QStringLiteral("Panel1"), &l1);
    texto(this, l1, QStringLiteral("Informar o melhor dia de vencimento para o cliente !!!"));
    auto* g = new QGridLayout;
    cxLookupComboBox2 = new QComboBox(this);
    cxLookupComboBox13 = new QComboBox(this);
    cxLookupComboBox2->setObjectName(QStringLiteral("cxLookupComboBox2"));
    cxLookupComboBox13->setObjectName(QStringLiteral("cxLookupComboBox13"));
    LDiaGravado = new QLabel(this);
    LCondicaoGravada = new QLabel(this);
    g->addWidget(new QLabel(QStringLiteral("Dia do Vencimento"), this), 0, 0);
    g->addWidget(cxLookupComboBox2, 0, 1);
    g->addWidget(LDiaGravado, 0, 2);
    g->addWidget(new QLabel(QStringLiteral("Condição de pagto"), this), 1, 0);
    g->addWidget(cxLookupComboBox13, 1, 1);
    g->addWidget(LCondicaoGravada, 1, 2);
    g->addWidget(Image11, 0, 3);
    l1->addLayout(g);
    texto(this, l1, QStringLiteral("informar que todas as compras fechão 15 dias antes"));
    texto(this, l1, QStringLiteral("do vencimento informado independente da data da"));
    texto(this, l1, QStringLiteral("primeira compra o maior prazo e 45 e o menor 15"));
    rodape(l1, &LData2, &CheckBox3, Image2, Image4);

    QVBoxLayout* l3;
    Panel3 = painel(QStringLiteral("Panel3"), &l3);
    texto(this, l3, QStringLiteral("Condição acertar na loja e para o cliente que vai"));
    texto(this, l3, QStringLiteral("pagar com cartão de credito ou já vai levar o boleto "));
    texto(this, l3, QStringLiteral("na hora da venda"));
    texto(this, l3, QStringLiteral("prazo maximo para baixar 7 dias"));
    rodape(l3, &LData3, &CheckBox1, Image10, Image9);
    raiz->addStretch();
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));

    // Buttons map to kinds out of screen order: "Acertar na loja" is kind 3 and "Fechamento
    // mensal" kind 2, the TIPFAT values TipoMostrar uses.
    connect(cxButton1, &QPushButton::clicked, this, [this] { TipoMostrar(1); });
    connect(cxButton2, &QPushButton::clicked, this, [this] { TipoMostrar(3); });
    connect(cxButton3, &QPushButton::clicked, this, [this] { TipoMostrar(2); });
    for (QCheckBox* c : {CheckBox1, CheckBox2, CheckBox3})
        connect(c, &QCheckBox::clicked, this, ui::guardado([this, c] { NotaFiscalClick(c); }));
    connect(Image7, &QToolButton::clicked, this, ui::guardado([this] { SalvarAvista(); }));
    connect(Image10, &QToolButton::clicked, this, ui::guardado([this] { SalvarLoja(); }));
    connect(Image2, &QToolButton::clicked, this, ui::guardado([this] { SalvarMensal(); }));
    connect(Image11, &QToolButton::clicked, this, ui::guardado([this] { Alterar(); }));
    // All three remove buttons delete the same key-1 row.
    for (QToolButton* b : {Image4, Image6, Image9}) connect(b, &QToolButton::clicked, this, ui::guardado([this] { Remover(); }));
}

QString TFCondPagtoCliente::cliente() const
{
    // The code is trimmed and read as a number, e.g. " 00123 " becomes "123"; text that is not a
    // number becomes "0".
    return QString::number(CondPagtoCliente.CondPagtoClienteCliente.trimmed().toLongLong());
}

void TFCondPagtoCliente::FormShow()
{
    // Each opening starts outside change mode, so nothing is stored at close unless Alterar is
    // used again.
    alterando_ = false;
    cxLookupComboBox2->clear();
    cxLookupComboBox13->clear();
    for (QWidget* p : {Panel1, Panel2, Panel3}) p->hide();
    SqlQuery q(&DM1->ADOConnection1);
    // Only released conditions are listed, by description, with CONDPAG as item data so findData
    // can match the stored code.
    q.setText(QStringLiteral("Select CONDPAG,CONDPAGDESC from CONDPAG where LIBERADO = 'S' order by CONDPAGDESC"));
    q.open();
    for (q.first(); !q.eof(); q.next())
        cxLookupComboBox13->addItem(q.field(QStringLiteral("CONDPAGDESC")).asTrimmed(), q.field(QStringLiteral("CONDPAG")).asInt());
    q.clear();
    q.setText(QStringLiteral("Select DIAVEN,DIAFEC from PARAM_DIA_VENCIMENTO where ATIVSN = 'S'"));
    q.open();
    // Due days are kept as text; the stored day is matched later with setCurrentText.
    for (q.first(); !q.eof(); q.next()) cxLookupComboBox2->addItem(q.field(QStringLiteral("DIAVEN")).asTrimmed());
    q.close();
    // Nothing is chosen until the operator or the stored terms choose it.
    cxLookupComboBox2->setCurrentIndex(-1);
    cxLookupComboBox13->setCurrentIndex(-1);
    ADOQPagtoAbrir();
}

void TFCondPagtoCliente::ADOQPagtoAbrir()
{
    SqlQuery q(&DM1->ADOConnection1);
    q.setText(QStringList{
        QStringLiteral("Select CLIECODIGO,CODPAG,DIAPAG,PRASOP,FORPAG,"),
        QStringLiteral("TIPFAT,CLIENTE_PAG.CONDPAG,NFSN,CONDPAGDESC,"),
        QStringLiteral("DATLAN"),
        QStringLiteral("from CLIENTE_PAG"),
        QStringLiteral("LEFT JOIN CONDPAG ON CONDPAG.CONDPAG=CLIENTE_PAG.CONDPAG"),
        QStringLiteral("Where CLIECODIGO = :CLI"),
    }.join(QLatin1Char('\n')));
    // The customer is bound as a number, the same value cliente() puts into the write statements.
    q.setParam(QStringLiteral("CLI"), cliente().toLongLong());
    q.open();
    // termos_ is cleared first, so a customer with no row ends with existe false and no values
    // left from an earlier read.
    termos_ = Termos{};
    if (!q.isEmpty()) {
        termos_.existe = true;
        termos_.tipo = int(q.field(QStringLiteral("TIPFAT")).asInt());
        termos_.dia = q.field(QStringLiteral("DIAPAG")).asTrimmed();
        termos_.condicao = q.field(QStringLiteral("CONDPAG")).asTrimmed();
        termos_.condicaoDesc = q.field(QStringLiteral("CONDPAGDESC")).asTrimmed();
        termos_.nfsn = q.field(QStringLiteral("NFSN")).asTrimmed();
        const QDateTime d = q.field(QStringLiteral("DATLAN")).asDateTime();
        // An empty or invalid DATLAN leaves the date labels blank.
        termos_.data = d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
    }
    q.close();
    if (termos_.existe) {
        // A stored day missing from the active list leaves the day selection as it was, and a
        // condition no longer released gives findData -1, clearing the choice.
        cxLookupComboBox2->setCurrentText(termos_.dia);
        cxLookupComboBox13->setCurrentIndex(cxLookupComboBox13->findData(termos_.condicao.toInt()));
    }
    termosMostrar();
}

void TFCondPagtoCliente::done(int r)
{
    // The dialog closes whatever the close step met; the operator is told.
    ui::Protegido([this] { CondicaoGuardar(); });
    QDialog::done(r);
}

void TFCondPagtoCliente::CondicaoGuardar()
{
    // Only a change the operator may make is stored at the close: a condition
    // picked in change mode, by a user with the right to change, where no
    // release is required. A change that needs a release is stored only by
    // its save, after the release.
    if (!termos_.existe || !alterando_) return;
    // Change mode is dropped before any early return, so the close stores a change at most once.
    alterando_ = false;
    const QVariant escolhida = cxLookupComboBox13->currentData();
    if (!escolhida.isValid()) return;
    const int condicao = escolhida.toInt();
    // The stored code is text and the choice an int, so both are compared as decimal text, e.g.
    // "7" against 7.
    if (QString::number(condicao) == termos_.condicao) return;
    if (AcessoVerificar(QStringLiteral("A"), kModulo) != u"S") {
        ui::Informar(QStringLiteral("Usuario sem permissão!"));
        return;
    }
    if (ParamSistemLer(Sessao.EmpresaCodigo, kChaveLiberacao) == u"S") {
        ui::Informar(QString::fromUtf8("A condição de pagamento escolhida não foi gravada: a alteração precisa de liberação."));
        return;
    }
    // Only CONDPAG is updated at close; the day and NFSN stay as stored.
    const QString sql = QStringLiteral("UPDATE CLIENTE_PAG SET CONDPAG=") + QString::number(condicao) + QStringLiteral(" WHERE CLIECODIGO=")
                        + cliente() + QStringLiteral(" AND CODPAG=1");
    // The map sent is what pendenteAcertar later compares against if this write's outcome is left
    // unknown.
    gravar({{QStringLiteral("CONDPAG"), condicao}}, [sql] { DM1->Executar(sql); }, QStringLiteral("a condição de pagamento do cliente"));
}

void TFCondPagtoCliente::termosMostrar()
{
    // Everything is hidden and every box cleared first; the branches below show only what applies.
    for (QWidget* w : std::initializer_list<QWidget*>{Panel1, Panel2, Panel3, LDiaGravado, LCondicaoGravada, cxLookupComboBox2,
                                                      Image7, Image2, Image10, Image6, Image4, Image9})
        w->hide();
    for (QCheckBox* c : {CheckBox1, CheckBox2, CheckBox3}) c->setChecked(false);
    for (QLabel* l : {LData1, LData2, LData3}) l->setText(termos_.data);
    // With no stored terms every kind may be chosen and the save buttons shown; the remove buttons
    // stay hidden and no panel shows until a kind is picked.
    if (!termos_.existe) {
        for (QPushButton* b : {cxButton1, cxButton2, cxButton3}) b->setEnabled(true);
        for (QToolButton* b : {Image7, Image2, Image10}) b->show();
        cxLookupComboBox2->show();
        cxLookupComboBox2->setEnabled(true);
        cxLookupComboBox13->setEnabled(true);
        return;
    }
    // With stored terms only that kind's button stays enabled; its panel and the remove buttons
    // show, while the save buttons stay hidden until Alterar.
    cxButton1->setEnabled(termos_.tipo == 1);
    cxButton3->setEnabled(termos_.tipo == 2);
    cxButton2->setEnabled(termos_.tipo == 3);
    for (QToolButton* b : {Image6, Image4, Image9}) b->show();
    TipoMostrar(termos_.tipo);
    // Outside change mode the stored terms are only shown.
    cxLookupComboBox2->setEnabled(false);
    cxLookupComboBox13->setEnabled(false);
    LDiaGravado->setText(termos_.dia);
    LCondicaoGravada->setText(termos_.condicaoDesc);
    LDiaGravado->show();
    LCondicaoGravada->show();
    const bool nota = termos_.nfsn == u"S";
    // The one stored NFSN checks all three boxes, so whichever panel shows has it right.
    for (QCheckBox* c : {CheckBox1, CheckBox2, CheckBox3}) c->setChecked(nota);
}

void TFCondPagtoCliente::TipoMostrar(int tipo)
{
    // Panels do not follow kind numbers: kind 1 shows Panel2, kind 2 Panel1, kind 3 Panel3; any
    // other value hides all three.
    Panel2->setVisible(tipo == 1);
    Panel1->setVisible(tipo == 2);
    Panel3->setVisible(tipo == 3);
}

// Every write of this dialog shares this register, so a pending write of one kind is compared with
// the next send of any kind.
QString TFCondPagtoCliente::registro() const { return Db::Registro(QStringLiteral("cliente.condicao"), {cliente()}); }

// True only when this same write already stands on the server, so the caller sends nothing; false
// means the caller goes on.
bool TFCondPagtoCliente::pendenteAcertar(const QVariantMap& enviado)
{
    const QString reg = registro();
    const std::optional<Db::Pendente> antes = Db::PendenteLer(reg);
    // No pending write under this register: the caller sends normally.
    if (!antes) return false;
    // The same write found on the server stands: nothing more to send.
    if (antes->enviado == enviado) {
        try {
            // True when the server already holds this write.
            return Db::JaGravada(reg, enviado).has_value();
        } catch (const DbError& e) {
            // Sent by an earlier opening and found only now: the customer's
            // terms are one row, so those are what was typed here. Told as
            // that write's outcome; what followed it (the dialog closing on
            // the terms) follows now, once.
            const Db::Anterior* a = Db::AnteriorIgualDe(e);
            // Any other database error goes up to the caller unchanged.
            if (!a) throw;
            ui::Informar(Db::MensagemAnterior(a->oQue, a->documento, true));
            return true;
        }
    }
    const std::optional<Db::Anterior> a = Db::Acertar(reg);   // told; throws while the server cannot tell
    // Nothing to settle, or the pending write not stored: false, so the caller sends.
    if (!a || !a->gravada) return false;
    // Another write of these terms stands: the operator sees them before anything else is sent.
    alterando_ = false;
    ADOQPagtoAbrir();
    ui::Abortar();
    return false;
}

bool TFCondPagtoCliente::gravar(const QVariantMap& enviado, const std::function<void()>& escrever, const QString& oQue)
{
    try {
        // True when pendenteAcertar or Db::Gravar finds the write already stored; the statement
        // then is not run again.
        if (pendenteAcertar(enviado)) return true;
        const Db::Gravacao g = Db::Gravar(registro(), oQue, Db::Envio{enviado, QString(), {}},
                                          [&] {
                                              escrever();
                                              return QVariant();
                                          },
                                          Db::Leitura{});
        return g.jaGravada;
    } catch (const DbError&) {
        // After a failed write change mode is left and the server's terms are reread; a failing
        // reread is swallowed so the original error is what goes up.
        alterando_ = false;
        try {
            ADOQPagtoAbrir();   // the terms the server holds
        } catch (const std::exception&) {
        }
        throw;
    }
}

// Puts both lists back to the stored day and condition and redraws the stored layout.
void TFCondPagtoCliente::alteracaoDesfazer()
{
    alterando_ = false;
    if (termos_.existe) {
        cxLookupComboBox2->setCurrentText(termos_.dia);
        cxLookupComboBox13->setCurrentIndex(cxLookupComboBox13->findData(termos_.condicao.toInt()));
    }
    termosMostrar();
}

void TFCondPagtoCliente::NotaFiscalClick(QCheckBox* caixa)
{
    // Without stored terms a click only sets the box, whose value inserir uses when the terms are
    // saved.
    if (!termos_.existe) return;
    const QString nfsn = sn(caixa);
    const QString sql = QStringLiteral("UPDATE CLIENTE_PAG SET NFSN='") + nfsn + QStringLiteral("' WHERE CLIECODIGO=") + cliente()
                        + QStringLiteral(" AND CODPAG=1");
    gravar({{QStringLiteral("NFSN"), nfsn}}, [sql] { DM1->Executar(sql); }, QStringLiteral("a emissão de nota fiscal do cliente"));
    // termos_ takes the new flag only after gravar returns; a throw leaves the old one.
    termos_.nfsn = nfsn;
}

// Values enter the statement as SQL text: "null" for the cash and store kinds, digits for the
// monthly one. Example: customer 123, kind 2, day "10", condition "5", NFSN "S" give
// VALUES(123,1,10,0,2,5,'S'). The "INSERT" key carries the kind so a pending insert is not taken
// for a change.
void TFCondPagtoCliente::inserir(int tipo, const QString& dia, const QString& condicao, const QString& nfsn)
{
    // The terms are key 1 of the customer: that row of this kind and these
    // values is what the insert leaves.
    const QString sql = QStringLiteral("INSERT INTO CLIENTE_PAG(CLIECODIGO,CODPAG,DIAPAG,FORPAG,TIPFAT,CONDPAG,NFSN)VALUES(") + cliente()
                        + QStringLiteral(",1,") + dia + QStringLiteral(",0,") + QString::number(tipo) + QLatin1Char(',') + condicao
                        + QStringLiteral(",'") + nfsn + QStringLiteral("')");
    gravar({{QStringLiteral("INSERT"), tipo}, {QStringLiteral("DIA"), dia}, {QStringLiteral("CONDPAG"), condicao}, {QStringLiteral("NFSN"), nfsn}},
           [sql] { DM1->Executar(sql); }, QStringLiteral("a condição de pagamento do cliente"));
}

void TFCondPagtoCliente::SalvarAvista()
{
    // CheckBox2 is the cash panel's box; accept leads to done, where CondicaoGuardar does nothing
    // outside change mode.
    inserir(1, QStringLiteral("null"), QStringLiteral("null"), sn(CheckBox2));
    accept();
}

void TFCondPagtoCliente::SalvarLoja()
{
    // CheckBox1 is the store panel's box.
    inserir(3, QStringLiteral("null"), QStringLiteral("null"), sn(CheckBox1));
    accept();
}

// True only when the supervisor grants the release; otherwise the filed request is deleted and
// false returned.
bool TFCondPagtoCliente::liberacaoSolicitar(const QString& descricao)
{
    const int emp = Sessao.EmpresaCodigo;
    const int usuario = Sessao.UsuarioCodigo;
    const QString cli = cliente();
    const QString empresa = QString::number(emp);
    // This user's request for this customer with this text; its code, the
    // batch's own (@CODIGO), kept with the write's token.
    const Db::Linha pedido{QStringLiteral("LIBERACAO_PROCESSOS"),
                           {{QStringLiteral("EMPCOD"), emp}, {QStringLiteral("TIPMOV"), 9}, {QStringLiteral("USUCOD"), usuario},
                            {QStringLiteral("CADCLI"), cli.toLongLong()}},
                           {{QStringLiteral("DESLIB"), descricao}},
                           {},
                           QStringLiteral("CODLIB")};
    // The code is taken and used in one locked transaction, so two requests
    // made at the same time never share it.
    const QStringList lote{
        QStringLiteral("SET XACT_ABORT ON"),
        QStringLiteral("DECLARE @CODIGO INT"),
        QStringLiteral("BEGIN TRAN"),
        QStringLiteral("SELECT @CODIGO=ISNULL(MAX(CODLIB),0)+1 FROM dbo.LIBERACAO_PROCESSOS WITH (UPDLOCK, HOLDLOCK) WHERE EMPCOD=") + empresa,
        QStringLiteral("INSERT INTO LIBERACAO_PROCESSOS(EMPCOD,CODLIB,CODMOV,TIPMOV,USUCOD,DATLAN,DESLIB,CADCLI)"),
        QStringLiteral("VALUES(") + empresa + QStringLiteral(",@CODIGO,0,9,") + QString::number(usuario) + QStringLiteral(",GETDATE(),")
            + SqlTexto(descricao) + QLatin1Char(',') + cli + QLatin1Char(')'),
        QStringLiteral("COMMIT"),
        QStringLiteral("SELECT @CODIGO AS CODIGO"),
    };
    // A request whose answer was lost belongs to the customer, whichever
    // dialog asks next: the same request found filed stands and is not filed
    // again; another one is told and this one is filed.
    Db::Envio envio{{{QStringLiteral("DESLIB"), descricao}, {QStringLiteral("USUCOD"), usuario}}, descricao, {}};
    // @CODIGO is marked as the value kept with the write; the catch below reads it back as
    // a->valor when an earlier filing is found.
    envio.valor = QStringLiteral("@CODIGO");
    int codigo = 0;
    try {
        // The code is what the lambda returns: CODIGO from the batch's last SELECT, or 0 when no
        // row came back.
        codigo = Db::Gravar(
                     Db::Registro(QStringLiteral("cliente.liberacao"), {emp, cli}), QString::fromUtf8("o pedido de liberação"), envio,
                     [&lote]() -> QVariant {
                         SqlQuery& q = DM1->Abrir(lote);
                         const int cod = q.isEmpty() ? 0 : int(q.field(QStringLiteral("CODIGO")).asInt());
                         q.close();
                         return cod;
                     },
                     pedido)
                     .valor.toInt();
    } catch (const DbError& e) {
        // This same request, filed by an earlier opening and found only now:
        // the supervisor was never asked about it. It is, under its own code;
        // no second request is filed.
        const Db::Anterior* a = Db::AnteriorIgualDe(e);
        // Any other error goes up before a release dialog is opened.
        if (!a) throw;
        ui::Informar(Db::MensagemAnterior(a->oQue, a->documento, true));
        codigo = a->valor.toInt();
    }
    // The release dialog reads the request code, company and user from SolicitLiberacao, so it is
    // reset and filled before the dialog is created.
    SolicitLiberacaoReiniciar();
    SolicitLiberacao.SolicitLibCodigo = codigo;
    SolicitLiberacao.SolicitLibEmpresa = Sessao.EmpresaCodigo;
    SolicitLiberacao.SolicitLibUsuario = Sessao.UsuarioCodigo;
    {
        // The block destroys the dialog before the answer is read; the answer stays in
        // SolicitLiberacao.
        TFSolicitLiberacao dialogo(this);
        ui::ModalExecutar(dialogo);
        dialogo.hide();
    }
    // Only "S" counts as granted; any other status withdraws the request.
    if (SolicitLiberacao.SolicitLibStatus == u"S") return true;
    // The request not granted is withdrawn.
    Db::Linha retirada{QStringLiteral("LIBERACAO_PROCESSOS"), {{QStringLiteral("EMPCOD"), emp}, {QStringLiteral("CODLIB"), codigo}}, {}};
    // Marks the row description as a deletion.
    retirada.exclusao = true;
    // The withdrawal is sent with CODLIB and RETIRADA under the same register, so its map differs
    // from the filing's.
    Db::Gravar(Db::Registro(QStringLiteral("cliente.liberacao"), {emp, cli}), QString::fromUtf8("a retirada do pedido de liberação"),
               Db::Envio{{{QStringLiteral("CODLIB"), codigo}, {QStringLiteral("RETIRADA"), true}}, descricao, {}},
               [&] {
                   DM1->Executar(QStringLiteral("DELETE FROM LIBERACAO_PROCESSOS WHERE EMPCOD=") + empresa
                                 + QStringLiteral(" and CODLIB=") + QString::number(codigo));
                   return QVariant();
               },
               retirada);
    // Reached only after the withdrawal was sent.
    return false;
}

void TFCondPagtoCliente::SalvarMensal()
{
    // The day and the condition are both required before anything is written.
    if (cxLookupComboBox2->currentText().trimmed().isEmpty()) {
        ui::Informar(QStringLiteral("O \"Dia do Fechamento\" deve ser informado!"));
        cxLookupComboBox2->setFocus();
        return;
    }
    if (cxLookupComboBox13->currentIndex() < 0 || cxLookupComboBox13->currentText().trimmed().isEmpty()) {
        ui::Informar(QStringLiteral("A \"Condição de Pagto\" deve ser informada!"));
        cxLookupComboBox13->setFocus();
        return;
    }
    // The day is normalised through toInt, e.g. " 05" becomes "5"; the condition is the item's
    // CONDPAG.
    const QString dia = QString::number(cxLookupComboBox2->currentText().trimmed().toInt());
    const QString condicao = QString::number(cxLookupComboBox13->currentData().toInt());
    const QString nfsn = sn(CheckBox3);
    // Outside change mode this is a new row of kind 2.
    if (!alterando_) {
        inserir(2, dia, condicao, nfsn);
    } else {
        if (AcessoVerificar(QStringLiteral("A"), kModulo) != u"S") {
            ui::Informar(QStringLiteral("Usuario sem permissão!"));
            // A user without the change right loses change mode and the lists go back to the
            // stored values.
            alteracaoDesfazer();
            return;
        }
        const QVariantMap enviado{{QStringLiteral("DIA"), dia}, {QStringLiteral("CONDPAG"), condicao}, {QStringLiteral("NFSN"), nfsn}};
        // A change whose outcome is unknown is read back before a release is asked again.
        if (!pendenteAcertar(enviado)) {
            if (ParamSistemLer(Sessao.EmpresaCodigo, kChaveLiberacao) == u"S") {
                // The carriage return separates the stored terms from the new ones in the request
                // text.
                const QString descricao = QStringLiteral("Ateração de condição de pagto vencimento dia ") + termos_.dia
                                          + QStringLiteral(" em ") + termos_.condicaoDesc + QLatin1Char('\r')
                                          + QStringLiteral(" para vencimento dia ") + dia + QStringLiteral(" em ")
                                          + cxLookupComboBox13->currentText().trimmed();
                // A request the server could not file keeps the change mode: it may be sent again.
                if (!liberacaoSolicitar(descricao)) {
                    alteracaoDesfazer();
                    return;
                }
            }
            // Reached when the release was granted or none is required; day, condition and NFSN
            // are updated together.
            const QString sql = QStringLiteral("UPDATE CLIENTE_PAG SET DIAPAG=") + dia + QStringLiteral(",CONDPAG=") + condicao
                                + QStringLiteral(",NFSN='") + nfsn + QStringLiteral("' WHERE CLIECODIGO=") + cliente()
                                + QStringLiteral(" AND CODPAG=1");
            gravar(enviado, [sql] { DM1->Executar(sql); }, QStringLiteral("a alteração da condição de pagamento do cliente"));
        }
        // Change mode also ends when pendenteAcertar found this change already stored.
        alterando_ = false;
    }
    // The monthly panel is reset before accept; done then finds alterando_ false and stores
    // nothing more.
    Image2->hide();
    Image4->show();
    cxLookupComboBox2->hide();
    cxLookupComboBox2->setEnabled(false);
    accept();
}

void TFCondPagtoCliente::Alterar()
{
    // Change mode needs stored terms to change.
    if (!termos_.existe) {
        ui::Informar(QStringLiteral("Não há registros para ser alterado!"));
        return;
    }
    // From here the change is stored by SalvarMensal, or at close for the condition alone, through
    // CondicaoGuardar.
    alterando_ = true;
    Image4->hide();
    Image2->show();
    cxLookupComboBox2->show();
    cxLookupComboBox2->setEnabled(true);
    cxLookupComboBox13->setEnabled(true);
    CheckBox3->setEnabled(true);
}

void TFCondPagtoCliente::Remover()
{
    if (!termos_.existe) return;
    if (!ui::Confirmar(QStringLiteral("Deseja mesmo excluir este Registro?"))) return;
    // A removal whose outcome is unknown is read back before a release is asked again.
    const QVariantMap enviado{{QStringLiteral("DELETE"), true}};
    if (!pendenteAcertar(enviado)) {
        // A release is asked only when the user lacks the removal right and the parameter requires
        // one; with the right, or without the parameter, the row is deleted at once.
        if (AcessoVerificar(QStringLiteral("E"), kModulo) != u"S" && ParamSistemLer(Sessao.EmpresaCodigo, kChaveLiberacao) == u"S") {
            const QString descricao =
                QStringLiteral("Remover condição de pagto vencimento dia ") + termos_.dia + QStringLiteral(" em ") + termos_.condicaoDesc;
            // A refused release returns before the reread, leaving the row and the screen as they
            // were.
            if (!liberacaoSolicitar(descricao)) return;
        }
        const QString sql = QStringLiteral("DELETE FROM CLIENTE_PAG WHERE CLIECODIGO=") + cliente() + QStringLiteral(" and CODPAG=1");
        gravar(enviado, [sql] { DM1->Executar(sql); }, QStringLiteral("a exclusão da condição de pagamento do cliente"));
    }
    // Reread after the deletion or a settled pending one, so the dialog falls back to the no-terms
    // layout.
    ADOQPagtoAbrir();
}

void CondicaoClienteAbrir(TelaFinalizacao& t)
{
    // The default customer is compared after trimming both codes and gets no terms.
    if (Sessao.ClienteCodigo.trimmed() == Sessao.ClientePadrao.trimmed()) {
        ui::Informar(QStringLiteral("Este cliente não pode ser informado condição de pagamento!"));
        return;
    }
    CondPagtoCliente.CondPagtoClienteCliente = Sessao.ClienteCodigo;
    {
        // The block ends the dialog's life before the terms are read back.
        TFCondPagtoCliente dialogo(t.pai);
        ui::ModalExecutar(dialogo);
        dialogo.hide();
    }
    // Read whatever way the dialog closed, so a removal or a stored change reaches the
    // finalization too.
    const ClienteCondicao c = ClienteCondicaoLer();
    Finalizacao.ClienteCondicaoDia = c.dia;
    // Each callback may be empty and is then skipped.
    if (t.ClienteCondicaoMostrar) t.ClienteCondicaoMostrar(c);
    if (t.CondicaoBotaoMostrar) t.CondicaoBotaoMostrar(true);
    // Payment is recorded only for registered terms with a due day above zero.
    if (c.cadastrada && c.dia > 0 && t.PagamentoGravar) t.PagamentoGravar();
}

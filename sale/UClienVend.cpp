/*
 * Edits the delivery address of a sale's customer in a dialog that reads its input from the global
 * ClienVend and hands its outcome back there. When the customer is the company's default customer
 * from PARAMPROG.CLIENT, the address belongs to the sale and lives in SAIDA_CLIENTE. Otherwise it
 * is one of the customer's CLIENTE_ENDERECO rows, stepped through by SEGEND, and a new row is
 * numbered by the write itself. FormShow picks the mode and calls dadosCarregar. Leaving the
 * postal code starts a web lookup whose asynchronous reply fills the fields, and leaving the
 * state, city or type fields turns their text into the codes kept in ibge_ and tipEnd_. Confirmar
 * checks those codes, builds one SQL batch from the fields and writes it through Db::Gravar under
 * a record key.
 */
#include "UClienVend.h"

#include "core/BuscaEndereco.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/ini/IniFile.h"
#include "platform/paths/Paths.h"
#include "platform/ui/Abertura.h"
#include "platform/db/Escrita.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Pendencia.h"
#include "platform/ui/Ui.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>
#include <QXmlStreamReader>

// Shared with the caller. It is read for the customer, the order, the current address number and
// the first and last address numbers. The dialog writes back Confirmado, Novo, Celular and, after
// a new address, Endereco and Ultimo.
ClienVendDados ClienVend;

namespace {

// The same message covers a code without 8 digits, a failed request and a reply that cannot be
// read.
QString naoLocalizado() { return QStringLiteral("CEP não localizado!"); }

// A size of 0 leaves Qt's default maximum length. The masked phone fields pass 0 because their
// mask already bounds what can be typed.
QLineEdit* campo(const QString& nome, int tamanho)
{
    auto* e = new QLineEdit;
    e->setObjectName(nome);
    if (tamanho > 0) e->setMaxLength(tamanho);
    return e;
}

// In a QDialog a push button is auto-default, so Enter would press it. Turning that off lets Enter
// in the postal code field start only the lookup wired to returnPressed.
QPushButton* botao(const QString& nome, const QString& texto)
{
    auto* b = new QPushButton(texto);
    b->setObjectName(nome);
    b->setAutoDefault(false);
    return b;
}

// The label and the widget share one row widget, which is returned so the whole row can be hidden
// or shown. The type row and the two city rows depend on this.
QWidget* linha(QFormLayout* f, const QString& legenda, QWidget* w)
{
    auto* item = new QWidget;
    auto* l = new QHBoxLayout(item);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new QLabel(legenda));
    l->addWidget(w, 1);
    f->addRow(item);
    return item;
}

// A phone field's text for storing: as shown, or empty when no digit was typed.
QString foneMostrado(const QLineEdit* e)
{
    // An untouched masked field still holds the mask's separators, so emptiness is judged by
    // digits alone. A filled field is stored with its separators, as in "(11) 98765-4321".
    return NumerosExtrair(e->text()).isEmpty() ? QString() : e->displayText().trimmed();
}

// Turns a text into a bare number for the batch. Only its digits count, so "12-3" gives "123" and
// "0042" gives "42". No digit, or more than 9 of them, gives padrao instead; nine digits at most
// keep the value within an SQL INT.
QString inteiroSql(const QString& texto, const QString& padrao)
{
    const QString d = NumerosExtrair(texto);
    return d.isEmpty() || d.size() > 9 ? padrao : QString::number(d.toLongLong());
}

} // namespace

// Moves through a customer's address numbers with wrap-around. Going back from the first gives the
// last, going on from the last gives the first, and a single address stays put; none of these
// needs a query. Otherwise the nearest SEGEND above or below is read: with addresses 1, 2 and 5,
// going on from 2 gives 5. When no row is found, the current number is kept.
int EnderecoPasso(int cliente, int atual, int primeiro, int ultimo, bool seguinte)
{
    if (primeiro == ultimo) return atual;
    if (!seguinte && atual == primeiro) return ultimo;
    if (seguinte && atual == ultimo) return primeiro;
    SqlQuery& q = DM1->Abrir(QStringLiteral("SELECT top 1 CLIECODIGO,SEGEND FROM CLIENTE_ENDERECO where CLIECODIGO=")
                             + QString::number(cliente)
                             + (seguinte ? QStringLiteral(" and SEGEND>") : QStringLiteral(" and SEGEND<")) + QString::number(atual)
                             + (seguinte ? QStringLiteral(" order by SEGEND ") : QStringLiteral(" order by SEGEND DESC")));
    return q.eof() ? atual : int(q.field(QStringLiteral("SEGEND")).asInt());
}

// Builds the widgets and wiring only. FormShow is handed to ui::Abertura as the opening routine,
// so the mode and the data are set each time the dialog opens.
TFClienVend::TFClienVend(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FClienVend"));
    setWindowTitle(QStringLiteral("Dados do Cliente "));
    ui::Abertura::instalar(this, [this] { FormShow(); });
    auto* raiz = new QVBoxLayout(this);

    auto* barra = new QHBoxLayout;
    BBConfirmar = botao(QStringLiteral("BBConfirmar"), QStringLiteral("Confimar"));
    dxBarLargeButton1 = botao(QStringLiteral("dxBarLargeButton1"), QStringLiteral("Excluir"));
    BBCancelar = botao(QStringLiteral("BBCancelar"), QStringLiteral("Cancelar"));
    dxBarLargeButton3 = botao(QStringLiteral("dxBarLargeButton3"), QStringLiteral("Novo"));
    dxBarLargeButton4 = botao(QStringLiteral("dxBarLargeButton4"), QStringLiteral("Anterior"));
    dxBarLargeButton5 = botao(QStringLiteral("dxBarLargeButton5"), QStringLiteral("Próximo"));
    cxBarEditItem1 = new QLabel;
    cxBarEditItem1->setObjectName(QStringLiteral("cxBarEditItem1"));
    for (QWidget* w : std::initializer_list<QWidget*>{BBConfirmar, dxBarLargeButton1, BBCancelar, dxBarLargeButton3,
                                                      dxBarLargeButton4, dxBarLargeButton5, cxBarEditItem1})
        barra->addWidget(w);
    raiz->addLayout(barra);

    auto* f = new QFormLayout;
    raiz->addLayout(f);
    itemTipo = linha(f, QStringLiteral("Tipo de Endereço"), cxComboBox2 = new QComboBox);
    cxComboBox2->setObjectName(QStringLiteral("cxComboBox2"));
    cxComboBox2->setEditable(true);
    // Nine characters leave room for the 8 digits of a postal code plus one separator. Both the
    // trailing search action and Enter run the same lookup.
    cxButtonEdit1 = campo(QStringLiteral("cxButtonEdit1"), 9);
    QAction* pesquisar = cxButtonEdit1->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    linha(f, QStringLiteral("CEP"), cxButtonEdit1);
    linha(f, QStringLiteral("Endereço"), cxTextEdit1 = campo(QStringLiteral("cxTextEdit1"), 60));
    linha(f, QStringLiteral("Número"), cxTextEdit6 = campo(QStringLiteral("cxTextEdit6"), 10));
    linha(f, QStringLiteral("Complemento"), cxTextEdit8 = campo(QStringLiteral("cxTextEdit8"), 50));
    // District and city as long as the batch stores them, so nothing is cut on the way.
    linha(f, QStringLiteral("Bairro"), cxTextEdit2 = campo(QStringLiteral("cxTextEdit2"), 40));
    // Two city rows exist and only one is visible at a time. The free text row serves the sale's
    // own address; the list row serves registered addresses, whose city must match MUNICIPIOS.
    // cidadeListaVisivel decides which one is read.
    itemCidadeTexto = linha(f, QStringLiteral("cidade"), cxTextEdit3 = campo(QStringLiteral("cxTextEdit3"), 40));
    itemCidadeLista = linha(f, QStringLiteral("Cidade"), cxComboBox1 = new QComboBox);
    cxComboBox1->setObjectName(QStringLiteral("cxComboBox1"));
    cxComboBox1->setEditable(true);
    cxComboBox1->lineEdit()->setMaxLength(40);
    linha(f, QStringLiteral("U.F."), cxTextEdit4 = campo(QStringLiteral("cxTextEdit4"), 2));
    linha(f, QStringLiteral("Ponto de referencia"), cxTextEdit5 = campo(QStringLiteral("cxTextEdit5"), 50));
    linha(f, QStringLiteral("e-mail"), cxTextEdit7 = campo(QStringLiteral("cxTextEdit7"), 50));
    cxMaskEdit1 = campo(QStringLiteral("cxMaskEdit1"), 0);
    // The mask's blank character is a space.
    cxMaskEdit1->setInputMask(QStringLiteral("(99) 9999-9999; "));
    linha(f, QStringLiteral("Fone"), cxMaskEdit1);
    cxMaskEdit2 = campo(QStringLiteral("cxMaskEdit2"), 0);
    cxMaskEdit2->setInputMask(QStringLiteral("(99) 99999-9999; "));
    linha(f, QStringLiteral("Celular"), cxMaskEdit2);
    cxButton3 = botao(QStringLiteral("cxButton3"), QStringLiteral("Mapa"));
    f->addRow(cxButton3);

    connect(BBConfirmar, &QPushButton::clicked, this, ui::guardado([this] { BBConfirmarClick(); }));
    connect(dxBarLargeButton1, &QPushButton::clicked, this, ui::guardado([this] { dxBarLargeButton1Click(); }));
    // Cancelar rejects the dialog, so ClienVendConfirmado stays as FormShow left it unless an
    // exclusion already set it.
    connect(BBCancelar, &QPushButton::clicked, this, ui::guardado([this] { dxBarLargeButton2Click(); }));
    connect(dxBarLargeButton3, &QPushButton::clicked, this, ui::guardado([this] { dxBarLargeButton3Click(); }));
    connect(dxBarLargeButton4, &QPushButton::clicked, this, ui::guardado([this] { dxBarLargeButton4Click(); }));
    connect(dxBarLargeButton5, &QPushButton::clicked, this, ui::guardado([this] { dxBarLargeButton5Click(); }));
    connect(cxButton3, &QPushButton::clicked, this, ui::guardado([this] { cxButton3Click(); }));
    connect(pesquisar, &QAction::triggered, this, ui::guardado([this] { cxButtonEdit1PropertiesButtonClick(); }));
    connect(cxButtonEdit1, &QLineEdit::returnPressed, this, ui::guardado([this] { cxButtonEdit1KeyPress(); }));
    // Leaving these four fields turns their text into codes or starts a lookup, which is why the
    // dialog watches their events.
    for (QWidget* w : std::initializer_list<QWidget*>{cxButtonEdit1, cxTextEdit4, cxComboBox1, cxComboBox2})
        w->installEventFilter(this);
    resize(560, 480);
}

// The reply is disconnected before abort(), which emits finished, so cepRespondido never runs on a
// dialog being destroyed.
TFClienVend::~TFClienVend()
{
    if (resposta_) {
        resposta_->disconnect(this);
        resposta_->abort();
    }
}

bool TFClienVend::eventFilter(QObject* o, QEvent* e)
{
    // The event is passed on in every case; the exit handlers only react to it.
    if (ui::CampoDeixado(e)) {
        if (o == cxButtonEdit1) ui::Protegido([this] { cxButtonEdit1Exit(); });
        else if (o == cxTextEdit4) ui::Protegido([this] { cxTextEdit4Exit(); });
        else if (o == cxComboBox1) ui::Protegido([this] { cxComboBox1Exit(); });
        else if (o == cxComboBox2) ui::Protegido([this] { cxComboBox2Exit(); });
    }
    return QDialog::eventFilter(o, e);
}

// True when the customer is the company's default customer. An empty or non-numeric
// PARAMPROG.CLIENT gives false. Needs clientePadrao_, which FormShow reads first.
bool TFClienVend::avulso() const
{
    bool ok = false;
    const int padrao = clientePadrao_.trimmed().toInt(&ok);
    return ok && padrao == ClienVend.ClienVendCliente;
}

// isHidden reflects the explicit hide and show done in FormShow, so the answer holds even before
// the dialog itself is visible, unlike isVisible.
bool TFClienVend::cidadeListaVisivel() const { return !itemCidadeLista->isHidden(); }

void TFClienVend::FormShow()
{
    // Both results are reset on each opening, so a value from an earlier use of the dialog does
    // not carry over.
    ClienVend.ClienVendConfirmado = false;
    ClienVend.ClienVendNovo = false;
    cxBarEditItem1->clear();
    dxBarLargeButton3->hide();
    dxBarLargeButton4->hide();
    dxBarLargeButton5->hide();

    // Must come before any call to avulso(), which compares against this value.
    SqlQuery& q = DM1->Abrir(QStringLiteral("SELECT CLIENT FROM PARAMPROG WHERE EMPCODIGO=") + QString::number(Sessao.EmpresaCodigo));
    clientePadrao_ = q.eof() ? QString() : q.field(QStringLiteral("CLIENT")).asTrimmed();

    itemCidadeLista->hide();
    itemTipo->hide();
    itemCidadeTexto->show();
    // These defaults stand for the sale's own address: type 4 and no city code. They survive only
    // when dadosCarregar finds no row.
    tipEnd_ = QStringLiteral("4");
    ibge_ = QStringLiteral("0");
    dxBarLargeButton1->show();

    if (!avulso()) {
        dxBarLargeButton3->show();
        dxBarLargeButton1->hide();
        // A registered address is stored with its city code and type, so both
        // lists are there also for a customer who has no address yet.
        itemTipo->show();
        itemCidadeLista->show();
        itemCidadeTexto->hide();
        // Previous and Next appear only when an address is selected and the first and last numbers
        // differ.
        const bool varios = ClienVend.ClienVendEndereco > 0 && ClienVend.ClienVendPrimeiro != ClienVend.ClienVendUltimo;
        dxBarLargeButton4->setVisible(varios);
        dxBarLargeButton5->setVisible(varios);
        SqlQuery& t = DM1->Abrir(QStringLiteral("SELECT ENDDES FROM TIPO_ENDERECO"));
        QStringList tipos;
        for (t.first(); !t.eof(); t.next()) tipos << t.field(QStringLiteral("ENDDES")).asString();
        cxComboBox2->clear();
        cxComboBox2->addItems(tipos);
    }
    dadosCarregar();
    if (!avulso() && ClienVend.ClienVendEndereco <= 0) {
        // No registered address: the customer's own data become the first
        // delivery address, of the delivery type unless the operator picks another.
        tipEnd_ = QStringLiteral("3");
        endDes_ = QStringLiteral("Entrega");
        cxComboBox2->setEditText(endDes_);
        cxBarEditItem1->setText(QStringLiteral("Incluindo novo endereço"));
    }
    FocoDefinir(cxButtonEdit1);
}

// The three queries give their columns the same aliases, so one reader fills the fields in every
// mode. When no row comes back, carregado_ turns false (which disables deletion) and the fields
// keep what they held.
void TFClienVend::dadosCarregar()
{
    const QString empresa = QString::number(Sessao.EmpresaCodigo);
    QString sql;
    if (avulso()) {
        sql = QStringLiteral("SELECT ENDERECO,CEP,BAIRRO,CIDADE,ESTADO UF,FONE FONE1,CELULAR CEL,EMAIL,NUMERO,PONT_REF,COMPLEMENTO "
                             "COMP,0 IBGE,0 ENDTIP, '' ENDDES FROM SAIDA_CLIENTE WHERE PEDIDO=")
            + QString::number(ClienVend.ClienVendPedido) + QStringLiteral(" AND EMPCODIGO=") + empresa;
    } else if (ClienVend.ClienVendEndereco <= 0) {
        // IBGE 0 leaves the city code to be looked up by name when confirming.
        sql = QStringLiteral("SELECT CLIEENDERECO ENDERECO,CLIEBAIRRO BAIRRO,CLIECIDADE CIDADE,CLIEUF UF,CLIECEP CEP,CLIEFONE1 FONE1,"
                             "CLIEFONECEL CEL,CLIEEMAIL EMAIL,'' NUMERO,'' PONT_REF,'' COMP,0 IBGE,0 ENDTIP, '' ENDDES FROM "
                             "CLIENTE WHERE CLIECODIGO=")
            + QString::number(ClienVend.ClienVendCliente);
    } else {
        // In CLIENTE_ENDERECO, CIDADE holds the city code; the name comes from MUNICIPIOS and the
        // phones and e-mail from CLIENTE.
        sql = QStringLiteral("SELECT ENDERE ENDERECO,BAIRRO,MUNICIPIO CIDADE,ENDUF UF,CEP,CLIEFONE1 FONE1,CLIEFONECEL CEL,CLIEEMAIL "
                             "EMAIL,NUMERO,REFERE PONT_REF,COMPLE COMP,CIDADE IBGE,ENDTIP,ENDDES FROM CLIENTE_ENDERECO E LEFT "
                             "JOIN MUNICIPIOS ON CIDADE=CODIGO LEFT JOIN CLIENTE C ON C.CLIECODIGO=E.CLIECODIGO LEFT JOIN "
                             "TIPO_ENDERECO ON TIPEND=ENDTIP WHERE E.CLIECODIGO=")
            + QString::number(ClienVend.ClienVendCliente) + QStringLiteral(" AND SEGEND=")
            + QString::number(ClienVend.ClienVendEndereco);
    }
    SqlQuery& q = DM1->Abrir(sql);
    carregado_ = !q.eof();
    if (!carregado_) return;
    const auto v = [&](const char* c) { return q.field(QString::fromLatin1(c)).asTrimmed(); };
    cxTextEdit1->setText(v("ENDERECO"));
    cxButtonEdit1->setText(v("CEP"));
    cxTextEdit2->setText(v("BAIRRO"));
    // cidade_ remembers the city text the code belongs to, so leaving the city list unchanged
    // keeps ibge_.
    cidade_ = v("CIDADE");
    cxTextEdit3->setText(cidade_);
    cxComboBox1->setEditText(cidade_);
    cxTextEdit4->setText(v("UF"));
    // Phones are cut to digits before they go into the masked fields, so the mask places them:
    // "(11) 3333-4444" becomes "1133334444".
    fone_ = NumerosExtrair(v("FONE1"));
    celular_ = NumerosExtrair(v("CEL"));
    cxMaskEdit1->setText(fone_);
    cxMaskEdit2->setText(celular_);
    cxTextEdit7->setText(v("EMAIL"));
    cxTextEdit6->setText(v("NUMERO"));
    cxTextEdit5->setText(v("PONT_REF"));
    cxTextEdit8->setText(v("COMP"));
    // The code whose address the fields already hold. Leaving the postal code field with this same
    // code starts no lookup.
    cepCarregado_ = v("CEP");
    ibge_ = inteiroSql(v("IBGE"), QStringLiteral("0"));
    tipEnd_ = v("ENDTIP");
    endDes_ = v("ENDDES");
    cxComboBox2->setEditText(endDes_);
}

void TFClienVend::camposLimpar()
{
    for (QLineEdit* e : {cxButtonEdit1, cxTextEdit1, cxTextEdit6, cxTextEdit8, cxTextEdit2, cxTextEdit3, cxTextEdit4, cxTextEdit5,
                         cxTextEdit7, cxMaskEdit1, cxMaskEdit2})
        e->clear();
    cxComboBox1->setEditText(QString());
    cepCarregado_.clear();
    cidade_.clear();
    // An empty ibge_ becomes "0" through inteiroSql at confirm time, which makes the city be
    // looked up by name. ufAtual_ is kept, so the city list stays that of the last state.
    ibge_.clear();
    fone_.clear();
    celular_.clear();
}

void TFClienVend::cxButtonEdit1Exit()
{
    const QString cep = CepFormatar(cxButtonEdit1->text());
    if (cep != cxButtonEdit1->text()) cxButtonEdit1->setText(cep);
    // Only a complete code that differs from the one already looked up or loaded starts a request.
    // For example "01001000" is formatted first and then compared with cepCarregado_.
    if (NumerosExtrair(cep).size() == 8 && cep != cepCarregado_) cepConsultar();
}

void TFClienVend::cxButtonEdit1KeyPress() { cepConsultar(); }
void TFClienVend::cxButtonEdit1PropertiesButtonClick() { cepConsultar(); }

// cepCarregado_ is set when the request is sent, not when it answers, so leaving the field again
// does not resend it. After a failed reply, Enter or the search action asks again. cepPedido_ lets
// the reply check that it still matches the field.
void TFClienVend::cepConsultar()
{
    const QString digitos = NumerosExtrair(cxButtonEdit1->text());
    if (digitos.size() != 8) {
        ui::Informar(naoLocalizado());
        emit cepConsultado(false);
        return;
    }
    cepCarregado_ = CepFormatar(cxButtonEdit1->text());
    cepPedido_ = digitos;
    if (!rede_) rede_ = new QNetworkAccessManager(this);
    // An earlier request still pending is disconnected before being aborted, so its finished
    // signal cannot fill the fields over the new one.
    if (resposta_) {
        resposta_->disconnect(this);
        resposta_->abort();
        resposta_->deleteLater();
    }
    QNetworkRequest pedido(QUrl(CepServicoBase() + digitos + QStringLiteral("/xml/")));
    // The transfer timeout aborts the request after 15 seconds without data, which still ends in
    // cepRespondido with an error.
    pedido.setTransferTimeout(15000);
    resposta_ = rede_->get(pedido);
    connect(resposta_, &QNetworkReply::finished, this, ui::guardado([this] { cepRespondido(); }));
}

void TFClienVend::cepRespondido()
{
    // resposta_ is cleared first: that unblocks Confirmar and leaves the destructor nothing to
    // abort. deleteLater is used because this runs inside the reply's own finished signal.
    QNetworkReply* r = resposta_;
    resposta_ = nullptr;
    r->deleteLater();
    // The operator moved on to another postal code: this reply is not for it.
    if (NumerosExtrair(cxButtonEdit1->text()) != cepPedido_) {
        emit cepConsultado(false);
        return;
    }
    CepEndereco e;
    const bool ok = r->error() == QNetworkReply::NoError && CepRespostaLer(r->readAll(), e);
    if (!ok) {
        ui::Informar(naoLocalizado());
        emit cepConsultado(false);
        return;
    }
    cxTextEdit1->setText(e.logradouro);
    cxTextEdit2->setText(e.bairro);
    cxTextEdit3->setText(e.localidade);
    cxComboBox1->setEditText(e.localidade);
    cxTextEdit4->setText(e.uf);
    ibge_ = e.ibge;
    // The city and state came with their code: leaving the fields keeps it.
    cidade_ = e.localidade;
    // A new state reloads the city list. cxTextEdit4Exit reads the state field, which was just
    // filled, and keeps the city text over the reload.
    if (e.uf != ufAtual_) cxTextEdit4Exit();
    emit cepConsultado(true);
}

// Does nothing unless the state differs from the last one handled. ufAtual_ is updated even when
// the list is hidden. clear() on the editable combo box also empties its text, so the city is
// saved before and put back after.
void TFClienVend::cxTextEdit4Exit()
{
    const QString uf = cxTextEdit4->text();
    if (uf == ufAtual_) return;
    ufAtual_ = uf;
    if (!cidadeListaVisivel()) return;
    const QString cidade = cxComboBox1->currentText();
    SqlQuery& q = DM1->Abrir(QStringLiteral("select MUNICIPIO from MUNICIPIOS WHERE UF=") + SqlTexto(uf)
                             + QStringLiteral(" order by MUNICIPIO"));
    QStringList nomes;
    for (q.first(); !q.eof(); q.next()) nomes << q.field(QStringLiteral("MUNICIPIO")).asString();
    cxComboBox1->clear();
    cxComboBox1->addItems(nomes);
    cxComboBox1->setEditText(cidade);
}

// Unchanged text keeps the code. Any change first drops the code to "0", so a city that is not
// found, or an empty one, leaves "0" and the confirm check stops the write.
void TFClienVend::cxComboBox1Exit()
{
    const QString texto = cxComboBox1->currentText();
    if (texto == cidade_) return;
    ibge_ = QStringLiteral("0");
    cidade_.clear();
    if (texto.isEmpty()) return;
    cidade_ = texto;
    // The state as the field shows it: a loaded address has never left that field.
    SqlQuery& q = DM1->Abrir(QStringLiteral("select CODIGO from MUNICIPIOS WHERE UF=") + SqlTexto(cxTextEdit4->text().trimmed())
                             + QStringLiteral(" and MUNICIPIO=") + SqlTexto(texto));
    if (!q.eof()) {
        ibge_ = inteiroSql(q.field(QStringLiteral("CODIGO")).asString(), QStringLiteral("0"));
    } else {
        ui::Informar(QStringLiteral("Cidade não localizada!"));
        FocoDefinir(cxComboBox1);
    }
}

// A changed description first sets type 1. An empty text stops there, while a description missing
// from TIPO_ENDERECO keeps type 1 after the message.
void TFClienVend::cxComboBox2Exit()
{
    const QString texto = cxComboBox2->currentText();
    if (texto == endDes_) return;
    endDes_.clear();
    tipEnd_ = QStringLiteral("1");
    if (texto.isEmpty()) return;
    endDes_ = texto;
    SqlQuery& q = DM1->Abrir(QStringLiteral("SELECT TIPEND FROM TIPO_ENDERECO WHERE ENDDES=") + SqlTexto(texto));
    if (!q.eof()) {
        tipEnd_ = q.field(QStringLiteral("TIPEND")).asTrimmed();
    } else {
        ui::Informar(QStringLiteral("Tipo de endereço não localizada!"));
        FocoDefinir(cxComboBox2);
    }
}

void TFClienVend::dxBarLargeButton3Click()
{
    // Novo tells Confirmar to insert a new address rather than update the current one. The type
    // defaults to delivery (3).
    ClienVend.ClienVendNovo = true;
    camposLimpar();
    tipEnd_ = QStringLiteral("3");
    endDes_ = QStringLiteral("Entrega");
    cxComboBox2->setEditText(endDes_);
    cxBarEditItem1->setText(QStringLiteral("Incluindo novo endereço"));
    if (!itemTipo->isHidden()) FocoDefinir(cxComboBox2);
    else FocoDefinir(cxButtonEdit1);
}

// Works on the values Confirmar will write and also stores a code found here back in ibge_ and
// cidade_. ibge arrives through inteiroSql, so an empty code is "0" here. tipEnd is "0" only when
// the stored type is literally zero, such as the ENDTIP 0 of a customer with no address; an empty
// type has already become "4".
bool TFClienVend::cidadeTipoConferir(QString& ibge, QString& tipEnd)
{
    if (ibge == u"0") {
        const QString cidade = (cidadeListaVisivel() ? cxComboBox1->currentText() : cxTextEdit3->text()).trimmed();
        QWidget* campoCidade = cidadeListaVisivel() ? static_cast<QWidget*>(cxComboBox1) : cxTextEdit3;
        if (cidade.isEmpty()) {
            ui::Informar(QStringLiteral("A cidade do endereço deve ser informada!"));
            FocoDefinir(campoCidade);
            return false;
        }
        // A city named but never looked up (the customer's own data, a reply without its code).
        SqlQuery& q = DM1->Abrir(QStringLiteral("select CODIGO from MUNICIPIOS WHERE UF=") + SqlTexto(cxTextEdit4->text().trimmed())
                                 + QStringLiteral(" and MUNICIPIO=") + SqlTexto(cidade));
        if (!q.eof()) ibge = inteiroSql(q.field(QStringLiteral("CODIGO")).asString(), QStringLiteral("0"));
        q.close();
        if (ibge == u"0") {
            ui::Informar(QStringLiteral("Cidade não localizada!"));
            FocoDefinir(campoCidade);
            return false;
        }
        ibge_ = ibge;
        cidade_ = cidade;
    }
    if (tipEnd == u"0") {
        ui::Informar(QString::fromUtf8("O tipo de endereço deve ser informado!"));
        FocoDefinir(cxComboBox2);
        return false;
    }
    return true;
}

// An address written as the form shows it: what was sent is the batch itself
// (its values are all in it), so a retry of the same form is known as such.
void TFClienVend::gravarLote(const QString& registro, const QString& oQue, const QStringList& lote)
{
    Db::Gravar(registro, oQue, Db::Envio{{{QStringLiteral("LOTE"), lote.join(QLatin1Char('\n'))}}, cxTextEdit1->text(), {}},
               [&] {
                   DM1->Executar(lote);
                   return QVariant();
               },
               Db::Leitura{});
}

int TFClienVend::enderecoNovoGravar(const QStringList& lote)
{
    // The new address is numbered by the batch (@SEG), its number kept with
    // the write's token: a lost answer gives this address, never a like one
    // another workstation added.
    const int cliente = ClienVend.ClienVendCliente;
    const QString endereco = cxTextEdit1->text();
    // The customer's new address is one record with the customer form's, so
    // the two wait for each other; what was sent tells one address from another.
    const QString registro = Db::Registro(QStringLiteral("cliente.endereco"), {cliente, 0});
    const QVariantMap enviado{{QStringLiteral("ENDERE"), endereco}, {QStringLiteral("NUMERO"), cxTextEdit6->text()},
                              {QStringLiteral("CEP"), cxButtonEdit1->text()}};
    Db::Envio envio{enviado, endereco, {}};
    envio.valor = QStringLiteral("@SEG");
    const Db::Gravacao g = Db::Gravar(
        registro, QString::fromUtf8("o novo endereço"), envio,
        [&] {
            // The batch ends with "SELECT @SEG SEG", so it is opened as a query to read the number
            // just given to the new address. No row gives 0.
            SqlQuery& q = DM1->Abrir(lote);
            const int seg = q.eof() ? 0 : int(q.field(QStringLiteral("SEG")).asInt());
            q.close();
            return QVariant(seg);
        },
        Db::ConferirLinhaAcima(Db::Linha{QStringLiteral("CLIENTE_ENDERECO"),
                                         {{QStringLiteral("CLIECODIGO"), cliente}},
                                         {{QStringLiteral("ENDERE"), endereco},
                                          {QStringLiteral("NUMERO"), cxTextEdit6->text()},
                                          {QStringLiteral("CEP"), cxButtonEdit1->text()}},
                                         {},
                                         QStringLiteral("SEGEND")}));
    // A missing value converts to 0, which the caller takes as no number known and then leaves
    // ClienVend as it was.
    return g.valor.toInt();
}

// The steps run in this order: wait for a pending lookup, require a phone, settle the type and
// city codes, build the batch, and write according to the mode.
void TFClienVend::BBConfirmarClick()
{
    // The fields wait for the postal code's reply: confirming now would store
    // the new code with the old street.
    if (resposta_) {
        ui::Informar(QStringLiteral("Aguarde a consulta do CEP terminar."));
        return;
    }
    // Either phone is enough, although the message names the mobile number.
    if (NumerosExtrair(cxMaskEdit1->text()).isEmpty() && NumerosExtrair(cxMaskEdit2->text()).isEmpty()) {
        ui::Informar(QStringLiteral("O Celular deve ser informado!"));
        FocoDefinir(cxMaskEdit2);
        return;
    }
    // Example: an empty tipEnd_ becomes "4" and an empty ibge_ becomes "0". The sale's own address
    // skips the code check because SAIDA_CLIENTE stores the city by name.
    QString tipEnd = inteiroSql(tipEnd_, QStringLiteral("4"));
    QString ibge = inteiroSql(ibge_, QStringLiteral("0"));
    if (!avulso() && !cidadeTipoConferir(ibge, tipEnd)) return;
    fone_ = NumerosExtrair(cxMaskEdit1->text());
    // The mobile number goes back to the caller as digits only.
    ClienVend.ClienVendCelular = NumerosExtrair(cxMaskEdit2->text());

    // The first two statements declare every value once and assign it once; each branch appends
    // only its own statements. The type and city code go in unquoted as the numbers inteiroSql
    // produced, while every text goes through SqlTexto.
    QStringList lote{
        QStringLiteral("DECLARE @PED INT,@EMP INT,@CLI INT,@END VARCHAR(60),@BAI VARCHAR(40),@CID VARCHAR(40),@COMP varchar(50),"
                       "@EST VARCHAR(2),@CEP VARCHAR(9),@FON VARCHAR(15),@CEL VARCHAR(15),@EMA VARCHAR(50),@PONT VARCHAR(50),"
                       "@NUM varchar(10),@TIPEND INT,@SEG INT,@IBGE INT"),
        QStringLiteral("SELECT @PED=") + QString::number(ClienVend.ClienVendPedido) + QStringLiteral(",@EMP=")
            + QString::number(Sessao.EmpresaCodigo) + QStringLiteral(",@CLI=") + QString::number(ClienVend.ClienVendCliente)
            + QStringLiteral(",@END=") + SqlTexto(cxTextEdit1->text()) + QStringLiteral(",@BAI=") + SqlTexto(cxTextEdit2->text())
            + QStringLiteral(",@CID=") + SqlTexto(cidadeListaVisivel() ? cxComboBox1->currentText() : cxTextEdit3->text())
            + QStringLiteral(",@EST=") + SqlTexto(cxTextEdit4->text()) + QStringLiteral(",@CEP=") + SqlTexto(cxButtonEdit1->text())
            + QStringLiteral(",@FON=") + SqlTexto(foneMostrado(cxMaskEdit1)) + QStringLiteral(",@CEL=")
            + SqlTexto(foneMostrado(cxMaskEdit2)) + QStringLiteral(",@EMA=") + SqlTexto(cxTextEdit7->text())
            + QStringLiteral(",@PONT=") + SqlTexto(cxTextEdit5->text()) + QStringLiteral(",@NUM=") + SqlTexto(cxTextEdit6->text())
            + QStringLiteral(",@COMP=") + SqlTexto(cxTextEdit8->text()) + QStringLiteral(",@TIPEND=") + tipEnd
            + QStringLiteral(",@IBGE=") + ibge};

    if (avulso()) {
        // The sale has at most one address row per order and company: it is inserted when missing
        // and updated otherwise.
        lote << QStringLiteral("IF NOT EXISTS(SELECT ENDERECO FROM SAIDA_CLIENTE WHERE PEDIDO=@PED AND EMPCODIGO=@EMP)")
             << QStringLiteral("BEGIN")
             << QStringLiteral(" INSERT INTO SAIDA_CLIENTE(PEDIDO,EMPCODIGO,ENDERECO,CEP,BAIRRO,CIDADE,ESTADO,FONE,CELULAR,EMAIL,PONT_REF,NUMERO,COMPLEMENTO)")
             << QStringLiteral(" VALUES(@PED,@EMP,@END,@CEP,@BAI,@CID,@EST,@FON,@CEL,@EMA,@PONT,@NUM,@COMP)")
             << QStringLiteral("END") << QStringLiteral("ELSE") << QStringLiteral("BEGIN")
             << QStringLiteral(" UPDATE SAIDA_CLIENTE SET ENDERECO=@END,CEP=@CEP,BAIRRO=@BAI,CIDADE=@CID,ESTADO=@EST,FONE=@FON,")
             << QStringLiteral(" CELULAR=@CEL,EMAIL=@EMA,PONT_REF=@PONT,NUMERO=@NUM,COMPLEMENTO=@COMP WHERE PEDIDO=@PED AND EMPCODIGO=@EMP")
             << QStringLiteral("END");
        gravarLote(Db::Registro(QStringLiteral("venda.cliente.endereco"), {Sessao.EmpresaCodigo, ClienVend.ClienVendPedido}),
                   QString::fromUtf8("o endereço da venda"), lote);
    } else if (ClienVend.ClienVendNovo || ClienVend.ClienVendEndereco <= 0) {
        // A customer without registered addresses gets this one as a new address, not an update of nothing.
        lote << QStringLiteral("SELECT @SEG=ISNULL(MAX(SEGEND),0)+1 FROM CLIENTE_ENDERECO WHERE CLIECODIGO=@CLI")
             << QStringLiteral("INSERT INTO CLIENTE_ENDERECO(CLIECODIGO,SEGEND,ENDTIP,ENDERE,BAIRRO,CIDADE,CEP,COMPLE,REFERE,OBS,ENDUF,NUMERO,PAIS)")
             << QStringLiteral("VALUES(@CLI,@SEG,@TIPEND,@END,@BAI,@IBGE,@CEP,@COMP,@PONT,null,@EST,@NUM,1058)")
             << QStringLiteral("SELECT @SEG SEG");
        const int seg = enderecoNovoGravar(lote);
        // The new address becomes both the current and the last one, and ClienVendNovo tells the
        // caller that an address was added.
        if (seg > 0) {
            ClienVend.ClienVendUltimo = seg;
            ClienVend.ClienVendEndereco = ClienVend.ClienVendUltimo;
            ClienVend.ClienVendNovo = true;
        }
    } else {
        // The number comes from ClienVendEndereco at confirm time and also goes into the record
        // key, so the write names the address being updated.
        lote << QStringLiteral("UPDATE CLIENTE_ENDERECO SET ENDTIP=@TIPEND,ENDERE=@END,BAIRRO=@BAI,CIDADE=@IBGE,CEP=@CEP,COMPLE=@COMP,"
                               "REFERE=@PONT,ENDUF=@EST,NUMERO=@NUM WHERE CLIECODIGO=@CLI AND SEGEND=")
                + QString::number(ClienVend.ClienVendEndereco);
        gravarLote(Db::Registro(QStringLiteral("cliente.endereco"), {ClienVend.ClienVendCliente, ClienVend.ClienVendEndereco}),
                   QString::fromUtf8("o endereço do cliente"), lote);
    }
    // Reached after every branch; the dialog closes as accepted.
    cxBarEditItem1->clear();
    ClienVend.ClienVendConfirmado = true;
    accept();
}

void TFClienVend::dxBarLargeButton1Click()
{
    // Only the sale's own address can be deleted, and only when a row was loaded.
    if (!avulso() || !carregado_) return;
    if (!ui::Confirmar(QStringLiteral("Deseja mesmo Excluir este endereço?"))) return;
    Db::Linha excluido{QStringLiteral("SAIDA_CLIENTE"),
                       {{QStringLiteral("PEDIDO"), ClienVend.ClienVendPedido}, {QStringLiteral("EMPCODIGO"), Sessao.EmpresaCodigo}}, {}};
    excluido.exclusao = true;
    Db::Gravar(Db::Registro(QStringLiteral("venda.cliente.endereco"), {Sessao.EmpresaCodigo, ClienVend.ClienVendPedido}),
               QString::fromUtf8("a exclusão do endereço da venda"), Db::Envio{{{QStringLiteral("EXCLUIR"), true}}, QString(), {}},
               [] {
                   DM1->Executar(QStringLiteral("DELETE FROM SAIDA_CLIENTE WHERE PEDIDO=") + QString::number(ClienVend.ClienVendPedido)
                                 + QStringLiteral(" AND EMPCODIGO=") + QString::number(Sessao.EmpresaCodigo));
                   return QVariant();
               },
               excluido);
    // Confirmado is set so the caller knows the sale's address changed. The dialog stays open,
    // cleared, with the delivery defaults for a new entry.
    ClienVend.ClienVendConfirmado = true;
    carregado_ = false;
    camposLimpar();
    tipEnd_ = QStringLiteral("3");
    endDes_ = QStringLiteral("Entrega");
    cxComboBox2->setEditText(endDes_);
}

void TFClienVend::dxBarLargeButton2Click() { reject(); }

void TFClienVend::dxBarLargeButton4Click() { enderecoIr(false); }
void TFClienVend::dxBarLargeButton5Click() { enderecoIr(true); }

void TFClienVend::enderecoIr(bool seguinte)
{
    const int antes = ClienVend.ClienVendEndereco;
    ClienVend.ClienVendEndereco = EnderecoPasso(ClienVend.ClienVendCliente, antes, ClienVend.ClienVendPrimeiro,
                                                ClienVend.ClienVendUltimo, seguinte);
    // The fields still show the address before: Confirmar writes to that one.
    try {
        dadosCarregar();
    } catch (...) {
        // If loading fails, the old number is restored before the error goes on, so
        // ClienVendEndereco keeps naming the address whose data the fields hold.
        ClienVend.ClienVendEndereco = antes;
        throw;
    }
}

void TFClienVend::cxButton3Click()
{
    TfmBuscaEndereco f(this);
    BuscaEnd.BuscaEndCidade = cidadeListaVisivel() ? cxComboBox1->currentText() : cxTextEdit3->text();
    BuscaEnd.BuscaEndUF = cxTextEdit4->text();
    BuscaEnd.BuscaEndEndereco = cxTextEdit1->text();
    // A postal code without any digit is passed on as empty.
    BuscaEnd.BuscaEndCEP = NumerosExtrair(cxButtonEdit1->text()).isEmpty() ? QString() : cxButtonEdit1->text();
    ui::ModalExecutar(f);
}

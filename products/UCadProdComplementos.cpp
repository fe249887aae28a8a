/*
 * Runs the product form's complements tab, where each product has groups of complements and each
 * group holds items that name another product by barcode. The free functions build the T-SQL that
 * reads, writes, deletes and copies these rows. CadProdComplementos lays out two pages on the
 * owning TFCadProd's sheet 14: a group listing, and a group editor that also edits the group's
 * items. Each write goes through Db::Gravar with a record key, what was sent, the statement and a
 * read-back rule, and the grids are then updated locally or read again. All rows hang on
 * CadProd.CadProdProduto, while GrupoAtual and ItemProduto carry the group and the complement
 * product being edited from one call to the next.
 */
#include "UCadProdComplementos.h"
#include "UCadProdDados.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Pendencia.h"

#include "UCadProd.h"
#include "UCadProdComposicao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/db/Escrita.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "platform/widgets/ValorEdit.h"

#include <QAction>
#include <QSet>
#include <QApplication>
#include <QKeyEvent>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QString num(qint64 n) { return QString::number(n); }
// Gives the quoted 'S'/'N' literal used in statements and in the values sent; snTexto gives the
// bare letter that the row values and the grid use.
QString snComplementos(bool b) { return b ? QStringLiteral("'S'") : QStringLiteral("'N'"); }
QString snTexto(bool b) { return b ? QStringLiteral("S") : QStringLiteral("N"); }

// A change confirmed as the screen shows it: the row may already hold it.
Db::Leitura alteracao(Db::Linha l)
{
    // Used only on the update paths (a group change, an item change) and adds lerAntes over the
    // plain row check; inserts and deletions pass ConferirLinhaAcima directly, and a new group
    // passes an empty Db::Leitura.
    Db::Leitura r = Db::ConferirLinhaAcima(std::move(l));
    r.lerAntes = true;
    return r;
}

}  // namespace

// GruposComplementoCarregar picks these columns by name into the grid's own order, so the order
// written here does not matter.
QString GruposComplementoSql(qint64 produto)
{
    return QStringLiteral("SELECT CODGRU,GRUNOM,OBRIGATORIOSN,ATIVSN,MIMITENS,MAXITENS FROM PRODUTO_COMPLEMENTOS_GRUPO where CODPRO=") +
           num(produto);
}

// The left join still lists an item whose complement has no PRODUTO row, with a null name and null
// prices; items come in ITEM order, which is the number each one got when it was added.
QString ComplementosSql(qint64 produto, qint64 grupo)
{
    return QStringLiteral("SELECT ITEM,PRODNOME,PRODCODBARRA,CODCOM,PRODULTPCCOMP,PRODPRECVEND,VLRAVISTA,ATIVSN,QUAMAX,QUAGRA FROM "
                          "PRODUTO_COMPLEMENTOS \nleft join PRODUTO ON PRODUTO=CODCOM\nwhere CODPRO=") +
           num(produto) + QStringLiteral(" and GRUCOM=") + num(grupo) + QStringLiteral("\nORDER BY ITEM");
}

// A positive group updates that group in place and returns no rows. Zero or less inserts a new
// group and ends with SELECT @COD CODIGO, the single row from which GrupoComplementoGravar reads
// the new number. @OBRI and @ATIVSN hold the quoted 'S'/'N' set by the first lines.
QString GrupoComplementoGravarSql(qint64 produto, qint64 grupo, const QString& descricao, bool obrigatorio, bool ativo, int minimo,
                                  int maximo)
{
    QStringList l = {QStringLiteral("DECLARE @COD INT,@OBRI char(1),@ATIVSN char(1)"), QStringLiteral("SET @OBRI=") + snComplementos(obrigatorio),
                     QStringLiteral("SET @ATIVSN=") + snComplementos(ativo)};
    // Numbering example for the insert branch: a product with groups 1, 2 and 5 gets 6 from MAX+1,
    // and a product with no groups gets 1 through ISNULL(...,0).
    if (grupo > 0) {
        l << QStringLiteral("UPDATE PRODUTO_COMPLEMENTOS_GRUPO SET GRUNOM=") + SqlTexto(descricao) +
                 QStringLiteral(",OBRIGATORIOSN=@OBRI,ATIVSN=@ATIVSN,MIMITENS=") + num(minimo) + QStringLiteral(",MAXITENS=") +
                 num(maximo) + QStringLiteral(" WHERE CODPRO=") + num(produto) + QStringLiteral(" AND CODGRU=") + num(grupo);
    } else {
        // The number is taken under a lock held to the insert's commit: two
        // workstations adding a group together never take the same one.
        l << QStringLiteral("SET XACT_ABORT ON") << QStringLiteral("BEGIN TRAN")
          << QStringLiteral("SELECT @COD=ISNULL(MAX(CODGRU),0)+1 FROM PRODUTO_COMPLEMENTOS_GRUPO WITH (UPDLOCK, HOLDLOCK) WHERE CODPRO=") +
                 num(produto)
          << QStringLiteral("INSERT INTO PRODUTO_COMPLEMENTOS_GRUPO(CODPRO,CODGRU,GRUNOM,OBRIGATORIOSN,ATIVSN,MIMITENS,MAXITENS)")
          << QStringLiteral("VALUES(") + num(produto) + QStringLiteral(",@COD,") + SqlTexto(descricao) + QStringLiteral(",@OBRI,@ATIVSN,") +
                 num(minimo) + QLatin1Char(',') + num(maximo) + QLatin1Char(')')
          << QStringLiteral("COMMIT TRAN") << QStringLiteral("SELECT @COD CODIGO");
    }
    return l.join(QLatin1Char('\n'));
}

QString GrupoComplementoExcluirSql(qint64 produto, qint64 grupo)
{
    return QStringLiteral("DELETE FROM PRODUTO_COMPLEMENTOS_GRUPO WHERE CODPRO=") + num(produto) + QStringLiteral(" AND CODGRU=") + num(grupo);
}

// Matches the barcode exactly, as the caller trimmed it; no row means the barcode names no
// product.
QString ComplementoProdutoSql(const QString& codBarra)
{
    return QStringLiteral("SELECT PRODUTO,PRODNOME,PRODCODBARRA,PRODULTPCCOMP,PRODPRECVEND,VLRAVISTA\nFROM PRODUTO \nwhere PRODCODBARRA=") +
           SqlTexto(codBarra);
}

// When novo is set, the item is inserted with ITEM = MAX(ITEM)+1 within this product's group (1
// for the group's first item). Otherwise only the free quantity, the maximum and the status are
// updated, on the row found by product, group and complement product. An item is therefore
// identified by its complement product within the group, not by its ITEM number.
QString ComplementoGravarSql(qint64 produto, qint64 grupo, qint64 complemento, bool novo, int gratis, int maximo, bool ativo)
{
    QStringList l = {QStringLiteral("DECLARE @ATIVSN char(1),@ITEM INT"), QStringLiteral("SET @ATIVSN=") + snComplementos(ativo)};
    if (novo)
        l << QStringLiteral("SELECT @ITEM=ISNULL(MAX(ITEM),0)+1 FROM PRODUTO_COMPLEMENTOS WHERE CODPRO=") + num(produto) +
                 QStringLiteral(" AND GRUCOM=") + num(grupo)
          << QStringLiteral("INSERT INTO PRODUTO_COMPLEMENTOS(CODPRO,GRUCOM,CODCOM,ITEM,QUAGRA,QUAMAX,ATIVSN)")
          << QStringLiteral("VALUES(") + num(produto) + QLatin1Char(',') + num(grupo) + QLatin1Char(',') + num(complemento) +
                 QStringLiteral(",@ITEM,") + num(gratis) + QLatin1Char(',') + num(maximo) + QStringLiteral(",@ATIVSN)");
    else
        l << QStringLiteral("UPDATE PRODUTO_COMPLEMENTOS SET QUAGRA=") + num(gratis) + QStringLiteral(",QUAMAX=") + num(maximo) +
                 QStringLiteral(",ATIVSN=@ATIVSN WHERE CODPRO=") + num(produto) + QStringLiteral(" AND GRUCOM=") + num(grupo) +
                 QStringLiteral(" AND CODCOM=") + num(complemento);
    return l.join(QLatin1Char('\n'));
}

// Uses the same key as the update in ComplementoGravarSql: product, group and complement product.
QString ComplementoExcluirSql(qint64 produto, qint64 grupo, qint64 complemento)
{
    return QStringLiteral("DELETE FROM PRODUTO_COMPLEMENTOS WHERE CODPRO=") + num(produto) + QStringLiteral(" AND GRUCOM=") + num(grupo) +
           QStringLiteral(" AND CODCOM=") + num(complemento);
}

// Returns nothing unless the source, once trimmed, is a positive whole number: " 12 " gives 12,
// while "12a", "0" and "-3" give nullopt and the caller asks for a number. The batch deletes the
// items before the groups and inserts the groups before the items. CODGRU and ITEM are carried
// over unchanged, so each copied item still points at the group with the same number.
std::optional<QString> ComplementosCopiarSql(qint64 produto, const QString& origem)
{
    bool ok = false;
    const qint64 o = origem.trimmed().toLongLong(&ok);
    if (!ok || o <= 0) return std::nullopt;
    // One transaction that replaces the items with their groups: a key violation
    // halfway leaves the product's complements as they were.
    return QStringList{QStringLiteral("SET XACT_ABORT ON"),
                       QStringLiteral("DECLARE @COD INT,@COP INT"),
                       QStringLiteral("SELECT @COD=") + num(produto) + QStringLiteral(",@COP=") + num(o),
                       QStringLiteral("BEGIN TRAN"),
                       QStringLiteral("DELETE FROM PRODUTO_COMPLEMENTOS WHERE CODPRO=@COD"),
                       QStringLiteral("DELETE FROM PRODUTO_COMPLEMENTOS_GRUPO WHERE CODPRO=@COD"),
                       QStringLiteral("INSERT INTO PRODUTO_COMPLEMENTOS_GRUPO(CODPRO,CODGRU,GRUNOM,OBRIGATORIOSN,ATIVSN,MIMITENS,MAXITENS)"),
                       QStringLiteral("SELECT @COD,CODGRU,GRUNOM,OBRIGATORIOSN,ATIVSN,MIMITENS,MAXITENS FROM PRODUTO_COMPLEMENTOS_GRUPO WHERE CODPRO=@COP"),
                       QStringLiteral("INSERT INTO PRODUTO_COMPLEMENTOS(CODPRO,GRUCOM,CODCOM,ITEM,ATIVSN,QUAMAX,QUAGRA)"),
                       QStringLiteral("SELECT @COD,GRUCOM,CODCOM,ITEM,ATIVSN,QUAMAX,QUAGRA FROM PRODUTO_COMPLEMENTOS WHERE CODPRO=@COP"),
                       QStringLiteral("COMMIT TRAN")}
        .join(QLatin1Char('\n'));
}

// --- The page -------------------------------------------------------------------------------

namespace {

// A two-entry choice whose index 0 carries data "S" and index 1 carries "N"; callers set and read
// it by index, with 0 meaning yes or active.
QComboBox* escolha(QWidget* pai, const char* nome, const QString& a, const QString& b)
{
    auto* c = new QComboBox(pai);
    c->setObjectName(QString::fromLatin1(nome));
    c->addItem(a, QStringLiteral("S"));
    c->addItem(b, QStringLiteral("N"));
    return c;
}

// Keeps counts in 0..9999; used for the group's minimum and maximum and for the item's maximum and
// free quantities.
QSpinBox* spin(QWidget* pai, const char* nome)
{
    auto* s = new QSpinBox(pai);
    s->setObjectName(QString::fromLatin1(nome));
    s->setRange(0, 9999);
    return s;
}

}  // namespace

// Lays out the tab on the form's sheet 14 and wires its actions. The QObject parent is the form,
// so this object is destroyed along with it.
CadProdComplementos::CadProdComplementos(TFCadProd* form) : QObject(form), f_(form)
{
    setObjectName(QStringLiteral("CadProdComplementos"));
    auto* raiz = new QVBoxLayout(f_->cxTabSheet14);
    cxPageControl4 = new QTabWidget(f_->cxTabSheet14);
    cxPageControl4->setObjectName(QStringLiteral("cxPageControl4"));
    // With the tab bar hidden, the listing and the group editor are switched only by the button
    // handlers.
    cxPageControl4->tabBar()->hide();
    raiz->addWidget(cxPageControl4);
    cxTabSheet25 = new QWidget(cxPageControl4);
    cxTabSheet25->setObjectName(QStringLiteral("cxTabSheet25"));
    cxTabSheet23 = new QWidget(cxPageControl4);
    cxTabSheet23->setObjectName(QStringLiteral("cxTabSheet23"));
    cxPageControl4->addTab(cxTabSheet25, QStringLiteral("Listagem"));
    cxPageControl4->addTab(cxTabSheet23, QStringLiteral("Grupo de complementos"));

    // Listagem
    auto* lv = new QVBoxLayout(cxTabSheet25);
    auto* lb = new QHBoxLayout;
    dxBarButton6 = CadProdBotao(cxTabSheet25, lb, "dxBarButton6", QStringLiteral("Incluir"));
    dxBarButton7 = CadProdBotao(cxTabSheet25, lb, "dxBarButton7", QStringLiteral("Alterar"));
    dxBarButton8 = CadProdBotao(cxTabSheet25, lb, "dxBarButton8", QStringLiteral("Excluir"));
    dxBarButton12 = CadProdBotao(cxTabSheet25, lb, "dxBarButton12", QStringLiteral("Copiar complementos"));
    cxButtonEdit6 = new QLineEdit(cxTabSheet25);
    cxButtonEdit6->setObjectName(QStringLiteral("cxButtonEdit6"));
    cxButtonEdit6->setPlaceholderText(QStringLiteral("Código do Produto para copiar"));
    // The copy field has two trailing actions: one runs the copy, the other only hides the field
    // again.
    QAction* copiar = cxButtonEdit6->addAction(f_->style()->standardIcon(QStyle::SP_DialogApplyButton), QLineEdit::TrailingPosition);
    copiar->setObjectName(QStringLiteral("cxButtonEdit6Copiar"));
    QAction* fechar = cxButtonEdit6->addAction(f_->style()->standardIcon(QStyle::SP_DialogCloseButton), QLineEdit::TrailingPosition);
    fechar->setObjectName(QStringLiteral("cxButtonEdit6Fechar"));
    // The field stays hidden until "Copiar complementos" shows it, empty and focused.
    cxButtonEdit6->hide();
    lb->addWidget(cxButtonEdit6);
    lb->addStretch();
    lv->addLayout(lb);
    cxGrid4 = new Grade(cxTabSheet25);
    cxGrid4->setObjectName(QStringLiteral("cxGrid4"));
    Grupos = new TabelaModelo({QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Selecionar no Minimo "),
                               QStringLiteral("Selecionar no Máximo"), QStringLiteral("Obrigatório"), QStringLiteral("Status")},
                              cxGrid4);
    // Columns 4 and 5 hold the 'S'/'N' flags (Obrigatório, Status); GrupoAlterar turns them back
    // into combo indexes.
    Grupos->definirMarca(4);
    Grupos->definirMarca(5);
    cxGrid4->definirModelo(Grupos);
    cxGrid4->definirTextoVazio(QStringLiteral("Nenhum grupo de Complemento informado"));
    lv->addWidget(cxGrid4, 1);

    // Grupo de complementos
    auto* gv = new QVBoxLayout(cxTabSheet23);
    auto* gf = new QFormLayout;
    cxTextEdit1 = new QLineEdit(cxTabSheet23);
    cxTextEdit1->setObjectName(QStringLiteral("cxTextEdit1"));
    cxImageComboBox4 = escolha(cxTabSheet23, "cxImageComboBox4", QStringLiteral("Sim"), QStringLiteral("Não"));
    cxSpinEdit3 = spin(cxTabSheet23, "cxSpinEdit3");
    cxSpinEdit4 = spin(cxTabSheet23, "cxSpinEdit4");
    cxImageComboBox6 = escolha(cxTabSheet23, "cxImageComboBox6", QStringLiteral("Ativo"), QStringLiteral("Pausado"));
    gf->addRow(QStringLiteral("Descrição do grupo"), cxTextEdit1);
    gf->addRow(QStringLiteral("Grupo Obrigatório"), cxImageComboBox4);
    gf->addRow(QStringLiteral("Selecionar no minimo"), cxSpinEdit3);
    gf->addRow(QStringLiteral("Selecionar no maximo"), cxSpinEdit4);
    gf->addRow(QStringLiteral("Status"), cxImageComboBox6);
    gv->addLayout(gf);
    auto* gb = new QHBoxLayout;
    cxButton1 = CadProdBotao(cxTabSheet23, gb, "cxButton1", QStringLiteral("Confirmar"));
    cxButton2 = CadProdBotao(cxTabSheet23, gb, "cxButton2", QStringLiteral("Cancelar"));
    gb->addStretch();
    gv->addLayout(gb);
    auto* ib = new QHBoxLayout;
    dxBarButton9 = CadProdBotao(cxTabSheet23, ib, "dxBarButton9", QStringLiteral("Incluir Complento"));
    dxBarButton10 = CadProdBotao(cxTabSheet23, ib, "dxBarButton10", QStringLiteral("Editar Complemento"));
    dxBarButton11 = CadProdBotao(cxTabSheet23, ib, "dxBarButton11", QStringLiteral("Excluir complemento"));
    ib->addStretch();
    gv->addLayout(ib);
    auto* itf = new QFormLayout;
    cxButtonEdit2 = new QLineEdit(cxTabSheet23);
    cxButtonEdit2->setObjectName(QStringLiteral("cxButtonEdit2"));
    cxButtonEdit5 = new QLineEdit(cxTabSheet23);
    cxButtonEdit5->setObjectName(QStringLiteral("cxButtonEdit5"));
    // The price fields are read-only: they only show the prices ComplementoProdutoObter reads, and
    // no statement here writes them.
    auto preco = [this](const char* nome) {
        auto* e = new ValorEdit(cxTabSheet23, 2);
        e->setObjectName(QString::fromLatin1(nome));
        e->setReadOnly(true);
        return e;
    };
    ComplCusto = preco("ComplCusto");
    ComplVenda = preco("ComplVenda");
    ComplMarketplace = preco("ComplMarketplace");
    cxSpinEdit5 = spin(cxTabSheet23, "cxSpinEdit5");
    cxSpinEdit6 = spin(cxTabSheet23, "cxSpinEdit6");
    cxImageComboBox5 = escolha(cxTabSheet23, "cxImageComboBox5", QStringLiteral("Ativo"), QStringLiteral("Pausado"));
    itf->addRow(QStringLiteral("Código de Barras"), cxButtonEdit2);
    itf->addRow(QStringLiteral("Descrição"), cxButtonEdit5);
    itf->addRow(QStringLiteral("Custo"), ComplCusto);
    itf->addRow(QStringLiteral("Vlr. Venda"), ComplVenda);
    itf->addRow(QStringLiteral("Vlr. marketplace"), ComplMarketplace);
    itf->addRow(QStringLiteral("Quant. Maxima"), cxSpinEdit5);
    itf->addRow(QStringLiteral("Quant Grátis"), cxSpinEdit6);
    itf->addRow(QStringLiteral("Status"), cxImageComboBox5);
    gv->addLayout(itf);
    auto* ibb = new QHBoxLayout;
    cxButton3 = CadProdBotao(cxTabSheet23, ibb, "cxButton3", QStringLiteral("Confirmar"));
    cxButton4 = CadProdBotao(cxTabSheet23, ibb, "cxButton4", QStringLiteral("Cancelar"));
    ibb->addStretch();
    gv->addLayout(ibb);
    cxGrid14 = new Grade(cxTabSheet23);
    cxGrid14->setObjectName(QStringLiteral("cxGrid14"));
    Itens = new TabelaModelo({QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Vlr. Custo"), QStringLiteral("Vlr. Venda"),
                              QStringLiteral("Vlr. marketplace"), QStringLiteral("Selecionar grátis"), QStringLiteral("Selecionar no Maximo"),
                              QStringLiteral("Status"), QStringLiteral("CODCOM")},
                             cxGrid14);
    // Columns 2 to 4 are money with two decimal places. Column 8 keeps CODCOM, the complement
    // product's code, hidden from view but read when an item is edited or deleted.
    for (int c : {2, 3, 4}) Itens->definirCasas(c, 2);
    Itens->definirMarca(7);
    cxGrid14->definirModelo(Itens);
    cxGrid14->colunaVisivel(8, false);
    cxGrid14->definirTextoVazio(QStringLiteral("Nenhum complemento informado"));
    gv->addWidget(cxGrid14, 1);

    connect(dxBarButton6, &QPushButton::clicked, this, ui::guardado([this] { GrupoIncluir(); }));
    connect(dxBarButton7, &QPushButton::clicked, this, ui::guardado([this] { GrupoAlterar(); }));
    connect(dxBarButton8, &QPushButton::clicked, this, ui::guardado([this] { GrupoExcluir(); }));
    // Only reveals the code field; the copy itself runs from the field's trailing action.
    connect(dxBarButton12, &QPushButton::clicked, this, [this] {
        cxButtonEdit6->clear();
        cxButtonEdit6->show();
        FocoDefinir(cxButtonEdit6);
    });
    connect(copiar, &QAction::triggered, this, ui::guardado([this] { ComplementosCopiar(); }));
    connect(fechar, &QAction::triggered, cxButtonEdit6, &QWidget::hide);
    // Saving returns to the listing. The Cancelar next to it returns without writing the group,
    // but items already confirmed stay on the server, because each confirm writes immediately.
    connect(cxButton1, &QPushButton::clicked, this, ui::guardado([this] {
                GrupoComplementoGravar();
                cxPageControl4->setCurrentWidget(cxTabSheet25);
            }));
    connect(cxButton2, &QPushButton::clicked, this, [this] { cxPageControl4->setCurrentWidget(cxTabSheet25); });
    connect(dxBarButton9, &QPushButton::clicked, this, ui::guardado([this] { ComplementoIncluir(); }));
    connect(dxBarButton10, &QPushButton::clicked, this, ui::guardado([this] { ComplementoEditar(); }));
    connect(dxBarButton11, &QPushButton::clicked, this, ui::guardado([this] { ComplementoExcluir(); }));
    connect(cxButton3, &QPushButton::clicked, this, ui::guardado([this] { ComplementoConfirmar(); }));
    // Cancelar on the item editor writes nothing; it only resets the editor to a new item.
    connect(cxButton4, &QPushButton::clicked, this, ui::guardado([this] { ComplementoIncluir(); }));
    // Leaving the barcode field looks its product up (see eventFilter).
    cxButtonEdit2->installEventFilter(this);

    // DBGrid1 is the result list of the description search and stays hidden until a search fills
    // it.
    DBGrid1 = new Grade(cxTabSheet23);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    ADOSPProd = new TabelaModelo({QStringLiteral("Código"), QStringLiteral("Descrição")}, DBGrid1);
    DBGrid1->definirModelo(ADOSPProd);
    DBGrid1->hide();
    // Typing searches only while buscaLigada_ is set, which focus on the description turns on;
    // text set by code does not emit textEdited.
    connect(cxButtonEdit5, &QLineEdit::textEdited, this, ui::guardado([this] {
                if (buscaLigada_) ComplementoBuscar();
            }));
    connect(DBGrid1->tabela(), &QAbstractItemView::clicked, this, ui::guardado([this] { ComplementoEscolher(); }));
    cxButtonEdit5->installEventFilter(this);
    DBGrid1->tabela()->installEventFilter(this);
}

// Drives the barcode lookup and the description search. Worked path: typing "caf" in the
// description searches; Down moves focus to the result grid and the text stays; Enter or a click
// there puts the row into the barcode field and looks it up. Leaving the description for anything
// but the grid clears it and hides the results, and the barcode's own product name then comes
// back.
bool CadProdComplementos::eventFilter(QObject* o, QEvent* e)
{
    // Only a non-empty, enabled barcode is looked up, only while the form is visible and only when
    // ui::CampoDeixado accepts the focus loss; editing an item disables this field.
    if (o == cxButtonEdit2 && e->type() == QEvent::FocusOut && f_->isVisible() && ui::CampoDeixado(e) &&
        !cxButtonEdit2->text().trimmed().isEmpty() && cxButtonEdit2->isEnabled())
        ui::Protegido([this] { ComplementoProdutoObter(); });
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
        // Enter takes the current result both on the grid and on the description while results are
        // shown; the event is consumed, so the key goes no further.
        if (enter && (o == DBGrid1->tabela() || (o == cxButtonEdit5 && DBGrid1->isVisible()))) {
            ui::Protegido([this] { ComplementoEscolher(); });
            return true;
        }
        if (o == cxButtonEdit5 && k == Qt::Key_Down && DBGrid1->isVisible()) {
            DBGrid1->tabela()->setFocus();
            return true;
        }
    }
    // Focus back on the description re-arms the search, and shows the earlier results again if
    // text remains and there are rows.
    if (e->type() == QEvent::FocusIn && o == cxButtonEdit5) {
        buscaLigada_ = true;
        if (!cxButtonEdit5->text().isEmpty() && ADOSPProd->rowCount() > 0) DBGrid1->show();
    }
    // Entering the grid puts back the text the description held when it lost focus.
    if (e->type() == QEvent::FocusIn && o == DBGrid1->tabela() && !buscaTexto_.isEmpty()) cxButtonEdit5->setText(buscaTexto_);
    if (e->type() == QEvent::FocusOut && f_->isVisible() && ui::CampoDeixado(e)) {
        ui::Protegido([this, o] {
            if (o == cxButtonEdit5) {
                buscaLigada_ = false;
                buscaTexto_ = cxButtonEdit5->text();
                // A description typed but not taken from the result names no product: the barcode's own comes back.
                if (DBGrid1->isVisible() && QApplication::focusWidget() != DBGrid1->tabela()) {
                    cxButtonEdit5->clear();
                    DBGrid1->hide();
                }
                // An empty description with a barcode present reads that barcode's product again,
                // which refills the name and the prices.
                if (cxButtonEdit5->text().isEmpty() && !cxButtonEdit2->text().trimmed().isEmpty()) ComplementoProdutoObter();
            } else if (o == DBGrid1->tabela() && QApplication::focusWidget() != cxButtonEdit5) {
                // Leaving the grid for anything but the description closes the results and the
                // search connection; moving between the description and the grid keeps both open.
                DBGrid1->hide();
                f_->ADOCPesquisas.desconectar();
            }
        });
    }
    return QObject::eventFilter(o, e);
}

// Searches with the description's text over the form's ADOCPesquisas connection, filling ADOSPProd
// shown in DBGrid1; the form's current product is passed along.
void CadProdComplementos::ComplementoBuscar()
{
    ProdutoBuscar(f_->ADOCPesquisas, cxButtonEdit5, CadProd.CadProdProduto, ADOSPProd, DBGrid1, cxTabSheet23, 20);
}

// Takes the selected result: column 0 into the barcode field and column 1 into the description.
// The search is disarmed and its kept text cleared, then the product is read by that barcode so
// ItemProduto and the prices follow it. Does nothing with no valid current row.
void CadProdComplementos::ComplementoEscolher()
{
    const int l = DBGrid1->linhaAtual();
    if (l < 0 || l >= ADOSPProd->rowCount()) return;
    cxButtonEdit2->setText(ADOSPProd->valor(l, 0).toString().trimmed());
    cxButtonEdit5->setText(ADOSPProd->valor(l, 1).toString().trimmed());
    buscaLigada_ = false;
    buscaTexto_.clear();
    DBGrid1->hide();
    ComplementoProdutoObter();
    FocoDefinir(cxButtonEdit2);
    f_->ADOCPesquisas.desconectar();
}

// Resets the tab for another product. An empty GrupoAtual makes the next cxTabSheet14Show read the
// groups again, and ItemProduto "0" makes ComplementoConfirmar refuse until a product is found.
void CadProdComplementos::Limpar()
{
    GrupoAtual.clear();
    ItemProduto = QStringLiteral("0");
    NovoItem = false;
    Grupos->limpar();
    Itens->limpar();
    cxButtonEdit6->hide();
    cxPageControl4->setCurrentWidget(cxTabSheet25);
}

// Loads the groups only when no group is being worked on. After Limpar, GrupoAtual is empty and
// the list is read; once a group has been included or opened ("0" or its number), showing the tab
// again leaves the list as it is.
void CadProdComplementos::cxTabSheet14Show()
{
    if (GrupoAtual.isEmpty()) GruposComplementoCarregar();
}

// Reads the product's groups in the grid's column order (code, name, minimum, maximum, obligatory,
// status), which differs from the statement's; the query is closed before the grid is filled.
void CadProdComplementos::GruposComplementoCarregar()
{
    SqlQuery& q = DM1->Abrir(GruposComplementoSql(CadProd.CadProdProduto));
    std::vector<QVariantList> linhas;
    for (q.first(); !q.eof(); q.next()) {
        QVariantList l;
        for (const char* c : {"CODGRU", "GRUNOM", "MIMITENS", "MAXITENS", "OBRIGATORIOSN", "ATIVSN"})
            l << q.field(QString::fromLatin1(c)).value();
        linhas.push_back(l);
    }
    q.close();
    Grupos->carregar(std::move(linhas));
}

// Reads the current group's items: the trimmed barcode comes first, and CODCOM goes last into the
// hidden column 8.
void CadProdComplementos::ComplementosCarregar()
{
    SqlQuery& q = DM1->Abrir(ComplementosSql(CadProd.CadProdProduto, CodigoNumero(GrupoAtual)));
    std::vector<QVariantList> linhas;
    for (q.first(); !q.eof(); q.next()) {
        QVariantList l;
        l << q.field(QStringLiteral("PRODCODBARRA")).asTrimmed();
        for (const char* c : {"PRODNOME", "PRODULTPCCOMP", "PRODPRECVEND", "VLRAVISTA", "QUAGRA", "QUAMAX", "ATIVSN", "CODCOM"})
            l << q.field(QString::fromLatin1(c)).value();
        linhas.push_back(l);
    }
    q.close();
    Itens->carregar(std::move(linhas));
}

// Starts a new group. GrupoAtual "0" marks it as not yet on the server, so its first save inserts
// it. The defaults are not obligatory (index 1), active (index 0) and limits of 0, with no items
// and the item editor ready for a new item.
void CadProdComplementos::GrupoIncluir()
{
    GrupoAtual = QStringLiteral("0");
    cxTextEdit1->clear();
    cxImageComboBox4->setCurrentIndex(1);
    cxImageComboBox6->setCurrentIndex(0);
    cxSpinEdit3->setValue(0);
    cxSpinEdit4->setValue(0);
    Itens->limpar();
    ComplementoIncluir();
    cxPageControl4->setCurrentWidget(cxTabSheet23);
}

// Opens the selected group in the editor: its code goes into GrupoAtual, flag 'S' becomes index 0
// and anything else index 1, then its items are read and the item editor is reset. Does nothing
// with no rows or no current row.
void CadProdComplementos::GrupoAlterar()
{
    const int l = cxGrid4->linhaAtual();
    if (Grupos->rowCount() == 0 || l < 0) return;
    GrupoAtual = Grupos->valor(l, 0).toString().trimmed();
    cxTextEdit1->setText(Grupos->valor(l, 1).toString().trimmed());
    cxSpinEdit3->setValue(Grupos->valor(l, 2).toInt());
    cxSpinEdit4->setValue(Grupos->valor(l, 3).toInt());
    cxImageComboBox4->setCurrentIndex(Grupos->valor(l, 4).toString().trimmed() == QLatin1String("S") ? 0 : 1);
    cxImageComboBox6->setCurrentIndex(Grupos->valor(l, 5).toString().trimmed() == QLatin1String("S") ? 0 : 1);
    ComplementosCarregar();
    ComplementoIncluir();
    cxPageControl4->setCurrentWidget(cxTabSheet23);
}

// Deletes the selected group after confirmation, under the same record key that a change of the
// group uses. The row key is handed to ConferirLinhaAcima marked as an exclusion, and the grid row
// is then removed locally without a reload.
void CadProdComplementos::GrupoExcluir()
{
    const int l = cxGrid4->linhaAtual();
    if (Grupos->rowCount() == 0 || l < 0) return;
    if (!ui::Confirmar(QStringLiteral("Deseja mesmo excluir este grupo de complemento?"))) return;
    const qint64 grupo = Grupos->valor(l, 0).toLongLong(), produto = CadProd.CadProdProduto;
    Db::Linha fora{QStringLiteral("PRODUTO_COMPLEMENTOS_GRUPO"), {{QStringLiteral("CODPRO"), produto}, {QStringLiteral("CODGRU"), grupo}}};
    fora.exclusao = true;
    Db::Gravar(Db::Registro(QStringLiteral("produto.complemento.grupo"), {produto, grupo}),
               QString::fromUtf8("a exclusão do grupo de complementos"),
               Db::Envio{{{QStringLiteral("TIPO"), QStringLiteral("excluir")}}, QStringLiteral("grupo %1").arg(grupo), {}},
               [&] {
                   DM1->Executar(GrupoComplementoExcluirSql(produto, grupo));
                   return QVariant();
               },
               Db::ConferirLinhaAcima(fora));
    Grupos->remover(l);
}

// Saves the group in the editor. A positive GrupoAtual updates that group and reloads the list;
// otherwise the group is inserted, and its new number becomes GrupoAtual, which later item writes
// go under.
void CadProdComplementos::GrupoComplementoGravar()
{
    const qint64 grupo = CodigoNumero(GrupoAtual);
    const bool obrigatorio = cxImageComboBox4->currentIndex() == 0, ativo = cxImageComboBox6->currentIndex() == 0;
    const QString sql = GrupoComplementoGravarSql(CadProd.CadProdProduto, grupo, cxTextEdit1->text(), obrigatorio, ativo,
                                                  cxSpinEdit3->value(), cxSpinEdit4->value());
    const qint64 produto = CadProd.CadProdProduto;
    const QString nome = cxTextEdit1->text();
    // What is sent carries the quoted literals of the statement; grupoLinha below holds the bare
    // 'S'/'N' letters instead.
    const QVariantMap enviado{{QStringLiteral("TIPO"), grupo > 0 ? QStringLiteral("alterar") : QStringLiteral("incluir")},
                              {QStringLiteral("GRUNOM"), nome}, {QStringLiteral("OBRIGATORIOSN"), snComplementos(obrigatorio)},
                              {QStringLiteral("ATIVSN"), snComplementos(ativo)}, {QStringLiteral("MIMITENS"), cxSpinEdit3->value()},
                              {QStringLiteral("MAXITENS"), cxSpinEdit4->value()}};
    // Every value a group's write sets.
    const QVariantMap grupoLinha{{QStringLiteral("GRUNOM"), nome}, {QStringLiteral("OBRIGATORIOSN"), snTexto(obrigatorio)},
                                 {QStringLiteral("ATIVSN"), snTexto(ativo)}, {QStringLiteral("MIMITENS"), cxSpinEdit3->value()},
                                 {QStringLiteral("MAXITENS"), cxSpinEdit4->value()}};
    if (grupo > 0) {
        // A change is read back by every value it sets.
        Db::Gravar(
            Db::Registro(QStringLiteral("produto.complemento.grupo"), {produto, grupo}),
            QString::fromUtf8("a alteração do grupo de complementos"),
            Db::Envio{enviado, QStringLiteral("grupo ") + nome, {}},
            [&] {
                DM1->Executar(sql);
                return QVariant();
            },
            alteracao(Db::Linha{QStringLiteral("PRODUTO_COMPLEMENTOS_GRUPO"),
                                {{QStringLiteral("CODPRO"), produto}, {QStringLiteral("CODGRU"), grupo}},
                                grupoLinha}));
        GruposComplementoCarregar();
        return;
    }
    // The batch numbers a new group: the number it gave is kept with the
    // write's token, so a lost answer still gives it (never a group read above
    // a mark, which another workstation's may be).
    Db::Envio envio{enviado, QStringLiteral("grupo ") + nome, {}};
    // A new group's record key is the product and the typed name, since it has no number yet; the
    // batch's @COD is named as the value kept with the write.
    envio.valor = QStringLiteral("@COD");
    const Db::Gravacao g = Db::Gravar(
        Db::Registro(QStringLiteral("produto.complemento.grupo.novo"), {produto, nome}), QStringLiteral("o grupo de complementos"), envio,
        [&] {
            SqlQuery& q = DM1->Abrir(sql);
            // The batch's last SELECT gives CODIGO; with no row the number is "0".
            const QString c = q.isEmpty() ? QStringLiteral("0") : q.field(QStringLiteral("CODIGO")).asTrimmed();
            q.close();
            return QVariant(c);
        },
        Db::Leitura{});
    // Example: a batch that answers 6 sets GrupoAtual to "6", and ComplementoConfirmar then writes
    // items under group 6 without saving the group again.
    GrupoAtual = QString::number(g.valor.toLongLong());
    // Found on the server rather than answered: the list shows what it holds.
    if (g.jaGravada || g.respostaPerdida) GruposComplementoCarregar();
    else
        Grupos->adicionar({GrupoAtual, cxTextEdit1->text(), cxSpinEdit3->value(), cxSpinEdit4->value(),
                           obrigatorio ? QStringLiteral("S") : QStringLiteral("N"), ativo ? QStringLiteral("S") : QStringLiteral("N")});
}

// Resets the item editor to a new item: both product fields editable, prices and quantities
// cleared, status active. ItemProduto "0" keeps ComplementoConfirmar from writing until a barcode
// lookup finds a product.
void CadProdComplementos::ComplementoIncluir()
{
    cxButtonEdit2->setEnabled(true);
    cxButtonEdit5->setEnabled(true);
    ItemProduto = QStringLiteral("0");
    NovoItem = true;
    for (QLineEdit* e : std::initializer_list<QLineEdit*>{cxButtonEdit2, cxButtonEdit5, ComplCusto, ComplVenda, ComplMarketplace}) e->clear();
    cxSpinEdit5->setValue(0);
    cxSpinEdit6->setValue(0);
    cxImageComboBox5->setCurrentIndex(0);
}

// Opens the selected item with NovoItem off, so the confirm updates it. The barcode and the
// description are disabled because the update is keyed by the complement product and cannot move
// the item to another product. Hidden column 8 gives ItemProduto; column 5 is the free quantity
// (cxSpinEdit6) and column 6 the maximum (cxSpinEdit5).
void CadProdComplementos::ComplementoEditar()
{
    const int l = cxGrid14->linhaAtual();
    if (Itens->rowCount() == 0 || l < 0) return;
    NovoItem = false;
    cxButtonEdit2->setEnabled(false);
    cxButtonEdit5->setEnabled(false);
    ItemProduto = Itens->valor(l, 8).toString().trimmed();
    cxButtonEdit2->setText(Itens->valor(l, 0).toString().trimmed());
    cxButtonEdit5->setText(Itens->valor(l, 1).toString().trimmed());
    ComplCusto->definirValor(Money::fromVariant(Itens->valor(l, 2)));
    ComplVenda->definirValor(Money::fromVariant(Itens->valor(l, 3)));
    ComplMarketplace->definirValor(Money::fromVariant(Itens->valor(l, 4)));
    cxSpinEdit6->setValue(Itens->valor(l, 5).toInt());
    cxSpinEdit5->setValue(Itens->valor(l, 6).toInt());
    cxImageComboBox5->setCurrentIndex(Itens->valor(l, 7).toString().trimmed() == QLatin1String("S") ? 0 : 1);
    // Reads the product again by its barcode, so the prices shown are its current ones rather than
    // those in the grid.
    ComplementoProdutoObter();
    FocoDefinir(cxSpinEdit5);
}

// Deletes the selected item of the current group after confirmation, keyed like the item's other
// writes (product, group, complement product), and removes the grid row locally.
void CadProdComplementos::ComplementoExcluir()
{
    const int l = cxGrid14->linhaAtual();
    if (Itens->rowCount() == 0 || l < 0) return;
    if (!ui::Confirmar(QStringLiteral("Deseja mesmo excluir este complemento?"))) return;
    const qint64 complemento = Itens->valor(l, 8).toLongLong(), produto = CadProd.CadProdProduto, grupo = CodigoNumero(GrupoAtual);
    Db::Linha fora{QStringLiteral("PRODUTO_COMPLEMENTOS"),
                   {{QStringLiteral("CODPRO"), produto}, {QStringLiteral("GRUCOM"), grupo}, {QStringLiteral("CODCOM"), complemento}}};
    fora.exclusao = true;
    Db::Gravar(Db::Registro(QStringLiteral("produto.complemento"), {produto, grupo, complemento}),
               QString::fromUtf8("a exclusão do complemento"),
               Db::Envio{{{QStringLiteral("TIPO"), QStringLiteral("excluir")}}, QStringLiteral("complemento %1").arg(complemento), {}},
               [&] {
                   DM1->Executar(ComplementoExcluirSql(produto, grupo, complemento));
                   return QVariant();
               },
               Db::ConferirLinhaAcima(fora));
    Itens->remover(l);
}

// Looks the complement up by its trimmed barcode. If found, ItemProduto gets its PRODUTO and the
// name and three prices are shown. If not found, an error is shown and ItemProduto and the fields
// stay as they were.
void CadProdComplementos::ComplementoProdutoObter()
{
    SqlQuery& q = DM1->Abrir(ComplementoProdutoSql(cxButtonEdit2->text().trimmed()));
    if (q.isEmpty()) {
        q.close();
        ui::Erro(QStringLiteral("Produto não cadastrado!"));
        return;
    }
    ItemProduto = q.field(QStringLiteral("PRODUTO")).asTrimmed();
    cxButtonEdit5->setText(q.field(QStringLiteral("PRODNOME")).asTrimmed());
    ComplCusto->definirValor(q.field(QStringLiteral("PRODULTPCCOMP")).asMoney());
    ComplVenda->definirValor(q.field(QStringLiteral("PRODPRECVEND")).asMoney());
    ComplMarketplace->definirValor(q.field(QStringLiteral("VLRAVISTA")).asMoney());
    q.close();
}

// Writes the item in the editor. For a new group, GrupoIncluir left GrupoAtual at "0", so the
// first confirm saves the group first (say it gets 4) and writes the item under group 4; later
// confirms use 4 directly.
void CadProdComplementos::ComplementoConfirmar()
{
    // An item with no product found would name product 0.
    if (CodigoNumero(ItemProduto) <= 0) {
        ui::Informar(QStringLiteral("O Complemento deve ser informado!"));
        FocoDefinir(cxButtonEdit2);
        return;
    }
    if (CodigoNumero(GrupoAtual) <= 0) GrupoComplementoGravar();
    const qint64 grupo = CodigoNumero(GrupoAtual);
    const bool ativo = cxImageComboBox5->currentIndex() == 0;
    // An item is the complement in the group: a write whose answer was lost is
    // read back by the values it sent, never sent blind again.
    const qint64 produto = CadProd.CadProdProduto, complemento = CodigoNumero(ItemProduto);
    const int gratis = cxSpinEdit6->value(), maximo = cxSpinEdit5->value();
    // The same record key serves the item's insert, change and deletion, so Db::Acertar below
    // finds an earlier insert of this same item.
    const QString registro = Db::Registro(QStringLiteral("produto.complemento"), {produto, grupo, complemento});
    // An earlier insert of this item still unknown is settled first: found
    // there, this one changes it instead of adding the item twice.
    bool novo = NovoItem;
    // If an earlier insert is found as written, this confirm becomes a change of that row.
    if (novo)
        if (const auto a = Db::Acertar(registro); a && a->gravada) novo = false;
    // A new item is numbered in the group by the batch (@ITEM), its number kept
    // with the write's token; a change is the item's row.
    Db::Linha item{QStringLiteral("PRODUTO_COMPLEMENTOS"),
                   {{QStringLiteral("CODPRO"), produto}, {QStringLiteral("GRUCOM"), grupo}, {QStringLiteral("CODCOM"), complemento}},
                   {{QStringLiteral("QUAGRA"), gratis}, {QStringLiteral("QUAMAX"), maximo}, {QStringLiteral("ATIVSN"), snTexto(ativo)}}};
    Db::Envio envio{{{QStringLiteral("TIPO"), novo ? QStringLiteral("incluir") : QStringLiteral("alterar")},
                     {QStringLiteral("QUAGRA"), gratis}, {QStringLiteral("QUAMAX"), maximo}, {QStringLiteral("ATIVSN"), snComplementos(ativo)}},
                    QStringLiteral("complemento ") + cxButtonEdit2->text().trimmed(), {}};
    if (novo) {
        // A new item's ITEM number comes from the batch's @ITEM, named here as the value kept with
        // the write.
        item.numero = QStringLiteral("ITEM");
        envio.valor = QStringLiteral("@ITEM");
    }
    Db::Gravar(
        registro, novo ? QStringLiteral("o complemento") : QString::fromUtf8("a alteração do complemento"), envio,
        [&] {
            DM1->Executar(ComplementoGravarSql(produto, grupo, complemento, novo, gratis, maximo, ativo));
            return QVariant();
        },
        novo ? Db::ConferirLinhaAcima(item) : alteracao(item));
    // Builds the grid row in Itens' column order, with the prices as their SQL values and
    // ItemProduto in the hidden column 8.
    const QVariantList linha = {cxButtonEdit2->text(), cxButtonEdit5->text(), ComplCusto->valor().toSql(),
                                ComplVenda->valor().toSql(), ComplMarketplace->valor().toSql(), cxSpinEdit6->value(),
                                cxSpinEdit5->value(), ativo ? QStringLiteral("S") : QStringLiteral("N"), ItemProduto};
    const int atual = cxGrid14->linhaAtual();
    // Three cases: if an earlier insert was found, the list is read again; a new item, or one with
    // no current row, is appended; otherwise the grid's current row is overwritten column by
    // column.
    if (novo != NovoItem) ComplementosCarregar();   // the earlier insert's row, as the server holds it
    else if (novo || atual < 0) Itens->adicionar(linha);
    else
        for (int c = 0; c < linha.size(); ++c) Itens->definir(atual, c, linha[c]);
    // Leaves the editor ready for the next new item.
    ComplementoIncluir();
}

// Copies another product's complements over this one's. A code that is not a positive number is
// refused before anything runs. Otherwise the write is checked by CopiaLinhas against the source's
// groups (key CODGRU) and items (keys GRUCOM, CODCOM) with their value columns; the field is then
// hidden and the group list read again.
void CadProdComplementos::ComplementosCopiar()
{
    const auto sql = ComplementosCopiarSql(CadProd.CadProdProduto, cxButtonEdit6->text());
    if (!sql) {
        ui::Informar(QStringLiteral("O código do produto para copiar deve ser um número!"));
        FocoDefinir(cxButtonEdit6);
        return;
    }
    // What the copy leaves is the source's groups and items as they stand now.
    const qint64 produto = CadProd.CadProdProduto, origem = cxButtonEdit6->text().trimmed().toLongLong();
    const Db::Leitura copia(CopiaLinhas(
        {{QStringLiteral("PRODUTO_COMPLEMENTOS_GRUPO"), QStringLiteral("CODPRO"), {QStringLiteral("CODGRU")},
          {QStringLiteral("GRUNOM"), QStringLiteral("OBRIGATORIOSN"), QStringLiteral("ATIVSN"), QStringLiteral("MIMITENS"), QStringLiteral("MAXITENS")}},
         {QStringLiteral("PRODUTO_COMPLEMENTOS"), QStringLiteral("CODPRO"), {QStringLiteral("GRUCOM"), QStringLiteral("CODCOM")},
          {QStringLiteral("ITEM"), QStringLiteral("ATIVSN"), QStringLiteral("QUAMAX"), QStringLiteral("QUAGRA")}}},
        produto, origem));
    // There is one record key per product, so any copy into the product shares it, whatever the
    // source.
    Db::Gravar(Db::Registro(QStringLiteral("produto.complemento.copia"), {produto}), QStringLiteral("a cópia dos complementos"),
               Db::Envio{{{QStringLiteral("ORIGEM"), origem}}, QStringLiteral("produto %1").arg(origem), {}},
               [&] {
                   DM1->Executar(*sql);
                   return QVariant();
               },
               copia);
    cxButtonEdit6->hide();
    GruposComplementoCarregar();
}

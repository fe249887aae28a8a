// The stock tab: its rules as tables, then the real form: a deposit row
// inserted, updated and deleted with the operator's keys, the grid's in-place
// edits with and without the price right, and the save's use of the tab.
#include "CadProdTela.h"
#include "platform/db/Pendencia.h"
#include "tests/support/RespostaPerdida.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "products/UCadProdEstoque.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPushButton>

TEST(CadProdEstoque, RowAfterADeleteDatesAndWritableColumns)
{
    struct Linha {
        int linha, total, esperado;
    };
    for (const Linha& c : {Linha{0, 3, 1}, Linha{1, 3, 2}, Linha{2, 3, 1}, Linha{0, 1, -1}, Linha{-1, 2, -1}})
        EXPECT_EQ(EstoqueLinhaAposExcluir(c.linha, c.total), c.esperado) << c.linha << "/" << c.total;

    struct Data {
        QVariant valor;
        const char* texto;
    };
    for (const Data& c : {Data{QVariant(), ""}, Data{QVariant(QDateTime(QDate(1899, 12, 30), QTime())), ""},
                          Data{"1899-12-30", ""}, Data{"2026-03-05 00:00:00", "05/03/2026"},
                          Data{QVariant(QDateTime(QDate(2026, 12, 1), QTime(10, 0))), "01/12/2026"}})
        EXPECT_EQ(EstoqueDataTexto(c.valor), c.texto) << c.valor.toString().toStdString();

    EXPECT_EQ(EstoqueVendaTexto(0), "Sem Venda");
    EXPECT_EQ(EstoqueVendaTexto(5), "+ 120 Dias");
    EXPECT_EQ(EstoqueCelulaSql("VALVENP"), "Update PRODUTO_LOCAL set VALVENP=:VAL Where PRODUTO=:PRO and DEPOSITO=:DEP");
    for (const char* c : {"QESTOQ", "LOCALIZ", "VALVENP=0 --", ""}) EXPECT_TRUE(EstoqueCelulaSql(c).isEmpty()) << c;
}

namespace {

const QStringList kEstocagem = {"DEPOSITO", "PRODUTO", "LOCALIZ", "ESTMIN", "ESTMAX", "TEMENT", "ULTCOM", "ULTVEN", "DEPONOME",
                                "MOSTSN", "QESTOQ", "QUANDIA", "STAVEN", "QUANTCOMP", "QULTCOMP", "MEDIA3MES", "MEDIA6MES",
                                "MEDIA12MES", "VENDAMES", "SUGESTAO", "EXCESSO", "DESMAX", "VALVENP", "VALMED", "VALCUS", "VALVENA",
                                "VLRTAB3", "VLRTAB4"};

class CadProdEstoqueTela : public CadProdTela {
public:
    void SetUp() override
    {
        CadProdTela::SetUp();
        db.on("from DEPOSITO Where DEPOSITO <> 0").rows({"DEPOSITO", "DEPONOME"}, {{1, "LOJA"}, {2, "DEPOSITO CENTRAL"}});
        db.on("Select LOCALIZ from PRODUTO_LOCAL").rows({"LOCALIZ"});
        estocagem({});
    }
    // The grid's rows: one map per deposit.
    void estocagem(const std::vector<std::map<QString, QVariant>>& linhas)
    {
        std::vector<QVariantList> rs;
        for (const auto& m : linhas) {
            QVariantList l;
            for (const QString& c : kEstocagem) l << (m.count(c) ? m.at(c) : QVariant());
            rs.push_back(l);
        }
        db.on("From PRODUTO_LOCAL PL").rows(kEstocagem, rs);
    }
    CadProdEstoque* aba(TFCadProd& f)
    {
        f.cxPageControl1->setCurrentWidget(f.cxTabSheet2);
        return f.Estoque;
    }
    QStringList binds(const FakeCall& c)
    {
        QStringList r;
        for (const QVariant& v : c.binds) r << v.toString();
        return r;
    }
};

}  // namespace

TEST_F(CadProdEstoqueTela, ConfirmarInsertsThenUpdatesAndDeleteRemoves)
{
    CadProd.CadProdProduto = 900;
    TFCadProd f;
    abrir(f);
    CadProdEstoque* e = aba(f);
    ASSERT_EQ(e->cxLookupComboBox7, f.findChild<QComboBox*>("cxLookupComboBox7"));
    EXPECT_EQ(e->cxLookupComboBox7->count(), 2);
    EXPECT_EQ(db.callsWith("From PRODUTO_LOCAL PL").back().binds, QVariantList{900});
    // Confirmar with no deposit.
    QTest::mouseClick(e->BBConf, Qt::LeftButton);
    EXPECT_EQ(operador.last(), "O Deposito deve ser informado!");
    EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro);
    EXPECT_EQ(QApplication::focusWidget(), e->cxLookupComboBox7);

    escolher(e->cxLookupComboBox7, "LOJA");
    auto* local = f.findChild<QLineEdit*>("Edit15");
    local->setFocus();
    QTest::keyClicks(local, "PRATELEIRA D'AGUA 12");   // 20 characters
    auto* maximo = f.findChild<ValorEdit*>("Edit19");
    maximo->setFocus();
    EXPECT_EQ(local->text(), "PRATELEIRA D'AG");
    QTest::keyClicks(maximo, "10");
    f.findChild<QLineEdit*>("Edit16")->setFocus();
    QTest::keyClicks(f.findChild<QLineEdit*>("Edit16"), "5 dias");
    estocagem({{{"DEPOSITO", 1}, {"DEPONOME", "LOJA"}, {"LOCALIZ", "PRATELEIRA D'AG"}, {"ESTMIN", 0}, {"ESTMAX", 10},
                {"ULTVEN", "2026-11-30"}, {"MOSTSN", "N"}}});
    QTest::mouseClick(e->BBConf, Qt::LeftButton);
    const auto ins = db.callsWith("Insert into PRODUTO_LOCAL");
    ASSERT_EQ(ins.size(), 1u) << operador.texts().join(" / ").toStdString();
    EXPECT_EQ(binds(ins[0]), (QStringList{"900", "1", "PRATELEIRA D'AG", "0", "10", "5 dias", "N", "0", "0", "0", "0"}));
    EXPECT_EQ(db.callsWith("Select LOCALIZ from PRODUTO_LOCAL").back().binds, (QVariantList{900, 1}));
    // The grid was read again and stands on the deposit; its dates follow their own columns.
    EXPECT_EQ(e->ADOQEstocagem->rowCount(), 1);
    EXPECT_EQ(e->cxDateEdit1->text(), "");
    EXPECT_EQ(e->cxDateEdit2->text(), "30/11/2026");
    EXPECT_EQ(QApplication::focusWidget(), local);

    // A second Confirmar updates the row.
    db.on("Select LOCALIZ from PRODUTO_LOCAL").row({"LOCALIZ"}, {"PRATELEIRA D'AG"});
    auto* minimo = f.findChild<ValorEdit*>("Edit17");
    minimo->setFocus();
    minimo->selectAll();
    QTest::keyClicks(minimo, "2,5");
    QTest::mouseClick(e->BBConf, Qt::LeftButton);
    const auto upd = db.callsWith("Update PRODUTO_LOCAL set LOCALIZ=");
    ASSERT_EQ(upd.size(), 1u);
    EXPECT_EQ(binds(upd[0]), (QStringList{"PRATELEIRA D'AG", "2.5", "10", "", "N", "0", "0", "0", "0", "900", "1"}));
    EXPECT_EQ(db.callsWith("Insert into PRODUTO_LOCAL").size(), 1u);

    // Delete asks; No keeps the row, Yes removes it.
    e->cxGrid7->tabela()->setFocus();
    operador.answer(false);
    QTest::keyClick(e->cxGrid7->tabela(), Qt::Key_Delete);
    EXPECT_EQ(operador.questions().back(), "Deseja Excluir este Registo?");
    EXPECT_TRUE(db.callsWith("Delete from PRODUTO_LOCAL").empty());
    estocagem({});
    operador.answer(true);
    QTest::keyClick(e->cxGrid7->tabela(), Qt::Key_Delete);
    const auto del = db.callsWith("Delete from PRODUTO_LOCAL");
    ASSERT_EQ(del.size(), 1u);
    EXPECT_EQ(del[0].binds, (QVariantList{900, 1}));
    EXPECT_EQ(e->ADOQEstocagem->rowCount(), 0);
}

TEST_F(CadProdEstoqueTela, DeletingTheLastRowStandsOnTheOneBefore)
{
    CadProd.CadProdProduto = 900;
    estocagem({{{"DEPOSITO", 2}, {"DEPONOME", "DEPOSITO CENTRAL"}, {"LOCALIZ", "A1"}},
               {{"DEPOSITO", 1}, {"DEPONOME", "LOJA"}, {"LOCALIZ", "B2"}}});
    TFCadProd f;
    abrir(f);
    CadProdEstoque* e = aba(f);
    e->cxGrid7->linhaDefinir(1);
    EXPECT_EQ(f.findChild<QLineEdit*>("Edit15")->text(), "B2");
    estocagem({{{"DEPOSITO", 2}, {"DEPONOME", "DEPOSITO CENTRAL"}, {"LOCALIZ", "A1"}}});
    e->cxGrid7->tabela()->setFocus();
    QTest::keyClick(e->cxGrid7->tabela(), Qt::Key_Delete);
    EXPECT_EQ(db.callsWith("Delete from PRODUTO_LOCAL").at(0).binds, (QVariantList{900, 1}));
    EXPECT_EQ(e->cxGrid7->linhaAtual(), 0);
    EXPECT_EQ(f.findChild<QLineEdit*>("Edit15")->text(), "A1");
    EXPECT_EQ(e->cxLookupComboBox7->currentText(), "DEPOSITO CENTRAL");
}

TEST_F(CadProdEstoqueTela, GridEditsNeedThePriceRightExceptTheShowroom)
{
    struct Caso {
        const char* nome;
        const char* alterar;
        bool gravado;
    };
    for (const Caso& c : {Caso{"with the right", "S", true}, Caso{"without the right", "N", false}}) {
        SCOPED_TRACE(c.nome);
        db.clearCalls();
        db.on("USUACESSA = 'S'").row({"INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT", "USUACESSA"}, {"S", c.alterar, "N", "N", "S"});
        CadProd.CadProdProduto = 900;
        estocagem({{{"DEPOSITO", 1}, {"DEPONOME", "LOJA"}, {"VALVENP", "10"}, {"MOSTSN", "N"}}});
        TFCadProd f;
        abrir(f);
        CadProdEstoque* e = aba(f);
        EXPECT_EQ(e->cxCurrencyEdit16->isEnabled(), c.gravado);
        QTableView* t = e->cxGrid7->tabela();
        const QModelIndex preco = e->ADOQEstocagem->index(0, 3);
        t->setFocus();
        t->setCurrentIndex(preco);
        QTest::keyClick(t, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        EXPECT_EQ(editor != nullptr && editor != f.cxTextEdit2, c.gravado);
        if (editor && c.gravado) {
            editor->selectAll();
            QTest::keyClicks(editor, "12,5");
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();   // the view commits on its next turn
        }
        // The model refuses it too, whoever asks.
        e->ADOQEstocagem->setData(e->ADOQEstocagem->index(0, 8), "7", Qt::EditRole);
        const auto p = db.callsWith("Update PRODUTO_LOCAL set VALVENP=");
        EXPECT_EQ(p.size(), c.gravado ? 1u : 0u);
        if (!p.empty()) {
            EXPECT_EQ(binds(p[0]), (QStringList{"12.5", "900", "1"}));
            EXPECT_EQ(e->ADOQEstocagem->data(preco, Qt::DisplayRole).toString(), "12,50");
        }
        EXPECT_EQ(db.callsWith("Update PRODUTO_LOCAL set VALCUS=").size(), c.gravado ? 1u : 0u);
        // The showroom flag is no price.
        EXPECT_TRUE(e->ADOQEstocagem->setData(e->ADOQEstocagem->index(0, 0), Qt::Checked, Qt::CheckStateRole));
        const auto m = db.callsWith("Update PRODUTO_LOCAL set MOSTSN=");
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(binds(m[0]), (QStringList{"S", "900", "1"}));
        QTest::keyClick(f.cxTextEdit2, Qt::Key_F11);
    }
}

TEST_F(CadProdEstoqueTela, FailedCellKeepsItsValue)
{
    CadProd.CadProdProduto = 900;
    estocagem({{{"DEPOSITO", 1}, {"DEPONOME", "LOJA"}, {"VALVENP", "10"}}});
    TFCadProd f;
    abrir(f);
    CadProdEstoque* e = aba(f);
    db.on("Update PRODUTO_LOCAL set VALVENP").error("Deadlock");
    EXPECT_FALSE(e->ADOQEstocagem->setData(e->ADOQEstocagem->index(0, 3), "15", Qt::EditRole));
    EXPECT_TRUE(operador.last().contains("Deadlock"));
    EXPECT_EQ(e->ADOQEstocagem->data(e->ADOQEstocagem->index(0, 3), Qt::DisplayRole).toString(), "10,00");
    EXPECT_FALSE(e->ADOQEstocagem->setData(e->ADOQEstocagem->index(0, 3), "abc", Qt::EditRole));
}

TEST_F(CadProdEstoqueTela, TheSaveChecksTheDepositAndWritesItsRowFirst)
{
    placeholder({{"PRODCODBARRA", "7890"}, {"PRODNOME", "TINTA"}, {"PRODUNDVEND", "UN"}, {"UNIVEN", "UN"}, {"GRUPO", 4},
                 {"GRUPNOME", "TINTAS"}, {"SUBGRUPO", 2}, {"SUBGNOME", "LATEX"}, {"FABRICANTE", 9}, {"FABRNOME", "SUVINIL"}});
    CadProd.CadProdProduto = 900;
    TFCadProd f;
    abrir(f);
    CadProdEstoque* e = aba(f);
    escolher(e->cxLookupComboBox7, "LOJA 9");
    QTest::keyClick(e->cxLookupComboBox7, Qt::Key_F10);
    EXPECT_EQ(operador.last(), QString::fromUtf8("Deposito informado não esta cadastrado!"));
    EXPECT_EQ(f.cxPageControl1->currentWidget(), f.cxTabSheet2);
    EXPECT_TRUE(db.callsWith("exec sp_produto_json").empty());
    escolher(e->cxLookupComboBox7, "deposito central");
    QTest::keyClick(e->cxLookupComboBox7, Qt::Key_F10);
    const QStringList s = db.statements();
    const int linha = int(s.indexOf(QRegularExpression("^Insert into PRODUTO_LOCAL.*")));
    const int doc = int(s.indexOf(QRegularExpression("^exec sp_produto_json.*", QRegularExpression::DotMatchesEverythingOption)));
    ASSERT_GE(linha, 0) << operador.texts().join(" / ").toStdString();
    ASSERT_GE(doc, 0);
    EXPECT_LT(linha, doc);
    EXPECT_EQ(db.callsWith("Insert into PRODUTO_LOCAL").at(0).binds.value(1).toInt(), 2);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(CadProdEstoqueTela, NewProductStartsEmptyAndStorePricesFollowTheCompanyNames)
{
    parametros["TAB2NOME"] = "A Prazo";
    parametros["TAB4NOME"] = "";
    CadProd.CadProdInclusao = true;
    TFCadProd f;
    abrir(f);
    CadProdEstoque* e = aba(f);
    EXPECT_TRUE(e->cxLookupComboBox7->currentText().isEmpty());
    EXPECT_EQ(e->ADOQEstocagem->titulo(4), "A Prazo");
    EXPECT_TRUE(e->cxGrid7->colunaVisivel(4));
    EXPECT_FALSE(e->cxGrid7->colunaVisivel(5));
    EXPECT_FALSE(e->cxGrid7->colunaVisivel(6));
    EXPECT_TRUE(e->cxCurrencyEdit13->isVisibleTo(f.cxTabSheet2));
    EXPECT_FALSE(e->cxCurrencyEdit15->isVisibleTo(f.cxTabSheet2));
    EXPECT_EQ(db.callsWith("From PRODUTO_LOCAL PL").back().binds, QVariantList{5501});
}

// A store price typed into the grid whose answer was lost: read back by the
// value the row holds, the driver's text never shown, and after a failure the
// grid shows the price the server holds.
TEST_F(CadProdEstoqueTela, AStorePriceWhoseAnswerWasLostIsReadBackByItsValue)
{
    const QString leitura = "SELECT PRODUTO FROM PRODUTO_LOCAL WHERE PRODUTO=? AND DEPOSITO=? AND VALVENP=?";
    for (const PerdaCaso& caso : CadProdPerdas()) {
        SCOPED_TRACE(caso.nome);
        Db::PendentesLimpar();
        operador.clear();
        db.clearCalls();
        // The store's row as the server holds it.
        QString preco = "10";
        PerdaProxima perda;
        db.on("From PRODUTO_LOCAL PL").reply([&](const FakeCall&) {
            FakeAnswer a;
            a.columns = kEstocagem;
            QVariantList l;
            for (const QString& c : kEstocagem)
                l << (c == "DEPOSITO" ? QVariant(1) : c == "DEPONOME" ? QVariant("LOJA") : c == "VALVENP" ? QVariant(preco) : QVariant());
            a.rows = {l};
            return a;
        });
        db.on("Update PRODUTO_LOCAL set VALVENP=").reply([&](const FakeCall& c) {
            if (perda.grava()) preco = c.binds.value(0).toString();
            return perda.responder({});
        });
        db.on(leitura).reply([&](const FakeCall& c) {
            FakeAnswer a;
            a.columns = {"PRODUTO"};
            if (Money::fromVariant(c.binds.value(2)) == Money::fromVariant(preco)) a.rows = {{900}};
            return a;
        });
        perda.armar(db, caso, leitura);
        CadProd.CadProdProduto = 900;
        TFCadProd f;
        abrir(f);
        CadProdEstoque* e = aba(f);
        const QModelIndex celula = e->ADOQEstocagem->index(0, 3);
        const bool primeiro = e->ADOQEstocagem->setData(celula, "15", Qt::EditRole);
        EXPECT_EQ(primeiro, caso.desfecho == PerdaDesfecho::Gravada);
        QCoreApplication::processEvents();
        if (!primeiro) {
            // The grid shows the price the server holds.
            EXPECT_EQ(e->ADOQEstocagem->data(e->ADOQEstocagem->index(0, 3), Qt::DisplayRole).toString(),
                      caso.commitou ? "15,00" : "10,00");
            e->ADOQEstocagem->setData(e->ADOQEstocagem->index(0, 3), "15", Qt::EditRole);
            QCoreApplication::processEvents();
        }
        const QString dito = operador.texts().join(" | ");
        EXPECT_FALSE(dito.contains("Read from the server failed")) << dito.toStdString();
        const bool gravado = !(caso.conferenciaFalhaDeNovo && !caso.commitou);
        EXPECT_EQ(Money::fromVariant(preco), Money::fromVariant(gravado ? "15" : "10"));
        EXPECT_EQ(db.callsWith("Update PRODUTO_LOCAL set VALVENP=").size(),
                  caso.conferenciaFalhaDeNovo || caso.commitou ? 1u : 2u);
        if (caso.conferenciaFalhaDeNovo) EXPECT_TRUE(dito.contains(QString::fromUtf8("ainda não é conhecido"))) << dito.toStdString();
        else
            EXPECT_EQ(e->ADOQEstocagem->data(e->ADOQEstocagem->index(0, 3), Qt::DisplayRole).toString(), "15,00") << dito.toStdString();
        QTest::keyClick(f.cxTextEdit2, Qt::Key_F11);
        db.clearRules();
        SetUp();
    }
}

// Deposit A's row focused fills the fields with A's store prices; deposit B's
// name typed and Confirmar or F10 pressed: with the price right B takes the
// prices the fields show, without it B's row is written without any price.
TEST_F(CadProdEstoqueTela, AnotherStoresPricesInTheFieldsNeedThePriceRight)
{
    placeholder({{"PRODCODBARRA", "7890"}, {"PRODNOME", "TINTA"}, {"PRODUNDVEND", "UN"}, {"UNIVEN", "UN"}, {"GRUPO", 4},
                 {"GRUPNOME", "TINTAS"}, {"SUBGRUPO", 2}, {"SUBGNOME", "LATEX"}, {"FABRICANTE", 9}, {"FABRNOME", "SUVINIL"}});
    struct Caso {
        const char* nome;
        const char* alterar;
        Qt::Key tecla;   // 0: the Confirmar button
        bool precos;
    };
    const Caso casos[] = {
        {"without the right, Confirmar", "N", Qt::Key(0), false},
        {"without the right, F10", "N", Qt::Key_F10, false},
        {"with the right, Confirmar", "S", Qt::Key(0), true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.clearCalls();
        db.on("USUACESSA = 'S'").row({"INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT", "USUACESSA"}, {"S", c.alterar, "N", "N", "S"});
        db.on("Select LOCALIZ from PRODUTO_LOCAL").row({"LOCALIZ"}, {"B1"});
        CadProd.CadProdProduto = 900;
        estocagem({{{"DEPOSITO", 1}, {"DEPONOME", "LOJA"}, {"LOCALIZ", "A1"}, {"VALVENP", "10"}, {"VALVENA", "9"}, {"VLRTAB3", "8"},
                    {"VLRTAB4", "7"}, {"MOSTSN", "N"}},
                   {{"DEPOSITO", 2}, {"DEPONOME", "DEPOSITO CENTRAL"}, {"LOCALIZ", "B1"}, {"VALVENP", "20"}, {"MOSTSN", "N"}}});
        TFCadProd f;
        abrir(f);
        CadProdEstoque* e = aba(f);
        e->cxGrid7->linhaDefinir(0);
        EXPECT_EQ(e->cxCurrencyEdit16->text(), "10,00");
        escolher(e->cxLookupComboBox7, "DEPOSITO CENTRAL");
        if (c.tecla) QTest::keyClick(e->cxLookupComboBox7, c.tecla);
        else QTest::mouseClick(e->BBConf, Qt::LeftButton);
        const auto upd = db.callsWith("Update PRODUTO_LOCAL set LOCALIZ=");
        ASSERT_EQ(upd.size(), 1u) << operador.texts().join(" / ").toStdString();
        EXPECT_EQ(upd[0].sql.contains("VALVENP"), c.precos) << upd[0].sql.toStdString();
        EXPECT_EQ(binds(upd[0]).mid(upd[0].binds.size() - 2), (QStringList{"900", "2"}));
        if (c.precos) EXPECT_EQ(binds(upd[0]).mid(5, 4), (QStringList{"10", "9", "8", "7"}));
        else EXPECT_EQ(upd[0].binds.size(), 7);
        if (f.isVisible()) QTest::keyClick(f.cxTextEdit2, Qt::Key_F11);
    }
}

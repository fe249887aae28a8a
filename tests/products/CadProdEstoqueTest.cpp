// The stock tab: its rules as tables, then the real form: a deposit row
// inserted, updated and deleted with the operator's keys, the grid's in-place
// edits with and without the price right, and the save's use of the tab.
#include "CadProdTela.h"
#include "platform/db/Pendencia.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/SegundaExibicao.h"
#include "tests/support/ServidorModelo.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "products/UCadProdEstoque.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPushButton>
#include <QLineEdit>
#include <QTableView>
#include <functional>
#include <set>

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
    // The deposit rows the server holds, for the frame's reads around a write
    // (the grid's own read stays as the test lists it).
    static void servidorEstoque(ServidorModelo& m, std::vector<QVariantMap> linhas = {})
    {
        static const QStringList inserir = {"PRODUTO", "DEPOSITO", "LOCALIZ", "ESTMIN", "ESTMAX", "TEMENT", "MOSTSN",
                                            "VALVENP", "VALVENA", "VLRTAB3", "VLRTAB4"};
        m.tabela("PRODUTO_LOCAL", kEstocagem, {}, std::move(linhas));
        const auto daLinha = [](const FakeCall& c, int pro) {
            return [&c, pro](const QVariantMap& l) {
                return l["PRODUTO"] == c.binds.value(pro) && l["DEPOSITO"] == c.binds.value(pro + 1);
            };
        };
        m.escrita("Insert into PRODUTO_LOCAL", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            QVariantMap l;
            for (int i = 0; i < inserir.size() && i < c.binds.size(); ++i) l[inserir[i]] = c.binds[i];
            t["PRODUTO_LOCAL"].inserir(l);
        });
        m.escrita("Update PRODUTO_LOCAL set LOCALIZ=", [daLinha](ServidorModelo::Tabelas& t, const FakeCall& c) {
            QVariantMap v;
            const int n = int(c.binds.size()) - 2;
            for (int i = 0; i < n; ++i) v[inserir[i + 2]] = c.binds[i];
            t["PRODUTO_LOCAL"].alterar(daLinha(c, n), v);
        });
        m.escrita("Delete from PRODUTO_LOCAL", [daLinha](ServidorModelo::Tabelas& t, const FakeCall& c) {
            t["PRODUTO_LOCAL"].excluir(daLinha(c, 0));
        });
    }
    // Whether a deposit's row exists, read from the rows the server holds.
    static void localExisteModelar(ServidorModelo& m)
    {
        m.linhas("Select LOCALIZ from PRODUTO_LOCAL", "PRODUTO_LOCAL", {"LOCALIZ"}, [](const QVariantMap& l, const FakeCall& q) {
            return l["PRODUTO"].toInt() == q.binds.value(0).toInt() && l["DEPOSITO"].toInt() == q.binds.value(1).toInt();
        });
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
    ServidorModelo servidor(db);
    servidorEstoque(servidor);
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

    // A second Confirmar updates the row; the list is read from the server from here on.
    servidor.linhas("From PRODUTO_LOCAL PL", "PRODUTO_LOCAL", kEstocagem);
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
    operador.answer(true);
    QTest::keyClick(e->cxGrid7->tabela(), Qt::Key_Delete);
    const auto del = db.callsWith("Delete from PRODUTO_LOCAL");
    ASSERT_EQ(del.size(), 1u);
    EXPECT_EQ(del[0].binds, (QVariantList{900, 1}));
    EXPECT_EQ(e->ADOQEstocagem->rowCount(), 0);
    EXPECT_TRUE(servidor.estado().at("PRODUTO_LOCAL").linhas.empty());
}

// Restored after being minimised, or hidden and shown again, with a deposit's
// row typed and not yet confirmed: nothing is read or sent, the typed values
// and the list stay, and Confirmar then sends them once.
TEST_F(CadProdEstoqueTela, ASecondShowKeepsTheTypedDepositRow)
{
    for (const SegundaExibicao& c : SegundasExibicoes()) {
        SCOPED_TRACE(c.nome);
        recomecar();
        ServidorModelo servidor(db);
        servidorEstoque(servidor, {{{"PRODUTO", 900}, {"DEPOSITO", 2}, {"LOCALIZ", "A1"}}});
        estocagem({{{"DEPOSITO", 2}, {"DEPONOME", "DEPOSITO CENTRAL"}, {"LOCALIZ", "A1"}}});
        CadProd.CadProdProduto = 900;
        TFCadProd f;
        abrir(f);
        CadProdEstoque* e = aba(f);
        escolher(e->cxLookupComboBox7, "LOJA");
        auto* local = f.findChild<QLineEdit*>("Edit15");
        local->setFocus();
        local->selectAll();
        QTest::keyClicks(local, "GONDOLA 3");
        auto* maximo = f.findChild<ValorEdit*>("Edit19");
        maximo->setFocus();
        maximo->selectAll();
        QTest::keyClicks(maximo, "12");
        auto* entrega = f.findChild<QLineEdit*>("Edit16");
        entrega->setFocus();
        entrega->selectAll();
        QTest::keyClicks(entrega, "7 dias");

        SegundaExibicaoSemComandos(f, db, c);
        EXPECT_EQ(f.cxPageControl1->currentWidget(), f.cxTabSheet2);
        EXPECT_EQ(e->cxLookupComboBox7->currentText(), "LOJA");
        EXPECT_EQ(local->text(), "GONDOLA 3");
        EXPECT_EQ(maximo->valor(), Money(12));
        EXPECT_EQ(entrega->text(), "7 dias");
        EXPECT_EQ(e->ADOQEstocagem->rowCount(), 1);

        QTest::mouseClick(e->BBConf, Qt::LeftButton);
        const auto ins = db.callsWith("Insert into PRODUTO_LOCAL");
        ASSERT_EQ(ins.size(), 1u) << operador.texts().join(" / ").toStdString();
        EXPECT_EQ(binds(ins[0]), (QStringList{"900", "1", "GONDOLA 3", "0", "12", "7 dias", "N", "0", "0", "0", "0"}));
    }
}

TEST_F(CadProdEstoqueTela, DeletingTheLastRowStandsOnTheOneBefore)
{
    ServidorModelo servidor(db);
    servidorEstoque(servidor, {{{"PRODUTO", 900}, {"DEPOSITO", 2}, {"LOCALIZ", "A1"}}, {{"PRODUTO", 900}, {"DEPOSITO", 1}, {"LOCALIZ", "B2"}}});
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
    const int linha = int(s.indexOf(QRegularExpression(".*Insert into PRODUTO_LOCAL.*", QRegularExpression::DotMatchesEverythingOption)));
    const int doc = int(s.indexOf(QRegularExpression(".*exec sp_produto_json.*", QRegularExpression::DotMatchesEverythingOption)));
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

// A store price typed into the grid with more places than its column keeps:
// taken once at the column's places, shown, sent and read back as that
// value, whatever became of the write (answer lost, dropped, read-back
// failing, refused); the same amount typed again sends nothing once the server
// holds it, and after a failure the cell shows the server's value.
TEST_F(CadProdEstoqueTela, AStorePriceIsRoundedOnceShownSentAndReadBackAlike)
{
    std::vector<PerdaCaso> casos = CadProdPerdas();
    casos.push_back({"refused", false, false, PerdaDesfecho::Recusada, true});
    const QString escrita = "Update PRODUTO_LOCAL set VALVENP=";
    for (const PerdaCaso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Db::PendentesLimpar();
        operador.clear();
        db.clearCalls();
        db.clearRules();
        SetUp();
        ServidorModelo modelo(db);
        modelo.tabela("PRODUTO_LOCAL", kEstocagem, {},
                      {{{"PRODUTO", 900}, {"DEPOSITO", 1}, {"DEPONOME", "LOJA"}, {"VALVENP", "10"}}});
        modelo.linhas("From PRODUTO_LOCAL PL", "PRODUTO_LOCAL", kEstocagem);
        modelo.escrita(escrita, [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            t["PRODUTO_LOCAL"].alterar(
                [&](const QVariantMap& l) { return l["PRODUTO"] == c.binds.value(1) && l["DEPOSITO"] == c.binds.value(2); },
                {{"VALVENP", c.binds.value(0)}});
        });
        // The write's fate; a failing read-back is one after the write (the
        // frame's read before it is a plain read that answers).
        PerdaCaso fate = caso;
        fate.conferenciaFalha = false;
        fate.armar(db, db.on(escrita), {});
        bool enviada = false;
        int falhas = caso.conferenciaFalha ? (caso.conferenciaFalhaDeNovo ? 2 : 1) : 0;
        db.intercept([&](const FakeCall& c, FakeAnswer& a) {
            if (c.contains(escrita)) enviada = true;
            else if (enviada && falhas > 0 && c.contains("/*conferencia*/")) {
                --falhas;
                a = FakeAnswer{};
                a.linkState = "08S01";
            }
        });
        CadProd.CadProdProduto = 900;
        TFCadProd f;
        abrir(f);
        CadProdEstoque* e = aba(f);
        QTableView* t = e->cxGrid7->tabela();
        const auto celula = [&] { return e->ADOQEstocagem->data(e->ADOQEstocagem->index(0, 3), Qt::DisplayRole).toString(); };
        const auto servidor = [&] { return Money::fromVariant(modelo.estado().at("PRODUTO_LOCAL").linhas.at(0)["VALVENP"]).toBr(2); };
        const auto digitar = [&](const char* texto) {
            t->setFocus();
            t->setCurrentIndex(e->ADOQEstocagem->index(0, 3));
            QTest::keyClick(t, Qt::Key_F2);
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            ASSERT_TRUE(editor != nullptr && editor != f.cxTextEdit2);
            editor->selectAll();
            QTest::keyClicks(editor, texto);
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();   // the view commits on its next turn
            QCoreApplication::processEvents();   // and the grid reloads after a failure
        };
        ASSERT_EQ(celula(), "10,00");

        digitar("100,005");
        const auto enviadas = db.callsWith(escrita);
        ASSERT_EQ(enviadas.size(), 1u);
        EXPECT_EQ(enviadas[0].binds.value(0).toString(), "100.01");
        EXPECT_EQ(servidor(), caso.commitou ? "100,01" : "10,00");
        EXPECT_EQ(celula(), servidor());   // the cell never shows what the server does not hold
        QString dito = operador.texts().join(" | ");
        if (caso.recusada) EXPECT_TRUE(dito.contains("Violation of PRIMARY KEY constraint")) << dito.toStdString();
        else if (caso.desfecho == PerdaDesfecho::Gravada) EXPECT_TRUE(dito.contains("foi gravado(a)")) << dito.toStdString();
        else if (caso.desfecho == PerdaDesfecho::NaoGravada) EXPECT_TRUE(dito.contains(QString::fromUtf8("não foi gravado(a)"))) << dito.toStdString();
        else EXPECT_TRUE(dito.contains(QString::fromUtf8("não foi possível saber"))) << dito.toStdString();

        // The operator types the same amount again and presses Enter.
        operador.clear();
        digitar("100,005");
        dito = operador.texts().join(" | ");
        EXPECT_FALSE(dito.contains("Read from the server failed")) << dito.toStdString();
        EXPECT_EQ(db.callsWith(escrita).size(), caso.escritas()) << dito.toStdString();
        for (const FakeCall& c : db.callsWith(escrita)) EXPECT_EQ(c.binds.value(0).toString(), "100.01");
        EXPECT_EQ(servidor(), caso.gravadas() ? "100,01" : "10,00");
        EXPECT_EQ(celula(), servidor());
        if (caso.conferenciaFalhaDeNovo) EXPECT_TRUE(dito.contains(QString::fromUtf8("ainda não é conhecido"))) << dito.toStdString();
        else if (caso.conferenciaFalha)   // settled first, by the read-back
            EXPECT_TRUE(dito.contains(QString::fromUtf8(caso.commitou ? "foi gravado(a)" : "não foi gravado(a)"))) << dito.toStdString();
        else if (caso.commitou) EXPECT_TRUE(dito.contains(QString::fromUtf8("já está assim no servidor"))) << dito.toStdString();
        else EXPECT_TRUE(dito.isEmpty()) << dito.toStdString();
        db.intercept({});
        QTest::keyClick(f.cxTextEdit2, Qt::Key_F11);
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
        EXPECT_EQ(upd[0].sql.contains("VALVENP=?"), c.precos) << upd[0].sql.toStdString();
        EXPECT_EQ(binds(upd[0]).mid(upd[0].binds.size() - 2), (QStringList{"900", "2"}));
        if (c.precos) EXPECT_EQ(binds(upd[0]).mid(5, 4), (QStringList{"10", "9", "8", "7"}));
        else EXPECT_EQ(upd[0].binds.size(), 7);
        if (f.isVisible()) QTest::keyClick(f.cxTextEdit2, Qt::Key_F11);
    }
}

// Another workstation saves the same deposit row (its maximum) after this
// Confirmar's batch lost its answer and before the outcome check: the outcome
// is the batch's own (its token), never read from the row the other save
// changed. Committed, it is told written and the other save stays over it;
// dropped, it is told not written, and F10 then is refused over the other
// save, never written over it: the form stays on the tab with the server's
// row, and the operator's next save goes over the row as now shown.
TEST_F(CadProdEstoqueTela, AnotherSaveOfTheRowBetweenTheLostAnswerAndItsCheckNeverDecidesNorIsWrittenOver)
{
    const QString escrita = "Update PRODUTO_LOCAL set LOCALIZ=";
    for (const bool commitou : {true, false}) {
        SCOPED_TRACE(commitou ? "committed, answer lost" : "dropped before its commit");
        recomecar();
        placeholder({{"PRODCODBARRA", "7890"}, {"PRODNOME", "TINTA"}, {"PRODUNDVEND", "UN"}, {"UNIVEN", "UN"}, {"GRUPO", 4},
                     {"GRUPNOME", "TINTAS"}, {"SUBGRUPO", 2}, {"SUBGNOME", "LATEX"}, {"FABRICANTE", 9}, {"FABRNOME", "SUVINIL"}});
        ServidorModelo modelo(db);
        servidorEstoque(modelo, {{{"PRODUTO", 900}, {"DEPOSITO", 1}, {"DEPONOME", "LOJA"}, {"LOCALIZ", "A1"}, {"ESTMIN", 1},
                                  {"ESTMAX", 5}, {"TEMENT", ""}, {"MOSTSN", "N"}, {"VALVENP", 10}, {"VALVENA", 0}, {"VLRTAB3", 0},
                                  {"VLRTAB4", 0}}});
        modelo.linhas("From PRODUTO_LOCAL PL", "PRODUTO_LOCAL", kEstocagem);
        localExisteModelar(modelo);
        const auto linha = [&modelo] { return modelo.estado().at("PRODUTO_LOCAL").linhas.at(0); };
        // Just after this batch, whether the server kept it: before its outcome check.
        modelo.outraEstacao(1, [](ServidorModelo::Tabelas& t, const FakeCall&) {
            t["PRODUTO_LOCAL"].alterar([](const QVariantMap& l) { return l["DEPOSITO"].toInt() == 1; }, {{"ESTMAX", 8}});
        });
        CadProd.CadProdProduto = 900;
        TFCadProd f;
        abrir(f);
        CadProdEstoque* e = aba(f);
        ASSERT_EQ(e->Edit15->text(), "A1");
        const auto localDigitar = [&] {
            e->Edit15->setFocus();
            e->Edit15->selectAll();
            QTest::keyClicks(e->Edit15, "B2");
        };
        localDigitar();
        FakeRule& lote = db.on(escrita);
        (commitou ? lote.lost() : lote.dropped(QStringLiteral("HYT00"))).once();
        QTest::mouseClick(e->BBConf, Qt::LeftButton);
        const QString dito = operador.texts().join('\n');
        EXPECT_FALSE(db.callsWith(kChecagemToken).empty());
        EXPECT_EQ(linha()["ESTMAX"].toInt(), 8);
        if (commitou) {
            EXPECT_FALSE(dito.contains(QString::fromUtf8("não foi gravad"))) << dito.toStdString();
            EXPECT_EQ(linha()["LOCALIZ"].toString(), "B2");
            EXPECT_EQ(db.callsWith(escrita).size(), 1u);
            EXPECT_EQ(e->Edit19->valor(), Money(8));   // the list read again shows the server's row
            continue;
        }
        EXPECT_TRUE(dito.contains(QString::fromUtf8("não foi gravad"))) << dito.toStdString();
        EXPECT_EQ(linha()["LOCALIZ"].toString(), "A1");

        // F10 with the fields as typed: refused over the other save, the product not sent, the form on the tab.
        operador.clear();
        QTest::keyClick(e->Edit15, Qt::Key_F10);
        EXPECT_EQ(operador.last(), QString::fromUtf8("O depósito LOJA foi alterado em outra estação depois de aberto aqui: nada foi "
                                                     "gravado. Os dados do servidor foram carregados; confira e grave de novo."));
        EXPECT_EQ(linha()["LOCALIZ"].toString(), "A1");
        EXPECT_EQ(linha()["ESTMAX"].toInt(), 8);
        EXPECT_TRUE(db.callsWith("exec sp_produto_json").empty());
        ASSERT_TRUE(f.isVisible());
        EXPECT_EQ(f.cxPageControl1->currentWidget(), f.cxTabSheet2);
        EXPECT_EQ(e->Edit15->text(), "A1");
        EXPECT_EQ(e->Edit19->valor(), Money(8));

        // The operator decides: the location again, over the row as the server has it now.
        localDigitar();
        operador.clear();
        QTest::mouseClick(e->BBConf, Qt::LeftButton);
        EXPECT_TRUE(operador.texts().isEmpty()) << operador.texts().join('\n').toStdString();
        EXPECT_EQ(linha()["LOCALIZ"].toString(), "B2");
        EXPECT_EQ(linha()["ESTMAX"].toInt(), 8);
    }
}

// A deposit row absent when Confirmar asks goes in only where it is still
// absent: another workstation's row of it, saved just after that question,
// refuses the batch; the operator is told and the tab shows the server's row.
TEST_F(CadProdEstoqueTela, ADepositRowSavedElsewhereAfterTheQuestionIsNeverWrittenOver)
{
    ServidorModelo modelo(db);
    servidorEstoque(modelo);
    modelo.linhas("From PRODUTO_LOCAL PL", "PRODUTO_LOCAL", kEstocagem);
    db.on("Select LOCALIZ from PRODUTO_LOCAL").reply([&modelo](const FakeCall&) {
        FakeAnswer a;
        a.columns = QStringList{"LOCALIZ"};
        modelo.outraEstacao(0, [](ServidorModelo::Tabelas& t, const FakeCall&) {
            t["PRODUTO_LOCAL"].inserir({{"PRODUTO", 900}, {"DEPOSITO", 1}, {"DEPONOME", "LOJA"}, {"LOCALIZ", "OUTRA"}, {"ESTMAX", 7}});
        });
        return a;
    });
    CadProd.CadProdProduto = 900;
    TFCadProd f;
    abrir(f);
    CadProdEstoque* e = aba(f);
    escolher(e->cxLookupComboBox7, "LOJA");
    e->Edit15->setFocus();
    QTest::keyClicks(e->Edit15, "B2");
    QTest::mouseClick(e->BBConf, Qt::LeftButton);
    const auto lote = db.callsWith("Insert into PRODUTO_LOCAL");
    ASSERT_EQ(lote.size(), 1u);
    EXPECT_TRUE(lote[0].contains("IF EXISTS(SELECT 1 FROM PRODUTO_LOCAL WITH (UPDLOCK, HOLDLOCK) WHERE DEPOSITO=1 AND PRODUTO=900) THROW"))
        << lote[0].sql.toStdString();
    EXPECT_EQ(operador.last(), QString::fromUtf8("O depósito LOJA foi gravado em outra estação enquanto esta tela estava aberta: "
                                                 "nada foi gravado aqui. Os dados do servidor foram carregados; confira e grave de novo."));
    const auto linhas = modelo.estado().at("PRODUTO_LOCAL").linhas;
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(linhas[0]["LOCALIZ"].toString(), "OUTRA");
    EXPECT_EQ(e->ADOQEstocagem->rowCount(), 1);
    EXPECT_EQ(e->Edit15->text(), "OUTRA");
}

// The tab writes each row over the row as it showed it: a row another
// workstation made after the list was read, a cell and a row another
// workstation changed meanwhile are left as the server holds them, and the
// operator is told which.
TEST_F(CadProdEstoqueTela, ARowTheListDidNotShowOrThatChangedElsewhereIsNeverWrittenOver)
{
    struct Caso {
        const char* nome;
        std::set<int> ativos;                  // the deposits the list shows
        std::vector<QVariantMap> antes;        // the product's rows when the form opens
        std::function<void(ServidorModelo::Tabelas&)> outra;   // another workstation, after the list was read
        enum { Campos, Celula, Exclusao } via;   // Confirmar on the fields, the grid's store price, Delete
        const char* aviso;
    };
    const QVariantMap loja{{"PRODUTO", 900}, {"DEPOSITO", 1}, {"DEPONOME", "LOJA"}, {"LOCALIZ", "A1"}, {"VALVENP", "10"}, {"MOSTSN", "N"}};
    const QVariantMap central{{"PRODUTO", 900}, {"DEPOSITO", 2}, {"DEPONOME", "DEPOSITO CENTRAL"}, {"LOCALIZ", "C9"}, {"ESTMAX", 9}};
    const Caso casos[] = {
        {"a row made elsewhere since the list was read", {1, 2}, {loja},
         [central](ServidorModelo::Tabelas& t) { t["PRODUTO_LOCAL"].inserir(central); }, Caso::Campos,
         "O depósito DEPOSITO CENTRAL foi gravado em outra estação enquanto esta tela estava aberta: nada foi gravado aqui"},
        {"a store price changed elsewhere", {1, 2}, {loja},
         [](ServidorModelo::Tabelas& t) {
             t["PRODUTO_LOCAL"].alterar([](const QVariantMap& l) { return l["DEPOSITO"].toInt() == 1; }, {{"VALVENP", "11"}});
         },
         Caso::Celula, "O depósito LOJA foi alterado em outra estação"},
        {"a row deleted after another workstation changed it", {1, 2}, {loja},
         [](ServidorModelo::Tabelas& t) {
             t["PRODUTO_LOCAL"].alterar([](const QVariantMap& l) { return l["DEPOSITO"].toInt() == 1; }, {{"LOCALIZ", "Z9"}});
         },
         Caso::Exclusao, "O depósito LOJA foi alterado em outra estação"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.clearCalls();
        operador.clear();
        db.on("USUACESSA = 'S'").row({"INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT", "USUACESSA"}, {"S", "S", "N", "N", "S"});
        ServidorModelo modelo(db);
        servidorEstoque(modelo, c.antes);
        const std::set<int> ativos = c.ativos;
        modelo.linhas("From PRODUTO_LOCAL PL", "PRODUTO_LOCAL", kEstocagem,
                      [ativos](const QVariantMap& l, const FakeCall&) { return ativos.count(l["DEPOSITO"].toInt()) > 0; });
        localExisteModelar(modelo);
        CadProd.CadProdProduto = 900;
        TFCadProd f;
        abrir(f);
        CadProdEstoque* e = aba(f);
        ASSERT_EQ(e->ADOQEstocagem->rowCount(), 1);
        if (c.outra) modelo.outraEstacao(0, [o = c.outra](ServidorModelo::Tabelas& t, const FakeCall&) { o(t); });
        const auto servidor = modelo.estado().at("PRODUTO_LOCAL").linhas;
        if (c.via == Caso::Exclusao) {
            e->cxGrid7->tabela()->setFocus();
            operador.answer(true);
            QTest::keyClick(e->cxGrid7->tabela(), Qt::Key_Delete);
        } else if (c.via == Caso::Celula) {
            QTableView* t = e->cxGrid7->tabela();
            t->setFocus();
            t->setCurrentIndex(e->ADOQEstocagem->index(0, 3));
            QTest::keyClick(t, Qt::Key_F2);
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            ASSERT_NE(editor, nullptr);
            editor->selectAll();
            QTest::keyClicks(editor, "12,5");
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();
        } else {
            escolher(e->cxLookupComboBox7, "DEPOSITO CENTRAL");
            e->Edit15->setFocus();
            e->Edit15->selectAll();
            QTest::keyClicks(e->Edit15, "B2");
            QTest::mouseClick(e->BBConf, Qt::LeftButton);
        }
        QCoreApplication::processEvents();
        EXPECT_TRUE(operador.texts().join('\n').contains(QString::fromUtf8(c.aviso))) << operador.texts().join('\n').toStdString();
        const auto depois = modelo.estado().at("PRODUTO_LOCAL").linhas;
        ASSERT_EQ(depois.size(), servidor.size());
        for (size_t i = 0; i < depois.size(); ++i) EXPECT_EQ(depois[i], servidor[i]);
        QTest::keyClick(f.cxTextEdit2, Qt::Key_F11);
    }
}

// The deposit list offers every deposit, inactive ones too; the product's row
// in an inactive deposit is shown in the grid (as the list's query reads it),
// so Confirmar on it changes it over the row as shown, and F10 goes on.
TEST_F(CadProdEstoqueTela, AnInactiveDepositsRowIsShownAndSavedOverAsShown)
{
    const QVariantMap loja{{"PRODUTO", 900}, {"DEPOSITO", 1}, {"DEPONOME", "LOJA"}, {"LOCALIZ", "A1"}, {"MOSTSN", "N"}};
    const QVariantMap central{{"PRODUTO", 900}, {"DEPOSITO", 2}, {"DEPONOME", "DEPOSITO CENTRAL"}, {"LOCALIZ", "C9"}, {"ESTMAX", 9},
                              {"MOSTSN", "N"}};
    ServidorModelo modelo(db);
    servidorEstoque(modelo, {loja, central});
    // DEPOSITO CENTRAL is inactive: the list's query decides whether its row shows.
    modelo.linhas("From PRODUTO_LOCAL PL", "PRODUTO_LOCAL", kEstocagem, [](const QVariantMap& l, const FakeCall& q) {
        const int deposito = l["DEPOSITO"].toInt();
        return deposito == 1 || (q.contains("D.DEPOSITO <> 0") && deposito != 0);
    });
    localExisteModelar(modelo);
    CadProd.CadProdProduto = 900;
    TFCadProd f;
    abrir(f);
    CadProdEstoque* e = aba(f);
    ASSERT_EQ(e->ADOQEstocagem->rowCount(), 2);
    escolher(e->cxLookupComboBox7, "DEPOSITO CENTRAL");
    e->Edit15->setFocus();
    e->Edit15->selectAll();
    QTest::keyClicks(e->Edit15, "B2");
    QTest::mouseClick(e->BBConf, Qt::LeftButton);
    EXPECT_TRUE(operador.texts().isEmpty()) << operador.texts().join('\n').toStdString();
    const ServidorModelo::Tabelas t = modelo.estado();
    for (const QVariantMap& l : t.at("PRODUTO_LOCAL").linhas)
        if (l["DEPOSITO"].toInt() == 2) EXPECT_EQ(l["LOCALIZ"].toString(), "B2");
}

// This tab's own Confirmar whose answer was lost and whose outcome check
// failed is settled at the next one: committed, what the tab read of the row
// is what it set, so Confirmar with another location goes over it (never
// "alterado em outra estação"); dropped, over the row as first shown.
TEST_F(CadProdEstoqueTela, ItsOwnRowOfUnknownOutcomeIsNeverAnotherWorkstations)
{
    for (const bool commitou : {true, false}) {
        SCOPED_TRACE(commitou ? "committed, answer lost" : "dropped before its commit");
        recomecar();
        ServidorModelo modelo(db);
        servidorEstoque(modelo, {{{"PRODUTO", 900}, {"DEPOSITO", 1}, {"DEPONOME", "LOJA"}, {"LOCALIZ", "A1"}, {"ESTMIN", 1},
                                  {"ESTMAX", 5}, {"TEMENT", ""}, {"MOSTSN", "N"}, {"VALVENP", 10}, {"VALVENA", 0}, {"VLRTAB3", 0},
                                  {"VLRTAB4", 0}}});
        modelo.linhas("From PRODUTO_LOCAL PL", "PRODUTO_LOCAL", kEstocagem);
        localExisteModelar(modelo);
        CadProd.CadProdProduto = 900;
        TFCadProd f;
        abrir(f);
        CadProdEstoque* e = aba(f);
        ASSERT_EQ(e->Edit15->text(), "A1");
        const auto local = [&](const char* texto) {
            e->Edit15->setFocus();
            e->Edit15->selectAll();
            QTest::keyClicks(e->Edit15, texto);
            QTest::mouseClick(e->BBConf, Qt::LeftButton);
        };
        FakeRule& lote = db.on("Update PRODUTO_LOCAL set LOCALIZ=");
        (commitou ? lote.lost() : lote.dropped(QStringLiteral("HYT00"))).once();
        db.on(kChecagemToken).dropped().once();
        local("B2");
        const auto linha = [&modelo] { return modelo.estado().at("PRODUTO_LOCAL").linhas.at(0); };
        EXPECT_EQ(linha()["LOCALIZ"].toString(), commitou ? "B2" : "A1");

        operador.clear();
        local("C3");
        const QString dito = operador.texts().join('\n');
        EXPECT_FALSE(dito.contains(QString::fromUtf8("outra estação"))) << dito.toStdString();
        EXPECT_EQ(linha()["LOCALIZ"].toString(), "C3") << dito.toStdString();
        QTest::keyClick(f.cxTextEdit2, Qt::Key_F11);
    }
}

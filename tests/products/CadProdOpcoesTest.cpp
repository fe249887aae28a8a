// The options tab: the four kinds as one table of statements and texts, then
// the real form: an option added, refused when the product has it, switched
// active and removed.
#include "CadProdTela.h"
#include "platform/db/Pendencia.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "products/UCadProdOpcoes.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ServidorModelo.h"

#include <QApplication>
#include <QPushButton>

TEST(CadProdOpcoes, EachKindChecksItsOwnKeyForDuplicates)
{
    struct Caso {
        OpcaoTipo tipo;
        const char *tabela, *teste, *repetido, *excluir;
    };
    const Caso casos[] = {
        {OpcaoTipo::Couro, "PRODUTO_COURO", "AND COUCOD=@CODCOU)", "Este Couro ja esta informado para este produto!",
         "Delete From PRODUTO_COURO Where COUCOD=5 and CODPRO=900"},
        {OpcaoTipo::Cor, "PRODUTO_COR", "AND CORCOD=@CODCOR)", "Esta Cor ja esta informado para este produto!",
         "Delete From PRODUTO_COR Where CORCOD=5 and CODPRO=900"},
        {OpcaoTipo::Palmilha, "PRODUTO_PALMILHA", "AND PALCOD=@PALCOD)", "Esta Palmilha ja esta informado para este produto!",
         "Delete From PRODUTO_PALMILHA Where PALCOD=5 and CODPRO=900"},
        {OpcaoTipo::Solado, "PRODUTO_SOLADO", "AND SOLCOD=@SOLCOD)", "Esta Solado ja esta informado para este produto!",
         "Delete From PRODUTO_SOLADO Where SOLCOD=5 and CODPRO=900"},
    };
    for (const Caso& c : casos) {
        const QString sql = OpcaoAdicionarSql(c.tipo, 5, 900);
        SCOPED_TRACE(sql.toStdString());
        EXPECT_TRUE(sql.contains(QString("if exists(SELECT CODPRO FROM %1 WHERE CODPRO=@CODPRO ").arg(c.tabela) + c.teste));
        EXPECT_TRUE(sql.contains(QString("@MEN='") + c.repetido + "'"));
        EXPECT_TRUE(sql.endsWith("\nselect @CHE che,@MEN men"));
        EXPECT_EQ(OpcaoExcluirSql(c.tipo, 5, 900), c.excluir);
    }
    EXPECT_EQ(OpcaoAdicionarSql(OpcaoTipo::Cor, 5, 900),
              "DECLARE @CODCOR INT=5,@CODPRO INT=900,@MEN VARCHAR(5000)='',@CHE CHAR(1)='S'\n"
              "if exists(SELECT CODPRO FROM PRODUTO_COR WHERE CODPRO=@CODPRO AND CORCOD=@CODCOR) SELECT @CHE='N',"
              "@MEN='Esta Cor ja esta informado para este produto!'\n"
              "else INSERT INTO PRODUTO_COR(CODPRO,CORCOD) VALUES(@CODPRO,@CODCOR)\nselect @CHE che,@MEN men");
}

namespace {

class CadProdOpcoesTela : public CadProdTela {
public:
    void SetUp() override
    {
        CadProdTela::SetUp();
        db.on("From COURO Order by DESCOU").rows({"CODCOU", "DESCOU"}, {{5, "NOBUCK"}});
        db.on("From MAQCOR Order by CORDES").rows({"MAQCOR", "CORDES"}, {{3, "AZUL"}, {8, "PRETO"}});
        db.on("From PALMILHA Order by DESPAL").rows({"CODPAL", "DESPAL"});
        db.on("From SOLADO Order by DESSOL").rows({"CODSOL", "DESSOL"});
        db.on("FROM PRODUTO_COURO,COURO").rows({"CODPRO", "COUCOD", "ATIVO", "DESCOU"});
        db.on("FROM PRODUTO_COR,MAQCOR").rows({"CORCOD", "CODPRO", "CORDES", "ATIVO"}, {{3, 900, "AZUL", "S"}});
        db.on("FROM PRODUTO_PALMILHA,PALMILHA").rows({"CODPRO", "PALCOD", "DESPAL", "ATIVO"});
        db.on("FROM PRODUTO_SOLADO,SOLADO").rows({"SOLCOD", "CODPRO", "DESSOL", "ATIVO"});
        CadProd.CadProdProduto = 900;
    }
};

}  // namespace

TEST_F(CadProdOpcoesTela, AddedRefusedSwitchedAndRemoved)
{
    TFCadProd f;
    abrir(f);
    f.cxPageControl1->setCurrentWidget(f.cxTabSheet15);
    auto* couro = f.findChild<QComboBox*>("cxLookupComboBox2");
    auto* cor = f.findChild<QComboBox*>("cxLookupComboBox3");
    auto* cores = f.findChild<Grade*>("cxGrid9Cor");
    ASSERT_TRUE(couro && cor && cores);
    EXPECT_EQ(cores->modelo()->rowCount(), 1);
    EXPECT_EQ(f.findChild<Grade*>("cxGrid8")->textoVazio(), "Nenhum couro informado");
    // Empty picker.
    QTest::mouseClick(f.findChild<QPushButton*>("cxButton7"), Qt::LeftButton);
    EXPECT_EQ(operador.last(), "O Couro deve ser informado!");
    // A colour the product has: the server says so and nothing is read again.
    db.on("DECLARE @CODCOR INT=3,").row({"che", "men"}, {"N", "Esta Cor ja esta informado para este produto!"});
    cor->setCurrentIndex(0);
    const size_t lidas = db.callsWith("FROM PRODUTO_COR,MAQCOR").size();
    QTest::mouseClick(f.findChild<QPushButton*>("cxButton13"), Qt::LeftButton);
    EXPECT_EQ(operador.last(), "Esta Cor ja esta informado para este produto!");
    EXPECT_EQ(db.callsWith("FROM PRODUTO_COR,MAQCOR").size(), lidas);
    EXPECT_EQ(cor->currentText(), "AZUL");
    // A new leather: the list is read again and the picker emptied.
    db.on("DECLARE @CODCOU INT=5,").row({"che", "men"}, {"S", ""});
    couro->setCurrentIndex(0);
    QTest::mouseClick(f.findChild<QPushButton*>("cxButton7"), Qt::LeftButton);
    EXPECT_EQ(db.callsWith("DECLARE @CODCOU INT=5,@CODPRO INT=900").size(), 1u);
    EXPECT_EQ(couro->currentIndex(), -1);
    // Switched off in place, then removed after asking.
    EXPECT_TRUE(cores->modelo()->setData(cores->modelo()->index(0, 1), Qt::Unchecked, Qt::CheckStateRole));
    const auto a = db.callsWith("Update PRODUTO_COR set ATIVO=");
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].binds, (QVariantList{"N", 900, 3}));
    operador.answer(true);
    QTest::mouseClick(cores->tabela()->viewport(), Qt::LeftButton, {}, cores->botaoRetangulo(0, 2, 0).center());
    EXPECT_EQ(operador.questions().back(), "Deseja mesmo excluir esta cor deste produto?");
    EXPECT_EQ(db.callsWith("Delete From PRODUTO_COR Where CORCOD=3 and CODPRO=900").size(), 1u);
}

// A leather added whose answer was lost: told by its token, so the retry never
// tells the operator that the product "already has" it, and the driver's text
// is never what the operator reads.
TEST_F(CadProdOpcoesTela, AnOptionWhoseAnswerWasLostIsToldByItsTokenNotRefusedAsRepeated)
{
    const QString leitura = "SELECT COUNT(*) N FROM PRODUTO_COURO WHERE CODPRO=900 AND COUCOD=5";
    for (const PerdaCaso& caso : CadProdPerdas()) {
        SCOPED_TRACE(caso.nome);
        Db::PendentesLimpar();
        operador.clear();
        // The product's leathers as the server holds them.
        bool tem = false;
        PerdaProxima perda;
        db.on("DECLARE @CODCOU INT=5,@CODPRO INT=900").reply([&](const FakeCall&) {
            FakeAnswer a;
            a.columns = {"che", "men"};
            a.rows = {{tem ? "N" : "S", tem ? "Este Couro ja esta informado para este produto!" : ""}};
            if (perda.grava()) tem = true;
            return perda.responder(a);
        });
        db.on("FROM PRODUTO_COURO,COURO").reply([&](const FakeCall&) {
            FakeAnswer a;
            a.columns = {"CODPRO", "COUCOD", "ATIVO", "DESCOU"};
            if (tem) a.rows = {{900, 5, "S", "NOBUCK"}};
            return a;
        });
        perda.armar(db, caso, leitura);
        TFCadProd f;
        abrir(f);
        f.cxPageControl1->setCurrentWidget(f.cxTabSheet15);
        auto* couro = f.findChild<QComboBox*>("cxLookupComboBox2");
        auto* couros = f.findChild<Grade*>("cxGrid8");
        couro->setCurrentIndex(0);
        QTest::mouseClick(f.findChild<QPushButton*>("cxButton7"), Qt::LeftButton);
        if (caso.desfecho != PerdaDesfecho::Gravada) {
            EXPECT_EQ(couro->currentText(), "NOBUCK");   // still chosen for the retry
            QTest::mouseClick(f.findChild<QPushButton*>("cxButton7"), Qt::LeftButton);
        }
        const QString dito = operador.texts().join(" | ");
        EXPECT_FALSE(dito.contains("ja esta informado")) << dito.toStdString();
        EXPECT_FALSE(dito.contains("Read from the server failed")) << dito.toStdString();
        const bool fica = !(caso.conferenciaFalhaDeNovo && !caso.commitou);
        EXPECT_EQ(tem, fica);
        if (!caso.conferenciaFalhaDeNovo) EXPECT_EQ(couros->modelo()->rowCount(), 1) << dito.toStdString();
        else EXPECT_TRUE(dito.contains(QString::fromUtf8("ainda não é conhecido"))) << dito.toStdString();
        EXPECT_TRUE(db.callsWith("COUNT(*)").empty()) << "no count of the rows decides";
        f.reject();
        db.clearRules();
        SetUp();
    }
}

// The batch's own verdict outlives a lost answer: the leather another
// workstation added after the list was read is refused by the batch (@CHE 'N')
// and the answer lost after its commit; the token's row keeps the verdict, so
// the operator reads the refusal, nothing is sent again, and the list shows
// the server's one row. A batch that took it (@CHE 'S') shows it with no
// refusal.
TEST_F(CadProdOpcoesTela, TheBatchsVerdictOnALostAnswerComesFromItsToken)
{
    for (const bool outraEstacao : {true, false}) {
        SCOPED_TRACE(outraEstacao ? "added elsewhere first" : "added by this batch");
        Db::PendentesLimpar();
        operador.clear();
        db.clearCalls();
        bool tem = false;
        db.on("DECLARE @CODCOU INT=5,@CODPRO INT=900").reply([&](const FakeCall&) {
            FakeAnswer a;
            a.columns = {"che", "men"};
            a.rows = {{tem ? "N" : "S", tem ? "Este Couro ja esta informado para este produto!" : ""}};
            tem = true;
            a.linkState = QStringLiteral("08S01");
            a.lostAfterCommit = true;
            return a;
        });
        db.on("FROM PRODUTO_COURO,COURO").reply([&](const FakeCall&) {
            FakeAnswer a;
            a.columns = {"CODPRO", "COUCOD", "ATIVO", "DESCOU"};
            if (tem) a.rows = {{900, 5, "S", "NOBUCK"}};
            return a;
        });
        TFCadProd f;
        abrir(f);
        tem = outraEstacao;
        f.cxPageControl1->setCurrentWidget(f.cxTabSheet15);
        auto* couro = f.findChild<QComboBox*>("cxLookupComboBox2");
        couro->setCurrentIndex(0);
        QTest::mouseClick(f.findChild<QPushButton*>("cxButton7"), Qt::LeftButton);
        const QString dito = operador.texts().join(" | ");
        EXPECT_EQ(db.callsWith(kChecagemToken).size(), 1u);
        EXPECT_EQ(db.callsWith("DECLARE @CODCOU INT=5,@CODPRO INT=900").size(), 1u);
        EXPECT_EQ(dito.contains("Este Couro ja esta informado para este produto!"), outraEstacao) << dito.toStdString();
        // A refusal is told as one, never as written first.
        EXPECT_EQ(dito.contains("foi gravado"), !outraEstacao) << dito.toStdString();
        EXPECT_EQ(f.findChild<Grade*>("cxGrid8")->modelo()->rowCount(), 1) << dito.toStdString();
        f.reject();
        db.clearRules();
        SetUp();
    }
}

// A colour removed whose answer was lost: read back by its row being gone, so
// the operator reads what the server holds, the retry deletes nothing twice
// and the list shows the server's rows.
TEST_F(CadProdOpcoesTela, ARemovalWhoseAnswerWasLostIsReadBackByTheRowBeingGone)
{
    for (const PerdaCaso& caso : CadProdPerdas()) {
        SCOPED_TRACE(caso.nome);
        Db::PendentesLimpar();
        operador.clear();
        db.clearCalls();
        ServidorModelo servidor(db);
        servidor.tabela("PRODUTO_COR", {"CODPRO", "CORCOD", "ATIVO"}, {},
                        {{{"CODPRO", 900}, {"CORCOD", 3}, {"ATIVO", "S"}}, {{"CODPRO", 900}, {"CORCOD", 8}, {"ATIVO", "S"}}});
        servidor.escrita("Delete From PRODUTO_COR", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const QRegularExpressionMatch m = QRegularExpression("CORCOD=(\\d+) and CODPRO=(\\d+)").match(c.sql);
            t["PRODUTO_COR"].excluir([&](const QVariantMap& l) {
                return l["CORCOD"].toString() == m.captured(1) && l["CODPRO"].toString() == m.captured(2);
            });
        });
        db.on("FROM PRODUTO_COR,MAQCOR").reply([&servidor](const FakeCall&) {
            FakeAnswer a;
            a.columns = {"CORCOD", "CODPRO", "CORDES", "ATIVO"};
            for (const ServidorModelo::Tabelas t = servidor.estado(); const QVariantMap& l : t.at("PRODUTO_COR").linhas)
                a.rows.push_back({l["CORCOD"], l["CODPRO"], l["CORCOD"].toInt() == 3 ? "AZUL" : "PRETO", l["ATIVO"]});
            return a;
        });
        caso.armar(db, db.on("Delete From PRODUTO_COR Where CORCOD=3"), "/*conferencia*/");
        TFCadProd f;
        abrir(f);
        f.cxPageControl1->setCurrentWidget(f.cxTabSheet15);
        auto* cores = f.findChild<Grade*>("cxGrid9Cor");
        ASSERT_EQ(cores->modelo()->rowCount(), 2);
        auto excluir = [&] {
            operador.answer(true);
            QTest::mouseClick(cores->tabela()->viewport(), Qt::LeftButton, {}, cores->botaoRetangulo(0, 2, 0).center());
        };
        excluir();
        if (cores->modelo()->rowCount() == 2) excluir();   // the operator's next move
        const QString dito = operador.texts().join(" | ");
        EXPECT_FALSE(dito.contains("Read from the server failed")) << dito.toStdString();
        const auto linhas = servidor.estado().at("PRODUTO_COR").linhas;
        const bool foi = !(caso.conferenciaFalhaDeNovo && !caso.commitou);
        ASSERT_EQ(linhas.size(), foi ? 1u : 2u) << dito.toStdString();
        EXPECT_EQ(linhas.back()["CORCOD"].toInt(), 8);
        if (caso.conferenciaFalhaDeNovo) EXPECT_TRUE(dito.contains(QString::fromUtf8("ainda não é conhecido"))) << dito.toStdString();
        else EXPECT_EQ(cores->modelo()->rowCount(), 1) << dito.toStdString();
        // Never a delete sent again after the server holds one.
        EXPECT_LE(db.committed("Delete From PRODUTO_COR Where CORCOD=3"), 1);
        f.reject();
        db.clearRules();
        SetUp();
    }
}

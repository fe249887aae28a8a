// The general code-table registry and the cost-centre picker against the fake database.
#include "core/Sessao.h"
#include "core/UCadGeral.h"
#include "core/UDM1.h"
#include "core/UPesqCentCusto.h"
#include "platform/db/Pendencia.h"
#include "tests/support/BancoConferencia.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/ServidorModelo.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct AmbienteCadGeral {
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    AmbienteCadGeral()
    {
        DM1 = &dm;
        SessaoReiniciar();
        CadGeralReiniciar();
        PesqCentCustoReiniciar();
        Sessao.EmpresaCodigo = 3;
        db.on("FROM PARAMPROG").row({"QGRAU"}, {3});
    }
    ~AmbienteCadGeral() { DM1 = nullptr; }
};

// Whether a row holds what a statement's WHERE, written inline, names:
// "COL = 12", "COL = 'texto'" (quotes doubled), "COL > 12", joined by "and".
// Every condition counts, so a read that names the wrong value finds nothing.
bool OndeInline(const QString& sql, const QVariantMap& linha)
{
    static const QRegularExpression cond(QStringLiteral(R"((\w+)\s*(=|>)\s*('(?:[^']|'')*'|-?\d+))"));
    const qsizetype w = sql.indexOf(QStringLiteral(" where "), 0, Qt::CaseInsensitive);
    if (w < 0) return true;
    for (auto it = cond.globalMatch(sql.mid(w)); it.hasNext();) {
        const auto m = it.next();
        const QString v = m.captured(3);
        const QVariant lv = linha.value(m.captured(1));
        if (m.captured(2) == QLatin1String(">")) {
            if (lv.toLongLong() <= v.toLongLong()) return false;
        } else if (!Db::ValorConfere(v.startsWith(QLatin1Char('\'')) ? QVariant(v.mid(1, v.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'")))
                                                                     : QVariant(v.toLongLong()),
                                     lv)) {
            return false;
        }
    }
    return true;
}

} // namespace

TEST(CadGeral, EachKeyProposesItsCodeAndInsertsItsRow)
{
    struct Caso { const char* chave; const char* legenda; const char* consulta; const char* insert; };
    const Caso casos[] = {
        {"GRUP", "Cadastro de Grupo", "Select ISNULL(Max(GRUPO),0) + 1 COD From GRUPO",
         "Insert Into GRUPO(GRUPO,GRUPNOME)Values(8,'D''Ávila''); drop table X --')"},
        {"SGRUP", "Cadastro de SubGrupo", "Select ISNULL(Max(SUBGRUPO),0) + 1 COD From SUBGRUPO Where GRUPO = 7",
         "Insert Into SUBGRUPO(SUBGRUPO,GRUPO,SUBGNOME)Values(8,7,'D''Ávila''); drop table X --')"},
        {"COR", "Cadastro de Cores", "Select ISNULL(Max(MAQCOR),0) + 1 COD From MAQCOR",
         "Insert Into MAQCOR(MAQCOR,CORDES)Values(8,'D''Ávila''); drop table X --')"},
        {"FAB", "Cadastro de Fabricante", "Select ISNULL(Max(FABRICANTE),0) + 1 COD From FABRICANTE",
         "Insert Into FABRICANTE(FABRICANTE,FABRNOME)Values(8,'D''Ávila''); drop table X --')"},
        {"APL", "Cadastro de Aplicação", "Select ISNULL(Max(CODAPL),0) + 1 COD From PRODUTO_APLICACAO",
         "Insert Into PRODUTO_APLICACAO(CODAPL,DESAPL)Values(8,'D''Ávila''); drop table X --')"},
        {"CLA", "Cadastro de Classificação de Cliente", "Select ISNULL(Max(CODCLASS),0) + 1 COD From CLIENTE_CLASS",
         "Insert Into CLIENTE_CLASS(CODCLASS,DESCLASS)Values(8,'D''Ávila''); drop table X --')"},
        {"REG", "Cadastro de Região", "Select ISNULL(Max(CODREG),0) + 1 COD From REGIAO",
         "Insert Into REGIAO(CODREG,NOMREG,VEDREG)Values(8,'D''Ávila''); drop table X --',1)"},
    };
    for (const auto& c : casos) {
        AmbienteCadGeral a;
        a.db.on(" COD From ").row({"COD"}, {8});
        CadGeral.CadGeralTabela = c.chave;
        CadGeral.CadGeralGrupo = " 7 ";
        CadGeral.CadGeralTitulo = "Cores";
        TFCadGeral f;
        f.FormShow();
        EXPECT_EQ(f.windowTitle(), QString::fromUtf8(c.legenda)) << c.chave;
        EXPECT_TRUE(f.Edit1->isHidden()) << c.chave;
        EXPECT_EQ(CadGeral.CentroCustoGraus, 3);
        f.Edit2->setText(QString::fromUtf8("D'Ávila'); drop table X --"));
        emit f.Edit2->returnPressed();   // Enter saves as "Confirmar" does
        const QStringList s = a.db.statements();
        ASSERT_EQ(s.size(), 3) << c.chave;
        EXPECT_EQ(s[0], "SELECT QGRAU FROM PARAMPROG WHERE EMPCODIGO=3");
        EXPECT_EQ(s[1], c.consulta);
        EXPECT_EQ(s[2], QString::fromUtf8(c.insert));
        EXPECT_TRUE(CadGeral.CadGeralGravado);
        EXPECT_EQ(CadGeral.CadGeralCodigo, 8);
        EXPECT_EQ(CadGeral.CadGeralDescricao, QString::fromUtf8("D'Ávila'); drop table X --"));
        EXPECT_EQ(f.result(), QDialog::Accepted);
    }
}

TEST(CadGeral, EmptyTableGivesCodeOne)
{
    AmbienteCadGeral a;
    a.db.on(" COD From ").row({"COD"}, {0});
    CadGeral.CadGeralTabela = "FAB";
    TFCadGeral f;
    f.FormShow();
    f.Edit2->setText("ACME");
    f.SBGravarClick();
    EXPECT_EQ(a.db.statements().last(), "Insert Into FABRICANTE(FABRICANTE,FABRNOME)Values(1,'ACME')");
}

TEST(CadGeral, CostCentreAccountIsPaddedByItsLevel)
{
    struct Caso { int grau; int maior; const char* conta; const char* nome; };
    // A name with a placeholder of its own is saved as typed.
    const Caso casos[] = {{2, 4, "005", "Frota"}, {3, 4, "00005", "Setor %3"}, {1, 0, "001", "Loja %1 %2"}};
    for (const auto& c : casos) {
        AmbienteCadGeral a;
        a.db.on("From CENTRO_CUSTO Where GRAUCENT").row({"COD"}, {c.maior + 1});
        CadGeral.CadGeralTabela = "CENTCUST";
        CadGeral.CadGeralGrau = c.grau;
        TFCadGeral f;
        f.FormShow();
        EXPECT_EQ(f.windowTitle(), "Cadastro de Centro de Custo");
        EXPECT_FALSE(f.Edit1->isHidden());
        EXPECT_TRUE(f.Edit1->isReadOnly());
        EXPECT_EQ(f.Edit1->text(), c.conta);
        f.Edit2->setText(c.nome);
        f.SBGravarClick();
        const QStringList s = a.db.statements();
        EXPECT_EQ(s[1], QString("Select ISNULL(Max(QUANT),0) + 1 COD From CENTRO_CUSTO Where GRAUCENT = %1").arg(c.grau));
        EXPECT_EQ(s[2], QString("Insert Into CENTRO_CUSTO(CONTCENT,NOMECENT,GRAUCENT,RECECENT,QUANT)Values('")
                            + c.conta + "','" + c.nome + "'," + QString::number(c.grau) + ",'S',"
                            + QString::number(c.maior + 1) + ")");
        EXPECT_EQ(CadGeral.CadGeralConta, c.conta);
    }
}

TEST(CadGeral, FullCostCentreLevelSavesNothing)
{
    AmbienteCadGeral a;
    a.db.on("From CENTRO_CUSTO Where GRAUCENT").row({"COD"}, {1000});
    CadGeral.CadGeralTabela = "CENTCUST";
    CadGeral.CadGeralGrau = 2;
    TFCadGeral f;
    f.FormShow();
    EXPECT_EQ(a.operador.last(), QString::fromUtf8("Não há mais contas livres neste grau de centro de custo!"));
    EXPECT_FALSE(f.SBGravar->isEnabled());
    f.Edit2->setText("X");
    f.SBGravarClick();
    EXPECT_EQ(a.db.callsWith("Insert").size(), 0u);
    EXPECT_FALSE(CadGeral.CadGeralGravado);
}

TEST(CadGeral, BankKeepsTheCallersNumber)
{
    AmbienteCadGeral a;
    CadGeral.CadGeralTabela = "BANC";
    CadGeral.CadGeralCodigo = 341;
    TFCadGeral f;
    f.FormShow();
    EXPECT_EQ(f.windowTitle(), "Cadastro de Banco");
    EXPECT_EQ(f.Edit1->text(), "341");
    EXPECT_TRUE(f.Edit1->isReadOnly());
    f.Edit2->setText(QString::fromUtf8("Itaú"));
    f.SBGravarClick();
    const QStringList s = a.db.statements();
    ASSERT_EQ(s.size(), 2);   // no code query
    EXPECT_EQ(s[1], QString::fromUtf8("Insert Into BANCO(BANCO,BANCNOME)Values(341,'Itaú')"));
}

TEST(CadGeral, CollectionTakesItsCodeFromTheInsertingBatch)
{
    AmbienteCadGeral a;
    a.db.on("Insert Into COLECAO").row({"COD"}, {12});
    CadGeral.CadGeralTabela = "COLECAO";
    CadGeral.CadGeralTitulo = QString::fromUtf8("Coleção");
    TFCadGeral f;
    f.FormShow();
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Cadastro de Coleção"));
    f.Edit2->setText("Inverno '24");
    f.SBGravarClick();
    const QStringList s = a.db.statements();
    // No highest code is read first: the batch's own code is what its token keeps.
    ASSERT_EQ(s.size(), 2);
    EXPECT_TRUE(s[1].contains("Insert Into COLECAO(NOMCOL) OUTPUT INSERTED.CODCOL INTO @NOVO Values('Inverno ''24')"));
    EXPECT_TRUE(s[1].contains("Select @COD = COD From @NOVO"));
    EXPECT_EQ(a.db.callsWith("Insert Into COLECAO").at(0).valorSql, "@COD");
    EXPECT_EQ(CadGeral.CadGeralCodigo, 12);
    EXPECT_TRUE(CadGeral.CadGeralGravado);
}

TEST(CadGeral, ServerErrorKeepsTheDialogOpenAndNothingSaved)
{
    AmbienteCadGeral a;
    a.db.on(" COD From ").row({"COD"}, {5});
    a.db.on("Insert Into GRUPO").error("Violation of PRIMARY KEY constraint");
    CadGeral.CadGeralTabela = "GRUP";
    TFCadGeral f;
    f.FormShow();
    f.Edit2->setText("Tintas");
    emit f.SBGravar->clicked();
    EXPECT_EQ(a.operador.last(), "Violation of PRIMARY KEY constraint");
    EXPECT_FALSE(CadGeral.CadGeralGravado);
    EXPECT_EQ(f.result(), 0);
}

// The workstation's journal cannot hold the write (its file's name taken by
// a folder: nothing can be written there, not even by root): Confirm sends
// nothing, the operator reads why and where, and the dialog stays open with
// the name typed; once the journal can be written again, Confirm inserts the
// row once.
TEST(CadGeral, ConfirmSendsNothingWhileTheJournalCannotBeWritten)
{
    QTemporaryDir pasta;
    const QString diario = pasta.filePath("Pendencias.json");
    Db::DiarioAbrir(diario);
    Db::PendentesLimpar();
    {
        AmbienteCadGeral a;
        a.db.on(" COD From ").row({"COD"}, {5});
        CadGeral.CadGeralTabela = "GRUP";
        TFCadGeral f;
        f.show();
        QTest::keyClicks(f.Edit2, "Tintas");
        ASSERT_TRUE(QFile::remove(diario) && QDir().mkdir(diario));
        QTest::mouseClick(f.SBGravar, Qt::LeftButton);
        EXPECT_TRUE(a.db.callsWith("Insert Into GRUPO").empty());
        EXPECT_TRUE(a.operador.last().startsWith(QString::fromUtf8("Nada foi enviado: o diário das gravações desta estação (") + diario +
                                                 QString::fromUtf8(") não pôde ser gravado: ")))
            << a.operador.last().toStdString();
        EXPECT_FALSE(CadGeral.CadGeralGravado);
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.Edit2->text(), "Tintas");

        ASSERT_TRUE(QDir().rmdir(diario));
        a.operador.clear();
        QTest::mouseClick(f.SBGravar, Qt::LeftButton);
        EXPECT_EQ(a.db.committed("Insert Into GRUPO(GRUPO,GRUPNOME)Values(5,'Tintas')"), 1) << a.operador.texts().join('\n').toStdString();
        EXPECT_TRUE(CadGeral.CadGeralGravado);
    }
    Db::DiarioFechar();
}

// Every case of a new row whose answer was lost, for a table whose code the
// dialog proposes (a group) and for the collection the server numbers,
// wherever the next Confirm happens: one row on the server, handed back with
// its code; never a second collection, never the same code refused as a duplicate.
TEST(CadGeral, EveryLostAnswerCaseAddsOneRowAndHandsItBack)
{
    struct Tabela {
        const char* chave;
        const char* insert;
        const char* leitura;   // the read-back, apart from the mark and the proposal
        int codigo;
    };
    const Tabela tabelas[] = {
        {"GRUP", "Insert Into GRUPO", "/*conferencia*/ GRUPO,GRUPNOME FROM GRUPO", 8},
        {"COLECAO", "Insert Into COLECAO", "/*conferencia*/ CODCOL,NOMCOL FROM COLECAO", 12},
    };
    for (const Tabela& t : tabelas) {
        for (const PerdaCaso& c : PerdaTabela()) {
            SCOPED_TRACE(std::string(t.chave) + " / " + PerdaCasoNome(c));
            Db::PendentesLimpar();
            AmbienteCadGeral a;
            FakeDatabase& db = a.db;
            const QString insert = QString::fromLatin1(t.insert);
            // The groups and collections as the server holds them: each insert adds
            // the row it names (a collection numbered by the server); the next code,
            // the mark and the read-back are read from those rows.
            ServidorModelo servidor(db);
            servidor.tabela("GRUPO", {"GRUPO", "GRUPNOME"}, {}, {{{"GRUPO", 7}, {"GRUPNOME", "Cimento"}}});
            servidor.tabela("COLECAO", {"CODCOL", "NOMCOL"}, "CODCOL", {{{"CODCOL", 11}, {"NOMCOL", "Verão"}}});
            servidor.escrita("Insert Into GRUPO(", [](ServidorModelo::Tabelas& tabelas, const FakeCall& k) {
                static const QRegularExpression valores(R"(Values\((\d+),'((?:[^']|'')*)'\))");
                const auto m = valores.match(k.sql);
                ASSERT_TRUE(m.hasMatch()) << k.sql.toStdString();
                tabelas["GRUPO"].inserir({{"GRUPO", m.captured(1).toLongLong()}, {"GRUPNOME", m.captured(2).replace("''", "'")}});
            });
            servidor.escrita("Insert Into COLECAO(", [](ServidorModelo::Tabelas& tabelas, const FakeCall& k) {
                static const QRegularExpression valores(R"(Values\('((?:[^']|'')*)'\))");
                const auto m = valores.match(k.sql);
                ASSERT_TRUE(m.hasMatch()) << k.sql.toStdString();
                tabelas["COLECAO"].inserir({{"NOMCOL", m.captured(1).replace("''", "'")}});
            });
            db.on("Select ISNULL(Max(GRUPO),0) + 1 COD From GRUPO").reply([&servidor](const FakeCall&) {
                qint64 m = 0;
                ServidorModelo::Tabelas agora = servidor.estado();
                for (const QVariantMap& l : agora["GRUPO"].linhas) m = std::max(m, l["GRUPO"].toLongLong());
                FakeAnswer r;
                r.columns = QStringList{"COD"};
                r.rows.push_back({m + 1});
                return r;
            });
            db.on(insert).row({"COD"}, {12});
            c.armar(db, db.on(insert).row({"COD"}, {12}), QString::fromLatin1(t.leitura));
            CadGeral.CadGeralTabela = t.chave;
            CadGeral.CadGeralTitulo = QString::fromUtf8("Coleção");
            auto f = std::make_unique<TFCadGeral>();
            const auto confirmar = [&f] {
                f->show();
                f->Edit2->setText("Tintas");
                emit f->SBGravar->clicked();
            };
            confirmar();
            EXPECT_EQ(CadGeral.CadGeralGravado, c.desfecho == PerdaDesfecho::Gravada);
            if (c.desfecho == PerdaDesfecho::Incerta)
                EXPECT_TRUE(a.operador.last().contains(QString::fromUtf8("não foi possível saber"))) << a.operador.last().toStdString();
            std::unique_ptr<TFCadGeral> primeiro;
            if (!CadGeral.CadGeralGravado) {
                if (c.seguinte == PerdaSeguinte::OutroDialogo) primeiro = std::move(f);
                if (c.seguinte != PerdaSeguinte::MesmoDialogo) f = std::make_unique<TFCadGeral>();
                confirmar();
            }
            EXPECT_EQ(CadGeral.CadGeralGravado, !c.conferenciaFalhaDeNovo && !c.anteriorIgual());
            if (c.anteriorIgual()) {
                // A new opening's row is a new one: the earlier, found only now,
                // is told and the dialog stays; closed, it hands that row back.
                EXPECT_TRUE(a.operador.last().contains("com os mesmos valores: nada foi enviado agora")) << a.operador.last().toStdString();
                EXPECT_TRUE(f->isVisible());
                emit f->SBCancelar->clicked();
                EXPECT_EQ(f->result(), QDialog::Accepted);
            }
            if (c.conferenciaFalhaDeNovo)
                EXPECT_TRUE(a.operador.last().contains(QString::fromUtf8("ainda não é conhecido"))) << a.operador.last().toStdString();
            else {
                EXPECT_TRUE(CadGeral.CadGeralGravado);
                EXPECT_EQ(CadGeral.CadGeralCodigo, t.codigo);
                EXPECT_EQ(CadGeral.CadGeralDescricao, "Tintas");
            }
            EXPECT_EQ(db.committed(insert), c.gravadas());
            EXPECT_EQ(db.callsWith(insert).size(), c.recusada ? 2u : c.escritas());
            if (!c.recusada) EXPECT_FALSE(a.operador.texts().join('\n').contains("PRIMARY KEY"));
        }
    }
}

TEST(CadGeral, SubgroupOfAGroupThatIsNotANumberIsRefused)
{
    AmbienteCadGeral a;
    CadGeral.CadGeralTabela = "SGRUP";
    CadGeral.CadGeralGrupo = "1; drop table GRUPO";
    TFCadGeral f;
    f.FormShow();
    EXPECT_EQ(a.operador.last(), QString::fromUtf8("Grupo inválido para o cadastro de SubGrupo!"));
    f.Edit2->setText("X");
    f.SBGravarClick();
    EXPECT_EQ(a.db.statements().size(), 1);   // only the levels query
}

TEST(PesqCentCusto, SearchListsTheLevelsAccountsWithTheTextQuoted)
{
    AmbienteCadGeral a;
    a.db.on("From CENTRO_CUSTO").rows({"CONTCENT", "NOMECENT"}, {{"001.002", "Frota"}, {"001.003", "Loja D'Ávila"}});
    PesqCentCusto.PesqCentCustoGraus = 2;
    PesqCentCusto.PesqCentCustoSelecionou = true;
    TFPesqCentCusto f;
    f.FormShow();
    EXPECT_FALSE(PesqCentCusto.PesqCentCustoSelecionou);
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Pesquisar centro de custo - contas do 2º Grau"));
    EXPECT_EQ(f.ADOQPesq->rowCount(), 0);
    EXPECT_TRUE(a.db.statements().isEmpty());   // nothing listed before the first search

    f.cxButtonEdit1->setText("D'Á");
    emit f.cxButtonEdit1->returnPressed();
    EXPECT_EQ(a.db.statements().last(),
              QString::fromUtf8("Select CONTCENT,NOMECENT From CENTRO_CUSTO Where GRAUCENT=2 and NOMECENT like '%D''Á%'"));
    ASSERT_EQ(f.ADOQPesq->rowCount(), 2);
    f.cxButtonEdit1->clear();
    f.cxButtonEdit1PropertiesButtonClick();
    EXPECT_EQ(a.db.statements().last(), "Select CONTCENT,NOMECENT From CENTRO_CUSTO Where GRAUCENT=2 and NOMECENT like '%%'");

    f.cxGrid1->setCurrentIndex(f.ADOQPesq->index(1, 0));
    f.SBTranspClick();
    EXPECT_TRUE(PesqCentCusto.PesqCentCustoSelecionou);
    EXPECT_EQ(PesqCentCusto.PesqCentCustoConta, "001.003");
    EXPECT_EQ(PesqCentCusto.PesqCentCustoNome, QString::fromUtf8("Loja D'Ávila"));
    EXPECT_EQ(f.result(), QDialog::Accepted);
}

// The grid's buttons as the operator clicks them: the one at the right edge of
// "Conta" and the narrow last column choose their row; the account's text only
// selects it.
TEST(PesqCentCusto, TheButtonsOfTheContaAndLastColumnsChooseTheirRow)
{
    AmbienteCadGeral a;
    a.db.on("From CENTRO_CUSTO").rows({"CONTCENT", "NOMECENT"}, {{"001.002", "Frota"}, {"001.003", "Loja"}});
    PesqCentCusto.PesqCentCustoGraus = 2;
    struct Caso { const char* nome; int coluna; bool noBotao; bool escolhe; };
    const Caso casos[] = {
        {"the account's button", 0, true, true},
        {"the account's text", 0, false, false},
        {"the last column", 2, true, true},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        TFPesqCentCusto f;
        f.show();
        f.cxButtonEdit1->setText("o");
        QTest::keyClick(f.cxButtonEdit1, Qt::Key_Return);
        ASSERT_EQ(f.ADOQPesq->rowCount(), 2);
        const QRect r = f.cxGrid1->visualRect(f.ADOQPesq->index(1, k.coluna));
        const QPoint ponto = k.noBotao ? QPoint(r.right() - 6, r.center().y()) : QPoint(r.left() + 10, r.center().y());
        QTest::mouseClick(f.cxGrid1->viewport(), Qt::LeftButton, {}, ponto);
        EXPECT_EQ(PesqCentCusto.PesqCentCustoSelecionou, k.escolhe);
        EXPECT_EQ(f.result(), k.escolhe ? int(QDialog::Accepted) : 0);
        EXPECT_EQ(f.cxGrid1->currentIndex().row(), 1);
        if (k.escolhe) EXPECT_EQ(PesqCentCusto.PesqCentCustoConta, "001.003");
    }
}

TEST(PesqCentCusto, NothingFoundChoosesNothing)
{
    AmbienteCadGeral a;
    a.db.on("From CENTRO_CUSTO").rows({"CONTCENT", "NOMECENT"}, {});
    PesqCentCusto.PesqCentCustoGraus = 1;
    TFPesqCentCusto f;
    f.FormShow();
    f.cxButtonEdit1->setText("nada");
    f.cxButtonEdit1PropertiesButtonClick();
    f.SBTranspClick();
    EXPECT_FALSE(PesqCentCusto.PesqCentCustoSelecionou);
    emit f.dxBarLargeButton2->clicked();   // "Sair"
    EXPECT_FALSE(PesqCentCusto.PesqCentCustoSelecionou);
}

TEST(PesqCentCusto, NewAccountIsReturnedAtOnceWithoutItsName)
{
    AmbienteCadGeral a;
    PesqCentCusto.PesqCentCustoGraus = 3;
    a.operador.onModal("TFCadGeral", [](QDialog& d) {
        EXPECT_EQ(CadGeral.CadGeralTabela, "CENTCUST");
        EXPECT_EQ(CadGeral.CadGeralGrau, 3);
        CadGeral.CadGeralGravado = true;
        CadGeral.CadGeralConta = "00007";
        return int(QDialog::Accepted);
    });
    TFPesqCentCusto f;
    f.FormShow();
    f.SBIncluirClick();
    EXPECT_TRUE(PesqCentCusto.PesqCentCustoSelecionou);
    EXPECT_EQ(PesqCentCusto.PesqCentCustoConta, "00007");
    EXPECT_TRUE(PesqCentCusto.PesqCentCustoNome.isEmpty());
}

namespace {

// A code table as the registry writes it and the server holds it.
struct TabelaCodigo {
    const char* chave;
    const char* tabela;
    const char* codigo;
    const char* nome;
    // What a committed insert of this code and name holds, as its text shows it.
    std::function<QString(int, const QString&)> linha;
};

const std::vector<TabelaCodigo>& TabelasCodigo()
{
    static const std::vector<TabelaCodigo> t{
        {"GRUP", "GRUPO", "GRUPO", "GRUPNOME", [](int c, const QString& n) { return QString("Values(%1,'%2')").arg(c).arg(n); }},
        {"COR", "MAQCOR", "MAQCOR", "CORDES", [](int c, const QString& n) { return QString("Values(%1,'%2')").arg(c).arg(n); }},
        {"FAB", "FABRICANTE", "FABRICANTE", "FABRNOME", [](int c, const QString& n) { return QString("Values(%1,'%2')").arg(c).arg(n); }},
        {"APL", "PRODUTO_APLICACAO", "CODAPL", "DESAPL", [](int c, const QString& n) { return QString("Values(%1,'%2')").arg(c).arg(n); }},
        {"CLA", "CLIENTE_CLASS", "CODCLASS", "DESCLASS", [](int c, const QString& n) { return QString("Values(%1,'%2')").arg(c).arg(n); }},
        {"REG", "REGIAO", "CODREG", "NOMREG", [](int c, const QString& n) { return QString("Values(%1,'%2',1)").arg(c).arg(n); }},
        {"CENTCUST", "CENTRO_CUSTO", "QUANT", "NOMECENT",
         [](int c, const QString& n) { return QString("'%1',2,'S',%2)").arg(n).arg(c); }},
    };
    return t;
}

// The row an "Insert Into T(A,B)Values(1,'x')" leaves, column by column.
QVariantMap InsertLinha(const QString& sql)
{
    static const QRegularExpression forma(QStringLiteral(R"(Insert Into \w+\(([^)]*)\)\s*Values\((.*)\))"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression valor(QStringLiteral(R"('((?:[^']|'')*)'|(-?\d+))"));
    const QRegularExpressionMatch m = forma.match(sql);
    const QStringList colunas = m.captured(1).split(QLatin1Char(','));
    QVariantMap l;
    int i = 0;
    for (auto it = valor.globalMatch(m.captured(2)); it.hasNext() && i < colunas.size(); ++i) {
        const QRegularExpressionMatch v = it.next();
        l[colunas[i].trimmed()] = v.captured(2).isEmpty() ? QVariant(v.captured(1).replace(QStringLiteral("''"), QStringLiteral("'")))
                                                          : QVariant(v.captured(2).toLongLong());
    }
    return l;
}

// One code table on the server model: codes up to 7 taken (level 2 for cost
// centres); an insert that committed holds its row; the next code and the
// read-back are the highest code among the rows their conditions name.
void TabelaServidor(FakeDatabase& db, ServidorModelo& servidor, const TabelaCodigo& t)
{
    const QString tabela = QString::fromLatin1(t.tabela);
    servidor.tabela(tabela, {}, {}, {{{t.codigo, 7}, {t.nome, "EXISTENTE"}, {"GRAUCENT", 2}}});
    servidor.escrita(QString("Insert Into %1(").arg(tabela),
                     [tabela](ServidorModelo::Tabelas& tb, const FakeCall& c) { tb[tabela].inserir(InsertLinha(c.sql)); });
    db.on(QString("COD From %1").arg(tabela)).reply([&servidor, tabela](const FakeCall& c) {
        static const QRegularExpression forma(QStringLiteral(R"(Max\((\w+)\),0\)( \+ 1)? COD From)"));
        const QRegularExpressionMatch m = forma.match(c.sql);
        qint64 maior = 0;
        ServidorModelo::Tabelas agora = servidor.estado();
        for (const QVariantMap& l : agora[tabela].linhas)
            if (OndeInline(c.sql, l)) maior = std::max(maior, l.value(m.captured(1)).toLongLong());
        FakeAnswer r;
        r.columns = QStringList{"COD"};
        r.rows.push_back({maior + (m.captured(2).isEmpty() ? 0 : 1)});
        return r;
    });
}

// One code table's world: nothing pending, the table on the server model.
struct CenaTabela {
    explicit CenaTabela(const TabelaCodigo& t) : insert(QString("Insert Into %1(").arg(t.tabela))
    {
        Db::PendentesLimpar();
        TabelaServidor(a.db, servidor, t);
    }
    AmbienteCadGeral a;
    ServidorModelo servidor{a.db};
    const QString insert;
};

} // namespace

// An entry whose outcome stayed unknown, then another name typed and
// confirmed (in the same dialog, or one opened again): the earlier entry's
// outcome is told in its own words, the new name is inserted under a code
// proposed again, and the dialog hands back the new name and code, never the
// earlier row.
TEST(CadGeral, AnotherNameAfterAnUnknownEntryIsInsertedAndHandedBack)
{
    for (const TabelaCodigo& t : TabelasCodigo()) {
        for (const PerdaCaso& c : PerdaTabelaOutroDocumento()) {
            if (c.desfecho != PerdaDesfecho::Incerta) continue;   // settled at once: nothing left for the next name
            for (bool reaberto : {false, true}) {
                SCOPED_TRACE(std::string(t.chave) + " / " + PerdaCasoNome(c) + (reaberto ? " / reopened" : " / same dialog"));
                CenaTabela cena(t);
                AmbienteCadGeral& a = cena.a;
                FakeDatabase& db = a.db;
                const QString& insert = cena.insert;
                c.armar(db, db.on(insert), QString("/*conferencia*/ %1,").arg(t.codigo));
                CadGeral.CadGeralTabela = t.chave;
                CadGeral.CadGeralGrau = 2;
                auto f = std::make_unique<TFCadGeral>();
                f->show();
                f->Edit2->setText("Tintas");
                emit f->SBGravar->clicked();
                ASSERT_FALSE(CadGeral.CadGeralGravado);
                if (reaberto) {
                    f = std::make_unique<TFCadGeral>();
                    f->show();
                }
                a.operador.clear();
                f->Edit2->setText("Vernizes");
                emit f->SBGravar->clicked();
                const QString oQue = QString("o cadastro de ") + f->windowTitle().mid(12);
                EXPECT_EQ(db.committed(insert), c.gravadas());
                EXPECT_EQ(db.callsWith(insert).size(), c.escritas());
                if (c.conferenciaFalhaDeNovo) {
                    EXPECT_EQ(a.operador.last(), Db::MensagemAindaDesconhecido(oQue));
                    EXPECT_FALSE(CadGeral.CadGeralGravado);
                    continue;
                }
                ASSERT_FALSE(a.operador.texts().isEmpty());
                EXPECT_EQ(a.operador.texts().first(), Db::MensagemAnterior(oQue, "\"Tintas\"", c.commitou));
                EXPECT_TRUE(CadGeral.CadGeralGravado);
                EXPECT_EQ(CadGeral.CadGeralDescricao, "Vernizes");
                const int codigo = c.commitou ? 9 : 8;
                EXPECT_EQ(CadGeral.CadGeralCodigo, codigo);
                EXPECT_EQ(db.committed(t.linha(codigo, "Vernizes")), 1);
                if (QLatin1String(t.chave) == QLatin1String("CENTCUST")) EXPECT_EQ(CadGeral.CadGeralConta, QString("00%1").arg(codigo));
                EXPECT_FALSE(a.operador.texts().join('\n').contains("PRIMARY KEY"));
            }
        }
    }
}

// An entry whose answer was lost and whose check failed; the dialog opened
// again and the same name confirmed: the earlier entry, found only then, is
// told and nothing goes. Closed, the dialog hands that entry back (its code,
// name and account) as its result; confirmed again, it is another entry under
// the code proposed at this opening, never refused as one taken elsewhere.
TEST(CadGeral, TheSameEntryFoundAtANewOpeningIsHandedBackOrAnotherIsConfirmed)
{
    for (const TabelaCodigo& t : TabelasCodigo()) {
        for (bool deNovo : {false, true}) {
            SCOPED_TRACE(std::string(t.chave) + (deNovo ? " / confirmed again" : " / closed"));
            CenaTabela cena(t);
            AmbienteCadGeral& a = cena.a;
            FakeDatabase& db = a.db;
            const QString& insert = cena.insert;
            db.on(insert).lost().once();
            db.on(kChecagemToken).dropped().once();
            CadGeral.CadGeralTabela = t.chave;
            CadGeral.CadGeralGrau = 2;
            const auto abrir = [] {
                auto f = std::make_unique<TFCadGeral>();
                f->show();
                f->Edit2->setText("Tintas");
                emit f->SBGravar->clicked();
                return f;
            };
            auto f = abrir();
            ASSERT_FALSE(CadGeral.CadGeralGravado);
            ASSERT_TRUE(f->isVisible());
            f.reset();
            a.operador.clear();
            f = abrir();
            const QString oQue = QString("o cadastro de ") + f->windowTitle().mid(12);
            EXPECT_EQ(a.operador.texts(), QStringList{Db::MensagemAnteriorIgual(oQue, "\"Tintas\"")});
            EXPECT_EQ(db.callsWith(insert).size(), 1u);
            EXPECT_TRUE(f->isVisible());
            EXPECT_FALSE(CadGeral.CadGeralGravado);

            a.operador.clear();
            emit(deNovo ? f->SBGravar : f->SBCancelar)->clicked();
            EXPECT_TRUE(a.operador.texts().isEmpty()) << a.operador.texts().join('\n').toStdString();
            EXPECT_FALSE(f->isVisible());
            EXPECT_EQ(f->result(), QDialog::Accepted);
            const int codigo = deNovo ? 9 : 8;
            EXPECT_TRUE(CadGeral.CadGeralGravado);
            EXPECT_EQ(CadGeral.CadGeralCodigo, codigo);
            EXPECT_EQ(CadGeral.CadGeralDescricao, "Tintas");
            if (QLatin1String(t.chave) == QLatin1String("CENTCUST")) EXPECT_EQ(CadGeral.CadGeralConta, QString("00%1").arg(codigo));
            EXPECT_EQ(db.committed(insert), deNovo ? 2 : 1);
            EXPECT_EQ(db.committed(t.linha(codigo, "Tintas")), 1);
        }
    }
}

// An entry whose outcome stayed unknown when the program stopped, and whose
// token an administrator then removed with the whole token table: nothing
// can tell any more whether it was written. The start (or, when the start
// could not ask, the next Confirm) says so once and sends the operator to the
// server, never "not written" nor "the server did not answer"; the entry no
// longer holds the table, and the next Confirm inserts and hands back its row.
TEST(CadGeral, AnEntryWhoseTokenTheServerLostIsToldOnceAndTheNextConfirmGoes)
{
    for (const bool gravou : {true, false}) {
        for (const bool naPartida : {true, false}) {
            SCOPED_TRACE(std::string(gravou ? "written" : "not written") + (naPartida ? " / told at the start" : " / told at Confirm"));
            QTemporaryDir pasta;
            Db::DiarioAbrir(pasta.filePath("Pendencias.json"));
            {
                CenaTabela cena(TabelasCodigo().front());
                FakeDatabase& db = cena.a.db;
                ScriptedResponder& operador = cena.a.operador;
                if (gravou) db.on(cena.insert).lost().once();
                else db.on(cena.insert).dropped(QStringLiteral("HYT00")).once();
                db.on(kChecagemToken).dropped().once();
                CadGeral.CadGeralTabela = "GRUP";
                const auto confirmar = [] {
                    auto f = std::make_unique<TFCadGeral>();
                    f->show();
                    QTest::keyClicks(f->Edit2, "Tintas");
                    QTest::mouseClick(f->SBGravar, Qt::LeftButton);
                    return f;
                };
                ASSERT_FALSE(confirmar()->result() == QDialog::Accepted);
                ASSERT_FALSE(CadGeral.CadGeralGravado);
                ASSERT_EQ(db.committed(cena.insert), gravou ? 1 : 0);
                // Stopped; the token table emptied; started again.
                db.tokensExpurgar();
                operador.clear();
                Db::DiarioRecarregar();
                if (!naPartida) db.on(kChecagemToken).dropped().once();
                Db::DiarioAcertar();
                const QString confira = QString::fromUtf8("confira no servidor antes de repetir");
                EXPECT_EQ(operador.texts().join('\n').count(confira), naPartida ? 1 : 0) << operador.texts().join('\n').toStdString();

                const auto f = confirmar();
                const QString dito = operador.texts().join('\n');
                EXPECT_EQ(dito.count(confira), 1) << dito.toStdString();
                EXPECT_TRUE(dito.contains(QString::fromUtf8("\"Tintas\", ficou desconhecido"))) << dito.toStdString();
                EXPECT_FALSE(dito.contains(QString::fromUtf8("não foi gravado"))) << dito.toStdString();
                EXPECT_FALSE(dito.contains(QString::fromUtf8("não respondeu"))) << dito.toStdString();
                EXPECT_EQ(db.committed(cena.insert), gravou ? 2 : 1);
                EXPECT_EQ(f->result(), QDialog::Accepted);
                EXPECT_TRUE(CadGeral.CadGeralGravado);
                EXPECT_EQ(CadGeral.CadGeralCodigo, gravou ? 9 : 8);
                EXPECT_EQ(CadGeral.CadGeralDescricao, "Tintas");
            }
            Db::PendentesLimpar();
            Db::DiarioFechar();
        }
    }
}

// Bank 341 whose outcome stayed unknown is its own record: bank 237 confirmed
// next is inserted and handed back; 341 is settled when it is registered again
// (a new opening: found there only then, it is told, nothing is sent, and it
// is handed back).
TEST(CadGeral, ABankIsItsOwnRecordAnotherBankAfterAnUnknownOneIsInserted)
{
    Db::PendentesLimpar();
    AmbienteCadGeral a;
    FakeDatabase& db = a.db;
    BancoConferenciaResponder(db);
    db.on("Insert Into BANCO").lost().once();
    db.on(kChecagemToken).dropped().once();   // bank 341's outcome check
    const auto registrar = [&](int banco, const char* nome) {
        CadGeralReiniciar();
        CadGeral.CadGeralTabela = "BANC";
        CadGeral.CadGeralCodigo = banco;
        TFCadGeral f;
        f.show();
        f.Edit2->setText(nome);
        emit f.SBGravar->clicked();
        return f.isVisible() ? -1 : f.result();
    };
    registrar(341, "Itau");
    EXPECT_FALSE(CadGeral.CadGeralGravado);
    a.operador.clear();
    registrar(237, "Bradesco");
    EXPECT_TRUE(a.operador.texts().isEmpty()) << a.operador.texts().join('\n').toStdString();
    EXPECT_TRUE(CadGeral.CadGeralGravado);
    EXPECT_EQ(CadGeral.CadGeralCodigo, 237);
    EXPECT_EQ(CadGeral.CadGeralDescricao, "Bradesco");
    EXPECT_EQ(db.committed("Insert Into BANCO(BANCO,BANCNOME)Values(237,'Bradesco')"), 1);

    // 341 again, as typed before: the earlier entry is found, nothing is sent.
    // A bank is its number, so that entry is this one: told as written and
    // handed back, the dialog closed.
    a.operador.clear();
    EXPECT_EQ(registrar(341, "Itau"), QDialog::Accepted);
    EXPECT_EQ(a.operador.texts(), QStringList{Db::MensagemAnterior("o cadastro de Banco", "banco 341, Itau", true)});
    EXPECT_TRUE(CadGeral.CadGeralGravado);
    EXPECT_EQ(CadGeral.CadGeralCodigo, 341);
    EXPECT_EQ(CadGeral.CadGeralDescricao, "Itau");
    EXPECT_EQ(db.callsWith("Values(341,").size(), 1u);
}

// A registry whose levels or code proposal could not be read writes nothing:
// Confirmar stays off (no code 0 inserted), nothing of an earlier opening is
// handed back, and the cost-centre picker chooses no account.
TEST(CadGeral, ARefusedSetUpReadKeepsConfirmarOffAndHandsNothingBack)
{
    struct Caso {
        const char* nome;
        const char* chave;
        const char* leitura;
    };
    const Caso casos[] = {
        {"levels refused", "GRUP", "FROM PARAMPROG"},
        {"code proposal refused", "GRUP", "+ 1 COD From GRUPO"},
        {"cost centre's proposal refused", "CENTCUST", "+ 1 COD From CENTRO_CUSTO"},
        {"bank's levels refused", "BANC", "FROM PARAMPROG"},
    };
    for (const Caso& k : casos) {
        for (bool cortada : {false, true}) {
            SCOPED_TRACE(std::string(k.nome) + (cortada ? " / rows cut short" : " / refused"));
            AmbienteCadGeral a;
            a.db.on(" COD From ").row({"COD"}, {8});
            if (cortada) a.db.on(k.leitura).row({"COD"}, {8}).cutAfter(0);
            else a.db.on(k.leitura).error("Timeout expired");
            // What an earlier opening left.
            CadGeral.CadGeralTabela = k.chave;
            CadGeral.CadGeralCodigo = 55;
            CadGeral.CadGeralGravado = true;
            CadGeral.CadGeralConta = "00055";
            CadGeral.CadGeralDescricao = "Antigo";
            CadGeral.CadGeralGrau = 2;
            TFCadGeral f;
            f.show();
            EXPECT_EQ(a.operador.messages().size(), 1u);
            EXPECT_TRUE(a.operador.last().contains(cortada ? "" : "Timeout expired")) << a.operador.last().toStdString();
            EXPECT_FALSE(f.SBGravar->isEnabled());
            EXPECT_FALSE(CadGeral.CadGeralGravado);
            EXPECT_TRUE(CadGeral.CadGeralConta.isEmpty());
            EXPECT_TRUE(CadGeral.CadGeralDescricao.isEmpty());
            if (QLatin1String(k.chave) != QLatin1String("BANC")) EXPECT_EQ(CadGeral.CadGeralCodigo, 0);
            f.Edit2->setText("Tintas");
            emit f.Edit2->returnPressed();
            f.SBGravarClick();
            EXPECT_TRUE(a.db.callsWith("Insert").empty());
            EXPECT_FALSE(CadGeral.CadGeralGravado);
            EXPECT_NE(f.result(), int(QDialog::Accepted));
        }
    }

    // The picker's new account, its registry's proposal refused: no account chosen.
    AmbienteCadGeral a;
    a.db.on("+ 1 COD From CENTRO_CUSTO").error("Timeout expired");
    PesqCentCusto.PesqCentCustoGraus = 2;
    CadGeral.CadGeralGravado = true;   // an earlier opening's
    CadGeral.CadGeralConta = "00055";
    a.operador.onModal("TFCadGeral", [](QDialog& d) {
        auto& g = static_cast<TFCadGeral&>(d);
        g.show();
        g.Edit2->setText("Frota");
        g.SBGravar->click();
        g.reject();
        return g.result();
    });
    TFPesqCentCusto f;
    f.FormShow();
    f.SBIncluirClick();
    EXPECT_FALSE(PesqCentCusto.PesqCentCustoSelecionou);
    EXPECT_TRUE(PesqCentCusto.PesqCentCustoConta.isEmpty());
    EXPECT_TRUE(a.db.callsWith("Insert").empty());
}

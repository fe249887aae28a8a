// The customer search as the operator uses it, on the fake database.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "customers/UCadClie.h"
#include "customers/UPastClie.h"
#include "customers/UPesqClie.h"
#include "finance/UBaixaSelect.h"
#include "platform/widgets/Grade.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QStringList Colunas = {"CLIECODIGO", "CLIENOME", "CLIEENDERECO", "CLIEFANTASIA", "CLIECIDADE", "CLIECPF",
                             "CLIECNPJ",   "CLIECEP",  "CLIEUF",       "FONE",         "CLIEBAIRRO", "COMPEND"};

QVariantList cliente(int codigo, const QString& nome, const QString& cpf = "123.456.789-09", const QString& cnpj = "")
{
    return {codigo, nome, "RUA A", "", "CIDADE", cpf, cnpj, "01001-000", "SP", "(11) 9999 ", "CENTRO", ""};
}

void esperar(int ms)
{
    QEventLoop l;
    QTimer::singleShot(ms, &l, &QEventLoop::quit);
    l.exec();
}

class PesqClieTela : public ::testing::Test {
protected:
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;

    void SetUp() override
    {
        DM1 = &dm;
        SessaoReiniciar();
        PesqClieReiniciar();
        PastClieReiniciar();
        BaixaSelectReiniciar();
        CadClieReiniciar();
        Sessao.EmpresaCodigo = 3;
        Sessao.UsuarioCodigo = 7;
        direitos("S");
        configuracao("N", "N", "");
        db.proc("SP_PESQUISAS_CADASTROS").rows(Colunas, {cliente(10, "ANA SILVA"), cliente(11, "JOSE SILVA", "", "12.345.678/0001-90"),
                                                         cliente(12, "MARIA SILVA")});
    }
    void TearDown() override { DM1 = nullptr; }

    void direitos(const char* s)
    {
        db.on("From ACESSO").row({"APLICATE", "INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT", "USUACESSA"}, {s, s, s, s, s, s});
    }
    void configuracao(const char* fulltext, const char* baixa, const char* pesqt, const char* tipcli = "")
    {
        db.on("CODIGO=114").row({"FULLTEXT", "BAIXA", "PCLIENT", "TIPCLI", "PESQT"},
                                {fulltext, baixa, *tipcli ? "S" : "N", tipcli, pesqt});
    }
    // Shows the search and waits out its first second.
    void abrir(TFPesqClie& f)
    {
        f.show();
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        f.TimerProntoTimer();
    }
    void pesquisarNome(TFPesqClie& f, const QString& nome)
    {
        QTest::keyClicks(f.EditNome, nome);
        QTest::keyClick(f.EditNome, Qt::Key_Return);
    }
    QString sqlEnviado(int n = -1)
    {
        const auto c = db.callsTo("SP_PESQUISAS_CADASTROS");
        return c.empty() ? QString() : c.at(n < 0 ? c.size() - 1 : size_t(n)).input("SQL").toString();
    }
};

} // namespace

TEST_F(PesqClieTela, NameSearchSendsTheStatementAndStoresTheSearchType)
{
    TFPesqClie f;
    abrir(f);
    EXPECT_EQ(f.windowTitle(), "Pesquisa de Pessoas");
    EXPECT_TRUE(f.rbAtivo->isChecked());
    EXPECT_TRUE(f.rbContenha->isChecked());
    EXPECT_TRUE(f.SBTransp->isHidden());
    EXPECT_TRUE(f.SBBaixa->isHidden());
    EXPECT_EQ(f.ADOSPPesquisaLista->rowCount(), 0);   // nothing is searched at show
    EXPECT_TRUE(db.callsTo("SP_PESQUISAS_CADASTROS").empty());

    pesquisarNome(f, "silva");
    EXPECT_EQ(sqlEnviado(),
              "Select CLIECODIGO,CLIENOME,CLIEENDERECO,CLIEFANTASIA,CLIECIDADE,CLIECPF,CLIECNPJ,CLIECEP,CLIEUF,(SELECT "
              "STRING_AGG(RTRIM(FONE)+' '+RTRIM(ISNULL(OBS,'')), '') FROM CLIENTE_FONE F WHERE F.CLIECODIGO=C.CLIECODIGO) "
              "FONE,CLIEBAIRRO,COMPEND From CLIENTE C Where  CLIESITUACAO NOT IN('E','P') and (CLIENOME like '%silva%' OR "
              "CLIEFANTASIA like '%silva%') Order by CLIECODIGO");
    EXPECT_EQ(db.callsTo("SP_PESQUISAS_CADASTROS").at(0).connection, "ADOCListagem");
    EXPECT_FALSE(db.callsWith("UPDATE USUARIO SET PESQT='C' WHERE USUCOD=7").empty());
    EXPECT_EQ(f.ADOSPPesquisaLista->rowCount(), 3);
    EXPECT_EQ(f.cxGrid1->rodapeTexto(0), "3");
    EXPECT_TRUE(f.cxGrid1->tabela()->hasFocus());   // Enter in a field moves to the list

    // A situation clicked searches again; Alt+O stores "Iniciado" at the next search.
    QTest::keyClick(f.EditNome, Qt::Key_O, Qt::AltModifier);
    QTest::mouseClick(f.rbInativados, Qt::LeftButton);
    EXPECT_TRUE(sqlEnviado().contains("Where  CLIESITUACAO IN('E','P') and (CLIENOME like '%silva%'"));
    EXPECT_FALSE(db.callsWith("UPDATE USUARIO SET PESQT='I' WHERE USUCOD=7").empty());
}

TEST_F(PesqClieTela, DocumentDigitsAndTheStoredSearchType)
{
    configuracao("N", "N", "I", " and CLIETIPO=2");
    TFPesqClie f;
    abrir(f);
    EXPECT_TRUE(f.rbIniciado->isChecked());
    QTest::keyClick(f.EditNome, Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(f.EditDocumento->hasFocus());
    QTest::keyClicks(f.EditDocumento, "123.456");
    QTest::keyClick(f.EditDocumento, Qt::Key_Return);
    EXPECT_TRUE(sqlEnviado().endsWith(" and (dbo.FN_SomenteNumeros(CLIECPF) like '123456%' OR "
                                      "dbo.FN_SomenteNumeros(CLIECNPJ) like '123456%') and CLIETIPO=2 Order by CLIECODIGO"));
    EXPECT_FALSE(db.callsWith("UPDATE USUARIO SET PESQT='I' WHERE USUCOD=7").empty());
}

TEST_F(PesqClieTela, NothingSearchesInTheFirstSecond)
{
    TFPesqClie f;
    f.show();
    pesquisarNome(f, "ana");
    QTest::mouseClick(f.SBPesq, Qt::LeftButton);
    EXPECT_TRUE(db.callsTo("SP_PESQUISAS_CADASTROS").empty());
    esperar(1100);
    QTest::mouseClick(f.SBPesq, Qt::LeftButton);
    EXPECT_EQ(db.callsTo("SP_PESQUISAS_CADASTROS").size(), 1u);
}

TEST_F(PesqClieTela, TransportHandsCodeAndNameBack)
{
    PesqClie.PesqClieSelecao = true;
    TFPesqClie f;
    abrir(f);
    EXPECT_FALSE(f.SBTransp->isHidden());
    QTest::keyClick(f.EditNome, Qt::Key_F8);   // an empty list hands nothing
    EXPECT_TRUE(f.isVisible());
    pesquisarNome(f, "silva");
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_PageDown);
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_F8);
    EXPECT_TRUE(PesqClie.PesqClieSelecionou);
    EXPECT_EQ(PesqClie.PesqClieCodigo, 11);
    EXPECT_EQ(PesqClie.PesqClieNome, "JOSE SILVA");
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_FALSE(PesqClie.PesqClieSelecao);   // cleared when the search closes
}

TEST_F(PesqClieTela, EnterOnTheListSettlesOrTransportsBySwitchAndOpener)
{
    configuracao("N", "S", "");
    db.on("SELECT 'S' ELSE SELECT 'N'").rows({""}, {{"N"}});
    {
        TFPesqClie f;
        abrir(f);
        EXPECT_FALSE(f.SBBaixa->isHidden());
        pesquisarNome(f, "silva");
        QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_Return);   // the settlement starts instead
        EXPECT_EQ(operador.last(), "Este cliente não tem titulos a ser baixados!");
        EXPECT_FALSE(PesqClie.PesqClieSelecionou);
    }
    PesqClie.PesqClieSelecaoDireta = true;
    TFPesqClie f;
    abrir(f);
    pesquisarNome(f, "silva");
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_Return);
    EXPECT_TRUE(PesqClie.PesqClieSelecionou);
    EXPECT_EQ(PesqClie.PesqClieCodigo, 10);
}

TEST_F(PesqClieTela, InactivateRepositionsOnTheNeighbour)
{
    TFPesqClie f;
    abrir(f);
    pesquisarNome(f, "silva");
    db.proc("SP_PESQUISAS_CADASTROS").rows(Colunas, {cliente(10, "ANA SILVA"), cliente(11, "JOSE SILVA")});
    f.cxGrid1->linhaDefinir(2);
    operador.answer(false);
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_F3);
    EXPECT_TRUE(db.callsWith("CLIESITUACAO='E'").empty());
    operador.answer(true);
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_F3);
    EXPECT_EQ(operador.questions().back(), "Deseja mesmo Excluir este Registro?");
    EXPECT_FALSE(db.callsWith("Update CLIENTE Set CLIESITUACAO='E' Where CLIECODIGO=12").empty());
    const auto chamadas = db.callsTo("SP_PESQUISAS_CADASTROS");
    ASSERT_EQ(chamadas.size(), 2u);
    EXPECT_EQ(chamadas[1].input("SQL"), chamadas[0].input("SQL"));   // the same statement again
    EXPECT_EQ(f.ADOSPPesquisaLista->rowCount(), 2);
    EXPECT_EQ(f.cxGrid1->linhaAtual(), 1);   // the last row was inactivated: the new last one
    EXPECT_EQ(db.callsWith("SET PESQT").size(), 1u);   // the rerun stores nothing
}

TEST_F(PesqClieTela, RefusedRightsAndTheFormsItOpens)
{
    db.clearRules();
    db.on("From ACESSO").rows({"APLICATE", "INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT", "USUACESSA"});
    configuracao("N", "N", "");
    db.proc("SP_PESQUISAS_CADASTROS").rows(Colunas, {cliente(11, "JOSE SILVA", "111.111.111-11", "12.345.678/0001-90")});
    {
        TFPesqClie f;
        abrir(f);
        pesquisarNome(f, "jose");
        for (Qt::Key tecla : {Qt::Key_F1, Qt::Key_F2, Qt::Key_F6}) {
            operador.clear();
            QTest::keyClick(f.cxGrid1->tabela(), tecla);
            EXPECT_EQ(operador.last(), "Usuário sem permissão!") << tecla;
            EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro) << tecla;
        }
        QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_F3);
        EXPECT_EQ(operador.messages().back().icone, ui::Icone::Informacao);
        EXPECT_TRUE(operador.dialogs().empty());
    }
    direitos("S");
    operador.clear();
    TFPesqClie f;
    abrir(f);
    pesquisarNome(f, "jose");
    operador.onModal("TFCadClie", [](QDialog&) {
        EXPECT_FALSE(CadClie.CadClieInclusao);
        EXPECT_TRUE(CadClie.CadClieChamadaExterna);
        EXPECT_EQ(CadClie.CadClieCodigo, 11);
        return QDialog::Rejected;
    });
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_F2);
    operador.onModal("TFPastClie", [](QDialog&) {
        EXPECT_EQ(PastClie.PastClieCliente, "11");
        EXPECT_EQ(PastClie.PastClieNome, "JOSE SILVA");
        EXPECT_EQ(PastClie.PastClieDocumento, "12.345.678/0001-90");
        return QDialog::Rejected;
    });
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_F6);
    // F5 works while its button is hidden.
    db.on("SELECT 'S' ELSE SELECT 'N'").rows({""}, {{"S"}});
    operador.onModal("TFBaixaSelect", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Recebimento de titulos");
        EXPECT_EQ(BaixaSelect.BaixaCliente, "11");
        EXPECT_EQ(BaixaSelect.BaixaClienteNome, "JOSE SILVA");
        EXPECT_EQ(BaixaSelect.BaixaClienteDocumento, "12.345.678/0001-90");
        return QDialog::Rejected;
    });
    operador.answer(true);
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_F5);
    EXPECT_EQ(operador.questions().back(), "Deseja mesmo baixa titulos deste Cliente?");
    EXPECT_EQ(operador.dialogs(), (std::vector<QString>{"TFCadClie", "TFPastClie", "TFBaixaSelect"}));

    // A customer saved by the record closes a search that is not a picker.
    operador.onModal("TFCadClie", [](QDialog&) {
        EXPECT_TRUE(CadClie.CadClieInclusao);
        EXPECT_EQ(CadClie.CadClieTipoPessoa, "F");
        PesqClie.PesqClieSelecionou = true;
        PesqClie.PesqClieCodigo = 99;
        return QDialog::Accepted;
    });
    QTest::keyClick(f.EditNome, Qt::Key_F1);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(PesqClie.PesqClieCodigo, 99);
}

TEST_F(PesqClieTela, ServerErrorKeepsThePreviousRows)
{
    TFPesqClie f;
    abrir(f);
    pesquisarNome(f, "silva");
    db.proc("SP_PESQUISAS_CADASTROS").error("Timeout expired");
    QTest::mouseClick(f.SBPesq, Qt::LeftButton);
    EXPECT_TRUE(operador.last().contains("Timeout expired"));
    EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro);
    EXPECT_EQ(f.ADOSPPesquisaLista->rowCount(), 3);
    // An empty answer shows the empty text.
    db.proc("SP_PESQUISAS_CADASTROS").rows(Colunas);
    QTest::mouseClick(f.SBPesq, Qt::LeftButton);
    EXPECT_EQ(f.ADOSPPesquisaLista->rowCount(), 0);
    EXPECT_EQ(f.cxGrid1->textoVazio(), "nenhum cliente encontrado");
}

// The product form's writes after the document when the server's answer is
// lost after it committed, and when the link drops before: F10 again posts the
// initial stock and queues the labels once; the operator is told.
#include "CadProdTela.h"
#include "platform/db/Pendencia.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/SegundaExibicao.h"

#include <QApplication>
#include <QTimer>

namespace {

class CadProdRespostaPerdida : public CadProdTela {
protected:
    // The stock and the label queue as the committed writes left them.
    void servidor()
    {
        db.on("QESTOQ FROM PRODUTO_LOCAL WHERE PRODUTO=5501 AND DEPOSITO=").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = {"QESTOQ"};
            a.rows = {{3 * db.committed("SP_CONTAGEM_ESTOQUE")}};
            return a;
        });
        db.on("FROM ETIQUETA_CODB WHERE CODBARRA=").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = {"N"};
            a.rows = {{db.committed("Insert Into ETIQUETA_CODB")}};
            return a;
        });
    }
    bool contou(const char* trecho) const
    {
        for (const QString& t : operador.texts())
            if (t.contains(QString::fromUtf8(trecho))) return true;
        return false;
    }
};

} // namespace

TEST_F(CadProdRespostaPerdida, EstoqueInicialEEtiquetasUmaVezNoServidor)
{
    enum class Falha { Perdida, Caiu };
    struct Caso {
        const char* nome;
        std::function<FakeRule&(FakeDatabase&)> regra;
    };
    const std::vector<Caso> casos = {
        {"initial stock", [](FakeDatabase& d) -> FakeRule& { return d.proc("SP_CONTAGEM_ESTOQUE"); }},
        {"first label", [](FakeDatabase& d) -> FakeRule& { return d.on("Insert Into ETIQUETA_CODB"); }},
    };
    for (const Caso& c : casos)
        for (Falha x : {Falha::Perdida, Falha::Caiu}) {
            SCOPED_TRACE(std::string(c.nome) + (x == Falha::Perdida ? " (answer lost)" : " (link dropped)"));
            db.clearCalls();
            operador.clear();
            CadProdReiniciar();
            servidor();
            FakeRule& r = c.regra(db);
            if (c.nome == std::string("initial stock")) r.outputs({{"CHE", "S"}, {"MEN", ""}});
            (x == Falha::Perdida ? r.lost() : r.dropped()).once();
            TFCadProd f;
            CadProd.CadProdInclusao = true;
            abrir(f);
            preencher(f);
            QTest::keyClick(f.cxCurrencyEdit12, Qt::Key_F10);
            if (f.isVisible()) QTest::keyClick(f.cxCurrencyEdit12, Qt::Key_F10);   // the operator's next move
            EXPECT_EQ(db.committed("SP_CONTAGEM_ESTOQUE"), 1);
            EXPECT_EQ(db.committed("Insert Into ETIQUETA_CODB"), 3);
            EXPECT_TRUE(CadProd.CadProdGravado);
            EXPECT_FALSE(f.isVisible());
            EXPECT_FALSE(excluido(5501));
            EXPECT_EQ(contou("A resposta do servidor se perdeu"), x == Falha::Perdida) << operador.texts().join(" | ").toStdString();
            if (x == Falha::Caiu) EXPECT_TRUE(contou("não foi gravado")) << operador.texts().join(" | ").toStdString();
        }
}

// The set-up of an opening that narrows the window (switch 252) changes its
// flags while it is being shown: the window is shown again, and a restore
// after a minimise runs no set-up and keeps what was typed.
TEST_F(CadProdTela, AJanelaEstreitaMostradaDeNovoEUmaRestauracaoNaoRefazOPreparo)
{
    db.on("EMP=3 and CODIGO=252)").row({"ABILIT", "VALOR"}, {"S", ""});
    TFCadProd f;
    CadProd.CadProdInclusao = true;
    abrir(f);
    QTRY_VERIFY(f.isVisible());
    EXPECT_TRUE(f.windowFlags().testFlag(Qt::WindowMinMaxButtonsHint));
    EXPECT_EQ(db.callsTo("SP_PRODUTO_INCLUIR").size(), 1u);   // set up once
    preencher(f);
    for (const SegundaExibicao& c : SegundasExibicoes()) {
        SCOPED_TRACE(c.nome);
        SegundaExibicaoSemComandos(f, db, c);
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.cxTextEdit2->text(), "7891000");
    }
    EXPECT_TRUE(db.callsTo("SP_PRODUTO_INCLUIR").empty());
}

// The one way to open the form keeps its opener's state: an opening inside
// another hands its own results back and leaves the outer form's as they were.
TEST_F(CadProdTela, AAberturaGuardadaDevolveOsResultadosEMantemOsDeFora)
{
    CadProd.CadProdInclusao = false;
    CadProd.CadProdProduto = 101;
    int visto = -1;
    operador.onModal("TFCadProd", [&](QDialog&) {
        visto = CadProd.CadProdProduto;
        CadProd.CadProdGravado = true;
        CadProd.CadProdProduto = 5501;
        CadProd.CadProdCodBarra = "7891000";
        return QDialog::Accepted;
    });
    const CadProdResposta r = CadProdAbrir(nullptr, true, 0);
    EXPECT_EQ(visto, 0);
    EXPECT_TRUE(r.gravado);
    EXPECT_EQ(r.produto, 5501);
    EXPECT_EQ(r.codBarra, "7891000");
    EXPECT_FALSE(CadProd.CadProdInclusao);
    EXPECT_EQ(CadProd.CadProdProduto, 101);
    EXPECT_FALSE(CadProd.CadProdGravado);

    // The one product search of the run is not opened again inside itself.
    bool dentro = true;
    operador.onModal("TFPesqProd", [&](QDialog& d) {
        d.show();
        dentro = PesqProdExecutar();
        d.hide();
        return QDialog::Rejected;
    });
    PesqProdExecutar();
    EXPECT_FALSE(dentro);
    EXPECT_EQ(operador.last(), QString::fromUtf8("A pesquisa de produtos já está aberta: feche-a antes de pesquisar de novo."));
    PesqProdLiberar();
}

// F11 after the product document lost its answer: the server is read back
// first; a product it saved stays with its rows, one it cannot tell about
// yet stays too (the operator is told), and only a product read back as not
// saved loses its placeholder.
TEST_F(CadProdRespostaPerdida, F11DepoisDoDocumentoPerdidoNaoApagaOProdutoGravado)
{
    const QString leitura = "SELECT PRODUTO FROM PRODUTO WHERE PRODUTO=";
    for (const PerdaCaso& caso : PerdaTabela()) {
        if (caso.seguinte != PerdaSeguinte::MesmoDialogo) continue;   // the placeholder is this form's
        SCOPED_TRACE(PerdaCasoNome(caso));
        Db::PendentesLimpar();
        db.clearCalls();
        operador.clear();
        CadProdReiniciar();
        servidor();
        db.on(leitura).reply([this](const FakeCall& c) {
            FakeAnswer a;
            a.columns = {"PRODUTO"};
            if (db.committed("exec sp_produto_json") > 0 && c.binds.value(1).toString().startsWith("TINTA")) a.rows = {{5501}};
            return a;
        });
        caso.armar(db, db.on("exec sp_produto_json"), leitura);
        TFCadProd f;
        CadProd.CadProdInclusao = true;
        abrir(f);
        preencher(f);
        QTest::keyClick(f.cxCurrencyEdit12, Qt::Key_F10);
        EXPECT_EQ(f.isVisible(), caso.desfecho != PerdaDesfecho::Gravada) << operador.texts().join(" | ").toStdString();
        if (f.isVisible()) QTest::keyClick(f.cxCurrencyEdit12, Qt::Key_F11);
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(db.callsWith("exec sp_produto_json").size(), 1u);
        const bool salvo = caso.commitou || caso.conferenciaFalhaDeNovo;
        EXPECT_EQ(excluido(5501), !salvo) << operador.texts().join(" | ").toStdString();
        if (caso.conferenciaFalhaDeNovo)
            EXPECT_TRUE(contou("ainda não é conhecido")) << operador.texts().join(" | ").toStdString();
    }
}

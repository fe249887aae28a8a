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
    // A new product typed in and saved with F10.
    void novoGravar(TFCadProd& f)
    {
        CadProd.CadProdInclusao = true;
        abrir(f);
        preencher(f);
        QTest::keyClick(f.cxCurrencyEdit12, Qt::Key_F10);
    }
    // A case of a table starts on a fresh server and form state.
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
        {"labels", [](FakeDatabase& d) -> FakeRule& { return d.on("Insert Into ETIQUETA_CODB"); }},
    };
    for (const Caso& c : casos)
        for (Falha x : {Falha::Perdida, Falha::Caiu}) {
            SCOPED_TRACE(std::string(c.nome) + (x == Falha::Perdida ? " (answer lost)" : " (link dropped)"));
            db.clearCalls();
            operador.clear();
            CadProdReiniciar();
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
            EXPECT_EQ(db.committed("Insert Into ETIQUETA_CODB"), 1);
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
    ASSERT_TRUE(QTest::qWaitFor([&f] { return f.isVisible(); }));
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
    // The product's row, every column the document sets: read before the
    // document (found otherwise) and after a lost answer.
    const QString leitura = "/*conferencia*/ ATLICAC,";
    for (const PerdaCaso& caso : PerdaTabela()) {
        if (caso.seguinte != PerdaSeguinte::MesmoDialogo) continue;   // the placeholder is this form's
        SCOPED_TRACE(PerdaCasoNome(caso));
        Db::PendentesLimpar();
        db.clearCalls();
        operador.clear();
        CadProdReiniciar();
        produtoNoServidor();
        caso.armar(db, db.on("exec sp_produto_json"), leitura, 1);
        TFCadProd f;
        novoGravar(f);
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

// An existing product whose price is changed from 10 to 20: after a lost
// answer the row is read for every column the document sets, so the row as it
// stood (same name and barcode, price 10) is not taken for the change; the
// form stays open until the server holds 20. Another price typed after an
// unknown outcome is sent, and the earlier one told in its own words; a
// read-back whose rows stop arriving leaves the outcome unknown.
TEST_F(CadProdRespostaPerdida, UmPrecoMudadoSoContaComoGravadoQuandoALinhaOTem)
{
    // The product's row, every column the document sets: read before the
    // document (found otherwise) and after a lost answer.
    const QString leitura = "/*conferencia*/ ATLICAC,";
    placeholder({{"PRODCODBARRA", "7891000"}, {"PRODNOME", "TINTA ACRILICA"}, {"PRODUNDVEND", "UN"}, {"UNIVEN", "UN"},
                 {"PRODUNDCOMP", "UN"}, {"UNICOM", "UN"}, {"GRUPO", 4}, {"GRUPNOME", "TINTAS"}, {"SUBGRUPO", 2},
                 {"SUBGNOME", "LATEX"}, {"FABRICANTE", 9}, {"FABRNOME", "SUVINIL"}, {"PRODPRECVEND", "10.00"}});
    auto precoDigitar = [](TFCadProd& f, const char* preco) {
        f.cxCurrencyEdit32->setFocus();
        f.cxCurrencyEdit32->selectAll();
        QTest::keyClicks(f.cxCurrencyEdit32, preco);
    };
    auto precoNoServidor = [this] {
        const auto docs = db.callsWith("exec sp_produto_json");
        for (auto d = docs.rbegin(); d != docs.rend(); ++d)
            if (db.committed(d->sql) > 0)
                return QRegularExpression("\"prodprecvend\": (\\d+)").match(d->sql).captured(1).toInt();
        return 0;
    };
    std::vector<PerdaCaso> casos;
    for (const PerdaCaso& c : PerdaTabela())
        if (c.seguinte == PerdaSeguinte::MesmoDialogo) casos.push_back(c);
    for (const PerdaCaso& c : PerdaTabelaOutroDocumento()) casos.push_back(c);
    for (const PerdaCaso& c : PerdaTabelaCortada()) casos.push_back(c);
    for (const PerdaCaso& caso : casos) {
        SCOPED_TRACE(PerdaCasoNome(caso));
        Db::PendentesLimpar();
        db.clearCalls();
        operador.clear();
        CadProdReiniciar();
        produtoNoServidor();
        // The product as the server holds it: saved once as loaded, price 10.
        {
            CadProd.CadProdProduto = 5501;
            TFCadProd f;
            abrir(f);
            QTest::keyClick(f.cxTextEdit5, Qt::Key_F10);
            ASSERT_FALSE(f.isVisible()) << operador.texts().join(" | ").toStdString();
        }
        ASSERT_EQ(precoNoServidor(), 10);
        operador.clear();
        CadProdReiniciar();
        CadProd.CadProdProduto = 5501;
        TFCadProd f;
        abrir(f);
        precoDigitar(f, "20,00");
        caso.armar(db, db.on("exec sp_produto_json"), leitura, 1);
        QTest::keyClick(f.cxTextEdit5, Qt::Key_F10);
        const QString dito = operador.texts().join(" | ");
        EXPECT_EQ(f.isVisible(), caso.desfecho != PerdaDesfecho::Gravada) << dito.toStdString();
        EXPECT_EQ(CadProd.CadProdGravado, caso.desfecho == PerdaDesfecho::Gravada);
        if (caso.desfecho == PerdaDesfecho::NaoGravada) EXPECT_TRUE(dito.contains(QString::fromUtf8("não foi gravado"))) << dito.toStdString();
        if (!f.isVisible()) {
            EXPECT_EQ(precoNoServidor(), 20);
            continue;
        }
        const bool outro = caso.seguinte == PerdaSeguinte::OutroDocumento;
        if (outro) precoDigitar(f, "30,00");
        operador.clear();
        QTest::keyClick(f.cxTextEdit5, Qt::Key_F10);
        const QString depois = operador.texts().join(" | ");
        EXPECT_EQ(f.isVisible(), caso.conferenciaFalhaDeNovo) << depois.toStdString();
        if (caso.conferenciaFalhaDeNovo) {
            EXPECT_TRUE(depois.contains(QString::fromUtf8("ainda não é conhecido"))) << depois.toStdString();
            EXPECT_EQ(precoNoServidor(), caso.commitou ? 20 : 10);
            continue;
        }
        EXPECT_EQ(precoNoServidor(), outro ? 30 : 20);
        EXPECT_EQ(db.callsWith("exec sp_produto_json").size(), 1u + caso.escritas());
        if (outro && caso.conferenciaFalha)
            EXPECT_TRUE(depois.contains(QString::fromUtf8(caso.commitou ? "O produto anterior, código de barras 7891000, foi gravado"
                                                                        : "O produto anterior, código de barras 7891000, não foi gravado")))
                << depois.toStdString();
    }
}

// The labels' queue whose answer was lost and whose read-back failed: the
// outcome is kept with the product, F10 again reads it back before anything
// is sent, and the labels are on the server once (none while it cannot tell).
TEST_F(CadProdRespostaPerdida, AsEtiquetasDeResultadoDesconhecidoSaoConferidasAntesDoProximoF10)
{
    for (const PerdaCaso& caso : CadProdPerdas()) {
        if (!caso.conferenciaFalha) continue;   // the answered read-backs are the test above
        SCOPED_TRACE(caso.nome);
        Db::PendentesLimpar();
        db.clearCalls();
        operador.clear();
        CadProdReiniciar();
        caso.armar(db, db.on("Insert Into ETIQUETA_CODB"), "SELECT COUNT(*) N FROM ETIQUETA_CODB");
        TFCadProd f;
        novoGravar(f);
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(contou("não foi possível saber")) << operador.texts().join(" | ").toStdString();
        QTest::keyClick(f.cxCurrencyEdit12, Qt::Key_F10);
        EXPECT_EQ(f.isVisible(), caso.conferenciaFalhaDeNovo) << operador.texts().join(" | ").toStdString();
        EXPECT_EQ(db.committed("SP_CONTAGEM_ESTOQUE"), 1);
        EXPECT_EQ(db.committed("Insert Into ETIQUETA_CODB"), caso.gravadas());
        EXPECT_EQ(db.callsWith("Insert Into ETIQUETA_CODB").size(), caso.escritas());
        if (caso.conferenciaFalhaDeNovo) {
            EXPECT_TRUE(contou("ainda não é conhecido")) << operador.texts().join(" | ").toStdString();
            QTest::keyClick(f.cxCurrencyEdit12, Qt::Key_F11);
        }
        EXPECT_FALSE(excluido(5501));
        db.clearRules();
        SetUp();
    }
}

// A row that does not hold what was sent (the server kept the name its own
// way) no longer decides the outcome, the write's token does: committed with
// its answer lost, the save is told written and finishes with one send;
// dropped before its commit, the operator is told nothing was written, the
// form stays, and F10 sends the document again. Nothing removes the product.
TEST_F(CadProdRespostaPerdida, UmaLinhaQueNaoEOEnviadoNaoDecideOTokenSim)
{
    for (const bool commitou : {true, false}) {
        SCOPED_TRACE(commitou ? "committed, answer lost" : "dropped before its commit");
        recomecar();
        produtoNoServidor([](QVariantMap& linha) { linha["PRODNOME"] = linha.value("PRODNOME").toString().toLower(); });
        FakeRule& escrita = db.on("exec sp_produto_json");
        (commitou ? escrita.lost() : escrita.dropped(QStringLiteral("HYT00"))).once();
        TFCadProd f;
        novoGravar(f);
        EXPECT_TRUE(contou(commitou ? "mostra que o produto foi gravado" : "não foi gravado")) << operador.texts().join(" | ").toStdString();
        EXPECT_EQ(f.isVisible(), !commitou) << operador.texts().join(" | ").toStdString();
        if (!commitou) QTest::keyClick(f.cxCurrencyEdit12, Qt::Key_F10);
        EXPECT_FALSE(f.isVisible()) << operador.texts().join(" | ").toStdString();
        EXPECT_TRUE(CadProd.CadProdGravado);
        EXPECT_FALSE(excluido(5501));
        EXPECT_EQ(db.callsWith("exec sp_produto_json").size(), commitou ? 1u : 2u);
        EXPECT_EQ(db.committed("exec sp_produto_json"), 1);
    }
}

// The labels whose answer F10 lost while another workstation may queue labels
// of the same values: the outcome is this queue's own (its token), never
// counted from the labels of these values. Committed, it is told and finished
// once; dropped, it is told not written and F10 sends it again.
TEST_F(CadProdRespostaPerdida, EtiquetasDeOutraEstacaoAntesDaConferenciaNaoDecidemODesfecho)
{
    for (const bool commitou : {true, false}) {
        SCOPED_TRACE(commitou ? "committed, answer lost" : "dropped before its commit");
        recomecar();
        FakeRule& escrita = db.on("Insert Into ETIQUETA_CODB");
        (commitou ? escrita.lost() : escrita.dropped(QStringLiteral("HYT00"))).once();
        TFCadProd f;
        novoGravar(f);
        EXPECT_FALSE(db.callsWith(kChecagemToken).empty());
        EXPECT_TRUE(contou(commitou ? "A resposta do servidor se perdeu" : "não foi gravado")) << operador.texts().join(" | ").toStdString();
        if (!commitou) QTest::keyClick(f.cxCurrencyEdit12, Qt::Key_F10);
        EXPECT_FALSE(f.isVisible()) << operador.texts().join(" | ").toStdString();
        EXPECT_EQ(db.committed("Insert Into ETIQUETA_CODB"), 1);
        EXPECT_EQ(db.callsWith("Insert Into ETIQUETA_CODB").size(), commitou ? 1u : 2u);
        EXPECT_EQ(db.committed("SP_CONTAGEM_ESTOQUE"), 1);
        EXPECT_TRUE(db.callsWith("FROM ETIQUETA_CODB WHERE").empty()) << "no count of the labels decides";
    }
}

// The initial stock the procedure refused (@CHE 'N') whose answer was lost
// after its commit: the token's row keeps the verdict and its words, so the
// operator is told the refusal, the form stays and queues no labels. Taken
// (@CHE 'S'), the save finishes with its labels queued once.
TEST_F(CadProdRespostaPerdida, OVeredictoDoEstoqueInicialComARespostaPerdidaVemDoToken)
{
    for (const char* che : {"N", "S"}) {
        SCOPED_TRACE(std::string("@CHE ") + che);
        recomecar();
        db.proc("SP_CONTAGEM_ESTOQUE").outputs({{"CHE", che}, {"MEN", QString::fromUtf8("Depósito bloqueado")}}).lost().once();
        TFCadProd f;
        novoGravar(f);
        const bool recusado = che == std::string("N");
        const QString dito = operador.texts().join(" | ");
        EXPECT_EQ(db.callsWith(kChecagemToken).size(), 1u);
        // Refused: the words its token kept, never told written first.
        EXPECT_EQ(contou("recusou o estoque inicial: Depósito bloqueado"), recusado) << dito.toStdString();
        EXPECT_EQ(contou("foi gravado"), !recusado) << dito.toStdString();
        EXPECT_EQ(f.isVisible(), recusado) << dito.toStdString();
        EXPECT_EQ(CadProd.CadProdGravado, !recusado);
        EXPECT_EQ(db.committed("Insert Into ETIQUETA_CODB"), recusado ? 0 : 1);
        EXPECT_EQ(db.callsTo("SP_CONTAGEM_ESTOQUE").size(), 1u);
        if (recusado) f.reject();
    }
}

// The initial stock or the labels whose answer F10 lost and could not read
// back: the close settles them, or says they are still unknown and the next
// opening of the product settles them; the labels a posted stock still owes
// are offered, and nothing reaches the server twice.
TEST_F(CadProdRespostaPerdida, EstoqueEEtiquetasIncertosAcertadosNoFechamentoOuNaAberturaSeguinte)
{
    struct Caso {
        bool estoque;             // the stock's answer lost (else the labels')
        bool commitou;            // the lost write reached the server
        bool naAbertura;          // the close could not read it back either
    };
    std::vector<Caso> casos;
    for (bool estoque : {true, false})
        for (bool commitou : {true, false})
            for (bool naAbertura : {false, true}) casos.push_back({estoque, commitou, naAbertura});
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.estoque ? "stock" : "labels") + (c.commitou ? ", committed" : ", dropped") +
                     (c.naAbertura ? ", settled by the next opening" : ", settled by the close"));
        recomecar();
        FakeRule& escrita = c.estoque ? db.proc("SP_CONTAGEM_ESTOQUE").outputs({{"CHE", "S"}, {"MEN", ""}}) : db.on("Insert Into ETIQUETA_CODB");
        (c.commitou ? escrita.lost() : escrita.dropped()).once();
        FakeRule& leitura = db.on(kChecagemToken).dropped();
        if (c.naAbertura) leitura.then().dropped();
        leitura.once();
        const bool devidas = c.estoque ? c.commitou : !c.commitou;
        {
            TFCadProd f;
            CadProd.CadProdInclusao = true;
            abrir(f);
            preencher(f);
            QTest::keyClick(f.cxCurrencyEdit12, Qt::Key_F10);
            ASSERT_TRUE(f.isVisible());
            EXPECT_TRUE(contou("não foi possível saber")) << operador.texts().join(" | ").toStdString();
            EXPECT_FALSE(CadProd.CadProdGravado);
            operador.clear();
            operador.answerTo("etiqueta(s) do estoque inicial", true);
            QTest::keyClick(f.cxCurrencyEdit12, Qt::Key_F11);
            EXPECT_FALSE(f.isVisible());
        }
        EXPECT_FALSE(excluido(5501));
        if (c.naAbertura) {
            EXPECT_TRUE(contou("Será conferido na próxima abertura do produto 5501")) << operador.texts().join(" | ").toStdString();
            EXPECT_TRUE(operador.questions().empty());
            EXPECT_EQ(db.committed("DECLARE @N INT=3"), !c.estoque && c.commitou ? 1 : 0);
            operador.clear();
            operador.answerTo("etiqueta(s) do estoque inicial", true);
            // The product as its document left it.
            placeholder({{"PRODCODBARRA", "7891000"}, {"PRODNOME", QString::fromUtf8("TINTA D'ÁGUA \"PREMIUM\"")}, {"PRODPRECVEND", 2075.5}});
            CadProdReiniciar();
            CadProd.CadProdInclusao = false;
            CadProd.CadProdProduto = 5501;
            TFCadProd g;
            abrir(g);
            EXPECT_TRUE(g.isVisible());
            g.reject();
        }
        const QString dito = operador.texts().join(" | ");
        EXPECT_EQ(contou("não foi gravado"), !c.commitou) << dito.toStdString();
        EXPECT_TRUE(contou("foi gravado")) << dito.toStdString();
        EXPECT_FALSE(contou("ainda não é conhecido")) << dito.toStdString();
        EXPECT_EQ(operador.questions().size(), devidas ? 1u : 0u) << dito.toStdString();
        EXPECT_EQ(db.committed("SP_CONTAGEM_ESTOQUE"), c.estoque && !c.commitou ? 0 : 1);
        EXPECT_EQ(db.committed("DECLARE @N INT=3"), c.estoque && !c.commitou ? 0 : 1);
        for (const FakeCall& e : db.callsWith("DECLARE @N INT=3")) EXPECT_EQ(e.binds.value(1).toString(), "7891000");
    }
}

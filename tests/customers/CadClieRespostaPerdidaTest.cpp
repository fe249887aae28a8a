// The customer record's writes when the server's answer is lost after it
// committed, and when the link drops before: the operator's next move writes
// nothing twice, the record shows what the server holds, the operator is told.
#include "CadClieSupport.h"
#include "customers/UBoletoVerif.h"
#include "platform/widgets/Grade.h"
#include "tests/support/RespostaPerdida.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>

namespace {

const char* const kPerdida = "A resposta do servidor se perdeu";

class CadClieRespostaPerdida : public CadClieTela {
public:
    using CadClieBase::db;
    using CadClieBase::operador;

    std::unique_ptr<ServidorModelo> modelo;

    // The server's rows as its committed writes left them.
    void servidor()
    {
        db.on("SELECT @CLI CLI").row({"CLI"}, {10000001});
        db.proc("SP_FONE_MASK").outputs({{"FONE", "(11) 99999-0000"}});
        // CLIENTE and its side rows as the writes the server holds leave them:
        // every read-back and mark, the phone list and the phone batch's code.
        modelo = std::make_unique<ServidorModelo>(db);
        modelo->tabela("CLIENTE", {"CLIECODIGO"});
        ClienteNovoModelar(*modelo, 10000001);
        LateraisModelar(*modelo);
        EnderecoModelar(*modelo, db);
        const auto doCliente = [](const QVariantMap& l, const FakeCall& c) { return l["CLIECODIGO"] == c.binds.value(0); };
        modelo->linhas("SELECT CODFONE,FONE,FONTIP,OBS FROM CLIENTE_FONE WHERE", "CLIENTE_FONE", {"CODFONE", "FONE", "FONTIP", "OBS"},
                       doCliente);
        modelo->maximo("SELECT @COD CODIGO", "CLIENTE_FONE", "CODFONE", "CODIGO");
        db.proc("SP_CLIENTE_CADASTRO").outputs({{"CLIECODIGO", 10000001}, {"RES", ""}, {"CODRET", 0}});
        db.proc("SP_CLIENTE_CADASTRO_1").outputs({{"CLIECODIGO", 10000001}, {"RES", ""}, {"CODRET", 0}});
    }
    void fone(TFCadClie& f)
    {
        f.CBTipoFone->setEditText("Celular");
        QTest::keyClicks(f.EditFone, "11999990000");
        QTest::keyClick(f.EditFone, Qt::Key_Return);
    }
    // Enter again on what the field holds now.
    void deNovo(TFCadClie& f) { QTest::keyClick(f.EditFone, Qt::Key_Return); }
    bool contou(const char* trecho) const
    {
        for (const QString& t : operador.texts())
            if (t.contains(QString::fromUtf8(trecho))) return true;
        return false;
    }
};

} // namespace

TEST_F(CadClieRespostaPerdida, CadaEscritaDoClienteNovoFicaUmaVezNoServidor)
{
    enum class Falha { Perdida, Caiu };
    struct Caso {
        const char* nome;
        std::function<void(FakeDatabase&, Falha)> falhar;
        std::function<void(CadClieRespostaPerdida&, TFCadClie&)> operar;   // the write, then the operator's next move
        std::function<void(CadClieRespostaPerdida&, TFCadClie&, Falha)> conferir;
    };
    auto falha = [](FakeRule& r, Falha x) { (x == Falha::Perdida ? r.lost() : r.dropped()).once(); };
    const std::vector<Caso> casos = {
        {"the provisional row of a first phone",
         [&](FakeDatabase& d, Falha x) { falha(d.on("INSERT INTO CLIENTE(").row({"CLI"}, {10000001}), x); },
         [](CadClieRespostaPerdida& t, TFCadClie& f) {
             t.fone(f);
             t.deNovo(f);   // Enter again: whatever the first one left
         },
         [](CadClieRespostaPerdida& t, TFCadClie& f, Falha) {
             EXPECT_EQ(t.db.committed("INSERT INTO CLIENTE("), 1);
             EXPECT_EQ(t.db.committed("Insert Into CLIENTE_FONE"), 1);
             EXPECT_EQ(CadClie.CadClieCodigo, 10000001);
             EXPECT_EQ(f.ADOQTelefone->rowCount(), 1);
         }},
        {"the first phone",
         [&](FakeDatabase& d, Falha x) { falha(d.on("Insert Into CLIENTE_FONE"), x); },
         [](CadClieRespostaPerdida& t, TFCadClie& f) {
             t.fone(f);
             t.deNovo(f);
         },
         [](CadClieRespostaPerdida& t, TFCadClie& f, Falha x) {
             EXPECT_EQ(t.db.committed("INSERT INTO CLIENTE("), 1);
             EXPECT_EQ(t.db.committed("Insert Into CLIENTE_FONE"), 1);
             EXPECT_EQ(f.ADOQTelefone->rowCount(), 1);
             // The lost one was found and the field emptied: Enter again had nothing to write.
             if (x == Falha::Perdida) EXPECT_EQ(t.db.callsWith("Insert Into CLIENTE_FONE").size(), 1u);
         }},
        {"the first save of a customer with no side record",
         [&](FakeDatabase& d, Falha x) {
             falha(d.proc("SP_CLIENTE_CADASTRO").outputs({{"CLIECODIGO", 10000001}, {"RES", ""}, {"CODRET", 0}}), x);
         },
         [](CadClieRespostaPerdida&, TFCadClie& f) {
             QTest::keyClicks(f.EditNome, "ANA");
             QTest::keyClick(f.EditNome, Qt::Key_F3);
             if (f.isVisible()) QTest::keyClick(f.EditNome, Qt::Key_F3);
         },
         [](CadClieRespostaPerdida& t, TFCadClie& f, Falha) {
             EXPECT_EQ(t.db.committed("SP_CLIENTE_CADASTRO") - t.db.committed("SP_CLIENTE_CADASTRO_1"), 1);
             EXPECT_EQ(t.db.callsTo("SP_CLIENTE_CADASTRO_1").size(), 1u);
             EXPECT_TRUE(CadClie.CadClieGravado);
             EXPECT_EQ(CadClie.CadClieCodigo, 10000001);
             EXPECT_FALSE(f.isVisible());
             EXPECT_TRUE(t.db.callsWith("DELETE FROM CLIENTE").empty());
         }},
        {"a contact",
         [&](FakeDatabase& d, Falha x) { falha(d.on("Insert Into CONTAT_CLIE"), x); },
         [](CadClieRespostaPerdida& t, TFCadClie& f) {
             f.PageControl1->setCurrentWidget(f.TSContatos);
             QTest::mouseClick(w<QPushButton>(f, "SBIncCont"), Qt::LeftButton);
             QTest::keyClicks(w<QLineEdit>(f, "EditContNome"), "JOAO");
             QTest::mouseClick(w<QPushButton>(f, "SBSalCont"), Qt::LeftButton);
             if (CadClie.CadClieContatoPendente) QTest::mouseClick(w<QPushButton>(f, "SBSalCont"), Qt::LeftButton);
         },
         [](CadClieRespostaPerdida& t, TFCadClie&, Falha) {
             EXPECT_EQ(t.db.committed("Insert Into CONTAT_CLIE"), 1);
             EXPECT_TRUE(t.db.callsWith("Insert Into CONTAT_CLIE").back().contains("Values(10000001,1,"));
             EXPECT_FALSE(CadClie.CadClieContatoPendente);
         }},
        {"a reference",
         [&](FakeDatabase& d, Falha x) { falha(d.on("Insert Into CLIENTE_REF"), x); },
         [](CadClieRespostaPerdida& t, TFCadClie& f) {
             f.PageControl1->setCurrentWidget(f.TSReferencias);
             QTest::mouseClick(w<QPushButton>(f, "SBIncRef"), Qt::LeftButton);
             QTest::keyClicks(w<QLineEdit>(f, "EditRefNome"), "BAR DO ZE");
             QTest::mouseClick(w<QPushButton>(f, "BRefConfirmar"), Qt::LeftButton);
             if (CadClie.CadClieReferenciaPendente) QTest::mouseClick(w<QPushButton>(f, "BRefConfirmar"), Qt::LeftButton);
         },
         [](CadClieRespostaPerdida& t, TFCadClie&, Falha) {
             EXPECT_EQ(t.db.committed("Insert Into CLIENTE_REF"), 1);
             EXPECT_TRUE(t.db.callsWith("Insert Into CLIENTE_REF").back().contains("Values(1,10000001,"));
             EXPECT_FALSE(CadClie.CadClieReferenciaPendente);
         }},
        {"an observation",
         [&](FakeDatabase& d, Falha x) { falha(d.on("INSERT INTO CLIENTE_OBSERV"), x); },
         [](CadClieRespostaPerdida& t, TFCadClie& f) {
             f.PageControl1->setCurrentWidget(f.TSObservacao);
             QTest::keyClicks(w<QPlainTextEdit>(f, "MemoNovaObs"), "Paga em dia");
             QTest::mouseClick(w<QPushButton>(f, "BObsOk"), Qt::LeftButton);
             if (!w<QPlainTextEdit>(f, "MemoNovaObs")->toPlainText().isEmpty())
                 QTest::mouseClick(w<QPushButton>(f, "BObsOk"), Qt::LeftButton);
         },
         [](CadClieRespostaPerdida& t, TFCadClie& f, Falha) {
             EXPECT_EQ(t.db.committed("INSERT INTO CLIENTE_OBSERV"), 1);
             EXPECT_TRUE(w<QPlainTextEdit>(f, "MemoNovaObs")->toPlainText().isEmpty());
         }},
        {"closing an unsaved customer with \"Sim\"",
         [&](FakeDatabase& d, Falha x) { falha(d.on("DELETE FROM CLIENTE WHERE CLIECODIGO=10000001"), x); },
         [](CadClieRespostaPerdida& t, TFCadClie& f) {
             t.fone(f);
             t.operador.setDefaultAnswer(true);
             QTest::keyClick(f.EditNome, Qt::Key_F4);
             if (f.isVisible()) QTest::keyClick(f.EditNome, Qt::Key_F4);
         },
         [](CadClieRespostaPerdida& t, TFCadClie& f, Falha) {
             EXPECT_EQ(t.db.committed("DELETE FROM CLIENTE WHERE CLIECODIGO=10000001"), 1);
             EXPECT_EQ(t.db.committed("DELETE FROM CLIENTE_FONE WHERE CLIECODIGO=10000001"), 1);
             EXPECT_FALSE(f.isVisible());
         }},
    };
    for (const Caso& c : casos)
        for (Falha x : {Falha::Perdida, Falha::Caiu}) {
            SCOPED_TRACE(std::string(c.nome) + (x == Falha::Perdida ? " (answer lost)" : " (link dropped)"));
            db.clearRules();
            db.clearCalls();
            CadClieBase::SetUp();
            operador.clear();
            operador.setDefaultAnswer(false);
            servidor();
            c.falhar(db, x);
            TFCadClie f;
            abrirNovo(f);
            c.operar(*this, f);
            c.conferir(*this, f, x);
            if (x == Falha::Perdida) EXPECT_TRUE(contou(kPerdida)) << operador.texts().join(" | ").toStdString();
            else EXPECT_FALSE(contou(kPerdida)) << operador.texts().join(" | ").toStdString();
            if (f.isVisible()) f.reject();
        }
}

// A new side row whose insert dropped before its commit while another
// workstation (the same user, elsewhere) added a row of that customer above
// the mark before the outcome check: the check asks for this write's own
// token, so that row is never taken for this write. The operator is told nothing was written, the page
// keeps what was typed, and confirming again writes it once.
TEST_F(CadClieRespostaPerdida, UmaLinhaDeOutraEstacaoNaoETomadaPelaEscritaPerdida)
{
    struct Caso {
        const char* nome;
        const char* escrita;   // the insert, dropped once
        const char* tabela;
        QVariantMap outra;     // the other workstation's row
        std::function<void(CadClieRespostaPerdida&, TFCadClie&)> digitar;   // the page shown, the row typed
        std::function<void(TFCadClie&)> confirmar;
        const char* oQue;
        bool procedimento = false;   // the write is a procedure call
    };
    const int cliente = 10000001;
    const std::vector<Caso> casos = {
        {"an address", "SP_CLIENTE_ENDERECO", "CLIENTE_ENDERECO",
         {{"CLIECODIGO", cliente}, {"SEGEND", 1}, {"ENDTIP", 2}, {"ENDERE", "RUA B"}, {"NUMERO", "2"}, {"CEP", "01001-000"}},
         [](CadClieRespostaPerdida&, TFCadClie& f) { EnderecoNovoDigitar(f, "Entrega"); },
         [](TFCadClie& f) { QTest::mouseClick(f.BEnderecoConfirma, Qt::LeftButton); }, "o endereço", true},
        {"a contact", "Insert Into CONTAT_CLIE", "CONTAT_CLIE",
         {{"CLIECODIGO", cliente}, {"CONTCODIGO", 1}, {"TERMI", 2}, {"CONTNOME", "RITA"}},
         [](CadClieRespostaPerdida&, TFCadClie& f) {
             f.PageControl1->setCurrentWidget(f.TSContatos);
             QTest::mouseClick(w<QPushButton>(f, "SBIncCont"), Qt::LeftButton);
             QTest::keyClicks(w<QLineEdit>(f, "EditContNome"), "JOAO");
         },
         [](TFCadClie& f) { QTest::mouseClick(w<QPushButton>(f, "SBSalCont"), Qt::LeftButton); }, "o contato"},
        {"a reference", "Insert Into CLIENTE_REF", "CLIENTE_REF",
         {{"CLIECODIGO", cliente}, {"CODIGO", 1}, {"NOME", "MERCADO X"}, {"CONFSN", "N"}},
         [](CadClieRespostaPerdida&, TFCadClie& f) {
             f.PageControl1->setCurrentWidget(f.TSReferencias);
             QTest::mouseClick(w<QPushButton>(f, "SBIncRef"), Qt::LeftButton);
             QTest::keyClicks(w<QLineEdit>(f, "EditRefNome"), "BAR DO ZE");
         },
         [](TFCadClie& f) { QTest::mouseClick(w<QPushButton>(f, "BRefConfirmar"), Qt::LeftButton); }, "a referência"},
        {"an observation", "INSERT INTO CLIENTE_OBSERV", "CLIENTE_OBSERV",
         {{"CLICOD", cliente}, {"SEGOBS", 1}, {"CLIOBS", "Mudou de endereço"}, {"CODUSU", 7}},
         [](CadClieRespostaPerdida&, TFCadClie& f) {
             f.PageControl1->setCurrentWidget(f.TSObservacao);
             QTest::keyClicks(w<QPlainTextEdit>(f, "MemoNovaObs"), "Paga em dia");
         },
         [](TFCadClie& f) { QTest::mouseClick(w<QPushButton>(f, "BObsOk"), Qt::LeftButton); }, "a observação"},
        {"an alert", "INSERT INTO CLIENTE_ALERT_VENDA", "CLIENTE_ALERT_VENDA",
         {{"CLICOD", cliente}, {"TIPALV", ""}, {"MENALV", "Outro aviso"}, {"TIPVIS", 4}, {"CONTATO", ""}, {"USUCOD", 7}, {"ATIVSN", "S"}},
         [](CadClieRespostaPerdida& t, TFCadClie& f) {
             t.db.on(QRegularExpression("Select INCLUIR\\s+From ACESSO Where USUCOD=7 and MODULO=245")).row({"STAT"}, {"S"});
             f.PageControl1->setCurrentWidget(f.TSAlertas);
             QTest::mouseClick(w<QPushButton>(f, "BNovoAlerta"), Qt::LeftButton);
             QTest::keyClicks(w<QPlainTextEdit>(f, "MemoAlerta"), "Boleto");
         },
         [](TFCadClie& f) { QTest::mouseClick(w<QPushButton>(f, "BConfirmarAlerta"), Qt::LeftButton); }, "o alerta"},
        {"a contract", "INSERT INTO CLIENTE_CONTRATO", "CLIENTE_CONTRATO",
         {{"EMPCOD", 1}, {"CODCON", 1}, {"CLICOD", cliente}, {"USUCOD", 7}, {"CODMOE", 4}, {"VALCON", 9.0}, {"VALMES", 13.5},
          {"VALIDA", QVariant()}, {"DIAVEN", "05"}, {"FORPAG", 2}},
         [](CadClieRespostaPerdida& t, TFCadClie& f) {
             t.db.on("From MOEDA Order").rows({"CODIGO", "MOEDA", "CAMBIO"}, {{4, "IGPM", "1.5"}});
             t.db.on("From FORMA_PAGTO").rows({"FORMPAG", "FORMPAGTIPO", "TITINT"}, {{1, "DINHEIRO", "A"}, {2, "BOLETO", "T"}});
             f.PageControl1->setCurrentWidget(f.TSContrato);
             ContratoDigitar(f);
         },
         [](TFCadClie& f) { QTest::mouseClick(w<QPushButton>(f, "BContratoConfirmar"), Qt::LeftButton); }, "o contrato"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.clearRules();
        db.clearCalls();
        CadClieBase::SetUp();
        operador.clear();
        operador.setDefaultAnswer(false);
        servidor();
        // The other workstation's row lands between this write and its outcome check.
        const QString tabela = QString::fromLatin1(c.tabela);
        const QVariantMap outra = c.outra;
        modelo->escrita(kChecagemToken, [tabela, outra](ServidorModelo::Tabelas& t, const FakeCall&) {
            for (const QVariantMap& r : t[tabela].linhas)
                if (r.contains("OUTRA")) return;
            QVariantMap r = outra;
            r.insert("OUTRA", true);
            t[tabela].inserir(r);
        });
        (c.procedimento ? db.proc(c.escrita) : db.on(c.escrita)).dropped().once();
        TFCadClie f;
        abrirNovo(f);
        c.digitar(*this, f);
        c.confirmar(f);
        const QString textos = operador.texts().join(" | ");
        EXPECT_TRUE(textos.contains(QString::fromUtf8("a conferência mostra que %1 não foi gravado(a)").arg(QString::fromUtf8(c.oQue))))
            << textos.toStdString();
        EXPECT_FALSE(textos.contains(kPerdida)) << textos.toStdString();
        EXPECT_EQ(db.committed(c.escrita), 0);
        // Confirmed again: written once, beside the other workstation's row.
        c.confirmar(f);
        EXPECT_EQ(db.committed(c.escrita), 1) << operador.texts().join(" | ").toStdString();
        EXPECT_EQ(modelo->estado().at(tabela).linhas.size(), 2u);
        // The address's sequence is its token's, never one read above a mark.
        if (c.procedimento) EXPECT_TRUE(db.callsWith("/*marca*/ ISNULL(MAX(SEGEND)").empty());
        operador.setDefaultAnswer(true);
        f.reject();
    }
}

// Closing an unsaved customer with "Sim", the delete's answer lost and its
// read-back failing too: the record closes all the same, as after its first
// write, saying so; the delete stays with the record's owner. The next
// opening of a new customer reads it back: made, nothing is asked; not made,
// the delete is offered again and made once.
TEST_F(CadClieRespostaPerdida, AExclusaoDesconhecidaNoFechamentoFechaEAProximaAberturaAcerta)
{
    const char* const exclusao = "DELETE FROM CLIENTE WHERE CLIECODIGO=10000001";
    const QString oferta = QString::fromUtf8("Um cadastro fechado antes deixou no servidor o cliente com o código 10000001");
    for (const bool commitou : {true, false}) {
        SCOPED_TRACE(commitou ? "committed, answer lost" : "dropped before commit");
        db.clearRules();
        db.clearCalls();
        CadClieBase::SetUp();
        operador.clear();
        servidor();
        FakeRule& r = db.on(exclusao);
        (commitou ? r.lost() : r.dropped()).once();
        db.on(kChecagemToken).dropped().once();
        {
            TFCadClie f;
            abrirNovo(f);
            fone(f);
            operador.setDefaultAnswer(true);
            QTest::keyClick(f.EditNome, Qt::Key_F4);
            EXPECT_FALSE(f.isVisible()) << operador.texts().join(" | ").toStdString();
            EXPECT_TRUE(contou("não foi possível saber")) << operador.texts().join(" | ").toStdString();
            EXPECT_TRUE(operador.last().contains(QString::fromUtf8("O cadastro será fechado; na próxima inclusão de cliente a exclusão do "
                                                                   "cliente 10000001 será conferida")))
                << operador.last().toStdString();
        }
        EXPECT_EQ(db.callsWith(exclusao).size(), 1u);
        operador.clear();
        operador.setDefaultAnswer(true);
        TFCadClie outro;
        abrirNovo(outro);
        bool ofereceu = false;
        for (const QString& q : operador.questions()) ofereceu = ofereceu || q.contains(oferta);
        EXPECT_EQ(ofereceu, !commitou) << operador.texts().join(" | ").toStdString();
        EXPECT_EQ(db.callsWith(exclusao).size(), commitou ? 1u : 2u);
        EXPECT_EQ(db.committed(exclusao), 1);
        EXPECT_FALSE(Db::HaPendente(ClienteNovoRegistro(0)));
        outro.reject();
    }
}

// A phone whose answer was lost and whose read-back failed too: nothing says
// whether it is there, so closing the unsaved customer takes the phones with it
// and the next new customer, which gets the same code, inherits none.
TEST_F(CadClieRespostaPerdida, UmTelefoneDeDesfechoDesconhecidoSaiComOClienteNaoGravado)
{
    servidor();
    db.on("Insert Into CLIENTE_FONE").lost().once();
    db.on(kChecagemToken).dropped().once();
    TFCadClie f;
    abrirNovo(f);
    fone(f);
    EXPECT_TRUE(operador.last().contains(QString::fromUtf8("não foi possível saber"))) << operador.last().toStdString();
    EXPECT_EQ(f.EditFone->text(), "11999990000");
    // Enter again reads the server first: the phone is there, nothing is written twice.
    deNovo(f);
    EXPECT_EQ(db.committed("Insert Into CLIENTE_FONE"), 1);
    EXPECT_EQ(db.callsWith("Insert Into CLIENTE_FONE").size(), 1u);
    EXPECT_TRUE(f.EditFone->text().isEmpty());
    operador.answer(true);
    QTest::keyClick(f.EditNome, Qt::Key_F4);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(db.committed("DELETE FROM CLIENTE_FONE WHERE CLIECODIGO=10000001"), 1);
}

// A new observation whose answer was lost and whose read-back failed too: OK
// again reads the server first for a row above the mark holding what was
// sent, so the observation found there is not written a second time.
TEST_F(CadClieRespostaPerdida, UmaObservacaoDeDesfechoDesconhecidoSeConfereAntesDeIrDeNovo)
{
    servidor();
    const QString escrita = QStringLiteral("INSERT INTO CLIENTE_OBSERV");
    db.on(kChecagemToken).dropped().once();
    db.on(escrita).lost().once();
    TFCadClie f;
    abrirNovo(f);
    f.PageControl1->setCurrentWidget(f.TSObservacao);
    auto* memo = w<QPlainTextEdit>(f, "MemoNovaObs");
    QTest::keyClicks(memo, "Paga em dia");
    QTest::mouseClick(w<QPushButton>(f, "BObsOk"), Qt::LeftButton);
    EXPECT_TRUE(operador.last().contains(QString::fromUtf8("não foi possível saber"))) << operador.last().toStdString();
    EXPECT_EQ(memo->toPlainText(), "Paga em dia");
    operador.clear();
    QTest::mouseClick(w<QPushButton>(f, "BObsOk"), Qt::LeftButton);
    EXPECT_TRUE(contou(kPerdida)) << operador.texts().join(" | ").toStdString();
    EXPECT_EQ(db.callsWith(escrita).size(), 1u);
    EXPECT_EQ(db.committed(escrita), 1);
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    operador.setDefaultAnswer(true);
    f.reject();
}

// The problem list's edit button opens the record inside another one (the
// settlement opened from a partner search, F5): the outer record keeps its
// customer, and its save writes that customer, not the listed one.
TEST_F(CadClieAlterar, OCadastroAbertoPelaListaDeProblemasNaoTomaOClienteDeFora)
{
    db.on(QRegularExpression("From ACESSO Where"))   // not the record's own rights, read at its opening
       .row({"INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT"}, {"N", "S", "N", "N"});
    db.proc("SP_CLIENTE_CADASTRO").outputs({{"CLIECODIGO", 20}, {"RES", ""}, {"CODRET", 0}});
    db.proc("SP_CLIENTE_CADASTRO_1").outputs({{"CLIECODIGO", 20}, {"RES", ""}, {"CODRET", 1}});
    db.proc("SP_TITULO_REC_BOLETO_VERIFIC")
        .rows({"CLIE", "Nome", "Endereço", "Cidade", "UF", "CEP", "Documento", "Número"}, {{77, "BIA", "", "", "", "", "", ""}});
    db.on("select TIPCLIE from TIPO_CLIE where TIPCLIEDESC=").row({"TIPCLIE"}, {1});
    TFCadClie fora;
    abrir(fora);
    QTest::keyClicks(fora.EditNome, "ANA");
    if (fora.CBTipoCliente->findText("VAREJO") < 0) fora.CBTipoCliente->addItem("VAREJO");
    fora.CBTipoCliente->setCurrentText("VAREJO");
    int dentro = 0;
    operador.onModal("TFCadClie", [&](QDialog&) {
        dentro = CadClie.CadClieCodigo;
        CadClie.CadClieGravado = true;   // the inner record saved its customer
        return QDialog::Accepted;
    });
    {
        dm.ADOSPVerific.set("EMP", 1);
        dm.ADOSPVerific.set("USU", 7);
        dm.ADOSPVerific.abrir();
        TFBoletoVerif lista(&fora);
        lista.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&lista));
        const QRect r = lista.cxGrid1->botaoRetangulo(0, 0, 0);
        QTest::mouseClick(lista.cxGrid1->tabela()->viewport(), Qt::LeftButton, {}, r.center());
        lista.reject();
    }
    EXPECT_EQ(dentro, 77);
    EXPECT_EQ(CadClie.CadClieCodigo, 20);
    EXPECT_FALSE(CadClie.CadClieInclusao);
    EXPECT_FALSE(CadClie.CadClieGravado);
    QTest::keyClick(fora.EditNome, Qt::Key_F3);
    ASSERT_EQ(db.callsTo("SP_CLIENTE_CADASTRO").size(), 1u) << operador.last().toStdString();
    EXPECT_EQ(db.callsTo("SP_CLIENTE_CADASTRO").at(0).input("CLIECODIGO").toInt(), 20);
    EXPECT_EQ(db.callsTo("SP_CLIENTE_CADASTRO").at(0).input("CLIENOME").toString().right(3), "ANA");
}

namespace {
// Customer 20's one address, a delivery address in Brazil, on the server model.
void EnderecoUmModelar(ServidorModelo& s, FakeDatabase& db)
{
    EnderecoModelar(s, db, {{{"CLIECODIGO", 20}, {"SEGEND", 1}, {"ENDTIP", 2}, {"ENDERE", "RUA A"}, {"NUMERO", "10"},
                             {"CEP", "01001-000"}, {"COMPLE", ""}, {"BAIRRO", ""}, {"REFERE", ""}, {"OBS", ""},
                             {"ENDUF", "SP"}, {"CIDADE", 3550308}, {"VALFRET", 0.0}, {"PAIS", 1058}}});
}
} // namespace

// An address whose complement alone was changed, its answer lost: the
// read-back compares every column the change sets, so the row as it stood
// before (same street, number and CEP) never reads as written; the change is
// sent again only when the server lacks it. The rows are read before the
// change too: what is read back after it is the read after the write.
TEST_F(CadClieAlterar, OEnderecoAlteradoEConferidoEmTodasAsColunas)
{
    std::vector<PerdaCaso> casos(std::begin(PerdaCasos), std::end(PerdaCasos));
    for (const PerdaCaso& c : PerdaTabelaCortada()) casos.push_back(c);
    for (const PerdaCaso& caso : casos) {
        SCOPED_TRACE(PerdaCasoNome(caso));
        db.clearRules();
        db.clearCalls();
        CadClieBase::SetUp();
        Db::PendentesLimpar();
        operador.clear();
        ServidorModelo servidor(db);
        EnderecoUmModelar(servidor, db);
        // The read-back after the write fails as the case says; the read before it answers.
        caso.armarAposEscrita(db, db.proc("SP_CLIENTE_ENDERECO"), QRegularExpression("/\\*conferencia\\*/.* FROM CLIENTE_ENDERECO WHERE"),
                              [this] { return !db.callsTo("SP_CLIENTE_ENDERECO").empty(); },
                              [&servidor](const FakeCall& c) { return servidor.conferencia(c); });
        TFCadClie f;
        abrir(f);
        auto alterar = [&] {
            f.EditComplemento->clear();
            QTest::keyClicks(f.EditComplemento, "APTO 2");
            QTest::mouseClick(f.BEnderecoConfirma, Qt::LeftButton);
        };
        alterar();
        const QString textos = operador.texts().join(" | ");
        if (caso.desfecho == PerdaDesfecho::Gravada) EXPECT_TRUE(textos.contains("mostra que o endereço foi gravado")) << textos.toStdString();
        if (caso.desfecho == PerdaDesfecho::NaoGravada) EXPECT_TRUE(textos.contains(QString::fromUtf8("o endereço não foi gravado"))) << textos.toStdString();
        if (caso.desfecho == PerdaDesfecho::Incerta) EXPECT_TRUE(textos.contains(QString::fromUtf8("não foi possível saber"))) << textos.toStdString();
        if (caso.desfecho != PerdaDesfecho::Gravada) alterar();
        EXPECT_EQ(db.callsTo("SP_CLIENTE_ENDERECO").size(), caso.escritas()) << operador.texts().join(" | ").toStdString();
        EXPECT_EQ(db.committed("SP_CLIENTE_ENDERECO"), caso.gravadas());
        EXPECT_EQ(f.ADOQEndereco->valor(0, 6).toString(), "APTO 2");
        f.reject();
    }
}

// An address's country and foreign city changed, the country's write answered
// or lost (found by its check, or its check failing with it committed or not),
// then the city changed again in the same entry and confirmed: the second
// write goes over what this record's own first one left once it is settled,
// never told as another workstation's; another workstation's country after it
// is told and shown, and confirming again writes over it.
TEST_F(CadClieAlterar, OPaisDoEnderecoSegueAPropriaGravacaoDesconhecida)
{
    enum class Primeira { Respondida, PerdidaAchada, IncertaGravada, IncertaNaoGravada };
    struct Caso {
        const char* nome;
        Primeira primeira;
        bool outra;           // another workstation sets the country after the first write
        const char* cidade;   // the address's foreign city at the end
    };
    const Caso casos[] = {
        {"answered", Primeira::Respondida, false, "MIAMI"},
        {"lost, found by its check", Primeira::PerdidaAchada, false, "MIAMI"},
        {"lost, its check failing, committed", Primeira::IncertaGravada, false, "ORLANDO"},
        {"lost, its check failing, not committed", Primeira::IncertaNaoGravada, false, "ORLANDO"},
        {"lost, its check failing, committed, then another workstation's country", Primeira::IncertaGravada, true, "ORLANDO"},
    };
    const QString oQue = QString::fromUtf8("o país do endereço");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.clearRules();
        db.clearCalls();
        CadClieBase::SetUp();
        Db::PendentesLimpar();
        operador.clear();
        ServidorModelo servidor(db);
        EnderecoUmModelar(servidor, db);
        servidor.linhas("SELECT PAIS,CID FROM CLIENTE_ENDERECO", "CLIENTE_ENDERECO", {"PAIS", "CID"}, [](const QVariantMap& l, const FakeCall& k) {
            return l["CLIECODIGO"] == k.binds.value(0) && l["SEGEND"] == k.binds.value(1);
        });
        FakeRule& pais = db.on("Update CLIENTE_ENDERECO set PAIS=");
        const bool incerta = c.primeira == Primeira::IncertaGravada || c.primeira == Primeira::IncertaNaoGravada;
        if (c.primeira == Primeira::IncertaNaoGravada) pais.dropped().once();
        else if (c.primeira != Primeira::Respondida) pais.lost().once();
        if (incerta) db.on(kChecagemToken).dropped().once();
        TFCadClie f;
        abrir(f);
        QTest::mouseClick(f.BEndAlterar, Qt::LeftButton);
        f.CBPais->setCurrentIndex(f.CBPais->findData("249"));
        f.PaisSair();
        f.EditCidadeExterior->setText("MIAMI");
        QTest::mouseClick(f.BEnderecoConfirma, Qt::LeftButton);
        EXPECT_EQ(f.GradeEnderecos->isEnabled(), !incerta) << operador.texts().join(" | ").toStdString();
        if (incerta) {
            if (c.outra) {
                int escritas = 0;
                for (const auto& [k, mantida] : db.callsHeld()) escritas += servidor.escreve(k) ? 1 : 0;
                servidor.outraEstacao(escritas, [](ServidorModelo::Tabelas& t, const FakeCall&) {
                    t["CLIENTE_ENDERECO"].alterar([](const QVariantMap& l) { return l["SEGEND"].toInt() == 1; }, {{"PAIS", 249}, {"CID", "TAMPA"}});
                });
            }
            operador.clear();
            f.EditCidadeExterior->setText("ORLANDO");
            QTest::mouseClick(f.BEnderecoConfirma, Qt::LeftButton);
            const QString dito = operador.texts().join(" | ");
            EXPECT_TRUE(operador.texts().contains(Db::MensagemAnterior(oQue, QString(), c.primeira == Primeira::IncertaGravada))) << dito.toStdString();
            EXPECT_EQ(dito.contains(QString::fromUtf8("outra estação")), c.outra) << dito.toStdString();
            if (c.outra) {
                EXPECT_TRUE(operador.last().contains(QString::fromUtf8("Gravado lá: país ESTADOS UNIDOS, TAMPA."))) << dito.toStdString();
                EXPECT_FALSE(f.GradeEnderecos->isEnabled());
                QTest::mouseClick(f.BEnderecoConfirma, Qt::LeftButton);
            }
            EXPECT_TRUE(f.GradeEnderecos->isEnabled()) << operador.texts().join(" | ").toStdString();
        }
        const ServidorModelo::Tabelas t = servidor.estado();
        ASSERT_EQ(t.at("CLIENTE_ENDERECO").linhas.size(), 1u);
        EXPECT_EQ(t.at("CLIENTE_ENDERECO").linhas.front().value("PAIS").toInt(), 249);
        EXPECT_EQ(t.at("CLIENTE_ENDERECO").linhas.front().value("CID").toString(), QString::fromUtf8(c.cidade));
        f.reject();
    }
}

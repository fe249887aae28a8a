// A new customer whose write lost its answer: the write's token tells its
// outcome and keeps the code the server numbered, so an older namesake or
// another workstation's is never taken, and the next move (in the same
// record, one opened again, another one) settles it before anything is sent.
#include "CadClieSupport.h"
#include "platform/db/DbError.h"
#include "platform/db/Escritas.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ServidorModelo.h"

#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <optional>

namespace {

const char* const kCpf = "52998224725";
const char* const kCpfMascara = "529.982.247-25";
// How the save once guessed a lost answer: by a row of the name and document sent.
const char* const kProcura = "FROM CLIENTE WHERE CLIECODIGO>";

// The workstation's journal, as the program opens it at start.
struct DiarioDaEstacao {
    QTemporaryDir pasta;
    DiarioDaEstacao() { Db::DiarioAbrir(pasta.filePath("Pendencias.json")); }
    ~DiarioDaEstacao() { Db::DiarioFechar(); }
};

struct Cliente {
    int codigo;
    QString nome, documento;
};

class CadClieNovo : public CadClieTela {
public:
    using CadClieBase::db;
    using CadClieBase::operador;

    // An older customer of this user: same name, and the same CPF where switch 234 lets one repeat.
    Cliente xara{30, "ANA", QString()};
    // Another workstation's customer of the same name and CPF (the same user logged in there).
    std::optional<Cliente> daOutraEstacao;

    // The calls of SP_CLIENTE_CADASTRO that create (code 0) and that change.
    std::vector<FakeCall> criacoes() const
    {
        std::vector<FakeCall> r;
        for (const FakeCall& c : db.callsTo("SP_CLIENTE_CADASTRO"))
            if (c.input("CLIECODIGO").toInt() == 0) r.push_back(c);
        return r;
    }
    int alteracoes() const { return int(db.callsTo("SP_CLIENTE_CADASTRO").size() - criacoes().size()); }
    // New customers the server holds: the creations and provisional rows it committed (code 41 on).
    int novos() const
    {
        return db.committed("SP_CLIENTE_CADASTRO") - db.committed("SP_CLIENTE_CADASTRO_1") - alteracoes() +
               db.committed("INSERT INTO CLIENTE(") - db.committed("DELETE FROM CLIENTE WHERE CLIECODIGO=41");
    }
    // The rows of CLIENTE: the namesake, and the new one with what its first write sent.
    std::vector<Cliente> clientes() const
    {
        std::vector<Cliente> r{xara};
        if (daOutraEstacao) r.push_back(*daOutraEstacao);
        if (novos() == 0) return r;
        Cliente n{41, {}, {}};
        if (!criacoes().empty()) {
            n.nome = criacoes().front().input("CLIENOME").toString();
            n.documento = criacoes().front().input("DOMENT1").toString();
        } else {
            n.nome = nomeProvisorio;
        }
        for (const FakeCall& c : db.callsTo("SP_CLIENTE_CADASTRO"))
            if (c.input("CLIECODIGO").toInt() == 41) n.nome = c.input("CLIENOME").toString();
        r.push_back(n);
        return r;
    }
    QString nomeProvisorio;

    std::unique_ptr<ServidorModelo> modelo;

    // The first save as the server runs it, making code 41: a test arms its failure on this.
    FakeRule& criacao() { return db.proc("SP_CLIENTE_CADASTRO").outputs({{"CLIECODIGO", 41}, {"RES", ""}, {"CODRET", 0}}); }

    void servidor()
    {
        // CLIENTE as the writes the server holds leave it, for the delete's read-back.
        modelo = std::make_unique<ServidorModelo>(db);
        modelo->tabela("CLIENTE", {"CLIECODIGO"}, {}, {{{"CLIECODIGO", 30}}});
        ClienteNovoModelar(*modelo, 41);
        db.on("SELECT @CLI CLI").row({"CLI"}, {41});
        db.on("Select CLIECODIGO,CLIESITUACAO,CLIENOME From CLIENTE Where CLIECODIGO<>").reply([this](const FakeCall& c) {
            FakeAnswer a;
            a.columns = {"CLIECODIGO", "CLIESITUACAO", "CLIENOME"};
            const int fora = c.sql.section("CLIECODIGO<>", 1).section(' ', 0, 0).toInt();
            for (const Cliente& k : clientes())
                if (k.codigo != fora && !k.documento.isEmpty() && c.contains("'" + k.documento + "'"))
                    a.rows.push_back({k.codigo, "L", k.nome});
            return a;
        });
        db.proc("SP_CLIENTE_CADASTRO").reply([](const FakeCall& c) {
            FakeAnswer a;
            const int codigo = c.input("CLIECODIGO").toInt();
            a.outputs = {{"CLIECODIGO", codigo ? codigo : 41}, {"RES", ""}, {"CODRET", 0}};
            return a;
        });
        db.proc("SP_CLIENTE_CADASTRO_1").reply([](const FakeCall& c) {
            FakeAnswer a;
            a.outputs = {{"CLIECODIGO", c.input("CLIECODIGO")}, {"RES", ""}, {"CODRET", 0}};
            return a;
        });
    }
    void preparar()
    {
        db.clearRules();
        db.clearCalls();
        CadClieBase::SetUp();
        operador.clear();
        operador.setDefaultAnswer(false);
        servidor();
    }
    void digitar(TFCadClie& f, const QString& nome, const char* cpf)
    {
        if (cpf) {
            f.EditDocumento->setFocus();
            QTest::keyClicks(f.EditDocumento, cpf);
            sair(f.EditDocumento, f.EditNome);
        } else {
            // A type that asks no document.
            f.CBTipoCadastro->setCurrentIndex(f.CBTipoCadastro->findText("INDICADOR"));
        }
        f.EditNome->clear();
        QTest::keyClicks(f.EditNome, nome);
    }
    bool disse(const char* trecho) const
    {
        for (const QString& t : operador.texts())
            if (t.contains(QString::fromUtf8(trecho))) return true;
        return false;
    }
    std::string textos() const { return operador.texts().join(" | ").toStdString(); }
};

} // namespace

// Every lost-answer case of the first save, with and without a CPF: one
// customer on the server, code 41 (never the older namesake 30), and the
// next move saves what was typed on it instead of creating another.
TEST_F(CadClieNovo, APrimeiraGravacaoFicaUmaVezComOCodigoDoSeuToken)
{
    for (const char* cpf : {static_cast<const char*>(nullptr), kCpf})
        for (const PerdaCaso& caso : PerdaTabela()) {
            // The record closed, or another one opened, is told below: each
            // opening keeps its own outcome, settled at its close.
            if (caso.seguinte != PerdaSeguinte::MesmoDialogo) continue;
            SCOPED_TRACE(PerdaCasoNome(caso) + (cpf ? " / with CPF" : " / no document"));
            preparar();
            chave(234, "N");
            caso.armar(db, criacao(), QString());
            auto primeiro = std::make_unique<TFCadClie>();
            abrirNovo(*primeiro);
            digitar(*primeiro, "ANA", cpf);
            QTest::keyClick(primeiro->EditNome, Qt::Key_F3);
            switch (caso.desfecho) {
            case PerdaDesfecho::Gravada: EXPECT_FALSE(primeiro->isVisible()) << textos(); break;
            // The refusal is a key violation: the procedure numbers the customer again at once.
            case PerdaDesfecho::Recusada:
                EXPECT_FALSE(primeiro->isVisible()) << textos();
                EXPECT_FALSE(disse("PRIMARY KEY")) << textos();
                break;
            case PerdaDesfecho::NaoGravada: EXPECT_TRUE(disse("não foi gravado")) << textos(); break;
            case PerdaDesfecho::Incerta: EXPECT_TRUE(disse("não foi possível saber")) << textos(); break;
            }
            std::unique_ptr<TFCadClie> outro;
            TFCadClie* proximo = primeiro.get();
            if (caso.desfecho != PerdaDesfecho::Gravada && caso.desfecho != PerdaDesfecho::Recusada) {
                EXPECT_TRUE(primeiro->isVisible());
                if (caso.seguinte != PerdaSeguinte::MesmoDialogo) {
                    if (caso.seguinte == PerdaSeguinte::Reaberto) {
                        primeiro->reject();
                        primeiro.reset();
                    }
                    outro = std::make_unique<TFCadClie>();
                    abrirNovo(*outro);
                    digitar(*outro, "ANA", cpf);
                    proximo = outro.get();
                }
                operador.clear();
                QTest::keyClick(proximo->EditNome, Qt::Key_F3);
                if (caso.conferenciaFalhaDeNovo) {
                    EXPECT_TRUE(disse("ainda não é conhecido")) << textos();
                    EXPECT_TRUE(proximo->isVisible());
                } else {
                    EXPECT_FALSE(proximo->isVisible()) << textos();
                }
            }
            EXPECT_FALSE(disse("ja esta cadastrado")) << textos();
            EXPECT_EQ(novos(), caso.gravadas());
            EXPECT_EQ(criacoes().size(), caso.recusada ? 2u : caso.escritas());
            if (!caso.conferenciaFalhaDeNovo) {
                EXPECT_TRUE(CadClie.CadClieGravado);
                EXPECT_EQ(CadClie.CadClieCodigo, 41);
                for (const FakeCall& c : db.callsTo("SP_CLIENTE_CADASTRO")) EXPECT_NE(c.input("CLIECODIGO").toInt(), 30);
                ASSERT_FALSE(db.callsTo("SP_CLIENTE_CADASTRO_1").empty());
                EXPECT_EQ(db.callsTo("SP_CLIENTE_CADASTRO_1").back().input("CLIECODIGO").toInt(), 41);
            }
            EXPECT_TRUE(db.callsWith("DELETE FROM CLIENTE").empty());
            EXPECT_TRUE(db.callsWith(kProcura).empty()) << "the code comes from the token, not from a row that looks alike";
            operador.setDefaultAnswer(true);
            if (outro && outro->isVisible()) outro->reject();
            if (primeiro && primeiro->isVisible()) primeiro->reject();
        }
}

// The record closed while its first save's outcome is unknown: the close
// reads the server back; the customer found there is offered for deletion as
// an unsaved record's (Sim: deleted, Não: the record stays open), one not
// found is told. While the server cannot tell, the record closes all the
// same and the outcome stays with this company and user: the next opening of
// a new customer reads it back and offers the delete of the one found, also
// when the program was closed and started again in between (the outcome is in
// the workstation's journal). That opening then registers her once, her CPF
// not blocked by a stray row.
TEST_F(CadClieNovo, OFechamentoAcertaAPrimeiraGravacaoEOfereceAExclusao)
{
    std::vector<PerdaCaso> casos(std::begin(PerdaCasos), std::end(PerdaCasos));
    casos.push_back({"committed, read-back fails twice", true, true, PerdaDesfecho::Incerta, false, true});
    casos.push_back({"dropped, read-back fails twice", false, true, PerdaDesfecho::Incerta, false, true});
    const DiarioDaEstacao diario;
    for (const PerdaCaso& caso : casos)
    for (const bool reinicio : {false, true}) {
        if (caso.desfecho == PerdaDesfecho::Gravada) continue;   // saved: nothing to settle at the close
        if (reinicio && !caso.conferenciaFalhaDeNovo) continue;  // only an unknown outcome outlives the close
        SCOPED_TRACE(PerdaCasoNome(caso) + (reinicio ? " / program started again" : ""));
        preparar();
        chave(234, "N");
        // Where the read-back fails twice, the close's own fails too.
        caso.armar(db, criacao(), QString());
        auto primeiro = std::make_unique<TFCadClie>();
        abrirNovo(*primeiro);
        digitar(*primeiro, "ANA", kCpf);
        QTest::keyClick(primeiro->EditNome, Qt::Key_F3);
        ASSERT_TRUE(primeiro->isVisible()) << textos();
        operador.clear();
        if (caso.commitou && !caso.conferenciaFalhaDeNovo) operador.answer(false);   // Não: the record stays open
        primeiro->reject();
        if (caso.conferenciaFalhaDeNovo) {
            EXPECT_TRUE(disse("na próxima inclusão de cliente isso será conferido")) << textos();
            EXPECT_TRUE(operador.questions().empty());
            EXPECT_TRUE(db.callsWith("DELETE FROM CLIENTE").empty());
        } else if (caso.commitou) {
            ASSERT_FALSE(operador.questions().empty());
            EXPECT_TRUE(operador.questions().back().contains(QString::fromUtf8("ficou no servidor com o código 41")));
            EXPECT_TRUE(disse("anterior, ANA, foi gravado")) << textos();
            EXPECT_TRUE(primeiro->isVisible()) << "Não keeps the record open";
            EXPECT_TRUE(db.callsWith("DELETE FROM CLIENTE").empty());
            operador.clear();
            operador.answer(true);
            primeiro->reject();
            ASSERT_EQ(db.callsWith("DELETE FROM CLIENTE WHERE CLIECODIGO=41").size(), 1u) << textos();
            EXPECT_TRUE(db.callsWith("DELETE FROM CLIENTE WHERE CLIECODIGO=41").front().contains("SET XACT_ABORT ON"));
        } else {
            if (caso.desfecho == PerdaDesfecho::Incerta) EXPECT_TRUE(disse("não foi gravado")) << textos();
            EXPECT_TRUE(db.callsWith("DELETE FROM CLIENTE").empty());
        }
        EXPECT_FALSE(primeiro->isVisible()) << textos();
        EXPECT_EQ(novos(), caso.conferenciaFalhaDeNovo && caso.commitou ? 1 : 0);
        primeiro.reset();
        if (reinicio) {
            // What the program kept in memory is gone; the journal stays.
            Db::DiarioRecarregar();
            CadClieReiniciar();
        }

        operador.clear();
        operador.setDefaultAnswer(true);   // Sim: the unfinished customer goes
        TFCadClie outro;
        abrirNovo(outro);
        if (caso.conferenciaFalhaDeNovo) {
            if (caso.commitou) {
                ASSERT_FALSE(operador.questions().empty()) << textos();
                EXPECT_TRUE(operador.questions().back().contains(QString::fromUtf8("deixou no servidor o cliente com o código 41")));
                EXPECT_EQ(db.committed("DELETE FROM CLIENTE WHERE CLIECODIGO=41"), 1);
            } else {
                EXPECT_TRUE(disse("anterior, ANA, não foi gravado")) << textos();
                EXPECT_TRUE(operador.questions().empty());
            }
        }
        EXPECT_EQ(novos(), 0);
        operador.clear();
        digitar(outro, "ANA", kCpf);
        QTest::keyClick(outro.EditNome, Qt::Key_F3);
        EXPECT_FALSE(disse("ja esta cadastrado")) << textos();
        EXPECT_FALSE(outro.isVisible()) << textos();
        EXPECT_EQ(novos(), 1);
        EXPECT_TRUE(CadClie.CadClieGravado);
    }
}

// The delete of the unfinished customer at the close loses its answer: its
// token tells whether it was made. Gone, the record closes; still there, the
// operator is told and the record stays open, and closing again deletes it
// once.
TEST_F(CadClieNovo, AExclusaoPerdidaNoFechamentoEConferidaPelaLinha)
{
    for (const bool commitou : {true, false}) {
        SCOPED_TRACE(commitou ? "committed, answer lost" : "dropped before commit");
        preparar();
        chave(234, "N");
        criacao().lost().once();
        db.on(kChecagemToken).dropped().once();
        FakeRule& exclusao = db.on("DELETE FROM CLIENTE WHERE CLIECODIGO=41");
        (commitou ? exclusao.lost() : exclusao.dropped("HYT00")).once();
        TFCadClie f;
        abrirNovo(f);
        digitar(f, "ANA", kCpf);
        QTest::keyClick(f.EditNome, Qt::Key_F3);
        ASSERT_TRUE(disse("não foi possível saber")) << textos();
        operador.clear();
        operador.setDefaultAnswer(true);
        f.reject();
        if (commitou) {
            EXPECT_TRUE(disse("a exclusão do cliente não gravado foi gravado")) << textos();
        } else {
            EXPECT_TRUE(disse("a exclusão do cliente não gravado não foi gravado")) << textos();
            EXPECT_TRUE(f.isVisible());
            f.reject();
        }
        EXPECT_FALSE(f.isVisible()) << textos();
        EXPECT_EQ(db.callsWith("DELETE FROM CLIENTE WHERE CLIECODIGO=41").size(), commitou ? 1u : 2u);
        EXPECT_EQ(db.committed("DELETE FROM CLIENTE WHERE CLIECODIGO=41"), 1);
        EXPECT_EQ(novos(), 0);
    }
}

// A record opened inside another one (the partner search's "Novo") keeps its
// own outcome: its save neither settles nor drops the outer record's unknown
// one, which the outer record's own save then reads back and completes.
TEST_F(CadClieNovo, ORegistroAbertoDentroNaoAcertaODeFora)
{
    preparar();
    chave(234, "N");
    db.proc("SP_CLIENTE_CADASTRO").reply([](const FakeCall& c) {
        FakeAnswer a;
        const int codigo = c.input("CLIECODIGO").toInt();
        a.outputs = {{"CLIECODIGO", codigo ? codigo : (c.input("CLIENOME").toString() == "BIA" ? 42 : 41)}, {"RES", ""}, {"CODRET", 0}};
        return a;
    });
    criacao().lost().once();
    db.on(kChecagemToken).dropped().once();
    TFCadClie fora;
    abrirNovo(fora);
    digitar(fora, "ANA", kCpf);
    QTest::keyClick(fora.EditNome, Qt::Key_F3);
    ASSERT_TRUE(disse("não foi possível saber")) << textos();
    const size_t checagens = db.callsWith(kChecagemToken).size();
    {
        // Opened through the same entry the partner search uses, on top of the outer one.
        operador.clear();
        CadClieAbertura a;
        a.inclusao = true;
        operador.onModal("TFCadClie", [this](QDialog& d) {
            auto& dentro = static_cast<TFCadClie&>(d);
            dentro.show();
            digitar(dentro, "BIA", nullptr);
            QTest::keyClick(dentro.EditNome, Qt::Key_F3);
            return QDialog::Accepted;
        });
        const CadClieResposta r = CadClieAbrir(&fora, a);
        EXPECT_TRUE(r.gravado) << textos();
        EXPECT_EQ(r.codigo, 42);
    }
    EXPECT_EQ(db.callsWith(kChecagemToken).size(), checagens) << "the inner record checks nothing of the outer one's write";
    EXPECT_FALSE(disse("anterior")) << textos();
    operador.clear();
    QTest::keyClick(fora.EditNome, Qt::Key_F3);
    // Its own outcome settled by its own token, then saved as a change of 41.
    EXPECT_EQ(db.callsWith(kChecagemToken).size(), checagens + 1);
    EXPECT_EQ(criacoes().size(), 2u);   // ANA once, BIA once
    EXPECT_EQ(db.callsTo("SP_CLIENTE_CADASTRO").back().input("CLIECODIGO").toInt(), 41);
    EXPECT_FALSE(fora.isVisible()) << textos();
    EXPECT_EQ(CadClie.CadClieCodigo, 41);
}

// An older customer of this user with the same name and CPF (switch 234 lets
// a CPF repeat), and another workstation's made while the answer was lost:
// neither is ever taken for this save. Written, the save goes on with its own
// code (41, kept with its token); not written, the operator is told and F3
// creates it, never changing the namesakes.
TEST_F(CadClieNovo, UmXaraNuncaETomadoPelaGravacaoPerdida)
{
    for (const bool commitou : {true, false}) {
        SCOPED_TRACE(commitou ? "committed, answer lost" : "dropped before commit");
        preparar();
        xara.documento = kCpfMascara;
        daOutraEstacao = Cliente{45, "ANA", kCpfMascara};
        chave(234, "S");
        FakeRule& r = criacao();
        (commitou ? r.lost() : r.dropped("HYT00")).once();
        TFCadClie f;
        abrirNovo(f);
        digitar(f, "ANA", kCpf);
        QTest::keyClick(f.EditNome, Qt::Key_F3);
        if (commitou) {
            EXPECT_TRUE(disse("se perdeu")) << textos();
        } else {
            EXPECT_TRUE(disse("não foi gravado")) << textos();
            EXPECT_EQ(CadClie.CadClieCodigo, 0);
            ASSERT_TRUE(f.isVisible());
            QTest::keyClick(f.EditNome, Qt::Key_F3);
        }
        EXPECT_EQ(criacoes().size(), commitou ? 1u : 2u);
        EXPECT_EQ(novos(), 1);
        EXPECT_EQ(CadClie.CadClieCodigo, 41);
        ASSERT_FALSE(db.callsTo("SP_CLIENTE_CADASTRO_1").empty());
        EXPECT_EQ(db.callsTo("SP_CLIENTE_CADASTRO_1").back().input("CLIECODIGO").toInt(), 41);
        for (const FakeCall& c : db.callsTo("SP_CLIENTE_CADASTRO")) {
            EXPECT_NE(c.input("CLIECODIGO").toInt(), 30);
            EXPECT_NE(c.input("CLIECODIGO").toInt(), 45);
        }
        EXPECT_FALSE(f.isVisible()) << textos();
        daOutraEstacao.reset();
    }
}

// The name corrected after an unknown outcome: the token finds the customer
// written under the old one, and the save goes on as a change of it with the
// corrected name.
TEST_F(CadClieNovo, ONomeCorrigidoDepoisDoDesfechoDesconhecidoAlteraOMesmoCliente)
{
    preparar();
    chave(234, "N");
    criacao().lost().once();
    db.on(kChecagemToken).dropped().once();
    TFCadClie f;
    abrirNovo(f);
    digitar(f, "ANNA", kCpf);
    QTest::keyClick(f.EditNome, Qt::Key_F3);
    EXPECT_TRUE(disse("não foi possível saber")) << textos();
    f.EditNome->clear();
    QTest::keyClicks(f.EditNome, "ANA");
    QTest::keyClick(f.EditNome, Qt::Key_F3);
    EXPECT_EQ(criacoes().size(), 1u);
    EXPECT_EQ(db.callsWith(kChecagemToken).size(), 2u);   // failed once, then told written
    ASSERT_EQ(db.callsTo("SP_CLIENTE_CADASTRO").size(), 2u);
    EXPECT_EQ(db.callsTo("SP_CLIENTE_CADASTRO").back().input("CLIECODIGO").toInt(), 41);
    EXPECT_EQ(db.callsTo("SP_CLIENTE_CADASTRO").back().input("CLIENOME").toString(), "ANA");
    // Over the customer as the write found there set it, never as told another workstation's.
    EXPECT_TRUE(db.callsTo("SP_CLIENTE_CADASTRO").back().contains("WHERE CLIECODIGO=41 AND CLIENOME<>'ANNA')"));
    EXPECT_FALSE(disse("outra estação")) << textos();
    EXPECT_FALSE(disse("ja esta cadastrado")) << textos();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(CadClie.CadClieGravado);
}

// The provisional row of a first phone lost its answer and could not be read
// back: F3 reads it back, finds it and saves what was typed on it (the row
// does not stay provisional), with no second customer.
TEST_F(CadClieNovo, F3DepoisDoProvisorioDesconhecidoGravaOQueFoiDigitado)
{
    preparar();
    chave(234, "N");
    nomeProvisorio = "ANA";
    db.proc("SP_FONE_MASK").outputs({{"FONE", "(11) 99999-0000"}});
    db.on("SELECT @COD CODIGO").row({"CODIGO"}, {1});
    db.on("INSERT INTO CLIENTE(").row({"CLI"}, {41}).lost().once();
    db.on(kChecagemToken).dropped().once();
    TFCadClie f;
    abrirNovo(f);
    digitar(f, "ANA", nullptr);
    f.CBTipoFone->setEditText("Celular");
    QTest::keyClicks(f.EditFone, "11999990000");
    QTest::keyClick(f.EditFone, Qt::Key_Return);
    EXPECT_TRUE(disse("não foi possível saber")) << textos();
    EXPECT_TRUE(db.callsWith("Insert Into CLIENTE_FONE").empty());
    f.EditFone->clear();
    QTest::keyClick(f.EditNome, Qt::Key_F3);
    EXPECT_EQ(db.callsWith("INSERT INTO CLIENTE(").size(), 1u);
    EXPECT_TRUE(criacoes().empty());
    ASSERT_EQ(db.callsTo("SP_CLIENTE_CADASTRO").size(), 1u) << textos();
    EXPECT_EQ(db.callsTo("SP_CLIENTE_CADASTRO").front().input("CLIECODIGO").toInt(), 41);
    EXPECT_TRUE(CadClie.CadClieGravado) << textos();
    EXPECT_FALSE(f.isVisible());
}

// An unfinished customer removed takes with it every outcome the journal
// holds of a record named by its code, of any kind, those the start already
// settled (waiting for their record's next move) included: the next new
// customer gets the same code, and none of them may stand for one of its
// writes. A record that only shares a number (another opening's new customer,
// named by company, user and level) or another customer's stays.
TEST_F(CadClieNovo, OClienteNaoGravadoRemovidoLevaTodoDesfechoGuardadoDoSeuCodigo)
{
    preparar();
    const DiarioDaEstacao diario;
    const int codigo = 7;   // the user's number too
    struct Caso {
        QString registro;
        bool vai;
    };
    const std::vector<Caso> acertadosNaPartida = {
        {Db::Registro("cliente.fone", {codigo, 0}), true},
        {Db::Registro("cliente.alerta", {codigo}), true},
        {Db::Registro("cliente.relacionamento", {20, codigo}), true},
        {CadClieConferencias::registro(QStringLiteral("CLIENTE_PAG %1 novo").arg(codigo)), true},
        {Db::Registro("cliente.novo", {1, 7, 1}), false},
        {Db::Registro("cliente.alerta", {codigo + 1}), false},
    };
    const std::vector<Caso> aindaDesconhecidos = {{Db::Registro("cliente.endereco", {codigo, 3}), true}};
    int n = 0;
    auto perder = [&](const Caso& c) {
        const QString sql = QStringLiteral("INSERT INTO T%1 VALUES(1)").arg(++n);
        db.on(sql).lost().once();
        db.on(kChecagemToken).dropped().once();
        Db::Envio envio;
        envio.enviado = {{"N", n}};
        EXPECT_THROW(Db::Gravar(c.registro, QStringLiteral("a linha"), envio,
                                [&] {
                                    DM1->Executar({sql});
                                    return QVariant();
                                },
                                Db::Leitura{}),
                     DbError)
            << c.registro.toStdString();
    };
    for (const Caso& c : acertadosNaPartida) perder(c);
    // The program started again: the start finds them written, and they wait.
    Db::DiarioRecarregar();
    Db::DiarioAcertar();
    ASSERT_TRUE(Db::PendentesRegistros().isEmpty());
    for (const Caso& c : aindaDesconhecidos) perder(c);
    operador.clear();

    ClienteNovoExcluir(codigo, 0, true);
    EXPECT_EQ(db.committed(QStringLiteral("DELETE FROM CLIENTE WHERE CLIECODIGO=%1").arg(codigo)), 1);
    const QStringList ficam = Db::RegistrosGuardados("cliente", codigo) + Db::RegistrosGuardados("cliente", codigo + 1);
    for (const std::vector<Caso>* casos : {&acertadosNaPartida, &aindaDesconhecidos})
        for (const Caso& c : *casos) EXPECT_EQ(ficam.contains(c.registro), !c.vai) << c.registro.toStdString();
    // The one still unknown was read from its token before the customer went, and told.
    EXPECT_TRUE(disse("linha anterior")) << textos();
}

namespace {
class CadClieContatoPendente : public CadClieAlterar {};
}

// A contact whose answer was lost and whose read-back failed: "Cancelar" ends
// that edit, so the next contact is another one: the earlier one is read back
// first (told when it is there) and the new one gets its own code and is
// written. While the server still cannot tell, nothing is sent.
TEST_F(CadClieContatoPendente, DepoisDeCancelarOProximoContatoEGravadoDeVerdade)
{
    struct Caso {
        const char* nome;
        bool commitou, falhaDeNovo;
    };
    for (const Caso& caso : {Caso{"committed", true, false}, Caso{"dropped", false, false}, Caso{"read-back fails again", true, true}}) {
        SCOPED_TRACE(caso.nome);
        db.clearRules();
        db.clearCalls();
        CadClieBase::SetUp();
        operador.clear();
        const QString escrita = QStringLiteral("Insert Into CONTAT_CLIE");
        // The contacts as the writes the server holds leave them; the read-back fails once (twice).
        ServidorModelo servidor(db);
        LateraisModelar(servidor);
        FakeRule& leitura = db.on(kChecagemToken).dropped();
        if (caso.falhaDeNovo) leitura.then().dropped();
        leitura.once();
        if (caso.commitou) db.on(escrita).lost().once();
        else db.on(escrita).dropped().once();
        TFCadClie f;
        abrir(f);
        f.PageControl1->setCurrentWidget(f.TSContatos);
        auto* nome = w<QLineEdit>(f, "EditContNome");
        QTest::mouseClick(w<QPushButton>(f, "SBIncCont"), Qt::LeftButton);
        QTest::keyClicks(nome, "JOAO");
        QTest::mouseClick(w<QPushButton>(f, "SBSalCont"), Qt::LeftButton);
        EXPECT_TRUE(operador.last().contains(QString::fromUtf8("não foi possível saber"))) << operador.last().toStdString();
        QTest::mouseClick(w<QPushButton>(f, "SBCanCont"), Qt::LeftButton);
        EXPECT_FALSE(CadClie.CadClieContatoPendente);
        operador.clear();
        QTest::mouseClick(w<QPushButton>(f, "SBIncCont"), Qt::LeftButton);
        QTest::keyClicks(nome, "MARIA");
        QTest::mouseClick(w<QPushButton>(f, "SBSalCont"), Qt::LeftButton);
        const auto escritas = db.callsWith(escrita);
        if (caso.falhaDeNovo) {
            EXPECT_TRUE(operador.last().contains(QString::fromUtf8("ainda não é conhecido"))) << operador.last().toStdString();
            EXPECT_EQ(escritas.size(), 1u);
            EXPECT_TRUE(CadClie.CadClieContatoPendente);
        } else {
            ASSERT_EQ(escritas.size(), 2u);
            EXPECT_TRUE(escritas.back().contains("'MARIA'"));
            EXPECT_TRUE(escritas.back().contains(caso.commitou ? "Values(20,2," : "Values(20,1,")) << escritas.back().sql.toStdString();
            EXPECT_EQ(db.committed(escrita), caso.commitou ? 2 : 1);
            EXPECT_FALSE(CadClie.CadClieContatoPendente);
            // The earlier contact's outcome is told either way, in its own words.
            EXPECT_TRUE(operador.texts().join(" ").contains(QString::fromUtf8(caso.commitou ? "contato anterior foi gravado"
                                                                                          : "contato anterior não foi gravado")))
                << operador.texts().join(" | ").toStdString();
        }
        f.reject();
    }
}

// The same contact saved again after its outcome stayed unknown, its name
// corrected: the row the server holds of that edit is this contact's, and the
// correction goes to it; found not written, the contact is written once.
TEST_F(CadClieContatoPendente, OMesmoContatoCorrigidoVaiParaALinhaQueOServidorTem)
{
    for (const bool commitou : {true, false}) {
        SCOPED_TRACE(commitou ? "committed" : "dropped");
        db.clearRules();
        db.clearCalls();
        CadClieBase::SetUp();
        operador.clear();
        ServidorModelo servidor(db);
        LateraisModelar(servidor);
        db.on(kChecagemToken).dropped().once();
        FakeRule& r = db.on("Insert Into CONTAT_CLIE");
        (commitou ? r.lost() : r.dropped()).once();
        TFCadClie f;
        abrir(f);
        f.PageControl1->setCurrentWidget(f.TSContatos);
        auto* nome = w<QLineEdit>(f, "EditContNome");
        QTest::mouseClick(w<QPushButton>(f, "SBIncCont"), Qt::LeftButton);
        QTest::keyClicks(nome, "JOAO");
        QTest::mouseClick(w<QPushButton>(f, "SBSalCont"), Qt::LeftButton);
        EXPECT_TRUE(operador.last().contains(QString::fromUtf8("não foi possível saber"))) << operador.last().toStdString();
        EXPECT_TRUE(CadClie.CadClieContatoPendente);
        QTest::keyClicks(nome, " PEDRO");
        QTest::mouseClick(w<QPushButton>(f, "SBSalCont"), Qt::LeftButton);
        EXPECT_FALSE(CadClie.CadClieContatoPendente) << operador.texts().join(" | ").toStdString();
        EXPECT_EQ(db.committed("Insert Into CONTAT_CLIE"), 1);
        EXPECT_EQ(db.callsWith("Update CONTAT_CLIE").size(), commitou ? 1u : 0u);
        const auto linhas = servidor.estado().at("CONTAT_CLIE").linhas;
        ASSERT_EQ(linhas.size(), 1u);
        EXPECT_EQ(linhas[0]["CONTNOME"], "JOAO PEDRO");
        EXPECT_EQ(linhas[0]["CONTCODIGO"].toInt(), 1);
        f.reject();
    }
}

// The customer record with a second workstation on the same database: a save
// never overwrites what another workstation saved since the record was read,
// an observation added elsewhere stays in the text the save writes, and two
// new customers started together never take one number.
#include "CadClieSupport.h"
#include "core/ComoLido.h"
#include "customers/UCadClieGravar.h"
#include "tests/support/RespostaPerdida.h"
#include "platform/money/Money.h"

#include <QPushButton>
#include <QRegularExpression>
#include <optional>

namespace {

using Tabelas = ServidorModelo::Tabelas;
const QStringList kOutraEstacaoColunas = {"CLIECODIGO", "CLIENOME", "CLIEFISIJUR", "TIPCAD", "CLIELIMICRED",
                              "CLIEEMAIL",  "CLIEOBS",  "CLIENASC",    "DATEMIRG", "FONEFIRMA"};

class ClienteOutraEstacao : public CadClieAlterar {
protected:
    std::unique_ptr<ServidorModelo> servidor;
    ServidorModelo::Tabela* clientes = nullptr;
    ServidorModelo::Tabela* observacoes = nullptr;

    void SetUp() override
    {
        CadClieAlterar::SetUp();
        servidor = std::make_unique<ServidorModelo>(db);
        clientes = &servidor->tabela(
            "CLIENTE", kOutraEstacaoColunas, {},
            {{{"CLIECODIGO", 20}, {"CLIENOME", "JOSE"}, {"CLIEFISIJUR", "F"}, {"TIPCAD", 5}, {"CLIELIMICRED", "100.00"}, {"CLIEEMAIL", ""},
              {"CLIEOBS", ""}, {"CLIENASC", QDateTime(QDate(1980, 3, 15), QTime(0, 0))}, {"DATEMIRG", QVariant()},
              {"FONEFIRMA", ""}}});
        observacoes = &servidor->tabela("CLIENTE_OBSERV", {"CLICOD", "SEGOBS", "CLIOBS", "USUARIO", "DATLAN"}, "SEGOBS");
        // The save sets the customer's columns from what it was given.
        servidor->escrita("SP_CLIENTE_CADASTRO", [](Tabelas& t, const FakeCall& c) {
            if (c.procedure != "SP_CLIENTE_CADASTRO") return;
            const qint64 codigo = c.input("CLIECODIGO").toLongLong();
            const QVariantMap v = ClienteCadastroColunas(c);
            t["CLIENTE"].alterar([codigo](const QVariantMap& l) { return l["CLIECODIGO"].toLongLong() == codigo; }, v);
        });
        db.proc("SP_CLIENTE_CADASTRO").reply([](const FakeCall& c) {
            FakeAnswer a;
            a.outputs = {{"CLIECODIGO", c.input("CLIECODIGO")}, {"RES", ""}, {"CODRET", 0}};
            return a;
        });
        db.proc("SP_CLIENTE_CADASTRO_1").reply([](const FakeCall& c) {
            FakeAnswer a;
            a.outputs = {{"CLIECODIGO", c.input("CLIECODIGO")}, {"RES", ""}, {"CODRET", 0}};
            return a;
        });
        // The record's load, and the rows read again, as the server holds them.
        db.on("FROM CLIENTE C LEFT JOIN USUARIO UC").reply([this](const FakeCall&) {
            const Tabelas t = servidor->estado();
            qint64 marca = 0;
            for (const QVariantMap& o : t.at("CLIENTE_OBSERV").linhas) marca = std::max(marca, o["SEGOBS"].toLongLong());
            FakeAnswer a;
            a.columns = kOutraEstacaoColunas + QStringList{"OBSMARCA"};
            for (const QVariantMap& l : t.at("CLIENTE").linhas) {
                QVariantList r;
                for (const QString& k : kOutraEstacaoColunas) r << l.value(k);
                a.rows.push_back(r << marca);
            }
            return a;
        });
        const auto doCliente = [](const QVariantMap& l, const FakeCall& c) { return l.value("CLICOD") == c.binds.value(0); };
        servidor->linhas("FROM CLIENTE_OBSERV LEFT JOIN USUARIO", "CLIENTE_OBSERV", {"SEGOBS", "CLIOBS", "USUARIO", "DATLAN"}, doCliente);
    }
    QVariantMap noServidor() const { return servidor->estado().at("CLIENTE").linhas.front(); }
    // The writes the road sent so far (another workstation's change lands before the next ones).
    int escritas() const
    {
        int n = 0;
        for (const FakeCall& c : db.calls()) n += servidor->escreve(c) ? 1 : 0;
        return n;
    }
    void digitarEmail(TFCadClie& f, const QString& email)
    {
        f.EditEmail->setFocus();
        f.EditEmail->selectAll();
        QTest::keyClicks(f.EditEmail, email);
    }
};

}  // namespace

// Another workstation renames the customer and lowers its limit while this one
// types an e-mail: the save's batch finds the row no longer as read, writes
// nothing, and the operator sees the server's customer; saving again goes over
// what he now sees.
TEST_F(ClienteOutraEstacao, UmClienteGravadoEmOutraEstacaoNaoESobrescrito)
{
    TFCadClie f;
    abrir(f);
    ASSERT_EQ(f.EditNome->text(), "JOSE");
    clientes->linhas.front()["CLIENOME"] = "JOSE DA SILVA";
    clientes->linhas.front()["CLIELIMICRED"] = "50.00";
    digitarEmail(f, "jose@exemplo.com.br");
    QTest::keyClick(f.EditNome, Qt::Key_F3);

    const FakeCall gravar = db.callsTo("SP_CLIENTE_CADASTRO").back();
    EXPECT_TRUE(gravar.contains("WITH (UPDLOCK, HOLDLOCK) WHERE CLIECODIGO=20 AND CLIENOME<>'JOSE')")) << gravar.sql.toStdString();
    EXPECT_EQ(noServidor()["CLIENOME"], "JOSE DA SILVA");
    EXPECT_EQ(Money::fromVariant(noServidor()["CLIELIMICRED"]), Money(50));
    EXPECT_EQ(noServidor()["CLIEEMAIL"].toString(), "");
    EXPECT_TRUE(operador.last().contains(QString::fromUtf8("alterado em outra estação"))) << operador.last().toStdString();
    EXPECT_TRUE(operador.last().contains(QString::fromUtf8("nada foi gravado")));
    EXPECT_FALSE(CadClie.CadClieGravado);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.EditNome->text(), "JOSE DA SILVA");
    EXPECT_EQ(Money::parse(f.EditLimite->text().remove('.').replace(',', '.')).value_or(Money()), Money(50));

    // The operator decides: the e-mail again, over the customer as the server has it.
    digitarEmail(f, "jose@exemplo.com.br");
    QTest::keyClick(f.EditNome, Qt::Key_F3);
    EXPECT_TRUE(CadClie.CadClieGravado);
    EXPECT_EQ(noServidor()["CLIENOME"], "JOSE DA SILVA");
    EXPECT_EQ(Money::fromVariant(noServidor()["CLIELIMICRED"]), Money(50));
    EXPECT_EQ(noServidor()["CLIEEMAIL"], "jose@exemplo.com.br");
}

// Nothing changed meanwhile: the save sends what the record read and goes
// through (the firm's phone, which no field shows, among it: never blanked);
// its own row read again is what a later save compares.
TEST_F(ClienteOutraEstacao, SemOutraEstacaoOCadastroEGravadoComoLido)
{
    clientes->linhas.front()["CLIEOBS"] = "TEXTO ANTIGO";
    clientes->linhas.front()["FONEFIRMA"] = "(11) 3333-4444";
    TFCadClie f;
    abrir(f);
    digitarEmail(f, "jose@exemplo.com.br");
    QTest::keyClick(f.EditNome, Qt::Key_F3);
    EXPECT_TRUE(CadClie.CadClieGravado);
    EXPECT_EQ(db.callsTo("SP_CLIENTE_CADASTRO").back().input("CLIEOBS"), "TEXTO ANTIGO");   // as loaded
    EXPECT_EQ(db.callsTo("SP_CLIENTE_CADASTRO").back().input("FONEFIRMA").toString(), "(11) 3333-4444");
    EXPECT_EQ(noServidor()["FONEFIRMA"].toString(), "(11) 3333-4444");
    EXPECT_EQ(noServidor()["CLIEEMAIL"], "jose@exemplo.com.br");
    EXPECT_FALSE(operador.last().contains(QString::fromUtf8("outra estação")));
}

// Another workstation adds an observation (its row, and the text it rebuilds)
// while this record is open: the save is refused over the text written
// elsewhere, and saved again it keeps that observation in the text it writes.
TEST_F(ClienteOutraEstacao, UmaObservacaoIncluidaEmOutraEstacaoFicaNoTextoGravado)
{
    TFCadClie f;
    abrir(f);
    observacoes->inserir({{"CLICOD", 20}, {"CLIOBS", "LIGAR ANTES DE ENTREGAR"}, {"USUARIO", "BETO"},
                          {"DATLAN", QDateTime(QDate(2026, 12, 15), QTime(10, 30))}});
    clientes->linhas.front()["CLIEOBS"] = QString("BETO - 15/12/2026 10:30\rLIGAR ANTES DE ENTREGAR\r");
    digitarEmail(f, "jose@exemplo.com.br");
    QTest::keyClick(f.EditNome, Qt::Key_F3);
    // The text was written elsewhere since read: refused, the server's customer shown; saved again over it.
    EXPECT_TRUE(operador.last().contains(QString::fromUtf8("alterado em outra estação"))) << operador.last().toStdString();
    EXPECT_FALSE(CadClie.CadClieGravado);
    digitarEmail(f, "jose@exemplo.com.br");
    QTest::keyClick(f.EditNome, Qt::Key_F3);
    EXPECT_TRUE(CadClie.CadClieGravado);
    const QString enviado = db.callsTo("SP_CLIENTE_CADASTRO").back().input("CLIEOBS").toString();
    EXPECT_TRUE(enviado.contains("LIGAR ANTES DE ENTREGAR")) << enviado.toStdString();
    EXPECT_TRUE(noServidor()["CLIEOBS"].toString().contains("LIGAR ANTES DE ENTREGAR"));
    EXPECT_EQ(noServidor()["CLIEEMAIL"], "jose@exemplo.com.br");
    // The batch also refuses an observation added between that read and the save.
    EXPECT_TRUE(db.callsTo("SP_CLIENTE_CADASTRO").back().contains("CLIENTE_OBSERV WITH (UPDLOCK, HOLDLOCK) WHERE CLICOD=20 AND SEGOBS>1)"));
}

// The columns the save writes are compared as read, the dates, the
// observation text and the firm's phone (no field shows it) among them:
// another workstation's value saved while this record was open is never
// written over by this one's save of another field; the operator is told
// and sees the server's customer.
TEST_F(ClienteOutraEstacao, ColunasGravadasEmOutraEstacaoNaoSaoSobrescritas)
{
    struct Caso {
        const char* coluna;
        QVariant outra;   // what the other workstation saved
    };
    const Caso casos[] = {{"CLIENASC", QDateTime(QDate(1981, 4, 16), QTime(0, 0))},
                          {"DATEMIRG", QDateTime(QDate(2015, 3, 1), QTime(0, 0))},
                          {"CLIEOBS", QString("PAGA SEMPRE EM DINHEIRO")},
                          {"FONEFIRMA", QString("(11) 3333-4444")}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.coluna);
        Db::PendentesLimpar();
        operador.clear();
        db.clearCalls();
        clientes->linhas.front() = QVariantMap{{"CLIECODIGO", 20}, {"CLIENOME", "JOSE"}, {"CLIEFISIJUR", "F"}, {"TIPCAD", 5},
                                              {"CLIELIMICRED", "100.00"}, {"CLIEEMAIL", ""}, {"CLIEOBS", ""},
                                              {"CLIENASC", QDateTime(QDate(1980, 3, 15), QTime(0, 0))}, {"DATEMIRG", QVariant()},
                                              {"FONEFIRMA", ""}};
        TFCadClie f;
        abrir(f);
        EXPECT_EQ(f.EditNascimento->text(), "15/03/1980");
        clientes->linhas.front()[c.coluna] = c.outra;
        digitarEmail(f, "jose@exemplo.com.br");
        QTest::keyClick(f.EditNome, Qt::Key_F3);
        EXPECT_EQ(noServidor()[c.coluna], c.outra);
        EXPECT_EQ(noServidor()["CLIEEMAIL"].toString(), "");
        EXPECT_TRUE(operador.last().contains(QString::fromUtf8("alterado em outra estação"))) << operador.texts().join('\n').toStdString();
        EXPECT_FALSE(CadClie.CadClieGravado);
        // Saved again over what the server now shows, the other's value stays.
        digitarEmail(f, "jose@exemplo.com.br");
        QTest::keyClick(f.EditNome, Qt::Key_F3);
        EXPECT_TRUE(CadClie.CadClieGravado) << operador.texts().join('\n').toStdString();
        EXPECT_EQ(noServidor()[c.coluna], c.outra);
        EXPECT_EQ(noServidor()["CLIEEMAIL"], "jose@exemplo.com.br");
    }
}

// This workstation's own save whose answer was lost and whose outcome check
// failed is settled before the next F3: committed, what the record read is
// what it set, so the next save (another e-mail) goes over it and is never
// told "alterado em outra estação"; dropped, the next save goes over the row
// as first read.
TEST_F(ClienteOutraEstacao, ASuaPropriaGravacaoDesconhecidaNaoEOutraEstacao)
{
    for (const bool commitou : {true, false}) {
        SCOPED_TRACE(commitou ? "committed, answer lost" : "dropped before its commit");
        Db::PendentesLimpar();
        operador.clear();
        db.clearCalls();
        clientes->linhas.front()["CLIEEMAIL"] = "";
        TFCadClie f;
        abrir(f);
        FakeRule& gravar = db.proc("SP_CLIENTE_CADASTRO");
        (commitou ? gravar.lost() : gravar.dropped()).once();
        db.on(kChecagemToken).dropped().once();
        digitarEmail(f, "jose@exemplo.com.br");
        QTest::keyClick(f.EditNome, Qt::Key_F3);
        ASSERT_TRUE(f.isVisible());
        ASSERT_TRUE(operador.last().contains(QString::fromUtf8("Não se sabe"))) << operador.texts().join('\n').toStdString();
        EXPECT_EQ(noServidor()["CLIEEMAIL"].toString(), commitou ? "jose@exemplo.com.br" : "");

        operador.clear();
        digitarEmail(f, "jose@loja.com.br");
        QTest::keyClick(f.EditNome, Qt::Key_F3);
        const QString dito = operador.texts().join('\n');
        EXPECT_FALSE(dito.contains(QString::fromUtf8("outra estação"))) << dito.toStdString();
        EXPECT_TRUE(dito.contains(QString::fromUtf8(commitou ? "foi gravado" : "não foi gravado"))) << dito.toStdString();
        EXPECT_TRUE(CadClie.CadClieGravado) << dito.toStdString();
        EXPECT_EQ(noServidor()["CLIEEMAIL"], "jose@loja.com.br");
        EXPECT_EQ(noServidor()["CLIENOME"], "JOSE");
    }
}

// The record left open overnight after its own save's answer was lost and its
// check failed: F3 the next day with the same values finds that save written
// (a new attempt: told, nothing sent), and what the record read is what that
// save set. The next change goes over it, never told "outra estação"; another
// workstation's rename in between is still refused and shown.
TEST_F(ClienteOutraEstacao, ASuaPropriaGravacaoAchadaNoDiaSeguinteEOQueORegistroLeu)
{
    for (const bool outra : {false, true}) {
        SCOPED_TRACE(outra ? "renamed elsewhere after the morning's F3" : "no other workstation");
        Db::PendentesLimpar();
        operador.clear();
        db.clearCalls();
        clientes->linhas.front()["CLIENOME"] = "JOSE";
        clientes->linhas.front()["CLIEEMAIL"] = "";
        TFCadClie f;
        abrir(f);
        db.proc("SP_CLIENTE_CADASTRO").lost().once();
        db.on(kChecagemToken).dropped().once();
        digitarEmail(f, "jose@exemplo.com.br");
        QTest::keyClick(f.EditNome, Qt::Key_F3);
        ASSERT_TRUE(operador.last().contains(QString::fromUtf8("Não se sabe"))) << operador.texts().join('\n').toStdString();

        const DiaSeguinte dia;
        operador.clear();
        QTest::keyClick(f.EditNome, Qt::Key_F3);
        ASSERT_TRUE(operador.texts().join('\n').contains("nada foi enviado agora")) << operador.texts().join('\n').toStdString();
        ASSERT_EQ(db.callsTo("SP_CLIENTE_CADASTRO").size(), 1u);
        ASSERT_TRUE(f.isVisible());
        if (outra)
            servidor->outraEstacao(escritas(), [](Tabelas& t, const FakeCall&) {
                t["CLIENTE"].alterar([](const QVariantMap& l) { return l["CLIECODIGO"].toInt() == 20; }, {{"CLIENOME", "JOSE DA SILVA"}});
            });

        operador.clear();
        digitarEmail(f, "jose@loja.com.br");
        QTest::keyClick(f.EditNome, Qt::Key_F3);
        const QString dito = operador.texts().join('\n');
        EXPECT_TRUE(db.callsTo("SP_CLIENTE_CADASTRO").back().contains("CLIEEMAIL<>'jose@exemplo.com.br'"));
        EXPECT_EQ(dito.contains(QString::fromUtf8("alterado em outra estação")), outra) << dito.toStdString();
        EXPECT_EQ(CadClie.CadClieGravado, !outra) << dito.toStdString();
        EXPECT_EQ(noServidor()["CLIEEMAIL"], outra ? "jose@exemplo.com.br" : "jose@loja.com.br");
        EXPECT_EQ(noServidor()["CLIENOME"], outra ? "JOSE DA SILVA" : "JOSE");
        if (outra) EXPECT_EQ(f.EditNome->text(), "JOSE DA SILVA");
    }
}

// After its own save, what the record read is what that save set, never the
// row read again: another workstation's change landing right after it (while
// the server's check keeps the record open) is not taken for "as read", so the
// next F3 is refused over it instead of writing over it.
TEST_F(ClienteOutraEstacao, DepoisDaSuaGravacaoOLidoEOQueEleGravouNaoOQueOutraEstacaoGravou)
{
    TFCadClie f;
    abrir(f);
    // The server's check keeps the record open once (a credit consultation is due).
    db.proc("SP_CLIENTE_CADASTRO_1").outputs({{"CLIECODIGO", 20}, {"RES", ""}, {"CODRET", 3}}).once();
    // Another workstation renames the customer just after this save's change.
    servidor->outraEstacao(escritas() + 1, [](Tabelas& t, const FakeCall&) {
        t["CLIENTE"].alterar([](const QVariantMap& l) { return l["CLIECODIGO"].toInt() == 20; }, {{"CLIENOME", "JOSE DA SILVA"}});
    });
    digitarEmail(f, "jose@exemplo.com.br");
    QTest::keyClick(f.EditNome, Qt::Key_F3);
    ASSERT_TRUE(f.isVisible());
    EXPECT_EQ(noServidor()["CLIEEMAIL"], "jose@exemplo.com.br");
    EXPECT_EQ(noServidor()["CLIENOME"], "JOSE DA SILVA");

    operador.clear();
    QTest::keyClick(f.EditNome, Qt::Key_F3);
    EXPECT_EQ(noServidor()["CLIENOME"], "JOSE DA SILVA");
    EXPECT_TRUE(operador.last().contains(QString::fromUtf8("alterado em outra estação"))) << operador.texts().join('\n').toStdString();
    EXPECT_FALSE(CadClie.CadClieGravado);
    EXPECT_EQ(f.EditNome->text(), "JOSE DA SILVA");
}

namespace {
class ClienteColunasLista : public ClienteOutraEstacao {};
}  // namespace

// The customer's row is one list: every parameter the save sends to
// SP_CLIENTE_CADASTRO either writes a column its batch compares as read, or is
// named as writing none; for either person kind's document columns. The PIX
// data the save's last step writes are in the list too.
TEST_F(ClienteColunasLista, CadaColunaQueOCadastroGravaEComparadaComoLida)
{
    for (const bool juridica : {false, true}) {
        SCOPED_TRACE(juridica ? "company" : "person");
        db.clearCalls();
        CadClieValores v;
        v.juridica = juridica;
        v.nome = "JOSE";
        v.nascimento = "15/03/1980";
        v.emissao = QDate(2015, 3, 1);
        v.observacao = "PAGA EM DIA";
        ComoLidoLinha lida(QStringLiteral("CLIENTE"), {{QStringLiteral("CLIECODIGO"), 20}}, ClienteColunas());
        lida.ler(noServidor());
        ClienteAlterarGravar(v, 20, lida);
        ASSERT_EQ(db.callsTo("SP_CLIENTE_CADASTRO").size(), 1u);
        const FakeCall c = db.callsTo("SP_CLIENTE_CADASTRO").back();
        QStringList escritas;
        for (const auto& [parametro, valor] : c.inputs) {
            if (ClienteCadastroOutrosParametros().contains(parametro)) continue;
            const QString coluna = ClienteCadastroColuna(parametro, juridica);
            ASSERT_FALSE(coluna.isEmpty()) << parametro.toStdString() << ": sent, neither a column of the row nor named apart";
            escritas << coluna;
            const QRegularExpression comparada("WHERE CLIECODIGO=20 AND " + coluna + "(<>| IS NULL)");
            EXPECT_TRUE(c.sql.contains(comparada)) << parametro.toStdString() << " writes " << coluna.toStdString();
        }
        for (const char* k : {"CLIENASC", "CLIEOBS", "DATEMIRG", "FONEFIRMA", juridica ? "CLIECNPJ" : "CLIECPF", juridica ? "CLIEIE" : "CLIERG"})
            EXPECT_TRUE(escritas.contains(QLatin1String(k))) << k;
    }
    ComoLidoLinha lida(QStringLiteral("CLIENTE"), {{QStringLiteral("CLIECODIGO"), 20}}, ClienteColunas());
    const QVariantMap pix = CadCliePixColunas(CadCliePix{});
    for (auto i = pix.cbegin(); i != pix.cend(); ++i) EXPECT_TRUE(lida.tem(i.key())) << i.key().toStdString();
    // As the server keeps it: a birth date typed is the date, a name at the procedure's length.
    lida.ler({});
    lida.gravada({{"CLIENASC", QDate(1980, 3, 15)}, {"CLIENOME", QString(70, 'A')}});
    EXPECT_EQ(lida.valor("CLIENASC"), QVariant(QDateTime(QDate(1980, 3, 15), QTime(0, 0))));
    EXPECT_EQ(lida.valor("CLIENOME").toString().size(), 60);
    EXPECT_TRUE(ComoLidoCondicao(lida.condicao()).contains("CLIENASC<>'1980-03-15T00:00:00.000'"));
}

namespace {

class ClienteNovoNumero : public CadClieTela {
protected:
    std::unique_ptr<ServidorModelo> servidor;
    void SetUp() override
    {
        CadClieTela::SetUp();
        servidor = std::make_unique<ServidorModelo>(db);
        servidor->tabela("CLIENTE", {"CLIECODIGO", "CLIEOBS"});
        LateraisModelar(*servidor);
    }
};

}  // namespace

// Two workstations start a customer together: the number is taken under a lock
// held to the insert's commit; a key violation that still comes (a server
// whose lock another program ignores) is numbered again, and only after three
// in a row told in plain words, nothing written.
TEST_F(ClienteNovoNumero, DoisClientesNovosAoMesmoTempoNuncaTomamOMesmoNumero)
{
    struct Caso {
        int violacoes;
        bool gravado;
    };
    const Caso casos[] = {{0, true}, {1, true}, {2, true}, {3, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.violacoes);
        db.clearCalls();
        operador.clear();
        Db::PendentesLimpar();
        CadClieReiniciar();
        db.on("SELECT @CLI CLI").row({"CLI"}, {10000001});
        if (c.violacoes > 0) {
            const QString violacao = "Violation of PRIMARY KEY constraint 'PK_CLIENTE'. Cannot insert duplicate key in object "
                                     "'dbo.CLIENTE'. The duplicate key value is (10000001).";
            FakeRule& r = db.on("SELECT @CLI CLI").error(violacao);
            for (int i = 1; i < c.violacoes; ++i) r.then().error(violacao);
            r.once();
        }
        TFCadClie f;
        abrirNovo(f);
        QTest::keyClicks(f.EditNome, "ANA");
        f.PageControl1->setCurrentWidget(f.TSContatos);
        QTest::mouseClick(w<QPushButton>(f, "SBIncCont"), Qt::LeftButton);
        w<QLineEdit>(f, "EditContNome")->insert("JOAO");
        operador.answer(false);
        QTest::mouseClick(w<QPushButton>(f, "SBSalCont"), Qt::LeftButton);

        const auto lotes = db.callsWith("INSERT INTO CLIENTE(");
        ASSERT_EQ(int(lotes.size()), std::min(c.violacoes + 1, kNumeracaoTentativas));
        for (const FakeCall& l : lotes) {
            EXPECT_TRUE(l.contains("MAX(CLIECODIGO),0)+1 FROM CLIENTE WITH (UPDLOCK, HOLDLOCK)")) << l.sql.toStdString();
            EXPECT_TRUE(l.sql.indexOf("BEGIN TRAN") < l.sql.indexOf("MAX(CLIECODIGO)"));
            EXPECT_TRUE(l.sql.indexOf("COMMIT TRAN") > l.sql.indexOf("INSERT INTO CLIENTE("));
        }
        EXPECT_EQ(CadClie.CadClieCodigo, c.gravado ? 10000001 : 0);
        EXPECT_EQ(db.callsWith("Insert Into CONTAT_CLIE").size(), c.gravado ? 1u : 0u) << operador.texts().join('\n').toStdString();
        if (!c.gravado) {
            EXPECT_TRUE(operador.texts().join('\n').contains(QString::fromUtf8("Outra estação gravou um cliente com o mesmo código")))
                << operador.texts().join('\n').toStdString();
            EXPECT_FALSE(operador.texts().join('\n').contains("PRIMARY KEY"));
        }
        f.reject();
    }
}


// A new customer saved with no side record is numbered by SP_CLIENTE_CADASTRO
// itself: its batch first takes a lock on the highest code, held to its
// commit, so two workstations saving one each number one after the other; a
// key violation that still comes (another program numbering) is sent again,
// and after three in a row told in plain words, nothing written.
TEST_F(ClienteNovoNumero, UmClienteNovoNumeradoPeloProcedimentoTomaONumeroSobTrava)
{
    for (const int violacoes : {0, 1, 3}) {
        SCOPED_TRACE(violacoes);
        db.clearCalls();
        operador.clear();
        Db::PendentesLimpar();
        CadClieReiniciar();
        db.proc("SP_CLIENTE_CADASTRO").outputs({{"CLIECODIGO", 10000001}, {"RES", ""}, {"CODRET", 0}});
        db.proc("SP_CLIENTE_CADASTRO_1").outputs({{"CLIECODIGO", 10000001}, {"RES", ""}, {"CODRET", 0}});
        if (violacoes > 0) {
            const QString violacao = "Violation of PRIMARY KEY constraint 'PK_CLIENTE'. Cannot insert duplicate key in object "
                                     "'dbo.CLIENTE'. The duplicate key value is (10000001).";
            FakeRule& r = db.proc("SP_CLIENTE_CADASTRO").error(violacao);
            for (int i = 1; i < violacoes; ++i) r.then().error(violacao);
            r.once();
        }
        TFCadClie f;
        abrirNovo(f);
        QTest::keyClicks(f.EditNome, "ANA");
        QTest::keyClick(f.EditNome, Qt::Key_F3);
        const auto lotes = db.callsTo("SP_CLIENTE_CADASTRO");
        ASSERT_EQ(int(lotes.size()), std::min(violacoes + 1, kNumeracaoTentativas));
        for (const FakeCall& l : lotes) {
            EXPECT_EQ(l.input("CLIECODIGO").toInt(), 0);
            const int trava = int(l.sql.indexOf("MAX(CLIECODIGO) FROM CLIENTE WITH (UPDLOCK, HOLDLOCK)"));
            EXPECT_GE(trava, 0) << l.sql.toStdString();
            EXPECT_LT(l.sql.indexOf("BEGIN TRANSACTION"), trava);
            EXPECT_LT(trava, int(l.sql.indexOf("SP_CLIENTE_CADASTRO")));
        }
        const QString dito = operador.texts().join('\n');
        EXPECT_EQ(CadClie.CadClieGravado, violacoes < kNumeracaoTentativas) << dito.toStdString();
        EXPECT_FALSE(dito.contains("PRIMARY KEY")) << dito.toStdString();
        if (violacoes >= kNumeracaoTentativas)
            EXPECT_TRUE(dito.contains(QString::fromUtf8("Outra estação gravou um cliente com o mesmo código"))) << dito.toStdString();
        if (f.isVisible()) f.reject();
    }
}

namespace {

// A new customer's provisional row on a server that keeps every column its
// batch inserts (its variables as the batch sets them), and the save's change
// of it; the first phone is what makes the row.
class ClienteNovoComoLido : public CadClieTela {
protected:
    std::unique_ptr<ServidorModelo> servidor;
    // A fresh server, session and operator for each case.
    void preparar()
    {
        db.clearRules();
        db.clearCalls();
        operador.clear();
        Db::PendentesLimpar();
        CadClieIniciar(db);
        servidor = std::make_unique<ServidorModelo>(db);
        servidor->tabela("CLIENTE", {"CLIECODIGO"});
        LateraisModelar(*servidor);
        ClienteNovoModelar(*servidor, 41);
        servidor->maximo("SELECT @COD CODIGO", "CLIENTE_FONE", "CODFONE", "CODIGO");
        // The record's read of the row, every column of its list as the server holds it.
        db.on("FROM CLIENTE C LEFT JOIN USUARIO UC").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"CLIECODIGO", "OBSMARCA"};
            for (const ComoLidoColuna& k : ClienteColunas()) a.columns << k.nome;
            const Tabelas t = servidor->estado();
            for (const QVariantMap& l : t.at("CLIENTE").linhas) {
                QVariantList r{l.value("CLIECODIGO"), 0};
                for (const ComoLidoColuna& k : ClienteColunas()) r << l.value(k.nome);
                a.rows.push_back(r);
            }
            return a;
        });
        db.on("SELECT @CLI CLI").row({"CLI"}, {41});
        db.proc("SP_FONE_MASK").outputs({{"FONE", "(11) 99999-0000"}});
        for (const char* p : {"SP_CLIENTE_CADASTRO", "SP_CLIENTE_CADASTRO_1"})
            db.proc(p).reply([](const FakeCall& c) {
                FakeAnswer a;
                a.outputs = {{"CLIECODIGO", c.input("CLIECODIGO")}, {"RES", ""}, {"CODRET", 0}};
                return a;
            });
    }
    QVariantMap noServidor() const { return servidor->estado().at("CLIENTE").linhas.front(); }
    int escritas() const
    {
        int n = 0;
        for (const FakeCall& c : db.calls()) n += servidor->escreve(c) ? 1 : 0;
        return n;
    }
};

}  // namespace

// The provisional row (its answer seen, or lost with its check failed and
// found written by F3) is what the record read: every column it set, as it
// sent them, never nothing and never what is typed now. With no other
// workstation the save goes over it (the name corrected, no "outra
// estação"); another workstation's change of any of them since is refused
// and told, what was typed stays on the screen, and F3 again writes over it.
TEST_F(ClienteNovoComoLido, OProvisorioEOQueORegistroLeu)
{
    struct Outra {
        const char* coluna;
        QVariant valor;
    };
    const std::optional<Outra> outras[] = {std::nullopt, Outra{"CLIEEMAIL", "ana@outra.com.br"}, Outra{"PAI", "JOAO"}, Outra{"CLASS", 3},
                                               Outra{"VENDEDOR", 9}};
    for (const bool perdida : {false, true})
        for (const std::optional<Outra>& outra : outras) {
            SCOPED_TRACE(std::string(perdida ? "answer lost, found written by F3" : "answered") + " / " +
                         (outra ? std::string("another workstation changed ") + outra->coluna : "no other workstation"));
            preparar();
            if (perdida) {
                db.on("INSERT INTO CLIENTE(").row({"CLI"}, {41}).lost().once();
                db.on(kChecagemToken).dropped().once();
            }
            TFCadClie f;
            abrirNovo(f);
            f.CBTipoCadastro->setCurrentIndex(f.CBTipoCadastro->findText("INDICADOR"));
            QTest::keyClicks(f.EditNome, "ANA");
            f.EditNascimento->setFocus();
            QTest::keyClicks(f.EditNascimento, "15031980");
            f.CBTipoFone->setEditText("Celular");
            QTest::keyClicks(f.EditFone, "11999990000");
            QTest::keyClick(f.EditFone, Qt::Key_Return);
            ASSERT_EQ(operador.texts().join('\n').contains(QString::fromUtf8("não foi possível saber")), perdida)
                << operador.texts().join('\n').toStdString();
            ASSERT_EQ(noServidor()["CLIENOME"], "ANA");
            ASSERT_EQ(noServidor()["CLIENASC"], QDateTime(QDate(1980, 3, 15), QTime(0, 0)));
            if (outra)
                servidor->outraEstacao(escritas(), [outra](Tabelas& t, const FakeCall&) {
                    t["CLIENTE"].alterar([](const QVariantMap& l) { return l["CLIECODIGO"].toInt() == 41; }, {{outra->coluna, outra->valor}});
                });
            f.EditFone->clear();
            QTest::keyClicks(f.EditNome, " MARIA");
            operador.clear();
            QTest::keyClick(f.EditNome, Qt::Key_F3);
            ASSERT_FALSE(db.callsTo("SP_CLIENTE_CADASTRO").empty());
            EXPECT_TRUE(db.callsTo("SP_CLIENTE_CADASTRO").front().contains("WHERE CLIECODIGO=41 AND CLIENOME<>'ANA')"))
                << db.callsTo("SP_CLIENTE_CADASTRO").front().sql.toStdString();
            const QString dito = operador.texts().join('\n');
            EXPECT_EQ(dito.contains(QString::fromUtf8("outra estação")), outra.has_value()) << dito.toStdString();
            EXPECT_EQ(CadClie.CadClieGravado, !outra) << dito.toStdString();
            EXPECT_EQ(noServidor()["CLIENOME"], outra ? "ANA" : "ANA MARIA");
            if (outra) {
                EXPECT_EQ(noServidor()[outra->coluna], outra->valor);
                ASSERT_TRUE(f.isVisible());
                EXPECT_EQ(f.EditNome->text(), "ANA MARIA");
                QTest::keyClick(f.EditNome, Qt::Key_F3);
                EXPECT_TRUE(CadClie.CadClieGravado) << operador.texts().join('\n').toStdString();
                EXPECT_EQ(noServidor()["CLIENOME"], "ANA MARIA");
            }
            EXPECT_EQ(db.callsWith("INSERT INTO CLIENTE(").size(), 1u);
            if (f.isVisible()) f.reject();
        }
}

// The customer record swept on the real form: a new customer typed with an
// address, a contact and a sale alert, then saved (F3); and a stored
// customer's name changed and saved. Each write is lost, dropped or refused
// in turn, then the operator presses the same button again, or closes the
// record and types it again.
#include "CadClieSupport.h"
#include "customers/UCadClieAlertas.h"
#include "customers/UCadClieGravar.h"
#include "customers/UPesqClie.h"
#include "platform/widgets/Grade.h"
#include "finance/PassosDevidos.h"
#include "platform/money/Money.h"
#include "tests/support/PassosEspera.h"
#include "tests/support/Varredura.h"
#include "tests/support/VarreduraParada.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QRegularExpression>
#include <iostream>
#include <optional>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using Tabelas = ServidorModelo::Tabelas;

QString ClienteTexto(QString v) { return v.replace(QStringLiteral("''"), QStringLiteral("'")); }

struct MundoCliente : Varredura::Mundo {
    TDM1 dm;
    std::unique_ptr<TFCadClie> f;
    QString anterior = Paths::pastaPrograma();
    bool novo;
    int feitos = 0;   // the road's steps done
    int feitosNaParada = 0;   // the steps the operator saw done when the program stopped

    MundoCliente(bool novoCliente, const QString& pasta) : novo(novoCliente)
    {
        // The data module reads its connection before the record gets the program's folder.
        Paths::definirPastaPrograma(pasta);
        DM1 = &dm;
        CadClieIniciar(banco);
        banco.on(QRegularExpression("Select INCLUIR\\s+From ACESSO Where USUCOD=7 and MODULO=245")).row({"STAT"}, {"S"});
        banco.proc("SP_FONE_MASK").reply([](const FakeCall& c) {
            FakeAnswer a;
            a.outputs = {{"FONE", c.input("FONE")}};
            return a;
        });
        modelar();
    }
    ~MundoCliente() override
    {
        f.reset();
        DM1 = nullptr;
        Paths::definirPastaPrograma(anterior);
    }

    void modelar()
    {
        // The customers: 20 stored; a new one takes the next code.
        modelo.tabela("CLIENTE", {"CLIECODIGO", "CLIENOME", "USUCOD", "CLIEMP", "CLIEFISIJUR", "TIPCAD", "PIX_TIPO_CHAVE", "PIX_CHAVE",
                                  "CLIELIMICRED", "CLIEOBS"}, {},
                      {{{"CLIECODIGO", 20}, {"CLIENOME", "JOSE"}, {"USUCOD", 7}, {"CLIEMP", 1}, {"CLIEFISIJUR", "F"}, {"TIPCAD", 5},
                        {"CLIELIMICRED", "100.00"}, {"CLIEOBS", ""}}});
        // The observations another workstation may add.
        modelo.tabela("CLIENTE_OBSERV", {"CLICOD", "SEGOBS", "CLIOBS", "USUARIO", "DATLAN"}, "SEGOBS");
        modelo.linhas("FROM CLIENTE_OBSERV LEFT JOIN USUARIO", "CLIENTE_OBSERV", {"SEGOBS", "CLIOBS", "USUARIO", "DATLAN"},
                      [](const QVariantMap& l, const FakeCall& c) { return l["CLICOD"] == c.binds.value(0); });
        const auto proximo = [](Tabelas& t) {
            qint64 m = 0;
            for (const QVariantMap& l : t["CLIENTE"].linhas) m = std::max(m, l["CLIECODIGO"].toLongLong());
            return m + 1;
        };
        modelo.escrita("INSERT INTO CLIENTE(", [proximo](Tabelas& t, const FakeCall& c) {
            t["CLIENTE"].inserir(ClienteProvisorioLinha(c, int(proximo(t))));
        });
        modelo.maximo("INSERT INTO CLIENTE(", "CLIENTE", "CLIECODIGO", "CLI");
        // An unsaved customer closed with "Sim": its rows and those of its side records go in one batch.
        modelo.escrita("DELETE FROM CLIENTE WHERE CLIECODIGO=", [](Tabelas& t, const FakeCall& c) {
            static const QRegularExpression d(R"(DELETE FROM (\w+) WHERE (\w+)=(\d+))");
            for (auto it = d.globalMatch(c.sql); it.hasNext();) {
                const auto m = it.next();
                if (t.count(m.captured(1)))
                    t[m.captured(1)].excluir([&](const QVariantMap& l) { return l.value(m.captured(2)).toLongLong() == m.captured(3).toLongLong(); });
            }
        });
        modelo.escrita("SP_CLIENTE_CADASTRO", [proximo](Tabelas& t, const FakeCall& c) {
            if (c.procedure != "SP_CLIENTE_CADASTRO") return;
            const qint64 codigo = c.input("CLIECODIGO").toLongLong();
            // Every column the save sets, as the procedure writes them.
            const QVariantMap valores = ClienteCadastroColunas(c);
            if (codigo == 0) {
                QVariantMap l = valores;
                l.insert({{"CLIECODIGO", proximo(t)}, {"USUCOD", 7}, {"CLIEMP", 1}, {"CLIEFISIJUR", "F"}});
                t["CLIENTE"].inserir(l);
            } else {
                t["CLIENTE"].alterar([codigo](const QVariantMap& l) { return l["CLIECODIGO"].toLongLong() == codigo; }, valores);
            }
        });
        banco.proc("SP_CLIENTE_CADASTRO").reply([this](const FakeCall& c) {
            qint64 codigo = c.input("CLIECODIGO").toLongLong();
            if (codigo == 0) {
                const Tabelas t = modelo.estado();
                for (const QVariantMap& l : t.at("CLIENTE").linhas) codigo = std::max(codigo, l["CLIECODIGO"].toLongLong());
            }
            FakeAnswer a;
            a.outputs = {{"CLIECODIGO", codigo}, {"RES", ""}, {"CODRET", 0}};
            return a;
        });
        banco.proc("SP_CLIENTE_CADASTRO_1").reply([](const FakeCall& c) {
            FakeAnswer a;
            a.outputs = {{"CLIECODIGO", c.input("CLIECODIGO")}, {"RES", ""}, {"CODRET", 0}};
            return a;
        });
        modelo.escrita("UPDATE CLIENTE SET PIX_TIPO_CHAVE", [](Tabelas& t, const FakeCall& c) {
            static const QRegularExpression d(R"(@COD INT=(\d+)\s+UPDATE CLIENTE SET PIX_TIPO_CHAVE='([^']*)',PIX_CHAVE='((?:[^']|'')*)',)"
                                              R"(PIX_BENEFICIARIO='((?:[^']|'')*)',PIX_PARENTESCO=(-?\d+))");
            const auto m = d.match(c.sql);
            ASSERT_TRUE(m.hasMatch()) << c.sql.toStdString();
            t["CLIENTE"].alterar([&](const QVariantMap& l) { return l["CLIECODIGO"].toLongLong() == m.captured(1).toLongLong(); },
                                 {{"PIX_TIPO_CHAVE", m.captured(2)}, {"PIX_CHAVE", ClienteTexto(m.captured(3))},
                                  {"PIX_BENEFICIARIO", ClienteTexto(m.captured(4))}, {"PIX_PARENTESCO", m.captured(5).toInt()}});
        });
        // Whether a half-made customer a stopped program left is still there, and whose.
        modelo.linhas("SELECT CLIENOME,USUCOD FROM CLIENTE WHERE CLIECODIGO=", "CLIENTE", {"CLIENOME", "USUCOD"},
                      [](const QVariantMap& l, const FakeCall& c) { return l["CLIECODIGO"] == c.binds.value(0); });
        // The record's load reads every column of the customer's row as the server holds it.
        banco.on("FROM CLIENTE C LEFT JOIN USUARIO UC").reply([this](const FakeCall& c) {
            FakeAnswer a;
            QStringList colunas{"CLIECODIGO"};
            for (const ComoLidoColuna& k : ClienteColunas()) colunas << k.nome;
            a.columns = colunas + QStringList{"CLIESITUACAO", "OBSMARCA"};
            const Tabelas t = modelo.estado();
            qint64 marca = 0;
            for (const QVariantMap& o : t.at("CLIENTE_OBSERV").linhas) marca = std::max(marca, o["SEGOBS"].toLongLong());
            for (const QVariantMap& l : t.at("CLIENTE").linhas)
                if (c.sql.contains(QStringLiteral("C.CLIECODIGO=%1").arg(l["CLIECODIGO"].toLongLong())) || c.binds.contains(l["CLIECODIGO"])) {
                    QVariantList r;
                    for (const QString& k : colunas) r << l.value(k);
                    a.rows.push_back(r << "L" << marca);
                }
            return a;
        });

        // The customer search lists the customers whose name holds what was typed.
        banco.on("Select APLICATE,INCLUIR,ALTERAR,EXCLUIR,CONSULT,USUACESSA From ACESSO")
            .row({"APLICATE", "INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT", "USUACESSA"}, {"S", "S", "S", "S", "S", "S"});
        banco.proc("SP_PESQUISAS_CADASTROS").reply([this](const FakeCall& c) {
            static const QRegularExpression nome(R"(CLIENOME like '%?((?:[^'%]|'')*)%?')");
            const QString parte = ClienteTexto(nome.match(c.input("SQL").toString()).captured(1));
            FakeAnswer a;
            a.columns = QStringList{"CLIECODIGO", "CLIENOME", "CLIEENDERECO", "CLIEFANTASIA", "CLIECIDADE", "CLIECPF",
                                    "CLIECNPJ", "CLIECEP", "CLIEUF", "FONE", "CLIEBAIRRO", "COMPEND"};
            const Tabelas t = modelo.estado();
            for (const QVariantMap& l : t.at("CLIENTE").linhas)
                if (l["CLIENOME"].toString().contains(parte, Qt::CaseInsensitive)) {
                    QVariantList r;
                    for (const QString& k : a.columns) r << l.value(k);
                    a.rows.push_back(r);
                }
            return a;
        });

        // The addresses: the procedure numbers a new one after the customer's highest.
        EnderecoModelar(modelo, banco);

        // The side rows (contacts numbered by the program after the customer's
        // highest, alerts by the server), their marks and read-backs.
        LateraisModelar(modelo);
        const auto doCliente = [](const QVariantMap& l, const FakeCall& c) { return l["CLIECODIGO"] == c.binds.value(0); };
        modelo.linhas("CONTEMAIL From CONTAT_CLIE Where CLIECODIGO=", "CONTAT_CLIE",
                      {"CONTCODIGO", "CONTNOME", "CONTFONE1", "CONTFONE2", "CONTFONECEL", "CONTCARGO", "CONTEMAIL"}, doCliente);

        // The sale alerts' batch answers the code the server gave.
        banco.on("INSERT INTO CLIENTE_ALERT_VENDA").reply([this](const FakeCall&) {
            qint64 m = 0;
            const Tabelas t = modelo.estado();
            for (const QVariantMap& l : t.at("CLIENTE_ALERT_VENDA").linhas) m = std::max(m, l["CODALV"].toLongLong());
            FakeAnswer a;
            a.columns = QStringList{"codigo", "DATLAN", "DATVEN", "VEN"};
            a.rows = {{m, "13/12/2026 09:30", "", ""}};
            return a;
        });
        banco.on("from CLIENTE_ALERT_VENDA A").reply([this](const FakeCall& c) {
            FakeAnswer a;
            a.columns = QStringList{"CODALV", "stat", "DATLAN", "TIPALV", "MENALV", "DATVEN", "TIPVIS", "CONTATO", "CADASTRO", "can", "VEN"};
            const Tabelas t = modelo.estado();
            for (const QVariantMap& l : t.at("CLIENTE_ALERT_VENDA").linhas)
                if (c.sql.contains(QStringLiteral("CLICOD=%1\n").arg(l["CLICOD"].toLongLong())))
                    a.rows.push_back({l["CODALV"], "S", "13/12/2026 09:30", l["TIPALV"], l["MENALV"], "", l["TIPVIS"], l["CONTATO"], "ANA", "", ""});
            return a;
        });
    }

    void abrir()
    {
        if (f) f->reject();
        f = std::make_unique<TFCadClie>();
        CadClie.CadClieInclusao = novo;
        CadClie.CadClieChamadaExterna = true;
        CadClie.CadClieCodigo = novo ? 0 : 20;
        if (novo) CadClie.CadClieTipoPessoa = "F";
        f->show();
        QApplication::processEvents();
        if (novo) {
            f->CBTipoCadastro->setCurrentIndex(f->CBTipoCadastro->findText("INDICADOR"));
            QTest::keyClicks(f->EditNome, "ANA D'AVILA");
        } else {
            f->EditNome->selectAll();
            QTest::keyClicks(f->EditNome, "JOSE D'AVILA");
        }
    }
    // Each step's button, pressed once; whether it ended done.
    bool passo(int i)
    {
        TFCadClie& r = *f;
        if (!novo) i = 3;
        switch (i) {
        case 0:   // the address
            if (!CadClie.CadClieEnderecoPendente) EnderecoNovoDigitar(r, "Principal");
            QTest::mouseClick(r.BEnderecoConfirma, Qt::LeftButton);
            return !CadClie.CadClieEnderecoPendente;
        case 1:   // the contact
            r.PageControl1->setCurrentWidget(r.TSContatos);
            if (!CadClie.CadClieContatoPendente) {
                QTest::mouseClick(w<QPushButton>(r, "SBIncCont"), Qt::LeftButton);
                QTest::keyClicks(w<QLineEdit>(r, "EditContNome"), "JOAO");
            }
            QTest::mouseClick(w<QPushButton>(r, "SBSalCont"), Qt::LeftButton);
            return !CadClie.CadClieContatoPendente;
        case 2:   // the sale alert
            r.PageControl1->setCurrentWidget(r.TSAlertas);
            if (!r.Alertas->novo()) {
                QTest::mouseClick(w<QPushButton>(r, "BNovoAlerta"), Qt::LeftButton);
                w<QComboBox>(r, "CBTipoAlerta")->setCurrentText("Restrição");
                QTest::keyClicks(w<QPlainTextEdit>(r, "MemoAlerta"), "Boleto");
            }
            QTest::mouseClick(w<QPushButton>(r, "BConfirmarAlerta"), Qt::LeftButton);
            return !r.Alertas->novo();
        default:   // the save
            r.PageControl1->setCurrentIndex(0);
            QTest::keyClick(r.EditNome, Qt::Key_F3);
            return CadClie.CadClieGravado;
        }
    }
    // The steps left, each while the one before ended done.
    void seguir()
    {
        while (feitos < 4 && passo(feitos)) feitos = novo ? feitos + 1 : 4;
    }
    void percorrer() override
    {
        abrir();
        seguir();
    }
    // A later change of the stored customer: the record opened on it, an
    // e-mail typed and F3.
    void outroEmail()
    {
        f.reset();
        CadClieReiniciar();
        PesqClieReiniciar();
        f = std::make_unique<TFCadClie>();
        CadClie.CadClieInclusao = false;
        CadClie.CadClieChamadaExterna = true;
        CadClie.CadClieCodigo = 20;
        f->show();
        QApplication::processEvents();
        f->EditEmail->selectAll();
        QTest::keyClicks(f->EditEmail, "jose@loja.com.br");
        QTest::keyClick(f->EditNome, Qt::Key_F3);
    }
    // A later change of the new customer as the operator finds it: the search
    // opened, part of its name typed, F2 on its row, an e-mail typed in the
    // record that opens and F3.
    void emailPelaPesquisa()
    {
        f.reset();
        CadClieReiniciar();
        PesqClieReiniciar();
        op.onModal("TFCadClie", [](QDialog& d) {
            auto& r = static_cast<TFCadClie&>(d);
            r.show();
            QApplication::processEvents();
            r.EditEmail->selectAll();
            QTest::keyClicks(r.EditEmail, "ana@loja.com.br");
            QTest::keyClick(r.EditNome, Qt::Key_F3);
            return r.result();
        });
        TFPesqClie s;
        s.show();
        s.TimerProntoTimer();
        QTest::keyClicks(s.EditNome, "AVILA");
        QTest::keyClick(s.EditNome, Qt::Key_Return);
        QTest::keyClick(s.cxGrid1->tabela(), Qt::Key_F2);
        s.reject();
    }
};

// The program stopped as the module is left at a real stop: the form gone
// without its close handlers, the module reset, the journal loaded again and
// settled by the start.
void ProgramaParado(MundoCliente& m)
{
    m.f.reset();
    CadClieReiniciar();
    PesqClieReiniciar();
    Db::DiarioRecarregar();
    Db::DiarioAcertar();
}

// Each customer's rows and those written on it, one entry per row.
QStringList ClienteLinhas(const Tabelas& t)
{
    QStringList r;
    for (const auto& [tabela, coluna] : {std::pair{"CLIENTE", "CLIECODIGO"}, std::pair{"CLIENTE_ENDERECO", "CLIECODIGO"},
                                         std::pair{"CONTAT_CLIE", "CLIECODIGO"}, std::pair{"CLIENTE_ALERT_VENDA", "CLICOD"}})
        for (const QVariantMap& l : t.at(tabela).linhas) r << QStringLiteral("%1 %2").arg(tabela).arg(l[coluna].toLongLong());
    r.sort();
    return r;
}

// What a stopped program's folder holds of a file: its bytes, or nothing.
using ClienteArquivo = std::optional<QByteArray>;
ClienteArquivo ClienteArquivoLer(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}
void ClienteArquivoPor(const QString& caminho, const ClienteArquivo& a)
{
    QFile::remove(caminho);
    if (!a) return;
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(*a);
}

// The operator of a program that no longer runs: hears nothing, says no, closes every dialog.
struct ClienteOperadorAusente : ui::Responder {
    void mensagem(ui::Icone, const QString&, const QString&) override {}
    bool pergunta(const QString&, const QString&) override { return false; }
    int modal(QDialog&) override { return 0; }
};

// The program killed the instant a new customer's first write was answered,
// before the record's next line: the journal has let that write go (as it
// stood before it), and the steps owed are as they stood when its batch went;
// nothing it does after reaches the server.
void ClienteParadoNaResposta(MundoCliente& m, int passo, const QString& escrita)
{
    const QString diario = Db::DiarioArquivo(), passos = PassosDevidos::Arquivo();
    const ClienteArquivo diarioAntes = ClienteArquivoLer(diario);
    std::optional<ClienteArquivo> passosNaEscrita;
    ClienteOperadorAusente ausente;
    m.banco.intercept([&](const FakeCall& c, FakeAnswer& a) {
        if (passosNaEscrita) {
            a = FakeAnswer{};
            a.linkState = QStringLiteral("08S01");
            ui::definirResponder(&ausente);
        } else if (c.contains(escrita) && m.modelo.escreve(c)) {
            passosNaEscrita = ClienteArquivoLer(passos);
        }
    });
    m.passo(passo);
    m.banco.intercept({});
    ui::definirResponder(&m.op);
    ASSERT_TRUE(passosNaEscrita) << escrita.toStdString();
    m.f.reset();
    ClienteArquivoPor(diario, diarioAntes);
    ClienteArquivoPor(passos, *passosNaEscrita);
    m.op.clear();
    ProgramaParado(m);
}

// A new customer stopped after its first write is offered at the next opening
// of a new customer: removed, the customer typed again takes its code once;
// continued, the record shows it and its save ends it (its server check and
// PIX data done then, once). Either way nothing is held twice and nothing
// stays owed. Stopped once its address was confirmed, or the instant the
// server answered the provisional row or the first save (F3 with nothing
// else), before the record kept the code: the step kept as that write went
// finds the customer by its token.
TEST(VarreduraCliente, OClienteNovoQueOProgramaDeixouPelaMetadeEOferecidoNaProximaAbertura)
{
    QTemporaryDir pasta;
    QStringList reta;
    {
        const Varredura::Diario diario;
        MundoCliente m(true, pasta.path());
        m.percorrer();
        ASSERT_EQ(m.feitos, 4);
        reta = ClienteLinhas(m.modelo.estado());
    }
    struct Caso {
        const char* nome;
        int passo;                 // the road's step that makes the customer
        const char* naResposta;    // stopped at this write's answer (null: once the step ended)
        QStringList naParada;      // the rows the stopped program left
        int feitos;                // the road's steps the continued record still has done
    };
    const Caso casos[] = {
        {"parado depois do endereço", 0, nullptr, {"CLIENTE 20", "CLIENTE 21", "CLIENTE_ENDERECO 21"}, 1},
        {"parado na resposta da linha provisória", 0, "INSERT INTO CLIENTE(", {"CLIENTE 20", "CLIENTE 21"}, 0},
        {"parado na resposta da primeira gravação", 3, "SP_CLIENTE_CADASTRO", {"CLIENTE 20", "CLIENTE 21"}, 0},
    };
    for (const Caso& caso : casos)
        for (const bool excluir : {true, false}) {
            SCOPED_TRACE(std::string(caso.nome) + (excluir ? ", removed" : ", continued"));
            const Varredura::Diario diario;
            MundoCliente m(true, pasta.path());
            m.abrir();
            if (caso.naResposta) {
                ClienteParadoNaResposta(m, caso.passo, QString::fromUtf8(caso.naResposta));
            } else {
                ASSERT_TRUE(m.passo(caso.passo));
                ProgramaParado(m);
            }
            ASSERT_EQ(ClienteLinhas(m.modelo.estado()), caso.naParada);
            EXPECT_EQ(PassosDevidos::Listar("cliente.novo").size(), 1u);

            m.op.answerTo("O programa parou", excluir);
            m.feitos = 0;
            if (excluir) {
                m.abrir();
            } else {
                m.f = std::make_unique<TFCadClie>();
                CadClie.CadClieInclusao = true;
                CadClie.CadClieChamadaExterna = true;
                CadClie.CadClieCodigo = 0;
                CadClie.CadClieTipoPessoa = "F";
                m.f->show();
                QApplication::processEvents();
            }
            ASSERT_EQ(m.op.questions().size(), 1u) << m.op.texts().join('\n').toStdString();
            EXPECT_TRUE(m.op.questions().front().contains(QString::fromUtf8("cadastro do cliente 21 - ANA D'AVILA")))
                << m.op.questions().front().toStdString();
            if (excluir) {
                EXPECT_EQ(m.banco.committed("DELETE FROM CLIENTE WHERE CLIECODIGO=21"), 1);
                EXPECT_EQ(ClienteLinhas(m.modelo.estado()), QStringList{"CLIENTE 20"});
            } else {
                EXPECT_EQ(m.f->EditNome->text(), QStringLiteral("ANA D'AVILA"));
                EXPECT_EQ(m.f->Painel[0]->text(), QString::fromUtf8("Código 21"));
                EXPECT_TRUE(m.banco.callsWith("DELETE FROM CLIENTE").empty());
                m.feitos = caso.feitos;
            }
            m.seguir();
            EXPECT_EQ(m.feitos, 4) << m.op.texts().join('\n').toStdString();
            EXPECT_EQ(ClienteLinhas(m.modelo.estado()), reta);
            // The save's check ran once for the customer its end left.
            EXPECT_EQ(m.banco.committed("SP_CLIENTE_CADASTRO_1"), 1);
            EXPECT_TRUE(PassosDevidos::Listar("cliente.novo").empty());
        }
}

// A new customer stopped the instant its provisional row was answered, and
// the server unable to say at the next opening what became of that write:
// the operator reads so, nothing is asked or removed, and the step stays; the
// opening after that, the server answering, offers the customer.
TEST(VarreduraCliente, OClienteNovoQueOServidorNaoSabeDizerFicaParaAAberturaSeguinte)
{
    QTemporaryDir pasta;
    const Varredura::Diario diario;
    MundoCliente m(true, pasta.path());
    m.abrir();
    ClienteParadoNaResposta(m, 0, QStringLiteral("INSERT INTO CLIENTE("));
    m.banco.on("/*conferencia*/").once().dropped();
    m.abrir();
    EXPECT_TRUE(m.op.questions().empty()) << m.op.questions().front().toStdString();
    EXPECT_TRUE(m.op.texts().join('\n').contains(QString::fromUtf8("será oferecido quando o servidor puder dizer se ele foi gravado")))
        << m.op.texts().join('\n').toStdString();
    EXPECT_EQ(PassosDevidos::Listar("cliente.novo").size(), 1u);
    EXPECT_EQ(ClienteLinhas(m.modelo.estado()), (QStringList{"CLIENTE 20", "CLIENTE 21"}));

    m.op.clear();
    m.op.answerTo("O programa parou", true);
    m.abrir();
    ASSERT_EQ(m.op.questions().size(), 1u) << m.op.texts().join('\n').toStdString();
    EXPECT_TRUE(m.op.questions().front().contains(QString::fromUtf8("cadastro do cliente 21 - ANA D'AVILA")));
    EXPECT_EQ(ClienteLinhas(m.modelo.estado()), QStringList{"CLIENTE 20"});
    EXPECT_TRUE(PassosDevidos::Listar("cliente.novo").empty());
}

// A new customer's first write (the provisional row as its address is
// confirmed, or the first save, F3) owes the customer from before it goes.
// When the workstation cannot keep that (its owed-steps file unreadable)
// nothing is sent: the operator reads why, nothing reads as saved and the
// record stays open; once the file reads again, the same press makes the
// customer, once. A first write the server refused, or whose link dropped
// before its commit, owes nothing: no step is left for the next opening.
TEST(VarreduraCliente, OClienteNovoSoVaiComOQueEleDeveAnotado)
{
    QTemporaryDir pasta;
    struct Estrada {
        const char* nome;
        int passo;
        const char* escrita;
        bool procedimento;
    };
    const Estrada estradas[] = {{"a linha provisória", 0, "INSERT INTO CLIENTE(", false},
                                {"a primeira gravação", 3, "SP_CLIENTE_CADASTRO", true}};
    for (const Estrada& e : estradas) {
        SCOPED_TRACE(e.nome);
        const auto enviadas = [&e](const MundoCliente& m) {
            const QString escrita = QString::fromUtf8(e.escrita);
            return e.procedimento ? m.banco.callsTo(escrita).size() : m.banco.callsWith(escrita).size();
        };
        {
            const Varredura::Diario diario;
            MundoCliente m(true, pasta.path());
            m.abrir();
            const QString arquivo = PassosDevidos::Arquivo();
            ASSERT_TRUE(QDir().mkpath(arquivo));   // no file of steps can be read there
            m.op.clear();
            EXPECT_FALSE(m.passo(e.passo));
            const QString ditos = m.op.texts().join('|');
            EXPECT_EQ(enviadas(m), 0u) << "the customer's first write went with nothing kept of what it owes";
            EXPECT_TRUE(ditos.contains(QString::fromUtf8("Nada foi enviado: Os passos pendentes desta estação (") + arquivo
                                       + QString::fromUtf8(") não puderam ser lidos")))
                << ditos.toStdString();
            EXPECT_FALSE(ditos.contains(QRegularExpression(QString::fromUtf8("(?<!não |Nada )foi gravad")))) << ditos.toStdString();
            EXPECT_TRUE(m.f->isVisible());
            EXPECT_FALSE(CadClie.CadClieGravado);
            EXPECT_EQ(ClienteLinhas(m.modelo.estado()), QStringList{"CLIENTE 20"});

            ASSERT_TRUE(QDir(arquivo).removeRecursively());
            m.op.clear();
            EXPECT_TRUE(m.passo(e.passo)) << m.op.texts().join('|').toStdString();
            EXPECT_EQ(enviadas(m), 1u);
            EXPECT_EQ(ClienteLinhas(m.modelo.estado()).count("CLIENTE 21"), 1);
        }
        for (const bool derrubada : {false, true}) {
            SCOPED_TRACE(derrubada ? "link dropped before the commit" : "refused");
            const Varredura::Diario diario;
            MundoCliente m(true, pasta.path());
            m.abrir();
            FakeRule& r = e.procedimento ? m.banco.proc(QString::fromUtf8(e.escrita)) : m.banco.on(QString::fromUtf8(e.escrita));
            if (derrubada) r.once().dropped();
            else r.once().error(QStringLiteral("CLIENTE recusado"));
            EXPECT_FALSE(m.passo(e.passo));
            EXPECT_EQ(enviadas(m), 1u);
            EXPECT_EQ(ClienteLinhas(m.modelo.estado()), QStringList{"CLIENTE 20"});
            EXPECT_TRUE(PassosDevidos::Listar("cliente.novo").empty());
        }
    }
}

// A half-made customer a stopped program left, which a sale names by now (the
// sale screen took it meanwhile), is not removed when the operator chooses to
// remove it: the delete's batch refuses, the operator is told why, the
// customer and its address stay, and it is offered again.
TEST(VarreduraCliente, OClienteDeixadoPelaMetadeQueUmaVendaJaUsaNaoEExcluido)
{
    QTemporaryDir pasta;
    const Varredura::Diario diario;
    MundoCliente m(true, pasta.path());
    m.abrir();
    ASSERT_TRUE(m.passo(0));
    ProgramaParado(m);
    m.modelo.tabela("SAIDA", {"PEDIDO", "CLIECODIGO", "CLIEFAT"}, {}, {{{"PEDIDO", 900}, {"CLIECODIGO", 21}, {"CLIEFAT", 21}}});
    m.modelo.tabela("TIT_REC", {"TITREC", "CLIECODIGO"});
    m.op.answerTo("O programa parou", true);
    m.abrir();
    EXPECT_EQ(ClienteLinhas(m.modelo.estado()), (QStringList{"CLIENTE 20", "CLIENTE 21", "CLIENTE_ENDERECO 21"}));
    EXPECT_TRUE(m.op.texts().join('\n').contains(QString::fromUtf8("O cliente 21 não foi excluído: uma venda ou um título a receber")))
        << m.op.texts().join('\n').toStdString();
    const FakeCall exclusao = m.banco.callsWith("DELETE FROM CLIENTE WHERE CLIECODIGO=21").back();
    EXPECT_TRUE(exclusao.contains("IF EXISTS(SELECT 1 FROM TIT_REC WITH (UPDLOCK, HOLDLOCK) WHERE CLIECODIGO=21) THROW"));
    EXPECT_EQ(PassosDevidos::Listar("cliente.novo").size(), 1u);
}

// A stored customer's save whose change landed and whose PIX data did not (the
// indicator's PIX refused as incomplete), the program then stopped: the next
// opening of that customer says so and brings back the PIX key typed; F3
// there, with the PIX completed, ends it, and nothing is said after.
TEST(VarreduraCliente, AGravacaoDoClienteInterrompidaDepoisDaAlteracaoEDitaNaProximaAbertura)
{
    QTemporaryDir pasta;
    const Varredura::Diario diario;
    MundoCliente m(false, pasta.path());
    m.banco.on("CODIGO=375)").row({"ABILIT", "VALOR"}, {"S", ""});
    m.banco.on("SELECT @IND INDICODOR").row({"INDICODOR"}, {"S"});
    m.abrir();
    QTest::keyClicks(w<QLineEdit>(*m.f, "EditPixChave"), "jose@pix");
    ASSERT_FALSE(m.passo(3));
    ASSERT_TRUE(m.op.last().contains("Tipo de Chave PIX")) << m.op.texts().join('\n').toStdString();
    const auto jose = [&m] { return m.modelo.estado().at("CLIENTE").linhas.front(); };
    ASSERT_NE(jose()["PIX_CHAVE"].toString(), "jose@pix");
    ProgramaParado(m);

    const auto abrirJose = [&m] {
        m.op.clear();
        m.f = std::make_unique<TFCadClie>();
        CadClie.CadClieInclusao = false;
        CadClie.CadClieCodigo = 20;
        m.f->show();
        QApplication::processEvents();
    };
    abrirJose();
    ASSERT_EQ(m.op.texts().size(), 1) << m.op.texts().join('\n').toStdString();
    EXPECT_TRUE(m.op.last().contains(QString::fromUtf8("parou antes de terminar"))) << m.op.last().toStdString();
    EXPECT_EQ(w<QLineEdit>(*m.f, "EditPixChave")->text(), QStringLiteral("jose@pix"));
    w<QComboBox>(*m.f, "CBPixTipo")->setCurrentIndex(1);
    QTest::keyClicks(w<QLineEdit>(*m.f, "EditPixBeneficiario"), "JOSE");
    w<QComboBox>(*m.f, "CBPixParentesco")->setCurrentIndex(0);
    EXPECT_TRUE(m.passo(3)) << m.op.texts().join('\n').toStdString();
    EXPECT_EQ(jose()["PIX_CHAVE"].toString(), "jose@pix");
    EXPECT_EQ(m.modelo.estado().at("CLIENTE").linhas.size(), 1u);

    // Ended: the next opening has nothing to say.
    ProgramaParado(m);
    abrirJose();
    EXPECT_TRUE(m.op.texts().isEmpty()) << m.op.texts().join('\n').toStdString();
}

// A stored customer's save, with the owed-steps file held by another copy of
// the program (its lock): its change owes the server's check and the PIX data
// after it, and what is owed cannot be kept, so the change is not sent; the
// operator reads why, nothing reads as saved, and the record stays open.
// Once the file is free, F3 saves it once and nothing is left owed.
TEST(VarreduraCliente, AGravacaoCujoDevidoNaoPodeSerAnotadoNaoEEnviada)
{
    QTemporaryDir pasta;
    const Varredura::Diario diario;
    MundoCliente m(false, pasta.path());
    m.abrir();
    const PassosEsperaCurta espera;
    auto outra = std::make_unique<QLockFile>(PassosDevidos::Arquivo() + ".lock");
    ASSERT_TRUE(outra->tryLock(0));
    m.op.clear();
    EXPECT_FALSE(m.passo(3));
    const QString ditos = m.op.texts().join('|');
    EXPECT_TRUE(m.banco.callsTo("SP_CLIENTE_CADASTRO;1").empty()) << "the change went with nothing kept of what it owes";
    EXPECT_TRUE(ditos.contains(QString::fromUtf8("Nada foi enviado: Os passos pendentes desta estação estão em uso por outra cópia do programa (")
                               + PassosDevidos::Arquivo() + ")."))
        << ditos.toStdString();
    EXPECT_FALSE(ditos.contains(QRegularExpression(QString::fromUtf8("(?<!não |Nada )foi gravad")))) << ditos.toStdString();
    EXPECT_TRUE(m.f->isVisible());
    EXPECT_FALSE(CadClie.CadClieGravado);

    outra.reset();
    m.op.clear();
    EXPECT_TRUE(m.passo(3)) << m.op.texts().join('|').toStdString();
    EXPECT_EQ(m.banco.committed("SP_CLIENTE_CADASTRO;1"), 1);
    EXPECT_TRUE(PassosDevidos::Listar("cliente.gravacao").empty());
}

// The program stopped between any two writes of the record, a new customer's
// and a stored one's, and the record opened fresh (a new customer's opening
// offers what the stopped one left half-made); the operator types the record
// again unless the stopped one showed it saved. Nothing held twice, nothing
// left half-made. The next day the customer's e-mail is changed (the new one
// found in the customer search) and saved: nothing from before stands for it.
// The stops over the writes from `primeira` up to before `fim` (-1: the end).
void CadastroParadoVarrer(bool novo, int primeira = 0, int fim = -1)
{
    QTemporaryDir pasta;
    Varredura v{novo ? QStringLiteral("cliente novo, programa parado") : QStringLiteral("cliente alterado, programa parado"),
                [novo, &pasta] { return std::make_unique<MundoCliente>(novo, pasta.path()); }};
    v.leitura(QStringLiteral("sp_api_web_exportar_cliente"));
    v.leitura(QStringLiteral("SP_FONE_MASK"));
    v.trecho(primeira, fim);
    VarreduraParada p{v, PassosDevidos::Acolher};
    p.vistoNaParada([](Varredura::Execucao& e) {
        auto& m = static_cast<MundoCliente&>(e);
        m.feitosNaParada = m.feitos;
    });
    p.reabertura([](Varredura::Execucao& e) {
        auto& m = static_cast<MundoCliente&>(e);
        m.f.reset();
        CadClieReiniciar();
        PesqClieReiniciar();
        m.abrir();
    });
    p.proximo(QStringLiteral("o cadastro digitado de novo na tela aberta"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoCliente&>(e);
        if (m.feitosNaParada >= 4) return;
        m.feitos = 0;
        m.seguir();
    });
    // The e-mail changed the next day, on the customer the road made or changed.
    const auto depois = novo ? &MundoCliente::emailPelaPesquisa : &MundoCliente::outroEmail;
    {
        // That move reaches the record: on the straight road its e-mail is saved.
        const Varredura::Diario diario;
        MundoCliente m(novo, pasta.path());
        m.percorrer();
        (m.*depois)();
        bool salvo = false;
        const Tabelas t = m.modelo.estado();
        for (const QVariantMap& l : t.at("CLIENTE").linhas)
            salvo = salvo || (l["CLIECODIGO"].toInt() == (novo ? 21 : 20) && l["CLIEEMAIL"] == (novo ? "ana@loja.com.br" : "jose@loja.com.br"));
        ASSERT_TRUE(salvo) << m.op.texts().join('\n').toStdString();
    }
    p.depois(novo ? QStringLiteral("o cliente achado na pesquisa e o e-mail mudado no dia seguinte") : QStringLiteral("o e-mail mudado no dia seguinte"),
             [depois](Varredura::Execucao& e) { (static_cast<MundoCliente&>(e).*depois)(); });
    const Varredura::Relatorio r = p.rodar();
    EXPECT_GE(r.escritas, novo ? 6 : 2) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
    std::cout << "cliente, programa parado: " << r.escritas << " escritas, " << r.execucoes << " execuções, " << r.quebras.size() << " quebras\n";
}

TEST(VarreduraCliente, OClienteNovoParadoEntreDuasEscritasTerminaNaAberturaSeguinte) { CadastroParadoVarrer(true, 0, 4); }
TEST(VarreduraCliente, OClienteNovoParadoNasUltimasEscritasTerminaNaAberturaSeguinte) { CadastroParadoVarrer(true, 4); }
TEST(VarreduraCliente, OClienteAlteradoParadoEntreDuasEscritasTerminaNaAberturaSeguinte) { CadastroParadoVarrer(false); }

// The sweep's runs split over tests, so that the shards run them side by side:
// the road's own runs, or only those with another workstation, each over the
// writes from `primeira` up to before `fim` (-1: the end).
struct Parte {
    bool outraEstacao = false;
    int primeira = 0, fim = -1;
    // Columns still written over another workstation's change without a word (not mended yet).
    std::vector<const char*> ainda = {};
};

void ClienteVarrer(bool novo, Parte parte)
{
    QTemporaryDir pasta;   // the program's folder, for every run of the sweep
    Varredura v{novo ? QStringLiteral("cliente novo") : QStringLiteral("cliente alterado"),
                [novo, &pasta] { return std::make_unique<MundoCliente>(novo, pasta.path()); }};
    v.leitura(QStringLiteral("sp_api_web_exportar_cliente"));
    v.leitura(QStringLiteral("SP_FONE_MASK"));
    v.proximo(QStringLiteral("o mesmo botão de novo"), [](Varredura::Execucao& e) { static_cast<MundoCliente&>(e).seguir(); });
    // The program stopped with the record open: it goes without its close
    // handlers, the start settles the journal, and the record is typed again
    // (a new customer's next opening offers what the stopped one left half-made).
    v.reinicio(QStringLiteral("cadastro destruído e digitado de novo"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoCliente&>(e);
        if (m.feitos >= 4) return;
        ProgramaParado(m);
        m.feitos = 0;
        m.percorrer();
    });
    v.trecho(parte.primeira, parte.fim);
    if (parte.outraEstacao) v.soComOutraEstacao();
    for (const char* c : parte.ainda) v.aindaSobrescreve(QString::fromLatin1(c));
    if (!parte.outraEstacao) {
    } else if (novo) {
        // Another workstation adds an observation to the new customer once it has its row.
        v.outraEstacao(QString::fromUtf8("uma observação incluída em outra estação"), [](Tabelas& t, const FakeCall&) {
            const auto doNovo = [](const QVariantMap& l) { return l["CLIECODIGO"].toLongLong() == 21; };
            bool existe = false;
            for (const QVariantMap& l : t["CLIENTE"].linhas) existe = existe || doNovo(l);
            if (!existe) return;
            t["CLIENTE_OBSERV"].inserir({{"CLICOD", 21}, {"SEGOBS", 1}, {"CLIOBS", "LIGAR ANTES DE ENTREGAR"}, {"USUARIO", "BETO"},
                                         {"DATLAN", QDateTime(QDate(2026, 12, 15), QTime(10, 30))}});
            t["CLIENTE"].alterar(doNovo, {{"CLIEOBS", QStringLiteral("BETO - 15/12/2026 10:30:00\rLIGAR ANTES DE ENTREGAR\r")}});
        });
    } else {
        // Another workstation saves the same customer, or adds an observation
        // (its row, and the text it rebuilds on the customer).
        const auto doCliente = [](const QVariantMap& l) { return l["CLIECODIGO"].toLongLong() == 20; };
        v.outraEstacao(QStringLiteral("o mesmo cliente gravado em outra estação"), [doCliente](Tabelas& t, const FakeCall&) {
            t["CLIENTE"].alterar(doCliente, {{"CLIENOME", "JOSE DA SILVA"}, {"CLIELIMICRED", "50.00"}});
        });
        v.outraEstacao(QString::fromUtf8("uma observação incluída em outra estação"), [doCliente](Tabelas& t, const FakeCall&) {
            t["CLIENTE_OBSERV"].inserir({{"CLICOD", 20}, {"SEGOBS", 1}, {"CLIOBS", "LIGAR ANTES DE ENTREGAR"}, {"USUARIO", "BETO"},
                                         {"DATLAN", QDateTime(QDate(2026, 12, 15), QTime(10, 30))}});
            t["CLIENTE"].alterar(doCliente, {{"CLIEOBS", QStringLiteral("BETO - 15/12/2026 10:30:00\rLIGAR ANTES DE ENTREGAR\r")}});
        });
    }
    const Varredura::Relatorio r = v.rodar();
    EXPECT_GE(r.escritas, novo ? 6 : 2) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

TEST(VarreduraCliente, UmClienteNovoComEnderecoContatoEAlertaTerminaComoAEstradaRetaOuOOperadorSabe) {
    ClienteVarrer(true, {false, 0, 3});
}

TEST(VarreduraCliente, UmClienteNovoDasUltimasEscritasTerminaComoAEstradaRetaOuOOperadorSabe) {
    ClienteVarrer(true, {false, 3});
}

TEST(VarreduraCliente, UmClienteNovoComOutraEstacaoNasPrimeirasEscritas) { ClienteVarrer(true, {true, 0, 3}); }

TEST(VarreduraCliente, UmClienteNovoComOutraEstacaoNasUltimasEscritas) { ClienteVarrer(true, {true, 3}); }

TEST(VarreduraCliente, UmClienteAlteradoTerminaComoAEstradaRetaOuOOperadorSabe) {
    ClienteVarrer(false, {false});
}

TEST(VarreduraCliente, UmClienteAlteradoComOutraEstacaoTerminaComoAEstradaRetaOuOOperadorSabe) { ClienteVarrer(false, {true}); }

} // namespace

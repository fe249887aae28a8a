// The till's roads swept: a cash movement that needs a supervisor's release,
// and the closing by blind count (the transfer with a cheque has its own file), each on its real
// dialog against the server model, with each write lost, dropped or refused in
// turn and the operator's next move as the dialog invites it.
#include "FechamentoServidor.h"
#include "VarreduraCaixa.h"
#include "core/PassosDevidos.h"
#include "core/USolicitLiberacao.h"
#include "finance/UFechamentoCaixa.h"
#include "finance/URetiradaCaix.h"
#include "platform/db/Escritas.h"
#include "platform/widgets/ValorEdit.h"
#include "tests/support/VarreduraParada.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <iostream>

namespace {

// ---------------------------------------------------------------------------
// The cash movement of a type that needs a release: the request is sent, the
// supervisor approves it while the follow-up dialog is open, the movement is
// recorded. The server numbers the requests and the movements of company 2.
struct MundoMovimento : VarrCaixaMundo<TFRetiradaCaix> {
    MundoMovimento()
    {
        RetiradaCaixReiniciar();
        SolicitLiberacaoReiniciar();
        RetiradaCaix.RetiradaUsuario = "7";
        RetiradaCaix.RetiradaEmpresa = "2";
        banco.on("FROM TIPO_MOV_CAIXA Where CAIVISISN='S' ORDER BY DESMOV").rows({"DESMOV"}, {{"RETIRADA LIBERADA"}});
        banco.on("FROM FORMA_PAGTO Where VISCAIX='S' ORDER BY").rows({"FORMPAGTIPO"}, {{"DINHEIRO"}});
        banco.on("QGRAU").row({"QGRAU", "CAIXA"}, {3, 3});
        banco.on("DESMOV='RETIRADA LIBERADA'")
            .row({"CODMOV", "CREDEB", "FORNECSN", "CONTA", "LIBERASN"}, {8, "D", "N", "", "S"});
        banco.on("DECLARE @TIP INT=").rows({"FORMPAGTIPO"}, {{"DINHEIRO"}});

        modelo.tabela("LIBERACAO_PROCESSOS", {"CODLIB", "EMPCOD", "TIPMOV", "USUCOD", "doc_json", "LIBESN"}, "CODLIB",
                      {{{"CODLIB", 40}, {"EMPCOD", 2}, {"TIPMOV", 5}, {"USUCOD", 3}, {"doc_json", "'{}'"}, {"LIBESN", "S"}}});
        modelo.tabela("CAIXA_FRENTE", {"CAICOD", "EMPCODIGO", "USUCOD", "CAIDOC", "VALOR"}, "CAICOD",
                      {{{"CAICOD", 700}, {"EMPCODIGO", 2}, {"USUCOD", 3}, {"CAIDOC", 1}, {"VALOR", "5.00"}}});
        // The request batch: a new one numbered in the company, or the known one's document refreshed.
        modelo.escrita(QStringLiteral("@json NVARCHAR(max)="), [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const QString doc = VarrCaixaLiteral(c.sql, QStringLiteral("@json NVARCHAR(max)="));
            const qint64 lib = VarrCaixaNumero(c.sql, QStringLiteral("@LIB INT="));
            if (lib == 0)
                t["LIBERACAO_PROCESSOS"].inserir({{"EMPCOD", VarrCaixaNumero(c.sql, "@EMP INT=")}, {"TIPMOV", 5},
                                                  {"USUCOD", VarrCaixaNumero(c.sql, "@USU INT=")}, {"doc_json", doc}, {"LIBESN", "A"}});
            else
                t["LIBERACAO_PROCESSOS"].alterar([lib](const QVariantMap& l) { return VarrCaixaCampo(l, "CODLIB").toLongLong() == lib; },
                                                 {{"doc_json", doc}});
        });
        banco.on("@json NVARCHAR(max)=").reply([this](const FakeCall& c) {
            // The supervisor approves a known request at once; a new one waits.
            qint64 lib = VarrCaixaNumero(c.sql, QStringLiteral("@LIB INT="));
            const bool nova = lib == 0;
            for (const QVariantMap& l : VarrCaixaLinhas(modelo, "LIBERACAO_PROCESSOS"))
                if (nova) lib = std::max(lib, VarrCaixaCampo(l, "CODLIB").toLongLong());
            FakeAnswer a;
            a.columns = QStringList{"CHE", "LIB", "MEN"};
            a.rows = {{nova ? "A" : "S", lib, nova ? QString::fromUtf8("Este lançamento necessita de liberação, aguardando liberação!") : QString()}};
            // What a new request's token keeps: its status and number.
            if (nova) a.valor = QStringLiteral("A|%1").arg(lib);
            return a;
        });
        modelo.escrita(QStringLiteral("exec sp_caixa_lancamento_json"), [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            t["CAIXA_FRENTE"].inserir({{"EMPCODIGO", VarrCaixaNumero(c.sql, "\"empcod\": ")},
                                       {"USUCOD", VarrCaixaNumero(c.sql, "\"usucx\": ")},
                                       {"CAIDOC", VarrCaixaNumero(c.sql, "\"doc\": ")},
                                       {"VALOR", VarrCaixaValor(c.sql, "\"valor\": ").toSql()}});
        });
        banco.on("exec sp_caixa_lancamento_json").reply([this](const FakeCall&) {
            qint64 cod = 0;
            for (const QVariantMap& l : VarrCaixaLinhas(modelo, "CAIXA_FRENTE")) cod = std::max(cod, VarrCaixaCampo(l, "CAICOD").toLongLong());
            FakeAnswer a;
            a.columns = QStringList{"codigo"};
            a.rows = {{cod}};
            return a;
        });
        // The till user's request for this document still awaiting the supervisor.
        modelo.maximo("SELECT TOP 1 CODLIB LIB FROM LIBERACAO_PROCESSOS", "LIBERACAO_PROCESSOS", "CODLIB", "LIB",
                      [](const QVariantMap& l, const FakeCall& c) {
                          return VarrCaixaCampo(l, "EMPCOD").toLongLong() == VarrCaixaNumero(c.sql, "EMPCOD=")
                                 && VarrCaixaCampo(l, "USUCOD").toLongLong() == VarrCaixaNumero(c.sql, "USUCOD=")
                                 && VarrCaixaCampo(l, "LIBESN").toString() == u"A"
                                 && VarrCaixaCampo(l, "doc_json").toString() == VarrCaixaLiteral(c.sql, "NVARCHAR(MAX))=");
                      });
        // The follow-up: the request the dialog names, approved once the server holds it.
        banco.proc("SP_LIBERCAO_MENSAGEM").reply([this](const FakeCall& c) {
            bool existe = false;
            for (const QVariantMap& l : VarrCaixaLinhas(modelo, "LIBERACAO_PROCESSOS"))
                existe = existe || VarrCaixaCampo(l, "CODLIB").toLongLong() == c.input("COD").toLongLong();
            FakeAnswer a;
            a.columns = QStringList{"MEN", "STATUS", "COD"};
            a.outputs = {{"CHE", existe ? "S" : "N"}};
            return a;
        });
        op.setDefaultAnswer(false);   // no voucher, no further movement
        op.onModal("TFSolicitLiberacao", [](QDialog& d) {
            static_cast<TFSolicitLiberacao&>(d).FormShow();
            return int(QDialog::Accepted);
        });
    }
    // The dialog's state forgotten, as a new start of the program leaves it.
    void esquecer()
    {
        f.reset();
        RetiradaCaixReiniciar();
        SolicitLiberacaoReiniciar();
        RetiradaCaix.RetiradaUsuario = "7";
        RetiradaCaix.RetiradaEmpresa = "2";
    }
    // What the operator saw before the program stopped: the movement shown
    // recorded, its voucher offered.
    bool vistoGravado = false;
    bool comprovantePerguntado = false;
    // The code of the movement the stopped program left on the server (0: none).
    qint64 movimentoParado = 0;
    void movimentoParadoLer()
    {
        movimentoParado = 0;
        for (const QVariantMap& l : VarrCaixaLinhas(modelo, "CAIXA_FRENTE"))
            if (VarrCaixaCampo(l, "USUCOD").toLongLong() == 7) movimentoParado = VarrCaixaCampo(l, "CAICOD").toLongLong();
    }
    template <class T> T* campo(const char* nome) { return f->findChild<T*>(QLatin1String(nome)); }
    void percorrer() override
    {
        f = std::make_unique<TFRetiradaCaix>();
        f->show();
        campo<QComboBox>("cxTipoMov")->setCurrentText("RETIRADA LIBERADA");
        campo<QComboBox>("cxFormaPagto")->setCurrentText("DINHEIRO");
        QTest::keyClicks(campo<QLineEdit>("cxValor"), "20");
        QTest::keyClick(campo<QLineEdit>("cxValor"), Qt::Key_Return);
        QTest::keyClicks(campo<QLineEdit>("cxHistorico"), QStringLiteral("Troco do dia"));
        QTest::keyClicks(campo<QLineEdit>("cxDocumento"), "1234");
        campo<QPushButton>("BBConfirma")->click();
    }
};

TEST(VarreduraCaixa, OMovimentoComLiberacaoTerminaComoAEstradaRetaOuOOperadorSabe)
{
    Varredura v{QStringLiteral("lançamento de caixa com liberação"), [] { return std::make_unique<MundoMovimento>(); }};
    v.leitura(QStringLiteral("SP_LIBERCAO_MENSAGEM"));
    v.proximo(QStringLiteral("Confirmar de novo"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoMovimento&>(e);
        if (m.f->Gravado || !m.f->isVisible()) return;
        m.campo<QPushButton>("BBConfirma")->click();
    });
    v.reinicio(QStringLiteral("diálogo fechado e aberto de novo, o mesmo lançamento"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoMovimento&>(e);
        if (m.f->Gravado) return;
        m.f->close();
        m.percorrer();
    });
    const Varredura::Relatorio r = v.rodar();
    EXPECT_EQ(r.escritas, 2) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}


// ---------------------------------------------------------------------------
// The program stopped between the request and the movement, the dialog
// opened fresh: the operator types the same movement again unless the stopped
// dialog showed it recorded or the start told it written. The movement is
// never recorded twice, nor its release asked twice; the same withdrawal the
// next day is recorded as one of its own. The voucher of a movement the
// stopped program recorded is offered once, at the start that follows.
TEST(VarreduraCaixa, OMovimentoParadoEntreDuasEscritasNaoSeDobraNaAberturaSeguinte)
{
    Varredura v{QStringLiteral("lançamento de caixa com liberação, programa parado"), [] { return std::make_unique<MundoMovimento>(); }};
    v.leitura(QStringLiteral("SP_LIBERCAO_MENSAGEM"));
    VarreduraParada p{v, PassosDevidos::Acolher};
    p.vistoNaParada([](Varredura::Execucao& e) {
        auto& m = static_cast<MundoMovimento&>(e);
        m.vistoGravado = m.f && m.f->Gravado;
        m.comprovantePerguntado = std::count(m.op.questions().begin(), m.op.questions().end(),
                                             QString::fromUtf8("Deseja imprimir lançamento?"))
                                  > 0;
    });
    // The program's start offers what the cash movements owe; the dialog is opened by the next move.
    p.reabertura([](Varredura::Execucao& e) {
        auto& m = static_cast<MundoMovimento&>(e);
        m.esquecer();
        m.movimentoParadoLer();
        LancamentosDevidosOferecer();
    });
    // A movement the stopped program recorded without offering its voucher
    // has it offered once, under its own code, without the dialog; nothing
    // else is offered as an earlier movement's, however often the program starts.
    v.condicao([](Varredura::Execucao& e) -> QString {
        auto& m = static_cast<MundoMovimento&>(e);
        const QString anterior = QString::fromUtf8("Deseja imprimir o lançamento anterior, código ");
        QStringList ofertas;
        for (const QString& q : m.op.questions())
            if (q.startsWith(anterior)) ofertas << q;
        QStringList devidas;
        if (m.movimentoParado > 0 && !m.comprovantePerguntado) devidas << anterior + QString::number(m.movimentoParado) + u'?';
        if (ofertas == devidas) return {};
        return QString::fromUtf8("comprovantes oferecidos depois da parada: [%1], devidos: [%2]").arg(ofertas.join(" / "), devidas.join(" / "));
    });
    p.proximo(QStringLiteral("o mesmo lançamento digitado de novo"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoMovimento&>(e);
        if (m.vistoGravado || VarreduraParada::ditoGravado(m.op, QStringLiteral("O lançamento"))) return;
        m.percorrer();
    });
    // The next day the same amount is withdrawn again, with the same history
    // and document: a new movement, never taken for the earlier one.
    p.depois(QStringLiteral("o mesmo valor retirado de novo no dia seguinte"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoMovimento&>(e);
        m.esquecer();
        LancamentosDevidosOferecer();
        m.percorrer();
    });
    const Varredura::Relatorio r = p.rodar();
    EXPECT_EQ(r.escritas, 2) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

// The closing by blind count: the till (company 2, till 4) holds two open
// movements of 100 and 50 in cash; the operator counts 150, Confirmar; the
// attempt's row and then the closing are written.
struct MundoFechamento : VarrCaixaMundo<TFFechamentoCaixa> {
    // The closing reports printed (switch 285), by closing code: the stopped program's and the started one's.
    std::map<QString, int> relatorios;
    MundoFechamento()
    {
        FechamentoCaixaReiniciar();
        Sessao.UsuarioNome = QStringLiteral("JOAO");
        banco.on("CODIGO=282").row({"IMPPROD", "IMPVEND", "IMPCX", "CODCX", "CAIXA"}, {"N", "N", "S", 4, "CAIXA 04"});
        FinanceiroImprimir = [this](FinanceiroImpressao m) {
            if (m == FinanceiroImpressao::CaixaFechamento) ++relatorios[ImpParam.ImpFechamentoCodigo];
        };

        FechamentoServidorModelar(modelo, banco,
                                  {{{"CAICOD", 800}, {"EMPCODIGO", 2}, {"CAIXA", 4}, {"SITUA", "A"}, {"VALOR", "100.00"}, {"CODFECH", QVariant()}},
                                   {{"CAICOD", 801}, {"EMPCODIGO", 2}, {"CAIXA", 4}, {"SITUA", "A"}, {"VALOR", "50.00"}, {"CODFECH", QVariant()}}});
    }
    QPushButton* confirmar() { return f->findChild<QPushButton*>("BBConfirmar"); }
    // A day's sale at the till: a movement of 30 in cash left open on till 4
    // (made by the sale screen, outside this road).
    void vendaDoDia()
    {
        const Db::EscopoGravar venda;
        DM1->Executar(QStringLiteral("INSERT INTO CAIXA_FRENTE(EMPCODIGO,CAIXA,SITUA,VALOR) VALUES(2,4,'A',30.00)"));
    }
    // What the drawer holds: the till's open movements, as the operator counts them.
    Money gaveta() const { return FechamentoGaveta(modelo); }
    void percorrer() override
    {
        f = std::make_unique<TFFechamentoCaixa>();
        f->show();
        QTest::keyClicks(f->findChild<ValorEdit*>("edVDIN"), "150");
        confirmar()->click();
    }
};

// The closing's road as its sweeps read it.
Varredura VarreduraFechamento(const QString& caminho)
{
    Varredura v{caminho, [] { return std::make_unique<MundoFechamento>(); }};
    // The comparison is a read of the road; the till numbers and closing
    // links set before it are a write of their own.
    v.leitura(QStringLiteral("select case when @VDIN<>dinh"));
    // Every opening of the dialog stores its own attempt row: one no closing
    // links (an opening left with "Sair", or whose closing did not go through)
    // is that attempt, kept as it is. The row the closing links is compared,
    // its link a number of the closings' table.
    v.rascunho(QStringLiteral("CAIXA_FECHAMENTO_CONF_VAL"), [](const QVariantMap& l) { return VarrCaixaCampo(l, "FECHACX").toLongLong() == 0; });
    v.numeroDeOutra(QStringLiteral("CAIXA_FECHAMENTO_CONF_VAL"), QStringLiteral("FECHACX"));
    return v;
}

TEST(VarreduraCaixa, OFechamentoTerminaComoAEstradaRetaOuOOperadorSabe)
{
    Varredura v = VarreduraFechamento(QStringLiteral("fechamento do caixa"));
    v.proximo(QStringLiteral("Confirmar de novo"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoFechamento&>(e);
        if (FechamentoCaixa.FechamentoConferido || m.confirmar()->isHidden()) return;
        m.confirmar()->click();
    });
    v.reinicio(QStringLiteral("Sair, abrir de novo e contar de novo"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoFechamento&>(e);
        if (FechamentoCaixa.FechamentoConferido) return;
        m.f->close();
        m.percorrer();
    });
    // The program stopped with the dialog open: it goes without closing; the
    // next opening offers a count found final only for its closing.
    v.reinicio(QStringLiteral("diálogo destruído, aberto de novo e Confirmar"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoFechamento&>(e);
        if (FechamentoCaixa.FechamentoConferido) return;
        m.f.reset();
        FechamentoCaixaReiniciar();
        Db::DiarioAcertar();
        m.percorrer();
    });
    // The world's, not the program's: only a closing names a closing on a
    // movement, and it closes the movement with it; the generated move leaves
    // an open movement naming one, which no workstation does. The batch does
    // not refuse such a row: one already in the database would stop every
    // later closing of that till.
    v.aindaSobrescreve({"CAIXA_FRENTE.CODFECH"});
    const Varredura::Relatorio r = v.rodar();
    EXPECT_EQ(r.escritas, 3) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

// The program stopped between any two writes of the closing, the dialog
// opened fresh: a count found final is closed with it at that opening, or
// offered; the operator counts again and confirms while the dialog asks.
// No closing twice, none lost.
TEST(VarreduraCaixa, OFechamentoParadoEntreDuasEscritasTerminaNaAberturaSeguinte)
{
    Varredura v = VarreduraFechamento(QStringLiteral("fechamento do caixa, programa parado"));
    VarreduraParada p{v, PassosDevidos::Acolher};
    p.reabertura([](Varredura::Execucao& e) {
        auto& m = static_cast<MundoFechamento&>(e);
        m.f.reset();
        FechamentoCaixaReiniciar();
        m.f = std::make_unique<TFFechamentoCaixa>();
        m.f->show();
    });
    p.proximo(QStringLiteral("a contagem digitada de novo e Confirmar"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoFechamento&>(e);
        if (FechamentoCaixa.FechamentoConferido || m.confirmar()->isHidden()) return;
        auto* contagem = m.f->findChild<ValorEdit*>("edVDIN");
        if (contagem->isEnabled() && !contagem->isReadOnly()) {
            contagem->selectAll();
            QTest::keyClicks(contagem, "150");
        }
        m.confirmar()->click();
    });
    // The next day: the day's sales, then the evening's closing, counted as
    // the drawer holds it (and counted again while the dialog asks). The
    // closing the first start told written is the earlier day's only.
    // Every closing of this user on the server has its reports printed once, by
    // the dialog that made it or, after the stop, at the next opening; no other.
    v.condicao([](Varredura::Execucao& e) -> QString {
        auto& m = static_cast<MundoFechamento&>(e);
        std::vector<QString> fechamentos;
        for (const QVariantMap& l : VarrCaixaLinhas(m.modelo, "CAIXA_FECHAMENTO"))
            if (VarrCaixaCampo(l, "USUCOD").toLongLong() == 7) fechamentos.push_back(VarrCaixaCampo(l, "CODFECH").toString());
        return VarrCaixaRelatoriosConferir(m.relatorios, fechamentos);
    });
    p.depois(QStringLiteral("as vendas do dia seguinte e um fechamento novo"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoFechamento&>(e);
        m.vendaDoDia();
        m.f.reset();
        FechamentoCaixaReiniciar();
        m.f = std::make_unique<TFFechamentoCaixa>();
        m.f->show();
        for (int i = 0; i < 2 && !FechamentoCaixa.FechamentoConferido && !m.confirmar()->isHidden(); ++i) {
            auto* contagem = m.f->findChild<ValorEdit*>("edVDIN");
            if (contagem->isEnabled() && !contagem->isReadOnly()) {
                contagem->selectAll();
                QTest::keyClicks(contagem, QString::number(m.gaveta().inteiro()));
            }
            m.confirmar()->click();
        }
    });
    const Varredura::Relatorio r = p.rodar();
    EXPECT_EQ(r.escritas, 3) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

// Another workstation closes till 4 between the writes, or between a failed
// write and the next move: this dialog's closing never lands on a till with
// nothing left open (an empty closing of the counted 150), and the operator
// is told. The other closing closes what is open, as this one would.
TEST(VarreduraCaixa, OutraEstacaoQueFechaOMesmoCaixaEntreAsEscritasNaoDeixaUmFechamentoVazio)
{
    Varredura v = VarreduraFechamento(QStringLiteral("fechamento do caixa, outra estação"));
    // The closing a movement belongs to is numbered by the closings' table.
    v.numeroDeOutra(QStringLiteral("CAIXA_FRENTE"), QStringLiteral("CODFECH"));
    v.proximo(QStringLiteral("Confirmar de novo"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoFechamento&>(e);
        if (FechamentoCaixa.FechamentoConferido || m.confirmar()->isHidden()) return;
        m.confirmar()->click();
    });
    v.avisoAceito(QStringLiteral("Nada foi fechado"));
    v.outraEstacao(
        QStringLiteral("outra estação fecha o caixa 4"),
        [](ServidorModelo::Tabelas& t, const FakeCall&) {
            const auto aberto = [](const QVariantMap& l) {
                return VarrCaixaCampo(l, "SITUA") == "A" && VarrCaixaCampo(l, "EMPCODIGO").toLongLong() == 2
                       && VarrCaixaCampo(l, "CAIXA").toLongLong() == 4;
            };
            bool algum = false;
            for (const QVariantMap& l : t["CAIXA_FRENTE"].linhas) algum = algum || aberto(l);
            if (!algum) return;
            const qint64 cod = t["CAIXA_FECHAMENTO"].inserir({{"EMPCODIGO", 2}, {"USUCOD", 9}, {"VALOR", "150.00"}});
            t["CAIXA_FRENTE"].alterar(aberto, {{"SITUA", "F"}, {"CODFECH", cod}});
        },
        [](Varredura::Execucao& e, int antes) {
            int escrita = 0;
            for (const auto& [c, mantida] : e.db().callsHeld()) {
                if (!e.servidor().escreve(c)) continue;
                if (mantida && escrita >= antes && c.contains("INSERT INTO CAIXA_FECHAMENTO("))
                    return QStringLiteral("um fechamento desta estação entrou no caixa já fechado");
                ++escrita;
            }
            return QString();
        });
    const Varredura::Relatorio r = v.rodar();
    EXPECT_EQ(r.escritas, 3) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
    std::cout << "fechamento, outra estação: " << r.escritas << " escritas, " << r.execucoes << " execuções, " << r.quebras.size() << " quebras\n";
}

} // namespace

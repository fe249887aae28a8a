// The till closing by blind count, on the real dialog against the fake database.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "finance/UFechamentoCaixa.h"
#include "finance/PassosDevidos.h"
#include "finance/UFinanceiroImpressao.h"
#include "platform/widgets/ValorEdit.h"
#include "platform/db/Escritas.h"
#include "platform/db/Pendencia.h"
#include "printing/UDMPrint.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/SegundaExibicao.h"
#include "tests/support/ServidorModelo.h"
#include "tests/support/PassosEspera.h"
#include "FechamentoServidor.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

const QStringList kResposta{"vdinsn", "vbansn", "vcarsn", "vchasn", "vchpsn", "vchfsn",
                            "dinh",   "bank",   "cart",   "cheqa",  "cheqp",  "cheqf", "caimax"};

class Fechamento : public ::testing::Test {
protected:
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    std::vector<FinanceiroImpressao> impressos;
    std::unique_ptr<TFFechamentoCaixa> f;

    void SetUp() override
    {
        DM1 = &dm;
        SessaoReiniciar();
        FechamentoCaixaReiniciar();
        ImpParamReiniciar();
        Sessao.EmpresaCodigo = 2;
        Sessao.UsuarioCodigo = 7;
        Sessao.UsuarioNome = QString::fromUtf8("JOÃO D'ÁVILA");
        Sessao.EmpFantasia = "LOJA CENTRO";
        FinanceiroImprimir = [this](FinanceiroImpressao m) { impressos.push_back(m); };
        abertura("S", "N", "N", 4, "CAIXA 04");
        // Attempt rows are numbered after 54: each insert the server holds takes the next.
        db.on("SELECT @COD=ISNULL(MAX(CODFECHA),0)+1").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"COD"};
            a.rows = {{54 + db.committed("INSERT INTO CAIXA_FECHAMENTO_CONF_VAL(")}};
            return a;
        });
        db.on("INSERT INTO CAIXA_FECHAMENTO(").row({"COD"}, {901});
        // The attempts' rows as the server holds them: the first attempt's insert numbers its row 55.
        servidor.tabela("CAIXA_FECHAMENTO_CONF_VAL", {"CODFECHA", "EMPCOD", "USUCOD"}, "CODFECHA").proxima = 55;
    }
    ServidorModelo servidor{db};
    Fechamento()
    {
        servidor.escrita("INSERT INTO CAIXA_FECHAMENTO_CONF_VAL(", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            t["CAIXA_FECHAMENTO_CONF_VAL"].inserir(FechamentoConferenciaInserida(c));
        });
        // A later attempt rewrites its row's counts, flags and balances.
        servidor.escrita("UPDATE CAIXA_FECHAMENTO_CONF_VAL SET VALDIN=", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const QRegularExpression u(QStringLiteral(R"(SET (.*) WHERE CODFECHA=(\d+))"));
            const auto m = u.match(c.sql);
            QVariantMap valores;
            for (const QString& par : m.captured(1).split(u',')) {
                const QString coluna = par.section(u'=', 0, 0), v = par.section(u'=', 1);
                valores.insert(coluna, v.startsWith(u'\'') ? QVariant(v.mid(1).chopped(1)) : QVariant(v));
            }
            const qint64 codigo = m.captured(2).toLongLong();
            t["CAIXA_FECHAMENTO_CONF_VAL"].alterar([codigo](const QVariantMap& l) { return l.value("CODFECHA").toLongLong() == codigo; }, valores);
        });
    }
    void TearDown() override
    {
        f.reset();
        FinanceiroImprimirReiniciar();
        DM1 = nullptr;
    }
    void abertura(const char* impcx, const char* impvend, const char* impprod, int caixa, const char* descricao)
    {
        db.on("CODIGO=282").row({"IMPPROD", "IMPVEND", "IMPCX", "CODCX", "CAIXA"}, {impprod, impvend, impcx, caixa, descricao});
    }
    // Balances dinh, bank, cart, cheqa, cheqp, cheqf; the flags follow from the typed amounts.
    void saldos(std::array<const char*, 6> s) { saldos_ = s; }
    void abrir()
    {
        db.on("select case when @VDIN<>dinh").reply([this](const FakeCall& c) {
            // The server's comparison, from the amounts the batch declares.
            const auto declarado = [&](const char* v) {
                const QString marca = QStringLiteral("@%1 NUMERIC(12,2)=").arg(QLatin1String(v));
                const int i = c.sql.indexOf(marca) + marca.size();
                QString n;
                for (int k = i; k < c.sql.size() && (c.sql[k].isDigit() || c.sql[k] == '.' || c.sql[k] == '-'); ++k) n += c.sql[k];
                return Money::fromString(n);
            };
            const char* vars[] = {"VDIN", "VBAN", "VCAR", "VCHA", "VCHP", "VCHF"};
            QVariantList linha;
            for (int i = 0; i < 6; ++i) linha << (declarado(vars[i]) == Money::fromString(QString::fromLatin1(saldos_[i])) ? "S" : "N");
            for (const char* s : saldos_) linha << s;
            linha << movimentoMaior(c);
            FakeAnswer a;
            a.columns = kResposta;
            a.rows = {linha};
            return a;
        });
        f = std::make_unique<TFFechamentoCaixa>();
        f->show();
    }
    // The amounts in field order: cash, cheques a vista, pre-dated, without funds, cards, bank.
    void digitar(std::array<const char*, 6> valores)
    {
        for (int i = 0; i < 6; ++i) {
            ValorEdit* e = f->findChild<ValorEdit*>(QStringLiteral("ed") + QLatin1String(FechamentoEspecies[i].variavel));
            e->clear();
            QTest::keyClicks(e, QString::fromLatin1(valores[i]));
        }
    }
    void confirmar() { f->findChild<QPushButton*>("BBConfirmar")->click(); }
    QLabel* rotulo(const QString& nome) { return f->findChild<QLabel*>(nome); }
    bool visivel(const char* nome) { return !f->findChild<QWidget*>(QLatin1String(nome))->isHidden(); }

    // The operator's next move where the case puts it: the same dialog, a new
    // one after "Sair", or a second one while the first is still open.
    void seguinte(PerdaSeguinte s)
    {
        if (s == PerdaSeguinte::MesmoDialogo) return;
        if (s == PerdaSeguinte::OutroDialogo) anterior = std::move(f);
        f.reset();
        f = std::make_unique<TFFechamentoCaixa>();
        f->show();
    }
    bool confirmarVisivel() { return !f->findChild<QPushButton*>("BBConfirmar")->isHidden(); }
    // A case of a table starts with nothing kept, called or told.
    void recomecar()
    {
        Db::PendentesLimpar();
        FechamentoCaixaReiniciar();
        impressos.clear();
        db.clearCalls();
        operador.clear();
    }

    // The till's highest movement: the modelled till's, when a case models it; else 800.
    qint64 movimentoMaior(const FakeCall& c) const
    {
        const ServidorModelo::Tabelas t = servidor.estado();
        const auto it = t.find("CAIXA_FRENTE");
        if (it == t.end()) return 800;
        const qint64 caixa = QRegularExpression(R"(@CAI INT=(\d+))").match(c.sql).captured(1).toLongLong();
        qint64 m = 0;
        for (const QVariantMap& l : it->second.linhas)
            if (l.value("EMPCODIGO").toInt() == 2 && l.value("CAIXA").toLongLong() == caixa) m = std::max(m, l.value("CAICOD").toLongLong());
        return m;
    }
    std::array<const char*, 6> saldos_{"0", "0", "0", "0", "0", "0"};
    std::unique_ptr<TFFechamentoCaixa> anterior;
};

// The calls from a mark on: clearing them would make the fake server forget what it holds.
std::vector<FakeCall> Desde(const FakeDatabase& db, size_t marca, const char* trecho)
{
    std::vector<FakeCall> r;
    const std::vector<FakeCall> todas = db.calls();
    for (size_t i = marca; i < todas.size(); ++i)
        if (todas[i].contains(QString::fromUtf8(trecho))) r.push_back(todas[i]);
    return r;
}

const char* const kGravadaAposQueda = "A resposta do servidor se perdeu, mas a conferência no servidor mostra que %1 foi gravado(a).";
QString Texto(const char* modelo, const char* oQue) { return QString::fromUtf8(modelo).arg(QString::fromUtf8(oQue)); }
QString MensagemPrimeira(const PerdaCaso& c, const char* oQue)
{
    switch (c.desfecho) {
    case PerdaDesfecho::Recusada: return QStringLiteral("Violation of PRIMARY KEY constraint");
    case PerdaDesfecho::Gravada: return Texto(kGravadaAposQueda, oQue);
    case PerdaDesfecho::NaoGravada:
        return Texto("A conexão com o servidor caiu e a conferência mostra que %1 não foi gravado(a). Nada foi gravado; pode "
                     "tentar de novo.",
                     oQue);
    case PerdaDesfecho::Incerta:
        return Texto("A conexão com o servidor caiu e não foi possível saber se %1 foi gravado(a). Nada será repetido antes "
                     "de conferir o que o servidor tem.",
                     oQue);
    }
    return {};
}

// Restored after being minimised or shown again after a hide, in the middle of
// the blind count and after the closing: the attempts already made still
// count, the amounts stay, and a closed till offers no second closing.
TEST_F(Fechamento, ASecondShowKeepsTheAttemptsAndTheClosing)
{
    saldos({"100", "0", "0", "0", "0", "0"});
    for (const SegundaExibicao& c : SegundasExibicoes()) {
        db.clearCalls();
        abrir();
        digitar({"90", "", "", "", "", ""});
        confirmar();
        confirmar();
        ASSERT_EQ(f->FechamentoTentativas, 2);

        SegundaExibicaoSemComandos(*f, db, c);
        EXPECT_EQ(f->FechamentoTentativas, 2);
        EXPECT_EQ(rotulo("LBTentativas")->text(), QString::fromUtf8("Número de tentativas 2 de 3"));

        // The third attempt is the last: the till closes, once.
        confirmar();
        ASSERT_EQ(db.callsWith("INSERT INTO CAIXA_FECHAMENTO(").size(), 1u);
        SegundaExibicaoSemComandos(*f, db, c);
        EXPECT_TRUE(f->findChild<QPushButton*>("BBConfirmar")->isHidden());
        EXPECT_TRUE(visivel("BBImprimir"));
        EXPECT_TRUE(FechamentoCaixa.FechamentoConferido);
        EXPECT_EQ(FechamentoCaixa.FechamentoCodigo, "901");
        confirmar();
        EXPECT_TRUE(db.callsWith("INSERT INTO CAIXA_FECHAMENTO(").empty());
    }
}

TEST_F(Fechamento, OpeningReadsTheSwitchesAndTheUsersTill)
{
    abrir();
    ASSERT_EQ(db.callsWith("CODIGO=282").size(), 1u);
    const QString sql = db.callsWith("CODIGO=282").front().sql;
    for (const char* parte :
         {"ISNULL((SELECT ABILIT FROM PARAM_SISTEM WHERE CODIGO=282 AND EMP=2),'N') IMPPROD,",
          "ISNULL((SELECT ABILIT FROM PARAM_SISTEM WHERE CODIGO=283 AND EMP=2),'N') IMPVEND,",
          "ISNULL((SELECT ABILIT FROM PARAM_SISTEM WHERE CODIGO=285 AND EMP=2),'S') IMPCX,",
          "ISNULL((SELECT CAIXA FROM CAIXA_FRENTE_EMPRESA_USUCOD WHERE ATIVO='S' AND EMPCOD=2 AND USUCOD=7),0) CODCX,",
          "U.ATIVO='S' AND USUCOD=7 AND C.EMPCOD=2)),' Usuario JOÃO D''ÁVILA') CAIXA"})
        EXPECT_TRUE(sql.contains(QString::fromUtf8(parte))) << parte << "\n" << sql.toStdString();
    EXPECT_EQ(f->windowTitle(), "Fechamento de caixa - CAIXA 04");
    EXPECT_EQ(f->FechamentoCaixaNumero, "4");
    EXPECT_TRUE(visivel("BBConfirmar"));
    for (const char* n : {"BBImprimir", "BBSair", "LBSucesso", "LBDivergencia", "LBTentativas", "lbSituacaoVDIN"})
        EXPECT_FALSE(visivel(n)) << n;
    EXPECT_EQ(f->findChild<QPlainTextEdit*>("MemoSql")->toPlainText(), sql);
}

// The till and switches not read (refused, or no row): the error is told,
// nothing can be compared or closed, "Sair" leaves; the next opening reads
// again and closes the till it reads.
TEST_F(Fechamento, ATillThatCouldNotBeReadIsNeverClosed)
{
    for (const bool recusada : {true, false}) {
        SCOPED_TRACE(recusada ? "refused" : "no row");
        operador.clear();
        db.clearCalls();
        if (recusada) db.on("CODIGO=282").error("Timeout expired").once();
        else db.on("CODIGO=282").rows({"IMPPROD", "IMPVEND", "IMPCX", "CODCX", "CAIXA"}).once();
        abrir();
        EXPECT_FALSE(operador.last().isEmpty());
        EXPECT_FALSE(confirmarVisivel());
        EXPECT_TRUE(visivel("BBSair"));
        f->findChild<QPushButton*>("BBSair")->click();
        EXPECT_TRUE(db.callsWith("select case when @VDIN<>dinh").empty());
        EXPECT_TRUE(db.callsWith("INSERT INTO CAIXA_FECHAMENTO").empty());

        abrir();
        EXPECT_TRUE(confirmarVisivel());
        EXPECT_FALSE(visivel("BBSair"));
        EXPECT_EQ(f->FechamentoCaixaNumero, "4");
    }
}

TEST_F(Fechamento, OneCentShortDivergesThreeTimesAndTheThirdClosesWithTheDifference)
{
    saldos({"100", "0", "250.5", "0", "0", "0"});
    abrir();
    digitar({"99,99", "", "", "", "250,50", ""});
    confirmar();

    EXPECT_EQ(rotulo("imgVDIN")->property("conferido"), false);
    EXPECT_EQ(rotulo("imgVCAR")->property("conferido"), true);
    EXPECT_FALSE(rotulo("lbSituacaoVDIN")->isHidden());
    EXPECT_TRUE(rotulo("lbSituacaoVCAR")->isHidden());
    EXPECT_EQ(rotulo("lbSituacaoVDIN")->text(), QString::fromUtf8("Divergência confira os valores e corrija se necessário"));
    EXPECT_EQ(rotulo("LBTentativas")->text(), QString::fromUtf8("Número de tentativas 1 de 3"));
    EXPECT_FALSE(FechamentoCaixa.FechamentoConferido);
    EXPECT_FALSE(visivel("BBImprimir"));
    const auto insercao = db.callsWith("INSERT INTO CAIXA_FECHAMENTO_CONF_VAL");
    ASSERT_EQ(insercao.size(), 1u);
    EXPECT_TRUE(insercao[0].sql.contains("VALUES(@COD,@EMP,@USU,99.99,0,0,0,250.5,0,'N','S','S','S','S','S',100,0,0,0,250.5,0,'',4)"))
        << insercao[0].sql.toStdString();

    confirmar();
    confirmar();
    const auto atualizacoes = db.callsWith("UPDATE CAIXA_FECHAMENTO_CONF_VAL SET VALDIN=");
    ASSERT_EQ(atualizacoes.size(), 2u);
    for (const FakeCall& c : atualizacoes)
        EXPECT_TRUE(c.sql.endsWith("UPDATE CAIXA_FECHAMENTO_CONF_VAL SET VALDIN=99.99,VALCHA=0,VALCHP=0,VALCRE=0,VALCAR=250.5,VALBAN=0,"
                                   "CHEDIN='N',CHECHA='S',CHECHP='S',CHECRE='S',CHECAR='S',CHEBAN='S',SALDIN=100,SALCHA=0,"
                                   "SALCHP=0,SALCRE=0,SALCAR=250.5,SALBAN=0,CONFIR='' WHERE CODFECHA=55"))
            << c.sql.toStdString();
    EXPECT_EQ(db.callsWith("INSERT INTO CAIXA_FECHAMENTO_CONF_VAL").size(), 1u);

    EXPECT_EQ(rotulo("lbSituacaoVDIN")->text(), "Saldo R$ 100,00 Divergencia R$ -0,01");
    EXPECT_FALSE(rotulo("LBDivergencia")->isHidden());
    EXPECT_TRUE(rotulo("LBSucesso")->isHidden());
    EXPECT_TRUE(f->findChild<QPushButton*>("BBConfirmar")->isHidden());
    EXPECT_TRUE(visivel("BBSair") && visivel("BBImprimir"));
    EXPECT_TRUE(f->findChild<ValorEdit*>("edVDIN")->isReadOnly());

    const auto fechamento = db.callsWith("INSERT INTO CAIXA_FECHAMENTO(");
    ASSERT_EQ(fechamento.size(), 1u);
    EXPECT_EQ(fechamento[0].sql,
              QString::fromUtf8("SET XACT_ABORT ON\n"
                                "DECLARE @COD INT,@EMP INT=2,@USU INT=7,@CODCX INT=4\n"
                                "BEGIN TRANSACTION\n"
                                "IF NOT EXISTS(SELECT 1 FROM CAIXA_FRENTE WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=2 AND CAIXA=4 AND 'A'=SITUA) "
                                "THROW 51916,'O caixa foi fechado depois desta contagem (não há lançamento aberto): este fechamento não foi gravado.',1;\n"
                                "IF EXISTS(SELECT 1 FROM CAIXA_FRENTE WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=2 AND CAIXA=4 AND CAICOD>800) "
                                "THROW 51917,'O caixa teve lançamentos depois desta contagem: este fechamento não foi gravado.',1;\n"
                                "INSERT INTO CAIXA_FECHAMENTO(EMPCODIGO,TERMIN,USUCOD,CAIDAT,USUCAIX,VALOR)\n"
                                "VALUES(@EMP,1,@USU,GetDate(),@USU,350.5)\n"
                                "SELECT @COD=SCOPE_IDENTITY()\n"
                                "UPDATE CAIXA_FRENTE SET SITUA='F',CODFECH=@COD WHERE SITUA='A' AND EMPCODIGO=@EMP\n"
                                "AND CAIXA=@CODCX\n"
                                "UPDATE CAIXA_FRENTE_OCORECIA SET SITUA='F',CODFECH=@COD WHERE EMPCODIGO=@EMP AND SITUA='A'\n"
                                "INSERT INTO CAIXA_FRENTE_OCORECIA(EMPCODIGO,USUCOD,TIPOCO,CAIDOC,VALTOT,HISTORICO)\n"
                                "VALUES(@EMP,@USU,21,@COD,350.5,'FECHAMENTO DE CAIXA - JOÃO D''ÁVILA')\n"
                                "UPDATE CAIXA_FECHAMENTO_CONF_VAL SET FECHACX=@COD WHERE CODFECHA=55\n"
                                "COMMIT TRANSACTION\n"
                                "SELECT @COD COD"));
    EXPECT_TRUE(FechamentoCaixa.FechamentoConferido);
    EXPECT_EQ(FechamentoCaixa.FechamentoCodigo, "901");
    EXPECT_EQ(FechamentoCaixa.FechamentoValorContado, Money::fromString(u"350.49"));
    EXPECT_EQ(impressos, (std::vector{FinanceiroImpressao::CaixaFechamento, FinanceiroImpressao::FechamentoCaixa}));

    // Closed: "Confirmar" does nothing more.
    db.clearCalls();
    f->BBConfirmarClick();
    EXPECT_TRUE(db.calls().empty());
}

TEST_F(Fechamento, EveryTenderMatchingClosesAtOnceAndPrintsTheClosing)
{
    saldos({"100", "12.3", "0", "50", "0", "0"});
    abrir();
    digitar({"100", "50,00", "", "", "", "12,30"});
    confirmar();

    EXPECT_EQ(db.callsWith("UPDATE CAIXA_FECHAMENTO_CONF_VAL SET VALDIN=").size(), 0u);
    EXPECT_TRUE(FechamentoCaixa.FechamentoConferido);
    EXPECT_EQ(FechamentoCaixa.FechamentoCodigo, "901");
    EXPECT_FALSE(rotulo("LBSucesso")->isHidden());
    EXPECT_TRUE(rotulo("LBDivergencia")->isHidden());
    EXPECT_TRUE(rotulo("LBTentativas")->isHidden());
    for (int i = 0; i < 6; ++i) {
        const QString v = QLatin1String(FechamentoEspecies[i].variavel);
        EXPECT_EQ(rotulo("img" + v)->property("conferido"), true) << v.toStdString();
        EXPECT_TRUE(rotulo("lbSituacao" + v)->isHidden());
    }
    EXPECT_EQ(ImpParam.ImpFechamentoCodigo, "901");
    EXPECT_EQ(ImpParam.ImpCaixaUsuario, "7");
    EXPECT_EQ(ImpParam.ImpEmpresa, "2");
    EXPECT_EQ(ImpParam.ImpCaixaNumero, "4");
    EXPECT_EQ(ImpParam.ImpUsuarioNome, Sessao.UsuarioNome);
    EXPECT_EQ(ImpParam.ImpEmpresaNome, "LOJA CENTRO");
    EXPECT_TRUE(ImpParam.ImpFechamentoTexto.isEmpty());
    EXPECT_FALSE(ImpParam.ImpDireto);

    impressos.clear();
    f->findChild<QPushButton*>("BBImprimir")->click();
    EXPECT_EQ(impressos, (std::vector{FinanceiroImpressao::CaixaFechamento, FinanceiroImpressao::FechamentoCaixa}));
}

struct Chaves {
    const char *impcx, *impvend, *impprod;
    std::vector<FinanceiroImpressao> impressos;
};

class FechamentoImpressoes : public Fechamento, public ::testing::WithParamInterface<Chaves> {};

TEST_P(FechamentoImpressoes, SwitchesChooseThePrintsAfterTheClosing)
{
    const Chaves& c = GetParam();
    abertura(c.impcx, c.impvend, c.impprod, 0, " Usuario ANA");
    abrir();
    confirmar();
    EXPECT_TRUE(FechamentoCaixa.FechamentoConferido);
    EXPECT_EQ(impressos, c.impressos);
    if (std::string(c.impvend) == "S" || std::string(c.impprod) == "S") EXPECT_EQ(ImpParam.ImpEmpresa, "2");
}

using FI = FinanceiroImpressao;
std::string ChavesNome(const ::testing::TestParamInfo<Chaves>& i)
{
    return std::string("Caixa") + i.param.impcx + "Vendas" + i.param.impvend + "Produtos" + i.param.impprod;
}
INSTANTIATE_TEST_SUITE_P(Chaves, FechamentoImpressoes,
                         ::testing::Values(Chaves{"S", "N", "N", {FI::CaixaFechamento, FI::FechamentoCaixa}},
                                           Chaves{"N", "S", "N", {FI::ResumoVendas}},
                                           Chaves{"N", "N", "S", {FI::ProdutosVendidos}},
                                           Chaves{"S", "S", "S",
                                                  {FI::CaixaFechamento, FI::FechamentoCaixa, FI::ResumoVendas, FI::ProdutosVendidos}},
                                           Chaves{"N", "N", "N", {}}),
                         ChavesNome);

TEST_F(Fechamento, ServerErrorsLeaveTheAttemptUncountedAndTheClosingRetryable)
{
    saldos({"10", "0", "0", "0", "0", "0"});
    abrir();
    digitar({"10", "", "", "", "", ""});
    db.on("select case when @VDIN<>dinh").error("Deadlock").once();
    confirmar();
    EXPECT_EQ(operador.last(), "Deadlock");
    EXPECT_EQ(f->FechamentoTentativas, 0);
    EXPECT_TRUE(db.callsWith("CAIXA_FECHAMENTO_CONF_VAL(CODFECHA").empty());
    EXPECT_TRUE(rotulo("LBTentativas")->isHidden());

    db.on("INSERT INTO CAIXA_FECHAMENTO(").error("Tempo esgotado").once();
    confirmar();
    EXPECT_EQ(operador.last(), "Tempo esgotado");
    EXPECT_EQ(f->FechamentoTentativas, 1);
    EXPECT_FALSE(FechamentoCaixa.FechamentoConferido);
    EXPECT_EQ(FechamentoCaixa.FechamentoCodigo, "0");
    EXPECT_TRUE(impressos.empty());
    EXPECT_TRUE(f->findChild<ValorEdit*>("edVDIN")->isReadOnly());
    ASSERT_FALSE(f->findChild<QPushButton*>("BBConfirmar")->isHidden());

    // The retry records the closing only; no new attempt is compared.
    db.clearCalls();
    confirmar();
    EXPECT_TRUE(db.callsWith("select case when @VDIN<>dinh").empty());
    EXPECT_EQ(db.callsWith("INSERT INTO CAIXA_FECHAMENTO(").size(), 1u);
    EXPECT_TRUE(FechamentoCaixa.FechamentoConferido);
    EXPECT_EQ(FechamentoCaixa.FechamentoCodigo, "901");
    EXPECT_EQ(f->FechamentoTentativas, 1);
}

// The closing batch refused, committed with its answer lost, dropped, and
// with the read-back failing once or twice; then "Confirmar" again in the same
// dialog, or "Sair" and "Fechar Caixa" again (a new dialog), or a second dialog
// while the first is open. The server ends with one closing and one type-21
// row, and the screen shows the closed till once the server tells so: the
// same dialog's own closing. Another opening's, found written only then, is
// told and printed as the earlier closing and never taken for this one's.
TEST_F(Fechamento, AClosingWhoseOutcomeIsUnknownIsNeverWrittenTwiceWhereverTheNextMoveIs)
{
    const char* const kLeitura = "FROM CAIXA_FECHAMENTO_CONF_VAL V JOIN CAIXA_FECHAMENTO F";
    saldos({"10", "0", "0", "0", "0", "0"});
    for (const PerdaCaso& c : PerdaTabela()) {
        SCOPED_TRACE(PerdaCasoNome(c));
        Db::PendentesLimpar();
        db.clearCalls();
        operador.clear();
        FechamentoCaixaReiniciar();
        impressos.clear();
        db.on(kLeitura).reply([this](const FakeCall& call) {
            EXPECT_TRUE(call.sql.endsWith("WHERE V.CODFECHA=55")) << call.sql.toStdString();
            FakeAnswer a;
            a.columns = {"COD"};
            a.rows = {{db.committed("INSERT INTO CAIXA_FECHAMENTO(") ? 901 : 0}};
            return a;
        });
        // The closing's code comes back in its token's row, whatever becomes of the answer.
        c.armar(db, db.on("INSERT INTO CAIXA_FECHAMENTO(").row({"COD"}, {901}), kLeitura);
        abrir();
        digitar({"10", "", "", "", "", ""});
        confirmar();
        EXPECT_EQ(operador.last(), MensagemPrimeira(c, "o fechamento do caixa"));
        EXPECT_EQ(db.committed("INSERT INTO CAIXA_FECHAMENTO("), c.commitou ? 1 : 0);
        EXPECT_EQ(Db::HaPendente(FechamentoRegistro(2, 7)), c.desfecho == PerdaDesfecho::Incerta);

        size_t marca = db.calls().size();
        if (c.desfecho != PerdaDesfecho::Gravada) {
            EXPECT_FALSE(FechamentoCaixa.FechamentoConferido);
            EXPECT_TRUE(impressos.empty());
            ASSERT_TRUE(confirmarVisivel());
            operador.clear();
            marca = db.calls().size();
            seguinte(c.seguinte);
            if (c.seguinte != PerdaSeguinte::MesmoDialogo) digitar({"10", "", "", "", "", ""});
            confirmar();
        }
        const auto fechamentos = [&] { return Desde(db, marca, "VALUES(@EMP,@USU,21,@COD,").size(); };
        if (c.conferenciaFalhaDeNovo) {
            // Nothing sent, not even the comparison: the operator is told and may try again later.
            EXPECT_EQ(operador.last(), Db::MensagemAindaDesconhecido("o fechamento do caixa"));
            EXPECT_TRUE(Desde(db, marca, "select case when @VDIN<>dinh").empty());
            EXPECT_EQ(fechamentos(), 0u);
            EXPECT_FALSE(FechamentoCaixa.FechamentoConferido);
            EXPECT_TRUE(confirmarVisivel());
            EXPECT_TRUE(Db::HaPendente(FechamentoRegistro(2, 7)));
            EXPECT_EQ(db.committed("INSERT INTO CAIXA_FECHAMENTO("), c.gravadas());
        } else if (c.anteriorIgual()) {
            // Another opening's closing, found written only now: told as the
            // earlier closing, its reports printed under its code and heading,
            // and never this opening's. The count typed is not compared; the
            // dialog stays for a count of what the till got since.
            EXPECT_EQ(operador.texts(), (QStringList{Db::MensagemAnterior("o fechamento do caixa", {}, true), kFechamentoContagemNaoConferida}));
            EXPECT_EQ(fechamentos(), 0u);
            EXPECT_TRUE(Desde(db, marca, "select case when @VDIN<>dinh").empty());
            EXPECT_TRUE(Desde(db, marca, "INSERT INTO CAIXA_FECHAMENTO_CONF_VAL(").empty());
            EXPECT_EQ(db.committed("INSERT INTO CAIXA_FECHAMENTO("), 1);
            EXPECT_FALSE(FechamentoCaixa.FechamentoConferido);
            EXPECT_EQ(FechamentoCaixa.FechamentoCodigo, "0");
            EXPECT_EQ(impressos, (std::vector{FinanceiroImpressao::CaixaFechamento, FinanceiroImpressao::FechamentoCaixa}));
            EXPECT_EQ(ImpParam.ImpFechamentoCodigo, "901");
            EXPECT_EQ(ImpParam.ImpFechamentoTexto, QString::fromUtf8("Fechamento anterior nº 901"));
            EXPECT_TRUE(confirmarVisivel());
            EXPECT_FALSE(f->findChild<ValorEdit*>("edVDIN")->isReadOnly());
            EXPECT_FALSE(Db::HaPendente(FechamentoRegistro(2, 7)));
        } else {
            EXPECT_EQ(db.committed("INSERT INTO CAIXA_FECHAMENTO("), 1);
            EXPECT_TRUE(FechamentoCaixa.FechamentoConferido);
            EXPECT_EQ(FechamentoCaixa.FechamentoCodigo, "901");
            EXPECT_FALSE(confirmarVisivel());
            EXPECT_TRUE(visivel("BBImprimir") && visivel("BBSair"));
            EXPECT_EQ(impressos, (std::vector{FinanceiroImpressao::CaixaFechamento, FinanceiroImpressao::FechamentoCaixa}));
            EXPECT_TRUE(ImpParam.ImpFechamentoTexto.isEmpty()) << "this dialog's own closing";
            if (c.desfecho == PerdaDesfecho::Incerta && c.commitou) {
                // This dialog's own closing found on the server by its retry:
                // told so, and the count is not compared again.
                EXPECT_EQ(operador.texts().value(0), Texto(kGravadaAposQueda, "o fechamento do caixa"));
                EXPECT_EQ(fechamentos(), 0u);
                EXPECT_TRUE(Desde(db, marca, "select case when @VDIN<>dinh").empty());
                EXPECT_TRUE(Desde(db, marca, "INSERT INTO CAIXA_FECHAMENTO_CONF_VAL(").empty());
            } else if (c.desfecho != PerdaDesfecho::Gravada) {
                EXPECT_EQ(fechamentos(), 1u);
            }
            EXPECT_EQ(db.callsWith("VALUES(@EMP,@USU,21,@COD,").size(), c.recusada ? 2u : c.escritas());
        }
        f.reset();
        anterior.reset();
    }
}

// The closing's answer lost and its check failed before midnight, the dialog
// left open; Confirmar again the next day finds it written. That closing was
// the day before's move: told so, nothing sent, its reports printed once as
// the earlier closing's, never this dialog's closing; the dialog starts a new
// blind count, and one press later the next closing goes.
TEST_F(Fechamento, AClosingFoundWrittenTheNextDayInTheSameDialogIsTheEarlierOne)
{
    saldos({"10", "0", "0", "0", "0", "0"});
    db.on("FROM CAIXA_FECHAMENTO_CONF_VAL V JOIN CAIXA_FECHAMENTO F").row({"COD"}, {0});
    abrir();
    digitar({"10", "", "", "", "", ""});
    db.on("INSERT INTO CAIXA_FECHAMENTO(").row({"COD"}, {901}).lost().once();
    db.on(kChecagemToken).dropped().once();
    confirmar();
    ASSERT_TRUE(Db::HaPendente(FechamentoRegistro(2, 7)));
    const DiaSeguinte amanha;
    operador.clear();
    impressos.clear();
    const size_t marca = db.calls().size();
    confirmar();
    EXPECT_EQ(operador.texts().value(0), Db::MensagemAnteriorIgual("o fechamento do caixa", {}));
    EXPECT_TRUE(Desde(db, marca, "INSERT INTO CAIXA_FECHAMENTO(").empty());
    EXPECT_FALSE(FechamentoCaixa.FechamentoConferido);
    EXPECT_EQ(impressos, (std::vector{FinanceiroImpressao::CaixaFechamento, FinanceiroImpressao::FechamentoCaixa}));
    EXPECT_EQ(ImpParam.ImpFechamentoCodigo, "901");
    EXPECT_EQ(ImpParam.ImpFechamentoTexto, QString::fromUtf8("Fechamento anterior nº 901"));
    EXPECT_EQ(f->FechamentoTentativas, 0);
    EXPECT_FALSE(f->findChild<ValorEdit*>("edVDIN")->isReadOnly());
    ASSERT_TRUE(confirmarVisivel());
    digitar({"10", "", "", "", "", ""});
    confirmar();
    EXPECT_EQ(Desde(db, marca, "INSERT INTO CAIXA_FECHAMENTO(").size(), 1u);
    EXPECT_TRUE(FechamentoCaixa.FechamentoConferido);
}

// A count that was final (every tender matched, or the third attempt) whose
// closing was not recorded: refused, then "Sair" and "Fechar Caixa" again; or
// the program stopped with the dialog open (destroyed without closing) and
// started again; or the closing committed with its answer lost and its
// read-back failing when the program stopped. The next opening offers only
// that closing, with the count seen on screen, never a fresh blind count; a
// closing found on the server was the till's closing then: its prints are
// done once, as the earlier closing's, and the opening counts anew.
TEST_F(Fechamento, AFinalCountWhoseClosingIsOwedIsOfferedAloneAfterAReopeningOrARestart)
{
    const char* const kLeitura = "FROM CAIXA_FECHAMENTO_CONF_VAL V JOIN CAIXA_FECHAMENTO F";
    enum class Falha { Recusado, PerdidoSemConferencia };
    enum class Saida { SairEFecharDeNovo, ProgramaParado };
    struct Caso {
        const char* nome;
        const char* contado;   // typed in cash against a balance of 100
        int tentativas;
        Falha falha;
        Saida saida;
    };
    const Caso casos[] = {
        {"third attempt diverging, closing refused, Sair", "99,99", 3, Falha::Recusado, Saida::SairEFecharDeNovo},
        {"third attempt diverging, closing refused, program stopped", "99,99", 3, Falha::Recusado, Saida::ProgramaParado},
        {"every tender matching, closing refused, program stopped", "100", 1, Falha::Recusado, Saida::ProgramaParado},
        {"closing committed, answer and read-back lost, program stopped", "100", 1, Falha::PerdidoSemConferencia, Saida::ProgramaParado},
    };
    saldos({"100", "0", "0", "0", "0", "0"});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir pasta;
        Db::DiarioAbrir(pasta.filePath("Pendencias.json"));
        recomecar();
        db.on(kLeitura).reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = {"COD"};
            a.rows = {{db.committed("INSERT INTO CAIXA_FECHAMENTO(") ? 901 : 0}};
            return a;
        });
        abrir();
        for (int i = 0; i < c.tentativas; ++i) {
            if (i + 1 == c.tentativas) {
                if (c.falha == Falha::Recusado) db.on("INSERT INTO CAIXA_FECHAMENTO(").error("Tempo esgotado").once();
                else {
                    db.on("INSERT INTO CAIXA_FECHAMENTO(").row({"COD"}, {901}).lost().once();
                    db.on(kChecagemToken).dropped().once();
                }
            }
            digitar({c.contado, "", "", "", "", ""});
            confirmar();
        }
        ASSERT_FALSE(FechamentoCaixa.FechamentoConferido);
        EXPECT_EQ(db.committed("INSERT INTO CAIXA_FECHAMENTO("), c.falha == Falha::Recusado ? 0 : 1);
        if (c.saida == Saida::SairEFecharDeNovo) {
            ASSERT_TRUE(visivel("BBSair"));
            f->findChild<QPushButton*>("BBSair")->click();
        } else {
            Db::DiarioRecarregar();
        }
        f.reset();
        FechamentoCaixaReiniciar();
        operador.clear();
        const size_t marca = db.calls().size();
        f = std::make_unique<TFFechamentoCaixa>();
        f->show();

        EXPECT_TRUE(Desde(db, marca, "select case when @VDIN<>dinh").empty()) << "no fresh count";
        if (c.falha == Falha::PerdidoSemConferencia) {
            // Found closed on the server: that was the till's closing before
            // the stop, never this opening's. Told, nothing sent again, its
            // reports printed once under its code as the earlier closing's;
            // this opening is a blind count of what the till got since.
            EXPECT_EQ(operador.texts(), QStringList{Db::MensagemAnterior("o fechamento do caixa", {}, true)});
            EXPECT_FALSE(FechamentoCaixa.FechamentoConferido);
            EXPECT_EQ(FechamentoCaixa.FechamentoCodigo, "0");
            EXPECT_EQ(impressos, (std::vector{FinanceiroImpressao::CaixaFechamento, FinanceiroImpressao::FechamentoCaixa}));
            EXPECT_EQ(ImpParam.ImpFechamentoCodigo, "901");
            EXPECT_EQ(ImpParam.ImpFechamentoTexto, QString::fromUtf8("Fechamento anterior nº 901"));
            EXPECT_EQ(db.callsWith("INSERT INTO CAIXA_FECHAMENTO(").size(), 1u);
            EXPECT_FALSE(f->findChild<ValorEdit*>("edVDIN")->isReadOnly());
            EXPECT_EQ(f->findChild<ValorEdit*>("edVDIN")->valor(), Money());
            EXPECT_FALSE(visivel("LBSucesso") || visivel("LBDivergencia"));
            EXPECT_TRUE(confirmarVisivel());
        } else {
            EXPECT_TRUE(f->findChild<ValorEdit*>("edVDIN")->isReadOnly());
            EXPECT_EQ(f->findChild<ValorEdit*>("edVDIN")->valor(), Money::fromString(QString::fromLatin1(c.contado).replace(',', '.')));
            EXPECT_EQ(visivel("LBSucesso"), c.tentativas == 1);
            EXPECT_EQ(visivel("LBDivergencia"), c.tentativas == 3);
            EXPECT_EQ(operador.last(), QString::fromUtf8("O caixa já foi conferido e o fechamento não foi gravado.\nA contagem conferida está "
                                                         "na tela: clique em \"Confirmar\" para gravar o fechamento com ela."));
            ASSERT_TRUE(confirmarVisivel());
            confirmar();
            const auto fechamento = Desde(db, marca, "INSERT INTO CAIXA_FECHAMENTO(");
            ASSERT_EQ(fechamento.size(), 1u);
            EXPECT_TRUE(fechamento[0].sql.contains("VALUES(@EMP,1,@USU,GetDate(),@USU,100)")) << fechamento[0].sql.toStdString();
            EXPECT_TRUE(fechamento[0].sql.contains("SET FECHACX=@COD WHERE CODFECHA=55")) << fechamento[0].sql.toStdString();
            EXPECT_TRUE(Desde(db, marca, "select case when @VDIN<>dinh").empty());
            EXPECT_TRUE(FechamentoCaixa.FechamentoConferido);
            EXPECT_EQ(FechamentoCaixa.FechamentoCodigo, "901");
        }
        EXPECT_TRUE(PassosDevidos::Listar("caixa.fechamento").empty()) << "nothing owed once closed";
        // Opened again: a new blind count, nothing offered.
        f.reset();
        operador.clear();
        f = std::make_unique<TFFechamentoCaixa>();
        f->show();
        EXPECT_FALSE(f->findChild<ValorEdit*>("edVDIN")->isReadOnly());
        EXPECT_TRUE(operador.texts().isEmpty());
        f.reset();
        Db::DiarioFechar();
    }
}

// The workstation's owed-steps file held by another copy of the program when
// a count matches: the final count cannot be kept as owed, so the closing is
// not sent. The operator reads why, the count stays on screen with
// "Confirmar"; once the file is free, "Confirmar" closes the till once.
TEST_F(Fechamento, AClosingWhoseFinalCountCannotBeKeptIsNotSent)
{
    const PassosEsperaCurta espera;
    saldos({"100", "0", "0", "0", "0", "0"});
    QTemporaryDir pasta;
    Db::DiarioAbrir(pasta.filePath("Pendencias.json"));
    recomecar();
    abrir();
    auto outra = std::make_unique<QLockFile>(PassosDevidos::Arquivo() + ".lock");
    ASSERT_TRUE(outra->tryLock(0));
    operador.clear();
    digitar({"100", "", "", "", "", ""});
    confirmar();
    EXPECT_TRUE(db.callsWith("INSERT INTO CAIXA_FECHAMENTO(").empty()) << "the closing went with its count not kept";
    ASSERT_EQ(operador.texts().size(), 1) << operador.texts().join('|').toStdString();
    EXPECT_TRUE(operador.last().startsWith(QString::fromUtf8("Nada foi enviado: Os passos pendentes desta estação estão em uso por outra "
                                                             "cópia do programa")))
        << operador.last().toStdString();
    EXPECT_FALSE(FechamentoCaixa.FechamentoConferido);
    EXPECT_TRUE(confirmarVisivel());
    EXPECT_EQ(f->findChild<ValorEdit*>("edVDIN")->valor(), Money::fromString(u"100"));

    outra.reset();
    operador.clear();
    confirmar();
    EXPECT_EQ(db.callsWith("INSERT INTO CAIXA_FECHAMENTO(").size(), 1u);
    EXPECT_TRUE(FechamentoCaixa.FechamentoConferido) << operador.texts().join('|').toStdString();
    EXPECT_TRUE(PassosDevidos::Listar("caixa.fechamento").empty()) << "nothing owed once closed";
    f.reset();
    Db::DiarioFechar();
}

// A count whose closing did not go through (refused), kept for the closing;
// then a sale lands on the till. Confirmed again, in the same dialog or in
// one opened later (also after the program was closed and started again),
// the closing is refused in its own batch, since the till
// has a movement above the one it had at the count: the operator is told why,
// the kept count goes, and a new blind count closes the till as it is now.
TEST_F(Fechamento, AKeptCountNeverClosesMovementsMadeAfterIt)
{
    enum class Depois { MesmoDialogo, Reaberto, Reiniciado };
    struct Caso {
        const char* nome;
        const char* contado;   // typed in cash against a balance of 100
        int tentativas;
        Depois depois;         // Confirmar again; "Sair" and "Fechar Caixa" again; the program stopped and started again
    };
    const Caso casos[] = {
        {"third attempt diverging, closing refused, opened again after the sale", "99,99", 3, Depois::Reaberto},
        {"third attempt diverging, closing refused, program started again after the sale", "99,99", 3, Depois::Reiniciado},
        {"every tender matching, closing refused, Confirmar again after the sale", "100", 1, Depois::MesmoDialogo},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir pasta;
        Db::DiarioAbrir(pasta.filePath("Pendencias.json"));
        recomecar();
        saldos({"100", "0", "0", "0", "0", "0"});
        ServidorModelo::Tabela& caixa = servidor.tabela("CAIXA_FRENTE", {"CAICOD", "EMPCODIGO", "CAIXA", "SITUA"}, "CAICOD",
                                                        {{{"CAICOD", 800}, {"EMPCODIGO", 2}, {"CAIXA", 4}, {"SITUA", "A"}}});
        abrir();
        for (int i = 0; i < c.tentativas; ++i) {
            if (i + 1 == c.tentativas) db.on("INSERT INTO CAIXA_FECHAMENTO(").error("Tempo esgotado").once();
            digitar({c.contado, "", "", "", "", ""});
            confirmar();
        }
        ASSERT_FALSE(FechamentoCaixa.FechamentoConferido);
        ASSERT_EQ(PassosDevidos::Listar("caixa.fechamento").size(), 1u);

        // A sale of 30 in cash lands on till 4.
        caixa.linhas.push_back({{"CAICOD", 801}, {"EMPCODIGO", 2}, {"CAIXA", 4}, {"SITUA", "A"}});
        saldos({"130", "0", "0", "0", "0", "0"});
        if (c.depois != Depois::MesmoDialogo) {
            f->findChild<QPushButton*>("BBSair")->click();
            f.reset();
            if (c.depois == Depois::Reiniciado) {
                Db::DiarioRecarregar();
                Db::DiarioAcertar();
            }
            FechamentoCaixaReiniciar();
            f = std::make_unique<TFFechamentoCaixa>();
            f->show();
            ASSERT_TRUE(f->findChild<ValorEdit*>("edVDIN")->isReadOnly()) << "the kept count is offered";
        }
        operador.clear();
        confirmar();
        EXPECT_EQ(operador.last(), kFechamentoContagemNova);
        EXPECT_EQ(db.committed("INSERT INTO CAIXA_FECHAMENTO("), 0);
        EXPECT_FALSE(FechamentoCaixa.FechamentoConferido);
        EXPECT_TRUE(impressos.empty());
        EXPECT_TRUE(PassosDevidos::Listar("caixa.fechamento").empty()) << "the count no longer closes the till";
        // A new blind count of the till as it is now.
        EXPECT_EQ(f->FechamentoTentativas, 0);
        EXPECT_FALSE(f->findChild<ValorEdit*>("edVDIN")->isReadOnly());
        EXPECT_FALSE(visivel("LBDivergencia") || visivel("LBSucesso") || visivel("lbSituacaoVDIN"));
        ASSERT_TRUE(confirmarVisivel());

        const size_t marca = db.calls().size();
        digitar({"130", "", "", "", "", ""});
        confirmar();
        const auto fechamento = Desde(db, marca, "INSERT INTO CAIXA_FECHAMENTO(");
        ASSERT_EQ(fechamento.size(), 1u);
        EXPECT_TRUE(fechamento[0].sql.contains("AND CAIXA=4 AND CAICOD>801) THROW 51917")) << fechamento[0].sql.toStdString();
        EXPECT_TRUE(fechamento[0].sql.contains("VALUES(@EMP,1,@USU,GetDate(),@USU,130)")) << fechamento[0].sql.toStdString();
        EXPECT_TRUE(FechamentoCaixa.FechamentoConferido);
        EXPECT_EQ(db.committed("INSERT INTO CAIXA_FECHAMENTO("), 1);
        f.reset();
        Db::DiarioFechar();
    }
}

// A closing committed with its answer and its read-back lost, the program
// stopped, and its owed step lost with the store's file meanwhile: the next
// start tells it written. Later the operator opens "Fechar Caixa" and counts
// the till as it is: that closing is a new one and goes to the server, which
// closes what is open now, or refuses a till with nothing open. The earlier
// closing, told at the start, never stands for it (its code, "closed" and its
// prints are not this count's).
TEST_F(Fechamento, AClosingToldAtTheStartNeverStandsForALaterCount)
{
    struct Caso {
        const char* nome;
        bool venda;            // a sale of 30 in cash lands on till 4 after the start
        const char* contado;   // what the drawer holds then
    };
    const Caso casos[] = {
        {"a sale after the start, counted as the drawer holds it", true, "30"},
        {"nothing moved since, counted empty", false, "0"},
    };
    // The closing: its row, and the till's open movements closed under it.
    servidor.escrita("INSERT INTO CAIXA_FECHAMENTO(", [](ServidorModelo::Tabelas& t, const FakeCall&) {
        t["CAIXA_FECHAMENTO"].inserir({{"EMPCODIGO", 2}});
        t["CAIXA_FRENTE"].alterar([](const QVariantMap& l) { return l.value("CAIXA").toInt() == 4 && l.value("SITUA") == "A"; },
                                  {{"SITUA", "F"}});
    });
    servidor.escrita("INSERT INTO CAIXA_FRENTE(", [](ServidorModelo::Tabelas& t, const FakeCall&) {
        t["CAIXA_FRENTE"].inserir({{"EMPCODIGO", 2}, {"CAIXA", 4}, {"SITUA", "A"}});
    });
    const auto fechamentos = [this] {
        std::vector<qint64> r;
        const ServidorModelo::Tabelas t = servidor.estado();
        for (const QVariantMap& l : t.at("CAIXA_FECHAMENTO").linhas) r.push_back(l.value("CODFECH").toLongLong());
        return r;
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir pasta;
        Db::DiarioAbrir(pasta.filePath("Pendencias.json"));
        recomecar();
        servidor.tabela("CAIXA_FRENTE", {"CAICOD", "EMPCODIGO", "CAIXA", "SITUA"}, "CAICOD",
                        {{{"CAICOD", 800}, {"EMPCODIGO", 2}, {"CAIXA", 4}, {"SITUA", "A"}}});
        servidor.tabela("CAIXA_FECHAMENTO", {"CODFECH", "EMPCODIGO"}, "CODFECH").proxima = 901;
        const auto codigo = [&](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"COD"};
            a.rows = {{fechamentos().empty() ? 0 : fechamentos().back()}};
            return a;
        };
        db.on("INSERT INTO CAIXA_FECHAMENTO(").reply(codigo);
        saldos({"100", "0", "0", "0", "0", "0"});
        abrir();
        db.on("INSERT INTO CAIXA_FECHAMENTO(").row({"COD"}, {901}).lost().once();
        db.on(kChecagemToken).dropped().once();
        digitar({"100", "", "", "", "", ""});
        confirmar();
        ASSERT_EQ(fechamentos(), std::vector<qint64>{901});
        ASSERT_FALSE(FechamentoCaixa.FechamentoConferido) << operador.texts().join("\n").toStdString();

        // The program stops and the store's file is lost; the start tells the closing written.
        f.reset();
        ASSERT_TRUE(QFile::remove(PassosDevidos::Arquivo()));
        Db::DiarioRecarregar();
        FechamentoCaixaReiniciar();
        operador.clear();
        Db::DiarioAcertar();
        EXPECT_TRUE(operador.last().contains(Db::MensagemAnterior("o fechamento do caixa", {}, true))) << operador.last().toStdString();
        if (c.venda) {
            // Another workstation's sale, sent as its statement: the model holds its writes in order, so the
            // sale stands after the closing already held (a row put in the start's tables would be closed by it).
            const Db::EscopoGravar venda;
            DM1->Executar(QStringLiteral("INSERT INTO CAIXA_FRENTE(EMPCODIGO,CAIXA,SITUA,VALOR) VALUES(2,4,'A',30.00)"));
        }
        saldos({c.venda ? "30" : "0", "0", "0", "0", "0", "0"});
        impressos.clear();
        operador.clear();
        const size_t marca = db.calls().size();
        f = std::make_unique<TFFechamentoCaixa>();
        f->show();
        ASSERT_FALSE(f->findChild<ValorEdit*>("edVDIN")->isReadOnly()) << "a blind count: nothing was kept to offer";
        digitar({c.contado, "", "", "", "", ""});
        confirmar();

        EXPECT_EQ(Desde(db, marca, "INSERT INTO CAIXA_FECHAMENTO(").size(), 1u) << "the later count's closing is sent";
        if (c.venda) {
            EXPECT_EQ(fechamentos(), (std::vector<qint64>{901, 902}));
            EXPECT_TRUE(FechamentoCaixa.FechamentoConferido);
            EXPECT_EQ(FechamentoCaixa.FechamentoCodigo, "902");
            EXPECT_EQ(impressos, (std::vector{FinanceiroImpressao::CaixaFechamento, FinanceiroImpressao::FechamentoCaixa}));
        } else {
            // Refused by the server: the till has nothing open.
            EXPECT_EQ(fechamentos(), std::vector<qint64>{901});
            EXPECT_EQ(operador.last(), kFechamentoCaixaFechado);
            EXPECT_FALSE(FechamentoCaixa.FechamentoConferido);
            EXPECT_TRUE(impressos.empty());
            EXPECT_TRUE(visivel("BBSair"));
        }
        const ServidorModelo::Tabelas t = servidor.estado();
        for (const QVariantMap& l : t.at("CAIXA_FRENTE").linhas) EXPECT_EQ(l.value("SITUA"), "F") << "every movement closed";
        f.reset();
        Db::DiarioFechar();
    }
}

// The first attempt's row, numbered by the server, through every lost-answer
// case; then the operator corrects the count and confirms, in the same dialog,
// a reopened one or a second one. In the same dialog the server ends with one
// attempt row, rewritten by the next attempt when the first one's is there; a
// dialog opened again stores its own attempt row (the earlier one stays, as
// every attempt is stored), never rewriting another opening's. The closing
// links the row of the attempt that closed.
TEST_F(Fechamento, TheFirstAttemptsRowIsWrittenOnceWhateverItsAnswer)
{
    saldos({"100", "0", "0", "0", "0", "0"});
    for (const PerdaCaso& c : PerdaTabela()) {
        SCOPED_TRACE(PerdaCasoNome(c));
        Db::PendentesLimpar();
        db.clearCalls();
        operador.clear();
        FechamentoCaixaReiniciar();
        impressos.clear();
        // The first attempt's row, 55: its token keeps it, answer come or lost.
        c.armar(db, db.on("INSERT INTO CAIXA_FECHAMENTO_CONF_VAL(").row({"COD"}, {55}), {});
        abrir();
        digitar({"90", "", "", "", "", ""});
        confirmar();
        EXPECT_EQ(operador.last(), MensagemPrimeira(c, "a conferência do caixa"));
        EXPECT_EQ(db.committed("INSERT INTO CAIXA_FECHAMENTO_CONF_VAL("), c.commitou ? 1 : 0);
        // Read back as written, the attempt counts and its captions show; otherwise nothing of it shows.
        const bool contou = c.desfecho == PerdaDesfecho::Gravada;
        EXPECT_EQ(f->FechamentoTentativas, contou ? 1 : 0);
        EXPECT_EQ(f->FechamentoConferenciaCodigo, contou ? "55" : "0");
        EXPECT_EQ(rotulo("lbSituacaoVDIN")->isHidden(), !contou);
        EXPECT_FALSE(FechamentoCaixa.FechamentoConferido);
        ASSERT_TRUE(confirmarVisivel());

        // The operator corrects the cash and confirms.
        operador.clear();
        const size_t marca = db.calls().size();
        if (!contou) seguinte(c.seguinte);
        digitar({"100", "", "", "", "", ""});
        confirmar();
        const int inseridas = db.committed("INSERT INTO CAIXA_FECHAMENTO_CONF_VAL(");
        if (c.conferenciaFalhaDeNovo) {
            EXPECT_EQ(operador.last(), Db::MensagemAindaDesconhecido(QString::fromUtf8("a conferência do caixa")));
            EXPECT_TRUE(Desde(db, marca, "select case when @VDIN<>dinh").empty());
            EXPECT_TRUE(Desde(db, marca, "INSERT INTO CAIXA_FECHAMENTO").empty());
            EXPECT_EQ(inseridas, c.gravadas());
            EXPECT_FALSE(FechamentoCaixa.FechamentoConferido);
            EXPECT_TRUE(rotulo("lbSituacaoVDIN")->isHidden());
        } else {
            const bool primeiraFicou = c.commitou;
            // This opening's row is rewritten; an earlier opening's stays that
            // opening's attempt, and the dialog opened again stores its own (56).
            const bool reescreve = primeiraFicou && (contou || c.seguinte == PerdaSeguinte::MesmoDialogo);
            const QString ligada = primeiraFicou && !reescreve ? "56" : "55";
            EXPECT_EQ(inseridas, primeiraFicou && !reescreve ? 2 : 1);
            EXPECT_EQ(Desde(db, marca, "INSERT INTO CAIXA_FECHAMENTO_CONF_VAL(").size(), reescreve ? 0u : 1u);
            const auto reescrita = Desde(db, marca, "UPDATE CAIXA_FECHAMENTO_CONF_VAL SET VALDIN=");
            ASSERT_EQ(reescrita.size(), reescreve ? 1u : 0u);
            if (reescreve) EXPECT_TRUE(reescrita[0].sql.contains("VALDIN=100,") && reescrita[0].sql.endsWith("WHERE CODFECHA=55"));
            if (c.conferenciaFalha) {
                // Its outcome checked before the comparison, which is all the batch the operator's move sends after it.
                QStringList ordem;
                const std::vector<FakeCall> todas = db.calls();
                for (size_t i = marca; i < todas.size(); ++i)
                    if (const FakeCall& x = todas[i]; x.contains(kChecagemToken)) ordem << "leitura";
                    else if (x.contains("select case when @VDIN<>dinh")) ordem << "comparação";
                EXPECT_EQ(ordem.join(','), QString::fromUtf8("leitura,comparação"));
                // The earlier attempt (of another count) is told as such, written or not.
                EXPECT_EQ(operador.texts().value(0), Db::MensagemAnterior(QString::fromUtf8("a conferência do caixa"), {}, c.commitou));
            }
            ASSERT_EQ(Desde(db, marca, "INSERT INTO CAIXA_FECHAMENTO(").size(), 1u);
            EXPECT_TRUE(Desde(db, marca, "INSERT INTO CAIXA_FECHAMENTO(").front().sql.contains("SET FECHACX=@COD WHERE CODFECHA=" + ligada));
            EXPECT_TRUE(FechamentoCaixa.FechamentoConferido);
            EXPECT_EQ(FechamentoCaixa.FechamentoCodigo, "901");
            EXPECT_FALSE(rotulo("LBSucesso")->isHidden());
            EXPECT_TRUE(visivel("BBImprimir"));
        }
        f.reset();
        anterior.reset();
    }
}

// A count that diverged, the dialog closed and opened again: the new opening
// stores its own attempt row; the earlier one stays as it was (never rewritten
// by another opening) and the closing links the new one.
TEST_F(Fechamento, EveryOpeningStoresItsOwnAttemptRow)
{
    saldos({"100", "0", "0", "0", "0", "0"});
    abrir();
    digitar({"90", "", "", "", "", ""});
    confirmar();
    ASSERT_EQ(f->FechamentoConferenciaCodigo, "55");
    ASSERT_FALSE(FechamentoCaixa.FechamentoConferido);
    f->close();
    f.reset();
    const size_t marca = db.calls().size();
    abrir();
    EXPECT_EQ(f->FechamentoConferenciaCodigo, "0");
    digitar({"100", "", "", "", "", ""});
    confirmar();
    EXPECT_EQ(Desde(db, marca, "INSERT INTO CAIXA_FECHAMENTO_CONF_VAL(").size(), 1u);
    EXPECT_TRUE(Desde(db, marca, "UPDATE CAIXA_FECHAMENTO_CONF_VAL SET VALDIN=").empty());
    EXPECT_EQ(db.committed("INSERT INTO CAIXA_FECHAMENTO_CONF_VAL("), 2);
    ASSERT_EQ(Desde(db, marca, "INSERT INTO CAIXA_FECHAMENTO(").size(), 1u);
    EXPECT_TRUE(Desde(db, marca, "INSERT INTO CAIXA_FECHAMENTO(").front().sql.contains("SET FECHACX=@COD WHERE CODFECHA=56"));
    EXPECT_TRUE(FechamentoCaixa.FechamentoConferido);
}

// The third attempt's store refused or not written: the diverging tenders'
// captions keep the hint and never show the till's balance, which the
// operator could type in to close "sem divergencias". Stored (on the retry,
// or found written after a lost answer), they show the balance and the till
// closes once.
TEST_F(Fechamento, TheLastAttemptShowsTheBalanceOnlyOnceItIsStored)
{
    saldos({"100", "0", "0", "0", "0", "0"});
    for (const PerdaCaso& c : PerdaTabela()) {
        if (c.seguinte != PerdaSeguinte::MesmoDialogo || c.conferenciaFalha) continue;
        SCOPED_TRACE(PerdaCasoNome(c));
        db.clearCalls();
        operador.clear();
        FechamentoCaixaReiniciar();
        abrir();
        digitar({"90", "", "", "", "", ""});
        confirmar();
        confirmar();
        ASSERT_EQ(f->FechamentoTentativas, 2);
        const QString dica = rotulo("lbSituacaoVDIN")->text();
        // A count the row does not hold yet: only the write can store it.
        digitar({"95", "", "", "", "", ""});
        c.armar(db, db.on("UPDATE CAIXA_FECHAMENTO_CONF_VAL SET VALDIN="), "CAIXA_FECHAMENTO_CONF_VAL V JOIN");
        confirmar();
        EXPECT_FALSE(operador.texts().isEmpty());
        if (c.desfecho == PerdaDesfecho::Gravada) {
            // Stored, and read back so: the attempt counts, shows the balance and closes.
            EXPECT_EQ(f->FechamentoTentativas, 3);
            EXPECT_EQ(rotulo("lbSituacaoVDIN")->text(), "Saldo R$ 100,00 Divergencia R$ -5,00");
            EXPECT_EQ(db.callsWith("INSERT INTO CAIXA_FECHAMENTO(").size(), 1u);
            EXPECT_TRUE(FechamentoCaixa.FechamentoConferido);
            f.reset();
            continue;
        }
        EXPECT_EQ(f->FechamentoTentativas, 2);
        for (int i = 0; i < 6; ++i) {
            const QString v = QLatin1String(FechamentoEspecies[i].variavel);
            EXPECT_FALSE(rotulo("lbSituacao" + v)->text().contains("Saldo")) << v.toStdString();
        }
        EXPECT_EQ(rotulo("lbSituacaoVDIN")->text(), dica);
        EXPECT_TRUE(db.callsWith("INSERT INTO CAIXA_FECHAMENTO(").empty());
        EXPECT_TRUE(confirmarVisivel());
        EXPECT_FALSE(f->findChild<ValorEdit*>("edVDIN")->isReadOnly());

        confirmar();
        EXPECT_EQ(f->FechamentoTentativas, 3);
        EXPECT_EQ(rotulo("lbSituacaoVDIN")->text(), "Saldo R$ 100,00 Divergencia R$ -5,00");
        EXPECT_EQ(db.callsWith("INSERT INTO CAIXA_FECHAMENTO(").size(), 1u);
        EXPECT_TRUE(FechamentoCaixa.FechamentoConferido);
        f.reset();
    }
}

TEST(FechamentoComparacao, TheTillOrTheUsersOwnMovementsAndAnEmptyTillComparesAsZero)
{
    const std::array<Money, 6> contado{Money::fromString(u"10.5"), Money(), Money(), Money(), Money(3), Money()};
    const QString doCaixa = FechamentoComparacaoSql(2, 7, "4", contado).join('\n');
    const QString doUsuario = FechamentoComparacaoSql(2, 7, "0", contado).join('\n');
    EXPECT_TRUE(doCaixa.startsWith("DECLARE @EMP INT=2,@USU INT=7,@CAI INT=4,@VDIN NUMERIC(12,2)=10.5,@VCHA NUMERIC(12,2)=0,"
                                   "@VCHP NUMERIC(12,2)=0,@VCHF NUMERIC(12,2)=0,@VCAR NUMERIC(12,2)=3,@VBAN NUMERIC(12,2)=0\n"));
    EXPECT_EQ(doCaixa.count("  CF.EMPCODIGO=@EMP AND C.CAIXA=@CAI\n"), 2);
    EXPECT_FALSE(doCaixa.contains("C.USUCOD=@USU"));
    EXPECT_EQ(doUsuario.count("  CF.EMPCODIGO=@EMP AND C.USUCOD=@USU\n"), 2);
    // The comparison is a read; its till numbers are set before it, in a transaction of their own.
    for (const QString& leitura : {doCaixa, doUsuario}) EXPECT_FALSE(leitura.contains("update", Qt::CaseInsensitive));
    const QString acertoCaixa = FechamentoAcertoSql("4").join('\n');
    const QString acertoUsuario = FechamentoAcertoSql("0").join('\n');
    EXPECT_FALSE(acertoCaixa.contains("update CAIXA_FECHAMENTO set CODCAIXA"));
    for (const char* u : {"update CAIXA_FRENTE set CAIXA=U.CAIXA", "update CAIXA_FECHAMENTO set CODCAIXA=U.CAIXA",
                          "update CAIXA_FECHAMENTO_CONF_VAL set CODCAIXA=U.CAIXA"})
        EXPECT_TRUE(acertoUsuario.contains(u)) << u;
    for (const QString& a : {acertoCaixa, acertoUsuario}) {
        EXPECT_TRUE(a.startsWith("SET XACT_ABORT ON\nBEGIN TRANSACTION\n")) << a.toStdString();
        EXPECT_TRUE(a.endsWith("where FECHACX is null\nCOMMIT TRANSACTION")) << a.toStdString();
    }
    // Every balance is read as zero when the till has no movement.
    EXPECT_TRUE(doCaixa.contains("select isnull(sum(SALDIN),0) dinh,isnull(sum(SALBAN),0) bank,isnull(sum(SALCAR),0) cart ,"
                                 "isnull(sum(SALCHA),0) cheqa,isnull(sum(SALCHP),0) cheqp,isnull(sum(SALCHF),0) cheqf from("));
    EXPECT_TRUE(doCaixa.contains("SITUA in('A','F') AND TIPO='A' AND \n"));
    EXPECT_TRUE(doCaixa.contains("SITUA in('A') AND TIPO<>'A' AND \n"));
    EXPECT_TRUE(doCaixa.endsWith("  ) saldo_inicial where VALOR<>0\n) conferencia\n) verificar"));
    for (const char* ruim : {"", "4 OR 1=1", "-1", "x"}) EXPECT_ANY_THROW(FechamentoComparacaoSql(2, 7, ruim, contado)) << ruim;
}

TEST(FechamentoDivergencia, HintWhileAttemptsRemainBalanceAndDifferenceAtTheLast)
{
    struct Caso {
        const char *saldo, *contado;
        bool ultima;
        const char* texto;
    } casos[] = {
        {"100", "99.99", false, "Divergência confira os valores e corrija se necessário"},
        {"100", "99.99", true, "Saldo R$ 100,00 Divergencia R$ -0,01"},
        {"1234.5", "1300", true, "Saldo R$ 1.234,50 Divergencia R$ 65,50"},
        {"-20", "0", true, "Saldo R$ -20,00 Divergencia R$ 20,00"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(FechamentoDivergenciaTexto(Money::fromString(QString::fromLatin1(c.saldo)),
                                             Money::fromString(QString::fromLatin1(c.contado)), c.ultima),
                  QString::fromUtf8(c.texto))
            << c.saldo << " " << c.contado;
}

} // namespace

// The till's end of day from the sale screen's till menu: the transfer and the
// closing by blind count, through the real dialogs; the direct closing, chosen
// again after its answer was lost.
#include "PrincipalSupport.h"
#include "finance/UFechamentoCaixa.h"
#include "platform/db/Escritas.h"
#include "platform/db/Pendencia.h"
#include "sale/UCaixaMenu.h"
#include "finance/UFinanceiroImpressao.h"
#include "finance/UTransfCaixa.h"
#include "platform/widgets/ValorEdit.h"
#include "printing/UDMPrint.h"
#include "tests/finance/FechamentoServidor.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ServidorModelo.h"
#include "tests/support/Varredura.h"
#include "tests/support/VarreduraParada.h"
#include "core/PassosDevidos.h"
#include "sale/UBarraFerramentas.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <map>

namespace {

void CaixaMenuEscolher(TFPrincipal& f, const char* item)
{
    f.SBCaixa->click();
    QMenu* menu = f.barra->PopupMenu6;
    ASSERT_TRUE(menu->isVisible());
    QAction* a = f.findChild<QAction*>(QLatin1String(item));
    ASSERT_NE(a, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
}

void Chave(FakeDatabase& db, int codigo, const char* abilit)
{
    db.on(QStringLiteral("CODIGO=%1)").arg(codigo)).row({"ABILIT", "VALOR"}, {abilit, ""});
}

struct FimDia : ::testing::Test {
    TelaVenda t;
    std::vector<FinanceiroImpressao> impressos;

    void SetUp() override
    {
        FechamentoCaixaReiniciar();
        TransfCaixaReiniciar();
        t.chaves({{"CAIXA", "S"}});
        // Switch 238: the closing goes through the blind count.
        t.db.on("CODIGO=276)").row({"CAIUSU", "FULLTEXPRO", "FULLTEXCLI", "CONEXAOI", "INDCADCLI", "NUMERARIO", "STATUSAT",
                                    "GRUPCLIET", "GRUPPROD", "GROUPEMP", "MARGEM", "INDICADOR"},
                                   {"N", "N", "N", "N", "N", "S", "N", "N", "N", "N", "N", "S"});
        t.iniciar();
        Venda.TelaPronta = true;
        Venda.VendaAberta = false;
        FinanceiroImprimir = [this](FinanceiroImpressao m) { impressos.push_back(m); };
        t.db.on("FROM FORMA_PAGTO WHERE VISCAIX='S' ORDER BY FORMPAGTIPO")
            .rows({"FORMPAG", "FORMPAGTIPO", "TITINT"}, {{1, "DINHEIRO", "A"}, {5, "PIX", "B"}});
        t.db.on("FN_SAL_CX_FORPAG").rows({"FORMPAG", "FORMPAGTIPO", "VALOR"}, {{1, "DINHEIRO", "80.00"}});
        t.db.on("From CONT_BANC C").rows({"CONTBAN", "CONTA", "BANCO", "EMPCODIGO", "LOJA", "BANCNOME"});
        t.db.on("SELECT SENHASN FROM TIPO_MOV_CAIXA").row({"SENHASN"}, {"N"});
        t.db.proc("SP_API_CAIXA_TRANSFERENCIA_VERIFICA_SALDO").outputs({{"CHE", "S"}, {"MEN", ""}});
        t.db.proc("SP_API_CAIXA_TRANSFERENCIA_INCLUIR").outputs({{"COD", 640}});
        // The highest header before this transfer's, under which its own is looked for.
        t.db.on("/*marca*/ ISNULL(MAX(CAICOD),0) M FROM CAIXA_FRENTE").row({"M"}, {600});
        t.operador.onModal("QPrintPreviewDialog", [](QDialog&) { return int(QDialog::Accepted); });
    }
    void TearDown() override { FinanceiroImprimirReiniciar(); }
};

TEST_F(FimDia, TillMenuTransfersTheBalancesOfTheSharedTill)
{
    Chave(t.db, 55, "N");
    QString estado;
    t.operador.onModal("TFTransfCaixa", [&](QDialog& d) {
        d.show();
        if (d.findChild<QComboBox*>("cxFormaPagto")->count() != 2) estado = "formas";
        d.findChild<QPushButton*>("BBConfirma")->click();
        return d.result();
    });
    CaixaMenuEscolher(t.f(), "TransferenciadeCaixa1");

    EXPECT_TRUE(estado.isEmpty()) << estado.toStdString();
    EXPECT_EQ(t.operador.dialogs().front(), "TFTransfCaixa");
    ASSERT_EQ(t.db.callsTo("SP_API_CAIXA_TRANSFERENCIA_FINAL").size(), 1u);
    const FakeCall final = t.db.callsTo("SP_API_CAIXA_TRANSFERENCIA_FINAL").at(0);
    EXPECT_EQ(final.input("USU").toInt(), 0);
    EXPECT_EQ(final.input("COD").toInt(), 640);
    EXPECT_EQ(final.input("TIP").toString(), "T");
    EXPECT_EQ(Money::fromVariant(final.input("VAL")), Money(80));
    EXPECT_EQ(t.db.callsTo("SP_API_CAIXA_TRANSFERENCIA_VERIFICA_SALDO").at(0).input("USU").toInt(), 7);
}

TEST_F(FimDia, FecharCaixaWithSwitch238TransfersFirstThenCountsAndCloses)
{
    Chave(t.db, 142, "S");
    Chave(t.db, 357, "S");
    t.db.on("CODIGO=282").row({"IMPPROD", "IMPVEND", "IMPCX", "CODCX", "CAIXA"}, {"N", "S", "S", 0, " Usuario ANA"});
    t.db.on("select case when @VDIN<>dinh")
        .row({"vdinsn", "vbansn", "vcarsn", "vchasn", "vchpsn", "vchfsn", "dinh", "bank", "cart", "cheqa", "cheqp", "cheqf", "caimax"},
             {"N", "S", "S", "S", "S", "S", "80", "0", "0", "0", "0", "0", 900})
        .then()
        .row({"vdinsn", "vbansn", "vcarsn", "vchasn", "vchpsn", "vchfsn", "dinh", "bank", "cart", "cheqa", "cheqp", "cheqf", "caimax"},
             {"S", "S", "S", "S", "S", "S", "80", "0", "0", "0", "0", "0", 900});
    t.db.on("SELECT @COD=ISNULL(MAX(CODFECHA),0)+1").row({"COD"}, {31});
    // The attempts' rows as the server holds them, for the mark read before the first one.
    ServidorModelo servidor(t.db);
    servidor.tabela("CAIXA_FECHAMENTO_CONF_VAL", {"CODFECHA", "EMPCOD", "USUCOD"}, "CODFECHA").proxima = 31;
    servidor.escrita("INSERT INTO CAIXA_FECHAMENTO_CONF_VAL(", [](ServidorModelo::Tabelas& tab, const FakeCall& c) {
        tab["CAIXA_FECHAMENTO_CONF_VAL"].inserir(FechamentoConferenciaInserida(c));
    });
    t.db.on("INSERT INTO CAIXA_FECHAMENTO(").row({"COD"}, {77});

    // The operator leaves the transfer without recording it.
    t.operador.onModal("TFTransfCaixa", [](QDialog& d) {
        d.show();
        d.findChild<QPushButton*>("BBCancela")->click();
        return d.result();
    });
    t.operador.answer(true);   // "Deseja mesmo Fechar este caixa?"
    QString primeira, titulo;
    t.operador.onModal("TFFechamentoCaixa", [&](QDialog& d) {
        d.show();
        titulo = d.windowTitle();
        auto* dinheiro = d.findChild<ValorEdit*>("edVDIN");
        QTest::keyClicks(dinheiro, "79,99");
        d.findChild<QPushButton*>("BBConfirmar")->click();
        primeira = d.findChild<QLabel*>("lbSituacaoVDIN")->text();
        dinheiro->clear();
        QTest::keyClicks(dinheiro, "80");
        d.findChild<QPushButton*>("BBConfirmar")->click();
        d.findChild<QPushButton*>("BBSair")->click();
        return d.result();
    });
    CaixaMenuEscolher(t.f(), "FecharCaixa1");

    EXPECT_EQ(t.operador.dialogs(), (std::vector<QString>{"TFTransfCaixa", "TFFechamentoCaixa"}));
    EXPECT_EQ(t.operador.questions().back(), "Deseja mesmo Fechar este caixa?");
    EXPECT_TRUE(t.db.callsTo("SP_API_CAIXA_TRANSFERENCIA_INCLUIR").empty());
    EXPECT_EQ(titulo, "Fechamento de caixa -  Usuario ANA");
    EXPECT_EQ(primeira, QString::fromUtf8("Divergência confira os valores e corrija se necessário"));
    EXPECT_TRUE(t.db.callsWith("select case when @VDIN<>dinh").back().sql.contains("  CF.EMPCODIGO=@EMP AND C.USUCOD=@USU"));
    EXPECT_EQ(t.db.callsWith("UPDATE CAIXA_FECHAMENTO_CONF_VAL SET VALDIN=80,").size(), 1u);
    ASSERT_EQ(t.db.callsWith("INSERT INTO CAIXA_FECHAMENTO(").size(), 1u);
    EXPECT_TRUE(t.db.callsWith("INSERT INTO CAIXA_FECHAMENTO(").front().sql.contains("AND USUCOD=@USU\n"));
    EXPECT_TRUE(FechamentoCaixa.FechamentoConferido);
    EXPECT_EQ(FechamentoCaixa.FechamentoCodigo, "77");
    EXPECT_EQ(FechamentoCaixa.FechamentoValorContado, Money(80));
    EXPECT_EQ(impressos, (std::vector{FinanceiroImpressao::CaixaFechamento, FinanceiroImpressao::FechamentoCaixa,
                                      FinanceiroImpressao::ResumoVendas}));
    // The screen then closes the pending transfers (switch 357) and records no closing of its own.
    EXPECT_EQ(t.db.callsWith("CAIXA_FRENTE_FEICHAR_TRANSF").size(), 1u);
}

TEST_F(FimDia, LeavingTheCountBeforeItClosesLeavesTheTillOpen)
{
    t.db.on("CODIGO=282").row({"IMPPROD", "IMPVEND", "IMPCX", "CODCX", "CAIXA"}, {"N", "N", "S", 3, "CAIXA 3"});
    Chave(t.db, 357, "S");
    t.operador.answer(true);
    t.operador.onModal("TFFechamentoCaixa", [](QDialog& d) {
        d.show();
        d.close();
        return d.result();
    });
    CaixaMenuEscolher(t.f(), "FecharCaixa1");
    EXPECT_FALSE(FechamentoCaixa.FechamentoConferido);
    EXPECT_TRUE(t.db.callsWith("INSERT INTO CAIXA_FECHAMENTO").empty());
    EXPECT_TRUE(t.db.callsWith("CAIXA_FRENTE_FEICHAR_TRANSF").empty());
    EXPECT_TRUE(impressos.empty());
}

// "Fechar Caixa" without the count, from the sale screen's till menu: the
// first closing's answer is lost and its check fails; later that day the
// operator chooses it again, and once more. Each choice is a move of its own:
// the earlier closing is told and never taken as the later one's; found
// written, its own report (never printed) is printed once, under its code and
// headed as the earlier closing's; found only then with the same till,
// nothing goes, and the next choice closes whatever the till got since. So
// also after a stop whose start could not ask the server, or told it written
// (the report is then printed at the next choice). The transfers' close
// found written at the next choice is told and not sent again, and that
// choice's closing goes.
TEST(FimDiaDireto, AnEarlierClosingFromTheMenuIsNeverALaterOnesOwn)
{
    // What one choice sends, prints and tells.
    struct Escolha {
        int transferencias;     // EXEC CAIXA_FRENTE_FEICHAR_TRANSF (switch 357)
        int fechamentos;        // the closing's batch
        std::vector<const char*> impressos;   // the closing reports printed, by code and heading
        const char* dito;       // part of what the operator reads
    };
    enum class Depois { Nada, Ocorrencia, Venda };
    // The program stops after the first choice; its start's check fails too, or tells it.
    enum class Parada { Nenhuma, SemConferir, Contada };
    struct Caso {
        const char* nome;
        bool commitou;           // the first closing's batch committed
        bool falhaDeNovo;        // the second choice's check fails as well
        Depois depois;           // what the till got between the first and second choice
        Escolha segunda, terceira;
        Parada parada = Parada::Nenhuma;
        // The write lost at the first choice is the transfers' close before
        // the closing (which is then not sent), not the closing.
        bool transferencias = false;
    };
    const char* igual = "O fechamento do caixa anterior foi gravado(a), com os mesmos valores: nada foi enviado agora.";
    const char* vazio = "Não há lançamentos abertos neste caixa: nada foi fechado.";
    const char* anterior = "41 Fechamento anterior nº 41";
    const Caso casos[] = {
        {"written, nothing since", true, false, Depois::Nada, {0, 0, {anterior}, igual}, {1, 0, {}, vazio}},
        {"written, an occurrence since", true, false, Depois::Ocorrencia, {0, 0, {anterior}, igual}, {1, 1, {"42"}, ""}},
        {"written, a sale since", true, false, Depois::Venda,
         {1, 1, {anterior, "42"}, "O fechamento do caixa anterior foi gravado(a)."}, {1, 0, {}, vazio}},
        {"not written", false, false, Depois::Nada, {1, 1, {"41"}, "O fechamento do caixa anterior não foi gravado(a)."},
         {1, 0, {}, vazio}},
        {"written, its check fails again", true, true, Depois::Ocorrencia,
         {0, 0, {}, "ainda não é conhecido (o fechamento do caixa)"}, {0, 0, {anterior}, igual}},
        {"written, the program stopped", true, false, Depois::Nada, {0, 0, {anterior}, igual}, {1, 0, {}, vazio}, Parada::SemConferir},
        {"written, the program stopped, its start told it", true, false, Depois::Nada, {1, 0, {anterior}, vazio},
         {1, 0, {}, vazio}, Parada::Contada},
        // Found written at the next choice, the transfers' close is told and not sent again; that choice's closing goes.
        {"the transfers' close written", true, false, Depois::Nada,
         {0, 1, {"41"}, "O fechamento das transferências do caixa anterior foi gravado(a), com os mesmos valores: nada foi enviado agora."},
         {1, 0, {}, vazio}, Parada::Nenhuma, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Db::PendentesLimpar();
        ImpParamReiniciar();
        TelaVenda t;
        const Varredura::Diario diario;
        const auto abrir = [&t] {
            t.iniciar();
            Venda.TelaPronta = true;
            Venda.VendaAberta = false;
        };
        t.chaves({{"CAIXA", "S"}});
        abrir();
        Chave(t.db, 357, "S");
        std::vector<QString> impressos;
        ImpressaoExecutar = [&impressos](ImpressaoMetodo m) {
            if (m == ImpressaoMetodo::CaixaFechamento)
                impressos.push_back((ImpParam.ImpFechamentoCodigo + QLatin1Char(' ') + ImpParam.ImpFechamentoTexto).trimmed());
        };

        // The till as the server holds it: its movements and occurrences, and the closings that close them.
        ServidorModelo servidor(t.db);
        using Tabelas = ServidorModelo::Tabelas;
        servidor.tabela("CAIXA_FRENTE", {"CAICOD", "SITUA", "CODFECH"}, "CAICOD", {{{"CAICOD", 800}, {"SITUA", "A"}}});
        servidor.tabela("CAIXA_FRENTE_OCORECIA", {"SITUA", "CODFECH"});
        servidor.tabela("CAIXA_FECHAMENTO", {"COD", "EMPCODIGO", "USUCOD"}, "COD").proxima = 41;
        servidor.escrita("INSERT INTO CAIXA_FECHAMENTO(", [](Tabelas& tab, const FakeCall&) {
            const qint64 cod = tab["CAIXA_FECHAMENTO"].inserir({{"EMPCODIGO", 2}, {"USUCOD", 7}});
            const auto aberta = [](const QVariantMap& l) { return l.value("SITUA") == "A"; };
            tab["CAIXA_FRENTE"].alterar(aberta, {{"SITUA", "F"}, {"CODFECH", cod}});
            tab["CAIXA_FRENTE_OCORECIA"].alterar(aberta, {{"SITUA", "F"}, {"CODFECH", cod}});
        });
        // The batch answers the code it gave its closing.
        servidor.maximo("INSERT INTO CAIXA_FECHAMENTO(", "CAIXA_FECHAMENTO", "COD", "COD");
        const auto abertas = [&servidor] {
            int n = 0;
            const Tabelas tab = servidor.estado();
            for (const char* nome : {"CAIXA_FRENTE", "CAIXA_FRENTE_OCORECIA"})
                for (const QVariantMap& l : tab.at(nome).linhas) n += l.value("SITUA") == "A";
            return n;
        };
        t.db.on("THEN 'N' ELSE 'S' END VAZIO").reply([&abertas](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"VAZIO"};
            a.rows = {{abertas() > 0 ? "N" : "S"}};
            return a;
        });
        t.db.on("CAIMAX,CONVERT(char(8),GETDATE(),112) DIA").reply([&servidor](const FakeCall&) {
            qint64 maior = 0;
            const Tabelas tab = servidor.estado();
            for (const QVariantMap& l : tab.at("CAIXA_FRENTE").linhas) maior = std::max(maior, l.value("CAICOD").toLongLong());
            FakeAnswer a;
            a.columns = QStringList{"CAIMAX", "DIA"};
            a.rows = {{maior, "20261216"}};
            return a;
        });
        // The day's later movement lands after the first closing.
        if (c.depois == Depois::Ocorrencia)
            servidor.outraEstacao(1, [](Tabelas& tab, const FakeCall&) { tab["CAIXA_FRENTE_OCORECIA"].inserir({{"SITUA", "A"}}); });
        if (c.depois == Depois::Venda)
            servidor.outraEstacao(1, [](Tabelas& tab, const FakeCall&) { tab["CAIXA_FRENTE"].inserir({{"SITUA", "A"}}); });

        // The first closing: its answer lost (or its link dropped before it committed), and its
        // check fails. Its token keeps the code the server gave it, the till's first closing.
        PerdaCaso perda{"", c.commitou, true, PerdaDesfecho::Incerta, false, c.falhaDeNovo};
        perda.armar(t.db,
                    c.transferencias ? t.db.on("CAIXA_FRENTE_FEICHAR_TRANSF")
                                     : t.db.on("INSERT INTO CAIXA_FECHAMENTO(").row({"COD"}, {41}),
                    {});
        // The statements one choice sent that hold `trecho`.
        size_t desde = 0;
        const auto enviadas = [&t, &desde](const char* trecho) {
            const std::vector<FakeCall> todas = t.db.calls();
            return size_t(std::count_if(todas.begin() + qsizetype(desde), todas.end(),
                                        [trecho](const FakeCall& k) { return k.contains(QLatin1String(trecho)); }));
        };
        const auto escolher = [&] {
            t.operador.clear();
            desde = t.db.calls().size();
            CaixaMenuEscolher(t.f(), "FecharCaixa1");
        };
        escolher();
        ASSERT_EQ(enviadas("INSERT INTO CAIXA_FECHAMENTO("), c.transferencias ? 0u : 1u);
        EXPECT_TRUE(impressos.empty());
        EXPECT_EQ(t.db.committed(c.transferencias ? "CAIXA_FRENTE_FEICHAR_TRANSF" : "INSERT INTO CAIXA_FECHAMENTO("), c.commitou ? 1 : 0);
        if (c.parada != Parada::Nenhuma) {
            Db::DiarioRecarregar();
            t.reiniciar();
            if (c.parada == Parada::SemConferir) t.db.on(kChecagemToken).dropped().once();
            abrir();
            // Not printed at the start: the closing's next choice takes it from the journal.
            EXPECT_TRUE(impressos.empty());
            if (c.parada == Parada::SemConferir) ASSERT_TRUE(Db::HaPendente(Db::Registro("caixa.fechamento", {2, 7})));
        }

        const auto conferir = [&](const Escolha& e, const char* qual) {
            SCOPED_TRACE(qual);
            const QString dito = t.operador.texts().join('|');
            EXPECT_EQ(enviadas("EXEC CAIXA_FRENTE_FEICHAR_TRANSF 2,0,7,0,''"), size_t(e.transferencias)) << dito.toStdString();
            EXPECT_EQ(enviadas("INSERT INTO CAIXA_FECHAMENTO("), size_t(e.fechamentos)) << dito.toStdString();
            std::vector<QString> esperados;
            for (const char* i : e.impressos) esperados.push_back(QString::fromUtf8(i));
            EXPECT_EQ(impressos, esperados);
            EXPECT_TRUE(dito.contains(QString::fromUtf8(e.dito))) << dito.toStdString();
            impressos.clear();
        };
        escolher();
        conferir(c.segunda, "second choice");
        escolher();
        conferir(c.terceira, "third choice");
        // The day's later movements stand closed, but the one no closing went after yet.
        EXPECT_EQ(abertas(), c.falhaDeNovo ? 1 : 0);
        EXPECT_FALSE(Db::HaPendente(Db::Registro("caixa.fechamento", {2, 7})));
        ImpressaoExecutarReiniciar();
    }
}

// The direct closing from the till menu as the server holds it: the till's
// movements and occurrences, its pending transfers (closed by
// CAIXA_FRENTE_FEICHAR_TRANSF) and the closings that close the rest. The
// day's sales are movements the sale screen leaves open on the till.
struct MundoFimDia : Varredura::Execucao {
    TelaVenda t;
    ServidorModelo modelo{t.db};
    QString dia = QStringLiteral("20261216");   // the server's day, as the closing's identity reads it
    // The closing reports printed, by closing code, the stopped program's and the started one's.
    std::map<QString, int> relatorios;

    MundoFimDia()
    {
        using Tabelas = ServidorModelo::Tabelas;
        Db::PendentesLimpar();
        ImpParamReiniciar();
        // The report's call is the program's, not the server's: only counted.
        ImpressaoExecutar = [this](ImpressaoMetodo m) {
            if (m == ImpressaoMetodo::CaixaFechamento) ++relatorios[ImpParam.ImpFechamentoCodigo];
        };
        t.chaves({{"CAIXA", "S"}});
        Chave(t.db, 357, "S");
        modelo.tabela("CAIXA_FRENTE", {"CAICOD", "SITUA", "CODFECH"}, "CAICOD", {{{"CAICOD", 800}, {"SITUA", "A"}}});
        modelo.tabela("CAIXA_FRENTE_OCORECIA", {"SITUA", "CODFECH"}, {}, {{{"SITUA", "A"}}});
        modelo.tabela("CAIXA_FECHAMENTO", {"COD", "EMPCODIGO", "USUCOD"}, "COD").proxima = 41;
        // The till user's pending transfers (the procedure's own table, named here by what it holds).
        modelo.tabela("TRANSFERENCIA_PENDENTE", {"NUM", "SITUA"}, "NUM", {{{"NUM", 1}, {"SITUA", "A"}}});
        const auto aberta = [](const QVariantMap& l) { return l.value("SITUA") == "A"; };
        modelo.escrita("CAIXA_FRENTE_FEICHAR_TRANSF", [aberta](Tabelas& tab, const FakeCall&) {
            tab["TRANSFERENCIA_PENDENTE"].alterar(aberta, {{"SITUA", "F"}});
        });
        modelo.escrita("INSERT INTO CAIXA_FECHAMENTO(", [aberta](Tabelas& tab, const FakeCall&) {
            const qint64 cod = tab["CAIXA_FECHAMENTO"].inserir({{"EMPCODIGO", 2}, {"USUCOD", 7}});
            tab["CAIXA_FRENTE"].alterar(aberta, {{"SITUA", "F"}, {"CODFECH", cod}});
            tab["CAIXA_FRENTE_OCORECIA"].alterar(aberta, {{"SITUA", "F"}, {"CODFECH", cod}});
        });
        // The batch answers the code it gave its closing.
        modelo.maximo("INSERT INTO CAIXA_FECHAMENTO(", "CAIXA_FECHAMENTO", "COD", "COD");
        // A sale and a transfer made at the till by the screens outside this road.
        modelo.escrita("INSERT INTO CAIXA_FRENTE(EMPCODIGO", [](Tabelas& tab, const FakeCall&) { tab["CAIXA_FRENTE"].inserir({{"SITUA", "A"}}); });
        modelo.escrita("INSERT INTO CAIXA_FRENTE_OCORECIA(EMPCODIGO,SITUA)", [](Tabelas& tab, const FakeCall&) {
            tab["CAIXA_FRENTE_OCORECIA"].inserir({{"SITUA", "A"}});
        });
        modelo.escrita("INSERT INTO TRANSFERENCIA_PENDENTE", [](Tabelas& tab, const FakeCall&) {
            tab["TRANSFERENCIA_PENDENTE"].inserir({{"SITUA", "A"}});
        });
        t.db.on("THEN 'N' ELSE 'S' END VAZIO").reply([this, aberta](const FakeCall&) {
            const Tabelas tab = modelo.estado();
            bool algum = false;
            for (const char* nome : {"CAIXA_FRENTE", "CAIXA_FRENTE_OCORECIA"})
                for (const QVariantMap& l : tab.at(nome).linhas) algum = algum || aberta(l);
            FakeAnswer a;
            a.columns = QStringList{"VAZIO"};
            a.rows = {{algum ? "N" : "S"}};
            return a;
        });
        t.db.on("CAIMAX,CONVERT(char(8),GETDATE(),112) DIA").reply([this](const FakeCall&) {
            qint64 maior = 0;
            const Tabelas tab = modelo.estado();
            for (const QVariantMap& l : tab.at("CAIXA_FRENTE").linhas) maior = std::max(maior, l.value("CAICOD").toLongLong());
            FakeAnswer a;
            a.columns = QStringList{"CAIMAX", "DIA"};
            a.rows = {{maior, dia}};
            return a;
        });
        t.operador.setDefaultAnswer(true);   // "Deseja mesmo Fechar este caixa?"
        abrir();
    }
    ~MundoFimDia() override
    {
        ImpressaoExecutarReiniciar();
        ImpParamReiniciar();
    }
    FakeDatabase& db() override { return t.db; }
    ServidorModelo& servidor() override { return modelo; }
    ScriptedResponder& operador() override { return t.operador; }

    // The sale screen started as the operator starts it, no sale open.
    void abrir()
    {
        t.iniciar();
        Venda.TelaPronta = true;
        Venda.VendaAberta = false;
    }
    void fechar() { CaixaMenuEscolher(t.f(), "FecharCaixa1"); }
    // What the till gets from the screens outside this road: a sale's
    // movement, an occurrence (no movement of the till: the closing's
    // identity stays as it was), a transfer left pending.
    enum Fora { UmaVenda = 1, UmaOcorrencia = 2, UmaTransferencia = 4 };
    void movimentar(int oQue)
    {
        const Db::EscopoGravar fora;
        if (oQue & UmaVenda) DM1->Executar(QStringLiteral("INSERT INTO CAIXA_FRENTE(EMPCODIGO,SITUA) VALUES(2,'A')"));
        if (oQue & UmaOcorrencia) DM1->Executar(QStringLiteral("INSERT INTO CAIXA_FRENTE_OCORECIA(EMPCODIGO,SITUA) VALUES(2,'A')"));
        if (oQue & UmaTransferencia) DM1->Executar(QStringLiteral("INSERT INTO TRANSFERENCIA_PENDENTE(SITUA) VALUES('A')"));
    }
    void percorrer() override { fechar(); }
};

// The program stopped between any two writes of "Fechar Caixa" from the
// sale screen's till menu (the transfers' close, the closing), started
// again: the main window made fresh and the menu chosen again. Then a sale
// or an occurrence and a later closing the same day, and the next day's
// sale, transfer and closing. Each closing closes what the till holds then,
// once: an earlier closing never stands for it, none is left undone, none
// is doubled.
TEST(FimDiaDireto, AClosingFromTheMenuStoppedBetweenItsWritesEndsOnceAtTheNextChoice)
{
    Varredura v{QStringLiteral("fechamento do caixa pelo menu, programa parado"), [] { return std::make_unique<MundoFimDia>(); }};
    VarreduraParada p{v, PassosDevidos::Acolher};
    p.reabertura([](Varredura::Execucao& e) {
        auto& m = static_cast<MundoFimDia&>(e);
        m.t.reiniciar();
        m.abrir();
        m.fechar();
    });
    // Later the same day: a sale, or an occurrence of the till (the closing
    // then sends what the stopped one sent), and "Fechar Caixa" again.
    p.proximo(QStringLiteral("uma venda e outro fechamento no mesmo dia"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoFimDia&>(e);
        m.movimentar(MundoFimDia::UmaVenda);
        m.fechar();
    });
    p.proximo(QStringLiteral("uma ocorrência do caixa e outro fechamento no mesmo dia"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoFimDia&>(e);
        m.movimentar(MundoFimDia::UmaOcorrencia);
        m.fechar();
    });
    p.depois(QStringLiteral("a venda e a transferência do dia seguinte e o fechamento dele"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoFimDia&>(e);
        m.dia = QStringLiteral("20261217");
        m.movimentar(MundoFimDia::UmaVenda | MundoFimDia::UmaTransferencia);
        m.t.reiniciar();
        m.abrir();
        m.fechar();
    });
    // Every closing on the server has its report printed once, by the program
    // that made it or, after a stop, at the next start or choice; no other.
    v.condicao([](Varredura::Execucao& e) -> QString {
        auto& m = static_cast<MundoFimDia&>(e);
        std::vector<QString> fechamentos;
        for (const QVariantMap& l : VarrCaixaLinhas(m.modelo, "CAIXA_FECHAMENTO")) fechamentos.push_back(l.value("COD").toString());
        return VarrCaixaRelatoriosConferir(m.relatorios, fechamentos);
    });
    const Varredura::Relatorio r = p.rodar();
    // The transfers' close, then the closing's batch.
    EXPECT_EQ(r.escritas, 2) << r.escritasVistas.join('\n').toStdString();
    EXPECT_EQ(r.escritasVistas.value(0), "CAIXA_FRENTE_FEICHAR_TRANSF") << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

} // namespace

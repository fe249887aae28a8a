// The customer's banner, available credit and limit display against the fake database.
#include "core/UDM1.h"
#include "sale/UClienteStatus.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Per-case environment holding the fake database, the scripted operator and a data module. Members
// are built in declaration order and destroyed in reverse, so the module is gone before the
// database it was created against. The global DM1 points at this module only while the object
// lives, and the destructor sets it back to null.
struct Ambiente {
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    Ambiente()
    {
        DM1 = &dm;
        // Status state is reset for every case, so a balance or banner left by one case cannot
        // leak into the next.
        ClienteStatusReiniciar();
    }
    ~Ambiente() { DM1 = nullptr; }
};

// Parses a plain decimal with '.' as separator into Money, e.g. "800.01". Equality is by amount,
// so "812.5" matches the database's "812.5000".
Money M(const char* s) { return Money::fromString(QString::fromLatin1(s)); }

} // namespace

TEST(ClienteStatus, BannerByStatusInstalmentsAndConsultation)
{
    // Each case gives the starting status, the count of open instalments and their days overdue,
    // and the LIBERADO flag. It also says whether a credit consultation is checked and whether the
    // table holds one, with its result and days past validity (negative means still valid). Last
    // come the expected banner and the expected status after the call.
    struct Caso {
        const char* nome;
        const char* situacao;
        int quant, dias;
        const char* liberado;
        bool consulta;
        bool temConsulta;
        const char* result;
        int diasConsulta;
        const char* banner;
        const char* situacaoFinal;
    };
    // Traces: "valid long" at -30 gives no banner, but -10 warns of 10 days. Day 0 and day 1 have
    // their own wording. Any day past validity turns the status to "S". The "expired" row joins
    // three parts with " - ": blocked, instalment due today, consultation lapsed 7 days.
    const Caso casos[] = {
        {"nothing", "A", 0, 0, "S", false, false, "", 0, "", "A"},
        {"one today", "A", 1, 0, "S", false, false, "", 0, "Cliente com 1 parcela vencendo hoje", "A"},
        {"three yesterday", "A", 3, 1, "S", false, false, "", 0, "Cliente com 3 parcelas venceu ontem", "A"},
        {"two 5 days", "A", 2, 5, "S", false, false, "", 0, "Cliente com 2 parcelas vencendas há 5 dias", "A"},
        {"one 3 days", "A", 1, 3, "S", false, false, "", 0, "Cliente com 1 parcela vencenda há 3 dias", "A"},
        {"blocked late", "B", 2, 5, "N", false, false, "", 0, "Cliente Bloqueado - Cliente com 2 parcelas vencendas há 5 dias", "S"},
        {"pre-registration", "P", 0, 0, "S", false, false, "", 0, "Cliente Precadastro", "P"},
        {"no consultation", "A", 0, 0, "S", true, false, "", 0,
         "(Cliente sem consulta de credito) Favor consultar para vendas a prazo!", "S"},
        {"restriction", "A", 0, 0, "S", true, true, "R", -100, "Restrição SPC", "S"},
        {"valid long", "A", 0, 0, "S", true, true, "A", -30, "", "A"},
        {"valid 10 days", "A", 0, 0, "S", true, true, "A", -10, "Consulata de credito vencerá em 10 dias ", "A"},
        {"expires today", "A", 0, 0, "S", true, true, "A", 0, "Consulata de credito vence hoje", "A"},
        {"expired yesterday", "A", 0, 0, "S", true, true, "A", 1, "Consulata de credito venceu ontem", "S"},
        {"expired", "B", 1, 0, "S", true, true, "A", 7,
         "Cliente Bloqueado - Cliente com 1 parcela vencendo hoje - Consulata de credito vencida há 7 dias", "S"},
    };
    for (const auto& c : casos) {
        Ambiente a;
        // The instalment query is answered with exactly one row in every case. The consultation
        // query gets either one row or an empty result with the same columns.
        a.db.on("From PARCEL_TITREC").row({"QUANT", "DIAS", "LIBERADO"}, {c.quant, c.dias, c.liberado});
        if (c.temConsulta)
            a.db.on("FROM CLIENTE_CONSULTA").row({"RESULT", "tipo", "dias"}, {c.result, "SPC", c.diasConsulta});
        else
            a.db.on("FROM CLIENTE_CONSULTA").rows({"RESULT", "tipo", "dias"});
        // The status is passed by reference and may be rewritten, so a mutable copy is taken from
        // the const table.
        QString situacao = c.situacao;
        const QString banner = ClienteSituacaoVerificar("42", situacao, c.consulta);
        EXPECT_EQ(banner, QString::fromUtf8(c.banner)) << c.nome;
        EXPECT_EQ(situacao, c.situacaoFinal) << c.nome;
        const QStringList s = a.db.statements();
        // When consultation is not checked, the consultation table is never queried, so only the
        // instalment statement appears.
        ASSERT_EQ(s.size(), c.consulta ? 2 : 1) << c.nome;
        // The customer code is written straight into the statement text, followed by the rest of
        // the condition. Parameter 62 is joined per company of the instalment row.
        EXPECT_TRUE(s[0].contains("CLIECODIGO =42 and")) << c.nome;
        EXPECT_TRUE(s[0].contains("left join PARAM_SISTEM on CODIGO=62 AND EMP=P.EMPCODIGO")) << c.nome;
        if (c.consulta) EXPECT_TRUE(s[1].endsWith("FROM CLIENTE_CONSULTA WHERE CLIECODIGO=42 order by VALIDADE desc")) << c.nome;
    }
}

TEST(ClienteStatus, BannerShownWithBoxPanelAndColouring)
{
    Ambiente a;
    QPlainTextEdit memo;
    QWidget painel;
    QLabel legenda;
    QTimer cor;
    // Single-shot, so isActive afterwards shows that this call started the colouring timer.
    cor.setSingleShot(true);
    ClienteBannerMostrar("Cliente Bloqueado", true, &memo, &painel, &legenda, &cor);
    EXPECT_EQ(memo.toPlainText(), "Cliente Bloqueado");
    // Besides filling the memo, the banner text is also given to the operator as a message.
    EXPECT_EQ(a.operador.texts(), QStringList{"Cliente Bloqueado"});
    EXPECT_FALSE(painel.isHidden());
    EXPECT_EQ(legenda.property("icone").toString(), "aviso");
    EXPECT_TRUE(cor.isActive());

    // Cleared so the later count covers only the two calls below.
    a.operador.clear();
    // With the company flag off, the panel hides, but the operator is still told. This is why
    // exactly one message is counted after the empty banner that follows.
    ClienteBannerMostrar("Cliente Bloqueado", false, &memo, &painel, &legenda, &cor);
    EXPECT_TRUE(painel.isHidden());   // the company turned the banner off

    ClienteBannerMostrar("", true, &memo, &painel, &legenda, &cor);
    EXPECT_TRUE(a.operador.texts().size() == 1);   // an empty banner asks nothing of the operator
    EXPECT_TRUE(painel.isHidden());
    EXPECT_EQ(legenda.property("icone").toString(), "");
}

TEST(ClienteStatus, BalanceCountsEveryPartAndReadsTheCodesAsNumbers)
{
    Ambiente a;
    // The fake answers any statement starting with "declare @CLI" with the balance as text. The
    // call parses it and also stores it in ClienteStatus.ClienteSaldo.
    a.db.on("declare @CLI").row({"saldo"}, {"812.5000"});
    EXPECT_EQ(ClienteSaldoCalcular("42", "77"), M("812.5"));
    EXPECT_EQ(ClienteStatus.ClienteSaldo, M("812.5"));
    const QString s = a.db.statements().at(0);
    EXPECT_TRUE(s.startsWith("declare @CLI INT=42,@PED INT=77"));
    // Five parts, each summed on its own: equal amounts in two parts are both subtracted.
    EXPECT_EQ(s.count("isnull((select sum("), 5);
    // A plain UNION drops duplicate rows, which is what summing each part separately avoids.
    EXPECT_FALSE(s.contains("UNION", Qt::CaseInsensitive));
    // Each part is identified by its column or filter: the limit, open title balance, instalment
    // values, cheques and unbilled transfers.
    for (const char* parte : {"CLIELIMICRED", "PARTITRECSALDPG", "PARCVAL", "LANCHEQVALOR", "TRANSFOFIC='S' and TS.GERVEND='N'"})
        EXPECT_TRUE(s.contains(parte)) << parte;

    // A code that is not a plain number becomes 0. This applies to the injected text and to the
    // empty order number alike, so neither reaches the statement.
    ClienteSaldoCalcular("1; drop table X", "");
    EXPECT_TRUE(a.db.statements().at(1).startsWith("declare @CLI INT=0,@PED INT=0"));
}

TEST(ClienteStatus, LimitLabelsColoursAndIconsByThreshold)
{
    struct Caso {
        // Inputs are the balance, the current sale total and the open instalments. Outputs are two
        // label texts with their colours, the sign flag and a status from 1 to 4.
        const char* saldo; const char* total; const char* parcelas;
        const char* texto10; bool positivo; int status; const char* texto11; bool vermelho11;
    };
    // The first label shows balance minus sale total only when the total is nonzero, and it is
    // positive only above zero (1000-1000 gives false). The status follows what remains after
    // instalments as a share of the balance: 200/1000 is 1, 199.99 is 2, 99.99 is 3, 0 is 3, below
    // zero is 4. A zero or negative balance is always 4.
    const Caso casos[] = {
        {"1000", "1200", "0", "R$ 1.000,00  Limite atualizado -R$ 200,00 ", false, 1, "R$ 1.000,00 ", false},
        {"1000", "0", "0", "R$ 1.000,00 ", true, 1, "R$ 1.000,00 ", false},
        {"1000", "1000", "800", "R$ 1.000,00  Limite atualizado R$ 0,00 ", false, 1,
         "R$ 1.000,00  atualizado R$ 200,00 ", false},
        {"1000", "100", "800.01", "R$ 1.000,00  Limite atualizado R$ 900,00 ", true, 2,
         "R$ 1.000,00  atualizado R$ 199,99 ", false},
        {"1000", "0", "900", "R$ 1.000,00 ", true, 2, "R$ 1.000,00  atualizado R$ 100,00 ", false},
        {"1000", "0", "900.01", "R$ 1.000,00 ", true, 3, "R$ 1.000,00  atualizado R$ 99,99 ", false},
        {"1000", "0", "1000", "R$ 1.000,00 ", true, 3, "R$ 1.000,00  atualizado R$ 0,00 ", true},
        {"1000", "0", "1000.01", "R$ 1.000,00 ", true, 4, "R$ 1.000,00  atualizado -R$ 0,01 ", true},
        {"0", "0", "0", "R$ 0,00 ", false, 4, "R$ 0,00 ", true},
        {"-50", "10", "0", "-R$ 50,00  Limite atualizado -R$ 60,00 ", false, 4, "-R$ 50,00 ", true},
    };
    for (const auto& c : casos) {
        const LimiteExibicao r = ClienteLimiteCalcular(M(c.saldo), M(c.total), M(c.parcelas));
        const QString nome = QString("%1/%2/%3").arg(c.saldo, c.total, c.parcelas);
        EXPECT_EQ(r.texto10, c.texto10) << nome.toStdString();
        EXPECT_EQ(r.positivo, c.positivo) << nome.toStdString();
        // Navy when the updated limit is positive, otherwise red.
        EXPECT_EQ(r.cor10, c.positivo ? QColor(0, 0, 0x80) : QColor(0xFF, 0, 0)) << nome.toStdString();
        EXPECT_EQ(r.status, c.status) << nome.toStdString();
        EXPECT_EQ(r.texto11, c.texto11) << nome.toStdString();
        // The second label turns red once nothing remains after instalments, including exactly
        // zero.
        EXPECT_EQ(r.cor11, c.vermelho11 ? QColor(0xFF, 0, 0) : QColor(0, 0, 0)) << nome.toStdString();
    }
}

TEST(ClienteStatus, LimitShownOnTheScreen)
{
    QWidget item;
    // Hidden first, so the check below proves the call shows the item.
    item.hide();
    QLabel icone10, l10, icone11, l11;
    // The display reads the stored balance rather than taking it as an argument.
    ClienteStatus.ClienteSaldo = M("1000");
    ClienteLimiteMostrar({&item, &icone10, &l10, &icone11, &l11}, M("1200"), M("950"));
    EXPECT_FALSE(item.isHidden());
    EXPECT_EQ(l10.text(), "R$ 1.000,00  Limite atualizado -R$ 200,00 ");
    EXPECT_EQ(l10.palette().color(QPalette::WindowText), QColor(0xFF, 0, 0));
    // 1000 minus the sale total of 1200 is negative, hence the negative icon and red text.
    EXPECT_EQ(icone10.property("icone").toString(), "negativo");
    // 1000 minus 950 leaves 50, which is 5% of the limit, so the icon is status 3.
    EXPECT_EQ(icone11.property("icone").toInt(), 3);
    EXPECT_EQ(l11.text(), "R$ 1.000,00  atualizado R$ 50,00 ");
}

// The sale's verification checks against the fake database.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/ui/Ui.h"
#include "sale/UDMPE.h"
#include "sale/UVendaEstado.h"
#include "sale/UVerificacao.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ModulosTeste.h"
#include "tests/support/ScriptedResponder.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh fake database, operator responder and session, with DM1 and DMPE bound to
// test modules. The constructor fills the session so every check sees sale 15, company 2, deposit
// 3, user 7 and customer 42.
struct Verificar : ::testing::Test {
    FakeDatabase db;
    ScriptedResponder operador;
    SessaoNova sessao;
    ModuloGlobal<TDM1> dm{DM1};
    ModuloGlobal<TDMPE> pe{DMPE};
    // Customer "42", interest 1.5 and discount 10 units. These become the "cli", "juros" and
    // "desconto" values of the discount JSON.
    VerificacaoValores valores{QStringLiteral("42"), Money::fromString(u"1.5"), Money::fromUnits(10)};

    Verificar()
    {
        // Sale and verification state is global and outlives each fixture, so it is reset before
        // this test's values are set.
        VendaEstadoReiniciar();
        VerificacaoReiniciar();
        Sessao.VendaPedido = QStringLiteral("15");
        Sessao.EmpresaCodigo = 2;
        Sessao.EmpresaDeposito = QStringLiteral("3");
        Sessao.UsuarioCodigo = 7;
        Sessao.ClienteCodigo = QStringLiteral("42");
        Venda.VendaTipo = QStringLiteral("1");
        Venda.Tipo.VendaTipoNome = QStringLiteral("Venda");
        // TipoGeraVenda "S" lets VerificacaoPaginaPreparar run the checks. TipoEstoque "S" makes
        // the stock check call VENDA_CONFERI_ESTOQ; with "N", row E is written as passed without
        // that call.
        Venda.Tipo.TipoGeraVenda = QStringLiteral("S");
        Venda.Tipo.TipoEstoque = QStringLiteral("S");
    }
    ~Verificar() override
    {
        // The destructor body runs before the members are destroyed, so the globals are cleared
        // while dm and pe still exist and no later test reaches them.
        DMPE = nullptr;
        DM1 = nullptr;
    }

    // Scripts the one-row answer to the switch query, in the order transfer, discount, stock,
    // payment.
    void chaves(const char* transf, const char* desconto, const char* estoque, const char* pagamento)
    {
        db.on("declare @EMP INT").row({"TRANSF", "DESCONT", "ESTOQUE", "PAGAMENTO"},
                                     {QString::fromLatin1(transf), QString::fromLatin1(desconto), QString::fromLatin1(estoque),
                                      QString::fromLatin1(pagamento)});
    }
    // Every check answers CHE "S" with an empty message. Payment also returns TIT 100 and CHQ 50,
    // and the customer check receives them as VAL 150.
    void todasPassam()
    {
        db.on("sp_venda_verificacao_descontos_json").row({"che", "men"}, {"S", ""});
        db.proc("VENDA_VERIF_PAGTO").outputs({{"CHE", "S"}, {"MEN", ""}, {"TIT", "100.00"}, {"CHQ", "50.00"}});
        db.proc("VENDA_VERIF_CLIE").outputs({{"CHE", "S"}, {"MEN", ""}});
        db.proc("VENDA_CONFERI_ESTOQ").outputs({{"CHE", "S"}, {"MEN", ""}});
    }
    // The customer check has no flag: StockRowAndOptionalRows still gets row C with none of these
    // on.
    void todasLigadas()
    {
        Verificacao.VerificarDesconto = Verificacao.VerificarPagamento = Verificacao.VerificarEstoque = true;
    }
    // Row codes in the order VendaVerificar wrote them, so a test can check both which rows exist
    // and their order.
    QStringList codigos() const
    {
        QStringList r;
        for (const auto& l : Verificacao.Linhas) r << l.codigo;
        return r;
    }
    // Throws when the row is missing, so a test fails instead of reading a row that is not there.
    const LinhaVerificacao& linha(const QString& codigo) const
    {
        for (const auto& l : Verificacao.Linhas)
            if (l.codigo == codigo) return l;
        throw std::runtime_error("sem linha");
    }
};

} // namespace

TEST_F(Verificar, DiscountRequestIsOneKeyPerLineWithCarriageReturns)
{
    // Each key ends with a carriage return and numbers are unquoted. Pedido "15" becomes id 15 and
    // deposit "3" becomes dep 3.
    EXPECT_EQ(VendaVerificacaoJson(valores),
              "{\r\"id\": 15,\r\"empcod\": 2,\r\"dep\": 3,\r\"usucod\": 7,\r\"tipo\": 1,\r\"cli\": 42,\r\"juros\": 1.5,\r"
              "\"desconto\": 10\r}\r");
}

TEST_F(Verificar, SwitchesSetTheirFlagsAndPaymentDefaultsToOn)
{
    // "S","N","S","S" turns transfer, stock and payment on and discount off.
    chaves("S", "N", "S", "S");
    VerificacaoChavesLer();
    EXPECT_TRUE(Verificacao.VerificarTransferencia);
    EXPECT_FALSE(Verificacao.VerificarDesconto);
    EXPECT_TRUE(Verificacao.VerificarEstoque);
    EXPECT_TRUE(Verificacao.VerificarPagamento);
    // The switch query is the last statement. Company 2 is written straight after "declare @EMP
    // INT =", and each switch has its own default when its row is missing.
    const QString sql = db.statements().last();
    EXPECT_TRUE(sql.startsWith("declare @EMP INT =2"));
    // Missing rows: 38, 64 and 66 off, 371 on.
    for (const char* padrao : {"CODIGO=38),'N') TRANSF", "CODIGO=64),'N') DESCONT", "CODIGO=66),'N') ESTOQUE",
                               "CODIGO=371),'S') PAGAMENTO"})
        EXPECT_TRUE(sql.contains(QLatin1String(padrao))) << padrao;
}

TEST_F(Verificar, AllChecksPassingVerifyTheSaleWithFourRowsAndProgress)
{
    todasLigadas();
    todasPassam();
    QStringList legendas;
    // Four checks give five progress captions, 0% to 100% in steps of 25, then the status title.
    EXPECT_TRUE(VendaVerificar(valores, [&](const QString& t) { legendas << t; }));
    EXPECT_TRUE(Verificacao.VendaVerificada);
    EXPECT_EQ(codigos(), QStringList({"D", "P", "C", "E"}));
    EXPECT_EQ(linha("D").nome, "Desconto / Margem");
    EXPECT_EQ(linha("E").status, "S");
    EXPECT_EQ(legendas, QStringList({"Aguarde analizando Venda.. 0%", "Aguarde analizando Venda.. 25%", "Aguarde analizando Venda.. 50%",
                                     "Aguarde analizando Venda.. 75%", "Aguarde analizando Venda.. 100%",
                                     QString::fromUtf8("Status de verificação Venda")}));

    const auto desc = db.callsWith("sp_venda_verificacao_descontos_json").at(0);
    // The discount JSON goes inside single quotes, and DescontoSql keeps the exact statement sent.
    EXPECT_EQ(desc.sql, "exec sp_venda_verificacao_descontos_json '" + VendaVerificacaoJson(valores) + "'");
    EXPECT_EQ(Verificacao.DescontoSql, desc.sql);
    const auto cli = db.callsTo("VENDA_VERIF_CLIE").at(0);
    EXPECT_EQ(cli.input("CLI").toInt(), 42);
    EXPECT_EQ(cli.input("USU").toInt(), 7);
    // VAL is the payment check's TIT 100 plus CHQ 50, which gives 150.
    EXPECT_EQ(Money::fromVariant(cli.input("VAL")), Money::fromUnits(150));   // titles + cheques
    EXPECT_EQ(db.callsTo("VENDA_VERIF_PAGTO").at(0).input("TIP").toInt(), 1);
    EXPECT_EQ(db.callsTo("VENDA_CONFERI_ESTOQ").at(0).input("PED").toInt(), 15);

    // A later run rewrites the rows in place, without progress.
    legendas.clear();
    // A second run keeps four rows and shows only the title caption.
    VendaVerificar(valores, [&](const QString& t) { legendas << t; });
    EXPECT_EQ(Verificacao.Linhas.size(), 4u);
    EXPECT_EQ(legendas, QStringList({QString::fromUtf8("Status de verificação Venda")}));
}

TEST_F(Verificar, RefusalsLeaveTheSaleUnverifiedWithTheirReasons)
{
    todasLigadas();
    todasPassam();
    db.on("sp_venda_verificacao_descontos_json").row({"che", "men"}, {"N", "Desconto acima do permitido"});
    db.proc("VENDA_VERIF_CLIE").outputs({{"CHE", "N"}, {"MEN", "Cliente sem limite"}});
    EXPECT_FALSE(VendaVerificar(valores));
    // Reasons are joined with a carriage return in check order: discount first, then customer.
    EXPECT_EQ(Verificacao.VendaLiberacaoMotivo, "Desconto acima do permitido\rCliente sem limite");
    EXPECT_EQ(linha("D").status, "N");
    EXPECT_EQ(linha("C").mensagem, "Cliente sem limite");
    // ProcStatus holds the stock check's "S" even though two earlier checks refused.
    EXPECT_EQ(Venda.ProcStatus, "S");   // the last answer: the stock check
}

TEST_F(Verificar, RefusedPaymentIsNotAskedAgainUntilThePageIsShownAgain)
{
    todasLigadas();
    todasPassam();
    db.proc("VENDA_VERIF_PAGTO").outputs({{"CHE", "N"}, {"MEN", "Sem entrada"}, {"TIT", "0"}, {"CHQ", "0"}});
    EXPECT_FALSE(VendaVerificar(valores));
    // A payment refusal turns its own flag off, so the second run at 154 skips the payment check.
    // The single call counted at 155 shows this.
    EXPECT_FALSE(Verificacao.VerificarPagamento);
    EXPECT_TRUE(Verificacao.VendaLiberacaoMotivo.isEmpty());   // a payment refusal adds no reason
    // The 3-second repetition: discount and customer pass.
    EXPECT_TRUE(VendaVerificar(valores));
    EXPECT_EQ(db.callsTo("VENDA_VERIF_PAGTO").size(), 1u);
}

TEST_F(Verificar, ServerErrorCountsAsNotPassedWithTheErrorOnItsRow)
{
    struct Caso {
        const char* procedimento;
        const char* codigo;
    };
    // Each case starts from reset state, rules and calls, so the per-call counts below belong to
    // that case only.
    for (const Caso& c : {Caso{"VENDA_VERIF_PAGTO", "P"}, Caso{"VENDA_VERIF_CLIE", "C"}}) {
        SCOPED_TRACE(c.procedimento);
        VerificacaoReiniciar();
        db.clearRules();
        db.clearCalls();
        todasLigadas();
        todasPassam();
        db.proc(QString::fromLatin1(c.procedimento)).error("Deadlock victim");
        EXPECT_FALSE(VendaVerificar(valores));
        EXPECT_EQ(linha(c.codigo).status, "N");
        EXPECT_TRUE(linha(c.codigo).mensagem.contains("Deadlock victim"));
        EXPECT_TRUE(Verificacao.VendaLiberacaoMotivo.contains("Deadlock victim"));
        // Unlike a refusal, a server error leaves the payment flag on, and the later checks still
        // run.
        EXPECT_TRUE(Verificacao.VerificarPagamento);   // an error never switches a check off
        EXPECT_EQ(db.callsTo("VENDA_CONFERI_ESTOQ").size(), 1u);   // the next checks still ran
        EXPECT_TRUE(operador.messages().empty());
    }
    // A failing stock check refuses the finishing, as a shortage does.
    VerificacaoReiniciar();
    db.clearRules();
    todasLigadas();
    todasPassam();
    db.proc("VENDA_CONFERI_ESTOQ").error("timeout");
    // A stock error still returns true, but marks stock insufficient and row E as "N".
    EXPECT_TRUE(VendaVerificar(valores));
    EXPECT_FALSE(Verificacao.EstoqueSuficiente);
    EXPECT_EQ(linha("E").status, "N");
}

TEST_F(Verificar, StockRowAndOptionalRows)
{
    // Only the customer and stock checks on: rows D and P are not there.
    Verificacao.VerificarEstoque = true;
    // With TipoEstoque "N" and only stock on, rows D and P are absent, and E passes with no stock
    // call.
    Venda.Tipo.TipoEstoque = QStringLiteral("N");
    todasPassam();
    EXPECT_TRUE(VendaVerificar(valores));
    EXPECT_EQ(codigos(), QStringList({"C", "E"}));
    EXPECT_EQ(linha("E").status, "S");
    EXPECT_TRUE(linha("E").mensagem.isEmpty());
    EXPECT_TRUE(db.callsTo("VENDA_CONFERI_ESTOQ").empty());

    // A shortage: the row says 'N', the sale stays verified, the finishing will refuse.
    Venda.Tipo.TipoEstoque = QStringLiteral("S");
    db.proc("VENDA_CONFERI_ESTOQ").outputs({{"CHE", "N"}, {"MEN", "Sem estoque do item 2"}});
    EXPECT_TRUE(VendaVerificar(valores));
    EXPECT_FALSE(Verificacao.EstoqueSuficiente);
    // A shortage keeps the sale verified. The server's message is stored on row E.
    EXPECT_EQ(linha("E"), (LinhaVerificacao{"E", "Estoque", "N", "Sem estoque do item 2"}));
}

TEST_F(Verificar, PageShowRunsChecksOnlyForATypeThatGeneratesASale)
{
    chaves("N", "N", "N", "S");
    todasPassam();
    Venda.Tipo.TipoGeraVenda = QStringLiteral("N");
    // A type that generates no sale returns false but counts as verified, without calling any
    // check.
    EXPECT_FALSE(VerificacaoPaginaPreparar(valores));
    EXPECT_TRUE(Verificacao.VendaVerificada);
    EXPECT_TRUE(db.callsTo("VENDA_VERIF_CLIE").empty());

    Venda.Tipo.TipoGeraVenda = QStringLiteral("S");
    EXPECT_TRUE(VerificacaoPaginaPreparar(valores));
    EXPECT_EQ(db.callsTo("VENDA_VERIF_CLIE").size(), 1u);

    db.clearCalls();
    Sessao.VendaPedido = QString();
    // With no sale number, nothing is verified and the database is never touched.
    EXPECT_FALSE(VerificacaoPaginaPreparar(valores));
    EXPECT_FALSE(Verificacao.VendaVerificada);
    EXPECT_TRUE(db.calls().empty());
}

TEST_F(Verificar, TransferFlagNeedsBothSwitches)
{
    db.on("SELECT @CHE AS CONTEM").row({"CONTEM"}, {"S"});
    Verificacao.VerificarEstoque = true;
    // Stock on alone is not enough: the transfer query is never sent.
    EXPECT_FALSE(TransferenciaVerificar());
    EXPECT_TRUE(db.calls().empty());
    Verificacao.VerificarTransferencia = true;
    EXPECT_TRUE(TransferenciaVerificar());
    // A line short of stock sets EstoqueStatus to "T".
    EXPECT_EQ(Verificacao.EstoqueStatus, "T");
    EXPECT_TRUE(db.statements().last().contains("where EMPCODIGO=2 and PEDIDO=15 and CANCEL='N' AND ISNULL(ESTOQATU,0)<QUANTEST"));
    db.on("SELECT @CHE AS CONTEM").error("falha");
    // The failing query leaves the flag set at 238, so the call still returns true.
    EXPECT_TRUE(TransferenciaVerificar());   // a failure leaves the flag as it was
}

TEST_F(Verificar, DeliveryWindowIsFrom0730To1700)
{
    const QDate d(2024, 5, 10);
    struct Caso {
        QTime hora;
        bool aceito;
    };
    // Both bounds are accepted, 07:30 and 17:00. One minute outside either bound, 07:29 or 17:01,
    // is refused.
    for (const Caso& c : {Caso{QTime(7, 29), false}, Caso{QTime(7, 30), true}, Caso{QTime(17, 0), true}, Caso{QTime(17, 1), false},
                          Caso{QTime(6, 59), false}, Caso{QTime(18, 0), false}, Caso{QTime(12, 0), true}}) {
        SCOPED_TRACE(c.hora.toString().toStdString());
        EXPECT_EQ(EntregaHorarioMensagem(QDateTime(d, c.hora)).isEmpty(), c.aceito);
    }
    // An invalid date-time gives no message.
    EXPECT_TRUE(EntregaHorarioMensagem(QDateTime()).isEmpty());

    bool focou = false;
    // With true as the first argument, 17:01 runs the focus callback, tells the operator the
    // closing hour, and makes Protegido return false. With false, an out-of-window time goes
    // through.
    EXPECT_FALSE(ui::Protegido([&] { EntregaHorarioVerificar(true, QDateTime(d, QTime(17, 1)), [&] { focou = true; }); }));
    EXPECT_TRUE(focou);
    EXPECT_EQ(operador.last(), "Horario superior ao termino das entregas, as entregas terminam as 17:00");
    EXPECT_TRUE(ui::Protegido([&] { EntregaHorarioVerificar(false, QDateTime(d, QTime(5, 0))); }));
}

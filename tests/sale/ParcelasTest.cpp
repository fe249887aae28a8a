// The instalment edit dialog with its re-spread batch, and the total
// adjustment dialog.
#include "core/Sessao.h"
#include "VendaServidorTeste.h"
#include "core/UDM1.h"
#include "sale/UAlterarParcela.h"
#include "sale/UDMPE.h"
#include "sale/UDescJusrusTot.h"
#include "sale/UPagamento.h"
#include "sale/UTabelaModelo.h"
#include "sale/UVendaEstado.h"
#include "sale/UVendaTotais.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableView>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// Parses decimal text with a point, such as "33.33", into Money; the case tables below write their
// amounts this way.
Money M(const char* t) { return Money::fromString(QString::fromLatin1(t)); }

// The sale's stored instalments, changed by the statements the dialog sends
// as the server would run them: NUMERIC(12,2) rounds half away from zero.
struct Servidor {
    // Maps each instalment number to its stored amount. Number 0 is the down payment in the cases
    // below.
    std::map<int, Money> parcelas;

    // Hooks two statement patterns on the fake database. The single-instalment UPDATE stores the
    // written amount under its PARCEL number. Any statement carrying "@VALTOT=" is taken as the
    // re-spread batch and replayed on the map.
    void instalar(FakeDatabase& db)
    {
        db.on("UPDATE PARCELSAIDA SET FROMPAG=").reply([this](const FakeCall& c) {
            // The amount is read from after PARCVAL= and the instalment number from the trailing
            // PARCEL= condition. An UPDATE without both leaves the map unchanged.
            static const QRegularExpression re(R"(PARCVAL=([-\d.]+) Where .* AND PARCEL=(\d+))");
            const auto m = re.match(c.sql);
            if (m.hasMatch()) parcelas[m.captured(2).toInt()] = *Money::parse(m.captured(1));
            return FakeAnswer{};
        });
        db.on("@VALTOT=").reply([this](const FakeCall& c) {
            redistribuir(c.sql);
            return FakeAnswer{};
        });
    }

    // The instalment numbers a statement's conditions on PARCEL select ("and" of them, or "or" when written so).
    static std::function<bool(int)> condicao(const QString& linha)
    {
        // Only comparisons written as "PARCEL <op> <digits>" count, and only those at or after
        // "PEDIDO=".
        static const QRegularExpression re(R"(PARCEL (>=|<=|<|>|=) (\d+))");
        std::vector<std::pair<QString, int>> cs;
        for (auto it = re.globalMatch(linha.mid(linha.indexOf("PEDIDO="))); it.hasNext();) {
            const auto m = it.next();
            cs.emplace_back(m.captured(1), m.captured(2).toInt());
        }
        // With "and", the result starts true and each comparison can only clear it. With "or", it
        // starts false and any comparison can set it. For "PARCEL >= 1 and PARCEL < 3", numbers 1
        // and 2 pass.
        const bool ou = linha.contains(" or ");
        return [cs, ou](int p) {
            bool r = !ou;
            for (const auto& [op, n] : cs) {
                const bool v = op == "<" ? p < n : op == ">" ? p > n : op == "<=" ? p <= n : op == ">=" ? p >= n : p == n;
                r = ou ? (r || v) : (r && v);
            }
            return r;
        };
    }

    // Replays the batch on the map. Amounts selected by the @PARPAG line are kept. The remaining
    // total is split evenly over the instalments selected by the MAX(PARCEL) line, and the highest
    // of them absorbs the rounding remainder.
    void redistribuir(const QString& sql)
    {
        // @VALTOT is the sale total to reach and @PARTOT the count of all instalments, down
        // payment included.
        const auto tot = QRegularExpression(R"(@VALTOT=([\d.]+),@PARTOT=(\d+))").match(sql);
        QString linhaFixas, linhaOutras;
        for (const QString& l : sql.split('\n')) {
            if (l.contains("@PARPAG=")) linhaFixas = l;
            if (l.contains("@UP=MAX(PARCEL)")) linhaOutras = l;
        }
        // ASSERT_TRUE in a void function returns from it. A batch missing either line or the
        // totals therefore fails the test and changes no amount.
        ASSERT_TRUE(tot.hasMatch() && !linhaFixas.isEmpty() && !linhaOutras.isEmpty()) << sql.toStdString();
        // The batch's PARCVAL=@VALPAR update must select the same instalments as the MAX(PARCEL)
        // line. Otherwise the one that takes the remainder could fall outside the ones rewritten.
        EXPECT_TRUE(sql.contains("Update PARCELSAIDA Set PARCVAL=@VALPAR Where " + linhaOutras.mid(linhaOutras.indexOf("EMPCODIGO="))));
        const auto fixa = condicao(linhaFixas), outra = condicao(linhaOutras);
        Money valpag;
        int parpag = 0, up = -1;
        for (const auto& [p, v] : parcelas) {
            if (fixa(p)) valpag += v, ++parpag;
            if (outra(p)) up = std::max(up, p);
        }
        // Example from "first after a down payment": kept 0 and 1 sum 10 + 33.33 = 43.33, so 56.67
        // is left for 2 instalments.
        const Money valalt = *Money::parse(tot.captured(1)) - valpag;
        const int partot = tot.captured(2).toInt() - parpag;
        // Every instalment kept, as with a sole instalment, means nothing is spread and the map is
        // left as written.
        if (partot == 0) return;
        // 56.67 / 2 = 28.335, which rounds half up to 28.34.
        const Money valpar = (valalt / Money(partot)).rounded(2, Arredondamento::MetadeAcima);
        // 56.67 - 2 × 28.34 = -0.01. The difference can be negative, taking a cent back from the
        // last instalment.
        const Money valdif = valalt - valpar * partot;
        for (auto& [p, v] : parcelas)
            if (outra(p)) v = valpar;
        // Instalment 3 ends at 28.34 - 0.01 = 28.33, so the four amounts again sum to 100.
        if (up >= 0) parcelas[up] += valdif;
    }
};

// Each test starts from reset global state. The data-module globals point at this fixture's
// instances until TearDown clears them.
struct DialogoTeste : ::testing::Test {
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm1;
    TDMPE dmpe;

    void SetUp() override
    {
        SessaoReiniciar();
        VendaEstadoReiniciar();
        PagamentoEstadoReiniciar();
        VendaTotaisReiniciar();
        AlterarParcelaReiniciar();
        DescJusrusTotReiniciar();
        DM1 = &dm1;
        DMPE = &dmpe;
        // Four payment types fill the form combo, checked as a count of 4 below.
        db.on("Select FORMPAGTIPO from FORMA_PAGTO").rows({"FORMPAGTIPO"}, {{"BOLETO"}, {"CARTAO"}, {"CREDITO"}, {"DINHEIRO"}});
        // The general answer gives form code 3 and is what the CARTAO and BOLETO edits below
        // report. The CREDITO-specific query is registered with its own answer.
        db.on("Select FORMPAG,TITINT").row({"FORMPAG", "TITINT"}, {3, "E"});
        db.on("Select FORMPAG,TITINT from FORMA_PAGTO WHERE imp_reg= 'S' and FORMPAGTIPO='CREDITO'").row({"FORMPAG", "TITINT"}, {9, "D"});
    }
    void TearDown() override
    {
        DMPE = nullptr;
        DM1 = nullptr;
    }

    // Opens the dialog on one instalment, types an amount and confirms.
    void editar(int numero, int quantidade, int ultima, const char* total, const char* valor, const QString& forma = "CARTAO")
    {
        // Order 15 and company 1 appear in the SQL as PEDIDO=15 and EMPCODIGO=1. The 2024-03-01
        // date becomes PARCVENC='20240301'.
        AlterarParcela.AlterarParcelaPedido = "15";
        AlterarParcela.AlterarParcelaEmpresa = "1";
        AlterarParcela.AlterarParcelaNumero = numero;
        AlterarParcela.AlterarParcelaQuantidade = quantidade;
        AlterarParcela.AlterarParcelaUltima = ultima;
        AlterarParcela.AlterarParcelaTotal = M(total);
        AlterarParcela.AlterarParcelaForma = forma;
        TFAlterarParcela f;
        f.FormShow();
        f.cxDateEdit1->setDate(QDate(2024, 3, 1));
        // The amount is typed as text, so a comma decimal such as "40,5" goes through the dialog's
        // own parsing.
        f.cxCurrencyEdit1->setText(QString::fromLatin1(valor));
        f.cxBConfirnarClick();
    }
};

} // namespace

TEST_F(DialogoTeste, ReSpreadingKeepsTheInstalmentsAddingUpToTheTotal)
{
    struct Caso {
        const char* nome;
        std::map<int, Money> antes;
        int editada;
        const char* valor;
        std::map<int, Money> depois;
    };
    // Each case lists the amounts before, the instalment edited with its new value, and the
    // amounts expected after the batch. Editing the down payment or the first instalment
    // re-spreads everything after it. Editing the last instalment keeps it and spreads over the
    // others but not the down payment.
    const std::vector<Caso> casos = {
        {"first of three", {{1, M("33.33")}, {2, M("33.33")}, {3, M("33.34")}}, 1, "33.33",
         {{1, M("33.33")}, {2, M("33.34")}, {3, M("33.33")}}},
        {"last of three", {{1, M("33.33")}, {2, M("33.33")}, {3, M("33.34")}}, 3, "50", {{1, M("25")}, {2, M("25")}, {3, M("50")}}},
        {"first after a down payment: the last takes the difference",
         {{0, M("10")}, {1, M("30")}, {2, M("30")}, {3, M("30")}}, 1, "33.33",
         {{0, M("10")}, {1, M("33.33")}, {2, M("28.34")}, {3, M("28.33")}}},
        {"last after a down payment: the down payment stays", {{0, M("10")}, {1, M("30")}, {2, M("30")}, {3, M("30")}}, 3, "40",
         {{0, M("10")}, {1, M("25")}, {2, M("25")}, {3, M("40")}}},
        {"middle after a down payment: only the later ones", {{0, M("10")}, {1, M("30")}, {2, M("30")}, {3, M("30")}}, 2, "20",
         {{0, M("10")}, {1, M("30")}, {2, M("20")}, {3, M("40")}}},
        {"the down payment", {{0, M("10")}, {1, M("30")}, {2, M("30")}, {3, M("30")}}, 0, "40",
         {{0, M("40")}, {1, M("20")}, {2, M("20")}, {3, M("20")}}},
        {"the only instalment", {{1, M("100")}}, 1, "90", {{1, M("90")}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Clearing recorded calls makes the first "@VALTOT=" call below belong to this case.
        db.clearCalls();
        Servidor s;
        s.parcelas = c.antes;
        s.instalar(db);
        // The map is ordered, so its last key is the highest instalment number, passed as the
        // dialog's last instalment.
        const int ultima = c.antes.rbegin()->first;
        // Answers yes to the question about correcting the other instalments, which is what
        // triggers the batch.
        operador.answer(true);
        editar(c.editada, int(c.antes.size()), ultima, "100.00", c.valor);
        EXPECT_EQ(s.parcelas, c.depois);
        Money soma;
        for (const auto& [p, v] : s.parcelas) soma += v;
        // A sole instalment is not re-spread, so its edited 90 stands and the sum is not checked
        // against 100.
        if (c.antes.size() > 1) EXPECT_EQ(soma, Money(100));
        EXPECT_TRUE(AlterarParcela.AlterarParcelaConfirmado);
        EXPECT_TRUE(AlterarParcela.AlterarParcelaRedistribuida);
        // The batch also recomputes commission from each instalment's value for the whole order.
        const QString lote = db.callsWith("@VALTOT=").at(0).sql;
        EXPECT_TRUE(lote.contains("SELECT @VALTOT=100.00,@PARTOT=" + QString::number(c.antes.size())));
        EXPECT_TRUE(lote.contains("Update PARCELSAIDA set COMISSVAL=(PARCVAL*(COMISSAO/100)) Where EMPCODIGO=1 and PEDIDO=15"));
        EXPECT_TRUE(lote.contains("BEGIN TRAN"));
    }
}

TEST_F(DialogoTeste, ConfirmWritesTheInstalmentFirstAndNoKeepsTheOthers)
{
    // Answering no leaves only the single-instalment UPDATE, with no batch.
    operador.answer(false);
    editar(2, 3, 3, "100", "40,5");
    const auto updates = db.callsWith("UPDATE PARCELSAIDA");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(SemCondicao(updates[0].sql, 15, 1), "UPDATE PARCELSAIDA SET FROMPAG=3,PARCVENC='20240301',PARCVAL=40.5 Where PEDIDO=15 and EMPCODIGO=1 AND PARCEL=2");
    EXPECT_EQ(operador.questions().back(), "Deseja corrigir o valor das demais parcelas?");
    EXPECT_TRUE(AlterarParcela.AlterarParcelaConfirmado);
    EXPECT_FALSE(AlterarParcela.AlterarParcelaRedistribuida);
    EXPECT_EQ(AlterarParcela.AlterarParcelaFormaCodigo, "3");

    // Showing again clears the outputs: a cancel after it reports not confirmed.
    TFAlterarParcela f;
    // Showing the dialog resets the confirmed flag, so a later cancel cannot report the previous
    // confirm.
    f.FormShow();
    EXPECT_FALSE(AlterarParcela.AlterarParcelaConfirmado);
    // Instalment number 0 is shown with the label "Entrada" rather than a number.
    AlterarParcela.AlterarParcelaNumero = 0;
    f.FormShow();
    EXPECT_EQ(f.cxTextEdit1->text(), "Entrada");
    EXPECT_EQ(f.cxComboBox1->count(), 4);
}

// Each case breaks exactly one rule. The dialog must show just that one message and must not
// confirm.
TEST_F(DialogoTeste, MissingOrExcessiveInputsWriteNothing)
{
    struct Caso {
        bool semData;
        const char* valor;
        QString forma;
        Money credito;
        QString mensagem;
    };
    // The credit case types 50.01 against a balance of 50, one cent over.
    const std::vector<Caso> casos = {
        {true, "10", "CARTAO", Money(), "O Vencimento deve ser informado!"},
        {false, "", "CARTAO", Money(), "O Valor deve ser informado!"},
        {false, "10", "", Money(), "A Forma de pagto deve ser informado!"},
        {false, "50,01", "CREDITO", Money(50), "O Valor maior que o saldo de credito do cliente!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem.toStdString());
        operador.clear();
        AlterarParcela.AlterarParcelaForma = c.forma;
        AlterarParcela.AlterarParcelaCredito = c.credito;
        TFAlterarParcela f;
        f.FormShow();
        // The date is cleared through the dialog's own helper so the missing-date check is
        // reached.
        if (c.semData) f.vencimentoLimpar();
        else f.cxDateEdit1->setDate(QDate(2024, 3, 1));
        f.cxCurrencyEdit1->setText(c.valor);
        f.cxBConfirnarClick();
        EXPECT_EQ(operador.texts(), QStringList{c.mensagem});
        EXPECT_FALSE(AlterarParcela.AlterarParcelaConfirmado);
    }
    // Checked once after all cases: none of the refused confirmations sent any instalment UPDATE.
    EXPECT_TRUE(db.callsWith("UPDATE PARCELSAIDA").empty());
}

// Editing a row from the payment page either patches that model row in place or reloads the list
// from the database, depending on the answer to the re-spread question.
TEST_F(DialogoTeste, TheListTakesTheEditedRowOrReloads)
{
    Sessao.EmpresaCodigo = 1;
    Sessao.VendaPedido = "15";
    Venda.Tipo.VendaTipoNome = "Venda";
    QComboBox forma, entrada;
    QLineEdit valor, condicao;
    QTableView grade;
    TabelaModelo* modelo = ParcelasModeloCriar(&grade);
    grade.setModel(modelo);
    PagamentoPagina pagina(PagamentoTela{&forma, &entrada, &valor, &condicao, modelo, &grade});
    db.on("ANALIVENDA").row({"valor"}, {"0"});
    // Two instalments are loaded: a 10 down payment in cash and instalment 1 of 90 by card.
    db.on("LEFT JOIN FORMA_PAGTO")
        .rows({"PARCEL", "FORMPAGTIPO", "PARCVAL", "PARCVENC", "STATUS", "DIA", "VALJUR", "VALDES", "TOTAL", "FROMPAG"},
              {{0, "DINHEIRO", "10", QDate(2024, 2, 1), "A", 5, "0", "0", "10", 1}, {1, "CARTAO", "90", QDate(2024, 3, 1), "A", 6, "0", "0", "90", 3}});
    pagina.ParcelasCarregar();
    Totais.VendaValorTotal = Money(100);

    // Stands in for running the dialog modally. It checks that the page filled the inputs from row
    // 1 (2 instalments, last number 1, total 100), then changes the form and amount and confirms.
    operador.onModal("TFAlterarParcela", [](QDialog& d) {
        auto& f = static_cast<TFAlterarParcela&>(d);
        f.FormShow();
        EXPECT_EQ(f.cxTextEdit1->text(), "1");
        EXPECT_EQ(f.cxDateEdit1->date(), QDate(2024, 3, 1));
        EXPECT_EQ(AlterarParcela.AlterarParcelaQuantidade, 2);
        EXPECT_EQ(AlterarParcela.AlterarParcelaUltima, 1);
        EXPECT_EQ(AlterarParcela.AlterarParcelaTotal, Money(100));
        f.cxComboBox1->setCurrentText("BOLETO");
        f.cxCurrencyEdit1->setText("80,00");
        f.cxBConfirnarClick();
        return int(QDialog::Accepted);
    });
    // With no re-spread the page updates row 1 itself. The load query count must not grow.
    operador.answer(false);
    const int cargas = int(db.callsWith("LEFT JOIN FORMA_PAGTO").size());
    pagina.ParcelaAlterar(1);
    EXPECT_EQ(modelo->valor(1, ColForma).toString(), "BOLETO");
    EXPECT_EQ(Money::fromVariant(modelo->valor(1, ColValor)), Money(80));
    EXPECT_EQ(modelo->valor(1, ColForPag).toInt(), 3);
    // Paid amount is recomputed from the rows: 10 + 80 = 90.
    EXPECT_EQ(Pagamento.VendaValorPago, Money(90));
    EXPECT_EQ(int(db.callsWith("LEFT JOIN FORMA_PAGTO").size()), cargas);

    // Answering yes means the other instalments changed in the database, so the page reloads the
    // list exactly once.
    operador.answer(true);
    pagina.ParcelaAlterar(1);
    EXPECT_EQ(int(db.callsWith("LEFT JOIN FORMA_PAGTO").size()), cargas + 1);
}

// D and J give the percentage that the amount is of the subtotal: 25 of 250 is 10%. T takes a
// target total and gives the percentage of its distance from the subtotal: 950 and 1050 against
// 1000 are both 5%. A zero subtotal yields 0, and 1/3 keeps four decimals, 33.3333.
TEST(AjusteTotal, PercentageAndAmountFollowEachOther)
{
    struct Caso {
        QString modo;
        const char* subTotal;
        const char* valor;
        const char* percentual;
    };
    const std::vector<Caso> casos = {
        {"D", "250", "25", "10"},        {"J", "200", "5", "2.5"},   {"T", "1000", "950", "5"},
        {"T", "1000", "1050", "5"},      {"D", "0", "25", "0"},       {"D", "3", "1", "33.3333"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE((c.modo + " " + c.valor).toStdString());
        EXPECT_EQ(AjustePercentualCalcular(c.modo, M(c.valor), M(c.subTotal)), M(c.percentual));
    }
    // The reverse: 10% of 250 is 25.
    EXPECT_EQ(AjusteValorCalcular(Money(10), Money(250)), Money(25));
}

TEST(AjusteTotal, ConfirmReplacesTheOtherAdjustment)
{
    VendaTotaisReiniciar();
    DescJusrusTotReiniciar();
    ScriptedResponder operador;
    struct Caso {
        QString modo;
        const char* digitado;
        bool percentual;
        Money desconto, descontoPct, juros, jurosPct, total;
    };
    // In D and J the typed adjustment replaces the other one, which is cleared, and the stored
    // total stays 260. In T the typed total becomes the sale total. Its distance from the 250
    // subtotal is kept only as a percentage: a discount when below (237.50 → 5%), interest when
    // above (262.50 → 5%).
    const std::vector<Caso> casos = {
        {"D", "10", true, Money(25), Money(10), Money(), Money(), Money(260)},
        {"J", "50", false, Money(), Money(), Money(50), Money(20), Money(260)},
        {"T", "237,50", false, Money(), Money(5), Money(), Money(), M("237.5")},
        {"T", "262,50", false, Money(), Money(), Money(), Money(5), M("262.5")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE((c.modo + " " + c.digitado).toStdString());
        // Totals are reset each case because confirming overwrites them.
        Totais.VendaSubTotal = Money(250);
        Totais.VendaValorTotal = Money(260);
        Totais.VendaDescontoTotal = Money(7);
        Totais.VendaJurosTotal = Money(3);
        DescJusrusTot.DescJusrusTotModo = c.modo;
        TFDescJusrusTot f(TotaisDaVenda());
        f.FormShow();
        // The percentage field is disabled in T mode, where only a total can be typed.
        EXPECT_EQ(f.cxCurrencyEdit2->isEnabled(), c.modo != "T");
        // Leaving the percentage field fills the amount: 10% of 250 shows as "25,00".
        if (c.percentual) {
            f.cxCurrencyEdit2->setText(c.digitado);
            f.cxCurrencyEdit2Exit();
            EXPECT_EQ(f.cxCurrencyEdit1->text(), "25,00");
        } else {
            f.cxCurrencyEdit1->setText(c.digitado);
            f.cxCurrencyEdit1Exit();
        }
        f.cxButton1Click();
        EXPECT_EQ(Totais.VendaDescontoTotal, c.desconto);
        EXPECT_EQ(Totais.VendaDescontoPercentual, c.descontoPct);
        EXPECT_EQ(Totais.VendaJurosTotal, c.juros);
        EXPECT_EQ(Totais.VendaJurosPercentual, c.jurosPct);
        EXPECT_EQ(Totais.VendaValorTotal, c.total);
    }

    // Closing without confirming changes nothing.
    Totais.VendaDescontoTotal = Money(7);
    // The existing 7 discount on a 250 subtotal shows as 7/250 = 2.80%.
    DescJusrusTot.DescJusrusTotModo = "D";
    TFDescJusrusTot f(TotaisDaVenda());
    f.FormShow();
    EXPECT_EQ(f.windowTitle(), "Informar Desconto no Total");
    EXPECT_EQ(f.cxCurrencyEdit2->text(), "2,80 %");
    f.cxCurrencyEdit1->setText("99");
    // Rejecting skips the confirm handler, so the typed 99 never reaches the totals.
    f.reject();
    EXPECT_EQ(Totais.VendaDescontoTotal, Money(7));
}

TEST(AjusteTotal, ATypingSlipIsNeverTakenAsZero)
{
    VendaTotaisReiniciar();
    DescJusrusTotReiniciar();
    ScriptedResponder operador;
    Totais.VendaSubTotal = Money(250);
    Totais.VendaValorTotal = Money(260);
    Totais.VendaDescontoTotal = Money(25);
    DescJusrusTot.DescJusrusTotModo = "T";
    {
        // Confirmed while still in the field: refused, the dialog stays open and the total stands.
        TFDescJusrusTot f(TotaisDaVenda());
        // The dialog is shown so that setFocus actually focuses the amount field; Qt gives no
        // focus to hidden widgets.
        f.show();
        f.FormShow();
        f.cxCurrencyEdit1->setFocus();
        // The letter S in place of a digit makes the amount unreadable.
        f.cxCurrencyEdit1->setText("2S0,00");
        f.cxButton1Click();
        EXPECT_EQ(operador.last(), QString::fromUtf8("Valor inválido!"));
        EXPECT_NE(f.result(), QDialog::Accepted);
        EXPECT_EQ(Totais.VendaValorTotal, Money(260));
        EXPECT_EQ(Totais.VendaDescontoTotal, Money(25));
        // Left, the field shows again the amount it had.
        f.cxCurrencyEdit1Exit();
        // 260,00 is the sale total the field held when the dialog opened.
        EXPECT_EQ(f.cxCurrencyEdit1->text(), "260,00");
    }
    // A slip in the percentage keeps the discount it showed; an emptied amount is zero.
    DescJusrusTot.DescJusrusTotModo = "D";
    TFDescJusrusTot f(TotaisDaVenda());
    f.FormShow();
    // The letter O in place of a zero makes the percentage unreadable. Leaving restores it from
    // the 25 discount, 25/250 = 10%.
    f.cxCurrencyEdit2->setText("1O %");
    f.cxCurrencyEdit2Exit();
    EXPECT_EQ(f.cxCurrencyEdit1->text(), "25,00");
    EXPECT_EQ(f.cxCurrencyEdit2->text(), "10,00 %");
    // An empty amount, unlike a garbled one, is read as zero, so confirming clears the discount.
    f.cxCurrencyEdit1->setText("");
    f.cxCurrencyEdit1Exit();
    f.cxButton1Click();
    EXPECT_EQ(Totais.VendaDescontoTotal, Money());
}

// The renegotiation: its arithmetic and due dates, and the real dialog as the
// operator reaches it from the settlement's payment page.
#include "BaixaServidor.h"
#include "BaixaTela.h"

#include "core/UPesqCentCusto.h"
#include "finance/UBaixaSelectSql.h"
#include "finance/UCentroCusto.h"
#include "finance/URenegociacao.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/SegundaExibicao.h"

#include <QAbstractItemView>
#include <QPointer>

namespace {

// Parses a decimal string with a point into Money, so the case tables can hold amounts such as
// "9.5" or "33.34" as plain text.
Money M(const char* t) { return Money::fromString(QString::fromLatin1(t)); }

TEST(RenegociacaoCalculo, SurchargeFromWhicheverFieldWasLeft)
{
    // One row per field the operator may leave: the balance, the typed figure, and the three
    // results the other fields must then show.
    struct Caso {
        const char* campo;
        const char* saldo;
        const char* digitado;
        const char* percentual, *valor, *total;
    };
    // Covers a negative surcharge when the total is below the balance. It also covers a zero
    // balance, where only the value and the total move and the percentage stays 0.
    const Caso casos[] = {
        {"%", "1000", "10", "10", "100", "1100"},
        {"total", "1000", "1210", "21", "210", "1210"},
        {"R$", "1000", "50", "5", "50", "1050"},
        {"total below the balance", "1000", "900", "-10", "-100", "900"},
        {"% of a third", "95", "10", "10", "9.5", "104.5"},
        {"zero balance has no percentage", "0", "30", "0", "30", "30"},
    };
    for (const Caso& c : casos) {
        const QString campo = QString::fromLatin1(c.campo);
        // The name, not a separate flag, selects the function. "total below the balance" and "zero
        // balance has no percentage" start with neither '%' nor "R$", so they go through
        // RenegociacaoPeloTotal.
        const RenegociacaoAcrescimoValores v = campo.startsWith('%') ? RenegociacaoPeloPercentual(M(c.saldo), M(c.digitado))
                                               : campo.startsWith("R$") ? RenegociacaoPeloValor(M(c.saldo), M(c.digitado))
                                                                        : RenegociacaoPeloTotal(M(c.saldo), M(c.digitado));
        // The case name goes into each failure message, so a failing row is identified within the
        // loop.
        EXPECT_EQ(v.percentual, M(c.percentual)) << c.campo;
        EXPECT_EQ(v.valor, M(c.valor)) << c.campo;
        EXPECT_EQ(v.total, M(c.total)) << c.campo;
    }
}

// Instalment numbers are padded to the width of the count. With 12 instalments they read "01-12";
// with 150 they read "001-150".
TEST(RenegociacaoCalculo, InstalmentNumbersDueDatesAndValues)
{
    EXPECT_EQ(RenegociacaoParcelaNumero(1, 12), "01-12");
    EXPECT_EQ(RenegociacaoParcelaNumero(12, 12), "12-12");
    EXPECT_EQ(RenegociacaoParcelaNumero(1, 150), "001-150");
    EXPECT_EQ(RenegociacaoParcelaNumero(150, 150), "150-150");

    // Day 31 from January of a leap year: February keeps 28, the 30-day months 30.
    const auto p = RenegociacaoParcelasGerar(Money(1200), 12, u'M', QDate(2028, 1, 31), 31);
    // ASSERT rather than EXPECT, so the loop below never indexes past a shorter result.
    ASSERT_EQ(p.size(), 12u);
    // The expected day per month of 2028 when day 31 is asked for. 1200 over 12 instalments gives
    // 100 each.
    const int dias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int i = 0; i < 12; ++i) {
        // i + 1 is the month, so instalment 0 falls in January and instalment 11 in December.
        EXPECT_EQ(p[size_t(i)].vencimento, QDate(2028, i + 1, dias[i])) << i;
        EXPECT_EQ(p[size_t(i)].numero, RenegociacaoParcelaNumero(i + 1, 12));
        EXPECT_EQ(p[size_t(i)].valor, Money(100));
    }
    // December rolls into January; a day 30 also stops at 28 in February.
    EXPECT_EQ(VencimentoMensalProximo(QDate(2026, 12, 15), 15), QDate(2027, 1, 15));
    EXPECT_EQ(VencimentoMensalProximo(QDate(2027, 1, 30), 30), QDate(2027, 2, 28));
    EXPECT_EQ(VencimentoMensalProximo(QDate(2027, 2, 28), 30), QDate(2027, 3, 30));

    // Weekly steps are 7 days: 28 December 2026 plus two weeks is 11 January 2027 for the third
    // instalment.
    const auto semanal = RenegociacaoParcelasGerar(Money(100), 3, u'S', QDate(2026, 12, 28), 28);
    EXPECT_EQ(semanal[2].vencimento, QDate(2027, 1, 11));
    // Fortnightly steps are 15 days here: 28 December plus 15 is 12 January for the second
    // instalment.
    const auto quinzenal = RenegociacaoParcelasGerar(Money(100), 3, u'Q', QDate(2026, 12, 28), 28);
    EXPECT_EQ(quinzenal[1].vencimento, QDate(2027, 1, 12));
    // The instalments always add up to the title.
    std::vector<Money> valores;
    for (const auto& x : semanal) valores.push_back(x.valor);
    // 100 over 3 instalments: 33.33 twice, and the last takes the leftover cent, 33.34, so the sum
    // is exactly 100.
    EXPECT_EQ(valores, (std::vector<Money>{M("33.33"), M("33.33"), M("33.34")}));
}

// The year is chosen by month. A month before today's month rolls to next year, so 10/03 on 20 May
// 2026 gives 10 March 2027. The same month stays in this year even when its day has passed: 10/03
// on 25 March 2026 gives 10 March 2026.
TEST(RenegociacaoCalculo, FirstDueDateFromDayAndMonth)
{
    struct Caso {
        const char* digitado;
        QDate hoje;
        std::optional<QDate> esperado;
    };
    // Covers an impossible date (31/04) and a mask left unfilled ("__/__"). Both give no date at
    // all rather than a corrected one.
    const Caso casos[] = {
        {"10/03", QDate(2026, 5, 20), QDate(2027, 3, 10)},
        {"10/03", QDate(2026, 3, 25), QDate(2026, 3, 10)},
        {"31/01", QDate(2026, 1, 2), QDate(2026, 1, 31)},
        {"31/04", QDate(2026, 1, 2), std::nullopt},
        {"__/__", QDate(2026, 1, 2), std::nullopt},
    };
    // The typed text is converted from Latin-1 so the mask characters reach the function as they
    // stand.
    for (const Caso& c : casos)
        EXPECT_EQ(RenegociacaoPrimeiroVencimento(QString::fromLatin1(c.digitado), c.hoje), c.esperado) << c.digitado;
}

// Instalments before the edited one keep their values. The edited one keeps its new value. The
// later ones share what is left of the total, with the remainder on the last. For example, with a
// total of 400 and the second of four set to 160: 400 − 100 − 160 = 140, so the last two get 70
// each.
TEST(RenegociacaoCalculo, EditedInstalmentReSpreadsTheLaterOnes)
{
    struct Caso {
        const char* nome;
        std::vector<Money> valores;   // the edited one already holds its new value
        int editada;
        Money total;
        std::vector<Money> esperado;
    };
    // "remainder on the last": 100 − 40 = 60 over three gives 20 each. "a third": 100 over three
    // gives 33.33, 33.33 and 33.34. When the last instalment is the edited one, nothing follows
    // it, so the list comes back unchanged even though 460 is not 400.
    const Caso casos[] = {
        {"2 of 4 to 160", {Money(100), Money(160), Money(100), Money(100)}, 1, Money(400),
         {Money(100), Money(160), Money(70), Money(70)}},
        {"remainder on the last", {Money(40), Money(30), Money(30), Money(30)}, 0, Money(100),
         {Money(40), M("20"), M("20"), M("20")}},
        {"cents", {M("10"), M("30"), M("30"), M("30")}, 0, Money(100), {M("10"), M("30"), M("30"), M("30")}},
        {"a third", {M("0"), M("0"), M("0"), M("0")}, 0, Money(100), {M("0"), M("33.33"), M("33.33"), M("33.34")}},
        {"the last has nobody to take the rest", {Money(100), Money(100), Money(100), Money(160)}, 3, Money(400),
         {Money(100), Money(100), Money(100), Money(160)}},
    };
    // Compares whole vectors, so the order and the count of instalments are checked along with the
    // values.
    for (const Caso& c : casos) EXPECT_EQ(RenegociacaoParcelasRedistribuir(c.valores, c.editada, c.total), c.esperado) << c.nome;
}

TEST(RenegociacaoCalculo, NewTitleTakesItsOwnIdentity)
{
    // The batch is a list of statements joined with newlines, so single statements can be searched
    // with contains.
    const QString lote = RenegociacaoTituloCriarSql(55, 3, 2, 7, 11, M("104.5"), QDate(2026, 12, 13)).join('\n');
    // The issue date goes in twice in yyyyMMdd form, the value goes in twice as 104.5, and 55
    // appears near the end of the values list.
    EXPECT_TRUE(lote.contains("Values(3,2,7,'20261213','20261213','A',11,104.5,104.5,'RN',0,'N',0,55,1,@BLOCO,@NUM)")) << lote.toStdString();
    // The new code comes from SCOPE_IDENTITY() of the batch's own insert. It does not come from a
    // MAX(TITREC) read afterwards, which could see another workstation's insert.
    EXPECT_TRUE(lote.contains("SCOPE_IDENTITY()"));
    EXPECT_FALSE(lote.contains("MAX(TITREC)"));
}

// Column order of the fake instalment rows: number, due date, value. estado() builds its rows in
// the same order.
const QStringList kParcelasTitulo{"PARCTITREC", "PARTITRECVENC", "PARTITRECVAL"};
// Column order of the title header read. tituloExistente passes the first six values and appends
// the customer and the balance to fill the last two.
const QStringList kTitulo{"TITREC", "TITRECVALOR", "FORMPAG", "TIPCOBRANCA", "TITRECNUMDOC", "USUARIO", "CLIECODIGO", "TITRECSALDO"};

// The dialog opened from the settlement's payment page of batch 55 (95.00 to receive).
class Reneg : public Baixa {
public:
    // Run by the modal handler while the dialog is shown and active. Each test sets it before
    // calling renegociar().
    std::function<void(TFRenegociacao&)> passos;
    // The operator's messages as they stood once passos ended. They are taken before the harness
    // cancels a dialog still open.
    QStringList mensagensNoDialogo;
    // The title's header as the server holds it (TIT_REC, numbered from 800),
    // for the marks and read-backs of the dialog's writes on it.
    std::unique_ptr<ServidorModelo> servidor;

    // The order matters. The server model and the reset of static state come before any scripted
    // answer. The settlement is created and moved to its payment page before the call log is
    // cleared, so tests count only the dialog's own calls.
    void SetUp() override
    {
        Baixa::SetUp();
        servidor = std::make_unique<ServidorModelo>(db);
        // Numbering starts at 800, matching the SCOPE_IDENTITY() answer below, so the title the
        // dialog creates is 800 in both the model and the fake.
        servidor->tabela("TIT_REC", {"EMPCODIGO", "TITREC", "RECEBTIT"}, "TITREC").proxima = 800;
        servidor->tabela("PARCEL_TITREC", {"EMPCODIGO", "TITREC", "PARCTITREC"});
        servidor->tabela("TIT_REC_CENTCUST", {"EMPCODIGO", "TITREC", "CONTFINANC"});
        baixa_servidor::RenegociacaoTituloModelar(*servidor);
        // Static state from an earlier test (such as RenegociacaoConfirmou) is reset here, so each
        // run starts from the defaults.
        RenegociacaoReiniciar();
        PesqCentCustoReiniciar();
        Sessao.TerminalNumero = 2;
        Sessao.UsuarioNome = "MARIA";
        // Payment forms 4 and 6 and collection types 2 and 5. CARNE (6) and SIMPLES (5) are the
        // ones escolher picks and the ones the expected updates carry.
        db.on("From FORMA_PAGTO Order by FORMPAGTIPO").rows({"FORMPAG", "FORMPAGTIPO"}, {{4, "BOLETO"}, {6, "CARNE"}});
        db.on("From TIPO_COB Order by nom_tip").rows({"cod_tip", "nom_tip"}, {{2, "CARTEIRA"}, {5, "SIMPLES"}});
        // By default the user's access row holds "N". SurchargeBelowTheBalanceNeedsTheRight
        // overrides it with each value in turn.
        db.on("From ACESSO Where USUCOD=7 and MODULO=172").rows({"ALTERAR"}, {{"N"}});
        // QGRAU 2 goes with the cost-centre entry showing two levels, which
        // CostCentreEntryStoresTheSplitAndDeletesARow checks by finding level 3 hidden.
        db.on("SELECT QGRAU,FORMPAG FROM PARAMPROG").row({"QGRAU", "FORMPAG"}, {2, 4});
        // No header row by default, so the opening finds no title for the batch and creates one.
        db.on("Left Join USUARIO U On U.USUCOD=T.USUCOD").rows(kTitulo);
        db.on("SCOPE_IDENTITY()").row({"TITREC"}, {800});
        db.on("Select CLIECODIGO,CLIENOME from CLIENTE").rows({"CLIECODIGO", "CLIENOME"}, {{11, "JOSE SILVA"}});
        // Title 800 as the server holds it: its value and instalments are those
        // of the last generation the server committed, else the fixture's.
        baseParcelas.clear();
        // 95 is the batch's amount to receive, so a fresh title's value and the available amount
        // agree.
        baseValor = Money(95);
        baseDesde = 0;
        // The instalment read answers from estado(), so a grid reload after a generation shows
        // what the fake server committed rather than what was sent.
        db.on("From PARCEL_TITREC Where EMPCODIGO=3 and TITREC=800").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = kParcelasTitulo;
            a.rows = estado().parcelas;
            return a;
        });
        // The title's value, the sum of its instalments and their count come from the same state.
        // A read after a failed generation therefore sees old or new instalments consistently.
        db.on("SOMA,(Select COUNT(*)").reply([this](const FakeCall& c) {
            EXPECT_TRUE(c.sql.endsWith("From TIT_REC T Where T.EMPCODIGO=3 and T.TITREC=800")) << c.sql.toStdString();
            const Estado e = estado();
            Money soma;
            // Index 2 is PARTITRECVAL in kParcelasTitulo order.
            for (const QVariantList& l : e.parcelas) soma += Money::fromVariant(l.value(2));
            FakeAnswer a;
            a.columns = {"TITRECVALOR", "SOMA", "N"};
            a.rows = {{QVariant::fromValue(e.valor), QVariant::fromValue(soma), int(e.parcelas.size())}};
            return a;
        });
        // No split rows by default, so the cost-centre grid starts empty.
        db.on("From TIT_REC_CENTCUST").rows({"CONTFINANC", "DESCCONTA", "VALOR", "PERCE"});
        criarBaixa();
        tecla(Qt::Key_F10);
        ASSERT_EQ(pagina(), f->TabPagamento);
        // Everything the settlement did before F6 is dropped from the log, so callsWith counts
        // only the renegotiation.
        db.clearCalls();
        // Showing and activating the dialog waits up to 200 × 10 ms for focus, because key clicks
        // go to the focused widget. Whatever passos leaves open is cancelled, so every run ends,
        // and the dialog's result is returned as the modal's.
        operador.onModal("TFRenegociacao", [this](QDialog& d) {
            auto& r = static_cast<TFRenegociacao&>(d);
            d.show();
            d.activateWindow();
            for (int i = 0; i < 200 && !d.isActiveWindow(); ++i) QTest::qWait(10);
            EXPECT_TRUE(d.isActiveWindow());
            passos(r);
            mensagensNoDialogo = operador.texts();
            if (d.isVisible()) QTest::mouseClick(r.BBCancelar, Qt::LeftButton);
            return d.result();
        });
    }
    // F6 on the payment page opens the renegotiation dialog modally, which runs the handler set in
    // SetUp.
    void renegociar() { tecla(Qt::Key_F6); }
    // Title 800 of the batch already on the server (TITREC, TITRECVALOR, FORMPAG, TIPCOBRANCA, TITRECNUMDOC, USUARIO).
    // Customer 11's, its balance its value.
    void tituloExistente(const QVariantList& t)
    {
        // The six given values are followed by customer 11 and a balance equal to the value
        // (t[1]), in kTitulo order.
        db.on("Left Join USUARIO U On U.USUCOD=T.USUCOD").row(kTitulo, t + QVariantList{11, t.value(1)});
        // The same title goes into the server model, so the dialog's marks and read-backs on
        // TIT_REC find it.
        servidor->tabela("TIT_REC", {"EMPCODIGO", "TITREC", "RECEBTIT"}, "TITREC",
                         {{{"EMPCODIGO", 3}, {"TITREC", t.value(0)}, {"RECEBTIT", 55}, {"TITRECVALOR", t.value(1)}, {"FORMPAG", t.value(2)},
                           {"TIPCOBRANCA", t.value(3)}, {"TITRECNUMDOC", t.value(4)}, {"CLIECODIGO", 11}, {"TITRECSALDO", t.value(1)}}});
    }
    // Tab makes the field lose focus, which runs whatever the dialog does on leaving it.
    static void sair(QWidget* campo) { QTest::keyClick(campo, Qt::Key_Tab); }
    // Selecting all first makes the typed text replace the field's contents instead of being
    // appended to them.
    static void digitar(QLineEdit* campo, const QString& texto)
    {
        campo->setFocus(Qt::OtherFocusReason);
        campo->selectAll();
        QTest::keyClicks(campo, texto);
        sair(campo);
    }
    // Selection is by visible text, so it does not depend on the order of the lookup rows.
    static void escolher(TFRenegociacao& r)
    {
        r.cbFormaPagto->setCurrentIndex(r.cbFormaPagto->findText("CARNE"));
        r.cbTipoCobranca->setCurrentIndex(r.cbTipoCobranca->findText("SIMPLES"));
    }
    // One instalment generated, then account 001.00002 typed level by level
    // (each level checked when left), the cursor on the split's value.
    static void gerarEDigitarCentro(TFRenegociacao& r)
    {
        escolher(r);
        // The day and month of the first due date. The count is not typed here.
        r.edDiaPagamento->setText("10/01");
        QTest::mouseClick(r.BBGerarParcela, Qt::LeftButton);
        // Each level is typed with focus on it. Moving focus on and firing that level's timer
        // makes the level's check run without waiting for the real timer.
        r.CentroCusto->nivel(1)->setFocus();
        QTest::keyClicks(r.CentroCusto->nivel(1), "1");
        r.CentroCusto->nivel(2)->setFocus(Qt::TabFocusReason);
        TimerDisparar(r.CentroCusto->temporizador(1));
        QTest::keyClicks(r.CentroCusto->nivel(2), "2");
        r.CentroCusto->Valor->setFocus(Qt::TabFocusReason);
        // The cursor ends on the split's value, which by then proposes what the split still lacks.
        TimerDisparar(r.CentroCusto->temporizador(2));
    }
    // The server's instalments from here on (as an edit or another station
    // left them); the title's value is their sum.
    void parcelasServidor(std::vector<const char*> valores)
    {
        // Resets the base state and records how many calls exist now. estado() then ignores
        // generations committed before this point.
        baseParcelas.clear();
        baseValor = Money();
        for (size_t i = 0; i < valores.size(); ++i) {
            // Instalment i + 1 of n falls due on the 10th of successive months of 2027, and the
            // title's value becomes the sum.
            baseParcelas.push_back({RenegociacaoParcelaNumero(int(i) + 1, int(valores.size())), QDate(2027, int(i) + 1, 10),
                                    QVariant::fromValue(M(valores[i]))});
            baseValor += M(valores[i]);
        }
        baseDesde = db.calls().size();
    }
    struct Estado {
        Money valor;
        std::vector<QVariantList> parcelas;
    };
    // The last generation the server committed since the fixture's rows were set.
    Estado estado()
    {
        static const QRegularExpression kParcela(R"(@PAR='([^']+)',@VAL=([0-9.]+),@DAV='(\d{8})')");
        static const QRegularExpression kValor(R"(TITRECVALOR=([0-9.]+),)");
        const std::vector<FakeCall> todas = db.calls();
        // Post-decrement makes i run from size − 1 down to the mark. The min keeps the bound valid
        // after clearCalls has shrunk the log below the mark.
        for (size_t i = todas.size(); i-- > std::min(baseDesde, todas.size());) {
            const FakeCall& c = todas[i];
            // Batches that were refused or lost before their commit are skipped, so the state is
            // what the server holds.
            if (!c.contains("EXEC SP_TITULO_REC_PARCEL_INCLUIR") || db.committed(c.sql) == 0) continue;
            Estado e;
            e.valor = Money::fromString(kValor.match(c.sql).captured(1));
            for (auto it = kParcela.globalMatch(c.sql); it.hasNext();) {
                const auto m = it.next();
                e.parcelas.push_back({m.captured(1), QDate::fromString(m.captured(3), "yyyyMMdd"),
                                      QVariant::fromValue(Money::fromString(m.captured(2)))});
            }
            return e;
        }
        return {baseValor, baseParcelas};
    }
    std::vector<QVariantList> baseParcelas;
    Money baseValor;
    size_t baseDesde = 0;
    // The generation batch's instalments as sent: "number value date".
    static QStringList parcelasEnviadas(const FakeCall& c)
    {
        static const QRegularExpression kParcela(R"(@PAR='([^']+)',@VAL=([0-9.]+),@DAV='(\d{8})')");
        QStringList r;
        for (auto it = kParcela.globalMatch(c.sql); it.hasNext();) {
            const auto m = it.next();
            r << m.captured(1) + ' ' + m.captured(2) + ' ' + m.captured(3);
        }
        return r;
    }
};

TEST_F(Reneg, OpeningCreatesTheTitleAndConfirmingRecordsTheRenegotiatedPayment)
{
    passos = [this](TFRenegociacao& r) {
        // Exactly one insert at the opening. A read of MAX(TITREC) is allowed only when it carries
        // the marker.
        EXPECT_EQ(db.callsWith("SCOPE_IDENTITY()").size(), 1u);
        for (const FakeCall& c : db.callsWith("MAX(TITREC)"))
            EXPECT_TRUE(c.contains("/*marca*/")) << "the code is the insert's own, never the highest read after it";
        EXPECT_EQ(r.LBTitulo->text(), "800");
        EXPECT_EQ(r.edDocumento->text(), "800");
        EXPECT_EQ(r.LBUsuario->text(), "MARIA");
        EXPECT_EQ(r.edDisponivel->valor(), Money(95));
        EXPECT_EQ(r.edTotal->valor(), Money(95));
        EXPECT_EQ(r.cbCliente->currentText(), "JOSE SILVA");
        // On opening, focus starts on the payment form.
        EXPECT_EQ(QApplication::focusWidget(), r.cbFormaPagto);
        EXPECT_EQ(r.cbTipoParcelamento->currentText(), "Mensal");

        escolher(r);
        // 10% of the available 95 is 9.5, giving a total of 104.5.
        digitar(r.edPercentual, "10");
        EXPECT_EQ(r.edAcrescimo->valor(), M("9.5"));
        EXPECT_EQ(r.edTotal->valor(), M("104.5"));
        // The apostrophe in the document checks that it reaches the server as a bound value, as
        // asserted further on.
        digitar(r.edDocumento, "D'Avila 9");
        const QDate hoje = QDate::currentDate();
        // Today's day and month, so the first due date is today.
        r.edDiaPagamento->setText(hoje.toString("dd/MM"));
        r.edParcelas->setText("3");
        // What the generation will commit: 104.5 over 3 is 34.83 twice and 34.84 last. Set before
        // the click so the grid reload reads it.
        parcelasServidor({"34.83", "34.83", "34.84"});
        QTest::mouseClick(r.BBGerarParcela, Qt::LeftButton);

        // The old instalments out, the new ones in, the header and the split: one transaction.
        const auto chamadas = db.callsTo("SP_TITULO_REC_PARCEL_INCLUIR");
        ASSERT_EQ(chamadas.size(), 1u);
        const QStringList lote = chamadas[0].sql.split('\n');
        // Inside the title as the dialog made it: another workstation's change refuses the whole batch.
        const qsizetype inicio = lote.indexOf("SET XACT_ABORT ON");
        // The guard statements come before the transaction starts, so the check on the title's
        // customer runs first.
        ASSERT_GT(inicio, 0);
        EXPECT_TRUE(lote.mid(0, inicio).join('\n').contains("WHERE EMPCODIGO=3 AND TITREC=800 AND CLIECODIGO<>11)"))
            << lote.join('\n').toStdString();
        EXPECT_EQ(lote.mid(inicio, 4), (QStringList{"SET XACT_ABORT ON", "BEGIN TRAN",
                                                     "Delete From PARCEL_TITREC Where EMPCODIGO = 3 and TITREC = 800",
                                                     "DECLARE @COB INT,@TER INT"}));
        // One SELECT per instalment: 5 is the chosen collection type and 2 the terminal number set
        // in SetUp.
        EXPECT_EQ(lote.count("SELECT @COB=5,@TER=2"), 3);
        EXPECT_TRUE(lote.contains("EXEC SP_TITULO_REC_PARCEL_INCLUIR @EMP=3,@USU=7,@TIT=800,@PAR='01-03',@VAL=34.83,@DAV='"
                                  + hoje.toString("yyyyMMdd") + "',@PED=0,@VEN=1,@COB=@COB OUTPUT,@TER=@TER OUTPUT"));
        // The second due date is derived the same way as in the calculation test, from today with
        // today's day kept.
        const QString segundo = VencimentoMensalProximo(hoje, hoje.day()).toString("yyyyMMdd");
        EXPECT_EQ(parcelasEnviadas(chamadas[0]).mid(1, 1), QStringList{"02-03 34.83 " + segundo});
        EXPECT_EQ(parcelasEnviadas(chamadas[0]).size(), 3);
        EXPECT_TRUE(parcelasEnviadas(chamadas[0]).value(2).startsWith("03-03 34.84 "));
        // The header update inside the batch carries the new value and balance (104.5) and leaves
        // the document as a placeholder.
        EXPECT_TRUE(chamadas[0].sql.contains("Update TIT_REC Set CLIECODIGO=11,FORMPAG=6,TITRECNUMDOC=?,"
                                             "TITRECVALOR=104.5,TITRECSALDO=104.5,TIPCOBRANCA=5 Where"));
        EXPECT_EQ(chamadas[0].binds.value(0).toString(), "D'Avila 9") << "the typed number is bound, not composed";
        const qsizetype fim = lote.indexOf("COMMIT TRAN");
        // The cost-centre procedure for batch 55, title 800 and value 104.5 runs just before the
        // commit, inside the same transaction.
        EXPECT_EQ(lote.mid(fim - 1, 2), (QStringList{"EXEC AC_TIT_REC_CENTRO_CUSTO_RENEG 55,800,3,104.5", "COMMIT TRAN"}));
        EXPECT_EQ(r.GradeParcelas->modelo()->rowCount(), 3);

        // Confirming with instalments that add up closes the dialog.
        QTest::mouseClick(r.BBConfirmar, Qt::LeftButton);
        EXPECT_FALSE(r.isVisible());
    };
    // The settlement's totals are its rows: the renegotiation row as the server then holds it.
    db.on("from RECEB_TIT_PAGAMENTO\nLeft Join")
        .rows({"PARCEL", "VALPAR", "FORMPAGTIPO", "TITINT", "pix_status", "pix_txid", "FROPAG", "NRODOC"},
              {{1, "95", "RENEGOCIACAO", "R", QVariant(), QVariant(), 11, 800}});
    renegociar();
    EXPECT_TRUE(mensagensNoDialogo.isEmpty()) << mensagensNoDialogo.join('|').toStdString();
    EXPECT_TRUE(Renegociacao.RenegociacaoConfirmou);
    // Confirm's own header update sets the customer, form, document and collection type, without
    // the value columns.
    EXPECT_EQ(db.callsWith("Update TIT_REC Set CLIECODIGO=11,FORMPAG=6,TITRECNUMDOC=?,TIPCOBRANCA=5 Where").size(), 1u);
    // The title 800 created at the opening is kept once confirmed.
    EXPECT_TRUE(db.callsWith("Delete From TIT_REC").empty()) << "a confirmed title stays";
    // The settlement records what was renegotiated, less the surcharge, against title 800.
    EXPECT_EQ(db.callsWith(" VALUES(@COD,@EMP,1,@FROPAG,@VAL,800,null,null,null)").size(), 1u);
    // The payment row records 95 = 104.5 − 9.5, the amount renegotiated without the surcharge.
    EXPECT_EQ(db.callsWith("SELECT @COD=55,@EMP=3,@VAL=95").size(), 1u);
    EXPECT_EQ(BaixaSelect.BaixaRenegociacaoTitulo, "800");
    EXPECT_EQ(BaixaSelect.BaixaRenegociacaoAcrescimo, M("9.5"));
    EXPECT_EQ(BaixaSelect.BaixaRenegociado, Money(95));
}

TEST_F(Reneg, CancellingAReopenedTitleDeletesItAndTheSettlementDropsItsPayment)
{
    // A settlement that already has title 800 and a surcharge of 9.5, so the dialog reopens the
    // title instead of creating one.
    BaixaSelect.BaixaRenegociacaoTitulo = "800";
    BaixaSelect.BaixaRenegociacaoAcrescimo = M("9.5");
    tituloExistente({800, "104.5", 6, 5, "NF 1", "MARIA"});
    // Two instalments of 52.25 add up to the title's 104.5. The first one's due date, 10 January,
    // is the "10/01" the dialog shows.
    parcelasServidor({"52.25", "52.25"});
    passos = [this](TFRenegociacao& r) {
        EXPECT_TRUE(db.callsWith("SCOPE_IDENTITY()").empty()) << "the batch's title is found, not made again";
        EXPECT_EQ(r.cbFormaPagto->currentText(), "CARNE");
        EXPECT_EQ(r.cbTipoCobranca->currentText(), "SIMPLES");
        EXPECT_EQ(r.edDocumento->text(), "NF 1");
        // The count and the first due day are loaded from the server's instalments, and the
        // surcharge from the settlement.
        EXPECT_EQ(r.edParcelas->text(), "2");
        EXPECT_EQ(r.edDiaPagamento->text(), "10/01");
        EXPECT_EQ(r.edAcrescimo->valor(), M("9.5"));
        EXPECT_EQ(r.edTotal->valor(), M("104.5"));
        EXPECT_EQ(r.edDisponivel->valor(), Money(95));
        QTest::mouseClick(r.BBCancelar, Qt::LeftButton);
    };
    renegociar();
    EXPECT_FALSE(Renegociacao.RenegociacaoConfirmou);
    // Cancelling a reopened title deletes it and removes the settlement's payment row for it.
    EXPECT_EQ(db.callsWith("Delete From TIT_REC Where EMPCODIGO=3 and TITREC=800").size(), 1u);
    EXPECT_EQ(db.callsWith("DELETE FROM RECEB_TIT_PAGAMENTO WHERE RECEBTIT=@COD AND EMPCODIGO=@EMP AND FROPAG=@FROPAG").size(), 1u);
    // The settlement is left with no renegotiation title and nothing renegotiated.
    EXPECT_EQ(BaixaSelect.BaixaRenegociacaoTitulo, "0");
    EXPECT_TRUE(BaixaSelect.BaixaRenegociado.isZero());
}

// Closing deletes the title; that delete is refused, loses its answer, or its
// read-back fails once or twice. The operator's next move in the dialog left
// open: "Confirmar", "Gerar Parcela" or an instalment's value. A title that
// may be gone is read back first: gone, nothing is written to it and the
// dialog closes; still there, the move goes on; while the server cannot tell,
// nothing is sent.
TEST_F(Reneg, ATitleDeletedOnCloseWhoseOutcomeIsUnknownTakesNoWriteBeforeItIsReadBack)
{
    // The delete's read-back: the title's instalments, split and header all gone.
    const QString leitura = "/*conferencia*/ EMPCODIGO FROM PARCEL_TITREC";
    // The delete whose answer each loss case tampers with.
    const QString exclusao = "Delete From TIT_REC Where EMPCODIGO=3 and TITREC=800";
    // One move the operator may make after the failed close, with the text that marks its write in
    // SQL or in a procedure name.
    struct Passo {
        const char* nome;
        std::function<void(Reneg&, TFRenegociacao&)> fazer;
        const char* escrita;   // what the move writes to the title
    };
    const std::vector<Passo> passosSeguintes = {
        {"Confirmar", [](Reneg&, TFRenegociacao& r) { QTest::mouseClick(r.BBConfirmar, Qt::LeftButton); },
         "Update TIT_REC Set CLIECODIGO"},
        {"Gerar Parcela",
         [](Reneg&, TFRenegociacao& r) {
             escolher(r);
             r.edDiaPagamento->setText("10/01");
             r.edParcelas->setText("2");
             QTest::mouseClick(r.BBGerarParcela, Qt::LeftButton);
         },
         "SP_TITULO_REC_PARCEL_INCLUIR"},
        {"instalment edit",
         [](Reneg&, TFRenegociacao& r) {
             // Opens the first instalment's value with F2, types 50 and commits with Return, then
             // waits up to 2 s for the editor to close.
             QAbstractItemView* v = r.GradeParcelas->tabela();
             v->setFocus(Qt::TabFocusReason);
             v->setCurrentIndex(v->model()->index(0, 2));
             QTest::keyClick(v, Qt::Key_F2);
             auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
             ASSERT_NE(editor, nullptr);
             editor->selectAll();
             QTest::keyClicks(editor, "50");
             const QPointer<QLineEdit> aberto(editor);
             QTest::keyClick(editor, Qt::Key_Return);
             for (int n = 0; n < 200 && aberto && aberto->isVisible(); ++n) QTest::qWait(10);
         },
         "Update PARCEL_TITREC Set PARTITRECVAL"},
    };
    // Every move is tried against every loss case that leaves the same dialog open.
    for (const Passo& p : passosSeguintes)
        for (const PerdaCaso& c : PerdaTabela()) {
            if (c.seguinte != PerdaSeguinte::MesmoDialogo) continue;   // the dialog that failed to close stays open
            SCOPED_TRACE(std::string(p.nome) + ": " + PerdaCasoNome(c));
            // A fresh form and SetUp for each pair, so fakes, the call log and pending records
            // from the previous pair do not carry over.
            Db::PendentesLimpar();
            f.reset();
            SetUp();
            BaixaSelect.BaixaRenegociacaoTitulo = "800";
            tituloExistente({800, "104.5", 6, 5, "NF 1", "MARIA"});
            parcelasServidor({"52.25", "52.25"});
            // The loss case arms the delete rule and tells it which text its read-back query
            // carries.
            c.armar(db, db.on(exclusao), leitura);
            bool aberto = false, fechouNoPasso = false;
            int escritasNoPasso = -1;
            passos = [&](TFRenegociacao& r) {
                // The first cancel tries the delete. If the dialog closed, there is no move to
                // make.
                QTest::mouseClick(r.BBCancelar, Qt::LeftButton);
                aberto = r.isVisible();
                if (!aberto) return;
                const size_t antes = db.calls().size();
                operador.clear();
                p.fazer(*this, r);
                fechouNoPasso = !r.isVisible();
                escritasNoPasso = 0;
                // Only calls made during the move are counted, matched on their SQL or on their
                // procedure name.
                const std::vector<FakeCall> todas = db.calls();
                for (size_t i = antes; i < todas.size(); ++i)
                    if (todas[i].contains(QString::fromUtf8(p.escrita)) || todas[i].procedure.contains(QString::fromUtf8(p.escrita)))
                        ++escritasNoPasso;
                // When the read-back fails once more, the operator is told the deletion's outcome
                // is still unknown.
                if (c.conferenciaFalhaDeNovo)
                    EXPECT_EQ(operador.texts().value(0),
                              Db::MensagemAindaDesconhecido(QString::fromUtf8("a exclusão do título de renegociação 800")));
            };
            renegociar();
            // A delete read back as recorded closes the dialog at the first cancel.
            EXPECT_EQ(aberto, c.desfecho != PerdaDesfecho::Gravada) << "read back as deleted, the dialog closes";
            if (!aberto) continue;
            // "Gone" means the outcome was uncertain, the delete had committed, and the read-back
            // during the move succeeded. In that case, and whenever the read-back fails again, the
            // move must write nothing. Otherwise it writes.
            const bool sumiu = c.desfecho == PerdaDesfecho::Incerta && c.commitou && !c.conferenciaFalhaDeNovo;
            const bool nadaEnviado = sumiu || c.conferenciaFalhaDeNovo;
            EXPECT_EQ(escritasNoPasso == 0, nadaEnviado) << escritasNoPasso;
            if (sumiu) {
                // Gone: the dialog closed, never confirmed; the settlement drops its payment row.
                EXPECT_TRUE(fechouNoPasso);
                EXPECT_FALSE(Renegociacao.RenegociacaoConfirmou);
                EXPECT_EQ(BaixaSelect.BaixaRenegociacaoTitulo, "0");
                EXPECT_TRUE(db.callsWith("INSERT INTO RECEB_TIT_PAGAMENTO").empty());
            }
        }
}

// Restored after being minimised or shown again after a hide: no second
// title, the choices and the document typed stay; the next opening from the
// settlement starts again from the caller's values.
TEST_F(Reneg, ASecondShowKeepsWhatWasTypedAndMakesNoSecondTitle)
{
    passos = [this](TFRenegociacao& r) {
        ASSERT_EQ(db.callsWith("SCOPE_IDENTITY()").size(), 1u);
        escolher(r);
        digitar(r.edDocumento, "D'Avila 9");
        // After each second-show case, the typed document, the payment form and the title label
        // are checked as they were.
        for (const SegundaExibicao& c : SegundasExibicoes()) {
            SegundaExibicaoSemComandos(r, db, c);
            EXPECT_EQ(r.edDocumento->text(), "D'Avila 9");
            EXPECT_EQ(r.cbFormaPagto->currentText(), "CARNE");
            EXPECT_EQ(r.LBTitulo->text(), "800");
        }
        QTest::mouseClick(r.BBCancelar, Qt::LeftButton);
    };
    renegociar();
    EXPECT_TRUE(mensagensNoDialogo.isEmpty()) << mensagensNoDialogo.join('|').toStdString();

    db.clearCalls();
    // The next opening from the settlement makes its own title, shows the document as its code,
    // and has no payment form chosen.
    passos = [this](TFRenegociacao& r) {
        EXPECT_EQ(db.callsWith("SCOPE_IDENTITY()").size(), 1u) << "the new opening makes its title";
        EXPECT_EQ(r.edDocumento->text(), "800");
        EXPECT_EQ(r.cbFormaPagto->currentIndex(), -1);
    };
    renegociar();
}

TEST_F(Reneg, GenerationRefusesMissingOrImpossibleFieldsWithoutLosingInstalments)
{
    struct Caso {
        const char* nome;
        std::function<void(TFRenegociacao&)> preparar;
        QString mensagem;
        const char* foco;
    };
    const std::vector<Caso> casos = {
        {"no form of payment", [](TFRenegociacao& r) { r.cbFormaPagto->setCurrentIndex(-1); },
         "A Forma de Pagamento deve ser informada!", "cbFormaPagto"},
        {"no collection type", [](TFRenegociacao& r) { r.cbTipoCobranca->setCurrentIndex(-1); },
         QString::fromUtf8("O Tipo de Cobraça deve ser informado!"), "cbTipoCobranca"},
        {"no payment day", [](TFRenegociacao& r) { r.edDiaPagamento->clear(); }, "O Dia do Pagamento deve ser informado!",
         "edDiaPagamento"},
        {"no count", [](TFRenegociacao& r) { r.edParcelas->clear(); }, "A quantidade de Parcelas deve ser informada!", "edParcelas"},
        {"no total", [](TFRenegociacao& r) { r.edTotal->clear(); }, "O Valor Total deve ser informado!", "edTotal"},
        {"31 of April", [](TFRenegociacao& r) { r.edDiaPagamento->setText("31/04"); },
         QString::fromUtf8("O Dia do Pagamento informado não é uma data válida!"), "edDiaPagamento"},
    };
    // Before each case, every field is refilled with valid values and then exactly one is broken.
    // The message, the focus and the absence of any instalment delete are therefore due to that
    // field alone.
    passos = [&](TFRenegociacao& r) {
        for (const Caso& c : casos) {
            escolher(r);
            r.edDiaPagamento->setText("10/01");
            r.edParcelas->setText("2");
            r.edTotal->definirValor(Money(95));
            c.preparar(r);
            operador.clear();
            db.clearCalls();
            QTest::mouseClick(r.BBGerarParcela, Qt::LeftButton);
            EXPECT_EQ(operador.last(), c.mensagem) << c.nome;
            // Focus is compared by objectName, so a failure names the field that got it.
            EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), c.foco) << c.nome;
            // A refused generation sends no delete, so existing instalments are not lost.
            EXPECT_TRUE(db.callsWith("Delete From PARCEL_TITREC").empty()) << c.nome;
        }
        // Confirming with no instalment keeps the dialog open.
        operador.clear();
        escolher(r);
        QTest::mouseClick(r.BBConfirmar, Qt::LeftButton);
        EXPECT_EQ(operador.last(), "As Parcelas deve ser informada!");
        EXPECT_TRUE(r.isVisible());
    };
    renegociar();
    EXPECT_FALSE(Renegociacao.RenegociacaoConfirmou);
    // The title made at the opening is deleted when the dialog is cancelled without confirming.
    EXPECT_EQ(db.callsWith("Delete From TIT_REC Where EMPCODIGO=3 and TITREC=800").size(), 1u) << "the unconfirmed title goes";
}

TEST_F(Reneg, SurchargeBelowTheBalanceNeedsTheRight)
{
    // The access row is answered with "N" and then "S" in separate openings.
    for (const char* direito : {"N", "S"}) {
        db.on("From ACESSO Where USUCOD=7 and MODULO=172").rows({"ALTERAR"}, {{direito}});
        operador.clear();
        passos = [direito](TFRenegociacao& r) {
            // 90 is 5 below the available 95.
            digitar(r.edTotal, "90");
            if (QString::fromLatin1(direito) == "S") {
                // With the right, the surcharge becomes −5 and the percentage −5.26 % (5 / 95 =
                // 5.263%).
                EXPECT_EQ(r.edAcrescimo->valor(), Money(-5));
                EXPECT_EQ(r.edPercentual->text(), "-5,26 %");
            } else {
                // Without it, the surcharge stays zero and the warning below is shown.
                EXPECT_TRUE(r.edAcrescimo->valor().isZero());
            }
        };
        renegociar();
        const bool avisou = mensagensNoDialogo.contains(QString::fromUtf8("O Valor não pode ser menor que o saldo devedor!"));
        EXPECT_EQ(avisou, QString::fromLatin1(direito) == "N") << direito;
    }
}

TEST_F(Reneg, EditingAnInstalmentReSpreadsTheLaterOnesInTheDatabase)
{
    passos = [this](TFRenegociacao& r) {
        escolher(r);
        // A total of 400 over 4 instalments gives 100 each.
        digitar(r.edTotal, "400");
        r.edDiaPagamento->setText("10/01");
        r.edParcelas->setText("4");
        parcelasServidor({"100", "100", "100", "100"});
        QTest::mouseClick(r.BBGerarParcela, Qt::LeftButton);
        ASSERT_EQ(r.GradeParcelas->modelo()->rowCount(), 4);

        // F2 on the value column opens an editor. The new text is typed over the selection and
        // Return commits it.
        auto editar = [&](int linha, const char* valor) {
            QAbstractItemView* v = r.GradeParcelas->tabela();
            const QModelIndex i = v->model()->index(linha, 2);
            v->setFocus(Qt::TabFocusReason);
            v->setCurrentIndex(i);
            QTest::keyClick(v, Qt::Key_F2);
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            ASSERT_NE(editor, nullptr);
            editor->selectAll();
            QTest::keyClicks(editor, QString::fromLatin1(valor));
            const QPointer<QLineEdit> aberto(editor);
            QTest::keyClick(editor, Qt::Key_Return);
            // The view closes its editor on its next turn of the event loop.
            for (int n = 0; n < 200 && aberto && aberto->isVisible(); ++n) QTest::qWait(10);
            ASSERT_FALSE(aberto && aberto->isVisible());
        };
        // The server model is rebuilt from the calls: they are kept, the new ones taken after a mark.
        qsizetype marca = db.statements().size();
        operador.clear();
        // Set before the edit to what the spread will commit: 400 − 100 − 160 = 140, so 70 and 70.
        parcelasServidor({"100", "160", "70", "70"});
        editar(1, "160");
        const QStringList s = db.statements().mid(marca);
        const QString lote = s.join(QLatin1Char(10));
        // Each later instalment gets its own update keyed by number. The earlier one gets none.
        EXPECT_TRUE(lote.contains("Update PARCEL_TITREC Set PARTITRECVAL=160 Where EMPCODIGO=3 and TITREC=800 and PARCTITREC='02-04'"));
        EXPECT_TRUE(lote.contains("Update PARCEL_TITREC Set PARTITRECVAL=70 Where EMPCODIGO=3 and TITREC=800 and PARCTITREC='03-04'"));
        EXPECT_TRUE(lote.contains("Update PARCEL_TITREC Set PARTITRECVAL=70 Where EMPCODIGO=3 and TITREC=800 and PARCTITREC='04-04'"));
        EXPECT_FALSE(lote.contains("PARCTITREC='01-04'")) << "the earlier instalment stays";
        // The title's balance is written along with the spread.
        EXPECT_TRUE(lote.contains("Update TIT_REC Set TITRECSALDO ="));
        EXPECT_TRUE(operador.texts().isEmpty()) << operador.last().toStdString();

        // More decimals than the grid shows: stored and spread as shown, in cents.
        marca = db.statements().size();
        parcelasServidor({"100", "160.01", "70", "69.99"});
        // A comma is the decimal separator here. 160,005 is stored as 160.01, and the rest 139.99
        // is split as 70 and 69.99.
        editar(1, "160,005");
        const QString lote2 = db.statements().mid(marca).join(QLatin1Char(10));
        EXPECT_TRUE(lote2.contains("Update PARCEL_TITREC Set PARTITRECVAL=160.01 Where EMPCODIGO=3 and TITREC=800 and PARCTITREC='02-04'"))
            << lote2.toStdString();
        EXPECT_FALSE(lote2.contains("160.005"));
        EXPECT_EQ(Money::fromVariant(r.GradeParcelas->modelo()->valor(1, 2)), Money::fromString(u"160.01"));

        // The spread's answer lost: committed, dropped before its commit, or its
        // outcome check failing. One batch, under the title's existence, told by its token.
        const QString oQue = QString::fromUtf8("a divisão das parcelas");
        // The key under which a pending outcome is kept for title 800 of company 3.
        const QString registro = RenegociacaoTituloRegistro(3, 800);
        // A new value each time, so that each edit writes; the lost commit last
        // (a later edit goes on from what the server holds).
        const struct {
            PerdaToken c;
            const char* valor;
            const char* resto;
        } perdas[] = {{kPerdasToken[2], "130", "85"}, {kPerdasToken[3], "120", "90"}, {kPerdasToken[1], "140", "80"}, {kPerdasToken[0], "150", "75"}};
        for (const auto& [c, valor, resto] : perdas) {
            SCOPED_TRACE(c.nome);
            Db::PendentesLimpar();
            operador.clear();
            parcelasServidor({"100", valor, resto, resto});
            const QString kSpread = QStringLiteral("Set PARTITRECVAL=%1 Where EMPCODIGO=3 and TITREC=800 and PARCTITREC='02-04'").arg(valor);
            // A committed case loses the answer after the commit. The others drop the call with
            // "HYT00" before it.
            if (c.commitou) db.on(kSpread).lost().once();
            else db.on(kSpread).dropped("HYT00").once();
            // When the case's outcome check fails, the token check query is dropped once too.
            if (c.checagemFalha) db.on(kChecagemToken).dropped().once();
            const size_t antes = db.callsWith(kSpread).size();
            editar(1, valor);
            const auto escritas = db.callsWith(kSpread);
            // Exactly one more spread batch per edit: a lost answer is not sent again.
            ASSERT_EQ(escritas.size(), antes + 1);
            // The existence guard and the balance update travel in the same batch as the spread.
            EXPECT_TRUE(escritas.back().contains("IF NOT EXISTS(SELECT 1 FROM TIT_REC WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=3 AND TITREC=800) THROW"));
            EXPECT_TRUE(escritas.back().contains("Update TIT_REC Set TITRECSALDO =")) << "the title's balance in the same batch";
            const QString dito = operador.texts().join('\n');
            EXPECT_TRUE(dito.contains(c.mensagem(oQue))) << dito.toStdString();
            // A pending record is left for the title exactly when the outcome check failed.
            EXPECT_EQ(Db::HaPendente(registro), c.checagemFalha);
        }
        Db::PendentesLimpar();

        // The last instalment has nobody to take the rest: the values no longer add up.
        parcelasServidor({"100", "160", "70", "90"});
        editar(3, "90");
        EXPECT_EQ(operador.last(), "Valor das parcelas diferente do valor do titulo!") << operador.texts().join("|").toStdString();
        QTest::mouseClick(r.BBCancelar, Qt::LeftButton);
    };
    renegociar();
}

TEST_F(Reneg, CostCentreEntryStoresTheSplitAndDeletesARow)
{
    // Names for levels 1 and 2, which make up the description "LOJA-VENDAS".
    db.on("Select NOMECENT From CENTRO_CUSTO Where CONTCENT='001' and GRAUCENT=1").row({"NOMECENT"}, {"LOJA"});
    db.on("Select NOMECENT From CENTRO_CUSTO Where CONTCENT='00002' and GRAUCENT=2").row({"NOMECENT"}, {"VENDAS"});
    passos = [this](TFRenegociacao& r) {
        ASSERT_TRUE(r.CentroCusto->isVisible());
        EXPECT_FALSE(r.CentroCusto->nivel(3)->isVisible());
        // With one other row of 30 already on the title, the proposed value is 95 − 30 = 65.
        db.on("From TIT_REC_CENTCUST").rows({"CONTFINANC", "DESCCONTA", "VALOR", "PERCE"}, {{"009.00001", "OUTRA", "30", "31.58"}});
        gerarEDigitarCentro(r);
        EXPECT_EQ(r.CentroCusto->Valor->valor(), Money(65)) << "what the split still lacks";
        db.on("From TIT_REC_CENTCUST").rows({"CONTFINANC", "DESCCONTA", "VALOR", "PERCE"},
                                            {{"001.00002", "LOJA-VENDAS", "65", "68.42"}, {"009.00001", "OUTRA", "30", "31.58"}});
        // Return stores the split through the procedure. 68.42 is 65 / 95 as a percentage.
        QTest::keyClick(r.CentroCusto->Valor, Qt::Key_Return);
        const auto c = db.callsTo("SP_TITULO_REC_CENTRO_CUSTO");
        ASSERT_EQ(c.size(), 1u);
        EXPECT_EQ(c[0].input("CON").toString(), "001.00002");
        EXPECT_EQ(c[0].input("DES").toString(), "LOJA-VENDAS");
        EXPECT_EQ(c[0].input("VAL").toString(), "65");
        EXPECT_EQ(c[0].input("PER").toString(), "68.42");
        EXPECT_EQ(c[0].input("TIT").toInt(), 800);

        operador.clear();
        // What the server holds after the delete, for the grid reload.
        db.on("From TIT_REC_CENTCUST").rows({"CONTFINANC", "DESCCONTA", "VALOR", "PERCE"}, {{"009.00001", "OUTRA", "30", "31.58"}});
        // Answers yes to the confirmation before the row's button is clicked.
        operador.answer(true);
        emit r.GradeCentros->botaoClicado(0, 0, 0);
        const auto del = db.callsWith("delete from TIT_REC_CENTCUST Where TITREC = 800 and EMPCODIGO = 3 and CONTFINANC = ?");
        ASSERT_EQ(del.size(), 1u);
        // The account is bound, not written into the SQL.
        EXPECT_EQ(del[0].binds.value(0).toString(), "001.00002");
        // After the delete only 30 of 95 is split, so the operator is warned.
        EXPECT_EQ(operador.last(), QString::fromUtf8("O Centro de Custo está menor que o valor do Titulo!"));

        // Confirming with a split short of the title keeps the dialog open.
        QTest::mouseClick(r.BBConfirmar, Qt::LeftButton);
        EXPECT_TRUE(r.isVisible());
        EXPECT_FALSE(Renegociacao.RenegociacaoConfirmou);
    };
    renegociar();
}

// A cost centre's delete with its answer lost: committed, dropped before its
// commit, or its outcome check failing. Told by its token; the list is the server's.
TEST_F(Reneg, ACostCentreDeleteWhoseAnswerWasLostIsToldByItsToken)
{
    db.on("Select NOMECENT From CENTRO_CUSTO Where CONTCENT='001' and GRAUCENT=1").row({"NOMECENT"}, {"LOJA"});
    db.on("Select NOMECENT From CENTRO_CUSTO Where CONTCENT='00002' and GRAUCENT=2").row({"NOMECENT"}, {"VENDAS"});
    const QString oQue = QString::fromUtf8("a exclusão do centro de custo");
    const QString kExclusao = "delete from TIT_REC_CENTCUST Where TITREC = 800 and EMPCODIGO = 3";
    for (const PerdaToken& c : kPerdasToken) {
        SCOPED_TRACE(c.nome);
        Db::PendentesLimpar();
        passos = [this, c, oQue, kExclusao](TFRenegociacao& r) {
            db.clearCalls();
            // The split read answers from whether the delete committed, so the grid shows what the
            // server holds after each case.
            db.on("From TIT_REC_CENTCUST").reply([this, kExclusao](const FakeCall&) {
                FakeAnswer a;
                a.columns = {"CONTFINANC", "DESCCONTA", "VALOR", "PERCE"};
                if (!db.committed(kExclusao)) a.rows = {{"001.00002", "LOJA-VENDAS", "95", "100"}};
                return a;
            });
            gerarEDigitarCentro(r);
            QTest::keyClick(r.CentroCusto->Valor, Qt::Key_Return);
            // The split stored before the delete, so the grid has one row to delete.
            ASSERT_EQ(r.GradeCentros->modelo()->rowCount(), 1);
            operador.clear();
            if (c.commitou) db.on(kExclusao).lost().once();
            else db.on(kExclusao).dropped("HYT00").once();
            if (c.checagemFalha) db.on(kChecagemToken).dropped().once();
            operador.answer(true);
            emit r.GradeCentros->botaoClicado(0, 0, 0);
            EXPECT_EQ(db.callsWith(kExclusao).size(), 1u);
            const QString dito = operador.texts().join('\n');
            EXPECT_TRUE(dito.contains(c.mensagem(oQue))) << dito.toStdString();
            EXPECT_EQ(Db::HaPendente(RenegociacaoTituloRegistro(3, 800)), c.checagemFalha);
            // The row is gone only when the delete really committed.
            EXPECT_EQ(r.GradeCentros->modelo()->rowCount(), c.commitou ? 0 : 1) << "the list is the server's";
            Db::PendentesLimpar();
        };
        renegociar();
    }
}

// "Gerar Parcela" a second time (4 instalments of a new total of 100) refused
// by a deadlock, committed with its answer lost, or dropped: the generation is
// one transaction, so the server holds the old instalments or the new ones,
// never a part; the grid and the title's value are read again and show it.
// "Confirmar" confirms only when the server's instalments add up to the title
// and the title is the total on screen.
TEST_F(Reneg, AGenerationThatFailsLeavesTheOldInstalmentsOrTheNewOnesAndConfirmsOnlyWhatAddsUp)
{
    enum class Falha { Recusada, Perdida, Caida };
    for (const Falha falha : {Falha::Recusada, Falha::Perdida, Falha::Caida}) {
        SCOPED_TRACE(int(falha));
        Db::PendentesLimpar();
        f.reset();
        SetUp();
        // Only a generation whose answer was lost after its commit leaves the new instalments on
        // the server.
        const bool novas = falha == Falha::Perdida;
        passos = [&](TFRenegociacao& r) {
            escolher(r);
            r.edDiaPagamento->setText("10/01");
            r.edParcelas->setText("2");
            QTest::mouseClick(r.BBGerarParcela, Qt::LeftButton);
            ASSERT_EQ(r.GradeParcelas->modelo()->rowCount(), 2);

            // A total of 100 on the available 95 makes a surcharge of 5.
            digitar(r.edTotal, "100");
            r.edParcelas->setText("4");
            FakeRule& lote = db.on("EXEC SP_TITULO_REC_PARCEL_INCLUIR");
            if (falha == Falha::Recusada) lote.error("Transaction was deadlocked").once();
            else if (falha == Falha::Perdida) lote.lost().once();
            else lote.dropped().once();
            operador.clear();
            QTest::mouseClick(r.BBGerarParcela, Qt::LeftButton);
            EXPECT_FALSE(operador.texts().isEmpty());
            // The grid and the title's value are read again, showing the old two instalments at 95
            // or the new four at 100.
            EXPECT_EQ(r.GradeParcelas->modelo()->rowCount(), novas ? 4 : 2);
            EXPECT_EQ(r.LBValorTitulo->text(), novas ? "100,00" : "95,00");
            // Nothing of a failed generation stays: not the delete, not one instalment.
            EXPECT_EQ(db.committed("EXEC SP_TITULO_REC_PARCEL_INCLUIR"), novas ? 2 : 1);

            operador.clear();
            QTest::mouseClick(r.BBConfirmar, Qt::LeftButton);
            EXPECT_EQ(r.isVisible(), !novas);
            if (!novas) {
                // The old instalments add up to 95 against a total of 100, so confirming is
                // refused until they are generated again.
                EXPECT_EQ(operador.last(), "Valor das parcelas diferente do valor do titulo!");
                // Generated again, the title is whole and confirms.
                QTest::mouseClick(r.BBGerarParcela, Qt::LeftButton);
                EXPECT_EQ(r.GradeParcelas->modelo()->rowCount(), 4);
                QTest::mouseClick(r.BBConfirmar, Qt::LeftButton);
                EXPECT_FALSE(r.isVisible());
            }
        };
        // The settlement's totals are its rows: the renegotiation row as the server then holds it.
        db.on("from RECEB_TIT_PAGAMENTO\nLeft Join")
            .rows({"PARCEL", "VALPAR", "FORMPAGTIPO", "TITINT", "pix_status", "pix_txid", "FROPAG", "NRODOC"},
                  {{1, "95", "RENEGOCIACAO", "R", QVariant(), QVariant(), 11, 800}});
        renegociar();
        EXPECT_TRUE(Renegociacao.RenegociacaoConfirmou);
        EXPECT_EQ(BaixaSelect.BaixaRenegociado, Money(95));
        // The settlement records 95 renegotiated with a surcharge of 5.
        EXPECT_EQ(BaixaSelect.BaixaRenegociacaoAcrescimo, Money(5));
    }
}

// The cost-centre split through every lost-answer case, then "Confirmar":
// the split read back (as one more row of the account, holding the value sent)
// is sent once; "Confirmar" never sends it a second time, and a split the
// server still cannot tell about confirms nothing.
TEST_F(Reneg, ASplitWhoseAnswerWasLostIsReadBackAndSentOnce)
{
    const char* const kLeitura = "SUM(CASE WHEN VALOR=";
    for (const PerdaCaso& c : PerdaTabela()) {
        if (c.seguinte != PerdaSeguinte::MesmoDialogo) continue;
        SCOPED_TRACE(PerdaCasoNome(c));
        Db::PendentesLimpar();
        f.reset();
        SetUp();
        db.on("Select NOMECENT From CENTRO_CUSTO Where CONTCENT='001' and GRAUCENT=1").row({"NOMECENT"}, {"LOJA"});
        db.on("Select NOMECENT From CENTRO_CUSTO Where CONTCENT='00002' and GRAUCENT=2").row({"NOMECENT"}, {"VENDAS"});
        db.on("From TIT_REC_CENTCUST").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = {"CONTFINANC", "DESCCONTA", "VALOR", "PERCE"};
            // One row per committed split call, so a split sent twice would show two rows.
            for (int i = 0; i < db.committed("SP_TITULO_REC_CENTRO_CUSTO"); ++i) a.rows.push_back({"001.00002", "LOJA-VENDAS", "95", "100"});
            return a;
        });
        passos = [&](TFRenegociacao& r) {
            gerarEDigitarCentro(r);
            // With no other row, the split proposes the whole 95.
            ASSERT_EQ(r.CentroCusto->Valor->valor(), Money(95));
            // The loss case arms the split procedure, with the text its read-back query carries.
            c.armar(db, db.proc("SP_TITULO_REC_CENTRO_CUSTO"), kLeitura);
            operador.clear();
            QTest::keyClick(r.CentroCusto->Valor, Qt::Key_Return);
            EXPECT_EQ(r.GradeCentros->modelo()->rowCount(), c.commitou ? 1 : 0) << "the list as the server holds it";
            operador.clear();
            QTest::mouseClick(r.BBConfirmar, Qt::LeftButton);
            if (c.conferenciaFalhaDeNovo) {
                EXPECT_EQ(operador.last(), Db::MensagemAindaDesconhecido("o centro de custo"));
                EXPECT_TRUE(r.isVisible());
            }
        };
        renegociar();
        // A refused split is called twice in all. Otherwise the count is what the case itself
        // sends.
        EXPECT_EQ(db.callsTo("SP_TITULO_REC_CENTRO_CUSTO").size(), c.recusada ? 2u : c.escritas());
        // The split is stored exactly as many times as the case says, never once more by
        // Confirmar.
        EXPECT_EQ(db.committed("SP_TITULO_REC_CENTRO_CUSTO"), c.gravadas());
        EXPECT_EQ(Renegociacao.RenegociacaoConfirmou, !c.conferenciaFalhaDeNovo);
    }
}

// The opening's title made with its answer lost: read back as this batch's
// title above the highest it had, with every column the insert sets; found, the opening goes on with it;
// otherwise nothing can be generated nor confirmed, and the next opening
// settles it before looking for the batch's title.
TEST_F(Reneg, ATitleMadeWithItsAnswerLostIsReadBackAndNeverMadeTwice)
{
    // The read-back of the new title, answered from the server model.
    const char* const kLeitura = "SELECT /*conferencia*/ TITREC,";
    for (const PerdaCaso& c : PerdaCasos) {
        SCOPED_TRACE(c.nome);
        Db::PendentesLimpar();
        f.reset();
        SetUp();
        // The loss case arms the title insert, whose answer still carries 800.
        c.armar(db, db.on("SCOPE_IDENTITY()").row({"TITREC"}, {800}), kLeitura);   // its token keeps title 800
        bool gerou = false;
        passos = [&](TFRenegociacao& r) {
            // Generation and confirmation are enabled together, and only when the title's code is
            // known.
            gerou = r.BBGerarParcela->isEnabled();
            EXPECT_EQ(r.BBConfirmar->isEnabled(), gerou);
            EXPECT_EQ(r.LBTitulo->text(), gerou ? "800" : "");
        };
        renegociar();
        EXPECT_EQ(gerou, c.desfecho == PerdaDesfecho::Gravada);
        // Whether the title exists on the server depends only on whether the insert committed.
        EXPECT_EQ(db.committed("SCOPE_IDENTITY()"), c.commitou ? 1 : 0);
        // The next opening: the batch's title is found where it was made and left (the
        // first dialog deletes the title it opened with), made once otherwise.
        const bool ficou = c.commitou && c.desfecho != PerdaDesfecho::Gravada;
        // A title that committed but was never learnt by the dialog is found by the next opening's
        // header read.
        if (ficou) db.on("Left Join USUARIO U On U.USUCOD=T.USUCOD").row(kTitulo, {800, "95", 0, 0, "", "MARIA", 11, "95"});
        db.clearCalls();
        passos = [&](TFRenegociacao& r) {
            EXPECT_TRUE(r.BBGerarParcela->isEnabled());
            EXPECT_EQ(r.LBTitulo->text(), "800");
        };
        renegociar();
        // The next opening creates a title only when none was left behind.
        EXPECT_EQ(db.callsWith("SCOPE_IDENTITY()").size(), ficou ? 0u : 1u);
    }
}

} // namespace

namespace {

// "Cancelar" after "Gerar Parcela": the title goes with its instalments and
// cost-centre split, all in one transaction; one that fails keeps the dialog
// open with everything as it was, and the next "Cancelar" removes it.
TEST_F(Reneg, CancellingAfterGeneratingDeletesTheInstalmentsAndSplitWithTheTitleInOneTransaction)
{
    passos = [this](TFRenegociacao& r) {
        escolher(r);
        // Today's day and month, so the first due date falls today.
        r.edDiaPagamento->setText(QDate::currentDate().toString("dd/MM"));
        r.edParcelas->setText("2");
        QTest::mouseClick(r.BBGerarParcela, Qt::LeftButton);
        ASSERT_EQ(db.callsTo("SP_TITULO_REC_PARCEL_INCLUIR").size(), 1u);
        EXPECT_EQ(r.GradeParcelas->modelo()->rowCount(), 2);
        db.clearCalls();
        // The split delete fails once, which makes the whole cancel batch fail.
        db.on("Delete From TIT_REC_CENTCUST Where EMPCODIGO=3 and TITREC=800").error("Deadlock victim").once();
        QTest::mouseClick(r.BBCancelar, Qt::LeftButton);
        EXPECT_TRUE(r.isVisible()) << "the title is still there";
        // The operator sees the title and the server's error, with the error icon.
        EXPECT_EQ(operador.last(), QString::fromUtf8("O título de renegociação 800 não foi excluído:\nDeadlock victim"));
        EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro);
        // The one batch that was rolled back starts with the instalment delete, so nothing of the
        // title was removed.
        ASSERT_EQ(db.undone().size(), 1u) << "nothing of the title was deleted";
        EXPECT_TRUE(db.undone()[0].contains("Delete From PARCEL_TITREC Where EMPCODIGO=3 and TITREC=800"));
        // The harness cancels again.
    };
    renegociar();
    const auto exclusoes = db.callsWith("Delete From TIT_REC Where EMPCODIGO=3 and TITREC=800");
    // The failed cancel and the harness's second cancel each send the title delete.
    ASSERT_EQ(exclusoes.size(), 2u);
    // The second batch deletes the instalments, then the split, then the header, in that order
    // inside one transaction.
    EXPECT_EQ(exclusoes[1].sql.split('\n'),
              (QStringList{"SET XACT_ABORT ON", "BEGIN TRAN", "Delete From PARCEL_TITREC Where EMPCODIGO=3 and TITREC=800",
                           "Delete From TIT_REC_CENTCUST Where EMPCODIGO=3 and TITREC=800", "Delete From TIT_REC Where EMPCODIGO=3 and TITREC=800",
                           "COMMIT TRAN"}));
    EXPECT_EQ(db.undone().size(), 1u) << "the second run stands";
    EXPECT_FALSE(Renegociacao.RenegociacaoConfirmou);
    // After a cancel, the settlement keeps no renegotiation title.
    EXPECT_EQ(BaixaSelect.BaixaRenegociacaoTitulo, "0");
}

} // namespace

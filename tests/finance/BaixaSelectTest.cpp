// The settlement form as the operator uses it, against the fake database.
#include "BaixaTela.h"
#include "CentralPix.h"
#include "tests/support/SegundaExibicao.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "tests/support/RespostaPerdida.h"

// The default load: three open instalments with their statuses, due dates and totals. The batch
// code holds "-1" because no batch exists yet, and the close path at the end of this document
// deletes by that same -1.
TEST_F(Baixa, LoadShowsTheCustomersOpenInstalmentsAndTheirTotals)
{
    abrir();
    EXPECT_EQ(f->windowTitle(), "Recebimento de titulos");
    EXPECT_EQ(pagina(), f->TabSelecao);
    EXPECT_EQ(f->GBCliente->title(), "JOSE SILVA");
    EXPECT_EQ(f->ParcelasLista->rowCount(), 3);
    EXPECT_EQ(f->ParcelasLista->valor(0, 7).toString(), "Vencido");
    EXPECT_EQ(f->ParcelasLista->valor(1, 7).toString(), "A vencer");
    EXPECT_EQ(f->ParcelasLista->valor(0, 6).toString(), "10/11/2026");
    // The column 10 footer and LBTotal both show the 125,00 owed by the three rows, while
    // LBTotalBaixa stays at 0,00 because nothing is marked yet.
    EXPECT_EQ(f->ParcelasLista->resumoTexto(10), "125,00");
    EXPECT_EQ(f->LBTotal->text(), "125,00");
    EXPECT_EQ(f->LBTotalBaixa->text(), "0,00");
    // The trailing space is part of the expected credit text, so the comparison is exact and must
    // keep it.
    EXPECT_EQ(f->LBCredito->text(), "12,50 ");
    EXPECT_EQ(BaixaSelect.BaixaCodigo, "-1");
    EXPECT_EQ(BaixaSelect.BaixaData.date(), QDate(2026, 12, 15));
    EXPECT_FALSE(f->PanelAguarde->isVisible());
    EXPECT_TRUE(f->EditMulta->isReadOnly() == false);
    // The right 225 shows the hidden titles: no TITOCULT condition.
    EXPECT_FALSE(db.callsWith("WHERE PARTITRECABFEC='A' AND T.CLIECODIGO=11").at(0).contains("TITOCULT"));
    // The balance query is filtered by customer 11 and by CHEC=7, the same mark the confirmation
    // writes, so only marked instalments add to the balance.
    EXPECT_TRUE(db.callsWith("SALDOBAIXA").at(0).sql.endsWith("TIT_REC.CLIECODIGO = 11 and CHEC=7"));
}

// The server's answers during the load decide three things: whether hidden titles are excluded,
// whether the birth date prefixes the title, and whether a collection notice is shown.
TEST_F(Baixa, HiddenTitlesBirthdayAndCollectionNoticeFollowTheServersAnswers)
{
    carga("N", "N", "15/12/2026", "03/12/1980");
    parametros("S", "N");
    db.proc("SP_CLIENTE_COBRACA").outputs({{"MEN", "  Protestado em 01/12  "}});
    abrir();
    // With these load answers the list query ends with TITOCULT='N', unlike the default load in
    // the first test, where the condition is absent.
    EXPECT_TRUE(db.callsWith("WHERE PARTITRECABFEC='A' AND T.CLIECODIGO=11").at(0).sql.endsWith(" AND TITOCULT='N' Order by PARTITRECVENC"));
    EXPECT_EQ(f->GBCliente->title(), "03/12/1980 JOSE SILVA");
    // With these answers the fine cannot be edited, unlike the default load, where EditMulta is
    // writable.
    EXPECT_TRUE(f->EditMulta->isReadOnly());
    EXPECT_EQ(db.callsTo("SP_CLIENTE_COBRACA").at(0).input("CLI").toInt(), 11);
    // The procedure's MEN output is trimmed of its surrounding spaces and shown after a fixed
    // prefix and a \r separator.
    EXPECT_EQ(operador.last(), QString::fromUtf8("Cliente com cobrança:\rProtestado em 01/12"));
}

// Worked numbers: marking row 0 and clicking row 2 gives 80,00, and unmarking row 0 leaves 30,00.
// So row 0 is worth 50, row 2 is worth 30, and row 1 is the remaining 45 of the 125 total.
TEST_F(Baixa, MarkingSumsTheBalanceAndTheSearchFiltersTheLoadedRows)
{
    abrir();
    marcar({0});
    QTableView* t = f->GradeParcelas->tabela();
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(f->ParcelasLista->index(2, 0)).center());
    EXPECT_EQ(f->LBTotalBaixa->text(), "80,00");
    marcar({0});
    EXPECT_EQ(f->LBTotalBaixa->text(), "30,00");
    // The call count is captured here so the assertion after both searches can prove they issued
    // no new SQL.
    const size_t antes = db.calls().size();
    QTest::keyClicks(f->EditDocumento, "nf1");
    QTest::keyClick(f->EditDocumento, Qt::Key_Return);
    // The document filter "nf1" applied on Return keeps two of the three loaded rows.
    EXPECT_EQ(f->ParcelasLista->rowCount(), 2);
    f->EditDocumento->clear();
    QTest::keyClicks(f->EditDataAte, "30/11/2026");
    f->BBPesquisar->click();
    // The "up to" date filter, with the document filter cleared, keeps one row.
    EXPECT_EQ(f->ParcelasLista->rowCount(), 1);
    EXPECT_EQ(db.calls().size(), antes) << "the search works on the rows already loaded";
    // Alt+T marks every row the list shows.
    f->EditDataAte->clear();
    f->BBPesquisar->click();
    // With the filter cleared, all three rows show again. Alt+T marks them all and checks
    // CBSelecionar, giving 50 + 45 + 30 = 125,00.
    tecla(Qt::Key_T, Qt::AltModifier);
    EXPECT_TRUE(f->CBSelecionar->isChecked());
    EXPECT_EQ(f->LBTotalBaixa->text(), "125,00");
}

// F10 keeps only the marked rows and shows the waiting panel. The marks and the batch are written
// only when Timer2 fires, and the batch's simulation then fills the review page.
TEST_F(Baixa, ConfirmingWritesTheMarksAndCreatesTheBatchFromTheServersSimulation)
{
    abrir();
    marcar({0, 1});
    tecla(Qt::Key_F10);
    EXPECT_EQ(f->ParcelasLista->rowCount(), 2) << "only the marked rows stay";
    EXPECT_TRUE(f->PanelAguarde->isVisible());
    EXPECT_TRUE(db.callsTo("SP_TITULO_REC_BAIXA_CLIENTE_INI").empty()) << "the batch waits for its timer";
    TimerDisparar(f->Timer2);

    // Exactly one SQL batch writes the marks. Inside one transaction it first resets every earlier
    // CHEC=7 mark to 0, then marks each chosen instalment by company, title and instalment, so
    // marks left from an earlier attempt never reach the balance.
    const auto marcas = db.callsWith("UPDATE PARCEL_TITREC SET CHEC=7");
    ASSERT_EQ(marcas.size(), 1u);
    EXPECT_TRUE(marcas[0].contains("BEGIN TRANSACTION;\n"
                                   "UPDATE PARCEL_TITREC SET CHEC=0 Where CHEC=7\n"
                                   "UPDATE PARCEL_TITREC SET CHEC=7 WHERE EMPCODIGO=1 AND TITREC=500 AND PARCTITREC='01/02'\n"
                                   "UPDATE PARCEL_TITREC SET CHEC=7 WHERE EMPCODIGO=1 AND TITREC=500 AND PARCTITREC='02/02'\n"
                                   "COMMIT TRANSACTION;"))
        << marcas[0].sql.toStdString();
    // The batch-start procedure receives the settlement date as yyyyMMdd, the customer 11, the
    // company 3 and the user 7.
    const FakeCall ini = db.callsTo("SP_TITULO_REC_BAIXA_CLIENTE_INI").at(0);
    EXPECT_EQ(ini.input("DAT").toString(), "20261215");
    EXPECT_EQ(ini.input("CLI").toInt(), 11);
    EXPECT_EQ(ini.input("EMP").toInt(), 3);
    EXPECT_EQ(ini.input("USU").toInt(), 7);
    // The COD of 55 returned by the server replaces the "-1" placeholder and is appended to the
    // window title.
    EXPECT_EQ(BaixaSelect.BaixaCodigo, "55");
    EXPECT_EQ(f->windowTitle(), QString::fromUtf8("Recebimento de titulos Código 55"));
    // The review reads the simulation filtered by the new batch 55 and company 3, so rows from
    // other batches never appear.
    EXPECT_TRUE(db.callsWith("From TIT_REC_BAIXA_SIMULADA S").at(0).contains("WHERE S.RECEBTIT=55 and S.EMPCODIGO=3"));
    EXPECT_EQ(pagina(), f->TabBaixa);
    EXPECT_EQ(f->SimuladaLista->rowCount(), 2);
    EXPECT_EQ(f->LBQuantParcelas->text(), "2");
    // The interest of 0,50, the fine of 1,00 and the 95,00 to receive come from the simulation
    // rows. Later tests use this 95 total and 0.50 interest as the baseline.
    EXPECT_EQ(f->EditJuros->text(), "0,50");
    EXPECT_EQ(f->EditMulta->text(), "1,00");
    EXPECT_EQ(f->EditReceber->text(), "95,00");
    EXPECT_EQ(f->EditDataBaixa->text(), "15/12/2026");
    EXPECT_FALSE(f->EditDataBaixa->isReadOnly()) << "right 29 lets the date be edited";
    EXPECT_EQ(BaixaSelect.BaixaValorTotal, Money(95));
    EXPECT_FALSE(f->PanelAguarde->isVisible());
}

// Each failure on the way to a batch tells the operator and leaves the form on the selection page
// with no batch code.
TEST_F(Baixa, NothingMarkedOrAFailingServerLeavesTheSelection)
{
    abrir();
    // Nothing marked: the answer comes after the wait, from writing the marks.
    tecla(Qt::Key_F10);
    // With rows listed but none marked, nothing is said at once; the message comes only after
    // Timer2 fires, and no CHEC=7 write is made.
    EXPECT_TRUE(operador.texts().isEmpty());
    TimerDisparar(f->Timer2);
    EXPECT_EQ(operador.last(), "Nenhuma parcela selecionada!");
    EXPECT_TRUE(db.callsWith("SET CHEC=7").empty());

    // The server refuses the batch: its message, and the selection again.
    db.proc("SP_TITULO_REC_BAIXA_CLIENTE_INI").outputs({{"CHE", "N"}, {"RES", "Cliente bloqueado"}, {"COD", 0}});
    // The search restores the full list so that a row can be marked again after the earlier F10
    // trimmed it.
    f->BBPesquisar->click();
    marcar({0});
    tecla(Qt::Key_F10);
    TimerDisparar(f->Timer2);
    EXPECT_EQ(operador.last(), "Cliente bloqueado");
    EXPECT_EQ(pagina(), f->TabSelecao);
    // The refused batch keeps the "-1" code, so no review of a nonexistent batch can load.
    EXPECT_EQ(BaixaSelect.BaixaCodigo, "-1");

    // An answer without a batch never shows a review of batch -1.
    db.proc("SP_TITULO_REC_BAIXA_CLIENTE_INI").outputs({{"CHE", ""}, {"RES", ""}, {"COD", 0}});
    tecla(Qt::Key_F10);
    TimerDisparar(f->Timer2);
    EXPECT_EQ(pagina(), f->TabSelecao);
    EXPECT_EQ(operador.last(), QString::fromUtf8("A baixa não foi criada pelo servidor!"));

    // Writing the marks fails: logged for support and told.
    db.on("SET CHEC=7 WHERE").error("deadlock");
    tecla(Qt::Key_F10);
    TimerDisparar(f->Timer2);
    const QStringList t = operador.texts();
    EXPECT_EQ(t.mid(t.size() - 2), (QStringList{"Erro ao baixa titulos este erro foi enviado para o suporte da nuvar!",
                                                 "Nenhuma parcela selecionada!"}));
}

// The marks' answer lost: committed, dropped before the commit, or with the
// token's check failing too. The batch begins only on marks the server holds;
// an unknown outcome is settled by the next F10, and marks found written are
// not sent again.
TEST_F(Baixa, MarksWhoseAnswerWasLostAreToldAndNeverSentBlind)
{
    const QString kMarcas = "SET CHEC=7 WHERE";
    const QString oQue = QString::fromUtf8("a seleção das parcelas");
    const QString registro = Db::Registro("baixa.marcas", {7});
    // Each loss case sets commitou (whether the write reached the server) and checagemFalha
    // (whether the token check that settles the outcome also fails).
    for (const PerdaToken& c : kPerdasToken) {
        SCOPED_TRACE(c.nome);
        // Pending records and call logs are cleared so that one case's unsettled token cannot leak
        // into the next.
        Db::PendentesLimpar();
        db.clearCalls();
        operador.clear();
        abrir();
        marcar({0, 1});
        // lost() means the write committed but its answer never arrived, while dropped("HYT00")
        // means it failed before its commit; each applies to one call only.
        if (c.commitou) db.on(kMarcas).lost().once();
        else db.on(kMarcas).dropped("HYT00").once();
        if (c.checagemFalha) db.on(kChecagemToken).dropped().once();
        tecla(Qt::Key_F10);
        TimerDisparar(f->Timer2);
        const QString dito = operador.texts().join('\n');
        // In every case the marks are sent exactly once on the first F10, never retried blind.
        EXPECT_EQ(db.callsWith(kMarcas).size(), 1u);
        // The write committed and the check confirmed it, so the operator is told it was kept and
        // the batch starts at once.
        if (c.commitou && !c.checagemFalha) {
            EXPECT_TRUE(dito.contains(Db::MensagemGravadaAposQueda(oQue))) << dito.toStdString();
            EXPECT_EQ(pagina(), f->TabBaixa) << "the marks are the server's: the batch begins";
            EXPECT_EQ(db.callsTo("SP_TITULO_REC_BAIXA_CLIENTE_INI").size(), 1u);
            continue;
        }
        EXPECT_TRUE(dito.contains(c.mensagem(oQue))) << dito.toStdString();
        EXPECT_FALSE(dito.contains("suporte")) << "nothing failed on the server";
        EXPECT_EQ(pagina(), f->TabSelecao);
        EXPECT_TRUE(db.callsTo("SP_TITULO_REC_BAIXA_CLIENTE_INI").empty()) << "no batch on marks the server may not hold";
        // A pending record remains only when the outcome check itself failed, because only then is
        // the result still unknown.
        EXPECT_EQ(Db::HaPendente(registro), c.checagemFalha);
        // F10 again, the same marks: settled first, sent only where the server lacks them.
        operador.clear();
        // The second F10 settles the pending record first. Marks found committed are not written
        // again, while marks that were dropped are written a second time, hence one or two writes.
        tecla(Qt::Key_F10);
        TimerDisparar(f->Timer2);
        if (c.checagemFalha)
            EXPECT_TRUE(operador.texts().contains(c.commitou ? Db::MensagemGravadaAposQueda(oQue) : Db::MensagemAnterior(oQue, {}, false)))
                << operador.texts().join('|').toStdString();
        EXPECT_FALSE(Db::HaPendente(registro));
        EXPECT_EQ(db.callsWith(kMarcas).size(), c.commitou ? 1u : 2u);
        // In both paths the batch starts exactly once, only after the marks are known to be on the
        // server.
        EXPECT_EQ(db.callsTo("SP_TITULO_REC_BAIXA_CLIENTE_INI").size(), 1u);
        EXPECT_EQ(pagina(), f->TabBaixa);
    }
}

// With an empty list, F10 answers at once without arming Timer2, unlike a list with unmarked rows,
// which answers only after the timer.
TEST_F(Baixa, AnEmptyListAnswersAtOnce)
{
    db.on("WHERE PARTITRECABFEC='A' AND T.CLIECODIGO=").rows(kParcelas, {});
    abrir();
    tecla(Qt::Key_F10);
    EXPECT_EQ(operador.last(), "Nenhuma parcela selecionada!");
    EXPECT_FALSE(f->Timer2->isActive());
}

// Typing in the interest field restarts a 500 ms timer. Only its firing calls the adjustment
// procedure, so a burst of keystrokes makes one call.
TEST_F(Baixa, AnAdjustmentCallsTheServerOnceHalfASecondAfterTheEdit)
{
    criarBaixa();
    // The reloaded review sums 53.5 + 43.5 = 97, which the assertions below expect in EditReceber
    // and BaixaValorTotal.
    db.on("From TIT_REC_BAIXA_SIMULADA S")
        .rows(kSimulada, {simulada("01/02", "53.5", "2.5", "1", "53.5"), simulada("02/02", "43.5", "0", "0", "43.5")});
    f->EditJuros->selectAll();
    QTest::keyClicks(f->EditJuros, "2,5");
    EXPECT_TRUE(db.callsTo("SP_TITULO_REC_BAIXA_CLIENTE_ACERTO").empty());
    EXPECT_EQ(f->TJuros->interval(), 500);
    TimerDisparar(f->TJuros);
    const auto acertos = db.callsTo("SP_TITULO_REC_BAIXA_CLIENTE_ACERTO");
    ASSERT_EQ(acertos.size(), 1u) << "one call for the whole burst of typing";
    // Operation 1 carries the interest: the value 2.5 for batch 55.
    EXPECT_EQ(acertos[0].input("OPE").toInt(), 1);
    EXPECT_EQ(Money::fromVariant(acertos[0].input("VAL")), Money::fromString(u"2.5"));
    EXPECT_EQ(acertos[0].input("COD").toInt(), 55);
    EXPECT_EQ(f->EditReceber->text(), "97,00");
    EXPECT_EQ(BaixaSelect.BaixaValorTotal, Money(97));

    // The same value again: no call, no reload.
    const size_t antes = db.calls().size();
    f->EditJuros->selectAll();
    QTest::keyClicks(f->EditJuros, "2,50");
    TimerDisparar(f->TJuros);
    EXPECT_EQ(db.calls().size(), antes);
}

// The amount to receive is compared with the review's 95 total. Typing 100 sends operation 1 with
// 100 − 95 + 0.50 = 5.5 as interest, while typing 90 sends operation 4 with the typed 90.
TEST_F(Baixa, TheAmountToReceiveBecomesInterestAboveTheTotalAndOperationFourBelowIt)
{
    struct Caso {
        const char* digitado;
        int operacao;
        const char* valor;
    };
    // The review's "Total" is 95 and the interest 0.50.
    for (const Caso& c : {Caso{"100", 1, "5.5"}, Caso{"90", 4, "90"}}) {
        db.clearCalls();
        // Resetting the form before each case gives each one a fresh form and batch, so the second
        // case starts from the same 95 total and not the first case's adjusted amount.
        f.reset();
        criarBaixa();
        f->EditReceber->selectAll();
        QTest::keyClicks(f->EditReceber, QString::fromLatin1(c.digitado));
        TimerDisparar(f->TReceber);
        const auto acertos = db.callsTo("SP_TITULO_REC_BAIXA_CLIENTE_ACERTO");
        ASSERT_EQ(acertos.size(), 1u) << c.digitado;
        EXPECT_EQ(acertos[0].input("OPE").toInt(), c.operacao) << c.digitado;
        EXPECT_EQ(Money::fromVariant(acertos[0].input("VAL")), Money::fromString(QString::fromLatin1(c.valor))) << c.digitado;
    }
}

// Paying 100 in cash on a 95 total: the payment SQL goes to the server, and the payment and change
// grids are filled from the server's rows.
TEST_F(Baixa, CashAboveTheTotalWritesThePaymentAndTheChangeAndMovesToConfirm)
{
    pagarComTroco();
    ASSERT_EQ(operador.dialogs().back(), "TFInfoPagto");
    EXPECT_EQ(InfoPagto.InfoPagtoClasse, "A");
    EXPECT_EQ(InfoPagto.InfoPagtoModo, "R");
    const auto lote = db.callsWith("SET @ATPAG='S'");
    ASSERT_EQ(lote.size(), 1u);
    // The batch declares the total of 95 as @VAL, the typed 100 as @VPAR and a zero @TRO, so the
    // change is worked out by the SQL and not sent by the form.
    EXPECT_TRUE(lote[0].sql.startsWith("DECLARE @EMP INT=3,@COD INT=55,@FOR INT=1,@VAL NUMERIC(12,2)=95,@REC NUMERIC(12,2),"
                                       "@TRO NUMERIC(12,2)=0,@PAR INT=1,@FORNON VARCHAR(50),@VPAR NUMERIC(12,2)=100,"))
        << lote[0].sql.toStdString();
    // When no form is chosen, the cash form is the lowest-coded FORMA_PAGTO row with TITINT='A'.
    EXPECT_TRUE(lote[0].contains("SELECT TOP 1 @FOR=FORMPAG,@FORNON=FORMPAGTIPO FROM FORMA_PAGTO WHERE TITINT='A' ORDER BY FORMPAG"));
    ASSERT_EQ(f->GradePagamentos->linhas(), 1);
    EXPECT_EQ(f->GradePagamentos->linha(0).valor, Money(100));
    EXPECT_EQ(f->GradePagamentos->linha(0).forma, "DINHEIRO");
    EXPECT_EQ(f->GradePagamentos->linha(0).classe, "A");
    ASSERT_EQ(f->GradeTrocos->linhas(), 1);
    // The change row holds 100 − 95 = 5.
    EXPECT_EQ(f->GradeTrocos->linha(0).valor, Money(5));
    const FakeCall trocos = db.callsWith("from RECEB_TIT_TROCO,FORMA_PAGTO").at(0);
    // The change rows are read through the ADOCRelatorio connection, bound to batch 55 and company
    // 3.
    EXPECT_EQ(trocos.connection, "ADOCRelatorio");
    EXPECT_EQ(trocos.binds, (QVariantList{55, 3}));
    EXPECT_EQ(total("Recebido"), "100,00");
    EXPECT_EQ(total("Troco"), "5,00");
    EXPECT_EQ(total("Troco informado"), "5,00");
    // After the payment, focus moves to SBSalvar so that the next key press confirms.
    EXPECT_EQ(f->focusWidget(), f->SBSalvar);
}

// Restored after being minimised or shown again after a hide with a batch in
// progress: the form stays on its page with its payments; nothing is sent.
TEST_F(Baixa, ASecondShowKeepsTheBatchInProgress)
{
    for (const SegundaExibicao& c : SegundasExibicoes()) {
        // Each case builds a paid batch and records its code so the assertions below can show the
        // second show kept it.
        pagarComTroco();
        const QString lote = BaixaSelect.BaixaCodigo;
        SegundaExibicaoSemComandos(*f, db, c);
        EXPECT_EQ(pagina(), f->TabPagamento);
        EXPECT_EQ(BaixaSelect.BaixaCodigo, lote);
        EXPECT_EQ(f->GradePagamentos->linhas(), 1);
        EXPECT_EQ(total("Recebido"), "100,00");
    }
}

// After the paid batch's change row is deleted, change typed by hand is written under instalment 1
// with the type the operator picked.
TEST_F(Baixa, ChangeEnteredAfterTheBatchIsPaidGoesUnderTheFirstCashForm)
{
    pagarComTroco();
    // The change row of 5 is deleted; the change is then typed by hand.
    operador.answer(true);
    // Alt+D deletes the selected change row only after the question shown below is answered yes.
    f->GradeTrocos->linhaDefinir(0);
    tecla(Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(operador.questions().back(), "Deseja mesmo excluir este \"Troco\"?");
    // The delete is parameterised by batch, company and instalment, with @PAR=1 here.
    EXPECT_TRUE(db.callsWith("DELETE FROM RECEB_TIT_TROCO WHERE RECEBTIT=@COD AND EMPCODIGO=@EMP AND PARCEL=@PAR").at(0).contains(",@PAR=1"));
    EXPECT_EQ(f->GradeTrocos->linhas(), 0);
    EXPECT_EQ(total("Troco informado"), "0,00");

    db.on("SELECT @TRO TROCO,@FORNON FORNON,@ATTRO ATTRO").row({"TROCO", "FORNON", "ATTRO"}, {"5", "DINHEIRO", "N"});
    // The payment dialog opens in change mode with the server's 5,00 prefilled. The operator picks
    // VALE and confirms with Return.
    operador.onModal("TFInfoPagto", [](QDialog& d) {
        d.show();
        EXPECT_TRUE(d.findChild<QRadioButton*>("RBTroco")->isChecked());
        EXPECT_EQ(d.findChild<ValorEdit*>("EditValor")->text(), "5,00");
        d.findChild<QComboBox*>("cbTipo")->setCurrentText("VALE");
        QTest::keyClick(d.findChild<ValorEdit*>("EditValor"), Qt::Key_Return);
        return d.result();
    });
    tecla(Qt::Key_F1);
    const FakeCall troco = db.callsWith("SELECT @TRO TROCO,@FORNON FORNON,@ATTRO ATTRO").at(0);
    // The change SQL carries the picked type as @FORNON and the ATTRO flag of 'N' from the
    // server's earlier answer.
    EXPECT_TRUE(troco.sql.startsWith("DECLARE @EMP INT=3,@COD INT=55,@FOR INT=6,@TRO NUMERIC(12,2)=5,@ATTRO CHAR(1)='N',"
                                     "@FORNON VARCHAR(50)='VALE'"))
        << troco.sql.toStdString();
    EXPECT_TRUE(troco.contains(" VALUES(@COD,@EMP,1,@FOR,@TRO)"));
    ASSERT_EQ(f->GradeTrocos->linhas(), 1);
    // The grid shows the form in the server's answer row, not the type picked in the dialog.
    EXPECT_EQ(f->GradeTrocos->linha(0).forma, "DINHEIRO");
    EXPECT_EQ(f->focusWidget(), f->SBSalvar);
}

// Confirmation runs pix, boleto, verification and finish in that order, then prints the receipt
// and accepts the dialog. The second load argument decides which finish procedure runs.
TEST_F(Baixa, ConfirmationRunsItsStepsInOrderThenPrintsAndCloses)
{
    struct Caso {
        const char* comind;
        const char* fim;
    };
    for (const Caso& c : {Caso{"N", "fim"}, Caso{"S", "fim json"}}) {
        db.clearCalls();
        impressos.clear();
        f.reset();
        carga("S", c.comind, "15/12/2026");
        pagarComTroco();
        db.clearCalls();
        tecla(Qt::Key_F10);
        EXPECT_EQ(passos(), (QStringList{"pix", "boleto", "verificar", c.fim})) << c.comind;
        EXPECT_EQ(impressos, (std::vector<QString>{"recibo 55 tela"})) << c.comind;
        EXPECT_EQ(f->result(), QDialog::Accepted);
        EXPECT_FALSE(f->isVisible());
        EXPECT_TRUE(f->FinalizadaOuRecusada);
        // When the second load argument is "S" the JSON finish procedure runs; otherwise the plain
        // one does.
        const FakeCall fim = db.callsTo(c.comind == QLatin1String("S") ? "SP_TITULO_REC_BLOCO_FIM_JSOM" : "SP_TITULO_REC_BLOCO_FIM").at(0);
        EXPECT_EQ(fim.input("DAT").toString(), "20261215");
        EXPECT_EQ(fim.input("COD").toInt(), 55);
        EXPECT_EQ(fim.input("CLI").toInt(), 11);
        // The customer name goes in NOM for the JSON finish and in RES for the plain one.
        EXPECT_EQ(fim.input(c.comind == QLatin1String("S") ? "NOM" : "RES").toString(), "JOSE SILVA");
        const FakeCall boleto = db.callsTo("SP_TITULO_REC_BOLETO_VERIFIC").at(0);
        EXPECT_EQ(boleto.input("CHE").toString(), "R");
        // USU is 0 when no payment row carries a renegotiation title; the receipt test below shows
        // 800 when one does.
        EXPECT_EQ(boleto.input("USU").toInt(), 0);
        EXPECT_TRUE(operador.questions().empty());
    }
}

// Before verification, the rows as the server holds them are checked against the 95 total. Worked
// cases: 90 received is short, and 100 received needs 5 change, so 4 is too little and 6 is too
// much.
TEST_F(Baixa, TheValueCheckRefusesWithItsThreeMessagesAndLetsTheOperatorConfirmAgain)
{
    pagarComTroco();
    // The rows as the server holds them decide, not the totals the screen had.
    struct Caso {
        const char *recebido, *troco;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"90", "0", "O Valor informado esta menor que o Total da Baixa!"},
        {"100", "4", "O Valor do Troco esta informado a menos!"},
        {"100", "6", "O Valor do Troco esta informado a mais!"},
    };
    for (const Caso& c : casos) {
        linhasServidor({{1, c.recebido, "DINHEIRO", "A", 1}}, {{1, c.troco, "DINHEIRO", "A", 1}});
        tecla(Qt::Key_F10);
        EXPECT_EQ(operador.last(), QString::fromUtf8(c.mensagem));
        // After each refusal the running flag and the waiting panel are reset, so F10 can be
        // pressed again.
        EXPECT_FALSE(f->ConfirmacaoExecutando);
        EXPECT_FALSE(f->PanelAguarde->isVisible());
        // The "Recebido" total is refreshed from the server rows, not kept from the screen.
        EXPECT_EQ(total("Recebido"), Money::fromString(QString::fromLatin1(c.recebido)).toBr(2));
    }
    // No verification runs while the value check refuses.
    EXPECT_TRUE(db.callsTo("SP_TITULO_REC_BLOCO_VERIF").empty());
    linhasServidor({{1, "100", "DINHEIRO", "A", 1}});
    tecla(Qt::Key_F10);
    EXPECT_EQ(f->result(), QDialog::Accepted);
}

// A verification answered N with a release code opens the release request. An awaiting status
// keeps the form open, while a refused status marks the batch as not approved.
TEST_F(Baixa, ReleaseAwaitingKeepsTheFormAndARefusalKeepsTheBatch)
{
    pagarComTroco();
    // The LIB output of 9 becomes the release code passed to the request dialog and stored in
    // BaixaLiberacaoCodigo.
    db.proc("SP_TITULO_REC_BLOCO_VERIF").outputs({{"CHE", "N"}, {"RES", "Desconto acima do permitido"}, {"LIB", 9}});
    QString status = "A";
    operador.onModal("TFSolicitLiberacao", [&](QDialog&) {
        EXPECT_EQ(SolicitLiberacao.SolicitLibCodigo, 9);
        EXPECT_EQ(SolicitLiberacao.SolicitLibEmpresa, 3);
        EXPECT_EQ(SolicitLiberacao.SolicitLibUsuario, 7);
        SolicitLiberacao.SolicitLibStatus = status;
        return QDialog::Accepted;
    });
    tecla(Qt::Key_F10);
    EXPECT_EQ(operador.last(), "Desconto acima do permitido");
    EXPECT_EQ(BaixaSelect.BaixaLiberacaoCodigo, "9");
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(f->ConfirmacaoExecutando) << "awaiting: the operator may confirm again";

    // A refused status shows LBNaoAprovada and never runs the finish.
    status = "N";
    tecla(Qt::Key_F10);
    EXPECT_TRUE(f->LBNaoAprovada->isVisible());
    EXPECT_TRUE(db.callsTo("SP_TITULO_REC_BLOCO_FIM").empty());
    // After the refusal, F10 only repeats the message: verification has run just twice, once for
    // each earlier F10.
    tecla(Qt::Key_F10);
    EXPECT_EQ(operador.last(), QString::fromUtf8("O Desconto da Baixa não foi aprovado! \rClique em \"Cancelar\" para iniciar a baixa novamente!"));
    EXPECT_EQ(db.callsTo("SP_TITULO_REC_BLOCO_VERIF").size(), 2u);

    // F11 answered yes closes the form, but without the undo step, so the refused batch stays on
    // the server.
    operador.answer(true);
    tecla(Qt::Key_F11);
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(passos().contains("desfazer")) << "a refused batch is kept";
}

// The release check's answer lost: committed (its token keeps the verdict and
// the request's code), dropped before its commit, or its outcome check
// failing. The finish goes on only on a verdict the server gave; a check
// found done is never sent again.
TEST_F(Baixa, AReleaseCheckWhoseAnswerWasLostGoesOnByTheVerdictItsTokenKept)
{
    const QString oQue = QString::fromUtf8("a verificação da baixa");
    struct Caso {
        const char* nome;
        bool commitou;
        bool checagemFalha;
        const char* veredito;   // what the token keeps: verdict|request
    };
    // The token keeps "verdict|request". "S|0" lets the finish run, "N|9" opens release request 9,
    // and an empty value keeps no verdict.
    for (const Caso& c : {Caso{"committed, verified", true, false, "S|0"}, Caso{"committed, release asked", true, false, "N|9"},
                          Caso{"committed, no verdict kept", true, false, ""}, Caso{"dropped before its commit", false, false, ""},
                          Caso{"committed, check fails", true, true, "S|0"},
                          Caso{"dropped, check fails", false, true, ""}}) {
        SCOPED_TRACE(c.nome);
        f.reset();
        Db::PendentesLimpar();
        db.clearCalls();
        operador.clear();
        pagarComTroco();
        int liberacao = 0;
        operador.onModal("TFSolicitLiberacao", [&](QDialog&) {
            liberacao = SolicitLiberacao.SolicitLibCodigo;
            SolicitLiberacao.SolicitLibStatus = "A";
            return QDialog::Accepted;
        });
        // A committed loss returns the kept verdict through the token, while a drop fails before
        // commit; each applies to one call only.
        if (c.commitou) db.proc("SP_TITULO_REC_BLOCO_VERIF").lost().valor(QString::fromLatin1(c.veredito)).once();
        else db.proc("SP_TITULO_REC_BLOCO_VERIF").dropped("HYT00").once();
        if (c.checagemFalha) db.on(kChecagemToken).dropped().once();
        tecla(Qt::Key_F10);
        const QString dito = operador.texts().join('\n');
        EXPECT_EQ(db.callsTo("SP_TITULO_REC_BLOCO_VERIF").size(), 1u);
        EXPECT_TRUE(dito.contains(PerdaToken{c.nome, c.commitou, c.checagemFalha}.mensagem(oQue))) << dito.toStdString();
        // The finish runs only on a kept "S" verdict whose check succeeded.
        const bool verificada = c.commitou && !c.checagemFalha && QString::fromLatin1(c.veredito).startsWith('S');
        EXPECT_EQ(db.callsTo("SP_TITULO_REC_BLOCO_FIM").size(), verificada ? 1u : 0u);
        EXPECT_EQ(liberacao, c.commitou && !c.checagemFalha && QString::fromLatin1(c.veredito).startsWith('N') ? 9 : 0)
            << "the release asked for, by its kept code";
        // A committed check with no kept verdict leaves the batch unfinished and asks for F10
        // again.
        if (c.commitou && !c.checagemFalha && !*c.veredito)
            EXPECT_TRUE(operador.last().endsWith(QString::fromUtf8("A baixa não foi finalizada; confirme de novo (F10) quando o servidor responder.")))
                << operador.last().toStdString();
        // The pending record is keyed by company 3 and batch 55 and exists only when the outcome
        // check failed.
        EXPECT_EQ(Db::HaPendente(Db::Registro("baixa.verificacao", {3, 55})), c.checagemFalha);
        if (!c.checagemFalha) continue;
        // F10 again: settled first; a check found done is not sent again.
        operador.clear();
        tecla(Qt::Key_F10);
        EXPECT_TRUE(operador.texts().contains(c.commitou ? Db::MensagemGravadaAposQueda(oQue) : Db::MensagemAnterior(oQue, {}, false)))
            << operador.texts().join('|').toStdString();
        // Settling on the second F10: a committed verification is not sent again, while a dropped
        // one is sent a second time. The finish then runs once in both cases.
        EXPECT_EQ(db.callsTo("SP_TITULO_REC_BLOCO_VERIF").size(), c.commitou ? 1u : 2u);
        EXPECT_EQ(db.callsTo("SP_TITULO_REC_BLOCO_FIM").size(), 1u);
    }
}

// A finish that answers N, or fails, leaves the form open and unprinted with the running flag
// cleared, so F10 runs the whole sequence again.
TEST_F(Baixa, FinishAnsweredNoOrRefusedShowsItsMessageAndF10ConfirmsAgain)
{
    pagarComTroco();
    db.proc("SP_TITULO_REC_BLOCO_FIM").outputs({{"CHE", "N"}, {"RES", "Caixa fechado"}});
    tecla(Qt::Key_F10);
    EXPECT_EQ(operador.last(), "Caixa fechado");
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(f->ConfirmacaoExecutando);
    EXPECT_TRUE(impressos.empty());

    db.proc("SP_TITULO_REC_BLOCO_FIM").error("timeout").then().outputs({{"CHE", "S"}, {"RES", ""}});
    tecla(Qt::Key_F10);
    // A failing finish shows "Problema na baixa!" followed by the error text.
    EXPECT_EQ(operador.last(), "Problema na baixa!\ntimeout");
    EXPECT_FALSE(f->ConfirmacaoExecutando);
    EXPECT_TRUE(f->isVisible());
    const size_t verificacoes = db.callsTo("SP_TITULO_REC_BLOCO_VERIF").size();
    tecla(Qt::Key_F10);
    // The retry repeats verification instead of reusing the earlier result.
    EXPECT_EQ(db.callsTo("SP_TITULO_REC_BLOCO_VERIF").size(), verificacoes + 1) << "the checks run again";
    EXPECT_FALSE(f->isVisible()) << "finished";
}

// The settlement opened through its one opener, and inside its confirmation
// the problem list's road (the list's edit button, the customer record, its
// partner search, "Baixar") asks for a second settlement: it is refused, and
// the outer finish runs with its own batch and customer.
TEST_F(Baixa, ASecondSettlementAskedForInsideTheFirstIsRefused)
{
    int aninhadas = 0;
    bool abriuSegunda = true;
    // The modal handler stands in for running the dialog. The counter refuses any second dialog,
    // and the first is driven from load to confirmation inside the handler.
    operador.onModal("TFBaixaSelect", [&](QDialog& d) {
        if (++aninhadas > 1) return int(QDialog::Rejected);
        // f takes the dialog so the fixture helpers can drive it. It is released before returning
        // so that f does not delete a dialog it did not create.
        f.reset(static_cast<TFBaixaSelect*>(&d));
        f->show();
        f->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f.get()));
        TimerDisparar(f->Timer1);
        TimerDisparar(f->Timer4);
        marcar({0, 1});
        tecla(Qt::Key_F10);
        TimerDisparar(f->Timer2);
        tecla(Qt::Key_F10);
        db.on("SET @ATPAG='S'").row({"TROCO", "RECEBIDO", "PAR", "FORNON", "ATPAG", "ATTRO"}, {"5", "100", 1, QVariant(), "N", "T"});
        linhasServidor({{1, "100", "DINHEIRO", "A", 1}});
        aVista("100");
        // The first boleto check returns a problem row and the second returns none, so the problem
        // list opens once and the confirmation then goes on.
        db.proc("SP_TITULO_REC_BOLETO_VERIFIC").rows({"CLIE", "Nome"}, {{11, "JOSE"}}).then().rows({"CLIE", "Nome"}, {}).once();
        // Inside the confirmation, the problem-list hook tries to open a settlement for another
        // customer. Its result is captured to show that it was refused.
        BaixaProblemasMostrar = [&](QWidget* pai) {
            abriuSegunda = BaixaSelectAbrir(pai, "99", "OUTRO CLIENTE", "987.654.321-00");
        };
        tecla(Qt::Key_F10);
        const int r = f->result();
        (void)f.release();
        return r;
    });
    EXPECT_TRUE(BaixaSelectAbrir(nullptr, "11", "JOSE SILVA", "123.456.789-09"));
    EXPECT_FALSE(abriuSegunda);
    EXPECT_EQ(aninhadas, 1) << "the second settlement never opened";
    EXPECT_TRUE(operador.texts().contains(QString::fromUtf8("Já existe uma baixa de títulos aberta (cliente JOSE SILVA). Conclua ou "
                                                            "cancele essa baixa antes de iniciar outra.")))
        << operador.texts().join('|').toStdString();
    const auto fim = db.callsTo("SP_TITULO_REC_BLOCO_FIM");
    ASSERT_EQ(fim.size(), 1u);
    // The finish uses the outer batch 55 and customer 11, untouched by the refused inner open.
    EXPECT_EQ(fim[0].input("COD").toInt(), 55);
    EXPECT_EQ(fim[0].input("CLI").toInt(), 11);
    EXPECT_EQ(BaixaSelect.BaixaCliente, "11");
    // Once the settlement closes, the global form pointer is cleared, which is what lets the later
    // open succeed.
    EXPECT_EQ(FBaixaSelect, nullptr);
    // Closed, the settlement opens again.
    operador.onModal("TFBaixaSelect", [](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_TRUE(BaixaSelectAbrir(nullptr, "99", "OUTRO CLIENTE", "987.654.321-00"));
    EXPECT_EQ(BaixaSelect.BaixaCliente, "99");
}

// Each stop in the pre-checks leaves the confirmation not running and never reaches verification.
TEST_F(Baixa, BoletoProblemsPixUsedElsewhereAndChequesStopTheConfirmation)
{
    pagarComTroco();
    // Customers with problems: the list opens, and a second check with rows stops quietly.
    db.proc("SP_TITULO_REC_BOLETO_VERIFIC").rows({"CLIE", "Nome"}, {{11, "JOSE"}});
    tecla(Qt::Key_F10);
    EXPECT_EQ(problemas, 1);
    EXPECT_EQ(db.callsTo("SP_TITULO_REC_BOLETO_VERIFIC").size(), 2u);
    EXPECT_TRUE(db.callsTo("SP_TITULO_REC_BLOCO_VERIF").empty());
    EXPECT_FALSE(f->ConfirmacaoExecutando);

    // Corrected in the list: the second check is empty and the confirmation goes on.
    db.proc("SP_TITULO_REC_BOLETO_VERIFIC").rows({"CLIE", "Nome"}, {{11, "JOSE"}}).then().rows({"CLIE", "Nome"}, {});
    BaixaSelect.BaixaChequesRegistrados = true;
    // Registered cash cheques of 50 against the server's CHEQA of 40 stop the confirmation with
    // the mismatch message.
    BaixaSelect.BaixaChequesVista = Money(50);
    db.on("TITINT='H'),0) CHEQA,").row({"CHEQA", "CHEQP"}, {"40", "0"});
    tecla(Qt::Key_F10);
    EXPECT_EQ(problemas, 2);
    EXPECT_EQ(operador.last(), QString::fromUtf8("O Valor de cheque a vista não confere com os cheques relacionados!"));
    EXPECT_TRUE(db.callsTo("SP_TITULO_REC_BLOCO_VERIF").empty());

    BaixaSelect.BaixaChequesRegistrados = false;
    db.proc("SP_TITULO_REC_BOLETO_VERIFIC").rows({"CLIE"}, {});
    // The pix totals row with pix_concluido "S" stops the confirmation with the "used in another
    // batch" message.
    db.on("total_pix_pendente").row({"total_registros", "total_com_pix", "total_pix_pendente", "pix_concluido"}, {1, 1, 0, "S"});
    tecla(Qt::Key_F10);
    EXPECT_EQ(operador.last(), QString::fromUtf8("Existe PIX utilizado em outra baixa!\nExclua esse recebimento (Alt+E) e informe outro "
                                                 "pagamento, ou cancele a baixa (F11)."));
    const FakeCall pix = db.callsWith("total_pix_pendente").back();
    // The pix query is bound to batch 55 and company 3.
    EXPECT_EQ(pix.binds, (QVariantList{55, 3}));
    EXPECT_FALSE(f->ConfirmacaoExecutando) << "F10 looks again";
    EXPECT_TRUE(db.callsTo("SP_TITULO_REC_BLOCO_VERIF").empty());
}

// With these parameters the receipt question is asked and, when answered yes, printed directly. A
// payment row holding a renegotiation title also prints that title's boleto and passes the title
// as the boleto check's USU.
TEST_F(Baixa, ReceiptQuestionDirectPrintAndRenegotiationBoletos)
{
    parametros("N", "S");
    pagarComTroco();
    db.on("CODIGO=187").row({"ABILIT", "VALOR"}, {"S", ""});
    db.on("select @conf conf").row({"conf"}, {"S"});
    // The renegotiation title is the one its payment row holds.
    linhasServidor({{1, "50", "DINHEIRO", "A", 1}, {2, "50", "RENEGOCIACAO", "R", 8, 800}});
    operador.answer(true);
    tecla(Qt::Key_F10);
    EXPECT_EQ(operador.questions(), (std::vector<QString>{"Imprimir recibo da baixa?"}));
    EXPECT_EQ(impressos, (std::vector<QString>{"recibo 55 direto", "boleto 800/3"}));
    EXPECT_EQ(db.callsTo("SP_TITULO_REC_BOLETO_VERIFIC").at(0).input("USU").toInt(), 800);
    EXPECT_EQ(f->result(), QDialog::Accepted);
}

// F9 on the review undoes the batch and returns to the selection with its marks. F11 undoes the
// current batch and closes, but only after a yes.
TEST_F(Baixa, CancelAndReturnUndoTheBatchAndCloseKeepsNothingBehind)
{
    criarBaixa();
    // F9 on the review: the undo, and the selection with its marks.
    operador.answer(true);
    tecla(Qt::Key_F9);
    EXPECT_EQ(operador.questions().back(), QString::fromUtf8("Deseja mesmo cancelar esta seleção de baixa e retornar a tela anterior?"));
    EXPECT_EQ(passos(), QStringList{"desfazer"});
    // The undo deletes the payment rows of batch 55 and company 3 in a SET XACT_ABORT ON batch.
    EXPECT_TRUE(db.callsWith("SET XACT_ABORT ON").back().contains("DELETE FROM RECEB_TIT_PAGAMENTO WHERE RECEBTIT=55 AND EMPCODIGO=3"));
    EXPECT_EQ(BaixaSelect.BaixaCodigo, "");
    EXPECT_EQ(pagina(), f->TabSelecao);
    // All three rows return, and instalments 0 and 1 are still marked from before the batch.
    EXPECT_EQ(f->ParcelasLista->rowCount(), 3);
    EXPECT_TRUE(f->Marcada(0) && f->Marcada(1));

    // A new batch, then F11: the undo of the new batch as the form closes.
    db.proc("SP_TITULO_REC_BAIXA_CLIENTE_INI").outputs({{"CHE", "S"}, {"COD", 56}, {"RES", ""}});
    tecla(Qt::Key_F10);
    TimerDisparar(f->Timer2);
    // Answering no to the F11 question keeps the form open and undoes nothing.
    operador.answer(false);
    tecla(Qt::Key_F11);
    EXPECT_TRUE(f->isVisible());
    operador.answer(true);
    tecla(Qt::Key_F11);
    EXPECT_EQ(operador.questions().back(), "Deseja mesmo cancelar esta baixa?");
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(passos(), (QStringList{"desfazer", "desfazer"}));
    // The second undo removes batch 56's simulation rows.
    EXPECT_TRUE(db.callsWith("SET XACT_ABORT ON").back().contains("delete from TIT_REC_BAIXA_SIMULADA WHERE RECEBTIT=56 and EMPCODIGO=3"));
}

// Even with no batch created, closing runs the undo: it resets the CHEC=7 marks and deletes
// receipt rows stored under the "-1" code.
TEST_F(Baixa, ClosingRightAfterTheLoadStillResetsTheUsersMarks)
{
    abrir();
    operador.answer(true);
    tecla(Qt::Key_F11);
    const FakeCall desfazer = db.callsWith("SET XACT_ABORT ON").at(0);
    EXPECT_TRUE(desfazer.contains("UPDATE PARCEL_TITREC SET CHEC=0 Where CHEC=7"));
    EXPECT_TRUE(desfazer.contains("delete from RECEB_TIT WHERE RECEBTIT=-1 and EMPCODIGO=3"));
    EXPECT_TRUE(desfazer.contains("AND VENDEXTR=11 AND CAIXSN=7"));
}

// Column 4's button on row 2, an instalment with no sale, only shows a message, while on row 0 it
// opens the sale viewer.
TEST_F(Baixa, ADocumentWithoutASaleIsToldAndOneWithASaleOpensTheViewer)
{
    abrir();
    QTest::mouseClick(f->GradeParcelas->tabela()->viewport(), Qt::LeftButton, {}, f->GradeParcelas->botaoRetangulo(2, 4, 0).center());
    EXPECT_EQ(operador.last(), QString::fromUtf8("Esta parcela não esta relacionada a uma venda!"));
    QTest::mouseClick(f->GradeParcelas->tabela()->viewport(), Qt::LeftButton, {}, f->GradeParcelas->botaoRetangulo(0, 4, 0).center());
    EXPECT_EQ(operador.dialogs().back(), "TFVisulVenda");
}

TEST_F(Baixa, F8ShowsTheBatchsInstalments)
{
    criarBaixa();
    tecla(Qt::Key_F10);
    QStringList rodape;
    operador.onModal("TFParcelasBaixa", [&rodape](QDialog& d) {
        d.show();
        EXPECT_EQ(d.windowTitle(), "Parcelas da Baixa");
        const Grade* g = d.findChild<Grade*>("cxGrid1");
        if (g) rodape << g->rodapeTexto(2) << g->rodapeTexto(4) << g->rodapeTexto(10) << g->modelo()->texto(1, 4);
        return QDialog::Rejected;
    });
    QStringList colunas = kSimulada;
    // The F8 query returns EMPNOME where the review query returns EMPFANTASIA, so the column list
    // is renamed to match.
    colunas[colunas.indexOf("EMPFANTASIA")] = "EMPNOME";
    // One paid 3 days early, one 12 days late, one 2 days late: 11 / 3 on average.
    QVariantList antecipada = simulada("02/02", "10", "0", "0", "10"), atrasada = simulada("03/02", "5", "0", "0", "5");
    antecipada[colunas.indexOf("ATRASO")] = -3;
    atrasada[colunas.indexOf("ATRASO")] = 2;
    // The delays are 12, −3 and 2, whose sum of 11 over 3 rows is 3.67, shown as 4. The amounts
    // sum 51.5 + 10 + 5 = 66.5.
    db.on("FROM TIT_REC_BAIXA_SIMULADA TBS").rows(colunas, {simulada("01/02", "51.5", "0.5", "1", "51.5"), antecipada, atrasada});
    tecla(Qt::Key_F8);
    const FakeCall q = db.callsWith("FROM TIT_REC_BAIXA_SIMULADA TBS").at(0);
    // The query is bound to batch 55 and company 3.
    EXPECT_EQ(q.binds, (QVariantList{55, 3}));
    // Loading the instalments dialog also stores its 66.5 sum as BaixaValorTotal.
    EXPECT_EQ(BaixaSelect.BaixaValorTotal, Money::fromString(u"66.5"));
    // Count of instalments, average of "Pontual" as whole days, sum of the amounts to receive.
    EXPECT_EQ(rodape, (QStringList{"3", "4", "66,50", "-3"}));
    EXPECT_TRUE(operador.texts().isEmpty()) << operador.last().toStdString();
}


// A pending pix whose bank notification was received is settled from that notification before the
// boleto check runs.
TEST_F(Baixa, PendingPixChargesTheBankNotifiedAreSettledBeforeTheChecks)
{
    CentralPix central;
    ServicosImpressaoDefinir(&central);
    pagarComTroco();
    db.on("total_pix_pendente").row({"total_registros", "total_com_pix", "total_pix_pendente", "pix_concluido"}, {2, 1, 1, "N"});
    // One payment row of batch 55 still has pix_status 'N', with txid TX1.
    db.on("SELECT pix_txid FROM RECEB_TIT_PAGAMENTO where RECEBTIT=55 and EMPCODIGO=3 and pix_status='N'").rows({"pix_txid"}, {{"TX1"}});
    db.on("where TxId=@TxId and TipoEvento='PIX_RECEBIDO'").rows({"JsonRetorno"}, {{"{\"txid\":\"TX1\",\"pagador\":\"D'Ávila\"}"}});
    db.clearCalls();
    tecla(Qt::Key_F10);
    ServicosImpressaoDefinir(nullptr);
    const auto avisos = db.callsWith("where TxId=@TxId and TipoEvento='PIX_RECEBIDO'");
    ASSERT_EQ(avisos.size(), 1u);
    // The notification is read through the ADOCPIX connection, bound to TX1.
    EXPECT_EQ(avisos[0].connection, "ADOCPIX");
    EXPECT_EQ(avisos[0].binds, QVariantList{"TX1"});
    const auto baixa = db.callsWith("exec SP_WEBHOOK_BB_PIX_JSON_BX");
    ASSERT_EQ(baixa.size(), 1u);
    // The notification JSON is embedded as a quoted literal with its apostrophe doubled, followed
    // by ",0".
    EXPECT_EQ(baixa[0].sql, QString::fromUtf8("exec SP_WEBHOOK_BB_PIX_JSON_BX '{\"txid\":\"TX1\",\"pagador\":\"D''Ávila\"}',0"));
    QStringList ordem;
    for (const FakeCall& c : db.calls()) {
        if (c.contains("SP_WEBHOOK_BB_PIX_JSON_BX")) ordem << "pix baixado";
        else if (c.procedure.contains("BOLETO_VERIFIC", Qt::CaseInsensitive)) ordem << "boleto";
    }
    // Only the pix settlement and boleto calls are collected, to prove their order.
    EXPECT_EQ(ordem, (QStringList{"pix baixado", "boleto"}));
    EXPECT_EQ(f->result(), QDialog::Accepted);
}

// Commission taken as payment is paid out after the finish. The finish's own payout prints first,
// and the commission statement goes to the print service.
TEST_F(Baixa, CommissionTakenAsPaymentIsPaidOutAfterTheFinish)
{
    carga("S", "S", "15/12/2026");
    BaixaSelect.BaixaClienteNome = "JOSE D'AVILA";
    pagarComTroco();
    // The COM output of 31 from the finish prints "extrato 31" before the receipt.
    db.proc("SP_TITULO_REC_BLOCO_FIM_JSOM").outputs({{"CHE", "S"}, {"RES", ""}, {"COM", 31}});
    // The payout procedure's CODCOM of 32 is the statement sent to the print service.
    db.on("EXEC SP_COMISSAO_INICADOR_BAIXA_JSON").row({"CODCOM"}, {32});
    CentralPix central;
    ServicosImpressaoDefinir(&central);
    // The commission paid out is the commission row the server holds, with its form.
    linhasServidor({{1, "87.5", "DINHEIRO", "A", 1}, {2, "12.5", "COMISSAO", "S", 4}});
    tecla(Qt::Key_F10);
    ServicosImpressaoDefinir(nullptr);
    // The finish's own payout prints first, then the commission taken as payment.
    EXPECT_EQ(impressos, (std::vector<QString>{"extrato 31", "recibo 55 tela"}));
    EXPECT_EQ(central.extratos, QStringList{"32"});
    const auto payout = db.callsWith("EXEC SP_COMISSAO_INICADOR_BAIXA_JSON");
    ASSERT_EQ(payout.size(), 1u);
    // The name is quoted at two levels, so its apostrophe appears as four apostrophes in the
    // payout text.
    EXPECT_TRUE(payout[0].contains("\"nome\": \"''JOSE D''''AVILA''\",\r\"auth\": \"''''\""));
    // The payout carries the 12.5 of the commission row with that row's form, 4.
    EXPECT_TRUE(payout[0].contains("\"valor\": 12.5,\r\"pagamento\" : [\r  {\r    \"pagfor\": 4,\r    \"pagval\": 12.5\r  }\r]\r}'"));
    // After the payout the commission used is zeroed, and direct printing stays off.
    EXPECT_TRUE(BaixaSelect.BaixaComissaoUsada.isZero());
    EXPECT_FALSE(ImpParam.ImpDireto);
}

// The date typed on the review becomes the settlement date; an impossible date falls back to
// today.
TEST_F(Baixa, TheReviewDateBecomesTheSettlementDate)
{
    struct Caso {
        const char* digitado;
        QDate data;
    };
    for (const Caso& c : {Caso{"20/12/2026", QDate(2026, 12, 20)}, Caso{"31/02/2026", QDate::currentDate()}}) {
        f.reset();
        criarBaixa();
        f->EditDataBaixa->selectAll();
        // Only the digits are typed, so the slashes are removed from the case text first.
        QTest::keyClicks(f->EditDataBaixa, QString::fromLatin1(c.digitado).remove('/'));
        tecla(Qt::Key_F10);
        EXPECT_EQ(BaixaSelect.BaixaData.date(), c.data) << c.digitado;
    }
    // Without right 29 the date stays as the server gave it.
    carga("S", "N", "15/12/2026");
    // The load row is overridden with V_ALTERAR 'N', which leaves the review date read-only.
    db.on("GETDATE(),103)) DATA,").row({"DATA", "CLIENASC", "PCOMISS", "V_ALTERAR", "RENEGOCIA", "COMIND", "TITOCUL"},
                       {"15/12/2026", "", "0", "N", "N", "N", "S"});
    f.reset();
    criarBaixa();
    EXPECT_TRUE(f->EditDataBaixa->isReadOnly());
}

// The load's read (the date, the rights and switches) refused: told, the
// waiting panel goes, nothing is listed to settle, the rights are not granted
// and F10 starts no batch.
TEST_F(Baixa, ALoadThatFailsListsNothingGrantsNothingAndStartsNoBatch)
{
    // Only the first load read fails, and only once.
    db.on("GETDATE(),103)) DATA,").error("Timeout expired").once();
    // The form is built directly, not through abrir(), so only Timer1's load runs and the failure
    // can be seen before anything else.
    f = std::make_unique<TFBaixaSelect>();
    f->show();
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    TimerDisparar(f->Timer1);
    EXPECT_TRUE(operador.last().contains("Timeout expired")) << operador.last().toStdString();
    EXPECT_FALSE(f->PanelAguarde->isVisible());
    // After the failure Timer4 is not started, and no rows are listed.
    EXPECT_FALSE(f->Timer4->isActive());
    EXPECT_EQ(f->ParcelasLista->rowCount(), 0);
    // Neither the renegotiation right nor the date right is granted after the failed read.
    EXPECT_NE(BaixaSelect.BaixaDireitoRenegociar, "S");
    EXPECT_NE(f->DireitoData, "S");
    // F10 answers at once with the no-selection message: Timer2 is not armed and no batch is
    // started.
    tecla(Qt::Key_F10);
    EXPECT_EQ(operador.last(), "Nenhuma parcela selecionada!");
    EXPECT_FALSE(f->Timer2->isActive());
    EXPECT_TRUE(db.callsTo("SP_TITULO_REC_BAIXA_CLIENTE_INI").empty());
}

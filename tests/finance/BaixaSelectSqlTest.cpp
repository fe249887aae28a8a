// The settlement's statements and documents, without the form.
#include "core/UDM1.h"
#include "finance/UBaixaSelectSql.h"
#include "platform/db/Escritas.h"
#include "tests/support/FakeDatabase.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// BaixaValorConferir returns an empty string only when received minus total minus change is zero.
// For 100, 95 and 4.99 the remainder is 0.01, so the change is too little; for 5.01 it is −0.01,
// too much. A received amount below the total (94.99) gets its own message.
TEST(BaixaValor, ConfirmationGoesOnOnlyWhenReceivedLessTotalLessChangeIsZero)
{
    struct Caso {
        const char* recebido;
        const char* total;
        const char* troco;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"95", "95", "0", ""},
        {"100", "95", "5", ""},
        {"94.99", "95", "0", "O Valor informado esta menor que o Total da Baixa!"},
        {"100", "95", "4.99", "O Valor do Troco esta informado a menos!"},
        {"100", "95", "5.01", "O Valor do Troco esta informado a mais!"},
        {"95", "95", "0.01", "O Valor do Troco esta informado a mais!"},
    };
    // Each failing case reports its three inputs.
    for (const Caso& c : casos)
        EXPECT_EQ(BaixaValorConferir(Money::fromString(QString::fromLatin1(c.recebido)), Money::fromString(QString::fromLatin1(c.total)),
                                     Money::fromString(QString::fromLatin1(c.troco))),
                  QString::fromUtf8(c.mensagem))
            << c.recebido << " " << c.total << " " << c.troco;
}

TEST(ComissaoIndicador, DocumentIsLaidOutLineByLineWithCarriageReturns)
{
    ComissaoIndicadorDados d;
    d.empresa = 3;
    d.baixa = 55;
    d.cliente = 11;
    d.usuario = 7;
    d.forma = 4;
    d.nome = QString::fromUtf8("JOSÉ D'ÁVILA");
    d.valor = Money::fromString(u"12.50");
    const QString esperado = QString::fromUtf8(
        "{\r\"emp\": 3,\r\"cod\": 55,\r\"ind\": 11,\r\"nome\": \"'JOSÉ D''ÁVILA'\",\r\"auth\": \"''\",\r\"usu\": 7,\r"
        "\"tipo\": \"'T'\",\r\"valor\": 12.5,\r\"pagamento\" : [\r  {\r    \"pagfor\": 4,\r    \"pagval\": 12.5\r  }\r]\r}");
    EXPECT_EQ(ComissaoIndicadorJson(d), esperado);
}

// Double quotes and backslashes in the name must be escaped for JSON on top of the single-quote
// wrapping. After parsing, the value is exactly the quoted name.
TEST(ComissaoIndicador, QuotesAndBackslashesInTheNameKeepTheDocumentValid)
{
    ComissaoIndicadorDados d;
    d.nome = QStringLiteral("ANA \"BIA\" C:\\X");
    d.valor = Money(1);
    QJsonParseError erro;
    const QJsonDocument doc = QJsonDocument::fromJson(ComissaoIndicadorJson(d).toUtf8(), &erro);
    ASSERT_EQ(erro.error, QJsonParseError::NoError) << erro.errorString().toStdString();
    EXPECT_EQ(doc.object().value("nome").toString(), QStringLiteral("'ANA \"BIA\" C:\\X'"));
}

TEST(BaixaMarcas, UserMarksAreClearedBeforeTheNewOnesAndParcelsAreQuoted)
{
    // No marked parcels produce no statements at all, not even the clearing of the old marks.
    EXPECT_TRUE(ParcelasMarcadasSql({}, 7).isEmpty());
    // User 7's old marks are cleared before the new ones are set. The parcel text has its
    // apostrophe doubled, so the injected text stays inside the literal.
    const QStringList l = ParcelasMarcadasSql({{1, 500, "01/03"}, {2, 501, "1'; drop table X --"}}, 7);
    EXPECT_EQ(l, (QStringList{
                     "SET XACT_ABORT ON;",
                     "BEGIN TRANSACTION;",
                     "UPDATE PARCEL_TITREC SET CHEC=0 Where CHEC=7",
                     "UPDATE PARCEL_TITREC SET CHEC=7 WHERE EMPCODIGO=1 AND TITREC=500 AND PARCTITREC='01/03'",
                     "UPDATE PARCEL_TITREC SET CHEC=7 WHERE EMPCODIGO=2 AND TITREC=501 AND PARCTITREC='1''; drop table X --'",
                     "COMMIT TRANSACTION;",
                 }));
}

// Whether an owed batch was finished: its own instalments, each under the
// instalment's company (the batch's rows carry it), never any row of the code.
TEST(BaixaFinalizada, CountsTheBatchsOwnInstalmentsUnderTheirCompany)
{
    // The instalments become a VALUES table (company, title, instalment). Each row counts only if
    // TIT_REC_BAIXA holds it for batch 55 under that row's own company, so the count is the number
    // of instalments found.
    EXPECT_EQ(BaixaFinalizadaSql(55, {{1, 500, "01/02"}, {2, 501, "02/02"}}),
              "SELECT COUNT(*) FINALIZADA FROM (VALUES(1,500,'01/02'),(2,501,'02/02')) I(EMP,TIT,PAR) WHERE "
              "EXISTS(SELECT 1 FROM TIT_REC_BAIXA B WHERE B.RECEBTIT=55 AND B.EMPCODIGO=I.EMP AND B.TITREC=I.TIT "
              "AND B.PARCTITREC=I.PAR)");
}

TEST(BaixaDesfazer, RemovesEverythingTheBatchWroteInOneTransaction)
{
    BaixaDesfazerDados d;
    d.baixa = 55;
    d.empresa = 3;
    d.usuario = 7;
    d.cliente = 11;
    d.liberacao = 9;
    d.comissaoUsada = true;
    // Releases the sales of customer 11 that were marked with user 7 (CAIXSN=7).
    const QString saida = QStringLiteral("UPDATE SAIDA SET CAIXSN=0 FROM CLIENTE,TIPO_SAIDA WHERE SAIDTIP=TIPSAID AND "
                                         "SAIDA.CLIECODIGO=CLIENTE.CLIECODIGO AND COMISS='S' AND VENDSTAT='S' AND CANCELADO='N' "
                                         "AND FATENV='N' AND VENDEXTR=11 AND CAIXSN=7");
    const QString comissao = QStringLiteral("UPDATE SAIDA SET CAIXSN=0 FROM TIPO_SAIDA WHERE SAIDTIP=TIPSAID AND VENDEXTR=11 AND "
                                            "COMISS='S' AND CANCELADO='N' AND FATENV='N' AND VENDSTAT='S' AND CAIXSN=7");
    // Titles the batch generated as renegotiation. Their instalments and cost-centre split are
    // deleted through this sub-select before the titles themselves are deleted.
    const QString renegociacao = QStringLiteral("(SELECT TITREC FROM TIT_REC WHERE RECEBTIT=55 and EMPCODIGO=3)");
    const QStringList esperado{
        "SET XACT_ABORT ON",
        "BEGIN TRAN",
        "delete from TIT_REC_BAIXA_SIMULADA WHERE RECEBTIT=55 and EMPCODIGO=3",
        "Delete From LANC_CHEQ WHERE EMPCODIGO=3 and RECEBCHEQ=55",
        "DELETE C FROM CAIXA_BANC C WHERE C.TIPBAI='R' and C.CODBAI=55 and (EXISTS(SELECT P.CAIBAN FROM RECEB_TIT_PAGAMENTO P WHERE "
        "P.RECEBTIT=55 and P.EMPCODIGO=3 and P.CAIBAN=C.CAIXBANC and P.EMPBAN=C.EMPCODIGO) OR EXISTS(SELECT T.CAIBAN FROM "
        "RECEB_TIT_TROCO T WHERE T.RECEBTIT=55 and T.EMPCODIGO=3 and T.CAIBAN=C.CAIXBANC and T.EMPBAN=C.EMPCODIGO))",
        "delete from RECEB_TIT WHERE RECEBTIT=55 and EMPCODIGO=3",
        "Delete from TIT_REC_BAIXA_SIMULADA_CART WHERE RECEBTIT=55 and EMPCODIGO=3",
        "UPDATE PARCEL_TITREC SET CHEC=0 Where CHEC=7",
        "DELETE FROM PARCEL_TITREC WHERE EMPCODIGO=3 AND TITREC IN" + renegociacao,
        "DELETE FROM TIT_REC_CENTCUST WHERE EMPCODIGO=3 AND TITREC IN" + renegociacao,
        "delete from TIT_REC WHERE RECEBTIT=55 and EMPCODIGO=3",
        saida,
        "DELETE FROM LIBERACAO_PROCESSOS WHERE TIPMOV=3 AND CODLIB=9 AND CODMOV=55 AND EMPCOD=3",
        comissao,
        "DELETE FROM RECEB_TIT_PAGAMENTO WHERE RECEBTIT=55 AND EMPCODIGO=3",
        "DELETE FROM RECEB_TIT_TROCO WHERE RECEBTIT=55 AND EMPCODIGO=3",
        "COMMIT TRAN",
    };
    // The whole undo is one XACT_ABORT transaction, in this order.
    EXPECT_EQ(BaixaDesfazerSql(d), esperado);
    d.comissaoUsada = false;
    // The commission release is present only when comissaoUsada is set; nothing else in the list
    // depends on the flag.
    EXPECT_FALSE(BaixaDesfazerSql(d).contains(comissao));
    // Bank movements "Banco" wrote go by their own codes, whether a row holds them or not.
    d.movimentos = {{5, 321}, {3, 400}};
    const QStringList comMovimentos = BaixaDesfazerSql(d);
    // All the pairs go into one OR'd CAIXA_BANC delete, placed right before the RECEB_TIT delete
    // and still inside the transaction.
    const int i = int(comMovimentos.indexOf("DELETE FROM CAIXA_BANC WHERE TIPBAI='R' and CODBAI=55 and ((EMPCODIGO=5 AND CAIXBANC=321) OR "
                                            "(EMPCODIGO=3 AND CAIXBANC=400))"));
    ASSERT_GT(i, 0);
    EXPECT_EQ(comMovimentos.value(i + 1), "delete from RECEB_TIT WHERE RECEBTIT=55 and EMPCODIGO=3");
    EXPECT_EQ(comMovimentos.last(), "COMMIT TRAN");
}

TEST(BaixaDesfazer, AFailurePartWayLeavesNothingHalfUndone)
{
    FakeDatabase db;
    TDM1 dm;
    // Fails the RECEB_TIT_TROCO delete, the last statement before the commit, after every other
    // delete has run.
    db.on("DELETE FROM RECEB_TIT_TROCO").error("deadlock");
    BaixaDesfazerDados d;
    d.baixa = 55;
    d.empresa = 3;
    {
        // The batch as the frame sends it (here without a token): its own transaction is under test.
        const Db::EscopoGravar frame;
        EXPECT_ANY_THROW(dm.Executar(BaixaDesfazerSql(d)));
    }
    // The fake reports one undone unit starting with the batch's first delete, so the whole batch
    // was rolled back as one.
    ASSERT_EQ(db.undone().size(), 1u);
    EXPECT_TRUE(db.undone().front().contains("delete from TIT_REC_BAIXA_SIMULADA"));
}

TEST(BaixaPagamentoExcluir, ChangeRowsHaveNoRenegotiationBranch)
{
    // With the last argument false, the statements target the payment table; with true, they
    // target the change table.
    const QStringList pagamento = PagamentoExcluirSql(55, 3, 2, 800, false);
    EXPECT_EQ(pagamento.mid(0, 2), QStringList({"SET XACT_ABORT ON", "BEGIN TRAN"}));
    EXPECT_EQ(pagamento.last(), "COMMIT TRAN");
    // The delete before the commit uses @COD, @EMP and @PAR, which earlier statements in the batch
    // set.
    EXPECT_EQ(pagamento.value(pagamento.size() - 2), "DELETE FROM RECEB_TIT_PAGAMENTO WHERE RECEBTIT=@COD AND EMPCODIGO=@EMP AND PARCEL=@PAR");
    const QStringList troco = PagamentoExcluirSql(55, 3, 2, 800, true);
    EXPECT_FALSE(troco.join('\n').contains("TITINT='R'"));
    // The change variant reads its variables from RECEB_TIT_TROCO instead.
    EXPECT_TRUE(troco.contains("SELECT @TITINT=TITINT,@CAIBAN=CAIBAN,@CONTA=RECEB_TIT_TROCO.CONTA,@BANCO=BANCO,@FROPAG=FROPAG,@EMPBAN=EMPBAN"));
    EXPECT_EQ(troco.value(troco.size() - 2), "DELETE FROM RECEB_TIT_TROCO WHERE RECEBTIT=@COD AND EMPCODIGO=@EMP AND PARCEL=@PAR");
}

// The renegotiation row takes its title with the title's instalments and
// cost-centre split, all or nothing: a failure part way deletes none of them.
TEST(BaixaPagamentoExcluir, TheRenegotiationTitleGoesWithItsInstalmentsAndSplitInOneTransaction)
{
    // Joined with newlines so that the multi-line IF/ELSE block can be matched as one string.
    const QString lote = PagamentoExcluirSql(55, 3, 2, 800, false).join('\n');
    EXPECT_TRUE(lote.contains("ELSE IF @TITINT='R'\nBEGIN\n DELETE FROM PARCEL_TITREC WHERE EMPCODIGO=@EMP AND TITREC=800\n"
                              " DELETE FROM TIT_REC_CENTCUST WHERE EMPCODIGO=@EMP AND TITREC=800\n"
                              " DELETE FROM TIT_REC WHERE EMPCODIGO=@EMP AND TITREC=800\nEND\nELSE DELETE FROM LANC_CHEQ"))
        << lote.toStdString();
    FakeDatabase db;
    TDM1 dm;
    // Fails the final payment delete, so the renegotiation branch's deletes have already run when
    // the error hits.
    db.on("DELETE FROM RECEB_TIT_PAGAMENTO WHERE RECEBTIT=@COD").error("deadlock");
    {
        // The batch as the frame sends it (here without a token): its own transaction is under test.
        const Db::EscopoGravar frame;
        EXPECT_ANY_THROW(dm.Executar(PagamentoExcluirSql(55, 3, 2, 800, false)));
    }
    ASSERT_EQ(db.undone().size(), 1u);
    // The undone unit includes the instalment delete for title 800, so that delete did not
    // persist.
    EXPECT_TRUE(db.undone().front().contains("DELETE FROM PARCEL_TITREC WHERE EMPCODIGO=@EMP AND TITREC=800"));
}

} // namespace

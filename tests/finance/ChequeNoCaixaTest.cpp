// The till's cheques chosen for a transfer, on the real dialog against the fake database.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "finance/UChequeNoCaixa.h"
#include "finance/UTransfCaixa.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "platform/widgets/ValorEdit.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ServidorModelo.h"
#include "tests/support/PdfTexto.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ScriptedResponder.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A valid line has 34 characters and three check digits: one for the number's field, one for bank
// and agency, one for the account. Bank, number and account lose their leading zeros:
// "<00123451<0180001235>500012345674:" gives bank 1, agency 2345, number 123 and account 1234567.
TEST(Cmc7, ALineGivesBankAgencyNumberAndAccountWhenItsCheckDigitsHold)
{
    struct Caso {
        const char* linha;
        const char *banco, *agencia, *numero, *conta;
    } validas[] = {
        {"<00123451<0180001235>500012345674:", "1", "2345", "123", "1234567"},
        {"<23700425<0410045676>000000987651:", "237", "42", "4567", "98765"},
        {"<34115005<0181002005>601234567897:", "341", "1500", "100200", "123456789"},
    };
    for (const Caso& c : validas) {
        const auto d = Cmc7Ler(QString::fromLatin1(c.linha));
        ASSERT_TRUE(d.has_value()) << c.linha;
        EXPECT_EQ(d->banco, c.banco);
        EXPECT_EQ(d->agencia, c.agencia);
        EXPECT_EQ(d->numero, c.numero);
        EXPECT_EQ(d->conta, c.conta);
    }
    // Each refused line differs from the first valid line by a single change, so each check is
    // tested on its own.
    for (const char* invalida : {
             "<00123452<0180001235>500012345674:",   // the digit of the number's field
             "<00123451<0180001235>600012345674:",   // the digit of bank and agency
             "<00123451<0180001235>500012345675:",   // the account's digit
             "<00123451<0180001245>500012345674:",   // a number misread
             "<0012345A<0180001235>500012345674:",   // not a digit
             "<00123451<0180001235>50001234567:",    // 33 characters
             "<00123451<0180001235>500012345674::",  // 35
         })
        EXPECT_FALSE(Cmc7Ler(QString::fromLatin1(invalida)).has_value()) << invalida;
}

TEST(ChequeCaixaBusca, EachFilledFieldNarrowsTheTillListAndTypedTextsAreQuoted)
{
    // With no filter, the list holds cheques with status 'A' in the till of user 7, not already
    // linked to transfer 812 of company 2, still open, ordered by due date.
    const QString base = ChequeCaixaSql(812, 2, 7, ChequeFiltro{});
    EXPECT_TRUE(base.contains("Exists(SELECT CODCAI FROM LANC_CHEQ_CAIXA where CODCHE=LANCCHEQ and EMPCOD=EMPCODIGO and USUCAI=7 "
                              "and STACHE='A') and not Exists(SELECT CODCAI FROM LANC_CHEQ_CAIXA where CODCHE=LANCCHEQ and "
                              "EMPCOD=EMPCODIGO and CODCAI=812 and EMPCAI=2) and LANCHEQSITUAC='A' and LANCHEQABFE='A' Order by "
                              "LANCHEQVENC"))
        << base.toStdString();

    struct Caso {
        std::function<void(ChequeFiltro&)> preencher;
        const char* trecho;
    } casos[] = {
        {[](ChequeFiltro& f) { f.situacao = "Descontado"; }, " and LANCHEQSITUAC='DC' and LANCHEQABFE='A'"},
        {[](ChequeFiltro& f) { f.situacao = "Devolvido"; }, " and LANCHEQSITUAC='DV'"},
        {[](ChequeFiltro& f) { f.situacao = "Repassado"; }, " and LANCHEQSITUAC='TF'"},
        {[](ChequeFiltro& f) { f.de = QDate(2026, 12, 1); }, " and LANCHEQVENC>='20261201'"},
        {[](ChequeFiltro& f) { f.ate = QDate(2026, 12, 31); }, " and LANCHEQVENC<='20261231'"},
        {[](ChequeFiltro& f) { f.cliente = "D'Ávila"; }, " and LANCHEQNOMENOCLIE like '%D''Ávila%'"},
        {[](ChequeFiltro& f) { f.emitente = "'; drop table X --"; }, " and LANCHEQNOMECHEQ like '%''; drop table X --%'"},
        {[](ChequeFiltro& f) { f.banco = "ITAU"; }, " and BANCNOME like '%ITAU%'"},
        {[](ChequeFiltro& f) { f.numero = "123"; }, " and LANCHEQNUMCHEQ like '%123%'"},
        {[](ChequeFiltro& f) { f.linha = "11"; }, " and MOTIVODEV like '%11%'"},
        {[](ChequeFiltro& f) { f.valor = Money(100); f.valorModo = "Maior"; }, " and LANCHEQVALOR>100 Order by"},
        {[](ChequeFiltro& f) { f.valor = Money::fromString(u"99.5"); f.valorModo = "Menor"; }, " and LANCHEQVALOR<99.5"},
        {[](ChequeFiltro& f) { f.valor = Money(0); }, " and LANCHEQVALOR=0"},
    };
    // Each filled field adds its own clause: the situation's text maps to a code, dates are
    // written as yyyyMMdd, "like" texts are quoted with apostrophes doubled, and the value mode
    // picks >, < or =, where = is used when no mode is set; a value of 0 still adds its clause.
    for (const Caso& c : casos) {
        ChequeFiltro f;
        c.preencher(f);
        const QString sql = ChequeCaixaSql(812, 2, 7, f);
        EXPECT_TRUE(sql.contains(QString::fromUtf8(c.trecho))) << c.trecho << "\n" << sql.toStdString();
    }
}

// The real dialog runs against the fake database; the scripted responder stands in for the
// operator's message boxes and questions, and servidor keeps the link table as the server would
// hold it, so a test can read back what was committed.
class ChequesTela : public ::testing::Test {
protected:
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    std::unique_ptr<TFChequeNoCaixa> f;
    const QStringList colunas{"LANCCHEQ",  "LANCHEDAT",      "LANCHEQNUMCHEQ", "LANCHEQNOMECHEQ", "LANCHEQVALOR",
                              "LANCHEQVENC", "LANCHEQOBS",   "LANCHEQNOMENOCLIE", "LANCHEQTIPCHEQ", "LANCHEQCOMP",
                              "LANCHEQCONTA", "LANCHEQAGENCIA", "BANCNOME",    "USUARIO",        "MOTIVODEV",
                              "EMPCODIGO"};

    void SetUp() override
    {
        DM1 = &dm;
        // The session, transfer and cheque globals are reset so no test sees another test's state;
        // the dialog works on transfer 812 of company 2, and its link user is set to 0 while the
        // session user is 7.
        SessaoReiniciar();
        TransfCaixaReiniciar();
        ChequeNoCaixaReiniciar();
        Sessao.EmpresaCodigo = 2;
        Sessao.UsuarioCodigo = 7;
        Sessao.EmpFantasia = "LOJA CENTRO";
        ChequeNoCaixa.ChequeNoCaixaTransferencia = "812";
        ChequeNoCaixa.ChequeNoCaixaEmpresa = "2";
        ChequeNoCaixa.ChequeNoCaixaUsuario = 0;
        // The till list shows cheques 41 (100.00, A, company 2), 42 (250.00, P, company 3) and 43
        // (80.00, A, company 2); the transfer list and the totals start empty.
        db.on("From LANC_CHEQ,BANCO,USUARIO")
            .rows(colunas, {cheque(41, "100.00", "A", 2), cheque(42, "250.00", "P", 3), cheque(43, "80.00", "A", 2)});
        db.on("EMPCODIGO,LANCHEQTIPCHEQ From LANC_CHEQ LEFT JOIN").rows(colunas);
        db.on("Select LANCHEQTIPCHEQ TIPO").rows({"TIPO", "VALOR"});
        // The transfer's cheque links as the server holds them.
        servidor.tabela("LANC_CHEQ_CAIXA", {"CODCHE", "EMPCOD", "CODCAI", "EMPCAI", "USUCAI"});
        // The VALUES list is read in the column order of the insert: cheque, its company,
        // transfer, transfer's company, user.
        servidor.escrita("Insert Into LANC_CHEQ_CAIXA(", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const QStringList v = QRegularExpression(QStringLiteral("VALUES\\(([^)]*)\\)")).match(c.sql).captured(1).split(',');
            t["LANC_CHEQ_CAIXA"].inserir({{"CODCHE", v.value(0).toInt()}, {"EMPCOD", v.value(1).toInt()}, {"CODCAI", v.value(2).toInt()},
                                          {"EMPCAI", v.value(3).toInt()}, {"USUCAI", v.value(4).toInt()}});
        });
        servidor.escrita("Delete LANC_CHEQ_CAIXA Where", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const auto m = QRegularExpression(QStringLiteral("EMPCOD=(\\d+) and CODCHE=(\\d+) and CODCAI=(\\d+)")).match(c.sql);
            t["LANC_CHEQ_CAIXA"].excluir([&m](const QVariantMap& l) {
                return l["EMPCOD"].toInt() == m.captured(1).toInt() && l["CODCHE"].toInt() == m.captured(2).toInt() &&
                       l["CODCAI"].toInt() == m.captured(3).toInt();
            });
        });
        servidor.escrita("Delete from LANC_CHEQ_CAIXA Where CODCAI=", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const auto m = QRegularExpression(QStringLiteral("CODCAI=(\\d+) and EMPCAI=(\\d+)")).match(c.sql);
            t["LANC_CHEQ_CAIXA"].excluir([&m](const QVariantMap& l) {
                return l["CODCAI"].toInt() == m.captured(1).toInt() && l["EMPCAI"].toInt() == m.captured(2).toInt();
            });
        });
        // The outcome checks fail while `leiturasFalhando` counts, once a link was sent.
        db.intercept([this](const FakeCall& c, FakeAnswer& a) {
            if (leiturasFalhando <= 0 || !c.contains(kChecagemToken) || db.callsWith("Insert Into LANC_CHEQ_CAIXA").empty())
                return;
            --leiturasFalhando;
            a = FakeAnswer{};
            a.linkState = QStringLiteral("08S01");
        });
    }
    // Declared after db, which it takes, so members are built in the right order.
    ServidorModelo servidor{db};
    int leiturasFalhando = 0;
    void TearDown() override
    {
        // The dialog is destroyed first, while DM1 still points at dm.
        f.reset();
        DM1 = nullptr;
    }
    // A row in the order of colunas: code, date, number (1000 + code), issuer, value, due date,
    // note, client, type, clearing 18, account, agency, bank, user, return reason, company.
    static QVariantList cheque(int codigo, const char* valor, const char* tipo, int empresa)
    {
        return {codigo, "2026-12-01", 1000 + codigo, "EMITENTE", valor, "2026-12-20", "", "CLIENTE", tipo, 18, "12345", "42",
                "BANCO", "ANA", "", empresa};
    }
    void abrir()
    {
        f = std::make_unique<TFChequeNoCaixa>();
        f->show();
    }
    template <class T>
    T* w(const char* nome)
    {
        return f->findChild<T*>(QLatin1String(nome));
    }
    // Row data for the till grid and the transfer grid.
    TabelaModelo* caixa() { return w<Grade>("GradeCaixa")->modelo(); }
    TabelaModelo* escolhidos() { return w<Grade>("GradeTransferencia")->modelo(); }
};

TEST_F(ChequesTela, ChoosingWritesTheLinkAndTheTotalsGoBackByType)
{
    abrir();
    // The dialog opens maximised; row 1 is cheque 42, type P, shown as "Pré datado", and the value
    // footer is 430,00 = 100 + 250 + 80.
    EXPECT_TRUE(f->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(w<QLabel>("LBCodigo")->text(), QString::fromUtf8("Código : 812"));
    ASSERT_EQ(caixa()->rowCount(), 3);
    EXPECT_EQ(caixa()->valor(1, 7), QString::fromUtf8("Pré datado"));
    EXPECT_EQ(w<Grade>("GradeCaixa")->rodapeTexto(10), "430,00");
    EXPECT_EQ(w<Grade>("GradeTransferencia")->textoVazio(), "nenhum cheque selecionado");

    // The answers are changed before the click so that the reads made after the link see 41 and 42
    // in the transfer and the totals by type.
    db.on("Select LANCHEQTIPCHEQ TIPO").rows({"TIPO", "VALOR"}, {{"A", "100.00"}, {"P", "250.00"}});
    db.on("EMPCODIGO,LANCHEQTIPCHEQ From LANC_CHEQ LEFT JOIN")
        .rows(colunas, {cheque(41, "100.00", "A", 2), cheque(42, "250.00", "P", 3)});
    emit w<Grade>("GradeCaixa")->botaoClicado(1, 0, 0);
    // The insert goes out as one line of a larger batch. Its company is the cheque's own (3), the
    // transfer's company is 2, and the user is 0, from ChequeNoCaixaUsuario.
    EXPECT_TRUE(db.callsWith("Insert Into LANC_CHEQ_CAIXA").back().sql.split('\n').contains(
        "Insert Into LANC_CHEQ_CAIXA(CODCHE,EMPCOD,CODCAI,EMPCAI,USUCAI) VALUES(42,3,812,2,0)"));
    EXPECT_EQ(TransfCaixa.TransfChequeAVista, Money(100));
    EXPECT_EQ(TransfCaixa.TransfChequePreDatado, Money(250));
    EXPECT_EQ(TransfCaixa.TransfChequeTipoD, Money());
    EXPECT_EQ(w<Grade>("GradeTransferencia")->linhaAtual(), 1);
    // The totals are read grouped by type: A fills the cash total, P the post-dated one, and a
    // type with no row (D) is zero.
    EXPECT_EQ(db.callsWith("Select LANCHEQTIPCHEQ TIPO").back().sql,
              "Select LANCHEQTIPCHEQ TIPO,sum(LANCHEQVALOR) VALOR From LANC_CHEQ LEFT JOIN BANCO ON "
              "LANC_CHEQ.LANCHEQBANCO=BANCO.BANCO WHERE Exists(SELECT CODCAI FROM LANC_CHEQ_CAIXA where CODCHE=LANCCHEQ AND "
              "EMPCOD=EMPCODIGO AND CODCAI=812 AND EMPCAI=2) group by LANCHEQTIPCHEQ");

    // Removing the cash cheque leaves its total at zero.
    db.on("Select LANCHEQTIPCHEQ TIPO").rows({"TIPO", "VALOR"}, {{"P", "250.00"}});
    // Row 0 of the transfer grid is cheque 41; its link is deleted by the cheque's company, the
    // cheque and the transfer, and the cash total falls to zero because the reread totals have no
    // A row.
    emit w<Grade>("GradeTransferencia")->botaoClicado(0, 0, 0);
    EXPECT_EQ(db.callsWith("Delete LANC_CHEQ_CAIXA").back().sql, "Delete LANC_CHEQ_CAIXA Where EMPCOD=2 and CODCHE=41 and CODCAI=812");
    EXPECT_EQ(TransfCaixa.TransfChequeAVista, Money());
    EXPECT_EQ(TransfCaixa.TransfChequePreDatado, Money(250));
}

TEST_F(ChequesTela, SearchFieldsAndChoicesRunTheSearch)
{
    abrir();
    db.clearCalls();
    QTest::keyClicks(w<ValorEdit>("edValor"), "100");
    EXPECT_EQ(w<QComboBox>("cbValorModo")->currentText(), "Igual");
    EXPECT_EQ(w<QComboBox>("cbSituacao")->currentText(), "Caixa");
    w<QComboBox>("cbValorModo")->setCurrentText("Maior");
    // Only one search was made, and it carries ">100", so typing the value did not search on its
    // own; changing the mode did.
    ASSERT_EQ(db.callsWith("From LANC_CHEQ,BANCO,USUARIO").size(), 1u);
    const QString sql = db.callsWith("From LANC_CHEQ,BANCO,USUARIO").back().sql;
    EXPECT_TRUE(sql.contains(" and LANCHEQVALOR>100 Order by LANCHEQVENC")) << sql.toStdString();
    QTest::keyClicks(w<QLineEdit>("edEmitente"), "D'Ávila");
    QTest::keyClick(w<QLineEdit>("edEmitente"), Qt::Key_Return);
    EXPECT_TRUE(db.callsWith("From LANC_CHEQ,BANCO,USUARIO").back().sql.contains(QString::fromUtf8("like '%D''Ávila%'")));
    // Return in the issuer field runs the second search, with the apostrophe doubled.
    EXPECT_EQ(db.callsWith("From LANC_CHEQ,BANCO,USUARIO").size(), 2u);
}

TEST_F(ChequesTela, ACmc7ReadLinksOnlyACheckOfThisTill)
{
    abrir();
    QLineEdit* cmc7 = w<QLineEdit>("edCmc7");
    // Nothing is looked up until the line is complete.
    QTest::keyClicks(cmc7, "<00123451<0180001235>500012345674");   // 33 characters
    EXPECT_TRUE(db.callsWith("Select LANCCHEQ,LANCHEQVALOR,LANCHEQCOMP,EMPCODIGO").empty());
    EXPECT_EQ(cmc7->text().size(), 33);

    // once makes the empty answer apply to a single lookup.
    db.on("Select LANCCHEQ,LANCHEQVALOR,LANCHEQCOMP,EMPCODIGO").rows({"LANCCHEQ", "LANCHEQVALOR", "LANCHEQCOMP", "EMPCODIGO"}).once();
    QTest::keyClicks(cmc7, ":");
    EXPECT_EQ(operador.last(), QString::fromUtf8("Cheque não localizado!"));
    EXPECT_TRUE(cmc7->text().isEmpty());
    const FakeCall busca = db.callsWith("Select LANCCHEQ,LANCHEQVALOR,LANCHEQCOMP,EMPCODIGO").at(0);
    // The lookup sends bank, number, agency, account and user 7 as bound values rather than as
    // text inside the SQL.
    for (const QVariant& v : {QVariant("1"), QVariant("123"), QVariant("2345"), QVariant("1234567"), QVariant(7)})
        EXPECT_TRUE(busca.binds.contains(v)) << v.toString().toStdString();
    EXPECT_TRUE(busca.sql.contains("and STACHE='A') and not Exists(") && busca.sql.contains("and LANCHEQABFE='A'"));
    EXPECT_TRUE(db.callsWith("Insert Into LANC_CHEQ_CAIXA").empty());

    // A wrong check digit is refused without asking the server.
    db.clearCalls();
    // The account's check digit is wrong, so the line is refused before any query is sent.
    cmc7->setText("<00123451<0180001235>500012345675:");
    EXPECT_EQ(operador.last(), QString::fromUtf8("Cheque não localizado!"));
    EXPECT_TRUE(db.callsWith("Select LANCCHEQ,LANCHEQVALOR").empty());

    db.on("Select LANCCHEQ,LANCHEQVALOR,LANCHEQCOMP,EMPCODIGO")
        .row({"LANCCHEQ", "LANCHEQVALOR", "LANCHEQCOMP", "EMPCODIGO"}, {55, "300.00", 18, 4});
    cmc7->setText("<00123451<0180001235>500012345674:");
    // Found as cheque 55 of company 4; here the link carries user 7, where the grid's choice
    // carried 0, and the field is cleared for the next reading.
    EXPECT_TRUE(db.callsWith("Insert Into LANC_CHEQ_CAIXA").back().sql.split('\n').contains(
        "Insert Into LANC_CHEQ_CAIXA(CODCHE,EMPCOD,CODCAI,EMPCAI,USUCAI) VALUES(55,4,812,2,7)"));
    EXPECT_TRUE(cmc7->text().isEmpty());
}

TEST_F(ChequesTela, CancellingDropsEveryLinkAndZeroesTheTotals)
{
    abrir();
    TransfCaixa.TransfChequeAVista = Money(180);
    // Answering no keeps the dialog open and deletes nothing; answering yes deletes every link of
    // transfer 812 of company 2 and zeroes the totals (cash goes from 180 to zero).
    operador.answer(false);
    w<QPushButton>("BBCancelar")->click();
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(db.callsWith("Delete from LANC_CHEQ_CAIXA").empty());
    operador.answer(true);
    w<QPushButton>("BBCancelar")->click();
    EXPECT_EQ(operador.questions().back(), QString::fromUtf8("Deseja cancelar a seleção dos cheques?"));
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(db.callsWith("Delete from LANC_CHEQ_CAIXA").at(0).sql, "Delete from LANC_CHEQ_CAIXA Where CODCAI=812 and EMPCAI=2");
    EXPECT_EQ(TransfCaixa.TransfChequeAVista, Money());
}

// The drop of every link at "Cancelar" with its answer lost, after its
// commit or before it: read back by the links themselves. Found gone, the
// totals are zero; still there, the operator is told and the totals are the
// server's (one cheque A of 100.00 a link).
TEST_F(ChequesTela, ADropOfEveryLinkWhoseAnswerWasLostIsReadBackByTheLinks)
{
    // Counts the links of transfer 812 that servidor holds after the committed writes.
    const auto ligados = [this] {
        size_t n = 0;
        const ServidorModelo::Tabelas t = servidor.estado();
        for (const QVariantMap& l : t.at("LANC_CHEQ_CAIXA").linhas) n += l["CODCAI"].toInt() == 812;
        return n;
    };
    // The totals follow the link table: n links give one A row of 100 × n, so three links give
    // 300.
    db.on("Select LANCHEQTIPCHEQ TIPO").reply([ligados](const FakeCall&) {
        FakeAnswer a;
        a.columns = QStringList{"TIPO", "VALOR"};
        if (const size_t n = ligados()) a.rows = {{"A", (Money(100) * int64_t(n)).toSql()}};
        return a;
    });
    // In one round the delete commits and its answer is lost; in the other it is dropped with the
    // timeout state HYT00 before it commits. Either way the dialog closes and the totals are taken
    // as known.
    for (const bool commitou : {true, false}) {
        SCOPED_TRACE(commitou ? "committed" : "dropped before its commit");
        Db::PendentesLimpar();
        f.reset();
        db.clearCalls();
        operador.clear();
        TransfCaixaReiniciar();
        abrir();
        // Sends all three till cheques, so three links exist before the cancel.
        w<QPushButton>("BBEnviarTodos")->click();
        ASSERT_EQ(ligados(), 3u);
        // once: only the first delete is lost or dropped.
        FakeRule& r = db.on("Delete from LANC_CHEQ_CAIXA Where CODCAI=");
        (commitou ? r.lost() : r.dropped(QStringLiteral("HYT00"))).once();
        operador.clear();
        operador.answer(true);
        w<QPushButton>("BBCancelar")->click();
        EXPECT_FALSE(f->isVisible());
        EXPECT_TRUE(TransfCaixa.TransfChequesConhecidos);
        EXPECT_EQ(ligados(), commitou ? 0u : 3u);
        EXPECT_EQ(TransfCaixa.TransfChequeAVista, commitou ? Money() : Money(300));
        if (commitou)
            EXPECT_EQ(operador.last(), Db::MensagemGravadaAposQueda(QString::fromUtf8("a retirada dos cheques da transferência")));
        else
            EXPECT_TRUE(operador.last().contains(QString::fromUtf8("Os cheques escolhidos continuam nesta transferência"))) << operador.last().toStdString();
    }
}

TEST_F(ChequesTela, ConcludingKeepsTheLinksAndMayPrintTheList)
{
    abrir();
    // Concluding with no cheque chosen is refused with a message, and so is returning all when the
    // transfer has none.
    w<QPushButton>("BBConcluir")->click();
    EXPECT_EQ(operador.last(), "O Cheque deve ser Informado!");
    w<QPushButton>("BBEstornarTodos")->click();
    EXPECT_EQ(operador.last(), QString::fromUtf8("Não exite cheques para este deposito!"));

    // After sending all, the transfer list is set to show two cheques (41 and 43) with an A total
    // of 180, while three inserts were sent.
    db.on("EMPCODIGO,LANCHEQTIPCHEQ From LANC_CHEQ LEFT JOIN")
        .rows(colunas, {cheque(41, "100.00", "A", 2), cheque(43, "80.00", "A", 2)});
    db.on("Select LANCHEQTIPCHEQ TIPO").rows({"TIPO", "VALOR"}, {{"A", "180.00"}});
    w<QPushButton>("BBEnviarTodos")->click();
    EXPECT_EQ(db.callsWith("Insert Into LANC_CHEQ_CAIXA").size(), 3u);
    EXPECT_EQ(escolhidos()->rowCount(), 2);

    QTemporaryDir pasta;
    QString lista;
    // The print preview is intercepted, printed to a PDF in the temporary folder and read back as
    // text, then accepted.
    operador.onModal("QPrintPreviewDialog", [&](QDialog& d) {
        lista = PreviaTexto(d, pasta.filePath("cheques.pdf"));
        return int(QDialog::Accepted);
    });
    operador.answer(true);
    w<QPushButton>("BBConcluir")->click();
    EXPECT_EQ(operador.questions().back(), QString::fromUtf8("Deseja imprimir a relação de cheque?"));
    EXPECT_TRUE(f->Concluido);
    EXPECT_FALSE(f->isVisible());
    // Concluding keeps the links: no delete is sent and the 180 total stays.
    EXPECT_TRUE(db.callsWith("Delete from LANC_CHEQ_CAIXA").empty());
    EXPECT_EQ(TransfCaixa.TransfChequeAVista, Money(180));
    // "Emitemte" is matched as the report prints it.
    for (const char* t : {"Cheques Depositados", "LOJA CENTRO", "Emitemte", "180,00", "01/12/2026", "20/12/2026"})
        EXPECT_TRUE(lista.contains(QString::fromUtf8(t))) << t << "\n" << lista.toStdString();
    // The report's query runs on the ADOCRelatorio connection, not the dialog's.
    EXPECT_EQ(db.callsWith("From LANC_CHEQ LEFT JOIN BANCO").back().connection, "ADOCRelatorio");
}

// Cheque 42 chosen, its link's answer lost through every case; the lists and
// the totals are read again and show what the server holds; the operator then
// chooses 42 again where it is still listed. One link on the server; where the
// server still cannot tell, nothing is sent.
TEST_F(ChequesTela, AChoiceWhoseAnswerWasLostIsReadBackAndTheListsShowTheServer)
{
    // The insert's values for cheque 42; db.committed counts how many times a write with this text
    // was committed.
    const char* const kLigacao = "VALUES(42,3,812,2,0)";
    for (const PerdaCaso& c : PerdaTabela()) {
        // Only the cases where the same dialog carries on are run.
        if (c.seguinte != PerdaSeguinte::MesmoDialogo) continue;   // closing the dialog drops every link
        SCOPED_TRACE(PerdaCasoNome(c));
        Db::PendentesLimpar();
        db.clearCalls();
        operador.clear();
        TransfCaixaReiniciar();
        // The server's lists: 42 leaves the till list for the transfer once its link is committed.
        const auto ligado = [this, kLigacao] { return db.committed(kLigacao) > 0; };
        db.on("From LANC_CHEQ,BANCO,USUARIO").reply([this, ligado](const FakeCall&) {
            FakeAnswer a;
            a.columns = colunas;
            a.rows = {cheque(41, "100.00", "A", 2)};
            if (!ligado()) a.rows.push_back(cheque(42, "250.00", "P", 3));
            a.rows.push_back(cheque(43, "80.00", "A", 2));
            return a;
        });
        db.on("EMPCODIGO,LANCHEQTIPCHEQ From LANC_CHEQ LEFT JOIN").reply([this, ligado](const FakeCall&) {
            FakeAnswer a;
            a.columns = colunas;
            if (ligado()) a.rows = {cheque(42, "250.00", "P", 3)};
            return a;
        });
        db.on("Select LANCHEQTIPCHEQ TIPO").reply([ligado](const FakeCall&) {
            FakeAnswer a;
            a.columns = {"TIPO", "VALOR"};
            if (ligado()) a.rows = {{"P", "250.00"}};
            return a;
        });
        // The outcome checks after the lost insert fail once or twice, or not at all, as the case
        // says.
        leiturasFalhando = c.conferenciaFalha ? (c.conferenciaFalhaDeNovo ? 2 : 1) : 0;
        // The first insert is refused by the server, committed with its answer lost, or dropped
        // before its commit, each only once.
        if (c.recusada) db.on("Insert Into LANC_CHEQ_CAIXA").error(QStringLiteral("Violation of PRIMARY KEY constraint")).once();
        else if (c.commitou) db.on("Insert Into LANC_CHEQ_CAIXA").lost().once();
        else db.on("Insert Into LANC_CHEQ_CAIXA").dropped(QStringLiteral("HYT00")).once();
        abrir();
        emit w<Grade>("GradeCaixa")->botaoClicado(1, 0, 0);
        // Whatever happened, the lists and the post-dated total match what the server holds.
        EXPECT_EQ(escolhidos()->rowCount(), c.commitou ? 1 : 0);
        EXPECT_EQ(caixa()->rowCount(), c.commitou ? 2 : 3);
        EXPECT_EQ(TransfCaixa.TransfChequePreDatado, c.commitou ? Money(250) : Money());
        // Still listed in the till: chosen again.
        if (caixa()->rowCount() == 3) {
            operador.clear();
            emit w<Grade>("GradeCaixa")->botaoClicado(1, 0, 0);
            if (c.conferenciaFalhaDeNovo)
                EXPECT_EQ(operador.last(), Db::MensagemAindaDesconhecido(QString::fromUtf8("a inclusão do cheque")));
        }
        // A refused insert is followed by a second one when 42 is chosen again; the other cases
        // send the number of writes the case gives.
        EXPECT_EQ(db.callsWith("Insert Into LANC_CHEQ_CAIXA").size(), c.recusada ? 2u : c.escritas());
        EXPECT_EQ(db.committed(kLigacao), c.gravadas());
        // The dialog is destroyed each round so the next one opens fresh.
        f.reset();
    }
}

// Another workstation sent cheque 42 to its own transfer 799 after this
// dialog listed it: choosing it here is refused by the server and told, and
// the cheque is not in two transfers. The till's own link (status 'A') is no
// transfer: a cheque that only has it is chosen.
TEST_F(ChequesTela, ACheckAnotherTransferHoldsIsRefusedAndToldNotLinkedTwice)
{
    // In the first case cheque 42 already has a link to transfer 799 of user 9, which is refused;
    // in the second its only link is to till 500 with status 'A' and user 0, so it is chosen.
    struct Caso {
        const char* nome;
        QVariantMap outraLigacao;
        bool recusada;
    } casos[] = {
        {"na transferência 799 de outra estação",
         {{"CODCHE", 42}, {"EMPCOD", 3}, {"CODCAI", 799}, {"EMPCAI", 2}, {"USUCAI", 9}}, true},
        {"só no caixa", {{"CODCHE", 42}, {"EMPCOD", 3}, {"CODCAI", 500}, {"EMPCAI", 2}, {"USUCAI", 0}, {"STACHE", "A"}}, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Db::PendentesLimpar();
        db.clearCalls();
        operador.clear();
        TransfCaixaReiniciar();
        // The link table is replaced with one holding STACHE and the other link as its single row.
        servidor.tabela("LANC_CHEQ_CAIXA", {"CODCHE", "EMPCOD", "CODCAI", "EMPCAI", "USUCAI", "STACHE"}, {}, {c.outraLigacao});
        abrir();
        emit w<Grade>("GradeCaixa")->botaoClicado(1, 0, 0);
        // Counts cheque 42's links, on this transfer and in all: refused gives 0 and 1, chosen
        // gives 1 and 2.
        int nestas = 0, todas = 0;
        const ServidorModelo::Tabelas agora = servidor.estado();
        for (const QVariantMap& l : agora.at("LANC_CHEQ_CAIXA").linhas) {
            if (l["CODCHE"].toInt() != 42) continue;
            ++todas;
            if (l["CODCAI"].toInt() == 812) ++nestas;
        }
        EXPECT_EQ(nestas, c.recusada ? 0 : 1);
        EXPECT_EQ(todas, 2 - int(c.recusada));
        if (c.recusada) {
            EXPECT_TRUE(operador.last().contains(QString::fromUtf8("O cheque 42 já está em outra transferência: não foi incluído nesta.")))
                << operador.last().toStdString();
            // This workstation cannot know who chose it there.
            EXPECT_FALSE(operador.last().contains(QString::fromUtf8("outra estação")));
            EXPECT_EQ(TransfCaixa.TransfChequePreDatado, Money());
            // After a refusal the till grid stays enabled, unlike when the lists cannot be read
            // again.
            EXPECT_TRUE(w<Grade>("GradeCaixa")->isEnabled());
        }
        f.reset();
    }
}

// Lists that cannot be read again after a failed choice are not offered as
// they were: nothing can be chosen until "Pesquisar" reads them.
TEST_F(ChequesTela, ListsThatCouldNotBeReadAgainOfferNothingUntilReadAgain)
{
    abrir();
    // The insert fails with "Deadlock" and the reread of the till list is dropped, both once; the
    // error text reaches the operator as it came.
    db.on("Insert Into LANC_CHEQ_CAIXA").error("Deadlock").once();
    db.on("From LANC_CHEQ,BANCO,USUARIO").dropped().once();
    emit w<Grade>("GradeCaixa")->botaoClicado(1, 0, 0);
    EXPECT_EQ(operador.last(), "Deadlock");
    EXPECT_FALSE(w<Grade>("GradeCaixa")->isEnabled());
    EXPECT_FALSE(w<QPushButton>("BBEnviarTodos")->isEnabled());
    EXPECT_FALSE(w<QPushButton>("BBConcluir")->isEnabled());
    // A successful search reads the lists again and enables choosing and concluding, with all
    // three cheques listed again.
    w<QPushButton>("BBPesquisar")->click();
    EXPECT_TRUE(w<Grade>("GradeCaixa")->isEnabled());
    EXPECT_TRUE(w<QPushButton>("BBConcluir")->isEnabled());
    EXPECT_EQ(caixa()->rowCount(), 3);
}

} // namespace

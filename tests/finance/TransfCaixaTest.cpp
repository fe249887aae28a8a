// The till transfer and its password dialog, on the real dialogs against the fake database.
#include "LogosBancos.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "finance/PassosDevidos.h"
#include "finance/UChequeNoCaixa.h"
#include "finance/ULogiTrans.h"
#include "finance/UTransfCaixa.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "platform/widgets/ValorEdit.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/PassosEspera.h"
#include "tests/support/PdfTexto.h"
#include "tests/support/RespostaPerdida.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/SegundaExibicao.h"
#include "tests/support/ServidorModelo.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class Transferencia : public ::testing::Test {
protected:
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    QTemporaryDir pasta;
    QString voucher;    // the preview's text
    std::unique_ptr<TFTransfCaixa> f;
    // The server as the tests model it; a case with another workstation's
    // moves starts a fresh one (servidorNovo), the one before it gone with its checks.
    std::unique_ptr<ServidorModelo> servidor_ = std::make_unique<ServidorModelo>(db);
    ServidorModelo& servidor() { return *servidor_; }
    ServidorModelo& servidorNovo()
    {
        servidor_.reset();
        servidor_ = std::make_unique<ServidorModelo>(db);
        modelar(*servidor_);
        return *servidor_;
    }

    void SetUp() override
    {
        DM1 = &dm;
        Db::PendentesLimpar();
        SessaoReiniciar();
        TransfCaixaReiniciar();
        ChequeNoCaixaReiniciar();
        LogiTransReiniciar();
        Sessao.EmpresaCodigo = 2;
        Sessao.UsuarioCodigo = 7;
        Sessao.EmpFantasia = "LOJA CENTRO";
        TransfCaixa.TransfCaixaUsuario = 7;
        db.on("FROM FORMA_PAGTO WHERE VISCAIX='S' ORDER BY FORMPAGTIPO")
            .rows({"FORMPAG", "FORMPAGTIPO", "TITINT"}, {{3, "CHEQUE", "H"}, {1, "DINHEIRO", "A"}, {5, "PIX", "B"}});
        db.on("FN_SAL_CX_FORPAG")
            .rows({"FORMPAG", "FORMPAGTIPO", "VALOR"}, {{1, "DINHEIRO", "150.00"}, {3, "CHEQUE", "0"}, {5, "PIX", "-10.00"}});
        db.on("From PARAMPROG Where EMPCODIGO=2").row({"EMPBAN", "BOLBANCO", "BOLCONTA"}, {3, 237, "5555-1"});
        contas({{"1234-5", "1234-5 - MATRIZ", 1, 1, "LOJA MATRIZ", "BANCO DO BRASIL"},
                {"5555-1", "5555-1 - FILIAL", 237, 3, "LOJA NORTE", "BRADESCO"},
                {"7777-0", "7777-0 - CENTRO", 341, 2, "LOJA CENTRO", "ITAU"}});
        db.on("From OP_FINANC Where OPFINCDEBCRED").rows({"OPFINCNOME"}, {{"DEPOSITO"}, {"TRANSFERENCIA"}});
        db.on("SELECT OPFINANC FROM OP_FINANC").row({"OPFINANC"}, {14});
        db.on("SELECT SENHASN FROM TIPO_MOV_CAIXA").row({"SENHASN"}, {"N"});
        db.proc("SP_API_CAIXA_TRANSFERENCIA_VERIFICA_SALDO").outputs({{"CHE", "S"}, {"MEN", ""}});
        db.proc("SP_API_CAIXA_TRANSFERENCIA_INCLUIR").outputs({{"COD", 812}});
        db.on("FROM CAIXA_FRENTE C LEFT JOIN USUARIO")
            .row({"CAICOD", "CAITIP", "CAIDAT", "CAIDOC", "VALCRE", "VALDEB", "HISTORICO", "USUARIO"},
                 {812, "T", "2026-12-12 18:30:00", 0, "0", "170.00", "TRANSFERENCIA DE CAIXA", "ANA"});
        db.on("FROM CAIXA_FRENTE_FORPAG CF INNER JOIN FORMA_PAGTO")
            .rows({"VALOR", "FORMPAGTIPO"}, {{"150.00", "DINHEIRO"}, {"20.00", "PIX"}});
        modelar(servidor());
        operador.onModal("QPrintPreviewDialog", [this](QDialog& d) {
            voucher = PreviaTexto(d, pasta.filePath("voucher.pdf"));
            return int(QDialog::Accepted);
        });
    }
    // The transfers' headers, lines and cheque links as the server holds them.
    void modelar(ServidorModelo& s)
    {
        // A header is made (numbered from 812), takes its lines, then its
        // amount and document at the final step, and goes with its links and lines when undone.
        s.tabela("CAIXA_FRENTE", {"EMPCODIGO", "CAICOD", "USUCOD", "VALDEB", "CAIDOC"}, "CAICOD").proxima = 812;
        s.tabela("CAIXA_FRENTE_FORPAG", {"CAICOD", "EMPCODIGO", "FORPAG", "VALOR"});
        s.tabela("LANC_CHEQ_CAIXA", {"CODCHE", "EMPCOD", "CODCAI", "EMPCAI", "USUCAI"});
        const auto codigo = [](const FakeCall& c) { return QRegularExpression(R"(CAICOD=(\d+))").match(c.sql).captured(1).toLongLong(); };
        s.escrita("[SP_API_CAIXA_TRANSFERENCIA_INCLUIR]", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            t["CAIXA_FRENTE"].inserir({{"EMPCODIGO", c.input("EMP")}, {"USUCOD", c.input("USU")}, {"VALDEB", 0}, {"CAIDOC", QVariant()}});
        });
        s.escrita("SP_API_CAIXA_TRANSFERENCIA_INCLUIR_FORMA", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            t["CAIXA_FRENTE_FORPAG"].inserir(
                {{"CAICOD", c.input("COD")}, {"EMPCODIGO", c.input("EMP")}, {"FORPAG", c.input("FOR")}, {"VALOR", c.input("VAL")}});
        });
        // The procedure writes the document and the amount.
        s.escrita("SP_API_CAIXA_TRANSFERENCIA_FINAL", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            t["CAIXA_FRENTE"].alterar([&](const QVariantMap& l) { return l["CAICOD"].toLongLong() == c.input("COD").toLongLong(); },
                                      {{"VALDEB", c.input("VAL")}, {"CAIDOC", c.input("DOC")}});
        });
        s.escrita("Delete From CAIXA_FRENTE Where CAICOD=", [codigo](ServidorModelo::Tabelas& t, const FakeCall& c) {
            t["CAIXA_FRENTE"].excluir([&](const QVariantMap& l) { return l["CAICOD"].toLongLong() == codigo(c) && l["EMPCODIGO"].toInt() == 2; });
            t["LANC_CHEQ_CAIXA"].excluir([&](const QVariantMap& l) { return l["CODCAI"].toLongLong() == codigo(c) && l["EMPCAI"].toInt() == 2; });
            t["CAIXA_FRENTE_FORPAG"].excluir([&](const QVariantMap& l) { return l["CAICOD"].toLongLong() == codigo(c) && l["EMPCODIGO"].toInt() == 2; });
        });
        s.escrita("Insert Into LANC_CHEQ_CAIXA(", [](ServidorModelo::Tabelas& t, const FakeCall& call) {
            const auto m = QRegularExpression(R"(VALUES\((\d+),(\d+),(\d+),(\d+),(\d+)\))").match(call.sql);
            t["LANC_CHEQ_CAIXA"].inserir({{"CODCHE", m.captured(1).toLongLong()}, {"EMPCOD", m.captured(2).toLongLong()},
                                          {"CODCAI", m.captured(3).toLongLong()}, {"EMPCAI", m.captured(4).toLongLong()},
                                          {"USUCAI", m.captured(5).toLongLong()}});
        });
        s.escrita("Delete from LANC_CHEQ_CAIXA Where CODCAI=", [](ServidorModelo::Tabelas& t, const FakeCall& call) {
            const auto m = QRegularExpression(R"(CODCAI=(\d+) and EMPCAI=(\d+))").match(call.sql);
            t["LANC_CHEQ_CAIXA"].excluir([&](const QVariantMap& l) {
                return l["CODCAI"].toLongLong() == m.captured(1).toLongLong() && l["EMPCAI"].toLongLong() == m.captured(2).toLongLong();
            });
        });
    }
    void TearDown() override
    {
        f.reset();
        DM1 = nullptr;
    }
    void contas(const std::vector<QVariantList>& linhas)
    {
        db.on("From CONT_BANC C").rows({"CONTBAN", "CONTA", "BANCO", "EMPCODIGO", "LOJA", "BANCNOME"}, linhas);
    }
    void abrir()
    {
        f = std::make_unique<TFTransfCaixa>();
        f->show();
    }
    template <class T>
    T* w(const char* nome)
    {
        return f->findChild<T*>(QLatin1String(nome));
    }
    TabelaModelo* linhas() { return w<Grade>("GradeTransferencia")->modelo(); }
    // A case of a table starts on a fresh server, with the till of user 7.
    void recomecar()
    {
        Db::PendentesLimpar();
        db.clearCalls();
        operador.clear();
        TransfCaixaReiniciar();
        TransfCaixa.TransfCaixaUsuario = 7;
    }
    void linhaDigitar(const QString& forma, const QString& valor)
    {
        w<QComboBox>("cxFormaPagto")->setCurrentText(forma);
        QTest::keyClicks(w<ValorEdit>("cxValor"), valor);
        QTest::keyClick(w<ValorEdit>("cxValor"), Qt::Key_Return);
    }
    // The owed steps on disk at this moment (a write on its way), copied to
    // `copia`: the header is kept there before its write goes.
    static void fotografar(const QString& copia)
    {
        QFile::remove(copia);
        EXPECT_TRUE(QFile::copy(PassosDevidos::Arquivo(), copia)) << "the header is not kept on disk as its write goes";
    }
    // The program stopped (while `copia` was what it held on disk of its
    // owed steps: that put back), started again (the journal settled) and
    // the transfer dialog of user 7's till opened.
    void pararEReabrir(const QString& copia = {})
    {
        f.reset();
        if (!copia.isEmpty()) {
            const QString passos = PassosDevidos::Arquivo();
            QFile::remove(passos);
            ASSERT_TRUE(QFile::copy(copia, passos));
        }
        Db::DiarioRecarregar();
        Db::DiarioAcertar();
        TransfCaixaReiniciar();
        TransfCaixa.TransfCaixaUsuario = 7;
        operador.clear();
        abrir();
    }
    // Opened once more after what was owed was done: nothing told or undone.
    void nadaMaisDevido()
    {
        f.reset();
        operador.clear();
        const int desfeitas = db.committed("Delete From CAIXA_FRENTE");
        abrir();
        EXPECT_TRUE(operador.texts().isEmpty()) << operador.texts().join('|').toStdString();
        EXPECT_EQ(db.committed("Delete From CAIXA_FRENTE"), desfeitas);
        EXPECT_TRUE(PassosDevidos::Listar("caixa.transferencia.aberta").empty());
        f.reset();
    }
    QStringList procedimentos() const
    {
        QStringList l;
        for (const FakeCall& c : db.calls())
            if (!c.procedure.isEmpty()) l << c.procedure;
        return l;
    }
};

TEST_F(Transferencia, OpeningTakesThePositiveBalancesAndTheCompanysAccountOnTheTreasury)
{
    abrir();
    ASSERT_EQ(linhas()->rowCount(), 1);
    EXPECT_EQ(linhas()->valor(0, 0), "DINHEIRO");
    EXPECT_EQ(Money::fromVariant(linhas()->valor(0, 1)), Money(150));
    EXPECT_EQ(w<Grade>("GradeTransferencia")->rodapeTexto(1), "R$ 150,00");
    EXPECT_EQ(db.callsWith("FN_SAL_CX_FORPAG").front().sql,
              "SELECT FORMPAG,FORMPAGTIPO,dbo.FN_SAL_CX_FORPAG(2,7,FORMPAG,'A','','') VALOR FROM FORMA_PAGTO WHERE TIPO='A'");
    EXPECT_EQ(w<QComboBox>("cxFormaPagto")->count(), 3);
    EXPECT_EQ(w<QComboBox>("cxFormaPagto")->currentIndex(), -1);
    EXPECT_TRUE(w<QRadioButton>("rbTesouraria")->isChecked());
    EXPECT_TRUE(w<QGroupBox>("rgTipoTransferencia")->isEnabled());
    EXPECT_FALSE(w<QGroupBox>("gbBanco")->isEnabled());
    EXPECT_EQ(f->ContaAtual, 2);
    EXPECT_EQ(w<QLabel>("LBLoja")->text(), "Loja: LOJA CENTRO");

    w<QRadioButton>("rbBanco")->setChecked(true);
    EXPECT_TRUE(w<QGroupBox>("gbBanco")->isEnabled());
    EXPECT_EQ(w<QComboBox>("cxOperacao")->count(), 2);
    EXPECT_TRUE(w<QPushButton>("BBContaAnterior")->isEnabled());
    EXPECT_FALSE(w<QPushButton>("BBContaProxima")->isEnabled());
    w<QPushButton>("BBContaAnterior")->click();
    EXPECT_EQ(f->ContaAtual, 1);
    EXPECT_TRUE(w<QPushButton>("BBContaProxima")->isEnabled());

    // Opening again focuses the same card.
    abrir();
    EXPECT_EQ(f->ContaAtual, 2);
}

// The forms or the till's balances not read at the opening: told, and nothing
// can be confirmed nor cheques informed; the next opening reads again.
TEST_F(Transferencia, ARefusedSetUpReadSendsNothing)
{
    for (const char* leitura : {"FROM FORMA_PAGTO WHERE VISCAIX='S'", "FN_SAL_CX_FORPAG"}) {
        SCOPED_TRACE(leitura);
        operador.clear();
        db.on(leitura).error("Timeout expired").once();
        abrir();
        EXPECT_TRUE(operador.last().contains("Timeout expired"));
        EXPECT_FALSE(w<QPushButton>("BBConfirma")->isEnabled());
        EXPECT_FALSE(w<QPushButton>("BBInformarCheque")->isEnabled());
        f->close();
        EXPECT_TRUE(db.callsTo("SP_API_CAIXA_TRANSFERENCIA_INCLUIR").empty());
        abrir();
        EXPECT_TRUE(w<QPushButton>("BBConfirma")->isEnabled());
        f->close();
    }
}

TEST_F(Transferencia, WithoutAnyActiveAccountOnlyTheTreasuryRemains)
{
    contas({});
    abrir();
    EXPECT_FALSE(w<QGroupBox>("rgTipoTransferencia")->isEnabled());
    EXPECT_EQ(f->ContaAtual, -1);
    EXPECT_FALSE(w<QPushButton>("BBContaProxima")->isEnabled());
}

TEST_F(Transferencia, TheCardShowsTheBanksLogoOrItsNumberAndNameWithoutOne)
{
    const LogosBancos logos{"341.png"};
    abrir();
    w<QRadioButton>("rbBanco")->setChecked(true);
    ASSERT_EQ(f->ContaAtual, 2);
    const auto* banco = w<QLabel>("LBBanco");
    ASSERT_FALSE(banco->pixmap().isNull());
    EXPECT_LE(banco->pixmap().width(), 160);   // scaled into the card
    EXPECT_LE(banco->pixmap().height(), 40);
    EXPECT_TRUE(banco->text().isEmpty());
    w<QPushButton>("BBContaAnterior")->click();
    EXPECT_EQ(banco->text(), "237 - BRADESCO");
    EXPECT_TRUE(banco->pixmap().isNull());
    w<QPushButton>("BBContaProxima")->click();
    EXPECT_FALSE(banco->pixmap().isNull());
}

TEST(ContaFoco, TheCompanysCardThenTheBoletoAccountThenTheFirst)
{
    const std::vector<ContaCartao> contas{{1, "A", "", 1, "11", ""}, {237, "B", "", 3, "22", ""}, {341, "C", "", 2, "33", ""}};
    EXPECT_EQ(ContaFocoEscolher(contas, 2, 3, 237, "22"), 2);
    EXPECT_EQ(ContaFocoEscolher(contas, 9, 3, 237, "22"), 1);
    EXPECT_EQ(ContaFocoEscolher(contas, 9, 3, 237, "99"), 0);
    EXPECT_EQ(ContaFocoEscolher({}, 2, 3, 237, "22"), -1);
}

TEST_F(Transferencia, LinesAreCheckedAndOneFormHasOneLine)
{
    abrir();
    struct Caso {
        const char* forma;
        const char* valor;
        const char* mensagem;
    } casos[] = {
        {"", "10", "A Forma de pagamento deve ser informada!"},
        {"PIX", "", "O Valor deve ser informado!"},
        {"PIX", "0", "O Valor deve ser maior ou igual a zero(0)!"},
        {"PIX", "-5", "O Valor deve ser maior ou igual a zero(0)!"},
    };
    for (const Caso& c : casos) {
        operador.clear();
        w<QComboBox>("cxFormaPagto")->setCurrentIndex(w<QComboBox>("cxFormaPagto")->findText(c.forma));
        w<ValorEdit>("cxValor")->setText(c.valor);
        w<QPushButton>("BBConfirmaPagto")->click();
        EXPECT_EQ(operador.last(), QString::fromUtf8(c.mensagem)) << c.forma << " " << c.valor;
        EXPECT_EQ(linhas()->rowCount(), 1);
    }

    w<QPushButton>("BBCancelaPagto")->click();
    linhaDigitar("PIX", "20");
    linhaDigitar("DINHEIRO", "120,5");
    ASSERT_EQ(linhas()->rowCount(), 2);
    EXPECT_EQ(Money::fromVariant(linhas()->valor(0, 1)), Money::fromString(u"120.5"));
    EXPECT_EQ(linhas()->valor(1, 2).toInt(), 5);
    EXPECT_TRUE(w<ValorEdit>("cxValor")->text().isEmpty());
    EXPECT_EQ(w<QComboBox>("cxFormaPagto")->currentIndex(), -1);

    // The edit button brings the line back into the entry; confirming replaces it.
    emit w<Grade>("GradeTransferencia")->botaoClicado(1, 0, 1);
    EXPECT_EQ(w<QComboBox>("cxFormaPagto")->currentText(), "PIX");
    EXPECT_EQ(w<ValorEdit>("cxValor")->valor(), Money(20));
    w<ValorEdit>("cxValor")->clear();
    QTest::keyClicks(w<ValorEdit>("cxValor"), "35");
    QTest::keyClick(w<ValorEdit>("cxValor"), Qt::Key_Return);
    EXPECT_EQ(linhas()->rowCount(), 2);
    EXPECT_EQ(Money::fromVariant(linhas()->valor(1, 1)), Money(35));

    // The delete button removes the line at once, without asking.
    emit w<Grade>("GradeTransferencia")->botaoClicado(0, 0, 0);
    EXPECT_EQ(linhas()->rowCount(), 1);
    EXPECT_TRUE(operador.questions().empty());
}

TEST_F(Transferencia, TreasuryTransferCallsTheServerInOrderAndPreviewsTheVoucherTwice)
{
    abrir();
    linhaDigitar("PIX", "20");
    db.clearCalls();
    w<QPushButton>("BBConfirma")->click();

    EXPECT_EQ(procedimentos(), (QStringList{"SP_API_CAIXA_TRANSFERENCIA_VERIFICA_SALDO", "SP_API_CAIXA_TRANSFERENCIA_VERIFICA_SALDO",
                                            "SP_API_CAIXA_TRANSFERENCIA_INCLUIR", "SP_API_CAIXA_TRANSFERENCIA_INCLUIR_FORMA",
                                            "SP_API_CAIXA_TRANSFERENCIA_INCLUIR_FORMA", "SP_API_CAIXA_TRANSFERENCIA_FINAL"}));
    const auto verifica = db.callsTo("SP_API_CAIXA_TRANSFERENCIA_VERIFICA_SALDO");
    EXPECT_EQ(verifica[0].input("FOR").toInt(), 1);
    EXPECT_EQ(Money::fromVariant(verifica[0].input("VAL")), Money(150));
    EXPECT_EQ(verifica[1].input("FOR").toInt(), 5);
    EXPECT_EQ(verifica[1].input("USU").toInt(), 7);
    EXPECT_EQ(verifica[1].input("CAI").toInt(), 0);
    EXPECT_EQ(Money::fromVariant(verifica[1].input("CHA")), Money());
    const FakeCall incluir = db.callsTo("SP_API_CAIXA_TRANSFERENCIA_INCLUIR").at(0);
    EXPECT_EQ(incluir.input("COD").toInt(), 0);
    EXPECT_EQ(incluir.input("USU").toInt(), 7);
    const auto formas = db.callsTo("SP_API_CAIXA_TRANSFERENCIA_INCLUIR_FORMA");
    EXPECT_EQ(formas[1].input("COD").toInt(), 812);
    EXPECT_EQ(formas[1].input("FOR").toInt(), 5);
    EXPECT_EQ(Money::fromVariant(formas[1].input("VAL")), Money(20));
    const FakeCall final = db.callsTo("SP_API_CAIXA_TRANSFERENCIA_FINAL").at(0);
    EXPECT_EQ(final.input("TIP").toString(), "T");
    EXPECT_EQ(Money::fromVariant(final.input("VAL")), Money(170));
    EXPECT_EQ(final.input("EMB").toInt(), 2);
    EXPECT_EQ(final.input("BAN").toInt(), 341);
    EXPECT_EQ(final.input("CON").toString(), "7777-0");
    EXPECT_EQ(final.input("OPF").toInt(), 0);
    EXPECT_EQ(final.input("NOM").toString(), "");

    const FakeCall cabecalho = db.callsWith("FROM CAIXA_FRENTE C LEFT JOIN USUARIO").at(0);
    EXPECT_EQ(cabecalho.connection, "ADOCRelatorio");
    EXPECT_TRUE(cabecalho.binds.contains(812));
    EXPECT_EQ(voucher.count("TRANSFERENCIA DE CAIXA"), 4) << voucher.toStdString();   // title and history, twice
    EXPECT_EQ(voucher.count("Assinatura"), 2);
    EXPECT_EQ(voucher.count("170,00"), 2);
    EXPECT_FALSE(voucher.contains(QString::fromUtf8("DADOS DO LANÇAMENTO BANCARIO")));
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_TRUE(db.callsWith("Delete From CAIXA_FRENTE").empty());
}

TEST_F(Transferencia, ADivergenceStopsWithTheServersMessagesBeforeAnythingIsWritten)
{
    db.proc("SP_API_CAIXA_TRANSFERENCIA_VERIFICA_SALDO")
        .outputs({{"CHE", "N"}, {"MEN", "Saldo insuficiente em DINHEIRO"}})
        .then()
        .outputs({{"CHE", "S"}, {"MEN", "PIX conferido"}});
    abrir();
    linhaDigitar("PIX", "20");
    w<QPushButton>("BBConfirma")->click();
    EXPECT_EQ(operador.last(), "Existe divergencia nos valores informados.\rSaldo insuficiente em DINHEIRO\rPIX conferido");
    EXPECT_TRUE(db.callsTo("SP_API_CAIXA_TRANSFERENCIA_INCLUIR").empty());
    EXPECT_TRUE(f->isVisible());
}

TEST_F(Transferencia, BankTransferNeedsAnOperationAndADocument)
{
    abrir();
    w<QRadioButton>("rbBanco")->setChecked(true);
    w<QPushButton>("BBConfirma")->click();
    EXPECT_EQ(operador.last(), QString::fromUtf8("A Operação deve ser informada!"));
    w<QComboBox>("cxOperacao")->setCurrentText("DEPOSITO");
    w<QPushButton>("BBConfirma")->click();
    EXPECT_EQ(operador.last(), QString::fromUtf8("O Número do Documento deve ser informado!"));
    QTest::keyClicks(w<QLineEdit>("edDocumento"), "4455x");
    EXPECT_EQ(w<QLineEdit>("edDocumento")->text(), "4455");
    db.on("SELECT OPFINANC FROM OP_FINANC").rows({"OPFINANC"}).once();
    w<QPushButton>("BBConfirma")->click();
    EXPECT_EQ(operador.last(), QString::fromUtf8("A Operação informada não esta cadastrada!"));
    EXPECT_TRUE(db.callsTo("SP_API_CAIXA_TRANSFERENCIA_VERIFICA_SALDO").empty());

    w<QPushButton>("BBContaAnterior")->click();
    w<QPushButton>("BBConfirma")->click();
    const FakeCall operacao = db.callsWith("SELECT OPFINANC FROM OP_FINANC").back();
    EXPECT_TRUE(operacao.binds.contains("DEPOSITO"));
    const FakeCall final = db.callsTo("SP_API_CAIXA_TRANSFERENCIA_FINAL").at(0);
    EXPECT_EQ(final.input("TIP").toString(), "B");
    EXPECT_EQ(final.input("OPF").toInt(), 14);
    EXPECT_EQ(final.input("DOC").toLongLong(), 4455);
    EXPECT_EQ(final.input("EMB").toInt(), 3);
    EXPECT_EQ(final.input("BAN").toInt(), 237);
    EXPECT_EQ(final.input("CON").toString(), "5555-1");
    EXPECT_TRUE(db.callsWith("SENHASN").empty());
    for (const char* t : {"DADOS DO LANÇAMENTO BANCARIO", "BRADESCO", "5555-1 - FILIAL", "LOJA NORTE", "DEPOSITO", "DOCUMENTO: 4455"})
        EXPECT_EQ(voucher.count(QString::fromUtf8(t)), 2) << t << "\n" << voucher.toStdString();
}

TEST_F(Transferencia, TreasuryPasswordTheFourthWrongOneAbortsTheRightOneGoesOn)
{
    db.on("SELECT SENHASN FROM TIPO_MOV_CAIXA").row({"SENHASN"}, {"S"});
    // Wrong only by case or by a trailing blank: neither is the password.
    const std::pair<const char*, const char*> tentativas[] = {
        {"ABC123", "errada"}, {"Abc123", "abc123"}, {"ABC123", "abc123 "}, {"ABC123 ", "abc123"}};
    QString grade;
    operador.onModal("TFLogiTrans", [&](QDialog& d) {
        d.show();
        auto* senha = d.findChild<QLineEdit*>("edSenha");
        grade = d.findChild<Grade*>("GradeValores")->rodapeTexto(1);
        size_t vez = 0;
        for (const auto& [guardada, digitada] : tentativas) {
            if (!d.isVisible()) break;
            db.on("FROM USUARIO WHERE USUCOD=").row({"USUSENHA"}, {guardada});
            QTest::keyClicks(senha, digitada);
            QTest::keyClick(senha, Qt::Key_Return);
            QTest::keyClick(d.findChild<QPushButton*>("BBConfirmar"), Qt::Key_Return);
            senha->clear();
            // Restoring the window between tries does not start the count again.
            if (d.isVisible()) SegundasExibicoes()[vez++ % SegundasExibicoes().size()].executar(d);
        }
        return d.result();
    });
    abrir();
    w<QPushButton>("BBConfirma")->click();
    EXPECT_EQ(grade, "R$ 150,00");
    EXPECT_EQ(operador.texts().count("Erro: Senha invalida!"), 4);
    EXPECT_FALSE(LogiTrans.LogiTransConfirmou);
    EXPECT_TRUE(db.callsTo("SP_API_CAIXA_TRANSFERENCIA_INCLUIR").empty());
    const auto senhas = db.callsWith("FROM USUARIO WHERE USUCOD=");
    ASSERT_EQ(senhas.size(), 4u);
    EXPECT_TRUE(senhas[0].binds.contains(7));
    EXPECT_FALSE(senhas[0].binds.contains("ERRADA")) << "the typed password never goes into a statement";

    db.on("FROM USUARIO WHERE USUCOD=").row({"USUSENHA"}, {"ABC123"});
    operador.onModal("TFLogiTrans", [&](QDialog& d) {
        d.show();
        d.findChild<QPushButton*>("BBConfirmar")->click();   // empty
        QTest::keyClicks(d.findChild<QLineEdit*>("edSenha"), "abc123");
        d.findChild<QPushButton*>("BBConfirmar")->click();
        return d.result();
    });
    w<QPushButton>("BBConfirma")->click();
    EXPECT_TRUE(operador.texts().contains("Erro: A Senha deve ser informada!"));
    EXPECT_TRUE(LogiTrans.LogiTransConfirmou);
    EXPECT_EQ(db.callsTo("SP_API_CAIXA_TRANSFERENCIA_FINAL").size(), 1u);
}

TEST_F(Transferencia, CancellingAfterTheChequesDropsTheHeaderAndTheLinks)
{
    ChequeNoCaixaEntrada recebido;
    operador.onModal("TFChequeNoCaixa", [&](QDialog&) {
        recebido = ChequeNoCaixa;
        TransfCaixa.TransfChequeAVista = Money(100);
        return int(QDialog::Accepted);
    });
    abrir();
    w<QPushButton>("BBInformarCheque")->click();
    EXPECT_EQ(recebido.ChequeNoCaixaTransferencia, "812");
    EXPECT_EQ(recebido.ChequeNoCaixaEmpresa, "2");
    EXPECT_EQ(recebido.ChequeNoCaixaUsuario, 7);
    w<QPushButton>("BBInformarCheque")->click();
    EXPECT_EQ(db.callsTo("SP_API_CAIXA_TRANSFERENCIA_INCLUIR").size(), 1u);

    w<QPushButton>("BBCancela")->click();
    const auto desfazer = db.callsWith("Delete From CAIXA_FRENTE");
    ASSERT_EQ(desfazer.size(), 1u);
    // The header, its cheque links and its lines in one transaction, refused for a header finished meanwhile.
    const QStringList l = desfazer[0].sql.split('\n');
    EXPECT_EQ(l.mid(0, 2), (QStringList{"SET XACT_ABORT ON;", "BEGIN TRANSACTION;"}));
    EXPECT_TRUE(l.value(2).startsWith("IF EXISTS(SELECT 1 FROM CAIXA_FRENTE WITH (UPDLOCK,HOLDLOCK) WHERE CAICOD=812 AND EMPCODIGO=2 AND VALDEB<>0)"));
    EXPECT_EQ(l.mid(3), (QStringList{"Delete From CAIXA_FRENTE Where CAICOD=812 and EMPCODIGO=2", "Delete from LANC_CHEQ_CAIXA Where CODCAI=812 and EMPCAI=2",
                                     "Delete From CAIXA_FRENTE_FORPAG Where CAICOD=812 and EMPCODIGO=2", "COMMIT TRANSACTION;"}));
    EXPECT_TRUE(servidor().estado().at("CAIXA_FRENTE").linhas.empty());
}

TEST_F(Transferencia, AVoucherThatFailsAfterTheRecordingKeepsTheTransfer)
{
    db.on("FROM CAIXA_FRENTE C LEFT JOIN USUARIO").error("Relatorio indisponivel");
    abrir();
    w<QPushButton>("BBConfirma")->click();
    EXPECT_EQ(db.callsTo("SP_API_CAIXA_TRANSFERENCIA_FINAL").size(), 1u);
    EXPECT_TRUE(operador.last().startsWith("Relatorio indisponivel\n")) << operador.last().toStdString();
    EXPECT_TRUE(f->Concluida);
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(db.callsWith("Delete From CAIXA_FRENTE").empty());
}

TEST_F(Transferencia, AServerErrorInTheRecordingKeepsTheDialogOpenAndUndoesTheTransferOnce)
{
    db.proc("SP_API_CAIXA_TRANSFERENCIA_FINAL").error("Deadlock");
    abrir();
    w<QPushButton>("BBConfirma")->click();
    ASSERT_GE(operador.texts().size(), 2);
    EXPECT_EQ(operador.texts()[0], "Deadlock");
    EXPECT_EQ(operador.last(), QString::fromUtf8("A transferência não foi concluída e foi desfeita."));
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(f->Concluida);
    f->close();
    EXPECT_EQ(db.callsWith("Delete From CAIXA_FRENTE Where CAICOD=812").size(), 1u);
}

// A failure on the way (a line or the final step) is undone at once; the next
// "Confirmar" writes one whole transfer under a header of its own, and nothing
// is sent twice under the first one.
TEST_F(Transferencia, AFailedTransferConfirmedAgainIsWrittenOnceUnderANewHeader)
{
    struct Caso {
        const char* nome;
        std::function<void(FakeDatabase&)> falhar;
        bool desfazerFalha;     // the undo itself fails the first time
        bool recusada = true;   // the server's error is what the operator reads first
    };
    const std::vector<Caso> casos = {
        {"final step fails", [](FakeDatabase& d) { d.proc("SP_API_CAIXA_TRANSFERENCIA_FINAL").error("Deadlock").once(); }, false},
        {"second line fails",
         [](FakeDatabase& d) { d.proc("SP_API_CAIXA_TRANSFERENCIA_INCLUIR_FORMA").then().error("Deadlock").once(); }, false},
        // A line whose answer was lost and could not be read back is no final
        // step: the transfer is undone, never its lines sent again under the same header.
        {"second line's answer lost, its read-back failing",
         [](FakeDatabase& d) {
             d.proc("SP_API_CAIXA_TRANSFERENCIA_INCLUIR_FORMA").then().lost().once();
             d.on(kChecagemToken).dropped().once();
         },
         false, false},
        {"second line dropped",
         [](FakeDatabase& d) { d.proc("SP_API_CAIXA_TRANSFERENCIA_INCLUIR_FORMA").then().dropped("HYT00").once(); }, false, false},
        {"final step and the undo fail",
         [](FakeDatabase& d) {
             d.proc("SP_API_CAIXA_TRANSFERENCIA_FINAL").error("Deadlock").once();
             d.on("Delete From CAIXA_FRENTE").error("Sem conexao").once();
         },
         true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.clearCalls();
        operador.clear();
        db.proc("SP_API_CAIXA_TRANSFERENCIA_INCLUIR").outputs({{"COD", 812}}).then().outputs({{"COD", 813}}).once();
        abrir();
        linhaDigitar("PIX", "20");
        c.falhar(db);
        w<QPushButton>("BBConfirma")->click();
        if (c.recusada) EXPECT_EQ(operador.texts().value(0), "Deadlock");
        EXPECT_TRUE(f->isVisible());
        EXPECT_FALSE(f->Concluida);
        if (c.desfazerFalha) {
            EXPECT_TRUE(operador.last().contains(QString::fromUtf8("ainda não pôde ser desfeita"))) << operador.last().toStdString();
            EXPECT_EQ(f->TransferenciaCodigo, "812");
        } else {
            EXPECT_EQ(operador.last(), QString::fromUtf8("A transferência não foi concluída e foi desfeita."));
            EXPECT_EQ(f->TransferenciaCodigo, "0");
        }

        operador.clear();
        w<QPushButton>("BBConfirma")->click();
        EXPECT_TRUE(f->Concluida);
        EXPECT_EQ(f->result(), QDialog::Accepted);
        const auto desfazer = db.callsWith("Delete From CAIXA_FRENTE");
        ASSERT_EQ(desfazer.size(), c.desfazerFalha ? 2u : 1u);
        for (const FakeCall& d : desfazer) EXPECT_TRUE(d.contains("Delete From CAIXA_FRENTE Where CAICOD=812 and EMPCODIGO=2")) << d.sql.toStdString();
        EXPECT_EQ(db.callsTo("SP_API_CAIXA_TRANSFERENCIA_INCLUIR").size(), 2u);
        int segundo = 0;
        for (const FakeCall& forma : db.callsTo("SP_API_CAIXA_TRANSFERENCIA_INCLUIR_FORMA"))
            if (forma.input("COD").toInt() == 813) ++segundo;
        EXPECT_EQ(segundo, 2);
        const auto finais = db.callsTo("SP_API_CAIXA_TRANSFERENCIA_FINAL");
        ASSERT_EQ(finais.size(), QString(c.nome).startsWith("final") ? 2u : 1u);
        EXPECT_EQ(finais.back().input("COD").toInt(), 813);
        EXPECT_EQ(Money::fromVariant(finais.back().input("VAL")), Money(170));
        // The transfer that went through is not undone on close.
        db.clearCalls();
        f->close();
        EXPECT_TRUE(db.callsWith("Delete From").empty());
    }
}

// A failed transfer whose undo is refused, then refused again when the
// dialog is closed: the dialog stays open and says so, the header still on
// the server. Closed once more, the undo goes once and the dialog closes; the
// next dialog writes its transfer once, under a header of its own.
TEST_F(Transferencia, AnUndoRefusedAtCloseKeepsTheDialogUntilItIsDone)
{
    db.proc("SP_API_CAIXA_TRANSFERENCIA_INCLUIR").outputs({{"COD", 812}}).then().outputs({{"COD", 813}}).once();
    db.proc("SP_API_CAIXA_TRANSFERENCIA_FINAL").error("Deadlock").once();
    db.on("Delete From CAIXA_FRENTE").error("Sem conexao").then().error("The DELETE statement conflicted with the REFERENCE constraint").once();
    abrir();
    w<QPushButton>("BBConfirma")->click();
    EXPECT_TRUE(operador.last().contains(QString::fromUtf8("ainda não pôde ser desfeita"))) << operador.last().toStdString();
    operador.clear();
    w<QPushButton>("BBCancela")->click();
    EXPECT_TRUE(f->isVisible()) << "the header is still there";
    // One transaction: the server's refusal left everything as it was.
    EXPECT_EQ(operador.last(), QString::fromUtf8("A transferência 812 não foi desfeita:\nThe DELETE statement conflicted with the "
                                                 "REFERENCE constraint\nFeche de novo para tentar outra vez."))
        << operador.texts().join("|").toStdString();
    EXPECT_EQ(servidor().estado().at("CAIXA_FRENTE").linhas.size(), 1u);
    EXPECT_FALSE(Db::HaPendente(TransferenciaRegistro(2, 7))) << "nothing kept by hand";

    w<QPushButton>("BBCancela")->click();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(db.callsWith("Delete From CAIXA_FRENTE Where CAICOD=812").size(), 3u);
    EXPECT_EQ(db.committed("Delete From CAIXA_FRENTE Where CAICOD=812"), 1);
    EXPECT_TRUE(servidor().estado().at("CAIXA_FRENTE").linhas.empty());

    operador.clear();
    abrir();
    w<QPushButton>("BBConfirma")->click();
    EXPECT_TRUE(f->Concluida);
    EXPECT_EQ(db.committed("Delete From CAIXA_FRENTE Where CAICOD=812"), 1) << "undone once";
    const auto finais = db.callsTo("SP_API_CAIXA_TRANSFERENCIA_FINAL");
    ASSERT_EQ(finais.size(), 2u);
    EXPECT_EQ(finais.back().input("COD").toInt(), 813);
    EXPECT_EQ(db.committed("SP_API_CAIXA_TRANSFERENCIA_FINAL"), 1);
}

// The undo at close with its answer lost (committed or dropped) and its
// read-back failing: the dialog closes, telling the outcome is unknown; it
// is kept in the workstation's journal. The program closes and starts again:
// the start leaves it to the transfers' next dialog, which reads it back,
// tells it, and undoes 812 once when it was not done, before its own transfer.
TEST_F(Transferencia, AnUndoOfUnknownOutcomeAtCloseSurvivesARestartAndIsDoneOnce)
{
    for (const bool commitou : {true, false}) {
        SCOPED_TRACE(commitou ? "undo committed, its answer lost" : "undo dropped before its commit");
        recomecar();
        QTemporaryDir diario;
        Db::DiarioAbrir(diario.filePath("Pendencias.json"));
        servidor().tabela("CAIXA_FRENTE", {"EMPCODIGO", "CAICOD", "USUCOD", "VALDEB"}, "CAICOD").proxima = 812;
        db.proc("SP_API_CAIXA_TRANSFERENCIA_INCLUIR").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.outputs = {{"COD", servidor().estado().at("CAIXA_FRENTE").proxima - 1}};
            return a;
        });
        abrir();
        linhaDigitar("PIX", "20");
        db.proc("SP_API_CAIXA_TRANSFERENCIA_INCLUIR_FORMA").error("Deadlock").once();
        db.on("Delete From CAIXA_FRENTE").error("Sem conexao").once();
        w<QPushButton>("BBConfirma")->click();
        ASSERT_EQ(f->TransferenciaCodigo, "812");
        if (commitou) db.on("Delete From CAIXA_FRENTE").lost().once();
        else db.on("Delete From CAIXA_FRENTE").dropped("HYT00").once();
        db.on(kChecagemToken).dropped().once();
        operador.clear();
        w<QPushButton>("BBCancela")->click();
        EXPECT_FALSE(f->isVisible());
        EXPECT_TRUE(operador.last().startsWith(QString::fromUtf8("Não foi possível saber se a transferência 812 foi desfeita")))
            << operador.texts().join('|').toStdString();
        f.reset();

        // The program closed and started again.
        Db::DiarioRecarregar();
        ASSERT_TRUE(Db::HaPendente(TransferenciaRegistro(2, 7)));
        EXPECT_EQ(Db::DiarioAcertar(), 1) << "left to the transfers' next dialog";
        TransfCaixaReiniciar();
        TransfCaixa.TransfCaixaUsuario = 7;
        operador.clear();
        abrir();
        w<QPushButton>("BBConfirma")->click();
        EXPECT_EQ(operador.texts().value(0),
                  Db::MensagemAnterior(QString::fromUtf8("o desfazimento da transferência"), QString::fromUtf8("nº 812"), commitou));
        EXPECT_EQ(db.committed("Delete From CAIXA_FRENTE Where CAICOD=812"), 1) << "undone once";
        EXPECT_TRUE(f->Concluida);
        const ServidorModelo::Tabelas t = servidor().estado();
        ASSERT_EQ(t.at("CAIXA_FRENTE").linhas.size(), 1u);
        EXPECT_EQ(t.at("CAIXA_FRENTE").linhas[0].value("CAICOD").toInt(), 813);
        EXPECT_EQ(db.committed("SP_API_CAIXA_TRANSFERENCIA_FINAL"), 1);
        f.reset();
        Db::PendentesLimpar();
        Db::DiarioFechar();
    }
}

// The final step's answer lost: after it committed, before it committed, and
// with the read-back failing too. A recorded transfer is never undone nor
// written twice; one that was not recorded is undone and written once again.
TEST_F(Transferencia, AFinalStepWhoseAnswerWasLostIsReadBackBeforeAnyUndoOrRetry)
{
    struct Caso {
        const char* nome;
        bool commitou;
        bool conferenciaFalha;
        bool fecharDepois;   // the operator closes instead of confirming again
    } casos[] = {
        {"committed, answer lost", true, false, false},
        {"dropped before commit", false, false, false},
        {"committed, read-back fails, confirmed again", true, true, false},
        {"dropped, read-back fails, confirmed again", false, true, false},
        {"committed, read-back fails, closed while the server still cannot be read", true, true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.clearCalls();
        operador.clear();
        voucher.clear();
        db.proc("SP_API_CAIXA_TRANSFERENCIA_INCLUIR").outputs({{"COD", 812}}).then().outputs({{"COD", 813}}).once();
        if (c.conferenciaFalha) {
            FakeRule& r = db.on(kChecagemToken).dropped();
            if (c.fecharDepois) r.then().dropped();
            r.once();
        }
        if (c.commitou)
            db.proc("SP_API_CAIXA_TRANSFERENCIA_FINAL").lost().once();
        else
            db.proc("SP_API_CAIXA_TRANSFERENCIA_FINAL").dropped("HYT00").once();
        abrir();
        w<QPushButton>("BBConfirma")->click();

        if (c.conferenciaFalha) {
            EXPECT_TRUE(operador.texts().value(0).contains(QString::fromUtf8("não foi possível saber se a transferência")))
                << operador.texts().value(0).toStdString();
            EXPECT_TRUE(db.callsWith("Delete From CAIXA_FRENTE").empty());   // nothing undone blind
            EXPECT_TRUE(f->isVisible());
            EXPECT_FALSE(f->Concluida);
            operador.clear();
            if (c.fecharDepois) {
                w<QPushButton>("BBCancela")->click();
                EXPECT_TRUE(db.callsWith("Delete From").empty());
                EXPECT_TRUE(operador.last().contains(QString::fromUtf8("não foi desfeita"))) << operador.last().toStdString();
                EXPECT_EQ(db.committed("SP_API_CAIXA_TRANSFERENCIA_FINAL"), 1);
                continue;
            }
            w<QPushButton>("BBConfirma")->click();
        }
        if (c.commitou) {
            EXPECT_EQ(operador.texts().value(0), QString::fromUtf8("A resposta do servidor se perdeu, mas a conferência no servidor "
                                                                   "mostra que a transferência foi gravado(a)."));
            EXPECT_TRUE(db.callsWith("Delete From CAIXA_FRENTE").empty());
        } else if (!c.conferenciaFalha) {
            EXPECT_EQ(operador.last(), QString::fromUtf8("A transferência não foi concluída e foi desfeita."));
            EXPECT_EQ(db.callsWith("Delete From CAIXA_FRENTE Where CAICOD=812").size(), 1u);
            EXPECT_TRUE(f->isVisible());
            w<QPushButton>("BBConfirma")->click();
        } else {
            // Read back as not recorded: undone, then written once under a header of its own.
            EXPECT_EQ(db.callsWith("Delete From CAIXA_FRENTE Where CAICOD=812").size(), 1u);
        }
        EXPECT_TRUE(f->Concluida);
        EXPECT_EQ(f->result(), QDialog::Accepted);
        EXPECT_EQ(db.committed("SP_API_CAIXA_TRANSFERENCIA_FINAL"), 1);
        EXPECT_EQ(db.callsTo("SP_API_CAIXA_TRANSFERENCIA_INCLUIR").size(), c.commitou ? 1u : 2u);
        EXPECT_TRUE(voucher.contains("170,00"));
        db.clearCalls();
        f->close();
        EXPECT_TRUE(db.callsWith("Delete From").empty());
    }
}

// The final step of transfer 812 lost (committed or not) with its read-back
// failing, and the dialog closed: the outcome stays with the till's user. The
// next dialog, which starts at transfer "0", reads 812 back before its own
// transfer, tells it, and undoes 812 when it was not recorded; its own
// transfer is recorded once under header 813.
TEST_F(Transferencia, AFinalStepLeftUnknownAtCloseIsSettledByTheNextDialog)
{
    servidor().tabela("CAIXA_FRENTE", {"EMPCODIGO", "CAICOD", "USUCOD", "VALDEB"}, "CAICOD",
                    {{{"EMPCODIGO", 2}, {"CAICOD", 811}, {"USUCOD", 5}, {"VALDEB", "40"}}});
    db.proc("SP_API_CAIXA_TRANSFERENCIA_INCLUIR").reply([this](const FakeCall&) {
        FakeAnswer a;
        // Answered once the call is held: the header it made is the highest.
        a.outputs = {{"COD", servidor().estado().at("CAIXA_FRENTE").proxima - 1}};
        return a;
    });
    // The till's cash: 150 less what the user's recorded transfers took out of it.
    db.on("FN_SAL_CX_FORPAG").reply([this](const FakeCall&) {
        Money transferido;
        const ServidorModelo::Tabelas t = servidor().estado();
        for (const QVariantMap& l : t.at("CAIXA_FRENTE").linhas)
            if (l["USUCOD"].toLongLong() == 7) transferido += Money::fromVariant(l["VALDEB"]);
        FakeAnswer a;
        a.columns = QStringList{"FORMPAG", "FORMPAGTIPO", "VALOR"};
        a.rows = {{1, "DINHEIRO", QVariant::fromValue(Money(150) - transferido)}, {3, "CHEQUE", "0"}, {5, "PIX", "-10.00"}};
        return a;
    });
    servidor().maximo("SELECT ISNULL(MAX(CAICOD),0) COD FROM CAIXA_FRENTE WHERE EMPCODIGO=2", "CAIXA_FRENTE", "CAICOD", "COD");
    const auto transferencias = [this] {
        QStringList l;
        const ServidorModelo::Tabelas t = servidor().estado();
        for (const QVariantMap& r : t.at("CAIXA_FRENTE").linhas)
            l << r["CAICOD"].toString() + ' ' + Money::fromVariant(r["VALDEB"]).toBr(2, false);
        return l;
    };

    for (const bool gravada : {true, false}) {
        SCOPED_TRACE(gravada ? "812 committed, its answer lost" : "812 dropped before its commit");
        Db::PendentesLimpar();
        db.clearCalls();
        operador.clear();
        if (gravada) db.proc("SP_API_CAIXA_TRANSFERENCIA_FINAL").lost().once();
        else db.proc("SP_API_CAIXA_TRANSFERENCIA_FINAL").dropped().once();
        db.on(kChecagemToken).dropped().then().dropped().once();
        abrir();
        w<QPushButton>("BBConfirma")->click();
        w<QPushButton>("BBCancela")->click();
        EXPECT_FALSE(f->isVisible());
        EXPECT_TRUE(operador.last().contains(QString::fromUtf8("não foi desfeita"))) << operador.last().toStdString();
        EXPECT_EQ(transferencias(), (QStringList{"811 40,00", gravada ? "812 150,00" : "812 0,00"}));

        operador.clear();
        TransfCaixaReiniciar();
        TransfCaixa.TransfCaixaUsuario = 7;
        abrir();
        w<QPushButton>("BBConfirma")->click();
        EXPECT_EQ(operador.texts().value(0), Db::MensagemAnterior(QString::fromUtf8("a transferência"), QString::fromUtf8("nº 812"), gravada));
        EXPECT_FALSE(Db::HaPendente(TransferenciaFinalRegistro(2, 7)));
        if (gravada) {
            // 812 took the till's 150: the new dialog found nothing left to transfer.
            EXPECT_EQ(operador.last(), QStringLiteral("Os Valore da transferencia deve ser informada!"));
            EXPECT_FALSE(f->Concluida);
            EXPECT_EQ(transferencias(), (QStringList{"811 40,00", "812 150,00"}));
        } else {
            EXPECT_TRUE(f->Concluida);
            EXPECT_EQ(f->result(), QDialog::Accepted);
            EXPECT_EQ(transferencias(), (QStringList{"811 40,00", "813 150,00"}));
        }
        f.reset();
    }
}

// The program stopped with the dialog open after header 812 was made (its
// cheque 55 linked): the dialog goes without its close handlers, the start
// settles the journal, and the next dialog undoes 812 with its cheque link,
// once, and says so, before its own transfer 813. With 812's final step
// committed and its outcome left unknown, the next dialog finds it recorded
// and undoes nothing.
TEST_F(Transferencia, AHeaderLeftByADialogThatStoppedIsUndoneByTheNextOneUnlessItWasRecorded)
{
    for (const bool finalPerdido : {false, true}) {
        SCOPED_TRACE(finalPerdido ? "final step committed, its outcome unknown" : "stopped with the header and a cheque");
        recomecar();
        QTemporaryDir diario;
        Db::DiarioAbrir(diario.filePath("Pendencias.json"));
        ServidorModelo& s = servidorNovo();
        s.tabela("LANC_CHEQ_CAIXA", {"CODCHE", "EMPCOD", "CODCAI", "EMPCAI", "USUCAI"}, {},
                 {{{"CODCHE", 55}, {"EMPCOD", 2}, {"CODCAI", 812}, {"EMPCAI", 2}, {"USUCAI", 7}}});
        db.proc("SP_API_CAIXA_TRANSFERENCIA_INCLUIR").reply([&s](const FakeCall&) {
            FakeAnswer a;
            a.outputs = {{"COD", s.estado().at("CAIXA_FRENTE").proxima - 1}};
            return a;
        });
        operador.onModal("TFChequeNoCaixa", [](QDialog&) {
            TransfCaixa.TransfChequeAVista = Money(100);
            return int(QDialog::Accepted);
        });
        abrir();
        if (finalPerdido) {
            db.proc("SP_API_CAIXA_TRANSFERENCIA_FINAL").lost().once();
            db.on(kChecagemToken).dropped().then().dropped().once();
            w<QPushButton>("BBConfirma")->click();
        } else {
            w<QPushButton>("BBInformarCheque")->click();
        }
        ASSERT_EQ(f->TransferenciaCodigo, "812");

        // The program stops and starts again.
        pararEReabrir();
        const QString aberta = QString::fromUtf8("A transferência 812 ficou aberta quando a tela dela foi fechada sem concluí-la, e foi "
                                                 "desfeita com os cheques que ela levava.");
        const ServidorModelo::Tabelas t = s.estado();
        if (finalPerdido) {
            EXPECT_FALSE(operador.texts().contains(aberta)) << operador.texts().join('|').toStdString();
            EXPECT_EQ(db.committed("Delete From CAIXA_FRENTE"), 0) << "a recorded transfer is never undone";
            ASSERT_EQ(t.at("CAIXA_FRENTE").linhas.size(), 1u);
            EXPECT_EQ(Money::fromVariant(t.at("CAIXA_FRENTE").linhas[0].value("VALDEB")), Money(150));
        } else {
            EXPECT_EQ(operador.texts(), QStringList{aberta});
            EXPECT_EQ(db.committed("Delete From CAIXA_FRENTE Where CAICOD=812"), 1);
            EXPECT_TRUE(t.at("CAIXA_FRENTE").linhas.empty());
            EXPECT_TRUE(t.at("LANC_CHEQ_CAIXA").linhas.empty()) << "the cheque is free for another transfer";
            w<QPushButton>("BBConfirma")->click();
            EXPECT_TRUE(f->Concluida);
            ASSERT_EQ(s.estado().at("CAIXA_FRENTE").linhas.size(), 1u);
            EXPECT_EQ(s.estado().at("CAIXA_FRENTE").linhas[0].value("CAICOD").toInt(), 813);
        }

        // Opened once more: nothing is owed, told or undone.
        nadaMaisDevido();
        Db::PendentesLimpar();
        Db::DiarioFechar();
    }
}

// The program stops while header 812's final step runs on the server, which
// finishes it: what the workstation keeps on disk is what it held as the
// batch went out. The next dialog finds 812 finished: that is this
// workstation's own transfer, told as such (never "em outra estação"), and
// nothing of it is undone.
TEST_F(Transferencia, AFinalStepTheProgramStoppedInIsToldAsThisWorkstationsOwn)
{
    QTemporaryDir diario;
    Db::DiarioAbrir(diario.filePath("Pendencias.json"));
    const QString copia = diario.filePath("no-momento-da-parada");
    // The disk as the batch reaches the server.
    db.proc("SP_API_CAIXA_TRANSFERENCIA_FINAL").reply([&](const FakeCall&) {
        fotografar(copia);
        return FakeAnswer{};
    });
    abrir();
    w<QPushButton>("BBConfirma")->click();
    ASSERT_TRUE(f->Concluida);
    ASSERT_EQ(f->TransferenciaCodigo, "812");

    // The program had stopped there: its disk is as it was then, and it starts again.
    pararEReabrir(copia);
    const QString ditos = operador.texts().join('|');
    EXPECT_FALSE(ditos.contains(QString::fromUtf8("outra estação"))) << ditos.toStdString();
    // Told here as its own, unless the start already told it from a journal entry of the write.
    EXPECT_TRUE(operador.texts().isEmpty() || operador.texts() == QStringList{TransferenciaConcluidaAquiMensagem(812)})
        << ditos.toStdString();
    EXPECT_EQ(db.committed("Delete From CAIXA_FRENTE"), 0) << "a recorded transfer is never undone";
    ASSERT_EQ(servidor().estado().at("CAIXA_FRENTE").linhas.size(), 1u);
    EXPECT_EQ(Money::fromVariant(servidor().estado().at("CAIXA_FRENTE").linhas[0].value("VALDEB")), Money(150));

    // Opened once more: nothing is owed or told.
    nadaMaisDevido();
    Db::DiarioFechar();
}

// Transfer 812 recorded without its voucher shown: the program stopped as the
// final step reached the server, or while the preview was open, or the
// preview failed. The voucher is offered once, at the next start or opening of
// the transfer (the bank block as it was typed), and printed when asked; one
// declined is not offered again. A transfer not recorded owes none.
TEST_F(Transferencia, AVoucherNotShownAfterTheFinalStepIsOfferedOnceAtTheNextStartOrOpening)
{
    enum class Falha { ParadaNoPassoFinal, ParadaNaPrevia, PreviaFalha, PassoFinalRecusado };
    struct Caso {
        const char* nome;
        Falha falha;
        bool banco;
        bool noInicio;   // offered by the program's start, before the dialog opens
        bool aceita;     // the operator takes the voucher offered
    } casos[] = {
        {"stopped in the final step, offered at the opening", Falha::ParadaNoPassoFinal, false, false, true},
        {"stopped in the final step, offered at the start", Falha::ParadaNoPassoFinal, false, true, true},
        {"a bank transfer stopped in the preview", Falha::ParadaNaPrevia, true, false, true},
        {"stopped in the preview, the voucher declined", Falha::ParadaNaPrevia, false, true, false},
        {"the preview failed", Falha::PreviaFalha, false, false, true},
        {"the final step refused", Falha::PassoFinalRecusado, false, false, true},
    };
    const QString oferta = QString::fromUtf8("O comprovante da transferência 812 não foi impresso. Deseja imprimi-lo agora?");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir diario;
        Db::DiarioAbrir(diario.filePath("Pendencias.json"));
        recomecar();
        servidorNovo();
        const QString copia = diario.filePath("no-momento-da-parada");
        int previas = 0;
        voucher.clear();
        operador.onModal("QPrintPreviewDialog", [&](QDialog& d) {
            if (c.falha == Falha::ParadaNaPrevia && previas == 0) fotografar(copia);
            ++previas;
            voucher = PreviaTexto(d, pasta.filePath("voucher.pdf"));
            return int(QDialog::Accepted);
        });
        if (c.falha == Falha::ParadaNoPassoFinal)
            db.proc("SP_API_CAIXA_TRANSFERENCIA_FINAL").reply([&](const FakeCall&) {
                fotografar(copia);
                return FakeAnswer{};
            }).once();
        if (c.falha == Falha::PreviaFalha) db.on("FROM CAIXA_FRENTE C LEFT JOIN USUARIO").error("Relatorio indisponivel").once();
        if (c.falha == Falha::PassoFinalRecusado) db.proc("SP_API_CAIXA_TRANSFERENCIA_FINAL").error("Saldo alterado").once();

        abrir();
        if (c.banco) {
            w<QRadioButton>("rbBanco")->setChecked(true);
            w<QPushButton>("BBContaAnterior")->click();
            w<QComboBox>("cxOperacao")->setCurrentText("DEPOSITO");
            QTest::keyClicks(w<QLineEdit>("edDocumento"), "4455");
        }
        w<QPushButton>("BBConfirma")->click();
        const bool gravada = c.falha != Falha::PassoFinalRecusado;
        EXPECT_EQ(f->Concluida, gravada);
        if (c.falha == Falha::PreviaFalha)
            EXPECT_EQ(operador.last(), QString::fromUtf8("Relatorio indisponivel\nO comprovante da transferência 812 será oferecido de "
                                                         "novo na próxima abertura do programa ou da transferência."));

        // The program stopped there (its disk as it was then) and starts again; or, with no stop, the next start.
        f.reset();
        if (c.falha == Falha::ParadaNoPassoFinal || c.falha == Falha::ParadaNaPrevia) {
            QFile::remove(PassosDevidos::Arquivo());
            ASSERT_TRUE(QFile::copy(copia, PassosDevidos::Arquivo()));
        }
        Db::DiarioRecarregar();
        Db::DiarioAcertar();
        TransfCaixaReiniciar();
        TransfCaixa.TransfCaixaUsuario = 7;
        operador.clear();
        previas = 0;
        voucher.clear();
        if (gravada) operador.answer(c.aceita);   // the voucher offered
        if (c.noInicio) TransferenciasComprovantesDevidosOferecer();
        abrir();
        const std::vector<QString>& perguntas = operador.questions();
        EXPECT_EQ(std::count(perguntas.begin(), perguntas.end(), oferta), gravada ? 1 : 0)
            << QStringList(perguntas.begin(), perguntas.end()).join('|').toStdString();
        EXPECT_EQ(previas, gravada && c.aceita ? 1 : 0) << operador.texts().join('|').toStdString();
        if (previas) {
            EXPECT_EQ(voucher.count("150,00"), 2) << voucher.toStdString();
            EXPECT_EQ(voucher.count(QString::fromUtf8("DADOS DO LANÇAMENTO BANCARIO")), c.banco ? 2 : 0);
            if (c.banco) EXPECT_EQ(voucher.count("DOCUMENTO: 4455"), 2) << voucher.toStdString();
        }
        EXPECT_TRUE(PassosDevidos::Listar("caixa.transferencia.comprovante").empty());

        // Started and opened once more: nothing is offered again.
        f.reset();
        operador.clear();
        TransferenciasComprovantesDevidosOferecer();
        abrir();
        EXPECT_TRUE(operador.questions().empty()) << QStringList(perguntas.begin(), perguntas.end()).join('|').toStdString();
        EXPECT_EQ(previas, gravada && c.aceita ? 1 : 0);
        f.reset();
        Db::PendentesLimpar();
        Db::DiarioFechar();
    }
}

TEST_F(Transferencia, CancellingAFailedTransferWithChequesUndoesItOnceAndSaysTheChequesGo)
{
    operador.onModal("TFChequeNoCaixa", [&](QDialog&) {
        TransfCaixa.TransfChequeAVista = Money(100);
        return int(QDialog::Accepted);
    });
    db.proc("SP_API_CAIXA_TRANSFERENCIA_FINAL").error("Deadlock");
    abrir();
    w<QPushButton>("BBInformarCheque")->click();
    w<QPushButton>("BBConfirma")->click();
    EXPECT_EQ(operador.last(), QString::fromUtf8("A transferência não foi concluída e foi desfeita. Os cheques devem ser informados novamente."));
    EXPECT_EQ(TransfCaixa.TransfChequeAVista, Money());
    w<QPushButton>("BBCancela")->click();
    EXPECT_EQ(db.callsWith("Delete From CAIXA_FRENTE").size(), 1u);
    EXPECT_EQ(db.callsTo("SP_API_CAIXA_TRANSFERENCIA_INCLUIR").size(), 1u);
}

// The real cheque dialog: cheque 41 of 150 chosen, then "Cancelar", whose drop
// of every cheque fails. The totals the balance check sends are the server's
// (the cheque stays linked), read back as the dialog closes or, when that
// fails too, before Confirmar goes on; a drop that went through leaves 0.
TEST_F(Transferencia, ACancelledChequeChoiceWhoseDropFailedKeepsTheServersTotals)
{
    struct Caso {
        const char* nome;
        bool perdida;         // the drop committed, its answer lost
        int leiturasFalham;   // reads of the totals failing after the drop
        const char* cheque;   // the cash cheques the balance check sends
        const char* aviso;    // the end of what the cheque dialog says as it closes
    };
    const Caso casos[] = {
        {"drop refused", false, 0, "150", "Os cheques escolhidos continuam nesta transferência."},
        {"drop refused, totals not read back", false, 1, "150", "ela só será confirmada depois que o servidor responder."},
        {"drop refused, totals unread at Confirmar too", false, 2, "150", "ela só será confirmada depois que o servidor responder."},
        {"drop committed, answer lost", true, 0, "0", "a retirada dos cheques da transferência foi gravado(a)."},
    };
    const QStringList colunas{"LANCCHEQ",     "LANCHEDAT",      "LANCHEQNUMCHEQ", "LANCHEQNOMECHEQ",   "LANCHEQVALOR", "LANCHEQVENC",
                              "LANCHEQOBS",   "LANCHEQNOMENOCLIE", "LANCHEQTIPCHEQ", "LANCHEQCOMP",     "LANCHEQCONTA", "LANCHEQAGENCIA",
                              "BANCNOME",     "USUARIO",        "MOTIVODEV",      "EMPCODIGO"};
    const QVariantList cheque41{41, "2026-12-01", 1041, "EMITENTE", "150.00", "2026-12-20", "", "CLIENTE", "A", 18, "12345", "42",
                                "BANCO", "ANA", "", 2};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        recomecar();
        const auto ligado = [this] { return !servidor().estado().at("LANC_CHEQ_CAIXA").linhas.empty(); };
        db.on("From LANC_CHEQ,BANCO,USUARIO").rows(colunas, {cheque41});
        db.on("EMPCODIGO,LANCHEQTIPCHEQ From LANC_CHEQ LEFT JOIN").reply([&, colunas, cheque41](const FakeCall&) {
            FakeAnswer a;
            a.columns = colunas;
            if (ligado()) a.rows = {cheque41};
            return a;
        });
        db.on("Select LANCHEQTIPCHEQ TIPO").reply([&](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"TIPO", "VALOR"};
            if (ligado()) a.rows = {{"A", "150.00"}};
            return a;
        });
        operador.onModal("TFChequeNoCaixa", [&](QDialog& d) {
            d.show();
            emit d.findChild<Grade*>("GradeCaixa")->botaoClicado(0, 0, 0);
            if (c.perdida) db.on("Delete from LANC_CHEQ_CAIXA").lost().once();
            else db.on("Delete from LANC_CHEQ_CAIXA").error("Deadlock").once();
            if (c.leiturasFalham == 1) db.on("Select LANCHEQTIPCHEQ TIPO").error("Conexão perdida").once();
            if (c.leiturasFalham == 2) db.on("Select LANCHEQTIPCHEQ TIPO").error("Conexão perdida").then().error("Conexão perdida").once();
            operador.answer(true);   // "Deseja cancelar a seleção dos cheques?"
            d.findChild<QPushButton*>("BBCancelar")->click();
            return d.result();
        });
        abrir();
        w<QPushButton>("BBInformarCheque")->click();
        EXPECT_EQ(ligado(), !c.perdida);
        if (c.aviso) EXPECT_TRUE(operador.last().endsWith(QString::fromUtf8(c.aviso))) << operador.last().toStdString();
        else EXPECT_TRUE(operador.texts().isEmpty()) << operador.texts().join('|').toStdString();

        operador.clear();
        w<QPushButton>("BBConfirma")->click();
        if (c.leiturasFalham == 2) {
            // Nothing checked nor sent until the totals are read.
            EXPECT_TRUE(operador.last().startsWith(QString::fromUtf8("Os cheques desta transferência não puderam ser lidos do servidor:")))
                << operador.last().toStdString();
            EXPECT_TRUE(db.callsTo("SP_API_CAIXA_TRANSFERENCIA_VERIFICA_SALDO").empty());
            w<QPushButton>("BBConfirma")->click();
        }
        const auto verificacoes = db.callsTo("SP_API_CAIXA_TRANSFERENCIA_VERIFICA_SALDO");
        ASSERT_FALSE(verificacoes.empty());
        for (const FakeCall& v : verificacoes) EXPECT_EQ(Money::fromVariant(v.input("CHA")), Money::fromString(QString::fromLatin1(c.cheque)));
        f.reset();
    }
}

// Restored after being minimised or shown again after a hide: the lines, the
// entry and the transfer already begun stay; nothing is sent.
TEST_F(Transferencia, ASecondShowKeepsTheLinesAndTheTransferBegun)
{
    operador.onModal("TFChequeNoCaixa", [&](QDialog&) { return int(QDialog::Accepted); });
    const QStringList cabecalho{"EMPCODIGO", "CAICOD", "USUCOD", "VALDEB", "CAIDOC"};
    for (const SegundaExibicao& c : SegundasExibicoes()) {
        servidor().tabela("CAIXA_FRENTE", cabecalho, "CAICOD").proxima = 812;
        db.clearCalls();
        abrir();
        linhaDigitar("PIX", "20");
        w<QPushButton>("BBInformarCheque")->click();
        w<QRadioButton>("rbBanco")->click();
        w<QComboBox>("cxOperacao")->setCurrentText("DEPOSITO");
        QTest::keyClicks(w<QLineEdit>("edDocumento"), "4471");
        ASSERT_EQ(f->TransferenciaCodigo, "812");
        // The check below forgets the calls the server model is built from: the header stays as it was made.
        const QVariantMap feito = servidor().estado().at("CAIXA_FRENTE").linhas.at(0);

        SegundaExibicaoSemComandos(*f, db, c);
        servidor().tabela("CAIXA_FRENTE", cabecalho, "CAICOD", {feito});
        EXPECT_EQ(f->TransferenciaCodigo, "812");
        EXPECT_EQ(linhas()->rowCount(), 2);
        EXPECT_TRUE(w<QRadioButton>("rbBanco")->isChecked());
        EXPECT_EQ(w<QLineEdit>("edDocumento")->text(), "4471");
        EXPECT_EQ(w<QComboBox>("cxOperacao")->currentText(), "DEPOSITO");

        w<QPushButton>("BBConfirma")->click();
        EXPECT_EQ(db.callsTo("SP_API_CAIXA_TRANSFERENCIA_INCLUIR").size(), 0u);
        ASSERT_EQ(db.callsTo("SP_API_CAIXA_TRANSFERENCIA_FINAL").size(), 1u) << operador.texts().join('|').toStdString();
        EXPECT_EQ(db.callsTo("SP_API_CAIXA_TRANSFERENCIA_FINAL")[0].input("COD").toInt(), 812);
        EXPECT_TRUE(db.callsWith("Delete From CAIXA_FRENTE").empty());
    }
}

// The header's answer lost through every case of the shared table; the
// operator confirms again in the same dialog, in the dialog opened again, or
// in a second one. The header's token tells its outcome and keeps its
// number: never an empty header left behind and a second made.
TEST_F(Transferencia, AHeaderWhoseAnswerWasLostIsReadBackAndNeverDoubled)
{
    operador.onModal("QPrintPreviewDialog", [](QDialog&) { return int(QDialog::Accepted); });   // the voucher is not what is tested
    for (const PerdaCaso& c : PerdaTabela()) {
        SCOPED_TRACE(PerdaCasoNome(c));
        Db::PendentesLimpar();
        std::unique_ptr<TFTransfCaixa> anterior;
        db.clearCalls();
        operador.clear();
        // What the procedure answers, lost or not: the number its token keeps.
        c.armarModelo(db, db.proc("SP_API_CAIXA_TRANSFERENCIA_INCLUIR").outputs({{"COD", 812}}), "[SP_API_CAIXA_TRANSFERENCIA_INCLUIR]",
                      "CAIXA_FRENTE");
        abrir();
        w<QPushButton>("BBConfirma")->click();
        if (c.desfecho != PerdaDesfecho::Gravada) {
            EXPECT_FALSE(f->Concluida);
            EXPECT_EQ(f->TransferenciaCodigo, "0");
            EXPECT_TRUE(db.callsTo("SP_API_CAIXA_TRANSFERENCIA_INCLUIR_FORMA").empty());
            operador.clear();
            if (c.seguinte != PerdaSeguinte::MesmoDialogo) {
                if (c.seguinte == PerdaSeguinte::OutroDialogo) anterior = std::move(f);
                else f->close();
                abrir();
            }
            w<QPushButton>("BBConfirma")->click();
        }
        EXPECT_EQ(db.callsTo("SP_API_CAIXA_TRANSFERENCIA_INCLUIR").size(), c.recusada ? 2u : c.escritas());
        EXPECT_TRUE(db.callsWith("Delete From CAIXA_FRENTE").empty());
        if (c.conferenciaFalhaDeNovo) {
            EXPECT_EQ(operador.last(), Db::MensagemAindaDesconhecido(QString::fromUtf8("a abertura da transferência")));
            EXPECT_FALSE(f->Concluida);
            EXPECT_TRUE(db.callsTo("SP_API_CAIXA_TRANSFERENCIA_FINAL").empty());
            f->close();
            continue;
        }
        EXPECT_TRUE(f->Concluida);
        const auto finais = db.callsTo("SP_API_CAIXA_TRANSFERENCIA_FINAL");
        ASSERT_EQ(finais.size(), 1u);
        EXPECT_EQ(finais[0].input("COD").toInt(), 812);
        f->close();
    }
}

// The owed-steps file held by another copy of the program (its lock) when the
// header, or the final step, would keep what it owes: that write is not sent,
// the operator reads why, nothing reads as done and the dialog stays open.
// Once the file is free, "Confirmar" again writes the transfer once.
TEST_F(Transferencia, AWriteWhoseOwedStepCannotBeKeptIsNotSent)
{
    struct Caso {
        const char* nome;
        const char* antes;   // the procedure that takes the file as it runs (empty: taken before "Confirmar")
        const char* retida;  // the write that does not go
    };
    const Caso casos[] = {
        {"header", "", "SP_API_CAIXA_TRANSFERENCIA_INCLUIR"},
        {"final step", "SP_API_CAIXA_TRANSFERENCIA_INCLUIR_FORMA", "SP_API_CAIXA_TRANSFERENCIA_FINAL"},
    };
    operador.onModal("QPrintPreviewDialog", [](QDialog&) { return int(QDialog::Accepted); });   // the voucher is not what is tested
    const PassosEsperaCurta espera;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        recomecar();
        QTemporaryDir diario;
        Db::DiarioAbrir(diario.filePath("Pendencias.json"));
        const auto fechar = qScopeGuard([] { Db::DiarioFechar(); });
        ServidorModelo& s = servidorNovo();
        db.proc("SP_API_CAIXA_TRANSFERENCIA_INCLUIR").reply([&s](const FakeCall&) {
            FakeAnswer a;
            a.outputs = {{"COD", s.estado().at("CAIXA_FRENTE").proxima - 1}};
            return a;
        });
        // Taken once, on the first "Confirmar".
        std::unique_ptr<QLockFile> outra;
        bool tomada = false;
        const auto tomar = [&] {
            if (std::exchange(tomada, true)) return;
            outra = std::make_unique<QLockFile>(PassosDevidos::Arquivo() + ".lock");
            EXPECT_TRUE(outra->tryLock(0));
        };
        if (*c.antes) db.proc(QString::fromLatin1(c.antes)).reply([&](const FakeCall&) {
            tomar();
            return FakeAnswer{};
        });
        else tomar();
        abrir();
        w<QPushButton>("BBConfirma")->click();
        const QString ditos = operador.texts().join('|');
        EXPECT_TRUE(db.callsTo(QString::fromLatin1(c.retida)).empty()) << "sent with nothing kept of what it owes";
        EXPECT_TRUE(ditos.contains(QString::fromUtf8("Nada foi enviado: Os passos pendentes desta estação estão em uso por outra cópia do "
                                                     "programa (")
                                   + PassosDevidos::Arquivo() + ")."))
            << ditos.toStdString();
        EXPECT_FALSE(ditos.contains("gravad") || ditos.contains(QString::fromUtf8("concluída por"))) << ditos.toStdString();
        EXPECT_TRUE(f->isVisible());
        EXPECT_FALSE(f->Concluida);
        EXPECT_EQ(f->TransferenciaCodigo, "0") << "nothing left open under this dialog";

        outra.reset();
        operador.clear();
        w<QPushButton>("BBConfirma")->click();
        EXPECT_TRUE(f->Concluida) << operador.texts().join('|').toStdString();
        EXPECT_EQ(db.committed("SP_API_CAIXA_TRANSFERENCIA_FINAL"), 1);
        const ServidorModelo::Tabelas t = s.estado();
        ASSERT_EQ(t.at("CAIXA_FRENTE").linhas.size(), 1u) << "one transfer, no header left open";
        EXPECT_EQ(Money::fromVariant(t.at("CAIXA_FRENTE").linhas[0].value("VALDEB")), Money(150));
        f->close();
        f.reset();
        EXPECT_TRUE(PassosDevidos::Listar("caixa.transferencia.aberta").empty());
        Db::PendentesLimpar();
    }
}

// The program stops as header 812's answer arrives, before its number is
// kept: what the workstation holds on disk is the header's step as its write
// went out, with that write's token. The next dialog asks the server by it,
// finds 812 and undoes it, told once; opened again, nothing is owed.
TEST_F(Transferencia, AHeaderWhoseNumberWasNeverKeptIsFoundByItsTokenAndUndone)
{
    QTemporaryDir diario;
    Db::DiarioAbrir(diario.filePath("Pendencias.json"));
    const QString copia = diario.filePath("no-momento-da-parada");
    ServidorModelo& s = servidorNovo();
    db.proc("SP_API_CAIXA_TRANSFERENCIA_INCLUIR").reply([&](const FakeCall&) {
        fotografar(copia);
        FakeAnswer a;
        a.outputs = {{"COD", s.estado().at("CAIXA_FRENTE").proxima - 1}};
        return a;
    });
    operador.onModal("TFChequeNoCaixa", [](QDialog&) { return int(QDialog::Rejected); });
    abrir();
    w<QPushButton>("BBInformarCheque")->click();
    ASSERT_EQ(f->TransferenciaCodigo, "812");

    // The program had stopped there: its disk as it was then, and it starts again.
    pararEReabrir(copia);
    EXPECT_EQ(operador.texts(), QStringList{QString::fromUtf8("A transferência 812 ficou aberta quando a tela dela foi fechada sem "
                                                              "concluí-la, e foi desfeita com os cheques que ela levava.")});
    EXPECT_EQ(db.committed("Delete From CAIXA_FRENTE Where CAICOD=812"), 1);
    EXPECT_TRUE(s.estado().at("CAIXA_FRENTE").linhas.empty());

    // Opened once more: nothing is owed, told or undone.
    nadaMaisDevido();
    Db::DiarioFechar();
}

// A transfer with cheques whose final step was read back as not recorded, or
// whose undo failed: the next "Confirmar" undoes it (the cheque links go with
// the header) and stops, telling the operator to inform the cheques again;
// it never records the transfer with cheque amounts and no cheque links.
TEST_F(Transferencia, ATransferUndoneBeforeAConfirmationIsNeverRecordedWithoutItsCheques)
{
    struct Caso {
        const char* nome;
        std::function<void(FakeDatabase&)> falhar;
    };
    const std::vector<Caso> casos = {
        {"final step lost, read back as not recorded",
         [](FakeDatabase& d) {
             d.proc("SP_API_CAIXA_TRANSFERENCIA_FINAL").dropped("HYT00").once();
             d.on(kChecagemToken).dropped().once();
         }},
        {"final step refused, its undo failing",
         [](FakeDatabase& d) {
             d.proc("SP_API_CAIXA_TRANSFERENCIA_FINAL").error("Deadlock").once();
             d.on("Delete From CAIXA_FRENTE").error("Sem conexao").once();
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        recomecar();
        operador.onModal("TFChequeNoCaixa", [&](QDialog&) {
            TransfCaixa.TransfChequeAVista = Money(100);
            return int(QDialog::Accepted);
        });
        c.falhar(db);
        abrir();
        w<QPushButton>("BBInformarCheque")->click();
        w<QPushButton>("BBConfirma")->click();
        EXPECT_FALSE(f->Concluida);
        ASSERT_EQ(f->TransferenciaCodigo, "812");

        operador.clear();
        w<QPushButton>("BBConfirma")->click();
        EXPECT_EQ(operador.last(),
                  QString::fromUtf8("A transferência não foi concluída e foi desfeita. Os cheques devem ser informados novamente."));
        EXPECT_FALSE(f->Concluida);
        EXPECT_EQ(f->TransferenciaCodigo, "0");
        EXPECT_EQ(TransfCaixa.TransfChequeAVista, Money());
        EXPECT_EQ(db.callsTo("SP_API_CAIXA_TRANSFERENCIA_FINAL").size(), 1u);
        EXPECT_EQ(db.callsTo("SP_API_CAIXA_TRANSFERENCIA_INCLUIR").size(), 1u);
        f->close();
    }
}

// Another workstation on the transfers of the same shared till (switch 55
// off: every counter of the till is user 0). It starts a transfer of its own
// while this header's answer is lost (its outcome check failing too, or the
// header undone after a line refused); or it finishes or undoes
// this transfer's header before a line or the final step. This workstation
// never takes the other's header for its own, and no line or final step of
// it lands on a header that is not its own open one: it is told, and the next
// Confirmar writes the whole transfer under a new header.
TEST_F(Transferencia, AnotherWorkstationsHeaderIsNeverTakenNorWrittenOn)
{
    struct Caso {
        const char* nome;
        int antesDaEscrita;   // the other workstation moves just before this write of the road
        ServidorModelo::Aplicar outra;
        std::function<void(FakeDatabase&)> falhar;
        QString aviso;        // what this workstation is told ("" when nothing is refused)
        size_t linhasAntes = 0;   // this workstation's lines that landed before the other's move
        size_t cabecalhos = 2;    // headers at the end: the other's (or the one it finished) and this one
        qint64 desfeito = 0;      // the header this workstation undid on the way (0: none)
    };
    const auto deOutra = [](qint64 cod) { return [cod](const QVariantMap& l) { return l["CAICOD"].toLongLong() == cod; }; };
    // The other's header is 900 (numbered apart, so this one's numbers follow only its own writes).
    const ServidorModelo::Aplicar outraComeca = [](ServidorModelo::Tabelas& t, const FakeCall&) {
        t["CAIXA_FRENTE"].linhas.push_back({{"CAICOD", 900}, {"EMPCODIGO", 2}, {"USUCOD", 0}, {"VALDEB", 0}, {"CAIDOC", "555000111"}});
    };
    const ServidorModelo::Aplicar outraConclui = [deOutra](ServidorModelo::Tabelas& t, const FakeCall&) {
        t["CAIXA_FRENTE"].alterar(deOutra(812), {{"VALDEB", "50.00"}, {"CAIDOC", "4321"}});
    };
    const ServidorModelo::Aplicar outraDesfaz = [deOutra](ServidorModelo::Tabelas& t, const FakeCall&) {
        t["CAIXA_FRENTE"].excluir(deOutra(812));
    };
    const std::vector<Caso> casos = {
        {"the other starts its own while this header's answer is lost before its commit", 1, outraComeca,
         [](FakeDatabase& d) { d.proc("SP_API_CAIXA_TRANSFERENCIA_INCLUIR").dropped("HYT00").once(); },
         Db::MensagemNadaGravado(QString::fromUtf8("a abertura da transferência"))},
        {"the other starts its own while this header's answer is lost after its commit", 1, outraComeca,
         [](FakeDatabase& d) { d.proc("SP_API_CAIXA_TRANSFERENCIA_INCLUIR").outputs({{"COD", 812}}).lost().once(); }, QString()},
        {"the other starts its own while this header's answer is lost after its commit, its check failing", 1, outraComeca,
         [](FakeDatabase& d) {
             d.proc("SP_API_CAIXA_TRANSFERENCIA_INCLUIR").outputs({{"COD", 812}}).lost().once();
             d.on(kChecagemToken).dropped().once();
         },
         Db::MensagemDesfechoDesconhecido(QString::fromUtf8("a abertura da transferência"))},
        {"the other starts its own while this header's answer is lost, then this transfer's second line is refused", 1, outraComeca,
         [](FakeDatabase& d) {
             d.proc("SP_API_CAIXA_TRANSFERENCIA_INCLUIR").outputs({{"COD", 812}}).lost().once();
             d.proc("SP_API_CAIXA_TRANSFERENCIA_INCLUIR_FORMA").then().error("Deadlock").once();
         },
         QString::fromUtf8("A transferência não foi concluída e foi desfeita."), 0, 2, 812},
        {"the other finishes this header before its lines", 1, outraConclui, {}, TransferenciaForaMensagem(812, QString::fromUtf8("concluída"))},
        {"the other undoes this header before its lines", 1, outraDesfaz, {}, TransferenciaForaMensagem(812, QStringLiteral("desfeita")), 0, 1},
        {"the other finishes this header before its final step", 3, outraConclui, {},
         TransferenciaForaMensagem(812, QString::fromUtf8("concluída")), 2},
    };
    operador.onModal("QPrintPreviewDialog", [](QDialog&) { return int(QDialog::Accepted); });   // the voucher is not what is tested
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        recomecar();
        TransfCaixa.TransfCaixaUsuario = 0;
        ServidorModelo& m = servidorNovo();
        m.outraEstacao(c.antesDaEscrita, c.outra);
        // The call is already held when it is answered: its header is the last one numbered.
        db.proc("SP_API_CAIXA_TRANSFERENCIA_INCLUIR").reply([&m](const FakeCall&) {
            FakeAnswer a;
            a.outputs = {{"COD", m.estado().at("CAIXA_FRENTE").proxima - 1}};
            return a;
        });
        if (c.falhar) c.falhar(db);
        abrir();
        linhaDigitar("PIX", "20");
        w<QPushButton>("BBConfirma")->click();
        if (!c.aviso.isEmpty()) {
            EXPECT_TRUE(operador.texts().contains(c.aviso)) << operador.texts().join('|').toStdString();
            EXPECT_FALSE(f->Concluida);
            EXPECT_EQ(f->TransferenciaCodigo, "0");
            w<QPushButton>("BBConfirma")->click();
        }
        ASSERT_TRUE(f->Concluida) << operador.texts().join('|').toStdString();
        // This transfer's lines and amount are on its own header; the other's
        // header holds what the other left, and nothing was undone from here.
        const ServidorModelo::Tabelas t = m.estado();
        const qint64 meu = f->TransferenciaCodigo.toLongLong();
        size_t meus = 0, fora = 0;
        for (const QVariantMap& l : t.at("CAIXA_FRENTE_FORPAG").linhas) ++(l["CAICOD"].toLongLong() == meu ? meus : fora);
        EXPECT_EQ(meus, 2u);
        EXPECT_EQ(fora, c.linhasAntes);
        for (const QVariantMap& l : t.at("CAIXA_FRENTE").linhas)
            EXPECT_EQ(Money::fromVariant(l["VALDEB"]), l["CAICOD"].toLongLong() == meu ? Money(170) : l["CAIDOC"] == "4321" ? Money(50) : Money())
                << l["CAICOD"].toLongLong();
        EXPECT_EQ(t.at("CAIXA_FRENTE").linhas.size(), c.cabecalhos);
        const auto desfeitos = db.callsWith("Delete From CAIXA_FRENTE");
        EXPECT_EQ(desfeitos.size(), c.desfeito ? 1u : 0u);
        for (const FakeCall& d : desfeitos)
            EXPECT_TRUE(d.contains(QStringLiteral("Delete From CAIXA_FRENTE Where CAICOD=%1 and").arg(c.desfeito))) << d.sql.toStdString();
        f->close();
    }
}

} // namespace

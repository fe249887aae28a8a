// The error log: a row in the support database, or one line of the local file.
#include "core/Sessao.h"
#include "core/UErroSql.h"
#include "platform/paths/Paths.h"
#include "printing/UDMPrint.h"
#include "tests/support/ConexaoVerificada.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets its own temporary program folder, so Nuvar_Log.ini is created there and never in
// a shared place; SetUp points Paths at it and TearDown puts the previous folder back.
class ErroSqlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pasta.isValid());
        // The previous folder is kept so that TearDown can restore it; otherwise later tests in
        // the same process would write into a temporary folder that has already been deleted.
        anterior = Paths::pastaPrograma();
        Paths::definirPastaPrograma(pasta.path());
        // The session is reset first so that nothing from an earlier test is left next to the
        // support link and codes set below.
        SessaoReiniciar();
        // The support database, as the start reads it from ConfigDB.ini with
        // its certificate check in place.
        Sessao.ConexaoSuporte = ConexaoVerificadaTeste(QStringLiteral("balcao-suporte"));
        Sessao.ConexaoSuporte.server = QStringLiteral("suporte");
        Sessao.ConexaoSuporte.database = QStringLiteral("NuvarSuporte");
        // 501 and 7 come back as clicod and usucli in the insert that
        // InsertsOneRowWithTheLabelsCut expects.
        Sessao.EmpresaCliCod = 501;
        Sessao.UsuarioCodigo = 7;
    }
    void TearDown() override { Paths::definirPastaPrograma(anterior); }
    QString log() const { return pasta.filePath("Nuvar_Log.ini"); }
    QStringList linhas() const
    {
        QFile f(log());
        // A missing log reads as zero lines, so a test can tell that nothing was written.
        if (!f.open(QIODevice::ReadOnly)) return {};
        // SkipEmptyParts drops the empty piece after the final newline, so n terminated lines give
        // n entries. Lines written with \r\n keep their \r, as l[99] shows.
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir pasta;
    QString anterior;
    // The fake database records every statement, and the responder records every message. The
    // tests expect no messages, because logging never talks to the operator.
    FakeDatabase db;
    ScriptedResponder operador;
};

} // namespace

// Trace: tela goes from 60 to 50 characters and comando from 600 to 500. Each quote in the SQL is
// doubled again, so 'D''Ávila' becomes ''D''''Ávila''. Once the insert succeeds on ADOCSuporte, no
// file is written.
TEST_F(ErroSqlTest, InsertsOneRowWithTheLabelsCut)
{
    // The print data module has to exist, because it provides the support connection.
    TDMPrint dm;
    const QString tela(60, 'T');
    const QString comando(600, 'C');
    const QString sql = "update SAIDA set OBS='D''Ávila' where PED=1";
    ErroSqlRegistrar(sql, "ERP", tela, comando);

    const auto calls = db.callsWith("erro_sql");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].connection, "ADOCSuporte");
    EXPECT_EQ(calls[0].sql, "Insert into erro_sql(clicod,usucli,app,tela,comando,tex_sql)\nvalues(501,7,'ERP','"
                                + QString(50, 'T') + "','" + QString(500, 'C')
                                + "','update SAIDA set OBS=''D''''Ávila'' where PED=1')");
    EXPECT_FALSE(QFile::exists(log()));
    EXPECT_TRUE(operador.messages().empty());
}

// Every unchecked variant keeps the checked server name, so only the certificate setting differs.
// Each variant adds one file line and no insert, and esperadas counts the lines that pile up.
TEST_F(ErroSqlTest, AnUncheckedSupportLinkIsLeftForTheFile)
{
    // Configured, but the driver would not check the server's certificate.
    const ConnectionSpec verificada = Sessao.ConexaoSuporte;
    int esperadas = 0;
    for (const auto& [nome, destino] : ConexoesNaoVerificadasTeste(QStringLiteral("balcao-suporte"))) {
        Sessao.ConexaoSuporte = destino;
        Sessao.ConexaoSuporte.server = verificada.server;
        TDMPrint dm;
        ErroSqlRegistrar("exec X", "ERP", "Vendas", nome);

        EXPECT_TRUE(db.callsWith("erro_sql").empty()) << nome;
        const QStringList l = linhas();
        ASSERT_EQ(l.size(), ++esperadas) << nome;
        EXPECT_TRUE(l.back().endsWith(QStringLiteral("comando ") + nome + "] exec X")) << nome;
    }
    EXPECT_TRUE(operador.messages().empty());
}

// One hundred CRLF lines are written first, so the test can show that a failed insert only appends
// to the file and keeps what was there.
TEST_F(ErroSqlTest, SupportFailingAppendsExactlyOneLine)
{
    TDMPrint dm;
    db.on("erro_sql").error("Login failed");
    {
        QFile f(log());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < 100; ++i) f.write(QByteArray("linha ") + QByteArray::number(i) + "\r\n");
    }
    const QString tela(60, 'T');
    ErroSqlRegistrar("select 1\r\nfrom X", "Vendas", tela, "Salvar vendas");

    const QStringList l = linhas();
    // 101 is the 100 lines already there plus the new one. Inside the new line, the \r\n of the
    // SQL becomes a single space, giving "select 1 from X", and the 60-character tela is written
    // in full.
    ASSERT_EQ(l.size(), 101);
    EXPECT_EQ(l[99], "linha 99\r");
    const QString nova = l[100];
    const QRegularExpression forma(
        "^\\[\\d{2}/\\d{2}/\\d{4} \\d{2}:\\d{2}:\\d{2} App Vendas tela " + tela + " comando Salvar vendas\\] select 1 from X$");
    EXPECT_TRUE(forma.match(nova).hasMatch()) << nova.toStdString();
    EXPECT_TRUE(operador.messages().empty());
}

TEST_F(ErroSqlTest, NoSupportConnectionStartsTheFile)
{
    // Without the print data module there is no support connection to use.
    ErroSqlRegistrar("exec X", "ERP", "Vendas", "Salvar");
    ASSERT_EQ(linhas().size(), 1);
    EXPECT_TRUE(linhas()[0].endsWith("App ERP tela Vendas comando Salvar] exec X"));
    EXPECT_TRUE(db.calls().empty());
}

// A file the log creates has no group or other access. A file opened to everybody loses that
// access again on the next write, and the line is still added.
TEST_F(ErroSqlTest, TheFileIsReadableByItsOwnerOnly)
{
    const QFileDevice::Permissions outros = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                            | QFileDevice::WriteOther;
    // Created by the log, and one made open to everybody before.
    ErroSqlRegistrar("update CLIENTE set CLIENOME='ANA' where CLICOD=1", "ERP", "Clientes", "Salvar");
    ASSERT_TRUE(QFile::exists(log()));
    EXPECT_EQ(QFile(log()).permissions() & outros, QFileDevice::Permissions());
    ASSERT_TRUE(QFile::setPermissions(log(), QFile(log()).permissions() | outros));
    ErroSqlRegistrar("exec X", "ERP", "Vendas", "Salvar");
    EXPECT_EQ(QFile(log()).permissions() & outros, QFileDevice::Permissions());
    EXPECT_EQ(linhas().size(), 2);
}

// Both the connection and the file fail: the record is lost without a message and without an
// exception.
TEST_F(ErroSqlTest, AnUnwritableFileLosesTheRecordSilently)
{
    db.failConnect("sem rede");
    Paths::definirPastaPrograma(pasta.filePath("nao/existe"));
    TDMPrint dm;
    ErroSqlRegistrar("exec X", "ERP", "Vendas", "Salvar");
    EXPECT_TRUE(operador.messages().empty());
}

// The date is written as dd/MM/yyyy HH:mm:ss. Placeholders like %1 and %2 inside the arguments
// come out unchanged.
TEST(ErroSqlLinha, Layout)
{
    const QDateTime quando(QDate(2024, 3, 5), QTime(14, 7, 9));
    EXPECT_EQ(ErroSqlLinha(quando, "exec %1 X", "App%2", "T", "C"),
              "[05/03/2024 14:07:09 App App%2 tela T comando C] exec %1 X");
}

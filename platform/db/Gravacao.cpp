#include "Gravacao.h"

#include "Conferencia.h"

#include <QDateTime>
#include <QMutex>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUuid>
#include <atomic>
#include <stdexcept>

namespace Db {

namespace {
std::atomic<bool> g_disponivel{true};
QMutex g_mutex;
QString g_estacao;
int g_usuario = 0;

const QString kTabela = QStringLiteral("BALCAO_GRAVACAO");
const QString kInicio = QStringLiteral("SET XACT_ABORT ON;\nBEGIN TRY\nBEGIN TRANSACTION;\n");
// The end. With an answer after it (a procedure's outputs), the server's 266
// for a procedure that rolled back its own transaction is let through, so that
// its own @CHE/@MEN come back; without one, 266 is the batch's error, as a
// refusal the client sees, never a silent success.
const QString kFimInicio = QStringLiteral(
    "IF @@TRANCOUNT > 0 COMMIT TRANSACTION;\nEND TRY\nBEGIN CATCH\nIF @@TRANCOUNT > 0 BEGIN ROLLBACK TRANSACTION; THROW; END;\n");
const QString kFimResposta = kFimInicio + QStringLiteral("IF ERROR_NUMBER()<>266 THROW;\nEND CATCH; /*gravacao*/");
const QString kFim = kFimInicio + QStringLiteral("THROW;\nEND CATCH; /*gravacao*/");

// The station's name as a literal: only letters, digits and . _ - survive,
// so nothing in it can be taken for a parameter or end the literal.
QString estacaoLiteral(const QString& e)
{
    QString r;
    for (QChar c : e)
        if (c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-')) r += c;
    return r.left(64);
}

void identidade(QString* estacao, int* usuario)
{
    QMutexLocker l(&g_mutex);
    *estacao = estacaoLiteral(g_estacao.isEmpty() ? QSysInfo::machineHostName() : g_estacao);
    *usuario = g_usuario;
}

bool tokenValido(const QString& t)
{
    static const QRegularExpression re(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return re.match(t).hasMatch();
}

QString insercao(const QString& token, const QString& situacao)
{
    QString estacao;
    int usuario = 0;
    identidade(&estacao, &usuario);
    return QStringLiteral("INSERT INTO BALCAO_GRAVACAO(TOKEN,ESTACAO,USUCOD,SITUACAO) VALUES('%1',N'%2',%3,'%4');")
        .arg(token, estacao)
        .arg(usuario)
        .arg(situacao);
}
} // namespace

QString GravacaoTabelaSql()
{
    return QStringLiteral(
        "CREATE TABLE dbo.BALCAO_GRAVACAO(TOKEN uniqueidentifier NOT NULL CONSTRAINT PK_BALCAO_GRAVACAO PRIMARY KEY, "
        "ESTACAO nvarchar(64) NOT NULL, USUCOD int NOT NULL, "
        "MOMENTO datetime NOT NULL CONSTRAINT DF_BALCAO_GRAVACAO_MOMENTO DEFAULT GETDATE(), "
        "SITUACAO char(1) NOT NULL, VALOR nvarchar(400) NULL);\n"
        "CREATE INDEX IX_BALCAO_GRAVACAO_MOMENTO ON dbo.BALCAO_GRAVACAO(MOMENTO);");
}

QString GravacaoPreparoSql()
{
    // Another station creating it at the same moment, or a login without the
    // right, fails the creation: that is told by the row at the end, never by
    // an error of the login's batch. The old tokens' removal is guarded by
    // the table's existence, so a missing table is not a name error.
    return GravacaoPreparoMarca + QStringLiteral("\nBEGIN TRY\nIF OBJECT_ID(N'dbo.BALCAO_GRAVACAO',N'U') IS NULL\nBEGIN\n")
           + GravacaoTabelaSql()
           + QStringLiteral("\nEND\nEND TRY\nBEGIN CATCH\nEND CATCH;\nBEGIN TRY\n"
                            "IF OBJECT_ID(N'dbo.BALCAO_GRAVACAO',N'U') IS NOT NULL "
                            "DELETE FROM dbo.BALCAO_GRAVACAO WHERE MOMENTO < DATEADD(DAY,-%1,GETDATE());\n"
                            "END TRY\nBEGIN CATCH\nEND CATCH;")
                 .arg(kGravacaoDias);
}

QString GravacaoSituacaoSql()
{
    return QStringLiteral("SELECT CASE WHEN OBJECT_ID(N'dbo.BALCAO_GRAVACAO',N'U') IS NOT NULL AND "
                          "HAS_PERMS_BY_NAME(N'dbo.BALCAO_GRAVACAO',N'OBJECT',N'INSERT')=1 "
                          "THEN 1 ELSE 0 END AS BALCAO_GRAVACAO; ")
           + GravacaoPreparoMarca;
}


void GravacaoTabelaDefinir(bool disponivel) { g_disponivel = disponivel; }
bool GravacaoTabelaDisponivel() { return g_disponivel; }

QString MensagemGravacaoSemTabela()
{
    return QStringLiteral("Nada foi gravado: sem a tabela BALCAO_GRAVACAO no banco de dados o programa não tem como "
                          "saber se uma gravação chegou ao servidor quando a conexão cai, e por isso não envia nenhuma. "
                          "Peça ao administrador do banco de dados que crie a tabela (veja a mensagem da entrada no "
                          "sistema) e entre de novo.");
}

QString MensagemGravacaoTabelaAdministrador()
{
    return QStringLiteral("O banco de dados não tem a tabela BALCAO_GRAVACAO (ou este usuário do banco não pode gravar "
                          "nela), e este usuário não tem o direito de criá-la. O programa precisa dela para saber se "
                          "cada gravação chegou ao servidor quando a conexão cai: até que ela exista, nada será gravado "
                          "(as consultas funcionam).\n\nPeça ao administrador do banco de dados que execute, no banco "
                          "da loja:\n\n")
           + GravacaoTabelaSql()
           + QStringLiteral("\nGRANT SELECT, INSERT, UPDATE, DELETE ON dbo.BALCAO_GRAVACAO TO <usuário do programa>;\n\n"
                            "ou que dê a este usuário o direito CREATE TABLE; depois, entre de novo no sistema.");
}

void GravacaoIdentidadeDefinir(const QString& estacao, int usuario)
{
    QMutexLocker l(&g_mutex);
    g_estacao = estacao;
    g_usuario = usuario;
}

namespace {
QString g_servidor, g_banco;
}

void GravacaoBancoDefinir(const QString& servidor, const QString& banco)
{
    QMutexLocker l(&g_mutex);
    g_servidor = servidor.trimmed();
    g_banco = banco.trimmed();
}

bool GravacaoNoBanco(const QString& servidor, const QString& banco)
{
    QMutexLocker l(&g_mutex);
    if (g_servidor.isEmpty() && g_banco.isEmpty()) return true;
    return servidor.trimmed().compare(g_servidor, Qt::CaseInsensitive) == 0 && banco.trimmed().compare(g_banco, Qt::CaseInsensitive) == 0;
}

QString GravacaoNovoToken() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

QString GravacaoEnvolver(const QString& lote, const QString& resposta, bool temResposta, const QString& token,
                         const QString& valorSql)
{
    if (!tokenValido(token)) throw std::logic_error("token de gravação malformado");
    if (valorSql.contains(QLatin1Char('\n')) || valorSql.contains(QLatin1Char('\r')))
        throw std::logic_error("a expressão do valor de uma gravação tem de caber numa linha");
    QString t = kInicio + insercao(token, QStringLiteral("G")) + QStringLiteral(" /*gravacao*/\n") + lote + QLatin1Char('\n');
    if (!valorSql.trimmed().isEmpty())
        t += QStringLiteral("UPDATE BALCAO_GRAVACAO SET VALOR=CONVERT(nvarchar(400),%1) WHERE TOKEN='%2'; /*gravacao*/\n")
                 .arg(valorSql.trimmed(), token);
    if (temResposta) return t + kFimResposta + QLatin1Char('\n') + resposta;
    return t + kFim;
}

bool GravacaoDesembrulhar(const QString& texto, GravacaoEnvolvida* g, QString* erro)
{
    static const QRegularExpression insere(QStringLiteral(
        R"(^INSERT INTO BALCAO_GRAVACAO\(TOKEN,ESTACAO,USUCOD,SITUACAO\) VALUES\('([0-9A-F-]{36})',N'([\w.\-]*)',(-?\d+),'G'\); /\*gravacao\*/\n)"));
    static const QRegularExpression valor(QStringLiteral(
        R"(\nUPDATE BALCAO_GRAVACAO SET VALOR=CONVERT\(nvarchar\(400\),([^\n]*)\) WHERE TOKEN='([0-9A-F-]{36})'; /\*gravacao\*/\n$)"));
    if (!texto.startsWith(kInicio + QStringLiteral("INSERT INTO BALCAO_GRAVACAO"))) {
        if (texto.contains(QStringLiteral("/*gravacao*/"))) *erro = QStringLiteral("marca de gravação fora do invólucro");
        return false;
    }
    QString resto = texto.mid(kInicio.size());
    const auto m = insere.match(resto);
    if (!m.hasMatch() || !tokenValido(m.captured(1))) {
        *erro = QStringLiteral("inserção do token malformada");
        return false;
    }
    resto = resto.mid(m.capturedLength());
    // Without an answer the batch ends with the end; with one, the end lets 266 through.
    const bool semResposta = resto.endsWith(QLatin1Char('\n') + kFim);
    const QString& oFim = semResposta ? kFim : kFimResposta;
    const qsizetype fim = semResposta ? resto.size() - kFim.size() - 1 : resto.indexOf(QLatin1Char('\n') + kFimResposta);
    if (fim < 0 || resto.indexOf(QStringLiteral("END CATCH; /*gravacao*/"), fim + oFim.size()) >= 0
        || resto.left(fim).contains(QStringLiteral("END CATCH; /*gravacao*/"))) {
        *erro = QStringLiteral("o invólucro não termina uma vez com a confirmação");
        return false;
    }
    QString depois = resto.mid(fim + 1 + oFim.size());
    const bool temResposta = !semResposta;
    if (temResposta && !depois.startsWith(QLatin1Char('\n'))) {
        *erro = QStringLiteral("a resposta depois do invólucro não começa numa linha");
        return false;
    }
    resto = resto.left(fim + 1);   // the batch, and the value's line, each ending with its line break
    g->token = m.captured(1);
    g->estacao = m.captured(2);
    g->usuario = m.captured(3).toInt();
    g->valorSql.clear();
    const auto v = valor.match(resto);
    if (v.hasMatch()) {
        if (v.captured(2) != g->token) {
            *erro = QStringLiteral("o valor da gravação aponta outro token");
            return false;
        }
        g->valorSql = v.captured(1);
        resto = resto.left(v.capturedStart() + 1);
    }
    resto.chop(1);
    if (resto.contains(QStringLiteral("/*gravacao*/")) || depois.contains(QStringLiteral("/*gravacao*/"))) {
        *erro = QStringLiteral("marca de gravação dentro do lote");
        return false;
    }
    g->lote = temResposta ? resto + depois : resto;
    return true;
}

QString GravacaoConferenciaSql(const QString& token)
{
    if (!tokenValido(token)) throw std::logic_error("token de gravação malformado");
    return insercao(token, QStringLiteral("B")).chopped(1) + QStringLiteral(" /*conferencia*/");
}

QString GravacaoValorSql(const QString& token)
{
    if (!tokenValido(token)) throw std::logic_error("token de gravação malformado");
    return QStringLiteral("SELECT /*conferencia*/ SITUACAO,VALOR FROM BALCAO_GRAVACAO WHERE TOKEN='%1'").arg(token);
}

bool ChaveDuplicada(const DbError& e)
{
    for (const QString& c : e.codigo().split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (c.trimmed() == u"2627" || c.trimmed() == u"2601") return true;
    return e.mensagem().contains(QStringLiteral("Violation of PRIMARY KEY constraint"), Qt::CaseInsensitive)
           || e.mensagem().contains(QStringLiteral("Cannot insert duplicate key"), Qt::CaseInsensitive);
}

Conferencia GravacaoConferir(const QString& token)
{
    try {
        LeituraExecutar(GravacaoConferenciaSql(token), {});
    } catch (const DbError& e) {
        if (!ChaveDuplicada(e)) throw DbError(e.mensagem(), e.sql(), e.codigo(), true);
        const ResultSet r = LeituraExecutar(GravacaoValorSql(token), {});
        // The row may be gone only when it outlived its age: then nothing can be told.
        if (r.linhas.empty()) throw DbError(QStringLiteral("O token da gravação não está mais no servidor."), {}, {}, true);
        // An earlier check's blocked row: not written, for good.
        const QVariantList& l = r.linhas.front();
        if (l.value(0).toString().trimmed() != u"G") return Conferencia{false, {}};
        return Conferencia{true, l.value(1)};
    }
    return Conferencia{false, {}};
}

} // namespace Db

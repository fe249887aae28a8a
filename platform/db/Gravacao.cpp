/*
 * Wraps a write batch so that its outcome can still be learned after the connection is lost.
 * GravacaoEnvolver puts the batch in one transaction that first inserts a token row into
 * BALCAO_GRAVACAO with situation G, may store a value or a refusal (R) with the server's words,
 * and puts the session's XACT_ABORT back. GravacaoDesembrulhar parses that exact text back and
 * rejects any deviation. GravacaoConferir later inserts the same token as B: a duplicate key means
 * the write committed and its row tells G or R, while success means it never landed, provided rows
 * as old as the write are still kept. The availability flag is atomic; the station, user, server
 * and database are guarded by one mutex.
 */
#include "Gravacao.h"

#include "Conferencia.h"
#include "Escritas.h"
#include "SqlConnection.h"

#include <QDateTime>
#include <QMutex>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace Db {

namespace {
std::atomic<bool> g_disponivel{true};
QMutex g_mutex;
QString g_estacao;
int g_usuario = 0;

const QString kTabela = QStringLiteral("BALCAO_GRAVACAO");
// The session's own XACT_ABORT is noted first and put back at the end, in
// the same batch: a write costs one round trip, with no restore after it.
const QString kInicio = QStringLiteral(
    "DECLARE @BALCAO_RECUSA nvarchar(2048), @BALCAO_XA int = @@OPTIONS & 16384;\nSET XACT_ABORT ON;\nBEGIN TRY\n"
    "BEGIN TRANSACTION;\n");
// @BALCAO_XA is the session's XACT_ABORT bit as kInicio noted it; the option is switched off only
// when it was off before.
const QString kVolta = QStringLiteral("IF @BALCAO_XA = 0 SET XACT_ABORT OFF; /*gravacao*/");
// The end: a procedure that rolled back its own transaction (266) is a
// refusal with its own words, whether or not an answer follows.
const QString kFimInicio = QStringLiteral(
    "IF @@TRANCOUNT > 0 COMMIT TRANSACTION;\nEND TRY\nBEGIN CATCH\nIF @@TRANCOUNT > 0 BEGIN ROLLBACK TRANSACTION; THROW; END;\n"
    "IF ERROR_NUMBER()<>266 THROW;\n");
// GravacaoDesembrulhar looks for exactly one of these to find the wrapper's end.
const QString kFimMarca = QStringLiteral("END CATCH; /*gravacao*/");
// Runs after END CATCH, outside the transaction: the row's R is already committed when THROW 59001
// carries the refusal to the client.
const QString kRecusaMarca = QStringLiteral("IF @BALCAO_RECUSA IS NOT NULL THROW 59001, @BALCAO_RECUSA, 1; /*gravacao*/");

// The server's words as the refusal's message: never empty, so THROW takes it.
QString palavrasSql(const QString& mensagemSql)
{
    // A missing expression gives the fixed text; otherwise an expression whose value is NULL or
    // only spaces also falls back to it, since LTRIM/RTRIM leave N'' and NULLIF makes that NULL.
    if (mensagemSql.trimmed().isEmpty()) return QStringLiteral("N'%1'").arg(GravacaoRecusaSemPalavras);
    return QStringLiteral("ISNULL(NULLIF(LTRIM(RTRIM(CONVERT(nvarchar(2000),%1))),N''),N'%2')")
        .arg(mensagemSql.trimmed(), GravacaoRecusaSemPalavras);
}

QString fimSql(const QString& mensagemSql)
{
    // In the CATCH, an open transaction is rolled back and the error rethrown; any error but 266
    // is rethrown; a 266 becomes THROW 59266 with the refusal's words.
    return kFimInicio + QStringLiteral("SET @BALCAO_RECUSA=%1;\nTHROW 59266, @BALCAO_RECUSA, 1;\n").arg(palavrasSql(mensagemSql))
           + kFimMarca;
}

void umaLinha(const QString& sql, const char* oQue)
{
    // GravacaoDesembrulhar's patterns capture these pieces with [^\n]*, so a line break would
    // leave the wrapped text impossible to parse back.
    if (sql.contains(QLatin1Char('\n')) || sql.contains(QLatin1Char('\r')))
        throw std::logic_error(std::string(oQue) + " de uma gravação tem de caber numa linha");
}

// The station's name as a literal: only letters, digits and . _ - survive,
// so nothing in it can be taken for a parameter or end the literal.
QString estacaoLiteral(const QString& e)
{
    QString r;
    for (QChar c : e)
        if (c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-')) r += c;
    // 64 matches ESTACAO nvarchar(64); "Caixa 1/Loja" becomes "Caixa1Loja".
    return r.left(64);
}

// An empty station name falls back to the machine's host name, read together with the user under
// the mutex.
void identidade(QString* estacao, int* usuario)
{
    QMutexLocker l(&g_mutex);
    *estacao = estacaoLiteral(g_estacao.isEmpty() ? QSysInfo::machineHostName() : g_estacao);
    *usuario = g_usuario;
}

bool tokenValido(const QString& t)
{
    // Upper-case hex and dashes only, as GravacaoNovoToken makes them, so the token goes into a
    // literal without escaping.
    static const QRegularExpression re(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return re.match(t).hasMatch();
}

QString insercao(const QString& token, const QString& situacao)
{
    QString estacao;
    int usuario = 0;
    identidade(&estacao, &usuario);
    // MOMENTO takes its default and VALOR stays NULL; GravacaoConferenciaSql chops the trailing
    // semicolon.
    return QStringLiteral("INSERT INTO BALCAO_GRAVACAO(TOKEN,ESTACAO,USUCOD,SITUACAO) VALUES('%1',N'%2',%3,'%4');")
        .arg(token, estacao)
        .arg(usuario)
        .arg(situacao);
}
} // namespace

QString GravacaoTabelaSql()
{
    // The TOKEN primary key makes a second insertion of the same token fail with a duplicate key,
    // the signal GravacaoConferir reads.
    return QStringLiteral(
        "CREATE TABLE dbo.BALCAO_GRAVACAO(TOKEN uniqueidentifier NOT NULL CONSTRAINT PK_BALCAO_GRAVACAO PRIMARY KEY, "
        "ESTACAO nvarchar(64) NOT NULL, USUCOD int NOT NULL, "
        "MOMENTO datetime NOT NULL CONSTRAINT DF_BALCAO_GRAVACAO_MOMENTO DEFAULT GETDATE(), "
        "SITUACAO char(1) NOT NULL, VALOR nvarchar(400) NULL);\n"
        "CREATE INDEX IX_BALCAO_GRAVACAO_MOMENTO ON dbo.BALCAO_GRAVACAO(MOMENTO);");
}

// Tokens older than kGravacaoDias days are removed here, the horizon GravacaoTokenVencido and
// GravacaoAnterioresSql are measured against.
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
    // 1 only when the table exists and the login may INSERT, UPDATE and SELECT it, the three kinds
    // of statement the wrapper and the check send.
    return QStringLiteral("SELECT CASE WHEN OBJECT_ID(N'dbo.BALCAO_GRAVACAO',N'U') IS NOT NULL AND "
                          "HAS_PERMS_BY_NAME(N'dbo.BALCAO_GRAVACAO',N'OBJECT',N'INSERT')=1 AND "
                          "HAS_PERMS_BY_NAME(N'dbo.BALCAO_GRAVACAO',N'OBJECT',N'UPDATE')=1 AND "
                          "HAS_PERMS_BY_NAME(N'dbo.BALCAO_GRAVACAO',N'OBJECT',N'SELECT')=1 "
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
    // With no server and database set, every connection counts as the shop's; otherwise both must
    // match, trimmed and case-insensitive.
    if (g_servidor.isEmpty() && g_banco.isEmpty()) return true;
    return servidor.trimmed().compare(g_servidor, Qt::CaseInsensitive) == 0 && banco.trimmed().compare(g_banco, Qt::CaseInsensitive) == 0;
}

bool GravacaoTokenVencido(const QDateTime& momento)
{
    // A token counts as expired one day before the preparation's removal could delete its row.
    return momento.addDays(kGravacaoDias - 1) < QDateTime::currentDateTime();
}

QString GravacaoNovoToken() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

QString GravacaoEnvolver(const QString& lote, const QString& resposta, bool temResposta, const QString& token,
                         const QString& valorSql, const QString& recusaSql, const QString& mensagemSql)
{
    if (!tokenValido(token)) throw std::logic_error("token de gravação malformado");
    umaLinha(valorSql, "a expressão do valor");
    umaLinha(recusaSql, "a condição da recusa");
    umaLinha(mensagemSql, "a mensagem da recusa");
    // A message is spoken only by a refusal, so a message without its condition is a fault of the
    // caller.
    if (recusaSql.trimmed().isEmpty() && !mensagemSql.trimmed().isEmpty())
        throw std::logic_error("a mensagem de uma recusa sem a condição da recusa");
    // The token row is inserted before the batch, inside the same transaction: a rollback removes
    // it with the batch's changes.
    QString t = kInicio + insercao(token, QStringLiteral("G")) + QStringLiteral(" /*gravacao*/\n") + lote + QLatin1Char('\n');
    if (!valorSql.trimmed().isEmpty())
        t += QStringLiteral("UPDATE BALCAO_GRAVACAO SET VALOR=CONVERT(nvarchar(400),%1) WHERE TOKEN='%2'; /*gravacao*/\n")
                 .arg(valorSql.trimmed(), token);
    const bool veredito = !recusaSql.trimmed().isEmpty();
    // The refusal is kept in the token's row, in the write's own transaction:
    // a lost answer still tells it, with the server's words.
    if (veredito)
        t += QStringLiteral("IF (%1) BEGIN SET @BALCAO_RECUSA=%2; UPDATE BALCAO_GRAVACAO SET SITUACAO='R',"
                            "VALOR=LEFT(@BALCAO_RECUSA,400) WHERE TOKEN='%3'; END; /*gravacao*/\n")
                 .arg(recusaSql.trimmed(), palavrasSql(mensagemSql), token);
    t += fimSql(mensagemSql);
    if (veredito) t += QLatin1Char('\n') + kRecusaMarca;
    t += QLatin1Char('\n') + kVolta;
    // The answer runs after the transaction and the option's restore, so it reads what the write
    // committed.
    if (temResposta) t += QLatin1Char('\n') + resposta;
    return t;
}

// Returns false with `erro` untouched for a plain batch; any text that starts as a wrapper but
// deviates from GravacaoEnvolver's exact shape fails with a reason.
bool GravacaoDesembrulhar(const QString& texto, GravacaoEnvolvida* g, QString* erro)
{
    static const QRegularExpression insere(QStringLiteral(
        R"(^INSERT INTO BALCAO_GRAVACAO\(TOKEN,ESTACAO,USUCOD,SITUACAO\) VALUES\('([0-9A-F-]{36})',N'([\w.\-]*)',(-?\d+),'G'\); /\*gravacao\*/\n)"));
    static const QRegularExpression valor(QStringLiteral(
        R"(\nUPDATE BALCAO_GRAVACAO SET VALOR=CONVERT\(nvarchar\(400\),([^\n]*)\) WHERE TOKEN='([0-9A-F-]{36})'; /\*gravacao\*/\n$)"));
    static const QRegularExpression recusa(QStringLiteral(
        R"(\nIF \(([^\n]*)\) BEGIN SET @BALCAO_RECUSA=([^\n]*); UPDATE BALCAO_GRAVACAO SET SITUACAO='R',VALOR=LEFT\(@BALCAO_RECUSA,400\) WHERE TOKEN='([0-9A-F-]{36})'; END; /\*gravacao\*/\n$)"));
    static const QRegularExpression fim(QStringLiteral(
        R"(\nIF @@TRANCOUNT > 0 COMMIT TRANSACTION;\nEND TRY\nBEGIN CATCH\nIF @@TRANCOUNT > 0 BEGIN ROLLBACK TRANSACTION; THROW; END;\nIF ERROR_NUMBER\(\)<>266 THROW;\nSET @BALCAO_RECUSA=([^\n]*);\nTHROW 59266, @BALCAO_RECUSA, 1;\nEND CATCH; /\*gravacao\*/)"));
    // A batch that does not start as a wrapper yet carries the mark is reported, not taken as a
    // plain batch.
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
    QRegularExpressionMatchIterator fins = fim.globalMatch(resto);
    if (!fins.hasNext()) {
        *erro = QStringLiteral("o invólucro não termina uma vez com a confirmação");
        return false;
    }
    const auto f = fins.next();
    // A second end, or the end's mark anywhere before or after the match, could hide the caller's
    // own statements around the wrapper.
    if (fins.hasNext() || resto.indexOf(kFimMarca, f.capturedEnd()) >= 0 || resto.left(f.capturedStart()).contains(kFimMarca)) {
        *erro = QStringLiteral("o invólucro não termina uma vez com a confirmação");
        return false;
    }
    QString depois = resto.mid(f.capturedEnd());
    // The kept line break lets the value and refusal patterns, which begin with a line break and
    // end with one at $, match at the end.
    resto = resto.left(f.capturedStart() + 1);   // the batch, and the wrapper's lines, each ending with its line break
    g->token = m.captured(1);
    g->estacao = m.captured(2);
    g->usuario = m.captured(3).toInt();
    g->valorSql.clear();
    g->recusaSql.clear();
    g->mensagemSql.clear();
    // The refusal line comes after the value line in the text, so it is peeled off first, each
    // from the end.
    const auto r = recusa.match(resto);
    if (r.hasMatch()) {
        if (r.captured(3) != g->token) {
            *erro = QStringLiteral("a recusa da gravação aponta outro token");
            return false;
        }
        // A refusal condition must be followed by its throw after END CATCH, as GravacaoEnvolver
        // writes it.
        if (!depois.startsWith(QLatin1Char('\n') + kRecusaMarca)) {
            *erro = QStringLiteral("a recusa da gravação não é dita depois da confirmação");
            return false;
        }
        depois = depois.mid(1 + kRecusaMarca.size());
        g->recusaSql = r.captured(1);
        resto = resto.left(r.capturedStart() + 1);
    }
    if (!depois.startsWith(QLatin1Char('\n') + kVolta)) {
        *erro = QStringLiteral("o invólucro não devolve a opção da sessão");
        return false;
    }
    depois = depois.mid(1 + kVolta.size());
    // The words the verdict and the 266 keep are one expression.
    const QString palavras = f.captured(1);
    // GravacaoEnvolver builds both from one palavrasSql call, so different words mean the text was
    // not made by it.
    if (r.hasMatch() && r.captured(2) != palavras) {
        *erro = QStringLiteral("a recusa e o fim da gravação guardam palavras diferentes");
        return false;
    }
    static const QRegularExpression palavrasDeclaradas(QStringLiteral(
        R"(^ISNULL\(NULLIF\(LTRIM\(RTRIM\(CONVERT\(nvarchar\(2000\),(.*)\)\)\),N''\),N'-'\)$)"));
    // Recovers mensagemSql from palavrasSql's form; the other accepted form is the fixed text
    // alone, meaning no message.
    if (const auto p = palavrasDeclaradas.match(palavras); p.hasMatch()) g->mensagemSql = p.captured(1);
    else if (palavras != QStringLiteral("N'%1'").arg(GravacaoRecusaSemPalavras)) {
        *erro = QStringLiteral("as palavras da recusa malformadas");
        return false;
    }
    const auto v = valor.match(resto);
    if (v.hasMatch()) {
        if (v.captured(2) != g->token) {
            *erro = QStringLiteral("o valor da gravação aponta outro token");
            return false;
        }
        g->valorSql = v.captured(1);
        resto = resto.left(v.capturedStart() + 1);
    }
    const bool temResposta = !depois.isEmpty();
    if (temResposta && !depois.startsWith(QLatin1Char('\n'))) {
        *erro = QStringLiteral("a resposta depois do invólucro não começa numa linha");
        return false;
    }
    // Drops the line break GravacaoEnvolver added after the caller's batch.
    resto.chop(1);
    // The caller's batch may not hold the marks or the wrapper's variables: either could change
    // the refusal's words or pass for the wrapper's own lines.
    if (resto.contains(QStringLiteral("/*gravacao*/")) || depois.contains(QStringLiteral("/*gravacao*/"))
        || resto.contains(QStringLiteral("@BALCAO_RECUSA"), Qt::CaseInsensitive) || resto.contains(QStringLiteral("@BALCAO_XA"), Qt::CaseInsensitive)) {
        *erro = QStringLiteral("marca de gravação dentro do lote");
        return false;
    }
    // `depois` keeps its leading line break, so the answer rejoins the batch on its own line.
    g->lote = temResposta ? resto + depois : resto;
    return true;
}

// For a wrapped batch only the caller's part is judged, after dropping what the wrapper settles
// itself.
bool GravacaoAlteraSessao(const QString& texto)
{
    GravacaoEnvolvida g;
    QString erro;
    if (!GravacaoDesembrulhar(texto, &g, &erro)) return alteraSessao(texto);
    // The wrapper puts XACT_ABORT back and ends its transaction itself; the
    // caller's own XACT_ABORT, and BEGINs its COMMITs count down, change
    // nothing after it. Anything else the batch sets is restored as ever.
    static const QRegularExpression xa(QStringLiteral(R"(\bSET\s+XACT_ABORT\s+(ON|OFF)\b)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression inicio(QStringLiteral(R"(\bBEGIN\s+TRAN(?:SACTION)?\b)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression fim(QStringLiteral(R"(\bCOMMIT(?:\s+TRAN(?:SACTION)?)?\b)"), QRegularExpression::CaseInsensitiveOption);
    // Literals and comments are emptied first so words inside them are not counted.
    QString lote = SqlSemLiterais(g.lote);
    lote.remove(xa);
    const auto contar = [&](const QRegularExpression& re) {
        int n = 0;
        for (auto it = re.globalMatch(lote); it.hasNext(); it.next()) ++n;
        return n;
    };
    // "BEGIN TRAN; UPDATE X ...; COMMIT" counts 1 and 1, so the BEGIN goes; an unbalanced count is
    // left for alteraSessao to see.
    if (contar(inicio) == contar(fim)) lote.remove(inicio);
    return alteraSessao(lote);
}

bool GravacaoRecusa(const DbError& e, QString* palavras)
{
    if (!e.recusada()) return false;
    if (palavras) {
        // The driver's prefixes ("[FreeTDS][SQL Server]") are not the server's words.
        static const QRegularExpression prefixo(QStringLiteral(R"(^(\s*\[[^\]]*\])+\s*)"));
        // "[FreeTDS][SQL Server] Sem saldo" gives "Sem saldo"; the fixed text standing for no
        // words comes back empty.
        QString p = e.mensagem();
        p.remove(prefixo);
        p = p.trimmed();
        *palavras = p == GravacaoRecusaSemPalavras ? QString() : p;
    }
    return true;
}

QString GravacaoConferenciaSql(const QString& token)
{
    if (!tokenValido(token)) throw std::logic_error("token de gravação malformado");
    // A lost write's transaction the server still keeps holds the token's
    // lock: the check waits for it a stated time, then the outcome is unknown
    // (kept in the journal) and the screen moves on.
    return QStringLiteral("SET LOCK_TIMEOUT %1; ").arg(kConferenciaEsperaMs) + insercao(token, QStringLiteral("B")).chopped(1)
           + QStringLiteral(" /*conferencia*/");
}

QString GravacaoValorSql(const QString& token)
{
    if (!tokenValido(token)) throw std::logic_error("token de gravação malformado");
    return QStringLiteral("SELECT /*conferencia*/ SITUACAO,VALOR FROM BALCAO_GRAVACAO WHERE TOKEN='%1'").arg(token);
}

QString GravacaoAnterioresSql(const QDateTime& momento)
{
    // A moment in the future counts as age 0.
    const qint64 idade = std::max<qint64>(0, momento.secsTo(QDateTime::currentDateTime()));
    // True when some row is older than the write by the slack: removal has not yet reached the
    // write's moment, so a committed write's row would still be there.
    return QStringLiteral("SELECT /*conferencia*/ CASE WHEN EXISTS(SELECT 1 FROM BALCAO_GRAVACAO WHERE "
                          "MOMENTO<DATEADD(SECOND,-%1,GETDATE())) THEN 1 ELSE 0 END AS ANTERIOR")
        .arg(idade + kGravacaoFolgaSegundos);
}

bool ChaveDuplicada(const DbError& e)
{
    // 2627 and 2601 are SQL Server's duplicate-key errors; the code may hold several separated by
    // ';', and the message text is checked when no code matches.
    for (const QString& c : e.codigo().split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (c.trimmed() == u"2627" || c.trimmed() == u"2601") return true;
    return e.mensagem().contains(QStringLiteral("Violation of PRIMARY KEY constraint"), Qt::CaseInsensitive)
           || e.mensagem().contains(QStringLiteral("Cannot insert duplicate key"), Qt::CaseInsensitive);
}

Conferencia GravacaoConferir(const QString& token, const QDateTime& momento)
{
    try {
        LeituraExecutar(GravacaoConferenciaSql(token), {});
    } catch (const DbError& e) {
        // Any other error is rethrown as a new DbError with the same message, text and code.
        if (!ChaveDuplicada(e)) throw DbError(e.mensagem(), e.sql(), e.codigo(), true);
        // The duplicate means the token's row exists; its situation tells what became of the
        // write.
        const ResultSet r = LeituraExecutar(GravacaoValorSql(token), {});
        // Removed between the two statements: nothing can tell it any more.
        if (r.linhas.empty()) throw GravacaoTokenApagado();
        const QVariantList& l = r.linhas.front();
        const QString situacao = l.value(0).toString().trimmed();
        // Committed, refused by its verdict: the server's words are its VALOR.
        if (situacao == u"R") {
            Conferencia c;
            c.recusada = true;
            c.mensagem = l.value(1).toString().trimmed();
            if (c.mensagem == GravacaoRecusaSemPalavras) c.mensagem.clear();
            return c;
        }
        // Any other situation, such as a B left by an earlier check, falls through to the age
        // test.
        if (situacao == u"G") return Conferencia{true, l.value(1)};
    }
    // Not there, or an earlier check's blocked row: not written, for good, but
    // only if it would still be there had it been written (asked again after
    // a blocked one: the earlier check may have stopped before asking).
    if (momento.isValid()) {
        const ResultSet r = LeituraExecutar(GravacaoAnterioresSql(momento), {});
        // With no row older than the write, removal may have taken its row, so the outcome cannot
        // be told; without a valid moment this test is skipped.
        if (r.linhas.empty() || r.linhas.front().value(0).toInt() != 1) throw GravacaoTokenApagado();
    }
    return Conferencia{false, {}};
}

} // namespace Db

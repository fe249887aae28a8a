#include "FakeDatabase.h"
#include "LojaTeste.h"

#include "platform/db/Escritas.h"
#include "platform/db/Gravacao.h"
#include "platform/db/SqlConnection.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSqlDriver>
#include <QSqlDriverCreator>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>

#include <atomic>

namespace {
// The server's own checks of a statement (FakeDatabaseVerificar), by database.
std::map<const FakeDatabase*, std::vector<std::function<QString(const FakeCall&)>>>& verificacoes()
{
    static std::map<const FakeDatabase*, std::vector<std::function<QString(const FakeCall&)>>> m;
    return m;
}
} // namespace

void FakeDatabaseVerificar(FakeDatabase& db, std::function<QString(const FakeCall&)> f)
{
    verificacoes()[&db].push_back(std::move(f));
}

namespace {

FakeDatabase* g_instance = nullptr;

// What a write outside Db::Gravar does while a fake database lives: Erro fails
// the test that reaches it (BALCAO_ESCRITAS_FORA=lista only lists them).
constexpr Db::EscritasFora kEscritasForaNosTestes = Db::EscritasFora::Erro;
const QString kDriver = QStringLiteral("BALCAO_FAKE");

const QRegularExpression kExecNome(QStringLiteral(R"(\bexec(?:ute)?\s+(?:@\w+\s*=\s*)?(\[[^\]]+\]|[\w\.]+))"),
                                   QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
const QRegularExpression kDeclare(QStringLiteral(R"(^DECLARE @(\w+) [^=;]+= \?;$)"),
                                  QRegularExpression::MultilineOption | QRegularExpression::UseUnicodePropertiesOption);
const QRegularExpression kIdioma(QStringLiteral(R"(\bSET\s+LANGUAGE\s+N?'?([^';\s]+))"),
                                 QRegularExpression::CaseInsensitiveOption);
const QRegularExpression kSelectSaida(QStringLiteral(R"(@(\w+) AS \[([^\]]+)\])"),
                                      QRegularExpression::UseUnicodePropertiesOption);

} // namespace

bool FakeAsciiMinusculo(const QString& texto, QString* minusculo)
{
    QString r(texto.size(), Qt::Uninitialized);
    QChar* d = r.data();
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        if (u >= 0x80) return false;
        *d++ = QChar(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u);
    }
    *minusculo = std::move(r);
    return true;
}

namespace {

namespace {
// A variable of a write's batch as the server holds it at the batch's end:
// the procedure's output, the declared input, a literal the batch declares
// it with, a column of the same name the batch answers, or the count a
// `SET @N=@@ROWCOUNT` kept.
QVariant variavelDoLote(const FakeCall& call, const FakeAnswer& feita, const QString& nomeLido)
{
    const QString nome = nomeLido.toUpper();
    const auto o = feita.outputs.find(nome);
    QVariant v = o != feita.outputs.end() ? o->second : call.input(nome);
    if (!v.isValid()) {
        const QRegularExpression literal(QStringLiteral(R"(\bDECLARE\s+@%1\s+\w+(?:\([\d,\s]+\))?\s*=\s*N?'?([^';?]+)'?\s*;)")
                                             .arg(QRegularExpression::escape(nomeLido)),
                                         QRegularExpression::CaseInsensitiveOption);
        if (const auto d = literal.match(call.sql); d.hasMatch()) v = d.captured(1).trimmed();
    }
    int coluna = -1;
    for (int i = 0; i < feita.columns.size() && coluna < 0; ++i)
        if (feita.columns[i].compare(nome, Qt::CaseInsensitive) == 0) coluna = i;
    if (!v.isValid() && coluna >= 0 && !feita.rows.empty()) v = feita.rows.front().value(coluna);
    if (!v.isValid()) {
        const QRegularExpression contagem(QStringLiteral(R"(\b(?:SET|SELECT)\s+@%1\s*=\s*@@ROWCOUNT\b)").arg(QRegularExpression::escape(nomeLido)),
                                          QRegularExpression::CaseInsensitiveOption);
        if (contagem.match(call.sql).hasMatch()) v = feita.affected;
    }
    return v;
}

// The server's words for a refusal: the declared expression (a variable, or
// a literal) on what the batch holds; the wrapper's mark when there are none.
QString palavrasRecusa(const FakeCall& call, const FakeAnswer& feita)
{
    const QString e = call.mensagemSql.trimmed();
    QString p;
    if (e.startsWith(QLatin1Char('@'))) p = variavelDoLote(call, feita, e.mid(1)).toString().trimmed();
    else if (e.startsWith(QLatin1String("N'")) || e.startsWith(QLatin1Char('\''))) p = e.section(QLatin1Char('\''), 1, -2).replace(QStringLiteral("''"), QStringLiteral("'"));
    else if (!e.isEmpty()) ADD_FAILURE() << "palavras de recusa que o banco falso não avalia: " << qPrintable(e);
    return p.isEmpty() ? Db::GravacaoRecusaSemPalavras : p;
}

// A verdict's condition on what the batch holds, in the forms a write
// declares: @X='V', @X<>'V', ISNULL(@X,'')='V', @X=n, joined by OR. A NULL
// compares to nothing, as on the server; the comparison ignores case and
// trailing blanks, as the shop's collation does.
bool recusaAvaliar(const FakeCall& call, const FakeAnswer& feita, const QString& expr)
{
    static const QRegularExpression termo(QStringLiteral(
        R"(^\(?\s*(?:ISNULL\(\s*@(\w+)\s*,\s*N?'([^']*)'\s*\)|@(\w+))\s*(=|<>|!=)\s*(?:N?'([^']*)'|(-?\d+))\s*\)?$)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ou(QStringLiteral(R"(\s+OR\s+)"), QRegularExpression::CaseInsensitiveOption);
    for (const QString& parte : expr.trimmed().split(ou)) {
        const auto m = termo.match(parte.trimmed());
        if (!m.hasMatch()) {
            ADD_FAILURE() << "condição de recusa que o banco falso não avalia: " << qPrintable(expr);
            return false;
        }
        const bool comIsnull = !m.captured(1).isEmpty();
        QVariant v = variavelDoLote(call, feita, comIsnull ? m.captured(1) : m.captured(3));
        if ((!v.isValid() || v.isNull()) && comIsnull) v = m.captured(2);
        if (!v.isValid() || v.isNull()) continue;
        const bool numero = !m.captured(6).isEmpty();
        const bool igual = numero ? v.toLongLong() == m.captured(6).toLongLong()
                                  : v.toString().trimmed().compare(m.captured(5).trimmed(), Qt::CaseInsensitive) == 0;
        if (m.captured(4) == u"=" ? igual : !igual) return true;
    }
    return false;
}

} // namespace

QString nomeLimpo(QString n)
{
    if (n.startsWith(QLatin1Char('['))) n = n.mid(1, n.size() - 2);
    if (n.startsWith(QLatin1String("dbo."), Qt::CaseInsensitive)) n = n.mid(4);
    return n.section(QLatin1Char(';'), 0, 0);
}

class FakeDriver;

class FakeResult : public QSqlResult {
public:
    explicit FakeResult(const QSqlDriver* d) : QSqlResult(d) {}

protected:
    QVariant data(int i) override
    {
        if (at() < 0 || at() >= int(ans_.rows.size())) return {};
        const auto& r = ans_.rows[size_t(at())];
        return i < r.size() ? r[i] : QVariant();
    }
    bool isNull(int i) override { return data(i).isNull(); }
    bool reset(const QString& q) override { return run(q, {}); }
    bool prepare(const QString& q) override
    {
        prepared_ = q;
        return true;
    }
    bool exec() override { return run(prepared_, boundValues()); }
    bool fetch(int i) override
    {
        if (ans_.cutAfter >= 0 && i >= ans_.cutAfter) {
            // As FreeTDS reports a link that died while the rows came in.
            setLastError(QSqlError(QStringLiteral("QODBC: Unable to fetch next"),
                                   QStringLiteral("[FreeTDS][SQL Server]Read from the server failed"),
                                   QSqlError::ConnectionError, QStringLiteral("08S01")));
            return false;
        }
        if (i < 0 || i >= int(ans_.rows.size())) return false;
        setAt(i);
        return true;
    }
    bool fetchFirst() override { return fetch(0); }
    bool nextResult() override
    {
        if (ans_.errorAfter >= 0 && int(proximo_) + 1 >= ans_.errorAfter) {
            // As QODBC reports an error that SQLMoreResults brought.
            setLastError(QSqlError(QStringLiteral("QODBC: Unable to fetch last"), ans_.error,
                                   QSqlError::ConnectionError, QStringLiteral("50000")));
            setActive(false);
            return false;
        }
        if (proximo_ >= ans_.more.size()) return false;
        FakeSet s = ans_.more[proximo_++];
        ans_.columns = s.columns;
        ans_.rows = std::move(s.rows);
        setAt(QSql::BeforeFirstRow);
        setSelect(!ans_.columns.isEmpty());
        return true;
    }
    bool fetchLast() override { return fetch(int(ans_.rows.size()) - 1); }
    int size() override { return isSelect() ? int(ans_.rows.size()) : -1; }
    int numRowsAffected() override { return ans_.affected; }
    QSqlRecord record() const override
    {
        QSqlRecord r;
        for (const QString& c : ans_.columns) r.append(QSqlField(c));
        return r;
    }

private:
    bool run(const QString& texto, const QVariantList& binds);
    QString prepared_;
    FakeAnswer ans_;
    size_t proximo_ = 0;
};

class FakeDriver : public QSqlDriver {
public:
    FakeSession sessao;
    bool hasFeature(DriverFeature f) const override
    {
        return f == PreparedQueries || f == PositionalPlaceholders || f == QuerySize || f == Unicode;
    }
    bool open(const QString& db, const QString&, const QString&, const QString&, int, const QString&) override
    {
        const QString erro = g_instance ? g_instance->openConnection(db) : QStringLiteral("FakeDatabase não instalado");
        if (!erro.isEmpty()) {
            // As QODBC reports it: the driver's diagnostic, then its own words.
            setLastError(QSqlError(QStringLiteral("QODBC: Unable to connect"), erro, QSqlError::ConnectionError,
                                   QStringLiteral("08001")));
            setOpenError(true);
            return false;
        }
        setOpen(true);
        setOpenError(false);
        return true;
    }
    void close() override
    {
        if (isOpen() && g_instance) g_instance->closeConnection(sessao);
        sessao = {};
        setOpen(false);
    }
    ~FakeDriver() override { close(); }
    QSqlResult* createResult() const override { return new FakeResult(this); }
};

bool FakeResult::run(const QString& texto, const QVariantList& binds)
{
    ans_ = {};
    proximo_ = 0;
    setAt(QSql::BeforeFirstRow);
    FakeDatabase* db = g_instance;
    if (!db) {
        setLastError(QSqlError(QString(), QStringLiteral("FakeDatabase não instalado"), QSqlError::StatementError));
        return false;
    }
    FakeCall call;
    call.connection = driver()->property("balcaoConexao").toString();
    FakeSession& sessao = static_cast<FakeDriver*>(const_cast<QSqlDriver*>(driver()))->sessao;
    call.sql = texto;
    if (call.sql.startsWith(QLatin1String("SET NOCOUNT ON;\n"))) call.sql = call.sql.mid(16);
    call.binds = binds;
    ans_ = db->answer(call, sessao);
    if (!ans_.linkState.isEmpty()) {
        // As FreeTDS reports a link that died under a running statement.
        const QString texto = ans_.linkState.startsWith(QLatin1String("HYT"))
                                  ? QStringLiteral("[FreeTDS][SQL Server]Query timeout expired")
                                  : QStringLiteral("[FreeTDS][SQL Server]Read from the server failed");
        setLastError(QSqlError(QStringLiteral("QODBC: Unable to execute statement"), texto, QSqlError::StatementError,
                               ans_.linkState));
        ans_ = {};
        return false;
    }
    if (!ans_.error.isEmpty() && ans_.errorAfter <= 0) {
        setLastError(QSqlError(QString(), ans_.error, QSqlError::StatementError, ans_.errorCode));
        return false;
    }
    setSelect(!ans_.columns.isEmpty() || ans_.cutAfter >= 0);
    setActive(true);
    return true;
}

} // namespace

QVariant FakeCall::input(const QString& nome) const
{
    QString n = nome.toUpper();
    if (n.startsWith(QLatin1Char('@'))) n.remove(0, 1);
    auto it = inputs.find(n);
    return it == inputs.end() ? QVariant() : it->second;
}

FakeAnswer& FakeRule::atual() { return answers.back(); }

FakeRule& FakeRule::rows(const QStringList& columns, const std::vector<QVariantList>& r)
{
    atual().columns = columns;
    atual().rows = r;
    return *this;
}
FakeRule& FakeRule::outputs(const std::map<QString, QVariant>& values)
{
    for (const auto& [k, v] : values) atual().outputs[k.toUpper()] = v;
    return *this;
}
FakeRule& FakeRule::affected(int n) { atual().affected = n; return *this; }
FakeRule& FakeRule::error(const QString& message) { atual().error = message; return *this; }
FakeRule& FakeRule::errorAfter(int n, const QString& message)
{
    atual().error = message;
    atual().errorAfter = n;
    return *this;
}
FakeRule& FakeRule::ownRollback()
{
    atual().ownRollback = true;
    return *this;
}
FakeRule& FakeRule::commitsLate(const QString& sqlState)
{
    lost(sqlState);
    atual().lateCommit = true;
    return *this;
}
FakeRule& FakeRule::valor(const QVariant& v)
{
    atual().valor = v;
    return *this;
}
FakeRule& FakeRule::lost(const QString& sqlState)
{
    atual().linkState = sqlState;
    atual().lostAfterCommit = true;
    return *this;
}
FakeRule& FakeRule::dropped(const QString& sqlState)
{
    atual().linkState = sqlState;
    atual().lostAfterCommit = false;
    return *this;
}
FakeRule& FakeRule::cutAfter(int n) { atual().cutAfter = n; return *this; }
FakeRule& FakeRule::next(const QStringList& columns, const std::vector<QVariantList>& r)
{
    atual().more.push_back(FakeSet{columns, r});
    return *this;
}
FakeRule& FakeRule::then() { answers.push_back(FakeAnswer{}); return *this; }
FakeRule& FakeRule::once() { single = true; return *this; }
FakeRule& FakeRule::reply(std::function<FakeAnswer(const FakeCall&)> f) { dynamic = std::move(f); return *this; }

FakeDatabase::FakeDatabase()
{
    static bool registrado = false;
    if (!registrado) {
        QSqlDatabase::registerSqlDriver(kDriver, new QSqlDriverCreator<FakeDriver>);
        registrado = true;
    }
    previousDriver_ = Db::driverQt();
    Db::definirDriverQt(kDriver);
    g_instance = this;
    Db::EscritasForaLimpar();
    Db::EscritasForaDefinir(kEscritasForaNosTestes);
    Db::GravacaoTabelaDefinir(true);
    Db::GravacaoBancoDefinir({}, {});
    Db::EscritasForaObservador([](const QString& linha) {
        const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
        const QString teste = t ? QStringLiteral("%1.%2").arg(QString::fromUtf8(t->test_suite_name()), QString::fromUtf8(t->name()))
                                : QString();
        if (Db::EscritasForaModo() == Db::EscritasFora::Erro) ADD_FAILURE() << qPrintable(linha);
        else fprintf(stderr, "[%s] %s\n", qPrintable(teste), qPrintable(linha));
    });
}

QStringList FakeDatabase::escritasFora() const { return Db::EscritasForaVistas(); }

FakeDatabase::~FakeDatabase()
{
    verificacoes().erase(this);
    g_instance = nullptr;
    Db::EscritasForaObservador({});
    Db::EscritasForaDefinir(Db::EscritasFora::Log);
    Db::definirDriverQt(previousDriver_ == kDriver ? QStringLiteral("QODBC") : previousDriver_);
}

FakeDatabase* FakeDatabase::instance() { return g_instance; }

FakeRule& FakeDatabase::on(const QString& fragment)
{
    QMutexLocker l(&mutex_);
    auto r = std::make_unique<FakeRule>();
    r->match = [fragment](const FakeCall& c) { return c.sql.contains(fragment, Qt::CaseInsensitive); };
    r->trechoAscii = FakeAsciiMinusculo(fragment, &r->trechoMinusculo);
    rules_.push_back(std::move(r));
    return *rules_.back();
}

FakeRule& FakeDatabase::on(const QRegularExpression& pattern)
{
    QMutexLocker l(&mutex_);
    auto r = std::make_unique<FakeRule>();
    r->match = [pattern](const FakeCall& c) { return pattern.match(c.sql).hasMatch(); };
    rules_.push_back(std::move(r));
    return *rules_.back();
}

FakeRule& FakeDatabase::proc(const QString& name)
{
    QMutexLocker l(&mutex_);
    auto r = std::make_unique<FakeRule>();
    const QString n = nomeLimpo(name);
    r->match = [n](const FakeCall& c) { return c.procedure.compare(n, Qt::CaseInsensitive) == 0; };
    rules_.push_back(std::move(r));
    return *rules_.back();
}

namespace {
// The ODBC string's keys (upper case) and values, braces taken off.
std::map<QString, QString> odbcChaves(const QString& s)
{
    std::map<QString, QString> r;
    int i = 0;
    while (i < s.size()) {
        const int igual = s.indexOf(QLatin1Char('='), i);
        if (igual < 0) break;
        const QString chave = s.mid(i, igual - i).trimmed().toUpper();
        QString valor;
        int j = igual + 1;
        if (j < s.size() && s[j] == QLatin1Char('{')) {
            for (++j; j < s.size(); ++j) {
                if (s[j] == QLatin1Char('}')) {
                    if (j + 1 < s.size() && s[j + 1] == QLatin1Char('}')) { valor += QLatin1Char('}'); ++j; continue; }
                    ++j;
                    break;
                }
                valor += s[j];
            }
            const int fim = s.indexOf(QLatin1Char(';'), j);
            i = fim < 0 ? int(s.size()) : fim + 1;
        } else {
            const int fim = s.indexOf(QLatin1Char(';'), j);
            valor = s.mid(j, (fim < 0 ? int(s.size()) : fim) - j);
            i = fim < 0 ? int(s.size()) : fim + 1;
        }
        r[chave] = valor.trimmed();
    }
    return r;
}
}

void LojaTeste::ConfigDBGravar(const QString& pasta)
{
    // The file's values are scrambled as the shop's tool writes them: the
    // shop's "servidor-loja", "lojateste", "sa"; the maker's support database
    // "servidor-suporte", "suporte", "suporte", "suporte-teste"; the central
    // application database "servidor-central", "central".
    QDir().mkpath(pasta);
    QSaveFile f(pasta + QStringLiteral("/ConfigDB.ini"));
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write("[Config]\r\nconf1=r5so16vsTyv09\r\nconf2=yv09q5rq5\r\nconf3=r9\r\n"
            "[Suporte]\r\nServidor=r5so16vsTrpuvsq5\r\nBanco=rpuvsq5\r\nUsuario=rpuvsq5\r\nSenha=rpuvsq5Tq5rq5\r\n"
            "[Central]\r\nServidor=r5so16vsT75wqs9y\r\nBanco=75wqs9y\r\n");
    // Owner-only, as the settings tool writes it (the program narrows any other).
    if (f.commit())
        QFile::setPermissions(pasta + QStringLiteral("/ConfigDB.ini"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString LojaTeste::ConexaoRecusa(const QString& connectString)
{
    // As the ODBC driver answers a connection that was never pointed at the
    // shop's database: no server to look up, or no database to open. A file
    // database (no server keys at all) needs only its DATABASE.
    const auto k = odbcChaves(connectString);
    auto valor = [&](const char* c) {
        auto it = k.find(QLatin1String(c));
        return it == k.end() ? QString() : it->second;
    };
    const bool temServidor = k.count(QStringLiteral("SERVER")) || k.count(QStringLiteral("SERVERNAME"));
    const bool arquivo = !temServidor && !k.count(QStringLiteral("UID"));
    if (!arquivo && valor("SERVER").isEmpty() && valor("SERVERNAME").isEmpty())
        return QStringLiteral("[unixODBC][FreeTDS][SQL Server]Could not find Servername or server parameter");
    if (valor("DATABASE").isEmpty())
        return QStringLiteral("[unixODBC][FreeTDS][SQL Server]Cannot open database \"\" requested by the login. The login failed.");
    return {};
}

QString FakeDatabase::openConnection(const QString& connectString)
{
    QMutexLocker l(&mutex_);
    connectStrings_ << connectString;
    if (!connectError_.isEmpty()) return connectError_;
    const QString recusa = LojaTeste::ConexaoRecusa(connectString);
    if (!recusa.isEmpty()) return recusa;
    ++connects_;
    return {};
}

void FakeDatabase::closeConnection(FakeSession& session)
{
    // The server rolls back what a connection leaves open when it ends.
    QMutexLocker l(&mutex_);
    if (session.owner == this && session.trancount > 0)
        for (size_t i : session.pending) undo(i);
    session = {};
}

FakeAnswer FakeDatabase::answer(FakeCall& call, FakeSession& sessao)
{
    // The channel's own work on the session: answered from the session, never by a rule.
    const bool setup = call.sql.startsWith(QLatin1String("SET DATEFORMAT"), Qt::CaseInsensitive);
    const bool restauro = call.sql.startsWith(Db::RestauroInicio);
    QMutexLocker l(&mutex_);
    if (sessao.owner != this) sessao = FakeSession{0, false, false, {}, this};
    if (setup || restauro) {
        sessionCalls_ << call.sql;
        if (restauro) {
            if (sessao.trancount > 0)
                for (size_t i : sessao.pending) undo(i);
            sessao.trancount = 0;
            sessao.pending.clear();
        }
        // Options as a plain ODBC login has them; the restore sets them back.
        sessao.xactAbort = call.sql.contains(QLatin1String("SET XACT_ABORT ON"));
        sessao.nocount = call.sql.contains(QLatin1String("SET NOCOUNT ON"));
        if (const auto m = kIdioma.match(call.sql); m.hasMatch()) sessao.language = m.captured(1);
        FakeAnswer a;
        if (setup) {
            a.columns = QStringList{QStringLiteral("OPCOES"), QStringLiteral("ESPERA"), QStringLiteral("PRIMEIRODIA"),
                                    QStringLiteral("TAMANHOTEXTO"), QStringLiteral("IDIOMA")};
            a.rows = {{0x0038 | 0x0100 | 0x0400 | 0x1000, -1, 7, 2147483647, sessao.language}};
        }
        return a;
    }

    // A write under Db::Gravar: the caller's batch inside its token's
    // transaction. The call keeps the batch; the whole text moves the session.
    const QString completo = call.sql;
    QString erroInvolucro;
    Db::GravacaoEnvolvida envolvida;
    const bool comToken = Db::GravacaoDesembrulhar(call.sql, &envolvida, &erroInvolucro);
    if (comToken) {
        call.sql = envolvida.lote;
        call.token = envolvida.token;
        call.usuario = envolvida.usuario;
        call.valorSql = envolvida.valorSql;
        call.recusaSql = envolvida.recusaSql;
        call.mensagemSql = envolvida.mensagemSql;
    }
    // The outcome check's statements, answered from the token table.
    static const QRegularExpression kBloqueio(QStringLiteral(
        R"(^SET LOCK_TIMEOUT \d+; INSERT INTO BALCAO_GRAVACAO\(TOKEN,ESTACAO,USUCOD,SITUACAO\) VALUES\('([0-9A-F-]{36})',N'[\w.\-]*',-?\d+,'B'\) /\*conferencia\*/$)"));
    static const QRegularExpression kValorLido(QStringLiteral(
        R"(^SELECT /\*conferencia\*/ SITUACAO,VALOR FROM BALCAO_GRAVACAO WHERE TOKEN='([0-9A-F-]{36})'$)"));
    // Whether the table keeps a token older than a write: every token this
    // fake holds is younger than the margin asked, so only the shop's older
    // ones answer, until the table is emptied.
    static const QRegularExpression kAnteriores(QStringLiteral(
        R"(^SELECT /\*conferencia\*/ CASE WHEN EXISTS\(SELECT 1 FROM BALCAO_GRAVACAO WHERE MOMENTO<DATEADD\(SECOND,-\d+,GETDATE\(\)\)\) THEN 1 ELSE 0 END AS ANTERIOR$)"));
    const auto bloqueio = kBloqueio.match(call.sql);
    const auto valorLido = kValorLido.match(call.sql);
    const bool anteriores = kAnteriores.match(call.sql).hasMatch();
    // A write still running when this statement arrives: the check for its
    // token wins; anything else finds it committed.
    tardiasResolver(bloqueio.hasMatch() ? bloqueio.captured(1) : QString());

    // Which procedure, and its inputs by name when it is a component's batch.
    // A procedure whose rows the batch only captures (INSERT INTO @t EXEC p,
    // a read it compares) is not the one it calls when it calls another.
    static const QRegularExpression kCaptura(QStringLiteral(R"(INSERT\s+INTO\s+@\w+\s*$)"), QRegularExpression::CaseInsensitiveOption);
    for (auto it = kExecNome.globalMatch(call.sql); it.hasNext();) {
        const auto m = it.next();
        const qsizetype inicio = std::max<qsizetype>(0, m.capturedStart() - 80);
        const bool captura = kCaptura.match(call.sql.mid(inicio, m.capturedStart() - inicio)).hasMatch();
        if (call.procedure.isEmpty() || !captura) call.procedure = nomeLimpo(m.captured(1));
        if (!captura) break;
    }
    QStringList declarados;
    for (auto it = kDeclare.globalMatch(call.sql); it.hasNext();) declarados << it.next().captured(1).toUpper();
    for (int i = 0; i < declarados.size() && i < call.binds.size(); ++i) call.inputs[declarados[i]] = call.binds[i];

    static std::atomic<quint64> series{0};
    call.serie = ++series;
    call.inTransaction = sessao.trancount > 0;
    call.xactAbort = sessao.xactAbort;
    call.language = sessao.language;
    if (const auto m = kIdioma.match(call.sql); m.hasMatch()) sessao.language = m.captured(1);
    QString recusa;
    for (const auto& f : verificacoes()[this])
        if (recusa.isEmpty()) recusa = f(call);
    const size_t indice = base_ + calls_.size();
    calls_.push_back(call);
    undone_.push_back(false);
    refused_.push_back(false);
    late_.push_back(false);
    FakeAnswer a;
    if (!recusa.isEmpty()) a.error = recusa;
    // The text in lower case, made at the first rule with an ASCII fragment.
    QString minusculo;
    int textoAscii = -1;
    const auto casa = [&](const FakeRule& r) {
        if (r.trechoAscii) {
            if (textoAscii < 0) textoAscii = FakeAsciiMinusculo(call.sql, &minusculo) ? 1 : 0;
            if (textoAscii == 1) return minusculo.contains(r.trechoMinusculo);
        }
        return r.match(call);
    };
    for (auto it = rules_.rbegin(); it != rules_.rend() && recusa.isEmpty(); ++it) {
        FakeRule& r = **it;
        if (r.consumed || !casa(r)) continue;
        if (r.dynamic) a = r.dynamic(call);
        else {
            a = r.answers[std::min(r.cursor, r.answers.size() - 1)];
            ++r.cursor;
            if (r.single && r.cursor >= r.answers.size()) r.consumed = true;
        }
        break;
    }
    // What the batch made is the server's, whatever becomes of its answer.
    const FakeAnswer feita = a;
    if (intercept_) intercept_(calls_.back(), a);
    const auto chaveDuplicada = [](const QString& token) {
        FakeAnswer d;
        d.error = QStringLiteral("Violation of PRIMARY KEY constraint 'PK_BALCAO_GRAVACAO'. Cannot insert duplicate key in "
                                 "object 'dbo.BALCAO_GRAVACAO'. The duplicate key value is (%1).")
                      .arg(token.toLower());
        d.errorCode = QStringLiteral("2627");
        return d;
    };
    if (!erroInvolucro.isEmpty()) {
        ADD_FAILURE() << "invólucro de gravação malformado: " << qPrintable(erroInvolucro) << "\n" << qPrintable(completo);
        a = FakeAnswer{};
        a.error = QStringLiteral("invólucro de gravação malformado: ") + erroInvolucro;
    } else if (comToken && !tokenSituacaoTravado(call.token).isEmpty()) {
        // The token is there already (the check blocked it): the write's first
        // statement fails, and XACT_ABORT takes the rest.
        a = chaveDuplicada(call.token);
    } else if (comToken) {
        tokenCall_[call.token] = indice;
    } else if (anteriores) {
        if (a.error.isEmpty() && a.linkState.isEmpty() && a.cutAfter < 0) {
            a = FakeAnswer{};
            a.columns = QStringList{QStringLiteral("ANTERIOR")};
            a.rows = {{tokensAntigos_ ? 1 : 0}};
        }
    } else if (bloqueio.hasMatch() || valorLido.hasMatch()) {
        // A rule may fail the check (refused, lost, dropped, cut); otherwise the
        // table answers. A blocked insert whose answer was lost is there.
        const QString token = bloqueio.hasMatch() ? bloqueio.captured(1) : valorLido.captured(1);
        const bool falha = !a.error.isEmpty() || !a.linkState.isEmpty() || a.cutAfter >= 0;
        const QString situacao = tokenSituacaoTravado(token);
        if (bloqueio.hasMatch()) {
            if (situacao.isEmpty() && (!falha || (a.error.isEmpty() && a.lostAfterCommit))) bloqueados_.insert(token);
            if (!falha) a = situacao.isEmpty() ? FakeAnswer{} : chaveDuplicada(token);
        } else if (!falha) {
            a = FakeAnswer{};
            a.columns = QStringList{QStringLiteral("SITUACAO"), QStringLiteral("VALOR")};
            if (!situacao.isEmpty())
                a.rows = {{situacao, situacao == u"G"   ? tokenValor_[token]
                                     : situacao == u"R" ? QVariant(tokenRecusa_[token])
                                                        : QVariant()}};
        }
    }
    if (a.lateCommit) {
        if (a.linkState.isEmpty()) a.linkState = QStringLiteral("08S01");
        a.lostAfterCommit = true;
        late_.back() = true;
    }

    // The batch moves the session, statement by statement. A failure strikes
    // before the batch's own COMMIT or ROLLBACK; with XACT_ABORT on it rolls
    // the whole transaction back.
    static const QRegularExpression kSessao(
        QStringLiteral(R"(\b(BEGIN\s+TRAN(?:SACTION)?|COMMIT(?:\s+TRAN(?:SACTION)?)?|ROLLBACK(?:\s+TRAN(?:SACTION)?)?)\b|)"
                       R"(\bSET\s+(XACT_ABORT|NOCOUNT)\s+(ON|OFF)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    // A later statement refused leaves what ran before it: the batch goes on
    // to its COMMIT, unless XACT_ABORT aborts it and rolls the transaction back.
    const bool depois = !a.error.isEmpty() && a.errorAfter >= 0;
    const bool falhou = (!a.error.isEmpty() && !depois) || (!a.linkState.isEmpty() && !a.lostAfterCommit);
    // A statement the server refused wrote nothing, whatever the transaction
    // around it does afterwards (a later COMMIT keeps only the others' writes).
    if (!a.error.isEmpty() && !depois) refused_.back() = true;
    auto desfazer = [&] {
        for (size_t i : sessao.pending) undo(i);
        undo(indice);
        sessao.pending.clear();
        sessao.trancount = 0;
    };
    if (sessao.trancount > 0) sessao.pending.push_back(indice);
    // A CATCH block runs only when a statement of its TRY failed.
    static const QRegularExpression kCatch(QStringLiteral(R"(\bBEGIN\s+CATCH\b.*?\bEND\s+CATCH\b)"),
                                           QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QString executado = completo;
    if (!falhou) executado.remove(kCatch);
    for (auto it = kSessao.globalMatch(executado); it.hasNext();) {
        const auto t = it.next();
        const QString palavra = t.captured(1).section(QLatin1Char(' '), 0, 0).toUpper();
        if (!t.captured(2).isEmpty()) {
            const bool liga = t.captured(3).compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0;
            (t.captured(2).compare(QLatin1String("XACT_ABORT"), Qt::CaseInsensitive) == 0 ? sessao.xactAbort : sessao.nocount) = liga;
        } else if (palavra.startsWith(QLatin1String("BEGIN"))) {
            if (sessao.trancount++ == 0) sessao.pending.push_back(indice);
        } else if (falhou || (depois && sessao.xactAbort)) {
            continue;
        } else if (palavra == QLatin1String("COMMIT")) {
            if (sessao.trancount > 0 && --sessao.trancount == 0) sessao.pending.clear();
        } else if (sessao.trancount > 0) {
            desfazer();
        }
    }
    if ((falhou || depois) && sessao.xactAbort && sessao.trancount > 0) desfazer();
    // The procedure's rollback happens before any answer: a link that drops
    // after it leaves nothing of the batch either.
    if (a.ownRollback && a.error.isEmpty() && (a.linkState.isEmpty() || a.lostAfterCommit)) {
        static const QRegularExpression kInicio(QStringLiteral(R"(\bBEGIN\s+TRAN(?:SACTION)?\b)"), QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression kPassa266(QStringLiteral(R"(\bBEGIN\s+CATCH\b.*\bERROR_NUMBER\(\)\s*<>\s*266\b)"),
                                                  QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        const bool emTransacao = call.inTransaction || kInicio.match(completo).hasMatch();
        desfazer();
        // A CATCH of the caller's own batch that lets 266 pass swallows it
        // before the wrapper's sees it; otherwise the wrapper's CATCH turns
        // it into the refusal, with the procedure's words.
        if (a.linkState.isEmpty() && comToken && kPassa266.match(call.sql).hasMatch()) {
        } else if (a.linkState.isEmpty() && comToken) {
            a.error = palavrasRecusa(call, feita);
            a.errorCode = QStringLiteral("59266");
            a.errorAfter = 0;
        } else if (a.linkState.isEmpty() && emTransacao && !kPassa266.match(completo).hasMatch()) {
            a.error = QStringLiteral("Transaction count after EXECUTE indicates a mismatching number of BEGIN and COMMIT "
                                     "statements. Previous count = 1, current count = 0.");
            a.errorAfter = 0;
        }
    }
    // What the write made, as its token's row keeps it.
    if (comToken && a.error.isEmpty()) {
        QVariant v = a.valor.isValid() ? a.valor : feita.valor;
        const QString e = call.valorSql.trimmed();
        if (!v.isValid() && e.startsWith(QLatin1Char('@'))) {
            v = variavelDoLote(call, feita, e.mid(1));
        } else if (!v.isValid() && !e.isEmpty()) {
            bool ok = false;
            const qlonglong n = e.toLongLong(&ok);
            if (ok) v = n;
        }
        if (v.isValid()) tokenValor_[call.token] = v.toString();
        // The verdict the write declared, on what the procedure answered: the
        // batch commits, the token's row keeps the refusal and its words, and
        // the client gets them as the wrapper's error after the commit.
        const bool forcada = !a.recusaForcada.isEmpty();
        if (!call.recusaSql.trimmed().isEmpty() && (forcada || recusaAvaliar(call, feita, call.recusaSql))) {
            const QString palavras = forcada ? a.recusaForcada : palavrasRecusa(call, feita);
            tokenRecusa_[call.token] = palavras.left(400);
            calls_.back().recusadaPorVeredito = true;
            if (a.linkState.isEmpty()) {
                a = FakeAnswer{};
                a.error = palavras;
                a.errorCode = QStringLiteral("59001");
                a.errorAfter = 0;
                return a;
            }
        }
    }
    // A link that drops takes the session with it: the server rolls back what
    // is still open, and before its commit that is the whole batch.
    if (!a.linkState.isEmpty()) {
        if (!a.lostAfterCommit) undo(indice);
        for (size_t i : sessao.pending) undo(i);
        sessao.pending.clear();
        sessao.trancount = 0;
        return a;
    }

    // The login's set-up of the token table ends the batch with its row.
    if (a.error.isEmpty() && call.sql.contains(Db::GravacaoPreparoMarca)) {
        // Every right the batch asks of the table must be held.
        bool pode = !semTabela_;
        static const QRegularExpression direito(QStringLiteral(R"(HAS_PERMS_BY_NAME\(N'dbo\.BALCAO_GRAVACAO',N'OBJECT',N'(\w+)'\)=1)"));
        for (auto it = direito.globalMatch(call.sql); it.hasNext() && direitos_;)
            if (!direitos_->contains(it.next().captured(1), Qt::CaseInsensitive)) pode = false;
        FakeSet situacao{{QStringLiteral("BALCAO_GRAVACAO")}, {{pode ? 1 : 0}}};
        if (a.columns.isEmpty() && a.more.empty()) {
            a.columns = situacao.columns;
            a.rows = situacao.rows;
        } else {
            a.more.push_back(situacao);
        }
    }

    // A component's batch answers one row of its outputs: what the rule says,
    // else the in-out values as sent and a zero return value.
    const bool lote = call.sql.contains(QLatin1String("EXEC @RETURN_VALUE")) || !declarados.isEmpty();
    if (lote && a.error.isEmpty()) {
        FakeSet saidas;
        QVariantList linha;
        for (auto it = kSelectSaida.globalMatch(call.sql); it.hasNext();) {
            const auto s = it.next();
            const QString nome = s.captured(2).toUpper();
            saidas.columns << s.captured(2);
            auto o = a.outputs.find(nome);
            if (o != a.outputs.end()) linha << o->second;
            else if (nome == QLatin1String("RETURN_VALUE")) linha << 0;
            else linha << call.input(nome);
        }
        if (!saidas.columns.isEmpty()) {
            saidas.rows = {linha};
            // The procedure's own rows come first, the outputs row after all of them.
            if (a.columns.isEmpty() && a.more.empty()) { a.columns = saidas.columns; a.rows = saidas.rows; }
            else a.more.push_back(saidas);
        }
    }
    return a;
}

void FakeDatabase::tardiasResolver(const QString& tokenDaConferencia)
{
    for (size_t i = 0; i < late_.size(); ++i) {
        if (!late_[i]) continue;
        late_[i] = false;
        // The check's insert took the token first: the write's own insert
        // fails at its commit, and nothing of it stays.
        if (!tokenDaConferencia.isEmpty() && calls_[i].token == tokenDaConferencia) refused_[i] = true;
    }
}

QString FakeDatabase::tokenSituacaoTravado(const QString& token) const
{
    if (bloqueados_.count(token)) return QStringLiteral("B");
    if (const auto f = tokenFixo_.find(token); f != tokenFixo_.end()) return f->second;
    const auto it = tokenCall_.find(token);
    if (it == tokenCall_.end() || it->second < base_) return {};
    const size_t i = it->second - base_;
    if (i >= calls_.size() || undone_[i] || refused_[i] || late_[i]) return {};
    return tokenRecusa_.count(token) ? QStringLiteral("R") : QStringLiteral("G");
}

void FakeDatabase::tokensExpurgar()
{
    QMutexLocker l(&mutex_);
    for (const auto& [token, chamada] : tokenCall_) tokenFixo_[token] = QString();
    for (auto& [token, situacao] : tokenFixo_) situacao.clear();
    bloqueados_.clear();
    tokensAntigos_ = false;
}

QString FakeDatabase::tokenSituacao(const QString& token) const
{
    QMutexLocker l(&mutex_);
    return tokenSituacaoTravado(token);
}

QStringList FakeDatabase::tokensGravados() const
{
    QMutexLocker l(&mutex_);
    QStringList r;
    for (const FakeCall& c : calls_)
        if (!c.token.isEmpty() && tokenSituacaoTravado(c.token) == u"G") r << c.token;
    return r;
}

void FakeDatabase::undo(size_t call)
{
    if (call >= base_ && call - base_ < undone_.size()) undone_[call - base_] = true;
}

std::vector<FakeCall> FakeDatabase::undone() const
{
    QMutexLocker l(&mutex_);
    std::vector<FakeCall> r;
    for (size_t i = 0; i < calls_.size(); ++i)
        if (undone_[i]) r.push_back(calls_[i]);
    return r;
}

std::vector<FakeCall> FakeDatabase::calls() const { QMutexLocker l(&mutex_); return calls_; }

std::vector<FakeCall> FakeDatabase::callsTo(const QString& procedure) const
{
    QMutexLocker l(&mutex_);
    std::vector<FakeCall> r;
    const QString n = nomeLimpo(procedure);
    for (const auto& c : calls_)
        if (c.procedure.compare(n, Qt::CaseInsensitive) == 0) r.push_back(c);
    return r;
}

std::vector<FakeCall> FakeDatabase::callsWith(const QString& fragment) const
{
    QMutexLocker l(&mutex_);
    std::vector<FakeCall> r;
    for (const auto& c : calls_)
        if (c.sql.contains(fragment, Qt::CaseInsensitive)) r.push_back(c);
    return r;
}

QStringList FakeDatabase::statements() const
{
    QMutexLocker l(&mutex_);
    QStringList r;
    for (const auto& c : calls_) r << c.sql;
    return r;
}

void FakeDatabase::clearCalls()
{
    QMutexLocker l(&mutex_);
    // A late write nobody checked has committed by now; the tokens of the
    // calls cleared away keep the state they had.
    tardiasResolver({});
    for (const FakeCall& c : calls_)
        if (!c.token.isEmpty()) tokenFixo_[c.token] = tokenSituacaoTravado(c.token);
    base_ += calls_.size();
    calls_.clear();
    undone_.clear();
    refused_.clear();
    late_.clear();
    sessionCalls_.clear();
    connectStrings_.clear();
}
void FakeDatabase::clearRules() { QMutexLocker l(&mutex_); rules_.clear(); }

int FakeDatabase::committed(const QString& fragmentOrProcedure) const
{
    QMutexLocker l(&mutex_);
    const QString n = nomeLimpo(fragmentOrProcedure);
    int k = 0;
    for (size_t i = 0; i < calls_.size(); ++i) {
        const FakeCall& c = calls_[i];
        if (undone_[i] || refused_[i] || late_[i]) continue;
        if (c.procedure.compare(n, Qt::CaseInsensitive) == 0 || c.sql.contains(fragmentOrProcedure, Qt::CaseInsensitive)) ++k;
    }
    return k;
}

std::vector<std::pair<FakeCall, bool>> FakeDatabase::callsHeld() const
{
    QMutexLocker l(&mutex_);
    std::vector<std::pair<FakeCall, bool>> r;
    for (size_t i = 0; i < calls_.size(); ++i) r.push_back({calls_[i], !undone_[i] && !refused_[i] && !late_[i]});
    return r;
}

std::vector<FakeCall> FakeDatabase::held() const
{
    QMutexLocker l(&mutex_);
    std::vector<FakeCall> r;
    for (size_t i = 0; i < calls_.size(); ++i)
        if (!undone_[i] && !refused_[i] && !late_[i]) r.push_back(calls_[i]);
    return r;
}

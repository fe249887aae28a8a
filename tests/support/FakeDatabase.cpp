#include "FakeDatabase.h"

#include "platform/db/SqlConnection.h"

#include <QSqlDriver>
#include <QSqlDriverCreator>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>

namespace {

FakeDatabase* g_instance = nullptr;
const QString kDriver = QStringLiteral("BALCAO_FAKE");

const QRegularExpression kExecNome(QStringLiteral(R"(\bexec(?:ute)?\s+(?:@\w+\s*=\s*)?(\[[^\]]+\]|[\w\.]+))"),
                                   QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
const QRegularExpression kDeclare(QStringLiteral(R"(^DECLARE @(\w+) [^=;]+= \?;$)"),
                                  QRegularExpression::MultilineOption | QRegularExpression::UseUnicodePropertiesOption);
const QRegularExpression kSelectSaida(QStringLiteral(R"(@(\w+) AS \[([^\]]+)\])"),
                                      QRegularExpression::UseUnicodePropertiesOption);

QString nomeLimpo(QString n)
{
    if (n.startsWith(QLatin1Char('['))) n = n.mid(1, n.size() - 2);
    if (n.startsWith(QLatin1String("dbo."), Qt::CaseInsensitive)) n = n.mid(4);
    return n.section(QLatin1Char(';'), 0, 0);
}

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
        if (i < 0 || i >= int(ans_.rows.size())) return false;
        setAt(i);
        return true;
    }
    bool fetchFirst() override { return fetch(0); }
    bool nextResult() override
    {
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
    bool run(const QString& texto, const QVariantList& binds)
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
        call.sql = texto;
        if (call.sql.startsWith(QLatin1String("SET NOCOUNT ON;\n"))) call.sql = call.sql.mid(16);
        call.binds = binds;
        ans_ = db->answer(call);
        if (!ans_.error.isEmpty()) {
            setLastError(QSqlError(QString(), ans_.error, QSqlError::StatementError, QStringLiteral("50000")));
            return false;
        }
        setSelect(!ans_.columns.isEmpty());
        setActive(true);
        return true;
    }
    QString prepared_;
    FakeAnswer ans_;
    size_t proximo_ = 0;
};

class FakeDriver : public QSqlDriver {
public:
    bool hasFeature(DriverFeature f) const override
    {
        return f == PreparedQueries || f == PositionalPlaceholders || f == QuerySize || f == Unicode;
    }
    bool open(const QString& db, const QString&, const QString&, const QString&, int, const QString&) override
    {
        const QString erro = g_instance ? g_instance->openConnection(db) : QStringLiteral("FakeDatabase não instalado");
        if (!erro.isEmpty()) {
            setLastError(QSqlError(erro, QString(), QSqlError::ConnectionError));
            setOpenError(true);
            return false;
        }
        setOpen(true);
        setOpenError(false);
        return true;
    }
    void close() override { setOpen(false); }
    QSqlResult* createResult() const override { return new FakeResult(this); }
};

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
}

FakeDatabase::~FakeDatabase()
{
    g_instance = nullptr;
    Db::definirDriverQt(previousDriver_ == kDriver ? QStringLiteral("QODBC") : previousDriver_);
}

FakeDatabase* FakeDatabase::instance() { return g_instance; }

FakeRule& FakeDatabase::on(const QString& fragment)
{
    QMutexLocker l(&mutex_);
    auto r = std::make_unique<FakeRule>();
    r->match = [fragment](const FakeCall& c) { return c.sql.contains(fragment, Qt::CaseInsensitive); };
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

QString FakeDatabase::openConnection(const QString& connectString)
{
    QMutexLocker l(&mutex_);
    connectStrings_ << connectString;
    if (!connectError_.isEmpty()) return connectError_;
    ++connects_;
    return {};
}

FakeAnswer FakeDatabase::answer(FakeCall& call)
{
    // Which procedure, and its inputs by name when it is a component's batch.
    const auto m = kExecNome.match(call.sql);
    if (m.hasMatch()) call.procedure = nomeLimpo(m.captured(1));
    QStringList declarados;
    for (auto it = kDeclare.globalMatch(call.sql); it.hasNext();) declarados << it.next().captured(1).toUpper();
    for (int i = 0; i < declarados.size() && i < call.binds.size(); ++i) call.inputs[declarados[i]] = call.binds[i];

    // Session set-up of a fresh connection is not one of the program's calls.
    const bool setup = call.sql.startsWith(QLatin1String("SET DATEFORMAT"), Qt::CaseInsensitive);

    QMutexLocker l(&mutex_);
    if (!setup) calls_.push_back(call);
    FakeAnswer a;
    for (auto it = rules_.rbegin(); it != rules_.rend(); ++it) {
        FakeRule& r = **it;
        if (r.consumed || !r.match(call)) continue;
        if (r.dynamic) a = r.dynamic(call);
        else {
            a = r.answers[std::min(r.cursor, r.answers.size() - 1)];
            ++r.cursor;
            if (r.single && r.cursor >= r.answers.size()) r.consumed = true;
        }
        break;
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
            // The procedure's own rows come first, the outputs row after them.
            if (a.columns.isEmpty()) { a.columns = saidas.columns; a.rows = saidas.rows; }
            else if (a.more.empty()) a.more.push_back(saidas);
        }
    }
    return a;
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

void FakeDatabase::clearCalls() { QMutexLocker l(&mutex_); calls_.clear(); connectStrings_.clear(); }
void FakeDatabase::clearRules() { QMutexLocker l(&mutex_); rules_.clear(); }

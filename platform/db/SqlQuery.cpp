#include "SqlQuery.h"
#include "DbError.h"
#include "SqlConnection.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

QString Field::asString() const
{
    if (isNull()) return {};
    if (v_.metaType() == QMetaType::fromType<Money>()) return v_.value<Money>().toSql();
    if (v_.metaType().id() == QMetaType::Double) return Money::fromDouble(v_.toDouble()).toSql();
    return v_.toString();
}

qint64 Field::asInt() const
{
    if (isNull()) return 0;
    bool ok = false;
    qint64 n = v_.toLongLong(&ok);
    if (ok) return n;
    const QString s = v_.toString().trimmed();
    n = s.toLongLong(&ok);
    if (ok) return n;
    return Money::fromString(s).inteiro();
}

Money Field::asMoney() const { return Money::fromVariant(v_); }

double Field::asDouble() const
{
    if (isNull()) return 0;
    bool ok = false;
    double d = v_.toDouble(&ok);
    return ok ? d : Money::fromString(v_.toString()).toDouble();
}

bool Field::asBool() const
{
    if (isNull()) return false;
    const QString s = v_.toString().trimmed().toUpper();
    return s == QLatin1String("S") || s == QLatin1String("1") || s == QLatin1String("TRUE");
}

QDateTime Field::asDateTime() const
{
    if (isNull()) return {};
    if (v_.metaType().id() == QMetaType::QDateTime) return v_.toDateTime();
    if (v_.metaType().id() == QMetaType::QDate) return v_.toDate().startOfDay();
    QDateTime d = QDateTime::fromString(v_.toString().trimmed(), Qt::ISODateWithMs);
    if (!d.isValid()) d = QDateTime::fromString(v_.toString().trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!d.isValid()) d = QDate::fromString(v_.toString().trimmed().left(10), Qt::ISODate).startOfDay();
    return d;
}

int ResultSet::indice(const QString& coluna) const
{
    for (int i = 0; i < colunas.size(); ++i)
        if (colunas[i].compare(coluna, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant ValorVincular(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<Money>()) return v.value<Money>().toSql();
    return v;
}

SqlQuery::SqlQuery(SqlConnection* conexao) : conexao_(conexao) {}

void SqlQuery::clear()
{
    close();
    sql_.clear();
    params_.clear();
}

void SqlQuery::add(const QString& linha) { sql_ << linha; }

void SqlQuery::setText(const QString& texto)
{
    sql_ = QStringList{texto};
}

void SqlQuery::setParam(const QString& nome, const QVariant& valor)
{
    QString n = nome.toUpper();
    if (n.startsWith(QLatin1Char(':'))) n.remove(0, 1);
    params_.insert(n, valor);
}

void SqlQuery::close()
{
    rs_ = {};
    mais_.clear();
    pos_ = 0;
    ativo_ = false;
}

ResultSet SqlQuery::takeResult()
{
    ResultSet r = std::move(rs_);
    close();
    return r;
}

Field SqlQuery::field(const QString& nome) const { return fieldAt(pos_, nome); }

Field SqlQuery::fieldAt(int linha, const QString& nome) const
{
    const int i = rs_.indice(nome);
    if (i < 0) throw DbError(QStringLiteral("Campo '%1' não encontrado.").arg(nome), text());
    if (linha < 0 || linha >= int(rs_.linhas.size())) return Field(QVariant(), nome);
    return Field(rs_.linhas[size_t(linha)][i], nome);
}

void SqlQuery::open() { executar(true, nullptr); }

void SqlQuery::openAll() { executar(true, nullptr, true); }

int SqlQuery::execSql()
{
    int n = 0;
    executar(false, &n);
    return n;
}

void SqlQuery::executar(bool comResultado, int* afetadas, bool todos)
{
    close();
    if (!conexao_) throw DbError(QStringLiteral("Consulta sem conexão."), text());
    QString texto = text();
    if (comResultado && conexao_->destino().sqlServer)
        texto.prepend(QStringLiteral("SET NOCOUNT ON;\n"));
    QSqlDatabase db = conexao_->banco();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    bool ok;
    if (params_.isEmpty()) {
        ok = q.exec(texto);
    } else {
        ok = q.prepare(texto);
        if (ok) {
            // Parameter names match without case, as the text spells them.
            static const QRegularExpression marca(QStringLiteral(":(\\w+)"), QRegularExpression::UseUnicodePropertiesOption);
            QHash<QString, QString> grafia;
            for (auto it = marca.globalMatch(texto); it.hasNext();) {
                const QString n = it.next().captured(1);
                grafia.insert(n.toUpper(), n);
            }
            for (auto it = params_.cbegin(); it != params_.cend(); ++it)
                q.bindValue(QLatin1Char(':') + grafia.value(it.key(), it.key()), ValorVincular(it.value()));
            ok = q.exec();
        }
    }
    if (!ok) {
        const QSqlError e = q.lastError();
        const QString code = e.nativeErrorCode();
        q.finish();
        // A lost link makes the next use log in again instead of failing forever;
        // any other failure may have left a transaction or an option open on the
        // kept connection, and nothing of it may reach the next statement.
        if (e.type() == QSqlError::ConnectionError || code.startsWith(QLatin1String("08")))
            conexao_->falhou();
        else
            conexao_->sessaoRestaurar();
        QString msg = e.databaseText().trimmed();
        if (msg.isEmpty()) msg = e.text().trimmed();
        throw DbError(msg, text(), code, Db::FalhaDeDesfechoIncerto(code, msg + QLatin1Char(' ') + e.driverText()));
    }
    if (afetadas) *afetadas = q.numRowsAffected();
    auto falhaLer = [&](const QSqlError& e) {
        const QString code = e.nativeErrorCode();
        q.finish();
        rs_ = {};
        mais_.clear();
        if (e.type() == QSqlError::ConnectionError || code.startsWith(QLatin1String("08")) || code.isEmpty())
            conexao_->falhou();
        else
            conexao_->sessaoRestaurar();
        QString msg = e.databaseText().trimmed();
        if (msg.isEmpty()) msg = e.text().trimmed();
        throw DbError(msg, text(), code, true);
    };
    if (comResultado) {
        while (!q.isSelect() && q.nextResult()) {}
        auto ler = [&q, &falhaLer](ResultSet& rs) {
            const QSqlRecord rec = q.record();
            const int n = rec.count();
            rs.colunas.reserve(n);
            for (int i = 0; i < n; ++i) rs.colunas << rec.fieldName(i);
            while (q.next()) {
                QVariantList linha;
                linha.reserve(n);
                for (int i = 0; i < n; ++i) linha << q.value(i);
                rs.linhas.push_back(std::move(linha));
            }
            // Rows that stop arriving are not a shorter list: what the batch
            // did on the server is unknown.
            if (q.lastError().isValid()) falhaLer(q.lastError());
        };
        if (q.isSelect()) {
            ler(rs_);
            while (todos && q.nextResult()) {
                if (!q.isSelect()) continue;
                mais_.emplace_back();
                ler(mais_.back());
            }
            if (todos && q.lastError().isValid()) falhaLer(q.lastError());
        }
        ativo_ = true;
    }
    q.finish();
    if (Db::alteraSessao(texto)) conexao_->sessaoRestaurar();
}

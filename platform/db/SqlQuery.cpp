#include "SqlQuery.h"
#include "Gravacao.h"
#include "Condicao.h"
#include "DbError.h"
#include "Escritas.h"
#include "Lote.h"
#include "SqlConnection.h"

#include <QRegularExpression>
#include <algorithm>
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
    executar(false, nullptr);
    return 0;
}

namespace Db {
bool loteIndivisivel(const QString& sql)
{
    // A write to a temporary table or a table variable leaves nothing behind.
    static const QRegularExpression escrita(
        QStringLiteral(R"(\b(?:(?>INSERT\s+(?:INTO\s+)?|UPDATE\s+|DELETE\s+(?:FROM\s+)?|MERGE\s+(?:INTO\s+)?|)"
                       R"(TRUNCATE\s+TABLE\s+|(?:CREATE|ALTER|DROP)\s+\w+\s+)(?![#@])|EXEC(?:UTE)?\b))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression aborta(QStringLiteral(R"(\bSET\s+XACT_ABORT\s+ON\b)"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression inicio(QStringLiteral(R"(\bBEGIN\s+(?:DISTRIBUTED\s+)?TRAN(?:SACTION)?\b)"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression fim(QStringLiteral(R"(\bCOMMIT(?:\s+TRAN(?:SACTION)?)?\b)"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression caso(QStringLiteral(R"(\bCASE\b.*?\bEND\b)"),
                                         QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression se(QStringLiteral(R"(\bIF\b)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression senao(QStringLiteral(R"(\bELSE\b)"), QRegularExpression::CaseInsensitiveOption);
    // A CASE's ELSE is no branch of statements.
    const QString t = Db::SqlSemLiterais(sql).replace(caso, QStringLiteral("0"));
    std::vector<qsizetype> escritas;
    for (auto it = escrita.globalMatch(t); it.hasNext();) escritas.push_back(it.next().capturedStart());
    // One statement is refused whole; so is a batch whose IF ... ELSE branches
    // each run one write and nothing else writes on their way.
    const qsizetype primeiroSe = se.match(t).capturedStart();
    std::vector<qsizetype> cortes{0};
    if (primeiroSe >= 0)
        for (auto it = senao.globalMatch(t, primeiroSe); it.hasNext();) cortes.push_back(it.next().capturedStart());
    cortes.push_back(t.size() + 1);
    auto entre = [&](qsizetype de, qsizetype ate) {
        return std::count_if(escritas.begin(), escritas.end(), [&](qsizetype p) { return p >= de && p < ate; });
    };
    const auto antesDoSe = primeiroSe >= 0 ? entre(0, primeiroSe) : 0;
    auto caminho = entre(cortes[0], cortes[1]);
    for (size_t i = 1; i + 1 < cortes.size(); ++i) caminho = std::max(caminho, antesDoSe + entre(cortes[i], cortes[i + 1]));
    if (caminho <= 1) return true;
    // One transaction that XACT_ABORT rolls back whole at the first error; what
    // is not rolled back then, the channel's restore rolls back.
    const auto a = aborta.match(t);
    const auto b = a.hasMatch() ? inicio.match(t, a.capturedEnd()) : QRegularExpressionMatch();
    if (!b.hasMatch()) return false;
    qsizetype ultimoCommit = t.size();
    for (auto it = fim.globalMatch(t, b.capturedEnd()); it.hasNext();) ultimoCommit = it.next().capturedStart();
    for (qsizetype p : escritas)
        if (p < b.capturedStart() || p > ultimoCommit) return false;
    return true;
}
}

void SqlQuery::executar(bool comResultado, int*, bool todos)
{
    close();
    if (!conexao_) throw DbError(QStringLiteral("Consulta sem conexão."), text());
    // Every write goes through Db::Gravar: one outside it is refused or
    // logged; the one inside it goes in its token's transaction.
    QString texto = conexao_->destino().sqlServer ? Db::EscritaPreparar(text(), conexao_->nome(), conexao_->destino().server, conexao_->destino().database) : Db::LoteCondicionar(text());
    // Counts off for every batch, whatever the statement before left on the
    // session: no statement's count is taken for the batch's answer.
    if (conexao_->destino().sqlServer) texto.prepend(QStringLiteral("SET NOCOUNT ON;\n"));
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
    // A statement the server refused may leave the batch's other statements
    // standing, unless the batch is one statement or one transaction that the
    // refusal rolls back whole. A dropped link or a wait that ran out leaves
    // the outcome unknown wherever it struck.
    enum class Etapa { Envio, Resultados, Linhas };
    auto falhar = [&](const QSqlError& e, Etapa etapa) {
        const QString code = e.nativeErrorCode();
        q.finish();
        rs_ = {};
        mais_.clear();
        QString msg = e.databaseText().trimmed();
        if (msg.isEmpty()) msg = e.text().trimmed();
        // Once the batch went out, only an error the server numbered is its
        // refusal; anything else (rows that stop arriving, a link that ends
        // between results) leaves the outcome unknown.
        const bool semNumero = code.isEmpty() || code == QLatin1String("0");
        const bool enlace = e.type() == QSqlError::ConnectionError || code.startsWith(QLatin1String("08"));
        const bool perdida = (etapa == Etapa::Linhas && (enlace || semNumero))
                             || (etapa == Etapa::Resultados && (semNumero || code.startsWith(QLatin1String("08"))))
                             || Db::FalhaDeDesfechoIncerto(code, msg + QLatin1Char(' ') + e.driverText());
        // A lost link makes the next use log in again instead of failing forever;
        // any other failure may have left a transaction or an option open on the
        // kept connection, and nothing of it may reach the next statement.
        if (perdida || (etapa == Etapa::Envio && enlace)) conexao_->falhou();
        else conexao_->sessaoRestaurar();
        throw DbError(msg, text(), code, perdida || !Db::loteIndivisivel(texto));
    };
    if (!ok) falhar(q.lastError(), Etapa::Envio);
    auto ler = [&](ResultSet& rs) {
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
        if (q.lastError().isValid()) falhar(q.lastError(), Etapa::Linhas);
    };
    // Every result of the batch is read: under ODBC the error of a statement
    // after the first result arrives only when the client moves on to it.
    bool primeiro = true;
    do {
        if (!q.isSelect()) continue;
        if (comResultado && primeiro) {
            ler(rs_);
            primeiro = false;
        } else if (comResultado && todos) {
            mais_.emplace_back();
            ler(mais_.back());
        } else {
            ResultSet descartado;
            ler(descartado);
        }
    } while (q.nextResult());
    if (q.lastError().isValid()) falhar(q.lastError(), Etapa::Resultados);
    ativo_ = comResultado;
    q.finish();
    static const QString semContagem = QStringLiteral("SET NOCOUNT ON;\n");
    if (Db::GravacaoAlteraSessao(texto.startsWith(semContagem) ? texto.mid(semContagem.size()) : texto)) conexao_->sessaoRestaurar();
}

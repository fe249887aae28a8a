#pragma once
// The query component: SQL text in lines, optional ":NAME" parameters, and a
// result read whole into memory so that nothing of the statement outlives its use.
#include "../money/Money.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class SqlConnection;

class Field {
public:
    Field(const QVariant& v, const QString& nome) : v_(v), nome_(nome) {}
    const QVariant& value() const { return v_; }
    bool isNull() const { return v_.isNull() || !v_.isValid(); }
    QString asString() const;          // null gives ""
    QString asTrimmed() const { return asString().trimmed(); }
    qint64 asInt() const;              // null or text that is not a number gives 0
    Money asMoney() const;             // exact for decimal texts
    double asDouble() const;
    bool asBool() const;               // 'S', "1", "true"
    QDateTime asDateTime() const;
    QDate asDate() const { return asDateTime().date(); }

private:
    QVariant v_;
    QString nome_;
};

// A fully read result set.
struct ResultSet {
    QStringList colunas;
    std::vector<QVariantList> linhas;
    int indice(const QString& coluna) const;   // -1 when missing (case-insensitive)
};

class SqlQuery {
public:
    explicit SqlQuery(SqlConnection* conexao = nullptr);
    void definirConexao(SqlConnection* c) { conexao_ = c; }
    SqlConnection* conexao() const { return conexao_; }

    // The text.
    QStringList& sql() { return sql_; }
    void clear();                 // text and parameters
    void add(const QString& linha);
    void setText(const QString& texto);
    QString text() const { return sql_.join(QLatin1Char('\n')); }

    // ":NAME" parameters, bound when the statement runs.
    void setParam(const QString& nome, const QVariant& valor);
    QVariant param(const QString& nome) const { return params_.value(nome.toUpper()); }

    // Runs the text and keeps its first result set. Throws DbError.
    void open();
    // As open(), and keeps every further result set of the batch as well.
    void openAll();
    // The result sets after the first, read by openAll().
    const std::vector<ResultSet>& moreResults() const { return mais_; }
    // Runs the text without a result set; returns 0: counts are off (Lote.h). Throws.
    int execSql();
    void close();

    bool active() const { return ativo_; }
    bool eof() const { return !ativo_ || pos_ >= int(rs_.linhas.size()); }
    bool isEmpty() const { return rs_.linhas.empty(); }
    void first() { pos_ = 0; }
    void next() { ++pos_; }
    int recordCount() const { return int(rs_.linhas.size()); }
    int recNo() const { return pos_; }
    void moveTo(int i) { pos_ = i; }

    bool hasField(const QString& nome) const { return rs_.indice(nome) >= 0; }
    // The field of the current row; a missing column throws DbError.
    Field field(const QString& nome) const;
    Field fieldAt(int linha, const QString& nome) const;
    const ResultSet& result() const { return rs_; }
    ResultSet takeResult();

private:
    void executar(bool comResultado, int* afetadas, bool todos = false);

    SqlConnection* conexao_;
    QStringList sql_;
    QHash<QString, QVariant> params_;
    ResultSet rs_;
    std::vector<ResultSet> mais_;
    int pos_ = 0;
    bool ativo_ = false;
};

// Formats a bound value the way the channel sends it: Money as its exact text.
QVariant ValorVincular(const QVariant& v);

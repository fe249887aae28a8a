#pragma once
#include <QString>
#include <QStringList>
#include <stdexcept>

// A failed database operation: the driver's or server's text, and the statement.
class DbError : public std::runtime_error {
public:
    DbError(const QString& mensagem, const QString& sql = {}, const QString& codigo = {}, bool incerto = false)
        : std::runtime_error(mensagem.toStdString()), mensagem_(mensagem), sql_(sql), codigo_(codigo), incerto_(incerto) {}
    const QString& mensagem() const { return mensagem_; }
    const QString& sql() const { return sql_; }
    const QString& codigo() const { return codigo_; }   // native code or SQLSTATE when known
    // The statement went out and its answer never came back (the link dropped,
    // the wait ran out, the answer could not be read): the server may have
    // committed it. A refused statement (the server answered with an error) is
    // not uncertain: with one transaction and XACT_ABORT nothing of it stays.
    bool incerto() const { return incerto_; }
    // The server refused the write by its verdict or by rolling back its own
    // transaction (Db::Gravar tells it in its own words).
    bool recusada() const
    {
        for (const QString& c : codigo_.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (c.trimmed() == QLatin1String("59001") || c.trimmed() == QLatin1String("59266")) return true;
        return false;
    }

private:
    QString mensagem_, sql_, codigo_;
    bool incerto_ = false;
};

namespace Db {
// True for a driver failure that leaves a sent statement's outcome unknown.
bool FalhaDeDesfechoIncerto(const QString& codigo, const QString& texto);
}

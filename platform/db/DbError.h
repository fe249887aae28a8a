#pragma once
#include <QString>
#include <stdexcept>

// A failed database operation: the driver's or server's text, and the statement.
class DbError : public std::runtime_error {
public:
    DbError(const QString& mensagem, const QString& sql = {}, const QString& codigo = {})
        : std::runtime_error(mensagem.toStdString()), mensagem_(mensagem), sql_(sql), codigo_(codigo) {}
    const QString& mensagem() const { return mensagem_; }
    const QString& sql() const { return sql_; }
    const QString& codigo() const { return codigo_; }   // native code or SQLSTATE when known

private:
    QString mensagem_, sql_, codigo_;
};

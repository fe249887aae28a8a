#pragma once
// The error log of failed database operations, for the maker's support.
#include <QDateTime>
#include <QString>

// Records a failed SQL text with the caller's application, screen and command
// labels: a row of erro_sql in the support database or, when that fails, one
// line of "Nuvar_Log.ini" beside the executable. Never throws, shows nothing.
void ErroSqlRegistrar(const QString& sql, const QString& app, const QString& tela, const QString& comando);

// The local log's line: "[<date time> App <app> tela <tela> comando <comando>] <sql>",
// with line breaks turned into blanks so that one failure stays one line.
QString ErroSqlLinha(const QDateTime& quando, const QString& sql, const QString& app, const QString& tela,
                     const QString& comando);

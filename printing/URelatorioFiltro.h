#pragma once
// Conditions of a composed report statement built from typed values: each
// value is bound under a name of its own, so nothing typed reaches the text.
#include "platform/db/SqlQuery.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

class Condicoes {
public:
    // `prefixo` keeps the names of two uses in one statement apart.
    explicit Condicoes(QString prefixo) : prefixo_(std::move(prefixo)) {}
    // `modelo` holds "%1" where the bound value goes: " and S.CLIECODIGO=%1".
    void add(const QString& modelo, const QVariant& valor);
    // A date range on a column: from the first day's start, before the day after the last.
    void periodo(const QString& coluna, const QDate& inicial, const QDate& final);
    // A part of a name, matched as typed (LIKE wildcards typed by the operator match themselves).
    void contem(const QString& coluna, const QString& texto);
    // A condition without a value.
    void fixo(const QString& texto) { texto_ += texto; }
    QString sql() const { return texto_; }
    void ligar(SqlQuery& q) const;
    const std::vector<std::pair<QString, QVariant>>& valores() const { return valores_; }

private:
    QString prefixo_;
    QString texto_;
    std::vector<std::pair<QString, QVariant>> valores_;
};

#pragma once
// What the till's swept roads share: one run's world of a till dialog, and
// the values a statement names, read from its text as the server would.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "finance/UFinanceiroImpressao.h"
#include "platform/db/Pendencia.h"
#include "printing/UDMPrint.h"
#include "tests/support/Varredura.h"

#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

// A number the statement names after `chave` ("EMPCODIGO=", "\"doc\": ").
inline qint64 VarrCaixaNumero(const QString& sql, const QString& chave)
{
    const int i = sql.indexOf(chave);
    if (i < 0) return -1;
    QString n;
    for (int k = i + chave.size(); k < sql.size() && (sql[k].isDigit() || sql[k] == u'-'); ++k) n += sql[k];
    return n.toLongLong();
}
inline Money VarrCaixaValor(const QString& sql, const QString& chave)
{
    const int i = sql.indexOf(chave);
    QString n;
    for (int k = i + chave.size(); i >= 0 && k < sql.size() && (sql[k].isDigit() || sql[k] == u'.' || sql[k] == u'-'); ++k) n += sql[k];
    return Money::fromString(n);
}
// The first quoted literal after `chave`, as written (quotes doubled inside).
inline QString VarrCaixaLiteral(const QString& sql, const QString& chave)
{
    const int i = sql.indexOf(chave);
    if (i < 0) return {};
    const QRegularExpression lit(QStringLiteral("'(?:[^']|'')*'"));
    return lit.match(sql, i + chave.size()).captured(0);
}
inline QVariant VarrCaixaCampo(const QVariantMap& l, const char* c) { return l.value(QLatin1String(c)); }
// The rows the server holds now in a table.
inline std::vector<QVariantMap> VarrCaixaLinhas(const ServidorModelo& s, const char* tabela)
{
    const ServidorModelo::Tabelas t = s.estado();
    const auto it = t.find(QLatin1String(tabela));
    return it == t.end() ? std::vector<QVariantMap>{} : it->second.linhas;
}

// The closing reports printed, by closing code, against the closings that
// owe one (each printed once): empty when they agree, else both told.
inline QString VarrCaixaRelatoriosConferir(const std::map<QString, int>& impressos, const std::vector<QString>& fechamentos)
{
    std::map<QString, int> devidos;
    for (const QString& f : fechamentos) devidos[f] = 1;
    if (impressos == devidos) return {};
    const auto listar = [](const std::map<QString, int>& c) {
        QStringList l;
        for (const auto& [codigo, vezes] : c) l << QStringLiteral("%1×%2").arg(codigo).arg(vezes);
        return l.join(QLatin1Char(' '));
    };
    return QStringLiteral("relatórios impressos: [%1]; fechamentos no servidor: [%2]").arg(listar(impressos), listar(devidos));
}

// One run's world of a till dialog: company 2, user 7, nothing printed.
template <class Form> struct VarrCaixaMundo : Varredura::Mundo {
    TDM1 dm;
    std::unique_ptr<Form> f;

    VarrCaixaMundo()
    {
        Db::PendentesLimpar();
        DM1 = &dm;
        SessaoReiniciar();
        ImpParamReiniciar();
        Sessao.EmpresaCodigo = 2;
        Sessao.UsuarioCodigo = 7;
        FinanceiroImprimir = [](FinanceiroImpressao) {};
    }
    ~VarrCaixaMundo() override
    {
        f.reset();
        FinanceiroImprimirReiniciar();
        DM1 = nullptr;
    }
};

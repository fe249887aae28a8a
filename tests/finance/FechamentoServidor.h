#pragma once
// The till closing by blind count as the server holds it, for the dialog's
// cases, its sweeps and the sale screen's till menu.
#include "VarreduraCaixa.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ServidorModelo.h"

#include <QRegularExpression>
#include <algorithm>
#include <vector>
#include <QVariantMap>

// The attempt row as its first attempt inserts it into
// CAIXA_FECHAMENTO_CONF_VAL: every column of the statement with the value it
// carries (the company and user from the batch's header; the number is the
// server's).
inline QVariantMap FechamentoConferenciaInserida(const FakeCall& c)
{
    const QString sql = c.sql.simplified();
    const QStringList colunas =
        QRegularExpression(QStringLiteral(R"(INSERT INTO CAIXA_FECHAMENTO_CONF_VAL\(([^)]*)\))")).match(sql).captured(1).split(u',');
    const QStringList valores = QRegularExpression(QStringLiteral(R"(VALUES\s*\(([^)]*)\))")).match(sql).captured(1).split(u',');
    const QString empresa = QRegularExpression(QStringLiteral(R"(@EMP INT=(\d+))")).match(sql).captured(1);
    const QString usuario = QRegularExpression(QStringLiteral(R"(@USU INT=(\d+))")).match(sql).captured(1);
    QVariantMap l;
    for (int i = 0; i < colunas.size() && i < valores.size(); ++i) {
        const QString coluna = colunas[i].trimmed();
        QString v = valores[i].trimmed();
        if (coluna == u"CODFECHA") continue;
        if (v == u"@EMP") v = empresa;
        else if (v == u"@USU") v = usuario;
        if (v.startsWith(u'\'')) l.insert(coluna, v.mid(1).chopped(1));
        else l.insert(coluna, v.toLongLong());
        if (!v.startsWith(u'\'') && v.contains(u'.')) l.insert(coluna, v);
    }
    return l;
}

// What the drawer of till 4 holds: its open movements, as the operator counts them.
inline Money FechamentoGaveta(const ServidorModelo& modelo)
{
    Money m;
    for (const QVariantMap& l : VarrCaixaLinhas(modelo, "CAIXA_FRENTE"))
        if (VarrCaixaCampo(l, "SITUA") == "A" && VarrCaixaCampo(l, "CAIXA").toLongLong() == 4)
            m += Money::fromString(VarrCaixaCampo(l, "VALOR").toString());
    return m;
}

inline qint64 FechamentoMaior(const std::vector<QVariantMap>& linhas, const char* col)
{
    qint64 m = 0;
    for (const QVariantMap& l : linhas) m = std::max(m, VarrCaixaCampo(l, col).toLongLong());
    return m;
}
inline FakeAnswer FechamentoCodigo(qint64 cod)
{
    FakeAnswer a;
    a.columns = QStringList{"COD"};
    a.rows = {{cod}};
    return a;
}

// The server of the closing by blind count: the till's movements (`movimentos`,
// rows of CAIXA_FRENTE: CAICOD, EMPCODIGO, CAIXA, SITUA, VALOR, CODFECH), the
// attempts' rows and the closings, each batch of the dialog applied as the
// server would, and the comparison, the open count and the closing's read-back
// answered from them. Another workstation's sale is the statement
// "INSERT INTO CAIXA_FRENTE(EMPCODIGO,CAIXA,SITUA,VALOR) VALUES(2,4,'A',30.00)".
inline void FechamentoServidorModelar(ServidorModelo& modelo, FakeDatabase& banco, std::vector<QVariantMap> movimentos)
{
    modelo.tabela("CAIXA_FRENTE", {"CAICOD", "EMPCODIGO", "CAIXA", "SITUA", "VALOR", "CODFECH"}, "CAICOD", std::move(movimentos));
    // FECHACX: the closing an attempt row belongs to, set only by the closing.
    modelo.tabela("CAIXA_FECHAMENTO_CONF_VAL", {"CODFECHA", "EMPCOD", "USUCOD", "VALDIN", "FECHACX"}, "CODFECHA",
                  {{{"CODFECHA", 54}, {"EMPCOD", 2}, {"USUCOD", 3}, {"VALDIN", "9.00"}, {"FECHACX", 500}}});
    modelo.tabela("CAIXA_FECHAMENTO", {"CODFECH", "EMPCODIGO", "USUCOD", "VALOR"}, "CODFECH",
                  {{{"CODFECH", 500}, {"EMPCODIGO", 2}, {"USUCOD", 3}, {"VALOR", "9.00"}}});
    modelo.tabela("CAIXA_FRENTE_OCORECIA", {"EMPCODIGO", "USUCOD", "TIPOCO", "CAIDOC", "VALTOT"});

    // The attempt's row, numbered under a lock; rewritten by a later attempt.
    modelo.escrita(QStringLiteral("INSERT INTO CAIXA_FECHAMENTO_CONF_VAL("), [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        t["CAIXA_FECHAMENTO_CONF_VAL"].inserir(FechamentoConferenciaInserida(c));
    });
    banco.on("INSERT INTO CAIXA_FECHAMENTO_CONF_VAL(").reply([&modelo](const FakeCall&) {
        return FechamentoCodigo(FechamentoMaior(VarrCaixaLinhas(modelo, "CAIXA_FECHAMENTO_CONF_VAL"), "CODFECHA"));
    });
    // Before each comparison the till numbers are set (the model's rows
    // already carry theirs) and rows without a closing get 0 (none within 20 minutes).
    modelo.escrita(QStringLiteral("update CAIXA_FRENTE set caixa=UC.CAIXA"), [](ServidorModelo::Tabelas& t, const FakeCall&) {
        t["CAIXA_FECHAMENTO_CONF_VAL"].alterar([](const QVariantMap& l) { return VarrCaixaCampo(l, "FECHACX").isNull(); }, {{"FECHACX", 0}});
    });
    modelo.escrita(QStringLiteral("UPDATE CAIXA_FECHAMENTO_CONF_VAL SET VALDIN="), [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        const qint64 cod = VarrCaixaNumero(c.sql, "WHERE CODFECHA=");
        t["CAIXA_FECHAMENTO_CONF_VAL"].alterar([cod](const QVariantMap& l) { return VarrCaixaCampo(l, "CODFECHA").toLongLong() == cod; },
                                               {{"VALDIN", VarrCaixaValor(c.sql, "SET VALDIN=").toSql()}});
    });
    // The closing: its row, the till's open movements closed under it, the
    // closing occurrence, and the attempt's row linked to it.
    modelo.escrita(QStringLiteral("INSERT INTO CAIXA_FECHAMENTO("), [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        const qint64 emp = VarrCaixaNumero(c.sql, "@EMP INT="), usu = VarrCaixaNumero(c.sql, "@USU INT="),
                     caixa = VarrCaixaNumero(c.sql, "@CODCX INT=");
        const QString total = VarrCaixaValor(c.sql, "GetDate(),@USU,").toSql();
        const qint64 cod = t["CAIXA_FECHAMENTO"].inserir({{"EMPCODIGO", emp}, {"USUCOD", usu}, {"VALOR", total}});
        t["CAIXA_FRENTE"].alterar(
            [&](const QVariantMap& l) {
                return VarrCaixaCampo(l, "SITUA") == "A" && VarrCaixaCampo(l, "EMPCODIGO").toLongLong() == emp
                       && VarrCaixaCampo(l, "CAIXA").toLongLong() == caixa;
            },
            {{"SITUA", "F"}, {"CODFECH", cod}});
        t["CAIXA_FRENTE_OCORECIA"].inserir({{"EMPCODIGO", emp}, {"USUCOD", usu}, {"TIPOCO", 21}, {"CAIDOC", cod}, {"VALTOT", total}});
        const qint64 conf = VarrCaixaNumero(c.sql, "FECHACX=@COD WHERE CODFECHA=");
        t["CAIXA_FECHAMENTO_CONF_VAL"].alterar([conf](const QVariantMap& l) { return VarrCaixaCampo(l, "CODFECHA").toLongLong() == conf; },
                                               {{"FECHACX", cod}});
    });
    banco.on("INSERT INTO CAIXA_FECHAMENTO(").reply([&modelo](const FakeCall&) {
        return FechamentoCodigo(FechamentoMaior(VarrCaixaLinhas(modelo, "CAIXA_FECHAMENTO"), "CODFECH"));
    });

    modelo.escrita(QStringLiteral("INSERT INTO CAIXA_FRENTE(EMPCODIGO,CAIXA,SITUA,VALOR)"), [](ServidorModelo::Tabelas& t, const FakeCall&) {
        t["CAIXA_FRENTE"].inserir({{"EMPCODIGO", 2}, {"CAIXA", 4}, {"SITUA", "A"}, {"VALOR", "30.00"}, {"CODFECH", QVariant()}});
    });
    // The comparison: the cash balance is the till's open movements.
    banco.on("select case when @VDIN<>dinh").reply([&modelo](const FakeCall& c) {
        Money saldo;
        for (const QVariantMap& l : VarrCaixaLinhas(modelo, "CAIXA_FRENTE"))
            if (VarrCaixaCampo(l, "SITUA") == "A" && VarrCaixaCampo(l, "CAIXA").toLongLong() == VarrCaixaNumero(c.sql, "@CAI INT="))
                saldo += Money::fromString(VarrCaixaCampo(l, "VALOR").toString());
        const bool confere = VarrCaixaValor(c.sql, "@VDIN NUMERIC(12,2)=") == saldo;
        qint64 maior = 0;
        for (const QVariantMap& l : VarrCaixaLinhas(modelo, "CAIXA_FRENTE"))
            if (VarrCaixaCampo(l, "CAIXA").toLongLong() == VarrCaixaNumero(c.sql, "@CAI INT="))
                maior = std::max(maior, VarrCaixaCampo(l, "CAICOD").toLongLong());
        FakeAnswer a;
        a.columns = QStringList{"vdinsn", "vbansn", "vcarsn", "vchasn", "vchpsn", "vchfsn", "dinh", "bank", "cart", "cheqa", "cheqp", "cheqf", "caimax"};
        a.rows = {{confere ? "S" : "N", "S", "S", "S", "S", "S", QVariant::fromValue(saldo), 0, 0, 0, 0, 0, maior}};
        return a;
    });
    modelo.contagem("SELECT COUNT(*) N FROM CAIXA_FRENTE WHERE SITUA='A'", "CAIXA_FRENTE", "N", [](const QVariantMap& l, const FakeCall& c) {
        return VarrCaixaCampo(l, "SITUA") == "A" && VarrCaixaCampo(l, "EMPCODIGO").toLongLong() == VarrCaixaNumero(c.sql, "EMPCODIGO=")
               && VarrCaixaCampo(l, "CAIXA").toLongLong() == VarrCaixaNumero(c.sql, "CAIXA=");
    });
    // The read-back of the closing.
    banco.on("JOIN CAIXA_FECHAMENTO F ON F.CODFECH=V.FECHACX").reply([&modelo](const FakeCall& c) {
        const ServidorModelo::Tabelas t = modelo.estado();
        qint64 m = 0;
        for (const QVariantMap& v : t.at("CAIXA_FECHAMENTO_CONF_VAL").linhas)
            if (VarrCaixaCampo(v, "CODFECHA").toLongLong() == VarrCaixaNumero(c.sql, "V.CODFECHA="))
                for (const QVariantMap& fe : t.at("CAIXA_FECHAMENTO").linhas)
                    if (VarrCaixaCampo(fe, "CODFECH").toLongLong() == VarrCaixaCampo(v, "FECHACX").toLongLong())
                        m = std::max(m, VarrCaixaCampo(fe, "CODFECH").toLongLong());
        return FechamentoCodigo(m);
    });
}

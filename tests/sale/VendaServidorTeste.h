#pragma once
// What the server holds of a sale, as the finishing reads it before each step
// (status, cancel, receivables, the latest cash receipt and its company, the
// customer), following what the fake database really committed: VENDA_FINAL
// finishes the sale, SP_CAIXA_RECEB_VENDAS_TITUTOS sets ENVFIN, the coupon
// start makes the receipt 88 of company 2, the cancel batch cancels a sale
// created here (VENDA_CANCELAR) or gives a re-opened one back finished
// (VENDA_ATUALIZA_PROD). The sale's total is what its committed adds make
// (`valorItem` each, the test's figure; none before: an add committed twice
// makes twice the total, as the server would hold it), and
// its instalments are the ones the committed payment writes left, never the
// screen's. `ajustar` changes the row (another workstation, the sales search,
// an earlier finishing; it sees every sale read). A step its verdict refused
// (its token's row 'R') did not happen.
#include "core/Sessao.h"
#include "core/VendaAberta.h"
#include "history/UPesqVendasSql.h"
#include "platform/db/Condicao.h"
#include "sale/UPagamento.h"
#include "sale/UVendaTotais.h"
#include "sale/UVendaVida.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ServidorModelo.h"

#include <QDate>
#include <QRegularExpression>
#include <QVariant>
#include <functional>
#include <utility>
#include <vector>

struct VendaServidorLinha {
    // The customer is the screen's unless a case says otherwise.
    QString vendstat, cancelado = QStringLiteral("N"), envfin, fatsn = QStringLiteral("N"), cliente = Sessao.ClienteCodigo.trimmed();
    QString gervend = QStringLiteral("S");
    QVariant caixa, caixaEmpresa;
    QString juros = QStringLiteral("0"), desconto = QStringLiteral("0");
    QString total = QStringLiteral("0");
    int parcelas = 0;
    QString parcelasValor = QStringLiteral("0");
    bool existe = true;
    bool falha = false;   // the read drops its link
};

inline const QString kVendaServidorLeitura = QStringLiteral("From SAIDA S left join TIPO_SAIDA");

// The sale's instalments (number, value) as the committed writes left them:
// a payment document makes `qtdpar` instalments sharing its `valor`, the last
// one taking the cents; a removal takes one (@PAR) or all of the sale's. The
// statements of one batch run in their order.
inline std::vector<std::pair<int, Money>> VendaServidorParcelas(const FakeDatabase& db, int pedido)
{
    static const QRegularExpression instrucao(QStringLiteral("DELETE FROM PARCELSAIDA[^\n]*|exec sp_venda_pagamento_json.*?(?=DELETE FROM PARCELSAIDA|$)"),
                                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto numero = [](const QString& texto, const QString& padrao) {
        return QRegularExpression(padrao, QRegularExpression::CaseInsensitiveOption).match(texto).captured(1);
    };
    std::vector<std::pair<int, Money>> ps;
    int proxima = 1;
    for (const FakeCall& c : db.held()) {
        const QString dec = numero(c.sql, QStringLiteral("@COD INT=(\\d+)"));
        const QString parcela = numero(c.sql, QStringLiteral("@PAR INT=(\\d+)"));
        for (auto it = instrucao.globalMatch(c.sql); it.hasNext();) {
            const QString s = it.next().captured(0);
            if (s.startsWith(QStringLiteral("DELETE"), Qt::CaseInsensitive)) {
                const QString p = s.contains(QStringLiteral("@COD")) ? dec : numero(s, QStringLiteral("PEDIDO=(\\d+)"));
                if (p.toInt() != pedido) continue;
                std::erase_if(ps, [&](const auto& x) { return !s.contains(QStringLiteral("@PAR")) || x.first == parcela.toInt(); });
                continue;
            }
            if (numero(s, QStringLiteral("\"codven\": (\\d+)")).toInt() != pedido) continue;
            const int qtd = std::max(1, numero(s, QStringLiteral("\"qtdpar\": (\\d+)")).toInt());
            const Money valor = Money::fromString(numero(s, QStringLiteral("\"valor\": ([0-9.]+)")));
            const Money parte = (valor / Money(qtd)).rounded(2);
            for (int i = 0; i < qtd; ++i) ps.push_back({proxima++, i + 1 < qtd ? parte : valor - parte * Money(qtd - 1)});
        }
    }
    return ps;
}

inline FakeRule& VendaServidorResponder(FakeDatabase& db, int pedido = 15,
                                        std::function<void(VendaServidorLinha&)> ajustar = {}, Money valorItem = Money(300))
{
    return db.on(kVendaServidorLeitura).reply([&db, pedido, ajustar, valorItem](const FakeCall& c) {
        FakeAnswer a;
        a.columns = {"VENDSTAT", "CANCELADO", "ENVFIN", "FATSN", "CLIECODIGO", "VALJURO", "VALDESCADI", "GERVEND", "CAIXA", "CAIXAEMP",
                     "TOTAL", "PARCELAS", "PARCVAL"};
        VendaServidorLinha l;
        const auto doPedido = [&c](int p) { return c.sql.contains(QStringLiteral("S.PEDIDO=%1").arg(p)); };
        if (c.sql.contains(QStringLiteral("S.PEDIDO=%1").arg(pedido))) {
            // A step the server refused by its verdict committed what the
            // procedure did before refusing, but did not do the step.
            const auto aceita = [&db](const FakeCall& f) { return f.token.isEmpty() || db.tokenSituacao(f.token) != u"R"; };
            // The steps committed for this sale (another sale's finishing is not this one's).
            const auto feitas = [&db, pedido, aceita](const char* procedimento) {
                int n = 0;
                for (const FakeCall& f : db.held())
                    n += f.procedure.compare(QLatin1String(procedimento), Qt::CaseInsensitive) == 0 && f.input("PED").toInt() == pedido && aceita(f) ? 1 : 0;
                return n;
            };
            l.vendstat = feitas("VENDA_FINAL") > 0 ? "S" : "A";
            l.envfin = feitas("SP_CAIXA_RECEB_VENDAS_TITUTOS") > 0 ? "S" : "N";
            bool inicio = false;
            for (const FakeCall& f : db.held())
                inicio = inicio || (f.contains(QStringLiteral("EXEC CAIXA_RECEB_INICIO_VENDA_JSON")) && f.contains(QStringLiteral("\"codven\": %1,").arg(pedido)) && aceita(f));
            if (inicio) {
                l.caixa = 88;
                l.caixaEmpresa = 2;
            }
            Money total;
            for (const FakeCall& add : db.held())
                if (add.procedure.compare(QStringLiteral("SP_VENDA_PRODUTO"), Qt::CaseInsensitive) == 0 && add.input("PED").toInt() == pedido)
                    total += valorItem;
            if (!total.isZero()) l.total = total.toSql();
            Money pago;
            const auto ps = VendaServidorParcelas(db, pedido);
            for (const auto& p : ps) pago += p.second;
            l.parcelas = int(ps.size());
            l.parcelasValor = pago.toSql();
        } else {
            l.vendstat = "A";
            l.envfin = "N";
        }
        for (int p : {pedido, 16}) {
            if (!doPedido(p)) continue;
            if (db.committed(QStringLiteral("VENDA_ATUALIZA_PROD %1,%2,").arg(Sessao.EmpresaCodigo).arg(p)) > 0) l.vendstat = "S";
            if (db.committed(QStringLiteral("VENDA_CANCELAR %1,").arg(p)) > 0) {
                l.vendstat = "S";
                l.cancelado = "S";
            }
        }
        if (ajustar) ajustar(l);
        if (l.falha) {
            a.error = QStringLiteral("Communication link failure");
            return a;
        }
        if (l.existe) a.rows = {{l.vendstat, l.cancelado, l.envfin, l.fatsn, l.cliente, l.juros, l.desconto, l.gervend, l.caixa, l.caixaEmpresa,
                       l.total, l.parcelas, l.parcelasValor}};
        return a;
    });
}

// The calls containing the text since the mark (the count of calls taken
// then): clearing the calls would also clear what the server holds.
inline std::vector<FakeCall> ChamadasDesde(const FakeDatabase& db, size_t marca, const QString& trecho = {})
{
    std::vector<FakeCall> r;
    const std::vector<FakeCall> todas = db.calls();
    for (size_t i = marca; i < todas.size(); ++i)
        if (todas[i].contains(trecho)) r.push_back(todas[i]);
    return r;
}

// A write of the sale as its statement reads, without the condition that the
// sale is still open which the road puts around it (company 2 unless given).
inline QString SemCondicao(const QString& sql, qint64 pedido = 15, int empresa = 2)
{
    QString s = sql;
    const QString antes = VendaAbertaCondicao(empresa, pedido) + QLatin1Char('\n');
    const QString depois = QLatin1Char('\n') + VendaAbertaFim();
    if (!s.startsWith(antes)) return s;
    const qsizetype fim = s.indexOf(depois, antes.size());
    if (fim < 0) return s;
    // A procedure's outputs come after the condition's end: they go back after its call.
    const QString resposta = s.mid(fim + depois.size());
    s = s.mid(antes.size(), fim - antes.size());
    if (resposta.startsWith(QLatin1Char('\n'))) s += Db::LoteResposta + resposta.mid(1);
    return s;
}

// A step a finished sale owes as its statement reads, without the step's
// condition around it (company 2 unless given), a procedure's outputs back
// after its call; unchanged, so that a comparison fails, when the condition
// is not there.
inline QString SemPassoCondicao(const QString& sql, PassoFinal passo, int caixaAntes = 0, qint64 pedido = 15, int empresa = 2)
{
    const QString antes = PassoCondicao(empresa, QString::number(pedido), passo, caixaAntes) + QLatin1Char('\n');
    const QString depois = QLatin1Char('\n') + VendaAbertaFim();
    if (!sql.startsWith(antes)) return sql;
    const qsizetype fim = sql.indexOf(depois, antes.size());
    if (fim < 0) return sql;
    const QString resposta = sql.mid(fim + depois.size());
    if (!resposta.isEmpty() && !resposta.startsWith(QLatin1Char('\n'))) return sql;
    const QString dentro = sql.mid(antes.size(), fim - antes.size());
    return resposta.isEmpty() ? dentro : dentro + Db::LoteResposta + resposta.mid(1);
}

// The coupon start of the sale 15 for company 2 and user 7, as the sales
// search starts it too: the procedure's row taken into the batch's own
// variables, where its receipt and its verdict are read.
inline QString CupomInicio15()
{
    return CupomInicioSql(QStringLiteral("{\r\"empcod\": 2,\r\"empven\": 2,\r\"codven\": 15,\r\"codusu\": 7\r}"));
}

// The instalment edit's update as the server applies it to the modelled
// PARCELSAIDA: the form, due date and amount of the instalment it names.
inline void ParcelaEdicaoModelar(ServidorModelo& servidor)
{
    servidor.escrita(QStringLiteral("UPDATE PARCELSAIDA SET FROMPAG="), [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        const auto m = QRegularExpression(QStringLiteral("FROMPAG=(\\d+),PARCVENC='(\\d+)',PARCVAL=([0-9.]+).*PARCEL=(\\d+)"),
                                          QRegularExpression::DotMatchesEverythingOption)
                           .match(c.sql);
        t[QStringLiteral("PARCELSAIDA")].alterar([&](const QVariantMap& l) { return l.value(QStringLiteral("PARCEL")).toInt() == m.captured(4).toInt(); },
                                                 {{QStringLiteral("FROMPAG"), m.captured(1).toInt()},
                                                  {QStringLiteral("PARCVENC"), QDate::fromString(m.captured(2), QStringLiteral("yyyyMMdd"))},
                                                  {QStringLiteral("PARCVAL"), m.captured(3)}});
    });
}

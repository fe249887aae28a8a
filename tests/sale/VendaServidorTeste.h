#pragma once
// What the server holds of a sale, as the finishing reads it before each step
// (status, cancel, receivables, the latest cash receipt and its company, the
// customer), following what the fake database really committed: VENDA_FINAL
// finishes the sale, SP_CAIXA_RECEB_VENDAS_TITUTOS sets ENVFIN, the coupon
// start makes the receipt 88 of company 2, the cancel batch cancels a sale
// created here (VENDA_CANCELAR) or gives a re-opened one back finished
// (VENDA_ATUALIZA_PROD). Unless a case says otherwise the server's totals and
// instalments are the ones the screen was last given. `ajustar` changes the row
// (another workstation, the sales search, an earlier finishing; it sees every
// sale read).
#include "core/Sessao.h"
#include "core/VendaAberta.h"
#include "sale/UPagamento.h"
#include "sale/UVendaTotais.h"
#include "tests/support/FakeDatabase.h"

#include <QVariant>
#include <functional>

struct VendaServidorLinha {
    // The customer is the screen's unless a case says otherwise.
    QString vendstat, cancelado = QStringLiteral("N"), envfin, fatsn = QStringLiteral("N"), cliente = Sessao.ClienteCodigo.trimmed();
    QString gervend = QStringLiteral("S");
    QVariant caixa, caixaEmpresa;
    QString juros = QStringLiteral("0"), desconto = QStringLiteral("0");
    QString total = Totais.VendaValorTotal.toSql();
    int parcelas = Pagamento.VendaTemParcelas ? 1 : 0;
    QString parcelasValor = Pagamento.VendaValorPago.toSql();
    bool existe = true;
    bool falha = false;   // the read drops its link
};

inline const QString kVendaServidorLeitura = QStringLiteral("From SAIDA S left join TIPO_SAIDA");

inline FakeRule& VendaServidorResponder(FakeDatabase& db, int pedido = 15,
                                        std::function<void(VendaServidorLinha&)> ajustar = {})
{
    return db.on(kVendaServidorLeitura).reply([&db, pedido, ajustar](const FakeCall& c) {
        FakeAnswer a;
        a.columns = {"VENDSTAT", "CANCELADO", "ENVFIN", "FATSN", "CLIECODIGO", "VALJURO", "VALDESCADI", "GERVEND", "CAIXA", "CAIXAEMP",
                     "TOTAL", "PARCELAS", "PARCVAL"};
        VendaServidorLinha l;
        const auto doPedido = [&c](int p) { return c.sql.contains(QStringLiteral("S.PEDIDO=%1").arg(p)); };
        if (c.sql.contains(QStringLiteral("S.PEDIDO=%1").arg(pedido))) {
            l.vendstat = db.committed("VENDA_FINAL") > 0 ? "S" : "A";
            l.envfin = db.committed("SP_CAIXA_RECEB_VENDAS_TITUTOS") > 0 ? "S" : "N";
            if (db.committed("EXEC CAIXA_RECEB_INICIO_VENDA_JSON") > 0) {
                l.caixa = 88;
                l.caixaEmpresa = 2;
            }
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

// A write of the sale as its statement reads, without the condition that the
// sale is still open which the road puts around it (company 2 unless given).
inline QString SemCondicao(const QString& sql, qint64 pedido = 15, int empresa = 2)
{
    QString s = sql;
    const QString antes = VendaAbertaCondicao(empresa, pedido) + QLatin1Char('\n');
    const QString depois = QLatin1Char('\n') + VendaAbertaFim();
    if (s.startsWith(antes) && s.endsWith(depois)) s = s.mid(antes.size()).chopped(depois.size());
    return s;
}

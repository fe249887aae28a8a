/*
 * Checks a sale against required column values twice: in memory before the operator's question,
 * and as SQL conditions inside the write's batch. A condition that fails throws an error whose
 * text carries the column, and the error is mapped back to that requirement's message.
 */
#include "VendaVista.h"

#include "core/UFunctions.h"

namespace {
// The mark of the condition's refusal; the requirement's column follows it.
const QString kVistaMarca = QStringLiteral("VENDA_VISTA ");
} // namespace

VendaVista::VendaVista(int empresa, qint64 pedido, std::vector<VendaExigencia> exigencias)
    : empresa_(empresa), pedido_(pedido), exigencias_(std::move(exigencias))
{
}

QString VendaVista::recusa(const QVariantMap& valores) const
{
    for (const VendaExigencia& x : exigencias_)
        if (valores.value(x.coluna).toString().trimmed() != x.valor) return x.mensagem;
    return {};
}

QString VendaVista::condicaoSql() const
{
    QStringList l;
    // The error text is kVistaMarca plus the column, e.g. "VENDA_VISTA ENVFIN", which is what
    // recusaDoLote searches for.
    for (const VendaExigencia& x : exigencias_)
        l << QStringLiteral("IF NOT EXISTS(SELECT 1 FROM SAIDA WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=%1 AND PEDIDO=%2 AND %3=%4) THROW 51919,'%5%3',1;")
                 .arg(empresa_)
                 .arg(pedido_)
                 .arg(x.coluna, SqlTexto(x.valor), kVistaMarca);
    return l.join(QLatin1Char('\n'));
}

std::optional<QString> VendaVista::recusaDoLote(const DbError& e) const
{
    for (const VendaExigencia& x : exigencias_)
        if (e.mensagem().contains(kVistaMarca + x.coluna)) return x.mensagem;
    return std::nullopt;
}

VendaVista VendaCancelamentoVista(int empresa, qint64 pedido)
{
    // CANCELADO comes first, so a sale whose row is gone is reported as deleted.
    return VendaVista(empresa, pedido,
                      {{QStringLiteral("CANCELADO"), QStringLiteral("N"), QStringLiteral("Este registro foi excluido!")},
                       {QStringLiteral("ENVFIN"), QStringLiteral("N"), QStringLiteral("Venda faturada não pode ser excluida!")},
                       {QStringLiteral("FATSN"), QStringLiteral("N"), QStringLiteral("Venda com Nota Fiscal não pode ser excluida!")}});
}

/*
 * Builds the text of an item document from VendaItemDados and the statement that sends it to the
 * server. VendaItemJson writes one key line per field, in a fixed order: codes trimmed, whole
 * numbers as digits, amounts through ValorSqlFormatar. It ends with constant keys.
 * VendaItemJsonSql then wraps the finished document as a single quoted argument to the procedure.
 */
#include "UVendaItemJson.h"

#include "core/UFunctions.h"

namespace {

// " 42 " gives "42" and "   " gives "0".
QString bare(const QString& codigo)
{
    const QString t = codigo.trimmed();
    return t.isEmpty() ? QStringLiteral("0") : t;
}

} // namespace

QString VendaItemJson(const VendaItemDados& d)
{
    const QChar cr(u'\r');
    QString s = QStringLiteral("{") + cr;
    // Every key line ends with a comma, so the last two keys are appended by hand; the final one
    // closes the object.
    auto linha = [&](const char* chave, const QString& valor) {
        s += QLatin1Char('"') + QLatin1String(chave) + QStringLiteral("\": ") + valor + QLatin1Char(',') + cr;
    };
    linha("codigo", bare(d.codigo));
    linha("empcod", QString::number(d.empcod));
    linha("tipyop", bare(d.tipyop));
    linha("item", bare(d.item));
    linha("cli", bare(d.cli));
    linha("operacao", QLatin1Char('"') + d.operacao + QLatin1Char('"'));
    linha("usucod", QString::number(d.usucod));
    linha("produto", bare(d.produto));
    linha("nome", JsonEscapar(d.nome));
    linha("promossao", QLatin1Char('"') + d.promossao + QLatin1Char('"'));
    linha("tabela", QString::number(d.tabela));
    linha("quat", ValorSqlFormatar(d.quat));
    linha("qtd_atacado", ValorSqlFormatar(d.qtdAtacado));
    linha("qtd_Total", ValorSqlFormatar(d.qtdTotal));
    linha("val_unit", ValorSqlFormatar(d.valUnit));
    linha("val_desc", ValorSqlFormatar(d.valDesc));
    linha("val_promo", ValorSqlFormatar(d.valPromo));
    linha("val_cusmed", ValorSqlFormatar(d.valCusmed));
    linha("val_ultcus", ValorSqlFormatar(d.valUltcus));
    linha("deposito", bare(d.deposito));
    linha("vendedor", bare(d.vendedor));
    linha("vendedor_dv", bare(d.vendedorDv));
    linha("cod_devolucao", QString::number(d.codDevolucao));
    linha("quat_estoq", ValorSqlFormatar(d.quatEstoq));
    s += QStringLiteral("\"vend_futura\": 0,") + cr;
    s += QStringLiteral("\"grade\": {}}");
    return s;
}

QString VendaItemJsonSql(const QString& documento)
{
    return QStringLiteral("exec sp_venda_produto_pesq_json ") + SqlTexto(documento);
}

// The movement history's statement: one golden text per kind of search, the
// sources each choice of filters brings in, and typed text kept as text.
#include "GoldenComparar.h"
#include "products/UPesqProdHistorico.h"

#include <gtest/gtest.h>

namespace {

HistoricoFiltro base(QChar tipo)
{
    HistoricoFiltro f;
    f.produto = 4512;
    f.empresa = 3;
    f.deposito = 7;
    f.tipo = tipo;
    return f;
}

}  // namespace

TEST(PesqProdHistorico, OneGoldenStatementPerKindOfSearch)
{
    // Sales of one customer in a period, in the working company only.
    HistoricoFiltro v = base('V');
    v.de = QDate(2026, 3, 1);
    v.ate = QDate(2026, 3, 31);
    v.cliente = QStringLiteral("  D'Ávila ");
    goldenComparar(QStringLiteral("historico_vendas.sql"), HistoricoSql(v));

    // Purchase entries of every company, stock types only.
    HistoricoFiltro e = base('E');
    e.consolidar = true;
    e.estoque = 'S';
    goldenComparar(QStringLiteral("historico_entradas.sql"), HistoricoSql(e));

    // Everything from a start date, movements that generate sales or entries.
    HistoricoFiltro h = base('H');
    h.de = QDate(2025, 12, 1);
    h.vendaEntrada = 'S';
    goldenComparar(QStringLiteral("historico_completo.sql"), HistoricoSql(h));
}

TEST(PesqProdHistorico, FiltersChooseTheSources)
{
    struct Caso {
        char tipo, vendaEntrada, estoque;
        bool vendas, entradas, devolucoes, completo;
    };
    const Caso casos[] = {
        {'V', 'T', 'T', true, false, true, false},
        {'E', 'T', 'T', false, true, false, false},
        {'H', 'T', 'T', true, true, true, true},
        {'H', 'S', 'S', true, true, true, true},
        // "Não" on either group keeps only what a type can say no to.
        {'H', 'N', 'T', true, true, true, false},
        {'H', 'T', 'N', true, true, true, false},
    };
    for (const Caso& c : casos) {
        HistoricoFiltro f = base(QChar(c.tipo));
        f.vendaEntrada = QChar(c.vendaEntrada);
        f.estoque = QChar(c.estoque);
        const QString sql = HistoricoSql(f);
        const QString nome = QStringLiteral("%1/%2/%3").arg(c.tipo).arg(c.vendaEntrada).arg(c.estoque);
        EXPECT_EQ(sql.contains("FROM SAIDA_PROD INNER"), c.vendas) << nome.toStdString();
        EXPECT_EQ(sql.contains("FROM ENTRA_PROD"), c.entradas) << nome.toStdString();
        EXPECT_EQ(sql.contains("FROM SAIDA_PROD_ENT"), c.devolucoes) << nome.toStdString();
        for (const char* fonte : {"FROM OS_RQPROD_PROD", "FROM OS_PROD", "'TRANSFERENCIA ENTRADA'", "'TRANSFERENCIA SAIDA'",
                                  "'AUDITORIA ENTRADA'", "'AUDITORIA SAIDA'"})
            EXPECT_EQ(sql.contains(fonte), c.completo) << nome.toStdString() << " " << fonte;
        const int partes = int(c.vendas) + int(c.entradas) + int(c.devolucoes) + (c.completo ? 6 : 0);
        EXPECT_EQ(sql.count("\nUNION ALL\n"), partes - 1) << nome.toStdString();
        EXPECT_TRUE(sql.startsWith("DECLARE @PRO INT\nSET @PRO=4512\n"));
        EXPECT_TRUE(sql.endsWith("\nORDER BY Data desc"));
        EXPECT_EQ(sql.contains("GERVEND='N'") || sql.contains("GERENT='N'"), c.vendaEntrada == 'N') << nome.toStdString();
        EXPECT_EQ(sql.contains("ESTOQUE='N'"), c.estoque == 'N') << nome.toStdString();
    }
}

TEST(PesqProdHistorico, DatesCompanyAndNameOnEveryPart)
{
    HistoricoFiltro f = base('H');
    f.ate = QDate(2026, 1, 31);
    f.cliente = QStringLiteral("'; drop table PRODUTO --");
    const QString sql = HistoricoSql(f);
    // The end date compares the date alone, so that whole day is in.
    EXPECT_EQ(sql.count(" AS DATE)<='20260131'"), 9);
    EXPECT_FALSE(sql.contains(">='"));
    EXPECT_TRUE(sql.contains("AND CAST (SAIDA_PROD.SAIDTRASFDAT AS DATE)<='20260131'"));
    EXPECT_TRUE(sql.contains("AND CAST (DATAT AS DATE)<='20260131'"));
    // The typed text stays inside its literal.
    EXPECT_EQ(sql.count("like '%''; drop table PRODUTO --%'"), 9);
    EXPECT_FALSE(sql.contains("like '%'; drop"));
    // Not consolidated: the company for documents, the stock deposit for stock moves.
    EXPECT_TRUE(sql.contains("\nAND SAIDA_PROD.EMPCODIGO=3\n"));
    EXPECT_TRUE(sql.contains("\nAND DEPENV=7\n"));
    EXPECT_TRUE(sql.contains("\nAND DEPRET=7\n"));
    EXPECT_EQ(sql.count("AUDITESTOQ_PROD.DEPOSITO=7"), 2);
    f.consolidar = true;
    f.cliente.clear();
    const QString todas = HistoricoSql(f);
    EXPECT_FALSE(todas.contains("EMPCODIGO=3"));
    EXPECT_FALSE(todas.contains("=7\n"));
    EXPECT_FALSE(todas.contains(" like "));
}

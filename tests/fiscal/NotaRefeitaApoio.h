/*
 * Fakes the database reads a stored note's rebuild makes, drawing every answer from one NotaTeste:
 * header, items, instalments and fixed side tables. Each header and item row starts from a full
 * set of default values, and the test's values are laid over them, so a test names only what it
 * changes. The column lists fix the order values are emitted in; a key set outside them is
 * dropped. NotaRefeitaRegrar keeps the NotaTeste by reference, so it must outlive the rules, and
 * edits made after registering show up in later answers.
 */
#pragma once
// A stored note as the fiscal module's rebuild reads it: its header, items,
// instalments and side tables, answered from one NotaTeste the test changes.
#include "platform/money/Money.h"
#include "tests/support/FakeDatabase.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QVariant>
#include <map>
#include <tuple>
#include <vector>

namespace {

using NotaValores = std::map<QString, QVariant>;

// Item rows are emitted in this order, and every column here has a default in notaItemLinha.
const QStringList kNotaItemColunas{
    "NFQUANT", "NFVALUN", "NFICMS", "NFIPI", "NFVALICMS", "NFVALIPI", "NFVALDESC", "NFVALTOT", "NFUNID", "BASEICMS", "BASEIPI", "REDICMS",
    "CODBARRA", "DESCRI", "TIPCBCICM", "IVA", "REDCBST", "ALICMSST", "STICMS", "STIPI", "CLAENQUAD", "CODENQUAD", "ORIGSTICM",
    "TIPCBCICMST", "INFADICIONAL", "CFOP", "NCM", "EXTIPI", "FRETE", "SEGURO", "BASEICMST", "NFVALICMST", "NFSTPIS", "NFSTCOFINS",
    "PISVAL", "PISBASCAL", "PISALIQ", "COFINSVAL", "COFINSBASCAL", "COFINSALIQ", "ICMSCREDS", "ICMSVCRED", "VALOUTDES", "CODANP",
    "NFCEST", "NROPEDIDO", "NROITEMPED", "DESCANP", "PERCDEVOL", "VIPIDEVOL", "drawback", "UNIDTRIB", "CBENEF"};

// By default one item is 2 × 10.0000 = 20.00. Overriding NFQUANT or NFVALUN does not recompute
// NFVALTOT, so a test must set it too.
QVariantList notaItemLinha(const NotaValores& mud)
{
    NotaValores v{{"NFQUANT", "2.0000"}, {"NFVALUN", "10.0000"}, {"NFICMS", "0"}, {"NFIPI", "0"}, {"NFVALICMS", "0"}, {"NFVALIPI", "0"},
              {"NFVALDESC", "0"}, {"NFVALTOT", "20.00"}, {"NFUNID", "UN"}, {"BASEICMS", "0"}, {"BASEIPI", "0"}, {"REDICMS", "0"},
              {"CODBARRA", "7891000100103"}, {"DESCRI", "PARAFUSO D'ÁVILA"}, {"TIPCBCICM", 4}, {"IVA", "0"}, {"REDCBST", "0"},
              {"ALICMSST", "0"}, {"STICMS", "102"}, {"STIPI", "53"}, {"CLAENQUAD", ""}, {"CODENQUAD", ""}, {"ORIGSTICM", "0"},
              {"TIPCBCICMST", 5}, {"INFADICIONAL", ""}, {"CFOP", "5.102"}, {"NCM", "73181500"}, {"EXTIPI", ""}, {"FRETE", "0"},
              {"SEGURO", "0"}, {"BASEICMST", "0"}, {"NFVALICMST", "0"}, {"NFSTPIS", "99"}, {"NFSTCOFINS", "99"}, {"PISVAL", "0"},
              {"PISBASCAL", "0"}, {"PISALIQ", "0"}, {"COFINSVAL", "0"}, {"COFINSBASCAL", "0"}, {"COFINSALIQ", "0"},
              {"ICMSCREDS", "1.25"}, {"ICMSVCRED", "0.25"}, {"VALOUTDES", "0"}, {"CODANP", 0}, {"NFCEST", "01.001.00"},
              {"NROPEDIDO", ""}, {"NROITEMPED", ""}, {"DESCANP", ""}, {"PERCDEVOL", "0"}, {"VIPIDEVOL", "0"}, {"drawback", ""},
              {"UNIDTRIB", ""}, {"CBENEF", ""}};
    for (const auto& [k, x] : mud) v[k] = x;
    QVariantList l;
    for (const QString& c : kNotaItemColunas) l << v.at(c);
    return l;
}

// Header rows are emitted in this order. NCHAVE is the number the default header row gives it.
const QStringList kNotaCabecalhoColunas{
    "NATUREZA", "FINEMISS", "ENTSAI", "NFDATA", "DATFAT", "NFOBS", "INFOCOMPLEM", "NFCEP", "NFUF", "NFENDERECO", "NFBAIRRO", "NFFONE",
    "NFCNPJCPF", "NFIESTPROD", "ESPECIE", "MARCA", "OUTRADESP", "VALSEGURO", "NFQUATVOL", "NFVALIPI", "NFVALDESC", "NFFRETCIFFOB",
    "NFFRETVAL", "PESOB", "PESOL", "NFVALTOTAL", "SURFRAMA", "EMAIL", "NFMUNICIPIO", "NFNUMERO", "NFCOMPLENTO", "NFNOME", "VALPIS",
    "VALCOFINS", "MENSTRIB", "INFOCOMPLEM2", "CPAIS", "NFCIDADE", "UFSAIDAP", "LOCEMBARQ", "LOCEXPORT", "LOCDESPAC", "NCHAVE",
    "TOTVIPIDEVOL", "MUNICIPIO", "DESPAIS", "IDDEST"};

// An empty NotaTeste gives the default header, no items and no instalments.
struct NotaTeste {
    NotaValores cabecalho;
    std::vector<NotaValores> itens;
    // Instalments: TITINT, value, due date.
    std::vector<std::tuple<QString, QString, QDate>> parcelas;
};

// The rebuild's reads of the note, answered from `nota` (kept by reference).
inline void NotaRefeitaRegrar(FakeDatabase& db, const NotaTeste& nota)
{
    // There is always exactly one header row, whatever the NotaTeste holds.
    db.on("from NOTA_FISCAL N left join MUNICIPIOS").reply([&nota](const FakeCall&) {
        FakeAnswer a;
        a.columns = kNotaCabecalhoColunas;
        NotaValores v{{"NATUREZA", "VENDA DE MERCADORIA"}, {"FINEMISS", 0}, {"ENTSAI", "S"}, {"NFDATA", "2026-12-01T10:30:00"},
                  {"DATFAT", QDateTime(QDate(2026, 12, 1), QTime(10, 30), Qt::OffsetFromUTC, -3 * 3600)}, {"NFOBS", ""},
                  {"INFOCOMPLEM", "Pedido 501"}, {"NFCEP", "20040-002"}, {"NFUF", "RJ"}, {"NFENDERECO", "RUA DO OUVIDOR"},
                  {"NFBAIRRO", "CENTRO"}, {"NFFONE", "(21) 2222-1111"}, {"NFCNPJCPF", "11.222.333/0001-81"}, {"NFIESTPROD", ""},
                  {"ESPECIE", "CAIXA"}, {"MARCA", ""}, {"OUTRADESP", "0"}, {"VALSEGURO", "0"}, {"NFQUATVOL", 1}, {"NFVALIPI", "0"},
                  {"NFVALDESC", "0"}, {"NFFRETCIFFOB", "9"}, {"NFFRETVAL", "0"}, {"PESOB", "1.5"}, {"PESOL", "1.2"},
                  {"NFVALTOTAL", "20.00"}, {"SURFRAMA", ""}, {"EMAIL", "compras@cliente.com.br"}, {"NFMUNICIPIO", 3304557},
                  {"NFNUMERO", "50"}, {"NFCOMPLENTO", ""}, {"NFNOME", "CLIENTE D'OESTE LTDA"}, {"VALPIS", "0"}, {"VALCOFINS", "0"},
                  {"MENSTRIB", "Tributos aproximados"}, {"INFOCOMPLEM2", ""}, {"CPAIS", 1058}, {"NFCIDADE", ""}, {"UFSAIDAP", ""},
                  {"LOCEMBARQ", ""}, {"LOCEXPORT", ""}, {"LOCDESPAC", ""}, {"NCHAVE", 87654321}, {"TOTVIPIDEVOL", "0"},
                  {"MUNICIPIO", "RIO DE JANEIRO"}, {"DESPAIS", "BRASIL"}, {"IDDEST", 1}};
        for (const auto& [k, x] : nota.cabecalho) v[k] = x;
        QVariantList l;
        for (const QString& c : kNotaCabecalhoColunas) l << v.at(c);
        a.rows.push_back(l);
        return a;
    });
    // One row per item; with no items the answer has no rows.
    db.on("from NOTA_FISCAL_PROD Where").reply([&nota](const FakeCall&) {
        FakeAnswer a;
        a.columns = kNotaItemColunas;
        for (const NotaValores& i : nota.itens) a.rows.push_back(notaItemLinha(i));
        return a;
    });
    // TITINT is the greatest by string order, null when there are no instalments. NFVENC is the
    // number of days from today to the latest due date, or 0. For example, "A" due in 10 days and
    // "T" due in 40 gives ("T", 40).
    db.on("SELECT MAX(TITINT) TITINT").reply([&nota](const FakeCall&) {
        FakeAnswer a;
        a.columns = QStringList{"TITINT", "NFVENC"};
        QString maior;
        QDate ultimo;
        for (const auto& [t, v, d] : nota.parcelas) {
            maior = std::max(maior, t);
            if (!ultimo.isValid() || d > ultimo) ultimo = d;
        }
        a.rows.push_back({maior.isEmpty() ? QVariant() : QVariant(maior), ultimo.isValid() ? QDate::currentDate().daysTo(ultimo) : 0});
        return a;
    });
    db.on("ISNULL(FORMPAGTIPO,'Dinheiro') FORMA").reply([&nota](const FakeCall& c) {
        FakeAnswer a;
        a.columns = QStringList{"PARCEL", "NFVAL", "NFVENC", "TITINT", "FORMA"};
        // When the statement limits to TITINT 'T', only those instalments are returned, and PARCEL
        // numbering ("001", "002", …) counts only them.
        const bool soT = c.contains("TITINT IN('T')");
        int n = 0;
        for (const auto& [t, v, d] : nota.parcelas)
            if (!soT || t == QLatin1String("T")) a.rows.push_back({QStringLiteral("%1").arg(++n, 3, 10, QLatin1Char('0')), v, d, t, "FORMA " + t});
        return a;
    });
    db.on("SELECT TITINT,SUM(NFVAL) VAL").reply([&nota](const FakeCall&) {
        FakeAnswer a;
        a.columns = QStringList{"TITINT", "VAL"};
        std::map<QString, Money> soma;
        // Sums are kept per TITINT in Money, so there is no float rounding, and emitted in key
        // order with two decimals. For example, "T" 10.50 and "T" 4.50 give ("T", "15.00").
        for (const auto& [t, v, d] : nota.parcelas) soma[t] += *Money::parse(v);
        for (const auto& [t, v] : soma) a.rows.push_back({t, v.toFixed(2)});
        return a;
    });
    // Referenced notes and transport answer with their columns but no rows.
    db.on("FROM NOTA_FISCAL_REFER").rows({"CHAVE", "TIPONF", "UF", "AAMM", "CNPJ", "INSCEST", "NFMOD", "NFSERIE", "NRO", "NCOO"});
    db.on("From NOTA_FISCAL_TRANSP T").rows({"TRANOM", "DOCUME", "ISNCEST", "ENDERE", "ESTADO", "MUNICIPIO", "VLRICM", "VSRICM", "BCRICM",
                                             "ALRICM", "TRCFOP", "MUNICM", "PALVEI", "UFPVEI", "PALREB", "UFPREB"});
    // Two CNPJs are authorized: the first is the default recipient's, the second another one.
    db.on("from EMPRESA_NFE_AUTORIZADO").rows({"CNPJ"}, {{"11.222.333/0001-81"}, {"99.888.777/0001-65"}});
}

} // namespace

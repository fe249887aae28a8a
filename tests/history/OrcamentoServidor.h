/*
 * Models the server side of the quote tests. OrcamentoStatusModelar gives a ServidorModelo a
 * status table and a handler for the status insert batch, so each matching batch adds one row
 * numbered after that quote's highest. PastaOrcamentosRegrar arms a FakeDatabase with the answers
 * the quote folder reads when it opens and searches. The two do not depend on each other: one
 * shapes what writes leave on the server, the other what reads return, and a fixture may install
 * both.
 */
#pragma once
// The quotes' status entries as the server holds them: an entry is numbered
// after the quote's highest, with the values its batch sent.
#include "tests/support/MenuImpressaoLinha.h"
#include "tests/support/ServidorModelo.h"

#include <QDate>

#include <QRegularExpression>
#include <gtest/gtest.h>

inline void OrcamentoStatusModelar(ServidorModelo& servidor)
{
    servidor.tabela("SAIDA_ORCAMENTO", {"CODEMP", "CODPED", "SEGORC", "CODUSU", "CODSTA", "MENSAG", "CODMOTIVO"});
    servidor.escrita("INSERT INTO SAIDA_ORCAMENTO", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        // The batch carries @SEG rather than a number, so the pattern captures company, quote,
        // user, the two quoted texts (where '' stands for one apostrophe) and the reason, and the
        // number is worked out below. For example, Values(3,40,@SEG,7,'','Achou caro',2) gives 3,
        // 40, 7, an empty status, "Achou caro" and 2.
        static const QRegularExpression valores(R"(Values\((\d+),(\d+),@SEG,(\d+),'((?:[^']|'')*)','((?:[^']|'')*)',(\d+)\))");
        const auto m = valores.match(c.sql);
        // A batch whose values do not fit the pattern fails the test with its SQL shown, and no
        // row is added.
        ASSERT_TRUE(m.hasMatch()) << c.sql.toStdString();
        auto& linhas = t["SAIDA_ORCAMENTO"].linhas;
        // Starts at 0 so a quote with no entries gets 1. Only rows of the same company and quote
        // count: quote 40 holding entries 1 and 2 gets 3, whatever quote 41 holds.
        qint64 seg = 0;
        for (const QVariantMap& l : linhas)
            if (l["CODEMP"].toInt() == m.captured(1).toInt() && l["CODPED"].toInt() == m.captured(2).toInt())
                seg = std::max(seg, l["SEGORC"].toLongLong());
        // Undoes the SQL doubling of apostrophes, so the stored text is what the operator typed:
        // 'PRAZO D''ENTREGA' is kept as PRAZO D'ENTREGA.
        const auto texto = [](QString v) { return v.replace("''", "'"); };
        linhas.push_back({{"CODEMP", m.captured(1).toInt()}, {"CODPED", m.captured(2).toInt()}, {"SEGORC", seg + 1},
                          {"CODUSU", m.captured(3).toInt()}, {"CODSTA", texto(m.captured(4))}, {"MENSAG", texto(m.captured(5))},
                          {"CODMOTIVO", m.captured(6).toInt()}});
    });
}

// The eight switches the folder reads from PARAMPROG. PastaOrcamentosRegrar answers them in this
// order, and the failed-read tests arm the same list.
inline const QStringList kPastaOrcamentosChaves{"PESQCLIK", "CLIENT", "PESQVEICULO", "INDCLI", "VENDCODNOM", "PESQIND", "CUPOMINFEMP", "VISUIMP"};

// The quote folder of company 3: its switches and print menu, quotes 40 and
// 41, the items of the focused one and its sizes.
inline void PastaOrcamentosRegrar(FakeDatabase& db)
{
    db.on("FROM PARAMPROG WHERE EMPCODIGO=@EMP").row(kPastaOrcamentosChaves, {"N", 1, "S", "N", "N", "N", "N", "N"});
    QStringList colunas;
    // MenuLinha fills colunas as it builds the row, so colunas is only read after this call.
    const QVariantList menu = MenuLinha({}, 4, 9, &colunas);
    db.on("EMPRESA_MENU_IMPRESSAO").row(colunas, menu);
    // Two quotes: 40 for ANA, worth 190.5, with a type name holding an apostrophe, and 41 for
    // JOSÉ. The tests expect 40 to be focused first and 41 to follow it.
    db.proc("SP_PESQUISAS_CADASTROS").rows(QStringList{"CLIENTE", "PEDIDO", "PEDDATA", "TIPSAIDNOME", "SAIDTIP", "VLRTOTAL", "CLIECODIGO", "DESSTA"}, {{"ANA", 40, QDate(2024, 5, 2), "Orçamento d'obra", 6, "190.5", 10, "A"},
                                                         {"JOSÉ", 41, QDate(2024, 5, 3), "Orçamento", 6, "10", 11, "C"}});
    // One item, of product 77. The size read below is bound to this product.
    db.on("DECLARE @PED INT,@EMP INT").rows({"TIPO", "OPERACAO", "ITEM", "CODPRO", "DESCRICAO", "QUANT"}, {{1, 1, 1, 77, "CAMISA", "3"}});
    // Three named sizes, P, M and G, with quantities 1, 2 and 0. The other ten names are empty, so
    // only three size boxes show.
    db.on("from PRODUTO_GRADE").row({"G1", "G2", "G3", "G4", "G5", "G6", "G7", "G8", "G9", "G10", "G11", "G12", "G13", "Q1", "Q2", "Q3", "Q4",
                                     "Q5", "Q6", "Q7", "Q8", "Q9", "Q10", "Q11", "Q12", "Q13"},
                                    {"P", "M", "G", "", "", "", "", "", "", "", "", "", "", 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
}

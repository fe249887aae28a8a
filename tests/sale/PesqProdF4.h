#pragma once
// The operator on the real product search: types a search, takes the first
// row and presses F4 to send it to the sale, then leaves the search.
#include "platform/widgets/Grade.h"
#include "products/UPesqProd.h"
#include "sale/UInfoQuantVenda.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

inline void PesqProdF4Responder(ScriptedResponder& operador, const QString& busca)
{
    operador.onModal("TFPesqProd", [busca](QDialog& d) {
        auto& pesquisa = static_cast<TFPesqProd&>(d);
        pesquisa.show();
        pesquisa.Timer1.stop();
        QTest::keyClicks(pesquisa.EditQ, busca);
        QTest::keyClick(pesquisa.EditQ, Qt::Key_Return);
        QTest::keyClick(pesquisa.EditQ, Qt::Key_Down);
        QTest::keyClick(pesquisa.cxGrid1->tabela(), Qt::Key_F4);
        pesquisa.reject();
        return int(QDialog::Rejected);
    });
}

// The search finding one product (55, "LIXA 120") and the sale taking it as item 2.
inline void PesqProdF4Regras(FakeDatabase& db)
{
    db.on("from PARAM_SISTEM where EMP=@EMP")
        .row({"INCMAS", "INFQTD", "CAMPOSET", "TIPPESQ", "ESTCOR", "DEPOSITO", "QUANTDEP", "INFOVEND", "RELACPRO", "FOTOPROD"},
             {"S", "N", "S", "S", "N", 1, 2, "N", "N", "N"});
    db.on("FROM PARAMPROG_PRODUTO").rows({"TAB1NOME", "TAB2NOME", "TAB3NOME", "TAB4NOME", "APLICA"});
    db.on("FROM PARAMETRO_GRIDS").rows({"COLUMA", "POSICAO", "TAMANHO", "TITULO", "VISIVEL"});
    db.on("From PRODUTO_GRADE").rows({"GRADE1"});
    db.proc("SP_PESQUISAS_CADASTROS")
        .rows({"PRODUTO", "PRODCODBARRA", "PRODNOME", "QESTOQUE", "QESTOQ", "VALVENP", "QUANT", "STAT", "PRODFOTO"},
              {{55, "7890055", "LIXA 120", "8", "3", "2.5", "0", "N", ""}});
    db.on("exec sp_venda_produto_pesq_json").row({"che", "men", "item"}, {"S", "", 2});
}

// The product field's search button on the sale screen; "lixa" searched, F4,
// its quantity confirmed.
inline void PesqProdF4Clicar(ScriptedResponder& operador, QWidget& tela)
{
    PesqProdVenda.Atualizar();
    operador.onModal("TFInfoQuantVenda", [](QDialog&) {
        InfoQuant.InfoQuantConfirmado = true;
        InfoQuant.InfoQuantItemJson = "{\"produto\": 55}";
        return int(QDialog::Accepted);
    });
    PesqProdF4Responder(operador, "lixa");
    tela.findChild<QToolButton*>("Edit1Botao0")->click();
}

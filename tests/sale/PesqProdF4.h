#pragma once
// The operator on the real product search: types a search, takes the first
// row and presses F4 to send it to the sale, then leaves the search.
#include "platform/widgets/Grade.h"
#include "products/UPesqProd.h"
#include "tests/support/ScriptedResponder.h"

#include <QLineEdit>
#include <QTest>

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

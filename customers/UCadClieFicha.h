#pragma once
// The customer's record sheet "FICHA DE CADASTRO" (plain or with a promissory
// note, for a person or a company) on the report layer.
#include "platform/db/SqlQuery.h"

class QWidget;
namespace report { class Report; }

struct CadClieFichaDados {
    ResultSet cliente, enderecos, fones;
    bool observacao = false;     // switch 229
    bool promissoria = false;    // switch 182
};
// Lays the sheet out; the sub-reports are the two lists of `dados` (kept alive by the caller).
void CadClieFichaMontar(report::Report& r, report::Report& fones, report::Report& enderecos, const CadClieFichaDados& dados);
// Reads the customer, its addresses, phones and the two switches.
CadClieFichaDados CadClieFichaLer(int codigo);
// Opens the report output on the sheet.
void CadClieFichaImprimir(QWidget* dono, int codigo);

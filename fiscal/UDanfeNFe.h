#pragma once
// The A4 DANFE of an NF-e, and the way every DANFE of the fiscal module goes
// out: to its printer, or through the report output.
#include "UDMS1.h"
#include "UDanfeNFCe.h"

namespace report { class Report; }

struct DanfeNFeOpcoes {
    bool cancelada = false;
    int casasQuantidade = 4;   // CASADVUNIT when set
    int casasValor = 4;
    QString sistema;
    double margemEsquerda = 5, margemDireita = 5, margemSuperior = 7, margemInferior = 7;
    QImage logo;   // the company's logo, in the issuer's box; none when null
};
// How the freight is paid (modFrete), as the DANFE names it.
QString DanfeModFreteTexto(const QString& modFrete);
void DanfeNFeMontar(report::Report& r, const DanfeNFCeDados& d, const DanfeNFeOpcoes& o);

// The laid-out DANFE of a document (A4 for an NF-e, the 80 mm roll for an
// NFC-e), with the renderer's settings of the fiscal module.
void DanfeMontar(report::Report& r, const DanfeNFCeDados& d, const nfe::RenderizadorDanfe& cfg, bool cancelada, int casasValor);

// Sends it: Direto as one PDF job to `impressora` (the default printer when
// empty), otherwise the report output. A refused job shows its message.
void DanfeSaidaEnviar(report::Report& r, DanfeSaidaModo modo, const QString& impressora);

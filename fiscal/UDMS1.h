#pragma once
#include "UDMFiscal.h"

// The fiscal data module's inputs and its copy of the company's settings,
// process-wide: callers set the inputs before each operation.
struct DMS1Variaveis {
    QString NFeEmpresa;
    QString NFeNumero;
    QString NFeModelo;            // "55" NF-e, "65" NFC-e
    QString NFeSerie;
    int NFeDanfeTipo = 0;         // 1 report NFC-e renderer, 2 the other one, else keep the current
    QString NFeVisuImp;
    QString NFeCnpj;
    QString NFeChave;
    EmpresaNFeConfig Config;
};
extern DMS1Variaveis DMS1Valores;
inline void DMS1ValoresReiniciar() { DMS1Valores = DMS1Variaveis{}; }

// Fiscal data module.
class TDMS1 : public TDMFiscal {
    Q_OBJECT
public:
    explicit TDMS1(QObject* parent = nullptr) : TDMFiscal(QStringLiteral("DMS1"), parent) {}

    // The settings of NFeEmpresa into the module values and the components;
    // throws on a missing settings row and on a certificate that cannot be loaded.
    void LerConfiguracao();
};

extern TDMS1* DMS1;

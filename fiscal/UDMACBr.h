#pragma once
#include "UDMFiscal.h"

// Fiscal data module.
class TDMACBr : public TDMFiscal {
    Q_OBJECT
public:
    explicit TDMACBr(QObject* parent = nullptr) : TDMFiscal(QStringLiteral("DMACBr"), parent) {}
};

extern TDMACBr* DMACBr;

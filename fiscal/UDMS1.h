#pragma once
#include "UDMFiscal.h"

// Fiscal data module.
class TDMS1 : public TDMFiscal {
    Q_OBJECT
public:
    explicit TDMS1(QObject* parent = nullptr) : TDMFiscal(QStringLiteral("DMS1"), parent) {}
};

extern TDMS1* DMS1;

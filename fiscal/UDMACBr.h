#pragma once
// Fiscal data module: its support connection and three main connections.
#include "platform/db/SqlConnection.h"

#include <QObject>

class TDMACBr : public QObject {
    Q_OBJECT
public:
    explicit TDMACBr(QObject* parent = nullptr);

    SqlConnection ADOCSuporte{QStringLiteral("DMACBr.ADOCSuporte")};
    SqlConnection ADOConnection1{QStringLiteral("DMACBr.ADOConnection1")};
    SqlConnection ADOConnection2{QStringLiteral("DMACBr.ADOConnection2")};
    SqlConnection ADOConnection3{QStringLiteral("DMACBr.ADOConnection3")};

private:
    void DataModuleCreate();
};

extern TDMACBr* DMACBr;

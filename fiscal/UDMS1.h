#pragma once
// Fiscal data module: its support connection and three main connections.
#include "platform/db/SqlConnection.h"

#include <QObject>

class TDMS1 : public QObject {
    Q_OBJECT
public:
    explicit TDMS1(QObject* parent = nullptr);

    SqlConnection ADOCSuporte{QStringLiteral("DMS1.ADOCSuporte")};
    SqlConnection ADOConnection1{QStringLiteral("DMS1.ADOConnection1")};
    SqlConnection ADOConnection2{QStringLiteral("DMS1.ADOConnection2")};
    SqlConnection ADOConnection3{QStringLiteral("DMS1.ADOConnection3")};

private:
    void DataModuleCreate();
};

extern TDMS1* DMS1;

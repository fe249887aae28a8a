#pragma once
// The print data module: the report connections and the connections to the
// maker's support and central application databases.
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"

#include <QObject>

class TDMPrint : public QObject {
    Q_OBJECT
public:
    explicit TDMPrint(QObject* parent = nullptr);

    SqlConnection ADOCSuporte{QStringLiteral("ADOCSuporte")};
    SqlQuery ADOQExcSuporte{&ADOCSuporte};
    SqlConnection ADOCPIX{QStringLiteral("ADOCPIX")};
    SqlQuery ADOQPIX{&ADOCPIX};
    SqlConnection ADOCRel1{QStringLiteral("DMPrint.ADOCRel1")};
    SqlConnection ADOCRel2{QStringLiteral("DMPrint.ADOCRel2")};
    SqlConnection ADOCRel3{QStringLiteral("DMPrint.ADOCRel3")};

private:
    void DataModuleCreate();
};

extern TDMPrint* DMPrint;

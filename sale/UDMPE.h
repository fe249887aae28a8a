#pragma once
// The sale data module: the sale's stored-procedure components and queries.
#include "platform/db/SqlConnection.h"

#include <QObject>

class TDMPE : public QObject {
    Q_OBJECT
public:
    explicit TDMPE(QObject* parent = nullptr);

    SqlConnection ADOCExecut{QStringLiteral("DMPE.ADOCExecut")};
    SqlConnection ADOCRelatorio{QStringLiteral("DMPE.ADOCRelatorio")};
    SqlConnection ADOCListagemProd{QStringLiteral("ADOCListagemProd")};
    SqlConnection ADOCListagemTransf{QStringLiteral("ADOCListagemTransf")};
    SqlConnection ADOCTabelas{QStringLiteral("ADOCTabelas")};

private:
    void DataModuleCreate();
};

extern TDMPE* DMPE;

#pragma once
// What the two fiscal data modules share: a connection to the maker's
// support database and three to the shop's database.
#include "platform/db/SqlConnection.h"

#include <QObject>

class TDMFiscal : public QObject {
    Q_OBJECT
public:
    SqlConnection ADOCSuporte;
    SqlConnection ADOConnection1;
    SqlConnection ADOConnection2;
    SqlConnection ADOConnection3;

protected:
    TDMFiscal(const QString& nome, QObject* parent);
};

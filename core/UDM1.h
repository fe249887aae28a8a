#pragma once
// The general data module: the main connections and the shared pair
// ADOCExecut / ADOQExecut through which every composed statement runs.
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"
#include "platform/db/StoredProc.h"

#include <QObject>
#include <QStringList>

class TDM1 : public QObject {
    Q_OBJECT
public:
    explicit TDM1(QObject* parent = nullptr);

    SqlConnection ADOConnection1{QStringLiteral("ADOConnection1")};
    SqlConnection ADOCExecut{QStringLiteral("ADOCExecut")};
    SqlConnection ADOCRelatorio{QStringLiteral("ADOCRelatorio")};
    SqlQuery ADOQExecut{&ADOCExecut};

    // The finished sale's receivables, written by the server.
    StoredProc ADOSPCaixaVendaTitulos{&ADOCExecut, QStringLiteral("SP_CAIXA_RECEB_VENDAS_TITUTOS;1")};
    // The tinting check of a sale before it leaves the items page.
    StoredProc ADOSPVerifTintometria{&ADOCExecut, QStringLiteral("VENDA_TINTOMETRIA_VERIFICAR;1")};
    // The customers whose registration keeps a settlement with boletos from going on.
    StoredProc ADOSPVerific{&ADOCExecut, QStringLiteral("SP_TITULO_REC_BOLETO_VERIFIC;1")};

    // The shared pair. Abrir runs a statement that returns rows and leaves
    // them in ADOQExecut; Executar runs one that does not. The next use of the
    // pair replaces the rows, so a caller copies what it keeps.
    SqlQuery& Abrir(const QString& sql);
    SqlQuery& Abrir(const QStringList& linhas);
    int Executar(const QString& sql);
    int Executar(const QStringList& linhas);

private:
    void DataModuleCreate();
};

extern TDM1* DM1;

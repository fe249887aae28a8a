#pragma once
// The print data module: the report connections, the connections to the
// maker's support and central application databases, and the print methods
// with the parameters their callers set before calling them.
#include "core/UServicosFabricante.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"

#include <QObject>
#include <QString>

// Print parameters: set by a caller before it calls a print method.
struct ImpressaoParametros {
    QString ImpEmpresa;             // company code
    QString ImpTransferencia;       // stock-transfer number
    QString ImpTransfLayout;        // "A4T" or "A4L"
    QString ImpTransfTipo;          // "E" pending to send, "R" to receive
    QString ImpCaixaUsuario;        // cash-register user, "0" for all
    QString ImpCaixaNumero;         // cash-register number, "0" (or empty) for all
    QString ImpCaixaSituacao;       // "A" open movements only, "T" no filter
    QString ImpDataInicial, ImpDataFinal;   // empty: no limit
    QString ImpFechamentoCodigo;    // code of a cash closing
    QString ImpUsuarioNome, ImpEmpresaNome; // header texts
    QString ImpFechamentoTexto;     // third header text of a closing report
    QString ImpDocumento;           // document a statement method prints
    bool ImpDireto = false;         // true prints at once; false opens the preview
};

extern ImpressaoParametros ImpParam;
inline void ImpParamReiniciar() { ImpParam = ImpressaoParametros{}; }

class TDMPrint : public QObject, public ServicosImpressao {
    Q_OBJECT
public:
    explicit TDMPrint(QObject* parent = nullptr);
    ~TDMPrint() override;

    SqlConnection ADOCSuporte{QStringLiteral("ADOCSuporte")};
    SqlQuery ADOQExcSuporte{&ADOCSuporte};
    SqlConnection ADOCPIX{QStringLiteral("ADOCPIX")};
    SqlQuery ADOQPIX{&ADOCPIX};
    SqlConnection ADOCRel1{QStringLiteral("DMPrint.ADOCRel1")};
    SqlConnection ADOCRel2{QStringLiteral("DMPrint.ADOCRel2")};
    SqlConnection ADOCRel3{QStringLiteral("DMPrint.ADOCRel3")};

    // Key of the bank account last loaded into the boleto component, per mode.
    QString ContaBoletoChave;
    QString ContaBoletoChaveR;

    // The referrer-commission statement of the payout ImpParam.ImpDocumento.
    void ImprimirExtratoIndicador();
    // Prints read ImpParam; ImpDireto false opens the preview.
    void ImprimirTransferencia();     // one stock transfer (ImpTransferencia of ImpEmpresa, ImpTransfLayout)
    void ImprimirTransfTodas();       // pending transfers to send or receive (ImpTransfTipo)
    void ImprimirCaixa();             // A4 cash-register report
    void ImprimirFechamentoCaixa();   // thermal cash-register receipt
    void ImprimirCaixaFechamento();   // report of one cash closing (ImpFechamentoCodigo)

    SqlQuery& SuporteConsulta() override { return ADOQExcSuporte; }
    SqlQuery& PixConsulta() override { return ADOQPIX; }
    void ContaBoletoChavesLimpar() override;
    void ExtratoIndicadorImprimir(const QString& documento) override;

private:
    void DataModuleCreate();
};

extern TDMPrint* DMPrint;

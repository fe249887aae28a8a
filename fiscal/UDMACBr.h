#pragma once
#include "UDMFiscal.h"

#include <QDate>

// The second fiscal data module's company, its copy of the settings and the
// values of a CT-e mail.
struct DMACBrVariaveis {
    QString CTeEmpresa;
    EmpresaNFeConfig Config;
    QString CTeEmitente, CTeRemetente, CTeDestinatario;
    QDate CTeEmissao;
    Money CTeValorTotal;
};
extern DMACBrVariaveis DMACBrValores;
inline void DMACBrValoresReiniciar() { DMACBrValores = DMACBrVariaveis{}; }

// Fiscal data module with the CT-e component.
class TDMACBr : public TDMFiscal {
    Q_OBJECT
public:
    explicit TDMACBr(QObject* parent = nullptr);

    nfe::ComponenteDocumentos ACBrCTe1;
    nfe::RenderizadorDanfe ACBrCTeDACTeRL1;

    // As TDMS1's, for CTeEmpresa and this module's components.
    void LerConfiguracao();
    // The CT-e component for CTeEmpresa (the session's state becomes the company's).
    void LerConfCTE();
    // Subject (when empty) and body of the CT-e mail of NFeNumero / NFeChave.
    void emailcarregar();

private:
    friend void CTeConfigurar(const QString& empresa);
    void cteConfigurar(const QString& empresa, bool comoLerConfCTE);
};

extern TDMACBr* DMACBr;

// Configures the CT-e component of DMACBr for the company.
void CTeConfigurar(const QString& empresa);

// The folder where the component files a document: the base folder, then the
// CNPJ, the model and the month, as its settings say.
QString PastaDocumentoDerivada(const nfe::ConfigArquivos& a, const QString& base, const QString& cnpj, const QString& modelo,
                               const QDate& data);

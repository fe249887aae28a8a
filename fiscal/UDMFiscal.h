#pragma once
// What the two fiscal data modules share: the connections, the document
// component with its DANFE renderers, the ESC/POS printer and mail settings,
// and the settings loader both run.
#include "platform/db/SqlConnection.h"
#include "platform/money/Money.h"
#include "platform/nfe/ComponenteNFe.h"
#include "platform/nfe/Segredo.h"

#include <QDate>
#include <QObject>
#include <QStringList>

// The copy of the company's fiscal settings (EMPRESA_NFE joined to EMPRESA),
// one value per column read.
struct EmpresaNFeConfig {
    QString EMPFANTASIA, EMPCNPJ, EMPUF, EMPIE, EMPNOME, EMPFONE1, EMPCEP, EMPENDERECO, NUMERO, EMPBAIRRO;
    int CODCID = 0, CODEST = 0;
    QString EMPCIDADE, ISNCMUNIC;
    int CNAE = 0, REGIMET = 0;
    Money ALIQICMS;
    QString CERT_CAMINHO;
    nfe::Segredo CERT_SENHA;
    QString CERT_NSERIE, FORMA_EMISSAO, AMBIENTE, VISUALI_MENS;
    QString PROXY_HOST, PROXY_PORTA, PROXY_USUARIO;
    nfe::Segredo PROXY_SENHA;
    QString ARQSEPARARCNPJ;
    int COPIA_IMPRESSAO = 0;
    QString LOGO_MARCA, EMAIL_SERVIDOR_SMTP, EMAIL_PORTA, EMAIL_USUARIO;
    nfe::Segredo EMAIL_SENHA;
    QString EMAIL_COPIA, EMAIL_ASSUNTO, EMAIL_MENSAGEM, VISUIMP, EXPANDIR;
    int CASADQUANT = 0, CASADVUNIT = 0;
    QString IMPRESNFE;
    int IMPLAR = 0, IMPDIR = 0, IMPESQ = 0, IMPBOT = 0, IMPTOP = 0;
    QString DIRETORIO_NFE, SALVAR_PDF;
    int SSLLib = 4, SSLCryptLib = 3, SSLHttpLib = 2, SSLXmlSignLib = 4;
    QString IDToken;
    nfe::Segredo TOKEN;
};

// The ESC/POS printer's settings.
struct PosPrinterConfig {
    QString modelo = QStringLiteral("Epson ESC/POS");
    QString porta = QStringLiteral("COM9");
    int espacoEntreLinhas = 30;
    int linhasEntreCupons = 5;
    int qrCodeTipo = 2, qrCodeLarguraModulo = 4, qrCodeErrorLevel = 0;
};

// The SMTP account of the fiscal mails.
struct MailConfig {
    QString host = QStringLiteral("127.0.0.1");
    QString porta = QStringLiteral("25");
    QString usuario;
    nfe::Segredo senha;
    QString remetente, nomeRemetente;
    bool ssl = false, tls = false, confirmacaoLeitura = false, emSegundoPlano = false;
    int tentativas = 3;
    QString charsetMensagem = QStringLiteral("UTF-8");
    QString charsetOrigem = QStringLiteral("CP1252");
    QString assunto;
    QStringList corpo;
};

// The maker's credit line printed by the DANFE renderers.
QString CreditoFabricante();

class TDMFiscal : public QObject {
    Q_OBJECT
public:
    SqlConnection ADOCSuporte;
    SqlConnection ADOCDestinadas;
    SqlConnection ADOCNotaFiscal;
    SqlConnection ADOCNotaFiscalProd;

    nfe::ComponenteDocumentos ACBrNFe1;
    nfe::RenderizadorDanfe ACBrNFeDANFeRL1;        // A4
    nfe::RenderizadorDanfe ACBrNFeDANFCEFR1;       // NFC-e, report engine
    nfe::RenderizadorDanfe ACBrNFeDANFCeFortes1;   // NFC-e, second engine
    nfe::RenderizadorDanfe ACBrNFeDANFeESCPOS1;    // NFC-e on the receipt printer
    PosPrinterConfig ACBrPosPrinter1;
    MailConfig ACBrMail1;

    // Loads the company's mail account into ACBrMail1.
    void ConfigEmail(const QString& empresa);

protected:
    TDMFiscal(const QString& nome, QObject* parent);

    // What the copy in TDMACBr does differently.
    struct Variante {
        bool mensagensSempre = false;       // show the authority's messages whatever VISUALI_MENS says
        bool arquivosCompletos = true;      // every file setting and the schema folder
        bool margensNFCe = false;           // DANFE margins 4, 7, 5, 4 and the A4 renderer's untouched
    };
    // The settings of `empresa` into `config` and the components; throws NFeErro or DbError.
    void configuracaoCarregar(const QString& empresa, EmpresaNFeConfig& config, const Variante& v);
};

// The company code a caller set, as a number for the composed statements.
int EmpresaFiscalCodigo(const QString& empresa);
// The web services' environment (1 production, 2 homologation) of a stored
// setting 0 or 1; anything else throws NFeErro naming the value.
int AmbienteConverter(const QString& texto);

// The certificate's expiry as the coupon dialog shows it: the line under the
// dialog (text and colour) and, when it is expired or near, the box.
struct CertificadoAviso {
    QString linha;
    bool vermelho = false;
    QString caixa;   // empty: no box
};
CertificadoAviso CertificadoAvisoMontar(const QDateTime& vencimento, const QDate& hoje);
// Loads the certificate of the component and shows the box when one is due;
// the line when the certificate cannot be read is "Certificado não encontrado!".
CertificadoAviso CertificadoAvisar(nfe::ComponenteDocumentos& componente, const QDate& hoje);

#pragma once
// The settings of the fiscal layer's document component (NF-e, NFC-e, CT-e)
// and of its DANFE renderers, as the fiscal data modules fill them; and the
// certificate, loaded on first use from those settings.
#include "Certificado.h"
#include "Segredo.h"

#include <QDateTime>
#include <QString>
#include <memory>

namespace nfe {

// Stored library codes keep their meanings; this layer always uses OpenSSL,
// libxml2 and xmlsec1 whatever they say.
enum class SSLLib { Nenhuma = 0, OpenSSL = 1, Capicom = 2, CapicomDelphiSoap = 3, WinCrypt = 4, Custom = 5 };
enum class SSLCryptLib { Nenhuma = 0, OpenSSL = 1, Capicom = 2, WinCrypt = 3 };
enum class SSLHttpLib { Nenhuma = 0, WinINet = 1, WinHttp = 2, OpenSSL = 3, Indy = 4 };
enum class SSLXmlSignLib { Nenhuma = 0, XmlSec = 1, MsXml = 2, MsXmlCapicom = 3, LibXml2 = 4 };

// Emission forms in the component's order (teNormal first).
enum class FormaEmissao { Normal = 0, Contingencia, SCAN, DPEC, FSDA, SVCAN, SVCRS, SVCSP, OffLine };
enum class ModeloDF { NFe = 55, NFCe = 65, CTe = 57 };

struct ConfigCertificado {
    QString arquivoPFX;       // as stored (a Windows path from the database)
    Segredo senha;
    QString numeroSerie;
    QString urlPFX;
};

struct ConfigGeral {
    SSLLib sslLib = SSLLib::WinCrypt;
    SSLCryptLib sslCryptLib = SSLCryptLib::WinCrypt;
    SSLHttpLib sslHttpLib = SSLHttpLib::WinHttp;
    SSLXmlSignLib sslXmlSignLib = SSLXmlSignLib::LibXml2;
    bool atualizarXmlCancelado = false;
    bool exibirErroSchema = false;
    bool retirarAcentos = true;
    QString formatoAlerta;
    FormaEmissao formaEmissao = FormaEmissao::Normal;
    ModeloDF modelo = ModeloDF::NFe;
    QString idCsc;
    Segredo csc;
    QString versaoDF = QStringLiteral("4.00");
    QString versaoQRCode;
    bool salvar = false;
};

struct ConfigWebServices {
    QString uf;
    int ambiente = 2;          // tpAmb: 1 production, 2 homologation
    bool visualizar = false;
    bool salvar = false;
    QString proxyHost, proxyPorta, proxyUsuario;
    Segredo proxySenha;
    bool ajustaAguardaConsultaRet = true;
    int aguardarConsultaRet = 15000;   // ms
    int tentativas = 5;
    int timeout = 20000;               // ms
    QString quebraDeLinha = QStringLiteral("|");
    QString caBundle;                  // PEM file of the authorities' chains; empty: the system's store
    QString pastaTabelas;              // address tables; empty: WebServices beside the executable
};

struct ConfigArquivos {
    bool salvar = false;
    bool sepPorMes = false;
    bool adicionarLiteral = false;
    bool emissaoPath = false;
    bool salvarEvento = false;
    bool sepPorModelo = false;
    bool sepPorCNPJ = false;
    QString pathSalvar, pathNFe, pathInu, pathEvento, pathSchemas;
};

// A DANFE renderer's settings (the layouts themselves are the printing layer's).
struct RenderizadorDanfe {
    QString nome;
    QString nomeDocumento;
    QString pathPDF;
    QString sistema;
    int numCopias = 1;
    double margemSuperior = 0, margemInferior = 0, margemEsquerda = 0, margemDireita = 0;
    QString logo;
    int casasDecimaisQCom = 4;
    int casasDecimaisVUnCom = 4;
    QString mascaraQCom;
    bool mostraPreview = true;
    bool expandeLogo = false;
    bool logoAoLado = false;
    QString impressora;
    QString usuario;
    int larguraBobina = 0;
    bool retrato = true;
    bool imprimeItens = true;
    bool imprimeNomeFantasia = false;
    bool imprimeEmDuasLinhas = false;
    bool imprimeCodigoEan = false;
    bool imprimirFatura = true;
    bool continuarDadosAdicionaisPrimeiraPagina = false;
    bool formularioContinuo = false;
    bool mostrarSetup = true;
    QString arquivoLayout, arquivoLayoutEvento, arquivoLayoutInutilizacao;
    QString posicaoCanhoto, layoutCanhoto;   // DACTE only
};

class ComponenteDocumentos {
public:
    ComponenteDocumentos();
    ~ComponenteDocumentos();

    ConfigCertificado certificado;
    ConfigGeral geral;
    ConfigWebServices webServices;
    ConfigArquivos arquivos;
    RenderizadorDanfe* danfe = nullptr;   // the current renderer (owned by the data module)

    // Forgets a loaded certificate, so that the next use reads it again.
    void descarregarCertificado();
    // Loads it from the settings when not loaded yet: the file is a Windows path
    // mapped below the program's root; a path leaving the root is refused.
    // Throws NFeErro.
    const Certificado& certificadoCarregado();
    QDateTime certificadoVencimento() { return certificadoCarregado().vencimento(); }

private:
    std::unique_ptr<Certificado> cert_;
};

// A folder or file of the fiscal settings (a Windows path from the database) as
// a local path below the program's root. Throws NFeErro when it would leave it.
QString CaminhoFiscal(const QString& caminhoWindows);

} // namespace nfe

#include "UDMFiscal.h"

#include "UDMS1.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/db/DbError.h"
#include "platform/ini/IniFile.h"
#include "platform/nfe/NFeErro.h"
#include "platform/paths/Paths.h"
#include "platform/ui/Ui.h"

namespace {

bool inteiroLer(const QString& texto, int* v)
{
    bool ok = false;
    *v = texto.trimmed().toInt(&ok);
    return ok;
}

// The stored emission form v is the position v + 1 of the component's list.
nfe::FormaEmissao formaEmissaoConverter(const QString& texto)
{
    int v = 0;
    if (!inteiroLer(texto, &v))
        throw nfe::NFeErro(QStringLiteral("Configuração fiscal: forma de emissão \"%1\" não é um número.").arg(texto));
    const int posicao = v + 1;
    if (posicao < int(nfe::FormaEmissao::Normal) || posicao > int(nfe::FormaEmissao::OffLine))
        throw nfe::NFeErro(QStringLiteral("Configuração fiscal: forma de emissão %1 inválida.").arg(v));
    return nfe::FormaEmissao(posicao);
}

QString mascaraQuantidade(int casas)
{
    switch (casas) {
    case 2: return QStringLiteral("#,##0.00");
    case 3: return QStringLiteral("#,###0.000");
    case 4: return QStringLiteral("#,####0.0000");
    case 5: return QStringLiteral("#,#####0.00000");
    case 6: return QStringLiteral("#,######0.000000");
    default: return {};
    }
}

void margens(nfe::RenderizadorDanfe& r, double sup, double esq, double dir, double inf)
{
    r.margemSuperior = sup;
    r.margemEsquerda = esq;
    r.margemDireita = dir;
    r.margemInferior = inf;
}

} // namespace

int AmbienteConverter(const QString& texto)
{
    int v = 0;
    if (!inteiroLer(texto, &v))
        throw nfe::NFeErro(QStringLiteral("Configuração fiscal: ambiente \"%1\" não é um número.").arg(texto));
    if (v != 0 && v != 1) throw nfe::NFeErro(QStringLiteral("Configuração fiscal: ambiente %1 inválido.").arg(v));
    return v + 1;
}

QString CreditoFabricante() { return QStringLiteral("Nuvar Sistemas - www.nuvar.com.br"); }

int EmpresaFiscalCodigo(const QString& empresa)
{
    int v = 0;
    if (!inteiroLer(empresa, &v)) throw nfe::NFeErro(QStringLiteral("Empresa fiscal inválida: \"%1\".").arg(empresa));
    return v;
}

TDMFiscal::TDMFiscal(const QString& nome, QObject* parent)
    : QObject(parent),
      ADOCSuporte(nome + QStringLiteral(".ADOCSuporte")),
      ADOCDestinadas(nome + QStringLiteral(".ADOCDestinadas")),
      ADOCNotaFiscal(nome + QStringLiteral(".ADOCNotaFiscal")),
      ADOCNotaFiscalProd(nome + QStringLiteral(".ADOCNotaFiscalProd"))
{
    setObjectName(nome);
    ADOCSuporte.definirDestino(Sessao.ConexaoSuporte);
    for (SqlConnection* c : {&ADOCDestinadas, &ADOCNotaFiscal, &ADOCNotaFiscalProd}) c->definirDestino(Sessao.ConexaoPrincipal);

    // Design-time settings.
    ACBrNFe1.danfe = &ACBrNFeDANFeRL1;
    ACBrNFe1.webServices.ajustaAguardaConsultaRet = true;
    ACBrNFe1.webServices.aguardarConsultaRet = 15000;
    ACBrNFe1.webServices.timeout = 20000;

    ACBrNFeDANFeRL1.nome = QStringLiteral("ACBrNFeDANFeRL1");
    ACBrNFeDANFeRL1.nomeDocumento = QStringLiteral("DANFe.pdf");
    ACBrNFeDANFeRL1.pathPDF = QStringLiteral("C:\\Nota Fiscal-e\\PDF\\");
    ACBrNFeDANFeRL1.imprimirFatura = false;
    ACBrNFeDANFeRL1.continuarDadosAdicionaisPrimeiraPagina = true;
    ACBrNFeDANFeRL1.mascaraQCom = QStringLiteral("#,##0.0000");

    ACBrNFeDANFCEFR1.nome = QStringLiteral("ACBrNFeDANFCEFR1");
    ACBrNFeDANFCEFR1.arquivoLayout = QStringLiteral("C:\\Nuvar\\Report\\NFCe\\DANFeNFCe5_00.fr3");
    ACBrNFeDANFCEFR1.arquivoLayoutEvento = QStringLiteral("C:\\Nuvar\\Report\\NFCe\\EventosNFCe.fr3");
    ACBrNFeDANFCEFR1.arquivoLayoutInutilizacao = QStringLiteral("C:\\Nuvar\\Report\\NFCe\\INUTILIZACAONFCE.fr3");
    ACBrNFeDANFCEFR1.imprimeNomeFantasia = true;
    ACBrNFeDANFCEFR1.imprimeEmDuasLinhas = true;
    ACBrNFeDANFCEFR1.formularioContinuo = true;

    ACBrNFeDANFCeFortes1.nome = QStringLiteral("ACBrNFeDANFCeFortes1");
    ACBrNFeDANFCeFortes1.nomeDocumento = QStringLiteral("cupom NFCe.pdf");
    ACBrNFeDANFCeFortes1.larguraBobina = 270;
    ACBrNFeDANFCeFortes1.imprimeCodigoEan = true;
    ACBrNFeDANFCeFortes1.imprimeNomeFantasia = true;
    ACBrNFeDANFCeFortes1.imprimeEmDuasLinhas = true;

    ACBrNFeDANFeESCPOS1.nome = QStringLiteral("ACBrNFeDANFeESCPOS1");
    ACBrNFeDANFeESCPOS1.imprimeItens = false;
}

void TDMFiscal::configuracaoCarregar(const QString& empresa, EmpresaNFeConfig& c, const Variante& v)
{
    const int cod = EmpresaFiscalCodigo(empresa);
    // 1. The settings row.
    SqlQuery& q = DM1->Abrir(QStringLiteral(
        "select EMPFANTASIA,EMPCNPJ,EMPUF,EMPIE,EMPNOME,EMPFONE1,EMPCEP,EMPENDERECO,NUMERO,EMPBAIRRO,CODCID,CODEST,EMPCIDADE,"
        "ISNCMUNIC,CNAE,REGIMET,ALIQICMS,CERT_CAMINHO,CERT_SENHA,CERT_NSERIE,FORMA_EMISSAO,AMBIENTE,VISUALI_MENS,PROXY_HOST,"
        "PROXY_PORTA,PROXY_USUARIO,PROXY_SENHA,ARQSEPARARCNPJ,COPIA_IMPRESSAO,LOGO_MARCA,EMAIL_SERVIDOR_SMTP,EMAIL_PORTA,"
        "EMAIL_USUARIO,EMAIL_SENHA,EMAIL_COPIA,EMAIL_ASSUNTO,EMAIL_MENSAGEM,VISUIMP,EXPANDIR,CASADQUANT,CASADVUNIT,IMPRESNFE,"
        "IMPLAR,IMPDIR,IMPESQ,IMPBOT,IMPTOP,DIRETORIO_NFE,SALVAR_PDF,isnull(SSLLib,4) SSLLib,isnull(SSLCryptLib,3) SSLCryptLib,"
        "isnull(SSLHttpLib,2) SSLHttpLib,isnull(SSLXmlSignLib,4) SSLXmlSignLib,IDToken,TOKEN from EMPRESA_NFE,EMPRESA WHERE "
        "EMPCODIGO=COD_EMPRESA AND COD_EMPRESA=") + QString::number(cod));
    const bool temLinha = !q.isEmpty();
    // A missing row reads as empty texts and zeros.
    auto s = [&](const char* n) { return temLinha ? q.field(QLatin1String(n)).asString() : QString(); };
    auto i = [&](const char* n) { return temLinha ? int(q.field(QLatin1String(n)).asInt()) : 0; };
    c.EMPFANTASIA = s("EMPFANTASIA"); c.EMPCNPJ = s("EMPCNPJ"); c.EMPUF = s("EMPUF"); c.EMPIE = s("EMPIE");
    c.EMPNOME = s("EMPNOME"); c.EMPFONE1 = s("EMPFONE1"); c.EMPCEP = s("EMPCEP"); c.EMPENDERECO = s("EMPENDERECO");
    c.NUMERO = s("NUMERO"); c.EMPBAIRRO = s("EMPBAIRRO"); c.CODCID = i("CODCID"); c.CODEST = i("CODEST");
    c.EMPCIDADE = s("EMPCIDADE"); c.ISNCMUNIC = s("ISNCMUNIC"); c.CNAE = i("CNAE"); c.REGIMET = i("REGIMET");
    c.ALIQICMS = temLinha ? q.field(QStringLiteral("ALIQICMS")).asMoney() : Money();
    c.CERT_CAMINHO = s("CERT_CAMINHO"); c.CERT_SENHA = nfe::Segredo(s("CERT_SENHA")); c.CERT_NSERIE = s("CERT_NSERIE");
    c.FORMA_EMISSAO = s("FORMA_EMISSAO"); c.AMBIENTE = s("AMBIENTE"); c.VISUALI_MENS = s("VISUALI_MENS");
    c.PROXY_HOST = s("PROXY_HOST"); c.PROXY_PORTA = s("PROXY_PORTA"); c.PROXY_USUARIO = s("PROXY_USUARIO");
    c.PROXY_SENHA = nfe::Segredo(s("PROXY_SENHA")); c.ARQSEPARARCNPJ = s("ARQSEPARARCNPJ");
    c.COPIA_IMPRESSAO = i("COPIA_IMPRESSAO"); c.LOGO_MARCA = s("LOGO_MARCA");
    c.EMAIL_SERVIDOR_SMTP = s("EMAIL_SERVIDOR_SMTP"); c.EMAIL_PORTA = s("EMAIL_PORTA"); c.EMAIL_USUARIO = s("EMAIL_USUARIO");
    c.EMAIL_SENHA = nfe::Segredo(s("EMAIL_SENHA")); c.EMAIL_COPIA = s("EMAIL_COPIA"); c.EMAIL_ASSUNTO = s("EMAIL_ASSUNTO");
    c.EMAIL_MENSAGEM = s("EMAIL_MENSAGEM"); c.VISUIMP = s("VISUIMP"); c.EXPANDIR = s("EXPANDIR");
    c.CASADQUANT = i("CASADQUANT"); c.CASADVUNIT = i("CASADVUNIT"); c.IMPRESNFE = s("IMPRESNFE");
    c.IMPLAR = i("IMPLAR"); c.IMPDIR = i("IMPDIR"); c.IMPESQ = i("IMPESQ"); c.IMPBOT = i("IMPBOT"); c.IMPTOP = i("IMPTOP");
    c.DIRETORIO_NFE = s("DIRETORIO_NFE"); c.SALVAR_PDF = s("SALVAR_PDF");
    c.SSLLib = temLinha ? i("SSLLib") : 0; c.SSLCryptLib = temLinha ? i("SSLCryptLib") : 0;
    c.SSLHttpLib = temLinha ? i("SSLHttpLib") : 0; c.SSLXmlSignLib = temLinha ? i("SSLXmlSignLib") : 0;
    c.IDToken = s("IDToken"); c.TOKEN = nfe::Segredo(s("TOKEN"));
    q.close();
    DMS1Valores.NFeCnpj = c.EMPCNPJ;
    Sessao.EmpUF = c.EMPUF;
    DMS1Valores.NFeVisuImp = QStringLiteral("S");

    // 2. Renderer: only ever changed, never reset.
    if (DMS1Valores.NFeDanfeTipo == 1) ACBrNFe1.danfe = &ACBrNFeDANFCEFR1;
    else if (DMS1Valores.NFeDanfeTipo == 2) ACBrNFe1.danfe = &ACBrNFeDANFCeFortes1;

    // 3. Certificate.
    ACBrNFe1.certificado = {};
    if (!c.CERT_CAMINHO.isEmpty()) ACBrNFe1.certificado.arquivoPFX = c.CERT_CAMINHO;
    if (!c.CERT_SENHA.revelar().trimmed().isEmpty()) ACBrNFe1.certificado.senha = c.CERT_SENHA;
    if (!c.CERT_NSERIE.trimmed().isEmpty()) ACBrNFe1.certificado.numeroSerie = c.CERT_NSERIE;
    ACBrNFe1.descarregarCertificado();

    // 4. General; a missing row fails here, before anything below is applied.
    if (!temLinha)
        throw nfe::NFeErro(QStringLiteral("Configuração fiscal da empresa %1 não encontrada (EMPRESA_NFE).").arg(cod));
    const nfe::FormaEmissao forma = formaEmissaoConverter(c.FORMA_EMISSAO);
    auto& g = ACBrNFe1.geral;
    g.sslLib = nfe::SSLLib(c.SSLLib);
    g.sslCryptLib = nfe::SSLCryptLib(c.SSLCryptLib);
    g.sslHttpLib = nfe::SSLHttpLib(c.SSLHttpLib);
    g.sslXmlSignLib = nfe::SSLXmlSignLib(c.SSLXmlSignLib);
    g.atualizarXmlCancelado = true;
    g.exibirErroSchema = true;
    g.retirarAcentos = false;
    g.formatoAlerta = QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    g.formaEmissao = forma;
    if (DMS1Valores.NFeModelo == QLatin1String("65")) {
        g.modelo = nfe::ModeloDF::NFCe;
        g.idCsc = c.IDToken;
        g.csc = c.TOKEN;
    } else {
        g.modelo = nfe::ModeloDF::NFe;
    }
    g.versaoDF = QStringLiteral("4.00");
    g.versaoQRCode = QStringLiteral("3");
    g.salvar = true;

    // 5. Web services.
    auto& w = ACBrNFe1.webServices;
    w.uf = c.EMPUF;
    w.ambiente = AmbienteConverter(c.AMBIENTE);
    w.visualizar = v.mensagensSempre || c.VISUALI_MENS == QLatin1String("S");
    w.salvar = true;
    w.proxyHost = c.PROXY_HOST;
    w.proxyPorta = c.PROXY_PORTA;
    w.proxyUsuario = c.PROXY_USUARIO;
    w.proxySenha = c.PROXY_SENHA;
    // Workstation settings of our own: the authorities' CA chain and the address tables.
    const IniFile ini(Paths::iniPrograma());
    w.caBundle = ini.readString(QStringLiteral("Certificado"), QStringLiteral("CAServidores")).trimmed();
    w.pastaTabelas = ini.readString(QStringLiteral("Certificado"), QStringLiteral("WebServices")).trimmed();

    // 6. Folders.
    if (c.DIRETORIO_NFE.trimmed().isEmpty()) c.DIRETORIO_NFE = QStringLiteral("C:\\Nota Fiscal-e");
    auto& a = ACBrNFe1.arquivos;
    if (v.arquivosCompletos) {
        a.salvar = true;
        a.sepPorMes = true;
        a.adicionarLiteral = false;
        a.emissaoPath = true;
        a.salvarEvento = true;
        a.sepPorModelo = true;
    }
    a.sepPorCNPJ = c.ARQSEPARARCNPJ == QLatin1String("S");
    a.pathSalvar = a.pathNFe = a.pathInu = a.pathEvento = c.DIRETORIO_NFE;
    if (v.arquivosCompletos) a.pathSchemas = Paths::arquivoPrograma(QStringLiteral("Schemas/NFe"));

    // 7. PDF folder.
    ACBrNFe1.danfe->pathPDF = c.SALVAR_PDF;
    ACBrNFeDANFeRL1.pathPDF = c.SALVAR_PDF;

    // 8. Current DANFE.
    nfe::RenderizadorDanfe& d = *ACBrNFe1.danfe;
    d.sistema = CreditoFabricante();
    d.numCopias = c.COPIA_IMPRESSAO == 0 ? 1 : c.COPIA_IMPRESSAO;
    if (v.margensNFCe) {
        margens(d, 4, 7, 5, 4);
    } else {
        margens(d, 7, 5, 5, 7);
        margens(ACBrNFeDANFeRL1, 7, 5, 5, 7);
    }
    d.retrato = true;

    // 9. Logo.
    if (!c.LOGO_MARCA.isEmpty())
        for (nfe::RenderizadorDanfe* r : {&d, &ACBrNFeDANFeRL1, &ACBrNFeDANFCEFR1, &ACBrNFeDANFCeFortes1, &ACBrNFeDANFeESCPOS1})
            r->logo = c.LOGO_MARCA;

    // 10. Decimals.
    for (nfe::RenderizadorDanfe* r : {&ACBrNFeDANFeRL1, &ACBrNFeDANFCEFR1, &ACBrNFeDANFCeFortes1}) {
        r->casasDecimaisQCom = c.CASADQUANT;
        if (c.CASADVUNIT > 0) r->casasDecimaisVUnCom = c.CASADVUNIT;
    }
    const QString mascara = mascaraQuantidade(c.CASADVUNIT);
    if (!mascara.isEmpty()) ACBrNFeDANFeRL1.mascaraQCom = mascara;

    // 11. Preview follows NFeVisuImp, which is always "S" here.
    for (nfe::RenderizadorDanfe* r : {&ACBrNFeDANFeRL1, &ACBrNFeDANFCEFR1, &ACBrNFeDANFCeFortes1})
        r->mostraPreview = DMS1Valores.NFeVisuImp != QLatin1String("S");

    // 12. Logo stretching.
    ACBrNFeDANFeRL1.expandeLogo = !c.LOGO_MARCA.isEmpty() && c.EXPANDIR != QLatin1String("S");
    ACBrNFeDANFCEFR1.expandeLogo = true;
    ACBrNFeDANFCeFortes1.expandeLogo = true;
    ACBrNFeDANFCEFR1.logoAoLado = false;

    // 13. A4 printer and user line.
    if (!c.IMPRESNFE.trimmed().isEmpty()) ACBrNFeDANFeRL1.impressora = c.IMPRESNFE.trimmed();
    ACBrNFeDANFeRL1.usuario = c.EMPFANTASIA;

    // 14. Roll width and margins of the NFC-e renderers.
    for (nfe::RenderizadorDanfe* r : {&ACBrNFeDANFCeFortes1, &ACBrNFeDANFCEFR1}) {
        r->larguraBobina = c.IMPLAR;
        r->margemDireita = c.IMPDIR;
        r->margemEsquerda = c.IMPESQ;
        r->margemInferior = c.IMPBOT;
        r->margemSuperior = c.IMPTOP;
    }

    // 15. Loads the certificate: a file that cannot be read fails the operation here.
    ACBrNFe1.certificadoVencimento();
}

void TDMFiscal::ConfigEmail(const QString& empresa)
{
    SqlQuery& q = DM1->Abrir(QStringLiteral("SELECT EMAIL_SERVIDOR_SMTP,EMAIL_PORTA,EMAIL_USUARIO,EMAIL_SENHA,EMAIL_ASSUNTO,"
                                            "EMAIL_COPIA,CONEXAO_SEGURA FROM EMPRESA_NFE WHERE COD_EMPRESA=")
                             + QString::number(EmpresaFiscalCodigo(empresa)));
    auto s = [&](const char* n) { return q.isEmpty() ? QString() : q.field(QLatin1String(n)).asString(); };
    ACBrMail1.host = s("EMAIL_SERVIDOR_SMTP");
    ACBrMail1.porta = s("EMAIL_PORTA");
    ACBrMail1.usuario = s("EMAIL_USUARIO");
    ACBrMail1.senha = nfe::Segredo(s("EMAIL_SENHA"));
    ACBrMail1.remetente = s("EMAIL_USUARIO");
    ACBrMail1.nomeRemetente = Sessao.EmpFantasia;
    q.close();
    ACBrMail1.ssl = true;
    ACBrMail1.tls = true;
    ACBrMail1.confirmacaoLeitura = false;
    ACBrMail1.emSegundoPlano = false;
}

CertificadoAviso CertificadoAvisoMontar(const QDateTime& vencimento, const QDate& hoje)
{
    CertificadoAviso a;
    const int dias = nfe::CertificadoDiasParaVencer(vencimento, hoje);
    const QString data = vencimento.toLocalTime().date().toString(QStringLiteral("dd/MM/yyyy"));
    if (dias < 1) {
        a.caixa = QStringLiteral("Certificado vencido!");
    } else if (dias <= 9) {
        a.caixa = QStringLiteral("Falta ") + QString::number(dias)
            + (dias == 1 ? QStringLiteral(" dia para o vencimento do seu certificado!") : QStringLiteral(" dias para o vencimento do seu certificado!"))
            + QLatin1Char('\r') + QStringLiteral(" data do venvimento ") + data;
    }
    a.linha = (dias < 0 ? QStringLiteral("Certificado vencido ") : QStringLiteral("Vencimento do Certificado ")) + data;
    a.vermelho = dias <= 0;
    return a;
}

CertificadoAviso CertificadoAvisar(nfe::ComponenteDocumentos& componente, const QDate& hoje)
{
    QDateTime vencimento;
    try {
        vencimento = componente.certificadoVencimento();
    } catch (const nfe::NFeErro&) {
        return {QStringLiteral("Certificado não encontrado!"), true, {}};
    }
    CertificadoAviso a = CertificadoAvisoMontar(vencimento, hoje);
    if (!a.caixa.isEmpty()) ui::Informar(a.caixa);
    return a;
}

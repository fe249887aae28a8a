#include "UDMACBr.h"

#include "UDMS1.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/nfe/NFeErro.h"
#include "platform/ini/IniFile.h"
#include "platform/paths/Paths.h"

TDMACBr* DMACBr = nullptr;
DMACBrVariaveis DMACBrValores;

TDMACBr::TDMACBr(QObject* parent) : TDMFiscal(QStringLiteral("DMACBr"), parent)
{
    ACBrCTeDACTeRL1.nome = QStringLiteral("ACBrCTeDACTeRL1");
    ACBrCTe1.danfe = &ACBrCTeDACTeRL1;
    ACBrCTe1.geral.modelo = nfe::ModeloDF::CTe;
}

void TDMACBr::LerConfiguracao()
{
    Variante v;
    v.mensagensSempre = true;
    v.arquivosCompletos = false;
    v.margensNFCe = true;
    configuracaoCarregar(DMACBrValores.CTeEmpresa, DMACBrValores.Config, v);
}

void TDMACBr::LerConfCTE() { cteConfigurar(DMACBrValores.CTeEmpresa, true); }

void CTeConfigurar(const QString& empresa)
{
    if (!DMACBr) throw nfe::NFeErro(QStringLiteral("Módulo fiscal de CT-e não criado."));
    DMACBr->cteConfigurar(empresa, false);
}

QString PastaDocumentoDerivada(const nfe::ConfigArquivos& a, const QString& base, const QString& cnpj, const QString& modelo,
                               const QDate& data)
{
    QString p = base;
    while (p.endsWith(QLatin1Char('\\')) || p.endsWith(QLatin1Char('/'))) p.chop(1);
    if (a.sepPorCNPJ && !cnpj.isEmpty()) p += QLatin1Char('\\') + cnpj;
    if (a.sepPorModelo && !modelo.isEmpty()) p += QLatin1Char('\\') + modelo;
    if (a.sepPorMes) p += QLatin1Char('\\') + data.toString(QStringLiteral("yyyyMM"));
    return p;
}

void TDMACBr::cteConfigurar(const QString& empresa, bool comoLerConfCTE)
{
    // 1. Libraries of this workstation.
    const IniFile ini(Paths::iniPrograma());
    const QString sec = QStringLiteral("Certificado");
    const int sslLib = ini.readInteger(sec, QStringLiteral("SSLLib"), 4);
    const int cryptLib = ini.readInteger(sec, QStringLiteral("CryptLib"), 3);
    const int httpLib = ini.readInteger(sec, QStringLiteral("HttpLib"), 2);
    const int xmlSignLib = ini.readInteger(sec, QStringLiteral("XmlSignLib"), 2);

    // 2. The company's CT-e settings.
    SqlQuery& q = DM1->Abrir(QStringLiteral(
        "select EMPFANTASIA,EMPCNPJ,EMPUF,EMPIE,EMPNOME,EMPFONE1,EMPCEP,EMPENDERECO,NUMERO,EMPBAIRRO,CODCID,CODEST,EMPCIDADE,"
        "ISNCMUNIC,CNAE,REGIMET,ALIQICMS,ctemodelo,cteversao,EC.ambiente,EC.dir_envio,EC.dir_retorno,EC.logomarca,EC.arq_cnpj,"
        "CERT_CAMINHO,CERT_SENHA,CERT_NSERIE from empresa_cte EC,EMPRESA,EMPRESA_NFE WHERE EMPCODIGO=empcod AND "
        "COD_EMPRESA=empcod and empcod=") + QString::number(EmpresaFiscalCodigo(empresa)));
    auto s = [&](const char* n) { return q.isEmpty() ? QString() : q.field(QLatin1String(n)).asString(); };
    const QString uf = s("EMPUF");
    // Without a row the CT-e goes to production; a stored value is checked as the NF-e's is.
    const QString ambienteTexto = s("ambiente");
    QString dirEnvio = s("dir_envio"), dirRetorno = s("dir_retorno");
    const QString logo = s("logomarca"), arqCnpj = s("arq_cnpj"), cnpj = s("EMPCNPJ");
    const QString certCaminho = s("CERT_CAMINHO"), certSerie = s("CERT_NSERIE");
    nfe::Segredo certSenha(s("CERT_SENHA"));
    const bool semLinha = q.isEmpty();
    q.close();
    const int ambiente = semLinha ? 1 : AmbienteConverter(ambienteTexto);

    // 3. Default folders.
    if (dirEnvio.trimmed().isEmpty()) dirEnvio = QStringLiteral("c:\\Nota Fiscal-e");
    if (dirRetorno.trimmed().isEmpty()) dirRetorno = QStringLiteral("c:\\Nota Fiscal-e\\Retorno");

    // 4. Certificate.
    ACBrCTe1.certificado = {};
    if (!certCaminho.isEmpty()) ACBrCTe1.certificado.arquivoPFX = certCaminho;
    if (!certSenha.revelar().trimmed().isEmpty()) ACBrCTe1.certificado.senha = certSenha;
    if (!certSerie.trimmed().isEmpty()) ACBrCTe1.certificado.numeroSerie = certSerie;
    ACBrCTe1.descarregarCertificado();

    // 5. General.
    auto& g = ACBrCTe1.geral;
    g.sslLib = nfe::SSLLib(sslLib);
    g.sslCryptLib = nfe::SSLCryptLib(cryptLib);
    g.sslHttpLib = nfe::SSLHttpLib(httpLib);
    g.sslXmlSignLib = nfe::SSLXmlSignLib(xmlSignLib);
    g.salvar = true;
    g.exibirErroSchema = true;
    g.retirarAcentos = false;
    g.formatoAlerta = QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    g.formaEmissao = nfe::FormaEmissao::Normal;
    g.modelo = nfe::ModeloDF::CTe;
    g.versaoDF = QStringLiteral("4.00");

    // 6. Web services.
    auto& w = ACBrCTe1.webServices;
    if (comoLerConfCTE) Sessao.EmpUF = uf;
    w.uf = comoLerConfCTE ? Sessao.EmpUF : uf;
    w.ambiente = ambiente;
    w.visualizar = false;
    w.salvar = true;
    w.ajustaAguardaConsultaRet = true;
    w.tentativas = 5;
    w.timeout = 5000;
    w.proxyHost.clear();
    w.proxyPorta.clear();
    w.proxyUsuario.clear();
    w.proxySenha = {};
    w.caBundle = ini.readString(sec, QStringLiteral("CAServidores")).trimmed();
    w.pastaTabelas = ini.readString(sec, QStringLiteral("WebServices")).trimmed();

    // 7. Files.
    auto& a = ACBrCTe1.arquivos;
    a.salvar = true;
    a.sepPorMes = true;
    a.adicionarLiteral = true;
    a.emissaoPath = true;
    a.sepPorCNPJ = arqCnpj == QLatin1String("S");
    a.sepPorModelo = true;
    a.pathNFe = a.pathInu = a.pathEvento = dirEnvio;
    const QString pastaCTe = PastaDocumentoDerivada(a, a.pathNFe, cnpj, QStringLiteral("CTe"), QDate::currentDate());
    a.pathSalvar = comoLerConfCTE ? pastaCTe : dirRetorno;

    // 8. DACTE.
    if (ACBrCTe1.danfe) {
        nfe::RenderizadorDanfe& d = *ACBrCTe1.danfe;
        d.logo = logo;
        d.pathPDF = comoLerConfCTE ? pastaCTe : dirRetorno;
        d.margemDireita = 7;
        d.margemEsquerda = 7;
        d.margemSuperior = 5;
        d.margemInferior = 5;
        d.posicaoCanhoto = QStringLiteral("Cabecalho");
        d.layoutCanhoto = QStringLiteral("Padrao");
    }
}

void TDMACBr::emailcarregar()
{
    const QString numero = DMS1Valores.NFeNumero;
    if (ACBrMail1.assunto.isEmpty())
        ACBrMail1.assunto = QStringLiteral("Cte") + QStringLiteral(" Nro ") + numero + QStringLiteral(" Emitente ") + Sessao.EmpFantasia;
    ACBrMail1.corpo = QStringList{
        QStringLiteral("Seguem em anexo os arquivos xml e pdf da CTe Nro ") + numero,
        QStringLiteral("Emitida por ") + DMACBrValores.CTeEmitente,
        QStringLiteral("Data da Emissão ") + DMACBrValores.CTeEmissao.toString(QStringLiteral("yyyyMMdd")),
        QStringLiteral("Valor Total ") + DMACBrValores.CTeValorTotal.toBr(2, true),
        QStringLiteral("Chave de acesso ") + DMS1Valores.NFeChave,
        QStringLiteral("Remetente ") + DMACBrValores.CTeRemetente,
        QStringLiteral("Destinatario ") + DMACBrValores.CTeDestinatario,
    };
}

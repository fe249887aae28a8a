#include "UCupomNFCe.h"

#include "UCancelNFeChave.h"
#include "UCupomSATC.h"
#include "UDMS1.h"
#include "core/Sessao.h"
#include "core/UConexao.h"
#include "core/UDM1.h"
#include "core/UErroSql.h"
#include "core/UFunctions.h"
#include "platform/db/Conferencia.h"
#include "platform/db/DbError.h"
#include "platform/db/Pendencia.h"
#include "platform/ini/IniFile.h"
#include "platform/nfe/ChaveAcesso.h"
#include "platform/nfe/ClienteSoap.h"
#include "platform/nfe/Eventos.h"
#include "platform/nfe/NFeErro.h"
#include "platform/nfe/QrCodeNFCe.h"
#include "platform/nfe/WebServices.h"
#include "platform/nfe/XmlAssinatura.h"
#include "platform/nfe/XmlEsquema.h"
#include "platform/paths/Paths.h"
#include "platform/report/Report.h"
#include "platform/ui/Ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

CupomNFCeVariaveis CupomNFCe;

namespace {

const QString kAppNFCe = QStringLiteral("Faturamento");
const QString kTelaNFCe = QStringLiteral("Cupom Fiscal NFCe");
const QString kPastaPadrao = QStringLiteral("C:\\Nota Fiscal-e");

int inteiroNFCe(const QString& texto, const char* campo)
{
    bool ok = false;
    const int v = texto.trimmed().toInt(&ok);
    if (!ok) throw nfe::NFeErro(QStringLiteral("Configuração fiscal: %1 \"%2\" não é um número.").arg(QLatin1String(campo), texto));
    return v;
}

const QString kNotaFiltro = QStringLiteral(" WHERE EMPCODIGO=:EMP AND NF=:NF AND MODELO=:MOD AND SERIE=:SER");

using Retorno = NFeRetorno;

Retorno servico(const QString& nome, const QByteArray& dados, const QString& troca)
{
    try {
        return NFeRetornoLer(nfe::ServicoEnviar(DMS1->ACBrNFe1, nome, dados, troca));
    } catch (const nfe::NFeErro& e) {
        Retorno t;
        t.erro = e.mensagem();
        return t;
    }
}

QString pastaNFCe() { return DMS1->ACBrNFe1.arquivos.pathNFe.trimmed().isEmpty() ? kPastaPadrao : DMS1->ACBrNFe1.arquivos.pathNFe.trimmed(); }

// Where the component keeps a signed document: by month of issue, below the
// literal of the model. A Windows path, as the other workstations read it.
QString arquivoXmlWindows(const QString& chave)
{
    QString p = pastaNFCe();
    if (!p.endsWith(QLatin1Char('\\'))) p += QLatin1Char('\\');
    return p + QStringLiteral("20") + chave.mid(2, 4) + QStringLiteral("\\NFCe\\") + chave + QStringLiteral("-nfe.xml");
}

void erroRegistrar(const QString& texto, const QString& comando, const QString& tela = kTelaNFCe)
{
    ErroSqlRegistrar(texto, kAppNFCe, tela, comando);
}

} // namespace

QString CupomResultadoDesconhecido()
{
    return QStringLiteral("A SEFAZ não respondeu ao envio deste cupom nem à consulta: não se sabe se ele foi autorizado. "
                          "Ao Confirmar de novo, a SEFAZ é consultada antes de qualquer envio.");
}

bool CupomStatusDenegado(int cStat) { return cStat == 110 || cStat == 205 || cStat == 301 || cStat == 302 || cStat == 303; }
bool CupomStatusCancelado(int cStat) { return cStat == 101 || cStat == 135 || cStat == 151 || cStat == 155; }

void CupomNFCeConfigurar(const CupomNFCeTela& tela, const QDate& hoje)
{
    TDMS1& m = *DMS1;
    // 1. The coupon's printer of this workstation.
    CupomNFCe.ImpressoraCupom = IniFile(Paths::iniPrograma()).readString(QStringLiteral("Impressao"), QStringLiteral("IMPRESORACUPOM"));

    // 2. The company's settings.
    SqlQuery& q = DM1->Abrir(QStringLiteral(
        "SELECT EMPFANTASIA,EMPCNPJ,EMPUF,EMPIE,EMPNOME,EMPFONE1,EMPCEP,EMPENDERECO,NUMERO,EMPBAIRRO,CODCID,CODEST,EMPCIDADE,"
        "ISNCMUNIC,CNAE,REGIMET,ALIQICMS,CERT_CAMINHO,CERT_CAMINHO,CERT_SENHA,CERT_NSERIE,FORMA_EMISSAO,IDToken,TOKEN,AMBIENTE,"
        "VISUALI_MENS,PROXY_HOST,PROXY_PORTA,PROXY_USUARIO,PROXY_SENHA,DIRETORIO_NFE,DIRETORIO,SALVAR_PDF,COPIA_IMPRESSAO,"
        "EMAIL_SERVIDOR_SMTP,EMAIL_PORTA,EMAIL_USUARIO,EMAIL_SENHA,EMAIL_COPIA,LOGO_MARCA,VISUIMP,IMPRESNFE,EXPANDIR,IMPLAR,"
        "IMPDIR,IMPESQ,IMPBOT,IMPTOP,isnull(SSLLib,4) SSLLib,isnull(SSLCryptLib,3) SSLCryptLib,isnull(SSLHttpLib,2) SSLHttpLib,"
        "isnull(SSLXmlSignLib,4) SSLXmlSignLib FROM EMPRESA_NFE,EMPRESA WHERE EMPCODIGO=COD_EMPRESA AND COD_EMPRESA=")
        + QString::number(CupomSATC.CupomEmpresa));
    const bool temLinha = !q.isEmpty();
    auto s = [&](const char* n) { return temLinha ? q.field(QLatin1String(n)).asString() : QString(); };
    auto i = [&](const char* n, int padrao = 0) { return temLinha ? int(q.field(QLatin1String(n)).asInt()) : padrao; };
    CupomEmpresaDados& e = CupomNFCe.Empresa;
    e.EMPFANTASIA = s("EMPFANTASIA"); e.EMPCNPJ = s("EMPCNPJ"); e.EMPIE = s("EMPIE"); e.EMPUF = s("EMPUF");
    e.EMPNOME = s("EMPNOME"); e.EMPFONE1 = s("EMPFONE1"); e.EMPCEP = s("EMPCEP"); e.EMPENDERECO = s("EMPENDERECO");
    e.NUMERO = s("NUMERO"); e.EMPBAIRRO = s("EMPBAIRRO"); e.CODCID = i("CODCID"); e.CODEST = i("CODEST");
    e.EMPCIDADE = s("EMPCIDADE"); e.REGIMET = i("REGIMET");
    const QString certCaminho = s("CERT_CAMINHO"), certSerie = s("CERT_NSERIE");
    nfe::Segredo certSenha(s("CERT_SENHA")), token(s("TOKEN")), proxySenha(s("PROXY_SENHA"));
    const QString forma = s("FORMA_EMISSAO"), ambiente = s("AMBIENTE"), idToken = s("IDToken");
    const QString proxyHost = s("PROXY_HOST"), proxyPorta = s("PROXY_PORTA"), proxyUsuario = s("PROXY_USUARIO");
    const QString dirNFe = s("DIRETORIO_NFE"), dir = s("DIRETORIO"), pdf = s("SALVAR_PDF"), logo = s("LOGO_MARCA");
    const QString visuImp = s("VISUIMP"), impresNFe = s("IMPRESNFE"), expandir = s("EXPANDIR");
    const int copias = i("COPIA_IMPRESSAO"), largura = i("IMPLAR"), mDir = i("IMPDIR"), mEsq = i("IMPESQ"), mBot = i("IMPBOT"),
              mTop = i("IMPTOP");
    const int sslLib = i("SSLLib", 4), sslCrypt = i("SSLCryptLib", 3), sslHttp = i("SSLHttpLib", 2), sslSign = i("SSLXmlSignLib", 4);
    q.close();

    // 3. Without a certificate the component keeps what it had.
    if (certSerie.isEmpty() && certCaminho.isEmpty()) {
        const QString texto = QStringLiteral("O certificado não foi cadastrado!");
        tela.certificado(texto, true);
        ui::Informar(texto);
        certSenha.limpar();
        token.limpar();
        proxySenha.limpar();
        return;
    }

    // 4. Libraries (kept for their meaning; this layer always uses OpenSSL and xmlsec1) and the NFC-e renderer.
    nfe::ComponenteDocumentos& c = m.ACBrNFe1;
    c.geral.sslLib = nfe::SSLLib(sslLib);
    c.geral.sslCryptLib = nfe::SSLCryptLib(sslCrypt);
    c.geral.sslHttpLib = nfe::SSLHttpLib(sslHttp);
    c.geral.sslXmlSignLib = nfe::SSLXmlSignLib(sslSign);
    c.danfe = &m.ACBrNFeDANFCEFR1;

    // 5. Certificate.
    c.certificado = {};
    if (!certCaminho.isEmpty()) c.certificado.arquivoPFX = certCaminho;
    if (!certSenha.revelar().trimmed().isEmpty()) c.certificado.senha = certSenha;
    if (!certSerie.trimmed().isEmpty()) c.certificado.numeroSerie = certSerie;
    certSenha.limpar();
    c.descarregarCertificado();

    // 6. General.
    const int posicao = inteiroNFCe(forma, "forma de emissão") + 1;
    if (posicao < int(nfe::FormaEmissao::Normal) || posicao > int(nfe::FormaEmissao::OffLine))
        throw nfe::NFeErro(QStringLiteral("Configuração fiscal: forma de emissão %1 inválida.").arg(posicao - 1));
    c.geral.formaEmissao = nfe::FormaEmissao(posicao);
    c.geral.atualizarXmlCancelado = true;
    c.geral.exibirErroSchema = true;
    c.geral.retirarAcentos = false;
    c.geral.formatoAlerta = QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    c.geral.modelo = CupomSATC.CupomModelo == QLatin1String("65") ? nfe::ModeloDF::NFCe : nfe::ModeloDF::NFe;
    c.geral.idCsc = idToken;
    c.geral.csc = token;
    token.limpar();
    c.geral.versaoDF = QStringLiteral("4.00");
    c.geral.versaoQRCode = QStringLiteral("3.00");
    c.geral.salvar = true;

    // 7. Web services.
    const int amb = inteiroNFCe(ambiente, "ambiente");
    if (amb != 0 && amb != 1) throw nfe::NFeErro(QStringLiteral("Configuração fiscal: ambiente %1 inválido.").arg(amb));
    auto& w = c.webServices;
    w.uf = e.EMPUF;
    w.ambiente = amb + 1;
    w.salvar = false;
    w.proxyHost = proxyHost;
    w.proxyPorta = proxyPorta;
    w.proxyUsuario = proxyUsuario;
    w.proxySenha = proxySenha;
    proxySenha.limpar();
    const IniFile ini(Paths::iniPrograma());
    w.caBundle = ini.readString(QStringLiteral("Certificado"), QStringLiteral("CAServidores")).trimmed();
    w.pastaTabelas = ini.readString(QStringLiteral("Certificado"), QStringLiteral("WebServices")).trimmed();

    // 8. Folders; with both folder columns blank the fiscal layer's usual folder.
    QString pasta = dirNFe.trimmed().isEmpty() ? dir : dirNFe;
    if (pasta.trimmed().isEmpty()) pasta = kPastaPadrao;
    auto& a = c.arquivos;
    a.salvar = true;
    a.sepPorMes = true;
    a.adicionarLiteral = true;
    a.emissaoPath = true;
    a.salvarEvento = true;
    a.sepPorCNPJ = false;
    a.sepPorModelo = false;
    a.pathSalvar = dirNFe.trimmed().isEmpty() ? pasta : dirNFe;
    a.pathNFe = a.pathInu = a.pathEvento = pasta;
    // The shipped schemas live in "Schemas/NFe" beside the executable. The
    // document's schema is compiled now, while the dialog opens, not in the
    // first coupon's issue.
    a.pathSchemas = nfe::EsquemasPasta();
    nfe::XmlEsquemaPreparar(QStringLiteral("nfe_v4.00.xsd"));
    m.ACBrNFeDANFCEFR1.pathPDF = pdf;

    // 9. The component's DANFE.
    nfe::RenderizadorDanfe& d = *c.danfe;
    d.sistema = CreditoFabricante();
    d.numCopias = copias == 0 ? 1 : copias;
    if (!CupomNFCe.ImpressoraCupom.isEmpty()) d.impressora = CupomNFCe.ImpressoraCupom;

    // 10. The NFC-e renderer.
    nfe::RenderizadorDanfe& r = m.ACBrNFeDANFCEFR1;
    if (!logo.isEmpty()) r.logo = logo;
    r.mostraPreview = visuImp == QLatin1String("S");
    if (!impresNFe.trimmed().isEmpty()) r.impressora = impresNFe.trimmed();
    r.expandeLogo = expandir == QLatin1String("S");
    r.larguraBobina = largura;
    r.margemDireita = mDir;
    r.margemEsquerda = mEsq;
    r.margemInferior = mBot;
    r.margemSuperior = mTop;

    // 11. The certificate's expiry.
    const CertificadoAviso aviso = CertificadoAvisar(c, hoje);
    tela.certificado(aviso.linha, aviso.vermelho);
    // The signing library and the QR code's are started while the dialog
    // opens, not in the first coupon's issue.
    try {
        nfe::XmlAssinaturaPreparar(c.certificadoCarregado());
    } catch (const nfe::NFeErro&) {
        // No certificate: the line above says so, and the issue will.
    }
    report::barcodePreparar();
}

namespace {

// The numeric code of the note's key as the server keeps it (step 2): the
// code of an earlier attempt, so every attempt sends the same key; none yet,
// a new one, kept only in memory until the document is about to go.
struct ChaveCodigo {
    qint64 codigo = 0;
    bool guardado = false;
};

ChaveCodigo chaveCodigoLer()
{
    SqlQuery q(&DM1->ADOCExecut);
    q.setText(QStringLiteral("SELECT NCHAVE FROM NOTA_FISCAL WHERE NCHAVE IS NOT NULL AND EMPCODIGO=:EMP AND NF=:NF AND MODELO=:MOD AND SERIE=:SER"));
    NotaVincular(q, CupomNotaChave());
    q.open();
    ChaveCodigo c;
    c.guardado = !q.isEmpty();
    c.codigo = c.guardado ? q.field(QStringLiteral("NCHAVE")).asInt() : CupomCodigoNumericoNovo(CupomSATC.CupomNotaCodigo);
    q.close();
    return c;
}

// Keeps the key's code with the note just before its first sending, under the
// owner on the note, and answers the code the note goes with. Only a note
// without one takes it: the batch says from its count whether this update set
// it; when another workstation set one first, that one is the note's. The
// code the note holds at the batch's end is kept with the write's token, so a
// lost answer tells it too. Throws DbError.
qint64 chaveCodigoGravar(qint64 codigo)
{
    const NotaFiscalChave n = CupomNotaChave();
    const Db::Linha linha{QStringLiteral("NOTA_FISCAL"),
                          {{QStringLiteral("EMPCODIGO"), n.empresa}, {QStringLiteral("NF"), n.numero}, {QStringLiteral("MODELO"), n.modelo},
                           {QStringLiteral("SERIE"), n.serie}},
                          {{QStringLiteral("NCHAVE"), codigo}}};
    QVariantMap enviado = linha.enviado;
    enviado.insert(QStringLiteral("TIPO"), QStringLiteral("código da chave"));
    Db::Envio envio{enviado, QStringLiteral("nota ") + QString::number(n.numero), {}};
    envio.valor = QStringLiteral("@NCHAVE");
    const Db::Gravacao g = Db::Gravar(
        CupomNotaRegistro(n), QStringLiteral("o código da chave do cupom"), envio,
        [&] {
            SqlQuery q(&DM1->ADOCExecut);
            q.setText(QStringLiteral("DECLARE @N INT,@NCHAVE BIGINT\nUpdate NOTA_FISCAL SET NCHAVE=:NCHAVE") + kNotaFiltro
                      + QStringLiteral(" AND NCHAVE IS NULL\nSET @N=@@ROWCOUNT\nSELECT @NCHAVE=NCHAVE FROM NOTA_FISCAL") + kNotaFiltro
                      + QStringLiteral("\nSELECT @N AS N,NCHAVE FROM NOTA_FISCAL") + kNotaFiltro);
            q.setParam(QStringLiteral("NCHAVE"), codigo);
            NotaVincular(q, n);
            q.open();
            if (q.isEmpty())
                throw DbError(QStringLiteral("A nota ") + QString::number(n.numero) + QStringLiteral(" não está mais no servidor."), q.text(), {}, false);
            const bool gravou = q.field(QStringLiteral("N")).asInt() > 0;
            const QVariant atual = q.field(QStringLiteral("NCHAVE")).value();
            q.close();
            if (gravou) return QVariant(codigo);
            if (atual.isNull()) throw DbError(QStringLiteral("O código da chave do cupom não foi gravado."), {}, {}, false);
            return QVariant(atual.toLongLong());
        },
        Db::ConferirLinhaAcima(linha));
    // Found after a lost answer, or this same write found earlier: the code
    // its token kept. None kept: the note was gone at its end.
    if (!g.valor.isValid() || g.valor.isNull() || g.valor.toString().trimmed().isEmpty())
        throw DbError(QStringLiteral("A nota ") + QString::number(n.numero) + QStringLiteral(" não está mais no servidor."));
    return g.valor.toLongLong();
}

// Builds the document of the note with the key's code `codigo` (step 3).
// Throws on anything that stops the issue.
CupomDocumento documentoMontar(const CupomNFCeEntrada& ent, const CupomNFCeTela& tela, qint64 codigo)
{
    const auto memo = tela.memo;
    CupomNFCe.CupomNChave = codigo;

    // 3. The document.
    const nfe::ComponenteDocumentos& comp = DMS1->ACBrNFe1;
    CupomNFCe.CupomEmissao = QDateTime::currentDateTime();
    CupomNFCe.CupomEmissao = CupomNFCe.CupomEmissao.addMSecs(-CupomNFCe.CupomEmissao.time().msec());
    CupomDocumento d;
    const CupomEmpresaDados& e = CupomNFCe.Empresa;
    d.cUF = e.CODEST;
    d.cNF = CupomNFCe.CupomNChave;
    d.modelo = CupomSATC.CupomModelo;
    d.serie = CupomSATC.CupomSerie.trimmed().toInt();
    d.nNF = CupomSATC.CupomNotaCodigo;
    d.emissao = CupomNFCe.CupomEmissao.toOffsetFromUtc(CupomNFCe.CupomEmissao.offsetFromUtc());
    // The document carries the environment the component sends to, or the authority refuses it.
    d.tpAmb = comp.webServices.ambiente;
    d.tpEmis = 1;
    d.cMunFG = e.CODCID;
    memo(QStringLiteral("Cabeçalho do cupom"));
    d.emitente = e;
    d.destDocumento = NumerosExtrair(ent.documento);
    d.destNome = ent.clienteNome;
    {
        SqlQuery& q = DM1->Abrir(QStringLiteral("select CNPJ from EMPRESA_NFE_AUTORIZADO WHERE EMPCOD=") + QString::number(CupomSATC.CupomEmpresa)
                                 + QStringLiteral(" AND ATIVO='S'"));
        for (q.first(); !q.eof(); q.next()) d.autXML << q.field(QStringLiteral("CNPJ")).asTrimmed();
        q.close();
    }
    memo(QStringLiteral("Autorização"));

    memo(QStringLiteral("Adicionar itens"));
    Money somaProd, somaDesc;
    for (int l = 0; l < int(ent.itens.linhas.size()); ++l) {
        NFeItem it = CupomItemMontar(ent.itens, l, l + 1, e.REGIMET);
        memo(QStringLiteral("informar itens do cupom"));
        memo(QStringLiteral("Valor do Unitario ") + it.vUnCom.toBr(2));
        memo(QStringLiteral("Valor do Quant ") + it.qCom.toBr(2));
        memo(QStringLiteral("Valor do Desconto ") + it.vDesc.toBr(2));
        memo(QStringLiteral("Valor do Total$ ") + (it.vUnCom * it.qCom).toBr(2));
        somaProd += it.vProd;
        somaDesc += it.vDesc;
        memo(QStringLiteral("Valor acumulado do Produto ") + somaProd.toBr(2));
        memo(QStringLiteral("Valor acumulado do Desconto ") + somaDesc.toBr(2));
        d.itens.push_back(std::move(it));
    }
    d.totais = CupomTotaisCalcular(d.itens, ent.frete);
    memo(QStringLiteral("Valor do Produto ") + d.totais.vProd.toBr(2));
    memo(QStringLiteral("Valor do Desconto ") + d.totais.vDesc.toBr(2));
    memo(QStringLiteral("Valor do Total TB ") + d.totais.vNF.toBr(2));
    memo(QStringLiteral("Valor do Total ") + (d.totais.vProd - d.totais.vDesc).toBr(2));

    const ResultSet& pg = ent.pagamentos;
    const int cTit = pg.indice(QStringLiteral("TITINT")), cVal = pg.indice(QStringLiteral("NFVAL"));
    if (cTit < 0 || cVal < 0) throw nfe::NFeErro(QStringLiteral("Cupom: pagamentos sem TITINT ou NFVAL."));
    for (const QVariantList& linha : pg.linhas) {
        const QString titint = Field(linha.value(cTit), QStringLiteral("TITINT")).asTrimmed();
        CupomPagamento p = CupomPagamentoTipo(titint);
        p.vPag = Field(linha.value(cVal), QStringLiteral("NFVAL")).asMoney();
        if (p.tPag == QLatin1String("99")) {
            SqlQuery q(&DM1->ADOCExecut);
            q.setText(QStringLiteral("select TOP 1 FORMPAGTIPO from FORMA_PAGTO where ISNULL(TITINT,'X')=:TIT AND exists(select NF from "
                                     "NOTA_FISCAL_PARCEL where FROMPAG=FORMPAG and EMPCODIGO=:EMP AND NF=:NF AND MODELO=:MOD)"));
            q.setParam(QStringLiteral("TIT"), titint);
            NotaVincular(q, CupomNotaChave());
            q.open();
            if (!q.isEmpty()) p.xPag = q.field(QStringLiteral("FORMPAGTIPO")).asTrimmed();
            q.close();
        }
        d.pagamentos.push_back(p);
    }

    // The QR code of the state's consultation.
    NFCeQrCodeMontar(comp, d.chave(), d.tpAmb, &d.qrCode, &d.urlChave);
    return d;
}

struct Gravacao {
    QString chave;       // 44 digits
    QByteArray xml;      // the authorised document as sent
    QByteArray resposta; // the answer that authorised it
    bool enviadoAgora = false;
};

// The marks of an issue: NFIMP 'S' and the key's row.
struct Marcas {
    QString chave;      // "NFe" + the 44 digits
    QString arquivo;
    QString recibo;
    int tipEnv = 1;
    QString protocolo;
};

// What the server answers when the marks find the note issued
// meanwhile by someone else (another workstation, the emitter program).
const QString kMarcadaMeioTempo = QStringLiteral(
    "Este cupom foi marcado como emitido no servidor enquanto era enviado: a marcação desta estação, o arquivo e as vendas não foram gravados.");

// The issue writes the key's row whole, on a note still unissued (nothing of
// this issue lands over another's); a completion adds a missing row whole,
// but of one that exists sets only the key and protocol (its file, receipt
// and form of issue are the issue's own). A note authorised just now is dated
// today; otherwise only a note without dates is. One batch: an issued note
// never lacks its dates.
QString marcasSql(bool completar, bool agora = false)
{
    return QStringLiteral("SET XACT_ABORT ON\nBEGIN TRAN\n") + (completar ? QString() : CupomNaoEmitidaSql(kMarcadaMeioTempo))
        + QStringLiteral(
               "update NOTA_FISCAL set NFIMP='S',")
        + (agora ? QStringLiteral("NFDATA=getdate(),DATFAT=getdate()") : QStringLiteral("NFDATA=isnull(NFDATA,getdate()),DATFAT=isnull(DATFAT,getdate())"))
        + QStringLiteral(" where EMPCODIGO=:EMP and NF=:NF and MODELO=:MOD and SERIE=:SER\n"
               "if not exists(select CODNF from NOTA_FISCAL_NFe Where EMPCODIGO=:EMP and CODNF=:NF and MODELO=:MOD and SERIE=:SER)\n"
               "begin Insert Into NOTA_FISCAL_NFe(EMPCODIGO,CODNF,MODELO,SERIE,CHAVE,ARQXML,RECIBO,TIPENV,PROTOCOLO)"
               " Values(:EMP,:NF,:MOD,:SER,:CHAVE,:ARQ,:REC,:TIP,:PROT) end\n")
        + (completar ? QStringLiteral("else begin Update NOTA_FISCAL_NFe set CHAVE=:CHAVE,PROTOCOLO=:PROT")
                     : QStringLiteral("else begin Update NOTA_FISCAL_NFe set CHAVE=:CHAVE,ARQXML=:ARQ,RECIBO=:REC,TIPENV=:TIP,PROTOCOLO=:PROT"))
        + QStringLiteral(" Where EMPCODIGO=:EMP and CODNF=:NF and MODELO=:MOD and SERIE=:SER end\nCOMMIT TRAN");
}

// Under the owner of unknown outcomes on the note. A lost answer is read
// back by every column the batch sets; one that cannot be read back stays
// pending on the note, and the next move on it settles it first.
void marcasGravar(const NotaFiscalChave& n, const Marcas& m, bool completar, bool agora = false)
{
    QVariantMap enviado{{QStringLiteral("TIPO"), QStringLiteral("marcas")},
                        {QStringLiteral("CHAVE"), m.chave},
                        {QStringLiteral("PROTOCOLO"), m.protocolo}};
    if (!completar) {
        enviado.insert(QStringLiteral("ARQXML"), m.arquivo);
        enviado.insert(QStringLiteral("RECIBO"), m.recibo);
        enviado.insert(QStringLiteral("TIPENV"), m.tipEnv);
    }
    // The note's flag and its key's row; the dates are the server's clock, not a value sent.
    const Db::Linha nota{QStringLiteral("NOTA_FISCAL"),
                         {{QStringLiteral("EMPCODIGO"), n.empresa}, {QStringLiteral("NF"), n.numero}, {QStringLiteral("MODELO"), n.modelo},
                          {QStringLiteral("SERIE"), n.serie}},
                         {{QStringLiteral("NFIMP"), QStringLiteral("S")}}};
    Db::Linha linhaNFe{QStringLiteral("NOTA_FISCAL_NFe"),
                       {{QStringLiteral("EMPCODIGO"), n.empresa}, {QStringLiteral("CODNF"), n.numero}, {QStringLiteral("MODELO"), n.modelo},
                        {QStringLiteral("SERIE"), n.serie}},
                       {{QStringLiteral("CHAVE"), m.chave}, {QStringLiteral("PROTOCOLO"), m.protocolo}}};
    if (!completar) {
        linhaNFe.enviado.insert(QStringLiteral("ARQXML"), m.arquivo);
        linhaNFe.enviado.insert(QStringLiteral("RECIBO"), m.recibo);
        linhaNFe.enviado.insert(QStringLiteral("TIPENV"), m.tipEnv);
    }
    Db::Gravar(
        CupomNotaRegistro(n), QStringLiteral("a marcação do cupom como emitido"),
        Db::Envio{enviado, QStringLiteral("nota ") + QString::number(n.numero), {}},
        [&] {
            SqlQuery q(&DM1->ADOCExecut);
            q.setText(marcasSql(completar, agora));
            NotaVincular(q, n);
            q.setParam(QStringLiteral("CHAVE"), m.chave);
            q.setParam(QStringLiteral("ARQ"), m.arquivo);
            q.setParam(QStringLiteral("REC"), m.recibo);
            q.setParam(QStringLiteral("TIP"), m.tipEnv);
            q.setParam(QStringLiteral("PROT"), m.protocolo);
            q.execSql();
            return QVariant();
        },
        std::vector<Db::Linha>{nota, linhaNFe});
}

// What the server answers when a sale of the receipt already names another
// note (another workstation invoiced it meanwhile): nothing of the batch is
// written, and no sale is taken from the other note.
const QString kVendaDeOutraNota = QStringLiteral(
    "Uma venda deste cupom foi faturada por outra nota fiscal em outra estação: o arquivo do cupom e as suas vendas não foram gravados. "
    "Confira as vendas deste recebimento.");

// Sales are marked invoiced by this note only where none names another note.
QString documentoVendasSql(bool comDocumento, bool vendas = true)
{
    return QStringLiteral("SET XACT_ABORT ON\nBEGIN TRAN\nDECLARE @EMP INT=:EMP,@COD INT=:NF,@MOD VARCHAR(10)=:MOD, @SER VARCHAR(3)=:SER")
        + (comDocumento ? QStringLiteral(
               ", @XML VARBINARY(MAX)=:XML\n"
               "IF EXISTS(SELECT CODNF FROM NOTA_FISCAL_XML WHERE CODNF=@COD AND EMPCODIGO=@EMP AND MODELO=@MOD and SERIE=@SER and TIPDOC='D')\n"
               "BEGIN UPDATE NOTA_FISCAL_XML SET XMLNFE=CONVERT(XML,@XML) WHERE CODNF=@COD AND EMPCODIGO=@EMP AND MODELO=@MOD and SERIE=@SER and TIPDOC='D' END\n"
               "ELSE BEGIN Insert Into NOTA_FISCAL_XML(EMPCODIGO,CODNF,MODELO,SERIE,TIPDOC,XMLNFE,XMLSN)Values(@EMP,@COD,@MOD,@SER,'D',CONVERT(XML,@XML),'S') END\n")
                        : QStringLiteral("\n"))
        + (vendas ? QStringLiteral(
              "IF EXISTS(SELECT 1 FROM SAIDA V WITH (UPDLOCK,HOLDLOCK) JOIN CAIXA_RECEB_PEDIDO C ON V.EMPCODIGO=C.EMPVEN AND V.PEDIDO=C.CODVEN "
              "JOIN NOTA_FISCAL N ON C.CODIGO=N.CAIREC AND C.EMPCOD=N.EMPCODIGO WHERE N.NF=@COD AND N.EMPCODIGO=@EMP AND N.MODELO=@MOD "
              "AND N.SERIE=@SER AND (ISNULL(V.NFE_COD,@COD)<>@COD OR ISNULL(V.NFE_EMP,@EMP)<>@EMP)) THROW 50001,'")
                        + kVendaDeOutraNota
                        + QStringLiteral("',1;\n"
              "UPDATE SAIDA SET FATSN='S',NFE_COD=NF,NFE_EMP=N.EMPCODIGO FROM CAIXA_RECEB_PEDIDO C,NOTA_FISCAL N\n"
              "WHERE SAIDA.EMPCODIGO=EMPVEN AND PEDIDO=CODVEN AND CODIGO=CAIREC AND C.EMPCOD=N.EMPCODIGO AND NF=@COD AND N.EMPCODIGO=@EMP AND N.MODELO=@MOD AND N.SERIE=@SER\n")
                  : QString())
        + QStringLiteral("COMMIT TRAN");
}

QString xmlValor(const QByteArray& xml, const char* tag)
{
    const QByteArray a = QByteArray("<") + tag + '>', f = QByteArray("</") + tag + '>';
    const int i = xml.indexOf(a);
    const int j = i < 0 ? -1 : xml.indexOf(f, i);
    return j < 0 ? QString() : QString::fromUtf8(xml.mid(i + a.size(), j - i - a.size())).trimmed();
}

// The authorised document (when there is one here) and the receipt's sales
// invoiced, in one batch under the note's record. Without `vendas` only the
// document goes: sales another workstation already invoiced are left as they are.
void documentoVendasGravar(const NotaFiscalChave& n, const QByteArray& xml, bool vendas = true)
{
    const bool comDocumento = !xml.isEmpty();
    const QString chave = xmlValor(xml, "chNFe"), protocolo = xmlValor(xml, "nProt");
    QVariantMap enviado{{QStringLiteral("TIPO"), QStringLiteral("documento")}, {QStringLiteral("VENDAS"), vendas}};
    if (comDocumento) {
        enviado.insert(QStringLiteral("CHAVE"), chave);
        enviado.insert(QStringLiteral("PROTOCOLO"), protocolo);
        enviado.insert(QStringLiteral("TAMANHO"), xml.size());
    }
    Db::Gravar(
        CupomNotaRegistro(n), QStringLiteral("o arquivo do cupom e as suas vendas"),
        Db::Envio{enviado, QStringLiteral("nota ") + QString::number(n.numero), {}},
        [&] {
            SqlQuery q(&DM1->ADOCExecut);
            q.setText(documentoVendasSql(comDocumento, vendas));
            NotaVincular(q, n);
            if (comDocumento) q.setParam(QStringLiteral("XML"), xml);
            q.execSql();
            return QVariant();
        },
        Db::Leitura{});
}

void autorizadoRegistrar(const CupomNFCeEntrada& ent, const CupomNFCeTela& tela, const Gravacao& g)
{
    const auto memo = tela.memo;
    // 12.1
    try {
        CupomNFCe.CupomArquivoXml = arquivoXmlWindows(g.chave);
        CupomNFCe.CupomChave = (QStringLiteral("NFe") + g.chave).left(60);
    } catch (const std::exception&) {
        erroRegistrar(QStringLiteral("Ocorreu um erro ao pegar os numeros de recibo de envio"), QStringLiteral("Envio1"));
        ui::Erro(QStringLiteral("Ocorreu um erro ao pegar os numeros de recibo de envio!"));
    }

    // 12.2 Issued, with its key, receipt and protocol.
    const NotaFiscalChave n = CupomNotaChave();
    try {
        marcasGravar(n, Marcas{CupomNFCe.CupomChave, CupomNFCe.CupomArquivoXml.left(300), CupomNFCe.CupomRecibo, CupomNFCe.CupomTipoEnvio,
                               CupomNFCe.CupomProtocolo},
                     false, g.enviadoAgora);
    } catch (const DbError& e) {
        erroRegistrar(marcasSql(false, g.enviadoAgora), QStringLiteral("Envio Status"));
        // Known not written with the server's words lost with its answer: the
        // note as the server holds it tells whether someone else marked it.
        bool deOutra = !e.incerto() && e.mensagem().contains(kMarcadaMeioTempo);
        if (!e.incerto() && !deOutra) {
            try {
                deOutra = CupomSituacaoLer(n).marcada;
            } catch (const DbError& lida) {
                // Unknown whose marks stand: nothing more lands on the note now; the next opening or F10 completes it.
                ui::Erro(QStringLiteral("O cupom foi autorizado pela SEFAZ, mas a sua marcação como emitido não foi gravada: será gravada ao "
                                        "abrir o cupom de novo ou ao pressionar F10.\n")
                         + e.mensagem() + QLatin1Char('\n') + lida.mensagem());
                return;
            }
        }
        // Issued by someone else meanwhile: its marks, file and sales are theirs; this issue stops here.
        if (deOutra) {
            CupomNFCe.CupomEmitidaPorOutra = true;
            tela.status(QStringLiteral("Este cupom já foi emitido."), true);
            ui::Erro(e.mensagem().contains(kMarcadaMeioTempo) ? e.mensagem() : kMarcadaMeioTempo);
            return;
        }
        // Authorised all the same: the next opening or Confirm completes the marks.
        ui::Erro(QStringLiteral("Ocorreu um erro ao gravar os numeros de recibo de envio!\n")
                 + QStringLiteral("O cupom foi autorizado pela SEFAZ, mas a sua marcação como emitido não foi gravada: será gravada ao abrir o cupom "
                                  "de novo ou ao pressionar F10.\n")
                 + e.mensagem());
    }

    // 12.3 The authorised document, bound as its UTF-8 bytes, and the receipt's
    // sales. Without the authorised document here (another workstation, a
    // file that is not the one authorised) the stored one is left as it is.
    const bool comDocumento = !g.xml.isEmpty();
    try {
        documentoVendasGravar(n, g.xml);
        memo(comDocumento ? QStringLiteral("Arquivo armazenado com sucesso!")
                          : QStringLiteral("O documento autorizado não está nesta estação: o XML guardado não foi alterado."));
    } catch (const DbError& e) {
        erroRegistrar(documentoVendasSql(comDocumento), QStringLiteral("Salvar Arquivos local e marcar como faturado"));
        memo(QStringLiteral("Erro ao armazenar o arquivo!"));
        // The next opening or Confirm stores it again while the sales are not invoiced.
        // A sale another note holds is no later store's to take: the server's words say so.
        const QString aviso = CupomVendaDeOutraNota(e)
            ? QStringLiteral("Cupom emitido.")
            : QStringLiteral("Cupom emitido, mas o arquivo e as vendas não foram gravados: serão gravados ao abrir o cupom de novo ou ao pressionar F10.");
        tela.status(aviso, false);
        if (e.incerto()) memo(e.mensagem());
        ui::Erro(aviso + QLatin1Char('\n') + e.mensagem());
    }

    // 12.4 The support copy, when the maker's support database is set up.
    if (comDocumento && SuporteVerificado(DMS1->ADOCSuporte.destino())) {
        SqlQuery q(&DMS1->ADOCSuporte);
        q.setText(QStringLiteral(
            "DECLARE @EMP INT=:EMP,@COD INT=:NF,@MOD VARCHAR(10)=:MOD, @SER VARCHAR(3)=:SER,@TIP varchar(3)='D', @XML VARBINARY(MAX)=:XML\n"
            "IF EXISTS(SELECT doccod FROM nota_fiscal_xml WHERE doccod=@COD AND docemp=@EMP AND docmod=@MOD and docser=@SER and doctip=@TIP)\n"
            "BEGIN UPDATE nota_fiscal_xml SET docxml=CONVERT(XML,@XML) WHERE doccod=@COD AND docemp=@EMP AND docmod=@MOD and docser=@SER and doctip=@TIP END\n"
            "ELSE BEGIN Insert Into nota_fiscal_xml(docemp,docmod,docser,doctip,doccod,docxml,docdat)Values(@EMP,@MOD,@SER,@TIP,@COD,CONVERT(XML,@XML),:DAT) END"));
        q.setParam(QStringLiteral("EMP"), Sessao.EmpresaCliCod);
        q.setParam(QStringLiteral("NF"), CupomSATC.CupomNotaCodigo);
        q.setParam(QStringLiteral("MOD"), CupomSATC.CupomModelo);
        q.setParam(QStringLiteral("SER"), CupomSATC.CupomSerie);
        q.setParam(QStringLiteral("XML"), g.xml);
        q.setParam(QStringLiteral("DAT"), CupomNFCe.CupomEmissao.toString(QStringLiteral("yyyyMMdd hh:mm:ss")));
        try {
            q.execSql();
            memo(QStringLiteral("Arquivo armazenar em cloud com sucesso!"));
        } catch (const DbError&) {
            erroRegistrar(q.text(), QStringLiteral("Envio de cupom para cloud"), QStringLiteral("Cupom NFCe"));
            memo(QStringLiteral("armazenamento código retorno 214"));
        }
    }

    // 12.5 and 12.6
    memo(QStringLiteral("Cupom processado com sucesso!"));
    tela.processado();
    if (CupomNFCe.XmlAssinado.isEmpty()) return;   // printed from the stored note with "Imprimir"
    if (ent.imprimirDireto) tela.imprimir(true);
    else if (ent.visualizarCupom) tela.imprimir(false);
}

void retornoMemo(const CupomNFCeTela& tela, const Retorno& r, int status, const QString& motivo)
{
    tela.memo(QString());
    tela.memo(QStringLiteral("Envio NFCe"));
    tela.memo(QStringLiteral("tpAmb: ") + r.tpAmb);
    tela.memo(QStringLiteral("verAplic: ") + r.verAplic);
    tela.memo(QStringLiteral("cUF: ") + r.cUF);
    tela.memo(QStringLiteral("Enviar status: ") + QString::number(status));
    tela.memo(QStringLiteral("xMsg: ") + motivo);
}

} // namespace

void CupomNFCeEmitir(const CupomNFCeEntrada& ent, const CupomNFCeTela& tela)
{
    nfe::ComponenteDocumentos& comp = DMS1->ACBrNFe1;
    const auto memo = tela.memo;
    // 1.
    CupomNFCe.CupomAutorizado = false;
    CupomNFCe.CupomEmitidaPorOutra = false;
    CupomNFCe.XmlAssinado.clear();
    memo(QStringLiteral("Criar cupom fiscal - NFCe"));

    // 2 to 5: build, sign, validate with the key in memory. Nothing is
    // stored when this fails: a note never sent keeps no key's code, so it
    // never counts as possibly sent.
    CupomDocumento doc;
    QByteArray xml;
    QString chave;
    // False when the document did not validate (the memo says why).
    auto montar = [&](qint64 codigo) {
        doc = documentoMontar(ent, tela, codigo);
        chave = doc.chave();
        // TIPENV keeps the form of issue the document carries: the coupon has no contingency road.
        CupomNFCe.CupomTipoEnvio = doc.tpEmis;
        CupomNFCe.QrCode = doc.qrCode;
        const QByteArray semAssinatura = CupomNFCeXml(doc);
        auto assinar = [&] {
            try {
                xml = nfe::XmlAssinar(semAssinatura, QStringLiteral("infNFe"), comp.certificadoCarregado());
            } catch (const nfe::NFeErro& e) {
                memo(e.mensagem());
                tela.ocupadoLimpar();
                xml = semAssinatura;
            }
        };
        assinar();
        QStringList erros;
        if (!nfe::XmlValidar(xml, QStringLiteral("nfe_v4.00.xsd"), &erros)) {
            assinar();
            erros.clear();
            if (!nfe::XmlValidar(xml, QStringLiteral("nfe_v4.00.xsd"), &erros)) {
                memo(QStringLiteral("Falha na validação: ") + erros.join(QStringLiteral("; ")));
                tela.ocupadoLimpar();
                return false;
            }
        }
        return true;
    };
    try {
        const ChaveCodigo codigo = chaveCodigoLer();
        memo(QStringLiteral("N chave ") + QString::number(codigo.codigo));
        if (!montar(codigo.codigo)) return;
        if (!codigo.guardado) {
            // Kept with the note now, just before the document may go.
            const qint64 daNota = chaveCodigoGravar(codigo.codigo);
            if (daNota != codigo.codigo) {
                // Another workstation gave the note its code first: the note
                // goes with that key, which the authority is asked about below.
                memo(QStringLiteral("N chave ") + QString::number(daNota) + QStringLiteral(" (gravado por outra estação)"));
                if (!montar(daNota)) return;
            }
        }
        memo(QStringLiteral("Código da chave"));
    } catch (const nfe::NFeErro& e) {
        memo(e.mensagem());
        tela.ocupadoLimpar();
        return;
    } catch (const DbError& e) {
        // Nothing was sent: the operator is told, and confirms again.
        memo(e.mensagem());
        tela.ocupadoLimpar();
        tela.status(e.mensagem(), true);
        ui::Erro(QStringLiteral("O cupom não foi emitido: nada foi enviado à SEFAZ. Confirme de novo.\n") + e.mensagem());
        return;
    }
    CupomNFCe.XmlAssinado = xml;
    const QString identificador = (QStringLiteral("NFe") + chave).left(60);

    // 6. Is it authorised already (an earlier answer lost)?
    const Retorno cons = NFeConsultar(comp, doc.tpAmb, chave);
    if (!cons.ok) tela.ocupadoLimpar();
    CupomNFCe.CupomAutorizado = false;

    Gravacao g;
    g.chave = chave;
    g.xml = xml;
    bool desconhecido = false;   // sent, and no answer tells whether it was authorised
    QString rotulo;
    if (cons.ok && (CupomStatusCancelado(cons.situacao()) || CupomStatusDenegado(cons.situacao()))) {
        // The authority holds this note as cancelled or denied: it is not issued,
        // and sending it again would only be refused as a duplicate.
        tela.ocupadoLimpar();
        retornoMemo(tela, cons, cons.situacao(), cons.xMotivo);
        rotulo = QStringLiteral("Código do Status ") + QString::number(cons.situacao()) + QStringLiteral(" - ") + cons.xMotivo;
        tela.status(rotulo, false);
        try {
            ui::Erro(CupomSituacaoAutoridadeRegistrar(chave, cons));
        } catch (const DbError& e) {
            ui::Erro(rotulo + QLatin1Char('\n') + e.mensagem());
        }
    } else if (cons.ok && cons.situacao() == 100) {
        // 7. Recorded, not sent again; the stored copy is the one that was authorised when it is still here.
        CupomNFCe.CupomAutorizado = true;
        tela.status(QStringLiteral("Este cupom já foi emitido."), true);
        retornoMemo(tela, cons, cons.situacao(), cons.xMotivo);
        CupomNFCe.CupomRecibo = cons.nRec.left(20);
        CupomNFCe.CupomProtocolo = cons.nProt.left(70);
        // Only the document the authority authorised is kept: the one rebuilt
        // now never is (its digest is not the authorised one).
        g.xml = ArquivoFiscalLer(arquivoXmlWindows(chave));
        g.resposta = cons.conteudo;
    } else {
        // 8. Send it. The signed document is kept first, so that a lost answer can be recovered.
        ArquivoFiscalGravar(arquivoXmlWindows(chave), xml);
        Retorno env = servico(QStringLiteral("NfeAutorizacao"), CupomEnviNFe(xml), QStringLiteral("env-") + chave);
        bool autorizado = env.ok && env.status() == 100;
        bool recuperado = false;
        if (!env.ok) {
            // No answer: the authority may have it. Ask before anything is sent again.
            memo(env.erro);
            const Retorno c2 = NFeConsultar(comp, doc.tpAmb, chave);
            if (c2.ok && c2.situacao() == 100) {
                env = c2;
                autorizado = recuperado = true;
            } else if (!c2.ok) {
                memo(c2.erro);
                desconhecido = true;
            }
        }
        const int status = env.ok ? env.status() : 0;
        const QString motivo = env.ok ? env.motivo() : env.erro;
        rotulo = QStringLiteral("Código do Status ") + QString::number(status) + QStringLiteral(" - ") + motivo;
        if (env.ok) {
            retornoMemo(tela, env, status, motivo);
            tela.status(rotulo, false);
        }
        if (autorizado) {
            tela.status(QStringLiteral("Cupom emitido. Chave ") + identificador, true);
            CupomNFCe.CupomAutorizado = true;
            g.enviadoAgora = true;
            g.resposta = env.conteudo;
            CupomNFCe.CupomRecibo = env.nRec.left(20);
            CupomNFCe.CupomProtocolo = env.nProt.left(70);
            memo(QStringLiteral("Recibo: ") + CupomNFCe.CupomRecibo);
            memo(QStringLiteral("Protocolo: ") + CupomNFCe.CupomProtocolo);
            memo(QStringLiteral("Arquivo ") + arquivoXmlWindows(chave));
        } else if (env.ok && CupomStatusDenegado(status)) {
            tela.ocupadoLimpar();
            // The number is used by the denied document: recorded, never sent again.
            NFeRetorno negada = env;
            negada.cStat = status;
            if (NotaStatusDaAutoridade(status)) {
                try {
                    memo(CupomSituacaoAutoridadeRegistrar(chave, negada));
                } catch (const DbError& e) {
                    memo(e.mensagem());
                }
            }
        } else if (desconhecido) {
            // Neither the sending nor the consultation answered: the authority
            // may have authorised it, so this is no failure to send again.
            tela.ocupadoLimpar();
            tela.status(CupomResultadoDesconhecido(), false);
            erroRegistrar(CupomResultadoDesconhecido() + QLatin1Char('\r') + motivo, QStringLiteral("Envio"));
            ui::Erro(CupomResultadoDesconhecido());
        } else {
            // 9. A failure of the sending.
            tela.ocupadoLimpar();
            memo(QStringLiteral("Enviar status: ") + QString::number(status));
            memo(QStringLiteral("xMsg: ") + motivo);
            tela.status(rotulo, false);
            erroRegistrar(rotulo, QStringLiteral("Envio"));
            // What the refusal leaves on the note goes under the owner on the
            // note: when it is not written, or not known, the operator is told.
            QString aviso;
            auto recusaGravar = [&](const QString& oQue, const std::function<void()>& gravar) {
                try {
                    gravar();
                } catch (const DbError& e) {
                    erroRegistrar(e.mensagem(), QStringLiteral("Envio"));
                    aviso = e.incerto() ? e.mensagem() : oQue + QStringLiteral(" não foi gravado: ") + e.mensagem();
                    memo(aviso);
                }
            };
            if (status == 539) {
                // The authority holds this number under another key: take that key's code.
                const QString codigo = CupomCodigoDaDuplicidade(motivo);
                if (codigo.size() == 8) {
                    recusaGravar(QStringLiteral("O código da chave que a SEFAZ já tem para este cupom"),
                                 [&] { CupomChaveDaSefazGravar(codigo.toLongLong()); });
                    memo(QStringLiteral("NChave: ") + codigo);
                    memo(QStringLiteral("Chave atual: ") + identificador);
                    erroRegistrar(QStringLiteral("NChave: ") + codigo + QLatin1Char('\r') + QStringLiteral("Chave atual: ") + identificador,
                                  QStringLiteral("Duclicidade de Chave de Acesso"));
                } else {
                    erroRegistrar(QStringLiteral("Chave de acesso não encontrada na resposta: ") + motivo,
                                  QStringLiteral("Duclicidade de Chave de Acesso"));
                }
            } else if (status == 206) {
                recusaGravar(QStringLiteral("O número deste cupom, inutilizado na SEFAZ,"), [] { CupomNumeroInutilizadoGravar(); });
            }
            ui::Erro(aviso.isEmpty() ? rotulo : rotulo + QLatin1Char('\n') + aviso);
        }
    }

    // 10.
    memo(QStringLiteral("Cupom NFCe envido!"));
    // 11.
    if (!CupomNFCe.CupomAutorizado) {
        tela.ocupadoLimpar();
        memo(desconhecido ? QStringLiteral("Resultado do envio desconhecido: Confirmar de novo consulta a SEFAZ primeiro.")
                          : QStringLiteral("Cupom não enviado!!!"));
        return;
    }
    // The document kept, in the database and in its file, is the authorised
    // one with its protocol, as the authority's answer gave it.
    g.xml = nfe::NFeProcessada(g.xml, g.resposta);
    if (!g.xml.isEmpty()) ArquivoFiscalGravar(arquivoXmlWindows(chave), g.xml);
    CupomNFCe.XmlAssinado = g.xml;
    // 12.
    autorizadoRegistrar(ent, tela, g);
}

namespace {

// The keys the note may have been sent with: its numeric code is kept, the
// month is the one of the issue.
QStringList chavesPossiveis(const CupomNotaSituacao& s)
{
    nfe::ChaveCampos c;
    c.cUF = CupomNFCe.Empresa.CODEST;
    c.cnpj = NumerosExtrair(CupomNFCe.Empresa.EMPCNPJ);
    c.modelo = 65;
    c.serie = CupomSATC.CupomSerie.trimmed().toInt();
    c.numero = CupomSATC.CupomNotaCodigo;
    c.tpEmis = 1;
    c.cNF = s.nchave;
    QStringList r;
    auto juntar = [&](const QDate& mes) {
        if (!mes.isValid()) return;
        c.emissao = mes;
        try {
            const QString k = nfe::ChaveMontar(c);
            if (!r.contains(k)) r << k;
        } catch (const nfe::NFeErro&) {
        }
    };
    // A signed file kept here names its key.
    try {
        const QDir base(nfe::CaminhoFiscal(pastaNFCe()));
        for (const QString& mes : base.entryList({QStringLiteral("20[0-9][0-9][0-9][0-9]")}, QDir::Dirs)) {
            c.emissao = QDate(mes.left(4).toInt(), mes.mid(4, 2).toInt(), 1);
            const QString k = nfe::ChaveMontar(c);
            if (ArquivoFiscalExiste(arquivoXmlWindows(k))) juntar(c.emissao);
        }
    } catch (const nfe::NFeErro&) {
    }
    juntar(s.datfat);
    juntar(s.nfdata);
    juntar(QDate::currentDate());
    return r;
}

} // namespace

CupomAutoridadeSituacao CupomAutoridadeConsultar(const CupomNotaSituacao& s)
{
    CupomAutoridadeSituacao r;
    r.estado = CupomAutoridadeSituacao::NaoConsta;
    nfe::ComponenteDocumentos& comp = DMS1->ACBrNFe1;
    comp.geral.modelo = nfe::ModeloDF::NFCe;
    for (const QString& chave : chavesPossiveis(s)) {
        const NFeRetorno c = NFeConsultar(comp, comp.webServices.ambiente, chave);
        if (!c.ok) {
            // One key the authority could not be asked about: nobody can say the note was never issued.
            r.estado = CupomAutoridadeSituacao::Desconhecida;
            r.motivo = c.erro;
            continue;
        }
        const int st = c.situacao();
        if (st == 217 || st == 102) continue;   // not under this key, or its number voided
        r.chave = chave;
        r.retorno = c;
        if (st == 100 || st == 150) r.estado = CupomAutoridadeSituacao::Autorizada;
        else if (CupomStatusCancelado(st) || CupomStatusDenegado(st)) r.estado = CupomAutoridadeSituacao::CanceladaOuDenegada;
        else {
            r.estado = CupomAutoridadeSituacao::Desconhecida;
            r.motivo = QStringLiteral("Código do Status ") + QString::number(st) + QStringLiteral(" - ") + c.xMotivo;
        }
        return r;
    }
    return r;
}

void CupomAutorizacaoRegistrar(const QString& chave, const NFeRetorno& r, const CupomNFCeTela& tela)
{
    Gravacao g;
    g.chave = chave;
    g.resposta = r.conteudo;
    g.xml = nfe::NFeProcessada(ArquivoFiscalLer(arquivoXmlWindows(chave)), r.conteudo);
    if (!g.xml.isEmpty()) ArquivoFiscalGravar(arquivoXmlWindows(chave), g.xml);
    CupomNFCe.CupomAutorizado = true;
    CupomNFCe.CupomRecibo = r.nRec.left(20);
    CupomNFCe.CupomProtocolo = r.nProt.left(70);
    CupomNFCe.CupomTipoEnvio = 1;
    CupomNFCe.XmlAssinado = g.xml;
    tela.status(QStringLiteral("Este cupom já foi emitido."), true);
    retornoMemo(tela, r, r.situacao(), r.xMotivo);
    autorizadoRegistrar(CupomNFCeEntrada{}, tela, g);
}

QString CupomArquivoXml(const QString& chave) { return arquivoXmlWindows(NumerosExtrair(chave)); }

namespace {

// The authorised document of the key as this workstation keeps it: the
// processed file as it is; the signed document alone (its sending's answer
// was lost here) joined with the protocol the authority answers for it, which
// holds only when the digest is the one authorised. Empty when there is none.
QByteArray documentoAutorizadoAqui(const QString& digitos, const QString& protocolo)
{
    const QString caminho = arquivoXmlWindows(digitos);
    const QByteArray aqui = ArquivoFiscalLer(caminho);
    if (aqui.isEmpty()) return {};
    if (xmlValor(aqui, "chNFe") == digitos && xmlValor(aqui, "nProt") == protocolo) return aqui;
    if (aqui.contains("<protNFe") || !aqui.contains(QByteArray("Id=\"NFe") + digitos.toLatin1() + '"')) return {};
    nfe::ComponenteDocumentos& comp = DMS1->ACBrNFe1;
    const NFeRetorno c = NFeConsultar(comp, comp.webServices.ambiente, digitos);
    if (!c.ok) return {};
    const QByteArray processado = nfe::NFeProcessada(aqui, c.conteudo);
    if (processado.isEmpty() || xmlValor(processado, "nProt") != protocolo) return {};
    ArquivoFiscalGravar(caminho, processado);
    return processado;
}

} // namespace

bool CupomMarcasCompletar(const CupomNotaSituacao& s)
{
    if (!s.marcasFaltando()) return false;
    const NotaFiscalChave n = CupomNotaChave();
    const QString digitos = NumerosExtrair(s.chave);
    if (digitos.size() != 44 || s.protocolo.isEmpty()) return false;   // nothing here tells the key and protocol
    bool gravou = false;
    if (!s.marcada && !s.anulada()) {
        gravou = true;
        const QString arquivo = s.arquivo.isEmpty() ? arquivoXmlWindows(digitos) : s.arquivo;
        marcasGravar(n, Marcas{QStringLiteral("NFe") + digitos, arquivo.left(300), QString(), 1, s.protocolo}, true);
    }
    // The document is stored only when the file here is the one authorised;
    // a document already stored is left as it is.
    const QByteArray xml = s.xmlGuardado ? QByteArray() : documentoAutorizadoAqui(digitos, s.protocolo);
    // A cancelled note's sales were freed by its cancellation: they stay so.
    const bool vendas = s.vendasAbertas && !s.anulada();
    if (vendas || !xml.isEmpty()) {
        documentoVendasGravar(n, xml, vendas);
        gravou = true;
    }
    return gravou;
}

bool CupomVendaDeOutraNota(const DbError& e) { return !e.incerto() && e.mensagem().contains(kVendaDeOutraNota); }

QString CupomSituacaoAutoridadeRegistrar(const QString& chave, const NFeRetorno& r)
{
    const NotaFiscalChave n = CupomNotaChave();
    const QString rotulo = QStringLiteral("Código do Status ") + QString::number(r.situacao()) + QStringLiteral(" - ") + r.xMotivo;
    const std::optional<NotaStatusAutoridade> st = NotaStatusDaAutoridade(r.situacao());
    if (!st || st->cancelada == QLatin1String("N")) return rotulo;
    // Cancelled: it was authorised first, with the protocol its answer keeps.
    if (st->cancelada == QLatin1String("S") && r.temProtocolo && !r.nProt.isEmpty())
        marcasGravar(n, Marcas{QStringLiteral("NFe") + NumerosExtrair(chave), arquivoXmlWindows(NumerosExtrair(chave)).left(300), QString(), 1,
                               r.nProt.left(70)},
                     true);
    NotaSituacaoAutoridadeRegistrar(n, chave, r);
    return (st->cancelada == QLatin1String("S")
                ? QStringLiteral("Este cupom está cancelado na SEFAZ: o cancelamento foi registrado e as suas vendas liberadas.")
                : QStringLiteral("Este cupom teve o uso denegado pela SEFAZ: ele foi registrado como denegado, o seu número não será usado de novo e "
                                 "as suas vendas foram liberadas."))
        + QLatin1Char('\n') + rotulo;
}

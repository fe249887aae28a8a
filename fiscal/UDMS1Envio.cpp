// The fiscal module's rebuild of a note without any XML: the document made
// from the note's rows, signed, validated, consulted at the authority and
// recorded by the consultation's answer.
#include "UCupomNFCeDocumento.h"
#include "UDMACBr.h"
#include "UDMS1.h"
#include "UNFeDocumento.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UErroSql.h"
#include "core/UFunctions.h"
#include "platform/db/Conferencia.h"
#include "platform/db/DbError.h"
#include "platform/db/Pendencia.h"
#include "platform/db/SqlQuery.h"
#include "platform/ini/IniFile.h"
#include "platform/nfe/ClienteSoap.h"
#include "platform/nfe/Eventos.h"
#include "platform/nfe/NFeErro.h"
#include "platform/nfe/XmlAssinatura.h"
#include "platform/nfe/XmlEsquema.h"
#include "platform/paths/Paths.h"
#include "platform/ui/Ui.h"

#include <QXmlStreamReader>

namespace {

// A step of the rebuilt note's storing, under the note's record: its lost
// answer is read back from the row it sets.
void notaRefeitaGravar(const NotaFiscalChave& n, const QString& oQue, SqlQuery& q, const Db::Linha& linha)
{
    QVariantMap enviado = linha.enviado;
    enviado.insert(QStringLiteral("TIPO"), oQue);
    Db::Gravar(NotaRegistro(n), oQue, Db::Envio{enviado, QStringLiteral("nota ") + QString::number(n.numero), {}},
               [&] {
                   q.execSql();
                   return QVariant();
               },
               Db::ConferirLinhaAcima(linha));
}

const QString kCabecalho = QStringLiteral(
    "Select NATUREZA,FINEMISS,ENTSAI,NFDATA,DATFAT,NFOBS,INFOCOMPLEM,NFCEP,NFUF,NFENDERECO, NFBAIRRO,NFFONE,NFCNPJCPF,NFIESTPROD,NFFISIJUR, "
    "ESPECIE,MARCA,PALCA,CMOEDA, OUTRADESP,NFBASESUBS,NFVALSUBS,VALSEGURO,NFQUATITEN, NFQUATVOL,NFVALPROD,NFVALICMS,NFVALIPI,NFVALDESC, "
    "NFFRETCIFFOB,NFFRETVAL,BASEICMS,BASEIPI,PESOB,PESOL, VALSER,VALISS,NFVALTOTAL,SURFRAMA,PAGAMENTO,EMAIL, NFMUNICIPIO,NFNUMERO,"
    "NFCOMPLENTO,NFINSENTOICMS,NFNOME, VALPIS,VALCOFINS,CANCELADA,VALCREDICM,VRETPIS,VRETCOFINS, BCPIS,BCCOFINS,CODFISCAL,TOTTRIBUTO,"
    "MENSTRIB,PERTRIB, INFOCOMPLEM2,CPAIS,NFCIDADE,UFSAIDAP,LOCEMBARQ, LOCEXPORT,LOCDESPAC,NCHAVE,TOTVIPIDEVOL,MC.MUNICIPIO,DESPAIS,"
    "IDDEST, REGIMET,EMPCNPJ,EMPIE,EMPFONE1,EMPCEP,EMPNOME,EMPFANTASIA,EMPENDERECO, NUMERO,EMPBAIRRO,CODCID,EMPCIDADE,EMPUF,ISNCMUNIC,"
    "CNAE,CODEST, TRANOM,DOCUME,ISNCEST,ENDERE,T.ESTADO,VLRICM,VSRICM,BCRICM,ALRICM,TRCFOP,MUNICM, PALVEI,UFPVEI,MC.MUNICIPIO CIDTRANSP "
    "from NOTA_FISCAL N left join MUNICIPIOS MC ON MC.CODIGO=NFMUNICIPIO left join CADASTRO_PAIS ON CPAIS=CODPAIS left join EMPRESA E ON "
    "E.EMPCODIGO=N.EMPCODIGO left join NOTA_FISCAL_TRANSP T ON T.EMPCODIGO=N.EMPCODIGO AND T.NF=N.NF AND T.MODELO=N.MODELO AND "
    "T.SERIE=N.SERIE left join MUNICIPIOS MT ON MT.CODIGO=MUNICI Where N.EMPCODIGO = :EMP and N.MODELO= :MOD and N.SERIE =:SER and N.NF = :NFE");

const QString kItens = QStringLiteral(
    "Select NFQUANT, NFVALUN,NFICMS,NFIPI,NFVALICMS,NFVALIPI,NFVALDESC, NFVALTOT,NFUNID,BASEICMS,BASEIPI,PESOB,PESOL, REDICMS,CODBARRA,"
    "DESCRI,TIPCBCICM,IVA,REDCBST,ALICMSST, STICMS,STIPI,CLAENQUAD,CODENQUAD,TIPALIQ,REDBCIPI,ORIGSTICM, TIPCBCICMST,INFADICIONAL,CFOP,"
    "NCM,EXTIPI,GENERO,FRETE, SEGURO,BASEICMST,NFVALICMST,NFSTPIS,NFSTCOFINS, PISVAL,PISBASCAL,PISALIQ,COFINSVAL,COFINSBASCAL,"
    "COFINSALIQ, ICMSCREDS,ICMSVCRED,VALOUTDES,CODANP,NFCEST,NROPEDIDO, NROITEMPED,DESCANP,PERCDEVOL,VIPIDEVOL,drawback,UNIDTRIB, "
    "VLRADUANEIRA,VLRIIBC,VLRII,VLRIOF,CBENEF from NOTA_FISCAL_PROD Where EMPCODIGO = :EMP and NF = :NF and MODELO = :MOD and "
    "TIPLAN = 'P' and SERIE =:SER Order by ITEM");

// Whether the server holds the note as authorised: issued, or its key's
// protocol kept (another workstation issued it).
bool autorizadaNoServidor(const NotaFiscalChave& n)
{
    SqlQuery q(&DM1->ADOCExecut);
    q.setText(QStringLiteral("select NF.NFIMP,NA.PROTOCOLO from NOTA_FISCAL NF left join NOTA_FISCAL_NFe NA on NA.EMPCODIGO=NF.EMPCODIGO and "
                             "NA.CODNF=NF.NF and NA.MODELO=NF.MODELO and NA.SERIE=NF.SERIE where NF.EMPCODIGO=:EMP and NF.NF=:NF and "
                             "NF.MODELO=:MOD and NF.SERIE=:SER"));
    NotaVincular(q, n);
    q.open();
    const bool sim = !q.isEmpty()
        && (q.field(QStringLiteral("NFIMP")).asTrimmed() == QLatin1String("S") || !q.field(QStringLiteral("PROTOCOLO")).asTrimmed().isEmpty());
    q.close();
    return sim;
}

// A statement of the note on the shared pair, its key bound.
ResultSet ler(const QString& sql, const NotaFiscalChave& n)
{
    SqlQuery q(&DM1->ADOCExecut);
    q.setText(sql);
    NotaVincular(q, n);
    q.open();
    ResultSet r = q.takeResult();
    q.close();
    return r;
}

Field valor(const ResultSet& r, int linha, const char* nome)
{
    const int c = r.indice(QLatin1String(nome));
    if (c < 0) throw DbError(QStringLiteral("Coluna %1 ausente.").arg(QLatin1String(nome)));
    return Field(r.linhas.at(size_t(linha)).value(c), QLatin1String(nome));
}

// An eight-digit CEP from its digits read as a number; blank fails as the conversion does.
QString cep(const QString& texto, const char* quem)
{
    bool ok = false;
    const qint64 v = NumerosExtrair(texto).toLongLong(&ok);
    if (!ok) throw nfe::NFeErro(QStringLiteral("CEP %1 inválido: \"%2\".").arg(QLatin1String(quem), texto));
    return QString::number(v).rightJustified(8, QLatin1Char('0'));
}

NFeImportacao importacaoLer()
{
    NFeImportacao di;
    const IniFile ini(Paths::iniPrograma());
    const QString s = QStringLiteral("Importacao");
    di.nDI = ini.readString(s, QStringLiteral("NumeroDI")).trimmed();
    di.dDI = QDate::fromString(ini.readString(s, QStringLiteral("DataDI")).trimmed(), Qt::ISODate);
    di.xLocDesemb = ini.readString(s, QStringLiteral("LocalDesembaraco")).trimmed();
    di.UFDesemb = ini.readString(s, QStringLiteral("UFDesembaraco")).trimmed();
    di.cExportador = ini.readString(s, QStringLiteral("CodigoExportador")).trimmed();
    // An incomplete declaration is left out rather than sent broken.
    if (!di.dDI.isValid() || di.xLocDesemb.isEmpty() || di.UFDesemb.isEmpty() || di.cExportador.isEmpty()) di.nDI.clear();
    return di;
}

} // namespace

void TDMS1::xmlcriar()
{
    DMS1Variaveis& v = DMS1Valores;
    const EmpresaNFeConfig& cfg = v.Config;
    // 1.
    v.NFeXmlGravado = false;
    NotasFiscais.clear();
    const NotaFiscalChave chave = notaChave();
    SqlQuery h(&ADOCNotaFiscal);
    h.setText(kCabecalho);
    h.setParam(QStringLiteral("EMP"), chave.empresa);
    h.setParam(QStringLiteral("MOD"), chave.modelo);
    h.setParam(QStringLiteral("SER"), chave.serie);
    h.setParam(QStringLiteral("NFE"), chave.numero);
    h.open();
    const ResultSet cab = h.takeResult();
    h.close();
    if (cab.linhas.empty()) throw nfe::NFeErro(QStringLiteral("Nota fiscal %1 não encontrada.").arg(chave.numero));
    auto s = [&](const char* n) { return valor(cab, 0, n).asTrimmed(); };
    auto m = [&](const char* n) { return valor(cab, 0, n).asMoney(); };
    auto i = [&](const char* n) { return valor(cab, 0, n).asInt(); };
    const bool nfce = chave.modelo == QLatin1String("65");
    int pais = int(i("CPAIS"));
    const QString destino = NumerosExtrair(valor(cab, 0, "NFCNPJCPF").asString());

    // 2.
    if (nfce && destino.size() > 11) {
        v.NFeConsultaStatus = 0;
        v.NFeConsultaMotivo.clear();
        v.NFeRetornoCodigo = QStringLiteral("0");
        v.NFeMensagem = QStringLiteral("Não e premitido a emissão de NFCe para CNPJ!");
        ui::Abortar();
    }

    // 3. 4.
    NFeNota d;
    d.modelo = chave.modelo;
    d.cUF = cfg.CODEST;
    const qint64 nchave = i("NCHAVE");
    d.cNF = nchave != 0 ? nchave : chave.numero + 10000000;
    d.natOp = s("NATUREZA");
    d.serie = chave.serie.toInt();
    d.nNF = chave.numero;
    d.dhEmi = valor(cab, 0, "DATFAT").asDateTime();
    if (!d.dhEmi.isValid()) throw nfe::NFeErro(QStringLiteral("Nota fiscal %1 sem data de faturamento.").arg(chave.numero));
    const QDate saida = valor(cab, 0, "NFDATA").asDate();
    if (saida.isValid()) d.dhSaiEnt = QDateTime(saida, QTime::currentTime().addMSecs(-QTime::currentTime().msec()));
    d.tpNF = s("ENTSAI") == QLatin1String("E") ? 0 : 1;
    if (nfce) {
        d.idDest = 1;
        pais = 1058;
    } else if (pais == 1058) {
        const qint64 id = i("IDDEST");
        d.idDest = id == 1 ? 2 : 1;
    } else {
        d.idDest = 3;
    }
    d.cMunFG = cfg.CODCID;
    d.tpImp = nfce ? 4 : 1;
    d.tpAmb = cfg.AMBIENTE.trimmed() == QLatin1String("0") ? 1 : 2;
    const qint64 fin = i("FINEMISS");
    d.finNFe = fin >= 0 && fin <= 3 ? int(fin) + 1 : 1;
    bool prazo = false;
    if (!nfce) {
        const ResultSet pg = ler(QStringLiteral("DECLARE @NF INT,@EMP INT,@MOD VARCHAR(5),@SER varchar(3)\n"
                                                "SELECT @NF=:NF,@EMP=:EMP,@MOD=:MOD,@SER=:SER\n"
                                                "SELECT MAX(TITINT) TITINT,DATEDIFF(DAY, convert(date,getdate()), MAX(NFVENC)) NFVENC FROM "
                                                "NOTA_FISCAL_PARCEL WITH (NOLOCK) left join FORMA_PAGTO WITH (NOLOCK) ON FORMPAG=FROMPAG WHERE "
                                                "EMPCODIGO=@EMP AND NF=@NF  AND MODELO=@MOD AND SERIE=@SER"),
                                 chave);
        if (!pg.linhas.empty() && valor(pg, 0, "TITINT").asTrimmed() != QLatin1String("A")) prazo = valor(pg, 0, "NFVENC").asInt() >= 2;
    }

    // 5.
    const ResultSet refs = ler(QStringLiteral("SELECT CHAVE,TIPONF,UF,AAMM,CNPJ,INSCEST,NFMOD,NFSERIE,NRO,NCOO FROM NOTA_FISCAL_REFER WHERE "
                                              "EMPCODIGO=:EMP and MODELO=:MOD and NFSERIE=:SER and CODNF=:NF"),
                               chave);
    for (int l = 0; l < int(refs.linhas.size()); ++l) {
        NFeReferencia r;
        r.tipo = int(valor(refs, l, "TIPONF").asInt());
        r.refNFe = valor(refs, l, "CHAVE").asTrimmed();
        r.cUF = int(valor(refs, l, "UF").asInt());
        r.AAMM = NumerosExtrair(valor(refs, l, "AAMM").asString());
        r.CNPJ = valor(refs, l, "CNPJ").asTrimmed();
        r.IE = valor(refs, l, "INSCEST").asTrimmed();
        r.mod = valor(refs, l, "NFMOD").asTrimmed();
        r.serie = valor(refs, l, "NFSERIE").asTrimmed();
        r.nNF = valor(refs, l, "NRO").asTrimmed();
        r.nECF = r.nNF;
        r.nCOO = valor(refs, l, "NCOO").asTrimmed();
        d.referencias.push_back(r);
    }

    // 6.
    EmitenteXml& e = d.emitente;
    e.CNPJ = NumerosExtrair(cfg.EMPCNPJ);
    e.IE = NumerosExtrair(cfg.EMPIE);
    e.xNome = cfg.EMPNOME;
    e.xFant = cfg.EMPFANTASIA;
    e.fone = NumerosExtrair(cfg.EMPFONE1);
    e.CEP = cep(cfg.EMPCEP, "do emitente");
    e.xLgr = cfg.EMPENDERECO;
    e.nro = cfg.NUMERO;
    e.xBairro = cfg.EMPBAIRRO;
    e.cMun = cfg.CODCID;
    e.xMun = cfg.EMPCIDADE;
    e.UF = Sessao.EmpUF;
    e.IM = cfg.ISNCMUNIC;
    e.CNAE = cfg.CNAE > 0 ? cfg.CNAE : 0;
    e.CRT = cfg.REGIMET >= 1 && cfg.REGIMET <= 3 ? cfg.REGIMET : 0;

    // 7.
    if (destino.size() == 11) d.destCPF = destino;
    else d.destCNPJ = destino;
    d.destNome = s("NFNOME");
    if (nfce) {
        d.indIEDest = 9;
    } else if (pais == 1058) {
        d.destISUF = s("SURFRAMA");
        d.destIE = NumerosExtrair(s("NFIESTPROD"));
        d.indIEDest = NFeIndicadorIE(destino, Sessao.EmpUF, d.destIE);
        d.destFone = NumerosExtrair(s("NFFONE"));
        d.destEndereco = true;
        d.destCEP = cep(s("NFCEP"), "do destinatário");
        d.destLgr = s("NFENDERECO");
        d.destNro = s("NFNUMERO");
        d.destCpl = s("NFCOMPLENTO");
        d.destBairro = s("NFBAIRRO");
        d.destCMun = int(i("NFMUNICIPIO"));
        d.destMun = s("MUNICIPIO");
        d.destUF = s("NFUF");
        d.destCPais = QStringLiteral("1058");
        d.destXPais = QStringLiteral("BRASIL");
        d.destEmail = s("EMAIL").left(60);
    } else {
        d.destCPF.clear();
        d.destCNPJ.clear();
        d.destEstrangeiro = destino.isNull() ? QStringLiteral("") : destino;
        d.indIEDest = 9;
        d.destEndereco = true;
        d.destLgr = s("NFENDERECO");
        d.destNro = s("NFNUMERO");
        d.destCpl = s("NFCOMPLENTO");
        d.destBairro = s("NFBAIRRO");
        d.destCMun = 9999999;
        d.destMun = s("NFCIDADE");
        d.destUF = QStringLiteral("EX");
        d.destFone = NumerosExtrair(s("NFFONE"));
        d.destCPais = QString::number(pais);
        d.destXPais = s("DESPAIS");
        d.destEmail = s("EMAIL").left(60);
        // 8.
        d.exporta = true;
        d.UFSaidaPais = s("UFSAIDAP");
        d.xLocExporta = s("LOCEXPORT");
        d.xLocEmbarq = s("LOCEMBARQ");
        d.xLocDespacho = s("LOCDESPAC");
    }

    // 9.
    {
        SqlQuery q(&DM1->ADOCExecut);
        q.setText(QStringLiteral("select CNPJ from EMPRESA_NFE_AUTORIZADO WHERE EMPCOD=:EMP AND ATIVO='S'"));
        q.setParam(QStringLiteral("EMP"), chave.empresa);
        q.open();
        const ResultSet aut = q.takeResult();
        q.close();
        for (int l = 0; l < int(aut.linhas.size()); ++l) {
            const QString cnpj = valor(aut, l, "CNPJ").asTrimmed();
            if (NumerosExtrair(cnpj) != destino) d.autXML << cnpj;
        }
    }

    // 10.
    {
        SqlQuery q(&ADOCNotaFiscalProd);
        q.setText(kItens);
        NotaVincular(q, chave);
        q.open();
        const ResultSet itens = q.takeResult();
        q.close();
        NFeItemContexto ctx;
        ctx.regime = cfg.REGIMET;
        ctx.casasVUnit = cfg.CASADVUNIT;
        ctx.ufDestino = s("NFUF");
        try {
            d.importacao = importacaoLer();
        } catch (const std::exception&) {
        }
        for (int l = 0; l < int(itens.linhas.size()); ++l) d.itens.push_back(NFeItemMontar(itens, l, l + 1, ctx));
    }

    // 11.
    NFeTotaisSomar(d);
    d.vFrete = m("NFFRETVAL");
    d.vSeg = m("VALSEGURO");
    d.vDesc = m("NFVALDESC");
    d.vIPI = m("NFVALIPI");
    d.vIPIDevol = m("TOTVIPIDEVOL");
    d.vPIS = m("VALPIS");
    d.vCOFINS = m("VALCOFINS");
    d.vOutro = m("OUTRADESP");
    const Money total = m("NFVALTOTAL");
    d.vNF = d.vICMSDeson > Money() ? total - d.vICMSDeson : total;
    d.vNFTot = total + d.vIBS + d.vCBS;

    // 12.
    const QString frete = s("NFFRETCIFFOB");
    d.modFrete = frete == QLatin1String("0") ? 0 : frete == QLatin1String("1") ? 1 : frete == QLatin1String("2") ? 2 : 9;

    // 13.
    if (!nfce) {
        const ResultSet t = ler(QStringLiteral("Select NF,EMPCODIGO,MODELO,CODTRA,FISJUR,DOCUME,ISNCEST,ICNSSN,ENDERE,T.ESTADO,MUNICI,PALVEI,PALREB,"
                                               "UFPVEI,UFPREB,BCRICM,VSRICM,ALRICM,VLRICM,UFRICM,MUNICM,TRCFOP,TRANOM,MUNICIPIO\n"
                                               "From NOTA_FISCAL_TRANSP T\nLEFT JOIN MUNICIPIOS ON CODIGO=MUNICI\n"
                                               "WHERE EMPCODIGO=:EMP AND MODELO=:MOD and SERIE=:SER and NF=:NF"),
                                chave);
        if (!t.linhas.empty()) {
            auto ts = [&](const char* n) { return valor(t, 0, n).asTrimmed(); };
            if (!ts("TRANOM").isEmpty()) {
                d.transpDoc = ts("DOCUME");
                d.transpNome = ts("TRANOM");
                d.transpIE = ts("ISNCEST");
                d.transpEnder = ts("ENDERE");
                d.transpMun = ts("MUNICIPIO");
                d.transpUF = ts("ESTADO");
            }
            if (valor(t, 0, "VLRICM").asMoney() > Money()) {
                d.retTransp = true;
                d.retVServ = valor(t, 0, "VSRICM").asMoney();
                d.retVBC = valor(t, 0, "BCRICM").asMoney();
                d.retPICMS = valor(t, 0, "ALRICM").asMoney();
                d.retVICMS = valor(t, 0, "VLRICM").asMoney();
                d.retCFOP = ts("TRCFOP");
                d.retCMun = int(valor(t, 0, "MUNICM").asInt());
            }
            d.veicPlaca = ts("PALVEI");
            d.veicUF = ts("UFPVEI");
            d.reboquePlaca = ts("PALREB");
            d.reboqueUF = ts("UFPREB");
        }
        d.volume = true;
        d.qVol = i("NFQUATVOL");
        d.esp = s("ESPECIE");
        d.marca = s("MARCA");
        d.pesoL = m("PESOL");
        d.pesoB = m("PESOB");
    }

    // 14.
    const ResultSet parcelas = ler(QStringLiteral("Select RIGHT('000'+CONVERT(VARCHAR,ROW_NUMBER() OVER(ORDER BY PARCEL ASC)),3) PARCEL,NFVAL,"
                                                  "NFVENC,ISNULL(TITINT,'X') TITINT,ISNULL(FORMPAGTIPO,'Dinheiro') FORMA\n"
                                                  "From NOTA_FISCAL_PARCEL WITH (NOLOCK)\nLEFT JOIN FORMA_PAGTO WITH (NOLOCK) ON FORMPAG=FROMPAG\n"
                                                  "WHERE EMPCODIGO=:EMP AND MODELO=:MOD and SERIE=:SER and NF=:NF")
                                       + (nfce ? QString() : QStringLiteral("\nAND TITINT IN('T')")),
                                   chave);
    if (nfce) {
        for (int l = 0; l < int(parcelas.linhas.size()); ++l) {
            const QString tit = valor(parcelas, l, "TITINT").asTrimmed();
            CupomPagamento p = NFePagamentoTipo(tit, true);
            if (tit == QLatin1String("X")) p.xPag = valor(parcelas, l, "FORMA").asTrimmed();
            p.vPag = valor(parcelas, l, "NFVAL").asMoney();
            d.pagamentos.push_back(p);
        }
    } else {
        if (parcelas.linhas.empty()) {
            d.nFat = QStringLiteral("Sem Pagamento");
        } else if (!prazo) {
            d.nFat = QStringLiteral("Pagamento à vista");
        } else {
            d.nFat = QString::number(chave.numero);
            d.faturaValores = true;
            d.vOrig = total + d.vDesc;
            d.fatDesc = d.vDesc;
            d.vLiq = total;
            for (int l = 0; l < int(parcelas.linhas.size()); ++l)
                d.duplicatas.push_back({valor(parcelas, l, "PARCEL").asTrimmed(), valor(parcelas, l, "NFVENC").asDate(),
                                        valor(parcelas, l, "NFVAL").asMoney()});
        }
        const ResultSet pags = ler(QStringLiteral("DECLARE @NF INT,@EMP INT,@MOD VARCHAR(5),@SER varchar(3)\n"
                                                  "SELECT @NF=:NF,@EMP=:EMP,@MOD=:MOD,@SER=:SER\n"
                                                  "SELECT TITINT,SUM(NFVAL) VAL FROM NOTA_FISCAL_PARCEL WITH (NOLOCK) left join FORMA_PAGTO WITH "
                                                  "(NOLOCK) ON FORMPAG=FROMPAG WHERE EMPCODIGO=@EMP AND NF=@NF  AND MODELO=@MOD AND SERIE=@SER "
                                                  "group by TITINT"),
                                   chave);
        for (int l = 0; l < int(pags.linhas.size()); ++l) {
            CupomPagamento p = NFePagamentoTipo(valor(pags, l, "TITINT").asTrimmed(), false);
            p.vPag = valor(pags, l, "VAL").asMoney();
            d.pagamentos.push_back(p);
        }
        if (pags.linhas.empty()) {
            CupomPagamento p;
            p.tPag = QStringLiteral("90");
            d.pagamentos.push_back(p);
        }
    }

    // An NFC-e carries its QR code, as the counter's issue writes it.
    if (nfce) NFCeQrCodeMontar(ACBrNFe1, d.chave(), d.tpAmb, &d.qrCode, &d.urlChave);

    // 15.
    // The layout takes no control characters: the lines are joined by the
    // component's line-break mark, which the DANFE prints as a new line.
    const QString quebra = ACBrNFe1.webServices.quebraDeLinha.isEmpty() ? QStringLiteral("|") : ACBrNFe1.webServices.quebraDeLinha;
    d.infCpl = s("INFOCOMPLEM") + quebra + s("INFOCOMPLEM2") + quebra + s("MENSTRIB");
    if (QString(d.infCpl).remove(quebra).trimmed().isEmpty()) d.infCpl.clear();
    d.infAdFisco = s("NFOBS");

    NotasFiscais = NFeNotaXml(d);
    // 16.
    v.NFeEnviada = true;
    v.NFeXmlGerado = true;
}

void TDMS1::notafiscalenviar()
{
    DMS1Variaveis& v = DMS1Valores;
    // 1.
    LerConfiguracao();
    v.NFeMensagem.clear();
    v.NFeXmlGravado = v.NFeEnviada = v.NFeXmlGerado = false;
    const NotaFiscalChave n = notaChave();
    // 2.
    xmlcarregar();
    // 3. A failed signature is tried again through the validation.
    const nfe::Certificado* cert = nullptr;
    try {
        cert = &ACBrNFe1.certificadoCarregado();
    } catch (const nfe::NFeErro&) {
    }
    auto assinar = [&] {
        if (cert) NotasFiscais = nfe::XmlAssinar(NotasFiscais, QStringLiteral("infNFe"), *cert);
    };
    try {
        assinar();
    } catch (const nfe::NFeErro&) {
    }
    QStringList erros;
    if (!nfe::XmlValidar(NotasFiscais, QStringLiteral("nfe_v4.00.xsd"), &erros)) {
        cert = &ACBrNFe1.certificadoCarregado();
        if (!NotasFiscais.contains("<Signature")) assinar();
        erros.clear();
        if (!nfe::XmlValidar(NotasFiscais, QStringLiteral("nfe_v4.00.xsd"), &erros))
            throw nfe::NFeErro(QStringLiteral("Falha na validação: ") + erros.join(QStringLiteral("; ")));
    }
    // The key from the document itself.
    QString id, tpEmis;
    {
        QXmlStreamReader x(NotasFiscais);
        while (!x.atEnd() && (id.isEmpty() || tpEmis.isEmpty())) {
            if (x.readNext() != QXmlStreamReader::StartElement) continue;
            if (x.name() == QLatin1String("infNFe")) id = x.attributes().value(QLatin1String("Id")).toString();
            else if (x.name() == QLatin1String("tpEmis")) tpEmis = x.readElementText().trimmed();
        }
    }
    const QString chave = id.mid(3);

    // A note that already has a key is that document: one rebuilt under
    // another key (another month, another code) is another document, and
    // nothing of it may replace the note's key, file or status.
    {
        SqlQuery q(&DM1->ADOCExecut);
        q.setText(QStringLiteral("select CHAVE from NOTA_FISCAL_NFe where EMPCODIGO=:EMP and CODNF=:NF and MODELO=:MOD AND SERIE=:SER"));
        NotaVincular(q, n);
        q.open();
        const QString gravada = q.isEmpty() ? QString() : NumerosExtrair(q.field(QStringLiteral("CHAVE")).asString());
        q.close();
        if (!gravada.isEmpty() && gravada != chave) {
            v.NFeMensagem = QStringLiteral("A nota fiscal %1 (modelo %2, série %3) refeita a partir dos seus dados tem a chave %4, diferente da chave "
                                           "gravada %5. Nada foi gravado: localize o XML original da nota.")
                                .arg(n.numero)
                                .arg(n.modelo, n.serie, chave, gravada);
            ui::Erro(v.NFeMensagem);
            ui::Abortar();
        }
    }

    // 4.
    v.NFeConsultaStatus = 0;
    v.NFeConsultaMotivo.clear();
    ACBrNFe1.geral.modelo = n.modelo == QLatin1String("65") ? nfe::ModeloDF::NFCe : nfe::ModeloDF::NFe;
    const NFeRetorno c = NFeConsultar(ACBrNFe1, ACBrNFe1.webServices.ambiente, chave);
    // No answer is status 0, never an earlier note's.
    const int status = c.ok ? c.situacao() : 0;
    v.NFeConsultaStatus = status;
    v.NFeConsultaMotivo = c.ok ? c.xMotivo : c.erro;

    // 6. Only an answer about the note gives its status.
    const std::optional<NotaStatusAutoridade> situacao = NotaStatusDaAutoridade(status);
    if (situacao) v.NFeEnviada = false;

    // 7. A note authorised already has its document: the one rebuilt here
    // stands for it only when the authority's protocol is for this very
    // document (its digest), and is then kept with that protocol. Any other
    // rebuilt copy is signed but not authorised, and is not stored as the
    // note's document: the workstation that holds the authorised file stores it.
    const bool autorizada = (situacao && situacao->nfimp == QLatin1String("S")) || c.temProtocolo || autorizadaNoServidor(n);
    if (autorizada) {
        const QByteArray processada = nfe::NFeProcessada(NotasFiscais, c.conteudo);
        if (!processada.isEmpty()) NotasFiscais = processada;
        else v.NFeXmlGerado = false;
    }
    if (v.NFeXmlGerado) {
        // Stored only when the server holds it.
        try {
            NotaXmlLocalGravar(n, QLatin1Char('D'), NotasFiscais, QStringLiteral("o documento da nota"));
            v.NFeXmlGravado = true;
        } catch (const DbError&) {
            ErroSqlRegistrar(NotaXmlLocalSql(), QStringLiteral("Faturamento"), QStringLiteral("Nota Fiscal"), QStringLiteral("Envio de cupom para banco"));
        }
        try {
            NotaXmlSuporteGravar(n.empresa, n, QLatin1Char('D'), NotasFiscais);
        } catch (const DbError&) {
            ErroSqlRegistrar(NotaXmlSuporteSql(), QStringLiteral("Faturamento"), QStringLiteral("Cupom NFCe"), QStringLiteral("Envio de cupom para cloud"));
        }
    }

    // 8. An answer that says nothing of the note (no answer, 217 for the
    // rebuilt key, a paralysed service, a refused certificate) leaves an
    // issued or cancelled note as it is. A document built now that the
    // authority does not hold is dated as sent, for the emitter program or a
    // new issue; never a note the server holds as issued.
    {
        SqlQuery q(&DM1->ADOCExecut);
        // The sending's date is the server's clock, no value sent.
        QVariantMap valores{{QStringLiteral("VALIDSN"), QStringLiteral("S")}};
        if (situacao) {
            q.setText(QStringLiteral("update NOTA_FISCAL set NFIMP=:NFIMP,VALIDSN='S',CANCELADA=:CAN\n"
                                     "where EMPCODIGO=:EMP and NF=:NF and MODELO=:MOD AND SERIE=:SER"));
            q.setParam(QStringLiteral("NFIMP"), situacao->nfimp);
            q.setParam(QStringLiteral("CAN"), situacao->cancelada);
            valores.insert(QStringLiteral("NFIMP"), situacao->nfimp);
            valores.insert(QStringLiteral("CANCELADA"), situacao->cancelada);
        } else {
            q.setText(QStringLiteral("update NOTA_FISCAL set VALIDSN='S'\n") + (v.NFeEnviada && !autorizada ? QStringLiteral(",DATENVIO=getdate()\n") : QString())
                      + QStringLiteral("where EMPCODIGO=:EMP and NF=:NF and MODELO=:MOD AND SERIE=:SER"));
        }
        NotaVincular(q, n);
        notaRefeitaGravar(n, QStringLiteral("a situação da nota refeita"), q, Db::Linha{QStringLiteral("NOTA_FISCAL"), NotaLinhaChave(n), valores});
    }

    // 9. The file as every workstation names it, kept beside the database's copy.
    const QDate emissao = QDate(2000 + chave.mid(2, 2).toInt(), chave.mid(4, 2).toInt(), 1);
    const QString pasta = PastaDocumentoDerivada(ACBrNFe1.arquivos, ACBrNFe1.arquivos.pathNFe, NumerosExtrair(v.Config.EMPCNPJ),
                                                 n.modelo == QLatin1String("65") ? QStringLiteral("NFCe") : QStringLiteral("NFe"), emissao);
    v.NFeArquivoXml = (pasta + QLatin1Char('\\') + chave + QStringLiteral("-nfe.xml")).left(300);
    ArquivoFiscalGravar(v.NFeArquivoXml, NotasFiscais);
    v.NFeArquivoPdf.clear();
    v.NFeChave = id.left(60);
    // Only this note's own answer gives its protocol; nothing was transmitted, so there is no receipt.
    const QString protocolo = c.nProt.left(70);

    // 10.
    {
        SqlQuery q(&DM1->ADOCExecut);
        // The form of issue the document carries, not the setting.
        const int tipEnv = tpEmis.toInt();
        QString sets = QStringLiteral("Update NOTA_FISCAL_NFe set CHAVE=:CHAVE\n,ARQXML=:ARQ\n");
        if (!protocolo.isEmpty()) sets += QStringLiteral(",PROTOCOLO=:PROT\n");
        if (tipEnv > 0) sets += QStringLiteral(",TIPENV=:TIP\n");
        q.setText(QStringLiteral("IF EXISTS(SELECT CODNF FROM NOTA_FISCAL_NFe Where EMPCODIGO=:EMP and CODNF=:NF and MODELO=:MOD AND SERIE=:SER)\n"
                                 "BEGIN\n")
                  + sets
                  + QStringLiteral("Where EMPCODIGO=:EMP and CODNF=:NF and MODELO=:MOD AND SERIE=:SER\nEND\nELSE\nBEGIN\n"
                                   "Insert Into NOTA_FISCAL_NFe(EMPCODIGO,CODNF,MODELO,SERIE,CHAVE,ARQXML,ARQPDF,RECIBO,DPEC,TIPENV,NREC,PROTOCOLO)"
                                   "Values(:EMP,:NF,:MOD,:SER,:CHAVE,:ARQ,'','','',:TIP,'',:PROT)\nEND"));
        NotaVincular(q, n);
        q.setParam(QStringLiteral("CHAVE"), v.NFeChave);
        q.setParam(QStringLiteral("ARQ"), v.NFeArquivoXml);
        q.setParam(QStringLiteral("PROT"), protocolo);
        q.setParam(QStringLiteral("TIP"), tipEnv);
        QVariantMap chaveNFe = NotaLinhaChave(n);
        chaveNFe.insert(QStringLiteral("CODNF"), chaveNFe.take(QStringLiteral("NF")));
        QVariantMap valores{{QStringLiteral("CHAVE"), v.NFeChave}, {QStringLiteral("ARQXML"), v.NFeArquivoXml}};
        if (!protocolo.isEmpty()) valores.insert(QStringLiteral("PROTOCOLO"), protocolo);
        if (tipEnv > 0) valores.insert(QStringLiteral("TIPENV"), tipEnv);
        notaRefeitaGravar(n, QStringLiteral("a chave da nota refeita"), q, Db::Linha{QStringLiteral("NOTA_FISCAL_NFe"), chaveNFe, valores});
    }
}

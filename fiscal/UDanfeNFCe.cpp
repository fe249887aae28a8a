#include "UDanfeNFCe.h"

#include "UCupomNFCe.h"
#include "UDMS1.h"
#include "UDanfeNFe.h"
#include "core/UFunctions.h"
#include "core/Unit_Imp_Padrao_Geral.h"
#include "platform/nfe/ComponenteNFe.h"
#include "platform/nfe/NFeErro.h"
#include "platform/report/Report.h"
#include "platform/textprint/TextPrint.h"
#include "platform/ui/Ui.h"

#include "platform/nfe/XmlLeitura.h"

#include <algorithm>

namespace {

Money valor(const QString& t) { return Money::parse(t).value_or(Money()); }

QString br(Money v) { return v.toBr(2); }

} // namespace

DanfeNFCeDados DanfeDadosLer(const QByteArray& xml)
{
    DanfeNFCeDados d;
    QString logradouro, numero, bairro, municipio, uf;
    // Elements that hold only text.
    static const QStringList folhas{"nNF", "serie", "dhEmi", "tpAmb", "CNPJ", "CPF", "xNome", "xFant", "IE", "xLgr", "nro",
                                    "xBairro", "xMun", "UF", "cProd", "xProd", "uCom", "qCom", "vUnCom", "vProd", "vDesc",
                                    "vFrete", "vNF", "tPag", "xPag", "vPag", "vTroco", "qrCode", "urlChave",
                                    "natOp", "NCM", "CFOP", "vBC", "vICMS", "infCpl", "nProt", "dhRecbto", "mod",
                                    "vBCST", "vST", "vSeg", "vOutro", "vIPI", "infAdFisco", "tpNF",
                                    "orig", "CST", "CSOSN", "pICMS", "pIPI", "modFrete", "xEnder", "placa", "RNTC",
                                    "qVol", "esp", "marca", "nVol", "pesoL", "pesoB", "IM", "vServ", "vISS",
                                    "dhSaiEnt", "xCpl", "CEP", "fone", "IEST", "nFat", "vOrig", "vLiq", "nDup", "dVenc", "vDup",
                                    "infAdProd", "CRT"};
    auto grupo = [&](const QString& n, const QXmlStreamAttributes& at) {
        if (n == QLatin1String("infNFe")) d.chave = at.value(QLatin1String("Id")).toString().mid(3);
        if (n == QLatin1String("det")) {
            d.itens.emplace_back();
            d.itens.back().nItem = at.value(QLatin1String("nItem")).toString();
        }
        if (n == QLatin1String("detPag")) d.pagamentos.emplace_back();
        if (n == QLatin1String("vol")) d.volumes.emplace_back();
        if (n == QLatin1String("ISSQNtot")) d.temIssqn = true;
        if (n == QLatin1String("cobr")) d.temCobranca = true;
        if (n == QLatin1String("fat")) d.temFatura = true;
        if (n == QLatin1String("dup")) d.duplicatas.emplace_back();
    };
    auto folha = [&](const QString& pai, const QString& n, const QString& v) {
        if (pai == QLatin1String("ide")) {
            if (n == QLatin1String("nNF")) d.nNF = v;
            else if (n == QLatin1String("serie")) d.serie = v;
            else if (n == QLatin1String("dhEmi")) d.emissao = QDateTime::fromString(v, Qt::ISODate);
            else if (n == QLatin1String("tpAmb")) d.tpAmb = v.toInt();
            else if (n == QLatin1String("natOp")) d.natOp = v;
            else if (n == QLatin1String("mod")) d.modelo = v;
            else if (n == QLatin1String("tpNF")) d.tpNF = v;
            else if (n == QLatin1String("dhSaiEnt")) d.saida = QDateTime::fromString(v, Qt::ISODate);
        } else if (pai == QLatin1String("infProt")) {
            if (n == QLatin1String("nProt")) d.nProt = v;
            else if (n == QLatin1String("dhRecbto")) d.autorizacao = QDateTime::fromString(v, Qt::ISODate);
        } else if (pai == QLatin1String("enderDest")) {
            if (n == QLatin1String("xLgr") || n == QLatin1String("nro") || n == QLatin1String("xBairro") || n == QLatin1String("xMun")
                || n == QLatin1String("UF"))
                d.destEndereco += (d.destEndereco.isEmpty() ? QString() : QStringLiteral(", ")) + v;
            if (n == QLatin1String("xLgr")) d.destLgr = v;
            else if (n == QLatin1String("nro")) d.destNro = v;
            else if (n == QLatin1String("xCpl")) d.destCpl = v;
            else if (n == QLatin1String("xBairro")) d.destBairro = v;
            else if (n == QLatin1String("xMun")) d.destMun = v;
            else if (n == QLatin1String("UF")) d.destUF = v;
            else if (n == QLatin1String("CEP")) d.destCEP = v;
            else if (n == QLatin1String("fone")) d.destFone = v;
        } else if (pai == QLatin1String("fat")) {
            if (n == QLatin1String("nFat")) d.nFat = v;
            else if (n == QLatin1String("vOrig")) d.fatVOrig = valor(v);
            else if (n == QLatin1String("vDesc")) d.fatVDesc = valor(v);
            else if (n == QLatin1String("vLiq")) d.fatVLiq = valor(v);
        } else if (pai == QLatin1String("dup") && !d.duplicatas.empty()) {
            auto& u = d.duplicatas.back();
            if (n == QLatin1String("nDup")) u.nDup = v;
            else if (n == QLatin1String("dVenc")) u.dVenc = QDate::fromString(v, Qt::ISODate);
            else if (n == QLatin1String("vDup")) u.vDup = valor(v);
        } else if (pai == QLatin1String("infAdic")) {
            if (n == QLatin1String("infCpl")) d.infCpl = v;
            else if (n == QLatin1String("infAdFisco")) d.infAdFisco = v;
        } else if (pai == QLatin1String("emit")) {
            if (n == QLatin1String("CNPJ")) d.emitCnpj = v;
            else if (n == QLatin1String("xNome")) d.emitNome = v;
            else if (n == QLatin1String("xFant")) d.emitFantasia = v;
            else if (n == QLatin1String("IE")) d.emitIE = v;
            else if (n == QLatin1String("IM")) d.emitIM = v;
            else if (n == QLatin1String("IEST")) d.emitIEST = v;
            else if (n == QLatin1String("CRT")) d.emitCRT = v;
        } else if (pai == QLatin1String("transp")) {
            if (n == QLatin1String("modFrete")) d.modFrete = v;
        } else if (pai == QLatin1String("transporta")) {
            if (n == QLatin1String("CNPJ")) d.transpCnpj = v;
            else if (n == QLatin1String("CPF")) d.transpCpf = v;
            else if (n == QLatin1String("xNome")) d.transpNome = v;
            else if (n == QLatin1String("IE")) d.transpIE = v;
            else if (n == QLatin1String("xEnder")) d.transpEndereco = v;
            else if (n == QLatin1String("xMun")) d.transpMunicipio = v;
            else if (n == QLatin1String("UF")) d.transpUF = v;
        } else if (pai == QLatin1String("veicTransp")) {
            if (n == QLatin1String("placa")) d.veicPlaca = v;
            else if (n == QLatin1String("UF")) d.veicUF = v;
            else if (n == QLatin1String("RNTC")) d.veicRNTC = v;
        } else if (pai == QLatin1String("vol") && !d.volumes.empty()) {
            auto& o = d.volumes.back();
            if (n == QLatin1String("qVol")) o.qVol = v;
            else if (n == QLatin1String("esp")) o.esp = v;
            else if (n == QLatin1String("marca")) o.marca = v;
            else if (n == QLatin1String("nVol")) o.nVol = v;
            else if (n == QLatin1String("pesoL")) o.pesoL = valor(v);
            else if (n == QLatin1String("pesoB")) o.pesoB = valor(v);
        } else if (pai == QLatin1String("ISSQNtot")) {
            if (n == QLatin1String("vServ")) d.vServ = valor(v);
            else if (n == QLatin1String("vBC")) d.vBCISS = valor(v);
            else if (n == QLatin1String("vISS")) d.vISS = valor(v);
        } else if (pai == QLatin1String("enderEmit")) {
            if (n == QLatin1String("xLgr")) logradouro = v;
            else if (n == QLatin1String("nro")) numero = v;
            else if (n == QLatin1String("xBairro")) bairro = v;
            else if (n == QLatin1String("xMun")) municipio = v;
            else if (n == QLatin1String("UF")) uf = v;
            else if (n == QLatin1String("CEP")) d.emitCEP = v;
            else if (n == QLatin1String("fone")) d.emitFone = v;
        } else if (pai == QLatin1String("dest")) {
            if (n == QLatin1String("CPF")) d.destCpf = v;
            else if (n == QLatin1String("CNPJ")) d.destCnpj = v;
            else if (n == QLatin1String("xNome")) d.destNome = v;
            else if (n == QLatin1String("IE")) d.destIE = v;
        } else if (pai == QLatin1String("det") && n == QLatin1String("infAdProd") && !d.itens.empty()) {
            d.itens.back().infAdProd = v;
        } else if (pai == QLatin1String("prod") && !d.itens.empty()) {
            auto& i = d.itens.back();
            if (n == QLatin1String("cProd")) i.cProd = v;
            else if (n == QLatin1String("xProd")) i.xProd = v;
            else if (n == QLatin1String("uCom")) i.uCom = v;
            else if (n == QLatin1String("qCom")) i.qCom = valor(v);
            else if (n == QLatin1String("vUnCom")) i.vUnCom = valor(v);
            else if (n == QLatin1String("vProd")) i.vProd = valor(v);
            else if (n == QLatin1String("NCM")) i.NCM = v;
            else if (n == QLatin1String("CFOP")) i.CFOP = v;
        } else if (pai.startsWith(QLatin1String("ICMS")) && pai != QLatin1String("ICMSTot") && !pai.startsWith(QLatin1String("ICMSUF"))
                   && !d.itens.empty()) {
            // The item's ICMS group (ICMS00, ICMS20, ICMSSN102...).
            auto& i = d.itens.back();
            if (n == QLatin1String("orig")) i.cst = v + i.cst;
            else if (n == QLatin1String("CST") || n == QLatin1String("CSOSN")) i.cst += v;
            else if (n == QLatin1String("vBC")) i.vBC = valor(v);
            else if (n == QLatin1String("pICMS")) i.pICMS = valor(v);
            else if (n == QLatin1String("vICMS")) i.vICMS = valor(v);
        } else if (pai == QLatin1String("IPITrib") && !d.itens.empty()) {
            if (n == QLatin1String("vIPI")) d.itens.back().vIPI = valor(v);
            else if (n == QLatin1String("pIPI")) d.itens.back().pIPI = valor(v);
        } else if (pai == QLatin1String("ICMSTot")) {
            if (n == QLatin1String("vProd")) d.vProd = valor(v);
            else if (n == QLatin1String("vDesc")) d.vDesc = valor(v);
            else if (n == QLatin1String("vFrete")) d.vFrete = valor(v);
            else if (n == QLatin1String("vNF")) d.vNF = valor(v);
            else if (n == QLatin1String("vBC")) d.vBC = valor(v);
            else if (n == QLatin1String("vICMS")) d.vICMS = valor(v);
            else if (n == QLatin1String("vBCST")) d.vBCST = valor(v);
            else if (n == QLatin1String("vST")) d.vST = valor(v);
            else if (n == QLatin1String("vSeg")) d.vSeg = valor(v);
            else if (n == QLatin1String("vOutro")) d.vOutro = valor(v);
            else if (n == QLatin1String("vIPI")) d.vIPI = valor(v);
        } else if (pai == QLatin1String("detPag") && !d.pagamentos.empty()) {
            if (n == QLatin1String("tPag")) d.pagamentos.back().tPag = v;
            else if (n == QLatin1String("xPag")) d.pagamentos.back().xPag = v;
            else if (n == QLatin1String("vPag")) d.pagamentos.back().vPag = valor(v);
        } else if (pai == QLatin1String("pag") && n == QLatin1String("vTroco")) {
            d.vTroco = valor(v);
        } else if (pai == QLatin1String("infNFeSupl")) {
            if (n == QLatin1String("qrCode")) d.qrCode = v.trimmed();
            else if (n == QLatin1String("urlChave")) d.urlChave = v.trimmed();
        }
    };
    const bool ok = nfe::XmlPercorrer(xml, folhas, grupo, folha);
    if (!ok || d.chave.size() != 44 || (d.chave.mid(20, 2) != QLatin1String("65") && d.chave.mid(20, 2) != QLatin1String("55")))
        throw nfe::NFeErro(QStringLiteral("O XML informado não é uma NF-e nem uma NFC-e."));
    d.modelo = d.chave.mid(20, 2);
    d.emitEndereco = logradouro + QStringLiteral(", ") + numero + QStringLiteral(", ") + bairro + QStringLiteral(", ") + municipio
        + QStringLiteral(", ") + uf;
    return d;
}

QImage DanfeLogoCarregar(const QString& caminho)
{
    if (caminho.trimmed().isEmpty()) return {};
    try {
        return QImage(nfe::CaminhoFiscal(caminho));
    } catch (const nfe::NFeErro&) {
        return {};
    }
}

DanfeNFCeDados DanfeNFCeLer(const QByteArray& xml)
{
    DanfeNFCeDados d;
    try {
        d = DanfeDadosLer(xml);
    } catch (const nfe::NFeErro&) {
        d.modelo.clear();
    }
    if (d.modelo != QLatin1String("65")) throw nfe::NFeErro(QStringLiteral("O XML informado não é uma NFC-e."));
    return d;
}

QString DanfeFormaPagamento(const QString& tPag, const QString& xPag)
{
    static const QHash<QString, QString> nomes{
        {"01", "Dinheiro"}, {"02", "Cheque"}, {"03", "Cartão de Crédito"}, {"04", "Cartão de Débito"}, {"05", "Crédito Loja"},
        {"10", "Vale Alimentação"}, {"11", "Vale Refeição"}, {"12", "Vale Presente"}, {"13", "Vale Combustível"},
        {"15", "Boleto Bancário"}, {"16", "Depósito Bancário"}, {"17", "PIX"}, {"18", "Transferência bancária"},
        {"19", "Programa de fidelidade"}, {"90", "Sem pagamento"}};
    if (tPag == QLatin1String("99")) return xPag.isEmpty() ? QStringLiteral("Outros") : xPag;
    return nomes.value(tPag, QStringLiteral("Outros"));
}

QString DanfeNumero(Money v, int casas, bool agrupar)
{
    casas = std::clamp(casas, 0, 4);
    while (casas < 4 && v.rounded(casas) != v) ++casas;
    return v.toBr(casas, agrupar);
}

QString DanfeDocumentoFormatar(const QString& d)
{
    if (d.size() == 11) return QStringLiteral("%1.%2.%3-%4").arg(d.mid(0, 3), d.mid(3, 3), d.mid(6, 3), d.mid(9, 2));
    if (d.size() == 14) return QStringLiteral("%1.%2.%3/%4-%5").arg(d.mid(0, 2), d.mid(2, 3), d.mid(5, 3), d.mid(8, 4), d.mid(12, 2));
    return d;
}

QString DanfeChaveFormatada(const QString& chave)
{
    QStringList g;
    for (int i = 0; i < chave.size(); i += 4) g << chave.mid(i, 4);
    return g.join(QLatin1Char(' '));
}

void DanfeNFCeMontar(report::Report& r, const DanfeNFCeDados& d, const DanfeNFCeOpcoes& o)
{
    using report::Style;
    report::PageSetup p = report::PageSetup::receipt80();
    p.marginsMm = QMarginsF(o.margemEsquerda, o.margemSuperior, o.margemDireita, o.margemInferior);
    r.page(p);
    const double w = p.usableWidth();
    const Style normal = Style().size(7);
    const Style centro = Style(normal).center().stretch();
    const Style negrito = Style(normal).bold().center().stretch();
    const bool homologacao = d.tpAmb == 2;

    // I. Issuer. II. The document's name.
    report::Band& t = r.title();
    double y = 0;
    auto linha = [&](report::Band& b, const QString& texto, const Style& s, double h = 3.2) {
        b.text(0, y, w, h, texto, s);
        y += h;
    };
    auto traco = [&](report::Band& b) {
        b.line(0, y + 0.6, w, y + 0.6);
        y += 1.4;
    };
    if (!o.logo.isNull()) {
        // Centred, its proportions kept, at most 16 mm high.
        const double altura = std::min(16.0, w * o.logo.height() / std::max(1, o.logo.width()));
        const double largura = altura * o.logo.width() / std::max(1, o.logo.height());
        t.image((w - largura) / 2, y, largura, altura, o.logo).named(QStringLiteral("Logo"));
        y += altura + 1;
    }
    if (o.nomeFantasia && !d.emitFantasia.isEmpty()) {
        linha(t, d.emitFantasia, Style(negrito).size(8), 3.6);
        linha(t, d.emitNome, centro);
    } else {
        linha(t, d.emitNome, negrito);
    }
    linha(t, QStringLiteral("CNPJ: ") + DanfeDocumentoFormatar(d.emitCnpj) + QStringLiteral("  IE: ") + d.emitIE, centro);
    linha(t, d.emitEndereco, centro, 6.4);
    traco(t);
    linha(t, QStringLiteral("Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica"), negrito, 6.4);
    if (homologacao) linha(t, QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"), negrito, 6.4);
    if (o.cancelada) linha(t, QStringLiteral("NFC-e CANCELADA"), Style(negrito).size(10), 5);
    traco(t);
    t.text(0, y, 10, 3.2, QStringLiteral("Código"), Style(normal).bold());
    t.text(10, y, w - 10, 3.2, QStringLiteral("Descrição"), Style(normal).bold());
    y += 3.2;
    t.text(0, y, w, 3.2, QStringLiteral("Qtde  Un  x  Vl Unit  =  Vl Total"), Style(normal).bold().right());
    y += 3.2;
    t.height(y);

    // III. Items.
    std::vector<QVariantList> linhas;
    for (const auto& i : d.itens)
        linhas.push_back({i.nItem, i.cProd, i.xProd,
                          DanfeNumero(i.qCom, o.casasQuantidade, false) + QStringLiteral(" ") + i.uCom + QStringLiteral(" x ")
                              + DanfeNumero(i.vUnCom, o.casasValor),
                          br(i.vProd)});
    r.setData({"ITEM", "CODIGO", "DESCRICAO", "CONTA", "TOTAL"}, std::move(linhas));
    report::Band& det = r.detail();
    det.height(6.6);
    det.text(0, 0, w, 3.2, QStringLiteral("{ITEM} {CODIGO} {DESCRICAO}"), Style(normal).stretch());
    det.text(0, 3.3, w - 16, 3.2, QStringLiteral("{CONTA}"), Style(normal).right());
    det.field(w - 16, 3.3, 16, 3.2, QStringLiteral("TOTAL"), Style(normal).right());

    // IV. Totals and payments; V. consultation; VI. consumer; VII. identification; VIII. QR code.
    report::Band& s = r.summary();
    y = 0;
    traco(s);
    auto par = [&](const QString& rotulo, const QString& v, bool b = false) {
        s.text(0, y, w - 22, 3.2, rotulo, Style(normal).bold(b));
        s.text(w - 22, y, 22, 3.2, v, Style(normal).bold(b).right());
        y += 3.2;
    };
    par(QStringLiteral("Qtde. total de itens"), QString::number(d.itens.size()));
    par(QStringLiteral("Valor total R$"), br(d.vProd));
    if (d.vDesc > Money()) par(QStringLiteral("Descontos R$"), br(d.vDesc));
    if (d.vFrete > Money()) par(QStringLiteral("Frete R$"), br(d.vFrete));
    par(QStringLiteral("Valor a Pagar R$"), br(d.vNF), true);
    par(QStringLiteral("FORMA PAGAMENTO"), QStringLiteral("VALOR PAGO R$"), true);
    for (const auto& pg : d.pagamentos) par(DanfeFormaPagamento(pg.tPag, pg.xPag), br(pg.vPag));
    if (d.vTroco > Money()) par(QStringLiteral("Troco R$"), br(d.vTroco));
    traco(s);
    linha(s, QStringLiteral("Consulte pela Chave de Acesso em"), negrito);
    linha(s, d.urlChave, centro);
    linha(s, DanfeChaveFormatada(d.chave), centro);
    traco(s);
    if (!d.destCpf.isEmpty())
        linha(s, QStringLiteral("CONSUMIDOR - CPF ") + DanfeDocumentoFormatar(d.destCpf) + (d.destNome.isEmpty() ? QString() : QStringLiteral(" - ") + d.destNome), centro, 6.4);
    else if (!d.destCnpj.isEmpty())
        linha(s, QStringLiteral("CONSUMIDOR - CNPJ ") + DanfeDocumentoFormatar(d.destCnpj) + (d.destNome.isEmpty() ? QString() : QStringLiteral(" - ") + d.destNome), centro, 6.4);
    else
        linha(s, QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO"), negrito);
    traco(s);
    linha(s, QStringLiteral("NFC-e nº ") + d.nNF + QStringLiteral(" Série ") + d.serie + QLatin1Char(' ')
                 + d.emissao.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), negrito);
    linha(s, QStringLiteral("Protocolo de autorização: ") + o.protocolo, centro);
    if (o.autorizacao.isValid())
        linha(s, QStringLiteral("Data de autorização: ") + o.autorizacao.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), centro);
    if (homologacao) linha(s, QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"), negrito, 6.4);
    y += 1;
    const double lado = 34;
    s.barcodeText((w - lado) / 2, y, lado, lado, report::BarcodeType::QrCode, d.qrCode);
    y += lado + 1;
    if (!o.sistema.isEmpty()) linha(s, o.sistema, Style(normal).size(6).center());
    s.height(y);
}

void CupomDanfeImprimir(bool direto) { CupomDanfeImprimir(direto ? DanfeSaidaModo::Direto : DanfeSaidaModo::Visualizar); }

void CupomDanfeImprimir(DanfeSaidaModo modo)
{
    if (CupomNFCe.XmlAssinado.isEmpty()) throw nfe::NFeErro(QStringLiteral("Nenhum cupom autorizado para imprimir."));
    DanfeNFCeDados d = DanfeNFCeLer(CupomNFCe.XmlAssinado);
    if (d.nProt.isEmpty()) d.nProt = CupomNFCe.CupomProtocolo;
    const nfe::RenderizadorDanfe& cfg = *DMS1->ACBrNFe1.danfe;
    report::Report r(QStringLiteral("cupom NFCe"));
    DanfeMontar(r, d, cfg, DMS1->DanfeCancelada, 0);
    DanfeSaidaEnviar(r, modo, cfg.impressora);
}

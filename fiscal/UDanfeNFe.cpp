#include "UDanfeNFe.h"

#include "core/UFunctions.h"
#include "core/Unit_Imp_Padrao_Geral.h"
#include "platform/nfe/ClienteSoap.h"
#include "platform/nfe/ComponenteNFe.h"
#include "platform/nfe/NFeErro.h"
#include "platform/report/Report.h"
#include "platform/textprint/TextPrint.h"
#include "platform/ui/Ui.h"
#include "printing/UDMPrint.h"

#include <QDir>
#include <QRegularExpression>
#include <QFileInfo>
#include <iterator>
#include <memory>

QString DanfeModFreteTexto(const QString& modFrete)
{
    static const std::pair<const char*, const char*> textos[] = {
        {"0", "0-Por conta do Rem"}, {"1", "1-Por conta do Dest"}, {"2", "2-Por conta de Terceiros"},
        {"3", "3-Próprio por conta do Rem"}, {"4", "4-Próprio por conta do Dest"}, {"9", "9-Sem Transporte"}};
    for (const auto& [codigo, texto] : textos)
        if (modFrete.trimmed() == QLatin1String(codigo)) return QString::fromUtf8(texto);
    return modFrete;
}

namespace {

QString DanfeNumeroNota(const QString& nNF) { return QStringLiteral("Nº ") + nNF.rightJustified(9, QLatin1Char('0')); }

QString DanfeCep(const QString& cep)
{
    const QString d = NumerosExtrair(cep);
    return d.size() == 8 ? d.left(5) + QLatin1Char('-') + d.mid(5) : cep;
}

QString DanfeFone(const QString& fone)
{
    const QString d = NumerosExtrair(fone);
    if (d.size() == 10) return QStringLiteral("(%1) %2-%3").arg(d.left(2), d.mid(2, 4), d.mid(6));
    if (d.size() == 11) return QStringLiteral("(%1) %2-%3").arg(d.left(2), d.mid(2, 5), d.mid(7));
    return fone;
}

} // namespace

void DanfeNFeMontar(report::Report& r, const DanfeNFCeDados& d, const DanfeNFeOpcoes& o)
{
    using report::Style;
    report::PageSetup p = report::PageSetup::A4();
    p.marginsMm = QMarginsF(o.margemEsquerda, o.margemSuperior, o.margemDireita, o.margemInferior);
    r.page(p);
    const double w = p.usableWidth();
    // The taxpayer manual's families: Times New Roman and Courier New, here
    // their metric twins, so that every field keeps the width it was laid
    // out for. Captions in capitals of at least 6 points; the note's number,
    // series, sheet and direction in bold of at least 10 points.
    const Style serif = Style().family(QStringLiteral("Liberation Serif"));
    const Style mono = Style().family(QStringLiteral("Liberation Mono"));
    const Style rotulo = Style(serif).size(6);
    const Style valor = Style(serif).size(8).bold();
    const Style identificador = Style(serif).size(10).bold();
    // The items' column headings may be of 5 points.
    const Style rotuloItens = Style(serif).size(5.5);
    const Style normal = Style(serif).size(7);
    const QString dataFormato = QStringLiteral("dd/MM/yyyy");

    // A box with its caption above its value.
    auto caixa = [&](report::Band& b, double x, double y, double cw, const QString& titulo, const QString& v, bool direita = false) {
        b.frame(x, y, cw, 8);
        b.text(x + 0.8, y + 0.4, cw - 1.6, 2.6, titulo, rotulo);
        b.text(x + 0.8, y + 3.2, cw - 1.6, 4.4, v, direita ? Style(valor).right() : valor);
    };
    auto secao = [&](report::Band& b, double y, const QString& titulo) { b.text(0, y, w, 3, titulo, Style(rotulo).bold()); };

    // The identification of the issuer and of the note, with its key and the
    // key's barcode: the first page has it below the receipt stub, every
    // later page at its top. Returns the height it takes.
    auto identificacao = [&](report::Band& t, double y) {
        const double y0 = y;
        t.frame(0, y, w * 0.42, 30);
        double xe = 0;
        if (!o.logo.isNull()) {
            // At the box's left, its proportions kept, within 26 x 26 mm.
            const double escala = std::min(26.0 / std::max(1, o.logo.width()), 26.0 / std::max(1, o.logo.height()));
            const double lw = o.logo.width() * escala, lh = o.logo.height() * escala;
            t.image(2, y + (30 - lh) / 2, lw, lh, o.logo).named(QStringLiteral("Logo"));
            xe = lw + 2;
        }
        QString endereco = d.emitEndereco;
        if (!d.emitCEP.isEmpty()) endereco += QStringLiteral("\nCEP ") + DanfeCep(d.emitCEP);
        if (!d.emitFone.isEmpty()) endereco += (d.emitCEP.isEmpty() ? QStringLiteral("\n") : QStringLiteral(" - ")) + QStringLiteral("Fone ") + DanfeFone(d.emitFone);
        t.text(xe + 2, y + 2, w * 0.42 - xe - 4, 6, d.emitNome, Style(serif).size(10).bold().center().wrap());
        t.text(xe + 2, y + 10, w * 0.42 - xe - 4, 14, endereco, Style(normal).center().wrap());
        t.frame(w * 0.42, y, w * 0.18, 30);
        t.text(w * 0.42, y + 0.8, w * 0.18, 5, QStringLiteral("DANFE"), Style(serif).size(12).bold().center());
        const double xm = w * 0.42, wm = w * 0.18;
        t.text(xm + 1, y + 5.4, wm - 2, 7, QStringLiteral("DOCUMENTO AUXILIAR DA NOTA FISCAL ELETRÔNICA"), Style(normal).size(6.5).center().wrap());
        // Both directions, and the note's digit in its box.
        t.text(xm + 3, y + 12.6, wm - 14, 3, QStringLiteral("0 - ENTRADA"), Style(normal));
        t.text(xm + 3, y + 15.6, wm - 14, 3, QStringLiteral("1 - SAÍDA"), Style(normal));
        t.frame(xm + wm - 10, y + 12.8, 6, 5.4);
        t.text(xm + wm - 10, y + 13.2, 6, 4.6, d.tpNF == QLatin1String("0") ? QStringLiteral("0") : QStringLiteral("1"), Style(identificador).center())
            .named(QStringLiteral("TipoOperacao"));
        t.text(xm, y + 18.8, wm, 3.8, DanfeNumeroNota(d.nNF), Style(identificador).center()).named(QStringLiteral("Numero"));
        t.text(xm, y + 22.5, wm, 3.8, QStringLiteral("SÉRIE ") + d.serie, Style(identificador).center()).named(QStringLiteral("Serie"));
        t.text(xm, y + 26.1, wm, 3.8, QStringLiteral("FOLHA {PAGE}/{PAGES}"), Style(identificador).center()).named(QStringLiteral("Folha"));
        const double xc = w * 0.60, wc = w * 0.40;
        t.frame(xc, y, wc, 30);
        // Clear of the frame on both sides, as readers want a quiet zone.
        t.barcodeText(xc + 6, y + 1.5, wc - 12, 9.5, report::BarcodeType::Code128, d.chave);
        t.text(xc + 1, y + 12, wc - 2, 2.6, QStringLiteral("CHAVE DE ACESSO"), rotulo);
        t.text(xc + 1, y + 15, wc - 2, 4, DanfeChaveFormatada(d.chave), Style(mono).size(6.5).bold().center());
        t.text(xc + 1, y + 20, wc - 2, 9,
               QStringLiteral("Consulta de autenticidade no portal nacional da NF-e www.nfe.fazenda.gov.br/portal ou no site da Sefaz Autorizadora"),
               Style(normal).center().wrap());
        y += 30;
        caixa(t, 0, y, w * 0.6, QStringLiteral("NATUREZA DA OPERAÇÃO"), d.natOp);
        caixa(t, w * 0.6, y, w * 0.4, QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"),
              d.nProt + (d.autorizacao.isValid() ? QStringLiteral(" ") + d.autorizacao.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString()));
        y += 8;
        caixa(t, 0, y, w / 3, QStringLiteral("INSCRIÇÃO ESTADUAL"), d.emitIE);
        caixa(t, w / 3, y, w / 3, QStringLiteral("INSCRIÇÃO ESTADUAL DO SUBST. TRIBUT."), d.emitIEST);
        caixa(t, 2 * w / 3, y, w / 3, QStringLiteral("CNPJ"), DanfeDocumentoFormatar(d.emitCnpj));
        y += 8;
        return y - y0;
    };

    struct Col { const char* titulo; double largura; bool direita; };
    // A Simples Nacional issuer's items carry a CSOSN, and the column says so.
    const char* situacao = d.emitCRT.trimmed() == QLatin1String("1") ? "CSOSN" : "CST";
    const Col cols[] = {{"CÓDIGO", 0.07, false},     {"DESCRIÇÃO", 0.24, false}, {"NCM", 0.06, false},      {situacao, 0.045, false},
                        {"CFOP", 0.035, false},      {"UN", 0.03, false},        {"QUANT.", 0.07, true},    {"V. UNIT.", 0.08, true},
                        {"V. TOTAL", 0.08, true},    {"BC ICMS", 0.065, true},   {"V. ICMS", 0.06, true},   {"V. IPI", 0.055, true},
                        {"ALÍQ. ICMS", 0.055, true}, {"ALÍQ. IPI", 0.055, true}};
    // The items' caption and column headings, on every page above its items.
    auto cabecalhoItens = [&](report::Band& b, double y) {
        secao(b, y, QStringLiteral("DADOS DOS PRODUTOS / SERVIÇOS"));
        y += 3;
        double x = 0;
        for (const Col& c : cols) {
            // Narrow columns take their caption on two lines.
            b.frame(x, y, w * c.largura, 6);
            b.text(x + 0.5, y + 0.4, w * c.largura - 1, 5.4, QString::fromUtf8(c.titulo),
                   c.direita ? Style(rotuloItens).bold().right().wrap() : Style(rotuloItens).bold().wrap())
                .named(QStringLiteral("Coluna"));
            x += w * c.largura;
        }
        return 9.0;
    };

    report::Band& t = r.title();
    double y = 0;
    // The receipt stub, signed by whoever receives the goods.
    {
        const double wn = 38;   // the note's number and series
        t.frame(0, y, w - wn, 8);
        t.text(1, y + 0.6, w - wn - 2, 7,
               QStringLiteral("RECEBEMOS DE ") + d.emitNome + QStringLiteral(" OS PRODUTOS E/OU SERVIÇOS CONSTANTES DA NOTA FISCAL ELETRÔNICA INDICADA AO LADO"),
               Style(normal).wrap());
        t.frame(0, y + 8, w * 0.22, 9);
        t.text(0.8, y + 8.4, w * 0.22 - 1.6, 2.6, QStringLiteral("DATA DE RECEBIMENTO"), rotulo);
        t.frame(w * 0.22, y + 8, w - wn - w * 0.22, 9);
        t.text(w * 0.22 + 0.8, y + 8.4, w - wn - w * 0.22 - 1.6, 2.6, QStringLiteral("IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR"), rotulo);
        t.frame(w - wn, y, wn, 17);
        t.text(w - wn, y + 1.5, wn, 5, QStringLiteral("NF-e"), Style(serif).size(11).bold().center());
        t.text(w - wn, y + 7, wn, 4, DanfeNumeroNota(d.nNF), Style(identificador).center());
        t.text(w - wn, y + 11.5, wn, 4, QStringLiteral("SÉRIE ") + d.serie, Style(identificador).center());
        y += 18.5;
        t.line(0, y, w, y, 0.1);
        y += 1.5;
    }
    y += identificacao(t, y);
    y += 2;
    secao(t, y, QStringLiteral("DESTINATÁRIO / REMETENTE"));
    y += 3;
    const double wd = w * 0.18;   // the dates' column
    caixa(t, 0, y, w * 0.58, QStringLiteral("NOME / RAZÃO SOCIAL"), d.destNome);
    caixa(t, w * 0.58, y, w - w * 0.58 - wd, QStringLiteral("CNPJ / CPF"), DanfeDocumentoFormatar(d.destCnpj.isEmpty() ? d.destCpf : d.destCnpj));
    caixa(t, w - wd, y, wd, QStringLiteral("DATA DA EMISSÃO"), d.emissao.isValid() ? d.emissao.toString(dataFormato) : QString());
    y += 8;
    QString endereco = d.destLgr;
    if (!d.destNro.isEmpty()) endereco += QStringLiteral(", ") + d.destNro;
    if (!d.destCpl.isEmpty()) endereco += QStringLiteral(" - ") + d.destCpl;
    caixa(t, 0, y, w * 0.46, QStringLiteral("ENDEREÇO"), endereco);
    caixa(t, w * 0.46, y, w * 0.23, QStringLiteral("BAIRRO / DISTRITO"), d.destBairro);
    caixa(t, w * 0.69, y, w - w * 0.69 - wd, QStringLiteral("CEP"), DanfeCep(d.destCEP));
    caixa(t, w - wd, y, wd, QStringLiteral("DATA DA SAÍDA/ENTRADA"), d.saida.isValid() ? d.saida.toString(dataFormato) : QString());
    y += 8;
    caixa(t, 0, y, w * 0.36, QStringLiteral("MUNICÍPIO"), d.destMun);
    caixa(t, w * 0.36, y, w * 0.20, QStringLiteral("FONE / FAX"), DanfeFone(d.destFone));
    caixa(t, w * 0.56, y, w * 0.06, QStringLiteral("UF"), d.destUF);
    caixa(t, w * 0.62, y, w - w * 0.62 - wd, QStringLiteral("INSCRIÇÃO ESTADUAL"), d.destIE);
    caixa(t, w - wd, y, wd, QStringLiteral("HORA DA SAÍDA/ENTRADA"), d.saida.isValid() ? d.saida.toString(QStringLiteral("HH:mm:ss")) : QString());
    y += 10;
    if (d.temCobranca) {
        // The invoice and its instalments, as the note's cobr group holds them.
        secao(t, y, QStringLiteral("FATURA / DUPLICATA"));
        y += 3;
        if (d.temFatura) {
            const double q4 = w / 4;
            caixa(t, 0, y, q4, QStringLiteral("NÚMERO DA FATURA"), d.nFat);
            caixa(t, q4, y, q4, QStringLiteral("VALOR ORIGINAL"), d.fatVOrig.toBr(2), true);
            caixa(t, 2 * q4, y, q4, QStringLiteral("VALOR DO DESCONTO"), d.fatVDesc.toBr(2), true);
            caixa(t, 3 * q4, y, q4, QStringLiteral("VALOR LÍQUIDO"), d.fatVLiq.toBr(2), true);
            y += 8;
        }
        const int porLinha = 6;
        const double wdup = w / porLinha;
        for (size_t i = 0; i < d.duplicatas.size(); ++i) {
            const auto& u = d.duplicatas[i];
            const double x = wdup * double(i % porLinha);
            if (i > 0 && i % porLinha == 0) y += 10;
            t.frame(x, y, wdup, 10);
            t.text(x + 0.8, y + 0.4, wdup - 1.6, 3, QStringLiteral("NÚM. ") + u.nDup, Style(normal).size(6.5));
            t.text(x + 0.8, y + 3.4, wdup - 1.6, 3, QStringLiteral("VENC. ") + (u.dVenc.isValid() ? u.dVenc.toString(dataFormato) : QString()),
                   Style(normal).size(6.5));
            t.text(x + 0.8, y + 6.4, wdup - 1.6, 3, QStringLiteral("VALOR R$ ") + u.vDup.toBr(2), Style(normal).size(6.5).bold());
        }
        if (!d.duplicatas.empty()) y += 10;
        y += 2;
    }
    secao(t, y, QStringLiteral("CÁLCULO DO IMPOSTO"));
    y += 3;
    const double c = w / 5;
    caixa(t, 0, y, c, QStringLiteral("BASE DE CÁLC. DO ICMS"), d.vBC.toBr(2), true);
    caixa(t, c, y, c, QStringLiteral("VALOR DO ICMS"), d.vICMS.toBr(2), true);
    caixa(t, 2 * c, y, c, QStringLiteral("BASE DE CÁLC. ICMS S.T."), d.vBCST.toBr(2), true);
    caixa(t, 3 * c, y, c, QStringLiteral("VALOR DO ICMS SUBST."), d.vST.toBr(2), true);
    caixa(t, 4 * c, y, c, QStringLiteral("V. TOTAL PRODUTOS"), d.vProd.toBr(2), true);
    y += 8;
    const double q = w / 6;
    caixa(t, 0, y, q, QStringLiteral("VALOR DO FRETE"), d.vFrete.toBr(2), true);
    caixa(t, q, y, q, QStringLiteral("VALOR DO SEGURO"), d.vSeg.toBr(2), true);
    caixa(t, 2 * q, y, q, QStringLiteral("DESCONTO"), d.vDesc.toBr(2), true);
    caixa(t, 3 * q, y, q, QStringLiteral("OUTRAS DESPESAS"), d.vOutro.toBr(2), true);
    caixa(t, 4 * q, y, q, QStringLiteral("VALOR TOTAL DO IPI"), d.vIPI.toBr(2), true);
    caixa(t, 5 * q, y, q, QStringLiteral("V. TOTAL DA NOTA"), d.vNF.toBr(2), true);
    y += 10;
    // The carrier and the volumes, as the note's transport group holds them.
    secao(t, y, QStringLiteral("TRANSPORTADOR / VOLUMES TRANSPORTADOS"));
    y += 3;
    caixa(t, 0, y, w * 0.30, QStringLiteral("NOME / RAZÃO SOCIAL"), d.transpNome);
    caixa(t, w * 0.30, y, w * 0.17, QStringLiteral("FRETE POR CONTA"), DanfeModFreteTexto(d.modFrete));
    caixa(t, w * 0.47, y, w * 0.12, QStringLiteral("CÓDIGO ANTT"), d.veicRNTC);
    caixa(t, w * 0.59, y, w * 0.12, QStringLiteral("PLACA DO VEÍCULO"), d.veicPlaca);
    caixa(t, w * 0.71, y, w * 0.06, QStringLiteral("UF"), d.veicUF);
    caixa(t, w * 0.77, y, w * 0.23, QStringLiteral("CNPJ / CPF"),
          DanfeDocumentoFormatar(d.transpCnpj.isEmpty() ? d.transpCpf : d.transpCnpj));
    y += 8;
    caixa(t, 0, y, w * 0.42, QStringLiteral("ENDEREÇO"), d.transpEndereco);
    caixa(t, w * 0.42, y, w * 0.29, QStringLiteral("MUNICÍPIO"), d.transpMunicipio);
    caixa(t, w * 0.71, y, w * 0.06, QStringLiteral("UF"), d.transpUF);
    caixa(t, w * 0.77, y, w * 0.23, QStringLiteral("INSCRIÇÃO ESTADUAL"), d.transpIE);
    y += 8;
    std::vector<DanfeNFCeDados::Volume> volumes = d.volumes;
    if (volumes.empty()) volumes.emplace_back();
    const double v6 = w / 6;
    for (const auto& v : volumes) {
        // A volume without weights leaves its weight boxes blank.
        const bool pesos = !v.pesoB.isZero() || !v.pesoL.isZero();
        caixa(t, 0, y, v6, QStringLiteral("QUANTIDADE"), v.qVol, true);
        caixa(t, v6, y, v6, QStringLiteral("ESPÉCIE"), v.esp);
        caixa(t, 2 * v6, y, v6, QStringLiteral("MARCA"), v.marca);
        caixa(t, 3 * v6, y, v6, QStringLiteral("NUMERAÇÃO"), v.nVol);
        caixa(t, 4 * v6, y, v6, QStringLiteral("PESO BRUTO"), pesos ? DanfeNumero(v.pesoB, 3) : QString(), true);
        caixa(t, 5 * v6, y, v6, QStringLiteral("PESO LÍQUIDO"), pesos ? DanfeNumero(v.pesoL, 3) : QString(), true);
        y += 8;
    }
    y += 2;
    if (d.tpAmb == 2) {
        t.text(0, y, w, 5, QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"), Style(serif).size(9).bold().center());
        y += 5;
    }
    if (o.cancelada) {
        t.text(0, y, w, 8, QStringLiteral("NF-e CANCELADA"), Style(serif).size(16).bold().center());
        y += 8;
    }
    t.height(y);

    // Every page carries the items' headings; the pages after the first carry
    // the identification with the key and its barcode above them.
    report::Band itens;
    itens.height(cabecalhoItens(itens, 0));
    report::Band seguintes;
    double ys = identificacao(seguintes, 0) + 2;
    ys += cabecalhoItens(seguintes, ys);
    seguintes.height(ys);
    report::Band& cab = r.pageHeader();
    cab = seguintes;
    // A layout lays the title out first, on the first page, then one page
    // header per page in order: the title's hook starts the count.
    auto pagina = std::make_shared<int>(0);
    t.beforePrint([pagina](report::BeforePrint&) { *pagina = 0; });
    cab.beforePrint([itens, pagina](report::BeforePrint& e) {
        if (++*pagina == 1) e.band = itens;
    });

    std::vector<QVariantList> linhas;
    for (const auto& i : d.itens)
        // The item's additional information goes under its description, in the item's own row.
        linhas.push_back({i.cProd, i.infAdProd.trimmed().isEmpty() ? i.xProd : i.xProd + QLatin1Char('\n') + i.infAdProd.trimmed(), i.NCM, i.cst, i.CFOP, i.uCom, DanfeNumero(i.qCom, o.casasQuantidade),
                          DanfeNumero(i.vUnCom, o.casasValor), i.vProd.toBr(2), i.vBC.toBr(2), i.vICMS.toBr(2), i.vIPI.toBr(2),
                          i.pICMS.toBr(2), i.pIPI.toBr(2)});
    const char* campos[] = {"cProd", "xProd", "NCM", "CST", "CFOP", "uCom", "qCom", "vUnCom", "vProd", "vBC", "vICMS", "vIPI", "pICMS", "pIPI"};
    QStringList nomes;
    for (const char* c : campos) nomes << QLatin1String(c);
    r.setData(nomes, std::move(linhas));
    report::Band& det = r.detail();
    double x = 0;
    for (int c = 0; c < int(std::size(campos)); ++c) {
        // A long description takes as many lines as it needs.
        const Style item = Style(normal).size(6);
        const Style estilo = cols[c].direita ? Style(item).right() : c == 1 ? Style(item).stretch() : item;
        det.field(x + 0.5, 0.6, w * cols[c].largura - 1, 3.4, QLatin1String(campos[c]), estilo);
        x += w * cols[c].largura;
    }
    // Above the row, as a grown row would cross a line drawn below it.
    det.line(0, 0.1, w, 0.1, 0.1);
    det.height(4.2);

    report::Band& s = r.summary();
    double ya = 0;
    if (d.temIssqn) {
        // Only a note with services under the municipal tax has this block.
        s.text(0, ya + 2, w, 3, QStringLiteral("CÁLCULO DO ISSQN"), Style(rotulo).bold());
        ya += 5;
        const double q4 = w / 4;
        caixa(s, 0, ya, q4, QStringLiteral("INSCRIÇÃO MUNICIPAL"), d.emitIM);
        caixa(s, q4, ya, q4, QStringLiteral("VALOR TOTAL DOS SERVIÇOS"), d.vServ.toBr(2), true);
        caixa(s, 2 * q4, ya, q4, QStringLiteral("BASE DE CÁLCULO DO ISSQN"), d.vBCISS.toBr(2), true);
        caixa(s, 3 * q4, ya, q4, QStringLiteral("VALOR DO ISSQN"), d.vISS.toBr(2), true);
        ya += 8;
    }
    s.height(ya);

    // The additional data stand at the foot of the first sheet, as the manual
    // places them: the items of that sheet stop above them.
    report::Band& a = r.firstPageFooter();
    double yd = 0;
    a.text(0, yd + 2, w, 3, QStringLiteral("DADOS ADICIONAIS"), Style(rotulo).bold());
    yd += 5;
    // The remarks on the left; the right is left blank for the tax authority.
    const double wi = w * 0.65;
    a.frame(0, yd, wi, 26);
    a.text(0.8, yd + 0.4, wi - 1.6, 2.6, QStringLiteral("INFORMAÇÕES COMPLEMENTARES"), rotulo);
    // The authority's remarks come first, then the shop's.
    const QString adicionais = d.infAdFisco.isEmpty() ? d.infCpl
                                                      : d.infAdFisco + (d.infCpl.isEmpty() ? QString() : QStringLiteral("\n") + d.infCpl);
    a.text(1, yd + 3.2, wi - 2, 22.4, adicionais, Style(normal).wrap());
    a.frame(wi, yd, w - wi, 26);
    a.text(wi + 0.8, yd + 0.4, w - wi - 1.6, 2.6, QStringLiteral("RESERVADO AO FISCO"), rotulo);
    yd += 26;
    if (!o.sistema.isEmpty()) a.text(0, yd + 1, w, 3, o.sistema, Style(serif).size(6).right());
    a.height(yd + 4);
}

void DanfeMontar(report::Report& r, const DanfeNFCeDados& d, const nfe::RenderizadorDanfe& cfg, bool cancelada, int casasValor)
{
    // The renderer's margins when set; the layout's own otherwise.
    auto margens = [&cfg](auto& o) {
        if (cfg.margemEsquerda > 0) o.margemEsquerda = cfg.margemEsquerda;
        if (cfg.margemDireita > 0) o.margemDireita = cfg.margemDireita;
        if (cfg.margemSuperior > 0) o.margemSuperior = cfg.margemSuperior;
        if (cfg.margemInferior > 0) o.margemInferior = cfg.margemInferior;
    };
    if (d.modelo == QLatin1String("65")) {
        DanfeNFCeOpcoes o;
        o.protocolo = d.nProt;
        o.autorizacao = d.autorizacao;
        o.sistema = cfg.sistema;
        o.cancelada = cancelada;
        o.nomeFantasia = cfg.imprimeNomeFantasia;
        o.logo = DanfeLogoCarregar(cfg.logo);
        if (casasValor > 0) o.casasQuantidade = o.casasValor = casasValor;
        margens(o);
        r.setDocumentName(QStringLiteral("cupom NFCe"));
        DanfeNFCeMontar(r, d, o);
    } else {
        DanfeNFeOpcoes o;
        o.cancelada = cancelada;
        o.sistema = cfg.sistema;
        o.logo = DanfeLogoCarregar(cfg.logo);
        // The shop's decimals of quantity and unit value.
        if (casasValor > 0) o.casasQuantidade = o.casasValor = casasValor;
        margens(o);
        r.setDocumentName(QStringLiteral("DANFe"));
        DanfeNFeMontar(r, d, o);
    }
    r.copies(cfg.numCopias);
}

void DanfeSaidaEnviar(report::Report& r, DanfeSaidaModo modo, const QString& impressoraConfigurada)
{
    const bool cupom = r.documentName() == QLatin1String("cupom NFCe");
    const QString nome = cupom ? QStringLiteral("o cupom") : QStringLiteral("o DANFE");
    // Printed straight or previewed, it starts on the same printer.
    const QString impressora = ImpressoraResolver(impressoraConfigurada);
    r.setPrinterName(impressora);
    if (modo == DanfeSaidaModo::Direto) {
        if (impressora.isEmpty()) {
            ui::Erro(QStringLiteral("Nenhuma impressora disponível para ") + nome + QLatin1Char('.'));
            return;
        }
        QString erro;
        if (!textprint::sendJob({impressora, r.documentName(), r.toPdf(true), textprint::JobFormat::Pdf}, &erro))
            ui::Erro((cupom ? QStringLiteral("O cupom") : QStringLiteral("O DANFE")) + QStringLiteral(" não foi impresso: ") + erro);
        return;
    }
    // The report output previews it and offers the printers.
    TFrm_Imp_Padrao_Geral saida;
    Frm_Imp_Padrao_Geral = &saida;
    struct Limpar {
        ~Limpar() { Frm_Imp_Padrao_Geral = nullptr; }
    } limpar;
    saida.PP_Relatorio = &r;
    ImpPadrao.ImpPadraoCliente.clear();
    ImpPadrao.ImpPadraoMensagem.clear();
    ui::ModalExecutar(saida);
}

void TDMS1::Imprimir(const QString& protocolo)
{
    if (NotasFiscais.isEmpty()) throw nfe::NFeErro(QStringLiteral("Nenhuma nota fiscal carregada para imprimir."));
    DanfeNFCeDados d = DanfeDadosLer(NotasFiscais);
    if (d.nProt.isEmpty()) d.nProt = protocolo;
    const nfe::RenderizadorDanfe& cfg = d.modelo == QLatin1String("65") ? *ACBrNFe1.danfe : ACBrNFeDANFeRL1;
    report::Report r;
    DanfeMontar(r, d, cfg, DanfeCancelada, DMS1Valores.Config.CASADVUNIT);
    DanfeSaidaEnviar(r, DanfeSaida, cfg.impressora);
}

QString TDMS1::ImprimirPDF()
{
    LerConfiguracao();
    LocalizarArquivo();
    DanfeCancelada = DMS1Valores.NFeCancelada == QLatin1String("S");
    NotasFiscais.clear();
    const QByteArray xml = ArquivoFiscalLer(DMS1Valores.NFeArquivoXml);
    if (xml.isEmpty()) throw nfe::NFeErro(QStringLiteral("Arquivo XML da nota não encontrado: ") + DMS1Valores.NFeArquivoXml);
    NotasFiscais = xml;
    DanfeNFCeDados d = DanfeDadosLer(xml);
    if (d.nProt.isEmpty()) d.nProt = NotaProtocoloFaltante(notaChave(), xml);
    const nfe::RenderizadorDanfe& cfg = d.modelo == QLatin1String("65") ? *ACBrNFe1.danfe : ACBrNFeDANFeRL1;
    report::Report r;
    DanfeMontar(r, d, cfg, DanfeCancelada, DMS1Valores.Config.CASADVUNIT);
    // The file is named by the XML's Id: only a key of 44 digits may name it,
    // so no Id can reach a name outside the PDF folder.
    static const QRegularExpression chave44(QStringLiteral("^[0-9]{44}$"));
    if (!chave44.match(d.chave).hasMatch())
        throw nfe::NFeErro(QStringLiteral("O XML da nota não traz uma chave de acesso válida: o PDF não foi gravado."));
    QString pasta = cfg.pathPDF.trimmed().isEmpty() ? ACBrNFeDANFeRL1.pathPDF : cfg.pathPDF;
    if (pasta.trimmed().isEmpty()) pasta = QStringLiteral("C:\\Nota Fiscal-e\\PDF");
    const QString destino = nfe::CaminhoFiscal(pasta) + QLatin1Char('/') + d.chave + QStringLiteral("-nfe.pdf");
    // Owner-only, folder and file, as the note's XML is.
    const QByteArray pdf = r.toPdf(false);
    const QFileInfo alvo(destino);
    if (pdf.isEmpty() || !nfe::ArquivoPrivadoGravar(alvo.absolutePath(), alvo.fileName(), pdf))
        throw nfe::NFeErro(QStringLiteral("O PDF da nota não foi gravado: não foi possível gravar o arquivo %1.").arg(destino));
    return destino;
}

// What the printed DANFE and SAT extract say, read back from their PDF: the
// figures must be the document's own, to the last digit it carries.
#include "fiscal/UDanfeNFe.h"
#include "fiscal/UExtratoSAT.h"
#include "platform/nfe/ChaveAcesso.h"
#include "platform/nfe/ComponenteNFe.h"
#include "core/Unit_Imp_Padrao_Geral.h"
#include "platform/report/Report.h"
#include "platform/textprint/TextPrint.h"
#include "tests/support/PdfTexto.h"
#include "tests/support/ScriptedResponder.h"

#include "platform/paths/Paths.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <map>
#include <gtest/gtest.h>

namespace {

QString chaveDe(int modelo, int serie = 1, int numero = 77, int cNF = 12345678)
{
    nfe::ChaveCampos c;
    c.cUF = 35;
    c.emissao = QDate(2026, 12, 1);
    c.cnpj = QStringLiteral("12345678000195");
    c.modelo = modelo;
    c.serie = serie;
    c.numero = numero;
    c.cNF = cNF;
    return nfe::ChaveMontar(c);
}

// A note of one item; `ide`, `tot`, `adic` and the item's `imposto` are spliced into their groups.
QByteArray nota(int modelo, const QString& prod, const QString& ide = {}, const QString& tot = {}, const QString& adic = {},
                const QString& imposto = {})
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe%1\" versao=\"4.00\">"
               "<ide><cUF>35</cUF><natOp>VENDA</natOp><mod>%2</mod><serie>1</serie><nNF>77</nNF><dhEmi>2026-12-01T10:30:00-03:00</dhEmi>%3"
               "<tpAmb>1</tpAmb></ide><emit><CNPJ>12345678000195</CNPJ><xNome>EMPRESA TESTE LTDA</xNome><enderEmit><xLgr>RUA A</xLgr>"
               "<nro>1</nro><xBairro>CENTRO</xBairro><xMun>SAO PAULO</xMun><UF>SP</UF></enderEmit><IE>111111111119</IE></emit>"
               "<det nItem=\"1\"><prod><cProd>501</cProd><xProd>ARRUELA LISA</xProd><NCM>73182200</NCM><CFOP>5102</CFOP><uCom>UN</uCom>%4"
               "</prod><imposto>%8</imposto></det><total><ICMSTot>%5</ICMSTot></total><pag><detPag><tPag>01</tPag><vPag>%6</vPag></detPag></pag>"
               "<infAdic>%7</infAdic></infNFe></NFe>")
        .arg(chaveDe(modelo), QString::number(modelo), ide, prod, tot, QStringLiteral("0.12"), adic, imposto)
        .toUtf8();
}

// A CF-e SAT of one item whose total is 10.00; `total` is spliced into its totals.
QByteArray cfe(const QString& chave, const QString& prod, const QString& total)
{
    return QStringLiteral("<CFe><infCFe Id=\"CFe%1\"><ide><nserieSAT>900004019</nserieSAT><nCFe>000005</nCFe>"
                          "<dEmi>20261201</dEmi><hEmi>103000</hEmi><assinaturaQRCODE>X</assinaturaQRCODE></ide>"
                          "<emit><CNPJ>12345678000195</CNPJ><xNome>EMPRESA TESTE LTDA</xNome></emit>"
                          "<det nItem=\"1\"><prod><cProd>7</cProd><xProd>FIO</xProd><uCom>UN</uCom>%2</prod></det>"
                          "<total>%3<vCFe>10.00</vCFe></total></infCFe></CFe>")
        .arg(chave, prod, total)
        .toUtf8();
}

// A note of `itens` items for the A4 DANFE's blocks: the issuer with its
// substitute's registration, the recipient's address in its fields and the
// exit time, and the invoice with three instalments when `cobranca`.
QByteArray notaA4(int itens, bool cobranca)
{
    QString det;
    for (int i = 1; i <= itens; ++i)
        det += QStringLiteral("<det nItem=\"%1\"><prod><cProd>%2</cProd><xProd>PRODUTO NUMERO %3</xProd><NCM>73182200</NCM><CFOP>5102</CFOP>"
                              "<uCom>UN</uCom><qCom>1.0000</qCom><vUnCom>2.5000</vUnCom><vProd>2.50</vProd></prod><imposto><ICMS><ICMSSN102>"
                              "<orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS></imposto></det>")
                   .arg(i)
                   .arg(500 + i)
                   .arg(i, 3, 10, QLatin1Char('0'));
    const QString cobr = cobranca ? QStringLiteral("<cobr><fat><nFat>FAT-77</nFat><vOrig>310.00</vOrig><vDesc>10.00</vDesc><vLiq>300.00</vLiq></fat>"
                                                   "<dup><nDup>001</nDup><dVenc>2027-01-10</dVenc><vDup>100.00</vDup></dup>"
                                                   "<dup><nDup>002</nDup><dVenc>2027-02-10</dVenc><vDup>100.00</vDup></dup>"
                                                   "<dup><nDup>003</nDup><dVenc>2027-03-10</dVenc><vDup>100.00</vDup></dup></cobr>")
                                  : QString();
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe%1\" versao=\"4.00\">"
               "<ide><cUF>35</cUF><natOp>VENDA</natOp><mod>55</mod><serie>1</serie><nNF>77</nNF><dhEmi>2026-12-01T10:30:00-03:00</dhEmi>"
               "<dhSaiEnt>2026-12-02T08:15:00-03:00</dhSaiEnt><tpNF>1</tpNF><tpAmb>1</tpAmb></ide>"
               "<emit><CNPJ>12345678000195</CNPJ><xNome>EMPRESA TESTE LTDA</xNome><enderEmit><xLgr>RUA A</xLgr><nro>1</nro>"
               "<xBairro>CENTRO</xBairro><xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01001000</CEP><fone>1133334444</fone></enderEmit>"
               "<IE>111111111119</IE><IEST>222333444555</IEST></emit>"
               "<dest><CNPJ>11222333000181</CNPJ><xNome>CLIENTE DESTINO LTDA</xNome><enderDest><xLgr>RUA DAS PALMEIRAS</xLgr><nro>45</nro>"
               "<xCpl>SALA 3</xCpl><xBairro>JARDIM EUROPA</xBairro><cMun>3509502</cMun><xMun>CAMPINAS</xMun><UF>SP</UF><CEP>13015904</CEP>"
               "<fone>1932324455</fone></enderDest><indIEDest>1</indIEDest><IE>244555666777</IE></dest>"
               "%2<total><ICMSTot><vProd>%3</vProd><vNF>%3</vNF></ICMSTot></total><transp><modFrete>9</modFrete></transp>%4"
               "<infAdic><infCpl>PEDIDO 4455 - OBRIGADO PELA PREFERENCIA</infCpl></infAdic></infNFe></NFe>")
        .arg(chaveDe(55), det, QString::number(2.5 * itens, 'f', 2), cobr)
        .toUtf8();
}


class DanfeConteudo : public ::testing::Test {
protected:
    QString texto(report::Report& r)
    {
        const QString pdf = pasta.filePath(QStringLiteral("doc%1.pdf").arg(++n));
        EXPECT_TRUE(r.writePdf(pdf));
        return PdfArquivoTexto(pdf);
    }
    QTemporaryDir pasta;
    int n = 0;
};

// A unit value of three decimals (as NFVALUN is stored) or a fractional
// quantity prints as the document holds it, not rounded to the layout's two;
// the shop's decimals (CASADVUNIT) widen both columns.
TEST_F(DanfeConteudo, QuantidadeEValorUnitarioComoODocumento)
{
    struct Caso {
        int modelo;
        const char* prod;
        int casasValor;
        std::vector<QString> esperados;
        std::vector<QString> ausentes;
    };
    const Caso casos[] = {
        {65, "<qCom>1.0000</qCom><vUnCom>0.1250</vUnCom><vProd>0.12</vProd>", 0, {QStringLiteral("1,000 UN x 0,125")}, {QStringLiteral("0,13")}},
        {65, "<qCom>2.0000</qCom><vUnCom>10.0000</vUnCom><vProd>20.00</vProd>", 0, {QStringLiteral("2,000 UN x 10,00")}, {}},
        {65, "<qCom>0.3755</qCom><vUnCom>4.0000</vUnCom><vProd>1.50</vProd>", 0, {QStringLiteral("0,3755 UN x 4,00")}, {QStringLiteral("0,376")}},
        {65, "<qCom>2.0000</qCom><vUnCom>10.0000</vUnCom><vProd>20.00</vProd>", 3, {QStringLiteral("2,000 UN x 10,000")}, {}},
        {55, "<qCom>1.0000</qCom><vUnCom>0.1250</vUnCom><vProd>0.12</vProd>", 2, {QStringLiteral("0,125")}, {QStringLiteral("0,13")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.prod) + " casas " + std::to_string(c.casasValor));
        const DanfeNFCeDados d = DanfeDadosLer(nota(c.modelo, QString::fromLatin1(c.prod), {}, QStringLiteral("<vNF>0.12</vNF>")));
        report::Report r;
        DanfeMontar(r, d, nfe::RenderizadorDanfe{}, false, c.casasValor);
        const QString t = texto(r);
        for (const QString& e : c.esperados) EXPECT_TRUE(t.contains(e)) << e.toStdString() << "\n" << t.toStdString();
        for (const QString& a : c.ausentes) EXPECT_FALSE(t.contains(a)) << a.toStdString() << "\n" << t.toStdString();
    }
}

// The A4 DANFE of an NF-e: its direction as the note has it, every total of the
// tax box (substitution, insurance, other charges and IPI included) and the
// tax authority's remarks.
TEST_F(DanfeConteudo, NFeA4ComTodosOsTotaisEADirecao)
{
    const QString totais = QStringLiteral(
        "<vBC>100.00</vBC><vICMS>18.00</vICMS><vBCST>111.11</vBCST><vST>22.22</vST><vProd>100.00</vProd><vFrete>7.77</vFrete>"
        "<vSeg>3.33</vSeg><vDesc>1.00</vDesc><vIPI>5.55</vIPI><vOutro>4.44</vOutro><vNF>142.31</vNF>");
    const QString prod = QStringLiteral("<qCom>1.0000</qCom><vUnCom>100.0000</vUnCom><vProd>100.00</vProd>");
    const QString adic = QStringLiteral("<infAdFisco>REGIME ESPECIAL 123/2026</infAdFisco><infCpl>OBRIGADO PELA PREFERENCIA</infCpl>");
    const QString imposto = QStringLiteral(
        "<ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>90.00</vBC><pICMS>17.50</pICMS><vICMS>15.75</vICMS></ICMS00></ICMS>"
        "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>90.00</vBC><pIPI>6.17</pIPI><vIPI>5.55</vIPI></IPITrib></IPI>"
        "<PIS><PISOutr><CST>99</CST><vBC>0.00</vBC><pPIS>0.00</pPIS><vPIS>0.00</vPIS></PISOutr></PIS>");
    const struct {
        const char* tpNF;
        const char* direcao;
    } direcoes[] = {{"<tpNF>0</tpNF>", "0 - ENTRADA"}, {"<tpNF>1</tpNF>", "1 - SAÍDA"}};
    for (const auto& dir : direcoes) {
        SCOPED_TRACE(dir.direcao);
        const DanfeNFCeDados d = DanfeDadosLer(nota(55, prod, QString::fromLatin1(dir.tpNF), totais, adic, imposto));
        report::Report r;
        DanfeMontar(r, d, nfe::RenderizadorDanfe{}, false, 0);
        const QString t = texto(r);
        for (const QString& e : {QString::fromUtf8(dir.direcao), QStringLiteral("BASE DE CÁLC. ICMS S.T."), QStringLiteral("111,11"),
                                 QStringLiteral("VALOR DO ICMS SUBST."), QStringLiteral("22,22"), QStringLiteral("VALOR DO SEGURO"),
                                 QStringLiteral("3,33"), QStringLiteral("OUTRAS DESPESAS"), QStringLiteral("4,44"),
                                 QStringLiteral("VALOR TOTAL DO IPI"), QStringLiteral("5,55"), QStringLiteral("7,77"),
                                 QStringLiteral("142,31"), QStringLiteral("REGIME ESPECIAL 123/2026"),
                                 QStringLiteral("OBRIGADO PELA PREFERENCIA"), QStringLiteral("CST"), QStringLiteral("BC ICMS"),
                                 QStringLiteral("ALÍQ. IPI"), QStringLiteral("90,00"), QStringLiteral("17,50"), QStringLiteral("15,75"),
                                 QStringLiteral("6,17")})
            EXPECT_TRUE(t.contains(e)) << e.toStdString() << "\n" << t.toStdString();
    }
    // A Simples Nacional item shows its origin and CSOSN.
    {
        report::Report r;
        DanfeMontar(r, DanfeDadosLer(nota(55, prod, {}, totais, {}, QStringLiteral("<ICMS><ICMSSN102><orig>2</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>"))),
                    nfe::RenderizadorDanfe{}, false, 0);
        const QString t = texto(r);
        EXPECT_TRUE(t.contains(QStringLiteral("2102"))) << t.toStdString();
    }
    // Both directions are printed; the note's digit goes in its box.
    for (const char* tp : {"0", "1"}) {
        const DanfeNFCeDados dd = DanfeDadosLer(nota(55, prod, QStringLiteral("<tpNF>%1</tpNF>").arg(QLatin1String(tp)), totais, adic));
        report::Report r;
        DanfeMontar(r, dd, nfe::RenderizadorDanfe{}, false, 0);
        const QString t = texto(r);
        EXPECT_TRUE(t.contains(QStringLiteral("0 - ENTRADA"))) << tp;
        EXPECT_TRUE(t.contains(QStringLiteral("1 - SAÍDA"))) << tp;
        const report::Element* digito = r.title().find(QStringLiteral("TipoOperacao"));
        ASSERT_NE(digito, nullptr);
        EXPECT_EQ(digito->text, QLatin1String(tp));
    }
}

// The taxpayer manual's type rules (Manual de Integração - Contribuinte, DANFE,
// "Padrões de caracteres"): the note's number, series, sheet and direction in
// bold of at least 10 points, the items' column headings of at least 5 and
// every other caption of at least 6 points; the
// title in capitals; a Simples Nacional issuer's column headed CSOSN; the
// item's additional information under its description.
TEST_F(DanfeConteudo, A4ComAsRegrasDeTipoDoManual)
{
    const QString prod = QStringLiteral("<qCom>1.0000</qCom><vUnCom>100.0000</vUnCom><vProd>100.00</vProd>");
    const QString totais = QStringLiteral("<vProd>100.00</vProd><vNF>100.00</vNF>");
    const QByteArray simples = nota(55, prod, QStringLiteral("<tpNF>1</tpNF>"), totais, {},
                                    QStringLiteral("<ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>"))
                                   .replace("</IE></emit>", "</IE><CRT>1</CRT></emit>")
                                   .replace("</imposto></det>", "</imposto><infAdProd>LOTE 42 VALIDADE 12/2027</infAdProd></det>");
    report::Report r;
    DanfeMontar(r, DanfeDadosLer(simples), nfe::RenderizadorDanfe{}, false, 0);
    for (const char* nome : {"Numero", "Serie", "Folha", "TipoOperacao"}) {
        const report::Element* e = r.title().find(QLatin1String(nome));
        ASSERT_NE(e, nullptr) << nome;
        EXPECT_GE(e->style.size_, 10.0) << nome;
        EXPECT_TRUE(e->style.bold_) << nome;
    }
    for (report::Band* b : {&r.title(), &r.pageHeader(), &r.detail(), &r.summary()})
        for (const report::Element& e : b->elements())
            if (e.kind == report::Element::Kind::Text || e.kind == report::Element::Kind::Field)
                EXPECT_GE(e.style.size_, e.name == QLatin1String("Coluna") ? 5.0 : 6.0) << e.text.toStdString();
    const QString t = texto(r);
    for (const char* parte : {"DANFE", "DOCUMENTO AUXILIAR DA", "NOTA FISCAL ELETRÔNICA", "0 - ENTRADA", "1 - SAÍDA", "Nº 000000077", "SÉRIE 1",
                              "FOLHA 1/1", "CSOSN", "ARRUELA LISA", "LOTE 42 VALIDADE 12/2027", "DADOS ADICIONAIS"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(parte))) << parte << "\n" << t.toStdString();
    EXPECT_FALSE(t.contains(QStringLiteral("Documento Auxiliar")));
    // The additional information follows the description, not another column.
    EXPECT_LT(t.indexOf(QStringLiteral("ARRUELA LISA")), t.indexOf(QStringLiteral("LOTE 42")));
    // A normal-regime issuer keeps the CST heading.
    report::Report n;
    DanfeMontar(n, DanfeDadosLer(nota(55, prod, {}, totais)), nfe::RenderizadorDanfe{}, false, 0);
    const QString tn = texto(n);
    EXPECT_FALSE(tn.contains(QStringLiteral("CSOSN")));
    EXPECT_TRUE(tn.contains(QStringLiteral("CST")));
    // The manual's families (Times New Roman, Courier New) as their metric
    // twins, embedded in the PDF; no other family.
    const QString pdf = pasta.filePath(QStringLiteral("fontes.pdf"));
    ASSERT_TRUE(r.writePdf(pdf));
    QProcess p;
    p.start(QStringLiteral("pdffonts"), {pdf});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QStringList linhas = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(linhas.isEmpty());
    QStringList familias;
    for (const QString& l : linhas) {
        QString nome = l.section(QLatin1Char(' '), 0, 0);
        nome = nome.mid(nome.indexOf(QLatin1Char('+')) + 1);   // the subset's tag
        familias << nome.section(QLatin1Char('-'), 0, 0);
        EXPECT_TRUE(l.contains(QLatin1String(" yes "))) << l.toStdString();   // embedded
    }
    familias.removeDuplicates();
    familias.sort();
    EXPECT_EQ(familias, (QStringList{"LiberationMono", "LiberationSerif"})) << linhas.join('\n').toStdString();
}

// The SAT extract shows quantities and unit values with two decimals, and more
// only when the coupon carries them.
TEST_F(DanfeConteudo, ExtratoSatComDuasCasas)
{
    const QString chave = chaveDe(59, 900, 5, 4019);
    const struct {
        const char* prod;
        const char* esperado;
    } casos[] = {
        {"<qCom>2.0000</qCom><vUnCom>5.00</vUnCom><vProd>10.00</vProd>", "2,00 UN x 5,00"},
        {"<qCom>0.7500</qCom><vUnCom>2.125</vUnCom><vProd>1.59</vProd>", "0,75 UN x 2,125"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.esperado);
        const QByteArray xml = cfe(chave, QString::fromLatin1(c.prod), {});
        report::Report r;
        ExtratoSATMontar(r, ExtratoSATLer(xml), ExtratoSATOpcoes{});
        const QString t = texto(r);
        EXPECT_TRUE(t.contains(QString::fromLatin1(c.esperado))) << t.toStdString();
    }
}

// Whatever lies between the items and the total is printed, so the extract's
// total adds up: discounts and surcharges on items and on the subtotal.
TEST_F(DanfeConteudo, ExtratoSatMostraOQueLevaAoTotal)
{
    const QString chave = chaveDe(59, 900, 5, 4019);
    const QString prod = QStringLiteral("<qCom>1.0000</qCom><vUnCom>10.50</vUnCom><vProd>10.50</vProd>");
    const struct {
        const char* total;
        std::vector<const char*> esperados;
    } casos[] = {
        {"<ICMSTot><vProd>10.50</vProd><vDesc>0.00</vDesc></ICMSTot><DescAcrEntr><vDescSubtot>0.50</vDescSubtot></DescAcrEntr>",
         {"Total bruto de itens", "10,50", "Desconto sobre subtotal", "-0,50"}},
        {"<ICMSTot><vProd>10.50</vProd><vDesc>1.00</vDesc></ICMSTot><DescAcrEntr><vAcresSubtot>0.50</vAcresSubtot></DescAcrEntr>",
         {"Total bruto de itens", "Total de descontos", "-1,00", "Acréscimo sobre subtotal", "+0,50"}},
        {"<ICMSTot><vProd>10.50</vProd><vDesc>1.00</vDesc><vOutro>0.50</vOutro></ICMSTot>",
         {"Total de descontos", "-1,00", "Total de acréscimos", "+0,50"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.total);
        report::Report r;
        ExtratoSATMontar(r, ExtratoSATLer(cfe(chave, prod, QString::fromUtf8(c.total))), ExtratoSATOpcoes{});
        const QString t = texto(r);
        for (const char* e : c.esperados) EXPECT_TRUE(t.contains(QString::fromUtf8(e))) << e << "\n" << t.toStdString();
    }
}

// The NFC-e renderer set to print the trade name heads the roll with it; the
// legal name is printed in any case.
TEST_F(DanfeConteudo, NFCeComNomeFantasiaQuandoORenderizadorPede)
{
    QByteArray xml = nota(65, QStringLiteral("<qCom>1.0000</qCom><vUnCom>0.12</vUnCom><vProd>0.12</vProd>"));
    xml.replace("</xNome>", "</xNome><xFant>LOJA DA AVENIDA</xFant>");
    for (bool fantasia : {true, false}) {
        SCOPED_TRACE(fantasia);
        nfe::RenderizadorDanfe cfg;
        cfg.imprimeNomeFantasia = fantasia;
        report::Report r;
        DanfeMontar(r, DanfeDadosLer(xml), cfg, false, 0);
        const QString t = texto(r);
        EXPECT_EQ(t.contains(QStringLiteral("LOJA DA AVENIDA")), fantasia) << t.toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("EMPRESA TESTE LTDA"))) << t.toStdString();
    }
}

// The A4 DANFE's transport and ISSQN blocks read back against the note's XML:
// a carrier with its vehicle and two volumes, a note without transport, and
// a note with services under the municipal tax.
TEST_F(DanfeConteudo, A4TransporteEIssqnComoOXml)
{
    const QByteArray base = nota(55, QStringLiteral("<qCom>1.0000</qCom><vUnCom>0.12</vUnCom><vProd>0.12</vProd>"));
    auto comTransp = [&](const QByteArray& transp, const QByteArray& issqn = {}, const QByteArray& im = {}) {
        QByteArray x = base;
        x.replace("</total><pag>", issqn + "</total>" + transp + "<pag>");
        if (!im.isEmpty()) x.replace("<IE>111111111119</IE>", "<IE>111111111119</IE><IM>" + im + "</IM>");
        return x;
    };
    struct Caso {
        const char* nome;
        QByteArray xml;
        std::vector<QString> esperados;
        std::vector<QString> ausentes;
    };
    const Caso casos[] = {
        {"transportadora e volumes",
         comTransp("<transp><modFrete>1</modFrete><transporta><CNPJ>11222333000181</CNPJ><xNome>TRANSPORTES RAPIDO LTDA</xNome>"
                   "<IE>222333444555</IE><xEnder>AV DAS CARGAS, 900</xEnder><xMun>CAMPINAS</xMun><UF>SP</UF></transporta>"
                   "<veicTransp><placa>ABC1D23</placa><UF>MG</UF><RNTC>12345678</RNTC></veicTransp>"
                   "<vol><qVol>5</qVol><esp>CAIXA</esp><marca>ACME</marca><nVol>1-5</nVol><pesoL>10.000</pesoL><pesoB>12.500</pesoB></vol>"
                   "<vol><qVol>2</qVol><esp>FARDO</esp><pesoL>3.250</pesoL><pesoB>3.400</pesoB></vol></transp>"),
         {"TRANSPORTADOR / VOLUMES TRANSPORTADOS", "TRANSPORTES RAPIDO LTDA", "1-Por conta do Dest", "11.222.333/0001-81",
          "222333444555", "AV DAS CARGAS, 900", "CAMPINAS", "ABC1D23", "MG", "12345678", "CAIXA", "ACME", "1-5", "12,500", "10,000",
          "FARDO", "3,400", "3,250"},
         {"CÁLCULO DO ISSQN"}},
        {"sem transporte", comTransp("<transp><modFrete>9</modFrete></transp>"),
         {"TRANSPORTADOR / VOLUMES TRANSPORTADOS", "9-Sem Transporte", "FRETE POR CONTA", "PESO BRUTO"},
         {"CÁLCULO DO ISSQN", "TRANSPORTES"}},
        {"serviços com ISSQN",
         comTransp("<transp><modFrete>0</modFrete></transp>",
                   "<ISSQNtot><vServ>150.00</vServ><vBC>150.00</vBC><vISS>7.50</vISS><dCompet>2026-12-01</dCompet></ISSQNtot>", "4455667"),
         {"0-Por conta do Rem", "CÁLCULO DO ISSQN", "INSCRIÇÃO MUNICIPAL", "4455667", "VALOR TOTAL DOS SERVIÇOS", "150,00",
          "BASE DE CÁLCULO DO ISSQN", "VALOR DO ISSQN", "7,50"},
         {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        report::Report r;
        DanfeMontar(r, DanfeDadosLer(c.xml), nfe::RenderizadorDanfe{}, false, 0);
        const QString t = texto(r);
        for (const QString& e : c.esperados) EXPECT_TRUE(t.contains(e)) << e.toStdString() << "\n" << t.toStdString();
        for (const QString& e : c.ausentes) EXPECT_FALSE(t.contains(e)) << e.toStdString() << "\n" << t.toStdString();
    }
}

// The company's logo (LOGO_MARCA, a Windows path below the program's root)
// is printed on the A4 DANFE and on the NFC-e's roll alike; a logo that is
// not there prints the DANFE without it.
TEST_F(DanfeConteudo, LogoDaEmpresaEmTodoDanfe)
{
    Paths::definirRaizWindows(pasta.filePath(QStringLiteral("raiz")));
    QDir().mkpath(pasta.filePath(QStringLiteral("raiz/C/Logos")));
    QImage logo(120, 60, QImage::Format_RGB32);
    logo.fill(Qt::darkGreen);
    ASSERT_TRUE(logo.save(pasta.filePath(QStringLiteral("raiz/C/Logos/marca.png"))));
    auto imagens = [&](const QString& pdf) {
        QProcess p;
        p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        p.waitForFinished(30000);
        // A header of two lines, then one line per image.
        return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size() - 2;
    };
    for (int modelo : {55, 65}) {
        SCOPED_TRACE(modelo);
        const QByteArray xml = nota(modelo, QStringLiteral("<qCom>1.0000</qCom><vUnCom>0.12</vUnCom><vProd>0.12</vProd>"));
        std::map<QString, int> contagem;
        for (const QString& caminho : {QString(), QStringLiteral("C:\\Logos\\marca.png"), QStringLiteral("C:\\Logos\\falta.png")}) {
            nfe::RenderizadorDanfe cfg;
            cfg.logo = caminho;
            report::Report r;
            DanfeMontar(r, DanfeDadosLer(xml), cfg, false, 0);
            const QString pdf = pasta.filePath(QStringLiteral("logo%1.pdf").arg(++n));
            ASSERT_TRUE(r.writePdf(pdf));
            contagem[caminho] = imagens(pdf);
            EXPECT_TRUE(PdfArquivoTexto(pdf).contains(QStringLiteral("EMPRESA TESTE LTDA")));
        }
        EXPECT_EQ(contagem[QStringLiteral("C:\\Logos\\marca.png")], contagem[QString()] + 1);
        EXPECT_EQ(contagem[QStringLiteral("C:\\Logos\\falta.png")], contagem[QString()]);
    }
    Paths::definirRaizWindows(QString());
}

// The A4 DANFE's blocks against the note's XML, on a note of one page and on
// one of three, with and without invoice: the receipt stub, the recipient and
// the invoice on the first page; "FOLHA x/y", the key and its barcode and the
// items' headings on every page; the additional data with the area reserved
// to the tax authority at the foot of the first page only, below its last item,
// the items going on over the next pages; every item once.
TEST_F(DanfeConteudo, A4BlocosComoOLeiauteOficial)
{
    struct Caso {
        int itens;
        bool cobranca;
        int paginas;
    };
    const Caso casos[] = {{3, false, 1}, {3, true, 1}, {30, false, 2}, {100, false, 3}, {100, true, 3}};
    const QString chave = chaveDe(55);
    for (const Caso& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 itens%2").arg(c.itens).arg(c.cobranca ? " com cobr" : "").toStdString());
        report::Report r;
        DanfeMontar(r, DanfeDadosLer(notaA4(c.itens, c.cobranca)), nfe::RenderizadorDanfe{}, false, 0);
        const QString pdf = pasta.filePath(QStringLiteral("blocos%1.pdf").arg(++n));
        ASSERT_TRUE(r.writePdf(pdf));
        QStringList paginas = PdfArquivoTexto(pdf).split(QLatin1Char('\f'));
        while (!paginas.isEmpty() && paginas.back().trimmed().isEmpty()) paginas.removeLast();
        ASSERT_EQ(paginas.size(), c.paginas);
        int itensVistos = 0;
        for (int i = 0; i < c.paginas; ++i) {
            SCOPED_TRACE(i + 1);
            const QString& t = paginas[i];
            const bool primeira = i == 0;
            for (const QString& e : {QStringLiteral("FOLHA %1/%2").arg(i + 1).arg(c.paginas), DanfeChaveFormatada(chave), QStringLiteral("CHAVE DE ACESSO"),
                                     QStringLiteral("Nº 000000077"), QStringLiteral("SÉRIE 1"), QStringLiteral("INSCRIÇÃO ESTADUAL DO SUBST. TRIBUT."),
                                     QStringLiteral("222333444555"), QStringLiteral("DADOS DOS PRODUTOS / SERVIÇOS"), QStringLiteral("DESCRIÇÃO"),
                                     QStringLiteral("V. UNIT.")})
                EXPECT_TRUE(t.contains(e)) << e.toStdString() << "\n" << t.toStdString();
            // The stub, the recipient and the invoice: the first page only.
            for (const QString& e : {QStringLiteral("RECEBEMOS DE EMPRESA TESTE LTDA OS PRODUTOS"), QStringLiteral("DATA DE RECEBIMENTO"),
                                     QStringLiteral("IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR"), QStringLiteral("DESTINATÁRIO / REMETENTE"),
                                     QStringLiteral("CLIENTE DESTINO LTDA"), QStringLiteral("11.222.333/0001-81"),
                                     QStringLiteral("RUA DAS PALMEIRAS, 45 - SALA 3"), QStringLiteral("BAIRRO / DISTRITO"), QStringLiteral("JARDIM EUROPA"),
                                     QStringLiteral("13015-904"), QStringLiteral("CAMPINAS"), QStringLiteral("FONE / FAX"), QStringLiteral("(19) 3232-4455"),
                                     QStringLiteral("244555666777"), QStringLiteral("DATA DA EMISSÃO"), QStringLiteral("01/12/2026"),
                                     QStringLiteral("DATA DA SAÍDA/ENTRADA"), QStringLiteral("02/12/2026"), QStringLiteral("HORA DA SAÍDA/ENTRADA"),
                                     QStringLiteral("08:15:00"), QStringLiteral("CÁLCULO DO IMPOSTO"), QStringLiteral("TRANSPORTADOR / VOLUMES")})
                EXPECT_EQ(t.contains(e), primeira) << e.toStdString() << "\n" << t.toStdString();
            for (const QString& e : {QStringLiteral("FATURA / DUPLICATA"), QStringLiteral("FAT-77"), QStringLiteral("310,00"), QStringLiteral("300,00"),
                                     QStringLiteral("NÚM. 001"), QStringLiteral("VENC. 10/01/2027"), QStringLiteral("NÚM. 003"),
                                     QStringLiteral("VENC. 10/03/2027"), QStringLiteral("VALOR R$ 100,00")})
                EXPECT_EQ(t.contains(e), primeira && c.cobranca) << e.toStdString() << "\n" << t.toStdString();
            for (const QString& e : {QStringLiteral("DADOS ADICIONAIS"), QStringLiteral("INFORMAÇÕES COMPLEMENTARES"), QStringLiteral("RESERVADO AO FISCO"),
                                     QStringLiteral("PEDIDO 4455 - OBRIGADO PELA PREFERENCIA")})
                EXPECT_EQ(t.contains(e), primeira) << e.toStdString() << "\n" << t.toStdString();
            // Nothing of the items under the block: it closes the first page.
            if (primeira) EXPECT_GT(t.indexOf(QStringLiteral("DADOS ADICIONAIS")), t.lastIndexOf(QStringLiteral("PRODUTO NUMERO "))) << t.toStdString();
            EXPECT_GT(t.count(QStringLiteral("PRODUTO NUMERO ")), 0) << t.toStdString();
            itensVistos += t.count(QStringLiteral("PRODUTO NUMERO "));
            // The key's barcode reads back on every page.
            EXPECT_EQ(PdfCodigosLidos(pdf, pdf + QStringLiteral("-p%1").arg(i + 1), i + 1), QStringList{QStringLiteral("CODE-128:") + chave});
        }
        EXPECT_EQ(itensVistos, c.itens);
        for (int i = 1; i <= c.itens; ++i) {
            const QString item = QStringLiteral("PRODUTO NUMERO %1").arg(i, 3, 10, QLatin1Char('0'));
            EXPECT_EQ(paginas.join(QString()).count(item), 1) << item.toStdString();
        }
    }
}

} // namespace

namespace {

struct ImpressorasDanfe : textprint::PrinterRegistry {
    QStringList names() override { return {"balcao-a4", "balcao-nfce"}; }
    bool exists(const QString& n) override { return names().contains(n); }
    QString defaultPrinter() override { return "balcao-a4"; }
};

} // namespace

// The DANFE and the SAT extract start their preview on the printer they print
// on: the one configured for them, else the workstation's default.
TEST(DanfeSaida, PreviewAndPrintGoToTheSamePrinter)
{
    ImpressorasDanfe impressoras;
    std::vector<textprint::Job> jobs;
    textprint::setPrinters(&impressoras);
    textprint::setSender([&](const textprint::Job& j, QString*) {
        jobs.push_back(j);
        return true;
    });
    struct Limpar {
        ~Limpar()
        {
            textprint::setPrinters(nullptr);
            textprint::setSender({});
        }
    } limpar;
    ScriptedResponder operador;
    QString previa;
    operador.onModal("TFrm_Imp_Padrao_Geral", [&](QDialog& d) {
        previa = static_cast<TFrm_Imp_Padrao_Geral&>(d).PP_Relatorio->printerName();
        return int(QDialog::Rejected);
    });
    for (const char* configurada : {" balcao-nfce ", ""}) {
        SCOPED_TRACE(configurada);
        const QString esperada = *configurada ? "balcao-nfce" : "balcao-a4";
        report::Report r;
        r.setDocumentName("DANFe");
        previa.clear();
        jobs.clear();
        DanfeSaidaEnviar(r, DanfeSaidaModo::Visualizar, configurada);
        EXPECT_EQ(previa, esperada);
        DanfeSaidaEnviar(r, DanfeSaidaModo::Direto, configurada);
        ASSERT_EQ(jobs.size(), 1u) << operador.last().toStdString();
        EXPECT_EQ(jobs[0].printer, esperada);
    }
}

// The NF-e rebuilt from a stored note: the items' tax decisions as one table,
// the documents of four notes against their golden texts and the official
// schema, and the rebuild road recorded by the stand-in's consultation.
#include "NotaRefeitaApoio.h"
#include "NotaSefazApoio.h"

#include "fiscal/UNFeDocumento.h"
#include "platform/nfe/NFeErro.h"
#include "platform/nfe/XmlAssinatura.h"
#include "platform/ui/Ui.h"
#include "tests/support/RespostaPerdida.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

// Shorthand for expected amounts. It parses the Latin-1 literal and unwraps the result without a
// check, so only literals that parse belong here.
Money M(const char* t) { return *Money::parse(QString::fromLatin1(t)); }

using Valores = NotaValores;

// Builds an item result set with the shared item columns and one row per entry, made by
// notaItemLinha in the given order. The NF-e item builder and the coupon item builder both read
// their row from this shape.
ResultSet itensDe(const std::vector<Valores>& linhas)
{
    ResultSet r;
    r.colunas = kNotaItemColunas;
    for (const Valores& l : linhas) r.linhas.push_back(notaItemLinha(l));
    return r;
}

// Each case builds one item from a single row under its own regime, unit-value places and
// destination UF, then runs its own checks. Place count changes the result, not just its display:
// 0.125 gives 0.12 at two places but 0.13 at three, and 0.125 × 3 = 0.375 gives 0.38.
TEST(NFeItens, DecisoesDeCadaItem)
{
    struct Caso {
        const char* nome;
        Valores linha;
        // Passed as ctx.regime. The cases with 1 check CSOSN fields and the cases with 3 check CST
        // fields.
        int regime;
        // Passed as ctx.casasVUnit, the places allowed in the unit value.
        int casas;
        const char* uf;
        // Receives the built item and makes the case's expectations against it.
        std::function<void(const NFeItem&)> conferir;
    };
    const std::vector<Caso> casos{
        {"0.125 × 1 com 2 casas: 0.12, o unitário inteiro", {{"NFQUANT", "1"}, {"NFVALUN", "0.125"}}, 1, 2, "SP",
         [](const NFeItem& i) { EXPECT_EQ(i.vProd, M("0.12")); EXPECT_EQ(i.vUnCom, M("0.125")); }},
        {"0.125 × 3: 0.38", {{"NFQUANT", "3"}, {"NFVALUN", "0.125"}}, 1, 2, "SP", [](const NFeItem& i) { EXPECT_EQ(i.vProd, M("0.38")); }},
        {"4 casas: o bruto de quatro casas vai ao item como a tag o escreve", {{"NFQUANT", "3"}, {"NFVALUN", "0.1251"}}, 1, 4, "SP",
         [](const NFeItem& i) { EXPECT_EQ(NFeValorBruto(i.vUnCom, i.qCom, 4), M("0.3753")); EXPECT_EQ(i.vProd, M("0.38")); }},
        {"3 casas: 0.125 vai ao item como 0.13, base do IBS/CBS igual", {{"NFQUANT", "1"}, {"NFVALUN", "0.125"}}, 1, 3, "SP",
         [](const NFeItem& i) { EXPECT_EQ(i.vProd, M("0.13")); EXPECT_EQ(i.vBCIBSCBS, M("0.13")); }},
        {"normal 41: sem ICMS próprio, ST nem CEST; redução 10 fica", {{"STICMS", "41"}, {"REDICMS", "10"}, {"NFICMS", "18"},
                                                                      {"BASEICMS", "20"}, {"NFVALICMS", "3.6"}, {"NFCEST", "0100100"}},
         3, 2, "SP", [](const NFeItem& i) {
             EXPECT_EQ(i.icms.cst, "41");
             EXPECT_EQ(i.icms.vBC, Money());
             EXPECT_EQ(i.icms.vICMS, Money());
             EXPECT_FALSE(i.icms.st);
             EXPECT_TRUE(i.CEST.isEmpty());
             EXPECT_EQ(i.icms.pRedBC, M("10"));
         }},
        {"redução 100 não é redução", {{"STICMS", "20"}, {"REDICMS", "100"}}, 3, 2, "SP",
         [](const NFeItem& i) { EXPECT_EQ(i.icms.pRedBC, Money()); }},
        {"normal 10: próprio, ST pela margem, CEST", {{"STICMS", "10"}, {"NFICMS", "18"}, {"BASEICMS", "20"}, {"NFVALICMS", "3.60"},
                                                      {"IVA", "40"}, {"BASEICMST", "28"}, {"ALICMSST", "18"}, {"NFVALICMST", "1.44"}},
         3, 2, "SP", [](const NFeItem& i) {
             EXPECT_EQ(i.icms.cst, "10");
             EXPECT_EQ(i.icms.vICMS, M("3.60"));
             EXPECT_TRUE(i.icms.st);
             // The row's IVA 40 comes back as pMVAST, and the ST mode the item takes with it is 4.
             EXPECT_EQ(i.icms.modBCST, 4);
             EXPECT_EQ(i.icms.pMVAST, M("40"));
             // This row names no NFCEST, yet the item still carries 0100100. Case 41 shows the
             // same value being dropped.
             EXPECT_EQ(i.CEST, "0100100");
         }},
        {"situação fora da tabela: 00", {{"STICMS", "02"}}, 3, 2, "SP", [](const NFeItem& i) { EXPECT_EQ(i.icms.cst, "00"); }},
        {"Amazonas, 40, 6102: desoneração 7 %", {{"STICMS", "40"}, {"NFVALTOT", "100.00"}, {"CFOP", "6102"}}, 3, 2, "AM",
         [](const NFeItem& i) { EXPECT_EQ(i.icms.vICMSDeson, M("7.00")); EXPECT_EQ(i.icms.motDesICMS, 7); }},
        {"Amazonas, 6916: sem desoneração", {{"STICMS", "40"}, {"NFVALTOT", "100.00"}, {"CFOP", "6916"}}, 3, 2, "AM",
         [](const NFeItem& i) { EXPECT_EQ(i.icms.vICMSDeson, Money()); }},
        {"desoneração arredonda a metade para longe do zero", {{"STICMS", "40"}, {"NFVALTOT", "0.50"}, {"CFOP", "6102"}}, 3, 2, "AM",
         [](const NFeItem& i) { EXPECT_EQ(i.icms.vICMSDeson, M("0.04")); }},   // 0.035
        {"Simples 102: crédito da linha, sem base", {{"STICMS", "102"}, {"BASEICMS", "20"}}, 1, 2, "SP", [](const NFeItem& i) {
             EXPECT_EQ(i.icms.csosn, "102");
             // The row sets no credit columns here, so these values come from the row
             // notaItemLinha builds by default.
             EXPECT_EQ(i.icms.pCredSN, M("1.25"));
             EXPECT_EQ(i.icms.vCredICMSSN, M("0.25"));
             EXPECT_EQ(i.icms.vBC, Money());
         }},
        {"Simples 900: só o que passa de zero, ST, CEST", {{"STICMS", "900"}, {"NFICMS", "0"}, {"BASEICMS", "20"}, {"NFVALICMS", "-1"}}, 1,
         2, "SP", [](const NFeItem& i) {
             // The row has rate 0 and value -1. Both end up as Money(), while the positive base 20
             // passes.
             EXPECT_EQ(i.icms.vBC, M("20"));
             EXPECT_EQ(i.icms.pICMS, Money());
             EXPECT_EQ(i.icms.vICMS, Money());
             EXPECT_EQ(i.icms.pCredSN, Money());
             EXPECT_TRUE(i.icms.st);
             EXPECT_EQ(i.CEST, "0100100");
         }},
        {"PIS 50 vira 07; COFINS 01 com valores", {{"NFSTPIS", "50"}, {"NFSTCOFINS", "01"}, {"COFINSVAL", "0.60"}, {"COFINSBASCAL", "20"},
                                                    {"COFINSALIQ", "3"}},
         1, 2, "SP", [](const NFeItem& i) {
             // A PIS 50 on the row is written as 07. COFINS 01 keeps its code and carries the
             // row's value and base.
             EXPECT_EQ(i.pisCST, "07");
             EXPECT_EQ(i.cofinsCST, "01");
             EXPECT_EQ(i.vCOFINS, M("0.60"));
             EXPECT_EQ(i.cofinsVBC, M("20"));
         }},
        {"enquadramento 0 ou vazio: 999", {{"CLAENQUAD", "0"}, {"CODENQUAD", "301"}}, 1, 2, "SP",
         [](const NFeItem& i) { EXPECT_EQ(i.cEnq, "999"); }},
        {"enquadramento informado", {{"CLAENQUAD", "1"}, {"CODENQUAD", "301"}, {"STIPI", "77"}}, 1, 2, "SP",
         [](const NFeItem& i) { EXPECT_EQ(i.cEnq, "301"); EXPECT_EQ(i.ipiCST, "00"); }},
        {"CFOP 3102 leva a importação; 5102 não", {{"CFOP", "3.102"}}, 1, 2, "SP", [](const NFeItem& i) { EXPECT_TRUE(i.importacao); }},
        {"item de 1000: IBS 1, municipal 0, CBS 9", {{"NFQUANT", "1"}, {"NFVALUN", "1000"}}, 1, 2, "SP", [](const NFeItem& i) {
             EXPECT_EQ(i.vIBSUF, M("1.00"));
             EXPECT_EQ(i.vIBSMun, Money());
             EXPECT_EQ(i.vIBS, M("1.00"));
             EXPECT_EQ(i.vCBS, M("9.00"));
             EXPECT_FALSE(i.importacao);
         }},
        {"unidade tributável vazia repete a comercial", {{"NFUNID", "CX"}}, 1, 2, "SP", [](const NFeItem& i) { EXPECT_EQ(i.uTrib, "CX"); }},
        {"combustível com a UF do destinatário", {{"CODANP", 210203001}, {"DESCANP", "GLP"}}, 1, 2, "MG",
         [](const NFeItem& i) { EXPECT_EQ(i.cProdANP, 210203001); EXPECT_EQ(i.UFCons, "MG"); }},
    };
    // Every case gets a fresh context, so no case inherits the previous case's regime, places or
    // UF. SCOPED_TRACE tags each failure with the case name.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        NFeItemContexto ctx;
        ctx.regime = c.regime;
        ctx.casasVUnit = c.casas;
        ctx.ufDestino = QLatin1String(c.uf);
        // Only row 0 of a one-row set is built.
        c.conferir(NFeItemMontar(itensDe({c.linha}), 0, 1, ctx));
    }
}

// Each title letter maps to one code for NF-e and one for NFC-e. I, M and V give 05 on NF-e but 01
// on NFC-e. T gives 14 and 15. An unknown letter Z and an empty letter both fall back to 01.
TEST(NFeItens, PagamentoEIndicadorDaIE)
{
    // integra is checked only on the NFC-e call. In this table only C and E expect 2.
    struct P { const char* tit; const char* nfe; const char* nfce; int integra; };
    const P ps[] = {{"A", "01", "01", 0}, {"B", "18", "18", 0}, {"C", "03", "03", 2}, {"D", "05", "05", 0}, {"N", "05", "05", 0},
                    {"E", "04", "04", 2}, {"H", "02", "02", 0}, {"P", "02", "02", 0}, {"I", "05", "01", 0}, {"M", "05", "01", 0},
                    {"V", "05", "01", 0}, {"T", "14", "15", 0}, {"X", "99", "99", 0}, {"Z", "01", "01", 0}, {"", "01", "01", 0}};
    for (const P& p : ps) {
        // The letter is streamed after each expectation, so a failure names the row that broke.
        EXPECT_EQ(NFePagamentoTipo(QLatin1String(p.tit), false).tPag, QLatin1String(p.nfe)) << p.tit;
        EXPECT_EQ(NFePagamentoTipo(QLatin1String(p.tit), true).tPag, QLatin1String(p.nfce)) << p.tit;
        EXPECT_EQ(NFePagamentoTipo(QLatin1String(p.tit), true).tpIntegra, p.integra) << p.tit;
    }
    // Fields are document, issuer UF and IE. An IE present gives 1 whether the document has 11 or
    // 14 digits. Without an IE, the 11-digit document in SP gives 9. The 14-digit document gives 9
    // in SP and 2 in RJ.
    struct I { const char* doc; const char* uf; const char* ie; int ind; };
    const I is[] = {{"12345678909", "RJ", "123", 1}, {"12345678909", "SP", "", 9}, {"11222333000181", "SP", "", 9},
                    {"11222333000181", "RJ", "", 2}, {"11222333000181", "RJ", "123", 1}, {"11222333000181", "SP", "123", 1}};
    for (const I& i : is) EXPECT_EQ(NFeIndicadorIE(QLatin1String(i.doc), QLatin1String(i.uf), QLatin1String(i.ie)), i.ind) << i.doc << i.uf;
}


// ---------------------------------------------------------------------------
// What the authority checks of a written document: the ICMS group of its first
// item, and its totals against the sum of its items.

// "ICMSSN900 orig CSOSN modBC ...": the group of the first item and its tags in order.
QString grupoIcmsLer(const QByteArray& xml)
{
    QXmlStreamReader x(xml);
    QStringList partes;
    // nivel stays -1 until the first ICMS element is seen, then holds the depth of its single
    // child group. profundidade counts open start elements.
    int nivel = -1, profundidade = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            ++profundidade;
            // Example: ICMS opening at depth 5 sets nivel to 6. The ICMS00 group at depth 6 and
            // its tags at depth 7 are collected, and anything nested deeper is skipped. The ICMS
            // element itself falls into this branch and is never added.
            if (nivel < 0 && x.name() == QLatin1String("ICMS")) nivel = profundidade + 1;
            else if (nivel > 0 && (profundidade == nivel || profundidade == nivel + 1)) partes << x.name().toString();
        } else if (x.isEndElement()) {
            // This check runs before the decrement, so the group's own end tag is seen at depth
            // nivel. It stops the walk, which means only the first item's group is ever read.
            if (nivel > 0 && profundidade == nivel) break;
            --profundidade;
        }
    }
    return partes.join(QLatin1Char(' '));
}

// itens adds up every det's amount under the total's tag name. totais keeps the value read from
// the total groups, where a later occurrence of a tag overwrites an earlier one.
struct Somas {
    std::map<QString, Money> itens, totais;
};

Somas somasLer(const QByteArray& xml)
{
    Somas s;
    QXmlStreamReader x(xml);
    // A stack of open element names. The last entry is the element holding the current text, and
    // the one before it is that element's parent.
    QStringList caminho;
    const QStringList icms{"vBC", "vICMS", "vBCST", "vICMSST", "vICMSDeson"};
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) caminho << x.name().toString();
        else if (x.isEndElement()) caminho.removeLast();
        // The path is updated before this test, so a text node is read with its own element on
        // top. Whitespace and text with fewer than two ancestors carry nothing to add.
        if (!x.isCharacters() || x.isWhitespace() || caminho.size() < 2) continue;
        const QString tag = caminho.last(), pai = caminho.at(caminho.size() - 2);
        // Text that does not parse as money counts as Money() rather than stopping the scan.
        const Money v = Money::parse(x.text()).value_or(Money());
        // QStringList::contains compares whole names, so ICMSTot and IBSCBSTot never count as ICMS
        // or IBSCBS ancestors.
        if (caminho.contains(QLatin1String("det"))) {
            // Item tags are renamed where needed to the names their totals use. vICMSST becomes
            // vST, and the vBC under gIBSCBS becomes vBCIBSCBS.
            if (pai == QLatin1String("prod") && tag == QLatin1String("vProd")) s.itens["vProd"] += v;
            else if (caminho.contains(QLatin1String("ICMS")) && icms.contains(tag)) s.itens[tag == QLatin1String("vICMSST") ? QStringLiteral("vST") : tag] += v;
            else if (pai == QLatin1String("gIBSCBS") && tag == QLatin1String("vBC")) s.itens["vBCIBSCBS"] += v;
            else if (caminho.contains(QLatin1String("IBSCBS")) && QStringList{"vIBSUF", "vIBSMun", "vIBS", "vCBS"}.contains(tag)) s.itens[tag] += v;
        } else if (pai == QLatin1String("ICMSTot") && QStringList{"vBC", "vICMS", "vBCST", "vST", "vICMSDeson", "vProd"}.contains(tag)) {
            // Six ICMSTot tags plus five IBSCBSTot tags give the 11 totals somasConferir expects.
            s.totais[tag] = v;
        } else if (caminho.contains(QLatin1String("IBSCBSTot"))) {
            // vIBS and vCBS are taken only from gIBS and gCBS respectively. Other tags of those
            // names inside IBSCBSTot are ignored.
            if (tag == QLatin1String("vBCIBSCBS") || tag == QLatin1String("vIBSUF") || tag == QLatin1String("vIBSMun")
                || (pai == QLatin1String("gIBS") && tag == QLatin1String("vIBS")) || (pai == QLatin1String("gCBS") && tag == QLatin1String("vCBS")))
                s.totais[tag] = v;
        }
    }
    return s;
}

// Every total the items add up to equals the sum of what the items wrote.
void somasConferir(const QByteArray& xml)
{
    const Somas s = somasLer(xml);
    // Fewer than 11 means a total group or tag was not written. ASSERT stops there, before
    // comparing a partial map.
    ASSERT_EQ(s.totais.size(), 11u) << xml.toStdString();
    for (const auto& [tag, total] : s.totais) {
        const auto it = s.itens.find(tag);
        // A total whose tag no item wrote is compared with Money(). Example: a note without
        // exemption must total vICMSDeson as Money().
        EXPECT_EQ(it == s.itens.end() ? Money() : it->second, total) << tag.toStdString();
    }
}

// Validates the files with xmllint against the official NF-e schema in one run;
// empty when every one is valid, otherwise xmllint's complaints.
QString xmllintErros(const QStringList& arquivos)
{
    // Every file goes to a single xmllint run, so one call validates the whole batch.
    QProcess p;
    p.start(QStringLiteral("xmllint"), QStringList{QStringLiteral("--noout"), QStringLiteral("--schema"),
                                                   QStringLiteral(BALCAO_ESQUEMAS_NFE "/nfe_v4.00.xsd")}
                                           + arquivos);
    // If xmllint cannot start or takes longer than 60 s, waitForFinished returns false and this
    // message is returned.
    if (!p.waitForFinished(60000)) return QStringLiteral("xmllint não terminou");
    // A non-zero exit returns stderr, cut to 3000 characters to keep the failure readable.
    return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAllStandardError()).left(3000);
}

// ---------------------------------------------------------------------------
// Whole notes.

class NFeNota : public NotaSefaz {
protected:
    // Sets the issuer UF and the note to rebuild (company 7, NF-e 321, model 55, series 1). It
    // also answers the configuration query with the issuer's address. The tests reassign nota
    // after this and rebuild, so the rules NotaRefeitaRegrar registers must read nota when
    // queried.
    void SetUp() override
    {
        NotaSefaz::SetUp();
        Sessao.EmpUF = QStringLiteral("SP");
        DMS1Valores.NFeEmpresa = QStringLiteral("7");
        DMS1Valores.NFeNumero = QStringLiteral("321");
        DMS1Valores.NFeModelo = QStringLiteral("55");
        DMS1Valores.NFeSerie = QStringLiteral("1");
        db.on("CASADQUANT").rows(NFeConfiguracaoColunas(), {NFeConfiguracaoLinha({{"EMPCEP", "01310-100"}, {"EMPENDERECO", "AVENIDA PAULISTA"},
                                                                                   {"NUMERO", "1000"}, {"EMPBAIRRO", "BELA VISTA"},
                                                                                   {"EMPCIDADE", "SAO PAULO"}, {"EMPFONE1", "(11) 3333-4444"}})});
        NotaRefeitaRegrar(db, nota);
    }
    static QString chaveDe(int modelo, qint64 numero)
    {
        nfe::ChaveCampos k;
        k.cUF = 35;
        k.emissao = QDate(2026, 11, 1);
        k.cnpj = CertificadosTeste::obter().cnpj;
        k.modelo = modelo;
        k.serie = 1;
        k.numero = numero;
        k.cNF = 11111111;
        return nfe::ChaveMontar(k);
    }
    // Configuration has to be read before each build. The result is the text xmlcriar leaves in
    // NotasFiscais.
    QByteArray montar()
    {
        s1.LerConfiguracao();
        s1.xmlcriar();
        return s1.NotasFiscais;
    }
    // The document as compared: the exit time is the moment of the build.
    static QByteArray semHoraDeSaida(QByteArray xml)
    {
        // The exit time is emptied only in the compared copy. goldenConferir signs and validates
        // the original text.
        return QString::fromUtf8(xml).replace(QRegularExpression(QStringLiteral("<dhSaiEnt>[^<]*</dhSaiEnt>")), QStringLiteral("<dhSaiEnt/>")).toUtf8();
    }
    void goldenConferir(const char* nome, const QByteArray& xml)
    {
        const QString caminho = QStringLiteral(BALCAO_GOLDEN_FISCAL "/") + QLatin1String(nome);
        const QByteArray atual = semHoraDeSaida(xml);
        // With BALCAO_GOLDEN_GRAVAR set, the current text is written before the file is read back,
        // so the comparison passes and the golden file is refreshed.
        if (qEnvironmentVariableIsSet("BALCAO_GOLDEN_GRAVAR")) {
            QFile f(caminho);
            f.open(QIODevice::WriteOnly);
            f.write(atual);
        }
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << caminho.toStdString();
        EXPECT_EQ(QString::fromUtf8(atual), QString::fromUtf8(f.readAll())) << nome;
        // Signed, it is a valid document of the official schema.
        const QByteArray assinado = nfe::XmlAssinar(xml, QStringLiteral("infNFe"), s1.ACBrNFe1.certificadoCarregado());
        QStringList erros;
        // The schema check runs whether or not the golden comparison matched.
        EXPECT_TRUE(nfe::XmlValidar(assinado, QStringLiteral("nfe_v4.00.xsd"), &erros)) << nome << "\n" << erros.join('\n').toStdString();
    }
    // The note the registered rules serve. Each test reassigns it before building.
    NotaTeste nota;
};

TEST_F(NFeNota, QuatroNotasIguaisAoGoldenEValidas)
{
    // 1. Simple: one item, Simples Nacional, cash.
    nota.itens = {{}};
    // One cash instalment of 20.00, with a single default item.
    nota.parcelas = {{"A", "20.00", QDate::currentDate()}};
    goldenConferir("nfe-simples.xml", montar());
    EXPECT_TRUE(DMS1Valores.NFeXmlGerado);
    EXPECT_TRUE(DMS1Valores.NFeEnviada);

    // 2. Discount and freight, instalments on term: duplicates from the 'T' rows only, payments from every letter.
    nota = {};
    // NFVALTOTAL 43.00 equals the instalments: 3.00 cash plus 20.00 + 20.00 on term.
    nota.cabecalho = {{"NFVALDESC", "2.00"}, {"NFFRETVAL", "5.00"}, {"NFFRETCIFFOB", "1"}, {"NFVALTOTAL", "43.00"}};
    nota.itens = {{{"NFVALDESC", "1.00"}, {"FRETE", "2.50"}}, {{"CODBARRA", "7891000100110"}, {"DESCRI", "ARRUELA"}, {"NFVALDESC", "1.00"},
                                                               {"FRETE", "2.50"}, {"NFSTPIS", "01"}, {"PISVAL", "0.13"},
                                                               {"PISBASCAL", "20"}, {"PISALIQ", "0.65"}}};
    // Only the two T rows become duplicates, numbered from 001. The A row only pays.
    nota.parcelas = {{"A", "3.00", QDate(2026, 12, 1)}, {"T", "20.00", QDate(2027, 1, 1)}, {"T", "20.00", QDate(2027, 2, 1)}};
    const QByteArray prazo = montar();
    goldenConferir("nfe-desconto-frete.xml", prazo);
    EXPECT_TRUE(prazo.contains("<dup><nDup>001</nDup><dVenc>2027-01-01</dVenc><vDup>20.00</vDup></dup>"));
    // Both T instalments merge into one payment of code 14: 20.00 + 20.00 = 40.00.
    EXPECT_TRUE(prazo.contains("<detPag><tPag>01</tPag><vPag>3.00</vPag></detPag><detPag><tPag>14</tPag><vPag>40.00</vPag></detPag>"));

    // 3. Tax substitution in the normal regime.
    nota = {};
    // The configuration is answered again with REGIMET 3, so the CST 10 item is built under the
    // normal regime.
    db.on("CASADQUANT").rows(NFeConfiguracaoColunas(), {NFeConfiguracaoLinha({{"EMPCEP", "01310-100"}, {"REGIMET", 3}, {"EMPCIDADE", "SAO PAULO"},
                                                                               {"EMPENDERECO", "AVENIDA PAULISTA"}, {"NUMERO", "1000"},
                                                                               {"EMPBAIRRO", "BELA VISTA"}})});
    nota.cabecalho = {{"NFVALTOTAL", "21.44"}};
    nota.itens = {{{"STICMS", "10"}, {"NFICMS", "18"}, {"BASEICMS", "20"}, {"NFVALICMS", "3.60"}, {"IVA", "40"}, {"BASEICMST", "28"},
                   {"ALICMSST", "18"}, {"NFVALICMST", "1.44"}, {"STIPI", "50"}, {"NFIPI", "0"}}};
    goldenConferir("nfe-st.xml", montar());

    // 4. Several payments and no instalment on term: cash billing.
    nota = {};
    nota.cabecalho = {{"NFVALTOTAL", "60.00"}, {"NFCNPJCPF", "123.456.789-09"}, {"NFNOME", "MARIA"}};
    nota.itens = {{{"NFQUANT", "6"}}};
    // Three cash letters and no T, so there is nothing to bill and each letter becomes its own
    // payment.
    nota.parcelas = {{"A", "10.00", QDate::currentDate()}, {"C", "30.00", QDate::currentDate()}, {"E", "20.00", QDate::currentDate()}};
    const QByteArray varias = montar();
    goldenConferir("nfe-pagamentos.xml", varias);
    // Only instalments on term (T) bill; the cash ones are payments.
    EXPECT_TRUE(varias.contains("<nFat>Sem Pagamento</nFat>"));
    EXPECT_TRUE(varias.contains("<detPag><tPag>03</tPag><vPag>30.00</vPag></detPag>"));
}

TEST_F(NFeNota, CasosDoCabecalho)
{
    nota.itens = {{}};
    // NCHAVE 0: the number + 10000000.
    nota.cabecalho = {{"NCHAVE", 0}};
    QByteArray x = montar();
    // Worked value: 321 + 10000000 = 10000321.
    EXPECT_TRUE(x.contains("<cNF>10000321</cNF>")) << x.toStdString();
    // Without instalments: no payment, one detPag 90.
    EXPECT_TRUE(x.contains("<fat><nFat>Sem Pagamento</nFat></fat>"));
    EXPECT_TRUE(x.contains("<detPag><tPag>90</tPag><vPag>0.00</vPag></detPag>"));
    // CNPJ recipient without IE, issuer in SP: 9; the recipient's own CNPJ is no download authorisation.
    EXPECT_TRUE(x.contains("<indIEDest>9</indIEDest>"));
    EXPECT_FALSE(x.contains("<autXML><CNPJ>11222333000181</CNPJ></autXML>"));
    EXPECT_TRUE(x.contains("<autXML><CNPJ>99888777000165</CNPJ></autXML>"));
    // The referenced documents are filtered on NFSERIE.
    EXPECT_TRUE(db.callsWith("FROM NOTA_FISCAL_REFER").at(0).contains("NFSERIE="));

    // A foreign buyer.
    nota.cabecalho = {{"CPAIS", 1600}, {"DESPAIS", "CHINA"}, {"NFCNPJCPF", ""}, {"NFCIDADE", "XANGAI"}, {"UFSAIDAP", "SP"},
                      {"LOCEXPORT", "PORTO DE SANTOS"}, {"LOCEMBARQ", "SANTOS"}};
    // The earlier header is replaced outright, so only these fields differ from the defaults.
    x = montar();
    for (const char* parte : {"<idDest>3</idDest>", "<idEstrangeiro></idEstrangeiro>", "<cMun>9999999</cMun><xMun>XANGAI</xMun><UF>EX</UF>",
                              "<cPais>1600</cPais><xPais>CHINA</xPais>",
                              "<exporta><UFSaidaPais>SP</UFSaidaPais><xLocExporta>PORTO DE SANTOS</xLocExporta></exporta>"})
        EXPECT_TRUE(x.contains(parte)) << parte << "\n" << x.toStdString();
    QStringList erros;
    // The foreign-buyer document must also pass the schema once signed.
    EXPECT_TRUE(nfe::XmlValidar(nfe::XmlAssinar(x, QStringLiteral("infNFe"), s1.ACBrNFe1.certificadoCarregado()), QStringLiteral("nfe_v4.00.xsd"), &erros))
        << erros.join('\n').toStdString();

    // An NFC-e to a CNPJ is refused quietly, with the module's values.
    DMS1Valores.NFeModelo = QStringLiteral("65");
    // With an empty header the default recipient, a CNPJ, applies again.
    nota.cabecalho = {};
    // Configuration is read apart from xmlcriar because montar would not get past the throw.
    s1.LerConfiguracao();
    EXPECT_THROW(s1.xmlcriar(), ui::Abort);
    EXPECT_EQ(DMS1Valores.NFeMensagem, "Não e premitido a emissão de NFCe para CNPJ!");
    EXPECT_EQ(DMS1Valores.NFeRetornoCodigo, "0");
    // The refusal leaves no document behind.
    EXPECT_TRUE(s1.NotasFiscais.isEmpty());
    // With a CPF it goes, consumer's tags and card payment.
    nota.cabecalho = {{"NFCNPJCPF", "123.456.789-09"}};
    nota.parcelas = {{"C", "20.00", QDate::currentDate()}};
    x = montar();
    EXPECT_TRUE(x.contains("<mod>65</mod>"));
    EXPECT_TRUE(x.contains("<tPag>03</tPag><vPag>20.00</vPag><card><tpIntegra>2</tpIntegra></card>"));
    // The NFC-e carries no IPI group.
    EXPECT_FALSE(x.contains("<IPI>"));
}

TEST_F(NFeNota, ReferenciasEImportacaoValidas)
{
    // The key this note refers to in its type-1 reference.
    const QString outra = NFeNota::chaveDe(55, 100);
    // The reference kinds are 1 to 4 plus an unknown 9. Row 2's AAMM "26/12" is expected as 2612,
    // so the slash is dropped. Row 4 is written as refECF with mod 2B.
    db.on("FROM NOTA_FISCAL_REFER").rows({"CHAVE", "TIPONF", "UF", "AAMM", "CNPJ", "INSCEST", "NFMOD", "NFSERIE", "NRO", "NCOO"},
                                         {{outra, 1, 35, "", "", "", "", "", "", ""},
                                          {"", 2, 35, "26/12", "11222333000181", "", "01", "1", "77", ""},
                                          {"", 3, 35, "2612", "12345678909", "1234567", "04", "2", "88", ""},
                                          {"", 4, 0, "", "", "", "", "", "5", "123"},
                                          {"", 9, 0, "", "", "", "", "", "", ""}});
    // The import's DI data come from the program INI. They are saved before the build so the build
    // can read them.
    IniFile ini(Paths::iniPrograma());
    ini.writeString(QStringLiteral("Importacao"), QStringLiteral("NumeroDI"), QStringLiteral("2612345678"));
    ini.writeString(QStringLiteral("Importacao"), QStringLiteral("DataDI"), QStringLiteral("2026-11-20"));
    ini.writeString(QStringLiteral("Importacao"), QStringLiteral("LocalDesembaraco"), QStringLiteral("SANTOS"));
    ini.writeString(QStringLiteral("Importacao"), QStringLiteral("UFDesembaraco"), QStringLiteral("SP"));
    ini.writeString(QStringLiteral("Importacao"), QStringLiteral("CodigoExportador"), QStringLiteral("EXP01"));
    ini.saveAs(Paths::iniPrograma());
    // Two items. Only the first has an import CFOP, so exactly one DI is expected.
    nota.itens = {{{"CFOP", "3.102"}}, {}};
    const QByteArray x = montar();
    for (const char* parte :
         {"<NFref><refNFe>", "<refNF><cUF>35</cUF><AAMM>2612</AAMM><CNPJ>11222333000181</CNPJ><mod>01</mod><serie>1</serie><nNF>77</nNF></refNF>",
          "<refNFP><cUF>35</cUF><AAMM>2612</AAMM><CPF>12345678909</CPF><IE>1234567</IE><mod>04</mod><serie>2</serie><nNF>88</nNF></refNFP>",
          "<refECF><mod>2B</mod><nECF>5</nECF><nCOO>123</nCOO></refECF>", "<DI><nDI>2612345678</nDI><dDI>2026-11-20</dDI>",
          "<adi><nAdicao>1</nAdicao><nSeqAdic>1</nSeqAdic><cFabricante>7891000100103</cFabricante></adi>"})
        EXPECT_TRUE(x.contains(parte)) << parte << "\n" << x.toStdString();
    EXPECT_EQ(x.count("<DI>"), 1);   // only the import CFOP
    // A reference of an unknown kind is left out: an empty one would make the note invalid.
    EXPECT_EQ(x.count("<NFref>"), 4);
    QStringList erros;
    EXPECT_TRUE(nfe::XmlValidar(nfe::XmlAssinar(x, QStringLiteral("infNFe"), s1.ACBrNFe1.certificadoCarregado()),
                                QStringLiteral("nfe_v4.00.xsd"), &erros))
        << erros.join('\n').toStdString();
}

TEST_F(NFeNota, ReconstrucaoRegistradaPelaConsulta)
{
    nota.itens = {{}};
    nota.parcelas = {{"A", "20.00", QDate::currentDate()}};
    nfe::ChaveCampos k;
    k.cUF = 35;
    k.emissao = QDate(2026, 12, 1);
    k.cnpj = CertificadosTeste::obter().cnpj;
    k.modelo = 55;
    k.serie = 1;
    k.numero = 321;
    k.cNF = 87654321;
    const QString chave = nfe::ChaveMontar(k);
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        // The status code the consultation must record.
        int status;
        // Expected NFIMP value in the status update. An empty string means no such update is
        // expected.
        const char* nfimp;
        // Expected CANCELADA value bound in that same update.
        const char* cancelada;
        // Whether the update sets DATENVIO to the current date.
        bool datEnvio;
        // Whether the key record gets the authority's protocol.
        bool protocolo;
        bool guardada;   // the rebuilt document stored as the note's
    };
    // Authorised (or cancelled after it) by a document the stand-in holds
    // under another digest: the rebuilt copy is signed, not authorised, and is
    // never stored as the note's document. A note the server holds as issued
    // gets the same, whatever the authority answered.
    const std::vector<Caso> casos{
        // 217 tells nothing of the note: its status stays as recorded, and
        // the document built now is dated as sent.
        {"217: a autoridade não a conhece", [] {}, 217, "", "", true, false, true},
        {"100: autorizada, com o seu protocolo", [&] { sefaz.registrarAutorizada(chave); }, 100, "S", "N", false, true, false},
        {"101: cancelada", [&] { sefaz.registrarCancelada(chave); }, 101, "S", "S", false, true, false},
        // Answers that say nothing of the note leave an issued or cancelled
        // note as it is; the document built now is not known to be held.
        {"108: serviço paralisado", [&] { sefaz.responderConsultas(108, QStringLiteral("Serviço Paralisado Momentaneamente (curto prazo)")); },
         108, "", "", true, false, true},
        {"656: consumo indevido", [&] { sefaz.responderConsultas(656, QStringLiteral("Rejeição: Consumo Indevido")); }, 656, "", "", true, false,
         true},
        {"999, mas emitida no servidor", [&] {
             sefaz.responderConsultas(999, QStringLiteral("Rejeição: Erro não catalogado"));
             db.on("select NF.NFIMP,NA.PROTOCOLO").rows({"NFIMP", "PROTOCOLO"}, {{"S", "135260000000009"}});
         },
         999, "", "", false, false, false},
    };
    // The cases run in order on one fixture. Only recorded calls are cleared between them; rules
    // and registrations made by earlier cases stay.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.clearCalls();
        c.preparar();
        // Each send has to consult the authority for the note's key, whatever the outcome.
        s1.notafiscalenviar();
        EXPECT_EQ(sefaz.pedidos().back().servico, "NFeConsultaProtocolo4");
        EXPECT_EQ(sefaz.pedidos().back().chave, chave);
        EXPECT_EQ(DMS1Valores.NFeConsultaStatus, c.status);
        const auto st = db.callsWith("update NOTA_FISCAL set NFIMP=");
        // Cases that expect a status update must make exactly one. The others may only validate
        // the note through the VALIDSN update.
        if (*c.nfimp) {
            ASSERT_EQ(st.size(), 1u);
            EXPECT_TRUE(st[0].binds.contains(QLatin1String(c.nfimp)));
            EXPECT_TRUE(st[0].binds.contains(QLatin1String(c.cancelada)));
            EXPECT_EQ(st[0].contains("DATENVIO=getdate()"), c.datEnvio);
        } else {
            EXPECT_TRUE(st.empty());
            const auto v = db.callsWith("update NOTA_FISCAL set VALIDSN='S'");
            ASSERT_EQ(v.size(), 1u);
            // Dated as sent only when the server does not hold it as issued.
            EXPECT_EQ(v[0].contains("DATENVIO=getdate()"), c.datEnvio) << v[0].sql.toStdString();
        }
        // The signed document stored as 'D' here and in support when it may
        // be the note's; always in its file, for the DANFE.
        std::vector<FakeCall> locais, suporte;
        // Writes on the ADOCExecut connection are the local copies. Writes on any other connection
        // go to support.
        for (const FakeCall& f : db.callsWith("CONVERT(XML")) (f.connection == QLatin1String("ADOCExecut") ? locais : suporte).push_back(f);
        // Whatever the outcome, the file named in NFeArquivoXml must hold a correctly signed
        // document.
        const QByteArray xml = ArquivoFiscalLer(DMS1Valores.NFeArquivoXml);
        EXPECT_TRUE(nfe::XmlVerificarAssinatura(xml).valida);
        EXPECT_EQ(DMS1Valores.NFeChave, QStringLiteral("NFe") + chave);
        EXPECT_EQ(DMS1Valores.NFeXmlGravado, c.guardada);
        if (c.guardada) {
            ASSERT_EQ(locais.size(), 1u);
            ASSERT_EQ(suporte.size(), 1u);
            // Both copies must be byte for byte the file on disk.
            EXPECT_EQ(bytesDe(locais[0]), xml);
            EXPECT_TRUE(locais[0].binds.contains(QStringLiteral("D")));
            EXPECT_EQ(bytesDe(suporte[0]), xml);
        } else {
            EXPECT_TRUE(locais.empty());
            EXPECT_TRUE(suporte.empty());
        }
        const auto up = db.callsWith("NOTA_FISCAL_NFe");
        ASSERT_FALSE(up.empty());
        const FakeCall& u = up.back();
        EXPECT_TRUE(u.binds.contains(QStringLiteral("NFe") + chave));
        EXPECT_TRUE(u.binds.contains(DMS1Valores.NFeArquivoXml));
        // For 217 the server holds no note, so nProt is empty and this is false. The empty check
        // stops an empty protocol from counting as a match.
        EXPECT_EQ(u.binds.contains(sefaz.notas().value(chave).nProt) && !sefaz.notas().value(chave).nProt.isEmpty(), c.protocolo);
        if (!c.protocolo) EXPECT_FALSE(u.contains(",PROTOCOLO=")) << u.sql.toStdString();
    }

    // 102: the number was voided at the authority.
    DMS1Valores.NFeNumeroInicial = DMS1Valores.NFeNumeroFinal = QStringLiteral("322");
    DMS1Valores.NFeJustificativa = QStringLiteral("Numeracao pulada por falha do sistema");
    DMS1Valores.NFeNumero = QStringLiteral("322");
    s1.notafiscalInutilizar();
    ASSERT_EQ(sefaz.pedidos().back().cStat, 102);
    db.clearCalls();
    s1.notafiscalenviar();
    EXPECT_EQ(DMS1Valores.NFeConsultaStatus, 102);
    const auto st = db.callsWith("update NOTA_FISCAL set NFIMP=");
    ASSERT_EQ(st.size(), 1u);
    EXPECT_TRUE(st[0].binds.contains(QStringLiteral("N")));
    EXPECT_TRUE(st[0].binds.contains(QStringLiteral("I")));
    EXPECT_FALSE(st[0].contains("DATENVIO"));
}


// The rebuilt document and a voiding's answer are each kept with the note in
// one batch under its record. An answer lost after the commit is told by the
// write's token and the document counts as stored; a link dropped before the
// commit stores nothing, sends nothing again, and the document does not count
// as stored.
TEST_F(NFeNota, DocumentoEInutilizacaoGuardadosComRespostaPerdida)
{
    // Each of the four runs builds the same single-item, cash-paid note.
    nota.itens = {{}};
    nota.parcelas = {{"A", "20.00", QDate::currentDate()}};
    // Both the document and the voiding answer are inserted with this statement. The rule below
    // hooks into it.
    const QString local = QStringLiteral("Insert Into NOTA_FISCAL_XML(EMPCODIGO,");
    // Each voiding run takes the next number, 401 and then 402, so no number is voided twice.
    int numero = 400;
    for (const bool inutilizar : {false, true})
        for (const bool commitou : {true, false}) {
            SCOPED_TRACE(std::string(inutilizar ? "inutilização" : "documento") + (commitou ? ": gravado, resposta perdida" : ": caiu antes de gravar"));
            // Pending writes, recorded calls and operator messages from the previous run are
            // cleared so that run's counts start at zero.
            Db::PendentesLimpar();
            db.clearCalls();
            operador.clear();
            // once() applies the failure to the first insert only.
            FakeRule& r = db.on(local).once();
            // lost() commits and then loses the answer. dropped() fails with HYT00 before the
            // commit.
            if (commitou) r.lost();
            else r.dropped(QStringLiteral("HYT00"));
            if (inutilizar) {
                DMS1Valores.NFeNumeroInicial = DMS1Valores.NFeNumeroFinal = QString::number(++numero);
                DMS1Valores.NFeJustificativa = QStringLiteral("Numeracao pulada por falha do sistema");
                DMS1Valores.NFeNumero = QString::number(numero);
                s1.notafiscalInutilizar();
                ASSERT_EQ(sefaz.pedidos().back().cStat, 102);
            } else {
                s1.notafiscalenviar();
                EXPECT_EQ(DMS1Valores.NFeXmlGravado, commitou);
            }
            const auto lotes = db.callsWith(local);
            ASSERT_EQ(lotes.size(), 1u);
            EXPECT_TRUE(lotes[0].binds.contains(inutilizar ? QStringLiteral("I") : QStringLiteral("D")));
            // Only the lost-answer runs leave a committed insert.
            EXPECT_EQ(db.committed(local), commitou ? 1 : 0);
            // Exactly one token check follows the failed insert, in both the committed and the
            // dropped case.
            EXPECT_EQ(db.callsWith(kChecagemToken).size(), 1u);
            // The operator is told the record was saved only when the commit happened.
            EXPECT_EQ(operador.texts().join('\n').contains(QStringLiteral("foi gravado")), commitou) << operador.texts().join('\n').toStdString();
        }
}

// Every CST and CSOSN, through both builders (the rebuild of a stored note and
// the counter's coupon), writes the layout's group with what that group carries,
// is valid against the official schema, and the totals are the sum of the items.
TEST_F(NFeNota, CadaSituacaoEscreveOGrupoDoLeiauteEOsTotaisSomamOsItens)
{
    // Each case gives the regime, the row's ICMS code and the destination UF, plus the group and
    // tags each builder must write.
    struct Caso {
        int regime;
        const char* st;
        const char* uf;
        const char* nfe;     // the group as the rebuild writes it
        const char* cupom;   // as the coupon writes it
    };
    // The two builders differ only where expected. For 40 in AM only the rebuild writes the
    // exemption. For 90, 201, 202 and 900 the coupon writes fewer tags, and for 900 it writes the
    // credit tags instead.
    const Caso casos[] = {
        {3, "00", "RJ", "ICMS00 orig CST modBC vBC pICMS vICMS", "ICMS00 orig CST modBC vBC pICMS vICMS"},
        {3, "10", "RJ", "ICMS10 orig CST modBC vBC pICMS vICMS modBCST pMVAST vBCST pICMSST vICMSST",
         "ICMS10 orig CST modBC vBC pICMS vICMS modBCST pMVAST vBCST pICMSST vICMSST"},
        {3, "20", "RJ", "ICMS20 orig CST modBC pRedBC vBC pICMS vICMS", "ICMS20 orig CST modBC pRedBC vBC pICMS vICMS"},
        {3, "30", "RJ", "ICMS30 orig CST modBCST pMVAST vBCST pICMSST vICMSST", "ICMS30 orig CST modBCST pMVAST vBCST pICMSST vICMSST"},
        {3, "40", "RJ", "ICMS40 orig CST", "ICMS40 orig CST"},
        {3, "40", "AM", "ICMS40 orig CST vICMSDeson motDesICMS", "ICMS40 orig CST"},
        {3, "41", "RJ", "ICMS40 orig CST", "ICMS40 orig CST"},
        {3, "50", "RJ", "ICMS40 orig CST", "ICMS40 orig CST"},
        {3, "51", "RJ", "ICMS51 orig CST modBC pRedBC vBC pICMS vICMS", "ICMS51 orig CST modBC pRedBC vBC pICMS vICMS"},
        {3, "60", "RJ", "ICMS60 orig CST", "ICMS60 orig CST"},
        {3, "70", "RJ", "ICMS70 orig CST modBC pRedBC vBC pICMS vICMS modBCST pMVAST vBCST pICMSST vICMSST",
         "ICMS70 orig CST modBC pRedBC vBC pICMS vICMS modBCST pMVAST vBCST pICMSST vICMSST"},
        {3, "90", "RJ", "ICMS90 orig CST modBC vBC pRedBC pICMS vICMS modBCST pMVAST vBCST pICMSST vICMSST",
         "ICMS90 orig CST modBC vBC pRedBC pICMS vICMS"},
        {1, "101", "RJ", "ICMSSN101 orig CSOSN pCredSN vCredICMSSN", "ICMSSN101 orig CSOSN pCredSN vCredICMSSN"},
        {1, "102", "RJ", "ICMSSN102 orig CSOSN", "ICMSSN102 orig CSOSN"},
        {1, "103", "RJ", "ICMSSN102 orig CSOSN", "ICMSSN102 orig CSOSN"},
        {1, "201", "RJ", "ICMSSN201 orig CSOSN modBCST pMVAST vBCST pICMSST vICMSST pCredSN vCredICMSSN",
         "ICMSSN201 orig CSOSN modBCST vBCST pICMSST vICMSST pCredSN vCredICMSSN"},
        {1, "202", "RJ", "ICMSSN202 orig CSOSN modBCST pMVAST vBCST pICMSST vICMSST", "ICMSSN202 orig CSOSN modBCST vBCST pICMSST vICMSST"},
        {1, "203", "RJ", "ICMSSN202 orig CSOSN modBCST vBCST pICMSST vICMSST", "ICMSSN202 orig CSOSN modBCST vBCST pICMSST vICMSST"},
        {1, "300", "RJ", "ICMSSN102 orig CSOSN", "ICMSSN102 orig CSOSN"},
        {1, "400", "RJ", "ICMSSN102 orig CSOSN", "ICMSSN102 orig CSOSN"},
        {1, "500", "RJ", "ICMSSN500 orig CSOSN", "ICMSSN500 orig CSOSN"},
        {1, "900", "RJ", "ICMSSN900 orig CSOSN modBC vBC pRedBC pICMS vICMS modBCST pMVAST vBCST pICMSST vICMSST",
         "ICMSSN900 orig CSOSN pCredSN vCredICMSSN"},
    };
    // Every case uses the same full row, so each group shows which of these values it keeps and
    // which it drops.
    const Valores valores{{"NFICMS", "18"}, {"BASEICMS", "20"}, {"NFVALICMS", "3.60"}, {"REDICMS", "10"}, {"IVA", "40"},
                          {"BASEICMST", "28"}, {"ALICMSST", "18"}, {"NFVALICMST", "1.44"}, {"ICMSCREDS", "1.25"}, {"ICMSVCRED", "0.25"}};
    // The signed files of every case, validated together at the end.
    QStringList arquivos;
    int n = 0;
    for (const Caso& c : casos) {
        const QString nome = QStringLiteral("regime %1, situação %2, destino %3").arg(c.regime).arg(QLatin1String(c.st), QLatin1String(c.uf));
        SCOPED_TRACE(nome.toStdString());
        // A copy of the shared row with only STICMS changed.
        Valores linha = valores;
        linha["STICMS"] = QLatin1String(c.st);
        // The rebuilt NF-e.
        db.on("CASADQUANT").rows(NFeConfiguracaoColunas(), {NFeConfiguracaoLinha({{"EMPCEP", "01310-100"}, {"EMPENDERECO", "AVENIDA PAULISTA"},
                                                                                   {"NUMERO", "1000"}, {"EMPBAIRRO", "BELA VISTA"},
                                                                                   {"EMPCIDADE", "SAO PAULO"}, {"REGIMET", c.regime}})});
        nota = {};
        nota.cabecalho = {{"NFUF", QLatin1String(c.uf)}};
        nota.itens = {linha};
        // The rebuilt NF-e is checked for its group and its sums, then signed and saved for
        // xmllint.
        const QByteArray nfe = montar();
        const nfe::Certificado& cert = s1.ACBrNFe1.certificadoCarregado();
        // Only the first item's group is compared, which is the only item here.
        EXPECT_EQ(grupoIcmsLer(nfe), QLatin1String(c.nfe));
        somasConferir(nfe);
        // n numbers both files of a case alike: 22 cases give 44 files.
        arquivos << gravar(QStringLiteral("situacao-%1-nfe.xml").arg(++n), nfe::XmlAssinar(nfe, QStringLiteral("infNFe"), cert));
        // The coupon of the same row.
        CupomDocumento d;
        // The coupon gets fixed header fields and the same issuer data as the rebuild, with the
        // case's regime.
        d.cUF = 35;
        d.cNF = 12345678;
        d.serie = 1;
        d.nNF = 77;
        d.emissao = QDateTime(QDate(2026, 12, 1), QTime(10, 30), Qt::OffsetFromUTC, -3 * 3600);
        d.cMunFG = 3550308;
        CupomEmpresaDados& e = d.emitente;
        e.EMPCNPJ = CertificadosTeste::obter().cnpj;
        e.EMPIE = QStringLiteral("111222333444");
        e.EMPNOME = QStringLiteral("EMPRESA TESTE LTDA");
        e.EMPCEP = QStringLiteral("01310-100");
        e.EMPENDERECO = QStringLiteral("AVENIDA PAULISTA");
        e.NUMERO = QStringLiteral("1000");
        e.EMPBAIRRO = QStringLiteral("BELA VISTA");
        e.CODCID = 3550308;
        e.EMPCIDADE = QStringLiteral("SAO PAULO");
        e.EMPUF = QStringLiteral("SP");
        e.REGIMET = c.regime;
        // The coupon item comes from the same row through the counter's own builder.
        d.itens = {CupomItemMontar(itensDe({linha}), 0, 1, c.regime)};
        d.totais = CupomTotaisCalcular(d.itens, Money());
        CupomPagamento p;
        p.tPag = QStringLiteral("01");
        // A single cash payment covering the whole coupon total.
        p.vPag = d.totais.vNF;
        d.pagamentos = {p};
        const QByteArray cupom = CupomNFCeXml(d);
        EXPECT_EQ(grupoIcmsLer(cupom), QLatin1String(c.cupom));
        somasConferir(cupom);
        arquivos << gravar(QStringLiteral("situacao-%1-cupom.xml").arg(n), nfe::XmlAssinar(cupom, QStringLiteral("infNFe"), cert));
    }
    // An empty result means every one of the 44 signed files passed the schema.
    EXPECT_EQ(xmllintErros(arquivos).toStdString(), "");

    // A CSOSN outside the table: the build stops naming the item and the note, not a coupon.
    nota = {};
    // The configuration rule from the last case, regime 1, is still registered, so 105 is judged
    // as a Simples Nacional code.
    nota.itens = {{{"STICMS", "105"}, {"DESCRI", "ARRUELA"}}};
    try {
        montar();
        // Reached only if the build did not throw.
        ADD_FAILURE() << "sem erro";
    } catch (const nfe::NFeErro& e) {
        const QString m = e.mensagem();
        for (const char* parte : {"Item 1", "ARRUELA", "NF-e 321 série 1", "\"105\"", "Simples Nacional"})
            EXPECT_TRUE(m.contains(QString::fromUtf8(parte))) << parte << " em " << m.toStdString();
        // The message may name the note but must not speak of a coupon.
        EXPECT_FALSE(m.contains(QStringLiteral("cupom"), Qt::CaseInsensitive)) << m.toStdString();
    }
}

// With three or four places of unit value each item goes at two places, as its
// tag writes it, and the totals are the sum of what was written.
TEST_F(NFeNota, ValoresDeTresOuQuatroCasasSomamOQueOsItensEscrevem)
{
    // 0.125 at three or four places is written as vProd 0.13. With the 100.00 item, the note's
    // vProd and the IBS/CBS base both total 100.13.
    for (const int casas : {3, 4}) {
        SCOPED_TRACE(casas);
        db.on("CASADQUANT").rows(NFeConfiguracaoColunas(), {NFeConfiguracaoLinha({{"EMPCEP", "01310-100"}, {"EMPENDERECO", "AVENIDA PAULISTA"},
                                                                                   {"NUMERO", "1000"}, {"EMPBAIRRO", "BELA VISTA"},
                                                                                   {"EMPCIDADE", "SAO PAULO"}, {"CASADVUNIT", casas}})});
        nota = {};
        nota.cabecalho = {{"NFVALTOTAL", "100.13"}};
        // NFVALTOTAL 100.13 matches the sum of the two items as written.
        nota.itens = {{{"NFQUANT", "1"}, {"NFVALUN", "0.125"}}, {{"NFQUANT", "1"}, {"NFVALUN", "100.00"}}};
        const QByteArray x = montar();
        EXPECT_EQ(x.count("<vProd>0.13</vProd>"), 1) << x.toStdString();
        EXPECT_EQ(x.count("<vProd>100.00</vProd>"), 1);
        EXPECT_TRUE(x.contains("<vProd>100.13</vProd>"));
        EXPECT_TRUE(x.contains("<vBCIBSCBS>100.13</vBCIBSCBS>"));
        // Every total must be the sum of what the items wrote, not of their unrounded values.
        somasConferir(x);
    }
}

// A rebuilt NFC-e carries its QR block as the counter's issue writes it, and
// stays valid and signed with it.
TEST_F(NFeNota, NFCeRefeitaLevaOBlocoDoQrCode)
{
    DMS1Valores.NFeModelo = QStringLiteral("65");
    // An NFC-e to a CNPJ is refused, so the recipient here is a CPF.
    nota.cabecalho = {{"NFCNPJCPF", "123.456.789-09"}};
    nota.itens = {{}};
    nota.parcelas = {{"A", "20.00", QDate::currentDate()}};
    const QByteArray x = montar();
    QString chave;
    {
        // The Id attribute starts with the 7 characters `Id="NFe`, so the 44-digit key begins at i
        // + 7.
        const qsizetype i = x.indexOf("Id=\"NFe");
        ASSERT_GE(i, 0);
        chave = QString::fromLatin1(x.mid(i + 7, 44));
    }
    QString qr, url;
    // Rebuilds the QR block for the key read from the document, passing 2, so it can be compared
    // with what the build wrote.
    NFCeQrCodeMontar(s1.ACBrNFe1, chave, 2, &qr, &url);
    EXPECT_TRUE(qr.endsWith(chave + QStringLiteral("|3|2"))) << qr.toStdString();
    // The block must sit between the end of infNFe and the end of NFe.
    EXPECT_TRUE(x.contains(("</infNFe><infNFeSupl><qrCode>" + qr + "</qrCode><urlChave>" + url + "</urlChave></infNFeSupl></NFe>").toUtf8()))
        << x.toStdString();
    // Through the whole rebuild: stored signed, valid, with the block.
    db.clearCalls();
    // The send path rebuilds and stores the document itself, apart from the montar call above.
    s1.notafiscalenviar();
    std::vector<FakeCall> locais;
    for (const FakeCall& f : db.callsWith("CONVERT(XML"))
        if (f.connection == QLatin1String("ADOCExecut")) locais.push_back(f);
    ASSERT_EQ(locais.size(), 1u);
    // The stored bytes are checked on their own: they keep the QR code, the signature verifies,
    // and the schema passes.
    const QByteArray gravado = bytesDe(locais[0]);
    EXPECT_TRUE(gravado.contains(("<qrCode>" + qr + "</qrCode>").toUtf8()));
    EXPECT_TRUE(nfe::XmlVerificarAssinatura(gravado).valida);
    EXPECT_EQ(xmllintErros({gravar(QStringLiteral("nfce-refeita.xml"), gravado)}).toStdString(), "");
}

// The rebuild road: no answer from the authority, or 217, leaves the note's
// status as it was; a stored key that differs from the rebuilt one stops
// everything with a message the operator reads.
TEST_F(NFeNota, ReconstrucaoSemRespostaOuComOutraChaveNaoMudaANota)
{
    nota.itens = {{}};
    nota.parcelas = {{"A", "20.00", QDate::currentDate()}};
    // No answer: the authority's address answers nobody.
    {
        // The server object exists only inside this block. The table it writes stays behind and
        // points the send at it.
        auto fechada = std::make_unique<SefazFalsa>();
        fechada->tabelaEscrever(pasta.filePath(QStringLiteral("tabelas")));
    }
    s1.notafiscalenviar();
    // Status 0 shows no consultation answer was recorded.
    EXPECT_EQ(DMS1Valores.NFeConsultaStatus, 0);
    EXPECT_TRUE(db.callsWith("NFIMP=").empty());
    EXPECT_TRUE(db.callsWith("CANCELADA=").empty());
    // Even without an answer, the note is validated exactly once.
    EXPECT_EQ(db.callsWith("update NOTA_FISCAL set VALIDSN='S'").size(), 1u);

    // Another key stored for the note: found through the print's road (no
    // file, no stored copy), told, and nothing written or asked.
    sefaz.tabelaEscrever(pasta.filePath(QStringLiteral("tabelas")));
    // The same number 321 with another key, which cannot match the rebuilt one.
    const QString outra = NFeNota::chaveDe(55, 321);
    db.on("select CANCELADA,ARQXML,CHAVE").rows({"CANCELADA", "ARQXML", "CHAVE"}, {{"S", "C:\\NFe\\nota-321.xml", "NFe" + outra}});
    db.on("select CHAVE from NOTA_FISCAL_NFe").rows({"CHAVE"}, {{"NFe" + outra}});
    db.clearCalls();
    // Remembered so the check below proves no request was made.
    const size_t pedidos = sefaz.pedidos().size();
    // The print path finds the stored key. It must tell the operator and stop, with no
    // consultation and no write.
    s1.LocalizarArquivo();
    // Exactly one message, naming both the stored key and the note number.
    ASSERT_EQ(operador.messages().size(), 1u);
    const QString m = operador.last();
    EXPECT_TRUE(m.contains(outra)) << m.toStdString();
    EXPECT_TRUE(m.contains(QStringLiteral("nota fiscal 321"))) << m.toStdString();
    EXPECT_EQ(sefaz.pedidos().size(), pedidos);
    EXPECT_TRUE(db.callsWith("update NOTA_FISCAL").empty());
    EXPECT_TRUE(db.callsWith("CONVERT(XML").empty());
    EXPECT_TRUE(db.callsWith("Update NOTA_FISCAL_NFe").empty());
    // No file was created at the stored path either.
    EXPECT_FALSE(QFile::exists(nfe::CaminhoFiscal(QStringLiteral("C:\\NFe\\nota-321.xml"))));
}

} // namespace

// The coupon's NFC-e: its fields and rounding, and the issue against the tax
// authority's stand-in with the note's rows in the fake database.
#include "core/Sessao.h"
#include "platform/db/Pendencia.h"
#include "core/UDM1.h"
#include "fiscal/UCupomNFCe.h"
#include "fiscal/UCupomSATC.h"
#include "fiscal/UDanfeNFCe.h"
#include "core/Unit_Imp_Padrao_Geral.h"
#include "platform/report/Report.h"
#include "platform/textprint/TextPrint.h"
#include "fiscal/UDMS1.h"
#include "platform/ini/IniFile.h"
#include "platform/nfe/ChaveAcesso.h"
#include "platform/nfe/Eventos.h"
#include "platform/nfe/NFeErro.h"
#include "platform/nfe/XmlEsquema.h"
#include "platform/paths/Paths.h"
#include "tests/support/ConexaoVerificada.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/fiscal/AmbienteFiscalTeste.h"
#include "tests/support/fiscal/CertificadosTeste.h"
#include "tests/support/fiscal/ConfiguracaoNFCeTeste.h"
#include "tests/support/fiscal/SefazFalsa.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// A literal amount as Money: the parse's result is taken as it comes, so only texts that parse are
// ever passed here.
Money M(const char* t) { return *Money::parse(QString::fromLatin1(t)); }

// The item row's columns, in the order `itens` lays out each row's values.
const QStringList kItemColunas{"ITEM", "CODBARRA", "DESCRI", "NCM", "CFOP", "NFUNID", "NFQUANT", "NFVALUN", "FRETE", "NFVALDESC",
                               "NFCEST", "STICMS", "ORIGSTICM", "CBENEF", "TIPCBCICM", "NFICMS", "NFVALICMS", "BASEICMS", "REDICMS",
                               "ICMSCREDS", "ICMSVCRED", "TIPCBCICMST", "IVA", "BASEICMST", "ALICMSST", "NFVALICMST", "REDCBST"};

using Valores = std::map<QString, QVariant>;

// Item rows for the issue: each map in `linhas` overrides a default item of 2 × 10.00, and ITEM
// counts from 1. For example, `itens({{}, {{"NFQUANT","0.5"}}})` gives two rows, ITEM 1 and 2; the
// second has quantity 0.5 and every other field at its default. An empty vector gives the columns
// and no rows.
ResultSet itens(const std::vector<Valores>& linhas)
{
    ResultSet r;
    r.colunas = kItemColunas;
    int n = 0;
    for (const Valores& mud : linhas) {
        // The default description carries an apostrophe. Later checks look for it in the stored
        // XML and on the printed coupon, unescaped.
        Valores v{{"ITEM", ++n}, {"CODBARRA", "7891000100103"}, {"DESCRI", "PARAFUSO D'ÁVILA"}, {"NCM", "73181500"},
                  {"CFOP", "5.102"}, {"NFUNID", "UN"}, {"NFQUANT", "2.0000"}, {"NFVALUN", "10.0000"}, {"FRETE", "0.00"},
                  {"NFVALDESC", "0.00"}, {"NFCEST", "01.001.00"}, {"STICMS", "102"}, {"ORIGSTICM", "0"}, {"CBENEF", ""},
                  {"TIPCBCICM", 4}, {"NFICMS", "0"}, {"NFVALICMS", "0"}, {"BASEICMS", "0"}, {"REDICMS", "0"}, {"ICMSCREDS", "0"},
                  {"ICMSVCRED", "0"}, {"TIPCBCICMST", 5}, {"IVA", "0"}, {"BASEICMST", "0"}, {"ALICMSST", "0"},
                  {"NFVALICMST", "0"}, {"REDCBST", "0"}};
        // An override replaces its default. A key that is not one of kItemColunas is set in `v`
        // but never reaches the row, because the row is read column by column.
        for (const auto& [k, x] : mud) v[k] = x;
        QVariantList l;
        // Values go in column order, so each row lines up with `r.colunas`.
        for (const QString& c : kItemColunas) l << v[c];
        r.linhas.push_back(l);
    }
    return r;
}

// Payment rows, one per (TITINT, value) pair. PARCEL and FROMPAG are both the pair's 1-based
// position, and FORMPAGTIPO is "FORMA " plus the letter. For example, `{{"A","10.00"}}` gives the
// row (1, "10.00", 1, "FORMA A", "A").
ResultSet pagamentos(const std::vector<std::pair<QString, QString>>& linhas)
{
    ResultSet r;
    r.colunas = QStringList{"PARCEL", "NFVAL", "FROMPAG", "FORMPAGTIPO", "TITINT"};
    int n = 0;
    // A braced list is evaluated left to right, so the third value reads `n` after the first one
    // incremented it.
    for (const auto& [tit, val] : linhas) r.linhas.push_back({++n, val, n, QStringLiteral("FORMA ") + tit, tit});
    return r;
}

// ---------------------------------------------------------------------------
// Fields and rounding.

TEST(CupomDocumentoCampos, ArredondamentoMetadePar)
{
    struct Caso { const char* a; const char* b; const char* esperado; };
    const Caso casos[] = {
        {"0.25", "0.5", "0.12"},       // 0.125: the even digit
        {"0.75", "0.5", "0.38"},       // 0.375 up to the even digit
        {"0.1251", "1", "0.13"},       // above the half
        {"0.12495", "1", "0.12"},      // rounded once, not 0.1250 first
        {"3.3333", "3", "10.00"},      // 9.9999
        {"19.9", "1.5", "29.85"},
    };
    // Each pair goes through CupomMultiplicar, whose product is rounded once to two places with
    // the half going to the even digit; the stream names the pair that failed.
    for (const Caso& c : casos) EXPECT_EQ(CupomMultiplicar(M(c.a), M(c.b)), M(c.esperado)) << c.a << " x " << c.b;

    // An item of 0.5 × 0.25 = 0.125 with a discount of 0.125: both amounts come out as 0.12 in the
    // built item.
    const ResultSet r = itens({{{"NFQUANT", "0.5000"}, {"NFVALUN", "0.2500"}, {"NFVALDESC", "0.125"}}});
    // Row 0 of `r`; the last argument is the tax regime, the same one GrupoDoIcmsPorRegime varies.
    const NFeItem i = CupomItemMontar(r, 0, 1, 1);
    EXPECT_EQ(i.vProd, M("0.12"));
    EXPECT_EQ(i.vDesc, M("0.12"));
    // The CFOP is kept as digits only: "5.102" becomes "5102".
    EXPECT_EQ(i.CFOP, "5102");
}

TEST(CupomDocumentoCampos, IbsCbsETotais)
{
    // Two items: 1 × 1000.00 with no discount, and 1 × 0.50 with a discount of 0.10.
    const ResultSet r = itens({{{"NFQUANT", "1"}, {"NFVALUN", "1000.00"}}, {{"NFQUANT", "1"}, {"NFVALUN", "0.50"}, {"NFVALDESC", "0.10"}}});
    std::vector<NFeItem> v{CupomItemMontar(r, 0, 1, 1), CupomItemMontar(r, 1, 2, 1)};
    // The IBS/CBS base is the item's value: 1000.00 gives 1.00 of state IBS (0.10 %) and 9.00 of
    // CBS (0.90 %).
    EXPECT_EQ(v[0].vBCIBSCBS, M("1000.00"));
    EXPECT_EQ(v[0].vIBSUF, M("1.00"));
    // There is no municipal share, so vIBS equals the state's 1.00.
    EXPECT_EQ(v[0].vIBSMun, Money());
    EXPECT_EQ(v[0].vIBS, M("1.00"));
    EXPECT_EQ(v[0].vCBS, M("9.00"));
    // 0.50 × 0.10 % = 0.0005 -> 0.00 (even); × 0.90 % = 0.0045 -> 0.00
    EXPECT_EQ(v[1].vIBSUF, Money());
    EXPECT_EQ(v[1].vCBS, Money());
    // The second argument is the freight: 5.005 rounds half to even to 5.00.
    const CupomTotais t = CupomTotaisCalcular(v, M("5.005"));
    EXPECT_EQ(t.vProd, M("1000.50"));
    EXPECT_EQ(t.vDesc, M("0.10"));
    EXPECT_EQ(t.vFrete, M("5.00"));
    // 1000.50 − 0.10 + 5.00 = 1005.40; vNFTot then adds IBS and CBS: 1005.40 + 1.00 + 9.00 =
    // 1015.40.
    EXPECT_EQ(t.vNF, M("1005.40"));
    EXPECT_EQ(t.vIBS, M("1.00"));
    EXPECT_EQ(t.vCBS, M("9.00"));
    EXPECT_EQ(t.vNFTot, M("1015.40"));
}

TEST(CupomDocumentoCampos, GrupoDoIcmsPorRegime)
{
    // `st` is the row's STICMS. `cst` and `csosn` are what the item must carry, where empty means
    // none. `cest` says whether the CEST is kept, and `substituicao` whether the substitution part
    // is filled.
    struct Caso {
        int regime;
        const char* st;
        const char* cst;
        const char* csosn;
        bool cest;
        bool substituicao;
    };
    const Caso casos[] = {
        {1, "500", "", "500", true, false},   {1, "102", "", "102", false, false}, {2, "900", "", "900", true, false},
        {1, "60", "", "", true, false},       // not a CSOSN: no group, but its CEST
        {3, "02", "", "", false, false},      // not one the coupon accepts: no CST
        {3, "00", "00", "", false, false},    {3, "10", "10", "", true, true},     {3, "60", "60", "", true, false},
        {3, "70", "70", "", false, true},     {3, "90", "90", "", false, false},   {3, "41", "41", "", false, false},
        {3, "102", "", "", false, false},
    };
    for (const Caso& c : casos) {
        // Every case shares this row, so only the regime and STICMS decide the group. REDICMS 100
        // and a negative REDCBST are checked below as giving no reduction.
        const ResultSet r = itens({{{"STICMS", c.st}, {"NFICMS", "18"}, {"NFVALICMS", "3.60"}, {"BASEICMS", "20"}, {"REDICMS", "100"},
                                    {"IVA", "40"}, {"BASEICMST", "28"}, {"ALICMSST", "18"}, {"NFVALICMST", "1.44"}, {"REDCBST", "-5"},
                                    {"ICMSCREDS", "2.5"}, {"ICMSVCRED", "0.50"}}});
        const NFeItem i = CupomItemMontar(r, 0, 1, c.regime);
        SCOPED_TRACE(QStringLiteral("regime %1 STICMS %2").arg(c.regime).arg(QLatin1String(c.st)).toStdString());
        EXPECT_EQ(i.icms.cst, QLatin1String(c.cst));
        EXPECT_EQ(i.icms.csosn, QLatin1String(c.csosn));
        EXPECT_EQ(i.CEST.isEmpty(), !c.cest);
        EXPECT_EQ(i.icms.st, c.substituicao);
        // Regime 3 carries the normal ICMS figures and no Simples credit. Regimes 1 and 2 carry
        // the credit and no base.
        if (c.regime == 3) {
            EXPECT_EQ(i.icms.pICMS, M("18"));
            EXPECT_EQ(i.icms.vBC, M("20"));
            EXPECT_EQ(i.icms.pRedBC, Money());   // 100 is no reduction
            EXPECT_EQ(i.icms.modBC, 3);          // operation value
            EXPECT_EQ(i.icms.pCredSN, Money());
        } else {
            EXPECT_EQ(i.icms.pCredSN, M("2.5"));
            EXPECT_EQ(i.icms.vCredICMSSN, M("0.50"));
            EXPECT_EQ(i.icms.vBC, Money());
        }
        // Only the codes marked with substitution fill the ST part; its base mode is 4, and the
        // margin and value come from IVA and NFVALICMST.
        if (c.substituicao) {
            EXPECT_EQ(i.icms.modBCST, 4);   // margin of added value
            EXPECT_EQ(i.icms.pMVAST, M("40"));
            EXPECT_EQ(i.icms.vICMSST, M("1.44"));
            EXPECT_EQ(i.icms.pRedBCST, Money());
        }
    }
    // Origin: "0" to "7", anything else 0.
    for (const auto& [o, esperado] : std::vector<std::pair<QString, int>>{{"0", 0}, {"2", 2}, {"7", 7}, {"8", 0}, {"", 0}, {"A", 0}})
        EXPECT_EQ(CupomItemMontar(itens({{{"ORIGSTICM", o}}}), 0, 1, 1).icms.orig, esperado) << o.toStdString();
}

TEST(CupomDocumentoCampos, TipoDePagamento)
{
    struct Caso { const char* titint; const char* tPag; int tpIntegra; };
    // TITINT letter → (tPag, tpIntegra). tpIntegra is 2 only for C and E. An unknown letter and an
    // empty one both give "99".
    const Caso casos[] = {{"A", "01", 0}, {"B", "18", 0}, {"H", "02", 0}, {"P", "02", 0}, {"C", "03", 2}, {"E", "04", 2},
                          {"T", "15", 0}, {"D", "05", 0}, {"N", "05", 0}, {"X", "99", 0}, {"", "99", 0}, {"I", "99", 0}};
    for (const Caso& c : casos) {
        const CupomPagamento p = CupomPagamentoTipo(QLatin1String(c.titint));
        EXPECT_EQ(p.tPag, QLatin1String(c.tPag)) << c.titint;
        EXPECT_EQ(p.tpIntegra, c.tpIntegra) << c.titint;
    }
}

// CupomCodigoDaDuplicidade takes the key's numeric code from a rejection's reason only when a
// well-formed key stands in it, with or without the "chNFe:" label. CupomCodigoNumericoNovo draws
// a new eight-digit code.
TEST(CupomDocumentoCampos, CodigoDaChaveNaRespostaDeDuplicidade)
{
    nfe::ChaveCampos k;
    k.cUF = 35;
    k.emissao = QDate(2026, 12, 1);
    k.cnpj = QStringLiteral("12345678000195");
    k.modelo = 65;
    k.serie = 1;
    k.numero = 123;
    // This is the code the first two reasons must give back.
    k.cNF = 87654321;
    const QString chave = nfe::ChaveMontar(k);
    QString quebrada = chave;
    // The last digit, the key's check digit, is moved by one, with 9 wrapping to 0. The key still
    // reads as 44 digits but no longer checks.
    quebrada[43] = QChar(u'0' + (chave[43].digitValue() + 1) % 10);
    struct Caso { QString motivo; QString codigo; };
    const std::vector<Caso> casos{
        {QStringLiteral("Rejeição: Duplicidade de NF-e com diferença na Chave de Acesso [chNFe:%1][nRec:351000000000001]").arg(chave), "87654321"},
        {QStringLiteral("Rejeição: Duplicidade de NF-e com diferença na Chave de Acesso [%1]").arg(chave), "87654321"},
        {QStringLiteral("Rejeição: Duplicidade [chNFe:%1]").arg(quebrada), ""},
        {QStringLiteral("Rejeição: Duplicidade de NF-e com diferença na Chave de Acesso 1; drop table NOTA_FISCAL --"), ""},
        {QString(), ""},
    };
    // A reason with a broken key, with text where a key should be, or empty gives an empty code.
    for (const Caso& c : casos) EXPECT_EQ(CupomCodigoDaDuplicidade(c.motivo), c.codigo) << c.motivo.toStdString();
    // 200 draws, each of eight digits and none equal to the code passed in, which is the one to be
    // replaced.
    for (int n = 0; n < 200; ++n) {
        const qint64 c = CupomCodigoNumericoNovo(12345678);
        ASSERT_GE(c, 10000000);
        ASSERT_LE(c, 99999999);
        ASSERT_NE(c, 12345678);
    }
}

// The document kept after an authorisation carries the protocol only when
// the answer authorised this very document.
TEST(NFeProcessada, SoComOProtocoloDoProprioDocumento)
{
    // The key that the document's Id and the matching answers carry.
    const QByteArray k = "35261212345678000195650010000001231123456780";
    // A minimal signed document whose DigestValue is "abc=". The answers below are compared
    // against that digest.
    const QByteArray doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe" + k
        + "\" versao=\"4.00\"/><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference><DigestValue>abc=</DigestValue>"
          "</Reference></SignedInfo></Signature></NFe>";
    // An authorisation answer whose batch status is 104 and which holds one protocol for `chave`,
    // with its own cStat and, when given, a digVal.
    auto resposta = [](const QByteArray& chave, int cStat, const QByteArray& digVal) {
        return "<retEnviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><cStat>104</cStat><protNFe versao=\"4.00\"><infProt>"
               "<chNFe>" + chave + "</chNFe><nProt>135260000000001</nProt>" + (digVal.isEmpty() ? QByteArray() : "<digVal>" + digVal + "</digVal>")
            + "<cStat>" + QByteArray::number(cStat) + "</cStat></infProt></protNFe></retEnviNFe>";
    };
    // The same key with one digit changed, so that it is another key.
    QByteArray outra = k;
    outra[30] = '9';
    struct Caso { const char* nome; QByteArray retorno; bool guardaProtocolo; };
    const Caso casos[] = {
        {"autorizada", resposta(k, 100, "abc="), true},
        {"autorizada fora de prazo", resposta(k, 150, "abc="), true},
        {"outra chave", resposta(outra, 100, "abc="), false},
        {"outro documento da mesma chave", resposta(k, 100, "xyz="), false},
        {"sem o resumo do documento", resposta(k, 100, ""), false},
        {"denegada", resposta(k, 302, "abc="), false},
        {"sem protocolo", "<retEnviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><cStat>225</cStat></retEnviNFe>", false},
    };
    // The protocol is kept only when its chNFe is this key, its digVal is this document's digest
    // and its cStat is 100 or 150. Every other case gives an empty result.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QByteArray proc = nfe::NFeProcessada(doc, c.retorno);
        EXPECT_EQ(!proc.isEmpty(), c.guardaProtocolo);
        if (proc.isEmpty()) continue;
        // The whole document from `<NFe` on is kept inside the nfeProc, and the protocol closes it
        // with the answer's own cStat.
        EXPECT_TRUE(proc.contains(doc.mid(doc.indexOf("<NFe"))));
        EXPECT_TRUE(proc.endsWith("<nProt>135260000000001</nProt><digVal>abc=</digVal><cStat>" + QByteArray::number(c.retorno.contains("<cStat>150") ? 150 : 100)
                                  + "</cStat></infProt></protNFe></nfeProc>"));
        // Kept again from itself, it stays one document with one protocol.
        EXPECT_EQ(nfe::NFeProcessada(proc, c.retorno), proc);
    }
}

// ---------------------------------------------------------------------------
// The issue against the stand-in.


struct Rodada {
    // Lines written to the memo, in order.
    QStringList memo;
    // Each status text with its blue flag; the last entry is the issue's outcome.
    std::vector<std::pair<QString, bool>> status;
    int ocupadoLimpo = 0;
    int processado = 0;
    // The last certificate text and whether it was shown in red.
    std::pair<QString, bool> certificado;
    // One entry per print: true for straight to the printer, false for a preview.
    std::vector<bool> impressoes;
};

class CupomEmissao : public ::testing::Test {
protected:
    // Every global the issue reads is reset, and DM1 and DMS1 point at this fixture's members
    // until TearDown nulls them.
    void SetUp() override
    {
        // An unknown outcome an earlier test left belongs to no note of this one.
        Db::PendentesLimpar();
        SessaoReiniciar();
        DMS1ValoresReiniciar();
        CupomSATCReiniciar();
        CupomNFCeReiniciar();
        DM1 = &dm;
        DMS1 = &s1;
        // The maker's support database over a link whose certificate is checked.
        s1.ADOCSuporte.definirDestino(ConexaoVerificadaTeste(QStringLiteral("balcao-suporte")));
        Sessao.EmpresaCliCod = 555;
        // AmbienteFiscalPreparar's ini takes the coupon printer and is saved where the program
        // reads its own ini.
        IniFile ini = AmbienteFiscalPreparar(pasta, sefaz);
        ini.writeString(QStringLiteral("Impressao"), QStringLiteral("IMPRESORACUPOM"), QStringLiteral("Bobina Caixa 1"));
        ini.saveAs(Paths::iniPrograma());

        // The note: company 7, model 65, series 1, number 123. chaveCom builds its keys with the
        // same series and number.
        CupomSATC.CupomEmpresa = 7;
        CupomSATC.CupomModelo = QStringLiteral("65");
        CupomSATC.CupomSerie = QStringLiteral("1");
        CupomSATC.CupomNotaCodigo = 123;
        configuracao({});
        // The CNPJ comes with its punctuation. The stored XML must carry it in its autXML as
        // digits only.
        db.on("from EMPRESA_NFE_AUTORIZADO").rows({"CNPJ"}, {{"11.222.333/0001-81"}});
        // NOTA_FISCAL.NCHAVE as the server keeps it.
        db.on("SELECT NCHAVE FROM NOTA_FISCAL").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"NCHAVE"};
            if (nchave) a.rows.push_back({*nchave});
            return a;
        });
        // Only a note without a code takes one; the batch answers its count and the code the note holds.
        db.on("SET NCHAVE=").reply([this](const FakeCall& c) {
            FakeAnswer a;
            const bool soNulo = c.sql.contains(QLatin1String("NCHAVE IS NULL"));
            const bool muda = !soNulo || !nchave;
            if (muda) nchave = c.binds.at(0).toLongLong();
            a.columns = QStringList{"N", "NCHAVE"};
            a.rows.push_back({muda ? 1 : 0, *nchave});
            return a;
        });
        // One default item and one of 0.5 × 0.25 with a 0.125 discount under STICMS 500. Products
        // come to 20.00 + 0.12 = 20.12, the discount to 0.12, and the total to 20.00.
        entrada.itens = itens({{}, {{"NFQUANT", "0.5"}, {"NFVALUN", "0.25"}, {"NFVALDESC", "0.125"}, {"STICMS", "500"}}});
        // Two payments of 10.00. Letter X gives tPag 99, whose xPag the FORMA_PAGTO read below
        // supplies.
        entrada.pagamentos = pagamentos({{"A", "10.00"}, {"X", "10.00"}});
        entrada.documento = QStringLiteral("123.456.789-09");
        entrada.clienteNome = QStringLiteral("MARIA D'ÁVILA");
        entrada.visualizarCupom = true;
        db.on("from FORMA_PAGTO").rows({"FORMPAGTIPO"}, {{"VALE DA CASA"}});
    }
    void TearDown() override
    {
        DM1 = nullptr;
        DMS1 = nullptr;
        Paths::definirPastaPrograma({});
        Paths::definirRaizWindows({});
    }
    // The company's NFC-e settings are answered with one row: the defaults, with `mud` laid over
    // them.
    void configuracao(const Valores& mud)
    {
        db.on("FROM EMPRESA_NFE,EMPRESA").rows(NFCeConfiguracaoColunas(), {NFCeConfiguracaoLinha(mud)});
    }
    // Every callback records into `r`, so what the issue showed can be checked after it returns.
    CupomNFCeTela tela()
    {
        CupomNFCeTela t;
        t.memo = [this](const QString& s) { r.memo << s; };
        t.status = [this](const QString& s, bool azul) { r.status.emplace_back(s, azul); };
        t.ocupadoLimpar = [this] { ++r.ocupadoLimpo; };
        t.processado = [this] { ++r.processado; };
        t.certificado = [this](const QString& s, bool vermelho) { r.certificado = {s, vermelho}; };
        t.imprimir = [this](bool direto) { r.impressoes.push_back(direto); };
        return t;
    }
    // Configuration runs first; its statements are then cleared so that order checks see only the
    // issue's.
    void configurar()
    {
        CupomNFCeConfigurar(tela(), QDate::currentDate());
        db.clearCalls();
    }
    // `r` is reset before each issue, so the memo and status belong to this issue alone.
    void emitir()
    {
        r = Rodada{};
        CupomNFCeEmitir(entrada, tela());
    }
    // Authorisation requests over the whole test; consultations are not counted.
    int envios() const
    {
        int n = 0;
        for (const auto& p : sefaz.pedidos()) n += p.servico == QLatin1String("NFeAutorizacao4");
        return n;
    }
    // The key the issue builds for a given code: the note's fields and today's date, with only cNF
    // varying.
    QString chaveCom(qint64 cNF) const
    {
        nfe::ChaveCampos k;
        k.cUF = 35;
        k.emissao = QDate::currentDate();
        k.cnpj = QStringLiteral("12345678000195");
        k.modelo = 65;
        k.serie = 1;
        k.numero = 123;
        k.cNF = cNF;
        return nfe::ChaveMontar(k);
    }
    // This returns the first byte-array bind of the first statement that names the table and
    // converts to XML. The match is case-sensitive, so "NOTA_FISCAL_XML" and "nota_fiscal_xml"
    // find different statements. If there is none, the result is empty.
    QByteArray xmlGravado(const char* tabela) const
    {
        for (const FakeCall& c : db.calls())
            if (c.sql.contains(QLatin1String(tabela), Qt::CaseSensitive) && c.sql.contains(QLatin1String("CONVERT(XML")))
                for (const QVariant& b : c.binds)
                    if (b.typeId() == QMetaType::QByteArray) return b.toByteArray();
        return {};
    }
    // The program's log as text. When the file is not there, nothing is read and the text is
    // empty.
    QString log() const
    {
        QFile f(Paths::arquivoPrograma(QStringLiteral("Nuvar_Log.ini")));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

    QTemporaryDir pasta;
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    TDMS1 s1;
    SefazFalsa sefaz;
    // NCHAVE as the server holds it; empty stands for NULL.
    std::optional<qint64> nchave;
    CupomNFCeEntrada entrada;
    Rodada r;
};

// Fragments of the statements in the order the issue runs them.
void ordemConferir(const FakeDatabase& db, const QStringList& fragmentos)
{
    int i = 0;
    QStringList vistos;
    for (const FakeCall& c : db.calls()) {
        vistos << c.sql.left(60);
        if (i < fragmentos.size() && c.contains(fragmentos[i])) ++i;
    }
    EXPECT_EQ(i, fragmentos.size()) << "falta: " << (i < fragmentos.size() ? fragmentos[i].toStdString() : "")
                                    << "\nvistos:\n" << vistos.join('\n').toStdString();
}

// The same ordered walk over memo lines, matching each expected text as a prefix of a line.
void subsequencia(const QStringList& linhas, const QStringList& esperadas)
{
    int i = 0;
    for (const QString& l : linhas)
        if (i < esperadas.size() && l.startsWith(esperadas[i])) ++i;
    EXPECT_EQ(i, esperadas.size()) << "falta: " << (i < esperadas.size() ? esperadas[i].toStdString() : "") << "\nmemo:\n"
                                   << linhas.join('\n').toStdString();
}

TEST_F(CupomEmissao, Autorizado100GravaTudoNaOrdem)
{
    configurar();
    EXPECT_EQ(r.certificado.second, false);
    EXPECT_TRUE(r.certificado.first.startsWith("Vencimento do Certificado ")) << r.certificado.first.toStdString();
    emitir();

    ASSERT_TRUE(CupomNFCe.CupomAutorizado) << r.memo.join('\n').toStdString();
    // A consultation of the key comes before the sending, so there are exactly two requests for
    // one issue.
    ASSERT_EQ(sefaz.pedidos().size(), 2u);
    EXPECT_EQ(sefaz.pedidos()[0].servico, "NFeConsultaProtocolo4");
    EXPECT_EQ(sefaz.pedidos()[0].cStat, 217);
    EXPECT_EQ(sefaz.pedidos()[1].cStat, 100);
    const QString chave = sefaz.pedidos()[1].chave;

    // A code of its own, kept with the note before anything was sent.
    ASSERT_TRUE(nchave);
    // The code inside the key sent is the one NCHAVE holds, and it is not the note's number.
    EXPECT_EQ(QString::number(*nchave), nfe::ChaveCodigoNumerico(chave));
    EXPECT_NE(*nchave, 123);
    EXPECT_EQ(r.status.back(), std::make_pair(QStringLiteral("Cupom emitido. Chave NFe") + chave, true));
    EXPECT_EQ(CupomNFCe.CupomChave, QStringLiteral("NFe") + chave);
    EXPECT_EQ(CupomNFCe.CupomProtocolo, sefaz.notas()[chave].nProt);
    EXPECT_EQ(r.ocupadoLimpo, 0);
    EXPECT_EQ(r.processado, 1);
    EXPECT_EQ(r.impressoes, std::vector<bool>{false});   // "Visualizar cupom": previewed
    EXPECT_TRUE(operador.texts().isEmpty()) << operador.texts().join('\n').toStdString();

    // The code is kept with the note once the document is built, just before it goes.
    ordemConferir(db, {"SELECT NCHAVE FROM NOTA_FISCAL", "from EMPRESA_NFE_AUTORIZADO", "from FORMA_PAGTO", "SET NCHAVE=",
                       "set NFIMP='S',NFDATA=getdate(),DATFAT=getdate()", "NOTA_FISCAL_XML", "nota_fiscal_xml"});
    // One row records the authorised key and its protocol.
    const auto nfe = db.callsWith("Insert Into NOTA_FISCAL_NFe");
    ASSERT_EQ(nfe.size(), 1u);
    EXPECT_TRUE(nfe[0].binds.contains(QStringLiteral("NFe") + chave));
    EXPECT_TRUE(nfe[0].binds.contains(sefaz.notas()[chave].nProt));
    // TIPENV records the form of issue the document carried, whatever FORMA_EMISSAO says.
    EXPECT_EQ(CupomNFCe.CupomTipoEnvio, 1);
    EXPECT_TRUE(CupomNFCe.XmlAssinado.contains("<tpEmis>1</tpEmis>"));
    // The file path recorded is the NFC-e folder, then "20" plus the key's year and month, then
    // the key.
    const QString arquivo = QStringLiteral("C:\\NFCe\\Loja\\20") + chave.mid(2, 4) + QStringLiteral("\\NFCe\\") + chave + QStringLiteral("-nfe.xml");
    EXPECT_TRUE(nfe[0].binds.contains(arquivo));
    const auto marcas = db.callsWith("UPDATE SAIDA SET FATSN='S'");
    ASSERT_EQ(marcas.size(), 1u);
    // Only sales under this note's model and series are marked invoiced.
    EXPECT_TRUE(marcas[0].contains("N.MODELO=@MOD AND N.SERIE=@SER"));
    // The support copy goes through the support connection, carrying the company client code set
    // in SetUp and the issue's time.
    const auto suporte = db.callsWith("docxml");
    ASSERT_EQ(suporte.size(), 1u);
    EXPECT_EQ(suporte[0].connection, "DMS1.ADOCSuporte");
    EXPECT_TRUE(suporte[0].binds.contains(555));
    EXPECT_TRUE(suporte[0].binds.contains(CupomNFCe.CupomEmissao.toString("yyyyMMdd hh:mm:ss")));

    // The stored copies are the authorised document: the signed NFC-e the
    // authority received, apostrophes and all, with its protocol.
    const QByteArray xml = xmlGravado("NOTA_FISCAL_XML");
    ASSERT_FALSE(xml.isEmpty());
    EXPECT_EQ(xml, xmlGravado("nota_fiscal_xml"));
    EXPECT_TRUE(xml.contains("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe ")) << xml.left(200).toStdString();
    // The `<NFe …</NFe>` slice stored must be byte for byte the one sent in the authorisation
    // request; 6 is the length of "</NFe>".
    const int ini = xml.indexOf("<NFe "), fim = xml.indexOf("</NFe>") + 6;
    EXPECT_TRUE(sefaz.pedidos()[1].mensagem.contains(xml.mid(ini, fim - ini)));
    EXPECT_TRUE(xml.contains("<nProt>" + sefaz.notas()[chave].nProt.toUtf8() + "</nProt>"));
    EXPECT_TRUE(xml.contains("<digVal>" + sefaz.notas()[chave].digVal.toUtf8() + "</digVal>"));
    EXPECT_TRUE(xml.contains("D'ÁVILA")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<CPF>12345678909</CPF>"));
    EXPECT_TRUE(xml.contains("<autXML><CNPJ>11222333000181</CNPJ></autXML>"));
    EXPECT_TRUE(xml.contains("<tPag>99</tPag><xPag>VALE DA CASA</xPag>"));
    EXPECT_TRUE(xml.contains("<CSOSN>500</CSOSN>"));
    EXPECT_TRUE(xml.contains("<vProd>0.12</vProd>"));
    EXPECT_TRUE(xml.contains("<qrCode>https://127.0.0.1:"));
    const QString arq = pasta.filePath(QStringLiteral("guardado.xml"));
    QFile f(arq);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xml);
    f.close();
    // The stored signature is checked by xmlsec1 against the test CA, with Id as the reference
    // attribute on infNFe. The check waits up to 30 seconds.
    QProcess p;
    p.start(QStringLiteral("xmlsec1"), {QStringLiteral("--verify"), QStringLiteral("--id-attr:Id"), QStringLiteral("infNFe"),
                                        QStringLiteral("--trusted-pem"), CertificadosTeste::obter().caPem, arq});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // As the layout of a processed note wants it.
    const QString invalido = ProcNFeInvalido(xml, arq);
    EXPECT_TRUE(invalido.isEmpty()) << invalido.toStdString();

    // The memo's milestones in order; the item lines show the amounts worked out for
    // `entrada.itens`.
    subsequencia(r.memo, {"Criar cupom fiscal - NFCe", "N chave ", "Cabeçalho do cupom", "Autorização",
                          "Adicionar itens", "informar itens do cupom", "Valor do Unitario 10,00", "Valor do Quant 2,00",
                          "Valor do Desconto 0,00", "Valor do Total$ 20,00", "Valor acumulado do Produto 20,00",
                          "informar itens do cupom", "Valor do Unitario 0,25", "Valor do Quant 0,50", "Valor do Desconto 0,12",
                          "Valor do Total$ 0,13", "Valor acumulado do Produto 20,12", "Valor acumulado do Desconto 0,12",
                          "Valor do Produto 20,12", "Valor do Desconto 0,12", "Valor do Total TB 20,00", "Valor do Total 20,00",
                          "Código da chave", "Envio NFCe", "tpAmb: 2", "verAplic: SP_NFE", "cUF: 35", "Enviar status: 100", "xMsg: Autorizado",
                          "Recibo: ", "Protocolo: " + sefaz.notas()[chave].nProt, "Arquivo " + arquivo, "Cupom NFCe envido!",
                          "Arquivo armazenado com sucesso!", "Arquivo armazenar em cloud com sucesso!", "Cupom processado com sucesso!"});
    // The same document is kept in the NFC-e folder.
    QFile guardado(pasta.filePath(QStringLiteral("raiz/C/NFCe/Loja/20") + chave.mid(2, 4) + "/NFCe/" + chave + "-nfe.xml"));
    ASSERT_TRUE(guardado.open(QIODevice::ReadOnly));
    EXPECT_EQ(guardado.readAll(), xml);
    // No secret in the memo.
    EXPECT_FALSE(r.memo.join('\n').contains("CSC-SECRETO"));
    EXPECT_FALSE(r.memo.join('\n').contains(CertificadosTeste::obter().senha));
}

TEST_F(CupomEmissao, SuporteSemCertificadoVerificadoNaoRecebeOCupom)
{
    // [Suporte] without a certificate check: encrypted, trusting whatever answers.
    ConnectionSpec confiada = ConexaoVerificadaTeste(QStringLiteral("balcao-suporte"));
    // With the certificate trusted unchecked, the support copy is skipped, while the shop's copy
    // and the rest of the issue go on.
    confiada.trustServerCertificate = true;
    s1.ADOCSuporte.definirDestino(confiada);
    configurar();
    emitir();

    ASSERT_TRUE(CupomNFCe.CupomAutorizado) << r.memo.join('\n').toStdString();
    EXPECT_EQ(db.callsWith("NOTA_FISCAL_XML").size(), 1u);   // the shop's copy
    EXPECT_TRUE(db.callsWith("docxml").empty());
    EXPECT_FALSE(r.memo.contains("Arquivo armazenar em cloud com sucesso!"));
    EXPECT_TRUE(r.memo.contains("Cupom processado com sucesso!"));
}

TEST_F(CupomEmissao, Duplicidade539GuardaOCodigoESegundaVezNaoReenvia)
{
    // The note already holds 11111111, while the authority has authorised this number under a key
    // with 87654321.
    nchave = 11111111;
    const QString existente = chaveCom(87654321);
    sefaz.registrarAutorizada(existente);
    configurar();
    emitir();

    EXPECT_FALSE(CupomNFCe.CupomAutorizado);
    ASSERT_EQ(envios(), 1);
    // The key built with 11111111 is refused by duplicity (539); the code in the reason replaces
    // the one held.
    EXPECT_EQ(sefaz.pedidos().back().cStat, 539);
    ASSERT_TRUE(nchave);
    EXPECT_EQ(*nchave, 87654321);
    // The code kept before is not written again; the one the authority holds replaces it.
    const auto upd = db.callsWith("SET NCHAVE=");
    ASSERT_EQ(upd.size(), 1u);
    // The replacement is unconditional and its value is bound, so the note ends holding the
    // authority's code.
    EXPECT_FALSE(upd.back().contains("IS NULL"));
    EXPECT_FALSE(upd.back().contains("87654321"));   // bound, never composed
    EXPECT_GE(r.ocupadoLimpo, 1);
    ASSERT_EQ(operador.texts().size(), 1);
    EXPECT_TRUE(operador.texts()[0].startsWith("Código do Status 539 - Rejeição: Duplicidade de NF-e com diferença"));
    EXPECT_FALSE(r.status.back().second);
    subsequencia(r.memo, {"Enviar status: 539", "xMsg: Rejeição", "NChave: 87654321", "Chave atual: NFe" + chaveCom(11111111),
                          "Cupom NFCe envido!", "Cupom não enviado!!!"});
    // The log text is compared as the code writes it.
    EXPECT_TRUE(log().contains("Duclicidade de Chave de Acesso")) << log().toStdString();
    EXPECT_TRUE(db.callsWith("set NFIMP='S'").empty());

    // The next Confirm builds the key the authority holds: recorded, not sent again.
    db.clearCalls();
    // The second issue builds the key with 87654321; the consultation finds it authorised, so it
    // is recorded and not sent.
    emitir();
    EXPECT_TRUE(CupomNFCe.CupomAutorizado);
    EXPECT_EQ(envios(), 1);
    EXPECT_EQ(r.status.back(), std::make_pair(QStringLiteral("Este cupom já foi emitido."), true));
    EXPECT_EQ(CupomNFCe.CupomChave, QStringLiteral("NFe") + existente);
    EXPECT_EQ(CupomNFCe.CupomProtocolo, sefaz.notas()[existente].nProt);
    EXPECT_TRUE(db.callsWith("NFDATA=getdate()").empty());   // not sent by this issue
    EXPECT_EQ(db.callsWith("set NFIMP='S'").size(), 1u);
    // The sales are invoiced; the document authorised under that key is not
    // here, and the one built now is never stored in its place.
    EXPECT_EQ(db.callsWith("UPDATE SAIDA SET FATSN='S'").size(), 1u);
    EXPECT_TRUE(db.callsWith("Insert Into NOTA_FISCAL_XML").empty());
    EXPECT_TRUE(db.callsWith("NOTA_FISCAL_XML SET").empty());
    subsequencia(r.memo, {"Envio NFCe", "Enviar status: 100", "Cupom NFCe envido!", "Cupom processado com sucesso!"});
}

TEST_F(CupomEmissao, RecusasComoOStatusDiz)
{
    struct Caso {
        int cStat;
        QString motivo;
        bool caixa;        // error box and erro_sql
        bool inutilizada;  // CANCELADA 'I'
        bool denegada;     // recorded as denied: its number out of use, its sales released
    };
    const std::vector<Caso> casos{
        {206, QStringLiteral("Rejeição: NF-e já está inutilizada na Base de dados da SEFAZ"), true, true, false},
        {778, QStringLiteral("Rejeição: Informado NCM inexistente"), true, false, false},
        {302, QStringLiteral("Uso Denegado: Irregularidade fiscal do destinatário"), false, false, true},
    };
    configurar();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cStat);
        // Each status gets a code of its own, so each case's key is distinct for `sefaz.rejeitar`.
        nchave = 20000000 + c.cStat;
        sefaz.rejeitar(chaveCom(*nchave), c.cStat, c.motivo);
        operador.clear();
        db.clearCalls();
        emitir();
        const QString rotulo = QStringLiteral("Código do Status %1 - ").arg(c.cStat) + c.motivo;
        EXPECT_FALSE(CupomNFCe.CupomAutorizado);
        EXPECT_EQ(r.status.back(), std::make_pair(rotulo, false));
        EXPECT_GE(r.ocupadoLimpo, 1);
        // Only the cases marked `caixa` show a box and write the status to the log; the denied one
        // shows neither.
        EXPECT_EQ(operador.texts(), c.caixa ? QStringList{rotulo} : QStringList{});
        EXPECT_EQ(log().contains(rotulo), c.caixa);
        const auto inut = db.callsWith("SET CANCELADA='I'");
        EXPECT_EQ(inut.size(), c.inutilizada ? 1u : 0u);
        // The unusable mark binds the note's number, 123.
        if (c.inutilizada) EXPECT_TRUE(inut[0].binds.contains(123));
        const auto negada = db.callsWith("SET CANCELADA=?");
        ASSERT_EQ(negada.size(), c.denegada ? 1u : 0u);
        if (c.denegada) {
            // A denial is recorded with CANCELADA bound to "I", and its sales are released in the
            // same batch.
            EXPECT_TRUE(negada[0].binds.contains(QStringLiteral("I")));
            EXPECT_TRUE(negada[0].contains("Update SAIDA Set SAIDA=NULL,FATSN='N'"));
            EXPECT_TRUE(r.memo.join('\n').contains(QStringLiteral("registrado como denegado"))) << r.memo.join('\n').toStdString();
        }
        EXPECT_TRUE(db.callsWith("set NFIMP='S'").empty());
        EXPECT_TRUE(db.callsWith("NOTA_FISCAL_XML").empty());
        EXPECT_EQ(r.memo.back(), "Cupom não enviado!!!");
    }
}

// Another workstation keeps its key's code with the note just before this
// one's: the note goes with that code, whether this batch's answer came or
// was lost (its token keeps the code the note holds).
TEST_F(CupomEmissao, CodigoDaChaveGuardadoPorOutraEstacaoEODaNota)
{
    for (const bool perdida : {false, true}) {
        SCOPED_TRACE(perdida ? "resposta perdida" : "resposta normal");
        Db::PendentesLimpar();
        nchave.reset();
        // Once only, another workstation's code is set just before this batch, which then answers
        // a count of 0. With `perdida`, the answer comes back after its commit with link state
        // 08S01, so only the write's token can tell what the note holds.
        db.on("SET NCHAVE=").reply([this, perdida](const FakeCall&) {
            nchave = 87654321;   // the other workstation's, set just before this batch
            FakeAnswer a;
            a.columns = QStringList{"N", "NCHAVE"};
            a.rows.push_back({0, *nchave});
            if (perdida) {
                a.linkState = QStringLiteral("08S01");
                a.lostAfterCommit = true;
            }
            return a;
        }).once();
        configurar();
        emitir();
        ASSERT_TRUE(CupomNFCe.CupomAutorizado) << r.memo.join('\n').toStdString();
        EXPECT_EQ(db.callsWith("SET NCHAVE=").size(), 1u);
        EXPECT_EQ(CupomNFCe.CupomChave, QStringLiteral("NFe") + chaveCom(87654321));
        // The authority only ever holds the note's key (the second round finds it authorised).
        EXPECT_EQ(sefaz.notas().keys(), QStringList{chaveCom(87654321)});
        EXPECT_EQ(envios(), 1);
    }
}

TEST_F(CupomEmissao, SemRespostaConsultaAChaveEGravaSemReenviar)
{
    configurar();
    // The sending waits 1.5 s, and the authority answers after 4 s, so the sending times out. A
    // consultation then finds the key authorised: there are three requests and one sending.
    DMS1->ACBrNFe1.webServices.timeout = 1500;
    sefaz.atrasarProximaAutorizacao(4000);
    emitir();

    ASSERT_TRUE(CupomNFCe.CupomAutorizado) << r.memo.join('\n').toStdString();
    ASSERT_EQ(sefaz.pedidos().size(), 3u);
    EXPECT_EQ(sefaz.pedidos()[1].servico, "NFeAutorizacao4");
    EXPECT_EQ(sefaz.pedidos()[2].servico, "NFeConsultaProtocolo4");
    EXPECT_EQ(sefaz.pedidos()[2].cStat, 100);
    EXPECT_EQ(envios(), 1);
    const QString chave = sefaz.pedidos()[1].chave;
    EXPECT_EQ(r.status.back(), std::make_pair(QStringLiteral("Cupom emitido. Chave NFe") + chave, true));
    EXPECT_EQ(db.callsWith("set NFIMP='S',NFDATA=getdate(),DATFAT=getdate()").size(), 1u);
    EXPECT_EQ(CupomNFCe.CupomProtocolo, sefaz.notas()[chave].nProt);
    // The stored document is the one the authority holds, with the protocol its consultation gave.
    const QByteArray xml = xmlGravado("NOTA_FISCAL_XML");
    // 13 is the length of "<DigestValue>", so `i` falls on the digest's first character, which is
    // read up to the next '<'.
    const int i = xml.indexOf("<DigestValue>") + 13;
    EXPECT_EQ(QString::fromLatin1(xml.mid(i, xml.indexOf('<', i) - i)), sefaz.notas()[chave].digVal);
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc "));
    EXPECT_TRUE(xml.contains("<nProt>" + sefaz.notas()[chave].nProt.toUtf8() + "</nProt>"));
    EXPECT_TRUE(operador.texts().isEmpty());
    subsequencia(r.memo, {"Tempo esgotado", "Enviar status: 100", "Cupom processado com sucesso!"});
}

TEST_F(CupomEmissao, JaAutorizadoGravaODocumentoQueAAutoridadeTem)
{
    // A first issue whose records were lost after the authority authorised it.
    configurar();
    emitir();
    ASSERT_TRUE(CupomNFCe.CupomAutorizado);
    const QString chave = CupomNFCe.CupomChave.mid(3);
    const QString digest = sefaz.notas()[chave].digVal;
    // Over a second apart, the rebuilt document carries another time and so another digest. Its
    // stored copy must still carry the first digest.
    QThread::msleep(1100);   // the rebuilt document carries another time, so another digest
    db.clearCalls();
    emitir();

    EXPECT_EQ(envios(), 1);
    EXPECT_EQ(r.status.back(), std::make_pair(QStringLiteral("Este cupom já foi emitido."), true));
    const QByteArray xml = xmlGravado("NOTA_FISCAL_XML");
    const int i = xml.indexOf("<DigestValue>") + 13;
    EXPECT_EQ(QString::fromLatin1(xml.mid(i, xml.indexOf('<', i) - i)), digest);
    EXPECT_EQ(xml, xmlGravado("nota_fiscal_xml"));
    EXPECT_TRUE(xml.contains("<nProt>" + sefaz.notas()[chave].nProt.toUtf8() + "</nProt>"));
    // The stored document holds exactly one protocol.
    EXPECT_EQ(xml.count("<protNFe"), 1);
    EXPECT_TRUE(db.callsWith("NFDATA=getdate()").empty());

    // Its file lost too (another workstation): the document rebuilt now is not
    // the one authorised, so it is never stored nor written over the file; the
    // note is recorded as issued from the authority's answer.
    const QString arquivo = pasta.filePath(QStringLiteral("raiz/C/NFCe/Loja/20") + chave.mid(2, 4) + "/NFCe/" + chave + "-nfe.xml");
    // With the file gone, no document here matches the authorised digest.
    QFile::remove(arquivo);
    QThread::msleep(1100);
    db.clearCalls();
    emitir();
    EXPECT_EQ(envios(), 1);
    EXPECT_TRUE(CupomNFCe.CupomAutorizado);
    EXPECT_EQ(db.callsWith("set NFIMP='S'").size(), 1u);
    EXPECT_TRUE(db.callsWith("Insert Into NOTA_FISCAL_XML").empty());
    EXPECT_TRUE(db.callsWith("NOTA_FISCAL_XML SET").empty());
    EXPECT_TRUE(db.callsWith("nota_fiscal_xml").empty());
    EXPECT_FALSE(QFileInfo::exists(arquivo));
}

TEST_F(CupomEmissao, CadaGravacaoTemSuaPropriaFalha)
{
    configurar();
    // The marks' batch refused; the note, read after it, is still nobody's issue.
    db.on("update NOTA_FISCAL set NFIMP='S'").error("Deadlock");
    db.on("docxml").error("Login failed");
    emitir();
    ASSERT_TRUE(CupomNFCe.CupomAutorizado);
    // Told plainly that the issue stands and its marks are still owed.
    ASSERT_EQ(operador.texts().size(), 1);
    // One box tells the operator that the issue stands, that the mark is owed until the coupon is
    // opened again or F10 is pressed, and gives the server's words.
    EXPECT_TRUE(operador.texts()[0].startsWith("Ocorreu um erro ao gravar os numeros de recibo de envio!\n")) << operador.texts()[0].toStdString();
    EXPECT_TRUE(operador.texts()[0].contains("não foi gravada: será gravada ao abrir o cupom de novo ou ao pressionar F10")) << operador.texts()[0].toStdString();
    EXPECT_TRUE(operador.texts()[0].contains("Deadlock")) << operador.texts()[0].toStdString();
    // The sales are still marked, the support copy's failure goes to the memo and the log, and the
    // issue is still processed once.
    EXPECT_EQ(db.callsWith("UPDATE SAIDA SET FATSN='S'").size(), 1u);
    subsequencia(r.memo, {"Arquivo armazenado com sucesso!", "armazenamento código retorno 214", "Cupom processado com sucesso!"});
    EXPECT_TRUE(log().contains("Envio Status"));
    EXPECT_TRUE(log().contains("Envio de cupom para cloud"));
    EXPECT_EQ(r.processado, 1);
}

TEST_F(CupomEmissao, DocumentoQueNaoSeMontaNaoEnviaNemGrava)
{
    // Under regime 3, STICMS "02" gives no CST, so building the document stops at item 1.
    configuracao({{"REGIMET", 3}});
    entrada.itens = itens({{{"STICMS", "02"}}});
    configurar();
    emitir();
    EXPECT_FALSE(CupomNFCe.CupomAutorizado);
    EXPECT_TRUE(sefaz.pedidos().empty());
    EXPECT_EQ(r.ocupadoLimpo, 1);
    EXPECT_TRUE(r.memo.back().contains("Item 1")) << r.memo.join('\n').toStdString();
    EXPECT_TRUE(db.callsWith("NFIMP").empty());
    // Never sent: the note keeps no key's code, so nothing counts it as possibly sent.
    EXPECT_TRUE(db.callsWith("SET NCHAVE=").empty());
    EXPECT_FALSE(nchave);
    EXPECT_TRUE(operador.texts().isEmpty());
}

TEST_F(CupomEmissao, ImpressaoConformeAsEscolhas)
{
    configurar();
    struct Caso { bool direto; bool visualizar; std::vector<bool> esperado; };
    // Direct printing wins over preview, preview alone previews (false), and with neither choice
    // nothing is printed.
    const Caso casos[] = {{true, false, {true}}, {true, true, {true}}, {false, true, {false}}, {false, false, {}}};
    for (const Caso& c : casos) {
        entrada.imprimirDireto = c.direto;
        entrada.visualizarCupom = c.visualizar;
        // Each case is a new note with no code held, so every round is a fresh issue and is
        // authorised.
        nchave.reset();
        CupomSATC.CupomNotaCodigo += 1;
        emitir();
        ASSERT_TRUE(CupomNFCe.CupomAutorizado);
        EXPECT_EQ(r.impressoes, c.esperado) << c.direto << c.visualizar;
    }
}

TEST_F(CupomEmissao, ConfigurarSemCertificadoEComAsColunasDaEmpresa)
{
    // Without a certificate, the operator is told so and the DANFE renderer stays as it was.
    configuracao({{"CERT_CAMINHO", ""}, {"CERT_NSERIE", ""}});
    CupomNFCeConfigurar(tela(), QDate::currentDate());
    EXPECT_EQ(r.certificado, std::make_pair(QStringLiteral("O certificado não foi cadastrado!"), true));
    EXPECT_EQ(operador.texts(), QStringList{"O certificado não foi cadastrado!"});
    EXPECT_EQ(DMS1->ACBrNFe1.danfe, &DMS1->ACBrNFeDANFeRL1);   // left as it was

    operador.clear();
    // FORMA_EMISSAO and AMBIENTE set to "0" in the company row; the settings below are what the
    // configuration derives from them.
    configuracao({{"FORMA_EMISSAO", "0"}, {"AMBIENTE", "0"}});
    CupomNFCeConfigurar(tela(), QDate::currentDate());
    const auto& c = DMS1->ACBrNFe1;
    EXPECT_EQ(c.webServices.ambiente, 1);
    EXPECT_EQ(c.geral.modelo, nfe::ModeloDF::NFCe);
    EXPECT_EQ(c.geral.idCsc, "000001");
    EXPECT_EQ(c.arquivos.pathNFe, "C:\\NFCe\\Loja");   // DIRETORIO when DIRETORIO_NFE is blank
    EXPECT_EQ(c.danfe, &DMS1->ACBrNFeDANFCEFR1);
    EXPECT_EQ(c.danfe->impressora, "Termica");   // the renderer's own printer comes last
    EXPECT_EQ(c.danfe->numCopias, 1);
    EXPECT_EQ(DMS1->ACBrNFeDANFCEFR1.larguraBobina, 72);
    EXPECT_EQ(CupomNFCe.Empresa.REGIMET, 1);
    EXPECT_EQ(CupomNFCe.Empresa.CODEST, 35);
    EXPECT_TRUE(operador.texts().isEmpty());
}

// This runs `programa`, waits up to 60 seconds, reports the exit code if asked, and returns
// standard output as UTF-8.
QString rodar(const QString& programa, const QStringList& args, int* codigo = nullptr)
{
    QProcess p;
    p.start(programa, args);
    p.waitForFinished(60000);
    if (codigo) *codigo = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(CupomEmissao, DanfeNaBobinaComQrCodeEProtocolo)
{
    configurar();
    emitir();
    ASSERT_TRUE(CupomNFCe.CupomAutorizado);
    const QString chave = CupomNFCe.CupomChave.mid(3);

    // The preview goes through the report output; its PDF is read back.
    const QString pdf = pasta.filePath(QStringLiteral("danfe.pdf"));
    bool aberta = false;
    // The report dialog is intercepted: its page must be 80 mm wide, it writes its PDF and is
    // rejected, so nothing is printed.
    operador.onModal("TFrm_Imp_Padrao_Geral", [&](QDialog& d) {
        auto& f = static_cast<TFrm_Imp_Padrao_Geral&>(d);
        aberta = true;
        EXPECT_EQ(f.PP_Relatorio->pageSetup().sizeMm.width(), 80);
        EXPECT_TRUE(f.PP_Relatorio->writePdf(pdf));
        return int(QDialog::Rejected);
    });
    CupomDanfeImprimir(false);
    ASSERT_TRUE(aberta);
    // After the preview closes, the global dialog pointer is left null.
    EXPECT_EQ(Frm_Imp_Padrao_Geral, nullptr);

    const QString texto = rodar(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    for (const QString& esperado :
         {QStringLiteral("EMPRESA TESTE LTDA"), QStringLiteral("CNPJ: 12.345.678/0001-95"),
          QStringLiteral("Documento Auxiliar da Nota Fiscal de Consumidor"),
          QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO"), QStringLiteral("PARAFUSO D'ÁVILA"),
          QStringLiteral("2,000 UN x 10,00"), QStringLiteral("Qtde. total de itens"), QStringLiteral("Valor a Pagar R$"),
          QStringLiteral("20,00"), QStringLiteral("Dinheiro"), QStringLiteral("VALE DA CASA"), QStringLiteral("Consulte pela Chave de Acesso em"),
          DanfeChaveFormatada(chave), QStringLiteral("CONSUMIDOR - CPF 123.456.789-09"),
          QStringLiteral("NFC-e nº 123 Série 1"), QStringLiteral("Protocolo de autorização: ") + CupomNFCe.CupomProtocolo})
        EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString() << "\n" << texto.toStdString();

    // The QR code decodes to the document's own.
    int codigo = -1;
    // The PDF is rendered at 300 dpi in gray into danfe.pgm, and zbarimg reads the QR code from
    // that image.
    rodar(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"), QStringLiteral("-singlefile"), pdf,
                                       pasta.filePath(QStringLiteral("danfe"))}, &codigo);
    ASSERT_EQ(codigo, 0);
    const QString qr = rodar(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), pasta.filePath(QStringLiteral("danfe.pgm"))}, &codigo);
    EXPECT_EQ(codigo, 0);
    EXPECT_EQ(qr.trimmed(), CupomNFCe.QrCode);
    EXPECT_TRUE(CupomNFCe.QrCode.endsWith(chave + QStringLiteral("|3|2"))) << CupomNFCe.QrCode.toStdString();
    // The printed QR code is the same text the signed document carries in qrCode.
    EXPECT_TRUE(CupomNFCe.XmlAssinado.contains(("<qrCode>" + CupomNFCe.QrCode + "</qrCode>").toUtf8()));

    // Straight to the coupon's printer as one PDF job; a refused job is told.
    std::vector<textprint::Job> jobs;
    QString recusa;
    // Every job is recorded; while `recusa` is set, the job fails with that text as its error.
    textprint::setSender([&](const textprint::Job& j, QString* erro) {
        jobs.push_back(j);
        if (!recusa.isEmpty()) *erro = recusa;
        return recusa.isEmpty();
    });
    CupomDanfeImprimir(true);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].printer, "Termica");
    EXPECT_EQ(jobs[0].format, textprint::JobFormat::Pdf);
    EXPECT_TRUE(jobs[0].data.startsWith("%PDF"));
    recusa = QStringLiteral("A impressora Termica não aceita trabalhos.");
    CupomDanfeImprimir(true);
    // The default sender is restored before the last message is checked, so later tests do not
    // print through this lambda.
    textprint::setSender({});
    EXPECT_EQ(operador.last(), "O cupom não foi impresso: A impressora Termica não aceita trabalhos.");
}

TEST(CupomDanfe, LeituraRecusaOQueNaoENFCe)
{
    // Reading refuses with NFeErro both a bare `<NFe/>` and text that is not XML.
    EXPECT_THROW(DanfeNFCeLer("<NFe/>"), nfe::NFeErro);
    EXPECT_THROW(DanfeNFCeLer("nada"), nfe::NFeErro);
    EXPECT_EQ(DanfeFormaPagamento("03", {}), "Cartão de Crédito");
    // Code "99" takes its name from the description given.
    EXPECT_EQ(DanfeFormaPagamento("99", "VALE DA CASA"), "VALE DA CASA");
}

} // namespace

// The fiscal settings: EMPRESA_NFE into the document component and its DANFE
// renderers, the CT-e settings, the mail account and the certificate's expiry.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "fiscal/UDMACBr.h"
#include "fiscal/UDMS1.h"
#include "platform/nfe/NFeErro.h"
#include "platform/ini/IniFile.h"
#include "platform/paths/Paths.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/fiscal/CertificadosTeste.h"
#include "tests/support/fiscal/ConfiguracaoNFCeTeste.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Column order of the EMPRESA_NFE settings row; responder lays each row's values out in this
// order, so the fake row and the reader agree on positions.
const QStringList& kColunas = NFeConfiguracaoColunas();

using Linha = std::map<QString, QVariant>;

// Every case starts from this default row and overrides only the columns it names, so the
// expectations below that do not come from a case's own changes (two copies, EMPUF "SP", the
// margins) come from these defaults.
Linha linhaPadrao() { return NFeConfiguracaoPadrao(); }

// Each test gets its own temporary folder. The program folder and the Windows root both point into
// it, and two certificates are copied to raiz/C/Certificados, so rows naming "C:\Certificados\..."
// find them there.
class ConfiguracaoFiscal : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The session, DMS1Valores and DMACBrValores are globals that LerConfiguracao reads and
        // writes, so they are reset before each test to keep one test's values out of the next.
        SessaoReiniciar();
        DMS1ValoresReiniciar();
        DMACBrValoresReiniciar();
        // LerConfiguracao reaches the database module through the global DM1. TearDown clears it
        // because dm is destroyed with the fixture.
        DM1 = &dm;
        Paths::definirPastaPrograma(pasta.path());
        Paths::definirRaizWindows(pasta.filePath(QStringLiteral("raiz")));
        QDir().mkpath(pasta.filePath(QStringLiteral("raiz/C/Certificados")));
        QFile::copy(CertificadosTeste::obter().empresaPfx, pasta.filePath(QStringLiteral("raiz/C/Certificados/empresa.pfx")));
        QFile::copy(CertificadosTeste::obter().vencidoPfx(), pasta.filePath(QStringLiteral("raiz/C/Certificados/vencido.pfx")));
        // Company 7 and model 65 are what the reader looks up; model 65 makes the component NFC-e,
        // as the first table case checks.
        DMS1Valores.NFeEmpresa = QStringLiteral("7");
        DMS1Valores.NFeModelo = QStringLiteral("65");
    }
    void TearDown() override
    {
        DM1 = nullptr;
        Paths::definirPastaPrograma({});
        Paths::definirRaizWindows({});
    }
    // Registers a one-row answer for the settings query. For example, {{"AMBIENTE","1"}} yields
    // the default row with only AMBIENTE replaced. A rule already on the database is not removed
    // here, so callers clear the rules first when they answer again.
    void responder(const Linha& mudancas)
    {
        Linha l = linhaPadrao();
        for (const auto& [k, v] : mudancas) l[k] = v;
        QVariantList valores;
        // A column missing from the merged row is inserted as an invalid QVariant, so the row
        // always carries one value per column.
        for (const QString& c : kColunas) valores << l[c];
        db.on("from EMPRESA_NFE,EMPRESA").rows(kColunas, {valores});
    }

    QTemporaryDir pasta;
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    // Shared module for the single-scenario tests; TabelaDeConversoes builds a fresh TDMS1 per
    // case instead.
    TDMS1 s1;
};

} // namespace

TEST_F(ConfiguracaoFiscal, TabelaDeConversoes)
{
    // One row of the table: the stored changes, an optional step run after the answer is
    // registered and before LerConfiguracao, and the checks on the module afterwards.
    struct Caso {
        const char* nome;
        Linha mudancas;
        std::function<void(TDMS1&)> antes;
        std::function<void(TDMS1&)> confere;
    };
    using nfe::FormaEmissao;
    // Stored codes and their effects as these cases show them: FORMA_EMISSAO -1, 0 and 7 give
    // Normal, Contingencia and OffLine; AMBIENTE 0 gives 1 (production) and 1 gives 2
    // (homologation); zero copies become one.
    const std::vector<Caso> casos = {
        {"modelo 65 liga NFC-e com o CSC", {}, {}, [](TDMS1& m) {
             EXPECT_EQ(m.ACBrNFe1.geral.modelo, nfe::ModeloDF::NFCe);
             EXPECT_EQ(m.ACBrNFe1.geral.idCsc, "000001");
             EXPECT_EQ(m.ACBrNFe1.geral.csc, nfe::Segredo("CSC-SECRETO"));
             EXPECT_EQ(m.ACBrNFe1.geral.versaoQRCode, "3");
             EXPECT_EQ(m.ACBrNFe1.geral.versaoDF, "4.00");
         }},
        {"outro modelo: NF-e, CSC intocado", {}, [](TDMS1& m) {
             // With no model the component falls back to NF-e and the CSC fields are not touched,
             // so the "9" set here survives.
             DMS1Valores.NFeModelo = QString();
             m.ACBrNFe1.geral.idCsc = "9";
         }, [](TDMS1& m) {
             EXPECT_EQ(m.ACBrNFe1.geral.modelo, nfe::ModeloDF::NFe);
             EXPECT_EQ(m.ACBrNFe1.geral.idCsc, "9");
         }},
        {"forma -1 normal", {{"FORMA_EMISSAO", "-1"}}, {}, [](TDMS1& m) { EXPECT_EQ(m.ACBrNFe1.geral.formaEmissao, FormaEmissao::Normal); }},
        {"forma 0 contingência", {{"FORMA_EMISSAO", "0"}}, {}, [](TDMS1& m) { EXPECT_EQ(m.ACBrNFe1.geral.formaEmissao, FormaEmissao::Contingencia); }},
        {"forma 7 offline", {{"FORMA_EMISSAO", "7"}}, {}, [](TDMS1& m) { EXPECT_EQ(m.ACBrNFe1.geral.formaEmissao, FormaEmissao::OffLine); }},
        {"ambiente 0 produção", {{"AMBIENTE", "0"}}, {}, [](TDMS1& m) { EXPECT_EQ(m.ACBrNFe1.webServices.ambiente, 1); }},
        {"ambiente 1 homologação", {{"AMBIENTE", "1"}}, {}, [](TDMS1& m) { EXPECT_EQ(m.ACBrNFe1.webServices.ambiente, 2); }},
        {"cópias 0 vira 1", {{"COPIA_IMPRESSAO", 0}}, {}, [](TDMS1& m) { EXPECT_EQ(m.ACBrNFe1.danfe->numCopias, 1); }},
        {"cópias 2", {}, {}, [](TDMS1& m) { EXPECT_EQ(m.ACBrNFe1.danfe->numCopias, 2); }},
        {"CASADVUNIT 0 mantém máscara e casas", {{"CASADVUNIT", 0}}, {}, [](TDMS1& m) {
             // CASADVUNIT 0 leaves the A4 mask and the NFC-e decimals at their defaults. For n
             // above zero the mask becomes "#," plus n hashes, "0." and n zeros: 3 gives
             // "#,###0.000" and 6 gives "#,######0.000000".
             EXPECT_EQ(m.ACBrNFeDANFeRL1.mascaraQCom, "#,##0.0000");
             EXPECT_EQ(m.ACBrNFeDANFCEFR1.casasDecimaisVUnCom, 4);
             EXPECT_EQ(m.ACBrNFeDANFCEFR1.casasDecimaisQCom, 3);
         }},
        {"CASADVUNIT 3", {{"CASADVUNIT", 3}}, {}, [](TDMS1& m) {
             EXPECT_EQ(m.ACBrNFeDANFeRL1.mascaraQCom, "#,###0.000");
             EXPECT_EQ(m.ACBrNFeDANFCeFortes1.casasDecimaisVUnCom, 3);
         }},
        {"CASADVUNIT 6", {{"CASADVUNIT", 6}}, {}, [](TDMS1& m) { EXPECT_EQ(m.ACBrNFeDANFeRL1.mascaraQCom, "#,######0.000000"); }},
        {"pasta em branco", {{"DIRETORIO_NFE", "   "}}, {}, [](TDMS1& m) {
             const auto& a = m.ACBrNFe1.arquivos;
             // A folder of blanks counts as empty: all four component paths fall back to C:\Nota
             // Fiscal-e, and the fallback is written back into DMS1Valores.Config.
             for (const QString& p : {a.pathSalvar, a.pathNFe, a.pathInu, a.pathEvento}) EXPECT_EQ(p, "C:\\Nota Fiscal-e");
             EXPECT_EQ(DMS1Valores.Config.DIRETORIO_NFE, "C:\\Nota Fiscal-e");
         }},
        {"pastas e arquivos", {{"ARQSEPARARCNPJ", "S"}}, {}, [](TDMS1& m) {
             const auto& a = m.ACBrNFe1.arquivos;
             EXPECT_EQ(a.pathNFe, "C:\\NFe\\Loja");
             EXPECT_TRUE(a.sepPorCNPJ && a.sepPorMes && a.sepPorModelo && a.emissaoPath && a.salvarEvento && a.salvar);
             EXPECT_FALSE(a.adicionarLiteral);
             EXPECT_TRUE(a.pathSchemas.endsWith("/Schemas/NFe"));
             EXPECT_EQ(m.ACBrNFeDANFeRL1.pathPDF, "C:\\NFe\\PDF");
         }},
        {"VISUIMP N não liga a pré-visualização", {{"VISUIMP", "N"}}, {}, [](TDMS1& m) {
             // With VISUIMP N the global still holds "S", and preview stays off on all three
             // renderers.
             EXPECT_EQ(DMS1Valores.NFeVisuImp, "S");
             for (auto* r : {&m.ACBrNFeDANFeRL1, &m.ACBrNFeDANFCEFR1, &m.ACBrNFeDANFCeFortes1}) EXPECT_FALSE(r->mostraPreview);
         }},
        {"EXPANDIR S com logo", {{"EXPANDIR", "S"}, {"LOGO_MARCA", "C:\\Logo\\loja.bmp"}}, {}, [](TDMS1& m) {
             // EXPANDIR works in opposite directions for the two renderer kinds: S expands the
             // logo on the NFC-e renderers but not on the A4 one, and N (next case) expands it on
             // the A4 one.
             EXPECT_FALSE(m.ACBrNFeDANFeRL1.expandeLogo);
             EXPECT_TRUE(m.ACBrNFeDANFCEFR1.expandeLogo);
             EXPECT_TRUE(m.ACBrNFeDANFCeFortes1.expandeLogo);
             EXPECT_EQ(m.ACBrNFeDANFeESCPOS1.logo, "C:\\Logo\\loja.bmp");
         }},
        {"EXPANDIR N com logo estica o A4", {{"LOGO_MARCA", "C:\\Logo\\loja.bmp"}}, {}, [](TDMS1& m) { EXPECT_TRUE(m.ACBrNFeDANFeRL1.expandeLogo); }},
        {"renderizador 1 e depois 0 fica o 1", {}, [](TDMS1& m) {
             // Tipo 1 selects the FR renderer on the first read. Tipo 0 on the second read does
             // not switch back, so the check finds FR1 still current.
             DMS1Valores.NFeDanfeTipo = 1;
             m.LerConfiguracao();
             DMS1Valores.NFeDanfeTipo = 0;
         }, [](TDMS1& m) { EXPECT_EQ(m.ACBrNFe1.danfe, &m.ACBrNFeDANFCEFR1); }},
        {"renderizador 2", {}, [](TDMS1&) { DMS1Valores.NFeDanfeTipo = 2; }, [](TDMS1& m) {
             EXPECT_EQ(m.ACBrNFe1.danfe, &m.ACBrNFeDANFCeFortes1);
             // The current renderer gets the copy count, and its NFC-e top margin of 4 is applied
             // after the settings shared with the other renderers.
             EXPECT_EQ(m.ACBrNFeDANFCeFortes1.numCopias, 2);   // the current DANFE's copies
             EXPECT_EQ(m.ACBrNFeDANFCeFortes1.margemSuperior, 4);   // its own top margin comes last
         }},
        {"bobina e margens das NFC-e", {}, {}, [](TDMS1& m) {
             for (auto* r : {&m.ACBrNFeDANFCEFR1, &m.ACBrNFeDANFCeFortes1}) {
                 // Both NFC-e renderers get the same 72 roll width and margins 1, 2, 3, 4, while
                 // the A4 renderer has its own margins, 7 on top and 5 on the left.
                 EXPECT_EQ(r->larguraBobina, 72);
                 EXPECT_EQ(r->margemDireita, 1);
                 EXPECT_EQ(r->margemEsquerda, 2);
                 EXPECT_EQ(r->margemInferior, 3);
                 EXPECT_EQ(r->margemSuperior, 4);
             }
             EXPECT_EQ(m.ACBrNFeDANFeRL1.margemSuperior, 7);
             EXPECT_EQ(m.ACBrNFeDANFeRL1.margemEsquerda, 5);
             EXPECT_EQ(m.ACBrNFeDANFeRL1.usuario, "LOJA DA AVENIDA");
         }},
        {"impressora A4 aparada", {{"IMPRESNFE", "  Laser  "}}, {}, [](TDMS1& m) { EXPECT_EQ(m.ACBrNFeDANFeRL1.impressora, "Laser"); }},
        {"UF da empresa fiscal na sessão", {{"EMPUF", "PR"}}, [](TDMS1&) { Sessao.EmpUF = "SP"; }, [](TDMS1& m) {
             // The fiscal company's UF replaces the session's, here "SP" becoming "PR", and also
             // sets the web services' UF. The CNPJ recorded in DMS1Valores is the one read from
             // the loaded certificate.
             EXPECT_EQ(Sessao.EmpUF, "PR");
             EXPECT_EQ(m.ACBrNFe1.webServices.uf, "PR");
             EXPECT_EQ(DMS1Valores.NFeCnpj, CertificadosTeste::obter().cnpj);
         }},
        {"mensagens e proxy", {{"VISUALI_MENS", "S"}, {"PROXY_HOST", "proxy.loja"}, {"PROXY_PORTA", "3128"}, {"PROXY_USUARIO", "u"}, {"PROXY_SENHA", "p"}},
         {}, [](TDMS1& m) {
             const auto& w = m.ACBrNFe1.webServices;
             EXPECT_TRUE(w.visualizar);
             EXPECT_TRUE(w.salvar);
             EXPECT_EQ(w.proxyHost, "proxy.loja");
             EXPECT_EQ(w.proxyPorta, "3128");
             EXPECT_EQ(w.proxySenha, nfe::Segredo("p"));
         }},
        {"bibliotecas guardam seus códigos", {{"SSLLib", 1}, {"SSLCryptLib", 1}, {"SSLHttpLib", 3}, {"SSLXmlSignLib", 1}}, {}, [](TDMS1& m) {
             // Stored library codes map to enum values as shown: SSLLib 1 gives OpenSSL,
             // SSLHttpLib 3 gives OpenSSL, and SSLXmlSignLib 1 gives XmlSec.
             EXPECT_EQ(m.ACBrNFe1.geral.sslLib, nfe::SSLLib::OpenSSL);
             EXPECT_EQ(m.ACBrNFe1.geral.sslHttpLib, nfe::SSLHttpLib::OpenSSL);
             EXPECT_EQ(m.ACBrNFe1.geral.sslXmlSignLib, nfe::SSLXmlSignLib::XmlSec);
             EXPECT_TRUE(m.ACBrNFe1.geral.atualizarXmlCancelado && m.ACBrNFe1.geral.exibirErroSchema);
             EXPECT_FALSE(m.ACBrNFe1.geral.retirarAcentos);
         }},
    };
    // Each case clears the rules, restores company 7 and model 65, and uses a fresh TDMS1, so the
    // renderer choice or CSC of one case cannot leak into the next. The case's own step runs after
    // responder so it may change those globals again.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.clearRules();
        DMS1ValoresReiniciar();
        DMS1Valores.NFeEmpresa = "7";
        DMS1Valores.NFeModelo = "65";
        TDMS1 m;
        responder(c.mudancas);
        if (c.antes) c.antes(m);
        ASSERT_NO_THROW(m.LerConfiguracao());
        c.confere(m);
    }
    // The statement names the company as a number.
    EXPECT_TRUE(db.statements().last().endsWith("WHERE EMPCODIGO=COD_EMPRESA AND COD_EMPRESA=7"));
}

// With no settings row the read throws after its first three steps (session UF cleared, NFeVisuImp
// "S", PFX path cleared) and before the emission form or UF are set. Those two keep the values
// planted here.
TEST_F(ConfiguracaoFiscal, SemLinhaFalhaAntesDasDemaisConfiguracoes)
{
    db.on("from EMPRESA_NFE,EMPRESA").rows(kColunas, {});
    s1.ACBrNFe1.webServices.uf = "XX";
    s1.ACBrNFe1.geral.formaEmissao = nfe::FormaEmissao::SVCAN;
    s1.ACBrNFe1.certificado.arquivoPFX = "C:\\antigo.pfx";
    Sessao.EmpUF = "SP";
    EXPECT_THROW(s1.LerConfiguracao(), nfe::NFeErro);
    // Steps 1 to 3 ran...
    EXPECT_EQ(Sessao.EmpUF, "");
    EXPECT_EQ(DMS1Valores.NFeVisuImp, "S");
    EXPECT_TRUE(s1.ACBrNFe1.certificado.arquivoPFX.isEmpty());
    // ...nothing after.
    EXPECT_EQ(s1.ACBrNFe1.geral.formaEmissao, nfe::FormaEmissao::SVCAN);
    EXPECT_EQ(s1.ACBrNFe1.webServices.uf, "XX");

    // A blank emission form fails at the same point; a blank environment one step later.
    db.clearRules();
    // A blank emission form fails where the missing row does, so the UF is still "XX".
    responder({{"FORMA_EMISSAO", ""}});
    EXPECT_THROW(s1.LerConfiguracao(), nfe::NFeErro);
    EXPECT_EQ(s1.ACBrNFe1.webServices.uf, "XX");
    db.clearRules();
    // With form 0 and no environment the form and the UF are set and the read then fails, leaving
    // the environment at 1 and the proxy as planted.
    responder({{"AMBIENTE", QVariant()}, {"FORMA_EMISSAO", "0"}});
    s1.ACBrNFe1.webServices.ambiente = 1;
    s1.ACBrNFe1.webServices.proxyHost = "antes";
    EXPECT_THROW(s1.LerConfiguracao(), nfe::NFeErro);
    EXPECT_EQ(s1.ACBrNFe1.geral.formaEmissao, nfe::FormaEmissao::Contingencia);
    EXPECT_EQ(s1.ACBrNFe1.webServices.uf, "SP");   // the state comes before the environment
    EXPECT_EQ(s1.ACBrNFe1.webServices.ambiente, 1);
    EXPECT_EQ(s1.ACBrNFe1.webServices.proxyHost, "antes");

    // A position beyond the list is refused rather than taken as some other form.
    db.clearRules();
    // Code 8 is not among the accepted codes and raises NFeErro instead of being mapped to a form.
    responder({{"FORMA_EMISSAO", "8"}});
    EXPECT_THROW(s1.LerConfiguracao(), nfe::NFeErro);
}

TEST_F(ConfiguracaoFiscal, EmpresaQueNaoENumeroNaoChegaAoSql)
{
    // A company value that is not a plain number raises NFeErro before any statement is sent, so
    // nothing reaches the database.
    DMS1Valores.NFeEmpresa = "7 or 1=1";
    EXPECT_THROW(s1.LerConfiguracao(), nfe::NFeErro);
    EXPECT_TRUE(db.statements().isEmpty());
}

// The certificate is loaded as the read's last step. With the default row the loaded certificate's
// CNPJ matches the test company's.
TEST_F(ConfiguracaoFiscal, CertificadoCarregadoNoFimOuErro)
{
    responder({});
    ASSERT_NO_THROW(s1.LerConfiguracao());
    EXPECT_EQ(s1.ACBrNFe1.certificadoCarregado().cnpj(), CertificadosTeste::obter().cnpj);

    // A wrong password fails at the end, after every setting, and the message does not carry it.
    db.clearRules();
    // The UF "PR" and the copy count 4 still apply though the password fails, which shows the
    // failure comes after every other setting. The message names the problem but not the password.
    responder({{"CERT_SENHA", "errada-123"}, {"EMPUF", "PR"}, {"COPIA_IMPRESSAO", 4}});
    try {
        s1.LerConfiguracao();
        ADD_FAILURE();
    } catch (const nfe::NFeErro& e) {
        EXPECT_FALSE(e.mensagem().contains("errada-123"));
        EXPECT_TRUE(e.mensagem().contains("Senha do certificado inválida"));
    }
    EXPECT_EQ(s1.ACBrNFe1.webServices.uf, "PR");
    EXPECT_EQ(s1.ACBrNFe1.danfe->numCopias, 4);

    // A path that climbs out of the program's root is refused.
    db.clearRules();
    // Enough ".." segments to leave the program's root make the read refuse the path with "fora da
    // pasta do programa".
    responder({{"CERT_CAMINHO", "C:\\Certificados\\..\\..\\..\\etc\\empresa.pfx"}});
    try {
        s1.LerConfiguracao();
        ADD_FAILURE();
    } catch (const nfe::NFeErro& e) {
        EXPECT_TRUE(e.mensagem().contains("fora da pasta do programa"));
    }

    // Blank path with a serial number: the Windows store has no counterpart here.
    db.clearRules();
    // An empty path with a serial number still fails. The serial is stored exactly as read, blanks
    // included, while a password of blanks is stored as empty.
    responder({{"CERT_CAMINHO", ""}, {"CERT_NSERIE", "  12AB  "}, {"CERT_SENHA", "   "}});
    EXPECT_THROW(s1.LerConfiguracao(), nfe::NFeErro);
    EXPECT_EQ(s1.ACBrNFe1.certificado.numeroSerie, "  12AB  ");
    EXPECT_TRUE(s1.ACBrNFe1.certificado.senha.vazio());
}

// Thresholds by days left: zero or fewer make the line red and the box "Certificado vencido!",
// though at zero the line still reads "Vencimento"; 1 to 9 give a countdown box; 10 gives no box.
// For example, today 12/12/2026 plus 9 days is 21/12/2026.
TEST(CertificadoAviso, LinhaECaixaPorDias)
{
    const QDate hoje(2026, 12, 12);
    struct Caso { int dias; QString linha; bool vermelho; QString caixa; };
    const Caso casos[] = {
        {-3, "Certificado vencido 09/12/2026", true, "Certificado vencido!"},
        {0, "Vencimento do Certificado 12/12/2026", true, "Certificado vencido!"},
        {1, "Vencimento do Certificado 13/12/2026", false,
         "Falta 1 dia para o vencimento do seu certificado!\r data do venvimento 13/12/2026"},
        {9, "Vencimento do Certificado 21/12/2026", false,
         "Falta 9 dias para o vencimento do seu certificado!\r data do venvimento 21/12/2026"},
        {10, "Vencimento do Certificado 22/12/2026", false, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.dias);
        // The expiry is given at noon of the target day, so only the day count matters.
        const CertificadoAviso a = CertificadoAvisoMontar(QDateTime(hoje.addDays(c.dias), QTime(12, 0)), hoje);
        EXPECT_EQ(a.linha, c.linha);
        EXPECT_EQ(a.vermelho, c.vermelho);
        EXPECT_EQ(a.caixa, c.caixa);
    }
}

TEST_F(ConfiguracaoFiscal, AvisoDoCertificadoReal)
{
    responder({{"CERT_CAMINHO", "C:\\Certificados\\vencido.pfx"}});
    // An expired certificate loads without error. CertificadoAvisar then both returns the red line
    // and shows the box to the operator.
    s1.LerConfiguracao();   // an expired certificate still loads
    CertificadoAviso a = CertificadoAvisar(s1.ACBrNFe1, QDate::currentDate());
    EXPECT_TRUE(a.linha.startsWith("Certificado vencido "));
    EXPECT_TRUE(a.vermelho);
    EXPECT_EQ(operador.last(), "Certificado vencido!");

    operador.clear();
    // Unloading with a path that names no file makes the notice "não encontrado", red, with no box
    // shown.
    s1.ACBrNFe1.certificado.arquivoPFX = "C:\\Certificados\\nenhum.pfx";
    s1.ACBrNFe1.descarregarCertificado();
    a = CertificadoAvisar(s1.ACBrNFe1, QDate::currentDate());
    EXPECT_EQ(a.linha, "Certificado não encontrado!");
    EXPECT_TRUE(a.vermelho);
    EXPECT_TRUE(operador.messages().empty());
}

// The CT-e module's copy of the NF-e reader differs here: VISUALI_MENS N still leaves visualizar
// on, sepPorMes keeps the false set before the read, and the schema path stays empty.
TEST_F(ConfiguracaoFiscal, CopiaDoModuloCTe)
{
    TDMACBr m;
    DMACBrValores.CTeEmpresa = "7";
    responder({{"VISUALI_MENS", "N"}});
    m.ACBrNFeDANFeRL1.margemSuperior = 1;
    m.ACBrNFe1.arquivos.sepPorMes = false;
    m.LerConfiguracao();
    EXPECT_TRUE(m.ACBrNFe1.webServices.visualizar);
    EXPECT_FALSE(m.ACBrNFe1.arquivos.sepPorMes);
    EXPECT_TRUE(m.ACBrNFe1.arquivos.pathSchemas.isEmpty());
    EXPECT_EQ(m.ACBrNFe1.arquivos.pathNFe, "C:\\NFe\\Loja");
    // Its current DANFE is the A4 renderer, which gets top 4 and left 7, unlike the NF-e module's
    // A4 margins of 7 and 5.
    EXPECT_EQ(m.ACBrNFe1.danfe->margemSuperior, 4);
    EXPECT_EQ(m.ACBrNFe1.danfe->margemEsquerda, 7);
    EXPECT_EQ(m.ACBrNFeDANFeRL1.margemSuperior, 4);   // the current DANFE is the A4 one
    EXPECT_EQ(DMACBrValores.Config.EMPUF, "SP");
}

namespace {
const QStringList& kColunasCTe = CTeConfiguracaoColunas();
}

// CTeConfigurar works on the module the global DMACBr points to, so it is set here and cleared at
// the end, before m is destroyed.
TEST_F(ConfiguracaoFiscal, CTeConfigurar)
{
    TDMACBr m;
    DMACBr = &m;
    // No ini file and no empresa_cte row: library defaults, default folders, production, no certificate.
    db.on("from empresa_cte EC").rows(kColunasCTe, {});
    m.ACBrCTe1.certificado.arquivoPFX = "C:\\velho.pfx";
    m.ACBrCTe1.webServices.proxyHost = "proxy";
    CTeConfigurar("7");
    EXPECT_TRUE(db.statements().last().endsWith("COD_EMPRESA=empcod and empcod=7"));
    const auto& g = m.ACBrCTe1.geral;
    EXPECT_EQ(g.sslLib, nfe::SSLLib::WinCrypt);
    EXPECT_EQ(g.sslCryptLib, nfe::SSLCryptLib::WinCrypt);
    EXPECT_EQ(g.sslHttpLib, nfe::SSLHttpLib::WinHttp);
    EXPECT_EQ(g.sslXmlSignLib, nfe::SSLXmlSignLib::MsXml);
    EXPECT_EQ(g.modelo, nfe::ModeloDF::CTe);
    EXPECT_EQ(m.ACBrCTe1.webServices.ambiente, 1);
    EXPECT_EQ(m.ACBrCTe1.webServices.timeout, 5000);
    EXPECT_EQ(m.ACBrCTe1.webServices.tentativas, 5);
    EXPECT_TRUE(m.ACBrCTe1.webServices.proxyHost.isEmpty());
    EXPECT_TRUE(m.ACBrCTe1.certificado.arquivoPFX.isEmpty());
    // The default folder uses a lower-case drive letter, and both saved files and PDFs go to its
    // Retorno subfolder.
    EXPECT_EQ(m.ACBrCTe1.arquivos.pathNFe, "c:\\Nota Fiscal-e");
    EXPECT_EQ(m.ACBrCTe1.arquivos.pathSalvar, "c:\\Nota Fiscal-e\\Retorno");
    EXPECT_EQ(m.ACBrCTeDACTeRL1.pathPDF, "c:\\Nota Fiscal-e\\Retorno");

    // The workstation's libraries and the company's row.
    IniFile ini;
    // Workstation ini codes override the library defaults: SSLLib 1 gives OpenSSL and XmlSignLib 4
    // gives LibXml2.
    ini.writeInteger("Certificado", "SSLLib", 1);
    ini.writeInteger("Certificado", "XmlSignLib", 4);
    ASSERT_TRUE(ini.saveAs(Paths::iniPrograma()));
    db.clearRules();
    db.on("from empresa_cte EC").row(kColunasCTe, {"TRANSP", "12345678000195", "MG", "", "", "", "", "", "", "", 0, 0, "", "", 0, 0, "0",
                                                   "57", "4.00", 1, "C:\\CTe\\Envio", "C:\\CTe\\Ret", "C:\\logo.png", "S",
                                                   "C:\\Certificados\\empresa.pfx", CertificadosTeste::obter().senha, ""});
    Sessao.EmpUF = "SP";
    // CTeConfigurar sets the component's UF from the row ("MG") but leaves the session's "SP"
    // alone. Row environment 1 becomes 2, and the certificate named in the row loads with the test
    // password.
    CTeConfigurar("7");
    EXPECT_EQ(g.sslLib, nfe::SSLLib::OpenSSL);
    EXPECT_EQ(g.sslXmlSignLib, nfe::SSLXmlSignLib::LibXml2);
    EXPECT_EQ(m.ACBrCTe1.webServices.uf, "MG");
    EXPECT_EQ(Sessao.EmpUF, "SP");
    EXPECT_EQ(m.ACBrCTe1.webServices.ambiente, 2);
    EXPECT_TRUE(m.ACBrCTe1.arquivos.sepPorCNPJ && m.ACBrCTe1.arquivos.adicionarLiteral);
    EXPECT_EQ(m.ACBrCTe1.arquivos.pathEvento, "C:\\CTe\\Envio");
    EXPECT_EQ(m.ACBrCTe1.arquivos.pathSalvar, "C:\\CTe\\Ret");
    EXPECT_EQ(m.ACBrCTeDACTeRL1.logo, "C:\\logo.png");
    EXPECT_EQ(m.ACBrCTeDACTeRL1.margemDireita, 7);
    EXPECT_EQ(m.ACBrCTeDACTeRL1.margemSuperior, 5);
    EXPECT_EQ(m.ACBrCTe1.certificadoCarregado().cnpj(), "12345678000195");

    // The twin for CTeEmpresa writes the session's state and files below the derived CT-e folder.
    DMACBrValores.CTeEmpresa = "7";
    // LerConfCTE, driven by CTeEmpresa, does write the session's UF and builds the save path from
    // the send folder, the CNPJ and "CTe". The PDF path follows the save path.
    m.LerConfCTE();
    EXPECT_EQ(Sessao.EmpUF, "MG");
    EXPECT_TRUE(m.ACBrCTe1.arquivos.pathSalvar.startsWith("C:\\CTe\\Envio\\12345678000195\\CTe\\"));
    EXPECT_EQ(m.ACBrCTeDACTeRL1.pathPDF, m.ACBrCTe1.arquivos.pathSalvar);

    // The stored environment is checked as the NF-e's is: only 0 or 1.
    for (const auto& [valor, mensagem] : std::vector<std::pair<QVariant, QString>>{
             {2, QStringLiteral("Configuração fiscal: ambiente 2 inválido.")},
             {-1, QStringLiteral("Configuração fiscal: ambiente -1 inválido.")},
             {QVariant(), QStringLiteral("Configuração fiscal: ambiente \"\" não é um número.")}}) {
        // Each rejected environment leaves webServices.ambiente at the 2 planted before the call,
        // so the check happens before the value is applied.
        SCOPED_TRACE(mensagem.toStdString());
        db.clearRules();
        db.on("from empresa_cte EC").row(kColunasCTe, {"TRANSP", "12345678000195", "MG", "", "", "", "", "", "", "", 0, 0, "", "", 0, 0, "0",
                                                       "57", "4.00", valor, "C:\\CTe\\Envio", "C:\\CTe\\Ret", "", "S", "", "", ""});
        m.ACBrCTe1.webServices.ambiente = 2;
        try {
            CTeConfigurar("7");
            ADD_FAILURE() << "aceito";
        } catch (const nfe::NFeErro& e) {
            EXPECT_EQ(e.mensagem(), mensagem);
        }
        EXPECT_EQ(m.ACBrCTe1.webServices.ambiente, 2);
    }
    DMACBr = nullptr;
}

TEST_F(ConfiguracaoFiscal, ContaDeEmailEMensagemDoCTe)
{
    Sessao.EmpFantasia = "LOJA DA AVENIDA";
    db.on("FROM EMPRESA_NFE WHERE COD_EMPRESA=").row({"EMAIL_SERVIDOR_SMTP", "EMAIL_PORTA", "EMAIL_USUARIO", "EMAIL_SENHA", "EMAIL_ASSUNTO", "EMAIL_COPIA", "CONEXAO_SEGURA"},
                                                     {"smtp.loja", "587", "nfe@loja", "pw", "Assunto", "copia@loja", "S"});
    TDMACBr m;
    // ConfigEmail fills the mail component from EMPRESA_NFE, using the session's trade name as
    // sender name. "S" turns on both SSL and TLS. The stored subject is not applied here.
    m.ConfigEmail("7");
    EXPECT_EQ(m.ACBrMail1.host, "smtp.loja");
    EXPECT_EQ(m.ACBrMail1.porta, "587");
    EXPECT_EQ(m.ACBrMail1.remetente, "nfe@loja");
    EXPECT_EQ(m.ACBrMail1.nomeRemetente, "LOJA DA AVENIDA");
    EXPECT_TRUE(m.ACBrMail1.ssl && m.ACBrMail1.tls);
    EXPECT_TRUE(m.ACBrMail1.assunto.isEmpty());   // read, not applied

    DMS1Valores.NFeNumero = "15";
    DMS1Valores.NFeChave = "35261212345678000195570010000000151000000150";
    DMACBrValores.CTeEmitente = "TRANSP";
    DMACBrValores.CTeRemetente = "REM";
    DMACBrValores.CTeDestinatario = "DEST";
    DMACBrValores.CTeEmissao = QDate(2026, 12, 1);
    DMACBrValores.CTeValorTotal = Money::fromString(u"1234.5");
    // emailcarregar builds subject and body from the DMS1 and DMACBr globals. The date is written
    // as yyyyMMdd and the total in Brazilian format, so 1234.5 becomes 1.234,50.
    m.emailcarregar();
    EXPECT_EQ(m.ACBrMail1.assunto, "Cte Nro 15 Emitente LOJA DA AVENIDA");
    EXPECT_EQ(m.ACBrMail1.corpo, (QStringList{"Seguem em anexo os arquivos xml e pdf da CTe Nro 15", "Emitida por TRANSP",
                                              "Data da Emissão 20261201", "Valor Total 1.234,50",
                                              "Chave de acesso 35261212345678000195570010000000151000000150", "Remetente REM",
                                              "Destinatario DEST"}));
}

TEST_F(ConfiguracaoFiscal, CadeiaDasAutoridadesETabelasDaEstacao)
{
    // Ini entries for the CA bundle and the web-service tables folder pass straight into the NF-e
    // web services on the next read.
    IniFile ini;
    ini.writeString("Certificado", "CAServidores", "/etc/balcao/icp-brasil.pem");
    ini.writeString("Certificado", "WebServices", "/etc/balcao/webservices");
    ASSERT_TRUE(ini.saveAs(Paths::iniPrograma()));
    responder({});
    s1.LerConfiguracao();
    EXPECT_EQ(s1.ACBrNFe1.webServices.caBundle, "/etc/balcao/icp-brasil.pem");
    EXPECT_EQ(s1.ACBrNFe1.webServices.pastaTabelas, "/etc/balcao/webservices");
}

// The fiscal libraries' plugin missing or broken on a workstation: every
// fiscal step says so in the fiscal layer's own way, and nothing is sent.
#include "platform/nfe/BibliotecaFiscal.h"
#include "platform/nfe/Certificado.h"
#include "platform/nfe/ClienteSoap.h"
#include "platform/nfe/NFeErro.h"
#include "platform/nfe/XmlAssinatura.h"
#include "platform/nfe/XmlEsquema.h"
#include "tests/support/fiscal/CertificadosTeste.h"
#include "tests/support/fiscal/NFCeExemplo.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace nfe;

namespace {

class BibliotecaAusente : public ::testing::Test {
protected:
    // Puts back the plugin path from the build after each test, even a failing one, so later tests
    // in the process load the real library.
    void TearDown() override { BibliotecaFiscalDefinir(QStringLiteral(BALCAO_NFE_PLUGIN)); }
};

// The message an operator can act on, and never a password.
::testing::AssertionResult avisa(const QString& texto)
{
    // The message must name the plugin, say that it could not be loaded and mention xmlsec1, and
    // it must not contain the certificate password.
    if (texto.contains(QStringLiteral("balcao_nfe")) && texto.contains(QStringLiteral("não pôde ser carregado"))
        && texto.contains(QStringLiteral("xmlsec1")) && !texto.contains(CertificadosTeste::obter().senha))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << texto.toStdString();
}

::testing::AssertionResult lancaAviso(const std::function<void()>& f)
{
    // A call that returns normally fails the check; an exception other than NFeErro is not caught
    // here.
    try {
        f();
    } catch (const NFeErro& e) {
        return avisa(e.mensagem());
    }
    return ::testing::AssertionFailure() << "nenhum NFeErro";
}

} // namespace

TEST_F(BibliotecaAusente, CadaPassoFiscalDizOQueFaltaENadaSaiDaMaquina)
{
    const auto& t = CertificadosTeste::obter();
    const Certificado cert = Certificado::carregarPfx(t.empresaPfx, t.senha);
    // Signed while the real plugin is still loaded, so the loop below has a valid document to
    // validate and verify.
    const QByteArray nfce = XmlAssinar(NFCeExemplo({}), QStringLiteral("infNFe"), cert);
    const QString esquema = QStringLiteral(BALCAO_ESQUEMAS_NFE "/nfe_v4.00.xsd");

    QTemporaryDir dir;
    // Has the plugin's file name but holds text, so loading fails on the file's content rather
    // than on its absence.
    const QString lixo = dir.filePath(QStringLiteral("balcao_nfe.so"));
    QFile f(lixo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("isto não é uma biblioteca");
    f.close();

    // A server that would see any attempt to send.
    QTcpServer servidor;
    // Port 0 takes any free port; the SOAP URL below points at it.
    ASSERT_TRUE(servidor.listen(QHostAddress::LocalHost, 0));
    WebServiceEndereco ws;
    ws.modelo = 65;
    ws.operacao = QStringLiteral("NFeStatusServico4");
    ws.metodo = QStringLiteral("nfeStatusServicoNF");
    ws.url = QStringLiteral("https://127.0.0.1:%1/ws/NFeStatusServico4").arg(servidor.serverPort());
    ConfigSoap cfg;
    cfg.certificado = &cert;
    cfg.caBundle = t.caPem;
    cfg.timeoutMs = 2000;

    // Two ways to fail: a path that does not exist, and a file that exists but is not a library.
    for (const QString& arquivo : {dir.filePath(QStringLiteral("nao/existe/balcao_nfe.so")), lixo}) {
        SCOPED_TRACE(arquivo.toStdString());
        BibliotecaFiscalDefinir(arquivo);
        EXPECT_TRUE(lancaAviso([&] { Certificado::carregarPfx(t.empresaPfx, t.senha); }));
        EXPECT_TRUE(lancaAviso([&] { XmlAssinar(NFCeExemplo({}), QStringLiteral("infNFe"), cert); }));
        EXPECT_TRUE(lancaAviso([&] { XmlValidar(nfce, esquema); }));
        // Verification reports the failure through valida and erro instead of throwing.
        const VerificacaoAssinatura v = XmlVerificarAssinatura(nfce);
        EXPECT_FALSE(v.valida);
        EXPECT_TRUE(avisa(v.erro));

        const RespostaSoap r = SoapEnviar(cfg, ws, ConsStatServTeste(2));
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(avisa(r.erro));
        // No connection within 200 ms shows the request was never sent.
        EXPECT_FALSE(servidor.waitForNewConnection(200)) << "a mensagem saiu sem poder ler a resposta";
    }

    // Once the plugin is back, the same process carries on.
    BibliotecaFiscalDefinir(QStringLiteral(BALCAO_NFE_PLUGIN));
    // The same process loads the certificate again once the path is restored, and gets the same
    // certificate as before.
    const Certificado denovo = Certificado::carregarPfx(t.empresaPfx, t.senha);
    EXPECT_EQ(denovo.certificadoDer(), cert.certificadoDer());
    EXPECT_TRUE(XmlVerificarAssinatura(XmlAssinar(NFCeExemplo({}), QStringLiteral("infNFe"), denovo)).valida);
}

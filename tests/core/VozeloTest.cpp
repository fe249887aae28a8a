// The chat-gateway client against an HTTP server of the test's own.
#include "core/uVozeloWinHttpMultipart.h"
#include "tests/core/HttpTeste.h"
#include "tests/support/fiscal/HttpsTeste.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Vozelo, UrlIsSplitIntoSchemeHostPortAndPath)
{
    struct Caso { const char* url; const char* host; int porta; const char* caminho; bool seguro; };
    const Caso casos[] = {
        {"https://host:8443/p?q", "host", 8443, "/p", true},
        {"host", "host", 80, "/", false},
        {"  HTTPS://api.vozelo.com.br/api/messages/send  ", "api.vozelo.com.br", 443, "/api/messages/send", true},
        {"http://10.0.0.5:8080", "10.0.0.5", 8080, "/", false},
        {"Http://h/a/b?x=1/2", "h", 80, "/a/b", false},
        {"h:abc/x", "h", 80, "/x", false},            // a port that is not a number keeps the default
        {"https://h:99999/x", "h", 443, "/x", true},   // nor one out of range
        {"h?x", "h", 80, "/", false},
    };
    for (const auto& c : casos) {
        const UrlPartes p = UrlDecompor(QString::fromUtf8(c.url));
        EXPECT_EQ(p.host, c.host) << c.url;
        EXPECT_EQ(p.porta, c.porta) << c.url;
        EXPECT_EQ(p.caminho, c.caminho) << c.url;
        EXPECT_EQ(p.seguro, c.seguro) << c.url;
    }
}

TEST(Vozelo, MimeTypeByExtensionInAnyCase)
{
    // The type is chosen by extension in any case. Only the listed media and pdf extensions are
    // named, and spreadsheets or a name with no extension fall to application/octet-stream.
    const std::pair<const char*, const char*> casos[] = {
        {"a.jpg", "image/jpeg"}, {"a.JPEG", "image/jpeg"}, {"a.png", "image/png"}, {"a.gif", "image/gif"},
        {"/tmp/Rel.PDF", "application/pdf"}, {"a.mp4", "video/mp4"}, {"a.mp3", "audio/mpeg"},
        {"a.xls", "application/octet-stream"}, {"a.xlsx", "application/octet-stream"}, {"semext", "application/octet-stream"},
    };
    for (const auto& [arquivo, tipo] : casos) EXPECT_EQ(MimeTipoObter(arquivo), tipo) << arquivo;
}

TEST(Vozelo, BoundariesHaveTheirFormAndDiffer)
{
    // A boundary is a fixed prefix followed by 24 uppercase hex digits, and two calls must differ
    // so that each request gets its own.
    const QRegularExpression forma("^----VozeloBoundary[0-9A-F]{24}$");
    const QString a = BoundaryGerar(), b = BoundaryGerar();
    EXPECT_TRUE(forma.match(a).hasMatch()) << a.toStdString();
    EXPECT_TRUE(forma.match(b).hasMatch());
    EXPECT_NE(a, b);
}

TEST(Vozelo, RequestCarriesTheFieldsInOrderWithTheFileAndHeaders)
{
    CaTesteConfiavel ca;
    HttpTeste servidor(HttpsServidorTeste());
    servidor.status = 201;
    servidor.resposta = QString::fromUtf8("{\"mensagem\":\"recebido ✓\"}").toUtf8();
    QTemporaryDir dir;
    const QString arquivo = dir.filePath("Relatório.PDF");
    // The explicit length keeps the embedded NUL byte and the bytes after it. The CR LF pairs and
    // the trailing dashes look like multipart delimiters, so the check on the received part shows
    // that the body framing does not cut the file short.
    QByteArray conteudo("%PDF-1.4\r\n\0binário\r\n--", 24);
    conteudo += QByteArray(20000, 'x');   // more than one block
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
    f.close();

    QString resposta;
    int status = -1;
    // The URL carries a query so that the test can check it is left out of the request line.
    const QString url = QString("https://127.0.0.1:%1/api/messages/send?token=nao").arg(servidor.porta());
    ArquivoWhatsAppEnviar("segredo-do-token", url, "5511987654321", resposta, status, arquivo,
                          QString::fromUtf8("Olá, segue o relatório"));
    EXPECT_EQ(status, 201);
    EXPECT_EQ(resposta, QString::fromUtf8("{\"mensagem\":\"recebido ✓\"}"));
    // Exactly one request must reach the server, so no retry is sent after a 201.
    ASSERT_EQ(servidor.pedidos.size(), 1u);
    const HttpPedido& p = servidor.pedidos[0];
    EXPECT_EQ(p.metodo, "POST");
    EXPECT_EQ(p.caminho, "/api/messages/send");   // the query is dropped
    EXPECT_EQ(p.cabecalhos.value("authorization"), "Bearer segredo-do-token");
    EXPECT_EQ(p.cabecalhos.value("accept"), "application/json");
    const QByteArray tipo = p.cabecalhos.value("content-type");
    ASSERT_TRUE(tipo.startsWith("multipart/form-data; boundary=----VozeloBoundary")) << tipo.toStdString();
    // The boundary is read from the content-type after the nine characters of boundary=, and the
    // body must end with the closing delimiter built from it.
    const QByteArray boundary = tipo.mid(tipo.indexOf("boundary=") + 9);
    EXPECT_TRUE(p.corpo.endsWith("\r\n--" + boundary + "--\r\n"));

    const auto partes = HttpTeste::partes(p.corpo, boundary);
    std::vector<QByteArray> nomes;
    for (const auto& x : partes) nomes.push_back(x.nome);
    // Seven parts are sent in a fixed order; userId is sent empty, and sendSignature and
    // closeTicket are both false.
    EXPECT_EQ(nomes, (std::vector<QByteArray>{"number", "body", "userId", "queueId", "medias", "sendSignature", "closeTicket"}));
    EXPECT_EQ(partes[0].cabecalhos, "Content-Disposition: form-data; name=\"number\"");
    EXPECT_EQ(partes[0].conteudo, "5511987654321");
    EXPECT_EQ(partes[1].conteudo, QString::fromUtf8("Olá, segue o relatório").toUtf8());
    EXPECT_EQ(partes[2].conteudo, "");
    // The medias part carries the file's own name, accents included, and the type taken from its
    // extension; its content must come back byte for byte.
    EXPECT_EQ(partes[4].cabecalhos, QString::fromUtf8("Content-Disposition: form-data; name=\"medias\"; "
                                                      "filename=\"Relatório.PDF\"\r\nContent-Type: application/pdf").toUtf8());
    EXPECT_EQ(partes[4].conteudo, conteudo);
    EXPECT_EQ(partes[5].conteudo, "false");
    EXPECT_EQ(partes[6].conteudo, "false");
}

TEST(Vozelo, OptionalPartsAreLeftOut)
{
    CaTesteConfiavel ca;
    HttpTeste servidor(HttpsServidorTeste());
    // Sends one request through MultipartEnviar with or without the no-file flag and returns the
    // part names of the last request the server received. Each call also checks status 200 and
    // path / for a URL given with no path.
    auto nomesEnviados = [&](bool semArquivo, const QString& arquivo, const QString& mensagem) {
        QString resposta;
        int status = 0;
        MultipartEnviar("t", QString("https://127.0.0.1:%1").arg(servidor.porta()), "55119", resposta, status, semArquivo,
                        arquivo, mensagem);
        EXPECT_EQ(status, 200);
        const HttpPedido& p = servidor.pedidos.back();
        EXPECT_EQ(p.caminho, "/");
        const QByteArray tipo = p.cabecalhos.value("content-type");
        std::vector<QByteArray> nomes;
        for (const auto& x : HttpTeste::partes(p.corpo, tipo.mid(tipo.indexOf("boundary=") + 9))) nomes.push_back(x.nome);
        return nomes;
    };
    using N = std::vector<QByteArray>;
    // A missing file: no medias part; an empty message: no body part.
    EXPECT_EQ(nomesEnviados(false, "/nao/existe.pdf", ""), (N{"number", "userId", "queueId", "sendSignature", "closeTicket"}));
    // An empty file name also leaves out medias; with a message, body is sent.
    EXPECT_EQ(nomesEnviados(false, "", "oi"), (N{"number", "body", "userId", "queueId", "sendSignature", "closeTicket"}));
    // The no-file mode sends an empty medias part.
    EXPECT_EQ(nomesEnviados(true, "", "oi"), (N{"number", "body", "userId", "queueId", "medias", "sendSignature", "closeTicket"}));
}

// An HTTP error status comes back through status and response without an exception, while a failed
// connection throws VozeloErro.
TEST(Vozelo, ErrorStatusIsAnAnswerAndAFailedConnectionAnError)
{
    CaTesteConfiavel ca;
    HttpTeste servidor(HttpsServidorTeste());
    servidor.status = 500;
    servidor.resposta = "falhou";
    QString resposta;
    int status = 0;
    MultipartEnviar("t", QString("https://127.0.0.1:%1/x").arg(servidor.porta()), "1", resposta, status, true, "", "m");
    EXPECT_EQ(status, 500);
    EXPECT_EQ(resposta, "falhou");

    // A port where nobody listens.
    quint16 livre;
    {
        // Binds a free local port and closes the server when the block ends, so nothing listens
        // there afterwards.
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        livre = s.serverPort();
    }
    try {
        MultipartEnviar("token-secreto", QString("https://127.0.0.1:%1").arg(livre), "1", resposta, status, true, "", "m");
        FAIL() << "no error";
    } catch (const VozeloErro& e) {
        EXPECT_STREQ(e.what(), "Falha ao conectar no servidor Vozelo");
        EXPECT_FALSE(e.talvezEnviado());
    }
    // The failed call sets status back to 0 even though the previous call left 500 in it.
    EXPECT_EQ(status, 0);
    // An address with a scheme but no host also throws.
    EXPECT_THROW(MultipartEnviar("t", "https://", "1", resposta, status, true, "", "m"), VozeloErro);
}

// The token and the documents go only over HTTPS: a plain or scheme-less
// address is refused, naming the setting, before anything is sent.
TEST(Vozelo, APlainAddressIsRefused)
{
    // This server is plain, not HTTPS; it must end up with no request at all.
    HttpTeste servidor;
    for (const QString& url : {QString("http://127.0.0.1:%1/api/messages/send").arg(servidor.porta()),
                               QString("127.0.0.1:%1/api/messages/send").arg(servidor.porta())}) {
        QString resposta;
        int status = -1;
        try {
            ArquivoWhatsAppEnviar("token-secreto", url, "5511987654321", resposta, status, "", "oi");
            ADD_FAILURE() << url.toStdString();
        } catch (const VozeloErro& e) {
            const QString texto = QString::fromUtf8(e.what());
            EXPECT_TRUE(texto.contains("vozelourl")) << e.what();
            EXPECT_TRUE(texto.contains("https://")) << e.what();
            EXPECT_FALSE(texto.contains("token-secreto"));
        }
        EXPECT_EQ(status, 0);
    }
    EXPECT_TRUE(servidor.pedidos.empty());
}

// The request reached the gateway whole and no answer came: the operator is
// told the message may already have gone, not simply that it failed.
TEST(Vozelo, ARequestThatGotNoAnswerMayAlreadyHaveGone)
{
    CaTesteConfiavel ca;
    HttpTeste servidor(HttpsServidorTeste());
    // The server takes the whole request and never answers, so the error is marked as maybe sent
    // rather than as a plain failure.
    servidor.semResposta = true;
    QString resposta;
    int status = 0;
    try {
        MultipartEnviar("t", QString("https://127.0.0.1:%1/x").arg(servidor.porta()), "1", resposta, status, true, "", "m");
        FAIL() << "no error";
    } catch (const VozeloErro& e) {
        EXPECT_TRUE(e.talvezEnviado());
        const QString texto = QString::fromUtf8(e.what());
        EXPECT_TRUE(texto.startsWith("Falha ao receber resposta (Vozelo)")) << e.what();
        EXPECT_TRUE(texto.contains(QString::fromUtf8("pode já ter sido enviado"))) << e.what();
    }
    EXPECT_EQ(servidor.pedidos.size(), 1u);
    EXPECT_EQ(status, 0);
}

// A proxy's 502 or 504 may stand for a gateway that took the request: maybe
// sent, remembered for the same document and number; any other error status
// is the gateway's own refusal.
TEST(Vozelo, AProxyTimeoutMayHaveGone)
{
    CaTesteConfiavel ca;
    // 503 is the counter-case: its status is still reported, but it is never marked as maybe sent.
    for (const int codigo : {502, 504, 503}) {
        HttpTeste servidor(HttpsServidorTeste());
        servidor.status = codigo;
        servidor.resposta = "proxy";
        const QString url = QString("https://127.0.0.1:%1/x").arg(servidor.porta());
        // Each status gets its own document key, so that no case shares a document and number with
        // another.
        const QByteArray documento = "doc-" + QByteArray::number(codigo);
        QString resposta;
        int status = 0;
        bool talvez = false;
        try {
            VozeloDocumentoEnviar("t", url, "5555991234567", documento, resposta, status, "", "m");
        } catch (const VozeloErro& e) {
            talvez = e.talvezEnviado();
            // When an error is thrown, its text names the status code.
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::number(codigo))) << e.what();
        }
        EXPECT_EQ(status, codigo);
        EXPECT_EQ(talvez, codigo != 503) << codigo;
        EXPECT_EQ(servidor.pedidos.size(), 1u) << codigo;
    }
}

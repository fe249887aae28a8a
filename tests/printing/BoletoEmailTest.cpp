// Boletos by e-mail through an SMTP server of the test's own on 127.0.0.1,
// over implicit TLS or STARTTLS: recipients, subject, the body's lines and the
// PDF attached; no server configured, or no STARTTLS, and nothing is sent.
#include "VendaDocumentoTeste.h"

#include "tests/support/fiscal/CertificadosTeste.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>

#include <atomic>
#include <future>
#include <thread>

namespace {

// One SMTP session at a time, on its own thread (the client blocks).
class SmtpTeste {
public:
    // The constructor blocks until the server thread has bound its port, so porta() is valid as
    // soon as construction returns. The promise lives on this stack frame, and the thread touches
    // it only once, to set the port.
    SmtpTeste(bool tlsImplicito, bool starttls) : implicito_(tlsImplicito), starttls_(starttls)
    {
        std::promise<quint16> p;
        auto f = p.get_future();
        fio_ = std::thread([this, &p] { rodar(p); });
        porta_ = f.get();
    }
    // Setting parar_ ends the accept loop within one 100 ms wait, and join then waits for any
    // session still running to finish.
    ~SmtpTeste()
    {
        parar_ = true;
        fio_.join();
    }
    quint16 porta() const { return porta_; }
    // These are written by the server thread and read by the test once BoletoEmail() has returned.
    // dados holds the DATA body with its closing ".\r\n", de the whole MAIL FROM line, para each
    // RCPT TO line, and auth the credentials as the client sent them.
    QByteArray dados, de, auth;
    QList<QByteArray> para;

private:
    // Listens on loopback port 0, so the system picks a free port. Each connection gets the test
    // server's certificate and key. In implicit mode TLS starts before the greeting, and a failed
    // handshake skips the session without sending anything.
    void rodar(std::promise<quint16>& porta)
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        porta.set_value(s.serverPort());
        while (!parar_) {
            // The short timeout is what lets the loop notice parar_ between connections.
            if (!s.waitForNewConnection(100)) continue;
            QTcpSocket* t = s.nextPendingConnection();
            QSslSocket c;
            // The accepted descriptor is moved into a QSslSocket so that TLS can be started on the
            // same connection, either now or later on STARTTLS.
            c.setSocketDescriptor(t->socketDescriptor());
            const CertificadosTeste& k = CertificadosTeste::obter();
            QFile cert(k.servidorCertPem), chave(k.servidorChavePem);
            cert.open(QIODevice::ReadOnly);
            chave.open(QIODevice::ReadOnly);
            c.setLocalCertificate(QSslCertificate(cert.readAll()));
            c.setPrivateKey(QSslKey(chave.readAll(), QSsl::Rsa));
            if (implicito_) {
                c.startServerEncryption();
                if (!c.waitForEncrypted(5000)) continue;
            }
            sessao(c);
            c.disconnectFromHost();
        }
    }
    // Waits up to 5 s for a complete line. It returns an empty array on timeout, and trimmed()
    // strips the CRLF from the line.
    QByteArray linha(QSslSocket& c)
    {
        while (!c.canReadLine())
            if (!c.waitForReadyRead(5000)) return {};
        return c.readLine().trimmed();
    }
    void enviar(QSslSocket& c, const QByteArray& t)
    {
        c.write(t);
        c.flush();
        c.waitForBytesWritten(2000);
    }
    // A minimal SMTP dialogue that chooses its reply by the command's first four letters,
    // upper-cased.
    void sessao(QSslSocket& c)
    {
        enviar(c, "220 teste ESMTP\r\n");
        for (;;) {
            const QByteArray l = linha(c);
            // An empty line ends the session only when the client has disconnected. An empty line
            // from a connected client falls through to the plain "250 ok".
            if (l.isEmpty() && c.state() != QAbstractSocket::ConnectedState) return;
            const QByteArray cmd = l.left(4).toUpper();
            if (cmd == "EHLO" || cmd == "HELO") {
                QByteArray r = "250-teste\r\n";
                // STARTTLS is offered only before encryption. With starttls_ false it is never
                // offered, and the refusal test relies on that.
                if (starttls_ && !c.isEncrypted()) r += "250-STARTTLS\r\n";
                enviar(c, r + "250 AUTH PLAIN LOGIN\r\n");
            } else if (cmd == "STAR") {
                enviar(c, "220 pronto\r\n");
                c.startServerEncryption();
                if (!c.waitForEncrypted(5000)) return;
            } else if (cmd == "AUTH") {
                // mid(11) drops "AUTH PLAIN " and keeps any inline credentials. When nothing
                // follows, the 334 prompt makes the client send them on the next line.
                auth = l.mid(11).trimmed();
                if (auth.isEmpty()) {
                    enviar(c, "334 \r\n");
                    auth = linha(c);
                }
                enviar(c, "235 ok\r\n");
            } else if (cmd == "MAIL") {
                de = l;
                enviar(c, "250 ok\r\n");
            } else if (cmd == "RCPT") {
                para << l;
                enviar(c, "250 ok\r\n");
            } else if (cmd == "DATA") {
                enviar(c, "354 fim com .\r\n");
                QByteArray corpo;
                // Reads until the body ends with CRLF.CRLF. A timeout abandons the session and
                // leaves dados unchanged.
                while (!corpo.endsWith("\r\n.\r\n")) {
                    if (!c.waitForReadyRead(5000)) return;
                    corpo += c.readAll();
                }
                dados = corpo;
                enviar(c, "250 aceito\r\n");
            } else if (cmd == "QUIT") {
                enviar(c, "221 tchau\r\n");
                return;
            } else {
                // Any other command, such as RSET or NOOP, is simply accepted.
                enviar(c, "250 ok\r\n");
            }
        }
    }

    quint16 porta_ = 0;
    bool implicito_, starttls_;
    std::atomic<bool> parar_{false};
    std::thread fio_;
};

// Decodes quoted-printable. "=\r\n" soft breaks are dropped and "=XX" becomes one byte, so
// "Ol=C3=A1" yields the UTF-8 bytes of "Olá". An "=" in the last two bytes is copied as it is.
QByteArray QuotedPrintable(const QByteArray& t)
{
    QByteArray r;
    for (int i = 0; i < t.size(); ++i) {
        if (t[i] == '=' && i + 2 < t.size() && t[i + 1] == '\r' && t[i + 2] == '\n') i += 2;
        else if (t[i] == '=' && i + 2 < t.size()) {
            r += char(t.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else r += t[i];
    }
    return r;
}

// The fixture gives title 315 of company 2, account 12345-7 of bank 341, and two recipients
// separated by "; ". The boleto query returns two titles, 315 and 316, and each has its own detail
// query.
class BoletoEmail : public ImpressaoJobsTeste {
protected:
    void SetUp() override
    {
        ImpressaoJobsTeste::SetUp();
        Sessao.UsuarioCodigo = 7;
        Sessao.EmpFantasia = "LOJA CENTRO";
        Sessao.EmpCNPJ = "12.345.678/0001-90";
        ImpParam.ImpBoletoFiltro = {315, 2};
        ImpParam.ImpBoletoEmailPara = "ana@cliente.com.br; financeiro@cliente.com.br";
        db.on("DATEDIFF ( day ,PARTITRECVENC").row({"EMPCODIGO", "TITREC", "NROBANCO", "NROCONTA", "EMPBAN", "VENBOLETO", "DIA"},
                                                   {2, 315, "341", "12345-7", 2, QDate(2030, 5, 10), -5});
        db.on("FROM CONT_BANC C LEFT JOIN BANCO")
            .row({"CONTAGENCIA", "CARTEIRA", "CONTBANCTITULAR", "BANCNOME", "ClientSecret"}, {"0057", "109", "TITULAR DA CONTA", "ITAU", "segredo"});
        db.on("Order by CLIENOME,VENBOLETO")
            .rows({"CLIENOME", "CLIE", "EMPCODIGO", "TITREC", "PARCTITREC", "BOLOBST", "BOLOBSP", "MORADIA", "DOCP", "DOCT", "VALOR", "VENBOLETO",
                   "TITRECDATA", "NOSSONRO", "CARTEIRA", "MULTA"},
                  {{"JOSÉ D'ÁVILA", 12, 2, 315, "1", "", "", "0.75", "12345678900", "RN900 1", "150.00", QDate(2030, 5, 10), QDate(2030, 4, 10),
                    "12345678", "109", "2.00"},
                   {"JOSÉ D'ÁVILA", 12, 2, 316, "1", "", "", "0.75", "12345678900", "RN901 1", "80.00", QDate(2030, 6, 10), QDate(2030, 4, 10),
                    "12345679", "109", "2.00"}});
        db.on("FROM CLIENTE_ENDERECO").row({"ENDERE", "NUMERO", "BAIRRO", "MUNICIPIO", "ENDUF", "CEP"}, {"RUA A", "1", "CENTRO", "CAMPINAS", "SP", "13000000"});
        db.on("WHERE TITREC=315 AND").rows({"TIPO", "NOME", "DOC", "DATA", "VALOR"}, {{"VENDA", "JOSÉ", "1500", QDate(2030, 4, 1), "150.00"}});
        db.on("WHERE TITREC=316 AND").rows({"TIPO", "NOME", "DOC", "DATA", "VALOR"}, {{"VENDA", "JOSÉ", "1600", QDate(2030, 4, 2), "80.00"}});
    }
    // Points the company's e-mail row at the local test server. The fourth value, "S" or "N", is
    // the secure-connection flag the tests pair with implicit TLS and STARTTLS.
    void servidor(quint16 porta, const char* segura)
    {
        db.on("from EMPRESA_NFE").row({"EMAIL_SERVIDOR_SMTP", "EMAIL_PORTA", "EMAIL_USUARIO", "EMAIL_SENHA", "CONEXAO_SEGURA"},
                                      {"127.0.0.1", QString::number(porta), "loja@centro.com.br", "senha-smtp", segura});
    }
};

} // namespace

// Implicit TLS ('S') or STARTTLS ('N'): the message reaches the server with
// its recipients, subject, lines per title and the slips' PDF.
TEST_F(BoletoEmail, SentWithItsLinesAndThePdf)
{
    // Each mode gets a fresh server, which is joined when the iteration ends.
    for (bool implicito : {true, false}) {
        SmtpTeste smtp(implicito, true);
        servidor(smtp.porta(), implicito ? "S" : "N");
        // The empty subject is expected to come out as "Boleto", which is checked below.
        ImpParam.ImpBoletoEmailAssunto = implicito ? "" : "Seus boletos";
        ImpParam.ImpBoletoEmailMensagem = "";
        TDMPrint dm;
        // The client is given the test CA, so it accepts the test server's certificate.
        dm.EmailAutoridades = CertificadosTeste::obter().caPem;
        dm.BoletoEmail();
        ASSERT_EQ(smtp.para.size(), 2) << implicito;
        EXPECT_TRUE(smtp.para[0].contains("<ana@cliente.com.br>"));
        EXPECT_TRUE(smtp.para[1].contains("<financeiro@cliente.com.br>"));
        EXPECT_TRUE(smtp.de.contains("<loja@centro.com.br>"));
        // SASL PLAIN is an empty authzid, NUL, user, NUL, password: 1+18+1+10 = 30 bytes. The
        // explicit length is needed because the literal contains NULs.
        EXPECT_EQ(QByteArray::fromBase64(smtp.auth), QByteArray("\0loja@centro.com.br\0senha-smtp", 30));
        const QByteArray d = smtp.dados;
        EXPECT_TRUE(d.contains(implicito ? "Subject: Boleto\r\n" : "Subject: Seus boletos\r\n")) << d.left(600).toStdString();
        // The body is decoded before comparing, because accented lines such as "Olá" travel
        // quoted-printable.
        const QString texto = QString::fromUtf8(QuotedPrintable(d));
        ASSERT_EQ(dm.BoletoTitulos.size(), 2u);
        // The lines are joined with CRLF, as they appear in the message, and each title's code
        // line uses the digitable line computed for that title.
        const QString esperado = QStringList{"Olá,", "Atenção, segue em anexo o boleto", "", "Cedente:    LOJA CENTRO", "Sacado:     JOSÉ D'ÁVILA",
                                             "Documento:  RN900 1", "Vencimento: 10/05/2030", "Valor:      R$ 150,00",
                                             "Codigo:     " + dm.BoletoTitulos[0].codigos.linhaDigitavel, "Sacado:     JOSÉ D'ÁVILA",
                                             "Documento:  RN901 1", "Vencimento: 10/06/2030", "Valor:      R$ 80,00",
                                             "Codigo:     " + dm.BoletoTitulos[1].codigos.linhaDigitavel}
                                     .join("\r\n");
        EXPECT_TRUE(texto.contains(esperado)) << texto.left(1500).toStdString();
        // The attachment: the slips of both titles, each with its own detail and the company's interest.
        const qsizetype i = d.indexOf("filename=\"Boleto.pdf\"");
        ASSERT_GE(i, 0);
        // The base64 attachment starts after the blank line that follows its filename header and
        // runs up to the next "\r\n--" boundary.
        const qsizetype ini = d.indexOf("\r\n\r\n", i) + 4;
        const QByteArray pdf = QByteArray::fromBase64(d.mid(ini, d.indexOf("\r\n--", ini) - ini));
        ASSERT_TRUE(pdf.startsWith("%PDF"));
        const QString slips = PdfTexto(pdf, pasta.filePath("email.pdf"));
        for (const char* t : {"LOJA CENTRO", "1500", "1600", "RN901 1"}) EXPECT_TRUE(slips.contains(t)) << t;
        // 0,75 comes from the MORADIA column of the second title.
        EXPECT_EQ(dm.BoletoTitulos[1].moraDia, Money::fromString(u"0,75"));
        EXPECT_TRUE(dm.BoletoTitulos[0].aceite);
        EXPECT_TRUE(ImpParam.ImpBoletoEmailMensagem.isEmpty());
        // The bank account's ClientSecret ("segredo") must never show up in the mail text.
        EXPECT_FALSE(texto.contains("segredo"));
    }
}

// Without a server, user or password nothing is loaded or sent; a server that
// does not offer STARTTLS gets no password.
TEST_F(BoletoEmail, RefusedWithoutConfigurationOrSecureConnection)
{
    // Empty server, user and password: the call must throw before any instalment is updated.
    db.on("from EMPRESA_NFE").row({"EMAIL_SERVIDOR_SMTP", "EMAIL_PORTA", "EMAIL_USUARIO", "EMAIL_SENHA", "CONEXAO_SEGURA"}, {"", "", "", "", "S"});
    TDMPrint dm;
    try {
        dm.BoletoEmail();
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("O e-mail da empresa não está configurado")) << e.what();
    }
    EXPECT_FALSE(db.statements().join('\n').contains("UPDATE PARCEL_TITREC"));

    // This server offers no STARTTLS and the mode is "N", so the client must stop before AUTH and
    // before DATA.
    SmtpTeste smtp(false, false);
    servidor(smtp.porta(), "N");
    dm.EmailAutoridades = CertificadosTeste::obter().caPem;
    try {
        dm.BoletoEmail();
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("não oferece conexão segura")) << e.what();
    }
    EXPECT_TRUE(smtp.auth.isEmpty());
    EXPECT_TRUE(smtp.dados.isEmpty());
}

// A line break in the subject cannot start a header of its own; one in an
// address refuses the e-mail before anything is sent.
TEST_F(BoletoEmail, LineBreaksNeverReachTheHeaders)
{
    SmtpTeste smtp(true, true);
    servidor(smtp.porta(), "S");
    // The CRLF in the subject is expected to be removed, so the Bcc text stays inside the Subject
    // header.
    ImpParam.ImpBoletoEmailAssunto = "Seus boletos\r\nBcc: intruso@exemplo.com";
    ImpParam.ImpBoletoEmailMensagem = "";
    TDMPrint dm;
    dm.EmailAutoridades = CertificadosTeste::obter().caPem;
    dm.BoletoEmail();
    EXPECT_TRUE(smtp.dados.contains("Subject: Seus boletosBcc: intruso@exemplo.com\r\n")) << smtp.dados.left(600).toStdString();
    EXPECT_FALSE(smtp.dados.contains("\r\nBcc:"));

    // Clears what the accepted send recorded, so the checks below see only what the refused
    // attempts might have sent.
    smtp.dados.clear();
    smtp.para.clear();
    // Both a CRLF and a bare LF inside an address must be refused before any RCPT reaches the
    // server.
    for (const char* para : {"ana@cliente.com.br\r\nRCPT TO:<intruso@exemplo.com>", "ana@cliente.com.br\nBcc: intruso@exemplo.com"}) {
        ImpParam.ImpBoletoEmailPara = para;
        ImpParam.ImpBoletoEmailAssunto = "Seus boletos";
        try {
            dm.BoletoEmail();
            ADD_FAILURE() << para;
        } catch (const std::exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains("Endereço de e-mail inválido")) << e.what();
        }
        EXPECT_TRUE(smtp.para.isEmpty());
        EXPECT_TRUE(smtp.dados.isEmpty());
    }
}

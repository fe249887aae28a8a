// The fiscal layer's own pieces: access key, A1 certificate, signature and
// schema validation, checked also by xmlsec1 and xmllint as separate programs.
#include "platform/nfe/Certificado.h"
#include "platform/nfe/ChaveAcesso.h"
#include "platform/nfe/NFeErro.h"
#include "platform/nfe/QrCodeNFCe.h"
#include "platform/nfe/XmlAssinatura.h"
#include "platform/nfe/XmlEsquema.h"
#include "platform/report/Report.h"
#include "tests/support/fiscal/CertificadosTeste.h"
#include "tests/support/fiscal/NFCeExemplo.h"

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nfe;

namespace {

// Exit code and merged output of one external program run, so a failed check can print what the
// tool said.
struct Saida { int codigo; QString texto; };

Saida rodar(const QString& programa, const QStringList& args)
{
    QProcess p;
    // Merged channels let one readAll() collect both stdout and stderr, so the tool's diagnostics
    // reach the failure message.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, args);
    // Waits at most 60 s; the result of the wait is not checked, and the status read below decides
    // what the test sees.
    p.waitForFinished(60000);
    // A crashed program maps to -1, so it can never look like exit code 0, which is the only code
    // the tests accept.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

QString gravado(const QTemporaryDir& dir, const QByteArray& xml)
{
    // The name is always nfce.xml, so a second call on the same directory overwrites the first
    // file; the tamper test relies on this to reuse the path it already passes to xmlsec1.
    const QString arq = dir.filePath(QStringLiteral("nfce.xml"));
    QFile f(arq);
    // Truncate drops old content before the write; a short write is reported as a test failure,
    // but the path is still returned.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(xml) != xml.size()) ADD_FAILURE() << "gravar";
    return arq;
}

// The schema directory comes from a build-time macro joined to the file name by string-literal
// concatenation.
QString esquemaNFe() { return QStringLiteral(BALCAO_ESQUEMAS_NFE "/nfe_v4.00.xsd"); }

// Loads the test company's PFX each time it is called, with the password supplied by the test
// certificate set.
Certificado empresa()
{
    const auto& c = CertificadosTeste::obter();
    return Certificado::carregarPfx(c.empresaPfx, c.senha);
}

// The QR code text is computed from the same example data and stored in d before NFCeExemplo
// builds the XML, so the document that gets signed already carries it.
QByteArray nfceAssinada(int itens = 3)
{
    NFCeExemploDados d;
    d.itens = itens;
    QrCodeDados q;
    q.urlConsulta = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode");
    q.chave = NFCeExemploChave(d);
    d.qrCode = QrCodeNFCeMontar(q);
    // Signs the element named infNFe; the Reference URI in the result points at that element's Id.
    return XmlAssinar(NFCeExemplo(d), QStringLiteral("infNFe"), empresa());
}

} // namespace

TEST(ChaveAcesso, DigitoModulo11)
{
    // Each weight 2..9 from the right; 11 - remainder, remainder 0 or 1 gives 0.
    EXPECT_EQ(ChaveDigito(QStringLiteral("5206043300991100250655012000000780026730161")), 5);
    // All zeros give a weighted sum of 0, remainder 0, so the digit is 0.
    EXPECT_EQ(ChaveDigito(QStringLiteral("0000000000000000000000000000000000000000000")), 0);
    EXPECT_EQ(ChaveDigito(QStringLiteral("0000000000000000000000000000000000000000001")), 9);   // 1*2=2 -> 11-2
    EXPECT_EQ(ChaveDigito(QStringLiteral("0000000000000000000000000000000000000000005")), 1);   // 10 -> 11-10
    EXPECT_EQ(ChaveDigito(QStringLiteral("0000000000000000000000000000000000000000006")), 0);   // 12 % 11 = 1 -> 0
    // Any input that is not exactly 43 characters long gives -1, not a digit.
    EXPECT_EQ(ChaveDigito(QStringLiteral("123")), -1);
    // A non-digit anywhere in the 43 characters also gives -1.
    EXPECT_EQ(ChaveDigito(QStringLiteral("520604330099110025065501200000078002673016A")), -1);
}

TEST(ChaveAcesso, MontarEValidar)
{
    ChaveCampos c;
    c.cUF = 35;
    c.emissao = QDate(2026, 12, 1);
    c.cnpj = QStringLiteral("12345678000195");
    c.modelo = 65;
    c.serie = 1;
    c.numero = 123;
    c.tpEmis = 1;
    c.cNF = 10000123;
    const QString k = ChaveMontar(c);
    ASSERT_EQ(k.size(), 44);
    // The 41 characters are 35, 2612, the CNPJ, 65, series 001, number 000000123, tpEmis 1 and the
    // first six digits of cNF 10000123; the last two digits of cNF and the check digit fill the
    // key up to 44.
    EXPECT_TRUE(k.startsWith(QStringLiteral("35261212345678000195650010000001231100001")));
    EXPECT_TRUE(ChaveValida(k));
    // The numeric code is read back from the eight positions just before the check digit.
    EXPECT_EQ(ChaveCodigoNumerico(k), QStringLiteral("10000123"));
    QString errada = k;
    // Replaces the check digit with a different digit, so the rest of the key no longer matches
    // it.
    errada[43] = QLatin1Char(errada[43] == QLatin1Char('0') ? '1' : '0');
    EXPECT_FALSE(ChaveValida(errada));
    // A 43-character key, without its check digit, is also refused.
    EXPECT_FALSE(ChaveValida(k.left(43)));

    c.numero = 1000000000;   // ten digits do not fit nNF
    EXPECT_THROW(ChaveMontar(c), nfe::NFeErro);
}

TEST(Certificado, CarregaPfxComSenha)
{
    const auto& t = CertificadosTeste::obter();
    Certificado c = Certificado::carregarPfx(t.empresaPfx, t.senha);
    ASSERT_TRUE(c.carregado());
    EXPECT_EQ(c.cnpj(), t.cnpj);
    EXPECT_EQ(c.titular(), QStringLiteral("EMPRESA TESTE LTDA:") + t.cnpj);
    // The test certificate must be valid for at least 300 more days, so this check stays stable
    // while the certificate is in use.
    EXPECT_GT(c.vencimento(), QDateTime::currentDateTimeUtc().addDays(300));
    EXPECT_FALSE(c.chaveQt().isNull());
    EXPECT_FALSE(c.certificadoQt().isNull());
    // The chain holds one certificate beyond the leaf here.
    EXPECT_EQ(c.cadeiaQt().size(), 1);

    Certificado vencido = Certificado::carregarPfx(t.vencidoPfx(), t.senha);
    // An expired certificate gives a negative number of days.
    EXPECT_LT(CertificadoDiasParaVencer(vencido.vencimento(), QDate::currentDate()), 0);
    // A certificate generated to expire in 5 days must give exactly 5 when counted from today's
    // date.
    EXPECT_EQ(CertificadoDiasParaVencer(Certificado::carregarPfx(t.pfxVencendoEm(5), t.senha).vencimento(), QDate::currentDate()), 5);
}

TEST(Certificado, FalhasDizemOMotivoSemASenha)
{
    const auto& t = CertificadosTeste::obter();
    struct Caso { QString arquivo, senha, trecho; };
    QTemporaryDir dir;
    // A file with a .pfx name whose bytes are plain text, used to provoke the "not a PFX" error.
    const QString lixo = dir.filePath(QStringLiteral("lixo.pfx"));
    QFile f(lixo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("isto nao e um pfx");
    f.close();
    // Each case pairs a bad input with a fragment the message must contain: wrong password,
    // missing file, and a file that is not a PFX.
    const Caso casos[] = {
        {t.empresaPfx, QStringLiteral("senha errada"), QStringLiteral("Senha do certificado inválida")},
        {dir.filePath(QStringLiteral("nao.pfx")), t.senha, QStringLiteral("não encontrado")},
        {lixo, t.senha, QStringLiteral("não é um PFX")},
    };
    for (const Caso& c : casos) {
        try {
            Certificado::carregarPfx(c.arquivo, c.senha);
            // Reached only if loading did not throw; the file name is reported as the failure.
            ADD_FAILURE() << c.arquivo.toStdString();
        } catch (const nfe::NFeErro& e) {
            EXPECT_TRUE(e.mensagem().contains(c.trecho)) << e.mensagem().toStdString();
            // For the wrong-password case this proves the rejected password is not echoed back in
            // the error text.
            EXPECT_FALSE(e.mensagem().contains(c.senha)) << "a senha não aparece na mensagem";
        }
    }
}

TEST(Assinatura, NFCeAssinadaPassaNoXmlsec1ENoXmllint)
{
    const QByteArray xml = nfceAssinada();
    // The standard's form: one reference to the Id, two transforms, SHA-1, one certificate, no line breaks.
    EXPECT_TRUE(xml.contains("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"));
    EXPECT_TRUE(xml.contains("<Reference URI=\"#NFe"));
    EXPECT_TRUE(xml.contains("Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\""));
    // Two occurrences of the c14n algorithm URI are required, and no more.
    EXPECT_EQ(xml.count("Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\""), 2);
    EXPECT_TRUE(xml.contains("http://www.w3.org/2000/09/xmldsig#rsa-sha1"));
    EXPECT_TRUE(xml.contains("http://www.w3.org/2000/09/xmldsig#sha1"));
    EXPECT_EQ(xml.count("<X509Certificate>"), 1);
    // No line break may appear anywhere in the signed document.
    EXPECT_FALSE(xml.contains('\n'));
    // The supplementary QR code block must end before the Signature element begins.
    EXPECT_LT(xml.indexOf("</infNFeSupl>"), xml.indexOf("<Signature"));

    QStringList erros;
    // The schema requires Signature, so this check covers both the layout of the document and the
    // placement of the signature.
    EXPECT_TRUE(XmlValidar(xml, esquemaNFe(), &erros)) << erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(XmlVerificarAssinatura(xml).valida);

    QTemporaryDir dir;
    const QString arq = gravado(dir, xml);
    const auto& t = CertificadosTeste::obter();
    // --id-attr:Id infNFe tells xmlsec1 that infNFe's Id attribute is an XML ID, so "#NFe..."
    // resolves; --trusted-pem makes the test CA the only root for the certificate chain.
    const Saida sec = rodar(QStringLiteral("xmlsec1"), {QStringLiteral("--verify"), QStringLiteral("--id-attr:Id"), QStringLiteral("infNFe"),
                                                        QStringLiteral("--trusted-pem"), t.caPem, arq});
    EXPECT_EQ(sec.codigo, 0) << sec.texto.toStdString();
    const Saida lint = rodar(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"), esquemaNFe(), arq});
    EXPECT_EQ(lint.codigo, 0) << lint.texto.toStdString();

    // One byte changed after signing: the layer and xmlsec1 both refuse it.
    QByteArray mexida = xml;
    // "<xProd>" is 7 bytes long, so p is the first letter of the product name, P, which becomes B;
    // the size stays the same.
    const int p = mexida.indexOf("<xProd>PARAFUSO") + 7;
    mexida[p] = 'B';
    // Rewrites the same nfce.xml, so arq now holds the tampered bytes.
    gravado(dir, mexida);
    EXPECT_FALSE(XmlVerificarAssinatura(mexida).valida);
    const Saida sec2 = rodar(QStringLiteral("xmlsec1"), {QStringLiteral("--verify"), QStringLiteral("--id-attr:Id"), QStringLiteral("infNFe"),
                                                         QStringLiteral("--trusted-pem"), t.caPem, arq});
    EXPECT_NE(sec2.codigo, 0);
}

TEST(Assinatura, ByteAlteradoFalhaNoEsquemaENaAssinatura)
{
    const QByteArray xml = nfceAssinada();
    // A changed digit in a number keeps the schema but breaks the digest; a
    // letter where the schema wants a digit breaks both.
    QByteArray letra = xml;
    // "<nNF>" is 5 bytes long, so p is the first digit of the document number.
    const int p = letra.indexOf("<nNF>") + 5;
    letra[p] = 'X';
    EXPECT_FALSE(XmlValidar(letra, esquemaNFe()));
    EXPECT_FALSE(XmlVerificarAssinatura(letra).valida);

    QTemporaryDir dir;
    // xmllint must also reject the letter in a numeric field, independently of the fiscal layer.
    EXPECT_NE(rodar(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"), esquemaNFe(), gravado(dir, letra)}).codigo, 0);
}

TEST(Assinatura, SemAssinaturaOuReferenciaDesviadaNaoValida)
{
    NFCeExemploDados d;
    // Default example data, built and never signed.
    const QByteArray semAssinatura = NFCeExemplo(d);
    EXPECT_FALSE(XmlVerificarAssinatura(semAssinatura).valida);
    QStringList erros;
    EXPECT_FALSE(XmlValidar(semAssinatura, esquemaNFe(), &erros));   // the schema requires the Signature
    EXPECT_FALSE(erros.isEmpty());

    // The signature of one document pasted into another whose Id differs.
    QByteArray xml = nfceAssinada();
    const QString chave = NFCeExemploChave(d);
    NFCeExemploDados outro;
    outro.numero = 2;
    // Changes the Id on infNFe, so the Reference URI "#NFe..." no longer names any element in the
    // document.
    xml.replace(("Id=\"NFe" + chave).toUtf8(), ("Id=\"NFe" + NFCeExemploChave(outro)).toUtf8());
    EXPECT_FALSE(XmlVerificarAssinatura(xml).valida);

    // A document with no infNFe element gives the signer nothing to sign, so it throws.
    EXPECT_THROW(XmlAssinar("<NFe><semId/></NFe>", QStringLiteral("infNFe"), empresa()), nfe::NFeErro);
    // Malformed XML throws instead of producing a signature.
    EXPECT_THROW(XmlAssinar("<NFe>", QStringLiteral("infNFe"), empresa()), nfe::NFeErro);
}

TEST(Assinatura, LoteComVariasNotasTemUmaAssinaturaPorNota)
{
    NFCeExemploDados a, b;
    b.numero = 2;
    const Certificado c = empresa();
    // Each document is signed on its own, then the signed documents are wrapped in one batch.
    const QByteArray lote = EnviNFeMontarTeste({XmlAssinar(NFCeExemplo(a), QStringLiteral("infNFe"), c),
                                                XmlAssinar(NFCeExemplo(b), QStringLiteral("infNFe"), c)});
    const VerificacaoAssinatura v = XmlVerificarAssinatura(lote);
    EXPECT_TRUE(v.valida) << v.erro.toStdString();
    // assinaturas counts the Signature elements verified, one for each document in the batch.
    EXPECT_EQ(v.assinaturas, 2);
    // Both signatures were made with c, so the certificate reported back must be c's DER.
    EXPECT_EQ(v.certificadoDer, c.certificadoDer());
    QStringList erros;
    EXPECT_TRUE(XmlValidar(lote, QStringLiteral(BALCAO_ESQUEMAS_NFE "/enviNFe_v4.00.xsd"), &erros))
        << erros.join(QLatin1Char('\n')).toStdString();
}

TEST(QrCode, Versoes2e3)
{
    QrCodeDados q;
    q.urlConsulta = QStringLiteral("www.nfce.fazenda.sp.gov.br/qrcode");
    q.chave = QStringLiteral("35261212345678000195650010000001231100001230");
    // Computes the check digit of the first 43 characters and writes it over the placeholder last
    // digit.
    q.chave[43] = QLatin1Char('0' + ChaveDigito(q.chave.left(43)));
    q.tpAmb = 1;
    EXPECT_EQ(QrCodeNFCeMontar(q), QStringLiteral("https://www.nfce.fazenda.sp.gov.br/qrcode?p=") + q.chave + QStringLiteral("|3|1"));

    q.versao = 2;
    // In the expected p below, "000001" appears as 1, so the leading zeros of idCsc are dropped.
    q.idCsc = QStringLiteral("000001");
    q.csc = QStringLiteral("SEGREDO-DO-CSC");
    const QString v2 = QrCodeNFCeMontar(q);
    const QString p = q.chave + QStringLiteral("|2|1|1");
    // The hash is SHA-1 of p followed by the CSC, written in uppercase hex and appended after one
    // more "|".
    EXPECT_EQ(v2, QStringLiteral("https://www.nfce.fazenda.sp.gov.br/qrcode?p=") + p + QLatin1Char('|')
                      + QString::fromLatin1(QCryptographicHash::hash((p + q.csc).toUtf8(), QCryptographicHash::Sha1).toHex().toUpper()));
    // Only the hash reaches the text; the CSC itself is never part of the URL.
    EXPECT_FALSE(v2.contains(q.csc));

    q.csc.clear();
    // Version 2 with an empty CSC cannot be hashed and throws.
    EXPECT_THROW(QrCodeNFCeMontar(q), nfe::NFeErro);
    q.versao = 4;
    // Version 4 also throws.
    EXPECT_THROW(QrCodeNFCeMontar(q), nfe::NFeErro);
}

TEST(QrCode, ImagemLidaPorZbarimgDaOTexto)
{
    NFCeExemploDados d;
    QrCodeDados q;
    q.urlConsulta = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode");
    q.chave = NFCeExemploChave(d);
    const QString texto = QrCodeNFCeMontar(q);
    // A 400x400 white canvas; the code is drawn into the inner 320x320 square, which leaves a
    // 40-pixel white margin on every side for the decoder.
    QImage img(400, 400, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        ASSERT_TRUE(report::drawBarcode(p, QRectF(40, 40, 320, 320), report::BarcodeType::QrCode, texto));
    }
    QTemporaryDir dir;
    const QString arq = dir.filePath(QStringLiteral("qr.png"));
    ASSERT_TRUE(img.save(arq));
    QProcess z;   // stdout only: the decoder's libraries talk on stderr
    z.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), arq});
    // The decoder gets 30 s; if it has not finished by then the test stops here.
    ASSERT_TRUE(z.waitForFinished(30000));
    EXPECT_EQ(z.exitCode(), 0);
    // trimmed() drops the line break the decoder prints after the data, so only the decoded text
    // is compared with what was drawn.
    EXPECT_EQ(QString::fromUtf8(z.readAllStandardOutput()).trimmed(), texto);
}

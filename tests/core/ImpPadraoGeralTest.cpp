// The report output dialog: files, numbers and the chat send against a gateway of the test's own.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/Telefone.h"
#include "core/Unit_Imp_Padrao_Geral.h"
#include "core/uVozeloWinHttpMultipart.h"
#include "platform/db/Pendencia.h"
#include "platform/paths/Paths.h"
#include "platform/report/Report.h"
#include "tests/core/HttpTeste.h"
#include "tests/support/fiscal/HttpsTeste.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ScriptedResponder.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString rodar(const QString& programa, const QStringList& args)
{
    QProcess p;
    p.start(programa, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct AmbienteImpPadrao {
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    QTemporaryDir pasta, temporaria;
    QByteArray tmpAntes = qgetenv("TMPDIR");
    report::Report relatorio{"Vendas/../do dia"};
    AmbienteImpPadrao()
    {
        DM1 = &dm;
        SessaoReiniciar();
        ImpPadraoReiniciar();
        Paths::definirPastaPrograma(pasta.path());
        qputenv("TMPDIR", temporaria.path().toUtf8());
        relatorio.title().height(10).text(0, 0, 190, 6, "Vendas do dia", report::Style().bold());
        relatorio.detail().height(5).field(0, 0, 100, 5, "CLIENTE").field(150, 0, 40, 5, "VALOR", report::Style().money());
        relatorio.setData({"CLIENTE", "VALOR"}, {{"Maria D'Ávila", "150.0000"}, {"José", "49.9000"}});
    }
    ~AmbienteImpPadrao()
    {
        DM1 = nullptr;
        Paths::definirPastaPrograma({});
        qputenv("TMPDIR", tmpAntes);
    }
    QStringList temporarios() const { return QDir(temporaria.path()).entryList(QDir::Files); }
    // Files and folders a send left in the temporary folder.
    QStringList restos() const { return QDir(temporaria.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }
};

} // namespace

// One rule for every chat number (reports, boletos, the PIX card), by length:
// area code 55 is a Brazilian area like any other, and the list's note is no part of the number.
TEST(ImpPadraoGeral, ChatNumberFromTypedPhone)
{
    const std::pair<const char*, const char*> casos[] = {
        {"(11) 98765-4321", "5511987654321"},
        {"(11) 3456-7890", "551134567890"},
        {"55 11 98765-4321", "5511987654321"},
        {"+55 11 3456-7890", "551134567890"},
        {"(55) 99123-4567", "5555991234567"},
        {"(55) 99123-4567 - casa 2", "5555991234567"},
        {"(55) 3222-4567", "555532224567"},
        {"(11) 98765-4321 - Ramal 22", "5511987654321"},
        {"11 3456-7890", "551134567890"},
        {"5511987654321999", ""},
        {"119876543210", ""},
        {"44 11 98765-4321", ""},
        {"98765-4321", ""},
        {"5511987654321 0", ""},
        {"", ""},
    };
    for (const auto& [entrada, esperado] : casos) EXPECT_EQ(TelefoneChatNumero(QString::fromUtf8(entrada)), QString::fromUtf8(esperado)) << entrada;
    EXPECT_EQ(TelefoneDaLista("11 3456-7890"), "11 3456-7890");
}

TEST(ImpPadraoGeral, CustomerNumbersAreOfferedAndClosingClearsTheInputs)
{
    AmbienteImpPadrao a;
    a.db.on("from CLIENTE_FONE").rows({"fone"}, {{"(11) 98765-4321 - Casa"}, {"(11) 91234-5678"}});
    ImpPadrao.ImpPadraoCliente = "152";
    ImpPadrao.ImpPadraoMensagem = QString::fromUtf8("Segue seu relatório");
    TFrm_Imp_Padrao_Geral f;
    f.PP_Relatorio = &a.relatorio;
    f.FormShow();
    EXPECT_EQ(a.db.statements().value(0),
              "SELECT case RTRIM(ISNULL(OBS,'')) when '' then FONE else FONE+' - '+OBS end fone "
              "from CLIENTE_FONE where len(dbo.FN_SNumeros(FONE))=11 and CLIECODIGO=152");
    ASSERT_EQ(f.cxComboBox1->count(), 2);
    EXPECT_EQ(f.cxComboBox1->currentText(), "(11) 98765-4321 - Casa");
    EXPECT_EQ(f.cxMemo1->toPlainText(), QString::fromUtf8("Segue seu relatório"));
    EXPECT_EQ(f.TipoArquivo(), "PDF");
    f.reject();
    EXPECT_TRUE(ImpPadrao.ImpPadraoCliente.isEmpty());
    EXPECT_TRUE(ImpPadrao.ImpPadraoMensagem.isEmpty());

    // A customer code that is not a number never reaches the statement.
    a.db.clearCalls();
    ImpPadrao.ImpPadraoCliente = "1 or 1=1";
    TFrm_Imp_Padrao_Geral g;
    g.PP_Relatorio = &a.relatorio;
    g.FormShow();
    EXPECT_TRUE(a.db.statements().isEmpty());
    EXPECT_EQ(g.cxComboBox1->count(), 0);
}

// The customer's numbers could not be read: preview, print and files need
// none and still work; only the chat send, whose number the list offers,
// stays off, on its button and its action.
TEST(ImpPadraoGeral, AnUnreadPhoneListKeepsOnlyTheChatSendOff)
{
    for (const LeituraFalha& falha : LeituraFalhas) {
        SCOPED_TRACE(falha.nome);
        AmbienteImpPadrao a;
        falha.armar(a.db, "from CLIENTE_FONE", {"fone"});
        ImpPadrao.ImpPadraoCliente = "152";
        Sessao.TokenVozelo = "t";
        Sessao.VozeloUrl = "127.0.0.1:1";
        TFrm_Imp_Padrao_Geral f;
        f.PP_Relatorio = &a.relatorio;
        f.show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(f.isVisible());
        ASSERT_EQ(a.operador.messages().size(), 1u);
        EXPECT_TRUE(a.operador.last().contains(falha.texto())) << a.operador.last().toStdString();
        EXPECT_EQ(f.cxComboBox1->count(), 0);
        EXPECT_FALSE(f.cxButton1->isEnabled());
        for (QPushButton* b : {f.btn1, f.btn2, f.btn3}) EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();

        f.cxComboBox1->setEditText("11987654321");
        f.cxMemo1->setPlainText("oi");
        f.cxButton1->click();
        f.cxButton1Click();
        EXPECT_TRUE(a.restos().isEmpty());
        EXPECT_TRUE(a.operador.last().contains(QString::fromUtf8("fica desligado"))) << a.operador.last().toStdString();

        a.operador.onModal("QFileDialog", [&](QDialog& d) {
            static_cast<QFileDialog&>(d).selectFile(a.pasta.filePath("vendas"));
            return int(QDialog::Accepted);
        });
        a.operador.answer(false);
        f.btn1->click();
        EXPECT_TRUE(QFile::exists(a.pasta.filePath("vendas.pdf")));
        EXPECT_TRUE(f.isVisible());
    }
}

TEST(ImpPadraoGeral, SavedPdfAndSpreadsheetGetTheirExtension)
{
    AmbienteImpPadrao a;
    TFrm_Imp_Padrao_Geral f;
    f.PP_Relatorio = &a.relatorio;
    QString proposta, escolhido;
    a.operador.onModal("QFileDialog", [&](QDialog& d) {
        auto& fd = static_cast<QFileDialog&>(d);
        proposta = fd.selectedFiles().value(0);
        fd.selectFile(escolhido);
        return int(QDialog::Accepted);
    });
    a.operador.answer(false);   // do not open the file
    escolhido = a.pasta.filePath("vendas");
    f.btn1Click();
    // A name nobody can guess in a folder only the user opens; the file is the user's only.
    EXPECT_TRUE(QFileInfo(proposta).fileName().contains(QRegularExpression("^PDF_\\d{8}_\\d{4}_[0-9a-f]{16}\\.PDF$"))) << proposta.toStdString();
    EXPECT_EQ(QFileInfo(proposta).absolutePath(), QDir(a.pasta.filePath("Temporario")).absolutePath());
    const QFileDevice::Permissions outros = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFile::permissions(a.pasta.filePath("Temporario")) & outros, QFileDevice::Permissions());
    ASSERT_TRUE(QFile::exists(a.pasta.filePath("vendas.pdf")));
    EXPECT_EQ(QFile::permissions(a.pasta.filePath("vendas.pdf")) & outros, QFileDevice::Permissions());
    const QString primeira = proposta;
    const QString texto = rodar("pdftotext", {a.pasta.filePath("vendas.pdf"), "-"});
    EXPECT_TRUE(texto.contains(QString::fromUtf8("Maria D'Ávila")));
    EXPECT_TRUE(texto.contains("150,00"));
    EXPECT_EQ(a.operador.questions().back(), "Deseja Abrir o Arquivo Salvo ?");

    escolhido = a.pasta.filePath("planilha.XLSX");
    a.operador.answer(false);
    f.btn2Click();
    EXPECT_TRUE(QFileInfo(proposta).fileName().contains(QRegularExpression("^XLS_\\d{8}_\\d{4}_[0-9a-f]{16}\\.XLSX$")));
    EXPECT_NE(QFileInfo(proposta).completeBaseName().section('_', 3), QFileInfo(primeira).completeBaseName().section('_', 3));
    ASSERT_TRUE(QFile::exists(a.pasta.filePath("planilha.XLSX")));
    EXPECT_TRUE(rodar("unzip", {"-l", a.pasta.filePath("planilha.XLSX")}).contains("xl/worksheets/sheet1.xml"));
    EXPECT_EQ(f.result(), 0);   // the dialog stays open
}

TEST(ImpPadraoGeral, EmptyReportProducesNothing)
{
    AmbienteImpPadrao a;
    a.relatorio.setData({"CLIENTE", "VALOR"}, {});
    Sessao.TokenVozelo = "t";
    TFrm_Imp_Padrao_Geral f;
    f.PP_Relatorio = &a.relatorio;
    f.btn3Click();
    f.btn1Click();
    f.btn2Click();
    f.cxComboBox1->setEditText("11987654321");
    f.cxMemo1->setPlainText("oi");
    f.cxButton1Click();
    EXPECT_EQ(a.operador.texts(), QStringList(4, QString::fromUtf8("Não Existem Dados Para Serem Impresos...")));
    EXPECT_TRUE(a.operador.dialogs().empty());
    EXPECT_TRUE(a.temporarios().isEmpty());
}

TEST(ImpPadraoGeral, PreviewThenTheDialogCloses)
{
    AmbienteImpPadrao a;
    TFrm_Imp_Padrao_Geral f;
    f.PP_Relatorio = &a.relatorio;
    a.operador.onModal("QPrintPreviewDialog", [](QDialog&) { return int(QDialog::Accepted); });
    f.show();
    f.btn3Click();
    EXPECT_EQ(a.operador.dialogs().size(), 1u);
    EXPECT_FALSE(f.isVisible());
}

TEST(ImpPadraoGeral, ChatSendChecksItsInputsFirst)
{
    struct Caso { const char* token; const char* celular; const char* mensagem; const char* aviso; };
    const Caso casos[] = {
        {"", "11987654321", "oi", "O envio pelo WhatsApp não está configurado para esta empresa."},
        {"t", "sem número", "oi", "Número de Celular deve ser informado!"},
        {"t", "11987654321", "  ", "A mensagem deve ser informada!"},
    };
    for (const auto& c : casos) {
        AmbienteImpPadrao a;
        Sessao.TokenVozelo = c.token;
        Sessao.VozeloUrl = "127.0.0.1:1";
        TFrm_Imp_Padrao_Geral f;
        f.PP_Relatorio = &a.relatorio;
        f.cxComboBox1->setEditText(QString::fromUtf8(c.celular));
        f.cxMemo1->setPlainText(c.mensagem);
        f.cxButton1Click();
        EXPECT_EQ(a.operador.texts(), QStringList{QString::fromUtf8(c.aviso)});
        EXPECT_TRUE(a.temporarios().isEmpty());
    }
}

// A refused send keeps its file, owner-only, and says where; a sent one
// leaves nothing behind.
TEST(ImpPadraoGeral, ARefusedSendKeepsItsFileOwnerOnlyAndSaysWhere)
{
    // The test's certificates are made before the temporary folder is watched.
    CaTesteConfiavel ca;
    HttpTeste gateway(HttpsServidorTeste());
    AmbienteImpPadrao a;
    Sessao.TokenVozelo = "token-da-loja";
    Sessao.VozeloUrl = QString("https://127.0.0.1:%1/api/messages/send").arg(gateway.porta());
    TFrm_Imp_Padrao_Geral f;
    f.PP_Relatorio = &a.relatorio;
    f.cxComboBox1->setEditText("(11) 98765-4321");
    f.cxMemo1->setPlainText(QString::fromUtf8("Seu relatório"));

    gateway.status = 500;
    gateway.resposta = "{\"error\":\"fila cheia\"}";
    // While it is being sent, the file lies in a folder only this user may open.
    QStringList pastas;
    const auto soDoDono = [](const QFileInfo& i) {
        return (i.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther))
               == QFile::Permissions();
    };
    gateway.aoReceber = [&] {
        for (const QFileInfo& i : QDir(a.temporaria.path()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            pastas << i.fileName();
            EXPECT_TRUE(soDoDono(i)) << i.fileName().toStdString();
            EXPECT_EQ(QDir(i.filePath()).entryList(QDir::Files).size(), 1);
        }
    };
    f.cxButton1Click();
    EXPECT_EQ(pastas.size(), 1);
    ASSERT_EQ(a.operador.messages().size(), 1u);
    EXPECT_EQ(a.operador.messages()[0].icone, ui::Icone::Erro);
    const QString aviso = a.operador.last();
    EXPECT_TRUE(aviso.startsWith(QString("Falha ao enviar PDF pelo Vozelo.\nStatus: 500\nResposta: {\"error\":\"fila cheia\"}\nArquivo mantido em: ")))
        << aviso.toStdString();
    const QString mantido = aviso.mid(aviso.indexOf("Arquivo mantido em: ") + 20);
    const QFileInfo arquivo(mantido);
    ASSERT_TRUE(arquivo.isFile()) << mantido.toStdString();
    EXPECT_TRUE(soDoDono(arquivo));
    EXPECT_TRUE(soDoDono(QFileInfo(arquivo.path())));
    EXPECT_EQ(QFileInfo(arquivo.path()).path(), QDir(a.temporaria.path()).absolutePath());
    EXPECT_EQ(arquivo.suffix(), "pdf");
    const HttpPedido& p = gateway.pedidos.at(0);
    EXPECT_TRUE(QString::fromUtf8(p.corpo).contains(QRegularExpression("filename=\"Vendas____do dia_\\d{8}_\\d{6}_\\d{3}\\.pdf\"")));
    EXPECT_EQ(p.cabecalhos.value("authorization"), "Bearer token-da-loja");
    EXPECT_TRUE(p.corpo.contains("5511987654321"));
    EXPECT_TRUE(p.corpo.contains("Content-Type: application/pdf"));
    QDir(arquivo.path()).removeRecursively();

    gateway.status = 200;
    f.rbExcel->setChecked(true);
    f.cxButton1Click();
    EXPECT_EQ(a.operador.last(), "PDF enviado com sucesso via WhatsApp!");
    EXPECT_TRUE(a.restos().isEmpty());
    EXPECT_TRUE(gateway.pedidos.at(1).corpo.contains(".xlsx\"\r\nContent-Type: application/octet-stream"));
}

// The gateway got the document and never answered: the operator reads that it
// may already have gone, and where the file is kept.
TEST(ImpPadraoGeral, ASendWithNoAnswerSaysTheDocumentMayHaveGone)
{
    CaTesteConfiavel ca;
    HttpTeste gateway(HttpsServidorTeste());
    gateway.semResposta = true;
    AmbienteImpPadrao a;
    Sessao.TokenVozelo = "token-da-loja";
    Sessao.VozeloUrl = QString("https://127.0.0.1:%1/api/messages/send").arg(gateway.porta());
    TFrm_Imp_Padrao_Geral f;
    f.PP_Relatorio = &a.relatorio;
    f.cxComboBox1->setEditText("11987654321");
    f.cxMemo1->setPlainText("oi");
    emit f.cxButton1->clicked();
    ASSERT_EQ(a.operador.messages().size(), 1u);
    const QString aviso = a.operador.last();
    EXPECT_TRUE(aviso.contains(QString::fromUtf8("pode já ter sido enviado ao cliente"))) << aviso.toStdString();
    EXPECT_FALSE(aviso.contains(QString::fromUtf8("Falha ao enviar PDF")));
    ASSERT_TRUE(aviso.contains("Arquivo mantido em: "));
    const QString mantido = aviso.mid(aviso.indexOf("Arquivo mantido em: ") + 20);
    EXPECT_TRUE(QFileInfo(mantido).isFile()) << mantido.toStdString();
    EXPECT_EQ(gateway.pedidos.size(), 1u);
    QDir(QFileInfo(mantido).path()).removeRecursively();

    // The same document to the same number is asked about first, from this
    // form or one opened again; declined, nothing is posted.
    gateway.semResposta = false;
    a.operador.clear();
    a.operador.answer(false);
    TFrm_Imp_Padrao_Geral outra;
    outra.PP_Relatorio = &a.relatorio;
    outra.cxComboBox1->setEditText("11987654321");
    outra.cxMemo1->setPlainText("oi");
    emit outra.cxButton1->clicked();
    ASSERT_EQ(a.operador.questions().size(), 1u);
    EXPECT_EQ(a.operador.questions()[0], VozeloReenviarPergunta);
    EXPECT_EQ(gateway.pedidos.size(), 1u);
    // Another number is another send: no question.
    a.operador.clear();
    outra.cxComboBox1->setEditText("11911112222");
    emit outra.cxButton1->clicked();
    EXPECT_TRUE(a.operador.questions().empty());
    EXPECT_EQ(gateway.pedidos.size(), 2u);
    // Confirmed, it goes; once the gateway has answered, it is not asked again.
    outra.cxComboBox1->setEditText("11987654321");
    a.operador.clear();
    a.operador.answer(true);
    emit outra.cxButton1->clicked();
    EXPECT_EQ(gateway.pedidos.size(), 3u);
    EXPECT_EQ(a.operador.last(), "PDF enviado com sucesso via WhatsApp!");
    a.operador.clear();
    emit outra.cxButton1->clicked();
    EXPECT_TRUE(a.operador.questions().empty());
    EXPECT_EQ(gateway.pedidos.size(), 4u);
    VozeloTalvezEnviadosLimpar();
}

// A document that cannot be drawn is not sent, and the operator reads why, as
// "Gerar PDF" says it.
TEST(ImpPadraoGeral, ADocumentThatCannotBeDrawnIsNotSentAndSaysWhy)
{
    CaTesteConfiavel ca;
    HttpTeste gateway(HttpsServidorTeste());
    AmbienteImpPadrao a;
    a.relatorio.detail().barcode(0, 0, 40, 10, report::BarcodeType::Ean13, "CLIENTE");
    Sessao.TokenVozelo = "token-da-loja";
    Sessao.VozeloUrl = QString("https://127.0.0.1:%1/api/messages/send").arg(gateway.porta());
    QString porque;
    EXPECT_FALSE(a.relatorio.writePdf(a.pasta.filePath("x.pdf"), &porque));
    ASSERT_FALSE(porque.isEmpty());
    TFrm_Imp_Padrao_Geral f;
    f.PP_Relatorio = &a.relatorio;
    f.cxComboBox1->setEditText("11987654321");
    f.cxMemo1->setPlainText("oi");
    emit f.cxButton1->clicked();
    EXPECT_EQ(a.operador.last(), porque);
    EXPECT_TRUE(gateway.pedidos.empty());
}

// Nothing reached the gateway: the operator reads the transport's text, and the
// file stays, owner-only, where the message says, to be sent by other means.
TEST(ImpPadraoGeral, TransportFailureShowsItsTextAndKeepsTheFile)
{
    AmbienteImpPadrao a;
    quint16 livre;
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        livre = s.serverPort();
    }
    Sessao.TokenVozelo = "segredo";
    Sessao.VozeloUrl = QString("https://127.0.0.1:%1").arg(livre);
    TFrm_Imp_Padrao_Geral f;
    f.PP_Relatorio = &a.relatorio;
    f.cxComboBox1->setEditText("11987654321");
    f.cxMemo1->setPlainText("oi");
    emit f.cxButton1->clicked();
    ASSERT_EQ(a.operador.messages().size(), 1u);
    EXPECT_EQ(a.operador.messages()[0].icone, ui::Icone::Erro);
    const QString aviso = a.operador.last();
    const QString inicio = "Falha ao conectar no servidor Vozelo\nArquivo mantido em: ";
    ASSERT_TRUE(aviso.startsWith(inicio)) << aviso.toStdString();
    EXPECT_FALSE(aviso.contains("segredo"));
    const QFileInfo mantido(aviso.mid(inicio.size()));
    ASSERT_TRUE(mantido.isFile()) << aviso.toStdString();
    EXPECT_EQ(mantido.permissions() & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(QFileInfo(mantido.path()).path(), QDir(a.temporaria.path()).absolutePath());
}

// The program stops after a send whose answer never came and starts again:
// the same report to the same number is still asked about first, from a list
// beside the workstation's journal that only its owner reads and that names
// no customer's number. Confirmed and answered by the gateway, it leaves the list.
TEST(ImpPadraoGeral, AfterARestartTheSameReportIsStillAskedAboutFirst)
{
    CaTesteConfiavel ca;
    HttpTeste gateway(HttpsServidorTeste());
    gateway.semResposta = true;
    AmbienteImpPadrao a;
    Db::DiarioAbrir(a.pasta.filePath("Pendencias.json"));
    struct DiarioFechar {
        ~DiarioFechar() { Db::DiarioFechar(); }
    } fechar;
    Sessao.TokenVozelo = "token-da-loja";
    Sessao.VozeloUrl = QString("https://127.0.0.1:%1/api/messages/send").arg(gateway.porta());
    const auto enviar = [&] {
        TFrm_Imp_Padrao_Geral f;
        f.PP_Relatorio = &a.relatorio;
        f.cxComboBox1->setEditText("(11) 98765-4321");
        f.cxMemo1->setPlainText("oi");
        emit f.cxButton1->clicked();
    };
    enviar();
    ASSERT_EQ(gateway.pedidos.size(), 1u);
    ASSERT_TRUE(a.operador.last().contains(QString::fromUtf8("pode já ter sido enviado"))) << a.operador.last().toStdString();

    // Restarted: what the program held in memory is gone. Declined, nothing goes.
    VozeloTalvezEnviadosLimpar();
    gateway.semResposta = false;
    a.operador.clear();
    a.operador.answer(false);
    enviar();
    ASSERT_EQ(a.operador.questions().size(), 1u);
    EXPECT_EQ(a.operador.questions()[0], VozeloReenviarPergunta);
    EXPECT_EQ(gateway.pedidos.size(), 1u);
    // The list: only its owner reads it, and it names no customer's number.
    const QFileInfo lista(a.pasta.filePath("VozeloTalvezEnviados.json"));
    ASSERT_TRUE(lista.isFile());
    EXPECT_EQ(lista.permissions() & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
    QFile l(lista.filePath());
    ASSERT_TRUE(l.open(QIODevice::ReadOnly));
    const QByteArray guardado = l.readAll();
    EXPECT_FALSE(guardado.contains("98765")) << guardado.toStdString();

    // Confirmed, it goes; answered, it is not asked about again, restarted or not.
    a.operador.clear();
    a.operador.answer(true);
    enviar();
    EXPECT_EQ(gateway.pedidos.size(), 2u);
    EXPECT_EQ(a.operador.last(), "PDF enviado com sucesso via WhatsApp!");
    VozeloTalvezEnviadosLimpar();
    a.operador.clear();
    enviar();
    EXPECT_TRUE(a.operador.questions().empty());
    EXPECT_EQ(gateway.pedidos.size(), 3u);

    // A list that cannot be read cannot say the document never went: asked,
    // and never written over.
    {
        QFile d(lista.filePath());
        ASSERT_TRUE(d.open(QIODevice::WriteOnly | QIODevice::Truncate));
        d.write("[\"quebr");
    }
    a.operador.clear();
    a.operador.answer(false);
    enviar();
    EXPECT_EQ(a.operador.questions().size(), 1u);
    EXPECT_EQ(gateway.pedidos.size(), 3u);
    QFile d(lista.filePath());
    ASSERT_TRUE(d.open(QIODevice::ReadOnly));
    EXPECT_EQ(d.readAll(), "[\"quebr");
}

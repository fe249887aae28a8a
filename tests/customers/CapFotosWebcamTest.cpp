// The customer's photos: file names and where a stored path is looked for,
// then the real dialog browsing, importing and taking a photo, with and
// without a webcam.
#include "customers/CameraCaptura.h"
#include "customers/UCapFotosWebcam.h"
#include "core/UDM1.h"
#include "platform/ini/IniFile.h"
#include "platform/paths/Paths.h"
#include "platform/db/Pendencia.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ServidorModelo.h"
#include "tests/support/ScriptedResponder.h"

#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <gtest/gtest.h>

namespace {

TEST(FotoArquivos, CodigoDoClienteENomeDentroDaPastaDeFotos)
{
    EXPECT_EQ(FotoClienteLer(" 57 "), 57);
    // Each of these is refused: the empty text, text with letters, brackets, spaces or path
    // separators, and a minus sign, so only a plain run of digits, with spaces around it trimmed,
    // reads as a customer.
    for (const char* t : {"", "1) or 1=1", "57/../x", "-3", "5 7", "abc"}) EXPECT_FALSE(FotoClienteLer(t)) << t;
    // The file name is the customer, a dash, the photo number and the extension given: 57, 4 and
    // "png" give "57-4.png".
    EXPECT_EQ(FotoArquivoNome(57, 4, "png"), "57-4.png");

    const QString pasta = "/dados/FOTOS";
    // A stored path, written with either separator, gives only its last name joined to this
    // workstation's folder. A stored value with no usable last name ends in the empty string: a
    // trailing separator, "..", a drive letter glued to the name, or empty.
    const struct { const char *gravado, *local; } casos[] = {
        {"/dados/FOTOS/57-1.jpg", "/dados/FOTOS/57-1.jpg"},
        {"C:\\Balcao\\FOTOS\\57-2.jpg", "/dados/FOTOS/57-2.jpg"},   // stored by a Windows workstation
        {"57-3.png", "/dados/FOTOS/57-3.png"},
        {"..\\..\\Windows\\win.ini", "/dados/FOTOS/win.ini"},       // never outside the folder
        {"/etc/passwd", "/dados/FOTOS/passwd"},
        {"C:\\FOTOS\\", ""},
        {"..", ""},
        {"C:57-1.jpg", ""},
        {"", ""},
    };
    // The stored value is streamed so a failing row names itself.
    for (const auto& c : casos) EXPECT_EQ(FotoArquivoLocal(c.gravado, pasta), c.local) << c.gravado;

    // A path that fits is stored whole.
    EXPECT_EQ(FotoCaminhoGravar("/dados/FOTOS/57-1.jpg"), "/dados/FOTOS/57-1.jpg");
    // The path is 1 + 120 + 15 = 136 characters, so only its last name, "57-1.jpg", is stored.
    const QString longo = "/" + QString(120, 'x') + "/FOTOS/57-1.jpg";
    EXPECT_EQ(FotoCaminhoGravar(longo), "57-1.jpg");   // FOTCAM holds 100 characters
}

// A camera that shows a plain frame, at the index the workstation asked for.
class CameraFalsa : public CameraCaptura {
public:
    // The index the dialog asked the camera for, or -1 until visorCriar has run.
    int pedido = -1;
    // The index is kept as a dynamic property of the viewer so indice() can read it back from that
    // widget. The error text is never written, so creating the viewer always succeeds.
    QWidget* visorCriar(QWidget* pai, int indice, QString*) override
    {
        pedido = indice;
        auto* w = new QWidget(pai);
        w->setProperty("indice", indice);
        return w;
    }
    int indice(const QWidget* visor) const override { return visor->property("indice").toInt(); }
    // Every frame is the same 64x48 dark green image, so a capture always has a picture to save.
    QImage quadro(QWidget*) override
    {
        QImage i(64, 48, QImage::Format_RGB32);
        i.fill(Qt::darkGreen);
        return i;
    }
};

// The customer is 57 in every test unless a test changes it. DM1 and the camera are process-wide,
// so each test sets them in SetUp and clears them in TearDown.
class Fotos : public ::testing::Test {
protected:
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    // Removed with all its files when the fixture is destroyed, which takes the photo folder and
    // the webcam settings file with it.
    QTemporaryDir pasta;

    void SetUp() override
    {
        // The form reads the data module through the global DM1, so it points at this test's
        // module and is reset in TearDown.
        DM1 = &dm;
        // The dialog's shared state, such as WebcamGravou and WebcamFotoCodigo, starts clean,
        // since an earlier test may have set it.
        CapFotosWebcamReiniciar();
        Paths::definirPastaPrograma(pasta.filePath("programa"));
        Paths::definirRaizWindows(pasta.filePath("raiz"));
        // The real plugin is chosen here. A test that wants a fake camera installs it on top with
        // CameraCapturaDefinir.
        CameraPluginDefinir(BALCAO_CAMERA_PLUGIN);
        CapFotosWebcam.WebcamCliente = "57";
    }
    void TearDown() override
    {
        // The fake camera lives on a test's stack, so the pointer to it must not outlive that
        // test.
        CameraCapturaDefinir(nullptr);
        DM1 = nullptr;
    }
    // foto writes a 20x10 image in one color into the photo folder and returns its full path.
    // QImage::save picks the format from the name's extension.
    QString foto(const QString& nome, QColor cor = Qt::red)
    {
        // Saving fails when the folder is missing, so it is made first.
        QDir().mkpath(FotosPasta());
        QImage i(20, 10, QImage::Format_RGB32);
        i.fill(cor);
        const QString f = QDir(FotosPasta()).filePath(nome);
        i.save(f);
        return f;
    }
    // processEvents lets the work the dialog does on showing, such as reading the list and showing
    // the first photo, finish before the test looks.
    void abrir(TFCapFotosWebcam& f)
    {
        f.show();
        QApplication::processEvents();
    }
    // w finds a child by object name. A missing widget fails the test with its name, and the null
    // pointer is still returned.
    template <class T>
    T* w(QWidget& f, const char* nome)
    {
        T* r = f.findChild<T*>(nome);
        EXPECT_TRUE(r) << nome;
        return r;
    }
};

// The photos the server holds: the list, the next number and the insert are
// answered from the table, and so are the frame's mark and read-back.
void FotosModelar(ServidorModelo& servidor, FakeDatabase& db)
{
    // Customer 57's last photo is 3 and customer 58's is 9. The next number must therefore be
    // counted per customer: 4 for 57, not 10.
    servidor.tabela("CLIENTE_FOTO", {"CLICOD", "FOTCOD", "FOTCAM", "FOTOBS"}, {},
                    {{{"CLICOD", 57}, {"FOTCOD", 3}, {"FOTCAM", "57-3.jpg"}, {"FOTOBS", ""}},
                     {{"CLICOD", 58}, {"FOTCOD", 9}, {"FOTCAM", "58-9.jpg"}, {"FOTOBS", ""}}});
    // The insert's binds arrive in the order CLICOD, FOTCOD, FOTCAM, FOTOBS and become one row of
    // the table.
    servidor.escrita("insert into CLIENTE_FOTO", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        t["CLIENTE_FOTO"].inserir({{"CLICOD", c.binds.value(0)}, {"FOTCOD", c.binds.value(1)}, {"FOTCAM", c.binds.value(2)}, {"FOTOBS", c.binds.value(3)}});
    });
    // A row belongs to the query when its CLICOD equals the query's first bind.
    const auto doCliente = [](const QVariantMap& l, const FakeCall& c) { return l.value("CLICOD").toLongLong() == c.binds.value(0).toLongLong(); };
    servidor.linhas("Select FOTCAM,FOTOBS from CLIENTE_FOTO", "CLIENTE_FOTO", {"FOTCAM", "FOTOBS"}, doCliente);
    // The next number is read from the table as it stands at that moment, so inserts made earlier
    // in the test count. With no row for the customer, m stays 0 and the answer is 1. For 57 with
    // row 3, the answer is 4.
    db.on("ISNULL(max(FOTCOD)+1,1)").reply([&servidor, doCliente](const FakeCall& c) {
        qint64 m = 0;
        const ServidorModelo::Tabelas estado = servidor.estado();
        for (const QVariantMap& l : estado.at("CLIENTE_FOTO").linhas)
            if (doCliente(l, c)) m = std::max(m, l.value("FOTCOD").toLongLong());
        FakeAnswer a;
        a.columns = QStringList{"CODIGO"};
        a.rows = {{m + 1}};
        return a;
    });
}

// The list comes newest first. The middle photo's file is absent, and the oldest is stored with
// another workstation's folder.
TEST_F(Fotos, NavegaDaMaisNovaParaAMaisAntigaEArquivoApagadoFicaSemImagem)
{
    // Only photos 3 and 1 have files on disk; "57-2.png" is never written.
    foto("57-3.png", Qt::blue);
    foto("57-1.png", Qt::red);
    db.on("Select FOTCAM,FOTOBS from CLIENTE_FOTO")
        .rows({"FOTCAM", "FOTOBS"}, {{"C:\\Balcao\\FOTOS\\57-3.png", "nova"}, {"57-2.png", "apagada"}, {"/outra/pasta/57-1.png", "antiga"}});
    TFCapFotosWebcam f;
    abrir(f);
    // The customer goes to the query as a bound value, not inside the text.
    EXPECT_EQ(db.callsWith("from CLIENTE_FOTO").at(0).binds.value(0).toLongLong(), 57);
    EXPECT_TRUE(db.callsWith("from CLIENTE_FOTO").at(0).contains("Order by FOTCOD DESC"));
    auto* imagem = w<QLabel>(f, "Foto");
    // The center pixel is sampled. An empty pixmap gives an invalid QColor, which equals no real
    // color.
    auto cor = [&] { return imagem->pixmap().isNull() ? QColor() : imagem->pixmap().toImage().pixelColor(imagem->pixmap().width() / 2, imagem->pixmap().height() / 2); };
    // The first photo shown is index 0, the newest one, whose file was found by its name in this
    // workstation's folder.
    EXPECT_EQ(cor(), QColor(Qt::blue));
    EXPECT_TRUE(w<QPushButton>(f, "BAnterior")->isVisible());
    EXPECT_TRUE(w<QPushButton>(f, "BProxima")->isVisible());
    QTest::mouseClick(w<QPushButton>(f, "BProxima"), Qt::LeftButton);
    EXPECT_EQ(f.fotoAtual(), 1);
    EXPECT_TRUE(imagem->pixmap().isNull());   // its file was deleted
    QTest::mouseClick(w<QPushButton>(f, "BProxima"), Qt::LeftButton);
    EXPECT_EQ(cor(), QColor(Qt::red));        // found by its name in this workstation's folder
    // At the last photo a further click to go forward keeps the index at 2.
    QTest::mouseClick(w<QPushButton>(f, "BProxima"), Qt::LeftButton);
    EXPECT_EQ(f.fotoAtual(), 2);
    QTest::mouseClick(w<QPushButton>(f, "BAnterior"), Qt::LeftButton);
    EXPECT_EQ(f.fotoAtual(), 1);
    // A missing file shows no image and gives the operator no message.
    EXPECT_TRUE(operador.messages().empty());
}

TEST_F(Fotos, ImportarPngDoCliente57ComUltimaFoto3GravaO57_4)
{
    // The model answers the list, the next number and the insert from its table, so what is read
    // after the insert reflects that insert.
    ServidorModelo servidor(db);
    FotosModelar(servidor, db);
    const QString origem = pasta.filePath("escolhida.png");
    QImage i(8, 8, QImage::Format_RGB32);
    i.fill(Qt::yellow);
    ASSERT_TRUE(i.save(origem));
    // The picker is answered by selecting the prepared file and accepting, as if the operator had
    // chosen it.
    operador.onModal("QFileDialog", [&](QDialog& d) {
        static_cast<QFileDialog&>(d).selectFile(origem);
        return int(QDialog::Accepted);
    });
    TFCapFotosWebcam f;
    abrir(f);
    // Customer 57 has one photo, so there is nothing to go back to and the button is hidden.
    EXPECT_FALSE(w<QPushButton>(f, "BAnterior")->isVisible());
    EXPECT_FALSE(CapFotosWebcam.WebcamGravou);
    QTest::mouseClick(w<QPushButton>(f, "BImportar"), Qt::LeftButton);

    // The copy is named from the customer, the next number 4 and the source's extension.
    const QString copia = QDir(FotosPasta()).filePath("57-4.png");
    ASSERT_TRUE(QFileInfo::exists(copia));
    EXPECT_EQ(QImage(copia).pixelColor(0, 0), QColor(Qt::yellow));
    const auto insercoes = db.callsWith("insert into CLIENTE_FOTO");
    ASSERT_EQ(insercoes.size(), 1u);
    const FakeCall c = insercoes.at(0);
    EXPECT_EQ(c.binds.value(0).toLongLong(), 57);
    EXPECT_EQ(c.binds.value(1).toInt(), 4);
    // FOTCAM may hold a full path or a bare name, so only the file name is compared.
    EXPECT_EQ(QFileInfo(c.binds.value(2).toString()).fileName(), "57-4.png");
    EXPECT_EQ(db.callsWith("ISNULL(max(FOTCOD)+1,1)").at(0).binds.value(0).toLongLong(), 57);
    EXPECT_TRUE(CapFotosWebcam.WebcamGravou);
    EXPECT_EQ(CapFotosWebcam.WebcamFotoCodigo, "4");
    // The list is read once at opening and once more after the insert.
    EXPECT_EQ(db.callsWith("Select FOTCAM,FOTOBS").size(), 2u);   // the list read again

    // Cancelling the picker stores nothing.
    operador.onModal("QFileDialog", [](QDialog&) { return int(QDialog::Rejected); });
    QTest::mouseClick(w<QPushButton>(f, "BImportar"), Qt::LeftButton);
    EXPECT_EQ(db.callsWith("insert into CLIENTE_FOTO").size(), 1u);
}

// A photo insert whose answer is lost: read back above the mark from what it
// sent; "Importar" of the same file again, in the same dialog or after it was
// closed and opened again, never makes a second row, and the earlier outcome
// is told where the read-back could not tell it (in a new opening, found
// stored only then, nothing is sent and it is handed back as that photo).
TEST_F(Fotos, ImportarDeNovoAposRespostaPerdidaNaoFazSegundaLinha)
{
    const QString origem = pasta.filePath("escolhida.png");
    QImage i(8, 8, QImage::Format_RGB32);
    i.fill(Qt::yellow);
    ASSERT_TRUE(i.save(origem));
    const QString escrita = "insert into CLIENTE_FOTO", leitura = "/*conferencia*/";
    for (const PerdaCaso& caso : PerdaTabela()) {
        if (caso.seguinte == PerdaSeguinte::OutroDialogo) continue;   // the photos have one dialog
        SCOPED_TRACE(PerdaCasoNome(caso));
        // Rules, calls, messages, pending writes and the photo files are all cleared between
        // cases, so nothing from one case shows in the next.
        db.clearRules();
        db.clearCalls();
        operador.clear();
        Db::PendentesLimpar();
        QDir(FotosPasta()).removeRecursively();
        ServidorModelo servidor(db);
        FotosModelar(servidor, db);
        // caso.armar sets the case's loss on the insert rule, with leitura marking the read-back
        // query.
        caso.armar(db, db.on(escrita), leitura);
        operador.onModal("QFileDialog", [&](QDialog& d) {
            static_cast<QFileDialog&>(d).selectFile(origem);
            return int(QDialog::Accepted);
        });
        auto importar = [&](TFCapFotosWebcam& f) {
            // The observation is typed only when the field is empty. A second "Importar" in the
            // same dialog therefore still sends "frente", and a reopened dialog gets it typed
            // again.
            if (w<QLineEdit>(f, "EditObservacao")->text().isEmpty()) QTest::keyClicks(w<QLineEdit>(f, "EditObservacao"), "frente");
            QTest::mouseClick(w<QPushButton>(f, "BImportar"), Qt::LeftButton);
        };
        auto f = std::make_unique<TFCapFotosWebcam>();
        abrir(*f);
        importar(*f);
        // All messages seen so far are joined, so the check finds the expected phrase wherever it
        // appears.
        const QString primeiro = operador.texts().join(" | ");
        switch (caso.desfecho) {
        case PerdaDesfecho::Recusada: EXPECT_TRUE(primeiro.contains("PRIMARY KEY")) << primeiro.toStdString(); break;
        case PerdaDesfecho::Gravada: EXPECT_TRUE(primeiro.contains(QString::fromUtf8("mostra que a foto do cliente 57 foi gravado(a)"))) << primeiro.toStdString(); break;
        case PerdaDesfecho::NaoGravada: EXPECT_TRUE(primeiro.contains(QString::fromUtf8("a foto do cliente 57 não foi gravado(a). Nada foi gravado"))) << primeiro.toStdString(); break;
        case PerdaDesfecho::Incerta: EXPECT_TRUE(primeiro.contains(QString::fromUtf8("não foi possível saber se a foto do cliente 57"))) << primeiro.toStdString(); break;
        }
        // Only an outcome known to be stored sets WebcamGravou.
        EXPECT_EQ(CapFotosWebcam.WebcamGravou, caso.desfecho == PerdaDesfecho::Gravada);
        if (caso.desfecho != PerdaDesfecho::Gravada) {
            operador.clear();
            // A reopened case replaces the dialog with a new one, so the retry cannot rely on
            // anything the first dialog kept.
            if (caso.seguinte == PerdaSeguinte::Reaberto) {
                f = std::make_unique<TFCapFotosWebcam>();
                abrir(*f);
            }
            importar(*f);
        }
        const QString segundo = operador.texts().join(" | ");
        if (caso.conferenciaFalhaDeNovo) EXPECT_TRUE(segundo.contains(QString::fromUtf8("ainda não é conhecido"))) << segundo.toStdString();
        else if (caso.desfecho == PerdaDesfecho::Incerta)
            EXPECT_TRUE(segundo.contains(QString::fromUtf8(caso.anteriorIgual() ? "foi gravado(a), com os mesmos valores: nada foi enviado agora"
                                                           : caso.commitou            ? "foi gravado(a)"
                                                                                      : "A foto do cliente 57 anterior, escolhida.png, não foi gravado(a)")))
                << segundo.toStdString();
        // Writes sent and writes committed must match the case's table: a retry that is answered
        // from the earlier outcome sends nothing.
        EXPECT_EQ(db.callsWith(escrita).size(), caso.escritas());
        EXPECT_EQ(db.committed(escrita), caso.gravadas());
        // The rows for customer 57, photo 4 are counted, and there are never more than the
        // committed writes. Each such row must carry the name and observation of the first
        // attempt.
        int linhas = 0;
        const ServidorModelo::Tabelas estado = servidor.estado();
        for (const QVariantMap& l : estado.at("CLIENTE_FOTO").linhas)
            if (l.value("CLICOD").toLongLong() == 57 && l.value("FOTCOD").toInt() == 4) {
                ++linhas;
                EXPECT_EQ(QFileInfo(l.value("FOTCAM").toString()).fileName(), "57-4.png");
                EXPECT_EQ(l.value("FOTOBS").toString(), "frente");
            }
        EXPECT_EQ(linhas, caso.gravadas());
        if (caso.gravadas() == 1 && !caso.conferenciaFalhaDeNovo) {
            // Found stored only at a new opening, it is that opening's photo too.
            EXPECT_TRUE(CapFotosWebcam.WebcamGravou);
            EXPECT_EQ(CapFotosWebcam.WebcamFotoCodigo, "4");
            // The two photos are the earlier 57-3 and the new 57-4.
            EXPECT_EQ(f->fotos(), 2) << "the list shows the server's rows";
        }
        EXPECT_FALSE(QFileInfo::exists(QDir(FotosPasta()).filePath("57-5.png"))) << "no second file";
        // The dialog is closed before the next case clears the rules and the photo folder.
        f.reset();
    }
}

TEST_F(Fotos, SemWebcamAvisaEVoltaParaAsFotos)
{
    // The customer has no photos, so the dialog opens on its photo page with an empty list.
    db.on("Select FOTCAM,FOTOBS from CLIENTE_FOTO").rows({"FOTCAM", "FOTOBS"});
    TFCapFotosWebcam f;
    abrir(f);
    auto* paginas = w<QStackedWidget>(f, "PageControl1");
    QString erro;
    ASSERT_TRUE(CameraCapturaObter(&erro)) << erro.toStdString();   // the real plugin, on a machine without a camera
    // With no camera found, the operator gets an information message, the photo page stays current
    // and importing stays possible.
    QTest::mouseClick(w<QPushButton>(f, "BTirarFoto"), Qt::LeftButton);
    EXPECT_EQ(operador.last(), "Webcam não encontrada!");
    EXPECT_EQ(operador.messages().back().icone, ui::Icone::Informacao);
    EXPECT_EQ(paginas->currentWidget()->objectName(), "TSFotos");
    EXPECT_TRUE(w<QPushButton>(f, "BImportar")->isEnabled());
}

TEST_F(Fotos, FotoDaWebcamGravaJpegComObservacaoEGuardaOIndiceDaCamera)
{
    // The settings file says camera index 2. Its folder is made first because saveAs does not
    // create it.
    IniFile ini;
    ini.writeInteger("Driver", "index", 2);
    QDir().mkpath(QFileInfo(WebcamIniArquivo()).absolutePath());
    ASSERT_TRUE(ini.saveAs(WebcamIniArquivo()));
    CameraFalsa camera;
    CameraCapturaDefinir(&camera);
    ServidorModelo servidor(db);
    FotosModelar(servidor, db);
    // The table is replaced with an empty one, so the next number query finds no row for 57 and
    // answers 0 + 1 = 1.
    servidor.tabela("CLIENTE_FOTO", {"CLICOD", "FOTCOD", "FOTCAM", "FOTOBS"});   // the customer's first photo
    {
        TFCapFotosWebcam f;
        abrir(f);
        QTest::mouseClick(w<QPushButton>(f, "BTirarFoto"), Qt::LeftButton);
        // The index read from the settings file is the one handed to the camera.
        EXPECT_EQ(camera.pedido, 2);
        EXPECT_EQ(w<QStackedWidget>(f, "PageControl1")->currentWidget()->objectName(), "TSWebCam");
        auto* obs = w<QLineEdit>(f, "EditObservacao");
        // The apostrophe and the accented letter must reach the insert unchanged in bind 3.
        QTest::keyClicks(obs, "D'Ávila de frente");
        // Return in the observation field takes and stores the photo.
        QTest::keyClick(obs, Qt::Key_Return);
        const QString arquivo = QDir(FotosPasta()).filePath("57-1.jpg");
        ASSERT_TRUE(QFileInfo::exists(arquivo));
        // The frame is saved as JPEG whatever the camera gives.
        EXPECT_EQ(QImageReader(arquivo).format(), "jpeg");
        const FakeCall c = db.callsWith("insert into CLIENTE_FOTO").at(0);
        EXPECT_EQ(c.binds.value(1).toInt(), 1);
        EXPECT_EQ(c.binds.value(3).toString(), "D'Ávila de frente");
        EXPECT_EQ(w<QStackedWidget>(f, "PageControl1")->currentWidget()->objectName(), "TSWebCam");   // ready for another
        // Closing ends the block, so the dialog is destroyed before the settings file is read.
        f.accept();
    }
    // After the dialog is gone, the file still holds the index that was used.
    EXPECT_EQ(IniFile(WebcamIniArquivo()).readInteger("Driver", "index", -1), 2);
}

TEST_F(Fotos, ClienteQueNaoENumeroNaoGravaNada)
{
    // A customer text that is not a plain number.
    CapFotosWebcam.WebcamCliente = "1) or 1=1";
    TFCapFotosWebcam f;
    abrir(f);
    EXPECT_EQ(operador.last(), "Cliente inválido!");
    EXPECT_FALSE(w<QPushButton>(f, "BImportar")->isEnabled());
    EXPECT_FALSE(w<QPushButton>(f, "BTirarFoto")->isEnabled());
    // The refusal happens before any query, so the database sees no call at all.
    EXPECT_TRUE(db.calls().empty());
}

} // namespace

/*
 * Keeps a customer's photos. The dialog lists the customer's CLIENTE_FOTO rows newest first and
 * shows each one's file from this station's photo folder. It adds a photo either from a webcam
 * frame or by copying a picture file. Both ways take the same path: a fingerprint of customer and
 * picture is built, jaGravada settles an earlier write of that same picture, arquivoPreparar picks
 * the next FOTCOD and names the file, the file is written, and registrar sends the row through
 * Db::Gravar and reloads the list. The global CapFotosWebcam carries the customer code in, the
 * photo number, file and stored flag out, and also passes the chosen number and file from
 * arquivoPreparar to registrar.
 */
#include "UCapFotosWebcam.h"
#include "CameraCaptura.h"

#include "core/UDM1.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Pendencia.h"
#include "platform/db/SqlQuery.h"
#include "platform/ini/IniFile.h"
#include "platform/paths/Paths.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/PluginCarregar.h"
#include "platform/ui/Ui.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <stdexcept>

CapFotosWebcamDados CapFotosWebcam;

namespace {
// Plugin file handed to PluginInterface when the camera is loaded; set through
// CameraPluginDefinir.
QString cameraPlugin;
// When set, CameraCapturaObter returns this camera instead of loading the plugin.
CameraCaptura* cameraTeste = nullptr;
// Column widths the stored values are cut to: FOTCAM by FotoCaminhoGravar, FOTOBS by FotoRegistrar
// and registrar.
constexpr int FotcamTamanho = 100;
constexpr int FotobsTamanho = 50;

// A photo insert whose answer is lost stays with the customer's photos until
// a read-back settles it, whatever dialog is open then.
QString FotoRegistro(qint64 cliente) { return Db::Registro(QStringLiteral("foto do cliente"), {cliente}); }
// Text handed to Db::Gravar to name this write; customer 57 gives "a foto do cliente 57".
QString FotoOQue(qint64 cliente) { return QStringLiteral("a foto do cliente %1").arg(cliente); }

// Hex SHA-1 of the bytes, so two pictures with equal bytes give equal text in the write's
// fingerprint.
QString Resumo(const QByteArray& dados) { return QString::fromLatin1(QCryptographicHash::hash(dados, QCryptographicHash::Sha1).toHex()); }
} // namespace

void CameraPluginDefinir(const QString& arquivo) { cameraPlugin = arquivo; }
void CameraCapturaDefinir(CameraCaptura* camera) { cameraTeste = camera; }

// The camera set through CameraCapturaDefinir wins. Otherwise the plugin is loaded by its
// interface name, with any failure text left in erro. webcamMostrar treats a null answer as no
// webcam.
CameraCaptura* CameraCapturaObter(QString* erro)
{
    if (cameraTeste) return cameraTeste;
    return PluginInterface<CameraCaptura>(QStringLiteral("balcao_camera"), cameraPlugin, erro);
}

QString FotosPasta() { return Paths::arquivoPrograma(QStringLiteral("FOTOS")); }

// The workstation file holding the chosen camera index: read when the webcam page opens, written
// when the dialog closes.
QString WebcamIniArquivo() { return Paths::caminhoWindows(QStringLiteral("C:\\Windows\\vcap.ini")); }

// Accepts 1 to 15 digits after trimming, so "  57 " gives 57, while "5a", "-3" or an empty text
// give nothing; 15 digits always fit in qint64.
std::optional<qint64> FotoClienteLer(const QString& texto)
{
    static const QRegularExpression digitos(QStringLiteral("^[0-9]{1,15}$"));
    const QString t = texto.trimmed();
    if (!digitos.match(t).hasMatch()) return std::nullopt;
    return t.toLongLong();
}

// An empty extension leaves the name without a dot, so (57, 4, "") gives "57-4".
QString FotoArquivoNome(qint64 cliente, int codigo, const QString& extensao)
{
    return QStringLiteral("%1-%2").arg(cliente).arg(codigo) + (extensao.isEmpty() ? QString() : QLatin1Char('.') + extensao);
}

// A row written on another workstation, such as "C:\FOTOS\57-4.jpg", keeps only "57-4.jpg" and is
// looked up inside pasta.
QString FotoArquivoLocal(const QString& fotcam, const QString& pasta)
{
    QString nome = fotcam.trimmed();
    // The later of the last slash and the last backslash marks where the name starts; with
    // neither, -1 + 1 keeps the whole text.
    nome = nome.mid(std::max(nome.lastIndexOf(QLatin1Char('/')), nome.lastIndexOf(QLatin1Char('\\'))) + 1);
    // Dot entries and any name with a colon are refused. Every name that passes has no separator,
    // so the result always names a file directly inside pasta.
    if (nome.isEmpty() || nome == QLatin1String(".") || nome == QLatin1String("..") || nome.contains(QLatin1Char(':'))) return {};
    return QDir(pasta).filePath(nome);
}

QString FotoCaminhoGravar(const QString& arquivo)
{
    // Native separators store the path in Windows form. A path over 100 characters falls back to
    // the bare file name, which FotoArquivoLocal resolves inside the photo folder the same way.
    const QString completo = QDir::toNativeSeparators(QFileInfo(arquivo).absoluteFilePath());
    return completo.size() <= FotcamTamanho ? completo : QFileInfo(arquivo).fileName();
}

// With no rows for the customer, max is NULL and ISNULL gives 1; an empty result or a non-positive
// number also becomes 1. The number is only read here; the row is inserted later by registrar.
int FotoCodigoProximo(qint64 cliente)
{
    SqlQuery q(&DM1->ADOConnection1);
    q.setText(QStringLiteral("Select ISNULL(max(FOTCOD)+1,1) CODIGO from CLIENTE_FOTO where CLICOD = :CLI"));
    q.setParam(QStringLiteral("CLI"), cliente);
    q.open();
    const int codigo = q.eof() ? 1 : q.field(QStringLiteral("CODIGO")).asInt();
    q.close();
    return codigo > 0 ? codigo : 1;
}

// Plain insert with every value bound and the note cut to the 50-character column. In this dialog
// it runs as the write step inside registrar's Db::Gravar.
void FotoRegistrar(qint64 cliente, int codigo, const QString& caminho, const QString& observacao)
{
    SqlQuery q(&DM1->ADOConnection1);
    q.setText(QStringLiteral("insert into CLIENTE_FOTO(CLICOD,FOTCOD,FOTCAM,FOTOBS)values(:CLI,:FOT,:CAM,:OBS)"));
    q.setParam(QStringLiteral("CLI"), cliente);
    q.setParam(QStringLiteral("FOT"), codigo);
    q.setParam(QStringLiteral("CAM"), caminho);
    q.setParam(QStringLiteral("OBS"), observacao.left(FotobsTamanho));
    q.execSql();
}

// Builds two stacked pages, index 0 the photo list and index 1 the webcam. FormShow runs through
// ui::Abertura on opening, and each button handler is wrapped in ui::guardado.
TFCapFotosWebcam::TFCapFotosWebcam(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FCapFotosWebcam"));
    setWindowTitle(QStringLiteral("Capitura de Fotos - Webcam"));
    ui::Abertura::instalar(this, [this] { FormShow(); });
    auto botao = [this](QWidget* pai, const char* nome, const char* legenda) {
        auto* b = new QPushButton(QString::fromUtf8(legenda), pai);
        b->setObjectName(QLatin1String(nome));
        // Without auto-default, no button becomes the dialog's default, so Enter in EditObservacao
        // reaches only its own returnPressed handler.
        b->setAutoDefault(false);
        return b;
    };
    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TSFotos = new QWidget;
    TSFotos->setObjectName(QStringLiteral("TSFotos"));
    TSWebCam = new QWidget;
    TSWebCam->setObjectName(QStringLiteral("TSWebCam"));
    PageControl1->addWidget(TSFotos);
    PageControl1->addWidget(TSWebCam);

    Foto = new QLabel(TSFotos);
    Foto->setObjectName(QStringLiteral("Foto"));
    Foto->setMinimumSize(320, 240);
    Foto->setAlignment(Qt::AlignCenter);
    BTirarFoto = botao(TSFotos, "BTirarFoto", "Tirar foto");
    BImportar = botao(TSFotos, "BImportar", "Importar");
    BAnterior = botao(TSFotos, "BAnterior", "Anterior");
    BProxima = botao(TSFotos, "BProxima", "Proxima");
    EditObsFoto = new QLineEdit(TSFotos);
    EditObsFoto->setObjectName(QStringLiteral("EditObsFoto"));
    auto* lf = new QVBoxLayout(TSFotos);
    lf->addWidget(Foto, 1);
    auto* obs = new QHBoxLayout;
    obs->addWidget(new QLabel(QString::fromUtf8("Observação da Foto:"), TSFotos));
    obs->addWidget(EditObsFoto, 1);
    lf->addLayout(obs);
    auto* bf = new QHBoxLayout;
    for (QPushButton* b : {BTirarFoto, BImportar, BAnterior, BProxima}) bf->addWidget(b);
    lf->addLayout(bf);

    Visor = new QWidget(TSWebCam);
    Visor->setObjectName(QStringLiteral("Visor"));
    Visor->setMinimumSize(320, 240);
    // Empty layout that webcamMostrar fills with the preview widget.
    new QVBoxLayout(Visor);
    EditObservacao = new QLineEdit(TSWebCam);
    EditObservacao->setObjectName(QStringLiteral("EditObservacao"));
    // Same 50 characters as the FOTOBS column.
    EditObservacao->setMaxLength(50);
    BFotografar = botao(TSWebCam, "BFotografar", "Tirar foto");
    auto* lw = new QVBoxLayout(TSWebCam);
    lw->addWidget(Visor, 1);
    auto* ow = new QHBoxLayout;
    ow->addWidget(new QLabel(QString::fromUtf8("Observação da Foto:"), TSWebCam));
    ow->addWidget(EditObservacao, 1);
    ow->addWidget(BFotografar);
    lw->addLayout(ow);
    (new QVBoxLayout(this))->addWidget(PageControl1);
    resize(520, 460);

    connect(BTirarFoto, &QPushButton::clicked, this, ui::guardado([this] { BTirarFotoClick(); }));
    connect(BImportar, &QPushButton::clicked, this, ui::guardado([this] { BImportarClick(); }));
    connect(BAnterior, &QPushButton::clicked, this, ui::guardado([this] { BAnteriorClick(); }));
    connect(BProxima, &QPushButton::clicked, this, ui::guardado([this] { BProximaClick(); }));
    connect(BFotografar, &QPushButton::clicked, this, ui::guardado([this] { BFotografarClick(); }));
    // Enter in the note field takes the photo, like the button.
    connect(EditObservacao, &QLineEdit::returnPressed, this, ui::guardado([this] { BFotografarClick(); }));
}

TFCapFotosWebcam::~TFCapFotosWebcam()
{
    // The camera goes before the form's widgets.
    delete previa_;
    previa_ = nullptr;
}

// Runs on each opening. It clears the stored flag, so WebcamGravou is true only for a photo stored
// in this opening, then checks the customer code and loads the list on the photo page.
void TFCapFotosWebcam::FormShow()
{
    CapFotosWebcam.WebcamGravou = false;
    if (!FotoClienteLer(CapFotosWebcam.WebcamCliente)) {
        // Without a customer nothing can be named or stored.
        for (QPushButton* b : {BTirarFoto, BImportar, BFotografar}) b->setEnabled(false);
        ui::Erro(QString::fromUtf8("Cliente inválido!"));
    }
    // Runs even for a bad code; the list then comes out empty.
    listaAbrir();
    PageControl1->setCurrentWidget(TSFotos);
}

// Throws for a code that is not 1 to 15 digits, so every write path stops before touching the
// database or the folder.
qint64 TFCapFotosWebcam::cliente() const
{
    const auto c = FotoClienteLer(CapFotosWebcam.WebcamCliente);
    if (!c) throw std::runtime_error("Cliente inválido!");
    return *c;
}

// Reloads the customer's rows into fotos_, sets the navigation buttons and shows the newest photo.
void TFCapFotosWebcam::listaAbrir()
{
    fotos_.clear();
    if (const auto c = FotoClienteLer(CapFotosWebcam.WebcamCliente)) {
        SqlQuery q(&DM1->ADOConnection1);
        // Newest first, so row 0 is the highest FOTCOD.
        q.setText(QStringLiteral("Select FOTCAM,FOTOBS from CLIENTE_FOTO where CLICOD = :CLI Order by FOTCOD DESC"));
        q.setParam(QStringLiteral("CLI"), *c);
        q.open();
        for (q.first(); !q.eof(); q.next())
            fotos_.push_back({q.field(QStringLiteral("FOTCAM")).asTrimmed(), q.field(QStringLiteral("FOTOBS")).asTrimmed()});
        q.close();
    }
    // Navigation is shown only with two or more photos.
    BAnterior->setVisible(fotos_.size() > 1);
    BProxima->setVisible(fotos_.size() > 1);
    // Reset before mover(0), so an empty list leaves fotoAtual at -1.
    atual_ = -1;
    mover(0);
}

// Rows out of range are ignored and leave atual_ as it was, so Anterior on the newest photo or
// Proxima on the oldest do nothing. An empty list only clears the picture.
void TFCapFotosWebcam::mover(int linha)
{
    if (fotos_.empty()) {
        Foto->clear();
        return;
    }
    if (linha < 0 || linha >= int(fotos_.size())) return;
    atual_ = linha;
    Foto->clear();
    // The row's FOTCAM is resolved to a file inside this station's photo folder, whatever folder
    // the row names.
    const QString arquivo = FotoArquivoLocal(fotos_[size_t(linha)].caminho, FotosPasta());
    // A missing or unreadable file still moves atual_ but leaves the picture blank.
    if (arquivo.isEmpty() || !QFileInfo(arquivo).isFile()) return;
    const QImage imagem(arquivo);
    // Scaled to the label's current size with the aspect ratio kept.
    if (!imagem.isNull())
        Foto->setPixmap(QPixmap::fromImage(imagem.scaled(Foto->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TFCapFotosWebcam::BTirarFotoClick()
{
    // Switches page first, so the preview has its place on screen.
    PageControl1->setCurrentWidget(TSWebCam);
    webcamMostrar();
}

void TFCapFotosWebcam::webcamMostrar()
{
    EditObservacao->clear();
    const IniFile ini(WebcamIniArquivo());
    // The index saved last time, or 0 when the file or key is absent.
    const int indice = ini.readInteger(QStringLiteral("Driver"), QStringLiteral("index"), 0);
    QString erro;
    camera_ = CameraCapturaObter(&erro);
    // Any earlier preview is dropped before a new one is made, so at most one camera view exists.
    delete previa_;
    previa_ = camera_ ? camera_->visorCriar(Visor, indice, &erro) : nullptr;
    // A missing plugin and a missing device both end here and send the user back to the photo
    // page.
    if (!previa_) {
        ui::Informar(QString::fromUtf8("Webcam não encontrada!"));
        PageControl1->setCurrentWidget(TSFotos);
        return;
    }
    Visor->layout()->addWidget(previa_);
    previa_->show();
}

// Saves the camera index the preview ended on, then closes the preview; with no preview there is
// nothing to save. previa_ is set only when camera_ was found, so camera_ is non-null here.
void TFCapFotosWebcam::webcamDeixar()
{
    if (!previa_) return;
    IniFile ini(WebcamIniArquivo());
    ini.writeInteger(QStringLiteral("Driver"), QStringLiteral("index"), camera_->indice(previa_));
    // The ini's folder is created before saving, since saveAs needs it to exist.
    QDir().mkpath(QFileInfo(WebcamIniArquivo()).absolutePath());
    ini.saveAs(WebcamIniArquivo());
    delete previa_;
    previa_ = nullptr;
}

// Reads the next FOTCOD and records it and the full file path in CapFotosWebcam, where registrar
// picks them up, then returns the path. Customer 57 with photos up to 3 gets code 4 and
// FOTOS/57-4.jpg. It throws before any file is written when the folder cannot be made.
QString TFCapFotosWebcam::arquivoPreparar(const QString& extensao)
{
    const qint64 c = cliente();
    const int codigo = FotoCodigoProximo(c);
    CapFotosWebcam.WebcamFotoCodigo = QString::number(codigo);
    if (!QDir().mkpath(FotosPasta())) throw std::runtime_error(QStringLiteral("Não foi possível criar a pasta %1").arg(FotosPasta()).toStdString());
    CapFotosWebcam.WebcamArquivo = QDir(FotosPasta()).filePath(FotoArquivoNome(c, codigo, extensao));
    return CapFotosWebcam.WebcamArquivo;
}

// Asks Db::JaGravada whether an earlier photo write of this customer matches enviado; no match
// returns false, and the caller stores a new photo. A match, or a DbError that Db::AnteriorIgualDe
// ties to the same picture, takes the stored FOTCOD, reloads the list and marks the photo as
// stored.
bool TFCapFotosWebcam::jaGravada(const QVariantMap& enviado)
{
    QVariant codigo;
    try {
        const std::optional<Db::Conferencia> antes = Db::JaGravada(FotoRegistro(cliente()), enviado);
        if (!antes) return false;
        codigo = antes->valor;
    } catch (const DbError& e) {
        const Db::Anterior* a = Db::AnteriorIgualDe(e);
        // Any other database error goes up unchanged.
        if (!a) throw;
        // The same picture, stored from an earlier opening and found only now:
        // nothing went, and its row and file are the customer's. It is listed
        // and handed back as that picture, once; taking it again is another.
        ui::ExcecaoMostrar(e);
        codigo = a->valor;
    }
    // The same picture's row is on the server: no second row, no second file.
    CapFotosWebcam.WebcamFotoCodigo = codigo.toString();
    listaAbrir();
    CapFotosWebcam.WebcamGravou = true;
    return true;
}

// Hands Db::Gravar the customer's photo key, a description, the fingerprint with its document and
// code, the insert as write step, and a check built from the expected row with FOTCOD as its
// ordering column. It then reloads the list and sets WebcamGravou.
void TFCapFotosWebcam::registrar(const QVariantMap& enviado, const QString& documento)
{
    const qint64 c = cliente();
    // The code chosen by arquivoPreparar, so row and file name carry the same number.
    const int codigo = CapFotosWebcam.WebcamFotoCodigo.toInt();
    const QString caminho = FotoCaminhoGravar(CapFotosWebcam.WebcamArquivo);
    // Both the webcam and the import take the note from the webcam page's field, cut to 50
    // characters.
    const QString observacao = EditObservacao->text().left(FotobsTamanho);
    const Db::Linha linha{QStringLiteral("CLIENTE_FOTO"), {{QStringLiteral("CLICOD"), c}},
                          {{QStringLiteral("FOTCOD"), codigo}, {QStringLiteral("FOTCAM"), caminho}, {QStringLiteral("FOTOBS"), observacao}},
                          {}, QStringLiteral("FOTCOD")};
    // The picture's number is the one its file was named for, sent with the
    // row and kept with the write's token.
    Db::Envio envio{enviado, documento, {}};
    envio.valor = QString::number(codigo);
    Db::Gravar(FotoRegistro(c), FotoOQue(c), envio,
               [&] {
                   // Runs inside Db::Gravar; its return value is the FOTCOD reported for this
                   // write.
                   FotoRegistrar(c, codigo, caminho, observacao);
                   return QVariant(codigo);
               },
               Db::ConferirLinhaAcima(linha));
    listaAbrir();
    CapFotosWebcam.WebcamGravou = true;
}

// Order matters. The fingerprint is checked before arquivoPreparar, so a settled write takes no
// new number or file. The JPEG is saved before the row, so a failed save throws before any row is
// sent.
void TFCapFotosWebcam::BFotografarClick()
{
    // A click, or Enter in the note, with no preview does nothing.
    if (!previa_ || !camera_) return;
    const QImage quadro = camera_->quadro(previa_);
    if (quadro.isNull()) throw std::runtime_error("A webcam ainda não enviou nenhuma imagem.");
    // The frame itself names this write: only the same picture stands for it.
    const QVariantMap enviado{{QStringLiteral("CLICOD"), cliente()},
                              {QStringLiteral("IMAGEM"), Resumo(QByteArray(reinterpret_cast<const char*>(quadro.constBits()), quadro.sizeInBytes()))}};
    // The fingerprint is built from the customer and the raw pixel bytes of this frame.
    if (jaGravada(enviado)) return;
    const QString arquivo = arquivoPreparar(QStringLiteral("jpg"));
    if (!quadro.save(arquivo, "JPG")) throw std::runtime_error(QStringLiteral("Não foi possível gravar %1").arg(arquivo).toStdString());
    registrar(enviado, QStringLiteral("da webcam"));
}

// Imports one existing picture file by the same path as the webcam: fingerprint from customer,
// absolute source path and file contents, then settle, number, copy into the photo folder and
// register.
void TFCapFotosWebcam::BImportarClick()
{
    QFileDialog OpenPictureDialog1(this, QString(), QString(),
                                   QStringLiteral("All (*.jpg *.bmp);;JPEG Image File (*.jpg);;Bitmaps (*.bmp);;Png (*.png *.Png)"));
    OpenPictureDialog1.setObjectName(QStringLiteral("OpenPictureDialog1"));
    OpenPictureDialog1.setFileMode(QFileDialog::ExistingFile);
    OpenPictureDialog1.setOption(QFileDialog::DontUseNativeDialog, true);
    if (ui::ModalExecutar(OpenPictureDialog1) != QDialog::Accepted) return;
    const QString origem = OpenPictureDialog1.selectedFiles().value(0);
    if (origem.isEmpty()) return;
    // Zero to ten letters or digits, so "jpg" or "Png" pass and a suffix with other characters
    // throws. A file with no suffix passes and is stored as "57-4", with no extension.
    static const QRegularExpression extensaoValida(QStringLiteral("^[A-Za-z0-9]{0,10}$"));
    const QString extensao = QFileInfo(origem).suffix();
    if (!extensaoValida.match(extensao).hasMatch()) throw std::runtime_error("Extensão de arquivo inválida.");
    QFile arquivo(origem);
    if (!arquivo.open(QIODevice::ReadOnly)) throw std::runtime_error(QStringLiteral("Não foi possível ler %1").arg(origem).toStdString());
    // The file imported (where and what it holds) names this write: importing
    // it again after a lost answer finds the row already made, whatever the note.
    const QVariantMap enviado{{QStringLiteral("CLICOD"), cliente()},
                              {QStringLiteral("ORIGEM"), QFileInfo(origem).absoluteFilePath()},
                              {QStringLiteral("IMAGEM"), Resumo(arquivo.readAll())}};
    arquivo.close();
    if (jaGravada(enviado)) return;
    const QString destino = arquivoPreparar(extensao);
    // When the chosen file already is the destination, it is neither removed nor copied. Otherwise
    // a leftover file of that name is removed first, because QFile::copy does not overwrite.
    if (QFileInfo(origem).absoluteFilePath() != QFileInfo(destino).absoluteFilePath()) {
        QFile::remove(destino);
        if (!QFile::copy(origem, destino))
            throw std::runtime_error(QStringLiteral("Não foi possível copiar %1 para %2").arg(origem, destino).toStdString());
    }
    // The source file name goes as the write's document.
    registrar(enviado, QFileInfo(origem).fileName());
}

// Runs on every close: saves the camera index and closes the preview inside ui::Protegido, then
// drops the list before the base class closes.
void TFCapFotosWebcam::done(int r)
{
    ui::Protegido([this] { webcamDeixar(); });
    fotos_.clear();
    QDialog::done(r);
}

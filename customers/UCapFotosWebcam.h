#pragma once
// The customer's photos "Capitura de Fotos - Webcam": the stored photos newest
// first, a new one from the webcam or a picture file imported, each a file in
// the folder "FOTOS" beside the executable with its row in CLIENTE_FOTO.
#include <QDialog>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class CameraCaptura;

// Inputs and outputs of the dialog.
struct CapFotosWebcamDados {
    QString WebcamCliente;        // input: the customer code
    bool WebcamGravou = false;    // output: a photo was stored
    QString WebcamFotoCodigo;     // FOTCOD of the photo being stored
    QString WebcamArquivo;        // its file
};
extern CapFotosWebcamDados CapFotosWebcam;
inline void CapFotosWebcamReiniciar() { CapFotosWebcam = CapFotosWebcamDados{}; }

// The photo folder beside the executable.
QString FotosPasta();
// The customer code as a number; nothing for anything but digits.
std::optional<qint64> FotoClienteLer(const QString& texto);
// "57-4.png": customer, photo number and the extension without its dot.
QString FotoArquivoNome(qint64 cliente, int codigo, const QString& extensao);
// The local file of a stored FOTCAM: its file name inside `pasta`, whatever
// folder (a Windows one of another workstation too) the row names. Empty when
// the name is not a plain file name.
QString FotoArquivoLocal(const QString& fotcam, const QString& pasta);
// What FOTCAM keeps of a file: its full path, or only its name when the path
// does not fit the column's 100 characters.
QString FotoCaminhoGravar(const QString& arquivo);
// The next photo number of the customer.
int FotoCodigoProximo(qint64 cliente);
// The photo's row, every value bound.
void FotoRegistrar(qint64 cliente, int codigo, const QString& caminho, const QString& observacao);
// The webcam's index kept by the workstation ("vcap.ini" [Driver] index).
QString WebcamIniArquivo();

class TFCapFotosWebcam : public QDialog {
    Q_OBJECT
public:
    explicit TFCapFotosWebcam(QWidget* parent = nullptr);
    ~TFCapFotosWebcam() override;

    QStackedWidget* PageControl1;
    QWidget *TSFotos, *TSWebCam;
    QLabel* Foto;
    QPushButton *BTirarFoto, *BImportar, *BAnterior, *BProxima;
    QLineEdit* EditObsFoto;       // "Observação da Foto:" of the page "Fotos" (no behaviour)
    QWidget* Visor;               // the live preview's place
    QLineEdit* EditObservacao;    // "Observação da Foto:" of the page "WebCam"
    QPushButton* BFotografar;     // its button: takes the photo

    void FormShow();
    void BTirarFotoClick();
    void BImportarClick();
    void BAnteriorClick() { mover(atual_ - 1); }
    void BProximaClick() { mover(atual_ + 1); }
    void BFotografarClick();
    // The row shown now (0 is the newest); -1 when there is none.
    int fotoAtual() const { return atual_; }
    int fotos() const { return int(fotos_.size()); }

protected:
    void done(int r) override;

private:
    void listaAbrir();
    void mover(int linha);
    void webcamMostrar();
    void webcamDeixar();
    // Steps shared by the webcam and the import: number, file name, row and list.
    QString arquivoPreparar(const QString& extensao);
    // Settles an earlier photo of the customer whose answer was lost; true
    // when it was this same picture and the server holds it (nothing to send).
    bool jaGravada(const QVariantMap& enviado);
    // The row under the customer's photos; a lost answer is told by its token, its number read above the mark.
    void registrar(const QVariantMap& enviado, const QString& documento);
    qint64 cliente() const;
    struct Linha {
        QString caminho, observacao;
    };
    std::vector<Linha> fotos_;
    int atual_ = -1;
    CameraCaptura* camera_ = nullptr;
    QWidget* previa_ = nullptr;
};

// The webcam on QtMultimedia behind the CameraCaptura interface.
#include "customers/CameraCaptura.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QObject>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

namespace {

// The preview owns its camera and session, so closing the page frees the device.
class Visor : public QVideoWidget {
public:
    // The camera is built from the chosen device before the session takes it. The index is stored
    // so that indice() can later say which device this preview shows.
    Visor(QWidget* pai, const QCameraDevice& dispositivo, int indice) : QVideoWidget(pai), camera(dispositivo), indice(indice)
    {
        sessao.setCamera(&camera);
        sessao.setVideoOutput(this);
    }
    ~Visor() override { camera.stop(); }
    QCamera camera;
    QMediaCaptureSession sessao;
    int indice;
};

} // namespace

class CameraQtMultimedia : public QObject, public CameraCaptura {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID CameraCaptura_iid)
    Q_INTERFACES(CameraCaptura)
public:
    QWidget* visorCriar(QWidget* pai, int indice, QString* erro) override
    {
        const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
        if (cameras.isEmpty()) {
            if (erro) *erro = QStringLiteral("nenhuma câmera");
            return nullptr;
        }
        // An index out of range falls back to the first device instead of failing.
        if (indice < 0 || indice >= cameras.size()) indice = 0;
        auto* v = new Visor(pai, cameras.at(indice), indice);
        v->camera.start();
        // If the start fails at once, the preview is deleted and the camera's own message is
        // reported. The caller gets null for both failures.
        if (v->camera.error() != QCamera::NoError) {
            if (erro) *erro = v->camera.errorString();
            delete v;
            return nullptr;
        }
        return v;
    }

    int indice(const QWidget* visor) const override
    {
        auto* v = dynamic_cast<const Visor*>(visor);
        // Any widget not made here reads as device 0.
        return v ? v->indice : 0;
    }

    QImage quadro(QWidget* visor) override
    {
        auto* v = dynamic_cast<Visor*>(visor);
        // A widget not made here, or a preview without a sink, gives a null QImage.
        if (!v || !v->videoSink()) return {};
        return v->videoSink()->videoFrame().toImage();
    }
};

#include "CameraQtMultimedia.moc"

#pragma once
// What the customer photos need of a camera. QtMultimedia is heavy, so it
// lives in a plugin beside the executable ("balcao_camera") that the photo
// dialog loads only when the operator asks for the webcam.
#include <QImage>
#include <QString>
#include <QtPlugin>

class QWidget;

class CameraCaptura {
public:
    virtual ~CameraCaptura() = default;
    // A running live preview of the camera `indice` (the first one when there
    // is no such index), owned by pai; null with the reason in `erro` when no
    // camera can be opened.
    virtual QWidget* visorCriar(QWidget* pai, int indice, QString* erro) = 0;
    // The index of the camera a preview shows.
    virtual int indice(const QWidget* visor) const = 0;
    // The frame the preview shows now; a null image before the first frame.
    virtual QImage quadro(QWidget* visor) = 0;
};

#define CameraCaptura_iid "br.com.balcao.CameraCaptura/1"
Q_DECLARE_INTERFACE(CameraCaptura, CameraCaptura_iid)

// The camera in use: the plugin, loaded on first use, or one a test installed.
// Null when the plugin cannot be loaded (erro says why).
CameraCaptura* CameraCapturaObter(QString* erro = nullptr);
// Tests name the built plugin file, or install a camera of their own (null: back to the plugin).
void CameraPluginDefinir(const QString& arquivo);
void CameraCapturaDefinir(CameraCaptura* camera);

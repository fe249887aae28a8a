#pragma once
// The customer's webcam photo.
// The screen itself comes with its subsystem; until then the dialog opens
// empty and answers nothing.

#include <QDialog>
#include <QString>

// Inputs and outputs of the dialog.
struct CapFotosWebcamDados {
    QString WebcamCliente;
};
extern CapFotosWebcamDados CapFotosWebcam;
inline void CapFotosWebcamReiniciar() { CapFotosWebcam = CapFotosWebcamDados{}; }

class TFCapFotosWebcam : public QDialog {
    Q_OBJECT
public:
    explicit TFCapFotosWebcam(QWidget* parent = nullptr);
};

#include "UCapFotosWebcam.h"

CapFotosWebcamDados CapFotosWebcam;

TFCapFotosWebcam::TFCapFotosWebcam(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FCapFotosWebcam"));
    setWindowTitle(QStringLiteral("Capitura de Fotos - Webcam"));
}

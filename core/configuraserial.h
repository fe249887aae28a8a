#pragma once
// The serial-port settings of the ESC/POS receipt printer: the settings as a
// value with their own text form (stored in EMPRESA_SAT.PARAMS) and the dialog
// TfrConfiguraSerial that edits them (the ports themselves: PortasSeriais.h).
#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QSpinBox;
class QPushButton;

struct SerialConfig {
    enum Paridade { Nenhuma, Impar, Par, Marca, Espaco };
    enum Parada { Um, UmEMeio, Dois };
    enum Controle { Nenhum, XonXoff, RtsCts, DtrDsr };

    QString porta;
    int baud = 9600;
    int dataBits = 8;
    int paridade = Nenhuma;
    int stopBits = Um;
    int handshake = Nenhum;
    bool hardFlow = false;
    bool softFlow = false;
    int sendBytesCount = 0;        // bytes sent per block, 0: all at once
    int sendBytesInterval = 0;     // milliseconds between blocks

    // Handshake and the two flow flags follow each other.
    void definirHandshake(int h);
    void definirHardFlow(bool v);
    void definirSoftFlow(bool v);

    // The line parameters as one text ("BAUD=9600 DATA=8 PARITY=N STOP=1 ..."); the port is kept apart.
    QString params() const;
    // Reads params(); unknown or missing items keep their defaults.
    static SerialConfig deParams(const QString& texto);
    bool operator==(const SerialConfig&) const = default;
};


class TfrConfiguraSerial : public QDialog {
    Q_OBJECT
public:
    // Starts from the stored parameters and the preset port.
    explicit TfrConfiguraSerial(QWidget* owner, const QString& porta = {}, const QString& params = {});

    SerialConfig Device;     // what the dialog edits; read it after "OK"

    QComboBox* cmbPortaSerial;
    QComboBox* cmbBaudRate;
    QComboBox* cmbDataBits;
    QComboBox* cmbParity;
    QComboBox* cmbStopBits;
    QComboBox* cmbHandShaking;
    QCheckBox* chHardFlow;
    QCheckBox* chSoftFlow;
    QSpinBox* seSendBytesCount;
    QSpinBox* seSendBytesInterval;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

private:
    void FormShow();
    void mostrarControle();
};

#pragma once
// The serial ports through Qt SerialPort, which lives in the plugin
// balcao_serial beside the executable: loaded when the receipt printer's
// settings first list the ports, so the program's start-up does not load
// Qt SerialPort and udev.
#include <QObject>
#include <QStringList>

struct SerialConfig;

class PortasSeriais {
public:
    virtual ~PortasSeriais() = default;
    // The system's serial ports, by their device path.
    virtual QStringList portas() const = 0;
    // Applies the settings to a QSerialPort (open or not); false when the port refuses one.
    virtual bool aplicar(QObject* porta, const SerialConfig& c) const = 0;
};

#define PortasSeriais_iid "balcao.PortasSeriais/1"
Q_DECLARE_INTERFACE(PortasSeriais, PortasSeriais_iid)

// Tests name the built plugin; the program finds it in its own folder.
void SerialPluginDefinir(const QString& arquivo);
// The plugin's interface, loaded once; null when it cannot be loaded, with the reason in erro.
PortasSeriais* PortasSeriaisCarregar(QString* erro = nullptr);

// Qt SerialPort behind the PortasSeriais interface.
#include "core/PortasSeriais.h"
#include "core/configuraserial.h"

#include <QSerialPort>
#include <QSerialPortInfo>
#include <QtPlugin>

class PortasSeriaisQt : public QObject, public PortasSeriais {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PortasSeriais_iid)
    Q_INTERFACES(PortasSeriais)
public:
    QStringList portas() const override
    {
        QStringList r;
        for (const QSerialPortInfo& i : QSerialPortInfo::availablePorts()) r << i.systemLocation();
        return r;
    }

    bool aplicar(QObject* objeto, const SerialConfig& c) const override
    {
        auto* p = qobject_cast<QSerialPort*>(objeto);
        if (!p) return false;
        static const QSerialPort::Parity paridades[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                        QSerialPort::EvenParity, QSerialPort::MarkParity,
                                                        QSerialPort::SpaceParity};
        static const QSerialPort::StopBits paradas[] = {QSerialPort::OneStop, QSerialPort::OneAndHalfStop,
                                                        QSerialPort::TwoStop};
        const QSerialPort::FlowControl fluxo = c.hardFlow   ? QSerialPort::HardwareControl
                                               : c.softFlow ? QSerialPort::SoftwareControl
                                                            : QSerialPort::NoFlowControl;
        bool ok = p->setBaudRate(c.baud);
        ok = p->setDataBits(QSerialPort::DataBits(c.dataBits)) && ok;
        ok = p->setParity(paridades[c.paridade]) && ok;
        ok = p->setStopBits(paradas[c.stopBits]) && ok;
        ok = p->setFlowControl(fluxo) && ok;
        return ok;
    }
};

#include "PortasSeriaisQt.moc"

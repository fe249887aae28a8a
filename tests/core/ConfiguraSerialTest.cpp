// The serial-port settings: their text form, the dialog, and a real port
// (a socat pseudo-terminal pair).
#include "core/configuraserial.h"
#include "core/PortasSeriais.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

TEST(ConfiguraSerial, ParamsRoundTrip)
{
    SerialConfig c;
    c.baud = 19200;
    c.dataBits = 7;
    c.paridade = SerialConfig::Par;
    c.stopBits = SerialConfig::UmEMeio;
    c.definirHandshake(SerialConfig::RtsCts);
    c.sendBytesCount = 512;
    c.sendBytesInterval = 30;
    EXPECT_EQ(c.params(), "BAUD=19200 DATA=7 PARITY=E STOP=1,5 HANDSHAKE=RTS/CTS HARDFLOW=1 SOFTFLOW=0 "
                          "SENDBYTESCOUNT=512 SENDBYTESINTERVAL=30");
    EXPECT_EQ(SerialConfig::deParams(c.params()), c);
    // Nothing stored, or rubbish: the defaults.
    for (const char* t : {"", "lixo", "BAUD=abc DATA=12 PARITY=Z STOP=9 HANDSHAKE=? SENDBYTESCOUNT=-1"})
        EXPECT_EQ(SerialConfig::deParams(t), SerialConfig{}) << t;
}

TEST(ConfiguraSerial, HandshakeAndFlowFollowEachOther)
{
    TfrConfiguraSerial d(nullptr, "/dev/ttyS0", {});
    EXPECT_EQ(d.windowTitle(), "Porta Serial");
    d.cmbHandShaking->setCurrentIndex(SerialConfig::RtsCts);
    EXPECT_TRUE(d.chHardFlow->isChecked());
    EXPECT_FALSE(d.chSoftFlow->isChecked());
    d.chSoftFlow->setChecked(true);
    EXPECT_EQ(d.cmbHandShaking->currentText(), "XON/XOFF");
    EXPECT_FALSE(d.chHardFlow->isChecked());
    d.chSoftFlow->setChecked(false);
    EXPECT_EQ(d.cmbHandShaking->currentText(), "Nenhum");
    d.cmbHandShaking->setCurrentIndex(SerialConfig::DtrDsr);
    EXPECT_FALSE(d.chHardFlow->isChecked());
    EXPECT_FALSE(d.chSoftFlow->isChecked());
}

// The ports come from the serial plugin, loaded when the dialog first lists them;
// without it the list is empty and a port can still be typed.
TEST(ConfiguraSerial, ThePortListComesFromThePlugin)
{
    SerialPluginDefinir(QDir(QDir::tempPath()).filePath("nao_existe/balcao_serial.so"));
    QString erro;
    EXPECT_EQ(PortasSeriaisCarregar(&erro), nullptr);
    EXPECT_FALSE(erro.isEmpty());
    {
        TfrConfiguraSerial d(nullptr, "/dev/ttyS7", {});
        ASSERT_EQ(d.cmbPortaSerial->count(), 1);   // the stored port alone
        EXPECT_EQ(d.cmbPortaSerial->currentText(), "/dev/ttyS7");
    }

    SerialPluginDefinir(BALCAO_SERIAL_PLUGIN);
    ASSERT_TRUE(PortasSeriaisCarregar(&erro)) << erro.toStdString();
    QStringList sistema;
    for (const QSerialPortInfo& i : QSerialPortInfo::availablePorts()) sistema << i.systemLocation();
    TfrConfiguraSerial d(nullptr, {}, {});
    QStringList lista;
    for (int i = 0; i < d.cmbPortaSerial->count(); ++i) lista << d.cmbPortaSerial->itemText(i);
    EXPECT_EQ(lista, sistema);
    QObject outro;
    EXPECT_FALSE(PortasSeriaisCarregar()->aplicar(&outro, SerialConfig{}));
}

TEST(ConfiguraSerial, DialogOnAPseudoTerminalPair)
{
    SerialPluginDefinir(BALCAO_SERIAL_PLUGIN);
    PortasSeriais* portas = PortasSeriaisCarregar();
    ASSERT_TRUE(portas);
    const QString socat = QStandardPaths::findExecutable("socat");
    if (socat.isEmpty()) GTEST_SKIP() << "socat is not installed";
    QTemporaryDir dir;
    const QString a = dir.filePath("a"), b = dir.filePath("b");
    QProcess par;
    par.start(socat, {"pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b});
    for (int i = 0; i < 100 && !(QFileInfo::exists(a) && QFileInfo::exists(b)); ++i) QThread::msleep(20);
    ASSERT_TRUE(QFileInfo::exists(a) && QFileInfo::exists(b));

    // The dialog starts from what is stored and the preset port.
    const QString guardado = "BAUD=4800 DATA=8 PARITY=N STOP=1 HANDSHAKE=NENHUM HARDFLOW=0 SOFTFLOW=0 "
                             "SENDBYTESCOUNT=0 SENDBYTESINTERVAL=0";
    TfrConfiguraSerial d(nullptr, a, guardado);
    EXPECT_EQ(d.cmbPortaSerial->currentText(), a);
    EXPECT_EQ(d.cmbBaudRate->currentText(), "4800");
    // A pseudo-terminal takes baud rate, stop bits and flow control (not 7 bits or parity).
    d.cmbBaudRate->setCurrentText("19200");
    d.cmbStopBits->setCurrentIndex(SerialConfig::Dois);
    d.chHardFlow->setChecked(true);
    d.seSendBytesCount->setValue(64);
    d.BitBtn1->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.Device.porta, a);

    // The settings reach the port and it carries data to the other end.
    QSerialPort porta(QFileInfo(a).canonicalFilePath());
    ASSERT_TRUE(porta.open(QIODevice::ReadWrite)) << porta.errorString().toStdString();
    ASSERT_TRUE(portas->aplicar(&porta, SerialConfig::deParams(d.Device.params())));
    EXPECT_EQ(porta.baudRate(), 19200);
    EXPECT_EQ(porta.stopBits(), QSerialPort::TwoStop);
    EXPECT_EQ(porta.flowControl(), QSerialPort::HardwareControl);
    ASSERT_TRUE(portas->aplicar(&porta, SerialConfig{}));
    QSerialPort outra(QFileInfo(b).canonicalFilePath());
    ASSERT_TRUE(outra.open(QIODevice::ReadWrite));
    porta.write("\x1b@ola");
    ASSERT_TRUE(porta.waitForBytesWritten(1000));
    QByteArray recebido;
    for (int i = 0; i < 50 && recebido.size() < 5; ++i)
        if (outra.waitForReadyRead(50)) recebido += outra.readAll();
    EXPECT_EQ(recebido, QByteArray("\x1b@ola"));

    // A second dialog on the same values shows them back; Cancel changes nothing.
    TfrConfiguraSerial e(nullptr, d.Device.porta, d.Device.params());
    EXPECT_EQ(e.Device, d.Device);
    EXPECT_EQ(e.cmbHandShaking->currentText(), "RTS/CTS");
    EXPECT_EQ(e.cmbStopBits->currentText(), "2");
    EXPECT_EQ(e.seSendBytesCount->value(), 64);
    e.BitBtn2->click();
    EXPECT_EQ(e.result(), QDialog::Rejected);
    par.terminate();
    par.waitForFinished(2000);
}

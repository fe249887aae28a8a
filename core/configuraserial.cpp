/*
 * Edits a serial port's settings, kept as one text of KEY=value pairs. SerialConfig::deParams
 * turns the text into fields, the TfrConfiguraSerial dialog shows them and writes every widget
 * change straight back into its Device, and params() turns Device back into text. Parity, stop
 * bits and handshake are stored as indices shared by the name tables here and by the combo boxes'
 * item order, so each table and its combo must keep the same order. The list of ports comes from a
 * plugin whose file SerialPluginDefinir sets before PortasSeriaisCarregar is called.
 */
#include "configuraserial.h"
#include "PortasSeriais.h"

#include "platform/ui/PluginCarregar.h"
#include "platform/ui/Ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Index order matches cmbParity (None, Odd, Even, Mark, Space): paridade 2 is written and read as
// "E".
const char* const kParidade[] = {"N", "O", "E", "M", "S"};
const char* const kParada[] = {"1", "1,5", "2"};
// Indexed by the handshake value, and in the same order as cmbHandShaking, whose index is passed
// straight to definirHandshake.
const char* const kControle[] = {"NENHUM", "XON/XOFF", "RTS/CTS", "DTR/DSR"};

// Index of `v` in `lista`, ignoring case, or `padrao` when there is no match. For example "e" in
// kParidade gives 2 and "X" gives `padrao`, so a bad value in the text keeps the field as it was.
template <size_t N>
int posicao(const char* const (&lista)[N], const QString& v, int padrao)
{
    for (size_t i = 0; i < N; ++i)
        if (v.compare(QLatin1String(lista[i]), Qt::CaseInsensitive) == 0) return int(i);
    return padrao;
}
}

namespace {
// Empty until SerialPluginDefinir is called; PortasSeriaisCarregar passes whatever it holds at
// that moment.
QString serialPluginArquivo;
}

void SerialPluginDefinir(const QString& arquivo) { serialPluginArquivo = arquivo; }

PortasSeriais* PortasSeriaisCarregar(QString* erro)
{
    return PluginInterface<PortasSeriais>(QStringLiteral("balcao_serial"), serialPluginArquivo, erro);
}

void SerialConfig::definirHandshake(int h)
{
    // A value outside the range falls back to Nenhum, so params() can always index kControle. Both
    // flags follow from the handshake: DTR/DSR leaves both false.
    handshake = (h >= Nenhum && h <= DtrDsr) ? h : Nenhum;
    hardFlow = handshake == RtsCts;
    softFlow = handshake == XonXoff;
}

void SerialConfig::definirHardFlow(bool v)
{
    // RTS/CTS and XON/XOFF exclude each other: checking HardFlow replaces XON/XOFF. Unchecking
    // clears the handshake only when it is RTS/CTS, so unchecking HardFlow under XON/XOFF or
    // DTR/DSR changes nothing.
    if (v) definirHandshake(RtsCts);
    else if (handshake == RtsCts) definirHandshake(Nenhum);
}

void SerialConfig::definirSoftFlow(bool v)
{
    if (v) definirHandshake(XonXoff);
    else if (handshake == XonXoff) definirHandshake(Nenhum);
}

QString SerialConfig::params() const
{
    // paridade, stopBits and handshake index the tables directly and must be in range. deParams
    // and the combo handlers keep them so.
    return QStringLiteral("BAUD=%1 DATA=%2 PARITY=%3 STOP=%4 HANDSHAKE=%5 HARDFLOW=%6 SOFTFLOW=%7 "
                          "SENDBYTESCOUNT=%8 SENDBYTESINTERVAL=%9")
        .arg(baud)
        .arg(dataBits)
        .arg(QLatin1String(kParidade[paridade]))
        .arg(QLatin1String(kParada[stopBits]))
        .arg(QLatin1String(kControle[handshake]))
        .arg(hardFlow ? 1 : 0)
        .arg(softFlow ? 1 : 0)
        .arg(sendBytesCount)
        .arg(sendBytesInterval);
}

SerialConfig SerialConfig::deParams(const QString& texto)
{
    SerialConfig c;
    // Fields start at SerialConfig's defaults. Unknown keys, items without '=' and values out of
    // range leave the field unchanged. When a key is repeated, the last valid value wins. "1,5"
    // holds no space, so it survives the split.
    for (const QString& item : texto.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString chave = item.section(QLatin1Char('='), 0, 0).toUpper();
        const QString v = item.section(QLatin1Char('='), 1);
        bool ok = false;
        const int n = v.toInt(&ok);
        // Numeric keys require a whole number. The limits on counts and intervals match the spin
        // box ranges, so a value read here is always shown unclamped.
        if (chave == QLatin1String("BAUD") && ok && n > 0) c.baud = n;
        else if (chave == QLatin1String("DATA") && ok && n >= 5 && n <= 8) c.dataBits = n;
        else if (chave == QLatin1String("PARITY")) c.paridade = posicao(kParidade, v, c.paridade);
        else if (chave == QLatin1String("STOP")) c.stopBits = posicao(kParada, v, c.stopBits);
        else if (chave == QLatin1String("HANDSHAKE")) c.definirHandshake(posicao(kControle, v, c.handshake));
        else if (chave == QLatin1String("SENDBYTESCOUNT") && ok && n >= 0 && n <= 999999) c.sendBytesCount = n;
        else if (chave == QLatin1String("SENDBYTESINTERVAL") && ok && n >= 0 && n <= 9999) c.sendBytesInterval = n;
    }
    // HARDFLOW and SOFTFLOW follow from the handshake, which the text always carries.
    return c;
}

TfrConfiguraSerial::TfrConfiguraSerial(QWidget* owner, const QString& porta, const QString& params)
    : QDialog(owner, Qt::Tool)
{
    setObjectName(QStringLiteral("frConfiguraSerial"));
    setWindowTitle(QStringLiteral("Porta Serial"));
    // The port is taken from `porta`, not from the text, because params() never writes it.
    Device = SerialConfig::deParams(params);
    Device.porta = porta.trimmed();

    cmbPortaSerial = new QComboBox(this);
    cmbPortaSerial->setEditable(true);
    // Without the plugin the list is empty; the port can still be typed.
    if (const PortasSeriais* p = PortasSeriaisCarregar()) cmbPortaSerial->addItems(p->portas());
    cmbBaudRate = new QComboBox(this);
    cmbBaudRate->setEditable(true);
    // The combo is editable, so a rate missing from this list can still be typed, and FormShow
    // shows one read from the text.
    for (int b : {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200})
        cmbBaudRate->addItem(QString::number(b));
    cmbDataBits = new QComboBox(this);
    cmbDataBits->addItems({QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")});
    cmbParity = new QComboBox(this);
    cmbParity->addItems({QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even"), QStringLiteral("Mark"),
                         QStringLiteral("Space")});
    cmbStopBits = new QComboBox(this);
    cmbStopBits->addItems({QStringLiteral("1"), QStringLiteral("1,5"), QStringLiteral("2")});
    cmbHandShaking = new QComboBox(this);
    cmbHandShaking->addItems({QStringLiteral("Nenhum"), QStringLiteral("XON/XOFF"), QStringLiteral("RTS/CTS"),
                              QStringLiteral("DTR/DSR")});
    chHardFlow = new QCheckBox(QStringLiteral("HardFlow"), this);
    chSoftFlow = new QCheckBox(QStringLiteral("SoftFlow"), this);
    seSendBytesCount = new QSpinBox(this);
    seSendBytesCount->setRange(0, 999999);
    seSendBytesInterval = new QSpinBox(this);
    seSendBytesInterval->setRange(0, 9999);
    BitBtn1 = new QPushButton(QStringLiteral("&OK"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Cancelar"), this);

    auto* form = new QFormLayout;
    auto rotulo = [this](const QString& t, QWidget* w) {
        auto* l = new QLabel(t, this);
        l->setBuddy(w);
        return l;
    };
    form->addRow(rotulo(QStringLiteral("&Porta Serial"), cmbPortaSerial), cmbPortaSerial);
    form->addRow(rotulo(QStringLiteral("&Baud rate (Bits por Segundo)"), cmbBaudRate), cmbBaudRate);
    form->addRow(rotulo(QStringLiteral("&Data Bits (Bits de Dados)"), cmbDataBits), cmbDataBits);
    form->addRow(rotulo(QStringLiteral("&Parity (Paridade)"), cmbParity), cmbParity);
    form->addRow(rotulo(QStringLiteral("&Stop Bits (Bits de Parada)"), cmbStopBits), cmbStopBits);
    form->addRow(rotulo(QStringLiteral("&Handshaking (Controle de Fluxo)"), cmbHandShaking), cmbHandShaking);
    auto* fluxo = new QHBoxLayout;
    fluxo->addWidget(chHardFlow);
    fluxo->addWidget(chSoftFlow);
    form->addRow(fluxo);
    auto* envio = new QGroupBox(QStringLiteral("Envio de Dados"), this);
    auto* envioForm = new QFormLayout(envio);
    envioForm->addRow(QStringLiteral("Buffer de Envio:"), seSendBytesCount);
    envioForm->addRow(QStringLiteral("Espera Buffer:"), seSendBytesInterval);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BitBtn1);
    botoes->addWidget(BitBtn2);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(envio);
    v->addLayout(botoes);

    // Runs before the connects below. Filling and setting the widgets, including addItems, which
    // picks the first port, therefore never writes back into Device and cannot replace the port
    // that was read.
    FormShow();

    // Every change reaches the device at once.
    connect(cmbPortaSerial, &QComboBox::currentTextChanged, this, ui::guardado([this](const QString& t) {
        Device.porta = t.trimmed();
    }));
    connect(cmbBaudRate, &QComboBox::currentTextChanged, this, ui::guardado([this](const QString& t) {
        bool ok = false;
        const int n = t.trimmed().toInt(&ok);
        if (ok && n > 0) Device.baud = n;
    }));
    connect(cmbDataBits, &QComboBox::currentIndexChanged, this, ui::guardado([this](int) {
        Device.dataBits = cmbDataBits->currentText().toInt();
    }));
    // qMax guards against index -1, which a combo reports when it has no current item.
    connect(cmbParity, &QComboBox::currentIndexChanged, this, ui::guardado([this](int i) { Device.paridade = qMax(0, i); }));
    connect(cmbStopBits, &QComboBox::currentIndexChanged, this, ui::guardado([this](int i) { Device.stopBits = qMax(0, i); }));
    connect(cmbHandShaking, &QComboBox::currentIndexChanged, this, ui::guardado([this](int i) {
        Device.definirHandshake(i);
        // Each control change rewrites the handshake and both flags, then re-shows all three so
        // the widgets agree with Device.
        mostrarControle();
    }));
    connect(chHardFlow, &QCheckBox::toggled, this, ui::guardado([this](bool b) {
        Device.definirHardFlow(b);
        mostrarControle();
    }));
    connect(chSoftFlow, &QCheckBox::toggled, this, ui::guardado([this](bool b) {
        Device.definirSoftFlow(b);
        mostrarControle();
    }));
    connect(seSendBytesCount, &QSpinBox::valueChanged, this, ui::guardado([this](int n) { Device.sendBytesCount = n; }));
    connect(seSendBytesInterval, &QSpinBox::valueChanged, this,
            ui::guardado([this](int n) { Device.sendBytesInterval = n; }));
    // Device already holds every edit when the dialog closes, whether by OK or Cancel.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrConfiguraSerial::FormShow()
{
    // A port missing from the plugin's list is put at the top, so it appears as an item rather
    // than only as edited text.
    if (!Device.porta.isEmpty() && cmbPortaSerial->findText(Device.porta) < 0) cmbPortaSerial->insertItem(0, Device.porta);
    cmbPortaSerial->setCurrentText(Device.porta);
    const int b = cmbBaudRate->findText(QString::number(Device.baud));
    if (b >= 0) cmbBaudRate->setCurrentIndex(b);
    else cmbBaudRate->setCurrentText(QString::number(Device.baud));
    cmbDataBits->setCurrentIndex(cmbDataBits->findText(QString::number(Device.dataBits)));
    cmbParity->setCurrentIndex(Device.paridade);
    cmbStopBits->setCurrentIndex(Device.stopBits);
    seSendBytesCount->setValue(Device.sendBytesCount);
    seSendBytesInterval->setValue(Device.sendBytesInterval);
    mostrarControle();
}

void TfrConfiguraSerial::mostrarControle()
{
    // Blocking the signals keeps the handlers above from running again while the widgets are set.
    // Without the blockers, setChecked would call definirHardFlow or definirSoftFlow and
    // mostrarControle again from inside itself.
    const QSignalBlocker a(cmbHandShaking), b(chHardFlow), c(chSoftFlow);
    cmbHandShaking->setCurrentIndex(Device.handshake);
    chHardFlow->setChecked(Device.hardFlow);
    chSoftFlow->setChecked(Device.softFlow);
}

#pragma once
// The workstation settings form: the options of the executable's ini file, the
// printers of the company and of the user, the company's SAT receipt settings
// and the NFC-e token. Opened modally from the sale screen's menu.
#include <QDialog>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QWidget;
class IniFile;

// A radio group that stores the index of its chosen option (-1: none).
class TRadioGroup : public QWidget {
    Q_OBJECT
public:
    TRadioGroup(const QString& titulo, const QStringList& opcoes, QWidget* parent = nullptr);
    int itemIndex() const;
    void setItemIndex(int i);
signals:
    void changed(int index);
private:
    QButtonGroup* grupo_;
    QGroupBox* caixa_;
};

// What the form reads from its caller and the machine.
struct ConfigVars {
    int VendedorLoginNivel = 0;                     // level of the salesperson login's user
    std::function<QStringList()> impressoras;       // empty: the printers of CUPS
};
extern ConfigVars Config;
void ConfigReiniciar();

// One ini key of the form.
struct ConfigChave {
    enum Tipo { Booleano, Indice, Inteiro, Texto };
    const char* secao;
    const char* chave;
    Tipo tipo;
    const char* padrao;
    const char* controle;     // the control's object name
    const char* legenda;
};
const std::vector<ConfigChave>& ConfigChaves();

class TFConfig : public QDialog {
    Q_OBJECT
public:
    explicit TFConfig(QWidget* owner = nullptr);

    // Controls by the names the rest of the program knows them by.
    QWidget* controle(const QString& nome) const { return controles_.value(nome); }
    QCheckBox* check(const QString& nome) const;
    QComboBox* combo(const QString& nome) const;
    TRadioGroup* radio(const QString& nome) const;
    QLineEdit* edit(const QString& nome) const;
    QSpinBox* spin(const QString& nome) const;

    QTabWidget* abas;
    QGroupBox* sGroupBox1;
    QRadioButton* sRadioButton1;   // "Usar Fortes"
    QRadioButton* sRadioButton2;   // "Usar EscPos"
    QPlainTextEdit* sMemo1;        // "Assinatura"
    QLineEdit* cxTextEdit1;        // "ID Token"
    QLineEdit* cxTextEdit2;        // "Código CSC"
    QPushButton* cxButton1;        // "Confirmar"
    QPushButton* cxButton2;        // "Salvar"
    QPushButton* sBitBtn3;         // serial-port settings

    QString Params() const { return params_; }

    void FormShow();
    void cxButton1Click();
    void cxButton2Click();
    void sBitBtn3Click();
    void TabNfeShow();

private:
    void montar();
    void regrasAplicar();
    QString valorIni(const ConfigChave& c) const;
    void valorIniDefinir(const ConfigChave& c, const QString& v);
    void iniLer(const IniFile& ini);
    void satLer();

    QMap<QString, QWidget*> controles_;
    QMap<QString, QString> iniCarregado_;   // "secao/chave" -> the control's value after reading
    QString params_;
    QString impUsuarioMostrada_, impEmpresaCarregada_, impVendaCarregada_;
    bool nfeLido_ = false;
};

// The rights check of the menu entry: USUACESSA of module 63 for the session user.
QString ConfigAcessoLer();
// The menu entry: rights check ("Usuario sem permissão!" when refused), then
// the form, modally. True when the form was shown (the caller then reads its options again).
bool ConfigMenuExecutar(QWidget* owner);

// The workstation settings form against the fake database and a temporary ini.
#include "core/Sessao.h"
#include "core/UConfiguracoes.h"
#include "core/UDM1.h"
#include "core/configuraserial.h"
#include "platform/ini/IniFile.h"
#include "platform/paths/Paths.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QStringList kColunas{"IMPUSU", "MODELO", "ARQLOG", "NOMDLL", "TIPAMB", "PAGCOD", "DADENT", "EHUTF8", "SALCFE",
                           "TIPREG", "REGISS", "RATISS", "PORTIM", "PARAMS", "LARIMP", "TOPIMP", "FUNIMP", "ESQIMP",
                           "DIRIMP", "USAFOR", "PREVIE", "PRINOM", "XMLVEN", "XLMCAN", "CODATI", "ASSINA", "IMPEMP",
                           "NOMEIMP1"};

struct AmbienteConfig {
    AmbienteConfig()
    {
        SessaoReiniciar();
        ConfigReiniciar();
        Paths::definirPastaPrograma(dir.path());
        Sessao.EmpresaCodigo = 3;
        Sessao.UsuarioCodigo = 12;
        Config.impressoras = [] { return QStringList{"Caixa", "Escritorio", "Deposito"}; };
        DM1 = &dm;
    }
    ~AmbienteConfig()
    {
        DM1 = nullptr;
        ConfigReiniciar();
        Paths::definirPastaPrograma({});   // the next one's DM1 reads the ConfigDB.ini beside the program
    }

    void satLinha(const QVariantList& valores) { db.on("from USUARIO U").row(kColunas, valores); }
    QVariantList linhaPadrao() const
    {
        return {"Caixa", 1, "log.txt", "/opt/sat.so", 0, 2, "0.07", 1, 0, 0, 3, 1, "/dev/ttyS0",
                "BAUD=9600 DATA=8 PARITY=N STOP=1 HANDSHAKE=NENHUM HARDFLOW=0 SOFTFLOW=0 SENDBYTESCOUNT=0 SENDBYTESINTERVAL=0",
                80, 1, 2, 3, 4, 0, 1, "Caixa", "/x/v", "/x/c", "123'4", "assin", "Escritorio", "Deposito"};
    }
    QByteArray ini() const
    {
        QFile f(Paths::iniPrograma());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    void iniEscrever(const QByteArray& b)
    {
        QFile f(Paths::iniPrograma());
        f.open(QIODevice::WriteOnly);
        f.write(b);
    }

    QTemporaryDir dir;
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
};

} // namespace

TEST(Configuracoes, ConfirmWithoutChangesLeavesIniAndPrintersAlone)
{
    AmbienteConfig amb;
    // Odd spacing, LF endings, unknown keys and comments must survive untouched.
    const QByteArray original = QString::fromUtf8(
        "; estação 4\n[Impressão]\nmodelo = 2\nmodvisual=1\n[Telas]\nFinanc=0\nDescInd=Indicação\nPesqCli=2\n"
        "Outra=abc\n[Conf]\nQDIAVEX=15\nINDICOBRIG=1\nindica=1\n[Impressao]\nIMPRESORA40C=Escritorio\n[Extra]\nx=1\n").toUtf8();
    amb.iniEscrever(original);
    amb.satLinha(amb.linhaPadrao());
    TFConfig f;
    f.show();
    EXPECT_EQ(f.combo("ComboBox1")->currentIndex(), 2);
    EXPECT_FALSE(f.check("sCheckBox4")->isChecked());
    EXPECT_EQ(f.edit("Edit10")->text(), QString::fromUtf8("Indicação"));
    EXPECT_EQ(f.radio("sRadioGroup1")->itemIndex(), 2);
    EXPECT_EQ(f.spin("sCurrencyEdit1")->value(), 15);
    EXPECT_EQ(f.combo("sComboBox2")->currentText(), "Escritorio");
    EXPECT_EQ(f.combo("sComboBox1")->currentText(), "Caixa");
    EXPECT_EQ(f.combo("sComboBox5")->currentText(), "Deposito");
    const auto leitura = amb.db.callsWith("from USUARIO U");
    ASSERT_EQ(leitura.size(), 1u);
    EXPECT_TRUE(leitura[0].contains("left join EMPRESA_SAT on EMPCOD=3\nleft join PARAMPROG P on P.EMPCODIGO=3\nwhere USUCOD=12"));

    amb.db.clearCalls();
    f.cxButton1->click();
    EXPECT_EQ(amb.ini(), original);
    EXPECT_TRUE(amb.db.callsWith("PARAMPROG").empty());
    EXPECT_TRUE(amb.db.callsWith("Update USUARIO").empty());
    // The SAT row is written back with the values it had.
    const auto sat = amb.db.callsWith("EMPRESA_SAT");
    ASSERT_EQ(sat.size(), 1u);
    EXPECT_TRUE(sat[0].contains(" Update EMPRESA_SAT SET MODELO=1,ARQLOG='log.txt',NOMDLL='/opt/sat.so',TIPAMB=0,PAGCOD=2,"
                                "EHUTF8='1',DADENT=0.07,SALCFE='0',TIPREG=0,REGISS=3,RATISS=1,PORTIM='/dev/ttyS0',LARIMP=80,"
                                "TOPIMP=1,FUNIMP=2,ESQIMP=3,DIRIMP=4,USAFOR=0,PREVIE='1',PRINOM='Caixa',PARAMS='BAUD=9600"));
    EXPECT_TRUE(sat[0].contains(",CODATI='123''4',ASSINA='assin' Where EMPCOD=3"));
    EXPECT_TRUE(sat[0].contains("INSERT INTO EMPRESA_SAT(EMPCOD,MODELO,ARQLOG,NOMDLL,TIPAMB,PAGCOD,EHUTF8,DADENT,SALCFE,"
                                "TIPREG,REGISS,RATISS,PORTIM,LARIMP,TOPIMP,FUNIMP,ESQIMP,DIRIMP,USAFOR,PREVIE,PRINOM,PARAMS,"
                                "XMLVEN,XLMCAN,CODATI,ASSINA)VALUES(3,1,'log.txt'"));
    EXPECT_TRUE(amb.operador.messages().empty());
}

TEST(Configuracoes, EveryKeyRoundTrips)
{
    AmbienteConfig amb;
    amb.satLinha(amb.linhaPadrao());
    QMap<QString, QString> escritos;
    {
        TFConfig f;
        f.show();
        // Every control away from its default.
        for (const ConfigChave& c : ConfigChaves()) {
            // Infomar Indicação and Retirado por stay on: the obligatory boxes force them.
            if (QByteArray(c.controle) == "sCheckBox9" || QByteArray(c.controle) == "sCheckBox10") continue;
            QWidget* w = f.controle(QString::fromUtf8(c.controle));
            switch (c.tipo) {
            case ConfigChave::Booleano: qobject_cast<QCheckBox*>(w)->setChecked(QByteArray(c.padrao) != "1"); break;
            case ConfigChave::Inteiro: qobject_cast<QSpinBox*>(w)->setValue(7); break;
            case ConfigChave::Indice:
                if (auto* r = qobject_cast<TRadioGroup*>(w)) r->setItemIndex(QByteArray(c.padrao) == "0" ? 1 : 0);
                else qobject_cast<QComboBox*>(w)->setCurrentIndex(QByteArray(c.padrao) == "0" ? 1 : 0);
                break;
            case ConfigChave::Texto:
                if (auto* cb = qobject_cast<QComboBox*>(w)) cb->setCurrentText("Deposito");
                else qobject_cast<QLineEdit*>(w)->setText(QString::fromUtf8("D'Ávila; x=1"));
                break;
            }
        }
        f.cxButton1->click();
    }
    const IniFile ini(Paths::iniPrograma());
    EXPECT_TRUE(ini.sectionExists(QString::fromUtf8("Impressão")));
    EXPECT_TRUE(ini.sectionExists("Impressao"));
    EXPECT_EQ(ini.readString("Impressao", "IMPRESORA40C"), "Deposito");
    EXPECT_EQ(ini.readString("Telas", "DescInd"), QString::fromUtf8("D'Ávila; x=1"));
    EXPECT_EQ(ini.readString("Telas", "Financ"), "0");
    EXPECT_EQ(ini.readString("Telas", "APLIPROD"), "1");
    EXPECT_EQ(ini.readString("Telas", "TipPag"), "0");
    EXPECT_EQ(ini.readString(QString::fromUtf8("Impressão"), "modvisual"), "0");
    EXPECT_EQ(ini.readString("Conf", "QDIAVEX"), "7");
    // A new form shows exactly what was saved, and confirming it again changes nothing.
    const QByteArray salvo = amb.ini();
    TFConfig g;
    g.show();
    for (const ConfigChave& c : ConfigChaves()) {
        if (QByteArray(c.controle) == "sCheckBox9" || QByteArray(c.controle) == "sCheckBox10") continue;
        EXPECT_TRUE(ini.valueExists(QString::fromUtf8(c.secao), QString::fromUtf8(c.chave))) << c.chave;
    }
    EXPECT_TRUE(g.check("sCheckBox28")->isChecked());
    EXPECT_EQ(g.radio("sRadioGroup2")->itemIndex(), 0);
    g.cxButton1->click();
    EXPECT_EQ(amb.ini(), salvo);
    // The company's printer changed to the chosen one, quoted.
    const auto emp = amb.db.callsWith("UPDATE PARAMPROG");
    ASSERT_EQ(emp.size(), 1u);
    // One save, one transaction: the company's printer goes with the SAT row.
    EXPECT_TRUE(emp[0].sql.startsWith("SET XACT_ABORT ON;\nBEGIN TRANSACTION;\nUPDATE PARAMPROG SET NOMEIMP='Deposito' WHERE EMPCODIGO=3\n"))
        << emp[0].sql.toStdString();
    EXPECT_TRUE(emp[0].sql.contains(" Update EMPRESA_SAT SET "));
    EXPECT_TRUE(emp[0].sql.endsWith("COMMIT TRANSACTION;")) << emp[0].sql.toStdString();
    EXPECT_FALSE(emp[0].token.isEmpty());
}

TEST(Configuracoes, RfdLinesAreEmptiedOnSave)
{
    AmbienteConfig amb;
    amb.iniEscrever("[RFD]\r\nSH_Linha1=abc\r\nSH_Linha2=\r\n");
    amb.satLinha(amb.linhaPadrao());
    TFConfig f;
    f.show();
    f.cxButton1->click();
    EXPECT_EQ(amb.ini(), QByteArray("[RFD]\r\nSH_Linha1=\r\nSH_Linha2=\r\n"));
}

TEST(Configuracoes, UserPrinterFallsBackToCompanyThenFirstPrinter)
{
    struct Caso { const char* usuario; const char* empresa; const char* esperado; };
    const Caso casos[] = {{"Caixa", "Escritorio", "Caixa"}, {"", "Escritorio", "Escritorio"}, {"", "", "Caixa"}};
    for (const auto& c : casos) {
        AmbienteConfig amb;
        QVariantList l = amb.linhaPadrao();
        l[0] = c.usuario;
        l[26] = c.empresa;
        amb.satLinha(l);
        TFConfig f;
        f.show();
        EXPECT_EQ(f.combo("sComboBox1")->currentText(), c.esperado);
        f.cxButton1->click();
        EXPECT_TRUE(amb.db.callsWith("Update USUARIO").empty()) << "shown, not chosen";
        f.combo("sComboBox1")->setCurrentText("Deposito");
        f.cxButton1->click();
        ASSERT_EQ(amb.db.callsWith("Update USUARIO").size(), 1u);
        EXPECT_TRUE(amb.db.callsWith("Update USUARIO").at(0).contains("Update USUARIO Set NOMEIMP='Deposito' where USUCOD=12"));
    }
}

TEST(Configuracoes, CompanyWithoutSatRowAndBadVersion)
{
    AmbienteConfig amb;
    amb.db.on("from USUARIO U").rows(kColunas, {});
    TFConfig f;
    f.show();
    EXPECT_TRUE(f.sRadioButton2->isChecked()) << "no row: ESC/POS";
    amb.db.clearCalls();
    f.edit("sEdit17")->setText("0,08");
    f.edit("sEdit19")->setText("'; drop table X --");
    f.cxButton1->click();
    const auto sat = amb.db.callsWith("EMPRESA_SAT");
    ASSERT_EQ(sat.size(), 1u);
    EXPECT_TRUE(sat[0].contains("DADENT=0.08"));
    EXPECT_TRUE(sat[0].contains("CODATI='''; drop table X --'"));

    amb.db.clearCalls();
    const QByteArray antes = amb.ini();
    f.edit("sEdit17")->setText("1; drop table X");
    f.check("sCheckBox4")->setChecked(false);
    f.cxButton1->click();
    EXPECT_EQ(amb.operador.last(), QString::fromUtf8("Versão inválida!"));
    EXPECT_TRUE(amb.db.calls().empty());
    EXPECT_EQ(amb.ini(), antes) << "nothing saved on bad input";
}

TEST(Configuracoes, LevelAboveTwoHidesTheScreenOptionsButKeepsThem)
{
    AmbienteConfig amb;
    amb.satLinha(amb.linhaPadrao());
    amb.iniEscrever("[Telas]\r\nFinanc=0\r\nDescInd=abc\r\n");
    Config.VendedorLoginNivel = 3;
    TFConfig f;
    f.show();
    f.show();
    f.abas->setCurrentIndex(0);
    for (const char* n : {"sCheckBox2", "sCheckBox4", "sCheckBox5", "sCheckBox6", "sCheckBox7", "sCheckBox8",
                          "sCheckBox9", "sCheckBox10", "sCheckBox11", "Edit10", "Label10"})
        EXPECT_FALSE(f.controle(n)->isVisible()) << n;
    EXPECT_TRUE(f.check("sCheckBox12")->isVisible());
    f.check("sCheckBox12")->setChecked(false);
    f.cxButton1->click();
    const IniFile ini(Paths::iniPrograma());
    EXPECT_EQ(ini.readString("Telas", "Financ"), "0");
    EXPECT_EQ(ini.readString("Telas", "DescInd"), "abc");
    EXPECT_EQ(ini.readString("Telas", "GRADE"), "0");
}

TEST(Configuracoes, CheckBoxRules)
{
    AmbienteConfig amb;
    amb.satLinha(amb.linhaPadrao());
    amb.iniEscrever("[Conf]\r\nEstoque=0\r\n");
    TFConfig f;
    f.show();
    EXPECT_TRUE(f.sGroupBox1->isEnabled());
    f.check("sCheckBox7")->click();   // Conferencia off
    EXPECT_FALSE(f.sGroupBox1->isEnabled());
    EXPECT_FALSE(f.check("sCheckBox21")->isChecked());
    EXPECT_TRUE(f.check("sCheckBox22")->isChecked());
    // Indicador obrigatorio forces Infomar Indicação; Retirado por Obrigatório forces Retirado por.
    f.check("sCheckBox9")->click();
    EXPECT_FALSE(f.check("sCheckBox9")->isChecked());
    f.check("sCheckBox49")->click();
    EXPECT_TRUE(f.check("sCheckBox9")->isChecked());
    f.check("sCheckBox9")->click();
    EXPECT_TRUE(f.check("sCheckBox9")->isChecked());
    f.check("sCheckBox10")->click();
    EXPECT_TRUE(f.check("sCheckBox10")->isChecked()) << "RetiradoOB is on by default";
    f.cxButton1->click();
    const IniFile ini(Paths::iniPrograma());
    EXPECT_EQ(ini.readString("Telas", "Conf"), "0");
    EXPECT_EQ(ini.readString("Conf", "Estoque"), "0") << "kept while disabled";
    EXPECT_EQ(ini.readString("Conf", "INDICOBRIG"), "1");
}

TEST(Configuracoes, NfceTokenReadOnShowAndSaved)
{
    AmbienteConfig amb;
    amb.satLinha(amb.linhaPadrao());
    amb.db.on("FROM EMPRESA_NFE").row({"TOKEN", "IDToken"}, {"CSC1", "000001"});
    TFConfig f;
    f.show();
    // The two secrets of the form are typed in password mode.
    for (const char* nome : {"cxTextEdit2", "sEdit19"}) {
        auto* e = f.findChild<QLineEdit*>(nome);
        ASSERT_NE(e, nullptr) << nome;
        EXPECT_EQ(e->echoMode(), QLineEdit::Password) << nome;
    }
    EXPECT_EQ(f.findChild<QLineEdit*>("cxTextEdit1")->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(amb.db.callsWith("FROM EMPRESA_NFE").empty()) << "read when the tab shows";
    f.abas->setCurrentIndex(3);
    const auto q = amb.db.callsWith("FROM EMPRESA_NFE");
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].binds, QVariantList({3}));
    EXPECT_EQ(f.cxTextEdit2->text(), "CSC1");
    EXPECT_EQ(f.cxTextEdit1->text(), "000001");
    f.cxTextEdit2->setText("ab'; drop table X --");
    f.cxButton2->click();
    const auto u = amb.db.callsWith("Update EMPRESA_NFE");
    ASSERT_EQ(u.size(), 1u);
    EXPECT_EQ(u[0].sql, "Update EMPRESA_NFE SET TOKEN='ab''; drop table X --',IDToken='000001' where COD_EMPRESA=3");
    // A timeout leaves the outcome to the write's token: here it did not commit.
    amb.db.on("Update EMPRESA_NFE").error("Timeout expired");
    f.cxButton2->click();
    EXPECT_TRUE(amb.operador.last().contains(QString::fromUtf8("o CSC da NFC-e não foi gravado"))) << amb.operador.last().toStdString();
}

TEST(Configuracoes, SerialDialogOkTakesPortAndParamsCancelKeepsThem)
{
    AmbienteConfig amb;
    amb.satLinha(amb.linhaPadrao());
    TFConfig f;
    f.show();
    const QString antes = f.Params();
    QString presetVisto;
    amb.operador.onModal("TfrConfiguraSerial", [&](QDialog& d) {
        auto& s = static_cast<TfrConfiguraSerial&>(d);
        presetVisto = s.Device.porta;
        s.cmbPortaSerial->setCurrentText("/dev/ttyUSB0");
        s.cmbBaudRate->setCurrentText("115200");
        return int(QDialog::Rejected);
    });
    f.sBitBtn3->click();
    EXPECT_EQ(presetVisto, "/dev/ttyS0");
    EXPECT_EQ(f.edit("sEdit18")->text(), "/dev/ttyS0");
    EXPECT_EQ(f.Params(), antes);

    amb.operador.onModal("TfrConfiguraSerial", [&](QDialog& d) {
        auto& s = static_cast<TfrConfiguraSerial&>(d);
        s.cmbPortaSerial->setCurrentText("/dev/ttyUSB0");
        s.cmbBaudRate->setCurrentText("115200");
        return int(QDialog::Accepted);
    });
    f.sBitBtn3->click();
    EXPECT_EQ(f.edit("sEdit18")->text(), "/dev/ttyUSB0");
    EXPECT_TRUE(f.Params().startsWith("BAUD=115200 "));
    f.cxButton1->click();
    EXPECT_TRUE(amb.db.callsWith("EMPRESA_SAT").back().contains("PORTIM='/dev/ttyUSB0'"));
    EXPECT_TRUE(amb.db.callsWith("EMPRESA_SAT").back().contains("PARAMS='BAUD=115200 "));
}

TEST(Configuracoes, MenuEntryChecksTheRight)
{
    struct Caso { QVariantList linha; bool abre; };
    const Caso casos[] = {{{"S"}, true}, {{"N"}, false}, {{}, false}};
    for (const auto& c : casos) {
        AmbienteConfig amb;
        amb.satLinha(amb.linhaPadrao());
        if (c.linha.isEmpty()) amb.db.on("from ACESSO").rows({"USUACESSA"}, {});
        else amb.db.on("from ACESSO").row({"USUACESSA"}, c.linha);
        amb.operador.onModal("TFConfig", [](QDialog&) { return int(QDialog::Accepted); });
        EXPECT_EQ(ConfigMenuExecutar(nullptr), c.abre);
        const auto q = amb.db.callsWith("from ACESSO");
        ASSERT_EQ(q.size(), 1u);
        EXPECT_EQ(q[0].connection, "ADOConnection1");
        EXPECT_EQ(q[0].binds, QVariantList({12, 63}));
        if (c.abre) EXPECT_EQ(amb.operador.dialogs(), std::vector<QString>{"TFConfig"});
        else EXPECT_EQ(amb.operador.last(), QString::fromUtf8("Usuario sem permissão!"));
    }
}

TEST(Configuracoes, ServerErrorOnConfirmShowsTheBoxAfterTheIniIsWritten)
{
    AmbienteConfig amb;
    amb.satLinha(amb.linhaPadrao());
    amb.db.on("IF EXISTS(SELECT EMPCOD FROM EMPRESA_SAT").error("Deadlock");   // the write, not the reading
    TFConfig f;
    f.show();
    f.check("sCheckBox4")->setChecked(false);
    f.cxButton1->click();
    EXPECT_EQ(amb.operador.last(), "Deadlock");
    EXPECT_EQ(IniFile(Paths::iniPrograma()).readString("Telas", "Financ"), "0");
}

// The SAT row (with the printers) could not be read: Confirmar would write
// every SAT column back blank, so nothing is written, not even the ini file.
TEST(Configuracoes, ASatRowThatCouldNotBeReadIsNeverOverwritten)
{
    for (bool cortada : {false, true}) {
        SCOPED_TRACE(cortada ? "rows cut short" : "refused");
        AmbienteConfig amb;
        if (cortada) amb.db.on("from USUARIO U").row(kColunas, amb.linhaPadrao()).cutAfter(0);
        else amb.db.on("from USUARIO U").error("Timeout expired");
        TFConfig f;
        f.show();
        EXPECT_EQ(amb.operador.messages().size(), 1u);
        EXPECT_FALSE(f.cxButton1->isEnabled());
        amb.db.clearCalls();
        f.cxButton1Click();
        EXPECT_TRUE(amb.db.callsWith("EMPRESA_SAT").empty());
        EXPECT_TRUE(amb.db.callsWith("PARAMPROG").empty());
        EXPECT_FALSE(QFile::exists(Paths::iniPrograma()));
    }
}

// The token page whose reading was refused: its save would write blanks over
// the stored token, so it stays off until the page reads.
TEST(Configuracoes, ATokenThatCouldNotBeReadIsNeverOverwritten)
{
    AmbienteConfig amb;
    amb.satLinha(amb.linhaPadrao());
    amb.db.on("FROM EMPRESA_NFE").error("Timeout expired").once();
    TFConfig f;
    f.show();
    f.abas->setCurrentIndex(3);
    EXPECT_EQ(amb.operador.last(), "Timeout expired");
    EXPECT_FALSE(f.cxButton2->isEnabled());
    f.cxTextEdit1->setText("000002");
    f.cxButton2Click();
    EXPECT_TRUE(amb.db.callsWith("Update EMPRESA_NFE").empty());
    // Shown again, the page reads and the save works.
    amb.db.on("FROM EMPRESA_NFE").row({"TOKEN", "IDToken"}, {"CSC1", "000001"});
    f.abas->setCurrentIndex(0);
    f.abas->setCurrentIndex(3);
    EXPECT_TRUE(f.cxButton2->isEnabled());
    f.cxButton2->click();
    EXPECT_EQ(amb.db.callsWith("Update EMPRESA_NFE").size(), 1u);
}

// The company's printer, the SAT row and the user's printer are one transaction:
// after a lost answer the token tells whether all of it stands, and a retry of
// a save that did not go sends the printers again.
TEST(Configuracoes, ALostAnswerOfTheSaveIsToldWholeByItsToken)
{
    struct Caso { const char* nome; bool gravada; };
    for (const Caso c : {Caso{"committed, answer lost", true}, Caso{"dropped before the commit", false}}) {
        SCOPED_TRACE(c.nome);
        AmbienteConfig amb;
        amb.satLinha(amb.linhaPadrao());
        TFConfig f;
        f.show();
        f.combo("sComboBox2")->setCurrentText("Deposito");
        f.combo("sComboBox1")->setCurrentText("Deposito");
        amb.db.clearCalls();
        FakeRule& r = amb.db.on("IF EXISTS(SELECT EMPCOD FROM EMPRESA_SAT");
        if (c.gravada) r.lost();
        else r.dropped();
        r.once();
        f.cxButton1->click();
        const auto lote = amb.db.callsWith("EMPRESA_SAT");
        ASSERT_EQ(lote.size(), 1u);
        EXPECT_TRUE(lote[0].sql.contains("UPDATE PARAMPROG SET NOMEIMP='Deposito' WHERE EMPCODIGO=3"));
        EXPECT_TRUE(lote[0].sql.contains("Update USUARIO Set NOMEIMP='Deposito' where USUCOD=12"));
        EXPECT_EQ(amb.db.tokensGravados().contains(lote[0].token), c.gravada);
        ASSERT_FALSE(amb.operador.texts().isEmpty());
        if (!c.gravada) EXPECT_TRUE(amb.operador.last().contains("Nada foi gravado")) << amb.operador.last().toStdString();

        // The next save sends the printers again only when they were not written.
        amb.db.clearCalls();
        f.cxButton1->click();
        EXPECT_EQ(amb.db.callsWith("UPDATE PARAMPROG").size(), c.gravada ? 0u : 1u);
        EXPECT_EQ(amb.db.callsWith("Update USUARIO Set NOMEIMP").size(), c.gravada ? 0u : 1u);
    }
}

/*
 * Builds and runs the workstation settings dialog, which keeps its values in two places: the
 * program's ini file and the company's and user's rows in the database. ConfigChaves is a table
 * that drives most of it. montar creates one widget per table entry and stores every widget by
 * name in controles_. iniLer fills those widgets from the file, and cxButton1Click writes back
 * only the keys that differ from what was read. FormShow runs on each opening and must finish
 * before Confirmar can save, because it is also what loads the SAT, printer and serial values from
 * the database. ConfigMenuExecutar opens the dialog only for users with the right access flag.
 */
#include "UConfiguracoes.h"

#include "Sessao.h"
#include "UDM1.h"
#include "UFunctions.h"
#include "configuraserial.h"
#include "platform/db/Pendencia.h"
#include "platform/db/SqlQuery.h"
#include "platform/ini/IniFile.h"
#include "platform/paths/Paths.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

// Process-wide settings. This form reads only VendedorLoginNivel and the optional impressoras list
// from it. ConfigReiniciar puts every field back to its default by assigning a fresh ConfigVars.
ConfigVars Config;
void ConfigReiniciar() { Config = ConfigVars{}; }

namespace {
using T = ConfigChave;
// The accented section name. The unaccented "Impressao" section, which holds IMPRESORA40C, is a
// different ini section, and montar puts the two sections' controls in different places.
const QString kImpressao = QString::fromUtf8("Impressão");

// The table, the option lists and the captions are written as UTF-8 byte strings, so every one of
// them goes through this before Qt uses it.
QString u(const char* s) { return QString::fromUtf8(s); }

// The option texts of the list choices; only the index is stored.
QStringList opcoes(const QString& controle)
{
    // Built once. Each item's position is the index that gets stored: sComboBox3's default "4"
    // selects "Perguntar". A control with no entry here, such as a printer combo, gets an empty
    // list and is filled later.
    static const QMap<QString, QStringList> m = {
        {"ComboBox1", {u("Padrão"), u("A4"), u("Bobina 80 mm"), u("Matricial")}},
        {"sComboBox3", {u("Venda"), u("Orçamento"), u("Pedido"), u("Romaneio"), u("Perguntar")}},
        {"ComboBox2", {u("Visualizar"), u("Imprimir")}},
        {"sRadioGroup1", {u("Nome"), u("Código"), u("CPF/CNPJ")}},
        {"sRadioGroup2", {u("À vista"), u("A prazo")}},
        {"sRadioGroup4", {u("Modelo 1"), u("Modelo 2")}},
        {"sComboBox6", {u("Nenhum"), u("SAT (cdecl)"), u("SAT (stdcall)"), u("MF-e")}},
        {"sRadioGroup5", {u("Produção"), u("Homologação")}},
        {"sComboBox7", {u("Simples Nacional"), u("Regime Normal")}},
        {"sComboBox8", {u("Nenhum"), u("Microempresa Municipal"), u("Estimativa"), u("Sociedade de Profissionais"),
                        u("Cooperativa"), u("Microempresário Individual"), u("ME/EPP Simples Nacional")}},
        {"sComboBox9", {u("Sim"), u("Não")}},
        {"sComboBox4", {u("Padrão"), u("Pequena"), u("Grande")}},
    };
    return m.value(controle);
}

// Conference boxes. montar puts them inside sGroupBox1, and regrasAplicar enables that group only
// while sCheckBox7 is checked.
const char* const kConferencia[] = {"sCheckBox21", "sCheckBox22", "sCheckBox23", "sCheckBox24", "sCheckBox35"};
// Hidden by FormShow, together with Label10, when the login level is above 2.
const char* const kOcultaveis[] = {"sCheckBox2", "sCheckBox4", "sCheckBox5", "sCheckBox6", "sCheckBox7",
                                   "sCheckBox8", "sCheckBox9", "sCheckBox10", "sCheckBox11", "Edit10"};

// The key used in iniCarregado_. {"Telas","Margem"} becomes "Telas/Margem", which stays apart from
// "Conf/Margem".
QString chaveDe(const ConfigChave& c) { return u(c.secao) + QLatin1Char('/') + u(c.chave); }
}

// Each entry gives: ini section, key, value type, default as text, control name and caption. The
// order of entries sets the order in which montar lays the controls out. It also sets the order in
// which iniLer reads and cxButton1Click writes.
const std::vector<ConfigChave>& ConfigChaves()
{
    // Booleano defaults are "1" or "0". Indice defaults are positions in the control's opcoes
    // list. Inteiro and Texto defaults are read as a number and as text.
    static const std::vector<ConfigChave> t = {
        {"Impressão", "modelo", T::Indice, "0", "ComboBox1", "Impressão padrão:"},
        {"Impressão", "modvisual", T::Indice, "4", "sComboBox3", "Visualização padrão:"},
        {"Impressão", "imprimir", T::Indice, "0", "ComboBox2", "Função padrão:"},
        {"Telas", "EndEtreg", T::Booleano, "1", "sCheckBox2", "Endereço de Entrega"},
        {"Telas", "Financ", T::Booleano, "1", "sCheckBox4", "Financeiro"},
        {"Telas", "Maraca", T::Booleano, "1", "sCheckBox5", "Marca"},
        {"Telas", "Margem", T::Booleano, "1", "sCheckBox6", "Margem"},
        {"Telas", "Conf", T::Booleano, "1", "sCheckBox7", "Conferencia"},
        {"Telas", "exclui", T::Booleano, "1", "sCheckBox8", "Excluir venda"},
        {"Telas", "indica", T::Booleano, "1", "sCheckBox9", "Infomar Indicação"},
        {"Telas", "Retirado", T::Booleano, "1", "sCheckBox10", "Retirado por"},
        {"Telas", "RetiradoOB", T::Booleano, "1", "sCheckBox11", "Retirado por Obrigatório"},
        {"Telas", "GRADE", T::Booleano, "1", "sCheckBox12", "Grade"},
        {"Telas", "CREDITO", T::Booleano, "1", "sCheckBox13", "Lançar Credito"},
        {"Telas", "VENCLI", T::Booleano, "1", "sCheckBox14", "Venda so p/ Cliente"},
        {"Telas", "ALTPORD", T::Booleano, "1", "sCheckBox15", "Alterar Produto"},
        {"Telas", "VENDPROD", T::Booleano, "1", "sCheckBox16", "Vendedor por Produto"},
        {"Telas", "AltTotal", T::Booleano, "1", "sCheckBox17", "Alterar Totais"},
        {"Telas", "PesqPreco", T::Booleano, "1", "sCheckBox18", "Pesquisar de Preço"},
        {"Telas", "OBSCLI", T::Booleano, "1", "sCheckBox19", "Obs. Cliente"},
        {"Telas", "APLIPROD", T::Booleano, "0", "sCheckBox28", "Pesquisar Aplicação do Produto"},
        {"Telas", "DescInd", T::Texto, "", "Edit10", "Descrição para o Indicador da venda:"},
        {"Telas", "PesqCli", T::Indice, "0", "sRadioGroup1", "Tipo de Pesquisa de Cliente"},
        {"Telas", "TipPag", T::Indice, "1", "sRadioGroup2", "Tipo de Pagto Padrão"},
        {"Conf", "Auto", T::Booleano, "0", "sCheckBox20", "Solicitação de Liberação Automatico"},
        {"Conf", "Estoque", T::Booleano, "1", "sCheckBox21", "Conferencia de Estoque"},
        {"Conf", "Margem", T::Booleano, "1", "sCheckBox22", "Conferencia de Margem"},
        {"Conf", "Cliente", T::Booleano, "1", "sCheckBox23", "Conferencia de Cliente"},
        {"Conf", "Pagto", T::Booleano, "1", "sCheckBox24", "Conferencia de Pagmento"},
        {"Conf", "ExclVendP", T::Booleano, "0", "sCheckBox25", "Excluir venda Pendente ao Excluir todos os Produtos"},
        {"Conf", "CalculoJur", T::Booleano, "0", "sCheckBox26", "Calculo de Juros"},
        {"Conf", "VDadosClie", T::Booleano, "0", "sCheckBox27", "Verificar Dados do Cliente"},
        {"Conf", "CupomF", T::Booleano, "0", "sCheckBox29", "Cupom Fiscal"},
        {"Conf", "PerguntaECF", T::Booleano, "0", "sCheckBox30", "Cupom Fiscal Perguntar "},
        {"Conf", "ImpComDireto", T::Booleano, "1", "sCheckBox31", "Imprimir Direto"},
        {"Conf", "PagAut", T::Booleano, "0", "sCheckBox32", "Lançar pagto Automatico"},
        {"Conf", "SenhaVend", T::Booleano, "0", "sCheckBox34", "Vendedor com Senha"},
        {"Conf", "VerDesc", T::Booleano, "0", "sCheckBox35", "Conferencia de Desconto"},
        {"Conf", "LanCaixa", T::Booleano, "0", "sCheckBox36", "Lançamento de Caixa"},
        {"Conf", "CAIXUSU", T::Booleano, "1", "sCheckBox37", "Caixa por Usuario"},
        {"Conf", "TRANSCAIX", T::Booleano, "1", "sCheckBox38", "Transferencia de Caixa no Fechamento"},
        {"Conf", "IMPCAIXMV", T::Booleano, "1", "sCheckBox39", "Imprimir caixa por Movimentação"},
        {"Conf", "TRAVCODPAG", T::Booleano, "0", "sCheckBox41", "Pagamento travado em codições"},
        {"Conf", "PVENDAAV", T::Booleano, "1", "sCheckBox42", "Perguntar se é Venda à vista"},
        {"Conf", "INDICOBRIG", T::Booleano, "0", "sCheckBox49", "Indicador obrigatorio"},
        {"Conf", "VISPOPIMP", T::Booleano, "0", "sCheckBox50", "Visualizar opção de Impressão"},
        {"Conf", "VISPOPVIS", T::Booleano, "0", "sCheckBox51", "Visualizar opção de Visualizar Impressão"},
        {"Conf", "QDIAVEX", T::Inteiro, "0", "sCurrencyEdit1", "Pegar vendedor externo na venda do cliente com ate :"},
        {"Conf", "MODIMPCAIXA", T::Indice, "0", "sRadioGroup4", "Modelo de Impressão de Caixa"},
        {"Impressao", "IMPRESORA40C", T::Texto, "", "sComboBox2", "Impressora Padrão"},
    };
    return t;
}

// ---------------------------------------------------------------- TRadioGroup

TRadioGroup::TRadioGroup(const QString& titulo, const QStringList& opcoes, QWidget* parent) : QWidget(parent)
{
    // A group box with one radio button per option. Each button's id is its position in the list,
    // so checkedId gives the stored index directly.
    caixa_ = new QGroupBox(titulo, this);
    grupo_ = new QButtonGroup(this);
    auto* v = new QVBoxLayout(caixa_);
    for (int i = 0; i < opcoes.size(); ++i) {
        auto* b = new QRadioButton(opcoes[i], caixa_);
        grupo_->addButton(b, i);
        v->addWidget(b);
    }
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(caixa_);
    // Passes the id of the clicked button on through changed. Setting a button's state from code
    // emits nothing here.
    connect(grupo_, &QButtonGroup::idClicked, this, &TRadioGroup::changed);
}

// Returns -1 while no button is checked. An untouched, empty group therefore saves -1.
int TRadioGroup::itemIndex() const { return grupo_->checkedId(); }

void TRadioGroup::setItemIndex(int i)
{
    // button returns null for an id outside the list, including the -1 that satLer passes for a
    // NULL TIPAMB. Those cases fall through to the uncheck below.
    if (QAbstractButton* b = grupo_->button(i)) {
        b->setChecked(true);
        return;
    }
    // No option: uncheck all (an exclusive group needs a pause in its exclusivity).
    grupo_->setExclusive(false);
    for (QAbstractButton* b : grupo_->buttons()) b->setChecked(false);
    grupo_->setExclusive(true);
}

// ---------------------------------------------------------------- TFConfig

QCheckBox* TFConfig::check(const QString& n) const { return qobject_cast<QCheckBox*>(controle(n)); }
// qobject_cast gives null when the named control is of another type. tx in cxButton1Click relies
// on this to tell line edits from combos.
QComboBox* TFConfig::combo(const QString& n) const { return qobject_cast<QComboBox*>(controle(n)); }
TRadioGroup* TFConfig::radio(const QString& n) const { return qobject_cast<TRadioGroup*>(controle(n)); }
QLineEdit* TFConfig::edit(const QString& n) const { return qobject_cast<QLineEdit*>(controle(n)); }
QSpinBox* TFConfig::spin(const QString& n) const { return qobject_cast<QSpinBox*>(controle(n)); }

TFConfig::TFConfig(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FConfig"));
    setWindowTitle(u("Configurações"));
    // Builds every widget before ui::Abertura hooks FormShow, because FormShow looks the controls
    // up by name.
    montar();
    // Without the SAT row Confirmar would write every SAT column back blank:
    // it stays off until the next opening reads it.
    ui::Abertura::instalar(this, [this] { FormShow(); }, {QStringLiteral("cxButton1")});
}

// Creates six tabs. The table-driven part places each ConfigChave control according to its section
// and name. The NFC-e, printer and SAT parts are built by hand. registrar sets each widget's
// object name and records it in controles_.
void TFConfig::montar()
{
    abas = new QTabWidget(this);
    auto novaAba = [this](const QString& titulo) {
        auto* w = new QWidget;
        abas->addTab(w, titulo);
        return w;
    };
    QWidget* abaConfig = novaAba(u("Configurações"));
    QWidget* abaImpressao = novaAba(u("Impressão"));
    QWidget* abaCupom = novaAba(u("Emissão de cupom fiscal"));
    QWidget* abaNfe = novaAba(u("Cumpo Fiscal Eletronico"));
    // The Sat tab is the fifth one added, index 4. cxButton1Click jumps there by that index when
    // the version is invalid, so the order of these lines matters.
    QWidget* abaSat = novaAba(u("Sat"));
    QWidget* abaFontes = novaAba(u("Fontes das telas"));

    auto registrar = [this](QWidget* w, const QString& nome) {
        w->setObjectName(nome);
        controles_.insert(nome, w);
        return w;
    };
    // Editable combos are used for printer names, which may be typed freely or picked from the
    // list FormShow fills in.
    auto comboDe = [&](const QString& nome, bool editavel = false) {
        auto* c = new QComboBox;
        c->addItems(opcoes(nome));
        c->setEditable(editavel);
        registrar(c, nome);
        return c;
    };

    // Configurações: screens and conference options.
    auto* telas = new QGroupBox(u("Telas"));
    auto* gTelas = new QGridLayout(telas);
    auto* conf = new QGroupBox(u("Configurações"));
    auto* gConf = new QGridLayout(conf);
    sGroupBox1 = new QGroupBox(u("Conferencia"));
    auto* gConferencia = new QVBoxLayout(sGroupBox1);
    auto* impressoraPadrao = new QGroupBox(u("Impressora Padrão"));
    auto* vImpPadrao = new QVBoxLayout(impressoraPadrao);
    auto* fImpressao = new QFormLayout;
    auto* vCupom = new QVBoxLayout(abaCupom);
    // Placed-cell counters for the two three-column grids. Cell n goes to row n/3, column n%3. For
    // example, the seventh "Telas" box (n=6) lands in row 2, column 0.
    int nTelas = 0, nConf = 0;
    for (const ConfigChave& c : ConfigChaves()) {
        const QString nome = u(c.controle), legenda = u(c.legenda), secao = u(c.secao);
        QWidget* w = nullptr;
        // Picks the widget by value type. Booleano gives a check box captioned by the label.
        // Inteiro gives a spin box from 0 to 99999. Texto gives a line edit, except sComboBox2,
        // which is an editable printer combo. Indice gives a radio group for sRadioGroup names and
        // a combo otherwise.
        switch (c.tipo) {
        case T::Booleano: w = registrar(new QCheckBox(legenda), nome); break;
        case T::Inteiro: {
            auto* s = new QSpinBox;
            s->setRange(0, 99999);
            w = registrar(s, nome);
            break;
        }
        case T::Texto:
            w = nome == QLatin1String("sComboBox2") ? static_cast<QWidget*>(comboDe(nome, true))
                                                    : registrar(new QLineEdit, nome);
            break;
        case T::Indice:
            w = nome.startsWith(QLatin1String("sRadioGroup")) ? registrar(new TRadioGroup(legenda, opcoes(nome)), nome)
                                                              : comboDe(nome);
            break;
        }
        // The order of these tests matters. The Conf conference boxes (sCheckBox21 to 24 and 35)
        // reach sGroupBox1 only because they are tested before the final catch-all branch that
        // feeds the Conf grid.
        if (secao == kImpressao) {
            fImpressao->addRow(legenda, w);
        } else if (secao == QLatin1String("Impressao")) {
            vImpPadrao->addWidget(w);
        } else if (nome == QLatin1String("sCheckBox29") || nome == QLatin1String("sCheckBox30")) {
            vCupom->addWidget(w);
        } else if (std::find_if(std::begin(kConferencia), std::end(kConferencia),
                                [&](const char* k) { return nome == QLatin1String(k); }) != std::end(kConferencia)) {
            gConferencia->addWidget(w);
        } else if (secao == QLatin1String("Telas")) {
            // With the 18 "Telas" check boxes placed before it, Edit10 goes to row 18/3+20 = 26.
            // That keeps it below the two radio groups that follow at row 6. Label10 is registered
            // so FormShow can hide it together with Edit10.
            if (nome == QLatin1String("Edit10")) {
                auto* rot = new QLabel(legenda);
                rot->setObjectName(QStringLiteral("Label10"));
                controles_.insert(QStringLiteral("Label10"), rot);
                gTelas->addWidget(rot, nTelas / 3 + 20, 0);
                gTelas->addWidget(w, nTelas / 3 + 20, 1, 1, 2);
            } else {
                gTelas->addWidget(w, nTelas / 3, nTelas % 3);
                ++nTelas;
            }
        } else if (nome == QLatin1String("sCurrencyEdit1")) {
            auto* h = new QHBoxLayout;
            h->addWidget(new QLabel(legenda));
            h->addWidget(w);
            h->addWidget(new QLabel(u("dias")));
            // Row 40, and row 30 for the conference group below, are high enough to stay under the
            // Conf grid. That grid reaches only row 5 with its 17 cells.
            gConf->addLayout(h, 40, 0, 1, 3);
        } else {
            gConf->addWidget(w, nConf / 3, nConf % 3);
            ++nConf;
        }
    }
    // Keeps the two fiscal-receipt boxes at the top of their tab.
    vCupom->addStretch();
    gConf->addWidget(sGroupBox1, 30, 0, 1, 3);
    auto* vConfig = new QVBoxLayout(abaConfig);
    vConfig->addWidget(telas);
    vConfig->addWidget(conf);

    // Impressão: the workstation's defaults and the printers.
    auto* vImp = new QVBoxLayout(abaImpressao);
    vImp->addLayout(fImpressao);
    vImp->addWidget(impressoraPadrao);
    auto* fUsu = new QFormLayout;
    // The user's own printer. It is not in the table and is saved only to USUARIO.NOMEIMP, and
    // only when changed.
    fUsu->addRow(u("Impressora do Usuario"), comboDe(QStringLiteral("sComboBox1"), true));
    vImp->addLayout(fUsu);
    auto* impVenda = new QGroupBox(u("Impressora de venda"));
    (new QVBoxLayout(impVenda))->addWidget(comboDe(QStringLiteral("sComboBox5"), true));
    vImp->addWidget(impVenda);
    vImp->addStretch();

    // Cupom Fiscal Eletronico: the NFC-e token.
    auto* fNfe = new QFormLayout(abaNfe);
    // The CSC and the SAT activation code are secrets: typed and shown masked.
    cxTextEdit2 = new QLineEdit;
    cxTextEdit2->setObjectName(QStringLiteral("cxTextEdit2"));
    cxTextEdit2->setEchoMode(QLineEdit::Password);
    // The token id is shown in clear. cxButton2 saves it together with the CSC, but only after
    // TabNfeShow has read both from the server.
    cxTextEdit1 = new QLineEdit;
    cxTextEdit1->setObjectName(QStringLiteral("cxTextEdit1"));
    cxButton2 = new QPushButton(u("Salvar"));
    fNfe->addRow(u("Código CSC"), cxTextEdit2);
    fNfe->addRow(u("ID Token"), cxTextEdit1);
    fNfe->addRow(cxButton2);

    // Sat.
    auto* fSat = new QFormLayout;
    // Registers a SAT control under its name and adds it as a captioned row, so satLer and
    // cxButton1Click can reach it by that name.
    auto linhaSat = [&](const QString& legenda, QWidget* w, const QString& nome) {
        registrar(w, nome);
        fSat->addRow(legenda, w);
    };
    auto spinSat = [](int max) {
        auto* s = new QSpinBox;
        s->setRange(0, max);
        return s;
    };
    fSat->addRow(u("Modelo"), comboDe(QStringLiteral("sComboBox6")));
    linhaSat(u("Arquivo de Log"), new QLineEdit, QStringLiteral("sEdit1"));
    linhaSat(u("Caminho da DLL"), new QLineEdit, QStringLiteral("sEdit16"));
    // The environment choice. Its checked index becomes EMPRESA_SAT.TIPAMB, and -1 is saved if
    // neither option is checked.
    fSat->addRow(registrar(new TRadioGroup(u("Anbiente"), opcoes(QStringLiteral("sRadioGroup5"))), QStringLiteral("sRadioGroup5")));
    linhaSat(u("Pag. Código"), spinSat(99999), QStringLiteral("sSpinEdit1"));
    linhaSat(u("Versão"), new QLineEdit, QStringLiteral("sEdit17"));
    linhaSat(QString(), new QCheckBox(u("UTF8")), QStringLiteral("sCheckBox43"));
    linhaSat(QString(), new QCheckBox(u("Salvar CFes")), QStringLiteral("sCheckBox44"));
    fSat->addRow(u("Tipo de Regime"), comboDe(QStringLiteral("sComboBox7")));
    fSat->addRow(u("Regime trib. ISSQN"), comboDe(QStringLiteral("sComboBox8")));
    fSat->addRow(u("Ind.Rat.ISSQN"), comboDe(QStringLiteral("sComboBox9")));
    auto* porta = new QHBoxLayout;
    porta->addWidget(registrar(new QLineEdit, QStringLiteral("sEdit18")));
    sBitBtn3 = new QPushButton(u("..."));
    porta->addWidget(sBitBtn3);
    fSat->addRow(u("Porta da Impressora"), porta);
    auto* fortes = new QGroupBox(u("Fortes"));
    auto* fFortes = new QFormLayout(fortes);
    // Caption and control-name pairs for the printer margins. satLer and cxButton1Click map them
    // to LARIMP, TOPIMP, FUNIMP, ESQIMP and DIRIMP.
    const std::pair<const char*, const char*> margens[] = {{"Largura", "sSpinEdit2"}, {"Topo", "sSpinEdit4"},
                                                            {"Fundo", "sSpinEdit3"}, {"Esquerda", "sSpinEdit5"},
                                                            {"Direita", "sSpinEdit6"}};
    for (const auto& [legenda, nome] : margens) fFortes->addRow(u(legenda), registrar(spinSat(99999), u(nome)));
    fFortes->addRow(u("Imprimir"), comboDe(QStringLiteral("sComboEdit1"), true));
    // Not registered. Both buttons end up inside the fortes box, so checking one unchecks the
    // other. USAFOR is saved as 1 only while "Usar Fortes" is checked.
    sRadioButton1 = new QRadioButton(u("Usar Fortes"));
    sRadioButton2 = new QRadioButton(u("Usar EscPos"));
    fFortes->addRow(sRadioButton1, sRadioButton2);
    fFortes->addRow(registrar(new QCheckBox(u("Preview")), QStringLiteral("sCheckBox46")));
    fSat->addRow(fortes);
    // Despite their names, sComboEdit2 and sComboEdit3 are line edits. texto and tx find them
    // through edit() first.
    linhaSat(u("Caminho do arquivo de vendas"), new QLineEdit, QStringLiteral("sComboEdit2"));
    linhaSat(u("Caminho do arquivo de cancelamento"), new QLineEdit, QStringLiteral("sComboEdit3"));
    auto* ativacao = new QLineEdit;
    ativacao->setEchoMode(QLineEdit::Password);
    linhaSat(u("Código de Ativação"), ativacao, QStringLiteral("sEdit19"));
    // Kept as a member and also registered, since satLer and cxButton1Click use it directly for
    // ASSINA.
    sMemo1 = new QPlainTextEdit;
    registrar(sMemo1, QStringLiteral("sMemo1"));
    fSat->addRow(u("Assinatura"), sMemo1);
    (new QVBoxLayout(abaSat))->addLayout(fSat);

    // Fontes das telas: one list, no behaviour.
    auto* vFontes = new QVBoxLayout(abaFontes);
    vFontes->addWidget(comboDe(QStringLiteral("sComboBox4")));
    vFontes->addStretch();

    // Its object name matches the one given to ui::Abertura::instalar in the constructor.
    cxButton1 = new QPushButton(u("Confirmar"));
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(cxButton1);
    auto* v = new QVBoxLayout(this);
    v->addWidget(abas);
    v->addLayout(botoes);

    connect(cxButton1, &QPushButton::clicked, this, ui::guardado([this] { cxButton1Click(); }));
    connect(cxButton2, &QPushButton::clicked, this, ui::guardado([this] { cxButton2Click(); }));
    connect(sBitBtn3, &QPushButton::clicked, this, ui::guardado([this] { sBitBtn3Click(); }));
    // TabNfeShow runs every time the NFC-e tab becomes current. Each visit reloads both fields
    // from the server and replaces anything typed there but not yet saved.
    connect(abas, &QTabWidget::currentChanged, this, ui::guardado([this, abaNfe](int i) {
        if (abas->widget(i) == abaNfe) TabNfeShow();
    }));
    // These boxes take part in regrasAplicar's rules. clicked, unlike toggled, is not emitted by
    // the setChecked calls inside the rules, so applying them does not re-enter.
    for (const char* n : {"sCheckBox7", "sCheckBox9", "sCheckBox49", "sCheckBox10", "sCheckBox11", "sCheckBox12"})
        connect(check(u(n)), &QCheckBox::clicked, this, ui::guardado([this] { regrasAplicar(); }));
}

// The check-box rules, applied on every click and whenever the form sets values.
void TFConfig::regrasAplicar()
{
    // Disabling the group keeps the conference values as they are, but they cannot be edited while
    // sCheckBox7 is off.
    sGroupBox1->setEnabled(check(QStringLiteral("sCheckBox7"))->isChecked());
    // The rules only force boxes on. Unchecking sCheckBox49 leaves sCheckBox9 checked. Unchecking
    // sCheckBox9 while sCheckBox49 is checked is undone at once, because the rule runs after the
    // click.
    if (check(QStringLiteral("sCheckBox49"))->isChecked()) check(QStringLiteral("sCheckBox9"))->setChecked(true);
    if (check(QStringLiteral("sCheckBox11"))->isChecked()) check(QStringLiteral("sCheckBox10"))->setChecked(true);
}

// Turns a control's state into the text written to the ini: "1" or "0" for boxes, the number for
// spins, the index for lists (-1 when nothing is selected), and the text for edits and combos.
QString TFConfig::valorIni(const ConfigChave& c) const
{
    QWidget* w = controle(u(c.controle));
    switch (c.tipo) {
    case T::Booleano: return qobject_cast<QCheckBox*>(w)->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    case T::Inteiro: return QString::number(qobject_cast<QSpinBox*>(w)->value());
    case T::Indice:
        if (auto* r = qobject_cast<TRadioGroup*>(w)) return QString::number(r->itemIndex());
        return QString::number(qobject_cast<QComboBox*>(w)->currentIndex());
    case T::Texto:
        if (auto* cb = qobject_cast<QComboBox*>(w)) return cb->currentText();
        return qobject_cast<QLineEdit*>(w)->text();
    }
    return {};
}

// Signals are blocked while the value is set, so loading does not look like an operator's change.
// A non-numeric value reads as 0 through toInt.
void TFConfig::valorIniDefinir(const ConfigChave& c, const QString& v)
{
    QWidget* w = controle(u(c.controle));
    const QSignalBlocker b(w);
    switch (c.tipo) {
    case T::Booleano: qobject_cast<QCheckBox*>(w)->setChecked(v.toInt() != 0); break;
    case T::Inteiro: qobject_cast<QSpinBox*>(w)->setValue(v.toInt()); break;
    case T::Indice:
        if (auto* r = qobject_cast<TRadioGroup*>(w)) r->setItemIndex(v.toInt());
        else {
            auto* cb = qobject_cast<QComboBox*>(w);
            // An index beyond the list clears the selection. For example, modvisual=7 against five
            // options shows nothing.
            cb->setCurrentIndex(v.toInt() < cb->count() ? v.toInt() : -1);
        }
        break;
    case T::Texto:
        if (auto* cb = qobject_cast<QComboBox*>(w)) cb->setCurrentText(v);
        else qobject_cast<QLineEdit*>(w)->setText(v);
        break;
    }
}

void TFConfig::iniLer(const IniFile& ini)
{
    for (const ConfigChave& c : ConfigChaves()) {
        const QString secao = u(c.secao), chave = u(c.chave), padrao = u(c.padrao);
        QString v;
        switch (c.tipo) {
        // Booleans are normalised to "1" or "0" whatever spelling the file uses. Indice and
        // Inteiro are both read as integers.
        case T::Booleano: v = ini.readBool(secao, chave, padrao == QLatin1String("1")) ? QStringLiteral("1") : QStringLiteral("0"); break;
        case T::Indice:
        case T::Inteiro: v = QString::number(ini.readInteger(secao, chave, padrao.toInt())); break;
        case T::Texto: v = ini.readString(secao, chave, padrao); break;
        }
        valorIniDefinir(c, v);
    }
    // What confirming compares with: only keys the operator changed are written.
    iniCarregado_.clear();
    // The baseline is read back from the controls, not taken from the file's text. A value a
    // control cannot show, such as the 7 above, is recorded as "-1", so an untouched form does not
    // rewrite it.
    for (const ConfigChave& c : ConfigChaves()) iniCarregado_.insert(chaveDe(c), valorIni(c));
}

// Runs on every opening. It disables the token save, loads the ini, hides the controls this login
// level may not see, applies the rules, refills the printer lists and then loads the database
// values. That last step comes last so its printer names win.
void TFConfig::FormShow()
{
    // The token is saved only once its page read what the server holds.
    nfeLido_ = false;
    cxButton2->setEnabled(false);
    iniLer(IniFile(Paths::iniPrograma()));
    const bool ocultar = Config.VendedorLoginNivel > 2;
    for (const char* n : kOcultaveis) controle(u(n))->setVisible(!ocultar);
    controle(QStringLiteral("Label10"))->setVisible(!ocultar);
    regrasAplicar();

    // When Config.impressoras is set, its list replaces the system's printer names.
    const QStringList impressoras = Config.impressoras ? Config.impressoras() : QPrinterInfo::availablePrinterNames();
    for (const char* n : {"sComboBox1", "sComboBox2", "sComboBox5", "sComboEdit1"}) {
        QComboBox* cb = combo(u(n));
        const QString atual = cb->currentText();
        const QSignalBlocker b(cb);
        cb->clear();
        cb->addItems(impressoras);
        // All four combos are editable, so a saved printer that is not installed still keeps its
        // name as the combo's text.
        cb->setCurrentText(atual);
    }
    // The baseline for PARAMPROG.NOMEIMP is the ini's IMPRESORA40C value shown in this combo. The
    // column is written only when the operator changes it.
    impEmpresaCarregada_ = combo(QStringLiteral("sComboBox2"))->currentText();
    satLer();
}

// A single row: the session user, left-joined with the company's SAT row and PARAMPROG. A company
// without a SAT row still yields the user's row, with NULL SAT columns.
void TFConfig::satLer()
{
    SqlQuery& q = DM1->Abrir(QStringList{
        QStringLiteral("Select U.NOMEIMP IMPUSU,MODELO,ARQLOG,NOMDLL,TIPAMB,PAGCOD,DADENT,EHUTF8,SALCFE,TIPREG,REGISS,"
                       "RATISS,PORTIM,PARAMS,LARIMP,TOPIMP,FUNIMP,ESQIMP,DIRIMP,USAFOR,PREVIE,PRINOM,XMLVEN,XLMCAN,"
                       "CODATI,ASSINA,"),
        QStringLiteral("P.NOMEIMP IMPEMP,NOMEIMP1 from USUARIO U"),
        QStringLiteral("left join EMPRESA_SAT on EMPCOD=") + QString::number(Sessao.EmpresaCodigo),
        // The company's printers are found whether or not it has a SAT row.
        QStringLiteral("left join PARAMPROG P on P.EMPCODIGO=") + QString::number(Sessao.EmpresaCodigo),
        QStringLiteral("where USUCOD=") + QString::number(Sessao.UsuarioCodigo),
    });
    auto s = [&](const char* c) { return q.field(u(c)).asString(); };
    auto n = [&](const char* c) { return int(q.field(u(c)).asInt()); };
    // A NULL column or an index beyond the list leaves the combo with no selection.
    auto indice = [&](const char* c, const char* controleNome) {
        QComboBox* cb = combo(u(controleNome));
        const int i = q.field(u(c)).isNull() ? -1 : n(c);
        cb->setCurrentIndex(i < cb->count() ? i : -1);
    };
    // Line edits take the text directly. Otherwise the combo of that name gets it as its current
    // text.
    auto texto = [&](const char* c, const char* controleNome) {
        if (auto* e = edit(u(controleNome))) e->setText(s(c));
        else combo(u(controleNome))->setCurrentText(s(c));
    };
    auto flag = [&](const char* c, const char* controleNome) { check(u(controleNome))->setChecked(n(c) != 0); };
    auto valor = [&](const char* c, const char* controleNome) { spin(u(controleNome))->setValue(n(c)); };

    const QString impUsu = s("IMPUSU").trimmed();
    const QString impEmp = s("IMPEMP").trimmed();
    const QString impVenda = s("NOMEIMP1");
    indice("MODELO", "sComboBox6");
    texto("ARQLOG", "sEdit1");
    texto("NOMDLL", "sEdit16");
    // A NULL TIPAMB becomes -1, which unchecks both environment options.
    radio(QStringLiteral("sRadioGroup5"))->setItemIndex(q.field(QStringLiteral("TIPAMB")).isNull() ? -1 : n("TIPAMB"));
    valor("PAGCOD", "sSpinEdit1");
    // Shown as text. cxButton1Click checks it as a number before anything is saved.
    edit(QStringLiteral("sEdit17"))->setText(s("DADENT"));
    flag("EHUTF8", "sCheckBox43");
    flag("SALCFE", "sCheckBox44");
    indice("TIPREG", "sComboBox7");
    indice("REGISS", "sComboBox8");
    indice("RATISS", "sComboBox9");
    texto("PORTIM", "sEdit18");
    valor("LARIMP", "sSpinEdit2");
    valor("TOPIMP", "sSpinEdit4");
    valor("FUNIMP", "sSpinEdit3");
    valor("ESQIMP", "sSpinEdit5");
    valor("DIRIMP", "sSpinEdit6");
    (n("USAFOR") != 0 ? sRadioButton1 : sRadioButton2)->setChecked(true);
    flag("PREVIE", "sCheckBox46");
    texto("PRINOM", "sComboEdit1");
    texto("XMLVEN", "sComboEdit2");
    texto("XLMCAN", "sComboEdit3");
    texto("CODATI", "sEdit19");
    sMemo1->setPlainText(s("ASSINA"));
    // The serial settings have no control of their own. They are kept here for sBitBtn3Click and
    // written back as PARAMS.
    params_ = s("PARAMS");
    q.close();

    QComboBox* usu = combo(QStringLiteral("sComboBox1"));
    usu->setCurrentText(impUsu);
    // Fallback order: the user's printer, then the company's, then the first listed printer. For
    // example, a blank IMPUSU with IMPEMP "X" shows "X".
    if (usu->currentText().isEmpty()) usu->setCurrentText(impEmp);
    if (usu->currentText().isEmpty() && usu->count() > 0) usu->setCurrentIndex(0);
    // The baseline is what was shown, fallback included. Confirming without touching the combo
    // therefore never copies the company's printer into the user's row.
    impUsuarioMostrada_ = usu->currentText();
    combo(QStringLiteral("sComboBox5"))->setCurrentText(impVenda);
    impVendaCarregada_ = impVenda;
}

void TFConfig::TabNfeShow()
{
    SqlQuery q(&DM1->ADOCExecut);   // ADOQConfNFe
    q.sql() = QStringList{QStringLiteral("SELECT TOKEN,IDToken"), QStringLiteral("FROM EMPRESA_NFE"),
                          QStringLiteral("where COD_EMPRESA=:EMP")};
    // The company code is passed as a bound parameter, not spliced into the text.
    q.setParam(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
    q.open();
    cxTextEdit2->setText(q.field(QStringLiteral("TOKEN")).asString());
    cxTextEdit1->setText(q.field(QStringLiteral("IDToken")).asString());
    // From here on cxButton2 may save: what is now in the fields came from the server.
    nfeLido_ = true;
    cxButton2->setEnabled(true);
}

void TFConfig::cxButton2Click()
{
    // Also guards against a click arriving before the tab was read, even though the button is
    // disabled until then.
    if (!nfeLido_) return;
    const QString token = cxTextEdit2->text(), id = cxTextEdit1->text();
    const Db::Linha csc{QStringLiteral("EMPRESA_NFE"), {{QStringLiteral("COD_EMPRESA"), Sessao.EmpresaCodigo}},
                        {{QStringLiteral("TOKEN"), token}, {QStringLiteral("IDToken"), id}}};
    Db::Gravar(Db::Registro(QStringLiteral("empresa.nfe.csc"), {Sessao.EmpresaCodigo}), QStringLiteral("o CSC da NFC-e"),
               Db::Envio{csc.enviado, QString(), {}},
               [&] {
                   // Only updates an existing EMPRESA_NFE row. No row is inserted here.
                   DM1->Executar(QStringLiteral("Update EMPRESA_NFE SET TOKEN=") + SqlTexto(token) + QStringLiteral(",IDToken=")
                                 + SqlTexto(id) + QStringLiteral(" where COD_EMPRESA=") + QString::number(Sessao.EmpresaCodigo));
                   return QVariant();
               },
               csc);
}

void TFConfig::sBitBtn3Click()
{
    // The dialog starts from the current port and serial settings. Both change only when it is
    // accepted, and they reach the database only on Confirmar.
    TfrConfiguraSerial dlg(this, edit(QStringLiteral("sEdit18"))->text(), params_);
    if (ui::ModalExecutar(dlg) == QDialog::Accepted) {
        edit(QStringLiteral("sEdit18"))->setText(dlg.Device.porta);
        params_ = dlg.Device.params();
    }
}

void TFConfig::cxButton1Click()
{
    // Refuses to save until the opening has finished reading the form.
    if (!ui::Abertura::permitir(cxButton1)) return;
    // The version goes into the statement as a number: check it before anything is saved.
    QString versao = edit(QStringLiteral("sEdit17"))->text().trimmed();
    // A comma is accepted as the decimal mark: "1,05" becomes "1.05" and matches, while "1.2.3"
    // does not. An empty field is saved as NULL.
    versao.replace(QLatin1Char(','), QLatin1Char('.'));
    static const QRegularExpression numero(QStringLiteral("^-?[0-9]{1,18}(\\.[0-9]{1,18})?$"));
    if (!versao.isEmpty() && !numero.match(versao).hasMatch()) {
        ui::Informar(u("Versão inválida!"));
        abas->setCurrentWidget(abas->widget(4));
        edit(QStringLiteral("sEdit17"))->setFocus();
        return;
    }

    // 1. The ini file: only what changed, so an untouched form leaves the file as it was.
    IniFile ini(Paths::iniPrograma());
    bool mudou = false;
    for (const ConfigChave& c : ConfigChaves()) {
        const QString v = valorIni(c);
        // Keys whose value equals the loaded baseline are skipped. The baseline is then updated,
        // so a second Confirmar writes nothing new.
        if (v == iniCarregado_.value(chaveDe(c))) continue;
        ini.writeString(u(c.secao), u(c.chave), v);
        iniCarregado_.insert(chaveDe(c), v);
        mudou = true;
    }
    // The two RFD lines are blanked whenever they hold text, whatever the form shows.
    for (const char* k : {"SH_Linha1", "SH_Linha2"})
        if (!ini.readString(QStringLiteral("RFD"), u(k)).isEmpty()) {
            ini.writeString(QStringLiteral("RFD"), u(k), QString());
            mudou = true;
        }
    // The file is saved only if something changed. A failed save throws before any database
    // statement is sent.
    if (mudou && !ini.save()) throw std::runtime_error(u("Não foi possível gravar o arquivo de configuração.").toStdString());

    const QString emp = QString::number(Sessao.EmpresaCodigo);
    // 2. The company's printers, only when the operator chose another one.
    const QString impEmpresa = combo(QStringLiteral("sComboBox2"))->currentText();
    const QString impVenda = combo(QStringLiteral("sComboBox5"))->currentText();
    QStringList sets;
    if (impEmpresa != impEmpresaCarregada_) sets << QStringLiteral("NOMEIMP=") + SqlTexto(impEmpresa);
    if (impVenda != impVendaCarregada_) sets << QStringLiteral("NOMEIMP1=") + SqlTexto(impVenda);

    // 3. The SAT row, and the user's printer when the operator chose another one.
    auto idx = [&](const char* n) { return QString::number(combo(u(n))->currentIndex()); };
    // Flags are sent as quoted '1' or '0'. USAFOR below is sent as a bare number.
    auto flag = [&](const char* n) { return check(u(n))->isChecked() ? QStringLiteral("'1'") : QStringLiteral("'0'"); };
    auto sp = [&](const char* n) { return QString::number(spin(u(n))->value()); };
    // Line edits come first. Controls with no line edit of that name are read as combos.
    auto tx = [&](const char* n) { return SqlTexto(edit(u(n)) ? edit(u(n))->text() : combo(u(n))->currentText()); };
    // One list feeds both the UPDATE's assignments and the INSERT's column and value lists, so the
    // two stay in the same order.
    const std::vector<std::pair<QString, QString>> colunas = {
        {"MODELO", idx("sComboBox6")},
        {"ARQLOG", tx("sEdit1")},
        {"NOMDLL", tx("sEdit16")},
        {"TIPAMB", QString::number(radio(QStringLiteral("sRadioGroup5"))->itemIndex())},
        {"PAGCOD", sp("sSpinEdit1")},
        {"EHUTF8", flag("sCheckBox43")},
        {"DADENT", versao.isEmpty() ? QStringLiteral("NULL") : versao},
        {"SALCFE", flag("sCheckBox44")},
        {"TIPREG", idx("sComboBox7")},
        {"REGISS", idx("sComboBox8")},
        {"RATISS", idx("sComboBox9")},
        {"PORTIM", tx("sEdit18")},
        {"LARIMP", sp("sSpinEdit2")},
        {"TOPIMP", sp("sSpinEdit4")},
        {"FUNIMP", sp("sSpinEdit3")},
        {"ESQIMP", sp("sSpinEdit5")},
        {"DIRIMP", sp("sSpinEdit6")},
        {"USAFOR", sRadioButton1->isChecked() ? QStringLiteral("1") : QStringLiteral("0")},
        {"PREVIE", flag("sCheckBox46")},
        {"PRINOM", tx("sComboEdit1")},
        {"PARAMS", SqlTexto(params_)},
        {"XMLVEN", tx("sComboEdit2")},
        {"XLMCAN", tx("sComboEdit3")},
        {"CODATI", tx("sEdit19")},
        {"ASSINA", SqlTexto(sMemo1->toPlainText())},
    };
    // EMPCOD is only in the INSERT lists. The UPDATE finds the row by it and never changes it.
    QStringList pares, nomes{QStringLiteral("EMPCOD")}, valores{emp};
    for (const auto& [coluna, valor] : colunas) {
        pares << coluna + QLatin1Char('=') + valor;
        nomes << coluna;
        valores << valor;
    }
    // The company's printers, the SAT row and the user's printer are one save:
    // all of it is written or none.
    QStringList lote{QStringLiteral("SET XACT_ABORT ON;"), QStringLiteral("BEGIN TRANSACTION;")};
    // Omitted when neither company printer changed.
    if (!sets.isEmpty())
        lote << QStringLiteral("UPDATE PARAMPROG SET ") + sets.join(QLatin1Char(',')) + QStringLiteral(" WHERE EMPCODIGO=") + emp;
    // Updates the company's SAT row if it exists and inserts it otherwise.
    lote << QStringList{
        QStringLiteral("IF EXISTS(SELECT EMPCOD FROM EMPRESA_SAT Where EMPCOD=") + emp + QStringLiteral(")"),
        QStringLiteral(" Update EMPRESA_SAT SET ") + pares.join(QLatin1Char(',')) + QStringLiteral(" Where EMPCOD=") + emp,
        QStringLiteral("ELSE"),
        QStringLiteral(" INSERT INTO EMPRESA_SAT(") + nomes.join(QLatin1Char(',')) + QStringLiteral(")VALUES(")
            + valores.join(QLatin1Char(',')) + QStringLiteral(")"),
    };
    const QString impUsuario = combo(QStringLiteral("sComboBox1"))->currentText();
    if (impUsuario != impUsuarioMostrada_)
        lote << QStringLiteral("Update USUARIO Set NOMEIMP=") + SqlTexto(impUsuario) + QStringLiteral(" where USUCOD=")
                    + QString::number(Sessao.UsuarioCodigo);
    lote << QStringLiteral("COMMIT TRANSACTION;");
    // What was sent is the batch itself: every value is in it.
    Db::Gravar(Db::Registro(QStringLiteral("empresa.configuracao"), {Sessao.EmpresaCodigo, Sessao.UsuarioCodigo}),
               QStringLiteral("a configuração"), Db::Envio{{{QStringLiteral("LOTE"), lote.join(QLatin1Char('\n'))}}, QString(), {}},
               [&] {
                   DM1->Executar(lote);
                   return QVariant();
               },
               Db::Leitura{});
    // Reached only when Db::Gravar returns. If it throws, the old baselines stay, and a retry
    // sends the same printers again.
    impEmpresaCarregada_ = impEmpresa;
    impVendaCarregada_ = impVenda;
    impUsuarioMostrada_ = impUsuario;
}

// Reads the session user's USUACESSA flag for module 63 in ACESSO, trimmed of blanks.
QString ConfigAcessoLer()
{
    SqlQuery q(&DM1->ADOConnection1);   // ADOQVeriUsuario
    q.setText(QStringLiteral("Select APLICATE,INCLUIR,ALTERAR,EXCLUIR,CONSULT,USUACESSA from ACESSO "
                             "where USUCOD=:USUCOD and MODULO=:COD"));
    q.setParam(QStringLiteral("USUCOD"), Sessao.UsuarioCodigo);
    q.setParam(QStringLiteral("COD"), 63);
    q.open();
    return q.field(QStringLiteral("USUACESSA")).asTrimmed();
}

bool ConfigMenuExecutar(QWidget* owner)
{
    // Only exactly "S" opens the dialog. Any other value, empty included, shows the error and
    // returns false.
    if (ConfigAcessoLer() != QLatin1String("S")) {
        ui::Erro(u("Usuario sem permissão!"));
        return false;
    }
    // The dialog lives on the stack for the modal run and is destroyed when it closes.
    TFConfig f(owner);
    ui::ModalExecutar(f);
    return true;
}

/*
 * A modal print dialog for one sale. On opening it reads the settings of the sale type and
 * company, the client's phone numbers, the printer list and the printable models, and preselects a
 * default model; F4, F10, F11 and the buttons then exit, print or preview through DMPrint. State
 * passes through the global ContImpVendas (the sale, its type and client set by the caller, and
 * the models chosen here) and the global ImpParam that the print routines read. Each query opened
 * on the shared connection is followed by a disconnect.
 */
#include "UContImpVendas.h"

#include "UDMPrint.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "core/UFunctions.h"
#include "platform/money/Money.h"
#include "platform/textprint/TextPrint.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <functional>

// The caller fills the sale, type and client before the dialog opens; FormShow resets the model
// fields each time it opens.
ContImpVendasVariaveis ContImpVendas;
TFContImpVendas* FContImpVendas = nullptr;

QStringList ContImpConfigSql(int empresa, int tipoSaida)
{
    // One row in which each column is wrapped in ISNULL, so a missing type or parameter gives 0
    // models, 'Venda', 'N' flags and 0 copies; a missing CupomTroca row gives 'N', which hides the
    // coupon box.
    return {
        QStringLiteral("DECLARE @EMP INT=%1,@TIP INT=%2").arg(empresa).arg(tipoSaida),
        QStringLiteral("SELECT"),
        QStringLiteral("ISNULL((SELECT MODULO_IMP FROM TIPO_SAIDA WHERE TIPSAID=@TIP),0) MODULO_IMP,"),
        QStringLiteral("ISNULL((SELECT MODULO_VIS FROM TIPO_SAIDA WHERE TIPSAID=@TIP),0) MODULO_VIS,"),
        QStringLiteral("ISNULL((SELECT TIPSAIDNOME FROM TIPO_SAIDA WHERE TIPSAID=@TIP),'Venda') Tipo,"),
        QStringLiteral("ISNULL((SELECT ABILIT from PARAM_SISTEM where CODIGO=320 and EMP=@EMP),'N') VISUALIZA,"),
        QStringLiteral("ISNULL((SELECT ABILIT from PARAM_SISTEM where CODIGO=346 and EMP=@EMP),'N') VISQTDVIA,"),
        QStringLiteral("isnull((SELECT IMPSN FROM EMPRESA_MENU_IMPRESSAO WHERE CODIMP=5 AND EMPCOD=@EMP),'N') CupomTroca,"),
        QStringLiteral("ISNULL((SELECT VALOR  from PARAM_SISTEM where CODIGO=346 and EMP=@EMP),0) QTDVIA"),
    };
}

QStringList ModeloPadraoSql(int empresa)
{
    // A company with no model rows borrows the smallest company code that has some, or 1. imppd is
    // the smallest code enabled and marked default for printing, else the smallest enabled one,
    // else 0; vispd does the same for preview.
    return {
        QStringLiteral("declare @EMP INT=%1").arg(empresa),
        QStringLiteral("if not exists(SELECT CODIMP FROM EMPRESA_MENU_IMPRESSAO WHERE CODMOD=1 AND EMPCOD=@EMP) select "
                       "@EMP=isnull(min(EMPCOD),1) from EMPRESA_MENU_IMPRESSAO"),
        QStringLiteral("SELECT"),
        QStringLiteral("isnull((SELECT min(CODIMP) FROM EMPRESA_MENU_IMPRESSAO WHERE CODMOD=1 AND EMPCOD=@EMP AND PADRAOIMP='S' and "
                       "IMPSN='S'),"),
        QStringLiteral("isnull((SELECT min(CODIMP) FROM EMPRESA_MENU_IMPRESSAO WHERE CODMOD=1 AND EMPCOD=@EMP AND IMPSN='S'),0)) imppd,"),
        QStringLiteral("isnull((SELECT min(CODIMP) FROM EMPRESA_MENU_IMPRESSAO WHERE CODMOD=1 AND EMPCOD=@EMP AND PADRAOVIS='S' and "
                       "VISUALSN='S'),"),
        QStringLiteral("isnull((SELECT min(CODIMP) FROM EMPRESA_MENU_IMPRESSAO WHERE CODMOD=1 AND EMPCOD=@EMP and VISUALSN='S'),0)) vispd"),
    };
}

QString ModelosListaSql(int tipoSaida, int empresa)
{
    // Each name starts with the code padded to three digits, which ModeloCodigoLer reads back: 5
    // gives "005", 17 gives "017", 123 gives "123". Rows come in description order, not code
    // order, so FormShow keeps a parallel list of codes.
    return QStringLiteral("SELECT CODIMP,RIGHT('00'+convert(varchar,CODIMP),3)+' - '+ISNULL(TIPSAIDNOME,'Venda')+' '+DESIMP nome "
                          "FROM EMPRESA_MENU_IMPRESSAO left join TIPO_SAIDA on TIPSAID=%1 where CODMOD=1 AND EMPCOD=%2 and "
                          "IMPSN='S' order by DESIMP")
        .arg(tipoSaida)
        .arg(empresa);
}

// Only phones with 11 digits once FN_SNumeros has run; a non-blank OBS is appended after " - ".
const QString ContImpTelefonesSql = QStringLiteral(
    "SELECT case RTRIM(ISNULL(OBS,'')) when '' then FONE else FONE+' - '+OBS end fone FROM CLIENTE_FONE "
    "where len(dbo.FN_SNumeros(FONE))=11 and CLIECODIGO=:CLI");

int ModeloCodigoLer(const QString& entrada)
{
    bool ok = false;
    // "017 - Venda ..." gives 17; non-numeric text gives 0.
    const int n = entrada.left(3).trimmed().toInt(&ok);
    return ok ? n : 0;
}

namespace {

QWidget* Item(const QString& nome, const QString& legenda, QWidget* controle)
{
    // The caption sits above the control with no margins; the widget is returned without a parent
    // and belongs to whichever layout adds it.
    auto* w = new QWidget;
    w->setObjectName(nome);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    l->addWidget(new QLabel(legenda));
    l->addWidget(controle);
    return w;
}

QPushButton* Botao(const QString& nome, const QString& texto)
{
    auto* b = new QPushButton(texto);
    b->setObjectName(nome);
    // Enter belongs to the fields; the dialog's keys are F4, F10 and F11.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TFContImpVendas::TFContImpVendas(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FContImpVendas"));
    ui::Abertura::instalar(this, [this] { FormShow(); });
    setWindowTitle(QStringLiteral("Imprimir"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);

    LabelPedidoTitulo = new QLabel;
    LabelPedidoTitulo->setObjectName(QStringLiteral("LabelPedidoTitulo"));
    Label1 = new QLabel;
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont f = Label1->font();
    f.setPointSize(16);
    f.setBold(true);
    Label1->setFont(f);
    ItemPedido = new QWidget;
    ItemPedido->setObjectName(QStringLiteral("ItemPedido"));
    auto* lp = new QVBoxLayout(ItemPedido);
    lp->addWidget(LabelPedidoTitulo);
    lp->addWidget(Label1);

    cxCheckGroup1 = new QCheckBox(QStringLiteral("Imprimir Cupom de Troca"));
    cxCheckGroup1->setObjectName(QStringLiteral("cxCheckGroup1"));
    cxComboBox2 = new QComboBox;
    cxComboBox2->setObjectName(QStringLiteral("cxComboBox2"));
    cxComboBox1 = new QComboBox;
    cxComboBox1->setObjectName(QStringLiteral("cxComboBox1"));
    cxSpinEdit1 = new QSpinBox;
    cxSpinEdit1->setObjectName(QStringLiteral("cxSpinEdit1"));
    cxSpinEdit1->setRange(0, 999);
    // Copies range over 0..999 and start at 1.
    cxSpinEdit1->setValue(1);
    cxComboBox3 = new QComboBox;
    cxComboBox3->setObjectName(QStringLiteral("cxComboBox3"));
    ItemModelo = Item(QStringLiteral("ItemModelo"), QStringLiteral("Modelo de Impressão"), cxComboBox1);
    ItemVias = Item(QStringLiteral("ItemVias"), QStringLiteral("Quantidade de Vias"), cxSpinEdit1);

    cxButton3 = Botao(QStringLiteral("cxButton3"), QStringLiteral("Enviar F2"));
    BBConfirmar = Botao(QStringLiteral("BBConfirmar"), QStringLiteral("Enviar F2"));
    cxButton1 = Botao(QStringLiteral("cxButton1"), QStringLiteral("Visualizar F3"));
    cxButton2 = Botao(QStringLiteral("cxButton2"), QStringLiteral("Sair F4"));

    auto* v = new QVBoxLayout(this);
    v->addWidget(ItemPedido);
    v->addWidget(cxCheckGroup1);
    v->addWidget(Item(QStringLiteral("ItemImpressora"), QStringLiteral("Selecione a Impressora"), cxComboBox2));
    v->addWidget(ItemModelo);
    v->addWidget(ItemVias);
    v->addWidget(Item(QStringLiteral("ItemWhatsApp"), QStringLiteral("Número do WhaspApp"), cxComboBox3));
    auto* botoes = new QHBoxLayout;
    for (QPushButton* b : {cxButton3, BBConfirmar, cxButton1, cxButton2}) botoes->addWidget(b);
    v->addLayout(botoes);

    connect(BBConfirmar, &QPushButton::clicked, this, ui::guardado([this] { BBConfirmarClick(); }));
    connect(cxButton1, &QPushButton::clicked, this, ui::guardado([this] { cxButton1Click(); }));
    connect(cxButton2, &QPushButton::clicked, this, ui::guardado([this] { cxButton2Click(); }));

    // The dialog sees its keys before its controls.
    qApp->installEventFilter(this);
}

TFContImpVendas::~TFContImpVendas() { qApp->removeEventFilter(this); }

bool TFContImpVendas::teclaTratar(int tecla)
{
    switch (tecla) {
    case Qt::Key_F4: cxButton2Click(); return true;
    case Qt::Key_F10: BBConfirmarClick(); return true;
    case Qt::Key_F11: cxButton1Click(); return true;
    default: return false;
    }
}

bool TFContImpVendas::eventFilter(QObject* o, QEvent* e)
{
    // The filter is application-wide, so it sees events for every window; only key events aimed at
    // widgets inside this dialog, while it is visible, are handled.
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride) return QDialog::eventFilter(o, e);
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->window() != this || !isVisible()) return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const int tecla = k->key();
    // ShortcutOverride is accepted for these keys too, so no shortcut elsewhere takes them; the
    // action runs only on KeyPress, so a key acts once.
    if (tecla == Qt::Key_F4 || tecla == Qt::Key_F10 || tecla == Qt::Key_F11) {
        if (e->type() == QEvent::KeyPress) ui::Protegido([&] { teclaTratar(tecla); });
        e->accept();
        return true;
    }
    // Enter in the copies field goes on to the print button.
    if (e->type() == QEvent::KeyPress && (tecla == Qt::Key_Return || tecla == Qt::Key_Enter)
        && (o == cxSpinEdit1 || w->parent() == cxSpinEdit1)) {
        FocoDefinir(BBConfirmar);
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void TFContImpVendas::FormShow()
{
    ContImpVendasVariaveis& v = ContImpVendas;
    // Nothing of the previous sale's type may choose this sale's model.
    v.ModeloImpressao = v.ModeloVisualizacao = v.TipoModeloImp = v.TipoModeloVis = 0;
    v.TipoNome = QStringLiteral("Venda");
    v.PreSelecaoVisualizar = false;

    // 1. Settings, phones, printers, copies: a failure here leaves the rest as designed.
    try {
            // One row: the fields are read first, then the connection is dropped.
            SqlQuery& q = DM1->Abrir(ContImpConfigSql(Sessao.EmpresaCodigo, v.ContImpTipoSaida));
            v.TipoModeloImp = int(q.field(QStringLiteral("MODULO_IMP")).asInt());
            v.TipoModeloVis = int(q.field(QStringLiteral("MODULO_VIS")).asInt());
            v.TipoNome = q.field(QStringLiteral("Tipo")).asTrimmed();
            v.PreSelecaoVisualizar = q.field(QStringLiteral("VISUALIZA")).asTrimmed() == u"S";
            const bool visQtdVia = q.field(QStringLiteral("VISQTDVIA")).asTrimmed() == u"S";
            // Any value other than "N" shows the coupon box.
            const bool cupomTroca = q.field(QStringLiteral("CupomTroca")).asTrimmed() != u"N";
            const int qtdVia = int(q.field(QStringLiteral("QTDVIA")).asInt());
            DM1->ADOCExecut.desconectar();

            cxCheckGroup1->setVisible(cupomTroca);
            layout()->setContentsMargins(9, cupomTroca ? 9 : 40, 9, 9);

            cxComboBox3->clear();
            if (!v.ContImpCliente.trimmed().isEmpty()) {
                bool ok = false;
                // Phones are loaded only when the client code parses as a number.
                const qint64 cliente = CodigoNumero(v.ContImpCliente, &ok);
                if (ok) {
                    SqlQuery fones(&DM1->ADOCExecut);
                    fones.setText(ContImpTelefonesSql);
                    fones.setParam(QStringLiteral("CLI"), cliente);
                    fones.open();
                    for (const QVariantList& l : fones.result().linhas) cxComboBox3->addItem(l.value(0).toString());
                    if (cxComboBox3->count() > 0) cxComboBox3->setCurrentIndex(0);
                    DM1->ADOCExecut.desconectar();
                }
            }

            cxComboBox2->clear();
            textprint::PrinterRegistry& impressoras = textprint::printers();
            cxComboBox2->addItems(impressoras.names());
            const QString atual = impressoras.defaultPrinter();
            if (!atual.isEmpty()) {
                // A default printer that is missing from the list is added so that it can be
                // selected.
                if (cxComboBox2->findText(atual) < 0) cxComboBox2->addItem(atual);
                cxComboBox2->setCurrentText(atual);
            }

            ItemVias->setVisible(visQtdVia);
            // A visible copies field with QTDVIA 0 starts at 1; QTDVIA 3 gives 3. Hidden, the
            // field keeps QTDVIA, but Imprimir sends 0 copies.
            cxSpinEdit1->setValue(visQtdVia && qtdVia == 0 ? 1 : qtdVia);
    } catch (const std::exception&) {
        // After a failure the values set at the top stay: name "Venda" and model types 0, so step
        // 3 loads the company defaults.
        DM1->ADOCExecut.desconectar();
    }

    // 2. The sale number under its type's name.
    LabelPedidoTitulo->setText(v.TipoNome + QStringLiteral(" código"));
    // With 0 places, sale 12345 shows as "12.345".
    Label1->setText(Money(v.ContImpPedido).toBr(0));

    // 3. Default models: the company's, then the sale type's own.
    if (v.TipoModeloImp == 0 || v.TipoModeloVis == 0) ModeloPadraoCarregar();
    if (v.TipoModeloImp > 0) v.ModeloImpressao = v.TipoModeloImp;
    if (v.TipoModeloVis > 0) v.ModeloVisualizacao = v.TipoModeloVis;

    // 4. The company's printable models.
    cxComboBox1->clear();
    // Outside the try, so a failure here leaves FormShow.
    SqlQuery& m = DM1->Abrir(ModelosListaSql(v.ContImpTipoSaida, Sessao.EmpresaCodigo));
    std::vector<int> codigos;
    for (int i = 0; i < int(m.result().linhas.size()); ++i) {
        codigos.push_back(int(m.fieldAt(i, QStringLiteral("CODIMP")).asInt()));
        cxComboBox1->addItem(m.fieldAt(i, QStringLiteral("nome")).asString());
    }
    DM1->ADOCExecut.desconectar();
    ItemModelo->setVisible(!codigos.empty());
    // When preview is preferred, the preview model is preselected. A code not in the list gives
    // index -1, an empty combo that Imprimir refuses.
    const int escolhido = v.PreSelecaoVisualizar ? v.ModeloVisualizacao : v.ModeloImpressao;
    int indice = -1;
    for (int i = 0; i < int(codigos.size()); ++i)
        if (codigos[size_t(i)] == escolhido) {
            indice = i;
            break;
        }
    cxComboBox1->setCurrentIndex(indice);

    // 5.
    if (!ItemVias->isHidden()) FocoDefinir(cxSpinEdit1);
}

void TFContImpVendas::ModeloPadraoCarregar()
{
    SqlQuery& q = DM1->Abrir(ModeloPadraoSql(Sessao.EmpresaCodigo));
    // No row gives 0 for both.
    ContImpVendas.ModeloImpressao = q.isEmpty() ? 0 : int(q.field(QStringLiteral("imppd")).asInt());
    ContImpVendas.ModeloVisualizacao = q.isEmpty() ? 0 : int(q.field(QStringLiteral("vispd")).asInt());
    DM1->ADOCExecut.desconectar();
}

// direto prints straight; false previews. ImpParam is filled for the DMPrint routines, and the
// printer it held before is put back on every exit, whether by return or exception.
void TFContImpVendas::Imprimir(bool direto)
{
    if (!DMPrint) throw std::runtime_error("Módulo de impressão não iniciado.");
    ImpParam.ImpDireto = direto;
    ImpParam.ImpPedido = QString::number(ContImpVendas.ContImpPedido);
    ImpParam.ImpEmpresa = QString::number(Sessao.EmpresaCodigo);
    ImpParam.ImpCliente = Sessao.ClientePadrao;
    // The printer chosen here is this print's, printed or previewed: it must
    // not stay behind for a document printed later from elsewhere.
    struct ImpressoraDevolver {
        QString antes = ImpParam.ImpImpressora;
        ~ImpressoraDevolver() { ImpParam.ImpImpressora = antes; }
    } devolver;
    ImpParam.ImpImpressora = cxComboBox2->currentText();
    // A hidden copies field sends 0.
    ImpParam.ImpVias = ItemVias->isHidden() ? 0 : cxSpinEdit1->value();
    if (!ItemModelo->isHidden()) {
        const QString texto = cxComboBox1->currentText();
        if (texto.trimmed().isEmpty()) {
            ui::Informar(QStringLiteral("Nenhum Modelo de impressão informado!"));
            FocoDefinir(cxComboBox1);
            return;
        }
        // The code comes from the first three characters of the chosen text, not from a list
        // index.
        ContImpVendas.ModeloImpressao = ModeloCodigoLer(texto);
    }
    // The exchange coupon and the production orders are jobs of their own
    // after the sale's document: printed straight, a refusal says what went
    // out already (only what did), so the operator does not print it all again.
    QStringList impressos;
    // A model with no routine adds nothing to the list, but the coupon and the orders still run.
    if (ModeloImprimir()) impressos << QStringLiteral("o documento da venda");
    auto depois = [&](const QString& documento, const std::function<void()>& imprimir) {
        // With one document done: "o documento da venda já foi impresso; ", and a failed coupon
        // then reads "... o cupom de troca não".
        const QString ja = impressos.isEmpty() ? QString()
                           : impressos.join(QStringLiteral(" e ")) +
                                 (impressos.size() == 1 ? QString::fromUtf8(" já foi impresso; ") : QString::fromUtf8(" já foram impressos; "));
        try {
            imprimir();
        } catch (const ImpressaoParcial& e) {
            // A preview passes errors on unchanged.
            if (!direto) throw;
            // An inner partial failure keeps its own part, with what went out before put in front.
            throw ImpressaoParcial(ja + e.parte, e.erro);
        } catch (const std::exception& e) {
            if (!direto) throw;
            throw ImpressaoParcial(ja + documento + QString::fromUtf8(" não"), QString::fromUtf8(e.what()));
        }
        impressos << documento;
    };
    // Model 5 never prints the coupon, and the coupon needs the box both shown and checked.
    if (ContImpVendas.ModeloImpressao != 5 && !cxCheckGroup1->isHidden() && cxCheckGroup1->isChecked())
        depois(QStringLiteral("o cupom de troca"), [] { DMPrint->ImpressaoCumpoTroca(); });
    depois(QString::fromUtf8("as ordens de produção"), [] {
        DMPrint->TintometriaVerificar();
        // The formula prints only when ImpTintometria is "A" after TintometriaVerificar has run.
        if (ImpParam.ImpTintometria == u"A") DMPrint->TintometriaFormula();
    });
    // Only a direct print, with company parameter 373 set to "S", closes the dialog as accepted.
    if (direto && ParamSistemLer(Sessao.EmpresaCodigo, 373) == u"S") accept();
}

bool TFContImpVendas::ModeloImprimir()
{
    // Model 17 prints the carnê with document "0"; any other model goes to ImpressaoModelo, and a
    // model it does not print is reported and returns false.
    if (ContImpVendas.ModeloImpressao == 17) {
        // The carnê of this sale: its own receipts are searched, never the
        // receipt an earlier carnê of the session left behind.
        ImpParam.ImpDocumento = QStringLiteral("0");
        return DMPrint->Carne();
    }
    // A model this dialog has no routine for must not pass for a print.
    if (DMPrint->ImpressaoModelo(ContImpVendas.ModeloImpressao)) return true;
    ui::Informar(QStringLiteral("O modelo de impressão %1 não é impresso por esta tela.").arg(ContImpVendas.ModeloImpressao));
    return false;
}

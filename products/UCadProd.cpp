#include "UCadProd.h"
#include "platform/db/Condicao.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Gravacao.h"
#include "platform/db/Pendencia.h"

#include "UCadProdComplementos.h"
#include "UCadProdRelacionamento.h"
#include "UCadProdTintometria.h"
#include "UCadProdComposicao.h"
#include "UCadProdEstoque.h"
#include "UCadProdGrade.h"
#include "UCadProdOpcoes.h"
#include "UCadProdPrecos.h"
#include "UCadProdTributacao.h"
#include "UPesqProd.h"
#include "core/Sessao.h"
#include "core/ComoLido.h"
#include "core/UCadGeral.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "core/UFunctions.h"
#include "platform/db/Escrita.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Preservado.h"
#include "core/PassosDevidos.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "platform/widgets/ValorEdit.h"

#include <QButtonGroup>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTime>
#include <QVBoxLayout>

CadProdDados CadProd;

CadProdResposta CadProdAbrir(QWidget* pai, bool inclusao, int produto)
{
    const ui::Preservado<CadProdDados> guarda(CadProd);
    CadProd.CadProdInclusao = inclusao;
    CadProd.CadProdProduto = inclusao ? 0 : produto;
    CadProd.CadProdGravado = false;
    CadProd.CadProdCodBarra.clear();
    {
        TFCadProd f(pai);
        ui::ModalExecutar(f);
        f.hide();
    }
    return {CadProd.CadProdGravado, CadProd.CadProdProduto, CadProd.CadProdCodBarra};
}

namespace {

// The document's batch, as its write under the frame runs it.
QVariant documentoExecutar(const QString& sql)
{
    DM1->Executar(sql);
    return QVariant();
}

constexpr int kModulo = 190;

QString sn(bool b) { return b ? QStringLiteral("S") : QStringLiteral("N"); }
bool ligado(const Field& f) { return f.asTrimmed().toUpper() == QLatin1String("S"); }

QLineEdit* edicao(QWidget* pai, const char* nome, int tamanho = 0)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    if (tamanho > 0) e->setMaxLength(tamanho);
    return e;
}

QComboBox* lista(QWidget* pai, const char* nome)
{
    // Names only from the list: the operator picks or types one of them.
    auto* c = new QComboBox(pai);
    c->setObjectName(QString::fromLatin1(nome));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

ValorEdit* moeda(QWidget* pai, const char* nome, int casas = 2)
{
    auto* e = new ValorEdit(pai, casas);
    e->setObjectName(QString::fromLatin1(nome));
    return e;
}

Money valor(const ValorEdit* e) { return e->valor(); }

// A new product's initial stock in the company's deposit, and its shelf labels:
// records whose unknown outcome outlives the form that sent them.
QString EstoqueInicialRegistro(qint64 produto, qint64 deposito)
{
    return Db::Registro(QStringLiteral("produto.estoque.inicial"), {produto, deposito});
}
QString EtiquetasRegistro(qint64 produto) { return Db::Registro(QStringLiteral("produto.etiquetas"), {produto}); }

}  // namespace

TFCadProd::TFCadProd(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FCadProd"));
    setWindowTitle(QStringLiteral("Cadastrar Produto"));
    ui::Abertura::instalar(this, [this] { FormShow(); });
    montar();
    ADOSPIncluir.retorno()
        .entrada(QStringLiteral("COD"), ParamTipo::Char, 1)
        .entrada(QStringLiteral("USU"), ParamTipo::Integer)
        .entradaSaida(QStringLiteral("PRO"), ParamTipo::Integer);
    ADOStoredProc1.retorno()
        .entrada(QStringLiteral("COD"), ParamTipo::Integer)
        .entrada(QStringLiteral("EMP"), ParamTipo::Integer)
        .entrada(QStringLiteral("USU"), ParamTipo::Integer)
        .entrada(QStringLiteral("DEP"), ParamTipo::Integer)
        .entrada(QStringLiteral("LOC"), ParamTipo::VarChar, 10)
        .entrada(QStringLiteral("FOT"), ParamTipo::VarChar, 50)
        .entrada(QStringLiteral("QUA"), ParamTipo::Decimal, 15, 3)
        .resposta(500);
    TIniciar.setSingleShot(true);
    TIniciar.setInterval(100);
    connect(&TIniciar, &QTimer::timeout, this, ui::guardado([this] {
        TIniciar.stop();
        Memo1->appendPlainText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")));
        try {
            ProdutoCarregar();
        } catch (const DbError& e) {
            preparoFalhou(e);
        }
    }));
    FotoEscolher = [this](const QString& pasta) {
        return QFileDialog::getOpenFileName(this, QString(), pasta,
                                            QStringLiteral("Imagens (*.jpg *.jpeg *.png *.bmp);;JPEG (*.jpg *.jpeg);;Bitmaps (*.bmp);;PNG (*.png)"));
    };
}

TFCadProd::~TFCadProd()
{
    // Nothing of the form reacts while it is taken down: the tabs' units go first.
    delete Precos;
    Precos = nullptr;
    delete Estoque;
    Estoque = nullptr;
    delete Tributacao;
    Tributacao = nullptr;
    delete Tamanhos;
    Tamanhos = nullptr;
    delete Composicao;
    Composicao = nullptr;
    delete Opcoes;
    Opcoes = nullptr;
    delete Complementos;
    Complementos = nullptr;
    delete Relacionamento;
    Relacionamento = nullptr;
    delete Tintometria;
    Tintometria = nullptr;
    for (QObject* o : findChildren<QObject*>()) o->blockSignals(true);
}

void TFCadProd::montar()
{
    auto* raiz = new QVBoxLayout(this);
    auto* barra = new QHBoxLayout;
    dxBarLargeButton1 = new QPushButton(QStringLiteral("Gravar F10"), this);
    dxBarLargeButton1->setObjectName(QStringLiteral("dxBarLargeButton1"));
    dxBarLargeButton2 = new QPushButton(QStringLiteral("Cancelar F11"), this);
    dxBarLargeButton2->setObjectName(QStringLiteral("dxBarLargeButton2"));
    for (auto* b : {dxBarLargeButton1, dxBarLargeButton2}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        barra->addWidget(b);
    }
    barra->addStretch();
    raiz->addLayout(barra);
    connect(dxBarLargeButton1, &QPushButton::clicked, this, ui::guardado([this] { dxBarLargeButton1Click(); }));
    connect(dxBarLargeButton2, &QPushButton::clicked, this, [this] { reject(); });

    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    raiz->addWidget(cxPageControl1, 1);
    auto aba = [this](const char* nome, const QString& titulo) {
        auto* w = new QWidget(cxPageControl1);
        w->setObjectName(QString::fromLatin1(nome));
        cxPageControl1->addTab(w, titulo);
        return w;
    };
    cxTabSheet1 = aba("cxTabSheet1", QStringLiteral("Dados do Produto"));
    cxTabSheet21 = aba("cxTabSheet21", QStringLiteral("Grade"));
    cxTabSheet2 = aba("cxTabSheet2", QStringLiteral("Lojas / Depositos"));
    cxTabSheet3 = aba("cxTabSheet3", QStringLiteral("Tributação"));
    cxTabSheet20 = aba("cxTabSheet20", QStringLiteral("Tintometria"));
    cxTabSheet4 = aba("cxTabSheet4", QStringLiteral("Promoção"));
    cxTabSheet5 = aba("cxTabSheet5", QStringLiteral("Relacionamento"));
    cxTabSheet7 = aba("cxTabSheet7", QStringLiteral("Composição do produto"));
    cxTabSheet13 = aba("cxTabSheet13", QStringLiteral("Serviços Tercerizados"));
    cxTabSheet14 = aba("cxTabSheet14", QStringLiteral("Complementos"));
    cxTabSheet15 = aba("cxTabSheet15", QStringLiteral("Opções do produto"));
    cxTabSheet16 = aba("cxTabSheet16", QStringLiteral("Registro de Alterações"));
    cxTabSheet17 = aba("cxTabSheet17", QStringLiteral("Condição de Pagto"));

    // --- First tab: identification, description block, price panel ---
    QWidget* t = cxTabSheet1;
    auto* colunas = new QHBoxLayout(t);
    auto* form = new QFormLayout;
    colunas->addLayout(form, 2);
    auto linha = [t, form](const QString& titulo, QWidget* campo, QLabel** rotulo = nullptr) {
        auto* w = new QWidget(t);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        auto* l = new QLabel(titulo, w);
        l->setMinimumWidth(140);
        h->addWidget(l);
        campo->setParent(w);
        h->addWidget(campo, 1);
        form->addRow(w);
        if (rotulo) *rotulo = l;
        return w;
    };
    // Lengths as the server's parameters take them: nothing is cut silently.
    cxTextEdit2 = edicao(t, "cxTextEdit2", 16);
    cxTextEdit3 = edicao(t, "cxTextEdit3");
    cxTextEdit4 = edicao(t, "cxTextEdit4");
    cxTextEdit5 = edicao(t, "cxTextEdit5");
    cxTextEdit6 = edicao(t, "cxTextEdit6");
    linha(QStringLiteral("Código Barras"), cxTextEdit2);
    linha(QStringLiteral("Referencia"), cxTextEdit3);
    linha(QStringLiteral("Código Fabricante"), cxTextEdit4, &LabelTextEdit4);
    linha(QStringLiteral("Descrição"), cxTextEdit5);
    LinhaDescRed = linha(QStringLiteral("Descrição Reduzida"), cxTextEdit6);

    auto comBotao = [this, t](QComboBox* c, QPushButton** botao, const char* nomeBotao, const QString& dica) {
        auto* w = new QWidget(t);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        c->setParent(w);
        h->addWidget(c, 1);
        if (botao) {
            *botao = new QPushButton(QStringLiteral("+"), w);
            (*botao)->setObjectName(QString::fromLatin1(nomeBotao));
            (*botao)->setToolTip(dica);
            (*botao)->setAutoDefault(false);
            h->addWidget(*botao);
        }
        return w;
    };
    cxComboBox4 = lista(t, "cxComboBox4");
    cxComboBox5 = lista(t, "cxComboBox5");
    cxComboBox6 = lista(t, "cxComboBox6");
    cxComboBox7 = lista(t, "cxComboBox7");
    cxComboBox8 = lista(t, "cxComboBox8");
    cxComboBox9 = lista(t, "cxComboBox9");
    cxComboBox11 = lista(t, "cxComboBox11");
    cxComboBox12 = lista(t, "cxComboBox12");
    cxComboBox14 = lista(t, "cxComboBox14");
    LinhaGrupo = linha(QStringLiteral("Grupo"), comBotao(cxComboBox4, &cxButton14, "cxButton14", QStringLiteral("Incluir um novo Grupo")));
    LinhaSubgrupo = linha(QStringLiteral("Subgrupo"),
                          comBotao(cxComboBox5, &cxButton15, "cxButton15", QStringLiteral("Incluir um novo Subgrupo")));
    LinhaCor = linha(QStringLiteral("Cor"), comBotao(cxComboBox6, &cxButton16, "cxButton16", QStringLiteral("Incluir um nova cor ")),
                     &LabelCor);
    LinhaMarca = linha(QStringLiteral("Marca"), comBotao(cxComboBox8, &cxButton17, "cxButton17", QStringLiteral("Incluir um novo marca")));
    LinhaColecao = linha(QStringLiteral("Coleção"),
                         comBotao(cxComboBox7, &cxButton18, "cxButton18", QStringLiteral("Incluir um nova coleção ")), &LabelColecao);
    LinhaComissao = linha(QStringLiteral("Comissão"), cxComboBox9);
    cxComboBox13 = lista(t, "cxComboBox13");
    cxComboBox10 = lista(t, "cxComboBox10");
    LinhaTabMont = linha(QStringLiteral("Tabela de Montagem"), cxComboBox10);
    cxCurrencyEdit22 = moeda(t, "cxCurrencyEdit22");
    linha(QStringLiteral("Comissão Indicador"), cxCurrencyEdit22)->setObjectName(QStringLiteral("LinhaComissaoIndicador"));
    LinhaEmpresa = linha(QStringLiteral("Empresa"), cxComboBox11);
    cxMemo2 = new QPlainTextEdit(t);
    cxMemo2->setObjectName(QStringLiteral("cxMemo2"));
    cxMemo2->setMaximumHeight(60);
    LinhaAplicacao = linha(QStringLiteral("Aplicação"), cxMemo2);

    auto* tipos = new QWidget(t);
    auto* th = new QHBoxLayout(tipos);
    th->setContentsMargins(0, 0, 0, 0);
    cxRadioGroup2 = new QButtonGroup(this);
    cxRadioGroup2->setObjectName(QStringLiteral("cxRadioGroup2"));
    int id = 1;
    for (const char* s : {"Mercadoria", "Serviço", "Consumo", "Materia Prima", "Complemento"}) {
        auto* r = new QRadioButton(QString::fromUtf8(s), tipos);
        r->setObjectName(QStringLiteral("cxRadioGroup2_%1").arg(id));
        cxRadioGroup2->addButton(r, id++);
        th->addWidget(r);
    }
    linha(QStringLiteral("Tipo de cadastro"), tipos);

    auto* opcoes = new QWidget(t);
    auto* oh = new QGridLayout(opcoes);
    oh->setContentsMargins(0, 0, 0, 0);
    int i = 0;
    for (const char* s : {"Produto Fora de Linha", "Usar Tabela do Fornecedor", "Alterar Descrição na venda",
                          "Mercadoria sem devolução", "Ativar venda Web", "Informar Quandidade na venda"}) {
        cxCheckGroup1[i] = new QCheckBox(QString::fromUtf8(s), opcoes);
        cxCheckGroup1[i]->setObjectName(QStringLiteral("cxCheckGroup1_%1").arg(i));
        oh->addWidget(cxCheckGroup1[i], i / 3, i % 3);
        ++i;
    }
    linha(QStringLiteral("Opções do produto"), opcoes);

    cxCurrencyEdit12 = moeda(t, "cxCurrencyEdit12");
    LinhaEstoque = linha(QStringLiteral("Quant. Estoque"), cxCurrencyEdit12);
    linha(QStringLiteral("Unidade"), cxComboBox12);
    cxSpinEdit7 = new QSpinBox(t);
    cxSpinEdit7->setObjectName(QStringLiteral("cxSpinEdit7"));
    cxSpinEdit7->setRange(0, 999);
    linha(QStringLiteral("Garantia em Mês"), cxSpinEdit7);
    cxCurrencyEdit23 = moeda(t, "cxCurrencyEdit23");
    cxCurrencyEdit24 = moeda(t, "cxCurrencyEdit24");
    cxCurrencyEdit25 = moeda(t, "cxCurrencyEdit25");
    linha(QStringLiteral("Volume/ Lt."), cxCurrencyEdit23);
    linha(QStringLiteral("Peso Liq./ kg"), cxCurrencyEdit24);
    linha(QStringLiteral("Peso Brut./ kg"), cxCurrencyEdit25);
    cxSpinEdit9 = new QSpinBox(t);
    cxSpinEdit9->setObjectName(QStringLiteral("cxSpinEdit9"));
    cxSpinEdit9->setRange(0, 999999);
    linha(QStringLiteral("Embalagem com"), cxSpinEdit9);

    // Price panel (its rules come with the pricing of the product).
    PainelPrecos = new QWidget(t);
    PainelPrecos->setObjectName(QStringLiteral("PainelPrecos"));
    auto* pf = new QFormLayout(PainelPrecos);
    colunas->addWidget(PainelPrecos, 1);
    auto preco = [this, pf](const char* nome, const QString& titulo) {
        auto* e = moeda(PainelPrecos, nome);
        pf->addRow(titulo, e);
        return e;
    };
    cxCurrencyEdit26 = preco("cxCurrencyEdit26", QStringLiteral("Percentual de Perca"));
    LinhaPerca = cxCurrencyEdit26;
    cxCurrencyEdit27 = preco("cxCurrencyEdit27", QStringLiteral("Custo Medio"));
    cxCurrencyEdit28 = preco("cxCurrencyEdit28", QStringLiteral("Vlr. Ultima Compra"));
    cxCurrencyEdit29 = preco("cxCurrencyEdit29", QStringLiteral("Vlr. Compra Atualizado"));
    cxCurrencyEdit29->setReadOnly(true);
    cxCurrencyEdit30 = preco("cxCurrencyEdit30", QStringLiteral("Margem %"));
    cxCurrencyEdit31 = preco("cxCurrencyEdit31", QStringLiteral("Mark Up %"));
    cxCurrencyEdit32 = preco("cxCurrencyEdit32", QStringLiteral("Preço Venda"));
    cxCurrencyEdit33 = preco("cxCurrencyEdit33", QStringLiteral("Valor Avista"));
    cxCurrencyEdit34 = preco("cxCurrencyEdit34", QStringLiteral("Vlr Atacado"));
    cxSpinEdit8 = new QSpinBox(PainelPrecos);
    cxSpinEdit8->setObjectName(QStringLiteral("cxSpinEdit8"));
    cxSpinEdit8->setRange(0, 999999);
    pf->addRow(QStringLiteral("Vlr Atacado p/ Qtd. Acima de "), cxSpinEdit8);
    LinhaAtacado = cxCurrencyEdit34;
    cxCurrencyEdit35 = preco("cxCurrencyEdit35", QStringLiteral("Valor Lucro"));
    cxCurrencyEdit36 = preco("cxCurrencyEdit36", QStringLiteral("Desconto maximo %"));
    cxCurrencyEdit37 = preco("cxCurrencyEdit37", QStringLiteral("Desconto no APP"));
    cxCurrencyEdit37->setReadOnly(true);
    pf->addRow(QStringLiteral("Moeda"), cxComboBox13);
    LinhaMoeda = cxComboBox13;
    cxImage1 = new QLabel(PainelPrecos);
    cxImage1->setObjectName(QStringLiteral("cxImage1"));
    cxImage1->setFixedSize(160, 160);
    cxImage1->setToolTip(QStringLiteral("Foto do produto"));
    pf->addRow(cxImage1);
    cxButtonEdit12 = edicao(PainelPrecos, "cxButtonEdit12");
    auto* foto = cxButtonEdit12->addAction(style()->standardIcon(QStyle::SP_DialogOpenButton), QLineEdit::TrailingPosition);
    connect(foto, &QAction::triggered, this, ui::guardado([this] { FotoEscolherClick(); }));
    connect(cxButtonEdit12, &QLineEdit::textChanged, this, ui::guardado([this] { FotoMostrar(); }));
    pf->addRow(cxButtonEdit12);

    // The tax tab's codes; its rows come with the tax data.
    auto* tf = new QFormLayout(cxTabSheet3);
    cxButtonEdit8 = edicao(cxTabSheet3, "cxButtonEdit8");
    cxButtonEdit9 = edicao(cxTabSheet3, "cxButtonEdit9");
    cxButtonEdit10 = edicao(cxTabSheet3, "cxButtonEdit10");
    cxButtonEdit11 = edicao(cxTabSheet3, "cxButtonEdit11");
    tf->addRow(QStringLiteral("NCM"), cxButtonEdit8);
    tf->addRow(QStringLiteral("CEST"), cxButtonEdit9);
    tf->addRow(QStringLiteral("CFOP Dentro do Estado"), cxButtonEdit10);
    tf->addRow(QStringLiteral("CFOP Fora do Estado"), cxButtonEdit11);
    tf->addRow(QStringLiteral("Unid. Tributaria"), cxComboBox14);

    // Read-only tabs, read each time they are shown.
    auto grade = [](QWidget* aba, const char* nome, const QStringList& titulos, TabelaModelo** modelo) {
        auto* g = new Grade(aba);
        g->setObjectName(QString::fromLatin1(nome));
        *modelo = new TabelaModelo(titulos, g);
        g->definirModelo(*modelo);
        (new QVBoxLayout(aba))->addWidget(g);
        return g;
    };
    cxGrid9 = grade(cxTabSheet16, "cxGrid9",
                    {QStringLiteral("Código"), QStringLiteral("Data"), QStringLiteral("Nome"), QStringLiteral("Vlr. Venda"),
                     QStringLiteral("Custo Médio"), QStringLiteral("Vlr Compra"), QStringLiteral("Cód. Barras"), QStringLiteral("Ref."),
                     QStringLiteral("Conf"), QStringLiteral("Tipo"), QStringLiteral("Usuario"), QStringLiteral("Tela"),
                     QStringLiteral("Fabricante"), QStringLiteral("Grupo"), QStringLiteral("Subgrupo")},
                    &ADOQRegistLog);
    cxGrid5 = grade(cxTabSheet4, "cxGrid5",
                    {QStringLiteral("Inicio"), QStringLiteral("Fim"), QStringLiteral("Vlr Venda"), QStringLiteral("Loja"),
                     QStringLiteral("Usuario"), QStringLiteral("Ativo"), QStringLiteral("Promoção")},
                    &ADOQPromocaoProduto);
    ADOQPromocaoProduto->definirMarca(5);
    connect(cxPageControl1, &QTabWidget::currentChanged, this, ui::guardado([this](int i) {
        if (!cxPageControl1->isEnabled()) return;
        if (cxPageControl1->widget(i) == cxTabSheet16) cxTabSheet16Show();
        else if (cxPageControl1->widget(i) == cxTabSheet4) cxTabSheet4Show();
        else if (cxPageControl1->widget(i) == cxTabSheet17) Precos->cxTabSheet17Show();
        else if (cxPageControl1->widget(i) == cxTabSheet3) Tributacao->cxTabSheet3Show();
        else if (cxPageControl1->widget(i) == cxTabSheet21) Tamanhos->cxTabSheet21Show();
        else if (cxPageControl1->widget(i) == cxTabSheet7) Composicao->cxTabSheet7Show();
        else if (cxPageControl1->widget(i) == cxTabSheet13) Composicao->cxTabSheet13Show();
        else if (cxPageControl1->widget(i) == cxTabSheet15) Opcoes->cxTabSheet15Show();
        else if (cxPageControl1->widget(i) == cxTabSheet14) Complementos->cxTabSheet14Show();
        else if (cxPageControl1->widget(i) == cxTabSheet5) Relacionamento->cxTabSheet5Show();
        else if (cxPageControl1->widget(i) == cxTabSheet20) Tintometria->cxTabSheet20Show();
    }));

    // Status line and the diagnostic log.
    auto* status = new QHBoxLayout;
    Label1 = new QLabel(this);
    Label2 = new QLabel(this);
    Label3 = new QLabel(this);
    Label4 = new QLabel(this);
    Label5 = new QLabel(this);
    Label6 = new QLabel(this);
    int k = 1;
    for (QLabel* l : {Label1, Label2, Label3, Label4, Label5, Label6}) {
        l->setObjectName(QStringLiteral("Label%1").arg(k++));
        status->addWidget(l);
    }
    raiz->addLayout(status);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->hide();
    raiz->addWidget(Memo1);

    Precos = new CadProdPrecos(this);
    Estoque = new CadProdEstoque(this);
    Tributacao = new CadProdTributacao(this);
    Tamanhos = new CadProdGrade(this);
    Composicao = new CadProdComposicao(this);
    Opcoes = new CadProdOpcoes(this);
    Complementos = new CadProdComplementos(this);
    Relacionamento = new CadProdRelacionamento(this);
    Tintometria = new CadProdTintometria(this);

    // Leaving a field does its check; the form sees the keys first.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    connect(cxButton14, &QPushButton::clicked, this, ui::guardado([this] { NovoRegistro(CadProdListaTipo::Grupo); }));
    connect(cxButton15, &QPushButton::clicked, this, ui::guardado([this] { NovoRegistro(CadProdListaTipo::Subgrupo); }));
    connect(cxButton16, &QPushButton::clicked, this, ui::guardado([this] { NovoRegistro(CadProdListaTipo::Cor); }));
    connect(cxButton17, &QPushButton::clicked, this, ui::guardado([this] { NovoRegistro(CadProdListaTipo::Marca); }));
    connect(cxButton18, &QPushButton::clicked, this, ui::guardado([this] { NovoRegistro(CadProdListaTipo::Colecao); }));
}

QComboBox* TFCadProd::combo(CadProdListaTipo t) const
{
    switch (t) {
    case CadProdListaTipo::Grupo: return cxComboBox4;
    case CadProdListaTipo::Subgrupo: return cxComboBox5;
    case CadProdListaTipo::Cor: return cxComboBox6;
    case CadProdListaTipo::Colecao: return cxComboBox7;
    case CadProdListaTipo::Marca: return cxComboBox8;
    case CadProdListaTipo::Comissao: return cxComboBox9;
    case CadProdListaTipo::Empresa: return cxComboBox11;
    case CadProdListaTipo::Unidade: return cxComboBox12;
    }
    return nullptr;
}

QWidget* TFCadProd::campo(CadProdCampo c) const
{
    switch (c) {
    case CadProdCampo::CodBarra: return cxTextEdit2;
    case CadProdCampo::Descricao: return cxTextEdit5;
    case CadProdCampo::Unidade: return cxComboBox12;
    case CadProdCampo::Grupo: return cxComboBox4;
    case CadProdCampo::Subgrupo: return cxComboBox5;
    case CadProdCampo::Cor: return cxComboBox6;
    case CadProdCampo::Comissao: return cxComboBox9;
    case CadProdCampo::AtacadoValor: return cxCurrencyEdit34;
    case CadProdCampo::AtacadoQuantidade: return cxSpinEdit8;
    case CadProdCampo::Marca: return cxComboBox8;
    case CadProdCampo::Deposito: return Estoque->cxLookupComboBox7;
    default: return nullptr;
    }
}

// --- Show -----------------------------------------------------------------------------


void TFCadProd::preparoFalhou(const DbError& e)
{
    // What was not read cannot be written back: the form closes, and a new
    // product's placeholder goes with it. A write of the opening whose outcome
    // is unknown is not told as nothing written: the next opening settles it.
    ui::Erro(QStringLiteral("Não foi possível carregar o cadastro do produto: ") + e.mensagem() +
             (e.incerto() ? QStringLiteral("\nNão se sabe se o que a abertura gravou ficou no servidor; abra o cadastro de novo, "
                                           "ele confere antes de gravar.")
                          : QStringLiteral("\nNada foi gravado; abra o cadastro de novo.")));
    QTimer::singleShot(0, this, &QDialog::reject);
}

void TFCadProd::FormShow()
{
    try {
        preparar();
    } catch (const DbError& e) {
        preparoFalhou(e);
    }
}

void TFCadProd::preparar()
{
    fechando_ = false;
    Carregado = false;
    DireitoPreco = false;
    dxBarLargeButton1->setEnabled(false);
    const QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1280, 800);
    const bool estreita = ParamSistemLer(Sessao.EmpresaCodigo, 252) == QLatin1String("S");
    setGeometry(area.left(), area.top(), estreita ? 1089 : area.width(), area.height());
    // Changing a shown window's flags hides it (Qt makes it again): only a
    // change is applied, and the window is shown again once set up.
    if (windowFlags().testFlag(Qt::WindowMinMaxButtonsHint) != estreita) {
        const bool visivel = isVisible();
        setWindowFlag(Qt::WindowMinMaxButtonsHint, estreita);
        if (visivel) QTimer::singleShot(0, this, [this] { if (!isVisible() && !fechando_) show(); });
    }
    for (SqlConnection* c : {&ADOCProduto, &ADOCTabelas, &ADOCPesquisas}) c->definirDestino(DM1->ADOConnection1.destino());
    cxPageControl1->setEnabled(false);
    CadProd.CadProdGravado = false;
    CodBarraDuplicado = false;
    DocumentoGravado = false;
    DocumentoRegistro.clear();
    EstoqueInicialLancado = false;
    EtiquetasGravadas = false;
    EtiquetasTotal = 0;
    PlaceholderExcluir = false;
    PassoPlaceholder = 0;
    Reativado = false;
    CopiaOrigem.clear();
    SimilarCarregado.clear();
    CamposLimpar();
    CadProd.CadProdPastaFotos = PesqProdPastaFotos();
    ParametrosProdutoCarregar();
    TIniciar.start();
}

void TFCadProd::CamposLimpar()
{
    for (QLineEdit* e : cxTabSheet1->findChildren<QLineEdit*>()) e->clear();
    cxMemo2->clear();
    for (QSpinBox* s : {cxSpinEdit7, cxSpinEdit8, cxSpinEdit9}) s->setValue(0);
    for (QCheckBox* c : cxCheckGroup1) c->setChecked(false);
    if (auto* b = cxRadioGroup2->button(1)) b->setChecked(true);
    for (QLineEdit* e : {cxButtonEdit8, cxButtonEdit9, cxButtonEdit10, cxButtonEdit11}) e->clear();
    for (QLabel* l : {Label1, Label2, Label3, Label4, Label5, Label6}) l->clear();
    for (QString& s : TintaTextos) s.clear();
    listasLimpar();
}

void TFCadProd::listasLimpar()
{
    Codigos.clear();
    for (auto t : {CadProdListaTipo::Grupo, CadProdListaTipo::Subgrupo, CadProdListaTipo::Cor, CadProdListaTipo::Colecao,
                   CadProdListaTipo::Marca, CadProdListaTipo::Comissao, CadProdListaTipo::Empresa, CadProdListaTipo::Unidade}) {
        Codigos[t] = CadProdCodigo{};
        combo(t)->setEditText(QString());
    }
    Codigos[CadProdListaTipo::Empresa].codigo = QString::number(Sessao.EmpresaCodigo);
    UnidadeCompra = CadProdCodigo{};
    cxComboBox14->setEditText(QString());
    MoedaCodigo = QStringLiteral("1");
    MontagemCodigo = QStringLiteral("0");
    if (Precos) Precos->Limpar();
    if (Tributacao) Tributacao->Limpar();
    if (Tamanhos) Tamanhos->Limpar();
    if (Complementos) Complementos->Limpar();
    if (Relacionamento) Relacionamento->Limpar();
    if (Tintometria) Tintometria->Limpar();
}

void TFCadProd::ParametrosProdutoCarregar()
{
    SqlQuery& q = DM1->Abrir(ParametrosProdutoSql(Sessao.EmpresaCodigo));
    CadProdParametros p;
    if (!q.isEmpty()) {
        p.deposito = q.field(QStringLiteral("DEPOSITO")).asTrimmed();
        p.pimpost = q.field(QStringLiteral("PIMPOST")).asMoney();
        p.geraCodBarra = q.field(QStringLiteral("GERACODBARRA")).asTrimmed();
        p.tribut = ligado(q.field(QStringLiteral("TRIBUT")));
        p.cor = ligado(q.field(QStringLiteral("COR")));
        p.comiss = ligado(q.field(QStringLiteral("COMISS")));
        p.compos = ligado(q.field(QStringLiteral("COMPOS")));
        p.aplica = ligado(q.field(QStringLiteral("APLICA")));
        p.desRed = ligado(q.field(QStringLiteral("DESRED")));
        p.similar = ligado(q.field(QStringLiteral("SIMILSN")));
        p.fabr = ligado(q.field(QStringLiteral("FABRSN")));
        p.fatorC = ligado(q.field(QStringLiteral("FATORC")));
        p.margVend = q.field(QStringLiteral("MARGVEND")).asTrimmed();
        p.fvvMedCut = q.field(QStringLiteral("FVVMEDCUT")).asTrimmed();
        p.tabMont = ligado(q.field(QStringLiteral("TABMONTSN")));
        p.colecao = ligado(q.field(QStringLiteral("COLECAOSN")));
        p.tab1Nome = q.field(QStringLiteral("TAB1NOME")).asTrimmed();
        p.tab2Nome = q.field(QStringLiteral("TAB2NOME")).asTrimmed();
        p.tab3Nome = q.field(QStringLiteral("TAB3NOME")).asTrimmed();
        p.tab4Nome = q.field(QStringLiteral("TAB4NOME")).asTrimmed();
        p.percPerca = ligado(q.field(QStringLiteral("PRECENTPERCA")));
        p.descCampCor = q.field(QStringLiteral("DESCCAMPCOR")).asTrimmed();
        p.colecaoNome = q.field(QStringLiteral("COLECAO")).asTrimmed();
        CadProd.CadProdCasasDecimais = int(q.field(QStringLiteral("CASDEC")).asInt());
        p.lancEstoq = ligado(q.field(QStringLiteral("LANCESTOQ")));
    }
    q.close();
    if (p.deposito.isEmpty()) p.deposito = QStringLiteral("1");
    Parametros = p;
    LabelTextEdit4->setText(p.similar ? QStringLiteral("Produto Similar") : QStringLiteral("Código Fabricante"));
    LinhaDescRed->setVisible(p.desRed);
    LinhaPerca->setVisible(p.percPerca);
    LinhaCor->setVisible(p.cor);
    LabelCor->setText(p.descCampCor);
    LinhaMarca->setVisible(p.fabr);
    LinhaColecao->setVisible(p.colecao);
    LabelColecao->setText(p.colecaoNome);
    LinhaComissao->setVisible(p.comiss);
    if (auto* w = findChild<QWidget*>(QStringLiteral("LinhaComissaoIndicador"))) w->setVisible(p.comiss);
    LinhaAplicacao->setVisible(p.aplica);
    LinhaTabMont->setVisible(p.tabMont);
    LinhaMoeda->setVisible(p.fatorC);
    cxPageControl1->setTabVisible(cxPageControl1->indexOf(cxTabSheet3), p.tribut);
    cxPageControl1->setTabVisible(cxPageControl1->indexOf(cxTabSheet7), p.compos);
    // "Valor Avista" and the wholesale value show only under the company's names for them.
    cxCurrencyEdit33->setVisible(!p.tab2Nome.isEmpty());
    cxCurrencyEdit34->setVisible(!p.tab3Nome.isEmpty());
    cxSpinEdit8->setVisible(!p.tab3Nome.isEmpty());
    if (auto* l = qobject_cast<QFormLayout*>(PainelPrecos->layout())) {
        l->setRowVisible(cxCurrencyEdit33, !p.tab2Nome.isEmpty());
        l->setRowVisible(cxCurrencyEdit34, !p.tab3Nome.isEmpty());
        l->setRowVisible(cxSpinEdit8, !p.tab3Nome.isEmpty());
        l->setRowVisible(cxCurrencyEdit26, p.percPerca);
        l->setRowVisible(cxComboBox13, p.fatorC);
        if (auto* r = qobject_cast<QLabel*>(l->labelForField(cxCurrencyEdit33))) r->setText(p.tab2Nome);
        if (auto* r = qobject_cast<QLabel*>(l->labelForField(cxCurrencyEdit34))) r->setText(p.tab3Nome);
    }
    const int c = CadProd.CadProdCasasDecimais;
    for (ValorEdit* e : {cxCurrencyEdit27, cxCurrencyEdit28, cxCurrencyEdit29, cxCurrencyEdit32, cxCurrencyEdit33,
                         cxCurrencyEdit34, cxCurrencyEdit35, Precos->cxCurrencyEdit4, Precos->sCurrencyEdit1,
                         Precos->sCurrencyEdit2, Precos->cxCurrencyEdit5, Precos->cxCurrencyEdit6, Precos->cxCurrencyEdit7,
                         Precos->cxCurrencyEdit8}) {
        e->definirCasas(c <= 2 ? 2 : (c == 3 ? 3 : 4));
        e->setToolTip(CadProdFormatoMoeda(c));
    }
    Estoque->ParametrosAplicar();
}

// --- Load -------------------------------------------------------------------------------

void TFCadProd::ProdutoCarregar()
{
    cxPageControl1->setCurrentWidget(cxTabSheet1);
    DescricaoVerificar = ParamSistemLer(Sessao.EmpresaCodigo, 233) == QLatin1String("S");
    cxPageControl1->setTabVisible(cxPageControl1->indexOf(cxTabSheet20), ParamSistemLer(Sessao.EmpresaCodigo, 244) == QLatin1String("S"));

    // Rights of the product form; a missing row is no right.
    {
        SqlQuery q(&ADOCPesquisas);
        q.setText(QStringLiteral("Select INCLUIR,ALTERAR,EXCLUIR,CONSULT,USUACESSA From ACESSO Where USUCOD = :USUCOD and "
                                 "MODULO = :MODULO and USUACESSA = 'S'"));
        q.setParam(QStringLiteral("USUCOD"), Sessao.UsuarioCodigo);
        q.setParam(QStringLiteral("MODULO"), kModulo);
        q.open();
        Direitos[0] = q.isEmpty() ? QStringLiteral("N") : q.field(QStringLiteral("INCLUIR")).asTrimmed().toUpper();
        Direitos[1] = q.isEmpty() ? QStringLiteral("N") : q.field(QStringLiteral("ALTERAR")).asTrimmed().toUpper();
    }
    {
        // The repair leaves no product with these columns empty: that is what it
        // writes (the purchase value copies a cost that may be empty itself).
        std::vector<Db::Linha> vazias;
        for (const char* coluna : {"FORALINHA", "TIPOCAD"}) {
            Db::Linha l{QStringLiteral("PRODUTO"), {{QLatin1String(coluna), QVariant()}}};
            l.exclusao = true;
            vazias.push_back(std::move(l));
        }
        Db::Leitura reparos(std::move(vazias));
        reparos.alemDasLinhas = QStringLiteral("o valor de compra atual copia o último custo");
        Db::Gravar(Db::Registro(QStringLiteral("produto.reparos"), {}), QStringLiteral("o acerto dos produtos sem linha, tipo ou custo"),
                   Db::Envio{{{QStringLiteral("REPAROS"), true}}, QString(), {}},
                   [&] {
                       DM1->Executar(ReparosSql());
                       return QVariant();
                   },
                   reparos);
    }
    {
        SqlQuery q(&ADOCPesquisas);
        q.setText(QStringLiteral("Select STICMSPADR From EMPRESA_NFE WHERE COD_EMPRESA=:EMP"));
        q.setParam(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
        q.open();
        if (Tributacao->SituacaoPadrao.isEmpty() && !q.isEmpty())
            Tributacao->SituacaoPadrao = q.field(QStringLiteral("STICMSPADR")).asTrimmed();
    }

    if (ProdutoNovo()) {
        // The server numbers the placeholder: the number it gave is kept with
        // the write's token, so a lost answer still gives it (never a product
        // read above a mark, which another workstation's may be), and one
        // still unknown is settled by the next new-product form, which takes
        // it as its own instead of leaving it behind.
        const int usuario = Sessao.UsuarioCodigo;
        const QString gera = Parametros.geraCodBarra.left(1);
        documentoAnteriorAcertar();
        conclusoesDevidas();
        CadProd.CadProdProduto = placeholderDeixado();
        // A new placeholder is owed from before its batch goes, under its
        // token: a program stopped before the answer leaves the next opening a
        // number to ask the server for, once the start has told the write and
        // dropped it. Known written or not, the step by number (below) or
        // nothing replaces it; still unknown, it stays for the next opening.
        QString passoToken;
        bool incerto = false;
        const auto tokenSoltar = qScopeGuard([&] {
            if (!passoToken.isEmpty() && !incerto) PassosDevidos::Remover(kPassoPlaceholder, passoToken);
        });
        if (CadProd.CadProdProduto <= 0 && Db::HaPendente(ProdutoNovoRegistro(Sessao.EmpresaCodigo, usuario))) {
            // An earlier opening's placeholder still unknown is settled (and
            // told) first: found made, this opening takes it up as its own,
            // never leaving it behind; this opening's write is a new one and
            // never stands on it.
            const std::optional<Db::Anterior> a = Db::Acertar(ProdutoNovoRegistro(Sessao.EmpresaCodigo, usuario));
            if (a && a->gravada && a->valor.toLongLong() > 0) CadProd.CadProdProduto = a->valor.toLongLong();
        }
        if (CadProd.CadProdProduto <= 0) {
            Db::Envio envio{{{QStringLiteral("COD"), gera}, {QStringLiteral("USU"), usuario}}, {}, {}};
            envio.valor = QStringLiteral("@PRO");
            envio.aoEnviar = [&](const QString& token) {
                const QString registro = Db::Registro(kPassoPlaceholder, {token});
                QVariantMap dados{{QStringLiteral("EMPRESA"), Sessao.EmpresaCodigo}, {QStringLiteral("USUARIO"), usuario}};
                PassosDevidos::TokenAnotar(dados, QStringLiteral("TOKEN"), token);
                // Not kept, nothing goes (DbError) and there is nothing to remove.
                PassosDevidos::Guardar({kPassoPlaceholder, registro, dados});
                passoToken = registro;
            };
            const Db::Gravacao g = [&] {
              try {
                return Db::Gravar(ProdutoNovoRegistro(Sessao.EmpresaCodigo, usuario), QStringLiteral("o novo produto"), envio,
                                              [&] {
                                                  ADOSPIncluir.set(QStringLiteral("COD"), gera);
                                                  ADOSPIncluir.set(QStringLiteral("USU"), usuario);
                                                  ADOSPIncluir.set(QStringLiteral("PRO"), 0);
                                                  // The company is set in the batch that makes the row, in its
                                                  // transaction: no other workstation reaches the placeholder
                                                  // before it holds it, so nothing is written over unseen.
                                                  const Db::LoteCondicao empresa(
                                                      QStringLiteral("SET XACT_ABORT ON;\nBEGIN TRY\nBEGIN TRANSACTION;"),
                                                      ProdutoEmpresaSql(Sessao.EmpresaCodigo) + QLatin1Char('\n') + ComoLidoFim());
                                                  ADOSPIncluir.executar();
                                                  return QVariant(ADOSPIncluir.get(QStringLiteral("PRO")).asInt());
                                              },
                                              Db::Leitura{});
              } catch (const DbError& e) {
                  incerto = e.incerto();
                  throw;
              }
            }();
            CadProd.CadProdProduto = g.valor.toInt();
        }
        PlaceholderExcluir = CadProd.CadProdProduto > 0;
        // Kept until the form saves or removes it: a program stopped before
        // leaves it to the next new product's opening on this workstation.
        if (PlaceholderExcluir) passoGuardar(CadProd.CadProdProduto);
        DireitoPreco = Direitos[0] == QLatin1String("S");
        PainelPrecos->setEnabled(DireitoPreco);
        for (QCheckBox* c : cxCheckGroup1) c->setChecked(false);
        cxCurrencyEdit28->setReadOnly(false);
        cxCurrencyEdit12->definirCasas(3);
        cxCurrencyEdit12->definirValor(Money());
        LinhaEstoque->setVisible(Parametros.lancEstoq);
        Label1->setText(QStringLiteral("Incluir"));
        Label3->setText(Sessao.UsuarioNome);
        Label4->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    } else {
        LinhaEstoque->hide();
        conclusoesDevidas();
        DireitoPreco = Direitos[1] == QLatin1String("S");
        PainelPrecos->setEnabled(DireitoPreco);
        // Only a product without its ICMS row gets the default one: the row being there is the write.
        const qint64 produto = CadProd.CadProdProduto;
        const Db::Linha icms{QStringLiteral("PRODUTO_ICMS"), {{QStringLiteral("CODPRO"), produto}}, {{QStringLiteral("CODPRO"), produto}}};
        Db::Gravar(Db::Registro(QStringLiteral("produto.icms.padrao"), {produto}), QString::fromUtf8("a tributação padrão do produto"),
                   Db::Envio{icms.enviado, QStringLiteral("produto %1").arg(produto), {}},
                   [&] {
                       DM1->Executar(TributacaoPadraoSql(produto));
                       return QVariant();
                   },
                   Db::ConferirLinhaAcima(icms));
        Label1->setText(QStringLiteral("Alterar"));
    }
    ProdutoLer();
}

void TFCadProd::ProdutoLer()
{
    ListasCarregar();

    const QString sql = ProdutoCarregarSql(CadProd.CadProdProduto);
    Memo1->appendPlainText(sql);
    SqlQuery q(&ADOCProduto);
    q.setText(sql);
    q.open();
    lidoLer(q.result());
    if (!q.isEmpty()) {
        auto s = [&q](const char* c) { return q.field(QString::fromLatin1(c)).asTrimmed(); };
        auto m = [&q](const char* c) { return q.field(QString::fromLatin1(c)).asMoney(); };
        const int casas = CadProd.CadProdCasasDecimais;
        auto mostrar = [](ValorEdit* e, const Money& v, int c) {
            e->definirCasas(c);
            e->definirValor(v);
        };
        if (auto* b = cxRadioGroup2->button(int(q.field(QStringLiteral("TIPOCAD")).asInt()))) b->setChecked(true);
        cxTextEdit2->setText(s("PRODCODBARRA"));
        CodBarraAceito = cxTextEdit2->text();
        cxTextEdit3->setText(s("CODINTERNO"));
        cxTextEdit4->setText(s("CODFINAME"));
        SimilarCarregado = cxTextEdit4->text().trimmed();
        cxTextEdit5->setText(s("PRODNOME"));
        cxTextEdit6->setText(s("PRODDESRED"));
        cxMemo2->setPlainText(q.field(QStringLiteral("ATLICAC")).asString());
        mostrar(cxCurrencyEdit22, m("COMISSINDI"), 2);
        mostrar(cxCurrencyEdit23, m("PRODVOLUME"), 3);
        mostrar(cxCurrencyEdit24, m("PRODPESOL"), 3);
        mostrar(cxCurrencyEdit25, m("PRODPESOB"), 3);
        mostrar(cxCurrencyEdit26, m("PERCENT_PERCA"), 2);
        mostrar(cxCurrencyEdit27, m("PRODCUSTMEDIO"), casas);
        mostrar(cxCurrencyEdit28, m("PRODULTPCCOMP"), casas);
        mostrar(cxCurrencyEdit29, m("VALCOMPATUAL"), casas);
        mostrar(cxCurrencyEdit30, m("PRODMARG"), 2);
        mostrar(cxCurrencyEdit31, m("PRODLUCRO"), 2);
        mostrar(cxCurrencyEdit32, m("PRODPRECVEND"), casas);
        mostrar(cxCurrencyEdit33, m("VLRAVISTA"), casas);
        mostrar(cxCurrencyEdit34, m("VALTAB2"), casas);
        cxSpinEdit8->setValue(int(q.field(QStringLiteral("QTDATACADO")).asInt()));
        mostrar(cxCurrencyEdit35, m("PRODVALVEND2"), casas);
        mostrar(cxCurrencyEdit36, m("DESCONTMAX"), 2);
        mostrar(cxCurrencyEdit37, m("DESCONTAPP"), 2);
        cxSpinEdit7->setValue(int(q.field(QStringLiteral("GARANTIAMES")).asInt()));
        cxButtonEdit8->setText(s("CLASSFFISC"));
        cxButtonEdit9->setText(s("CEST"));
        cxButtonEdit10->setText(s("CFOPD"));
        cxButtonEdit11->setText(s("CFOPF"));
        cxButtonEdit12->setText(s("PRODFOTO"));
        auto par = [&](CadProdListaTipo t, const char* cod, const char* nome) {
            Codigos[t].codigo = s(cod);
            Codigos[t].nome = s(nome);
            combo(t)->setEditText(Codigos[t].nome);
        };
        par(CadProdListaTipo::Grupo, "GRUPO", "GRUPNOME");
        par(CadProdListaTipo::Subgrupo, "SUBGRUPO", "SUBGNOME");
        par(CadProdListaTipo::Marca, "FABRICANTE", "FABRNOME");
        par(CadProdListaTipo::Colecao, "CODCOLECAO", "NOMCOL");
        par(CadProdListaTipo::Comissao, "COMISS", "DESCOM");
        Codigos[CadProdListaTipo::Comissao].percentual = m("PERCOM");
        par(CadProdListaTipo::Cor, "COR", "CORDES");
        par(CadProdListaTipo::Unidade, "PRODUNDVEND", "UNIVEN");
        par(CadProdListaTipo::Empresa, "EMP", "EMPFANTASIA");
        UnidadeCompra.codigo = s("PRODUNDCOMP");
        UnidadeCompra.nome = s("UNICOM");
        cxComboBox14->setEditText(UnidadeCompra.nome);
        MoedaCodigo = s("PRODMOEDA");
        if (MoedaCodigo == QLatin1String("0")) MoedaCodigo = QStringLiteral("1");
        MontagemCodigo = s("CODMONTAG");
        Precos->Carregar(q);
        const char* opcoes[] = {"FORALINHA", "ATUALTABELFORN", "DESCRVARISN", "TRAVDEVOL", "WEBPAG", "INFOQTDV"};
        for (int i = 0; i < 6; ++i) cxCheckGroup1[i]->setChecked(s(opcoes[i]).toUpper() != QLatin1String("N"));
        const char* tinta[] = {"TINTOMETRIA", "MEDIDA", "BASE", "PRODTNOME", "CORANTE", "EUC_TIP", "EUC_EMBA", "EUC_BASE", "EUC_PROD", "EUC_CORANT"};
        for (int i = 0; i < 10; ++i) TintaTextos[i] = s(tinta[i]);
        Tintometria->Carregar();
        cxSpinEdit9->setValue(int(q.field(QStringLiteral("EMBALAGE")).asInt()));
        Label2->setText(QString::number(CadProd.CadProdProduto));
        if (!ProdutoNovo()) {
            Label3->setText(s("INCLUIO"));
            Label4->setText(q.field(QStringLiteral("PRODDATCAD")).asDate().toString(QStringLiteral("dd/MM/yyyy")));
            Label5->setText(s("ALTEROU"));
            Label6->setText(q.field(QStringLiteral("DATALTER")).asDate().toString(QStringLiteral("dd/MM/yyyy")));
        }
    }
    q.close();
    FotoMostrar();
    Precos->CustoVariavelMostrar();
    SubgruposCarregar();
    cxComboBox5->setEditText(Codigos[CadProdListaTipo::Subgrupo].nome);
    Estoque->Abrir();
    Tamanhos->Carregar();
    Precos->PrecosMoedaMostrar();
    cxPageControl1->setEnabled(true);
    Carregado = true;
    dxBarLargeButton1->setEnabled(true);
    cxTextEdit2->setFocus();
    if (ProdutoNovo()) {
        // A barcode the server generated is compared with the others when the field is left.
        CodBarraAceito.clear();
        if (Parametros.geraCodBarra == QLatin1String("S") && Parametros.similar) FocoDefinir(cxTextEdit4);
    }    // An initial stock or labels an earlier form of this product left unknown.
    if (!ProdutoNovo()) EstoqueEtiquetasAcertar();
}

// --- Lists ------------------------------------------------------------------------------

void TFCadProd::ListaCarregar(CadProdListaTipo t)
{
    QComboBox* c = combo(t);
    const QString texto = c->currentText();
    SqlQuery& q = DM1->Abrir(CadProdListaDefinicao(t).preencher);
    QStringList nomes;
    for (q.first(); !q.eof(); q.next()) nomes << q.field(QStringLiteral("%1").arg(q.result().colunas.value(0))).asTrimmed();
    q.close();
    const QSignalBlocker b(c);
    c->clear();
    c->addItems(nomes);
    c->setEditText(texto);
    if (t == CadProdListaTipo::Unidade) {
        const QString compra = cxComboBox14->currentText();
        const QSignalBlocker b2(cxComboBox14);
        cxComboBox14->clear();
        cxComboBox14->addItems(nomes);
        cxComboBox14->setEditText(compra);
    }
}

void TFCadProd::ListasCarregar()
{
    // Lists whose rows the company hides are not read.
    if (Parametros.colecao) ListaCarregar(CadProdListaTipo::Colecao);
    if (Parametros.comiss) ListaCarregar(CadProdListaTipo::Comissao);
    if (Parametros.cor) ListaCarregar(CadProdListaTipo::Cor);
    if (!LinhaEmpresa->isHidden()) ListaCarregar(CadProdListaTipo::Empresa);
    ListaCarregar(CadProdListaTipo::Grupo);
    if (Parametros.fabr) ListaCarregar(CadProdListaTipo::Marca);
    if (Parametros.tabMont) Precos->TabelasMontagemCarregar();
    ListaCarregar(CadProdListaTipo::Unidade);
    if (Parametros.fatorC) Precos->MoedasCarregar();
}

void TFCadProd::SubgruposCarregar()
{
    const QString texto = cxComboBox5->currentText();
    SqlQuery& q = DM1->Abrir(SubgruposSql(Codigos[CadProdListaTipo::Grupo].codigo));
    QStringList nomes;
    for (q.first(); !q.eof(); q.next()) nomes << q.field(QStringLiteral("SUBGNOME")).asTrimmed();
    q.close();
    const QSignalBlocker b(cxComboBox5);
    cxComboBox5->clear();
    cxComboBox5->addItems(nomes);
    cxComboBox5->setEditText(texto);
}

void TFCadProd::CodigoObter(CadProdListaTipo t)
{
    CadProdCodigo& c = Codigos[t];
    const QString texto = combo(t)->currentText().trimmed();
    const CadProdConsulta d = CadProdConsultaDecidir(c, texto);
    if (d == CadProdConsulta::Nada) return;
    const QString antes = c.codigo;
    c.codigo = QStringLiteral("0");
    if (t == CadProdListaTipo::Comissao) c.percentual = Money();
    if (d == CadProdConsulta::Limpar) {
        if (t == CadProdListaTipo::Comissao) Precos->CustoVariavelMostrar();
        return;
    }
    const QString sql = t == CadProdListaTipo::Subgrupo ? SubgrupoConsultaSql(Codigos[CadProdListaTipo::Grupo].codigo, texto)
                                                        : ListaConsultaSql(t, texto);
    SqlQuery& q = DM1->Abrir(sql);
    c.nome = texto;
    c.codigo = q.isEmpty() ? QString() : q.field(CadProdListaDefinicao(t).colunaCodigo).asTrimmed();
    if (t == CadProdListaTipo::Comissao && !q.isEmpty()) c.percentual = q.field(QStringLiteral("PERCOM")).asMoney();
    q.close();
    if (t == CadProdListaTipo::Comissao) Precos->CustoVariavelMostrar();
    if (t == CadProdListaTipo::Grupo) {
        // A subgroup of the former group would be saved under the new one: choose again.
        if (c.codigo != antes) {
            Codigos[CadProdListaTipo::Subgrupo] = CadProdCodigo{};
            cxComboBox5->setEditText(QString());
        }
        SubgruposCarregar();
    }
}

void TFCadProd::UnidadeCodigoObter(QChar tipo)
{
    const bool venda = tipo == QLatin1Char('V');
    CadProdCodigo& c = venda ? Codigos[CadProdListaTipo::Unidade] : UnidadeCompra;
    const QString texto = (venda ? cxComboBox12 : cxComboBox14)->currentText().trimmed();
    const CadProdConsulta d = CadProdConsultaDecidir(c, texto);
    if (d == CadProdConsulta::Nada) return;
    c.codigo = QStringLiteral("0");
    if (d == CadProdConsulta::Limpar) return;
    SqlQuery& q = DM1->Abrir(ListaConsultaSql(CadProdListaTipo::Unidade, texto));
    c.nome = texto;
    c.codigo = q.isEmpty() ? QString() : q.field(QStringLiteral("UNIDADE")).asTrimmed();
    q.close();
}

void TFCadProd::escolhaMostrar(CadProdListaTipo t, const QString& nome)
{
    Codigos[t].codigo = QString::number(CadGeral.CadGeralCodigo);
    Codigos[t].nome = nome;
    combo(t)->setEditText(nome);
}

void TFCadProd::NovoRegistro(CadProdListaTipo t)
{
    if (t == CadProdListaTipo::Subgrupo && cxComboBox4->currentText().trimmed().isEmpty()) {
        ui::Erro(QStringLiteral("Erro: O Grupo deve ser Informado!"));
        FocoDefinir(cxComboBox4);
        return;
    }
    CadGeralReiniciar();
    switch (t) {
    case CadProdListaTipo::Grupo: CadGeral.CadGeralTabela = QStringLiteral("GRUP"); break;
    case CadProdListaTipo::Subgrupo:
        CadGeral.CadGeralTabela = QStringLiteral("SGRUP");
        CadGeral.CadGeralGrupo = Codigos[CadProdListaTipo::Grupo].codigo;
        break;
    case CadProdListaTipo::Cor:
        CadGeral.CadGeralTabela = QStringLiteral("COR");
        CadGeral.CadGeralTitulo = LabelCor->text();
        break;
    case CadProdListaTipo::Marca: CadGeral.CadGeralTabela = QStringLiteral("FAB"); break;
    default:
        CadGeral.CadGeralTabela = QStringLiteral("COLECAO");
        CadGeral.CadGeralTitulo = LabelColecao->text();
        break;
    }
    {
        TFCadGeral d(this);
        ui::ModalExecutar(d);
        d.hide();
    }
    if (!CadGeral.CadGeralGravado) return;
    if (t == CadProdListaTipo::Subgrupo) SubgruposCarregar();
    else ListaCarregar(t);
    escolhaMostrar(t, CadGeral.CadGeralDescricao);
    if (t == CadProdListaTipo::Grupo) {
        Codigos[CadProdListaTipo::Subgrupo] = CadProdCodigo{};
        cxComboBox5->setEditText(QString());
        SubgruposCarregar();
    }
}

// --- Checks on leaving a field ---------------------------------------------------------------

bool TFCadProd::CodigoBarrasVerificar()
{
    if (cxTextEdit2->text() == CodBarraAceito) return true;
    CodBarraDuplicado = false;
    cxTextEdit2->setText(cxTextEdit2->text().left(16));
    SqlQuery q(&ADOCPesquisas);
    q.setText(CodigoBarrasOutroSql(CadProd.CadProdProduto, cxTextEdit2->text()));
    q.open();
    if (q.isEmpty()) {
        CodBarraAceito = cxTextEdit2->text();
        return true;
    }
    CodBarraDuplicado = true;
    const QString nome = q.field(QStringLiteral("PRODNOME")).asTrimmed();
    if (q.field(QStringLiteral("PRODATIV")).asTrimmed() == QLatin1String("A")) {
        if (ui::Confirmar(QStringLiteral("Este codigo de barra está cadastrado como \"") + nome +
                          QStringLiteral("\". Deseja cancelar a Operação?"))) {
            reject();
            return false;
        }
        FocoDefinir(cxTextEdit2);
        return false;
    }
    if (ui::Confirmar(QStringLiteral("Este codigo de barra está cadastrado como \"") + nome +
                      QStringLiteral("\" e esta inativo. Deseja Reativar este produto?"))) {
        reativar();
        return true;
    }
    FocoDefinir(cxTextEdit2);
    return false;
}

void TFCadProd::reativar()
{
    // From now on a change of an existing product; the placeholder still goes
    // when the form closes unsaved.
    CodBarraDuplicado = false;
    CodBarraAceito = cxTextEdit2->text();
    CadProd.CadProdInclusao = false;
    Reativado = true;
    Label1->setText(QStringLiteral(" Reativar"));
}

void TFCadProd::ProdutoNomeVerificar()
{
    if (!DescricaoVerificar) return;
    SqlQuery q(&ADOCPesquisas);
    q.setText(ProdutoNomeOutroSql(CadProd.CadProdProduto, cxTextEdit5->text()));
    q.open();
    if (q.isEmpty()) return;
    const QString barra = q.field(QStringLiteral("PRODCODBARRA")).asTrimmed();
    if (q.field(QStringLiteral("PRODATIV")).asTrimmed() == QLatin1String("A")) {
        if (ui::Confirmar(QStringLiteral("Esta Descrição já está cadastrado com o codigo de barras \"") + barra +
                          QStringLiteral("\". Deseja cancelar a Operação?")))
            reject();
        return;
    }
    if (ui::Confirmar(QStringLiteral("Esta Descrição já está cadastrado com o codigo de barras \"") + barra +
                      QStringLiteral("\" e esta inativo. Deseja Reativar este produto?"))) {
        reativar();
    }
}

void TFCadProd::ProdutoCopiar()
{
    if (!Parametros.similar || cxTextEdit4->text().trimmed().isEmpty()) return;
    const QString texto = cxTextEdit4->text().trimmed();
    // Tabbing through a product's own similar code must not replace its data.
    if (texto == SimilarCarregado) return;
    SqlQuery q(&ADOCPesquisas);
    q.setText(QStringLiteral("Select PRODUTO,PRODNOME,PRODATIV,PRODCODBARRA From PRODUTO Where PRODCODBARRA=:COD"));
    q.setParam(QStringLiteral("COD"), texto);
    q.open();
    if (q.isEmpty()) {
        ui::Informar(QStringLiteral("Produto Não Cadastrado!"));
        FocoDefinir(cxTextEdit4);
        return;
    }
    const qint64 origem = q.field(QStringLiteral("PRODUTO")).asInt();
    // Enter and then leaving the field would copy the same product twice.
    if (CopiaOrigem == QString::number(origem)) return;
    // An existing product's description, prices, sizes, composition, services and
    // options are replaced only when the operator says so.
    if (!ProdutoNovo() &&
        !ui::Confirmar(QStringLiteral("Copiar os dados do produto similar \"") + q.field(QStringLiteral("PRODNOME")).asTrimmed() +
                       QStringLiteral("\"? Descrição, preços, grades, composição, serviços e opcionais deste produto serão substituídos."))) {
        SimilarCarregado = texto;
        return;
    }
    SqlQuery p(&ADOCProduto);
    p.setText(QStringLiteral("Select PRODPRECVEND,PRODLUCRO,PRODPESOL,PRODPESOB,PRODVOLUME,PRODVALVEND2,PRODCUSTMEDIO,"
                             "PRODULTPCCOMP,PRODNOME,CODINTERNO,PRODDESRED,CLASSFFISC,ATLICAC,MARGMIN,CFOPD,CFOPF "
                             "From PRODUTO Where PRODUTO.PRODUTO = :PRODUTO"));
    p.setParam(QStringLiteral("PRODUTO"), origem);
    p.open();
    if (!p.isEmpty()) {
        auto m = [&p](const char* n) { return p.field(QString::fromLatin1(n)).asMoney(); };
        // Prices, markup, margin, profit and costs only with the right to change prices.
        if (DireitoPreco) {
            cxCurrencyEdit32->definirValor(m("PRODPRECVEND"));
            cxCurrencyEdit31->definirValor(m("PRODLUCRO"));
            cxCurrencyEdit35->definirValor(m("PRODVALVEND2"));
            cxCurrencyEdit27->definirValor(m("PRODCUSTMEDIO"));
            cxCurrencyEdit28->definirValor(m("PRODULTPCCOMP"));
            cxCurrencyEdit30->definirValor(m("MARGMIN"));
        }
        cxCurrencyEdit24->definirValor(m("PRODPESOL"));
        cxCurrencyEdit25->definirValor(m("PRODPESOB"));
        cxCurrencyEdit23->definirValor(m("PRODVOLUME"));
        cxTextEdit5->setText(p.field(QStringLiteral("PRODNOME")).asTrimmed());
        cxTextEdit3->setText(p.field(QStringLiteral("CODINTERNO")).asTrimmed());
        cxTextEdit6->setText(p.field(QStringLiteral("PRODDESRED")).asTrimmed());
        cxButtonEdit8->setText(p.field(QStringLiteral("CLASSFFISC")).asTrimmed());
        cxMemo2->setPlainText(p.field(QStringLiteral("ATLICAC")).asString());
        cxButtonEdit10->setText(p.field(QStringLiteral("CFOPD")).asTrimmed());
        cxButtonEdit11->setText(p.field(QStringLiteral("CFOPF")).asTrimmed());
    }
    const qint64 produto = CadProd.CadProdProduto;
    Db::Leitura copia(CopiaLinhas(ProdutoCopiaTabelas(), produto, origem));
    Db::Gravar(Db::Registro(QStringLiteral("produto.copia"), {produto}), QStringLiteral("a cópia do produto similar"),
               Db::Envio{{{QStringLiteral("ORIGEM"), origem}}, QStringLiteral("produto %1").arg(origem), {}},
               [&] {
                   DM1->Executar(ProdutoCopiarSql(produto, origem));
                   return QVariant();
               },
               copia);
    Tamanhos->Carregar();   // the similar product's sizes, or none
    CopiaOrigem = QString::number(origem);
}

// --- Read-only tabs -------------------------------------------------------------------------

namespace {

// The rows of a statement keyed by the product, the columns in the order given.
void gradeCarregar(SqlConnection* conexao, const QString& sql, const QString& chave, TabelaModelo* modelo,
                   const QStringList& colunas)
{
    SqlQuery q(conexao);
    q.setText(sql);
    q.setParam(chave, CadProd.CadProdProduto);
    q.open();
    ResultSet rs = q.takeResult();
    QVector<int> origem;
    for (const QString& c : colunas) origem << rs.indice(c);
    modelo->carregar(std::move(rs.linhas), origem);
}

}  // namespace

void TFCadProd::cxTabSheet16Show()
{
    gradeCarregar(&ADOCPesquisas, RegistroAlteracoesSql(), QStringLiteral("COD"), ADOQRegistLog,
                  {QStringLiteral("CODLAN"), QStringLiteral("DATLAN"), QStringLiteral("PRONOM"), QStringLiteral("VALVEN"),
                   QStringLiteral("CMEDIO"), QStringLiteral("VALCOM"), QStringLiteral("CODBAR"), QStringLiteral("CODREF"),
                   QStringLiteral("CONF"), QStringLiteral("TIPLOG"), QStringLiteral("USUARIO"), QStringLiteral("MODNOME"),
                   QStringLiteral("FABRNOME"), QStringLiteral("GRUPNOME"), QStringLiteral("SUBGNOME")});
}

void TFCadProd::cxTabSheet4Show()
{
    gradeCarregar(&ADOCPesquisas, PromocoesProdutoSql(), QStringLiteral("PRO"), ADOQPromocaoProduto,
                  {QStringLiteral("DATINI"), QStringLiteral("DATFIM"), QStringLiteral("VALVEN"), QStringLiteral("EMPFANTASIA"),
                   QStringLiteral("USUARIO"), QStringLiteral("CONFSN"), QStringLiteral("DESCRI")});
}

// --- Photo -------------------------------------------------------------------------------------

void TFCadProd::FotoMostrar()
{
    const QString caminho = CadProdFotoCaminho(CadProd.CadProdPastaFotos, cxButtonEdit12->text().trimmed());
    QPixmap p;
    if (!caminho.isEmpty() && QFileInfo::exists(caminho) && p.load(caminho))
        cxImage1->setPixmap(p.scaled(cxImage1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        cxImage1->clear();
}

void TFCadProd::FotoEscolherClick()
{
    const QString arquivo = FotoEscolher ? FotoEscolher(CadProd.CadProdPastaFotos) : QString();
    if (arquivo.isEmpty()) return;
    // Inside the photo folder the name is kept relative to it, as the display rule reads it.
    const QString pasta = CadProd.CadProdPastaFotos;
    cxButtonEdit12->setText(!pasta.isEmpty() && arquivo.startsWith(pasta) ? arquivo.mid(pasta.size()) : arquivo);
}

// --- Keys and leaving fields -------------------------------------------------------------------

bool TFCadProd::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::FocusOut && !fechando_ && isVisible()) {
        auto* fe = static_cast<QFocusEvent*>(e);
        if (fe->reason() != Qt::PopupFocusReason && fe->reason() != Qt::ActiveWindowFocusReason) {
            ui::Protegido([this, o] {
                if (o == cxTextEdit2) CodigoBarrasVerificar();
                else if (o == cxTextEdit5) ProdutoNomeVerificar();
                else if (o == cxTextEdit4) ProdutoCopiar();
                else if (o == cxComboBox12) UnidadeCodigoObter(QLatin1Char('V'));
                else if (o == cxComboBox14) UnidadeCodigoObter(QLatin1Char('C'));
                else
                    for (auto t : {CadProdListaTipo::Grupo, CadProdListaTipo::Subgrupo, CadProdListaTipo::Cor, CadProdListaTipo::Colecao,
                                   CadProdListaTipo::Marca, CadProdListaTipo::Comissao, CadProdListaTipo::Empresa})
                        if (o == combo(t)) CodigoObter(t);
            });
        }
    }
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (o == cxTextEdit4 && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            ui::Protegido([this] { ProdutoCopiar(); });
            return true;
        }
        if (teclaTratar(k)) return true;
    }
    return QDialog::eventFilter(o, e);
}

bool TFCadProd::teclaTratar(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F10: ui::Protegido([this] { dxBarLargeButton1Click(); }); return true;
    case Qt::Key_F11: reject(); return true;
    case Qt::Key_T:
    case Qt::Key_F:
        if ((e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == (Qt::ControlModifier | Qt::AltModifier)) {
            Memo1->setVisible(e->key() == Qt::Key_T);
            return true;
        }
        return false;
    default: return false;
    }
}

void TFCadProd::keyPressEvent(QKeyEvent* e)
{
    if (teclaTratar(e)) return;
    if (e->key() == Qt::Key_Escape) return;   // closing is F11
    QDialog::keyPressEvent(e);
}

// --- The save --------------------------------------------------------------------------------

void TFCadProd::saidaPendente()
{
    // The field still focused was not left: its work runs now.
    QWidget* f = focusWidget();
    if (!f) return;
    if (f == cxComboBox12 || f->parent() == cxComboBox12) UnidadeCodigoObter(QLatin1Char('V'));
    else if (f == cxComboBox14 || f->parent() == cxComboBox14) UnidadeCodigoObter(QLatin1Char('C'));
    else if (f == cxComboBox13 || f->parent() == cxComboBox13) Precos->MoedaCodigoObter();
    else if (f == cxComboBox10 || f->parent() == cxComboBox10) Precos->TabelaMontagemCodigoObter();
    else
        for (auto t : {CadProdListaTipo::Grupo, CadProdListaTipo::Subgrupo, CadProdListaTipo::Cor, CadProdListaTipo::Colecao,
                       CadProdListaTipo::Comissao, CadProdListaTipo::Empresa})
            if (f == combo(t) || f->parent() == combo(t)) CodigoObter(t);
    if (Tintometria) Tintometria->SaidaPendente(f);
}

ProdutoDocumento TFCadProd::documento() const
{
    ProdutoDocumento d;
    auto cod = [this](CadProdListaTipo t) { return Codigos.at(t).codigo; };
    d.produto = CadProd.CadProdProduto;
    d.prodnome = cxTextEdit5->text();
    d.proddesred = cxTextEdit6->text();
    d.prodprecvend = valor(cxCurrencyEdit32);
    d.prodlucro = valor(cxCurrencyEdit31);
    d.prodpesol = valor(cxCurrencyEdit24);
    d.prodpesob = valor(cxCurrencyEdit25);
    d.prodvolume = valor(cxCurrencyEdit23);
    d.prodfoto = cxButtonEdit12->text();
    d.usucod = Sessao.UsuarioCodigo;
    d.prodcustmedio = valor(cxCurrencyEdit27);
    d.produndcomp = UnidadeCompra.codigo;
    d.produndvend = cod(CadProdListaTipo::Unidade);
    d.produltpccomp = valor(cxCurrencyEdit28);
    d.prodcodbarra = cxTextEdit2->text();
    d.prodvalvend2 = valor(cxCurrencyEdit35);
    d.codinterno = cxTextEdit3->text();
    d.classffisc = cxButtonEdit8->text();
    d.descontmax = valor(cxCurrencyEdit36);
    d.atualtabelforn = sn(cxCheckGroup1[1]->isChecked());
    d.codfiname = cxTextEdit4->text();
    d.qestoque = valor(cxCurrencyEdit12);
    d.descrvarisn = sn(cxCheckGroup1[2]->isChecked());
    d.atlicac = cxMemo2->toPlainText();
    d.cfopd = cxButtonEdit10->text();
    d.cfopf = cxButtonEdit11->text();
    const QString emp = cod(CadProdListaTipo::Empresa).trimmed();
    d.emp = emp.isEmpty() || emp == QLatin1String("0") ? QString::number(Sessao.EmpresaCodigo) : emp;
    d.vlravista = valor(cxCurrencyEdit33);
    d.tipocad = cxRadioGroup2->checkedId() > 0 ? cxRadioGroup2->checkedId() : 1;
    d.foralinha = sn(cxCheckGroup1[0]->isChecked());
    d.prodmarg = valor(cxCurrencyEdit30);
    d.webpag = sn(cxCheckGroup1[4]->isChecked());
    d.travdevol = sn(cxCheckGroup1[3]->isChecked());
    d.cest = cxButtonEdit9->text();
    d.valt2 = valor(cxCurrencyEdit34);
    d.tintometria = TintaTextos[0].isEmpty() ? QStringLiteral("N") : TintaTextos[0];
    d.medida = TintaTextos[1];
    d.base = TintaTextos[2];
    d.prodtnome = TintaTextos[3];
    d.corante = TintaTextos[4];
    d.euc_tip = TintaTextos[5].isEmpty() ? QStringLiteral("N") : TintaTextos[5];
    d.euc_embala = TintaTextos[6];
    d.euc_base = TintaTextos[7];
    d.euc_pro = TintaTextos[8];
    d.euc_corant = TintaTextos[9];
    d.comissindi = valor(cxCurrencyEdit22);
    d.infoqtdv = sn(cxCheckGroup1[5]->isChecked());
    d.embalage = cxSpinEdit9->text();
    d.fabricante = cod(CadProdListaTipo::Marca);
    d.grupo = cod(CadProdListaTipo::Grupo);
    d.subgrupo = cod(CadProdListaTipo::Subgrupo);
    d.prodmoeda = MoedaCodigo;
    d.cor = cod(CadProdListaTipo::Cor);
    d.comiss = cod(CadProdListaTipo::Comissao);
    d.codmontag = MontagemCodigo;
    d.codcolecao = cod(CadProdListaTipo::Colecao);
    d.qtdatacado = cxSpinEdit8->value();
    return d;
}

void TFCadProd::dxBarLargeButton1Click()
{
    if (!Carregado) return;   // nothing read, nothing written
    auto falhar = [this](const CadProdFalha& f) {
        if (f.erro) ui::Erro(f.mensagem);
        else ui::Informar(f.mensagem);
        if (f.campo != CadProdCampo::Deposito) cxPageControl1->setCurrentWidget(cxTabSheet1);
        FocoDefinir(campo(f.campo));
    };
    CadProdValidacaoEntrada e;
    e.codBarra = cxTextEdit2->text();
    if (e.codBarra.trimmed().isEmpty()) return falhar(*CadProdValidar(e));
    if (!CodigoBarrasVerificar() && !isVisible()) return;   // the operator cancelled the form
    e.codBarraDuplicado = CodBarraDuplicado;
    e.descricao = cxTextEdit5->text();
    e.unidade = cxComboBox12->currentText();
    e.grupoVisivel = !LinhaGrupo->isHidden();
    e.subgrupoVisivel = !LinhaSubgrupo->isHidden();
    e.corVisivel = Parametros.cor;
    e.comissaoVisivel = Parametros.comiss;
    e.moedaVisivel = Parametros.fatorC;
    e.atacadoVisivel = !Parametros.tab3Nome.isEmpty();
    e.marcaVisivel = Parametros.fabr;
    e.grupo = cxComboBox4->currentText();
    e.subgrupo = cxComboBox5->currentText();
    e.cor = cxComboBox6->currentText();
    e.comissao = cxComboBox9->currentText();
    e.moeda = cxComboBox13->currentText();
    e.marca = cxComboBox8->currentText();
    e.depositoInexistente = DepositoInexistente && DepositoInexistente();
    e.atacadoValor = valor(cxCurrencyEdit34);
    e.atacadoQuantidade = cxSpinEdit8->value();
    if (auto f = CadProdValidar(e)) return falhar(*f);
    // A deposit row refused (saved elsewhere since read) stops the save: the
    // operator checks the server's row the tab now shows, then saves again.
    if (EstoqueLinhaGravar && !EstoqueLinhaGravar()) return;
    if (Parametros.fabr) CodigoObter(CadProdListaTipo::Marca);
    saidaPendente();
    if (TributacaoPostar && !TributacaoPostar(false)) ui::Informar(QStringLiteral("Ocorreu um erro na gravação da tributação!"));

    const ProdutoDocumento doc = documento();
    // A new product of this user whose document was still unknown when its
    // form closed is settled first: found with these same values, this is that
    // product typed again, and it is not made twice.
    // This form's own earlier document is left to the write below, which
    // takes it for this one when it sent the same.
    const auto proprio = [this](const QString& reg) {
        const auto p = Db::PendenteLer(reg);
        return p && p->enviado.value(QStringLiteral("PRODUTO")).toLongLong() == CadProd.CadProdProduto;
    };
    if (ProdutoNovo()) {
        // Settled when this form opened, or now when the server could not tell then.
        std::optional<Db::Anterior> a = std::exchange(DocumentoAnterior, std::nullopt);
        if (!proprio(ProdutoNovoDocumentoRegistro(Sessao.EmpresaCodigo, Sessao.UsuarioCodigo)))
            if (auto agora = Db::Acertar(ProdutoNovoDocumentoRegistro(Sessao.EmpresaCodigo, Sessao.UsuarioCodigo))) a = agora;
        if (a && a->gravada && ProdutoMesmoDocumento(a->enviado, ProdutoDocumentoEnviado(doc), Parametros.geraCodBarra == QLatin1String("S"))) {
            ui::Informar(QStringLiteral("Este produto já está gravado com o código %1; não foi gravado outro.")
                             .arg(a->enviado.value(QStringLiteral("PRODUTO")).toLongLong()));
            reject();
            return;
        }
        // Not written, its placeholder is no product: it goes (while still one), not left behind beside this one.
        if (const qint64 deixado = a && !a->gravada ? a->enviado.value(QStringLiteral("PRODUTO")).toLongLong() : 0;
            deixado > 0 && deixado != CadProd.CadProdProduto)
            ui::Protegido([&] { placeholderRemover(deixado); });
    }
    const QString sql = ProdutoJsonSql(ProdutoJson(doc), CadProd.CadProdProduto);
    Memo1->appendPlainText(sql);
    // The document is the product's: after a lost answer the server's row is
    // read for every column it sets before anything else (the placeholder's
    // delete) goes; an earlier document still unknown is settled and told
    // first. A new product's belongs to the user's next new product, which
    // settles it, also after a restart, before it writes one.
    DocumentoRegistro = ProdutoNovo() ? ProdutoNovoDocumentoRegistro(Sessao.EmpresaCodigo, Sessao.UsuarioCodigo)
                                      : ProdutoRegistro(CadProd.CadProdProduto);
    Db::Envio envio{ProdutoDocumentoEnviado(doc), QStringLiteral("código de barras ") + doc.prodcodbarra.trimmed(), {}};
    envio.acertarNoProximo = ProdutoNovo();
    // The save goes only over the row as this form read it: another
    // workstation's save since (also one between a lost answer and this F10)
    // refuses it whole, and the operator sees the server's product. A new
    // product's too: its placeholder row is on the server from the opening on,
    // where another workstation can reach it.
    const bool comoLido = !Reativado && Lido.lida();
    const Db::Leitura leitura = ProdutoDocumentoLeitura(doc);
    // The placeholder's step stays owed until the document's outcome is known
    // or kept in the journal: a program stopped before leaves it offered at the
    // next opening (one whose document landed meanwhile is a product by then,
    // and the offer drops it).
    const qint64 passo = PassoPlaceholder;
    const auto passoLargar = [this, passo] {
        if (passo <= 0) return;
        PassosDevidos::Remover(kPassoPlaceholder, ProdutoPlaceholderRegistro(passo));
        PassoPlaceholder = 0;
    };
    const Money quantidade = valor(cxCurrencyEdit12);
    // What the new product owes after its document (the stamp, the initial
    // stock, its labels) is kept as the document goes: not kept, it does not go.
    bool conclusaoGuardada = false;
    if (ProdutoNovo())
        envio.aoEnviar = [&](const QString&) {
            conclusaoGuardar(quantidade);
            conclusaoGuardada = true;
        };
    try {
        // What the form read follows this document: what it set once written,
        // settled first at the next F10 when its outcome stayed unknown.
        if (comoLido)
            ComoLidoGravar(Lido, DocumentoRegistro, QStringLiteral("o produto"), envio, leitura.linhas.front().enviado,
                           [&] { return documentoExecutar(sql); }, leitura);
        else Db::Gravar(DocumentoRegistro, QStringLiteral("o produto"), envio, [&] { return documentoExecutar(sql); }, leitura);
    } catch (const DbError& e) {
        // Known not written (or never sent), the placeholder is still owed;
        // an outcome the journal keeps is left to it.
        if (Db::HaPendente(DocumentoRegistro)) passoLargar();
        else if (conclusaoGuardada) PassosDevidos::Remover(kPassoConclusao, ProdutoConclusaoRegistro(CadProd.CadProdProduto));
        if (!ComoLidoAlterado(e)) throw;
        // The row read again, not the opening: a new product keeps its placeholder.
        ui::Protegido([this] { ProdutoLer(); });
        ui::Informar(ComoLidoMensagem(QStringLiteral("O produto")));
        return;
    }
    // An earlier document of it found written stands for it, nothing sent now: what it owes still is.
    if (ProdutoNovo() && !conclusaoGuardada) conclusaoGuardar(quantidade);
    // From here the product is the server's: nothing later removes it.
    passoLargar();
    DocumentoGravado = true;
    PlaceholderExcluir = false;
    CadProd.CadProdCodBarra = cxTextEdit2->text();
    // The stamp of who changed it is said plainly when it fails: the form stays
    // open, and F10 again sends the same document and the stamp once more.
    try {
        carimboGravar(CadProd.CadProdProduto, Sessao.UsuarioCodigo);
    } catch (const DbError& e) {
        ui::Erro((e.incerto() ? QStringLiteral("Não se sabe se a data e o usuário da alteração do produto foram gravados")
                              : QStringLiteral("A data e o usuário da alteração do produto não foram gravados")) +
                 QStringLiteral(". Pressione F10 de novo para concluir a gravação.\n") + e.mensagem());
        return;
    }
    conclusaoFeita("CARIMBO");
    // The ICMS row again when it is still being edited; its failure was told above.
    if (TributacaoPostar) TributacaoPostar(true);
    if (ProdutoNovo() && quantidade > Money() && !EstoqueInicialLancado) {
        try {
            estoqueInicialLancar(CadProd.CadProdProduto, Sessao.EmpresaCodigo, Sessao.UsuarioCodigo, CodigoNumero(Parametros.deposito),
                                 quantidade, EtiquetasQuantidade(quantidade), [&](const QString& token) {
                                     PassosDevidos::Passo p = PassosDevidos::Ler(kPassoConclusao, ProdutoConclusaoRegistro(CadProd.CadProdProduto))
                                                                  .value_or(conclusaoPasso(quantidade));
                                     estoqueTokenGuardar(p, token);
                                 });
        } catch (const DbError& e) {
            if (!e.recusada()) throw;
            ui::Erro(e.mensagem().trimmed().endsWith(QLatin1String("Estoque inicial")) ? QStringLiteral("O estoque inicial não foi lançado!")
                                                                                        : e.mensagem());
            return;
        }
        EstoqueInicialLancado = true;
        // The stock posted is the one the labels follow: it no longer changes here.
        EtiquetasTotal = EtiquetasQuantidade(quantidade);
        cxCurrencyEdit12->setReadOnly(true);
        conclusaoFeita("ESTOQUE");
    }
    if (!EtiquetasGravadas && EtiquetasTotal > 0) etiquetasGerar();
    PassosDevidos::Remover(kPassoConclusao, ProdutoConclusaoRegistro(CadProd.CadProdProduto));
    if (GradeGravar) GradeGravar();
    CadProd.CadProdGravado = true;
    accept();
}

namespace {

QVariantMap EtiquetaValores(const EtiquetaLinha& l)
{
    return {{QStringLiteral("CODIGO"), l.codigo}, {QStringLiteral("CODBARRA"), l.codBarra}, {QStringLiteral("REFERE"), l.refere},
            {QStringLiteral("DESCRI"), l.descri},  {QStringLiteral("VALAPR"), l.valApr},     {QStringLiteral("VALAVI"), l.valAvi}};
}

}  // namespace

void TFCadProd::etiquetasGerar()
{
    etiquetasInserir(CadProd.CadProdProduto,
                     EtiquetaValores(EtiquetaMontar(cxTextEdit2->text(), cxTextEdit5->text(), valor(cxCurrencyEdit32), valor(cxCurrencyEdit33),
                                                    CadProd.CadProdCasasDecimais, MoedaCodigo)),
                     EtiquetasTotal);
    EtiquetasGravadas = true;
}

void TFCadProd::etiquetasInserir(qint64 produto, const QVariantMap& valores, int quantas)
{
    QVariantMap parametros = valores;
    parametros.insert(QStringLiteral("QUANTAS"), quantas);
    Db::Gravar(EtiquetasRegistro(produto), QStringLiteral("as etiquetas"),
               Db::Envio{parametros,
                         QStringLiteral("%1 etiqueta(s) do código de barras %2").arg(quantas).arg(valores.value(QStringLiteral("CODBARRA")).toString()),
                         {}},
               [&] {
                   SqlQuery q(&DM1->ADOCExecut);
                   q.setText(EtiquetasInserirSql(quantas));
                   for (auto i = valores.begin(); i != valores.end(); ++i) q.setParam(i.key(), i.value());
                   q.execSql();
                   return QVariant();
               },
               Db::Leitura{});
}

void TFCadProd::carimboGravar(qint64 produto, int usuario)
{
    Db::Leitura carimbo = Db::ConferirLinhaAcima(
        Db::Linha{QStringLiteral("PRODUTO"), {{QStringLiteral("PRODUTO"), produto}}, {{QStringLiteral("USUALT"), usuario}}});
    carimbo.alemDasLinhas = QStringLiteral("a hora da alteração e os preços zerados dos depósitos");
    // The user may already be the row's last one: a lost answer is then not known from the row.
    carimbo.lerAntes = true;
    Db::Gravar(Db::Registro(QStringLiteral("produto.carimbo"), {produto}), QStringLiteral("a data e o usuário da alteração"),
               Db::Envio{{{QStringLiteral("USUALT"), usuario}}, QStringLiteral("produto %1").arg(produto), {}},
               [&] {
                   DM1->Executar(ProdutoCarimboSql(usuario, produto));
                   return QVariant();
               },
               carimbo);
}

void TFCadProd::estoqueInicialLancar(qint64 produto, int empresa, int usuario, qint64 deposito, const Money& quantidade, int etiquetas,
                                     const std::function<void(const QString& token)>& aoEnviar)
{
    StoredProc& sp = ADOStoredProc1;
    sp.set(QStringLiteral("COD"), produto);
    sp.set(QStringLiteral("EMP"), empresa);
    sp.set(QStringLiteral("USU"), usuario);
    sp.set(QStringLiteral("DEP"), deposito);
    sp.set(QStringLiteral("LOC"), QString());
    sp.set(QStringLiteral("FOT"), QString());
    sp.set(QStringLiteral("QUA"), QVariant::fromValue(quantidade));
    sp.set(QStringLiteral("MEN"), QStringLiteral("Estoque inicial"));
    // The product is new: the stock it holds in the deposit is this posting's.
    const QString quantidadeTexto = ValorSqlFormatar(quantidade);
    // The labels it owes go with it, for a later form that finds it posted.
    Db::Envio envio{{{QStringLiteral("PRODUTO"), produto}, {QStringLiteral("DEPOSITO"), deposito}, {QStringLiteral("QUA"), quantidadeTexto},
                     {QStringLiteral("ETIQUETAS"), etiquetas}},
                    QStringLiteral("quantidade ") + quantidadeTexto, {}};
    // The procedure refuses with 'N' in @CHE, its words in @MEN, declared
    // with the write: a refusal is told as one, its answer come or lost,
    // never a saved stock. @MEN goes in as the movement's reason: left as
    // it was, the server gave no words of its own.
    envio.veredito = Db::Veredito{QStringLiteral("@CHE='N'"), QStringLiteral("@MEN")};
    envio.aoEnviar = aoEnviar;
    Db::Gravar(EstoqueInicialRegistro(produto, deposito), QStringLiteral("o estoque inicial"), envio,
               [&] {
                   sp.executar();
                   return QVariant();
               },
               Db::Leitura{});
}

void TFCadProd::conclusaoGuardar(const Money& quantidade) { PassosDevidos::Guardar(conclusaoPasso(quantidade)); }

PassosDevidos::Passo TFCadProd::conclusaoPasso(const Money& quantidade) const
{
    const bool estoque = quantidade > Money() && !EstoqueInicialLancado;
    // A stock still to post owes the labels it makes; one posted, those not queued yet.
    const int etiquetas = estoque ? EtiquetasQuantidade(quantidade) : EtiquetasGravadas ? 0 : EtiquetasTotal;
    return PassosDevidos::Passo{kPassoConclusao, ProdutoConclusaoRegistro(CadProd.CadProdProduto),
                            {{QStringLiteral("PRODUTO"), CadProd.CadProdProduto},
                             {QStringLiteral("EMPRESA"), Sessao.EmpresaCodigo},
                             {QStringLiteral("USUARIO"), Sessao.UsuarioCodigo},
                             {QStringLiteral("DEPOSITO"), CodigoNumero(Parametros.deposito)},
                             {QStringLiteral("QUA"), estoque ? ValorSqlFormatar(quantidade) : QString()},
                             {QStringLiteral("QUANTAS"), etiquetas},
                             {QStringLiteral("ETIQUETA"),
                              EtiquetaValores(EtiquetaMontar(cxTextEdit2->text(), cxTextEdit5->text(), valor(cxCurrencyEdit32),
                                                             valor(cxCurrencyEdit33), CadProd.CadProdCasasDecimais, MoedaCodigo))},
                             {QStringLiteral("CARIMBO"), false}}};
}

namespace {
// The initial stock's posting, kept in the product's owed step as it goes.
const QString kEstoqueToken = QStringLiteral("ESTOQUETOKEN");
} // namespace

void TFCadProd::conclusaoFeita(const char* parte)
{
    const QString registro = ProdutoConclusaoRegistro(CadProd.CadProdProduto);
    std::optional<PassosDevidos::Passo> p = PassosDevidos::Ler(kPassoConclusao, registro);
    if (!p) return;
    // The stamp done; the stock posted (its labels are what is left).
    if (qstrcmp(parte, "CARIMBO") == 0) {
        p->dados.insert(QStringLiteral("CARIMBO"), true);
    } else {
        p->dados.insert(QStringLiteral("QUA"), QString());
        PassosDevidos::TokenEsquecer(p->dados, kEstoqueToken);
    }
    // An update after the write's answer: not kept, the step still holds the
    // posting's token, which tells the next opening it was posted.
    PassosDevidos::Guardar(*p);
}

void TFCadProd::estoqueTokenGuardar(PassosDevidos::Passo p, const QString& token)
{
    PassosDevidos::TokenAnotar(p.dados, kEstoqueToken, token);
    PassosDevidos::Guardar(p);
}

void TFCadProd::conclusoesDevidas()
{
    for (PassosDevidos::Passo p : PassosDevidos::Listar(kPassoConclusao)) {
        const qint64 produto = p.dados.value(QStringLiteral("PRODUTO")).toLongLong();
        const int usuario = p.dados.value(QStringLiteral("USUARIO")).toInt();
        // A document still unknown is settled by the user's next new product (or the journal) first.
        const QString documento = ProdutoNovoDocumentoRegistro(p.dados.value(QStringLiteral("EMPRESA")).toInt(), usuario);
        if (const auto d = Db::PendenteLer(documento); d && d->enviado.value(QStringLiteral("PRODUTO")).toLongLong() == produto) continue;
        QStringList feitos;
        try {
            // Its document landed when the product has its name; nameless or gone, nothing after it is owed.
            const ResultSet r = Db::LeituraExecutar(QStringLiteral("SELECT PRODNOME FROM PRODUTO WHERE PRODUTO=:PRODUTO"),
                                                    {{QStringLiteral("PRODUTO"), produto}});
            const int i = r.indice(QStringLiteral("PRODNOME"));
            if (r.linhas.empty() || i < 0 || r.linhas.front().value(i).toString().trimmed().isEmpty()) {
                PassosDevidos::Remover(kPassoConclusao, p.registro);
                continue;
            }
            if (!p.dados.value(QStringLiteral("CARIMBO")).toBool()) {
                carimboGravar(produto, usuario);
                p.dados.insert(QStringLiteral("CARIMBO"), true);
                PassosDevidos::Guardar(p);
                feitos << QStringLiteral("a data e o usuário da alteração");
            }
            const Money quantidade = Money::fromVariant(p.dados.value(QStringLiteral("QUA")));
            int etiquetas = p.dados.value(QStringLiteral("QUANTAS")).toInt();
            if (quantidade > Money()) {
                // A posting whose answer was lost is read back by its own token, never posted twice.
                const qint64 deposito = p.dados.value(QStringLiteral("DEPOSITO")).toLongLong();
                const QString estoque = EstoqueInicialRegistro(produto, deposito);
                // Sent before (its token kept as it went): what became of it,
                // settled in the journal if it still holds it, or asked by its token.
                bool lancado = false;
                if (p.dados.contains(kEstoqueToken)) {
                    const PassosDevidos::Desfecho fim =
                        PassosDevidos::DesfechoLer(p, kEstoqueToken, estoque, QStringLiteral("O estoque inicial do produto %1").arg(produto));
                    // Not known yet: kept, and told below.
                    if (fim.estado == PassosDevidos::Desfecho::Desconhecida) throw DbError(fim.mensagem);
                    if (fim.estado == PassosDevidos::Desfecho::Velha) {
                        PassosDevidos::Remover(kPassoConclusao, p.registro);
                        ui::Erro(fim.texto(QString::fromUtf8("Ele não é lançado de novo: confira o estoque do produto antes de lançá-lo.")));
                        continue;
                    }
                    lancado = fim.estado == PassosDevidos::Desfecho::Gravada;
                }
                if (!lancado) {
                    try {
                        estoqueInicialLancar(produto, p.dados.value(QStringLiteral("EMPRESA")).toInt(), usuario, deposito, quantidade, etiquetas,
                                             [&](const QString& token) { estoqueTokenGuardar(p, token); });
                    } catch (const DbError& e) {
                        if (!e.recusada()) throw;
                        // Refused, no stock and no labels are owed any more: told, and dropped.
                        PassosDevidos::Remover(kPassoConclusao, p.registro);
                        ui::Erro(QStringLiteral("O estoque inicial do produto %1 não foi lançado.\n").arg(produto) + e.mensagem());
                        continue;
                    }
                }
                p.dados.insert(QStringLiteral("QUA"), QString());
                PassosDevidos::TokenEsquecer(p.dados, kEstoqueToken);
                PassosDevidos::Guardar(p);
                feitos << QStringLiteral("o estoque inicial");
            }
            if (etiquetas > 0) {
                const QString registro = EtiquetasRegistro(produto);
                std::optional<Db::Anterior> a;
                if (Db::HaPendente(registro)) a = Db::Acertar(registro);
                if (!a || !a->gravada) etiquetasInserir(produto, p.dados.value(QStringLiteral("ETIQUETA")).toMap(), etiquetas);
                feitos << QStringLiteral("as etiquetas");
            }
            PassosDevidos::Remover(kPassoConclusao, p.registro);
        } catch (const DbError& e) {
            // Kept: the next opening goes on from what is done (an outcome left unknown is the journal's).
            ui::Avisar(e.mensagem() + QStringLiteral("\nA gravação do produto %1 será concluída na próxima abertura do cadastro.").arg(produto));
            continue;
        }
        if (!feitos.isEmpty())
            ui::Informar(QStringLiteral("O produto %1 foi gravado, mas o programa parou antes de concluir a gravação. Concluído agora: %2.")
                             .arg(produto)
                             .arg(feitos.join(QStringLiteral(", "))));
    }
}

// --- Close -----------------------------------------------------------------------------------

void TFCadProd::EstoqueEtiquetasAcertar()
{
    const qint64 produto = CadProd.CadProdProduto;
    if (produto <= 0) return;
    const QString estoque = EstoqueInicialRegistro(produto, CodigoNumero(Parametros.deposito));
    const QString etiquetas = EtiquetasRegistro(produto);
    if (!Db::HaPendente(estoque) && !Db::HaPendente(etiquetas)) return;
    // The labels follow a posted stock: owed when the stock is found posted
    // (they go after it) or when their own queue is found not sent.
    int devidas = 0;
    try {
        if (const auto a = Db::Acertar(estoque); a && a->gravada) {
            EstoqueInicialLancado = true;
            devidas = a->enviado.value(QStringLiteral("ETIQUETAS")).toInt();
        }
        if (const auto a = Db::Acertar(etiquetas)) devidas = a->gravada ? 0 : a->enviado.value(QStringLiteral("QUANTAS")).toInt();
    } catch (const DbError& e) {
        ui::Avisar(e.mensagem() + QStringLiteral("\nSerá conferido na próxima abertura do produto %1.").arg(produto));
        return;
    }
    if (devidas <= 0) return;
    if (!ui::Confirmar(QStringLiteral("As %1 etiqueta(s) do estoque inicial do produto %2 não foram geradas. Deseja gerá-las agora?")
                           .arg(devidas)
                           .arg(produto)))
        return;
    EtiquetasTotal = devidas;
    try {
        etiquetasGerar();
    } catch (const DbError& e) {
        ui::Erro(e.mensagem());
    }
}

void TFCadProd::done(int r)
{
    if (!fechando_) {
        fechando_ = true;
        FormClose();
    }
    QDialog::done(r);
}

void TFCadProd::lidoLer(const ResultSet& r)
{
    // No row read keeps the last one read.
    if (r.linhas.empty()) return;
    QVariantMap linha;
    for (int i = 0; i < r.colunas.size(); ++i) linha.insert(r.colunas[i].toUpper(), r.linhas.front().value(i));
    Lido = ComoLidoLinha(QStringLiteral("PRODUTO"), {{QStringLiteral("PRODUTO"), CadProd.CadProdProduto}}, ProdutoColunas());
    Lido.ler(linha);
}

namespace {
// A placeholder's removal whose outcome is unknown leaves its step owed: the
// next new product's opening reads the row, drops the step when the removal
// landed and offers the placeholder again when it did not.
QString PlaceholderRemocaoIncerta(qint64 produto, const DbError& e)
{
    return e.mensagem()
           + QString::fromUtf8("\nSe o produto %1 não tiver sido excluído, ele será oferecido de novo na abertura do próximo produto novo.")
                 .arg(produto);
}
} // namespace

bool TFCadProd::placeholderRemover(qint64 produto)
{
    // A lost answer is read back by the product's row being gone.
    const Db::Linha linha{QStringLiteral("PRODUTO"), {{QStringLiteral("PRODUTO"), produto}}, {}, {}, {}, true};
    const QString registro = Db::Registro(QStringLiteral("produto.exclusao"), {produto});
    try {
        // An earlier removal of this number still kept is settled and told
        // first, and this one goes all the same: found written, it removed
        // another row (the server may have given the number to a new
        // placeholder since), and a second removal is harmless.
        if (Db::HaPendente(registro)) Db::Acertar(registro);
        Db::Gravar(registro, QString::fromUtf8("a exclusão do produto não gravado"),
                   Db::Envio{{{QStringLiteral("EXCLUIR"), produto}}, QStringLiteral("produto ") + QString::number(produto), {}},
                   [&] {
                       DM1->Executar(PlaceholderExcluirSql(produto));
                       return QVariant();
                   },
                   Db::ConferirLinhaAcima(linha));
    } catch (const DbError& e) {
        if (e.incerto() || !e.mensagem().contains(kProdutoGravado)) throw;
        ui::Informar(QString::fromUtf8("O produto %1 já foi gravado por outro cadastro: ele não foi excluído.").arg(produto));
        return false;
    }
    return true;
}

bool TFCadProd::placeholderAinda(qint64 produto)
{
    // Gone counts as nothing owed too: its removal landed.
    const ResultSet r = Db::LeituraExecutar(QStringLiteral("SELECT PRODNOME FROM PRODUTO WHERE PRODUTO=:PRODUTO"),
                                            {{QStringLiteral("PRODUTO"), produto}});
    const int i = r.indice(QStringLiteral("PRODNOME"));
    return !r.linhas.empty() && i >= 0 && r.linhas.front().value(i).toString().trimmed().isEmpty();
}

void TFCadProd::passoGuardar(qint64 produto)
{
    passoPlaceholderGuardar(produto);
    PassoPlaceholder = produto;
}

void TFCadProd::documentoAnteriorAcertar()
{
    DocumentoAnterior.reset();
    const QString registro = ProdutoNovoDocumentoRegistro(Sessao.EmpresaCodigo, Sessao.UsuarioCodigo);
    if (!Db::HaPendente(registro)) return;
    std::optional<Db::Anterior> a;
    try {
        a = Db::Acertar(registro);
    } catch (const DbError&) {
        return;   // still unknown (told): kept, F10 settles it before it writes
    }
    if (!a) return;
    // Written, F10 still tells the same product typed again.
    if (a->gravada) {
        DocumentoAnterior = a;
        return;
    }
    // Not written, its placeholder is offered like one a stopped program left:
    // the product goes on with its first code, or the empty row goes.
    if (const qint64 produto = a->enviado.value(QStringLiteral("PRODUTO")).toLongLong(); produto > 0) passoPlaceholderGuardar(produto);
}

void TFCadProd::passoPlaceholderGuardar(qint64 produto)
{
    PassosDevidos::Guardar({kPassoPlaceholder, ProdutoPlaceholderRegistro(produto),
                            {{QStringLiteral("PRODUTO"), produto},
                             {QStringLiteral("EMPRESA"), Sessao.EmpresaCodigo},
                             {QStringLiteral("USUARIO"), Sessao.UsuarioCodigo}}});
}

qint64 TFCadProd::placeholderDeixado()
{
    // A placeholder whose answer was never seen: while the journal holds it,
    // it is settled there (and told); once the start told and dropped it, its
    // number is the token's, asked of the server. One still unknown waits.
    const QString registro = ProdutoNovoRegistro(Sessao.EmpresaCodigo, Sessao.UsuarioCodigo);
    for (const PassosDevidos::Passo& p : PassosDevidos::Listar(kPassoPlaceholder)) {
        const QString token = p.dados.value(QStringLiteral("TOKEN")).toString();
        if (token.isEmpty() || p.dados.value(QStringLiteral("EMPRESA")).toInt() != Sessao.EmpresaCodigo ||
            p.dados.value(QStringLiteral("USUARIO")).toInt() != Sessao.UsuarioCodigo)
            continue;
        const PassosDevidos::Desfecho fim = PassosDevidos::DesfechoLer(
            p, QStringLiteral("TOKEN"), registro, QString::fromUtf8("O produto novo começado nesta estação pelo usuário %1").arg(Sessao.UsuarioCodigo));
        // Still unknown: kept for the next opening (this one's own settling tells it).
        if (fim.estado == PassosDevidos::Desfecho::Desconhecida) continue;
        // Its number cannot be known any more.
        if (fim.estado == PassosDevidos::Desfecho::Velha)
            ui::Avisar(fim.texto(QString::fromUtf8("Se ele foi gravado, ficou um produto sem descrição desse dia: confira no cadastro de "
                                                   "produtos e exclua-o.")));
        const qint64 produto = fim.estado == PassosDevidos::Desfecho::Gravada ? fim.valor.toLongLong() : 0;
        PassosDevidos::Remover(kPassoPlaceholder, p.registro);
        if (produto > 0) passoPlaceholderGuardar(produto);
    }
    for (const PassosDevidos::Passo& p : PassosDevidos::Listar(kPassoPlaceholder)) {
        if (p.dados.contains(QStringLiteral("TOKEN"))) continue;
        const qint64 produto = p.dados.value(QStringLiteral("PRODUTO")).toLongLong();
        // The user's own: the placeholder is registered under who opened it.
        if (p.dados.value(QStringLiteral("EMPRESA")).toInt() != Sessao.EmpresaCodigo ||
            p.dados.value(QStringLiteral("USUARIO")).toInt() != Sessao.UsuarioCodigo)
            continue;
        // Its document landed before the program stopped (or another form went
        // on with it): a product now, nothing is owed.
        if (!placeholderAinda(produto)) {
            PassosDevidos::Remover(kPassoPlaceholder, p.registro);
            continue;
        }
        if (ui::Confirmar(QString::fromUtf8("O produto %1 foi começado nesta estação e não foi gravado: o programa parou com o "
                                            "cadastro aberto.\nDeseja continuar o cadastro dele?\n(Não: ele será excluído.)")
                              .arg(produto)))
            return produto;
        try {
            const bool removido = placeholderRemover(produto);
            PassosDevidos::Remover(kPassoPlaceholder, p.registro);
            if (removido) ui::Informar(QString::fromUtf8("O produto %1, não gravado, foi excluído.").arg(produto));
        } catch (const DbError& e) {
            // Refused or of unknown outcome, the step stays until the row tells.
            ui::Avisar(e.incerto() ? PlaceholderRemocaoIncerta(produto, e)
                                   : QString::fromUtf8("O produto %1, não gravado, não foi excluído; ele será oferecido de novo.\n")
                                             .arg(produto) + e.mensagem());
        }
    }
    return 0;
}

void TFCadProd::FormClose()
{
    TIniciar.stop();
    const qint64 produto = CadProd.CadProdProduto;
    // The server computes what this batch writes from the deposit rows; it
    // only recomputes, so an earlier one kept unknown is settled and told, and
    // this one is sent all the same (the deposits may have changed since).
    std::optional<DbError> limitesFalha;
    if (produto > 0) {
        cxPageControl1->setCurrentWidget(cxTabSheet1);
        try {
            const QString registro = Db::Registro(QStringLiteral("produto.limites"), {produto});
            if (Db::HaPendente(registro)) Db::Acertar(registro);
            Db::Gravar(registro, QStringLiteral("os limites de estoque do produto"),
                       Db::Envio{{{QStringLiteral("LIMITES"), produto}}, QStringLiteral("produto %1").arg(produto), {}},
                       [&] {
                           DM1->Executar(FecharSql(produto));
                           return QVariant();
                       },
                       Db::Leitura{});
        } catch (const DbError& e) {
            limitesFalha = e;
        }
    }
    // Apart from the batch above, so that its failure leaves no empty product behind.
    // A document whose outcome is unknown is read back first: a product the
    // server saved stays, and so does one it cannot tell about yet.
    // One the server still cannot tell about stays kept (the journal holds it)
    // for the user's next new product.
    if (PlaceholderExcluir && !DocumentoGravado && produto > 0 && !DocumentoRegistro.isEmpty()) {
        try {
            if (const auto a = Db::Acertar(DocumentoRegistro); a && a->gravada) DocumentoGravado = true;
        } catch (const DbError& e) {
            ui::Avisar(e.mensagem() + QString::fromUtf8("\nO produto %1 foi mantido.").arg(produto));
            DocumentoGravado = true;
        }
    }
    // A placeholder whose removal was refused or of unknown outcome stays
    // offered to the next new product; every other ending settles it here.
    bool passoFica = false;
    if (PlaceholderExcluir && !DocumentoGravado && produto > 0) {
        try {
            // Saved by another form since, it is a product now: it stays.
            placeholderRemover(produto);
            PlaceholderExcluir = false;
        } catch (const DbError& e) {
            passoFica = true;
            ui::Avisar(e.incerto() ? PlaceholderRemocaoIncerta(produto, e)
                                   : QString::fromUtf8("O produto %1, não gravado, não foi excluído.\n").arg(produto) + e.mensagem());
        }
    } else if (limitesFalha) {
        // A product that stays is told its limits were not brought up to date.
        ui::Avisar(LimitesFalhaMensagem(produto, *limitesFalha));
    }
    // A product that stays settles the initial stock and labels its save left
    // unknown, or says they still are.
    if (DocumentoGravado && !EtiquetasGravadas) EstoqueEtiquetasAcertar();
    // What this save still owed was told above; only a stopped form leaves it to the next opening.
    if (produto > 0) PassosDevidos::Remover(kPassoConclusao, ProdutoConclusaoRegistro(produto));
    if (PassoPlaceholder > 0 && !passoFica) {
        PassosDevidos::Remover(kPassoPlaceholder, ProdutoPlaceholderRegistro(PassoPlaceholder));
        PassoPlaceholder = 0;
    }
    try {
        CamposLimpar();
    } catch (...) {
    }
}

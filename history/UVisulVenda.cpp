#include "UVisulVenda.h"

#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

VisulVendaEntrada VisulVenda;
TFVisulVenda* FVisulVenda = nullptr;

namespace {

struct ColunaVisul {
    const char* campo;
    const char* titulo;
};
const ColunaVisul kItensVisul[] = {{"TIP", "Tipo"},          {"ITEM", "Item"},        {"CODBARR", "Código Barras"}, {"NOME", "Descrição"},
                         {"QUANT", "Quant."},      {"UNID", "Unid."},       {"VALUNI", "Vlr. unit."},    {"DESJUR", "Acre./Desc."},
                         {"VALTOT", "Vlr. Total"}, {"MARGEM", "Margem"},    {"COR", "Cor"},              {"MARCA", "Marca"}};
const ColunaVisul kServicos[] = {{"SERVDESC", "Serviço"},     {"DATINI", "Inicio"},     {"DATFIM", "Termino"}, {"DATVENC", "Vencimento"},
                            {"QUANT", "Quant."},         {"VALUNI", "Vlr. Unit."}, {"COLUMN1", "Vlr. Total"}, {"IMPL1", "Imprimir"},
                            {"TIPO", "Garantia"},        {"TERCEIRO", "Tercerizado"}};
const ColunaVisul kVistoria[] = {{"CHEC", "Check"},   {"CONFSN", "Problema"}, {"DESVIS", "Iten"}, {"DESSERV", "Descrição do problema"},
                            {"DATAGE", "Agendado"}, {"STAVDE", "Status"}};
const ColunaVisul kParcelas[] = {{"PARCEL", "Parcela"}, {"PARCVENC", "Vencimento"}, {"PARCVAL", "Valor"}, {"FORMPAGTIPO", "Forma Pagto"}};
const char* const kMoeda[] = {"VALUNI", "DESJUR", "VALTOT", "COLUMN1", "PARCVAL"};

template <size_t N>
Grade* GradeCriar(QWidget* pai, const char* nome, const ColunaVisul (&colunas)[N])
{
    auto* g = new Grade(pai);
    g->setObjectName(QLatin1String(nome));
    QStringList titulos;
    for (const ColunaVisul& c : colunas) titulos << QString::fromUtf8(c.titulo);
    auto* m = new TabelaModelo(titulos, g);
    for (size_t i = 0; i < N; ++i)
        for (const char* moeda : kMoeda)
            if (qstrcmp(colunas[i].campo, moeda) == 0) m->definirCasas(int(i), 2);
    g->definirModelo(m);
    return g;
}

template <size_t N>
void Carregar(Grade* g, const ColunaVisul (&colunas)[N], const SqlQuery& q)
{
    std::vector<QVariantList> linhas;
    for (int r = 0; r < q.recordCount(); ++r) {
        QVariantList l;
        for (const ColunaVisul& c : colunas) {
            const Field f = q.fieldAt(r, QLatin1String(c.campo));
            bool moeda = false;
            for (const char* m : kMoeda) moeda = moeda || qstrcmp(c.campo, m) == 0;
            l << (moeda ? QVariant::fromValue(f.asMoney()) : f.value());
        }
        linhas.push_back(std::move(l));
    }
    g->modelo()->carregar(std::move(linhas));
}

QString Moeda(const Field& f) { return f.asMoney().toBr(2); }

} // namespace

QString VisulVendaCabecalhoSql(int empresa, int pedido, bool indicadorCliente)
{
    const QString coluna = indicadorCliente ? QStringLiteral("I.CLIENOME INDICADOR") : QStringLiteral("VENDNOME as INDICADOR");
    const QString juncao = indicadorCliente ? QStringLiteral("left join CLIENTE I on I.CLIECODIGO=VENDEXTR")
                                            : QStringLiteral("left join VENDEDOR_EXTERNO ON SAIDA.VENDEXTR=VENDEDOR_EXTERNO.VENDEXTR ");
    return QStringList{
        QStringLiteral("Select PEDIDO,SAIDATA,VENDENOME,TIPSAIDNOME,SAIDOBS,DESCSER,CASE DESCCLIE WHEN '' THEN C.CLIENOME ELSE DESCCLIE "
                       "END CLIENTE,")
            + coluna
            + QStringLiteral(",SAIDVALPROD,TOTSERV,VALFRETCOB,VALJURO,VALDESCADI,VALHAVER,((SAIDVALPROD+VALFRETCOB+TOTSERV+VALJURO)-("
                             "VALDESCADI+VALHAVER)) VLRTOTAL,RETIRADPOR"),
        QStringLiteral("From SAIDA"),
        QStringLiteral("left join CLIENTE C on C.CLIECODIGO=SAIDA.CLIECODIGO"),
        juncao,
        QStringLiteral("left join VENDEDOR on VENDEDOR.VENDEDOR=SAIDA.VENDEDOR"),
        QStringLiteral("left join TIPO_SAIDA on TIPSAID=SAIDTIP"),
        QStringLiteral("Where"),
        QStringLiteral("SAIDA.EMPCODIGO=%1 and SAIDA.PEDIDO=%2").arg(empresa).arg(pedido),
    }
        .join(QLatin1Char('\n'));
}

std::array<QString, 13> VisulVendaTamanhos(const SqlQuery& nomes, const SqlQuery& quantidades)
{
    std::array<QString, 13> r;
    for (int n = 0; n < 13; ++n) {
        const QString coluna = QStringLiteral("GRADE%1").arg(n + 1);
        const QString nome = nomes.isEmpty() ? QString() : nomes.field(coluna).asString();
        if (nome.isEmpty() || nome == QLatin1String("  ") || quantidades.isEmpty()) continue;
        const Field q = quantidades.field(coluna);
        r[size_t(n)] = q.isNull() ? QString() : q.asString();
    }
    return r;
}

TFVisulVenda::TFVisulVenda(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FVisulVenda"));
    ui::Abertura::instalar(this, [this] { FormShow(); });
    setWindowTitle(QStringLiteral("Visualizar Venda"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setModal(true);

    const auto rotulo = [this](const char* nome, QWidget* pai) {
        auto* l = new QLabel(pai);
        l->setObjectName(QLatin1String(nome));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    auto* cabecalho = new QGroupBox(this);
    LBTitulo = rotulo("LBTitulo", cabecalho);
    LBTitulo->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; font-size: 14pt; }"));
    LBCliente = rotulo("LBCliente", cabecalho);
    LBVendedor = rotulo("LBVendedor", cabecalho);
    LBIndicador = rotulo("LBIndicador", cabecalho);
    LBRetirado = rotulo("LBRetirado", cabecalho);
    MemoObservacao = new QTextEdit(cabecalho);
    MemoObservacao->setObjectName(QStringLiteral("MemoObservacao"));
    MemoObservacao->setReadOnly(true);
    auto* esquerda = new QFormLayout;
    esquerda->addRow(QStringLiteral("Cliente :"), LBCliente);
    esquerda->addRow(QStringLiteral("Vendedor :"), LBVendedor);
    esquerda->addRow(QStringLiteral("Indicador :"), LBIndicador);
    esquerda->addRow(QStringLiteral("Retirado :"), LBRetirado);
    esquerda->addRow(QString::fromUtf8("Observação"), MemoObservacao);
    auto* direita = new QFormLayout;
    const char* legendas[] = {"Produtos", "Serviços", "Acrecimo", "Frete", "Descontos", "Creditos", "Total Liquido"};
    const char* nomes[] = {"LBProdutos", "LBServicos", "LBAcrecimo", "LBFrete", "LBDescontos", "LBCreditos", "LBTotalLiquido"};
    for (int i = 0; i < 7; ++i) {
        Totais[size_t(i)] = rotulo(nomes[i], cabecalho);
        Totais[size_t(i)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (i == 4 || i == 5) Totais[size_t(i)]->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
        direita->addRow(QString::fromUtf8(legendas[i]), Totais[size_t(i)]);
    }
    auto* lc = new QGridLayout(cabecalho);
    lc->addWidget(LBTitulo, 0, 0, 1, 2);
    lc->addLayout(esquerda, 1, 0);
    lc->addLayout(direita, 1, 1);
    lc->setColumnStretch(0, 3);

    Paginas = new QTabWidget(this);
    Paginas->setObjectName(QStringLiteral("Paginas"));
    auto* produtos = new QWidget(Paginas);
    GradeItens = GradeCriar(produtos, "GradeItens", kItensVisul);
    GradeItens->definirPesquisaIncremental(true);
    const QStyle* s = style();
    GradeItens->modelo()->definirImagem(0, QStringLiteral("V"), s->standardIcon(QStyle::SP_ArrowRight), QStringLiteral("Venda"));
    GradeItens->modelo()->definirImagem(0, QStringLiteral("D"), s->standardIcon(QStyle::SP_ArrowLeft), QString::fromUtf8("Devolução"));
    FaixaTamanhos = new QWidget(produtos);
    FaixaTamanhos->setObjectName(QStringLiteral("FaixaTamanhos"));
    auto* lt = new QGridLayout(FaixaTamanhos);
    LBTamanhoLegenda = rotulo("LBTamanhoLegenda", FaixaTamanhos);
    LBTamanhoLegenda->setText(QStringLiteral("Tamanho:"));
    lt->addWidget(LBTamanhoLegenda, 0, 0, 2, 1);
    for (int n = 0; n < 13; ++n) {
        TamanhoNomes[size_t(n)] = rotulo(QStringLiteral("LBTamanho%1").arg(n + 1).toLatin1().constData(), FaixaTamanhos);
        TamanhoQuantidades[size_t(n)] = rotulo(QStringLiteral("LBQuantidade%1").arg(n + 1).toLatin1().constData(), FaixaTamanhos);
        for (QLabel* l : {TamanhoNomes[size_t(n)], TamanhoQuantidades[size_t(n)]}) l->setAlignment(Qt::AlignCenter);
        lt->addWidget(TamanhoNomes[size_t(n)], 0, n + 1);
        lt->addWidget(TamanhoQuantidades[size_t(n)], 1, n + 1);
    }
    BBDevolvidos = new QPushButton(QStringLiteral("Devolvidos"), FaixaTamanhos);
    BBDevolvidos->setObjectName(QStringLiteral("BBDevolvidos"));
    BBDevolvidos->setAutoDefault(false);
    lt->addWidget(BBDevolvidos, 0, 14, 2, 1);
    auto* lp = new QVBoxLayout(produtos);
    lp->addWidget(GradeItens, 1);
    lp->addWidget(FaixaTamanhos);
    Paginas->addTab(produtos, QStringLiteral("Produtos"));
    MemoOcorrencia = new QPlainTextEdit(Paginas);
    MemoOcorrencia->setObjectName(QStringLiteral("MemoOcorrencia"));
    MemoOcorrencia->setReadOnly(true);
    Paginas->addTab(MemoOcorrencia, QStringLiteral("Ocorencia"));
    GradeServicos = GradeCriar(Paginas, "GradeServicos", kServicos);
    for (int c : {7, 8, 9}) GradeServicos->modelo()->definirMarca(c);
    Paginas->addTab(GradeServicos, QString::fromUtf8("Serviços"));
    GradeVistoria = GradeCriar(Paginas, "GradeVistoria", kVistoria);
    for (int c : {0, 1}) GradeVistoria->modelo()->definirMarca(c);
    Paginas->addTab(GradeVistoria, QStringLiteral("Check List"));
    Paginas->addTab(new QWidget(Paginas), QString::fromUtf8("Histórico do Agendamento"));
    GradeParcelas = GradeCriar(this, "GradeParcelas", kParcelas);
    LBCodigo = rotulo("LBCodigo", this);
    LBData = rotulo("LBData", this);

    auto* status = new QHBoxLayout;
    status->addWidget(LBCodigo);
    status->addWidget(LBData);
    status->addStretch();
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(cabecalho);
    raiz->addWidget(Paginas, 3);
    raiz->addWidget(GradeParcelas, 1);
    raiz->addLayout(status);
    resize(1000, 720);

    connect(GradeItens, &Grade::linhaMudou, this, ui::guardado([this](int linha) {
        if (linha < 0 || linha >= ADOSPListagemProd.resultado().recordCount()) return;
        TamanhosMostrar(ADOSPListagemProd.resultado().fieldAt(linha, QStringLiteral("TIP")).asTrimmed() != QLatin1String("V"));
    }));
    connect(BBDevolvidos, &QPushButton::clicked, this, ui::guardado([this] { TamanhosMostrar(true); }));
    connect(Paginas, &QTabWidget::currentChanged, this, ui::guardado([this](int i) {
        QWidget* p = Paginas->widget(i);
        if (p == GradeServicos) ServicosAbrir();
        else if (p == GradeVistoria) VistoriaAbrir();
        else if (i == 0) TamanhosMostrar(false);
    }));
}

void TFVisulVenda::FormShow()
{
    SqlConnection* c = DM1 ? &DM1->ADOCExecut : nullptr;
    IBQPedido.definirConexao(c);
    ADOQParcel.definirConexao(c);
    ADOSPListagemProd.definirConexao(c);
    {
        const QSignalBlocker b(Paginas);
        Paginas->setCurrentIndex(0);
    }
    const bool indicadorCliente = ParamSistemLer(Sessao.EmpresaCodigo, 217) == QLatin1String("S");
    const int empresa = VisulVenda.VisulVendaEmpresa;
    const int pedido = VisulVenda.VisulVendaPedido;

    IBQPedido.close();
    IBQPedido.setText(VisulVendaCabecalhoSql(empresa, pedido, indicadorCliente));
    IBQPedido.open();
    const bool achou = !IBQPedido.isEmpty();
    const auto campo = [&](const char* n) { return achou ? IBQPedido.field(QLatin1String(n)) : Field(QVariant(), QLatin1String(n)); };
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    const QDate data = campo("SAIDATA").asDate();
    LBTitulo->setText(achou ? QString::fromUtf8("Nº ") + br.toString(campo("PEDIDO").asInt()) + QStringLiteral("  ")
                                  + campo("TIPSAIDNOME").asTrimmed() + QStringLiteral("  ") + data.toString(QStringLiteral("dd/MM/yyyy"))
                            : QString());
    LBCliente->setText(campo("CLIENTE").asTrimmed());
    LBVendedor->setText(campo("VENDENOME").asTrimmed());
    LBIndicador->setText(campo("INDICADOR").asTrimmed());
    LBRetirado->setText(campo("RETIRADPOR").asTrimmed());
    MemoObservacao->setPlainText(campo("SAIDOBS").asString());
    MemoOcorrencia->setPlainText(campo("DESCSER").asString());
    const char* totais[] = {"SAIDVALPROD", "TOTSERV", "VALJURO", "VALFRETCOB", "VALDESCADI", "VALHAVER", "VLRTOTAL"};
    for (int i = 0; i < 7; ++i) Totais[size_t(i)]->setText(achou ? Moeda(campo(totais[i])) : QString());
    LBCodigo->setText(QString::fromUtf8("Código : ") + (achou ? QString::number(campo("PEDIDO").asInt()) : QString()));
    LBData->setText(QStringLiteral("Data : ") + (data.isValid() ? data.toString(QStringLiteral("dd/MM/yyyy")) : QString()));

    ADOSPListagemProd.fechar();
    if (ADOSPListagemProd.parametros().empty())
        ADOSPListagemProd.retorno().entrada(QStringLiteral("PED"), ParamTipo::Integer).entrada(QStringLiteral("EMP"), ParamTipo::Integer);
    ADOSPListagemProd.set(QStringLiteral("PED"), pedido);
    ADOSPListagemProd.set(QStringLiteral("EMP"), empresa);
    ADOSPListagemProd.abrir();
    Carregar(GradeItens, kItensVisul, ADOSPListagemProd.resultado());

    ADOQParcel.close();
    ADOQParcel.setText(QStringLiteral("Select PARCEL,PARCVAL,PARCVENC,FORMPAGTIPO From PARCELSAIDA,FORMA_PAGTO Where EMPCODIGO=:EMPCODIGO "
                                      "and PEDIDO=:PEDIDO and PARCELSAIDA.FROMPAG=FORMA_PAGTO.FORMPAG"));
    ADOQParcel.setParam(QStringLiteral("EMPCODIGO"), empresa);
    ADOQParcel.setParam(QStringLiteral("PEDIDO"), pedido);
    ADOQParcel.open();
    Carregar(GradeParcelas, kParcelas, ADOQParcel);
    {
        const QSignalBlocker b(GradeItens);
        GradeItens->linhaDefinir(0);
    }
    TamanhosMostrar(false);
}

void TFVisulVenda::TamanhosMostrar(bool devolvidos)
{
    const SqlQuery& itens = ADOSPListagemProd.resultado();
    if (itens.recordCount() == 0) return;
    const int linha = std::max(0, GradeItens->linhaAtual());
    const qint64 produto = itens.fieldAt(std::min(linha, itens.recordCount() - 1), QStringLiteral("PRO")).asInt();
    SqlQuery nomes(&DM1->ADOCExecut);
    nomes.setText(QStringLiteral("Select GRADE1,GRADE2,GRADE3,GRADE4,GRADE5,GRADE6,GRADE7,GRADE8,GRADE9,GRADE10,GRADE11,GRADE12,GRADE13 "
                                 "From PRODUTO_GRADE Where PRODUTO=:COD"));
    nomes.setParam(QStringLiteral("COD"), produto);
    nomes.open();
    if (nomes.isEmpty()) {
        FaixaTamanhos->hide();
        return;
    }
    SqlQuery quantidades(&DM1->ADOCExecut);
    quantidades.setText(QStringLiteral("Select GRADE1,GRADE2,GRADE3,GRADE4,GRADE5,GRADE6,GRADE7,GRADE8,GRADE9,GRADE10,GRADE11,GRADE12,GRADE13 "
                                       "From %1 Where EMPCODIGO=:EMPCODIGO and PEDIDO=:PEDIDO and PRODUTO=:PRODUTO")
                            .arg(devolvidos ? QStringLiteral("SAIDA_PROD_GRAD_ENT") : QStringLiteral("SAIDA_PROD_GRAD")));
    quantidades.setParam(QStringLiteral("EMPCODIGO"), VisulVenda.VisulVendaEmpresa);
    quantidades.setParam(QStringLiteral("PEDIDO"), VisulVenda.VisulVendaPedido);
    quantidades.setParam(QStringLiteral("PRODUTO"), produto);
    quantidades.open();
    const std::array<QString, 13> q = VisulVendaTamanhos(nomes, quantidades);
    for (int n = 0; n < 13; ++n) {
        TamanhoNomes[size_t(n)]->setText(nomes.field(QStringLiteral("GRADE%1").arg(n + 1)).asString());
        TamanhoQuantidades[size_t(n)]->setText(q[size_t(n)]);
    }
    // Returned quantities show in the same strip, told apart by its caption.
    LBTamanhoLegenda->setText(devolvidos ? QStringLiteral("Devolvido:") : QStringLiteral("Tamanho:"));
    FaixaTamanhos->show();
}

void TFVisulVenda::ServicosAbrir()
{
    SqlQuery q(&DM1->ADOCExecut);
    q.setText(QStringLiteral("Select PEDIDO,EMPCODIGO,CODSERV,SERV,SERVDESC,LINHA1,IMPL1,DATLANC,DATINI,DATFIM,DATVENC,QUANT,VALUNI,"
                             "(QUANT*VALUNI) COLUMN1,TIPO,RESPONS,TERCEIRO,CONCLUIDO,AGKM,SAIDA_SERV.VALTEC From SAIDA_SERV,SERVICO Where "
                             "PEDIDO=:PEDIDO and EMPCODIGO=:EMPCODIGO and SERV=SERVICO"));
    q.setParam(QStringLiteral("PEDIDO"), VisulVenda.VisulVendaPedido);
    q.setParam(QStringLiteral("EMPCODIGO"), VisulVenda.VisulVendaEmpresa);
    q.open();
    Carregar(GradeServicos, kServicos, q);
}

void TFVisulVenda::VistoriaAbrir()
{
    SqlQuery q(&DM1->ADOCExecut);
    q.setText(QStringLiteral("Select EMPCODIGO,PEDIDO,CODVIS,DESVIS,CONFSN,CODSERV,DESSERV,DATAGE,VISSTA,CHEC,STAVDE From SAIDA_VISTORIA,"
                             "ITEN_VISTORIA,VISTORIA_STATUS Where CODVIS=CODIGO and VISSTA=STAVID and EMPCODIGO=:EMPCODIGO and "
                             "PEDIDO=:PEDIDO Order by SEG,DESVIS"));
    q.setParam(QStringLiteral("EMPCODIGO"), VisulVenda.VisulVendaEmpresa);
    q.setParam(QStringLiteral("PEDIDO"), VisulVenda.VisulVendaPedido);
    q.open();
    Carregar(GradeVistoria, kVistoria, q);
}

#include "UEntragaVendaFutura.h"

#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/db/DbError.h"
#include "history/VendaRegistro.h"
#include "platform/db/Condicao.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "platform/report/Report.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "platform/widgets/ValorEdit.h"
#include "printing/UDMPrint.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>
#include <stdexcept>

EntregaVendaFuturaDados EntregaVendaFutura;
TFEntragaVendaFutura* FEntragaVendaFutura = nullptr;

namespace {

QString nEntrega(qint64 v) { return QString::number(v); }

// The grid's columns, in the order the statement gives them; the last three
// are the line's keys and are not shown.
enum ColunaEntrega { CONFIR, PRODCODBARRA, DESCRICAO, QUAPRO, SAIDPRODQUANT, SALPRO, UNIDAD, SAIDPRODVALUN, DESCONTO, ACRESCIMO, TOTAL, LOCALIZ,
              CODPRO, ITEMP, DEPOSITO, NCOLUNAS };
const char* const kCampos[] = {"CONFIR", "PRODCODBARRA", "DESCRICAO", "QUAPRO", "SAIDPRODQUANT", "SALPRO", "UNIDAD", "SAIDPRODVALUN",
                               "DESCONTO", "ACRESCIMO", "TOTAL", "LOCALIZ", "CODPRO", "ITEMP", "DEPOSITO"};
const char* const kTitulos[] = {"Conf.", "Cód. Barras", "Descrição", "Quant. Retirada", "Quant. Comprada", "Saldo", "Unid.",
                                "Vlr. unit.", "Desconto", "Acrecimo", "Vlr. Total", "Localização"};

bool Quantidade(int c) { return c == QUAPRO || c == SAIDPRODQUANT || c == SALPRO; }
bool Moeda(int c) { return c == SAIDPRODVALUN || c == DESCONTO || c == ACRESCIMO || c == TOTAL; }

} // namespace

// The grid's rows: the tick, the quantity taken, the unit and the location are
// edited in place and written at once.
class EntregaModelo : public TabelaModelo {
public:
    EntregaModelo(const QStringList& titulos, TFEntragaVendaFutura* f) : TabelaModelo(titulos, f), f_(f) {}

    Qt::ItemFlags flags(const QModelIndex& i) const override
    {
        Qt::ItemFlags fl = TabelaModelo::flags(i);
        if (!i.isValid()) return fl;
        if (i.column() == CONFIR) return fl | Qt::ItemIsUserCheckable;
        if (i.column() == QUAPRO || i.column() == UNIDAD || i.column() == LOCALIZ) return fl | Qt::ItemIsEditable;
        return fl;
    }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (role == Qt::EditRole && i.column() == QUAPRO) return valor(i.row(), QUAPRO).value<Money>().toBr(3, false);
        return TabelaModelo::data(i, role);
    }
    bool setData(const QModelIndex& i, const QVariant& v, int role) override
    {
        if (!i.isValid()) return false;
        QVariant novo;
        if (i.column() == CONFIR && role == Qt::CheckStateRole)
            novo = v.toInt() == Qt::Checked ? QStringLiteral("S") : QStringLiteral("N");
        else if (role != Qt::EditRole)
            return false;
        else if (i.column() == QUAPRO) {
            const std::optional<Money> q = ValorEdit::Ler(v.toString());
            if (!q) return false;
            novo = QVariant::fromValue(q->rounded(3));
        } else if (i.column() == UNIDAD || i.column() == LOCALIZ)
            novo = v.toString();
        else
            return false;
        bool ok = false;
        ui::Protegido([&] {
            f_->linhaGravar(i.row(), i.column(), novo);
            ok = true;
        });
        if (ok) definir(i.row(), i.column(), novo);
        return ok;
    }

private:
    TFEntragaVendaFutura* f_;
};

QString EntregaLinhasRecriarSql(qint64 empresa, qint64 pedido, int usuario)
{
    // One transaction: the lines still open go and the owed ones come back
    // together, and rebuilding again gives the same lines.
    return QStringLiteral("SET XACT_ABORT ON\nBEGIN TRANSACTION\n")
           + QStringLiteral("DELETE FROM SAIDA_ENTREGA_PRODUTO WHERE CONCLU='N' AND EMPCOD=") + nEntrega(empresa) + QStringLiteral(" AND CODPED=")
           + nEntrega(pedido) + u'\n'
           + QStringLiteral("INSERT INTO SAIDA_ENTREGA_PRODUTO(EMPCOD,CODPED,CODPRO,ITEMP,UNIDAD,QUAPRO,SALPRO,USUCOD)") + u'\n'
           + QStringLiteral("SELECT EMPCODIGO,PEDIDO,PRODUTO,ITEM,SAIDPRODUNID,(SAIDPRODQUANT-QUANTENTREG),(SAIDPRODQUANT-QUANTENTREG),")
           + nEntrega(usuario) + QStringLiteral(" FROM SAIDA_PROD WHERE EMPCODIGO=") + nEntrega(empresa) + QStringLiteral(" and PEDIDO=") + nEntrega(pedido)
           + QStringLiteral(" AND QUANTENTREG <> SAIDPRODQUANT\nCOMMIT TRANSACTION");
}

const QString EntregaProdutoSql = QStringLiteral(
    "Select E.CONFIR,P.PRODCODBARRA,\n"
    "case isnull(S.DESCRICAO,'') when '' then P.PRODNOME else S.DESCRICAO end DESCRICAO,\n"
    "E.QUAPRO,S.SAIDPRODQUANT,E.SALPRO,E.UNIDAD,S.SAIDPRODVALUN,\n"
    "(S.SAIDPRODVALDESC+S.VALDESAD) DESCONTO,(S.VALJUR+S.VALJURP) ACRESCIMO,\n"
    "((S.SAIDPRODQUANT*S.SAIDPRODVALUN)+(S.VALJURP+S.VALJUR))-(S.VALDESAD+S.SAIDPRODVALDESC) TOTAL,\n"
    "L.LOCALIZ,E.CODPRO,E.ITEMP,S.DEPOSITO\n"
    "From SAIDA_ENTREGA_PRODUTO E\n"
    "join SAIDA_PROD S on S.EMPCODIGO=E.EMPCOD and S.PEDIDO=E.CODPED and S.PRODUTO=E.CODPRO and S.ITEM=E.ITEMP\n"
    "left join PRODUTO P on P.PRODUTO=E.CODPRO\n"
    "left join PRODUTO_LOCAL L on L.PRODUTO=E.CODPRO and L.DEPOSITO=S.DEPOSITO\n"
    "Where E.EMPCOD=:EMP and E.CODPED=:COD and E.CONCLU='N'\n"
    "Order by E.ITEMP");

QStringList EntregaVerificarSql(qint64 empresa, qint64 pedido, const QString& condicao)
{
    return {QStringLiteral("Select CODPRO From SAIDA_ENTREGA_PRODUTO "),
            QStringLiteral("Where EMPCOD=") + nEntrega(empresa) + QStringLiteral(" AND CODPED=") + nEntrega(pedido) + QStringLiteral(" AND CONFIR='S'")
                + condicao};
}

const QString EntregaAlteradaTexto = QStringLiteral("ENTREGA_ALTERADA");

QString EntregaCondicaoSql(qint64 empresa, qint64 pedido, const std::vector<EntregaLinhaLida>& linhas)
{
    QStringList l;
    const QString recusa = QStringLiteral(") THROW 51919,'") + EntregaAlteradaTexto + QStringLiteral("',1;");
    for (const EntregaLinhaLida& x : linhas) {
        l << QStringLiteral("IF NOT EXISTS(SELECT 1 FROM SAIDA_ENTREGA_PRODUTO WITH (UPDLOCK,HOLDLOCK) WHERE EMPCOD=") + nEntrega(empresa)
                 + QStringLiteral(" AND CODPED=") + nEntrega(pedido) + QStringLiteral(" AND CODPRO=") + nEntrega(x.produto) + QStringLiteral(" AND ITEMP=")
                 + nEntrega(x.item) + QStringLiteral(" AND CONCLU='N' AND CONFIR='S' AND QUAPRO=") + x.quantidade.toSql() + recusa;
        l << QStringLiteral("IF NOT EXISTS(SELECT 1 FROM SAIDA_PROD WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=") + nEntrega(empresa)
                 + QStringLiteral(" AND PEDIDO=") + nEntrega(pedido) + QStringLiteral(" AND PRODUTO=") + nEntrega(x.produto) + QStringLiteral(" AND ITEM=")
                 + nEntrega(x.item) + QStringLiteral(" AND QUANTENTREG=") + x.entregue.toSql() + recusa;
    }
    return l.join(u'\n');
}

std::unique_ptr<report::Report> EntregaRelatorio(int numero, qint64 pedido, const QString& tipo, const QString& retirado,
                                                 const QString& observacao, const std::vector<QVariantList>& linhas)
{
    using report::Style;
    auto r = std::make_unique<report::Report>(QStringLiteral("REnterga"));
    r->page(report::PageSetup::A4());
    r->title()
        .height(40)
        .text(0, 0, 190, 8, QStringLiteral("ENTREGA DE VENDA FUTURA"), Style().size(14).bold().center())
        .text(0, 10, 95, 6, QString::fromUtf8("Entrega Nº ") + nEntrega(numero), Style().size(10).bold())
        .text(95, 10, 95, 6, QString::fromUtf8("Venda Nº ") + nEntrega(pedido), Style().size(10).bold().right())
        .text(0, 17, 190, 5, QStringLiteral("Tipo: ") + tipo)
        .text(0, 22, 190, 5, QStringLiteral("Retirado por: ") + retirado)
        .text(0, 27, 190, 10, QString::fromUtf8("Observação: ") + observacao, Style().wrap());
    r->pageHeader()
        .height(6)
        .text(0, 0, 40, 5, QString::fromUtf8("Cód. Barras"), Style().bold())
        .text(40, 0, 110, 5, QString::fromUtf8("Descrição"), Style().bold())
        .text(150, 0, 25, 5, QStringLiteral("Quant."), Style().bold().right())
        .text(177, 0, 13, 5, QStringLiteral("Unid."), Style().bold())
        .line(0, 5.5, 190, 5.5);
    r->detail()
        .height(5)
        .field(0, 0, 40, 5, QStringLiteral("PRODCODBARRA"))
        .field(40, 0, 110, 5, QStringLiteral("DESCRICAO"))
        .field(150, 0, 25, 5, QStringLiteral("QUAPRO"), Style().quantity())
        .field(177, 0, 13, 5, QStringLiteral("UNIDAD"));
    r->summary().height(30).line(40, 22, 150, 22).text(40, 23, 110, 5, QStringLiteral("Assinatura de quem retirou"), Style().center());
    r->setData({"PRODCODBARRA", "DESCRICAO", "QUAPRO", "UNIDAD"}, linhas);
    return r;
}

// --- The dialog -------------------------------------------------------------

TFEntragaVendaFutura::TFEntragaVendaFutura(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FEntragaVendaFutura"));
    ui::Abertura::instalar(this, [this] { FormShow(); });
    setWindowTitle(QStringLiteral("Entrega de Venda Futura"));

    cxTipo = new QComboBox(this);
    cxTipo->setObjectName(QStringLiteral("cxTipo"));
    EditRetirado = new QLineEdit(this);
    EditRetirado->setObjectName(QStringLiteral("EditRetirado"));
    EditRetirado->setMaxLength(50);
    MemoObservacao = new QPlainTextEdit(this);
    MemoObservacao->setObjectName(QStringLiteral("MemoObservacao"));
    MemoObservacao->setTabChangesFocus(true);
    MemoObservacao->setMaximumHeight(70);
    CBSelecionar = new QCheckBox(QStringLiteral("Selecionar produtos"), this);
    CBSelecionar->setObjectName(QStringLiteral("CBSelecionar"));
    connect(CBSelecionar, &QCheckBox::clicked, this, ui::guardado([this] { CBSelecionarClick(); }));
    // 2500 characters at most, as the server keeps them.
    connect(MemoObservacao, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = MemoObservacao->toPlainText();
        if (t.size() > 2500) MemoObservacao->setPlainText(t.left(2500));
    });

    DBGrid1 = new Grade(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    QStringList titulos;
    for (const char* t : kTitulos) titulos << QString::fromUtf8(t);
    modelo_ = new EntregaModelo(titulos, this);
    modelo_->definirMarca(CONFIR);
    for (int c : {SAIDPRODVALUN, DESCONTO, ACRESCIMO, TOTAL}) modelo_->definirCasas(c, 2);
    for (int c : {QUAPRO, SAIDPRODQUANT, SALPRO}) modelo_->definirCasas(c, 3);
    DBGrid1->definirModelo(modelo_);
    DBGrid1->tabela()->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                       | QAbstractItemView::AnyKeyPressed);
    DBGrid1->definirTextoVazio(QStringLiteral("Nenhum Produto para ser entrege"));

    SBConfirmar = new QPushButton(QStringLiteral("Confirmar"), this);
    SBConfirmar->setObjectName(QStringLiteral("SBConfirmar"));
    SBConfirmar->setAutoDefault(false);
    BBCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    BBCancelar->setObjectName(QStringLiteral("BBCancelar"));
    BBCancelar->setAutoDefault(false);
    connect(SBConfirmar, &QPushButton::clicked, this, ui::guardado([this] { SBConfirmarClick(); }));
    connect(BBCancelar, &QPushButton::clicked, this, &QDialog::reject);

    auto* campos = new QFormLayout;
    campos->addRow(QStringLiteral("Tipo"), cxTipo);
    campos->addRow(QStringLiteral("Retirado por"), EditRetirado);
    campos->addRow(QString::fromUtf8("Obseervação"), MemoObservacao);
    campos->addRow(QString(), CBSelecionar);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(SBConfirmar);
    botoes->addWidget(BBCancelar);
    auto* principal = new QVBoxLayout(this);
    principal->addLayout(campos);
    principal->addWidget(DBGrid1, 1);
    principal->addLayout(botoes);
    resize(900, 520);
}

qint64 TFEntragaVendaFutura::empresa() const { return CodigoNumero(EntregaVendaFutura.EntregaEmpresa); }
qint64 TFEntragaVendaFutura::pedido() const { return CodigoNumero(EntregaVendaFutura.EntregaPedido); }

void TFEntragaVendaFutura::FormShow()
{
    // Nothing is delivered until the work lines are rebuilt and read: the
    // procedure would deliver lines this screen never showed.
    lido_ = false;
    SBConfirmar->setEnabled(false);
    EntregaVendaFutura.EntregaGravada = false;
    passo_.reset();
    // Papers an earlier delivery of this shop still owes (a program stopped before printing them).
    EntregasDevidasImprimir(Sessao.EmpresaCodigo, pedido());
    ADOQProduto.definirConexao(&DM1->ADOConnection1);
    ADOSPEntrega.definirConexao(&DM1->ADOCExecut);
    EditRetirado->clear();
    MemoObservacao->clear();
    CBSelecionar->setChecked(false);
    cxTipo->clear();
    SqlQuery tipos(&DM1->ADOConnection1);
    tipos.setText(QStringLiteral("SELECT TIPSAIDNOME FROM TIPO_SAIDA WHERE TIPCOD=3 ORDER BY TIPSAIDNOME"));
    tipos.open();
    for (int i = 0; i < tipos.recordCount(); ++i) cxTipo->addItem(tipos.fieldAt(i, QStringLiteral("TIPSAIDNOME")).asTrimmed());
    cxTipo->setCurrentIndex(-1);
    preparacao_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Its own record, not the sale's: a delivery whose outcome is unknown is
    // settled by the next Confirm, not by opening the dialog. An earlier
    // preparation found written stands for this one.
    Db::Gravar(Db::Registro(QStringLiteral("venda.entrega.linhas"), {empresa(), pedido()}),
               QString::fromUtf8("a preparação das linhas de entrega"),
               Db::Envio{{{QStringLiteral("USU"), Sessao.UsuarioCodigo}}, QStringLiteral("venda %1").arg(pedido()), {}},
               [&] {
                   DM1->Executar(EntregaLinhasRecriarSql(empresa(), pedido(), Sessao.UsuarioCodigo));
                   return QVariant();
               },
               Db::Leitura{});
    produtoAbrir();
    lido_ = true;
    SBConfirmar->setEnabled(true);
}

void TFEntragaVendaFutura::produtoAbrir(qint64 produto)
{
    ADOQProduto.close();
    ADOQProduto.setText(EntregaProdutoSql);
    ADOQProduto.setParam(QStringLiteral("EMP"), empresa());
    ADOQProduto.setParam(QStringLiteral("COD"), pedido());
    ADOQProduto.open();
    std::vector<QVariantList> linhas;
    for (int r = 0; r < ADOQProduto.recordCount(); ++r) {
        QVariantList l;
        for (int c = 0; c < NCOLUNAS; ++c) {
            const QString campo = QLatin1String(kCampos[c]);
            const Field f = ADOQProduto.hasField(campo) ? ADOQProduto.fieldAt(r, campo) : Field({}, campo);
            if (Quantidade(c) || Moeda(c)) l << QVariant::fromValue(f.asMoney());
            else if (c >= CODPRO) l << f.asInt();
            else l << f.asTrimmed();
        }
        linhas.push_back(std::move(l));
    }
    ADOQProduto.close();
    modelo_->carregar(std::move(linhas));
    if (produto >= 0) posicionar(produto);
}

void TFEntragaVendaFutura::posicionar(qint64 produto)
{
    for (int r = 0; r < modelo_->rowCount(); ++r)
        if (modelo_->valor(r, CODPRO).toLongLong() == produto) {
            DBGrid1->linhaDefinir(r);
            return;
        }
}

void TFEntragaVendaFutura::linhaGravar(int linha, int coluna, const QVariant& valor)
{
    SqlQuery q(&DM1->ADOConnection1);
    const qint64 produto = modelo_->valor(linha, CODPRO).toLongLong();
    // The row the cell's column sets: read back from it after a lost answer.
    Db::Linha escrita;
    if (coluna == LOCALIZ) {
        q.setText(QStringLiteral("UPDATE PRODUTO_LOCAL SET LOCALIZ=:LOC WHERE PRODUTO=:PRO AND DEPOSITO=:DEP"));
        q.setParam(QStringLiteral("LOC"), valor);
        q.setParam(QStringLiteral("PRO"), produto);
        q.setParam(QStringLiteral("DEP"), modelo_->valor(linha, DEPOSITO));
        escrita = Db::Linha{QStringLiteral("PRODUTO_LOCAL"),
                            {{QStringLiteral("PRODUTO"), produto}, {QStringLiteral("DEPOSITO"), modelo_->valor(linha, DEPOSITO)}},
                            {{QStringLiteral("LOCALIZ"), valor}}};
    } else {
        const QString campo = coluna == CONFIR ? QStringLiteral("CONFIR") : coluna == QUAPRO ? QStringLiteral("QUAPRO") : QStringLiteral("UNIDAD");
        q.setText(QStringLiteral("UPDATE SAIDA_ENTREGA_PRODUTO SET ") + campo
                  + QStringLiteral("=:VAL WHERE EMPCOD=:EMP AND CODPED=:COD AND CODPRO=:PRO AND ITEMP=:ITEM AND CONCLU='N'"));
        q.setParam(QStringLiteral("VAL"), valor);
        q.setParam(QStringLiteral("EMP"), empresa());
        q.setParam(QStringLiteral("COD"), pedido());
        q.setParam(QStringLiteral("PRO"), produto);
        q.setParam(QStringLiteral("ITEM"), modelo_->valor(linha, ITEMP));
        escrita = Db::Linha{QStringLiteral("SAIDA_ENTREGA_PRODUTO"),
                            {{QStringLiteral("EMPCOD"), empresa()}, {QStringLiteral("CODPED"), pedido()}, {QStringLiteral("CODPRO"), produto},
                             {QStringLiteral("ITEMP"), modelo_->valor(linha, ITEMP)}},
                            {{campo, valor}}};
    }
    QVariantMap enviado = escrita.enviado;
    enviado.insert(QStringLiteral("PREPARACAO"), preparacao_);
    try {
        Db::Gravar(Db::Registro(QStringLiteral("entrega.linha"), {empresa(), pedido(), escrita.tabela, produto, modelo_->valor(linha, ITEMP)}),
                   QString::fromUtf8("a alteração da linha da entrega"), Db::Envio{enviado, QStringLiteral("produto %1").arg(produto), {}},
                   [&] {
                       q.execSql();
                       return QVariant();
                   },
                   Db::ConferirLinhaAcima(escrita));
    } catch (const DbError& e) {
        // A change whose answer was lost may be on the server while the cell
        // still shows the old value: the lines are read again (once the
        // editor has handed over) and the operator told which it was.
        ui::Erro(e.incerto() ? QString::fromUtf8("Não se sabe se a alteração da linha foi gravada: %1\nA lista mostra o que o servidor tem.")
                                   .arg(e.mensagem())
                             : QString::fromUtf8("A alteração da linha não foi gravada: %1").arg(e.mensagem()));
        QTimer::singleShot(0, this, [this, produto] { ui::Protegido([&] { produtoAbrir(produto); }); });
        throw ui::Abort();
    }
}

void TFEntragaVendaFutura::CBSelecionarClick()
{
    const int atual = DBGrid1->linhaAtual();
    const qint64 produto = atual >= 0 ? modelo_->valor(atual, CODPRO).toLongLong() : -1;
    const QString confir = CBSelecionar->isChecked() ? QStringLiteral("S") : QStringLiteral("N");
    // Every open line of the sale takes the mark: one of them read back shows it.
    const Db::Linha linhas{QStringLiteral("SAIDA_ENTREGA_PRODUTO"),
                           {{QStringLiteral("EMPCOD"), empresa()}, {QStringLiteral("CODPED"), pedido()}, {QStringLiteral("CONCLU"), QStringLiteral("N")}},
                           {{QStringLiteral("CONFIR"), confir}}};
    QVariantMap enviado = linhas.enviado;
    enviado.insert(QStringLiteral("PREPARACAO"), preparacao_);
    try {
        Db::Gravar(Db::Registro(QStringLiteral("entrega.selecao"), {empresa(), pedido()}), QString::fromUtf8("a seleção das linhas da entrega"),
                   Db::Envio{enviado, QStringLiteral("venda %1").arg(pedido()), {}},
                   [&] {
                       DM1->Executar(QStringLiteral("UPDATE SAIDA_ENTREGA_PRODUTO SET CONFIR='") + confir + QStringLiteral("' WHERE CONCLU='N' AND EMPCOD=")
                                     + nEntrega(empresa()) + QStringLiteral(" AND CODPED=") + nEntrega(pedido()));
                       return QVariant();
                   },
                   Db::ConferirLinhaAcima(linhas));
    } catch (const DbError&) {
        // The lines show what the server holds, whatever became of the mark.
        produtoAbrir(produto);
        throw;
    }
    produtoAbrir(produto);
}

bool TFEntragaVendaFutura::TipoEntregaValidar()
{
    const QString nome = cxTipo->currentText();
    if (!EntregaVendaFutura.EntregaTipoNome.isEmpty() && nome == EntregaVendaFutura.EntregaTipoNome) return true;
    const SqlQuery& q = DM1->Abrir(QStringList{QStringLiteral("SELECT TIPSAID "),
                                               QStringLiteral("FROM TIPO_SAIDA WHERE TIPSAIDNOME=") + SqlTexto(nome) + QStringLiteral(" and TIPCOD=3")});
    if (q.isEmpty()) {
        ui::Informar(QString::fromUtf8("Tipo não localizado!"));
        cxTipo->setFocus();
        return false;
    }
    EntregaVendaFutura.EntregaTipoCodigo = q.fieldAt(0, QStringLiteral("TIPSAID")).asTrimmed();
    EntregaVendaFutura.EntregaTipoNome = nome;
    return true;
}

namespace {

const QString kToken = QStringLiteral("TOKEN");
const QString kDeNovo = QString::fromUtf8("na próxima abertura do balcão ou da entrega de venda futura");

qint64 DadoNumero(const QVariantMap& d, const char* chave) { return d.value(QLatin1String(chave)).toLongLong(); }

// The receipt's lines as the step keeps them (text, for its file): the bar
// code, the description, the quantity and the unit.
QVariantList LinhasGuardar(const std::vector<QVariantList>& entregues)
{
    QVariantList l;
    for (const QVariantList& e : entregues)
        l.append(QVariant(QVariantList{e.value(0).toString(), e.value(1).toString(), e.value(2).value<Money>().toSql(), e.value(3).toString()}));
    return l;
}
std::vector<QVariantList> LinhasLer(const QVariant& v)
{
    std::vector<QVariantList> r;
    for (const QVariant& x : v.toList()) {
        const QVariantList l = x.toList();
        r.push_back({l.value(0), l.value(1), QVariant::fromValue(Money::fromVariant(l.value(2))), l.value(3)});
    }
    return r;
}

// The delivery document and the receipt of the step's delivery, numbered
// `numero`. Each part printed is marked in the store as it ends, so a part
// that fails (told) is the only one offered again; the step leaves the store
// when both are printed. False when one failed.
bool PapeisImprimir(PassosDevidos::Passo p, qint64 numero)
{
    QVariantMap& d = p.dados;
    const qint64 pedido = DadoNumero(d, "PEDIDO");
    if (numero == 0) {
        // Recorded, but its document's number is not known: nothing can be printed.
        ui::Informar(QString::fromUtf8("O número do comprovante da entrega da venda %1 não chegou do servidor: o comprovante não foi impresso.")
                         .arg(pedido));
        PassosDevidos::Remover(p.tipo, p.registro);
        return false;
    }
    d.insert(QStringLiteral("NUMERO"), numero);
    const QString entrega = QString::fromUtf8("da entrega nº %1 da venda %2").arg(numero).arg(pedido);
    auto falhou = [&](const QString& parte, const QString& erro) {
        // Kept with its number: the next offer asks the server nothing.
        PassosDevidos::Guardar(p);
        ui::Erro(QString::fromUtf8("%1 %2 não foi impresso%3\nEle será oferecido de novo %4.")
                     .arg(parte, entrega, erro.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + erro, kDeNovo));
        return false;
    };
    auto imprimir = [&](const std::function<void()>& f) -> std::optional<QString> {
        try {
            if (!DMPrint) throw std::runtime_error("O módulo de impressão não está disponível.");
            f();
            return std::nullopt;
        } catch (const ui::Abort&) {
            return QString();   // told where it stopped
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what()).trimmed();
        }
    };
    ImpParam.ImpPedido = QString::number(numero);
    ImpParam.ImpEmpresa = QString::number(DadoNumero(d, "EMPRESA"));
    ImpParam.ImpCliente = d.value(QStringLiteral("CLIENTE")).toString();
    ImpParam.ImpDireto = false;
    if (!d.value(QStringLiteral("DOCUMENTO")).toBool()) {
        if (const auto erro = imprimir([] { DMPrint->ImpressaoLogoVeiculo(); })) return falhou(QStringLiteral("O documento"), *erro);
        d.insert(QStringLiteral("DOCUMENTO"), true);
        PassosDevidos::Guardar(p);
    }
    // The receipt of what was handed over, with the print dialog.
    if (const auto erro = imprimir([&] {
            const auto r = EntregaRelatorio(int(numero), pedido, d.value(QStringLiteral("TIPO")).toString(), d.value(QStringLiteral("RETIRADO")).toString(),
                                            d.value(QStringLiteral("OBS")).toString(), LinhasLer(d.value(QStringLiteral("LINHAS"))));
            ImpParam.ImpDireto = false;
            DMPrint->RelatorioSaida(*r);
        }))
        return falhou(QStringLiteral("O recibo"), *erro);
    PassosDevidos::Remover(p.tipo, p.registro);
    return true;
}

// A step a stopped program (or another opening) left: its delivery's number
// from what became of its write (settled in the journal, if it still holds
// it, or asked by its token), then its papers. A delivery not recorded owes
// nothing. `avisar`: the operator is told the delivery first (not when its
// settling just told it).
void DevidaImprimir(const PassosDevidos::Passo& p, bool avisar)
{
    const QVariantMap& d = p.dados;
    const qint64 pedido = DadoNumero(d, "PEDIDO");
    qint64 numero = DadoNumero(d, "NUMERO");
    if (numero == 0) {
        const PassosDevidos::Desfecho fim = PassosDevidos::DesfechoLer(p, kToken, Db::VendaRegistro(int(DadoNumero(d, "EMPRESA")), pedido),
                                                                      QString::fromUtf8("A entrega da venda %1").arg(pedido));
        switch (fim.estado) {
        case PassosDevidos::Desfecho::Desconhecida:
            ui::Erro(QString::fromUtf8("Não foi possível consultar no servidor se a entrega da venda %1 foi gravada, para imprimir os "
                                       "comprovantes dela: %2\nEla será consultada de novo %3.")
                         .arg(pedido)
                         .arg(fim.mensagem, kDeNovo));
            return;
        case PassosDevidos::Desfecho::Velha:
            ui::Erro(fim.texto(QString::fromUtf8("Os comprovantes dela não são impressos: confira no servidor se ela foi gravada.")));
            PassosDevidos::Remover(p.tipo, p.registro);
            return;
        case PassosDevidos::Desfecho::NaoGravada:
            PassosDevidos::Remover(p.tipo, p.registro);
            return;
        case PassosDevidos::Desfecho::Gravada: break;
        }
        numero = fim.valor.toLongLong();
        if (avisar && numero != 0)
            ui::Informar(QString::fromUtf8("A entrega nº %1 da venda %2 foi gravada, mas os comprovantes dela não foram impressos: "
                                           "eles são impressos agora.")
                             .arg(numero)
                             .arg(pedido));
    }
    PapeisImprimir(p, numero);
}

// The papers the company's deliveries owe (`pedido` > 0: that sale's only;
// `aConfirmar`: see EntregasDevidasImprimir).
void DevidasImprimir(int empresa, qint64 pedido, bool avisar, qint64 aConfirmar = 0)
{
    for (const PassosDevidos::Passo& p : PassosDevidos::Listar(kPassoEntrega)) {
        const qint64 ped = DadoNumero(p.dados, "PEDIDO");
        if (DadoNumero(p.dados, "EMPRESA") != empresa || (pedido > 0 && ped != pedido)) continue;
        if (ped == aConfirmar) {
            // Still unknown (nothing told of it yet), the same bags typed again
            // are found to be it at Confirmar, and never delivered twice.
            const std::optional<Db::Pendente> pendente = Db::PendenteLer(Db::VendaRegistro(empresa, ped));
            if (pendente && !pendente->achada && pendente->token == p.dados.value(kToken).toString()) continue;
        }
        ui::Protegido([&] { DevidaImprimir(p, avisar); });
    }
}

} // namespace

void EntregasDevidasImprimir(int empresa, qint64 aConfirmar) { DevidasImprimir(empresa, 0, true, aConfirmar); }

void TFEntragaVendaFutura::SBConfirmarClick()
{
    if (!lido_ || EntregaVendaFutura.EntregaGravada) return;
    // A quantity still in its editor is written first.
    if (QWidget* foco = QApplication::focusWidget(); foco && DBGrid1->isAncestorOf(foco)) SBConfirmar->setFocus();

    const qint64 emp = empresa(), ped = pedido();
    const QString reg = Db::VendaRegistro(int(emp), ped);
    // What this Confirm delivers: the lines chosen with their quantities, the type, who collects it.
    QStringList linhas;
    for (int r = 0; r < modelo_->rowCount(); ++r) {
        if (modelo_->valor(r, CONFIR).toString() != u"S") continue;
        const Money q = modelo_->valor(r, QUAPRO).value<Money>();
        linhas << QStringLiteral("%1/%2:%3").arg(modelo_->valor(r, CODPRO).toLongLong()).arg(modelo_->valor(r, ITEMP).toLongLong()).arg(q.toSql());
    }
    const QVariantMap enviado = VendaEnviado("entrega", {{QStringLiteral("LINHAS"), linhas.join(QLatin1Char(';'))},
                                                         {QStringLiteral("TIPO_ENTREGA"), cxTipo->currentText()},
                                                         {QStringLiteral("RET"), EditRetirado->text()},
                                                         {QStringLiteral("OBS"), MemoObservacao->toPlainText()},
                                                         {QStringLiteral("USU"), Sessao.UsuarioCodigo}});
    // An earlier write on the sale whose outcome was not known is settled
    // before the checks, which read the lines a delivery consumes: the same
    // delivery found stands and nothing is sent again; any other is told.
    const bool anterior = Db::HaPendente(reg);
    try {
        if (const auto ja = Db::JaGravada(reg, enviado)) {
            EntregaVendaFutura.EntregaGravada = true;
            concluir(ja->valor);
            return;
        }
    } catch (const DbError& e) {
        ui::ExcecaoMostrar(e);
        // The earlier delivery of these same lines, found recorded only now
        // (another opening sent it): its papers were never printed. They are,
        // with its own number; nothing is delivered by this Confirm.
        if (Db::AnteriorIgualDe(e)) DevidasImprimir(int(emp), ped, false);
        return;
    }
    // An earlier delivery settled just now, of other lines: what it owes is printed before this one goes.
    if (anterior) DevidasImprimir(int(emp), ped, false);
    // Nothing is sent until every check has read the server: a check that
    // cannot read leaves the delivery not recorded, and the operator knows it.
    try {
        if (!verificar(emp, ped)) return;
    } catch (const DbError& e) {
        ui::Erro(QString::fromUtf8("A entrega não foi gravada: %1").arg(e.mensagem()));
        return;
    }
    confirmarEnviar(reg, enviado);
}

int TFEntragaVendaFutura::marcadas() const
{
    int nEntrega = 0;
    for (int r = 0; r < modelo_->rowCount(); ++r) nEntrega += modelo_->valor(r, CONFIR).toString() == u"S";
    return nEntrega;
}

void TFEntragaVendaFutura::linhasAlteradasInformar()
{
    // The lines are prepared again only by a new opening: until then nothing is delivered from here.
    lido_ = false;
    SBConfirmar->setEnabled(false);
    ui::Informar(QString::fromUtf8("As linhas desta venda foram entregues ou preparadas de novo em outra estação enquanto esta janela "
                                   "estava aberta: nada foi entregue.\nFeche e abra a entrega de novo para ver o que ainda falta entregar."));
    ui::Protegido([&] { produtoAbrir(); });
}

bool TFEntragaVendaFutura::verificar(qint64 emp, qint64 ped)
{
    struct Verificacao {
        QString condicao;
        bool achado;   // the message comes when a line is found (or when none is)
        QString mensagem;
    };
    const Verificacao verificacoes[] = {
        {QString(), false, QStringLiteral("O produto deve ser informado!")},
        {QStringLiteral(" and QUAPRO>SALPRO"), true, QStringLiteral("Existe produto com quantidade maior que o permitida!")},
        {QStringLiteral(" and QUAPRO<1"), true, QStringLiteral("Existe produto com quantidade menor que 1(Um)!")},
    };
    for (const Verificacao& v : verificacoes) {
        const SqlQuery& q = DM1->Abrir(EntregaVerificarSql(emp, ped, v.condicao));
        if (q.isEmpty() == v.achado) continue;
        // Lines this dialog shows ticked that the server no longer holds so
        // were prepared anew elsewhere: that is what the operator must know.
        if (!v.achado && marcadas() > 0) {
            linhasAlteradasInformar();
            return false;
        }
        if (v.achado) posicionar(q.fieldAt(0, QStringLiteral("CODPRO")).asInt());
        ui::Informar(v.mensagem);
        return false;
    }
    if (cxTipo->currentIndex() < 0 || cxTipo->currentText().trimmed().isEmpty()) {
        ui::Informar(QStringLiteral("O Tipo deve ser informado!"));
        cxTipo->setFocus();
        return false;
    }
    return TipoEntregaValidar();
}

std::vector<QVariantList> TFEntragaVendaFutura::entreguesLer() const
{
    std::vector<QVariantList> entregues;
    for (int r = 0; r < modelo_->rowCount(); ++r)
        if (modelo_->valor(r, CONFIR).toString() == u"S")
            entregues.push_back({modelo_->valor(r, PRODCODBARRA), modelo_->valor(r, DESCRICAO), modelo_->valor(r, QUAPRO), modelo_->valor(r, UNIDAD)});
    return entregues;
}

PassosDevidos::Passo TFEntragaVendaFutura::passoMontar() const
{
    return {kPassoEntrega, QString(),
            {{QStringLiteral("EMPRESA"), empresa()},
             {QStringLiteral("PEDIDO"), pedido()},
             {QStringLiteral("CLIENTE"), Sessao.ClientePadrao},
             {QStringLiteral("TIPO"), cxTipo->currentText()},
             {QStringLiteral("RETIRADO"), EditRetirado->text()},
             {QStringLiteral("OBS"), MemoObservacao->toPlainText()},
             {QStringLiteral("LINHAS"), LinhasGuardar(entreguesLer())}}};
}

void TFEntragaVendaFutura::confirmarEnviar(const QString& reg, const QVariantMap& enviado)
{
    const qint64 emp = empresa(), ped = pedido();

    // What the papers show (the lines handed over as they stand now), owed
    // from before the delivery goes.
    PassosDevidos::Passo passo = passoMontar();
    std::vector<EntregaLinhaLida> lidas;
    for (int r = 0; r < modelo_->rowCount(); ++r)
        if (modelo_->valor(r, CONFIR).toString() == u"S")
            lidas.push_back({modelo_->valor(r, CODPRO).toLongLong(), modelo_->valor(r, ITEMP).toLongLong(), modelo_->valor(r, QUAPRO).value<Money>(),
                             modelo_->valor(r, SAIDPRODQUANT).value<Money>() - modelo_->valor(r, SALPRO).value<Money>()});

    QVariant numero;
    EntregaVendaFutura.EntregaGravada = true;
    try {
        StoredProc& sp = ADOSPEntrega;
        if (sp.parametros().empty())
            sp.entrada(QStringLiteral("COD"), ParamTipo::Integer)
                .entrada(QStringLiteral("EMP"), ParamTipo::Integer)
                .entrada(QStringLiteral("TIP"), ParamTipo::Integer)
                .entrada(QStringLiteral("USU"), ParamTipo::Integer)
                .entrada(QStringLiteral("TRA"), ParamTipo::Integer)
                .entrada(QStringLiteral("RET"), ParamTipo::VarChar, 50)
                .entrada(QStringLiteral("OBS"), ParamTipo::VarChar, 2500)
                .entradaSaida(QStringLiteral("PED"), ParamTipo::Integer);
        sp.set(QStringLiteral("COD"), ped);
        sp.set(QStringLiteral("EMP"), emp);
        sp.set(QStringLiteral("TIP"), CodigoNumero(EntregaVendaFutura.EntregaTipoCodigo));
        sp.set(QStringLiteral("USU"), Sessao.UsuarioCodigo);
        sp.set(QStringLiteral("TRA"), 0);
        sp.set(QStringLiteral("RET"), EditRetirado->text());
        sp.set(QStringLiteral("OBS"), MemoObservacao->toPlainText());
        sp.set(QStringLiteral("PED"), 0);
        EntregaVendaFutura.EntregaNumero = 0;
        // The delivery's number is kept with its token: a lost answer found
        // written still gives the receipt its number.
        Db::Envio envio{enviado, QString(), {}};
        envio.valor = QStringLiteral("@PED");
        // Kept with the write's token before its batch goes: a program stopped
        // after it leaves its papers to the next start. Not kept, nothing goes.
        envio.aoEnviar = [&](const QString& token) {
            passo.registro = Db::Registro(kPassoEntrega, {token});
            PassosDevidos::TokenAnotar(passo.dados, kToken, token);
            PassosDevidos::Guardar(passo);
            passo_ = passo;
        };
        const Db::Gravacao g = Db::Gravar(
            reg, QStringLiteral("a entrega"), envio,
            [&] {
                // What this dialog shows is what is delivered: the lines as
                // ticked here, none delivered elsewhere since they were read.
                const Db::LoteCondicao condicao(EntregaCondicaoSql(emp, ped, lidas), QString());
                sp.executar();
                return QVariant(sp.get(QStringLiteral("PED")).asInt());
            },
            Db::Leitura{});
        numero = g.valor;
    } catch (const DbError& e) {
        // Nothing was recorded, or it cannot be known yet: then Confirm again
        // (here or in the dialog opened again) reads the sale first. Known not
        // recorded, it owes no papers.
        EntregaVendaFutura.EntregaGravada = false;
        if (!e.incerto() && passo_ && passo_->registro == passo.registro) {
            PassosDevidos::Remover(kPassoEntrega, passo_->registro);
            passo_.reset();
        }
        if (e.mensagem().contains(EntregaAlteradaTexto)) {
            linhasAlteradasInformar();
            return;
        }
        ui::ExcecaoMostrar(e);
        return;
    } catch (const std::exception& e) {
        EntregaVendaFutura.EntregaGravada = false;
        ui::ExcecaoMostrar(e);
        return;
    }
    concluir(numero);
}

void TFEntragaVendaFutura::concluir(const QVariant& numero)
{
    if (numero.toLongLong() != 0) EntregaVendaFutura.EntregaNumero = numero.toInt();
    // Without a store of owed steps (no journal) the dialog's own are printed.
    if (passo_ && (PassosDevidos::Arquivo().isEmpty() || PassosDevidos::Ler(kPassoEntrega, passo_->registro)))
        PapeisImprimir(*passo_, numero.toLongLong());
    passo_.reset();
    accept();
}

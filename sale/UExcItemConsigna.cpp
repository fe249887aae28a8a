#include "UExcItemConsigna.h"

#include "platform/db/Conferencia.h"

#include "UDevolucao.h"
#include "UDMPE.h"
#include "UExcluirItem.h"
#include "UListaLeitura.h"
#include "UTabelaModelo.h"
#include "UVendaEstado.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/db/Resposta.h"
#include "platform/ui/Abertura.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "UVendaEscritas.h"
#include "UVendaItens.h"
#include "platform/ui/Ui.h"
#include "products/UPesqProd.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

ExcItemConsignaVariaveis ExcItemConsigna;

QStringList ConsignaDevolucaoLote(int empresa, qint64 pedido, int produto, const QString& grade,
                                  const QString& quantidade, int qtroc)
{
    QStringList l;
    l << QStringLiteral("SET @ITEM=NULL");
    l << QStringLiteral("SELECT @GRA=%1,@EMP=%2,@COD=%3,@QUA=%4,@PRO=%5")
             .arg(SqlTexto(grade), QString::number(empresa), QString::number(pedido), quantidade, QString::number(produto));
    // Only a return still pending is applied: the same batch again after it
    // committed changes nothing.
    l << QStringLiteral("IF EXISTS(SELECT 1 FROM SAIDA_PROD_DEVOL WHERE PEDIDO=@COD AND EMPCODIGO=@EMP AND PRODUTO=@PRO AND "
                        "QTROC=%1 AND PROCESN='N')")
             .arg(qtroc);
    l << QStringLiteral("BEGIN");
    l << QStringLiteral("IF @GRA='00' SELECT @ITEM=ITEM FROM SAIDA_PROD WHERE EMPCODIGO=@EMP and PEDIDO=@COD AND PRODUTO=@PRO");
    for (int g = 1; g <= 13; ++g)
        l << QStringLiteral("IF @GRA='%1' SELECT @ITEM=ITEM FROM SAIDA_PROD_GRAD WHERE EMPCODIGO=@EMP and PEDIDO=@COD AND PRODUTO=@PRO")
                 .arg(g, 2, 10, QLatin1Char('0'));
    l << QStringLiteral("UPDATE SAIDA_PROD SET SAIDPRODQUANT=(SAIDPRODQUANT-@QUA) WHERE ITEM=@ITEM AND PEDIDO=@COD AND EMPCODIGO=@EMP");
    // The returned size falls by the same quantity as the line.
    for (int g = 1; g <= 13; ++g)
        l << QStringLiteral("IF @GRA='%1' UPDATE SAIDA_PROD_GRAD SET GRADE%2=(GRADE%2-@QUA) WHERE ITEM=@ITEM AND PEDIDO=@COD AND EMPCODIGO=@EMP")
                 .arg(g, 2, 10, QLatin1Char('0'))
                 .arg(g);
    l << QStringLiteral("DELETE FROM SAIDA_PROD WHERE ITEM=@ITEM AND SAIDPRODQUANT<=0 AND PEDIDO=@COD AND EMPCODIGO=@EMP");
    l << QStringLiteral("UPDATE SAIDA_PROD_DEVOL SET PROCESN='S' WHERE PEDIDO=@COD AND EMPCODIGO=@EMP AND PRODUTO=@PRO AND QTROC=%1")
             .arg(qtroc);
    l << QStringLiteral("END");
    return l;
}

QStringList ConsignaDevolucoesLote(const QList<QStringList>& linhas)
{
    QStringList l{QStringLiteral("SET XACT_ABORT ON"),
                  QStringLiteral("DECLARE @ITEM int,@GRA VARCHAR(2),@EMP INT,@COD INT,@QUA NUMERIC(15,3),@PRO INT"),
                  QStringLiteral("BEGIN TRAN")};
    for (const QStringList& linha : linhas) l << linha;
    l << QStringLiteral("COMMIT");
    return l;
}

QString ConsignaDevolucaoRegistro(int empresa, qint64 pedido) { return Db::VendaRegistro(empresa, pedido); }

QString ConsignaConfirmacaoRegistro(int empresa, qint64 pedido) { return Db::VendaRegistro(empresa, pedido); }

namespace {

QString DevolucaoOQue(const QString& codigo)
{
    return QString::fromUtf8("a devolução do item %1").arg(codigo);
}

// Settles whatever the sale holds unknown (told); throws while the server
// still cannot tell. A Confirmar found applied changed the sale's lines: the
// sale screen reads them again when the dialog closes.
std::optional<Db::Anterior> ConsignaAcertar(int empresa, qint64 pedido)
{
    const std::optional<Db::Anterior> a = VendaAcertar(empresa, QString::number(pedido));
    if (a && a->gravada && a->enviado.value(QStringLiteral("escrita")).toString() == VendaEscrita::Consignacao)
        ExcItemConsigna.VendaAlterada = true;
    return a;
}
bool ConfirmacaoAplicada(const std::optional<Db::Anterior>& a)
{
    return a && a->gravada && a->enviado.value(QStringLiteral("escrita")).toString() == VendaEscrita::Consignacao;
}
bool ConfirmacaoPendente(int empresa, qint64 pedido)
{
    return VendaPendenteEscrita(empresa, QString::number(pedido)) == VendaEscrita::Consignacao;
}

QString ConfirmacaoOQue() { return QString::fromUtf8("a devolução dos itens da consignação"); }

// Whether none of the returns Confirmar's batch named is still pending. The
// dialog deletes pending rows only after this is settled.
Db::Leitura DevolucoesAplicadas(int empresa, qint64 pedido, const QStringList& trocas)
{
    std::vector<Db::Linha> linhas;
    for (const QString& troca : trocas) {
        Db::Linha l{QStringLiteral("SAIDA_PROD_DEVOL"),
                    {{QStringLiteral("EMPCODIGO"), empresa}, {QStringLiteral("PEDIDO"), pedido},
                     {QStringLiteral("QTROC"), troca.toLongLong()}, {QStringLiteral("PROCESN"), QStringLiteral("N")}},
                    {}};
        l.exclusao = true;
        linhas.push_back(l);
    }
    Db::Leitura leitura(linhas);
    leitura.alemDasLinhas = QStringLiteral("o lote devolve as quantidades às linhas da venda");
    return leitura;
}

} // namespace

TFExcItemConsigna::TFExcItemConsigna(QWidget* parent)
    : QDialog(parent),
      ADOQProdDev(DM1 ? &DM1->ADOCExecut : nullptr),
      ADOQExcut(DM1 ? &DM1->ADOCExecut : nullptr),
      ADOSPDevolucao(DM1 ? &DM1->ADOCExecut : nullptr, QStringLiteral("VENDA_DEV_CONSIGUI;1"))
{
    setObjectName(QStringLiteral("FExcItemConsigna"));
    ui::Abertura::instalar(this, [this] { FormShow(); });
    setWindowTitle(QString::fromUtf8("Excluir Item da Consignação"));
    setModal(true);
    ADOQProdDev.setText(QStringLiteral(
        "SELECT EMPCODIGO,PEDIDO,SAIDA_PROD_DEVOL.PRODUTO,QTROC,QUANTI,DATDEV,GRADE,PROCESN,PRODCODBARRA,PRODNOME\n"
        "FROM SAIDA_PROD_DEVOL,PRODUTO\n"
        "WHERE PROCESN='N' AND SAIDA_PROD_DEVOL.PRODUTO=PRODUTO.PRODUTO AND EMPCODIGO=:EMP AND PEDIDO=:COD\n"
        "ORDER BY QTROC"));
    ADOSPDevolucao.retorno()
        .entrada(QStringLiteral("EMP"), ParamTipo::Decimal, 4, 0)
        .entrada(QStringLiteral("PED"), ParamTipo::Integer)
        .entrada(QStringLiteral("USU"), ParamTipo::Decimal, 4, 0)
        .entrada(QStringLiteral("PRO"), ParamTipo::VarChar, 30)
        .entradaSaida(QStringLiteral("CHE"), ParamTipo::VarChar, 1)
        .entradaSaida(QStringLiteral("RES"), ParamTipo::VarChar, 3000);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->installEventFilter(this);
    // The field's button: the code picked in the product search.
    Edit1Pesquisa = Edit1->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    Edit1Pesquisa->setObjectName(QStringLiteral("Edit1Pesquisa"));
    Edit1Pesquisa->setToolTip(QStringLiteral("Pesquisar produto"));
    // A code typed over is a new scan, even when it reads the same.
    connect(Edit1, &QLineEdit::textEdited, this, [this] { CodigoEnviado.clear(); });
    connect(Edit1Pesquisa, &QAction::triggered, this, ui::guardado([this] { Edit1PesquisaClick(); }));
    cxGrid1DBTableView1 = new TabelaModelo({QStringLiteral("Código de Barras"), QStringLiteral("Produto"),
                                            QStringLiteral("Quantidade"), QStringLiteral("Grade"), QStringLiteral("Data"),
                                            QString()},
                                           this);
    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(cxGrid1DBTableView1);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->verticalHeader()->hide();
    Rodape = new QLabel(this);
    LabelDesatualizada = new QLabel(QString::fromUtf8("A lista de devoluções não pôde ser lida de novo: as linhas abaixo são da "
                                                      "última leitura do servidor e podem não estar atuais."),
                                    this);
    LabelDesatualizada->setObjectName(QStringLiteral("LabelDesatualizada"));
    LabelDesatualizada->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    LabelDesatualizada->setWordWrap(true);
    LabelDesatualizada->hide();
    cxButton1 = new QPushButton(QStringLiteral("Confirmar"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton2 = new QPushButton(QStringLiteral("Cancelar"), this);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    for (QPushButton* b : {cxButton1, cxButton2}) b->setAutoDefault(false);
    auto* b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(cxButton1);
    b->addWidget(cxButton2);
    auto* l = new QVBoxLayout(this);
    l->addWidget(Edit1);
    l->addWidget(cxGrid1);
    l->addWidget(LabelDesatualizada);
    l->addWidget(Rodape);
    l->addLayout(b);
    resize(700, 400);

    connect(cxButton1, &QPushButton::clicked, this, ui::guardado([this] { cxButton1Click(); }));
    connect(cxButton2, &QPushButton::clicked, this, &QDialog::reject);
    // The last column holds the row's delete button.
    connect(cxGrid1, &QTableView::clicked, this, ui::guardado([this](const QModelIndex& i) {
                if (i.column() == 5) DevolucaoExcluir(i.row());
            }));
}

bool TFExcItemConsigna::eventFilter(QObject* o, QEvent* e)
{
    if (o == Edit1) {
        if (ui::CampoDeixado(e)) ui::Protegido([this] { Edit1Exit(false); });
        if (e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(e)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                ui::Protegido([this] { Edit1Exit(); });
                return true;
            }
        }
    }
    return QDialog::eventFilter(o, e);
}

void TFExcItemConsigna::FormShow()
{
    ExcItemConsigna.ExcluirItemConsignaConfirmado = false;
    ExcItemConsigna.VendaAlterada = false;
    cxGrid1->setEnabled(true);
    // A Confirmar of an earlier opening whose outcome is unknown is read back
    // first; failing that, the next Confirmar reads it back again.
    // A scan left unknown is the next scan's to settle: the same code scanned
    // again is that scan.
    ui::Protegido([] {
        if (ConfirmacaoPendente(Sessao.EmpresaCodigo, CodigoNumero(Sessao.VendaPedido)))
            ConsignaAcertar(Sessao.EmpresaCodigo, CodigoNumero(Sessao.VendaPedido));
    });
    ListaAbrir();
}

void TFExcItemConsigna::ListaAbrir()
{
    // Read into a query of its own: a reading that fails leaves the rows last
    // read where Confirmar and the delete buttons find them, never an empty list.
    SqlQuery q(ADOQProdDev.conexao());
    q.setText(ADOQProdDev.text());
    q.setParam(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
    q.setParam(QStringLiteral("COD"), CodigoNumero(Sessao.VendaPedido));
    try {
        ListaLer(cxGrid1, QString::fromUtf8("devoluções"), [&q] { q.open(); });
    } catch (const DbError&) {
        LabelDesatualizada->show();
        throw;
    }
    ADOQProdDev = std::move(q);
    LabelDesatualizada->hide();
    cxGrid1DBTableView1->limpar();
    Money soma;
    for (ADOQProdDev.first(); !ADOQProdDev.eof(); ADOQProdDev.next()) {
        const Money q = ADOQProdDev.field(QStringLiteral("QUANTI")).asMoney();
        soma += q;
        cxGrid1DBTableView1->adicionar({ADOQProdDev.field(QStringLiteral("PRODCODBARRA")).asTrimmed(),
                                        ADOQProdDev.field(QStringLiteral("PRODNOME")).asTrimmed(), QVariant::fromValue(q),
                                        ADOQProdDev.field(QStringLiteral("GRADE")).asTrimmed(),
                                        ADOQProdDev.field(QStringLiteral("DATDEV")).asDateTime().toString(QStringLiteral("dd/MM/yyyy")),
                                        QStringLiteral("Excluir")});
    }
    Rodape->setText(QStringLiteral("%1 itens   Quantidade %2").arg(ADOQProdDev.recordCount()).arg(soma.toBr(3)));
}

void TFExcItemConsigna::Edit1Exit(bool explicito)
{
    const QString codigo = Edit1->text().trimmed();
    if (codigo.isEmpty()) return;
    // The click that takes the focus from the field (Confirmar, the grid)
    // does not send again the scan whose answer was just handled.
    if (!explicito && codigo == CodigoEnviado) return;
    const int empresa = Sessao.EmpresaCodigo;
    const qint64 pedido = CodigoNumero(Sessao.VendaPedido);
    const QString venda = QString::number(pedido);
    const QVariantMap enviado{{QStringLiteral("PRO"), codigo}};
    // Any write of the sale whose answer was lost is read back first; the same
    // code found on the server is this scan, not a second unit.
    if (VendaPendenteEscrita(empresa, venda) != VendaEscrita::Devolucao) ConsignaAcertar(empresa, pedido);
    // The procedure refuses with @CHE 'N' and says why in @RES: a refusal,
    // answered or found by the token, is told in its words and the code stays
    // in the field; nothing is taken as scanned.
    VendaEnvio envio{VendaEscrita::Devolucao, DevolucaoOQue(codigo), enviado, {}, {}};
    envio.veredito = {QStringLiteral("@CHE='N'"), QStringLiteral("@RES")};
    Db::Gravacao g;
    try {
        if (VendaJaGravada(empresa, venda, VendaEscrita::Devolucao, enviado)) return DevolucaoConcluida();
        g = VendaGravar(
            empresa, venda, envio,
            [&] {
                CodigoEnviado = codigo;
                ADOSPDevolucao.set(QStringLiteral("EMP"), empresa);
                ADOSPDevolucao.set(QStringLiteral("PED"), pedido);
                ADOSPDevolucao.set(QStringLiteral("USU"), Sessao.UsuarioCodigo);
                ADOSPDevolucao.set(QStringLiteral("PRO"), codigo);
                ADOSPDevolucao.set(QStringLiteral("RES"), QString());
                ADOSPDevolucao.executar();
                return QVariant();
            },
            // After a lost answer the token tells it: the returns of the
            // code's product could be another workstation's scan of it.
            Db::Leitura{});
    } catch (const DbError& e) {
        // Whether or not the scan went through, the list shows what the server
        // holds as far as it can be read; the code stays in the field. So
        // also for the same code scanned by an earlier opening and found
        // recorded only now (nothing went): its return is listed, and the
        // code stays typed for another unit.
        if (e.incerto() || Db::AnteriorIgualDe(e)) ui::Protegido([this] { ListaAbrir(); });
        throw;
    }
    // After a lost answer the token found the return: the server's message is gone with the answer.
    if (g.respostaPerdida || g.jaGravada) return DevolucaoConcluida();
    const QString res = ADOSPDevolucao.get(QStringLiteral("RES")).asTrimmed();
    if (!res.isEmpty()) ui::Informar(res);
    DevolucaoConcluida();
}

void TFExcItemConsigna::DevolucaoConcluida()
{
    Edit1->clear();
    CodigoEnviado.clear();
    ListaAbrir();
}

void TFExcItemConsigna::Edit1PesquisaClick()
{
    PesqProd.PesqProdFlagA = false;
    PesqProd.PesqProdFlagB = true;
    if (!PesqProdExecutar()) return;
    Edit1->setText(PesqProd.PesqProdCodBarra);
    Edit1Exit();
}

// Return rows removed, named by their keys: a record of their own, beside
// the sale's writes, whose pending outcome these never settle.
static void DevolucoesExcluir(const QString& oQue, const QVariantMap& chave, const QString& sql)
{
    Db::Linha excluidas{QStringLiteral("SAIDA_PROD_DEVOL"), chave, {}};
    excluidas.exclusao = true;
    Db::Gravar(Db::Registro(QStringLiteral("consignacao.devolucao.exclusao"),
                            {chave.value(QStringLiteral("EMPCODIGO")), chave.value(QStringLiteral("PEDIDO"))}),
               oQue, Db::Envio{chave, QString(), {}},
               [&] {
                   DM1->Executar(sql);
                   return QVariant();
               },
               excluidas);
}

void TFExcItemConsigna::DevolucaoExcluir(int linha)
{
    if (linha < 0 || linha >= ADOQProdDev.recordCount()) return;
    if (!ui::Confirmar(QString::fromUtf8("Deseja Excluir esta devolução?"))) return;
    // Any write of the sale whose answer was lost is settled first; the row
    // itself is named by its keys, so a list not current still deletes the
    // right one. A Confirmar found applied leaves rows that are no longer
    // pending: the list is read again instead of deleting one of them.
    if (ConfirmacaoAplicada(ConsignaAcertar(Sessao.EmpresaCodigo, CodigoNumero(Sessao.VendaPedido)))) return ListaAbrir();
    const QVariantMap chave{{QStringLiteral("EMPCODIGO"), ADOQProdDev.fieldAt(linha, QStringLiteral("EMPCODIGO")).asInt()},
                            {QStringLiteral("PEDIDO"), ADOQProdDev.fieldAt(linha, QStringLiteral("PEDIDO")).asInt()},
                            {QStringLiteral("PRODUTO"), ADOQProdDev.fieldAt(linha, QStringLiteral("PRODUTO")).asInt()},
                            {QStringLiteral("QTROC"), ADOQProdDev.fieldAt(linha, QStringLiteral("QTROC")).asInt()}};
    DevolucoesExcluir(QString::fromUtf8("a exclusão da devolução"), chave,
                      QStringLiteral("DELETE FROM SAIDA_PROD_DEVOL WHERE EMPCODIGO=%1 AND PEDIDO=%2 AND PRODUTO=%3 AND QTROC=%4")
                          .arg(chave.value(QStringLiteral("EMPCODIGO")).toInt())
                          .arg(chave.value(QStringLiteral("PEDIDO")).toInt())
                          .arg(chave.value(QStringLiteral("PRODUTO")).toInt())
                          .arg(chave.value(QStringLiteral("QTROC")).toInt()));
    ListaAbrir();
}

void TFExcItemConsigna::cxButton1Click()
{
    const int empresa = Sessao.EmpresaCodigo;
    const qint64 pedido = CodigoNumero(Sessao.VendaPedido);
    // Only a list that is current, with every scan and an earlier Confirmar
    // settled, is applied: a write found (or found missing) now, or a list
    // that could not be read, is read again and shown before anything is applied.
    const std::optional<Db::Anterior> antes = ConsignaAcertar(empresa, pedido);
    const bool acertada = antes.has_value();
    const bool aplicada = ConfirmacaoAplicada(antes);
    if (acertada || ListaDesatualizada(cxGrid1)) {
        try {
            ListaAbrir();
        } catch (const DbError& e) {
            // The returns are applied: the rows scanned since stay for the next opening.
            if (aplicada) return ConfirmacaoConcluida();
            ui::Erro(QString::fromUtf8("Nada foi aplicado à venda: %1\rTente Confirmar de novo quando o servidor responder.")
                         .arg(e.mensagem()));
            return;
        }
        if (aplicada && ADOQProdDev.recordCount() == 0) return ConfirmacaoConcluida();
        ui::Informar(QString::fromUtf8("A lista de devoluções foi lida de novo do servidor. Confira os itens e clique em "
                                       "Confirmar outra vez."));
        return;
    }
    cxGrid1->setEnabled(false);
    QList<QStringList> linhas;
    QStringList trocas;
    for (int i = 0; i < ADOQProdDev.recordCount(); ++i) {
        const int qtroc = int(ADOQProdDev.fieldAt(i, QStringLiteral("QTROC")).asInt());
        linhas << ConsignaDevolucaoLote(empresa, pedido, int(ADOQProdDev.fieldAt(i, QStringLiteral("PRODUTO")).asInt()),
                                        ADOQProdDev.fieldAt(i, QStringLiteral("GRADE")).asTrimmed(),
                                        ValorSqlFormatar(ADOQProdDev.fieldAt(i, QStringLiteral("QUANTI")).asMoney()), qtroc);
        trocas << QString::number(qtroc);
    }
    // Every return in one transaction, owned by the sale's record: after a
    // lost answer the returns it named still pending or not tell whether it
    // went through; while the server cannot tell, the next Confirmar, the next
    // opening or the close reads it back first.
    if (!linhas.isEmpty()) try {
        VendaGravar(
            empresa, QString::number(pedido),
            VendaEnvio{VendaEscrita::Consignacao, ConfirmacaoOQue(), {{QStringLiteral("QTROC"), trocas}}, {}, {}},
            [&] {
                ADOQExcut.clear();
                ADOQExcut.setText(ConsignaDevolucoesLote(linhas).join(QLatin1Char('\n')));
                ADOQExcut.execSql();
                return QVariant();
            },
            DevolucoesAplicadas(empresa, pedido, trocas));
    } catch (const DbError& e) {
        // Not known: the sale may hold the returns, so the screen reads its lines again.
        if (e.incerto()) ExcItemConsigna.VendaAlterada = true;
        // The list shows the returns still pending on the server.
        cxGrid1->setEnabled(true);
        ui::Protegido([this] { ListaAbrir(); });
        throw;
    }
    ConfirmacaoConcluida();
}

void TFExcItemConsigna::ConfirmacaoConcluida()
{
    ExcItemConsigna.ExcluirItemConsignaConfirmado = true;
    accept();
}

void TFExcItemConsigna::done(int r)
{
    ui::Protegido([this] { FormClose(); });
    QDialog::done(r);
}

void TFExcItemConsigna::FormClose()
{
    if (ExcItemConsigna.ExcluirItemConsignaConfirmado) return;
    // While a scan's outcome is unknown its row is not discarded blind: the
    // read-back runs first, and failing it the pending rows stay (the next
    // opening lists them).
    // So does a Confirmar whose outcome is unknown: its rows are not discarded
    // before the server tells whether it applied them.
    ConsignaAcertar(Sessao.EmpresaCodigo, CodigoNumero(Sessao.VendaPedido));
    DevolucoesExcluir(QString::fromUtf8("a retirada das devoluções não confirmadas"),
                      {{QStringLiteral("PROCESN"), QStringLiteral("N")}, {QStringLiteral("EMPCODIGO"), Sessao.EmpresaCodigo},
                       {QStringLiteral("PEDIDO"), CodigoNumero(Sessao.VendaPedido)}},
                      QStringLiteral("DELETE FROM SAIDA_PROD_DEVOL WHERE PROCESN='N' AND EMPCODIGO=%1 AND PEDIDO=%2")
                          .arg(Sessao.EmpresaCodigo)
                          .arg(CodigoNumero(Sessao.VendaPedido)));
}

void ExcluirItensConsignacaoAbrir(QWidget* dono)
{
    {
        TFExcItemConsigna f(dono);
        ui::ModalExecutar(f);
    }
    // Returns applied, or perhaps applied (Confirmar's outcome unknown): the
    // screen shows the lines and totals the server holds, or marks its lines
    // as not current when it cannot read them.
    const bool alterada = ExcItemConsigna.ExcluirItemConsignaConfirmado || ExcItemConsigna.VendaAlterada
                          || ConfirmacaoPendente(Sessao.EmpresaCodigo, CodigoNumero(Sessao.VendaPedido));
    if (!alterada) return;
    VendaItensRecarregar();
    if (DMPE && DMPE->IBQProd.active() && !DMPE->IBQProd.eof() && DMPE->IBQProd.hasField(QStringLiteral("ITEM")))
        Venda.VendaItem = DMPE->IBQProd.field(QStringLiteral("ITEM")).asString();
}

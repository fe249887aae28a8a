/*
 * Shows the stock of a sale item in each eligible deposit and records withdrawals from other
 * deposits when the sale's deposit falls short. FormShow fills the labels from the global
 * EstoqInfo and calls EstoqueCarregar. EstoqueCarregar runs EstoqueDepositoSql, fills the model
 * and sets Necessario from the sale deposit's row. The operator types quantities in the one
 * editable column, and clicking a stock cell re-reads that stock through a stored procedure.
 * cxButton1Click checks the quantities against Necessario, builds a delete-then-insert batch and
 * sends it through VendaGravar. Only after that does it set EstoqInfoGerou and accept the dialog.
 */
#include "UEstoqInfo.h"

#include "core/VendaAberta.h"
#include "sale/UVendaEscritas.h"

#include "UVendaEstado.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/db/DbError.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

EstoqInfoVars EstoqInfo;
TFEstoqInfo* FEstoqInfo = nullptr;

namespace {

// The EstoqInfo keys are kept as text. A value that does not parse as an integer, empty included,
// throws a DbError naming the field rather than reaching the SQL as 0. For example, " 12 " gives
// 12 after trimming.
int Inteiro(const QString& texto, const char* nome)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    if (!ok) throw DbError(QStringLiteral("Valor inválido (%1): %2").arg(QLatin1String(nome), texto));
    return n;
}

// A quantity as the operator reads it: "3", "2,5".
QString QuantidadeTexto(const Money& q)
{
    return ValorSqlFormatar(q).replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

QString EstoqueDepositoSql(int empresa, int pedido, int deposito, int item, int produto)
{
    // The FROM and WHERE shared by TRANSF, RECEBER and ENVIAR: movement lines joined to their
    // movement header of the same company, limited to headers with USUREC=0.
    const QString pendentes = QStringLiteral(" FROM MOV_ESTOQUE_PROD M JOIN MOV_ESTOQUE E ON E.CODMOVEST=M.CODMOV AND "
                                             "E.EMPCODIGO=M.EMPCOD WHERE E.USUREC=0");
    // The keys are integers formatted with arg and declared once as T-SQL variables. PLOC keeps
    // the sale's deposit whatever its stock, plus active deposits linked to the company with
    // CONFSN='S' and nonzero stock; deposit 0 is left out. TIPTRANS is 'T' when both RECEBER and
    // ENVIAR flag the deposit, 'E' for ENVIAR only, 'R' for RECEBER only, and 'N' otherwise.
    // RET_ITEM covers this item; RET_TOTAL covers every item of the product in the sale.
    return QStringLiteral("DECLARE @EMP INT=%1,@PED INT=%2,@DEP INT=%3,@ITEM INT=%4,@PRO INT=%5;\n")
               .arg(empresa)
               .arg(pedido)
               .arg(deposito)
               .arg(item)
               .arg(produto)
        + QStringLiteral("WITH PLOC AS (SELECT D.DEPOSITO,D.DEPONOME,ISNULL(P.QESTOQ,0) QESTOQ FROM PRODUTO_LOCAL P "
                         "JOIN DEPOSITO D ON D.DEPOSITO=P.DEPOSITO WHERE P.PRODUTO=@PRO AND P.DEPOSITO<>0 AND "
                         "(P.DEPOSITO=@DEP OR (ISNULL(P.QESTOQ,0)<>0 AND D.ATIVO='S' AND EXISTS(SELECT ED.DEPCOD FROM "
                         "EMPRESA_DEPOSITO ED WHERE ED.EMPCOD=@EMP AND ED.DEPCOD=D.DEPOSITO AND ED.CONFSN='S')))),\n")
        + QStringLiteral("TRANSF AS (SELECT M.DEPENV,SUM(M.QUAMOV) QUANT") + pendentes
        + QStringLiteral(" AND M.CODPRO=@PRO GROUP BY M.DEPENV),\n")
        + QStringLiteral("RECEBER AS (SELECT M.DEPRET,CASE WHEN SUM(M.QUAMOV)>0 THEN 'S' ELSE 'N' END PEND") + pendentes
        + QStringLiteral(" AND M.DEPENV=@DEP GROUP BY M.DEPRET),\n")
        + QStringLiteral("ENVIAR AS (SELECT M.DEPENV,CASE WHEN SUM(M.QUAMOV)>0 THEN 'S' ELSE 'N' END PEND") + pendentes
        + QStringLiteral(" AND M.DEPRET=@DEP GROUP BY M.DEPENV),\n")
        + QStringLiteral("RET_ITEM AS (SELECT DEPCOD,SUM(QUARET) QUANT FROM SAIDA_PROD_RETIRADA WHERE EMPCOD=@EMP AND "
                         "PEDIDO=@PED AND PROCOD=@PRO AND ITEM=@ITEM GROUP BY DEPCOD),\n")
        + QStringLiteral("RET_TOTAL AS (SELECT DEPCOD,SUM(QUARET) QUANT FROM SAIDA_PROD_RETIRADA WHERE EMPCOD=@EMP AND "
                         "PEDIDO=@PED AND PROCOD=@PRO GROUP BY DEPCOD)\n")
        + QStringLiteral("SELECT L.DEPOSITO,L.DEPONOME,L.QESTOQ,ISNULL(T.QUANT,0) TRANSF,"
                         "CASE WHEN R.PEND='S' AND V.PEND='S' THEN 'T' WHEN V.PEND='S' THEN 'E' WHEN R.PEND='S' THEN 'R' "
                         "ELSE 'N' END TIPTRANS,ISNULL(RI.QUANT,0) RETIRAR,ISNULL(RT.QUANT,0) TOTRETIRADO,"
                         "CASE WHEN ISNULL(RI.QUANT,0)<>0 THEN 'S' ELSE 'N' END STATUS_RET\n"
                         "FROM PLOC L LEFT JOIN TRANSF T ON T.DEPENV=L.DEPOSITO LEFT JOIN RECEBER R ON R.DEPRET=L.DEPOSITO "
                         "LEFT JOIN ENVIAR V ON V.DEPENV=L.DEPOSITO LEFT JOIN RET_ITEM RI ON RI.DEPCOD=L.DEPOSITO "
                         "LEFT JOIN RET_TOTAL RT ON RT.DEPCOD=L.DEPOSITO\n"
                         "ORDER BY CASE WHEN L.DEPOSITO=@DEP THEN 0 ELSE 1 END,L.DEPONOME");
}

QString EstoqueFisicoSql(int produto, int deposito)
{
    // @qtd starts at 0 and is filled by the procedure as an OUTPUT parameter. The final select
    // returns it as the column qtd, which EstoqueRecalcular reads.
    return QStringList{QStringLiteral("declare @qtd numeric(15,3)=0"),
                       QStringLiteral("exec SP_ESTOQUE_FISICO %1,'S',%2,@qtd OUTPUT").arg(produto).arg(deposito),
                       QStringLiteral("Select @qtd qtd")}
        .join(QLatin1Char('\n'));
}

Money EstoqueFalta(const Money& quantidade, const Money& estoque)
{
    // Examples: quantity 5 with stock -2 gives an available 0 and a shortfall of 5; with stock 3
    // the shortfall is 2; with stock 7 it is 0.
    const Money disponivel = estoque < Money() ? Money() : estoque;
    return quantidade > disponivel ? quantidade - disponivel : Money();
}

QString EstoqueFaltaTexto(const Money& falta)
{
    if (falta <= Money()) return {};
    return QStringLiteral("É necessária a transferência de ") + QuantidadeTexto(falta) + QStringLiteral(" unidades de outra loja");
}

QString RetiradasValidar(const std::vector<RetiradaLinha>& linhas, const Money& necessario)
{
    Money soma;
    QStringList excedentes;
    bool alguma = false;
    for (const RetiradaLinha& l : linhas) {
        if (l.retirar <= Money()) continue;
        alguma = true;
        soma += l.retirar;
        if (l.retirar > l.estoque) excedentes << l.nome;
    }
    if (!alguma) return QStringLiteral("Nenhuma transferencia informada!");
    // A row withdrawing more than its stock makes the result non-empty even when the sum matches,
    // and the caller treats any non-empty result as a refusal. For example, necessario 3 with one
    // row of 3 against stock 1 is refused.
    const QString excesso = excedentes.isEmpty()
        ? QString()
        : QStringLiteral("Contem quantidade informada maior que o estoque em ") + excedentes.join(QStringLiteral(", "))
            + QStringLiteral(".");
    if (soma != necessario)
        return (excesso.isEmpty() ? QString() : excesso + QLatin1Char('\n')) + QStringLiteral("Foi informado retida maior que o permitido.");
    return excesso;
}

QStringList RetiradasGravarLote(int empresa, int pedido, int item, int produto, const std::vector<RetiradaLinha>& linhas)
{
    // The old withdrawals go only when the new ones are written.
    QStringList l{QStringLiteral("SET XACT_ABORT ON"), QStringLiteral("BEGIN TRANSACTION"),
                  QStringLiteral("DELETE FROM SAIDA_PROD_RETIRADA WHERE EMPCOD=%1 AND PEDIDO=%2 AND ITEM=%3").arg(empresa).arg(pedido).arg(item)};
    // One INSERT is written per positive row, with the same quantity in QUARET and QUAEST. With no
    // positive row, the batch only deletes the item's withdrawals. SET XACT_ABORT ON makes a
    // failing statement roll back the whole transaction, the DELETE included.
    for (const RetiradaLinha& r : linhas) {
        if (r.retirar <= Money()) continue;
        const QString q = ValorSqlFormatar(r.retirar);
        l << QStringLiteral("INSERT INTO SAIDA_PROD_RETIRADA(EMPCOD,PEDIDO,ITEM,PROCOD,DEPCOD,QUARET,QUAEST)")
          << QStringLiteral("VALUES(%1,%2,%3,%4,%5,%6,%6)").arg(empresa).arg(pedido).arg(item).arg(produto).arg(r.deposito).arg(q);
    }
    l << QStringLiteral("COMMIT TRANSACTION");
    return l;
}

EstoqInfoModelo::EstoqInfoModelo(QObject* parent)
    : TabelaModelo({QStringLiteral("Loja"), QStringLiteral("Estoque"), QStringLiteral("Qtd estoque Transito"),
                    QStringLiteral("Qtd. p/ Retirar"), QStringLiteral("Total Retirado"), QStringLiteral("Transferencias"),
                    QStringLiteral("Retirar daqui"), QStringLiteral("CODIGO")},
                   parent)
{
    for (int c : {Estoque, Transito, Retirar, TotalRetirado}) definirCasas(c, 3);
}

Qt::ItemFlags EstoqInfoModelo::flags(const QModelIndex& i) const
{
    Qt::ItemFlags f = TabelaModelo::flags(i);
    // Only Retirar gets the editable flag. The view's AllEditTriggers therefore opens an editor on
    // that column alone.
    if (i.column() == Retirar) f |= Qt::ItemIsEditable;
    return f;
}

bool EstoqInfoModelo::setData(const QModelIndex& i, const QVariant& v, int role)
{
    // Other roles, columns and rows past the end are refused. Blank input counts as 0. Text that
    // does not parse, or a negative value such as "-1", is refused, and the cell keeps its
    // previous value.
    if (role != Qt::EditRole || i.column() != Retirar || i.row() >= rowCount()) return false;
    const auto m = Money::parse(v.toString().trimmed().isEmpty() ? QStringLiteral("0") : v.toString());
    if (!m || *m < Money()) return false;
    definir(i.row(), i.column(), QVariant::fromValue(*m));
    return true;
}

TFEstoqInfo::TFEstoqInfo(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FEstoqInfo"));
    ui::Abertura::instalar(this, [this] { FormShow(); });
    setWindowTitle(QStringLiteral("Informação de Estoque"));
    resize(860, 420);
    auto rotulo = [this](const char* nome) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(nome));
        return l;
    };
    Label1 = rotulo("Label1");
    Label2 = rotulo("Label2");
    Label3 = rotulo("Label3");
    Label4 = rotulo("Label4");
    QFont f = Label4->font();
    f.setBold(true);
    Label4->setFont(f);
    Label4->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0)"));
    cxGrid1TableView1 = new EstoqInfoModelo(this);
    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(cxGrid1TableView1);
    // The hidden Codigo column holds the deposit code that EstoqueRecalcular and cxButton1Click
    // read.
    cxGrid1->setColumnHidden(EstoqInfoModelo::Codigo, true);
    cxGrid1->verticalHeader()->hide();
    cxGrid1->horizontalHeader()->setSectionResizeMode(EstoqInfoModelo::Loja, QHeaderView::Stretch);
    cxGrid1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    cxGrid1->setToolTip(QStringLiteral("Clique no estoque para recalculá-lo"));
    cxButton1 = new QPushButton(QStringLiteral("Gerar transferencia de estoque"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setAutoDefault(false);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->hide();

    auto* topo = new QHBoxLayout;
    topo->addWidget(Label1);
    topo->addWidget(Label2, 1);
    topo->addWidget(Label3);
    auto* rodape = new QHBoxLayout;
    rodape->addWidget(Label4, 1);
    rodape->addWidget(cxButton1);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(topo);
    raiz->addWidget(cxGrid1, 1);
    raiz->addLayout(rodape);
    raiz->addWidget(Memo1);

    connect(cxButton1, &QPushButton::clicked, this, ui::guardado([this] { cxButton1Click(); }));
    connect(cxGrid1, &QTableView::clicked, this, ui::guardado([this](const QModelIndex& i) {
                // Clicking any Estoque cell re-reads that row's stock from the server.
                if (i.column() == EstoqInfoModelo::Estoque) EstoqueRecalcular(i.row());
            }));
    connect(cxGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            ui::guardado([this](const QModelIndex& atual, const QModelIndex& anterior) {
                // When the row being left fails LinhaSair, the selection goes back to it. That
                // move raises currentChanged again, with the two rows swapped.
                if (anterior.isValid() && atual.row() != anterior.row() && !LinhaSair(anterior.row()))
                    cxGrid1->setCurrentIndex(anterior);
            }));
}

void TFEstoqInfo::keyPressEvent(QKeyEvent* e)
{
    // Only Control and Alt are compared, so Shift held with them does not stop the match. T shows
    // the statement and F hides it.
    const auto mod = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    if (mod == (Qt::ControlModifier | Qt::AltModifier) && (e->key() == Qt::Key_T || e->key() == Qt::Key_F)) {
        Memo1->setVisible(e->key() == Qt::Key_T);
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFEstoqInfo::FormShow()
{
    // The output flag is reset so that a success from an earlier opening does not carry over; only
    // cxButton1Click sets it again.
    EstoqInfo.EstoqInfoGerou = false;
    Label1->setText(EstoqInfo.EstoqInfoCodBarra);
    Label2->setText(EstoqInfo.EstoqInfoDescricao);
    Label3->setText(QuantidadeTexto(EstoqInfo.EstoqInfoQuantidade));
    EstoqueCarregar();
}

void TFEstoqInfo::EstoqueCarregar()
{
    // An empty VendaDeposito falls back to deposit 1; a non-numeric one throws.
    const int deposito = Venda.Param.VendaDeposito.trimmed().isEmpty() ? 1 : Inteiro(Venda.Param.VendaDeposito, "depósito");
    const QString sql = EstoqueDepositoSql(Inteiro(EstoqInfo.EstoqInfoEmpresa, "empresa"), Inteiro(EstoqInfo.EstoqInfoPedido, "venda"),
                                           deposito, Inteiro(EstoqInfo.EstoqInfoItem, "item"),
                                           Inteiro(EstoqInfo.EstoqInfoProduto, "produto"));
    // Keeps the statement in the hidden memo that Ctrl+Alt+T shows.
    Memo1->setPlainText(sql);
    SqlQuery& q = DM1->Abrir(sql);
    cxGrid1TableView1->limpar();
    // Without a stock row at the sale's deposit the whole quantity is lacking.
    Money estoqueLoja;
    for (q.first(); !q.eof(); q.next()) {
        const int dep = int(q.field(QStringLiteral("DEPOSITO")).asInt());
        const Money estoque = q.field(QStringLiteral("QESTOQ")).asMoney();
        if (dep == deposito) estoqueLoja = estoque;
        // The cells follow the order of EstoqInfoModelo::Coluna. Retirar starts with the item's
        // recorded withdrawals from RET_ITEM, so earlier withdrawals come back ready to edit.
        cxGrid1TableView1->adicionar({q.field(QStringLiteral("DEPONOME")).asTrimmed(), QVariant::fromValue(estoque),
                                      QVariant::fromValue(q.field(QStringLiteral("TRANSF")).asMoney()),
                                      QVariant::fromValue(q.field(QStringLiteral("RETIRAR")).asMoney()),
                                      QVariant::fromValue(q.field(QStringLiteral("TOTRETIRADO")).asMoney()),
                                      q.field(QStringLiteral("TIPTRANS")).asTrimmed(), q.field(QStringLiteral("STATUS_RET")).asTrimmed(),
                                      dep});
    }
    q.close();
    // For example, quantity 5 and stock 3 at the sale's deposit give Necessario 2, and the label
    // and button are shown. A stock of 5 or more hides them both.
    Necessario = EstoqueFalta(EstoqInfo.EstoqInfoQuantidade, estoqueLoja);
    Label4->setText(EstoqueFaltaTexto(Necessario));
    const bool falta = Necessario > Money();
    Label4->setVisible(falta);
    cxButton1->setVisible(falta);
}

void TFEstoqInfo::EstoqueRecalcular(int linha)
{
    // Rows out of range are ignored, and an empty result stores 0. Only the cell changes:
    // Necessario keeps the value computed at load.
    if (linha < 0 || linha >= cxGrid1TableView1->rowCount()) return;
    const int deposito = int(cxGrid1TableView1->valor(linha, EstoqInfoModelo::Codigo).toLongLong());
    SqlQuery& q = DM1->Abrir(EstoqueFisicoSql(Inteiro(EstoqInfo.EstoqInfoProduto, "produto"), deposito));
    const Money qtd = q.isEmpty() ? Money() : q.field(QStringLiteral("qtd")).asMoney();
    q.close();
    cxGrid1TableView1->definir(linha, EstoqInfoModelo::Estoque, QVariant::fromValue(qtd));
}

bool TFEstoqInfo::LinhaSair(int linha)
{
    if (linha < 0 || linha >= cxGrid1TableView1->rowCount()) return true;
    // Equal quantities pass. Retirar 4 against Estoque 3 shows the message and returns false.
    if (cxGrid1TableView1->money(linha, EstoqInfoModelo::Retirar) <= cxGrid1TableView1->money(linha, EstoqInfoModelo::Estoque))
        return true;
    ui::Informar(QStringLiteral("Mudou de coluna/célula!"));
    return false;
}

void TFEstoqInfo::cxButton1Click()
{
    std::vector<RetiradaLinha> linhas;
    // Every row is collected, zero ones included; RetiradasValidar and RetiradasGravarLote both
    // skip the rows that are not positive.
    for (int i = 0; i < cxGrid1TableView1->rowCount(); ++i)
        linhas.push_back({int(cxGrid1TableView1->valor(i, EstoqInfoModelo::Codigo).toLongLong()),
                          cxGrid1TableView1->valor(i, EstoqInfoModelo::Loja).toString(),
                          cxGrid1TableView1->money(i, EstoqInfoModelo::Estoque), cxGrid1TableView1->money(i, EstoqInfoModelo::Retirar)});
    const QString erro = RetiradasValidar(linhas, Necessario);
    if (!erro.isEmpty()) {
        ui::Informar(erro);
        return;
    }
    // A key that does not parse throws here, before anything is sent.
    const int empresa = Inteiro(EstoqInfo.EstoqInfoEmpresa, "empresa");
    const int pedido = Inteiro(EstoqInfo.EstoqInfoPedido, "venda");
    const QStringList lote =
        RetiradasGravarLote(empresa, pedido, Inteiro(EstoqInfo.EstoqInfoItem, "item"), Inteiro(EstoqInfo.EstoqInfoProduto, "produto"), linhas);
    // Only a sale still open on the server takes withdrawals; one finished
    // or cancelled elsewhere closes this dialog with the screen it came from.
    // The withdrawals replace the line's own in one batch: a lost answer is
    // told from the write's token (not written: nothing changed, the
    // operator confirms again).
    QVariantMap enviado{{QStringLiteral("item"), EstoqInfo.EstoqInfoItem.trimmed()}};
    for (const RetiradaLinha& r : linhas)
        if (r.retirar > Money()) enviado.insert(QStringLiteral("deposito.%1").arg(r.deposito), r.retirar.toSql());
    try {
        VendaGravar(empresa, QString::number(pedido),
                    VendaEnvio{VendaEscrita::Retirada, QStringLiteral("a retirada do item ") + EstoqInfo.EstoqInfoItem.trimmed(), enviado,
                               {}, {}},
                    [&lote] {
                        // The whole batch runs as a single DM1->Executar call.
                        DM1->Executar(lote);
                        return QVariant();
                    },
                    Db::Leitura{});
    } catch (const ui::Abort&) {
        // Rejecting before the rethrow leaves EstoqInfoGerou false. Other exceptions pass up with
        // the dialog still open, and the typed quantities stay in place.
        reject();
        throw;
    }
    // Set only after VendaGravar has returned without throwing.
    EstoqInfo.EstoqInfoGerou = true;
    accept();
}

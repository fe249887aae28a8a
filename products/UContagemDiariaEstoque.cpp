/*
 * Runs the daily stock count dialog: it finds the lowest open count of the company's deposit,
 * lists its products in a grid whose quantity column is typed into, and saves each typed quantity
 * when the current row changes. Quantities are written only over the value this screen last read
 * (QuantidadesLidas), so a count saved meanwhile elsewhere is refused and the rows are read again.
 * Finalizar saves pending rows, then runs one SQL transaction that logs an attempt and compares
 * every open product with its stock, summed from ten movement sources. Matching products are
 * closed, and from the third attempt on every product is closed. The situation query then drives
 * the status line, the Finalizar button and a timed load of the next open count; Imprimir prints a
 * blank counting sheet.
 */
#include "UContagemDiariaEstoque.h"
#include "core/ComoLido.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Pendencia.h"
#include "platform/widgets/Cores.h"

#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "core/Unit_Imp_Padrao_Geral.h"
#include "platform/report/Report.h"
#include "platform/db/Escrita.h"
#include "platform/db/SqlQuery.h"
#include "platform/money/Money.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <map>
#include <set>

// Hook for delaying the load of the next count; when it is empty, ContagemSituacaoMostrar uses
// QTimer::singleShot with the same delay and callback.
std::function<void(QObject*, int, std::function<void()>)> ContagemAgendar;

namespace {
const QColor kLaranja(255, 128, 0);
const QColor kAzul(0, 128, 255);
const QColor kVerde(0, 176, 0);
const QColor kVermelho(255, 0, 0);
const QColor kCeu(166, 202, 240);
// Appended by ContagemSituacao only to a finished status that asks for the next open count.
const QString kProxima = QStringLiteral(" - Já vamos iniciar a proxima CDE!");

// Column indices of the grid model; each row also carries the product code at index 5, past the
// five headers, read back through origemValor(row, 5).
enum Coluna { CodBarra, Descricao, Quantidade, Tentativas, Status };

}  // namespace

// The count's rows: only "Quantidade" is typed; a typed row waits to be saved
// until it is left, and stays waiting until the server took it.
class ContagemModelo : public TabelaModelo {
public:
    using TabelaModelo::TabelaModelo;
    // Row indices, not product codes: gradeAbrir rebuilds this set by product after a reload, and
    // quantidadeGravar erases a row once it is saved or given up.
    std::set<int> pendentes;   // rows typed and not yet saved

    // Only the quantity column is editable; every other cell keeps the base model's flags.
    Qt::ItemFlags flags(const QModelIndex& i) const override
    {
        Qt::ItemFlags f = TabelaModelo::flags(i);
        if (i.isValid() && i.column() == Quantidade) f |= Qt::ItemIsEditable;
        return f;
    }
    QVariant data(const QModelIndex& i, int role) const override
    {
        // The status cell holds the 'S'/'N' that gradeAbrir derives from QUADIV; anything other
        // than 'S' after trimming, null included, is shown as a divergence.
        if (i.isValid() && i.column() == Status && role == Qt::DisplayRole)
            return valor(i.row(), Status).toString().trimmed() == QLatin1String("S") ? QStringLiteral("OK")
                                                                                      : QStringLiteral("Divergencia");
        // The editor opens with the formatted text, such as "1.500,000", so reading it back
        // through ContagemQuantidadeLer gives the same number.
        if (i.isValid() && i.column() == Quantidade && role == Qt::EditRole) return data(i, Qt::DisplayRole);
        return TabelaModelo::data(i, role);
    }
    bool setData(const QModelIndex& i, const QVariant& v, int role) override
    {
        // Edits to other columns or roles are rejected and leave pendentes untouched.
        if (!i.isValid() || i.column() != Quantidade || role != Qt::EditRole) return false;
        const QString t = v.toString().trimmed();
        const auto m = ContagemQuantidadeLer(t);
        // An empty cell is allowed and clears the quantity; any other text must parse, or an error
        // is shown and the cell keeps its previous value.
        if (!t.isEmpty() && !m) {
            ui::Erro(QStringLiteral("'%1' não é uma quantidade válida").arg(t));
            return false;
        }
        // The cell stores the normalized display text, so a typed "1500" is kept as formatted by
        // ContagemQuantidadeMostrar; an empty text stores a null QVariant, which quantidadeGravar
        // sends as a null QUACON.
        definir(i.row(), Quantidade, t.isEmpty() ? QVariant() : QVariant(ContagemQuantidadeMostrar(*m)));
        // Even an unchanged or cleared cell marks the row pending; the save itself happens later,
        // when the grid's current row changes or Finalizar is pressed.
        pendentes.insert(i.row());
        return true;
    }
};

// Three decimals in Brazilian format, matching the rounding in ContagemQuantidadeLer.
QString ContagemQuantidadeMostrar(const Money& q) { return q.toBr(3); }

std::optional<Money> ContagemQuantidadeLer(const QString& texto)
{
    QString t = texto.trimmed();
    // Only a text with points and no comma needs deciding. "1.500" splits into "1" and "500";
    // every group after the first has three digits, so the points are dropped and 1500 is parsed.
    // "4.5" fails the three-digit test and, with two parts, keeps its point as the decimal mark.
    if (!t.contains(QLatin1Char(',')) && t.contains(QLatin1Char('.'))) {
        const QStringList partes = t.split(QLatin1Char('.'));
        // A leading point, as in ".5", never counts as thousands grouping.
        bool milhares = !partes.front().isEmpty();
        // Example: "1.234.567" has the groups "234" and "567", so it reads as 1234567; "1.2.3"
        // fails the test and, having more than two parts, gives nothing.
        for (qsizetype i = 1; i < partes.size(); ++i) milhares = milhares && partes[i].size() == 3;
        if (milhares) t.remove(QLatin1Char('.'));
        else if (partes.size() > 2) return std::nullopt;
    }
    // Whatever Money::parse rejects gives nothing.
    const auto m = Money::parse(t);
    if (!m) return std::nullopt;
    // Rounding to three decimals keeps the stored value equal to what ContagemQuantidadeMostrar
    // shows.
    return m->rounded(3);
}

// p and d are SQL expressions inserted as text, such as CDE.CODPRO, so each branch is correlated
// with the outer row it is summed for. Each branch sums one movement kind into either the debit or
// the credit column and puts zero in the other; callers take SUM(cred)-SUM(debito) over the union
// as the stock.
QString ContagemEstoqueFontes(const QString& p, const QString& d, bool divergencia)
{
    const QString n = QStringLiteral(" 0 ");
    // TIPO differs in each branch, so UNION, which drops duplicate rows, never merges two sources
    // that happen to have the same sums.
    auto fonte = [](int tipo, const QString& deb, const QString& cred, const QString& resto) {
        return QStringLiteral("SELECT %1 TIPO,%2 debito,%3 cred %4").arg(tipo).arg(deb, cred, resto);
    };
    // An aggregate over no rows is NULL; ISNULL makes each branch report 0 instead.
    auto isn = [](const QString& e) { return QStringLiteral("ISNULL(%1,0)").arg(e); };
    QStringList s;
    // Branch 1: quantities entered from suppliers, under entry types that move stock, are credit.
    s << fonte(1, n, isn(QStringLiteral("Sum(ENTPRODQUANT)")),
               QStringLiteral("FROM ENTRA_PROD EP,ENTRADA E,TIPO_ENTRADA T WHERE EP.PRODUTO=%1 AND EP.DEPOSITO=%2 "
                              "AND E.EMPCODIGO=EP.EMPCODIGO AND E.ORDCOMP=EP.ORDCOMP AND FORNCODIGO IS NOT NULL "
                              "AND T.TIPENT=E.TIPENT AND ESTOQUE='S'").arg(p, d));
    // Branch 2: quantities of non-cancelled sales to customers, under output types that move
    // stock, are debit.
    s << fonte(2, isn(QStringLiteral("Sum(QUANTEST)")), n,
               QStringLiteral("FROM SAIDA_PROD SP,SAIDA S,TIPO_SAIDA WHERE SP.PRODUTO=%1 AND SP.DEPOSITO=%2 "
                              "AND S.EMPCODIGO=SP.EMPCODIGO AND S.PEDIDO=SP.PEDIDO AND CLIECODIGO IS NOT NULL "
                              "AND SAIDTIP=TIPSAID AND ESTOQUE='S' AND CANCEL='N' AND VENDSTAT='S'").arg(p, d));
    // Branch 3: raw materials used by those sales, divided by the item's conversion factor, are
    // debit.
    s << fonte(3, isn(QStringLiteral("Sum(PRODMATQUANT/ISNULL(FATCONVUN,946))")), n,
               QStringLiteral("FROM SAIDA_MATPRIM M,SAIDA S,TIPO_SAIDA,SAIDA_PROD SP WHERE M.PRODMAT=%1 AND M.DEPOSITO=%2 "
                              "AND S.EMPCODIGO=M.EMPCODIGO AND S.PEDIDO=M.PEDIDO AND CLIECODIGO IS NOT NULL "
                              "AND SAIDTIP=TIPSAID AND SP.PEDIDO=M.PEDIDO AND SP.EMPCODIGO=M.EMPCODIGO AND SP.ITEM=M.ITEM "
                              "AND ESTOQUE='S' AND VENDSTAT='S' AND CANCEL='N'").arg(p, d));
    // Branches 4 and 5 split divergent audit adjustments by sign: negatives are negated into a
    // positive debit and positives are credit, so audits of -3 and +2 give debit 3 and credit 2.
    s << fonte(4, isn(QStringLiteral("Sum(AUDPQDV)")) + QStringLiteral("*-1"), n,
               QStringLiteral("FROM AUDITESTOQ_PROD WHERE PRODUTO=%1 AND DEPOSITO=%2 AND DIVER='S' AND AUDPQDV<0").arg(p, d));
    s << fonte(5, n, isn(QStringLiteral("Sum(AUDPQDV)")),
               QStringLiteral("FROM AUDITESTOQ_PROD WHERE PRODUTO=%1 AND DEPOSITO=%2 AND DIVER='S' AND AUDPQDV>0").arg(p, d));
    // Branch 6 credits SAIDA_PROD_ENT quantities of valid outputs; branch 7 credits products of
    // service orders whose situation is 'F'.
    s << fonte(6, n, isn(QStringLiteral("Sum(SAIDPRODQUANT)")),
               QStringLiteral("FROM SAIDA_PROD_ENT SP,SAIDA S,TIPO_SAIDA WHERE SP.PRODUTO=%1 AND SP.DEPOSITO=%2 "
                              "AND S.EMPCODIGO=SP.EMPCODIGO AND S.PEDIDO=SP.PEDIDO AND SAIDTIP=TIPSAID "
                              "AND CANCEL='N' AND ESTOQUE='S' AND VENDSTAT='S'").arg(p, d));
    s << fonte(7, n, isn(QStringLiteral("SUM(QUAESTOQ)")),
               QStringLiteral("FROM OS_PROD OP,OS WHERE OP.PRODUTO=%1 AND OP.DEPOSITO=%2 "
                              "AND OS.EMPCODIGO=OP.EMPCODIGO AND OS.OS=OP.OS AND OSSITUACAO='F'").arg(p, d));
    // Branch 8 debits quantities requested on service orders, with no status filter.
    s << fonte(8, isn(QStringLiteral("Sum(RQPQUANT)")), n,
               QStringLiteral("FROM OS_RQPROD_PROD WHERE PRODUTO=%1 AND DEPOSITO=%2").arg(p, d));
    // Branches 9 and 10 are stock movements where this deposit is DEPRET (debit) or DEPENV with
    // TIPMOV 'P' (credit); with divergencia set, USUENV or USUREC must also be nonzero.
    s << fonte(9, isn(QStringLiteral("SUM(QUAMOV)")), n,
               QStringLiteral("FROM MOV_ESTOQUE_PROD MP,MOV_ESTOQUE WHERE MP.CODPRO=%1 AND DEPRET=%2 "
                              "AND CODMOVEST=CODMOV AND EMPCODIGO=EMPCOD").arg(p, d)
                   + (divergencia ? QStringLiteral(" AND USUENV<>0") : QString()));
    s << fonte(10, n, isn(QStringLiteral("SUM(QUAMOV)")),
               QStringLiteral("FROM MOV_ESTOQUE_PROD MP,MOV_ESTOQUE WHERE MP.CODPRO=%1 AND DEPENV=%2 "
                              "AND CODMOVEST=CODMOV AND EMPCODIGO=EMPCOD AND TIPMOV='P'").arg(p, d)
                   + (divergencia ? QStringLiteral(" AND USUREC<>0") : QString()));
    return s.join(QStringLiteral("\nUNION\n"));
}

// Returns one row DEP, COD, QTD, DAT: the company's deposit from PARAMPROG, how many distinct
// counts are open there, the lowest open count and its date. With no open count, ISNULL gives COD
// 0 and QTD 0, which the dialog shows as no count found.
QString ContagemCarregarSql(int empresa)
{
    // @DAT first takes the earliest date among all open counts, then the next select replaces it
    // with count @COD's own date in the other format.
    return QStringList{
        QStringLiteral("DECLARE @DEP INT,@COD INT,@QTD INT,@DAT VARCHAR(20)"),
        QStringLiteral("SELECT @DEP=DEPOSITO FROM PARAMPROG WHERE EMPCODIGO=") + QString::number(empresa),
        QStringLiteral("select @QTD=isnull(COUNT( distinct CODPGE),0),@COD=isnull(min(CODPGE),0),"
                       "@DAT=min(dbo.FN_DATAFORMAT(DATLAN,'S','HH')) from PRODUTO_GETAO_ESTOQUE where STACON='N' AND CODDEP=@DEP"),
        QStringLiteral("select @DAT=dbo.FN_DATAFORMAT(DATLAN,'N','HH') from PRODUTO_GETAO_ESTOQUE where CODPGE=@COD AND CODDEP=@DEP"),
        QStringLiteral("SELECT @DEP DEP,@COD COD,@QTD QTD,@DAT DAT"),
    }.join(QLatin1Char('\n'));
}

// Summarizes count c in deposit d as one row. qtd_cont is the highest attempt number on its rows
// and qtd_div how many rows have a nonzero divergence. sta is 'N' while any product is open, else
// 'S'. Example: after a second attempt that leaves one product divergent, it returns 2, 1, 'N'.
QString ContagemSituacaoSql(int c, int d)
{
    const QString onde = QStringLiteral(" where CODPGE=%1 AND CODDEP=%2").arg(c).arg(d);
    return QStringList{
        QStringLiteral("declare @SEG INT,@QTD INT,@STA CHAR"),
        QStringLiteral("select @SEG=MAX(QUAEXC) from PRODUTO_GETAO_ESTOQUE") + onde,
        QStringLiteral("select @QTD=COUNT(QUADIV) from PRODUTO_GETAO_ESTOQUE") + onde + QStringLiteral(" and QUADIV<>0"),
        QStringLiteral("if exists(select QUADIV from PRODUTO_GETAO_ESTOQUE") + onde + QStringLiteral(" AND STACON='N') set @STA='N'"),
        QStringLiteral("else set @STA='S'"),
        QStringLiteral("select @SEG qtd_cont,@QTD qtd_div,@STA sta"),
    }.join(QLatin1Char('\n'));
}

// THROW stops the batch before the UPDATE runs, and quantidadeGravar recognizes this refusal by
// finding kContagemProdutoEncerrado in the error text.
QString ContagemQuantidadeSql(int c, int d, int produto)
{
    // A closed product keeps the quantity its last attempt compared.
    return QStringLiteral("IF NOT EXISTS(SELECT 1 FROM PRODUTO_GETAO_ESTOQUE WITH (UPDLOCK,HOLDLOCK) WHERE CODPGE=%1 AND CODDEP=%2 "
                          "AND CODPRO=%3 AND STACON='N') THROW 51920,'%4',1;\n"
                          "UPDATE PRODUTO_GETAO_ESTOQUE SET QUACON=:QUA WHERE CODPGE=:COD AND CODDEP=:DEP AND CODPRO=:PRO")
        .arg(c).arg(d).arg(produto).arg(kContagemProdutoEncerrado);
}

// @seg is one past the highest QUAEXC logged for the count, so the first attempt is 1. Every open
// product gets a log row whose QUADIV is QUACON minus its stock, using the sources with the
// divergence filter. From @seg 3 on, every open row takes that divergence and closes; before that
// the rows take it and only those with QUADIV 0 close. Example: counted 10 against a stock of 12
// logs -2, stays open on attempts 1 and 2, and closes on 3.
QString ContagemFinalizarSql(int c, int d, int usuario)
{
    // After closing, only products closed by this attempt (STACON 'S' and QUAEXC @seg) get
    // PRODUTO_LOCAL.QESTOQ recomputed from the sources without the divergence filter;
    // PRODUTO.QESTOQUE then becomes the sum over all of that product's deposits. Products closed
    // by earlier attempts are not touched again.
    return QStringList{
        // A failure part-way would count an attempt with no rows updated and
        // close products early: the attempt is all or nothing.
        QStringLiteral("SET XACT_ABORT ON"),
        QStringLiteral("BEGIN TRAN"),
        QStringLiteral("declare @seg int,@CDE INT =%1,@DEP INT =%2").arg(c).arg(d),
        // Under a lock on the count's open rows: an attempt on a finished count
        // would log nothing and yet show a status, as if it had been made.
        QStringLiteral("IF NOT EXISTS(SELECT 1 FROM PRODUTO_GETAO_ESTOQUE WITH (UPDLOCK,HOLDLOCK) WHERE CODPGE=%1 AND CODDEP=%2 "
                       "AND STACON='N') THROW 51920,'%3',1;").arg(c).arg(d).arg(kContagemEncerrada),
        QStringLiteral("select @seg=isnull(max(QUAEXC),0)+1 from PRODUTO_GETAO_ESTOQUE_LOG where CODPGE=@CDE AND CODDEP=@DEP"),
        QStringLiteral("INSERT INTO PRODUTO_GETAO_ESTOQUE_LOG(CODDEP,CODPGE,CODPRO,USUCOM,QUAEXC,QUACOM,QUADIV)"),
        QStringLiteral("SELECT CODDEP,CODPGE,CODPRO,%1,@seg,QUACON,(QUACON-").arg(usuario),
        QStringLiteral("(SELECT (SUM(cred)-SUM(debito))  FROM("),
        ContagemEstoqueFontes(QStringLiteral("CDE.CODPRO"), QStringLiteral("CDE.CODDEP"), true),
        QStringLiteral(") ESTOQUE)) DIVERG "),
        QStringLiteral("FROM PRODUTO_GETAO_ESTOQUE CDE WHERE CODPGE=@CDE AND CODDEP=@DEP and STACON='N'"),
        QStringLiteral("if @seg>2"),
        QStringLiteral("BEGIN"),
        QStringLiteral(" update PRODUTO_GETAO_ESTOQUE set QUADIV=PL.QUADIV,QUAEXC=@seg,STACON='S',DATBAI=GETDATE()"),
        QStringLiteral(" from PRODUTO_GETAO_ESTOQUE_LOG PL"),
        QStringLiteral(" WHERE PRODUTO_GETAO_ESTOQUE.CODPGE=PL.CODPGE AND PRODUTO_GETAO_ESTOQUE.CODDEP=PL.CODDEP and STACON='N'"),
        QStringLiteral(" AND PRODUTO_GETAO_ESTOQUE.CODPGE=@CDE AND PRODUTO_GETAO_ESTOQUE.CODDEP=@DEP AND PL.CODPRO=PRODUTO_GETAO_ESTOQUE.CODPRO AND PL.QUAEXC=@seg"),
        QStringLiteral("END"),
        QStringLiteral("ELSE"),
        QStringLiteral("BEGIN"),
        QStringLiteral(" update PRODUTO_GETAO_ESTOQUE set QUADIV=PL.QUADIV,QUAEXC=@seg"),
        QStringLiteral(" from PRODUTO_GETAO_ESTOQUE_LOG PL"),
        QStringLiteral(" WHERE PRODUTO_GETAO_ESTOQUE.CODPGE=PL.CODPGE AND PRODUTO_GETAO_ESTOQUE.CODDEP=PL.CODDEP and PRODUTO_GETAO_ESTOQUE.CODPRO=PL.CODPRO AND STACON='N'"),
        QStringLiteral(" AND PRODUTO_GETAO_ESTOQUE.CODPGE=@CDE AND PRODUTO_GETAO_ESTOQUE.CODDEP=@DEP AND PL.QUAEXC=@seg"),
        QStringLiteral(" update PRODUTO_GETAO_ESTOQUE set STACON='S',DATBAI=GETDATE() where STACON='N' AND CODPGE=@CDE and CODDEP=@DEP and QUADIV=0"),
        QStringLiteral("END"),
        QStringLiteral("update PRODUTO_LOCAL SET QESTOQ= (SELECT (SUM(cred)-SUM(debito))  FROM(  "),
        ContagemEstoqueFontes(QStringLiteral("PRODUTO_LOCAL.PRODUTO"), QStringLiteral("PRODUTO_LOCAL.DEPOSITO"), false),
        QStringLiteral(") ESTTOQ)"),
        QStringLiteral("WHERE DEPOSITO=@DEP AND EXISTS(SELECT CODPGE FROM PRODUTO_GETAO_ESTOQUE PG WHERE CODPRO=PRODUTO AND CODPGE=@CDE AND CODDEP=@DEP AND STACON='S' AND QUAEXC=@seg)"),
        QStringLiteral("UPDATE PRODUTO SET QESTOQUE=(SELECT SUM(ISNULL(QESTOQ,0)) FROM PRODUTO_LOCAL WHERE PRODUTO_LOCAL.PRODUTO=PRODUTO.PRODUTO)"),
        QStringLiteral("WHERE EXISTS(SELECT CODPGE FROM PRODUTO_GETAO_ESTOQUE PG WHERE CODPRO=PRODUTO AND CODPGE=@CDE AND CODDEP=@DEP AND STACON='S' AND QUAEXC=@seg)"),
        QStringLiteral("COMMIT TRAN"),
    }.join(QLatin1Char('\n'));
}

// Orange "none found" when c is 0 or less; otherwise blue, naming how many other counts are open
// when q exceeds 1, so q of 3 reads "Existe mais 2 CDE em aberto". proxima is always false here.
ContagemTexto ContagemCabecalho(int c, int q, const QString& data)
{
    if (c <= 0) return {QStringLiteral("Nenhuma CDE encontrada"), kLaranja, false};
    if (q > 1)
        return {QStringLiteral("CDE - %1 de %2 Existe mais %3 CDE em aberto").arg(QString::number(c), data, QString::number(q - 1)), kAzul, false};
    return {QStringLiteral("CDE - %1 do dia %2").arg(c).arg(data), kAzul, false};
}

// Checks in this order: no divergent items means finished without divergence, in green; an open
// count ('N') shows the attempts left, in orange; anything else is finished with divergence, in
// red. Only the two finished outcomes ask for the next count, and only when q says more than one
// count is open.
ContagemTexto ContagemSituacao(int a, int v, const QString& s, int q)
{
    // Singular only when v is exactly 1.
    const QString w = v == 1 ? QStringLiteral("item") : QStringLiteral("itens");
    ContagemTexto r;
    if (v == 0) {
        r = {QStringLiteral("CDE finalizada sem divergência"), kVerde, q > 1};
    } else if (s == QLatin1String("N")) {
        // Example: a of 2 leaves 1, so the singular "tentativa" is used.
        const int resta = 3 - a;
        const QString t = resta == 1 ? QStringLiteral("tentativa") : QStringLiteral("tentativas");
        return {QStringLiteral("Contagem %1 de 3 foi encotrado divergência em %2 %3  você tem mais %4 %5").arg(a).arg(v).arg(w).arg(resta).arg(t),
                kLaranja, false};
    } else {
        r = {QStringLiteral("CDE finalizada com divergência em %1 %2").arg(v).arg(w), kVermelho, q > 1};
    }
    // The open branch returned early, so only the finished texts can get the suffix.
    if (r.proxima) r.texto += kProxima;
    return r;
}

// Builds the layout from top to bottom: header, fixed notice, status line (hidden until a
// situation is read), title, grid and buttons. No data is read here; the callback given to
// ui::Abertura copies DM1's destination into this dialog's own connection when DM1 exists, then
// calls ContagemCarregar.
TFContagemDiariaEstoque::TFContagemDiariaEstoque(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FContagemDiariaEstoque"));
    setWindowTitle(QStringLiteral("CDE Contagem Diária Estoque"));
    ui::Abertura::instalar(this, [this] { if (DM1) ADOConnection1.definirDestino(DM1->ADOConnection1.destino()); ContagemCarregar(); });
    auto* l = new QVBoxLayout(this);
    PCabecalho = new QLabel(QStringLiteral("CDE - "), this);
    PCabecalho->setObjectName(QStringLiteral("PCabecalho"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setPlainText(QStringLiteral("Não considerar as transferências em transito\nLançar todas as vendas antes de contar"));
    Memo1->setReadOnly(true);
    Memo1->setMaximumHeight(50);
    FundoColorir(Memo1, kCeu);
    PSituacao = new QLabel(this);
    PSituacao->setObjectName(QStringLiteral("PSituacao"));
    PSituacao->hide();
    auto* titulo = new QLabel(QStringLiteral("Listagen de produto selecionados para contagem"), this);
    cxGrid1 = new Grade(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    // The model gets this dialog as parent and is handed to the grid; its five headers follow the
    // Coluna enum.
    cxGrid1DBTableView1 = new ContagemModelo({QStringLiteral("Código de Barras"), QStringLiteral("Descrição"), QStringLiteral("Quantidade"),
                                              QStringLiteral("Tentativas"), QStringLiteral("Status")},
                                             this);
    cxGrid1->definirModelo(cxGrid1DBTableView1);
    // The counted quantity is typed straight into its cell.
    cxGrid1->tabela()->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                       QAbstractItemView::AnyKeyPressed);
    cxGrid1->definirTextoVazio(QStringLiteral("Nenhum item para ser contado"));
    BBImprimir = new QPushButton(QStringLiteral("Imprimir"), this);
    BBImprimir->setObjectName(QStringLiteral("BBImprimir"));
    BBFinalizar = new QPushButton(QStringLiteral("Finalizar"), this);
    BBFinalizar->setObjectName(QStringLiteral("BBFinalizar"));
    // Neither button becomes the dialog's default, so Enter pressed while editing a cell does not
    // press Finalizar or Imprimir.
    for (QPushButton* b : {BBImprimir, BBFinalizar}) b->setAutoDefault(false);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(BBImprimir);
    botoes->addWidget(BBFinalizar);
    l->addWidget(PCabecalho);
    l->addWidget(Memo1);
    l->addWidget(PSituacao);
    l->addWidget(titulo);
    l->addWidget(cxGrid1, 1);
    l->addLayout(botoes);

    connect(BBFinalizar, &QPushButton::clicked, this, ui::guardado([this] { FinalizarClick(); }));
    connect(BBImprimir, &QPushButton::clicked, this, ui::guardado([this] { ImprimirClick(); }));
    // A change of the current row is what saves typed quantities, through ui::guardado like the
    // button handlers.
    connect(cxGrid1, &Grade::linhaMudou, this, ui::guardado([this] { quantidadeGravar(); }));
    resize(820, 560);
}


// Reads the rows before touching the grid. A refused read therefore leaves the previous rows,
// Contagem and Deposito in place; the status line says so and the error is rethrown.
void TFContagemDiariaEstoque::gradeAbrir(int contagem, int deposito)
{
    SqlQuery q(&ADOConnection1);
    q.add(QStringLiteral("SELECT CODDEP,CODPGE,CODPRO,DATLAN"));
    q.add(QStringLiteral(",QUACON,QUADIV,PRODCODBARRA,PRODNOME,QUAEXC,"));
    // The grid's status comes from QUADIV, not from the stored STACON, so a product closed with a
    // divergence still shows 'N'.
    q.add(QStringLiteral("case when QUADIV <> 0 then 'N' else 'S' end STACON"));
    q.add(QStringLiteral("FROM PRODUTO_GETAO_ESTOQUE"));
    q.add(QStringLiteral("LEFT JOIN PRODUTO ON PRODUTO=CODPRO"));
    q.add(QStringLiteral("WHERE CODPGE=:COD AND CODDEP=:DEP"));
    q.setParam(QStringLiteral("COD"), contagem);
    q.setParam(QStringLiteral("DEP"), deposito);
    try {
        q.open();
    } catch (const DbError&) {
        // The rows last read stay, said to be no longer current.
        PSituacao->setText(QString::fromUtf8("Lista não atualizada: o servidor não respondeu. As linhas mostradas são as da última leitura."));
        PSituacao->show();
        throw;
    }
    // Quantities typed in this count and not yet saved are kept over the new
    // rows, still waiting: the operator's count is never dropped by a reload.
    std::map<int, QVariant> digitadas;
    // Typed quantities are carried over only when reloading the same count and deposit, and they
    // are keyed by product code because row positions can change between reads.
    if (contagem == Contagem && deposito == Deposito)
        for (int l : cxGrid1DBTableView1->pendentes)
            if (l < cxGrid1DBTableView1->rowCount())
                digitadas[cxGrid1DBTableView1->origemValor(l, 5).toInt()] = cxGrid1DBTableView1->valor(l, Quantidade);
    cxGrid1DBTableView1->pendentes.clear();
    cxGrid1DBTableView1->limpar();
    // A different count starts with no read snapshots, so no product is compared against a
    // snapshot from another count.
    if (contagem != Contagem || deposito != Deposito) QuantidadesLidas.clear();
    ResultSet rs = q.takeResult();
    std::vector<QVariantList> linhas;
    std::set<int> pendentes;
    for (const QVariantList& r : rs.linhas) {
        // Columns are looked up by name, so the order of the SELECT does not matter.
        auto v = [&](const char* c) { return r.value(rs.indice(QLatin1String(c))); };
        QVariant qua = v("QUACON");
        qua = qua.isNull() ? QVariant() : QVariant(ContagemQuantidadeMostrar(Money::fromVariant(qua)));
        const int produto = v("CODPRO").toInt();
        const auto d = digitadas.find(produto);
        // A row still waiting keeps the quantity read before its typing (and
        // its own saves since): the screen does not show this one.
        auto lida = QuantidadesLidas.find(produto);
        // The snapshot takes the server's QUACON unless the product has a carried typed value and
        // already has a snapshot. Example: read 5, typed 7 without saving, another station saves
        // 9: the reload keeps snapshot 5 and cell 7, so the later save is checked against 5, not
        // 9.
        if (d == digitadas.end() || lida == QuantidadesLidas.end()) {
            if (lida == QuantidadesLidas.end())
                lida = QuantidadesLidas.try_emplace(produto, QStringLiteral("PRODUTO_GETAO_ESTOQUE"),
                                                    QVariantMap{{QStringLiteral("CODPGE"), contagem}, {QStringLiteral("CODDEP"), deposito},
                                                                {QStringLiteral("CODPRO"), produto}},
                                                    ComoLidoColunas{{QStringLiteral("QUACON"), ComoLidoColuna::Numero}})
                           .first;
            lida->second.ler({{QStringLiteral("QUACON"), v("QUACON")}});
        }
        if (d != digitadas.end()) {
            qua = d->second;
            // The new row index is recorded, since the old set was cleared above.
            pendentes.insert(int(linhas.size()));
        }
        // The order follows the Coluna enum, with CODPRO appended at index 5 for origemValor.
        linhas.push_back({v("PRODCODBARRA"), v("PRODNOME"), qua, v("QUAEXC"), v("STACON"), v("CODPRO")});
    }
    cxGrid1DBTableView1->carregar(std::move(linhas));
    cxGrid1DBTableView1->pendentes = std::move(pendentes);
    // Contagem and Deposito are set last; the same-count test above depends on them still holding
    // the previous read.
    Contagem = contagem;
    Deposito = deposito;
}

bool TFContagemDiariaEstoque::quantidadeGravar()
{
    // Every row typed and not saved goes, in order; one the server refused
    // stays waiting (its cell keeps what was typed) and stops the rest.
    const std::set<int> pendentes = cxGrid1DBTableView1->pendentes;
    // Iterates a copy because rows are erased from the model's set inside the loop; the set is
    // ordered, so rows go from top to bottom.
    for (int l : pendentes) {
        // A stale index past the end is dropped without a save.
        if (l < 0 || l >= cxGrid1DBTableView1->rowCount()) {
            cxGrid1DBTableView1->pendentes.erase(l);
            continue;
        }
        const QVariant v = cxGrid1DBTableView1->valor(l, Quantidade);
        // A null cell sends a null QUACON; otherwise the cell's text is read back as Money.
        const QVariant quantidade = v.isNull() ? QVariant() : QVariant::fromValue(ContagemQuantidadeLer(v.toString()).value_or(Money()));
        const int produto = cxGrid1DBTableView1->origemValor(l, 5).toInt();
        const Db::Linha linha{QStringLiteral("PRODUTO_GETAO_ESTOQUE"),
                              {{QStringLiteral("CODPGE"), Contagem}, {QStringLiteral("CODDEP"), Deposito}, {QStringLiteral("CODPRO"), produto}},
                              {{QStringLiteral("QUACON"), quantidade}}};
        // The record is identified by count, deposit and product, so each product's save is
        // tracked on its own.
        const QString registro = Db::Registro(QStringLiteral("estoque.contagem.quantidade"), {Contagem, Deposito, produto});
        const QVariantMap enviado{
            {QStringLiteral("QUACON"), quantidade.isNull() ? QVariant() : QVariant(ValorSqlFormatar(quantidade.value<Money>()))}};
        // The quantity goes only over the one this screen read, following its
        // own saves (an earlier one still unknown settled first): another
        // workstation's count of the product since refuses it, and is shown.
        try {
            // Gets this product's snapshot (at() throws std::out_of_range if gradeAbrir never read
            // it), the values to send and record, the writing lambda and the row check. The lambda
            // writes through ContagemQuantidadeSql, so the server also refuses a product closed
            // meanwhile.
            ComoLidoGravar(QuantidadesLidas.at(produto), registro, QStringLiteral("a quantidade contada"),
                           Db::Envio{enviado, cxGrid1DBTableView1->valor(l, 0).toString().trimmed(), {}},
                           {{QStringLiteral("QUACON"), quantidade}},
                           [&] {
                               SqlQuery q(&ADOConnection1);
                               q.add(ContagemQuantidadeSql(Contagem, Deposito, produto));
                               q.setParam(QStringLiteral("QUA"), quantidade);
                               q.setParam(QStringLiteral("COD"), Contagem);
                               q.setParam(QStringLiteral("DEP"), Deposito);
                               q.setParam(QStringLiteral("PRO"), produto);
                               q.execSql();
                               return QVariant();
                           },
                           Db::ConferirLinhaAcima(linha));
        } catch (const DbError& e) {
            // A row changed elsewhere stops being pending. The grid and situation are read again
            // with the server's values, the operator is told the barcode, and false stops the
            // remaining rows and any Finalizar in progress.
            if (ComoLidoAlterado(e)) {
                const QString barra = cxGrid1DBTableView1->valor(l, 0).toString().trimmed();
                cxGrid1DBTableView1->pendentes.erase(l);
                ui::Protegido([this] {
                    gradeAbrir(Contagem, Deposito);
                    ContagemSituacaoMostrar();
                });
                ui::Informar(ComoLidoMensagem(QString::fromUtf8("O produto %1 desta contagem").arg(barra)));
                return false;
            }
            // A closed product can never take it: the row shows the server's
            // quantity again instead of waiting for a save that cannot come.
            if (e.mensagem().contains(kContagemProdutoEncerrado)) {
                cxGrid1DBTableView1->pendentes.erase(l);
                ui::Protegido([this] {
                    gradeAbrir(Contagem, Deposito);
                    ContagemSituacaoMostrar();
                });
            }
            // Any other error leaves the row pending with its typed text and is rethrown, so later
            // rows are not tried.
            throw;
        }
        // Only a save that returned normally removes the row from pendentes.
        cxGrid1DBTableView1->pendentes.erase(l);
    }
    return true;
}

void TFContagemDiariaEstoque::ContagemCarregar()
{
    SqlQuery& q = DM1->Abrir(ContagemCarregarSql(Sessao.EmpresaCodigo));
    // An empty result leaves every value at zero or empty, which loads an empty grid and shows the
    // "none found" header.
    const int deposito = q.isEmpty() ? 0 : q.field(QStringLiteral("DEP")).asInt();
    const int contagem = q.isEmpty() ? 0 : q.field(QStringLiteral("COD")).asInt();
    const int abertas = q.isEmpty() ? 0 : q.field(QStringLiteral("QTD")).asInt();
    const QString data = q.isEmpty() ? QString() : q.field(QStringLiteral("DAT")).asString();
    // The screen takes the count only once its rows were read: a refused read
    // leaves the count shown, with its rows, as it was.
    gradeAbrir(contagem, deposito);
    // Assigned only after gradeAbrir succeeded, so when it throws they still match the count that
    // stays shown.
    Abertas = abertas;
    Data = data;
    // Hides a stale message, including gradeAbrir's read-failure note.
    PSituacao->hide();
    const ContagemTexto c = ContagemCabecalho(Contagem, Abertas, Data);
    PCabecalho->setText(c.texto);
    FundoColorir(PCabecalho, c.cor);
    // With no count there is nothing to finish, and the situation query is not run.
    if (Contagem <= 0) {
        BBFinalizar->hide();
        return;
    }
    ContagemSituacaoMostrar();
}

// Stores the attempt count in Tentativas for FinalizarClick's comparison. The status line appears
// only once at least one attempt exists; before that only the Finalizar button follows sta.
void TFContagemDiariaEstoque::ContagemSituacaoMostrar()
{
    SqlQuery& q = DM1->Abrir(ContagemSituacaoSql(Contagem, Deposito));
    const int a = q.isEmpty() ? 0 : q.field(QStringLiteral("qtd_cont")).asInt();
    Tentativas = a;
    const int v = q.isEmpty() ? 0 : q.field(QStringLiteral("qtd_div")).asInt();
    // An empty result counts as closed ('S'), which hides Finalizar.
    const QString s = q.isEmpty() ? QStringLiteral("S") : q.field(QStringLiteral("sta")).asString().trimmed();
    PSituacao->setVisible(a > 0);
    if (a > 0) {
        const ContagemTexto t = ContagemSituacao(a, v, s, Abertas);
        PSituacao->setText(t.texto);
        FundoColorir(PSituacao, t.cor);
        if (t.proxima) {
            // QPointer makes the delayed callback do nothing if the dialog was destroyed during
            // the ten-second wait.
            QPointer<TFContagemDiariaEstoque> eu(this);
            auto proxima = [eu] {
                if (eu) ui::Protegido([&] { eu->ContagemCarregar(); });
            };
            if (ContagemAgendar) ContagemAgendar(this, 10000, proxima);
            else QTimer::singleShot(10000, this, proxima);
        }
    }
    // Finalizar stays visible only while some product of the count is open.
    BBFinalizar->setVisible(s == QLatin1String("N"));
}

void TFContagemDiariaEstoque::FinalizarClick()
{
    if (cxGrid1DBTableView1->rowCount() == 0) {
        ui::Erro(QStringLiteral("Não existe produto nenhum produto para ser finalizado!"));
        return;
    }
    // A quantity still being typed is committed (its editor loses the focus), then saved.
    BBFinalizar->setFocus();
    // false means a row changed elsewhere and was read again, so no attempt is made and the
    // operator sees the new values; an error from another row propagates and also stops the
    // attempt.
    if (!quantidadeGravar()) return;
    // Copies are captured so the lambdas send the count that was shown when pressed, even if a
    // reload changes the members.
    const int contagem = Contagem, deposito = Deposito;
    const QString registro = Db::Registro(QStringLiteral("estoque.contagem"), {Sessao.EmpresaCodigo, contagem, deposito});
    // The attempts just before this one (the screen's may be older than
    // another station's): more than one added by the time the list is read
    // again were made elsewhere meanwhile.
    int marca = -1;
    Db::Gravacao g;
    try {
        // Every press sends the same count and deposit: whether it retries an
        // earlier one is the frame's attempt (this opening of the dialog, this
        // day), never a number worked out here. A retry found written is shown
        // and nothing is sent; an earlier press of another opening or day is
        // told first (found written only now, the next press is the new attempt).
        g = Db::Gravar(
            registro, QString::fromUtf8("a finalização da contagem"),
            Db::Envio{{{QStringLiteral("CONTAGEM"), contagem}, {QStringLiteral("DEPOSITO"), deposito}},
                      QStringLiteral("contagem %1").arg(contagem),
                      [contagem, deposito, &marca] {
                          // Stores the server's attempt count and sends it as TENTATIVAS; marca
                          // stays -1 when Db::Gravar never calls this.
                          marca = ContagemTentativasLer(contagem, deposito);
                          return QVariantMap{{QStringLiteral("TENTATIVAS"), marca}};
                      }},
            [&] {
                // The whole attempt is the one batch of ContagemFinalizarSql, which is refused
                // when no product of the count is open.
                DM1->Executar(ContagemFinalizarSql(contagem, deposito, Sessao.UsuarioCodigo));
                return QVariant();
            },
            Db::Leitura{});
    } catch (const DbError&) {
        // The count as the server has it, when it can be read.
        ui::Protegido([this] {
            // Shows the server's state before the original error is rethrown.
            gradeAbrir(Contagem, Deposito);
            ContagemSituacaoMostrar();
        });
        throw;
    }
    // After success both rows and situation are read again, which also updates Tentativas.
    gradeAbrir(Contagem, Deposito);
    ContagemSituacaoMostrar();
    // Example: marca read 1, and this attempt makes it 2; a new Tentativas of 3 means another
    // attempt was logged elsewhere. There is no message when the write was found already made
    // (jaGravada) or marca was never read.
    if (!g.jaGravada && marca >= 0 && Tentativas > marca + 1)
        ui::Informar(QString::fromUtf8("Outras tentativas desta contagem foram feitas em outra estação enquanto esta tela estava "
                                       "aberta: a situação mostrada é a do servidor."));
}

// Runs the situation query and returns qtd_cont, or 0 when there is no row or the column is
// missing (indice below 0).
int ContagemTentativasLer(int contagem, int deposito)
{
    const ResultSet r = Db::LeituraExecutar(ContagemSituacaoSql(contagem, deposito), {});
    const int i = r.indice(QStringLiteral("qtd_cont"));
    return r.linhas.empty() || i < 0 ? 0 : r.linhas.front().value(i).toInt();
}

// Lists every product of the count, with DEP and COD as parameters; Divergencia is 'I' before any
// attempt (QUAEXC 0), otherwise 'N' or 'S' from QUADIV.
QString ContagemFolhaSql()
{
    return QStringList{
        QStringLiteral("SELECT CODDEP,CODPGE,CODPRO,DATLAN,STACON"),
        QStringLiteral(",QUACON,QUADIV,PRODCODBARRA,PRODNOME"),
        QStringLiteral(",CASE WHEN QUAEXC=0 THEN 'I' WHEN (QUADIV<>0) THEN 'N' ELSE 'S' END Divergencia,"),
        QStringLiteral("QUAEXC"),
        QStringLiteral("FROM PRODUTO_GETAO_ESTOQUE"),
        QStringLiteral("LEFT JOIN PRODUTO ON PRODUTO=CODPRO"),
        QStringLiteral("WHERE CODDEP=:DEP and CODPGE=:COD"),
    }.join(QLatin1Char('\n'));
}

// Lays out the sheet in millimetres: A4 is 210 wide, and 6.35 on each side leaves about 197, the
// width the title and header line use. Each detail row shows date, barcode and name, with a dotted
// line in place of the quantity so it can be written in by hand.
void ContagemFolhaMontar(report::Report& r, const ResultSet& linhas, const QDateTime& impressao)
{
    using report::Style;
    report::PageSetup a4 = report::PageSetup::A4();
    a4.marginsMm = QMarginsF(6.35, 6.35, 6.35, 6.35);
    r.setDocumentName(QStringLiteral("Contagem Diária Estoque"));
    r.page(a4);
    r.setData(linhas.colunas, linhas.linhas);
    const Style cab = Style().size(9).bold();
    const Style val = Style().size(9);
    r.title().height(10).text(0, 0, 197, 8, QStringLiteral("Contagem Diária Estoque"), Style().size(14).bold().center());
    r.pageHeader().height(7)
        .text(0, 0, 22, 5, QStringLiteral("Data"), cab)
        .text(23, 0, 38, 5, QStringLiteral("Código de barras"), cab)
        .text(62, 0, 95, 5, QStringLiteral("Descrição"), cab)
        .text(160, 0, 37, 5, QStringLiteral("Quantidade"), cab)
        .line(0, 6, 197, 6);
    r.detail().height(7)
        .field(0, 1, 22, 5, QStringLiteral("DATLAN"), Style(val).date())
        .field(23, 1, 38, 5, QStringLiteral("PRODCODBARRA"), val)
        .field(62, 1, 95, 5, QStringLiteral("PRODNOME"), val)
        .text(160, 1, 37, 5, QStringLiteral("......................................"), val);
    // The footer prints the one time passed in, so every page carries the same stamp; the page
    // numbers are left as placeholders in the report text.
    r.pageFooter().height(6)
        .text(0, 1, 100, 4, impressao.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), Style().size(8))
        .text(97, 1, 100, 4, QStringLiteral("Página {PAGE} de {PAGES}"), Style().size(8).right());
}

// Prints through the report connection for the current Contagem and Deposito, which are 0 before
// any count was loaded.
void TFContagemDiariaEstoque::ImprimirClick()
{
    SqlQuery q(&DM1->ADOCRelatorio);
    q.setText(ContagemFolhaSql());
    q.setParam(QStringLiteral("DEP"), Deposito);
    q.setParam(QStringLiteral("COD"), Contagem);
    q.open();
    report::Report r;
    ContagemFolhaMontar(r, q.result(), QDateTime::currentDateTime());
    TFrm_Imp_Padrao_Geral saida(this);
    // The shared global points to this local preview form only while it runs.
    Frm_Imp_Padrao_Geral = &saida;
    saida.PP_Relatorio = &r;
    ImpPadraoReiniciar();
    // Declared after saida and r, so its destructor runs first at scope exit, even when
    // ModalExecutar throws. It clears the global pointer before the form it points to is
    // destroyed, then disconnects the report connection.
    struct Limpar {
        SqlConnection& c;
        ~Limpar()
        {
            Frm_Imp_Padrao_Geral = nullptr;
            c.desconectar();
        }
    } limpar{DM1->ADOCRelatorio};
    ui::ModalExecutar(saida);
}

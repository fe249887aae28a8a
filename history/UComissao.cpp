/*
 * Computes the commission figures for a typed month, for one seller or for the whole company, and
 * shows them on an indicators tab and a sales tab. FormShow must run first: it reads the user's
 * level and sellers and sets lido_, without which SBPesqClick does nothing. SBPesqClick runs its
 * work as stages through Etapa. The last-year and previous-month rows are computed directly as
 * sales minus returns. The period summary, the per-level and per-percentage details and the goals
 * are written by ComissaoGravar as one transaction each, and are read back only when that write
 * succeeded. Every stage or key that throws adds to falhas_, leaves its cells blank, and leads to
 * one warning at the end.
 */
#include "UComissao.h"
#include "UBotao.h"

#include "core/Sessao.h"
#include "core/UAltenticarUsu.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/db/Pendencia.h"
#include "platform/money/Arredondar.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Six unnamed columns that ComissaoAgregadoLer reads by position: order count, quantity, discount,
// net value (quantity times unit price minus line and extra discounts), cost at ULTCUSTO, and a
// commission column. Only non-cancelled lines of non-cancelled outputs whose type has COMISS='S'
// are counted. Callers append a filter whose terms each start with AND.
const QString kVendas = QStringLiteral(
    "Select count(SAIDA.PEDIDO),sum(SAIDPRODQUANT),sum(SAIDPRODVALDESC),sum(((SAIDPRODQUANT*SAIDPRODVALUN)-(SAIDPRODVALDESC+VALDESAD))),"
    "sum((SAIDPRODQUANT*ULTCUSTO)),sum((((SAIDPRODQUANT*SAIDPRODVALUN)-(SAIDPRODVALDESC+VALDESAD))*(0/100))) from SAIDA_PROD,SAIDA,"
    "TIPO_SAIDA where SAIDA_PROD.EMPCODIGO=SAIDA.EMPCODIGO and SAIDA_PROD.PEDIDO=SAIDA.PEDIDO and SAIDA_PROD.CANCEL='N' and "
    "SAIDTIP=TIPSAID and TIPO_SAIDA.COMISS='S' and SAIDA.CANCELADO='N'");
// The same six columns for returned lines in SAIDA_PROD_ENT. Net value subtracts only the line
// discount, and there is no line-cancel test. Callers subtract this aggregate from the matching
// sales one.
const QString kDevolucoes = QStringLiteral(
    "Select count(SAIDA.PEDIDO),sum(SAIDPRODQUANT),sum(SAIDPRODVALDESC),sum(((SAIDPRODQUANT*SAIDPRODVALUN)-SAIDPRODVALDESC)),"
    "sum((SAIDPRODQUANT*ULTCUSTO)),sum((((SAIDPRODQUANT*SAIDPRODVALUN)-SAIDPRODVALDESC)*(0/100))) from SAIDA_PROD_ENT,SAIDA,TIPO_SAIDA "
    "where SAIDA_PROD_ENT.EMPCODIGO=SAIDA.EMPCODIGO and SAIDA_PROD_ENT.PEDIDO=SAIDA.PEDIDO and SAIDTIP=TIPSAID and "
    "TIPO_SAIDA.COMISS='S' and SAIDA.CANCELADO='N'");

// Every number placed into an insert batch or compared in SQL text goes through ValorSqlFormatar
// here.
QString Num(const Money& m) { return ValorSqlFormatar(m); }

// Display formats: Moeda uses two decimals, Inteiro rounds to a whole number with
// ArredondarColuna, and Percentual puts "% " before three decimals.
QString Moeda(const Money& m) { return m.toBr(2); }
QString Inteiro(const Money& m) { return ArredondarColuna(m, 0).toBr(0); }
QString Percentual(const Money& m) { return QStringLiteral("% ") + m.toBr(3); }

// Each grid gets its own TabelaModelo, parented to the grid.
Grade* GradeCriar(QWidget* pai, const char* nome, const QStringList& titulos)
{
    auto* g = new Grade(pai);
    g->setObjectName(QLatin1String(nome));
    g->definirModelo(new TabelaModelo(titulos, g));
    return g;
}

// Each result table (and each goal) is this company's, rewritten whole by one
// batch in one transaction: its rows go and this month's come together, so
// the table never holds half of two months. Sent again it writes the same, so
// a lost answer only decides whether the figures may be shown.
void ComissaoGravar(int empresa, const QString& parte, const QString& periodo, const QString& lote)
{
    try {
        Db::Gravar(Db::Registro(QStringLiteral("comissao"), {empresa, parte}), QString::fromUtf8("o cálculo da comissão"),
                   Db::Envio{{{QStringLiteral("PARTE"), parte}, {QStringLiteral("LOTE"), lote}}, QString::fromUtf8("período ") + periodo, {}},
                   [&] {
                       // With XACT_ABORT ON, an error inside the batch rolls the whole transaction
                       // back, so a table's delete never stands without its inserts.
                       DM1->Executar(QStringLiteral("SET XACT_ABORT ON\nBEGIN TRANSACTION\n") + lote + QStringLiteral("\nCOMMIT TRANSACTION"));
                       return QVariant();
                   },
                   Db::Leitura{});
    } catch (const DbError& e) {
        // This same batch, sent by an earlier opening and found written only
        // now: the table holds this month, so its figures are shown.
        const Db::Anterior* a = Db::AnteriorIgualDe(e);
        // Any other database error goes up to the caller's Etapa, which counts it as a failed
        // stage.
        if (!a) throw;
        // The operator is told that the earlier send was found written, and the function returns
        // normally, so the caller goes on to read the table back.
        ui::Informar(Db::MensagemAnterior(a->oQue, a->documento, true));
    }
}

} // namespace

std::array<ComissaoPeriodo, 3> ComissaoPeriodos(int mes, int ano)
{
    // Index 0 is the chosen month, 1 the same month a year earlier and 2 the month before, with
    // January wrapping. For example, month 1 of year N gives (1,N), (1,N-1), (12,N-1), and month 7
    // gives (7,N), (7,N-1), (6,N).
    return {ComissaoPeriodo{mes, ano}, ComissaoPeriodo{mes, ano - 1}, mes == 1 ? ComissaoPeriodo{12, ano - 1} : ComissaoPeriodo{mes - 1, ano}};
}

QString ComissaoFiltro(int empresa, std::optional<int> vendedor, const ComissaoPeriodo& p)
{
    // The filter holds the company, the seller when one is given, VENDSTAT='S', and SAIDATA's
    // month and year. Every term starts with AND, so the filter goes after a Where clause that
    // already has terms.
    QString f = QStringLiteral(" AND SAIDA.EMPCODIGO=%1").arg(empresa);
    if (vendedor) f += QStringLiteral(" AND SAIDA.VENDEDOR=%1").arg(*vendedor);
    return f + QStringLiteral(" AND VENDSTAT='S' and DATEPART(mm,SAIDATA)=%1 and DATEPART(yyyy,SAIDATA)=%2").arg(p.mes).arg(p.ano);
}

QString ComissaoVendasSql(const QString& filtro, bool finalizadas)
{
    // finalizadas adds a VENDSTAT='S' test before the filter. SBPesqClick uses both forms to get
    // different references.
    return kVendas + (finalizadas ? QStringLiteral(" and VENDSTAT='S'") : QString()) + filtro;
}

QString ComissaoDevolucoesSql(const QString& filtro) { return kDevolucoes + filtro; }

QString ComissaoQuantidadeSql(const QString& filtro)
{
    // Counts orders, not lines, of non-cancelled outputs whose type has COMISS='S'.
    return QStringLiteral("select Count(PEDIDO) from SAIDA,TIPO_SAIDA where SAIDTIP=TIPSAID and COMISS='S' and CANCELADO='N'") + filtro;
}

QString ComissaoNivelVendasSql(const QString& nivel, const QString& filtro)
{
    // Like kVendas, but limited to products whose commission group has COMMIV equal to nivel.
    // nivel is pasted in as SQL text and comes from a CODMIV code.
    return QStringLiteral("Select Count(SAIDA.PEDIDO),sum(SAIDPRODQUANT),sum(SAIDPRODVALDESC),sum(((SAIDPRODQUANT*SAIDPRODVALUN)-("
                          "SAIDPRODVALDESC+VALDESAD))),sum((SAIDPRODQUANT*ULTCUSTO)),sum((((SAIDPRODQUANT*SAIDPRODVALUN)-(SAIDPRODVALDESC+"
                          "VALDESAD))*(0/100))) from SAIDA_PROD,SAIDA,TIPO_SAIDA,PRODUTO,PRODUTO_COMISSAO where SAIDA_PROD.EMPCODIGO = "
                          "SAIDA.EMPCODIGO and SAIDA_PROD.PEDIDO = SAIDA.PEDIDO and SAIDA_PROD.PRODUTO=PRODUTO.PRODUTO and "
                          "PRODUTO.COMISS=PRODUTO_COMISSAO.CODCOM and PRODUTO_COMISSAO.COMMIV = ")
        + nivel
        + QStringLiteral(" and SAIDA_PROD.CANCEL='N' and SAIDA.SAIDTIP=TIPO_SAIDA.TIPSAID and TIPO_SAIDA.COMISS='S' and "
                         "SAIDA.CANCELADO='N'")
        + filtro;
}

QString ComissaoNivelDevolucoesSql(const QString& nivel, const QString& filtro)
{
    // The returns counterpart of ComissaoNivelVendasSql. It is subtracted from it level by level.
    return QStringLiteral("Select Count(SAIDA.PEDIDO),sum(SAIDPRODQUANT),sum(SAIDPRODVALDESC),sum(((SAIDPRODQUANT*SAIDPRODVALUN)-"
                          "SAIDPRODVALDESC)),sum((SAIDPRODQUANT*ULTCUSTO)),sum((((SAIDPRODQUANT*SAIDPRODVALUN)-SAIDPRODVALDESC)*(0/100))) "
                          "from SAIDA_PROD_ENT,SAIDA,TIPO_SAIDA,PRODUTO,PRODUTO_COMISSAO where SAIDA_PROD_ENT.EMPCODIGO=SAIDA.EMPCODIGO "
                          "and SAIDA_PROD_ENT.PEDIDO=SAIDA.PEDIDO and SAIDA_PROD_ENT.PRODUTO=PRODUTO.PRODUTO and "
                          "PRODUTO.COMISS=PRODUTO_COMISSAO.CODCOM and PRODUTO_COMISSAO.COMMIV=")
        + nivel + QStringLiteral(" and SAIDTIP=TIPSAID and TIPO_SAIDA.COMISS='S' and SAIDA.CANCELADO='N'") + filtro;
}

QString ComissaoPercentualVendasSql(const QString& percentual, const QString& filtro)
{
    // Sales lines whose COMISSAO equals percentual, a value already formatted by Num. The sixth
    // column uses the line's own rate.
    return QStringLiteral("Select Count(SAIDA.PEDIDO),sum(SAIDPRODQUANT),sum(SAIDPRODVALDESC),sum(((SAIDPRODQUANT*SAIDPRODVALUN)-("
                          "SAIDPRODVALDESC+VALDESAD))),sum((SAIDPRODQUANT*ULTCUSTO)),sum((((SAIDPRODQUANT*SAIDPRODVALUN)-(SAIDPRODVALDESC+"
                          "VALDESAD))*(COMISSAO/100))) from SAIDA_PROD,SAIDA,TIPO_SAIDA where SAIDA_PROD.EMPCODIGO=SAIDA.EMPCODIGO and "
                          "SAIDA_PROD.PEDIDO=SAIDA.PEDIDO and COMISSAO=")
        + percentual
        + QStringLiteral(" and SAIDA_PROD.CANCEL='N' and SAIDTIP=TIPSAID and TIPO_SAIDA.COMISS='S' and SAIDA.CANCELADO='N'") + filtro;
}

QString ComissaoPercentualDevolucoesSql(const QString& percentual, const QString& filtro)
{
    // The returns counterpart of ComissaoPercentualVendasSql, matched on the same COMISSAO text.
    return QStringLiteral("Select Count(SAIDA.PEDIDO),sum(SAIDPRODQUANT),sum(SAIDPRODVALDESC),sum(((SAIDPRODQUANT*SAIDPRODVALUN)-"
                          "SAIDPRODVALDESC)),sum((SAIDPRODQUANT*ULTCUSTO)),sum((((SAIDPRODQUANT*SAIDPRODVALUN)-SAIDPRODVALDESC)*("
                          "COMISSAO/100))) from SAIDA_PROD_ENT,SAIDA,TIPO_SAIDA where SAIDA_PROD_ENT.EMPCODIGO=SAIDA.EMPCODIGO and "
                          "SAIDA_PROD_ENT.PEDIDO=SAIDA.PEDIDO and COMISSAO=")
        + percentual + QStringLiteral(" and SAIDTIP=TIPSAID and TIPO_SAIDA.COMISS='S' and SAIDA.CANCELADO='N'") + filtro;
}

QString ComissaoItensSql(int empresa, std::optional<int> vendedor, const ComissaoPeriodo& p)
{
    // Unlike ComissaoFiltro, this filter tests the seller through VENDCOD and has no VENDSTAT
    // term. The same f is appended to both halves of the union.
    QString f = QStringLiteral(" and SAIDA.EMPCODIGO=%1").arg(empresa);
    if (vendedor) f += QStringLiteral(" and VENDCOD=%1").arg(*vendedor);
    f += QStringLiteral(" and DATEPART(mm,SAIDATA)=%1 and DATEPART(yyyy,SAIDATA)=%2").arg(p.mes).arg(p.ano);
    // Both halves name their columns in the same order (a union matches them by
    // position), every line counts, and a line's commission is on its net value.
    return QStringLiteral("SELECT 'V' AS TIPO,SAIDA.PEDIDO,SAIDPRODQUANT,SAIDPRODVALUN,SAIDPRODUNID,SAIDATA,COMISSAO,(VALJURP+VALJUR)-("
                          "SAIDPRODVALDESC+VALDESAD) AS DECONTO,((SAIDPRODQUANT*SAIDPRODVALUN)+(VALJURP+VALJUR)-(SAIDPRODVALDESC+VALDESAD)) "
                          "AS VLRVENDA,(SAIDPRODQUANT*ULTCUSTO) AS CUSTO,(((SAIDPRODQUANT*SAIDPRODVALUN) - (SAIDPRODVALDESC + VALDESAD))*("
                          "COMISSAO/100)) AS VLRCOMISSAO,PRODNOME,CLIENOME,FABRNOME,PRODDATCAD,PRODCODBARRA,VENDENOME,TIPSAIDNOME from "
                          "SAIDA_PROD LEFT JOIN SAIDA ON SAIDA_PROD.EMPCODIGO=SAIDA.EMPCODIGO AND SAIDA_PROD.PEDIDO=SAIDA.PEDIDO LEFT JOIN "
                          "PRODUTO ON SAIDA_PROD.PRODUTO=PRODUTO.PRODUTO LEFT JOIN CLIENTE ON SAIDA.CLIECODIGO=CLIENTE.CLIECODIGO LEFT JOIN "
                          "TIPO_SAIDA ON SAIDA.SAIDTIP=TIPO_SAIDA.TIPSAID LEFT JOIN FABRICANTE ON PRODUTO.FABRICANTE = FABRICANTE.FABRICANTE "
                          "LEFT JOIN VENDEDOR ON SAIDA.VENDEDOR=VENDEDOR.VENDEDOR where SAIDA_PROD.CANCEL = 'N' and TIPO_SAIDA.COMISS='S' "
                          "and SAIDA.CANCELADO='N'")
        + f
        + QStringLiteral(" UNION ALL SELECT 'D' AS TIPO,SAIDA.PEDIDO,SAIDPRODQUANT,SAIDPRODVALUN,SAIDPRODUNID,SAIDATA,COMISSAO,("
                         "SAIDA_PROD_ENT.ACRESCI-SAIDPRODVALDESC) AS DECONTO,(((SAIDPRODQUANT*SAIDPRODVALUN)+(SAIDA_PROD_ENT.ACRESCI-"
                         "SAIDPRODVALDESC))*-1) AS VLRVENDA,((SAIDPRODQUANT*ULTCUSTO)*-1) AS CUSTO,((((SAIDPRODQUANT*SAIDPRODVALUN)+("
                         "SAIDA_PROD_ENT.ACRESCI-SAIDPRODVALDESC))*(COMISSAO/100))*-1) AS VLRCOMISSAO,PRODNOME,CLIENOME,FABRNOME,"
                         "PRODDATCAD,PRODCODBARRA,VENDENOME,TIPSAIDNOME From SAIDA_PROD_ENT LEFT JOIN SAIDA ON SAIDA_PROD_ENT.EMPCODIGO = "
                         "SAIDA.EMPCODIGO and SAIDA_PROD_ENT.PEDIDO=SAIDA.PEDIDO LEFT JOIN PRODUTO ON SAIDA_PROD_ENT.PRODUTO = "
                         "PRODUTO.PRODUTO LEFT JOIN CLIENTE ON SAIDA.CLIECODIGO=CLIENTE.CLIECODIGO LEFT JOIN TIPO_SAIDA ON "
                         "SAIDA.SAIDTIP=TIPO_SAIDA.TIPSAID LEFT JOIN FABRICANTE ON PRODUTO.FABRICANTE=FABRICANTE.FABRICANTE LEFT JOIN "
                         "VENDEDOR ON SAIDA.VENDEDOR=VENDEDOR.VENDEDOR Where TIPO_SAIDA.COMISS='S' and SAIDA.CANCELADO='N'")
        + f + QStringLiteral(" Order by SAIDA.PEDIDO");
}

ComissaoAgregado ComissaoAgregado::operator-(const ComissaoAgregado& o) const
{
    // A field-by-field difference, used as sales minus returns. For example, 10 lines of quantity
    // 25 minus 2 returned lines of quantity 4 gives 8 lines and quantity 21.
    return {linhas - o.linhas, quantidade - o.quantidade, desconto - o.desconto, valor - o.valor, custo - o.custo, comissao - o.comissao};
}

Money ComissaoAgregado::percentualMedio() const
{
    // Commission as a percentage of value, and 0 when the value is zero. For example, commission
    // 150 on value 10000 gives 1.5.
    return valor.isZero() ? Money() : (comissao * Money(100) / valor);
}

ComissaoAgregado ComissaoAgregadoLer(const SqlQuery& q)
{
    // An empty result gives all zeros. A row shorter than six columns leaves the fields it lacks
    // at zero.
    ComissaoAgregado a;
    if (q.isEmpty()) return a;
    // The columns have no names: they are read by position.
    const QVariantList& l = q.result().linhas.front();
    Money* campos[] = {&a.linhas, &a.quantidade, &a.desconto, &a.valor, &a.custo, &a.comissao};
    for (int i = 0; i < 6 && i < l.size(); ++i) *campos[i] = Money::fromVariant(l.at(i));
    return a;
}

Money ComissaoValor(bool vendedorEscolhido, const Money& vendas)
{
    // No commission unless one seller is chosen and sales exceed 40000. Above that, the commission
    // is one hundredth of the excess, rounded by ArredondarCalculo to two places. For example,
    // 52345 gives 12345 / 100 = 123.45.
    const Money limite(40000);
    if (!vendedorEscolhido || vendas <= limite) return Money();
    return ArredondarCalculo((vendas - limite) / Money(100), 2);
}

QStringList ComissaoMetasSql(int empresa, int vendedor, const QDate& hoje)
{
    // Builds two T-SQL batches for the current month: index 0 for the company and index 1 for the
    // seller. Each batch sets each day's realized value from that day's finished, GERVEND sales,
    // recomputes the day percentages, sums the days into the month row keyed "MM/yyyy", and
    // recomputes the month percentage. The month update must come after the day updates, because
    // it sums the VALREL they write.
    const QString emp = QString::number(empresa);
    const QString ven = QString::number(vendedor);
    const QString mes = QString::number(hoje.month());
    // mes has no leading zero and mes2 is zero-padded; DATEPART compares both as the same number.
    const QString mes2 = hoje.toString(QStringLiteral("MM"));
    const QString ano = QString::number(hoje.year());
    const QString anomes = hoje.toString(QStringLiteral("MM/yyyy"));
    const QString diaLoja = QStringLiteral(" and DATEPART(MM,DATMET)=") + mes + QStringLiteral(" and DATEPART(YYYY,DATMET)=") + ano;
    const QString diaMes2 = QStringLiteral(" and DATEPART(MM,DATMET)=") + mes2 + QStringLiteral(" and DATEPART(YYYY,DATMET)=") + ano;
    // realizado ends in "AND ". Each batch completes it with its own key and closes the
    // parenthesis.
    const QString realizado = QStringLiteral("SELECT SUM((SAIDVALPROD+VALFRETCOB+TOTSERV+VALJURO)-(VALDESCADI+VALHAVER))FROM SAIDA,TIPO_SAIDA "
                                             "WHERE SAIDA.SAIDTIP=TIPO_SAIDA.TIPSAID AND VENDSTAT='S' AND GERVEND='S' AND "
                                             "CAST(SAIDATA AS DATE)=DATMET AND ");
    return {
        QStringLiteral("UPDATE EMPRESA_META_DIA SET VALREL=(") + realizado + QStringLiteral("EMPCODIGO=") + emp
            + QStringLiteral(" AND CANCELADO='N') WHERE EMPCOD=") + emp + diaLoja + QStringLiteral("\nUPDATE EMPRESA_META_DIA SET "
                                                                                                 "PERMET=((VALREL*100)/VALMET) WHERE EMPCOD=")
            + emp + diaLoja
            + QStringLiteral("\ndeclare @valT numeric(12,2)\nselect @valT=sum(VALREL) from EMPRESA_META_DIA where EMPCOD=") + emp + diaMes2
            + QStringLiteral("\nupdate EMPRESA_META_MES set VALREL=@valT where EMPCOD=") + emp + QStringLiteral(" and ANOMES='") + anomes
            + QStringLiteral("'\nUPDATE EMPRESA_META_MES SET PERMET=((VALREL*100)/VALMET) WHERE EMPCOD=") + emp
            + QStringLiteral(" and ANOMES='") + anomes + QLatin1Char('\''),
        QStringLiteral("UPDATE VENDEDOR_META_DIA SET VALREL=(") + realizado + QStringLiteral("SAIDA.VENDEDOR=VENCOD AND VENCOD=") + ven
            + QStringLiteral(" AND CANCELADO='N') WHERE VENCOD=") + ven + diaLoja
            + QStringLiteral("\nUPDATE VENDEDOR_META_DIA SET PERMET=((VALREL*100)/VALMET) WHERE VENCOD=") + ven + diaLoja
            + QStringLiteral("\ndeclare @valT numeric(12,2)\nselect @valT=sum(VALREL) from VENDEDOR_META_DIA where VENCOD=") + ven + diaMes2
            + QStringLiteral("\nupdate VENDEDOR_META_MES set VALREL=@valT where VENCOD=") + ven + QStringLiteral(" and ANOMES='") + anomes
            + QStringLiteral("'\nUPDATE VENDEDOR_META_MES SET PERMET=((VALREL*100)/VALMET) WHERE VENCOD=") + ven
            + QStringLiteral(" and ANOMES='") + anomes + QLatin1Char('\''),
    };
}

// Builds the two tabs and wires the triggers. Nothing is read until FormShow.
TFComissao::TFComissao(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FComissao"));
    ui::Abertura::instalar(this, [this] { FormShow(); });
    setWindowTitle(QString::fromUtf8("Comissão"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowState(Qt::WindowMaximized);
    setModal(true);

    Paginas = new QTabWidget(this);
    Paginas->setObjectName(QStringLiteral("Paginas"));
    auto* indicadores = new QWidget(Paginas);
    ComboBox1 = new QComboBox(indicadores);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    LBAguarde = new QLabel(QString::fromUtf8("Aguarde gerando comissão"), indicadores);
    LBAguarde->setObjectName(QStringLiteral("LBAguarde"));
    LBAguarde->setStyleSheet(QStringLiteral("QLabel { color: red; font-weight: bold; }"));
    LBAguarde->hide();
    Progresso = new QProgressBar(indicadores);
    Progresso->setObjectName(QStringLiteral("Progresso"));
    // Avancar stops at this maximum, so stages beyond it leave the bar full.
    Progresso->setMaximum(24);
    Progresso->hide();
    SBPesq = BotaoHistoricoCriar(indicadores, "SBPesq", QStringLiteral("Pesquisar"));
    MaskEdit1 = new QLineEdit(indicadores);
    MaskEdit1->setObjectName(QStringLiteral("MaskEdit1"));
    // Seven characters fit "MM/yyyy", the form FormShow writes. SBPesqClick splits it at positions
    // 0-1 and 3-6.
    MaskEdit1->setMaxLength(7);
    GradeIndicadores = GradeCriar(indicadores, "GradeIndicadores",
                                  {QString(), QStringLiteral("Valor da Venda"), QString::fromUtf8("Valor da Comissão"),
                                   QString::fromUtf8("Comissão média"), QStringLiteral("Quant. Venda"), QStringLiteral("Quant. Itens")});
    GradeMetas = GradeCriar(indicadores, "GradeMetas",
                            {QString(), QStringLiteral("Meta"), QStringLiteral("Vlr. Realizado"), QString::fromUtf8("Diferença"),
                             QStringLiteral("Percentual %"), QStringLiteral("Meta % Parcial"), QStringLiteral("Meta $ Parcial"),
                             QString::fromUtf8("diferença estimada")});
    PainelFaixas = new QWidget(indicadores);
    PainelFaixas->setObjectName(QStringLiteral("PainelFaixas"));
    auto* lf = new QVBoxLayout(PainelFaixas);
    for (const char* t : {"apartir de R$ 20.000,00  comissão 0,5 %", "apartir de R$ 30.000,00 1 % de comissão",
                          "apartir de R$ 40.000,00 1,2 % de comissão", "acima de R$ 55.000,00 1,2 % + R$ 200,00"})
        lf->addWidget(new QLabel(QString::fromUtf8(t), PainelFaixas));
    // The bands are fixed text. Only FaixasComissaoMostrar shows them, and FormShow hides them
    // again.
    PainelFaixas->hide();
    GradeNiveis = GradeCriar(indicadores, "GradeNiveis",
                             {QStringLiteral("Nivel"), QStringLiteral("Quant. Iten"), QStringLiteral("Vlr Venda"),
                              QString::fromUtf8("Vlr Comissão"), QStringLiteral("Vlr Desc."), QStringLiteral("Percent.")});
    GradePercentuais = GradeCriar(indicadores, "GradePercentuais",
                                  {QString::fromUtf8("Comissão"), QStringLiteral("Quant. Iten"), QStringLiteral("Vlr. Venda"),
                                   QString::fromUtf8("Vlr Comissão"), QStringLiteral("Vlr. Desc.")});
    // Columns 2 to 4 hold Money values shown with two decimals.
    for (int c : {2, 3, 4}) GradeNiveis->modelo()->definirCasas(c, 2);
    for (int c : {2, 3, 4}) GradePercentuais->modelo()->definirCasas(c, 2);

    auto* topo = new QHBoxLayout;
    topo->addWidget(ComboBox1, 1);
    topo->addWidget(LBAguarde);
    topo->addWidget(Progresso);
    topo->addWidget(new QLabel(QStringLiteral("Período"), indicadores));
    topo->addWidget(MaskEdit1);
    topo->addWidget(SBPesq);
    auto* baixo = new QHBoxLayout;
    baixo->addWidget(GradeNiveis);
    baixo->addWidget(GradePercentuais);
    auto* li = new QVBoxLayout(indicadores);
    li->addLayout(topo);
    li->addWidget(GradeIndicadores);
    li->addWidget(GradeMetas);
    li->addWidget(PainelFaixas);
    li->addLayout(baixo, 1);
    Paginas->addTab(indicadores, QStringLiteral("Indicadores"));

    GradeVendas = GradeCriar(Paginas, "GradeVendas",
                             {QStringLiteral("Tipo"), QString::fromUtf8("Código"), QStringLiteral("Cliente"), QString::fromUtf8("Código de Barras"),
                              QString::fromUtf8("Descrição"), QStringLiteral("Marca"), QStringLiteral("Vendedor"), QStringLiteral("Quant."),
                              QStringLiteral("Unid."), QStringLiteral("Vlr. Unit."), QStringLiteral("Desc./Acres."), QStringLiteral("Vlr. Venda"),
                              QString::fromUtf8("Vlr Comissão"), QStringLiteral("Tipo")});
    TabelaModelo* mv = GradeVendas->modelo();
    // The footer counts column 1 and sums the quantity and columns 10 to 12. ComissaoItensSql
    // negates returns, so these sums are net.
    mv->definirResumo(1, TabelaModelo::Resumo::Contagem);
    mv->definirResumo(7, TabelaModelo::Resumo::Soma);
    for (int c : {9, 10, 11, 12}) mv->definirCasas(c, 2);
    for (int c : {10, 11, 12}) mv->definirResumo(c, TabelaModelo::Resumo::Soma);
    GradeVendas->definirTextoVazio(QStringLiteral("Nenhuma venda encontrada"));
    GradeVendas->definirPesquisaIncremental(true);
    Paginas->addTab(GradeVendas, QStringLiteral("Vendas"));

    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(Paginas);
    resize(1100, 720);

    Timer1.setObjectName(QStringLiteral("Timer1"));
    // A single shot 500 ms after FormShow starts the first computation. The slot stops the timer
    // before computing.
    Timer1.setSingleShot(true);
    Timer1.setInterval(500);
    connect(&Timer1, &QTimer::timeout, this, ui::guardado([this] {
        Timer1.stop();
        SBPesqClick();
    }));
    connect(SBPesq, &QPushButton::clicked, this, ui::guardado([this] { SBPesqClick(); }));
    connect(MaskEdit1, &QLineEdit::returnPressed, this, ui::guardado([this] { SBPesqClick(); }));
}

TFComissao::~TFComissao()
{
    // After stopping the timer, every child's signals are blocked so none reaches the dialog while
    // it is torn down.
    Timer1.stop();
    const auto filhos = findChildren<QObject*>();
    for (QObject* o : filhos) o->blockSignals(true);
}

void TFComissao::FaixasComissaoMostrar() { PainelFaixas->show(); }

void TFComissao::FormShow()
{
    // Nothing is computed until the user's level and sellers are read: a
    // level that could not be read would show every seller's figures.
    lido_ = false;
    // The month field and the button stay disabled until the sellers are loaded.
    MaskEdit1->setEnabled(false);
    SBPesq->setEnabled(false);
    Vendedores.clear();
    {
        const QSignalBlocker b(ComboBox1);
        ComboBox1->clear();
    }
    PainelFaixas->hide();
    // The figures are those of whoever proved who they are for this view; the
    // counter's session keeps its own user.
    Usuario = Autenticar.AutenticarOk ? Autenticar.AutenticarUsuario : Sessao.UsuarioCodigo;
    SqlQuery u(&DM1->ADOCExecut);
    u.setText(QStringLiteral("Select USUNIV,ISNULL(VENDEDOR,0) VENDEDOR From USUARIO where USUCOD = :COD"));
    u.setParam(QStringLiteral("COD"), Usuario);
    u.open();
    // A user with no USUARIO row gets level 0. A VENDEDOR that is null (read as 0 through ISNULL)
    // or not positive becomes -1.
    Nivel = u.isEmpty() ? 0 : int(u.field(QStringLiteral("USUNIV")).asInt());
    const qint64 vendedor = u.isEmpty() ? 0 : u.field(QStringLiteral("VENDEDOR")).asInt();
    UsuarioVendedor = vendedor > 0 ? int(vendedor) : -1;
    u.close();

    Vendedores.clear();
    const QString sql = Nivel >= 3 ? QStringLiteral("select VENDEDOR,VENDENOME from VENDEDOR Where VENDEDOR=%1 Order by VENDEDOR").arg(UsuarioVendedor)
                                   : QStringLiteral("Select VENDEDOR,VENDENOME From VENDEDOR where VENDATIO='S' and EMPCODIGO=%1 Order by VENDENOME ")
                                         .arg(Sessao.EmpresaCodigo);
    if (Nivel < 3) Vendedores.emplace_back(-1, QStringLiteral("TODOS"));
    SqlQuery& q = DM1->Abrir(sql);
    // With no seller found, the month field and the button stay disabled, so nothing can be
    // computed.
    const bool algum = q.recordCount() > 0;
    for (int r = 0; r < q.recordCount(); ++r)
        Vendedores.emplace_back(int(q.fieldAt(r, QStringLiteral("VENDEDOR")).asInt()), q.fieldAt(r, QStringLiteral("VENDENOME")).asTrimmed());
    q.close();
    {
        // The signal is blocked while the combo fills, so the changes start nothing.
        const QSignalBlocker b(ComboBox1);
        ComboBox1->clear();
        for (const auto& [codigo, nome] : Vendedores) ComboBox1->addItem(nome, codigo);
        ComboBox1->setCurrentIndex(Vendedores.empty() ? -1 : 0);
    }
    MaskEdit1->setText(QDate::currentDate().toString(QStringLiteral("MM/yyyy")));
    // Selects the two month digits, so typing replaces them.
    MaskEdit1->setSelection(0, 2);
    MaskEdit1->setEnabled(algum);
    SBPesq->setEnabled(algum);
    // lido_ opens SBPesqClick, and the timer then starts the first computation.
    lido_ = true;
    Timer1.start();
}

std::optional<int> TFComissao::vendedorEscolhido() const
{
    // A user of level 3 or above sees only his own seller, none when he has none.
    if (Nivel >= 3) return UsuarioVendedor;
    const int i = ComboBox1->currentIndex();
    if (i < 0 || i >= int(Vendedores.size()) || Vendedores[size_t(i)].first < 0) return std::nullopt;
    return Vendedores[size_t(i)].first;
}

bool TFComissao::Etapa(const std::function<void()>& f)
{
    // A stage that fails is passed over and the computation goes on; its
    // cells stay blank (cleared before the computation), never another
    // month's figures, and the operator is told once at the end.
    bool feita = true;
    try {
        // Only errors derived from std::exception are caught. Any other exception propagates out
        // of the computation.
        f();
    } catch (const std::exception&) {
        feita = false;
        ++falhas_;
    }
    // The bar advances whether the stage worked or not.
    Avancar();
    return feita;
}

void TFComissao::Avancar() { Progresso->setValue(std::min(Progresso->maximum(), Progresso->value() + 1)); }

void TFComissao::SBPesqClick()
{
    // Every trigger is ignored until FormShow has read the level, including the timer, the button
    // and Return.
    if (!lido_) return;
    const QString texto = MaskEdit1->text();
    // Splitting by position means "03/" followed by four digits gives month "03" and a year of
    // four characters.
    const QString mesTexto = texto.mid(0, 2).trimmed();
    const QString anoTexto = texto.mid(3, 4).trimmed();
    bool okMes = false, okAno = false;
    const int mes = mesTexto.toInt(&okMes);
    const int ano = anoTexto.toInt(&okAno);
    // Checked before the controls lock, so a bad month never leaves them locked.
    if (mesTexto.isEmpty() || !okMes || mes < 1 || mes > 12) {
        ui::Informar(QString::fromUtf8("O mês deve ser informado!"));
        MaskEdit1->setFocus();
        return;
    }
    // Any integer year is accepted; only empty or non-numeric text is refused.
    if (anoTexto.isEmpty() || !okAno) {
        ui::Informar(QStringLiteral("O Ano deve ser informado!"));
        MaskEdit1->setFocus();
        return;
    }
    // periodo_ keeps the parsed month for SBAbriVClick, which does not read the field again.
    periodo_ = {mes, ano};
    LBAguarde->show();
    Progresso->setValue(0);
    Progresso->show();
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBox1, SBPesq, MaskEdit1}) w->setEnabled(false);
    // On every exit from here, including an exception that Etapa does not catch, the destructor
    // hides the wait label and the progress bar and re-enables the three controls.
    struct Destravar {
        TFComissao* f;
        ~Destravar()
        {
            f->LBAguarde->hide();
            f->Progresso->hide();
            for (QWidget* w : std::initializer_list<QWidget*>{f->ComboBox1, f->SBPesq, f->MaskEdit1}) w->setEnabled(true);
        }
    } destravar{this};

    const int empresa = Sessao.EmpresaCodigo;
    const std::optional<int> vendedor = vendedorEscolhido();
    const bool escolhido = vendedor.has_value();
    // "0" stands for all sellers in the rows written to the result tables.
    const QString vendedorSql = vendedor ? QString::number(*vendedor) : QStringLiteral("0");
    const auto periodos = ComissaoPeriodos(mes, ano);
    // Each helper closes its query before returning, so the next DM1->Abrir starts from a closed
    // query.
    const auto agregado = [&](const QString& sql) {
        SqlQuery& q = DM1->Abrir(sql);
        const ComissaoAgregado a = ComissaoAgregadoLer(q);
        q.close();
        return a;
    };
    const auto quantidade = [&](const QString& filtro) {
        SqlQuery& q = DM1->Abrir(ComissaoQuantidadeSql(filtro));
        // The order count is carried as Money; an empty result gives zero.
        const Money n = q.isEmpty() ? Money() : Money::fromVariant(q.result().linhas.front().value(0));
        q.close();
        return n;
    };

    TabelaModelo* ind = GradeIndicadores->modelo();
    // The three indicator rows are created once. Later runs only clear cells 1 to 5.
    if (ind->rowCount() != 3) {
        ind->limpar();
        for (const QString& r : {QStringLiteral("Período"), QStringLiteral("Ano anterior"), QString::fromUtf8("Mês anterior")})
            ind->adicionar({r, QString(), QString(), QString(), QString(), QString()});
    }
    // What an earlier computation showed goes: a stage that fails now leaves its cells blank.
    falhas_ = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 1; c <= 5; ++c) ind->definir(r, c, QString());
    // The detail grids and the sales tab are emptied, so a failed stage cannot leave the previous
    // month showing.
    for (Grade* g : {GradeNiveis, GradePercentuais, GradeVendas}) g->modelo()->carregar({});
    ind->definir(0, 0, QString::fromUtf8("Período ") + texto);
    // Last year's month and the month before, shown only.
    for (int p = 1; p <= 2; ++p) {
        Etapa([&] {
            const QString f = ComissaoFiltro(empresa, vendedor, periodos[size_t(p)]);
            // Only p == 2, the month before, uses the finalizadas form. Value, commission and the
            // average are net of returns, but the order count from quantidade is not.
            const ComissaoAgregado net = agregado(ComissaoVendasSql(f, p == 2)) - agregado(ComissaoDevolucoesSql(f));
            const Money vendas = quantidade(f);
            ind->definir(p, 1, Moeda(net.valor));
            ind->definir(p, 2, Moeda(net.comissao));
            ind->definir(p, 3, Inteiro(net.percentualMedio()));
            ind->definir(p, 4, Inteiro(vendas));
            ind->definir(p, 5, Inteiro(net.quantidade));
        });
    }

    const QString filtro = ComissaoFiltro(empresa, vendedor, periodos[0]);
    const auto empresaSql = QString::number(empresa);
    // Each batch is tagged with the typed period text, and keyed by company and part in
    // ComissaoGravar.
    const auto gravar = [&](const QString& parte, const QString& lote) { ComissaoGravar(empresa, parte, texto, lote); };
    // A result table is read back only when its batch (its earlier rows gone,
    // this month's written) is known to have committed: otherwise it may
    // still hold another month's.
    const bool resumoFeito = Etapa([&] {
        // referencia, the net value without the finalizadas form, counts as 100% for percV.
        // quantReferencia is the order count that percQ is measured against.
        const Money referencia = (agregado(ComissaoVendasSql(filtro, false)) - agregado(ComissaoDevolucoesSql(filtro))).valor;
        const Money quantReferencia = quantidade(filtro);
        const ComissaoAgregado net = agregado(ComissaoVendasSql(filtro, true)) - agregado(ComissaoDevolucoesSql(filtro));
        const Money vendas = quantidade(filtro);
        const Money comissao = ComissaoValor(escolhido, net.valor);
        const Money percV = referencia.isZero() ? Money() : net.valor * Money(100) / referencia;
        // For example, net 30000 against a reference of 40000 gives percV 75. The batch that
        // follows deletes the company's rows, inserts the single row and sets CLASSIC to 2-N by
        // VALCOMI order, so with one row N is 1 and CLASSIC becomes 1.
        const Money percQ = quantReferencia.isZero() ? Money() : vendas * Money(100) / quantReferencia;
        // The sellers' rank counts down from 1 by commission, in the same transaction.
        gravar(QStringLiteral("VENDEDOR_COMISSAO"),
               QStringLiteral("Delete from VENDEDOR_COMISSAO where EMPCODIGO=%1\n").arg(empresa)
                   + QStringLiteral("insert into VENDEDOR_COMISSAO(VENDEDOR,EMPCODIGO,VALVEND,VALDESC,VALCUST,VALCOMI,QUANTVE,QUANITE,"
                                    "PERCMED,PERCV,PERCQV)values(")
                   + QStringList{vendedorSql, empresaSql, Num(net.valor), Num(net.desconto), Num(net.custo), Num(comissao), Num(vendas),
                                 Num(net.quantidade), Num(net.percentualMedio()), Num(percV), Num(percQ)}
                         .join(QLatin1Char(','))
                   + QStringLiteral(")\n;WITH ORDEM AS (SELECT CLASSIC,ROW_NUMBER() OVER (ORDER BY VALCOMI) AS N FROM VENDEDOR_COMISSAO "
                                    "WHERE EMPCODIGO=%1) update ORDEM set CLASSIC=2-N")
                         .arg(empresa));
    });

    // Per level and per percentage: one whose figures cannot be read is skipped (and told).
    const auto detalhes = [&](const QString& tabela, const std::vector<QString>& chaves,
                              const std::function<QString(const QString&)>& insercao) {
        // Each batch starts by deleting the company's rows in that table. A key whose figures
        // throw adds no insert, so that key is simply missing after the write.
        QString lote = QStringLiteral("Delete from %1 where EMPCODIGO=%2").arg(tabela).arg(empresa);
        for (const QString& chave : chaves) {
            try {
                lote += QLatin1Char('\n') + insercao(chave);
            } catch (const std::exception&) {
                ++falhas_;
            }
        }
        // The returned flag tells whether the batch was written, which decides whether the table
        // is read back.
        return Etapa([&] { gravar(tabela, lote); });
    };
    std::vector<QString> niveis, percentuais;
    // Level codes from PRODUTO_COMISSAO_NIVEL. If this stage fails the list stays empty, and the
    // level batch only deletes.
    Etapa([&] {
        SqlQuery& q = DM1->Abrir(QStringLiteral("Select CODMIV,DECMIV\nfrom PRODUTO_COMISSAO_NIVEL\nOrder by CODMIV"));
        for (int r = 0; r < q.recordCount(); ++r) niveis.push_back(QString::number(q.fieldAt(r, QStringLiteral("CODMIV")).asInt()));
        q.close();
    });
    const bool niveisLimpos = detalhes(QStringLiteral("VENDEDOR_COMISSAO_DETALHE"), niveis, [&](const QString& nivel) {
        const ComissaoAgregado n = agregado(ComissaoNivelVendasSql(nivel, filtro)) - agregado(ComissaoNivelDevolucoesSql(nivel, filtro));
        return QStringLiteral("insert into VENDEDOR_COMISSAO_DETALHE(VENDEDOR,MIVEL,EMPCODIGO,VALVEND,VALDESC,VALCUST,VALCOMI,"
                              "QUANTVE,QUANITE,PERCMED)values(")
            + QStringList{vendedorSql, nivel, empresaSql, Num(n.valor), Num(n.desconto), Num(n.custo), Num(n.comissao), Num(n.linhas),
                          Num(n.quantidade), Num(n.percentualMedio())}
                  .join(QLatin1Char(','))
            + QLatin1Char(')');
    });
    Etapa([&] {
        SqlQuery& q = DM1->Abrir(QStringLiteral("Select\nCODCOM,DESCOM,PERCOM\nFrom PRODUTO_COMISSAO\nOrder by PERCOM"));
        // Rates are formatted once with Num. The same text is matched against COMISSAO in SQL and
        // stored in PERCENTO.
        for (int r = 0; r < q.recordCount(); ++r) percentuais.push_back(Num(q.fieldAt(r, QStringLiteral("PERCOM")).asMoney()));
        q.close();
    });
    const bool percentuaisLimpos = detalhes(QStringLiteral("VENDEDOR_COMISSAO_DETALHE1"), percentuais, [&](const QString& p) {
        const ComissaoAgregado n = agregado(ComissaoPercentualVendasSql(p, filtro)) - agregado(ComissaoPercentualDevolucoesSql(p, filtro));
        return QStringLiteral("insert into VENDEDOR_COMISSAO_DETALHE1(VENDEDOR,PERCENTO,EMPCODIGO,VALVEND,VALDESC,VALCUST,VALCOMI,"
                              "QUANTVE,QUANITE)values(")
            + QStringList{vendedorSql, p, empresaSql, Num(n.valor), Num(n.desconto), Num(n.custo), Num(n.comissao), Num(n.linhas),
                          Num(n.quantidade)}
                  .join(QLatin1Char(','))
            + QLatin1Char(')');
    });
    // Rows with zero value are left out. DECMIV gives the level's caption and MIVEL joins it to
    // CODMIV.
    if (niveisLimpos) Etapa([&] {
        SqlQuery& q = DM1->Abrir(QStringLiteral("select VALVEND,VALDESC,VALCOMI,QUANTVE,QUANITE,PERCMED,DECMIV,MIVEL from "
                                                "VENDEDOR_COMISSAO_DETALHE,PRODUTO_COMISSAO_NIVEL where EMPCODIGO = %1 and MIVEL = CODMIV and "
                                                "VALVEND <> 0")
                                     .arg(empresa));
        std::vector<QVariantList> linhas;
        for (int r = 0; r < q.recordCount(); ++r) {
            const auto c = [&](const char* n) { return q.fieldAt(r, QLatin1String(n)); };
            // Values follow the GradeNiveis titles: level, items, sale, commission, discount,
            // average rate.
            linhas.push_back({c("DECMIV").asTrimmed(), Inteiro(c("QUANITE").asMoney()), QVariant::fromValue(c("VALVEND").asMoney()),
                              QVariant::fromValue(c("VALCOMI").asMoney()), QVariant::fromValue(c("VALDESC").asMoney()),
                              c("PERCMED").asMoney().toBr(2) + QLatin1Char('%')});
        }
        q.close();
        GradeNiveis->modelo()->carregar(std::move(linhas));
    });
    // Read back only after its batch was written, again skipping rows with zero value.
    if (percentuaisLimpos) Etapa([&] {
        SqlQuery& q = DM1->Abrir(QStringLiteral("select PERCENTO,VALVEND,VALDESC,VALCOMI,QUANTVE,QUANITE from VENDEDOR_COMISSAO_DETALHE1 "
                                                "Where EMPCODIGO = %1 and VALVEND <> 0")
                                     .arg(empresa));
        std::vector<QVariantList> linhas;
        for (int r = 0; r < q.recordCount(); ++r) {
            const auto c = [&](const char* n) { return q.fieldAt(r, QLatin1String(n)); };
            linhas.push_back({c("PERCENTO").asMoney().toBr(2) + QLatin1Char('%'), Inteiro(c("QUANITE").asMoney()),
                              QVariant::fromValue(c("VALVEND").asMoney()), QVariant::fromValue(c("VALCOMI").asMoney()),
                              QVariant::fromValue(c("VALDESC").asMoney())});
        }
        q.close();
        GradePercentuais->modelo()->carregar(std::move(linhas));
    });

    // Goals: always the current month, for the seller the list stands on.
    const QDate hoje = QDate::currentDate();
    // With "TODOS" the seller's goals are those of the last seller listed.
    int vendedorMeta = vendedor.value_or(-1);
    if (!vendedor)
        for (const auto& [codigo, nome] : Vendedores)
            if (codigo >= 0) vendedorMeta = codigo;
    // Index 0 is the company batch and index 1 the seller's. Each is sent through ComissaoGravar
    // as its own part, tagged with the current month rather than the typed period.
    const QStringList metasLotes = ComissaoMetasSql(empresa, vendedorMeta, hoje);
    for (int i = 0; i < metasLotes.size(); ++i)
        Etapa([&] {
            ComissaoGravar(empresa, i == 0 ? QStringLiteral("metas da loja") : QStringLiteral("metas do vendedor %1").arg(vendedorMeta),
                           hoje.toString(QStringLiteral("MM/yyyy")), metasLotes[i]);
        });
    TabelaModelo* metas = GradeMetas->modelo();
    // Four goal rows are created once, with the estimate columns primed with "0 % " text.
    if (metas->rowCount() != 4) {
        metas->limpar();
        for (const char* r : {" Meta Loja mes", " Meta Loja Dia", " Meta Vendedor mes", " Meta Vendedor dia"})
            metas->adicionar({QLatin1String(r), QString(), QString(), QString(), QString(), QStringLiteral("0 % "), QStringLiteral("0 % "),
                              QStringLiteral("0 % ")});
    }
    // Columns 1 to 4 are cleared each run; columns 5 to 7 are rewritten below.
    for (int r = 0; r < 4; ++r)
        for (int c = 1; c <= 4; ++c) metas->definir(r, c, QString());
    const QString mesAno = hoje.toString(QStringLiteral("MM/yyyy"));
    const QString dias = QStringLiteral(" AND DATEPART(MM,DATMET)=%1 and DATEPART(YYYY,DATMET)=%2").arg(hoje.month()).arg(hoje.year());
    // Reads the first row into a map keyed by upper-case column name. An empty result gives an
    // empty map, so every lookup reads 0.
    const auto linha = [&](const QString& sql) {
        SqlQuery& q = DM1->Abrir(sql);
        std::map<QString, Money> v;
        if (!q.isEmpty())
            for (const QString& c : q.result().colunas) v[c.toUpper()] = q.field(c).asMoney();
        q.close();
        return v;
    };
    // Fills goal, realized, their difference and the percentage in row r. A missing column reads
    // as 0.
    const auto metaLinha = [&](int r, const std::map<QString, Money>& v) {
        const auto get = [&](const char* c) { auto i = v.find(QLatin1String(c)); return i == v.end() ? Money() : i->second; };
        metas->definir(r, 1, QStringLiteral("R$ ") + Moeda(get("VALMET")));
        metas->definir(r, 2, QStringLiteral("R$ ") + Moeda(get("VALREL")));
        metas->definir(r, 3, QStringLiteral("R$ ") + Moeda(get("VALMET") - get("VALREL")));
        metas->definir(r, 4, Percentual(get("PERMET")));
    };
    // loja 0 fills rows 0 and 1 from the EMPRESA tables, and loja 1 fills rows 2 and 3 from the
    // VENDEDOR tables. In each pair the first row is the month and the second is today.
    for (int loja = 0; loja < 2; ++loja) {
        const QString tabela = loja == 0 ? QStringLiteral("EMPRESA") : QStringLiteral("VENDEDOR");
        const QString chave = loja == 0 ? QStringLiteral("EMPCOD=%1").arg(empresa) : QStringLiteral("VENCOD=%1").arg(vendedorMeta);
        const int base = loja * 2;
        std::map<QString, Money> mes, hojeV;
        Money parcial;
        Etapa([&] {
            mes = linha(QStringLiteral("SELECT VALMET,VALREL,PERMET FROM %1_META_MES WHERE %2 AND ANOMES='%3'").arg(tabela, chave, mesAno));
            metaLinha(base, mes);
        });
        Etapa([&] {
            // parcial is the sum of this month's daily goals up to now.
            const auto p = linha(QStringLiteral("SELECT SUM(VALMET) AS META FROM %1_META_DIA WHERE %2%3 and DATMET<=GETDATE()").arg(tabela, chave, dias));
            parcial = p.count(QStringLiteral("META")) ? p.at(QStringLiteral("META")) : Money();
        });
        Etapa([&] {
            hojeV = linha(QStringLiteral("SELECT VALMET,VALREL,PERMET%1 FROM %2_META_DIA WHERE %3 AND DATMET=convert(date,GETDATE())")
                              .arg(loja == 0 ? QString() : QStringLiteral(",PMTPER"), tabela, chave));
            metaLinha(base + 1, hojeV);
        });
        const Money metaMes = mes.count(QStringLiteral("VALMET")) ? mes.at(QStringLiteral("VALMET")) : Money();
        const Money realMes = mes.count(QStringLiteral("VALREL")) ? mes.at(QStringLiteral("VALREL")) : Money();
        // For the company, the partial percentage is parcial over the month goal; for example,
        // 15000 of 60000 gives 25. For the seller it is PMTPER from today's row.
        if (loja == 0) metas->definir(base, 5, Percentual(metaMes > Money() ? parcial * Money(100) / metaMes : Money()));
        else metas->definir(base, 5, Percentual(hojeV.count(QStringLiteral("PMTPER")) ? hojeV.at(QStringLiteral("PMTPER")) : Money()));
        // Column 6 shows the partial goal, and column 7 shows it minus the month's realized value,
        // negative when sales are ahead.
        metas->definir(base, 6, QStringLiteral("R$ ") + Moeda(parcial));
        metas->definir(base, 7, QStringLiteral("R$ ") + Moeda(parcial - realMes));
    }

    // The sales tab is filled from periodo_ for the same seller choice.
    Etapa([&] { SBAbriVClick(); });
    // The period row is read back from VENDEDOR_COMISSAO only after its batch was written. When no
    // row is found its cells stay blank.
    if (resumoFeito) Etapa([&] {
        SqlQuery& q = DM1->Abrir(
            QStringLiteral("Select EMPCODIGO,VALVEND,VALDESC,VALCOMI,QUANTVE,QUANITE,PERCMED from VENDEDOR_COMISSAO where EMPCODIGO=%1").arg(empresa));
        if (!q.isEmpty()) {
            ind->definir(0, 1, Moeda(q.field(QStringLiteral("VALVEND")).asMoney()));
            ind->definir(0, 2, Moeda(q.field(QStringLiteral("VALCOMI")).asMoney()));
            ind->definir(0, 3, Inteiro(q.field(QStringLiteral("PERCMED")).asMoney()));
            ind->definir(0, 4, Inteiro(q.field(QStringLiteral("QUANTVE")).asMoney()));
            ind->definir(0, 5, Inteiro(q.field(QStringLiteral("QUANITE")).asMoney()));
        }
        q.close();
    });
    // One warning covers every failed stage and every skipped key.
    if (falhas_ > 0)
        ui::Avisar(QString::fromUtf8("Parte do cálculo do período %1 falhou: os valores que não puderam ser calculados ficaram em branco.")
                       .arg(texto));
}

void TFComissao::SBAbriVClick()
{
    // Lists every sale and return line of periodo_ for the chosen seller, or for all sellers.
    // Values keep ComissaoItensSql's signs, so returns show negative.
    SqlQuery& q = DM1->Abrir(ComissaoItensSql(Sessao.EmpresaCodigo, vendedorEscolhido(), periodo_));
    std::vector<QVariantList> linhas;
    for (int r = 0; r < q.recordCount(); ++r) {
        const auto c = [&](const char* n) { return q.fieldAt(r, QLatin1String(n)); };
        // Columns follow the constructor's titles. "V" shows as a sale and any other TIPO as a
        // return.
        linhas.push_back({c("TIPO").asTrimmed() == QLatin1String("V") ? QStringLiteral("Venda") : QString::fromUtf8("Devolução"),
                          c("PEDIDO").asInt(), c("CLIENOME").asTrimmed(), c("PRODCODBARRA").asTrimmed(), c("PRODNOME").asTrimmed(),
                          c("FABRNOME").asTrimmed(), c("VENDENOME").asTrimmed(), QVariant::fromValue(c("SAIDPRODQUANT").asMoney()),
                          c("SAIDPRODUNID").asTrimmed(), QVariant::fromValue(c("SAIDPRODVALUN").asMoney()),
                          QVariant::fromValue(c("DECONTO").asMoney()), QVariant::fromValue(c("VLRVENDA").asMoney()),
                          QVariant::fromValue(c("VLRCOMISSAO").asMoney()), c("TIPSAIDNOME").asTrimmed()});
    }
    q.close();
    GradeVendas->modelo()->carregar(std::move(linhas));
}

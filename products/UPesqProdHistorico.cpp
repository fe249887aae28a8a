/*
 * Builds and shows the movement history of the product focused in the search's result grid.
 * HistoricoSql turns a HistoricoFiltro into one batch: a declared @PRO, then selects for sales,
 * entries and returns (and, for the complete history, service orders, transfers and audits) joined
 * by UNION ALL, each followed by its own date, company and customer conditions, with one final
 * order by date. PesqProdHistorico builds its filter widgets and grid inside the page it is given.
 * filtro() reads both those widgets and the owning TFPesqProd (focused row, deposit key) plus the
 * session company. HistoricoCarregar runs the batch and loads the grid. ProdutoHistorico remembers
 * which product the grid holds, so PaginaMostrar reads again only when the focused product changed
 * or the last read failed.
 */
#include "UPesqProdHistorico.h"

#include "UPesqProd.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/db/DbError.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/DataHoraEdit.h"
#include "platform/widgets/Grade.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// One source of movements: its select (thirteen columns, the product's rows),
// the columns its filters compare and its company or deposit condition.
struct Parte {
    // The select text ends inside its WHERE clause, so every condition HistoricoSql appends joins
    // that WHERE with AND.
    QString select;
    // Column the From and To dates compare.
    QString data;
    // Column the customer text is matched against with like.
    QString nome;
    // Condition added unless Consolidar is checked: the session company for sales, entries,
    // returns and service orders, the deposit for transfers and audits.
    QString empresa;
};

// The walk-in customer of the sale's company shows the sale's own description.
const QString kClienteVenda = QStringLiteral(
    "CASE WHEN SAIDA.CLIECODIGO=PARAMPROG.CLIENT THEN CASE WHEN LTRIM(RTRIM(ISNULL(SAIDA.DESCCLIE,'')))='' THEN 'Consumidor' "
    "ELSE SAIDA.DESCCLIE END ELSE CLIENOME END Cliente");

// Sale lines not cancelled, of sales with VENDSTAT 'S'. The quantity goes under Saida, and the
// total is quantity times unit price plus both surcharges minus both discounts; e.g. 2 x 10.00 +
// 1.00 - 3.00 gives 18.00.
Parte vendas(const HistoricoFiltro& f)
{
    return {QStringLiteral(
                "SELECT SAIDA_PROD.PEDIDO Codigo,TIPSAIDNOME Tipo,SAIDA_PROD.SAIDPRODUNID [Unid.],0 Entrada,SAIDA_PROD.QUANTEST Saida,"
                "SAIDA_PROD.SAIDPRODVALUN [Vlr unit.],SAIDA.CLIECODIGO CLIECODIGO,")
                + kClienteVenda
                + QStringLiteral(
                    ",SAIDA_PROD.SAIDTRASFDAT Data,(SAIDA_PROD.SAIDPRODVALDESC+SAIDA_PROD.VALDESAD) [Vlr Desconto],"
                    "(SAIDA_PROD.VALJUR+SAIDA_PROD.VALJURP) [Vlr Acrecimo],"
                    "((SAIDA_PROD.SAIDPRODQUANT*SAIDA_PROD.SAIDPRODVALUN)+SAIDA_PROD.VALJUR+SAIDA_PROD.VALJURP-SAIDA_PROD.SAIDPRODVALDESC"
                    "-SAIDA_PROD.VALDESAD) [Vlr Total],VENDENOME Vendedor\n"
                    "FROM SAIDA_PROD INNER JOIN SAIDA ON SAIDA.EMPCODIGO=SAIDA_PROD.EMPCODIGO AND SAIDA.PEDIDO=SAIDA_PROD.PEDIDO "
                    "INNER JOIN CLIENTE ON CLIENTE.CLIECODIGO=SAIDA.CLIECODIGO LEFT JOIN PARAMPROG ON PARAMPROG.EMPCODIGO=SAIDA.EMPCODIGO "
                    "INNER JOIN TIPO_SAIDA ON TIPO_SAIDA.TIPSAID=SAIDA.SAIDTIP LEFT JOIN VENDEDOR ON VENDEDOR.VENDEDOR=SAIDA.VENDEDOR\n"
                    "WHERE SAIDA_PROD.PRODUTO=@PRO AND SAIDA_PROD.CANCEL='N' AND VENDSTAT='S' AND SAIDA.CLIECODIGO IS NOT NULL"),
            QStringLiteral("SAIDA_PROD.SAIDTRASFDAT"), QStringLiteral("CLIENOME"),
            QStringLiteral("SAIDA_PROD.EMPCODIGO=%1").arg(f.empresa)};
}

// Purchase entries, with the supplier code under CLIECODIGO and the user under Vendedor. The
// quantity goes under Entrada.
Parte entradas(const HistoricoFiltro& f)
{
    // The unit price is the line total over its quantity, or the total itself when the quantity is
    // 0. The total is negated, so in the column's sum entries count against sales; e.g. 50.00 for
    // 4 units shows 12.50 and -50.00.
    return {QStringLiteral(
                "SELECT ENTRA_PROD.ORDCOMP Codigo,TIPENTNOME Tipo,ENTRA_PROD.ENTPRODUNID [Unid.],ENTRA_PROD.ENTPRODQUANT Entrada,0 Saida,"
                "CASE ENTRA_PROD.ENTPRODQUANT WHEN 0 THEN ENTRA_PROD.ENTPRODVALTOT ELSE ENTRA_PROD.ENTPRODVALTOT/ENTRA_PROD.ENTPRODQUANT END "
                "[Vlr unit.],ENTRADA.FORNCODIGO CLIECODIGO,CLIENOME Cliente,ENTRA_PROD.ENTPRODATEFET Data,0 [Vlr Desconto],0 [Vlr Acrecimo],"
                "ENTRA_PROD.ENTPRODVALTOT*-1 [Vlr Total],USUARIO.USUARIO Vendedor\n"
                "FROM ENTRA_PROD INNER JOIN ENTRADA ON ENTRADA.EMPCODIGO=ENTRA_PROD.EMPCODIGO AND ENTRADA.ORDCOMP=ENTRA_PROD.ORDCOMP "
                "INNER JOIN CLIENTE ON CLIENTE.CLIECODIGO=ENTRADA.FORNCODIGO INNER JOIN TIPO_ENTRADA ON TIPO_ENTRADA.TIPENT=ENTRADA.TIPENT "
                "LEFT JOIN USUARIO ON USUARIO.USUCOD=ENTRADA.USUCOD\n"
                "WHERE ENTRA_PROD.PRODUTO=@PRO AND ENTRADA.FORNCODIGO IS NOT NULL"),
            QStringLiteral("ENTRA_PROD.ENTPRODATEFET"), QStringLiteral("CLIENOME"),
            QStringLiteral("ENTRA_PROD.EMPCODIGO=%1").arg(f.empresa)};
}

// Returned sale lines, with the same customer, type and seller joins as vendas. The type gets a
// '-DEVOLUÇÃO' suffix, the quantity goes under Entrada and the total is negative.
Parte devolucoes(const HistoricoFiltro& f)
{
    // Returned value: quantity times unit price plus ACRESCI minus the discount. The select prints
    // it after a minus sign; e.g. 1 x 30.00 + 0 - 5.00 shows as -25.00.
    const QString base = QStringLiteral("((SAIDA_PROD_ENT.SAIDPRODQUANT*SAIDA_PROD_ENT.SAIDPRODVALUN)+SAIDA_PROD_ENT.ACRESCI-SAIDA_PROD_ENT.SAIDPRODVALDESC)");
    return {QStringLiteral(
                "SELECT SAIDA_PROD_ENT.PEDIDO Codigo,TIPSAIDNOME+N'-DEVOLUÇÃO' Tipo,SAIDA_PROD_ENT.SAIDPRODUNID [Unid.],"
                "SAIDA_PROD_ENT.SAIDPRODQUANT Entrada,0 Saida,SAIDA_PROD_ENT.SAIDPRODVALUN [Vlr unit.],SAIDA.CLIECODIGO CLIECODIGO,")
                + kClienteVenda
                + QStringLiteral(",SAIDA_PROD_ENT.DATA Data,SAIDA_PROD_ENT.SAIDPRODVALDESC [Vlr Desconto],SAIDA_PROD_ENT.ACRESCI [Vlr Acrecimo],-")
                + base
                + QStringLiteral(
                    " [Vlr Total],VENDENOME Vendedor\n"
                    "FROM SAIDA_PROD_ENT INNER JOIN SAIDA ON SAIDA.EMPCODIGO=SAIDA_PROD_ENT.EMPCODIGO AND SAIDA.PEDIDO=SAIDA_PROD_ENT.PEDIDO "
                    "LEFT JOIN PARAMPROG ON PARAMPROG.EMPCODIGO=SAIDA.EMPCODIGO INNER JOIN CLIENTE ON CLIENTE.CLIECODIGO=SAIDA.CLIECODIGO "
                    "INNER JOIN TIPO_SAIDA ON TIPO_SAIDA.TIPSAID=SAIDA.SAIDTIP LEFT JOIN VENDEDOR ON VENDEDOR.VENDEDOR=SAIDA.VENDEDOR\n"
                    "WHERE SAIDA_PROD_ENT.PRODUTO=@PRO AND SAIDA_PROD_ENT.CANCEL='N' AND VENDSTAT='S' AND SAIDA.CLIECODIGO IS NOT NULL"),
            QStringLiteral("SAIDA_PROD_ENT.DATA"), QStringLiteral("CLIENOME"),
            QStringLiteral("SAIDA_PROD_ENT.EMPCODIGO=%1").arg(f.empresa)};
}

// The parts of the complete history, in their order.
QList<Parte> completo(const HistoricoFiltro& f)
{
    // Deposit number as text for the transfer and audit conditions.
    const QString dep = QString::number(f.deposito);
    // Six parts mapped to the same thirteen columns: OS requisitions (out), OS paint production
    // with OSSITUACAO 'F' (in), transfers in and out, and audit differences in (positive AUDPQDV
    // with DIVER 'S') and out (negative AUDPQDV, negated into a positive Saida). Rows with no
    // customer carry a NULL CLIECODIGO and a descriptive Cliente, such as 'OS ' plus the number or
    // a deposit name. A transfer in matches the deposit on DEPENV and names DEPRET; a transfer out
    // matches on DEPRET and names DEPENV.
    return {
        {QStringLiteral("SELECT OS_RQPROD_PROD.OS Codigo,N'REQUISIÇÃO' Tipo,'UN' [Unid.],0 Entrada,OS_RQPROD_PROD.RQPQUANT Saida,"
                        "OS_RQPROD_PROD.VALUNI [Vlr unit.],NULL CLIECODIGO,'OS '+CAST(OS_RQPROD_PROD.OS AS VARCHAR(12)) Cliente,"
                        "OS_RQPROD_PROD.DATA Data,0 [Vlr Desconto],0 [Vlr Acrecimo],OS_RQPROD_PROD.RQPQUANT*OS_RQPROD_PROD.VALUNI [Vlr Total],"
                        "'' Vendedor\nFROM OS_RQPROD_PROD\nWHERE OS_RQPROD_PROD.PRODUTO=@PRO"),
         QStringLiteral("OS_RQPROD_PROD.DATA"), QStringLiteral("OS_RQPROD_PROD.OS"),
         QStringLiteral("OS_RQPROD_PROD.EMPCODIGO=%1").arg(f.empresa)},
        {QStringLiteral("SELECT OS.OS Codigo,N'PRODUÇÃO DE TINTA' Tipo,'UN' [Unid.],OS_PROD.QUAESTOQ Entrada,0 Saida,"
                        "OS_PROD.VALUNI [Vlr unit.],NULL CLIECODIGO,'OS '+CAST(OS.OS AS VARCHAR(12)) Cliente,OS.OSDATSAIDP Data,"
                        "0 [Vlr Desconto],0 [Vlr Acrecimo],OS_PROD.QUAESTOQ*OS_PROD.VALUNI [Vlr Total],'' Vendedor\n"
                        "FROM OS_PROD INNER JOIN OS ON OS.EMPCODIGO=OS_PROD.EMPCODIGO AND OS.OS=OS_PROD.OS\n"
                        "WHERE OS_PROD.PRODUTO=@PRO AND OSSITUACAO='F'"),
         QStringLiteral("OS.OSDATSAIDP"), QStringLiteral("OS.OS"), QStringLiteral("OS_PROD.EMPCODIGO=%1").arg(f.empresa)},
        {QStringLiteral("SELECT MOV_ESTOQUE_PROD.CODMOV Codigo,'TRANSFERENCIA ENTRADA' Tipo,'UN' [Unid.],MOV_ESTOQUE_PROD.QUAMOV Entrada,"
                        "0 Saida,MOV_ESTOQUE_PROD.VALUNI [Vlr unit.],NULL CLIECODIGO,DEPONOME Cliente,MOV_ESTOQUE_PROD.DATMOV Data,"
                        "0 [Vlr Desconto],0 [Vlr Acrecimo],MOV_ESTOQUE_PROD.QUAMOV*MOV_ESTOQUE_PROD.VALUNI [Vlr Total],'' Vendedor\n"
                        "FROM MOV_ESTOQUE_PROD LEFT JOIN DEPOSITO ON DEPOSITO.DEPOSITO=DEPRET\n"
                        "WHERE MOV_ESTOQUE_PROD.CODPRO=@PRO"),
         QStringLiteral("MOV_ESTOQUE_PROD.DATMOV"), QStringLiteral("DEPONOME"), QStringLiteral("DEPENV=") + dep},
        {QStringLiteral("SELECT MOV_ESTOQUE_PROD.CODMOV Codigo,'TRANSFERENCIA SAIDA' Tipo,'UN' [Unid.],0 Entrada,"
                        "MOV_ESTOQUE_PROD.QUAMOV Saida,MOV_ESTOQUE_PROD.VALUNI [Vlr unit.],NULL CLIECODIGO,DEPONOME Cliente,"
                        "MOV_ESTOQUE_PROD.DATMOV Data,0 [Vlr Desconto],0 [Vlr Acrecimo],"
                        "-(MOV_ESTOQUE_PROD.QUAMOV*MOV_ESTOQUE_PROD.VALUNI) [Vlr Total],'' Vendedor\n"
                        "FROM MOV_ESTOQUE_PROD LEFT JOIN DEPOSITO ON DEPOSITO.DEPOSITO=DEPENV\n"
                        "WHERE MOV_ESTOQUE_PROD.CODPRO=@PRO"),
         QStringLiteral("MOV_ESTOQUE_PROD.DATMOV"), QStringLiteral("DEPONOME"), QStringLiteral("DEPRET=") + dep},
        {QStringLiteral("SELECT AUDITESTOQ_PROD.AUDITO Codigo,'AUDITORIA ENTRADA' Tipo,ISNULL(AUDITESTOQ_PROD.UNID,'UN') [Unid.],"
                        "AUDITESTOQ_PROD.AUDPQDV Entrada,0 Saida,0 [Vlr unit.],NULL CLIECODIGO,AUDDESC Cliente,DATAT Data,"
                        "0 [Vlr Desconto],0 [Vlr Acrecimo],0 [Vlr Total],'' Vendedor\n"
                        "FROM AUDITESTOQ_PROD INNER JOIN AUDITESTOQ ON AUDITESTOQ.EMPCODIGO=AUDITESTOQ_PROD.EMPCODIGO AND "
                        "AUDITESTOQ.AUDITO=AUDITESTOQ_PROD.AUDITO\n"
                        "WHERE AUDITESTOQ_PROD.PRODUTO=@PRO AND AUDITESTOQ_PROD.AUDPQDV>0 AND DIVER='S'"),
         QStringLiteral("DATAT"), QStringLiteral("AUDDESC"), QStringLiteral("AUDITESTOQ_PROD.DEPOSITO=") + dep},
        {QStringLiteral("SELECT AUDITESTOQ_PROD.AUDITO Codigo,'AUDITORIA SAIDA' Tipo,ISNULL(AUDITESTOQ_PROD.UNID,'UN') [Unid.],"
                        "0 Entrada,-AUDITESTOQ_PROD.AUDPQDV Saida,0 [Vlr unit.],NULL CLIECODIGO,AUDDESC Cliente,DATAT Data,"
                        "0 [Vlr Desconto],0 [Vlr Acrecimo],0 [Vlr Total],'' Vendedor\n"
                        "FROM AUDITESTOQ_PROD INNER JOIN AUDITESTOQ ON AUDITESTOQ.EMPCODIGO=AUDITESTOQ_PROD.EMPCODIGO AND "
                        "AUDITESTOQ.AUDITO=AUDITESTOQ_PROD.AUDITO\n"
                        "WHERE AUDITESTOQ_PROD.PRODUTO=@PRO AND AUDITESTOQ_PROD.AUDPQDV<0"),
         QStringLiteral("DATAT"), QStringLiteral("AUDDESC"), QStringLiteral("AUDITESTOQ_PROD.DEPOSITO=") + dep},
    };
}

// SQL literal for a filter flag: 'S' gives 'S' and any other character gives 'N'. Callers pass it
// only S or N.
QString sim(QChar c) { return c == QLatin1Char('S') ? QStringLiteral("'S'") : QStringLiteral("'N'"); }

}  // namespace

// Each part's condition lines follow its own select, before the next UNION ALL, so they bind to
// that part and not to the whole union. E.g. tipo 'V' with both option groups on 'T' yields the
// sales select, UNION ALL, then the returns select.
QString HistoricoSql(const HistoricoFiltro& f)
{
    // Only S or N filters; 'T' or any other value leaves stock unfiltered.
    const bool filtraEstoque = f.estoque == QLatin1Char('S') || f.estoque == QLatin1Char('N');
    // In the same way, the type's GERVEND or GERENT column is compared only for S or N.
    const bool filtraMovimento = f.vendaEntrada == QLatin1Char('S') || f.vendaEntrada == QLatin1Char('N');
    // The type's own columns: sales and returns by TIPO_SAIDA, entries by TIPO_ENTRADA.
    auto condicoes = [&](const QString& tipo, const QString& gera) {
        // E.g. estoque 'S' and vendaEntrada 'N' on sales append " AND TIPO_SAIDA.ESTOQUE='S' AND
        // TIPO_SAIDA.GERVEND='N'" right after the part's own WHERE.
        QString s;
        if (filtraEstoque) s += QStringLiteral(" AND %1.ESTOQUE=%2").arg(tipo, sim(f.estoque));
        if (filtraMovimento) s += QStringLiteral(" AND %1.%2=%3").arg(tipo, gera, sim(f.vendaEntrada));
        return s;
    };

    // Parts in union order: sales, entries, returns, then the complete-history parts.
    QList<Parte> partes;
    // 'H' takes both sales and entries; 'V' or 'E' takes only one side.
    const bool vendas_ = f.tipo == QLatin1Char('H') || f.tipo == QLatin1Char('V');
    const bool entradas_ = f.tipo == QLatin1Char('H') || f.tipo == QLatin1Char('E');
    if (vendas_) {
        Parte p = vendas(f);
        p.select += condicoes(QStringLiteral("TIPO_SAIDA"), QStringLiteral("GERVEND"));
        partes << p;
    }
    if (entradas_) {
        Parte p = entradas(f);
        p.select += condicoes(QStringLiteral("TIPO_ENTRADA"), QStringLiteral("GERENT"));
        partes << p;
    }
    // Returns come after entries, so with 'H' the union reads sales, entries, returns.
    if (vendas_) {
        Parte p = devolucoes(f);
        p.select += condicoes(QStringLiteral("TIPO_SAIDA"), QStringLiteral("GERVEND"));
        partes << p;
    }
    // Movements outside sales and entries carry no type to filter on.
    if (f.tipo == QLatin1Char('H') && f.vendaEntrada != QLatin1Char('N') && f.estoque != QLatin1Char('N')) partes << completo(f);

    // @PRO carries the product code to every part of the batch. The complete-history parts, joined
    // only for 'H' when neither option group is on 'N', keep all their rows even when a group is
    // on 'S'.
    QStringList l{QStringLiteral("DECLARE @PRO INT"), QStringLiteral("SET @PRO=%1").arg(f.produto)};
    // A blank or spaces-only customer text adds no condition.
    const QString cliente = f.cliente.trimmed();
    bool primeira = true;
    for (const Parte& p : partes) {
        // Every row counts: two equal lines of one sale are two movements.
        if (!primeira) l << QStringLiteral("UNION ALL");
        primeira = false;
        l << p.select;
        // From compares the raw column with the day in yyyyMMdd form, so it starts at that day's
        // midnight.
        if (f.de.isValid()) l << QStringLiteral("AND %1>='%2'").arg(p.data, f.de.toString(QStringLiteral("yyyyMMdd")));
        // To casts the column to DATE, so every hour of the last day still counts.
        if (f.ate.isValid()) l << QStringLiteral("AND CAST (%1 AS DATE)<='%2'").arg(p.data, f.ate.toString(QStringLiteral("yyyyMMdd")));
        // Without Consolidar, each part keeps only the session company or, for transfers and
        // audits, the deposit.
        if (!f.consolidar) l << QStringLiteral("AND ") + p.empresa;
        // E.g. a customer text of SILVA adds AND CLIENOME like '%SILVA%'. The text goes through
        // AspasDuplicar before it goes in.
        if (!cliente.isEmpty()) l << QStringLiteral("AND %1 like '%%2%'").arg(p.nome, AspasDuplicar(cliente));
    }
    // One ORDER BY for the whole union, newest first, on the Data alias that every part shares.
    l << QStringLiteral("ORDER BY Data desc");
    return l.join(QLatin1Char('\n'));
}

// --- The page ------------------------------------------------------------------------------

PesqProdHistorico::PesqProdHistorico(TFPesqProd& form, QWidget* pagina) : QObject(pagina), f_(form)
{
    // The object is parented to the page it builds into, so it ends with that page. It reads the
    // search's state through the form reference.
    setObjectName(QStringLiteral("PesqProdHistorico"));
    // The history connection takes DM1's main connection target when DM1 exists; otherwise it is
    // left unchanged.
    if (DM1) ADOCHistorico.definirDestino(DM1->ADOConnection1.destino());

    auto* raiz = new QVBoxLayout(pagina);
    auto* filtros = new QHBoxLayout;
    auto* campos = new QGridLayout;
    cxDateEdit1 = new DataHoraEdit(pagina);
    cxDateEdit1->setObjectName(QStringLiteral("cxDateEdit1"));
    cxDateEdit1->definirSomenteData();
    cxDateEdit2 = new DataHoraEdit(pagina);
    cxDateEdit2->setObjectName(QStringLiteral("cxDateEdit2"));
    cxDateEdit2->definirSomenteData();
    cxTextEdit1 = new QLineEdit(pagina);
    cxTextEdit1->setObjectName(QStringLiteral("cxTextEdit1"));
    campos->addWidget(new QLabel(QStringLiteral("De"), pagina), 0, 0);
    campos->addWidget(cxDateEdit1, 0, 1);
    campos->addWidget(new QLabel(QStringLiteral("ate"), pagina), 0, 2);
    campos->addWidget(cxDateEdit2, 0, 3);
    campos->addWidget(new QLabel(QStringLiteral("Cliente"), pagina), 1, 0);
    campos->addWidget(cxTextEdit1, 1, 1, 1, 3);
    filtros->addLayout(campos);

    // Builds one titled radio box whose button ids are the option characters, so checkedId()
    // converts straight back to 'S', 'N', 'T', 'V', 'E' or 'H'. The box goes into the filter row
    // and its group is returned.
    auto radios = [pagina, filtros](const char* nome, const QString& titulo, const QList<std::pair<QString, char>>& itens, char padrao) {
        auto* caixa = new QGroupBox(titulo, pagina);
        auto* l = new QVBoxLayout(caixa);
        auto* g = new QButtonGroup(caixa);
        g->setObjectName(QLatin1String(nome));
        for (const auto& [texto, id] : itens) {
            auto* r = new QRadioButton(texto, caixa);
            r->setObjectName(QLatin1String(nome) + QLatin1Char(id));
            g->addButton(r, id);
            l->addWidget(r);
        }
        // padrao must be one of the given ids, since QButtonGroup::button returns null for an
        // unknown id.
        g->button(padrao)->setChecked(true);
        filtros->addWidget(caixa);
        return g;
    };
    cxRadioGroup3 = radios("cxRadioGroup3", QStringLiteral("Venda / Entrada"),
                           {{QStringLiteral("Sim"), 'S'}, {QStringLiteral("Não"), 'N'}, {QStringLiteral("Todas"), 'T'}}, 'T');
    cxRadioGroup4 = radios("cxRadioGroup4", QStringLiteral("Estoque"),
                           {{QStringLiteral("Sim"), 'S'}, {QStringLiteral("Não"), 'N'}, {QStringLiteral("Todos"), 'T'}}, 'T');
    // Starts on sales only.
    cxRadioGroup5 = radios("cxRadioGroup5", QStringLiteral("Tipo de Pesquisa"),
                           {{QStringLiteral("Apenas Vendas"), 'V'}, {QStringLiteral("Apenas Entradas"), 'E'},
                            {QStringLiteral("Historico completo"), 'H'}},
                           'V');
    auto* acoes = new QVBoxLayout;
    CheckBox1 = new QCheckBox(QStringLiteral("Consolidar"), pagina);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    cxBPesquisar = new QPushButton(QStringLiteral("Pesquisar"), pagina);
    cxBPesquisar->setObjectName(QStringLiteral("cxBPesquisar"));
    cxBPesquisar->setAutoDefault(false);
    acoes->addWidget(CheckBox1);
    acoes->addWidget(cxBPesquisar);
    filtros->addLayout(acoes);
    filtros->addStretch(1);
    raiz->addLayout(filtros);

    // Hidden until a read is running.
    Label7 = new QLabel(QStringLiteral("Aguarde carregando histórico"), pagina);
    Label7->setObjectName(QStringLiteral("Label7"));
    Label7->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    Label7->hide();
    raiz->addWidget(Label7);

    cxGrid3 = new Grade(pagina);
    cxGrid3->setObjectName(QStringLiteral("cxGrid3"));
    // Headers in HistColuna order: the summaries, the buttons, the column visibility and the name
    // map in HistoricoCarregar all index columns by that enum.
    cxGrid3DBTableView1 = new TabelaModelo({QStringLiteral("Codigo"), QStringLiteral("Tipo"), QStringLiteral("Data"), QStringLiteral("Cód. Cliente"),
                                            QStringLiteral("Cliente"), QStringLiteral("Unid."), QStringLiteral("Entrada"), QStringLiteral("Saida"),
                                            QStringLiteral("Vlr unit."), QStringLiteral("Vlr Desconto"), QStringLiteral("Vlr Acrecimo"),
                                            QStringLiteral("Vlr Total"), QStringLiteral("Vendedor")},
                                           cxGrid3);
    cxGrid3DBTableView1->setObjectName(QStringLiteral("cxGrid3DBTableView1"));
    // The footer counts rows under Codigo; quantities sum with three decimals, and money columns
    // with two.
    cxGrid3DBTableView1->definirResumo(HistColuna::Codigo, TabelaModelo::Resumo::Contagem);
    for (int c : {int(HistColuna::Entrada), int(HistColuna::Saida)}) {
        cxGrid3DBTableView1->definirCasas(c, 3);
        cxGrid3DBTableView1->definirResumo(c, TabelaModelo::Resumo::Soma);
    }
    cxGrid3DBTableView1->definirCasas(HistColuna::VlrUnit, 2);
    for (int c : {int(HistColuna::VlrDesconto), int(HistColuna::VlrAcrecimo), int(HistColuna::VlrTotal)}) {
        cxGrid3DBTableView1->definirCasas(c, 2);
        cxGrid3DBTableView1->definirResumo(c, TabelaModelo::Resumo::Soma);
    }
    cxGrid3->definirModelo(cxGrid3DBTableView1);
    cxGrid3->tabela()->setObjectName(QStringLiteral("cxGrid3DBTableView1"));
    cxGrid3->definirTextoVazio(QStringLiteral("Nenhum histórico encontrado"));
    // Codigo and Cód. Cliente each get a '...' button whose click copies the cell.
    cxGrid3->definirBotoes(HistColuna::Codigo, {QStringLiteral("...")});
    cxGrid3->definirBotoes(HistColuna::CodCliente, {QStringLiteral("...")});
    raiz->addWidget(cxGrid3, 1);

    // Pressing Pesquisar or clicking an option in any of the three groups reads the history again.
    connect(cxBPesquisar, &QPushButton::clicked, this, ui::guardado([this] { HistoricoCarregar(); }));
    for (QButtonGroup* g : {cxRadioGroup3, cxRadioGroup4, cxRadioGroup5})
        connect(g, &QButtonGroup::buttonClicked, this, ui::guardado([this] { HistoricoCarregar(); }));
    // Focuses the clicked row, then puts the trimmed cell text on the clipboard.
    connect(cxGrid3, &Grade::botaoClicado, this, ui::guardado([this](int linha, int coluna, int) {
                cxGrid3->linhaDefinir(linha);
                QApplication::clipboard()->setText(cxGrid3DBTableView1->valor(linha, coluna).toString().trimmed());
            }));
}

// Product from the search's focused row. Dates come from the two date fields, and an invalid date
// drops that limit in HistoricoSql. The three option groups give their characters, Consolidar
// gives the flag and the session gives the company.
HistoricoFiltro PesqProdHistorico::filtro() const
{
    HistoricoFiltro h;
    h.produto = f_.produtoLinha(f_.linhaAtual());
    h.de = cxDateEdit1->date();
    h.ate = cxDateEdit2->date();
    h.cliente = cxTextEdit1->text();
    h.vendaEntrada = QChar(cxRadioGroup3->checkedId());
    h.estoque = QChar(cxRadioGroup4->checkedId());
    h.tipo = QChar(cxRadioGroup5->checkedId());
    h.consolidar = CheckBox1->isChecked();
    h.empresa = Sessao.EmpresaCodigo;
    const qint64 dep = CodigoNumero(f_.Chaves.DEPOSITO);
    // A deposit key that reads as 0 or less falls back to deposit 1.
    h.deposito = dep > 0 ? dep : 1;
    return h;
}

// Does nothing while the last search returned no rows or no result row is focused.
void PesqProdHistorico::HistoricoCarregar()
{
    if (!PesqProd.PesqProdTemRegistros || f_.linhaAtual() < 0) return;
    // A date typed in part would otherwise be taken as no limit at all.
    for (DataHoraEdit* d : {cxDateEdit1, cxDateEdit2}) {
        if (!d->vazio() && !d->date().isValid()) {
            ui::Informar(QStringLiteral("Data inválida!"));
            d->setFocus();
            return;
        }
    }
    const HistoricoFiltro h = filtro();
    // Shown and repainted at once, so it is visible during the blocking read.
    Label7->show();
    Label7->repaint();
    // Hides the label on every exit from this method, the rethrown error included.
    struct Fim {
        QLabel* l;
        ~Fim() { l->hide(); }
    } fim{Label7};

    ADOCHistorico.desconectar();
    ADOQHistorico.clear();
    ADOQHistorico.setText(HistoricoSql(h));
    try {
        ADOQHistorico.open();
    } catch (const DbError&) {
        // The page names its product only once its rows were read: refused,
        // it shows nothing and says why, and the next visit reads again.
        ProdutoHistorico = 0;
        cxGrid3DBTableView1->limpar();
        cxGrid3->definirTextoVazio(QString::fromUtf8("Histórico não lido: o servidor não respondeu."));
        // The page is reset first; the error then goes on to the caller.
        throw;
    }
    // Restores the usual empty text that a failed read replaced.
    cxGrid3->definirTextoVazio(QString::fromUtf8("Nenhum histórico encontrado"));
    ProdutoHistorico = h.produto;
    // The rows are taken out of the query before it is closed.
    ResultSet rs = ADOQHistorico.takeResult();
    ADOQHistorico.close();
    // Result column names in HistColuna order; the customer code comes back as CLIECODIGO, not
    // under its header text.
    const char* nomes[HistColuna::Total] = {"Codigo", "Tipo", "Data", "CLIECODIGO", "Cliente", "Unid.", "Entrada",
                                            "Saida", "Vlr unit.", "Vlr Desconto", "Vlr Acrecimo", "Vlr Total", "Vendedor"};
    QVector<int> mapa(HistColuna::Total, -1);
    // Each grid column finds its result column by name; a name the result lacks stays -1.
    for (int c = 0; c < HistColuna::Total; ++c) mapa[c] = rs.indice(QLatin1String(nomes[c]));
    // The date as the operator reads it; the server already put the rows in order.
    if (const int d = mapa[HistColuna::Data]; d >= 0) {
        for (QVariantList& linha : rs.linhas) {
            // A value that does not read as a date and time becomes an empty cell.
            const QDateTime t = Field(linha[d], {}).asDateTime();
            linha[d] = t.isValid() ? t.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString();
        }
    }
    cxGrid3DBTableView1->carregar(std::move(rs.linhas), mapa);
}

// Nothing happens with no focused row. After a failed read ProdutoHistorico is 0, so the next
// visit reads again.
void PesqProdHistorico::PaginaMostrar()
{
    if (f_.linhaAtual() < 0) return;
    if (f_.produtoLinha(f_.linhaAtual()) != ProdutoHistorico) HistoricoCarregar();
}

// Shows or hides the four money columns; the quantity columns stay as they are.
void PesqProdHistorico::valoresVisiveis(bool visiveis)
{
    for (int c : {int(HistColuna::VlrUnit), int(HistColuna::VlrDesconto), int(HistColuna::VlrAcrecimo), int(HistColuna::VlrTotal)})
        cxGrid3->colunaVisivel(c, visiveis);
}

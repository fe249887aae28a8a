/*
 * Builds the SQL that counts a company's overdue scheduled deliveries and lists its open ones, and
 * drives the two places that show them. EntregasAviso runs the count on the shared DM1 connection
 * and starts or stops a blink timer whose ticks flip the button's icon. The original icon is
 * stored at construction so that a stop can put it back. TFEntregas shows, on each opening, a
 * caption from a leaner count, then loads the list through its own connection into the grid, one
 * column per kColunas entry.
 */
#include "UEntregas.h"

#include "UTabelaModelo.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

TFEntregas* FEntregas = nullptr;

namespace {

// Both statements use these joins. EntregasContagemSql picks out the CLIENTE and FORMA_PAGTO ones
// by matching this exact text, so a change in their wording changes which joins the lean count
// keeps.
const QStringList kJuncoes = {
    QStringLiteral("LEFT JOIN dbo.TIPO_SAIDA ON TIPSAID=S.SAIDTIP"),
    QStringLiteral("left join SAIDA_STATUS ON CODSTA=S.[STATUS]"),
    QStringLiteral("left join TIPO_SERV T ON CODTIPSERV=S.TIPSER"),
    QStringLiteral("LEFT JOIN CLIENTE C ON C.CLIECODIGO=S.CLIECODIGO"),
    QStringLiteral("LEFT JOIN CLIENTE E ON E.CLIECODIGO=S.SAIDTRANSTORT"),
    QStringLiteral("LEFT JOIN dbo.FORMA_PAGTO ON FORMPAG=CONDPAG"),
};

// The open scheduled deliveries of the company.
QString EntregasAbertasFiltro(int empresa)
{
    // The count adds "S.DATPROG<GETDATE()" to this filter, while the list uses it as it is, so the
    // list holds overdue and not-yet-due deliveries alike.
    return QStringLiteral("WHERE CANCELADO='N' AND S.[STATUS]<5 AND VENDSTAT='S' AND S.EMPCODIGO=") + QString::number(empresa)
        + QStringLiteral(" and GERVEND='S' and S.ENTRESN='N' and S.DATPROG is not null");
}

// Pairs a result-set field with its grid title; the array order is the grid's column order for
// both the headers and each row's cells.
struct Coluna {
    const char* campo;
    const char* titulo;
};
const Coluna kColunas[] = {
    {"PEDIDO", "Pedido"},      {"SAIDATA", "Data"},        {"DATPROG", "Entrega"},       {"MINUTOS", "Minutos"},
    {"TIPSAIDNOME", "Tipo"},   {"DESCCLIE", "Cliente"},    {"VENDENOME", "Vendedor"},    {"BAIRRO", "Bairro"},
    {"CLIEENDERECO", "Endereço"}, {"NOMSTA", "Status"},    {"ENTREGADOR", "Entregador"},
};

} // namespace

QString EntregasContagemSql(int empresa, bool comCadastros)
{
    QStringList l{QStringLiteral("SELECT COUNT(PEDIDO) QTD"), QStringLiteral("FROM SAIDA S")};
    for (const QString& j : kJuncoes) {
        // With comCadastros false, both CLIENTE joins and the FORMA_PAGTO join are dropped, so the
        // count runs on SAIDA with only the TIPO_SAIDA, SAIDA_STATUS and TIPO_SERV joins.
        const bool cadastro = j.contains(QLatin1String("JOIN CLIENTE")) || j.contains(QLatin1String("FORMA_PAGTO"));
        if (comCadastros || !cadastro) l << j;
    }
    l << EntregasAbertasFiltro(empresa) + QStringLiteral(" and S.DATPROG<GETDATE()");
    return l.join(QLatin1Char('\n'));
}

QString EntregasListaSql(int empresa)
{
    QStringList l{QStringLiteral(
        "SELECT PEDIDO,CASE WHEN 1=S.CLIECODIGO THEN ISNULL(DESCCLIE,'CONSUMIDOR') ELSE C.CLIENOME END DESCCLIE,TIPSAIDNOME,"
        "STOBS,NOMSTA,SAIDATA,S.DATPROG,CASE WHEN DATEDIFF(mi,saidata, getdate())>30 THEN 'N' ELSE 'S' END LIMITE,"
        "((SAIDVALPROD+VALFRETCOB+TOTSERV+VALJURO)-(VALDESCADI+VALHAVER)) TOTAL,C.CLIEENDERECO,C.CLIENRO,C.CLIEBAIRRO BAIRRO,"
        "FORMPAGTIPO FORMAPAGTO,C.CLI_LATIDUDE+' '+C.CLI_LOGITUDE GEOCODE,DATEDIFF(mi, getdate(),S.DATPROG) MINUTOS,"
        "E.CLIENOME ENTREGADOR,VENDENOME")};
    // All six shared joins plus VENDEDOR, which supplies VENDENOME. The E alias from kJuncoes
    // supplies ENTREGADOR.
    l << QStringLiteral("FROM SAIDA S") << kJuncoes << QStringLiteral("LEFT JOIN VENDEDOR V ON V.VENDEDOR=S.VENDEDOR")
      << EntregasAbertasFiltro(empresa)
      // The most urgent delivery first.
      << QStringLiteral("ORDER BY S.DATPROG,PEDIDO");
    return l.join(QLatin1Char('\n'));
}

int EntregasAtrasadasContar()
{
    SqlQuery& q = DM1->Abrir(EntregasContagemSql(Sessao.EmpresaCodigo, true));
    // An empty result counts as no overdue delivery.
    const int n = q.isEmpty() ? 0 : int(q.field(QStringLiteral("QTD")).asInt());
    q.close();
    return n;
}

QString EntregasLegenda(int quantidade)
{
    // Zero or a negative count gives an empty caption, which leaves the dialog's label blank.
    if (quantidade <= 0) return {};
    return QStringLiteral("Estamos com ") + QString::number(quantidade)
        + (quantidade == 1 ? QStringLiteral(" entrega em atraso") : QStringLiteral(" entregas em atraso"));
}

EntregasAviso::EntregasAviso(QToolButton* botao, QTimer* piscar, QObject* parent)
    : QObject(parent), botao_(botao), piscar_(piscar)
{
    botao_->setProperty("iconeOriginal", botao_->icon());
}

void EntregasAviso::contar()
{
    // Starting the timer only when it is idle keeps a running blink at its steady pace, because
    // QTimer::start restarts a timer that is already active.
    if (EntregasAtrasadasContar() > 0) {
        if (!piscar_->isActive()) piscar_->start();
        return;
    }
    // Clearing aceso_ makes the next blink start by showing the warning.
    piscar_->stop();
    aceso_ = false;
    botao_->setIcon(botao_->property("iconeOriginal").value<QIcon>());
}

void EntregasAviso::piscar()
{
    // Each tick flips the state. From a reset, the first tick shows the warning, the second shows
    // no icon, and so on.
    aceso_ = !aceso_;
    botao_->setIcon(aceso_ ? botao_->style()->standardIcon(QStyle::SP_MessageBoxWarning) : QIcon());
}

TFEntregas::TFEntregas(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FEntregas"));
    ui::Abertura::instalar(this, [this] { FormShow(); });
    setWindowTitle(QStringLiteral("Entregas"));
    resize(1000, 520);
    cxImage1 = new QLabel(this);
    cxImage1->setObjectName(QStringLiteral("cxImage1"));
    cxImage1->setFrameShape(QFrame::Box);
    cxImage1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    dxLayoutControl1Item1 = new QLabel(this);
    dxLayoutControl1Item1->setObjectName(QStringLiteral("dxLayoutControl1Item1"));
    QFont f = dxLayoutControl1Item1->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 3);
    dxLayoutControl1Item1->setFont(f);

    QStringList titulos;
    for (const Coluna& c : kColunas) titulos << QString::fromUtf8(c.titulo);
    cxGrid1DBTableView2 = new TabelaModelo(titulos, this);
    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(cxGrid1DBTableView2);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->verticalHeader()->hide();
    cxGrid1->horizontalHeader()->setStretchLastSection(true);

    auto* topo = new QHBoxLayout;
    topo->addWidget(cxImage1);
    topo->addWidget(dxLayoutControl1Item1, 1);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(topo);
    raiz->addWidget(cxGrid1, 1);
}

void TFEntregas::FormShow()
{
    cxImage1->setFrameShape(QFrame::NoFrame);
    // The caption uses the lean count without the customer and payment-form joins, while the
    // button's blink uses the count with all six.
    SqlQuery& q = DM1->Abrir(EntregasContagemSql(Sessao.EmpresaCodigo, false));
    const int n = q.isEmpty() ? 0 : int(q.field(QStringLiteral("QTD")).asInt());
    q.close();
    dxLayoutControl1Item1->setText(EntregasLegenda(n));

    // The dialog's own connection is pointed at DM1's destination first, so the list query runs
    // apart from the shared DM1 queries.
    ADOCListagemEntregas.definirDestino(DM1->ADOConnection1.destino());
    ADOQEntregas.close();
    ADOQEntregas.setText(EntregasListaSql(Sessao.EmpresaCodigo));
    ADOQEntregas.open();
    cxGrid1DBTableView2->limpar();
    const ResultSet& rs = ADOQEntregas.result();
    for (size_t i = 0; i < rs.linhas.size(); ++i) {
        QVariantList linha;
        for (const Coluna& c : kColunas) {
            // Each kColunas field is looked up by name in the result. A field the result lacks
            // gives an empty cell, so later cells do not shift into the wrong column.
            const int k = rs.indice(QLatin1String(c.campo));
            linha << (k >= 0 ? rs.linhas[i].at(k) : QVariant());
        }
        cxGrid1DBTableView2->adicionar(linha);
    }
    // The grid already holds copies of the values, so closing the query here does not empty it.
    ADOQEntregas.close();
}

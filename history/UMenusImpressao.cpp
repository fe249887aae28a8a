/*
 * Builds the print and preview menus of the sales search or the quote folder and runs what their
 * entries ask for. The constructor makes one hidden action per model code in each menu, plus the
 * tint-formula entries and the sold-products reports submenu. MenusImpressaoMontar then reads the
 * company's print models and shows and labels the enabled actions. It also takes the default print
 * and preview codes from the same read. A triggered entry first sets ImpParam through
 * ParametrosDefinir, which needs Documento to give a document, and then hands the request to
 * PesqImpressaoExecutar.
 */
#include "UMenusImpressao.h"

#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/db/SqlQuery.h"
#include "platform/ui/Ui.h"
#include "printing/UDMPrint.h"

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <stdexcept>

namespace {

void ImpressaoPadrao(PesqImpressao r, int modelo)
{
    // The exception leaves the entry's handler, so nothing is printed when the print module is not
    // loaded.
    if (!DMPrint) throw std::runtime_error("O módulo de impressão não está disponível.");
    switch (r) {
    case PesqImpressao::Modelo: DMPrint->ImpressaoModelo(modelo); return;
    case PesqImpressao::Formula: DMPrint->TintometriaFormula(); return;
    case PesqImpressao::Carne: DMPrint->Carne(); return;
    case PesqImpressao::ProdutosVenDev: DMPrint->ImprimirProdutosVenDev(); return;
    case PesqImpressao::ProdutosVenDevClie: DMPrint->ImprimirProdutosVenDev_clie(); return;
    case PesqImpressao::ProdutosVenDevVenda: DMPrint->ImprimirProdutosVenDev_Venda(); return;
    }
}

// Pads to two digits, so the column names line up between the statement and the reader: 7 gives
// "07", hence imp07 and vis07.
QString Dois(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

} // namespace

// The default dispatcher; PesqImpressaoExecutarReiniciar restores it after a test has swapped it
// out.
std::function<void(PesqImpressao, int)> PesqImpressaoExecutar = ImpressaoPadrao;
void PesqImpressaoExecutarReiniciar() { PesqImpressaoExecutar = ImpressaoPadrao; }

QStringList MenuImpressaoSql()
{
    // When the session's company has no module-1 rows, the lowest company in the table is read
    // instead, or company 1 when the table is empty.
    QStringList l{QStringLiteral("declare @EMP INT=:EMP"),
                  QStringLiteral("if not exists(SELECT CODIMP FROM EMPRESA_MENU_IMPRESSAO WHERE CODMOD=1 AND EMPCOD=@EMP) select "
                                 "@EMP=isnull(min(EMPCOD),1) from EMPRESA_MENU_IMPRESSAO"),
                  QStringLiteral("SELECT")};
    // Two columns per code, each with a trailing comma, 40 in all; the vispd column that ends the
    // list has none. For code 3, imp03 is the description when IMPSN is 'S', and 'N' when it is
    // not or when there is no row.
    for (int n = 1; n <= 20; ++n)
        for (const auto& [col, sn] : {std::pair{"imp", "IMPSN"}, std::pair{"vis", "VISUALSN"}})
            l << QStringLiteral("isnull((SELECT CASE WHEN %1='S' THEN DESIMP ELSE 'N' END FROM EMPRESA_MENU_IMPRESSAO WHERE CODMOD=1 AND "
                                "EMPCOD=@EMP AND CODIMP=%2),'N') %3%4,")
                     .arg(QLatin1String(sn))
                     .arg(n)
                     .arg(QLatin1String(col), Dois(n));
    // The default is the lowest enabled code marked default, else the lowest enabled code, else 0.
    l << QStringLiteral("isnull((SELECT min(CODIMP) FROM EMPRESA_MENU_IMPRESSAO WHERE CODMOD=1 AND EMPCOD=@EMP AND PADRAOIMP='S' and IMPSN='S'),"
                        "isnull((SELECT min(CODIMP) FROM EMPRESA_MENU_IMPRESSAO WHERE CODMOD=1 AND EMPCOD=@EMP AND IMPSN='S'),0)) imppd,")
      << QStringLiteral("isnull((SELECT min(CODIMP) FROM EMPRESA_MENU_IMPRESSAO WHERE CODMOD=1 AND EMPCOD=@EMP AND PADRAOVIS='S' and VISUALSN='S'),"
                        "isnull((SELECT min(CODIMP) FROM EMPRESA_MENU_IMPRESSAO WHERE CODMOD=1 AND EMPCOD=@EMP and VISUALSN='S'),0)) vispd");
    return l;
}

MenuModelos MenuModelosLer(const SqlQuery& q)
{
    MenuModelos m;
    m.imp.fill(QStringLiteral("N"));
    m.vis.fill(QStringLiteral("N"));
    // With no row, every code stays 'N' and both defaults stay 0, so Montar hides every model
    // entry. Slot 0 of the arrays is never read.
    if (q.isEmpty()) return m;
    for (int n = 1; n <= 20; ++n) {
        m.imp[n] = q.field(QStringLiteral("imp") + Dois(n)).asTrimmed();
        m.vis[n] = q.field(QStringLiteral("vis") + Dois(n)).asTrimmed();
    }
    m.imppd = int(q.field(QStringLiteral("imppd")).asInt());
    m.vispd = int(q.field(QStringLiteral("vispd")).asInt());
    return m;
}

// Codes 17 and 19 print through the carnê and formula routines instead, and 0, the default when
// none is enabled, has no routine.
bool ModeloTemRotina(int codigo) { return (codigo >= 1 && codigo <= 16) || codigo == 18; }

MenusImpressao::MenusImpressao(QWidget* dono, bool vendas) : QObject(dono), vendas_(vendas)
{
    PopupMenu4 = new QMenu(dono);
    PopupMenu4->setObjectName(QStringLiteral("PopupMenu4"));
    MenuVisualizar = new QMenu(dono);
    MenuVisualizar->setObjectName(vendas ? QStringLiteral("PopupMenu2") : QStringLiteral("PopupMenu1"));
    // Outside the sales search code 17 is skipped, so ImpCod[17] and VisCod[17] stay null there.
    for (int n = 1; n <= 18; ++n) {
        if (n == 17 && !vendas) continue;
        for (bool direto : {true, false}) {
            QMenu* m = direto ? PopupMenu4 : MenuVisualizar;
            QAction* a = m->addAction(QString());
            a->setObjectName((direto ? QStringLiteral("ImpCod") : QStringLiteral("VisCod")) + QString::number(n));
            a->setVisible(false);
            (direto ? ImpCod : VisCod)[n] = a;
            connect(a, &QAction::triggered, this, ui::guardado([this, n, direto] {
                        if (n == 17) {
                            if (ParametrosDefinir(direto)) PesqImpressaoExecutar(PesqImpressao::Carne, 17);
                        } else Modelo(n, direto);
                    }));
            // The formula entry goes right after the carnê entry in each menu, and exists only in
            // the sales search.
            if (vendas && n == 17) {
                QAction* f = m->addAction(QString());
                f->setObjectName(direto ? QStringLiteral("ImpFormula") : QStringLiteral("VisForma"));
                f->setVisible(false);
                (direto ? ImpFormula : VisForma) = f;
                connect(f, &QAction::triggered, this, ui::guardado([this, direto] {
                            if (ParametrosDefinir(direto)) PesqImpressaoExecutar(PesqImpressao::Formula, 19);
                        }));
            }
        }
    }
    RelatoriosAdicionar(PopupMenu4, true);
    RelatoriosAdicionar(MenuVisualizar, false);
}

void MenusImpressao::RelatoriosAdicionar(QMenu* m, bool direto)
{
    QMenu* sub = m->addMenu(QStringLiteral("Relatório de Produtos Vendidos"));
    const std::pair<const char*, PesqImpressao> entradas[] = {
        {"Relatório por Produto", PesqImpressao::ProdutosVenDev},
        {"Relatório por Cliente", PesqImpressao::ProdutosVenDevClie},
        {vendas_ ? "Relatório por Venda" : "Relatório por Orçamento", PesqImpressao::ProdutosVenDevVenda},
    };
    for (const auto& [texto, r] : entradas) {
        QAction* a = sub->addAction(QString::fromUtf8(texto));
        connect(a, &QAction::triggered, this, ui::guardado([this, r = r, direto] { Relatorio(r, direto); }));
    }
}

void MenusImpressao::MenusImpressaoMontar()
{
    SqlConnection* c = DMPrint ? &DMPrint->ADOCExecut : &DM1->ADOCExecut;
    c->desconectar();
    SqlQuery q(c);
    for (const QString& l : MenuImpressaoSql()) q.add(l);
    q.setParam(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
    q.open();
    const MenuModelos m = MenuModelosLer(q);
    q.close();
    c->desconectar();

    // Every action is hidden first, so a model disabled since the last build does not stay
    // visible.
    for (QAction* a : ImpCod)
        if (a) a->setVisible(false);
    for (QAction* a : VisCod)
        if (a) a->setVisible(false);
    // Code 17 is skipped because its actions may be null; every other code from 1 to 18 always has
    // both actions.
    for (int n = 1; n <= 18; ++n) {
        if (n == 17) continue;
        ImpCod[n]->setVisible(m.imp[n] != u"N");
        VisCod[n]->setVisible(m.vis[n] != u"N");
        ImpCod[n]->setText(QStringLiteral("Imprimir ") + m.imp[n]);
        VisCod[n]->setText(QStringLiteral("Visualisar ") + m.vis[n]);
    }
    // ImpFormula is set only in the sales search. Its visibility and label come from code 19.
    if (ImpFormula) {
        ImpFormula->setVisible(m.imp[19] != u"N");
        VisForma->setVisible(m.vis[19] != u"N");
        ImpFormula->setText(QStringLiteral("Imprimir ") + m.imp[19]);
        VisForma->setText(QStringLiteral("Visualisar ") + m.vis[19]);
    }
    ModeloImpressao = m.imppd;
    ModeloVisualizacao = m.vispd;
}

bool MenusImpressao::ParametrosDefinir(bool direto)
{
    // An unset Documento counts as no document.
    const qint64 pedido = Documento ? Documento() : 0;
    // Without a document every print would look for sale 0.
    if (pedido <= 0) return false;
    ImpParam.ImpPedido = QString::number(pedido);
    ImpParam.ImpEmpresa = QString::number(Sessao.EmpresaCodigo);
    ImpParam.ImpCliente = Sessao.ClientePadrao;
    ImpParam.ImpDireto = direto;
    return true;
}

void MenusImpressao::Modelo(int codigo, bool direto)
{
    if (!ModeloTemRotina(codigo) || !ParametrosDefinir(direto)) return;
    PesqImpressaoExecutar(PesqImpressao::Modelo, codigo);
}

// When no default code was found, the code is 0 and Modelo does nothing.
void MenusImpressao::ModeloPadrao(bool direto) { Modelo(direto ? ModeloImpressao : ModeloVisualizacao, direto); }

// Reports need no focused document, only the search's filter, and they pass model 0.
void MenusImpressao::Relatorio(PesqImpressao r, bool direto)
{
    if (FiltroDefinir) FiltroDefinir();
    ImpParam.ImpDireto = direto;
    PesqImpressaoExecutar(r, 0);
}

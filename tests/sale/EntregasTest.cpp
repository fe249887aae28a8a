// Overdue deliveries: the count, the blinking button and the list dialog.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "sale/UEntregas.h"
#include "sale/UTabelaModelo.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"

#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Points the global DM1 at this fixture's own TDM1 and resets the session, so the code under test
// reads its data through the fake database and as company 2.
struct Ambiente {
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    Ambiente()
    {
        DM1 = &dm;
        SessaoReiniciar();
        // Company 2 is what the SQL checks below expect to find as S.EMPCODIGO=2.
        Sessao.EmpresaCodigo = 2;
    }
    // Clears the global so it does not keep pointing at the destroyed data module after the test.
    ~Ambiente() { DM1 = nullptr; }
};

} // namespace

TEST(Entregas, CaptionCountsTheOverdueDeliveries)
{
    // Zero gives no caption at all, 1 gives the singular "entrega", and more than one the plural.
    EXPECT_EQ(EntregasLegenda(0), "");
    EXPECT_EQ(EntregasLegenda(1), "Estamos com 1 entrega em atraso");
    EXPECT_EQ(EntregasLegenda(3), "Estamos com 3 entregas em atraso");
}

TEST(Entregas, CountIsOfTheCompanysOpenOverdueDeliveries)
{
    // The true variant, used by the timer, adds the CLIENTE and FORMA_PAGTO joins; both variants
    // share the same start and filter.
    const QString timer = EntregasContagemSql(2, true);
    const QString dialogo = EntregasContagemSql(2, false);
    for (const QString& s : {timer, dialogo}) {
        EXPECT_TRUE(s.startsWith("SELECT COUNT(PEDIDO) QTD\nFROM SAIDA S\nLEFT JOIN dbo.TIPO_SAIDA ON TIPSAID=S.SAIDTIP"));
        EXPECT_TRUE(s.endsWith("WHERE CANCELADO='N' AND S.[STATUS]<5 AND VENDSTAT='S' AND S.EMPCODIGO=2 and GERVEND='S' and "
                               "S.ENTRESN='N' and S.DATPROG is not null and S.DATPROG<GETDATE()"));
    }
    EXPECT_TRUE(timer.contains("LEFT JOIN CLIENTE E ON E.CLIECODIGO=S.SAIDTRANSTORT\nLEFT JOIN dbo.FORMA_PAGTO ON FORMPAG=CONDPAG"));
    EXPECT_FALSE(dialogo.contains("CLIENTE"));
    EXPECT_FALSE(dialogo.contains("FORMA_PAGTO"));
    // The list shows the scheduled ones that are not late yet too.
    const QString lista = EntregasListaSql(2);
    EXPECT_FALSE(lista.contains("DATPROG<GETDATE()"));
    EXPECT_TRUE(lista.contains("LEFT JOIN VENDEDOR V ON V.VENDEDOR=S.VENDEDOR\nWHERE CANCELADO='N'"));
}

TEST(Entregas, OneOverdueDeliveryBlinksTheButtonUntilNoneIsLeft)
{
    Ambiente a;
    // The first count answers 1 and the second 0, so the first contar() starts the blinking and
    // the second stops it.
    a.db.on("SELECT COUNT(PEDIDO) QTD").row({"QTD"}, {1}).then().row({"QTD"}, {0});
    QToolButton botao;
    botao.setIcon(botao.style()->standardIcon(QStyle::SP_ArrowRight));
    // The cache key identifies the starting icon, so the test can check that the icon was swapped
    // and later put back.
    const qint64 original = botao.icon().cacheKey();
    QTimer piscar;
    piscar.setInterval(1000);
    EntregasAviso aviso(&botao, &piscar);

    aviso.contar();
    EXPECT_TRUE(piscar.isActive());
    EXPECT_TRUE(a.db.calls().front().sql.contains("S.EMPCODIGO=2"));
    // Each call to piscar() alternates the icon: the first shows a different, non-null icon and
    // the second clears it.
    aviso.piscar();
    EXPECT_FALSE(botao.icon().isNull());
    EXPECT_NE(botao.icon().cacheKey(), original);
    aviso.piscar();
    EXPECT_TRUE(botao.icon().isNull());

    // With no overdue deliveries left, the timer stops and the original icon comes back.
    aviso.contar();
    EXPECT_FALSE(piscar.isActive());
    EXPECT_EQ(botao.icon().cacheKey(), original);
}

TEST(Entregas, DialogStatesTheCountAndListsTheDeliveries)
{
    Ambiente a;
    a.db.on("SELECT COUNT(PEDIDO) QTD").row({"QTD"}, {1});
    a.db.on("SELECT PEDIDO,CASE").rows({"PEDIDO", "DESCCLIE", "TIPSAIDNOME", "SAIDATA", "DATPROG", "MINUTOS", "BAIRRO",
                                        "CLIEENDERECO", "NOMSTA", "ENTREGADOR", "VENDENOME"},
                                       {{901, "CONSUMIDOR", "VENDA", "2024-05-02", "2024-05-02 09:00", -45, "CENTRO", "RUA A",
                                         "ABERTA", "JOSE", "ANA"},
                                        {902, "D'ÁVILA", "VENDA", "2024-05-02", "2024-05-03 09:00", 1395, "SUL", "RUA B",
                                         "ABERTA", "", "ANA"}});
    TFEntregas d;
    d.FormShow();
    EXPECT_EQ(d.dxLayoutControl1Item1->text(), "Estamos com 1 entrega em atraso");
    EXPECT_EQ(d.cxImage1->frameShape(), QFrame::NoFrame);
    ASSERT_EQ(d.cxGrid1DBTableView2->rowCount(), 2);
    // Grid column indexes do not follow the query's column order: column 3 holds MINUTOS (1395)
    // and column 10 the ENTREGADOR "JOSE".
    EXPECT_EQ(d.cxGrid1DBTableView2->valor(1, 3).toInt(), 1395);
    EXPECT_EQ(d.cxGrid1DBTableView2->valor(0, 10).toString(), "JOSE");
    // The list query runs on the connection named ADOCListagemEntregas.
    EXPECT_EQ(a.db.callsWith("SELECT PEDIDO,CASE").front().connection, "ADOCListagemEntregas");
    EXPECT_FALSE(a.db.callsWith("SELECT COUNT(PEDIDO) QTD").front().sql.contains("CLIENTE"));
}

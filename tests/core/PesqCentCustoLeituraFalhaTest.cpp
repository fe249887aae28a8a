// The cost-centre search whose read is refused or cut short: the rows of the
// earlier search are gone, the list is marked, and nothing can be chosen
// until a search is read again.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UPesqCentCusto.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"

#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

TEST(PesqCentCustoLeitura, ALeituraQueFalhaDeixaAListaVaziaEMarcada)
{
    // Each case sets how the second search's read fails. The rule is armed with once, so only that
    // read fails.
    struct Caso {
        const char* nome;
        std::function<void(FakeRule&)> falhar;
    };
    const Caso casos[] = {
        {"refused", [](FakeRule& r) { r.error("Lock request time out period exceeded").once(); }},
        {"link dropped", [](FakeRule& r) { r.dropped().once(); }},
        {"rows cut short", [](FakeRule& r) { r.rows({"CONTCENT", "NOMECENT"}, {{"001.009", "Caixa"}}).cutAfter(0).once(); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Every case gets a fresh fake database, responder, data module and reset session, so
        // nothing from an earlier case carries over. DM1 has to point at dm before the form is
        // built.
        FakeDatabase db;
        ScriptedResponder operador;
        TDM1 dm;
        DM1 = &dm;
        SessaoReiniciar();
        PesqCentCustoReiniciar();
        PesqCentCusto.PesqCentCustoGraus = 2;
        // This general rule answers any read of the table, here with two rows.
        db.on("From CENTRO_CUSTO").rows({"CONTCENT", "NOMECENT"}, {{"001.002", "Frota"}, {"001.003", "Loja"}});
        TFPesqCentCusto f;
        f.show();
        auto* busca = f.findChild<QLineEdit*>("cxButtonEdit1");
        auto* grade = f.findChild<QTableView*>("cxGrid1");
        auto* aviso = f.findChild<QLabel*>("LAviso");
        ASSERT_TRUE(busca && grade && aviso);
        // Typing "o" and pressing Return runs a first, good search, so its two rows are on the
        // grid when the failure comes.
        QTest::keyClicks(busca, "o");
        QTest::keyClick(busca, Qt::Key_Return);
        ASSERT_EQ(grade->model()->rowCount(), 2);
        EXPECT_TRUE(aviso->isHidden());

        // The rule matches the LIKE text that the form builds from "Fr".
        c.falhar(db.on("NOMECENT like '%Fr%'"));
        busca->setFocus();
        busca->setText("Fr");
        QTest::keyClick(busca, Qt::Key_Return);
        EXPECT_FALSE(operador.messages().empty());
        EXPECT_EQ(grade->model()->rowCount(), 0) << "no row of the earlier search stays";
        EXPECT_FALSE(aviso->isHidden());
        EXPECT_EQ(aviso->text(), QString::fromUtf8("A pesquisa não pôde ser lida: a lista está vazia. Pesquise de novo."));
        // Both ways of choosing are tried on the empty list. Neither may select anything or close
        // the form.
        QTest::keyClick(grade, Qt::Key_Return);   // nothing to choose
        QTest::keyClick(&f, Qt::Key_F2);
        EXPECT_FALSE(PesqCentCusto.PesqCentCustoSelecionou);
        EXPECT_TRUE(f.isVisible());

        // Searched again and read: the mark goes, the rows can be chosen.
        busca->setFocus();
        // The text is still "Fr", but the failing rule is spent. The general rule answers with
        // Frota and Loja, and Return picks the first row, 001.002.
        QTest::keyClick(busca, Qt::Key_Return);
        ASSERT_EQ(grade->model()->rowCount(), 2);
        EXPECT_TRUE(aviso->isHidden());
        QTest::keyClick(grade, Qt::Key_Return);
        EXPECT_TRUE(PesqCentCusto.PesqCentCustoSelecionou);
        EXPECT_EQ(PesqCentCusto.PesqCentCustoConta, "001.002");
        DM1 = nullptr;
    }
}

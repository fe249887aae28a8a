// Models 2 and 3: the sale as 40-column text, byte for byte, to the printer
// each model chooses; model 3's preview.
#include "TextoImpressoTeste.h"
#include "tests/support/CupsPrivado.h"

#include <QComboBox>
#include <QPrintPreviewDialog>
#include <QTest>

namespace {

class Texto40Colunas : public MatricialTeste {
protected:
    void SetUp() override
    {
        MatricialTeste::SetUp();
        db.on("SELECT NOMEIMP1 FROM PARAMPROG").rows({"NOMEIMP1"}, {{"balcao-termica"}});
        impressoras.lista << "balcao-matricial";
        db.on("Order By SP.ITEM").rows({"ITEM", "PRODCODBARRA", "NOME", "SAIDPRODQUANT", "SAIDPRODUNID", "VLR_UNIT", "VLRTOTAL", "PROMOCAO"},
                                       {{1, "7891000100103", QString::fromUtf8("TINTA ACRÍLICA BRANCA 18L SUPER LAVÁVEL ANTIMOFO ACETINADO PREMIUM"),
                                         "2.000", "LT", "189.90", "379.80", "S"},
                                        {2, "78910002002091234", QString::fromUtf8("ROLO DE LÃ 23CM"), "1.500", "UN", "24.50", "36.75", "N"}});
        db.on("ORDER BY PARCEL").rows({"PARCEL", "PARCVAL", "PARCVENC", "FORMPAGTIPO", "TITINT"},
                                      {{1, "200.00", QDate(2027, 1, 12), "DINHEIRO", "N"},
                                       {2, "206.65", QDate(2027, 2, 12), QString::fromUtf8("CREDIÁRIO PRÓPRIO DA LOJA"), "T"}});
        ImpParam.ImpDireto = true;
    }
};

} // namespace

// Model 2: returns between the products' value and the returns' value, the
// server's totals each followed by ESC F ESC 5, the signature of a receivable
// title, the company's printer; one copy, one copy fewer left.
TEST_F(Texto40Colunas, Model2WithReturnsAndATitledInstalment)
{
    ImpParam.ImpVias = 3;
    ImpParam.ImpImpressora = "balcao-matricial";
    TDMPrint dm;
    dm.Impressao40CM();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].printer, "balcao-termica") << "the company's printer, not the one chosen";
    EXPECT_EQ(jobs[0].title, "Vendas Nuvar");
    EXPECT_EQ(jobs[0].format, textprint::JobFormat::Raw);
    EXPECT_EQ(ImpParam.ImpVias, 2);
    EXPECT_DOURADO("modelo2.prn", jobs[0].data);
    EXPECT_EQ(jobs[0].data.count("\x1b" "F" "\x1b" "5\r\n"), 3);

    // A printer the company names but the workstation lacks gives way to the default one.
    jobs.clear();
    db.on("SELECT NOMEIMP1 FROM PARAMPROG").rows({"NOMEIMP1"}, {{"nao-existe"}});
    dm.Impressao40CM();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].printer, "balcao-a4");
}

// Product names from the database with printer codes in them print as their
// text only at a real queue, byte for byte as with the clean names; the
// program's own ESC F ESC 5 after each server total stays.
TEST_F(Texto40Colunas, NamesWithPrinterCodesPrintAsTextOnlyAtACupsQueue)
{
    CupsPrivado cups;
    CUPS_PRIVADO_EXIGIR(cups);
    ASSERT_TRUE(cups.adicionarFila("balcao-termica")) << cups.erro().toStdString();
    ASSERT_TRUE(cups.adicionarFila("balcao-a4", true)) << cups.erro().toStdString();
    textprint::setPrinters(nullptr);
    textprint::setSender({});
    const QChar esc(0x1B), gs(0x1D);
    db.on("Order By SP.ITEM").rows({"ITEM", "PRODCODBARRA", "NOME", "SAIDPRODQUANT", "SAIDPRODUNID", "VLR_UNIT", "VLRTOTAL", "PROMOCAO"},
                                   {{1, "7891000100103",
                                     QString("TINTA") + esc + "@" + gs + "V" + QChar(0x01)
                                         + QString::fromUtf8(" ACRÍLICA BRANCA 18L\r\n SUPER LAVÁVEL") + QChar(0x07)
                                         + " ANTIMOFO\t ACETINADO PREMIUM",
                                     "2.000", "LT", "189.90", "379.80", "S"},
                                    {2, "78910002002091234", QString::fromUtf8("ROLO DE LÃ") + QChar(0x85) + " 23CM", "1.500", "UN", "24.50", "36.75", "N"}});
    ImpParam.ImpVias = 3;
    ImpParam.ImpImpressora = "balcao-matricial";
    TDMPrint dm;
    dm.Impressao40CM();
    const QByteArray saida = cups.aguardarSaida("balcao-termica");
    // ESC @ and GS V leave their letters: printed, they drive nothing.
    QFile dourado(QStringLiteral(BALCAO_TESTES_DIR "/golden/modelo2.prn"));
    ASSERT_TRUE(dourado.open(QIODevice::ReadOnly));
    QByteArray esperado = dourado.readAll();
    esperado.replace("TINTA ACRILICA", "TINTA@V ACRILICA");
    EXPECT_EQ(Legivel(saida), Legivel(esperado));
    EXPECT_FALSE(saida.contains("\x1b@") || saida.contains("\x1dV") || saida.contains('\t') || saida.contains('\x07'));
    EXPECT_EQ(saida.count("\x1b" "F" "\x1b" "5\r\n"), 3);
}

// A printer that refuses the job is said, never passed over in silence.
TEST_F(Texto40Colunas, Model2RefusedJobIsReported)
{
    textprint::setSender([](const textprint::Job&, QString* erro) {
        *erro = "recusado";
        return false;
    });
    TDMPrint dm;
    try {
        dm.Impressao40CM();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "recusado");
    }
}

// Model 3 on the chosen printer: 53-dash separators with the condensed font
// (the printer's condensed mode around the document), 40 without; the vehicle
// and the services.
TEST_F(Texto40Colunas, Model3WithAndWithoutTheCondensedFont)
{
    db.on("FROM MAQUINAS").row({"PLACA", "MARDES", "MODDES", "MAQANO", "CORDES", "ANOMOD"}, {"ABC1D23", "FIAT", "STRADA", "2020", "PRATA", "2021"});
    db.on("FROM SAIDA_SERV").row({"QUANT", "VALUNI", "SERVDESC", "VALLIQ"}, {"1", "50.00", QString::fromUtf8("MÃO DE OBRA PINTURA"), "45.00"});
    struct Caso {
        const char* ini;
        const char* dourado;
        bool condensada;
    };
    for (const Caso& c : {Caso{"", "modelo3-condensada.prn", true}, Caso{"[Impressao]\r\nFCOND=0\r\n", "modelo3.prn", false}}) {
        jobs.clear();
        ini(c.ini);
        ImpParam.ImpVias = 4;
        ImpParam.ImpImpressora = " balcao-matricial ";
        TDMPrint dm;
        dm.Impressao40CVDO();
        ASSERT_EQ(jobs.size(), 1u) << c.dourado;
        EXPECT_EQ(jobs[0].printer, "balcao-matricial");
        EXPECT_EQ(jobs[0].title, "VDOPrint Document");
        EXPECT_EQ(ImpParam.ImpVias, 1);
        EXPECT_EQ(ImpEst.ImpressoraPadrao, "balcao-matricial") << "kept for later documents";
        EXPECT_DOURADO(c.dourado, jobs[0].data);
        EXPECT_EQ(jobs[0].data.startsWith('\x0f'), c.condensada);
        EXPECT_EQ(jobs[0].data.contains(QByteArray(53, '-')), c.condensada);
        EXPECT_FALSE(jobs[0].data.contains('\x1b')) << "no control bytes after the totals";
    }
}

// Model 3 previews when the operator asks for a preview; nothing is printed.
TEST_F(Texto40Colunas, Model3Previews)
{
    ImpParam.ImpDireto = false;
    QString texto;
    operador.onModal("QPrintPreviewDialog", [&](QDialog& d) {
        texto = PreviaTexto(d, pasta.filePath("previa.pdf"));
        return int(QDialog::Rejected);
    });
    TDMPrint dm;
    dm.Impressao40CVDO();
    EXPECT_TRUE(jobs.empty());
    for (const char* t : {"CODIGO DESCRICAO", "7891000100103 TINTA ACRILICA", "VALOR DA DEVOLUCAO", "CREDIARIO PROPR"})
        EXPECT_TRUE(texto.simplified().contains(t)) << t << "\n" << texto.toStdString();
}

// The print dialog as the operator uses it: model 3 goes to the printer picked
// in the dialog with F10, and F11 previews it without printing.
TEST_F(Texto40Colunas, PrintDialogHandsTheChosenPrinterToModel3)
{
    TDMPrint dm;
    DMPrint = &dm;
    dialogoRegras(3, "003 - Venda 40 COLUNAS");
    {
        TFContImpVendas f;
        f.show();
        EXPECT_EQ(f.cxComboBox1->currentText(), "003 - Venda 40 COLUNAS");
        f.cxComboBox2->setCurrentText("balcao-matricial");
        QTest::keyClick(f.cxComboBox1, Qt::Key_F10);
        ASSERT_EQ(jobs.size(), 1u) << operador.last().toStdString();
        EXPECT_EQ(jobs[0].printer, "balcao-matricial");
        EXPECT_TRUE(jobs[0].data.startsWith("\x0f" "VENDA\r\nFATURA: 0000001500 12/12/2026 10:15:00 - 10:30:45\r\n"));

        bool previa = false;
        operador.onModal("QPrintPreviewDialog", [&](QDialog&) {
            previa = true;
            return int(QDialog::Rejected);
        });
        QTest::keyClick(f.cxComboBox1, Qt::Key_F11);
        EXPECT_TRUE(previa);
        EXPECT_EQ(jobs.size(), 1u) << "a preview prints nothing";
    }
    DMPrint = nullptr;
}

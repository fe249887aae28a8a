// Models 2 and 3: the sale as 40-column text, byte for byte, to the printer
// each model chooses; model 3's preview.
#include "TextoImpressoTeste.h"
#include "tests/support/CupsPrivado.h"

#include <QComboBox>
#include <QFile>
#include <functional>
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
        EXPECT_TRUE(ImpEst.ImpressoraPadrao.isEmpty()) << "the chosen printer is not kept for later documents";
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

// Two documents in a row through a private CUPS: model 3 on the printer chosen
// in the sale dialog, then a document of the company's default printer with
// NOMEIMP1 and [Delivery] Impressora_caixa blank. The second goes to the
// workstation's default queue, never to the one chosen for the sale.
TEST_F(Texto40Colunas, TheSaleDialogsPrinterDoesNotReachTheNextDocument)
{
    CupsPrivado cups;
    CUPS_PRIVADO_EXIGIR(cups);
    ASSERT_TRUE(cups.adicionarFila("balcao-escolhida")) << cups.erro().toStdString();
    ASSERT_TRUE(cups.adicionarFila("balcao-padrao", true)) << cups.erro().toStdString();
    cupsUsar();
    ini("[Delivery]\r\nImpressora_caixa=\r\n");
    db.on("SELECT NOMEIMP1 FROM PARAMPROG").rows({"NOMEIMP1"}, {{""}});

    struct Caso {
        const char* nome;
        std::function<void(TDMPrint&)> imprimir;
        const char* trecho;   // what the second document carries
    };
    const Caso casos[] = {
        {"model 2", [](TDMPrint& dm) { dm.Impressao40CM(); }, "VALOR DA DEVOLUCAO"},
        {"text settlement receipt",
         [this](TDMPrint& dm) {
             ImpParam.ImpReciboCodigo = "314";
             db.on("CODIGO=151)").row({"IMPRIMIR", "DOCUMENTO", "DESCONTO", "MODELO", "QVIAS"}, {"S", "S", "S", 1, 1});
             db.on("From RECEB_TIT R").row({"CLIENOME", "DOC", "CLIEENDERECO", "CIDADE", "EMPNOME", "EMPFANTASIA", "LCIDADE", "EMPCNPJ", "DATALAN", "LENDERECO", "RECEBTIT"},
                                           {"12 - JOSE", "123.456.789-00", "RUA DAS FLORES", "CAMPINAS - SP", "LOJA LTDA", "LOJA CENTRO",
                                            "CAMPINAS - SP", "00.000.000/0001-00", QDate(2024, 3, 15), "AV BRASIL, 10", 314});
             db.on("TIT_REC_BAIXA_SIMULADA S,TIT_REC T").rows({"PARCTITREC", "TITRECNUMDOC", "PARTITRECVENC", "VALTOTAL", "TITULO"},
                                                              {{1, "NF123", QDate(2024, 3, 10), "100.00", 900}});
             db.on("left join TIT_REC T ON").rows({"PARCTITREC", "TITRECNUMDOC", "PARTITRECVENC", "VALTOTAL"}, {{1, "NF123", QDate(2024, 3, 10), "100.00"}});
             db.on("from RECEB_TIT_PAGAMENTO").rows({"PARCEL", "VALPAR", "FORMPAGTIPO", "TITINT"}, {{1, "100.00", "DINHEIRO", "N"}});
             db.on("from RECEB_TIT_TROCO").rows({"PARCEL", "VALPAR", "FORMPAGTIPO", "TITINT"}, {});
             db.on("FROM PARCEL_TITREC,TIT_REC").rows({"TITRECNUMDOC", "PARCTITREC", "PARTITRECVAL", "PARTITRECVENC"}, {});
             db.on("FROM LANC_CHEQ").rows({"LANCHEQBANCO", "LANCHEQNUMCHEQ", "LANCHEQNOMECHEQ", "LANCHEQVALOR", "LANCHEQCONTA", "LANCHEQAGENCIA"}, {});
             dm.ReciboTituloRec();
         },
         "TOTAL BAIXADO"},
        {"thermal register report",
         [this](TDMPrint& dm) {
             ImpParam.ImpCaixaUsuario = "7";
             ImpParam.ImpCaixaSituacao = "A";
             db.proc("SP_CAIXA_MOVIMENTACAO")
                 .rows({"FORMA", "DAT", "DOC", "TIPO", "HIST", "DEBITO", "CREDITO", "TOTAL"},
                       {{"DINHEIRO", QDateTime(QDate(2024, 3, 1), QTime(9, 5)), "101", "VENDA", "VENDA 101", "0", "50.00", "50.00"}})
                 .outputs({{"NOM", "MARIA SILVA"}, {"MEN", ""}});
             db.on("FN_SAL_CX_FORPAG").rows({"FORMPAG", "FORMPAGTIPO", "VALOR"}, {{1, "DINHEIRO", "50.00"}});
             db.on("CAIXA_FRENTE_OCORECIA").rows({"CAICOD", "CAIDAT", "CAIDOC", "VALTOT", "HISTORICO"}, {});
             dm.ImprimirFechamentoCaixa();
         },
         "%PDF"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QFile::remove(cups.arquivo("balcao-escolhida"));
        QFile::remove(cups.arquivo("balcao-padrao"));
        ImpParam.ImpImpressora = "balcao-escolhida";
        TDMPrint dm;
        dm.Impressao40CVDO();
        const QByteArray venda = cups.aguardarSaida("balcao-escolhida");
        ASSERT_TRUE(venda.contains("VENDA\r\nFATURA: 0000001500")) << Legivel(venda.left(200)) << cups.log().toStdString();

        c.imprimir(dm);
        const QByteArray segundo = cups.aguardarSaida("balcao-padrao");
        EXPECT_TRUE(segundo.contains(c.trecho)) << Legivel(segundo.left(300)) << cups.log().toStdString();
        EXPECT_EQ(cups.aguardarSaida("balcao-escolhida", 500), venda) << "the sale's queue got only the sale";
        EXPECT_TRUE(operador.messages().empty()) << operador.last().toStdString();
    }
}

// Model 3's preview starts on the printer it prints on: the one chosen in the
// sale dialog, else the company's, at a real queue.
TEST_F(Texto40Colunas, Model3PreviewStartsOnItsPrinter)
{
    CupsPrivado cups;
    CUPS_PRIVADO_EXIGIR(cups);
    ASSERT_TRUE(cups.adicionarFila("balcao-escolhida")) << cups.erro().toStdString();
    ASSERT_TRUE(cups.adicionarFila("balcao-termica")) << cups.erro().toStdString();
    ASSERT_TRUE(cups.adicionarFila("balcao-padrao", true)) << cups.erro().toStdString();
    cupsUsar();
    ImpParam.ImpDireto = false;
    for (const char* escolhida : {"balcao-escolhida", ""}) {
        SCOPED_TRACE(escolhida);
        previa.clear();
        ImpParam.ImpImpressora = escolhida;
        TDMPrint dm;
        dm.Impressao40CVDO();
        EXPECT_EQ(previa, *escolhida ? "balcao-escolhida" : "balcao-termica");
    }
}

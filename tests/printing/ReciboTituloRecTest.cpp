// The settlement receipt: the form of switch 150 with the copies of switch 151,
// the text receipt's lines (through a private CUPS queue), and the graphic forms' previews.
#include "VendaDocumentoTeste.h"

#include "core/Unit_Imp_Padrao_Geral.h"
#include "platform/report/Report.h"
#include "platform/textprint/TextPrint.h"
#include "tests/support/CupsPrivado.h"

#include <QProcess>
#include <memory>

namespace {

class ReciboTituloRec : public ImpressaoTeste {
protected:
    void SetUp() override
    {
        ImpressaoTeste::SetUp();
        ImpParam.ImpEmpresa = "2";
        ImpParam.ImpReciboCodigo = "314";
        operador.onModal("TFrm_Imp_Padrao_Geral", [this](QDialog& d) {
            report::Report& r = *static_cast<TFrm_Imp_Padrao_Geral&>(d).PP_Relatorio;
            vias = r.copies();
            largura = r.pageSetup().sizeMm.width();
            const QString caminho = pasta.filePath("recibo.pdf");
            EXPECT_TRUE(r.writePdf(caminho));
            QProcess p;
            p.start("pdftotext", {"-layout", caminho, "-"});
            p.waitForFinished(30000);
            texto = QString::fromUtf8(p.readAllStandardOutput());
            ++saidas;
            return int(QDialog::Rejected);
        });
        db.on("TIT_REC_BAIXA_SIMULADA S,TIT_REC T").rows({"PARCTITREC", "TITRECNUMDOC", "PARTITRECVENC", "VALBAIX", "VALTOTAL", "MULTA", "", "DESCOTO", "TITULO"},
                                                          {{1, "NF123", QDate(2024, 3, 10), "100.00", "1250000.00", "1.00", "2.00", "0", 900}});
        db.on("From RECEB_TIT R").row({"CLIENOME", "DOC", "CLIEENDERECO", "CIDADE", "EMPNOME", "EMPFANTASIA", "LCIDADE", "EMPCNPJ", "DATALAN", "LENDERECO", "RECEBTIT"},
                                      {"12 - JOSÉ D'ÁVILA", "123.456.789-00", "RUA DAS FLORES", "CAMPINAS - SP CEP 13000000", "LOJA LTDA", "LOJA CENTRO",
                                       "CAMPINAS - SP", "00.000.000/0001-00", QDate(2024, 3, 15), "AV BRASIL, 10 ", 314});
        db.on("left join TIT_REC T ON").rows({"PARCTITREC", "TITRECNUMDOC", "PARTITRECVENC", "VALTOTAL"}, {{1, "NF123", QDate(2024, 3, 10), "1250000.00"}});
        db.on("from RECEB_TIT_PAGAMENTO").rows({"PARCEL", "VALPAR", "FORMPAGTIPO", "TITINT"}, {{1, "1250000.00", "DINHEIRO", "N"}});
        db.on("from RECEB_TIT_TROCO").rows({"PARCEL", "VALPAR", "FORMPAGTIPO", "TITINT"}, {});
        db.on("FROM PARCEL_TITREC,TIT_REC").rows({"TITRECNUMDOC", "PARCTITREC", "PARTITRECVAL", "PARTITRECVENC"}, {});
        db.on("FROM LANC_CHEQ").rows({"LANCHEQBANCO", "LANCHEQNUMCHEQ", "LANCHEQNOMECHEQ", "LANCHEQVALOR", "LANCHEQCONTA", "LANCHEQAGENCIA"}, {});
    }
    void chaves(const QVariant& modelo, const QVariant& vias)
    {
        db.on("CODIGO=151)").row({"IMPRIMIR", "DOCUMENTO", "DESCONTO", "MODELO", "QVIAS"}, {"S", "S", "S", modelo, vias});
    }
    QString texto;
    int vias = 0, saidas = 0;
    double largura = 0;
};

} // namespace

// Switch 150: 3 A4, 2 or any other value thermal (80 mm), each with the copies of switch 151.
TEST_F(ReciboTituloRec, FormAndCopiesBySwitches)
{
    struct Caso {
        int modelo, qvias;
        double largura;
    };
    for (const Caso& c : {Caso{3, 2, 210}, Caso{2, 3, 80}, Caso{0, 1, 80}}) {
        chaves(c.modelo, c.qvias);
        texto.clear();
        TDMPrint dm;
        dm.ReciboTituloRec();
        EXPECT_EQ(largura, c.largura) << c.modelo;
        EXPECT_EQ(vias, c.qvias) << c.modelo;
        for (const char* t : {"RECIBO", "LOJA CENTRO", "JOSÉ D'ÁVILA", "Nº 0000000314", "NF123", "1.250.000,00", "DINHEIRO"})
            EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << c.modelo << t << "\n" << texto.toStdString();
        EXPECT_FALSE(texto.contains("Troco")) << "no change, no change list";
    }
    // Bound values, never composed: the receipt code and the company.
    bool ligado = false;
    for (const FakeCall& c : db.calls())
        if (c.sql.contains("from RECEB_TIT_PAGAMENTO")) ligado = c.binds.contains(QVariant(qint64(314))) || c.binds.contains(QVariant(314));
    EXPECT_TRUE(ligado);
}

// The thermal receipt has no printer of its own setting: printed straight it
// goes to the workstation's default printer, and previewed the report output
// starts there, never on the printer last chosen for a sale.
TEST_F(ReciboTituloRec, ThermalReceiptGoesToTheDefaultPrinterNotTheSales)
{
    ImpressorasTeste impressoras;
    std::vector<textprint::Job> jobs;
    textprint::setPrinters(&impressoras);
    textprint::setSender([&](const textprint::Job& j, QString*) {
        jobs.push_back(j);
        return true;
    });
    const std::unique_ptr<void, void (*)(void*)> limpar(&impressoras, [](void*) {
        textprint::setPrinters(nullptr);
        textprint::setSender({});
    });
    QString previa;
    operador.onModal("TFrm_Imp_Padrao_Geral", [&](QDialog& d) {
        previa = static_cast<TFrm_Imp_Padrao_Geral&>(d).PP_Relatorio->printerName();
        return int(QDialog::Rejected);
    });
    chaves(2, 2);
    ImpParam.ImpImpressora = "IMPRESSORA-DA-VENDA";
    ImpParam.ImpDireto = true;
    TDMPrint dm;
    dm.ReciboTituloRec();
    ASSERT_EQ(jobs.size(), 2u);
    for (const textprint::Job& j : jobs) EXPECT_EQ(j.printer, "balcao-a4");
    ImpParam.ImpDireto = false;
    dm.ReciboTituloRec();
    EXPECT_EQ(previa, "balcao-a4");
    EXPECT_EQ(jobs.size(), 2u);
}

// The text receipt: two complete copies, cheques, change and the renegotiation,
// a total of a million not cut; it goes to the CUPS queue, never to a file.
TEST_F(ReciboTituloRec, TextReceiptThroughAPrivateCupsQueue)
{
    CupsPrivado cups;
    CUPS_PRIVADO_EXIGIR(cups);
    ASSERT_TRUE(cups.adicionarFila("balcao-texto", true)) << cups.erro().toStdString();
    db.on("FROM PARAMPROG").rows({"NOMEIMP1"}, {{"balcao-texto"}});
    db.on("FROM LANC_CHEQ").rows({"LANCHEQBANCO", "LANCHEQNUMCHEQ", "LANCHEQNOMECHEQ", "LANCHEQVALOR", "LANCHEQCONTA", "LANCHEQAGENCIA"},
                                 {{"001", "000123 ", "ANA SOUZA ", "50.00", "12345-6 ", "0001 "}});
    db.on("from RECEB_TIT_TROCO").rows({"PARCEL", "VALPAR", "FORMPAGTIPO", "TITINT"}, {{1, "5.00", "DINHEIRO", "N"}});
    db.on("FROM PARCEL_TITREC,TIT_REC").rows({"TITRECNUMDOC", "PARCTITREC", "PARTITRECVAL", "PARTITRECVENC"},
                                             {{"RN900", 1, "60.00", QDate(2024, 4, 15)}, {"RN900", 2, "60.00", QDate(2024, 5, 15)}});
    chaves(QVariant(), 2);
    TDMPrint dm;
    dm.ReciboTituloRec();
    EXPECT_EQ(ImpParam.ImpVias, 0);
    const QString saida = textprint::fromCp1252(cups.aguardarSaida("balcao-texto"));
    const QString hoje = QDate::currentDate().toString("dd/MM/yyyy");
    const QString copia = QStringList{
        "                RECIBO", "DATA " + hoje, "", "LOJA CENTRO", "AV BRASIL, 10", "", "12 - JOSE D AVILA", "123.456.789-00", "RUA DAS FLORES",
        "CAMPINAS - SP CEP 13000000", "", "", "      DOCUMENTO   VENCIMENTO      VLR. RECEB.",
        "     NF123     1  10/03/2024    1.250.000,00", "", "TOTAL BAIXADO:  1.250.000,00", "", "PAGAMENTO:",
        "DINHEIRO                      1.250.000,00", "RELACAO DE CHEQUES RECEBIDOS", "", "BANCO 001 - AG 0001 - CONTA 12345-6",
        "NRO 000123 - VALOR 50,00", "EMITENTE ANA SOUZA", "", "TROCO:", "DINHEIRO                          5,00",
        "PARCELAS DA RENEGOCIACAO DOCUMENTO RN900", "PARCELA  VENCIMENTO               VALORRN900",
        "1        15/04/2024               60,00", "2        15/05/2024               60,00", "", "", "",
        "     -----------------------------", "              ASSINATURA", "", "", "", "", "", "", "", "", "", ""}
                              .join("\r\n")
                          + "\r\n";
    EXPECT_EQ(saida.toStdString(), (copia + copia).toStdString());
}

// A receipt code that is not a number never reaches the statements.
TEST_F(ReciboTituloRec, BadReceiptCodeStops)
{
    chaves(3, 1);
    ImpParam.ImpReciboCodigo = "314 or 1=1";
    TDMPrint dm;
    EXPECT_THROW(dm.ReciboTituloRec(), std::runtime_error);
    EXPECT_FALSE(db.statements().join('\n').contains("RECEB_TIT"));
    EXPECT_EQ(saidas, 0);
}

// Two copies of the thermal receipt printed straight are two jobs. A queue
// that takes one job and refuses the next (a quota of one job's size) has the
// first copy on paper: the error says one of the two printed. A queue that
// refuses the first says only why, as nothing printed.
TEST_F(ReciboTituloRec, SecondCopyRefusedSaysOneOfTwoPrinted)
{
    CupsPrivado cups;
    CUPS_PRIVADO_EXIGIR(cups);
    ASSERT_TRUE(cups.adicionarFila("balcao-termica", true)) << cups.erro().toStdString();
    ASSERT_TRUE(cups.adicionarFila("balcao-parada", false, false)) << cups.erro().toStdString();
    ASSERT_TRUE(cups.umTrabalhoSo("balcao-termica")) << cups.erro().toStdString();
    chaves(2, 2);
    ImpParam.ImpDireto = true;
    TDMPrint dm;
    try {
        dm.ReciboTituloRec();
        ADD_FAILURE() << "the second copy was not refused";
    } catch (const ImpressaoParcial& e) {
        EXPECT_EQ(e.impressas, 1);
        EXPECT_EQ(e.vias, 2);
        EXPECT_EQ(e.parte, QString::fromUtf8("só 1 das 2 vias do recibo foi impressa"));
        EXPECT_TRUE(e.erro.startsWith(QString::fromUtf8("Não foi possível imprimir em \"balcao-termica\""))) << e.erro.toStdString();
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QString::fromUtf8("Só 1 das 2 vias do recibo foi impressa:\n")));
    }
    EXPECT_TRUE(cups.aguardarSaida("balcao-termica").startsWith("%PDF")) << cups.log().toStdString();

    ImpParam.ImpImpressora.clear();
    cups.adicionarFila("balcao-parada", true, false);
    chaves(2, 2);
    try {
        dm.ReciboTituloRec();
        ADD_FAILURE() << "a refusing queue printed";
    } catch (const ImpressaoParcial&) {
        ADD_FAILURE() << "nothing printed, yet told partly printed";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QString::fromUtf8("Não foi possível imprimir em \"balcao-parada\""))) << e.what();
    }
}

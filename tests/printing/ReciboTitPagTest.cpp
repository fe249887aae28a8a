// The receipt of a payment to a supplier: one page per settled payable, with
// the amount in words and the place and date the server writes.
#include "VendaDocumentoTeste.h"

#include "core/Unit_Imp_Padrao_Geral.h"
#include "platform/report/Report.h"

namespace {

// Fixture for the payable receipt: SetUp answers the payment query with two settled payables and
// captures the preview's report, so each test reads what was shown through texto and documento.
class ReciboTitPag : public ImpressaoJobsTeste {
protected:
    void SetUp() override
    {
        ImpressaoJobsTeste::SetUp();
        ImpParam.ImpEmpresa = "2";
        ImpParam.ImpDocumento = "55";
        // The preview dialog is intercepted, not shown: the handler keeps the report's name and
        // the text of its PDF, then rejects so the print call returns; texto stays empty when no
        // preview opens.
        operador.onModal("TFrm_Imp_Padrao_Geral", [this](QDialog& d) {
            const report::Report& r = *static_cast<TFrm_Imp_Padrao_Geral&>(d).PP_Relatorio;
            documento = r.documentName();
            texto = PdfTexto(r.toPdf(false), pasta.filePath("recibo.pdf"));
            return int(QDialog::Rejected);
        });
        // Any statement containing this text gets these two rows; the second has an empty
        // TITPAGORDEM, so its REF ends in a space after the document number.
        db.on("FROM TIT_PAG_BAIXA S")
            .rows({"VALTOTAL", "TITPAGNUMDOC", "CLIENOME", "TITPAGORDEM", "TITPAGOBS", "valor", "FORMPAGTIPO", "tipd", "doc", "EMPFANTASIA",
                   "datext", "REF"},
                  {{"1250.00", "NF 881", "DISTRIBUIDORA D'OESTE LTDA", "1/2", "", "um mil, duzentos e cinquenta reais", "BOLETO", "CNPJ",
                    "12.345.678/0001-90", "LOJA CENTRO", "CAMPINAS 12 de março de 2024", "Referente ao pagamento de BOLETO Nº NF 881 1/2"},
                   {"80.50", "NF 882", "JOÃO DA SILVA", "", "", "oitenta reais e cinquenta centavos", "DINHEIRO", "CPF", "123.456.789-00",
                    "LOJA CENTRO", "CAMPINAS 12 de março de 2024", "Referente ao pagamento de DINHEIRO Nº NF 882 "}});
    }

    QString texto, documento;
};

} // namespace

// Each settled payable of the payment on a page of its own, in the report output.
TEST_F(ReciboTitPag, OnePagePerSettledPayable)
{
    TDMPrint dm;
    dm.ImprimirReciboTitPag();
    ConferirGolden("ReciboTitPag.sql", Registro(db.calls()));
    EXPECT_EQ(documento, "Recibo de pagamento");
    // Pages are split on form feeds, and SkipEmptyParts drops the empty piece after the last one,
    // so two payables should give at least two pages.
    const QStringList paginas = texto.split('\f', Qt::SkipEmptyParts);
    ASSERT_GE(paginas.size(), 2) << texto.toStdString();
    struct Pagina {
        std::vector<const char*> textos;
    };
    const Pagina esperadas[] = {
        {{"RECIBO", "VALOR", "1.250,00", "Recebi (emos) de LOJA CENTRO", "a quantia de um mil, duzentos e cinquenta reais",
          "Referente ao pagamento de BOLETO Nº NF 881 1/2", "Para os devidos efeitos assino o presente", "CAMPINAS 12 de março de 2024",
          "EMITENTE", "DISTRIBUIDORA D'OESTE LTDA", "CNPJ: 12.345.678/0001-90"}},
        {{"RECIBO", "80,50", "a quantia de oitenta reais e cinquenta centavos", "JOÃO DA SILVA", "CPF: 123.456.789-00"}},
    };
    // Only the first two pages are checked, matched in order to the two rows.
    for (int i = 0; i < 2; ++i)
        for (const char* t : esperadas[i].textos)
            EXPECT_TRUE(paginas[i].contains(QString::fromUtf8(t))) << i << t << "\n" << paginas[i].toStdString();
    // Each page holds only its own payable: the second payee's name must not appear on the first
    // page.
    EXPECT_FALSE(paginas[0].contains("JOÃO DA SILVA"));
    // Without the direct flag the receipt goes to the preview only, so no job reaches a printer.
    EXPECT_TRUE(jobs.empty());
}

// Printed at once: one PDF job on the chosen printer.
TEST_F(ReciboTitPag, DirectPrintIsOneJob)
{
    ImpParam.ImpDireto = true;
    ImpParam.ImpImpressora = "balcao-a4";
    TDMPrint dm;
    dm.ImprimirReciboTitPag();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].printer, "balcao-a4");
    // The job holds PDF bytes; their text shows the first amount with Brazilian separators,
    // 1250.00 becoming 1.250,00.
    EXPECT_TRUE(PdfTexto(jobs[0].data, pasta.filePath("direto.pdf")).contains("1.250,00"));
    EXPECT_TRUE(texto.isEmpty());
}

// Codes that are not numbers reach no statement; a server error reaches the caller.
TEST_F(ReciboTitPag, BadCodesOrServerErrorStop)
{
    TDMPrint dm;
    // Injected text, an empty code and a quote must each throw runtime_error, and the check below
    // confirms that none of them produced a statement.
    for (const char* c : {"55 or 1=1", "", "5'5"}) {
        ImpParam.ImpDocumento = c;
        EXPECT_THROW(dm.ImprimirReciboTitPag(), std::runtime_error) << c;
    }
    EXPECT_TRUE(db.statements().isEmpty());
    ImpParam.ImpDocumento = "55";
    // The rule now answers with a server error instead of rows; it must reach the caller, and no
    // preview opens.
    db.on("FROM TIT_PAG_BAIXA S").error("Invalid object name 'dbo.Extenso'");
    EXPECT_ANY_THROW(dm.ImprimirReciboTitPag());
    EXPECT_TRUE(texto.isEmpty());
}

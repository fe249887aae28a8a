// The carnê of a sale and of a title: the layout by switch 56, the cash receipt
// whose open instalments it prints, its coupons read back from the PDF, the
// customer code's barcode decoded, and each refusal.
#include "VendaDocumentoTeste.h"

#include "core/Unit_Imp_Padrao_Geral.h"
#include "platform/report/Report.h"

namespace {

class Carne : public ImpressaoJobsTeste {
protected:
    void SetUp() override
    {
        ImpressaoJobsTeste::SetUp();
        ImpParam.ImpEmpresa = "2";
        ImpParam.ImpPedido = "1500";
        operador.onModal("TFrm_Imp_Padrao_Geral", [this](QDialog& d) {
            const report::Report& r = *static_cast<TFrm_Imp_Padrao_Geral&>(d).PP_Relatorio;
            largura = r.pageSetup().sizeMm.width();
            documento = r.documentName();
            pdf = pasta.filePath("carne.pdf");
            EXPECT_TRUE(r.writePdf(pdf));
            texto = PdfArquivoTexto(pdf);
            ++saidas;
            return int(QDialog::Rejected);
        });
    }
    void chave56(const QVariant& valor) { db.on("CODIGO=56").row({"ABILIT", "VALOR"}, {"S", valor}); }
    void recibos(const std::vector<QVariantList>& linhas) { db.on("FROM CAIXA_RECEB_PEDIDO").rows({"CODIGO", "EMPCOD"}, linhas); }
    void parcelas(const QString& recibo, int n)
    {
        std::vector<QVariantList> l;
        for (int i = 1; i <= n; ++i)
            l.push_back({QString::number(i), "NF 700", QDate(2025, 3 + i, 10), QDate(2025, 3, 10), "100.00", "95.50", "JOSÉ D'ÁVILA", 4321,
                         "123.456.789-00", "LOJA CENTRO"});
        db.on("Where CAIREC=" + recibo + " ")
            .rows({"PARCTITREC", "TITRECNUMDOC", "PARTITRECVENC", "TITRECDATA", "PARTITRECVAL", "PARTITRECSALDPG", "CLIENOME", "CLIECODIGO",
                   "CLIECPF", "EMPFANTASIA"},
                  l);
    }

    QString texto, pdf, documento;
    double largura = 0;
    int saidas = 0;
};

} // namespace

// Switch 56 VALOR 0 is landscape, any other value portrait; the coupons show
// the instalment, the payer and the customer code as a barcode.
TEST_F(Carne, LayoutBySwitch56)
{
    recibos({{88, 2}});
    parcelas("88", 2);
    struct Caso {
        QVariant valor;
        double largura;
    };
    for (const Caso& c : {Caso{0, 297}, Caso{1, 210}, Caso{7, 210}}) {
        chave56(c.valor);
        TDMPrint dm;
        dm.Carne();
        EXPECT_EQ(largura, c.largura) << c.valor.toInt();
    }
    ConferirGolden("Carne.sql", Registro(db.calls()).section("-- ADOCExecut", -1));
    EXPECT_EQ(documento, "Carne");
    EXPECT_EQ(ImpParam.ImpDocumento, "88");
    for (const char* t : {"RECIBO DO SACADO", "CEDENTE", "LOJA CENTRO", "10/04/2025", "10/05/2025", "NF 700", "95,50", "JOSÉ D'ÁVILA",
                          "123.456.789-00", "DATA DE EMISSÃO", "10/03/2025", "LOCAL DE PAGAMENTO", "(=) VALOR COBRADO", "CODIGO DO CLIENTE",
                          "4321", "AUTENTICAÇÃO MECANICA", "Instruções (Todas informações deste bloqueto são de exclusiva responsabilidade do cedente"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
    EXPECT_TRUE(PdfCodigosLidos(pdf, pasta.filePath("carne")).contains("CODE-128:4321"));
    EXPECT_TRUE(operador.messages().empty());
}

// A sale with two cash receipts prints the first that has open instalments.
TEST_F(Carne, FirstReceiptWithOpenInstalments)
{
    chave56(1);
    recibos({{87, 2}, {88, 3}});
    parcelas("87", 0);
    parcelas("88", 1);
    TDMPrint dm;
    dm.Carne();
    EXPECT_EQ(saidas, 1);
    EXPECT_EQ(ImpParam.ImpDocumento, "88");
    const QString lote = db.statements().join('\n');
    EXPECT_TRUE(lote.contains("Where CAIREC=87 and T.EMPCODIGO=2 and ISNULL(GERABOLETO,'N')='N' AND PARTITRECABFEC='A' Order by PARTITRECVENC"));
    EXPECT_TRUE(lote.contains("Where CAIREC=88 and T.EMPCODIGO=3 "));
}

// No cash receipt, no open instalment, no switch 56, a server error: each told
// (or, without the switch, nothing printed), and the next carnê is not refused.
TEST_F(Carne, Refusals)
{
    struct Caso {
        const char* nome;
        std::function<void(FakeDatabase&)> preparar;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"sem recibo", [](FakeDatabase& db) { db.on("FROM CAIXA_RECEB_PEDIDO").rows({"CODIGO", "EMPCOD"}, {}); }, "Venda aguardado faturamento!"},
        {"sem parcelas", [](FakeDatabase& db) { db.on("FROM CAIXA_RECEB_PEDIDO").rows({"CODIGO", "EMPCOD"}, {{88, 2}}); }, "Nenhum titulo localizado!"},
        {"sem a chave 56", [](FakeDatabase& db) { db.on("CODIGO=56").rows({"ABILIT", "VALOR"}, {}); }, ""},
        {"erro do servidor", [](FakeDatabase& db) { db.on("FROM CAIXA_RECEB_PEDIDO").error("Timeout expired"); },
         "Problema na impressão do carne!\nTimeout expired"},
    };
    for (const Caso& c : casos) {
        db.clearRules();
        operador.clear();
        chave56(1);
        parcelas("88", 0);
        c.preparar(db);
        TDMPrint dm;
        dm.Carne();
        EXPECT_EQ(saidas, 0) << c.nome;
        if (*c.mensagem) {
            ASSERT_EQ(operador.messages().size(), 1u) << c.nome;
            EXPECT_EQ(operador.messages()[0].texto.toStdString(), c.mensagem) << c.nome;
        } else {
            EXPECT_TRUE(operador.messages().empty()) << c.nome;
        }
    }
    // Refused once for a missing switch, the next carnê with the switch prints.
    db.clearRules();
    chave56(1);
    recibos({{88, 2}});
    parcelas("88", 1);
    TDMPrint dm;
    dm.Carne();
    EXPECT_EQ(saidas, 1);
}

// A carnê of one title: the instalments the typed title and company select,
// nothing added; printed at once, one job.
TEST_F(Carne, CarneOfATitle)
{
    chave56(0);
    db.on("Where T.TITREC=315 and T.EMPCODIGO=2 ")
        .rows({"PARCTITREC", "TITRECNUMDOC", "PARTITRECVENC", "TITRECDATA", "PARTITRECVAL", "PARTITRECSALDPG", "CLIENOME", "CLIECODIGO", "CLIECPF",
               "EMPFANTASIA"},
              {{"1", "NF 900", QDate(2025, 4, 10), QDate(2025, 3, 10), "50.00", "50.00", "ANA", 9, "", "LOJA CENTRO"}});
    ImpParam.ImpCarneFiltro = {315, 2};
    ImpParam.ImpDireto = true;
    TDMPrint dm;
    dm.CarneTitulo();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(PdfTexto(jobs[0].data, pasta.filePath("titulo.pdf")).contains("NF 900"));
    EXPECT_TRUE(db.statements().join('\n').contains(
        "Where T.TITREC=315 and T.EMPCODIGO=2 Order by CLIENOME,TITRECNUMDOC,PARTITRECVENC"));
    ImpParam.ImpCarneFiltro = {};
    dm.CarneTitulo();
    EXPECT_EQ(jobs.size(), 1u);
    ASSERT_EQ(operador.messages().size(), 1u);
    EXPECT_TRUE(operador.messages()[0].texto.startsWith("Problema na impressão do carne!"));
}

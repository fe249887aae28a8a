// Product labels: the bar code drawn by its length (read back from the printed
// page with zbarimg), the size position after it on the layouts that carry it,
// the price texts, the parameters bound, and a code without a layout.
#include "ImpressaoTeste.h"

#include "printing/UDMPrintEtiquetas.h"

#include <QDir>

namespace {

class Etiquetas : public ImpressaoTeste {
protected:
    void SetUp() override
    {
        ImpressaoTeste::SetUp();
        Sessao.EmpFantasia = "LOJA CENTRO";
        saidaLer();
        db.on("master.dbo.spt_values")
            .rows({"cod_barra", "cod_grade", "nome", "tamanho", "grade", "qtd", "valor", "vlr_par", "vlr_av", "cor", "referencia", "marca", "volume",
                   "locaLiza"},
                  {{"7891000100103", "789100010010300", "CAMISETA BRANCA", "", "00", 1, "90.00", QString::fromUtf8("3X R$\u00a030,00"), "85.00",
                    "BRANCO", "REF1", "MALHA", "1", "A1"},
                   {"ABC123456", "ABC12345605", "BERMUDA JEANS", "M", "05", 1, "120.00", QString::fromUtf8("3X R$\u00a040,00"), "110.00", "AZUL",
                    "REF2", "JEANS", "1", "B2"}});
        ImpParam.ImpEmpresa = "2";
        ImpParam.ImpEtiquetaCompra = "321";
        ImpParam.ImpEtiquetaParcelas = 3;
        ImpParam.ImpEtiquetaValor = "S";
    }
};

} // namespace

// The bar code rule of each layout family, read back from the page.
TEST_F(Etiquetas, BarCodesDecodeAsTheirLengthSays)
{
    struct Caso {
        int modelo;
        QStringList codigos;
    };
    const std::vector<Caso> casos{
        {31, {"CODE-128:ABC123456", "EAN-13:7891000100103"}},
        {32, {"CODE-128:ABC12345605", "EAN-13:7891000100103"}},
        {35, {"CODE-128:ABC12345605", "EAN-13:7891000100103"}},
        {19, {"CODE-128:789100010010300", "CODE-128:ABC12345605"}},
        {36, {}},
    };
    for (const Caso& c : casos) {
        saidas = 0;
        ImpParam.ImpEtiquetaModelo = c.modelo;
        TDMPrint dm;
        dm.EtiquetaProduto();
        ASSERT_EQ(saidas, 1) << c.modelo;
        EXPECT_EQ(CodigosLidos(pasta, 400), c.codigos) << c.modelo;
    }
    const QString t = saidaTexto.simplified();
    EXPECT_TRUE(t.contains("CAMISETA BRANCA")) << saidaTexto.toStdString();
    EXPECT_TRUE(t.contains("ABC123456")) << "layout 36 prints the code as text";
}

// Prices, instalment text and the label text of layout 30; the parameters bound;
// a code without a layout prints nothing.
TEST_F(Etiquetas, PricesParametersAndUnknownLayouts)
{
    ImpParam.ImpEtiquetaModelo = 30;
    ImpParam.ImpEtiquetaTexto = "Troca em 10 dias";
    ImpParam.ImpEtiquetaProduto = "55";
    ImpParam.ImpEtiquetaQuantidade = 5;
    ImpParam.ImpEtiquetaTamanho = "GG'X";
    ImpParam.ImpEtiquetaGrade = "07";
    TDMPrint dm;
    dm.EtiquetaProduto();
    const QString t = saidaTexto.simplified();
    for (const char* s : {"CAMISETA BRANCA", "R$ 90,00", "3X R$", "30,00", "Troca em 10 dias"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s << "\n" << saidaTexto.toStdString();
    const FakeCall q = db.callsWith("master.dbo.spt_values").at(0);
    EXPECT_EQ(q.binds, (QVariantList{qint64(321), qint64(2), 3, qint64(55), 5, "GG'X", "07", "S"}));
    EXPECT_FALSE(q.sql.contains("GG'X"));

    // One instalment: the instalment text is hidden on layout 30.
    ImpParam.ImpEtiquetaParcelas = 1;
    dm.EtiquetaProduto();
    EXPECT_FALSE(saidaTexto.contains("3X")) << saidaTexto.toStdString();

    for (const int modelo : {0, 20, 38}) {
        db.clearCalls();
        saidas = 0;
        ImpParam.ImpEtiquetaModelo = modelo;
        dm.EtiquetaProduto();
        EXPECT_EQ(saidas, 0) << modelo;
        EXPECT_TRUE(db.statements().isEmpty()) << modelo;
    }
}

// A 13-character code that is not a valid EAN-13 (a wrong check digit, letters)
// cannot be drawn as one: the label carries it as Code 128 instead of no bar code.
TEST_F(Etiquetas, ThirteenCharactersThatAreNoEan13PrintAsCode128)
{
    db.on("master.dbo.spt_values")
        .rows({"cod_barra", "cod_grade", "nome", "tamanho", "grade", "qtd", "valor", "vlr_par", "vlr_av", "cor", "referencia", "marca", "volume",
               "locaLiza"},
              {{"7891000100104", "789100010010400", "CAMISETA BRANCA", "", "00", 1, "90.00", "", "85.00", "BRANCO", "REF1", "MALHA", "1", "A1"},
               {"REF-000123-AZ", "REF-000123-AZ05", "BERMUDA JEANS", "M", "05", 1, "120.00", "", "110.00", "AZUL", "REF2", "JEANS", "1", "B2"}});
    ImpParam.ImpEtiquetaModelo = 33;
    TDMPrint dm;
    dm.EtiquetaProduto();
    ASSERT_EQ(saidas, 1);
    EXPECT_EQ(CodigosLidos(pasta, 400), (QStringList{"CODE-128:7891000100104", "CODE-128:REF-000123-AZ"}));
}

TEST(EtiquetaCodigo, ByLengthAndLayout)
{
    struct Caso {
        int layout;
        QString codigo, grade;
        bool ean;
        QString dados;
    };
    for (const Caso& c : {Caso{31, "7891000100103", "05", true, "7891000100103"}, Caso{31, "789100010010", "05", false, "789100010010"},
                          Caso{33, "78910001001034", "05", false, "7891000100103405"}, Caso{33, "7891000100103", "05", true, "7891000100103"},
                          Caso{37, "12345", "05", false, "12345"}, Caso{19, "7891000100103", "05", false, "COD-GRADE"},
                          Caso{31, "7891000100104", "05", false, "7891000100104"}, Caso{33, "789100010010A", "05", false, "789100010010A"},
                          Caso{31, "2000000000015", "05", true, "2000000000015"}}) {
        const EtiquetaCodigo e = EtiquetaCodigoDe(c.layout, c.codigo, c.grade, "COD-GRADE");
        EXPECT_EQ(e.ean13, c.ean) << c.layout << c.codigo.toStdString();
        EXPECT_EQ(e.dados, c.dados) << c.layout << c.codigo.toStdString();
    }
}

// Which printer a document goes to: the company's printer checked against the
// workstation's printers, and the [Delivery] printers with their fall-backs.
#include "ImpressaoTeste.h"
#include "platform/textprint/TextPrint.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class Impressoras : public textprint::PrinterRegistry {
public:
    QStringList lista;
    QString padrao;
    QStringList names() override { return lista; }
    bool exists(const QString& n) override { return lista.contains(n); }
    QString defaultPrinter() override { return padrao; }
};

class ImpressorasTest : public ImpressaoTeste {
protected:
    void SetUp() override
    {
        ImpressaoTeste::SetUp();
        Sessao.EmpresaCodigo = 3;
        textprint::setPrinters(&impressoras);
    }
    void TearDown() override
    {
        textprint::setPrinters(nullptr);
        ImpressaoTeste::TearDown();
    }

    Impressoras impressoras;
};

} // namespace

// The configured printer when the workstation has it; the default printer when
// it has not; the name kept when there is no default printer at all.
TEST_F(ImpressorasTest, ConfiguredPrinterFallsBackToTheDefault)
{
    struct Caso { QString nomeimp1, anterior; QStringList lista; QString padrao, esperado; };
    const std::vector<Caso> casos{
        {"EPSON-TM20", "", {"EPSON-TM20", "HP"}, "HP", "EPSON-TM20"},
        {"SUMIU", "", {"HP"}, "HP", "HP"},
        {"SUMIU", "", {}, "", "SUMIU"},
        {"", "", {"HP"}, "HP", "HP"},
        {"", "EPSON-TM20", {"EPSON-TM20", "HP"}, "HP", "EPSON-TM20"},   // an empty setting keeps the last printer
        {"", "SUMIU", {"HP"}, "HP", "HP"},
    };
    for (const Caso& c : casos) {
        db.clearRules();
        db.clearCalls();
        impressoras.lista = c.lista;
        impressoras.padrao = c.padrao;
        ImpEst.ImpressoraPadrao = c.anterior;
        db.on("FROM PARAMPROG").rows({"NOMEIMP1"}, {{c.nomeimp1}});
        TDMPrint dm;
        dm.CarregarImpressoraPadrao();
        EXPECT_EQ(ImpEst.ImpressoraPadrao, c.esperado) << c.nomeimp1.toStdString() << " / " << c.anterior.toStdString();
        ASSERT_EQ(db.calls().size(), 1u);
        EXPECT_EQ(db.calls()[0].sql, "SELECT NOMEIMP1 FROM PARAMPROG WHERE EMPCODIGO=3");
        EXPECT_EQ(db.calls()[0].connection, "DMPrint.ADOCExecut");
    }
    EXPECT_TRUE(operador.messages().empty());
}

// [Delivery]: an empty kitchen or cash-report printer takes the cash printer;
// without a cash printer the default printer fills all three.
TEST_F(ImpressorasTest, DeliveryPrintersFallBack)
{
    struct Caso { QByteArray ini; QString cozinha, caixa, relCaixa; bool consultaBanco; };
    const std::vector<Caso> casos{
        {"[Delivery]\r\nImpressora_caixa=CAIXA\r\n", "CAIXA", "CAIXA", "CAIXA", false},
        {"[Delivery]\r\nImpressora_cozinha=COZ\r\nImpressora_caixa=CAIXA\r\nImpressora_rel_caixa=REL\r\n", "COZ", "CAIXA", "REL", false},
        {"[delivery]\r\nimpressora_cozinha=COZ\r\n", "COZ", "HP", "HP", true},
        {"", "HP", "HP", "HP", true},
    };
    impressoras.lista = {"HP"};
    impressoras.padrao = "HP";
    for (const Caso& c : casos) {
        db.clearCalls();
        ini(c.ini);
        db.on("FROM PARAMPROG").rows({"NOMEIMP1"}, {{""}});
        TDMPrint dm;
        dm.CarregarImpressorasDelivery();
        EXPECT_EQ(ImpEst.ImpressoraCozinha, c.cozinha);
        EXPECT_EQ(ImpEst.ImpressoraCaixa, c.caixa);
        EXPECT_EQ(ImpEst.ImpressoraRelCaixa, c.relCaixa);
        EXPECT_EQ(db.calls().size(), c.consultaBanco ? 1u : 0u);
    }
}

/*
 * Sets up the tests that print a sale. ImpressorasTeste plays the workstation's printer list, and
 * ImpressaoJobsTeste installs it with a sender that keeps each job instead of printing it.
 * VendaDocumentoTeste adds, on top of that, a logo file drawn at set-up and canned answers for
 * each query and procedure the sale print reads. Each SetUp calls its base first, so the printer
 * hooks are in place before any database rule is added. TearDown removes both hooks before the
 * base teardown runs, and cupsUsar hands both hooks back to the real path partway through a test.
 */
#pragma once
// A sale of company 2 as the print service reads it: header with a programmed
// delivery, two items, a returned item, instalments, the server's total lines,
// a vehicle; the company's logo; workstation printers of the test's own and
// the jobs they would get.
#include "ImpressaoTeste.h"
#include "platform/textprint/TextPrint.h"
#include "tests/support/PdfTexto.h"

#include <QFile>
#include <QImage>
#include <QPainter>

// Answers only from its two public fields, so a test can drop a printer or change the default by
// editing lista or padrao before printing.
class ImpressorasTeste : public textprint::PrinterRegistry {
public:
    // Names returned by names(); exists() checks membership here, so any name left out counts as
    // missing.
    QStringList lista{"balcao-a4", "balcao-termica"};
    // Returned as the default with no check against lista, so a test can set a default that
    // exists() rejects.
    QString padrao = "balcao-a4";
    QStringList names() override { return lista; }
    bool exists(const QString& n) override { return lista.contains(n); }
    QString defaultPrinter() override { return padrao; }
};

// The workstation's printers of the test's own and the jobs they get.
class ImpressaoJobsTeste : public ImpressaoTeste {
protected:
    void SetUp() override
    {
        ImpressaoTeste::SetUp();
        // Installed by address; TearDown sets it back to nullptr before the fixture member is
        // destroyed.
        textprint::setPrinters(&impressoras);
        // Keeps a copy of every job in the order sent and reports success, so no job reaches a
        // printer; the error-text pointer is never written.
        textprint::setSender([this](const textprint::Job& j, QString*) {
            jobs.push_back(j);
            return true;
        });
    }
    void TearDown() override
    {
        // Both hooks are cleared before the base TearDown, so the next test starts with the
        // default sender and registry.
        textprint::setSender({});
        textprint::setPrinters(nullptr);
        ImpressaoTeste::TearDown();
    }

    // From here on the jobs go to the real CUPS client (a private scheduler the
    // test started), and a preview tells the printer it starts on.
    void cupsUsar()
    {
        // Clearing both hooks sends later jobs through the default registry and sender.
        textprint::setPrinters(nullptr);
        textprint::setSender({});
        // Each preview is answered by noting the printer name it opened on and rejecting it, so
        // nothing prints from the preview.
        operador.onModal("QPrintPreviewDialog", [this](QDialog& d) {
            previa = static_cast<QPrintPreviewDialog&>(d).printer()->printerName();
            return int(QDialog::Rejected);
        });
    }

    ImpressorasTeste impressoras;
    // Filled by the sender in SetUp and never cleared within a test, so a second print adds to the
    // first one's jobs.
    std::vector<textprint::Job> jobs;
    QString previa;   // the printer the last preview started on
};

class VendaDocumentoTeste : public ImpressaoJobsTeste {
protected:
    void SetUp() override
    {
        ImpressaoJobsTeste::SetUp();
        // A red and blue logo, easy to find on the page.
        logo = pasta.filePath("LogoMarca.png");
        // The two 200×200 rectangles cover the whole 400×200 image, so the white fill never shows:
        // left half red, right half blue.
        QImage img(400, 200, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.fillRect(0, 0, 200, 200, Qt::red);
        p.fillRect(200, 0, 200, 200, Qt::blue);
        // Painting is finished before the save, so the file holds both rectangles.
        p.end();
        img.save(logo);

        // IMAGEM carries the path of the file just saved, so the print loads this logo.
        db.on("INDCLI").rows({"VENDEDOR", "INDCLI", "INDICADOR", "INFDESAV", "MARCA", "IMAGEM"}, {{"S", "N", "N", "N", "S", logo}});
        db.on("EMPNOME,EMPFANTASIA").rows({"EMPCODIGO", "EMPNOME", "EMPFANTASIA", "EMPCNPJ", "EMPENDERECO", "NUMERO", "EMPCIDADE", "EMPUF",
                                           "EMPCEP", "EMPFONE1", "EMPFONE2"},
                                          {{2, "TINTAS CENTRO LTDA", "LOJA CENTRO", "12.345.678/0001-90", "RUA DAS FLORES", "120",
                                            "CAMPINAS", "SP", "13000-000", "(19) 3232-1000", "(19) 99999-0000"}});
        // The programmed delivery goes into the header's ENTREGA column; the text is kept exactly
        // as written.
        cabecalho(QString::fromUtf8("Entraga programada para 20 De Dezembro de 2026"));
        db.on("VISDESCPSN").rows({"VISDESCPSN", "IMP_VENCIMENTO"}, {{"N", "S"}});
        // Item totals 379.80 and 24.50 add to 404.30, the header's SAIDVALPROD and the procedure's
        // SUBTOTAL.
        db.on("Order By SP.ITEM").rows({"ITEM", "PRODCODBARRA", "NOME", "FABRNOME", "SAIDPRODQUANT", "SAIDPRODUNID", "SAIDPRODVALUN",
                                        "VLR_UNIT", "VLRTOTAL", "DESCACRE", "VLR_AV", "TOT_AV", "LOCALIZ", "COR"},
                                       {{1, "7891000100103", QString::fromUtf8("TINTA ACRÍLICA BRANCA 18L"), "SUVINIL", "2.000", "LT",
                                         "199.90", "189.90", "379.80", "-20.00", "180.41", "360.81", "A1", "BRANCO"},
                                        {2, "7891000200209", QString::fromUtf8("ROLO DE LÃ 23CM"), "ATLAS", "1.000", "UN", "24.50",
                                         "24.50", "24.50", "0", "23.28", "23.28", "B2", ""}});
        // The pincel sold back: it appears again as the TIPO "1" row below, with a negative total
        // of -9.90.
        db.on("ORDER BY PRODNOME").rows({"PRODCODBARRA", "NOME", "SAIDPRODQUANT", "SAIDPRODUNID", "VLR_UNIT", "VLRTOTAL"},
                                        {{"7891000300305", "PINCEL 2POL", "1.000", "UN", "9.90", "9.90"}});
        db.on("Order By TIPO,ITEM").rows({"TIPO", "ITEM", "PRODCODBARRA", "DESCRICAO", "SAIDPRODQUANT", "SAIDPRODUNID", "VALUNIT", "TOTAL"},
                                         {{"0", 1, "7891000100103", QString::fromUtf8("TINTA ACRÍLICA BRANCA 18L SUPER LAVÁVEL ANTIMOFO ACETINADO"), "2.000", "LT",
                                           "189.90", "379.80"},
                                          {"0", 2, "7891000200209", QString::fromUtf8("ROLO DE LÃ 23CM"), "1.000", "UN", "24.50", "24.50"},
                                          {"1", 0, "7891000300305", "PINCEL 2POL", "1.000", "UN", "9.90", "-9.90"}});
        // The three instalments add to the sale's total: 130.00 + 130.00 + 134.40 = 394.40.
        db.on("ORDER BY PARCEL").rows({"PARCEL", "PARCVAL", "PARCVENC", "FORMPAGTIPO", "TITINT"},
                                      {{1, "130.00", "2027-01-12", "CARTAO", "N"},
                                       {2, "130.00", "2027-02-12", "CARTAO", "N"},
                                       {3, "134.40", "2027-03-12", "CARTAO", "N"}});
        // Columns but no rows, so the print finds no vehicle; the header's MAQCOD is null as well.
        db.on("FROM MAQUINAS").rows({"PLACA", "MARDES", "MODDES", "MAQANO", "CORDES", "ANOMOD"}, {});
        // Total lines as the server gives them: 404.30 less 9.90 gives 394.40, the header's
        // VLRTOTAL.
        db.proc("SP_IMPRESS_VENDA_TOTAL").rows({"DESCR", "VAL"}, {{"SUBTOTAL", "404.30"}, {"DESCONTO", "-9.90"}, {"TOTAL", "394.40"}});
        db.on("exec SP_VENDA_IMPRIMIR_RODAPE ").rows({"MENSAGEM"}, {{QString::fromUtf8("Obrigado pela preferência!")}});
        db.on("TIP_FORMULA=2").rows({"IMPRIMIR"}, {{"N"}});
        // Order, company and client numbers match the header row's PEDIDO 1500 and the company
        // row's code 2.
        ImpParam.ImpPedido = "1500";
        ImpParam.ImpEmpresa = "2";
        ImpParam.ImpCliente = "1";
    }
    // The header row; `entrega` is the programmed delivery text (empty: none).
    void cabecalho(const QString& entrega, const QString& tipo = "VENDA", const QString& vendav = "N")
    {
        // One row with a single copy (QVIAS 1) and no vehicle (MAQCOD null); the last three
        // parameters fill TIPSAIDNOME, ENTREGA and VENDAV.
        db.on("VENDSTAT='S'").rows(
            {"PEDIDO", "CODVENDA", "CLIENTE", "DOCUMENTO", "CLIECODIGO", "CLIEENDERECO", "CLIEBAIRRO", "CLIECIDADE", "CLIEUF", "CLIECEP",
             "COMPLENDER", "PONTOREF", "CLIEFONE1", "COMPLEMENTO", "VENDENOME", "INDICADOR", "TIPSAIDNOME", "DAT", "HORA", "SAIDATA",
             "ENTREGA", "SAIDOBS", "RETIRADPOR", "ORCASN", "VALDESCADI", "SAIDVALDESC", "SAIDVALPROD", "VLRTOTAL", "QVIAS", "MAQCOD",
             "VENDAV", "VALIDNOME", "DESCSER", "TEXTOIMPREVENDA", "ENDENTREG", "MAQHORTRAB"},
            {{1500, QString::fromUtf8("Nº 1500"), QString::fromUtf8("88 - MARIA D'ÁVILA"), "C.P.F. 123.456.789-09", 88,
              "RUA DO CAMPO, 45", "JARDIM IPE", "CAMPINAS", "SP", "13010-000", "APTO 12", "PERTO DA PADARIA", "(19) 98888-7777",
              "CAMPINAS - SP - CEP 13010-000", "JOSE VENDEDOR", "", tipo, "12/12/2026", "10:15:00", "2026-12-12 10:15:00", entrega,
              "ENTREGAR A TARDE", "MARIA", "N", "0", "0", "404.30", "394.40", 1, QVariant(), vendav, "", "", "", "", 0}});
    }

    // Path of the logo inside pasta, written in SetUp and returned by the IMAGEM column.
    QString logo;
};

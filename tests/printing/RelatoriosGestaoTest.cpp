// The management reports: a sale's items for serial numbers, the purchased
// products, the sales by month, the production sheets, the weighing ticket and
// the product photo list. Statements fixed by golden texts, every outside value
// bound or read as a number first, what the report output shows, and each
// answer of the server (rows, none, an error).
#include "ImpressaoTeste.h"

#include "core/UFunctions.h"
#include "platform/ui/Ui.h"
#include "printing/UDMPrintRelatorios.h"

#include <QImage>

namespace {

class RelatoriosGestao : public ImpressaoTeste {
protected:
    void SetUp() override
    {
        ImpressaoTeste::SetUp();
        Sessao.EmpFantasia = "LOJA CENTRO";
        Sessao.UsuarioCodigo = 7;
        saidaLer();
    }
    // What a caller's event guard shows when the print stops.
    QString protegido(const std::function<void()>& f)
    {
        const size_t antes = operador.messages().size();
        ui::Protegido(f);
        return operador.messages().size() > antes ? operador.last() : QString();
    }
    // The pictures in the report output's PDF.
    int imagens()
    {
        QProcess p;
        p.start("pdfimages", {"-list", pasta.filePath("saida.pdf")});
        p.waitForFinished(30000);
        return int(QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).size()) - 2;
    }
};

} // namespace

// The serial-number list: the sale's title, one ruled line per item with the
// serial number left blank, the procedure called with the codes as numbers.
TEST_F(RelatoriosGestao, SerialNumberListLeavesTheNumberBlank)
{
    db.on("CODIGO=175").rows({"VENDEDOR", "INDCLI", "INDICADOR", "INFDESAV", "MARCA", "IMAGEM"}, {{"N", "N", "N", "N", "N", ""}});
    db.on("VENDSTAT='S'").rows({"PEDIDO", "SAIDATA", "TIPSAIDNOME", "CLIENTE", "VENDENOME", "ORCASN", "QVIAS", "VALDESCADI", "SAIDVALDESC"},
                               {{1500, QDate(2026, 12, 10), "VENDA A VISTA", "88 - ANA D'ÁVILA", "CARLOS", "N", 1, "0", "0"}});
    db.proc("SP_VENDA_PRODUTO_REL_LISTAR_QUANT")
        .rows({"ITEM", "PRODCODBARRA", "PRODNOME", "SAIDPRODQUANT"},
              {{1, "7891000100103", "NOTEBOOK 15", "1.000"}, {2, "7891000100110", "MONITOR 24", "1.000"}});
    ImpParam.ImpPedido = "1500";
    ImpParam.ImpEmpresa = "2";
    TDMPrint dm;
    dm.RelListNroSerie();
    const QString t = saidaTexto.simplified();
    for (const char* s : {"Nro 1500 VENDA A VISTA Data 10/12/2026", "Cliente 88 - ANA D'ÁVILA", "Vendedor CARLOS",
                          "Código de barras Descrição Número de serie"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s << "\n" << saidaTexto.toStdString();
    // Nothing printed after the name: the number is written by hand.
    QStringList linhas;
    for (const QString& l : saidaTexto.split('\n'))
        if (l.simplified().startsWith("78910001001")) linhas << l.simplified();
    EXPECT_EQ(linhas, (QStringList{"7891000100103 NOTEBOOK 15", "7891000100110 MONITOR 24"}));
    const FakeCall sp = db.callsTo("SP_VENDA_PRODUTO_REL_LISTAR_QUANT").at(0);
    EXPECT_EQ(sp.input("EMP"), QVariant(qint64(2)));
    EXPECT_EQ(sp.input("COD"), QVariant(qint64(1500)));

    // A code that is no number, or a sale the header does not find, stops before the list.
    db.clearCalls();
    saidas = 0;
    ImpParam.ImpPedido = "1500; drop table SAIDA";
    EXPECT_TRUE(protegido([&] { dm.RelListNroSerie(); }).startsWith(QString::fromUtf8("Pedido inválido"))) << operador.last().toStdString();
    ImpParam.ImpPedido = "1501";
    db.on("VENDSTAT='S'").rows({"PEDIDO"}, {});
    EXPECT_EQ(protegido([&] { dm.RelListNroSerie(); }), QString::fromUtf8("Venda 1501 não encontrada para impressão."));
    EXPECT_TRUE(db.callsTo("SP_VENDA_PRODUTO_REL_LISTAR_QUANT").empty());
    EXPECT_EQ(saidas, 0);
}

// The purchased products: the typed filter bound, the list with its totals
// and count, a product without quantity never dividing by zero; nothing found
// and a failing server each answered with their own message.
TEST_F(RelatoriosGestao, PurchasedProductsWithTheirAnswers)
{
    ImpRelatorioFiltro.empresa = 3;
    ImpRelatorioFiltro.dataInicial = QDate(2026, 11, 1);
    ImpRelatorioFiltro.dataFinal = QDate(2026, 11, 30);
    ImpRelatorioFiltro.pessoa = 40;
    ImpRelatorioFiltro.dataDoPedido = true;
    ImpParam.ImpRelatorioContagem = 12;
    db.on("GROUP BY P.PRODNOME")
        .rows({"NOME", "CODBARRA", "CODFABRICANTE", "QUANT_ENT", "QUANTIDADE", "VAL_UNI", "VAL_DESC", "VAL_TOTAL", "DAT_ENTRADA", "VAL_CUSTO",
               "VAL_CMED", "VALFRET"},
              {{"ROLO DE LA", "789100", "R1", 2, "10.000", "12.50", "5.00", "125.00", QDate(2026, 11, 20), "11.0000", "11.0000", "8.00"},
               {"TINTA ACRILICA", "789200", "T1", 1, "4.000", "150.00", "0", "600.00", QDate(2026, 11, 21), "140.0000", "140.0000", "20.00"}});
    TDMPrint dm;
    dm.RelProdutoCompQuantVal();
    const QString t = saidaTexto.simplified();
    for (const char* s : {"Relatório de Produtos comprados", "ROLO DE LA 789100 20/11/2026 2 10,000 12,50 5,00 125,00 8,00 11,00",
                          "Produtos: 2 14,000 5,00 725,00 28,00", "Contagem: 12"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s << "\n" << saidaTexto.toStdString();
    const FakeCall q = db.callsWith("GROUP BY P.PRODNOME").at(0);
    ConferirGolden("ProdutosComprados.sql", Registro({q}));
    EXPECT_EQ(q.binds, (QVariantList{7, qint64(3), QDateTime(QDate(2026, 11, 1), QTime(0, 0)), QDateTime(QDate(2026, 12, 1), QTime(0, 0)), qint64(40)}));

    struct Caso {
        const char* nome;
        std::function<void()> resposta;
        const char* mensagem;
    };
    const std::vector<Caso> casos{
        {"nada", [&] { db.on("GROUP BY P.PRODNOME").rows({"NOME"}, {}); }, "Nenhum registro encontrado para o relatório de produtos comprados!"},
        {"erro", [&] { db.on("GROUP BY P.PRODNOME").error("Divide by zero error encountered."); },
         "Problema na impressão do relatório de produtos comprados!"},
    };
    for (const Caso& c : casos) {
        db.clearRules();
        c.resposta();
        saidas = 0;
        EXPECT_EQ(protegido([&] { dm.RelProdutoCompQuantVal(); }), QString::fromUtf8(c.mensagem)) << c.nome;
        EXPECT_EQ(operador.messages().back().icone, ui::Icone::Informacao) << c.nome;
        EXPECT_EQ(saidas, 0) << c.nome;
    }
}

// Sales by month: month and value always; cost, profit and margin only when
// asked; the filter bound and cancelled sales and quotes left out.
TEST_F(RelatoriosGestao, MonthlySalesShowCostOnlyWhenAsked)
{
    db.on("ORDER BY MES").rows({"MES", "VALOR", "CUSTO", "LUCRO", "MARGE"},
                               {{"2026/11", "1000.00", "600.00", "400.00", "40.00"}, {"2026/12", "2000.00", "1750.00", "250.00", "12.5"}});
    ImpRelatorioFiltro.empresa = 2;
    ImpRelatorioFiltro.dataInicial = QDate(2026, 11, 1);
    ImpParam.ImpRelatorioCabecalho = "LOJA CENTRO - VENDAS";
    ImpParam.ImpRelatorioSubtitulo = "Novembro e dezembro";
    TDMPrint dm;
    for (const bool custo : {false, true}) {
        ImpParam.ImpMostrarCusto = custo;
        dm.ImprimirVendaAgrupMes();
        const QString t = saidaTexto.simplified();
        for (const char* s : {"LOJA CENTRO - VENDAS", "Novembro e dezembro", "Mês Valor Vendas"})
            EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s << "\n" << saidaTexto.toStdString();
        if (custo) {
            for (const char* s : {"Valor Custo Valor Lucro Margem", "2026/11 1.000,00 600,00 400,00 40,0%", "2026/12 2.000,00 1.750,00 250,00 12,5%",
                                  "Total 3.000,00 2.350,00 650,00"})
                EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s << "\n" << saidaTexto.toStdString();
        } else {
            EXPECT_TRUE(t.contains("2026/12 2.000,00")) << saidaTexto.toStdString();
            EXPECT_TRUE(t.contains("Total 3.000,00")) << saidaTexto.toStdString();
            for (const char* s : {"Custo", "Lucro", "Margem", "1.750,00", "12,5%"}) EXPECT_FALSE(t.contains(s)) << s;
        }
    }
    const FakeCall q = db.callsWith("ORDER BY MES").at(0);
    ConferirGolden("VendaMes.sql", Registro({q}));
    EXPECT_EQ(q.binds, (QVariantList{qint64(2), QDateTime(QDate(2026, 11, 1), QTime(0, 0))}));
}

// The outsourcing sheets: one per code, the stage stubs the sheet carries,
// the Code 39 of the sheet number readable; a code list that is not a list
// of numbers stops before any statement.
TEST_F(RelatoriosGestao, OutsourcingSheetsAndTheirStubs)
{
    db.on("from FICHA").rows({"cod_ficha", "CLIENOME", "dat_cad", "cod_ped", "descricao", "quant_incial"},
                             {{345, "BANCA DA MARIA", QDate(2026, 12, 1), 1500, "SAPATO SOCIAL PRETO 38", "120"}});
    ImpParam.ImpFichaCodigos = "345";
    ImpParam.ImpFichaEtapa1 = "CORTE";
    ImpParam.ImpFichaEtapa2 = "ACABAMENTO";
    TDMPrint dm;
    struct Caso {
        const char* nome;
        void (TDMPrint::*ficha)();
        QStringList etapas;
    };
    const std::vector<Caso> casos{{"uma", &TDMPrint::ImprimirFicha1, {"CORTE"}}, {"duas", &TDMPrint::ImprimirFicha2, {"CORTE", "ACABAMENTO"}}};
    for (const Caso& c : casos) {
        (dm.*c.ficha)();
        const QString t = saidaTexto.simplified();
        for (const char* s : {"FICHA DE PRODUÇÃO", "Nº 345", "Nome BANCA DA MARIA", "Quantidade 120,000 Data 01/12/2026", "SAPATO SOCIAL PRETO 38"})
            EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << c.nome << ": " << s << "\n" << saidaTexto.toStdString();
        for (const QString& e : c.etapas) EXPECT_TRUE(t.contains(e + QString::fromUtf8(" Nº 345 Data"))) << c.nome << ": " << e.toStdString();
        EXPECT_EQ(saidaTexto.count("Assinatura"), c.etapas.size()) << c.nome;
        // zbarimg reads a symbol once however often a page repeats it.
        EXPECT_EQ(CodigosLidos(pasta, 300), QStringList{"CODE-39:345"}) << c.nome;
    }
    EXPECT_TRUE(db.callsWith("from FICHA").at(0).sql.contains("where cod_ficha in(345)"));

    ImpParam.ImpFichaCodigos = " 12, 15 ,";
    dm.ImprimirFicha1();
    EXPECT_TRUE(db.calls().back().sql.contains("where cod_ficha in(12,15)")) << db.calls().back().sql.toStdString();
    db.clearCalls();
    saidas = 0;
    for (const char* codigos : {"1) or 1=1 --", "12,D'Ávila", ""}) {
        ImpParam.ImpFichaCodigos = codigos;
        EXPECT_FALSE(protegido([&] { dm.ImprimirFicha2(); }).isEmpty()) << codigos;
    }
    EXPECT_TRUE(db.calls().empty());
    EXPECT_EQ(saidas, 0);
}

// The production order: both halves of the page with the piece's data and
// its photo, read only from inside the photo folder.
TEST_F(RelatoriosGestao, ProductionOrderWithThePhotoFromItsFolder)
{
    QDir(pasta.path()).mkpath("fotos");
    QImage foto(40, 30, QImage::Format_RGB32);
    foto.fill(Qt::red);
    ASSERT_TRUE(foto.save(pasta.filePath("fotos/peca.png")));
    ASSERT_TRUE(foto.save(pasta.filePath("fora.png")));
    QFile cfg(pasta.filePath("configQX.sys"));
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
    cfg.write(("C:\\configQX=" + pasta.filePath("fotos")).toUtf8() + "\r\n");
    cfg.close();
    const QStringList colunas{"cod_ficha", "CLIENOME", "PRODNOME", "PRODCODBARRA", "PRODFOTO", "CORDES", "dat_cad", "cod_ped",
                              "descricao", "quant_incial", "NOMCOL", "PRODPESOB", "ATLICAC"};
    ImpParam.ImpFichaCodigos = "77";
    TDMPrint dm;
    struct Caso {
        const char* foto;
        int imagens;
    };
    for (const Caso& c : std::vector<Caso>{{"peca.png", 2}, {"../fora.png", 0}, {"", 0}}) {
        db.clearRules();
        db.on("from FICHA").rows(colunas, {{77, "CALCADOS BOM PASSO", "SOLADO 40", "SOL40", c.foto, "PRETA", QDate(2026, 12, 5), 1500, "", "300",
                                            "INVERNO", "0.450", "COLADA"}});
        dm.ImprimirFichaC();
        const QString t = saidaTexto.simplified();
        EXPECT_EQ(t.count(QString::fromUtf8("ORDEM DE SEVIÇO Nº 77")), 2) << saidaTexto.toStdString();
        for (const char* s : {"CALCADOS BOM PASSO", "SOLADO 40", "SOL40", "PRETA", "0,450", "300,000", "INVERNO", "COLADA", "05/12/2026"})
            EXPECT_EQ(t.count(QString::fromUtf8(s)), 2) << s << "\n" << saidaTexto.toStdString();
        EXPECT_EQ(imagens(), c.imagens) << c.foto;
    }
    EXPECT_TRUE(db.calls().back().sql.endsWith("where cod_ficha in(77)")) << db.calls().back().sql.toStdString();
}

// The photo a product names opens only inside the photo folder.
TEST_F(RelatoriosGestao, PhotoPathsStayInsideTheFolder)
{
    QDir(pasta.path()).mkpath("fotos/sub");
    for (const char* f : {"fotos/a.png", "fotos/sub/b.png", "segredo.png"}) {
        QFile arq(pasta.filePath(f));
        ASSERT_TRUE(arq.open(QIODevice::WriteOnly));
        arq.write("x");
    }
    ASSERT_TRUE(QFile::link(pasta.filePath("segredo.png"), pasta.filePath("fotos/atalho.png")));
    const QString fotos = pasta.filePath("fotos") + "/";
    const struct {
        const char* nome;
        const char* arquivo;   // below the test folder; null: refused
    } casos[] = {
        {"a.png", "fotos/a.png"}, {" sub\\b.png ", "fotos/sub/b.png"}, {"sub/../a.png", "fotos/a.png"},
        {"../segredo.png", nullptr}, {"sub/../../segredo.png", nullptr}, {"atalho.png", nullptr},
        {"/etc/passwd", nullptr}, {"sub", nullptr}, {"falta.png", nullptr}, {"", nullptr},
    };
    const QString raiz = QFileInfo(pasta.path()).canonicalFilePath() + "/";
    for (const auto& c : casos)
        EXPECT_EQ(FotoArquivoConfinado(fotos, c.nome), c.arquivo ? raiz + c.arquivo : QString()) << c.nome;
    const QString absoluto = pasta.filePath("fotos/a.png");
    EXPECT_EQ(FotoArquivoConfinado(fotos, absoluto), raiz + "fotos/a.png");
    EXPECT_TRUE(FotoArquivoConfinado(QString(), absoluto).isEmpty()) << "no folder set: no photo at all";
}

// The product photo list: every product with its photo when the folder has it.
TEST_F(RelatoriosGestao, ProductPhotoList)
{
    QDir(pasta.path()).mkpath("fotos");
    QImage foto(40, 30, QImage::Format_RGB32);
    foto.fill(Qt::blue);
    ASSERT_TRUE(foto.save(pasta.filePath("fotos/rolo.png")));
    QFile cfg(pasta.filePath("configQX.sys"));
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
    cfg.write(("C:\\configQX=" + pasta.filePath("fotos")).toUtf8());
    cfg.close();
    db.on("FROM PRODUTO").rows({"PRODCODBARRA", "PRODNOME", "PRODPRECVEND", "PRODFOTO"},
                               {{"789100", "ROLO DE LA", "24.50", "rolo.png"}, {"789200", "TINTA ACRILICA", "199.90", "tinta.png"},
                                {"789300", "PINCEL", "9.90", "../../etc/hostname"}});
    TDMPrint dm;
    dm.ImprimirProdutoFoto();
    const QString t = saidaTexto.simplified();
    for (const char* s : {"COD. DESCRIÇÃO PREÇO", "789100 ROLO DE LA 24,50", "789200 TINTA ACRILICA 199,90", "789300 PINCEL 9,90"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s << "\n" << saidaTexto.toStdString();
    EXPECT_EQ(imagens(), 1);
    EXPECT_EQ(db.callsWith("FROM PRODUTO").at(0).sql, ProdutoFotoSql);
}

// The weighing ticket: four copies of each row from one statement with the
// sale's codes bound, weights in whole kilos, the shop's phone on each.
TEST_F(RelatoriosGestao, WeighingTicketsOnePerCopy)
{
    db.on("EMPFONE1").rows({"EMPFANTASIA", "EMPFONE1"}, {{"AREIAS DO VALE", "(11) 4000-1234"}});
    std::vector<QVariantList> linhas;
    for (int via = 1; via <= 4; ++via)
        linhas.push_back({1500, QDateTime(QDate(2026, 12, 11), QTime(14, 30)), "AREIA MEDIA", "CONSTRUTORA ALFA", "JOAO", "8500", "23750.4", "15250.4",
                          "CARGA COBERTA", "ABC1D23", via, "01000-000", "SAO PAULO", "SP", "RUA UM, 10", "CENTRO", "FUNDOS", "2"});
    db.on("UNION").rows({"PEDIDO", "SAIDATA", "PRODNOME", "CLIENOME", "RETIRADPOR", "TARA", "BRUTO", "LIQUIDO", "SAIDOBS", "PLACA", "DESVIA",
                         "CLIECEP", "CLIECIDADE", "CLIEUF", "CLIEENDERECO", "CLIEBAIRRO", "COMPEND", "DESCQUANT"},
                        linhas);
    ImpParam.ImpPedido = "1500";
    ImpParam.ImpEmpresa = "2";
    TDMPrint dm;
    dm.ImprimiPesagemVenda();
    const QString t = saidaTexto.simplified();
    for (const char* s : {"AREIAS DO VALE", "Fone: (11) 4000-1234", "Tichet 1500", "11/12/2026 14:30", "Placa ABC1D23", "Motarista JOAO",
                          "Produto AREIA MEDIA", "Cliente CONSTRUTORA ALFA", "Endere~co RUA UM, 10 FUNDOS - CENTRO", "Cidade SAO PAULO / SP CEP 01000-000",
                          "8.500 kg 23.750 kg 15.250 kg", "Desconto por Umidade 2", "Observação CARGA COBERTA"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s << "\n" << saidaTexto.toStdString();
    for (int via = 1; via <= 4; ++via) EXPECT_EQ(t.count(QStringLiteral("Via %1").arg(via)), 1) << via;
    const FakeCall q = db.callsWith("UNION").at(0);
    ConferirGolden("PesagemVenda.sql", Registro({q}));
    EXPECT_EQ(q.binds, (QVariantList{qint64(1500), qint64(2)}));
}

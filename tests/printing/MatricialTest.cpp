// The dot-matrix sale form (model 6): the sale and quote layouts, their fill to
// the foot of the form, copies, collection sheets, the configurable form and
// the 40-column routes, as the bytes each print job carries.
#include "TextoImpressoTeste.h"

#include "tests/support/ConexaoVerificada.h"
#include "tests/support/CupsPrivado.h"

#include <QComboBox>
#include <QSpinBox>
#include <QTest>

namespace {

QList<QByteArray> Linhas(const QByteArray& b) { return b.split('\n'); }

int LinhaCom(const QList<QByteArray>& l, const QByteArray& texto)
{
    for (int i = 0; i < l.size(); ++i)
        if (l[i].contains(texto)) return i;
    return -1;
}

} // namespace

// Lines left before the totals: a counter past the form counts from the form it is on.
TEST(ImpPedidoPreenchimento, FillsToTheFootOfA33LineForm)
{
    const std::vector<std::pair<int, int>> casos{{26, 7}, {45, 21}, {33, 0}, {66, 33}, {65, 1}, {34, 32}, {20, 13}};
    for (const auto& [contador, linhas] : casos) EXPECT_EQ(ImpPedidoPreenchimento(contador), linhas) << contador;
}

// One item, two instalments, no indicator, no returns, no additional discount:
// the counter is 24 + 1 + 1, so 7 line ends follow the item row.
TEST_F(MatricialTeste, SaleLayoutOfOneItemAndTwoInstalments)
{
    const QString falha = imprimir();
    ASSERT_EQ(jobs.size(), 1u) << falha.toStdString();
    EXPECT_EQ(jobs[0].printer, "balcao-a4") << "the current printer";
    EXPECT_EQ(jobs[0].title, "VDOPrint Document");
    EXPECT_EQ(jobs[0].format, textprint::JobFormat::Raw);
    EXPECT_DOURADO("matricial-venda.prn", jobs[0].data);
    const QList<QByteArray> l = Linhas(jobs[0].data);
    const int item = LinhaCom(l, "7891000100103");
    ASSERT_GE(item, 0);
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(l.value(item + i), "\r") << i;
    EXPECT_TRUE(l.value(item + 8).endsWith(QByteArray(80, '-') + "\r"));
    // 31 lines on the form before the closing form feed.
    EXPECT_EQ(jobs[0].data.count("\r\n"), 31);
    EXPECT_TRUE(jobs[0].data.endsWith("\f\x1b@"));
    // Bound values, never composed: the company and the sale.
    const auto cab = db.callsWith("INNER JOIN VENDEDOR V");
    ASSERT_EQ(cab.size(), 1u);
    EXPECT_TRUE(cab[0].binds.contains(QVariant(qint64(1500))) || cab[0].binds.contains(QVariant(1500)));
    EXPECT_EQ(cab[0].connection, "ADOConnection1");
}

// Each copy is a print job of its own, ending with a form feed and the reset;
// a sale without a number of copies prints once.
TEST_F(MatricialTeste, CopiesAreSeparateDocuments)
{
    for (const auto& [qvias, esperado] : std::vector<std::pair<int, size_t>>{{3, 3}, {0, 1}}) {
        jobs.clear();
        cabecalho40({{"QVIAS", qvias}});
        imprimir();
        ASSERT_EQ(jobs.size(), esperado) << qvias;
        for (const textprint::Job& j : jobs) {
            EXPECT_EQ(j.data, jobs[0].data);
            EXPECT_TRUE(j.data.startsWith("\x1b" "C" "\x21" "\x1bO" "\x1b" "2"));
            EXPECT_TRUE(j.data.endsWith("\f\x1b@"));
            EXPECT_EQ(j.data.count('\f'), 1);
        }
    }
}

// A quote of a company with switch 202 on: product code and subgroup instead of
// barcode and description, "COR" instead of "MARCA", no location; the
// additional discount and the customer's credit print the total.
TEST_F(MatricialTeste, QuoteWithColours)
{
    chaves[202] = "S";
    cabecalho40({{"GERVEND", "N"}, {"TIPSAIDNOME", QString::fromUtf8("ORÇAMENTO")}, {"VALDESCADI", "10.00"}, {"VLRTOTAL", "369.80"}});
    db.on("SUBGRUPO SG").rows(
        {"PRODUTO", "SAIDPRODQUANT", "SAIDPRODUNID", "SAIDPRODVALUN", "SAIDPRODVALDESC", "PRODCODBARRA", "LOCALIZ", "CORDES", "FABRNOME",
         "SUBGNOME", "PROMOCAO", "DESCRICAO", "VLRTOTAL", "VLRUNIT"},
        {{501, "2.000", "LT", "199.90", "20.00", "7891000100103", "A1", "BRANCO NEVE", "SUVINIL", QString::fromUtf8("ACRÍLICAS"), "N",
          "TINTA", "379.80", "189.90"},
         {77123, "1.5", "KG", "10.00", "0", "789", "B2", "AZUL", "CORAL", "MASSAS", "S", "MASSA", "15.00", "10.00"}});
    const QString falha = imprimir();
    ASSERT_EQ(jobs.size(), 1u) << falha.toStdString();
    EXPECT_DOURADO("matricial-orcamento-cores.prn", jobs[0].data);
    // 29 lines on the form with an additional discount.
    EXPECT_EQ(jobs[0].data.count("\r\n"), 29);
}

// The returns block, switch 170's discount columns, a promotional item, the
// indicator line, and an amount of twelve million that keeps every digit and
// leaves its line in the error log.
TEST_F(MatricialTeste, ReturnsDiscountColumnsAndAWideAmount)
{
    // The error log goes to the support database over a checked link.
    Sessao.ConexaoSuporte = ConexaoVerificadaTeste(QStringLiteral("balcao-suporte"));
    chaves[170] = "S";
    cabecalho40({{"SAIDVALDESC", "20.00"}, {"IDICADOR", "ANA TECNICA"}, {"VALHAVER", "5.00"}, {"VLRTOTAL", "12000364.90"}});
    db.on("SUBGRUPO SG").rows(
        {"PRODUTO", "SAIDPRODQUANT", "SAIDPRODUNID", "SAIDPRODVALUN", "SAIDPRODVALDESC", "PRODCODBARRA", "LOCALIZ", "CORDES", "FABRNOME",
         "SUBGNOME", "PROMOCAO", "DESCRICAO", "VLRTOTAL", "VLRUNIT"},
        {{501, "2.000", "LT", "199.90", "20.00", "7891000100103", "A1", "", "SUVINIL TINTAS DO BRASIL", "", "S",
          QString::fromUtf8("TINTA ACRÍLICA BRANCA 18L SUPER LAVÁVEL ANTIMOFO ACETINADO PREMIUM"), "379.80", "189.90"},
         {502, "1000", "UN", "12000.00", "0", "12345678901234567", "B2", "", "ATLAS", "", "N", "ROLO", "12000000.00", "12000.00"}});
    devolucoes({{"7891000300305", "UN", "1.000", "ATLAS", "C3", "PINCEL 2POL", "9.90", "9.90"}});
    const QString falha = imprimir();
    ASSERT_EQ(jobs.size(), 1u) << falha.toStdString();
    EXPECT_DOURADO("matricial-venda-devolucao.prn", jobs[0].data);
    EXPECT_TRUE(jobs[0].data.contains("12.000.000,00"));
    EXPECT_TRUE(jobs[0].data.contains("TECNICO RESP. : ANA TECNICA"));
    // Four lines hold an amount of 13 characters in a column of 12: the item,
    // the products' value over the returns and at the foot, and the total.
    const auto log = db.callsWith("Insert into erro_sql");
    ASSERT_EQ(log.size(), 4u);
    for (const char* valor : {"12.000.000,00", "VLR PRODUTOS : 12.000.379,80", "VLR PRODUTOS : 12.000.369,90", "VLR TOTAL    : 12.000.364,90"}) {
        int n = 0;
        for (const FakeCall& c : log) n += c.sql.contains(valor) && c.sql.contains("Valor maior que a coluna");
        EXPECT_EQ(n, 1) << valor;
    }
}

// Collection sheets: with FICHACOB on, a sale whose payment is 'S' prints one
// sheet per receivable title in one document, a form feed between them.
TEST_F(MatricialTeste, CollectionSheets)
{
    ini("[Config]\r\nFICHACOB=1\r\n");
    parcelas({{1, "100.00", QDate(2027, 1, 12), "BOLETO", "T"}, {2, "100.00", QDate(2027, 2, 12), "CARTAO", "N"},
              {3, "179.80", QDate(2027, 3, 12), QString::fromUtf8("CREDIÁRIO"), "T"}});
    const QString falha = imprimir();
    ASSERT_EQ(jobs.size(), 2u) << falha.toStdString();
    EXPECT_DOURADO("ficha-cobranca.prn", jobs[1].data);
    EXPECT_EQ(jobs[1].data.count('\f'), 2);
    EXPECT_EQ(jobs[1].data.count("FICHA DE COBRANCA"), 2);
    EXPECT_TRUE(jobs[1].data.endsWith("\f\x1b@"));

    struct Caso {
        const char* nome;
        QString pagament;
        std::vector<QVariantList> parcelas;
        QString ficha;
    };
    const std::vector<Caso> casos{
        {"payment not 'S'", "N", {{1, "100.00", QDate(2027, 1, 12), "BOLETO", "T"}, {2, "100.00", QDate(2027, 2, 12), "BOLETO", "T"}}, "1"},
        {"one instalment", "S", {{1, "379.80", QDate(2027, 1, 12), "BOLETO", "T"}}, "1"},
        {"no title", "S", {{1, "100.00", QDate(2027, 1, 12), "CARTAO", "N"}, {2, "100.00", QDate(2027, 2, 12), "CARTAO", "N"}}, "1"},
        {"switched off", "S", {{1, "100.00", QDate(2027, 1, 12), "BOLETO", "T"}, {2, "100.00", QDate(2027, 2, 12), "BOLETO", "T"}}, "0"},
    };
    for (const Caso& c : casos) {
        jobs.clear();
        ini("[Config]\r\nFICHACOB=" + c.ficha + "\r\n");
        cabecalho40({{"PAGAMENT", c.pagament}});
        parcelas(c.parcelas);
        imprimir();
        EXPECT_EQ(jobs.size(), 1u) << c.nome;
    }
}

// A sale the header does not find is told to the caller, not printed blank; a
// sale number that is not a number stops before any statement; the company the
// caller names is the one looked in.
TEST_F(MatricialTeste, MissingSaleBadNumberAndTheCallersCompany)
{
    db.on("INNER JOIN VENDEDOR V").rows({"PEDIDO"}, {});
    EXPECT_EQ(imprimir(), QString::fromUtf8("Venda 1500 não encontrada para impressão."));
    EXPECT_TRUE(jobs.empty());
    EXPECT_TRUE(operador.messages().empty()) << "the caller tells it";

    db.clearCalls();
    ImpParam.ImpPedido = "1500; delete from SAIDA";
    TDMPrint dm;
    EXPECT_THROW(dm.ImpressaoMFMatricial(), std::runtime_error);
    EXPECT_TRUE(db.statements().isEmpty());

    ImpParam.ImpPedido = "1500";
    ImpParam.ImpEmpresa = "3";
    EXPECT_THROW(dm.ImpressaoMFMatricial(), std::runtime_error) << "not in company 3 either";
    const auto cab = db.callsWith("INNER JOIN VENDEDOR V");
    ASSERT_EQ(cab.size(), 1u);
    EXPECT_TRUE(cab[0].binds.contains(QVariant(qint64(3))) || cab[0].binds.contains(QVariant(3)));
    EXPECT_FALSE(cab[0].binds.contains(QVariant(qint64(2))) || cab[0].binds.contains(QVariant(2)));
}

// A printer that refuses the job is told to the caller; nothing passes for printed.
TEST_F(MatricialTeste, RefusedJobIsReported)
{
    textprint::setSender([](const textprint::Job&, QString* erro) {
        *erro = QString::fromUtf8("Não foi possível imprimir em \"balcao-a4\": recusado");
        return false;
    });
    EXPECT_EQ(imprimir(), QString::fromUtf8("Não foi possível imprimir em \"balcao-a4\": recusado"));
}

// The configurable form: switched-off lines shorten the counter (HORA and CID
// off, no delivery place: 21 - 1 - 1 - 2 = 17), and the payment text follows
// the first instalment.
TEST_F(MatricialTeste, ConfigurableForm)
{
    ini("[Impressao]\r\nHORA=0\r\nCID=0\r\n");
    ImpPedido.PedidoModo = "nenhum";
    ImpPedido.PedidoNumero = 1500;
    {
        TFImpPedido f;
        EXPECT_TRUE(jobs.empty()) << "no copy in another mode";
        f.SBDepositConstClick();
    }
    ASSERT_EQ(jobs.size(), 1u) << operador.last().toStdString();
    EXPECT_DOURADO("matricial-configuravel.prn", jobs[0].data);
    const QList<QByteArray> l = Linhas(jobs[0].data);
    const int item = LinhaCom(l, "7891000100103");
    for (int i = 1; i <= 33 - 18; ++i) EXPECT_EQ(l.value(item + i), "\r") << i;
    EXPECT_EQ(jobs[0].data.count("\r\n"), 32);

    struct Caso {
        const char* nome;
        QString total, pagament;
        std::vector<QVariantList> parcelas;
        QByteArray texto;
    };
    const std::vector<Caso> casos{
        {"credit", "0", "S", {{1, "379.80", QDate(2027, 1, 12), "BOLETO", "T"}}, "PAGAMENTO COM CREDITO"},
        {"cash", "379.80", "N", {{0, "379.80", QDate(2026, 12, 12), "DINHEIRO", "N"}}, "PAGTO A VISTA 379,80 - DINHEIRO"},
        {"boleto", "379.80", "S", {{1, "379.80", QDate(2027, 1, 12), "BOLETO", "T"}},
         "VENCIMENTO - 12/01/27 - 379,80 APOS O VENCIMENTO SERA ENVIADO BOLETO"},
        {"no instalment", "379.80", "S", {}, ""},
    };
    for (const Caso& c : casos) {
        jobs.clear();
        cabecalho40({{"VLRTOTAL", c.total}, {"PAGAMENT", c.pagament}});
        parcelas(c.parcelas);
        TFImpPedido f;
        f.SBDepositConstClick();
        ASSERT_EQ(jobs.size(), 1u) << c.nome;
        const QList<QByteArray> m = Linhas(jobs[0].data);
        const int produtos = LinhaCom(m, "VLR PRODUTOS : ");
        ASSERT_GE(produtos, 0) << c.nome;
        // The payment line is the one after the products' value, condensed already.
        EXPECT_EQ(m.value(produtos + 1).trimmed(), c.texto) << c.nome;
        EXPECT_FALSE(jobs[0].data.contains("PAGTO A VISTA 0,00")) << c.nome;
    }
}

// The 40-column document of the form: copies by the sale or the user, the raw
// route falling back to the current printer for every later copy, the page
// route, and no printer at all.
TEST_F(MatricialTeste, FortyColumnRoutes)
{
    ini("[Impressao]\r\nIMPRESORA40C=nao-existe\r\n");
    cabecalho40({{"QVIAS", 2}, {"VALJURO", "5.00"}, {"RETIRADPOR", "MARIA"}, {"IMP_INFOR", "TROCA EM 30 DIAS"}});
    db.on("FROM USUARIO WHERE USUCOD").row({"NOMEIMP", "QUANTVIA"}, {"", 3});
    db.on("INNER JOIN PRODUTO P ON").rows({"SAIDPRODQUANT", "PRODCODBARRA", "PROMOCAO", "DESCRICAO", "VLRTOTAL", "VLRUNIT"},
                                          {{"2", "7891000100103", "S", QString::fromUtf8("TINTA ACRÍLICA"), "379.80", "189.90"}});
    devolucoes({{"7891000300305", "UN", "1", "ATLAS", "C3", "PINCEL", "9.90", "9.90"}});
    ImpPedido.PedidoModo = "40C";
    ImpPedido.PedidoNumero = 1500;
    ImpPedido.PedidoDireto = true;
    { TFImpPedido f; }
    ASSERT_EQ(jobs.size(), 3u) << "the user's 3 copies";
    for (const textprint::Job& j : jobs) {
        EXPECT_EQ(j.printer, "balcao-a4");
        EXPECT_EQ(j.title, "Vendas Nuvar");
        EXPECT_EQ(j.data, jobs[0].data);
    }
    EXPECT_EQ(ImpPedido.PedidoImpressora, "balcao-a4") << "kept for the later copies";
    EXPECT_DOURADO("40c-bruta.prn", jobs[0].data);

    jobs.clear();
    ImpPedido.PedidoDireto = false;
    db.on("FROM USUARIO WHERE USUCOD").row({"NOMEIMP", "QUANTVIA"}, {" balcao-termica ", 0});
    { TFImpPedido f; }
    ASSERT_EQ(jobs.size(), 2u) << "the sale's 2 copies";
    EXPECT_EQ(jobs[0].printer, "balcao-termica") << "the user's printer";
    EXPECT_EQ(jobs[0].title, "Nuvar Vendas");
    EXPECT_DOURADO("40c-pagina.prn", jobs[0].data);

    // The text route prints to the queue the setting names, never to a file of that name.
    jobs.clear();
    {
        ImpPedido.PedidoModo = "nenhum";
        TFImpPedido f;
        ImpPedido.PedidoImpressora = "balcao-termica";
        f.SBImp40CDiretaClick();
        ImpPedido.PedidoImpressora = "../../etc/arquivo";
        f.SBImp40CDiretaClick();
    }
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].printer, "balcao-termica");
    EXPECT_TRUE(jobs[0].data.contains(QByteArray("OBRIGADO PELA PREFER\xCA" "NCIA\r\n") + QByteArray(40, '-')));
    EXPECT_FALSE(QFile::exists("../../etc/arquivo"));
    EXPECT_EQ(operador.last(), QString::fromUtf8("Impressora não encontrada"));

    // No printer on the workstation: each copy says so and nothing prints.
    jobs.clear();
    operador.clear();
    impressoras.lista.clear();
    impressoras.padrao.clear();
    ImpPedido.PedidoModo = "40C";
    ImpPedido.PedidoDireto = true;
    ImpPedido.PedidoImpressora.clear();
    { TFImpPedido f; }
    EXPECT_TRUE(jobs.empty());
    int avisos = 0;
    for (const auto& m : operador.messages()) avisos += m.texto == QString::fromUtf8("Impressora não encontrada");
    EXPECT_EQ(avisos, 2);
}

// The print dialog as the operator uses it: model 6 chosen, F10, and the form
// reaches a real CUPS queue, the workstation's default, byte for byte.
TEST_F(MatricialTeste, PrintDialogSendsTheFormToACupsQueue)
{
    CupsPrivado cups;
    CUPS_PRIVADO_EXIGIR(cups);
    ASSERT_TRUE(cups.adicionarFila("balcao-matricial", true)) << cups.erro().toStdString();
    textprint::setPrinters(nullptr);
    textprint::setSender({});
    TDMPrint dm;
    DMPrint = &dm;
    dialogoRegras(6, "006 - Venda MATRICIAL");
    {
        TFContImpVendas f;
        f.show();
        EXPECT_EQ(f.cxComboBox1->currentText(), "006 - Venda MATRICIAL");
        QTest::keyClick(f.cxComboBox1, Qt::Key_F10);
    }
    DMPrint = nullptr;
    const QByteArray saida = cups.aguardarSaida("balcao-matricial");
    EXPECT_DOURADO("matricial-venda.prn", saida);
}

// A queue that takes one job and refuses the next (a quota of one job's size)
// has the first on paper. Two copies of model 6 are two jobs: the operator is
// told one of the two printed, never that nothing was. One copy and then the
// collection sheets (FICHACOB, two titles): told the copy went out and the
// sheet did not, the sheet named.
TEST_F(MatricialTeste, AJobRefusedAfterTheFirstSaysWhatWentOutAtACupsQueue)
{
    const std::pair<int, const char*> casos[] = {
        {2, "Só 1 das 2 vias da venda foi impressa:\n"},
        {1, "A via da venda foi impressa; a ficha de cobrança não foi impressa:\n"},
    };
    for (const auto& [vias, dito] : casos) {
        SCOPED_TRACE(dito);
        CupsPrivado cups;
        CUPS_PRIVADO_EXIGIR(cups);
        ASSERT_TRUE(cups.adicionarFila("balcao-matricial", true)) << cups.erro().toStdString();
        ASSERT_TRUE(cups.umTrabalhoSo("balcao-matricial")) << cups.erro().toStdString();
        textprint::setPrinters(nullptr);
        textprint::setSender({});
        cabecalho40({{"QVIAS", vias}});
        ini(vias == 1 ? "[Config]\r\nFICHACOB=1\r\n" : "");
        operador.clear();
        EXPECT_TRUE(imprimirPeloDialogo());
        ASSERT_EQ(operador.messages().size(), 1u) << operador.texts().join(" | ").toStdString();
        EXPECT_TRUE(operador.last().startsWith(QString::fromUtf8(dito) + QString::fromUtf8("Não foi possível imprimir em \"balcao-matricial\"")))
            << operador.last().toStdString();
        EXPECT_DOURADO("matricial-venda.prn", cups.aguardarSaida("balcao-matricial"));
    }
}

// Names from the database with printer codes in them (ESC, GS, CR, LF, BEL,
// the C1 block) print as their text only: the queue gets the same bytes as for
// the clean names, byte for byte, with the form's own codes untouched.
TEST_F(MatricialTeste, NamesWithPrinterCodesPrintAsTextOnlyAtACupsQueue)
{
    CupsPrivado cups;
    CUPS_PRIVADO_EXIGIR(cups);
    ASSERT_TRUE(cups.adicionarFila("balcao-matricial", true)) << cups.erro().toStdString();
    textprint::setPrinters(nullptr);
    textprint::setSender({});
    const QChar esc(0x1B), gs(0x1D), bel(0x07), csi(0x9B);
    cabecalho40({{"CLIENOME", QString("MARIA") + esc + QChar(0x0C) + " D'ÁVILA"},
                 {"CLIEENDERECO", QString("RUA DO CAMPO,") + QChar('\r') + QChar('\n') + " 45"}});
    db.on("SUBGRUPO SG").rows(
        {"PRODUTO", "SAIDPRODQUANT", "SAIDPRODUNID", "SAIDPRODVALUN", "SAIDPRODVALDESC", "PRODCODBARRA", "LOCALIZ", "CORDES", "FABRNOME",
         "SUBGNOME", "PROMOCAO", "DESCRICAO", "VLRTOTAL", "VLRUNIT"},
        {{501, "2.000", "LT", "199.90", "20.00", "7891000100103", "A1", "BRANCO NEVE", QString("SUVINIL") + bel, QString::fromUtf8("ACRÍLICAS"), "N",
          QString("TINTA") + esc + gs + " ACRÍLICA" + csi + " BRANCA\r\n 18L", "379.80", "189.90"}});
    imprimirPeloDialogo();
    EXPECT_DOURADO("matricial-venda.prn", cups.aguardarSaida("balcao-matricial"));
}

// A sale of another shop (ImpEmpresa) heads with that shop's name, address
// and phone, the company whose sale and switches the form reads; the working
// shop's never shows. A shop the database does not have stops the print.
TEST_F(MatricialTeste, TheHeadingIsThePrintingCompanys)
{
    ASSERT_NE(Sessao.EmpresaCodigo, 3);
    db.on("FROM EMPRESA WHERE EMPCODIGO").row({"EMPFANTASIA", "EMPFONE1", "EMPENDERECO", "NUMERO"},
                                              {"LOJA NORTE", "(11) 4000-2000", "AV DO NORTE", "900"});
    db.on("INNER JOIN PRODUTO P ON").rows({"SAIDPRODQUANT", "PRODCODBARRA", "PROMOCAO", "DESCRICAO", "VLRTOTAL", "VLRUNIT"},
                                          {{"2", "7891000100103", "S", "TINTA", "379.80", "189.90"}});
    for (const char* modo : {"M", "40C"}) {
        SCOPED_TRACE(modo);
        jobs.clear();
        db.clearCalls();
        ImpPedidoReiniciar();
        ImpPedido.PedidoModo = modo;
        ImpPedido.PedidoNumero = 1500;
        ImpPedido.PedidoEmpresa = 3;
        ImpPedido.PedidoDireto = true;
        { TFImpPedido f; }
        ASSERT_EQ(jobs.size(), 1u) << operador.last().toStdString();
        const QByteArray& d = jobs[0].data;
        EXPECT_TRUE(d.contains("LOJA NORTE")) << Legivel(d);
        EXPECT_TRUE(d.contains("FONE: (11) 4000-2000")) << Legivel(d);
        if (QByteArray(modo) == "40C") EXPECT_TRUE(d.contains("AV DO NORTE, 900")) << Legivel(d);
        EXPECT_FALSE(d.contains("LOJA CENTRO") || d.contains("3232-1000") || d.contains("RUA DAS FLORES")) << Legivel(d);
        const auto lidas = db.callsWith("FROM EMPRESA WHERE EMPCODIGO");
        ASSERT_EQ(lidas.size(), 1u);
        EXPECT_TRUE(lidas[0].binds.contains(QVariant(qint64(3))) || lidas[0].binds.contains(QVariant(3)));
        // The sale read is that company's too.
        const auto venda = db.callsWith("INNER JOIN VENDEDOR V");
        ASSERT_EQ(venda.size(), 1u);
        EXPECT_TRUE(venda[0].binds.contains(QVariant(qint64(3))) || venda[0].binds.contains(QVariant(3)));
    }
    // The company missing: left for the form's creator to tell, nothing printed.
    jobs.clear();
    db.on("FROM EMPRESA WHERE EMPCODIGO").rows({"EMPFANTASIA", "EMPFONE1", "EMPENDERECO", "NUMERO"}, {});
    ImpPedido.PedidoModo = "M";
    TFImpPedido f;
    EXPECT_TRUE(jobs.empty());
    EXPECT_EQ(FalhaTexto(f), QString::fromUtf8("Empresa 3 não encontrada para impressão."));
}

// The items preview: quantity, description and line total under "DESCRIÇÃO
// DOS PRODUTOS" and "PREÇO", and the order's total; nothing goes to a printer.
// When the items cannot be read the operator is told and no preview opens.
TEST_F(MatricialTeste, ItemsPreviewWithTheOrderTotal)
{
    db.on("SUBGRUPO SG").rows(
        {"PRODUTO", "SAIDPRODQUANT", "DESCRICAO", "VLRTOTAL"},
        {{501, "2.000", QString::fromUtf8("TINTA ACRÍLICA BRANCA 18L"), "379.80"}, {502, "1.500", "ROLO DE LA 23CM", "1234.56"}});
    ImpPedido.PedidoModo = "nenhum";
    ImpPedido.PedidoNumero = 1500;
    QString texto;
    int previas = 0;
    operador.onModal("QPrintPreviewDialog", [&](QDialog& d) {
        texto = PreviaTexto(d, pasta.filePath("previa.pdf"));
        ++previas;
        return int(QDialog::Rejected);
    });
    TFImpPedido f;
    f.BitBtn1Click();
    ASSERT_EQ(previas, 1) << operador.last().toStdString();
    for (const char* t : {"DESCRIÇÃO DOS PRODUTOS", "PREÇO", "TINTA ACRÍLICA BRANCA 18L", "2,000", "379,80", "ROLO DE LA 23CM", "1,500", "1.234,56",
                          "Total do Pedido", "R$ 1.614,36"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
    EXPECT_TRUE(jobs.empty());

    // Items not read yet (the 40-column mode reads others) are read by the preview.
    TFImpPedido h;
    h.IBQProd.close();
    db.on("SUBGRUPO SG").error("Timeout expired");
    operador.clear();
    db.clearCalls();
    h.BitBtn1Click();
    EXPECT_EQ(db.callsWith("SUBGRUPO SG").size(), 1u);
    EXPECT_EQ(previas, 1);
    ASSERT_FALSE(operador.messages().empty());
    EXPECT_TRUE(operador.last().contains("Timeout expired")) << operador.last().toStdString();
}

// Two copies and the collection sheets (FICHACOB, two titles), from the real
// print dialog; the printer refuses the second copy. The sheets are still
// printed as a job of their own, and the message says whether they went out.
TEST_F(MatricialTeste, ASecondCopyRefusedStillPrintsTheCollectionSheetOrSaysIt)
{
    struct Caso {
        const char* nome;
        bool fichaRecusada;
        const char* dito;
    };
    const Caso casos[] = {
        {"the sheet accepted", false, "Só 1 das 2 vias da venda foi impressa; a ficha de cobrança foi impressa:\nsem papel"},
        {"the sheet refused too", true, "Só 1 das 2 vias da venda foi impressa; a ficha de cobrança também não foi impressa:\nsem papel"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ini("[Config]\r\nFICHACOB=1\r\n");
        cabecalho40({{"QVIAS", 2}});
        jobs.clear();
        operador.clear();
        int enviados = 0;
        textprint::setSender([&, c](const textprint::Job& j, QString* erro) {
            ++enviados;
            const bool ficha = j.data.contains("FICHA DE COBRANCA");
            if (enviados == 2 || (ficha && c.fichaRecusada)) {
                if (erro) *erro = QStringLiteral("sem papel");
                return false;
            }
            jobs.push_back(j);
            return true;
        });
        EXPECT_TRUE(imprimirPeloDialogo());
        EXPECT_EQ(enviados, 3) << operador.texts().join(" | ").toStdString();
        EXPECT_EQ(jobs.size(), c.fichaRecusada ? 1u : 2u);
        if (!c.fichaRecusada && jobs.size() == 2) EXPECT_EQ(jobs[1].data.count("FICHA DE COBRANCA"), 2);
        EXPECT_TRUE(operador.last().startsWith(QString::fromUtf8(c.dito))) << operador.texts().join(" | ").toStdString();
    }
}

// The queue refuses the form: the print dialog learns it. The operator reads
// the printer's refusal only, never that the sale's document went out; nothing
// after it is printed, and the dialog stays for F10 again, also when the
// company closes it after a print (switch 373).
TEST_F(MatricialTeste, ARefusedFormIsNeverToldPrintedAtACupsQueue)
{
    CupsPrivado cups;
    CUPS_PRIVADO_EXIGIR(cups);
    ASSERT_TRUE(cups.adicionarFila("balcao-matricial", true, false)) << cups.erro().toStdString();
    textprint::setPrinters(nullptr);
    textprint::setSender({});
    // The exchange coupon asked after the form; switch 373 on.
    for (const auto& [cupom, chave373] : {std::pair{true, "N"}, std::pair{false, "S"}}) {
        SCOPED_TRACE(chave373);
        operador.clear();
        EXPECT_TRUE(imprimirPeloDialogo(cupom, chave373));
        const QString dito = operador.texts().join(" | ");
        ASSERT_EQ(operador.messages().size(), 1u) << dito.toStdString();
        EXPECT_TRUE(operador.last().startsWith(QString::fromUtf8("Não foi possível imprimir em \"balcao-matricial\""))) << dito.toStdString();
        EXPECT_FALSE(dito.contains(QString::fromUtf8("já foi impresso"))) << dito.toStdString();
    }
    EXPECT_EQ(QFile(cups.arquivo("balcao-matricial")).size(), 0);
}

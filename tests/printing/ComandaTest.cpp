// Food-service tickets: their statements equal golden texts (numbers read as
// numbers first), what each ticket prints, on which printer, and how a failure
// is told.
#include "TextoImpressoTeste.h"

#include "printing/UDMPrintComandas.h"
#include "tests/support/CupsPrivado.h"

namespace {

QByteArray Texto(const QStringList& linhas) { return linhas.join('\n').toUtf8() + '\n'; }

class Comandas : public VendaDocumentoTeste {
protected:
    void SetUp() override
    {
        VendaDocumentoTeste::SetUp();
        Sessao.EmpFantasia = "CANTINA CENTRO";
        db.on("SELECT '0' TIPO,ITEM").rows({"TIPO", "ITEM", "PRODCODBARRA", "DESCRICAO", "SAIDPRODQUANT", "VALUNIT", "TOTAL", "SAIPRODOSB"},
                                           {{"0", 3, "101", "PIZZA GRANDE\r\nSEM CEBOLA", "1", "59.90", "59.90", "SEM CEBOLA"}});
        db.on("FROM SAIDA_SERV").rows({"QUANT", "VALUNI", "SERVDESC", "VALLIQ"}, {});
        db.on("OPENJSON(S.ARQ_JSON").rows({"PEDIDO", "CLIENTE", "TIPSAIDNOME", "displayId", "ENTREGPREV", "ENDERECO", "Operacao", "OperacaoD",
                                           "Pagamento", "PagamentoD", "LOCALIZER", "SAIDOBS", "CPF", "STAT", "COMPRASLOJA", "SAIDATA", "PEDDATA"},
                                          {{1500, "88 - MARIA", "DELIVERY 7", "PEDIDO #4521", "12/12/2026 20:30", "RUA DO CAMPO, 45",
                                            QString::fromUtf8("Entregar no endereço"), "", QString::fromUtf8("DINHEIRO TROCO PRA R$ 50,00 ENVIAR R$ 8,00"),
                                            "", "ABC-123", "INTERFONE 12", "Incluri CPF na Nota Fiscal: ", "I", "Primeiro pedido na sua loja",
                                            QDateTime(QDate(2026, 12, 12), QTime(19, 50)), QDate(2026, 12, 12)}});
        db.on("FROM SAIDA_PROD SP\nLEFT JOIN PRODUTO P ON P.PRODUTO=SP.PRODUTO\nWHERE SP.EMPCODIGO=:EMP")
            .rows({"ITEM", "NOME", "SAIDPRODQUANT", "VLR_UNIT", "VLRTOTAL", "SAIPRODOSB"}, {{1, "PIZZA GRANDE", "1", "59.90", "59.90", "SEM CEBOLA"}});
        db.on("WHERE SP.EMPCODIGO=?").rows({"ITEM", "NOME", "SAIDPRODQUANT", "VLR_UNIT", "VLRTOTAL", "SAIPRODOSB"},
                                           {{1, "PIZZA GRANDE", "1", "59.90", "59.90", "SEM CEBOLA"}});
        db.on("ORDER BY PARCEL\n").rows({"PARCEL", "PARCVAL", "FORMPAGTIPO", "TITINT"}, {{1, "59.90", "DINHEIRO", "N"}});
        ini("[Delivery]\r\nImpressora_cozinha=balcao-cozinha\r\nImpressora_caixa=balcao-caixa\r\n");
        impressoras.lista << "balcao-cozinha" << "balcao-caixa";
        ImpParam.ImpDireto = true;
    }
    void ini(const QString& texto)
    {
        QFile f(Paths::iniPrograma());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto.toUtf8());
    }
    QString impresso(size_t i) { return PdfTexto(jobs.at(i).data, pasta.filePath("comanda.pdf")).simplified(); }
};

} // namespace

// The composed statements of the tickets, as golden texts.
TEST(ComandaSql, StatementsEqualGoldenTexts)
{
    EXPECT_EQ(Texto(CozinhaItensSql(2, 1500, 3)), Dourado("cozinha-item.sql", Texto(CozinhaItensSql(2, 1500, 3))));
    EXPECT_FALSE(Texto(CozinhaItensSql(2, 1500, 0)).contains("SP.ITEM="));
    EXPECT_EQ(Texto(MesaItensSql(2, MesaPedidosLer(" 15, 16,17"))), Dourado("mesa-itens.sql", Texto(MesaItensSql(2, {15, 16, 17}))));
    EXPECT_EQ(Texto(RestauranteParcelaSql(2, 1500)), Dourado("restaurante-parcela.sql", Texto(RestauranteParcelaSql(2, 1500))));
    EXPECT_EQ(Texto(RestauranteAssinaturaSql(2, 1500)), Dourado("restaurante-assinatura.sql", Texto(RestauranteAssinaturaSql(2, 1500))));
    EXPECT_EQ(VendasDelivSql.toUtf8() + '\n', Dourado("delivery.sql", VendasDelivSql.toUtf8() + '\n'));
    for (const char* hostil : {"15) or (1=1", "15;drop table SAIDA", ""})
        EXPECT_THROW(MesaPedidosLer(QString::fromUtf8(hostil)), std::runtime_error) << hostil;
}

// The receipt's instalment is created only when the sale has none: the test
// reads the sale's instalments alone, since joined to the payment forms it
// passes whenever that table is empty and inserts the instalment on every print.
TEST(ComandaSql, RestaurantInstalmentTestReadsTheSaleInstalmentsOnly)
{
    const QString sql = QString::fromUtf8(Texto(RestauranteParcelaSql(2, 1500)));
    const QString condicao = sql.section("IF NOT EXISTS", 1).section('\n', 0, 0);
    EXPECT_EQ(condicao, "(Select PARCEL From PARCELSAIDA WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=2 and PEDIDO=1500)") << sql.toStdString();
    EXPECT_FALSE(condicao.contains("FORMA_PAGTO")) << sql.toStdString();
}

// The kitchen ticket of one added item goes to the ticket's own printer; an item
// number that is not a number stops it before any statement.
TEST_F(Comandas, KitchenTicketOfOneItem)
{
    ImpParam.ImpCozinhaItem = "3";
    TDMPrint dm;
    dm.Impressao40CFrxCozinhaAdicional();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].printer, "balcao-a4");
    EXPECT_EQ(jobs[0].format, textprint::JobFormat::Pdf);
    const QString t = impresso(0);
    for (const char* s : {"COMANDA DA COZINHA ADICIONAL", "CUPOM 1500", "PIZZA GRANDE", "SEM CEBOLA", "ENTREGAR A TARDE"})
        EXPECT_TRUE(t.contains(s)) << s << "\n" << t.toStdString();
    EXPECT_TRUE(db.callsWith("SELECT '0' TIPO,ITEM").at(0).sql.contains("and SP.ITEM=3"));

    db.clearCalls();
    ImpParam.ImpCozinhaItem = "3 or 1=1";
    EXPECT_THROW(dm.Impressao40CFrxCozinha(), std::runtime_error);
    EXPECT_TRUE(db.callsWith("SELECT '0' TIPO,ITEM").empty());
}

// The closing ticket of a table: its sales read as numbers, the service fee
// "0,00" when empty, "TOTAL" on the first line without a discount, the cash
// printer of [Delivery]; a refused job is told through ImpComandaImpressa.
TEST_F(Comandas, TableClosingTicket)
{
    db.on("SAIDA_PROD.PEDIDO IN(").rows({"NOME", "SAIDPRODQUANT", "SAIDPRODVALUN", "VLRTOTAL"},
                                        {{"CHOPP", "4", "12.00", "48.00"}, {"PIZZA GRANDE", "1", "59.90", "59.90"}});
    ImpParam.ImpPedidosMesa = "1500,1501";
    ImpParam.ImpMesa = "7";
    ImpParam.ImpMesaTotal = "107,90";
    TDMPrint dm;
    dm.Impressao40CFrxComandaMultVend();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(ImpParam.ImpComandaImpressa);
    EXPECT_EQ(jobs[0].printer, "balcao-caixa");
    const QString t = impresso(0);
    for (const char* s : {"MESA 7", "CHOPP", "SUB TOTAL 107,90", "TAXA SERVIÇO 0,00", "TOTAL 107,90"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s << "\n" << t.toStdString();
    EXPECT_FALSE(t.contains("DESCONTO"));
    EXPECT_TRUE(db.callsWith("SAIDA_PROD.PEDIDO IN(").at(0).sql.contains("IN(1500,1501)"));

    ImpParam.ImpMesaDesconto = "7,90";
    ImpParam.ImpMesaTotal = "100,00";
    dm.Impressao40CFrxComandaMultVend();
    EXPECT_TRUE(impresso(1).contains("DESCONTO 7,90 TOTAL 100,00")) << impresso(1).toStdString();

    textprint::setSender([](const textprint::Job&, QString* e) {
        *e = "recusado";
        return false;
    });
    dm.Impressao40CFrxComandaMultVend();
    EXPECT_FALSE(ImpParam.ImpComandaImpressa);

    db.clearCalls();
    ImpParam.ImpPedidosMesa = "1500) or (1=1";
    EXPECT_THROW(dm.Impressao40CFrxComandaMultVend(), std::runtime_error);
    EXPECT_TRUE(db.callsWith("SAIDA_PROD.PEDIDO IN(").empty());
}

// The delivery ticket on the printer the caller chose, else the cash printer;
// its kitchen copy on the kitchen printer.
TEST_F(Comandas, DeliveryTicketAndItsKitchenCopy)
{
    TDMPrint dm;
    dm.Impressao40CFrxDelivery();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(ImpParam.ImpComandaImpressa);
    EXPECT_EQ(jobs[0].printer, "balcao-caixa");
    const QString t = impresso(0);
    for (const char* s : {"Restaurante CANTINA CENTRO", "Data 12/12/2026", "CUPOM 1500 88 - MARIA", "Entrega prevista 12/12/2026 20:30", "RUA DO CAMPO, 45",
                          "PEDIDO #4521", "PIZZA GRANDE", "RECEBIMENTO", "Localizador ABC-123", "DINHEIRO TROCO PRA R$ 50,00 ENVIAR R$ 8,00"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s << "\n" << t.toStdString();
    const FakeCall q = db.callsWith("OPENJSON(S.ARQ_JSON").at(0);
    EXPECT_EQ(q.binds, (QVariantList{qint64(1500), qint64(2), qint64(1)}));

    ImpParam.ImpImpressora = "balcao-termica";
    dm.Impressao40CFrxDelivery();
    EXPECT_EQ(jobs.at(1).printer, "balcao-termica");
    dm.Impressao40CFrxCozinhaDelivery();
    EXPECT_EQ(jobs.at(2).printer, "balcao-cozinha");
    EXPECT_FALSE(impresso(2).contains("RECEBIMENTO")) << "no prices in the kitchen";
}

// The restaurant receipt: an instalment of the net total when the sale has none,
// the signature lines when an instalment is a receivable title, one copy for 0.
TEST_F(Comandas, RestaurantReceipt)
{
    db.on("SELECT @CHE IMPRIMIR").row({"IMPRIMIR"}, {"S"});
    db.on("SELECT COUNT(*) N FROM PARCELSAIDA").row({"N"}, {0});
    ImpParam.ImpVias = 0;
    TDMPrint dm;
    dm.Impressao40CFrxComandaRestaurante();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(ImpParam.ImpVias, 1);
    const QString t = impresso(0);
    for (const char* s : {"CUPOM 1500", "RUA DO CAMPO, 45", "JARDIM IPE", "CAMPINAS - SP - CEP 13010-000", "RECEBIMENTO", "Volte sempre!",
                          "assinatura"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s << "\n" << t.toStdString();
    const auto lote = db.callsWith("INSERT INTO PARCELSAIDA");
    ASSERT_EQ(lote.size(), 1u);
    EXPECT_EQ(lote[0].sql, Texto(RestauranteParcelaSql(2, 1500)).trimmed());
}

// The receipt's instalment is a write of the sale: a sale that has its
// instalments sends nothing; one without sends the batch once, in its
// transaction. Printed at once, each copy is a job: the second refused says
// one of the two went out.
TEST_F(Comandas, RestaurantReceiptWritesOnceAndCountsItsCopies)
{
    struct Caso {
        const char* nome;
        int parcelas;
        bool segundaRecusada;
        size_t lotes, trabalhos;
        const char* erro;   // how the print ends; empty: printed
    };
    const Caso casos[] = {
        {"no instalment, two copies", 0, false, 1, 2, ""},
        {"instalments already there", 2, false, 0, 2, ""},
        {"the second copy refused", 0, true, 1, 1, "Só 1 das 2 vias do recibo foi impressa:\nsem papel"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.clearCalls();
        jobs.clear();
        db.on("SELECT @CHE IMPRIMIR").row({"IMPRIMIR"}, {"N"});
        db.on("SELECT COUNT(*) N FROM PARCELSAIDA").row({"N"}, {c.parcelas});
        int enviados = 0;
        textprint::setSender([&](const textprint::Job& j, QString* erro) {
            if (++enviados == 2 && c.segundaRecusada) {
                if (erro) *erro = QStringLiteral("sem papel");
                return false;
            }
            jobs.push_back(j);
            return true;
        });
        ImpParam.ImpVias = 2;
        TDMPrint dm;
        QString fim;
        try {
            dm.Impressao40CFrxComandaRestaurante();
        } catch (const std::exception& e) {
            fim = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(fim, QString::fromUtf8(c.erro));
        EXPECT_EQ(jobs.size(), c.trabalhos);
        const auto lote = db.callsWith("INSERT INTO PARCELSAIDA");
        ASSERT_EQ(lote.size(), c.lotes);
        if (!lote.empty()) {
            EXPECT_TRUE(lote[0].sql.startsWith("SET NOCOUNT ON\nSET XACT_ABORT ON\nBEGIN TRANSACTION"));
            EXPECT_TRUE(lote[0].sql.endsWith("COMMIT TRANSACTION"));
        }
    }
}

// A ticket previewed starts on the printer it prints on, at a real queue: the
// kitchen copy on the kitchen printer, a ticket of no printer of its own on
// the workstation's default.
TEST_F(Comandas, PreviewStartsOnTheTicketsPrinter)
{
    CupsPrivado cups;
    CUPS_PRIVADO_EXIGIR(cups);
    ASSERT_TRUE(cups.adicionarFila("balcao-cozinha")) << cups.erro().toStdString();
    ASSERT_TRUE(cups.adicionarFila("balcao-padrao", true)) << cups.erro().toStdString();
    cupsUsar();
    ImpParam.ImpDireto = false;
    TDMPrint dm;
    dm.Impressao40CFrxCozinhaDelivery();
    EXPECT_EQ(previa, "balcao-cozinha");
    previa.clear();
    ImpParam.ImpCozinhaItem = "3";
    dm.Impressao40CFrxCozinhaAdicional();
    EXPECT_EQ(previa, "balcao-padrao");
}

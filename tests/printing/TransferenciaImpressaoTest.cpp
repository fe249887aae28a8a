// The stock-transfer documents as the operator sees them in the report output:
// the transfer with its signature boxes and stub, the product list layout, the
// pending transfers grouped by deposit, the listing and the products report.
#include "ImpressaoTeste.h"

#include "printing/UDMPrintTransferencia.h"

namespace {

class TransferenciaImpressao : public ImpressaoTeste {
protected:
    void SetUp() override
    {
        ImpressaoTeste::SetUp();
        Sessao.EmpFantasia = "LOJA CENTRO";
        Sessao.UsuarioNome = "ANA OPERADORA";
        saidaLer();
        db.on("FN_DATAFORMAT(MOVDATA").row({"DAT", "RETIRAR", "DESTINO"}, {"10/12/2026", "DEPOSITO CENTRAL", "LOJA BAIRRO"});
        db.on("FROM MOV_ESTOQUE_PROD MP\nLEFT JOIN PRODUTO").rows(
            {"CODMOV", "PRODCODBARRA", "PRODNOME", "FABRNOME", "QUAMOV", "VALUNI", "TOTAL"},
            {{15, "7891000100103", "TINTA ACRILICA 18L", "SUVINIL", "3.000", "199.90", "599.70"},
             {15, "7891000200209", "ROLO DE LA", "ATLAS", "10.000", "24.50", "245.00"}});
        ImpParam.ImpEmpresa = "3";
        ImpParam.ImpTransferencia = "0015";
    }
};

} // namespace

// "A4T": title, deposits, user, products, the count and total, the three
// signature boxes and the receiving stub; "A4L" the list without them; any
// other layout prints nothing.
TEST_F(TransferenciaImpressao, TransferDocumentLayouts)
{
    ImpParam.ImpTransfLayout = "A4T";
    TDMPrint dm;
    dm.ImprimirTransferencia();
    ASSERT_EQ(saidas, 1);
    const QString t = saidaTexto.simplified();
    for (const char* s : {"LOJA CENTRO", "Nº 15", "Origem: DEPOSITO CENTRAL", "Destino: LOJA BAIRRO", "Usuario: ANA OPERADORA", "10/12/2026",
                          "TINTA ACRILICA 18L", "SUVINIL", "10,00", "Quant. Itens: 2", "13,00", "Assinatura (Separação)",
                          "Assinatura (Envio)", "Assinatura (Transportador)", "Assinatura (Recebimento)"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s << "\n" << saidaTexto.toStdString();
    EXPECT_EQ(t.count("TRANSFERENCIA DE MERCADORIA"), 2) << "the document and its stub";
    EXPECT_FALSE(t.contains("Nº 0015"));
    // The header on the shared pair with the numbers read as numbers; the products bound.
    EXPECT_EQ(db.callsWith("FN_DATAFORMAT").at(0).sql,
              "Select DBO.FN_DATAFORMAT(MOVDATA,'D','D') DAT, DR.DEPONOME RETIRAR,DD.DEPONOME DESTINO FROM MOV_ESTOQUE left join DEPOSITO DR "
              "on DR.DEPOSITO=DEPOSRETI left join DEPOSITO DD on DD.DEPOSITO=DEPOSDEST WHERE CODMOVEST=15 and MOV_ESTOQUE.EMPCODIGO=3");
    const FakeCall produtos = db.callsWith("WHERE CODMOV=").at(0);
    EXPECT_EQ(produtos.binds, (QVariantList{qint64(15), qint64(3)}));

    ImpParam.ImpTransfLayout = "A4L";
    dm.ImprimirTransferencia();
    ASSERT_EQ(saidas, 2);
    EXPECT_TRUE(saidaTexto.contains("TINTA ACRILICA 18L"));
    for (const char* s : {"Assinatura", "Usuario:"}) EXPECT_FALSE(saidaTexto.contains(s)) << s;

    db.clearCalls();
    ImpParam.ImpTransfLayout = "A5";
    dm.ImprimirTransferencia();
    EXPECT_EQ(saidas, 2);
    EXPECT_TRUE(db.statements().isEmpty());

    ImpParam.ImpTransfLayout = "A4T";
    ImpParam.ImpTransferencia = "15 or 1=1";
    EXPECT_THROW(dm.ImprimirTransferencia(), std::runtime_error);
    EXPECT_TRUE(db.statements().isEmpty());
}

// The pending transfers of the working company's deposits: to send by receiving
// deposit, to receive by sending deposit; one group per deposit.
TEST_F(TransferenciaImpressao, PendingTransfersGroupedByDepositAndProduct)
{
    db.on("where USUREC=0").rows({"DEPONOME", "PRODNOME", "QTD", "CODB"},
                                 {{"LOJA BAIRRO", "ROLO DE LA", "10.000", "7891000200209"},
                                  {"LOJA BAIRRO", "TINTA ACRILICA 18L", "3.000", "7891000100103"},
                                  {"LOJA SHOPPING", "TINTA ACRILICA 18L", "2.000", "7891000100103"}});
    struct Caso {
        const char* tipo;
        const char* juncao;
        const char* deposito;
        const char* tipoTexto;
        const char* coluna;
    };
    for (const Caso& c : {Caso{"E", "DEPOSITO=DEPENV", "DEPOSITO=DEPRET AND DEPOSITO.EMPCODIGO=2)", "Enviar", "Destino"},
                          Caso{"R", "DEPOSITO=DEPRET", "DEPOSITO=DEPENV AND DEPOSITO.EMPCODIGO=2)", "Receber", "Origem"}}) {
        db.clearCalls();
        ImpParam.ImpTransfTipo = c.tipo;
        TDMPrint dm;
        dm.ImprimirTransfTodas();
        const QString sql = db.callsWith("where USUREC=0").at(0).sql;
        EXPECT_TRUE(sql.contains(c.juncao)) << c.tipo;
        EXPECT_TRUE(sql.contains(c.deposito)) << c.tipo;
        EXPECT_TRUE(sql.contains("group by DEPONOME,PRODNOME")) << c.tipo;
        const QString t = saidaTexto.simplified();
        EXPECT_TRUE(t.contains(c.tipoTexto)) << c.tipo;
        EXPECT_TRUE(t.contains(QString(c.coluna) + ": LOJA BAIRRO")) << t.toStdString();
        EXPECT_TRUE(t.contains(QString(c.coluna) + ": LOJA SHOPPING")) << c.tipo;
        EXPECT_TRUE(t.contains("Quant. Itens: 3")) << c.tipo;
        // The first deposit's products add up under it, before the second deposit.
        EXPECT_LT(t.indexOf("13,00"), t.indexOf(QString(c.coluna) + ": LOJA SHOPPING")) << t.toStdString();
    }
}

// The listing and the products report take their conditions as typed values:
// every one is bound, none is written into the text; values only when asked.
TEST_F(TransferenciaImpressao, ListingAndProductsTakeTypedConditions)
{
    db.on("FROM MOV_ESTOQUE\nLEFT JOIN USUARIO").rows({"CODMOVEST", "MOVDATA", "RETIRAR", "DESTINO", "QUANTITEN", "QUANTTOTA", "VALTOTMOV"},
                                                      {{15, QDate(2026, 12, 10), "DEPOSITO CENTRAL", "LOJA BAIRRO", 2, "13.000", "844.70"}});
    db.on("Order by PRODNOME").rows({"CODMOV", "DATMOV", "PRODCODBARRA", "PRODNOME", "QUAMOV", "VALUNI", "TOTAL", "DEPONOME"},
                                    {{15, QDate(2026, 12, 10), "7891000100103", "TINTA ACRILICA 18L", "3.000", "199.90", "599.70", "LOJA BAIRRO"}});
    ImpRelatorioFiltro.empresa = 3;
    ImpRelatorioFiltro.dataInicial = QDate(2026, 12, 1);
    ImpRelatorioFiltro.dataFinal = QDate(2026, 12, 31);
    ImpRelatorioFiltro.depositoDestino = 7;
    ImpRelatorioFiltro.somenteAbertas = true;
    ImpParam.ImpRelatorioSubtitulo = "Dezembro";
    TDMPrint dm;
    dm.ImprimirTransfListagem();
    EXPECT_TRUE(saidaTexto.simplified().contains("DEPOSITO CENTRAL LOJA BAIRRO 2 13,000 844,70")) << saidaTexto.toStdString();
    const QVariantList esperados{qint64(3), QDateTime(QDate(2026, 12, 1), QTime(0, 0)), QDateTime(QDate(2027, 1, 1), QTime(0, 0)), qint64(7), 0};
    const FakeCall listagem = db.callsWith("FROM MOV_ESTOQUE\nLEFT JOIN USUARIO").at(0);
    EXPECT_EQ(listagem.binds, esperados);
    EXPECT_TRUE(listagem.sql.contains("WHERE 1=1 and MOV_ESTOQUE.EMPCODIGO=? and MOVDATA>=? and MOVDATA<? and DEPOSDEST=? and ISNULL(USUREC,0)=?"))
        << listagem.sql.toStdString();

    for (const bool valores : {false, true}) {
        ImpParam.ImpMostrarValores = valores;
        dm.ImprimirTransfRelProdTodos();
        EXPECT_EQ(saidaTexto.contains("Vlr. Total"), valores);
        EXPECT_EQ(saidaTexto.contains("599,70"), valores);
        EXPECT_TRUE(saidaTexto.contains("Dezembro"));
    }
    EXPECT_EQ(db.callsWith("Order by PRODNOME").at(0).binds, esperados);
}

// One sale from the product code to the print dialog, through the screen's
// fields and keys, against the fake database.
#include "PrincipalSupport.h"

#include "fiscal/UCupomSATC.h"
#include "printing/UContImpVendas.h"
#include "sale/UFinalizacao.h"
#include "sale/UItemEdicao.h"
#include "sale/UOperacao.h"
#include "sale/UPagamento.h"
#include "sale/UVendaCliente.h"
#include "sale/UVendaTotais.h"
#include "sale/UVerificacao.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <gtest/gtest.h>

namespace {

const QString kConfig = QString::fromUtf8("VENDA_CONFIGURACÃO");

const QStringList kTotais = {"tot", "sub", "vfe", "dst", "tcc", "cuv", "cud", "cus", "cut", "vdp", "vdd", "vds", "vdt",
                             "vda", "pdt", "pda", "vjp", "vjd", "vjs", "vjt", "vja", "pjt", "pja", "tpd", "vpr", "vdv",
                             "vsr", "vmin", "cfe", "vpm", "dmx", "mar", "icms_bct", "icms_vlrt", "icms_st_bct",
                             "icms_st_vlrt", "ipi_bct", "ipi_vlrt"};
const QStringList kLinha = {"PRODUTO", "ITEM", "PRODCODBARRA", "DESCRICAO", "SAIDPRODUNID", "SAIDPRODQUANT",
                            "SAIDPRODVALUN", "VALJURP", "SAIDPRODVALDESC", "VLRTOTAL", "DESCRVARISN", "CODINTERNO",
                            "CORDES", "FABRNOME", "PROMOCAO", "VALPROMO", "TINTOMETRIA", "STADES", "TABPRECO",
                            "INFOQTDV"};
const QStringList kParcelas = {"PARCEL", "FORMPAGTIPO", "PARCVAL", "PARCVENC", "STATUS", "DIA", "VALJUR", "VALDES",
                               "TOTAL", "FROMPAG"};

// Each call of the road named by what it is, in order; calls of no interest are left out.
QStringList Estrada(const FakeDatabase& db)
{
    const std::vector<std::pair<const char*, const char*>> nomes = {
        {"[VENDA_INICIO]", "abrir"},
        {"[SP_VENDA_PRODUTO]", "item"},
        {"sp_venda_pagamento_json", "pagamento"},
        {"UPDATE SAIDA SET DATPROG", "entrega"},
        {"sp_venda_verificacao_descontos_json", "desconto"},
        {"[VENDA_VERIF_PAGTO]", "verif pagamento"},
        {"[VENDA_VERIF_CLIE]", "verif cliente"},
        {"[VENDA_CONFERI_ESTOQ]", "verif estoque"},
        {"Update SAIDA set SAIDOBS", "observacao"},
        {"[VENDA_FINAL]", "VENDA_FINAL"},
        {"[SP_CAIXA_RECEB_VENDAS_TITUTOS]", "titulos"},
        {"CAIXA_RECEB_INICIO_VENDA_JSON", "cupom"},
    };
    QStringList r;
    for (const FakeCall& c : db.calls())
        for (const auto& [trecho, nome] : nomes)
            if (c.sql.contains(QLatin1String(trecho))) r << QLatin1String(nome);
    return r;
}

// The sale units' process-wide values.
void UnidadesReiniciar()
{
    VerificacaoReiniciar();
    FinalizacaoReiniciar();
    ItensEstadoReiniciar();
    ClienteVendaReiniciar();
    VendaTotaisReiniciar();
    PagamentoEstadoReiniciar();
}

} // namespace

TEST(Estrada, OneSaleFromTheCodeToThePrintDialog)
{
    TelaVenda t;
    UnidadesReiniciar();
    CupomSATCReiniciar();
    ContImpVendasReiniciar();
    OperacaoReiniciar();
    TFPrincipal& f = t.f();
    ASSERT_TRUE(f.ProdutoIncluir) << "the product field must reach the item units";

    // Start-up by the start parameter, company 2, user 7.
    t.ini("[Inicio]\nParametroInicial=1\n");
    t.db.on("from USUARIO where USUCOD=").row({"VEND"}, {5});
    t.db.proc(kConfig).outputs({{"N04", "N"}});
    t.db.on("SELECT TIPSAIDNOME,GERVEND").row({"TIPSAIDNOME", "GERVEND", "TRANSFOFIC", "ESTOQUE", "CUSTO", "QVIAS", "PAGAMENT",
                                               "VENDDIRET", "VENDEDOR", "DATPROG"},
                                              {"VENDA", "S", "N", "S", "N", 1, "S", "N", "N", "N"});
    Sessao.UsuarioNome = ParametroMontar(7, 2, "MARIA");
    f.FormShow();
    ASSERT_TRUE(Venda.TelaPronta);
    f.ParametrosEmpresaCarregar();   // the company's settings, as the start-up's timer loads them

    // Server answers of the sale.
    t.db.proc("VENDA_INICIO").outputs({{"PED", 15}});
    t.db.proc("SP_VENDA_PRODUTO").outputs({{"CHE", "S"}, {"MEN", ""}, {"ITE", 1}, {"PRO", 77}});
    t.db.on("TABPRECO,INFOQTDV").rows(kLinha, {{77, 1, "789", "TINTA BRANCA", "UN", "3", "100", "0", "0", "300", "N", "REF9",
                                                "", "CORAL", "N", "0", "", "", 1, "N"}});
    QVariantList totais{"300", 300.0, "0", "G"};
    while (totais.size() < kTotais.size()) totais << QVariant();
    t.db.on("SP_VENDA_SOMA_PRODUTO_SERVICO_JSON").rows(kTotais, {totais});
    t.db.on("From FORMA_PAGTO where").rows({"FORMPAG", "FORMPAGTIPO", "TITINT", "MAX_PARCELA"}, {{3, "CARTAO", "E", 12}});
    t.db.on("sp_venda_pagamento_json")
        .row({"che", "men", "VLRTOT_LIQ", "DES_PAGTO", "PAGTO_TOT", "VLRJUR_TOT_INF"}, {"S", "", "300", "0", "300", "0"});
    const QDate hoje = QDate::currentDate();
    t.db.on("From PARCELSAIDA WITH (NOLOCK) LEFT JOIN")
        .rows(kParcelas, {{1, "CARTAO", "100", hoje.addDays(30), "A", 2, "0", "0", "100", 3},
                          {2, "CARTAO", "100", hoje.addDays(60), "A", 2, "0", "0", "100", 3},
                          {3, "CARTAO", "100", hoje.addDays(90), "A", 2, "0", "0", "100", 3}});
    t.db.on("select @CONF conferido").row({"conferido"}, {"S"});
    t.db.on("CODIGO=371").row({"TRANSF", "DESCONT", "ESTOQUE", "PAGAMENTO"}, {"N", "S", "S", "S"});
    t.db.on("sp_venda_verificacao_descontos_json").row({"che", "men"}, {"S", ""});
    t.db.proc("VENDA_VERIF_PAGTO").outputs({{"CHE", "S"}, {"MEN", ""}, {"TIT", "300"}, {"CHQ", "0"}});
    t.db.proc("VENDA_VERIF_CLIE").outputs({{"CHE", "S"}, {"MEN", ""}});
    t.db.proc("VENDA_CONFERI_ESTOQ").outputs({{"CHE", "S"}, {"MEN", ""}});
    t.db.proc("VENDA_FINAL").outputs({{"CHE", "S"}, {"MEN", ""}});
    t.db.on("CODIGO=278").row({"ABILIT", "VALOR"}, {"S", ""});
    t.db.on("CAIXA_RECEB_INICIO_VENDA_JSON").row({"cod", "che", "men"}, {88, "S", ""});
    t.db.clearCalls();

    // The customer chosen on the screen.
    {
        const QSignalBlocker b(f.ComboBox2);
        f.ComboBox2->setCurrentText("MARIA");
    }
    f.cxTextEdit2->setText("Maria");
    Sessao.ClienteCodigo = "42";
    ClienteVenda.ClienteEscolhido = "42";

    // The operator's answers, in order.
    t.operador.onModal("TFOperacao", [](QDialog&) {
        Operacao.OperacaoTipo = 1;
        Operacao.OperacaoConfirmada = true;
        return 1;
    });
    int cupomEmpresa = -1, cupomCodFat = -1;
    QString cupomModelo;
    t.operador.onModal("TFCupomSATC", [&](QDialog&) {
        cupomEmpresa = CupomSATC.CupomEmpresa;
        cupomCodFat = CupomSATC.CupomCodFat;
        cupomModelo = CupomSATC.CupomModelo;
        return 1;
    });
    int impPedido = -1, impTipo = -1;
    QString impCliente, pedidoNaTela;
    t.operador.onModal("TFContImpVendas", [&](QDialog&) {
        impPedido = ContImpVendas.ContImpPedido;
        impCliente = ContImpVendas.ContImpCliente;
        impTipo = ContImpVendas.ContImpTipoSaida;
        pedidoNaTela = Sessao.VendaPedido;
        return 1;
    });

    // The product code, Enter.
    f.Edit1->setText("789");
    emit f.Edit1->returnPressed();
    ASSERT_TRUE(Venda.VendaAberta) << t.operador.texts().join('|').toStdString();
    ASSERT_EQ(Sessao.VendaPedido, "15");

    // F10: the payment page; "Venda A Vista ?" No: the customer's own terms.
    t.operador.answer(false);
    f.teclaTratar(Qt::Key_F10, Qt::NoModifier);
    ASSERT_EQ(f.cxPageControl2->currentWidget(), f.cxTabSheet4) << t.operador.texts().join('|').toStdString();

    // "3X", Enter; F10: the verification page with its four checks.
    f.cxComboBox3->setCurrentText("CARTAO");
    f.cxButtonEdit1->setText("3X");
    emit f.cxButtonEdit1->returnPressed();
    f.teclaTratar(Qt::Key_F10, Qt::NoModifier);
    ASSERT_EQ(f.cxPageControl2->currentWidget(), f.cxTabSheet5) << t.operador.texts().join('|').toStdString();
    ASSERT_TRUE(Verificacao.VendaVerificada);

    // F10: "Deseja Confimar esta VENDA?" and the coupon question, both Yes.
    t.operador.answer(true);
    t.operador.answer(true);
    f.teclaTratar(Qt::Key_F10, Qt::NoModifier);

    EXPECT_EQ(Estrada(t.db), (QStringList{"abrir", "item", "entrega", "pagamento", "desconto", "verif pagamento",
                                          "verif cliente", "verif estoque", "observacao", "VENDA_FINAL", "titulos",
                                          "cupom"}))
        << t.operador.texts().join('|').toStdString();
    const auto pagamento = t.db.callsWith("sp_venda_pagamento_json");
    ASSERT_FALSE(pagamento.empty());
    EXPECT_TRUE(pagamento.back().sql.contains("\"qtdpar\": 3,")) << pagamento.back().sql.toStdString();
    const auto titulos = t.db.callsTo("SP_CAIXA_RECEB_VENDAS_TITUTOS");
    ASSERT_EQ(titulos.size(), 1u);
    EXPECT_EQ(titulos[0].input("PED").toInt(), 15);
    EXPECT_EQ(titulos[0].input("CLI").toInt(), 42);
    EXPECT_EQ(t.db.callsWith("CAIXA_RECEB_INICIO_VENDA_JSON").at(0).sql,
              "EXEC CAIXA_RECEB_INICIO_VENDA_JSON '{\r\"empcod\": 2,\r\"empven\": 2,\r\"codven\": 15,\r\"codusu\": 7\r}'");
    EXPECT_EQ(cupomEmpresa, 2);
    EXPECT_EQ(cupomCodFat, 88);
    EXPECT_EQ(cupomModelo, "65");
    EXPECT_EQ(impPedido, 15);
    EXPECT_EQ(impCliente, "42");
    EXPECT_EQ(impTipo, 1);
    EXPECT_EQ(pedidoNaTela, "0");   // the screen was reset before the print dialog
    EXPECT_FALSE(Venda.VendaAberta);
    EXPECT_EQ(f.cxPageControl2->currentWidget(), f.cxTabSheet3);
    EXPECT_EQ(t.operador.dialogs(), (std::vector<QString>{"TFOperacao", "TFCupomSATC", "TFContImpVendas"}));

    UnidadesReiniciar();
}

// One sale from the product code to the printed document, through the screen's
// fields and keys, against the fake database and a private CUPS scheduler.
#include "PrincipalSupport.h"

#include "customers/UPesqClie.h"
#include "fiscal/UCupomSATC.h"
#include "platform/widgets/Grade.h"
#include "printing/UContImpVendas.h"
#include "printing/UDMPrint.h"
#include "platform/textprint/TextPrint.h"
#include "tests/support/CupsPrivado.h"
#include "tests/support/PdfTexto.h"
#include "sale/UFinalizacao.h"
#include "sale/UItemEdicao.h"
#include "sale/UOperacao.h"
#include "sale/UPagamento.h"
#include "sale/UVendaCliente.h"
#include "sale/UVendaTotais.h"
#include "sale/UVerificacao.h"

#include <QComboBox>
#include <QSpinBox>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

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

// What the print service reads of sale 15: the company's print settings, its
// model 1, the sale header, its line and totals.
void ImpressaoRespostas(FakeDatabase& db)
{
    db.on("MODULO_IMP FROM").rows({"MODULO_IMP", "MODULO_VIS", "Tipo", "VISUALIZA", "VISQTDVIA", "CupomTroca", "QTDVIA"},
                                  {{0, 0, "Venda", "N", "N", "N", 0}});
    db.on("imppd").rows({"imppd", "vispd"}, {{1, 1}});
    db.on("nome FROM EMPRESA_MENU_IMPRESSAO").rows({"CODIMP", "nome"}, {{1, "001 - Venda CENTRALIZADO"}});
    db.on("CODIGO=373").rows({"ABILIT", "VALOR"}, {{"S", ""}});
    db.on("INDCLI").rows({"VENDEDOR", "INDCLI", "INDICADOR", "INFDESAV", "MARCA", "IMAGEM"}, {{"S", "N", "N", "N", "N", ""}});
    db.on("EMPNOME,EMPFANTASIA").rows({"EMPCODIGO", "EMPNOME", "EMPCNPJ"}, {{2, "LOJA TESTE LTDA", "12.345.678/0001-90"}});
    db.on("VENDSTAT='S'").rows({"PEDIDO", "CLIENTE", "CLIECODIGO", "SAIDATA", "ORCASN", "VALDESCADI", "SAIDVALDESC", "QVIAS", "MAQCOD"},
                               {{15, "42 - MARIA", 42, "2026-12-12 10:00:00", "N", "0", "0", 1, QVariant()}});
    db.on("Order By SP.ITEM").rows({"ITEM", "PRODCODBARRA", "NOME", "SAIDPRODQUANT", "VLR_UNIT", "VLRTOTAL"},
                                   {{1, "789", "TINTA TESTE", "1.000", "300.00", "300.00"}});
    db.proc("SP_IMPRESS_VENDA_TOTAL").rows({"DESCR", "VAL"}, {{"TOTAL", "300.00"}});
    db.on("TIP_FORMULA=2").rows({"IMPRIMIR"}, {{"N"}});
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
    t.iniciar();
    ASSERT_TRUE(Venda.TelaPronta);
    t.vendaResponder();
    t.db.clearCalls();

    // The customer found through the customer search: Alt+C, a name, Enter, F8.
    t.db.on("CODIGO=114),'N') FULLTEXT").row({"FULLTEXT", "BAIXA", "PCLIENT", "TIPCLI", "PESQT"}, {"N", "N", "N", "", "C"});
    t.db.proc("SP_PESQUISAS_CADASTROS")
        .rows({"CLIECODIGO", "CLIENOME", "CLIEENDERECO", "CLIEFANTASIA", "CLIECIDADE", "CLIECPF", "CLIECNPJ", "CLIECEP", "CLIEUF",
               "FONE", "CLIEBAIRRO", "COMPEND"},
              {{42, "MARIA", "", "", "", "123.456.789-09", "", "", "", "", "", ""}});
    t.db.on("CLIESITUACAO NOT IN('E') and CLIECODIGO=42").row({"CLIENOME"}, {"MARIA"});
    t.db.on("WHERE CLIECODIGO=42 AND CLIESITUACAO<>'E'")
        .row({"nome", "fone", "nascimento", "CLIEOBS", "classif", "limit", "CLIESITUACAO", "lib", "DOC", "NDOC", "cred"},
             {"MARIA", "", QDate(1980, 1, 5), "", "", "1000", "A", "N", "123.456.789-09", "C.P.F.", "0"});
    t.db.on("CLIENTE_ALERT_VENDA").rows({"TIPALV", "MENALV", "CONTATO", "TIPVIS", "USUARIO"});
    t.operador.onModal("TFPesqClie", [](QDialog& d) {
        auto& s = static_cast<TFPesqClie&>(d);
        s.show();
        s.TimerProntoTimer();   // the operator waited out the search's first second
        QTest::keyClicks(s.EditNome, "maria");
        QTest::keyClick(s.EditNome, Qt::Key_Return);
        QTest::keyClick(s.cxGrid1->tabela(), Qt::Key_F8);
        return s.result();
    });
    QTest::keyClick(f.ComboBox2, Qt::Key_C, Qt::AltModifier);
    ASSERT_EQ(Sessao.ClienteCodigo, "42") << t.operador.texts().join('|').toStdString();
    f.cxTextEdit2->setText("Maria");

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
    // The print dialog as the operator sees it: model 1 chosen, F10 prints to
    // the workstation's default printer, a queue of a private CUPS scheduler.
    TDMPrint dmPrint;
    DMPrint = &dmPrint;
    ImpressaoRespostas(t.db);
    CupsPrivado cups;
    std::vector<textprint::Job> enviados;
    if (cups.ativo()) {
        ASSERT_TRUE(cups.adicionarFila("balcao-estrada", true)) << cups.erro().toStdString();
    } else {
        // Without cupsd the job is read where it would leave for the spooler.
        if (qEnvironmentVariableIsSet("CI")) FAIL() << cups.erro().toStdString();
        textprint::setSender([&](const textprint::Job& j, QString*) {
            enviados.push_back(j);
            return true;
        });
    }
    QString dialogoModelo;
    bool dialogoFechado = false;
    t.operador.onModal("TFContImpVendas", [&](QDialog& d) {
        impPedido = ContImpVendas.ContImpPedido;
        impCliente = ContImpVendas.ContImpCliente;
        impTipo = ContImpVendas.ContImpTipoSaida;
        pedidoNaTela = Sessao.VendaPedido;
        auto& imp = static_cast<TFContImpVendas&>(d);
        imp.show();
        dialogoModelo = imp.cxComboBox1->currentText();
        QTest::keyClick(imp.cxSpinEdit1, Qt::Key_F10);
        dialogoFechado = !imp.isVisible();
        return imp.result();
    });

    // The product code, Enter.
    t.produtoDigitar("789");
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
    EXPECT_EQ(t.operador.dialogs(), (std::vector<QString>{"TFPesqClie", "TFOperacao", "TFCupomSATC", "TFContImpVendas"}));

    // The sale printed with model 1 and the dialog closed by switch 373.
    EXPECT_EQ(dialogoModelo, "001 - Venda CENTRALIZADO");
    EXPECT_TRUE(dialogoFechado) << t.operador.texts().join('|').toStdString();
    QByteArray pdf;
    if (cups.ativo()) {
        pdf = cups.aguardarSaida("balcao-estrada");
    } else {
        textprint::setSender({});
        ASSERT_EQ(enviados.size(), 1u);
        pdf = enviados[0].data;
    }
    ASSERT_TRUE(pdf.startsWith("%PDF")) << cups.log().toStdString();
    const QString impresso = PdfTexto(pdf, t.pasta.filePath("estrada.pdf"));
    for (const char* e : {"LOJA TESTE LTDA", "CUPON 15", "42 - MARIA", "TINTA TESTE", "300,00"})
        EXPECT_TRUE(impresso.contains(QString::fromUtf8(e))) << e << "\n" << impresso.toStdString();
    DMPrint = nullptr;

    UnidadesReiniciar();
}

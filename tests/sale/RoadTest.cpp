// One sale from the product code to the printed document, through the screen's
// fields and keys, against the fake database and a private CUPS scheduler.
#include "PrincipalSupport.h"
#include "VendaServidorTeste.h"

#include "customers/UPesqClie.h"
#include "core/Unit_Imp_Padrao_Geral.h"
#include "fiscal/UCupomNFCe.h"
#include "fiscal/UCupomPergunta.h"
#include "fiscal/UCupomSATC.h"
#include "fiscal/UDMS1.h"
#include "platform/ini/IniFile.h"
#include "platform/nfe/XmlEsquema.h"
#include "platform/report/Report.h"
#include "tests/support/fiscal/CertificadosTeste.h"
#include "tests/support/fiscal/ConfiguracaoNFCeTeste.h"
#include "tests/support/fiscal/SefazFalsa.h"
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
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each call of the road named by what it is, in order; calls of no interest are left out.
QStringList Estrada(const FakeDatabase& db)
{
    // Each entry pairs a fragment of a statement's text with the label the road gives it. A
    // statement holding several fragments gets several labels. The expected road has no
    // "autorizacao", so in this run no recorded statement holds "NFeAutorizacao".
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
        {"USUARIO_EMPRESA", "loja"},
        {"CAIXA_RECEB_INICIO_VENDA_JSON", "cupom"},
        {"SP_NOTA_FISCAL_GERAR_NFe", "nota"},
        {"sp_nota_fiscal_final_json", "cabecalho"},
        {"SP_NOTA_FISCAL_CRITICA_PROD", "criticas"},
        {"CODIGO=197", "chave 197"},
        {"NFeAutorizacao", "autorizacao"},
        {"set NFIMP='S'", "autorizada"},
        {"Update EMPRESA_SAT SET PREVIE", "impressao"},
    };
    // The outer loop walks the calls in the order they were made and the inner one walks this
    // table. The road therefore follows call order, and labels of one call follow table order.
    // This is why "entrega" can come before "pagamento" in the expectation.
    QStringList r;
    for (const FakeCall& c : db.calls())
        for (const auto& [trecho, nome] : nomes)
            if (c.sql.contains(QLatin1String(trecho))) r << QLatin1String(nome);
    return r;
}

// The sale units' process-wide values.
void UnidadesReiniciar()
{
    // The sale units keep their state in process-wide objects. The test resets them before it
    // starts and again after it ends, so no other test in the same process sees this sale's
    // customer, totals or payment.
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
    // These rows answer the print service's statements. The row for sale 15 and its line are the
    // source of "CUPON 15", "42 - MARIA", "TINTA TESTE" and "300,00", which the test looks for in
    // the printed PDF.
    db.on("MODULO_IMP FROM").rows({"MODULO_IMP", "MODULO_VIS", "Tipo", "VISUALIZA", "VISQTDVIA", "CupomTroca", "QTDVIA"},
                                  {{0, 0, "Venda", "N", "N", "N", 0}});
    db.on("imppd").rows({"imppd", "vispd"}, {{1, 1}});
    db.on("nome FROM EMPRESA_MENU_IMPRESSAO").rows({"CODIMP", "nome"}, {{1, "001 - Venda CENTRALIZADO"}});
    // Switch 373 is on ("S"). The test ties it to the print dialog closing itself after F10, and
    // checks this through dialogoFechado.
    db.on("CODIGO=373").rows({"ABILIT", "VALOR"}, {{"S", ""}});
    db.on("INDCLI").rows({"VENDEDOR", "INDCLI", "INDICADOR", "INFDESAV", "MARCA", "IMAGEM"}, {{"S", "N", "N", "N", "N", ""}});
    db.on("EMPNOME,EMPFANTASIA").rows({"EMPCODIGO", "EMPNOME", "EMPCNPJ"}, {{2, "LOJA TESTE LTDA", "12.345.678/0001-90"}});
    // The sale header has order 15 and customer "42 - MARIA" with code 42. MAQCOD is null.
    db.on("VENDSTAT='S'").rows({"PEDIDO", "CLIENTE", "CLIECODIGO", "SAIDATA", "ORCASN", "VALDESCADI", "SAIDVALDESC", "QVIAS", "MAQCOD"},
                               {{15, "42 - MARIA", 42, "2026-12-12 10:00:00", "N", "0", "0", 1, QVariant()}});
    // There is one line: 1 unit at 300.00, total 300.00.
    db.on("Order By SP.ITEM").rows({"ITEM", "PRODCODBARRA", "NOME", "SAIDPRODQUANT", "VLR_UNIT", "VLRTOTAL"},
                                   {{1, "789", "TINTA TESTE", "1.000", "300.00", "300.00"}});
    db.proc("SP_IMPRESS_VENDA_TOTAL").rows({"DESCR", "VAL"}, {{"TOTAL", "300.00"}});
    db.on("TIP_FORMULA=2").rows({"IMPRIMIR"}, {{"N"}});
}

// The coupon's note of sale 15 on the server, the issuing company's fiscal
// settings and the workstation's, with the authority's stand-in.
void CupomRespostas(FakeDatabase& db, const QTemporaryDir& pasta, SefazFalsa& sefaz)
{
    // The coupon dialog reads its certificate from raiz/C/Certificados under the test's temporary
    // folder. The fake authority writes its service table to "tabelas". The program's ini is then
    // pointed at both, and is saved before any dialog reads it.
    const auto& cert = CertificadosTeste::obter();
    QDir().mkpath(pasta.filePath("raiz/C/Certificados"));
    QFile::copy(cert.empresaPfx, pasta.filePath("raiz/C/Certificados/empresa.pfx"));
    sefaz.tabelaEscrever(pasta.filePath("tabelas"));
    IniFile ini(Paths::iniPrograma());
    ini.writeString("Certificado", "CAServidores", cert.caPem);
    ini.writeString("Certificado", "WebServices", pasta.filePath("tabelas"));
    ini.saveAs(Paths::iniPrograma());
    // The NFC-e XML schemas come from the folder named by a build macro.
    nfe::EsquemasPastaDefinir(QStringLiteral(BALCAO_ESQUEMAS_NFE));

    // Two shops answer for the user. Company 2, the one the screen starts with, is the one marked
    // PRIMARIA "S", and the test expects "LOJA CENTRO" preselected in the coupon question.
    db.on("from EMPRESA E,USUARIO_EMPRESA UE").rows({"EMPCODIGO", "EMPFANTASIA", "PRIMARIA"}, {{5, "LOJA AVENIDA", "N"}, {2, "LOJA CENTRO", "S"}});
    // Note number 123 flows into the header JSON ("nfe":123) and into the DANFE text "NFC-e nº 123
    // Série 1".
    db.proc("SP_NOTA_FISCAL_GERAR_NFe").outputs({{"CNF", 123}, {"CHE", "S"}, {"MEN", ""}});
    // NFIMP "N" marks the note as not yet issued. The CPF here is the one the DANFE must print
    // after "CONSUMIDOR - CPF".
    db.on("left join EMPRESA_SAT").rows({"CANCELADA", "EMAIL", "NFIMP", "NFNOME", "CLIECODIGO", "NFCNPJCPF", "PREVIE", "USUCOD"},
                                        {{"N", "", "N", "MARIA", "42", "123.456.789-09", 1, QVariant()}});
    db.on("exec sp_nota_fiscal_totaliza").rows({"desco", "prod", "total", "frete", "CANCELADA", "EMAIL", "NFIMP", "NFNOME", "CLIECODIGO"},
                                               {{"0.00", "300.00", "300.00", "0.00", "N", "", "N", "MARIA", "42"}});
    db.on("from NOTA_FISCAL_PROD")
        .rows({"ITEM", "CODBARRA", "DESCRI", "NCM", "CFOP", "NFUNID", "NFQUANT", "NFVALUN", "FRETE", "NFVALDESC", "NFVALTOT", "NFCEST",
               "STICMS", "ORIGSTICM", "CBENEF", "TIPCBCICM", "NFICMS", "NFVALICMS", "BASEICMS", "REDICMS", "ICMSCREDS", "ICMSVCRED",
               "TIPCBCICMST", "IVA", "BASEICMST", "ALICMSST", "NFVALICMST", "REDCBST"},
              {{1, "7891000100103", "TINTA TESTE", "73181500", "5.102", "UN", "1.0000", "300.0000", "0.00", "0.00", "300.00", "01.001.00",
                "102", "0", "", 4, "0", "0", "0", "0", "0", "0", 5, "0", "0", "0", "0", "0"}});
    // The note has a single instalment: model "65", series "1", 300.00 in cash.
    db.on("From NOTA_FISCAL_PARCEL,FORMA_PAGTO")
        .rows({"EMPCODIGO", "NF", "MODELO", "SERIE", "PARCEL", "NFVAL", "CODECF", "FROMPAG", "FORMPAGTIPO", "TITINT"},
              {{2, 123, "65", "1", 1, "300.00", "1", 1, "DINHEIRO", "A"}});
    // Columns with no rows: the note has no criticisms.
    db.on("FROM NOTA_FISCAL_CRITICA").rows({"DESCRICAO", "TCRFOC", "TCRTIP", "LOCCOD", "TIPCRI"});
    // Switch 197 has no row, so it reads as off. Its statement still counts twice in the road, as
    // "chave 197".
    db.on("CODIGO=197").rows({"ABILIT"});
    db.on("from EMPRESA_NFE_AUTORIZADO").rows({"CNPJ"});
    // No key is stored yet, so the issue must compute one.
    db.on("SELECT NCHAVE FROM NOTA_FISCAL").rows({"NCHAVE"});
    // The key's code kept by this issue: the batch answers its count and the code the note holds.
    db.on("SELECT @N AS N,NCHAVE").reply([](const FakeCall& c) {
        FakeAnswer a;
        a.columns = QStringList{"N", "NCHAVE"};
        // binds.value(0) gives an empty QVariant when nothing was bound, not a crash.
        a.rows.push_back({1, c.binds.value(0)});
        return a;
    });
    // The note's marks as the server holds them: not issued, no command queued.
    db.on("from NOTA_FISCAL N left join NOTA_FISCAL_NFe")
        .rows({"NFIMP", "CANCELADA", "NCHAVE", "DATFAT", "NFDATA", "CHAVE", "PROTOCOLO", "ARQXML", "XMLNFE", "COMANDO", "VENDAS"},
              {{"N", "N", QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), "N", "N"}});
    // The payment type lookup answers cash, matching the instalment above.
    db.on("select TOP 1 FORMPAGTIPO from FORMA_PAGTO").rows({"FORMPAGTIPO"}, {{"DINHEIRO"}});
    // Only the four named columns differ from the shared NFC-e configuration row. SALVAR_PDF and
    // IMPRESNFE are left empty.
    db.on("FROM EMPRESA_NFE,EMPRESA")
        .rows(NFCeConfiguracaoColunas(), {NFCeConfiguracaoLinha({{"EMPFANTASIA", "LOJA CENTRO"}, {"EMPNOME", "LOJA TESTE LTDA"},
                                                                  {"SALVAR_PDF", ""}, {"IMPRESNFE", ""}})});
}

} // namespace

TEST(Estrada, OneSaleFromTheCodeToThePrintDialog)
{
    TelaVenda t;
    // Every unit this road touches is reset, including the fiscal and print ones, because a
    // previous test may have left them set.
    UnidadesReiniciar();
    CupomSATCReiniciar();
    CupomPerguntaReiniciar();
    CupomNFCeReiniciar();
    DMS1ValoresReiniciar();
    ContImpVendasReiniciar();
    OperacaoReiniciar();
    TFPrincipal& f = t.f();
    // Without this link the typed product code would never become a sale item. The test stops here
    // rather than fail later with a confusing road.
    ASSERT_TRUE(f.ProdutoIncluir) << "the product field must reach the item units";

    // Start-up by the start parameter, company 2, user 7; the company asks
    // which shop issues the coupon.
    t.chaves({{"CUPOMINFEMP", "S"}});
    // The company prints model 55: the coupon issues it as an NFC-e.
    t.db.on("FROM PARAMPROG P,EMPRESA E").row({"NFIMP", "LOGOFF", "PEDIDOCOMGRADE", "ENDE", "CID", "CODREGIAO"},
                                             {55, "N", "N", "RUA A, 1", "CIDADE - SP - CEP 01000-000", "3"});
    // t.iniciar() runs the start-up with the switches and rows registered above. vendaResponder
    // then registers the sale's answers.
    t.iniciar();
    ASSERT_TRUE(Venda.TelaPronta);
    t.vendaResponder();
    // The start-up's statements are cleared, so the road compared at the end begins with this
    // sale's own calls.
    t.db.clearCalls();

    // The customer found through the customer search: Alt+C, a name, Enter, F8.
    t.db.on("CODIGO=114),'N') FULLTEXT").row({"FULLTEXT", "BAIXA", "PCLIENT", "TIPCLI", "PESQT"}, {"N", "N", "N", "", "C"});
    // The search procedure returns customer 42, MARIA. The two rows below let the screen load her
    // by that code.
    t.db.proc("SP_PESQUISAS_CADASTROS")
        .rows({"CLIECODIGO", "CLIENOME", "CLIEENDERECO", "CLIEFANTASIA", "CLIECIDADE", "CLIECPF", "CLIECNPJ", "CLIECEP", "CLIEUF",
               "FONE", "CLIEBAIRRO", "COMPEND"},
              {{42, "MARIA", "", "", "", "123.456.789-09", "", "", "", "", "", ""}});
    t.db.on("CLIESITUACAO NOT IN('E') and CLIECODIGO=42").row({"CLIENOME"}, {"MARIA"});
    t.db.on("WHERE CLIECODIGO=42 AND CLIESITUACAO<>'E'")
        .row({"nome", "fone", "nascimento", "CLIEOBS", "classif", "limit", "CLIESITUACAO", "lib", "DOC", "NDOC", "cred"},
             {"MARIA", "", QDate(1980, 1, 5), "", "", "1000", "A", "N", "123.456.789-09", "C.P.F.", "0"});
    t.db.on("CLIENTE_ALERT_VENDA").rows({"TIPALV", "MENALV", "CONTATO", "TIPVIS", "USUARIO"});
    // The handler runs inside the modal call and drives the real search dialog with keys. Its
    // result is what the screen receives.
    t.operador.onModal("TFPesqClie", [](QDialog& d) {
        auto& s = static_cast<TFPesqClie&>(d);
        s.show();
        s.TimerProntoTimer();   // the operator waited out the search's first second
        QTest::keyClicks(s.EditNome, "maria");
        QTest::keyClick(s.EditNome, Qt::Key_Return);
        QTest::keyClick(s.cxGrid1->tabela(), Qt::Key_F8);
        return s.result();
    });
    // Alt+C on the customer combo opens the search. Once the handler returns, the session must
    // hold code 42; otherwise the operator's messages are printed.
    QTest::keyClick(f.ComboBox2, Qt::Key_C, Qt::AltModifier);
    ASSERT_EQ(Sessao.ClienteCodigo, "42") << t.operador.texts().join('|').toStdString();
    // This field is the name of who takes the goods, which the finishing asks for.
    f.cxTextEdit2->setText("Maria");

    // The operator's answers, in order.
    t.operador.onModal("TFOperacao", [](QDialog&) {
        Operacao.OperacaoTipo = 1;
        Operacao.OperacaoConfirmada = true;
        return 1;
    });
    // The coupon question: the working shop is preselected; Confirmar.
    QString lojaSelecionada;
    // The combo's text is read before Confirmar is clicked, so it records the preselection rather
    // than any later change.
    t.operador.onModal("TFCupomPergunta", [&](QDialog& d) {
        d.show();
        lojaSelecionada = d.findChild<QComboBox*>("CBLoja")->currentText();
        d.findChild<QPushButton*>("BBConfirmar")->click();
        return d.result();
    });
    // The coupon dialog: F10 issues the NFC-e at the authority's stand-in and
    // its DANFE is previewed; "Sair (F11)" closes it.
    TDMS1 dms1;
    // The coupon code reaches the data module through this global. It points at a local object and
    // is cleared near the end of the test.
    DMS1 = &dms1;
    SefazFalsa sefaz;
    CupomRespostas(t.db, t.pasta, sefaz);
    // The -1 values and empty strings stay put if the coupon dialog never opens, so the
    // expectations on them fail visibly.
    int cupomEmpresa = -1, cupomCodFat = -1;
    QString cupomModelo, cupomTitulo, cupomStatus, danfe;
    bool imprimirVisivel = false;
    t.operador.onModal("TFCupomSATC", [&](QDialog& d) {
        d.show();
        cupomEmpresa = CupomSATC.CupomEmpresa;
        cupomCodFat = CupomSATC.CupomCodFat;
        cupomModelo = CupomSATC.CupomModelo;
        cupomTitulo = d.windowTitle();
        // F10 reaches the dialog through its document field. The status and the print button are
        // read only after the issue has run.
        QTest::keyClick(d.findChild<QLineEdit*>("EDocumento"), Qt::Key_F10);
        cupomStatus = d.findChild<QLabel*>("LStatus")->text();
        imprimirVisivel = d.findChild<QPushButton*>("BBImprimir")->isVisible();
        d.findChild<QPushButton*>("BBSair")->click();
        return d.result();
    });
    // The DANFE preview is written to a PDF in the temporary folder and its text kept. Returning
    // Rejected closes the preview without printing it.
    t.operador.onModal("TFrm_Imp_Padrao_Geral", [&](QDialog& d) {
        const QString pdf = t.pasta.filePath("danfe.pdf");
        if (static_cast<TFrm_Imp_Padrao_Geral&>(d).PP_Relatorio->writePdf(pdf)) danfe = PdfArquivoTexto(pdf);
        return int(QDialog::Rejected);
    });
    int impPedido = -1, impTipo = -1;
    QString impCliente, pedidoNaTela;
    // The print dialog as the operator sees it: model 1 chosen, F10 prints to
    // the workstation's default printer, a queue of a private CUPS scheduler.
    TDMPrint dmPrint;
    // The print code reaches its data module through this global as well. It too is cleared before
    // the test ends.
    DMPrint = &dmPrint;
    ImpressaoRespostas(t.db);
    CupsPrivado cups;
    std::vector<textprint::Job> enviados;
    // With a scheduler, a queue named "balcao-estrada" is added and made the default (the second
    // argument). Without one, the job is caught at the sender.
    if (cups.ativo()) {
        ASSERT_TRUE(cups.adicionarFila("balcao-estrada", true)) << cups.erro().toStdString();
    } else {
        // Without cupsd the job is read where it would leave for the spooler.
        if (qEnvironmentVariableIsSet("CI")) FAIL() << cups.erro().toStdString();
        // The sender keeps each job and reports success, so the print path goes on as if the
        // spooler took it.
        textprint::setSender([&](const textprint::Job& j, QString*) {
            enviados.push_back(j);
            return true;
        });
    }
    QString dialogoModelo;
    bool dialogoFechado = false;
    // The values are read as the dialog opens, before F10, to show what the screen handed it.
    // Sessao.VendaPedido shows whether the screen had already been reset.
    t.operador.onModal("TFContImpVendas", [&](QDialog& d) {
        impPedido = ContImpVendas.ContImpPedido;
        impCliente = ContImpVendas.ContImpCliente;
        impTipo = ContImpVendas.ContImpTipoSaida;
        pedidoNaTela = Sessao.VendaPedido;
        auto& imp = static_cast<TFContImpVendas&>(d);
        imp.show();
        dialogoModelo = imp.cxComboBox1->currentText();
        QTest::keyClick(imp.cxSpinEdit1, Qt::Key_F10);
        // The dialog is still being handled here, so being hidden means it closed itself after
        // printing.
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

    // F10: "Deseja Confimar esta VENDA?" Yes.
    t.operador.answer(true);
    f.teclaTratar(Qt::Key_F10, Qt::NoModifier);

    // This checks the full order of the server work from the first item to the print. The two
    // "chave 197" entries are two separate reads of that switch. The output on failure shows the
    // actual road and the operator's messages.
    EXPECT_EQ(Estrada(t.db), (QStringList{"abrir", "item", "entrega", "pagamento", "desconto", "verif pagamento",
                                          "verif cliente", "verif estoque", "observacao", "VENDA_FINAL", "titulos",
                                          "loja", "cupom", "nota", "cabecalho", "criticas", "chave 197", "autorizada",
                                          "chave 197", "impressao"}))
        << Estrada(t.db).join(',').toStdString() << "\n" << t.operador.texts().join('|').toStdString();
    // back() takes the last payment call, which is the one that recorded the "3X" condition.
    const auto pagamento = t.db.callsWith("sp_venda_pagamento_json");
    ASSERT_FALSE(pagamento.empty());
    EXPECT_TRUE(pagamento.back().sql.contains("\"qtdpar\": 3,")) << pagamento.back().sql.toStdString();
    // The titles are created exactly once, for order 15 and customer 42.
    const auto titulos = t.db.callsTo("SP_CAIXA_RECEB_VENDAS_TITUTOS");
    ASSERT_EQ(titulos.size(), 1u);
    EXPECT_EQ(titulos[0].input("PED").toInt(), 15);
    EXPECT_EQ(titulos[0].input("CLI").toInt(), 42);
    // The step condition is stripped from the statement before it is compared with the expected
    // start of the coupon for sale 15.
    EXPECT_EQ(SemPassoCondicao(t.db.callsWith("CAIXA_RECEB_INICIO_VENDA_JSON").at(0).sql, PassoFinal::Cupom), CupomInicio15());
    EXPECT_EQ(cupomEmpresa, 2);
    EXPECT_EQ(cupomCodFat, 88);
    EXPECT_EQ(cupomModelo, "65");
    EXPECT_EQ(lojaSelecionada, "LOJA CENTRO");
    EXPECT_EQ(cupomTitulo, "Emitir cupom NFCe da Loja LOJA CENTRO");
    // The dialog's status line is printed when authorization fails, since it holds the authority's
    // refusal.
    ASSERT_TRUE(CupomNFCe.CupomAutorizado) << cupomStatus.toStdString();
    EXPECT_TRUE(imprimirVisivel);
    // The authority was asked twice. The second request is the authorization, answered with cStat
    // 100.
    ASSERT_EQ(sefaz.pedidos().size(), 2u);
    EXPECT_EQ(sefaz.pedidos()[1].cStat, 100);
    // At the NFC-e's own address of the authority.
    for (const auto& p : sefaz.pedidos()) EXPECT_EQ(p.modelo, 65) << p.servico.toStdString();
    EXPECT_EQ(sefaz.pedidos()[1].servico, "NFeAutorizacao4");
    // The dialog read the note, its items, payments and sales on its own
    // connection, pointed at the shop's database.
    int noCupom = 0;
    // Each call records its connection. At least 4 went through the coupon dialog's own
    // connection, and the first note read was one of them.
    for (const FakeCall& c : t.db.calls()) noCupom += c.connection == QLatin1String("ADOCCupom");
    EXPECT_GE(noCupom, 4);
    EXPECT_TRUE(t.db.callsWith("left join EMPRESA_SAT").at(0).connection == QLatin1String("ADOCCupom"));
    // The receipt's sales are marked for the note's own company.
    const auto marcadas = t.db.callsWith("UPDATE SAIDA SET FATSN='S'");
    ASSERT_EQ(marcadas.size(), 1u);
    EXPECT_TRUE(marcadas[0].sql.contains("C.EMPCOD=N.EMPCODIGO")) << marcadas[0].sql.toStdString();
    const auto cabecalho = t.db.callsWith("exec sp_nota_fiscal_final_json");
    ASSERT_EQ(cabecalho.size(), 1u);
    // The header JSON must carry company 2, model "65", series "1", note 123 and user 7 in this
    // exact text.
    EXPECT_TRUE(cabecalho[0].sql.contains("\"empcod\":2,\"modelo\":\"65\",\"serie\":\"1\",\"nfe\":123,\"usucod\":7,"))
        << cabecalho[0].sql.toStdString();
    // Each fragment must appear in the text pulled from the DANFE PDF. On failure the whole text
    // is printed.
    for (const char* e : {"Valor a Pagar R$", "300,00", "CONSUMIDOR - CPF 123.456.789-09", "NFC-e nº 123 Série 1"})
        EXPECT_TRUE(danfe.contains(QString::fromUtf8(e))) << e << "\n" << danfe.toStdString();
    EXPECT_EQ(impPedido, 15);
    EXPECT_EQ(impCliente, "42");
    EXPECT_EQ(impTipo, 1);
    EXPECT_EQ(pedidoNaTela, "0");   // the screen was reset before the print dialog
    EXPECT_FALSE(Venda.VendaAberta);
    // The screen is back on the item page. No sale is open, and the dialogs ran in the order
    // listed below.
    EXPECT_EQ(f.cxPageControl2->currentWidget(), f.cxTabSheet3);
    EXPECT_EQ(t.operador.dialogs(), (std::vector<QString>{"TFPesqClie", "TFOperacao", "TFCupomPergunta", "TFCupomSATC", "TFrm_Imp_Padrao_Geral",
                                                      "TFContImpVendas"}));

    // The sale printed with model 1 and the dialog closed by switch 373.
    EXPECT_EQ(dialogoModelo, "001 - Venda CENTRALIZADO");
    EXPECT_TRUE(dialogoFechado) << t.operador.texts().join('|').toStdString();
    QByteArray pdf;
    // The PDF either comes from the scheduler's output for the queue or from the single job caught
    // by the sender.
    if (cups.ativo()) {
        pdf = cups.aguardarSaida("balcao-estrada");
    } else {
        // The sender lambda holds a reference to this test's local vector, so it is removed before
        // that vector goes away.
        textprint::setSender({});
        ASSERT_EQ(enviados.size(), 1u);
        pdf = enviados[0].data;
    }
    // Printing must have produced a PDF. On failure the scheduler's log is shown.
    ASSERT_TRUE(pdf.startsWith("%PDF")) << cups.log().toStdString();
    // The printed PDF is turned into text, with a working copy in the temporary folder. The sale's
    // company, order, customer, product and total are then looked up in it.
    const QString impresso = PdfTexto(pdf, t.pasta.filePath("estrada.pdf"));
    for (const char* e : {"LOJA TESTE LTDA", "CUPON 15", "42 - MARIA", "TINTA TESTE", "300,00"})
        EXPECT_TRUE(impresso.contains(QString::fromUtf8(e))) << e << "\n" << impresso.toStdString();
    // Both globals are cleared before dms1 and dmPrint, which they point at, are destroyed.
    DMPrint = nullptr;
    DMS1 = nullptr;

    UnidadesReiniciar();
}

// The sale's delivery data: the screen's address line and the customer-data
// dialog, with the postal code looked up on an HTTP server of the test's own.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/ini/IniFile.h"
#include "platform/paths/Paths.h"
#include "sale/UClienVend.h"
#include "sale/UEntrega.h"
#include "sale/UVendaCliente.h"
#include "sale/UVendaEstado.h"
#include "tests/core/HttpTeste.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The postal-code service's reply for 01001-000.
QByteArray RespostaSe()
{
    // A UTF-8 XML reply with the fields CepRespostaLer reads: street, district, city, state and
    // IBGE code.
    return QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-8\"?><xmlcep><cep>01001-000</cep>"
                             "<logradouro>Praça da Sé</logradouro><bairro>Sé</bairro><localidade>São Paulo</localidade>"
                             "<uf>SP</uf><ibge>3550308</ibge></xmlcep>")
        .toUtf8();
}

// Column order of the address rows fed to the dialog; e.g. a row ending {..., 3509502, 1,
// "Residencial"} carries IBGE 3509502, ENDTIP 1 and the type's description.
const QStringList kDados{"ENDERECO", "CEP", "BAIRRO", "CIDADE", "UF", "FONE1", "CEL", "EMAIL", "NUMERO", "PONT_REF", "COMP",
                         "IBGE", "ENDTIP", "ENDDES"};

// SetUp points DM1 at the fixture's module and the program folder at a temporary one, so the ini
// that servico writes stays out of the real folder; anterior is read at construction, before SetUp
// moves the folder, and TearDown puts it back.
struct DadosEntrega : ::testing::Test {
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    QTemporaryDir pasta;
    QString anterior = Paths::pastaPrograma();
    void SetUp() override
    {
        DM1 = &dm;
        // The session and each dialog module keep global state, so all are reset before each test.
        SessaoReiniciar();
        VendaEstadoReiniciar();
        ClienteVendaReiniciar();
        EntregaReiniciar();
        ClienVendReiniciar();
        Paths::definirPastaPrograma(pasta.path());
        Sessao.EmpresaCodigo = 3;
        // Customer "1" is the default, so ClienVendCliente 1 below marks a walk-in sale.
        Sessao.ClientePadrao = "1";
        Sessao.VendaPedido = "77";
        db.on("SELECT CLIENT FROM PARAMPROG").row({"CLIENT"}, {1});
    }
    void TearDown() override
    {
        Paths::definirPastaPrograma(anterior);
        DM1 = nullptr;
    }
    // Writes the CEP service's base URL, with the local test server's port, into the program ini;
    // the dialog builds its request paths under it, as /ws/01001000/xml/.
    void servico(quint16 porta)
    {
        IniFile ini(Paths::iniPrograma());
        ini.writeString("CEP", "Endereco", QString("http://127.0.0.1:%1/ws").arg(porta));
        ini.save();
    }
    // Waits up to five seconds for cepConsultado and returns its first argument, true when the
    // reply filled the address; a timeout also gives false.
    static bool esperar(TFClienVend& f)
    {
        QSignalSpy fim(&f, &TFClienVend::cepConsultado);
        if (!fim.wait(5000)) return false;
        return fim.at(0).at(0).toBool();
    }
};

} // namespace

// CepFormatar keeps only the digits when there are eight and puts the dash after the fifth; seven
// or nine digits and the empty string come back as given.
TEST(CepTexto, FormatAndReplyReading)
{
    const std::pair<const char*, const char*> formatos[] = {
        {"12345678", "12345-678"}, {"12345-678", "12345-678"}, {" 12.345-678 ", "12345-678"}, {"1234567", "1234567"},
        {"123456789", "123456789"}, {"", ""}};
    for (const auto& [de, para] : formatos) EXPECT_EQ(CepFormatar(de), para) << de;

    CepEndereco e;
    ASSERT_TRUE(CepRespostaLer("<?xml version=\"1.0\"?><xmlcep><cep>01001-000</cep><logradouro>Praça da Sé</logradouro>"
                               "<bairro>Sé</bairro><localidade>São Paulo</localidade><uf>SP</uf><ibge>3550308</ibge></xmlcep>",
                               e));
    EXPECT_EQ(e.logradouro, QString::fromUtf8("Praça da Sé"));
    EXPECT_EQ(e.localidade, QString::fromUtf8("São Paulo"));
    EXPECT_EQ(e.ibge, "3550308");
    // A reply whose IBGE holds anything but digits is still read, with the code stored as "0".
    ASSERT_TRUE(CepRespostaLer("<xmlcep><localidade>X</localidade><ibge>1; drop table X</ibge></xmlcep>", e));
    EXPECT_EQ(e.ibge, "0");   // only digits reach the server
    // A reply with an erro tag, cut-off XML or JSON all fail.
    EXPECT_FALSE(CepRespostaLer("<xmlcep><erro>true</erro></xmlcep>", e));
    EXPECT_FALSE(CepRespostaLer("<xmlcep><localidade>X</loc", e));
    EXPECT_FALSE(CepRespostaLer("{\"erro\": true}", e));
}

// Leaving the field formats the code and starts an asynchronous lookup whose reply fills street,
// district, city, state and IBGE; a failed reply leaves the fields as they were and tells the
// operator once.
TEST_F(DadosEntrega, LookupFillsTheAddressAndFailuresKeepTheFields)
{
    HttpTeste servidor;
    servico(servidor.porta());
    servidor.resposta = RespostaSe();
    ClienVend.ClienVendCliente = 1;
    ClienVend.ClienVendPedido = 77;
    db.on("FROM SAIDA_CLIENTE").rows(kDados);
    TFClienVend f;
    f.FormShow();
    f.cxButtonEdit1->setText("01001000");
    f.cxButtonEdit1Exit();
    EXPECT_EQ(f.cxButtonEdit1->text(), "01001-000");
    ASSERT_TRUE(esperar(f));
    ASSERT_EQ(servidor.pedidos.size(), 1u);
    // The request path carries the digits only, without the dash.
    EXPECT_EQ(servidor.pedidos[0].caminho, "/ws/01001000/xml/");
    EXPECT_EQ(f.cxTextEdit1->text(), QString::fromUtf8("Praça da Sé"));
    EXPECT_EQ(f.cxTextEdit2->text(), QString::fromUtf8("Sé"));
    EXPECT_EQ(f.cxTextEdit3->text(), QString::fromUtf8("São Paulo"));
    EXPECT_EQ(f.cxTextEdit4->text(), "SP");
    EXPECT_EQ(f.ibge(), "3550308");

    f.cxButtonEdit1Exit();   // unchanged: no second lookup
    // consultando() reports a lookup in flight; false here means none started.
    EXPECT_FALSE(f.consultando());
    f.cxButtonEdit1->setText("0100100");
    f.cxButtonEdit1Exit();   // seven digits stay as typed
    EXPECT_EQ(f.cxButtonEdit1->text(), "0100100");
    EXPECT_FALSE(f.consultando());
    EXPECT_EQ(servidor.pedidos.size(), 1u);

    // An erro reply and a truncated one both end in a single message and keep the earlier address.
    for (const QByteArray& resposta : {QByteArray("<xmlcep><erro>true</erro></xmlcep>"), QByteArray("<xmlcep><logra")}) {
        operador.clear();
        servidor.resposta = resposta;
        f.cxButtonEdit1->setText("99999999");
        // A key press in the field also starts the lookup, as does the field's button below.
        f.cxButtonEdit1KeyPress();
        EXPECT_FALSE(esperar(f));
        EXPECT_EQ(operador.texts(), QStringList{QString::fromUtf8("CEP não localizado!")});
        EXPECT_EQ(f.cxTextEdit1->text(), QString::fromUtf8("Praça da Sé"));
    }
    // An HTTP 500 is treated like a code not found.
    servidor.status = 500;
    servidor.resposta = "erro";
    f.cxButtonEdit1->setText("88888888");
    f.cxButtonEdit1PropertiesButtonClick();
    EXPECT_FALSE(esperar(f));
    EXPECT_EQ(operador.last(), QString::fromUtf8("CEP não localizado!"));
}

// For the walk-in customer the data go to SAIDA_CLIENTE in one batch that inserts when no row
// exists for order and company and updates otherwise, so confirming twice leaves one row;
// CLIENTE_ENDERECO is never touched.
TEST_F(DadosEntrega, WalkInSaleConfirmedTwiceKeepsOneRow)
{
    ClienVend.ClienVendCliente = 1;
    ClienVend.ClienVendPedido = 77;
    db.on("FROM SAIDA_CLIENTE WHERE PEDIDO=77 AND EMPCODIGO=3").rows(kDados);
    for (int vez = 0; vez < 2; ++vez) {
        TFClienVend f;
        f.FormShow();
        EXPECT_FALSE(f.dxBarLargeButton1->isHidden());   // "Excluir" is the walk-in sale's
        EXPECT_TRUE(f.dxBarLargeButton3->isHidden());
        // The first confirm lacks the mobile and is refused before any write.
        if (vez == 0) {
            f.BBConfirmarClick();
            EXPECT_EQ(operador.last(), "O Celular deve ser informado!");
            EXPECT_FALSE(ClienVend.ClienVendConfirmado);
        } else {
            EXPECT_EQ(f.cxMaskEdit2->text(), "(19) 98888-7777");   // the row stored the first time
        }

        f.cxTextEdit1->setText("Rua D'Ávila");
        f.cxTextEdit2->setText("Centro");
        f.cxTextEdit3->setText("Campinas");
        f.cxMaskEdit2->setText("19988887777");
        f.BBConfirmarClick();
        EXPECT_TRUE(ClienVend.ClienVendConfirmado);
        EXPECT_EQ(ClienVend.ClienVendCelular, "19988887777");
        // From now on the fake returns the row the first confirm stored, so the second dialog
        // opens with it.
        db.on("FROM SAIDA_CLIENTE WHERE PEDIDO=77 AND EMPCODIGO=3")
            .row(kDados, {"Rua D'Ávila", "", "Centro", "Campinas", "", "", "(19) 98888-7777", "", "", "", "", 0, 0, ""});
    }
    const auto lotes = db.callsWith("IF NOT EXISTS(SELECT ENDERECO FROM SAIDA_CLIENTE WHERE PEDIDO=@PED AND EMPCODIGO=@EMP)");
    ASSERT_EQ(lotes.size(), 2u);
    for (const auto& l : lotes) {
        // Both batches carry the same values, the apostrophe doubled and the mobile in its masked
        // form.
        EXPECT_TRUE(l.sql.contains("SELECT @PED=77,@EMP=3,@CLI=1,@END='Rua D''Ávila',@BAI='Centro',@CID='Campinas'"));
        EXPECT_TRUE(l.sql.contains("@FON='',@CEL='(19) 98888-7777'"));
        EXPECT_TRUE(l.sql.contains(" UPDATE SAIDA_CLIENTE SET ENDERECO=@END"));
    }
    EXPECT_TRUE(db.callsWith("CLIENTE_ENDERECO").empty());
}

// Three cases for customer 42: editing address 2 updates it; the new-address button, or having no
// address at all, inserts one whose sequence is computed inside the batch.
TEST_F(DadosEntrega, RegisteredCustomerAddressesNewUpdateAndWithoutAny)
{
    struct Caso { int endereco; bool novo; const char* esperado; };
    const Caso casos[] = {
        {2, false, "UPDATE CLIENTE_ENDERECO SET ENDTIP=@TIPEND,ENDERE=@END,BAIRRO=@BAI,CIDADE=@IBGE"},
        {2, true, "INSERT INTO CLIENTE_ENDERECO"},
        {0, false, "INSERT INTO CLIENTE_ENDERECO"},   // no registered address: stored as a new one, with its city and type
    };
    for (const auto& c : casos) {
        db.clearCalls();
        ClienVendReiniciar();
        ClienVend.ClienVendCliente = 42;
        ClienVend.ClienVendEndereco = c.endereco;
        // The customer's addresses run from 1 to 3; an insert moves the last to the new sequence 4
        // that SELECT @SEG returns.
        ClienVend.ClienVendPrimeiro = 1;
        ClienVend.ClienVendUltimo = 3;
        db.on("SELECT ENDDES FROM TIPO_ENDERECO").rows({"ENDDES"}, {{"Entrega"}, {"Cobrança"}});
        db.on("FROM CLIENTE_ENDERECO E").row(kDados, {"Rua A", "13000-000", "Centro", "Campinas", "SP", "1933334444", "",
                                                      "", "10", "", "", 3509502, 1, "Residencial"});
        db.on("FROM CLIENTE WHERE CLIECODIGO=42").row(kDados, {"Rua B", "", "", "Campinas", "SP", "", "19988887777", "", "", "", "", 0, 0, ""});
        // The city lookup gives Campinas, SP the IBGE code 3509502 that the batches must carry.
        db.on("select CODIGO from MUNICIPIOS WHERE UF='SP' and MUNICIPIO='Campinas'").row({"CODIGO"}, {3509502});
        db.on("SELECT @SEG SEG").row({"SEG"}, {4});
        TFClienVend f;
        f.FormShow();
        EXPECT_FALSE(f.dxBarLargeButton3->isHidden());
        EXPECT_FALSE(f.itemCidadeLista->isHidden());
        EXPECT_FALSE(f.itemTipo->isHidden());
        // With no address the dialog opens straight in new-address mode with type "3".
        if (c.endereco == 0) {
            EXPECT_EQ(f.cxBarEditItem1->text(), "Incluindo novo endereço");
            EXPECT_EQ(f.tipoEndereco(), "3");
        }
        // The new-address button switches to the same mode; phone, city and state are typed again.
        if (c.novo) {
            f.dxBarLargeButton3Click();
            EXPECT_EQ(f.cxBarEditItem1->text(), "Incluindo novo endereço");
            EXPECT_EQ(f.tipoEndereco(), "3");
            f.cxMaskEdit1->setText("1933334444");
            f.cxComboBox1->setEditText("Campinas");
            f.cxTextEdit4->setText("SP");
        }
        f.BBConfirmarClick();
        const auto lote = db.callsWith(c.esperado);
        ASSERT_EQ(lote.size(), 1u) << c.esperado;
        if (QString(c.esperado).startsWith("INSERT")) {
            EXPECT_TRUE(lote[0].sql.contains("VALUES(@CLI,@SEG,@TIPEND,@END,@BAI,@IBGE,@CEP,@COMP,@PONT,null,@EST,@NUM,1058)"));
            // The sequence is MAX(SEGEND)+1 for the customer, 1 when none exists, taken in the
            // same batch as the insert.
            EXPECT_TRUE(lote[0].sql.contains("SELECT @SEG=ISNULL(MAX(SEGEND),0)+1 FROM CLIENTE_ENDERECO WHERE CLIECODIGO=@CLI"));
            EXPECT_EQ(ClienVend.ClienVendUltimo, 4);
            EXPECT_TRUE(ClienVend.ClienVendNovo);
            EXPECT_TRUE(lote[0].sql.contains("@TIPEND=3,@IBGE=3509502")) << lote[0].sql.toStdString();
        } else {
            // The update keeps the loaded type 1 and targets SEGEND 2.
            EXPECT_TRUE(lote[0].sql.endsWith("WHERE CLIECODIGO=@CLI AND SEGEND=2"));
            EXPECT_TRUE(lote[0].sql.contains("@TIPEND=1,@IBGE=3509502"));
        }
        EXPECT_TRUE(ClienVend.ClienVendConfirmado);
    }
}

// Leaving the state field loads its cities, leaving the city field looks up its IBGE code and
// leaving the type field its TIPEND; a failed city lookup sets the code to "0", and after a failed
// type lookup the type reads "1", the loaded ENDTIP.
TEST_F(DadosEntrega, CityAndAddressTypeLookups)
{
    ClienVend.ClienVendCliente = 42;
    ClienVend.ClienVendEndereco = 2;
    db.on("SELECT ENDDES FROM TIPO_ENDERECO").rows({"ENDDES"}, {{"Entrega"}});
    db.on("FROM CLIENTE_ENDERECO E").row(kDados, {"Rua A", "", "", "Campinas", "SP", "", "", "", "", "", "", 3509502, 1, "Residencial"});
    db.on("select MUNICIPIO from MUNICIPIOS").rows({"MUNICIPIO"}, {{"Sumaré"}, {"Campinas"}});
    TFClienVend f;
    f.FormShow();
    f.cxTextEdit4->setText("SP");
    f.cxTextEdit4Exit();
    EXPECT_EQ(db.statements().last(), "select MUNICIPIO from MUNICIPIOS WHERE UF='SP' order by MUNICIPIO");
    EXPECT_EQ(f.cxComboBox1->count(), 2);

    db.on("select CODIGO from MUNICIPIOS").rows({"CODIGO"});
    // The city name's apostrophe is doubled in the lookup.
    f.cxComboBox1->setEditText("Santa Bárbara D'Oeste");
    f.cxComboBox1Exit();
    EXPECT_EQ(db.statements().last(), QString::fromUtf8("select CODIGO from MUNICIPIOS WHERE UF='SP' and MUNICIPIO='Santa Bárbara D''Oeste'"));
    EXPECT_EQ(operador.last(), QString::fromUtf8("Cidade não localizada!"));
    EXPECT_EQ(f.ibge(), "0");
    db.on("select CODIGO from MUNICIPIOS").row({"CODIGO"}, {3545803});
    f.cxComboBox1->setEditText("Santa Barbara");
    f.cxComboBox1Exit();
    EXPECT_EQ(f.ibge(), "3545803");

    db.on("SELECT TIPEND FROM TIPO_ENDERECO").rows({"TIPEND"});
    f.cxComboBox2->setEditText("Casa d'ela");
    f.cxComboBox2Exit();
    EXPECT_EQ(db.statements().last(), "SELECT TIPEND FROM TIPO_ENDERECO WHERE ENDDES='Casa d''ela'");
    EXPECT_EQ(operador.last(), QString::fromUtf8("Tipo de endereço não localizada!"));
    EXPECT_EQ(f.tipoEndereco(), "1");
}

// The screen line shows one address of the customer at a time: MIN and MAX of SEGEND bound the
// range, stepping past either end wraps to the other, and the step from 1 to 2 is the one that
// asks the server for the next sequence.
TEST_F(DadosEntrega, ScreenLineStepsAndWrapsThroughTheAddresses)
{
    Sessao.ClienteCodigo = "42";
    QLineEdit linha;
    TEntregaVenda e({&linha, nullptr, nullptr, {}});
    db.on("SELECT MIN(SEGEND)").row({"PRIM", "ULTIM"}, {1, 3});
    db.on("FROM CLIENTE_ENDERECO\nleft join MUNICIPIOS").reply([](const FakeCall& c) {
        FakeAnswer a;
        a.columns = QStringList{"ENDERE", "BAIRRO", "CEP", "NUMERO", "MUNICIPIO"};
        // The street is named after the last character of the SQL, the sequence the query ends
        // with, so the line shows which address was read: "Rua 1", then "Rua 2".
        a.rows = {{"Rua " + c.sql.right(1), " Centro ", "13000-000", "10", "Campinas"}};
        return a;
    });
    db.on("SEGEND>1 order by SEGEND ").row({"CLIECODIGO", "SEGEND"}, {42, 2});
    e.EnderecosCarregar();
    // The district's spaces are trimmed, and the parts join as street, number - district - city
    // CEP code.
    EXPECT_EQ(linha.text(), "Rua 1, 10 - Centro - Campinas CEP 13000-000");
    // With more than one address the step buttons are visible.
    EXPECT_TRUE(e.botao(1)->isVisible());
    e.EnderecoAnterior();   // from the first to the last without asking the server
    EXPECT_EQ(Entrega.EnderecoAtual, 3);
    e.EnderecoSeguinte();   // from the last to the first
    EXPECT_EQ(Entrega.EnderecoAtual, 1);
    e.EnderecoSeguinte();
    EXPECT_EQ(Entrega.EnderecoAtual, 2);
    EXPECT_EQ(db.callsWith("SELECT top 1").size(), 1u);
    EXPECT_EQ(linha.text(), "Rua 2, 10 - Centro - Campinas CEP 13000-000");

    // A single address, 5 to 5, hides both step buttons.
    db.on("SELECT MIN(SEGEND)").row({"PRIM", "ULTIM"}, {5, 5});
    e.EnderecosCarregar();
    EXPECT_FALSE(e.botao(1)->isVisible());
    EXPECT_FALSE(e.botao(2)->isVisible());
}

// The walk-in customer's dialog opens only once the sale is open; after it the data count as
// informed only with a mobile, and the summary callback gets the customer field's text.
TEST_F(DadosEntrega, OpeningTheDialogFromTheScreen)
{
    Sessao.ClienteCodigo = "1";
    QLineEdit linha;
    QComboBox campo;
    campo.setEditable(true);
    campo.setEditText("JOÃO");
    QString resumo;
    // Line, customer field and summary callback are given; the third slot stays empty.
    TEntregaVenda e({&linha, &campo, nullptr, [&](const QString& s) { resumo = s; }});
    e.EntregaDadosAbrir();
    EXPECT_EQ(operador.last(), "Para Consumidor a venda deve ser iniciada informando os produtos!");
    EXPECT_TRUE(operador.dialogs().empty());

    Venda.VendaAberta = true;
    db.on("FROM SAIDA_CLIENTE WHERE PEDIDO=77").rows({"ENDERECO", "CEP", "BAIRRO", "CIDADE", "CEL", "NUMERO"});
    operador.onModal("TFClienVend", [&](QDialog&) {
        EXPECT_EQ(ClienVend.ClienVendPedido, 77);
        ClienVend.ClienVendConfirmado = true;
        ClienVend.ClienVendCelular = "";
        campo.setEditText("outro");
        return QDialog::Accepted;
    });
    e.EntregaDadosAbrir();
    EXPECT_FALSE(Entrega.EntregaInformada);   // only a phone: not informed
    EXPECT_EQ(linha.text(), "Clique aqui pra adcionar o endereço de entrega =>");
    // Whatever the dialog wrote in the customer field stays.
    EXPECT_EQ(campo.currentText(), "outro");

    operador.onModal("TFClienVend", [&](QDialog&) {
        ClienVend.ClienVendConfirmado = true;
        ClienVend.ClienVendCelular = "19988887777";
        return QDialog::Accepted;
    });
    e.EntregaDadosAbrir();
    EXPECT_TRUE(Entrega.EntregaInformada);
    // The summary callback receives the field's text "outro".
    EXPECT_EQ(resumo, "outro");
}

// With street, city and state filled, the map button opens TfmBuscaEndereco as a modal dialog.
TEST_F(DadosEntrega, MapButtonOpensTheAddressMap)
{
    ClienVend.ClienVendCliente = 1;
    db.on("FROM SAIDA_CLIENTE").rows(kDados);
    TFClienVend f;
    f.FormShow();
    f.cxTextEdit1->setText("Rua A");
    f.cxTextEdit3->setText("Campinas");
    f.cxTextEdit4->setText("SP");
    f.cxButton3Click();
    EXPECT_EQ(operador.dialogs(), std::vector<QString>{"TfmBuscaEndereco"});
}

// The walk-in sale's delivery data as the operator fills it: the postal code
// typed and looked up with Enter, the number and the mobile typed, "Confimar"
// clicked; a failing server keeps the dialog open with what was typed.
TEST_F(DadosEntrega, OperatorTypesTheDeliveryDataAndConfirms)
{
    HttpTeste servidor;
    servico(servidor.porta());
    servidor.resposta = RespostaSe();
    // Two passes on the same server: the batch succeeds, then fails.
    for (const bool falha : {false, true}) {
        SCOPED_TRACE(falha ? "server error" : "stored");
        db.clearCalls();
        operador.clear();
        ClienVendReiniciar();
        ClienVend.ClienVendCliente = 1;
        ClienVend.ClienVendPedido = 77;
        db.on("FROM SAIDA_CLIENTE WHERE PEDIDO=77 AND EMPCODIGO=3").rows(kDados);
        // The batch answers one affected row, or fails with the case's error.
        auto& lote = db.on("IF NOT EXISTS(SELECT ENDERECO FROM SAIDA_CLIENTE");
        if (falha) lote.error("Timeout expired");
        else lote.affected(1);

        TFClienVend f;
        f.show();
        f.activateWindow();
        // The window must be active for typed keys to reach the focused field.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        auto* cep = f.findChild<QLineEdit*>("cxButtonEdit1");
        auto* numero = f.findChild<QLineEdit*>("cxTextEdit6");
        auto* celular = f.findChild<QLineEdit*>("cxMaskEdit2");
        auto* confirmar = f.findChild<QPushButton*>("BBConfirmar");
        ASSERT_TRUE(cep && numero && celular && confirmar);

        cep->setFocus();
        QTest::keyClicks(cep, "01001000");
        // Return in the postal code field starts the lookup.
        QTest::keyClick(cep, Qt::Key_Return);
        ASSERT_TRUE(esperar(f));
        EXPECT_EQ(servidor.pedidos.back().caminho, "/ws/01001000/xml/");
        EXPECT_EQ(f.findChild<QLineEdit*>("cxTextEdit1")->text(), QString::fromUtf8("Praça da Sé"));
        EXPECT_EQ(f.findChild<QLineEdit*>("cxTextEdit3")->text(), QString::fromUtf8("São Paulo"));

        numero->setFocus();
        QTest::keyClicks(numero, "100");
        celular->setFocus();
        // Home puts the cursor at the start of the mask before typing; the field shows the digits
        // masked, while ClienVendCelular keeps digits only.
        QTest::keyClick(celular, Qt::Key_Home);
        QTest::keyClicks(celular, "19988887777");
        EXPECT_EQ(celular->text(), "(19) 98888-7777");
        confirmar->click();

        const auto lotes = db.callsWith("IF NOT EXISTS(SELECT ENDERECO FROM SAIDA_CLIENTE WHERE PEDIDO=@PED AND EMPCODIGO=@EMP)");
        ASSERT_EQ(lotes.size(), 1u);
        EXPECT_TRUE(lotes[0].sql.contains(QString::fromUtf8("@END='Praça da Sé'")));
        EXPECT_TRUE(lotes[0].sql.contains(QString::fromUtf8("@CID='São Paulo'")));
        EXPECT_TRUE(lotes[0].sql.contains("@CEL='(19) 98888-7777'"));
        EXPECT_TRUE(lotes[0].sql.contains("@NUM='100'")) << lotes[0].sql.toStdString();
        // A failed write keeps the dialog open and unconfirmed, with a message.
        EXPECT_EQ(ClienVend.ClienVendConfirmado, !falha);
        EXPECT_EQ(f.isVisible(), falha);
        if (falha) {
            EXPECT_TRUE(operador.last().contains(QString::fromUtf8("o endereço da venda não foi gravado"))) << operador.texts().join(" | ").toStdString();
            EXPECT_EQ(numero->text(), "100");   // nothing typed is lost
        } else {
            EXPECT_EQ(f.result(), int(QDialog::Accepted));
            EXPECT_EQ(ClienVend.ClienVendCelular, "19988887777");
        }
    }
}

// A registered customer without any address, on the real dialog: the customer's
// own data are offered as the first delivery address, and "Confimar" stores it
// only with a city the server knows and a type; never with IBGE 0 and type 0.
TEST_F(DadosEntrega, FirstAddressOfACustomerIsStoredOnlyWithItsCityAndType)
{
    ClienVend.ClienVendCliente = 42;
    db.on("SELECT ENDDES FROM TIPO_ENDERECO").rows({"ENDDES"}, {{"Entrega"}, {"Residencial"}});
    db.on("SELECT TIPEND FROM TIPO_ENDERECO WHERE ENDDES='Residencial'").row({"TIPEND"}, {1});
    db.on("FROM CLIENTE WHERE CLIECODIGO=42").row(kDados, {"Rua B", "13000-000", "Centro", "Campinax", "SP", "", "19988887777", "",
                                                           "", "", "", 0, 0, ""});
    // Any city lookup but Campinas, SP returns no rows, so the customer's "Campinax" is unknown.
    db.on("select CODIGO from MUNICIPIOS").rows({"CODIGO"});
    db.on("select CODIGO from MUNICIPIOS WHERE UF='SP' and MUNICIPIO='Campinas'").row({"CODIGO"}, {3509502});
    db.on("SELECT @SEG SEG").row({"SEG"}, {1});
    TFClienVend f;
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    auto* cidade = f.findChild<QComboBox*>("cxComboBox1");
    auto* tipo = f.findChild<QComboBox*>("cxComboBox2");
    auto* confirmar = f.findChild<QPushButton*>("BBConfirmar");
    ASSERT_TRUE(cidade && tipo && confirmar);
    EXPECT_TRUE(cidade->isVisible());
    EXPECT_TRUE(tipo->isVisible());
    // The type list starts on its first entry and the city on the customer's own.
    EXPECT_EQ(tipo->currentText(), "Entrega");
    EXPECT_EQ(cidade->currentText(), "Campinax");

    // The customer's city is not one the server knows: nothing is stored.
    QTest::mouseClick(confirmar, Qt::LeftButton);
    EXPECT_EQ(operador.last(), QString::fromUtf8("Cidade não localizada!"));
    EXPECT_TRUE(db.callsWith("INSERT INTO CLIENTE_ENDERECO").empty());
    EXPECT_FALSE(ClienVend.ClienVendConfirmado);
    EXPECT_TRUE(f.isVisible());

    // An empty city is asked for.
    cidade->setFocus();
    // Select all, then Delete, empties the city's edit text.
    cidade->lineEdit()->selectAll();
    QTest::keyClick(cidade, Qt::Key_Delete);
    QTest::mouseClick(confirmar, Qt::LeftButton);
    EXPECT_EQ(operador.last(), QString::fromUtf8("A cidade do endereço deve ser informada!"));
    EXPECT_TRUE(db.callsWith("INSERT INTO CLIENTE_ENDERECO").empty());

    // The operator types the city and picks the type; the address is stored whole.
    cidade->setFocus();
    QTest::keyClicks(cidade, "Campinas");
    tipo->setFocus();
    // The typed text replaces the whole type, so "Residencial" resolves to TIPEND 1.
    tipo->lineEdit()->selectAll();
    QTest::keyClicks(tipo, "Residencial");
    QTest::mouseClick(confirmar, Qt::LeftButton);
    const auto lote = db.callsWith("INSERT INTO CLIENTE_ENDERECO");
    ASSERT_EQ(lote.size(), 1u) << operador.texts().join(" | ").toStdString();
    EXPECT_TRUE(lote[0].sql.contains("@CID='Campinas'")) << lote[0].sql.toStdString();
    EXPECT_TRUE(lote[0].sql.contains("@TIPEND=1,@IBGE=3509502")) << lote[0].sql.toStdString();
    EXPECT_TRUE(ClienVend.ClienVendConfirmado);
    EXPECT_TRUE(ClienVend.ClienVendNovo);
    // The new sequence 1 from SELECT @SEG becomes both the last and the current address.
    EXPECT_EQ(ClienVend.ClienVendUltimo, 1);
    EXPECT_EQ(ClienVend.ClienVendEndereco, 1);
}

// The postal code's lookup runs while the operator goes on: "Confimar" during
// it stores nothing (the new code would go with the old street), and a reply
// for a code the operator has already changed is dropped.
TEST_F(DadosEntrega, ConfirmWaitsForTheLookupAndALateReplyForAnOlderCodeIsDropped)
{
    HttpTeste servidor;
    servico(servidor.porta());
    servidor.resposta = RespostaSe();
    ClienVend.ClienVendCliente = 1;
    ClienVend.ClienVendPedido = 77;
    // A stored walk-in row with street "Rua Velha", used to see whether a reply overwrote it.
    db.on("FROM SAIDA_CLIENTE WHERE PEDIDO=77 AND EMPCODIGO=3")
        .row(kDados, {"Rua Velha", "13000-000", "Centro", "Campinas", "SP", "", "19988887777", "", "5", "", "", 0, 0, ""});
    db.on("IF NOT EXISTS(SELECT ENDERECO FROM SAIDA_CLIENTE").affected(1);
    const QString lote = "IF NOT EXISTS(SELECT ENDERECO FROM SAIDA_CLIENTE";

    TFClienVend f;
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    auto* cep = f.findChild<QLineEdit*>("cxButtonEdit1");
    auto* rua = f.findChild<QLineEdit*>("cxTextEdit1");
    auto* confirmar = f.findChild<QPushButton*>("BBConfirmar");
    ASSERT_TRUE(cep && rua && confirmar);

    // A new code typed, then "Confimar" at once: leaving the field starts the lookup,
    // and the click is refused while it runs.
    cep->setFocus();
    cep->selectAll();
    QTest::keyClicks(cep, "01001000");
    // The spy exists before the click, so the reply's signal cannot be missed.
    QSignalSpy fim(&f, &TFClienVend::cepConsultado);
    QTest::mouseClick(confirmar, Qt::LeftButton);
    EXPECT_TRUE(f.consultando());
    // The refusal is this single message, and no batch is sent.
    EXPECT_EQ(operador.texts(), QStringList{"Aguarde a consulta do CEP terminar."});
    EXPECT_TRUE(db.callsWith(lote).empty());
    EXPECT_TRUE(f.isVisible());
    ASSERT_TRUE(fim.wait(5000));
    EXPECT_EQ(rua->text(), QString::fromUtf8("Praça da Sé"));
    // After the reply the same click stores the looked-up street with the formatted code.
    QTest::mouseClick(confirmar, Qt::LeftButton);
    const auto gravados = db.callsWith(lote);
    ASSERT_EQ(gravados.size(), 1u);
    EXPECT_TRUE(gravados[0].sql.contains(QString::fromUtf8("@END='Praça da Sé'")));
    EXPECT_TRUE(gravados[0].sql.contains("@CEP='01001-000'"));

    // The operator changes the code while a lookup runs: its reply is dropped, nothing told.
    TFClienVend g;
    g.show();
    g.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&g));
    operador.clear();
    // aoReceber runs when the server gets the request: the operator types a seven-digit code,
    // which starts no lookup of its own, and the hook clears itself so it runs once.
    servidor.aoReceber = [&] {
        g.cxButtonEdit1->setFocus();
        g.cxButtonEdit1->selectAll();
        QTest::keyClicks(g.cxButtonEdit1, "1300000");   // seven digits: no lookup of its own
        servidor.aoReceber = nullptr;
    };
    g.cxButtonEdit1->setFocus();
    g.cxButtonEdit1->selectAll();
    QTest::keyClicks(g.cxButtonEdit1, "01001000");
    QTest::keyClick(g.cxButtonEdit1, Qt::Key_Return);
    // The pending reply is dropped: the signal reports no fill, the old street and the typed code
    // remain, and nothing is told.
    EXPECT_FALSE(esperar(g));
    EXPECT_EQ(g.cxTextEdit1->text(), "Rua Velha");
    EXPECT_EQ(g.cxButtonEdit1->text(), "1300000");
    EXPECT_TRUE(operador.texts().isEmpty()) << operador.texts().join(" | ").toStdString();
    EXPECT_FALSE(g.consultando());
}

// The customer of the sale against the fake database: search, list, exit rules,
// attaching, alerts and the field's buttons.
#include "core/Sessao.h"
#include "VendaServidorTeste.h"
#include "core/UDM1.h"
#include "customers/UCadClie.h"
#include "customers/UPastClie.h"
#include "customers/UPesqClie.h"
#include "sale/UDMPE.h"
#include "sale/UMensagemClient.h"
#include "sale/UTabelaModelo.h"
#include "sale/UVendaCliente.h"
#include "sale/UVendaEstado.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ModulosTeste.h"
#include "tests/support/ScriptedResponder.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Column order of the loading query's row; the values written in cliente() must follow the same
// order.
const QStringList kCarregar{"nome", "fone", "nascimento", "CLIEOBS", "classif", "limit", "CLIESITUACAO", "lib", "DOC", "NDOC", "cred"};

// Owns every widget the customer field works with and hands them to ClienteTela by pointer. The
// callbacks capture this, so a Tela must stay where it was built and outlive the TClienteVenda
// made from it.
struct Tela {
    QWidget janela;
    QComboBox campo;
    QLabel legenda, infoLegenda, label4, label4Icone, label10, icone10, label11, icone11;
    QLineEdit codigo, retirado, endereco;
    QTableView grade;
    // Columns of the search list, filled from the stored procedure's three columns.
    TabelaModelo modelo{{"Código", "Nome", "Documento"}};
    QPlainTextEdit info, memo1, memo2;
    QWidget infoItem, panel1, panel3, aniversario, item10, edit1;
    QComboBox tipo;
    QTimer timer4, timerLista, cor;
    QString resumo;
    int somas = 0;
    bool conexao = true;
    ClienteTela t;
    Tela()
    {
        campo.setEditable(true);
        grade.setModel(&modelo);
        // Parented to the window and hidden, so isHidden tells whether the list was shown.
        grade.setParent(&janela);
        grade.hide();
        // Item data is "N" for final consumer and "S" for reseller. The customer type is picked by
        // this data, not by the label.
        tipo.addItem("Consumidor Final", "N");
        tipo.addItem("Revenda", "S");
        t.ComboBox2 = &campo;
        t.legenda = &legenda;
        t.cxCurrencyEdit1 = &codigo;
        t.DBGrid7 = &grade;
        t.lista = &modelo;
        t.cxMemo1 = &info;
        t.infoItem = &infoItem;
        t.infoLegenda = &infoLegenda;
        t.Memo1 = &memo1;
        t.Panel1 = &panel1;
        t.Memo2 = &memo2;
        t.Panel3 = &panel3;
        t.cxImageComboBox2 = &tipo;
        t.Label4 = &label4;
        t.Label4Icone = &label4Icone;
        t.cxTextEdit2 = &retirado;
        t.cxTextEdit1 = &endereco;
        t.Image12 = &aniversario;
        t.Edit1 = &edit1;
        t.limite = {&item10, &icone10, &label10, &icone11, &label11};
        t.Timer4 = &timer4;
        t.TimerListClient = &timerLista;
        t.TCorMensagem = &cor;
        // Lets a test cut the connection, count how often the sale is re-summed, and capture the
        // summary text.
        t.ConexaoVerificar = [this] { return conexao; };
        t.VendaSomarProduto = [this] { ++somas; };
        t.ResumoCliente = [this](const QString& s) { resumo = s; };
        // Panels start hidden so the alert and banner tests can see them being shown.
        panel1.hide();
        panel3.hide();
    }
};

struct Cliente : ::testing::Test {
    FakeDatabase db;
    ScriptedResponder operador;
    SessaoNova sessao;
    ModuloGlobal<TDM1> dm{DM1};
    ModuloGlobal<TDMPE> pe{DMPE};
    Tela tela;
    std::unique_ptr<TClienteVenda> c;
    // Every global state block is reset before each test. The session then gets company 3, default
    // customer "1" and order 77, which the expected SQL relies on.
    void SetUp() override
    {
        VendaEstadoReiniciar();
        ClienteVendaReiniciar();
        ClienteStatusReiniciar();
        PesqClieReiniciar();
        CadClieReiniciar();
        PastClieReiniciar();
        Sessao.EmpresaCodigo = 3;
        Sessao.ClientePadrao = "1";
        Sessao.VendaPedido = "77";
        Venda.Param.ClientePesquisaTitulo = "Cliente (Pesquisar por Nome, CPF, CNPJ, Fone)";
        Venda.Opcoes.OpcaoVendedorCliente = false;
        // Default answers: no overdue instalments, a balance of 500 and no alerts. Tests override
        // any of these with their own db.on.
        db.on("From PARCEL_TITREC").row({"QUANT", "DIAS", "LIBERADO"}, {0, 0, "S"});
        db.on("declare @CLI").row({"saldo"}, {"500"});
        db.on("CLIENTE_ALERT_VENDA").rows({"TIPALV", "MENALV", "CONTATO", "TIPVIS", "USUARIO"});
        // Built last, after the globals and the default answers are in place.
        c = std::make_unique<TClienteVenda>(tela.t);
    }
    void TearDown() override
    {
        // The customer field is destroyed before the module globals are set to null.
        c.reset();
        DM1 = nullptr;
        DMPE = nullptr;
    }
    // Registers two answers for one code. The existence check returns the name, and the loading
    // query returns a full row with credit 25.5, classification OURO and the given document and
    // status.
    void cliente(int codigo, const char* nome, const char* doc, const char* situacao = "A")
    {
        db.on(QString("CLIESITUACAO NOT IN('E') and CLIECODIGO=%1").arg(codigo)).row({"CLIENOME"}, {nome});
        db.on(QString("WHERE CLIECODIGO=%1 AND CLIESITUACAO<>'E'").arg(codigo))
            .row(kCarregar, {nome, "1133334444 casa", QDate(1980, 1, 5), "paga em dia", "OURO", "1000", situacao, "N", doc,
                             "C.P.F.", "25.5"});
    }
    void encontrados(const std::vector<QVariantList>& linhas)
    {
        // Scripts the rows the search stored procedure returns.
        db.proc("SP_PESQUISAS_CADASTROS").rows({"CLIECODIGO", "CLIENOME", "DOC"}, linhas);
    }
};

} // namespace

TEST(ClienteSql, SearchStatementsQuoteTheTypedText)
{
    struct Caso { const char* texto; bool fullText; bool tipo1; const char* extra; const char* sql; };
    // Quoting rule: apostrophes are doubled, and the LIKE wildcards %, _ and [ are each wrapped in
    // brackets. So "D'Ávila 10%_[x" becomes "D''Ávila 10[%][_][[]x". The full-text form puts the
    // text in a variable passed through FN_CATALOG_CONTAINS. The type flag adds TIPCAD=1, and any
    // extra condition goes before the ordering.
    const Caso casos[] = {
        {"MARIA", false, false, "",
         "Select CLIECODIGO,isnull(CLIENOME,'')+' - '+isnull(CLIEFANTASIA,'') CLIENOME,CASE CLIEFISIJUR when 'F' then CLIECPF "
         "else CLIECNPJ end DOC From CLIENTE Where CLIESITUACAO<>'E' and (CLIECODIGO LIKE '%MARIA%' OR CLIENOME like '%MARIA%' "
         "OR CLIEFANTASIA LIKE '%MARIA%' OR CLIECPF like '%MARIA%' OR CLIECNPJ like '%MARIA%') Order by CLIENOME"},
        {"D'Ávila 10%_[x", false, true, " and CLASS=2",
         "Select CLIECODIGO,isnull(CLIENOME,'')+' - '+isnull(CLIEFANTASIA,'') CLIENOME,CASE CLIEFISIJUR when 'F' then CLIECPF "
         "else CLIECNPJ end DOC From CLIENTE Where CLIESITUACAO<>'E' and (CLIECODIGO LIKE '%D''Ávila 10[%][_][[]x%' OR CLIENOME "
         "like '%D''Ávila 10[%][_][[]x%' OR CLIEFANTASIA LIKE '%D''Ávila 10[%][_][[]x%' OR CLIECPF like "
         "'%D''Ávila 10[%][_][[]x%' OR CLIECNPJ like '%D''Ávila 10[%][_][[]x%') and TIPCAD=1 and CLASS=2 Order by CLIENOME"},
        {"'; drop table X --", true, true, "",
         "DECLARE @CONDICAO VARCHAR(2000) SET @CONDICAO='''; drop table X --' SET @CONDICAO=dbo.FN_CATALOG_CONTAINS(@CONDICAO) "
         "Select CLIECODIGO,isnull(CLIENOME,'')+' ] '+isnull(CLIEFANTASIA,'') CLIENOME,CASE CLIEFISIJUR when 'F' then CLIECPF "
         "else CLIECNPJ end DOC From CLIENTE Where CLIESITUACAO<>'E'  and CONTAINS(CLIENOME ,@CONDICAO) and TIPCAD=1 Order by "
         "CLIENOME"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ClientePesquisaSql(QString::fromUtf8(c.texto), c.fullText, c.tipo1, c.extra), QString::fromUtf8(c.sql)) << c.texto;
}

TEST_F(Cliente, EnterWithOneMatchAttachesItAndUpdatesTheOpenSale)
{
    Venda.VendaAberta = true;
    cliente(42, "MARIA", "123.456.789-09");
    encontrados({{42, "MARIA - LOJA", "123.456.789-09"}});
    // The typed apostrophe must come out doubled in the search SQL.
    tela.campo.setEditText("mar'ia");
    c->ComboBox2KeyPress();

    const auto busca = db.callsTo("SP_PESQUISAS_CADASTROS");
    ASSERT_EQ(busca.size(), 1u);
    EXPECT_TRUE(busca[0].input("SQL").toString().contains("CLIENOME like '%mar''ia%'"));
    // One match attaches it straight away, with no list shown.
    EXPECT_EQ(Sessao.ClienteCodigo, "42");
    // The list's name and trade name give way to the name the loading reads.
    EXPECT_EQ(ClienteVenda.ClienteNome, "MARIA");
    EXPECT_EQ(tela.campo.currentText(), "MARIA");
    EXPECT_EQ(tela.resumo, "MARIA");
    EXPECT_TRUE(tela.grade.isHidden());
    // Only because a sale is open is the order's customer updated.
    const auto upd = db.callsWith("Update SAIDA");
    ASSERT_EQ(upd.size(), 1u);
    EXPECT_EQ(SemCondicao(upd[0].sql, 77, 3), "Update SAIDA set CLIECODIGO=42 Where PEDIDO=77 and EMPCODIGO=3");
    // The sale is re-summed once after the customer changes.
    EXPECT_EQ(tela.somas, 1);
    EXPECT_EQ(tela.codigo.text(), "42");
    // A 14-character document leaves the type as final consumer.
    EXPECT_EQ(tela.tipo.currentData().toString(), "N");
    EXPECT_EQ(ClienteVenda.ClienteDocumento, "123.456.789-09");
    EXPECT_EQ(ClienteVenda.ClienteCredito, Money::fromString(QStringLiteral("25.5")));
    // Credit is shown with a decimal comma and a trailing space.
    EXPECT_EQ(tela.infoLegenda.text(), "Informação do Cliente - Credito 25,50 ");
    EXPECT_TRUE(tela.info.toPlainText().startsWith("Dados do Cliente\nC.P.F. : 123.456.789-09 Aniversario 05/01/1980\n"
                                                   "Telefone : 1133334444 casa\nClassificação : OURO\nObservação do cliente:\npaga em dia"));
    // The balance comes from the default declare answer set in SetUp.
    EXPECT_EQ(ClienteStatus.ClienteSaldo, Money(500));
    EXPECT_EQ(tela.label10.text(), "R$ 500,00 ");
    EXPECT_TRUE(c->botao(TClienteVenda::Alterar)->isVisible());
}

TEST_F(Cliente, SeveralMatchesShowTheListAndEnterAgainTakesTheCurrentRow)
{
    cliente(43, "JOSE", "12.345.678/0001-95");
    encontrados({{42, "MARIA", ""}, {43, "JOSE - ME", "12.345.678/0001-95"}});
    tela.campo.setEditText("a");
    c->ComboBox2KeyPress();
    EXPECT_FALSE(tela.grade.isHidden());
    EXPECT_EQ(tela.modelo.rowCount(), 2);
    // While the list is open, no customer is attached yet.
    EXPECT_EQ(Sessao.ClienteCodigo, "");

    tela.grade.setCurrentIndex(tela.modelo.index(1, 0));
    c->ComboBox2KeyPress();   // same text, list shown: takes the row without searching again
    EXPECT_EQ(db.callsTo("SP_PESQUISAS_CADASTROS").size(), 1u);
    EXPECT_EQ(Sessao.ClienteCodigo, "43");
    EXPECT_EQ(tela.tipo.currentData().toString(), "S");   // an 18-character document is a reseller
    EXPECT_TRUE(db.callsWith("Update SAIDA").empty());    // no sale open
}

TEST_F(Cliente, NoMatchHidesTheListAndKeepsTheCustomer)
{
    Sessao.ClienteCodigo = "42";
    encontrados({});
    tela.campo.setEditText("zzz");
    c->ComboBox2KeyPress();
    EXPECT_TRUE(tela.grade.isHidden());
    EXPECT_EQ(Sessao.ClienteCodigo, "42");
}

TEST_F(Cliente, ChangeSearchesOnlyWhenTypingSearches)
{
    // With ParamPesqCliK unset, editing the text runs no search. Once it is "S", the edit
    // searches, and the typed text is kept in ClientePesquisaTexto.
    encontrados({});
    tela.campo.setEditText("ab");
    EXPECT_TRUE(db.callsTo("SP_PESQUISAS_CADASTROS").empty());
    Venda.Param.ParamPesqCliK = "S";
    tela.campo.setEditText("abc");
    EXPECT_EQ(db.callsTo("SP_PESQUISAS_CADASTROS").size(), 1u);
    EXPECT_EQ(ClienteVenda.ClientePesquisaTexto, "abc");
}

TEST_F(Cliente, UnreachableServerSkipsTheSearch)
{
    // With the connection check failing, Enter does not call the search procedure.
    tela.conexao = false;
    tela.campo.setEditText("abc");
    c->ComboBox2KeyPress();
    EXPECT_TRUE(db.callsTo("SP_PESQUISAS_CADASTROS").empty());
}

TEST_F(Cliente, ExitRulesInTheirOrder)
{
    // Empty text clears the customer and starts the list timer.
    cliente(42, "MARIA", "123.456.789-09");
    ClienteVenda.ClienteEscolhido = "42";
    c->ClienteInformar();
    tela.campo.setEditText("");
    // An empty text on exit detaches the customer, sets the status to "N" and restores the search
    // title from SetUp.
    c->ComboBox2Exit();
    EXPECT_EQ(Sessao.ClienteCodigo, "");
    EXPECT_EQ(ClienteVenda.ClienteSituacao, "N");
    EXPECT_EQ(tela.legenda.text(), "Cliente (Pesquisar por Nome, CPF, CNPJ, Fone)");
    EXPECT_TRUE(tela.timerLista.isActive());

    // The walk-in customer keeps a typed name as the consumer's.
    cliente(1, "CONSUMIDOR", "");
    ClienteVenda.ClienteEscolhido = "1";
    c->ClienteInformar();
    tela.campo.setEditText("JOÃO DA SILVA");
    // Calls are cleared so the check below sees only what the exit ran.
    db.clearCalls();
    c->ComboBox2Exit();
    EXPECT_EQ(tela.campo.currentText(), "JOÃO DA SILVA");
    EXPECT_EQ(Sessao.ClienteCodigo, "1");
    // No statement runs for the walk-in customer's typed name.
    EXPECT_TRUE(db.statements().isEmpty());

    // Loading the walk-in customer again keeps the typed name.
    c->ClienteInformar();
    EXPECT_EQ(tela.campo.currentText(), "JOÃO DA SILVA");

    // A registered customer whose name was overwritten by an unknown one is cleared.
    c->ClienteCarregar();
    ClienteVenda.ClienteEscolhido = "42";
    c->ClienteInformar();
    // The name lookup returns no rows, so the overwritten name belongs to no customer.
    db.on("Select CLIECODIGO From CLIENTE Where CLIENOME=").rows({"CLIECODIGO"});
    tela.campo.setEditText("O'Neil");
    c->ComboBox2Exit();
    // The typed name is looked up with its apostrophe doubled.
    EXPECT_EQ(db.statements().last(), "Select CLIECODIGO From CLIENTE Where CLIENOME='O''Neil'");
    EXPECT_EQ(Sessao.ClienteCodigo, "");
}

TEST_F(Cliente, UnknownOrMalformedCodeIsNotAttached)
{
    // Every existence check returns no rows, so both codes are unknown.
    db.on("CLIESITUACAO NOT IN('E') and CLIECODIGO=").rows({"CLIENOME"});
    // The malformed code is rejected like an unknown one, with the error icon and nothing
    // attached. No statement ever carries the injected condition.
    for (const char* codigo : {"99", "1 or 1=1"}) {
        operador.clear();
        ClienteVenda.ClienteEscolhido = codigo;
        c->ClienteInformar();
        EXPECT_EQ(operador.last(), "Cliente não cadastrado!") << codigo;
        EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro);
        EXPECT_EQ(Sessao.ClienteCodigo, "");
    }
    for (const QString& s : db.statements()) EXPECT_FALSE(s.contains("or 1=1"));
}

TEST_F(Cliente, AlertsShownOncePerCustomerByTheirType)
{
    cliente(42, "MARIA", "123.456.789-09");
    cliente(43, "JOSE", "123.456.789-10");
    db.on("CLIENTE_ALERT_VENDA").row({"TIPALV", "MENALV", "CONTATO", "TIPVIS", "USUARIO"},
                                     {"COBRANÇA", "Ligar antes ", " ", 4, "ANA"});
    QString memo;
    // Captures the alert dialog's memo and accepts, so each dialog shown is counted.
    operador.onModal("TFMensagemClient", [&](QDialog& d) {
        memo = static_cast<TFMensagemClient&>(d).cxMemo1->toPlainText();
        return QDialog::Accepted;
    });
    // Trace: 42 shows, the repeated 42 is skipped, 43 shows, and 42 after 43 shows again, which
    // makes three dialogs.
    for (const char* codigo : {"42", "42", "43", "42"}) {
        ClienteVenda.ClienteEscolhido = codigo;
        c->ClienteInformar();
    }
    EXPECT_EQ(operador.dialogs().size(), 3u);   // not twice for the same customer in a row
    // Lines are the type, the message with its trailing space trimmed and the user who registered
    // it. The blank contact adds no line.
    EXPECT_EQ(memo, "COBRANÇA\nLigar antes\nCadatrado por: ANA");
    EXPECT_EQ(MensagemClient.MensagemClientCliente, "42");
    EXPECT_TRUE(c->botao(TClienteVenda::Alerta)->isVisible());

    // Display type 3 gives a warning message that carries the contact instead of a dialog.
    db.on("CLIENTE_ALERT_VENDA").row({"TIPALV", "MENALV", "CONTATO", "TIPVIS", "USUARIO"}, {"", "Atenção", "Rita", 3, ""});
    ClienteVenda.ClienteEscolhido = "43";
    c->ClienteInformar();
    EXPECT_EQ(operador.messages().back().icone, ui::Icone::Aviso);
    EXPECT_EQ(operador.last(), "Atenção\nContato: Rita");

    // Display type 2 shows the first panel instead.
    db.on("CLIENTE_ALERT_VENDA").row({"TIPALV", "MENALV", "CONTATO", "TIPVIS", "USUARIO"}, {"", "Painel", "", 2, ""});
    ClienteVenda.ClienteEscolhido = "42";
    c->ClienteInformar();
    EXPECT_FALSE(tela.panel1.isHidden());
}

TEST_F(Cliente, SearchDialogAttachesThePickedCustomer)
{
    cliente(42, "MARIA", "123.456.789-09");
    // Running before the search, so the test can see it paused during the dialog and restarted
    // after.
    tela.timer4.start(90000);
    operador.onModal("TFPesqClie", [&](QDialog&) {
        EXPECT_TRUE(PesqClie.PesqClieSelecao);
        EXPECT_TRUE(PesqClie.PesqClieSelecaoDireta);
        EXPECT_FALSE(tela.timer4.isActive());
        PesqClie.PesqClieSelecionou = true;
        PesqClie.PesqClieCodigo = 42;
        return QDialog::Accepted;
    });
    // F5 opens the search dialog in direct selection mode. The code picked there is attached.
    c->ComboBox2KeyUp(Qt::Key_F5);
    EXPECT_EQ(Sessao.ClienteCodigo, "42");
    EXPECT_TRUE(tela.timer4.isActive());
}

TEST_F(Cliente, RegistryAndFolderButtonsRespectRights)
{
    cliente(42, "MARIA", "123.456.789-09");
    ClienteVenda.ClienteEscolhido = "42";
    c->ClienteInformar();

    // Without the change right, the edit button gives an error. Without the consult right, the
    // folder button gives an information message. Neither opens a dialog.
    c->ComboBox2PropertiesButtonClick(TClienteVenda::Alterar);
    EXPECT_EQ(operador.last(), "Usuário sem permissão!");
    EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro);
    c->ComboBox2PropertiesButtonClick(TClienteVenda::Financeiro);
    EXPECT_EQ(operador.messages().back().icone, ui::Icone::Informacao);
    EXPECT_TRUE(operador.dialogs().empty());

    Venda.AcessoClienteAlterar = "S";
    Venda.AcessoClienteConsultar = "S";
    // With rights granted, the registry opens in edit mode for code 42. Saving makes the customer
    // reload.
    operador.onModal("TFCadClie", [](QDialog&) {
        EXPECT_FALSE(CadClie.CadClieInclusao);
        EXPECT_EQ(CadClie.CadClieCodigo, 42);
        CadClie.CadClieGravado = true;
        return QDialog::Accepted;
    });
    db.clearCalls();
    c->ComboBox2PropertiesButtonClick(TClienteVenda::Alterar);
    EXPECT_FALSE(db.callsWith("WHERE CLIECODIGO=42 AND CLIESITUACAO<>'E'").empty());   // reloaded after saving

    // The folder receives the attached customer's code, name, person type and document.
    c->ComboBox2PropertiesButtonClick(TClienteVenda::Financeiro);
    EXPECT_EQ(PastClie.PastClieCliente, "42");
    EXPECT_EQ(PastClie.PastClieNome, "MARIA");
    EXPECT_EQ(PastClie.PastClieTipoPessoa, "F");
    EXPECT_EQ(PastClie.PastClieDocumento, "123.456.789-09");

    // With code "0", opening the folder shows no dialog.
    Sessao.ClienteCodigo = "0";
    const size_t antes = operador.dialogs().size();
    c->ClienteFinanceiroAbrir();
    EXPECT_EQ(operador.dialogs().size(), antes);
}

TEST_F(Cliente, NewCustomerFromTheRegistryIsAttached)
{
    cliente(50, "NOVO", "123.456.789-09");
    // The add button opens the registry in inclusion mode. The code it saves is then attached.
    operador.onModal("TFCadClie", [](QDialog&) {
        EXPECT_TRUE(CadClie.CadClieInclusao);
        EXPECT_EQ(CadClie.CadClieTipoPessoa, "F");
        CadClie.CadClieGravado = true;
        CadClie.CadClieCodigo = 50;
        return QDialog::Accepted;
    });
    c->ComboBox2PropertiesButtonClick(TClienteVenda::Adicionar);
    EXPECT_EQ(Sessao.ClienteCodigo, "50");
}

TEST_F(Cliente, BlockedCustomerGetsStatusLineAndBanner)
{
    cliente(42, "MARIA", "123.456.789-09", "B");
    // The company's banner flag makes the blocked status show in the second memo and panel, as
    // well as on the status line with icon 4.
    Venda.Param.ParamMensagemBanner = true;
    ClienteVenda.ClienteEscolhido = "42";
    c->ClienteInformar();
    EXPECT_EQ(tela.label4.text(), "Cliente Bloqueado");
    EXPECT_EQ(tela.label4Icone.property("icone").toInt(), 4);
    EXPECT_EQ(tela.memo2.toPlainText(), "Cliente Bloqueado");
    EXPECT_FALSE(tela.panel3.isHidden());
    EXPECT_EQ(ClienteVenda.ClienteSituacao, "B");
}

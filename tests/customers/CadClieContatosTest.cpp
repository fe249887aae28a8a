// Contacts, relationships, references and observations: their statements, and
// the record's pages as the operator uses them.
#include "CadClieSupport.h"
#include "customers/UPesqClie.h"
#include "customers/UCadClieContatos.h"
#include "customers/UCadClieObservacoes.h"
#include "customers/UCadClieReferencias.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "tests/support/RespostaPerdida.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

TEST(ObservacoesTexto, UmaTerminaComUmRetornoDuasTemTresSeguidos)
{
    // The second timestamp falls exactly at midnight, so its header shows the date with no time,
    // while the first header carries seconds.
    const QDateTime manha(QDate(2026, 3, 2), QTime(9, 5, 7)), meiaNoite(QDate(2026, 3, 3), QTime(0, 0));
    // Each case pairs the observation rows with the exact text expected. An empty list gives an
    // empty string; a single entry is header, carriage return, text, carriage return. With two
    // entries, three carriage returns separate them and the last entry gets no trailing one.
    const struct { std::vector<ObservacaoLinha> linhas; const char* texto; } casos[] = {
        {{}, ""},
        {{{"ANA", manha, "Paga em dia"}}, "ANA - 02/03/2026 09:05:07\rPaga em dia\r"},
        {{{"ANA", manha, "Paga em dia"}, {"BIA", meiaNoite, "Mudou de endereço"}},
         "ANA - 02/03/2026 09:05:07\rPaga em dia\r\r\rBIA - 03/03/2026\rMudou de endereço"},
    };
    // fromUtf8 is needed because the expected literals hold accented characters; comparing against
    // a Latin-1 reading of the bytes would fail.
    for (const auto& c : casos) EXPECT_EQ(ObservacoesTexto(c.linhas), QString::fromUtf8(c.texto));
}

// Pure statement builders: text values are single-quoted with inner quotes doubled, and a
// relationship is an update-or-insert keyed on the customer and related-customer pair.
TEST(ContatosSql, TextosCitadosEUmRelacionamentoPorPar)
{
    // The fields map in order to code, name, first phone, second phone, mobile, role and e-mail,
    // as the expected Values list shows. The role holds quotes and SQL words to prove they stay
    // inside one literal.
    ContatoDados c{3, "D'Ávila", "(11) 3333-4444", "", "", "'; drop table X --", "a@b"};
    // The first argument is the customer (20), the second goes to TERMI (2), and the contact code
    // (3) comes from the record. No space separates the column list from Values.
    EXPECT_EQ(ContatoIncluirSql(20, 2, c),
              "Insert Into CONTAT_CLIE(CLIECODIGO,CONTCODIGO,TERMI,CONTNOME,CONTFONE1,CONTFONE2,CONTFONECEL,CONTCARGO,CONTEMAIL)"
              "Values(20,3,2,'D''Ávila','(11) 3333-4444','','','''; drop table X --','a@b')");
    // The update is keyed by both the customer and the contact code, so only that contact's row
    // changes.
    EXPECT_TRUE(ContatoAlterarSql(20, c).endsWith(",CONTEMAIL = 'a@b' Where CLIECODIGO = 20 and CONTCODIGO = 3"));
    // The builder returns several statements; joining them with newlines lets a single contains
    // check span the IF-EXISTS branch.
    const QString rel = RelacionamentoGravarSql(20, 33, 1).join('\n');
    // When the pair 20/33 already exists, only its type is updated, so one pair never yields two
    // rows.
    EXPECT_TRUE(rel.contains("CODCLI=20 AND CODREL=33) BEGIN UPDATE CLIENTE_RELACIONAMENTO SET TIPREL=1 WHERE CODCLI=20 AND CODREL=33 END ELSE"));
    EXPECT_TRUE(rel.contains("INSERT INTO CLIENTE_RELACIONAMENTO(CODCLI,CODREL,TIPREL)VALUES(20,33,1) END"));
    // The reference insert puts its own code (2) before the customer (20), the reverse of the
    // contact insert. The true flag is written as 'S'.
    ReferenciaDados r{2, "Loja d'Ouro", "", "", "boa", true};
    EXPECT_TRUE(ReferenciaIncluirSql(20, r).endsWith("Values(2,20,'Loja d''Ouro','','','boa','S')"));
    // A phone mask holding no digits reads back as an empty string, not as its punctuation.
    EXPECT_EQ(FoneMascaradoLer("() -"), "");
}

// The side tables on the server model: marks and read-backs come from the rows the writes leave.
class Laterais : public CadClieAlterar {
protected:
    // The server model answers reads from the rows that earlier writes left, so marks and
    // read-backs reflect real effects.
    std::unique_ptr<ServidorModelo> servidor;
    void SetUp() override
    {
        CadClieAlterar::SetUp();
        // Built after the base SetUp so it attaches to the db fake that SetUp prepared.
        servidor = std::make_unique<ServidorModelo>(db);
        // Customer 20 exists on the server so writes keyed by it find their row.
        servidor->tabela("CLIENTE", {"CLIECODIGO", "CLIEOBS"}, {}, {{{"CLIECODIGO", 20}}});
        // Registers the side tables (contacts, references, relationships and their like) on the
        // model.
        LateraisModelar(*servidor);
    }
};

TEST_F(Laterais, PrimeiroContatoDeClienteNovoGravaOClienteDepoisOContato1)
{
    // The code the server hands out when the new customer is first inserted.
    db.on("SELECT @CLI CLI").row({"CLI"}, {10000001});
    TFCadClie f;
    abrirNovo(f);
    f.PageControl1->setCurrentWidget(f.TSContatos);
    auto* nome = w<QLineEdit>(f, "EditContNome");
    // Contact fields stay disabled until an include or alter starts.
    EXPECT_FALSE(nome->isEnabled());
    QTest::mouseClick(w<QPushButton>(f, "SBIncCont"), Qt::LeftButton);
    // The pending flag is what blocks the record's own save below.
    EXPECT_TRUE(CadClie.CadClieContatoPendente);
    EXPECT_EQ(QApplication::focusWidget(), nome);
    // The record is not saved while a contact is being entered.
    QTest::keyClick(nome, Qt::Key_F3);
    EXPECT_EQ(operador.last(), "O Contato deve ser gravado!");
    EXPECT_TRUE(db.callsWith("INSERT INTO CLIENTE(").empty());

    // Saving with an empty name is refused before anything is written.
    QTest::mouseClick(w<QPushButton>(f, "SBSalCont"), Qt::LeftButton);
    EXPECT_EQ(operador.last(), "O Nome do Contato deve ser informado!");
    nome->insert("Jô D'Ávila");
    auto* cel = w<QLineEdit>(f, "EditContCel");
    // The cursor is put at position 0 so the typed digits fill the mask from its start.
    cel->setFocus();
    cel->setCursorPosition(0);
    // Ten digits become "(11) 9999-8888" in the mobile field, as the insert below shows.
    QTest::keyClicks(cel, "1199998888");
    // Answers No to the "include another contact?" question asked after the save.
    operador.answer(false);
    // Return in the last field confirms the contact, like the save button.
    QTest::keyClick(cel, Qt::Key_Return);
    EXPECT_EQ(operador.questions().back(), "Deseja Incluir mais um Contato do Cliente?");
    // Confirming the first contact of an unsaved customer inserted the customer first and took the
    // server's code.
    EXPECT_EQ(CadClie.CadClieCodigo, 10000001);
    const auto calls = db.calls();
    // Returns the index of the first recorded call containing the text, or -1 when none does, so
    // order can be compared.
    const auto pos = [&calls](const char* t) {
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].contains(t)) return int(i);
        return -1;
    };
    ASSERT_GE(pos("INSERT INTO CLIENTE("), 0);
    // The contact's insert must follow the customer's, otherwise it would reference a customer not
    // yet written.
    ASSERT_GT(pos("Insert Into CONTAT_CLIE"), pos("INSERT INTO CLIENTE("));
    const FakeCall ins = db.callsWith("Insert Into CONTAT_CLIE").at(0);
    // The new customer code, contact 1 and TERMI 1, then the name with its quote doubled and the
    // number in the mobile column.
    EXPECT_TRUE(ins.contains("Values(10000001,1,1,'Jô D''Ávila','','','(11) 9999-8888','','')")) << ins.sql.toStdString();
    EXPECT_FALSE(CadClie.CadClieContatoPendente);
    // After confirming, the include button is enabled again for another contact.
    EXPECT_TRUE(w<QPushButton>(f, "SBIncCont")->isEnabled());

    // Closing the unsaved customer: No keeps the record open with every row it wrote.
    const QString pergunta = QString::fromUtf8("Este cadastro não foi gravado. Excluir o cliente com os endereços, telefones e demais "
                                               "registros gravados nele? (Não: o cadastro continua aberto)");
    // Queues No for the close question.
    operador.answer(false);
    QTest::keyClick(f.EditNome, Qt::Key_F4);
    // F4 on the unsaved customer asks whether to delete everything already written under it.
    EXPECT_EQ(operador.questions().back(), pergunta);
    EXPECT_TRUE(f.isVisible());
    // No keeps the form visible and sends no delete.
    EXPECT_TRUE(db.callsWith("DELETE FROM").empty());
    // Yes takes its contacts away with it, in the same transaction.
    operador.answer(true);
    // Closing again with Yes queued.
    QTest::keyClick(f.EditNome, Qt::Key_F4);
    EXPECT_EQ(operador.questions().back(), pergunta);
    EXPECT_FALSE(f.isVisible());
    // A single call holds the customer delete. The contacts delete and the transaction start sit
    // in that same batch, so they succeed or fail together.
    const auto apagou = db.callsWith("DELETE FROM CLIENTE WHERE CLIECODIGO=10000001");
    ASSERT_EQ(apagou.size(), 1u);
    EXPECT_TRUE(apagou[0].contains("DELETE FROM CONTAT_CLIE WHERE CLIECODIGO=10000001"));
    EXPECT_TRUE(apagou[0].contains("BEGIN TRAN"));
}

TEST_F(Laterais, ContatoAlteradoECancelarVoltaAoLembrado)
{
    // Two stored contacts; the first is shown when the page opens.
    db.on("CONTEMAIL From CONTAT_CLIE Where").rows({"CONTCODIGO", "CONTNOME", "CONTFONE1", "CONTFONE2", "CONTFONECEL", "CONTCARGO", "CONTEMAIL"},
                                         {{1, "RITA", "(11) 3333-4444", "", "", "Compras", "rita@x"}, {2, "JOAO", "", "", "", "", ""}});
    TFCadClie f;
    abrir(f);
    f.PageControl1->setCurrentWidget(f.TSContatos);
    auto* nome = w<QLineEdit>(f, "EditContNome");
    EXPECT_EQ(nome->text(), "RITA");
    // The last-record button moves to the second contact.
    QTest::mouseClick(w<QPushButton>(f, "SBUltCont"), Qt::LeftButton);
    EXPECT_EQ(nome->text(), "JOAO");
    QTest::mouseClick(w<QPushButton>(f, "SBAltCont"), Qt::LeftButton);
    nome->clear();
    nome->insert("JOAO PEDRO");
    // Cancelling restores the values remembered when the alter began, not the edited text.
    QTest::mouseClick(w<QPushButton>(f, "SBCanCont"), Qt::LeftButton);
    EXPECT_EQ(nome->text(), "JOAO");
    QTest::mouseClick(w<QPushButton>(f, "SBPriCont"), Qt::LeftButton);
    // The first contact is now altered, and its stored phone must be reloaded into the editor.
    QTest::mouseClick(w<QPushButton>(f, "SBAltCont"), Qt::LeftButton);
    EXPECT_EQ(w<QLineEdit>(f, "EditContFone1")->text(), "(11) 3333-4444");
    w<QLineEdit>(f, "EditContCargo")->clear();
    w<QLineEdit>(f, "EditContCargo")->insert("Dona");
    // The update sends every field, unchanged ones included, keyed by customer and contact code.
    QTest::mouseClick(w<QPushButton>(f, "SBSalCont"), Qt::LeftButton);
    const auto upd = db.callsWith("Update CONTAT_CLIE");
    ASSERT_EQ(upd.size(), 1u);
    EXPECT_TRUE(upd[0].contains("Set CONTNOME = 'RITA',CONTFONE1 = '(11) 3333-4444',CONTFONE2 = '',CONTFONECEL = '',CONTCARGO = 'Dona'"))
        << upd[0].sql.toStdString();
    EXPECT_TRUE(upd[0].contains("Where CLIECODIGO = 20 and CONTCODIGO = 1"));
    // An existing customer is not inserted again when a contact is saved.
    EXPECT_TRUE(db.callsWith("INSERT INTO CLIENTE(").empty());
}

TEST_F(Laterais, FonesDoContatoComDezOuOnzeDigitosEOGuardadoFicaComoEsta)
{
    // The stored phone has no area code and fits neither the ten- nor the eleven-digit mask.
    db.on("CONTEMAIL From CONTAT_CLIE Where").rows({"CONTCODIGO", "CONTNOME", "CONTFONE1", "CONTFONE2", "CONTFONECEL", "CONTCARGO", "CONTEMAIL"},
                                         {{1, "RITA", "3333-4444", "", "", "", ""}});
    TFCadClie f;
    abrir(f);
    f.PageControl1->setCurrentWidget(f.TSContatos);
    auto* fone1 = w<QLineEdit>(f, "EditContFone1");
    auto* fone2 = w<QLineEdit>(f, "EditContFone2");
    auto* cel = w<QLineEdit>(f, "EditContCel");
    // Changing another field keeps an old number as stored.
    QTest::mouseClick(w<QPushButton>(f, "SBAltCont"), Qt::LeftButton);
    EXPECT_EQ(fone1->text(), "3333-4444");
    QTest::keyClicks(w<QLineEdit>(f, "EditContCargo"), "Compras");
    QTest::mouseClick(w<QPushButton>(f, "SBSalCont"), Qt::LeftButton);
    const auto upd = db.callsWith("Update CONTAT_CLIE");
    ASSERT_EQ(upd.size(), 1u);
    // The old number is written back exactly as read.
    EXPECT_TRUE(upd[0].contains("CONTFONE1 = '3333-4444'")) << upd[0].sql.toStdString();

    // A new contact: a mobile number of 11 digits and a landline of 10, typed.
    operador.answer(false);
    QTest::mouseClick(w<QPushButton>(f, "SBIncCont"), Qt::LeftButton);
    QTest::keyClicks(w<QLineEdit>(f, "EditContNome"), "JOAO");
    fone1->setFocus();
    // Eleven digits select the mask with a five-digit prefix.
    QTest::keyClicks(fone1, "11987654321");
    EXPECT_EQ(fone1->text(), "(11) 98765-4321");
    fone2->setFocus();
    // Ten digits select the mask with a four-digit prefix.
    QTest::keyClicks(fone2, "1133334444");
    EXPECT_EQ(fone2->text(), "(11) 3333-4444");
    cel->setFocus();
    // The mask is full at eleven digits, so the twelfth keystroke is dropped.
    QTest::keyClicks(cel, "119876543210");   // a twelfth digit is not taken
    EXPECT_EQ(cel->text(), "(11) 98765-4321");
    QTest::keyClick(cel, Qt::Key_Return);
    const auto ins = db.callsWith("Insert Into CONTAT_CLIE");
    ASSERT_EQ(ins.size(), 1u);
    // The insert lists first phone, second phone and mobile in that order, each as masked text.
    EXPECT_TRUE(ins[0].contains("'JOAO','(11) 98765-4321','(11) 3333-4444','(11) 98765-4321'")) << ins[0].sql.toStdString();
}

TEST_F(Laterais, RelacionamentoPorCodigoEPorDocumentoMascarado)
{
    // Two relationship types fill the type combo, in this order.
    db.on("From TIPO_RELACIONAMENTO").rows({"CODREL", "DESREL"}, {{1, "Cônjuge"}, {2, "Sócio"}});
    // Only code 33 finds a row. Any other bound code gets an empty answer, which the form reports
    // as a customer not registered.
    db.on("From CLIENTE Where CLIECODIGO=").reply([](const FakeCall& c) {
        FakeAnswer a;
        a.columns = QStringList{"CLIECODIGO", "CLIENOME", "CLIEFISIJUR", "CLIECPF", "CLIECNPJ"};
        if (c.binds.value(0).toInt() == 33) a.rows.push_back({33, "MARIA", "F", "123.456.789-09", ""});
        return a;
    });
    // The CNPJ lookup answers with company 40 whatever is bound; the binds are checked below.
    db.on("From CLIENTE Where CLIECNPJ=").row({"CLIECODIGO", "CLIENOME", "CLIEFISIJUR", "CLIECPF", "CLIECNPJ"},
                                             {40, "LOJA X", "J", "", "11.222.333/0001-81"});
    TFCadClie f;
    abrir(f);
    f.PageControl1->setCurrentWidget(f.TSContatos);
    auto* codigo = w<QLineEdit>(f, "EditRelCodigo");
    auto* tipo = w<QComboBox>(f, "CBRelTipo");
    ASSERT_EQ(tipo->count(), 2);
    codigo->setFocus();
    // The code field accepts digits only, so "x" is discarded.
    QTest::keyClicks(codigo, "9x");
    EXPECT_EQ(codigo->text(), "9");   // only digits
    // Leaving the code field triggers the lookup; processEvents lets the queued focus handling run
    // before the check.
    tipo->setFocus();
    QApplication::processEvents();
    // Code 9 finds no row, so the operator is told.
    EXPECT_EQ(operador.last(), "Cliente não cadastrado!");
    codigo->clear();
    QTest::keyClicks(codigo, "33");
    tipo->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(w<QLineEdit>(f, "EditRelNome")->text(), "MARIA");
    // Customer 33 is a person (F), so the document kind switches to CPF and shows the stored
    // number.
    EXPECT_EQ(w<QComboBox>(f, "CBRelDocumento")->currentText(), "CPF");
    EXPECT_EQ(w<QLineEdit>(f, "EditRelDocumento")->text(), "123.456.789-09");

    // Adding with no type chosen is refused before any write.
    QTest::mouseClick(w<QPushButton>(f, "BRelAdicionar"), Qt::LeftButton);
    EXPECT_EQ(operador.last(), "O Tipo deve ser informado!");
    // Index 1 is the second type loaded, whose code is 2.
    tipo->setCurrentIndex(1);
    QTest::mouseClick(w<QPushButton>(f, "BRelAdicionar"), Qt::LeftButton);
    const auto rel = db.callsWith("CLIENTE_RELACIONAMENTO SET TIPREL");
    ASSERT_EQ(rel.size(), 1u);
    // The relationship is written under the open record's customer (20) with the related code 33.
    EXPECT_TRUE(rel[0].contains("SET TIPREL=2 WHERE CODCLI=20 AND CODREL=33"));
    // The code is cleared after a successful add, ready for the next one.
    EXPECT_TRUE(codigo->text().isEmpty());

    // By a company's masked document: the text as typed is compared, bound.
    w<QComboBox>(f, "CBRelDocumento")->setCurrentIndex(1);
    auto* doc = w<QLineEdit>(f, "EditRelDocumento");
    doc->setFocus();
    // Typing from position 0 fills the mask in order.
    doc->setCursorPosition(0);
    QTest::keyClicks(doc, "11222333000181");
    tipo->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(codigo->text(), "40");
    // The lookup binds the masked text as shown in the field, not the bare digits.
    EXPECT_EQ(db.callsWith("Where CLIECNPJ=").back().binds.value(0).toString(), "11.222.333/0001-81");

    // The search button opens the customer search out of picker mode, so a
    // customer included there comes back at once; the pick is looked up.
    bool selecao = true;
    // The stub records whether the search was opened in picker mode, then reports a pick of code
    // 33 and accepts.
    operador.onModal("TFPesqClie", [&selecao](QDialog&) {
        selecao = PesqClie.PesqClieSelecao;
        PesqClie.PesqClieSelecionou = true;
        PesqClie.PesqClieCodigo = 33;
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(w<QPushButton>(f, "BRelPesquisar"), Qt::LeftButton);
    // The search was opened with the picker flag off.
    EXPECT_FALSE(selecao);
    // The picked code is placed in the field and then looked up like a typed one, which fills the
    // name.
    EXPECT_EQ(codigo->text(), "33");
    EXPECT_EQ(w<QLineEdit>(f, "EditRelNome")->text(), "MARIA");
}

// The record of ANA (20) opens the partner search, and "Alterar" there opens
// the record of customer 30, which the operator closes. The outer record is
// still ANA's: a relationship added afterwards is hers, and her code is the one saved.
TEST_F(Laterais, CadastroAbertoDentroDoCadastroDeixaOExternoComOSeuCliente)
{
    db.on("From TIPO_RELACIONAMENTO").rows({"CODREL", "DESREL"}, {{1, "Cônjuge"}, {2, "Sócio"}});
    db.on("From CLIENTE Where CLIECODIGO=").row({"CLIECODIGO", "CLIENOME", "CLIEFISIJUR", "CLIECPF", "CLIECNPJ"},
                                               {33, "MARIA", "F", "123.456.789-09", ""});
    // The read that loads the outer record's own data when the form opens.
    db.on("WHERE C.CLIECODIGO=").row({"CLIENOME", "CLIEFISIJUR", "CLIECPF", "TIPCAD", "CLIESITUACAO"}, {"ANA", "F", "529.982.247-25", 1, "L"});
    db.on(QRegularExpression("From ACESSO Where"))   // not the record's own rights, read at its opening
       .row({"APLICATE", "INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT", "USUACESSA"}, {"S", "S", "S", "S", "S", "S"});
    // The search procedure returns one customer, PEDRO, code 30.
    db.proc("SP_PESQUISAS_CADASTROS")
        .rows({"CLIECODIGO", "CLIENOME", "CLIEENDERECO", "CLIEFANTASIA", "CLIECIDADE", "CLIECPF", "CLIECNPJ", "CLIECEP", "CLIEUF", "FONE",
               "CLIEBAIRRO", "COMPEND"},
              {{30, "PEDRO", "", "", "", "111.111.111-11", "", "", "", "", "", ""}});
    // Both save procedures report customer 20 with no error, whatever record saves.
    db.proc("SP_CLIENTE_CADASTRO").outputs({{"CLIECODIGO", 20}, {"RES", ""}, {"CODRET", 0}});
    db.proc("SP_CLIENTE_CADASTRO_1").outputs({{"CLIECODIGO", 20}, {"RES", ""}, {"CODRET", 0}});
    int interno = 0;
    // The inner record stub shows the form, notes which customer the shared state holds while it
    // is open, and closes it with F4.
    operador.onModal("TFCadClie", [&interno](QDialog& d) {
        auto& g = static_cast<TFCadClie&>(d);
        g.show();
        interno = CadClie.CadClieCodigo;
        QTest::keyClick(g.EditNome, Qt::Key_F4);
        return g.result();
    });
    // The search stub calls the ready timer directly instead of waiting for it, searches for
    // "pedro", opens the found row with F2, and leaves with Escape without a pick.
    operador.onModal("TFPesqClie", [](QDialog& d) {
        auto& s = static_cast<TFPesqClie&>(d);
        s.show();
        s.TimerProntoTimer();
        QTest::keyClicks(s.EditNome, "pedro");
        QTest::keyClick(s.EditNome, Qt::Key_Return);
        QTest::keyClick(s.cxGrid1->tabela(), Qt::Key_F2);
        QTest::keyClick(s.cxGrid1->tabela(), Qt::Key_Escape);
        return s.result();
    });
    TFCadClie f;
    abrir(f);
    // The outer name is edited, so its text must survive the inner record opening and closing.
    f.EditNome->clear();
    QTest::keyClicks(f.EditNome, "ANA");
    f.PageControl1->setCurrentWidget(f.TSContatos);
    QTest::mouseClick(w<QPushButton>(f, "BRelPesquisar"), Qt::LeftButton);
    EXPECT_EQ(f.EditNome->text(), "ANA");
    // While the inner record was open, the shared code was 30.
    EXPECT_EQ(interno, 30);
    // Once the inner record closed, the shared code is back to the outer customer.
    EXPECT_EQ(CadClie.CadClieCodigo, 20);
    EXPECT_TRUE(w<QLineEdit>(f, "EditRelCodigo")->text().isEmpty());   // the search was left without a pick

    auto* codigo = w<QLineEdit>(f, "EditRelCodigo");
    codigo->setFocus();
    QTest::keyClicks(codigo, "33");
    w<QComboBox>(f, "CBRelTipo")->setFocus();
    QApplication::processEvents();
    // Picks the second type (code 2) after the lookup filled the relationship fields.
    w<QComboBox>(f, "CBRelTipo")->setCurrentIndex(1);
    QTest::mouseClick(w<QPushButton>(f, "BRelAdicionar"), Qt::LeftButton);
    const auto rel = db.callsWith("CLIENTE_RELACIONAMENTO SET TIPREL");
    ASSERT_EQ(rel.size(), 1u) << operador.last().toStdString();
    // The relationship still belongs to customer 20, not to the inner record's 30.
    EXPECT_TRUE(rel[0].contains("WHERE CODCLI=20 AND CODREL=33")) << rel[0].sql.toStdString();

    // The record the outer form saves is still ANA's.
    EXPECT_EQ(CadClie.CadClieCodigo, 20);
    // The outer record is still an alteration, not an inclusion.
    EXPECT_FALSE(CadClie.CadClieInclusao);
}

TEST_F(Laterais, ReferenciaConcluidaGanhaOProximoCodigo)
{
    // The list read shows one reference, marked concluded (S).
    db.on("CONFSN From CLIENTE_REF Where").rows({"CODIGO", "NOME", "FONE1", "FONE2", "OBSREF", "CONFSN"}, {{1, "BAR DO ZE", "", "", "", "S"}});
    // The server table holds the same row, so the next code is taken from a server that already
    // has code 1.
    servidor->tabela("CLIENTE_REF", servidor->inicio().at("CLIENTE_REF").colunas, {},
                     {{{"CODIGO", 1}, {"CLIECODIGO", 20}, {"NOME", "BAR DO ZE"}, {"CONFSN", "S"}}});
    TFCadClie f;
    abrir(f);
    f.PageControl1->setCurrentWidget(f.TSReferencias);
    auto* grade = w<Grade>(f, "GradeReferencias");
    // CONFSN 'S' is shown as a checked box in the first column.
    EXPECT_EQ(grade->modelo()->data(grade->modelo()->index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QTest::mouseClick(w<QPushButton>(f, "SBIncRef"), Qt::LeftButton);
    EXPECT_TRUE(CadClie.CadClieReferenciaPendente);
    // The grid is disabled while a reference is being entered so the current row cannot change
    // underneath it.
    EXPECT_FALSE(grade->isEnabled());
    QTest::mouseClick(w<QPushButton>(f, "BRefConfirmar"), Qt::LeftButton);
    // An empty reference name is refused.
    EXPECT_EQ(operador.last(), "A Referencia deve ser informado!");
    QTest::keyClicks(w<QLineEdit>(f, "EditRefNome"), "Loja d'Ouro");
    w<QCheckBox>(f, "CKRefConcluido")->setChecked(false);
    QTest::mouseClick(w<QPushButton>(f, "BRefConfirmar"), Qt::LeftButton);
    const auto ins = db.callsWith("Insert Into CLIENTE_REF");
    ASSERT_EQ(ins.size(), 1u);
    // The new reference gets code 2, one past the server's highest. The name's quote is doubled
    // and the unchecked box is written as 'N'.
    EXPECT_TRUE(ins[0].contains("Values(2,20,'Loja d''Ouro','','','','N')")) << ins[0].sql.toStdString();
    EXPECT_FALSE(CadClie.CadClieReferenciaPendente);
}

// A contact or a reference confirmed from its editor as the list read it is
// judged against the server, never against the list: where the server's row
// already holds it nothing is sent and the operator is told; where another
// workstation changed the row meanwhile, what the editor shows is sent and
// the server holds it again.
TEST_F(Laterais, ContatoEReferenciaConfirmadosComoAListaSaoJulgadosNoServidor)
{
    // One case per kind of row: how to reach its page, the buttons that alter and confirm, the
    // write to look for, and the column another workstation changes.
    struct Caso {
        const char* nome;
        const char* tabela;
        QVariantMap linha;        // on the server as the list reads it
        const char* lista;        // the list's statement
        QStringList colunas;
        QWidget* (*pagina)(TFCadClie&);
        const char* alterar;
        const char* confirmar;
        const char* escrita;
        const char* coluna;       // what another workstation changes
        QVariant outro;
        const char* oQue;
    };
    const std::vector<Caso> casos = {
        {"a contact", "CONTAT_CLIE",
         {{"CLIECODIGO", 20}, {"CONTCODIGO", 1}, {"TERMI", 1}, {"CONTNOME", "RITA"}, {"CONTFONE1", ""}, {"CONTFONE2", ""},
          {"CONTFONECEL", ""}, {"CONTCARGO", "Compras"}, {"CONTEMAIL", "rita@x"}},
         "CONTEMAIL From CONTAT_CLIE Where", {"CONTCODIGO", "CONTNOME", "CONTFONE1", "CONTFONE2", "CONTFONECEL", "CONTCARGO", "CONTEMAIL"},
         [](TFCadClie& f) -> QWidget* { return f.TSContatos; }, "SBAltCont", "SBSalCont", "Update CONTAT_CLIE", "CONTCARGO", "Dona",
         "A alteração do contato"},
        {"a reference", "CLIENTE_REF",
         {{"CODIGO", 1}, {"CLIECODIGO", 20}, {"NOME", "BAR DO ZE"}, {"FONE1", ""}, {"FONE2", ""}, {"OBSREF", ""}, {"CONFSN", "S"}},
         "CONFSN From CLIENTE_REF Where", {"CODIGO", "NOME", "FONE1", "FONE2", "OBSREF", "CONFSN"},
         [](TFCadClie& f) -> QWidget* { return f.TSReferencias; }, "SBAltRef", "BRefConfirmar", "Update CLIENTE_REF", "NOME",
         "BAR DO JOAO", "A alteração da referência"},
    };
    // Each case starts from scratch: the rules and calls are cleared, SetUp rebuilds the server
    // model, and the operator's messages are emptied.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.clearRules();
        db.clearCalls();
        SetUp();
        operador.clear();
        const QStringList colunas = servidor->inicio().at(c.tabela).colunas;
        // The server holds exactly the row the list will read.
        servidor->tabela(c.tabela, colunas, {}, {c.linha});
        // The list statement is answered from the server table, so the editor starts from the
        // server's row.
        servidor->linhas(c.lista, c.tabela, c.colunas);
        TFCadClie f;
        abrir(f);
        f.PageControl1->setCurrentWidget(c.pagina(f));
        // Alter and confirm with no edit, so the editor holds the list's values.
        auto confirmarComoALista = [&] {
            QTest::mouseClick(w<QPushButton>(f, c.alterar), Qt::LeftButton);
            QTest::mouseClick(w<QPushButton>(f, c.confirmar), Qt::LeftButton);
        };
        confirmarComoALista();
        // The server already holds those values, so no write is sent.
        EXPECT_TRUE(db.callsWith(c.escrita).empty());
        EXPECT_EQ(operador.last(), QString::fromUtf8(c.oQue) + QString::fromUtf8(" já está assim no servidor: nada foi alterado."));

        QVariantMap outra = c.linha;
        outra[c.coluna] = c.outro;
        // Another workstation's change: one column on the server now differs from what the list
        // read.
        servidor->tabela(c.tabela, colunas, {}, {outra});
        operador.clear();
        confirmarComoALista();
        // Now the editor's values differ from the server, so exactly one write is sent.
        EXPECT_EQ(db.callsWith(c.escrita).size(), 1u) << operador.texts().join(" | ").toStdString();
        EXPECT_FALSE(operador.texts().join(" | ").contains(QString::fromUtf8("já está assim"))) << operador.texts().join(" | ").toStdString();
        // The changed column is back to the value the editor showed, e.g. the contact's role
        // returns to "Compras".
        EXPECT_EQ(servidor->estado().at(c.tabela).linhas.at(0).value(c.coluna), c.linha.value(c.coluna));
        // Closes the form before the next case rebuilds the fixture.
        f.reject();
    }
}

// Removing a contact, a reference and a relationship from their pages: No removes
// nothing, a failing server keeps the row listed, Yes removes that row only and
// the list comes back from the server.
TEST_F(Laterais, ContatoReferenciaERelacionamentoExcluidos)
{
    const QStringList contatos = {"CONTCODIGO", "CONTNOME", "CONTFONE1", "CONTFONE2", "CONTFONECEL", "CONTCARGO", "CONTEMAIL"};
    db.on("CONTEMAIL From CONTAT_CLIE Where").rows(contatos, {{1, "RITA", "", "", "", "", ""}, {2, "JOAO", "", "", "", "", ""}});
    const QStringList referencias = {"CODIGO", "NOME", "FONE1", "FONE2", "OBSREF", "CONFSN"};
    db.on("CONFSN From CLIENTE_REF Where").rows(referencias, {{1, "BAR DO ZE", "", "", "", "S"}, {2, "LOJA D'OURO", "", "", "", "N"}});
    const QStringList relacoes = {"CODCLI", "CODREL", "DATLAN", "ATIVSN", "CLIENOME", "DOCUMENTO", "DESREL", "TIPREL"};
    // Two relationships of customer 20, with 33 and with 40, both of type 2.
    db.on("From CLIENTE_RELACIONAMENTO R").rows(relacoes, {{20, 33, "", "S", "MARIA", "123.456.789-09", "Sócio", 2},
                                                         {20, 40, "", "S", "LOJA X", "11.222.333/0001-81", "Sócio", 2}});
    db.on("From TIPO_RELACIONAMENTO").rows({"CODREL", "DESREL"}, {{2, "Sócio"}});
    TFCadClie f;
    abrir(f);

    // Each case knows its page, delete button, expected statement, how to select the first row,
    // the server's list after that row is gone, and how to read the row shown.
    struct Caso {
        const char* nome;
        QWidget* pagina;
        const char* botao;
        const char* apaga;     // the delete of the first row
        std::function<void()> primeiraLinha;
        std::function<void()> semAPrimeira;   // the server's list once it is gone
        std::function<QString()> mostrada;    // the row the page shows
    };
    auto* nome = w<QLineEdit>(f, "EditContNome");
    auto* gradeRef = w<Grade>(f, "GradeReferencias");
    auto* gradeRel = w<Grade>(f, "GradeRelacionamentos");
    const Caso casos[] = {
        {"contato", f.TSContatos, "SBExcCont", "Delete CONTAT_CLIE Where CLIECODIGO = 20 and CONTCODIGO = 1",
         [&] { QTest::mouseClick(w<QPushButton>(f, "SBPriCont"), Qt::LeftButton); },
         [&] { db.on("CONTEMAIL From CONTAT_CLIE Where").rows(contatos, {{2, "JOAO", "", "", "", "", ""}}); },
         [&] { return nome->text(); }},
        {"referencia", f.TSReferencias, "SBExcRef", "Delete CLIENTE_REF Where CLIECODIGO = 20 and CODIGO = 1",
         [&] { gradeRef->linhaDefinir(0); },
         [&] { db.on("CONFSN From CLIENTE_REF Where").rows(referencias, {{2, "LOJA D'OURO", "", "", "", "N"}}); },
         [&] { return gradeRef->modelo()->valor(gradeRef->linhaAtual(), 2).toString(); }},
        {"relacionamento", f.TSContatos, "BRelExcluir", "DELETE FROM CLIENTE_RELACIONAMENTO Where CODCLI=20 and CODREL=33",
         [&] { gradeRel->linhaDefinir(0); },
         [&] { db.on("From CLIENTE_RELACIONAMENTO R").rows(relacoes, {{20, 40, "", "S", "LOJA X", "11.222.333/0001-81", "Sócio", 2}}); },
         [&] { return gradeRel->modelo()->valor(std::max(0, gradeRel->linhaAtual()), 1).toString(); }},
    };
    // The names shown before a delete, one per case in the order of the cases.
    const QStringList primeiros = {"RITA", "BAR DO ZE", "MARIA"};
    // The names shown after the first row is gone, in the same order.
    const QStringList segundos = {"JOAO", "LOJA D'OURO", "LOJA X"};
    int i = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        f.PageControl1->setCurrentWidget(c.pagina);
        c.primeiraLinha();
        ASSERT_EQ(c.mostrada(), primeiros[i]);
        auto* excluir = w<QPushButton>(f, c.botao);
        // Calls are cleared per case, so the delete count below covers only this case.
        db.clearCalls();
        // No: the question is asked, nothing is deleted and the row stays shown.
        operador.answer(false);
        QTest::mouseClick(excluir, Qt::LeftButton);
        EXPECT_EQ(operador.questions().back(), "Deseja Excluir este Registo?");
        EXPECT_TRUE(db.callsWith(c.apaga).empty());
        EXPECT_EQ(c.mostrada(), primeiros[i]);

        // Only the next matching delete fails; the retry further down succeeds.
        db.on(c.apaga).error("Lock request time out period exceeded").once();
        operador.answer(true);
        QTest::mouseClick(excluir, Qt::LeftButton);
        EXPECT_TRUE(operador.last().contains("Lock request")) << operador.last().toStdString();
        // After the failure the row stays listed, since the server still holds it.
        EXPECT_EQ(c.mostrada(), primeiros[i]);

        // From now on the list answers as the server does without the first row.
        c.semAPrimeira();
        operador.answer(true);
        QTest::mouseClick(excluir, Qt::LeftButton);
        // Two deletes are counted: the failed one and this one.
        EXPECT_EQ(db.callsWith(c.apaga).size(), 2u) << operador.texts().join(" | ").toStdString();   // the failed one and this one
        // The page is refilled from the server's list, so its first row is now the second name.
        EXPECT_EQ(c.mostrada(), segundos[i]);
        ++i;
    }
}

TEST_F(Laterais, DuasObservacoesRefazemCLIEOBSNaOrdemEComAChave219SoOTexto)
{
    const QStringList colunas = {"SEGOBS", "CLIOBS", "USUARIO", "DATLAN"};
    // The first read returns no observations, and the next returns both entries, the new one
    // included.
    db.on("FROM CLIENTE_OBSERV LEFT JOIN").rows(colunas).then().rows(
        colunas, {{1, "Paga em dia", "ANA", QDateTime(QDate(2026, 3, 2), QTime(9, 5, 7))},
                  {2, "Nova d'Ávila", "BIA", QDateTime(QDate(2026, 12, 13), QTime(10, 0, 1))}});
    TFCadClie f;
    abrir(f);
    f.EditNome->setText("MARIA");
    f.PageControl1->setCurrentWidget(f.TSObservacao);
    // The observation page's label shows the name currently in the record's field.
    EXPECT_EQ(w<QLabel>(f, "LObsCliente")->text(), "MARIA");
    // The full observation memo stays hidden while key 219 is not granted.
    EXPECT_TRUE(f.MemoObs->isHidden());
    auto* ok = w<QPushButton>(f, "BObsOk");
    // An empty new observation is refused.
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(operador.last(), "A Observação deve ser informada!");
    w<QPlainTextEdit>(f, "MemoNovaObs")->setPlainText("Nova d'Ávila");
    QTest::mouseClick(ok, Qt::LeftButton);
    const auto ins = db.callsWith("INSERT INTO CLIENTE_OBSERV");
    ASSERT_EQ(ins.size(), 1u);
    // The segment comes from a server-side variable, and the quote in the text is doubled.
    EXPECT_TRUE(ins[0].contains("Values(20,@COD,'Nova d''Ávila',7)"));
    const auto upd = db.callsWith("UPDATE CLIENTE SET CLIEOBS");
    ASSERT_EQ(upd.size(), 1u);
    // Rebuilt from the list read after the insert, in order, with three carriage returns between
    // entries.
    const QString texto = "ANA - 02/03/2026 09:05:07\rPaga em dia\r\r\rBIA - 13/12/2026 10:00:01\rNova d'Ávila";
    // The rebuilt text is bound as the first parameter and the customer code as the second.
    EXPECT_EQ(upd[0].binds.value(0).toString(), texto);
    EXPECT_EQ(upd[0].binds.value(1).toInt(), 20);
    // The memo shows the same text with carriage returns turned into newlines.
    EXPECT_EQ(f.MemoObs->toPlainText(), QString(texto).replace('\r', '\n'));
    EXPECT_EQ(operador.last(), "Observação registrada com sucesso!");
    // The new-observation field is cleared after a successful registration.
    EXPECT_TRUE(w<QPlainTextEdit>(f, "MemoNovaObs")->toPlainText().isEmpty());

    // Granting key 219; the page is left and re-entered so its visibility is applied again.
    chave(219, "S");
    f.PageControl1->setCurrentWidget(f.TSDados);
    f.PageControl1->setCurrentWidget(f.TSObservacao);
    EXPECT_FALSE(f.MemoObs->isHidden());
    // With key 219 granted, the memo is visible and the OK button is hidden.
    EXPECT_FALSE(ok->isVisible());
    // The record's own save writes the same text, carriage returns and all.
    QTest::keyClick(f.EditNome, Qt::Key_F3);
    ASSERT_EQ(db.callsTo("SP_CLIENTE_CADASTRO").size(), 1u);
    EXPECT_EQ(db.callsTo("SP_CLIENTE_CADASTRO").at(0).input("CLIEOBS").toString(), texto);
}

}  // namespace

// A phone, a contact or a reference whose delete lost its answer after the
// server made it: the list is read again, so the row the server no longer
// holds is not left on screen to be deleted or edited again.
TEST_F(Laterais, ExclusaoComRespostaPerdidaLeAListaDeNovo)
{
    const QStringList contatos = {"CONTCODIGO", "CONTNOME", "CONTFONE1", "CONTFONE2", "CONTFONECEL", "CONTCARGO", "CONTEMAIL"};
    const QStringList referencias = {"CODIGO", "NOME", "FONE1", "FONE2", "OBSREF", "CONFSN"};
    const QStringList fones = {"CODFONE", "FONE", "FONTIP", "OBS"};
    struct Caso {
        const char* nome;
        const char* lista;   // the list's statement
        QStringList colunas;
        std::vector<QVariantList> linhas;   // the first one is the one deleted
        const char* apaga;
        const char* botao;
    };
    const Caso casos[] = {
        {"telefone", "FROM CLIENTE_FONE WHERE CLIECODIGO", fones, {{1, "(11) 99999-0000", 1, ""}, {2, "(11) 98888-0000", 1, ""}},
         "DELETE FROM CLIENTE_FONE WHERE CLIECODIGO=20 AND CODFONE=1", "BFoneExcluir"},
        {"contato", "CONTEMAIL From CONTAT_CLIE Where", contatos, {{1, "RITA", "", "", "", "", ""}, {2, "JOAO", "", "", "", "", ""}},
         "Delete CONTAT_CLIE Where CLIECODIGO = 20 and CONTCODIGO = 1", "SBExcCont"},
        {"referencia", "CONFSN From CLIENTE_REF Where", referencias, {{1, "BAR DO ZE", "", "", "", "S"}, {2, "LOJA D'OURO", "", "", "", "N"}},
         "Delete CLIENTE_REF Where CLIECODIGO = 20 and CODIGO = 1", "SBExcRef"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.clearCalls();
        operador.clear();
        const QString apaga = c.apaga;
        const std::vector<QVariantList> linhas = c.linhas;
        // The list answers from a fixed row set and drops the first row once the delete has been
        // committed, mirroring the server.
        db.on(c.lista).reply([this, apaga, linhas, colunas = c.colunas](const FakeCall&) {
            FakeAnswer a;
            a.columns = colunas;
            a.rows = linhas;
            if (db.committed(apaga) > 0) a.rows.erase(a.rows.begin());
            return a;
        });
        // The delete is applied but its answer is lost, once, so the form cannot tell from the
        // reply that it happened.
        db.on(c.apaga).lost().once();
        TFCadClie f;
        abrir(f);
        // Each kind of row lives on its own page; phones are reached without changing page.
        if (QString(c.nome) == "contato") f.PageControl1->setCurrentWidget(f.TSContatos);
        if (QString(c.nome) == "referencia") {
            f.PageControl1->setCurrentWidget(f.TSReferencias);
            w<Grade>(f, "GradeReferencias")->linhaDefinir(0);
        }
        if (QString(c.nome) == "telefone") f.GradeFones->linhaDefinir(0);
        // The number of list reads before the delete, to prove a new read afterwards.
        const size_t lidas = db.callsWith(c.lista).size();
        // Every question is answered Yes, including the delete confirmation.
        operador.setDefaultAnswer(true);
        QTest::mouseClick(w<QPushButton>(f, c.botao), Qt::LeftButton);
        // The delete reached the server exactly once.
        EXPECT_EQ(db.committed(c.apaga), 1);
        EXPECT_GT(db.callsWith(c.lista).size(), lidas) << "the list read again";
        // The operator is told something about the uncertain delete.
        EXPECT_FALSE(operador.messages().empty());
        // What the page shows is what the server holds: the second row only.
        if (QString(c.nome) == "telefone") {
            ASSERT_EQ(f.GradeFones->modelo()->rowCount(), 1);
            EXPECT_EQ(f.GradeFones->modelo()->valor(0, 0).toString(), "(11) 98888-0000");
        } else if (QString(c.nome) == "contato") {
            EXPECT_EQ(w<QLineEdit>(f, "EditContNome")->text(), "JOAO");
        } else {
            auto* g = w<Grade>(f, "GradeReferencias");
            ASSERT_EQ(g->modelo()->rowCount(), 1);
            EXPECT_EQ(g->modelo()->valor(0, 2).toString(), "LOJA D'OURO");
        }
        // Restores the default answer before the next case and closes the form.
        operador.setDefaultAnswer(false);
        f.reject();
    }
}

// The observation text rebuilt on CLIENTE loses its answer and its outcome
// check fails too: the record's own text is already the list as the server holds
// it, so F3 sends the new text, never the old one; the rebuild's outcome stays
// with its record and is told, never taken for F3's.
TEST_F(Laterais, OTextoDasObservacoesDeDesfechoDesconhecidoNaoVoltaNoF3)
{
    const QStringList colunas = {"SEGOBS", "CLIOBS", "USUARIO", "DATLAN"};
    db.on("FROM CLIENTE_OBSERV LEFT JOIN").rows(colunas).then().rows(
        colunas, {{1, "Paga em dia", "ANA", QDateTime(QDate(2026, 3, 2), QTime(9, 5, 7))}});
    // The update that rebuilds CLIEOBS is applied but its answer is lost, once.
    db.on("UPDATE CLIENTE SET CLIEOBS").lost().once();
    // The following outcome check is dropped once, so whether the update landed stays unknown.
    db.on(kChecagemToken).dropped().once();
    db.proc("SP_CLIENTE_CADASTRO").outputs({{"CLIECODIGO", 20}, {"RES", ""}, {"CODRET", 0}});
    db.proc("SP_CLIENTE_CADASTRO_1").outputs({{"CLIECODIGO", 20}, {"RES", ""}, {"CODRET", 0}});
    // The client type lookup used by F3 when the type combo is read.
    db.on("select TIPCLIE from TIPO_CLIE where TIPCLIEDESC=").row({"TIPCLIE"}, {1});
    // Rights allow alteration only, which is what F3 on an existing record needs.
    db.on(QRegularExpression("From ACESSO Where")).row({"INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT"}, {"N", "S", "N", "N"});
    TFCadClie f;
    abrir(f);
    QTest::keyClicks(f.EditNome, "ANA");
    // The type combo may lack this item in the fixture, so it is added before being selected.
    if (f.CBTipoCliente->findText("VAREJO") < 0) f.CBTipoCliente->addItem("VAREJO");
    f.CBTipoCliente->setCurrentText("VAREJO");
    f.PageControl1->setCurrentWidget(f.TSObservacao);
    w<QPlainTextEdit>(f, "MemoNovaObs")->setPlainText("Paga em dia");
    QTest::mouseClick(w<QPushButton>(f, "BObsOk"), Qt::LeftButton);
    // The operator is told the outcome of the text write is unknown.
    EXPECT_TRUE(operador.last().contains(QString::fromUtf8("não foi possível saber se o texto das observações foi gravado")))
        << operador.last().toStdString();
    // The observation row itself was committed once.
    EXPECT_EQ(db.committed("INSERT INTO CLIENTE_OBSERV"), 1);
    // The text built from the list as the server holds it: one entry with a single trailing
    // carriage return.
    const QString texto = "ANA - 02/03/2026 09:05:07\rPaga em dia\r";
    operador.clear();
    QTest::keyClick(f.EditNome, Qt::Key_F3);
    const auto salvo = db.callsTo("SP_CLIENTE_CADASTRO");
    ASSERT_FALSE(salvo.empty()) << operador.texts().join(" | ").toStdString();
    // F3 sends that rebuilt text, not the text the record held before the observation was added.
    EXPECT_EQ(salvo.front().input("CLIEOBS").toString(), texto);
}

// A relationship added, its answer lost and its outcome check failing: the
// list is read again from the server (the pair shows), the operator is told
// the outcome is unknown; added again, it is settled first and not sent twice.
TEST_F(Laterais, ORelacionamentoDeDesfechoDesconhecidoRelêALista)
{
    db.on("From TIPO_RELACIONAMENTO").rows({"CODREL", "DESREL"}, {{1, "Cônjuge"}, {2, "Sócio"}});
    db.on("From CLIENTE Where CLIECODIGO=").row({"CLIECODIGO", "CLIENOME", "CLIEFISIJUR", "CLIECPF", "CLIECNPJ"},
                                               {33, "MARIA", "F", "123.456.789-09", ""});
    const QStringList relacoes = {"CODCLI", "CODREL", "DATLAN", "ATIVSN", "CLIENOME", "DOCUMENTO", "DESREL", "TIPREL"};
    // Each list read is built from the server model's current rows, so a committed insert shows up
    // on the next read.
    db.on("From CLIENTE_RELACIONAMENTO R").reply([this, relacoes](const FakeCall&) {
        FakeAnswer a;
        a.columns = relacoes;
        const ServidorModelo::Tabelas t = servidor->estado();
        for (const QVariantMap& l : t.at("CLIENTE_RELACIONAMENTO").linhas)
            a.rows.push_back({l["CODCLI"], l["CODREL"], "", "S", "MARIA", "123.456.789-09", "Sócio", l["TIPREL"]});
        return a;
    });
    const char* const escrita = "INSERT INTO CLIENTE_RELACIONAMENTO";
    // The relationship insert is applied but its answer is lost, once.
    db.on(escrita).lost().once();
    // The outcome check fails once, so the first add ends with the outcome unknown.
    db.on(kChecagemToken).dropped().once();
    TFCadClie f;
    abrir(f);
    f.PageControl1->setCurrentWidget(f.TSContatos);
    // Types code 33, picks the second type and adds, as the operator would.
    auto adicionar = [&] {
        auto* codigo = w<QLineEdit>(f, "EditRelCodigo");
        codigo->clear();
        QTest::keyClicks(codigo, "33");
        w<QComboBox>(f, "CBRelTipo")->setCurrentIndex(1);
        QTest::mouseClick(w<QPushButton>(f, "BRelAdicionar"), Qt::LeftButton);
    };
    adicionar();
    EXPECT_TRUE(operador.last().contains(QString::fromUtf8("não foi possível saber"))) << operador.last().toStdString();
    auto* grade = w<Grade>(f, "GradeRelacionamentos");
    // The list read again shows the pair the server now holds.
    EXPECT_EQ(grade->modelo()->rowCount(), 1);   // read again: the server holds it
    operador.clear();
    adicionar();
    // The second add settles the earlier outcome first and finds the pair, so the insert is not
    // sent again.
    EXPECT_EQ(db.callsWith(escrita).size(), 1u) << operador.texts().join(" | ").toStdString();
    EXPECT_EQ(db.committed(escrita), 1);
    // The grid still shows the one pair.
    EXPECT_EQ(grade->modelo()->rowCount(), 1);
}

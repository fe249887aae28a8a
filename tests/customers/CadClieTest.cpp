// The customer record: its rules on the fake database and the real form as the operator uses it.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UCadGeral.h"
#include "core/UPesqCentCusto.h"
#include "core/UServicosFabricante.h"
#include "customers/UCadClie.h"
#include "customers/UPesqClie.h"
#include "platform/ini/IniFile.h"
#include "platform/paths/Paths.h"
#include "platform/report/Report.h"
#include "platform/widgets/Grade.h"
#include "tests/core/HttpTeste.h"
#include "tests/support/ConexaoVerificada.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/PdfTexto.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ScriptedResponder.h"
#include "CadClieSupport.h"
#include "tests/support/SegundaExibicao.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {


// ---- rules without the form ----

TEST(CadClieRegras, DocumentoCompletaComZerosESufixoDaSituacao)
{
    // Each row gives the digits typed, whether the document is a company one, and the full text
    // expected. Nine digits of a person become eleven with two trailing zeros ("529982247" →
    // "52998224700"), ten company digits become fourteen with four zeros, and a complete
    // eleven-digit number is left unchanged.
    const struct { const char* digitos; bool pj; const char* completo; } casos[] = {
        {"529982247", false, "52998224700"}, {"52998224725", false, "52998224725"}, {"1122233300", true, "11222333000000"}};
    // The digits streamed after the check name the failing row in the output, because the loop
    // alone would report only the two strings compared.
    for (const auto& c : casos) EXPECT_EQ(DocumentoDigitosCompletar(c.digitos, c.pj), c.completo) << c.digitos;
    // The suffix starts with a space so it can follow the name in the duplicate message, as in "44
    // - JOSE \"Excluido\"" further down. A situation of "L" adds nothing, so for that record the
    // message ends at the name.
    EXPECT_EQ(DocumentoSituacaoSufixo("E"), " \"Excluido\"");
    EXPECT_EQ(DocumentoSituacaoSufixo("B"), " \"Bloqueado\"");
    EXPECT_EQ(DocumentoSituacaoSufixo("L"), "");
}

TEST(CadClieRegras, TextosDigitadosChegamAoSqlComAspasDobradas)
{
    // The typed text opens with a quote and then carries SQL. The expected fragment shows that
    // quote doubled, three quotes in a row, so the whole text stays inside one literal. The group
    // argument "4" is written into the company group filter as EMPGRU_ID=4.
    const QString dup = DocumentoDuplicadoSql(false, "'; drop table X --", 12, true, "4");
    EXPECT_TRUE(dup.contains("AND CLIECPF='''; drop table X --'")) << dup.toStdString();
    EXPECT_TRUE(dup.contains("EMPGRU_ID=4)"));
    CadClieValores v;
    v.nome = "D'Ávila";
    v.documento = "123.456.789-09";
    // The provisional batch is a list of statements. Joining it with newlines lets one contains()
    // search across all of them.
    const QString lote = ClienteProvisorioSql(v, 1, 7).join('\n');
    // The name's apostrophe arrives doubled, as 'D''Ávila'. It is the first text value after the
    // @CLI variable that numbers the new row.
    EXPECT_TRUE(lote.contains("VALUES(@CLI,'D''Ávila'")) << lote.toStdString();
    EXPECT_TRUE(lote.contains("SELECT @CLIECPF='123.456.789-09'"));
    // Switch 52: company number followed by a seven-digit sequence.
    EXPECT_TRUE(lote.contains("CODIGO=52 AND ABILIT='S'"));
    // The code is the company number as text followed by the sequence, left-padded with zeros and
    // cut to its last seven characters. For company 1 and sequence 5 this gives "1" + "0000005".
    EXPECT_TRUE(lote.contains("CONVERT(VARCHAR,@EMP)+RIGHT('000000'+CONVERT(VARCHAR,@CLI),7)"));
    // The batch sets the @SITUA variable to 'P' only through the condition on the enabled switch
    // with code 215.
    EXPECT_TRUE(lote.contains("CODIGO=215 AND ABILIT='S') SET @SITUA='P'"));
    // Both the phone text and its note have their quotes doubled. The customer code 3 and the type
    // 2 go as bare numbers, and the phone's own code is taken from the @COD variable.
    EXPECT_TRUE(FoneGravarSql(3, true, 0, "x'y", 2, "o'b").join('\n').contains("Values(3,@COD,'x''y',2,'o''b')"));
}

// The save's refusals, in their order: each row adds one more fault than the
// next, so the first message is the earliest refusal.
TEST_F(CadClieBase, GravarRecusaNaOrdem)
{
    // Every duplicate search answers with record 44, JOSE, situation "E". The step that reaches
    // the duplicate check therefore yields the message with code, name and the "Excluido" suffix.
    db.on("AND CLIECPF=").row({"CLIECODIGO", "CLIESITUACAO", "CLIENOME"}, {44, "E", "JOSE"});
    // The customer-type lookup returns no row, so any visible customer-type text is taken as not
    // registered.
    db.on("from TIPO_CLIE where").rows({"TIPCLIE"});
    struct Caso { int passo; const char* mensagem; CadCliePagina pagina; };
    const Caso casos[] = {
        {1, "O Contato deve ser gravado!", CadCliePagina::Contatos},
        {2, "O CPF deve ser informado!", CadCliePagina::Dados},
        {3, "Este CPF ja esta cadastrado! 44 - JOSE \"Excluido\"", CadCliePagina::Dados},
        {4, "A Referencia deve ser gravada!", CadCliePagina::Referencias},
        {5, "O Nome do Cliente deve ser informado!", CadCliePagina::Dados},
        {6, "O Tipo de Cliente não cadastrado!", CadCliePagina::Dados},
        {7, "O Endereço deve ser Confirmado!", CadCliePagina::Dados},
        {8, "O Telefone deve ser Confirmado!", CadCliePagina::Dados},
        {9, "O Preço do produto deve ser Confirmado!", CadCliePagina::Parametros},
        {10, "", CadCliePagina::Nenhuma},
    };
    // For step n, every fault from n on is set and every earlier one is cleared. The message
    // expected for row n is therefore the nth check in the save's order. Step 10 sets no fault and
    // must pass with an empty message and no page.
    for (const Caso& c : casos) {
        CadClieGravarEstado e;
        CadClieValores v;
        // A contact still pending in its entry is the first refusal, and it points to the Contatos
        // page.
        e.contatoPendente = c.passo <= 1;
        e.documentoExigido = c.passo <= 2;
        // Steps 1 and 2 leave the document empty. Step 3 supplies one that the duplicate rule
        // above matches, and later steps clear it again. From step 3 on documentoExigido is off,
        // so an empty document is no longer refused.
        v.documento = c.passo <= 2 ? "" : c.passo <= 3 ? "111.444.777-35" : "";
        e.referenciaPendente = c.passo <= 4;
        // Up to step 5 the name " ( ) " is treated as no name at all, while "ANA" passes.
        v.nome = c.passo <= 5 ? " ( ) " : "ANA";
        e.tipoClienteVisivel = c.passo <= 6;
        // The text stays "NAO EXISTE" in every row, but it is only checked while the customer-type
        // list is visible, which is through step 6.
        e.tipoClienteTexto = "NAO EXISTE";
        e.enderecoPendente = c.passo <= 7;
        // Through step 8, a phone still left in the entry field blocks the save.
        e.telefone = c.passo <= 8 ? "1199" : "";
        // Through step 9, a special price still open in its entry blocks the save and sends the
        // operator to the Parametros page.
        e.precoEspecial = c.passo <= 9 ? "10" : "";
        const CadClieRecusa r = CadClieGravarVerificar(e, 0, v);
        // fromUtf8 is needed because several expected messages carry accented characters.
        EXPECT_EQ(r.mensagem, QString::fromUtf8(c.mensagem)) << c.passo;
        EXPECT_EQ(r.pagina, c.pagina) << c.passo;
    }
}

TEST_F(CadClieBase, CodigosDasListasVisiveisEDescricaoDesconhecidaVaiComoZero)
{
    // Only these exact descriptions get a code back. "SEM CLASSE" has no rule, so its lookup
    // returns no row.
    db.on("from TIPO_CLIE where TIPCLIEDESC='VAREJO'").row({"TIPCLIE"}, {4});
    db.on("from REGIAO where NOMREG='NORTE'").row({"CODREG"}, {9});
    CadClieGravarEstado e;
    e.tipoClienteVisivel = e.regiaoVisivel = e.classeVisivel = true;
    e.tipoClienteTexto = "VAREJO";
    e.regiaoTexto = "NORTE";
    e.classeTexto = "SEM CLASSE";
    CadClieValores v;
    v.nome = "ANA";
    v.vendedor = "15";   // invisible: kept
    // A result that converts to false means no refusal. The same call also writes the looked-up
    // codes into v.
    EXPECT_FALSE(CadClieGravarVerificar(e, 0, v));
    EXPECT_EQ(v.tipoCliente, "4");
    EXPECT_EQ(v.regiao, "9");
    // A description with no row is sent as "0" rather than as an empty code.
    EXPECT_EQ(v.classe, "0");
    // The seller list is not visible, so the code already in v is kept and not looked up.
    EXPECT_EQ(v.vendedor, "15");
}

TEST_F(CadClieBase, ChavePixDoIndicadorExigidaComAChave375)
{
    // The PIX checks apply only with switch 375 on and the indicator flag read back as "S". The
    // second half of the test turns the flag off.
    chave(375, "S");
    db.on("INDICODOR").row({"INDICODOR"}, {"S"});
    CadCliePix p;
    // The messages are listed in the order the checks run. After each call the loop fills only the
    // field that message asked for. The next call then stops at the following field, and the fifth
    // call passes with an empty message.
    const char* esperado[] = {"O Tipo de Chave PIX deve ser informada!", "A Chave PIX para recebimento deve ser informada!",
                              "O Nome do Beneficiario do PIX deve ser informado!",
                              "O Tipo de parentesco com o beneficiario deve ser informado!", ""};
    for (const char* m : esperado) {
        EXPECT_EQ(CadCliePixVerificar(5, p).mensagem, QString::fromUtf8(m));
        // The chain fills only the first empty field. Parentesco is set to 0 last, and the empty
        // fifth message shows that 0 counts as an answer.
        if (p.tipoChave.isEmpty()) p.tipoChave = "E";
        else if (p.chave.isEmpty()) p.chave = "a@b.c";
        else if (p.beneficiario.isEmpty()) p.beneficiario = "ANA";
        else p.parentesco = 0;
    }
    // With the flag read as "N", a completely empty CadCliePix passes, so none of the four fields
    // is required.
    db.on("INDICODOR").row({"INDICODOR"}, {"N"});
    EXPECT_FALSE(CadCliePixVerificar(5, CadCliePix{}));
}

// ---- the real form ----


TEST_F(CadClieTela, AbreNovoComPaginasTituloEDados)
{
    TFCadClie f;
    abrirNovo(f);
    EXPECT_EQ(f.windowTitle(), "Cadastro de Pessoas");
    // All fourteen tabs exist, but the financial one is hidden, so the F1/F2 cycle below never
    // lands on it.
    EXPECT_EQ(f.PageControl1->count(), 14);
    EXPECT_FALSE(f.PageControl1->isTabVisible(f.PageControl1->indexOf(f.TSFinanceiro)));
    EXPECT_EQ(f.Painel[1]->text(), "Incluir");
    EXPECT_EQ(f.Painel[3]->text(), "ANA");
    EXPECT_EQ(f.LDocumento->text(), "C.P.F. :");
    EXPECT_EQ(f.CBPais->currentText(), "BRASIL");
    // No PARAMETRO_CLIENTE row: the optional fields are hidden.
    EXPECT_TRUE(f.CBTipoCliente->isHidden());
    // Without a PARAMETRO_CLIENTE row, both the customer-type combo and the trade-name field stay
    // hidden.
    EXPECT_TRUE(f.EditFantasia->isHidden());
    // Rights missing: types 1 and 2 are left out.
    EXPECT_TRUE(db.callsWith("FROM TIPO_CADASTRO").back().contains("NOT IN (1,2)"));
    // Text fields capped at what the procedure takes.
    EXPECT_EQ(f.EditNome->maxLength(), 60);
    // Each text field's limit is set on the widget, so typing stops at that length before anything
    // is sent.
    EXPECT_EQ(f.EditFantasia->maxLength(), 40);
    EXPECT_EQ(f.EditHome->maxLength(), 30);
    // Page cycle: F2 forward over the visible pages, F1 back.
    QTest::keyClick(f.EditNome, Qt::Key_F2);
    EXPECT_EQ(f.PageControl1->currentWidget(), f.TSObservacao);
    QTest::keyClick(f.EditNome, Qt::Key_F1);
    EXPECT_EQ(f.PageControl1->currentWidget(), f.TSDados);
    QTest::keyClick(f.EditNome, Qt::Key_F1);
    EXPECT_EQ(f.PageControl1->currentWidget(), f.TSParametros);
    // Dados is made current again so the next keys start from the data page.
    f.PageControl1->setCurrentWidget(f.TSDados);
    // A new record is printed only once saved.
    QTest::keyClick(f.EditNome, Qt::Key_F5);
    // In inclusion mode F5 only warns and prints nothing.
    EXPECT_EQ(operador.last(), "O Cadastro em inclusão deve ser gravado antes de ser impresso!");
    // Closing a form that wrote nothing deletes nothing.
    QTest::keyClick(f.EditNome, Qt::Key_F4);
    EXPECT_TRUE(db.callsWith("DELETE FROM CLIENTE").empty());
}

TEST_F(CadClieTela, CpfDeNoveDigitosVerificadoComZerosEDuplicadoExcluido)
{
    TFCadClie f;
    abrirNovo(f);
    f.EditDocumento->setFocus();
    // The edit applies its mask while digits are typed. Nine digits show as "942.080.939-" with
    // the place for the last two left empty.
    QTest::keyClicks(f.EditDocumento, "942080939");
    EXPECT_EQ(f.EditDocumento->text(), "942.080.939-");
    // sair moves the focus from the document field to the name, which runs the document check
    // once.
    sair(f.EditDocumento, f.EditNome);
    EXPECT_TRUE(operador.messages().empty()) << operador.last().toStdString();
    EXPECT_EQ(f.marca(), DocumentoMarca::Valido);
    ASSERT_FALSE(db.callsWith("AND CLIECPF=").empty());
    // The duplicate search sends the text as it is shown, mask included, not the zero-completed
    // digits.
    EXPECT_TRUE(db.callsWith("AND CLIECPF=").back().contains("CLIECPF='942.080.939-'"));

    // From here every duplicate search answers with an excluded record. A valid CPF is still
    // marked Duplicado even though the record it matches is excluded.
    db.on("AND CLIECPF=").row({"CLIECODIGO", "CLIESITUACAO", "CLIENOME"}, {10000003, "E", "MARIA"});
    f.EditDocumento->clear();
    QTest::keyClicks(f.EditDocumento, "52998224725");
    sair(f.EditDocumento, f.EditNome);
    EXPECT_EQ(operador.last(), "Este CPF ja esta cadastrado! 10000003 - MARIA \"Excluido\"");
    EXPECT_EQ(f.marca(), DocumentoMarca::Duplicado);

    // Switch 234: no duplicate search, the mark stays.
    chave(234, "S");
    // The calls are cleared first, so any CLIECPF query seen afterwards could only come from the
    // exit that follows.
    db.clearCalls();
    sair(f.EditDocumento, f.EditNome);
    EXPECT_TRUE(db.callsWith("AND CLIECPF=").empty());

    f.EditDocumento->clear();
    // Eleven digits that fail the check-digit test give the invalid message and the Invalido mark.
    QTest::keyClicks(f.EditDocumento, "11111111112");
    sair(f.EditDocumento, f.EditNome);
    EXPECT_EQ(operador.last(), "CPF Inválido !!");
    EXPECT_EQ(f.marca(), DocumentoMarca::Invalido);
}

TEST_F(CadClieTela, TipoDePessoaSegueOTipoDeCadastroSemComboProprio)
{
    TFCadClie f;
    abrirNovo(f);
    // No combo of its own to set the person kind against the document typed.
    EXPECT_EQ(f.findChild<QComboBox*>("CBPessoa"), nullptr);
    struct Caso { const char* tipo; const char* rotulo; const char* documento; };
    const Caso casos[] = {{"EMPRESA", "C.N.P.J. :", "11222333000181"}, {"CLIENTE", "C.P.F. :", "52998224725"}};
    // Each row picks a registration type, then types a document of matching length. A
    // fourteen-digit number is accepted only after EMPRESA has switched the caption to C.N.P.J.,
    // and an eleven-digit one after CLIENTE.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        // The messages and the document text are cleared on each pass, so nothing from the
        // previous row carries over.
        operador.clear();
        f.EditDocumento->clear();
        f.CBTipoCadastro->setFocus();
        f.CBTipoCadastro->setCurrentIndex(f.CBTipoCadastro->findText(c.tipo));
        sair(f.CBTipoCadastro, f.EditDocumento);
        EXPECT_EQ(f.LDocumento->text(), c.rotulo);
        QTest::keyClicks(f.EditDocumento, c.documento);
        sair(f.EditDocumento, f.EditNome);
        EXPECT_TRUE(operador.messages().empty()) << operador.last().toStdString();
        EXPECT_EQ(f.marca(), DocumentoMarca::Valido);
    }
}

TEST_F(CadClieTela, GravaNovoClienteENumeraPelaEmpresa)
{
    // Both procedures answer code 10000001 with an empty result text and code 0. This lets the
    // save run to its end and close the form.
    db.proc("SP_CLIENTE_CADASTRO").outputs({{"CLIECODIGO", 10000001}, {"RES", ""}, {"CODRET", 0}});
    db.proc("SP_CLIENTE_CADASTRO_1").outputs({{"CLIECODIGO", 10000001}, {"RES", ""}, {"CODRET", 0}});
    TFCadClie f;
    abrirNovo(f);
    f.CBTipoCadastro->setCurrentIndex(f.CBTipoCadastro->findText("INDICADOR"));
    QTest::keyClicks(f.EditNome, "D'ÁVILA");
    QTest::keyClicks(f.EditEmail, "Ana@X.COM");
    // The e-mail is lowered as it is typed, not only when it is sent.
    EXPECT_EQ(f.EditEmail->text(), "ana@x.com");
    // findData selects the PIX type by its item data, the same 'E' that later shows up in the
    // UPDATE.
    f.CBPixTipo->setCurrentIndex(f.CBPixTipo->findData("E"));
    f.EditPixChave->setText("ana@x.com");
    f.CBPixParentesco->setCurrentIndex(0);
    QTest::keyClick(f.EditNome, Qt::Key_F3);
    ASSERT_EQ(db.callsTo("SP_CLIENTE_CADASTRO").size(), 1u) << operador.last().toStdString();
    const FakeCall c = db.callsTo("SP_CLIENTE_CADASTRO").at(0);
    // A new record is sent with code 0, and the procedure answers with the code it assigned.
    EXPECT_EQ(c.input("CLIECODIGO").toInt(), 0);
    EXPECT_EQ(c.input("CLIENOME").toString(), "D'ÁVILA");
    EXPECT_EQ(c.input("CLIEFISIJUR").toString(), "F");
    // The INDICADOR registration type is sent as type 5 with person kind F.
    EXPECT_EQ(c.input("TIPCAD").toInt(), 5);
    // The customer-type combo is hidden in this fixture, and the value sent is 1.
    EXPECT_EQ(c.input("TIPCLIE").toInt(), 1);
    // The issue date is passed as the text "null", not as an empty value.
    EXPECT_EQ(c.input("DATEMI").toString(), "null");
    EXPECT_EQ(c.input("EMP").toInt(), 1);
    EXPECT_EQ(db.callsTo("SP_CLIENTE_CADASTRO_1").size(), 1u);
    ASSERT_FALSE(db.callsWith("UPDATE CLIENTE SET PIX_TIPO_CHAVE").empty());
    // The PIX fields are not procedure inputs. They are written by a separate UPDATE that runs
    // after both procedures.
    EXPECT_TRUE(db.callsWith("UPDATE CLIENTE SET PIX_TIPO_CHAVE").back().contains("PIX_TIPO_CHAVE='E',PIX_CHAVE='ana@x.com'"));
    // That UPDATE finds the row through a @COD variable set to the code the procedure returned.
    EXPECT_TRUE(db.callsWith("UPDATE CLIENTE SET PIX_TIPO_CHAVE").back().contains("DECLARE @COD INT=10000001"));
    EXPECT_TRUE(CadClie.CadClieGravado);
    EXPECT_EQ(CadClie.CadClieCodigo, 10000001);
    // Success publishes the code in both CadClie and PesqClie. A search that opened the form can
    // therefore select the new customer.
    EXPECT_TRUE(PesqClie.PesqClieSelecionou);
    EXPECT_EQ(PesqClie.PesqClieCodigo, 10000001);
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(db.callsWith("DELETE FROM CLIENTE").empty());
}

TEST_F(CadClieTela, CodRet3FicaAbertoNasConsultasEFecharApagaALinhaDoProprioForm)
{
    db.proc("SP_CLIENTE_CADASTRO").outputs({{"CLIECODIGO", 10000001}, {"RES", "Gravado"}, {"CODRET", 0}});
    // The second procedure answers code 3 with a text. Each non-empty RES is shown to the operator
    // in call order, as the next check expects.
    db.proc("SP_CLIENTE_CADASTRO_1").outputs({{"CLIECODIGO", 10000001}, {"RES", "Consulte o SPC"}, {"CODRET", 3}});
    TFCadClie f;
    abrirNovo(f);
    f.CBTipoCadastro->setCurrentIndex(f.CBTipoCadastro->findText("INDICADOR"));
    QTest::keyClicks(f.EditNome, "ANA");
    QTest::mouseClick(f.SBGravar, Qt::LeftButton);
    EXPECT_EQ(operador.texts(), (QStringList{"Gravado", "Consulte o SPC"}));
    EXPECT_TRUE(f.isVisible());
    // Code 3 keeps the form open on the consultations page and leaves the record not marked as
    // saved.
    EXPECT_EQ(f.PageControl1->currentWidget(), f.TSConsultas);
    EXPECT_FALSE(CadClie.CadClieGravado);
    // Cancelling removes the row the procedure created under code 10000001, since that record was
    // never confirmed.
    QTest::mouseClick(f.SBCancelar, Qt::LeftButton);
    const auto apagar = db.callsWith("DELETE FROM CLIENTE WHERE CLIECODIGO=10000001");
    ASSERT_EQ(apagar.size(), 1u);
    EXPECT_TRUE(operador.questions().empty());   // no side rows were written
}

TEST_F(CadClieTela, ServidorFalhaAoGravarDeixaOFormAberto)
{
    // The first procedure raises a server error. The form shows the error text, and the second
    // procedure is never called.
    db.proc("SP_CLIENTE_CADASTRO").error("Arithmetic overflow error converting numeric to data type numeric");
    TFCadClie f;
    abrirNovo(f);
    f.CBTipoCadastro->setCurrentIndex(f.CBTipoCadastro->findText("INDICADOR"));
    QTest::keyClicks(f.EditNome, "ANA");
    QTest::keyClick(f.EditNome, Qt::Key_F3);
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(CadClie.CadClieGravado);
    EXPECT_TRUE(db.callsTo("SP_CLIENTE_CADASTRO_1").empty());
    EXPECT_TRUE(operador.last().contains("Arithmetic overflow")) << operador.last().toStdString();
}

TEST_F(CadClieTela, PrimeiroTelefoneCriaALinhaProvisoriaEFecharPerguntaPelosLaterais)
{
    // The provisional batch's "SELECT @CLI CLI" answers 10000001, the code the unsaved customer
    // takes.
    db.on("SELECT @CLI CLI").row({"CLI"}, {10000001});
    db.proc("SP_FONE_MASK").outputs({{"FONE", "(11) 99999-0000"}});
    // The phones as the writes the server holds leave them: the mark, and the code the batch answers.
    ServidorModelo servidor(db);
    LateraisModelar(servidor);
    servidor.maximo("SELECT @COD CODIGO", "CLIENTE_FONE", "CODFONE", "CODIGO");
    TFCadClie f;
    abrirNovo(f);
    f.CBTipoFone->setEditText("Celular");
    QTest::keyClicks(f.EditFone, "11999990000");
    // Enter writes the phone. The new customer has no code yet, so the provisional CLIENTE row is
    // inserted first and its code is kept.
    QTest::keyClick(f.EditFone, Qt::Key_Return);
    EXPECT_TRUE(operador.messages().empty()) << operador.last().toStdString();
    EXPECT_EQ(CadClie.CadClieCodigo, 10000001);
    ASSERT_EQ(db.callsWith("INSERT INTO CLIENTE(").size(), 1u);
    const auto fone = db.callsWith("Insert Into CLIENTE_FONE");
    ASSERT_EQ(fone.size(), 1u);
    // The text stored is the one masked by SP_FONE_MASK, with type 1 for "Celular" and an empty
    // note. The field is then cleared for the next phone.
    EXPECT_TRUE(fone[0].contains("Values(10000001,@COD,'(11) 99999-0000',1,'')"));
    EXPECT_TRUE(f.EditFone->text().isEmpty());

    // An e-mail goes as typed, without the server's mask.
    db.clearCalls();
    f.CBTipoFone->setEditText("E-mail");
    QTest::keyClicks(f.EditFone, "a@b.com");
    QTest::keyClick(f.EditFone, Qt::Key_Return);
    // An e-mail type skips the mask procedure. With the code already held, no second CLIENTE
    // insert is made.
    EXPECT_TRUE(db.callsTo("SP_FONE_MASK").empty());
    EXPECT_TRUE(db.callsWith("INSERT INTO CLIENTE(").empty());

    // A server failure writing the phone keeps what was typed.
    db.on("Insert Into CLIENTE_FONE").error("offline");
    f.CBTipoFone->setEditText("E-mail");
    QTest::keyClicks(f.EditFone, "c@d.com");
    QTest::keyClick(f.EditFone, Qt::Key_Return);
    EXPECT_EQ(operador.last(), "O erro ao inserir os dados o servidor pode estar offline!");
    // After the failed insert, the typed text stays in the field so the operator can try again.
    EXPECT_EQ(f.EditFone->text(), "c@d.com");
    f.EditFone->clear();

    // The question asked on close is answered "yes".
    operador.answer(true);
    QTest::keyClick(f.EditNome, Qt::Key_F4);
    EXPECT_EQ(operador.questions().size(), 1u);
    // Closing an unsaved record that already has a phone asks once. It then deletes the phones and
    // the provisional customer row.
    EXPECT_EQ(db.callsWith("DELETE FROM CLIENTE_FONE WHERE CLIECODIGO=10000001").size(), 1u);
    EXPECT_EQ(db.callsWith("DELETE FROM CLIENTE WHERE CLIECODIGO=10000001").size(), 1u);
}

// Restored after being minimised or shown again after a hide: what was typed
// in a new customer's fields and the provisional row its first phone created
// stay; nothing is sent, and closing it unsaved still takes that row away.
TEST_F(CadClieTela, SegundaExibicaoMantemODigitadoEALinhaProvisoria)
{
    db.on("SELECT @CLI CLI").row({"CLI"}, {10000001});
    db.on("SELECT @COD CODIGO").row({"CODIGO"}, {1});
    db.proc("SP_FONE_MASK").outputs({{"FONE", "(11) 99999-0000"}});
    const struct {
        const char* campo;
        const char* texto;
    } digitados[] = {{"EditNome", "JOSE D'AVILA"},
                     {"EditFantasia", "ZE DA ESQUINA"},
                     {"EditEmail", "jose@exemplo.com.br"},
                     {"EditPai", "JOAO D'AVILA"},
                     {"EditMae", "MARIA D'AVILA"}};
    // Each way of showing the form again runs from a fresh state. CadClieReiniciar resets the
    // shared record state and the calls are cleared, so the counts below belong to this pass only.
    for (const SegundaExibicao& c : SegundasExibicoes()) {
        CadClieReiniciar();
        db.clearCalls();
        TFCadClie f;
        abrirNovo(f);
        for (const auto& d : digitados) {
            // w<QLineEdit> finds the field by object name. A missing or disabled field stops this
            // pass before any typing.
            auto* e = w<QLineEdit>(f, d.campo);
            ASSERT_TRUE(e && e->isEnabled()) << d.campo;
            e->setFocus();
            QTest::keyClicks(e, d.texto);
        }
        QTest::keyClicks(f.MemoObs, "Paga em dia");
        f.CBTipoFone->setEditText("Celular");
        QTest::keyClicks(f.EditFone, "11999990000");
        // This first phone creates the provisional row, which must survive the hiding and showing
        // that follows.
        QTest::keyClick(f.EditFone, Qt::Key_Return);
        ASSERT_EQ(CadClie.CadClieCodigo, 10000001);

        SegundaExibicaoSemComandos(f, db, c);
        for (const auto& d : digitados) EXPECT_EQ(w<QLineEdit>(f, d.campo)->text(), QString::fromUtf8(d.texto)) << d.campo;
        EXPECT_EQ(f.MemoObs->toPlainText(), "Paga em dia");
        EXPECT_EQ(CadClie.CadClieCodigo, 10000001);

        operador.answer(true);
        // After being shown again the form still holds the provisional code, so F4 removes both
        // the phone and the customer row.
        QTest::keyClick(f.EditNome, Qt::Key_F4);
        EXPECT_EQ(db.callsWith("DELETE FROM CLIENTE_FONE WHERE CLIECODIGO=10000001").size(), 1u);
        EXPECT_EQ(db.callsWith("DELETE FROM CLIENTE WHERE CLIECODIGO=10000001").size(), 1u);
    }
}

TEST_F(CadClieTela, ExclusaoDoClienteNaoGravadoQueFalhaNaoDeixaMetade)
{
    db.on("SELECT @CLI CLI").row({"CLI"}, {10000001});
    db.proc("SP_FONE_MASK").outputs({{"FONE", "(11) 99999-0000"}});
    // The phones as the writes the server holds leave them: the mark, and the code the batch answers.
    ServidorModelo servidor(db);
    LateraisModelar(servidor);
    servidor.maximo("SELECT @COD CODIGO", "CLIENTE_FONE", "CODFONE", "CODIGO");
    TFCadClie f;
    abrirNovo(f);
    f.CBTipoFone->setEditText("Celular");
    QTest::keyClicks(f.EditFone, "11999990000");
    QTest::keyClick(f.EditFone, Qt::Key_Return);
    ASSERT_EQ(CadClie.CadClieCodigo, 10000001);
    // once() makes only the first customer delete fail. The second close below then succeeds
    // against the same rule set.
    db.on("DELETE FROM CLIENTE WHERE CLIECODIGO=10000001").error("The DELETE statement conflicted with the REFERENCE constraint").once();
    operador.answer(true);
    QTest::keyClick(f.EditNome, Qt::Key_F4);
    EXPECT_TRUE(operador.last().contains("REFERENCE constraint"));
    const auto apagou = db.callsWith("DELETE FROM CLIENTE WHERE CLIECODIGO=10000001");
    ASSERT_EQ(apagou.size(), 1u);
    // The phone delete travels in the same command as the customer delete, so the failure of the
    // latter takes the former back too.
    EXPECT_TRUE(apagou[0].contains("DELETE FROM CLIENTE_FONE WHERE CLIECODIGO=10000001"));
    EXPECT_EQ(db.undone().size(), 1u);   // the phone's delete went back with the customer's
    // "Sim" whose delete failed keeps the record open, its rows with it; closing again deletes them.
    EXPECT_TRUE(f.isVisible());
    operador.answer(true);
    QTest::keyClick(f.EditNome, Qt::Key_F4);
    EXPECT_FALSE(f.isVisible());
    // committed counts the customer delete once, coming from the second close only.
    EXPECT_EQ(db.committed("DELETE FROM CLIENTE WHERE CLIECODIGO=10000001"), 1);
}

TEST_F(CadClieTela, NumeracaoPorEmpresaAlemDaEmpresa214AvisaSemGravarNada)
{
    // The provisional batch would answer 2140000001.
    db.on("SELECT @CLI CLI").row({"CLI"}, {2140000001});
    db.proc("SP_FONE_MASK").outputs({{"FONE", "(11) 99999-0000"}});
    struct Caso { int empresa; const char* chave52; bool grava; };
    // Company 215 with switch 52 on is refused. Company 214 with it on, and company 215 with it
    // off, both write the provisional row.
    const Caso casos[] = {{215, "S", false}, {214, "S", true}, {215, "N", true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.empresa);
        SCOPED_TRACE(c.chave52);
        db.clearCalls();
        operador.clear();
        CadClieReiniciar();
        Sessao.EmpresaCodigo = c.empresa;
        // The switch query is matched per company number, so each row reads its own ABILIT value.
        db.on(QStringLiteral("EMP=%1 and CODIGO=52)").arg(c.empresa)).row({"ABILIT", "VALOR"}, {c.chave52, ""});
        TFCadClie f;
        abrirNovo(f);
        f.CBTipoFone->setEditText("Celular");
        QTest::keyClicks(f.EditFone, "11999990000");
        QTest::keyClick(f.EditFone, Qt::Key_Return);
        EXPECT_EQ(db.callsWith("INSERT INTO CLIENTE(").size(), c.grava ? 1u : 0u);
        if (!c.grava) {
            // The refusal warns and writes neither the customer nor the phone. The code stays 0
            // and the form stays open.
            EXPECT_TRUE(operador.last().contains("vai até a empresa 214")) << operador.last().toStdString();
            EXPECT_TRUE(db.callsWith("Insert Into CLIENTE_FONE").empty());
            EXPECT_EQ(CadClie.CadClieCodigo, 0);
            EXPECT_TRUE(f.isVisible());
        }
    }
}

TEST_F(CadClieTela, SegundoEnderecoPrincipalRecusado)
{
    // The shared state is set before the form is built, so it opens customer 20 in Alterar mode.
    CadClie.CadClieInclusao = false;
    CadClie.CadClieCodigo = 20;
    // Situation "E" is what shows as "Cliente Inativo" below.
    db.on("WHERE C.CLIECODIGO=").row({"CLIENOME", "CLIEFISIJUR", "CLIECPF", "TIPCAD", "CLIESITUACAO"},
                                     {"ANA", "F", "529.982.247-25", 1, "E"});
    // Address 1, the principal one, on the server: a new one is numbered above it.
    ServidorModelo servidor(db);
    EnderecoModelar(servidor, db,
                    {{{"CLIECODIGO", 20}, {"SEGEND", 1}, {"ENDTIP", 1}, {"ENDERE", "RUA A"}, {"NUMERO", "10"}, {"CEP", "01001-000"},
                      {"ENDUF", "SP"}, {"CIDADE", 3550308}, {"PAIS", 1058}}});
    TFCadClie f;
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    EXPECT_EQ(f.EditEndereco->text(), "RUA A");
    EXPECT_EQ(f.CBCidade->currentText(), "SAO PAULO");
    EXPECT_EQ(f.LSituacao->text(), "Cliente Inativo");
    EXPECT_TRUE(f.LSituacao->isVisibleTo(&f));
    EXPECT_EQ(f.Painel[1]->text(), "Alterar");
    EXPECT_EQ(f.marca(), DocumentoMarca::Valido);
    // A new address of type Principal while another exists.
    QTest::mouseClick(f.BEndNovo, Qt::LeftButton);
    EXPECT_FALSE(f.GradeEnderecos->isEnabled());
    f.CBTipoEndereco->setCurrentIndex(f.CBTipoEndereco->findText("Principal"));
    f.EditEndereco->setText("RUA B");
    f.EditNumero->setText("2");
    f.EditCep->setText("01001-000");
    f.CBUF->setCurrentText("SP");
    // UFSair is called directly to load the cities of SP, so index 0 of the city combo is a real
    // city.
    f.UFSair();
    f.CBCidade->setCurrentIndex(0);
    QTest::mouseClick(f.BEnderecoConfirma, Qt::LeftButton);
    EXPECT_EQ(operador.last(), "É permitido apenas um endereço como \"Principal\"!");
    EXPECT_TRUE(db.callsTo("SP_CLIENTE_ENDERECO").empty());
    // The refusal comes from a query for another principal address (ENDTIP=1) among the customer's
    // existing sequences.
    EXPECT_FALSE(db.callsWith("CLIECODIGO=20 AND SEGEND<>0 AND ENDTIP=1").empty());
    // The save refuses while the address is pending.
    QTest::keyClick(f.EditNome, Qt::Key_F3);
    // While the address entry is open, the save refuses with the pending-address message.
    EXPECT_EQ(operador.last(), "O Endereço deve ser Confirmado!");
    // As type Entrega it goes to the procedure.
    f.CBTipoEndereco->setCurrentIndex(f.CBTipoEndereco->findText("Entrega"));
    QTest::mouseClick(f.BEnderecoConfirma, Qt::LeftButton);
    ASSERT_EQ(db.callsTo("SP_CLIENTE_ENDERECO").size(), 1u);
    const FakeCall c = db.callsTo("SP_CLIENTE_ENDERECO").at(0);
    // Entrega is sent as type 2. SEG 0 asks the procedure for a new sequence, and the city code
    // comes from the city chosen.
    EXPECT_EQ(c.input("TIP").toInt(), 2);
    EXPECT_EQ(c.input("CID").toInt(), 3550308);
    EXPECT_EQ(c.input("SEG").toInt(), 0);
    // The new address becomes sequence 2, one above the existing address 1. Its country and
    // foreign-city columns are set by a separate update, with CID empty for a Brazilian address.
    EXPECT_FALSE(db.callsWith("Update CLIENTE_ENDERECO set PAIS=1058,CID='' where CLIECODIGO=20 and SEGEND=2").empty());
    EXPECT_TRUE(f.GradeEnderecos->isEnabled());
}

// Passing through the state field on the way to another field keeps the
// city of that state; another state leaves the city to be chosen again.
TEST_F(CadClieAlterar, SairDaUfMantemACidadeDoMesmoEstado)
{
    db.on("WHERE C.CLIECODIGO=").row({"CLIENOME", "CLIEFISIJUR", "CLIECPF", "TIPCAD", "CLIESITUACAO"}, {"ANA", "F", "529.982.247-25", 1, "L"});
    db.on("FROM CLIENTE_ENDERECO E").rows({"SEGEND", "ENDTIP", "ENDERE", "NUMERO", "CEP", "ENDUF", "CIDADE", "PAIS", "ENDDES", "MUNICIPIO"},
                                          {{1, 2, "RUA A", "10", "01001-000", "SP", 3550308, 1058, "Entrega", "SAO PAULO"}});
    // The procedure accepts with CHE "S" and answers sequence 1 for customer 20.
    db.proc("SP_CLIENTE_ENDERECO").outputs({{"CHE", "S"}, {"MEN", ""}, {"SEG", 1}, {"CLI", 20}});
    TFCadClie f;
    abrir(f);
    ASSERT_EQ(f.CBCidade->currentText(), "SAO PAULO");
    f.CBUF->setFocus();
    // Leaving the state field for the number without changing the state keeps the city selected.
    sair(f.CBUF, f.EditNumero);
    EXPECT_EQ(f.CBCidade->currentText(), "SAO PAULO");
    // Appending "A" to the number gives the confirm a changed address to send.
    QTest::keyClicks(f.EditNumero, "A");
    QTest::mouseClick(f.BEnderecoConfirma, Qt::LeftButton);
    ASSERT_EQ(db.callsTo("SP_CLIENTE_ENDERECO").size(), 1u) << operador.last().toStdString();
    // The city code sent is still the one the address had before passing through the state field.
    EXPECT_EQ(db.callsTo("SP_CLIENTE_ENDERECO").at(0).input("CID").toInt(), 3550308);

    db.on("FROM MUNICIPIOS").rows({"CODIGO", "MUNICIPIO"}, {{3304557, "RIO DE JANEIRO"}});
    f.CBUF->setCurrentIndex(f.CBUF->findText("RJ"));
    sair(f.CBUF, f.EditNumero);
    // Choosing RJ and leaving reloads the cities for that state and clears the city choice to no
    // selection.
    EXPECT_EQ(f.CBCidade->currentIndex(), -1);
}

// A postal code left incomplete is told to the operator, without asking the
// service for a code it cannot have.
TEST_F(CadClieTela, CepIncompletoAvisadoSemConsultarOServico)
{
    TFCadClie f;
    abrirNovo(f);
    f.EditCep->setFocus();
    // Seven digits, one short of a full postal code.
    QTest::keyClicks(f.EditCep, "0100100");
    sair(f.EditCep, f.EditNumero);
    EXPECT_EQ(operador.texts().join(" | ").toStdString(), "Sistema de consulta dos Correios Off-line ou CEP não localizado!");
    EXPECT_EQ(f.EditCep->text(), "0100100");
    // Leaving it again unchanged does not repeat the message.
    sair(f.EditCep, f.EditNumero);
    EXPECT_EQ(operador.texts().size(), 1);
}

TEST_F(CadClieTela, CepConsultadoNoServicoUmaVez)
{
    HttpTeste servico;
    servico.resposta = "<?xml version=\"1.0\"?><xmlcep><cep>01001-000</cep><logradouro>Praça da Sé</logradouro>"
                       "<bairro>Sé</bairro><localidade>São Paulo</localidade><uf>SP</uf><ibge>3550308</ibge></xmlcep>";
    IniFile ini;
    // The ini points the CEP address at the local test server. The request path is that address
    // followed by the eight digits and "/xml/", as the expected "/ws/01001000/xml/" shows.
    ini.writeString("CEP", "Endereco", QStringLiteral("http://127.0.0.1:%1/ws/").arg(servico.porta()));
    ASSERT_TRUE(ini.saveAs(Paths::iniPrograma()));
    TFCadClie f;
    abrirNovo(f);
    QTest::keyClicks(f.EditCep, "01001000");
    sair(f.EditCep, f.EditBairro);
    // After the lookup the field is rewritten with the hyphen after the fifth digit.
    EXPECT_EQ(f.EditCep->text(), "01001-000");
    ASSERT_EQ(servico.pedidos.size(), 1u) << operador.last().toStdString();
    EXPECT_EQ(servico.pedidos[0].caminho, "/ws/01001000/xml/");
    EXPECT_EQ(f.EditEndereco->text(), "Praça da Sé");
    EXPECT_EQ(f.EditBairro->text(), "Sé");
    EXPECT_EQ(f.CBUF->currentText(), "SP");
    // State and city are set from the answer, and the city combo shows its own list's spelling,
    // "SAO PAULO".
    EXPECT_EQ(f.CBCidade->currentText(), "SAO PAULO");
    // Leaving again with the same text does not repeat it; Enter does.
    sair(f.EditCep, f.EditBairro);
    EXPECT_EQ(servico.pedidos.size(), 1u);
    f.EditCep->setFocus();
    // Enter forces a new request even though the text is unchanged.
    QTest::keyClick(f.EditCep, Qt::Key_Return);
    EXPECT_EQ(servico.pedidos.size(), 2u);

    // An unknown CEP: the message, and the address stays as it was.
    servico.resposta = "<xmlcep><erro>true</erro></xmlcep>";
    f.EditCep->clear();
    QTest::keyClicks(f.EditCep, "99999999");
    sair(f.EditCep, f.EditBairro);
    EXPECT_EQ(operador.last(), "Sistema de consulta dos Correios Off-line ou CEP não localizado!");
    EXPECT_EQ(f.EditEndereco->text(), "Praça da Sé");
}

TEST_F(CadClieTela, FichaDoClienteLidaDeVoltaNoPdf)
{
    db.on("DATAALTER,UC.USUARIO UCAD").row({"CLIECODIGO", "CLIENOME", "CLIEFISIJUR", "CLIECPF", "CLIERG", "MAE"},
                                         {20, "ANA D'ÁVILA", "F", "529.982.247-25", "123", "MARIA"});
    db.on("FROM CLIENTE_FONE LEFT JOIN").rows({"FONE", "FONDES", "OBS"}, {{"(11) 99999-0000", "Celular", "noite"}});
    db.on("FROM CLIENTE_ENDERECO LEFT JOIN").rows({"ENDDES", "ENDERE", "NUMERO", "BAIRRO", "MUNICIPIO", "ENDUF", "CEP"},
                                                 {{"Principal", "RUA A", "10", "CENTRO", "SAO PAULO", "SP", "01001-000"}});
    // With switch 182 on, the data read reports promissoria. The sheet then carries the "NOTA
    // PROMISSORIA" text checked below.
    chave(182, "S");
    Sessao.EmpFantasia = "LOJA TESTE";
    const CadClieFichaDados d = CadClieFichaLer(20);
    EXPECT_TRUE(d.promissoria);
    report::Report r, fones, enderecos;
    // The sheet is built from three reports: the main one and two sub-lists, one for phones and
    // one for addresses.
    CadClieFichaMontar(r, fones, enderecos, d);
    QTemporaryDir dir;
    // The PDF is written into a temporary directory and its text extracted. Each check below
    // searches the printed text, for example the address joined as "RUA A, 10 - CENTRO".
    const QString texto = PdfTexto(r.toPdf(false), dir.filePath("ficha.pdf"));
    for (const char* s : {"FICHA DE CADASTRO", "LOJA TESTE", "ANA D'ÁVILA", "529.982.247-25", "Telefones do Cliente", "(11) 99999-0000",
                          "Endereço do Cliente", "RUA A, 10 - CENTRO", "NOTA PROMISSORIA"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(s))) << s << "\n" << texto.toStdString();
}

}  // namespace

namespace {

TEST_F(CadClieTela, ContaDeCentroDeCustoEClasseCadastradaNaHora)
{
    // PARAMETRO_CLIENTE turns on class and region, so their combos show while the customer-type
    // combo stays hidden.
    db.on("FROM PARAMETRO_CLIENTE").row({"CLASSIF", "REGIAO"}, {"S", "S"});
    // QGRAU 3 is handed to the centre picker as PesqCentCustoGraus. It is also bound as the second
    // parameter of the account lookup.
    db.on("FROM PARAMPROG").row({"QGRAU", "MULTA", "DIAATRASO", "JUROCAP", "MORA"}, {3, 2, 5, "N", 1});
    // At first no centre row exists, so the first lookup refuses the account.
    db.on("FROM CENTRO_CUSTO").rows({"NOMECENT"});
    TFCadClie f;
    abrirNovo(f);
    EXPECT_FALSE(f.CBClasse->isHidden());
    EXPECT_TRUE(f.CBTipoCliente->isHidden());
    // The registration dialog is replaced by a stub. It checks that the dialog was opened for the
    // "CLA" table and reports a saved "OURO".
    operador.onModal("TFCadGeral", [](QDialog&) {
        EXPECT_EQ(CadGeral.CadGeralTabela, "CLA");
        CadGeral.CadGeralGravado = true;
        CadGeral.CadGeralDescricao = "OURO";
        return int(QDialog::Accepted);
    });
    f.CBClasse->setFocus();
    // F1 inside the class combo opens the registration instead of moving to the previous page.
    QTest::keyClick(f.CBClasse->lineEdit(), Qt::Key_F1);
    EXPECT_EQ(f.CBClasse->currentText(), "OURO");
    EXPECT_EQ(f.PageControl1->currentWidget(), f.TSDados);   // F1 there is not "Anterior"
    // A registration that hands back no description of its own: the earlier one's never stands for it.
    operador.onModal("TFCadGeral", [](QDialog&) {
        EXPECT_TRUE(CadGeral.CadGeralDescricao.isEmpty());
        EXPECT_EQ(CadGeral.CadGeralCodigo, 0);
        CadGeral.CadGeralGravado = true;
        return int(QDialog::Accepted);
    });
    f.CBRegiao->setFocus();
    // The region registration hands back no description, so the region stays empty and "OURO" from
    // the class registration is not reused.
    QTest::keyClick(f.CBRegiao->lineEdit(), Qt::Key_F1);
    EXPECT_EQ(f.CBRegiao->currentText(), "");
    EXPECT_EQ(f.CBRegiao->findText("OURO"), -1);

    operador.onModal("TFPesqCentCusto", [](QDialog&) {
        EXPECT_EQ(PesqCentCusto.PesqCentCustoGraus, 3);
        PesqCentCusto.PesqCentCustoSelecionou = true;
        PesqCentCusto.PesqCentCustoConta = "10203";
        return int(QDialog::Accepted);
    });
    f.PageControl1->setCurrentWidget(f.TSParametros);
    f.EditConta->setFocus();
    // Enter in the account field opens the picker, and the account it returns is written into the
    // field and then looked up.
    QTest::keyClick(f.EditConta, Qt::Key_Return);
    EXPECT_EQ(f.EditConta->text(), "10203");
    // The lookup finds no centre row for "10203", so the account is refused even though the picker
    // chose it.
    EXPECT_EQ(operador.last(), "Conta não cadastrada!");
    db.on("FROM CENTRO_CUSTO").row({"NOMECENT"}, {"VENDAS"});
    QTest::keyClick(f.EditConta, Qt::Key_Return);
    EXPECT_EQ(f.LContaNome->text(), "VENDAS");
    // The lookup binds the account text and the level count taken from PARAMPROG.
    EXPECT_EQ(db.callsWith("FROM CENTRO_CUSTO").back().binds, (QVariantList{"10203", 3}));
    // A pick that hands back no account of its own (a picker that could not read its list) changes nothing.
    operador.onModal("TFPesqCentCusto", [](QDialog&) {
        EXPECT_TRUE(PesqCentCusto.PesqCentCustoConta.isEmpty());
        PesqCentCusto.PesqCentCustoSelecionou = true;
        return int(QDialog::Accepted);
    });
    // A pick that returns an empty account leaves both the account and its name as they were.
    QTest::keyClick(f.EditConta, Qt::Key_Return);
    EXPECT_EQ(f.EditConta->text(), "10203");
    EXPECT_EQ(f.LContaNome->text(), "VENDAS");
}

// E-mail and home page go in lower case as typed, also when the operator
// mends the middle of the text.
TEST_F(CadClieTela, EmailEHomeEmMinusculasSemPerderOCursor)
{
    TFCadClie f;
    abrirNovo(f);
    for (QLineEdit* e : {f.EditEmail, f.EditHome}) {
        SCOPED_TRACE(e->objectName().toStdString());
        e->setFocus();
        QTest::keyClicks(e, "Ana@X.com");
        e->setCursorPosition(3);
        QTest::keyClicks(e, "Lu");
        EXPECT_EQ(e->text(), "analu@x.com");
        EXPECT_EQ(e->cursorPosition(), 5);
    }
}

// Leaving a checked field runs its check once: the operator sees each
// refusal once and the server is asked once.
TEST_F(CadClieTela, SairDoCampoVerificaUmaVez)
{
    // No centre row exists, so the account case always gives its refusal.
    db.on("FROM CENTRO_CUSTO").rows({"NOMECENT"});
    db.proc("SP_FONE_MASK").outputs({{"FONE", "(11) 99999-0000"}});
    TFCadClie f;
    abrirNovo(f);
    struct Caso {
        QLineEdit* campo;
        const char* digitado;
        const char* mensagem;
        const char* chamada;
    };
    // Each case is a field, what is typed, the one message leaving it must give, and the query
    // expected exactly once, or none.
    const Caso casos[] = {{f.EditDocumento, "11111111112", "CPF Inválido !!", nullptr},
                          {f.EditConta, "999", "Conta não cadastrada!", "FROM CENTRO_CUSTO"},
                          {f.EditFone, "11999990000", "O \"Tipo\" deve ser informado!", nullptr}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        operador.clear();
        db.clearCalls();
        c.campo->setFocus();
        QTest::keyClicks(c.campo, c.digitado);
        sair(c.campo, f.EditNome);
        EXPECT_EQ(operador.texts().join(" | ").toStdString(), c.mensagem);
        // For the account, exactly one centre query is sent per exit.
        if (c.chamada) EXPECT_EQ(db.callsWith(c.chamada).size(), 1u);
        c.campo->clear();
    }
    // Another window taking the focus (a message, a picker, the state list)
    // is not the operator leaving the field.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        operador.clear();
        c.campo->setFocus();
        QTest::keyClicks(c.campo, c.digitado);
        // Focus-out events with the ActiveWindow and Popup reasons are sent directly. Neither one
        // runs the field's check.
        for (Qt::FocusReason r : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
            QFocusEvent saida(QEvent::FocusOut, r);
            QApplication::sendEvent(c.campo, &saida);
        }
        EXPECT_TRUE(operador.texts().isEmpty()) << operador.texts().join(" | ").toStdString();
        c.campo->clear();
    }
    // A phone of a telephone type is formatted by the server once.
    db.clearCalls();
    f.CBTipoFone->setEditText("Celular");
    f.EditFone->setFocus();
    QTest::keyClicks(f.EditFone, "11999990000");
    sair(f.EditFone, f.EditNome);
    // Leaving a phone of the Celular type calls the mask procedure once and shows the masked text
    // in the field.
    EXPECT_EQ(db.callsTo("SP_FONE_MASK").size(), 1u);
    EXPECT_EQ(f.EditFone->text(), "(11) 99999-0000");
}

// A user whose rights leave types 1 and 2 out of the list still changes a
// customer of type 1: the save keeps the type the record has.
TEST_F(CadClieAlterar, TipoForaDaListaDoUsuarioFicaAoGravar)
{
    // The type list offers only types 5 and 3, while the record opened has type 1.
    db.on("FROM TIPO_CADASTRO").rows({"TIPCAD", "DESCAD", "CONFDOC", "FISJUR"}, {{5, "INDICADOR", "N", "F"}, {3, "EMPRESA", "S", "J"}});
    db.on("WHERE C.CLIECODIGO=").row({"CLIENOME", "CLIEFISIJUR", "CLIECPF", "TIPCAD", "CLIESITUACAO"}, {"ANA", "F", "529.982.247-25", 1, "L"});
    db.proc("SP_CLIENTE_CADASTRO").outputs({{"CLIECODIGO", 20}, {"RES", ""}, {"CODRET", 0}});
    db.proc("SP_CLIENTE_CADASTRO_1").outputs({{"CLIECODIGO", 20}, {"RES", ""}, {"CODRET", 0}});
    TFCadClie f;
    abrir(f);
    // F3 with nothing changed sends TIPCAD 1, the record's own type, even though it is not in the
    // list.
    QTest::keyClick(f.EditNome, Qt::Key_F3);
    ASSERT_EQ(db.callsTo("SP_CLIENTE_CADASTRO").size(), 1u) << operador.last().toStdString();
    EXPECT_EQ(db.callsTo("SP_CLIENTE_CADASTRO").at(0).input("TIPCAD").toInt(), 1);
    EXPECT_TRUE(CadClie.CadClieGravado);

    // Another type chosen by the operator is what is saved.
    db.clearCalls();
    TFCadClie g;
    abrir(g);
    // When the operator picks INDICADOR, type 5 is what goes.
    g.CBTipoCadastro->setCurrentIndex(g.CBTipoCadastro->findText("INDICADOR"));
    QTest::keyClick(g.EditNome, Qt::Key_F3);
    ASSERT_EQ(db.callsTo("SP_CLIENTE_CADASTRO").size(), 1u) << operador.last().toStdString();
    EXPECT_EQ(db.callsTo("SP_CLIENTE_CADASTRO").at(0).input("TIPCAD").toInt(), 5);
}

// The server's checks after the save lose their answer: the operator is told
// the outcome as the write's token gives it, and the result code the token
// kept decides as an answered one does (3: the save stops on the credit
// consultations). An unknown outcome is settled at the next F3, never sent
// blind; found there, its code stands and it is not sent again.
TEST_F(CadClieAlterar, AVerificacaoDoCadastroDeRespostaPerdidaDecidePeloCodigoGuardado)
{
    // The three warnings in outcome order: saved, not saved, and unknown. The index chosen on each
    // pass follows c.desfecho.
    const QString avisos[] = {QStringLiteral("se perdeu"), QString::fromUtf8("não foi gravado"), QString::fromUtf8("não foi possível saber")};
    // Every loss case in PerdaCasos runs once with result code 0 and once with result code 3.
    for (const int codret : {0, 3})
        for (const PerdaCaso& c : PerdaCasos) {
            SCOPED_TRACE(std::string(c.nome) + (codret ? ", code 3" : ", code 0"));
            // Each pass starts with no rules or calls, runs the fixture's SetUp again and clears
            // the pending writes, so no token from an earlier pass is settled here.
            db.clearRules();
            db.clearCalls();
            CadClieBase::SetUp();
            Db::PendentesLimpar();
            operador.clear();
            db.on("WHERE C.CLIECODIGO=").row({"CLIENOME", "CLIEFISIJUR", "CLIECPF", "TIPCAD", "CLIESITUACAO"},
                                             {"ANA", "F", "529.982.247-25", 1, "L"});
            db.proc("SP_CLIENTE_CADASTRO").outputs({{"CLIECODIGO", 20}, {"RES", ""}, {"CODRET", 0}});
            db.proc("SP_CLIENTE_CADASTRO_1").outputs({{"CLIECODIGO", 20}, {"RES", ""}, {"CODRET", codret}});
            // The handle of this second registration is what c.armar uses to lose the answer of
            // SP_CLIENTE_CADASTRO_1.
            FakeRule& verificacao = db.proc("SP_CLIENTE_CADASTRO_1").outputs({{"CLIECODIGO", 20}, {"RES", ""}, {"CODRET", codret}});
            c.armar(db, verificacao, QStringLiteral("SP_CLIENTE_CADASTRO_1"));
            TFCadClie f;
            abrir(f);
            QTest::keyClick(f.EditNome, Qt::Key_F3);
            const QString aviso = avisos[c.desfecho == PerdaDesfecho::Gravada ? 0 : c.desfecho == PerdaDesfecho::NaoGravada ? 1 : 2];
            EXPECT_TRUE(operador.texts().join(" | ").contains(aviso)) << operador.texts().join(" | ").toStdString();
            // When the outcome is not a confirmed save, the record is not yet marked saved, and a
            // second F3 settles the pending write.
            if (c.desfecho != PerdaDesfecho::Gravada) {
                EXPECT_FALSE(CadClie.CadClieGravado);
                QTest::keyClick(f.EditNome, Qt::Key_F3);
            }
            // When the write is known to be saved, the check procedure is called once; otherwise
            // the case's escritas() gives the expected count.
            EXPECT_EQ(db.callsTo("SP_CLIENTE_CADASTRO_1").size(), c.desfecho == PerdaDesfecho::Gravada ? 1u : c.escritas())
                << operador.texts().join(" | ").toStdString();
            // After the outcome is settled, the kept code decides the result. Code 0 marks the
            // record saved and closes the form; code 3 keeps it open on the consultations page.
            EXPECT_EQ(CadClie.CadClieGravado, codret == 0) << operador.texts().join(" | ").toStdString();
            EXPECT_EQ(f.isVisible(), codret != 0);
            if (codret) EXPECT_EQ(f.PageControl1->currentWidget(), f.TSConsultas);
            // reject closes a form left open, so the next pass starts with no visible form.
            if (f.isVisible()) f.reject();
        }
    // The pending writes are cleared once more, so no later test finds a token left by this one.
    Db::PendentesLimpar();
}

}  // namespace

namespace {

// The road from the customer search: "Incluir" opens the real record, the
// operator fills it and saves with F3, and the search takes the new customer.
TEST_F(CadClieTela, PesquisaIncluiPeloCadastroReal)
{
    // The ACESSO row grants every right, so the search offers "Incluir".
    db.on("Select APLICATE,INCLUIR").row({"APLICATE", "INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT", "USUACESSA"}, {"S", "S", "S", "S", "S", "S"});
    db.proc("SP_CLIENTE_CADASTRO").outputs({{"CLIECODIGO", 10000001}, {"RES", ""}, {"CODRET", 0}});
    db.proc("SP_CLIENTE_CADASTRO_1").outputs({{"CLIECODIGO", 10000001}, {"RES", ""}, {"CODRET", 0}});
    TFPesqClie pesquisa;
    pesquisa.show();
    pesquisa.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pesquisa));
    bool mostrado = false;
    // The modal stub shows the real form, fills it, saves with F3 and returns the dialog's result.
    // The search then acts on what the save published.
    operador.onModal("TFCadClie", [&](QDialog& d) {
        auto& f = static_cast<TFCadClie&>(d);
        f.show();
        f.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        mostrado = f.windowTitle() == "Cadastro de Pessoas";
        f.CBTipoCadastro->setCurrentIndex(f.CBTipoCadastro->findText("INDICADOR"));
        QTest::keyClicks(f.EditNome, "NOVA CLIENTE");
        QTest::keyClick(f.EditNome, Qt::Key_F3);
        return d.result();
    });
    QTest::mouseClick(pesquisa.SBIncluir, Qt::LeftButton);
    EXPECT_TRUE(mostrado);
    ASSERT_EQ(db.callsTo("SP_CLIENTE_CADASTRO").size(), 1u) << operador.last().toStdString();
    EXPECT_EQ(db.callsTo("SP_CLIENTE_CADASTRO").at(0).input("CLIENOME").toString(), "NOVA CLIENTE");
    EXPECT_TRUE(PesqClie.PesqClieSelecionou);
    EXPECT_EQ(PesqClie.PesqClieCodigo, 10000001);
    // Having received the new customer's code through PesqClie, the search closes itself.
    EXPECT_FALSE(pesquisa.isVisible());
}

}  // namespace

namespace {


TEST_F(CadClieAlterar, EnderecoEstrangeiroExcluirETelefoneAlterado)
{
    // Address 1 is in country 249 with the foreign city text MIAMI. Address 3 is in country 1058
    // with an empty CID.
    db.on("FROM CLIENTE_ENDERECO E").rows({"SEGEND", "ENDTIP", "ENDDES", "ENDERE", "NUMERO", "PAIS", "CID", "MUNICIPIO"},
                                          {{1, 2, "Entrega", "MAIN ST", "5", 249, "MIAMI", "MIAMI"},
                                           {3, 2, "Entrega", "RUA C", "7", 1058, "", "SAO PAULO"}});
    db.on("FROM CLIENTE_FONE WHERE").rows({"CODFONE", "FONE", "FONTIP", "OBS"}, {{4, "(11) 3333-4444", 1, "loja"}});
    TFCadClie f;
    abrir(f);
    // Column 3 of the address grid shows the foreign city text for address 1.
    EXPECT_EQ(f.ADOQEndereco->valor(0, 3).toString(), "MIAMI");
    EXPECT_TRUE(f.findChild<QLabel*>("LEditCidadeExterior")->isHidden());   // one "Cidade" shows
    EXPECT_FALSE(f.findChild<QLabel*>("LCBCidade")->isHidden());
    // A foreign address needs neither CEP, state nor city.
    QTest::mouseClick(f.BEndAlterar, Qt::LeftButton);
    f.CBPais->setCurrentIndex(f.CBPais->findData("249"));
    // PaisSair is called directly to apply the country change. The foreign-city field appears, and
    // the state and city combos hide.
    f.PaisSair();
    EXPECT_FALSE(f.EditCidadeExterior->isHidden());
    EXPECT_TRUE(f.CBUF->isHidden());
    // Their captions go with them.
    EXPECT_TRUE(f.findChild<QLabel*>("LCBUF")->isHidden());
    EXPECT_TRUE(f.findChild<QLabel*>("LCBCidade")->isHidden());
    EXPECT_FALSE(f.findChild<QLabel*>("LEditCidadeExterior")->isHidden());
    f.EditCidadeExterior->setText("O'HARE");
    db.proc("SP_CLIENTE_ENDERECO").outputs({{"CHE", "S"}, {"MEN", "Alterado"}, {"SEG", 1}, {"CLI", 20}});
    QTest::mouseClick(f.BEnderecoConfirma, Qt::LeftButton);
    EXPECT_EQ(operador.last(), "Alterado");
    ASSERT_EQ(db.callsTo("SP_CLIENTE_ENDERECO").size(), 1u);
    EXPECT_EQ(db.callsTo("SP_CLIENTE_ENDERECO").at(0).input("SEG").toInt(), 1);
    // The foreign city is saved by the separate update for sequence 1, with its apostrophe
    // doubled.
    EXPECT_FALSE(db.callsWith("set PAIS=249,CID='O''HARE' where CLIECODIGO=20 and SEGEND=1").empty());
    // A refusal of the procedure keeps the entry open.
    db.proc("SP_CLIENTE_ENDERECO").outputs({{"CHE", "N"}, {"MEN", "Endereço bloqueado"}});
    QTest::mouseClick(f.BEndAlterar, Qt::LeftButton);
    QTest::mouseClick(f.BEnderecoConfirma, Qt::LeftButton);
    EXPECT_EQ(operador.last(), "Endereço bloqueado");
    EXPECT_FALSE(f.GradeEnderecos->isEnabled());
    // Refused with its answer lost: the words its token kept, never "gravado", the entry still open.
    operador.clear();
    // lost().once() drops the answer of this one call. The message then ends with the MEN text the
    // token kept.
    db.proc("SP_CLIENTE_ENDERECO").outputs({{"CHE", "N"}, {"MEN", "Endereço bloqueado"}, {"SEG", 1}, {"CLI", 20}}).lost().once();
    QTest::mouseClick(f.BEnderecoConfirma, Qt::LeftButton);
    EXPECT_TRUE(operador.last().endsWith(QString::fromUtf8("Endereço bloqueado"))) << operador.last().toStdString();
    EXPECT_FALSE(operador.texts().join('|').contains("foi gravado")) << operador.texts().join('|').toStdString();
    EXPECT_FALSE(f.GradeEnderecos->isEnabled());
    // Cancelling closes the entry and enables the grid again.
    QTest::mouseClick(f.BEnderecoCancela, Qt::LeftButton);
    EXPECT_TRUE(f.GradeEnderecos->isEnabled());

    // Delete asks first and logs the removal.
    operador.answer(false);
    QTest::mouseClick(f.BEndExcluir, Qt::LeftButton);
    EXPECT_TRUE(db.callsWith("Delete from CLIENTE_ENDERECO").empty());
    operador.answer(true);
    QTest::mouseClick(f.BEndExcluir, Qt::LeftButton);
    ASSERT_EQ(db.callsWith("Delete from CLIENTE_ENDERECO").size(), 1u);
    const FakeCall del = db.callsWith("Delete from CLIENTE_ENDERECO").at(0);
    EXPECT_TRUE(del.contains("CLIECODIGO = 20 and SEGEND = 1"));
    // The same delete batch writes the log entry, whose text names the address type and the
    // street.
    EXPECT_TRUE(del.contains("exec sp_log_sistema_valor 1,1,7,4,20,0,'Exclusão de Endereço Entrega do Cliente na MAIN ST',0"));

    // A double click takes the phone into the entry; Confirma updates it.
    db.on("SELECT @COD CODIGO").row({"CODIGO"}, {4});
    db.proc("SP_FONE_MASK").outputs({{"FONE", "(11) 3333-5555"}});
    // FoneEditar(0) loads the first phone row into the entry, and FONTIP 1 shows as "Celular".
    f.FoneEditar(0);
    EXPECT_EQ(f.EditFone->text(), "(11) 3333-4444");
    EXPECT_EQ(f.CBTipoFone->currentText(), "Celular");
    f.EditFone->setText("1133335555");
    // Confirma masks the new number and updates the row found through @COD, keeping its type and
    // note.
    QTest::mouseClick(f.BFoneConfirma, Qt::LeftButton);
    ASSERT_EQ(db.callsWith("update CLIENTE_FONE set").size(), 1u);
    EXPECT_TRUE(db.callsWith("update CLIENTE_FONE set").at(0).contains("FONE='(11) 3333-5555',FONTIP=1,OBS='loja' Where CLIECODIGO=20 and CODFONE=@COD"));
    EXPECT_TRUE(CadClie.CadClieFoneNovo);
    // Closing a changed record deletes nothing and recomputes CONFPAG.
    QTest::keyClick(f.EditNome, Qt::Key_F4);
    EXPECT_TRUE(db.callsWith("DELETE FROM CLIENTE WHERE").empty());
    // For this record, the value written on close is CONFPAG='N'.
    EXPECT_FALSE(db.callsWith("UPDATE [CLIENTE] SET CONFPAG='N' WHERE CLIECODIGO=20").empty());
}

TEST_F(CadClieAlterar, AvisoDeCobrancaEFaixaSCPCSemDireitoDeAlterarNome)
{
    // This is the answer to the open-instalment query (QUANT 2, SALDO 100) that the record is
    // opened with.
    db.on("PARTITRECABFEC='A'").row({"QUANT", "SALDO"}, {2, 100});
    db.on("WHERE C.CLIECODIGO=").row({"CLIENOME", "CLIEFISIJUR", "CLIECNPJ", "CLIESITUACAO"}, {"ACME", "J", "11.222.333/0001-81", "B"});
    // With ALTERAR "N" for the user, the name field is disabled.
    db.on("Select ALTERAR From ACESSO Where USUCOD=?").row({"ALTERAR"}, {"N"});
    // The message is padded with spaces, and it is shown trimmed after "Cliente com cobrança:\n".
    db.proc("SP_CLIENTE_COBRACA").outputs({{"MEN", "  3 parcelas em atraso  "}});
    TFCadClie f;
    abrir(f);
    EXPECT_TRUE(f.LSCPC->isVisibleTo(&f)) << operador.texts().join("|").toStdString();
    EXPECT_EQ(f.LSituacao->text(), "Cliente Bloqueado");
    // A record with CLIEFISIJUR "J" shows the C.N.P.J. caption and the stored CNPJ.
    EXPECT_EQ(f.LDocumento->text(), "C.N.P.J. :");
    EXPECT_EQ(f.EditDocumento->text(), "11.222.333/0001-81");
    EXPECT_FALSE(f.EditNome->isEnabled());
    EXPECT_TRUE(f.EditOrgao->isHidden());
    // The timer's handler is called directly instead of waiting for it to fire.
    f.Timer4Timer();
    EXPECT_EQ(operador.last(), "Cliente com cobrança:\n3 parcelas em atraso");
    // The collection procedure is asked for customer 20, the record open.
    EXPECT_EQ(db.callsTo("SP_CLIENTE_COBRACA").at(0).input("CLI").toInt(), 20);
}

}  // namespace

namespace {

// This print-services double runs its PIX query on its own connection named ADOCPIX, while its
// other overrides do nothing. The export's relay can therefore be told apart by connection name.
struct CentralFalsa : ServicosImpressao {
    SqlConnection ADOCPIX{QStringLiteral("ADOCPIX"), ConexaoVerificadaTeste()};
    SqlQuery pix{&ADOCPIX};
    SqlQuery suporte;
    SqlQuery& SuporteConsulta() override { return suporte; }
    SqlQuery& PixConsulta() override { return pix; }
    void ContaBoletoChavesLimpar() override {}
    void ExtratoIndicadorImprimir(const QString&) override {}
};

TEST_F(CadClieBase, ExportacaoDoClienteVaiAoBancoCentralESuasFalhasNaoParam)
{
    CentralFalsa central;
    // The double is installed for the export. The last line installs nullptr again, since this
    // object lives only for this test.
    ServicosImpressaoDefinir(&central);
    // The export procedure answers a JSON holding an apostrophe, and min(CLICOD) gives 5 as the
    // company.
    db.on("sp_api_web_exportar_cliente").row({"cliente_josn"}, {"{\"nome\":\"D'Ávila\"}"});
    db.on("min(CLICOD)").row({"emp"}, {5});
    ClienteExportar(10000001);
    const auto envio = db.callsWith("exec sp_import_cliente_json");
    ASSERT_EQ(envio.size(), 1u);
    EXPECT_EQ(envio[0].connection, "ADOCPIX");
    // The relay sends company 5 and the JSON with its quote doubled, on the ADOCPIX connection.
    EXPECT_TRUE(envio[0].contains("exec sp_import_cliente_json 5,'{\"nome\":\"D''Ávila\"}'"));
    EXPECT_TRUE(db.callsWith("exec sp_api_web_exportar_cliente 10000001").size() == 1);

    // An empty document skips the relay; a central failure leaves no message.
    db.clearCalls();
    // An empty document from the export procedure means the relay procedure is never called.
    db.on("sp_api_web_exportar_cliente").row({"cliente_josn"}, {""});
    ClienteExportar(10000001);
    EXPECT_TRUE(db.callsWith("sp_import_cliente_json").empty());
    db.on("sp_api_web_exportar_cliente").row({"cliente_josn"}, {"{}"});
    // The relay fails on the server side, and the export shows the operator no message.
    db.on("sp_import_cliente_json").error("Login failed");
    ClienteExportar(10000001);
    EXPECT_TRUE(operador.messages().empty());

    // Over a link whose certificate is not checked nothing goes to the maker.
    db.clearCalls();
    db.clearRules();
    db.on("sp_api_web_exportar_cliente").row({"cliente_josn"}, {"{\"nome\":\"Ana\"}"});
    ConnectionSpec confiada = ConexaoVerificadaTeste();
    // The destination is moved to a spec that trusts the server certificate. After that, no
    // statement at all may use ADOCPIX.
    confiada.trustServerCertificate = true;
    central.ADOCPIX.definirDestino(confiada);
    ClienteExportar(10000001);
    for (const FakeCall& c : db.calls()) EXPECT_NE(c.connection, "ADOCPIX") << c.sql.toStdString();
    EXPECT_TRUE(db.callsWith("sp_import_cliente_json").empty());
    EXPECT_TRUE(operador.messages().empty());
    // Installing nullptr keeps later tests from reaching this object after it is destroyed.
    ServicosImpressaoDefinir(nullptr);
}

}  // namespace

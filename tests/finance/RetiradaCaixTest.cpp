// The cash movement dialog as the operator uses it, against the fake database.
#include "core/PassosDevidos.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UPesqCentCusto.h"
#include "core/USolicitLiberacao.h"
#include "Golden.h"
#include "finance/UCaixaLancamento.h"
#include "finance/UCentroCusto.h"
#include "finance/UFinanceiroImpressao.h"
#include "finance/ULancamentoGrade.h"
#include "finance/URetiradaCaix.h"
#include "platform/widgets/ValorEdit.h"
#include "printing/UDMPrint.h"
#include "platform/db/DbError.h"
#include "platform/db/Pendencia.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/Relogio.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/SegundaExibicao.h"
#include "tests/support/ServidorModelo.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QApplication>
#include <gtest/gtest.h>

namespace {

const QStringList kLote{"CHE", "LIB", "MEN"};

class Movimento : public ::testing::Test {
protected:
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    std::vector<FinanceiroImpressao> impressos;
    QString codigoImpresso;
    std::unique_ptr<TFRetiradaCaix> f;

    void SetUp() override
    {
        DM1 = &dm;
        SessaoReiniciar();
        RetiradaCaixReiniciar();
        ImpParamReiniciar();
        PesqCentCustoReiniciar();
        SolicitLiberacaoReiniciar();
        Sessao.EmpresaCodigo = 2;
        Sessao.UsuarioCodigo = 7;
        RetiradaCaix.RetiradaUsuario = "7";
        RetiradaCaix.RetiradaEmpresa = "2";
        FinanceiroImprimir = [this](FinanceiroImpressao m) {
            impressos.push_back(m);
            codigoImpresso = ImpParam.ImpLancamentoCodigo;
        };
        db.on("FROM TIPO_MOV_CAIXA Where CAIVISISN='S' ORDER BY DESMOV")
            .rows({"DESMOV"}, {{"PAGAMENTO FORNECEDOR"}, {"RETIRADA"}, {"RETIRADA LIBERADA"}, {"TRANSFERENCIA"}});
        db.on("FROM FORMA_PAGTO Where VISCAIX='S' ORDER BY").rows({"FORMPAGTIPO"}, {{"CHEQUE"}, {"DINHEIRO"}, {"PIX"}});
        db.on("QGRAU").row({"QGRAU", "CAIXA"}, {3, 3});
        tipo("RETIRADA", 5, "D", "N", "001.002.00003", "N");
        tipo("RETIRADA LIBERADA", 8, "D", "N", "", "S");
        tipo("TRANSFERENCIA", 6, "A", "N", "", "N");
        tipo("PAGAMENTO FORNECEDOR", 9, "D", "S", "", "N");
        db.on("DECLARE @TIP INT=").rows({"FORMPAGTIPO"}, {{"DINHEIRO"}, {"PIX"}});
        centro("001", 1, "ADMINISTRATIVO");
        centro("002", 2, "FINANCEIRO");
        centro("00003", 3, "BANCOS");
        db.proc("sp_caixa_lancamento_json").row({"codigo"}, {981});
        f = std::make_unique<TFRetiradaCaix>();
    }
    void TearDown() override
    {
        f.reset();
        FinanceiroImprimirReiniciar();
        DM1 = nullptr;
    }
    void tipo(const char* desc, int cod, const char* credeb, const char* fornecsn, const char* conta, const char* liberasn)
    {
        db.on(QStringLiteral("DESMOV='%1'").arg(desc))
            .row({"CODMOV", "CREDEB", "FORNECSN", "CONTA", "LIBERASN"}, {cod, credeb, fornecsn, conta, liberasn});
    }
    void centro(const char* conta, int grau, const char* nome)
    {
        db.on(QStringLiteral("CONTCENT='%1' and GRAUCENT=%2").arg(conta).arg(grau)).row({"NOMECENT"}, {nome});
    }
    template <class T> T* campo(const char* nome) { return f->findChild<T*>(QLatin1String(nome)); }
    QComboBox* lista(const char* nome) { return campo<QComboBox>(nome); }
    QLineEdit* texto(const char* nome) { return campo<QLineEdit>(nome); }
    QPushButton* botao(const char* nome) { return campo<QPushButton>(nome); }

    void abrir()
    {
        f->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    }
    void escolher(const char* nome, const QString& item) { lista(nome)->setCurrentText(item); }
    // The level checks, each due 300 ms after its level was left, come due.
    void esperarNiveis()
    {
        for (int n = 1; n <= CentroCustoNiveisMax; ++n)
            if (QTimer* t = f->CentroCusto->temporizador(n); t->isActive()) TimerDisparar(t);
    }
    void pagamento(const QString& forma, const char* valor, bool enter)
    {
        escolher("cxFormaPagto", forma);
        QTest::keyClicks(texto("cxValor"), valor);
        if (enter) QTest::keyClick(texto("cxValor"), Qt::Key_Return);
        else botao("BBConfirmaPagto")->click();
    }
    void cabecalho(const QString& historico = QString::fromUtf8("Pago a \"D'Ávila\""), const char* doc = "1234")
    {
        QTest::keyClicks(texto("cxHistorico"), historico);
        QTest::keyClicks(texto("cxDocumento"), doc);
    }
    QString gravado() const
    {
        const auto c = db.callsWith("exec sp_caixa_lancamento_json");
        return c.empty() ? QString() : c.back().sql;
    }
    // A movement that needs a release confirmed: request 41 is made and the
    // supervisor has not answered yet; the dialog stays open.
    void aguardandoConfirmar(const QString& mensagem = QString())
    {
        db.on("@json NVARCHAR(max)=").row(kLote, {"A", 41, mensagem});
        db.proc("SP_LIBERCAO_MENSAGEM").row({"MEN", "STATUS", "COD"}, {"Pedido", "L", 1}).outputs({{"CHE", "A"}});
        operador.onModal("TFSolicitLiberacao", [](QDialog& d) {
            static_cast<TFSolicitLiberacao&>(d).FormShow();
            return int(QDialog::Accepted);
        });
        liberadaPreencher();
        botao("BBConfirma")->click();
    }
    // The dialog opened with a withdrawal of 75 in cash, its cost centre the type's own.
    void retiradaPreencher()
    {
        abrir();
        escolher("cxTipoMov", "RETIRADA");
        esperarNiveis();
        pagamento("DINHEIRO", "75", true);
        cabecalho();
    }
    // The dialog opened with a movement of 20 in cash of the type that needs a release.
    void liberadaPreencher()
    {
        abrir();
        escolher("cxTipoMov", "RETIRADA LIBERADA");
        pagamento("DINHEIRO", "20", true);
        cabecalho();
    }
};

} // namespace

// Restored after being minimised or shown again after a hide: the type, the
// payments, the cost centre and the header typed so far stay; nothing is sent,
// and the movement is then written once.
TEST_F(Movimento, ASecondShowKeepsWhatWasTypedAndRunsNothing)
{
    for (const SegundaExibicao& c : SegundasExibicoes()) {
        f = std::make_unique<TFRetiradaCaix>();
        abrir();
        escolher("cxTipoMov", "RETIRADA");
        esperarNiveis();
        pagamento("DINHEIRO", "50", true);
        cabecalho();
        QTest::keyClicks(texto("cxValor"), "12");

        SegundaExibicaoSemComandos(*f, db, c);
        EXPECT_EQ(lista("cxTipoMov")->currentText(), "RETIRADA");
        EXPECT_EQ(texto("cxDocumento")->text(), "1234");
        EXPECT_EQ(f->GradePagamentos->rodapeTexto(1), "R$ 50,00");
        EXPECT_EQ(f->CentroCusto->nivel(3)->text(), "00003");

        texto("cxValor")->clear();
        operador.answer(false);   // no voucher
        operador.answer(false);   // no further movement
        botao("BBConfirma")->click();
        EXPECT_EQ(db.callsWith("exec sp_caixa_lancamento_json").size(), 1u);
    }
}

TEST_F(Movimento, ShowFillsTheListsAndTheLevelsOfTheCompany)
{
    abrir();
    EXPECT_EQ(lista("cxTipoMov")->count(), 4);
    EXPECT_EQ(lista("cxTipoMov")->currentIndex(), -1);
    EXPECT_EQ(lista("cxFormaPagto")->count(), 3);
    EXPECT_EQ(lista("cxTipoOperacao")->currentText(), "Debito");
    EXPECT_EQ(db.callsWith("QGRAU").at(0).sql,
              "SELECT\nISNULL((SELECT QGRAU FROM PARAMPROG WHERE EMPCODIGO=2),1) QGRAU,\n"
              "ISNULL((SELECT CAIXA from CAIXA_FRENTE_EMPRESA_USUCOD WHERE EMPCOD=2 AND ATIVO='S' AND USUCOD=7),1) CAIXA");
    EXPECT_EQ(f->CaixaNumero, "3");
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(f->CentroCusto->nivel(n)->isVisible(), n <= 3) << n;
    EXPECT_FALSE(f->PainelTransferir->isVisible());
    EXPECT_FALSE(f->PainelFornecedor->isVisible());
    EXPECT_FALSE(f->LBNaoAprovado->isVisible());
    EXPECT_EQ(f->GradePagamentos->textoVazio(), QString::fromUtf8("Nenhum lançamento informado"));
    EXPECT_EQ(f->GradeCentros->textoVazio(), "Nenhum centro de custo informado");
}

TEST_F(Movimento, TypeAccountFillsAndChecksEveryLevelAndJoinsTheirNames)
{
    abrir();
    escolher("cxTipoMov", "RETIRADA");
    EXPECT_EQ(f->CODMOV, "5");
    EXPECT_EQ(f->CentroCusto->nivel(1)->text(), "001");
    EXPECT_EQ(f->CentroCusto->nivel(2)->text(), "002");
    EXPECT_EQ(f->CentroCusto->nivel(3)->text(), "00003");
    esperarNiveis();
    EXPECT_EQ(db.callsWith("From CENTRO_CUSTO").size(), 3u);
    EXPECT_FALSE(db.callsWith("Select NOMECENT From CENTRO_CUSTO Where CONTCENT='00003' and GRAUCENT=3").empty());
    EXPECT_EQ(texto("cxDescricaoCentro")->text(), "ADMINISTRATIVO-FINANCEIRO-BANCOS");
    EXPECT_TRUE(f->CentroCusto->completo());
    // The forms of payment are the type's own.
    EXPECT_FALSE(db.callsWith("DECLARE @TIP INT=5\nif EXISTS(Select CODMOV From TIPO_MOV_CAIXA_FORPAG Where CODMOV=@TIP)").empty());
    EXPECT_EQ(lista("cxFormaPagto")->count(), 2);
    EXPECT_FALSE(lista("cxTipoOperacao")->isEnabled());
    EXPECT_TRUE(operador.messages().empty());
}

TEST_F(Movimento, PaymentsAndCostCentreConfirmSendTheGoldenDocumentAndPrintTheVoucher)
{
    abrir();
    escolher("cxTipoMov", "RETIRADA");
    esperarNiveis();
    pagamento("DINHEIRO", "50", true);
    EXPECT_EQ(f->CentroCusto->Valor->valor(), Money(50));
    pagamento("PIX", "25", false);
    EXPECT_EQ(f->GradePagamentos->rodapeTexto(1), "R$ 75,00");
    EXPECT_EQ(f->CentroCusto->Valor->valor(), Money(75));
    EXPECT_TRUE(texto("cxValor")->text().isEmpty());
    EXPECT_EQ(lista("cxFormaPagto")->currentIndex(), -1);
    cabecalho();

    operador.answer(true);    // print
    operador.answer(false);   // no further movement
    botao("BBConfirma")->click();

    QString literal = Golden("lancamento_centro_custo.json");
    literal.replace("'", "''");
    EXPECT_TRUE(gravado().contains("INSERT INTO @lancamento(codigo) exec sp_caixa_lancamento_json '" + literal + "';\n"))
        << gravado().toStdString();
    EXPECT_EQ(f->GradeCentros->rodapeTexto(2), "R$ 75,00");
    EXPECT_EQ(operador.questions(),
              (std::vector<QString>{QString::fromUtf8("Deseja imprimir lançamento?"), QString::fromUtf8("Deseja incluir um novo lançamento?")}));
    EXPECT_EQ(impressos, std::vector<FinanceiroImpressao>{FinanceiroImpressao::ComprovanteCaixa});
    EXPECT_EQ(codigoImpresso, "981");
    EXPECT_FALSE(ImpParam.ImpDireto);
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_TRUE(operador.messages().empty());
}

TEST_F(Movimento, AnotherMovementKeepsTheDialogOpenAndClearsTheEntry)
{
    db.on("Select USUARIO From USUARIO").rows({"USUARIO"}, {{"ANA"}, {QString::fromUtf8("JOÃO D'ÁVILA")}});
    abrir();
    escolher("cxTipoMov", "TRANSFERENCIA");
    // Type 6 names the till that receives the money.
    EXPECT_TRUE(f->PainelTransferir->isVisible());
    EXPECT_TRUE(lista("cxTipoOperacao")->isEnabled());
    EXPECT_FALSE(db.callsWith("Select USUARIO From USUARIO where ATIVO='S' and USUCOD<>7 Order by USUARIO").empty());
    pagamento("DINHEIRO", "1234,56", true);
    pagamento("PIX", "10.5", true);
    escolher("cxTipoOperacao", "Credito");
    cabecalho("Troco", "77");
    botao("BBConfirma")->click();
    EXPECT_EQ(operador.last(), QString::fromUtf8("O usuario que recebera a movimentação deve ser informado!"));
    EXPECT_EQ(operador.messages().back().icone, ui::Icone::Informacao);

    // A user the server no longer holds moves the money to no till: refused the same way.
    db.on("SELECT USUCOD from USUARIO").rows({"USUCOD"});
    escolher("cxTransferir", QString::fromUtf8("JOÃO D'ÁVILA"));
    operador.clear();
    botao("BBConfirma")->click();
    EXPECT_EQ(operador.texts(), QStringList{QString::fromUtf8("O usuario que recebera a movimentação deve ser informado!")});
    EXPECT_TRUE(gravado().isEmpty());

    db.on("SELECT USUCOD from USUARIO").row({"USUCOD"}, {12});
    escolher("cxTransferir", QString::fromUtf8("JOÃO D'ÁVILA"));
    operador.answer(false);   // no voucher
    operador.answer(true);    // another movement
    botao("BBConfirma")->click();
    EXPECT_FALSE(db.callsWith(QString::fromUtf8("SELECT USUCOD from USUARIO WHERE ATIVO='S' AND USUARIO='JOÃO D''ÁVILA'")).empty());
    const QString sql = gravado();
    EXPECT_TRUE(sql.contains("\"usutra\": 12,\r\"pagamento\"")) << sql.toStdString();
    EXPECT_TRUE(sql.contains("\"tipo\": \"C\",\r\"centcust\": \"N\",\r\"valor\": 1245.06, \r"));
    EXPECT_TRUE(sql.contains(" \"valor\": 10.5\r}\r    ]\r}';\n"));
    EXPECT_TRUE(impressos.empty());
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->CODMOV, "0");
    EXPECT_EQ(lista("cxTipoMov")->currentIndex(), -1);
    EXPECT_EQ(lista("cxTipoMov")->count(), 4);
    EXPECT_EQ(f->GradePagamentos->linhas(), 0);
    EXPECT_TRUE(texto("cxHistorico")->text().isEmpty());
    EXPECT_EQ(db.callsWith("FROM TIPO_MOV_CAIXA Where CAIVISISN='S' ORDER BY DESMOV").size(), 1u);
}

TEST_F(Movimento, LinesConfirmedWithEnterInTheValueAddUpToTheDocumentsTotal)
{
    db.on("Select USUARIO From USUARIO").rows({"USUARIO"}, {{"ANA"}});
    abrir();
    escolher("cxTipoMov", "TRANSFERENCIA");
    pagamento("DINHEIRO", "10,005", true);
    pagamento("PIX", "10,005", true);
    EXPECT_EQ(f->GradePagamentos->rodapeTexto(1), "R$ 20,02");
    db.on("SELECT USUCOD from USUARIO").row({"USUCOD"}, {12});
    cabecalho("Troco", "77");
    escolher("cxTransferir", "ANA");
    operador.setDefaultAnswer(false);
    botao("BBConfirma")->click();
    const QString sql = gravado();
    EXPECT_TRUE(sql.contains("\"valor\": 20.02, \r")) << sql.toStdString();
    EXPECT_EQ(sql.count("\"valor\": 10.01\r"), 2) << sql.toStdString();
}

TEST_F(Movimento, ConfirmRefusesWhatIsMissingInOrderAndWritesNothing)
{
    db.on("Select CLIENOME from CLIENTE").rows({"CLIENOME"}, {{QString::fromUtf8("TINTAS D'ÁVILA")}});
    abrir();
    auto confirmar = [&](const QString& esperado, QWidget* foco) {
        operador.clear();
        botao("BBConfirma")->click();
        EXPECT_EQ(operador.texts(), QStringList{esperado});
        EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro);
        if (foco) EXPECT_EQ(QApplication::focusWidget(), foco) << esperado.toStdString();
    };
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    confirmar(QString::fromUtf8("O Tipo de movimentação deve ser informado!"), lista("cxTipoMov"));
    escolher("cxTipoMov", "PAGAMENTO FORNECEDOR");
    EXPECT_TRUE(f->PainelFornecedor->isVisible());
    confirmar("A Forma de Pagto deve ser informada!", nullptr);
    pagamento("DINHEIRO", "10", true);
    confirmar(QString::fromUtf8("Histórico deve ser informado!"), texto("cxHistorico"));
    QTest::keyClicks(texto("cxHistorico"), "Fornecedor");
    confirmar(QString::fromUtf8("O Nº Documento deve ser informado!"), texto("cxDocumento"));
    QTest::keyClicks(texto("cxDocumento"), "5x5");
    EXPECT_EQ(texto("cxDocumento")->text(), "55");
    confirmar("O Fornecedor deve ser informado!", lista("cxFornecedor"));
    EXPECT_TRUE(gravado().isEmpty());
    EXPECT_TRUE(db.callsWith("LIBERACAO_PROCESSOS").empty());

    // The supplier is looked up among the records the list offered.
    db.on("SELECT CLIECODIGO from CLIENTE").row({"CLIECODIGO"}, {33});
    escolher("cxFornecedor", QString::fromUtf8("TINTAS D'ÁVILA"));
    operador.setDefaultAnswer(false);
    botao("BBConfirma")->click();
    EXPECT_FALSE(db.callsWith(QString::fromUtf8("WHERE CLIESITUACAO<>'E' AND TIPCAD=2 AND CLIENOME='TINTAS D''ÁVILA'")).empty());
    EXPECT_TRUE(gravado().contains("\"valor\": 10, \r\"forcod\": 33,\r\"pagamento\": [\r"));
}

TEST_F(Movimento, PaymentEntryNeedsFormAndValueAndLinesAreDeletedOnYes)
{
    abrir();
    escolher("cxTipoMov", "RETIRADA LIBERADA");
    botao("BBConfirmaPagto")->click();
    EXPECT_EQ(operador.last(), "A Forma de Pagto deve ser informada!");
    escolher("cxFormaPagto", "DINHEIRO");
    botao("BBConfirmaPagto")->click();
    EXPECT_EQ(operador.last(), "O Valor de Pagto deve ser informado!");
    QTest::keyClicks(texto("cxValor"), "30");
    botao("BBConfirmaPagto")->click();
    pagamento("DINHEIRO", "30", true);   // the same form twice is allowed
    pagamento("PIX", "0,5", true);
    EXPECT_EQ(f->GradePagamentos->rodapeTexto(1), "R$ 60,50");

    operador.answer(false);
    EXPECT_FALSE(f->GradePagamentos->excluir(0));
    EXPECT_EQ(f->GradePagamentos->linhas(), 3);
    operador.answer(true);
    // The delete button of the second line, clicked on the real grid.
    QTableView* tabela = f->GradePagamentos->tabela();
    QTest::mouseClick(tabela->viewport(), Qt::LeftButton, {}, f->GradePagamentos->botaoRetangulo(1, 0, 0).center());
    EXPECT_EQ(operador.questions().back(), "Deseja excluir o registro?");
    EXPECT_EQ(f->GradePagamentos->linhas(), 2);
    EXPECT_EQ(f->GradePagamentos->rodapeTexto(1), "R$ 30,50");

    escolher("cxFormaPagto", "PIX");
    QTest::keyClicks(texto("cxValor"), "9");
    botao("BBCancelaPagto")->click();
    EXPECT_EQ(lista("cxFormaPagto")->currentIndex(), -1);
    EXPECT_TRUE(texto("cxValor")->text().isEmpty());
}

TEST_F(Movimento, CostCentreLevelsTypedPickedAndRefused)
{
    db.on("CONTCENT='009' and GRAUCENT=2").rows({"NOMECENT"});
    abrir();
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    QLineEdit* n1 = f->CentroCusto->nivel(1);
    QLineEdit* n2 = f->CentroCusto->nivel(2);
    QLineEdit* n3 = f->CentroCusto->nivel(3);
    n1->setFocus();
    QTest::keyClicks(n1, "1");
    QTest::keyClick(n1, Qt::Key_Tab);
    QTest::keyClicks(n2, "0094");   // the fourth digit goes past the full level
    esperarNiveis();
    EXPECT_EQ(n1->text(), "001");
    // Level 2 is not registered: refused, cleared and focused.
    EXPECT_EQ(operador.texts(), QStringList{QString::fromUtf8("Centro de Custto do 2º Grau Não esta Cadastrado!")});
    EXPECT_TRUE(n2->text().isEmpty());
    EXPECT_FALSE(f->CentroCusto->valido(2));
    EXPECT_FALSE(f->CentroCusto->completo());
    EXPECT_EQ(QApplication::focusWidget(), n2);

    // Enter opens the picker for that level; its choice is checked like a typed code.
    int grau = 0;
    operador.onModal("TFPesqCentCusto", [&](QDialog&) {
        grau = PesqCentCusto.PesqCentCustoGraus;
        PesqCentCusto.PesqCentCustoSelecionou = true;
        PesqCentCusto.PesqCentCustoConta = "002";
        return int(QDialog::Accepted);
    });
    QTest::keyClick(n2, Qt::Key_Return);
    EXPECT_EQ(grau, 2);
    EXPECT_EQ(n2->text(), "002");
    EXPECT_EQ(QApplication::focusWidget(), n3);
    QTest::keyClicks(n3, "3");
    f->CentroCusto->busca(3)->click();
    EXPECT_EQ(grau, 3);
    PesqCentCusto.PesqCentCustoConta = "3";
    esperarNiveis();
    EXPECT_EQ(texto("cxDescricaoCentro")->text(), "ADMINISTRATIVO-FINANCEIRO");
    EXPECT_FALSE(f->CentroCusto->completo());
    operador.onModal("TFPesqCentCusto", [&](QDialog&) {
        PesqCentCusto.PesqCentCustoSelecionou = true;
        PesqCentCusto.PesqCentCustoConta = "3";
        return int(QDialog::Accepted);
    });
    f->CentroCusto->busca(3)->click();
    EXPECT_EQ(QApplication::focusWidget(), f->CentroCusto->Valor);
    esperarNiveis();
    EXPECT_EQ(n3->text(), "00003");
    EXPECT_EQ(texto("cxDescricaoCentro")->text(), "ADMINISTRATIVO-FINANCEIRO-BANCOS");
    EXPECT_TRUE(f->CentroCusto->completo());
}

TEST_F(Movimento, CostCentreTotalsMustMatchThePayments)
{
    abrir();
    escolher("cxTipoMov", "RETIRADA");
    esperarNiveis();
    pagamento("DINHEIRO", "100", true);
    // 60 to the first account, Enter in the value adds it.
    ValorEdit* valor = f->CentroCusto->Valor;
    valor->clear();
    QTest::keyClicks(valor, "60");
    QTest::keyClick(valor, Qt::Key_Return);
    ASSERT_EQ(f->GradeCentros->linhas(), 1);
    EXPECT_EQ(f->GradeCentros->valor(0, 0).toString(), "001.002.00003");
    EXPECT_EQ(f->GradeCentros->valor(0, 1).toString(), "ADMINISTRATIVO-FINANCEIRO-BANCOS");
    EXPECT_TRUE(f->CentroCusto->nivel(1)->text().isEmpty());
    // The next complete account is offered what is left.
    f->CentroCusto->contaAplicar("00100200003");
    esperarNiveis();
    EXPECT_EQ(valor->valor(), Money(40));
    valor->clear();
    QTest::keyClicks(valor, "30");
    cabecalho();
    botao("BBConfirma")->click();
    EXPECT_EQ(operador.last(), "O valor do Centro de Custo diferente do valor do Titulo!");
    EXPECT_EQ(f->GradeCentros->linhas(), 2);
    EXPECT_EQ(valor->valor(), Money(10));
    EXPECT_TRUE(gravado().isEmpty());

    // Deleting a line proposes the difference again.
    operador.answer(true);
    EXPECT_TRUE(f->GradeCentros->excluir(1));
    EXPECT_EQ(operador.last(), "O valor do Centro de Custo diferente do valor do Titulo!");
    EXPECT_EQ(valor->valor(), Money(40));
    EXPECT_FALSE(f->CentroCusto->completo());
}

// A level cleared, or whose check the server refused, is not valid: the
// confirmation stops there.
TEST_F(Movimento, AnInvalidLevelOfACompleteEntryStopsTheConfirmation)
{
    for (const bool recusada : {false, true}) {
        SCOPED_TRACE(recusada ? "check refused" : "level cleared");
        f = std::make_unique<TFRetiradaCaix>();
        operador.clear();
        abrir();
        escolher("cxTipoMov", "RETIRADA");
        esperarNiveis();
        pagamento("DINHEIRO", "10", true);
        cabecalho();
        if (recusada) {
            db.on("CONTCENT='002' and GRAUCENT=2").error("Timeout expired").once();
            EXPECT_THROW(f->CentroCusto->GrausValidar(2), DbError);
        } else {
            f->CentroCusto->nivel(2)->clear();
            f->CentroCusto->GrausValidar(2);
        }
        botao("BBConfirma")->click();
        EXPECT_EQ(operador.last(), QString::fromUtf8("Conta 2º Grau invalida!"));
        EXPECT_TRUE(gravado().isEmpty());
        f->close();
    }
}

TEST_F(Movimento, ServerFailuresLeaveTheDialogAsItWas)
{
    abrir();
    escolher("cxTipoMov", "TRANSFERENCIA");
    escolher("cxTipoMov", "RETIRADA LIBERADA");
    EXPECT_FALSE(f->PainelTransferir->isVisible());
    escolher("cxTipoMov", "RETIRADA");
    esperarNiveis();
    pagamento("DINHEIRO", "75", true);
    cabecalho();

    db.proc("sp_caixa_lancamento_json").error("Caixa fechado");
    botao("BBConfirma")->click();
    EXPECT_TRUE(operador.last().contains("Caixa fechado"));
    EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro);
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(f->Gravado);
    EXPECT_TRUE(operador.questions().empty());

    // A voucher that cannot print does not undo the recording.
    db.proc("sp_caixa_lancamento_json").row({"codigo"}, {982});
    FinanceiroImprimir = [](FinanceiroImpressao) { throw std::runtime_error("Impressora desligada"); };
    operador.clear();
    operador.answer(true);
    operador.answer(false);
    botao("BBConfirma")->click();
    EXPECT_EQ(operador.texts(), QStringList{"Impressora desligada"});
    EXPECT_EQ(f->LancamentoCodigo, "982");
    EXPECT_EQ(f->result(), QDialog::Accepted);
}

// A movement recorded whose code did not come: the procedure answered no
// code, or the answer was lost with none for the token to keep. The operator
// is told it was recorded and no voucher is offered; the dialog closes and
// nothing is sent again.
TEST_F(Movimento, AMovementRecordedWhoseCodeDidNotComeIsNotSentAgain)
{
    for (const bool perdida : {false, true}) {
        SCOPED_TRACE(perdida ? "answer lost" : "answered without a code");
        Db::PendentesLimpar();
        f = std::make_unique<TFRetiradaCaix>();
        db.clearCalls();
        operador.clear();
        FakeRule& semCodigo = db.proc("sp_caixa_lancamento_json").rows({"codigo"});
        if (perdida) semCodigo.lost();
        semCodigo.once();
        retiradaPreencher();
        botao("BBConfirma")->click();
        EXPECT_EQ(db.callsWith(kChecagemToken).size(), perdida ? 1u : 0u);
        EXPECT_EQ(operador.last(), QString::fromUtf8("O lançamento de caixa foi gravado, mas o código dele não chegou do servidor: "
                                                     "o comprovante não será impresso agora."));
        EXPECT_TRUE(operador.questions().empty()) << "no voucher offered";
        EXPECT_TRUE(f->Gravado);
        EXPECT_EQ(f->result(), QDialog::Accepted);
        EXPECT_EQ(db.committed("exec sp_caixa_lancamento_json"), 1);
        EXPECT_EQ(db.callsWith("exec sp_caixa_lancamento_json").size(), 1u);
    }
}

// A movement without release, and a new release request, through every case
// of a lost answer; the operator's next move in the same dialog (whose fields
// stay as sent), in the dialog opened again or in a second one. The
// write's token tells the outcome and keeps the movement's code (the
// request's status and number); one movement (one request) on the server,
// the operator told. A new opening is a new movement: finding the earlier
// one (or its request) written only then, it sends nothing, says so and stays.
TEST_F(Movimento, AMovementOrRequestWhoseAnswerWasLostIsReadBackAndMadeOnce)
{
    for (const bool liberacao : {false, true})
        for (const PerdaCaso& c : PerdaTabela()) {
            SCOPED_TRACE(std::string(liberacao ? "request: " : "movement: ") + PerdaCasoNome(c));
            Db::PendentesLimpar();
            std::unique_ptr<TFRetiradaCaix> anterior;
            f = std::make_unique<TFRetiradaCaix>();
            db.clearCalls();
            operador.clear();
            const char* escrita = liberacao ? "INSERT INTO LIBERACAO_PROCESSOS" : "exec sp_caixa_lancamento_json";
            // The request is approved at once (the user holds the right); its
            // token keeps that status and its number, a movement's its code.
            db.on("@json NVARCHAR(max)=").row(kLote, {"S", 41, ""});
            c.armar(db, liberacao ? db.on(escrita).row(kLote, {"S", 41, ""}).valor("S|41") : db.on(escrita).row({"codigo"}, {981}), QString());
            operador.setDefaultAnswer(false);
            const auto preencher = [&](const char* doc) {
                abrir();
                escolher("cxTipoMov", "RETIRADA LIBERADA");
                pagamento("DINHEIRO", "20", true);
                cabecalho(QString::fromUtf8("Pago a \"D'Ávila\""), doc);
                botao("BBConfirma")->click();
            };
            preencher("1234");
            if (c.desfecho != PerdaDesfecho::Gravada) {
                EXPECT_TRUE(f->isVisible());
                EXPECT_FALSE(f->Gravado);
                // While the outcome is unknown, what was sent cannot be changed (nor
                // once an approved request holds the document).
                EXPECT_EQ(texto("cxDocumento")->isEnabled(), liberacao && c.desfecho != PerdaDesfecho::Incerta);
                operador.clear();
                if (c.seguinte == PerdaSeguinte::MesmoDialogo) {
                    botao("BBConfirma")->click();
                } else {
                    if (c.seguinte == PerdaSeguinte::OutroDialogo) anterior = std::move(f);
                    f = std::make_unique<TFRetiradaCaix>();
                    // The new dialog is typed again with the same document.
                    preencher("1234");
                }
            }
            EXPECT_EQ(db.callsWith(escrita).size(), c.recusada ? 2u : c.escritas());
            EXPECT_EQ(db.committed(escrita), c.gravadas());
            if (c.conferenciaFalhaDeNovo) {
                EXPECT_EQ(operador.last(), Db::MensagemAindaDesconhecido(liberacao ? QString::fromUtf8("a solicitação de liberação")
                                                                                   : QString::fromUtf8("o lançamento de caixa")));
                EXPECT_FALSE(f->Gravado);
                EXPECT_TRUE(f->isVisible());
                f->close();
                continue;
            }
            if (c.anteriorIgual() && !liberacao) {
                // The earlier movement is this dialog's result, its voucher
                // offered under its own code; the dialog stays for another.
                const QString voucher = QString::fromUtf8("Deseja imprimir o lançamento anterior, código 981?");
                EXPECT_TRUE(operador.texts().join('\n').contains("com os mesmos valores: nada foi enviado agora"))
                    << operador.texts().join('\n').toStdString();
                EXPECT_EQ(operador.questions(), std::vector<QString>{voucher});
                EXPECT_EQ(db.committed("exec sp_caixa_lancamento_json"), 1);
                EXPECT_TRUE(f->Gravado);
                EXPECT_EQ(f->LancamentoCodigo, "981");
                EXPECT_TRUE(f->isVisible());
                f->close();
                continue;
            }
            // The earlier request, approved at once, is told as written and
            // the movement goes on from it.
            if (c.anteriorIgual())
                EXPECT_TRUE(operador.texts().contains(
                    Db::MensagemAnterior(QString::fromUtf8("a solicitação de liberação"), "documento 1234", true)))
                    << operador.texts().join('\n').toStdString();
            EXPECT_EQ(db.committed("exec sp_caixa_lancamento_json"), 1);
            EXPECT_TRUE(f->Gravado);
            EXPECT_EQ(f->LancamentoCodigo, "981");
            EXPECT_EQ(f->result(), QDialog::Accepted);
            if (liberacao) EXPECT_EQ(f->CODLIB, "41");
            f->close();
        }
}

// A movement whose answer was lost and whose check failed; the dialog opened
// again and the same movement confirmed: the first, found recorded only then,
// is told, nothing goes, and its voucher (never offered) is printed under its
// own code, once. Confirm again is a movement of its own, with its own code
// and voucher, and closes the dialog.
TEST_F(Movimento, TheEarlierMovementFoundAtANewOpeningPrintsItsVoucherOnce)
{
    Db::PendentesLimpar();
    db.proc("sp_caixa_lancamento_json").reply([this](const FakeCall&) {
        FakeAnswer a;
        a.columns = {"codigo"};
        a.rows = {{980 + db.committed("exec sp_caixa_lancamento_json")}};
        return a;
    });
    db.on("exec sp_caixa_lancamento_json").row({"codigo"}, {981}).lost().once();
    db.on(kChecagemToken).dropped().once();
    // The release is granted at once (the user holds the right).
    db.on("@json NVARCHAR(max)=").row(kLote, {"S", 41, ""});
    const auto preencher = [&] {
        abrir();
        escolher("cxTipoMov", "RETIRADA LIBERADA");
        pagamento("DINHEIRO", "20", true);
        cabecalho(QString::fromUtf8("Pago a \"D'Ávila\""), "1234");
    };
    preencher();
    botao("BBConfirma")->click();
    ASSERT_TRUE(f->isVisible());
    EXPECT_FALSE(f->Gravado);
    f = std::make_unique<TFRetiradaCaix>();
    operador.clear();
    preencher();
    operador.answer(true);   // the earlier movement's voucher
    botao("BBConfirma")->click();
    EXPECT_EQ(db.callsWith("exec sp_caixa_lancamento_json").size(), 1u);
    EXPECT_EQ(db.committed("exec sp_caixa_lancamento_json"), 1);
    EXPECT_EQ(operador.texts(), QStringList{Db::MensagemAnteriorIgual(QString::fromUtf8("o lançamento de caixa"), "documento 1234")});
    EXPECT_EQ(impressos, std::vector<FinanceiroImpressao>{FinanceiroImpressao::ComprovanteCaixa});
    EXPECT_EQ(codigoImpresso, "981");
    EXPECT_EQ(f->LancamentoCodigo, "981");
    EXPECT_TRUE(f->isVisible());

    operador.clear();
    operador.answer(true);    // this movement's voucher
    operador.answer(false);   // no further movement
    botao("BBConfirma")->click();
    EXPECT_EQ(db.committed("exec sp_caixa_lancamento_json"), 2);
    EXPECT_EQ(operador.questions(),
              (std::vector<QString>{QString::fromUtf8("Deseja imprimir lançamento?"), QString::fromUtf8("Deseja incluir um novo lançamento?")}));
    EXPECT_EQ(impressos.size(), 2u);
    EXPECT_EQ(codigoImpresso, "982");
    EXPECT_EQ(f->LancamentoCodigo, "982");
    EXPECT_EQ(f->result(), QDialog::Accepted);
}

namespace {

// The workstation's journal of one test: the owed steps are kept beside it.
struct MovimentoDiario {
    QTemporaryDir pasta;
    MovimentoDiario() { Db::DiarioAbrir(pasta.filePath(QStringLiteral("Pendencias.json"))); }
    ~MovimentoDiario()
    {
        Db::PendentesLimpar();
        Db::DiarioFechar();
    }
};

// The program started again: memory gone, the journal and the owed steps read
// anew and settled as the start settles them, then the main window's start
// offers what the cash movements owe.
void MovimentoPartir()
{
    Db::DiarioRecarregar();
    PassosDevidos::Acolher();
    Db::DiarioAcertar();
    LancamentosDevidosOferecer();
}

} // namespace

// The voucher a movement owes, from before its write goes. Answered, it is
// offered in the dialog; refused, it is owed no more. With the answer lost and
// the program stopped there (the dialog gone with the outcome unknown), the
// next start tells the outcome and offers a recorded movement's voucher once,
// under the code its write's token kept (nothing of the movements read); a
// start that cannot check it leaves it to the cash movement's next opening; a
// movement not recorded owes nothing. A second start offers nothing.
TEST_F(Movimento, AMovementsVoucherIsOfferedOnceEvenAfterTheProgramStopped)
{
    enum class Fim { Respondida, Recusada, Perdida, Derrubada, PerdidaPartidaSemConferir };
    struct Caso {
        const char* nome;
        Fim fim;
        bool gravada;
    };
    const Caso casos[] = {
        {"answered", Fim::Respondida, true},
        {"refused", Fim::Recusada, false},
        {"committed, answer lost, stopped", Fim::Perdida, true},
        {"dropped before its commit, stopped", Fim::Derrubada, false},
        {"committed, answer lost, stopped, the start cannot check it", Fim::PerdidaPartidaSemConferir, true},
    };
    const QString anterior = QString::fromUtf8("Deseja imprimir o lançamento anterior, código 981?");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const MovimentoDiario diario;
        f = std::make_unique<TFRetiradaCaix>();
        db.clearCalls();
        operador.clear();
        impressos.clear();
        codigoImpresso.clear();
        const bool parada = c.fim != Fim::Respondida && c.fim != Fim::Recusada;
        FakeRule& escrita = db.on("exec sp_caixa_lancamento_json").row({"codigo"}, {981});
        if (c.fim == Fim::Recusada) escrita.error("Caixa fechado");
        else if (c.fim == Fim::Derrubada) escrita.dropped(QStringLiteral("HYT00"));
        else if (parada) escrita.lost();
        escrita.once();
        // The stopped program never saw its outcome.
        if (parada) db.on(kChecagemToken).dropped().once();
        operador.setDefaultAnswer(false);
        retiradaPreencher();
        botao("BBConfirma")->click();
        EXPECT_EQ(db.callsWith("exec sp_caixa_lancamento_json").size(), 1u);
        EXPECT_EQ(db.committed("exec sp_caixa_lancamento_json"), c.gravada ? 1 : 0);
        EXPECT_EQ(operador.questions().size(), c.fim == Fim::Respondida ? 2u : 0u);
        // Owed while its outcome is unknown, with its write's token.
        ASSERT_EQ(PassosDevidos::Listar("caixa.comprovante").size(), parada ? 1u : 0u);
        f.reset();

        const size_t antes = db.calls().size();
        operador.clear();
        operador.answer(true);   // the voucher is printed
        if (c.fim == Fim::PerdidaPartidaSemConferir) {
            db.on(kChecagemToken).dropped().then().dropped().once();
            MovimentoPartir();
            EXPECT_TRUE(operador.questions().empty());
            EXPECT_TRUE(operador.texts().join('\n').contains(QString::fromUtf8(
                "O comprovante do lançamento de caixa, documento 1234, será oferecido quando o servidor puder dizer se ele foi gravado.")))
                << operador.texts().join('\n').toStdString();
            ASSERT_EQ(PassosDevidos::Listar("caixa.comprovante").size(), 1u);
            // The cash movement opened.
            LancamentosDevidosOferecer();
        } else {
            MovimentoPartir();
        }
        const bool devida = parada && c.gravada;
        EXPECT_EQ(operador.questions(), devida ? std::vector<QString>{anterior} : std::vector<QString>{});
        if (parada)
            EXPECT_TRUE(operador.texts().join('\n').contains(QString::fromUtf8(c.gravada ? "foi gravado" : "não foi gravado")))
                << operador.texts().join('\n').toStdString();
        EXPECT_EQ(impressos.size(), devida ? 1u : 0u);
        EXPECT_EQ(codigoImpresso, devida ? "981" : "");
        // The code is the one its token kept: nothing of the movements is read or sent.
        for (size_t i = antes; i < db.calls().size(); ++i) {
            const QString sql = db.calls()[i].sql;
            EXPECT_FALSE(sql.contains("sp_caixa_lancamento_json") || sql.contains("CAIXA_FRENTE")) << sql.toStdString();
        }
        EXPECT_TRUE(PassosDevidos::Listar("caixa.comprovante").empty());

        operador.clear();
        MovimentoPartir();
        EXPECT_TRUE(operador.questions().empty()) << "offered once";
        EXPECT_EQ(impressos.size(), devida ? 1u : 0u);
    }
}

// The owed-steps file cannot be read when the movement is confirmed: its
// voucher cannot be kept as owed, so the movement is not sent. The operator
// reads why and the dialog stays as typed; once the file can be read,
// "Confirmar" records the movement once and offers its voucher.
TEST_F(Movimento, AMovementWhoseVoucherCannotBeKeptIsNotSent)
{
    const MovimentoDiario diario;
    retiradaPreencher();
    // A folder where the file stands: it cannot be read.
    ASSERT_TRUE(QDir().mkpath(PassosDevidos::Arquivo()));
    botao("BBConfirma")->click();
    EXPECT_TRUE(gravado().isEmpty()) << "the movement went with its voucher not kept";
    ASSERT_EQ(operador.texts().size(), 1) << operador.texts().join('|').toStdString();
    EXPECT_TRUE(operador.last().startsWith(QString::fromUtf8("Nada foi enviado: Os passos pendentes desta estação"))) << operador.last().toStdString();
    EXPECT_TRUE(operador.questions().empty());
    EXPECT_FALSE(f->Gravado);
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->Entrada->isEnabled());
    EXPECT_TRUE(botao("BBConfirma")->isEnabled());
    EXPECT_EQ(f->GradePagamentos->linhas(), 1);

    ASSERT_TRUE(QDir(PassosDevidos::Arquivo()).removeRecursively());
    operador.clear();
    operador.answer(false);   // no voucher
    operador.answer(false);   // no further movement
    botao("BBConfirma")->click();
    EXPECT_EQ(db.callsWith("exec sp_caixa_lancamento_json").size(), 1u);
    EXPECT_EQ(operador.questions().front(), QString::fromUtf8("Deseja imprimir lançamento?"));
    EXPECT_TRUE(PassosDevidos::Listar("caixa.comprovante").empty()) << "offered: owed no more";
    EXPECT_EQ(f->result(), QDialog::Accepted);
}

// A new request filed with its answer lost and its check failed; the dialog
// cancelled; the supervisor answers meanwhile (it no longer awaits), the
// dialog is opened again and the same movement confirmed: the request is
// found filed only now. No second request is filed: it is told as written,
// the supervisor's answer is asked about that request (41), and the movement
// goes once on release; refused, the banner stays and nothing is recorded.
TEST_F(Movimento, ARequestFoundFiledAtANewOpeningIsTheOneTheSupervisorIsAskedAbout)
{
    const QString aguardando = QString::fromUtf8("Este lançamento necessita de liberação, aguardando liberação!");
    for (const char* status : {"S", "N"}) {
        SCOPED_TRACE(status);
        const bool liberada = status == std::string("S");
        Db::PendentesLimpar();
        f = std::make_unique<TFRetiradaCaix>();
        db.clearCalls();
        operador.clear();
        db.on("@json NVARCHAR(max)=").row(kLote, {"A", 41, aguardando}).valor("A|41").lost().once();
        db.on(kChecagemToken).dropped().once();
        db.proc("SP_LIBERCAO_MENSAGEM").row({"MEN", "STATUS", "COD"}, {"Pedido", "L", 1}).outputs({{"CHE", status}});
        int seguido = 0;
        operador.onModal("TFSolicitLiberacao", [&](QDialog& d) {
            ++seguido;
            EXPECT_EQ(SolicitLiberacao.SolicitLibCodigo, 41);
            static_cast<TFSolicitLiberacao&>(d).FormShow();
            return int(QDialog::Accepted);
        });
        operador.setDefaultAnswer(false);
        liberadaPreencher();
        botao("BBConfirma")->click();
        ASSERT_FALSE(f->Gravado);
        EXPECT_EQ(seguido, 0);
        botao("BBCancela")->click();

        f = std::make_unique<TFRetiradaCaix>();
        operador.clear();
        liberadaPreencher();
        botao("BBConfirma")->click();
        EXPECT_EQ(db.callsWith("INSERT INTO LIBERACAO_PROCESSOS").size(), 1u) << "no second request";
        EXPECT_TRUE(operador.texts().contains(Db::MensagemAnterior(QString::fromUtf8("a solicitação de liberação"), "documento 1234", true)))
            << operador.texts().join('\n').toStdString();
        EXPECT_EQ(seguido, 1);
        EXPECT_EQ(f->CODLIB, "41");
        EXPECT_EQ(db.committed("exec sp_caixa_lancamento_json"), liberada ? 1 : 0);
        EXPECT_EQ(f->Gravado, liberada);
        EXPECT_EQ(f->LBNaoAprovado->isVisible(), !liberada);
        EXPECT_EQ(f->isVisible(), !liberada);
        f->close();
    }
}

// Movement (or request) A of document 1234 loses its answer; the operator
// cancels, opens the dialog again and confirms movement B of document 1235.
// B is sent as a write of its own and gets its own code (and its own request);
// A's outcome is told in its own words, never taken for B: A's voucher is not
// offered, A's request is not adopted.
TEST_F(Movimento, AnotherDocumentAfterAnUnknownOneIsSentAsItsOwn)
{
    for (const bool liberacao : {false, true})
        for (const PerdaCaso& c : PerdaTabelaOutroDocumento()) {
            SCOPED_TRACE(std::string(liberacao ? "request: " : "movement: ") + PerdaCasoNome(c));
            Db::PendentesLimpar();
            f = std::make_unique<TFRetiradaCaix>();
            db.clearCalls();
            operador.clear();
            const char* escrita = liberacao ? "INSERT INTO LIBERACAO_PROCESSOS" : "exec sp_caixa_lancamento_json";
            // The server numbers each movement and request above the last one it holds.
            db.proc("sp_caixa_lancamento_json").reply([this](const FakeCall&) {
                FakeAnswer a;
                a.columns = {"codigo"};
                a.rows = {{980 + db.committed("exec sp_caixa_lancamento_json")}};   // this one counted
                return a;
            });
            db.on("@json NVARCHAR(max)=").reply([this](const FakeCall&) {
                FakeAnswer a;
                a.columns = kLote;
                a.rows = {{"S", 40 + db.committed("INSERT INTO LIBERACAO_PROCESSOS"), ""}};
                return a;
            });
            // A is numbered 981 (its token keeps the code).
            c.armar(db, liberacao ? db.on(escrita).valor("S|41") : db.on(escrita).row({"codigo"}, {981}), QString());
            operador.setDefaultAnswer(false);
            const auto preencher = [&](const char* doc, const char* valor) {
                abrir();
                escolher("cxTipoMov", liberacao ? "RETIRADA LIBERADA" : "RETIRADA");
                pagamento("DINHEIRO", valor, true);
                cabecalho(QString::fromUtf8("Pago a \"D'Ávila\""), doc);
                if (!liberacao) f->CentroCusto->limpar();
                botao("BBConfirma")->click();
            };
            preencher("1234", "20");
            if (c.desfecho == PerdaDesfecho::Gravada) {
                EXPECT_EQ(f->LancamentoCodigo, "981");
            } else {
                EXPECT_FALSE(f->Gravado);
                botao("BBCancela")->click();
            }
            f = std::make_unique<TFRetiradaCaix>();
            operador.clear();
            operador.answer(true);   // B's voucher is printed
            operador.answer(false);  // and the dialog closes
            impressos.clear();
            codigoImpresso.clear();
            preencher("1235", "35");

            EXPECT_EQ(db.callsWith(escrita).size(), c.escritas());
            EXPECT_EQ(db.committed(escrita), c.gravadas());
            if (c.conferenciaFalhaDeNovo) {
                EXPECT_EQ(operador.texts(), QStringList{Db::MensagemAindaDesconhecido(
                                                liberacao ? QString::fromUtf8("a solicitação de liberação")
                                                          : QString::fromUtf8("o lançamento de caixa"))});
                EXPECT_FALSE(f->Gravado);
                EXPECT_TRUE(codigoImpresso.isEmpty());
                f->close();
                continue;
            }
            // A's outcome, told once in its own words, where it was still unknown.
            const QString contado = Db::MensagemAnterior(liberacao ? QString::fromUtf8("a solicitação de liberação")
                                                                   : QString::fromUtf8("o lançamento de caixa"),
                                                         "documento 1234", c.commitou);
            EXPECT_EQ(operador.texts().count(contado), c.desfecho == PerdaDesfecho::Incerta ? 1 : 0) << operador.texts().join(" | ").toStdString();
            // B's movement went with B's document and B's code.
            const auto enviados = db.callsWith("exec sp_caixa_lancamento_json");
            ASSERT_FALSE(enviados.empty());
            EXPECT_TRUE(enviados.back().sql.contains("1235"));
            // A's movement is on the server when A was, or when A's request was read back at once.
            const bool aGravado = liberacao ? c.desfecho == PerdaDesfecho::Gravada : c.commitou;
            const QString codigoB = QString::number(981 + (aGravado ? 1 : 0));
            EXPECT_EQ(f->LancamentoCodigo, codigoB);
            EXPECT_EQ(codigoImpresso, codigoB);
            if (liberacao) {
                EXPECT_EQ(f->CODLIB, QString::number(41 + (c.commitou ? 1 : 0)));
                const auto lotes = db.callsWith("INSERT INTO LIBERACAO_PROCESSOS");
                EXPECT_TRUE(lotes.back().sql.contains("@LIB INT=0,"));
                EXPECT_TRUE(lotes.back().sql.contains("1235"));
            }
            EXPECT_EQ(f->result(), QDialog::Accepted);
            f->close();
        }
}

// The set-up's reads refused: the dialog tells it and confirms nothing (no
// till number, no levels); the next opening reads again and works.
TEST_F(Movimento, ARefusedSetUpReadWritesNothing)
{
    for (const char* leitura : {"FROM TIPO_MOV_CAIXA Where CAIVISISN='S'", "QGRAU"}) {
        SCOPED_TRACE(leitura);
        f = std::make_unique<TFRetiradaCaix>();
        db.clearCalls();
        operador.clear();
        db.on(leitura).error("Timeout expired").once();
        abrir();
        EXPECT_TRUE(operador.last().contains("Timeout expired"));
        EXPECT_FALSE(botao("BBConfirma")->isEnabled());
        EXPECT_FALSE(lista("cxTipoMov")->isEnabled());
        f->close();
        EXPECT_TRUE(gravado().isEmpty());

        abrir();
        EXPECT_TRUE(botao("BBConfirma")->isEnabled());
        escolher("cxTipoMov", "RETIRADA LIBERADA");
        pagamento("DINHEIRO", "20", true);
        cabecalho();
        db.on("@json NVARCHAR(max)=").row(kLote, {"S", 41, ""});
        operador.setDefaultAnswer(false);
        botao("BBConfirma")->click();
        EXPECT_EQ(f->CaixaNumero, "3");
        EXPECT_FALSE(gravado().isEmpty());
        f->close();
    }
}

TEST_F(Movimento, RefusedTypeIsReportedAndCanBeChosenAgain)
{
    db.on("DESMOV='RETIRADA'").rows({"CODMOV", "CREDEB", "FORNECSN", "CONTA", "LIBERASN"});
    abrir();
    escolher("cxTipoMov", "RETIRADA");
    EXPECT_EQ(operador.last(), QString::fromUtf8("Tipo de movimentação invalida!"));
    EXPECT_EQ(f->CODMOV, "0");
    EXPECT_EQ(lista("cxFormaPagto")->count(), 0);
    tipo("RETIRADA", 5, "D", "N", "", "N");
    escolher("cxTipoMov", "TRANSFERENCIA");
    escolher("cxTipoMov", "RETIRADA");
    EXPECT_EQ(f->CODMOV, "5");
}

// The release road: the batch answers the request's status, the follow-up
// dialog answers the supervisor's. With the batch's answer lost after its
// commit, its token keeps the status and the number: the road goes on with
// that request, never with another workstation's request of the same
// document and till user numbered above it.
TEST_F(Movimento, ReleaseRequestEachStatus)
{
    struct Caso {
        const char* che;          // the batch's answer
        const char* status;       // the follow-up's answer (nullptr: not opened)
        bool grava;
        bool banner;
    };
    const Caso casos[] = {
        {"S", nullptr, true, false},
        {"A", "S", true, false},
        {"A", "A", false, false},
        {"A", "N", false, true},
        {"N", nullptr, false, true},
        {"C", nullptr, false, true},
    };
    const QString aguardando = QString::fromUtf8("Este lançamento necessita de liberação, aguardando liberação!");
    for (const bool perdida : {false, true})
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(perdida ? "answer lost: " : "") + c.che + "/" + (c.status ? c.status : "-"));
        Db::PendentesLimpar();
        f = std::make_unique<TFRetiradaCaix>();
        db.clearCalls();
        operador.clear();
        FakeRule& lote = db.on("@json NVARCHAR(max)=").row(kLote, {c.che, 41, c.che == std::string("A") ? aguardando : QString()});
        if (perdida) {
            lote.valor(QStringLiteral("%1|41").arg(c.che)).lost().once();
            db.on("CODLIB LIB,LIBESN FROM LIBERACAO_PROCESSOS").row({"LIB", "LIBESN"}, {42, "S"});
        }
        if (c.status) db.proc("SP_LIBERCAO_MENSAGEM").row({"MEN", "STATUS", "COD"}, {"Pedido", "L", 1}).outputs({{"CHE", c.status}});
        int seguido = 0;
        operador.onModal("TFSolicitLiberacao", [&](QDialog& d) {
            ++seguido;
            EXPECT_EQ(SolicitLiberacao.SolicitLibCodigo, 41);
            EXPECT_EQ(SolicitLiberacao.SolicitLibEmpresa, 2);
            EXPECT_EQ(SolicitLiberacao.SolicitLibUsuario, 7);
            static_cast<TFSolicitLiberacao&>(d).FormShow();
            return int(QDialog::Accepted);
        });
        liberadaPreencher();
        operador.setDefaultAnswer(false);
        botao("BBConfirma")->click();

        const auto lotes = db.callsWith("INSERT INTO LIBERACAO_PROCESSOS");
        ASSERT_EQ(lotes.size(), 1u);
        EXPECT_TRUE(lotes[0].sql.contains("@LIB INT=0,@USU INT=7,@json NVARCHAR(max)='{\r\"empcod\": 2,"));
        EXPECT_TRUE(f->MemoLote->toPlainText().startsWith("SET XACT_ABORT ON\ndeclare @EMP INT=2,@LIB INT=0,@USU INT=7,"));
        EXPECT_EQ(f->CODLIB, "41");
        EXPECT_EQ(seguido, c.status ? 1 : 0);
        if (c.status) EXPECT_TRUE(operador.texts().contains(aguardando)) << operador.texts().join('|').toStdString();
        if (perdida) EXPECT_EQ(db.callsWith(kChecagemToken).size(), 1u);
        EXPECT_EQ(!gravado().isEmpty(), c.grava);
        EXPECT_EQ(f->LBNaoAprovado->isVisible(), c.banner);
        EXPECT_EQ(f->LBNaoAprovado->text(), QString::fromUtf8("Lancamento não aprovado"));
        EXPECT_EQ(f->BBConfirma->isEnabled(), !c.banner);
        EXPECT_EQ(f->isVisible(), !c.grava);
        // While the request holds the document, the entry cannot change it.
        if (!c.grava) EXPECT_FALSE(f->Entrada->isEnabled());
        f->close();
    }
}

// A request awaiting the supervisor, confirmed again after the supervisor
// refused it ('N') or it was cancelled ('C'): the refresh's batch answers the
// refusal, or commits it with its answer lost. The operator reads the
// server's refusal, never that the request's document was written; the
// movement is not recorded and only "Cancelar" is left.
TEST_F(Movimento, ARequestRefusedMeanwhileIsToldRefusedEvenWithItsAnswerLost)
{
    const QString aguardando = QString::fromUtf8("Este lançamento necessita de liberação, aguardando liberação!");
    for (const char* che : {"N", "C"})
        for (const bool perdida : {false, true}) {
            SCOPED_TRACE(std::string(che) + (perdida ? ", answer lost" : ", answered"));
            Db::PendentesLimpar();
            f = std::make_unique<TFRetiradaCaix>();
            db.clearCalls();
            operador.clear();
            aguardandoConfirmar(aguardando);
            ASSERT_EQ(f->CODLIB, "41");

            FakeRule& refresco = db.on("@LIB INT=41,").row(kLote, {che, 41, ""});
            if (perdida) refresco.lost();
            refresco.once();
            operador.clear();
            botao("BBConfirma")->click();
            const QString ditos = operador.texts().join('|');
            EXPECT_TRUE(ditos.contains(QString::fromUtf8("recusou o documento da solicitação de liberação"))) << ditos.toStdString();
            EXPECT_FALSE(ditos.contains("gravado")) << ditos.toStdString();
            EXPECT_TRUE(gravado().isEmpty());
            EXPECT_FALSE(f->Gravado);
            EXPECT_TRUE(f->LBNaoAprovado->isVisible());
            EXPECT_FALSE(f->BBConfirma->isEnabled());
            EXPECT_TRUE(f->isVisible());
            f->close();
        }
}

TEST_F(Movimento, ConfirmingAgainWhileAwaitingRefreshesTheSameRequest)
{
    aguardandoConfirmar();
    EXPECT_TRUE(gravado().isEmpty());

    db.on("@json NVARCHAR(max)=").row(kLote, {"S", 41, ""});
    operador.setDefaultAnswer(false);
    botao("BBConfirma")->click();
    const auto lotes = db.callsWith("@json NVARCHAR(max)=");
    ASSERT_EQ(lotes.size(), 2u);
    EXPECT_TRUE(lotes[1].sql.contains("@LIB INT=41,"));
    EXPECT_TRUE(lotes[1].sql.contains("UPDATE LIBERACAO_PROCESSOS SET doc_json=@json WHERE CODLIB=@LIB AND EMPCOD=@EMP"));
    EXPECT_FALSE(lotes[1].sql.contains("INSERT INTO"));
    EXPECT_EQ(gravado(), CaixaLancamentoGravarSql(f->CaixaLancamentoMontarTela()));
    EXPECT_EQ(f->result(), QDialog::Accepted);
}

// A request awaiting the supervisor, the dialog closed (or the program
// closed and started again): a dialog opened for the same document finds the
// request on the server and refreshes it, never asking a second time; one
// for another document asks anew.
TEST_F(Movimento, ARequestAwaitingIsRefreshedWhenTheDialogIsOpenedAgain)
{
    // The requests as the server holds them: a new one numbered from 41, awaiting.
    ServidorModelo servidor(db);
    servidor.tabela("LIBERACAO_PROCESSOS", {"CODLIB", "EMPCOD", "USUCOD", "TIPMOV", "LIBESN", "doc_json"}, "CODLIB").proxima = 41;
    const auto documento = [](const QString& sql, const QString& antes) {
        return QRegularExpression(QRegularExpression::escape(antes) + "'((?:[^']|'')*)'").match(sql).captured(1).replace("''", "'");
    };
    servidor.escrita("INSERT INTO LIBERACAO_PROCESSOS", [documento](ServidorModelo::Tabelas& t, const FakeCall& c) {
        t["LIBERACAO_PROCESSOS"].inserir({{"EMPCOD", 2}, {"USUCOD", 7}, {"TIPMOV", 5}, {"LIBESN", "A"},
                                          {"doc_json", documento(c.sql, "@json NVARCHAR(max)=")}});
    });
    servidor.maximo("SELECT TOP 1 CODLIB LIB FROM LIBERACAO_PROCESSOS", "LIBERACAO_PROCESSOS", "CODLIB", "LIB",
                    [documento](const QVariantMap& l, const FakeCall& c) {
                        return l["LIBESN"] == "A" && l["USUCOD"].toInt() == 7 && l["doc_json"].toString() == documento(c.sql, "NVARCHAR(MAX))=");
                    });
    db.on("@json NVARCHAR(max)=").reply([&servidor](const FakeCall&) {
        FakeAnswer a;
        a.columns = kLote;
        a.rows = {{"A", servidor.estado().at("LIBERACAO_PROCESSOS").proxima - 1, ""}};
        return a;
    });
    db.proc("SP_LIBERCAO_MENSAGEM").row({"MEN", "STATUS", "COD"}, {"Pedido", "L", 1}).outputs({{"CHE", "A"}});
    operador.onModal("TFSolicitLiberacao", [](QDialog& d) {
        static_cast<TFSolicitLiberacao&>(d).FormShow();
        return int(QDialog::Accepted);
    });
    const auto confirmar = [&](const char* doc) {
        f = std::make_unique<TFRetiradaCaix>();
        abrir();
        escolher("cxTipoMov", "RETIRADA LIBERADA");
        pagamento("DINHEIRO", "20", true);
        cabecalho(QString::fromUtf8("Pago a \"D'Ávila\""), doc);
        botao("BBConfirma")->click();
        const auto lotes = db.callsWith("@json NVARCHAR(max)=");
        return lotes.empty() ? QString() : lotes.back().sql;
    };
    EXPECT_TRUE(confirmar("1234").contains("@LIB INT=0,"));
    EXPECT_TRUE(gravado().isEmpty());
    f->close();
    Db::PendentesLimpar();   // nothing of the request is kept on the workstation

    const QString mesmo = confirmar("1234");
    EXPECT_TRUE(mesmo.contains("@LIB INT=41,")) << mesmo.toStdString();
    EXPECT_TRUE(mesmo.contains("UPDATE LIBERACAO_PROCESSOS SET doc_json=@json WHERE CODLIB=@LIB AND EMPCOD=@EMP"));
    EXPECT_EQ(f->CODLIB, "41");
    f->close();

    const QString outro = confirmar("1235");
    EXPECT_TRUE(outro.contains("@LIB INT=0,")) << "another document is another request";
    EXPECT_EQ(f->CODLIB, "42");
    EXPECT_EQ(db.committed("INSERT INTO LIBERACAO_PROCESSOS"), 2);
    EXPECT_TRUE(gravado().isEmpty()) << "nothing recorded while awaiting";
}

TEST_F(Movimento, DiagnosticPanelFollowsItsKeys)
{
    abrir();
    QTest::keyClick(f.get(), Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(f->MemoLote->isVisible());
    QTest::keyClick(f.get(), Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(f->MemoLote->isVisible());
    // Enter never closes the dialog.
    QTest::keyClick(f.get(), Qt::Key_Return);
    EXPECT_TRUE(f->isVisible());
}

TEST_F(Movimento, OneLevelTakesFiveDigitsThenTheValue)
{
    db.on("QGRAU").row({"QGRAU", "CAIXA"}, {QVariant(), 0});
    db.on("CONTCENT='00042' and GRAUCENT=1").row({"NOMECENT"}, {"LOJA"});
    abrir();
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    EXPECT_EQ(f->CaixaNumero, "1");
    EXPECT_FALSE(f->CentroCusto->nivel(2)->isVisible());
    escolher("cxTipoMov", "RETIRADA LIBERADA");
    QLineEdit* n1 = f->CentroCusto->nivel(1);
    n1->setFocus();
    QTest::keyClicks(n1, "0004");
    EXPECT_EQ(QApplication::focusWidget(), n1);
    QTest::keyClicks(n1, "2");
    EXPECT_EQ(QApplication::focusWidget(), f->CentroCusto->Valor);
    esperarNiveis();
    EXPECT_EQ(texto("cxDescricaoCentro")->text(), "LOJA");
    EXPECT_TRUE(f->CentroCusto->completo());
    // With level 1 typed, each payment line offers its total to the cost centre.
    pagamento("DINHEIRO", "12,34", true);
    EXPECT_EQ(f->CentroCusto->Valor->text(), "12,34");
}

// The sale's dialogs run their set-up once per opening: restored after being
// minimised or hidden and shown again, they send nothing and keep what the
// operator typed and chose; the next opening runs the set-up again. A set-up
// read the server refuses closes the dialog before anything typed can write
// over what it never read.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/paths/Paths.h"
#include "sale/UAlterarParcela.h"
#include "sale/UClienVend.h"
#include "sale/UCondPagtoCliente.h"
#include "sale/UConfVenda.h"
#include "sale/UDMPE.h"
#include "sale/UObserv.h"
#include "sale/UVendaEstado.h"
#include "tests/support/AberturaCaso.h"
#include "tests/support/ModulosTeste.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct AberturaVenda : ::testing::Test {
    std::vector<AberturaCaso> casos();
    FakeDatabase db;
    ScriptedResponder operador;
    SessaoNova sessao;
    ModuloGlobal<TDM1> dm{DM1};
    ModuloGlobal<TDMPE> pe{DMPE};
    QTemporaryDir pasta;
    QString programa = Paths::pastaPrograma();

    // Resets every dialog's shared globals so that inputs, results or confirmed flags from an
    // earlier test do not carry over. It then points the program folder at the empty temporary
    // directory and fills the session that the dialogs' statements are built from.
    AberturaVenda()
    {
        VendaEstadoReiniciar();
        AlterarParcelaReiniciar();
        ClienVendReiniciar();
        CondPagtoClienteReiniciar();
        ConfVendaReiniciar();
        ObservReiniciar();
        // No postal-code service is reached from these dialogs.
        Paths::definirPastaPrograma(pasta.path());
        // These values reappear in the expected SQL. Company 2 and order 15 give, for example,
        // "PEDIDO=15 and EMPCODIGO=2", and the order 15 shows up as a bind of the short-stock
        // query.
        Sessao.EmpresaCodigo = 2;
        Sessao.UsuarioCodigo = 7;
        Sessao.VendaPedido = QStringLiteral("15");
        Sessao.ClientePadrao = QStringLiteral("1");
    }
    // programa was read before the constructor body ran, so it holds the folder as it was before
    // this test, and that folder comes back whatever the test did.
    ~AberturaVenda() override { Paths::definirPastaPrograma(programa); }

    // Looks up a child by object name and type. A missing or differently typed widget records a
    // non-fatal failure naming it, and the caller then gets null.
    template <class T> static T* w(QDialog& d, const char* nome)
    {
        T* r = d.findChild<T*>(QLatin1String(nome));
        EXPECT_NE(r, nullptr) << nome;
        return r;
    }
    // Ctrl+A selects what the field holds, so the typed text replaces it instead of being
    // appended. For example, "10" becomes "123", not "10123".
    static void trocar(QWidget* e, const char* texto)
    {
        e->setFocus();
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(e, QString::fromUtf8(texto));
    }
    // Down on a focused combo box moves one entry on. In a list of BOLETO, CARTAO and CREDITO, it
    // goes from CARTAO to CREDITO.
    static void descer(QWidget* w)
    {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Down);
    }
};

} // namespace

// Each dialog as its caller opens it, with what the operator does in it.
std::vector<AberturaCaso> AberturaVenda::casos()
{
    // Each case gives, in order: its name, the rules the fake server and globals start with, the
    // factory, the set-up statement that marks an opening, the operator's moves, the check after a
    // second show, an empty seventh slot, and the check after a new opening.
    return {
        {"instalment edit",
         [this] {
             // The dialog edits instalment 2 of 3 of a total of 100, currently paid by CARTAO. The
             // "2" expected later in cxTextEdit1 comes from AlterarParcelaNumero.
             AlterarParcela.AlterarParcelaPedido = "15";
             AlterarParcela.AlterarParcelaEmpresa = "2";
             AlterarParcela.AlterarParcelaNumero = 2;
             AlterarParcela.AlterarParcelaQuantidade = 3;
             AlterarParcela.AlterarParcelaUltima = 3;
             AlterarParcela.AlterarParcelaTotal = Money(100);
             AlterarParcela.AlterarParcelaForma = "CARTAO";
             // Three forms in this order put CARTAO at index 1, so a single Down lands on CREDITO.
             db.on("Select FORMPAGTIPO from FORMA_PAGTO").rows({"FORMPAGTIPO"}, {{"BOLETO"}, {"CARTAO"}, {"CREDITO"}});
         },
         [] {
             // The payment page hands the row's due date and amount to the fields.
             auto f = std::make_unique<TFAlterarParcela>();
             f->cxDateEdit1->setDate(QDate(2024, 3, 1));
             f->cxCurrencyEdit1->setText("33,33");
             return f;
         },
         "Select FORMPAGTIPO from FORMA_PAGTO",
         [](QDialog& d) {
             descer(w<QComboBox>(d, "cxComboBox1"));
             ASSERT_EQ(w<QComboBox>(d, "cxComboBox1")->currentText(), "CREDITO");
             trocar(w<QLineEdit>(d, "cxCurrencyEdit1"), "40,00");
         },
         [](QDialog& d) {
             EXPECT_EQ(w<QComboBox>(d, "cxComboBox1")->currentText(), "CREDITO");
             EXPECT_EQ(w<QLineEdit>(d, "cxCurrencyEdit1")->text(), "40,00");
         },
         nullptr,
         [](QDialog& d) {
             // A new opening selects the stored form CARTAO again, dropping the operator's
             // CREDITO. The instalment was never confirmed, so the flag stays false.
             EXPECT_EQ(w<QComboBox>(d, "cxComboBox1")->currentText(), "CARTAO");
             EXPECT_EQ(w<QLineEdit>(d, "cxTextEdit1")->text(), "2");
             EXPECT_FALSE(AlterarParcela.AlterarParcelaConfirmado);
         }},
        {"delivery data of the walk-in sale",
         [this] {
             // The customer 1 equals the CLIENT that PARAMPROG returns, so this is the walk-in
             // sale. Its delivery data is read from the sale's own row for order 77 and company 2.
             ClienVend.ClienVendCliente = 1;
             ClienVend.ClienVendPedido = 77;
             db.on("SELECT CLIENT FROM PARAMPROG").row({"CLIENT"}, {1});
             db.on("FROM SAIDA_CLIENTE WHERE PEDIDO=77 AND EMPCODIGO=2")
                 .row({"ENDERECO", "CEP", "BAIRRO", "CIDADE", "UF", "FONE1", "CEL", "EMAIL", "NUMERO", "PONT_REF", "COMP", "IBGE", "ENDTIP", "ENDDES"},
                      {"RUA A", "01001-000", "CENTRO", "SAO PAULO", "SP", "1133334444", "11999998888", "a@b.com", "10", "", "", 0, 0, ""});
         },
         [] { return std::make_unique<TFClienVend>(); }, "SELECT CLIENT FROM PARAMPROG",
         [](QDialog& d) {
             // NUMERO "10" from the delivery row fills cxTextEdit6 before the operator overwrites
             // it with "123".
             ASSERT_EQ(w<QLineEdit>(d, "cxTextEdit6")->text(), "10");
             trocar(w<QLineEdit>(d, "cxTextEdit6"), "123");
         },
         [](QDialog& d) { EXPECT_EQ(w<QLineEdit>(d, "cxTextEdit6")->text(), "123"); }, nullptr,
         [this](QDialog& d) {
             // The new opening must send the delivery read again, and it brings the number back to
             // the server's "10".
             EXPECT_FALSE(db.callsWith("FROM SAIDA_CLIENTE WHERE PEDIDO=77").empty());
             EXPECT_EQ(w<QLineEdit>(d, "cxTextEdit6")->text(), "10");
             EXPECT_FALSE(ClienVend.ClienVendConfirmado);
         }},
        {"customer's payment terms",
         [this] {
             CondPagtoCliente.CondPagtoClienteCliente = "42";
             db.on("from CONDPAG where LIBERADO").rows({"CONDPAG", "CONDPAGDESC"}, {{4, "30/60"}, {5, "30/60/90"}});
             db.on("from PARAM_DIA_VENCIMENTO").rows({"DIAVEN", "DIAFEC"}, {{10, 25}, {20, 5}});
             // No saved terms for customer 42, so the dialog opens with nothing chosen.
             db.on("from CLIENTE_PAG")
                 .rows({"CLIECODIGO", "CODPAG", "DIAPAG", "PRASOP", "FORPAG", "TIPFAT", "CONDPAG", "NFSN", "CONDPAGDESC", "DATLAN"}, {});
         },
         [] { return std::make_unique<TFCondPagtoCliente>(); }, "from CLIENTE_PAG",
         [](QDialog& d) {
             // Panel1 must be showing before the lookups inside it are used. With nothing chosen,
             // one Down picks the first due day, 10.
             QTest::mouseClick(w<QPushButton>(d, "cxButton3"), Qt::LeftButton);   // "Fechamento mensal"
             ASSERT_TRUE(w<QWidget>(d, "Panel1")->isVisible());
             descer(w<QComboBox>(d, "cxLookupComboBox2"));
             descer(w<QComboBox>(d, "cxLookupComboBox13"));
             ASSERT_EQ(w<QComboBox>(d, "cxLookupComboBox2")->currentText(), "10");
         },
         [](QDialog& d) {
             EXPECT_TRUE(w<QWidget>(d, "Panel1")->isVisible());
             EXPECT_EQ(w<QComboBox>(d, "cxLookupComboBox2")->currentText(), "10");
         },
         nullptr,
         [](QDialog& d) {
             // A new opening hides the panel and clears both lookups back to index -1.
             EXPECT_FALSE(w<QWidget>(d, "Panel1")->isVisible());
             EXPECT_EQ(w<QComboBox>(d, "cxLookupComboBox2")->currentIndex(), -1);
             EXPECT_EQ(w<QComboBox>(d, "cxLookupComboBox13")->currentIndex(), -1);
         }},
        {"products short of stock",
         [this] {
             // TINTA is short (5 asked, 2 in stock, 3 in transfer) and so is VERNIZ (2 asked, none
             // held). The withdrawal query only has a row for product 77, so moving to VERNIZ
             // leaves cxGrid2 empty.
             ConfVenda.ConfVendaConfirmar = true;
             db.on("declare @PED INT=").rows({"PROCOD", "ITEM", "PRODCODBARRA", "PRODNOME", "qtd", "est", "transf"},
                                             {{77, 4, "789", "TINTA", "5", "2", "3"}, {78, 5, "790", "VERNIZ", "2", "0", "0"}});
             db.on("Select PROCOD,QUARET").rows({"PROCOD", "QUARET", "QUAEST", "DEPONOME", "DEPCOD"}, {{77, "3", "3", "LOJA D'OESTE", 4}});
         },
         [] { return std::make_unique<TFConfVenda>(); }, "declare @PED INT=",
         [](QDialog& d) {
             auto* g = w<QTableView>(d, "cxGrid1");
             g->setFocus();
             // The grid may open with no current cell; row 0 is made current so that one Down
             // reaches row 1, VERNIZ.
             if (!g->currentIndex().isValid()) g->setCurrentIndex(g->model()->index(0, 0));
             QTest::keyClick(g, Qt::Key_Down);
             ASSERT_EQ(g->currentIndex().row(), 1);
             ASSERT_EQ(w<QTableView>(d, "cxGrid2")->model()->rowCount(), 0);   // VERNIZ has no withdrawal
         },
         [](QDialog& d) { EXPECT_EQ(w<QTableView>(d, "cxGrid1")->currentIndex().row(), 1); }, nullptr,
         [this](QDialog& d) {
             // The set-up read is bound with the session's order 15, and a fresh opening shows
             // both short items again.
             EXPECT_TRUE(db.callsWith("declare @PED INT=").at(0).binds.contains(15));
             EXPECT_TRUE(w<QPushButton>(d, "BBConfirmar")->isVisible());
             EXPECT_EQ(w<QTableView>(d, "cxGrid1")->model()->rowCount(), 2);
         }},
    };
}

// Every case goes through the shared AberturaConferir, using this fixture's fake database and
// scripted operator.
TEST_F(AberturaVenda, ASecondShowChangesNothingAndANewOpeningRunsTheSetUpAgain)
{
    for (const AberturaCaso& c : casos()) AberturaConferir(c, db, operador);
}

TEST_F(AberturaVenda, AFailingSetUpIsToldOnceAndTriedAgainOnlyByTheNextOpening)
{
    // *c.preparo is the first character of the set-up statement. A case with an empty statement
    // has no read to fail and is skipped.
    for (const AberturaCaso& c : casos())
        if (*c.preparo) AberturaFalhaConferir(c, db, operador);
}

namespace {

// A dialog whose set-up read the server refuses, and the operator's moves
// towards a write: run once with the read answered (the moves write) and
// once refused (they write nothing).
struct LeituraCaso {
    const char* nome;
    std::function<void(FakeDatabase&)> servidor;   // what the server holds
    const char* recusada;                           // the set-up read the server refuses
    // Builds a new dialog for each of the two runs, so nothing from the answered run is reused
    // when the read is refused.
    std::function<std::unique_ptr<QDialog>()> criar;
    // The moves that lead to a write: typing and confirming, or choosing and saving.
    std::function<void(QDialog&)> operar;
    QStringList escritas;                           // what those moves send when the read worked
};

} // namespace

TEST_F(AberturaVenda, ARefusedSetUpReadIsToldAndTheDialogClosesWritingNothing)
{
    const QStringList endereco{"ENDERECO", "CEP", "BAIRRO", "CIDADE", "UF", "FONE1", "CEL", "EMAIL", "NUMERO", "PONT_REF", "COMP",
                               "IBGE", "ENDTIP", "ENDDES"};
    // The walk-in case again: customer 1 matches PARAMPROG's CLIENT, and the address read is for
    // order 77. Two cases refuse a different one of these two reads.
    auto avulsa = [endereco](FakeDatabase& db) {
        ClienVend.ClienVendCliente = 1;   // the walk-in customer
        ClienVend.ClienVendPedido = 77;
        db.on("SELECT CLIENT FROM PARAMPROG").row({"CLIENT"}, {1});
        db.on("FROM SAIDA_CLIENTE WHERE PEDIDO=77 AND EMPCODIGO=2")
            .row(endereco, {"RUA A", "01001-000", "CENTRO", "SAO PAULO", "SP", "1133334444", "", "", "10", "", "", 0, 0, ""});
    };
    // When both reads are answered, typing a phone number and confirming sends an UPDATE of
    // SAIDA_CLIENTE.
    auto telefone = [](QDialog& d) {
        trocar(w<QLineEdit>(d, "cxMaskEdit2"), "11999998888");
        QTest::mouseClick(w<QPushButton>(d, "BBConfirmar"), Qt::LeftButton);
    };
    auto termos = [](FakeDatabase& db) {
        CondPagtoCliente.CondPagtoClienteCliente = "42";
        db.on("from CONDPAG where LIBERADO").rows({"CONDPAG", "CONDPAGDESC"}, {{4, "30/60"}});
        db.on("from PARAM_DIA_VENCIMENTO").rows({"DIAVEN", "DIAFEC"}, {{10, 25}});
        db.on("from CLIENTE_PAG")
            .rows({"CLIECODIGO", "CODPAG", "DIAPAG", "PRASOP", "FORPAG", "TIPFAT", "CONDPAG", "NFSN", "CONDPAGDESC", "DATLAN"}, {});
    };
    // With no saved terms, choosing "Avista" and saving inserts a new CLIENTE_PAG row for customer
    // 42.
    auto avista = [](QDialog& d) {
        QTest::mouseClick(w<QPushButton>(d, "cxButton1"), Qt::LeftButton);   // "Avista"
        QTest::mouseClick(w<QToolButton>(d, "Image7"), Qt::LeftButton);      // its save
    };
    // Pairs of cases share a server and moves but refuse different set-up reads, so each read is
    // shown on its own to stop the write.
    const std::vector<LeituraCaso> casos = {
        {"observation",
         [](FakeDatabase& db) {
             Observ.ObservVendaPedido = "15";
             db.on("SELECT SAIDOBS").row({"SAIDOBS"}, {"Portao azul"});
         },
         "SELECT SAIDOBS from SAIDA Where PEDIDO=15",
         [] { return std::make_unique<TFObserv>(); },
         [](QDialog& d) {
             trocar(w<QPlainTextEdit>(d, "cxMemo1"), "Entregar de manha");
             QTest::mouseClick(w<QToolButton>(d, "BBConfirmar"), Qt::LeftButton);
         },
         {"update SAIDA Set SAIDOBS='Entregar de manha' Where PEDIDO=15 and EMPCODIGO=2"}},
        {"walk-in sale's address", avulsa, "FROM SAIDA_CLIENTE WHERE PEDIDO=77", [] { return std::make_unique<TFClienVend>(); },
         telefone, {"UPDATE SAIDA_CLIENTE SET ENDERECO=@END"}},
        {"the walk-in customer's code", avulsa, "SELECT CLIENT FROM PARAMPROG", [] { return std::make_unique<TFClienVend>(); },
         telefone, {"UPDATE SAIDA_CLIENTE SET ENDERECO=@END"}},
        {"customer's terms", termos, "from CLIENTE_PAG", [] { return std::make_unique<TFCondPagtoCliente>(); }, avista,
         {"INSERT INTO CLIENTE_PAG(CLIECODIGO,CODPAG,DIAPAG,FORPAG,TIPFAT,CONDPAG,NFSN)VALUES(42,1,null,0,1,null,'N')"}},
        {"conditions of the customer's terms", termos, "from CONDPAG where LIBERADO",
         [] { return std::make_unique<TFCondPagtoCliente>(); }, avista, {"INSERT INTO CLIENTE_PAG("}},
    };
    // Anything a dialog could write: none of it may go after a refused read.
    const QStringList gravacoes{"update SAIDA", "SAIDA_CLIENTE SET", "INSERT INTO SAIDA_CLIENTE", "DELETE FROM SAIDA_CLIENTE",
                                "INSERT INTO CLIENTE_ENDERECO", "UPDATE CLIENTE_ENDERECO", "INSERT INTO CLIENTE_PAG",
                                "UPDATE CLIENTE_PAG", "DELETE FROM CLIENTE_PAG"};
    // Every case runs twice: first answered, which proves the moves really do write, then refused,
    // which proves they then write nothing.
    for (const LeituraCaso& c : casos) {
        for (const bool recusar : {false, true}) {
            SCOPED_TRACE(std::string(c.nome) + (recusar ? ", read refused" : ", read answered"));
            // Clears the ClienVend globals, the fake database's rules and calls, and the
            // operator's script and messages. Without this, a confirmed flag or a rule from the
            // previous run could mask this one.
            ClienVendReiniciar();
            db.clearRules();
            db.clearCalls();
            operador.clear();
            c.servidor(db);
            // The refusal is added after the server's rules and reports "Timeout expired", the
            // text the message is later checked for.
            if (recusar) db.on(QString::fromUtf8(c.recusada)).error(QStringLiteral("Timeout expired"));
            std::unique_ptr<QDialog> f = c.criar();
            bool visivel = false;
            // Registered by the dialog's class name, so it runs when the modal layer executes this
            // dialog. The two event passes let a close that is queued while the first batch is
            // handled take effect before visibility is read.
            operador.onModal(QString::fromLatin1(f->metaObject()->className()), [&](QDialog& d) {
                d.show();
                QCoreApplication::processEvents();
                QCoreApplication::processEvents();
                visivel = d.isVisible();
                // The operator works only on a window that is there.
                if (visivel) c.operar(d);
                // A dialog the moves did not close is rejected, so the modal run returns and
                // d.result() holds the outcome.
                if (d.isVisible()) d.reject();
                return d.result();
            });
            const int resultado = ui::ModalExecutar(*f);
            const QStringList enviados = db.statements();
            // Answered: the window showed, the moves accepted it, no message was raised, and each
            // expected statement appears somewhere in everything sent.
            if (!recusar) {
                EXPECT_TRUE(visivel);
                EXPECT_EQ(resultado, int(QDialog::Accepted));
                EXPECT_TRUE(operador.messages().empty()) << operador.last().toStdString();
                for (const QString& e : c.escritas)
                    EXPECT_TRUE(enviados.join('\n').contains(e)) << e.toStdString() << "\n" << enviados.join('\n').toStdString();
                continue;
            }
            // Refused: the window closed before the operator could act. Exactly one message tells
            // the server's error and that the window was closed.
            EXPECT_FALSE(visivel) << "the dialog stayed open without what it writes over";
            EXPECT_EQ(resultado, int(QDialog::Rejected));
            ASSERT_EQ(operador.messages().size(), 1u);
            EXPECT_TRUE(operador.last().contains(QStringLiteral("Timeout expired"))) << operador.last().toStdString();
            EXPECT_TRUE(operador.last().contains(QString::fromUtf8("A janela foi fechada"))) << operador.last().toStdString();
            // The comparison ignores case because the write prefixes mix "update" and "UPDATE".
            // Any statement sent that contains one of them fails.
            for (const QString& s : enviados)
                for (const QString& g : gravacoes) EXPECT_FALSE(s.contains(g, Qt::CaseInsensitive)) << s.toStdString();
            EXPECT_FALSE(ClienVend.ClienVendConfirmado);
        }
    }
}

// A registered customer's next address whose read is refused: the fields still
// show the address before, so Confirmar writes to that one, never the fields
// of one address over another.
TEST_F(AberturaVenda, ANextAddressThatCannotBeReadLeavesTheShownOneTheOneWritten)
{
    // Registered customer 42, not the walk-in 1, is on address 1 of a range that runs from 1 to 3.
    ClienVend.ClienVendCliente = 42;
    ClienVend.ClienVendPedido = 77;
    ClienVend.ClienVendEndereco = 1;
    ClienVend.ClienVendPrimeiro = 1;
    ClienVend.ClienVendUltimo = 3;
    db.on("SELECT CLIENT FROM PARAMPROG").row({"CLIENT"}, {1});
    db.on("SELECT ENDDES FROM TIPO_ENDERECO").rows({"ENDDES"}, {{"Entrega"}});
    db.on("AND SEGEND=1").row({"ENDERECO", "BAIRRO", "CIDADE", "UF", "CEP", "FONE1", "CEL", "EMAIL", "NUMERO", "PONT_REF", "COMP", "IBGE",
                               "ENDTIP", "ENDDES"},
                              {"RUA UM", "CENTRO", "SAO PAULO", "SP", "01001-000", "", "11999998888", "", "1", "", "", 3550308, 3, "Entrega"});
    // "Next" finds address 2, but reading address 2 fails with a timeout.
    db.on("and SEGEND>1 order by SEGEND").row({"CLIECODIGO", "SEGEND"}, {42, 2});
    db.on("AND SEGEND=2").error(QStringLiteral("Timeout expired"));
    TFClienVend f;
    operador.onModal("TFClienVend", [&](QDialog& d) {
        d.show();
        QCoreApplication::processEvents();
        // After the one refusal message, the fields must still show address 1's street, "RUA UM".
        QTest::mouseClick(w<QPushButton>(d, "dxBarLargeButton5"), Qt::LeftButton);   // "Próximo"
        EXPECT_EQ(operador.messages().size(), 1u);
        EXPECT_TRUE(operador.last().contains(QStringLiteral("Timeout expired"))) << operador.last().toStdString();
        EXPECT_EQ(w<QLineEdit>(d, "cxTextEdit1")->text(), "RUA UM");
        QTest::mouseClick(w<QPushButton>(d, "BBConfirmar"), Qt::LeftButton);
        return d.result();
    });
    db.clearCalls();
    EXPECT_EQ(ui::ModalExecutar(f), int(QDialog::Accepted));
    // Confirmar sends exactly one address update. It carries the shown street and address 1's key,
    // and the current address stays 1.
    const std::vector<FakeCall> gravadas = db.callsWith("UPDATE CLIENTE_ENDERECO");
    ASSERT_EQ(gravadas.size(), 1u);
    EXPECT_TRUE(gravadas[0].sql.contains("@END='RUA UM'")) << gravadas[0].sql.toStdString();
    EXPECT_TRUE(gravadas[0].sql.trimmed().endsWith("WHERE CLIECODIGO=@CLI AND SEGEND=1")) << gravadas[0].sql.toStdString();
    EXPECT_EQ(ClienVend.ClienVendEndereco, 1);
}

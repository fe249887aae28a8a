// The cheque register: its statements, and the real dialog as the operator
// fills it for a settlement batch.
#include "BaixaServidor.h"
#include "core/Sessao.h"
#include "core/UCadGeral.h"
#include "core/UDM1.h"
#include "finance/UCadCheq.h"
#include "platform/widgets/ValorEdit.h"
#include "tests/support/BancoConferencia.h"
#include "tests/support/FakeDatabase.h"
#include "platform/db/Pendencia.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/Varredura.h"
#include "core/PassosDevidos.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString hoje(int dias = 0) { return QDate::currentDate().addDays(dias).toString("dd/MM/yyyy"); }

TEST(CadCheqSql, TypedTextsAreQuotedAndNumbersParsed)
{
    EXPECT_EQ(CadCheqDuplicadoSql(3, 341, "0001'; drop table X --", "D'Ávila", 123456),
              QString::fromUtf8("Select LANCCHEQ From LANC_CHEQ Where EMPCODIGO=3 and LANCHEQBANCO=341 and "
                                "LANCHEQAGENCIA='0001''; drop table X --' and LANCHEQCONTA='D''Ávila' and LANCHEQNUMCHEQ=123456"));
    EXPECT_EQ(CadCheqNotaSql(3, 900, 4512), "UPDATE LANC_CHEQ SET CODNFE=4512 WHERE EMPCODIGO=3 and LANCCHEQ=900");
    EXPECT_EQ(CadCheqNotaSql(3, 900, std::nullopt), "UPDATE LANC_CHEQ SET CODNFE=null WHERE EMPCODIGO=3 and LANCCHEQ=900");
    EXPECT_EQ(CadCheqVendaSql(77, 3), "Select VENDEDOR from SAIDA Where PEDIDO=77 and EMPCODIGO=3");

    const QDate d(2026, 12, 13);
    EXPECT_EQ(CadCheqTipoPorVencimento(d, d), "A");
    EXPECT_EQ(CadCheqTipoPorVencimento(d.addDays(1), d), "P");
    EXPECT_EQ(CadCheqTipoPorVencimento(d.addDays(-1), d), "P") << "a past date is pre-dated too";
}

class CadCheqTela : public ::testing::Test {
public:
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    std::unique_ptr<TFCadCheq> f;
    // The cheques the register stores (LANC_CHEQ, numbered from 900), for the
    // fiscal note's read-back.
    ServidorModelo servidor{db};

    CadCheqTela()
    {
        servidor.escrita("SP_CADASTRO_CHEQUES_CAIXA",
                         [](ServidorModelo::Tabelas& t, const FakeCall& c) { t["LANC_CHEQ"].inserir(baixa_servidor::ChequeRegistrado(c)); });
        servidor.escrita("UPDATE LANC_CHEQ SET CODNFE=", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const auto m = QRegularExpression(R"(CODNFE=(\w+) WHERE EMPCODIGO=(\d+) and LANCCHEQ=(\d+))").match(c.sql);
            t["LANC_CHEQ"].alterar(
                [&](const QVariantMap& l) {
                    return l["EMPCODIGO"].toString() == m.captured(2) && l["LANCCHEQ"].toString() == m.captured(3);
                },
                {{"CODNFE", m.captured(1) == u"null" ? QVariant() : QVariant(m.captured(1).toLongLong())}});
        });
    }
    void SetUp() override
    {
        servidor.tabela("LANC_CHEQ", {"LANCCHEQ", "EMPCODIGO", "RECEBCHEQ"}, "LANCCHEQ").proxima = 900;
        DM1 = &dm;
        SessaoReiniciar();
        CadCheqReiniciar();
        CadGeralReiniciar();
        Sessao.EmpresaCodigo = 3;
        Sessao.UsuarioCodigo = 7;
        CadCheq.CadCheqInclusao = true;
        CadCheq.CadCheqAcao = "N";
        CadCheq.CadCheqEmpresa = 3;
        CadCheq.CadCheqPedido = "0";
        CadCheq.CadCheqBaixa = "55";
        CadCheq.CadCheqValor = Money(95);
        CadCheq.CadCheqValorInformado = true;
        CadCheq.CadCheqCliente = "11";
        CadCheq.CadCheqClienteNome = "JOSE SILVA";
        db.on("Select BANCO from BANCO WHERE BANCO=341").row({"BANCO"}, {341});
        db.on("Select CLIENOME From CLIENTE Where CLIECODIGO=11").row({"CLIENOME"}, {"JOSE DA SILVA"});
        db.proc("SP_CADASTRO_CHEQUES_CAIXA").outputs({{"LANCCHEQ", 900}, {"CHE", "S"}, {"RES", ""}});
    }
    void TearDown() override
    {
        f.reset();
        CadCheqClientePesquisar = nullptr;
        DM1 = nullptr;
    }
    void abrir()
    {
        f = std::make_unique<TFCadCheq>();
        f->show();
        f->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    }
    // Types into a field and leaves it with Enter, as the operator does.
    static void digitar(QLineEdit* campo, const QString& texto)
    {
        campo->setFocus(Qt::OtherFocusReason);
        campo->selectAll();
        QTest::keyClicks(campo, texto);
        QTest::keyClick(campo, Qt::Key_Return);
    }
    static void escolher(QComboBox* c, const QString& texto)
    {
        c->setFocus(Qt::OtherFocusReason);
        c->setCurrentIndex(c->findText(texto));
        emit c->activated(c->currentIndex());
    }
    // A whole cheque of 95.00 for today from bank 341.
    void preencher()
    {
        digitar(f->EditBanco, "341");
        digitar(f->EditComp, "18");
        digitar(f->EditAgencia, "0001-9");
        digitar(f->EditConta, "12345-6");
        digitar(f->EditNumero, "850123");
        digitar(f->EditSerie, "AA");
        digitar(f->EditVencimento, hoje());
    }
    // A case of a table starts with nothing kept, called or told.
    void recomecar()
    {
        Db::PendentesLimpar();
        f.reset();
        db.clearCalls();
        operador.clear();
        CadCheqReiniciar();
        SetUp();
    }
    FakeCall gravacao() const
    {
        const auto c = db.callsTo("SP_CADASTRO_CHEQUES_CAIXA");
        return c.empty() ? FakeCall{} : c.back();
    }
};

TEST_F(CadCheqTela, OpensForTheBatchsCustomerWithTheAmountStillToReceive)
{
    abrir();
    EXPECT_EQ(f->windowTitle(), "Cadastro de Cheque");
    EXPECT_EQ(f->EditCliente->text(), "11");
    EXPECT_TRUE(f->EditCliente->isReadOnly());
    EXPECT_TRUE(f->EditNome->isReadOnly());
    EXPECT_EQ(f->EditNome->text(), "JOSE SILVA") << "the settlement's name stands over the registry's";
    EXPECT_EQ(f->EditEmitente->text(), "JOSE DA SILVA") << "an own cheque is issued by the customer";
    EXPECT_EQ(f->EditValor->text(), "95,00");
    EXPECT_TRUE(f->EditPedido->text().isEmpty());
    EXPECT_EQ(f->CBSituacao->currentText(), "Caixa");
    EXPECT_EQ(f->CBTipo->currentText(), "A vista");
    EXPECT_EQ(f->CBCheque->currentText(), "Proprio");
    EXPECT_EQ(f->CBNotaFiscal->currentText(), "Sim");
    EXPECT_FALSE(f->LBNominal->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), f->EditBanco);
    EXPECT_FALSE(CadCheq.CadCheqGravou);
}

TEST_F(CadCheqTela, ConfirmStoresTheFieldCodesAndTheFiscalNote)
{
    db.on("Select VENDEDOR from SAIDA Where PEDIDO=77 and EMPCODIGO=3").row({"VENDEDOR"}, {12});
    abrir();
    preencher();
    EXPECT_EQ(f->CBTipo->currentText(), "A vista");
    escolher(f->CBSituacao, "Devolvido");
    escolher(f->CBNotaFiscal, QString::fromUtf8("Não"));
    escolher(f->CBCheque, "Terceiro");
    digitar(f->EditEmitente, "MARIA D'AVILA");
    digitar(f->EditPedido, "77");
    digitar(f->EditNotaFiscal, "4512");
    f->MemoObs->setPlainText("troca'");
    QTest::mouseClick(f->BBConfirmar, Qt::LeftButton);

    EXPECT_TRUE(operador.texts().isEmpty()) << operador.last().toStdString();
    const FakeCall c = gravacao();
    const std::map<QString, QVariant> esperado = {
        {"EMPCODIGO", 3},       {"USUCOD", 7},           {"LANCHEQSITUAC", "DV"},     {"LANCHEQTIPCHEQ", "A"},
        {"LANCHEQPROPTERC", "T"}, {"LANCHEQBANCO", 341}, {"LANCHEQCOMP", 18},         {"LANCHEQAGENCIA", "0001-9"},
        {"LANCHEQCONTA", "12345-6"}, {"LANCHEQNUMCHEQ", 850123}, {"LANCHEQSERIE", "AA"}, {"LANCHEQNOMECHEQ", "MARIA D'AVILA"},
        {"LANCHEQVENC", QDate::currentDate().toString("yyyyMMdd")}, {"LANCHEQOBS", "troca'"}, {"CLIECODIGO", 11},
        {"LANCHEQNOMENOCLIE", "JOSE SILVA"}, {"EXCLUIDO", "S"}, {"PEDIDO", 77}, {"VENDEDOR", 12}, {"INCLUIR", "S"},
        {"RECEBCHEQ", 55},      {"CAIREC", 0},           {"FORPAG", 1},
    };
    for (const auto& [nome, valor] : esperado) EXPECT_EQ(c.input(nome).toString(), valor.toString()) << nome.toStdString();
    EXPECT_EQ(Money::fromVariant(c.input("LANCHEQVALOR")), Money(95));
    EXPECT_EQ(db.callsWith("UPDATE LANC_CHEQ SET CODNFE=4512 WHERE EMPCODIGO=3 and LANCCHEQ=900").size(), 1u);
    EXPECT_TRUE(CadCheq.CadCheqGravou);
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(CadCheq.CadCheqBaixa.isEmpty() && CadCheq.CadCheqCliente.isEmpty()) << "cleared on close";
}

TEST_F(CadCheqTela, ServerRefusalAndErrorKeepTheDialogOpenWithTheFields)
{
    abrir();
    preencher();
    // A sale that does not exist: nothing reaches the procedure.
    digitar(f->EditPedido, "78");
    QTest::mouseClick(f->BBConfirmar, Qt::LeftButton);
    EXPECT_EQ(operador.last(), QString::fromUtf8("Pedido não cadastrado!"));
    EXPECT_EQ(QApplication::focusWidget(), f->EditPedido);
    EXPECT_TRUE(db.callsTo("SP_CADASTRO_CHEQUES_CAIXA").empty());
    f->EditPedido->clear();

    db.proc("SP_CADASTRO_CHEQUES_CAIXA").outputs({{"LANCCHEQ", QVariant()}, {"CHE", "N"}, {"RES", "Cheque bloqueado"}});
    QTest::mouseClick(f->BBConfirmar, Qt::LeftButton);
    EXPECT_EQ(operador.last(), "Cheque bloqueado");
    EXPECT_EQ(gravacao().input("PEDIDO").toInt(), 0);
    EXPECT_TRUE(gravacao().input("VENDEDOR").toString() == "0");
    EXPECT_TRUE(db.callsWith("UPDATE LANC_CHEQ SET CODNFE").empty());
    EXPECT_FALSE(CadCheq.CadCheqGravou);
    EXPECT_TRUE(f->isVisible());

    db.proc("SP_CADASTRO_CHEQUES_CAIXA").error("Deadlock victim");
    QTest::mouseClick(f->BBConfirmar, Qt::LeftButton);
    EXPECT_TRUE(operador.last().contains("Deadlock victim")) << operador.last().toStdString();
    EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro);
    EXPECT_FALSE(CadCheq.CadCheqGravou);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->EditNumero->text(), "850123");

    // Then it goes through, without a fiscal note.
    db.proc("SP_CADASTRO_CHEQUES_CAIXA").outputs({{"LANCCHEQ", 901}, {"CHE", "S"}, {"RES", ""}});
    QTest::mouseClick(f->BBConfirmar, Qt::LeftButton);
    EXPECT_EQ(db.callsWith("UPDATE LANC_CHEQ SET CODNFE=null WHERE EMPCODIGO=3 and LANCCHEQ=901").size(), 1u);
    EXPECT_EQ(gravacao().input("EXCLUIDO").toString(), "N");
    EXPECT_TRUE(CadCheq.CadCheqGravou);
}

// The cheque is stored and then its fiscal note fails: the box says so, the
// settlement will take the stored cheque, and Confirm again writes only the note.
TEST_F(CadCheqTela, AFiscalNoteThatFailsIsWrittenAgainWithoutStoringTheChequeTwice)
{
    db.on("UPDATE LANC_CHEQ SET CODNFE").error("Lock request time out").once();
    abrir();
    preencher();
    digitar(f->EditNotaFiscal, "4512");
    QTest::mouseClick(f->BBConfirmar, Qt::LeftButton);
    EXPECT_TRUE(operador.last().contains("Lock request time out")) << operador.last().toStdString();
    EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro);
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(CadCheq.CadCheqGravou) << "the cheque is stored: the settlement must take it";

    QTest::mouseClick(f->BBConfirmar, Qt::LeftButton);
    EXPECT_EQ(db.callsTo("SP_CADASTRO_CHEQUES_CAIXA").size(), 1u);
    const auto notas = db.callsWith("UPDATE LANC_CHEQ SET CODNFE=4512 WHERE EMPCODIGO=3 and LANCCHEQ=900");
    EXPECT_EQ(notas.size(), 2u);
    EXPECT_FALSE(f->isVisible());
}

// The register refused, its answer lost after it stored the cheque or before,
// the read-back failing once or twice; then "Confirmar" again, or the register
// closed and opened again (or a second one) with the same cheque typed. The
// unknown outcome belongs to the cheque, not to the dialog: one cheque on the
// server, the operator told. Found stored only at a new opening, it is told
// as the earlier cheque's outcome (a batch holds a cheque once) and what its
// Confirm owed follows: its fiscal note, the settlement taking it.
TEST_F(CadCheqTela, AChequeWhoseAnswerWasLostIsReadBackAndStoredOnce)
{
    // The register's read-back: this cheque above the highest of its key, with what was typed.
    const QString leitura = "SELECT /*conferencia*/ LANCCHEQ,";
    for (const PerdaCaso& c : PerdaTabela()) {
        SCOPED_TRACE(PerdaCasoNome(c));
        Db::PendentesLimpar();
        std::unique_ptr<TFCadCheq> anterior;
        f.reset();
        db.clearCalls();
        operador.clear();
        CadCheqReiniciar();
        SetUp();
        // The register numbers the cheque 900, which the write's token keeps.
        c.armar(db, db.proc("SP_CADASTRO_CHEQUES_CAIXA").outputs({{"LANCCHEQ", 900}, {"CHE", "S"}, {"RES", ""}}), leitura);
        abrir();
        preencher();
        QTest::mouseClick(f->BBConfirmar, Qt::LeftButton);
        if (c.desfecho == PerdaDesfecho::Gravada) {
            EXPECT_EQ(operador.last(), QString::fromUtf8("A resposta do servidor se perdeu, mas a conferência no servidor mostra que o "
                                                         "cheque foi gravado(a)."));
        } else {
            EXPECT_TRUE(f->isVisible());
            EXPECT_FALSE(CadCheq.CadCheqGravou);
            EXPECT_TRUE(db.callsWith("UPDATE LANC_CHEQ SET CODNFE").empty());
            operador.clear();
            if (c.seguinte != PerdaSeguinte::MesmoDialogo) {
                if (c.seguinte == PerdaSeguinte::OutroDialogo) anterior = std::move(f);
                else f.reset();
                SetUp();
                abrir();
                preencher();
            }
            QTest::mouseClick(f->BBConfirmar, Qt::LeftButton);
        }
        EXPECT_EQ(db.callsTo("SP_CADASTRO_CHEQUES_CAIXA").size(), c.recusada ? 2u : c.escritas());
        EXPECT_EQ(db.committed("SP_CADASTRO_CHEQUES_CAIXA"), c.gravadas());
        if (c.conferenciaFalhaDeNovo) {
            EXPECT_EQ(operador.last(), Db::MensagemAindaDesconhecido(QStringLiteral("o cheque")));
            EXPECT_FALSE(CadCheq.CadCheqGravou);
            EXPECT_TRUE(f->isVisible());
            continue;
        }
        if (c.anteriorIgual()) {
            // A batch holds a cheque once: the earlier one, found only now, is
            // this one. Told, not stored again; its fiscal note is set and the
            // settlement takes it.
            EXPECT_EQ(operador.texts(), QStringList{Db::MensagemAnterior(QStringLiteral("o cheque"), QStringLiteral("cheque 850123"), true)});
        }
        EXPECT_TRUE(CadCheq.CadCheqGravou);
        EXPECT_EQ(db.callsWith("UPDATE LANC_CHEQ SET CODNFE=null WHERE EMPCODIGO=3 and LANCCHEQ=900").size(), 1u);
        EXPECT_FALSE(f->isVisible());
    }
}

// The register refuses the cheque ('N', its words in @RES), answered or with
// its answer lost after the refusal committed: the operator reads the
// server's refusal, never that it was stored; the settlement takes no cheque,
// no fiscal note is set, and the dialog stays with what was typed.
TEST_F(CadCheqTela, AChequeTheRegisterRefusedIsToldRefusedEvenWithItsAnswerLost)
{
    for (const bool perdida : {false, true}) {
        SCOPED_TRACE(perdida ? "answer lost" : "answered");
        recomecar();
        FakeRule& recusa = db.proc("SP_CADASTRO_CHEQUES_CAIXA").outputs({{"LANCCHEQ", QVariant()}, {"CHE", "N"}, {"RES", "Cheque bloqueado"}});
        if (perdida) recusa.lost();
        recusa.once();
        abrir();
        preencher();
        QTest::mouseClick(f->BBConfirmar, Qt::LeftButton);
        const QString ditos = operador.texts().join('|');
        EXPECT_EQ(operador.last(), Db::MensagemRecusa(QStringLiteral("o cheque"), QStringLiteral("Cheque bloqueado"), perdida));
        EXPECT_FALSE(ditos.contains("gravado")) << ditos.toStdString();
        EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro);
        EXPECT_FALSE(CadCheq.CadCheqGravou);
        EXPECT_TRUE(db.callsWith("UPDATE LANC_CHEQ SET CODNFE").empty());
        EXPECT_TRUE(servidor.estado().at("LANC_CHEQ").linhas.empty());
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->EditNumero->text(), "850123");
    }
}

// The fiscal note's answer lost, after its commit or before, its read-back
// failing once or twice, or the note refused; then "Confirmar" again: the
// cheque stays stored once, the note is set once, and the operator told.
TEST_F(CadCheqTela, AFiscalNoteWhoseAnswerWasLostIsReadBackAndSetOnce)
{
    for (const PerdaCaso& c : PerdaTabela()) {
        if (c.seguinte != PerdaSeguinte::MesmoDialogo) continue;   // the note belongs to this dialog's stored cheque
        SCOPED_TRACE(PerdaCasoNome(c));
        recomecar();
        c.armarModelo(db, db.on("UPDATE LANC_CHEQ SET CODNFE"), "UPDATE LANC_CHEQ SET CODNFE", "LANC_CHEQ");
        abrir();
        preencher();
        digitar(f->EditNotaFiscal, "4512");
        QTest::mouseClick(f->BBConfirmar, Qt::LeftButton);
        EXPECT_TRUE(CadCheq.CadCheqGravou) << "the cheque is stored: the settlement must take it";
        if (c.desfecho != PerdaDesfecho::Gravada) {
            EXPECT_TRUE(f->isVisible());
            operador.clear();
            QTest::mouseClick(f->BBConfirmar, Qt::LeftButton);
        }
        EXPECT_EQ(db.callsTo("SP_CADASTRO_CHEQUES_CAIXA").size(), 1u);
        EXPECT_EQ(db.callsWith("UPDATE LANC_CHEQ SET CODNFE=4512").size(), c.recusada ? 2u : c.escritas());
        if (c.conferenciaFalhaDeNovo) {
            EXPECT_EQ(operador.last(), Db::MensagemAindaDesconhecido(QStringLiteral("a nota fiscal do cheque")));
            EXPECT_TRUE(f->isVisible());
            continue;
        }
        const ServidorModelo::Tabelas t = servidor.estado();
        for (const QVariantMap& l : t.at("LANC_CHEQ").linhas) EXPECT_EQ(l["CODNFE"].toLongLong(), 4512);
        EXPECT_FALSE(f->isVisible());
    }
}

// The cheque is stored, then its fiscal note set by a second write; the
// program stops between the two: the note refused and the dialog gone, or the
// cheque's answer lost with its check failing (stored or not). At the next
// opening of the register, after the start, the note is set on the cheque the
// stopped write stored, once, without the dialog that began it; a cheque not
// stored owes none, and nothing is stored twice. A server that cannot tell at
// the start nor at that opening leaves the note owed, told, for the next one.
TEST_F(CadCheqTela, AFiscalNoteAStoppedDialogOwedIsSetOnceAtTheNextOpening)
{
    enum class Parada { NotaRecusada, ChequeSemResposta, ChequeNaoEnviado };
    struct Caso {
        const char* nome;
        Parada parada;
        bool guardado;   // the cheque is on the server
        size_t notas;    // the fiscal note's statements in all
        bool calado = false;   // the check fails at the start and at the first opening too
    };
    const Caso casos[] = {
        {"the note refused, the program stopped", Parada::NotaRecusada, true, 2},
        {"the cheque stored, its answer and check lost, the program stopped", Parada::ChequeSemResposta, true, 1},
        {"the cheque never reached the server, its check lost, the program stopped", Parada::ChequeNaoEnviado, false, 0},
        {"the cheque stored, the server silent until the second opening", Parada::ChequeSemResposta, true, 1, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        recomecar();
        const Varredura::Diario diario;
        if (c.parada == Parada::NotaRecusada) db.on("UPDATE LANC_CHEQ SET CODNFE").error("Lock request time out").once();
        FakeRule& cheque = db.proc("SP_CADASTRO_CHEQUES_CAIXA").outputs({{"LANCCHEQ", 900}, {"CHE", "S"}, {"RES", ""}});
        if (c.parada == Parada::ChequeSemResposta) cheque.lost().once();
        if (c.parada == Parada::ChequeNaoEnviado) cheque.dropped().once();
        if (c.parada != Parada::NotaRecusada) db.on(kChecagemToken).dropped().once();
        abrir();
        preencher();
        digitar(f->EditNotaFiscal, "4512");
        QTest::mouseClick(f->BBConfirmar, Qt::LeftButton);
        ASSERT_TRUE(f->isVisible());
        // The program stops; it starts again and the register is opened for the batch, twice.
        f.reset();
        Db::DiarioRecarregar();
        if (c.calado) {
            db.on(kChecagemToken).dropped().once();
            db.on(kChecagemToken).dropped().once();
        }
        Db::DiarioAcertar();
        for (int i = 0; i < 2; ++i) {
            operador.clear();
            f.reset();
            SetUp();
            abrir();
            const QString dito = operador.texts().join('|');
            EXPECT_EQ(dito.contains(QString::fromUtf8("A nota fiscal do cheque será gravada na próxima abertura")), c.calado && i == 0)
                << dito.toStdString();
            if (c.calado && i == 0) EXPECT_TRUE(db.callsWith("UPDATE LANC_CHEQ SET CODNFE").empty());
        }
        EXPECT_EQ(db.callsTo("SP_CADASTRO_CHEQUES_CAIXA").size(), 1u);
        EXPECT_EQ(db.callsWith("UPDATE LANC_CHEQ SET CODNFE=4512 WHERE EMPCODIGO=3 and LANCCHEQ=900").size(), c.notas);
        EXPECT_EQ(db.callsWith("UPDATE LANC_CHEQ SET CODNFE").size(), c.notas);
        const std::vector<QVariantMap> linhas = servidor.estado().at("LANC_CHEQ").linhas;
        ASSERT_EQ(linhas.size(), c.guardado ? 1u : 0u);
        if (c.guardado) EXPECT_EQ(linhas.front().value("CODNFE").toLongLong(), 4512);
        EXPECT_TRUE(PassosDevidos::Listar("cheque.nota.devida").empty());
    }
}

TEST_F(CadCheqTela, MissingFieldsAreRefusedInOrderWithTheFocusOnTheField)
{
    struct Caso {
        const char* texto;
        std::function<QWidget*(TFCadCheq&)> limpar;   // empties the field, returns it
    };
    auto vazio = [](QLineEdit* TFCadCheq::*campo) {
        return [campo](TFCadCheq& f) -> QWidget* {
            (f.*campo)->clear();
            return f.*campo;
        };
    };
    auto valor = [](const char* t) {
        return [t](TFCadCheq& f) -> QWidget* {
            f.EditValor->setText(QString::fromLatin1(t));
            return f.EditValor;
        };
    };
    const std::vector<Caso> casos = {
        {"O emitente deve ser informado!", vazio(&TFCadCheq::EditEmitente)},
        {"A Compessação deve ser informada!", vazio(&TFCadCheq::EditComp)},
        {"O Banco deve ser informada!", vazio(&TFCadCheq::EditBanco)},
        {"A Agencia deve ser informada!", vazio(&TFCadCheq::EditAgencia)},
        {"A Conta deve ser informada!", vazio(&TFCadCheq::EditConta)},
        {"O Número do Cheque deve ser informada!", vazio(&TFCadCheq::EditNumero)},
        {"O Valor do Cheque deve ser informada!", valor("")},
        {"O Valor do Cheque não pode ser igual a 0 (Zero)!", valor("0")},
        {"O Valor do Cheque não pode ser negativo!", valor("-5")},
        {"O Vencimento do Cheque deve ser informada!", vazio(&TFCadCheq::EditVencimento)},
    };
    CadCheq.CadCheqCliente.clear();   // a cheque of no settlement: the name may be typed
    abrir();
    QTest::mouseClick(f->BBConfirmar, Qt::LeftButton);
    EXPECT_EQ(operador.last(), "O Nome do Cliente deve ser informado!");
    EXPECT_EQ(QApplication::focusWidget(), f->EditNome);
    for (const Caso& c : casos) {
        preencher();
        digitar(f->EditNome, "ANA");
        digitar(f->EditEmitente, "ANA");
        f->EditValor->setText("10");
        QWidget* campo = c.limpar(*f);
        operador.clear();
        QTest::mouseClick(f->BBConfirmar, Qt::LeftButton);
        EXPECT_EQ(operador.last(), QString::fromUtf8(c.texto));
        ASSERT_FALSE(operador.messages().empty()) << c.texto;
        EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro) << c.texto;
        EXPECT_EQ(QApplication::focusWidget(), campo) << c.texto;
        EXPECT_TRUE(f->isVisible()) << c.texto;
    }
    EXPECT_TRUE(db.callsTo("SP_CADASTRO_CHEQUES_CAIXA").empty());
}

TEST_F(CadCheqTela, LeavingFieldsChecksBankDuplicateCustomerAndDueDate)
{
    CadCheq.CadCheqCliente.clear();
    abrir();
    // A bank that is not registered: No keeps the focus on it.
    operador.answer(false);
    digitar(f->EditBanco, "999");
    EXPECT_EQ(operador.questions().back(), QString::fromUtf8("Banco Não Cadastrado. Deseja Cadastrá-lo agora?"));
    EXPECT_EQ(QApplication::focusWidget(), f->EditBanco);
    // Yes registers it with the typed code; saved, the focus goes on.
    operador.answer(true);
    operador.onModal("TFCadGeral", [](QDialog&) {
        EXPECT_EQ(CadGeral.CadGeralTabela, "BANC");
        EXPECT_EQ(CadGeral.CadGeralCodigo, 999);
        CadGeral.CadGeralGravado = true;
        return QDialog::Accepted;
    });
    digitar(f->EditBanco, "999");
    EXPECT_EQ(QApplication::focusWidget(), f->EditComp);

    // A cheque already stored is only a warning.
    db.on("and LANCHEQAGENCIA='0001' and LANCHEQCONTA='77''1' and LANCHEQNUMCHEQ=5").row({"LANCCHEQ"}, {40});
    digitar(f->EditAgencia, "0001");
    digitar(f->EditConta, "77'1");
    digitar(f->EditNumero, "5");
    EXPECT_EQ(operador.last(), QString::fromUtf8("Este Cheque está cadastrado!"));
    EXPECT_EQ(db.callsWith("LANCHEQBANCO=999 and").size(), 1u);

    // The due date decides the kind; choosing "A vista" brings today back.
    struct Data {
        int dias;
        const char* tipo;
    };
    for (const Data& d : {Data{0, "A vista"}, Data{10, "Pre datado"}, Data{-3, "Pre datado"}}) {
        digitar(f->EditVencimento, hoje(d.dias));
        EXPECT_EQ(f->CBTipo->currentText(), d.tipo) << d.dias;
    }
    escolher(f->CBTipo, "A vista");
    EXPECT_EQ(f->EditVencimento->text(), hoje());

    // A customer code that does not exist empties the name.
    digitar(f->EditNome, "ANTIGO");
    digitar(f->EditCliente, "4040");
    EXPECT_EQ(operador.last(), QString::fromUtf8("Cliente Não Cadastrado!"));
    EXPECT_TRUE(f->EditNome->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), f->EditCliente);
    // Found, the name and (for an own cheque) the issuer follow.
    digitar(f->EditCliente, "11");
    EXPECT_EQ(f->EditNome->text(), "JOSE DA SILVA");
    EXPECT_EQ(f->EditEmitente->text(), "JOSE DA SILVA");
    escolher(f->CBCheque, "Terceiro");
    digitar(f->EditNome, "JOSE");
    EXPECT_TRUE(f->EditEmitente->text().isEmpty()) << "a third party's cheque is not issued by the customer";
    EXPECT_FALSE(f->LBNominal->isVisible()) << "switch 227 off";

    // The search button hands a chosen code to the field.
    CadCheqClientePesquisar = [](QWidget*) -> std::optional<int> { return 11; };
    f->AcaoPesqCliente->trigger();
    EXPECT_EQ(f->EditCliente->text(), "11");
}

TEST_F(CadCheqTela, SwitchTwoTwoSevenAsksAThirdPartysChequeToBeMadeOutToTheCustomer)
{
    db.on("where EMP=3 and CODIGO=227)").row({"ABILIT", "VALOR"}, {"S", ""});
    abrir();
    escolher(f->CBCheque, "Terceiro");
    EXPECT_TRUE(f->LBNominal->isVisible());
    EXPECT_EQ(f->LBNominal->text(), "Favor preencher nominal para o cliente e pedir para assinar na parte de traz do Cheque");
    escolher(f->CBCheque, "Proprio");
    EXPECT_FALSE(f->LBNominal->isVisible());
    EXPECT_EQ(f->EditEmitente->text(), "JOSE SILVA");
}

} // namespace

// The bank typed is registered through the real registry: bank 356 whose
// outcome stays unknown keeps the focus on the bank; bank 237 typed next is
// inserted and handed back, the cheque goes on; a registry that hands back
// another bank than the one asked for does not let the cheque go on.
TEST_F(CadCheqTela, ABankRegisteredAfterAnUnknownOneIsInsertedAndTheChequeGoesOn)
{
    Db::PendentesLimpar();
    abrir();
    db.on("Select BANCO from BANCO WHERE BANCO=").rows({"BANCO"}, {});
    db.on("SELECT QGRAU FROM PARAMPROG").row({"QGRAU"}, {3});
    BancoConferenciaResponder(db);
    db.on("Insert Into BANCO(BANCO,BANCNOME)Values(356").lost().once();
    db.on(kChecagemToken).dropped().once();   // bank 356's outcome check
    QString nome;
    operador.onModal("TFCadGeral", [&nome](QDialog& d) {
        auto& g = static_cast<TFCadGeral&>(d);
        g.show();
        g.Edit2->setText(nome);
        g.SBGravar->click();
        if (g.isVisible()) g.reject();
        return g.result();
    });
    operador.answer(true);
    nome = "Banco X";
    digitar(f->EditBanco, "356");
    EXPECT_TRUE(operador.texts().join('\n').contains(QString::fromUtf8("não foi possível saber"))) << operador.texts().join('\n').toStdString();
    EXPECT_EQ(QApplication::focusWidget(), f->EditBanco);

    operador.clear();
    nome = "Bradesco";
    digitar(f->EditBanco, "237");
    EXPECT_EQ(db.committed("Insert Into BANCO(BANCO,BANCNOME)Values(237,'Bradesco')"), 1);
    EXPECT_EQ(CadGeral.CadGeralCodigo, 237);
    EXPECT_EQ(CadGeral.CadGeralDescricao, "Bradesco");
    EXPECT_EQ(QApplication::focusWidget(), f->EditComp);

    // A registry answering for another bank than the one typed.
    operador.onModal("TFCadGeral", [](QDialog&) {
        CadGeral.CadGeralGravado = true;
        CadGeral.CadGeralCodigo = 237;
        return int(QDialog::Accepted);
    });
    digitar(f->EditBanco, "748");
    EXPECT_EQ(QApplication::focusWidget(), f->EditBanco);
}

// The customer or switch 227 could not be read at the opening: the cheque is
// not stored until the register is opened again.
TEST_F(CadCheqTela, ARegisterWhoseSetUpReadFailedStoresNothing)
{
    for (const char* leitura : {"From CLIENTE Where CLIECODIGO=11", "CODIGO=227"}) {
        SCOPED_TRACE(leitura);
        db.clearCalls();
        operador.clear();
        db.on(leitura).error("Timeout expired").once();
        abrir();
        EXPECT_EQ(operador.messages().size(), 1u);
        EXPECT_FALSE(f->BBConfirmar->isEnabled());
        preencher();
        f->BBConfirmarClick();
        EXPECT_TRUE(db.callsTo("SP_CADASTRO_CHEQUES_CAIXA").empty());
        EXPECT_FALSE(CadCheq.CadCheqGravou);
        f.reset();
    }
}

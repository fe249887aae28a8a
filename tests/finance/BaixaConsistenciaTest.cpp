// The settlement's finish against the server model: it runs only when every
// bank movement of the batch agrees with the row that holds it.
#include "BaixaServidor.h"
#include "BaixaTela.h"

#include "finance/UInfoPagtoBanc.h"
#include "finance/URenegociacao.h"
#include "platform/db/Pendencia.h"
#include "tests/support/RespostaPerdida.h"

namespace {

class BaixaConsistencia : public Baixa {
public:
    std::unique_ptr<ServidorModelo> servidor;

    void SetUp() override
    {
        Baixa::SetUp();
        Db::PendentesLimpar();
        InfoPagtoBancReiniciar();
        modelar();
        db.on("and CODIGO=110)").row({"ABILIT", "VALOR"}, {"S", ""});
        db.on("TITINT='B' order by FORMPAGTIPO").rows({"FORMPAG", "FORMPAGTIPO", "TITINT", "OPFBAN"}, {{9, "DEPOSITO", "B", 21}});
        db.on("ISNULL(PIXEMP, EMPBAN)").row({"EMPBAN", "BOLBANCO", "BOLCONTA"}, {3, 237, "99-1"});
        db.on("From CONT_BANC C").rows({"CONTBAN", "CONTA", "BANCO", "EMPCODIGO", "LOJA", "BANCNOME"},
                                       {{"99-1", "99-1 - FILIAL", 237, 3, "LOJA 3", "BRADESCO"}});
    }
    // The server as a new case finds it: another batch's movement 320 in the account.
    void modelar()
    {
        servidor = std::make_unique<ServidorModelo>(db);
        baixa_servidor::Modelar(*servidor, db,
                                {{{"EMPCODIGO", 3}, {"CAIXBANC", 320}, {"CODBAI", 54}, {"TIPBAI", "R"}, {"BANCO", 237}, {"CONTBAN", "99-1"},
                                  {"CAIXBANCVALOR", "10"}, {"CAIXBANCNUMOP", "77"}, {"OPFINANC", 21}}});
    }
    void TearDown() override
    {
        f.reset();
        servidor.reset();
        Db::PendentesLimpar();
        Baixa::TearDown();
    }
    // "Banco" (F7): the dialog filled with a value (and the document when empty), F10; left open by a failure, "Cancelar".
    void banco(const char* valor)
    {
        operador.onModal("TFInfoPagtoBanc", [valor](QDialog& d) {
            auto& b = static_cast<TFInfoPagtoBanc&>(d);
            d.show();
            b.EditValor->setFocus();
            b.EditValor->selectAll();
            QTest::keyClicks(b.EditValor, QString::fromLatin1(valor));
            if (b.EditDocumento->text().isEmpty()) QTest::keyClicks(b.EditDocumento, "1234");
            QTest::keyClick(b.EditDocumento, Qt::Key_Return);
            if (d.isVisible()) QTest::mouseClick(b.BBCancelar, Qt::LeftButton);
            return d.result();
        });
        tecla(Qt::Key_F7);
    }
};

} // namespace

// Switch 110: "Banco" writes movement 321 and its row at 80; "Banco" again
// reopens 321 and changes it to 95. When that change stands on the server and
// the row does not follow it (the change's answer lost and its read-back
// failing, or the row's update refused), 15 more in cash makes the rows add up
// to the batch while the account got 95: F10 refuses and says why, and once
// the bank payment is deleted and entered again the finish runs. A change that never reached the
// server leaves both at 80, and F10 finishes.
TEST_F(BaixaConsistencia, TheFinishWaitsWhileABankMovementDiffersFromItsRow)
{
    struct Caso {
        const char* nome;
        std::function<void(BaixaConsistencia&)> falha;
        QString movimentoAntes;   // movement / row after the change
        bool recusada;
    };
    const Caso casos[] = {
        {"change's answer lost, its read-back failing",
         [](BaixaConsistencia& t) {
             t.db.proc("SP_CAIXA_BANC").lost().once();
             t.db.on(kChecagemToken).dropped().once();
         },
         "321 95,00 / 80,00", true},
        {"change written, the row's update refused",
         [](BaixaConsistencia& t) { t.db.on("UPDATE RECEB_TIT_PAGAMENTO SET FROPAG=").error("Lock request time out period exceeded").once(); },
         "321 95,00 / 80,00", true},
        {"change dropped before it committed",
         [](BaixaConsistencia& t) {
             t.db.proc("SP_CAIXA_BANC").dropped().once();
         },
         "321 80,00 / 80,00", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        f.reset();
        db.clearCalls();
        Db::PendentesLimpar();
        InfoPagtoBancReiniciar();
        BaixaSelectReiniciar();
        BaixaSelect.BaixaCliente = "11";
        BaixaSelect.BaixaClienteNome = "JOSE SILVA";
        modelar();
        criarBaixa();
        tecla(Qt::Key_F10);
        ASSERT_EQ(pagina(), f->TabPagamento);

        banco("80");
        ASSERT_EQ(baixa_servidor::Banco(*servidor, 321).toStdString(), "321 80,00 / 80,00");
        operador.clear();
        c.falha(*this);
        banco("95");
        EXPECT_EQ(db.callsTo("SP_CAIXA_BANC").back().input("IAE").toString(), "A");
        EXPECT_FALSE(operador.texts().isEmpty()) << "the failure is told";
        EXPECT_EQ(baixa_servidor::Banco(*servidor, 321), c.movimentoAntes) << baixa_servidor::Banco(*servidor, 321).toStdString();

        aVista("15");
        operador.clear();
        tecla(Qt::Key_F10);
        if (!c.recusada) {
            EXPECT_EQ(db.callsTo("SP_TITULO_REC_BLOCO_FIM").size(), 1u) << operador.texts().join('|').toStdString();
            EXPECT_EQ(f->result(), QDialog::Accepted);
            continue;
        }
        EXPECT_TRUE(db.callsTo("SP_TITULO_REC_BLOCO_FIM").empty());
        EXPECT_TRUE(f->isVisible());
        EXPECT_TRUE(operador.last().startsWith(QString::fromUtf8(
            "O movimento bancário 321 está com R$ 95,00 na conta, mas a linha da baixa que o contém está com R$ 80,00.")))
            << operador.texts().join('|').toStdString();
        EXPECT_FALSE(Db::HaPendente(MovimentoRegistro(3, "R", 55))) << "settled by the finish's first move";

        // The bank payment deleted (its movement goes with it) and entered again at 80: the finish runs.
        operador.clear();
        ASSERT_EQ(f->GradePagamentos->linha(0).classe, "B");
        f->GradePagamentos->linhaDefinir(0);
        operador.answer(true);
        tecla(Qt::Key_E, Qt::AltModifier);
        EXPECT_EQ(baixa_servidor::Banco(*servidor, 321).toStdString(), "321 - / -");
        banco("80");
        EXPECT_EQ(baixa_servidor::Banco(*servidor, 322).toStdString(), "322 80,00 / 80,00");
        tecla(Qt::Key_F10);
        EXPECT_EQ(db.callsTo("SP_TITULO_REC_BLOCO_FIM").size(), 1u) << operador.texts().join('|').toStdString();
        EXPECT_EQ(f->result(), QDialog::Accepted);
    }
}

// "Cancelar" (F11) or closing the window undoes the batch in one transaction.
// Refused, or its answer lost with the read-back failing, the operator is told
// (unknown as unknown) and the form stays open: its movements, cheques and
// reservations are never left live in silence. An undo of unknown outcome is
// read back by the next move (F11 again, or a payment button): found done, the
// form closes without sending it twice; lost and found done at once, it closes.
TEST_F(BaixaConsistencia, AnUndoThatFailsAtTheCloseIsToldAndKeepsTheForm)
{
    const char* const kDesfazer = "delete from TIT_REC_BAIXA_SIMULADA WHERE RECEBTIT=55 and EMPCODIGO=3";
    struct Caso {
        const char* nome;
        std::function<void(BaixaConsistencia&)> falha;
        const char* mensagem;   // the start of what is told; empty: the form closes at once
        bool pendente;
    };
    const Caso casos[] = {
        {"undo refused", [kDesfazer](BaixaConsistencia& t) { t.db.on(kDesfazer).error("Lock request time out period exceeded").once(); },
         "A baixa 55 não foi desfeita:\nLock request time out period exceeded", false},
        {"undo's answer lost, its read-back failing",
         [kDesfazer](BaixaConsistencia& t) {
             t.db.on(kDesfazer).lost().once();
             t.db.on(kChecagemToken).dropped().once();
         },
         "Não foi possível saber se a baixa 55 foi desfeita:", true},
        {"undo's answer lost, read back as done", [kDesfazer](BaixaConsistencia& t) { t.db.on(kDesfazer).lost().once(); }, "", false},
    };
    enum Fechar { F11, Janela };
    enum Proximo { DeNovo, Pagamento };
    for (const Caso& c : casos)
        for (const Fechar fechar : {F11, Janela})
            for (const Proximo proximo : {DeNovo, Pagamento}) {
                if (!c.pendente && proximo == Pagamento) continue;
                SCOPED_TRACE(std::string(c.nome) + (fechar == F11 ? ", F11" : ", window closed")
                             + (proximo == DeNovo ? ", closed again" : ", then A vista"));
                f.reset();
                db.clearCalls();
                operador.clear();
                Db::PendentesLimpar();
                BaixaSelectReiniciar();
                BaixaSelect.BaixaCliente = "11";
                modelar();
                baixa_servidor::DesfazerModelar(*servidor);
                criarBaixa();
                tecla(Qt::Key_F10);
                aVista("40");
                ASSERT_EQ(baixa_servidor::Linhas(*servidor, "RECEB_TIT_PAGAMENTO"), 1);
                c.falha(*this);
                operador.clear();
                const auto fecharJa = [&] {
                    operador.answer(true);
                    if (fechar == F11) tecla(Qt::Key_F11);
                    else f->close();
                };
                fecharJa();
                if (QString::fromUtf8(c.mensagem).isEmpty()) {
                    EXPECT_FALSE(f->isVisible());
                    EXPECT_TRUE(operador.texts().contains(QString::fromUtf8(
                        "A resposta do servidor se perdeu, mas a conferência no servidor mostra que o cancelamento da baixa 55 foi gravado(a).")))
                        << operador.texts().join('|').toStdString();
                    EXPECT_EQ(baixa_servidor::Linhas(*servidor, "TIT_REC_BAIXA_SIMULADA"), 0);
                    continue;
                }
                EXPECT_TRUE(f->isVisible()) << "the form stays open";
                EXPECT_TRUE(operador.last().startsWith(QString::fromUtf8(c.mensagem))) << operador.texts().join('|').toStdString();
                EXPECT_EQ(Db::HaPendente(BaixaRegistro(3, 55)), c.pendente);
                EXPECT_EQ(BaixaSelect.BaixaCodigo, "55");

                operador.clear();
                if (proximo == DeNovo) fecharJa();
                else aVista("10");
                EXPECT_FALSE(f->isVisible()) << operador.texts().join('|').toStdString();
                EXPECT_EQ(baixa_servidor::Linhas(*servidor, "TIT_REC_BAIXA_SIMULADA"), 0);
                EXPECT_EQ(baixa_servidor::Linhas(*servidor, "RECEB_TIT_PAGAMENTO"), 0);
                EXPECT_EQ(db.committed(kDesfazer), 1) << "undone once";
                if (c.pendente)
                    EXPECT_EQ(operador.texts().value(0), Db::MensagemAnterior(QString::fromUtf8("o cancelamento da baixa 55"), {}, true));
                EXPECT_TRUE(db.callsWith("VPAR NUMERIC(12,2)=10").empty()) << "nothing written to an undone batch";
            }
}

// "Renegociar" (F6) confirmed: the dialog made title 800 with its instalments
// and split for the batch. The renegotiation row that should hold it is
// refused, or dropped and read back as not written; the lists show no
// renegotiation and the rest is paid in cash. F10 removes title 800 with its
// instalments and split in one transaction before the finish; the removal
// refused stops the finish (told) and the next F10 removes it; its answer lost,
// it is read back. A title its row holds stays.
TEST_F(BaixaConsistencia, ARenegotiationTitleNoRowHoldsGoesBeforeTheFinish)
{
    const char* const kLinha = "IF EXISTS(SELECT RECEBTIT FROM RECEB_TIT_PAGAMENTO WHERE RECEBTIT=@COD AND EMPCODIGO=@EMP AND FROPAG=@FROPAG)";
    const char* const kRemocao = "INSERT INTO @SOLTOS";
    struct Caso {
        const char* nome;
        std::function<void(BaixaConsistencia&)> linha;     // what happens to the renegotiation row
        std::function<void(BaixaConsistencia&)> remocao;   // ...and to the removal at F10
        const char* titulo;                                // title 800's rows at the end
        bool recusadaUmaVez;
    };
    const Caso casos[] = {
        {"row refused", [kLinha](BaixaConsistencia& t) { t.db.on(kLinha).error("Violation of FOREIGN KEY constraint").once(); }, {}, "0 0 0",
         false},
        {"row dropped, read back as not written", [kLinha](BaixaConsistencia& t) { t.db.on(kLinha).dropped().once(); }, {}, "0 0 0", false},
        {"row refused, the removal refused once", [kLinha](BaixaConsistencia& t) { t.db.on(kLinha).error("Violation of FOREIGN KEY constraint").once(); },
         [kRemocao](BaixaConsistencia& t) { t.db.on(kRemocao).error("Lock request time out period exceeded").once(); }, "0 0 0", true},
        {"row refused, the removal's answer lost", [kLinha](BaixaConsistencia& t) { t.db.on(kLinha).error("Violation of FOREIGN KEY constraint").once(); },
         [kRemocao](BaixaConsistencia& t) { t.db.on(kRemocao).lost().once(); }, "0 0 0", false},
        {"row written", {}, {}, "1 3 1", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        f.reset();
        db.clearCalls();
        operador.clear();
        Db::PendentesLimpar();
        BaixaSelectReiniciar();
        RenegociacaoReiniciar();
        BaixaSelect.BaixaCliente = "11";
        modelar();
        baixa_servidor::RenegociacaoModelar(*servidor, db);
        criarBaixa();
        tecla(Qt::Key_F10);
        operador.onModal("TFRenegociacao", [](QDialog&) {
            Renegociacao.RenegociacaoConfirmou = true;
            Renegociacao.RenegociacaoTitulo = "800";
            Renegociacao.RenegociacaoValor = Money(95);
            return QDialog::Accepted;
        });
        if (c.linha) c.linha(*this);
        tecla(Qt::Key_F6);
        ASSERT_EQ(baixa_servidor::Titulo800(*servidor), "1 3 1");
        if (c.linha) {
            EXPECT_FALSE(operador.texts().isEmpty()) << "the failed row is told";
            EXPECT_EQ(f->GradePagamentos->linhas(), 0);
            EXPECT_EQ(BaixaSelect.BaixaRenegociacaoTitulo, "0");
            aVista("95");
        } else {
            ASSERT_EQ(f->GradePagamentos->linhas(), 1);
            EXPECT_EQ(BaixaSelect.BaixaRenegociacaoTitulo, "800");
        }
        if (c.remocao) c.remocao(*this);
        operador.clear();
        tecla(Qt::Key_F10);
        if (c.recusadaUmaVez) {
            EXPECT_TRUE(db.callsTo("SP_TITULO_REC_BLOCO_FIM").empty());
            EXPECT_TRUE(f->isVisible());
            EXPECT_TRUE(operador.last().startsWith(QString::fromUtf8(
                "O título de renegociação desta baixa que nenhum pagamento contém (título 800) não pôde ser excluído:\nLock request time out period exceeded")))
                << operador.texts().join('|').toStdString();
            EXPECT_EQ(baixa_servidor::Titulo800(*servidor), "1 3 1") << "nothing half removed";
            operador.clear();
            tecla(Qt::Key_F10);
        }
        EXPECT_EQ(db.callsTo("SP_TITULO_REC_BLOCO_FIM").size(), 1u) << operador.texts().join('|').toStdString();
        EXPECT_EQ(f->result(), QDialog::Accepted) << operador.texts().join("|").toStdString();
        EXPECT_EQ(baixa_servidor::Titulo800(*servidor), c.titulo);
        const auto parcelas = servidor->estado().at("PARCEL_TITREC").linhas;
        EXPECT_TRUE(std::any_of(parcelas.begin(), parcelas.end(), [](const QVariantMap& l) { return l["TITREC"].toInt() == 500; }))
            << "another title is never touched";
    }
}

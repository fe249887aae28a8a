// A message to the sale's release request (the sale release dialog's
// "Enviar") whose answer is lost, wherever the operator's next "Enviar"
// happens: the token tells the outcome, the message is stored once, and
// while the server cannot tell nothing is sent blind.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "sale/USolicitLiberaV.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/MensagensLiberacao.h"
#include "tests/support/ModulosTeste.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ScriptedResponder.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

namespace {

const QStringList kColunasMensagens{"MEN", "STATUS", "COD"};

struct MensagensVenda : MensagensLiberacao {
    MensagensVenda() : MensagensLiberacao{QStringLiteral("SP_LIBERCAO_ACOMPANHAMENTO"), kColunasMensagens} {}
};

struct BalcaoMensagens {
    FakeDatabase db;
    ScriptedResponder operador;
    SessaoNova sessao;
    ModuloGlobal<TDM1> dm{DM1};
    BalcaoMensagens()
    {
        Db::PendentesLimpar();
        SolicitLiberaVReiniciar();
        Sessao.EmpresaCodigo = 2;
        Sessao.UsuarioCodigo = 7;
        Sessao.VendaPedido = QStringLiteral("15");
    }
};

std::unique_ptr<TFSolicitLiberaV> abrir()
{
    auto f = std::make_unique<TFSolicitLiberaV>();
    f->FormShow();
    return f;
}

} // namespace

TEST(LiberacaoVendaMensagem, EveryLostMessageCaseStoresItOnceNeverSentBlind)
{
    const QString texto = QString::fromUtf8("Cliente antigo – pode liberar");
    for (const PerdaCaso& c : PerdaTabela()) {
        SCOPED_TRACE(PerdaCasoNome(c));
        BalcaoMensagens v;
        MensagensVenda servidor;
        servidor.linhas = {{QString::fromUtf8("Pedido de liberação"), "A", qint64(90)}};
        servidor.instalar(v.db);
        auto f = abrir();
        servidor.proximaEscrita = c.recusada ? "recusada" : c.commitou ? "perdida" : "caiu";
        servidor.linkCaiApos = c.conferenciaFalha;
        const auto enviar = [&f, &texto] {
            f->cxMemo1->setPlainText(texto);
            emit f->cxButton1->clicked();
        };
        enviar();
        EXPECT_EQ(f->cxMemo1->toPlainText().isEmpty(), c.desfecho == PerdaDesfecho::Gravada);
        if (c.desfecho == PerdaDesfecho::Incerta)
            EXPECT_TRUE(v.operador.last().contains(QString::fromUtf8("não foi possível saber se a mensagem"))) << v.operador.last().toStdString();
        if (c.desfecho == PerdaDesfecho::NaoGravada)
            EXPECT_EQ(v.operador.last(), Db::MensagemNadaGravado(QStringLiteral("a mensagem")));
        std::unique_ptr<TFSolicitLiberaV> primeiro;
        if (c.desfecho != PerdaDesfecho::Gravada) {
            servidor.linkFora = c.conferenciaFalhaDeNovo;
            if (c.seguinte == PerdaSeguinte::OutroDialogo) primeiro = std::move(f);
            if (c.seguinte != PerdaSeguinte::MesmoDialogo) {
                if (f) f->reject();
                f = abrir();
            }
            enviar();
        }
        if (c.conferenciaFalhaDeNovo) {
            EXPECT_TRUE(v.operador.last().contains(QString::fromUtf8("ainda não é conhecido"))) << v.operador.last().toStdString();
            EXPECT_FALSE(f->cxMemo1->toPlainText().isEmpty());
        } else {
            EXPECT_TRUE(f->cxMemo1->toPlainText().isEmpty());
            // The list shows the message the server holds, once.
            ASSERT_EQ(f->DSAcompanha->rowCount(), 2);
            EXPECT_EQ(f->DSAcompanha->item(1, 1)->text(), texto);
        }
        EXPECT_EQ(int(servidor.linhas.size()) - 1, c.gravadas());
        EXPECT_EQ(servidor.escritas, c.recusada ? 2u : c.escritas());
        // The dialog still takes the operator's keys.
        EXPECT_TRUE(f->cxButton1->isEnabled());
        f.reset();
        primeiro.reset();
    }
}

// A message whose answer is lost and whose token finds it written, while the
// list's read that follows fails: the message leaves the box all the same,
// the failure is told, and the next "Enviar" finds nothing to send.
TEST(LiberacaoVendaMensagem, AMessageFoundWrittenLeavesTheBoxEvenWhenTheListCannotBeRead)
{
    const QString texto = QStringLiteral("Pode liberar");
    BalcaoMensagens v;
    MensagensVenda servidor;
    servidor.linhas = {{QString::fromUtf8("Pedido de liberação"), "A", qint64(90)}};
    servidor.instalar(v.db);
    auto f = abrir();
    servidor.proximaEscrita = "perdida";
    bool listaFalhou = false;
    v.db.intercept([&](const FakeCall& c, FakeAnswer& a) {
        if (c.procedure.contains("SP_LIBERCAO_ACOMPANHAMENTO") && c.input("MEN").toString().isEmpty() && servidor.escritas == 1
            && !listaFalhou) {
            listaFalhou = true;
            a = FakeAnswer{};
            a.error = QStringLiteral("Login failed");
        }
    });
    f->cxMemo1->setPlainText(texto);
    emit f->cxButton1->clicked();
    ASSERT_TRUE(listaFalhou);
    EXPECT_TRUE(f->cxMemo1->toPlainText().isEmpty());
    EXPECT_TRUE(v.operador.last().contains("Login failed")) << v.operador.last().toStdString();
    emit f->cxButton1->clicked();
    EXPECT_EQ(v.operador.last(), QStringLiteral("A mensagem deve ser Informado!"));
    EXPECT_EQ(servidor.escritas, 1u);
    EXPECT_EQ(servidor.linhas.size(), 2u);
    EXPECT_TRUE(f->cxButton1->isEnabled());
}

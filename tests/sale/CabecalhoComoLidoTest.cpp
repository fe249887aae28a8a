// The sale header's observation as the screen read it follows the screen's
// own writes of it: F1's observation and the finishing's header write, each
// answered, lost (found written or still unknown) or failing. The finishing
// then writes the payment page's memo over the header as read, so the
// operator reads "outra estação" only when another workstation did change
// it, and the note he wrote is what the finished sale holds.
#include "PrincipalSupport.h"

#include "platform/widgets/TabelaModelo.h"
#include "sale/UVendaEscritas.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ServidorModelo.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString kCabNota = QStringLiteral("Entregar de tarde");
const QString kCabOutra = QString::fromUtf8("Portão azul");

// Sale 15 of one item ("789") for customer 42, opened on the screen; its
// header as the server holds it, changed by the writes the road sends.
struct CabVenda {
    TelaVenda t;
    ServidorModelo modelo{t.db};

    CabVenda()
    {
        modelo.tabela("SAIDA", {"EMPCODIGO", "PEDIDO", "VENDSTAT", "CANCELADO", "ENVFIN", "FATSN", "CLIECODIGO", "SAIDOBS", "ENDENTREGA"}, {},
                      {{{"EMPCODIGO", 2}, {"PEDIDO", 15}, {"VENDSTAT", "A"}, {"CANCELADO", "N"}, {"ENVFIN", "N"}, {"FATSN", "N"},
                        {"CLIECODIGO", 42}, {"SAIDOBS", QVariant()}, {"ENDENTREGA", QVariant()}}});
        // F1's "update SAIDA Set SAIDOBS=" and the finishing's "Update SAIDA set SAIDOBS=...,ENDENTREGA=".
        modelo.escrita("update SAIDA set SAIDOBS=", [](ServidorModelo::Tabelas& tabs, const FakeCall& c) {
            QVariantMap v{{"SAIDOBS", QRegularExpression("SAIDOBS='((?:[^']|'')*)'").match(c.sql).captured(1).replace("''", "'")}};
            const auto e = QRegularExpression("ENDENTREGA=(\\d+)").match(c.sql);
            if (e.hasMatch()) v.insert("ENDENTREGA", e.captured(1).toInt());
            tabs["SAIDA"].alterar([](const QVariantMap& l) { return l["PEDIDO"].toInt() == 15; }, v);
        });
        modelo.escrita("VENDA_FINAL", [](ServidorModelo::Tabelas& tabs, const FakeCall&) {
            tabs["SAIDA"].alterar([](const QVariantMap& l) { return l["PEDIDO"].toInt() == 15; }, {{"VENDSTAT", "S"}});
        });
        modelo.escrita("SP_CAIXA_RECEB_VENDAS_TITUTOS", [](ServidorModelo::Tabelas& tabs, const FakeCall&) {
            tabs["SAIDA"].alterar([](const QVariantMap& l) { return l["PEDIDO"].toInt() == 15; }, {{"ENVFIN", "S"}});
        });
        // F1's dialog reads the observation; the finishing reads the header again after a refusal.
        modelo.linhas("SELECT SAIDOBS from SAIDA", "SAIDA", {"SAIDOBS"});
        modelo.linhas("Select SAIDOBS,ISNULL(ENDENTREGA,0) ENDENTREGA From SAIDA", "SAIDA", {"SAIDOBS", "ENDENTREGA"});
        t.iniciar();
        t.vendaResponder();
        t.operador.setDefaultAnswer(true);
        t.operador.answerTo(QStringLiteral("A Vista ?"), false);
        t.clienteEscolher("42", "MARIA");
        t.f().cxTextEdit2->setText("Maria");
        t.produtoDigitar("789");
    }
    TFPrincipal& f() { return t.f(); }
    QString observacao() const { return modelo.estado().at("SAIDA").linhas.front().value("SAIDOBS").toString(); }
    QString dito() const { return t.operador.texts().join('|'); }
    int escritas() const
    {
        int n = 0;
        for (const auto& [c, mantida] : t.db.callsHeld()) n += modelo.escreve(c) ? 1 : 0;
        return n;
    }
    // Another workstation writes its observation before this counter's next write.
    void outraEstacao()
    {
        modelo.outraEstacao(escritas(), [](ServidorModelo::Tabelas& tabs, const FakeCall&) {
            tabs["SAIDA"].alterar([](const QVariantMap& l) { return l["PEDIDO"].toInt() == 15; }, {{"SAIDOBS", kCabOutra}});
        });
    }
    // F1, the text typed after what the dialog shows, Confirmar.
    void f1(const QString& texto)
    {
        ObservacaoResponder(t.operador, texto);
        f().teclaTratar(Qt::Key_F1, Qt::NoModifier);
    }
    // F10 as each page invites it ("3X" on card the first time the payment
    // page shows), until the sale is finished or `vezes` presses.
    void f10(int vezes)
    {
        for (int i = 0; i < vezes && Venda.VendaAberta; ++i) {
            if (f().cxPageControl2->currentWidget() == f().cxTabSheet4 && !pago) {
                f().cxComboBox3->setCurrentText("CARTAO");
                f().cxButtonEdit1->setText("3X");
                emit f().cxButtonEdit1->returnPressed();
                pago = true;
            }
            f().teclaTratar(Qt::Key_F10, Qt::NoModifier);
        }
    }
    bool pago = false;
};

enum class CabResposta { Respondida, PerdidaGravada, PerdidaIncerta, Erro };

// How the write's answer goes, armed for its next call only.
void cabArmar(FakeDatabase& db, const QString& escrita, CabResposta r)
{
    switch (r) {
    case CabResposta::Respondida: return;
    case CabResposta::PerdidaGravada: db.on(escrita).lost().once(); return;
    case CabResposta::PerdidaIncerta:
        db.on(kChecagemToken).dropped().once();
        db.on(escrita).lost().once();
        return;
    case CabResposta::Erro: db.on(escrita).error("Lock request time out period exceeded").once(); return;
    }
}

} // namespace

// The note written by F1 or typed in the payment page's memo, its write
// answered, lost or failing, another workstation's note landing before the
// finishing or not: the operator presses F10 as the screen invites him.
TEST(CabecalhoComoLido, TheNoteWrittenHereIsWhatTheFinishedSaleHoldsAndOnlyAnotherWorkstationsChangeIsTold)
{
    enum class Origem { F1, Memo };
    struct Caso {
        const char* nome;
        Origem origem;
        CabResposta resposta;
        bool outra;           // another workstation writes its note before the finishing's header write
        const char* dito;     // a piece of what the operator reads on the way
        const char* lido;     // the note the last header write compared as read
        QString final = kCabNota;   // the note of the finished sale
    };
    const Caso casos[] = {
        {"F1 answered", Origem::F1, CabResposta::Respondida, false, "", "Entregar de tarde"},
        {"F1 lost, found written", Origem::F1, CabResposta::PerdidaGravada, false, "foi gravado", "Entregar de tarde"},
        {"F1 lost, its check failing", Origem::F1, CabResposta::PerdidaIncerta, false, "A observação da venda anterior foi gravado(a).",
         "Entregar de tarde"},
        {"F1 failing", Origem::F1, CabResposta::Erro, false, "Lock request time out", "", QString()},
        {"F1 answered, another workstation's note after it", Origem::F1, CabResposta::Respondida, true,
         "Gravado lá: observação \"Portão azul\"", "Portão azul"},
        {"memo, answered", Origem::Memo, CabResposta::Respondida, false, "", ""},
        {"memo, lost and found written", Origem::Memo, CabResposta::PerdidaGravada, false, "foi gravado", ""},
        {"memo, lost and its check failing", Origem::Memo, CabResposta::PerdidaIncerta, false, "A observação da venda anterior foi gravado(a).",
         "Entregar de tarde"},
        {"memo, failing once", Origem::Memo, CabResposta::Erro, false, "Lock request time out", ""},
        {"memo, another workstation's note before it", Origem::Memo, CabResposta::Respondida, true, "Gravado lá: observação \"Portão azul\"",
         "Portão azul"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        CabVenda v;
        ASSERT_TRUE(Venda.VendaAberta) << v.dito().toStdString();
        if (c.origem == Origem::F1) {
            cabArmar(v.t.db, "update SAIDA Set SAIDOBS=", c.resposta);
            v.f1(kCabNota);
            // Written, the payment page's memo shows it: the finishing writes that memo.
            if (c.resposta == CabResposta::Respondida || c.resposta == CabResposta::PerdidaGravada)
                EXPECT_EQ(v.f().cxMemo3->toPlainText(), kCabNota);
        } else {
            QTest::keyClicks(v.f().cxMemo3, kCabNota);
            cabArmar(v.t.db, ",ENDENTREGA=", c.resposta);
        }
        if (c.outra) v.outraEstacao();
        v.f10(8);
        const QString dito = v.dito();
        EXPECT_FALSE(Venda.VendaAberta) << dito.toStdString();
        EXPECT_EQ(v.t.db.committed("[VENDA_FINAL]"), 1) << dito.toStdString();
        EXPECT_EQ(v.observacao(), c.final) << dito.toStdString();
        EXPECT_TRUE(dito.contains(QString::fromUtf8(c.dito))) << dito.toStdString();
        EXPECT_EQ(dito.contains(QString::fromUtf8("outra estação")), c.outra) << dito.toStdString();
        const auto cabecalhos = v.t.db.callsWith(",ENDENTREGA=");
        ASSERT_FALSE(cabecalhos.empty());
        const QString ultima = cabecalhos.back().sql;
        EXPECT_TRUE(ultima.contains(QString::fromUtf8("AND SAIDOBS<>'%1') THROW").arg(QString::fromUtf8(c.lido)))) << ultima.toStdString();
        EXPECT_TRUE(ultima.contains(QStringLiteral("Update SAIDA set SAIDOBS='%1',ENDENTREGA=0").arg(c.final))) << ultima.toStdString();
    }
}

// The life of one sale on the real screen once the server has finished it: a
// step after the finishing refused, or run with its answer lost and the server
// unreadable right then, and every way back into the sale the operator may
// take. Whatever the way, the sale ends finished once, with one receivables
// call and one coupon start, and nothing else is written to it.
#include "PrincipalSupport.h"

#include "history/UPesqV.h"
#include "fiscal/UCupomSATC.h"
#include "sale/UFinalizacao.h"
#include "sale/UVendaVida.h"
#include "sale/UVerificacao.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

const QString kEstado = QStringLiteral("From SAIDA S left join TIPO_SAIDA");

// The sale 15 for customer 42 open on the items page; the server's rows of
// the sales 15 and 16 follow what it really committed.
struct Vida15 {
    TelaVenda t;

    Vida15()
    {
        t.iniciar();
        t.vendaResponder();
        servidorResponder();
        t.operador.setDefaultAnswer(true);
        t.clienteEscolher("42", "MARIA");
        f().cxTextEdit2->setText("Maria");
        t.produtoDigitar("789");
        EXPECT_TRUE(Venda.VendaAberta) << falas().toStdString();
    }
    TFPrincipal& f() { return t.f(); }
    QString falas() const { return t.operador.texts().join('|'); }
    void tecla(int k) { f().teclaTratar(k, Qt::NoModifier); }
    int feitas(const char* trecho) const { return t.db.committed(QLatin1String(trecho)); }

    // The marks each step leaves: the status VENDA_FINAL sets, the
    // receivables' flag, the coupon start's cash receipt.
    void servidorResponder()
    {
        FakeDatabase& db = t.db;
        db.on(kEstado).reply([&db](const FakeCall& c) {
            FakeAnswer a;
            a.columns = {"VENDSTAT", "CANCELADO", "ENVFIN", "FATSN", "GERVEND", "CAIXA"};
            if (c.sql.contains("S.PEDIDO=15"))
                a.rows = {{db.committed("VENDA_FINAL") > 0 ? "S" : "A", "N", db.committed("SP_CAIXA_RECEB_VENDAS_TITUTOS") > 0 ? "S" : "N",
                           "N", "S", db.committed("EXEC CAIXA_RECEB_INICIO_VENDA_JSON") > 0 ? QVariant(88) : QVariant()}};
            else
                a.rows = {{"A", "N", "N", "N", "S", QVariant()}};
            return a;
        });
    }
    // What loading a sale reads: its header and its line.
    void carregamentoResponder()
    {
        t.db.on("WHERE SAIDA.EMPCODIGO=")
            .row({"CLIECODIGO", "VENDEDOR", "CONDPAG", "VALDESCADI", "VENDENOME", "SAIDVALPROD", "TIPSAIDNOME", "TOTAL", "ACRESCI",
                  "VALJURO", "CLIENOME", "RETIRADPOR", "VENDEXTR", "SAIDTIP", "SAIDOBS", "DATPROG"},
                 {"42", "5", "3X", "0", "JOANA", "300", "VENDA", "300", "0", "0", "MARIA", "Maria", "0", "1", "", QVariant()});
        t.db.on("CLIESITUACAO NOT IN('E') and CLIECODIGO=42").row({"CLIENOME"}, {"MARIA"});
        t.db.on("WHERE CLIECODIGO=42 AND CLIESITUACAO<>'E'")
            .row({"nome", "fone", "nascimento", "CLIEOBS", "classif", "limit", "CLIESITUACAO", "lib", "DOC", "NDOC", "cred"},
                 {"MARIA", "", QDate(1980, 1, 5), "", "", "1000", "A", "N", "123.456.789-09", "C.P.F.", "0"});
        t.db.on("From PARCEL_TITREC").row({"QUANT", "DIAS", "LIBERADO"}, {0, 0, "S"});
        t.db.on("declare @CLI").row({"saldo"}, {"0"});
        t.db.on("CLIENTE_ALERT_VENDA").rows({"TIPALV", "MENALV", "CONTATO", "TIPVIS", "USUARIO"});
    }
    // F10 to the payment page ("A Vista ?" No), "3X" on card, F10 to the verification page.
    void verificacaoAbrir()
    {
        t.operador.answer(false);
        tecla(Qt::Key_F10);
        ASSERT_EQ(f().cxPageControl2->currentWidget(), f().cxTabSheet4) << falas().toStdString();
        f().cxComboBox3->setCurrentText("CARTAO");
        f().cxButtonEdit1->setText("3X");
        emit f().cxButtonEdit1->returnPressed();
        tecla(Qt::Key_F10);
        ASSERT_EQ(f().cxPageControl2->currentWidget(), f().cxTabSheet5) << falas().toStdString();
    }
    // The sales search picks a sale.
    void escolher(int pedido)
    {
        t.operador.onModal("TFPesqV", [pedido](QDialog&) {
            PesqV.PesqVSelecionou = true;
            PesqV.PesqVPedido = pedido;
            return 0;
        });
        f().SBPesqVend->click();
    }
    // F10 on the verification page until the sale leaves the screen.
    void concluir()
    {
        for (int i = 0; i < 3 && Venda.VendaAberta; ++i) {
            ASSERT_EQ(f().cxPageControl2->currentWidget(), f().cxTabSheet5) << falas().toStdString();
            tecla(Qt::Key_F10);
        }
    }
    // Statements after the finishing that write to the sale 15, but the
    // steps it owes.
    QStringList escritasDepois(size_t desde) const
    {
        const std::vector<FakeCall> chamadas = t.db.calls();
        QStringList r;
        for (size_t i = desde; i < chamadas.size(); ++i) {
            const FakeCall& c = chamadas[i];
            const bool da15 = c.sql.contains("PEDIDO=15") || c.sql.contains("\"codven\": 15") || c.input("PED").toInt() == 15
                              || c.sql.contains("VENDA_CANCELAR 15") || c.sql.contains(",15,");
            if (!da15 || c.procedure == "SP_CAIXA_RECEB_VENDAS_TITUTOS" || c.contains("CAIXA_RECEB_INICIO_VENDA_JSON")) continue;
            const bool escreve = c.contains("UPDATE ") || c.contains("DELETE ") || c.contains("INSERT ") || c.contains("VENDA_CANCELAR")
                                 || c.contains("VENDA_ATUALIZA_PROD") || c.contains("sp_venda_pagamento_json")
                                 || c.contains("SP_SOMA_VENDA_PRODUTO")
                                 || QStringList{"SP_VENDA_PRODUTO", "VENDA_FINAL", "VENDA_ALTERAR", "VENDA_INICIO"}.contains(c.procedure);
            if (escreve) r << c.sql;
        }
        return r;
    }
};

enum class Modo { Caiu, PerdidoSemConferencia };

struct Passo {
    const char* nome;
    const char* alvo;   // the procedure or statement made to fail
    bool procedimento;
};

enum class Caminho { Atualizar, MesmaEscolha, OutraEVolta, F9, Item, Pagamento, FecharReabrir, Reiniciar };

const char* caminhoNome(Caminho c)
{
    switch (c) {
    case Caminho::Atualizar: return "Atualizar";
    case Caminho::MesmaEscolha: return "mesma venda na pesquisa";
    case Caminho::OutraEVolta: return "outra venda e de volta";
    case Caminho::F9: return "F9";
    case Caminho::Item: return "um item";
    case Caminho::Pagamento: return "pagina de pagamento";
    case Caminho::FecharReabrir: return "fechar e reabrir";
    case Caminho::Reiniciar: return "programa reiniciado";
    }
    return "";
}

} // namespace

TEST(VidaVenda, AFinishedSaleOwingAStepIsConcludedOnceWhateverWayTheOperatorTakes)
{
    const Passo passos[] = {
        {"VENDA_FINAL", "VENDA_FINAL", true},
        {"titulos", "SP_CAIXA_RECEB_VENDAS_TITUTOS", true},
        {"cupom", "EXEC CAIXA_RECEB_INICIO_VENDA_JSON", false},
    };
    const Caminho caminhos[] = {Caminho::Atualizar, Caminho::MesmaEscolha, Caminho::OutraEVolta, Caminho::F9,
                                Caminho::Item,      Caminho::Pagamento,    Caminho::FecharReabrir, Caminho::Reiniciar};
    for (const Passo& p : passos) {
        for (const Modo modo : {Modo::Caiu, Modo::PerdidoSemConferencia}) {
            // A finishing that did not commit leaves an open sale: that road is the finishing's own.
            if (modo == Modo::Caiu && p.alvo == QLatin1String("VENDA_FINAL")) continue;
            for (const Caminho caminho : caminhos) {
                SCOPED_TRACE(std::string(p.nome) + (modo == Modo::Caiu ? " caiu, " : " perdido, ") + caminhoNome(caminho));
                Vida15 v;
                v.verificacaoAbrir();
                v.t.operador.clear();
                FakeRule& falha = p.procedimento ? v.t.db.proc(QLatin1String(p.alvo)) : v.t.db.on(QLatin1String(p.alvo));
                if (modo == Modo::Caiu) {
                    // The link drops before the call commits: the read-back finds nothing.
                    falha.dropped().once();
                } else {
                    // The call commits and its answer is lost; the read-back fails too.
                    falha.lost().once();
                    v.t.db.on(kEstado).error("Communication link failure").once();
                }
                v.tecla(Qt::Key_F10);
                // From the finishing on.
                size_t desde = 0;
                const std::vector<FakeCall> feitas = v.t.db.calls();
                for (size_t i = 0; i < feitas.size(); ++i)
                    if (feitas[i].procedure == "VENDA_FINAL") desde = i + 1;
                ASSERT_EQ(v.feitas("VENDA_FINAL"), 1);
                ASSERT_TRUE(Venda.VendaAberta) << "the sale waits on the screen for what it owes";
                EXPECT_TRUE(VidaFinalizada());
                EXPECT_FALSE(v.f().TimerAterar.isActive()) << "a finished sale is no open sale";
                EXPECT_TRUE(v.t.operador.dialogs().empty());
                EXPECT_TRUE(v.f().StatusVenda->text().startsWith("Venda: 15 ("));
                v.t.operador.clear();
                v.carregamentoResponder();

                switch (caminho) {
                case Caminho::Atualizar: v.f().sSpeedButton2->click(); break;
                case Caminho::MesmaEscolha: v.escolher(15); break;
                case Caminho::OutraEVolta:
                    v.escolher(16);
                    v.escolher(15);
                    break;
                case Caminho::F9:
                    v.tecla(Qt::Key_F9);
                    EXPECT_EQ(v.f().cxPageControl2->currentWidget(), v.f().cxTabSheet5);
                    EXPECT_TRUE(v.falas().contains("Tecle F10")) << v.falas().toStdString();
                    break;
                case Caminho::Item:
                    v.f().Edit1->setText("789");
                    emit v.f().Edit1->returnPressed();
                    EXPECT_TRUE(v.falas().contains("Tecle F10")) << v.falas().toStdString();
                    break;
                case Caminho::Pagamento:
                    emit v.f().cxButtonEdit1->returnPressed();
                    v.f().BBConfPagto->click();
                    EXPECT_TRUE(v.falas().contains("Tecle F10")) << v.falas().toStdString();
                    break;
                case Caminho::FecharReabrir:
                    EXPECT_TRUE(v.f().close());
                    EXPECT_TRUE(v.t.operador.questions().back().contains("Deseja fechar assim mesmo?"));
                    v.f().FormShow();
                    EXPECT_FALSE(Venda.VendaAberta);
                    v.escolher(15);
                    break;
                case Caminho::Reiniciar:
                    v.t.telaNova();
                    v.t.iniciar();
                    v.escolher(15);
                    break;
                }
                EXPECT_TRUE(Venda.VendaAberta) << v.falas().toStdString();
                EXPECT_EQ(Sessao.VendaPedido, "15");
                v.concluir();
                EXPECT_TRUE(!v.t.operador.dialogs().empty() && v.t.operador.dialogs().back() == "TFContImpVendas");

                EXPECT_FALSE(Venda.VendaAberta) << v.falas().toStdString();
                EXPECT_EQ(v.feitas("VENDA_FINAL"), 1);
                EXPECT_EQ(v.feitas("SP_CAIXA_RECEB_VENDAS_TITUTOS"), 1);
                EXPECT_EQ(v.feitas("EXEC CAIXA_RECEB_INICIO_VENDA_JSON"), 1);
                EXPECT_EQ(v.escritasDepois(desde).join("\n").toStdString(), "");
            }
        }
    }
}

// A lost answer that the server can be asked about at once is told and the
// finishing goes on in the same key press.
TEST(VidaVenda, AStepWhoseAnswerIsLostIsReadBackAndNotRunAgain)
{
    for (const char* alvo : {"VENDA_FINAL", "SP_CAIXA_RECEB_VENDAS_TITUTOS", "EXEC CAIXA_RECEB_INICIO_VENDA_JSON"}) {
        SCOPED_TRACE(alvo);
        Vida15 v;
        v.verificacaoAbrir();
        if (QString::fromLatin1(alvo).startsWith(QStringLiteral("EXEC"))) v.t.db.on(QLatin1String(alvo)).lost("HYT00").once();
        else v.t.db.proc(QLatin1String(alvo)).lost().once();
        v.t.operador.clear();
        v.tecla(Qt::Key_F10);
        EXPECT_TRUE(v.falas().contains("A resposta do servidor se perdeu, mas")) << v.falas().toStdString();
        EXPECT_FALSE(Venda.VendaAberta) << v.falas().toStdString();
        EXPECT_EQ(v.feitas("VENDA_FINAL"), 1);
        EXPECT_EQ(v.feitas("SP_CAIXA_RECEB_VENDAS_TITUTOS"), 1);
        EXPECT_EQ(v.feitas("EXEC CAIXA_RECEB_INICIO_VENDA_JSON"), 1);
        EXPECT_EQ(v.t.operador.dialogs(), (std::vector<QString>{"TFCupomSATC", "TFContImpVendas"}));
        EXPECT_EQ(CupomSATC.CupomCodFat, 88);
    }
}

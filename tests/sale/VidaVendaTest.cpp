// The life of one sale on the real screen once the server has finished it: a
// step after the finishing refused, or run with its answer lost and the server
// unreadable right then, and every way back into the sale the operator may
// take. Whatever the way, the sale ends finished once, with one receivables
// call and one coupon start, and nothing else is written to it.
#include "PrincipalSupport.h"
#include "VendaServidorTeste.h"

#include "customers/UCadClie.h"
#include "history/UPesqV.h"
#include "products/UPromocao.h"
#include "fiscal/UCupomSATC.h"
#include "sale/UFinalizacao.h"
#include "sale/UTabelaModelo.h"
#include "sale/USolicitLiberaV.h"
#include "sale/UVendaTotais.h"
#include "sale/UVendaVida.h"
#include "sale/UVerificacao.h"
#include "printing/UContImpVendas.h"
#include "tests/support/Relogio.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ServidorModelo.h"
#include "tests/support/Varredura.h"
#include "core/PassosDevidos.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

namespace {


// The sale 15 for customer 42 open on the items page; the server's rows of
// the sales 15 and 16 follow what it really committed. The workstation keeps
// its journal and its owed steps, as the program does.
struct Vida15 {
    const Varredura::Diario diario;
    TelaVenda t;

    // `chaves`: company switches other than the default ones.
    explicit Vida15(const std::map<QString, QVariant>& chaves = {})
    {
        t.chaves(chaves);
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
    // receivables' flag, the coupon start's cash receipt; `ajuste` is what
    // another workstation or the sales search did to the sale 15.
    std::function<void(VendaServidorLinha&)> ajuste;
    void servidorResponder()
    {
        VendaServidorResponder(t.db, 15, [this](VendaServidorLinha& l) {
            if (ajuste) ajuste(l);
        });
    }
    // What loading a sale reads: its header and its line.
    void carregamentoResponder() { t.cargaResponder(); }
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
        t.vendaEscolher(pedido);
    }
    // The program started again: the screen destroyed without its close
    // handlers, what the workstation kept on disk read back, the start-up run.
    void reiniciar()
    {
        t.reiniciar();
        Db::DiarioRecarregar();
        t.iniciar();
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
                    // The call commits and its answer is lost; its outcome check fails too.
                    falha.lost().once();
                    v.t.db.on(kChecagemToken).dropped().once();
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
                    // A new program's opening concludes it, without the screen.
                    v.reiniciar();
                    EXPECT_FALSE(Venda.VendaAberta) << v.falas().toStdString();
                    EXPECT_TRUE(v.falas().contains(QString::fromUtf8("VENDA Nº 15 foi finalizada, mas o programa parou antes de concluí-la.")))
                        << v.falas().toStdString();
                    EXPECT_EQ(v.t.operador.dialogs(), std::vector<QString>{"TFCupomSATC"});
                    EXPECT_EQ(v.feitas("VENDA_FINAL"), 1);
                    EXPECT_EQ(v.feitas("SP_CAIXA_RECEB_VENDAS_TITUTOS"), 1);
                    EXPECT_EQ(v.feitas("EXEC CAIXA_RECEB_INICIO_VENDA_JSON"), 1);
                    EXPECT_EQ(v.escritasDepois(desde).join("\n").toStdString(), "");
                    continue;
                }
                EXPECT_TRUE(Venda.VendaAberta) << v.falas().toStdString();
                EXPECT_EQ(Sessao.VendaPedido, "15");
                // Whatever way it comes back, the server's rows and what the
                // finishing left owed say what it owes, so it is never
                // re-opened and its coupon is offered.
                EXPECT_TRUE(VidaFinalizada()) << v.falas().toStdString();
                for (const FakeCall& c : v.t.db.callsWith("VENDSTAT='A'")) EXPECT_FALSE(c.contains(" AND PEDIDO=15")) << c.sql.toStdString();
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
        // The coupon's start keeps its receipt and the receipt's company in its token.
        if (QString::fromLatin1(alvo).startsWith(QStringLiteral("EXEC"))) v.t.db.on(QLatin1String(alvo)).valor(88).lost("HYT00").once();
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

// The server is read before the finishing and before each step still owed:
// what another workstation or the sales search did there is not done again,
// a sale cancelled there leaves the screen, and the steps go with the
// customer the server holds.
TEST(VidaVenda, WhatWasDoneElsewhereIsReadBeforeEachStepAndNotDoneAgain)
{
    struct Caso {
        const char* nome;
        bool passoDevido;   // the receivables were refused first: the sale owes them
        std::function<void(VendaServidorLinha&)> fora;
        const char* aviso;   // empty: the sale concludes here
        int titulos, cupons;  // calls of this screen in the end
        QString cliente = QStringLiteral("42");
        int caixa = 88, empresaCupom = 2;   // the receipt the coupon dialog opens for, 0 for no dialog
    };
    const Caso casos[] = {
        {"another workstation finished it first", false,
         [](VendaServidorLinha& l) { l.vendstat = "S", l.envfin = "S", l.caixa = 90, l.caixaEmpresa = 2, l.fatsn = "S"; },
         "VENDA Nº 15 já foi finalizada em outra estação ou na pesquisa de vendas.", 0, 0},
        {"cancelled in the sales search", false, [](VendaServidorLinha& l) { l.vendstat = "S", l.cancelado = "S"; },
         "VENDA Nº 15 foi cancelada em outra estação ou na pesquisa de vendas.", 0, 0},
        {"deleted", false, [](VendaServidorLinha& l) { l.existe = false; }, "VENDA Nº 15 não existe mais no servidor.", 0, 0},
        {"owed receivables and coupon started in the sales search", true,
         [](VendaServidorLinha& l) { l.envfin = "S", l.caixa = 90, l.caixaEmpresa = 3; }, "", 1, 0, "42", 90, 3},
        {"owed receivables, customer changed in the sales search", true, [](VendaServidorLinha& l) { l.cliente = "77"; }, "", 2, 1, "77"},
        {"owed receivables, cancelled in the sales search", true, [](VendaServidorLinha& l) { l.cancelado = "S"; },
         "VENDA Nº 15 foi cancelada em outra estação ou na pesquisa de vendas.", 1, 0},
        {"owed receivables, coupon issued elsewhere", true,
         [](VendaServidorLinha& l) { l.envfin = "S", l.caixa = 90, l.caixaEmpresa = 2, l.fatsn = "S"; }, "", 1, 0, "42", 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Vida15 v;
        v.verificacaoAbrir();
        if (c.passoDevido) {
            v.t.db.proc("SP_CAIXA_RECEB_VENDAS_TITUTOS").error("Deadlock victim").once();
            v.tecla(Qt::Key_F10);
            ASSERT_TRUE(VidaFinalizada()) << v.falas().toStdString();
        }
        v.ajuste = c.fora;
        CupomSATCReiniciar();
        int empresaNoDialogo = -1;
        v.t.operador.onModal("TFCupomSATC", [&empresaNoDialogo](QDialog&) {
            empresaNoDialogo = CupomSATC.CupomEmpresa;
            return 0;
        });
        v.t.operador.clear();
        v.tecla(Qt::Key_F10);
        EXPECT_FALSE(Venda.VendaAberta) << v.falas().toStdString();
        EXPECT_EQ(Sessao.VendaPedido, "0");
        EXPECT_EQ(int(v.t.db.callsTo("VENDA_FINAL").size()), c.passoDevido ? 1 : 0);
        EXPECT_EQ(int(v.t.db.callsTo("SP_CAIXA_RECEB_VENDAS_TITUTOS").size()), c.titulos);
        EXPECT_EQ(int(v.t.db.callsWith("EXEC CAIXA_RECEB_INICIO_VENDA_JSON").size()), c.cupons);
        if (!c.passoDevido) EXPECT_TRUE(v.t.db.callsWith("Update SAIDA set SAIDOBS").empty()) << "nothing written to a sale taken elsewhere";
        if (*c.aviso) {
            EXPECT_TRUE(v.falas().contains(QString::fromUtf8(c.aviso))) << v.falas().toStdString();
            EXPECT_TRUE(v.t.operador.dialogs().empty());
            continue;
        }
        if (c.titulos > 1) EXPECT_EQ(v.t.db.callsTo("SP_CAIXA_RECEB_VENDAS_TITUTOS").back().input("CLI").toString(), c.cliente);
        EXPECT_EQ(ContImpVendas.ContImpCliente, c.cliente);
        if (c.caixa == 0) {
            // Issued elsewhere: no dialog, the print only.
            EXPECT_EQ(v.t.operador.dialogs(), (std::vector<QString>{"TFContImpVendas"}));
            continue;
        }
        EXPECT_EQ(v.t.operador.dialogs(), (std::vector<QString>{"TFCupomSATC", "TFContImpVendas"}));
        EXPECT_EQ(CupomSATC.CupomCodFat, c.caixa);
        EXPECT_EQ(empresaNoDialogo, c.empresaCupom);
        EXPECT_FALSE(v.falas().contains("se perdeu")) << v.falas().toStdString();
    }
}

// Two workstations press F10 on the sale 15 together: this one's finishing
// reaches the server, the other's receivables and coupon start land right
// after it. Each step is read before it is run, so this screen runs neither:
// the server holds one receivables call and one receipt, and the coupon
// dialog opens on the other's receipt unless it was already issued.
TEST(VidaVenda, TwoWorkstationsFinishingTogetherLeaveOneReceivablesAndOneReceipt)
{
    for (const bool emitido : {false, true}) {
        SCOPED_TRACE(emitido ? "the other issued the coupon" : "the other's coupon not issued yet");
        Vida15 v;
        v.verificacaoAbrir();
        v.ajuste = [&v, emitido](VendaServidorLinha& l) {
            if (v.t.db.callsTo("VENDA_FINAL").empty()) return;
            l.envfin = "S", l.caixa = 90, l.caixaEmpresa = 2;
            if (emitido) l.fatsn = "S";
        };
        CupomSATCReiniciar();
        int caixaNoDialogo = -1;
        v.t.operador.onModal("TFCupomSATC", [&caixaNoDialogo](QDialog&) {
            caixaNoDialogo = CupomSATC.CupomCodFat;
            return 0;
        });
        v.t.operador.clear();
        v.tecla(Qt::Key_F10);
        EXPECT_FALSE(Venda.VendaAberta) << v.falas().toStdString();
        EXPECT_EQ(v.feitas("VENDA_FINAL"), 1);
        EXPECT_TRUE(v.t.db.callsTo("SP_CAIXA_RECEB_VENDAS_TITUTOS").empty());
        EXPECT_TRUE(v.t.db.callsWith("CAIXA_RECEB_INICIO_VENDA_JSON").empty());
        if (emitido) {
            EXPECT_EQ(v.t.operador.dialogs(), (std::vector<QString>{"TFContImpVendas"}));
        } else {
            EXPECT_EQ(v.t.operador.dialogs(), (std::vector<QString>{"TFCupomSATC", "TFContImpVendas"}));
            EXPECT_EQ(caixaNoDialogo, 90);
        }
        EXPECT_FALSE(v.falas().contains("se perdeu")) << v.falas().toStdString();
    }
    {
        SCOPED_TRACE("the read before the coupon fails");
        Vida15 v;
        v.verificacaoAbrir();
        v.ajuste = [&v, falhou = false](VendaServidorLinha& l) mutable {
            if (falhou || v.t.db.callsTo("SP_CAIXA_RECEB_VENDAS_TITUTOS").empty()) return;
            falhou = true;
            l.falha = true;
        };
        v.t.operador.clear();
        v.tecla(Qt::Key_F10);
        EXPECT_TRUE(v.falas().contains(QString::fromUtf8("Os títulos a receber foram gerados; tecle F10 para concluir a venda.")))
            << v.falas().toStdString();
        EXPECT_TRUE(Venda.VendaAberta);
        EXPECT_TRUE(VidaFinalizada());
        EXPECT_TRUE(v.t.db.callsWith("CAIXA_RECEB_INICIO_VENDA_JSON").empty());
        v.tecla(Qt::Key_F10);
        EXPECT_FALSE(Venda.VendaAberta) << v.falas().toStdString();
        EXPECT_EQ(v.feitas("SP_CAIXA_RECEB_VENDAS_TITUTOS"), 1);
        EXPECT_EQ(int(v.t.db.callsWith("CAIXA_RECEB_INICIO_VENDA_JSON").size()), 1);
    }
}

// The coupon the finishing owes is started from the real sales search
// ("Cupom Fiscal") while the sale waits on the counter: F10 then starts
// nothing again. Issued there, the counter only prints; left unissued, the
// counter opens the coupon dialog on the receipt the search made.
TEST(VidaVenda, ACouponStartedFromTheSalesSearchIsNotStartedAgainByF10)
{
    for (const bool emitido : {true, false}) {
        SCOPED_TRACE(emitido ? "issued in the search" : "left unissued in the search");
        Vida15 v;
        v.verificacaoAbrir();
        const QString inicio = QStringLiteral("EXEC CAIXA_RECEB_INICIO_VENDA_JSON");
        // The receipts before the search's start: none of them committed.
        v.t.db.on("/*marca*/ ISNULL(MAX(CODIGO),0) M FROM CAIXA_RECEB_PEDIDO").reply([&v, inicio](const FakeCall&) {
            FakeAnswer a;
            a.columns = {"M"};
            a.rows = {{v.t.db.committed(inicio) > 0 ? 88 : 0}};
            return a;
        });
        v.t.db.on(inicio).error("Deadlock victim").once();
        v.tecla(Qt::Key_F10);
        ASSERT_TRUE(VidaFinalizada()) << v.falas().toStdString();
        ASSERT_EQ(v.t.db.committed(inicio), 0);

        // The search lists the sale 15; its "Cupom Fiscal" starts the receipt
        // and opens the coupon dialog, which issues it or not.
        v.t.db.on("SELECT PESQCLIK,CLIENT,NFIMP,")
            .row({"PESQCLIK", "CLIENT", "NFIMP", "PESQVEICULO", "INDCLI", "VENDCODNOM", "PESQIND", "CUPOMINFEMP", "VISUIMP"},
                 {"N", 1, 65, "N", "N", "S", "S", "N", "N"});
        v.t.db.on("VENDASPROPRIA").row({"VENDASPROPRIA"}, {"N"});
        v.t.db.proc("SP_PESQUISAS_CADASTROS")
            .rows({"CLIENTE", "PEDIDO", "SAIDATA", "TIPSAIDNOME", "SAIDTIP", "VLRTOTAL", "USUARIO", "SAIDA", "CLIECODIGO", "VLRJUROS",
                   "VLRDESCONTO", "ENTRADA", "FATSN", "ENVFIN", "DESCSER", "SAIDOBS", "VENDEDOR", "INDICADOR", "RETIRADPOR"},
                  {{"MARIA", 15, QDate::currentDate(), "VENDA", 1, "300", "ANA", "0", 42, "0", "0", "N", "N", "S", "", "", "JOANA", "", ""}});
        std::vector<std::pair<int, int>> cupons;   // receipt and company of each coupon dialog
        v.t.operador.onModal("TFCupomSATC", [&cupons, &v, emitido](QDialog&) {
            cupons.emplace_back(CupomSATC.CupomCodFat, CupomSATC.CupomEmpresa);
            if (emitido) v.ajuste = [](VendaServidorLinha& l) { l.fatsn = "S"; };
            return int(QDialog::Accepted);
        });
        bool cupomClicado = false;
        v.t.operador.onModal("TFPesqV", [&cupomClicado](QDialog& d) {
            auto& pesquisa = static_cast<TFPesqV&>(d);
            pesquisa.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&pesquisa));
            auto* cupom = pesquisa.findChild<QAbstractButton*>("SBCupom");
            EXPECT_TRUE(cupom);
            if (cupom) {
                QTest::mouseClick(cupom, Qt::LeftButton);
                cupomClicado = true;
            }
            pesquisa.hide();
            return 0;
        });
        v.t.operador.clear();
        v.f().SBPesqVend->click();
        ASSERT_TRUE(cupomClicado);
        ASSERT_EQ(v.t.db.committed(inicio), 1) << v.falas().toStdString();
        ASSERT_EQ(cupons.size(), 1u) << v.falas().toStdString();
        EXPECT_EQ(cupons[0], std::make_pair(88, 2));
        ASSERT_TRUE(Venda.VendaAberta) << "the search picked nothing: the sale still waits on the counter";

        v.t.operador.clear();
        v.tecla(Qt::Key_F10);
        EXPECT_FALSE(Venda.VendaAberta) << v.falas().toStdString();
        EXPECT_EQ(int(v.t.db.callsWith(inicio).size()), 2) << "the refused start and the search's, none from F10";
        EXPECT_EQ(v.t.db.committed(inicio), 1);
        EXPECT_EQ(v.feitas("SP_CAIXA_RECEB_VENDAS_TITUTOS"), 1);
        EXPECT_EQ(v.feitas("VENDA_FINAL"), 1);
        if (emitido) {
            EXPECT_EQ(v.t.operador.dialogs(), (std::vector<QString>{"TFContImpVendas"}));
            EXPECT_EQ(cupons.size(), 1u);
        } else {
            EXPECT_EQ(v.t.operador.dialogs(), (std::vector<QString>{"TFCupomSATC", "TFContImpVendas"}));
            ASSERT_EQ(cupons.size(), 2u);
            EXPECT_EQ(cupons[1], std::make_pair(88, 2));
        }
        EXPECT_FALSE(v.falas().contains("se perdeu")) << v.falas().toStdString();
    }
}

// A program started again finds the coupon the sale started and did not
// issue: F10 opens its dialog for the company of the receipt, and nothing
// says an answer was lost. A sale whose coupon the operator declined owes
// nothing: the next opening offers it nothing, and picked in the sales search
// it is re-opened for editing like any finished sale.
TEST(VidaVenda, ALoadedSaleOwesOnlyTheCouponItStarted)
{
    {
        SCOPED_TRACE("started for company 3, not issued");
        Vida15 v;
        v.t.telaNova();
        v.t.iniciar();
        v.carregamentoResponder();
        v.ajuste = [](VendaServidorLinha& l) { l.vendstat = "S", l.envfin = "S", l.caixa = 90, l.caixaEmpresa = 3; };
        CupomSATCReiniciar();
        Finalizacao.CupomEmpresaVenda = 0;
        int empresaNoDialogo = -1;
        // The real dialog opens: its own statements name the receipt's company.
        v.t.operador.onModal("TFCupomSATC", [&empresaNoDialogo](QDialog& d) {
            empresaNoDialogo = CupomSATC.CupomEmpresa;
            d.show();
            d.hide();
            return 0;
        });
        v.t.operador.clear();
        v.escolher(15);
        ASSERT_TRUE(VidaFinalizada()) << v.falas().toStdString();
        EXPECT_FALSE(v.falas().contains("se perdeu")) << v.falas().toStdString();
        v.t.operador.clear();
        v.t.db.clearCalls();
        v.tecla(Qt::Key_F10);
        EXPECT_EQ(v.t.operador.dialogs(), (std::vector<QString>{"TFCupomSATC", "TFContImpVendas"}));
        EXPECT_EQ(empresaNoDialogo, 3);
        EXPECT_EQ(CupomSATC.CupomCodFat, 90);
        const auto notaDoCaixa = v.t.db.callsWith("from NOTA_FISCAL where EMPCODIGO=? and MODELO");
        ASSERT_EQ(notaDoCaixa.size(), 1u);
        EXPECT_TRUE(notaDoCaixa[0].binds.contains(3) && notaDoCaixa[0].binds.contains(90))
            << QVariant(notaDoCaixa[0].binds).toStringList().join(',').toStdString();
        const auto notaGerada = v.t.db.callsTo("SP_NOTA_FISCAL_GERAR_NFe");
        ASSERT_EQ(notaGerada.size(), 1u);
        EXPECT_EQ(notaGerada[0].input("EMP").toInt(), 3);
        EXPECT_EQ(notaGerada[0].input("COD").toInt(), 90);
        EXPECT_FALSE(v.t.db.callsWith("where EMPCODIGO=3 and NF=").empty());
        EXPECT_TRUE(v.t.db.callsWith("where EMPCODIGO=0").empty());
        EXPECT_TRUE(v.t.db.callsWith("CAIXA_RECEB_INICIO_VENDA_JSON").empty());
        EXPECT_FALSE(v.falas().contains("se perdeu")) << v.falas().toStdString();
        EXPECT_FALSE(Venda.VendaAberta);
    }
    {
        SCOPED_TRACE("the coupon question answered No, the sale loaded again after a restart");
        Vida15 v;
        v.verificacaoAbrir();
        v.t.operador.answer(true);    // "Deseja Confimar esta VENDA?"
        v.t.operador.answer(false);   // "Deseja mesmo emitir cupom fiscal desta venda?"
        v.tecla(Qt::Key_F10);
        ASSERT_FALSE(Venda.VendaAberta) << v.falas().toStdString();
        EXPECT_TRUE(v.t.db.callsWith("CAIXA_RECEB_INICIO_VENDA_JSON").empty());
        EXPECT_FALSE(VendaDevidaLer(2, "15").has_value()) << "declined: nothing is owed";
        v.carregamentoResponder();
        v.t.operador.clear();
        v.reiniciar();
        EXPECT_FALSE(v.falas().contains(QString::fromUtf8("VENDA Nº 15"))) << v.falas().toStdString();
        EXPECT_EQ(v.t.operador.questions().size(), 0u);
        v.t.operador.clear();
        v.escolher(15);
        // Re-opened for editing, as a finished sale picked in the search is.
        EXPECT_TRUE(Venda.VendaAberta) << v.falas().toStdString();
        EXPECT_FALSE(VidaFinalizada()) << v.falas().toStdString();
        EXPECT_EQ(v.t.db.committed("UPDATE SAIDA SET VENDSTAT='A' WHERE EMPCODIGO=2 AND PEDIDO=15"), 1) << v.falas().toStdString();
        const size_t itens = v.t.db.callsTo("SP_VENDA_PRODUTO").size();
        v.t.produtoDigitar("789");
        EXPECT_EQ(v.t.db.callsTo("SP_VENDA_PRODUTO").size(), itens + 1) << v.falas().toStdString();
        EXPECT_TRUE(v.t.db.callsWith("CAIXA_RECEB_INICIO_VENDA_JSON").empty());
        EXPECT_EQ(v.feitas("VENDA_FINAL"), 1);
    }
}

namespace {
// The program stops there, as a killed one does: whatever it was doing goes
// with it (the test's stand-in for the kill escapes every handler of the road).
struct ProgramaParou {};
} // namespace

// The program stops (killed: the screen goes without its close handlers;
// what the workstation keeps on disk stays) after VENDA_FINAL committed and
// before the sale concluded. The next opening tells what the sale still owes
// and does it without the sale on the screen: each step once, the coupon as
// the finishing offers it, and nothing is owed afterwards. A finishing that
// never committed owes nothing and nothing is told of it.
TEST(VidaVenda, AFinishingStoppedBeforeItsStepsIsConcludedAtTheNextOpening)
{
    enum class Parada { DepoisDaFinalizacao, NaPerguntaDoCupom, NoDialogoDoCupom, FinalizacaoNaoGravada };
    struct Caso {
        const char* nome;
        Parada parada;
        const char* falta;   // what the opening says it does now; empty: nothing
    };
    const Caso casos[] = {
        {"right after the finishing committed", Parada::DepoisDaFinalizacao, "os títulos a receber e o cupom fiscal"},
        {"at the coupon question", Parada::NaPerguntaDoCupom, "o cupom fiscal"},
        {"in the dialog of the coupon it started", Parada::NoDialogoDoCupom, "o cupom fiscal"},
        {"the finishing dropped before its commit, its check failing", Parada::FinalizacaoNaoGravada, ""},
    };
    const QString inicio = QStringLiteral("EXEC CAIXA_RECEB_INICIO_VENDA_JSON");
    const QString titulos = QStringLiteral("SP_CAIXA_RECEB_VENDAS_TITUTOS");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Vida15 v;
        v.verificacaoAbrir();
        auto parou = std::make_shared<bool>(false);
        auto parar = [parou] {
            if (*parou) return;
            *parou = true;
            throw ProgramaParou{};
        };
        switch (c.parada) {
        case Parada::DepoisDaFinalizacao:
            v.t.db.intercept([&v, parar](const FakeCall& chamada, FakeAnswer&) {
                if (chamada.contains(kVendaServidorLeitura) && v.feitas("VENDA_FINAL") > 0) parar();
            });
            break;
        case Parada::NaPerguntaDoCupom: v.t.operador.whileAsked("Deseja mesmo emitir cupom fiscal", parar); break;
        case Parada::NoDialogoDoCupom:
            v.t.operador.onModal("TFCupomSATC", [parar](QDialog&) {
                parar();
                return 1;
            });
            break;
        case Parada::FinalizacaoNaoGravada:
            v.t.db.proc("VENDA_FINAL").dropped().once();
            v.t.db.on(kChecagemToken).dropped().once();
            break;
        }
        v.tecla(Qt::Key_F10);
        v.t.db.intercept({});
        ASSERT_EQ(v.feitas("VENDA_FINAL"), c.parada == Parada::FinalizacaoNaoGravada ? 0 : 1) << v.falas().toStdString();
        ASSERT_EQ(*parou, c.parada != Parada::FinalizacaoNaoGravada) << v.falas().toStdString();
        const int titulosAntes = v.t.db.committed(titulos), iniciosAntes = v.t.db.committed(inicio);
        ASSERT_EQ(iniciosAntes, c.parada == Parada::NoDialogoDoCupom ? 1 : 0);

        // The next opening.
        v.t.operador.onModal("TFCupomSATC", [](QDialog&) { return 1; });
        CupomSATCReiniciar();
        v.t.operador.clear();
        const size_t chamadas = v.t.db.calls().size();
        v.reiniciar();
        const QString aviso = QString::fromUtf8("VENDA Nº 15 foi finalizada, mas o programa parou antes de concluí-la.\rO que faltava (%1) é feito agora.")
                                  .arg(QString::fromUtf8(c.falta));
        EXPECT_FALSE(VendaDevidaLer(2, "15").has_value()) << v.falas().toStdString();
        if (!*c.falta) {
            // Never finished, the sale is still open: the start offers it, and continued it is on the screen again.
            EXPECT_EQ(v.t.operador.questions(),
                      std::vector<QString>{QString::fromUtf8("A venda nº 15 ficou aberta quando o programa foi fechado sem terminá-la.\rDeseja continuar esta venda?")});
            EXPECT_TRUE(Venda.VendaAberta);
            EXPECT_EQ(Sessao.VendaPedido, "15");
            EXPECT_FALSE(v.falas().contains(QString::fromUtf8("parou antes de concluí-la"))) << v.falas().toStdString();
            EXPECT_TRUE(ChamadasDesde(v.t.db, chamadas, titulos).empty());
            EXPECT_TRUE(ChamadasDesde(v.t.db, chamadas, inicio).empty());
            continue;
        }
        EXPECT_FALSE(Venda.VendaAberta) << "done without the sale on the screen";
        EXPECT_EQ(Sessao.VendaPedido, "0");
        EXPECT_TRUE(v.falas().contains(aviso)) << v.falas().toStdString();
        EXPECT_EQ(v.feitas("VENDA_FINAL"), 1);
        EXPECT_EQ(v.t.db.committed(titulos), 1) << v.falas().toStdString();
        EXPECT_EQ(v.t.db.committed(inicio), 1) << v.falas().toStdString();
        EXPECT_EQ(int(ChamadasDesde(v.t.db, chamadas, titulos).size()), 1 - titulosAntes);
        EXPECT_EQ(int(ChamadasDesde(v.t.db, chamadas, inicio).size()), 1 - iniciosAntes);
        // The coupon is offered as the finishing offers it; one started opens its dialog only.
        EXPECT_EQ(v.t.operador.questions().size(), c.parada == Parada::NoDialogoDoCupom ? 0u : 1u);
        EXPECT_EQ(v.t.operador.dialogs(), std::vector<QString>{"TFCupomSATC"});
        EXPECT_EQ(CupomSATC.CupomCodFat, 88);
        EXPECT_EQ(CupomSATC.CupomEmpresa, 2);

        // Opened once more: nothing is owed, nothing told or sent.
        v.t.operador.clear();
        const size_t depois = v.t.db.calls().size();
        v.reiniciar();
        EXPECT_FALSE(v.falas().contains(QString::fromUtf8("VENDA Nº 15"))) << v.falas().toStdString();
        EXPECT_TRUE(ChamadasDesde(v.t.db, depois, titulos).empty());
        EXPECT_TRUE(ChamadasDesde(v.t.db, depois, inicio).empty());
    }
}

// Two copies of the program run in one folder. The second finishes the sale
// 15 and ends before its receivables and coupon; the first ends too. The
// next start takes the second's journal over, and with it what it owed: the
// opening concludes the sale, once.
TEST(VidaVenda, AnEndedCopysOwedSaleIsConcludedByTheCopyThatTakesItsJournal)
{
    Vida15 v;
    const QString diario = v.diario.pasta.filePath("Pendencias.json");
    // The first copy holds the folder's first journal: this one is the second.
    Db::DiarioFechar();
    auto primeira = std::make_unique<QLockFile>(diario + ".trava");
    ASSERT_TRUE(primeira->tryLock(0));
    Db::DiarioAbrir(diario);
    ASSERT_EQ(Db::DiarioArquivo(), v.diario.pasta.filePath("Pendencias-2.json"));
    v.verificacaoAbrir();
    v.t.operador.whileAsked("Deseja mesmo emitir cupom fiscal", [parou = false]() mutable {
        if (parou) return;
        parou = true;
        throw ProgramaParou{};
    });
    v.tecla(Qt::Key_F10);
    ASSERT_EQ(v.feitas("VENDA_FINAL"), 1) << v.falas().toStdString();
    ASSERT_EQ(v.feitas("SP_CAIXA_RECEB_VENDAS_TITUTOS"), 1);
    ASSERT_TRUE(QFile::exists(v.diario.pasta.filePath("Pendencias-2.passos.json")));

    // Both copies end; the program starts again in the folder.
    Db::DiarioFechar();
    primeira.reset();
    v.t.reiniciar();
    Db::DiarioAbrir(diario);
    PassosDevidos::Acolher();
    ASSERT_EQ(Db::DiarioArquivo(), diario);
    v.t.operador.clear();
    v.t.iniciar();
    EXPECT_TRUE(v.falas().contains(QString::fromUtf8("VENDA Nº 15 foi finalizada, mas o programa parou antes de concluí-la.\r"
                                                     "O que faltava (o cupom fiscal) é feito agora.")))
        << v.falas().toStdString();
    EXPECT_EQ(v.feitas("SP_CAIXA_RECEB_VENDAS_TITUTOS"), 1);
    EXPECT_EQ(v.t.db.committed("EXEC CAIXA_RECEB_INICIO_VENDA_JSON"), 1);
    EXPECT_EQ(v.t.operador.dialogs(), std::vector<QString>{"TFCupomSATC"});
    EXPECT_FALSE(QFile::exists(v.diario.pasta.filePath("Pendencias-2.passos.json")));
    EXPECT_TRUE(PassosDevidos::Listar(kPassoVenda).empty());
}

// A procedure of the sale that rolls back its own transaction and returns
// without an error refuses its write, whether an answer follows it or not:
// F11's cancel (none), the payment (its rows came first), the finishing (its
// outputs after it) and the receivables of the finished sale (theirs after
// it). The operator is told it was refused, nothing is done after it as if it
// were written, and the server holds the sale as it was.
TEST(VidaVenda, AProcedureThatRollsBackItsOwnTransactionIsARefusal)
{
    enum class Onde { Cancelamento, Pagamento, Finalizacao, Titulos };
    struct Caso {
        const char* nome;
        Onde onde;
        const char* dito;
    };
    const Caso casos[] = {
        {"F11's cancel", Onde::Cancelamento, "VENDA Nº 15 não foi cancelada: O servidor recusou o cancelamento da VENDA Nº 15."},
        {"the payment", Onde::Pagamento, "Não foi possível gravar o pagamento!\rO servidor recusou o pagamento da venda 15."},
        {"the finishing, in its own words", Onde::Finalizacao, "Cliente com restrição no crediário."},
        {"the receivables", Onde::Titulos,
         "VENDA Nº 15 foi finalizada, mas os títulos a receber não foram gerados: O servidor recusou os títulos a receber da venda 15.\r"
         "Tecle F10 para tentar de novo."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Vida15 v;
        FakeDatabase& db = v.t.db;
        switch (c.onde) {
        case Onde::Cancelamento:
            db.on("EXEC VENDA_CANCELAR 15,2").ownRollback().once();
            v.t.operador.clear();
            v.tecla(Qt::Key_F11);
            EXPECT_EQ(db.committed("VENDA_CANCELAR"), 0);
            EXPECT_TRUE(v.f().TimerAterar.isActive()) << "still an open sale";
            break;
        case Onde::Pagamento:
            db.on("sp_venda_pagamento_json")
                .row({"che", "men", "VLRTOT_LIQ", "DES_PAGTO", "PAGTO_TOT", "VLRJUR_TOT_INF"}, {"S", "", "300", "0", "300", "0"})
                .ownRollback()
                .once();
            v.t.operador.answer(false);   // "VENDA A Vista ?"
            v.tecla(Qt::Key_F10);
            ASSERT_EQ(v.f().cxPageControl2->currentWidget(), v.f().cxTabSheet4) << v.falas().toStdString();
            v.f().cxComboBox3->setCurrentText("CARTAO");
            v.f().cxButtonEdit1->setText("3X");
            v.t.operador.clear();
            emit v.f().cxButtonEdit1->returnPressed();
            EXPECT_EQ(db.committed("sp_venda_pagamento_json"), 0);
            EXPECT_FALSE(Venda.PagamentoGravado);
            break;
        case Onde::Finalizacao:
            db.proc("VENDA_FINAL").outputs({{"CHE", "S"}, {"MEN", QString::fromUtf8("Cliente com restrição no crediário.")}}).ownRollback().once();
            v.verificacaoAbrir();
            v.t.operador.clear();
            v.tecla(Qt::Key_F10);
            EXPECT_FALSE(VidaFinalizada());
            EXPECT_FALSE(VendaDevidaLer(2, "15").has_value());
            EXPECT_TRUE(db.callsTo("SP_CAIXA_RECEB_VENDAS_TITUTOS").empty());
            EXPECT_TRUE(v.f().TimerAterar.isActive()) << "still an open sale";
            break;
        case Onde::Titulos:
            db.proc("SP_CAIXA_RECEB_VENDAS_TITUTOS").ownRollback().once();
            v.verificacaoAbrir();
            v.t.operador.clear();
            v.tecla(Qt::Key_F10);
            EXPECT_TRUE(VidaFinalizada()) << "finished, its receivables still owed";
            EXPECT_EQ(Vida.passo, PassoFinal::Titulos);
            EXPECT_EQ(db.committed("SP_CAIXA_RECEB_VENDAS_TITUTOS"), 0);
            EXPECT_TRUE(db.callsWith("CAIXA_RECEB_INICIO_VENDA_JSON").empty()) << "nothing after it as if it were done";
            ASSERT_TRUE(VendaDevidaLer(2, "15").has_value());
            EXPECT_EQ(VendaDevidaLer(2, "15")->passo, PassoFinal::Titulos);
            break;
        }
        EXPECT_TRUE(v.falas().contains(QString::fromUtf8(c.dito))) << v.falas().toStdString();
        EXPECT_FALSE(v.falas().contains("Transaction count after EXECUTE")) << v.falas().toStdString();
        EXPECT_TRUE(Venda.VendaAberta) << "the sale stays on the screen";
        EXPECT_EQ(Sessao.VendaPedido, "15");
        if (c.onde != Onde::Titulos) continue;
        // F10 runs the step still owed, once.
        v.t.operador.clear();
        v.tecla(Qt::Key_F10);
        EXPECT_FALSE(Venda.VendaAberta) << v.falas().toStdString();
        EXPECT_EQ(db.committed("SP_CAIXA_RECEB_VENDAS_TITUTOS"), 1);
        EXPECT_EQ(db.committed("EXEC CAIXA_RECEB_INICIO_VENDA_JSON"), 1);
    }
}

// VENDA_FINAL refuses with 'N' and its words. Answered, or with its answer
// lost and its token telling the refusal, the operator reads the refusal,
// never that the finishing was written nor that the sale was re-opened
// elsewhere; the sale stays open on the screen as it was, owing nothing, and
// the next F10 finishes it.
TEST(VidaVenda, AFinishingTheServerRefusesIsToldRefusedAndTheSaleStaysOpen)
{
    for (const bool perdida : {false, true}) {
        SCOPED_TRACE(perdida ? "answer lost" : "answered");
        Vida15 v;
        v.verificacaoAbrir();
        FakeRule& final = v.t.db.proc("VENDA_FINAL").outputs({{"CHE", "N"}, {"MEN", QString::fromUtf8("Cliente com restrição no crediário.")}});
        if (perdida) final.lost();
        final.once();
        v.t.operador.clear();
        v.tecla(Qt::Key_F10);
        const QString dito = v.falas();
        EXPECT_TRUE(dito.contains(perdida ? QString::fromUtf8("A resposta do servidor se perdeu, mas a conferência mostra que ele recusou a "
                                                              "finalização da VENDA Nº 15: Cliente com restrição no crediário.")
                                          : QString::fromUtf8("Cliente com restrição no crediário.")))
            << dito.toStdString();
        EXPECT_FALSE(dito.contains("gravad")) << dito.toStdString();
        EXPECT_FALSE(dito.contains("reaberta")) << dito.toStdString();
        EXPECT_TRUE(Venda.VendaAberta);
        EXPECT_EQ(Sessao.VendaPedido, "15");
        EXPECT_FALSE(VidaFinalizada());
        EXPECT_EQ(v.f().cxPageControl2->currentWidget(), v.f().cxTabSheet5);
        EXPECT_TRUE(v.f().TimerAterar.isActive()) << "still an open sale";
        EXPECT_FALSE(VendaDevidaLer(2, "15").has_value());
        EXPECT_TRUE(v.t.db.callsTo("SP_CAIXA_RECEB_VENDAS_TITUTOS").empty());
        EXPECT_TRUE(v.t.db.callsWith("CAIXA_RECEB_INICIO_VENDA_JSON").empty());
        EXPECT_TRUE(v.t.operador.dialogs().empty());

        v.t.operador.clear();
        v.tecla(Qt::Key_F10);
        EXPECT_FALSE(Venda.VendaAberta) << v.falas().toStdString();
        EXPECT_EQ(v.t.db.callsTo("VENDA_FINAL").size(), 2u);
        EXPECT_EQ(v.t.db.committed("SP_CAIXA_RECEB_VENDAS_TITUTOS"), 1);
    }
}

// F10 finishes the sale while the workstation cannot keep what the finishing
// would leave owed: its owed-steps file held by another copy of the program,
// or no journal at all (the start could not take one). Nothing of the
// finishing is sent; the operator reads why, the sale stays open on the
// verification page; F10 again once the cause is gone (the file free, the
// program opened again with its journal) finishes it once and concludes it.
TEST(VidaVenda, AFinishingWhoseOwedStepCannotBeKeptIsNotSent)
{
    struct Caso {
        const char* nome;
        std::function<QString(const QString& pasta)> quebrar;   // what the operator is to read
        std::function<void(const QString& pasta)> consertar;
    };
    std::unique_ptr<QLockFile> outra;
    const Caso casos[] = {
        {"os passos pendentes em uso por outra cópia",
         [&](const QString&) {
             const QString passos = PassosDevidos::Arquivo();
             outra = std::make_unique<QLockFile>(passos + ".lock");
             EXPECT_TRUE(outra->tryLock(0));
             return QString::fromUtf8("VENDA Nº 15 não foi finalizada: Nada foi enviado: Os passos pendentes desta estação "
                                      "estão em uso por outra cópia do programa (")
                 + passos + ").";
         },
         [&](const QString&) { outra.reset(); }},
        {"sem diário desde a partida",
         [](const QString& pasta) {
             Db::DiarioFechar();
             Db::DiarioAbrir(QDir(pasta).filePath("sumiu/Pendencias.json"));
             Db::DiarioAvisosTomar();
             return QString::fromUtf8("Nada foi enviado: esta estação está sem o diário das gravações.");
         },
         [](const QString& pasta) {
             Db::DiarioFechar();
             Db::DiarioAbrir(QDir(pasta).filePath("Pendencias.json"));
         }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Vida15 v;
        v.verificacaoAbrir();
        const QString esperado = caso.quebrar(v.diario.pasta.path());
        v.t.operador.clear();
        v.tecla(Qt::Key_F10);
        const QString dito = v.falas();
        EXPECT_TRUE(v.t.db.callsTo("VENDA_FINAL").empty()) << "the finishing went with nothing kept of what it owes";
        EXPECT_TRUE(dito.contains(esperado)) << dito.toStdString();
        EXPECT_FALSE(dito.contains("gravad")) << dito.toStdString();
        EXPECT_EQ(v.t.operador.texts().size(), 1) << dito.toStdString();
        EXPECT_TRUE(Venda.VendaAberta);
        EXPECT_FALSE(VidaFinalizada());
        EXPECT_EQ(v.f().cxPageControl2->currentWidget(), v.f().cxTabSheet5);
        EXPECT_TRUE(v.f().TimerAterar.isActive()) << "still an open sale";
        EXPECT_TRUE(v.t.operador.dialogs().empty());

        caso.consertar(v.diario.pasta.path());
        v.t.operador.clear();
        v.tecla(Qt::Key_F10);
        EXPECT_FALSE(Venda.VendaAberta) << v.falas().toStdString();
        EXPECT_EQ(v.t.db.callsTo("VENDA_FINAL").size(), 1u);
        EXPECT_EQ(v.feitas("VENDA_FINAL"), 1);
        EXPECT_EQ(v.feitas("SP_CAIXA_RECEB_VENDAS_TITUTOS"), 1);
        EXPECT_EQ(v.t.db.committed("EXEC CAIXA_RECEB_INICIO_VENDA_JSON"), 1);
        EXPECT_FALSE(VendaDevidaLer(2, "15").has_value());
    }
}

// The coupon start of a re-opened sale whose earlier finishing left the
// receipt 50 loses its answer: its token keeps the receipt the start made
// (the procedure's own answer, taken in its batch), not the 50. Whatever the operator does next (F10 again, the sale picked
// again in the search, the screen closed and opened), the sale ends with one
// start on the server and its dialog for that receipt.
TEST(VidaVenda, ALostCouponStartKeepsItsOwnReceiptAboveThoseBeforeThisFinishing)
{
    for (const PerdaCaso& c : PerdaTabela()) {
        SCOPED_TRACE(PerdaCasoNome(c));
        Vida15 v;
        const QString inicio = QStringLiteral("EXEC CAIXA_RECEB_INICIO_VENDA_JSON");
        int iniciosNaSegundaFalha = -1;
        v.ajuste = [](VendaServidorLinha& l) {
            if (!l.caixa.isValid()) l.caixa = 50, l.caixaEmpresa = 2;
        };
        // The start's outcome checks fail as the case says (c.armar): the starts sent by the second.
        int checagens = 0;
        v.t.db.intercept([&](const FakeCall& chamada, FakeAnswer&) {
            if (chamada.contains(kChecagemToken) && ++checagens == 2 && c.conferenciaFalhaDeNovo)
                iniciosNaSegundaFalha = int(v.t.db.callsWith(inicio).size());
        });
        v.verificacaoAbrir();
        FakeRule& escrita = v.t.db.on(inicio);
        escrita.valor(88);
        c.armar(v.t.db, escrita, QStringLiteral("nenhuma leitura"));
        v.t.operador.clear();
        v.tecla(Qt::Key_F10);
        if (c.desfecho != PerdaDesfecho::Gravada) {
            EXPECT_TRUE(Venda.VendaAberta) << v.falas().toStdString();
            EXPECT_TRUE(VidaFinalizada());
            EXPECT_TRUE(v.t.operador.dialogs().empty());
        }
        auto concluida = [&v] {
            const std::vector<QString>& d = v.t.operador.dialogs();
            return std::find(d.begin(), d.end(), QStringLiteral("TFContImpVendas")) != d.end();
        };
        for (int movimento = 0; movimento < 3 && !concluida(); ++movimento) {
            v.carregamentoResponder();
            if (!Venda.VendaAberta) {
                v.escolher(15);   // a load that could not read the server left it off the screen
            } else {
                switch (c.seguinte) {
                case PerdaSeguinte::MesmoDialogo: break;
                case PerdaSeguinte::Reaberto: v.escolher(15); break;
                case PerdaSeguinte::OutroDialogo:
                    EXPECT_TRUE(v.f().close());
                    v.f().FormShow();
                    v.escolher(15);
                    break;
                }
            }
            if (Venda.VendaAberta) v.tecla(Qt::Key_F10);
        }
        EXPECT_TRUE(concluida()) << v.falas().toStdString();
        EXPECT_FALSE(Venda.VendaAberta) << v.falas().toStdString();
        EXPECT_EQ(v.t.db.committed(inicio), 1);
        EXPECT_EQ(int(v.t.db.callsWith(inicio).size()), c.commitou ? 1 : 2);
        if (c.conferenciaFalhaDeNovo) EXPECT_EQ(iniciosNaSegundaFalha, 1) << "nothing is sent while the server cannot tell";
        // What the token keeps is the receipt the start itself answered, never one read above a mark.
        for (const FakeCall& chamada : v.t.db.callsWith(inicio)) EXPECT_EQ(chamada.valorSql, "@COD");
        EXPECT_EQ(CupomSATC.CupomCodFat, 88);
        EXPECT_EQ(CupomSATC.CupomEmpresa, 2);
        ASSERT_GE(v.t.operador.dialogs().size(), 2u);
        EXPECT_EQ(v.t.operador.dialogs().back(), "TFContImpVendas");
        EXPECT_EQ(v.t.operador.dialogs()[v.t.operador.dialogs().size() - 2], "TFCupomSATC");
        EXPECT_EQ(v.feitas("SP_CAIXA_RECEB_VENDAS_TITUTOS"), 1);
        EXPECT_EQ(v.feitas("VENDA_FINAL"), 1);
    }
}

// A discount whose answer was lost left the screen with figures the server
// does not hold: F10 reads the sale's totals first, shows the server's and
// finishes nothing until the operator presses it again on them.
TEST(VidaVenda, TheSaleIsFinishedWithTheTotalsTheServerHolds)
{
    Vida15 v;
    v.verificacaoAbrir();
    Totais.VendaDescontoTotal = Money(30);
    v.ajuste = [](VendaServidorLinha& l) { l.desconto = "0"; };
    v.t.operador.clear();
    v.tecla(Qt::Key_F10);
    EXPECT_TRUE(v.falas().contains("foram lidos de novo")) << v.falas().toStdString();
    EXPECT_TRUE(v.t.db.callsTo("VENDA_FINAL").empty());
    EXPECT_TRUE(v.t.db.callsWith("Update SAIDA set SAIDOBS").empty());
    EXPECT_TRUE(Venda.VendaAberta);

    // The screen read the server's again: the sale is finished without the lost discount.
    EXPECT_EQ(Totais.VendaDescontoTotal, Money(0));
    v.tecla(Qt::Key_F10);
    ASSERT_EQ(v.t.db.callsTo("VENDA_FINAL").size(), 1u) << v.falas().toStdString();
    EXPECT_EQ(Money::fromVariant(v.t.db.callsTo("VENDA_FINAL").front().input("DES")), Money(0));
    EXPECT_FALSE(Venda.VendaAberta) << v.falas().toStdString();
}

// The toolbar goes the way of the keys: "Observação" on a finished sale that
// still owes a step is refused and opens nothing. "Atualizar" on a sale
// created here keeps it a new sale: F11 then cancels it (VENDA_CANCELAR), it
// is not left finished by the re-opened road (VENDA_ATUALIZA_PROD).
TEST(VidaVenda, TheToolbarAndTheRefreshFollowTheSalesLife)
{
    {
        SCOPED_TRACE("Atualizar, then F11");
        Vida15 v;
        v.carregamentoResponder();
        v.f().sSpeedButton2->click();
        ASSERT_TRUE(Venda.VendaAberta) << v.falas().toStdString();
        v.t.db.clearCalls();
        v.t.operador.clear();
        v.tecla(Qt::Key_F11);
        EXPECT_EQ(v.t.db.callsWith("EXEC VENDA_CANCELAR 15,2").size(), 1u) << v.falas().toStdString();
        EXPECT_TRUE(v.t.db.callsWith("VENDA_ATUALIZA_PROD").empty());
        EXPECT_FALSE(Venda.VendaAberta);
    }
    {
        SCOPED_TRACE("Observação on a finished sale");
        Vida15 v;
        v.verificacaoAbrir();
        v.t.db.proc("SP_CAIXA_RECEB_VENDAS_TITUTOS").error("Deadlock victim").once();
        v.tecla(Qt::Key_F10);
        ASSERT_TRUE(VidaFinalizada());
        v.t.operador.clear();
        v.t.db.clearCalls();
        v.f().SBObs->click();
        EXPECT_TRUE(v.falas().contains("Tecle F10")) << v.falas().toStdString();
        EXPECT_TRUE(v.t.operador.dialogs().empty());
        EXPECT_TRUE(v.t.db.calls().empty());
    }
}

// This counter finished sale 15 and the coupon start was refused: the sale
// owes its coupon. No control writes to it, whatever road it takes to the
// sale's writes (the verification page's "Alterar Cliente" and its transfer
// link, the toolbar's "Promoção" taking the seller typed so far, the product
// field's search and tinting buttons, the line's description): the operator
// is told what the sale owes, never that another workstation finished it;
// no dialog that writes on the sale opens, nothing is sent, the sale stays on
// the screen and F10 still starts its coupon, once.
TEST(VidaVenda, NoControlWritesToASaleThisCounterFinishedWithItsCouponOwed)
{
    enum class Controle { AlterarCliente, Promocao, Transferencia, Pesquisa, Tinta, Descricao };
    const std::pair<Controle, const char*> controles[] = {
        {Controle::AlterarCliente, "Alterar Cliente"}, {Controle::Promocao, "Promocao"},
        {Controle::Transferencia, "the transfer link"}, {Controle::Pesquisa, "the product search button"},
        {Controle::Tinta, "the tinting button"}, {Controle::Descricao, "the line's description"}};
    for (const auto& [c, nome] : controles) {
        SCOPED_TRACE(nome);
        Vida15 v;
        // The transfer check finds a line short of stock: the link shows.
        v.t.db.on("CODIGO=371").row({"TRANSF", "DESCONT", "ESTOQUE", "PAGAMENTO"}, {"S", "S", "S", "S"});
        v.t.db.on("AS CONTEM").row({"CONTEM"}, {"S"});
        v.verificacaoAbrir();
        v.t.db.on("EXEC CAIXA_RECEB_INICIO_VENDA_JSON").error("Deadlock victim").once();
        v.tecla(Qt::Key_F10);
        ASSERT_EQ(v.feitas("VENDA_FINAL"), 1);
        ASSERT_TRUE(VidaFinalizada()) << v.falas().toStdString();
        ASSERT_TRUE(Venda.VendaAberta);
        v.t.db.on("CLIESITUACAO NOT IN('E') and CLIECODIGO=43").row({"CLIENOME"}, {"JOSE"});
        v.t.db.on("SELECT VENDEDOR FROM VENDEDOR WHERE VENDENOME=").row({"VENDEDOR"}, {13});
        v.t.db.on("SELECT VENDENOME FROM VENDEDOR WHERE VENDEDOR=").row({"VENDENOME"}, {"BIA"});
        v.t.operador.clear();
        const size_t desde = v.t.db.calls().size();
        if (c == Controle::AlterarCliente) {
            Venda.AcessoClienteAlterar = "S";
            v.t.operador.onModal("TFCadClie", [](QDialog&) {
                CadClie.CadClieGravado = true;
                CadClie.CadClieCodigo = 43;
                return int(QDialog::Accepted);
            });
            auto* alterar = v.f().findChild<QAction*>("cxVerticalGrid4EditorRow2Botao0");
            ASSERT_NE(alterar, nullptr);
            alterar->trigger();
        } else if (c == Controle::Promocao) {
            v.f().cxComboBox1->lineEdit()->selectAll();
            QTest::keyClicks(v.f().cxComboBox1, "BIA");
            v.t.operador.onModal("TFPromocao", [](QDialog&) {
                Promocao.PromocaoSelecionou = true;
                Promocao.PromocaoProduto = "789";
                return int(QDialog::Accepted);
            });
            v.f().sSpeedButton4->click();
        } else {
            // A dialog that opened anyway is confirmed as the operator would.
            v.t.operador.onModal("TFConfVenda", [](QDialog& d) {
                d.findChild<QPushButton*>("BBConfirmar")->click();
                return d.result();
            });
            v.t.operador.onModal("TFPesqProd", [](QDialog&) { return int(QDialog::Rejected); });
            v.t.operador.onModal("TFTintometria", [](QDialog&) { return int(QDialog::Rejected); });
            QAbstractButton* botao = c == Controle::Transferencia ? static_cast<QAbstractButton*>(v.f().Imagetransf)
                                     : c == Controle::Pesquisa    ? v.f().findChild<QAbstractButton*>("Edit1Botao0")
                                     : c == Controle::Tinta       ? static_cast<QAbstractButton*>(v.f().Edit1Cor)
                                                                  : static_cast<QAbstractButton*>(v.f().Label1Descricao);
            ASSERT_NE(botao, nullptr);
            if (c == Controle::Transferencia) ASSERT_TRUE(botao->isVisibleTo(&v.f())) << "the link shows on the verification page";
            botao->click();
            EXPECT_TRUE(v.t.operador.dialogs().empty()) << v.t.operador.dialogs().front().toStdString();
            EXPECT_TRUE(v.t.db.callsTo("VENDA_CONFERI_ESTOQ_FECHA").empty());
        }
        EXPECT_TRUE(v.falas().contains("falta iniciar o cupom fiscal")) << v.falas().toStdString();
        EXPECT_FALSE(v.falas().contains(QString::fromUtf8("em outra estação"))) << v.falas().toStdString();
        EXPECT_EQ(v.escritasDepois(desde).join("\n").toStdString(), "");
        EXPECT_EQ(Sessao.ClienteCodigo, "42");
        ASSERT_TRUE(Venda.VendaAberta);
        EXPECT_EQ(Sessao.VendaPedido, "15");
        EXPECT_TRUE(VidaFinalizada());

        v.t.operador.clear();
        v.concluir();
        EXPECT_FALSE(Venda.VendaAberta) << v.falas().toStdString();
        EXPECT_EQ(v.feitas("EXEC CAIXA_RECEB_INICIO_VENDA_JSON"), 1) << v.falas().toStdString();
        EXPECT_EQ(v.feitas("SP_CAIXA_RECEB_VENDAS_TITUTOS"), 1);
    }
}

// The status line tells the sale's state as it changes (open, verified,
// released, none), and the shop cannot be changed while a sale is on the
// screen, opened here or loaded from the search; the reset after finishing
// or cancelling gives the selector back.
TEST(VidaVenda, TheStatusLineAndTheShopSelectorFollowTheSale)
{
    Vida15 v;
    TFPrincipal& f = v.f();
    auto status = [&f] { return f.StatusVenda->text().toStdString(); };
    EXPECT_EQ(status(), "Venda: 15");
    EXPECT_FALSE(f.cxCBLoja->isEnabled());

    // Not verified on the page; the repetition verifies it.
    v.t.db.on("sp_venda_verificacao_descontos_json").row({"che", "men"}, {"N", "Desconto acima do permitido"}).once();
    v.verificacaoAbrir();
    ASSERT_FALSE(Verificacao.VendaVerificada);
    EXPECT_EQ(status(), "Venda: 15");
    TimerDisparar(&f.Timer6);
    ASSERT_TRUE(Verificacao.VendaVerificada) << v.falas().toStdString();
    EXPECT_EQ(status(), "Venda: 15 (verificada)");

    // Back to the payment and on again: the checks now refuse, the state follows.
    v.tecla(Qt::Key_F9);
    ASSERT_EQ(f.cxPageControl2->currentWidget(), f.cxTabSheet4);
    v.t.db.on("sp_venda_verificacao_descontos_json").row({"che", "men"}, {"N", "Desconto acima do permitido"}).once();
    v.tecla(Qt::Key_F10);
    ASSERT_EQ(f.cxPageControl2->currentWidget(), f.cxTabSheet5) << v.falas().toStdString();
    ASSERT_FALSE(Verificacao.VendaVerificada);
    EXPECT_EQ(status(), "Venda: 15");

    // Released, then the server refuses the finishing: the sale stays, released.
    v.t.operador.onModal("TFSolicitLiberaV", [](QDialog&) {
        SolicitLiberaV.LiberacaoResultado = "S";
        return 1;
    });
    v.t.db.proc("VENDA_FINAL").outputs({{"CHE", "N"}, {"MEN", "Venda bloqueada"}}).once();
    v.t.operador.clear();
    v.tecla(Qt::Key_F10);
    EXPECT_EQ(v.t.operador.dialogs(), std::vector<QString>{"TFSolicitLiberaV"});
    ASSERT_TRUE(Venda.VendaAberta) << v.falas().toStdString();
    EXPECT_EQ(status(), "Venda: 15 (liberada)") << v.falas().toStdString();
    EXPECT_FALSE(f.cxCBLoja->isEnabled());

    // Finished: the screen is reset, the selector free.
    v.concluir();
    ASSERT_FALSE(Venda.VendaAberta) << v.falas().toStdString();
    EXPECT_EQ(status(), "Venda: 0");
    EXPECT_TRUE(f.cxCBLoja->isEnabled());

    // A sale loaded from the search holds the selector; cancelling it frees it.
    v.carregamentoResponder();
    v.escolher(16);
    ASSERT_TRUE(Venda.VendaAberta) << v.falas().toStdString();
    EXPECT_EQ(status(), "Venda: 16");
    EXPECT_FALSE(f.cxCBLoja->isEnabled());
    v.tecla(Qt::Key_F11);
    ASSERT_FALSE(Venda.VendaAberta) << v.falas().toStdString();
    EXPECT_EQ(status(), "Venda: 0");
    EXPECT_TRUE(f.cxCBLoja->isEnabled());
}

// With switch 136 on, the reachability check passes (it always answers yes)
// while the server fails: removing the last line of a sale loaded from the
// search deletes the sale, and the delete that fails or loses its answer is
// read back. "foi excluida!" is told only when the server no longer holds
// the sale; otherwise the sale stays on the screen and the operator is told why.
TEST(VidaVenda, ARemovedReopenedSaleIsToldDeletedOnlyWhenTheServerDeletedIt)
{
    enum class Falha { Recusada, Caiu, Perdida, PerdidaSemConferencia, LoteRecusado, RollbackProprio };
    struct Caso {
        const char* nome;
        Falha falha;
        bool excluida;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"refused", Falha::Recusada, false, "VENDA Nº 16 não foi excluida: Lock request time out period exceeded"},
        {"dropped before the commit", Falha::Caiu, false,
         "A conexão com o servidor caiu e a conferência mostra que a exclusão da VENDA Nº 16 não foi gravado(a). "
         "Nada foi gravado; pode tentar de novo."},
        {"committed, answer lost", Falha::Perdida, true, "VENDA Nº 16 foi excluida!"},
        {"answer lost, read-back failing", Falha::PerdidaSemConferencia, false,
         "A conexão com o servidor caiu e não foi possível saber se a exclusão da VENDA Nº 16 foi gravado(a). "
         "Nada será repetido antes de conferir o que o servidor tem."},
        // The products' update goes with the delete: refused, nothing is deleted.
        {"its products' update refused", Falha::LoteRecusado, false,
         "VENDA Nº 16 não foi excluida: Lock request time out period exceeded"},
        // Nor when the procedure rolls back its own transaction and returns without an error.
        {"its products' update rolling back by itself", Falha::RollbackProprio, false,
         "VENDA Nº 16 não foi excluida: O servidor recusou a exclusão da VENDA Nº 16."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Db::PendentesLimpar();
        Vida15 v(std::map<QString, QVariant>{{"CONEXAOI", "S"}});
        ASSERT_TRUE(Sessao.ParamConexaoI);
        TFPrincipal& f = v.f();
        FakeDatabase& db = v.t.db;
        Venda.Opcoes.OpcaoExclVendP = true;
        v.carregamentoResponder();
        const QString lista = QStringLiteral("SELECT 'V' TIPO, S.ITEM");
        const QStringList colunas{"TIPO", "ITEM", "PRODUTO", "PRODCODBARRA", "DESCRICAO", "SAIDPRODQUANT", "SAIDPRODVALUN", "VLRTOTAL"};
        db.on(lista).row(colunas, {"V", 1, 77, "789", "TINTA BRANCA", "3", "100", "300"});
        v.escolher(16);
        ASSERT_TRUE(Venda.VendaAberta) << v.falas().toStdString();
        ASSERT_TRUE(Venda.VendaReaberta);
        ASSERT_EQ(f.cxGrid2TableView1->rowCount(), 1);

        const QString apagar = QStringLiteral("Delete from SAIDA Where PEDIDO=16 and EMPCODIGO=2");
        // The sale's header as the server holds it: the delete takes it away.
        ServidorModelo servidor(db);
        servidor.tabela("SAIDA", {"EMPCODIGO", "PEDIDO"}, {}, {{{"EMPCODIGO", 2}, {"PEDIDO", 16}}});
        servidor.escrita(apagar, [](ServidorModelo::Tabelas& t, const FakeCall&) {
            t["SAIDA"].excluir([](const QVariantMap& l) { return l["PEDIDO"].toInt() == 16 && l["EMPCODIGO"].toInt() == 2; });
        });
        switch (c.falha) {
        case Falha::Recusada: db.on(apagar).error("Lock request time out period exceeded").once(); break;
        case Falha::Caiu: db.on(apagar).dropped().once(); break;
        case Falha::Perdida: db.on(apagar).lost().once(); break;
        case Falha::PerdidaSemConferencia:
            db.on(apagar).lost().once();
            db.on(kChecagemToken).dropped().once();
            break;
        case Falha::LoteRecusado: db.on("EXEC VENDA_ATUALIZA_PROD 2,16,").error("Lock request time out period exceeded").once(); break;
        case Falha::RollbackProprio: db.on("EXEC VENDA_ATUALIZA_PROD 2,16,").ownRollback().once(); break;
        }
        db.proc("SP_VENDA_PRODUTO_ITEM_EXCLUIR").outputs({{"CHE", "S"}, {"MEN", ""}});
        db.on(lista).rows(colunas, {});
        v.t.operador.clear();
        f.cxGrid2->selectRow(0);
        f.teclaTratar(Qt::Key_U, Qt::AltModifier);
        ASSERT_EQ(db.callsTo("SP_VENDA_PRODUTO_ITEM_EXCLUIR").size(), 1u) << v.falas().toStdString();
        EXPECT_EQ(db.callsWith(apagar).size(), 1u);
        EXPECT_EQ(v.t.operador.last(), QString::fromUtf8(c.mensagem)) << v.falas().toStdString();
        EXPECT_EQ(v.falas().contains("foi excluida!"), c.excluida) << v.falas().toStdString();
        if (c.excluida) EXPECT_EQ(db.committed(apagar), 1);
        EXPECT_EQ(Venda.VendaAberta, !c.excluida);
        EXPECT_EQ(Sessao.VendaPedido, c.excluida ? "0" : "16");
        // The update of the products stands exactly where the delete does.
        EXPECT_EQ(db.callsWith("VENDA_ATUALIZA_PROD").size(), 1u);
        EXPECT_EQ(db.committed("VENDA_ATUALIZA_PROD"), db.committed(apagar));
    }
}

// Counter B finishes or cancels the sale 15 that counter A has open: F11,
// closing the screen, picking another sale and "Atualizar" at A read the
// server first. The sale is neither cancelled, nor given back finished, nor
// re-opened: A is told and its screen reset. A read that fails sends nothing
// and keeps the sale.
TEST(VidaVenda, ASaleFinishedOrCancelledElsewhereIsNeitherCancelledNorReopened)
{
    enum class Mov { F11, Fechar, Escolher, Atualizar };
    enum class Fora { Finalizada, Cancelada, LeituraFalha };
    for (Mov mov : {Mov::F11, Mov::Fechar, Mov::Escolher, Mov::Atualizar})
        for (Fora fora : {Fora::Finalizada, Fora::Cancelada, Fora::LeituraFalha}) {
            SCOPED_TRACE(int(mov) * 10 + int(fora));
            Vida15 v;
            v.carregamentoResponder();
            v.ajuste = [fora](VendaServidorLinha& l) {
                if (!Sessao.VendaPedido.startsWith("15")) return;
                if (fora == Fora::LeituraFalha) l.falha = true;
                l.vendstat = "S";
                if (fora == Fora::Cancelada) l.cancelado = "S";
            };
            v.t.db.clearCalls();
            v.t.operador.clear();
            switch (mov) {
            case Mov::F11: v.tecla(Qt::Key_F11); break;
            case Mov::Fechar: v.f().close(); break;
            case Mov::Escolher: v.escolher(16); break;
            case Mov::Atualizar: v.f().sSpeedButton2->click(); break;
            }
            const QString da15 = QStringLiteral("PEDIDO=15");
            for (const FakeCall& c : v.t.db.calls()) {
                const bool escrita = c.contains("VENDSTAT='") || c.contains("VENDA_CANCELAR") || c.contains("VENDA_ATUALIZA_PROD")
                                     || c.contains("SP_SOMA_VENDA_PRODUTO");
                EXPECT_FALSE(escrita && (c.contains(da15) || c.contains("VENDA_CANCELAR 15,"))) << c.sql.toStdString();
            }
            if (fora == Fora::LeituraFalha) {
                EXPECT_TRUE(v.falas().contains("Não foi possível consultar VENDA Nº 15 no servidor")) << v.falas().toStdString();
                EXPECT_TRUE(Venda.VendaAberta);
                EXPECT_EQ(Sessao.VendaPedido, "15");
                continue;
            }
            EXPECT_TRUE(v.falas().contains(fora == Fora::Cancelada ? "VENDA Nº 15 foi cancelada em outra estação"
                                                                    : "VENDA Nº 15 já foi finalizada em outra estação"))
                << v.falas().toStdString();
            // Picked, the other sale is loaded; otherwise the screen is empty.
            EXPECT_EQ(Sessao.VendaPedido, mov == Mov::Escolher ? "16" : "0");
            EXPECT_EQ(Venda.VendaAberta, mov == Mov::Escolher);
            EXPECT_FALSE(v.f().TimerAterar.isActive() && mov != Mov::Escolher);
        }
}

// F11's cancel batch loses its answer or is refused; the next F11 or the
// close reads the server back before sending it again: the sale is cancelled
// once, the open-sale signal stops while the cancel may have gone through,
// and nothing is sent while the server cannot tell.
TEST(VidaVenda, TheCancelIsReadBackBeforeItIsSentAgain)
{
    struct Caso {
        const char* nome;
        enum { Recusada, Perdida, Caiu } falha;
        int conferenciasFalham;   // outcome checks after the batch that fail
        bool reiniciaNaPrimeira;  // the first F11 leaves the screen empty
        size_t lotes;             // batches sent in the end
        int canceladas;           // cancels the server holds
    };
    const Caso casos[] = {
        {"refused", Caso::Recusada, 0, false, 2, 1},
        {"committed, answer lost", Caso::Perdida, 0, true, 1, 1},
        {"dropped before the commit", Caso::Caiu, 0, false, 2, 1},
        {"committed, read-back fails", Caso::Perdida, 1, false, 1, 1},
        {"dropped, read-back fails", Caso::Caiu, 1, false, 2, 1},
        {"committed, read-back fails twice", Caso::Perdida, 2, false, 1, 1},
        {"dropped, read-back fails twice", Caso::Caiu, 2, false, 1, 0},
    };
    const QString lote = QStringLiteral("EXEC VENDA_CANCELAR 15,2");
    for (bool fechar : {false, true})
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(c.nome) + (fechar ? ", then closing" : ", then F11"));
            Vida15 v;
            FakeDatabase& db = v.t.db;
            if (c.conferenciasFalham > 0) {
                FakeRule& checagem = db.on(kChecagemToken).dropped();
                if (c.conferenciasFalham == 2) checagem.then().dropped();
                checagem.once();
            }
            switch (c.falha) {
            case Caso::Recusada: db.on(lote).error("Lock request time out period exceeded").once(); break;
            case Caso::Perdida: db.on(lote).lost().once(); break;
            case Caso::Caiu: db.on(lote).dropped("HYT00").once(); break;
            }
            v.t.operador.clear();
            v.tecla(Qt::Key_F11);
            ASSERT_EQ(db.callsWith(lote).size(), 1u) << v.falas().toStdString();
            EXPECT_EQ(Venda.VendaAberta, !c.reiniciaNaPrimeira) << v.falas().toStdString();
            if (c.conferenciasFalham > 0) {
                EXPECT_TRUE(v.falas().contains("não foi possível saber se o cancelamento da VENDA Nº 15")) << v.falas().toStdString();
                // It may be cancelled: no open-sale signal goes out for it.
                EXPECT_FALSE(v.f().TimerAterar.isActive());
                const size_t sinais = db.callsTo("VENDA_ALTERAR").size();
                v.f().TimerAterarTimer();
                EXPECT_EQ(db.callsTo("VENDA_ALTERAR").size(), sinais);
            }
            if (c.reiniciaNaPrimeira) {
                EXPECT_EQ(Sessao.VendaPedido, "0");
                EXPECT_EQ(db.committed("VENDA_CANCELAR 15,2"), 1);
                continue;
            }
            v.t.operador.clear();
            if (fechar) v.f().close();
            else v.tecla(Qt::Key_F11);
            EXPECT_EQ(db.committed("VENDA_CANCELAR 15,2"), c.canceladas) << v.falas().toStdString();
            EXPECT_EQ(db.callsWith(lote).size(), c.lotes) << v.falas().toStdString();
            if (c.conferenciasFalham == 2) {
                EXPECT_TRUE(v.falas().contains("ainda não é conhecido")) << v.falas().toStdString();
                EXPECT_TRUE(Venda.VendaAberta);
                if (fechar) {
                    ASSERT_FALSE(v.t.operador.questions().empty());
                    EXPECT_EQ(v.t.operador.questions().back(),
                              QString::fromUtf8("Não se sabe ainda se VENDA Nº 15 foi cancelada. Deseja fechar assim mesmo?"));
                }
            } else {
                EXPECT_FALSE(Venda.VendaAberta) << v.falas().toStdString();
                EXPECT_EQ(Sessao.VendaPedido, "0");
            }
        }
}

// A cancel whose outcome is unknown is settled by F10 before anything of the
// finishing: found on the server, the screen is reset and nothing finished.
TEST(VidaVenda, F10SettlesAnUnknownCancelFirst)
{
    Vida15 v;
    v.verificacaoAbrir();
    FakeDatabase& db = v.t.db;
    db.on(kChecagemToken).dropped().once();
    db.on("EXEC VENDA_CANCELAR 15,2").lost().once();
    v.tecla(Qt::Key_F11);
    ASSERT_TRUE(Venda.VendaAberta) << v.falas().toStdString();
    v.t.operador.clear();
    v.tecla(Qt::Key_F10);
    EXPECT_TRUE(v.falas().contains("O cancelamento da VENDA Nº 15 anterior foi gravado(a).")) << v.falas().toStdString();
    EXPECT_TRUE(db.callsTo("VENDA_FINAL").empty());
    EXPECT_FALSE(Venda.VendaAberta);
    EXPECT_EQ(db.committed("VENDA_CANCELAR 15,2"), 1);
}

// F10 goes with the totals and instalments the server holds: a discount whose
// answer was lost left R$ 270,00 on the server while the screen shows R$ 300,00
// (the discount typed, the total and instalments old), or the instalments
// there no longer pay the total. Nothing is finished, the screen reads them
// again; a read of the server that fails stops F10 too.
TEST(VidaVenda, F10ComparesTheServersTotalAndInstalmentsWithTheScreens)
{
    struct Caso {
        const char* nome;
        std::function<void(VendaServidorLinha&)> servidor;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"discount held, total not shown",
         [](VendaServidorLinha& l) {
             l.desconto = "30";
             l.total = "270";
         },
         "Os totais de VENDA Nº 15 no servidor"},
        {"instalments that do not pay the total",
         [](VendaServidorLinha& l) {
             l.desconto = "30";
             l.parcelas = 3;
             l.parcelasValor = "330";
         },
         "As parcelas de VENDA Nº 15 no servidor"},
        {"instalments removed on the server",
         [](VendaServidorLinha& l) {
             l.desconto = "30";
             l.parcelas = 0;
             l.parcelasValor = "0";
         },
         "As parcelas de VENDA Nº 15 no servidor"},
        {"the server cannot be read", [](VendaServidorLinha& l) { l.falha = true; }, "Communication link failure"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Vida15 v;
        v.verificacaoAbrir();
        ASSERT_TRUE(Pagamento.VendaTemParcelas);
        Totais.VendaDescontoTotal = Money(30);   // typed; the server's total never came back
        v.ajuste = c.servidor;
        v.t.operador.clear();
        v.tecla(Qt::Key_F10);
        EXPECT_TRUE(v.falas().contains(QString::fromUtf8(c.mensagem))) << v.falas().toStdString();
        EXPECT_TRUE(v.t.db.callsTo("VENDA_FINAL").empty());
        EXPECT_TRUE(v.t.db.callsWith("Update SAIDA set SAIDOBS").empty());
        EXPECT_TRUE(Venda.VendaAberta);
        EXPECT_FALSE(VidaFinalizada());
    }
}

// What F10 tells after the server finished the sale: a step whose answer was
// lost and could not be read back is told as unknown, never as not done; a
// read of what is left that fails right after VENDA_FINAL says the sale was
// finished and what it may still owe, never that nothing was done. The next
// F10 concludes the sale with one receivables call and one coupon start.
TEST(VidaVenda, WhatF10TellsAfterTheFinishingIsWhatTheServerMayHold)
{
    struct Caso {
        const char* nome;
        const char* alvo;         // the step whose answer is lost ("" for none)
        const char* mensagem;
        const char* nunca;
    };
    const Caso casos[] = {
        {"receivables lost, unreadable", "SP_CAIXA_RECEB_VENDAS_TITUTOS",
         "VENDA Nº 15 foi finalizada, mas não se sabe se os títulos a receber foram gerados", "não foram gerados"},
        {"coupon start lost, unreadable", "EXEC CAIXA_RECEB_INICIO_VENDA_JSON",
         "VENDA Nº 15 foi finalizada, mas não se sabe se o cupom fiscal foi iniciado", "não foi iniciado"},
        {"the read after VENDA_FINAL fails", "",
         "VENDA Nº 15 foi finalizada, mas não foi possível consultar o que ainda falta", "Nada foi feito"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Vida15 v;
        v.verificacaoAbrir();
        FakeDatabase& db = v.t.db;
        const QString alvo = QString::fromLatin1(c.alvo);
        // The lost step's outcome check fails, and so does one read of the sale after it (or after VENDA_FINAL).
        auto falhas = std::make_shared<int>(1);
        v.ajuste = [&db, falhas, alvo](VendaServidorLinha& l) {
            const bool depois = alvo.isEmpty() ? db.committed("VENDA_FINAL") > 0 : !db.callsWith(alvo).empty();
            if (depois && *falhas > 0) {
                --*falhas;
                l.falha = true;
            }
        };
        if (!alvo.isEmpty()) db.on(kChecagemToken).dropped().once();
        if (alvo.startsWith("EXEC")) db.on(alvo).lost("HYT00").once();
        else if (!alvo.isEmpty()) db.proc(alvo).lost().once();
        v.t.operador.clear();
        v.tecla(Qt::Key_F10);
        EXPECT_EQ(db.committed("VENDA_FINAL"), 1);
        EXPECT_TRUE(v.falas().contains(QString::fromUtf8(c.mensagem))) << v.falas().toStdString();
        EXPECT_FALSE(v.falas().contains(QString::fromUtf8(c.nunca))) << v.falas().toStdString();
        ASSERT_TRUE(VidaFinalizada());
        v.concluir();
        EXPECT_FALSE(Venda.VendaAberta) << v.falas().toStdString();
        EXPECT_EQ(db.committed("SP_CAIXA_RECEB_VENDAS_TITUTOS"), 1);
        EXPECT_EQ(db.committed("EXEC CAIXA_RECEB_INICIO_VENDA_JSON"), 1);
        EXPECT_EQ(db.callsTo("VENDA_FINAL").size(), 1u);
    }
}

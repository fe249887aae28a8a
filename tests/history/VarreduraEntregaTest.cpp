// A future delivery swept on its dialog: opened (the work lines rebuilt), 2
// of the 5 units typed in the grid, the line ticked, the type picked, who
// collects it typed and Confirmar, with each write lost, dropped or refused
// in turn, then Confirmar again, or the dialog closed and opened again and
// the delivery typed anew.
#include "core/PassosDevidos.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/Unit_Imp_Padrao_Geral.h"
#include "history/UEntragaVendaFutura.h"
#include "platform/db/Pendencia.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "printing/UDMPrint.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/Varredura.h"
#include "tests/support/VarreduraParada.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <iostream>

namespace {

using Tabelas = ServidorModelo::Tabelas;

bool DaVenda(const QVariantMap& l) { return l["EMPCOD"].toInt() == 2 && l["CODPED"].toInt() == 1501; }

// The sale's open work lines rebuilt from what is still owed, as a dialog's opening does.
void LinhasRecriar(Tabelas& t, int usuario)
{
    t["SAIDA_ENTREGA_PRODUTO"].excluir([](const QVariantMap& l) { return DaVenda(l) && l["CONCLU"] == "N"; });
    for (const QVariantMap& i : t["SAIDA_PROD"].linhas) {
        const double resta = i["SAIDPRODQUANT"].toDouble() - i["QUANTENTREG"].toDouble();
        if (resta == 0) continue;
        t["SAIDA_ENTREGA_PRODUTO"].inserir({{"EMPCOD", 2}, {"CODPED", 1501}, {"CODPRO", i["PRODUTO"]}, {"ITEMP", i["ITEM"]},
                                            {"UNIDAD", i["SAIDPRODUNID"]}, {"QUAPRO", resta}, {"SALPRO", resta}, {"USUCOD", usuario},
                                            {"CONFIR", "N"}, {"CONCLU", "N"}});
    }
}

struct MundoEntrega : Varredura::Mundo {
    TDM1 dm;
    TDMPrint impressao;
    std::unique_ptr<TFEntragaVendaFutura> f;
    bool vistoGravado = false;   // the dialog showed the delivery recorded when the program stopped
    QStringList papeis;          // the delivery number of each paper the report output showed (the document, the receipt)
    QString sacos = QStringLiteral("2");   // the bags the operator delivers
    QString depoisFalhou;   // what the next day's delivery failed to leave on the server

    MundoEntrega()
    {
        Db::PendentesLimpar();
        DM1 = &dm;
        DMPrint = &impressao;
        SessaoReiniciar();
        EntregaVendaFuturaReiniciar();
        ImpParamReiniciar();
        Sessao.EmpresaCodigo = 2;
        Sessao.UsuarioCodigo = 9;
        Sessao.ClientePadrao = "1";
        // The sale's items: 5 bags of cement owed, the sand delivered already.
        modelo.tabela("SAIDA_PROD", {"EMPCODIGO", "PEDIDO", "PRODUTO", "ITEM", "NOME", "SAIDPRODUNID", "SAIDPRODQUANT", "QUANTENTREG"}, {},
                      {{{"EMPCODIGO", 2}, {"PEDIDO", 1501}, {"PRODUTO", 700}, {"ITEM", 1}, {"NOME", "CIMENTO 50KG"}, {"SAIDPRODUNID", "SC"},
                        {"SAIDPRODQUANT", 5.0}, {"QUANTENTREG", 0.0}},
                       {{"EMPCODIGO", 2}, {"PEDIDO", 1501}, {"PRODUTO", 701}, {"ITEM", 2}, {"NOME", "AREIA"}, {"SAIDPRODUNID", "M3"},
                        {"SAIDPRODQUANT", 1.0}, {"QUANTENTREG", 1.0}}});
        modelo.tabela("SAIDA_ENTREGA_PRODUTO", {"EMPCOD", "CODPED", "CODPRO", "ITEMP", "UNIDAD", "QUAPRO", "SALPRO", "USUCOD", "CONFIR", "CONCLU"});
        modelo.tabela("SAIDA_ENTREGA", {"NUMERO", "EMPCOD", "CODPED", "TIPO", "RETIRADO", "OBS"}, "NUMERO");
        // The open lines rebuilt from what is still owed.
        modelo.escrita("DELETE FROM SAIDA_ENTREGA_PRODUTO",
                       [](Tabelas& t, const FakeCall& c) { LinhasRecriar(t, c.sql.contains(",9 FROM SAIDA_PROD") ? 9 : 0); });
        // A cell of an open line; every open line ticked or not.
        modelo.escrita("UPDATE SAIDA_ENTREGA_PRODUTO SET ", [](Tabelas& t, const FakeCall& c) {
            if (c.sql.contains("=:VAL") || c.binds.size() == 5) {
                const QString campo = c.sql.section("SET ", 1).section('=', 0, 0).trimmed();
                QVariant v = c.binds.value(0);
                if (campo == "QUAPRO") v = Money::fromVariant(v).toDouble();
                t["SAIDA_ENTREGA_PRODUTO"].alterar(
                    [&](const QVariantMap& l) {
                        return DaVenda(l) && l["CONCLU"] == "N" && l["CODPRO"].toLongLong() == c.binds.value(3).toLongLong()
                               && l["ITEMP"].toInt() == c.binds.value(4).toInt();
                    },
                    {{campo, v}});
                return;
            }
            t["SAIDA_ENTREGA_PRODUTO"].alterar([](const QVariantMap& l) { return DaVenda(l) && l["CONCLU"] == "N"; },
                                               {{"CONFIR", c.sql.contains("CONFIR='S'") ? "S" : "N"}});
        });
        // The procedure delivers the ticked open lines and numbers the delivery.
        modelo.escrita("VENDA_ENTREGA", [](Tabelas& t, const FakeCall& c) {
            for (QVariantMap& l : t["SAIDA_ENTREGA_PRODUTO"].linhas) {
                if (!DaVenda(l) || l["CONCLU"] != "N" || l["CONFIR"] != "S") continue;
                for (QVariantMap& i : t["SAIDA_PROD"].linhas)
                    if (i["PRODUTO"] == l["CODPRO"] && i["ITEM"] == l["ITEMP"])
                        i["QUANTENTREG"] = i["QUANTENTREG"].toDouble() + l["QUAPRO"].toDouble();
                l["CONCLU"] = "S";
            }
            t["SAIDA_ENTREGA"].inserir({{"EMPCOD", c.input("EMP")}, {"CODPED", c.input("COD")}, {"TIPO", c.input("TIP")},
                                        {"RETIRADO", c.input("RET")}, {"OBS", c.input("OBS")}});
        });
        banco.proc("VENDA_ENTREGA").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.outputs = {{"PED", qint64(modelo.estado()["SAIDA_ENTREGA"].proxima - 1)}};
            return a;
        });
        banco.on("From SAIDA_ENTREGA_PRODUTO E").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = {"CONFIR", "PRODCODBARRA", "DESCRICAO", "QUAPRO", "SAIDPRODQUANT", "SALPRO", "UNIDAD", "SAIDPRODVALUN",
                         "DESCONTO", "ACRESCIMO", "TOTAL", "LOCALIZ", "CODPRO", "ITEMP", "DEPOSITO"};
            Tabelas t = modelo.estado();
            for (const QVariantMap& l : t["SAIDA_ENTREGA_PRODUTO"].linhas)
                for (const QVariantMap& i : t["SAIDA_PROD"].linhas)
                    if (DaVenda(l) && l["CONCLU"] == "N" && i["PRODUTO"] == l["CODPRO"] && i["ITEM"] == l["ITEMP"])
                        a.rows.push_back({l["CONFIR"], "789" + i["PRODUTO"].toString(), i["NOME"], l["QUAPRO"], i["SAIDPRODQUANT"],
                                          l["SALPRO"], l["UNIDAD"], "10.00", "0", "0", "50.00", "A1", l["CODPRO"], l["ITEMP"], 1});
            return a;
        });
        banco.on("Select CODPRO From SAIDA_ENTREGA_PRODUTO").reply([this](const FakeCall& c) {
            FakeAnswer a;
            a.columns = {"CODPRO"};
            const ServidorModelo::Tabelas agora = modelo.estado();
            for (const QVariantMap& l : agora.at("SAIDA_ENTREGA_PRODUTO").linhas) {
                if (!DaVenda(l) || l["CONFIR"] != "S" || l["CONCLU"] != "N") continue;
                if (c.sql.contains("QUAPRO>SALPRO") && !(l["QUAPRO"].toDouble() > l["SALPRO"].toDouble())) continue;
                if (c.sql.contains("QUAPRO<1") && !(l["QUAPRO"].toDouble() < 1)) continue;
                a.rows.push_back({l["CODPRO"]});
            }
            return a;
        });
        banco.on("FROM TIPO_SAIDA WHERE TIPCOD=3").rows({"TIPSAIDNOME"}, {{"ENTREGA FUTURA"}, {"RETIRADA"}});
        banco.on("FROM TIPO_SAIDA WHERE TIPSAIDNOME='ENTREGA FUTURA'").row({"TIPSAID"}, {7});
        banco.on("INDCLI").rows({"VENDEDOR", "INDCLI", "INDICADOR", "INFDESAV", "MARCA", "IMAGEM"}, {{"S", "N", "N", "N", "N", QVariant()}});
        // The delivery document's header: the delivery the server numbered, or none.
        banco.on("VENDSTAT='S'").reply([this](const FakeCall& c) {
            FakeAnswer a;
            a.columns = {"PEDIDO", "ORCASN", "VALDESCADI", "SAIDVALDESC", "QVIAS", "TIPSAIDNOME", "MAQCOD", "CLIECODIGO"};
            static const QRegularExpression numero(QStringLiteral("@PED=(\\d+)"));
            const qint64 n = numero.match(c.sql).captured(1).toLongLong();
            const Tabelas t = modelo.estado();
            for (const QVariantMap& e : t.at("SAIDA_ENTREGA").linhas)
                if (e["NUMERO"].toLongLong() == n && e["CODPED"].toInt() == 1501) a.rows.push_back({n, "N", "0", "0", 1, "ENTREGA FUTURA", QVariant(), 88});
            return a;
        });
        op.onModal("TFrm_Imp_Padrao_Geral", [this](QDialog&) {
            papeis << ImpParam.ImpPedido;
            return int(QDialog::Rejected);
        });
    }
    ~MundoEntrega() override
    {
        f.reset();
        DM1 = nullptr;
        DMPrint = nullptr;
    }

    template <class T>
    T* w(const char* nome)
    {
        return f->findChild<T*>(QLatin1String(nome));
    }
    void confirmar() { QTest::mouseClick(w<QPushButton>("SBConfirmar"), Qt::LeftButton); }
    // The sale's delivery opened from the sales search (its lines prepared).
    void abrir()
    {
        if (f) f->close();
        EntregaVendaFutura.EntregaEmpresa = "2";
        EntregaVendaFutura.EntregaPedido = "1501";
        f = std::make_unique<TFEntragaVendaFutura>();
        f->show();
    }
    void percorrer() override
    {
        abrir();
        QTableView* t = w<Grade>("DBGrid1")->tabela();
        // 2 typed in the quantity's editor, then the line ticked; each again
        // while the line does not show it (a change that was not recorded,
        // or the lines prepared anew elsewhere), the quantity first.
        const QString digitada = sacos + QStringLiteral(",000");
        const auto quantidade = [t] { return t->model()->index(0, 3).data(Qt::EditRole).toString(); };
        const auto marcada = [t] { return t->model()->index(0, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked; };
        for (int vez = 0; vez < 4 && t->model()->rowCount() > 0 && (quantidade() != digitada || !marcada()); ++vez) {
            if (quantidade() != digitada) {
                const QModelIndex i = t->model()->index(0, 3);
                t->setFocus(Qt::OtherFocusReason);
                t->setCurrentIndex(i);
                t->edit(i);
                for (QLineEdit* e : t->viewport()->findChildren<QLineEdit*>())
                    if (e->isVisible()) {
                        e->setFocus(Qt::OtherFocusReason);
                        e->selectAll();
                        QTest::keyClicks(e, sacos);
                        QTest::keyClick(e, Qt::Key_Return);
                    }
                // The editor hands its text over on the next turn; a change that
                // failed reads the lines again on the one after.
                QCoreApplication::processEvents();
                QCoreApplication::processEvents();
                continue;
            }
            t->model()->setData(t->model()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
            QCoreApplication::processEvents();
        }
        w<QComboBox>("cxTipo")->setCurrentText("ENTREGA FUTURA");
        QTest::keyClicks(w<QLineEdit>("EditRetirado"), "JOAO D'AVILA");
        confirmar();
    }
};

// The road's reads, scratch rows and next moves, for every sweep of it.
void EntregaPreparar(Varredura& v)
{
    // The delivery document's reads: the sale's totals and its footer lines.
    v.leitura(QStringLiteral("SP_IMPRESS_VENDA_TOTAL"));
    v.leitura(QStringLiteral("SP_VENDA_IMPRIMIR_RODAPE_LIST"));
    // A dialog whose lines could not be prepared closes before anything is delivered, and says so.
    v.avisoAceito(QStringLiteral("A janela foi fechada"));
    // The open work lines are rebuilt from what is owed at every opening: the record is what was delivered.
    v.rascunho(QStringLiteral("SAIDA_ENTREGA_PRODUTO"), [](const QVariantMap& l) { return l["CONCLU"] == "N"; });
    v.proximo(QStringLiteral("Confirmar de novo"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoEntrega&>(e);
        if (m.f->isVisible()) m.confirmar();
    });
    // The operator told the delivery is written (by the dialog, or by the start) has nothing left to do.
    // Otherwise the program stopped with the dialog open: it goes without its
    // close handlers, the start settles the journal, and the dialog is opened again.
    v.reinicio(QStringLiteral("diálogo destruído e aberto de novo"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoEntrega&>(e);
        if (EntregaVendaFutura.EntregaGravada) return;
        m.f.reset();
        EntregaVendaFuturaReiniciar();
        const qsizetype lidos = m.operador().texts().size();
        Db::DiarioAcertar();
        // Told by the start that it was written: what comes after would be a new move.
        for (const QString& t : m.operador().texts().mid(lidos))
            for (const QString& linha : t.split(QLatin1Char('\n')))
                if (linha.contains(QStringLiteral("foi gravado")) && !linha.contains(QStringLiteral("não foi gravado"))) return;
        m.percorrer();
    });
}

TEST(VarreduraEntrega, UmaEntregaFuturaTerminaComoAEstradaRetaOuOOperadorSabe)
{
    Varredura v{QStringLiteral("entrega de venda futura"), [] { return std::make_unique<MundoEntrega>(); }};
    EntregaPreparar(v);
    const Varredura::Relatorio r = v.rodar();
    EXPECT_EQ(r.escritas, 4) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
    std::cout << "entrega de venda futura: " << r.escritas << " escritas, " << r.execucoes << " execuções, " << r.quebras.size() << " quebras\n";
}

// Another workstation delivers 4 bags of cement, no more than the sale still owes (its own check).
void QuatroSacosEntregar(Tabelas& t, const FakeCall&)
{
    for (QVariantMap& i : t["SAIDA_PROD"].linhas) {
        if (i["ITEM"].toInt() != 1) continue;
        const double resta = i["SAIDPRODQUANT"].toDouble() - i["QUANTENTREG"].toDouble();
        const double leva = std::min(4.0, resta);
        if (leva <= 0) return;
        i["QUANTENTREG"] = i["QUANTENTREG"].toDouble() + leva;
        t["SAIDA_ENTREGA_PRODUTO"].inserir({{"EMPCOD", 2}, {"CODPED", 1501}, {"CODPRO", 700}, {"ITEMP", 1}, {"UNIDAD", "SC"},
                                            {"QUAPRO", leva}, {"SALPRO", resta}, {"USUCOD", 0}, {"CONFIR", "S"}, {"CONCLU", "S"}});
        t["SAIDA_ENTREGA"].inserir({{"EMPCOD", 2}, {"CODPED", 1501}, {"TIPO", 7}, {"RETIRADO", "OUTRA ESTACAO"}, {"OBS", ""}});
    }
}

// The other workstation's delivery lands while this dialog is open, just
// before its own: nothing is delivered, the operator reads why, and the
// dialog delivers nothing more until it is opened again.
TEST(EntregaOutraEstacao, ADeliveryMadeElsewhereMeanwhileIsRefusedToldAndNotSentAgain)
{
    const Varredura::Diario diario;
    MundoEntrega m;
    m.modelo.outraEstacao(3, QuatroSacosEntregar);
    m.percorrer();
    const QString aviso = QString::fromUtf8("As linhas desta venda foram entregues ou preparadas de novo em outra estação enquanto esta janela "
                                            "estava aberta: nada foi entregue.\nFeche e abra a entrega de novo para ver o que ainda falta entregar.");
    EXPECT_EQ(m.op.last(), aviso);
    EXPECT_EQ(m.banco.callsTo("VENDA_ENTREGA").size(), 1u);
    EXPECT_EQ(m.banco.committed("VENDA_ENTREGA"), 0);
    EXPECT_FALSE(EntregaVendaFutura.EntregaGravada);
    m.confirmar();
    EXPECT_EQ(m.banco.callsTo("VENDA_ENTREGA").size(), 1u);
    const Tabelas t = m.modelo.estado();
    EXPECT_EQ(t.at("SAIDA_PROD").linhas.at(0).value("QUANTENTREG").toDouble(), 4.0);
    EXPECT_EQ(t.at("SAIDA_ENTREGA").linhas.size(), 1u);
}

// The program killed at a delivery of 2 bags, its batch committed and its
// answer never seen; started again, and the same 2 bags typed again the same
// day. When the start told the first delivery written, this one is a new
// delivery and goes. When the start could not ask the server, the first is
// found written at this Confirmar: it is told, and nothing is sent; a second
// delivery of the same 2 bags typed after it goes.
TEST(EntregaParada, TheSameDeliveryTypedAgainAfterAStopIsSentOnlyWhenTheFirstIsKnown)
{
    struct Caso {
        const char* nome;
        bool partidaConfere;   // the server answers the start's check
    };
    const Caso casos[] = {{"the start tells the first written", true}, {"the start cannot ask the server", false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Varredura::Diario diario;
        MundoEntrega m;
        bool perdida = false;
        m.banco.proc("VENDA_ENTREGA").reply([&m, &perdida](const FakeCall&) {
            FakeAnswer a;
            a.outputs = {{"PED", qint64(m.modelo.estado()["SAIDA_ENTREGA"].proxima - 1)}};
            // The first one's answer never arrives.
            if (!std::exchange(perdida, true)) {
                a.linkState = QStringLiteral("08S01");
                a.lostAfterCommit = true;
            }
            return a;
        });
        m.banco.on(kChecagemToken).dropped().once();
        m.percorrer();
        ASSERT_EQ(m.banco.committed("VENDA_ENTREGA"), 1);
        ASSERT_FALSE(EntregaVendaFutura.EntregaGravada);

        // Killed there: started again on the journal it left.
        m.f.reset();
        EntregaVendaFuturaReiniciar();
        Db::DiarioRecarregar();
        if (!c.partidaConfere) m.banco.on(kChecagemToken).dropped().once();
        m.op.clear();
        Db::DiarioAcertar();
        EXPECT_EQ(VarreduraParada::ditoGravado(m.op, QStringLiteral("A entrega")), c.partidaConfere) << m.op.texts().join('\n').toStdString();

        m.op.clear();
        m.percorrer();
        const auto entregues = [&m] { return m.modelo.estado().at("SAIDA_PROD").linhas.at(0).value("QUANTENTREG").toDouble(); };
        EXPECT_EQ(EntregaVendaFutura.EntregaGravada, c.partidaConfere);
        if (c.partidaConfere) {
            EXPECT_EQ(m.banco.committed("VENDA_ENTREGA"), 2) << "a new delivery";
            EXPECT_EQ(entregues(), 4.0);
            EXPECT_EQ(EntregaVendaFutura.EntregaNumero, 2);
            continue;
        }
        EXPECT_EQ(m.banco.committed("VENDA_ENTREGA"), 1) << "the first one's outcome, found now";
        EXPECT_TRUE(m.op.texts().join('\n').contains("A entrega anterior foi gravado(a), com os mesmos valores: nada foi enviado agora."))
            << m.op.texts().join('\n').toStdString();
        EXPECT_EQ(entregues(), 2.0);
        EXPECT_EQ(EntregaVendaFutura.EntregaNumero, 0) << "this Confirmar delivered nothing";
        // The first one's papers, never printed, are, with its own number.
        EXPECT_EQ(ImpParam.ImpPedido, "1");
        EXPECT_EQ(m.banco.callsWith("SELECT @PED=1,@EMP=2").size(), 1u);
        EntregaVendaFuturaReiniciar();
        m.percorrer();
        EXPECT_EQ(m.banco.committed("VENDA_ENTREGA"), 2) << "the next one typed is a delivery of its own";
        EXPECT_EQ(entregues(), 4.0);
        EXPECT_EQ(EntregaVendaFutura.EntregaNumero, 2);
    }
}

// The journal folder as a program leaves it (the running copy's locks are its own).
void EntregaPastaCopiar(const QString& de, const QString& para)
{
    const auto trava = [](const QString& a) { return a.endsWith(QLatin1String(".trava")) || a.endsWith(QLatin1String(".lock")); };
    const QDir origem(de), destino(para);
    for (const QString& a : destino.entryList(QDir::Files | QDir::Hidden))
        if (!trava(a)) QFile::remove(destino.filePath(a));
    for (const QString& a : origem.entryList(QDir::Files | QDir::Hidden))
        if (!trava(a)) QFile::copy(origem.filePath(a), destino.filePath(a));
}

// The program started again on the folder `copia` holds (the stopped
// program's, taken when it stopped): its forms gone, memory forgotten, the
// journal and the owed steps read back, the start's settling, then the
// counter's start offering what the steps owe.
void EntregaPartir(MundoEntrega& m, const Varredura::Diario& diario, const QTemporaryDir& copia)
{
    m.f.reset();
    EntregaVendaFuturaReiniciar();
    Db::PendentesLimpar();
    EntregaPastaCopiar(copia.path(), diario.pasta.path());
    Db::DiarioRecarregar();
    PassosDevidos::Acolher();
    m.op.clear();
    m.papeis.clear();
    Db::DiarioAcertar();
    EntregasDevidasImprimir(2);
}

// The program stopped on a delivery of 2 bags (its dialog destroyed): the
// next start tells what the journal knows and prints the papers of the
// delivery the server holds once, under the number kept with its token,
// without the dialog; a second start and the delivery opened again print
// nothing more. A delivery the server does not hold owes nothing. The
// printer failing at the start leaves the papers owed, told, and the next
// opening of a delivery prints them once.
TEST(EntregaParada, TheDeliverysPapersAreOwedFromBeforeItsWriteAndPrintedOnceAfterAStop)
{
    enum class Parada {
        SemResposta,        // committed, its answer lost and its check failing: the dialog stays open
        DepoisDaResposta,   // killed after the answer, before its papers
        AntesDoEnvio,       // killed with the delivery journalled, its batch never sent
        DerrubadaSemResposta,   // the link dropped before the commit, its check failing
    };
    struct Caso {
        const char* nome;
        Parada parada;
        bool gravada;
        bool impressoraFalha;   // the document's read fails at the start
    };
    const Caso casos[] = {
        {"answer lost, check failing", Parada::SemResposta, true, false},
        {"answer lost, check failing, the printer failing at the start", Parada::SemResposta, true, true},
        {"killed after the answer, before the papers", Parada::DepoisDaResposta, true, false},
        {"killed with the batch journalled, never sent", Parada::AntesDoEnvio, false, false},
        {"dropped before the commit, check failing", Parada::DerrubadaSemResposta, false, false},
    };
    const QString aviso = QString::fromUtf8("A entrega nº 1 da venda 1501 foi gravada, mas os comprovantes dela não foram impressos: eles são impressos agora.");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Varredura::Diario diario;
        MundoEntrega m;
        const QTemporaryDir copia{Varredura::Diario::modelo()};
        bool morto = false;
        m.banco.intercept([&](const FakeCall& k, FakeAnswer& a) {
            if (!morto) {
                const bool semResposta = c.parada == Parada::SemResposta || c.parada == Parada::DerrubadaSemResposta;
                if (semResposta && k.procedure == "VENDA_ENTREGA") {
                    a = FakeAnswer{};
                    a.linkState = QStringLiteral("08S01");
                    a.lostAfterCommit = c.parada == Parada::SemResposta;
                    return;
                }
                if (semResposta && k.contains(kChecagemToken)) {
                    a = FakeAnswer{};
                    a.linkState = QStringLiteral("08S01");
                    return;
                }
                const bool aqui = (c.parada == Parada::DepoisDaResposta && k.contains("VENDSTAT='S'"))
                                  || (c.parada == Parada::AntesDoEnvio && k.procedure == "VENDA_ENTREGA");
                if (!aqui) return;
                // Killed here: the folder as it stands, and nothing after reaches the server.
                EntregaPastaCopiar(diario.pasta.path(), copia.path());
                morto = true;
            }
            a = FakeAnswer{};
            a.linkState = QStringLiteral("08S01");
        });
        m.percorrer();
        m.banco.intercept({});
        ASSERT_EQ(m.banco.committed("VENDA_ENTREGA"), c.gravada ? 1 : 0);
        if (!morto) {
            // Stopped with the dialog open on an unknown delivery, nothing printed.
            ASSERT_TRUE(m.f->isVisible()) << m.op.texts().join('\n').toStdString();
            ASSERT_TRUE(m.papeis.isEmpty());
            EntregaPastaCopiar(diario.pasta.path(), copia.path());
        }
        ASSERT_EQ(PassosDevidos::Listar(kPassoEntrega).size(), 1u) << "owed from before the delivery went";

        if (c.impressoraFalha) m.banco.on("VENDSTAT='S'").error("Timeout expired").once();
        const size_t documentos = m.banco.callsWith("SELECT @PED=1,@EMP=2").size();
        EntregaPartir(m, diario, copia);
        const QString dito = m.op.texts().join('\n');
        EXPECT_EQ(VarreduraParada::ditoGravado(m.op, QStringLiteral("A entrega")), c.gravada && c.parada == Parada::SemResposta) << dito.toStdString();
        if (!c.gravada) {
            EXPECT_TRUE(m.papeis.isEmpty());
            EXPECT_EQ(m.banco.callsWith("SELECT @PED=").size(), 0u);
            EXPECT_FALSE(dito.contains("comprovantes")) << dito.toStdString();
            EXPECT_TRUE(PassosDevidos::Listar(kPassoEntrega).empty()) << "a delivery not recorded owes nothing";
        } else if (c.impressoraFalha) {
            EXPECT_TRUE(dito.contains(aviso)) << dito.toStdString();
            EXPECT_TRUE(dito.contains(QString::fromUtf8("O documento da entrega nº 1 da venda 1501 não foi impresso: Timeout expired\n"
                                                        "Ele será oferecido de novo na próxima abertura do balcão ou da entrega de venda futura.")))
                << dito.toStdString();
            EXPECT_TRUE(m.papeis.isEmpty());
            ASSERT_EQ(PassosDevidos::Listar(kPassoEntrega).size(), 1u) << "still owed";
            // The delivery's opening prints them, under the number kept, asking the server nothing.
            m.op.clear();
            const size_t checagens = m.banco.callsWith(kChecagemToken).size();
            m.abrir();
            EXPECT_EQ(m.banco.callsWith(kChecagemToken).size(), checagens);
            EXPECT_EQ(m.papeis, (QStringList{"1", "1"})) << m.op.texts().join('\n').toStdString();
            EXPECT_EQ(m.banco.callsWith("SELECT @PED=1,@EMP=2").size(), documentos + 2);
        } else {
            EXPECT_TRUE(dito.contains(aviso)) << dito.toStdString();
            // The delivery document and the receipt, once each, under its own number.
            EXPECT_EQ(m.papeis, (QStringList{"1", "1"})) << dito.toStdString();
            EXPECT_EQ(m.banco.callsWith("SELECT @PED=1,@EMP=2").size(), documentos + 1);
        }
        EXPECT_TRUE(PassosDevidos::Listar(kPassoEntrega).empty());

        // Started once more, and the delivery opened: nothing is owed, printed or told.
        const QTemporaryDir agora{Varredura::Diario::modelo()};
        EntregaPastaCopiar(diario.pasta.path(), agora.path());
        const size_t antes = m.banco.callsWith("SELECT @PED=").size();
        EntregaPartir(m, diario, agora);
        m.abrir();
        EXPECT_TRUE(m.papeis.isEmpty());
        EXPECT_EQ(m.banco.callsWith("SELECT @PED=").size(), antes);
        EXPECT_FALSE(m.op.texts().join('\n').contains("comprovantes")) << m.op.texts().join('\n').toStdString();
        EXPECT_EQ(m.banco.committed("VENDA_ENTREGA"), c.gravada ? 1 : 0);
    }
}

// Another workstation delivers 4 of the bags (no more than the sale still
// owes: its own check) at any point of this road: no line of the sale is
// ever delivered beyond what was sold. Or it opens the same sale's delivery,
// which prepares the sale's open lines anew (untick, all still owed): this
// road then delivers nothing it did not show, and says so.
TEST(VarreduraEntrega, OutraEstacaoEntregandoAsMesmasLinhasNuncaFazEntregarAMais)
{
    Varredura v{QStringLiteral("entrega de venda futura"), [] { return std::make_unique<MundoEntrega>(); }};
    EntregaPreparar(v);
    v.soComOutraEstacao();
    // The lines prepared after the other's delivery owe less than is typed here: the check says so.
    v.avisoAceito(QStringLiteral("quantidade maior que o permitida"));
    v.outraEstacao(
        QString::fromUtf8("entrega 4 sacos de cimento"),
        QuatroSacosEntregar,
        [](Varredura::Execucao& e, int) -> QString {
            const Tabelas t = e.servidor().estado();
            for (const QVariantMap& i : t.at("SAIDA_PROD").linhas)
                if (i["QUANTENTREG"].toDouble() > i["SAIDPRODQUANT"].toDouble())
                    return QStringLiteral("o item %1 entregou %2 de %3").arg(i["ITEM"].toString(), i["QUANTENTREG"].toString(),
                                                                              i["SAIDPRODQUANT"].toString());
            return {};
        });
    // The same user at another workstation: the lines it prepares are the ones this road prepares.
    v.outraEstacao(QString::fromUtf8("abre a entrega da mesma venda"), [](Tabelas& t, const FakeCall&) { LinhasRecriar(t, 9); });
    const Varredura::Relatorio r = v.rodar();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
    std::cout << "entrega de venda futura com outra estação: " << r.escritas << " escritas, " << r.execucoes << " execuções, "
              << r.quebras.size() << " quebras\n";
}

// The program stopped between any two writes of the delivery (its lines
// prepared, the quantity typed, the line ticked, the delivery), the dialog
// opened fresh; then the operator delivers again unless the stopped dialog
// showed it recorded or the start told it written, or also, later, delivers
// 1 more bag, or the same 2 bags again, a delivery of its own. No bag is
// delivered twice nor a delivery lost.
TEST(VarreduraEntrega, UmaEntregaParadaEntreDuasEscritasNaoSeDobraNemSePerde)
{
    Varredura v{QStringLiteral("entrega de venda futura, programa parado"), [] { return std::make_unique<MundoEntrega>(); }};
    v.leitura(QStringLiteral("SP_IMPRESS_VENDA_TOTAL"));
    v.leitura(QStringLiteral("SP_VENDA_IMPRIMIR_RODAPE_LIST"));
    v.rascunho(QStringLiteral("SAIDA_ENTREGA_PRODUTO"), [](const QVariantMap& l) { return l["CONCLU"] == "N"; });
    // Each delivery the server holds has its papers (the document and the
    // receipt) printed once, by the stopped program or after it, under its
    // own number; none is printed for a delivery the server does not hold.
    v.condicao([](Varredura::Execucao& e) -> QString {
        auto& m = static_cast<MundoEntrega&>(e);
        QStringList devidos;
        const Tabelas t = m.servidor().estado();
        for (const QVariantMap& l : t.at("SAIDA_ENTREGA").linhas) devidos << l["NUMERO"].toString() << l["NUMERO"].toString();
        QStringList impressos = m.papeis;
        devidos.sort();
        impressos.sort();
        if (impressos == devidos) return {};
        return QString::fromUtf8("papéis impressos das entregas [%1], entregas no servidor [%2]").arg(impressos.join(','), devidos.join(','));
    });
    VarreduraParada p{v, PassosDevidos::Acolher};
    // Shown recorded: the dialog closed on its delivery.
    p.vistoNaParada([](Varredura::Execucao& e) {
        auto& m = static_cast<MundoEntrega&>(e);
        m.vistoGravado = m.f && !m.f->isVisible() && m.f->result() == QDialog::Accepted;
    });
    p.reabertura([](Varredura::Execucao& e) {
        auto& m = static_cast<MundoEntrega&>(e);
        m.f.reset();
        EntregaVendaFuturaReiniciar();
        m.abrir();
    });
    const auto deNovo = [](MundoEntrega& m) {
        if (!m.vistoGravado && !VarreduraParada::ditoGravado(m.op, QStringLiteral("A entrega"))) m.percorrer();
    };
    p.proximo(QStringLiteral("a entrega digitada de novo"), [deNovo](Varredura::Execucao& e) { deNovo(static_cast<MundoEntrega&>(e)); });
    p.proximo(QStringLiteral("a entrega de novo, e depois mais 1 saco"), [deNovo](Varredura::Execucao& e) {
        auto& m = static_cast<MundoEntrega&>(e);
        deNovo(m);
        EntregaVendaFuturaReiniciar();
        m.sacos = QStringLiteral("1");
        m.percorrer();
    });
    p.proximo(QStringLiteral("a entrega de novo, e depois outra igual"), [deNovo](Varredura::Execucao& e) {
        auto& m = static_cast<MundoEntrega&>(e);
        deNovo(m);
        EntregaVendaFuturaReiniciar();
        m.percorrer();
    });
    // The next day, the program started again, 1 more bag delivered: a
    // delivery of its own, with its own papers, whatever the start told of the
    // first (a rule of the run).
    p.depois(QStringLiteral("mais 1 saco no dia seguinte"), [](Varredura::Execucao& e) {
        const DiaSeguinte dia;
        auto& m = static_cast<MundoEntrega&>(e);
        m.f.reset();
        EntregaVendaFuturaReiniciar();
        m.sacos = QStringLiteral("1");
        const auto entregues = [&m] { return m.servidor().estado().at("SAIDA_PROD").linhas.at(0).value("QUANTENTREG").toDouble(); };
        const double antes = entregues();
        m.percorrer();
        if (entregues() != antes + 1) m.depoisFalhou = QString::fromUtf8("o saco do dia seguinte não foi entregue (%1 antes, %2 depois)").arg(antes).arg(entregues());
    });
    v.condicao([](Varredura::Execucao& e) { return static_cast<MundoEntrega&>(e).depoisFalhou; });
    const Varredura::Relatorio r = p.rodar();
    EXPECT_EQ(r.escritas, 4) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

} // namespace

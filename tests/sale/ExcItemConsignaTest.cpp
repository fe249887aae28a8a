// The consignment-return dialog as the operator uses it, against a server
// that keeps the sale's returns: a scan whose answer is lost, a list that
// cannot be read again, and the click on Confirmar that leaves the code field.
#include "PrincipalSupport.h"
#include "RecusaServidor.h"

#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "sale/UDMPE.h"
#include "sale/UExcItemConsigna.h"
#include "sale/UItemEdicao.h"
#include "sale/UTabelaModelo.h"
#include "sale/UVendaTotais.h"
#include "sale/UVendaEstado.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ModulosTeste.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/Varredura.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include "sale/UVendaItens.h"

#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <utility>
#include <memory>

namespace exc_item_consigna_teste {

const char* const kLista = "FROM SAIDA_PROD_DEVOL,PRODUTO";
const char* const kDevolucoesDoCodigo = "FROM SAIDA_PROD_DEVOL D JOIN PRODUTO P";   // the returns of a scanned code's product
const char* const kLote = "DECLARE @ITEM int,@GRA VARCHAR(2)";
const char* const kDescarte = "DELETE FROM SAIDA_PROD_DEVOL WHERE PROCESN='N'";
const char* const kConfirmacaoConferencia = "FROM SAIDA_PROD_DEVOL WHERE EMPCODIGO=? AND";   // the frame's read-back of a row
const char* const kItens = "SELECT 'V' TIPO, S.ITEM";   // the sale screen's item list

// How the server answers the next Confirmar batch.
enum class LoteResposta { Normal, Recusada, Perdida, Caida };

// SAIDA_PROD_DEVOL of a sale (1500 of company 1 unless told) as the server holds it. Each
// scan the server committed for this sale is a new return of the product its
// code names (barcode, internal code or product number, as the procedure
// finds it); Confirmar's batch applies the pending rows it names, the close's
// delete discards the pending ones.
struct Devolucoes {
    struct Linha {
        int produto;
        bool aplicada = false, descartada = false;
        int aplicacoes = 0;
    };
    struct Produto {
        QString barra, interno, nome;
    };
    std::map<int, Produto> produtos{{801, {"12", "CAM-1", "CAMISA"}}, {802, {"13", "COP-1", "COPO"}}};
    // The product a code names, 0 when none.
    int produtoDoCodigo(const QString& codigo) const
    {
        for (const auto& [id, p] : produtos)
            if (p.barra == codigo || p.interno == codigo || QString::number(id) == codigo) return id;
        return 0;
    }
    FakeDatabase& db;
    int empresa, pedido;
    std::map<int, Linha> linhas;   // by QTROC
    int scansVistos = 0;
    int ultimoQtroc = 3;               // the sequence of the sale's returns
    bool procedimentoRecusa = false;   // the procedure answers 'N' and records nothing
    bool respostaPerdida = false;      // the procedure's next answer is lost after its commit
    int listaFalhas = 0;               // the next readings of the list that fail
    LoteResposta lote = LoteResposta::Normal;   // the next batch only

    explicit Devolucoes(FakeDatabase& d, int emp = 1, int ped = 1500) : db(d), empresa(emp), pedido(ped)
    {
        linhas[2] = {802};
        linhas[3] = {801};
        db.proc("VENDA_DEV_CONSIGUI").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.outputs = procedimentoRecusa ? std::map<QString, QVariant>{{"CHE", "N"}, {"RES", QString::fromUtf8("Produto não consta na consignação")}}
                                           : std::map<QString, QVariant>{{"CHE", "S"}, {"RES", ""}};
            return RespostaPerdidaSe(a, std::exchange(respostaPerdida, false));
        });
        db.on(kLista).reply([this](const FakeCall&) {
            FakeAnswer a;
            if (listaFalhas > 0) {
                --listaFalhas;
                a.error = "Unable to connect: Adaptive Server is unavailable or does not exist";
                return a;
            }
            a.columns = QStringList{"EMPCODIGO", "PEDIDO", "PRODUTO", "QTROC", "QUANTI", "DATDEV", "GRADE", "PROCESN", "PRODCODBARRA", "PRODNOME"};
            for (const auto& [qtroc, l] : atuais())
                if (!l.aplicada)
                    a.rows.push_back({empresa, pedido, l.produto, qtroc, "1.000", QDateTime(), "00", "N", produtos.at(l.produto).barra,
                                      produtos.at(l.produto).nome});
            return a;
        });
        db.on(kLote).reply([this](const FakeCall& c) {
            const LoteResposta resposta = std::exchange(lote, LoteResposta::Normal);
            FakeAnswer a;
            if (resposta == LoteResposta::Recusada) {
                a.error = "Violation of PRIMARY KEY constraint";
                return a;
            }
            if (resposta == LoteResposta::Caida) {
                a.linkState = "HYT00";
                return a;
            }
            if (resposta == LoteResposta::Perdida) {
                a.linkState = "08S01";
                a.lostAfterCommit = true;
            }
            static const QRegularExpression aplica(QStringLiteral("SET PROCESN='S' WHERE .* QTROC=(\\d+)"));
            for (auto it = aplica.globalMatch(c.sql); it.hasNext();) {
                const int qtroc = it.next().captured(1).toInt();
                auto l = atuais().find(qtroc);
                if (l != linhas.end() && !l->second.aplicada) {
                    l->second.aplicada = true;
                    ++l->second.aplicacoes;
                }
            }
            return a;
        });
        // Confirmar's read-back: the frame asks for each row it named still
        // pending ("COL=?" joined by AND, the values bound in that order).
        db.on(kConfirmacaoConferencia).reply([this](const FakeCall& c) {
            EXPECT_TRUE(c.sql.contains("/*conferencia*/")) << c.sql.toStdString();
            QVariantMap onde;
            int b = 0;
            for (const QString& parte : c.sql.section(" WHERE ", 1).split(" AND "))
                onde[parte.section('=', 0, 0).trimmed()] = c.binds.value(b++);
            EXPECT_EQ(onde.value("EMPCODIGO").toInt(), empresa);
            EXPECT_EQ(onde.value("PEDIDO").toInt(), pedido);
            EXPECT_EQ(onde.value("PROCESN").toString(), "N");
            FakeAnswer a;
            a.columns = c.sql.section("/*conferencia*/ ", 1).section(" FROM ", 0, 0).split(',');
            auto l = atuais().find(onde.value("QTROC").toInt());
            if (l != linhas.end() && !l->second.aplicada) {
                const QVariantMap linha{{"EMPCODIGO", empresa}, {"PEDIDO", pedido}, {"QTROC", l->first}, {"PROCESN", "N"}};
                QVariantList r;
                for (const QString& k : a.columns) r << linha.value(k);
                a.rows.push_back(r);
            }
            return a;
        });
        db.on(kDescarte).reply([this](const FakeCall&) {
            for (auto& [qtroc, l] : atuais())
                if (!l.aplicada) l.descartada = true;
            return FakeAnswer{};
        });
    }

    // A read of this sale's returns: the company and sale it binds after the code.
    bool daVenda(const FakeCall& c) const { return c.binds.value(1).toInt() == empresa && c.binds.value(2).toInt() == pedido; }
    // The rows the server holds now (the scans it committed so far included).
    std::map<int, Linha>& atuais()
    {
        std::vector<FakeCall> scans;
        for (const FakeCall& c : db.held())
            if (c.procedure.startsWith(QStringLiteral("VENDA_DEV_CONSIGUI"), Qt::CaseInsensitive)) scans.push_back(c);
        for (; !procedimentoRecusa && scansVistos < int(scans.size()); ++scansVistos) {
            const FakeCall& c = scans[size_t(scansVistos)];
            const int produto = produtoDoCodigo(c.input("PRO").toString());
            if (produto != 0 && c.input("EMP").toInt() == empresa && c.input("PED").toInt() == pedido) linhas[++ultimoQtroc] = {produto};
        }
        for (auto it = linhas.begin(); it != linhas.end();)
            it = it->second.descartada ? linhas.erase(it) : std::next(it);
        return linhas;
    }
    int aplicadas()
    {
        int n = 0;
        for (const auto& [qtroc, l] : atuais()) n += l.aplicada;
        return n;
    }
    int pendentes()
    {
        int n = 0;
        for (const auto& [qtroc, l] : atuais()) n += !l.aplicada;
        return n;
    }
    // Returns the scans made: rows above the sequence of the rows the sale started with.
    int escaneadas()
    {
        int n = 0;
        for (const auto& [qtroc, l] : atuais()) n += qtroc > 3;
        return n;
    }
};

// The sale 1500 of company 1 open, its server and the operator; one per case.
struct Cena {
    FakeDatabase db;
    ScriptedResponder operador;
    SessaoNova sessao;
    ModuloGlobal<TDM1> dm{DM1};
    ModuloGlobal<TDMPE> pe{DMPE};
    Devolucoes servidor{db};

    Cena()
    {
        Db::PendentesLimpar();
        VendaEstadoReiniciar();
        ExcItemConsignaReiniciar();
        Sessao.EmpresaCodigo = 1;
        Sessao.UsuarioCodigo = 7;
        Sessao.VendaPedido = "1500";
        Venda.VendaTipo = "4";
    }
    ~Cena()
    {
        DMPE = nullptr;
        DM1 = nullptr;
    }
    size_t lotes() const { return db.callsWith(kLote).size(); }
    size_t envios() const { return db.callsTo("VENDA_DEV_CONSIGUI").size(); }
};

std::unique_ptr<TFExcItemConsigna> abrir()
{
    auto f = std::make_unique<TFExcItemConsigna>();
    f->show();
    return f;
}
QLineEdit* campo(QWidget& f) { return f.findChild<QLineEdit*>("Edit1"); }
QPushButton* botao(QWidget& f, const char* nome) { return f.findChild<QPushButton*>(nome); }
int linhas(QWidget& f) { return f.findChild<QTableView*>("cxGrid1")->model()->rowCount(); }
bool desatualizada(QWidget& f) { return !f.findChild<QLabel*>("LabelDesatualizada")->isHidden(); }
void escanear(QWidget& f, const char* codigo)
{
    QTest::keyClicks(campo(f), codigo);
    QTest::keyClick(campo(f), Qt::Key_Return);
}

// A scan whose answer is lost, through every case: the read-back asks for a
// return of the code sent above the mark read before it, and while it fails
// nothing is sent again, in this dialog, in the dialog closed and opened
// again, or in another one. The server ends with one return of the scan and
// the list shows the rows it holds.
TEST(ExcItemConsignaTela, AScanWhoseAnswerWasLostIsReadBackAndRecordedOnce)
{
    const QString oQue = QString::fromUtf8("a devolução do item 12");
    for (const PerdaCaso& c : PerdaTabela()) {
        SCOPED_TRACE(PerdaCasoNome(c));
        Cena t;
        FakeDatabase& db = t.db;
        ScriptedResponder& operador = t.operador;
        Devolucoes& servidor = t.servidor;
        c.armar(db, db.proc("VENDA_DEV_CONSIGUI"), QStringLiteral("nenhuma leitura"));

        auto f = abrir();
        ASSERT_EQ(linhas(*f), 2);
        escanear(*f, "12");
        EXPECT_TRUE(db.callsWith(kDevolucoesDoCodigo).empty()) << "no read of the code's returns: the token tells";
        switch (c.desfecho) {
        case PerdaDesfecho::Gravada: EXPECT_EQ(operador.last(), Db::MensagemGravadaAposQueda(oQue)); break;
        case PerdaDesfecho::NaoGravada: EXPECT_EQ(operador.last(), Db::MensagemNadaGravado(oQue)); break;
        case PerdaDesfecho::Incerta: EXPECT_EQ(operador.last(), Db::MensagemDesfechoDesconhecido(oQue)); break;
        case PerdaDesfecho::Recusada: EXPECT_TRUE(operador.last().contains("PRIMARY KEY")); break;
        }
        std::unique_ptr<TFExcItemConsigna> anterior;
        if (c.desfecho != PerdaDesfecho::Gravada) {
            EXPECT_EQ(campo(*f)->text(), "12");
            operador.clear();
            switch (c.seguinte) {
            case PerdaSeguinte::MesmoDialogo: QTest::keyClick(campo(*f), Qt::Key_Return); break;
            case PerdaSeguinte::Reaberto: {
                // Closed while the server still cannot answer: the scans are not
                // discarded blind, the unknown outcome stays for the next opening.
                if (c.conferenciaFalha) db.on(kChecagemToken).dropped().once();
                botao(*f, "cxButton2")->click();
                EXPECT_FALSE(f->isVisible());
                EXPECT_EQ(db.callsWith(kDescarte).size(), c.conferenciaFalha ? 0u : 1u);
                if (c.conferenciaFalha) EXPECT_EQ(operador.last(), Db::MensagemAindaDesconhecido(oQue));
                f = abrir();
                escanear(*f, "12");
                break;
            }
            case PerdaSeguinte::OutroDialogo:
                anterior = std::move(f);
                f = abrir();
                escanear(*f, "12");
                break;
            }
        }
        EXPECT_EQ(t.envios(), c.escritas());
        EXPECT_EQ(servidor.escaneadas(), c.gravadas());
        EXPECT_EQ(linhas(*f), servidor.pendentes());
        if (c.conferenciaFalhaDeNovo) {
            EXPECT_EQ(operador.last(), Db::MensagemAindaDesconhecido(oQue));
            EXPECT_EQ(campo(*f)->text(), "12");
            EXPECT_TRUE(Db::HaPendente(ConsignaDevolucaoRegistro(1, 1500)));
        } else if (c.anteriorIgual()) {
            // A scan in a new opening is a new return: the earlier one, found
            // recorded only now, stands for nothing; told, the code stays typed.
            EXPECT_TRUE(operador.last().contains("com os mesmos valores: nada foi enviado agora")) << operador.last().toStdString();
            EXPECT_EQ(campo(*f)->text(), "12");
            EXPECT_FALSE(Db::HaPendente(ConsignaDevolucaoRegistro(1, 1500)));
        } else {
            EXPECT_EQ(campo(*f)->text(), "");
            EXPECT_FALSE(Db::HaPendente(ConsignaDevolucaoRegistro(1, 1500)));
        }
        EXPECT_EQ(t.lotes(), 0u);
    }
}

// A dialog opened over another on the same sale: its scan loses its answer,
// its check fails, and it is closed while the check still fails. The same
// code scanned in the dialog left open, found recorded only then, sends
// nothing and is told; that dialog's list, read before the scan, is read
// again and shows its return; Enter again is a unit of its own.
TEST(ExcItemConsignaTela, AScanFoundRecordedOnlyInAnotherOpenDialogIsListedThere)
{
    Cena t;
    t.db.proc("VENDA_DEV_CONSIGUI").lost().once();
    t.db.on(kChecagemToken).dropped().once();
    auto segundo = abrir();
    auto primeiro = abrir();
    ASSERT_EQ(linhas(*segundo), 2);
    escanear(*primeiro, "12");
    EXPECT_EQ(t.operador.last(), Db::MensagemDesfechoDesconhecido(QString::fromUtf8("a devolução do item 12")));
    t.db.on(kChecagemToken).dropped().once();
    botao(*primeiro, "cxButton2")->click();
    ASSERT_FALSE(primeiro->isVisible());
    ASSERT_EQ(linhas(*segundo), 2);
    t.operador.clear();
    escanear(*segundo, "12");
    ASSERT_EQ(t.operador.texts().size(), 1) << t.operador.texts().join('\n').toStdString();
    EXPECT_TRUE(t.operador.last().contains("com os mesmos valores: nada foi enviado agora")) << t.operador.last().toStdString();
    EXPECT_EQ(t.envios(), 1u);
    EXPECT_EQ(t.servidor.escaneadas(), 1);
    EXPECT_EQ(linhas(*segundo), 3);
    EXPECT_EQ(campo(*segundo)->text(), "12");
    QTest::keyClick(campo(*segundo), Qt::Key_Return);
    EXPECT_EQ(t.envios(), 2u);
    EXPECT_EQ(t.servidor.escaneadas(), 2);
    EXPECT_EQ(linhas(*segundo), 4);
    EXPECT_EQ(campo(*segundo)->text(), "");
}

// A scan the procedure refuses ('N'), its answer come or lost: the operator
// reads its words (kept with the write's token when the answer was lost), the
// code stays in the field and the list is the one the server holds, with no
// return of the scan.
TEST(ExcItemConsignaTela, AScanTheServerRefusesIsToldAndNothingIsTakenAsScanned)
{
    const QString palavras = QString::fromUtf8("Produto não consta na consignação");
    for (const bool perdida : {false, true}) {
        SCOPED_TRACE(perdida ? "answer lost" : "answered");
        Cena t;
        t.servidor.procedimentoRecusa = true;
        t.servidor.respostaPerdida = perdida;
        auto f = abrir();
        ASSERT_EQ(linhas(*f), 2);
        escanear(*f, "12");
        EXPECT_EQ(t.operador.last(), perdida ? Db::MensagemRecusa(QString::fromUtf8("a devolução do item 12"), palavras, true) : palavras);
        EXPECT_EQ(t.operador.texts().size(), 1) << t.operador.texts().join('|').toStdString();
        EXPECT_EQ(campo(*f)->text(), "12");
        EXPECT_EQ(linhas(*f), 2);
        EXPECT_EQ(t.servidor.escaneadas(), 0);
        EXPECT_EQ(t.envios(), 1u);
        EXPECT_FALSE(Db::HaPendente(ConsignaDevolucaoRegistro(1, 1500)));
    }
}

// A scan by barcode, internal code or product number loses its answer;
// another workstation scans a return of the same product before the outcome
// check runs. The scan is told from its own token: written only when it
// committed, sent again only when it did not, one return of it either way.
TEST(ExcItemConsignaTela, AnotherWorkstationsReturnOfTheProductIsNeverTakenForTheScan)
{
    struct Caso {
        const char* nome;
        const char* codigo;
        bool commitou;
    };
    const Caso casos[] = {
        {"barcode, committed", "12", true},
        {"internal code, committed", "CAM-1", true},
        {"product number, committed", "801", true},
        {"barcode, dropped", "12", false},
        {"internal code, dropped", "CAM-1", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Cena t;
        Devolucoes& servidor = t.servidor;
        const QString oQue = QString::fromUtf8("a devolução do item %1").arg(c.codigo);
        if (c.commitou) t.db.proc("VENDA_DEV_CONSIGUI").lost().once();
        else t.db.proc("VENDA_DEV_CONSIGUI").dropped("HYT00").once();
        int outra = 0;
        t.db.on(kChecagemToken).reply([&servidor, &outra](const FakeCall&) {
            servidor.atuais();
            outra = ++servidor.ultimoQtroc;
            servidor.linhas[outra] = {801};
            return FakeAnswer{};   // the token table answers
        }).once();
        auto f = abrir();
        ASSERT_EQ(linhas(*f), 2);
        escanear(*f, c.codigo);
        EXPECT_EQ(t.operador.texts().value(0), c.commitou ? Db::MensagemGravadaAposQueda(oQue) : Db::MensagemNadaGravado(oQue))
            << t.operador.texts().join('\n').toStdString();
        if (!c.commitou) QTest::keyClick(campo(*f), Qt::Key_Return);
        EXPECT_EQ(t.envios(), c.commitou ? 1u : 2u);
        EXPECT_EQ(campo(*f)->text(), "");
        int desta = 0;   // returns of the scanned product made by the scan
        for (const auto& [qtroc, l] : servidor.atuais()) desta += qtroc > 3 && qtroc != outra && l.produto == 801;
        EXPECT_EQ(desta, 1);
        EXPECT_EQ(linhas(*f), servidor.pendentes());
    }
}

// A reading of the list that fails keeps the rows shown, says they are not
// current, and Confirmar applies nothing until the list is read again and
// shown: it never closes as done with nothing written.
TEST(ExcItemConsignaTela, ConfirmarAfterAFailedReloadReadsTheListAgainFirst)
{
    struct Caso {
        const char* nome;
        bool aoAbrir;        // the reading at the opening fails; otherwise the one after a scan
        int linhasMostradas;
    };
    for (const Caso& caso : {Caso{"reading at the opening", true, 0}, Caso{"reading after a scan", false, 2}}) {
        SCOPED_TRACE(caso.nome);
        Cena t;
        FakeDatabase& db = t.db;
        ScriptedResponder& operador = t.operador;
        Devolucoes& servidor = t.servidor;

        servidor.listaFalhas = caso.aoAbrir ? 1 : 0;
        auto f = abrir();
        if (!caso.aoAbrir) {
            ASSERT_EQ(linhas(*f), 2);
            servidor.listaFalhas = 1;
            escanear(*f, "12");
            EXPECT_EQ(campo(*f)->text(), "") << "the scan itself went through";
        }
        EXPECT_EQ(linhas(*f), caso.linhasMostradas);
        EXPECT_TRUE(desatualizada(*f));
        EXPECT_TRUE(operador.last().startsWith(QString::fromUtf8("A lista de devoluções não pôde ser lida de novo")))
            << operador.last().toStdString();

        // Still unreadable: refused, the dialog stays open with its rows.
        servidor.listaFalhas = 1;
        operador.clear();
        botao(*f, "cxButton1")->click();
        EXPECT_TRUE(operador.last().startsWith(QString::fromUtf8("Nada foi aplicado à venda: A lista de devoluções não pôde ser lida")))
            << operador.last().toStdString();
        EXPECT_TRUE(f->isVisible());
        EXPECT_FALSE(ExcItemConsigna.ExcluirItemConsignaConfirmado);
        EXPECT_EQ(linhas(*f), caso.linhasMostradas);
        EXPECT_EQ(t.lotes(), 0u);

        // Read again: shown, and the operator confirms what is shown.
        operador.clear();
        botao(*f, "cxButton1")->click();
        EXPECT_EQ(operador.texts(), QStringList{QString::fromUtf8("A lista de devoluções foi lida de novo do servidor. Confira os "
                                                                  "itens e clique em Confirmar outra vez.")});
        EXPECT_FALSE(desatualizada(*f));
        EXPECT_EQ(linhas(*f), servidor.pendentes());
        EXPECT_EQ(t.lotes(), 0u);
        EXPECT_TRUE(f->isVisible());

        botao(*f, "cxButton1")->click();
        EXPECT_EQ(t.lotes(), 1u);
        EXPECT_TRUE(ExcItemConsigna.ExcluirItemConsignaConfirmado);
        EXPECT_EQ(f->result(), QDialog::Accepted);
        EXPECT_EQ(servidor.pendentes(), 0);
        for (const auto& [qtroc, l] : servidor.atuais()) EXPECT_EQ(l.aplicacoes, 1) << qtroc;
        EXPECT_EQ(servidor.escaneadas(), caso.aoAbrir ? 0 : 1);
        EXPECT_TRUE(db.callsWith(kDescarte).empty());
    }
}

// The click on Confirmar takes the focus from the code field: a code already
// sent is not sent again, whatever its answer was; a code typed and not yet
// sent is sent once by that click. Confirmar then applies each row once.
TEST(ExcItemConsignaTela, TheClickOnConfirmarNeverSendsTheScanASecondTime)
{
    enum class Resposta { Enviado, SemEnter, RecusadoPeloProcedimento, ErroDoServidor, PerdidaConferenciaFalha };
    struct Caso {
        const char* nome;
        Resposta resposta;
        int escaneadas;    // returns of the scan on the server at the end
        int cliques;       // clicks on Confirmar until the dialog closes
    };
    const Caso casos[] = {
        {"answered", Resposta::Enviado, 1, 1},
        {"typed without Enter", Resposta::SemEnter, 1, 1},
        {"the procedure answers N", Resposta::RecusadoPeloProcedimento, 0, 1},
        {"the server refuses it", Resposta::ErroDoServidor, 0, 1},
        {"answer lost, read-back fails", Resposta::PerdidaConferenciaFalha, 1, 2},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Cena t;
        FakeDatabase& db = t.db;
        ScriptedResponder& operador = t.operador;
        Devolucoes& servidor = t.servidor;
        servidor.procedimentoRecusa = caso.resposta == Resposta::RecusadoPeloProcedimento;
        if (caso.resposta == Resposta::ErroDoServidor) db.proc("VENDA_DEV_CONSIGUI").error("Deadlock").once();
        if (caso.resposta == Resposta::PerdidaConferenciaFalha) {
            db.on(kChecagemToken).dropped().once();
            db.proc("VENDA_DEV_CONSIGUI").lost().once();
        }

        auto f = abrir();
        f->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
        campo(*f)->setFocus();
        QTest::keyClicks(campo(*f), "12");
        if (caso.resposta != Resposta::SemEnter) QTest::keyClick(campo(*f), Qt::Key_Return);
        const bool naoEnviado = caso.resposta == Resposta::SemEnter;
        EXPECT_EQ(t.envios(), naoEnviado ? 0u : 1u);

        operador.clear();
        // The press takes the focus from the field; the release clicks.
        QPushButton* confirmar = botao(*f, "cxButton1");
        QTest::mousePress(confirmar, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), confirmar);
        EXPECT_EQ(t.envios(), 1u);
        QTest::mouseRelease(confirmar, Qt::LeftButton);
        for (int i = 1; i < caso.cliques; ++i) {
            // The scan is read back (found), the list read again and shown before anything is applied.
            EXPECT_EQ(operador.texts(),
                      (QStringList{Db::MensagemAnterior(QString::fromUtf8("a devolução do item 12"), {}, true),
                                   QString::fromUtf8("A lista de devoluções foi lida de novo do servidor. Confira os itens e "
                                                     "clique em Confirmar outra vez.")}));
            EXPECT_EQ(linhas(*f), servidor.pendentes());
            EXPECT_TRUE(f->isVisible());
            EXPECT_EQ(t.lotes(), 0u);
            QTest::mouseClick(confirmar, Qt::LeftButton);
        }
        EXPECT_EQ(t.envios(), 1u);
        EXPECT_EQ(t.lotes(), 1u);
        EXPECT_FALSE(f->isVisible());
        EXPECT_TRUE(ExcItemConsigna.ExcluirItemConsignaConfirmado);
        EXPECT_EQ(servidor.escaneadas(), caso.escaneadas);
        EXPECT_EQ(servidor.pendentes(), 0);
        for (const auto& [qtroc, l] : servidor.atuais()) EXPECT_EQ(l.aplicacoes, 1) << qtroc;
    }
}

// Confirmar's batch whose answer is lost, through every case: it is read back
// by the returns it named; while the server cannot tell, nothing is sent
// again, the close discards nothing, and the next Confirmar or the next
// opening (this dialog or another) reads it back first. Each return is applied
// once; a batch that never committed is sent again only after the list was
// read again and shown.
TEST(ExcItemConsignaTela, ConfirmarWhoseAnswerWasLostIsReadBackAndAppliedOnce)
{
    const QString oQue = QString::fromUtf8("a devolução dos itens da consignação");
    for (const PerdaCaso& c : PerdaTabela()) {
        SCOPED_TRACE(PerdaCasoNome(c));
        Cena t;
        FakeDatabase& db = t.db;
        ScriptedResponder& operador = t.operador;
        Devolucoes& servidor = t.servidor;
        const QString registro = ConsignaConfirmacaoRegistro(1, 1500);
        servidor.lote = c.recusada ? LoteResposta::Recusada : c.commitou ? LoteResposta::Perdida : LoteResposta::Caida;
        if (c.conferenciaFalha) {
            FakeRule& r = db.on(kChecagemToken).dropped();
            if (c.conferenciaFalhaDeNovo) r.then().dropped();
            r.once();
        }

        auto f = abrir();
        ASSERT_EQ(linhas(*f), 2);
        botao(*f, "cxButton1")->click();
        EXPECT_EQ(t.lotes(), 1u);
        switch (c.desfecho) {
        case PerdaDesfecho::Gravada: EXPECT_EQ(operador.last(), Db::MensagemGravadaAposQueda(oQue)); break;
        case PerdaDesfecho::NaoGravada: EXPECT_EQ(operador.last(), Db::MensagemNadaGravado(oQue)); break;
        case PerdaDesfecho::Incerta: EXPECT_EQ(operador.last(), Db::MensagemDesfechoDesconhecido(oQue)); break;
        case PerdaDesfecho::Recusada: EXPECT_TRUE(operador.last().contains("PRIMARY KEY")); break;
        }
        EXPECT_EQ(Db::HaPendente(registro), c.desfecho == PerdaDesfecho::Incerta);
        EXPECT_EQ(f->isVisible(), c.desfecho != PerdaDesfecho::Gravada);
        // Discarded by the close: a batch known not to have been applied.
        bool descartadas = false;
        std::unique_ptr<TFExcItemConsigna> anterior;
        if (c.desfecho != PerdaDesfecho::Gravada) {
            operador.clear();
            switch (c.seguinte) {
            case PerdaSeguinte::MesmoDialogo: botao(*f, "cxButton1")->click(); break;
            case PerdaSeguinte::Reaberto:
                // Closed while the server still cannot answer: its rows stay.
                if (c.conferenciaFalha) db.on(kChecagemToken).dropped().once();
                botao(*f, "cxButton2")->click();
                EXPECT_FALSE(f->isVisible());
                descartadas = !c.conferenciaFalha;
                EXPECT_EQ(db.callsWith(kDescarte).size(), descartadas ? 1u : 0u);
                if (c.conferenciaFalha) EXPECT_EQ(operador.last(), Db::MensagemAindaDesconhecido(oQue));
                operador.clear();
                f = abrir();
                break;
            case PerdaSeguinte::OutroDialogo:
                anterior = std::move(f);
                f = abrir();
                break;
            }
            if (c.conferenciaFalhaDeNovo) {
                // The second read-back failed as well: nothing sent, the operator told.
                EXPECT_EQ(operador.last(), Db::MensagemAindaDesconhecido(oQue));
                EXPECT_EQ(t.lotes(), 1u);
                EXPECT_TRUE(Db::HaPendente(registro));
            }
            for (int i = 0; i < 3 && f->isVisible(); ++i) botao(*f, "cxButton1")->click();
        }
        EXPECT_FALSE(f->isVisible()) << operador.texts().join('|').toStdString();
        EXPECT_TRUE(ExcItemConsigna.ExcluirItemConsignaConfirmado);
        EXPECT_FALSE(Db::HaPendente(registro));
        EXPECT_EQ(t.lotes(), c.commitou || descartadas ? 1u : 2u);
        EXPECT_EQ(servidor.pendentes(), 0);
        EXPECT_EQ(servidor.aplicadas(), descartadas ? 0 : 2);
        for (const auto& [qtroc, l] : servidor.atuais()) EXPECT_EQ(l.aplicacoes, 1) << qtroc;
    }
}

// A scan whose answer was lost and whose check failed, then the program
// stopped: the dialog destroyed, the journal read again and settled by the
// start, the dialog opened fresh on the list as the server holds it. What the
// start told is not told again, and the first Confirmar applies the list it
// shows; one the start could not ask is settled by that Confirmar: found only
// now it is told and the list read again for a second look; still unknown,
// nothing is applied.
TEST(ExcItemConsignaTela, AScanTheStartToldDoesNotHoldBackTheFirstConfirmar)
{
    const QString oQue = QString::fromUtf8("a devolução do item 12");
    enum class Partida { Contou, NaoPode };
    enum class Desfecho { Aplica, DitaRelida, Incerta };
    struct Caso {
        const char* nome;
        Partida partida;
        bool conferenciaFalhaDeNovo;   // Confirmar's check fails too
        Desfecho desfecho;
    };
    const Caso casos[] = {
        {"the start told it written", Partida::Contou, false, Desfecho::Aplica},
        {"the start could not ask, Confirmar finds it", Partida::NaoPode, false, Desfecho::DitaRelida},
        {"neither the start nor Confirmar could ask", Partida::NaoPode, true, Desfecho::Incerta},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Varredura::Diario diario;
        Cena t;
        FakeDatabase& db = t.db;
        ScriptedResponder& operador = t.operador;
        Devolucoes& servidor = t.servidor;
        operador.setDefaultAnswer(true);
        auto f = abrir();
        servidor.respostaPerdida = true;
        db.on(kChecagemToken).dropped().once();
        escanear(*f, "12");
        ASSERT_EQ(operador.last(), Db::MensagemDesfechoDesconhecido(oQue));
        ASSERT_TRUE(Db::HaPendente(ConsignaDevolucaoRegistro(1, 1500)));

        // The program stopped and started again.
        f.reset();
        ExcItemConsignaReiniciar();
        Db::DiarioRecarregar();
        operador.clear();
        if (c.partida == Partida::NaoPode) db.on(kChecagemToken).dropped().once();
        Db::DiarioAcertar();
        EXPECT_EQ(operador.texts().join('|').contains(Db::MensagemAnterior(oQue, {}, true)), c.partida == Partida::Contou)
            << operador.texts().join('|').toStdString();

        operador.clear();
        f = abrir();
        ASSERT_EQ(linhas(*f), 3) << "the scan the server holds is listed";
        if (c.conferenciaFalhaDeNovo) db.on(kChecagemToken).dropped().once();
        botao(*f, "cxButton1")->click();
        const QString dito = operador.texts().join('|');
        switch (c.desfecho) {
        case Desfecho::Aplica:
            EXPECT_FALSE(dito.contains(oQue, Qt::CaseInsensitive)) << "told at the start, never again: " << dito.toStdString();
            EXPECT_FALSE(dito.contains(QString::fromUtf8("lida de novo"))) << dito.toStdString();
            break;
        case Desfecho::DitaRelida:
            EXPECT_TRUE(dito.contains(Db::MensagemAnterior(oQue, {}, true))) << dito.toStdString();
            EXPECT_TRUE(dito.contains(QString::fromUtf8("A lista de devoluções foi lida de novo do servidor"))) << dito.toStdString();
            EXPECT_EQ(t.lotes(), 0u);
            EXPECT_TRUE(f->isVisible());
            // The operator looked at the list: the next Confirmar applies it.
            operador.clear();
            botao(*f, "cxButton1")->click();
            break;
        case Desfecho::Incerta:
            EXPECT_EQ(operador.last(), Db::MensagemAindaDesconhecido(oQue)) << dito.toStdString();
            EXPECT_EQ(t.lotes(), 0u);
            EXPECT_TRUE(f->isVisible());
            EXPECT_TRUE(Db::HaPendente(ConsignaDevolucaoRegistro(1, 1500)));
            EXPECT_EQ(servidor.pendentes(), 3);
            continue;
        }
        EXPECT_FALSE(f->isVisible()) << operador.texts().join('|').toStdString();
        EXPECT_TRUE(ExcItemConsigna.ExcluirItemConsignaConfirmado);
        EXPECT_EQ(t.lotes(), 1u);
        EXPECT_EQ(t.envios(), 1u) << "the scan is never sent again";
        EXPECT_EQ(servidor.pendentes(), 0);
        EXPECT_EQ(servidor.aplicadas(), 3);
        EXPECT_FALSE(Db::HaPendente(ConsignaDevolucaoRegistro(1, 1500)));
    }
}

// The sale 15 of company 2 on the real sale screen: one line of 3 units at
// R$ 100 and two pending returns of it. The server's line and totals follow
// the returns Confirmar applied there.
struct TelaConsignacao {
    TelaVenda t;
    TFPrincipal& f;
    Devolucoes servidor{t.db, 2, 15};
    int aberturas = 0;
    const char* releituraFalha = nullptr;   // the screen's reading that fails once after the dialog

    TelaConsignacao() : f(t.f())
    {
        Db::PendentesLimpar();
        ExcItemConsignaReiniciar();
        t.vendaUmItem();
        t.operador.setDefaultAnswer(true);
        EXPECT_TRUE(Venda.VendaAberta) << t.operador.texts().join('|').toStdString();
        t.db.on(kItens).reply([this](const FakeCall&) {
            const int q = unidades();
            FakeAnswer a;
            a.columns = QStringList{"TIPO", "ITEM", "PRODUTO", "PRODCODBARRA", "DESCRICAO", "SAIDPRODQUANT", "SAIDPRODVALUN", "VLRTOTAL"};
            a.rows = {{"V", 1, 77, "789", "TINTA BRANCA", QString::number(q), "100", QString::number(100 * q)}};
            return a;
        });
        // The operator opens the dialog, clicks Confirmar and closes what stays open.
        t.operador.onModal("TFExcItemConsigna", [this](QDialog& d) {
            ++aberturas;
            d.show();
            QTest::mouseClick(d.findChild<QPushButton*>("cxButton1"), Qt::LeftButton);
            if (d.isVisible()) QTest::mouseClick(d.findChild<QPushButton*>("cxButton2"), Qt::LeftButton);
            TotaisResponder(t.db, 100 * unidades());
            if (releituraFalha) t.db.on(releituraFalha).dropped().once();
            return d.result();
        });
    }
    int unidades() { return 3 - servidor.aplicadas(); }
    Money linhaTela() const { return Money::fromVariant(f.cxGrid2TableView1->valor(0, ItemColuna::Quantidade)); }
    size_t lotes() const { return t.db.callsWith(kLote).size(); }
    void conferenciaFalhar(int vezes)
    {
        if (vezes == 0) return;
        FakeRule& r = t.db.on(kChecagemToken).dropped();
        for (int i = 1; i < vezes; ++i) r.then().dropped();
        r.once();
    }
};

// Whenever Confirmar's batch is applied, or may have been, the sale screen
// reads its lines and totals again when the dialog closes: the counter never
// shows the old lines of a sale that holds the returns. While the outcome is
// unknown the next opening reads it back first, and a batch that never
// committed is sent again once, after the list was shown again.
TEST(ExcItemConsignaTela, TheSaleScreenShowsTheLinesTheServerHoldsAfterConfirmar)
{
    struct Caso {
        const char* nome;
        LoteResposta lote;
        int conferenciaFalhas;   // Confirmar's read-back, then the close's
        int aberturas;           // openings of the dialog until the returns are applied
        size_t lotes;
    };
    const Caso casos[] = {
        {"answered", LoteResposta::Normal, 0, 1, 1},
        {"committed, answer lost", LoteResposta::Perdida, 0, 1, 1},
        {"committed, read-back fails, the close reads it back", LoteResposta::Perdida, 1, 1, 1},
        {"committed, read-back fails at the close too", LoteResposta::Perdida, 2, 2, 1},
        {"dropped, read-back fails at the close too", LoteResposta::Caida, 2, 2, 2},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TelaConsignacao e;
        ASSERT_EQ(e.linhaTela(), Money(3));
        e.servidor.lote = caso.lote;
        e.conferenciaFalhar(caso.conferenciaFalhas);
        e.f.BBExcluirProdConsg->click();
        // What the server holds now, applied or not, is on the screen.
        EXPECT_EQ(e.linhaTela(), Money(e.unidades())) << e.t.operador.texts().join('|').toStdString();
        EXPECT_EQ(Totais.VendaValorTotal, Money(100 * e.unidades()));
        EXPECT_FALSE(e.f.cxGrid2->property("desatualizada").toBool());
        const bool desconhecido = caso.aberturas > 1;
        EXPECT_EQ(Db::HaPendente(ConsignaConfirmacaoRegistro(2, 15)), desconhecido);
        EXPECT_EQ(e.servidor.pendentes(), 2 - e.servidor.aplicadas()) << "nothing discarded while unknown";
        if (desconhecido) {
            e.t.operador.clear();
            e.f.BBExcluirProdConsg->click();
            EXPECT_TRUE(e.t.operador.texts().contains(caso.lote == LoteResposta::Perdida
                                                          ? Db::MensagemAnterior(QString::fromUtf8("a devolução dos itens da consignação"), {}, true)
                                                          : Db::MensagemAnterior(QString::fromUtf8("a devolução dos itens da consignação"), {}, false)))
                << e.t.operador.texts().join('|').toStdString();
            // Not applied: the list read again is confirmed again.
            if (caso.lote == LoteResposta::Caida) e.f.BBExcluirProdConsg->click();
        }
        EXPECT_EQ(e.lotes(), caso.lotes);
        EXPECT_EQ(e.servidor.aplicadas(), 2);
        for (const auto& [qtroc, l] : e.servidor.atuais()) EXPECT_EQ(l.aplicacoes, 1) << qtroc;
        EXPECT_FALSE(Db::HaPendente(ConsignaConfirmacaoRegistro(2, 15)));
        EXPECT_EQ(e.linhaTela(), Money(1));
        EXPECT_EQ(Totais.VendaValorTotal, Money(100));
    }
}

// The screen's reading after Confirmar fails (its lines or its totals): the
// lines stay, marked as not current, and F10 goes on only after they and the
// totals were read again and the operator looked at them.
TEST(ExcItemConsignaTela, F10GoesOnOnlyWithTheLinesReadAgainAfterConfirmar)
{
    for (const char* falha : {kItens, "SP_VENDA_SOMA_PRODUTO_SERVICO_JSON"}) {
        SCOPED_TRACE(falha);
        TelaConsignacao e;
        e.servidor.lote = LoteResposta::Perdida;
        e.conferenciaFalhar(2);
        e.releituraFalha = falha;
        e.f.BBExcluirProdConsg->click();
        EXPECT_TRUE(e.f.cxGrid2->property("desatualizada").toBool());
        EXPECT_EQ(e.linhaTela(), Money(falha == kItens ? 3 : 1));
        EXPECT_EQ(Totais.VendaValorTotal, Money(300)) << "the old figure, marked as not current";
        EXPECT_TRUE(e.t.operador.texts().join('|').contains(QString::fromUtf8("A lista de itens não pôde ser lida de novo")))
            << e.t.operador.texts().join('|').toStdString();

        // F10 while the server still fails: nothing written, still on the items page, still marked.
        e.t.db.on(falha).dropped().once();
        e.t.operador.clear();
        e.t.operador.answer(false);
        e.f.teclaTratar(Qt::Key_F10, Qt::NoModifier);
        EXPECT_TRUE(e.t.operador.last().startsWith(QString::fromUtf8("A lista de itens não pôde ser lida de novo")))
            << e.t.operador.texts().join('|').toStdString();
        EXPECT_TRUE(e.f.cxGrid2->property("desatualizada").toBool());
        EXPECT_EQ(e.f.cxPageControl2->currentWidget(), e.f.cxTabSheet3);
        EXPECT_TRUE(e.t.db.callsWith("UPDATE SAIDA SET DATPROG").empty());

        // The server answers: the lines and totals are read and shown; the
        // operator looks at them, and F10 then goes on with the server's figures.
        e.t.operador.clear();
        e.f.teclaTratar(Qt::Key_F10, Qt::NoModifier);
        EXPECT_FALSE(e.f.cxGrid2->property("desatualizada").toBool());
        EXPECT_EQ(e.linhaTela(), Money(1));
        EXPECT_EQ(Totais.VendaValorTotal, Money(100));
        EXPECT_EQ(e.f.cxPageControl2->currentWidget(), e.f.cxTabSheet3);
        e.t.operador.clear();
        e.t.operador.answer(false);
        e.f.teclaTratar(Qt::Key_F10, Qt::NoModifier);
        EXPECT_EQ(e.f.cxPageControl2->currentWidget(), e.f.cxTabSheet4) << e.t.operador.texts().join('|').toStdString();
        EXPECT_EQ(e.lotes(), 1u);
    }
}

} // namespace exc_item_consigna_teste

namespace exc_item_consigna_teste {
// "The product of a typed code" is one lookup for the item add and the
// consignment return: barcode, internal code or product code; with sizes a
// 12-character size code through PRODUTO_GRADE_COD, any other code by its
// first five characters of barcode, bound (never composed).
TEST(ProdutoDoCodigo, NamesTheProductOfABarcodeAnInternalCodeOrASizeCode)
{
    struct Caso {
        const char* codigo;
        bool grade;
        const char* barra;   // the bound product part, empty for none
        bool tabelaGrade;
    };
    const Caso casos[] = {{"7891234", false, "", false}, {"AB-12", false, "", false}, {"7890003", true, "78900", false},
                          {"012345678901", true, "", true}, {"x'; drop table PRODUTO --", true, "", false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo);
        const ProdutoCodigo p = ProdutoDoCodigo(QString::fromUtf8(c.codigo), c.grade);
        EXPECT_EQ(p.codigo, QString::fromUtf8(c.codigo));
        EXPECT_EQ(p.barra, QString::fromLatin1(c.barra));
        EXPECT_TRUE(p.condicao.contains("P.CODINTERNO=C.COD"));
        EXPECT_EQ(p.condicao.contains("PRODUTO_GRADE_COD"), c.tabelaGrade);
        EXPECT_EQ(p.cruzamento.contains(":BAR"), !p.barra.isEmpty());
        EXPECT_FALSE(p.condicao.contains(QString::fromUtf8(c.codigo)) || p.cruzamento.contains(QString::fromUtf8(c.codigo)));
    }
}
} // namespace exc_item_consigna_teste

// The owner of an unknown outcome: a write whose answer was lost and whose
// read-back failed is kept with its record, not with the dialog, and nothing is
// sent to that record until the server can tell what it holds.
#include "platform/db/DbError.h"
#include "platform/db/Pendencia.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "tests/support/ConexaoTeste.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/ServidorModelo.h"

#include <QDate>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace {
// Codes are numbered 1, 2, ... so the highest code is the count of rows held.
const QString kMarca = QStringLiteral("select max(COD) COD from CAIXA_FECHAMENTO");
// The frame's read-back of a closing above the mark (answered by the model).
const QString kLeitura = QStringLiteral("/*conferencia*/ COD,VALOR FROM CAIXA_FECHAMENTO");

QString insercao(int empresa, int valor)
{
    return "insert into CAIXA_FECHAMENTO (EMPRESA, VALOR) values (" + QString::number(empresa) + ", " +
           QString::number(valor) + ")";
}

// The closings the server holds, numbered as it holds them: the mark is the
// highest code of the company, the read-back looks for the row of the value
// sent above it. Answered from what the server holds, never by hand.
void servidorResponder(ServidorModelo& servidor)
{
    servidor.tabela("CAIXA_FECHAMENTO", {"COD", "EMPRESA", "VALOR"}, "COD");
    servidor.escrita("insert into CAIXA_FECHAMENTO", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        static const QRegularExpression valores(R"(values \((\d+), (\d+)\))");
        const auto m = valores.match(c.sql);
        t["CAIXA_FECHAMENTO"].inserir({{"EMPRESA", m.captured(1).toInt()}, {"VALOR", m.captured(2).toInt()}});
    });
    servidor.maximo(kMarca, "CAIXA_FECHAMENTO", "COD", "COD", [](const QVariantMap& l, const FakeCall& c) {
        return c.sql.endsWith("= " + l.value("EMPRESA").toString());
    });
}

// A fresh server holding no closing, its model, the operator and the connection.
struct ServidorFechamentos {
    FakeDatabase db;
    ScriptedResponder operador;
    ServidorModelo servidor{db};
    SqlConnection c{"ADOCExecut", specTeste()};
    ServidorFechamentos()
    {
        Db::PendentesLimpar();
        LeitorDaConexao(&c);
        servidorResponder(servidor);
    }
    ~ServidorFechamentos() { Db::LeitorDefinir({}); }
};

// A dialog that closes a till: its own state dies with it; what it sends is
// captured by the read-back, the mark is read by the owner.
struct DialogoFechamento {
    SqlConnection& c;
    int empresa;
    QString mensagem;
    int valor = 10;
    bool jaGravada = false;
    quint64 abertura = 0;   // this opening of the dialog (0: none declared)

    bool confirmar()
    {
        mensagem.clear();
        jaGravada = false;
        const QString reg = Db::Registro("caixa.fechamento", {empresa, 7});
        try {
            SqlConnection* con = &c;
            const int emp = empresa, val = valor;
            Db::Envio envio{{{"EMPRESA", emp}, {"VALOR", val}},
                            "valor " + QString::number(val),
                            [con, emp] {
                                SqlQuery q(con);
                                q.add(kMarca + " where EMPRESA = " + QString::number(emp));
                                q.open();
                                return QVariantMap{{"COD", q.field("COD").asInt()}};
                            }};
            envio.abertura = abertura;
            envio.valor = QStringLiteral("SCOPE_IDENTITY()");
            const Db::Gravacao g = Db::Gravar(
                reg, QStringLiteral("o fechamento do caixa"), envio,
                [&] {
                    SqlQuery q(&c);
                    q.add("BEGIN TRAN; " + insercao(emp, val) + "; COMMIT;");
                    q.execSql();
                    return QVariant();
                },
                Db::Linha{"CAIXA_FECHAMENTO", {{"EMPRESA", emp}}, {{"VALOR", val}}, {}, "COD"});
            jaGravada = g.jaGravada;
            return true;
        } catch (const DbError& e) {
            mensagem = e.mensagem();
            return false;
        }
    }
};
}

TEST(Pendencia, AnUnknownOutcomeOutlivesItsDialogAndIsNeverWrittenBlind)
{
    for (const PerdaCaso& caso : PerdaTabela()) {
        SCOPED_TRACE(PerdaCasoNome(caso));
        ServidorFechamentos t;
        FakeDatabase& db = t.db;
        SqlConnection& c = t.c;
        auto primeiro = std::make_unique<DialogoFechamento>(DialogoFechamento{c, 1, {}});
        caso.armar(db, db.on("insert into CAIXA_FECHAMENTO"), kLeitura);
        const bool feito = primeiro->confirmar();
        EXPECT_EQ(feito, caso.desfecho == PerdaDesfecho::Gravada) << primeiro->mensagem.toStdString();
        const QString reg = Db::Registro("caixa.fechamento", {1, 7});
        EXPECT_EQ(Db::HaPendente(reg), caso.desfecho == PerdaDesfecho::Incerta);
        if (caso.desfecho == PerdaDesfecho::Incerta)
            EXPECT_TRUE(primeiro->mensagem.contains("não foi possível saber")) << primeiro->mensagem.toStdString();
        if (caso.desfecho == PerdaDesfecho::Recusada)
            EXPECT_TRUE(primeiro->mensagem.contains("PRIMARY KEY")) << primeiro->mensagem.toStdString();

        if (caso.desfecho != PerdaDesfecho::Gravada) {
            // The operator's next move, wherever it happens.
            std::unique_ptr<DialogoFechamento> proximo;
            if (caso.seguinte == PerdaSeguinte::MesmoDialogo) proximo = std::move(primeiro);
            else {
                primeiro.reset();   // closed
                proximo = std::make_unique<DialogoFechamento>(DialogoFechamento{c, 1, {}});
            }
            const bool segundo = proximo->confirmar();
            EXPECT_EQ(segundo, !caso.conferenciaFalhaDeNovo) << proximo->mensagem.toStdString();
            if (caso.conferenciaFalhaDeNovo) {
                EXPECT_TRUE(proximo->mensagem.contains("ainda não é conhecido")) << proximo->mensagem.toStdString();
                EXPECT_TRUE(Db::HaPendente(reg));
            }
        }
        EXPECT_EQ(db.committed("insert into CAIXA_FECHAMENTO"), caso.gravadas());
        EXPECT_EQ(db.callsWith("insert into CAIXA_FECHAMENTO").size(), caso.recusada ? 2u : caso.escritas());
    }
}

TEST(Pendencia, OneRecordPendingLeavesAnotherFreeAndIsSettledWhenTheServerAnswers)
{
    ServidorFechamentos t;
    FakeDatabase& db = t.db;
    ScriptedResponder& operador = t.operador;
    SqlConnection& c = t.c;
    // Company 1's closing loses its answer and cannot be read back.
    DialogoFechamento um{c, 1, {}};
    db.on("insert into CAIXA_FECHAMENTO").lost().once();
    db.on(kChecagemToken).dropped().once();
    EXPECT_FALSE(um.confirmar());
    EXPECT_TRUE(Db::HaPendente(Db::Registro("caixa.fechamento", {1, 7})));
    // Company 2 is another record: it writes at once.
    DialogoFechamento dois{c, 2, {}};
    EXPECT_TRUE(dois.confirmar());
    EXPECT_TRUE(Db::HaPendente(Db::Registro("caixa.fechamento", {1, 7})));
    // Company 1 again, the same closing: its token is found written; nothing
    // is sent again.
    DialogoFechamento denovo{c, 1, {}};
    EXPECT_TRUE(denovo.confirmar());
    EXPECT_FALSE(Db::HaPendente(Db::Registro("caixa.fechamento", {1, 7})));
    EXPECT_EQ(db.callsWith("insert into CAIXA_FECHAMENTO").size(), 2u);
    EXPECT_TRUE(operador.texts().join('\n').contains("foi gravado"));
}

TEST(Pendencia, OnlyTheSameWriteFoundOnTheServerStandsForThisOne)
{
    // An earlier write kept as unknown, then this write: written or not, same
    // values or others. Only the same values found written stand; every other
    // earlier outcome is told in its own words and this write is sent.
    struct Caso {
        const char* nome;
        bool anteriorGravada;
        QVariantMap enviadoAgora;
        bool jaGravada;
        const char* dito;
    };
    const QVariantMap antes{{"DOC", 1234}, {"VALOR", 10}};
    const Caso casos[] = {
        {"same write, written", true, antes, true, "foi gravado"},
        {"same write, not written", false, antes, false, "documento 1234, não foi gravado(a)"},
        {"another value, earlier written", true, {{"DOC", 1234}, {"VALOR", 20}}, false, "documento 1234, foi gravado(a)"},
        {"another document, earlier written", true, {{"DOC", 1235}, {"VALOR", 10}}, false,
         "O lançamento de caixa anterior, documento 1234, foi gravado(a)."},
        {"another document, earlier not written", false, {{"DOC", 1235}, {"VALOR", 10}}, false,
         "documento 1234, não foi gravado(a)"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Db::PendentesLimpar();
        ScriptedResponder operador;
        const QString reg = Db::Registro("caixa.lancamento", {1, 7});
        int conferencias = 0;
        const bool anterior = c.anteriorGravada;
        Db::PendenteGuardar(reg, Db::Pendente{QString::fromUtf8("o lançamento de caixa"), antes, {{"COD", 40}}, [&] {
                                                  ++conferencias;
                                                  return Db::Conferencia{anterior, 41};
                                              }, "documento 1234"});
        int escritas = 0, marcas = 0;
        const Db::Gravacao g = Db::Gravar(
            reg, QString::fromUtf8("o lançamento de caixa"),
            Db::Envio{c.enviadoAgora, "documento " + c.enviadoAgora.value("DOC").toString(),
                      [&] {
                          // The mark is read after the earlier write was settled.
                          EXPECT_EQ(conferencias, 1);
                          ++marcas;
                          return QVariantMap{{"COD", 41}};
                      }},
            [&] { ++escritas; return QVariant(42); }, Db::Linha{"CAIXA_LANC", {{"EMPRESA", 1}}, {{"DOC", 0}}, {}, "COD"});
        EXPECT_EQ(g.jaGravada, c.jaGravada);
        EXPECT_EQ(g.valor.toInt(), c.jaGravada ? 41 : 42);
        EXPECT_EQ(escritas, c.jaGravada ? 0 : 1);
        EXPECT_EQ(marcas, c.jaGravada ? 0 : 1);
        EXPECT_EQ(conferencias, 1);
        EXPECT_FALSE(Db::HaPendente(reg));
        ASSERT_EQ(operador.texts().size(), 1);
        EXPECT_TRUE(operador.texts().at(0).contains(QString::fromUtf8(c.dito))) << operador.texts().at(0).toStdString();
    }
}

// One attempt, one outcome: a closing whose answer was lost and whose check
// failed stands for the operator's retry of it in the same opening, never for
// a closing of the same values in a new opening or after the start told it
// (the till sends the same company every evening): told at the start, the
// next closing goes, that day or later. Untold at the start (the server did
// not answer then), a move outside every dialog that day is its retry; a
// dialog (opened anew after the stop) or a later day's move, finding it
// written only then, sends nothing and says so, and the operator's next
// press sends it.
TEST(Pendencia, AKeptOutcomeStandsOnlyForTheSameAttempt)
{
    enum class Depois { MesmoDialogo, DialogoReaberto, Partida };
    // What the second closing does.
    enum class Segundo { Mesmo, Novo, Avisado };
    struct Caso {
        const char* nome;
        Depois depois;
        bool partidaSabe;      // the start's check answers
        bool diaSeguinte;      // the program stopped and started on a later day
        Segundo segundo;
        const char* dito;      // what the second move tells (empty: nothing)
        bool foraDeDialogo = false;   // both closings are sent outside every dialog (no opening)
    };
    const char* igual = "O fechamento do caixa anterior, valor 10, foi gravado(a), com os mesmos valores: nada foi enviado agora.";
    const Caso casos[] = {
        {"the same dialog retried", Depois::MesmoDialogo, false, false, Segundo::Mesmo, "foi gravado"},
        {"the dialog opened again", Depois::DialogoReaberto, false, false, Segundo::Avisado, igual},
        {"the start found it written, the same day", Depois::Partida, true, false, Segundo::Novo, ""},
        {"the start could not tell, the same day", Depois::Partida, false, false, Segundo::Avisado, igual},
        // Stopped before the operator saw it and untold at the start: the next closing that day is its retry.
        {"the start could not tell, the same day, outside every dialog", Depois::Partida, false, false, Segundo::Mesmo,
         "foi gravado", true},
        {"the start found it written, a later day", Depois::Partida, true, true, Segundo::Novo, ""},
        {"the start could not tell, a later day", Depois::Partida, false, true, Segundo::Avisado, igual},
        {"the start could not tell, a later day, outside every dialog", Depois::Partida, false, true, Segundo::Avisado,
         igual, true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        QTemporaryDir pasta;
        const QString arquivo = pasta.filePath("Pendencias.json");
        Db::DiarioAbrir(arquivo);
        ServidorFechamentos t;
        // Each opening of the dialog is an object of its own, as the screen's is.
        const auto abrir = [&t, &caso] {
            const quint64 abertura = caso.foraDeDialogo ? 0 : Db::AberturaNova();
            return std::make_unique<DialogoFechamento>(DialogoFechamento{t.c, 1, {}, 10, false, abertura});
        };
        std::unique_ptr<DialogoFechamento> d = abrir();
        t.db.on("insert into CAIXA_FECHAMENTO").lost().once();
        t.db.on(kChecagemToken).dropped().once();
        EXPECT_FALSE(d->confirmar());
        if (caso.depois == Depois::DialogoReaberto) d = abrir();
        if (caso.depois == Depois::Partida) {
            if (caso.diaSeguinte) {
                // The journal as a program that ran yesterday left it.
                QFile f(arquivo);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                QJsonArray entradas = QJsonDocument::fromJson(f.readAll()).array();
                f.close();
                ASSERT_EQ(entradas.size(), 1);
                QJsonObject e = entradas.at(0).toObject();
                QStringList tentativa = e.value("tentativa").toString().split('|');
                ASSERT_EQ(tentativa.size(), 3);
                tentativa[1] = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
                e["tentativa"] = tentativa.join('|');
                entradas[0] = e;
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(QJsonDocument(entradas).toJson());
                f.close();
            }
            Db::DiarioRecarregar();
            if (!caso.partidaSabe) t.db.on(kChecagemToken).dropped().once();
            EXPECT_EQ(Db::DiarioAcertar(), caso.partidaSabe ? 0 : 1);
            d = abrir();
        }
        t.operador.clear();
        const bool foi = d->confirmar();
        const QString dito = t.operador.texts().join('\n') + d->mensagem;
        EXPECT_EQ(dito.isEmpty(), QString::fromUtf8(caso.dito).isEmpty()) << dito.toStdString();
        EXPECT_TRUE(dito.contains(QString::fromUtf8(caso.dito))) << dito.toStdString();
        EXPECT_EQ(foi, caso.segundo != Segundo::Avisado) << d->mensagem.toStdString();
        EXPECT_EQ(d->jaGravada, caso.segundo == Segundo::Mesmo);
        EXPECT_EQ(t.db.callsWith("insert into CAIXA_FECHAMENTO").size(), caso.segundo == Segundo::Novo ? 2u : 1u);
        if (caso.segundo == Segundo::Avisado) EXPECT_TRUE(d->confirmar()) << d->mensagem.toStdString();
        EXPECT_EQ(t.db.committed("insert into CAIXA_FECHAMENTO"), caso.segundo == Segundo::Mesmo ? 1 : 2);
        EXPECT_FALSE(Db::HaPendente(Db::Registro("caixa.fechamento", {1, 7})));
        Db::DiarioFechar();
        Db::PendentesLimpar();
    }
}

namespace {
// The closing's dialog as the frame runs every dialog: its set-up through
// ui::Abertura, its button sends the closing, naming no opening of its own.
class FechamentoJanela : public QDialog {
public:
    explicit FechamentoJanela(SqlConnection& c) : fechamento{c, 1, {}}
    {
        botao = new QPushButton(QStringLiteral("Fechar"), this);
        botao->setObjectName(QStringLiteral("BBFechar"));
        connect(botao, &QPushButton::clicked, this, [this] { feito = fechamento.confirmar(); });
        ui::Abertura::instalar(this, [this] {
            if (fecharNoPreparo) feito = fechamento.confirmar();
        });
    }
    bool fecharNoPreparo = false;   // the set-up itself sends the closing (a form's own write at every opening)
    // The operator presses the button: whether the closing stands, and what was said.
    bool fechar()
    {
        feito = false;
        QTest::mouseClick(botao, Qt::LeftButton);
        return feito;
    }
    DialogoFechamento fechamento;
    QPushButton* botao = nullptr;
    bool feito = false;
};
} // namespace

// Each opening of a dialog is an attempt of its own, with no opening declared
// by the dialog: the operator's retry inside it (restored or hidden and shown
// again included) takes the kept outcome; a new opening, of the same dialog or
// another, is a new write. Found written then, of the same values, it sends
// nothing and says so (the next press sends); found not written, it goes;
// still unknown, nothing goes and the operator is told. A write the set-up
// makes at every opening (nobody typed it) goes, the earlier one told.
TEST(Pendencia, EachOpeningOfADialogIsANewAttempt)
{
    enum class Depois { MesmaAbertura, ExibidaDeNovo, Reaberta, OutraJanela, ReabertaNoPreparo };
    enum class Anterior { Gravada, NaoGravada, Desconhecida };
    enum class Segundo { Mesmo, Novo, Avisado, Retido };
    struct Caso {
        const char* nome;
        Depois depois;
        Anterior anterior;
        Segundo segundo;
        const char* dito;
    };
    const char* igual = "O fechamento do caixa anterior, valor 10, foi gravado(a), com os mesmos valores: nada foi enviado agora.";
    const Caso casos[] = {
        {"retried in the same opening", Depois::MesmaAbertura, Anterior::Gravada, Segundo::Mesmo, "foi gravado"},
        {"shown again inside the opening", Depois::ExibidaDeNovo, Anterior::Gravada, Segundo::Mesmo, "foi gravado"},
        {"opened again, found written", Depois::Reaberta, Anterior::Gravada, Segundo::Avisado, igual},
        {"another dialog, found written", Depois::OutraJanela, Anterior::Gravada, Segundo::Avisado, igual},
        {"opened again, found not written", Depois::Reaberta, Anterior::NaoGravada, Segundo::Novo,
         "valor 10, não foi gravado(a)"},
        {"opened again, still unknown", Depois::Reaberta, Anterior::Desconhecida, Segundo::Retido, "ainda não é conhecido"},
        {"opened again, sent by the set-up, found written", Depois::ReabertaNoPreparo, Anterior::Gravada, Segundo::Novo,
         "O fechamento do caixa anterior, valor 10, foi gravado(a)."},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ServidorFechamentos t;
        auto janela = std::make_unique<FechamentoJanela>(t.c);
        // Each run is a modal opening, as its caller runs it; `operar` is the operator's work in it.
        std::function<void(FechamentoJanela&)> operar;
        t.operador.onModal(QStringLiteral("QDialog"), [&](QDialog& d) {
            d.show();
            operar(static_cast<FechamentoJanela&>(d));
            d.reject();
            return d.result();
        });
        FakeRule& insercaoPerdida = t.db.on("insert into CAIXA_FECHAMENTO");
        if (caso.anterior == Anterior::Gravada) insercaoPerdida.lost().once();
        else insercaoPerdida.dropped().once();
        t.db.on(kChecagemToken).dropped().once();
        bool segundo = false;
        QString dito;
        operar = [&](FechamentoJanela& j) {
            EXPECT_FALSE(j.fechar());
            EXPECT_TRUE(Db::HaPendente(Db::Registro("caixa.fechamento", {1, 7})));
            if (caso.anterior == Anterior::Desconhecida) t.db.on(kChecagemToken).dropped();
            if (caso.depois == Depois::ExibidaDeNovo) {
                j.hide();
                j.show();
            }
            if (caso.depois == Depois::MesmaAbertura || caso.depois == Depois::ExibidaDeNovo) {
                t.operador.clear();
                segundo = j.fechar();
                dito = t.operador.texts().join('\n') + j.fechamento.mensagem;
            }
        };
        ui::ModalExecutar(*janela);
        if (caso.depois == Depois::ReabertaNoPreparo) {
            janela->fecharNoPreparo = true;
            operar = [&](FechamentoJanela& j) {
                segundo = j.feito;
                dito = t.operador.texts().join('\n') + j.fechamento.mensagem;
            };
            t.operador.clear();
            ui::ModalExecutar(*janela);
        }
        if (caso.depois == Depois::OutraJanela) janela = std::make_unique<FechamentoJanela>(t.c);
        if (caso.depois == Depois::Reaberta || caso.depois == Depois::OutraJanela) {
            operar = [&](FechamentoJanela& j) {
                t.operador.clear();
                segundo = j.fechar();
                dito = t.operador.texts().join('\n') + j.fechamento.mensagem;
                // Told and nothing sent, the operator's next press is the new closing.
                if (caso.segundo == Segundo::Avisado) EXPECT_TRUE(j.fechar()) << j.fechamento.mensagem.toStdString();
            };
            ui::ModalExecutar(*janela);
        }
        EXPECT_TRUE(dito.contains(QString::fromUtf8(caso.dito))) << dito.toStdString();
        EXPECT_EQ(segundo, caso.segundo == Segundo::Mesmo || caso.segundo == Segundo::Novo) << dito.toStdString();
        EXPECT_EQ(janela->fechamento.jaGravada, caso.segundo == Segundo::Mesmo);
        EXPECT_EQ(Db::HaPendente(Db::Registro("caixa.fechamento", {1, 7})), caso.segundo == Segundo::Retido);
        // Never a second copy of the same closing without the operator's word.
        const size_t enviadas = caso.segundo == Segundo::Mesmo || caso.segundo == Segundo::Retido ? 1u : 2u;
        EXPECT_EQ(t.db.callsWith("insert into CAIXA_FECHAMENTO").size(), enviadas);
        EXPECT_EQ(t.db.committed("insert into CAIXA_FECHAMENTO"), (caso.anterior == Anterior::Gravada ? 1 : 0) +
                                                                  (caso.segundo == Segundo::Novo || caso.segundo == Segundo::Avisado ? 1 : 0));
    }
}

TEST(Pendencia, ASettlingOfAnotherKindIsToldAndNeverAnswersForTheCaller)
{
    ScriptedResponder operador;
    const QString reg = Db::Registro("venda", {1, 15});
    const QVariantMap item{{"TIPO", "item"}, {"PRODUTO", "7891"}, {"QTD", 1}};
    Db::PendenteGuardar(reg, Db::Pendente{"o item da venda", item, {}, [] { return Db::Conferencia{false, {}}; }, {}});
    // A payment on the same sale: the earlier item, not written, is told.
    EXPECT_FALSE(Db::JaGravada(reg, {{"TIPO", "pagamento"}}).has_value());
    ASSERT_EQ(operador.texts().size(), 1);
    EXPECT_TRUE(operador.texts().at(0).contains(QString::fromUtf8("não foi gravado"))) << operador.texts().at(0).toStdString();
    // Acertar tells a written one too and hands it back as the earlier write's.
    Db::PendenteGuardar(reg, Db::Pendente{"o item da venda", item, {}, [] { return Db::Conferencia{true, 3}; }, {}});
    const std::optional<Db::Anterior> a = Db::Acertar(reg);
    ASSERT_TRUE(a.has_value());
    EXPECT_TRUE(a->gravada);
    EXPECT_EQ(a->enviado, item);
    EXPECT_TRUE(operador.texts().last().contains("foi gravado")) << operador.texts().last().toStdString();
    EXPECT_FALSE(Db::Acertar(reg).has_value());
    // A read-back that fails again keeps it and sends nothing.
    Db::PendenteGuardar(reg, Db::Pendente{"o item da venda", item, {}, []() -> Db::Conferencia {
                                              throw DbError("Read from the server failed", {}, "08S01", true);
                                          }, {}});
    int escritas = 0;
    try {
        Db::Gravar(reg, "o pagamento", Db::Envio{{{"TIPO", "pagamento"}}, {}, {}}, [&] { ++escritas; return QVariant(); },
                   Db::Linha{"VENDA", {{"PEDIDO", 15}}, {{"TIPO", "pagamento"}}});
        ADD_FAILURE() << "sent while the earlier outcome is unknown";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.incerto());
        EXPECT_TRUE(e.mensagem().contains(QString::fromUtf8("ainda não é conhecido")));
    }
    EXPECT_EQ(escritas, 0);
    EXPECT_TRUE(Db::HaPendente(reg));
    // A write that does not say what it sends is refused before anything is read.
    EXPECT_THROW(Db::Gravar(Db::Registro("x", {1}), "x", Db::Envio{}, [] { return QVariant(); },
                            Db::Linha{"VENDA", {{"PEDIDO", 15}}, {{"TIPO", "x"}}}),
                 std::logic_error);
}

TEST(Pendencia, AResultWhoseRowsStopArrivingIsAnUnknownOutcomeNotAShorterList)
{
    FakeDatabase db;
    SqlConnection c("ADOCExecut", specTeste());
    db.on("from ITENS").rows({"COD"}, {{1}, {2}, {3}}).cutAfter(2);
    SqlQuery q(&c);
    q.add("select COD from ITENS");
    try {
        q.open();
        ADD_FAILURE() << "a cut result read as " << q.recordCount() << " rows";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.incerto());
    }
    EXPECT_TRUE(q.eof());
    // An empty switch read cut before its row is not the default 'N'.
    db.on("from PARAMETROS").rows({"VALOR"}, {{"S"}}).cutAfter(0);
    SqlQuery p(&c);
    p.add("select VALOR from PARAMETROS");
    EXPECT_THROW(p.open(), DbError);
    // The next statement on the connection works.
    SqlQuery r(&c);
    r.add("select COD from ITENS");
    db.on("from ITENS").rows({"COD"}, {{1}, {2}, {3}});
    r.open();
    EXPECT_EQ(r.recordCount(), 3);
}

TEST(Pendencia, AnotherDocumentAfterAnUnknownOneIsSentAndTheEarlierOutcomeTold)
{
    for (const std::vector<PerdaCaso>& tabela : {PerdaTabelaOutroDocumento(), PerdaTabelaCortada()})
        for (const PerdaCaso& caso : tabela) {
            SCOPED_TRACE(PerdaCasoNome(caso));
            ServidorFechamentos t;
            FakeDatabase& db = t.db;
            ScriptedResponder& operador = t.operador;
            SqlConnection& c = t.c;
            DialogoFechamento d{c, 1, {}};
            caso.armar(db, db.on("insert into CAIXA_FECHAMENTO"), kLeitura);
            d.confirmar();
            if (caso.desfecho != PerdaDesfecho::Incerta) continue;
            EXPECT_TRUE(Db::HaPendente(Db::Registro("caixa.fechamento", {1, 7})));
            if (caso.seguinte == PerdaSeguinte::OutroDocumento) d.valor = 20;
            operador.clear();
            const bool segundo = d.confirmar();
            EXPECT_EQ(segundo, !caso.conferenciaFalhaDeNovo) << d.mensagem.toStdString();
            // The same closing found written stands; another one never does.
            EXPECT_EQ(d.jaGravada, caso.seguinte != PerdaSeguinte::OutroDocumento && caso.commitou &&
                                       !caso.conferenciaFalhaDeNovo);
            if (!caso.conferenciaFalhaDeNovo && caso.seguinte == PerdaSeguinte::OutroDocumento)
                EXPECT_TRUE(operador.texts().join('\n').contains(caso.commitou ? "valor 10, foi gravado" : "valor 10, não foi gravado"))
                    << operador.texts().join('\n').toStdString();
            EXPECT_EQ(db.committed(insercao(1, 20)), (caso.seguinte == PerdaSeguinte::OutroDocumento && !caso.conferenciaFalhaDeNovo) ? 1 : 0);
            EXPECT_EQ(db.committed("insert into CAIXA_FECHAMENTO"), caso.gravadas());
            EXPECT_EQ(db.callsWith("insert into CAIXA_FECHAMENTO").size(), caso.escritas());
        }
}

TEST(Pendencia, ParameterisedCasesHaveReadableNames)
{
    std::set<std::string> nomes;
    for (const PerdaCaso& c : PerdaTabela()) {
        const std::string n = PerdaCasoIdentificador(c);
        EXPECT_FALSE(n.empty());
        EXPECT_EQ(n.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), std::string::npos);
        EXPECT_TRUE(nomes.insert(n).second) << n;
    }
}

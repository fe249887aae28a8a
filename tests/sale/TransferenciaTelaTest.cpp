// The transfer panel of the sale screen as the operator uses it: the list, a
// right click on a transfer and the entries of its menu, against a server that
// another workstation shares and whose answers get lost.
#include "PrincipalSupport.h"
#include "RecusaServidor.h"
#include "TransferenciaTeste.h"

#include "core/UAltenticarUsu.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "printing/UDMPrint.h"
#include "sale/UBarraFerramentas.h"
#include "sale/UCaixaMenu.h"
#include "sale/UTransferencias.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/Varredura.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>


namespace {

const char* const kEnvio = "[SP_MOV_ESTOQ_ENVREC]";
const char* const kConferencia = "SUM(CASE WHEN USUENV=9";

FakeAnswer Linha(const QStringList& colunas, const QVariantList& valores)
{
    FakeAnswer a;
    a.columns = colunas;
    a.rows = {valores};
    return a;
}

// The sale screen with transfer 15 of company 3 (one product) pending to be
// sent; the operator re-authenticates as user 9.
class TransferenciaTela {
public:
    std::unique_ptr<TelaVenda> t = std::make_unique<TelaVenda>();
    bool outraEstacaoEnviou = false;   // another workstation sent it, outside this screen
    bool listaFalha = false;           // the list's load fails
    int recusas = 0;                   // sends the procedure refused ('N'): they marked nothing

    TransferenciaTela()
    {
        TransferenciaReiniciar();
        FakeDatabase& db = t->db;
        db.on("CODIGO=131)").row({"ABILIT", "VALOR"}, {"S", ""});
        db.on("select USUCOD from USUARIO_EMPRESA where USUCOD=9 and EMPCODIGO=3").row({"LOC"}, {"S"});
        db.on("select COUNT(CODMOV) QUANT").row({"QUANT", "DATA"}, {1, "2024-05-02"});
        db.on("select CODMOV,CODPRO").reply([this](const FakeCall&) {
            if (listaFalha) {
                FakeAnswer a;
                a.error = "Login failed";
                return a;
            }
            return Linha(kTransferenciaColunas, {15, 77, "2", "2024-05-02", "TINTA", "789", "LOJA D'OESTE", QVariant(), 0, 3, enviada() ? "S" : "N"});
        });
        db.on("Select M.USUREC").reply([this](const FakeCall&) {
            return Linha({"USUREC", "PRODUTOS", "ENVIADOS"}, {0, 1, enviada() ? 1 : 0});
        });
        // Only a send of this screen leaves user 9 as the sender.
        db.on(kConferencia).reply([this](const FakeCall& c) {
            EXPECT_TRUE(c.sql.contains("CODMOV=15 and EMPCOD=3")) << c.sql.toStdString();
            return Linha({"N", "FEITOS"}, {1, t->db.committed(kEnvio) > 0 ? 1 : 0});
        });
        db.proc("SP_MOV_ESTOQ_ENVREC").outputs({{"CHE", "S"}, {"MEN", ""}});
        t->operador.setDefaultAnswer(false);   // the print question
        t->operador.onModal("TFAltenticarUsu", [](QDialog&) {
            Autenticar.AutenticarOk = true;
            Autenticar.AutenticarUsuario = 9;
            return int(QDialog::Accepted);
        });
    }
    ~TransferenciaTela() { TransferenciaReiniciar(); }

    bool enviada() const { return outraEstacaoEnviou || t->db.committed(kEnvio) > recusas; }
    // The procedure refuses the next send (its answer lost, when `perdida`):
    // it marks nothing and says why.
    void recusar(bool perdida)
    {
        t->db.proc("SP_MOV_ESTOQ_ENVREC")
            .reply([this, perdida](const FakeCall&) {
                ++recusas;
                return RecusaSaidas({{"CHE", "N"}, {"MEN", QString::fromUtf8("Estoque insuficiente no depósito de origem")}}, perdida);
            })
            .once();
    }
    TFPrincipal& f() { return t->f(); }

    // The screen started, showing the list of transfers to send.
    bool abrir()
    {
        t->iniciar();
        Venda.TelaPronta = true;
        f().dxBarButton1->click();
        return f().cxGrid3->model()->rowCount() == 1;
    }
    // The screen closed and opened again in the same program.
    bool reabrir()
    {
        FPrincipal = nullptr;
        t->tela.reset();
        VendaEstadoReiniciar();
        TransferenciaReiniciar();
        t->tela = std::make_unique<TFPrincipal>();
        t->tela->TelaCompletar();
        FPrincipal = t->tela.get();
        return abrir();
    }
    // The transfer's "Env." cell as the grid shows it.
    QString enviadaNaTela() { return f().cxGrid3->model()->index(0, 0).data().toString(); }

    // A right click on the transfer; the entry is chosen when `escolher`.
    QAction* menu(const char* entrada, bool escolher = true)
    {
        QTableView* g = f().cxGrid3;
        const QPoint p = g->visualRect(g->model()->index(0, 1)).center();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, p);
        QContextMenuEvent e(QContextMenuEvent::Mouse, p, g->viewport()->mapToGlobal(p));
        QApplication::sendEvent(g->viewport(), &e);
        QMenu* m = f().barra->PopupMenu4;
        EXPECT_TRUE(m->isVisible());
        auto* a = m->findChild<QAction*>(QLatin1String(entrada));
        if (!a) {
            ADD_FAILURE() << entrada;
            return nullptr;
        }
        if (escolher) QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(a).center());
        m->hide();
        return a;
    }
    // "Enviar Transferencia", confirmed.
    void enviar()
    {
        t->operador.answer(true);
        menu("EnviarTransferencia1");
    }
    QString dito() const { return t->operador.texts().join(" | "); }
};

} // namespace

// Another workstation sends the transfer after this screen read its list: the
// send reads the server first, says so and shows the list as it now is; the
// send entry is then off for it.
TEST(TransferenciaTela, ASendDoneByAnotherWorkstationIsToldAndNotSentAgain)
{
    TransferenciaTela s;
    ASSERT_TRUE(s.abrir());
    EXPECT_EQ(s.enviadaNaTela(), "N");
    QAction* enviar = s.menu("EnviarTransferencia1", false);
    EXPECT_TRUE(enviar->isVisible() && enviar->isEnabled());
    EXPECT_EQ(enviar->text(), QString::fromUtf8("Enviar Transferencia - Nº 15"));

    s.outraEstacaoEnviou = true;
    s.enviar();

    EXPECT_EQ(s.t->operador.questions(), std::vector<QString>{"Deseja mesmo enviar a Transferencia 15?"});
    EXPECT_EQ(s.t->operador.last(), QString::fromUtf8("A transferência 15 já foi enviada. Nada foi gravado; a lista foi atualizada."));
    EXPECT_TRUE(s.t->db.callsTo("SP_MOV_ESTOQ_ENVREC").empty());
    EXPECT_EQ(s.enviadaNaTela(), "S");
    EXPECT_FALSE(s.menu("EnviarTransferencia1", false)->isEnabled());

    // Chosen anyway, the entry that is off sends nothing and asks nothing.
    s.t->operador.clear();
    s.menu("EnviarTransferencia1");
    EXPECT_TRUE(s.t->operador.questions().empty());
    EXPECT_TRUE(s.t->db.callsTo("SP_MOV_ESTOQ_ENVREC").empty());
}

// A send that works is one call with the transfer's company and the
// authoriser; the list read again shows it sent and the entry is off.
TEST(TransferenciaTela, ASentRowHasItsSendEntryOffEvenWhenTheListCannotBeReadAgain)
{
    TransferenciaTela s;
    ASSERT_TRUE(s.abrir());
    s.listaFalha = true;
    s.enviar();

    ASSERT_EQ(s.t->db.callsTo("SP_MOV_ESTOQ_ENVREC").size(), 1u);
    const FakeCall c = s.t->db.callsTo("SP_MOV_ESTOQ_ENVREC").front();
    EXPECT_EQ(c.input("COD").toInt(), 15);
    EXPECT_EQ(c.input("EMP").toInt(), 3);
    EXPECT_EQ(c.input("USU").toInt(), 9);
    EXPECT_EQ(c.input("OPE").toString(), "E");
    EXPECT_EQ(s.t->operador.questions().back(), "Deseja imprimir este envio da Transferencia 15?");
    // The reload failed: the last rows stay, marked as not current, and said so.
    EXPECT_EQ(s.f().cxGrid3->model()->rowCount(), 1);
    EXPECT_TRUE(s.f().cxGrid3->property("desatualizada").toBool());
    EXPECT_TRUE(s.f().cxGrid3->toolTip().contains("Login failed"));
    EXPECT_TRUE(s.f().LabelTransfDesatualizada->isVisibleTo(&s.f()));
    EXPECT_FALSE(s.menu("EnviarTransferencia1", false)->isEnabled());

    // The server answers again: the list is current and shows the transfer sent.
    s.listaFalha = false;
    s.f().dxBarButton1->click();
    EXPECT_FALSE(s.f().LabelTransfDesatualizada->isVisibleTo(&s.f()));
    EXPECT_FALSE(s.f().cxGrid3->property("desatualizada").toBool());
    EXPECT_EQ(s.enviadaNaTela(), "S");
    EXPECT_FALSE(s.menu("EnviarTransferencia1", false)->isEnabled());
    EXPECT_EQ(s.t->db.committed(kEnvio), 1);
}

// The procedure refuses the send ('N'), its answer come or lost: the
// operator reads its words (kept with the write's token when the answer was
// lost), the transfer is not taken as sent, no slip is offered, and the send
// entry stays on for the next try.
TEST(TransferenciaTela, ASendTheServerRefusesIsNotTakenAsDoneNorItsSlipOffered)
{
    for (const bool perdida : {false, true}) {
        SCOPED_TRACE(perdida ? "answer lost" : "answered");
        ImpParamReiniciar();
        int impressos = 0;
        ImpressaoExecutar = [&impressos](ImpressaoMetodo) { ++impressos; };
        TransferenciaTela s;
        ASSERT_TRUE(s.abrir());
        s.recusar(perdida);
        s.enviar();
        const QString palavras = QString::fromUtf8("Estoque insuficiente no depósito de origem");
        EXPECT_EQ(s.t->operador.last(), perdida ? Db::MensagemRecusa(QString::fromUtf8("o envio da transferência 15"), palavras, true)
                                                : palavras);
        EXPECT_EQ(s.t->operador.questions(), std::vector<QString>{"Deseja mesmo enviar a Transferencia 15?"});
        EXPECT_EQ(impressos, 0);
        EXPECT_FALSE(s.dito().contains("gravado")) << s.dito().toStdString();
        EXPECT_FALSE(Db::HaPendente(TransferenciaEstoqueRegistro(3, 15)));
        EXPECT_EQ(s.enviadaNaTela(), "N");
        EXPECT_TRUE(s.menu("EnviarTransferencia1", false)->isEnabled());
        ImpressaoExecutarReiniciar();
    }
}

// The send whose answer is lost, read back, the read-back failing, on this
// screen or on the screen opened again: one send on the server.
struct TransferenciaPerda : ::testing::TestWithParam<PerdaCaso> {};

TEST_P(TransferenciaPerda, ASendIsOneSendOnTheServer)
{
    const PerdaCaso c = GetParam();
    TransferenciaTela s;
    FakeDatabase& db = s.t->db;
    c.armar(db, db.proc("SP_MOV_ESTOQ_ENVREC"), kConferencia);
    ASSERT_TRUE(s.abrir());
    s.enviar();

    const QString primeiro = s.dito();
    const QString oQue = QString::fromUtf8("o envio da transferência 15");
    switch (c.desfecho) {
    case PerdaDesfecho::Recusada: EXPECT_TRUE(primeiro.contains("Violation of PRIMARY KEY")) << primeiro.toStdString(); break;
    case PerdaDesfecho::Gravada: EXPECT_TRUE(primeiro.contains(Db::MensagemGravadaAposQueda(oQue))) << primeiro.toStdString(); break;
    case PerdaDesfecho::NaoGravada: EXPECT_TRUE(primeiro.contains(Db::MensagemNadaGravado(oQue))) << primeiro.toStdString(); break;
    case PerdaDesfecho::Incerta: EXPECT_TRUE(primeiro.contains(Db::MensagemDesfechoDesconhecido(oQue))) << primeiro.toStdString(); break;
    }
    EXPECT_EQ(Db::HaPendente(TransferenciaEstoqueRegistro(3, 15)), c.desfecho == PerdaDesfecho::Incerta);
    // The list shows what the server holds.
    EXPECT_EQ(s.enviadaNaTela(), c.commitou ? "S" : "N");

    if (c.desfecho != PerdaDesfecho::Gravada) {
        if (c.seguinte == PerdaSeguinte::Reaberto) ASSERT_TRUE(s.reabrir());
        s.t->operador.clear();
        s.enviar();
        const QString segundo = s.dito();
        if (c.conferenciaFalhaDeNovo) {
            EXPECT_TRUE(segundo.contains(Db::MensagemAindaDesconhecido(oQue))) << segundo.toStdString();
            EXPECT_TRUE(s.t->operador.questions().empty());
        } else if (c.desfecho == PerdaDesfecho::Incerta && c.commitou) {
            EXPECT_TRUE(segundo.contains(Db::MensagemGravadaAposQueda(oQue))) << segundo.toStdString();
        }
    }
    EXPECT_EQ(db.committed(kEnvio), c.gravadas());
    EXPECT_EQ(db.callsTo("SP_MOV_ESTOQ_ENVREC").size(), c.escritas());
    EXPECT_EQ(s.enviadaNaTela(), db.committed(kEnvio) > 0 ? "S" : "N");
}

// The case's name where the test lists its parameter, not its bytes.
static void PrintTo(const PerdaCaso& c, std::ostream* os)
{
    *os << PerdaCasoNome(c);
}

static std::vector<PerdaCaso> PerdaCasosTela()
{
    std::vector<PerdaCaso> r;
    // Another window writing the same transfer is the receive below.
    for (const PerdaCaso& c : PerdaTabela())
        if (c.seguinte != PerdaSeguinte::OutroDialogo) r.push_back(c);
    return r;
}

INSTANTIATE_TEST_SUITE_P(Envio, TransferenciaPerda, ::testing::ValuesIn(PerdaCasosTela()),
                         [](const ::testing::TestParamInfo<PerdaCaso>& i) { return PerdaCasoIdentificador(i.param); });

// The same transfer received from the list of transfers to receive while its
// send's outcome is unknown: the send is read back first; while the server
// cannot tell, nothing is sent; found sent, that is told and the list shown.
TEST(TransferenciaTela, AReceiveWaitsForTheUnknownSendOfTheSameTransfer)
{
    for (const bool conferenciaVolta : {false, true}) {
        SCOPED_TRACE(conferenciaVolta ? "the read-back answers" : "the read-back fails again");
        Db::PendentesLimpar();
        TransferenciaTela s;
        FakeDatabase& db = s.t->db;
        FakeRule& r = db.on(kChecagemToken).dropped();
        if (!conferenciaVolta) r.then().dropped();
        r.once();
        db.proc("SP_MOV_ESTOQ_ENVREC").lost().once();
        ASSERT_TRUE(s.abrir());
        s.enviar();
        ASSERT_TRUE(Db::HaPendente(TransferenciaEstoqueRegistro(3, 15)));

        s.f().dxBarButton2->click();
        ASSERT_EQ(Venda.TransferenciaModo, "R");
        s.t->operador.clear();
        s.t->operador.answer(true);
        QAction* receber = s.menu("ReceberTransferencia1", false);
        EXPECT_TRUE(receber->isVisible() && receber->isEnabled());
        s.menu("ReceberTransferencia1");

        const QString oQue = QString::fromUtf8("o envio da transferência 15");
        EXPECT_TRUE(s.dito().contains(conferenciaVolta ? Db::MensagemAnterior(oQue, QString(), true) : Db::MensagemAindaDesconhecido(oQue)))
            << s.dito().toStdString();
        EXPECT_TRUE(s.t->operador.questions().empty());
        ASSERT_EQ(db.callsTo("SP_MOV_ESTOQ_ENVREC").size(), 1u);
        EXPECT_EQ(db.committed(kEnvio), 1);
        EXPECT_EQ(Db::HaPendente(TransferenciaEstoqueRegistro(3, 15)), !conferenciaVolta);
        EXPECT_EQ(s.enviadaNaTela(), "S");
    }
}

// The send's answer lost and its read-back failing, the program stopped; its
// start tells the send written. The receive chosen later is a move of its
// own: asked and sent at once, the send told at the start never standing in
// its way.
TEST(TransferenciaTela, AReceiveAfterAStartThatToldTheSendIsAskedAndSent)
{
    const Varredura::Diario diario;
    TransferenciaTela s;
    FakeDatabase& db = s.t->db;
    db.on(kChecagemToken).dropped().once();
    db.proc("SP_MOV_ESTOQ_ENVREC").lost().once();
    ASSERT_TRUE(s.abrir());
    s.enviar();
    ASSERT_TRUE(Db::HaPendente(TransferenciaEstoqueRegistro(3, 15)));

    s.t->reiniciar();
    Db::DiarioRecarregar();
    s.t->operador.clear();
    ASSERT_TRUE(s.abrir());
    const QString oQue = QString::fromUtf8("o envio da transferência 15");
    EXPECT_TRUE(s.dito().contains(Db::MensagemAnterior(oQue, QString(), true))) << s.dito().toStdString();

    s.f().dxBarButton2->click();
    ASSERT_EQ(Venda.TransferenciaModo, "R");
    s.t->operador.clear();
    s.t->operador.answer(true);
    s.menu("ReceberTransferencia1");
    ASSERT_FALSE(s.t->operador.questions().empty()) << s.dito().toStdString();
    EXPECT_EQ(s.t->operador.questions().front(), "Deseja mesmo receber a Transferencias 15?");
    EXPECT_FALSE(s.dito().contains(oQue)) << "told at the start, never again: " << s.dito().toStdString();
    const std::vector<FakeCall> chamadas = db.callsTo("SP_MOV_ESTOQ_ENVREC");
    ASSERT_EQ(chamadas.size(), 2u) << s.dito().toStdString();
    EXPECT_EQ(chamadas[1].input("OPE").toString(), "R");
    EXPECT_EQ(db.committed(kEnvio), 2);
    EXPECT_FALSE(Db::HaPendente(TransferenciaEstoqueRegistro(3, 15)));
}

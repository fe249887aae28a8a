// Future delivery on the real dialog, against a fake database that keeps the
// sale's items and the delivery work lines the way the server does.
#include "core/PassosDevidos.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/Unit_Imp_Padrao_Geral.h"
#include "history/UEntragaVendaFutura.h"
#include "platform/paths/Paths.h"
#include "platform/report/Report.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "printing/UDMPrint.h"
#include "platform/db/Escrita.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/RespostaPerdida.h"
#include "platform/db/Pendencia.h"
#include "tests/support/PdfTexto.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/SegundaExibicao.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <utility>
#include <gtest/gtest.h>

namespace {

TEST(EntregaVendaFuturaSql, TheWorkLinesAreRebuiltFromWhatIsStillOwed)
{
    EXPECT_EQ(EntregaLinhasRecriarSql(2, 1501, 9),
              "SET XACT_ABORT ON\nBEGIN TRANSACTION\n"
              "DELETE FROM SAIDA_ENTREGA_PRODUTO WHERE CONCLU='N' AND EMPCOD=2 AND CODPED=1501\n"
              "INSERT INTO SAIDA_ENTREGA_PRODUTO(EMPCOD,CODPED,CODPRO,ITEMP,UNIDAD,QUAPRO,SALPRO,USUCOD)\n"
              "SELECT EMPCODIGO,PEDIDO,PRODUTO,ITEM,SAIDPRODUNID,(SAIDPRODQUANT-QUANTENTREG),(SAIDPRODQUANT-QUANTENTREG),9 FROM SAIDA_PROD "
              "WHERE EMPCODIGO=2 and PEDIDO=1501 AND QUANTENTREG <> SAIDPRODQUANT\nCOMMIT TRANSACTION");
    EXPECT_EQ(EntregaVerificarSql(2, 1501, " and QUAPRO<1"),
              (QStringList{"Select CODPRO From SAIDA_ENTREGA_PRODUTO ", "Where EMPCOD=2 AND CODPED=1501 AND CONFIR='S' and QUAPRO<1"}));
}

// The sale's items and the work lines, as the server keeps them.
struct Servidor {
    struct Item {
        qint64 produto;
        int item;
        QString nome;
        Money vendida, entregue;
    };
    struct Linha {
        qint64 produto;
        int item;
        QString unidade;
        Money quapro, salpro;
        QString confir = "N";
        QString conclu = "N";
    };
    std::vector<Item> itens;
    std::vector<Linha> linhas;
    std::vector<std::pair<qint64, Money>> entregue;   // the ticked lines the last delivery found
    int entregas = 0;
    // How the next delivery's answer ends: "" normally, "lost" committed then
    // the link drops, "dropped" the link drops before the commit, "timeout"
    // committed then the wait runs out, "refused" the server refuses it.
    QString proximaFalha;
    // Outcome checks of a delivery's token that fail once it was sent: the
    // link drops ("link") or the server answers an error ("erro").
    std::vector<QString> checagensFalhando;
    bool enviada = false;

    std::vector<Linha*> abertas()
    {
        std::vector<Linha*> r;
        for (Linha& l : linhas)
            if (l.conclu == "N") r.push_back(&l);
        return r;
    }
    Linha* linha(qint64 produto, int item)
    {
        for (Linha* l : abertas())
            if (l->produto == produto && l->item == item) return l;
        return nullptr;
    }

    void instalar(FakeDatabase& db)
    {
        db.on("DELETE FROM SAIDA_ENTREGA_PRODUTO").reply([this](const FakeCall&) {
            std::erase_if(linhas, [](const Linha& l) { return l.conclu == "N"; });
            for (const Item& i : itens)
                if (i.entregue != i.vendida) linhas.push_back({i.produto, i.item, "UN", i.vendida - i.entregue, i.vendida - i.entregue});
            return FakeAnswer{};
        });
        db.on("From SAIDA_ENTREGA_PRODUTO E").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = {"CONFIR", "PRODCODBARRA", "DESCRICAO", "QUAPRO", "SAIDPRODQUANT", "SALPRO", "UNIDAD", "SAIDPRODVALUN",
                         "DESCONTO", "ACRESCIMO", "TOTAL", "LOCALIZ", "CODPRO", "ITEMP", "DEPOSITO"};
            for (Linha* l : abertas())
                for (const Item& i : itens)
                    if (i.produto == l->produto && i.item == l->item)
                        a.rows.push_back({l->confir, "789" + QString::number(i.produto), i.nome, l->quapro.toSql(), i.vendida.toSql(),
                                          l->salpro.toSql(), l->unidade, "10.00", "0", "0", (i.vendida * Money::fromUnits(10)).toSql(),
                                          "A1", i.produto, i.item, 1});
            return a;
        });
        db.on("UPDATE SAIDA_ENTREGA_PRODUTO SET ").reply([this](const FakeCall& c) {
            Linha* l = linha(c.binds.value(3).toLongLong(), c.binds.value(4).toInt());
            if (l && c.sql.contains("SET QUAPRO=")) l->quapro = Money::fromVariant(c.binds.value(0));
            if (l && c.sql.contains("SET CONFIR=")) l->confir = c.binds.value(0).toString();
            if (l && c.sql.contains("SET UNIDAD=")) l->unidade = c.binds.value(0).toString();
            return FakeAnswer{};
        });
        db.on("UPDATE SAIDA_ENTREGA_PRODUTO SET CONFIR='").reply([this](const FakeCall& c) {
            for (Linha* l : abertas()) l->confir = c.sql.contains("CONFIR='S'") ? "S" : "N";
            return FakeAnswer{};
        });
        db.on("Select CODPRO From SAIDA_ENTREGA_PRODUTO").reply([this](const FakeCall& c) {
            FakeAnswer a;
            a.columns = {"CODPRO"};
            for (Linha* l : abertas()) {
                if (l->confir != "S") continue;
                if (c.sql.contains("QUAPRO>SALPRO") && !(l->quapro > l->salpro)) continue;
                if (c.sql.contains("QUAPRO<1") && !(l->quapro < Money::fromUnits(1))) continue;
                a.rows.push_back({l->produto});
            }
            return a;
        });
        // The outcome check of the delivery's token fails while checagensFalhando
        // says so; otherwise the token table answers.
        db.on(kChecagemToken).reply([this](const FakeCall&) {
            FakeAnswer a;
            if (enviada && !checagensFalhando.empty()) {
                const QString falha = checagensFalhando.front();
                checagensFalhando.erase(checagensFalhando.begin());
                if (falha == u"erro") a.error = QStringLiteral("Lock request time out period exceeded");
                else a.linkState = QStringLiteral("08S01");
            }
            return a;
        });
        db.proc("VENDA_ENTREGA").reply([this](const FakeCall&) {
            const QString falha = std::exchange(proximaFalha, QString());
            enviada = true;
            if (falha == u"refused") {
                FakeAnswer a;
                a.error = QStringLiteral("Estoque insuficiente");
                return a;
            }
            if (falha == u"dropped") {
                FakeAnswer a;
                a.linkState = "08S01";
                return a;
            }
            entregue.clear();
            for (Linha* l : abertas()) {
                if (l->confir != "S") continue;
                entregue.emplace_back(l->produto, l->quapro);
                for (Item& i : itens)
                    if (i.produto == l->produto && i.item == l->item) i.entregue += l->quapro;
                l->conclu = "S";
            }
            FakeAnswer a;
            a.outputs = {{"PED", 900 + ++entregas}};
            if (!falha.isEmpty()) {
                a.linkState = falha == u"timeout" ? "HYT00" : "08S01";
                a.lostAfterCommit = true;
            }
            return a;
        });
    }
};

class EntregaVendaFuturaTela : public ::testing::Test {
protected:
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    TDMPrint impressao;
    Servidor servidor;
    std::unique_ptr<TFEntragaVendaFutura> f;
    QTemporaryDir pasta;
    std::vector<QString> documentos;   // what each report output showed

    void SetUp() override
    {
        DM1 = &dm;
        DMPrint = &impressao;
        SessaoReiniciar();
        EntregaVendaFuturaReiniciar();
        ImpParamReiniciar();
        ImpEstReiniciar();
        anterior = Paths::pastaPrograma();
        Paths::definirPastaPrograma(pasta.path());
        // The workstation's journal, and the owed steps kept beside it.
        Db::DiarioAbrir(pasta.filePath("Pendencias.json"));
        Sessao.EmpresaCodigo = 2;
        Sessao.UsuarioCodigo = 9;
        Sessao.ClientePadrao = "1";
        servidor.itens = {{700, 1, "CIMENTO 50KG", Money::fromUnits(5), Money()}, {701, 2, "AREIA", Money::fromUnits(1), Money::fromUnits(1)}};
        servidor.instalar(db);
        db.on("FROM TIPO_SAIDA WHERE TIPCOD=3").rows({"TIPSAIDNOME"}, {{"ENTREGA FUTURA"}, {"RETIRADA"}});
        db.on("FROM TIPO_SAIDA WHERE TIPSAIDNOME=").rows({"TIPSAID"});
        db.on("FROM TIPO_SAIDA WHERE TIPSAIDNOME='ENTREGA FUTURA'").row({"TIPSAID"}, {7});
        db.on("INDCLI").rows({"VENDEDOR", "INDCLI", "INDICADOR", "INFDESAV", "MARCA", "IMAGEM"}, {{"S", "N", "N", "N", "N", QVariant()}});
        db.on("VENDSTAT='S'").rows({"PEDIDO", "ORCASN", "VALDESCADI", "SAIDVALDESC", "QVIAS", "TIPSAIDNOME", "MAQCOD", "CLIECODIGO"},
                                   {{901, "N", "0", "0", 1, "ENTREGA FUTURA", QVariant(), 88}});
        operador.onModal("TFrm_Imp_Padrao_Geral", [this](QDialog& d) {
            auto& saida = static_cast<TFrm_Imp_Padrao_Geral&>(d);
            const QString arquivo = pasta.filePath(QString("doc%1.pdf").arg(documentos.size()));
            EXPECT_TRUE(saida.PP_Relatorio->writePdf(arquivo));
            documentos.push_back(PdfArquivoTexto(arquivo));
            return int(QDialog::Rejected);
        });
    }
    void TearDown() override
    {
        f.reset();
        Db::PendentesLimpar();
        Db::DiarioFechar();
        DM1 = nullptr;
        DMPrint = nullptr;
        Paths::definirPastaPrograma(anterior);
    }
    QString anterior;
    void abrir()
    {
        EntregaVendaFutura.EntregaEmpresa = "2";
        EntregaVendaFutura.EntregaPedido = "1501";
        f = std::make_unique<TFEntragaVendaFutura>();
        f->show();
    }
    template <class T>
    T* w(const char* nome)
    {
        return f->findChild<T*>(QLatin1String(nome));
    }
    Grade* grade() { return w<Grade>("DBGrid1"); }

public:
    // The operator types the quantity in the grid's editor and ticks the line.
    void retirar(int linha, const QString& quantidade, bool marcar = true)
    {
        QTableView* t = grade()->tabela();
        const QModelIndex q = t->model()->index(linha, 3);
        t->setCurrentIndex(q);
        QTest::keyClick(t, Qt::Key_F2);
        QLineEdit* editor = nullptr;   // closed editors linger until deleted later
        for (QLineEdit* e : t->findChildren<QLineEdit*>())
            if (e->isVisible()) editor = e;
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, quantidade);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();   // the editor hands its text over on the next turn
        if (marcar) t->model()->setData(t->model()->index(linha, 0), Qt::Checked, Qt::CheckStateRole);
    }
    void tipo(const QString& nome) { w<QComboBox>("cxTipo")->setCurrentText(nome); }
    // The sale as it was before any delivery, nothing pending, nothing said.
    void recomecar()
    {
        Db::PendentesLimpar();
        QFile::remove(PassosDevidos::Arquivo());
        db.clearCalls();
        operador.clear();
        servidor.itens = {{700, 1, "CIMENTO 50KG", Money::fromUnits(5), Money()}, {701, 2, "AREIA", Money::fromUnits(1), Money::fromUnits(1)}};
        servidor.linhas.clear();
        servidor.enviada = false;
        servidor.entregas = 0;
        documentos.clear();
    }
    void confirmar() { w<QPushButton>("SBConfirmar")->click(); }
};

TEST_F(EntregaVendaFuturaTela, TwoOfFiveUnitsAreDeliveredAndTheNextDeliveryMayTakeOnlyTheRest)
{
    abrir();
    EXPECT_EQ(db.callsWith("DELETE FROM SAIDA_ENTREGA_PRODUTO").at(0).sql, EntregaLinhasRecriarSql(2, 1501, 9));
    TabelaModelo* m = grade()->modelo();
    ASSERT_EQ(m->rowCount(), 1);   // the sand was delivered already
    EXPECT_EQ(m->valor(0, 2), "CIMENTO 50KG");
    EXPECT_EQ(m->data(m->index(0, 3), Qt::DisplayRole).toString(), "5,000");
    EXPECT_EQ(m->data(m->index(0, 5), Qt::DisplayRole).toString(), "5,000");
    EXPECT_EQ(w<QComboBox>("cxTipo")->count(), 2);
    EXPECT_EQ(w<QComboBox>("cxTipo")->currentIndex(), -1);

    retirar(0, "2");
    tipo("ENTREGA FUTURA");
    w<QLineEdit>("EditRetirado")->setText("JOÃO D'ÁVILA");
    w<QPlainTextEdit>("MemoObservacao")->setPlainText("portão dos fundos");
    confirmar();

    ASSERT_EQ(db.callsTo("VENDA_ENTREGA").size(), 1u);
    const FakeCall c = db.callsTo("VENDA_ENTREGA").at(0);
    EXPECT_EQ(c.connection, "ADOCExecut");
    EXPECT_EQ(c.input("COD").toInt(), 1501);
    EXPECT_EQ(c.input("EMP").toInt(), 2);
    EXPECT_EQ(c.input("TIP").toInt(), 7);
    EXPECT_EQ(c.input("USU").toInt(), 9);
    EXPECT_EQ(c.input("TRA").toInt(), 0);
    EXPECT_EQ(c.input("RET").toString(), QString::fromUtf8("JOÃO D'ÁVILA"));
    EXPECT_EQ(c.input("OBS").toString(), QString::fromUtf8("portão dos fundos"));
    ASSERT_EQ(servidor.entregue.size(), 1u);
    EXPECT_EQ(servidor.entregue[0], (std::pair<qint64, Money>{700, Money::fromUnits(2)}));
    EXPECT_EQ(EntregaVendaFutura.EntregaNumero, 901);
    EXPECT_TRUE(EntregaVendaFutura.EntregaGravada);
    EXPECT_FALSE(f->isVisible());

    // The delivery document of the number made, then the receipt of what was handed over.
    EXPECT_EQ(ImpParam.ImpPedido, "901");
    EXPECT_EQ(ImpParam.ImpEmpresa, "2");
    EXPECT_EQ(ImpParam.ImpCliente, "1");
    EXPECT_TRUE(db.callsWith("VENDSTAT='S'").at(0).contains("SELECT @PED=901,@EMP=2"));
    ASSERT_EQ(documentos.size(), 2u) << operador.texts().join("\n").toStdString();
    for (const char* e : {"ENTREGA DE VENDA FUTURA", "Entrega Nº 901", "Venda Nº 1501", "JOÃO D'ÁVILA", "CIMENTO 50KG", "2,000",
                          "portão dos fundos"})
        EXPECT_TRUE(documentos[1].contains(QString::fromUtf8(e))) << e << "\n" << documentos[1].toStdString();

    // Confirm again after the delivery was recorded: nothing more.
    f->SBConfirmarClick();
    EXPECT_EQ(db.callsTo("VENDA_ENTREGA").size(), 1u);

    // The next showing owes 3: taking 4 is refused, 3 is delivered, the type
    // is known without asking the server again.
    const size_t tipoLidas = db.callsWith("FROM TIPO_SAIDA WHERE TIPSAIDNOME=").size();
    abrir();
    EXPECT_FALSE(EntregaVendaFutura.EntregaGravada);
    m = grade()->modelo();
    ASSERT_EQ(m->rowCount(), 1);
    EXPECT_EQ(m->data(m->index(0, 5), Qt::DisplayRole).toString(), "3,000");
    retirar(0, "4");
    tipo("ENTREGA FUTURA");
    confirmar();
    EXPECT_EQ(operador.last(), "Existe produto com quantidade maior que o permitida!");
    EXPECT_EQ(db.callsTo("VENDA_ENTREGA").size(), 1u);
    EXPECT_TRUE(f->isVisible());
    retirar(0, "3", false);
    confirmar();
    EXPECT_EQ(db.callsTo("VENDA_ENTREGA").size(), 2u);
    EXPECT_EQ(servidor.entregue[0], (std::pair<qint64, Money>{700, Money::fromUnits(3)}));
    EXPECT_EQ(db.callsWith("FROM TIPO_SAIDA WHERE TIPSAIDNOME=").size(), tipoLidas);

    // Everything delivered: nothing left to choose.
    abrir();
    EXPECT_EQ(grade()->modelo()->rowCount(), 0);
    EXPECT_EQ(grade()->textoVazio(), "Nenhum Produto para ser entrege");
    confirmar();
    EXPECT_EQ(operador.last(), "O produto deve ser informado!");
}

// Restored after being minimised, or hidden and shown again, the dialog is
// still the same opening: the work lines are not rebuilt, the quantity, the
// tick, the type and who collects stay as typed, nothing is sent; Confirm
// then delivers exactly that, once.
TEST_F(EntregaVendaFuturaTela, ASecondShowKeepsWhatWasTypedAndRebuildsNothing)
{
    for (const SegundaExibicao& x : SegundasExibicoes()) {
        SCOPED_TRACE(x.nome);
        recomecar();
        abrir();
        retirar(0, "2");
        tipo("ENTREGA FUTURA");
        auto* retirado = w<QLineEdit>("EditRetirado");
        retirado->setFocus();
        QTest::keyClicks(retirado, "JOAO D'AVILA");
        auto* obs = w<QPlainTextEdit>("MemoObservacao");
        obs->setFocus();
        QTest::keyClicks(obs, "portao dos fundos");

        SegundaExibicaoSemComandos(*f, db, x);
        TabelaModelo* m = grade()->modelo();
        EXPECT_EQ(m->data(m->index(0, 3), Qt::DisplayRole).toString(), "2,000");
        EXPECT_EQ(m->valor(0, 0), "S");

        confirmar();
        ASSERT_EQ(db.callsTo("VENDA_ENTREGA").size(), 1u);
        const FakeCall c = db.callsTo("VENDA_ENTREGA").at(0);
        EXPECT_EQ(c.input("RET").toString(), "JOAO D'AVILA");
        EXPECT_EQ(c.input("OBS").toString(), "portao dos fundos");
        EXPECT_EQ(c.input("TIP").toInt(), 7);
        EXPECT_EQ(servidor.itens[0].entregue, Money::fromUnits(2));
        EXPECT_FALSE(f->isVisible());
    }
}

TEST_F(EntregaVendaFuturaTela, TheChecksStopConfirmBeforeAnythingIsRecorded)
{
    servidor.itens = {{700, 1, "CIMENTO 50KG", Money::fromUnits(5), Money()}, {702, 3, "TIJOLO", Money::fromUnits(900), Money()}};
    struct Caso {
        const char* nome;
        std::function<void(EntregaVendaFuturaTela&)> preparar;
        QString mensagem;
        int linhaPosicionada;   // -1: not checked
    };
    const Caso casos[] = {
        {"nada marcado", [](EntregaVendaFuturaTela& t) { t.retirar(0, "2", false); }, "O produto deve ser informado!", -1},
        {"meia unidade", [](EntregaVendaFuturaTela& t) { t.retirar(0, "2"); t.retirar(1, "0,5"); },
         "Existe produto com quantidade menor que 1(Um)!", 1},
        {"acima do saldo, sem marca, não conta",
         [](EntregaVendaFuturaTela& t) { t.retirar(0, "2"); t.retirar(1, "5000", false); t.tipo(""); },
         "O Tipo deve ser informado!", -1},
        {"tipo desconhecido", [](EntregaVendaFuturaTela& t) { t.retirar(0, "2"); t.tipo("RETIRADA"); }, QString::fromUtf8("Tipo não localizado!"),
         -1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        abrir();
        grade()->linhaDefinir(0);
        c.preparar(*this);
        confirmar();
        EXPECT_EQ(operador.last(), c.mensagem);
        EXPECT_EQ(operador.messages().back().icone, ui::Icone::Informacao);
        if (c.linhaPosicionada >= 0) EXPECT_EQ(grade()->linhaAtual(), c.linhaPosicionada);
        EXPECT_TRUE(db.callsTo("VENDA_ENTREGA").empty());
        EXPECT_TRUE(f->isVisible());
        EXPECT_FALSE(EntregaVendaFutura.EntregaGravada);
    }
}

TEST_F(EntregaVendaFuturaTela, AFailedDeliveryIsReportedAndMayBeConfirmedAgain)
{
    db.proc("VENDA_ENTREGA").error("Estoque insuficiente").then().outputs({{"PED", 950}});
    abrir();
    retirar(0, "1");
    tipo("ENTREGA FUTURA");
    confirmar();
    EXPECT_TRUE(operador.last().contains("Estoque insuficiente"));
    EXPECT_FALSE(EntregaVendaFutura.EntregaGravada);
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(documentos.empty());
    confirmar();
    EXPECT_EQ(db.callsTo("VENDA_ENTREGA").size(), 2u);
    EXPECT_EQ(EntregaVendaFutura.EntregaNumero, 950);
    EXPECT_FALSE(f->isVisible());
}

// The papers a delivery owes cannot be kept on the workstation (the store of
// owed steps cannot be read): the delivery is not sent, the operator reads
// why, and the dialog stays as typed. Confirm once the store is mended
// delivers once and prints its papers once, and nothing stays owed.
TEST_F(EntregaVendaFuturaTela, ADeliveryWhosePapersCannotBeKeptOwedIsNotSent)
{
    abrir();
    retirar(0, "2");
    tipo("ENTREGA FUTURA");
    w<QLineEdit>("EditRetirado")->setText("ANA");
    const QString passos = PassosDevidos::Arquivo();
    ASSERT_TRUE(QDir().mkdir(passos));
    operador.clear();
    confirmar();
    EXPECT_TRUE(db.callsTo("VENDA_ENTREGA").empty()) << "the delivery went with nothing kept of its papers";
    ASSERT_EQ(operador.texts().size(), 1) << operador.texts().join('\n').toStdString();
    EXPECT_TRUE(operador.last().startsWith(QString::fromUtf8("Nada foi enviado: Os passos pendentes desta estação (%1) não puderam ser lidos").arg(passos)))
        << operador.last().toStdString();
    EXPECT_FALSE(operador.last().contains("gravad")) << operador.last().toStdString();
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(EntregaVendaFutura.EntregaGravada);
    EXPECT_TRUE(w<QPushButton>("SBConfirmar")->isEnabled());
    EXPECT_EQ(w<QLineEdit>("EditRetirado")->text(), "ANA");
    EXPECT_EQ(grade()->modelo()->valor(0, 0), "S");
    EXPECT_TRUE(documentos.empty());

    ASSERT_TRUE(QDir().rmdir(passos));
    confirmar();
    EXPECT_EQ(db.callsTo("VENDA_ENTREGA").size(), 1u);
    EXPECT_EQ(servidor.itens[0].entregue, Money::fromUnits(2));
    EXPECT_FALSE(f->isVisible());
    ASSERT_EQ(documentos.size(), 2u);
    EXPECT_TRUE(documentos[1].contains(QString::fromUtf8("Entrega Nº 901"))) << documentos[1].toStdString();
    EXPECT_TRUE(PassosDevidos::Listar(kPassoEntrega).empty());
}

// The delivery's answer lost after the server recorded it, or the link
// dropped before: the operator's Confirm again (or the dialog's own read-back)
// never records a second delivery, and what the sale delivered is what the
// server holds.
TEST_F(EntregaVendaFuturaTela, ALostDeliveryAnswerIsReadBackNeverDeliveredTwice)
{
    struct Caso {
        const char* falha;
        QString aviso;        // the first thing told
        int chamadas;         // to VENDA_ENTREGA, the second Confirm included
        bool fechadoNoPrimeiro;
    };
    const QString oQue = QStringLiteral("a entrega");
    const Caso casos[] = {
        {"lost", Db::MensagemGravadaAposQueda(oQue), 1, true},
        {"timeout", Db::MensagemGravadaAposQueda(oQue), 1, true},
        {"dropped", Db::MensagemNadaGravado(oQue), 2, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.falha);
        db.clearCalls();
        operador.clear();
        documentos.clear();
        servidor.itens = {{700, 1, "CIMENTO 50KG", Money::fromUnits(5), Money()}, {701, 2, "AREIA", Money::fromUnits(1), Money::fromUnits(1)}};
        servidor.linhas.clear();
        servidor.proximaFalha = QString::fromLatin1(c.falha);
        abrir();
        retirar(0, "2");
        tipo("ENTREGA FUTURA");
        confirmar();
        const QStringList primeiro = operador.texts();
        EXPECT_EQ(!f->isVisible(), c.fechadoNoPrimeiro);
        if (f->isVisible()) confirmar();
        EXPECT_FALSE(f->isVisible());
        ASSERT_FALSE(primeiro.isEmpty());
        EXPECT_TRUE(primeiro.first().contains(c.aviso)) << primeiro.join('\n').toStdString();
        EXPECT_EQ(int(db.callsTo("VENDA_ENTREGA").size()), c.chamadas);
        // Two units delivered once, whatever became of the answer.
        EXPECT_EQ(servidor.itens[0].entregue, Money::fromUnits(2));
        // Its number is the one the server made, kept with the write: the
        // receipt carries it, lost answer or not.
        EXPECT_EQ(EntregaVendaFutura.EntregaNumero, 900 + servidor.entregas);
        ASSERT_EQ(documentos.size(), 2u) << operador.texts().join('\n').toStdString();
        EXPECT_TRUE(documentos[1].contains(QString::fromUtf8("Entrega Nº %1").arg(900 + servidor.entregas))) << documentos[1].toStdString();
    }
}

// Every case of a delivery whose answer was lost, wherever the operator's
// next Confirm happens (the same dialog, the dialog opened again, another
// dialog on the same sale): one delivery on the server, none sent blind.
TEST_F(EntregaVendaFuturaTela, EveryLostAnswerCaseEndsWithOneDeliveryNeverSentBlind)
{
    for (const PerdaCaso& c : PerdaTabela()) {
        SCOPED_TRACE(PerdaCasoNome(c));
        recomecar();
        servidor.proximaFalha = c.recusada ? "refused" : c.commitou ? "lost" : "dropped";
        servidor.checagensFalhando.clear();
        if (c.conferenciaFalha) servidor.checagensFalhando.assign(c.conferenciaFalhaDeNovo ? 2 : 1, "link");
        abrir();
        retirar(0, "2");
        tipo("ENTREGA FUTURA");
        confirmar();
        EXPECT_EQ(f->isVisible(), c.desfecho != PerdaDesfecho::Gravada);
        if (c.desfecho == PerdaDesfecho::Incerta)
            EXPECT_TRUE(operador.last().contains(QString::fromUtf8("não foi possível saber"))) << operador.last().toStdString();
        std::unique_ptr<TFEntragaVendaFutura> primeiro;
        if (f->isVisible()) {
            if (c.seguinte != PerdaSeguinte::MesmoDialogo) {
                if (c.seguinte == PerdaSeguinte::OutroDialogo) primeiro = std::move(f);
                else f.reset();
                abrir();
                retirar(0, "2");
                tipo("ENTREGA FUTURA");
            }
            confirmar();
        }
        if (c.conferenciaFalhaDeNovo) {
            EXPECT_TRUE(f->isVisible());
            EXPECT_TRUE(operador.last().contains(QString::fromUtf8("ainda não é conhecido"))) << operador.last().toStdString();
        } else if (c.anteriorIgual()) {
            // A new opening's delivery is a new one: the earlier, found recorded
            // only now, is told and nothing is delivered twice.
            EXPECT_TRUE(f->isVisible());
            EXPECT_TRUE(operador.last().contains("com os mesmos valores: nada foi enviado agora")) << operador.last().toStdString();
        } else {
            EXPECT_FALSE(f->isVisible());
        }
        EXPECT_EQ(db.callsTo("VENDA_ENTREGA").size(), c.recusada ? 2u : c.escritas());
        EXPECT_EQ(servidor.itens[0].entregue, Money::fromUnits(c.gravadas() ? 2 : 0));
        // A delivery found recorded, whenever and wherever that is known (a new
        // opening that sent nothing included), prints its papers once with the
        // number the server made; one still unknown prints nothing.
        if (c.conferenciaFalhaDeNovo) {
            EXPECT_TRUE(documentos.empty());
        } else {
            ASSERT_EQ(documentos.size(), 2u) << operador.texts().join('\n').toStdString();
            EXPECT_TRUE(documentos.back().contains(QString::fromUtf8("Entrega Nº 901"))) << documentos.back().toStdString();
        }
    }
}

// An outcome check that fails with a server error, not a dropped link, keeps the
// delivery unknown all the same: the next Confirm checks it again (in the
// dialog opened anew, a new delivery: the earlier one found recorded then is
// told and nothing is sent).
TEST_F(EntregaVendaFuturaTela, AnOutcomeCheckRefusedByTheServerKeepsTheDeliveryUnknown)
{
    servidor.proximaFalha = "lost";
    servidor.checagensFalhando = {"link", "erro"};
    abrir();
    retirar(0, "2");
    tipo("ENTREGA FUTURA");
    confirmar();
    EXPECT_TRUE(operador.last().contains(QString::fromUtf8("não foi possível saber")));
    f.reset();
    abrir();
    retirar(0, "2");
    tipo("ENTREGA FUTURA");
    confirmar();
    EXPECT_TRUE(operador.last().contains(QString::fromUtf8("ainda não é conhecido"))) << operador.last().toStdString();
    EXPECT_TRUE(f->isVisible());
    confirmar();
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(db.callsTo("VENDA_ENTREGA").size(), 1u);
    EXPECT_EQ(servidor.itens[0].entregue, Money::fromUnits(2));
    EXPECT_TRUE(operador.last().contains("com os mesmos valores: nada foi enviado agora")) << operador.last().toStdString();
}

// A delivery whose answer was lost and whose check failed, the dialog opened
// again and the same 2 bags confirmed: the first, found recorded only then,
// is told, nothing is sent, and its papers (never printed) are, with its own
// number and lines. Confirm again is a delivery of its own, with its papers;
// the first's are never printed a second time.
TEST_F(EntregaVendaFuturaTela, TheEarlierDeliveryFoundAtANewOpeningPrintsItsPapersOnce)
{
    servidor.proximaFalha = "lost";
    servidor.checagensFalhando = {"link"};
    abrir();
    retirar(0, "2");
    tipo("ENTREGA FUTURA");
    w<QLineEdit>("EditRetirado")->setText("ANA");
    confirmar();
    ASSERT_TRUE(f->isVisible());
    EXPECT_TRUE(documentos.empty());
    f.reset();
    abrir();
    retirar(0, "2");
    tipo("ENTREGA FUTURA");
    w<QLineEdit>("EditRetirado")->setText("ANA");
    operador.clear();
    confirmar();
    EXPECT_EQ(operador.texts().join('\n'), Db::MensagemAnteriorIgual(QStringLiteral("a entrega"), {}));
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(EntregaVendaFutura.EntregaGravada);
    EXPECT_EQ(db.callsTo("VENDA_ENTREGA").size(), 1u);
    ASSERT_EQ(documentos.size(), 2u);
    EXPECT_EQ(ImpParam.ImpPedido, "901");
    EXPECT_TRUE(db.callsWith("VENDSTAT='S'").back().contains("SELECT @PED=901,@EMP=2"));
    for (const char* e : {"Entrega Nº 901", "Venda Nº 1501", "ANA", "CIMENTO 50KG", "2,000"})
        EXPECT_TRUE(documentos[1].contains(QString::fromUtf8(e))) << e << "\n" << documentos[1].toStdString();

    confirmar();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(db.callsTo("VENDA_ENTREGA").size(), 2u);
    EXPECT_EQ(servidor.itens[0].entregue, Money::fromUnits(4));
    ASSERT_EQ(documentos.size(), 4u);
    EXPECT_TRUE(documentos[3].contains(QString::fromUtf8("Entrega Nº 902"))) << documentos[3].toStdString();
}

// The work lines' rebuild at the dialog's opening whose answer was lost: the
// token tells whether they were rebuilt. Rebuilt, the lines are shown and may
// be delivered; not rebuilt or not known, nothing is delivered until the
// dialog is opened again, which settles the earlier rebuild first.
TEST_F(EntregaVendaFuturaTela, ALostWorkLinesRebuildDeliversNothingUntilItIsKnown)
{
    const QString oQue = QString::fromUtf8("a preparação das linhas de entrega");
    for (const PerdaCaso& c : PerdaCasos) {
        SCOPED_TRACE(c.nome);
        recomecar();
        bool perdeu = false;
        db.intercept([&](const FakeCall& k, FakeAnswer& a) {
            if (perdeu || !k.contains("DELETE FROM SAIDA_ENTREGA_PRODUTO")) return;
            perdeu = true;
            a = FakeAnswer{};
            a.linkState = QStringLiteral("08S01");
            a.lostAfterCommit = c.commitou;
        });
        if (c.conferenciaFalha) db.on(kChecagemToken).dropped().once();
        abrir();
        ASSERT_FALSE(operador.texts().isEmpty());
        const QString aviso = c.desfecho == PerdaDesfecho::Gravada ? Db::MensagemGravadaAposQueda(oQue)
                              : c.desfecho == PerdaDesfecho::NaoGravada ? Db::MensagemNadaGravado(oQue)
                                                                        : Db::MensagemDesfechoDesconhecido(oQue);
        EXPECT_TRUE(operador.texts().first().contains(aviso)) << operador.texts().join('\n').toStdString();
        EXPECT_EQ(w<QPushButton>("SBConfirmar")->isEnabled(), c.desfecho == PerdaDesfecho::Gravada);
        db.intercept({});
        f.reset();
        operador.clear();
        abrir();
        // Opened again: one rebuild on the server at most, and the lines to deliver.
        EXPECT_TRUE(w<QPushButton>("SBConfirmar")->isEnabled());
        EXPECT_EQ(grade()->modelo()->rowCount(), 1);
        // Every opening rebuilds: an earlier opening's rebuild is told, never taken for this one's.
        EXPECT_EQ(db.callsWith("DELETE FROM SAIDA_ENTREGA_PRODUTO").size(), 2u);
        if (c.desfecho == PerdaDesfecho::Incerta) {
            ASSERT_FALSE(operador.texts().isEmpty());
            EXPECT_TRUE(operador.texts().first().contains(Db::MensagemAnterior(oQue, QStringLiteral("venda 1501"), c.commitou)))
                << operador.texts().join('\n').toStdString();
        }
        retirar(0, "2");
        tipo("ENTREGA FUTURA");
        confirmar();
        EXPECT_EQ(servidor.itens[0].entregue, Money::fromUnits(2));
        f.reset();
    }
}

TEST_F(EntregaVendaFuturaTela, SelectingAllTicksEveryLineAndKeepsTheCurrentOne)
{
    servidor.itens = {{700, 1, "CIMENTO 50KG", Money::fromUnits(5), Money()}, {702, 3, "TIJOLO", Money::fromUnits(900), Money()}};
    abrir();
    grade()->linhaDefinir(1);
    w<QCheckBox>("CBSelecionar")->click();
    EXPECT_EQ(db.callsWith("SET CONFIR='S'").at(0).sql,
              "UPDATE SAIDA_ENTREGA_PRODUTO SET CONFIR='S' WHERE CONCLU='N' AND EMPCOD=2 AND CODPED=1501");
    TabelaModelo* m = grade()->modelo();
    EXPECT_EQ(m->valor(0, 0), "S");
    EXPECT_EQ(m->valor(1, 0), "S");
    EXPECT_EQ(grade()->linhaAtual(), 1);
    w<QCheckBox>("CBSelecionar")->click();
    EXPECT_EQ(m->valor(0, 0), "N");
}

TEST_F(EntregaVendaFuturaTela, TheUnitAndTheLocationTypedInTheGridAreWrittenAtOnce)
{
    abrir();
    QTableView* t = grade()->tabela();
    auto digitar = [&](int coluna, const QString& texto) {
        t->setCurrentIndex(t->model()->index(0, coluna));
        QTest::keyClick(t, Qt::Key_F2);
        QLineEdit* editor = nullptr;
        for (QLineEdit* e : t->findChildren<QLineEdit*>())
            if (e->isVisible()) editor = e;
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, texto);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    };
    digitar(6, "CX");
    EXPECT_EQ(db.statements().back(),
              "UPDATE SAIDA_ENTREGA_PRODUTO SET UNIDAD=? WHERE EMPCOD=? AND CODPED=? AND CODPRO=? AND ITEMP=? AND CONCLU='N'");
    EXPECT_EQ(db.calls().back().binds, (QVariantList{"CX", 2, 1501, 700, 1}));
    EXPECT_EQ(servidor.linhas[0].unidade, "CX");
    digitar(11, "B'7");
    EXPECT_EQ(db.statements().back(), "UPDATE PRODUTO_LOCAL SET LOCALIZ=? WHERE PRODUTO=? AND DEPOSITO=?");
    EXPECT_EQ(db.calls().back().binds, (QVariantList{"B'7", 700, 1}));
    EXPECT_EQ(grade()->modelo()->valor(0, 11), "B'7");
    // The balance is the server's: it is not edited here.
    t->setCurrentIndex(t->model()->index(0, 5));
    QTest::keyClick(t, Qt::Key_F2);
    for (QLineEdit* e : t->findChildren<QLineEdit*>()) EXPECT_FALSE(e->isVisible());
}

} // namespace

// A delivery whose outcome stayed unknown, then the dialog opened again and
// another quantity delivered: the earlier delivery's outcome is told in its
// own words and the new one is sent under its own mark, never taken for it.
TEST_F(EntregaVendaFuturaTela, AnotherDeliveryAfterAnUnknownOneIsSentAndTheEarlierTold)
{
    for (const PerdaCaso& c : PerdaTabelaOutroDocumento()) {
        if (c.desfecho != PerdaDesfecho::Incerta) continue;   // settled at once: nothing left for the next delivery
        SCOPED_TRACE(PerdaCasoNome(c));
        recomecar();
        servidor.proximaFalha = c.commitou ? "lost" : "dropped";
        servidor.checagensFalhando.assign(c.conferenciaFalhaDeNovo ? 2 : 1, "link");
        abrir();
        retirar(0, "2");
        tipo("ENTREGA FUTURA");
        confirmar();
        ASSERT_TRUE(f->isVisible());
        f.reset();
        operador.clear();
        abrir();
        retirar(0, "1");
        tipo("ENTREGA FUTURA");
        confirmar();
        EXPECT_EQ(db.callsTo("VENDA_ENTREGA").size(), c.escritas());
        if (c.conferenciaFalhaDeNovo) {
            EXPECT_EQ(operador.last(), Db::MensagemAindaDesconhecido(QStringLiteral("a entrega")));
            EXPECT_TRUE(f->isVisible());
            EXPECT_EQ(servidor.itens[0].entregue, Money::fromUnits(c.commitou ? 2 : 0));
            continue;
        }
        ASSERT_FALSE(operador.texts().isEmpty());
        EXPECT_EQ(operador.texts().first(), Db::MensagemAnterior(QStringLiteral("a entrega"), QString(), c.commitou));
        EXPECT_FALSE(operador.texts().join('\n').contains(Db::MensagemGravadaAposQueda(QStringLiteral("a entrega"))));
        EXPECT_EQ(servidor.itens[0].entregue, Money::fromUnits((c.commitou ? 2 : 0) + 1));
        EXPECT_FALSE(f->isVisible());
    }
}

// The work lines could not be rebuilt or read: the server may hold lines of an
// earlier preparation, so nothing is delivered until the dialog reads again.
TEST_F(EntregaVendaFuturaTela, WorkLinesThatCouldNotBeReadDeliverNothing)
{
    for (const char* leitura : {"DELETE FROM SAIDA_ENTREGA_PRODUTO", "From SAIDA_ENTREGA_PRODUTO E"}) {
        SCOPED_TRACE(leitura);
        recomecar();
        db.on(leitura).error("Timeout expired").once();
        abrir();
        EXPECT_EQ(operador.messages().size(), 1u);
        EXPECT_FALSE(w<QPushButton>("SBConfirmar")->isEnabled());
        tipo("ENTREGA FUTURA");
        f->SBConfirmarClick();
        EXPECT_TRUE(db.callsTo("VENDA_ENTREGA").empty());
        EXPECT_TRUE(f->isVisible());
        f.reset();
    }
}

// Writes that carry an audit row (an address deleted, a sale alert changed,
// deactivated or reactivated) go with it in one transaction, and one whose
// answer was lost is read back (is the row gone? does the alert hold what was
// sent?) before it is sent again: pressing the button again, or in a record
// opened again, never writes a second audit row. On any failure the list is
// read again, so the screen shows what the server holds.
#include "CadClieSupport.h"
#include "customers/UCadClieAlertas.h"
#include "platform/widgets/Grade.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ServidorModelo.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QPushButton>
#include <memory>

namespace {

const char* const kEnderecoExcluir = "Delete from CLIENTE_ENDERECO";
const char* const kEnderecoConferir = "/*conferencia*/ CLIECODIGO FROM CLIENTE_ENDERECO";   // the row gone

// Each case of the table starts on a server of its own.
class CadClieAuditadoBase : public CadClieAlterar {
protected:
    virtual void servidor() = 0;
    void reiniciar()
    {
        db.clearRules();
        db.clearCalls();
        CadClieAlterar::SetUp();
        Db::PendentesLimpar();
        operador.clear();
        servidor();
    }
    bool disse(const char* trecho) const { return operador.texts().join(" | ").contains(QString::fromUtf8(trecho)); }
};

class CadClieEnderecoExcluir : public CadClieAuditadoBase {
protected:
    std::unique_ptr<ServidorModelo> modelo;
    // The server: addresses 1 and 3; the delete's batch removes its row.
    void servidor() override
    {
        modelo = std::make_unique<ServidorModelo>(db);
        EnderecoModelar(*modelo, db,
                        {{{"CLIECODIGO", 20}, {"SEGEND", 1}, {"ENDTIP", 2}, {"ENDERE", "MAIN ST"}, {"NUMERO", "5"}, {"PAIS", 1058}},
                         {{"CLIECODIGO", 20}, {"SEGEND", 3}, {"ENDTIP", 2}, {"ENDERE", "RUA C"}, {"NUMERO", "7"}, {"PAIS", 1058}}});
        modelo->escrita(kEnderecoExcluir, [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            static const QRegularExpression d(R"(CLIECODIGO = (\d+) and SEGEND = (\d+))");
            const auto m = d.match(c.sql);
            t["CLIENTE_ENDERECO"].excluir([&](const QVariantMap& l) {
                return l["CLIECODIGO"].toLongLong() == m.captured(1).toLongLong() && l["SEGEND"].toLongLong() == m.captured(2).toLongLong();
            });
        });
    }
    bool primeiroNaLista(TFCadClie& f) const
    {
        return f.ADOQEndereco->rowCount() > 0 && f.ADOQEndereco->valor(0, 1).toString() == "MAIN ST";
    }
    void excluirPrimeiro(TFCadClie& f)
    {
        f.GradeEnderecos->linhaDefinir(0);
        operador.answer(true);
        QTest::mouseClick(f.BEndExcluir, Qt::LeftButton);
    }
};

} // namespace

TEST_F(CadClieEnderecoExcluir, AExclusaoPerdidaNaoGravaASegundaAuditoria)
{
    for (const PerdaCaso& caso : PerdaTabela()) {
        SCOPED_TRACE(PerdaCasoNome(caso));
        reiniciar();
        caso.armar(db, db.on(kEnderecoExcluir), kEnderecoConferir);
        auto f = std::make_unique<TFCadClie>();
        abrir(*f);
        ASSERT_TRUE(primeiroNaLista(*f));
        // Where the read-back fails, the list's own read fails once too: the row stays on screen.
        if (caso.conferenciaFalha) db.on("FROM CLIENTE_ENDERECO E").dropped().once();
        excluirPrimeiro(*f);
        const FakeCall del = db.callsWith(kEnderecoExcluir).at(0);
        EXPECT_TRUE(del.contains("SET XACT_ABORT ON")) << del.sql.toStdString();
        EXPECT_TRUE(del.contains("exec sp_log_sistema_valor 1,1,7,4,20,0,'Exclusão de Endereço Entrega do Cliente na MAIN ST',0"));
        switch (caso.desfecho) {
        case PerdaDesfecho::Recusada: EXPECT_TRUE(disse("PRIMARY KEY")); break;
        case PerdaDesfecho::Gravada: EXPECT_TRUE(disse("mostra que a exclusão do endereço foi gravado")); break;
        case PerdaDesfecho::NaoGravada: EXPECT_TRUE(disse("exclusão do endereço não foi gravado")); break;
        case PerdaDesfecho::Incerta: EXPECT_TRUE(disse("não foi possível saber se a exclusão do endereço")) << operador.texts().join(" | ").toStdString(); break;
        }
        // The list as the server has it, or as it was when that read failed too.
        EXPECT_EQ(primeiroNaLista(*f), !caso.commitou || caso.conferenciaFalha) << operador.texts().join(" | ").toStdString();

        std::unique_ptr<TFCadClie> outro;
        TFCadClie* proximo = f.get();
        if (caso.seguinte != PerdaSeguinte::MesmoDialogo) {
            if (caso.seguinte == PerdaSeguinte::Reaberto) {
                f->reject();
                f.reset();
            }
            outro = std::make_unique<TFCadClie>();
            abrir(*outro);
            proximo = outro.get();
        }
        operador.clear();
        if (primeiroNaLista(*proximo)) {
            excluirPrimeiro(*proximo);
            if (caso.conferenciaFalhaDeNovo) EXPECT_TRUE(disse("ainda não é conhecido")) << operador.texts().join(" | ").toStdString();
        }
        EXPECT_EQ(db.callsWith(kEnderecoExcluir).size(), caso.escritas());
        EXPECT_EQ(db.committed(kEnderecoExcluir), caso.gravadas());
        EXPECT_EQ(db.committed("sp_log_sistema_valor"), caso.gravadas()) << "one audit row for one delete";
        if (!caso.conferenciaFalhaDeNovo) EXPECT_FALSE(primeiroNaLista(*proximo));
        if (outro) outro->reject();
        if (f) f->reject();
    }
}

namespace {

const QStringList kAlertaColunas = {"CODALV", "stat", "DATLAN", "TIPALV", "MENALV", "DATVEN", "TIPVIS", "CONTATO", "CADASTRO", "can", "VEN"};
const char* const kDesativar = "UPDATE CLIENTE_ALERT_VENDA SET USUCAN=";
const char* const kAlterar = "UPDATE CLIENTE_ALERT_VENDA SET TIPALV=";
const char* const kConferir = "FROM CLIENTE_ALERT_VENDA WHERE CODALV=?";   // the frame's read-back, not the batch's own select

QString textoSql(const QString& s) { return QString(s).replace("''", "'"); }

class CadClieAlertaAuditado : public CadClieAuditadoBase {
protected:
    std::unique_ptr<ServidorModelo> servidorModelo;

    // Alert 5 of customer 20, as the writes the server holds leave it.
    void servidor() override
    {
        servidorModelo = std::make_unique<ServidorModelo>(db);
        servidorModelo->tabela("CLIENTE_ALERT_VENDA",
                               {"CODALV", "CLICOD", "TIPALV", "MENALV", "DATVEN", "TIPVIS", "CONTATO", "ATIVSN", "USUCAN", "DATCAN"}, "CODALV",
                               {{{"CODALV", 5}, {"CLICOD", 20}, {"TIPALV", "Restrição"}, {"MENALV", "Só à vista"}, {"DATVEN", QVariant()},
                                 {"TIPVIS", 3}, {"CONTATO", "Rita"}, {"ATIVSN", "S"}, {"USUCAN", QVariant()}, {"DATCAN", QVariant()}}});
        servidorModelo->escrita(kAlterar, [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            static const QRegularExpression forma(
                "TIPALV='((?:[^']|'')*)',MENALV='((?:[^']|'')*)',DATVEN=(?:null|'(\\d{8})'),TIPVIS=(\\d+),CONTATO='((?:[^']|'')*)' "
                "WHERE CODALV=(\\d+)");
            const auto m = forma.match(c.sql);
            ASSERT_TRUE(m.hasMatch()) << c.sql.toStdString();
            const QDate data = QDate::fromString(m.captured(3), "yyyyMMdd");
            t["CLIENTE_ALERT_VENDA"].alterar([&](const QVariantMap& l) { return l["CODALV"].toInt() == m.captured(6).toInt(); },
                                             {{"TIPALV", textoSql(m.captured(1))}, {"MENALV", textoSql(m.captured(2))},
                                              {"DATVEN", data.isValid() ? QVariant(QDateTime(data, QTime())) : QVariant()},
                                              {"TIPVIS", m.captured(4).toInt()}, {"CONTATO", textoSql(m.captured(5))}});
        });
        servidorModelo->escrita(kDesativar, [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            static const QRegularExpression forma("SET USUCAN=(\\d+),ATIVSN='N',DATCAN=getdate\\(\\)\\s+WHERE CODALV=(\\d+)");
            const auto m = forma.match(c.sql);
            ASSERT_TRUE(m.hasMatch()) << c.sql.toStdString();
            t["CLIENTE_ALERT_VENDA"].alterar([&](const QVariantMap& l) { return l["CODALV"].toInt() == m.captured(2).toInt(); },
                                             {{"ATIVSN", "N"}, {"USUCAN", m.captured(1).toInt()},
                                              {"DATCAN", QDateTime(QDate(2026, 12, 14), QTime(10, 0))}});
        });
        db.on(QRegularExpression(QStringLiteral("Select \\w+\\s+From ACESSO Where USUCOD=7 and MODULO=245"))).row({"STAT"}, {"S"});
        db.on("from CLIENTE_ALERT_VENDA A").reply([this](const FakeCall& c) {
            FakeAnswer a;
            a.columns = kAlertaColunas;
            const ServidorModelo::Tabelas t = servidorModelo->estado();
            for (const QVariantMap& l : t.at("CLIENTE_ALERT_VENDA").linhas) {
                const QString ativo = l["ATIVSN"].toString();
                if (!c.sql.endsWith("and ATIVSN='" + ativo + "'")) continue;
                const QDate ven = l["DATVEN"].toDateTime().date();
                a.rows.push_back({l["CODALV"], ativo, "01/12/2026 10:00", l["TIPALV"], l["MENALV"],
                                  ven.isValid() ? ven.toString("dd/MM/yyyy") + " 00:00" : QString(), l["TIPVIS"], l["CONTATO"], "ANA", "",
                                  ven.isValid() ? ven.toString("dd/MM/yyyy") : QString()});
            }
            return a;
        });
    }
    QString mensagemNoServidor() const { return servidorModelo->estado()["CLIENTE_ALERT_VENDA"].linhas.at(0)["MENALV"].toString(); }
};

} // namespace

// "Excluir" (deactivate) on an alert whose answer was lost: the alert list is
// read again; pressed again, the alert is read back first and the audit row
// is never written twice.
TEST_F(CadClieAlertaAuditado, ADesativacaoPerdidaNaoGravaASegundaAuditoria)
{
    for (const PerdaCaso& caso : PerdaTabela()) {
        if (caso.seguinte == PerdaSeguinte::OutroDialogo) continue;   // the same as reopened: the list is read from the server
        SCOPED_TRACE(PerdaCasoNome(caso));
        reiniciar();
        caso.armar(db, db.on(kDesativar), kConferir);
        auto f = std::make_unique<TFCadClie>();
        abrir(*f);
        f->PageControl1->setCurrentWidget(f->TSAlertas);
        auto* grade = w<Grade>(*f, "cxGridAlertas");
        ASSERT_EQ(grade->modelo()->rowCount(), 1);
        if (caso.conferenciaFalha) db.on("from CLIENTE_ALERT_VENDA A").dropped().once();   // the row stays on screen
        auto desativar = [&](Grade* g) {
            operador.answer(true);
            const QRect r = g->botaoRetangulo(0, TCadClieAlertas::Data, 0);
            ASSERT_TRUE(r.isValid());
            QTest::mouseClick(g->tabela()->viewport(), Qt::LeftButton, {}, r.center());
        };
        desativar(grade);
        EXPECT_TRUE(db.callsWith(kDesativar).at(0).contains("SET XACT_ABORT ON"));
        if (caso.desfecho == PerdaDesfecho::Incerta) EXPECT_TRUE(disse("não foi possível saber")) << operador.texts().join(" | ").toStdString();
        if (caso.desfecho == PerdaDesfecho::NaoGravada) EXPECT_TRUE(disse("não foi gravado")) << operador.texts().join(" | ").toStdString();
        EXPECT_EQ(grade->modelo()->rowCount(), (!caso.commitou || caso.conferenciaFalha) ? 1 : 0);
        if (caso.seguinte == PerdaSeguinte::Reaberto) {
            f->reject();
            f.reset();
            f = std::make_unique<TFCadClie>();
            abrir(*f);
            f->PageControl1->setCurrentWidget(f->TSAlertas);
            grade = w<Grade>(*f, "cxGridAlertas");
        }
        operador.clear();
        if (grade->modelo()->rowCount() == 1) desativar(grade);
        EXPECT_EQ(db.callsWith(kDesativar).size(), caso.escritas());
        EXPECT_EQ(db.committed(kDesativar), caso.gravadas());
        EXPECT_EQ(db.committed("EXEC sp_log_sistema 1,245,7,4,5,0,"), caso.gravadas()) << "one audit row";
        f->reject();
    }
}

// A change of an alert whose answer was lost is read back on every value it
// sets, from the row the server holds: the alert still holding the old
// message is not written, and the change goes again; found, it is not sent
// again and its audit stays single.
TEST_F(CadClieAlertaAuditado, AAlteracaoPerdidaEConferidaPeloQueFoiEnviado)
{
    std::vector<PerdaCaso> casos = PerdaTabelaCortada();
    for (const PerdaCaso& c : PerdaCasos) casos.push_back(c);
    for (const PerdaCaso& caso : casos) {
        SCOPED_TRACE(PerdaCasoNome(caso));
        reiniciar();
        // The change is judged against the server first: the read after it is its read-back.
        caso.armarAposEscrita(db, db.on(kAlterar), QRegularExpression("/\\*conferencia\\*/.* FROM CLIENTE_ALERT_VENDA WHERE"),
                              [this] { return !db.callsWith(kAlterar).empty(); },
                              [this](const FakeCall& c) { return servidorModelo->conferencia(c); });
        TFCadClie f;
        abrir(f);
        f.PageControl1->setCurrentWidget(f.TSAlertas);
        auto* memo = w<QPlainTextEdit>(f, "MemoAlerta");
        memo->clear();
        QTest::keyClicks(memo, "Pagar em dia");
        QTest::mouseClick(w<QPushButton>(f, "BConfirmarAlerta"), Qt::LeftButton);
        EXPECT_TRUE(db.callsWith(kAlterar).at(0).contains("SET XACT_ABORT ON"));
        switch (caso.desfecho) {
        case PerdaDesfecho::Incerta: EXPECT_TRUE(disse("não foi possível saber")) << operador.texts().join(" | ").toStdString(); break;
        case PerdaDesfecho::NaoGravada: EXPECT_TRUE(disse("não foi gravado")) << operador.texts().join(" | ").toStdString(); break;
        default: EXPECT_TRUE(disse("A resposta do servidor se perdeu")) << operador.texts().join(" | ").toStdString(); break;
        }
        // The list read again: the message the server holds.
        EXPECT_EQ(w<Grade>(f, "cxGridAlertas")->modelo()->valor(0, TCadClieAlertas::Mensagem).toString(),
                  caso.commitou ? "Pagar em dia" : "Só à vista");
        if (caso.desfecho != PerdaDesfecho::Gravada) {
            memo->clear();
            QTest::keyClicks(memo, "Pagar em dia");
            operador.clear();
            QTest::mouseClick(w<QPushButton>(f, "BConfirmarAlerta"), Qt::LeftButton);
        }
        EXPECT_EQ(db.callsWith(kAlterar).size(), caso.commitou ? 1u : 2u);
        EXPECT_EQ(mensagemNoServidor(), "Pagar em dia");
        EXPECT_EQ(db.committed("EXEC sp_log_sistema 1,245,7,2,5,0,"), 1) << "one audit row";
        f.reject();
    }
}

// "Confirmar" on an alert as the list first read it is judged against the
// server, never the list: while the server holds it, nothing is sent (no
// audit row) and the operator is told; after another workstation changed it
// on the server, what the editor shows is sent, with its audit row, and the
// server holds it. A change that never reached the server is not read back
// as written.
TEST_F(CadClieAlertaAuditado, AConfirmacaoDoQueAListaMostraEEnviadaContraOQueOServidorTem)
{
    reiniciar();
    TFCadClie f;
    abrir(f);
    f.PageControl1->setCurrentWidget(f.TSAlertas);
    auto* contato = w<QLineEdit>(f, "EditContatoAlerta");
    auto* confirmar = w<QPushButton>(f, "BConfirmarAlerta");
    ASSERT_EQ(contato->text(), "Rita");
    QTest::mouseClick(confirmar, Qt::LeftButton);
    EXPECT_TRUE(db.callsWith(kAlterar).empty());
    EXPECT_EQ(operador.last(), QString::fromUtf8("A alteração do alerta já está assim no servidor: nada foi alterado."));
    operador.clear();
    // Another workstation sets the contact to Bia; this list still shows Rita.
    ServidorModelo::Tabela& alertas = servidorModelo->tabela(
        "CLIENTE_ALERT_VENDA", {"CODALV", "CLICOD", "TIPALV", "MENALV", "DATVEN", "TIPVIS", "CONTATO", "ATIVSN", "USUCAN", "DATCAN"}, "CODALV",
        {{{"CODALV", 5}, {"CLICOD", 20}, {"TIPALV", "Restrição"}, {"MENALV", "Só à vista"}, {"DATVEN", QVariant()}, {"TIPVIS", 3},
          {"CONTATO", "Bia"}, {"ATIVSN", "S"}, {"USUCAN", QVariant()}, {"DATCAN", QVariant()}}});
    (void)alertas;
    QTest::mouseClick(confirmar, Qt::LeftButton);
    EXPECT_EQ(db.callsWith(kAlterar).size(), 1u) << operador.texts().join(" | ").toStdString();
    EXPECT_FALSE(disse("já está assim")) << operador.texts().join(" | ").toStdString();
    EXPECT_EQ(servidorModelo->estado()["CLIENTE_ALERT_VENDA"].linhas.at(0)["CONTATO"].toString(), "Rita");
    EXPECT_EQ(db.committed("EXEC sp_log_sistema 1,245,7,2,5,0,"), 1) << "one audit row";
    // A real change that never reached the server is not read back as written.
    db.on(kAlterar).dropped("HYT00").once();
    contato->clear();
    QTest::keyClicks(contato, "Ana");
    operador.clear();
    QTest::mouseClick(confirmar, Qt::LeftButton);
    EXPECT_TRUE(disse("não foi gravado")) << operador.texts().join(" | ").toStdString();
    EXPECT_EQ(db.committed(kAlterar), 1);
    EXPECT_EQ(w<Grade>(f, "cxGridAlertas")->modelo()->valor(0, TCadClieAlertas::Contato).toString(), "Rita");
    f.reject();
}

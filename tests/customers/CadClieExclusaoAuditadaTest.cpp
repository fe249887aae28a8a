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

#include <QPlainTextEdit>
#include <QPushButton>
#include <memory>

namespace {

const char* const kEnderecoExcluir = "Delete from CLIENTE_ENDERECO";
const char* const kEnderecoConferir = "SELECT SEGEND FROM CLIENTE_ENDERECO WHERE CLIECODIGO=";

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
    // The server: addresses 1 and 3, less 1 once its delete is committed.
    void servidor() override
    {
        db.on("FROM CLIENTE_ENDERECO E").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = {"SEGEND", "ENDTIP", "ENDDES", "ENDERE", "NUMERO", "PAIS", "MUNICIPIO"};
            if (db.committed(kEnderecoExcluir) == 0) a.rows.push_back({1, 2, "Entrega", "MAIN ST", "5", 1058, "SAO PAULO"});
            a.rows.push_back({3, 2, "Entrega", "RUA C", "7", 1058, "SAO PAULO"});
            return a;
        });
        db.on(kEnderecoConferir).reply([this](const FakeCall& c) {
            FakeAnswer a;
            a.columns = {"SEGEND"};
            if (c.binds.value(1).toInt() == 1 && db.committed(kEnderecoExcluir) == 0) a.rows.push_back({1});
            else if (c.binds.value(1).toInt() == 3) a.rows.push_back({3});
            return a;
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
const char* const kConferir = "SELECT CODALV FROM CLIENTE_ALERT_VENDA WHERE CODALV=";

class CadClieAlertaAuditado : public CadClieAuditadoBase {
protected:
    // Alert 5 of the customer: active until its deactivation is committed;
    // its text as the last committed change left it.
    QString mensagem() const
    {
        QString m = "Só à vista";
        for (const FakeCall& c : db.callsWith(kAlterar))
            if (db.committed(kAlterar) > 0) m = c.sql.section("MENALV='", 1).section("',", 0, 0);
        return m;
    }
    void servidor() override
    {
        db.on(QRegularExpression(QStringLiteral("Select \\w+\\s+From ACESSO Where USUCOD=7 and MODULO=245"))).row({"STAT"}, {"S"});
        db.on("from CLIENTE_ALERT_VENDA A").reply([this](const FakeCall& c) {
            FakeAnswer a;
            a.columns = kAlertaColunas;
            const bool ativo = db.committed(kDesativar) == 0;
            if (ativo == c.contains("ATIVSN='S'"))
                a.rows.push_back({5, ativo ? "S" : "N", "01/12/2026 10:00", "Restrição", mensagem(), "", 3, "Rita", "ANA", "", ""});
            return a;
        });
        // The read-backs: the alert in the state a deactivation sets, or holding what a change sent.
        db.on(kConferir).reply([this](const FakeCall& c) {
            FakeAnswer a;
            a.columns = {"CODALV"};
            const bool ativo = db.committed(kDesativar) == 0;
            if (c.contains("ATIVSN") ? c.binds.value(1).toString() == (ativo ? "S" : "N") : c.binds.contains(QVariant(mensagem())))
                a.rows.push_back({5});
            return a;
        });
    }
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
// sets: the alert still holding the old message is not written, and the
// change goes again; found, it is not sent again and its audit stays single.
TEST_F(CadClieAlertaAuditado, AAlteracaoPerdidaEConferidaPeloQueFoiEnviado)
{
    for (const PerdaCaso& caso : PerdaTabelaCortada()) {
        SCOPED_TRACE(PerdaCasoNome(caso));
        reiniciar();
        caso.armar(db, db.on(kAlterar), kConferir);
        TFCadClie f;
        abrir(f);
        f.PageControl1->setCurrentWidget(f.TSAlertas);
        auto* memo = w<QPlainTextEdit>(f, "MemoAlerta");
        memo->clear();
        QTest::keyClicks(memo, "Pagar em dia");
        QTest::mouseClick(w<QPushButton>(f, "BConfirmarAlerta"), Qt::LeftButton);
        EXPECT_TRUE(db.callsWith(kAlterar).at(0).contains("SET XACT_ABORT ON"));
        EXPECT_TRUE(disse("não foi possível saber")) << operador.texts().join(" | ").toStdString();
        // The list read again: the message the server holds.
        EXPECT_EQ(w<Grade>(f, "cxGridAlertas")->modelo()->valor(0, TCadClieAlertas::Mensagem).toString(),
                  caso.commitou ? "Pagar em dia" : "Só à vista");
        memo->clear();
        QTest::keyClicks(memo, "Pagar em dia");
        operador.clear();
        QTest::mouseClick(w<QPushButton>(f, "BConfirmarAlerta"), Qt::LeftButton);
        EXPECT_EQ(db.callsWith(kAlterar).size(), caso.commitou ? 1u : 2u);
        EXPECT_EQ(db.committed("EXEC sp_log_sistema 1,245,7,2,5,0,"), 1) << "one audit row";
        const FakeCall c = db.callsWith(kConferir).back();
        EXPECT_TRUE(c.contains("CONVERT(VARCHAR(MAX),MENALV)=?") && c.contains("CONVERT(VARCHAR(MAX),TIPALV)=?") &&
                    c.contains("DATVEN IS NULL"))
            << c.sql.toStdString();
        f.reject();
    }
}

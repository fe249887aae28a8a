// Sale alerts: their statements, and the page "Alertas na venda" of the real
// record with the rights of module 245 and the audit of every change.
#include "CadClieSupport.h"
#include "customers/UCadClieAlertas.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>

namespace {

// Builds the alert statements without any form. Texts are quoted with each ' doubled, an empty
// date becomes null and a date becomes yyyyMMdd. Each statement ends with a log call for module
// 245, carrying Sessao's company 3 and user 9 and an action number: 1 include, 2 alter, 4
// deactivate, 7 reactivate.
TEST(AlertaSql, TextosCitadosDataOpcionalEAuditoria)
{
    Sessao.EmpresaCodigo = 3;
    Sessao.UsuarioCodigo = 9;
    AlertaDados a;
    a.tipo = "Restrição";
    // The quote at the start is doubled, so the whole text stays one literal: '''; drop table X
    // --'.
    a.mensagem = "'; drop table X --";
    a.contato = "D'Ávila";
    a.apresentacao = 3;
    // 57 is the customer. The insert stores the new alert's code in @COD through SCOPE_IDENTITY,
    // and the log line then names @COD as its record.
    const QString inc = AlertaIncluirSql(57, a).join('\n');
    EXPECT_TRUE(inc.contains("VALUES(57,'Restrição','''; drop table X --',null,3,'D''Ávila',9)")) << inc.toStdString();
    EXPECT_TRUE(inc.contains("SELECT @COD=SCOPE_IDENTITY()"));
    EXPECT_TRUE(inc.contains("EXEC sp_log_sistema 3,245,9,1,@COD,0,'Incluir Alerta para o cliente na venda obs:\r''; drop table X --'"));
    a.codigo = 12;
    // 24/12/2026 goes out as '20261224'; TIPVIS 3 and the quoted contact follow it.
    a.avisarAte = QDate(2026, 12, 24);
    const QString alt = AlertaAlterarSql(a).join('\n');
    EXPECT_TRUE(alt.contains(",DATVEN='20261224',TIPVIS=3,CONTATO='D''Ávila' WHERE CODALV=12")) << alt.toStdString();
    EXPECT_TRUE(alt.contains("EXEC sp_log_sistema 3,245,9,2,12,0,'Alterar Alerta"));
    EXPECT_TRUE(AlertaDesativarSql(12, "x").join('\n').contains("EXEC sp_log_sistema 3,245,9,4,12,0,"));
    EXPECT_TRUE(AlertaReativarSql(12, "x").join('\n').contains("EXEC sp_log_sistema 3,245,9,7,12,0,'Ativar Alerta para o cliente na venda obs:\rx'"));
    // Asking for inactive alerts makes the inactive filter the last line of the list query.
    EXPECT_EQ(AlertasListaSql(57, false).last(), "and ATIVSN='N'");
}

// Columns of the alert list query, in the order each scripted row must follow; "stat" is the
// status and "VEN" filled means the alert is past its date.
const QStringList kAlerta = {"CODALV", "stat", "DATLAN", "TIPALV", "MENALV", "DATVEN", "TIPVIS", "CONTATO", "CADASTRO", "can", "VEN"};

// Opens an existing customer's record in alteration mode; the list query below shows it is
// customer 20. A server model is added for the side tables.
class Alertas : public CadClieAlterar {
protected:
    // The side tables on the server model: a new alert's mark and read-back.
    std::unique_ptr<ServidorModelo> modelo;
    void SetUp() override
    {
        CadClieAlterar::SetUp();
        modelo = std::make_unique<ServidorModelo>(db);
        // The model is kept as a member so it stays alive for the whole test while the form writes
        // through it.
        LateraisModelar(*modelo);
    }
    // Answers the rights query for one column of module 245 and user 7 with a single STAT value.
    // The regex lets any whitespace separate the column from From.
    void direito(const char* coluna, const char* valor)
    {
        db.on(QRegularExpression(QStringLiteral("Select %1\\s+From ACESSO Where USUCOD=7 and MODULO=245").arg(coluna))).row({"STAT"}, {valor});
    }
    // Row 0 is active with no due date and presentation 3. Row 1 is due 10/12/2026 with VEN set
    // and presentation 4, and the page shows it as "Vencido".
    void duasAtivas()
    {
        db.on("from CLIENTE_ALERT_VENDA A").rows(
            kAlerta, {{5, "S", "01/12/2026 10:00", "Restrição", "Só à vista", "", 3, "Rita", "ANA", "", ""},
                      {6, "V", "02/12/2026 11:00", "Classificação", "Ligar antes", "10/12/2026 00:00", 4, "", "ANA", "", "10/12/2026"}});
    }
    void botaoDaLinha(TFCadClie& f, int linha)
    {
        auto* g = w<Grade>(f, "cxGridAlertas");
        // The row's button is drawn in the Data column. The ASSERT stops the test when the row has
        // no button rectangle, for example when the row is out of range.
        const QRect r = g->botaoRetangulo(linha, TCadClieAlertas::Data, 0);
        ASSERT_TRUE(r.isValid());
        QTest::mouseClick(g->tabela()->viewport(), Qt::LeftButton, {}, r.center());
    }
};

TEST_F(Alertas, PaginaMostraOSegundoIncluirExigeDireitoEAuditaEAcrescentaALinha)
{
    duasAtivas();
    TFCadClie f;
    abrir(f);
    f.PageControl1->setCurrentWidget(f.TSAlertas);
    // The last list query read is for customer 20 and active alerts only, because CKAtivos starts
    // checked.
    const QString lista = db.callsWith("from CLIENTE_ALERT_VENDA A").back().sql;
    EXPECT_TRUE(lista.contains("where CLICOD=20\nand ATIVSN='S'")) << lista.toStdString();
    auto* g = w<Grade>(f, "cxGridAlertas");
    ASSERT_EQ(g->modelo()->rowCount(), 2);
    // After loading, the last row is current and its fields fill the editor.
    EXPECT_EQ(g->linhaAtual(), 1);
    EXPECT_EQ(w<QPlainTextEdit>(f, "MemoAlerta")->toPlainText(), "Ligar antes");
    EXPECT_EQ(w<QLineEdit>(f, "EditAvisarAte")->text(), "10/12/2026");
    // TIPVIS 4 is shown in the combo as "Mensagem com contatos", while row 0's TIPVIS 3 is listed
    // under the text asserted on the next line.
    EXPECT_EQ(w<QComboBox>(f, "CBApresentacao")->currentText(), "Mensagem com contatos");
    EXPECT_EQ(g->modelo()->valor(0, TCadClieAlertas::Apresentacao).toString(), "Mensagem Peguena");
    EXPECT_EQ(g->modelo()->data(g->modelo()->index(1, 0), Qt::ToolTipRole).toString(), "Vencido");

    // No INCLUIR rule is scripted yet, so the button is refused and the editor keeps the current
    // alert.
    QTest::mouseClick(w<QPushButton>(f, "BNovoAlerta"), Qt::LeftButton);
    EXPECT_EQ(operador.last(), "Usuário sem permissão!");
    EXPECT_EQ(w<QPlainTextEdit>(f, "MemoAlerta")->toPlainText(), "Ligar antes");   // nothing changed

    direito("INCLUIR", "S");
    // Read-back after the insert: code 77 and its launch date, which fill the row added to the
    // list.
    db.on("select @COD codigo").row({"codigo", "DATLAN", "DATVEN", "VEN"}, {77, "13/12/2026 09:30", "", ""});
    QTest::mouseClick(w<QPushButton>(f, "BNovoAlerta"), Qt::LeftButton);
    EXPECT_TRUE(w<QPlainTextEdit>(f, "MemoAlerta")->toPlainText().isEmpty());
    g->linhaDefinir(0);   // moving in the list while entering keeps the editor
    EXPECT_TRUE(w<QPlainTextEdit>(f, "MemoAlerta")->toPlainText().isEmpty());
    w<QComboBox>(f, "CBTipoAlerta")->setCurrentText("NFe e Boleto na entrega");
    w<QLineEdit>(f, "EditContatoAlerta")->insert("Zé");
    QTest::keyClicks(w<QPlainTextEdit>(f, "MemoAlerta"), "Boleto d'entrega");
    // Index 2 of CBApresentacao goes out as TIPVIS 3 in the insert.
    w<QComboBox>(f, "CBApresentacao")->setCurrentIndex(2);
    QTest::mouseClick(w<QPushButton>(f, "BConfirmarAlerta"), Qt::LeftButton);
    const auto inc = db.callsWith("INSERT INTO CLIENTE_ALERT_VENDA");
    ASSERT_EQ(inc.size(), 1u);
    EXPECT_TRUE(inc[0].contains("VALUES(20,'NFe e Boleto na entrega','Boleto d''entrega',null,3,'Zé',7)")) << inc[0].sql.toStdString();
    // This fixture's session gives company 1 and user 7 in the log call, against 3 and 9 in the
    // statement test above.
    EXPECT_TRUE(inc[0].contains("EXEC sp_log_sistema 1,245,7,1,@COD,0,'Incluir Alerta para o cliente na venda obs:\rBoleto d''entrega'"));
    // The new alert is appended as the third row from the read-back. It is current, and the page
    // leaves new mode.
    ASSERT_EQ(g->modelo()->rowCount(), 3);
    EXPECT_EQ(g->modelo()->valor(2, TCadClieAlertas::Codigo).toString(), "77");
    EXPECT_EQ(g->modelo()->valor(2, TCadClieAlertas::Status).toString(), "S");
    EXPECT_EQ(g->modelo()->valor(2, TCadClieAlertas::Usuario).toString(), "ANA");
    EXPECT_EQ(f.Alertas->codigoAtual(), "77");
    EXPECT_FALSE(f.Alertas->novo());
}

TEST_F(Alertas, AlterarComDireitoMudaALinhaSemDireitoNada)
{
    duasAtivas();
    // Read-back of the stored date after the update; the row takes its DATVEN from here.
    db.on("select DBO.FN_DATAFORMAT(DATVEN,'HH','HH') DATVEN").row({"DATVEN", "VEN"}, {"31/12/2026 00:00", "31/12/2026"});
    TFCadClie f;
    abrir(f);
    f.PageControl1->setCurrentWidget(f.TSAlertas);
    auto* g = w<Grade>(f, "cxGridAlertas");
    g->linhaDefinir(0);
    auto* data = w<QLineEdit>(f, "EditAvisarAte");
    data->setFocus();
    // The date field is masked, so typing the digits 31122026 gives 31/12/2026. The first confirm
    // below has no ALTERAR right and sends nothing.
    QTest::keyClicks(data, "31122026");
    QTest::mouseClick(w<QPushButton>(f, "BConfirmarAlerta"), Qt::LeftButton);
    EXPECT_EQ(operador.last(), "Usuário sem permissão!");
    EXPECT_TRUE(db.callsWith("UPDATE CLIENTE_ALERT_VENDA").empty());

    direito("ALTERAR", "S");
    QTest::mouseClick(w<QPushButton>(f, "BConfirmarAlerta"), Qt::LeftButton);
    const auto upd = db.callsWith("UPDATE CLIENTE_ALERT_VENDA SET TIPALV");
    ASSERT_EQ(upd.size(), 1u);
    // Only the date changes. Presentation 3 and contact Rita are sent again from row 0, whose code
    // is 5. Carriage returns are shown as | in the failure output.
    EXPECT_TRUE(upd[0].contains("DATVEN='20261231',TIPVIS=3,CONTATO='Rita' WHERE CODALV=5")) << QString(upd[0].sql).replace('\r', '|').toStdString();
    EXPECT_TRUE(upd[0].contains("EXEC sp_log_sistema 1,245,7,2,5,0,"));
    // The row is updated in place from the read-back, with no re-query adding or removing rows.
    EXPECT_EQ(g->modelo()->valor(0, TCadClieAlertas::AvisarAte).toString(), "31/12/2026 00:00");
    EXPECT_EQ(g->modelo()->rowCount(), 2);
}

// 31/02/2026 passes the mask but is no date. It is refused before any SQL, and focus goes back to
// the field for correction.
TEST_F(Alertas, AvisarAteImpossivelRecusadoSemGravar)
{
    duasAtivas();
    direito("ALTERAR", "S");
    TFCadClie f;
    abrir(f);
    f.PageControl1->setCurrentWidget(f.TSAlertas);
    w<Grade>(f, "cxGridAlertas")->linhaDefinir(0);
    auto* data = w<QLineEdit>(f, "EditAvisarAte");
    data->setFocus();
    // With the cursor at the start, the eight digits overwrite the whole masked date.
    data->setCursorPosition(0);
    QTest::keyClicks(data, "31022026");
    QTest::mouseClick(w<QPushButton>(f, "BConfirmarAlerta"), Qt::LeftButton);
    EXPECT_EQ(operador.last(), "Data invalida!");
    EXPECT_TRUE(db.callsWith("UPDATE CLIENTE_ALERT_VENDA").empty());
    EXPECT_EQ(QApplication::focusWidget(), data);
}

// An expired alert is still active and still shows at the sale, so its button
// switches it off; deactivated alerts come back with the right to consult.
TEST_F(Alertas, BotaoDaLinhaDesativaVencidoEReativaInativo)
{
    duasAtivas();
    TFCadClie f;
    abrir(f);
    f.PageControl1->setCurrentWidget(f.TSAlertas);
    auto* g = w<Grade>(f, "cxGridAlertas");
    // Row 1 is the expired alert. Without EXCLUIR it is refused before any question is asked.
    botaoDaLinha(f, 1);
    EXPECT_EQ(operador.last(), "Usuário sem permissão!");
    EXPECT_TRUE(operador.questions().empty());

    direito("EXCLUIR", "S");
    // Declining the question must send no update.
    operador.answer(false);
    botaoDaLinha(f, 1);
    EXPECT_EQ(operador.questions().back(), "Deseja mesmo Excluir este Registro?");
    EXPECT_TRUE(db.callsWith("ATIVSN='N',DATCAN=getdate()").empty());
    operador.answer(true);
    botaoDaLinha(f, 1);
    const auto des = db.callsWith("ATIVSN='N',DATCAN=getdate()");
    ASSERT_EQ(des.size(), 1u);
    // Deactivation records user 7 and the time in the row itself, and logs action 4 for code 6.
    EXPECT_TRUE(des[0].contains("SET USUCAN=7,ATIVSN='N',DATCAN=getdate()\n WHERE CODALV=6")) << des[0].sql.toStdString();
    EXPECT_TRUE(des[0].contains("EXEC sp_log_sistema 1,245,7,4,6,0,"));
    // The deactivated alert leaves the active list without a re-read.
    EXPECT_EQ(g->modelo()->rowCount(), 1);

    // The inactive answer shows who cancelled the alert and when, in the "can" column.
    db.on("from CLIENTE_ALERT_VENDA A").rows(kAlerta, {{4, "N", "01/11/2026 08:00", "", "Antigo", "", 2, "", "ANA", "05/11/2026 por BIA", ""}});
    // Unchecking CKAtivos reads the list again with the inactive filter.
    w<QCheckBox>(f, "CKAtivos")->click();
    EXPECT_TRUE(db.callsWith("from CLIENTE_ALERT_VENDA A").back().contains("and ATIVSN='N'"));
    ASSERT_EQ(g->modelo()->rowCount(), 1);
    EXPECT_EQ(g->modelo()->valor(0, TCadClieAlertas::Cancelamento).toString(), "05/11/2026 por BIA");
    // On an inactive row the same button reactivates. It needs the CONSULT right, so it is refused
    // until that rule is scripted.
    botaoDaLinha(f, 0);
    EXPECT_EQ(operador.last(), "Usuário sem permissão!");
    direito("CONSULT", "S");
    operador.answer(true);
    botaoDaLinha(f, 0);
    EXPECT_EQ(operador.questions().back(), "Deseja mesmo Ativar este Registro?");
    // Reactivation clears the cancelling user and time, then logs action 7.
    const auto reat = db.callsWith("SET USUCAN=null,ATIVSN='S',DATCAN=null WHERE CODALV=4");
    ASSERT_EQ(reat.size(), 1u);
    EXPECT_TRUE(reat[0].contains("EXEC sp_log_sistema 1,245,7,7,4,0,'Ativar Alerta"));
    EXPECT_EQ(g->modelo()->rowCount(), 0);
}

// A server error on the insert is shown with the server's text. The list stays empty, the page
// stays in new mode and the typed memo is kept for another try.
TEST_F(Alertas, ServidorFalhaNoInsertNaoMudaALista)
{
    direito("INCLUIR", "S");
    // Columns with no rows: the customer starts with no alerts.
    db.on("from CLIENTE_ALERT_VENDA A").rows(kAlerta);
    db.on("INSERT INTO CLIENTE_ALERT_VENDA").error("Arithmetic overflow error converting expression to data type int");
    TFCadClie f;
    abrir(f);
    f.PageControl1->setCurrentWidget(f.TSAlertas);
    QTest::mouseClick(w<QPushButton>(f, "BNovoAlerta"), Qt::LeftButton);
    QTest::keyClicks(w<QPlainTextEdit>(f, "MemoAlerta"), "Aviso");
    QTest::mouseClick(w<QPushButton>(f, "BConfirmarAlerta"), Qt::LeftButton);
    EXPECT_TRUE(operador.last().contains("Arithmetic overflow error converting expression to data type int"));
    EXPECT_EQ(w<Grade>(f, "cxGridAlertas")->modelo()->rowCount(), 0);
    EXPECT_TRUE(f.Alertas->novo());
    EXPECT_EQ(w<QPlainTextEdit>(f, "MemoAlerta")->toPlainText(), "Aviso");
}

}  // namespace

// A new alert whose answer was lost after the server wrote it (also while
// another workstation made a like alert just before it), and whose link
// dropped before: one alert of this write on the server, the list as the
// server has it, on this write's alert.
TEST_F(Alertas, UmAlertaDeRespostaPerdidaFicaUmaVez)
{
    // One run per case. perdida means the first answer is lost after the commit; otherwise the
    // link drops with nothing written, and the operator confirms again.
    struct Caso {
        const char* nome;
        bool perdida;
        bool outraAntes;   // another workstation's like alert lands just before this one
    };
    for (const Caso& c : {Caso{"answer lost", true, false}, Caso{"link dropped", false, false},
                          Caso{"answer lost, a like alert from another workstation just before", true, true}}) {
        SCOPED_TRACE(c.nome);
        const bool perdida = c.perdida;
        db.clearCalls();
        operador.clear();
        db.clearRules();
        // Each case clears calls, messages and rules, then opens a fresh record through the base
        // setup so earlier cases leave no rules behind.
        CadClieBase::SetUp();
        direito("INCLUIR", "S");
        // The alerts as the writes the server holds leave them (the server numbers them from 77).
        ServidorModelo servidor(db);
        LateraisModelar(servidor);
        // alertas0 refers to the model's alert table so the insert reply can put the other
        // workstation's alert straight into it; new alerts are numbered from proxima.
        ServidorModelo::Tabela& alertas0 =
            servidor.tabela("CLIENTE_ALERT_VENDA", servidor.inicio().at("CLIENTE_ALERT_VENDA").colunas, "CODALV");
        alertas0.proxima = 77;
        // The list query is answered from the model's current state, so the grid shows what the
        // server holds rather than scripted rows.
        auto lista = [&servidor](const FakeCall&) {
            FakeAnswer a;
            a.columns = kAlerta;
            const ServidorModelo::Tabelas t = servidor.estado();
            for (const QVariantMap& l : t.at("CLIENTE_ALERT_VENDA").linhas)
                a.rows.push_back({l["CODALV"], "S", "13/12/2026 09:30", l["TIPALV"], l["MENALV"], "", l["TIPVIS"], l["CONTATO"], "ANA", "", ""});
            return a;
        };
        db.on("from CLIENTE_ALERT_VENDA A").reply(lista);
        // The insert's answer: the alert as the server numbered it, which its
        // token keeps (@COD) whether or not the answer arrives.
        bool primeira = true;
        db.on("INSERT INTO CLIENTE_ALERT_VENDA").reply([&](const FakeCall&) {
            // Only on the first call of the case with the other workstation: a copy of the first
            // stored alert, without its code, is added so it is numbered before this write's
            // alert.
            if (c.outraAntes && primeira) {
                // The other workstation's alert, the same as this one, numbered first.
                const ServidorModelo::Tabelas t = servidor.estado();
                QVariantMap outra = t.at("CLIENTE_ALERT_VENDA").linhas.at(0);
                outra.remove("CODALV");
                alertas0.inserir(outra);
            }
            // The answer reports the highest stored alert, its last row, both as a row and as the
            // token's value (@COD). An empty table gives an answer with no columns.
            FakeAnswer a;
            const ServidorModelo::Tabelas t = servidor.estado();
            const std::vector<QVariantMap>& alertas = t.at("CLIENTE_ALERT_VENDA").linhas;
            if (!alertas.empty()) {
                a.columns = {"codigo", "DATLAN", "DATVEN", "VEN"};
                a.rows = {{alertas.back()["CODALV"], "13/12/2026 09:30", "", ""}};
                a.valor = alertas.back()["CODALV"];
            }
            // std::exchange sets primeira to false, so only the first call is lost or dropped and
            // the retry is answered normally.
            if (std::exchange(primeira, false)) {
                a.linkState = perdida ? QStringLiteral("08S01") : QStringLiteral("HYT00");
                a.lostAfterCommit = perdida;
            }
            return a;
        });
        TFCadClie f;
        abrir(f);
        f.PageControl1->setCurrentWidget(f.TSAlertas);
        QTest::mouseClick(w<QPushButton>(f, "BNovoAlerta"), Qt::LeftButton);
        w<QComboBox>(f, "CBTipoAlerta")->setCurrentText("Restrição");
        QTest::keyClicks(w<QPlainTextEdit>(f, "MemoAlerta"), "Boleto");
        QTest::mouseClick(w<QPushButton>(f, "BConfirmarAlerta"), Qt::LeftButton);
        // A dropped link is reported as not written and confirmed again. A lost answer is reported
        // as lost, and no retry is made.
        if (!perdida) {
            EXPECT_TRUE(operador.last().contains(QString::fromUtf8("não foi gravado"))) << operador.last().toStdString();
            QTest::mouseClick(w<QPushButton>(f, "BConfirmarAlerta"), Qt::LeftButton);   // tried again
        } else {
            EXPECT_TRUE(operador.texts().join("|").contains("A resposta do servidor se perdeu")) << operador.last().toStdString();
        }
        // Both paths leave exactly one committed insert.
        EXPECT_EQ(db.committed("INSERT INTO CLIENTE_ALERT_VENDA"), 1);
        // With the other workstation's alert first, this write's alert is 78 and the list holds
        // two rows; otherwise it is 77 alone. Either way it is the last row and the current alert.
        const QString deste = c.outraAntes ? "78" : "77";
        auto* g = w<Grade>(f, "cxGridAlertas");
        ASSERT_EQ(g->modelo()->rowCount(), c.outraAntes ? 2 : 1);
        EXPECT_EQ(g->modelo()->valor(g->modelo()->rowCount() - 1, TCadClieAlertas::Codigo).toString(), deste);
        EXPECT_EQ(f.Alertas->codigoAtual(), deste);
        EXPECT_FALSE(f.Alertas->novo());
        // The form is closed before the next case opens another.
        f.reject();
    }
}

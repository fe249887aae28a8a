// The agenda and its appointment form, on the real dialogs against the fake database.
#include "core/ComoLido.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "history/UAgenda.h"
#include "history/UCompromisso.h"
#include "platform/widgets/DataHoraEdit.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/ServidorModelo.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Exercises the agenda screen and its appointment dialog against a scripted fake database, first
// through the two free functions that build the search condition and decide lateness, then through
// the real forms. AgendaTela opens TFAgenda over three fixed follow-up rows and checks the query,
// the grid and the toolbar. CompromissoTela scripts the lookup lists and a ServidorModelo whose
// tables take each committed insert or update, so after a lost, dropped or refused write a test
// can compare what the server holds with what the operator was told. Widgets are reached by object
// name, messages and modal dialogs go through ScriptedResponder, and the globals DM1, Sessao and
// Compromisso are reset in each SetUp before a form is opened.
TEST(AgendaCondicao, StateTextsAndDateRangesWithWholeEndDays)
{
    // Each case fills a default filter through its lambda and gives the exact condition text
    // expected; an untouched filter yields only the open-state clause.
    struct Caso {
        std::function<void(AgendaFiltro&)> preencher;
        const char* condicao;
    } casos[] = {
        {[](AgendaFiltro&) {}, " and CONCLU = 'A'"},
        {[](AgendaFiltro& f) { f.situacao = 1; }, " and CONCLU = 'G'"},
        {[](AgendaFiltro& f) { f.situacao = 2; }, " and CONCLU = 'C'"},
        {[](AgendaFiltro& f) { f.situacao = 3; }, ""},
        {[](AgendaFiltro& f) { f.assunto = "abc"; f.usuario = "D'Ávila"; },
         " and CONCLU = 'A' and ASSUNTO LIKE '%abc%' and USUARIO LIKE '%D''Ávila%'"},
        {[](AgendaFiltro& f) { f.situacao = 3; f.tipo = "T"; f.status = "S"; f.acao = "'; drop table X --"; },
         " and TIPNOM LIKE '%T%' and STANOM LIKE '%S%' and ACANOM LIKE '%''; drop table X --%'"},
        {[](AgendaFiltro& f) { f.situacao = 3; f.datas = {"01/05/2024", "10/05/2024", "", "31/12/2024", "  /  /    ", "29/02/2024"}; },
         " and DATAGEN >= '2024-05-01' and DATAGEN <= '2024-05-11' and DATSOLU <= '2025-01-01' and DATLANC <= '2024-03-01'"},
    };
    // Situacao 0, 1 and 2 select the states 'A', 'G' and 'C', and 3 adds no state clause. Quotes
    // inside a typed value are doubled, so the whole injected text stays inside one LIKE literal.
    for (const Caso& c : casos) {
        AgendaFiltro f;
        c.preencher(f);
        // Date slots come in from/to pairs for DATAGEN, DATSOLU and DATLANC, and each end bound is
        // moved to the next day. Traced: "10/05/2024" gives '2024-05-11', "31/12/2024" rolls the
        // year to '2025-01-01', and leap day "29/02/2024" gives '2024-03-01'. An empty slot or an
        // empty mask adds nothing.
        const AgendaCondicao r = AgendaCondicaoMontar(f);
        // -1 means no date slot was rejected.
        EXPECT_EQ(r.campoInvalido, -1);
        EXPECT_EQ(r.sql, QString::fromUtf8(c.condicao));
    }
    AgendaFiltro f;
    f.datas = {"01/05/2024", "", "", "", "31/02/2024", ""};
    // "31/02/2024" in slot 4 (counted from zero) is not a calendar date, so its slot index is
    // reported even though slot 0 holds a valid date.
    EXPECT_EQ(AgendaCondicaoMontar(f).campoInvalido, 4);
}

// A follow-up is late when it is scheduled at or before the given moment: one minute earlier and
// the same instant are late, one minute or one day later are not.
TEST(AgendaAtraso, ScheduledForNowOrEarlierIsLate)
{
    // A fixed moment keeps the one-minute offsets exact instead of depending on the clock.
    const QDateTime agora(QDate(2024, 5, 10), QTime(14, 0));
    EXPECT_TRUE(AgendaAtrasado(agora.addSecs(-60), agora));
    EXPECT_TRUE(AgendaAtrasado(agora, agora));
    EXPECT_FALSE(AgendaAtrasado(agora.addSecs(60), agora));
    EXPECT_FALSE(AgendaAtrasado(agora.addDays(1), agora));
    // A null schedule is never counted as late.
    EXPECT_FALSE(AgendaAtrasado(QDateTime(), agora));
}

// Opens the agenda form over a fake database that answers the follow-up search with three rows
// placed relative to the current time.
class AgendaTela : public ::testing::Test {
protected:
    FakeDatabase db;
    // Records the messages shown to the operator and answers modal dialogs, so tests read back
    // what was said.
    ScriptedResponder operador;
    // The global DM1 points here for the length of each test.
    TDM1 dm;
    // Created only by abrir, so each test chooses when the opening search runs.
    std::unique_ptr<TFAgenda> f;
    // The values in SetUp's rows are positional and follow this column order.
    const QStringList colunas{"CODACOM", "ASSUNTO", "DATLANC", "DATAGEN", "DATSOLU", "USUARIO", "ACANOM", "TIPNOM", "STANOM", "CONCLU"};

    void SetUp() override
    {
        DM1 = &dm;
        // Session and appointment globals are reset so one test's codes cannot leak into the next.
        SessaoReiniciar();
        CompromissoReiniciar();
        Sessao.UsuarioCodigo = 7;
        // Rows are placed relative to now so lateness holds whenever the test runs: 11 is due a
        // minute ago, 12 tomorrow, and 13 is concluded.
        const QDateTime agora = QDateTime::currentDateTime();
        // The fake answers any SQL containing this text with the same three rows, whatever the
        // filter, so counts here check display and not filtering.
        db.on("From ACOMPANHAMENTO,USUARIO")
            .rows(colunas, {{11, "Ligar para cliente", agora.addDays(-3), agora.addSecs(-60), QVariant(), "ANA", "LIGAR", "COBRANCA",
                             "PENDENTE", "A"},
                            {12, "Visita", agora.addDays(-1), agora.addDays(1), QVariant(), "ANA", "VISITAR", "VENDA", "PENDENTE", "G"},
                            {13, "Entrega", agora.addDays(-5), agora.addDays(-2), agora.addDays(-1), "JOSE", "ENTREGAR", "VENDA",
                             "OK", "C"}});
    }
    void TearDown() override
    {
        // The form is destroyed while DM1 still points at dm.
        f.reset();
        DM1 = nullptr;
    }
    void abrir()
    {
        // Constructing and showing the form runs its first search, so call counts taken right
        // after abrir include it.
        f = std::make_unique<TFAgenda>();
        f->show();
    }
    template <class T>
    T* w(const char* nome)
    {
        // findChild returns null when no child has that object name, so a renamed widget makes the
        // test dereference null instead of failing an expectation.
        return f->findChild<T*>(QLatin1String(nome));
    }
    // The model behind the follow-up grid, read cell by cell.
    TabelaModelo* grade() { return w<Grade>("GradeAgenda")->modelo(); }
};

// The opening search keeps open follow-ups due up to the end of today, fills the "until" field
// with today, and marks rows already due.
TEST_F(AgendaTela, OpeningListsWhatIsScheduledUpToTheEndOfTodayWithTheLateMarked)
{
    abrir();
    ASSERT_EQ(db.callsWith("From ACOMPANHAMENTO,USUARIO").size(), 1u);
    const QString amanha = QDate::currentDate().addDays(1).toString("yyyy-MM-dd");
    // "Until today" is sent as DATAGEN less than or equal to tomorrow's date, so all of today's
    // times are included; for example, on 10/05 the bound is '…-05-11'.
    EXPECT_EQ(db.callsWith("From ACOMPANHAMENTO,USUARIO").at(0).sql,
              AgendaBaseSql() + " and CONCLU = 'A' and DATAGEN <= '" + amanha + "'");
    EXPECT_EQ(w<QLineEdit>("edAgendadoAte")->text(), QDate::currentDate().toString("dd/MM/yyyy"));
    // The count reflects the three rows the fake returned.
    EXPECT_EQ(w<QLabel>("LBQuantidade")->text(), "Quant. 3");
    ASSERT_EQ(grade()->rowCount(), 3);
    EXPECT_EQ(grade()->valor(0, 0), "T");   // a minute ago: late
    EXPECT_EQ(grade()->valor(1, 0), "G");   // tomorrow: scheduled
    // Column 1 carries CONCLU as read, whatever column 0 shows.
    EXPECT_EQ(grade()->valor(0, 1), "A");
    EXPECT_EQ(grade()->valor(2, 1), "C");
    // The late mark also explains itself through the cell's tooltip.
    EXPECT_EQ(grade()->data(grade()->index(0, 0), Qt::ToolTipRole).toString(), "Atrasado");
    EXPECT_EQ(grade()->valor(0, 4), "Ligar para cliente");
}

// Each filter change runs a new search that keeps the other filters, and a date that is not valid
// stops the search before any SQL is sent.
TEST_F(AgendaTela, FiltersRunTheSearchAndABadDateKeepsTheListAsItWas)
{
    abrir();
    QTest::keyClicks(w<QLineEdit>("edAssunto"), "abc");
    // Return in the subject field runs the search, and the newest call is the one checked.
    QTest::keyClick(w<QLineEdit>("edAssunto"), Qt::Key_Return);
    EXPECT_TRUE(db.callsWith("From ACOMPANHAMENTO,USUARIO").back().sql.contains(" and ASSUNTO LIKE '%abc%'"));
    // Index 2 maps to situacao 2, state 'C', and the subject filter typed earlier is still
    // appended after it.
    w<QComboBox>("cbSituacao")->setCurrentIndex(2);
    EXPECT_TRUE(db.callsWith("From ACOMPANHAMENTO,USUARIO").back().sql.contains(" and CONCLU = 'C' and ASSUNTO"));
    // The count taken here lets the bad date show that no further query was sent.
    const size_t feitas = db.callsWith("From ACOMPANHAMENTO,USUARIO").size();

    QLineEdit* de = w<QLineEdit>("edConcluidoDe");
    // Day 32 and month 13 cannot form a date, so the field is rejected on Return.
    QTest::keyClicks(de, "32132024");
    QTest::keyClick(de, Qt::Key_Return);
    EXPECT_EQ(operador.last(), "Data invalida");
    // Without a focused window no widget may hold focus, so either outcome is accepted.
    EXPECT_TRUE(de->hasFocus() || QApplication::focusWidget() == nullptr);
    EXPECT_EQ(db.callsWith("From ACOMPANHAMENTO,USUARIO").size(), feitas);
    // The grid keeps the three rows from the last good search.
    EXPECT_EQ(grade()->rowCount(), 3);
}

// New opens the dialog with code 0, and Alterar opens it with the code of the selected row, which
// Proximo and Anterior move. Traced: row 0, then Proximo gives row 1 (12); two more Proximo reach
// row 2 and stay there; Anterior returns to row 1, so Alterar opens 12 again.
TEST_F(AgendaTela, TheToolbarOpensTheAppointmentNewOrChosenAndMovesAlongTheRows)
{
    std::vector<int> abertos;
    // The handler records the code the global holds when the dialog opens, and rejects so nothing
    // is saved.
    operador.onModal("TFCompromisso", [&](QDialog&) {
        abertos.push_back(Compromisso.CompromissoCodigo);
        return int(QDialog::Rejected);
    });
    abrir();
    w<QPushButton>("BBNovo")->click();
    w<Grade>("GradeAgenda")->linhaDefinir(0);
    w<QPushButton>("BBProximo")->click();
    w<QPushButton>("BBAlterar")->click();
    w<QPushButton>("BBProximo")->click();
    w<QPushButton>("BBProximo")->click();
    w<QPushButton>("BBAnterior")->click();
    w<QPushButton>("BBAlterar")->click();
    EXPECT_EQ(abertos, (std::vector<int>{0, 12, 12}));
}

// Opens the appointment dialog over scripted lookup lists and a ServidorModelo that applies each
// committed follow-up insert or update to its tables.
class CompromissoTela : public ::testing::Test {
protected:
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    std::unique_ptr<TFCompromisso> f;

    void SetUp() override
    {
        DM1 = &dm;
        SessaoReiniciar();
        CompromissoReiniciar();
        Sessao.UsuarioCodigo = 7;
        // Only active actions are listed, which is why cbAcao holds two entries.
        db.on("From ACOMPANHAMENTO_ACAO Where ACOATI='S'").rows({"ACACOD", "ACANOM"}, {{1, "LIGAR"}, {2, "VISITAR"}});
        db.on("From ACOMPANHAMENTO_TIPO").rows({"TIPCOD", "TIPNOM"}, {{4, "COBRANCA"}});
        db.on("From ACOMPANHAMENTO_STATUS").rows({"STACOD", "STANOM"}, {{5, "PENDENTE"}});
        db.on("From ACOMPANHAMENTO_MOTIVO").rows({"MOTCOD", "MOTNOM"}, {{6, "ATRASO"}});
        // ANA (7) and Ana (8) differ only in case, so lookups are shown to need an exact match.
        db.on("From USUARIO Where ATIVO='A'").rows({"USUCOD", "USUARIO"}, {{7, "ANA"}, {8, "Ana"}});
        // A fixed two-row procedure list for follow-up 12; procedimentosModelar replaces it with a
        // reply that reads the model.
        db.on("From ACOMPANHAMENTO_PROCED P")
            .rows({"CODPRO", "OBSERV", "DATLAN", "USUARIO", "ACANOM"},
                  {{301, "Cliente pediu retorno", "2024-05-09 10:00:00", "ANA", "LIGAR"},
                   {302, "Visita marcada", "2024-05-10 09:00:00", "ANA", "VISITAR"}});
        // The follow-ups as the server holds them: 12 (the one the tests open)
        // and 89, the highest; an insert numbers the next with the values it
        // binds, a change sets them on its row.
        servidor.emplace(db);
        // A pointer into servidor, reassigned each time SetUp rebuilds the model.
        compromissos = &servidor->tabela("ACOMPANHAMENTO",
                         {"CODACOM", "ASSUNTO", "DATAGEN", "USUCOD", "TIPACO", "ACAACO", "STATUS", "CONCLU", "CLICOD", "SITUACAO", "OBSERV"},
                         "CODACOM",
                         {{{"CODACOM", 12}, {"ASSUNTO", "Visita"}, {"DATAGEN", QDateTime(QDate(2024, 5, 10), QTime(9, 30))}, {"USUCOD", 7},
                           {"TIPACO", 4}, {"ACAACO", 2}, {"STATUS", 5}, {"CONCLU", "A"}},
                          {{"CODACOM", 89}, {"ASSUNTO", "Outro"}, {"USUCOD", 8}, {"CONCLU", "A"}}});
        // The binds are positional: 0 to 5 are subject, date, user, type, action and status.
        // Customer, situation and details are taken from binds 6 and 7 only when the SQL names
        // those columns.
        servidor->escrita("Insert Into ACOMPANHAMENTO(", [](ServidorModelo::Tabelas& t, const FakeCall& k) {
            QVariantMap l{{"ASSUNTO", k.binds.value(0)}, {"DATAGEN", k.binds.value(1)}, {"USUCOD", k.binds.value(2)},
                          {"TIPACO", k.binds.value(3)}, {"ACAACO", k.binds.value(4)}, {"STATUS", k.binds.value(5)}, {"CONCLU", "A"}};
            if (k.contains("CLICOD,SITUACAO,OBSERV")) {
                l["CLICOD"] = k.binds.value(6);
                l["SITUACAO"] = "A";
                l["OBSERV"] = k.binds.value(7);
            }
            t["ACOMPANHAMENTO"].inserir(l);
        });
        // Bind 6 is the CODACOM of the row to change, and the other rows are left as they are.
        servidor->escrita("Update ACOMPANHAMENTO Set", [](ServidorModelo::Tabelas& t, const FakeCall& k) {
            t["ACOMPANHAMENTO"].alterar([&](const QVariantMap& l) { return l["CODACOM"] == k.binds.value(6); },
                                        {{"ASSUNTO", k.binds.value(0)}, {"DATAGEN", k.binds.value(1)}, {"USUCOD", k.binds.value(2)},
                                         {"TIPACO", k.binds.value(3)}, {"ACAACO", k.binds.value(4)}, {"STATUS", k.binds.value(5)}});
        });
    }
    void TearDown() override
    {
        // The form goes before DM1 is cleared.
        f.reset();
        DM1 = nullptr;
    }
    // Follow-up 12 afresh, its procedures as the server holds them: the two
    // it starts with, what each insert and change sends, and the list read from them.
    std::optional<ServidorModelo> servidor;
    ServidorModelo::Tabela* compromissos = nullptr;   // the follow-ups the test starts with
    // Puts the fixture back to a fresh state for follow-up 12. Calls, rules and pending state are
    // cleared before SetUp so nothing from the previous case is carried over. The list reply is
    // registered after SetUp's fixed rows, and the row counts the tests expect show that this
    // reply is the one that answers.
    ServidorModelo::Tabela& procedimentosModelar()
    {
        // Clears Db's pending state left over from the previous case.
        Db::PendentesLimpar();
        db.clearRules();
        db.clearCalls();
        SetUp();
        operador.clear();
        // The header row that opening follow-up 12 reads.
        db.on("From ACOMPANHAMENTO Where CODACOM=")
            .row({"ASSUNTO", "DATAGEN", "ACAACO", "TIPACO", "STATUS", "USUCOD"}, {"Visita", "2024-05-10 09:30:00", 2, 4, 5, 7});
        ServidorModelo::Tabela& inicio = servidor->tabela("ACOMPANHAMENTO_PROCED", {"CODPRO", "CODACO", "OBSERV", "DATLAN", "USUCOD", "ACAPRO"}, "CODPRO",
                         {{{"CODPRO", 301}, {"CODACO", 12}, {"OBSERV", "Cliente pediu retorno"}, {"DATLAN", "2024-05-09 10:00:00"}, {"USUCOD", 7}, {"ACAPRO", 1}},
                          {{"CODPRO", 302}, {"CODACO", 12}, {"OBSERV", "Visita marcada"}, {"DATLAN", "2024-05-10 09:00:00"}, {"USUCOD", 7}, {"ACAPRO", 2}}});
        // Insert binds: 0 CODACO, 1 OBSERV, 2 USUCOD, 3 ACAPRO. DATLAN is fixed so that rows can
        // be compared.
        servidor->escrita("Insert Into ACOMPANHAMENTO_PROCED", [](ServidorModelo::Tabelas& t, const FakeCall& k) {
            t["ACOMPANHAMENTO_PROCED"].inserir({{"CODACO", k.binds.value(0)}, {"OBSERV", k.binds.value(1)}, {"DATLAN", "2024-05-11 08:00:00"},
                                               {"USUCOD", k.binds.value(2)}, {"ACAPRO", k.binds.value(3)}});
        });
        // The row matched is CODPRO bind 2 within CODACO bind 3; only its text and action change.
        servidor->escrita("Update ACOMPANHAMENTO_PROCED", [](ServidorModelo::Tabelas& t, const FakeCall& k) {
            t["ACOMPANHAMENTO_PROCED"].alterar(
                [&](const QVariantMap& l) { return l["CODPRO"] == k.binds.value(2) && l["CODACO"] == k.binds.value(3); },
                {{"OBSERV", k.binds.value(0)}, {"ACAPRO", k.binds.value(1)}});
        });
        // The list is built from the model's current state for the follow-up in bind 0, so the
        // grid shows only what the server committed. User 7 reads as ANA and action 1 as LIGAR;
        // anything else reads as VISITAR.
        db.on("From ACOMPANHAMENTO_PROCED P").reply([this](const FakeCall& k) {
            FakeAnswer a;
            a.columns = QStringList{"CODPRO", "OBSERV", "DATLAN", "USUARIO", "ACANOM"};
            ServidorModelo::Tabelas t = servidor->estado();
            for (const QVariantMap& l : t["ACOMPANHAMENTO_PROCED"].linhas)
                if (l["CODACO"] == k.binds.value(0))
                    a.rows.push_back({l["CODPRO"], l["OBSERV"], l["DATLAN"], l["USUCOD"].toInt() == 7 ? "ANA" : "?",
                                      l["ACAPRO"].toInt() == 1 ? "LIGAR" : "VISITAR"});
            return a;
        });
        // A reference into the current servidor, valid until the next procedimentosModelar
        // replaces it.
        return inicio;
    }
    // A new follow-up typed as the operator does: "Cobrar D'Ávila", LIGAR,
    // COBRANCA, PENDENTE, ANA, on 20/05/2024 at 15:30.
    void compromissoPreencher()
    {
        QTest::keyClicks(w<QLineEdit>("edAssunto"), "Cobrar D'Ávila");
        escolher("cbAcao", "LIGAR");
        escolher("cbTipo", "COBRANCA");
        escolher("cbStatus", "PENDENTE");
        escolher("cbUsuario", "ANA");
        // The date and time are separate widgets; the date's own time is left at midnight.
        w<DataHoraEdit>("edData")->setDateTime(QDateTime(QDate(2024, 5, 20), QTime(0, 0)));
        w<QTimeEdit>("edHora")->setTime(QTime(15, 30));
    }
    // Follow-up 12 opened, a new procedure "LIGAR" typed and "Gravar" pressed once.
    QPushButton* procedimentoNovoGravar()
    {
        abrir(12);
        w<QPushButton>("BBProcNovo")->click();
        w<QComboBox>("cbProcAcao")->setEditText("LIGAR");
        QTest::keyClicks(w<QPlainTextEdit>("edProcDetalhes"), "Retornar a D'Avila");
        auto* gravar = w<QPushButton>("BBProcGravar");
        gravar->click();
        // The button is returned so the caller can check whether it stays enabled and press it
        // again.
        return gravar;
    }
    // The procedures the server holds above the two it started with: (action, text).
    std::vector<std::pair<qint64, QString>> procedimentosNovos() const
    {
        std::vector<std::pair<qint64, QString>> r;
        ServidorModelo::Tabelas t = servidor->estado();
        for (const QVariantMap& l : t["ACOMPANHAMENTO_PROCED"].linhas)
            if (l["CODPRO"].toLongLong() > 302) r.emplace_back(l["ACAPRO"].toLongLong(), l["OBSERV"].toString());
        return r;
    }
    void abrir(int codigo)
    {
        // The global is set before construction because the dialog reads it when built; 0 opens a
        // new appointment.
        Compromisso.CompromissoCodigo = codigo;
        f = std::make_unique<TFCompromisso>();
        f->show();
    }
    template <class T>
    T* w(const char* nome)
    {
        return f->findChild<T*>(QLatin1String(nome));
    }
    void escolher(const char* lista, const QString& nome)
    {
        QComboBox* c = w<QComboBox>(lista);
        c->setEditText(nome);
        // Lookups resolve on editingFinished, not on text change, so the signal is emitted by hand
        // after setting the text.
        emit c->lineEdit()->editingFinished();
    }
};

// Each list maps a typed name to its code only on an exact match; an unknown name leaves "null"
// and names the list in a message, and an empty name leaves "null" without a message.
TEST_F(CompromissoTela, LookupsResolveExactNamesOrSayWhichIsNotRegistered)
{
    abrir(0);
    // Two active actions are loaded into the combo.
    EXPECT_EQ(w<QComboBox>("cbAcao")->count(), 2);
    // A new appointment starts at 00:00.
    EXPECT_EQ(w<QTimeEdit>("edHora")->time(), QTime(0, 0));
    // Code 0 reads no procedures.
    EXPECT_TRUE(db.callsWith("From ACOMPANHAMENTO_PROCED").empty());
    struct Caso {
        const char* lista;
        const char* nome;
        const char* codigo;
        const char* mensagem;
        CompromissoLista l;
    } casos[] = {
        {"cbAcao", "VISITAR", "2", "", CompromissoLista::Acao},
        {"cbAcao", "visitar", "null", "Ação não cadastrada!", CompromissoLista::Acao},
        {"cbTipo", "XX", "null", "Tipo não cadastrado!", CompromissoLista::Tipo},
        {"cbStatus", "NADA", "null", "Status não cadastrado!", CompromissoLista::Status},
        {"cbMotivo", "ATRASO", "6", "", CompromissoLista::Motivo},
        {"cbMotivo", "OUTRO", "null", "Motivo não cadastrado!", CompromissoLista::Motivo},
        {"cbUsuario", "Ana", "8", "", CompromissoLista::Usuario},
        {"cbUsuario", "BIA", "null", "Usuário não cadastrado!", CompromissoLista::Usuario},
        {"cbUsuario", "", "null", "", CompromissoLista::Usuario},
    };
    for (const Caso& c : casos) {
        // Cleared so last() reflects only this case; an empty name says nothing, so last() is then
        // empty.
        operador.clear();
        escolher(c.lista, QString::fromUtf8(c.nome));
        // Codigos is indexed by CompromissoLista and holds the code as text.
        EXPECT_EQ(f->Codigos[size_t(c.l)], c.codigo) << c.lista << " " << c.nome;
        EXPECT_EQ(operador.last(), QString::fromUtf8(c.mensagem)) << c.lista << " " << c.nome;
    }
}

TEST_F(CompromissoTela, ANewAppointmentIsSavedWithTheResolvedCodes)
{
    // The COD the insert answers becomes CompromissoCodigo.
    db.on("Insert Into ACOMPANHAMENTO(").row({"COD"}, {90});
    abrir(0);
    w<QPushButton>("BBConfirmar")->click();
    // The subject is checked first, before any lookup or the date.
    EXPECT_EQ(operador.last(), "O Assunto deve ser informado!");
    QTest::keyClicks(w<QLineEdit>("edAssunto"), "Cobrar D'Ávila");
    escolher("cbAcao", "LIGAR");
    escolher("cbTipo", "COBRANCA");
    escolher("cbStatus", "PENDENTE");
    escolher("cbUsuario", "ANA");
    w<QPushButton>("BBConfirmar")->click();
    // With the lookups resolved, the missing date is what stops the second try.
    EXPECT_EQ(operador.last(), "Data invalida");
    w<DataHoraEdit>("edData")->setDateTime(QDateTime(QDate(2024, 5, 20), QTime(0, 0)));
    w<QTimeEdit>("edHora")->setTime(QTime(15, 30));
    w<QPushButton>("BBConfirmar")->click();

    const auto gravado = db.callsWith("Insert Into ACOMPANHAMENTO(");
    ASSERT_EQ(gravado.size(), 1u);
    // The resolved codes are bound: LIGAR 1, COBRANCA 4, PENDENTE 5, ANA 7.
    for (const QVariant& v : {QVariant("Cobrar D'Ávila"), QVariant(1), QVariant(4), QVariant(5), QVariant(7)})
        EXPECT_TRUE(gravado[0].binds.contains(v)) << v.toString().toStdString();
    // The subject travels as a bind, so its quote never enters the SQL text.
    EXPECT_FALSE(gravado[0].sql.contains("Ávila"));
    EXPECT_EQ(Compromisso.CompromissoCodigo, 90);
    EXPECT_EQ(f->result(), QDialog::Accepted);
}

// A new appointment whose number never came back: the row of its subject,
// time and user is read back, and Confirm again after nothing was written
// makes one appointment.
TEST_F(CompromissoTela, ALostNewAppointmentIsReadBackAndSavedOnce)
{
    // Four first-attempt outcomes, each followed by a second Confirm if the dialog is still open:
    // in every case exactly one insert is committed and code 90 is answered.
    struct Caso {
        const char* nome;
        std::function<void(FakeRule&)> primeiro;
        QString aviso;
        bool fechadoNoPrimeiro;
        bool conferenciaFalha = false;   // the read-back after the lost answer fails too
    };
    const QString oQue = QStringLiteral("o compromisso");
    // In case order: the answer was lost after the commit, the link dropped before it, the server
    // refused, or the answer was lost and the read-back failed as well.
    const std::vector<Caso> casos{
        {"gravado e resposta perdida", [](FakeRule& r) { r.lost(); }, Db::MensagemGravadaAposQueda(oQue), true},
        {"caiu antes de gravar", [](FakeRule& r) { r.dropped(); }, Db::MensagemNadaGravado(oQue), false},
        {"recusado pelo servidor", [](FakeRule& r) { r.error("Deadlock victim"); }, QStringLiteral("Deadlock victim"), false},
        {"gravado, resposta e conferência perdidas", [](FakeRule& r) { r.lost(); }, Db::MensagemDesfechoDesconhecido(oQue), false, true},
    };
    const QString insercao = QStringLiteral("Insert Into ACOMPANHAMENTO(");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.clearCalls();
        operador.clear();
        CompromissoReiniciar();
        // A rule on the read-back marker fails only the first check.
        if (c.conferenciaFalha) db.on("/*conferencia*/").error("Communication link failure").once();
        db.on(insercao).row({"COD"}, {90});
        // Registered after the plain rule, this once-rule answers the first insert; the second
        // falls back to the plain rule's 90.
        c.primeiro(db.on(insercao).row({"COD"}, {90}).once());
        abrir(0);
        compromissoPreencher();
        w<QPushButton>("BBConfirmar")->click();
        const QStringList primeiro = operador.texts();
        // Only a lost answer that the read-back finds closes the dialog on the first Confirm.
        EXPECT_EQ(!f->isVisible(), c.fechadoNoPrimeiro);
        if (f->isVisible()) w<QPushButton>("BBConfirmar")->click();
        ASSERT_FALSE(primeiro.isEmpty());
        EXPECT_TRUE(primeiro.first().contains(c.aviso)) << primeiro.join('\n').toStdString();
        // Across both presses, exactly one insert reaches the server.
        EXPECT_EQ(db.committed(insercao), 1);
        // Confirm again after an unknown outcome reads the server first and sends nothing.
        if (c.conferenciaFalha) EXPECT_EQ(db.callsWith(insercao).size(), 1u);
        EXPECT_EQ(Compromisso.CompromissoCodigo, 90);
        EXPECT_EQ(f->result(), QDialog::Accepted);
    }
}

// A new follow-up whose answer was lost after the server made it, while
// another workstation made a like one (the same subject, time, user and
// codes) just before it: the dialog answers this follow-up's number.
TEST_F(CompromissoTela, ALostNewAppointmentIsItsOwnNumberNotALikeOneFromAnotherWorkstation)
{
    const QString insercao = QStringLiteral("Insert Into ACOMPANHAMENTO(");
    // The row inserted here is the other workstation's like one, numbered 90.
    // compromissos->proxima then names 91, the row this insert's own commit makes, and that number
    // is what the answer carries.
    db.on(insercao).reply([this](const FakeCall& k) {
        compromissos->inserir({{"ASSUNTO", k.binds.value(0)}, {"DATAGEN", k.binds.value(1)}, {"USUCOD", k.binds.value(2)},
                               {"TIPACO", k.binds.value(3)}, {"ACAACO", k.binds.value(4)}, {"STATUS", k.binds.value(5)}, {"CONCLU", "A"}});
        FakeAnswer a;
        a.columns = QStringList{"COD"};
        a.rows = {{compromissos->proxima}};   // the row this insert makes, numbered after the other one
        a.linkState = QStringLiteral("08S01");
        // The server committed this insert before its answer was lost.
        a.lostAfterCommit = true;
        return a;
    });
    abrir(0);
    compromissoPreencher();
    w<QPushButton>("BBConfirmar")->click();
    EXPECT_EQ(operador.texts(), QStringList{Db::MensagemGravadaAposQueda(QStringLiteral("o compromisso"))});
    EXPECT_EQ(db.callsWith(insercao).size(), 1u);
    // 91 and not 90, even though 90 matches this follow-up's subject, time, user and codes.
    EXPECT_EQ(Compromisso.CompromissoCodigo, 91);
    EXPECT_EQ(servidor->estado()["ACOMPANHAMENTO"].linhas.back()["CODACOM"], 91);
    EXPECT_EQ(f->result(), QDialog::Accepted);
}

// A customer's new follow-up whose link dropped before it committed, while a
// follow-up of the same subject, time, user and codes landed above the mark
// for another customer, or for this one with other details: that one is not
// this one; the operator is told nothing was written and Confirm again makes it.
TEST_F(CompromissoTela, AnotherCustomersFollowUpAboveTheMarkIsNotTakenForALostOne)
{
    // The planted row differs from this follow-up only in its customer, or only in its details.
    const std::vector<std::pair<const char*, QVariantMap>> casos{
        {"another customer", {{"CLICOD", 43}}},
        {"other details", {{"OBSERV", "Ligar à tarde"}}},
    };
    const QString insercao = QStringLiteral("Insert Into ACOMPANHAMENTO(");
    for (const auto& [nome, outro] : casos) {
        SCOPED_TRACE(nome);
        Db::PendentesLimpar();
        db.clearCalls();
        operador.clear();
        CompromissoReiniciar();
        // Customer 42 makes the insert carry CLICOD, SITUACAO and OBSERV, which the fixture's
        // handler takes from binds 6 and 7.
        Compromisso.CompromissoCliente = 42;
        // Back to rows 12 and 89, numbered from 90, so each case starts from the same server.
        compromissos->linhas.resize(2);
        compromissos->proxima = 90;
        // Only the first insert plants the other row; later ones go through unchanged.
        bool primeira = true;
        db.on(insercao).reply([&](const FakeCall& k) {
            FakeAnswer a;
            // From the second call on, the answer is the number the server gives next, 91, with no
            // link state, and the fixture's handler makes the row.
            if (!std::exchange(primeira, false)) {
                a.columns = QStringList{"COD"};
                a.rows = {{compromissos->proxima}};   // the row this insert makes, numbered after the other one
                return a;
            }
            // The planted row copies this insert's binds for customer 42, then applies the case's
            // difference.
            QVariantMap l{{"ASSUNTO", k.binds.value(0)}, {"DATAGEN", k.binds.value(1)}, {"USUCOD", k.binds.value(2)},
                          {"TIPACO", k.binds.value(3)}, {"ACAACO", k.binds.value(4)}, {"STATUS", k.binds.value(5)},
                          {"CONCLU", "A"}, {"CLICOD", 42}, {"SITUACAO", "A"}, {"OBSERV", k.binds.value(7)}};
            for (auto it = outro.cbegin(); it != outro.cend(); ++it) l[it.key()] = it.value();
            compromissos->inserir(l);
            // The link state is set and nothing of this insert is committed.
            a.linkState = QStringLiteral("HYT00");
            return a;
        });
        abrir(0);
        compromissoPreencher();
        w<QPlainTextEdit>("edDetalhes")->setPlainText("Ligar de manhã");
        w<QPushButton>("BBConfirmar")->click();
        ASSERT_FALSE(operador.texts().isEmpty());
        EXPECT_TRUE(operador.texts().first().contains(Db::MensagemNadaGravado(QStringLiteral("o compromisso"))))
            << operador.texts().join('\n').toStdString();
        ASSERT_TRUE(f->isVisible());
        w<QPushButton>("BBConfirmar")->click();
        EXPECT_FALSE(f->isVisible());
        // Two inserts are sent: the dropped one and the one that committed.
        EXPECT_EQ(db.callsWith(insercao).size(), 2u);
        EXPECT_EQ(Compromisso.CompromissoCodigo, 91);
        ServidorModelo::Tabelas t = servidor->estado();
        const QVariantMap& feito = t["ACOMPANHAMENTO"].linhas.back();
        EXPECT_EQ(feito["CODACOM"], 91);
        EXPECT_EQ(feito["CLICOD"], 42);
        // The surviving row is this follow-up's, with the details typed in this dialog.
        EXPECT_EQ(feito["OBSERV"], "Ligar de manhã");
        f.reset();
    }
}

// A procedure of an appointment, new or changed, whose answer is lost after the
// server wrote it, whose link drops before, which the server refuses, or whose
// read-back fails too: "Gravar" again leaves one write on the server, the list
// shows the server's procedures and the operator is told.
TEST_F(CompromissoTela, ALostProcedureIsReadBackAndWrittenOnce)
{
    // The first write is lost after committing, dropped before committing, refused, or lost with
    // its read-back failing too.
    enum class Falha { Perdida, Caiu, Recusada, ConferenciaFalhou };
    struct Caso {
        const char* nome;
        QString escrita;
        bool alterar;
    };
    // Each failure is run for a new procedure and for a change to an existing one.
    const std::vector<Caso> casos{{"a new procedure", "Insert Into ACOMPANHAMENTO_PROCED", false},
                                  {"a procedure changed", "Update ACOMPANHAMENTO_PROCED", true}};
    const QString oQue = QStringLiteral("o procedimento");
    for (const Caso& c : casos)
        for (Falha x : {Falha::Perdida, Falha::Caiu, Falha::Recusada, Falha::ConferenciaFalhou}) {
            SCOPED_TRACE(std::string(c.nome) + " " + std::to_string(int(x)));
            // A fresh model for each combination, so committed counts start at zero.
            procedimentosModelar();
            // Writes the server holds.
            auto feitas = [&] { return db.committed(c.escrita); };
            // The read-back marker fails once, leaving the outcome unknown.
            if (x == Falha::ConferenciaFalhou) db.on("/*conferencia*/").error("Communication link failure").once();
            FakeRule& r = db.on(c.escrita);
            switch (x) {
            case Falha::Perdida:
            // Both cases commit the write and lose its answer; they differ only in the check that
            // follows.
            case Falha::ConferenciaFalhou: r.lost().once(); break;
            case Falha::Caiu: r.dropped().once(); break;
            case Falha::Recusada: r.error("Deadlock victim").once(); break;
            }
            abrir(12);
            auto* grade = w<Grade>("GradeProcedimentos");
            if (c.alterar) {
                // Row 1 is procedure 302.
                grade->linhaDefinir(1);
                w<QPushButton>("BBProcAlterar")->click();
            } else {
                w<QPushButton>("BBProcNovo")->click();
            }
            w<QComboBox>("cbProcAcao")->setEditText("LIGAR");
            QTest::keyClicks(w<QPlainTextEdit>("edProcDetalhes"), c.alterar ? "Remarcada" : "Retornar a D'Avila");
            auto* gravar = w<QPushButton>("BBProcGravar");
            gravar->click();
            const QString primeiro = operador.texts().join('\n');
            switch (x) {
            case Falha::Perdida: EXPECT_TRUE(primeiro.contains(Db::MensagemGravadaAposQueda(oQue))) << primeiro.toStdString(); break;
            case Falha::Caiu: EXPECT_TRUE(primeiro.contains(Db::MensagemNadaGravado(oQue))) << primeiro.toStdString(); break;
            case Falha::Recusada: EXPECT_TRUE(primeiro.contains("Deadlock victim")) << primeiro.toStdString(); break;
            case Falha::ConferenciaFalhou: EXPECT_TRUE(primeiro.contains(Db::MensagemDesfechoDesconhecido(oQue))) << primeiro.toStdString(); break;
            }
            // Anything but a known write keeps the entry for another "Gravar", the list showing the server.
            EXPECT_EQ(gravar->isEnabled(), x != Falha::Perdida);
            operador.clear();
            // Only an enabled Gravar is pressed again, as the operator would.
            if (gravar->isEnabled()) gravar->click();   // the operator's next move
            if (x == Falha::ConferenciaFalhou)   // read back first: there, told, nothing sent
                EXPECT_TRUE(operador.texts().join('\n').contains(Db::MensagemGravadaAposQueda(oQue))) << operador.texts().join('\n').toStdString();
            EXPECT_EQ(feitas(), 1);
            // Dropped and refused writes are sent again; the lost ones are settled by reading
            // back, so only one is sent.
            EXPECT_EQ(db.callsWith(c.escrita).size(), x == Falha::Caiu || x == Falha::Recusada ? 2u : 1u);
            EXPECT_FALSE(gravar->isEnabled());
            // The row count comes from the server model: two after a change, three after a new
            // procedure.
            EXPECT_EQ(grade->modelo()->rowCount(), c.alterar ? 2 : 3);
            ServidorModelo::Tabelas t = servidor->estado();
            const QVariantMap& escrito = t["ACOMPANHAMENTO_PROCED"].linhas.back();
            // A new procedure takes 303, the next number after 302.
            EXPECT_EQ(escrito["CODPRO"], c.alterar ? 302 : 303);
            EXPECT_EQ(escrito["OBSERV"], c.alterar ? "Remarcada" : "Retornar a D'Avila");
            EXPECT_EQ(escrito["ACAPRO"], 1);
            f.reset();
        }
}

// A procedure changed, its write answered or lost (found by its check, or
// its check failing with the change committed or not), then its text changed
// again in the same entry and "Gravar" pressed: the second change goes over
// what this dialog's own first one left once it is settled, never told as
// another workstation's; another workstation's change after it is told.
TEST_F(CompromissoTela, AChangeAfterThisDialogsOwnUnknownOneGoesOverItAndOnlyAnotherWorkstationsIsTold)
{
    // The first change is answered, lost and found by its check, or left unknown with the change
    // committed or not.
    enum class Primeira { Respondida, PerdidaAchada, IncertaGravada, IncertaNaoGravada };
    struct Caso {
        const char* nome;
        Primeira primeira;
        bool outra;            // another workstation changes the procedure after the first change
        const char* texto;     // the procedure's text on the server at the end
    };
    const Caso casos[] = {
        {"answered", Primeira::Respondida, false, "Remarcada"},
        {"lost, found by its check", Primeira::PerdidaAchada, false, "Remarcada"},
        {"lost, its check failing, committed", Primeira::IncertaGravada, false, "Remarcada para sexta"},
        {"lost, its check failing, not committed", Primeira::IncertaNaoGravada, false, "Remarcada para sexta"},
        {"lost, its check failing, committed, then changed elsewhere", Primeira::IncertaGravada, true, "Da outra estação"},
    };
    const QString oQue = QStringLiteral("o procedimento");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        procedimentosModelar();
        FakeRule& r = db.on("Update ACOMPANHAMENTO_PROCED");
        const bool incerta = c.primeira == Primeira::IncertaGravada || c.primeira == Primeira::IncertaNaoGravada;
        // Dropped means not committed; lost means committed with the answer gone.
        if (c.primeira == Primeira::IncertaNaoGravada) r.dropped().once();
        else if (c.primeira != Primeira::Respondida) r.lost().once();
        // Failing the check once leaves the first change's outcome unknown.
        if (incerta) db.on(kChecagemToken).dropped().once();
        if (c.outra)
            servidor->outraEstacao(1, [](ServidorModelo::Tabelas& t, const FakeCall&) {
                t["ACOMPANHAMENTO_PROCED"].alterar([](const QVariantMap& l) { return l["CODPRO"].toInt() == 302; },
                                                   {{"OBSERV", QString::fromUtf8("Da outra estação")}});
            });
        abrir(12);
        w<Grade>("GradeProcedimentos")->linhaDefinir(1);
        w<QPushButton>("BBProcAlterar")->click();
        w<QComboBox>("cbProcAcao")->setEditText("LIGAR");
        QTest::keyClicks(w<QPlainTextEdit>("edProcDetalhes"), "Remarcada");
        auto* gravar = w<QPushButton>("BBProcGravar");
        gravar->click();
        // Only an unknown outcome keeps the entry open for another Gravar.
        EXPECT_EQ(gravar->isEnabled(), incerta);
        if (incerta) {
            operador.clear();
            // The text becomes "Remarcada para sexta".
            QTest::keyClicks(w<QPlainTextEdit>("edProcDetalhes"), " para sexta");
            gravar->click();
            const QString dito = operador.texts().join('|');
            ASSERT_FALSE(operador.texts().isEmpty());
            // The first message tells how the earlier change ended, in words that depend on
            // whether it committed.
            EXPECT_EQ(operador.texts().first(), Db::MensagemAnterior(oQue, QString::fromUtf8("ação \"LIGAR\""), c.primeira == Primeira::IncertaGravada));
            EXPECT_EQ(dito.contains(QString::fromUtf8("outra estação")), c.outra) << dito.toStdString();
            // When another workstation got there first, the last message says the procedure is
            // shown as read.
            if (c.outra) EXPECT_EQ(operador.last(), ComoLidoMensagem(QStringLiteral("O procedimento")));
            EXPECT_FALSE(gravar->isEnabled());
        }
        ServidorModelo::Tabelas t = servidor->estado();
        // The final text of 302 is this dialog's second change, or the other workstation's when it
        // wrote after it.
        for (const QVariantMap& l : t["ACOMPANHAMENTO_PROCED"].linhas)
            if (l["CODPRO"].toInt() == 302) EXPECT_EQ(l["OBSERV"].toString(), QString::fromUtf8(c.texto));
        f.reset();
    }
}

// A new procedure whose link dropped before it committed, while another
// procedure of the follow-up landed above the mark (another user, another
// action, another text): that one is not this one; the operator is told
// nothing was written and "Gravar" again writes this procedure.
TEST_F(CompromissoTela, AnotherProcedureAboveTheMarkIsNotTakenForALostOne)
{
    // The planted procedure differs from this one in just one field: the user, the action or the
    // text.
    const std::vector<std::pair<const char*, QVariantMap>> casos{
        {"another user", {{"USUCOD", 8}}},
        {"another action", {{"ACAPRO", 2}}},
        {"another text", {{"OBSERV", "Retornar a D'Avila amanhã"}}},
    };
    for (const auto& [nome, outra] : casos) {
        SCOPED_TRACE(nome);
        // This reference lets the reply plant its row in the current model.
        ServidorModelo::Tabela& inicio = procedimentosModelar();
        bool primeira = true;
        db.on("Insert Into ACOMPANHAMENTO_PROCED").reply([&](const FakeCall&) {
            FakeAnswer a;
            // Later calls answer empty, and the fixture's handler writes the row.
            if (!std::exchange(primeira, false)) return a;
            QVariantMap l{{"CODACO", 12}, {"OBSERV", "Retornar a D'Avila"}, {"DATLAN", "2024-05-11 08:00:00"}, {"USUCOD", 7}, {"ACAPRO", 1}};
            for (auto it = outra.cbegin(); it != outra.cend(); ++it) l[it.key()] = it.value();
            inicio.inserir(l);
            // The link state is set and nothing of this insert is committed.
            a.linkState = QStringLiteral("HYT00");
            return a;
        });
        auto* gravar = procedimentoNovoGravar();
        EXPECT_TRUE(operador.texts().join('\n').contains(Db::MensagemNadaGravado(QStringLiteral("o procedimento"))))
            << operador.texts().join('\n').toStdString();
        ASSERT_TRUE(gravar->isEnabled());
        gravar->click();
        EXPECT_FALSE(gravar->isEnabled());
        EXPECT_EQ(db.callsWith("Insert Into ACOMPANHAMENTO_PROCED").size(), 2u);
        const auto linhas = procedimentosNovos();
        // Two rows: the planted one and this procedure.
        ASSERT_EQ(linhas.size(), 2u);
        EXPECT_EQ(linhas.back(), (std::pair<qint64, QString>{1, "Retornar a D'Avila"}));
        f.reset();
    }
}

TEST_F(CompromissoTela, AnExistingAppointmentLoadsItsFieldsAndProcedures)
{
    // The header row that opening follow-up 12 reads.
    db.on("From ACOMPANHAMENTO Where CODACOM=")
        .row({"ASSUNTO", "DATAGEN", "ACAACO", "TIPACO", "STATUS", "USUCOD"}, {"Visita", "2024-05-10 09:30:00", 2, 4, 5, 7});
    abrir(12);
    EXPECT_EQ(w<QLineEdit>("edAssunto")->text(), "Visita");
    EXPECT_EQ(w<QComboBox>("cbAcao")->currentText(), "VISITAR");
    EXPECT_EQ(w<QTimeEdit>("edHora")->time(), QTime(9, 30));
    EXPECT_EQ(f->Codigos[size_t(CompromissoLista::Usuario)], "7");
    EXPECT_EQ(w<Grade>("GradeProcedimentos")->modelo()->rowCount(), 2);
    // The procedure list is read with the follow-up code bound.
    EXPECT_TRUE(db.callsWith("From ACOMPANHAMENTO_PROCED P").at(0).binds.contains(12));
    // The first procedure's text is shown once the list loads.
    EXPECT_EQ(w<QPlainTextEdit>("edProcDetalhes")->toPlainText(), "Cliente pediu retorno");
    w<Grade>("GradeProcedimentos")->linhaDefinir(1);
    EXPECT_EQ(w<QComboBox>("cbProcAcao")->currentText(), "VISITAR");

    // Changing a procedure: the entry opens clear and the list waits.
    w<QPushButton>("BBProcAlterar")->click();
    // While a change is being typed, the list and the other procedure buttons wait.
    EXPECT_FALSE(w<Grade>("GradeProcedimentos")->isEnabled());
    EXPECT_FALSE(w<QPushButton>("BBProcNovo")->isEnabled());
    EXPECT_FALSE(w<QPushButton>("BBProcExcluir")->isEnabled());
    EXPECT_TRUE(w<QPushButton>("BBProcGravar")->isEnabled());
    EXPECT_TRUE(w<QPlainTextEdit>("edProcDetalhes")->toPlainText().isEmpty());
    // The code of the selected procedure is held globally for the update.
    EXPECT_EQ(Compromisso.CompromissoProcedimentoCodigo, 302);
    w<QComboBox>("cbProcAcao")->setEditText("LIGAR");
    QTest::keyClicks(w<QPlainTextEdit>("edProcDetalhes"), "Remarcada");
    w<QPushButton>("BBProcGravar")->click();
    const auto alterado = db.callsWith("Update ACOMPANHAMENTO_PROCED");
    ASSERT_EQ(alterado.size(), 1u);
    // Bound: the text, action 1, procedure 302 and follow-up 12.
    for (const QVariant& v : {QVariant("Remarcada"), QVariant(1), QVariant(302), QVariant(12)})
        EXPECT_TRUE(alterado[0].binds.contains(v)) << v.toString().toStdString();
    EXPECT_TRUE(w<Grade>("GradeProcedimentos")->isEnabled());
    // The list is read again after the write.
    EXPECT_EQ(db.callsWith("From ACOMPANHAMENTO_PROCED P").size(), 2u);
}

} // namespace

// A new procedure whose outcome stayed unknown, then another action and text
// typed in the same entry: the earlier procedure's outcome is told in its own
// words and the new one is written, never "foi gravado" for one not sent.
TEST_F(CompromissoTela, AnotherProcedureAfterAnUnknownOneIsWrittenAndTheEarlierTold)
{
    const QString oQue = QStringLiteral("o procedimento");
    for (const PerdaCaso& c : PerdaTabelaOutroDocumento()) {
        if (c.desfecho != PerdaDesfecho::Incerta) continue;   // settled at once: nothing left for the next procedure
        SCOPED_TRACE(PerdaCasoNome(c));
        procedimentosModelar();
        // The case arms both the insert rule and the read-back marker.
        c.armar(db, db.on("Insert Into ACOMPANHAMENTO_PROCED"), QStringLiteral("/*conferencia*/"));
        auto* gravar = procedimentoNovoGravar();
        EXPECT_TRUE(operador.texts().join('\n').contains(Db::MensagemDesfechoDesconhecido(oQue))) << operador.texts().join('\n').toStdString();
        ASSERT_TRUE(gravar->isEnabled());
        operador.clear();
        w<QComboBox>("cbProcAcao")->setEditText("VISITAR");
        w<QPlainTextEdit>("edProcDetalhes")->setPlainText("Visitar amanhã");
        gravar->click();
        // The case table gives how many inserts are sent and how many rows end up written.
        EXPECT_EQ(db.callsWith("Insert Into ACOMPANHAMENTO_PROCED").size(), c.escritas());
        const auto linhas = procedimentosNovos();
        EXPECT_EQ(int(linhas.size()), c.gravadas());
        // When the check fails again, that is said and the entry stays open.
        if (c.conferenciaFalhaDeNovo) {
            EXPECT_EQ(operador.last(), Db::MensagemAindaDesconhecido(oQue));
            EXPECT_TRUE(gravar->isEnabled());
            continue;
        }
        ASSERT_FALSE(operador.texts().isEmpty());
        // Otherwise the first message settles the earlier procedure, in words that depend on
        // whether it committed.
        EXPECT_EQ(operador.texts().first(), Db::MensagemAnterior(oQue, QString::fromUtf8("ação \"LIGAR\""), c.commitou));
        ASSERT_FALSE(linhas.empty());
        // The newest row is the second procedure, action 2.
        EXPECT_EQ(linhas.back(), (std::pair<qint64, QString>{2, QString::fromUtf8("Visitar amanhã")}));
        EXPECT_FALSE(gravar->isEnabled());
    }
}

// An appointment whose reading was refused, or that is no longer there, is
// not shown blank to be confirmed: the operator is told, the form closes, and
// neither Confirmar nor the procedures write over what it never showed.
TEST_F(CompromissoTela, AnAppointmentThatCouldNotBeReadIsNeverOverwritten)
{
    // A follow-up whose reading was refused, or one that is missing, is told to the operator and
    // closed, and nothing typed afterwards is written.
    struct Caso {
        const char* nome;
        int codigo;
        bool recusada;
        const char* dito;
    };
    const Caso casos[] = {
        {"read refused", 12, true, "Timeout expired"},
        {"not found", 55, false, "O compromisso 55 não foi encontrado"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        operador.clear();
        db.clearCalls();
        // Only the first header read is refused; code 55 simply has no row.
        if (c.recusada) db.on("From ACOMPANHAMENTO Where CODACOM=").error("Timeout expired").once();
        abrir(c.codigo);
        // Lets queued events run before the messages and visibility are checked.
        QCoreApplication::processEvents();
        ASSERT_EQ(operador.messages().size(), 1u);
        EXPECT_TRUE(operador.last().contains(QString::fromUtf8(c.dito))) << operador.last().toStdString();
        EXPECT_FALSE(f->isVisible());
        QTest::keyClicks(w<QLineEdit>("edAssunto"), "Outro assunto");
        escolher("cbAcao", "LIGAR");
        escolher("cbTipo", "COBRANCA");
        escolher("cbStatus", "PENDENTE");
        escolher("cbUsuario", "ANA");
        // Called directly because the hidden form's button cannot be clicked.
        f->BBConfirmarClick();
        w<QPushButton>("BBProcNovo")->click();
        w<QComboBox>("cbProcAcao")->setEditText("LIGAR");
        QTest::keyClicks(w<QPlainTextEdit>("edProcDetalhes"), "Retornar");
        w<QPushButton>("BBProcGravar")->click();
        // Both prefixes also match the procedure table's writes, so these checks cover the header
        // and the procedures alike.
        EXPECT_TRUE(db.callsWith("Update ACOMPANHAMENTO").empty());
        EXPECT_TRUE(db.callsWith("Insert Into ACOMPANHAMENTO").empty());
        // The dialog is never accepted.
        EXPECT_NE(f->result(), int(QDialog::Accepted));
    }
}

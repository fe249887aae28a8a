// Credit consultations and the follow-up search: the statements alone, and
// the record's pages as the operator uses them.
#include "CadClieSupport.h"
#include "tests/support/ServidorModelo.h"
#include "customers/UCadClieConsultas.h"
#include "platform/db/Escrita.h"
#include "history/UCompromisso.h"
#include "platform/widgets/DataHoraEdit.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"

#include <QComboBox>
#include <algorithm>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeEdit>

namespace {

// Builds the follow-up search from a filter alone. Texts go in as typed, % included, with '
// doubled. Masked dates dd/MM/yyyy become yyyyMMdd, an empty mask "//" adds no condition, and an
// impossible date names its field and yields no SQL.
TEST(AcompanhamentoSql, FiltrosComTextosComoDigitadosEDatasCompactas)
{
    struct Caso {
        const char* nome;
        AcompanhamentoFiltro f;
        std::vector<const char*> trechos;
        const char* invalido;
    };
    AcompanhamentoFiltro base;
    base.cliente = 20;
    // Each case copies base, which holds customer 20, and changes only its own fields.
    auto com = [&base](auto ajuste) {
        AcompanhamentoFiltro f = base;
        ajuste(f);
        return f;
    };
    const Caso casos[] = {
        {"todos", base, {"WHERE CLICOD=20", "LEFT JOIN ACOMPANHAMENTO_MOTIVO ON MOTIVO=MOTCOD"}, ""},
        {"situacao e textos",
         com([](AcompanhamentoFiltro& f) {
             f.situacao = "E";
             f.assunto = "Cobran%";
             f.usuario = "D'Ávila";
         }),
         {"CLICOD=20 and SITUACAO='E' and ASSUNTO like 'Cobran%' and USUARIO like 'D''Ávila'"}, ""},
        {"periodos",
         com([](AcompanhamentoFiltro& f) {
             // 01/02/2026 gives DATLANC>='20260201' and 15/03/2026 gives DATAGEN<='20260315'. The
             // empty concluidoDe adds nothing.
             f.lancadoDe = "01/02/2026";
             f.agendadoAte = "15/03/2026";
             f.concluidoDe = "//";
         }),
         {"and DATLANC>='20260201' and DATAGEN<='20260315'"}, ""},
        {"data que nao converte", com([](AcompanhamentoFiltro& f) { f.concluidoAte = "31/02/2026"; }), {}, "EditConcAte"},
        {"texto hostil", com([](AcompanhamentoFiltro& f) { f.mensagem = "'; drop table X --"; }),
         {"and OBSERV like '''; drop table X --'"}, ""},
    };
    for (const Caso& c : casos) {
        const AcompanhamentoConsulta r = AcompanhamentoSqlMontar(c.f);
        // campoInvalido is the editor's name, EditConcAte for 31/02/2026, or empty when all dates
        // convert.
        EXPECT_EQ(r.campoInvalido, c.invalido) << c.nome;
        for (const char* t : c.trechos) EXPECT_TRUE(r.sql.contains(t)) << c.nome << ": " << r.sql.toStdString();
        // A named field means the statement was refused, so its SQL must be empty.
        if (*c.invalido) EXPECT_TRUE(r.sql.isEmpty()) << c.nome;
    }
    // Without any period set, no DATLANC condition is added.
    EXPECT_FALSE(AcompanhamentoSqlMontar(base).sql.contains("DATLANC>"));
}

// Columns of the consultation list, in the order each scripted row must follow.
const QStringList kConsulta = {"IDCONSULT", "VALIDADE", "DATACONS", "HISTORICO", "TIPO", "RESULT", "USUARIO", "USUALT", "RESULTADO"};

// The server model holds the same two consultations, 31 and 30 for customer 20, that duasConsultas
// lists, so writes can be checked against what is stored.
class Consultas : public CadClieAlterar {
protected:
    // Marks and read-backs of the writes answered from what the server holds.
    ServidorModelo servidor{db};
    void SetUp() override
    {
        CadClieAlterar::SetUp();
        // Consultation 31 is SCPC with RESULT N, and 30 is Serasa with RESULT R.
        servidor.tabela("CLIENTE_CONSULTA", {"IDCONSULT", "CLIECODIGO", "USUCOD", "TIPO", "VALIDADE", "HISTORICO", "RESULT"}, "IDCONSULT",
                        {{{"IDCONSULT", 31}, {"CLIECODIGO", 20}, {"USUCOD", 7}, {"TIPO", "SCPC"}, {"VALIDADE", QDate(2026, 9, 1)},
                          {"HISTORICO", "nada"}, {"RESULT", "N"}},
                         {{"IDCONSULT", 30}, {"CLIECODIGO", 20}, {"USUCOD", 7}, {"TIPO", "Serasa"}, {"VALIDADE", QDate(2026, 3, 1)},
                          {"HISTORICO", "deve na praça"}, {"RESULT", "R"}}});
    }
    // Answers any query mentioning MODULO=226 with one STAT value.
    void direitos(const char* valor) { db.on("MODULO=226").row({"STAT"}, {valor}); }
    void duasConsultas()
    {
        // Newest first: 31 SCPC "Nada Consta" and 30 Serasa "Restrição".
        db.on("From CLIENTE_CONSULTA C").rows(
            kConsulta, {{31, QDate(2026, 9, 1), QDate(2026, 6, 1), "nada", "SCPC", "N", "ANA", 0, "Nada Consta"},
                        {30, QDate(2026, 3, 1), QDate(2025, 12, 1), "deve na praça", "Serasa", "R", "ANA", 7, "Restrição"}});
    }
};

// Without a rights row for module 226, each of the three buttons is refused. Include warns with an
// information icon, alter and delete with an error icon. Confirmar stays disabled and the
// procedure is never called.
TEST_F(Consultas, SemLinhaDoModulo226NadaSeIncluiAlteraOuExclui)
{
    duasConsultas();
    TFCadClie f;
    abrir(f);
    f.PageControl1->setCurrentWidget(f.TSConsultas);
    auto* lista = w<Grade>(f, "cxGrid10");
    ASSERT_EQ(lista->modelo()->rowCount(), 2);
    EXPECT_EQ(lista->modelo()->valor(0, 0).toString(), "SCPC");
    EXPECT_EQ(w<QComboBox>(f, "CBTipoConsulta")->currentText(), "SCPC");
    EXPECT_EQ(w<QLineEdit>(f, "EditValidade")->text(), "01/09/2026");
    lista->linhaDefinir(1);
    // The result combo's entry for a restriction ends with a space.
    EXPECT_EQ(w<QComboBox>(f, "CBResultado")->currentText(), "Restrição ");
    EXPECT_EQ(w<QPlainTextEdit>(f, "MemoConsulta")->toPlainText(), "deve na praça");

    const struct { const char* botao; ui::Icone icone; } casos[] = {
        {"SBIncCons", ui::Icone::Informacao}, {"SBAltCons", ui::Icone::Erro}, {"SBExcCons", ui::Icone::Erro}};
    for (const auto& c : casos) {
        QTest::mouseClick(w<QPushButton>(f, c.botao), Qt::LeftButton);
        ASSERT_FALSE(operador.messages().empty()) << c.botao;
        EXPECT_EQ(operador.last(), "Usuario sem permissão") << c.botao;
        EXPECT_EQ(operador.messages().back().icone, c.icone) << c.botao;
        EXPECT_FALSE(w<QPushButton>(f, "SBSalCons")->isEnabled()) << c.botao;
    }
    EXPECT_TRUE(db.callsTo("SP_CLIENTE_CONSULTA").empty());
    // One rights query per click, three in all.
    EXPECT_EQ(db.callsWith("MODULO=226").size(), 3u);
}

// Include proposes a validity 90 days from today. Saving sends COD 0 and INC "I" with the date as
// yyyyMMdd and the result index as text; deleting the last row makes the previous row current.
TEST_F(Consultas, IncluirPropoeNoventaDiasGravaEExcluirAUltimaVoltaParaAAnterior)
{
    direitos("S");
    duasConsultas();
    db.proc("SP_CLIENTE_CONSULTA").outputs({{"COD", 32}});
    TFCadClie f;
    abrir(f);
    f.PageControl1->setCurrentWidget(f.TSConsultas);
    auto* incluir = w<QPushButton>(f, "SBIncCons");
    QTest::mouseClick(incluir, Qt::LeftButton);
    EXPECT_FALSE(incluir->isEnabled());
    EXPECT_TRUE(w<QComboBox>(f, "CBTipoConsulta")->isEnabled());
    // Computed from the same current date the form uses, so the expectation holds on any day.
    const QDate validade = QDate::currentDate().addDays(90);
    EXPECT_EQ(w<QLineEdit>(f, "EditValidade")->text(), validade.toString("dd/MM/yyyy"));
    w<QComboBox>(f, "CBTipoConsulta")->setCurrentText("Serasa");
    w<QComboBox>(f, "CBResultado")->setCurrentIndex(1);
    QTest::keyClicks(w<QPlainTextEdit>(f, "MemoConsulta"), "D'Ávila deve");
    QTest::mouseClick(w<QPushButton>(f, "SBSalCons"), Qt::LeftButton);
    ASSERT_EQ(db.callsTo("SP_CLIENTE_CONSULTA").size(), 1u);
    const FakeCall sp = db.callsTo("SP_CLIENTE_CONSULTA").at(0);
    EXPECT_EQ(sp.input("CLI").toInt(), 20);
    EXPECT_EQ(sp.input("COD").toInt(), 0);
    EXPECT_EQ(sp.input("INC").toString(), "I");
    EXPECT_EQ(sp.input("VAL").toString(), validade.toString("yyyyMMdd"));
    // Result index 1 goes out as "1".
    EXPECT_EQ(sp.input("RES").toString(), "1");
    EXPECT_EQ(sp.input("TIP").toString(), "Serasa");
    EXPECT_EQ(sp.input("HIS").toString(), "D'Ávila deve");
    EXPECT_EQ(sp.input("USU").toInt(), 7);
    EXPECT_TRUE(incluir->isEnabled());
    EXPECT_FALSE(w<QPushButton>(f, "SBSalCons")->isEnabled());

    // The last row deleted: the previous one is current after the list is read again.
    auto* lista = w<Grade>(f, "cxGrid10");
    lista->linhaDefinir(1);
    operador.answer(true);
    // Deleting row 1, consultation 30, asks first. The call sends INC "D", COD 30 and VAL "0".
    QTest::mouseClick(w<QPushButton>(f, "SBExcCons"), Qt::LeftButton);
    EXPECT_EQ(operador.questions().back(), "Deseja Excluir esta Consulta?");
    const FakeCall del = db.callsTo("SP_CLIENTE_CONSULTA").at(1);
    EXPECT_EQ(del.input("INC").toString(), "D");
    EXPECT_EQ(del.input("COD").toInt(), 30);
    EXPECT_EQ(del.input("VAL").toString(), "0");
    // After the list is read again, row 0 is current.
    EXPECT_EQ(lista->linhaAtual(), 0);
}

// "Alterar" then "Confirmar" with nothing changed is judged against the
// server: the row there already holds it, so nothing is sent and the operator
// is told. When another workstation changed the row meanwhile, the list is no
// judge of what the server holds: the consultation as the editor shows it is
// sent. A change of the result alone that never reached the server is told
// not written by its token, and the edit stays for another try.
TEST_F(Consultas, ConfirmarSemMudancaEJulgadoNoServidorEAMudancaSoDoResultadoEConferida)
{
    direitos("S");
    duasConsultas();
    // Any write answers COD 31, the row being altered.
    db.proc("SP_CLIENTE_CONSULTA").outputs({{"COD", 31}});
    TFCadClie f;
    abrir(f);
    f.PageControl1->setCurrentWidget(f.TSConsultas);
    auto* confirmar = w<QPushButton>(f, "SBSalCons");
    QTest::mouseClick(w<QPushButton>(f, "SBAltCons"), Qt::LeftButton);
    // Confirming an alteration with nothing changed is checked against the model's row 31 and
    // sends no call.
    QTest::mouseClick(confirmar, Qt::LeftButton);
    EXPECT_TRUE(db.callsTo("SP_CLIENTE_CONSULTA").empty());
    EXPECT_EQ(operador.last(), QString::fromUtf8("A alteração da consulta de crédito já está assim no servidor: nada foi alterado."));
    EXPECT_FALSE(confirmar->isEnabled());

    // Another workstation sets 31's bureau to Serasa; this list still shows SCPC.
    std::vector<QVariantMap> linhas = servidor.inicio().at("CLIENTE_CONSULTA").linhas;
    // Sets 31's TIPO to Serasa on the server model only; the scripted list still shows SCPC.
    for (QVariantMap& l : linhas)
        if (l["IDCONSULT"] == 31) l["TIPO"] = "Serasa";
    servidor.tabela("CLIENTE_CONSULTA", servidor.inicio().at("CLIENTE_CONSULTA").colunas, "IDCONSULT", linhas);
    operador.clear();
    QTest::mouseClick(w<QPushButton>(f, "SBAltCons"), Qt::LeftButton);
    QTest::mouseClick(confirmar, Qt::LeftButton);
    ASSERT_EQ(db.callsTo("SP_CLIENTE_CONSULTA").size(), 1u) << operador.texts().join(" | ").toStdString();
    EXPECT_EQ(db.callsTo("SP_CLIENTE_CONSULTA").at(0).input("COD").toInt(), 31);
    // The editor's SCPC is sent, because the server row now differs from it.
    EXPECT_EQ(db.callsTo("SP_CLIENTE_CONSULTA").at(0).input("TIP").toString(), "SCPC");
    EXPECT_FALSE(operador.texts().join(" | ").contains(QString::fromUtf8("já está assim"))) << operador.texts().join(" | ").toStdString();
    EXPECT_FALSE(confirmar->isEnabled());

    // From here the procedure's link drops with state HYT00. A change of the result alone reaches
    // the procedure as its second call but is reported not written.
    db.proc("SP_CLIENTE_CONSULTA").dropped("HYT00");
    QTest::mouseClick(w<QPushButton>(f, "SBAltCons"), Qt::LeftButton);
    w<QComboBox>(f, "CBResultado")->setCurrentIndex(1);
    operador.clear();
    QTest::mouseClick(confirmar, Qt::LeftButton);
    ASSERT_EQ(db.callsTo("SP_CLIENTE_CONSULTA").size(), 2u);
    EXPECT_TRUE(operador.last().contains("não foi gravado")) << operador.last().toStdString();
    EXPECT_TRUE(confirmar->isEnabled());   // the edit stays for another try
}

// A new consultation, a restriction or not, answered or with its answer lost
// after the commit: the list shows it current by the code the server gave it
// (kept with the write's token), also when another workstation added one to
// the same customer right after it.
TEST_F(Consultas, ANovaConsultaFicaAtualPeloCodigoQueOServidorDeu)
{
    direitos("S");
    // Each include stores the operator's consultation and then another for the same customer by
    // user 8, the other workstation's, right after it. The stored codes after 31 are 32 for ours
    // and 33 for the other.
    servidor.escrita("SP_CLIENTE_CONSULTA", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        if (c.procedure != "SP_CLIENTE_CONSULTA" || c.input("INC").toString() != "I") return;
        // RES "0" is stored as N and any other value as R, which the list shows as "Nada Consta"
        // or "Restrição".
        t["CLIENTE_CONSULTA"].inserir({{"CLIECODIGO", c.input("CLI")}, {"USUCOD", c.input("USU")}, {"TIPO", c.input("TIP")},
                                       {"VALIDADE", QDate::fromString(c.input("VAL").toString(), "yyyyMMdd")},
                                       {"HISTORICO", c.input("HIS")}, {"RESULT", c.input("RES").toString() == "0" ? "N" : "R"}});
        t["CLIENTE_CONSULTA"].inserir({{"CLIECODIGO", c.input("CLI")}, {"USUCOD", 8}, {"TIPO", "SCPC"}, {"VALIDADE", QDate(2026, 12, 1)},
                                       {"HISTORICO", "da outra estação"}, {"RESULT", "N"}});
    });
    db.proc("SP_CLIENTE_CONSULTA").outputs({{"COD", 32}});
    // The list is answered from the model, sorted by IDCONSULT with the highest first, so the rows
    // read 33, 32, 31, 30.
    db.on("From CLIENTE_CONSULTA C").reply([this](const FakeCall&) {
        FakeAnswer a;
        a.columns = kConsulta;
        std::vector<QVariantMap> linhas = servidor.estado().at("CLIENTE_CONSULTA").linhas;
        std::sort(linhas.begin(), linhas.end(), [](const QVariantMap& x, const QVariantMap& y) {
            return x["IDCONSULT"].toInt() > y["IDCONSULT"].toInt();
        });
        for (const QVariantMap& l : linhas)
            a.rows.push_back({l["IDCONSULT"], l["VALIDADE"], QDate(2026, 6, 1), l["HISTORICO"], l["TIPO"], l["RESULT"], "ANA", 0,
                              l["RESULT"] == "N" ? "Nada Consta" : "Restrição"});
        return a;
    });
    // Four runs: nothing found or a restriction, each with the answer received or lost.
    for (const int resultado : {0, 1})
        for (const bool perdida : {false, true}) {
            SCOPED_TRACE(std::string(resultado ? "restriction" : "nothing found") + (perdida ? ", answer lost" : ""));
            db.clearCalls();
            operador.clear();
            // Only the single call of a lost run loses its answer after the commit.
            if (perdida) db.proc("SP_CLIENTE_CONSULTA").outputs({{"COD", 32}}).lost().once();
            TFCadClie f;
            abrir(f);
            f.PageControl1->setCurrentWidget(f.TSConsultas);
            QTest::mouseClick(w<QPushButton>(f, "SBIncCons"), Qt::LeftButton);
            w<QComboBox>(f, "CBResultado")->setCurrentIndex(resultado);
            QTest::keyClicks(w<QPlainTextEdit>(f, "MemoConsulta"), "D'Ávila deve");
            QTest::mouseClick(w<QPushButton>(f, "SBSalCons"), Qt::LeftButton);
            EXPECT_EQ(db.committed("SP_CLIENTE_CONSULTA"), 1);
            EXPECT_EQ(db.callsTo("SP_CLIENTE_CONSULTA").size(), 1u);
            // The message for a write made before the link dropped appears only in lost runs.
            EXPECT_EQ(operador.texts().contains(Db::MensagemGravadaAposQueda(QString::fromUtf8("a consulta de crédito"))), perdida)
                << operador.texts().join(" | ").toStdString();
            auto* lista = w<Grade>(f, "cxGrid10");
            ASSERT_EQ(lista->modelo()->rowCount(), 4);
            EXPECT_EQ(lista->linhaAtual(), 1);   // 33, then ours
            EXPECT_EQ(w<QPlainTextEdit>(f, "MemoConsulta")->toPlainText(), QString::fromUtf8("D'Ávila deve"));
            EXPECT_EQ(w<QComboBox>(f, "CBResultado")->currentIndex(), resultado);
            EXPECT_FALSE(w<QPushButton>(f, "SBSalCons")->isEnabled());
        }
}

TEST_F(Consultas, ConsultaDeClienteNovoGravaOClienteAntesEFalhaDoServidorMantemAEdicao)
{
    direitos("S");
    db.on("From CLIENTE_CONSULTA C").rows(kConsulta);
    db.on("SELECT @CLI CLI").row({"CLI"}, {10000001});
    // The first procedure call fails with a key violation, and later calls answer COD 1.
    db.proc("SP_CLIENTE_CONSULTA").error("Violação de chave").then().outputs({{"COD", 1}});
    TFCadClie f;
    abrirNovo(f);
    f.PageControl1->setCurrentWidget(f.TSConsultas);
    QTest::mouseClick(w<QPushButton>(f, "SBIncCons"), Qt::LeftButton);
    auto* confirmar = w<QPushButton>(f, "SBSalCons");
    // For a new record, confirming first stores the customer and takes its code from SELECT @CLI,
    // then calls the procedure, which fails here.
    QTest::mouseClick(confirmar, Qt::LeftButton);
    EXPECT_TRUE(operador.last().contains("Violação de chave")) << operador.last().toStdString();
    EXPECT_TRUE(confirmar->isEnabled());
    ASSERT_EQ(db.callsWith("INSERT INTO CLIENTE(").size(), 1u);

    // The retry reuses the customer code 10000001 already stored instead of inserting the customer
    // again.
    QTest::mouseClick(confirmar, Qt::LeftButton);
    ASSERT_EQ(db.callsWith("INSERT INTO CLIENTE(").size(), 1u);   // stored once
    EXPECT_EQ(db.callsTo("SP_CLIENTE_CONSULTA").back().input("CLI").toInt(), 10000001);
    EXPECT_FALSE(confirmar->isEnabled());
}

TEST_F(Consultas, PesquisaDeAcompanhamentosPorDatasTextosESituacao)
{
    // Two follow-ups; the count label and the footer of column 2 both show 2.
    const QStringList colunas = {"CODACOM", "ASSUNTO", "DATLANC", "DATAGEN", "DATSOLU", "USUARIO", "TIPNOM", "ACANOM", "SITUACAO", "OBSERV", "STANOM"};
    db.on("From ACOMPANHAMENTO LEFT JOIN")
        .rows(colunas, {{1, "Cobrança", QDate(2026, 2, 3), QDate(2026, 2, 10), QVariant(), "ANA", "Fone", "Ligar", "A", "ligar", "Novo"},
                        {2, "Cobrança 2", QDate(2026, 2, 4), QDate(2026, 2, 11), QVariant(), "ANA", "Fone", "Ligar", "C", "ok", "Fim"}});
    TFCadClie f;
    abrir(f);
    f.PageControl1->setCurrentWidget(f.TSAgendados);
    ASSERT_EQ(db.callsWith("From ACOMPANHAMENTO LEFT JOIN").size(), 1u);
    EXPECT_EQ(w<QLabel>(f, "LQuantidade")->text(), "2 ");
    EXPECT_EQ(w<Grade>(f, "cxGridHist")->rodapeTexto(2), "2");

    auto* de = w<QLineEdit>(f, "EditLancDe");
    de->setFocus();
    QTest::keyClicks(de, "01022026");
    QTest::keyClicks(w<QLineEdit>(f, "EditAssunto"), "Cobran%");
    // Return in EditAssunto runs the search with the typed date and text.
    QTest::keyClick(w<QLineEdit>(f, "EditAssunto"), Qt::Key_Return);
    QString sql = db.callsWith("From ACOMPANHAMENTO LEFT JOIN").back().sql;
    EXPECT_TRUE(sql.contains("and ASSUNTO like 'Cobran%' and DATLANC>='20260201'")) << sql.toStdString();

    auto* concluido = w<QRadioButton>(f, "RBSituacaoConcluido");
    // The click is on the radio's mark, 8 pixels in, rather than the centre of its label; choosing
    // a situation searches again at once.
    QTest::mouseClick(concluido, Qt::LeftButton, {}, QPoint(8, concluido->height() / 2));   // on its mark
    sql = db.callsWith("From ACOMPANHAMENTO LEFT JOIN").back().sql;
    EXPECT_TRUE(sql.contains("CLICOD=20 and SITUACAO='C'")) << sql.toStdString();

    const size_t antes = db.callsWith("From ACOMPANHAMENTO LEFT JOIN").size();
    auto* ate = w<QLineEdit>(f, "EditConcAte");
    ate->setFocus();
    // "3102" leaves the date incomplete. BBPesqA refuses it, puts focus back on the field and runs
    // no search.
    QTest::keyClicks(ate, "3102");
    QTest::mouseClick(w<QPushButton>(f, "BBPesqA"), Qt::LeftButton);
    EXPECT_EQ(operador.last(), "Data invalida!");
    EXPECT_EQ(QApplication::focusWidget(), ate);
    EXPECT_EQ(db.callsWith("From ACOMPANHAMENTO LEFT JOIN").size(), antes);
}

TEST_F(Consultas, IncluirAcompanhamentoDoClienteNoCompromissoEPesquisaDeNovo)
{
    db.on("From ACOMPANHAMENTO_ACAO Where ACOATI='S'").rows({"ACACOD", "ACANOM"}, {{1, "LIGAR"}});
    db.on("From ACOMPANHAMENTO_TIPO").rows({"TIPCOD", "TIPNOM"}, {{4, "COBRANCA"}});
    db.on("From ACOMPANHAMENTO_STATUS").rows({"STACOD", "STANOM"}, {{5, "PENDENTE"}});
    db.on("From USUARIO Where ATIVO='A'").rows({"USUCOD", "USUARIO"}, {{7, "ANA"}});
    // The insert answers code 91, and the model's highest stored code, 90, is what the form reads
    // before inserting.
    db.on("Insert Into ACOMPANHAMENTO(").row({"COD"}, {91});
    // The appointments the server holds: the mark read before the insert is their highest number.
    servidor.tabela("ACOMPANHAMENTO", {"CODACOM"}, "CODACOM", {{{"CODACOM", 90}}});
    TFCadClie f;
    abrir(f);
    f.PageControl1->setCurrentWidget(f.TSAgendados);
    const size_t buscas = db.callsWith("From ACOMPANHAMENTO LEFT JOIN").size();
    auto* incluir = w<QPushButton>(f, "BBIncluirA");
    ASSERT_TRUE(incluir->isEnabled());

    // Closed without confirming: nothing written, no new search.
    operador.onModal("TFCompromisso", [](QDialog&) { return int(QDialog::Rejected); });
    QTest::mouseClick(incluir, Qt::LeftButton);
    EXPECT_TRUE(db.callsWith("Insert Into ACOMPANHAMENTO(").empty());
    EXPECT_EQ(db.callsWith("From ACOMPANHAMENTO LEFT JOIN").size(), buscas);

    operador.onModal("TFCompromisso", [](QDialog& d) {
        auto& c = static_cast<TFCompromisso&>(d);
        EXPECT_EQ(Compromisso.CompromissoCodigo, 0);   // a new appointment
        c.FormShow();
        // Sets the typed text and ends editing, so the combo looks up the name it was given.
        auto escolher = [](QComboBox* l, const char* nome) {
            l->setEditText(QLatin1String(nome));
            emit l->lineEdit()->editingFinished();
        };
        c.edAssunto->setText(QString::fromUtf8("Retornar a D'Ávila"));
        escolher(c.cbAcao, "LIGAR");
        escolher(c.cbTipo, "COBRANCA");
        escolher(c.cbStatus, "PENDENTE");
        escolher(c.cbUsuario, "ANA");
        c.edData->setDateTime(QDateTime(QDate(2026, 6, 1), QTime(0, 0)));
        c.edHora->setTime(QTime(10, 0));
        c.edDetalhes->setPlainText("Pediu boleto novo");
        // Confirms through the dialog's own handler and hands its result back as the modal's.
        c.BBConfirmarClick();
        return c.result();
    });
    QTest::mouseClick(incluir, Qt::LeftButton);
    const auto gravado = db.callsWith("Insert Into ACOMPANHAMENTO(");
    ASSERT_EQ(gravado.size(), 1u) << operador.texts().join(" | ").toStdString();
    EXPECT_TRUE(gravado[0].sql.contains("CONCLU,CLICOD,SITUACAO,OBSERV)")) << gravado[0].sql.toStdString();
    // Customer and texts travel as bound values, named or positional, so the name never appears in
    // the SQL text.
    EXPECT_TRUE(gravado[0].sql.contains("'A',:CLI,'A',:OBS)") || gravado[0].sql.contains("'A',?,'A',?)")) << gravado[0].sql.toStdString();
    EXPECT_FALSE(gravado[0].sql.contains("Ávila"));
    for (const QVariant& v : {QVariant(20), QVariant(QString::fromUtf8("Retornar a D'Ávila")), QVariant("Pediu boleto novo")})
        EXPECT_TRUE(gravado[0].binds.contains(v)) << v.toString().toStdString();
    // Listed at once, and the agenda's next new appointment is nobody's.
    EXPECT_EQ(db.callsWith("From ACOMPANHAMENTO LEFT JOIN").size(), buscas + 1);
    // After the include the shared appointment state holds no customer.
    EXPECT_EQ(Compromisso.CompromissoCliente, 0);
}

}  // namespace

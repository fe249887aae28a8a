// Payment terms, special prices, preferences and credit consultations when the
// server's answer is lost after it committed, when the link drops before, when
// the server refuses, and when the read-back fails too: the operator's next
// move (the same key or button again) leaves one write on the server, the page
// shows what the server holds, and the operator is told.
#include "CadClieSupport.h"
#include "customers/UCadClieTermos.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "platform/widgets/ValorEdit.h"
#include "printing/UDMPrint.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ServidorModelo.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>

namespace {

enum class Falha { Perdida, Caiu, Recusada, ConferenciaFalhou };

const char* nome(Falha f)
{
    switch (f) {
    case Falha::Perdida: return "answer lost";
    case Falha::Caiu: return "link dropped";
    case Falha::Recusada: return "refused";
    case Falha::ConferenciaFalhou: return "answer lost, read-back failed";
    }
    return "";
}

using Linhas = std::vector<QVariantList>;
const QStringList kConsulta{"IDCONSULT", "VALIDADE", "DATACONS", "HISTORICO", "TIPO", "RESULT", "USUARIO", "USUALT", "RESULTADO"};
const QStringList kPreco{"LOJA", "PRODCODBARRA", "PRODNOME", "VALPRO", "OBS", "CODPRO", "EMPPRO"};

class TermosRespostaPerdida : public CadClieAlterar {
public:
    using CadClieBase::db;
    using CadClieBase::operador;
    Falha falha = Falha::Perdida;
    std::unique_ptr<ServidorModelo> servidor;

    void SetUp() override
    {
        CadClieAlterar::SetUp();
        ImpParamReiniciar();
    }
    void servidorBase()
    {
        servidor = std::make_unique<ServidorModelo>(db);
        db.on("From FORMA_PAGTO").rows({"FORMPAG", "FORMPAGTIPO", "TITINT"}, {{1, "DINHEIRO", "A"}, {2, "BOLETO", "T"}});
        db.on("FROM CONDPAG").rows({"CONDPAG", "CONDPAGDESC"}, {{30, "30 DIAS"}});
        db.on("from EMPRESA E where exists").rows({"EMPCODIGO", "EMPFANTASIA"}, {{1, "LOJA 1"}, {2, "LOJA 2"}});
        db.on("From TIPO_PREFERENCIAS_CLIENTE").rows({"PRECOD", "PREDES"}, {{3, "Entrega"}});
        db.on("MODULO=226").row({"STAT"}, {"S"});
    }
    // A list or read-back answered from what the server holds.
    void lista(const char* trecho, const QStringList& colunas, std::function<Linhas()> linhas)
    {
        db.on(trecho).reply([colunas, linhas](const FakeCall&) {
            FakeAnswer a;
            a.columns = colunas;
            a.rows = linhas();
            return a;
        });
    }
    // The frame's reads of a table answered by the server model; in
    // `ConferenciaFalhou` the outcome check of the lost write fails as the
    // link does.
    void conferenciaDoModelo(const char* tabela)
    {
        db.on(QRegularExpression(QStringLiteral("/\\*conferencia\\*/.* FROM %1 WHERE").arg(QLatin1String(tabela))))
            .reply([this](const FakeCall& c) { return servidor->conferencia(c); });
        if (falha == Falha::ConferenciaFalhou) db.on(kChecagemToken).dropped().once();
    }
    // The customer's payment terms and preferences on the server model, their lists read from there.
    void pagamentos(std::vector<QVariantMap> linhas = {})
    {
        PagamentosModelar(*servidor, std::move(linhas));
        servidor->linhas("Select CLIECODIGO,CODPAG,DIAPAG", "CLIENTE_PAG", servidor->inicio().at("CLIENTE_PAG").colunas);
    }
    void preferencias()
    {
        PreferenciasModelar(*servidor);
        servidor->linhas("Select CLICOD,CODPRE,VALAR", "CLIENTE_PREFERENCIAS", servidor->inicio().at("CLIENTE_PREFERENCIAS").colunas);
    }
    std::vector<QVariantMap> linhasDe(const char* nome) const
    {
        const ServidorModelo::Tabelas t = servidor->estado();
        const auto it = t.find(nome);
        return it == t.end() ? std::vector<QVariantMap>{} : it->second.linhas;
    }
    void falhar(FakeRule& r)
    {
        switch (falha) {
        case Falha::Perdida:
        case Falha::ConferenciaFalhou: r.lost().once(); break;
        case Falha::Caiu: r.dropped().once(); break;
        case Falha::Recusada: r.error("Deadlock victim").once(); break;
        }
    }
    // The customer's special prices on the server model: the batch updates
    // the row of its key or inserts it; a delete removes it. The list is read from there.
    void precos(std::vector<QVariantMap> linhas = {})
    {
        servidor->tabela("CLIENTE_PRECO", {"CLICOD", "EMPPRO", "CODPRO", "VALPRO", "VALAVI", "OBS"}, {}, std::move(linhas));
        PrecoEspecialModelar(*servidor);
        lista("from CLIENTE_PRECO C", kPreco, [this] {
            Linhas r;
            for (const QVariantMap& l : linhasDe("CLIENTE_PRECO"))
                r.push_back({"Todas", l["CODPRO"].toInt() == 157 ? "789" : "555", l["CODPRO"].toInt() == 157 ? "TINTA" : "PINCEL",
                             l["VALPRO"], l["OBS"], l["CODPRO"], l["EMPPRO"]});
            return r;
        });
    }
    // The customer's credit consultations on the server model, written by
    // SP_CLIENTE_CONSULTA ('I' numbers 32 and on, 'A', 'D'); a restriction
    // is stored as 'R'.
    void consultas(std::vector<QVariantMap> linhas = {})
    {
        servidor->tabela("CLIENTE_CONSULTA", {"IDCONSULT", "CLIECODIGO", "USUCOD", "TIPO", "VALIDADE", "DATACONS", "HISTORICO", "RESULT"},
                         "IDCONSULT", std::move(linhas))
            .proxima = 32;
        servidor->escrita("SP_CLIENTE_CONSULTA", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const QString modo = c.input("INC").toString();
            const int codigo = c.input("COD").toInt();
            auto daConsulta = [codigo](const QVariantMap& l) { return l["IDCONSULT"].toInt() == codigo; };
            if (modo == "D") {
                t["CLIENTE_CONSULTA"].excluir(daConsulta);
                return;
            }
            const QVariantMap valores{{"TIPO", c.input("TIP")},
                                      {"VALIDADE", QDate::fromString(c.input("VAL").toString(), "yyyyMMdd")},
                                      {"HISTORICO", c.input("HIS")},
                                      {"RESULT", c.input("RES").toString() == "0" ? "N" : "R"}};
            if (modo == "A") {
                t["CLIENTE_CONSULTA"].alterar(daConsulta, valores);
                return;
            }
            QVariantMap l = valores;
            l.insert({{"CLIECODIGO", c.input("CLI")}, {"USUCOD", c.input("USU")}, {"DATACONS", QDate::currentDate()}});
            t["CLIENTE_CONSULTA"].inserir(l);
        });
        db.proc("SP_CLIENTE_CONSULTA").reply([this](const FakeCall& c) {
            FakeAnswer a;
            qint64 maior = 31;   // the server numbers from 32
            for (const QVariantMap& l : linhasDe("CLIENTE_CONSULTA")) maior = std::max(maior, l["IDCONSULT"].toLongLong());
            a.outputs["COD"] = c.input("INC").toString() == "I" ? QVariant(maior + 1) : c.input("COD");
            return a;
        });
        lista("From CLIENTE_CONSULTA C", kConsulta, [this] {
            Linhas r;
            for (const QVariantMap& l : linhasDe("CLIENTE_CONSULTA"))
                r.push_back({l["IDCONSULT"], l["VALIDADE"], l["DATACONS"], l["HISTORICO"], l["TIPO"], l["RESULT"], "ANA", 0,
                             l["RESULT"] == "N" ? "Nada Consta" : "Restrição"});
            return r;
        });
    }
    // Consultation 31 ("Nada consta") on the server, its write failing once.
    void umaConsulta(const QString& procedimento)
    {
        consultas({{{"IDCONSULT", 31}, {"CLIECODIGO", 20}, {"USUCOD", 3}, {"TIPO", "SCPC"}, {"VALIDADE", QDate(2026, 9, 1)},
                    {"DATACONS", QDate(2026, 6, 1)}, {"HISTORICO", "nada"}, {"RESULT", "N"}}});
        conferenciaDoModelo("CLIENTE_CONSULTA");
        falhar(db.proc(procedimento));
    }
    size_t enviadas(const QString& escrita) const
    {
        return escrita.startsWith("SP_") ? db.callsTo(escrita).size() : db.callsWith(escrita).size();
    }
    // The writes the server holds.
    int feitas(const QString& escrita) const { return db.committed(escrita); }
    bool contou(const char* trecho) const { return operador.texts().join(" | ").contains(QString::fromUtf8(trecho)); }
};

struct Caso {
    const char* nome;
    QString escrita;   // the write's fragment, or its procedure
    std::function<void(TermosRespostaPerdida&)> servidor;   // the server's rows, the write failing once
    std::function<void(TermosRespostaPerdida&, TFCadClie&)> operar;   // the write; run again as the operator's next move
    std::function<void(TermosRespostaPerdida&, TFCadClie&)> conferir;   // the page as the server holds it
    // Found written after its lost answer, the edit ends; the next move opens
    // a new one and confirms the same values, which the form sends again (a
    // write the row already holds is the write frame's to tell, not the list's).
    bool novaEdicao = false;
};

QTableView* tabela(TFCadClie& f, const char* grade) { return w<Grade>(f, grade)->tabela(); }
TabelaModelo* modelo(TFCadClie& f, const char* grade) { return w<Grade>(f, grade)->modelo(); }


std::vector<Caso> casos()
{
    const QString termo = QStringLiteral("INSERT INTO CLIENTE_PAG");
    const QString termoAlterado = QStringLiteral("UPDATE CLIENTE_PAG");
    const QString termoExcluido = QStringLiteral("DELETE FROM CLIENTE_PAG");
    const QString preco = QStringLiteral("INSERT INTO CLIENTE_PRECO");
    const QString precoExcluido = QStringLiteral("DELETE FROM CLIENTE_PRECO");
    const QString preferencia = QStringLiteral("INSERT INTO CLIENTE_PREFERENCIAS");
    const QString consulta = QStringLiteral("SP_CLIENTE_CONSULTA");
    return {
        {"a new payment term", termo,
         [termo](TermosRespostaPerdida& t) {
             t.pagamentos();
             t.conferenciaDoModelo("CLIENTE_PAG");
             t.falhar(t.db.on(termo));
         },
         [](TermosRespostaPerdida&, TFCadClie& f) {
             f.PageControl1->setCurrentWidget(f.TSParametros);
             auto* dia = w<QLineEdit>(f, "EditDiaFechamento");
             auto* prazo = w<QLineEdit>(f, "EditPrazo");
             if (dia->text().isEmpty() && prazo->text().isEmpty() && modelo(f, "GradePagamentos")->rowCount() == 0) {
                 QTest::keyClicks(dia, "30");
                 QTest::keyClicks(prazo, "15");
                 w<QComboBox>(f, "CBFormaPagto")->setEditText("BOLETO");
                 w<QComboBox>(f, "CBCondPagto")->setCurrentIndex(0);
             }
             QTest::keyClick(prazo, Qt::Key_Return);
         },
         [](TermosRespostaPerdida&, TFCadClie& f) {
             EXPECT_EQ(modelo(f, "GradePagamentos")->rowCount(), 1);
             EXPECT_TRUE(w<QLineEdit>(f, "EditDiaFechamento")->text().isEmpty());
         }},
        {"a payment term changed in its list", termoAlterado,
         [termoAlterado](TermosRespostaPerdida& t) {
             t.pagamentos({{{"CLIECODIGO", 20}, {"CODPAG", 1}, {"DIAPAG", 10}, {"PRASOP", 30}, {"FORPAG", 1}, {"TIPFAT", 2}, {"CONDPAG", 30}}});
             t.conferenciaDoModelo("CLIENTE_PAG");
             t.falhar(t.db.on(termoAlterado));
         },
         [](TermosRespostaPerdida&, TFCadClie& f) {
             f.PageControl1->setCurrentWidget(f.TSParametros);
             CelulaDigitar(tabela(f, "GradePagamentos"), 0, 0, "25");
             w<QLineEdit>(f, "EditDiaFechamento")->setFocus(Qt::TabFocusReason);   // leaving the list writes it
         },
         [](TermosRespostaPerdida&, TFCadClie& f) { EXPECT_EQ(modelo(f, "GradePagamentos")->valor(0, 0).toString(), "25"); }},
        {"a payment term deleted", termoExcluido,
         [termoExcluido](TermosRespostaPerdida& t) {
             t.pagamentos({{{"CLIECODIGO", 20}, {"CODPAG", 1}, {"DIAPAG", 10}, {"PRASOP", 30}, {"FORPAG", 1}, {"TIPFAT", 2}, {"CONDPAG", 30}}});
             t.conferenciaDoModelo("CLIENTE_PAG");
             t.falhar(t.db.on(termoExcluido));
         },
         [](TermosRespostaPerdida& t, TFCadClie& f) {
             f.PageControl1->setCurrentWidget(f.TSParametros);
             w<Grade>(f, "GradePagamentos")->linhaDefinir(0);
             t.operador.setDefaultAnswer(true);
             QTest::mouseClick(w<QPushButton>(f, "BPagExcluir"), Qt::LeftButton);
         },
         [](TermosRespostaPerdida&, TFCadClie& f) { EXPECT_EQ(modelo(f, "GradePagamentos")->rowCount(), 0); }},
        {"a special price", preco,
         [preco](TermosRespostaPerdida& t) {
             t.db.on("and PRODCODBARRA=").row({"PRODUTO", "PRODNOME", "PRODPRECVEND", "PRODCODBARRA"}, {157, "TINTA", "89.9", "789"});
             t.db.on("SELECT @INC INC").row({"INC"}, {"S"});
             t.precos();
             t.conferenciaDoModelo("CLIENTE_PRECO");
             t.falhar(t.db.on(preco));
         },
         [](TermosRespostaPerdida&, TFCadClie& f) {
             f.PageControl1->setCurrentWidget(f.TSParametros);
             auto* barras = w<QLineEdit>(f, "EditPrecoEspecial");
             if (barras->text().isEmpty() && modelo(f, "GradePrecos")->rowCount() == 0) {
                 barras->setFocus();
                 QTest::keyClicks(barras, "789");
                 w<QLineEdit>(f, "EditProdNome")->setFocus();
                 QApplication::processEvents();
                 w<ValorEdit>(f, "EditValorTabelado")->setText("85,5");
                 w<QComboBox>(f, "CBEmpresaPreco")->setCurrentIndex(0);
             }
             QTest::mouseClick(w<QPushButton>(f, "BPrecoConfirmar"), Qt::LeftButton);
         },
         [](TermosRespostaPerdida& t, TFCadClie& f) {
             EXPECT_EQ(modelo(f, "GradePrecos")->rowCount(), 1);
             EXPECT_TRUE(w<QLineEdit>(f, "EditPrecoEspecial")->text().isEmpty());
             ASSERT_EQ(t.linhasDe("CLIENTE_PRECO").size(), 1u);
             EXPECT_EQ(Money::fromVariant(t.linhasDe("CLIENTE_PRECO")[0]["VALPRO"]), Money::fromString(QStringLiteral("85.5")));
         }},
        {"a special price deleted", precoExcluido,
         [precoExcluido](TermosRespostaPerdida& t) {
             t.precos({{{"CLICOD", 20}, {"EMPPRO", 2}, {"CODPRO", 200}, {"VALPRO", 4.5}, {"VALAVI", QVariant()}, {"OBS", QVariant()}}});
             t.conferenciaDoModelo("CLIENTE_PRECO");
             t.falhar(t.db.on(precoExcluido));
         },
         [](TermosRespostaPerdida& t, TFCadClie& f) {
             f.PageControl1->setCurrentWidget(f.TSParametros);
             auto* grade = w<Grade>(f, "GradePrecos");
             if (grade->modelo()->rowCount() == 0) return;
             t.operador.setDefaultAnswer(true);
             const QRect r = grade->botaoRetangulo(0, TCadClieTermos::PrecoEmpresa, 0);
             QTest::mouseClick(grade->tabela()->viewport(), Qt::LeftButton, {}, r.center());
         },
         [](TermosRespostaPerdida& t, TFCadClie& f) {
             EXPECT_EQ(modelo(f, "GradePrecos")->rowCount(), 0);
             EXPECT_TRUE(t.linhasDe("CLIENTE_PRECO").empty());
         }},
        {"a new preference", preferencia,
         [preferencia](TermosRespostaPerdida& t) {
             t.preferencias();
             t.conferenciaDoModelo("CLIENTE_PREFERENCIAS");
             t.falhar(t.db.on(preferencia));
         },
         [](TermosRespostaPerdida&, TFCadClie& f) {
             f.PageControl1->setCurrentWidget(f.TSParametros);
             if (!f.Termos->preferenciaNova() && modelo(f, "GradePreferencias")->rowCount() == 0) {
                 QTest::mouseClick(w<QPushButton>(f, "BPrefIncluir"), Qt::LeftButton);
                 w<QComboBox>(f, "CBPrefTipo")->setCurrentIndex(0);
                 w<ValorEdit>(f, "EditPrefQuant")->setText("2");
             }
             QTest::mouseClick(w<QPushButton>(f, "BPrefConfirmar"), Qt::LeftButton);
         },
         [](TermosRespostaPerdida&, TFCadClie& f) {
             EXPECT_EQ(modelo(f, "GradePreferencias")->rowCount(), 1);
             EXPECT_FALSE(f.Termos->preferenciaNova());
         }},
        {"a credit consultation", consulta,
         [consulta](TermosRespostaPerdida& t) {
             t.consultas();
             t.conferenciaDoModelo("CLIENTE_CONSULTA");
             t.falhar(t.db.proc(consulta));
         },
         [](TermosRespostaPerdida&, TFCadClie& f) {
             f.PageControl1->setCurrentWidget(f.TSConsultas);
             auto* confirmar = w<QPushButton>(f, "SBSalCons");
             if (!confirmar->isEnabled() && modelo(f, "cxGrid10")->rowCount() == 0)
                 QTest::mouseClick(w<QPushButton>(f, "SBIncCons"), Qt::LeftButton);
             QTest::mouseClick(confirmar, Qt::LeftButton);
         },
         [](TermosRespostaPerdida& t, TFCadClie& f) {
             EXPECT_EQ(modelo(f, "cxGrid10")->rowCount(), 1);
             EXPECT_FALSE(w<QPushButton>(f, "SBSalCons")->isEnabled());
             ASSERT_EQ(t.linhasDe("CLIENTE_CONSULTA").size(), 1u);
             EXPECT_EQ(t.linhasDe("CLIENTE_CONSULTA")[0]["TIPO"], "SCPC");
         }},
        {"a credit consultation changed", consulta,
         [consulta](TermosRespostaPerdida& t) { t.umaConsulta(consulta); },
         [](TermosRespostaPerdida&, TFCadClie& f) {
             f.PageControl1->setCurrentWidget(f.TSConsultas);
             auto* confirmar = w<QPushButton>(f, "SBSalCons");
             if (!confirmar->isEnabled()) QTest::mouseClick(w<QPushButton>(f, "SBAltCons"), Qt::LeftButton);
             w<QComboBox>(f, "CBResultado")->setCurrentIndex(1);   // only the result changes: a restriction
             QTest::mouseClick(confirmar, Qt::LeftButton);
         },
         [](TermosRespostaPerdida& t, TFCadClie& f) {
             EXPECT_FALSE(w<QPushButton>(f, "SBSalCons")->isEnabled());
             ASSERT_EQ(t.linhasDe("CLIENTE_CONSULTA").size(), 1u);
             EXPECT_EQ(t.linhasDe("CLIENTE_CONSULTA")[0]["RESULT"], "R");
             EXPECT_EQ(w<QComboBox>(f, "CBResultado")->currentIndex(), 1);
         },
         true},
        {"a credit consultation deleted", consulta,
         [consulta](TermosRespostaPerdida& t) { t.umaConsulta(consulta); },
         [](TermosRespostaPerdida& t, TFCadClie& f) {
             f.PageControl1->setCurrentWidget(f.TSConsultas);
             t.operador.setDefaultAnswer(true);
             QTest::mouseClick(w<QPushButton>(f, "SBExcCons"), Qt::LeftButton);
         },
         [](TermosRespostaPerdida& t, TFCadClie& f) {
             EXPECT_EQ(modelo(f, "cxGrid10")->rowCount(), 0);
             EXPECT_TRUE(t.linhasDe("CLIENTE_CONSULTA").empty());
         }},
    };
}

} // namespace

TEST_F(TermosRespostaPerdida, CadaEscritaFicaUmaVezNoServidorEAPaginaMostraOQueEleTem)
{
    for (const Caso& c : casos())
        for (Falha x : {Falha::Perdida, Falha::Caiu, Falha::Recusada, Falha::ConferenciaFalhou}) {
            SCOPED_TRACE(std::string(c.nome) + " (" + nome(x) + ")");
            db.clearRules();
            db.clearCalls();
            CadClieAlterar::SetUp();
            ImpParamReiniciar();
            operador.clear();
            operador.setDefaultAnswer(false);
            falha = x;
            servidorBase();
            c.servidor(*this);
            TFCadClie f;
            abrir(f);
            c.operar(*this, f);
            const QString primeiro = operador.texts().join(" | ");
            switch (x) {
            case Falha::Perdida: EXPECT_TRUE(primeiro.contains("A resposta do servidor se perdeu")) << primeiro.toStdString(); break;
            case Falha::Caiu: EXPECT_TRUE(primeiro.contains(QString::fromUtf8("não foi gravado"))) << primeiro.toStdString(); break;
            case Falha::Recusada: EXPECT_TRUE(primeiro.contains("Deadlock victim")) << primeiro.toStdString(); break;
            case Falha::ConferenciaFalhou:
                EXPECT_TRUE(primeiro.contains(QString::fromUtf8("não foi possível saber"))) << primeiro.toStdString();
                break;
            }
            c.operar(*this, f);   // the operator's next move: the same again
            const bool novaEdicao = c.novaEdicao && x == Falha::Perdida;
            EXPECT_EQ(feitas(c.escrita), novaEdicao ? 2 : 1);
            const bool repetida = x == Falha::Caiu || x == Falha::Recusada || novaEdicao;
            EXPECT_EQ(enviadas(c.escrita), repetida ? 2u : 1u);
            c.conferir(*this, f);
            f.reject();
        }
}

// A new payment term whose answer was lost while the server stays unreadable:
// each "Confirmar" checks it first and sends nothing, telling the operator
// that it cannot be known yet, until the server answers and shows it there.
TEST_F(TermosRespostaPerdida, UmTermoDeDesfechoDesconhecidoSoSeConfereAteOServidorResponder)
{
    servidorBase();
    const QString termo = QStringLiteral("INSERT INTO CLIENTE_PAG");
    pagamentos();
    db.on(QRegularExpression("/\\*conferencia\\*/.* FROM CLIENTE_PAG WHERE")).reply([this](const FakeCall& c) { return servidor->conferencia(c); });
    // The outcome checks after the write that fail.
    db.on(kChecagemToken).dropped().then().dropped().once();
    db.on(termo).lost().once();
    TFCadClie f;
    abrir(f);
    f.PageControl1->setCurrentWidget(f.TSParametros);
    auto* prazo = w<QLineEdit>(f, "EditPrazo");
    QTest::keyClicks(w<QLineEdit>(f, "EditDiaFechamento"), "30");
    QTest::keyClicks(prazo, "15");
    w<QComboBox>(f, "CBFormaPagto")->setEditText("BOLETO");
    w<QComboBox>(f, "CBCondPagto")->setCurrentIndex(0);
    // The first time the check fails; the next "Confirmar" checks again,
    // sends nothing and says the outcome is still unknown.
    const QString desconhecido[] = {QString::fromUtf8("não foi possível saber se o termo de pagamento foi gravado"),
                                    QString::fromUtf8("ainda não é conhecido (o termo de pagamento)")};
    for (int vez = 0; vez < 2; ++vez) {
        operador.clear();
        QTest::keyClick(prazo, Qt::Key_Return);
        EXPECT_TRUE(operador.last().contains(desconhecido[vez])) << vez << ": " << operador.last().toStdString();
        EXPECT_EQ(prazo->text(), "15");
    }
    operador.clear();
    QTest::keyClick(prazo, Qt::Key_Return);
    EXPECT_TRUE(operador.last().contains("A resposta do servidor se perdeu")) << operador.last().toStdString();
    EXPECT_EQ(db.callsWith(termo).size(), 1u);
    EXPECT_EQ(modelo(f, "GradePagamentos")->rowCount(), 1);
    EXPECT_TRUE(prazo->text().isEmpty());
}

// A special price confirmed as the list holds it ("Alterar" on its row, then
// "Confirmar") after another workstation set another on the server: the list
// is no judge of what the server holds, so the price shown is sent and the
// server holds it. A new value that never reached the server is read back from
// the row and found not written.
TEST_F(TermosRespostaPerdida, OPrecoEspecialDaListaEEnviadoContraOQueOServidorTem)
{
    servidorBase();
    const QVariantMap linha{{"CLICOD", 20}, {"EMPPRO", 2}, {"CODPRO", 200}, {"VALPRO", 4.5}, {"VALAVI", QVariant()}, {"OBS", QVariant()}};
    precos({linha});
    db.on("and PRODCODBARRA=").row({"PRODUTO", "PRODNOME", "PRODPRECVEND", "PRODCODBARRA"}, {200, "PINCEL", "6", "555"});
    TFCadClie f;
    abrir(f);
    f.PageControl1->setCurrentWidget(f.TSParametros);
    auto* grade = w<Grade>(f, "GradePrecos");
    ASSERT_EQ(grade->modelo()->rowCount(), 1);
    // Another workstation sets 6,00; this list still shows 4,50.
    QVariantMap outra = linha;
    outra["VALPRO"] = 6.0;
    servidor->tabela("CLIENTE_PRECO", {"CLICOD", "EMPPRO", "CODPRO", "VALPRO", "VALAVI", "OBS"}, {}, {outra});
    auto alterar = [&] {
        const QRect r = grade->botaoRetangulo(0, TCadClieTermos::PrecoEmpresa, 1);
        QTest::mouseClick(grade->tabela()->viewport(), Qt::LeftButton, {}, r.center());
    };
    alterar();
    QTest::mouseClick(w<QPushButton>(f, "BPrecoConfirmar"), Qt::LeftButton);
    EXPECT_EQ(db.callsWith("INSERT INTO CLIENTE_PRECO").size(), 1u) << operador.texts().join(" | ").toStdString();
    EXPECT_EQ(Money::fromVariant(linhasDe("CLIENTE_PRECO").at(0)["VALPRO"]), Money::fromString(QStringLiteral("4.5")));

    db.on("INSERT INTO CLIENTE_PRECO").dropped("HYT00");
    alterar();
    auto* valor = w<ValorEdit>(f, "EditValorTabelado");
    valor->selectAll();
    QTest::keyClicks(valor, "5");
    operador.clear();
    QTest::mouseClick(w<QPushButton>(f, "BPrecoConfirmar"), Qt::LeftButton);
    EXPECT_EQ(db.callsWith("INSERT INTO CLIENTE_PRECO").size(), 2u);
    EXPECT_TRUE(contou("não foi gravado")) << operador.texts().join(" | ").toStdString();
    EXPECT_EQ(Money::fromVariant(grade->modelo()->valor(0, TCadClieTermos::PrecoValor)), Money::fromString(QStringLiteral("4.5")));
}

// A payment term changed in its list to what another workstation already set
// on the server is judged against the server, not the list first read:
// nothing is sent and the operator is told. Changed to another value, it is
// sent and the server holds it.
TEST_F(TermosRespostaPerdida, OTermoAlteradoNaListaEJulgadoNoServidor)
{
    servidorBase();
    const QVariantMap termo{{"CLIECODIGO", 20}, {"CODPAG", 1}, {"DIAPAG", 10}, {"PRASOP", 30}, {"FORPAG", 1}, {"TIPFAT", 2}, {"CONDPAG", 30}};
    pagamentos({termo});
    TFCadClie f;
    abrir(f);
    f.PageControl1->setCurrentWidget(f.TSParametros);
    ASSERT_EQ(modelo(f, "GradePagamentos")->valor(0, 0).toString(), "10");
    // Another workstation sets day 25; this list still shows 10.
    QVariantMap outro = termo;
    outro["DIAPAG"] = 25;
    servidor->tabela("CLIENTE_PAG", servidor->inicio().at("CLIENTE_PAG").colunas, {}, {outro});
    auto alterar = [&](const char* dia) {
        CelulaDigitar(tabela(f, "GradePagamentos"), 0, 0, dia);
        w<QLineEdit>(f, "EditDiaFechamento")->setFocus(Qt::TabFocusReason);   // leaving the list writes it
    };
    alterar("25");
    EXPECT_TRUE(db.callsWith("UPDATE CLIENTE_PAG").empty());
    EXPECT_TRUE(contou("A alteração do termo de pagamento já está assim no servidor: nada foi alterado.")) << operador.texts().join(" | ").toStdString();
    operador.clear();
    alterar("12");
    EXPECT_EQ(db.callsWith("UPDATE CLIENTE_PAG").size(), 1u) << operador.texts().join(" | ").toStdString();
    EXPECT_EQ(linhasDe("CLIENTE_PAG").at(0)["DIAPAG"].toInt(), 12);
}

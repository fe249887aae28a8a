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

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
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

class TermosRespostaPerdida : public CadClieAlterar {
public:
    using CadClieBase::db;
    using CadClieBase::operador;
    Falha falha = Falha::Perdida;
    bool conferenciaFalhou = false;

    void SetUp() override
    {
        CadClieAlterar::SetUp();
        ImpParamReiniciar();
    }
    void servidorBase()
    {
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
    // A read-back: in `ConferenciaFalhou` the first one after `escrita`
    // committed fails as the link does.
    void conferencia(const char* trecho, const QString& escrita, const QString& coluna, std::function<Linhas()> linhas)
    {
        db.on(trecho).reply([this, escrita, coluna, linhas](const FakeCall&) {
            FakeAnswer a;
            if (falha == Falha::ConferenciaFalhou && !conferenciaFalhou && db.committed(escrita) > 0) {
                conferenciaFalhou = true;
                a.error = "Communication link failure";
                return a;
            }
            a.columns = {coluna};
            a.rows = linhas();
            return a;
        });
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
};

QTableView* tabela(TFCadClie& f, const char* grade) { return w<Grade>(f, grade)->tabela(); }
TabelaModelo* modelo(TFCadClie& f, const char* grade) { return w<Grade>(f, grade)->modelo(); }

const QStringList kPagamento{"CLIECODIGO", "CODPAG", "DIAPAG", "PRASOP", "FORPAG", "TIPFAT", "CONDPAG"};
const QStringList kPreco{"LOJA", "PRODCODBARRA", "PRODNOME", "VALPRO", "OBS", "CODPRO", "EMPPRO"};
const QStringList kConsulta{"IDCONSULT", "VALIDADE", "DATACONS", "HISTORICO", "TIPO", "RESULT", "USUARIO", "USUALT", "RESULTADO"};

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
             auto linhas = [&t, termo] {
                 Linhas l;
                 for (int i = 1; i <= t.feitas(termo); ++i) l.push_back({20, i, 30, 15, 2, 2, 30});
                 return l;
             };
             t.lista("From CLIENTE_PAG Where CLIECODIGO", kPagamento, linhas);
             t.conferencia("SELECT CODPAG FROM CLIENTE_PAG WHERE", termo, "CODPAG", [&t, termo] {
                 Linhas l;
                 for (int i = 1; i <= t.feitas(termo); ++i) l.push_back({i});
                 return l;
             });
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
             auto dia = [&t, termoAlterado] { return t.feitas(termoAlterado) > 0 ? 25 : 10; };
             t.lista("From CLIENTE_PAG Where CLIECODIGO", kPagamento, [dia] { return Linhas{{20, 1, dia(), 30, 1, 2, 30}}; });
             t.conferencia("SELECT CODPAG FROM CLIENTE_PAG WHERE", termoAlterado, "CODPAG",
                           [dia] { return dia() == 25 ? Linhas{{1}} : Linhas{}; });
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
             auto linhas = [&t, termoExcluido] { return t.feitas(termoExcluido) > 0 ? Linhas{} : Linhas{{20, 1, 10, 30, 1, 2, 30}}; };
             t.lista("From CLIENTE_PAG Where CLIECODIGO", kPagamento, linhas);
             t.conferencia("SELECT CODPAG FROM CLIENTE_PAG WHERE", termoExcluido, "CODPAG",
                           [linhas] { return linhas().empty() ? Linhas{} : Linhas{{1}}; });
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
             auto feita = [&t, preco] { return t.feitas(preco) > 0; };
             t.lista("from CLIENTE_PRECO C", kPreco, [feita] { return feita() ? Linhas{{"Todas", "789", "TINTA", "85.5", "", 157, 0}} : Linhas{}; });
             t.conferencia("SELECT CODPRO FROM CLIENTE_PRECO WHERE", preco, "CODPRO", [feita] { return feita() ? Linhas{{157}} : Linhas{}; });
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
         [](TermosRespostaPerdida&, TFCadClie& f) {
             EXPECT_EQ(modelo(f, "GradePrecos")->rowCount(), 1);
             EXPECT_TRUE(w<QLineEdit>(f, "EditPrecoEspecial")->text().isEmpty());
         }},
        {"a special price deleted", precoExcluido,
         [precoExcluido](TermosRespostaPerdida& t) {
             auto feita = [&t, precoExcluido] { return t.feitas(precoExcluido) > 0; };
             t.lista("from CLIENTE_PRECO C", kPreco, [feita] { return feita() ? Linhas{} : Linhas{{"LOJA 2", "555", "PINCEL", "4.5", "", 200, 2}}; });
             t.conferencia("SELECT CODPRO FROM CLIENTE_PRECO WHERE", precoExcluido, "CODPRO",
                           [feita] { return feita() ? Linhas{} : Linhas{{200}}; });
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
         [](TermosRespostaPerdida&, TFCadClie& f) { EXPECT_EQ(modelo(f, "GradePrecos")->rowCount(), 0); }},
        {"a new preference", preferencia,
         [preferencia](TermosRespostaPerdida& t) {
             auto feita = [&t, preferencia] { return t.feitas(preferencia) > 0; };
             t.lista("From CLIENTE_PREFERENCIAS Where", {"CLICOD", "CODPRE", "VALAR", "ATIVO", "TIPO"},
                     [feita] { return feita() ? Linhas{{20, 3, "2", "S", "P"}} : Linhas{}; });
             t.conferencia("SELECT CODPRE FROM CLIENTE_PREFERENCIAS WHERE", preferencia, "CODPRE",
                           [feita] { return feita() ? Linhas{{3}} : Linhas{}; });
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
             auto feita = [&t, consulta] { return t.feitas(consulta) > 0; };
             const QDate validade = QDate::currentDate().addDays(90);
             t.db.proc(consulta).outputs({{"COD", 32}});
             t.lista("From CLIENTE_CONSULTA C", kConsulta, [feita, validade] {
                 return feita() ? Linhas{{32, validade, QDate::currentDate(), "", "SCPC", "N", "ANA", 0, "Nada Consta"}} : Linhas{};
             });
             t.conferencia("SELECT IDCONSULT FROM CLIENTE_CONSULTA WHERE", consulta, "IDCONSULT",
                           [feita] { return feita() ? Linhas{{32}} : Linhas{}; });
             t.falhar(t.db.proc(consulta));
         },
         [](TermosRespostaPerdida&, TFCadClie& f) {
             f.PageControl1->setCurrentWidget(f.TSConsultas);
             auto* confirmar = w<QPushButton>(f, "SBSalCons");
             if (!confirmar->isEnabled() && modelo(f, "cxGrid10")->rowCount() == 0)
                 QTest::mouseClick(w<QPushButton>(f, "SBIncCons"), Qt::LeftButton);
             QTest::mouseClick(confirmar, Qt::LeftButton);
         },
         [](TermosRespostaPerdida&, TFCadClie& f) {
             EXPECT_EQ(modelo(f, "cxGrid10")->rowCount(), 1);
             EXPECT_FALSE(w<QPushButton>(f, "SBSalCons")->isEnabled());
         }},
        {"a credit consultation deleted", consulta,
         [consulta](TermosRespostaPerdida& t) {
             auto feita = [&t, consulta] { return t.feitas(consulta) > 0; };
             t.lista("From CLIENTE_CONSULTA C", kConsulta, [feita] {
                 return feita() ? Linhas{} : Linhas{{31, QDate(2026, 9, 1), QDate(2026, 6, 1), "nada", "SCPC", "N", "ANA", 0, "Nada Consta"}};
             });
             t.conferencia("SELECT IDCONSULT FROM CLIENTE_CONSULTA WHERE", consulta, "IDCONSULT",
                           [feita] { return feita() ? Linhas{} : Linhas{{31}}; });
             t.falhar(t.db.proc(consulta));
         },
         [](TermosRespostaPerdida& t, TFCadClie& f) {
             f.PageControl1->setCurrentWidget(f.TSConsultas);
             t.operador.setDefaultAnswer(true);
             QTest::mouseClick(w<QPushButton>(f, "SBExcCons"), Qt::LeftButton);
         },
         [](TermosRespostaPerdida&, TFCadClie& f) { EXPECT_EQ(modelo(f, "cxGrid10")->rowCount(), 0); }},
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
            conferenciaFalhou = false;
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
            EXPECT_EQ(feitas(c.escrita), 1);
            const bool repetida = x == Falha::Caiu || x == Falha::Recusada;
            EXPECT_EQ(enviadas(c.escrita), repetida ? 2u : 1u);
            c.conferir(*this, f);
            f.reject();
        }
}

// A new payment term whose answer was lost while the server stays unreadable:
// each "Confirmar" reads it back first and sends nothing, telling the operator
// that it cannot be known yet, until the server answers and shows it there.
TEST_F(TermosRespostaPerdida, UmTermoDeDesfechoDesconhecidoSoSeConfereAteOServidorResponder)
{
    servidorBase();
    const QString termo = QStringLiteral("INSERT INTO CLIENTE_PAG");
    int falhas = 2;   // read-backs after the write that fail
    lista("From CLIENTE_PAG Where CLIECODIGO", kPagamento,
          [this, termo] { return feitas(termo) ? Linhas{{20, 1, 30, 15, 2, 2, 30}} : Linhas{}; });
    db.on("SELECT CODPAG FROM CLIENTE_PAG WHERE").reply([this, termo, &falhas](const FakeCall&) {
        FakeAnswer a;
        if (feitas(termo) && falhas > 0) {
            --falhas;
            a.error = "Communication link failure";
            return a;
        }
        a.columns = {"CODPAG"};
        if (feitas(termo)) a.rows = {{1}};
        return a;
    });
    db.on(termo).lost().once();
    TFCadClie f;
    abrir(f);
    f.PageControl1->setCurrentWidget(f.TSParametros);
    auto* prazo = w<QLineEdit>(f, "EditPrazo");
    QTest::keyClicks(w<QLineEdit>(f, "EditDiaFechamento"), "30");
    QTest::keyClicks(prazo, "15");
    w<QComboBox>(f, "CBFormaPagto")->setEditText("BOLETO");
    w<QComboBox>(f, "CBCondPagto")->setCurrentIndex(0);
    // The first time the read-back fails; the next "Confirmar" reads back
    // again, sends nothing and says the outcome is still unknown.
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

#pragma once
// The product form on the fake database, as the product search opens it: the
// company settings, the rights, the placeholder and the lists, and helpers that
// open the form and type into its real widgets. Shared by the form's tests.
#include "core/Sessao.h"
#include "core/UCadGeral.h"
#include "core/UDM1.h"
#include "platform/db/Pendencia.h"
#include "platform/paths/Paths.h"
#include "platform/widgets/ValorEdit.h"
#include "products/UCadProd.h"
#include "products/UPesqProd.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/Relogio.h"
#include "ProdutoColunas.h"

#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

inline const QStringList kChaves = {"INCMAS", "VLRPLOJA", "EstoqEmp", "PESFULL", "VISIESTOQ", "VISIMOST", "INFQTD", "ESTOQAT",
                             "PESPROSUB", "INFOVEND", "RELACPRO", "FOTOPROD", "CAMPOSET", "TIPPESQ", "ESTCOR", "QUANTDEP",
                             "DEPOSITO", "PESQCLIK"};
inline const QStringList kColunas = {"PRODUTO", "PRODCODBARRA", "PRODNOME", "PRODFOTO", "QUANT", "STAT"};

inline const QStringList kParametros = {"DEPOSITO", "PIMPOST", "GERACODBARRA", "TRIBUT", "COR", "COMISS", "COMPOS", "APLICA",
                                 "DESRED", "SIMILSN", "FABRSN", "FATORC", "MARGVEND", "FVVMEDCUT", "TABMONTSN", "COLECAOSN",
                                 "TAB1NOME", "TAB2NOME", "TAB3NOME", "TAB4NOME", "PRECENTPERCA", "DESCCAMPCOR", "COLECAO",
                                 "CASDEC", "LANCESTOQ"};

// The lost-answer cases of one write on the product form: those of
// PerdaCasos and the read-back failing on the next move too.
inline std::vector<PerdaCaso> CadProdPerdas()
{
    std::vector<PerdaCaso> casos(std::begin(PerdaCasos), std::end(PerdaCasos));
    casos.push_back({"committed, read-back fails twice", true, true, PerdaDesfecho::Incerta, false, true});
    casos.push_back({"dropped, read-back fails twice", false, true, PerdaDesfecho::Incerta, false, true});
    return casos;
}

// The fate of a server model's next write, taken from a case: answered,
// committed with its answer lost, or dropped before it commits. The read-back's
// failures are armed on `leitura`.
struct PerdaProxima {
    enum class Tipo { Nenhuma, Perdida, Caiu } tipo = Tipo::Nenhuma;
    void armar(FakeDatabase& db, const PerdaCaso& c, const QString& leitura)
    {
        tipo = c.commitou ? Tipo::Perdida : Tipo::Caiu;
        if (!c.conferenciaFalha) return;
        // The outcome is the token's: its check fails, not a read of the rows.
        (void)leitura;
        FakeRule& r = db.on(kChecagemToken).dropped();
        if (c.conferenciaFalhaDeNovo) r.then().dropped();
        r.once();
    }
    // Whether the write reaches the server's rows.
    bool grava() const { return tipo != Tipo::Caiu; }
    // The write's answer as its fate has it; the fate is spent.
    FakeAnswer responder(FakeAnswer a)
    {
        if (tipo != Tipo::Nenhuma) {
            a.linkState = QStringLiteral("08S01");
            a.lostAfterCommit = tipo == Tipo::Perdida;
        }
        tipo = Tipo::Nenhuma;
        return a;
    }
};

inline QString golden(const char* nome)
{
    QFile f(QStringLiteral(BALCAO_GOLDEN_DIR "/") + QString::fromLatin1(nome));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
    return QString::fromUtf8(f.readAll());
}

class CadProdTela : public ::testing::Test {
public:
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    QTemporaryDir pasta;
    std::map<QString, QVariant> parametros;

    void SetUp() override
    {
        DM1 = &dm;
        CadProdSessaoPreparar(pasta.path());
        parametros = {{"DEPOSITO", 2}, {"PIMPOST", 0}, {"GERACODBARRA", "N"}, {"TRIBUT", "S"}, {"COR", "N"}, {"COMISS", "N"},
                      {"COMPOS", "N"}, {"APLICA", "N"}, {"DESRED", "N"}, {"SIMILSN", "N"}, {"FABRSN", "S"}, {"FATORC", "N"},
                      {"MARGVEND", "P"}, {"FVVMEDCUT", "M"}, {"TABMONTSN", "N"}, {"COLECAOSN", "N"}, {"TAB1NOME", "Vlr. Venda"},
                      {"TAB2NOME", ""}, {"TAB3NOME", ""}, {"TAB4NOME", ""}, {"PRECENTPERCA", "N"}, {"DESCCAMPCOR", "Cor"},
                      {"COLECAO", QString::fromUtf8("Coleção")}, {"CASDEC", 2}, {"LANCESTOQ", "S"}};
        db.on("USUACESSA = 'S'").row({"INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT", "USUACESSA"},
                                                                           {"S", "S", "N", "N", "S"});
        db.proc("SP_PRODUTO_INCLUIR").outputs({{"PRO", 5501}});
        db.on("/*marca*/ ISNULL(MAX(PRODUTO),0) M FROM PRODUTO").row({"M"}, {5500});
        db.on("Select GRUPNOME from GRUPO").rows({"GRUPNOME"}, {{"FERRAGENS"}, {"TINTAS"}});
        db.on("Select SUBGNOME from SUBGRUPO").rows({"SUBGNOME"}, {{"LATEX"}});
        db.on("Select FABRNOME from FABRICANTE").rows({"FABRNOME"}, {{"SUVINIL"}});
        db.on("Select UNIDNOME from UNIDADE").rows({"UNIDNOME"}, {{"UN"}, {"LT"}});
        db.on("Select GRUPO from GRUPO Where GRUPNOME=").row({"GRUPO"}, {4});
        db.on("Select SUBGRUPO from SUBGRUPO Where").row({"SUBGRUPO"}, {2});
        db.on("Select FABRICANTE from FABRICANTE Where").row({"FABRICANTE"}, {9});
        db.on("Select UNIDADE from UNIDADE Where").row({"UNIDADE"}, {"UN"});
        db.on("From PRODUTO Where PRODUTO<>").rows({"PRODUTO", "PRODNOME", "PRODATIV", "PRODCODBARRA"});
        // The placeholder as the server makes it.
        placeholder({});
        db.proc("SP_CONTAGEM_ESTOQUE").outputs({{"CHE", "S"}, {"MEN", ""}});
    }
    void TearDown() override { DM1 = nullptr; }

    // The product row as the load reads it; the placeholder as the server makes it, with changes.
    void placeholder(const std::map<QString, QVariant>& mudar)
    {
        const QStringList& colunas = kProdutoCargaColunas;
        std::map<QString, QVariant> v = {{"TIPOCAD", 1}, {"PRODMOEDA", 1}, {"MOEDA", "Reais"}, {"CBV", 1}, {"CBC", 1},
                                         {"EMP", 3}, {"EMPFANTASIA", "LOJA 3"}, {"EMBALAGE", 1}, {"TINTOMETRIA", "N"},
                                         {"EUC_TIP", "N"}};
        for (const char* c : {"FORALINHA", "ATUALTABELFORN", "DESCRVARISN", "TRAVDEVOL", "WEBPAG", "INFOQTDV"}) v[c] = "N";
        for (const char* c : {"GRUPO", "SUBGRUPO", "FABRICANTE", "COR", "COMISS", "CODMONTAG", "CODCOLECAO"}) v[c] = 0;
        for (const auto& [k, x] : mudar) v[k] = x;
        QVariantList linha;
        for (const QString& c : colunas) linha << (v.count(c) ? v.at(c) : QVariant(QString()));
        db.on("From PRODUTO P").row(colunas, linha);
    }

    // The product's row as the server holds it: the placeholder's until a
    // document commits, then every column the last committed document set
    // (as sp_produto_json writes them), answered to any read of the row.
    // `guardar` changes a document's row the way a server might keep it.
    void produtoNoServidor(std::function<void(QVariantMap&)> guardar = {})
    {
        db.on(QRegularExpression("^SELECT .* FROM PRODUTO WHERE PRODUTO=\\?$")).reply([this, guardar](const FakeCall& c) {
            QVariantMap linha;
            for (const FakeCall& d : db.callsWith("exec sp_produto_json")) {
                if (db.committed(d.sql) == 0) continue;
                // The document, past the save's condition in front of it.
                QString texto = d.sql.mid(d.sql.indexOf("exec sp_produto_json '") + 22);
                texto = texto.left(texto.lastIndexOf("',")).replace("''", "'");
                const QJsonObject o = QJsonDocument::fromJson(texto.toUtf8()).object();
                const std::map<QString, QString> outros = {{"valt2", "VALTAB2"}, {"euc_embala", "EUC_EMBA"}, {"euc_pro", "EUC_PROD"}};
                linha.clear();
                for (auto i = o.begin(); i != o.end(); ++i) {
                    const auto x = outros.find(i.key());
                    linha.insert(x != outros.end() ? x->second : i.key().toUpper(), i.value().toVariant());
                }
                if (guardar) guardar(linha);
            }
            FakeAnswer a;
            const QString lista = c.sql.mid(7, c.sql.indexOf(" FROM ") - 7).remove("/*conferencia*/ ");
            QVariantList valores;
            for (const QString& coluna : lista.split(',')) {
                a.columns << coluna.trimmed();
                valores << linha.value(coluna.trimmed());
            }
            a.rows = {valores};
            return a;
        });
    }

    void configurar()
    {
        QVariantList v;
        for (const QString& c : kParametros) v << parametros.at(c);
        db.on("left join PARAMPROG_PRODUTO").row(kParametros, v);
    }
    // Shows the form and waits for its load.
    // A case of a table starts over: no calls, rules, messages or pending writes.
    void recomecar()
    {
        db.clearCalls();
        db.clearRules();
        operador.clear();
        Db::PendentesLimpar();
        CadProdReiniciar();
        SetUp();
    }
    void abrir(TFCadProd& f)
    {
        configurar();
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        TimerDisparar(&f.TIniciar);   // the load, a tenth of a second after the show
        ASSERT_TRUE(QTest::qWaitFor([&f] { return f.cxPageControl1->isEnabled(); }));
    }
    void escolher(QComboBox* c, const QString& nome)
    {
        c->setFocus();
        c->lineEdit()->selectAll();
        QTest::keyClicks(c, nome);
    }
    void preencher(TFCadProd& f)
    {
        f.cxTextEdit2->setFocus();
        QTest::keyClicks(f.cxTextEdit2, "7891000");
        f.cxTextEdit5->setFocus();
        QTest::keyClicks(f.cxTextEdit5, QString::fromUtf8("TINTA D'ÁGUA \"PREMIUM\""));
        escolher(f.cxComboBox12, "UN");
        escolher(f.cxComboBox14, "UN");
        escolher(f.cxComboBox4, "TINTAS");
        escolher(f.cxComboBox5, "LATEX");
        escolher(f.cxComboBox8, "SUVINIL");
        f.cxCurrencyEdit32->setFocus();
        f.cxCurrencyEdit32->selectAll();
        QTest::keyClicks(f.cxCurrencyEdit32, "2075,50");
        f.cxCurrencyEdit12->setFocus();
        f.cxCurrencyEdit12->selectAll();
        QTest::keyClicks(f.cxCurrencyEdit12, "3");
    }
    QString documento() const
    {
        // The document's statement alone, past the save's condition in front of it.
        const auto c = db.callsWith("exec sp_produto_json");
        return c.empty() ? QString() : c.back().sql.mid(c.back().sql.indexOf("exec sp_produto_json")).section('\n', 0, 0);
    }
    bool excluido(int produto) const
    {
        return !db.callsWith("Delete from PRODUTO Where PRODUTO = " + QString::number(produto)).empty();
    }
};


// The product record with a second workstation on the same database: F10
// never overwrites what another workstation saved since the form read the
// product, also when that save came between a lost answer and this F10.
#include "VarreduraProdutoMundo.h"
#include "tests/support/RespostaPerdida.h"

#include <QLabel>

namespace {

// Product 101 as the server holds it, with another workstation's change.
void OutraEstacaoGrava(MundoProduto& m, const QVariantMap& mudanca)
{
    QVariantMap p = MundoProduto::guardado();
    p.insert(mudanca);
    m.modelo.tabela("PRODUTO", kVpCarga + QStringList{"PRODUTO", "USUALT", "USUCOD", "PRODATIV"}, {}, {p});
}

QVariantMap Produto101(const MundoProduto& m)
{
    const VpTabelas t = m.modelo.estado();
    for (const QVariantMap& l : t.at("PRODUTO").linhas)
        if (l["PRODUTO"].toLongLong() == 101) return l;
    return {};
}

}  // namespace

TEST(CadProdOutraEstacao, OProdutoGravadoEmOutraEstacaoNuncaESobrescritoPeloF10)
{
    struct Caso {
        const char* nome;
        QVariantMap mudanca;     // what the other workstation saved
        bool respostaPerdida;    // this F10's first document dropped, its answer lost, before the other save
    };
    const Caso casos[] = {
        {"the same product saved elsewhere", {{"PRODNOME", "TINTA ACRILICA FOSCA"}}, false},
        {"its price changed elsewhere", {{"PRODPRECVEND", "12.00"}}, false},
        {"saved elsewhere between a lost answer and F10", {{"PRODNOME", "TINTA ACRILICA FOSCA"}}, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir pasta;
        const Varredura::Diario diario;
        MundoProduto m(false, pasta.path());
        m.abrir();   // product 101 read, 20,00 typed
        if (c.respostaPerdida) {
            m.banco.on("exec sp_produto_json").dropped().once();
            m.gravar();
            ASSERT_TRUE(m.f->isVisible());
            EXPECT_EQ(Money::fromVariant(Produto101(m)["PRODPRECVEND"]), Money(10));
        }
        OutraEstacaoGrava(m, c.mudanca);
        const QVariantMap outra = Produto101(m);
        m.op.clear();
        m.gravar();

        // Nothing of this F10 landed over the other save; the operator is told and sees the server's product.
        EXPECT_EQ(Produto101(m), outra);
        EXPECT_TRUE(m.op.last().contains(QString::fromUtf8("alterado em outra estação"))) << m.op.texts().join('\n').toStdString();
        ASSERT_TRUE(m.f->isVisible());
        EXPECT_EQ(m.f->cxTextEdit5->text(), outra["PRODNOME"].toString());
        EXPECT_EQ(m.f->cxCurrencyEdit32->valor(), Money::fromVariant(outra["PRODPRECVEND"]));
        const FakeCall documento = m.banco.callsWith("exec sp_produto_json").back();
        EXPECT_TRUE(documento.contains("PRODUTO WITH (UPDLOCK, HOLDLOCK) WHERE PRODUTO=101 AND PRODNOME<>'TINTA ACRILICA')"))
            << documento.sql.toStdString();

        // The operator decides: the price again, over the product as the server has it now.
        m.digitar(m.f->cxCurrencyEdit32, "20,00");
        m.gravar();
        EXPECT_FALSE(m.f->isVisible()) << m.op.texts().join('\n').toStdString();
        EXPECT_EQ(Money::fromVariant(Produto101(m)["PRODPRECVEND"]), Money(20));
        EXPECT_EQ(Produto101(m)["PRODNOME"], outra["PRODNOME"]);
    }
}

// Nobody else saved: F10 goes through with the document as the form has it.
TEST(CadProdOutraEstacao, SemOutraEstacaoOF10Grava)
{
    QTemporaryDir pasta;
    const Varredura::Diario diario;
    MundoProduto m(false, pasta.path());
    m.percorrer();
    EXPECT_FALSE(m.f->isVisible()) << m.op.texts().join('\n').toStdString();
    EXPECT_EQ(Money::fromVariant(Produto101(m)["PRODPRECVEND"]), Money(20));
    EXPECT_FALSE(m.op.texts().join('\n').contains(QString::fromUtf8("outra estação")));
}

// Another workstation saves the product after this F10's document lost its
// answer and before the outcome check: the outcome is still this document's
// own (its token), never read from a row the other save changed. Committed,
// the save is told written and finishes, the other save staying over it;
// dropped, the operator is told nothing was written and the next F10 is
// refused over the other save, never written over it.
TEST(CadProdOutraEstacao, OutraEstacaoEntreARespostaPerdidaEAConferenciaNaoDecideODesfecho)
{
    for (const bool commitou : {true, false}) {
        SCOPED_TRACE(commitou ? "document committed, answer lost" : "document dropped before its commit");
        QTemporaryDir pasta;
        const Varredura::Diario diario;
        MundoProduto m(false, pasta.path());
        m.abrir();   // product 101 read, 20,00 typed
        int escritas = 0;
        for (const FakeCall& c : m.banco.calls()) escritas += m.modelo.escreve(c) ? 1 : 0;
        // Just after the document, whether the server kept it: before its outcome check.
        m.modelo.outraEstacao(escritas + 1, [](VpTabelas& t, const FakeCall&) {
            t["PRODUTO"].alterar([](const QVariantMap& l) { return l["PRODUTO"].toLongLong() == 101; },
                                 {{"PRODNOME", "TINTA ACRILICA FOSCA"}});
        });
        FakeRule& documento = m.banco.on("exec sp_produto_json");
        (commitou ? documento.lost() : documento.dropped(QStringLiteral("HYT00"))).once();
        m.gravar();
        const QString dito = m.op.texts().join('\n');
        EXPECT_FALSE(m.banco.callsWith(kChecagemToken).empty());
        EXPECT_EQ(Produto101(m)["PRODNOME"].toString(), "TINTA ACRILICA FOSCA");
        if (commitou) {
            EXPECT_TRUE(dito.contains(QString::fromUtf8("mostra que o produto foi gravado"))) << dito.toStdString();
            EXPECT_FALSE(m.f->isVisible()) << dito.toStdString();
            EXPECT_EQ(Money::fromVariant(Produto101(m)["PRODPRECVEND"]), Money(20));
            EXPECT_EQ(m.banco.callsWith("exec sp_produto_json").size(), 1u);
            continue;
        }
        EXPECT_TRUE(dito.contains(QString::fromUtf8("não foi gravado"))) << dito.toStdString();
        ASSERT_TRUE(m.f->isVisible());
        m.op.clear();
        m.gravar();
        EXPECT_TRUE(m.op.last().contains(QString::fromUtf8("alterado em outra estação"))) << m.op.texts().join('\n').toStdString();
        EXPECT_EQ(Produto101(m)["PRODNOME"].toString(), "TINTA ACRILICA FOSCA");
        EXPECT_EQ(Money::fromVariant(Produto101(m)["PRODPRECVEND"]), Money(10));
        EXPECT_EQ(m.f->cxTextEdit5->text(), "TINTA ACRILICA FOSCA");
    }
}

// Every column the document writes is compared as read, the twenty it once
// wrote uncompared among them: another workstation marks the product out of
// line, changes its currency, its tinting or its package while this form is
// open; this one's F10 with a new price is refused, the other's value stays.
TEST(CadProdOutraEstacao, CadaColunaQueODocumentoGravaGravadaEmOutraEstacaoNaoESobrescrita)
{
    const std::pair<const char*, QVariant> colunas[] = {
        {"ATLICAC", "USO EXTERNO"}, {"EMP", 5},         {"FORALINHA", "S"},    {"ATUALTABELFORN", "S"}, {"DESCRVARISN", "S"},
        {"TRAVDEVOL", "S"},         {"WEBPAG", "S"},    {"INFOQTDV", "S"},     {"PRODMOEDA", 2},        {"EMBALAGE", 6},
        {"TINTOMETRIA", "B"},       {"EUC_TIP", "C"},   {"MEDIDA", "18"},      {"BASE", "A"},           {"PRODTNOME", "ACRILICO"},
        {"CORANTE", "AZUL"},        {"EUC_EMBA", "3.6"}, {"EUC_BASE", "B"},    {"EUC_PROD", "E100"},    {"EUC_CORANT", "7"}};
    for (const auto& [coluna, valor] : colunas) {
        SCOPED_TRACE(coluna);
        QTemporaryDir pasta;
        const Varredura::Diario diario;
        MundoProduto m(false, pasta.path());
        m.abrir();   // product 101 read, 20,00 typed
        OutraEstacaoGrava(m, {{QLatin1String(coluna), valor}});
        m.gravar();
        EXPECT_EQ(Produto101(m)[QLatin1String(coluna)], valor);
        EXPECT_EQ(Money::fromVariant(Produto101(m)["PRODPRECVEND"]), Money(10));
        EXPECT_TRUE(m.op.last().contains(QString::fromUtf8("alterado em outra estação"))) << m.op.texts().join('\n').toStdString();
        EXPECT_TRUE(m.f->isVisible());
    }
}

// This workstation's own document whose answer was lost and whose outcome
// check failed is settled at the next F10: committed, what the form read is
// what it set, so F10 with another price goes over it (never "alterado em
// outra estação"); dropped, over the product as first read.
TEST(CadProdOutraEstacao, OProprioDocumentoDeDesfechoDesconhecidoNaoEOutraEstacao)
{
    for (const bool commitou : {true, false}) {
        SCOPED_TRACE(commitou ? "committed, answer lost" : "dropped before its commit");
        QTemporaryDir pasta;
        const Varredura::Diario diario;
        MundoProduto m(false, pasta.path());
        m.abrir();   // product 101 read, 20,00 typed
        FakeRule& documento = m.banco.on("exec sp_produto_json");
        (commitou ? documento.lost() : documento.dropped(QStringLiteral("HYT00"))).once();
        m.banco.on(kChecagemToken).dropped().once();
        m.gravar();
        ASSERT_TRUE(m.f->isVisible());
        EXPECT_EQ(Money::fromVariant(Produto101(m)["PRODPRECVEND"]), Money(commitou ? 20 : 10));
        m.op.clear();
        m.digitar(m.f->cxCurrencyEdit32, "30,00");
        m.gravar();
        const QString dito = m.op.texts().join('\n');
        EXPECT_FALSE(dito.contains(QString::fromUtf8("outra estação"))) << dito.toStdString();
        EXPECT_FALSE(m.f->isVisible()) << dito.toStdString();
        EXPECT_EQ(Money::fromVariant(Produto101(m)["PRODPRECVEND"]), Money(30));
    }
}

// The form left open overnight after its own document's answer was lost and
// its check failed: F10 the next day with the same price finds that document
// written (a new attempt: told, nothing sent), and what the form read is what
// it set. F10 with another price goes over it, never told "outra estação";
// another workstation's rename in between is still refused and shown.
TEST(CadProdOutraEstacao, OProprioDocumentoAchadoNoDiaSeguinteEOQueOFormLeu)
{
    for (const bool outra : {false, true}) {
        SCOPED_TRACE(outra ? "renamed elsewhere after the morning's F10" : "no other workstation");
        QTemporaryDir pasta;
        const Varredura::Diario diario;
        MundoProduto m(false, pasta.path());
        m.abrir();   // product 101 read, 20,00 typed
        m.banco.on("exec sp_produto_json").lost().once();
        m.banco.on(kChecagemToken).dropped().once();
        m.gravar();
        ASSERT_TRUE(m.f->isVisible());

        const DiaSeguinte dia;
        m.op.clear();
        m.gravar();
        ASSERT_TRUE(m.op.texts().join('\n').contains("nada foi enviado agora")) << m.op.texts().join('\n').toStdString();
        ASSERT_EQ(m.banco.callsWith("exec sp_produto_json").size(), 1u);
        ASSERT_TRUE(m.f->isVisible());
        if (outra)
            m.outraAntesDaProxima([](VpTabelas& t, const FakeCall&) {
                t["PRODUTO"].alterar([](const QVariantMap& l) { return l["PRODUTO"].toLongLong() == 101; }, {{"PRODNOME", "TINTA ACRILICA FOSCA"}});
            });

        m.op.clear();
        m.digitar(m.f->cxCurrencyEdit32, "30,00");
        m.gravar();
        const QString dito = m.op.texts().join('\n');
        EXPECT_EQ(dito.contains(QString::fromUtf8("alterado em outra estação")), outra) << dito.toStdString();
        EXPECT_EQ(m.f->isVisible(), outra) << dito.toStdString();
        EXPECT_EQ(Money::fromVariant(Produto101(m)["PRODPRECVEND"]), Money(outra ? 20 : 30));
        EXPECT_EQ(Produto101(m)["PRODNOME"].toString(), outra ? "TINTA ACRILICA FOSCA" : "TINTA ACRILICA");
        if (outra) EXPECT_EQ(m.f->cxTextEdit5->text(), "TINTA ACRILICA FOSCA");
    }
}

// After its own document, what the form read is what that document set, never
// the row read again: another workstation's rename landing just after it
// (while the stamp's failure keeps the form open) is not taken for "as read",
// so the next F10 is refused over it instead of writing the old name back.
TEST(CadProdOutraEstacao, DepoisDoProprioDocumentoOLidoEOQueEleGravou)
{
    QTemporaryDir pasta;
    const Varredura::Diario diario;
    MundoProduto m(false, pasta.path());
    m.abrir();   // product 101 read, 20,00 typed
    int escritas = 0;
    for (const FakeCall& c : m.banco.calls()) escritas += m.modelo.escreve(c) ? 1 : 0;
    m.modelo.outraEstacao(escritas + 1, [](VpTabelas& t, const FakeCall&) {
        t["PRODUTO"].alterar([](const QVariantMap& l) { return l["PRODUTO"].toLongLong() == 101; }, {{"PRODNOME", "TINTA ACRILICA FOSCA"}});
    });
    m.banco.on("Update PRODUTO Set DATALTER=getdate()").error("Deadlock victim").once();
    m.gravar();
    ASSERT_TRUE(m.f->isVisible());
    EXPECT_EQ(Money::fromVariant(Produto101(m)["PRODPRECVEND"]), Money(20));
    EXPECT_EQ(Produto101(m)["PRODNOME"].toString(), "TINTA ACRILICA FOSCA");
    m.op.clear();
    m.gravar();
    EXPECT_EQ(Produto101(m)["PRODNOME"].toString(), "TINTA ACRILICA FOSCA");
    EXPECT_TRUE(m.op.last().contains(QString::fromUtf8("alterado em outra estação"))) << m.op.texts().join('\n').toStdString();
    ASSERT_TRUE(m.f->isVisible());
    EXPECT_EQ(m.f->cxTextEdit5->text(), "TINTA ACRILICA FOSCA");
}

// A new product's placeholder row is on the server from the opening on: a
// column another workstation changes there before F10 is not written over.
// F10 is refused and told, the placeholder stays this form's (no second one
// is made), the form shows the server's row, and the product typed again is
// saved with the other's value as now shown.
TEST(CadProdOutraEstacao, OPlaceholderDoProdutoNovoAlteradoEmOutraEstacaoNaoESobrescrito)
{
    struct Caso {
        const char* coluna;
        QVariant valor;
        QVariant gravado;   // what the product holds once typed again and saved
    };
    const Caso casos[] = {{"FORALINHA", "S", "S"}, {"PRODMOEDA", 2, 2}, {"CODINTERNO", "X-9", "X-9"}};
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.coluna);
        QTemporaryDir pasta;
        const Varredura::Diario diario;
        MundoProduto m(true, pasta.path());
        m.abrir();   // placeholder 102 made and read, the product typed
        ASSERT_EQ(m.f->Label2->text(), "102");
        const QString coluna = QLatin1String(k.coluna);
        const QVariant valor = k.valor;
        m.outraAntesDaProxima([coluna, valor](VpTabelas& t, const FakeCall&) {
            t["PRODUTO"].alterar([](const QVariantMap& l) { return l["PRODUTO"].toLongLong() == 102; }, {{coluna, valor}});
        });
        auto produto = [&m] {
            const VpTabelas t = m.modelo.estado();
            for (const QVariantMap& l : t.at("PRODUTO").linhas)
                if (l["PRODUTO"].toLongLong() == 102) return l;
            return QVariantMap{};
        };
        m.gravar();
        EXPECT_TRUE(m.op.last().contains(QString::fromUtf8("alterado em outra estação"))) << m.op.texts().join('\n').toStdString();
        ASSERT_TRUE(m.f->isVisible());
        EXPECT_EQ(produto()[coluna].toString(), k.valor.toString());
        EXPECT_EQ(produto()["PRODNOME"].toString(), "");
        EXPECT_EQ(m.f->Label2->text(), "102");
        EXPECT_EQ(m.banco.callsTo("SP_PRODUTO_INCLUIR").size(), 1u);

        m.op.clear();
        m.preencher();
        m.gravar();
        EXPECT_FALSE(m.f->isVisible()) << m.op.texts().join('\n').toStdString();
        EXPECT_EQ(produto()["PRODNOME"].toString(), QString::fromUtf8("TINTA D'ÁGUA"));
        EXPECT_EQ(produto()[coluna].toString(), k.gravado.toString());
    }
}

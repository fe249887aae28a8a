// The product record swept on the real form: a new product typed with its
// price and saved (F10), and a stored product's price changed and saved. Each
// write is lost, dropped or refused in turn, then the operator presses F10
// again, or closes the record and types it again in a new form.
#include "VarreduraProdutoMundo.h"
#include "tests/support/PassosEspera.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/VarreduraParada.h"
#include "core/PassosDevidos.h"
#include "platform/db/Gravacao.h"
#include "products/UCadProdPrecos.h"

#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iostream>

namespace {

// A new product's road also sets its price on a payment form ("Condição de
// Pagto") before F10: the row is written under the product at once.
struct MundoProdutoCondicao : MundoProduto {
    MundoProdutoCondicao(bool novoProduto, const QString& p) : MundoProduto(novoProduto, p)
    {
        const QStringList colunas = {"PROCOD", "FORPAG", "JURAPA", "TAXJUR", "JURAP2", "TAXESP", "PERENT"};
        modelo.tabela("PRODUTO_COND_PAG", colunas);
        // The upsert: the product's row of the payment form takes every value bound.
        modelo.escrita("INSERT INTO PRODUTO_COND_PAG(", [colunas](VpTabelas& t, const FakeCall& c) {
            QVariantMap l;
            for (int i = 0; i < colunas.size(); ++i) l[colunas[i]] = c.binds.value(i);
            auto chave = [&l](const QVariantMap& x) { return x["PROCOD"].toLongLong() == l["PROCOD"].toLongLong() && x["FORPAG"].toInt() == l["FORPAG"].toInt(); };
            if (t["PRODUTO_COND_PAG"].alterar(chave, l) == 0) t["PRODUTO_COND_PAG"].inserir(l);
        });
        // The unsaved product's rows go with its placeholder.
        modelo.escrita("Delete R from PRODUTO_RELACIONADOS", [](VpTabelas& t, const FakeCall& c) {
            const qint64 p = VpNumero(c, R"(Where PROCOD = (\d+))");
            t["PRODUTO_COND_PAG"].excluir([p](const QVariantMap& l) { return l["PROCOD"].toLongLong() == p; });
        });
        banco.on("FROM FORMA_PAGTO Order by").rows({"FORMPAG", "FORMPAGTIPO"}, {{1, "BOLETO"}, {2, "CARTAO"}});
        banco.on("FROM PRODUTO_COND_PAG INNER JOIN FORMA_PAGTO").reply([this, colunas](const FakeCall& c) {
            FakeAnswer a;
            a.columns = colunas + QStringList{"FORMPAGTIPO"};
            const VpTabelas t = modelo.estado();
            for (const QVariantMap& l : t.at("PRODUTO_COND_PAG").linhas)
                if (l["PROCOD"].toLongLong() == c.binds.value(0).toLongLong()) {
                    QVariantList r;
                    for (const QString& k : colunas) r << l.value(k);
                    r << (l["FORPAG"].toInt() == 1 ? "BOLETO" : "CARTAO");
                    a.rows.push_back(r);
                }
            return a;
        });
    }
    void aba(QWidget* pagina)
    {
        QTabBar* barra = f->cxPageControl1->tabBar();
        QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(f->cxPageControl1->indexOf(pagina)).center());
    }
    void condicao()
    {
        if (!f || !f->isVisible() || !f->cxPageControl1->isEnabled()) return;
        aba(f->cxTabSheet17);
        CadProdPrecos* p = f->Precos;
        p->cxLookupComboBox1->setFocus();
        QTest::keyClicks(p->cxLookupComboBox1, "CARTAO");
        p->cxSpinEdit1->setFocus();
        p->cxSpinEdit1->selectAll();
        QTest::keyClicks(p->cxSpinEdit1, "3");
        digitar(p->cxCurrencyEdit1, "2,5");
        QTest::mouseClick(p->BBConfirmar, Qt::LeftButton);
        aba(f->cxTabSheet1);
    }
    void percorrer() override
    {
        abrir();
        if (novo) condicao();
        gravar();
    }
    // A new move on the same product later: the record opened on it as the
    // search opens it (the new one by its barcode), its price changed, F10.
    void maisTarde(const char* preco)
    {
        precoMaisTarde = Money::fromString(QString::fromLatin1(preco).replace(u',', u'.'));
        f.reset();
        CadProdReiniciar();
        PesqProdReiniciar();
        const qint64 produto = produtoDaEstrada()["PRODUTO"].toLongLong();
        if (produto == 0 || !carregar(produto)) return;
        digitar(f->cxCurrencyEdit32, preco);
        QTest::keyClick(f->cxCurrencyEdit32, Qt::Key_F10);
    }
    // The price the later move typed (zero: none), and whether the server holds it.
    Money precoMaisTarde;
    bool precoMaisTardeGravado() const { return Money::fromVariant(produtoDaEstrada()["PRODPRECVEND"]) == precoMaisTarde; }
    // The road's product as the server holds it (empty: none).
    QVariantMap produtoDaEstrada() const
    {
        const VpTabelas t = modelo.estado();
        for (const QVariantMap& l : t.at("PRODUTO").linhas)
            if (novo ? l["PRODCODBARRA"].toString().trimmed() == "7891000" : l["PRODUTO"].toLongLong() == 101) return l;
        return {};
    }
};

// A stored product's runs with another workstation (comOutraEstacao) are a
// test of their own, so that the shards run them beside the road's own.
void ProdutoVarrer(bool novo, bool comOutraEstacao = false)
{
    QTemporaryDir pasta;
    Varredura v{novo ? QStringLiteral("produto novo") : QStringLiteral("preço alterado"),
                [novo, &pasta] { return std::make_unique<MundoProdutoCondicao>(novo, pasta.path()); }};
    v.derivadas(QStringLiteral("PRODUTO"), {QStringLiteral("TIPSTA"), QStringLiteral("QMINIMA"), QStringLiteral("QMAXIMA")});
    v.proximo(QStringLiteral("F10 de novo"), [](Varredura::Execucao& e) { static_cast<MundoProduto&>(e).gravar(); });
    // The program stopped with the record open: it goes without its close
    // handlers, the start settles the journal, and the record is typed again
    // (a new product's in the unsaved product the next opening offers).
    v.reinicio(QStringLiteral("destruído e digitado de novo"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoProduto&>(e);
        if (CadProd.CadProdGravado) return;   // told saved: nothing left to do
        m.reiniciar();
        m.percorrer();
    });
    if (comOutraEstacao) {
        v.soComOutraEstacao();
        // Another workstation saves the same product (its name), or changes its cash price: the road
        // types neither, so whenever it lands, it stays.
        const struct {
            const char* nome;
            const char* coluna;
            QVariant valor;
        } outras[] = {{"outra estação grava o mesmo produto", "PRODNOME", "TINTA ACRILICA FOSCA"},
                      {"outra estação muda o preço à vista", "VLRAVISTA", "9.5"}};
        for (const auto& o : outras) {
            const QString coluna = QString::fromLatin1(o.coluna);
            const QVariant valor = o.valor;
            v.outraEstacao(
                QString::fromUtf8(o.nome),
                [coluna, valor](VpTabelas& t, const FakeCall&) {
                    t["PRODUTO"].alterar([](const QVariantMap& l) { return l["PRODUTO"].toLongLong() == 101; }, {{coluna, valor}});
                },
                [coluna, valor](Varredura::Execucao& e, int) {
                    const VpTabelas t = e.servidor().estado();
                    for (const QVariantMap& l : t.at("PRODUTO").linhas)
                        if (l["PRODUTO"].toLongLong() == 101 &&
                            (coluna == "VLRAVISTA" ? Money::fromVariant(l[coluna]) != Money::fromVariant(valor)
                                                   : l[coluna].toString().trimmed() != valor.toString()))
                            return QString::fromUtf8("o que a outra estação gravou em %1 foi sobrescrito pelo lido antes").arg(coluna);
                    return QString();
                });
        }
    }
    const Varredura::Relatorio r = v.rodar();
    EXPECT_GE(r.escritas, novo ? 5 : 2) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
    std::cout << "produto: " << r.escritas << " escritas, " << r.varridas << " varridas, " << r.execucoes << " execuções, "
              << r.geradas << " geradas\n";
}


QString VpProdutos(const MundoProduto& m);
FakeAnswer VpFalha(bool recusa, bool commitou);

// The program stopped between any two writes of a new product typed with its
// payment form's rate, or of a stored product's price change, and the record
// opened fresh (a new product's opening offers the placeholder the stopped one
// left); the operator types the product again unless the stopped form showed
// it saved, and later changes its price again. Nothing held twice, no nameless
// placeholder left behind.
void ProdutoParadoVarrer(bool novo)
{
    QTemporaryDir pasta;
    Varredura v{novo ? QStringLiteral("produto novo, programa parado") : QStringLiteral("preço alterado, programa parado"),
                [novo, &pasta] { return std::make_unique<MundoProdutoCondicao>(novo, pasta.path()); }};
    v.derivadas(QStringLiteral("PRODUTO"), {QStringLiteral("TIPSTA"), QStringLiteral("QMINIMA"), QStringLiteral("QMAXIMA")});
    VarreduraParada p{v, PassosDevidos::Acolher};
    p.vistoNaParada([](Varredura::Execucao& e) { static_cast<MundoProduto&>(e).gravadoNaParada = CadProd.CadProdGravado; });
    // The stopped form goes without its close handlers. A stored product is
    // opened again; a new product's screen is the search, which writes nothing:
    // the new form (which makes a placeholder or offers the one left) is the
    // operator's next move.
    p.reabertura([](Varredura::Execucao& e) {
        auto& m = static_cast<MundoProduto&>(e);
        m.f.reset();
        CadProdReiniciar();
        PesqProdReiniciar();
        if (!m.novo) m.carregar();
    });
    p.proximo(QStringLiteral("o produto digitado de novo"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoProdutoCondicao&>(e);
        if (m.gravadoNaParada) return;
        if (m.novo && !m.carregar()) return;
        if (!m.f || !m.f->isVisible()) return;
        m.preencher();
        if (m.novo) m.condicao();
        m.gravar();
    });
    // Later the same product's price is changed again (the new one's later
    // that day, the stored one's the next day): a save of its own, never taken
    // for the stopped one, and saved.
    if (novo)
        p.depois(QString::fromUtf8("o preço mudado de novo mais tarde no mesmo dia"),
                 [](Varredura::Execucao& e) { static_cast<MundoProdutoCondicao&>(e).maisTarde("25,00"); });
    else
        p.depois(QString::fromUtf8("o preço mudado de novo no dia seguinte"), [](Varredura::Execucao& e) {
            const DiaSeguinte dia;
            static_cast<MundoProdutoCondicao&>(e).maisTarde("25,00");
        });
    v.condicao([](Varredura::Execucao& e) -> QString {
        const auto& m = static_cast<MundoProdutoCondicao&>(e);
        if (m.precoMaisTarde.isZero() || m.precoMaisTardeGravado()) return {};
        return QString::fromUtf8("o preço mudado mais tarde não foi gravado");
    });
    const Varredura::Relatorio r = p.rodar();
    EXPECT_GE(r.escritas, novo ? 5 : 2) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

// Stopped after its document landed, the stamp, the initial stock and its
// labels are done at the next opening (a new product typed again then finds
// its barcode taken and is cancelled, with nothing left undone).
TEST(VarreduraProduto, OProdutoNovoParadoEntreDuasEscritasTerminaNaAberturaSeguinte) { ProdutoParadoVarrer(true); }

// The placeholder stays owed while its document is on its way: a program
// stopped after the step's removal and before the document was journalled
// would leave a nameless product no opening offers again. Once the document
// is written the step goes; a step left for a placeholder that is a product
// by then is dropped at the next opening without a question.
TEST(VarreduraProduto, OPlaceholderContinuaDevidoAteODocumentoSerGravado)
{
    QTemporaryDir pasta;
    const Varredura::Diario diario;
    MundoProdutoCondicao m(true, pasta.path());
    auto devidos = [] {
        QStringList l;
        for (const PassosDevidos::Passo& p : PassosDevidos::Listar(kPassoPlaceholder)) l << p.dados.value("PRODUTO").toString();
        return l.join(' ');
    };
    QString noEnvio = "-";
    m.banco.intercept([&](const FakeCall& c, FakeAnswer&) {
        if (noEnvio == "-" && c.contains("exec sp_produto_json")) noEnvio = devidos();
    });
    m.percorrer();
    EXPECT_FALSE(m.f->isVisible()) << m.op.texts().join('\n').toStdString();
    EXPECT_EQ(noEnvio, "102");
    EXPECT_EQ(devidos(), "");
    m.banco.intercept({});

    // A step a stopped program left after its document landed: nothing to offer.
    PassosDevidos::Guardar({kPassoPlaceholder, ProdutoPlaceholderRegistro(102),
                            {{"PRODUTO", 102}, {"EMPRESA", Sessao.EmpresaCodigo}, {"USUARIO", Sessao.UsuarioCodigo}}});
    const size_t perguntas = m.op.questions().size();
    ASSERT_TRUE(m.carregar());
    EXPECT_EQ(m.op.questions().size(), perguntas);
    EXPECT_EQ(m.f->Label2->text(), "103");
    EXPECT_EQ(devidos(), "103");
    EXPECT_EQ(VpProdutos(m), QString::fromUtf8("101:TINTA ACRILICA 102:TINTA D'ÁGUA 103:"));
}
// The placeholder owed under its token keeps when the token was made. The
// program stopped in the placeholder's batch (committed, its answer never
// seen), and no new product was opened on this workstation again until the
// server had removed that token with the old ones: its number can no longer
// be known. The next opening never takes "not written" from that token: it
// tells it once, drops it, and makes its own placeholder.
TEST(VarreduraProduto, OPlaceholderMaisVelhoQueOSeuTokenEDitoUmaVezEDeixado)
{
    QTemporaryDir pasta;
    const Varredura::Diario diario;
    MundoProduto m(true, pasta.path());
    const QString passos = PassosDevidos::Arquivo();
    // The steps as a program killed in the placeholder's batch leaves them.
    QByteArray parado;
    m.banco.intercept([&](const FakeCall& c, FakeAnswer&) {
        QFile f(passos);
        if (parado.isEmpty() && c.contains("SP_PRODUTO_INCLUIR") && f.open(QIODevice::ReadOnly)) parado = f.readAll();
    });
    ASSERT_TRUE(m.carregar());
    m.banco.intercept({});
    ASSERT_EQ(m.f->Label2->text(), "102");
    m.reiniciar();
    {
        QFile f(passos);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(parado) == parado.size());
    }
    const std::vector<PassosDevidos::Passo> devidos = PassosDevidos::Listar(kPassoPlaceholder);
    ASSERT_EQ(devidos.size(), 1u);
    PassosDevidos::Passo p = devidos.front();
    const QString token = p.dados.value("TOKEN").toString();
    ASSERT_EQ(m.banco.tokenSituacao(token), "G");
    PassosDevidos::TokenAnotar(p.dados, "TOKEN", token, QDateTime::currentDateTime().addDays(-Db::kGravacaoDias));
    PassosDevidos::Guardar(p);
    m.banco.tokensExpurgar();

    const size_t conferencias = m.banco.callsWith(kChecagemToken).size();
    m.op.clear();
    ASSERT_TRUE(m.carregar()) << m.op.texts().join('\n').toStdString();
    const QString dito = m.op.texts().join('\n');
    const QString velho = QString::fromUtf8("O produto novo começado nesta estação pelo usuário %1, enviado(a) em ").arg(Sessao.UsuarioCodigo);
    EXPECT_EQ(dito.count(velho), 1) << dito.toStdString();
    EXPECT_TRUE(dito.contains(QString::fromUtf8("ficou um produto sem descrição desse dia"))) << dito.toStdString();
    EXPECT_EQ(m.banco.callsWith(kChecagemToken).size(), conferencias) << "a token the server may have removed is never asked";
    EXPECT_EQ(m.f->Label2->text(), "103");

    // Opened again: told no more.
    m.op.clear();
    ASSERT_TRUE(m.carregar());
    EXPECT_FALSE(m.op.texts().join('\n').contains(velho)) << m.op.texts().join('\n').toStdString();
}

TEST(VarreduraProduto, OPrecoAlteradoParadoEntreDuasEscritasTerminaNaAberturaSeguinte) { ProdutoParadoVarrer(false); }

// A new product's program stopped after its document, with a write after it
// failed or still unknown: the next opening of the record does what the save
// still owed (the stamp, the initial stock, its labels), each once, and says
// so, whether it opens a new product or a stored one; a later opening has
// nothing left to do.
TEST(VarreduraProduto, OQueONovoProdutoDeviaDepoisDoDocumentoEFeitoUmaVezNaAberturaSeguinte)
{
    const struct Caso {
        const char* nome;
        const char* falha;      // the write after the document that fails before the stop
        bool incerto;           // committed, its answer lost and its check failed: the start settles it
        const char* feitos;     // what the opening tells done
        size_t carimbos;        // stamps sent in all
        size_t estoques;        // postings sent in all
        bool guardado = false;  // the next openings are of a stored product (101)
    } casos[] = {
        {"stamp failed", "Update PRODUTO Set DATALTER=getdate()", false,
         "a data e o usuário da alteração, o estoque inicial, as etiquetas", 2, 1},
        {"stock failed", "SP_CONTAGEM_ESTOQUE", false, "o estoque inicial, as etiquetas", 1, 2},
        {"stock unknown", "SP_CONTAGEM_ESTOQUE", true, "o estoque inicial, as etiquetas", 1, 1},
        {"labels failed", "Insert Into ETIQUETA_CODB", false, "as etiquetas", 1, 1},
        {"stamp failed, a stored product opened", "Update PRODUTO Set DATALTER=getdate()", false,
         "a data e o usuário da alteração, o estoque inicial, as etiquetas", 2, 1, true},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        QTemporaryDir pasta;
        const Varredura::Diario diario;
        MundoProduto m(true, pasta.path());
        bool falhou = false;
        int checagens = 0;
        m.banco.intercept([&](const FakeCall& c, FakeAnswer& a) {
            if (!falhou && c.contains(QString::fromLatin1(k.falha))) {
                falhou = true;
                a = VpFalha(!k.incerto, true);
            } else if (falhou && k.incerto && checagens < 2 && c.contains(kChecagemToken)) {
                ++checagens;
                a = FakeAnswer{};
                a.error = QStringLiteral("Tempo de espera esgotado");
            }
        });
        m.percorrer();
        ASSERT_TRUE(falhou);
        ASSERT_TRUE(m.f->isVisible()) << m.op.texts().join('\n').toStdString();
        m.banco.intercept({});
        m.reiniciar();   // stopped: the form goes without its close handlers
        m.novo = !k.guardado;

        auto estado = [&m] {
            const VpTabelas t = m.modelo.estado();
            QStringList l;
            for (const QVariantMap& r : t.at("PRODUTO").linhas)
                if (r["PRODUTO"].toLongLong() == 102) l << r["DATALTER"].toString() + " " + r["USUALT"].toString();
            for (const QVariantMap& r : t.at("PRODUTO_LOCAL").linhas)
                if (r["PRODUTO"].toLongLong() == 102) l << "estoque " + r["QESTOQ"].toString();
            l << QString::number(t.at("ETIQUETA_CODB").linhas.size()) + " etiquetas";
            return l.join(", ");
        };
        const QString esperado = "hoje " + QString::number(Sessao.UsuarioCodigo) + ", estoque 3, 3 etiquetas";
        ASSERT_TRUE(m.carregar());
        EXPECT_EQ(estado(), esperado) << m.op.texts().join('\n').toStdString();
        EXPECT_TRUE(m.op.texts().join('\n').contains(
            QString::fromUtf8("O produto 102 foi gravado, mas o programa parou antes de concluir a gravação. Concluído agora: %1.")
                .arg(QString::fromUtf8(k.feitos))))
            << m.op.texts().join('\n').toStdString();
        m.f->reject();

        const qsizetype ditos = m.op.texts().size();
        ASSERT_TRUE(m.carregar());
        m.f->reject();
        EXPECT_EQ(estado(), esperado);
        EXPECT_EQ(m.op.texts().size(), ditos) << m.op.texts().join('\n').toStdString();
        EXPECT_EQ(m.banco.callsWith("Update PRODUTO Set DATALTER=getdate()").size(), k.carimbos);
        EXPECT_EQ(m.banco.callsWith("SP_CONTAGEM_ESTOQUE").size(), k.estoques);
        EXPECT_EQ(VpProdutos(m), QString::fromUtf8("101:TINTA ACRILICA 102:TINTA D'ÁGUA"));
    }
}

// The product's rows as "code:name", in the server's order.
QString VpProdutos(const MundoProduto& m)
{
    QStringList produtos;
    const VpTabelas t = m.modelo.estado();
    for (const QVariantMap& r : t.at("PRODUTO").linhas) produtos << r["PRODUTO"].toString() + ":" + r["PRODNOME"].toString();
    return produtos.join(' ');
}

// For FakeDatabase::intercept: the first document loses its answer, after its
// commit or before it, and the next two outcome checks fail.
std::function<void(const FakeCall&, FakeAnswer&)> VpDocumentoPerdidoDuasVezes(bool commitou)
{
    auto perdeu = std::make_shared<bool>(false);
    auto falhas = std::make_shared<int>(0);
    return [=](const FakeCall& c, FakeAnswer& a) {
        if (!*perdeu && c.contains("exec sp_produto_json")) {
            *perdeu = true;
            a = FakeAnswer{};
            a.linkState = QStringLiteral("08S01");
            a.lostAfterCommit = commitou;
        } else if (*perdeu && *falhas < 2 && c.contains(kChecagemToken)) {
            ++*falhas;
            a = FakeAnswer{};
            a.error = QStringLiteral("Tempo de espera esgotado");
        }
    };
}

TEST(VarreduraProduto, UmProdutoNovoComPrecoTerminaComoAEstradaRetaOuOOperadorSabe) { ProdutoVarrer(true); }

// The program stopped with a new product's form open, after the server made
// its placeholder: the next new product's opening offers it. Continued, the
// retyped product keeps that code; declined, it goes whole before a new one
// is made; its removal refused, it is told and offered again.
TEST(VarreduraProduto, OProdutoNovoDeixadoPorUmProgramaParadoEOferecidoNaAberturaSeguinte)
{
    struct Caso {
        const char* nome;
        bool continua, remocaoRecusada;
        const char* aviso;       // said after the offer (may be empty)
        const char* codigo;      // the code the retyped product takes
        const char* produtos;    // the server's products at the end
    };
    const Caso casos[] = {
        {"continuado", true, false, "", "102", "101:TINTA ACRILICA 102:TINTA D'ÁGUA"},
        // The server numbers after the highest product: the code comes free again.
        {"excluído", false, false, "O produto 102, não gravado, foi excluído.", "102", "101:TINTA ACRILICA 102:TINTA D'ÁGUA"},
        {"exclusão recusada", false, true, "não foi excluído; ele será oferecido de novo", "103",
         "101:TINTA ACRILICA 102: 103:TINTA D'ÁGUA"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        QTemporaryDir pasta;
        const Varredura::Diario diario;
        MundoProduto m(true, pasta.path());
        ASSERT_TRUE(m.carregar());
        ASSERT_EQ(m.f->Label2->text(), "102");
        m.reiniciar();   // stopped: no close handler removed it
        if (k.remocaoRecusada) m.banco.on("Delete R from PRODUTO_RELACIONADOS").error("Tempo de bloqueio excedido").once();
        m.op.answerTo(QString::fromUtf8("O produto 102 foi começado nesta estação e não foi gravado"), k.continua);
        const size_t perguntas = m.op.questions().size();
        m.abrir();
        ASSERT_EQ(m.op.questions().size(), perguntas + 1u);
        EXPECT_TRUE(m.op.questions().back().contains("Deseja continuar o cadastro dele?")) << m.op.questions().back().toStdString();
        if (*k.aviso) EXPECT_TRUE(m.op.texts().join('\n').contains(QString::fromUtf8(k.aviso))) << m.op.texts().join('\n').toStdString();
        EXPECT_EQ(m.f->Label2->text(), k.codigo);
        m.gravar();
        EXPECT_FALSE(m.f->isVisible()) << m.op.texts().join('\n').toStdString();
        EXPECT_EQ(VpProdutos(m), QString::fromUtf8(k.produtos));
        // The next opening offers only what is still left behind.
        const size_t antes = m.op.questions().size();
        m.carregar();
        EXPECT_EQ(m.op.questions().size(), antes + (k.remocaoRecusada ? 1u : 0u));
    }
}

// A placeholder a stopped program left, which another form went on with and
// saved meanwhile, is a product now: declined at the next opening, its
// removal is refused by its own batch (no longer a placeholder), the operator
// is told, and it is not offered again.
TEST(VarreduraProduto, UmPlaceholderJaGravadoPorOutroCadastroNaoEExcluido)
{
    QTemporaryDir pasta;
    const Varredura::Diario diario;
    MundoProduto m(true, pasta.path());
    ASSERT_TRUE(m.carregar());
    ASSERT_EQ(m.f->Label2->text(), "102");
    m.reiniciar();   // stopped: no close handler removed it
    int escritas = 0;
    for (const FakeCall& c : m.banco.calls()) escritas += m.modelo.escreve(c) ? 1 : 0;
    // Landing as the removal arrives, after the offer's read (the next
    // opening's repair of the products, sent again by a new opening, before).
    m.modelo.outraEstacaoNaChegada(escritas + 1, [](VpTabelas& t, const FakeCall&) {
        t["PRODUTO"].alterar([](const QVariantMap& l) { return l["PRODUTO"].toLongLong() == 102; }, {{"PRODNOME", "VERNIZ"}});
    });
    m.op.answerTo(QString::fromUtf8("O produto 102 foi começado nesta estação e não foi gravado"), false);
    m.abrir();
    EXPECT_TRUE(m.op.texts().join('\n').contains(QString::fromUtf8("O produto 102 já foi gravado por outro cadastro: ele não foi excluído.")))
        << m.op.texts().join('\n').toStdString();
    EXPECT_EQ(VpProdutos(m), "101:TINTA ACRILICA 102:VERNIZ 103:");
    const size_t antes = m.op.questions().size();
    m.carregar();
    EXPECT_EQ(m.op.questions().size(), antes);
}

// A new product whose document was found not written after its form closed
// (its answer lost, its check failing at F10 and again at the close) leaves
// no empty row behind: the next new product's opening settles it and offers
// its placeholder, so the product typed again keeps that first code whether
// the operator continues it or removes it.
TEST(VarreduraProduto, UmDocumentoNaoGravadoNaoDeixaOPlaceholderParaTras)
{
    for (const bool continua : {true, false}) {
        SCOPED_TRACE(continua ? "continued" : "removed");
        QTemporaryDir pasta;
        const Varredura::Diario diario;
        MundoProduto m(true, pasta.path());
        m.banco.intercept(VpDocumentoPerdidoDuasVezes(false));
        m.percorrer();
        ASSERT_TRUE(m.f->isVisible());
        m.op.answerTo(QString::fromUtf8("O produto 102 foi começado nesta estação e não foi gravado"), continua);
        m.percorrer();   // F11 (the product kept: unknown), then the same product typed again and F10
        const QString ditos = m.op.texts().join('\n');
        EXPECT_TRUE(ditos.contains("O produto 102 foi mantido.")) << ditos.toStdString();
        EXPECT_FALSE(m.f->isVisible()) << ditos.toStdString();
        EXPECT_EQ(VpProdutos(m), QString::fromUtf8("101:TINTA ACRILICA 102:TINTA D'ÁGUA")) << ditos.toStdString();
        m.banco.intercept({});
    }
}

// The placeholder's answer lost: the form takes the row the server numbered,
// at once when the read-back finds it, or at the next opening when the
// read-back failed; the operator is never told that nothing was written.
TEST(VarreduraProduto, UmNovoProdutoDeRespostaPerdidaEOMesmoProdutoNaAberturaSeguinte)
{
    for (const bool leituraFalha : {false, true}) {
        SCOPED_TRACE(leituraFalha ? "conferência falha uma vez" : "conferência responde");
        QTemporaryDir pasta;
        MundoProduto m(true, pasta.path());
        bool perdeu = false, falhou = false;
        m.banco.intercept([&](const FakeCall& c, FakeAnswer& a) {
            if (!perdeu && c.procedure.startsWith("SP_PRODUTO_INCLUIR")) {
                perdeu = true;
                a = FakeAnswer{};
                a.linkState = QStringLiteral("08S01");
                a.lostAfterCommit = true;
            } else if (perdeu && leituraFalha && !falhou && c.contains("/*conferencia*/")) {
                falhou = true;
                a = FakeAnswer{};
                a.error = QStringLiteral("Tempo de espera esgotado");
            }
        });
        auto produtos = [&m] {
            QStringList l;
            const VpTabelas t = m.modelo.estado();
            for (const QVariantMap& r : t.at("PRODUTO").linhas)
                l << r["PRODUTO"].toString() + ":" + r["PRODNOME"].toString();
            return l.join(' ');
        };
        m.abrir();
        if (leituraFalha) {
            ASSERT_FALSE(m.op.texts().isEmpty());
            EXPECT_TRUE(m.op.last().contains(QString::fromUtf8("não foi possível saber se o novo produto foi gravado"))) << m.op.last().toStdString();
            EXPECT_FALSE(m.op.last().contains("Nada foi gravado")) << m.op.last().toStdString();
            static_cast<void>(QTest::qWaitFor([&] { return !m.f->isVisible(); }, 1000));
            EXPECT_EQ(produtos(), "101:TINTA ACRILICA 102:");   // the placeholder stays, told as unknown
            m.abrir();   // the same product typed again in a new form
        }
        ASSERT_TRUE(m.f->isVisible());
        EXPECT_EQ(m.f->Label2->text(), "102");
        m.gravar();
        EXPECT_FALSE(m.f->isVisible()) << m.op.texts().join('\n').toStdString();
        EXPECT_EQ(m.banco.callsTo("SP_PRODUTO_INCLUIR").size(), 1u);
        EXPECT_EQ(produtos(), QString::fromUtf8("101:TINTA ACRILICA 102:TINTA D'ÁGUA"));
        // The number is the token's, never a product read above a mark.
        EXPECT_TRUE(m.banco.callsWith("/*marca*/").empty());
        m.banco.intercept({});
    }
}
// The document's answer lost and its read-back failing at F10 and again at
// F11: the product is kept and said so, and the same product typed again in a
// new form is held once, whether the lost document had reached the server or
// not, and whether the barcode was typed (the new form finds it taken) or
// generated by the server (each form has its own: the new form settles the
// earlier document before it writes).
TEST(VarreduraProduto, UmDocumentoAindaDesconhecidoNoFechamentoEODigitadoDeNovoDaUmProdutoSo)
{
    struct Caso {
        bool commitou, gerado;
        const char* aviso;
    };
    const Caso casos[] = {
        {true, false, "Este codigo de barra está cadastrado como"},
        {false, false, ""},
        {true, true, "Este produto já está gravado com o código 102; não foi gravado outro."},
        {false, true, "não foi gravado(a)."},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.commitou ? "documento gravado" : "link caiu antes do commit") + (k.gerado ? ", código gerado" : ""));
        QTemporaryDir pasta;
        MundoProduto m(true, pasta.path());
        if (k.gerado) {
            const QStringList nomes = {"DEPOSITO", "PIMPOST", "GERACODBARRA", "TRIBUT", "COR", "COMISS", "COMPOS", "APLICA",
                                       "DESRED", "SIMILSN", "FABRSN", "FATORC", "MARGVEND", "FVVMEDCUT", "TABMONTSN", "COLECAOSN",
                                       "TAB1NOME", "TAB2NOME", "TAB3NOME", "TAB4NOME", "PRECENTPERCA", "DESCCAMPCOR", "COLECAO",
                                       "CASDEC", "LANCESTOQ"};
            m.banco.on("left join PARAMPROG_PRODUTO")
                .row(nomes, {2, 0, "S", "S", "N", "N", "N", "N", "N", "N", "S", "N", "P", "M", "N", "N", "Vlr. Venda", "", "", "",
                             "N", "Cor", QString::fromUtf8("Coleção"), 2, "S"});
            // The server gives each placeholder a barcode of its own.
            m.modelo.escrita("SP_PRODUTO_INCLUIR", [](VpTabelas& t, const FakeCall&) {
                QVariantMap& l = t["PRODUTO"].linhas.back();
                l["PRODCODBARRA"] = "2000" + l["PRODUTO"].toString();
            });
        }
        m.banco.intercept(VpDocumentoPerdidoDuasVezes(k.commitou));
        m.percorrer();
        ASSERT_TRUE(m.f->isVisible());
        EXPECT_TRUE(m.op.last().contains(QString::fromUtf8("não foi possível saber se o produto foi gravado"))) << m.op.last().toStdString();
        m.percorrer();   // F11, then the same product typed again and F10
        const QString ditos = m.op.texts().join('\n') + '\n' + QStringList(m.op.questions().begin(), m.op.questions().end()).join('\n');
        EXPECT_TRUE(ditos.contains("O produto 102 foi mantido.")) << ditos.toStdString();
        EXPECT_TRUE(ditos.contains(QString::fromUtf8(k.aviso))) << ditos.toStdString();
        int vezes = 0;
        const VpTabelas t = m.modelo.estado();
        for (const QVariantMap& r : t.at("PRODUTO").linhas) vezes += r["PRODNOME"].toString() == QString::fromUtf8("TINTA D'ÁGUA");
        EXPECT_EQ(vezes, 1) << ditos.toStdString();
        m.banco.intercept({});
    }
}

// A stored product's price changed and saved, the document's answer lost
// after its commit: read back right at once, the save goes on and the form
// closes; or, its read-back failing, still known after the program closed and
// started again (the workstation's journal keeps it): the same change saved
// again in the form opened anew is a new write, so the earlier one, found
// written only then, is told and the document is not sent twice.
TEST(VarreduraProduto, UmDocumentoDeRespostaPerdidaEConferidoTambemDepoisDeReiniciar)
{
    for (const bool reinicia : {false, true}) {
        SCOPED_TRACE(reinicia ? "conferência falha, programa reiniciado" : "conferência responde");
        QTemporaryDir pasta;
        const Varredura::Diario diario;
        MundoProduto m(false, pasta.path());
        bool perdeu = false;
        m.banco.intercept(PerdaAposCommit(&perdeu, "exec sp_produto_json", reinicia, " FROM PRODUTO WHERE"));
        auto preco = [&m] {
            const VpTabelas t = m.modelo.estado();
            for (const QVariantMap& l : t.at("PRODUTO").linhas)
                if (l["PRODUTO"].toLongLong() == 101) return Money::fromVariant(l["PRODPRECVEND"]);
            return Money();
        };
        m.percorrer();   // 20,00 typed and F10
        ASSERT_TRUE(perdeu) << m.op.texts().join('\n').toStdString();
        EXPECT_EQ(preco(), Money::fromString(u"20"));
        const QString gravado = QString::fromUtf8("a conferência no servidor mostra que o produto foi gravado(a)");
        if (reinicia) {
            ASSERT_TRUE(m.f->isVisible());
            EXPECT_TRUE(m.op.last().contains(QString::fromUtf8("não foi possível saber se o produto foi gravado"))) << m.op.last().toStdString();
            Db::DiarioRecarregar();
            ASSERT_TRUE(Db::HaPendente(Db::Registro(QStringLiteral("produto.documento"), {101})));
            m.percorrer();   // opened again, 20,00 typed and F10
        }
        const QString ditos = m.op.texts().join('\n');
        EXPECT_TRUE(ditos.contains(reinicia ? QString::fromUtf8("O produto anterior, código de barras 7890101, foi gravado(a), com os "
                                                                "mesmos valores: nada foi enviado agora.")
                                            : gravado))
            << ditos.toStdString();
        EXPECT_EQ(m.f->isVisible(), reinicia) << ditos.toStdString();
        EXPECT_EQ(m.banco.callsWith("exec sp_produto_json").size(), 1u);
        EXPECT_FALSE(Db::HaPendente(Db::Registro(QStringLiteral("produto.documento"), {101})));
        m.banco.intercept({});
    }
}

TEST(VarreduraProduto, UmPrecoAlteradoTerminaComoAEstradaRetaOuOOperadorSabe) { ProdutoVarrer(false); }
TEST(VarreduraProduto, UmPrecoAlteradoComOutraEstacaoTerminaComoAEstradaRetaOuOOperadorSabe) { ProdutoVarrer(false, true); }

// A statement refused by the server, or its answer lost (committed or not).
FakeAnswer VpFalha(bool recusa, bool commitou)
{
    FakeAnswer a;
    if (recusa) {
        a.error = QStringLiteral("Tempo de bloqueio excedido");
    } else {
        a.linkState = QStringLiteral("08S01");
        a.lostAfterCommit = commitou;
    }
    return a;
}

// A new product closed unsaved is removed whole at the close. Refused, or its
// answer lost, the operator is told whether it is gone, and it is sent once.
TEST(VarreduraProduto, UmProdutoNovoFechadoSemGravarSaiOuOOperadorSabe)
{
    struct Caso {
        const char* nome;
        bool recusa, commitou, leituraFalha;
        const char* aviso;
        const char* produtos;
    };
    const Caso casos[] = {
        {"recusada", true, false, false, "O produto 102, não gravado, não foi excluído.\nTempo de bloqueio excedido", "101 102"},
        {"link caiu antes do commit", false, false, false, "O produto 102, não gravado, não foi excluído.", "101 102"},
        {"resposta perdida", false, true, false, "A resposta do servidor se perdeu, mas a conferência no servidor mostra que a exclusão do produto não gravado", "101"},
        {"perdida, conferência falha", false, true, true, "não foi possível saber se a exclusão do produto não gravado", "101"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        QTemporaryDir pasta;
        MundoProduto m(true, pasta.path());
        bool falhou = false, leu = false;
        m.banco.intercept([&](const FakeCall& c, FakeAnswer& a) {
            if (!falhou && c.contains("Delete R from PRODUTO_RELACIONADOS")) {
                falhou = true;
                a = VpFalha(k.recusa, k.commitou);
            } else if (falhou && k.leituraFalha && !leu && c.contains("/*conferencia*/")) {
                leu = true;
                a = FakeAnswer{};
                a.error = QStringLiteral("Tempo de espera esgotado");
            }
        });
        m.abrir();
        ASSERT_TRUE(m.f->isVisible());
        const qsizetype ditos = m.op.texts().size();
        QTest::keyClick(m.f->cxCurrencyEdit12, Qt::Key_F11);
        EXPECT_FALSE(m.f->isVisible());
        ASSERT_TRUE(falhou);
        ASSERT_EQ(m.op.texts().size(), ditos + 1) << m.op.texts().join('\n').toStdString();
        EXPECT_TRUE(m.op.last().contains(QString::fromUtf8(k.aviso))) << m.op.last().toStdString();
        EXPECT_EQ(m.banco.callsWith("Delete R from PRODUTO_RELACIONADOS").size(), 1u);
        QStringList produtos;
        const VpTabelas t = m.modelo.estado();
        for (const QVariantMap& l : t.at("PRODUTO").linhas) produtos << l["PRODUTO"].toString();
        EXPECT_EQ(produtos.join(' '), k.produtos);
        m.banco.intercept({});
    }
}

// Closing recomputes the product's showroom mark and stock limits from its
// deposits, in the frame. Refused, dropped, or its answer lost, the operator
// is told which (its token tells a lost answer's outcome), the saved change
// stands whole, and the next close brings them up to date.
TEST(VarreduraProduto, OsLimitesDoFechamentoQueFalhamSaoDitosEFeitosNoFechamentoSeguinte)
{
    auto produto = [](MundoProduto& m) {
        const VpTabelas t = m.modelo.estado();
        for (const QVariantMap& l : t.at("PRODUTO").linhas)
            if (l["PRODUTO"].toLongLong() == 101) return l;
        return QVariantMap{};
    };
    auto semLimites = [](QVariantMap l) {
        for (const char* c : {"TIPSTA", "QMINIMA", "QMAXIMA"}) l.remove(c);
        return l;
    };
    const QVariantMap esperado = [&produto] {
        QTemporaryDir pasta;
        MundoProduto reta(false, pasta.path());
        reta.percorrer();
        return produto(reta);
    }();
    ASSERT_EQ(esperado["QMINIMA"].toDouble(), 3.0);
    ASSERT_EQ(esperado["QMAXIMA"].toDouble(), 14.0);
    ASSERT_EQ(esperado["TIPSTA"].toInt(), 1);

    struct Caso {
        const char* nome;
        bool recusa, commitou, checagemFalha;
        const char* aviso;
        const char* depois;   // what the last message also says (may be empty)
    };
    const Caso casos[] = {
        {"recusada", true, false, false, "Os estoques mínimo e máximo e o mostruário do produto 101 não foram atualizados.",
         "Tempo de bloqueio excedido"},
        {"link caiu antes do commit", false, false, false, "Os estoques mínimo e máximo e o mostruário do produto 101 não foram atualizados.",
         "Abra e feche o produto de novo"},
        {"resposta perdida", false, true, false, "mostra que os limites de estoque do produto foi gravado(a).", ""},
        {"resposta perdida, conferência falha", false, true, true, "Não se sabe se os estoques mínimo e máximo e o mostruário do produto 101",
         "Abra e feche o produto de novo"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        QTemporaryDir pasta;
        const Varredura::Diario diario;
        MundoProduto m(false, pasta.path());
        bool falhou = false, checou = false;
        m.banco.intercept([&](const FakeCall& c, FakeAnswer& a) {
            if (falhou && k.checagemFalha && !checou && c.contains(kChecagemToken)) {
                checou = true;
                a = FakeAnswer{};
                a.linkState = QStringLiteral("08S01");
            }
            if (falhou || !c.contains("UPDATE PRODUTO SET TIPSTA=1")) return;
            falhou = true;
            a = VpFalha(k.recusa, k.commitou);
        });
        m.percorrer();   // the price changed and F10: saved, then closed
        ASSERT_TRUE(falhou);
        EXPECT_FALSE(m.f->isVisible());
        ASSERT_FALSE(m.op.texts().isEmpty());
        EXPECT_TRUE(m.op.last().contains(QString::fromUtf8(k.aviso))) << m.op.last().toStdString();
        EXPECT_TRUE(m.op.last().contains(QString::fromUtf8(k.depois))) << m.op.last().toStdString();
        EXPECT_EQ(semLimites(produto(m)), semLimites(esperado));
        EXPECT_EQ(produto(m) == esperado, k.commitou);

        // Opened again and closed: the limits are brought up to date; an
        // earlier batch still unknown is settled first and told.
        const qsizetype ditos = m.op.texts().size();
        ASSERT_TRUE(m.carregar());
        m.f->reject();
        EXPECT_EQ(produto(m), esperado);
        EXPECT_EQ(m.op.texts().size(), ditos + (k.checagemFalha ? 1 : 0)) << m.op.texts().join('\n').toStdString();
        if (k.checagemFalha) EXPECT_TRUE(m.op.last().contains("foi gravado")) << m.op.last().toStdString();
        EXPECT_EQ(m.banco.callsWith("UPDATE PRODUTO SET TIPSTA=1").size(), 2u);
        m.banco.intercept({});
    }
}

} // namespace

// The owed-steps file held by another copy of the program (its lock) when the
// new product's placeholder (at the opening) or its document (at F10) would
// keep what it owes: that write is not sent, the operator reads why, nothing
// reads as saved. Once the file is free, the opening or F10 again writes it
// once and the product ends as the straight road leaves it, nothing owed.
TEST(VarreduraProduto, UmaEscritaCujoDevidoNaoPodeSerAnotadoNaoEEnviada)
{
    const struct Caso {
        const char* nome;
        bool naAbertura;       // the file taken before the form opens (else before F10)
        const char* escrita;   // the write that does not go
    } casos[] = {
        {"placeholder", true, "SP_PRODUTO_INCLUIR"},
        {"document", false, "exec sp_produto_json"},
    };
    const PassosEsperaCurta espera;
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        QTemporaryDir pasta;
        const Varredura::Diario diario;
        MundoProduto m(true, pasta.path());
        std::unique_ptr<QLockFile> outra;
        const auto tomar = [&] {
            outra = std::make_unique<QLockFile>(PassosDevidos::Arquivo() + ".lock");
            EXPECT_TRUE(outra->tryLock(0));
        };
        if (k.naAbertura) {
            tomar();
            EXPECT_FALSE(m.carregar()) << "a form with no placeholder of its own";
        } else {
            m.abrir();
            tomar();
            m.op.clear();
            m.gravar();
            EXPECT_TRUE(m.f->isVisible());
        }
        const QString ditos = m.op.texts().join('\n');
        EXPECT_TRUE(m.banco.callsWith(QString::fromLatin1(k.escrita)).empty()) << "sent with nothing kept of what it owes";
        EXPECT_TRUE(ditos.contains(QString::fromUtf8("Nada foi enviado: Os passos pendentes desta estação estão em uso por outra cópia do programa (")
                                   + PassosDevidos::Arquivo() + ")."))
            << ditos.toStdString();
        EXPECT_FALSE(ditos.contains(QRegularExpression(QString::fromUtf8("(?<!não |Nada )foi gravad")))) << ditos.toStdString();
        EXPECT_FALSE(CadProd.CadProdGravado);

        outra.reset();
        m.op.clear();
        if (k.naAbertura) m.abrir();
        m.gravar();
        EXPECT_EQ(m.banco.committed(QString::fromLatin1(k.escrita)), 1) << m.op.texts().join('\n').toStdString();
        EXPECT_EQ(VpProdutos(m), QString::fromUtf8("101:TINTA ACRILICA 102:TINTA D'ÁGUA"));
        EXPECT_TRUE(PassosDevidos::Listar(kPassoPlaceholder).empty());
        EXPECT_TRUE(PassosDevidos::Listar(kPassoConclusao).empty());
    }
}

// The initial stock posted with its answer, and the program stopped before the
// product's owed step was marked (its labels not written yet): the step holds
// the posting's token from before it went. The next opening asks the server
// by it and never posts the stock twice; the labels are written once.
TEST(VarreduraProduto, OEstoqueLancadoAntesDeUmaParadaNaoELancadoDeNovo)
{
    QTemporaryDir pasta;
    const Varredura::Diario diario;
    MundoProduto m(true, pasta.path());
    QByteArray noMomento;
    bool etiquetaFalhou = false;
    m.banco.intercept([&](const FakeCall& c, FakeAnswer& a) {
        if (c.contains(QStringLiteral("SP_CONTAGEM_ESTOQUE")) && noMomento.isEmpty()) {
            QFile passos(PassosDevidos::Arquivo());
            EXPECT_TRUE(passos.open(QIODevice::ReadOnly));
            noMomento = passos.readAll();
        } else if (!etiquetaFalhou && c.contains(QStringLiteral("Insert Into ETIQUETA_CODB"))) {
            // The program stops here: nothing after the posting is written.
            etiquetaFalhou = true;
            a = VpFalha(true, false);
        }
    });
    m.percorrer();
    ASSERT_TRUE(etiquetaFalhou);
    ASSERT_FALSE(noMomento.isEmpty());
    m.banco.intercept({});
    m.reiniciar();
    {
        QFile passos(PassosDevidos::Arquivo());
        ASSERT_TRUE(passos.open(QIODevice::WriteOnly | QIODevice::Truncate));
        passos.write(noMomento);
    }
    ASSERT_TRUE(m.carregar());
    EXPECT_EQ(m.banco.callsWith("SP_CONTAGEM_ESTOQUE").size(), 1u) << "the stock posted twice";
    const VpTabelas t = m.modelo.estado();
    EXPECT_EQ(t.at("ETIQUETA_CODB").linhas.size(), 3u);
    EXPECT_TRUE(PassosDevidos::Listar(kPassoConclusao).empty()) << m.op.texts().join('\n').toStdString();
}

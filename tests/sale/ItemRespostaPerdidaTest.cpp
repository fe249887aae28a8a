// An item added by code on the real sale screen whose answer is lost: the
// read-back looks only at the lines of the product sent, newer than those
// read before it, so removals and adds of other products in between (here or
// at another workstation) never make it say the item was written; a product
// whose quantity must be asked gets its dialog as after an answered add.
#include "PesqProdF4.h"
#include "PrincipalSupport.h"

#include "platform/widgets/TabelaModelo.h"
#include "sale/UInformarQauntidade.h"
#include "sale/UItemEdicao.h"
#include "sale/UVendaEscritas.h"
#include "tests/support/RespostaPerdida.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

struct ProdutoServidor {
    int codigo;
    QString barra;
    QString nome;
    QString infoQtd;   // INFOQTDV
};

struct LinhaServidor {
    QString tipo;
    int item;
    int produto;
    QString quantidade = QStringLiteral("1");
    QString desconto = QStringLiteral("0");   // at 10,00 a unit
};

// The sale's lines as the server holds them, changed by the calls the screen
// sends and by what another workstation does.
class ServidorItens {
public:
    enum class Resposta { Normal, Perdida, Queda };
    std::vector<ProdutoServidor> produtos{{77, "789", "TINTA BRANCA", "N"},
                                          {88, "555", "ROLO DE LA", "N"},
                                          {99, "321", "CIMENTO", "S"}};
    std::vector<LinhaServidor> linhas;
    Resposta proxima = Resposta::Normal;   // how the next add's answer goes
    int falhasDepoisDaPerda = 0;           // outcome checks that fail after a lost answer
    int falhasRestantes = 0;
    std::vector<std::pair<int, QString>> quantidades;   // VENDA_PRODUTO_ALTERAR_TAB: item, quantity
    bool mesclar = false;                  // a repeat scan raises the product's line (status 'A')
    Resposta proximaAlteracao = Resposta::Normal;   // how the next line change's answer goes
    bool descontoAcima = false;            // the procedure refuses the next change of a line's discount

    explicit ServidorItens(FakeDatabase& db) : db_(db) {}

    const ProdutoServidor* produto(int codigo) const
    {
        for (const ProdutoServidor& p : produtos)
            if (p.codigo == codigo) return &p;
        return nullptr;
    }
    const ProdutoServidor* porBarra(const QString& barra) const
    {
        for (const ProdutoServidor& p : produtos)
            if (p.barra == barra) return &p;
        return nullptr;
    }
    // A line of the product written by this or another workstation.
    LinhaServidor& incluir(int produto, const QString& tipo = QStringLiteral("V"))
    {
        int maior = 0;
        for (const LinhaServidor& l : linhas)
            if (l.tipo == tipo) maior = std::max(maior, l.item);
        linhas.push_back({tipo, maior + 1, produto});
        return linhas.back();
    }
    void remover(int item)
    {
        std::erase_if(linhas, [item](const LinhaServidor& l) { return l.tipo == QLatin1String("V") && l.item == item; });
    }
    int doProduto(int produto) const
    {
        return int(std::count_if(linhas.begin(), linhas.end(), [produto](const LinhaServidor& l) { return l.produto == produto; }));
    }
    int itemDe(int produto) const
    {
        for (const LinhaServidor& l : linhas)
            if (l.produto == produto) return l.item;
        return 0;
    }

    void ligar()
    {
        db_.proc("SP_VENDA_PRODUTO").reply([this](const FakeCall& c) {
            FakeAnswer a;
            const ProdutoServidor* p = porBarra(c.input("CBP").toString());
            const Resposta r = std::exchange(proxima, Resposta::Normal);
            if (r == Resposta::Queda) {
                a.linkState = QStringLiteral("08S01");
                falhasRestantes = falhasDepoisDaPerda;
                return a;
            }
            if (!p) {
                a.outputs = {{"CHE", "N"}, {"MEN", QString::fromUtf8("Produto não cadastrado")}};
                return a;
            }
            LinhaServidor* existente = nullptr;
            for (LinhaServidor& l : linhas)
                if (mesclar && l.produto == p->codigo && l.tipo == c.input("TIP").toString()) existente = &l;
            if (existente) existente->quantidade = (Money::fromString(existente->quantidade) + Money(1)).toSql();
            const LinhaServidor& l = existente ? *existente : incluir(p->codigo, c.input("TIP").toString());
            // The outputs are the server's even when the answer is lost: the token's row keeps @ITE.
            a.outputs = {{"CHE", existente ? "A" : "S"}, {"MEN", ""}, {"ITE", l.item}, {"PRO", p->codigo}, {"IDI", 0}, {"TAB", 1}};
            if (r == Resposta::Perdida) {
                a.linkState = QStringLiteral("08S01");
                a.lostAfterCommit = true;
                falhasRestantes = falhasDepoisDaPerda;
            }
            return a;
        });
        // One line, as the add and the item fields read it.
        db_.on("TABPRECO,INFOQTDV").reply([this](const FakeCall& c) {
            FakeAnswer a = colunas();
            static const QRegularExpression item(QStringLiteral("and ITEM=(\\d+)"));
            const int n = item.match(c.sql).captured(1).toInt();
            for (const LinhaServidor& l : linhas)
                if (l.item == n && l.tipo == QLatin1String("V")) a.rows.push_back(linha(l));
            return a;
        });
        // The outcome check of a write's token fails as many times as the
        // lost answer's case says; then the server's token table answers.
        db_.on(kChecagemToken).reply([this](const FakeCall&) {
            FakeAnswer a;
            if (falhasRestantes > 0) {
                --falhasRestantes;
                a.linkState = QStringLiteral("08S01");
            }
            return a;
        });
        // The sale's list.
        db_.on("SELECT 'V' TIPO, S.ITEM").reply([this](const FakeCall&) {
            FakeAnswer a = colunas();
            for (const LinhaServidor& l : linhas) a.rows.push_back(linha(l));
            return a;
        });
        db_.proc("SP_VENDA_PRODUTO_ITEM_EXCLUIR").reply([this](const FakeCall& c) {
            remover(c.input("ITE").toInt());
            FakeAnswer a;
            a.outputs = {{"CHE", "S"}, {"MEN", ""}};
            return a;
        });
        db_.proc("VENDA_PRODUTO_ALTERAR_TAB").reply([this](const FakeCall& c) {
            const Resposta r = std::exchange(proximaAlteracao, Resposta::Normal);
            if (r == Resposta::Queda) {
                FakeAnswer a;
                a.linkState = QStringLiteral("08S01");
                falhasRestantes = falhasDepoisDaPerda;
                return a;
            }
            const int item = c.input("ITE").toInt();
            const QString ope = c.input("OPE").toString();
            FakeAnswer a;
            // The procedure's verdict is its output even when the answer is lost.
            const bool recusa = ope != QLatin1String("Q") && std::exchange(descontoAcima, false);
            a.outputs = {{"CHE", recusa ? "N" : "S"}, {"RES", recusa ? QString::fromUtf8("Desconto acima do permitido") : QString()}};
            if (!recusa) {
                const QString q = Money::fromVariant(c.input("QUA")).toSql();
                if (ope == QLatin1String("Q")) quantidades.push_back({item, q});
                for (LinhaServidor& l : linhas) {
                    if (l.item != item || l.tipo != QLatin1String("V")) continue;
                    // A percentage or a line total becomes the line's discount.
                    const Money bruto = Money::fromString(l.quantidade) * Money(10);
                    if (ope == QLatin1String("Q")) l.quantidade = q;
                    else if (ope == QLatin1String("P")) l.desconto = (bruto * Money::fromVariant(c.input("PDE")) / Money(100)).rounded(2).toSql();
                    else if (ope == QLatin1String("T")) l.desconto = (bruto - Money::fromVariant(c.input("TOT"))).toSql();
                }
            }
            if (r == Resposta::Perdida) {
                a.linkState = QStringLiteral("08S01");
                a.lostAfterCommit = true;
                falhasRestantes = falhasDepoisDaPerda;
            }
            return a;
        });
    }
private:
    static FakeAnswer colunas()
    {
        FakeAnswer a;
        a.columns = QStringList{"TIPO", "PRODUTO", "ITEM", "PRODCODBARRA", "DESCRICAO", "SAIDPRODUNID", "SAIDPRODQUANT",
                                "SAIDPRODVALUN", "VALJURP", "SAIDPRODVALDESC", "VLRTOTAL", "DESCRVARISN", "TABPRECO", "INFOQTDV"};
        return a;
    }
    QVariantList linha(const LinhaServidor& l) const
    {
        const ProdutoServidor* p = produto(l.produto);
        const Money total = Money::fromString(l.quantidade) * Money(10) - Money::fromString(l.desconto);
        return {l.tipo, l.produto, l.item, p->barra, p->nome, "UN", l.quantidade, "10", "0", l.desconto, total.toSql(), "N", 1, p->infoQtd};
    }
    FakeDatabase& db_;
};

QString dito(const ScriptedResponder& o) { return o.texts().join('|'); }

// Told written: right after the lost answer, or when the next move settled it.
QRegularExpression gravado(const QString& codigo)
{
    return QRegularExpression(QStringLiteral("a conferência no servidor mostra que o item %1 foi gravado|O item %1 anterior foi gravado")
                                  .arg(codigo));
}

// The screen's lines (kind, item, product) against the server's.
std::set<std::tuple<QString, int, int>> naTela(TFPrincipal& f)
{
    std::set<std::tuple<QString, int, int>> r;
    TabelaModelo* m = f.cxGrid2TableView1;
    for (int i = 0; i < m->rowCount(); ++i)
        r.insert({m->valor(i, ItemColuna::Tipo).toString(), m->valor(i, ItemColuna::Item).toInt(),
                  m->valor(i, ItemColuna::Produto).toInt()});
    return r;
}
std::set<std::tuple<QString, int, int>> noServidor(const ServidorItens& s)
{
    std::set<std::tuple<QString, int, int>> r;
    for (const LinhaServidor& l : s.linhas) r.insert({l.tipo, l.item, l.produto});
    return r;
}

// The sale 15 open on the screen with one line of the product 555.
struct TelaComItem {
    TelaVenda t;
    ServidorItens servidor{t.db};
    TelaComItem()
    {
        t.iniciar();
        t.vendaResponder();
        t.clienteEscolher("42", "MARIA");
        servidor.ligar();
        t.produtoDigitar("555");
        t.operador.clear();
    }
    TFPrincipal& f() { return t.f(); }
    size_t enviados(const QString& codigo) const
    {
        size_t n = 0;
        for (const FakeCall& c : t.db.callsTo("SP_VENDA_PRODUTO"))
            if (c.input("CBP").toString() == codigo) ++n;
        return n;
    }
    void focar(int produto)
    {
        TabelaModelo* m = f().cxGrid2TableView1;
        for (int i = 0; i < m->rowCount(); ++i)
            if (m->valor(i, ItemColuna::Produto).toInt() == produto) f().cxGrid2->setCurrentIndex(m->index(i, ItemColuna::Tipo));
    }
};

std::set<std::tuple<QString, int, int>> doProduto(const std::set<std::tuple<QString, int, int>>& linhas, int produto)
{
    std::set<std::tuple<QString, int, int>> r;
    for (const auto& l : linhas)
        if (std::get<2>(l) == produto) r.insert(l);
    return r;
}

enum class Entre { Nada, RemocaoAqui, RemocaoOutraEstacao, OutroProdutoOutraEstacao, QuantidadeAqui };

const char* EntreNome(Entre e)
{
    switch (e) {
    case Entre::Nada: return "nothing in between";
    case Entre::RemocaoAqui: return "the other line removed here (Alt+U)";
    case Entre::RemocaoOutraEstacao: return "the other line removed at another workstation";
    case Entre::OutroProdutoOutraEstacao: return "another product added at another workstation";
    case Entre::QuantidadeAqui: return "the product's earlier line raised to 3 here";
    }
    return "";
}

} // namespace

// "789" typed and Enter; its answer is lost (committed or not), the read-back
// answers or fails once or twice; something happens to the sale's other lines;
// then the operator presses Enter while the code is still in the field.
TEST(ItemRespostaPerdida, TheReadBackLooksOnlyAtTheProductSent)
{
    struct Caso {
        bool commitou;
        int falhas;   // read-backs failing after the lost answer
        Entre entre;
        bool jaTinha = false;   // the sale already holds a line of the product
    };
    std::vector<Caso> casos;
    for (Entre e : {Entre::Nada, Entre::RemocaoAqui, Entre::RemocaoOutraEstacao, Entre::OutroProdutoOutraEstacao})
        for (int falhas : {0, 1, 2})
            for (bool commitou : {true, false}) casos.push_back({commitou, falhas, e});
    for (Entre e : {Entre::Nada, Entre::QuantidadeAqui})
        for (int falhas : {0, 1, 2})
            for (bool commitou : {true, false}) casos.push_back({commitou, falhas, e, true});
    for (const Caso& c : casos) {
        const std::string nome = std::string(c.commitou ? "committed" : "not committed") + ", read-back failing "
            + std::to_string(c.falhas) + "x, " + EntreNome(c.entre) + (c.jaTinha ? ", the product already in the sale" : "");
        SCOPED_TRACE(nome);
        TelaComItem v;
        TFPrincipal& f = v.f();
        ServidorItens& s = v.servidor;
        ASSERT_EQ(s.doProduto(88), 1);
        if (c.jaTinha) {
            v.t.produtoDigitar("789");
            ASSERT_EQ(s.doProduto(77), 1);
        }
        v.t.operador.clear();
        s.proxima = c.commitou ? ServidorItens::Resposta::Perdida : ServidorItens::Resposta::Queda;
        s.falhasDepoisDaPerda = c.falhas;

        v.t.produtoDigitar("789");
        QString contado = dito(v.t.operador);
        if (c.falhas > 0) EXPECT_TRUE(contado.contains(QString::fromUtf8("não foi possível saber"))) << contado.toStdString();
        else if (c.commitou) EXPECT_TRUE(contado.contains(gravado("789"))) << contado.toStdString();
        else EXPECT_TRUE(contado.contains(QString::fromUtf8("não foi gravado"))) << contado.toStdString();

        switch (c.entre) {
        case Entre::Nada: break;
        case Entre::RemocaoAqui: {
            const QString digitado = f.Edit1->text();
            v.focar(88);
            v.t.operador.setDefaultAnswer(true);
            f.teclaTratar(Qt::Key_U, Qt::AltModifier);
            // While the add cannot be read back, nothing is removed.
            const bool bloqueada = c.falhas == 2;
            EXPECT_EQ(s.doProduto(88), bloqueada ? 1 : 0) << dito(v.t.operador).toStdString();
            if (bloqueada) EXPECT_TRUE(dito(v.t.operador).contains(QString::fromUtf8("ainda não é conhecido")));
            // Settled, the add's code left the field; told it was not written,
            // the operator types it again.
            if (c.falhas == 1) EXPECT_TRUE(f.Edit1->text().isEmpty());
            if (f.Edit1->text().isEmpty() && !dito(v.t.operador).contains(gravado("789"))) f.Edit1->setText(digitado);
            break;
        }
        case Entre::RemocaoOutraEstacao: s.remover(s.itemDe(88)); break;
        case Entre::OutroProdutoOutraEstacao: s.incluir(88); break;
        case Entre::QuantidadeAqui: {
            // Focusing a line empties the product field; the operator types the code again.
            const QString digitado = f.Edit1->text();
            v.focar(77);
            f.Edit2->setText("3");
            emit f.Edit2->editingFinished();
            // The change settles the add first; while the server cannot tell it is not sent.
            const bool bloqueada = c.falhas == 2;
            ASSERT_EQ(s.quantidades.size(), bloqueada ? 0u : 1u) << dito(v.t.operador).toStdString();
            if (bloqueada) EXPECT_TRUE(dito(v.t.operador).contains(QString::fromUtf8("ainda não é conhecido")));
            // Told the add was written, the operator does not scan it again.
            if (!dito(v.t.operador).contains(gravado("789"))) f.Edit1->setText(digitado);
            break;
        }
        }
        for (int tentativa = 0; tentativa < 3 && !f.Edit1->text().isEmpty(); ++tentativa) {
            EXPECT_EQ(f.Edit1->text(), "789");
            emit f.Edit1->returnPressed();
        }
        contado = dito(v.t.operador);

        // Told "written" exactly when it was; the server holds the item once,
        // sent again only when nothing had stayed.
        EXPECT_EQ(contado.contains(gravado("789")), c.commitou) << contado.toStdString();
        EXPECT_EQ(s.doProduto(77), c.jaTinha ? 2 : 1) << contado.toStdString();
        EXPECT_EQ(v.enviados("789"), (c.commitou ? 1u : 2u) + (c.jaTinha ? 1u : 0u));
        EXPECT_TRUE(f.Edit1->text().isEmpty());
        // The screen shows what the server holds: all of it, or, after another
        // workstation's change that no reading here followed, the item sent.
        if (c.entre != Entre::RemocaoOutraEstacao && c.entre != Entre::OutroProdutoOutraEstacao) EXPECT_EQ(naTela(f), noServidor(s)) << contado.toStdString();
        else EXPECT_EQ(doProduto(naTela(f), 77), doProduto(noServidor(s), 77));
    }
}

// A product whose quantity must be asked (INFOQTDV 'S'), added with its answer
// lost: found written, the quantity dialog opens for its line as after an
// answered add, and the quantity is written once.
TEST(ItemRespostaPerdida, AProductWhoseQuantityIsAskedGetsItsDialogAfterALostAnswer)
{
    struct Caso {
        const char* nome;
        ServidorItens::Resposta resposta;
        int falhas;
    };
    const std::vector<Caso> casos{
        {"answered", ServidorItens::Resposta::Normal, 0},
        {"lost, read back at once", ServidorItens::Resposta::Perdida, 0},
        {"lost, read-back failing once, Enter again", ServidorItens::Resposta::Perdida, 1},
        {"lost, read-back failing twice, Enter twice", ServidorItens::Resposta::Perdida, 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TelaComItem v;
        TFPrincipal& f = v.f();
        ServidorItens& s = v.servidor;
        int dialogos = 0;
        QString codBarra;
        v.t.operador.onModal("TFInformarQauntidade", [&](QDialog& d) {
            ++dialogos;
            auto& q = static_cast<TFInformarQauntidade&>(d);
            q.FormShow();
            codBarra = q.Label1->text();
            q.cxCurrencyEdit1->setText("5");
            q.cxButton1Click();
            return QDialog::Accepted;
        });
        s.proxima = c.resposta;
        s.falhasDepoisDaPerda = c.falhas;

        v.t.produtoDigitar("321");
        EXPECT_EQ(dialogos, c.falhas == 0 ? 1 : 0) << dito(v.t.operador).toStdString();
        for (int tentativa = 0; tentativa < 3 && !f.Edit1->text().isEmpty(); ++tentativa) emit f.Edit1->returnPressed();

        EXPECT_EQ(dialogos, 1) << dito(v.t.operador).toStdString();
        EXPECT_EQ(codBarra, "321");
        EXPECT_EQ(s.doProduto(99), 1);
        EXPECT_EQ(v.enviados("321"), 1u);
        const int item = s.itemDe(99);
        ASSERT_EQ(s.quantidades.size(), 1u);
        EXPECT_EQ(s.quantidades[0], std::make_pair(item, Money(5).toSql()));
        EXPECT_EQ(Money::fromString(f.Edit2->text()), Money(5));
        EXPECT_EQ(naTela(f), noServidor(s));
        EXPECT_TRUE(f.Edit1->text().isEmpty());
        if (c.resposta == ServidorItens::Resposta::Perdida) EXPECT_TRUE(dito(v.t.operador).contains(gravado("321")));
    }
}

// F3 with an add whose outcome is unknown reads it back before the removal
// dialog opens; while the server still cannot tell, the dialog does not open.
TEST(ItemRespostaPerdida, TheScanRemovalSettlesAPendingAddFirst)
{
    for (int falhas : {1, 2}) {
        SCOPED_TRACE(falhas);
        TelaComItem v;
        TFPrincipal& f = v.f();
        ServidorItens& s = v.servidor;
        s.proxima = ServidorItens::Resposta::Perdida;
        s.falhasDepoisDaPerda = falhas;
        v.t.produtoDigitar("789");
        int abertos = 0;
        v.t.operador.onModal("TFExcProd", [&abertos](QDialog&) {
            ++abertos;
            return QDialog::Rejected;
        });
        v.t.operador.clear();
        f.teclaTratar(Qt::Key_F3, Qt::NoModifier);
        const QString contado = dito(v.t.operador);
        if (falhas == 1) {
            EXPECT_EQ(abertos, 1);
            EXPECT_TRUE(contado.contains(gravado("789"))) << contado.toStdString();
            EXPECT_TRUE(f.Edit1->text().isEmpty());
            EXPECT_EQ(naTela(f), noServidor(s));
        } else {
            EXPECT_EQ(abertos, 0);
            EXPECT_TRUE(contado.contains(QString::fromUtf8("ainda não é conhecido"))) << contado.toStdString();
            EXPECT_EQ(f.Edit1->text(), "789");
        }
        EXPECT_EQ(s.doProduto(77), 1);
        EXPECT_EQ(v.enviados("789"), 1u);
    }
}

// F10 on the items page with an add whose outcome is unknown: the add is
// read back first and, written or not, the operator looks at the sale before
// the payment is built on it; while the server cannot tell, nothing goes on.
TEST(ItemRespostaPerdida, F10SettlesAnAddWithoutAnswerBeforeThePayment)
{
    struct Caso {
        const char* nome;
        ServidorItens::Resposta resposta;
        int falhas;
    };
    const std::vector<Caso> casos{
        {"committed, read-back failing once", ServidorItens::Resposta::Perdida, 1},
        {"committed, read-back failing twice", ServidorItens::Resposta::Perdida, 2},
        {"dropped, read-back failing once", ServidorItens::Resposta::Queda, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TelaComItem v;
        TFPrincipal& f = v.f();
        ServidorItens& s = v.servidor;
        f.cxTextEdit2->setText("Maria");
        s.proxima = c.resposta;
        s.falhasDepoisDaPerda = c.falhas;
        v.t.produtoDigitar("789");
        f.Edit1->clear();
        QWidget* itens = f.cxPageControl2->currentWidget();

        for (int f10 = 1; f10 < c.falhas; ++f10) {
            v.t.operador.clear();
            f.teclaTratar(Qt::Key_F10, Qt::NoModifier);
            EXPECT_TRUE(dito(v.t.operador).contains(QString::fromUtf8("ainda não é conhecido"))) << dito(v.t.operador).toStdString();
            EXPECT_EQ(f.cxPageControl2->currentWidget(), itens);
        }
        v.t.operador.clear();
        f.teclaTratar(Qt::Key_F10, Qt::NoModifier);
        const QString contado = dito(v.t.operador);
        const bool escrito = c.resposta == ServidorItens::Resposta::Perdida;
        EXPECT_TRUE(contado.contains(escrito ? gravado("789") : QRegularExpression(QString::fromUtf8("O item 789 anterior não foi gravado")))) << contado.toStdString();
        EXPECT_TRUE(contado.endsWith(QStringLiteral("Confira a venda e tecle F10 de novo."))) << contado.toStdString();
        EXPECT_TRUE(v.t.operador.questions().empty()) << "no payment question before the sale is checked";
        EXPECT_EQ(f.cxPageControl2->currentWidget(), itens);
        EXPECT_EQ(s.doProduto(77), escrito ? 1 : 0);
        EXPECT_EQ(naTela(f), noServidor(s));
        EXPECT_EQ(v.enviados("789"), 1u);

        // Checked, F10 goes on to the payment.
        v.t.operador.answer(false);
        f.teclaTratar(Qt::Key_F10, Qt::NoModifier);
        EXPECT_EQ(f.cxPageControl2->currentWidget(), f.cxTabSheet4) << dito(v.t.operador).toStdString();
    }
}

namespace {
std::string perdaNome(bool commitou, int falhas)
{
    return std::string(commitou ? "committed" : "not committed") + ", read-back failing " + std::to_string(falhas) + "x";
}
} // namespace

// A repeat scan the server merges into the product's line (status 'A'): after
// a lost answer the read-back sees the quantity raised, so the scan counts once.
TEST(ItemRespostaPerdida, ARepeatScanTheServerMergesIsReadBackByTheQuantity)
{
    for (bool commitou : {true, false})
        for (int falhas : {0, 1}) {
            SCOPED_TRACE(perdaNome(commitou, falhas));
            TelaComItem v;
            TFPrincipal& f = v.f();
            ServidorItens& s = v.servidor;
            s.mesclar = true;
            v.t.produtoDigitar("789");
            ASSERT_EQ(s.doProduto(77), 1);
            v.t.operador.clear();
            s.proxima = commitou ? ServidorItens::Resposta::Perdida : ServidorItens::Resposta::Queda;
            s.falhasDepoisDaPerda = falhas;
            v.t.produtoDigitar("789");
            for (int tentativa = 0; tentativa < 3 && !f.Edit1->text().isEmpty(); ++tentativa) emit f.Edit1->returnPressed();
            const QString contado = dito(v.t.operador);
            EXPECT_EQ(contado.contains(gravado("789")), commitou) << contado.toStdString();
            ASSERT_EQ(s.doProduto(77), 1);
            EXPECT_EQ(Money::fromString(s.linhas[1].quantidade), Money(2)) << contado.toStdString();
            EXPECT_EQ(v.enviados("789"), commitou ? 2u : 3u);
            EXPECT_TRUE(f.Edit1->text().isEmpty());
        }
}

// A line's quantity changed with its answer lost: the read-back compares the
// quantity the line holds with the one sent; unknown, the next move (F10)
// settles it, tells it and reads the list again before going on.
TEST(ItemRespostaPerdida, ALineChangeWhoseAnswerIsLostIsReadBackByTheValueSent)
{
    for (bool commitou : {true, false})
        for (int falhas : {0, 1}) {
            SCOPED_TRACE(perdaNome(commitou, falhas));
            TelaComItem v;
            TFPrincipal& f = v.f();
            ServidorItens& s = v.servidor;
            f.cxTextEdit2->setText("Maria");
            v.focar(88);
            v.t.operador.clear();
            s.proximaAlteracao = commitou ? ServidorItens::Resposta::Perdida : ServidorItens::Resposta::Queda;
            s.falhasDepoisDaPerda = falhas;
            f.Edit2->setText("3");
            emit f.Edit2->editingFinished();
            QString contado = dito(v.t.operador);
            if (falhas > 0) {
                EXPECT_TRUE(contado.contains(QString::fromUtf8("não foi possível saber"))) << contado.toStdString();
                v.t.operador.clear();
                f.teclaTratar(Qt::Key_F10, Qt::NoModifier);
                contado = dito(v.t.operador);
                EXPECT_TRUE(contado.contains(commitou ? QString::fromUtf8("anterior foi gravado") : QString::fromUtf8("anterior não foi gravado")))
                    << contado.toStdString();
                EXPECT_TRUE(contado.endsWith(QStringLiteral("Confira a venda e tecle F10 de novo."))) << contado.toStdString();
                EXPECT_TRUE(v.t.operador.questions().empty()) << "no payment before the sale is checked";
            } else {
                EXPECT_TRUE(contado.contains(commitou ? QString::fromUtf8("foi gravado") : QString::fromUtf8("Nada foi gravado")))
                    << contado.toStdString();
            }
            // The screen shows the quantity the server holds.
            const QString servidor = s.linhas[0].quantidade;
            EXPECT_EQ(Money::fromString(servidor), commitou ? Money(3) : Money(1));
            TabelaModelo* m = f.cxGrid2TableView1;
            ASSERT_EQ(m->rowCount(), 1);
            EXPECT_EQ(Money::fromVariant(m->valor(0, ItemColuna::Quantidade)), Money::fromString(servidor)) << contado.toStdString();
            EXPECT_EQ(v.t.db.callsTo("VENDA_PRODUTO_ALTERAR_TAB").size(), 1u);
        }
}

// A line's discount changed by its percentage or by the line's total, which
// the procedure turns into the discount, with its answer lost: the token
// tells it, written or not; a change the procedure refused keeps its verdict
// with the token and is told refused, never taken as made. Each time the
// line shows the discount and total the server holds, and nothing is sent
// twice or left unknown.
TEST(ItemRespostaPerdida, ADiscountChangeWhoseAnswerIsLostIsToldByItsToken)
{
    struct Caso {
        const char* nome;
        bool total;          // typed into the line total (else the percentage)
        const char* texto;
        bool commitou;
        bool recusa;         // the procedure refuses the change
        const char* dito;
        const char* desconto;   // the line's discount the server holds after
    };
    const Caso casos[] = {
        {"percentage, committed", false, "10", true, false, "foi gravado", "1.00"},
        {"percentage, dropped", false, "10", false, false, "Nada foi gravado", "0"},
        {"line total, committed", true, "9", true, false, "foi gravado", "1.00"},
        {"line total, dropped", true, "9", false, false, "Nada foi gravado", "0"},
        {"percentage refused, committed", false, "60", true, true, "O servidor recusou a alteração do item 1", "0"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TelaComItem v;
        TFPrincipal& f = v.f();
        ServidorItens& s = v.servidor;
        v.focar(88);
        v.t.operador.clear();
        s.proximaAlteracao = c.commitou ? ServidorItens::Resposta::Perdida : ServidorItens::Resposta::Queda;
        s.descontoAcima = c.recusa;
        QLineEdit* campo = c.total ? f.Edit6 : f.Edit4;
        campo->setFocus();
        campo->selectAll();
        QTest::keyClicks(campo, QString::fromUtf8(c.texto));
        emit campo->editingFinished();
        const QString contado = dito(v.t.operador);
        EXPECT_TRUE(contado.contains(QString::fromUtf8(c.dito))) << contado.toStdString();
        EXPECT_EQ(v.t.db.callsTo("VENDA_PRODUTO_ALTERAR_TAB").size(), 1u);
        EXPECT_EQ(v.t.db.callsWith(kChecagemToken).size(), 1u);
        EXPECT_FALSE(VendaPendente(Sessao.EmpresaCodigo, Sessao.VendaPedido));
        EXPECT_EQ(Money::fromString(s.linhas[0].desconto), Money::fromString(QString::fromLatin1(c.desconto)));
        // The line shows what the server holds.
        TabelaModelo* m = f.cxGrid2TableView1;
        ASSERT_EQ(m->rowCount(), 1);
        EXPECT_EQ(Money::fromVariant(m->valor(0, ItemColuna::ValorDesconto)), Money::fromString(QString::fromLatin1(c.desconto)));
        EXPECT_EQ(Money::fromVariant(m->valor(0, ItemColuna::Total)), Money(10) - Money::fromString(QString::fromLatin1(c.desconto)));
    }
}

// "789" scanned, its answer lost and its read-back failing; then another
// code is scanned. The earlier add is settled first and told in its own words,
// written or not, and the new code is added; neither is taken for the other.
TEST(ItemRespostaPerdida, AnotherCodeAfterAnUnknownAddTellsTheEarlierOutcome)
{
    for (bool commitou : {true, false}) {
        SCOPED_TRACE(commitou ? "committed" : "dropped");
        TelaComItem v;
        TFPrincipal& f = v.f();
        ServidorItens& s = v.servidor;
        s.proxima = commitou ? ServidorItens::Resposta::Perdida : ServidorItens::Resposta::Queda;
        s.falhasDepoisDaPerda = 1;
        v.t.produtoDigitar("789");
        ASSERT_TRUE(dito(v.t.operador).contains(QString::fromUtf8("não foi possível saber"))) << dito(v.t.operador).toStdString();
        v.t.operador.clear();
        v.t.produtoDigitar("321");
        const QString contado = dito(v.t.operador);
        EXPECT_TRUE(contado.contains(commitou ? QString::fromUtf8("O item 789 anterior foi gravado(a).")
                                              : QString::fromUtf8("O item 789 anterior não foi gravado(a).")))
            << contado.toStdString();
        EXPECT_EQ(s.doProduto(77), commitou ? 1 : 0);
        EXPECT_EQ(s.doProduto(99), 1);
        EXPECT_EQ(v.enviados("789"), 1u);
        EXPECT_EQ(v.enviados("321"), 1u);
        // The screen shows what the server holds, the earlier add included.
        EXPECT_EQ(naTela(f), noServidor(s)) << contado.toStdString();
    }
}

// "789" typed and Enter on the screen shown and active; its answer is lost and
// the read-back fails, so the code stays in the product field, which keeps
// the focus. F3, Alt+U or F10 settle it and read the list again, which takes
// the focus to the list; F1's observation and the field's search button then
// F4 settle it with a write of their own: leaving the field must not add the
// settled code once more, written or not.
TEST(ItemRespostaPerdida, ASettledAddIsNotAddedAgainWhenTheFocusLeavesTheField)
{
    enum class Mov { F3, AltU, F10, F1, PesquisaF4 };
    const std::pair<Mov, const char*> movimentos[] = {
        {Mov::F3, "F3"}, {Mov::AltU, "Alt+U"}, {Mov::F10, "F10"}, {Mov::F1, "F1's observation"}, {Mov::PesquisaF4, "search then F4"}};
    for (const auto& [mov, nome] : movimentos)
        for (bool commitou : {true, false}) {
            SCOPED_TRACE(std::string(nome) + (commitou ? ", the add committed" : ", the add dropped"));
            TelaVenda t;
            TFPrincipal& f = t.f();
            ServidorItens s(t.db);
            t.iniciar();
            ASSERT_TRUE(Ativar(f));
            t.vendaResponder();
            t.operador.setDefaultAnswer(true);
            t.clienteEscolher("42", "MARIA");
            f.cxTextEdit2->setText("Maria");
            s.ligar();
            t.produtoDigitar("555");
            t.operador.onModal("TFExcProd", [](QDialog&) { return int(QDialog::Rejected); });
            s.proxima = commitou ? ServidorItens::Resposta::Perdida : ServidorItens::Resposta::Queda;
            s.falhasDepoisDaPerda = 1;
            f.Edit1->setFocus();
            QTest::keyClicks(f.Edit1, "789");
            QTest::keyClick(f.Edit1, Qt::Key_Return);
            ASSERT_TRUE(dito(t.operador).contains(QString::fromUtf8("não foi possível saber"))) << dito(t.operador).toStdString();
            ASSERT_EQ(f.Edit1->text(), "789");
            ASSERT_EQ(QApplication::focusWidget(), f.Edit1);

            t.operador.clear();
            t.operador.answer(false);
            switch (mov) {
            case Mov::F3: QTest::keyClick(f.Edit1, Qt::Key_F3); break;
            case Mov::AltU: QTest::keyClick(f.Edit1, Qt::Key_U, Qt::AltModifier); break;
            case Mov::F10: QTest::keyClick(f.Edit1, Qt::Key_F10); break;
            case Mov::F1:
                ObservacaoResponder(t.operador, "Entregar de tarde");
                QTest::keyClick(f.Edit1, Qt::Key_F1);
                break;
            case Mov::PesquisaF4:
                PesqProdF4Regras(t.db);
                PesqProdF4Clicar(t.operador, f);
                break;
            }
            QApplication::processEvents();
            const QString contado = dito(t.operador);
            EXPECT_TRUE(contado.contains(commitou ? gravado("789") : QRegularExpression(QString::fromUtf8("O item 789 anterior não foi gravado"))))
                << contado.toStdString();
            EXPECT_EQ(s.doProduto(77), commitou ? 1 : 0) << contado.toStdString();
            size_t enviados = 0;
            for (const FakeCall& c : t.db.callsTo("SP_VENDA_PRODUTO"))
                if (c.input("CBP").toString() == "789") ++enviados;
            EXPECT_EQ(enviados, 1u) << contado.toStdString();
            EXPECT_TRUE(f.Edit1->text().isEmpty());
            // Leaving the list back to the field and away again adds nothing either.
            f.Edit1->setFocus();
            f.cxGrid2->setFocus();
            QApplication::processEvents();
            EXPECT_EQ(t.db.callsTo("SP_VENDA_PRODUTO").size(), 2u);
            if (mov == Mov::PesquisaF4) PesqProdLiberar();
        }
}

// "789" scanned, its answer lost and its outcome check failing; another
// workstation then adds a line of the same product to the sale. Enter again
// settles the add from its own token: told written only when this add
// committed, sent again only when it did not, and the line focused is the
// one this add made or raised (a repeat scan the server merges), never the
// other workstation's newer line.
TEST(ItemRespostaPerdida, AnotherWorkstationsLineOfTheSameProductIsNeverTakenForTheAdd)
{
    for (bool mesclar : {false, true})
        for (bool commitou : {true, false}) {
            SCOPED_TRACE(std::string(commitou ? "committed" : "dropped before its commit") + (mesclar ? ", a repeat scan merged" : ""));
            TelaComItem v;
            TFPrincipal& f = v.f();
            ServidorItens& s = v.servidor;
            s.mesclar = mesclar;
            if (mesclar) v.t.produtoDigitar("789");
            s.proxima = commitou ? ServidorItens::Resposta::Perdida : ServidorItens::Resposta::Queda;
            s.falhasDepoisDaPerda = 1;
            v.t.operador.clear();
            v.t.produtoDigitar("789");
            ASSERT_TRUE(dito(v.t.operador).contains(QString::fromUtf8("não foi possível saber"))) << dito(v.t.operador).toStdString();
            const int outra = s.incluir(77).item;
            v.t.operador.clear();
            ASSERT_EQ(f.Edit1->text(), "789");
            emit f.Edit1->returnPressed();

            const QString contado = dito(v.t.operador);
            EXPECT_EQ(contado.contains(gravado("789")), commitou) << contado.toStdString();
            EXPECT_EQ(contado.contains(QString::fromUtf8("não foi gravado")), !commitou) << contado.toStdString();
            EXPECT_EQ(v.enviados("789"), (commitou ? 1u : 2u) + (mesclar ? 1u : 0u));
            EXPECT_EQ(s.doProduto(77), 2);
            EXPECT_TRUE(f.Edit1->text().isEmpty());
            if (commitou) {
                // The lost add's line, as its token kept it; the list read again shows the other line too.
                int minha = 0;
                for (const LinhaServidor& l : s.linhas)
                    if (l.produto == 77 && l.item != outra) minha = l.item;
                EXPECT_EQ(Venda.VendaItem.toInt(), minha);
                EXPECT_EQ(naTela(f), noServidor(s));
            }
        }
}

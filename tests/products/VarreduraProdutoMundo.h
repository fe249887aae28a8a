#pragma once
// The product record's world for the lost-answer sweep: a fresh fake server
// whose model holds the product, its deposit stock and its label queue, and
// the real product form opened on it (a new product typed, or product 101
// with its price changed). Roads of the product record start from here.
#include "core/Sessao.h"
#include "core/UCadGeral.h"
#include "core/UDM1.h"
#include "platform/db/Pendencia.h"
#include "platform/paths/Paths.h"
#include "platform/widgets/ValorEdit.h"
#include "products/UCadProd.h"
#include "products/UPesqProd.h"
#include "tests/support/Varredura.h"
#include "tests/support/Relogio.h"
#include "ProdutoColunas.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using VpTabelas = ServidorModelo::Tabelas;

// The columns the form loads, with what a placeholder holds before anything is typed.
inline const QStringList& kVpCarga = kProdutoCargaColunas;

inline QVariantMap VpPlaceholder(qint64 produto, int usuario)
{
    QVariantMap v{{"PRODUTO", produto}, {"TIPOCAD", 1}, {"PRODMOEDA", 1}, {"EMBALAGE", 1}, {"TINTOMETRIA", "N"}, {"EUC_TIP", "N"},
                  {"FORALINHA", "N"}, {"PRODATIV", "A"}, {"USUCOD", usuario}};
    for (const char* c : {"GRUPO", "SUBGRUPO", "FABRICANTE", "COR", "COMISS", "CODMONTAG", "CODCOLECAO"}) v[c] = 0;
    return v;
}

inline qint64 VpNumero(const FakeCall& c, const char* padrao)
{
    return QRegularExpression(QString::fromLatin1(padrao)).match(c.sql).captured(1).toLongLong();
}

struct MundoProduto : Varredura::Mundo {
    TDM1 dm;
    std::unique_ptr<TFCadProd> f;
    QString anterior = Paths::pastaPrograma();
    bool novo;
    QString pasta;
    bool gravadoNaParada = false;   // the form had told the product saved when the program stopped

    MundoProduto(bool novoProduto, const QString& p) : novo(novoProduto), pasta(p)
    {
        DM1 = &dm;
        Db::PendentesLimpar();
        CadProdSessaoPreparar(pasta);
        const QStringList parametros = {"DEPOSITO", "PIMPOST", "GERACODBARRA", "TRIBUT", "COR", "COMISS", "COMPOS", "APLICA",
                                        "DESRED", "SIMILSN", "FABRSN", "FATORC", "MARGVEND", "FVVMEDCUT", "TABMONTSN", "COLECAOSN",
                                        "TAB1NOME", "TAB2NOME", "TAB3NOME", "TAB4NOME", "PRECENTPERCA", "DESCCAMPCOR", "COLECAO",
                                        "CASDEC", "LANCESTOQ"};
        banco.on("left join PARAMPROG_PRODUTO")
            .row(parametros, {2, 0, "N", "S", "N", "N", "N", "N", "N", "N", "S", "N", "P", "M", "N", "N", "Vlr. Venda", "", "", "",
                              "N", "Cor", QString::fromUtf8("Coleção"), 2, "S"});
        banco.on("USUACESSA = 'S'").row({"INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT", "USUACESSA"}, {"S", "S", "N", "N", "S"});
        banco.on("Select GRUPNOME from GRUPO").rows({"GRUPNOME"}, {{"FERRAGENS"}, {"TINTAS"}});
        banco.on("Select SUBGNOME from SUBGRUPO").rows({"SUBGNOME"}, {{"LATEX"}});
        banco.on("Select FABRNOME from FABRICANTE").rows({"FABRNOME"}, {{"SUVINIL"}});
        banco.on("Select UNIDNOME from UNIDADE").rows({"UNIDNOME"}, {{"UN"}, {"LT"}});
        banco.on("Select GRUPO from GRUPO Where GRUPNOME=").row({"GRUPO"}, {4});
        banco.on("Select SUBGRUPO from SUBGRUPO Where").row({"SUBGRUPO"}, {2});
        banco.on("Select FABRICANTE from FABRICANTE Where").row({"FABRICANTE"}, {9});
        banco.on("Select UNIDADE from UNIDADE Where").row({"UNIDADE"}, {"UN"});
        modelar();
    }
    ~MundoProduto() override
    {
        f.reset();
        DM1 = nullptr;
        Paths::definirPastaPrograma(anterior);
    }

    // Product 101 as the server holds it before the road.
    static QVariantMap guardado()
    {
        QVariantMap g = VpPlaceholder(101, 5);
        g.insert({{"PRODCODBARRA", "7890101"}, {"PRODNOME", "TINTA ACRILICA"}, {"PRODUNDVEND", "UN"}, {"PRODUNDCOMP", "UN"},
                  {"GRUPO", 4}, {"SUBGRUPO", 2}, {"FABRICANTE", 9}, {"PRODPRECVEND", "10.00"}, {"EMP", 3}});
        return g;
    }

    void modelar()
    {
        modelo.tabela("PRODUTO", kVpCarga + QStringList{"PRODUTO", "USUALT", "USUCOD", "PRODATIV"}, {}, {guardado()});
        // The procedure numbers a placeholder after the highest product, registered by the user it is given.
        modelo.escrita("SP_PRODUTO_INCLUIR", [](VpTabelas& t, const FakeCall& c) {
            qint64 m = 0;
            for (const QVariantMap& l : t["PRODUTO"].linhas) m = std::max(m, l["PRODUTO"].toLongLong());
            t["PRODUTO"].inserir(VpPlaceholder(m + 1, c.input("USU").toInt()));
        });
        // A stored product without its default tax row gets one.
        modelo.tabela("PRODUTO_ICMS", {"CODPRO", "CSTICMSS", "CSTICMSE", "ORGIGEM", "MODALBC", "MODBCST"});
        modelo.escrita("IF NOT EXISTS(SELECT CODPRO FROM PRODUTO_ICMS WHERE CODPRO=", [](VpTabelas& t, const FakeCall& c) {
            const qint64 p = VpNumero(c, R"(WHERE CODPRO=(\d+))");
            for (const QVariantMap& l : t["PRODUTO_ICMS"].linhas)
                if (l["CODPRO"].toLongLong() == p) return;
            t["PRODUTO_ICMS"].inserir({{"CODPRO", p}, {"CSTICMSS", "00"}, {"CSTICMSE", "00"}, {"ORGIGEM", "0"}, {"MODALBC", 4}, {"MODBCST", 5}});
        });
        banco.proc("SP_PRODUTO_INCLUIR").reply([this](const FakeCall&) {
            qint64 m = 0;
            const VpTabelas t = modelo.estado();
            for (const QVariantMap& l : t.at("PRODUTO").linhas) m = std::max(m, l["PRODUTO"].toLongLong());
            FakeAnswer a;
            a.outputs = {{"PRO", m}};
            return a;
        });
        modelo.escrita("UPDATE PRODUTO SET FORALINHA='N' WHERE FORALINHA IS NULL", [](VpTabelas& t, const FakeCall&) {
            t["PRODUTO"].alterar([](const QVariantMap& l) { return l["FORALINHA"].isNull(); }, {{"FORALINHA", "N"}});
        });
        // In the placeholder's batch: the row it just made (the highest).
        modelo.escrita("UPDATE PRODUTO SET EMP=", [](VpTabelas& t, const FakeCall& c) {
            qint64 p = 0;
            for (const QVariantMap& l : t["PRODUTO"].linhas) p = std::max(p, l["PRODUTO"].toLongLong());
            t["PRODUTO"].alterar([p](const QVariantMap& l) { return l["PRODUTO"].toLongLong() == p; },
                                 {{"EMP", VpNumero(c, R"(EMP=(\d+))")}, {"DESCRVARISN", "N"}, {"ATUALTABELFORN", "N"}});
        });
        // The document sets every column it names, as the procedure writes them.
        modelo.escrita("exec sp_produto_json", [](VpTabelas& t, const FakeCall& c) {
            // The document, past the save's condition in front of it.
            QString texto = c.sql.mid(c.sql.indexOf("exec sp_produto_json '") + 22);
            const qint64 p = texto.mid(texto.lastIndexOf("',") + 2).section('\n', 0, 0).trimmed().toLongLong();
            texto = texto.left(texto.lastIndexOf("',")).replace("''", "'");
            const QJsonObject o = QJsonDocument::fromJson(texto.toUtf8()).object();
            const std::map<QString, QString> outros = {{"valt2", "VALTAB2"}, {"euc_embala", "EUC_EMBA"}, {"euc_pro", "EUC_PROD"}};
            QVariantMap valores;
            for (auto i = o.begin(); i != o.end(); ++i) {
                const auto x = outros.find(i.key());
                valores.insert(x != outros.end() ? x->second : i.key().toUpper(), i.value().toVariant());
            }
            t["PRODUTO"].alterar([p](const QVariantMap& l) { return l["PRODUTO"].toLongLong() == p; }, valores);
        });
        modelo.escrita("Update PRODUTO Set DATALTER=getdate()", [](VpTabelas& t, const FakeCall& c) {
            const qint64 p = VpNumero(c, R"(Where PRODUTO = (\d+))");
            t["PRODUTO"].alterar([p](const QVariantMap& l) { return l["PRODUTO"].toLongLong() == p; },
                                 {{"DATALTER", "hoje"}, {"USUALT", VpNumero(c, R"(USUALT=(\d+))")}});
        });
        // Closing: a product in some deposit's showroom gets TIPSTA 1, and its
        // stock limits become the sums over its deposits (NULL with none set).
        modelo.escrita("UPDATE PRODUTO SET TIPSTA=1", [](VpTabelas& t, const FakeCall& c) {
            const qint64 p = VpNumero(c, R"(UPDATE PRODUTO SET TIPSTA=1 WHERE PRODUTO=(\d+))");
            bool mostruario = false;
            QVariant minima, maxima;
            auto somar = [](QVariant& soma, const QVariant& v) {
                if (!v.isNull()) soma = soma.toDouble() + v.toDouble();
            };
            for (const QVariantMap& l : t["PRODUTO_LOCAL"].linhas)
                if (l["PRODUTO"].toLongLong() == p) {
                    mostruario = mostruario || l["MOSTSN"].toString() == "S";
                    somar(minima, l.value("ESTMIN"));
                    somar(maxima, l.value("ESTMAX"));
                }
            for (QVariantMap& l : t["PRODUTO"].linhas) {
                if (l["PRODUTO"].toLongLong() != p) continue;
                if (mostruario) l["TIPSTA"] = 1;
                // A column set to NULL is held as one never set.
                for (const auto& [coluna, soma] : {std::pair{"QMINIMA", minima}, std::pair{"QMAXIMA", maxima}})
                    soma.isNull() ? void(l.remove(coluna)) : void(l.insert(coluna, soma));
            }
        });
        modelo.escrita("Delete R from PRODUTO_RELACIONADOS", [](VpTabelas& t, const FakeCall& c) {
            const qint64 p = VpNumero(c, R"(Where PROCOD = (\d+))");
            t["PRODUTO"].excluir([p](const QVariantMap& l) { return l["PRODUTO"].toLongLong() == p; });
            t["PRODUTO_LOCAL"].excluir([p](const QVariantMap& l) { return l["PRODUTO"].toLongLong() == p; });
        });
        // Whether a placeholder left is still one (nameless).
        modelo.linhas("SELECT PRODNOME FROM PRODUTO WHERE PRODUTO=", "PRODUTO", {"PRODNOME"},
                      [](const QVariantMap& l, const FakeCall& c) { return l["PRODUTO"].toLongLong() == c.binds.value(0).toLongLong(); });
        // The form's load and every read of the product's columns.
        banco.on("From PRODUTO P").reply([this](const FakeCall& c) {
            const qint64 p = VpNumero(c, R"(Where PRODUTO=(\d+)\s*$)");
            FakeAnswer a;
            a.columns = kVpCarga;
            const VpTabelas t = modelo.estado();
            // The names the load joins to the codes.
            const std::map<QString, std::pair<QString, std::map<qint64, QString>>> nomes = {
                {"GRUPNOME", {"GRUPO", {{4, "TINTAS"}}}}, {"SUBGNOME", {"SUBGRUPO", {{2, "LATEX"}}}},
                {"FABRNOME", {"FABRICANTE", {{9, "SUVINIL"}}}}};
            for (const QVariantMap& l : t.at("PRODUTO").linhas)
                if (l["PRODUTO"].toLongLong() == p) {
                    QVariantList r;
                    for (const QString& k : kVpCarga) {
                        if (const auto n = nomes.find(k); n != nomes.end()) {
                            const auto& [codigo, porCodigo] = n->second;
                            const auto x = porCodigo.find(l.value(codigo).toLongLong());
                            r << (x != porCodigo.end() ? QVariant(x->second) : QVariant());
                        } else if (k == "UNIVEN" || k == "UNICOM") {
                            r << l.value(k == "UNIVEN" ? "PRODUNDVEND" : "PRODUNDCOMP");
                        } else {
                            r << l.value(k);
                        }
                    }
                    a.rows.push_back(r);
                }
            return a;
        });
        banco.on("From PRODUTO Where PRODUTO<>").reply([this](const FakeCall& c) {
            const qint64 p = VpNumero(c, R"(PRODUTO<>(\d+))");
            const QString barra = QRegularExpression(R"(PRODCODBARRA='([^']*)')").match(c.sql).captured(1);
            FakeAnswer a;
            a.columns = QStringList{"PRODUTO", "PRODNOME", "PRODATIV", "PRODCODBARRA"};
            const VpTabelas t = modelo.estado();
            for (const QVariantMap& l : t.at("PRODUTO").linhas)
                if (l["PRODUTO"].toLongLong() != p && !barra.isEmpty() && l["PRODCODBARRA"].toString() == barra)
                    a.rows.push_back({l["PRODUTO"], l["PRODNOME"], l["PRODATIV"], l["PRODCODBARRA"]});
            return a;
        });

        // The initial stock: the procedure posts the quantity in the deposit.
        // Product 101 is in the showroom of deposit 4, with limits in two deposits.
        modelo.tabela("PRODUTO_LOCAL", {"PRODUTO", "DEPOSITO", "QESTOQ", "ESTMIN", "ESTMAX", "MOSTSN"}, {},
                      {{{"PRODUTO", 101}, {"DEPOSITO", 4}, {"QESTOQ", 5.0}, {"ESTMIN", 2.0}, {"ESTMAX", 10.0}, {"MOSTSN", "S"}},
                       {{"PRODUTO", 101}, {"DEPOSITO", 1}, {"QESTOQ", 0.0}, {"ESTMIN", 1.0}, {"ESTMAX", 4.0}, {"MOSTSN", "N"}}});
        modelo.escrita("SP_CONTAGEM_ESTOQUE", [](VpTabelas& t, const FakeCall& c) {
            t["PRODUTO_LOCAL"].inserir({{"PRODUTO", c.input("COD").toLongLong()}, {"DEPOSITO", c.input("DEP").toLongLong()},
                                        {"QESTOQ", Money::fromVariant(c.input("QUA")).toDouble()}});
        });
        banco.proc("SP_CONTAGEM_ESTOQUE").outputs({{"CHE", "S"}, {"MEN", ""}});
        banco.on("QESTOQ FROM PRODUTO_LOCAL WHERE PRODUTO=").reply([this](const FakeCall& c) {
            const qint64 p = VpNumero(c, R"(PRODUTO=(\d+))"), d = VpNumero(c, R"(DEPOSITO=(\d+))");
            double soma = 0;
            const VpTabelas t = modelo.estado();
            for (const QVariantMap& l : t.at("PRODUTO_LOCAL").linhas)
                if (l["PRODUTO"].toLongLong() == p && l["DEPOSITO"].toLongLong() == d) soma += l["QESTOQ"].toDouble();
            FakeAnswer a;
            a.columns = QStringList{"QESTOQ"};
            a.rows = {{soma}};
            return a;
        });

        // The label queue: one row per label, in one batch.
        const QStringList etiqueta = {"CODIGO", "CODBARRA", "REFERE", "DESCRI", "VALAPR", "VALAVI"};
        modelo.tabela("ETIQUETA_CODB", etiqueta);
        modelo.escrita("Insert Into ETIQUETA_CODB", [etiqueta](VpTabelas& t, const FakeCall& c) {
            QVariantMap l;
            for (int i = 0; i < etiqueta.size(); ++i) l[etiqueta[i]] = c.binds.value(i).toString();
            for (qint64 n = VpNumero(c, R"(DECLARE @N INT=(\d+))"); n > 0; --n) t["ETIQUETA_CODB"].inserir(l);
        });
        banco.on("FROM ETIQUETA_CODB WHERE CODIGO=").reply([this, etiqueta](const FakeCall& c) {
            int n = 0;
            const VpTabelas t = modelo.estado();
            for (const QVariantMap& l : t.at("ETIQUETA_CODB").linhas) {
                bool igual = true;
                for (int i = 0; i < etiqueta.size(); ++i) igual = igual && l[etiqueta[i]].toString() == c.binds.value(i).toString();
                n += igual;
            }
            FakeAnswer a;
            a.columns = QStringList{c.contains("COUNT(*) ANTES") ? "ANTES" : "N"};
            a.rows = {{n}};
            return a;
        });
    }

    void escolher(QComboBox* c, const QString& nome)
    {
        c->setFocus();
        c->lineEdit()->selectAll();
        QTest::keyClicks(c, nome);
    }
    void digitar(ValorEdit* e, const char* valor)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, valor);
    }
    // The form closed (when open) and opened again on the product (`produto`:
    // a stored one as the search opens it; 0, the road's), its load waited for;
    // false when the load failed.
    bool carregar(qint64 produto = 0)
    {
        if (f) f->reject();
        f.reset();
        CadProdReiniciar();
        CadProd.CadProdInclusao = novo && produto == 0;
        CadProd.CadProdProduto = produto != 0 ? produto : novo ? 0 : 101;
        f = std::make_unique<TFCadProd>();
        f->show();
        // The operator's window is the active one: leaving a field is what saves it.
        f->activateWindow();
        static_cast<void>(QTest::qWaitForWindowActive(f.get()));
        // The load runs from a timer; a load that failed tells the operator and stays disabled.
        const qsizetype ditos = op.texts().size();
        if (f->TIniciar.isActive()) TimerDisparar(&f->TIniciar);
        static_cast<void>(QTest::qWaitFor([&] { return f->cxPageControl1->isEnabled() || op.texts().size() > ditos || !f->isVisible(); }, 2000));
        return f->cxPageControl1->isEnabled();
    }
    void abrir()
    {
        if (carregar()) preencher();
    }
    // What the road types on the open form.
    void preencher()
    {
        if (novo) {
            f->cxTextEdit2->setFocus();
            QTest::keyClicks(f->cxTextEdit2, "7891000");
            f->cxTextEdit5->setFocus();
            QTest::keyClicks(f->cxTextEdit5, QString::fromUtf8("TINTA D'ÁGUA"));
            escolher(f->cxComboBox12, "UN");
            escolher(f->cxComboBox14, "UN");
            escolher(f->cxComboBox4, "TINTAS");
            escolher(f->cxComboBox5, "LATEX");
            escolher(f->cxComboBox8, "SUVINIL");
            digitar(f->cxCurrencyEdit32, "2075,50");
            digitar(f->cxCurrencyEdit12, "3");
        } else {
            digitar(f->cxCurrencyEdit32, "20,00");
        }
    }
    // The program stopped with the record open: the form goes without its
    // close handlers, the products module's state is as at a fresh start, and
    // the login settles the journal; the next opening is the caller's.
    void reiniciar()
    {
        f.reset();
        CadProdReiniciar();
        PesqProdReiniciar();
        CadGeralReiniciar();
        Db::DiarioAcertar();
    }
    // Another workstation's move, landing just before the road's next write.
    void outraAntesDaProxima(ServidorModelo::Aplicar aplicar)
    {
        int escritas = 0;
        for (const FakeCall& c : banco.calls()) escritas += modelo.escreve(c) ? 1 : 0;
        modelo.outraEstacao(escritas, std::move(aplicar));
    }
    void gravar()
    {
        if (f && f->isVisible()) QTest::keyClick(novo ? f->cxCurrencyEdit12 : f->cxCurrencyEdit32, Qt::Key_F10);
    }
    void percorrer() override
    {
        abrir();
        gravar();
    }
};

// A return sent from the product search (F5 on the product, the real item
// entry dialog) under switch 372: the supervisor named in the dialog releases
// the line the add makes, so the sale's check before the payment finds it
// released. The server model holds the return lines as the item procedure and
// the release batch set them.
#include "PrincipalSupport.h"

#include "products/UPesqProd.h"
#include "sale/UDevolucao.h"
#include "sale/UInfoQuantVenda.h"
#include "platform/db/Pendencia.h"
#include "platform/widgets/Grade.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ServidorModelo.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const char* kDevEscrita = "exec sp_venda_produto_pesq_json";
const char* kDevLiberacao = "UPDATE SAIDA_PROD_ENT SET USUDEVLIB=@USU";

// One value of the item document as the statement carries it.
QString DevDocumentoCampo(const QString& sql, const QString& chave)
{
    const auto m = QRegularExpression(QStringLiteral("\"%1\": ([^,\r]*),").arg(chave)).match(sql);
    return m.hasMatch() ? m.captured(1).remove(QLatin1Char('"')) : QString();
}

// The sale 15 open with no line; the search lists the product 55; the
// switch 372 asks a supervisor for returns; "chefe" / "s3nha" is user 3 with
// the right to release.
struct DevolucaoPesquisa {
    TelaVenda t;
    ServidorModelo servidor{t.db};
    bool direito = true;   // the supervisor holds the right to release when the release runs

    DevolucaoPesquisa()
    {
        Db::PendentesLimpar();
        Venda.VendaAberta = true;
        Venda.VendaTipo = "5";
        Sessao.VendaPedido = "15";
        Sessao.ClienteCodigo = "1";
        servidor.tabela("SAIDA_PROD_ENT", {"EMPCODIGO", "PEDIDO", "ITEMD", "PRODUTO", "SAIDPRODQUANT", "SAIDPRODVALUN",
                                           "DEVPEDIDO", "USUDEVLIB", "CANCEL"});
        // The item procedure adds a return line (operation 'D') with no releasing user.
        servidor.escrita(kDevEscrita, [](ServidorModelo::Tabelas& tab, const FakeCall& c) {
            if (DevDocumentoCampo(c.sql, "operacao") != "D") return;
            ServidorModelo::Tabela& linhas = tab["SAIDA_PROD_ENT"];
            linhas.inserir({{"EMPCODIGO", DevDocumentoCampo(c.sql, "empcod").toInt()},
                            {"PEDIDO", DevDocumentoCampo(c.sql, "codigo").toLongLong()},
                            {"ITEMD", qint64(linhas.linhas.size() + 1)},
                            {"PRODUTO", DevDocumentoCampo(c.sql, "produto").toLongLong()},
                            {"SAIDPRODQUANT", DevDocumentoCampo(c.sql, "quat")},
                            {"SAIDPRODVALUN", DevDocumentoCampo(c.sql, "val_unit")},
                            {"DEVPEDIDO", DevDocumentoCampo(c.sql, "cod_devolucao").toLongLong()},
                            {"USUDEVLIB", QVariant()},
                            {"CANCEL", "N"}});
        });
        // The release batch sets the supervisor on the product's return lines that exist when it runs.
        servidor.escrita(kDevLiberacao, [this](ServidorModelo::Tabelas& tab, const FakeCall& c) {
            if (!direito || !c.binds.contains("chefe") || !c.binds.contains("s3nha")) return;
            const auto m = QRegularExpression("EMPCODIGO=(\\d+) AND PEDIDO=(\\d+) AND PRODUTO=(\\d+)").match(c.sql);
            tab["SAIDA_PROD_ENT"].alterar(
                [&m](const QVariantMap& l) {
                    return l["EMPCODIGO"].toInt() == m.captured(1).toInt() && l["PEDIDO"].toLongLong() == m.captured(2).toLongLong()
                           && l["PRODUTO"].toLongLong() == m.captured(3).toLongLong();
                },
                {{"USUDEVLIB", 3}});
        });
        auto doProduto = [](const QVariantMap& l, const FakeCall& c) {
            const auto m = QRegularExpression("PRODUTO=(\\d+)").match(c.sql);
            return !m.hasMatch() || l["PRODUTO"].toLongLong() == m.captured(1).toLongLong();
        };
        // The sale's check before the payment, the release's read-back and the dialog's returned lines.
        servidor.linhas("S.USUDEVLIB IS NULL", "SAIDA_PROD_ENT", {"PRODUTO", "PRODNOME"},
                        [](const QVariantMap& l, const FakeCall&) { return l["USUDEVLIB"].isNull(); });
        servidor.linhas("USUDEVLIB IS NOT NULL", "SAIDA_PROD_ENT", {"PRODUTO"},
                        [doProduto](const QVariantMap& l, const FakeCall& c) { return !l["USUDEVLIB"].isNull() && doProduto(l, c); });
        // The sale starts with no return line of the product.
        t.db.on("SELECT ITEMD,SAIDPRODQUANT QTD").rows({"ITEMD", "QTD", "DESCR"});
        t.db.on("CODIGO=372").row({"ABILIT", "VALOR"}, {"S", ""});
        // The supervisor's check: user and password bound.
        t.db.on("from ACESSO where USUCOD=@USU").reply([](const FakeCall& c) {
            FakeAnswer a;
            a.columns = QStringList{"che", "men"};
            const bool certo = c.binds.contains("chefe") && c.binds.contains("s3nha");
            a.rows = {{certo ? "S" : "N", certo ? "" : QString::fromUtf8("Usuário ou senha inválidos!")}};
            return a;
        });
        t.db.on("QTDAtacado").row({"QTDAtacado"}, {0});
        t.db.on("from PARAM_SISTEM where EMP=@EMP")
            .row({"INCMAS", "INFQTD", "CAMPOSET", "TIPPESQ", "ESTCOR", "DEPOSITO", "QUANTDEP", "INFOVEND", "RELACPRO", "FOTOPROD"},
                 {"S", "N", "S", "S", "N", 1, 2, "N", "N", "N"});
        t.db.on("FROM PARAMPROG_PRODUTO").rows({"TAB1NOME", "TAB2NOME", "TAB3NOME", "TAB4NOME", "APLICA"});
        t.db.on("FROM PARAMETRO_GRIDS").rows({"COLUMA", "POSICAO", "TAMANHO", "TITULO", "VISIVEL"});
        t.db.on("From PRODUTO_GRADE").rows({"GRADE1"});
        t.db.proc("SP_PESQUISAS_CADASTROS")
            .rows({"PRODUTO", "PRODCODBARRA", "PRODNOME", "QESTOQUE", "QESTOQ", "VALVENP", "QUANT", "STAT", "PRODFOTO"},
                  {{55, "7890055", "LIXA 120", "8", "3", "10.5", "0", "N", ""}});
        t.db.proc("SP_API_VENDAS_PRODUTO_VALORES_TAB")
            .rows({"VDCT1", "VDCT2", "VDCT3", "VDCT4", "CUSMED", "ULTCUS", "VENDEDOR_DV"}, {{"0", "0", "0", "0", "4", "4.5", "0"}})
            .outputs({{"TB1", "Varejo"}, {"VAL1", "10.50"}, {"VALP", "0"}, {"PRSN", "N"}, {"OPT", "D"}, {"ITEM", 0},
                      {"ESTQL", "100"}, {"ESTQR", "0"}, {"PEDDEV", 0}, {"PEDCOD", "N"}, {"VERQTD", "N"}, {"DEVCLI", "N"},
                      {"DEVVEN", "S"}, {"DESCSN", "N"}, {"DESCRV", ""}, {"CHE", "S"}, {"MEN", ""}, {"SAL", "0"}});
        t.db.on("FROM SAIDA_PROD P").rows({"PEDIDO", "SAIDPRODQUANT", "DESV", "SALDO", "SAIDPRODUNID", "DATA", "TEMPO", "cliente",
                                           "VENDENOME", "SAIDPRODVALUN", "vlr_juros", "vlr_desconto", "valor", "CODVEND",
                                           "DESCRICAO", "EMPFANTASIA"});
        TotaisResponder(t.db, 17);
        t.db.on(kDevEscrita).row({"che", "men", "item"}, {"S", "", 1});
        t.db.on(kDevLiberacao).row({"che", "men"}, {"S", ""});
        PesqProdVenda.Atualizar();
    }
    ~DevolucaoPesquisa() { PesqProdLiberar(); }

    // F5 on the product in the search; the supervisor typed in the entry dialog and F10.
    void devolver(const QString& usuario, const QString& senha)
    {
        t.operador.onModal("TFInfoQuantVenda", [usuario, senha](QDialog& d) {
            auto& e = static_cast<TFInfoQuantVenda&>(d);
            e.show();
            EXPECT_FALSE(e.PainelLiberacao->isHidden());
            QTest::keyClicks(e.cxTextEdit1, usuario);
            QTest::keyClicks(e.cxTextEdit2, senha);
            e.cxCurrencyEdit1->setFocus();
            QTest::keyClick(e.cxCurrencyEdit1, Qt::Key_F10);
            if (e.isVisible()) e.reject();
            return e.result();
        });
        t.operador.onModal("TFPesqProd", [](QDialog& d) {
            auto& p = static_cast<TFPesqProd&>(d);
            p.show();
            p.Timer1.stop();
            QTest::keyClicks(p.EditQ, "lixa");
            QTest::keyClick(p.EditQ, Qt::Key_Return);
            QTest::keyClick(p.EditQ, Qt::Key_Down);
            QTest::keyClick(p.cxGrid1->tabela(), Qt::Key_F5);
            p.reject();
            return int(QDialog::Rejected);
        });
        t.f().acaoExecutar(AcaoTecla::ProdutoPesquisar);
    }
    std::vector<QVariantMap> linhas() const { return servidor.estado().at("SAIDA_PROD_ENT").linhas; }
};

} // namespace

// The release answered, or its answer lost after its commit (read back): the
// return line holds its supervisor and the sale goes on to its payment.
TEST(DevolucaoPesquisa, TheSupervisorOfTheDialogReleasesTheLineTheAddMade)
{
    for (const bool perdida : {false, true}) {
        SCOPED_TRACE(perdida ? "release answer lost" : "release answered");
        DevolucaoPesquisa d;
        if (perdida) d.t.db.on(kDevLiberacao).row({"che", "men"}, {"S", ""}).lost().once();
        d.devolver("chefe", "s3nha");
        const QString dito = d.t.operador.texts().join('|');
        ASSERT_EQ(d.t.db.committed(kDevEscrita), 1) << dito.toStdString();
        // Sent after the add, never before it.
        const auto chamadas = d.t.db.calls();
        const auto ordem = [&chamadas](const char* f) {
            for (size_t i = 0; i < chamadas.size(); ++i)
                if (chamadas[i].contains(f)) return int(i);
            return -1;
        };
        EXPECT_GT(ordem(kDevLiberacao), ordem(kDevEscrita)) << dito.toStdString();
        const auto l = d.linhas();
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(l[0]["USUDEVLIB"].toInt(), 3) << dito.toStdString();
        EXPECT_FALSE(dito.contains(QString::fromUtf8("não foi liberada"))) << dito.toStdString();
        d.t.operador.clear();
        EXPECT_TRUE(DevolucoesLiberadas(Sessao.EmpresaCodigo, 15)) << d.t.operador.texts().join('|').toStdString();
        EXPECT_FALSE(Db::HaPendente(Db::VendaRegistro(Sessao.EmpresaCodigo, 15)));
    }
}

// A wrong password keeps the dialog open and adds nothing; the release
// refused after the add (the supervisor lost the right meanwhile) is told
// with the road that releases it, and the sale's check stops at the line.
// Its answer lost after the commit, the batch's verdict kept with its token
// still tells the refusal, in the server's words: the line is never taken as
// released.
TEST(DevolucaoPesquisa, AReleaseRefusedAfterTheAddIsToldAndTheLineStopsTheSale)
{
    {
        DevolucaoPesquisa d;
        d.devolver("chefe", "errada");
        EXPECT_TRUE(d.t.operador.texts().contains(QString::fromUtf8("Usuário ou senha inválidos!")));
        EXPECT_EQ(d.t.db.callsWith(kDevEscrita).size(), 0u);
        EXPECT_TRUE(d.linhas().empty());
    }
    const struct {
        const char* nome;
        bool perdida;
        const char* motivo;
    } casos[] = {
        {"refusal answered", false, "foi incluída, mas não foi liberada: Usuário sem permissão"},
        {"refusal with its answer lost", true,
         "foi incluída, mas não foi liberada: A resposta do servidor se perdeu, mas a conferência mostra que ele recusou a liberação "
         "da devolução do produto 55: Usuário sem permissão para realizar esta operação."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        DevolucaoPesquisa d;
        d.direito = false;
        FakeRule& r = d.t.db.on(kDevLiberacao).row({"che", "men"}, {"N", QString::fromUtf8("Usuário sem permissão para realizar esta operação.")});
        if (c.perdida) r.lost().once();
        d.devolver("chefe", "s3nha");
        const QString dito = d.t.operador.texts().join('|');
        EXPECT_TRUE(dito.contains(QString::fromUtf8(c.motivo))) << dito.toStdString();
        EXPECT_TRUE(dito.contains(QString::fromUtf8("Remova-a e inclua-a de novo"))) << dito.toStdString();
        EXPECT_EQ(d.t.db.callsWith(kDevLiberacao).size(), 1u);
        ASSERT_EQ(d.linhas().size(), 1u);
        EXPECT_TRUE(d.linhas()[0]["USUDEVLIB"].isNull());
        EXPECT_FALSE(Db::HaPendente(Db::VendaRegistro(Sessao.EmpresaCodigo, 15)));
        d.t.operador.clear();
        EXPECT_FALSE(DevolucoesLiberadas(Sessao.EmpresaCodigo, 15));
        EXPECT_TRUE(d.t.operador.texts().join('|').contains(QString::fromUtf8("não foi liberada")));
    }
}

// The release's answer lost and its outcome check failing too: whether the
// line was released is not known. The operator is told so, never that it was
// refused (nor to remove it); the outcome waits on the sale for its next move,
// and the sale's check reads the line from the server.
TEST(DevolucaoPesquisa, AReleaseWhoseOutcomeIsUnknownIsToldUnknown)
{
    DevolucaoPesquisa d;
    d.t.db.on(kDevLiberacao).row({"che", "men"}, {"S", ""}).lost().once();
    d.t.db.on(kChecagemToken).dropped().once();
    d.devolver("chefe", "s3nha");
    const QString dito = d.t.operador.texts().join('|');
    ASSERT_EQ(d.t.db.committed(kDevEscrita), 1) << dito.toStdString();
    EXPECT_TRUE(dito.contains(QString::fromUtf8("A devolução do produto 55 foi incluída, mas não se sabe se foi liberada: "))) << dito.toStdString();
    EXPECT_FALSE(dito.contains(QString::fromUtf8("não foi liberada"))) << dito.toStdString();
    EXPECT_FALSE(dito.contains(QString::fromUtf8("Remova-a"))) << dito.toStdString();
    EXPECT_TRUE(Db::HaPendente(Db::VendaRegistro(Sessao.EmpresaCodigo, 15)));
    d.t.operador.clear();
    EXPECT_TRUE(DevolucoesLiberadas(Sessao.EmpresaCodigo, 15)) << "committed: the server holds the line released";
}


// The sale's type named in the item entry dialog of the product search (no
// sale open yet) passes the same right as the operation dialog: a type outside
// the user's list opens no sale, whatever the operator types.
#include "PesqProdF4.h"
#include "PrincipalSupport.h"

#include "products/UPesqProd.h"
#include "sale/UInfoQuantVenda.h"
#include "sale/UOperacao.h"
#include "platform/db/Pendencia.h"
#include "tests/support/ServidorModelo.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const char* kDireitoEscrita = "exec sp_venda_produto_pesq_json";

// The user 7 may use "ORCAMENTO" (4) by his list and "VENDA" (1) as his own
// default type; "TRANSFERENCIA" (9) is in his list without access and
// "ATACADO" (6) not at all. The right is answered from those rows.
struct DireitoTela {
    TelaVenda t;
    ServidorModelo servidor{t.db};

    DireitoTela()
    {
        Db::PendentesLimpar();
        Sessao.UsuarioCodigo = 7;
        Venda.VendaAberta = false;
        Sessao.VendaPedido = "0";
        Venda.VendaTipo = "0";
        servidor.tabela("TIPO_SAIDA", {"TIPSAID", "TIPSAIDNOME"}, {},
                        {{{"TIPSAID", 1}, {"TIPSAIDNOME", "VENDA"}},
                         {{"TIPSAID", 4}, {"TIPSAIDNOME", "ORCAMENTO"}},
                         {{"TIPSAID", 6}, {"TIPSAIDNOME", "ATACADO"}},
                         {{"TIPSAID", 9}, {"TIPSAIDNOME", "TRANSFERENCIA"}}});
        servidor.tabela("USUARIO_CONTVEND", {"USUCOD", "TIPSAID", "USUACESSA"}, {},
                        {{{"USUCOD", 7}, {"TIPSAID", 4}, {"USUACESSA", "S"}}, {{"USUCOD", 7}, {"TIPSAID", 9}, {"USUACESSA", "N"}}});
        servidor.tabela("USUARIO", {"USUCOD", "MODULO"}, {}, {{{"USUCOD", 7}, {"MODULO", 1}}});
        t.db.on("From USUARIO_CONTVEND U,TIPO_SAIDA T").rows({"tipo", "TIPSAIDNOME"}, {{4, "ORCAMENTO"}});
        t.db.on("from usuario,TIPO_SAIDA where MODULO=TIPSAID").row({"tipo", "TIPSAIDNOME"}, {1, "VENDA"});
        // The right of the type named, from the rows above.
        t.db.on("from TIPO_SAIDA T where T.TIPSAIDNOME=").reply([this](const FakeCall& c) {
            const QString nome = QRegularExpression("TIPSAIDNOME='([^']*)'$").match(c.sql.trimmed()).captured(1);
            const QString usuario = QRegularExpression("U.USUCOD=(\\d+)").match(c.sql).captured(1);
            const ServidorModelo::Tabelas agora = servidor.estado();
            FakeAnswer a;
            a.columns = {"TIPSAID", "PERMITIDA"};
            for (const QVariantMap& tipo : agora.at("TIPO_SAIDA").linhas) {
                if (tipo["TIPSAIDNOME"].toString() != nome) continue;
                bool permitida = false;
                for (const QVariantMap& u : agora.at("USUARIO_CONTVEND").linhas)
                    permitida = permitida || (u["USUCOD"].toString() == usuario && u["TIPSAID"] == tipo["TIPSAID"] && u["USUACESSA"] == "S");
                for (const QVariantMap& u : agora.at("USUARIO").linhas)
                    permitida = permitida || (u["USUCOD"].toString() == usuario && u["MODULO"] == tipo["TIPSAID"]);
                a.rows.push_back({tipo["TIPSAID"], permitida ? "S" : "N"});
            }
            return a;
        });
        t.db.proc("VENDA_INICIO").outputs({{"PED", 1500}});
        t.db.on("QTDAtacado").row({"QTDAtacado"}, {0});
        PesqProdF4Regras(t.db);
        t.db.proc("SP_API_VENDAS_PRODUTO_VALORES_TAB")
            .rows({"VDCT1", "VDCT2", "VDCT3", "VDCT4", "CUSMED", "ULTCUS", "VENDEDOR_DV"}, {{"0", "0", "0", "0", "4", "4.5", "0"}})
            .outputs({{"TB1", "Varejo"}, {"TB2", ""}, {"TB3", ""}, {"TB4", ""}, {"VAL1", "10.50"}, {"VAL2", "0"},
                      {"VAL3", "0"}, {"VAL4", "0"}, {"VALP", "0"}, {"PRSN", "N"}, {"OPT", "V"}, {"ITEM", 0},
                      {"ESTQL", "100"}, {"ESTQR", "0"}, {"PEDDEV", 0}, {"PEDCOD", "N"}, {"VERQTD", "S"}, {"DEVCLI", "N"},
                      {"DEVVEN", "S"}, {"DESCSN", "N"}, {"DESCRV", ""}, {"CHE", "S"}, {"MEN", ""}, {"SAL", "0"}});
        TotaisResponder(t.db, 10);
        PesqProdVenda.Atualizar();
    }
    ~DireitoTela() { PesqProdLiberar(); }

    // F4 on the product in the search; the operator types the sale's type
    // over the one proposed and presses F10; a dialog still open is cancelled.
    // Whether the dialog closed confirmed.
    bool f4(const QString& tipo)
    {
        bool confirmou = false;
        t.operador.onModal("TFInfoQuantVenda", [tipo, &confirmou](QDialog& d) {
            auto& e = static_cast<TFInfoQuantVenda&>(d);
            e.show();
            EXPECT_FALSE(e.cxComboBox1->isHidden());
            e.cxComboBox1->setFocus();
            e.cxComboBox1->lineEdit()->selectAll();
            QTest::keyClicks(e.cxComboBox1->lineEdit(), tipo);
            QTest::keyClick(e.cxComboBox1->lineEdit(), Qt::Key_F10);
            confirmou = !e.isVisible() && e.result() == QDialog::Accepted;
            if (e.isVisible()) e.reject();
            return e.result();
        });
        PesqProdF4Responder(t.operador, "lixa");
        t.f().acaoExecutar(AcaoTecla::ProdutoPesquisar);
        return confirmou;
    }
};

} // namespace

// Typed by name, a type outside the user's rights is refused with the
// operation dialog's words: no sale opens, no item goes, the screen's type
// stays as it was and the dialog stays open for another type. A type of his
// list, or his own default, opens the sale of that type and the item goes.
TEST(TipoSaidaDireito, TheItemEntryDialogOpensOnlyASaleOfATypeTheUserMayUse)
{
    struct Caso {
        const char* tipo;
        int tipsaid;         // the sale opened with it (0: none)
        const char* dito;    // what the operator is told (empty: nothing)
    };
    const Caso casos[] = {
        {"TRANSFERENCIA", 0, "Função não habilitada para este usuário!"},
        {"ATACADO", 0, "Função não habilitada para este usuário!"},
        {"ORCAMENTO", 4, ""},
        {"VENDA", 1, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        DireitoTela d;
        const bool confirmou = d.f4(QString::fromLatin1(c.tipo));
        const auto aberturas = d.t.db.callsTo("VENDA_INICIO");
        const QString dito = d.t.operador.texts().join('|');
        if (c.tipsaid == 0) {
            EXPECT_FALSE(confirmou);
            EXPECT_EQ(dito, QString::fromUtf8(c.dito));
            EXPECT_TRUE(aberturas.empty());
            EXPECT_TRUE(d.t.db.callsWith(kDireitoEscrita).empty());
            EXPECT_FALSE(Venda.VendaAberta);
            EXPECT_EQ(Venda.VendaTipo, "0");
            EXPECT_EQ(Sessao.VendaPedido, "0");
        } else {
            EXPECT_TRUE(confirmou);
            EXPECT_EQ(dito, QString()) << dito.toStdString();
            ASSERT_EQ(aberturas.size(), 1u);
            EXPECT_EQ(aberturas[0].input("TIP").toInt(), c.tipsaid);
            EXPECT_EQ(d.t.db.callsWith(kDireitoEscrita).size(), 1u);
            EXPECT_TRUE(Venda.VendaAberta);
        }
    }
}

// A right that could not be read is not granted: the read's failure is told
// and nothing opens.
TEST(TipoSaidaDireito, ARightThatCouldNotBeReadOpensNoSale)
{
    DireitoTela d;
    d.t.db.on("from TIPO_SAIDA T where T.TIPSAIDNOME=").error("Communication link failure");
    EXPECT_FALSE(d.f4("ORCAMENTO"));
    EXPECT_TRUE(d.t.operador.texts().join('|').contains("Communication link failure")) << d.t.operador.texts().join('|').toStdString();
    EXPECT_TRUE(d.t.db.callsTo("VENDA_INICIO").empty());
    EXPECT_TRUE(d.t.db.callsWith(kDireitoEscrita).empty());
    EXPECT_FALSE(Venda.VendaAberta);
    EXPECT_EQ(Venda.VendaTipo, "0");
}

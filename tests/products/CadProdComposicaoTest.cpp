// The composition and services tabs: the row's cost as a table, the write
// shapes fixed by golden files, then the real form: the subgroup template, a
// raw material found by its barcode and saved into the product's costs, the
// removal, and the services numbered per product.
#include "CadProdTela.h"
#include "platform/db/Pendencia.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ServidorModelo.h"

#include <algorithm>
#include <memory>
#include "core/Unit_Imp_Padrao_Geral.h"
#include "platform/report/Report.h"
#include "platform/widgets/Grade.h"
#include "tests/support/PdfTexto.h"
#include "platform/widgets/TabelaModelo.h"
#include "products/UCadProdComposicao.h"

#include <QApplication>
#include <QPushButton>

TEST(CadProdComposicao, RowCostAndWriteShapes)
{
    struct Caso {
        const char *unitario, *quantidade, *perca, *custoPerca, *total;
    };
    for (const Caso& c : {Caso{"10", "2.5", "5", "1.25", "26.25"}, Caso{"3.3333", "3", "0", "0", "9.9999"},
                          Caso{"0", "7", "10", "0", "0"}}) {
        const ComposicaoTotal t = ComposicaoTotalCalcular(*Money::parse(QString(c.unitario)), *Money::parse(QString(c.quantidade)),
                                                          *Money::parse(QString(c.perca)));
        EXPECT_EQ(t.custoPerca, *Money::parse(QString(c.custoPerca))) << c.unitario;
        EXPECT_EQ(t.total, *Money::parse(QString(c.total))) << c.unitario;
    }
    ComposicaoLinha l;
    l.materia = 77;
    l.produto = 900;
    l.setor = 3;
    l.unidade = " K'G ";
    l.quantidade = *Money::parse(u"2.125");
    l.perca = *Money::parse(u"1.5");
    ComposicaoLinha comAplicacao = l;
    comAplicacao.aplicacao = 7;
    const std::vector<std::pair<const char*, QString>> formas = {
        {"composicao_inserir.sql", ComposicaoInserirSql(l)},
        {"composicao_atualizar.sql", ComposicaoAtualizarSql(comAplicacao) + "\n" + MateriaSetorSql(l)},
        {"composicao_excluir.sql", ComposicaoExcluirSql(77, 900)},
        {"composicao_modelo.sql", ComposicaoModeloSql(900, 4, 2)},
    };
    for (const auto& [arquivo, sql] : formas) EXPECT_EQ((sql + "\n").toStdString(), golden(arquivo).toStdString()) << arquivo;
    EXPECT_TRUE(MateriaPrimaSql("1' or '1'='1", 900).contains("PRODCODBARRA='1'' or ''1''=''1' and PRODUTO<>900"));
    EXPECT_TRUE(MateriaPrimaBuscaSql("D'AGUA", 900).contains("PRODNOME like '%D''AGUA%' and PRODUTO <> 900"));
}

namespace {

const QStringList kLista = {"PRODMAT",  "PRODMATQUANT", "UNIDADE", "PRODNOME", "PRODCODBARRA",     "SETORNOME", "PRODCUSTMEDIO",
                            "TOTAL",    "participacao", "DESAPL",  "APLMAT",   "PERCENT_PERCAMAT", "SETOR"};

class CadProdComposicaoTela : public CadProdTela {
public:
    void SetUp() override
    {
        CadProdTela::SetUp();
        parametros["COMPOS"] = "S";
        placeholder({{"PRODCODBARRA", "7890"}, {"PRODNOME", "MESA"}, {"PRODUNDVEND", "UN"}, {"UNIVEN", "UN"}, {"GRUPO", 4},
                     {"GRUPNOME", "MOVEIS"}, {"SUBGRUPO", 2}, {"SUBGNOME", "MESAS"}, {"FABRICANTE", 9}, {"FABRNOME", "X"}});
        db.on("From SETOR Order by SETORNOME").rows({"SETOR", "SETORNOME"}, {{1, "MARCENARIA"}, {3, "PINTURA"}});
        db.on("From PRODUTO_APLICACAO Where ATIVSN").rows({"CODAPL", "DESAPL", "ATIVSN"}, {{7, "TAMPO", "S"}});
        lista({});
        db.on("From PRODUTO_SERV_EXT Where PROCOD").rows({"PROCOD", "SERCOD", "DESCRI", "TITD01", "TITD02", "DESC01", "DESC02"});
        CadProd.CadProdProduto = 900;
    }
    void lista(const std::vector<QVariantList>& linhas) { db.on("DECLARE @TOTAL NUMERIC(12,2)").rows(kLista, linhas); }
    void digitar(QLineEdit* e, const QString& t)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, t);
    }
};

}  // namespace

TEST_F(CadProdComposicaoTela, TemplateThenARawMaterialByBarcodeBecomesTheProductsCost)
{
    TFCadProd f;
    abrir(f);
    f.cxPageControl1->setCurrentWidget(f.cxTabSheet7);
    CadProdComposicao* c = f.Composicao;
    // Empty: the subgroup's template is taken once per show.
    ASSERT_EQ(db.callsWith("from SUBGRUPO_MATPRIM").size(), 1u);
    EXPECT_TRUE(db.callsWith("from SUBGRUPO_MATPRIM")[0].sql.contains("CODGRU = 4 and CODSUB = 2 and PRODMAT <> 900"));
    EXPECT_EQ(c->cxGrid13->textoVazio(), "Nenhuma materia prima informa");
    EXPECT_FALSE(c->Editores->isEnabled());

    QTest::mouseClick(c->SBIncMatPri, Qt::LeftButton);
    EXPECT_TRUE(c->Editores->isEnabled());
    EXPECT_FALSE(c->cxGrid13->isEnabled());
    // An unknown code is said and keeps the focus.
    db.on("From PRODUTO Where PRODCODBARRA=").rows({"PRODUTO", "PRODNOME", "PRODCODBARRA", "PRODCUSTMEDIO", "PRODUNDVEND", "SETOR",
                                                    "PERCENT_PERCA"});
    digitar(c->Edit32, "XX");
    c->Edit34->setFocus();
    EXPECT_EQ(operador.last(), QString::fromUtf8("Erro: Produto Não Cadastrado!"));
    EXPECT_EQ(QApplication::focusWidget(), c->Edit32);
    db.on("From PRODUTO Where PRODCODBARRA='MP1'").row({"PRODUTO", "PRODNOME", "PRODCODBARRA", "PRODCUSTMEDIO", "PRODUNDVEND", "SETOR",
                                                        "PERCENT_PERCA"},
                                                       {77, "TABUA", "MP1", "10", "KG", 3, "5"});
    digitar(c->Edit32, "MP1");
    digitar(c->Edit34, "2,5");
    c->cxCurrencyEdit20->setFocus();
    EXPECT_EQ(c->ENomProd->text(), "TABUA");
    EXPECT_EQ(c->ComboBox9->currentText(), "PINTURA");
    EXPECT_EQ(c->Edit36->valor(), *Money::parse(u"26.25"));
    EXPECT_EQ(c->cxCurrencyEdit21->valor(), *Money::parse(u"1.25"));
    lista({{77, "2.5", "KG", "TABUA", "MP1", "PINTURA", "10", "26.25", "100", QVariant(), QVariant(), "5", 3}});
    QTest::mouseClick(c->SBGravMatPri, Qt::LeftButton);
    // The line and the material's sector in one transaction, the sector only over the one read.
    const QStringList s = db.statements();
    const auto lote = std::find_if(s.begin(), s.end(), [](const QString& x) {
        return x.contains("SET XACT_ABORT ON\nBEGIN TRAN\n"
                          "Insert Into MatPrim_Prod(PRODMAT,PRODUTO,UNIDADE,PRODMATQUANT,SETOR,APLMAT,PERCENT_PERCAMAT)Values(77,900,'KG',2.5,3,null,5)\n"
                          "UPDATE PRODUTO SET SETOR =3 Where PRODUTO= 77\nCOMMIT TRAN");
    });
    ASSERT_NE(lote, s.end()) << s.join("\n").toStdString();
    EXPECT_TRUE(lote->contains("WHERE PRODUTO=77 AND SETOR<>3) THROW")) << lote->toStdString();
    ASSERT_EQ(c->IBQMatPrim->rowCount(), 1);
    EXPECT_EQ(c->IBQMatPrim->texto(0, 3), "2,500000");
    EXPECT_EQ(c->IBQMatPrim->texto(0, 7), "100,000%");
    for (const char* n : {"cxCurrencyEdit27", "cxCurrencyEdit28", "cxCurrencyEdit29"})
        EXPECT_EQ(f.findChild<ValorEdit*>(n)->valor(), *Money::parse(u"26.25")) << n;
    // A new row is started at once; cancelling shows the saved row.
    EXPECT_EQ(c->Edit32->text(), "");
    QTest::mouseClick(c->SBCancMatPri, Qt::LeftButton);
    EXPECT_EQ(c->Edit32->text(), "MP1");
    // Removed after asking; the costs keep their values.
    lista({});
    operador.answer(true);
    QTest::mouseClick(c->SBExcMatPri, Qt::LeftButton);
    EXPECT_EQ(operador.questions().back(), "Deseja Excluir esta materia prima?");
    EXPECT_TRUE(db.statements().contains("Delete From MATPRIM_PROD Where PRODMAT = 77 and PRODUTO = 900"));
    EXPECT_EQ(c->IBQMatPrim->rowCount(), 0);
    EXPECT_EQ(c->Edit32->text(), "");
    EXPECT_EQ(f.findChild<ValorEdit*>("cxCurrencyEdit27")->valor(), *Money::parse(u"26.25"));
}

// The subgroup's template whose answer was lost: its token tells the outcome,
// or it is said to be unknown; taken again, an earlier one still kept is
// settled and told first, and the template is sent (it adds only what the
// product lacks).
TEST_F(CadProdComposicaoTela, TheTemplateWhoseAnswerWasLostIsToldByItsToken)
{
    struct Caso {
        const char* nome;
        bool commitou, checagemFalha;
        const char* dito;
    };
    const Caso casos[] = {
        {"committed, answer lost", true, false, "mostra que o modelo de matéria prima do subgrupo foi gravado"},
        {"dropped before its commit", false, false, "O modelo de matéria prima do subgrupo não foi gravado"},
        {"committed, its check failing", true, true, "Não se sabe se o modelo de matéria prima do subgrupo foi gravado"},
    };
    const QString modelo = "from SUBGRUPO_MATPRIM";
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Db::PendentesLimpar();
        operador.clear();
        db.clearCalls();
        FakeRule& r = db.on(modelo);
        (c.commitou ? r.lost() : r.dropped("HYT00")).once();
        if (c.checagemFalha) db.on(kChecagemToken).dropped().once();
        TFCadProd f;
        abrir(f);
        f.cxPageControl1->setCurrentWidget(f.cxTabSheet7);
        ASSERT_EQ(db.callsWith(modelo).size(), 1u);
        EXPECT_TRUE(operador.texts().join(" | ").contains(QString::fromUtf8(c.dito))) << operador.texts().join(" | ").toStdString();
        EXPECT_EQ(db.committed(modelo), c.commitou ? 1 : 0);
        operador.clear();
        QTest::mouseClick(f.Composicao->SBAtualSub, Qt::LeftButton);
        EXPECT_EQ(db.callsWith(modelo).size(), 2u);
        EXPECT_EQ(operador.texts().join(" | ").contains(QString::fromUtf8("matéria prima do subgrupo anterior, produto 900, foi gravado")), c.checagemFalha) << operador.texts().join(" | ").toStdString();
        f.reject();
    }
}

TEST_F(CadProdComposicaoTela, SaveRefusesAMissingQuantityOrSector)
{
    TFCadProd f;
    abrir(f);
    f.cxPageControl1->setCurrentWidget(f.cxTabSheet7);
    CadProdComposicao* c = f.Composicao;
    db.on("From PRODUTO Where PRODCODBARRA='MP1'").row({"PRODUTO", "PRODNOME", "PRODCODBARRA", "PRODCUSTMEDIO", "PRODUNDVEND", "SETOR",
                                                        "PERCENT_PERCA"},
                                                       {77, "TABUA", "MP1", "10", "KG", 0, "0"});
    QTest::mouseClick(c->SBIncMatPri, Qt::LeftButton);
    QTest::mouseClick(c->SBGravMatPri, Qt::LeftButton);
    EXPECT_EQ(operador.last(), "Erro: A Materia Prima deve ser Informado!");
    c->Edit32->setText("MP1");
    QTest::mouseClick(c->SBGravMatPri, Qt::LeftButton);
    EXPECT_EQ(operador.last(), "Erro: A quantidade de Materia Prima deve ser Informado!");
    c->Edit34->setText("1");
    QTest::mouseClick(c->SBGravMatPri, Qt::LeftButton);
    EXPECT_EQ(operador.last(), "Erro: O Setor deve ser Informado!");
    EXPECT_TRUE(db.callsWith("MatPrim_Prod(PRODMAT,PRODUTO").empty());
}

TEST_F(CadProdComposicaoTela, PrintListsTheRawMaterialsWithTheirTotals)
{
    lista({{77, "2.5", "KG", "TABUA", "MP1", "PINTURA", "10", "26.25", "80.153", QVariant(), QVariant(), "5", 3},
           {78, "0.1256", "L", "VERNIZ D'AGUA", "MP2", "PINTURA", "52", "6.5312", "19.847", "TAMPO", 7, "0", 3}});
    TFCadProd f;
    abrir(f);
    f.cxPageControl1->setCurrentWidget(f.cxTabSheet7);
    int linhas = -1;
    QString nome, texto;
    operador.onModal("TFrm_Imp_Padrao_Geral", [&](QDialog& s) {
        const report::Report& r = *static_cast<TFrm_Imp_Padrao_Geral&>(s).PP_Relatorio;
        linhas = r.rowCount();
        nome = r.documentName();
        texto = PdfTexto(r.toPdf(false), pasta.filePath("materia.pdf"));
        return int(QDialog::Rejected);
    });
    const size_t consultas = db.calls().size();
    auto* imprimir = f.findChild<QPushButton*>("SpeedButton3");
    ASSERT_NE(imprimir, nullptr);
    EXPECT_EQ(imprimir->text(), "Imprimir");
    QTest::mouseClick(imprimir, Qt::LeftButton);
    // The list on the screen is what prints: nothing is read again.
    EXPECT_EQ(db.calls().size(), consultas);
    EXPECT_EQ(linhas, 2);
    EXPECT_EQ(nome, "Materia prima");
    const QString simples = texto.simplified();
    for (const char* t : {"Materia prima", "MESA", "Código de barras", "Descrição", "Quant.", "Vlr. Unit.", "Vlr. Total", "MP1 TABUA",
                          "MP2 VERNIZ D'AGUA", "2,5000", "0,1256", "6,53", "Linhas: 2", "2,6256 62,00 32,78"})
        EXPECT_TRUE(simples.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
}

TEST_F(CadProdComposicaoTela, ServicesAreNumberedWithinTheProduct)
{
    TFCadProd f;
    abrir(f);
    f.cxPageControl1->setCurrentWidget(f.cxTabSheet13);
    CadProdComposicao* c = f.Composicao;
    db.on("SELECT @SER SER").row({"SER"}, {1});
    QTest::mouseClick(c->dxBarButton1, Qt::LeftButton);
    QTest::mouseClick(c->cxBConfirmar, Qt::LeftButton);
    EXPECT_EQ(operador.last(), QString::fromUtf8("Descrição do Serviço deve ser informado!"));
    EXPECT_EQ(QApplication::focusWidget(), c->ServDESCRI);
    QTest::keyClicks(c->ServDESCRI, "MONTAGEM D'AGUA");
    QTest::keyClicks(c->ServTITD01, "Prazo");
    db.on("From PRODUTO_SERV_EXT Where PROCOD").rows({"PROCOD", "SERCOD", "DESCRI", "TITD01", "TITD02", "DESC01", "DESC02"},
                                                     {{900, 1, "MONTAGEM D'AGUA", "Prazo", "", "", ""}});
    QTest::mouseClick(c->cxBConfirmar, Qt::LeftButton);
    const auto ins = db.callsWith("Insert into PRODUTO_SERV_EXT");
    ASSERT_EQ(ins.size(), 1u);
    EXPECT_EQ(ins[0].binds, (QVariantList{900, "MONTAGEM D'AGUA", "Prazo", "", "", ""}));
    // Numbered inside the batch, under a lock held to the insert's commit.
    EXPECT_TRUE(ins[0].contains("SELECT @SER=ISNULL(MAX(SERCOD),0)+1 FROM PRODUTO_SERV_EXT WITH (UPDLOCK, HOLDLOCK) WHERE PROCOD=@PRO"));
    EXPECT_LT(ins[0].sql.indexOf("BEGIN TRAN"), ins[0].sql.indexOf("SELECT @SER="));
    EXPECT_EQ(c->ADOQServExtr->rowCount(), 1);
    EXPECT_TRUE(c->cxGrid1->isEnabled());
    // Removed after asking.
    operador.answer(true);
    QTest::mouseClick(c->dxBarButton3, Qt::LeftButton);
    EXPECT_EQ(operador.questions().back(), QString::fromUtf8("Deseja excluir este Serviços de Tercerizados?"));
    EXPECT_EQ(db.callsWith("Delete from PRODUTO_SERV_EXT").at(0).binds, (QVariantList{900, 1}));
}

// A new composition line in every lost-answer case: one line of that material
// on the server; after a read-back that failed, the next Confirmar (in the
// same form or one opened again) reads back first and never writes blind.
TEST_F(CadProdComposicaoTela, ALineWhoseAnswerWasLostIsInsertedOnce)
{
    const QString escrita = "PERCENT_PERCAMAT)Values(77,900";
    const QString leitura = "/*conferencia*/";
    for (const PerdaCaso& caso : PerdaTabela()) {
        if (caso.seguinte == PerdaSeguinte::OutroDialogo) continue;   // one product form writes its composition
        SCOPED_TRACE(PerdaCasoNome(caso));
        Db::PendentesLimpar();
        db.clearCalls();
        operador.clear();
        db.on("From PRODUTO Where PRODCODBARRA='MP1'").row({"PRODUTO", "PRODNOME", "PRODCODBARRA", "PRODCUSTMEDIO", "PRODUNDVEND", "SETOR",
                                                            "PERCENT_PERCA"},
                                                           {77, "TABUA", "MP1", "10", "KG", 3, "5"});
        ServidorModelo servidor(db);
        servidor.tabela("MATPRIM_PROD", {"PRODUTO", "PRODMAT", "PRODMATQUANT", "UNIDADE", "SETOR", "APLMAT", "PERCENT_PERCAMAT"});
        servidor.escrita(escrita, [](ServidorModelo::Tabelas& t, const FakeCall&) {
            t["MATPRIM_PROD"].inserir({{"PRODUTO", 900}, {"PRODMAT", 77}, {"PRODMATQUANT", "2.5"}, {"UNIDADE", "KG"}, {"SETOR", 3},
                                       {"APLMAT", QVariant()}, {"PERCENT_PERCAMAT", "5"}});
        });
        caso.armar(db, db.on(escrita), leitura);
        auto linha = [this](TFCadProd& f) {
            f.cxPageControl1->setCurrentWidget(f.cxTabSheet7);
            CadProdComposicao* c = f.Composicao;
            QTest::mouseClick(c->SBIncMatPri, Qt::LeftButton);
            digitar(c->Edit32, "MP1");
            digitar(c->Edit34, "2,5");
            c->cxCurrencyEdit20->setFocus();
            QTest::mouseClick(c->SBGravMatPri, Qt::LeftButton);
        };
        auto f = std::make_unique<TFCadProd>();
        abrir(*f);
        linha(*f);
        const QString todos = operador.texts().join("|");
        if (caso.desfecho == PerdaDesfecho::Gravada) EXPECT_TRUE(todos.contains("A resposta do servidor se perdeu")) << todos.toStdString();
        if (caso.desfecho == PerdaDesfecho::NaoGravada) EXPECT_TRUE(todos.contains(QString::fromUtf8("não foi gravado"))) << todos.toStdString();
        if (caso.desfecho != PerdaDesfecho::Gravada) {
            operador.clear();
            if (caso.seguinte == PerdaSeguinte::Reaberto) {
                f->reject();
                f = std::make_unique<TFCadProd>();
                abrir(*f);
                linha(*f);
            } else {
                QTest::mouseClick(f->Composicao->SBGravMatPri, Qt::LeftButton);   // tried again
            }
            if (caso.conferenciaFalhaDeNovo)
                EXPECT_TRUE(operador.texts().join("|").contains(QString::fromUtf8("ainda não é conhecido"))) << operador.last().toStdString();
        }
        EXPECT_EQ(db.callsWith(escrita).size(), caso.escritas());
        EXPECT_EQ(db.committed(escrita), caso.gravadas());
        f->reject();
    }
}

// A changed line whose answer was lost is read back by the values it sent:
// the operator learns it is there, never "nada foi gravado" unread.
TEST_F(CadProdComposicaoTela, AChangedLineWhoseAnswerWasLostIsReadBack)
{
    lista({{77, "2.5", "KG", "TABUA", "MP1", "PINTURA", "10", "25", "100", "", 0, "5", 3}});
    const QString escrita = "Update MatPrim_Prod Set PRODMATQUANT=4";
    ServidorModelo servidor(db);
    servidor.tabela("MATPRIM_PROD", {"PRODUTO", "PRODMAT", "PRODMATQUANT", "UNIDADE", "SETOR", "APLMAT", "PERCENT_PERCAMAT"}, {},
                    {{{"PRODUTO", 900}, {"PRODMAT", 77}, {"PRODMATQUANT", "2.5"}, {"UNIDADE", "KG"}, {"SETOR", 3}, {"APLMAT", QVariant()},
                      {"PERCENT_PERCAMAT", "5"}}});
    servidor.escrita(escrita, [](ServidorModelo::Tabelas& t, const FakeCall&) {
        t["MATPRIM_PROD"].alterar([](const QVariantMap& l) { return l["PRODMAT"] == 77; }, {{"PRODMATQUANT", "4"}});
    });
    db.on(escrita).lost().once();
    TFCadProd f;
    abrir(f);
    f.cxPageControl1->setCurrentWidget(f.cxTabSheet7);
    CadProdComposicao* c = f.Composicao;
    QTest::mouseClick(c->SBAltMatPri, Qt::LeftButton);
    digitar(c->Edit34, "4");
    QTest::mouseClick(c->SBGravMatPri, Qt::LeftButton);
    const QString todos = operador.texts().join("|");
    EXPECT_TRUE(todos.contains("A resposta do servidor se perdeu")) << todos.toStdString();
    EXPECT_FALSE(todos.contains(QString::fromUtf8("não foi gravado"))) << todos.toStdString();
    EXPECT_EQ(db.callsWith(escrita).size(), 1u);
    f.reject();
}

namespace {

// The services the server holds for the product 900, changed by the form's
// writes as the table would be; the number and the list are read from it, and
// the frame's mark and read-back too. An insert of a number already there is
// refused, as the table's key refuses it.
struct ServicosServidor {
    ServidorModelo modelo;

    ServicosServidor(FakeDatabase& db, const std::vector<QVariantList>& linhas) : modelo(db)
    {
        static const QStringList colunas = {"PROCOD", "SERCOD", "DESCRI", "TITD01", "TITD02", "DESC01", "DESC02"};
        std::vector<QVariantMap> inicio;
        for (const QVariantList& l : linhas) {
            QVariantMap m{{"PROCOD", 900}};
            for (int c = 0; c < 6; ++c) m[colunas[c + 1]] = l[c];
            inicio.push_back(m);
        }
        modelo.tabela("PRODUTO_SERV_EXT", colunas, {}, inicio);
        auto doServico = [](const QVariant& pro, const QVariant& ser) {
            return [pro, ser](const QVariantMap& l) { return l["PROCOD"] == pro && l["SERCOD"].toLongLong() == ser.toLongLong(); };
        };
        // A batch that numbers the service takes one more than the product's
        // last; one that sends a number inserts that one.
        modelo.escrita("Insert into PRODUTO_SERV_EXT", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            QVariantMap m{{"PROCOD", c.binds[0]}};
            const bool numera = c.contains("SELECT @SER=");
            if (numera) {
                qint64 maior = 0;
                for (const QVariantMap& l : t["PRODUTO_SERV_EXT"].linhas)
                    if (l["PROCOD"] == c.binds[0]) maior = std::max(maior, l["SERCOD"].toLongLong());
                m["SERCOD"] = maior + 1;
            }
            for (int i = numera ? 2 : 1; i < 7; ++i) m[colunas[i]] = c.binds[numera ? i - 1 : i];
            t["PRODUTO_SERV_EXT"].inserir(m);
        });
        modelo.escrita("Update PRODUTO_SERV_EXT", [doServico](ServidorModelo::Tabelas& t, const FakeCall& c) {
            t["PRODUTO_SERV_EXT"].alterar(doServico(c.binds[5], c.binds[6]), {{"DESCRI", c.binds[0]}, {"TITD01", c.binds[1]},
                                                                              {"TITD02", c.binds[2]}, {"DESC01", c.binds[3]},
                                                                              {"DESC02", c.binds[4]}});
        });
        modelo.escrita("Delete from PRODUTO_SERV_EXT", [doServico](ServidorModelo::Tabelas& t, const FakeCall& c) {
            t["PRODUTO_SERV_EXT"].excluir(doServico(c.binds[0], c.binds[1]));
        });
        db.on("Insert into PRODUTO_SERV_EXT").reply([this](const FakeCall&) {
            // The tables already hold the insert being answered: a second row of
            // a number is the violation; the number it holds is its answer.
            std::map<qint64, int> numeros;
            qint64 maior = 0;
            for (const QVariantMap& l : servicos()) {
                maior = std::max(maior, l["SERCOD"].toLongLong());
                ++numeros[l["SERCOD"].toLongLong()];
            }
            FakeAnswer a;
            for (const auto& [numero, vezes] : numeros)
                if (vezes > 1) a.error = "Violation of PRIMARY KEY constraint";
            a.columns = {"SER"};
            a.rows = {{maior}};
            a.valor = maior;
            return a;
        });
        // What the product's services were once numbered from, before a new one was typed.
        db.on("Select ISNULL(MAX(SERCOD),0) + 1 SERCOD").reply([this](const FakeCall&) {
            qint64 maior = 0;
            for (const QVariantMap& l : servicos()) maior = std::max(maior, l["SERCOD"].toLongLong());
            FakeAnswer a;
            a.columns = {"SERCOD"};
            a.rows = {{maior + 1}};
            return a;
        });
        modelo.linhas("Select PROCOD,SERCOD,DESCRI", "PRODUTO_SERV_EXT", colunas);
    }
    std::vector<QVariantMap> servicos() const { return modelo.estado()["PRODUTO_SERV_EXT"].linhas; }
    int comDescricao(const QString& d) const
    {
        int n = 0;
        for (const QVariantMap& l : servicos()) n += l["DESCRI"] == d ? 1 : 0;
        return n;
    }
};

}  // namespace

// A new service whose answer was lost: Cancelar and Incluir settle it before
// the next number is read, so the service the server holds is never stored a
// second time; the operator is told where it ended, and the list shows it.
TEST_F(CadProdComposicaoTela, ANewServiceWhoseAnswerWasLostIsStoredOnce)
{
    for (const PerdaCaso& caso : CadProdPerdas()) {
        SCOPED_TRACE(caso.nome);
        Db::PendentesLimpar();
        operador.clear();
        db.clearCalls();
        ServicosServidor servidor(db, {{1, "PINTURA", "", "", "", ""}});   // another service already there
        TFCadProd f;
        abrir(f);
        f.cxPageControl1->setCurrentWidget(f.cxTabSheet13);
        CadProdComposicao* c = f.Composicao;
        EXPECT_EQ(c->ADOQServExtr->rowCount(), 1);
        // The number the batch gave, as its token keeps it.
        caso.armar(db, db.on("Insert into PRODUTO_SERV_EXT").valor(2), "/*conferencia*/");
        QTest::mouseClick(c->dxBarButton1, Qt::LeftButton);
        QTest::keyClicks(c->ServDESCRI, "MONTAGEM");
        QTest::mouseClick(c->cxBConfirmar, Qt::LeftButton);
        QTest::mouseClick(c->cxBCancelar, Qt::LeftButton);
        // Incluir again: whatever the server holds is settled first.
        operador.clear();
        QTest::mouseClick(c->dxBarButton1, Qt::LeftButton);
        if (caso.conferenciaFalhaDeNovo) {
            EXPECT_TRUE(operador.texts().join("|").contains(QString::fromUtf8("ainda não é conhecido"))) << operador.last().toStdString();
            EXPECT_FALSE(c->cxBConfirmar->isVisible());   // nothing to confirm while unknown
            QTest::mouseClick(c->dxBarButton1, Qt::LeftButton);
        }
        const QString dito = operador.texts().join("|");
        if (caso.conferenciaFalha)
            EXPECT_TRUE(dito.contains(QString::fromUtf8(caso.commitou ? "serviço \"MONTAGEM\", foi gravado"
                                                                      : "serviço \"MONTAGEM\", não foi gravado")))
                << dito.toStdString();
        if (caso.commitou) {
            // Told it is there and seeing it in the list, the operator leaves it.
            EXPECT_EQ(c->ADOQServExtr->rowCount(), 2);
            QTest::mouseClick(c->cxBCancelar, Qt::LeftButton);
        } else {
            EXPECT_EQ(c->ADOQServExtr->rowCount(), 1);
            QTest::keyClicks(c->ServDESCRI, "MONTAGEM");
            QTest::mouseClick(c->cxBConfirmar, Qt::LeftButton);
        }
        EXPECT_EQ(servidor.comDescricao("MONTAGEM"), 1) << operador.texts().join("|").toStdString();
        EXPECT_EQ(servidor.servicos().size(), 2u);
        EXPECT_EQ(c->ADOQServExtr->rowCount(), 2);
        f.reject();
        db.clearRules();
        SetUp();
    }
}

// A new service whose outcome stayed unknown, its text then changed in the
// same editing and Confirmar pressed again: found written, the service is
// that number, so the confirm changes it (no second insert of the number);
// sent again unchanged, it stands and nothing is sent. A lost answer of that
// change is read back by the service's own row.
TEST_F(CadProdComposicaoTela, ANewServiceFoundWrittenIsChangedByTheNextConfirm)
{
    struct Caso {
        const char* nome;
        const char* acrescimo;   // typed after the unknown outcome
        int perdaDaAlteracao;    // 0 answered, 1 lost after its commit, 2 dropped
        const char* descricao;   // the service 2 afterwards
        size_t escritas;
    };
    const Caso casos[] = {
        {"changed, answered", " E FIXACAO", 0, "MONTAGEM E FIXACAO", 2},
        {"changed, answer lost", " E FIXACAO", 1, "MONTAGEM E FIXACAO", 2},
        {"changed, dropped", " E FIXACAO", 2, "MONTAGEM", 2},
        {"the same again", "", 0, "MONTAGEM", 1},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        Db::PendentesLimpar();
        operador.clear();
        db.clearCalls();
        ServicosServidor servidor(db, {{1, "PINTURA", "", "", "", ""}});
        TFCadProd f;
        abrir(f);
        f.cxPageControl1->setCurrentWidget(f.cxTabSheet13);
        CadProdComposicao* c = f.Composicao;
        db.on("Insert into PRODUTO_SERV_EXT").valor(2).lost().once();
        db.on("/*conferencia*/").dropped().once();
        QTest::mouseClick(c->dxBarButton1, Qt::LeftButton);
        QTest::keyClicks(c->ServDESCRI, "MONTAGEM");
        QTest::mouseClick(c->cxBConfirmar, Qt::LeftButton);
        ASSERT_TRUE(operador.texts().join("|").contains(QString::fromUtf8("não foi possível saber"))) << operador.texts().join("|").toStdString();
        ASSERT_TRUE(c->cxBConfirmar->isVisible());

        operador.clear();
        if (k.perdaDaAlteracao == 1) db.on("Update PRODUTO_SERV_EXT").lost().once();
        if (k.perdaDaAlteracao == 2) db.on("Update PRODUTO_SERV_EXT").dropped().once();
        QTest::keyClicks(c->ServDESCRI, k.acrescimo);
        QTest::mouseClick(c->cxBConfirmar, Qt::LeftButton);
        const QString dito = operador.texts().join("|");
        EXPECT_TRUE(dito.contains(QString::fromUtf8("serviço \"MONTAGEM\", foi gravado"))) << dito.toStdString();
        if (k.perdaDaAlteracao == 1) EXPECT_TRUE(dito.contains("A resposta do servidor se perdeu")) << dito.toStdString();
        if (k.perdaDaAlteracao == 2) EXPECT_TRUE(dito.contains(QString::fromUtf8("não foi gravado"))) << dito.toStdString();
        EXPECT_EQ(db.callsWith("Insert into PRODUTO_SERV_EXT").size(), 1u);
        EXPECT_EQ(db.callsWith("Insert into PRODUTO_SERV_EXT").size() + db.callsWith("Update PRODUTO_SERV_EXT").size(), k.escritas);
        ASSERT_EQ(servidor.servicos().size(), 2u);
        EXPECT_EQ(servidor.servicos()[1]["SERCOD"].toInt(), 2);
        EXPECT_EQ(servidor.servicos()[1]["DESCRI"].toString(), k.descricao);
        if (k.perdaDaAlteracao == 2) {
            // Still a change of 2: tried again, it is sent as one.
            QTest::mouseClick(c->cxBConfirmar, Qt::LeftButton);
            EXPECT_EQ(db.callsWith("Insert into PRODUTO_SERV_EXT").size(), 1u);
            EXPECT_EQ(servidor.servicos()[1]["DESCRI"].toString(), "MONTAGEM E FIXACAO");
        }
        EXPECT_FALSE(c->cxBConfirmar->isVisible());
        EXPECT_EQ(c->ADOQServExtr->rowCount(), 2);
        f.reject();
        db.clearRules();
        SetUp();
    }
}

// A change of a service whose answer was lost is read back by every value it
// sets: the service as it stood is not taken for the change.
TEST_F(CadProdComposicaoTela, AChangedServiceIsReadBackByEveryValue)
{
    for (bool commitou : {true, false}) {
        SCOPED_TRACE(commitou ? "committed" : "dropped");
        Db::PendentesLimpar();
        operador.clear();
        db.clearCalls();
        ServicosServidor servidor(db, {{1, "PINTURA", "", "", "", ""}});
        FakeRule& r = db.on("Update PRODUTO_SERV_EXT");
        (commitou ? r.lost() : r.dropped()).once();
        TFCadProd f;
        abrir(f);
        f.cxPageControl1->setCurrentWidget(f.cxTabSheet13);
        CadProdComposicao* c = f.Composicao;
        QTest::mouseClick(c->dxBarButton2, Qt::LeftButton);
        QTest::keyClicks(c->ServTITD01, "Prazo");
        QTest::mouseClick(c->cxBConfirmar, Qt::LeftButton);
        const QString dito = operador.texts().join("|");
        EXPECT_EQ(dito.contains("A resposta do servidor se perdeu"), commitou) << dito.toStdString();
        EXPECT_EQ(dito.contains(QString::fromUtf8("não foi gravado")), !commitou) << dito.toStdString();
        EXPECT_EQ(servidor.servicos()[0]["TITD01"].toString(), commitou ? "Prazo" : "");
        f.reject();
        db.clearRules();
        SetUp();
    }
}

// A new service is numbered by its own batch under a lock: another
// workstation's service added between "Incluir" and "Confirmar" keeps its
// number, and this one takes the next, with no key violation.
TEST_F(CadProdComposicaoTela, ANewServiceIsNumberedByItsOwnBatch)
{
    ServicosServidor servidor(db, {{1, "PINTURA", "", "", "", ""}});
    TFCadProd f;
    abrir(f);
    f.cxPageControl1->setCurrentWidget(f.cxTabSheet13);
    CadProdComposicao* c = f.Composicao;
    QTest::mouseClick(c->dxBarButton1, Qt::LeftButton);
    QTest::keyClicks(c->ServDESCRI, "MONTAGEM");
    servidor.modelo.outraEstacao(0, [](ServidorModelo::Tabelas& t, const FakeCall&) {
        t["PRODUTO_SERV_EXT"].inserir({{"PROCOD", 900}, {"SERCOD", 2}, {"DESCRI", "ENTREGA"}});
    });
    QTest::mouseClick(c->cxBConfirmar, Qt::LeftButton);
    EXPECT_TRUE(operador.texts().isEmpty()) << operador.texts().join("|").toStdString();
    std::map<QString, qint64> numeros;
    for (const QVariantMap& l : servidor.servicos()) numeros[l["DESCRI"].toString()] = l["SERCOD"].toLongLong();
    EXPECT_EQ(numeros, (std::map<QString, qint64>{{"PINTURA", 1}, {"ENTREGA", 2}, {"MONTAGEM", 3}}));
    EXPECT_EQ(c->ADOQServExtr->rowCount(), 3);
    EXPECT_FALSE(c->cxBConfirmar->isVisible());
}

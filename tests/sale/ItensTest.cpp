// Opening a sale, adding items by code or barcode, loading a saved sale and
// editing the current line, against the fake database.
#include "tests/support/RespostaPerdida.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "products/UPesqProd.h"
#include "products/UTintometria.h"
#include "sale/UDMPE.h"
#include "sale/UTabelaModelo.h"
#include "sale/UVendaEstado.h"
#include "sale/UVendaItens.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ModulosTeste.h"
#include "tests/support/ScriptedResponder.h"

#include <QAction>
#include <QComboBox>
#include "platform/widgets/DataHoraEdit.h"
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include "platform/db/Pendencia.h"
#include <gtest/gtest.h>

namespace {

namespace C = ItemColuna;

// Column names of the line query, which the fake answers for any statement containing
// "TABPRECO,INFOQTDV". Its 20 names pair up by position with the 20 values linha() returns, so the
// two must be changed together.
const QStringList kLinha = {"PRODUTO", "ITEM", "PRODCODBARRA", "DESCRICAO", "SAIDPRODUNID", "SAIDPRODQUANT",
                            "SAIDPRODVALUN", "VALJURP", "SAIDPRODVALDESC", "VLRTOTAL", "DESCRVARISN", "CODINTERNO",
                            "CORDES", "FABRNOME", "PROMOCAO", "VALPROMO", "TINTOMETRIA", "STADES", "TABPRECO",
                            "INFOQTDV"};

// Builds one row for kLinha. Product 77, barcode "789" and the description are fixed; quantity,
// unit price, discount and total are passed as text. For example, linha(1, "2", "100", "10",
// "190") is item 1: 2 units at 100, 10 off, total 190, with DESCRVARISN and INFOQTDV both "N" by
// default.
QVariantList linha(int item, const char* quant, const char* unit, const char* desc, const char* total,
                   const char* descrVari = "N", const char* infoQtd = "N")
{
    // DESCRVARISN sits at position 10 and INFOQTDV last, with TABPRECO 1 before it. Color "AZUL"
    // and reference "REF9" are the values the loaded-line test expects to see in memo2.
    return {77, item, "789", "TINTA BRANCA", "UN", quant, unit, "0", desc, total, descrVari, "REF9", "AZUL", "CORAL",
            "N", "0", "", "", 1, infoQtd};
}

// Columns of the whole-sale list read from SAIDA_PROD_ENT. TIPO is "V" or "D" per line, and
// PRODUTO holds the code that TintometriaAlterar takes from the focused row.
const QStringList kLista = {"TIPO", "ITEM", "PRODCODBARRA", "DESCRICAO", "SAIDPRODQUANT", "QUANTDV", "SAIDPRODVALUN",
                            "SAIDPRODVALDESC", "VLRTOTAL", "PRODUTO", "DESCRVARISN", "STADES", "TABPRECO"};

// The totals procedure's columns; the tests fill the first four.
const QStringList kTotais = {"tot", "sub", "vfe", "dst", "tcc", "cuv", "cud", "cus", "cut", "vdp", "vdd", "vds", "vdt",
                             "vda", "pdt", "pda", "vjp", "vjd", "vjs", "vjt", "vja", "pjt", "pja", "tpd", "vpr", "vdv",
                             "vsr", "vmin", "cfe", "vpm", "dmx", "mar", "icms_bct", "icms_vlrt", "icms_st_bct",
                             "icms_st_vlrt", "ipi_bct", "ipi_vlrt"};
// Pads the row with null QVariants up to kTotais.size(), so the fake returns exactly one value per
// column. With 38 names, totais("10", 10.0) gives four values followed by 34 nulls.
QVariantList totais(const char* total, double sub)
{
    QVariantList r{total, sub, "0", "G"};
    while (r.size() < kTotais.size()) r << QVariant();
    return r;
}

// The fixture owns every widget the item screen reaches through t and wires them into t in SetUp.
// Focus requests, cancels and operation prompts land in the focos, cancelou and operacaoConfirma
// fields through callbacks. Tests therefore read results from the fake database's recorded calls,
// operador's recorded texts and these fields, never from a real screen.
struct Balcao : ::testing::Test {
    QWidget raiz;       // never shown: its children count as shown unless hidden
    FakeDatabase db;
    // Records every message, question and text shown to the operator. It also gives the scripted
    // answers set with answer() and the handlers set with onModal().
    ScriptedResponder operador;
    SessaoNova sessao;
    ModuloGlobal<TDM1> dm1{DM1};
    ModuloGlobal<TDMPE> dmpe{DMPE};
    // label1 is a line edit: the description that ItemCampoSair(Descricao) and
    // ProdutoListaPesquisar read and write.
    QLineEdit edit1, label1, edit2, edit3, edit4, edit5, edit6, codigoCliente, retirado;
    QComboBox operacao, cliente, vendedor, indicador;
    QWidget vendedorItem, qtdItem, tamanhos, estoque;
    DataHoraEdit dataProg;
    QPlainTextEdit memo2, memo3;
    // One empty header per item column, so C:: constants index straight into the model.
    TabelaModelo modelo{QStringList(C::Quantas, QString())};
    QTableView grade;
    QLabel label5, label6, label7, label24;
    QStackedWidget paginas;
    // Handed to paginas in SetUp; QStackedWidget::addWidget reparents them, so the stack deletes
    // them.
    QWidget* aba1 = new QWidget;
    QWidget* aba2 = new QWidget;
    // Each grid gets one row named "...EditorRow1" in SetUp. The sale load writes the operation
    // name into g1's row, and the empty-Enter question reads the name from g2's row.
    GradeVertical g1, g2;
    ItensTela t;
    // Every widget passed to t.Focar, in call order; tests compare the whole vector or only its
    // last entry.
    std::vector<QWidget*> focos;
    int cancelou = 0;
    bool operacaoConfirma = true;

    // Resets the sale, items and totals globals first, since they outlive the fixture object and
    // would otherwise carry one test's state into the next. Company 1, user 9, walk-in customer
    // "1" and deposit "2" come back as the EMP, USU, CLI and DEP inputs checked in the first test.
    void SetUp() override
    {
        VendaEstadoReiniciar();
        ItensEstadoReiniciar();
        VendaTotaisReiniciar();
        Sessao.EmpresaCodigo = 1;
        Sessao.UsuarioCodigo = 9;
        Sessao.UsuarioModulo = 5;
        Sessao.ClientePadrao = "1";
        Venda.Param.VendaDeposito = "2";
        // Index 0 carries "V" and index 1 carries "D". Tests switch with setCurrentIndex and
        // expect Venda.ItemOperacao, the TIP input and the return-line signs to follow.
        operacao.addItem("Saida", "V");
        operacao.addItem(QString::fromUtf8("Devolução"), "D");
        grade.setModel(&modelo);
        // Editable so tests can type a customer name with setEditText, which the customer checks
        // read.
        for (QComboBox* c : {&cliente, &vendedor, &indicador}) c->setEditable(true);
        // Parented to raiz because a parentless widget reports isHidden() true before anything
        // hides it. Without a parent, checks such as EXPECT_FALSE(label7.isHidden()) could not
        // tell "shown by the code" from "never shown".
        for (QWidget* w : std::initializer_list<QWidget*>{&vendedorItem, &qtdItem, &tamanhos, &estoque, &label5, &label6, &label7, &label24})
            w->setParent(&raiz);
        paginas.addWidget(aba1);
        paginas.addWidget(aba2);
        g1.setObjectName("cxVerticalGrid1");
        g1.linhaAdicionar("cxVerticalGrid1EditorRow1", QString::fromUtf8("Operação"));
        g2.setObjectName("cxVerticalGrid2");
        g2.linhaAdicionar("cxVerticalGrid2EditorRow1", QString::fromUtf8("Operação"));

        // Each pointer borrows a fixture member that lives as long as the test; t owns none of
        // them.
        t.Edit1 = &edit1, t.Label1 = &label1, t.Edit2 = &edit2, t.Edit3 = &edit3, t.Edit4 = &edit4;
        t.Edit5 = &edit5, t.Edit6 = &edit6;
        t.cxImageComboBox1 = &operacao, t.ComboBox2 = &cliente, t.cxComboBox1 = &vendedor, t.cxComboBox2 = &indicador;
        t.dxLayoutCVendedor = &vendedorItem, t.cxCurrencyEdit1 = &codigoCliente, t.cxTextEdit2 = &retirado;
        t.cxDateEdit3 = &dataProg, t.cxMemo2 = &memo2, t.cxMemo3 = &memo3;
        t.cxGrid2TableView1 = &modelo, t.cxGrid2 = &grade;
        t.Label5 = &label5, t.Label6 = &label6, t.Label7 = &label7, t.Label24 = &label24;
        t.dxLayoutCQtd = &qtdItem, t.dxLayoutTamanho = &tamanhos, t.BBVisuEstoque = &estoque;
        t.cxPageControl1 = &paginas, t.cxTabSheet2 = aba2;
        t.totais.cxVerticalGrid1 = &g1, t.totais.cxVerticalGrid2 = &g2;
        // Only records the widget, so no focus-out handler runs during a test unless the test
        // calls it itself.
        t.Focar = [this](QWidget* w) { focos.push_back(w); };
        // Always hands back type "5" and confirms by default. The refusal case sets
        // operacaoConfirma to false so the add stops without any message.
        t.OperacaoEscolher = [this](QString& tipo) {
            tipo = "5";
            return operacaoConfirma;
        };
        t.VendaCancelar = [this] { ++cancelou; };
        t.TipoSaidaCarregar = [] {};

        // Default answers: VENDA_INICIO returns pedido 15, the totals procedure returns total
        // "10", and the line query returns the single row for item 1. Tests override them per
        // case, by procedure name or by a piece of the statement's text.
        db.proc("VENDA_INICIO").outputs({{"PED", 15}});
        db.on("SP_VENDA_SOMA_PRODUTO_SERVICO_JSON").rows(kTotais, {totais("10", 10.0)});
        db.on("TABPRECO,INFOQTDV").rows(kLinha, {linha(1, "2", "100", "10", "190")});
    }
    // Leaves no module pointer behind in the DM1 and DMPE globals once the fixture's members are
    // destroyed.
    void TearDown() override
    {
        DMPE = nullptr;
        DM1 = nullptr;
    }
    // Scripts the item procedure's outputs: CHE is the status, MEN the message shown, ITE the item
    // number and PRO the product code.
    void produto(std::map<QString, QVariant> saidas)
    {
        db.proc("SP_VENDA_PRODUTO").outputs(saidas);
    }
    // Marks the sale as already open, with pedido 15 and customer "1", without calling
    // VENDA_INICIO. Edit1Enter then goes straight to the item procedure;
    // EachAnswerOfTheItemProcedure checks that no opening call is made.
    void abrirVenda()
    {
        Venda.VendaAberta = true;
        Venda.VendaTipo = "5";
        Sessao.VendaPedido = "15";
        Sessao.ClienteCodigo = "1";
    }
};

} // namespace

// With no sale open, the first code opens it: VENDA_INICIO is sent PED 0 and answers 15. Only then
// is the item procedure called, with that pedido.
TEST_F(Balcao, FirstCodeOpensTheSaleThenAddsTheItem)
{
    produto({{"CHE", "S"}, {"MEN", ""}, {"ITE", 1}, {"PRO", 77}});
    edit1.setText("7891234567890");
    Edit1Enter(t);

    const auto inicio = db.callsTo("VENDA_INICIO");
    ASSERT_EQ(inicio.size(), 1u);
    EXPECT_EQ(inicio[0].input("EMP").toInt(), 1);
    EXPECT_EQ(inicio[0].input("TIP").toInt(), 5);
    EXPECT_EQ(inicio[0].input("CLI").toInt(), 1);
    EXPECT_EQ(inicio[0].input("USU").toInt(), 9);
    EXPECT_EQ(inicio[0].input("PED").toInt(), 0);

    const auto c = db.callsTo("SP_VENDA_PRODUTO");
    ASSERT_EQ(c.size(), 1u);
    // PED 15 comes from VENDA_INICIO's output, CTP 5 from the chosen type, DEP 2 from
    // VendaDeposito and TIP "V" from combo index 0. Values are compared as text, so int and string
    // forms match.
    const std::vector<std::pair<const char*, QVariant>> esperado = {
        {"EMP", 1}, {"PED", 15}, {"CBP", "7891234567890"}, {"NOM", ""}, {"CTP", 5}, {"USU", 9}, {"CLI", 1},
        {"IDI", 0}, {"VEN", 0}, {"TEC", 0}, {"DEP", 2}, {"FUT", 0}, {"VAL", 0}, {"TAB", 1}, {"TIP", "V"},
        {"PRO", 0}, {"ITE", 0}};
    for (const auto& [nome, valor] : esperado) {
        SCOPED_TRACE(nome);
        EXPECT_EQ(c[0].input(nome).toString(), valor.toString());
    }
    // The "\\]" requires a closing bracket right after the name, so longer procedure names that
    // start with SP_VENDA_PRODUTO do not count. Each indexOf finds the first matching statement.
    const QStringList ordem = db.statements();
    EXPECT_LT(ordem.indexOf(QRegularExpression(".*VENDA_INICIO.*", QRegularExpression::DotMatchesEverythingOption)),
              ordem.indexOf(QRegularExpression(".*SP_VENDA_PRODUTO\\].*", QRegularExpression::DotMatchesEverythingOption)));

    // label5 shows the pedido and the stack switches to cxTabSheet2. Item "1" and product "77"
    // come from the ITE and PRO outputs, and the field is emptied for the next code.
    EXPECT_TRUE(Venda.VendaAberta);
    EXPECT_TRUE(Itens.VendaCriadaAqui);
    EXPECT_EQ(Sessao.VendaPedido, "15");
    EXPECT_EQ(label5.text(), "15");
    EXPECT_EQ(paginas.currentWidget(), aba2);
    ASSERT_EQ(modelo.rowCount(), 1);
    EXPECT_EQ(modelo.valor(0, C::Descricao).toString(), "TINTA BRANCA");
    EXPECT_EQ(Venda.VendaItem, "1");
    EXPECT_EQ(Itens.ItemProduto, "77");
    EXPECT_TRUE(edit1.text().isEmpty());
    // The add focuses once, at its end: each field focused on the way would
    // run its leave handlers.
    EXPECT_EQ(focos, std::vector<QWidget*>{&edit1});
    EXPECT_TRUE(operador.messages().empty());
}

// Starting from one seeded row: "S" adds only the returned line (2 rows), and "A" reads the whole
// three-row list again. "N" keeps the single row, the message and the typed text, refocuses edit1
// and skips the totals procedure.
TEST_F(Balcao, EachAnswerOfTheItemProcedure)
{
    struct Caso {
        const char* status;
        const char* mensagem;
        int linhas;          // rows of the list afterwards
        bool lista;          // the whole list was read again
        bool textoFica;
    };
    const std::vector<Caso> casos = {
        {"S", "Produto em promoção", 2, false, false},
        {"A", "", 3, true, false},
        {"N", "Produto sem estoque", 1, false, true},
    };
    // Each case clears calls, messages and the model, then seeds one placeholder row, so adding
    // one line and rereading the list give different row counts.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.status);
        db.clearCalls();
        operador.clear();
        modelo.limpar();
        modelo.adicionar(QVariantList(C::Quantas, QVariant("x")));
        abrirVenda();
        db.on("FROM SAIDA_PROD_ENT S WITH (NOLOCK)")
            .rows(kLista, {{"V", 1, "1", "A", "1", "0", "1", "0", "1", 5, "N", "G", 1},
                           {"V", 2, "2", "B", "1", "0", "1", "0", "1", 6, "N", "G", 1},
                           {"D", 1, "3", "C", "0", "1", "1", "0", "-1", 7, "N", "G", 1}});
        produto({{"CHE", c.status}, {"MEN", c.mensagem}, {"ITE", 2}, {"PRO", 77}});
        edit1.setText("123");
        Edit1Enter(t);

        EXPECT_EQ(modelo.rowCount(), c.linhas);
        EXPECT_EQ(db.callsWith("FROM SAIDA_PROD_ENT S WITH (NOLOCK)").size(), c.lista ? 1u : 0u);
        EXPECT_EQ(edit1.text().isEmpty(), !c.textoFica);
        if (QString(c.mensagem).isEmpty()) {
            EXPECT_TRUE(operador.messages().empty());
        } else {
            EXPECT_EQ(operador.last(), QString::fromUtf8(c.mensagem));
        }
        // "SP_VENDA_SOMA_PRODUTO" is a substring of the totals procedure's name, so this checks
        // that totals run for every status but "N".
        EXPECT_EQ(db.callsWith("SP_VENDA_SOMA_PRODUTO").empty(), QString(c.status) == "N");
        EXPECT_TRUE(db.callsTo("VENDA_INICIO").empty());
        EXPECT_EQ(Venda.ProcStatus, c.status);
        if (QString(c.status) == "N") {
            EXPECT_EQ(focos.back(), &edit1);
        }
    }
}

// One add before measuring takes the reads done only once per company. After that, each add costs
// five calls and adds one row, so four adds leave 4 rows.
TEST_F(Balcao, AnAddedItemCostsTheSameStatementsWhateverTheSaleSize)
{
    abrirVenda();
    produto({{"CHE", "S"}, {"MEN", ""}, {"ITE", 1}, {"PRO", 77}});
    edit1.setText("1");
    Edit1Enter(t);      // reads switch 282 once for the company
    std::vector<size_t> custo;
    for (int i = 0; i < 3; ++i) {
        db.clearCalls();
        edit1.setText("1");
        Edit1Enter(t);
        custo.push_back(db.calls().size());
    }
    // The item procedure, the totals, the line, the last purchase and the
    // sizes: nothing is read before the add, its token tells a lost answer.
    EXPECT_EQ(custo, (std::vector<size_t>{5, 5, 5}));
    EXPECT_EQ(modelo.rowCount(), 4);
}

// The quote, percent sign, semicolon and comment marker reach CBP unchanged. No statement text
// contains the "drop table" fragment, and the add completes with one row and no message.
TEST_F(Balcao, HostileCodeReachesTheServerOnlyAsABoundValue)
{
    abrirVenda();
    produto({{"CHE", "S"}, {"MEN", ""}, {"ITE", 1}, {"PRO", 77}});
    const QString hostil = QString::fromUtf8("D'Á%vila'; drop table X --");
    edit1.setText(hostil);
    Edit1Enter(t);
    const auto c = db.callsTo("SP_VENDA_PRODUTO");
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].input("CBP").toString(), hostil);
    for (const QString& s : db.statements()) EXPECT_FALSE(s.contains("drop table")) << s.toStdString();
    EXPECT_EQ(modelo.rowCount(), 1);
    EXPECT_TRUE(operador.messages().empty());
}

// An add whose answer is lost is told from its token: the product's lines,
// which another workstation may add to meanwhile, are not read to guess it;
// the code, sizes or hostile, goes only as a bound value.
TEST_F(Balcao, ALostAddIsToldFromItsTokenNotFromTheProductsLines)
{
    // grade sets ParamPedidoComGrade for the case; codigo is the text typed into edit1.
    struct Caso {
        const char* nome;
        const char* grade;       // PEDIDOCOMGRADE
        QString codigo;
    };
    const std::vector<Caso> casos = {
        {"no sizes", "N", "7891234567890"},
        {"sizes, barcode and size", "S", "0001203"},
        {"sizes, 12-character size code", "S", "123456789012"},
        {"hostile code", "N", QString::fromUtf8("D'Á%vila'; drop table X --")},
    };
    // Clears Db's pending list, so each case starts without the lost add left over from the
    // previous one.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Db::PendentesLimpar();
        db.clearCalls();
        operador.clear();
        abrirVenda();
        Venda.Param.ParamPedidoComGrade = c.grade;
        // Only this one item call gets a lost answer. The token check that follows is answered
        // normally.
        db.proc("SP_VENDA_PRODUTO").lost().once();
        edit1.setText(c.codigo);
        Edit1Enter(t);
        // The texts are joined because the check looks for the phrase in any of them. The field is
        // emptied, one add goes out with the code only as its CBP parameter, and one token check
        // is made.
        EXPECT_TRUE(operador.texts().join('|').contains("mostra que o item")) << operador.texts().join('|').toStdString();
        EXPECT_TRUE(edit1.text().isEmpty());
        const auto enviados = db.callsTo("SP_VENDA_PRODUTO");
        ASSERT_EQ(enviados.size(), 1u);
        EXPECT_EQ(enviados[0].input("CBP").toString(), c.codigo);
        EXPECT_FALSE(enviados[0].sql.contains(c.codigo)) << enviados[0].sql.toStdString();
        EXPECT_EQ(db.callsWith(kChecagemToken).size(), 1u);
        EXPECT_TRUE(db.callsWith("Select S.TIPO,S.ITEM,S.PRODUTO,S.SAIDPRODQUANT From").empty());
    }
}

// The deadlock error makes ui::Protegido return false and shows the server text. The sale stays
// open with pedido 15, the seeded row stays, and the code stays typed for another try.
TEST_F(Balcao, ServerErrorInTheItemProcedureKeepsTheSaleAndItsLines)
{
    abrirVenda();
    modelo.adicionar(QVariantList(C::Quantas, QVariant("x")));
    db.proc("SP_VENDA_PRODUTO").error("Deadlock na transação");
    edit1.setText("789");
    EXPECT_FALSE(ui::Protegido([this] { Edit1Enter(t); }));
    EXPECT_TRUE(operador.last().contains(QString::fromUtf8("Deadlock na transação")));
    EXPECT_TRUE(Venda.VendaAberta);
    EXPECT_EQ(Sessao.VendaPedido, "15");
    EXPECT_EQ(modelo.rowCount(), 1);
    EXPECT_EQ(edit1.text(), "789");
}

// Each case is refused before any call reaches the database: a two-character code with sizes, a
// required customer missing, a required seller missing, or the operation prompt declined (type "0"
// makes it ask). None cancels or opens the sale.
TEST_F(Balcao, RefusalsOnTheScreenSendNothing)
{
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        const char* codigo;
        QString mensagem;
        QWidget* foco;
    };
    const std::vector<Caso> casos = {
        {"grade", [] { Venda.Param.ParamPedidoComGrade = "S"; }, "12", QString::fromUtf8("Código incorreto"), &edit1},
        {"cliente", [] { Venda.ClienteObrigatorio = "S"; }, "123", "O Cliente deve ser informado!", &cliente},
        {"vendedor", [] { Venda.Param.ParamVendProd = true; }, "123", "O Vendedor deve ser informado!", &vendedor},
        {"tipo recusado", [this] { Venda.VendaTipo = "0"; operacaoConfirma = false; }, "123", QString(), nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Resets the sale globals changed by the previous case, since the loop runs inside a
        // single test.
        SetUp();
        db.clearCalls();
        operador.clear();
        focos.clear();
        cancelou = 0;
        operacaoConfirma = true;
        c.preparar();
        edit1.setText(c.codigo);
        Edit1Enter(t);
        EXPECT_TRUE(db.calls().empty());
        EXPECT_EQ(operador.last(), c.mensagem);
        if (c.foco) {
            EXPECT_EQ(focos.back(), c.foco);
        }
        EXPECT_EQ(cancelou, 0);
        EXPECT_FALSE(Venda.VendaAberta);
    }
    // Three characters are enough for a sale by sizes.
    SetUp();
    // SetUp leaves fixture flags alone, so the prompt answer is set again. "123" passes the length
    // check that refused "12", the sale opens as in the first test, and the item procedure runs
    // once.
    operacaoConfirma = true;
    Venda.Param.ParamPedidoComGrade = "S";
    produto({{"CHE", "S"}, {"MEN", ""}, {"ITE", 1}, {"PRO", 77}});
    edit1.setText("123");
    Edit1Enter(t);
    EXPECT_EQ(db.callsTo("SP_VENDA_PRODUTO").size(), 1u);
}

// When opening fails, the item procedure never runs, the sale stays closed, the server's text is
// shown and the code stays typed.
TEST_F(Balcao, ASaleThatFailsToOpenIsReportedAndNothingIsAdded)
{
    db.proc("VENDA_INICIO").error("Sem conexão com o banco");
    Venda.VendaTipo = "5";
    edit1.setText("789");
    Edit1Enter(t);
    EXPECT_FALSE(Venda.VendaAberta);
    EXPECT_TRUE(db.callsTo("SP_VENDA_PRODUTO").empty());
    EXPECT_TRUE(operador.last().contains(QString::fromUtf8("Sem conexão com o banco")));
    EXPECT_EQ(edit1.text(), "789");
}

// With no sale open, Enter on an empty field asks nothing and sends nothing. With a sale open, the
// question names the operation read from g2's row: yes runs t.Avancar once, and no leaves the
// count at 1.
TEST_F(Balcao, EnterOnAnEmptyFieldAsksToGoOnOnlyWithASaleOpen)
{
    int avancou = 0;
    t.Avancar = [&] { ++avancou; };
    Edit1Enter(t);
    EXPECT_TRUE(operador.questions().empty());
    EXPECT_TRUE(db.calls().empty());

    abrirVenda();
    g2.definir("cxVerticalGrid2EditorRow1", "Venda Balcão");
    operador.answer(true);
    Edit1Enter(t);
    ASSERT_EQ(operador.questions().size(), 1u);
    EXPECT_EQ(operador.questions()[0], QString::fromUtf8("Deseja Confimar esta Venda Balcão?"));
    EXPECT_EQ(avancou, 1);
    operador.answer(false);
    Edit1Enter(t);
    EXPECT_EQ(avancou, 1);
}

// From the default line, 10 off 2 × 100 = 200 shows as "5,00" and the total as "190,00". label7's
// "R$ 95,00" is 190 over 2 units, and memo2 joins the barcode, color and reference. With no
// last-purchase row scripted, label6 shows "Primeira compra".
TEST_F(Balcao, TheLoadedLineFillsTheFields)
{
    abrirVenda();
    Venda.VendaItem = "1";
    Itens.VendaItemAdicionado = true;
    ItemCarregar(t);
    ASSERT_EQ(modelo.rowCount(), 1);
    EXPECT_EQ(label1.text(), "TINTA BRANCA");
    EXPECT_EQ(edit4.text(), "5,00");
    EXPECT_EQ(edit6.text(), "190,00");
    EXPECT_FALSE(label7.isHidden());
    EXPECT_EQ(label7.text(), "R$ 95,00");
    EXPECT_EQ(memo2.toPlainText(), QString::fromUtf8("Código de Barras 789\nCor : AZUL Ref : REF9"));
    EXPECT_EQ(modelo.valor(0, C::Status).toString(), "G");
    EXPECT_EQ(label6.text(), "Primeira compra");
    EXPECT_TRUE(qtdItem.isHidden());

    // A return line: negative total in the list, positive in the field.
    operacao.setCurrentIndex(1);
    // Setting the product makes the reread statement carry "and S.PRODUTO=77", which the fake
    // matches to hand back an item 0 line of 1 unit at 50.
    Itens.ItemProduto = "77";
    db.on("and S.PRODUTO=77").rows(kLinha, {linha(0, "1", "50", "0", "50")});
    ItemCarregar(t);
    ASSERT_EQ(modelo.rowCount(), 2);
    EXPECT_EQ(modelo.valor(1, C::Total).value<Money>(), Money(-50));
    EXPECT_EQ(modelo.valor(1, C::QuantDevolucao).value<Money>(), Money(1));
    EXPECT_EQ(modelo.valor(1, C::Quantidade).value<Money>(), Money());
    EXPECT_EQ(edit6.text(), "50,00");
    EXPECT_TRUE(db.callsWith("From SAIDA_PROD_ENT S WITH (NOLOCK)").back().contains("and S.PRODUTO=77"));
}

// The last-purchase row is formatted as value, date and time, with 12.5 shown as "R$ 12,50".
TEST_F(Balcao, LastPurchaseAndSizes)
{
    abrirVenda();
    Itens.ItemProduto = "77";
    db.on("SELECT top 1 dbo.fnCalculaTempo").row({"TEMPO", "DATA", "VALOR"}, {"3 dias", "01/02/2024", "12.5"});
    UltimaCompraMostrar(t);
    EXPECT_EQ(label6.text(), "R$ 12,50 - 01/02/2024 - 3 dias");
    EXPECT_FALSE(label6.isHidden());
    // The paid unit price takes off the additional discount like every other net value of a line.
    const QString ultima = db.callsWith("fnCalculaTempo").at(0).sql;
    EXPECT_TRUE(ultima.contains("-(SAIDPRODVALDESC+VALDESAD))/SAIDPRODQUANT")) << ultima.toStdString();

    // After the reset, PARAM_SISTEM answers ABILIT "S". label6 is hidden and no last-purchase
    // query is sent.
    ItensEstadoReiniciar();
    db.on("PARAM_SISTEM").row({"ABILIT", "VALOR"}, {"S", ""});
    db.clearCalls();
    UltimaCompraMostrar(t);
    EXPECT_TRUE(label6.isHidden());
    EXPECT_TRUE(db.callsWith("fnCalculaTempo").empty());

    // Thirteen size fields and labels; the labels are parented to raiz for the same isHidden
    // reason as in SetUp.
    std::array<QLineEdit, 13> campos;
    for (int i = 0; i < 13; ++i) t.cxCTam[size_t(i)] = &campos[size_t(i)];
    std::array<QLabel, 13> rotulos;
    for (int i = 0; i < 13; ++i) t.dxLayoutTamanhoN[size_t(i)] = &rotulos[size_t(i)], rotulos[size_t(i)].setParent(&raiz);
    QStringList cols;
    QVariantList vals;
    // GP01–GP13 give the size names; only the first three are filled (T1–T3) and the rest are
    // empty. GS01–GS13 give the values 1–13.
    for (int i = 1; i <= 13; ++i) cols << QStringLiteral("GP%1").arg(i, 2, 10, QLatin1Char('0')), vals << (i <= 3 ? QVariant(QStringLiteral("T%1").arg(i)) : QVariant(""));
    for (int i = 1; i <= 13; ++i) cols << QStringLiteral("GS%1").arg(i, 2, 10, QLatin1Char('0')), vals << i;
    db.on("from PRODUTO_GRADE P").row(cols, vals);
    GradeMostrar(t);
    // Only the three named sizes show their labels. Field 1 gets GS02's 2, and field 5, whose size
    // has no name, reads 0 instead of 6.
    EXPECT_FALSE(tamanhos.isHidden());
    int mostrados = 0;
    for (auto& r : rotulos) mostrados += !r.isHidden();
    EXPECT_EQ(mostrados, 3);
    EXPECT_EQ(rotulos[2].text(), "T3");
    EXPECT_EQ(campos[1].text(), "2");
    EXPECT_EQ(campos[5].text(), "0");

    // An empty result hides the whole sizes panel.
    db.on("from PRODUTO_GRADE P").rows(cols, {});
    GradeMostrar(t);
    EXPECT_TRUE(tamanhos.isHidden());
}

// Each field left unchanged sends nothing. Changed, it sends VENDA_PRODUTO_ALTERAR_TAB with its
// own OPE letter, pedido 15, item 1 and deposit 2, and keeps the typed text in ItemValorNovo.
TEST_F(Balcao, LeavingAFieldSendsAChangeOnlyWhenItsValueChanged)
{
    abrirVenda();
    Venda.VendaItem = "1";
    Itens.VendaItemAdicionado = true;
    ItemCarregar(t);
    Itens.VendaItemAdicionado = false;
    db.clearCalls();

    struct Caso { ItemCampo campo; QLineEdit* e; const char* ope; const char* novo; };
    const std::vector<Caso> casos = {
        {ItemCampo::Quantidade, &edit2, "Q", "3"},     {ItemCampo::ValorUnitario, &edit3, "V", "110"},
        {ItemCampo::DescontoPercentual, &edit4, "P", "7"}, {ItemCampo::DescontoValor, &edit5, "D", "12,5"},
        {ItemCampo::Total, &edit6, "T", "180"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ope);
        // Reloading puts the stored value back in the field, so the first leave of each case is an
        // unchanged one.
        ItemCarregar(t);
        db.clearCalls();
        // Unchanged: nothing goes out.
        ItemCampoSair(t, c.campo);
        EXPECT_TRUE(db.callsTo("VENDA_PRODUTO_ALTERAR_TAB").empty());
        c.e->setText(c.novo);
        db.proc("VENDA_PRODUTO_ALTERAR_TAB").outputs({{"CHE", "S"}, {"RES", ""}});
        ItemCampoSair(t, c.campo);
        const auto a = db.callsTo("VENDA_PRODUTO_ALTERAR_TAB");
        ASSERT_EQ(a.size(), 1u);
        EXPECT_EQ(a[0].input("OPE").toString(), c.ope);
        EXPECT_EQ(a[0].input("PED").toInt(), 15);
        EXPECT_EQ(a[0].input("ITE").toInt(), 1);
        EXPECT_EQ(a[0].input("DEP").toInt(), 2);
        EXPECT_EQ(Itens.ItemValorNovo, c.novo);
        // 'S' reloads the line in place.
        EXPECT_EQ(modelo.rowCount(), 1);
        EXPECT_EQ(db.callsWith("TABPRECO,INFOQTDV").size(), 1u);
    }

    // Refused: the message, the typed value stays, the focus goes back.
    ItemCarregar(t);
    db.clearCalls();
    focos.clear();
    edit5.setText("50");
    // CHE "N" shows RES, keeps the typed "50", refocuses edit5 and does not run the totals
    // procedure.
    db.proc("VENDA_PRODUTO_ALTERAR_TAB").outputs({{"CHE", "N"}, {"RES", "Desconto acima do permitido"}});
    ItemCampoSair(t, ItemCampo::DescontoValor);
    EXPECT_EQ(operador.last(), "Desconto acima do permitido");
    EXPECT_EQ(edit5.text(), "50");
    EXPECT_EQ(focos.back(), &edit5);
    EXPECT_TRUE(db.callsWith("SP_VENDA_SOMA_PRODUTO").empty());

    // With changes of values switched off nothing goes out.
    db.clearCalls();
    // With ParamAltVlr off, even a changed unit price sends no call.
    Venda.Param.ParamAltVlr = false;
    edit3.setText("1");
    ItemCampoSair(t, ItemCampo::ValorUnitario);
    EXPECT_TRUE(db.calls().empty());

    // The description changes only on a line that allows it.
    Venda.Param.ParamAltVlr = true;
    // The default line has DESCRVARISN "N", so a changed description sends nothing.
    label1.setText("TINTA AZUL");
    ItemCampoSair(t, ItemCampo::Descricao);
    EXPECT_TRUE(db.calls().empty());
}

// Quantity 0 is refused with a message and focus back on edit2, and no call reaches the database.
TEST_F(Balcao, QuantityZeroIsRefusedOnTheScreen)
{
    abrirVenda();
    Venda.VendaItem = "1";
    Itens.VendaItemAdicionado = true;
    ItemCarregar(t);
    db.clearCalls();
    edit2.setText("0");
    ItemCampoSair(t, ItemCampo::Quantidade);
    EXPECT_EQ(operador.last(), QString::fromUtf8("A quantidade não pode ser 0(zero)!"));
    EXPECT_EQ(focos.back(), &edit2);
    EXPECT_TRUE(db.calls().empty());
}

// The load sends one batch that reopens the sale and recalculates it, then reads the header once.
// Customer, seller, type, notes, operation and totals come from the header row and the scripted
// totals, and ClienteAnexar runs once.
TEST_F(Balcao, ASavedSaleLoadsBackWithCustomerSellerAndLines)
{
    Sessao.VendaPedido = "15";
    db.on("WHERE SAIDA.EMPCODIGO=").row(
        {"CLIECODIGO", "VENDEDOR", "CONDPAG", "VALDESCADI", "VENDENOME", "SAIDVALPROD", "TIPSAIDNOME", "TOTAL", "ACRESCI",
         "VALJURO", "CLIENOME", "RETIRADPOR", "VENDEXTR", "SAIDTIP", "SAIDOBS", "ENDENTREGA", "DATPROG"},
        {"1", "4", "2", "10", "MARIA", "200", "Venda Balcão", "190", "0", "0", "JOÃO D'ÁVILA", "PEDRO", "0", "5",
         "Entregar cedo", 0, QVariant()});
    db.on("FROM SAIDA_PROD_ENT S WITH (NOLOCK)")
        .rows(kLista, {{"V", 1, "1", "A", "1", "0", "100", "0", "100", 5, "N", "G", 1},
                       {"V", 2, "2", "B", "1", "0", "100", "0", "100", 6, "N", "G", 1}});
    db.on("SP_VENDA_SOMA_PRODUTO_SERVICO_JSON").rows(kTotais, {totais("190", 200.0)});
    int anexou = 0;
    // VendaAbertaMarcar writes the flag itself, so the VendaAberta check sees what the load passed
    // to it.
    t.ClienteAnexar = [&] { ++anexou; };
    t.VendaAbertaMarcar = [](bool a) { Venda.VendaAberta = a; };

    VendaCarregar(t);

    // The whole batch is one statement, matched by its opening; each part listed below must appear
    // inside it.
    const auto lote = db.callsWith("UPDATE SAIDA SET VENDSTAT='A' WHERE EMPCODIGO=1 AND PEDIDO=15");
    ASSERT_EQ(lote.size(), 1u);
    for (const char* parte : {"SET CUSTMED=PRODCUSTMEDIO", "SET MARKUP=", "Set MARGLU=", " EXEC SP_SOMA_VENDA_PRODUTO 1,15,0,0,0,0,0",
                              "DELETE FROM SAIDA_PROD_RETIRADA WHERE EMPCOD=1 AND PEDIDO=15"})
        EXPECT_TRUE(lote[0].contains(parte)) << parte;
    const auto cab = db.callsWith("WHERE SAIDA.EMPCODIGO=");
    ASSERT_EQ(cab.size(), 1u);

    EXPECT_TRUE(Venda.VendaAberta);
    EXPECT_TRUE(Venda.VendaReaberta);
    EXPECT_FALSE(Itens.VendaCriadaAqui);
    EXPECT_EQ(Sessao.ClienteCodigo, "1");
    EXPECT_EQ(Sessao.VendedorCodigo, "4");
    EXPECT_EQ(Venda.VendaTipo, "5");
    EXPECT_EQ(Venda.VendaTipoOriginal, "5");
    EXPECT_EQ(vendedor.currentText(), "MARIA");
    EXPECT_EQ(retirado.text(), "PEDRO");
    EXPECT_EQ(memo3.toPlainText(), "Entregar cedo");
    EXPECT_EQ(g1.valor("cxVerticalGrid1EditorRow1").toString(), QString::fromUtf8("Venda Balcão"));
    EXPECT_EQ(anexou, 1);
    // The walk-in customer shows the name typed for this sale.
    EXPECT_EQ(cliente.currentText(), QString::fromUtf8("JOÃO D'ÁVILA"));
    EXPECT_EQ(modelo.rowCount(), 2);
    EXPECT_EQ(Totais.VendaValorTotal, Money(190));
    EXPECT_EQ(Totais.VendaDescontoPercentual, Money(0));
    EXPECT_EQ(focos.back(), &edit1);
}

// The change procedure's CHE input carries the line's DESCRVARISN value, "S" or "N".
TEST_F(Balcao, TheChangeSendsTheLinesDescriptionFlagAsItsStatus)
{
    for (const char* descrVari : {"S", "N"}) {
        SCOPED_TRACE(descrVari);
        abrirVenda();
        Venda.VendaItem = "1";
        // Clearing the model and reloading makes the second case read its own row's flag, not the
        // first case's.
        modelo.limpar();
        db.on("TABPRECO,INFOQTDV").rows(kLinha, {linha(1, "2", "100", "10", "190", descrVari)});
        Itens.VendaItemAdicionado = true;
        ItemCarregar(t);
        db.clearCalls();
        edit2.setText("3");
        db.proc("VENDA_PRODUTO_ALTERAR_TAB").outputs({{"CHE", "S"}, {"RES", ""}});
        ItemCampoSair(t, ItemCampo::Quantidade);
        const auto a = db.callsTo("VENDA_PRODUTO_ALTERAR_TAB");
        ASSERT_EQ(a.size(), 1u);
        EXPECT_EQ(a[0].input("CHE").toString(), descrVari);
    }
}

// The price menu calls SP_VENDA_PRODUTO_VALOR_TAB with pedido 15, product 77, customer 1 and
// operation "V", and shows MEN even when CHE is "S". An action shows only if its table has a name
// (TB2 is empty), and the line's own table 1 is checked. Prices are formatted with Brazilian
// separators: 1234.5 becomes "R$ 1.234,50".
TEST_F(Balcao, PriceMenuShowsTheItemsTablesAndAChoiceChangesThePrice)
{
    abrirVenda();
    Venda.VendaItem = "1";
    Itens.VendaItemAdicionado = true;
    ItemCarregar(t);
    Itens.ItemProduto = "77";
    grade.setCurrentIndex(modelo.index(0, 0));
    QAction t1, t2, t3, t4, p1;
    const MenuPreco menu{{&t1, &t2, &t3, &t4}, &p1};
    db.clearCalls();
    db.proc("SP_VENDA_PRODUTO_VALOR_TAB")
        .outputs({{"TB1", "VAREJO"}, {"TB2", ""}, {"TB3", "ATACADO"}, {"TB4", "OBRA"}, {"VAL1", 100}, {"VAL2", 0},
                  {"VAL3", 95.5}, {"VAL4", 1234.5}, {"VALP", 80}, {"PRSN", "N"}, {"CHE", "S"}, {"MEN", "Cliente com tabela"}});

    ASSERT_TRUE(TabelasPrecoCarregar(t, menu));
    const auto c = db.callsTo("SP_VENDA_PRODUTO_VALOR_TAB");
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].input("PED").toInt(), 15);
    EXPECT_EQ(c[0].input("PRO").toInt(), 77);
    EXPECT_EQ(c[0].input("CLI").toInt(), 1);
    EXPECT_EQ(c[0].input("OPT").toString(), "V");
    EXPECT_EQ(operador.last(), "Cliente com tabela");
    EXPECT_TRUE(t1.isVisible() && t3.isVisible() && t4.isVisible());
    EXPECT_FALSE(t2.isVisible());
    EXPECT_FALSE(p1.isVisible());
    EXPECT_TRUE(t1.isChecked());   // the line's own table
    EXPECT_FALSE(t4.isChecked());
    EXPECT_EQ(t4.text(), "Tabela: OBRA R$ 1.234,50");
    EXPECT_EQ(p1.text(), "Valor Promicional R$ 80,00");

    // Choosing the fourth table applies its price to the line with that table.
    db.clearCalls();
    // Choosing table 4 sends OPE "V" and TAB 4, with that table's formatted price as the new
    // value.
    db.proc("VENDA_PRODUTO_ALTERAR_TAB").outputs({{"CHE", "S"}, {"RES", ""}});
    TabelaPrecoEscolher(t, 4);
    const auto a = db.callsTo("VENDA_PRODUTO_ALTERAR_TAB");
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].input("OPE").toString(), "V");
    EXPECT_EQ(a[0].input("TAB").toInt(), 4);
    EXPECT_EQ(Itens.ItemValorNovo, "1.234,50");

    // The promotion keeps the item's table.
    ItemCarregar(t);
    Itens.ItemTabelaPreco = 3;
    db.clearCalls();
    // Choice 0 is the promotional price: it sends the item's own table 3 and VALP's 80 as "80,00".
    TabelaPrecoEscolher(t, 0);
    ASSERT_EQ(db.callsTo("VENDA_PRODUTO_ALTERAR_TAB").size(), 1u);
    EXPECT_EQ(db.callsTo("VENDA_PRODUTO_ALTERAR_TAB")[0].input("TAB").toInt(), 3);
    EXPECT_EQ(Itens.ItemValorNovo, "80,00");

    // Refused: the message, the menu untouched.
    db.proc("SP_VENDA_PRODUTO_VALOR_TAB").outputs({{"TB4", "OUTRA"}, {"CHE", "N"}, {"MEN", "Produto sem tabela"}});
    EXPECT_FALSE(TabelasPrecoCarregar(t, menu));
    EXPECT_EQ(operador.last(), "Produto sem tabela");
    EXPECT_EQ(t4.text(), "Tabela: OBRA R$ 1.234,50");
}

// The search runs only when the description was entered, the text is not blank and the line's
// DESCRVARISN is "N". Itens.DescricaoPesquisa takes the text in every case, and a single row fills
// lista.
TEST_F(Balcao, DescriptionSearchRunsOnlyOnAFixedDescriptionAndQuotesTheText)
{
    TabelaModelo lista(QStringList(5, QString()));
    db.proc("SP_PESQUISAS_CADASTROS")
        .rows({"PRODCODBARRA", "PRODNOME", "FABRNOME", "PRODPRECVEND", "PRODULTPCCOMP", "PRODLUCRO", "QESTOQUE"},
              {{"789", "TINTA", "CORAL", 10, 5, 1, 3}});
    struct Caso { bool entrou; const char* texto; const char* descrVari; bool pesquisa; };
    const Caso casos[] = {
        {true, "tinta", "N", true}, {false, "tinta", "N", false}, {true, "   ", "N", false}, {true, "tinta", "S", false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        modelo.limpar();
        QVariantList l;
        for (int i = 0; i < C::Quantas; ++i) l << QVariant();
        l[C::DescrVari] = c.descrVari;
        modelo.adicionar(l);
        db.clearCalls();
        Itens.DescricaoEntrou = c.entrou;
        label1.setText(c.texto);
        EXPECT_EQ(ProdutoListaPesquisar(t, &lista), c.pesquisa);
        EXPECT_EQ(db.callsTo("SP_PESQUISAS_CADASTROS").size(), c.pesquisa ? 1u : 0u);
        EXPECT_EQ(Itens.DescricaoPesquisa, c.texto);
    }
    EXPECT_EQ(lista.rowCount(), 1);
    EXPECT_EQ(lista.valor(0, 0).toString(), "789");

    // Single quotes are doubled, and %, _ and [ are each wrapped in brackets so LIKE matches them
    // literally; the result is then surrounded by %. So "O'BRIEN 10%_[x" becomes "%O''BRIEN
    // 10[%][_][[]x%".
    EXPECT_EQ(ProdutoListaSql("O'BRIEN 10%_[x"),
              "Select PRODCODBARRA,PRODNOME,FABRNOME,PRODPRECVEND,PRODULTPCCOMP,PRODLUCRO,QESTOQUE From PRODUTO,FABRICANTE "
              "Where PRODUTO.FABRICANTE=FABRICANTE.FABRICANTE and PRODATIV='A' and PRODNOME like "
              "'%O''BRIEN 10[%][_][[]x%' and TIPOCAD<3 Order by PRODNOME");
}

TEST_F(Balcao, ProductSearchGetsTheSalesCustomerAndItsAnswerReachesTheSale)
{
    abrirVenda();
    Sessao.ClienteCodigo = "7";
    cliente.setEditText("ANA");
    Venda.ItemOperacao = "D";
    PesqProdReiniciar();
    PesqProd.PesqProdCodBarra = "antigo";
    db.on("FROM SAIDA_PROD_ENT S WITH (NOLOCK)").rows(kLista, {{"V", 1, "1", "A", "1", "0", "1", "0", "1", 5, "N", "G", 1}});
    produto({{"CHE", "S"}, {"MEN", ""}, {"ITE", 2}, {"PRO", 77}});
    PesqProdDados visto;
    // Each case sets resposta before opening. The modal handler snapshots PesqProd as the form
    // received it, then applies resposta as the form's outcome.
    std::function<void()> resposta;
    operador.onModal("TFPesqProd", [&](QDialog&) {
        visto = PesqProd;
        resposta();
        return 0;
    });
    QWidget dono;

    // A product handed back is added by its barcode.
    resposta = [] {
        PesqProd.PesqProdSelecionou = true;
        PesqProd.PesqProdCodBarra = "789";
    };
    ProdutoPesquisaAbrir(t, &dono);
    // The form receives the typed customer text, customer 7 and operation "D". The chosen barcode
    // "789" is then added through the item procedure.
    EXPECT_EQ(visto.PesqProdTexto, "ANA");
    EXPECT_EQ(visto.PesqProdCliente, "7");
    EXPECT_EQ(visto.PesqProdOperacao, "D");
    EXPECT_TRUE(visto.ClienteInformado);
    EXPECT_FALSE(visto.VendedorInformado);
    EXPECT_TRUE(!visto.PesqProdFlagA && visto.PesqProdFlagB);
    ASSERT_EQ(db.callsTo("SP_VENDA_PRODUTO").size(), 1u);
    EXPECT_EQ(db.callsTo("SP_VENDA_PRODUTO")[0].input("CBP").toString(), "789");
    TFPesqProd* criada = FPesqProd;
    ASSERT_NE(criada, nullptr);

    // Items sent by the search itself refill the list; nothing is added here.
    // A walk-in sale gives the search no customer filter. The form is reused.
    db.clearCalls();
    Sessao.ClienteCodigo = Sessao.ClientePadrao;
    resposta = [] {
        PesqProd.PesqProdSelecionou = false;
        PesqProd.PesqProdItemIncluido = true;
    };
    // With the walk-in customer, the text goes out empty and the customer as "0". An item included
    // by the search itself only rereads the list, and the same form object is used again.
    ProdutoPesquisaAbrir(t, &dono);
    EXPECT_EQ(FPesqProd, criada);
    EXPECT_TRUE(visto.PesqProdTexto.isEmpty());
    EXPECT_EQ(visto.PesqProdCliente, "0");
    EXPECT_EQ(db.callsWith("FROM SAIDA_PROD_ENT S WITH (NOLOCK)").size(), 1u);
    EXPECT_TRUE(db.callsTo("SP_VENDA_PRODUTO").empty());

    // A pick without a barcode adds nothing.
    resposta = [] {
        PesqProd.PesqProdItemIncluido = false;
        PesqProd.PesqProdSelecionou = true;
        PesqProd.PesqProdCodBarra.clear();
    };
    ProdutoPesquisaAbrir(t, &dono);
    EXPECT_TRUE(db.callsTo("SP_VENDA_PRODUTO").empty());
}

// Tinting needs a customer text. Inclusion opens in mode "I" with pedido 15, customer 1, seller 4,
// code 0 and quantity 1; the returned item 2 becomes VendaItem and the list is reread.
TEST_F(Balcao, TintingItemsAndTheOperationChange)
{
    abrirVenda();
    Sessao.VendedorCodigo = "4";
    db.on("FROM SAIDA_PROD_ENT S WITH (NOLOCK)")
        .rows(kLista, {{"V", 1, "1", "A", "1", "0", "1", "0", "1", 5, "N", "G", 1},
                       {"V", 2, "2", "B", "3", "0", "1", "0", "3", 6, "N", "G", 1}});
    TintometriaDados visto;
    bool grava = true;
    int aberturas = 0;
    // Counts openings, snapshots the data, reports TintometriaIncluiu from grava and, in mode "I",
    // hands back item 2.
    operador.onModal("TFTintometria", [&](QDialog&) {
        ++aberturas;
        visto = Tintometria;
        Tintometria.TintometriaIncluiu = grava;
        if (grava && Tintometria.TintometriaModo == "I") Tintometria.TintometriaItem = 2;
        return 0;
    });
    QWidget dono;

    // Without a customer nothing opens.
    TintometriaIncluir(t, &dono);
    EXPECT_EQ(aberturas, 0);
    EXPECT_EQ(operador.last(), "O Cliente deve ser informado!");
    EXPECT_EQ(focos.back(), &cliente);

    cliente.setEditText("ANA");
    TintometriaIncluir(t, &dono);
    EXPECT_EQ(visto.TintometriaModo, "I");
    EXPECT_EQ(visto.TintometriaPedido, 15);
    EXPECT_EQ(visto.TintometriaCliente, 1);
    EXPECT_EQ(visto.TintometriaVendedor, 4);
    EXPECT_EQ(visto.TintometriaCodigo, 0);
    EXPECT_EQ(visto.TintometriaQuantidade, Money(1));
    EXPECT_EQ(Venda.VendaItem, "2");
    EXPECT_EQ(modelo.rowCount(), 2);

    // The focused line's tinting: its product, item and quantity; that line keeps the focus.
    grade.setCurrentIndex(modelo.index(1, 0));
    db.clearCalls();
    TintometriaAlterar(t, &dono);
    EXPECT_EQ(visto.TintometriaModo, "A");
    EXPECT_EQ(visto.TintometriaCodigo, 6);
    EXPECT_EQ(visto.TintometriaItem, 2);
    EXPECT_EQ(visto.TintometriaQuantidade, Money(3));
    EXPECT_EQ(db.callsWith("FROM SAIDA_PROD_ENT S WITH (NOLOCK)").size(), 1u);
    EXPECT_EQ(grade.currentIndex().row(), 1);

    // Nothing written: the list is not read again.
    grava = false;
    db.clearCalls();
    TintometriaAlterar(t, &dono);
    EXPECT_TRUE(db.callsWith("FROM SAIDA_PROD_ENT S WITH (NOLOCK)").empty());

    // "Escolher cor" only for a sale, when tinting is on.
    modelo.limpar();
    QWidget cor;
    // With tinting on, the color widget is hidden for "D" and shown for "V", and
    // Venda.ItemOperacao follows the combo's data.
    Venda.Param.ParamTintometria = true;
    operacao.setCurrentIndex(1);
    OperacaoMudar(t, &cor);
    EXPECT_EQ(Venda.ItemOperacao, "D");
    EXPECT_TRUE(cor.isHidden());
    operacao.setCurrentIndex(0);
    OperacaoMudar(t, &cor);
    EXPECT_EQ(Venda.ItemOperacao, "V");
    EXPECT_FALSE(cor.isHidden());
}

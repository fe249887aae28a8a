// The forms that keep process-wide state (customer record, customer search,
// settlement) opened inside each other along the roads an operator can take,
// each through its one opener: an inner opening hands its answer only to its
// own opener, and the outer form then acts on its own customer and batch.
#include "CadClieSupport.h"
#include "customers/UBoletoVerif.h"
#include "finance/UBaixaSelect.h"
#include "platform/widgets/Grade.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <map>

namespace {

// The columns of the customer search's result, in order. linha fills them position by position.
const QStringList kLista = {"CLIECODIGO", "CLIENOME", "CLIEENDERECO", "CLIEFANTASIA", "CLIECIDADE", "CLIECPF",
                            "CLIECNPJ",   "CLIECEP",  "CLIEUF",       "FONE",         "CLIEBAIRRO", "COMPEND"};

// Only the code and name vary. The rest is a fixed, valid address and CPF.
QVariantList linha(int codigo, const char* nome)
{
    return {codigo, nome, "RUA A", "", "CIDADE", "123.456.789-09", "", "01001-000", "SP", "", "CENTRO", ""};
}

// Each road is scripted per dialog class. The fixture counts that class's openings and runs the
// matching step.
class FormulariosAninhados : public CadClieTela {
protected:
    using Passo = std::function<int(QDialog&)>;

    void SetUp() override
    {
        CadClieTela::SetUp();
        // The settlement's process-wide state is cleared along with the record's.
        BaixaSelectReiniciar();
        db.on(QRegularExpression("From ACESSO Where"))   // not the record's own rights, read at its opening
       .row({"APLICATE", "INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT", "USUACESSA"}, {"S", "S", "S", "S", "S", "S"});
        db.on("CODIGO=114").row({"FULLTEXT", "BAIXA", "PCLIENT", "TIPCLI", "PESQT"}, {"N", "S", "N", "", "C"});
        // The search lists 10 first and 77 second, so a wanted row of 0 picks 10 and a wanted row
        // of 1 picks 77.
        db.proc("SP_PESQUISAS_CADASTROS").rows(kLista, {linha(10, "ANA SILVA"), linha(77, "BIA SILVA")});
        // The record's save answers the customer it was given; a new one is 30.
        auto cadastro = [](const FakeCall& c) {
            FakeAnswer a;
            const int codigo = c.input("CLIECODIGO").toInt();
            a.outputs = {{"CLIECODIGO", codigo ? codigo : 30}, {"RES", ""}, {"CODRET", 0}};
            return a;
        };
        db.proc("SP_CLIENTE_CADASTRO").reply(cadastro);
        db.proc("SP_CLIENTE_CADASTRO_1").reply(cadastro);
        db.on("select TIPCLIE from TIPO_CLIE where TIPCLIEDESC=").row({"TIPCLIE"}, {1});
        // The partner looked up by the code the search handed back.
        db.on("From CLIENTE Where CLIECODIGO=").reply([](const FakeCall& c) {
            FakeAnswer a;
            a.columns = {"CLIECODIGO", "CLIENOME", "CLIEFISIJUR", "CLIECPF", "CLIECNPJ"};
            a.rows = {{c.binds.value(0), "CLIENTE", "F", "123.456.789-09", ""}};
            return a;
        });
        // F5: the customer has instalments to settle.
        db.on("SELECT 'S' ELSE SELECT 'N'").rows({""}, {{"S"}});
    }

    // Each dialog class runs its openings' steps in order.
    void roteiro(const std::map<QString, std::vector<Passo>>& passos)
    {
        // Steps and counts are replaced on each call, so every road starts at the first step of
        // each class.
        passos_ = passos;
        aberturas_.clear();
        for (const auto& [classe, lista] : passos_) {
            // Each handler holds its own copy of the class name, which keys both maps.
            const QString c = classe;
            operador.onModal(c, [this, c](QDialog& d) {
                // n is this opening's position among the class's openings; the counter is bumped
                // for the next one.
                const size_t n = aberturas_[c]++;
                // An opening beyond the scripted steps fails the test and is rejected, so the road
                // cannot hang on it.
                if (n >= passos_[c].size()) {
                    ADD_FAILURE() << "unexpected opening of " << c.toStdString();
                    return int(QDialog::Rejected);
                }
                // What the step returns becomes the dialog's modal result.
                return passos_[c][n](d);
            });
        }
    }

    // The search as the operator uses it: "silva", Enter, the row of the customer.
    static TFPesqClie& pesquisar(QDialog& d, int linhaDesejada)
    {
        auto& s = static_cast<TFPesqClie&>(d);
        s.show();
        // The ready timer's handler is called directly, so the search does not wait for the timer.
        s.TimerProntoTimer();
        QTest::keyClicks(s.EditNome, "silva");
        QTest::keyClick(s.EditNome, Qt::Key_Return);
        // Down arrows move from the first row: 0 stays on customer 10, 1 reaches 77.
        for (int i = 0; i < linhaDesejada; ++i) QTest::keyClick(s.cxGrid1->tabela(), Qt::Key_Down);
        return s;
    }
    static void tecla(TFPesqClie& s, Qt::Key k) { QTest::keyClick(s.cxGrid1->tabela(), k); }
    // The record shown, a name typed and a customer type chosen, ready to save with F3.
    static TFCadClie& ficha(QDialog& d, const char* nome, const char* tipoCadastro = nullptr)
    {
        auto& g = static_cast<TFCadClie&>(d);
        g.show();
        if (tipoCadastro) g.CBTipoCadastro->setCurrentIndex(g.CBTipoCadastro->findText(tipoCadastro));
        // The record may show a loaded name, so it is cleared before typing.
        g.EditNome->clear();
        QTest::keyClicks(g.EditNome, nome);
        // The type is added when the list lacks it, so setCurrentText always finds it.
        if (g.CBTipoCliente->findText("VAREJO") < 0) g.CBTipoCliente->addItem("VAREJO");
        g.CBTipoCliente->setCurrentText("VAREJO");
        return g;
    }
    static void parceiroPesquisar(TFCadClie& g)
    {
        // The partner search button sits on the contacts page, which is made current first.
        g.PageControl1->setCurrentWidget(g.TSContatos);
        QTest::mouseClick(g.findChild<QPushButton*>("BRelPesquisar"), Qt::LeftButton);
    }
    static QString parceiro(TFCadClie& g) { return g.findChild<QLineEdit*>("EditRelCodigo")->text(); }
    static int gravar(TFCadClie& g)
    {
        // The result is read after F3 has been handled, so it tells whether the save closed the
        // record.
        QTest::keyClick(g.EditNome, Qt::Key_F3);
        return g.result();
    }
    static int fechar(TFCadClie& g)
    {
        QTest::keyClick(g.EditNome, Qt::Key_F4);
        return g.result();
    }
    // The settlement's confirmation reaches its check of customers with
    // boleto problems: the list of the search that opened it shows customer 77.
    void problemas()
    {
        // The first check lists customer 77, and the answer after it is an empty list.
        db.proc("SP_TITULO_REC_BOLETO_VERIFIC")
            .rows({"CLIE", "Nome", "Endereço", "Cidade", "UF", "CEP", "Documento", "Número"}, {{77, "BIA SILVA", "", "", "", "", "", ""}})
            .then()
            .rows({"CLIE", "Nome", "Endereço", "Cidade", "UF", "CEP", "Documento", "Número"}, {})
            .once();
    }
    static int baixaConferir(QDialog& d)
    {
        auto& b = static_cast<TFBaixaSelect&>(d);
        // BoletosVerificar must report true after opening the problem list, and the settlement is
        // then left with a rejected result.
        EXPECT_TRUE(b.BoletosVerificar());
        return int(QDialog::Rejected);   // left with "Cancelar"
    }
    static int listaEditar(QDialog& d)
    {
        auto& l = static_cast<TFBoletoVerif&>(d);
        l.show();
        // The first row's button opens customer 77's record from the list. The list itself is then
        // rejected.
        const QRect r = l.cxGrid1->botaoRetangulo(0, 0, 0);
        QTest::mouseClick(l.cxGrid1->tabela()->viewport(), Qt::LeftButton, {}, r.center());
        l.reject();
        return l.result();
    }
    // The codes sent to SP_CLIENTE_CADASTRO, in call order. A new customer shows as 0.
    std::vector<int> gravados() const
    {
        std::vector<int> r;
        for (const FakeCall& c : db.callsTo("SP_CLIENTE_CADASTRO")) r.push_back(c.input("CLIECODIGO").toInt());
        return r;
    }

private:
    // The steps of each dialog class, in opening order.
    std::map<QString, std::vector<Passo>> passos_;
    // How many times each dialog class has opened on the current road.
    std::map<QString, size_t> aberturas_;
};

} // namespace

TEST_F(FormulariosAninhados, CadaAberturaInternaRespondeSoAQuemAAbriu)
{
    // One road: where it starts, the steps it takes and what each form must end with.
    struct Caso {
        const char* nome;
        bool porFicha;   // the road starts at customer 20's record, else at a picking search
        std::function<std::map<QString, std::vector<Passo>>(QString& parceiro)> passos;
        std::vector<int> gravados;     // SP_CLIENTE_CADASTRO, in order
        QString resposta;              // what the first opener got
        QString parceiro;              // the outer record's partner field at its save
        std::vector<QString> dialogos;
        const char* aviso = nullptr;   // a message the operator must have seen
    };
    // It fails the test if a second settlement opens while one is already open.
    auto recusarSegunda = [](QDialog&) {
        ADD_FAILURE() << "a second settlement opened";
        return int(QDialog::Rejected);
    };
    const std::vector<Caso> casos = {
        {"record > partner search > Alterar: the listed customer's record saved inside",
         true,
         [](QString& p) -> std::map<QString, std::vector<Passo>> {
             return {{"TFCadClie",
                      {[&p](QDialog& d) {
                           TFCadClie& g = ficha(d, "JOSE");
                           parceiroPesquisar(g);
                           // The partner field is read after the inner search has returned and
                           // before the outer record saves.
                           p = parceiro(g);
                           return gravar(g);
                       },
                       [](QDialog& d) {
                           // The inner record is customer 10's, the row listed first.
                           EXPECT_EQ(CadClie.CadClieCodigo, 10);
                           return gravar(ficha(d, "ANA SILVA"));
                       }}},
                     {"TFPesqClie", {[](QDialog& d) {
                          TFPesqClie& s = pesquisar(d, 0);
                          tecla(s, Qt::Key_F2);
                          tecla(s, Qt::Key_Escape);   // the saved customer is the search's answer
                          return s.result();
                      }}}};
         },
         {10, 20}, "gravado 20", "10", {"TFCadClie", "TFPesqClie", "TFCadClie"}},
        {"record > partner search > Incluir: a new customer saved inside",
         true,
         [](QString& p) -> std::map<QString, std::vector<Passo>> {
             return {{"TFCadClie",
                      {[&p](QDialog& d) {
                           TFCadClie& g = ficha(d, "JOSE");
                           parceiroPesquisar(g);
                           p = parceiro(g);
                           return gravar(g);
                       },
                       [](QDialog& d) {
                           // "Incluir" opens an empty record in inclusion mode, with code 0.
                           EXPECT_TRUE(CadClie.CadClieInclusao);
                           EXPECT_EQ(CadClie.CadClieCodigo, 0);
                           return gravar(ficha(d, "CARLA", "INDICADOR"));
                       }}},
                     {"TFPesqClie", {[](QDialog& d) {
                          TFPesqClie& s = pesquisar(d, 0);
                          tecla(s, Qt::Key_F1);   // closes with the new customer
                          return s.result();
                      }}}};
         },
         {0, 20}, "gravado 20", "30", {"TFCadClie", "TFPesqClie", "TFCadClie"}},
        {"record > partner search > F5 > problem list > record saved; all left without a pick",
         true,
         [](QString& p) -> std::map<QString, std::vector<Passo>> {
             return {{"TFCadClie",
                      {[&p](QDialog& d) {
                           TFCadClie& g = ficha(d, "JOSE");
                           parceiroPesquisar(g);
                           p = parceiro(g);
                           return gravar(g);
                       },
                       [](QDialog& d) {
                           // The record opened from the problem list is customer 77's, not a new
                           // one.
                           EXPECT_EQ(CadClie.CadClieCodigo, 77);
                           EXPECT_FALSE(CadClie.CadClieInclusao);
                           return gravar(ficha(d, "BIA SILVA"));
                       }}},
                     {"TFPesqClie", {[](QDialog& d) {
                          TFPesqClie& s = pesquisar(d, 0);
                          tecla(s, Qt::Key_F5);
                          tecla(s, Qt::Key_Escape);
                          return s.result();
                      }}},
                     {"TFBaixaSelect", {baixaConferir}},
                     {"TFBoletoVerif", {listaEditar}}};
         },
         {77, 20}, "gravado 20", "", {"TFCadClie", "TFPesqClie", "TFBaixaSelect", "TFBoletoVerif", "TFCadClie"}},
        {"picking search > F5 > problem list > record saved; the search left with Escape",
         false,
         [](QString&) -> std::map<QString, std::vector<Passo>> {
             return {{"TFCadClie", {[](QDialog& d) { return gravar(ficha(d, "BIA SILVA")); }}},
                     {"TFPesqClie", {[](QDialog& d) {
                          TFPesqClie& s = pesquisar(d, 1);
                          tecla(s, Qt::Key_F5);
                          tecla(s, Qt::Key_Escape);
                          return s.result();
                      }}},
                     {"TFBaixaSelect", {baixaConferir}},
                     {"TFBoletoVerif", {listaEditar}}};
         },
         {77}, "nada", "", {"TFPesqClie", "TFBaixaSelect", "TFBoletoVerif", "TFCadClie"}},
        {"record > partner search > F5 > problem list > record > its partner search > F5: refused",
         true,
         [recusarSegunda](QString& p) -> std::map<QString, std::vector<Passo>> {
             return {{"TFCadClie",
                      {[&p](QDialog& d) {
                           TFCadClie& g = ficha(d, "JOSE");
                           parceiroPesquisar(g);
                           p = parceiro(g);
                           return gravar(g);
                       },
                       [](QDialog& d) {
                           // The inner record is not filled in: it only opens its own partner
                           // search and is then closed with F4.
                           auto& g = static_cast<TFCadClie&>(d);
                           g.show();
                           parceiroPesquisar(g);
                           return fechar(g);
                       }}},
                     {"TFPesqClie",
                      {[](QDialog& d) {
                           TFPesqClie& s = pesquisar(d, 1);
                           tecla(s, Qt::Key_F5);
                           tecla(s, Qt::Key_Escape);
                           return s.result();
                       },
                       [](QDialog& d) {
                           TFPesqClie& s = pesquisar(d, 0);
                           tecla(s, Qt::Key_F5);   // a second settlement, asked for inside the first
                           tecla(s, Qt::Key_Escape);
                           return s.result();
                       }}},
                     {"TFBaixaSelect", {baixaConferir, recusarSegunda}},
                     {"TFBoletoVerif", {listaEditar}}};
         },
         {20}, "gravado 20", "",
         {"TFCadClie", "TFPesqClie", "TFBaixaSelect", "TFBoletoVerif", "TFCadClie", "TFPesqClie"},
         "Já existe uma baixa de títulos aberta (cliente BIA SILVA). Conclua ou cancele essa baixa antes de iniciar outra."},
        {"picking search > Alterar > the record's partner search picks; the record closed unsaved",
         false,
         [](QString&) -> std::map<QString, std::vector<Passo>> {
             return {{"TFCadClie", {[](QDialog& d) {
                          auto& g = static_cast<TFCadClie&>(d);
                          g.show();
                          parceiroPesquisar(g);
                          // The inner search picked row 0, customer 10, and handed it to this
                          // record, not to the outer search that stood on 77.
                          EXPECT_EQ(parceiro(g), "10");
                          return fechar(g);
                      }}},
                     {"TFPesqClie",
                      {[](QDialog& d) {
                           TFPesqClie& s = pesquisar(d, 1);
                           tecla(s, Qt::Key_F2);
                           tecla(s, Qt::Key_Escape);
                           return s.result();
                       },
                       [](QDialog& d) {
                           TFPesqClie& s = pesquisar(d, 0);
                           tecla(s, Qt::Key_F8);
                           return s.result();
                       }}}};
         },
         {}, "nada", "", {"TFPesqClie", "TFCadClie", "TFPesqClie"}},
        {"picking search > Alterar > record saved: the search's own road hands the saved customer",
         false,
         [](QString&) -> std::map<QString, std::vector<Passo>> {
             return {{"TFCadClie", {[](QDialog& d) { return gravar(ficha(d, "BIA SILVA")); }}},
                     {"TFPesqClie", {[](QDialog& d) {
                          TFPesqClie& s = pesquisar(d, 1);
                          tecla(s, Qt::Key_F2);
                          tecla(s, Qt::Key_Escape);
                          return s.result();
                      }}}};
         },
         {77}, "escolheu 77", "", {"TFPesqClie", "TFCadClie"}},
    };
    // Every process-wide group and the problem-list answer are reset before each road, so a road
    // starts with no record, search or settlement open.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.clearCalls();
        operador.clear();
        CadClieReiniciar();
        PesqClieReiniciar();
        BaixaSelectReiniciar();
        problemas();
        // Filled by the outer record's first step, and left empty on roads that never read it.
        QString parceiroVisto;
        roteiro(c.passos(parceiroVisto));
        QString resposta;
        if (c.porFicha) {
            const CadClieResposta r = CadClieAbrir(nullptr, {false, 20, false});
            resposta = r.gravado ? QStringLiteral("gravado %1").arg(r.codigo) : QStringLiteral("nada");
        } else {
            TFPesqClie f;
            const PesqClieResposta r = PesqClieAbrir(f, true, true);
            resposta = r.selecionou ? QStringLiteral("escolheu %1").arg(r.codigo) : QStringLiteral("nada");
        }
        // The dialog classes in the order they opened. In the refused case no second TFBaixaSelect
        // appears.
        EXPECT_EQ(operador.dialogs(), c.dialogos);
        EXPECT_EQ(gravados(), c.gravados) << operador.texts().join('|').toStdString();
        EXPECT_EQ(resposta, c.resposta);
        EXPECT_EQ(parceiroVisto, c.parceiro);
        if (c.aviso) EXPECT_TRUE(operador.texts().contains(QString::fromUtf8(c.aviso))) << operador.texts().join('|').toStdString();
        // Over, every group is as it was before the road.
        EXPECT_EQ(CadClie.CadClieCodigo, 0);
        EXPECT_FALSE(CadClie.CadClieGravado);
        EXPECT_FALSE(PesqClie.PesqClieSelecionou);
        EXPECT_EQ(FBaixaSelect, nullptr);
    }
}

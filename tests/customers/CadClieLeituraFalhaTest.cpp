// A customer record that could not read what it shows writes nothing: opened
// for change (F2 at the counter or the search) with any read of its set-up
// refused, cut short or finding no customer, it closes with the message before
// Gravar can send the blank form over the stored customer; the next opening
// reads again and saves. A right that cannot be read is not granted.
#include "CadClieSupport.h"
#include "platform/widgets/Grade.h"
#include "tests/support/RespostaPerdida.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

class CadClieLeituraFalha : public CadClieAlterar {
protected:
    void SetUp() override
    {
        CadClieAlterar::SetUp();
        db.on("FROM CLIENTE C LEFT JOIN USUARIO UC")
            .row({"CLIECODIGO", "CLIENOME", "CLIEFISIJUR", "CLIECPF", "CLIELIMICRED", "SALARIO", "PIX_CHAVE"},
                 {20, "ANA", "F", "529.982.247-25", "500", "3000", "ana@pix"});
        db.proc("SP_CLIENTE_CADASTRO").outputs({{"CLIECODIGO", 20}, {"RES", ""}, {"CODRET", 0}});
        db.proc("SP_CLIENTE_CADASTRO_1").outputs({{"CLIECODIGO", 20}, {"RES", ""}, {"CODRET", 0}});
    }
    // Shown as the opener shows it: the set-up runs; the operator presses
    // Gravar at once, before anything else happens.
    void abrirEGravar(TFCadClie& f)
    {
        CadClie.CadClieInclusao = false;
        CadClie.CadClieChamadaExterna = true;
        CadClie.CadClieCodigo = 20;
        f.show();
        QTest::keyClick(&f, Qt::Key_F3);
        if (f.isVisible()) f.SBGravar->click();
        QTest::qWait(20);
    }
    bool escreveu() const
    {
        return !db.callsTo("SP_CLIENTE_CADASTRO").empty() || !db.callsWith("SET CONFPAG").empty() ||
               !db.callsWith("SET PIX_TIPO_CHAVE").empty();
    }
};

struct LeituraCaso {
    const char* nome;
    const char* trecho;   // the set-up read that fails
    enum { Recusada, Cortada, Vazia } falha;
};

} // namespace

TEST_F(CadClieLeituraFalha, QualquerLeituraDaAberturaQueFalhaFechaSemGravar)
{
    const LeituraCaso casos[] = {
        {"company settings refused", "FROM PARAMPROG", LeituraCaso::Recusada},
        {"rights and switches refused", "VENIND", LeituraCaso::Recusada},
        {"optional fields refused", "FROM PARAMETRO_CLIENTE", LeituraCaso::Recusada},
        {"registration types cut short", "FROM TIPO_CADASTRO", LeituraCaso::Cortada},
        {"the customer refused", "FROM CLIENTE C LEFT JOIN USUARIO UC", LeituraCaso::Recusada},
        {"the customer cut short", "FROM CLIENTE C LEFT JOIN USUARIO UC", LeituraCaso::Cortada},
        {"the customer not found", "FROM CLIENTE C LEFT JOIN USUARIO UC", LeituraCaso::Vazia},
        {"the change right refused", "Select ALTERAR From ACESSO", LeituraCaso::Recusada},
        {"the addresses cut short", "FROM CLIENTE_ENDERECO E", LeituraCaso::Cortada},
        {"the phones refused", "FROM CLIENTE_FONE", LeituraCaso::Recusada},
    };
    for (const LeituraCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.clearCalls();
        operador.clear();
        if (c.falha == LeituraCaso::Recusada) db.on(c.trecho).error("Deadlock victim").once();
        else if (c.falha == LeituraCaso::Cortada) db.on(c.trecho).rows({"CLIECODIGO"}, {{20}, {21}}).cutAfter(0).once();
        else db.on(c.trecho).rows({"CLIECODIGO"}).once();
        {
            TFCadClie f;
            abrirEGravar(f);
            EXPECT_FALSE(f.isVisible());
            EXPECT_FALSE(escreveu()) << db.statements().join("\n").toStdString();
            EXPECT_FALSE(CadClie.CadClieGravado);
            ASSERT_FALSE(operador.texts().isEmpty());
            EXPECT_TRUE(operador.texts().front().contains(QString::fromUtf8("não pôde ser lido e foi fechado; nada foi gravado")))
                << operador.texts().join(" | ").toStdString();
            if (c.falha == LeituraCaso::Vazia)
                EXPECT_TRUE(operador.texts().front().contains(QString::fromUtf8("O cliente 20 não foi encontrado")));
        }
        // The next opening reads again, and its save writes what was read.
        operador.clear();
        TFCadClie f;
        abrirEGravar(f);
        EXPECT_FALSE(f.isVisible()) << operador.texts().join(" | ").toStdString();
        ASSERT_EQ(db.callsTo("SP_CLIENTE_CADASTRO").size(), 1u);
        const FakeCall s = db.callsTo("SP_CLIENTE_CADASTRO").front();
        EXPECT_EQ(s.input("CLIECODIGO").toInt(), 20);
        EXPECT_EQ(s.input("DOMENT1").toString(), "529.982.247-25");
        EXPECT_EQ(Money::fromVariant(s.input("CLIELIMICRED")), Money::parse(u"500").value());
        EXPECT_TRUE(CadClie.CadClieGravado);
    }
}

namespace {
class CadCliePaginaLeitura : public CadClieAlterar {};
}

// Right 249 that cannot be read (refused, its link dropped, its rows cut
// short): "Margem" and "Custo" stay hidden (the failure is told); the next show
// of the page reads it again and grants it.
TEST_F(CadCliePaginaLeitura, DireitoQueNaoPodeSerLidoNaoEConcedidoELidoDeNovo)
{
    for (const LeituraFalha& falha : LeituraFalhas) {
        SCOPED_TRACE(falha.nome);
        db.clearCalls();
        operador.clear();
        db.on("MODULO=249").row({"CONSULTA"}, {"S"});
        falha.armar(db, "MODULO=249", {"CONSULTA"});
        TFCadClie f;
        abrir(f);
        f.PageControl1->setCurrentWidget(f.TSMovimentacao);
        auto* itens = w<Grade>(f, "GradeVendaItens");
        EXPECT_TRUE(itens->tabela()->isColumnHidden(13));
        EXPECT_TRUE(itens->tabela()->isColumnHidden(15));
        EXPECT_TRUE(operador.texts().join('|').contains(falha.texto())) << operador.texts().join('|').toStdString();
        f.PageControl1->setCurrentWidget(f.TSDados);
        f.PageControl1->setCurrentWidget(f.TSMovimentacao);
        EXPECT_EQ(db.callsWith("MODULO=249").size(), 2u);
        EXPECT_FALSE(itens->tabela()->isColumnHidden(13));
        EXPECT_FALSE(itens->tabela()->isColumnHidden(15));
        f.PageControl1->setCurrentWidget(f.TSDados);
        f.PageControl1->setCurrentWidget(f.TSMovimentacao);
        EXPECT_EQ(db.callsWith("MODULO=249").size(), 2u);   // read, it holds for the opening
        f.reject();
    }
}

// Switch 219 (observations as one text or as a list) refused when the page is
// shown: "Ok", whose save rewrites the customer's text from the list, writes
// nothing until the page is read again.
TEST_F(CadCliePaginaLeitura, ObservacaoDePaginaNaoLidaNaoReescreveOTextoDoCliente)
{
    db.on("EMP=1 and CODIGO=219)").error("Deadlock victim").once();
    TFCadClie f;
    abrir(f);
    f.PageControl1->setCurrentWidget(f.TSObservacao);
    EXPECT_TRUE(operador.last().contains("Deadlock victim")) << operador.last().toStdString();
    auto* ok = w<QPushButton>(f, "BObsOk");
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClicks(w<QPlainTextEdit>(f, "MemoNovaObs"), "Paga em dia");
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(db.callsWith("INSERT INTO CLIENTE_OBSERV").empty());
    EXPECT_TRUE(db.callsWith("UPDATE CLIENTE SET CLIEOBS").empty());
    f.PageControl1->setCurrentWidget(f.TSDados);
    f.PageControl1->setCurrentWidget(f.TSObservacao);
    EXPECT_TRUE(ok->isEnabled());
    f.reject();
}

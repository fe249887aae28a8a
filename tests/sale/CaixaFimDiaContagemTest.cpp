// "Fechar Caixa" with the blind count, from the sale screen's till menu, after
// a closing whose answer was lost and whose check failed: the real menu and
// the real counting dialog against the closing's server model.
#include "PrincipalSupport.h"
#include "core/PassosDevidos.h"
#include "finance/UFechamentoCaixa.h"
#include "finance/UFinanceiroImpressao.h"
#include "platform/db/Escritas.h"
#include "platform/db/Pendencia.h"
#include "platform/widgets/ValorEdit.h"
#include "printing/UDMPrint.h"
#include "sale/UBarraFerramentas.h"
#include "tests/finance/FechamentoServidor.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ServidorModelo.h"
#include "tests/support/Varredura.h"
#include "tests/support/VarreduraParada.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>
#include <optional>

namespace {

void ContagemMenuFechar(TFPrincipal& f)
{
    f.SBCaixa->click();
    QMenu* menu = f.barra->PopupMenu6;
    ASSERT_TRUE(menu->isVisible());
    QAction* a = f.findChild<QAction*>(QStringLiteral("FecharCaixa1"));
    ASSERT_NE(a, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
}

// The till (company 2, user 7, till 4) holds 100 in cash at noon. The first
// choice counts it; the closing's answer is lost and its check fails. Then:
// Confirmar again in the same dialog (the check answers now), or "Sair"; a
// stop whose start told the closing or could not ask; the workstation's owed
// steps lost. A sale of 30 lands, and a later choice (that day, or the next)
// counts what the drawer holds. Each choice is a move of its own: the earlier
// closing is told and its reports printed once, as the earlier one's; only
// this choice's closing is handed to the menu, which then closes the
// transfers for it; the earlier closing's own close of the transfers, owed
// since it went, is sent once before the later closing (unless the kept
// steps were lost); and the afternoon is closed.
TEST(FimDiaContagem, AnEarlierCountedClosingIsNeverALaterChoicesOwn)
{
    enum class Entre { MesmoDialogo, Sair, PassosPerdidos, ParadaContada, ParadaSemContagem, ParadaSemResposta };
    struct Escolha {
        const char* ordem;                   // the closings' batches and the transfers' closes, as sent
        std::vector<const char*> impressos;  // the closing's reports: code and heading, each printed once
        const char* dito;                    // part of what the operator reads ("": nothing asked)
        const char* codigo;                  // the closing handed to the menu ("0": none)
    };
    struct Caso {
        const char* nome;
        Entre entre;
        bool diaSeguinte;
        Escolha primeira, segunda;
    };
    const char* anterior = "501|Fechamento anterior nº 501";
    const char* gravado = "O fechamento do caixa anterior foi gravado(a).";
    const Escolha incerta{"fechamento", {}, "não foi possível saber se o fechamento do caixa foi gravado(a)", "0"};
    const Caso casos[] = {
        {"same choice, Confirmar again", Entre::MesmoDialogo, false,
         {"fechamento,transferências", {"501|"}, "a conferência no servidor mostra que o fechamento do caixa foi gravado(a)", "501"},
         {"fechamento,transferências", {"502|"}, "", "502"}},
        {"Sair, a later choice that day", Entre::Sair, false, incerta,
         {"transferências,fechamento,transferências", {anterior, "502|"}, gravado, "502"}},
        {"Sair, the owed steps lost, a later choice that day", Entre::PassosPerdidos, false, incerta,
         {"fechamento,transferências", {anterior, "502|"}, "A contagem digitada não foi conferida", "502"}},
        {"a stop, its start told it, the next day", Entre::ParadaContada, true, incerta,
         {"transferências,fechamento,transferências", {anterior, "502|"}, "", "502"}},
        // Only the count kept as owed is gone: the closing's report and transfers' close are owed on their own.
        {"a stop, its start told it, the kept count gone, a later choice", Entre::ParadaSemContagem, false, incerta,
         {"transferências,fechamento,transferências", {anterior, "502|"}, "", "502"}},
        {"a stop whose start could not ask, a later choice", Entre::ParadaSemResposta, false, incerta,
         {"transferências,fechamento,transferências", {anterior, "502|"}, gravado, "502"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Db::PendentesLimpar();
        FechamentoCaixaReiniciar();
        ImpParamReiniciar();
        TelaVenda t;
        const Varredura::Diario diario;
        t.chaves({{"CAIXA", "S"}});
        // Switch 238: the closing goes through the blind count.
        t.db.on("CODIGO=276)").row({"CAIUSU", "FULLTEXPRO", "FULLTEXCLI", "CONEXAOI", "INDCADCLI", "NUMERARIO", "STATUSAT",
                                    "GRUPCLIET", "GRUPPROD", "GROUPEMP", "MARGEM", "INDICADOR"},
                                   {"N", "N", "N", "N", "N", "S", "N", "N", "N", "N", "N", "S"});
        const auto abrir = [&t] {
            t.iniciar();
            Venda.TelaPronta = true;
            Venda.VendaAberta = false;
        };
        abrir();
        // Switch 357: the pending transfers are closed with the closing.
        t.db.on("CODIGO=357)").row({"ABILIT", "VALOR"}, {"S", ""});
        t.db.on("CODIGO=282").row({"IMPPROD", "IMPVEND", "IMPCX", "CODCX", "CAIXA"}, {"N", "N", "S", 4, "CAIXA 04"});
        ServidorModelo servidor(t.db);
        FechamentoServidorModelar(servidor, t.db,
                                  {{{"CAICOD", 800}, {"EMPCODIGO", 2}, {"CAIXA", 4}, {"SITUA", "A"}, {"VALOR", "100.00"}, {"CODFECH", QVariant()}}});
        const auto abertas = [&servidor] {
            int n = 0;
            for (const QVariantMap& l : VarrCaixaLinhas(servidor, "CAIXA_FRENTE")) n += l.value("SITUA") == "A";
            return n;
        };
        std::vector<QString> impressos;
        FinanceiroImprimir = [&impressos](FinanceiroImpressao m) {
            if (m == FinanceiroImpressao::CaixaFechamento || m == FinanceiroImpressao::FechamentoCaixa)
                impressos.push_back(ImpParam.ImpFechamentoCodigo + QLatin1Char('|') + ImpParam.ImpFechamentoTexto);
        };

        // One choice: the closing confirmed, then the operator counts what the
        // drawer holds and confirms while the dialog asks; `depois` then, and "Sair".
        size_t desde = 0;
        const auto escolher = [&](const char* contado, const std::function<void(QDialog&)>& depois) {
            t.operador.clear();
            impressos.clear();
            desde = t.db.calls().size();
            t.operador.answer(true);   // "Deseja mesmo Fechar este caixa?"
            t.operador.onModal("TFFechamentoCaixa", [&, contado](QDialog& d) {
                d.show();
                auto* confirmar = d.findChild<QPushButton*>("BBConfirmar");
                for (int i = 0; i < 2 && !FechamentoCaixa.FechamentoConferido && !confirmar->isHidden(); ++i) {
                    auto* dinheiro = d.findChild<ValorEdit*>("edVDIN");
                    if (!dinheiro->isReadOnly()) {
                        dinheiro->selectAll();
                        QTest::keyClicks(dinheiro, QString::fromLatin1(contado));
                    }
                    confirmar->click();
                    if (i == 0 && depois) {
                        depois(d);
                        break;
                    }
                }
                if (auto* sair = d.findChild<QPushButton*>("BBSair"); !sair->isHidden()) sair->click();
                return d.result();
            });
            ContagemMenuFechar(t.f());
        };
        const auto conferir = [&](const Escolha& e, const char* qual) {
            SCOPED_TRACE(qual);
            const QString dito = t.operador.texts().join('|');
            QStringList ordem;
            const std::vector<FakeCall> todas = t.db.calls();
            for (size_t i = desde; i < todas.size(); ++i)
                if (todas[i].contains(QLatin1String("INSERT INTO CAIXA_FECHAMENTO("))) ordem << "fechamento";
                else if (todas[i].contains(QLatin1String("EXEC CAIXA_FRENTE_FEICHAR_TRANSF 2,0,7,0,''"))) ordem << QString::fromUtf8("transferências");
            EXPECT_EQ(ordem.join(','), QString::fromUtf8(e.ordem)) << dito.toStdString();
            std::vector<QString> esperados;
            for (const char* i : e.impressos) esperados.insert(esperados.end(), 2, QString::fromUtf8(i));
            EXPECT_EQ(impressos, esperados);
            EXPECT_TRUE(dito.contains(QString::fromUtf8(e.dito))) << dito.toStdString();
            EXPECT_EQ(FechamentoCaixa.FechamentoConferido ? FechamentoCaixa.FechamentoCodigo : QStringLiteral("0"), e.codigo);
        };

        // Noon: the closing of 100 goes, its answer lost and its check dropped.
        t.db.on("INSERT INTO CAIXA_FECHAMENTO(").row({"COD"}, {501}).lost().once();
        t.db.on(kChecagemToken).dropped().once();
        escolher("100", c.entre == Entre::MesmoDialogo ? std::function<void(QDialog&)>{} : [](QDialog&) {});
        conferir(c.primeira, "the first choice");
        ASSERT_EQ(abertas(), 0) << "the noon closing is on the server";

        if (c.entre == Entre::PassosPerdidos) ASSERT_TRUE(QFile::remove(PassosDevidos::Arquivo()));
        const bool parada = c.entre == Entre::ParadaContada || c.entre == Entre::ParadaSemContagem || c.entre == Entre::ParadaSemResposta;
        if (parada) {
            Db::DiarioRecarregar();
            t.reiniciar();
            t.operador.clear();
            if (c.entre == Entre::ParadaSemResposta) t.db.on(kChecagemToken).dropped().once();
            abrir();
            EXPECT_EQ(t.operador.texts().join('|').contains(QString::fromUtf8(gravado)), c.entre != Entre::ParadaSemResposta)
                << t.operador.texts().join('|').toStdString();
            ASSERT_TRUE(Db::HaPendente(FechamentoRegistro(2, 7))) << "kept for the record's next move";
            EXPECT_TRUE(impressos.empty()) << "printed at the closing's next choice, once";
            if (c.entre == Entre::ParadaSemContagem) PassosDevidos::Remover("caixa.fechamento", FechamentoRegistro(2, 7));
        }
        std::optional<DiaSeguinte> amanha;
        if (c.diaSeguinte) amanha.emplace();
        {
            // Another workstation's sale of 30 in cash on till 4.
            const Db::EscopoGravar venda;
            DM1->Executar(QStringLiteral("INSERT INTO CAIXA_FRENTE(EMPCODIGO,CAIXA,SITUA,VALOR) VALUES(2,4,'A',30.00)"));
        }
        escolher("30", {});
        conferir(c.segunda, "the later choice");
        EXPECT_LE(t.operador.texts().join('|').count(QString::fromUtf8(gravado)), c.entre == Entre::ParadaContada || c.entre == Entre::ParadaSemContagem ? 0 : 1)
            << "told once";
        EXPECT_EQ(abertas(), 0) << "the afternoon closed";
        EXPECT_FALSE(Db::HaPendente(FechamentoRegistro(2, 7)));
        EXPECT_TRUE(PassosDevidos::Listar("caixa.fechamento").empty()) << "nothing owed once closed";
        EXPECT_TRUE(PassosDevidos::Listar(kPassoFechamentoRelatorio).empty()) << "no report owed once printed";
        EXPECT_TRUE(PassosDevidos::Listar(kPassoFechamentoTransferencias).empty()) << "no transfers' close owed once sent";
        // The next start prints nothing again.
        impressos.clear();
        Db::DiarioRecarregar();
        t.reiniciar();
        abrir();
        EXPECT_TRUE(impressos.empty());
        FinanceiroImprimirReiniciar();
    }
}

// "Fechar Caixa" by blind count from the sale screen's till menu with switch
// 357, as the server holds it: till 4's movements (100 in cash), the attempt
// rows and the closings (FechamentoServidorModelar), and one row for each
// close of the till user's pending transfers the procedure ran.
struct MundoFimDiaContagem : Varredura::Execucao {
    TelaVenda t;
    ServidorModelo modelo{t.db};
    // The closings' reports printed, by closing code: the stopped program's and the started one's.
    std::map<QString, int> relatorios;
    // "Fechar Caixa" was chosen after the start: what a closing owes is done by then.
    bool escolhidoDepois = false;

    MundoFimDiaContagem()
    {
        Db::PendentesLimpar();
        FechamentoCaixaReiniciar();
        ImpParamReiniciar();
        FinanceiroImprimir = [this](FinanceiroImpressao m) {
            if (m == FinanceiroImpressao::CaixaFechamento) ++relatorios[ImpParam.ImpFechamentoCodigo];
        };
        t.chaves({{"CAIXA", "S"}});
        // Switch 238: the closing goes through the blind count.
        t.db.on("CODIGO=276)").row({"CAIUSU", "FULLTEXPRO", "FULLTEXCLI", "CONEXAOI", "INDCADCLI", "NUMERARIO", "STATUSAT",
                                    "GRUPCLIET", "GRUPPROD", "GROUPEMP", "MARGEM", "INDICADOR"},
                                   {"N", "N", "N", "N", "N", "S", "N", "N", "N", "N", "N", "S"});
        t.db.on("CODIGO=357)").row({"ABILIT", "VALOR"}, {"S", ""});
        t.db.on("CODIGO=282").row({"IMPPROD", "IMPVEND", "IMPCX", "CODCX", "CAIXA"}, {"N", "N", "S", 4, "CAIXA 04"});
        FechamentoServidorModelar(modelo, t.db,
                                  {{{"CAICOD", 800}, {"EMPCODIGO", 2}, {"CAIXA", 4}, {"SITUA", "A"}, {"VALOR", "100.00"}, {"CODFECH", QVariant()}}});
        modelo.tabela("TRANSFERENCIAS_FECHADAS", {"VEZ"}, "VEZ");
        modelo.escrita("CAIXA_FRENTE_FEICHAR_TRANSF", [](ServidorModelo::Tabelas& tab, const FakeCall&) { tab["TRANSFERENCIAS_FECHADAS"].inserir({}); });
        t.operador.setDefaultAnswer(true);   // "Deseja mesmo Fechar este caixa?"
        // The operator counts what the drawer holds and confirms while the
        // dialog asks; with nothing open, "Sair".
        t.operador.onModal("TFFechamentoCaixa", [this](QDialog& d) {
            d.show();
            auto* confirmar = d.findChild<QPushButton*>("BBConfirmar");
            for (int i = 0; i < 3 && !FechamentoCaixa.FechamentoConferido && !confirmar->isHidden() && !gaveta().isZero(); ++i) {
                auto* dinheiro = d.findChild<ValorEdit*>("edVDIN");
                if (!dinheiro->isReadOnly()) {
                    dinheiro->selectAll();
                    QTest::keyClicks(dinheiro, QString::number(gaveta().inteiro()));
                }
                confirmar->click();
            }
            if (auto* sair = d.findChild<QPushButton*>("BBSair"); !sair->isHidden()) sair->click();
            return d.result();
        });
        abrir();
    }
    ~MundoFimDiaContagem() override { FinanceiroImprimirReiniciar(); }
    FakeDatabase& db() override { return t.db; }
    ServidorModelo& servidor() override { return modelo; }
    ScriptedResponder& operador() override { return t.operador; }

    void abrir()
    {
        t.iniciar();
        Venda.TelaPronta = true;
        Venda.VendaAberta = false;
    }
    Money gaveta() const { return FechamentoGaveta(modelo); }
    void percorrer() override { ContagemMenuFechar(t.f()); }
};

// The program stopped between any two writes of "Fechar Caixa" by blind count
// (the attempt's row, the till numbers, the closing, the transfers' close),
// started again; then "Fechar Caixa" again, and the next day's sale and
// closing. Each closing of the till user closes the pending transfers once,
// for itself: a close the stop left owed is done at the start or the next
// choice, never left to the next closing's, never doubled. Each closing's
// reports are printed once.
TEST(FimDiaContagem, AClosingStoppedBeforeItsTransfersCloseHasThemClosedOnceForItself)
{
    Varredura v{QStringLiteral("fechamento por contagem pelo menu, programa parado"), [] { return std::make_unique<MundoFimDiaContagem>(); }};
    v.leitura(QStringLiteral("select case when @VDIN<>dinh"));
    v.rascunho(QStringLiteral("CAIXA_FECHAMENTO_CONF_VAL"), [](const QVariantMap& l) { return VarrCaixaCampo(l, "FECHACX").toLongLong() == 0; });
    v.numeroDeOutra(QStringLiteral("CAIXA_FECHAMENTO_CONF_VAL"), QStringLiteral("FECHACX"));
    VarreduraParada p{v, PassosDevidos::Acolher};
    p.reabertura([](Varredura::Execucao& e) {
        auto& m = static_cast<MundoFimDiaContagem&>(e);
        m.escolhidoDepois = false;
        m.t.reiniciar();
        FechamentoCaixaReiniciar();
        m.abrir();
    });
    p.proximo(QStringLiteral("Fechar Caixa de novo"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoFimDiaContagem&>(e);
        m.escolhidoDepois = true;
        m.percorrer();
    });
    p.depois(QStringLiteral("a venda do dia seguinte e o fechamento dele"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoFimDiaContagem&>(e);
        {
            const Db::EscopoGravar venda;
            DM1->Executar(QStringLiteral("INSERT INTO CAIXA_FRENTE(EMPCODIGO,CAIXA,SITUA,VALOR) VALUES(2,4,'A',30.00)"));
        }
        m.t.reiniciar();
        FechamentoCaixaReiniciar();
        m.abrir();
        m.escolhidoDepois = true;
        m.percorrer();
    });
    // One close of the transfers per closing of the till user once "Fechar
    // Caixa" was chosen again; before that, one owed may still be kept.
    v.condicao([](Varredura::Execucao& e) -> QString {
        auto& m = static_cast<MundoFimDiaContagem&>(e);
        int fechamentos = 0;
        std::vector<QString> codigos;
        for (const QVariantMap& l : VarrCaixaLinhas(m.modelo, "CAIXA_FECHAMENTO"))
            if (VarrCaixaCampo(l, "USUCOD").toLongLong() == 7) {
                ++fechamentos;
                codigos.push_back(VarrCaixaCampo(l, "CODFECH").toString());
            }
        const int fechadas = int(VarrCaixaLinhas(m.modelo, "TRANSFERENCIAS_FECHADAS").size());
        const int devidas = int(PassosDevidos::Listar(kPassoFechamentoTransferencias).size());
        if (fechadas + (m.escolhidoDepois ? 0 : devidas) != fechamentos || (m.escolhidoDepois && devidas))
            return QString::fromUtf8("%1 fechamento(s), %2 fechamento(s) das transferências, %3 ainda devido(s)")
                .arg(fechamentos)
                .arg(fechadas)
                .arg(devidas);
        // A report the start left to the next choice is still owed until then.
        if (!m.escolhidoDepois && !PassosDevidos::Listar(kPassoFechamentoRelatorio).empty()) return {};
        return VarrCaixaRelatoriosConferir(m.relatorios, codigos);
    });
    const Varredura::Relatorio r = p.rodar();
    EXPECT_EQ(r.escritas, 4) << r.escritasVistas.join('\n').toStdString();
    EXPECT_EQ(r.escritasVistas.value(3), "CAIXA_FRENTE_FEICHAR_TRANSF") << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

} // namespace

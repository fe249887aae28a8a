// A settlement batch whose form stopped (destroyed without its close handlers,
// as when the program stops) with a step still owed: the next start and the
// next opening of the settlement do it, without the form that began it.
#include "VarreduraBaixa.h"

#include "finance/PassosDevidos.h"
#include "tests/support/RespostaPerdida.h"

#include <QTemporaryDir>

namespace {

enum class Parada {
    FimPerdidoSemConferencia,        // the finish committed, its answer and its read-back lost
    CancelamentoRecusado,            // F11's undo refused by the server
    CancelamentoPerdidoSemConferencia,   // the undo committed, its answer and its read-back lost
    PagaSemConfirmar,                // paid, and the program stopped before F10
    MovimentoSemLinha,               // "Banco" (F7) wrote its bank movement, its payment row refused, then the stop
};

struct Caso {
    const char* nome;
    Parada parada;
    bool finalizada;   // the batch ends finished on the server (else undone)
    bool desfazerDeNovo;   // the next opening sends the undo
};

// The bank movements of batch 55 the account holds.
int MovimentosDaBaixa(const ServidorModelo& modelo)
{
    int n = 0;
    for (const QVariantMap& l : VarrCaixaLinhas(modelo, "CAIXA_BANC")) n += VarrCaixaCampo(l, "CODBAI").toLongLong() == 55;
    return n;
}

TEST(BaixaPassosDevidos, ABatchItsFormLeftBehindIsConcludedOrUndoneAtTheNextOpening)
{
    const Caso casos[] = {
        {"finish committed, answer and read-back lost", Parada::FimPerdidoSemConferencia, true, false},
        {"cancel refused", Parada::CancelamentoRecusado, false, true},
        {"cancel committed, answer and read-back lost", Parada::CancelamentoPerdidoSemConferencia, false, false},
        {"paid, stopped before F10", Parada::PagaSemConfirmar, false, true},
        {"bank movement written, its row refused, stopped", Parada::MovimentoSemLinha, false, true},
    };
    const char* const kDesfazer = "delete from TIT_REC_BAIXA_SIMULADA WHERE RECEBTIT=55 and EMPCODIGO=3";
    const PerdaCaso& perdida = PerdaCasos[2];   // committed, its read-back failing
    ASSERT_EQ(perdida.desfecho, PerdaDesfecho::Incerta);
    ASSERT_TRUE(perdida.commitou);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir pasta;
        Db::DiarioAbrir(pasta.filePath("Pendencias.json"));
        {
            MundoBaixa m(c.parada == Parada::MovimentoSemLinha);
            std::vector<FinanceiroImpressao> impressos;
            FinanceiroImprimir = [&](FinanceiroImpressao i) { impressos.push_back(i); };
            m.desistir = c.parada == Parada::CancelamentoRecusado || c.parada == Parada::CancelamentoPerdidoSemConferencia;
            switch (c.parada) {
            case Parada::FimPerdidoSemConferencia:
                perdida.armar(m.banco, m.banco.proc("SP_TITULO_REC_BLOCO_FIM"), "SELECT COUNT(*) FINALIZADA FROM (VALUES");
                break;
            case Parada::CancelamentoRecusado: m.banco.on(kDesfazer).error("Deadlock").once(); break;
            case Parada::CancelamentoPerdidoSemConferencia:
                perdida.armarModelo(m.banco, m.banco.on(kDesfazer), kDesfazer, "TIT_REC_BAIXA_SIMULADA");
                break;
            case Parada::PagaSemConfirmar: break;
            case Parada::MovimentoSemLinha: m.banco.on("INSERT INTO RECEB_TIT_PAGAMENTO(RECEBTIT,EMPCODIGO,PARCEL,FROPAG,VALPAR,NRODOC,BANCO").error("Deadlock").once(); break;
            }
            ASSERT_TRUE(m.pagamentoAbrir());
            if (c.parada == Parada::PagaSemConfirmar) {
                m.tecla(Qt::Key_F2);
                m.tecla(Qt::Key_F1);
            } else if (c.parada == Parada::MovimentoSemLinha) {
                m.valorBanco = QStringLiteral("95");
                m.tecla(Qt::Key_F7);
                ASSERT_EQ(MovimentosDaBaixa(m.modelo), 1);
                ASSERT_EQ(m.f->GradePagamentos->linhas(), 0);
            } else {
                m.pagar();
            }
            ASSERT_TRUE(m.f->isVisible()) << m.op.texts().join('|').toStdString();
            ASSERT_EQ(PassosDevidos::Listar("baixa").size(), 1u);

            // The program stops: the form goes without its close handlers; the start settles the journal.
            const int finsAntes = m.banco.committed("SP_TITULO_REC_BLOCO_FIM");
            const int desfeitasAntes = m.banco.committed(kDesfazer);
            m.f.reset();
            Db::DiarioRecarregar();
            BaixaSelectReiniciar();
            BaixaSelect.BaixaCliente = QStringLiteral("11");
            BaixaSelect.BaixaClienteNome = QStringLiteral("JOSE SILVA");
            m.op.clear();
            Db::DiarioAcertar();

            // The settlement opened again.
            m.op.clear();
            m.f = std::make_unique<TFBaixaSelect>();
            m.f->show();
            const QString dito = m.op.texts().join('|');
            EXPECT_EQ(m.banco.committed("SP_TITULO_REC_BLOCO_FIM"), finsAntes) << "the finish is never sent again";
            EXPECT_EQ(m.banco.committed(kDesfazer), desfeitasAntes + (c.desfazerDeNovo ? 1 : 0)) << dito.toStdString();
            if (c.finalizada) {
                EXPECT_EQ(m.linhas("TIT_REC_BAIXA", 55, 1).size(), 2u);
                EXPECT_TRUE(dito.contains(QString::fromUtf8("A baixa 55 foi finalizada, mas a tela dela foi fechada antes de concluí-la.")))
                    << dito.toStdString();
                EXPECT_EQ(std::count(impressos.begin(), impressos.end(), FinanceiroImpressao::ReciboTituloRec), 1) << "the receipt, once";
            } else {
                EXPECT_TRUE(m.linhas("TIT_REC_BAIXA_SIMULADA", 55, 3).empty());
                EXPECT_TRUE(m.linhas("RECEB_TIT_PAGAMENTO", 55, 3).empty());
                EXPECT_EQ(MovimentosDaBaixa(m.modelo), 0) << "no movement left in the account for money never received";
                EXPECT_TRUE(impressos.empty());
                if (c.desfazerDeNovo)
                    EXPECT_TRUE(dito.contains(QString::fromUtf8("A baixa 55 ficou aberta quando a tela dela foi fechada sem finalizá-la, e foi desfeita.")))
                        << dito.toStdString();
            }
            EXPECT_TRUE(PassosDevidos::Listar("baixa").empty()) << "nothing owed once done";

            // Opened once more: nothing is owed, nothing told or sent again.
            m.f.reset();
            m.op.clear();
            const size_t escritas = m.banco.callsWith(kDesfazer).size();
            m.f = std::make_unique<TFBaixaSelect>();
            m.f->show();
            EXPECT_EQ(m.banco.callsWith(kDesfazer).size(), escritas);
            EXPECT_FALSE(m.op.texts().join('|').contains("A baixa 55")) << m.op.texts().join('|').toStdString();
        }
        Db::DiarioFechar();
    }
}

// Both instalments of title 500 settled elsewhere after the operator marked
// them, and the procedure still makes batch 55, with no instalment. It
// settles nothing: it is undone at once and the selection read again. When
// that undo is refused the batch stays owed, and after a stop the next
// opening undoes it (its check of instalments it has not is never asked).
TEST(BaixaPassosDevidos, ABatchMadeWithNoInstalmentIsUndoneAtOnceOrByTheNextOpening)
{
    const char* const kDesfazer = "delete from TIT_REC_BAIXA_SIMULADA WHERE RECEBTIT=55 and EMPCODIGO=3";
    const QString vazia = QString::fromUtf8("A baixa 55 foi criada sem nenhuma parcela (as parcelas marcadas não estão mais em aberto) e será desfeita.");
    for (const bool recusado : {false, true}) {
        SCOPED_TRACE(recusado ? "its undo refused, then the program stops" : "undone at once");
        QTemporaryDir pasta;
        Db::DiarioAbrir(pasta.filePath("Pendencias.json"));
        {
            MundoBaixa m;
            m.modelo.outraEstacao(1, [](ServidorModelo::Tabelas& t, const FakeCall&) {
                t["PARCEL_TITREC"].alterar([](const QVariantMap& p) { return p["TITREC"] == 500; }, {{"PARTITRECABFEC", "F"}});
            });
            m.banco.proc("SP_TITULO_REC_BAIXA_CLIENTE_INI").outputs({{"CHE", "S"}, {"COD", 55}, {"RES", ""}});
            if (recusado) m.banco.on(kDesfazer).error("Deadlock").once();
            EXPECT_FALSE(m.pagamentoAbrir());
            const QString dito = m.op.texts().join('|');
            EXPECT_TRUE(m.op.texts().contains(vazia)) << dito.toStdString();
            EXPECT_NE(m.f->cxPageControl1->currentWidget(), m.f->TabBaixa) << "no review of a batch with nothing in it";
            if (!recusado) {
                EXPECT_EQ(m.banco.committed(kDesfazer), 1);
                EXPECT_TRUE(PassosDevidos::Listar("baixa").empty());
                EXPECT_EQ(m.f->windowTitle(), QStringLiteral("Recebimento de titulos"));
                EXPECT_EQ(m.f->GradeParcelas->tabela()->model()->rowCount(), 1) << "the selection read again: only title 610 is open";
                continue;
            }
            EXPECT_TRUE(m.op.last().startsWith(QString::fromUtf8("A baixa 55 não foi desfeita:\n"))) << dito.toStdString();
            EXPECT_TRUE(m.op.last().endsWith(QString::fromUtf8("Ela será desfeita quando esta tela for fechada, ou na próxima abertura da "
                                                               "baixa de títulos.")));
            ASSERT_EQ(PassosDevidos::Listar("baixa").size(), 1u);

            // The program stops; started again, the settlement's opening undoes the batch.
            m.reabrir();
            EXPECT_EQ(m.op.texts(), QStringList{QString::fromUtf8("A baixa 55 ficou aberta quando a tela dela foi fechada sem finalizá-la, e foi desfeita.")});
            EXPECT_EQ(m.banco.committed(kDesfazer), 1);
            EXPECT_TRUE(PassosDevidos::Listar("baixa").empty());
            EXPECT_EQ(m.f->cxPageControl1->currentWidget(), m.f->TabSelecao);
        }
        Db::DiarioFechar();
    }
}

// The customer's renegotiation title 900, of a finished batch, whose boletos
// were never printed (an open instalment without a bar code, as the server
// holds it after a refused print, a printer failure or a restart): opening
// the customer's settlement offers them. Printed, declined, or the printer
// failing: each says what happened, and what was not printed is offered again
// at the next opening. Title 901 has its boletos, title 902 is of a form that
// makes none, title 903's batch is not finished (another form is on it).
TEST(BaixaPassosDevidos, TheRenegotiationBoletosNeverPrintedAreOfferedWhenTheCustomersSettlementOpens)
{
    enum class Resposta { Imprime, Recusa, ImpressoraFalha };
    const std::pair<Resposta, const char*> casos[] = {
        {Resposta::Imprime, "printed"}, {Resposta::Recusa, "declined"}, {Resposta::ImpressoraFalha, "printer failing"}};
    const QString pergunta =
        QString::fromUtf8("Os boletos da renegociação (título 900) deste cliente ainda não foram impressos.\nImprimir agora?");
    for (const auto& [resposta, nome] : casos) {
        SCOPED_TRACE(nome);
        MundoBaixa m;
        const auto titulo = [](int tit, int forma, int baixa) {
            return QVariantMap{{"EMPCODIGO", 3}, {"TITREC", tit}, {"CLIECODIGO", 11}, {"TITRECSERI", "RN"}, {"FORMPAG", forma}, {"RECEBTIT", baixa}};
        };
        const auto parcela = [](int tit, const char* par, const char* barras) {
            return QVariantMap{{"EMPCODIGO", 3}, {"TITREC", tit}, {"PARCTITREC", par}, {"PARTITRECABFEC", "A"}, {"BOLCODBARRA", barras}};
        };
        m.modelo.tabela("TIT_REC", {"EMPCODIGO", "TITREC", "CLIECODIGO", "TITRECSERI", "FORMPAG", "RECEBTIT"}, {},
                        {titulo(900, 12, 40), titulo(901, 12, 41), titulo(902, 1, 42), titulo(903, 12, 43)});
        // The road's own instalments stay; the titles' ones come beside them.
        std::vector<QVariantMap> parcelas = m.modelo.inicio().at("PARCEL_TITREC").linhas;
        for (const QVariantMap& p : {parcela(900, "01/02", ""), parcela(900, "02/02", ""), parcela(901, "01/01", "23790000"),
                                     parcela(902, "01/01", ""), parcela(903, "01/01", "")})
            parcelas.push_back(p);
        m.modelo.tabela("PARCEL_TITREC", {"EMPCODIGO", "TITREC", "PARCTITREC", "SALDO", "PARTITRECABFEC", "BOLCODBARRA"}, {}, parcelas);
        m.modelo.tabela("FORMA_PAGTO", {"FORMPAG", "GERABOLETO"}, {}, {{{"FORMPAG", 12}, {"GERABOLETO", "S"}}, {{"FORMPAG", 1}, {"GERABOLETO", "N"}}});
        m.modelo.tabela("TIT_REC_BAIXA", {"RECEBTIT", "EMPCODIGO", "TITREC", "PARCTITREC"}, {}, {{{"RECEBTIT", 40}}, {{"RECEBTIT", 41}}, {{"RECEBTIT", 42}}});
        const auto gera = [](const ServidorModelo::Tabelas& t, const QVariantMap& tit) {
            for (const QVariantMap& f : t.at("FORMA_PAGTO").linhas)
                if (f["FORMPAG"] == tit["FORMPAG"]) return f["GERABOLETO"] == "S";
            return false;
        };
        m.banco.on("SELECT DISTINCT T.TITREC FROM TIT_REC T JOIN FORMA_PAGTO F").reply([&m, gera](const FakeCall& c) {
            const ServidorModelo::Tabelas t = m.modelo.estado();
            FakeAnswer a;
            a.columns = QStringList{"TITREC"};
            for (const QVariantMap& tit : t.at("TIT_REC").linhas) {
                if (!c.contains(QStringLiteral("T.CLIECODIGO=") + tit["CLIECODIGO"].toString() + u' ') || !gera(t, tit)) continue;
                bool baixada = false, devida = false;
                for (const QVariantMap& b : t.at("TIT_REC_BAIXA").linhas) baixada = baixada || b["RECEBTIT"] == tit["RECEBTIT"];
                for (const QVariantMap& p : t.at("PARCEL_TITREC").linhas)
                    devida = devida || (p["TITREC"] == tit["TITREC"] && p["EMPCODIGO"] == tit["EMPCODIGO"] && p["PARTITRECABFEC"] == "A" && p["BOLCODBARRA"].toString().isEmpty());
                if (baixada && devida) a.rows.push_back({tit["TITREC"]});
            }
            return a;
        });
        m.banco.on("declare @conf char(1)='N'").reply([&m, gera](const FakeCall& c) {
            const ServidorModelo::Tabelas t = m.modelo.estado();
            FakeAnswer a;
            a.columns = QStringList{"conf"};
            QString conf = QStringLiteral("N");
            for (const QVariantMap& tit : t.at("TIT_REC").linhas)
                if (c.contains(QStringLiteral("TITREC=") + tit["TITREC"].toString() + u' ') && gera(t, tit)) conf = QStringLiteral("S");
            a.rows = {{conf}};
            return a;
        });
        std::vector<std::pair<qint64, qint64>> impressos;
        FinanceiroImprimir = [&](FinanceiroImpressao i) {
            if (i != FinanceiroImpressao::Boleto) return;
            if (resposta == Resposta::ImpressoraFalha) throw std::runtime_error("Impressora offline");
            impressos.emplace_back(ImpParam.ImpBoletoFiltro.titulo, ImpParam.ImpBoletoFiltro.empresa);
        };
        m.op.answer(resposta != Resposta::Recusa);
        m.f = std::make_unique<TFBaixaSelect>();
        m.f->show();
        EXPECT_EQ(m.op.questions(), std::vector<QString>{pergunta}) << "only title 900 is owed";
        switch (resposta) {
        case Resposta::Imprime: EXPECT_EQ(impressos, (std::vector<std::pair<qint64, qint64>>{{900, 3}})); break;
        case Resposta::Recusa: EXPECT_TRUE(impressos.empty()); break;
        case Resposta::ImpressoraFalha:
            EXPECT_EQ(m.op.last(), QString::fromUtf8("Os boletos da renegociação (título 900) não foram impressos:\nImpressora offline\n"
                                                     "Eles serão oferecidos de novo na próxima abertura da baixa deste cliente."));
            break;
        }
        // Not printed, the server still shows them owed: the next opening offers them again.
        if (resposta != Resposta::Imprime) {
            m.f.reset();
            m.op.clear();
            m.op.answer(false);
            m.f = std::make_unique<TFBaixaSelect>();
            m.f->show();
            EXPECT_EQ(m.op.questions(), std::vector<QString>{pergunta});
        }
    }
}

} // namespace

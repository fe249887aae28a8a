// A settlement batch whose form stopped (destroyed without its close handlers,
// as when the program stops) with a step still owed: the next start and the
// next opening of the settlement do it, without the form that began it.
#include "VarreduraBaixa.h"

#include "finance/PassosDevidos.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/VarreduraParada.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <utility>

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

// The program killed at an instant of the settlement's road: its journal
// folder copied as the killed program leaves it, and from then on every call
// failing and every question and dialog refused, so nothing it still does
// reaches the server or the operator. Started again on that folder: memory
// gone, the steps of ended copies taken over, the journal settled, and the
// settlement opened as the operator opens it.
class BaixaProgramaParado {
public:
    BaixaProgramaParado(MundoBaixa& m, const QTemporaryDir& pasta) : m_(m), pasta_(pasta) {}
    ~BaixaProgramaParado() { m_.banco.intercept({}); }
    // Killed at the first call `em` names, which commits (its answer never
    // seen) when `commit`; every call after it fails.
    void pararEm(std::function<bool(const FakeCall&)> em, bool commit)
    {
        m_.banco.intercept([this, em = std::move(em), commit](const FakeCall& c, FakeAnswer& a) {
            const bool agora = !morto_ && em(c);
            if (!morto_ && !agora) return;
            a.linkState = QStringLiteral("08S01");
            a.lostAfterCommit = agora && commit;
            if (agora) morrer();
        });
    }
    // Killed now, between two calls.
    void parar()
    {
        pararEm([](const FakeCall&) { return false; }, false);
        morrer();
    }
    bool morto() const { return morto_; }
    void reiniciar()
    {
        m_.banco.intercept({});
        m_.f.reset();
        // Forgetting what memory held rewrites the journal: the killed program's folder is put back after it.
        Db::PendentesLimpar();
        VarreduraParada::copiar(copia_.path(), pasta_.path());
        Db::DiarioRecarregar();
        PassosDevidos::Acolher();
        m_.modulosReiniciar();
        ui::definirResponder(&m_.op);
        m_.op.clear();
        Db::DiarioAcertar();
        m_.abrir();
    }

private:
    struct Ausente : ui::Responder {
        void mensagem(ui::Icone, const QString&, const QString&) override {}
        bool pergunta(const QString&, const QString&) override { return false; }
        int modal(QDialog&) override { return 0; }
    };
    void morrer()
    {
        VarreduraParada::copiar(pasta_.path(), copia_.path());
        morto_ = true;
        ui::definirResponder(&ausente_);
    }
    MundoBaixa& m_;
    const QTemporaryDir& pasta_;
    QTemporaryDir copia_;
    Ausente ausente_;
    bool morto_ = false;
};

// The program stopped while a write that makes something the batch owes its
// undo was on its way: the batch's start, or a bank movement "Banco" (F7)
// writes, each journalled and not sent, committed with its answer never seen,
// or answered before the settlement kept what it made (the batch's rows not
// yet read; the movement's dialog just closed). Started again, the
// settlement's opening finds by that write's own token whether it was made
// and which: a batch made is undone with every movement it made (told), its
// instalments free; a start that never went leaves nothing to tell. The
// operator then settles the same instalments once, and the next opening owes
// nothing.
TEST(BaixaPassosDevidos, AWriteTheProgramStoppedInIsFoundByItsTokenAndUndoneWithTheBatchAtTheNextOpening)
{
    enum class Onde { Inicio, DepoisDoInicio, Movimento, DepoisDoMovimento };
    struct CasoParada {
        const char* nome;
        Onde onde;
        bool commit;
        bool feita;   // a batch was made, undone at the opening
    };
    const CasoParada casos[] = {
        {"start journalled, not sent", Onde::Inicio, false, false},
        {"start committed, answer never seen", Onde::Inicio, true, true},
        {"start answered, stopped before the batch's rows were read", Onde::DepoisDoInicio, false, true},
        {"movement journalled, not sent", Onde::Movimento, false, true},
        {"movement committed, answer never seen", Onde::Movimento, true, true},
        {"movement answered, stopped as its dialog closed", Onde::DepoisDoMovimento, false, true},
    };
    const QString kInicio = QStringLiteral("SP_TITULO_REC_BAIXA_CLIENTE_INI"), kMovimento = QStringLiteral("SP_CAIXA_BANC");
    const QString desfeita = QString::fromUtf8("A baixa 55 ficou aberta quando a tela dela foi fechada sem finalizá-la, e foi desfeita.");
    for (const CasoParada& c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir pasta;
        Db::DiarioAbrir(pasta.filePath("Pendencias.json"));
        {
            const bool banco = c.onde == Onde::Movimento || c.onde == Onde::DepoisDoMovimento;
            MundoBaixa m(banco);
            BaixaProgramaParado parado(m, pasta);
            bool iniciada = false;
            switch (c.onde) {
            case Onde::Inicio: parado.pararEm([&](const FakeCall& k) { return k.contains(kInicio); }, c.commit); break;
            case Onde::DepoisDoInicio:
                parado.pararEm([&](const FakeCall& k) { return std::exchange(iniciada, iniciada || k.contains(kInicio)); }, false);
                break;
            case Onde::Movimento: parado.pararEm([&](const FakeCall& k) { return k.contains(kMovimento); }, c.commit); break;
            case Onde::DepoisDoMovimento:
                m.op.onModal("TFInfoPagtoBanc", [&](QDialog& d) {
                    const int r = m.bancoInformar(d);
                    if (!parado.morto() && m.banco.committed(kMovimento) > 0) parado.parar();
                    return r;
                });
                break;
            }
            if (m.pagamentoAbrir()) {
                m.valorBanco = QStringLiteral("95");
                m.tecla(Qt::Key_F7);
            }
            ASSERT_TRUE(parado.morto());
            ASSERT_EQ(m.banco.committed(kMovimento), c.onde == Onde::DepoisDoMovimento || (c.onde == Onde::Movimento && c.commit) ? 1 : 0);
            ASSERT_EQ(m.banco.committed(kInicio), c.feita ? 1 : 0);

            parado.reiniciar();
            const QString dito = m.op.texts().join('|');
            EXPECT_TRUE(m.linhas("TIT_REC_BAIXA_SIMULADA", 55, 3).empty()) << dito.toStdString();
            EXPECT_EQ(MovimentosDaBaixa(m.modelo), 0) << "no movement left in the account for money never received";
            EXPECT_EQ(m.op.texts().contains(desfeita), c.feita) << dito.toStdString();
            if (!c.feita) EXPECT_FALSE(dito.contains("A baixa 55")) << dito.toStdString();
            EXPECT_TRUE(PassosDevidos::Listar("baixa").empty()) << "nothing owed once done";
            EXPECT_EQ(m.f->cxPageControl1->currentWidget(), m.f->TabSelecao);

            // The same instalments settled now, once.
            ASSERT_TRUE(m.marcar()) << m.op.texts().join('|').toStdString();
            m.pagar();
            EXPECT_TRUE(m.concluida()) << m.op.texts().join('|').toStdString();
            EXPECT_EQ(m.linhas("TIT_REC_BAIXA", 55, 1).size(), 2u);
            EXPECT_EQ(VarrCaixaLinhas(m.modelo, "TIT_REC_BAIXA").size(), 2u);

            // Opened once more: nothing owed, nothing told.
            m.f.reset();
            m.op.clear();
            m.abrir();
            EXPECT_FALSE(m.op.texts().join('|').contains("A baixa")) << m.op.texts().join('|').toStdString();
        }
        Db::DiarioFechar();
    }
}

// The workstation cannot keep what the batch owes (its owed-steps file
// cannot be read): the batch's start, or a bank movement of the batch, is not
// sent, the operator reads why (nothing sent, and what the stop would lose),
// and the form stays where it was; once the file is fine the same key sends
// it, and the batch then owes its undo as usual.
TEST(BaixaPassosDevidos, AWriteWhoseOwedStepCannotBeKeptIsNotSentAndTheFormStaysUsable)
{
    const QString kInicio = QStringLiteral("SP_TITULO_REC_BAIXA_CLIENTE_INI"), kMovimento = QStringLiteral("SP_CAIXA_BANC");
    for (const bool movimento : {false, true}) {
        SCOPED_TRACE(movimento ? "the bank movement" : "the batch's start");
        QTemporaryDir pasta;
        Db::DiarioAbrir(pasta.filePath("Pendencias.json"));
        {
            MundoBaixa m(movimento);
            m.valorBanco = QStringLiteral("95");
            if (movimento) ASSERT_TRUE(m.pagamentoAbrir());
            else m.abrir();
            // A directory where the file should be: it cannot be read.
            const QString arquivo = PassosDevidos::Arquivo();
            QFile::remove(arquivo);
            ASSERT_TRUE(QDir().mkpath(arquivo));
            m.op.clear();
            if (movimento) m.tecla(Qt::Key_F7);
            else EXPECT_FALSE(m.marcar());
            const QString dito = m.op.texts().join('|');
            EXPECT_TRUE(m.banco.callsWith(movimento ? kMovimento : kInicio).empty()) << "sent with nothing kept of what it owes";
            EXPECT_TRUE(dito.contains(QString::fromUtf8("Nada foi enviado: ")) && dito.contains(QString::fromUtf8("não pôde ser anotado nesta estação")))
                << dito.toStdString();
            EXPECT_FALSE(dito.contains("gravad")) << dito.toStdString();
            EXPECT_EQ(m.f->cxPageControl1->currentWidget(), movimento ? m.f->TabPagamento : m.f->TabSelecao);
            EXPECT_EQ(m.f->GradePagamentos->linhas(), 0);

            ASSERT_TRUE(QDir(arquivo).removeRecursively());
            m.op.clear();
            if (movimento) {
                m.tecla(Qt::Key_F7);
                EXPECT_EQ(m.banco.committed(kMovimento), 1);
                EXPECT_EQ(m.f->GradePagamentos->linhas(), 1) << m.op.texts().join('|').toStdString();
            } else {
                m.tecla(Qt::Key_F10);
                if (m.f->Timer2->isActive()) TimerDisparar(m.f->Timer2);
                EXPECT_EQ(m.banco.committed(kInicio), 1);
                EXPECT_EQ(m.f->cxPageControl1->currentWidget(), m.f->TabBaixa) << m.op.texts().join('|').toStdString();
            }
            const std::vector<PassosDevidos::Passo> devidos = PassosDevidos::Listar("baixa");
            ASSERT_EQ(devidos.size(), 1u);
            EXPECT_EQ(devidos.front().dados.value("RECEBTIT").toLongLong(), 55);
            EXPECT_EQ(devidos.front().dados.value("MOVIMENTOS").toList().size(), movimento ? 1 : 0);
        }
        Db::DiarioFechar();
    }
}

// The customer's renegotiation title 900, of a finished batch, whose boletos
// were never printed (an open instalment without a bar code, as the server
// holds it after a refused print, a printer failure or a restart): opening
// the customer's settlement offers them. Printed, declined, the printer
// failing, or the workstation unable to keep them owed (the print writes
// their codes, after which the server no longer shows them owed: not printed
// then): each says what happened, and what was not printed is offered again
// at the next opening. Title 901 has its boletos, title 902 is of a form that
// makes none, title 903's batch is not finished (another form is on it).
TEST(BaixaPassosDevidos, TheRenegotiationBoletosNeverPrintedAreOfferedWhenTheCustomersSettlementOpens)
{
    enum class Resposta { Imprime, Recusa, ImpressoraFalha, SemPasso };
    const std::pair<Resposta, const char*> casos[] = {{Resposta::Imprime, "printed"},
                                                      {Resposta::Recusa, "declined"},
                                                      {Resposta::ImpressoraFalha, "printer failing"},
                                                      {Resposta::SemPasso, "their owed step cannot be kept"}};
    const QString pergunta =
        QString::fromUtf8("Os boletos da renegociação (título 900) deste cliente ainda não foram impressos.\nImprimir agora?");
    const QString deNovo = QString::fromUtf8("Eles serão oferecidos de novo na próxima abertura da baixa deste cliente.");
    for (const auto& [resposta, nome] : casos) {
        SCOPED_TRACE(nome);
        QTemporaryDir pasta;
        // The owed steps' file a directory: it cannot be read.
        if (resposta == Resposta::SemPasso) {
            Db::DiarioAbrir(pasta.filePath("Pendencias.json"));
            ASSERT_TRUE(QDir().mkpath(PassosDevidos::Arquivo()));
        }
        const auto fim = qScopeGuard([] { Db::DiarioFechar(); });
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
            EXPECT_EQ(m.op.last(), QString::fromUtf8("Os boletos da renegociação (título 900) não foram impressos:\nImpressora offline\n") + deNovo);
            break;
        case Resposta::SemPasso:
            EXPECT_TRUE(impressos.empty()) << "printed, its codes written, with nothing kept of them owed";
            EXPECT_TRUE(m.op.last().startsWith(QString::fromUtf8("Os boletos da renegociação (título 900) não foram impressos:\nNada foi enviado: ")))
                << m.op.last().toStdString();
            EXPECT_TRUE(m.op.last().endsWith(deNovo)) << m.op.last().toStdString();
            ASSERT_TRUE(QDir(PassosDevidos::Arquivo()).removeRecursively());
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

// The settlement's PIX charge swept: the batch's 95.00 charged with "PIX
// (F2)" at the tests' own HTTPS gateway, the charge's rows written, the
// bank's notification read at the next poll and settled, and the finish;
// each database write lost, dropped or refused in turn, then the operator's
// next move as the screen invites it.
#include "CentralPix.h"
#include "GatewayPix.h"
#include "VarreduraBaixaParada.h"

#include "finance/PassosDevidos.h"
#include "finance/UBaixaPIX.h"
#include "platform/db/Escritas.h"
#include "core/USolicitLiberacao.h"
#include "tests/support/RespostaPerdida.h"

#include <QTemporaryDir>
#include <limits>

namespace {

const char* kCopiaPix = "00020101021226860014br.gov.bcb.pix2564qrpix.bb.com.br/pix/v2/cobv/9f8e7d6c5204000053039865406" "95.005802BR6304EF01";

// The charges (CAIXA_PIX, numbered by the server) and the payment rows that
// hold them; the central's store of the bank's notifications (WEBHOOK_BB_PIX),
// where the charge the gateway makes is already notified as paid.
struct MundoPix : MundoBaixa {
    CentralPix central;
    GatewayPix gw;

    static QString Txid(const FakeCall& c, const char* padrao)
    {
        return QRegularExpression(QString::fromLatin1(padrao)).match(c.sql).captured(1);
    }
    static bool DoPix(const QVariantMap& l, const QString& txid) { return l.value("pix_txid").toString() == txid; }

    // `retomar`: a batch an earlier form left open with a paid PIX is taken up, as offered, to be finished.
    explicit MundoPix(bool retomar = true) : MundoBaixa(true)
    {
        op.answerTo(QString::fromUtf8("Abrir essa baixa agora para finalizá-la?"), retomar);
        BaixaPIXReiniciar();
        PixCobrancasGuardadasLimpar();
        ServicosImpressaoDefinir(&central);
        Sessao.ClientePadrao = "1";
        BaixaSelect.BaixaClienteDocumento = "123.456.789-09";
        // Each charge the bank makes has its own id: a second charge for the
        // same payment would show in the rows as another txid.
        const auto resposta = [this] {
            gw.responder(QStringLiteral(R"({"txid":"TXR%2","status":"ATIVA","pixCopiaECola":"%1",)"
                                        R"("calendario":{"criacao":"2026-12-13T10:00:00Z"}})")
                             .arg(QString::fromLatin1(kCopiaPix))
                             .arg(gw.http.pedidos.size() + 1));
        };
        resposta();
        gw.http.aoReceber = resposta;
        banco.on("FROM PIX_CONFIG_EMPRESA\nwhere Ativo='S'").row({"IdCompany", "DescBanco", "ChavePix", "ExpiracaoClieSegundos", "ExpiracaoConsumidorSegundos"},
                                                               {"C77", "bb", "chave@pix", 86400, 3600});
        banco.on("FROM CLIENTE_FONE").rows({"fone"}, {});

        // Charge 500 is another batch's.
        // Concluido: the charge's revision is a concluded one (CAIXA_PIX_TIPO_REVISAO), as a settlement that used it leaves it.
        modelo.tabela("CAIXA_PIX", {"IdPix", "IdEmpresa", "IdLancamento", "TxId", "Valor", "Status", "Concluido"}, "IdPix",
                      {{{"IdPix", 500}, {"IdEmpresa", 3}, {"IdLancamento", 54}, {"TxId", "TXOUTRA"}, {"Valor", "10.00"}, {"Status", "CONCLUIDA"},
                        {"Concluido", "S"}}});
        // The customer pays whatever charge is shown at once.
        std::vector<QVariantMap> avisos;
        for (const char* txid : {"TXR1", "TXR2", "TXR3", "TXR4", "TXR5"})
            avisos.push_back({{"TxId", txid}, {"TipoEvento", "PIX_RECEBIDO"}, {"JsonRetorno", QStringLiteral("{\"txid\":\"%1\"}").arg(txid)}, {"Processado", 0}});
        modelo.tabela("WEBHOOK_BB_PIX", {"TxId", "TipoEvento", "JsonRetorno", "Processado"}, {}, avisos);

        // The customer's next purchase: its sale writes a title of its own.
        modelo.escrita("INSERT INTO PARCEL_TITREC(", [](ServidorModelo::Tabelas& t, const FakeCall&) {
            t["PARCEL_TITREC"].inserir(parcela(1, 501, "01/01", "95.00"));
            t["CHEC"].inserir({{"EMPCODIGO", 1}, {"TITREC", 501}, {"PARCTITREC", "01/01"}, {"CHEC", 0}});
        });

        // The charge and its payment row, one transaction; the row takes the batch's next number.
        modelo.escrita("INSERT INTO CAIXA_PIX", baixa_servidor::PixInserir);
        // The call is already held when it is answered: the new charge is the highest one.
        banco.on("SET @CODIGO=SCOPE_IDENTITY()").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"codigo", "parcela"};
            a.rows = {{modelo.estado().at("CAIXA_PIX").proxima - 1, 1}};
            return a;
        });
        // The central marks the charge's notifications read (those not read yet), and answers the payment's.
        modelo.escrita("update WEBHOOK_BB_PIX set Processado=1", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const QString txid = c.binds.value(0).toString();
            t["WEBHOOK_BB_PIX"].alterar([&](const QVariantMap& l) { return l.value("TxId").toString() == txid && l.value("Processado").toInt() == 0; },
                                        {{"Processado", 1}});
        });
        modelo.linhas("TipoEvento='PIX_RECEBIDO'", "WEBHOOK_BB_PIX", {"JsonRetorno"}, [](const QVariantMap& l, const FakeCall& c) {
            return l.value("TxId").toString() == c.binds.value(0).toString() && l.value("TipoEvento") == "PIX_RECEBIDO";
        });
        // The notification settled on the shop: the payment row and the charge paid.
        modelo.escrita("SP_WEBHOOK_BB_PIX_JSON_BX", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const QString txid = Txid(c, R"(\"txid\":\"([^\"]*)\")");
            t["RECEB_TIT_PAGAMENTO"].alterar([&](const QVariantMap& l) { return DoPix(l, txid); }, {{"pix_status", "S"}});
            t["CAIXA_PIX"].alterar([&](const QVariantMap& l) { return l.value("TxId").toString() == txid; }, {{"Status", "CONCLUIDA"}});
        });
        // The finish's look at the batch's charges.
        banco.on("total_pix_pendente").reply([this](const FakeCall& c) {
            const ServidorModelo::Tabelas t = modelo.estado();
            int total = 0, comPix = 0, pendentes = 0;
            bool concluido = false;
            for (const QVariantMap& l : t.at("RECEB_TIT_PAGAMENTO").linhas) {
                if (l.value("RECEBTIT").toLongLong() != c.binds.value(0).toLongLong()) continue;
                ++total;
                const bool pix = !l.value("pix_txid").toString().isEmpty();
                comPix += pix;
                pendentes += pix && l.value("pix_status") == "N";
                for (const QVariantMap& x : t.at("CAIXA_PIX").linhas)
                    concluido = concluido || (pix && x.value("TxId") == l.value("pix_txid") && x.value("Concluido") == "S");
            }
            FakeAnswer a;
            a.columns = QStringList{"total_registros", "total_com_pix", "total_pix_pendente", "pix_concluido"};
            a.rows = {{total, comPix, pendentes, concluido ? "S" : "N"}};
            return a;
        });
        // The batch's charges another settlement concluded.
        banco.on("SELECT P.pix_txid,P.VALPAR FROM RECEB_TIT_PAGAMENTO P WHERE P.RECEBTIT=").reply([this](const FakeCall& c) {
            const ServidorModelo::Tabelas t = modelo.estado();
            FakeAnswer a;
            a.columns = QStringList{"pix_txid", "VALPAR"};
            for (const QVariantMap& l : t.at("RECEB_TIT_PAGAMENTO").linhas) {
                if (!c.contains(QStringLiteral("P.RECEBTIT=") + l.value("RECEBTIT").toString() + u' ')) continue;
                for (const QVariantMap& x : t.at("CAIXA_PIX").linhas)
                    if (!l.value("pix_txid").toString().isEmpty() && x.value("TxId") == l.value("pix_txid") && x.value("Concluido") == "S")
                        a.rows.push_back({l.value("pix_txid"), l.value("VALPAR")});
            }
            return a;
        });
        // The undo's look at the batch's charges.
        modelo.linhas("SELECT pix_txid,pix_status FROM RECEB_TIT_PAGAMENTO WHERE RECEBTIT=", "RECEB_TIT_PAGAMENTO", {"pix_txid", "pix_status"},
                      [](const QVariantMap& l, const FakeCall& c) {
                          return c.contains(QStringLiteral("RECEBTIT=") + l.value("RECEBTIT").toString() + u' ') && !l.value("pix_txid").toString().isEmpty();
                      });
        modelo.linhas("SELECT pix_txid FROM RECEB_TIT_PAGAMENTO where RECEBTIT=", "RECEB_TIT_PAGAMENTO", {"pix_txid"},
                      [](const QVariantMap& l, const FakeCall& c) {
                          return c.contains(QStringLiteral("RECEBTIT=") + l.value("RECEBTIT").toString() + u' ')
                                 && !l.value("pix_txid").toString().isEmpty() && l.value("pix_status") == "N";
                      });

        // The charge dialog: F10 makes the charge, the next poll sees it paid
        // and the dialog closes; left waiting or open by a failure, "Sair".
        op.onModal("TFBaixaPIX", [](QDialog& d) {
            auto& pix = static_cast<TFBaixaPIX&>(d);
            d.show();
            QApplication::setActiveWindow(&d);
            if (pix.BBGerar->isVisible()) QTest::keyClick(pix.EValor, Qt::Key_F10);
            if (pix.TimerPix->isActive()) TimerDisparar(pix.TimerPix);
            if (pix.TimerFechar->isActive()) TimerDisparar(pix.TimerFechar);
            if (d.isVisible()) pix.BBSair->click();
            return d.result();
        });
    }
    ~MundoPix() override
    {
        f.reset();
        ServicosImpressaoDefinir(nullptr);
    }
    void pagar() override
    {
        f->BBPix->click();
        tecla(Qt::Key_F10);
    }
    // Later the customer buys again, one instalment of the same 95.00, and pays
    // it with PIX: the settlement opened anew, that instalment marked (the
    // line showing its amount), the batch made, a charge of its own, the finish.
    void outraCompraPagar()
    {
        compraFeita = true;
        {
            const Db::EscopoGravar venda;
            DM1->Executar(QStringLiteral("INSERT INTO PARCEL_TITREC(EMPCODIGO,TITREC,PARCTITREC,SALDO,PARTITRECABFEC) VALUES(1,501,'01/01',95.00,'A')"));
        }
        f.reset();
        modulosReiniciar();
        abrir();
        const QAbstractItemModel* lista = f->GradeParcelas->tabela()->model();
        int linha = -1;
        for (int l = 0; l < lista->rowCount() && linha < 0; ++l)
            for (int c = 0; c < lista->columnCount() && linha < 0; ++c)
                if (lista->index(l, c).data().toString() == QStringLiteral("95,00")) linha = l;
        if (linha < 0) return;
        f->GradeParcelas->linhaDefinir(linha);
        QTest::keyClick(f->GradeParcelas->tabela(), Qt::Key_Return);
        tecla(Qt::Key_F10);
        if (f->Timer2->isActive()) TimerDisparar(f->Timer2);
        if (f->cxPageControl1->currentWidget() != f->TabBaixa) return;
        tecla(Qt::Key_F10);
        pedidosAntesDaCompra = gw.http.pedidos.size();
        pagar();
        pedidosDaCompra = int(gw.http.pedidos.size() - pedidosAntesDaCompra);
    }
    // The bank's charges before the next purchase's payment, and those it asked (-1: it never got there).
    bool compraFeita = false;
    size_t pedidosAntesDaCompra = std::numeric_limits<size_t>::max();
    int pedidosDaCompra = -1;
    // Whether the next purchase's instalment is settled on the server.
    bool compraBaixada() const
    {
        for (const QVariantMap& p : VarrCaixaLinhas(modelo, "PARCEL_TITREC"))
            if (VarrCaixaCampo(p, "TITREC").toLongLong() == 501) return VarrCaixaCampo(p, "PARTITRECABFEC") == "F";
        return false;
    }
    // At the start after a stop: whether a charge was kept on the workstation, and the bank's charges by then.
    bool guardadaNaAbertura = false;
    size_t pedidosNaAbertura = 0;
    void modulosReiniciar() override
    {
        MundoBaixa::modulosReiniciar();
        BaixaPIXReiniciar();
        PixCobrancasGuardadasLimpar();   // the process's memory; the workstation's store stays
    }
};

TEST(VarreduraPix, ABaixaPagaComPixTerminaComoAEstradaRetaOuOOperadorSabe)
{
    Varredura v{QString::fromUtf8("baixa paga com PIX"), [] { return std::make_unique<MundoPix>(); }};
    VarreduraBaixaPassos(v, false, false, false, {});
    // "PIX (F2)" again while the list shows no charge, then F10.
    VarreduraBaixaFormaDeNovo(v, QString::fromUtf8("PIX (F2) de novo e F10"), [](MundoBaixa& m) { m.f->BBPix->click(); });
    // The world's, kept named: the charge's status is the bank's word, which the
    // server's procedure copies from the notification it settles; no workstation
    // writes it, so a status changed in between is no one's change written over.
    v.aindaSobrescreve({"CAIXA_PIX.Status"});
    const Varredura::Relatorio r = v.rodar();
    // The marks, the batch, the charge's rows, the notification read and settled, the finish.
    EXPECT_EQ(r.escritas, 6) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.escritasVistas.value(2).contains("DECLARE @CODIGO INT,@PAR INT")) << r.escritasVistas.join('\n').toStdString();
    EXPECT_EQ(r.escritasVistas.last(), "SP_TITULO_REC_BLOCO_FIM") << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

// The program stopped between any two writes of the PIX road; the settlement
// opened fresh takes up what the stopped form left (a batch with its PIX paid
// is offered to be finished, one without it undone and said so), and the
// operator goes on from there unless the stopped form showed it ended. The
// charge kept on the workstation (the bank made it before its rows were sent)
// is the one paid: the bank is never asked for a second.
TEST(VarreduraPix, ABaixaComPixParadaEntreDuasEscritasNaoCobraDuasVezesNoBanco)
{
    Varredura v{QString::fromUtf8("baixa paga com PIX, programa parado"), [] { return std::make_unique<MundoPix>(); }};
    VarreduraBaixaPassos(v, false, false, false, {});
    v.avisoAceito(QStringLiteral("e foi desfeita"));
    // A charge the program started with kept is never asked of the bank again;
    // the next purchase's is asked once, its own.
    v.condicao([](Varredura::Execucao& e) {
        const auto& m = static_cast<MundoPix&>(e);
        const size_t depois = std::min(m.gw.http.pedidos.size(), m.pedidosAntesDaCompra) - m.pedidosNaAbertura;
        if (m.guardadaNaAbertura && depois > 0) return QString::fromUtf8("a cobrança guardada foi pedida de novo ao banco (%1 vez(es))").arg(depois);
        if (m.compraFeita && m.pedidosDaCompra != 1)
            return QString::fromUtf8("a compra seguinte pediu %1 cobrança(s) ao banco").arg(m.pedidosDaCompra);
        if (m.compraFeita && !m.compraBaixada()) return QString::fromUtf8("a compra seguinte não foi baixada");
        return QString();
    });
    VarreduraParada p{v, PassosDevidos::Acolher};
    VarreduraBaixaParadaMontar(p, QStringLiteral("a baixa feita de novo na tela aberta"), [](MundoBaixa& b) {
        auto& m = static_cast<MundoPix&>(b);
        // The stop's instant is the last call the journal saw: a charge the
        // stopped program still asked after it, neither kept nor recorded,
        // never reached the bank (charge k is the bank's TXR<k+1>).
        QSet<QString> conhecidas;
        for (const PassosDevidos::Passo& g : PassosDevidos::Listar(QStringLiteral("pix.cobranca"))) conhecidas << g.registro;
        m.guardadaNaAbertura = !conhecidas.isEmpty();
        const ServidorModelo::Tabelas agora = m.modelo.estado();
        for (const QVariantMap& l : agora.at("CAIXA_PIX").linhas) conhecidas << l.value("TxId").toString();
        while (!m.gw.http.pedidos.empty() && !conhecidas.contains(QStringLiteral("TXR%1").arg(m.gw.http.pedidos.size() + 1)))
            m.gw.http.pedidos.pop_back();
        m.pedidosNaAbertura = m.gw.http.pedidos.size();
    });
    // The customer's next purchase of the same amount paid with PIX later
    // that day, or the next: a charge of its own at the bank, never the
    // stopped one's kept charge, and a batch of its own.
    p.depois(QString::fromUtf8("a compra seguinte do mesmo valor paga com PIX mais tarde"),
             [](Varredura::Execucao& e) { static_cast<MundoPix&>(e).outraCompraPagar(); });
    p.depois(QString::fromUtf8("a compra seguinte do mesmo valor paga com PIX no dia seguinte"), [](Varredura::Execucao& e) {
        const DiaSeguinte dia;
        static_cast<MundoPix&>(e).outraCompraPagar();
    });
    const Varredura::Relatorio r = p.rodar();
    EXPECT_EQ(r.escritas, 6) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

// The program stopped with the settlement's form open on a batch whose PIX
// the customer paid: the form goes without its close handlers, what the
// program kept in memory is gone, the start settles the journal. The batch
// cannot be undone, so the next opening of the settlement (for this customer
// or another) offers it, and taken, opens it on its payment page; F10
// finishes it once, with the one charge the bank made. The opening after
// that owes nothing.
TEST(BaixaPixPaga, ABatchPaidWhileItsFormStoppedIsTakenUpAndFinishedAtTheNextOpening)
{
    struct Caso {
        const char* nome;
        bool pagamentoVisto;   // the dialog saw the payment before the stop (else the bank notified it while the program was down)
        const char* cliente;   // the customer the settlement is opened for after the start
    };
    const Caso casos[] = {
        {"seen paid in the dialog, reopened for the same customer", true, "11"},
        {"paid while the program was down, reopened for another customer", false, "12"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir pasta;
        Db::DiarioAbrir(pasta.filePath("Pendencias.json"));
        {
            MundoPix m;
            std::vector<FinanceiroImpressao> impressos;
            FinanceiroImprimir = [&](FinanceiroImpressao i) { impressos.push_back(i); };
            if (!c.pagamentoVisto) {
                // Not yet paid when the dialog is left.
                m.modelo.tabela("WEBHOOK_BB_PIX", {"TxId", "TipoEvento", "JsonRetorno", "Processado"}, {}, {});
                m.op.onModal("TFBaixaPIX", [](QDialog& d) {
                    auto& pix = static_cast<TFBaixaPIX&>(d);
                    d.show();
                    QApplication::setActiveWindow(&d);
                    QTest::keyClick(pix.EValor, Qt::Key_F10);
                    pix.BBSair->click();
                    return d.result();
                });
            }
            ASSERT_TRUE(m.pagamentoAbrir());
            m.f->BBPix->click();
            ASSERT_EQ(m.f->GradePagamentos->linhas(), 1);
            ASSERT_EQ(m.linhas("RECEB_TIT_PAGAMENTO", 55, 3).front().value("pix_status"), c.pagamentoVisto ? "S" : "N");
            if (!c.pagamentoVisto) {
                // The customer pays, and the bank notifies it, while the program is down.
                const QString txid = m.linhas("RECEB_TIT_PAGAMENTO", 55, 3).front().value("pix_txid").toString();
                int escritas = 0;
                for (const auto& [call, mantida] : m.banco.callsHeld()) escritas += m.modelo.escreve(call);
                m.modelo.outraEstacao(escritas, [txid](ServidorModelo::Tabelas& t, const FakeCall&) {
                    t["WEBHOOK_BB_PIX"].inserir({{"TxId", txid}, {"TipoEvento", "PIX_RECEBIDO"},
                                                 {"JsonRetorno", QStringLiteral("{\"txid\":\"%1\"}").arg(txid)}, {"Processado", 0}});
                });
            }

            // The program stops; started again, the settlement is opened.
            m.f.reset();
            Db::DiarioRecarregar();
            m.modulosReiniciar();
            BaixaSelect.BaixaCliente = QString::fromLatin1(c.cliente);
            BaixaSelect.BaixaClienteNome = QStringLiteral("OUTRO CLIENTE");
            m.op.clear();
            Db::DiarioAcertar();
            m.f = std::make_unique<TFBaixaSelect>();
            m.f->show();
            ASSERT_EQ(m.f->cxPageControl1->currentWidget(), m.f->TabPagamento) << m.op.texts().join('|').toStdString();
            EXPECT_FALSE(m.f->Timer1->isActive()) << "no selection is loaded over the batch taken up";
            EXPECT_EQ(m.op.questions(), std::vector<QString>{QString::fromUtf8("A baixa 55 (JOSE SILVA) tem PIX pago e ficou aberta sem ser "
                                                                               "finalizada; ela não pode ser desfeita.\nAbrir essa baixa "
                                                                               "agora para finalizá-la?")});
            EXPECT_EQ(m.op.texts(), QStringList{QString::fromUtf8("A baixa 55 (JOSE SILVA) foi aberta de novo para ser finalizada: confira "
                                                                  "os pagamentos e confirme (F10).")});
            EXPECT_EQ(m.f->windowTitle(), QStringLiteral("Recebimento de titulos Código 55"));
            EXPECT_EQ(m.f->GradePagamentos->linhas(), 1);
            EXPECT_EQ(BaixaSelect.BaixaCliente, "11");

            m.op.clear();
            m.tecla(Qt::Key_F10);
            EXPECT_FALSE(m.f->isVisible()) << m.op.texts().join('|').toStdString();
            EXPECT_EQ(m.f->result(), QDialog::Accepted);
            EXPECT_EQ(m.banco.committed("SP_TITULO_REC_BLOCO_FIM"), 1);
            EXPECT_EQ(m.banco.committed("SP_WEBHOOK_BB_PIX_JSON_BX"), 1) << "the payment settled once";
            EXPECT_EQ(m.gw.http.pedidos.size(), 1u) << "one charge at the bank";
            EXPECT_EQ(m.linhas("TIT_REC_BAIXA", 55, 1).size(), 2u);
            EXPECT_EQ(m.linhas("RECEB_TIT_PAGAMENTO", 55, 3).size(), 1u);
            EXPECT_EQ(std::count(impressos.begin(), impressos.end(), FinanceiroImpressao::ReciboTituloRec), 1) << "the receipt, once";
            EXPECT_TRUE(PassosDevidos::Listar("baixa").empty());

            // Opened once more: nothing owed or told; the selection is shown for a batch of its own.
            m.f.reset();
            m.op.clear();
            m.f = std::make_unique<TFBaixaSelect>();
            m.f->show();
            EXPECT_EQ(m.f->cxPageControl1->currentWidget(), m.f->TabSelecao);
            EXPECT_FALSE(m.op.texts().join('|').contains("A baixa 55")) << m.op.texts().join('|').toStdString();
            EXPECT_EQ(m.banco.committed("SP_TITULO_REC_BLOCO_FIM"), 1);
        }
        Db::DiarioFechar();
    }
}

// The bank made the charge and the customer paid it, but the charge's rows
// were refused; the program stopped. The batch holds no payment, so the next
// opening undoes it; the batch made again for the same payment takes that
// charge, kept on the workstation, instead of asking the bank for a second
// one, and F10 finishes it with the money the customer paid.
TEST(BaixaPixPaga, AChargeWhoseRowsWereRefusedIsNotAskedOfTheBankAgainAfterARestart)
{
    QTemporaryDir pasta;
    Db::DiarioAbrir(pasta.filePath("Pendencias.json"));
    {
        MundoPix m;
        m.banco.on("DECLARE @CODIGO INT,@PAR INT").error("Deadlock").once();
        ASSERT_TRUE(m.pagamentoAbrir());
        m.f->BBPix->click();
        ASSERT_EQ(m.gw.http.pedidos.size(), 1u);
        ASSERT_EQ(m.f->GradePagamentos->linhas(), 0);

        m.f.reset();
        Db::DiarioRecarregar();
        m.modulosReiniciar();
        Db::DiarioAcertar();
        m.op.clear();
        ASSERT_TRUE(m.pagamentoAbrir());
        EXPECT_TRUE(m.op.texts().join('|').contains(QString::fromUtf8("A baixa 55 ficou aberta quando a tela dela foi fechada sem finalizá-la, e foi desfeita.")))
            << m.op.texts().join('|').toStdString();
        m.pagar();
        EXPECT_FALSE(m.f->isVisible()) << m.op.texts().join('|').toStdString();
        EXPECT_EQ(m.gw.http.pedidos.size(), 1u) << "one charge at the bank";
        const std::vector<QVariantMap> pix = m.linhas("RECEB_TIT_PAGAMENTO", 55, 3);
        ASSERT_EQ(pix.size(), 1u);
        EXPECT_EQ(pix.front().value("pix_status"), "S");
        EXPECT_EQ(m.banco.committed("SP_TITULO_REC_BLOCO_FIM"), 1);
    }
    Db::DiarioFechar();
}

// A batch paid by a PIX the bank has paid, and one call of F10 failing: the
// verification refused or its answer lost, the notification's settlement
// answer lost with its outcome unknown, the charge concluded meanwhile by another workstation's
// settlement, the finish refused. The batch cannot be undone, so closing it
// asks whether to leave it open with its PIX (declined, the form stays); F10
// always runs again, never in silence, and finishes the batch once (the
// notification settled once).
TEST(BaixaPixPaga, EveryF10ThatDidNotFinishLeavesF10AndTheCloseSaysWhatStays)
{
    enum class Falha { VerificacaoRecusada, VerificacaoPerdida, NotificacaoPerdida, FimRecusado };
    const std::pair<Falha, const char*> casos[] = {
        {Falha::VerificacaoRecusada, "SP_TITULO_REC_BLOCO_VERIF recusado"},
        {Falha::VerificacaoPerdida, "SP_TITULO_REC_BLOCO_VERIF sem resposta"},
        {Falha::NotificacaoPerdida, "SP_WEBHOOK_BB_PIX_JSON_BX sem resposta nem conferência"},
        {Falha::FimRecusado, "SP_TITULO_REC_BLOCO_FIM recusado"},
    };
    const QString naoFinalizada = QString::fromUtf8("A baixa não foi finalizada; confirme de novo (F10) quando o servidor responder.");
    const QString fica = QString::fromUtf8("Existe PIX pago nesta baixa: ela não pode ser desfeita.\nFechar a tela deixando a baixa 55 "
                                           "aberta, com o PIX recebido nela? As parcelas dela continuam em aberto, e ela será oferecida "
                                           "para ser finalizada na próxima abertura da baixa de títulos nesta estação.");
    for (const auto& [falha, nome] : casos) {
        SCOPED_TRACE(nome);
        MundoPix m;
        if (falha == Falha::NotificacaoPerdida) {
            // Charged, and the dialog closed before the shop settled the bank's notification.
            m.op.onModal("TFBaixaPIX", [&m](QDialog& d) {
                auto& pix = static_cast<TFBaixaPIX&>(d);
                d.show();
                QApplication::setActiveWindow(&d);
                QTest::keyClick(pix.EValor, Qt::Key_F10);
                m.banco.on("SP_WEBHOOK_BB_PIX_JSON_BX").error("Deadlock").once();
                pix.BBSair->click();
                return d.result();
            });
        }
        ASSERT_TRUE(m.pagamentoAbrir());
        m.f->BBPix->click();
        ASSERT_EQ(m.f->GradePagamentos->linhas(), 1);
        switch (falha) {
        case Falha::VerificacaoRecusada: m.banco.proc("SP_TITULO_REC_BLOCO_VERIF").error("Deadlock").once(); break;
        case Falha::VerificacaoPerdida: m.banco.proc("SP_TITULO_REC_BLOCO_VERIF").lost().once(); break;
        case Falha::NotificacaoPerdida:
            m.banco.on("SP_WEBHOOK_BB_PIX_JSON_BX").lost().once();
            m.banco.on(kChecagemToken).dropped().once();   // its outcome unknown
            break;
        case Falha::FimRecusado: m.banco.proc("SP_TITULO_REC_BLOCO_FIM").error("Caixa em uso").once(); break;
        }
        m.op.clear();
        m.tecla(Qt::Key_F10);
        ASSERT_TRUE(m.f->isVisible());
        const QString dito = m.op.texts().join('|');
        switch (falha) {
        case Falha::FimRecusado: EXPECT_EQ(m.op.last(), "Problema na baixa!\nCaixa em uso"); break;
        default: EXPECT_TRUE(m.op.last().endsWith(naoFinalizada)) << dito.toStdString();
        }
        EXPECT_EQ(m.banco.committed("SP_TITULO_REC_BLOCO_FIM"), 0);
        EXPECT_EQ(m.banco.committed("SP_WEBHOOK_BB_PIX_JSON_BX"), 1) << "the notification settled once";

        // Closing: asks whether to leave the batch open with its PIX; declined, the form stays.
        m.op.clear();
        m.op.answer(true);
        m.tecla(Qt::Key_F11);
        EXPECT_TRUE(m.f->isVisible());
        EXPECT_EQ(m.op.questions().back(), fica);
        EXPECT_EQ(baixa_servidor::Linhas(m.modelo, "RECEB_TIT_PAGAMENTO"), 1);

        // F10 again runs the checks again, never in silence.
        m.op.clear();
        m.tecla(Qt::Key_F10);
        EXPECT_FALSE(m.f->isVisible()) << m.op.texts().join('|').toStdString();
        EXPECT_EQ(m.f->result(), QDialog::Accepted);
        EXPECT_EQ(m.banco.committed("SP_TITULO_REC_BLOCO_FIM"), 1);
        EXPECT_EQ(m.banco.callsWith("SP_WEBHOOK_BB_PIX_JSON_BX").size(), falha == Falha::NotificacaoPerdida ? 2u : 1u);
        EXPECT_EQ(m.banco.committed("SP_WEBHOOK_BB_PIX_JSON_BX"), 1);
        EXPECT_EQ(m.linhas("TIT_REC_BAIXA", 55, 1).size(), 2u);
    }
}

// The batch's paid PIX concluded meanwhile by another workstation's
// settlement: its money is that settlement's. F10 says which PIX and what to
// do; deleting its row is allowed, or the cancel undoes the batch without
// counting it; each tells the operator which, and the road ends.
TEST(BaixaPixPaga, APixConcludedInAnotherSettlementLeavesTheBatchAndTheOperatorIsToldWhich)
{
    enum class Saida { ExcluirLinha, Cancelar };
    const std::pair<Saida, const char*> casos[] = {{Saida::ExcluirLinha, "Excluir (Alt+E) o recebimento"}, {Saida::Cancelar, "Cancelar (F11)"}};
    for (const auto& [saida, nome] : casos) {
        SCOPED_TRACE(nome);
        MundoPix m;
        ASSERT_TRUE(m.pagamentoAbrir());
        m.f->BBPix->click();
        ASSERT_EQ(m.f->GradePagamentos->linhas(), 1);
        // Another workstation's settlement concludes this batch's charge.
        const QVariantMap pix = m.linhas("RECEB_TIT_PAGAMENTO", 55, 3).front();
        const QString txid = pix.value("pix_txid").toString();
        ASSERT_EQ(pix.value("pix_status"), "S");
        int escritas = 0;
        for (const auto& [c, mantida] : m.banco.callsHeld()) escritas += m.modelo.escreve(c);
        m.modelo.outraEstacao(escritas, [txid](ServidorModelo::Tabelas& t, const FakeCall&) {
            t["CAIXA_PIX"].alterar([&](const QVariantMap& l) { return l.value("TxId").toString() == txid; }, {{"Concluido", "S"}});
        });

        m.op.clear();
        m.tecla(Qt::Key_F10);
        ASSERT_TRUE(m.f->isVisible());
        EXPECT_EQ(m.op.last(), QString::fromUtf8("Existe PIX utilizado em outra baixa!\nO PIX %1 (R$ 95,00) foi concluído em outra baixa: o valor "
                                                 "dele não é desta baixa.\nExclua esse recebimento (Alt+E) e informe outro pagamento, ou "
                                                 "cancele a baixa (F11).")
                                   .arg(txid));
        EXPECT_EQ(m.banco.committed("SP_TITULO_REC_BLOCO_FIM"), 0);

        m.op.clear();
        m.op.answer(true);
        if (saida == Saida::ExcluirLinha) {
            m.f->GradePagamentos->linhaDefinir(0);
            QTest::keyClick(m.f->GradePagamentos->tabela(), Qt::Key_E, Qt::AltModifier);
            EXPECT_EQ(m.op.last(), QString::fromUtf8("O PIX %1 foi concluído em outra baixa: o recebimento dele foi excluído desta baixa.\n"
                                                     "Informe outro pagamento para o valor que falta.")
                                       .arg(txid));
            EXPECT_TRUE(m.linhas("RECEB_TIT_PAGAMENTO", 55, 3).empty());
            EXPECT_EQ(m.f->GradePagamentos->linhas(), 0);
            // The batch is its own again: a bank movement pays it and F10 finishes it.
            m.op.clear();
            m.tecla(Qt::Key_F10);
            EXPECT_EQ(m.op.last(), "O Valor informado esta menor que o Total da Baixa!");
            m.valorBanco = QStringLiteral("95");
            m.tecla(Qt::Key_F7);
            m.tecla(Qt::Key_F10);
            EXPECT_FALSE(m.f->isVisible()) << m.op.texts().join('|').toStdString();
            EXPECT_EQ(m.banco.committed("SP_TITULO_REC_BLOCO_FIM"), 1);
        } else {
            m.tecla(Qt::Key_F11);
            EXPECT_FALSE(m.f->isVisible()) << m.op.texts().join('|').toStdString();
            EXPECT_EQ(m.op.last(), QString::fromUtf8("O PIX %1 (R$ 95,00) foi concluído em outra baixa e não foi contado como pago nesta: "
                                                     "a baixa 55 foi desfeita.")
                                       .arg(txid));
            EXPECT_TRUE(m.linhas("RECEB_TIT_PAGAMENTO", 55, 3).empty());
            EXPECT_TRUE(m.linhas("TIT_REC_BAIXA_SIMULADA", 55, 3).empty());
            EXPECT_EQ(m.banco.committed("SP_TITULO_REC_BLOCO_FIM"), 0);
        }
    }
}

// A batch paid 45.00 by a bank movement and 50.00 by a PIX the bank paid,
// whose instalment 02/02 (45.00) another workstation settles before F10: the
// finish is refused. The operator is offered a way on: take the instalment
// out and finish the batch without it (the bank payment then deleted, since
// the PIX pays what is left), or close the form leaving the batch open with
// its PIX, told where it waits; the next opening offers it, and declined,
// opens the selection instead of taking it back.
TEST(BaixaPixPaga, AnInstalmentSettledElsewhereIsTakenOutOrTheBatchLeftOpenWithItsPix)
{
    const QString recusa = QString::fromUtf8("Problema na baixa!\nUma parcela desta baixa não está mais em aberto (baixada por outra "
                                             "baixa): a baixa não foi finalizada.");
    const QString retirar = QString::fromUtf8("Retirar desta baixa as parcelas que não estão mais em aberto, para finalizá-la sem elas? "
                                              "Os pagamentos ficam como estão: confira-os e confirme de novo (F10).");
    const QString deixar = QString::fromUtf8("Existe PIX pago nesta baixa: ela não pode ser desfeita.\nFechar a tela deixando a baixa 55 "
                                             "aberta, com o PIX recebido nela? As parcelas dela continuam em aberto, e ela será oferecida "
                                             "para ser finalizada na próxima abertura da baixa de títulos nesta estação.");
    const QString retomar = QString::fromUtf8("A baixa 55 (JOSE SILVA) tem PIX pago e ficou aberta sem ser finalizada; ela não pode ser "
                                              "desfeita.\nAbrir essa baixa agora para finalizá-la?");
    for (const bool retira : {true, false}) {
        SCOPED_TRACE(retira ? "instalment taken out" : "left open");
        QTemporaryDir pasta;
        Db::DiarioAbrir(pasta.filePath("Pendencias.json"));
        {
            MundoPix m(false);
            ASSERT_TRUE(m.pagamentoAbrir());
            m.valorBanco = QStringLiteral("45");
            m.tecla(Qt::Key_F7);
            m.f->BBPix->click();
            ASSERT_EQ(m.f->GradePagamentos->linhas(), 2);
            ASSERT_EQ(Money::fromString(m.linhas("RECEB_TIT_PAGAMENTO", 55, 3).back().value("VALPAR").toString()), Money(50)) << "the PIX pays the rest";
            // Another workstation settles instalment 02/02.
            int escritas = 0;
            for (const auto& [c, mantida] : m.banco.callsHeld()) escritas += m.modelo.escreve(c);
            m.modelo.outraEstacao(escritas, [](ServidorModelo::Tabelas& t, const FakeCall&) {
                t["PARCEL_TITREC"].alterar([](const QVariantMap& p) { return p["TITREC"] == 500 && p["PARCTITREC"] == "02/02"; },
                                           {{"PARTITRECABFEC", "F"}});
            });

            m.op.clear();
            m.op.answerTo(QString::fromUtf8("Retirar desta baixa"), retira);
            m.tecla(Qt::Key_F10);
            ASSERT_TRUE(m.f->isVisible());
            EXPECT_EQ(m.op.texts().value(0), recusa);
            EXPECT_EQ(m.op.questions(), std::vector<QString>{retirar});
            EXPECT_EQ(m.banco.committed("SP_TITULO_REC_BLOCO_FIM"), 0);
            if (retira) {
                EXPECT_EQ(m.op.last(), QString::fromUtf8("Retiradas da baixa 55 as parcelas baixadas em outra baixa: título 500 parcela 02/02.\n"
                                                         "O total a receber agora é R$ 50,00: confira os pagamentos e o troco e confirme (F10)."));
                EXPECT_EQ(m.linhas("TIT_REC_BAIXA_SIMULADA", 55, 3).size(), 1u);
                // The payments are as they were: 45.00 too much, until the bank payment goes.
                m.op.clear();
                m.tecla(Qt::Key_F10);
                EXPECT_EQ(m.op.last(), "O Valor do Troco esta informado a menos!");
                m.op.answer(true);
                m.f->GradePagamentos->linhaDefinir(0);
                QTest::keyClick(m.f->GradePagamentos->tabela(), Qt::Key_E, Qt::AltModifier);
                ASSERT_EQ(m.f->GradePagamentos->linhas(), 1);
                m.op.clear();
                m.tecla(Qt::Key_F10);
                EXPECT_FALSE(m.f->isVisible()) << m.op.texts().join('|').toStdString();
                EXPECT_EQ(m.f->result(), QDialog::Accepted);
                EXPECT_EQ(m.banco.committed("SP_TITULO_REC_BLOCO_FIM"), 1);
                const std::vector<QVariantMap> baixadas = m.linhas("TIT_REC_BAIXA", 55, 1);
                ASSERT_EQ(baixadas.size(), 1u) << "only the instalment still open";
                EXPECT_EQ(baixadas.front().value("PARCTITREC"), "01/02");
                EXPECT_TRUE(PassosDevidos::Listar("baixa").empty());
                continue;
            }
            // Left as it is: F11 asks, and the form closes with the batch and its PIX kept.
            m.op.clear();
            m.op.answer(true);   // "Deseja mesmo cancelar esta baixa?"
            m.op.answerTo(QString::fromUtf8("Fechar a tela deixando"), true);
            m.tecla(Qt::Key_F11);
            EXPECT_FALSE(m.f->isVisible()) << m.op.texts().join('|').toStdString();
            EXPECT_EQ(m.op.questions().back(), deixar);
            EXPECT_EQ(m.linhas("RECEB_TIT_PAGAMENTO", 55, 3).size(), 2u) << "the paid PIX stays in the batch";
            EXPECT_EQ(m.linhas("TIT_REC_BAIXA_SIMULADA", 55, 3).size(), 2u);
            ASSERT_EQ(PassosDevidos::Listar("baixa").size(), 1u);

            // The program started again: the opening offers the batch; declined, the selection opens and nothing is undone.
            m.reabrir();
            EXPECT_EQ(m.op.questions(), std::vector<QString>{retomar});
            EXPECT_EQ(m.op.last(), QString::fromUtf8("A baixa 55 (JOSE SILVA) continua aberta com o PIX recebido, e as parcelas dela continuam "
                                                     "em aberto.\nEla será oferecida de novo na próxima abertura da baixa de títulos nesta estação."));
            EXPECT_EQ(m.f->cxPageControl1->currentWidget(), m.f->TabSelecao);
            EXPECT_TRUE(m.f->Timer1->isActive());
            EXPECT_EQ(m.linhas("RECEB_TIT_PAGAMENTO", 55, 3).size(), 2u);
            EXPECT_EQ(PassosDevidos::Listar("baixa").size(), 1u);
        }
        Db::DiarioFechar();
    }
}

// The release refused ("Baixa não Aprovada") on a batch paid by a PIX: the
// batch is kept at close, as any refused batch, and the operator is told that
// the PIX received stays in it with its instalments open.
TEST(BaixaPixPaga, ARefusedBatchClosedSaysThePaidPixStaysInIt)
{
    MundoPix m;
    m.banco.proc("SP_TITULO_REC_BLOCO_VERIF").outputs({{"CHE", "N"}, {"RES", ""}, {"LIB", 9}});
    m.op.onModal("TFSolicitLiberacao", [](QDialog&) {
        SolicitLiberacao.SolicitLibStatus = QStringLiteral("N");
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(m.pagamentoAbrir());
    m.f->BBPix->click();
    m.tecla(Qt::Key_F10);
    ASSERT_TRUE(m.f->LBNaoAprovada->isVisible());
    m.op.clear();
    m.op.answer(true);
    m.tecla(Qt::Key_F11);
    EXPECT_FALSE(m.f->isVisible());
    EXPECT_EQ(m.op.last(), QString::fromUtf8("A baixa 55 não foi aprovada e fica como está: o PIX recebido continua nela e as parcelas dela "
                                             "continuam em aberto."));
    EXPECT_EQ(baixa_servidor::Linhas(m.modelo, "RECEB_TIT_PAGAMENTO"), 1) << "kept";
    EXPECT_EQ(m.banco.committed("SP_TITULO_REC_BLOCO_FIM"), 0);
}

} // namespace

// The settlement's PIX charge swept: the batch's 95.00 charged with "PIX
// (F2)" at the tests' own HTTPS gateway, the charge's rows written, the
// bank's notification read at the next poll and settled, and the finish;
// each database write lost, dropped or refused in turn, then the operator's
// next move as the screen invites it.
#include "CentralPix.h"
#include "GatewayPix.h"
#include "VarreduraBaixa.h"

#include "finance/UBaixaPIX.h"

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

    MundoPix() : MundoBaixa(true)
    {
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
        modelo.tabela("CAIXA_PIX", {"IdPix", "IdEmpresa", "IdLancamento", "TxId", "Valor", "Status"}, "IdPix",
                      {{{"IdPix", 500}, {"IdEmpresa", 3}, {"IdLancamento", 54}, {"TxId", "TXOUTRA"}, {"Valor", "10.00"}, {"Status", "CONCLUIDA"}}});
        // The customer pays whatever charge is shown at once.
        std::vector<QVariantMap> avisos;
        for (const char* txid : {"TXR1", "TXR2", "TXR3"})
            avisos.push_back({{"TxId", txid}, {"TipoEvento", "PIX_RECEBIDO"}, {"JsonRetorno", QStringLiteral("{\"txid\":\"%1\"}").arg(txid)}, {"Processado", 0}});
        modelo.tabela("WEBHOOK_BB_PIX", {"TxId", "TipoEvento", "JsonRetorno", "Processado"}, {}, avisos);

        // The charge and its payment row, one transaction; the row takes the batch's next number.
        modelo.escrita("INSERT INTO CAIXA_PIX", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            static const QRegularExpression v(R"(VALUES \((\d+),NULL,(\d+),\d+,\?,'',\?,([\d.]+),)");
            const auto m = v.match(c.sql);
            const qint64 emp = m.captured(1).toLongLong(), baixa = m.captured(2).toLongLong();
            const QString txid = c.binds.value(1).toString();
            const qint64 id = t["CAIXA_PIX"].inserir({{"IdEmpresa", emp}, {"IdLancamento", baixa}, {"TxId", txid}, {"Valor", m.captured(3)},
                                                      {"Status", c.binds.value(6)}});
            qint64 parcela = 0;
            for (const QVariantMap& l : t["RECEB_TIT_PAGAMENTO"].linhas)
                if (l.value("RECEBTIT").toLongLong() == baixa && l.value("EMPCODIGO").toLongLong() == emp) parcela = std::max(parcela, l.value("PARCEL").toLongLong());
            t["RECEB_TIT_PAGAMENTO"].inserir({{"RECEBTIT", baixa}, {"EMPCODIGO", emp}, {"PARCEL", parcela + 1}, {"FROPAG", 9}, {"VALPAR", m.captured(3)},
                                              {"NRODOC", ""}, {"CAIBAN", 0}, {"EMPBAN", 0}, {"TITINT", "B"}, {"FORMPAGTIPO", "PIX"},
                                              {"pix_txid", txid}, {"pix_status", "N"}, {"pix_idcaixa", id}});
        });
        // The call is already held when it is answered: the new charge is the highest one.
        banco.on("SET @CODIGO=SCOPE_IDENTITY()").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"codigo", "parcela"};
            a.rows = {{modelo.estado().at("CAIXA_PIX").proxima - 1, 1}};
            return a;
        });
        // The charge's read-back: its payment row joined to the charge.
        banco.on("JOIN CAIXA_PIX X ON X.IdPix=P.pix_idcaixa").reply([this](const FakeCall& c) {
            const ServidorModelo::Tabelas t = modelo.estado();
            const QString txid = Txid(c, R"(P\.pix_txid='([^']*)')");
            FakeAnswer a;
            a.columns = QStringList{"IdPix", "VALPAR"};
            for (const QVariantMap& l : t.at("RECEB_TIT_PAGAMENTO").linhas)
                for (const QVariantMap& x : t.at("CAIXA_PIX").linhas)
                    if (DoPix(l, txid) && l.value("RECEBTIT").toLongLong() == Txid(c, R"(P\.RECEBTIT=(\d+))").toLongLong()
                        && x.value("IdPix") == l.value("pix_idcaixa"))
                        a.rows.push_back({x.value("IdPix"), l.value("VALPAR")});
            return a;
        });
        // The central marks the charge's notifications read, and answers the payment's.
        modelo.escrita("update WEBHOOK_BB_PIX set Processado=1", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const QString txid = c.binds.value(0).toString();
            t["WEBHOOK_BB_PIX"].alterar([&](const QVariantMap& l) { return l.value("TxId").toString() == txid; }, {{"Processado", 1}});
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
            for (const QVariantMap& l : t.at("RECEB_TIT_PAGAMENTO").linhas) {
                if (l.value("RECEBTIT").toLongLong() != c.binds.value(0).toLongLong()) continue;
                ++total;
                const bool pix = !l.value("pix_txid").toString().isEmpty();
                comPix += pix;
                pendentes += pix && l.value("pix_status") == "N";
            }
            FakeAnswer a;
            a.columns = QStringList{"total_registros", "total_com_pix", "total_pix_pendente", "pix_concluido"};
            a.rows = {{total, comPix, pendentes, "N"}};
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
};

TEST(VarreduraPix, ABaixaPagaComPixTerminaComoAEstradaRetaOuOOperadorSabe)
{
    Varredura v{QString::fromUtf8("baixa paga com PIX"), [] { return std::make_unique<MundoPix>(); }};
    VarreduraBaixaPassos(v, false, false, false, {});
    // "PIX (F2)" again while the list shows no charge, then F10.
    VarreduraBaixaFormaDeNovo(v, QString::fromUtf8("PIX (F2) de novo e F10"), [](MundoBaixa& m) { m.f->BBPix->click(); });
    const Varredura::Relatorio r = v.rodar();
    // The marks, the batch, the charge's rows, the notification read and settled, the finish.
    EXPECT_EQ(r.escritas, 6) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.escritasVistas.value(2).contains("DECLARE @CODIGO INT,@PAR INT")) << r.escritasVistas.join('\n').toStdString();
    EXPECT_EQ(r.escritasVistas.last(), "SP_TITULO_REC_BLOCO_FIM") << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

} // namespace

// The settlement's PIX payment on the real forms: "PIX (F2)" opens the real
// charge dialog, which talks to a gateway of the test's own over HTTPS.
#include "BaixaTela.h"
#include "CentralPix.h"
#include "GatewayPix.h"

#include "finance/UBaixaPIX.h"

#include <QJsonDocument>

namespace {

// The copy-and-paste payload that the gateway returns in SetUp. The first test expects it back
// from the dialog's decoded QR image, and the stored-charge lookup later serves it again, so this
// one constant ties the gateway, the dialog and the database together.
const char* kCopiaSelect = "00020101021226860014br.gov.bcb.pix2564qrpix.bb.com.br/pix/v2/cobv/9f8e7d6c5204000053039865406" "95.005802BR6304EF01";

// Settlement fixture with a print-services central and a fake HTTPS gateway. Each test drives the
// real TFBaixaPIX dialog through operador.onModal.
class BaixaPix : public Baixa {
public:
    CentralPix central;
    GatewayPix gw;

    void SetUp() override
    {
        Baixa::SetUp();
        // Resets the dialog's state and the stored charges before each test, so that a charge kept
        // by an earlier test cannot surface in this one.
        BaixaPIXReiniciar();
        PixCobrancasGuardadasLimpar();
        // Registers the central as the print services for the test. TearDown unregisters it after
        // the base teardown has run.
        ServicosImpressaoDefinir(&central);
        Sessao.ClientePadrao = "1";
        // The active company PIX configuration. IdCompany goes out as the "company" header and
        // ChavePix as params_pix.chave; the first test checks both values.
        db.on("FROM PIX_CONFIG_EMPRESA\nwhere Ativo='S'").row(
            {"IdCompany", "DescBanco", "ChavePix", "ExpiracaoClieSegundos", "ExpiracaoConsumidorSegundos"},
            {"C77", "bb", "chave@pix", 86400, 3600});
        db.on("FROM CLIENTE_FONE").rows({"fone"}, {});
        // Identity of the inserted charge (501) and its instalment (1). The stored-charge row
        // later uses 501 as IdPix.
        db.on("SET @CODIGO=SCOPE_IDENTITY()").row({"codigo"}, {501});
        db.on("SELECT @PAR parcela").row({"parcela"}, {1});
        // Default gateway answer: an active charge TXR1 carrying the payload.
        // ARefusedChargeWritesNoPayment replaces it with an error body.
        gw.responder(QStringLiteral(R"({"txid":"TXR1","status":"ATIVA","pixCopiaECola":"%1",)"
                                    R"("calendario":{"criacao":"2026-12-13T10:00:00Z"}})").arg(QString::fromLatin1(kCopiaSelect)));
    }
    void TearDown() override
    {
        Baixa::TearDown();
        ServicosImpressaoDefinir(nullptr);
    }
};

TEST_F(BaixaPix, ThePixButtonChargesTheRestWatchesItUntilPaidAndShowsThePayment)
{
    criarBaixa();
    tecla(Qt::Key_F10);
    // F10 on the settlement moves it to the payment tab, where the PIX button lives.
    ASSERT_EQ(pagina(), f->TabPagamento);

    bool pago = false;
    // The handler runs instead of the modal loop. It shows the dialog and makes it active so that
    // key clicks reach it, then returns the result that exec would.
    operador.onModal("TFBaixaPIX", [&](QDialog& d) {
        auto& pix = static_cast<TFBaixaPIX&>(d);
        // As a modal run would: the dialog on top, taking the keys.
        d.show();
        QApplication::setActiveWindow(&d);
        // The amount comes pre-filled with the rest still owed, 95,00 in the locale's comma
        // format.
        EXPECT_EQ(pix.EValor->text(), "95,00");
        // F10 in the amount field creates the charge, which is the single gateway request counted
        // later.
        QTest::keyClick(pix.EValor, Qt::Key_F10);
        EXPECT_EQ(pix.LId->text(), "ID: TXR1");
        EXPECT_EQ(ZbarLer(pix.IQRCode->pixmap().toImage()), QString::fromLatin1(kCopiaSelect));
        // The bank's notification arrives at the next poll; the dialog closes 5 s later.
        db.on("TipoEvento='PIX_RECEBIDO'").rows({"JsonRetorno"}, {{"{\"txid\":\"TXR1\"}"}});
        db.on("from RECEB_TIT_PAGAMENTO\nLeft Join").rows({"PARCEL", "VALPAR", "FORMPAGTIPO", "TITINT", "pix_status", "pix_txid", "FROPAG", "NRODOC"},
                                                          {{1, "95", "PIX", "B", "S", "TXR1", 9, QVariant()}});
        TimerDisparar(pix.TimerPix);
        // Read before the close timer fires, while the dialog is still open.
        pago = pix.LRecebido->isVisible();
        TimerDisparar(pix.TimerFechar);
        EXPECT_FALSE(d.isVisible());
        return d.result();
    });
    f->BBPix->click();
    EXPECT_TRUE(pago);
    EXPECT_TRUE(operador.texts().isEmpty()) << operador.last().toStdString();

    // Exactly one request: the later reopening must not charge again.
    ASSERT_EQ(gw.http.pedidos.size(), 1u);
    EXPECT_EQ(gw.ultimo().cabecalhos.value("company"), "C77");
    const QJsonDocument enviado = QJsonDocument::fromJson(gw.ultimo().corpo);
    EXPECT_EQ(enviado["params_pix"]["valor"]["original"].toString(), "95.00");
    EXPECT_EQ(enviado["params_pix"]["devedor"]["cpf"].toString(), "12345678909");
    EXPECT_EQ(enviado["params_pix"]["devedor"]["nome"].toString(), "JOSE SILVA");
    EXPECT_EQ(enviado["params_pix"]["chave"].toString(), "chave@pix");
    const auto caixa = db.callsWith("INSERT INTO CAIXA_PIX");
    ASSERT_EQ(caixa.size(), 1u);
    // Company 3, batch 55 and value 95 in the cash-register PIX row.
    EXPECT_TRUE(caixa[0].contains("VALUES (3,NULL,55,2,?,'',?,95,")) << caixa[0].sql.toStdString();
    EXPECT_TRUE(caixa[0].contains(",11,9)")) << "the customer and the PIX form of payment";
    const auto parcela = db.callsWith("INSERT INTO RECEB_TIT_PAGAMENTO");
    ASSERT_EQ(parcela.size(), 1u);
    // @PAR and @CODIGO are set earlier in the same batch by the stubbed SELECT and SCOPE_IDENTITY.
    EXPECT_TRUE(parcela[0].contains("VALUES (55,3,@PAR,95,@FOR,?,'N',@CODIGO)")) << "the charge's own row, in the same batch";
    EXPECT_EQ(db.callsWith("exec SP_WEBHOOK_BB_PIX_JSON_BX").size(), 1u);

    // Back in the settlement, the payment row carries the charge.
    ASSERT_EQ(f->GradePagamentos->linhas(), 1);
    EXPECT_EQ(f->GradePagamentos->linha(0).pixId, "TXR1");
    EXPECT_EQ(total("Recebido"), "95,00");

    // Its "PIX ID" button shows the same charge again, paid: nothing is posted.
    db.on("where TxId=?").row({"IdPix", "Eid", "PixCopiaECola", "Status"}, {501, "", QString::fromLatin1(kCopiaSelect), "CONCLUIDA"});
    operador.onModal("TFBaixaPIX", [&](QDialog& d) {
        auto& pix = static_cast<TFBaixaPIX&>(d);
        d.show();
        QApplication::setActiveWindow(&d);
        EXPECT_EQ(pix.LId->text(), "ID: TXR1");
        EXPECT_TRUE(pix.LRecebido->isVisible()) << "already paid";
        EXPECT_TRUE(pix.BBGerar->isHidden());
        EXPECT_TRUE(pix.EValor->isReadOnly());
        QTest::keyClick(pix.EValor, Qt::Key_F4);
        EXPECT_FALSE(d.isVisible());
        return d.result();
    });
    QTableView* t = f->GradePagamentos->tabela();
    // Clicks the PIX ID button in row 0 of the payment grid to reopen the charge.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, f->GradePagamentos->botaoRetangulo(0, BaixaLinhasGrade::PixId, 0).center());
    EXPECT_EQ(operador.dialogs().back(), "TFBaixaPIX");
    // Counts stay as before: reopening a paid charge neither calls the gateway nor inserts.
    EXPECT_EQ(gw.http.pedidos.size(), 1u);
    EXPECT_EQ(db.callsWith("INSERT INTO CAIXA_PIX").size(), 1u);
}

// A gateway that refuses the charge leaves the settlement as it was.
TEST_F(BaixaPix, ARefusedChargeWritesNoPayment)
{
    criarBaixa();
    tecla(Qt::Key_F10);
    // The gateway refuses with a message, which the operator must see verbatim.
    gw.responder(QString::fromUtf8(R"({"message":"Chave PIX não cadastrada"})"));
    operador.onModal("TFBaixaPIX", [&](QDialog& d) {
        auto& pix = static_cast<TFBaixaPIX&>(d);
        d.show();
        pix.BBGerar->click();
        // The generate button stays visible, so the operator can try again.
        EXPECT_FALSE(pix.BBGerar->isHidden());
        pix.BBSair->click();
        return d.result();
    });
    // Reload count taken before the click, to prove that the refusal triggers no reload of the
    // payments.
    const auto leituras = db.callsWith("from RECEB_TIT_PAGAMENTO\nLeft Join").size();
    f->BBPix->click();
    EXPECT_EQ(operador.last(), QString::fromUtf8("Chave PIX não cadastrada"));
    EXPECT_TRUE(db.callsWith("INSERT INTO CAIXA_PIX").empty());
    EXPECT_EQ(db.callsWith("from RECEB_TIT_PAGAMENTO\nLeft Join").size(), leituras) << "nothing changed, nothing reloaded";
    EXPECT_EQ(total("Recebido"), "0,00");
}

} // namespace

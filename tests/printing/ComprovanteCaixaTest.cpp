// The voucher of one cash movement: its payment forms, the movement and its shop, previewed.
#include "ImpressaoTeste.h"

#include "platform/report/Report.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>

TEST_F(ImpressaoTeste, CashVoucherPreviewsTheMovement)
{
    // Both payment forms come back with their amounts, so the voucher must list DINHEIRO with
    // 30,00 and PIX beside them.
    db.on("From CAIXA_FRENTE_FORPAG,FORMA_PAGTO").rows({"VALOR", "FORMPAGTIPO"}, {{"30.00", "DINHEIRO"}, {"20.00", "PIX"}});
    db.on("FROM CAIXA_FRENTE C").row({"CAICOD", "CAITIP", "CAIDAT", "CAIDOC", "HISTORICO", "USUARIO", "CLIENOME", "EMPCODIGO"},
                                     {4567, "SANGRIA", QDateTime(QDate(2024, 3, 1), QTime(10, 15)), "DOC-9", "TROCO DO DIA", "MARIA", "JOSÉ", 2});
    db.on("EMPFANTASIA").row({"EMPFANTASIA", "EMPENDERECO", "NUMERO", "EMPFONE1"}, {"LOJA CENTRO", "AV BRASIL", "10", "1933334444"});
    QString texto;
    // The preview dialog is modal, so the hook reads its pages as text through a PDF and accepts
    // it so that ImprimirComprovanteCaixa can return.
    operador.onModal("QPrintPreviewDialog", [&](QDialog& d) {
        texto = PreviaTexto(d, pasta.filePath("previa.pdf"));
        return int(QDialog::Accepted);
    });
    TDMPrint dm;
    ImpParam.ImpLancamentoCodigo = "4567";
    dm.ImprimirComprovanteCaixa();
    for (const char* t : {"LOJA CENTRO", "AV BRASIL,10", "FONE 1933334444", "*****COMPROVANTE DE CAIXA*****", "01/03/2024 10:15", "SANGRIA",
                          "DOCUMENTO DOC-9", "TROCO DO DIA", "JOSÉ", "DINHEIRO", "30,00", "PIX", "assinatura"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
    // A bound 4567 may arrive as a 64-bit or a plain int, so either counts; exactly two statements
    // naming CAICOD must carry the code as a bind, not as SQL text.
    int ligados = 0;
    for (const FakeCall& c : db.calls())
        if (c.sql.contains("CAICOD") && (c.binds.contains(QVariant(qint64(4567))) || c.binds.contains(QVariant(4567)))) ++ligados;
    EXPECT_EQ(ligados, 2);

    // A code that is not a number must throw before any statement is sent.
    ImpParam.ImpLancamentoCodigo = "4567'--";
    // Cleared first so the empty check sees only this call.
    db.clearCalls();
    EXPECT_THROW(dm.ImprimirComprovanteCaixa(), std::runtime_error);
    EXPECT_TRUE(db.statements().isEmpty());
}

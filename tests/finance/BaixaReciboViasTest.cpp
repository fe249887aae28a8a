// The settlement receipt printed straight in two copies, through a private
// CUPS whose queue takes the first job and refuses the second (a quota of one
// job's size): the batch stays finished and the operator reads that one of
// the two copies printed, never that the receipt was not printed.
#include "BaixaTela.h"
#include "tests/support/CupsPrivado.h"

#include <QProcess>

namespace {
class BaixaReciboVias : public Baixa {};
} // namespace

TEST_F(BaixaReciboVias, SecondCopyRefusedSaysOneOfTwoPrinted)
{
    CupsPrivado cups;
    CUPS_PRIVADO_EXIGIR(cups);
    ASSERT_TRUE(cups.adicionarFila("balcao-termica", true)) << cups.erro().toStdString();
    QProcess lpadmin;
    lpadmin.start("/usr/sbin/lpadmin", {"-h", cups.servidor(), "-p", "balcao-termica", "-o", "job-k-limit=1"});
    ASSERT_TRUE(lpadmin.waitForFinished(10000) && lpadmin.exitCode() == 0) << lpadmin.readAll().toStdString();
    parametros("N", "S");
    pagarComTroco();
    db.on("CODIGO=151)").row({"IMPRIMIR", "DOCUMENTO", "DESCONTO", "MODELO", "QVIAS"}, {"S", "S", "S", 2, 2});
    db.on("From RECEB_TIT R").row({"CLIENOME", "DOC", "CLIEENDERECO", "CIDADE", "EMPNOME", "EMPFANTASIA", "LCIDADE", "EMPCNPJ", "DATALAN", "LENDERECO", "RECEBTIT"},
                                  {"11 - JOSE SILVA", "123.456.789-09", "RUA DAS FLORES", "CAMPINAS - SP", "LOJA LTDA", "LOJA 1", "CAMPINAS - SP",
                                   "00.000.000/0001-00", QDate(2026, 12, 15), "AV BRASIL, 10", 55});
    db.on("TIT_REC_BAIXA_SIMULADA S,TIT_REC T").rows({"PARCTITREC", "TITRECNUMDOC", "PARTITRECVENC", "VALTOTAL", "TITULO"},
                                                     {{"01/02", "NF100", QDate(2026, 11, 10), "51.50", 500}});
    TDMPrint modulo;
    DMPrint = &modulo;
    FinanceiroImprimirReiniciar();
    operador.clear();
    tecla(Qt::Key_F10);
    DMPrint = nullptr;
    ASSERT_EQ(operador.messages().size(), 1u) << operador.texts().join('|').toStdString();
    EXPECT_EQ(operador.messages()[0].icone, ui::Icone::Erro);
    EXPECT_TRUE(operador.last().startsWith(QString::fromUtf8("A baixa foi finalizada, mas só 1 das 2 vias do recibo foi impressa:\n"
                                                             "Não foi possível imprimir em \"balcao-termica\"")))
        << operador.last().toStdString();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_TRUE(cups.aguardarSaida("balcao-termica").startsWith("%PDF")) << cups.log().toStdString();
}

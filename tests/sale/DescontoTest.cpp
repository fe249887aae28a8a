// Discount, surcharge and total of the whole sale: the row buttons, the
// server procedure and the payment recorded again.
#include "tests/sale/PagamentoPaginaTeste.h"
#include "VendaServidorTeste.h"

#include "platform/db/DbError.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "sale/UVendaEscritas.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ServidorModelo.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

struct DescontoTeste : PagamentoPaginaTeste {
    Money totalServidor = Money(225);
    bool totaisFalham = false;

    // The totals request answers what the server holds.
    void totaisPedir() override
    {
        ++somas;
        if (totaisFalham) throw DbError("Communication link failure", {}, "08S01", true);
        Totais.VendaValorTotal = totalServidor;
    }
    void SetUp() override
    {
        PagamentoPaginaTeste::SetUp();
        Sessao.VendedorCodigo = "";
        Venda.Param.ParamValorTotal = true;
        Totais.VendaSubTotal = Money(250);
        Totais.VendaValorTotal = Money(250);
        db.on("LEFT JOIN FORMA_PAGTO").rows(kColunasParcelas, {Parcela(1, "225")});
        db.proc("sp_venda_pagamento_json").row({"VLRTOT_LIQ", "DES_PAGTO", "PAGTO_TOT", "VLRJUR_TOT_INF"}, {"225", "25", "225", "0"});
    }

    // Sale 15 of company 1 (its products 250,00) as the server holds it: the
    // procedure sets the discount or the surcharge its letter names, at the
    // places the column keeps; a net total asked (T) is the discount that
    // makes it. A discount above 100,00 it refuses, changing nothing.
    static void servidorModelar(ServidorModelo& servidor)
    {
        servidor.tabela("SAIDA", {"EMPCODIGO", "PEDIDO", "VALDESCADI", "VALJURO"}, {},
                        {{{"EMPCODIGO", 1}, {"PEDIDO", 15}, {"VALDESCADI", "0.00"}, {"VALJURO", "0.00"}}});
        servidor.escrita("SP_VENDA_DESC_JURO", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            QString ope = c.input("OPE").toString();
            Money valor;
            if (ope == "T") {
                ope = "D";
                valor = Money(250) - Money::fromVariant(c.input("TOT"));
            } else if (ope == "D" || ope == "J") {
                valor = Money::fromVariant(c.input(ope == "D" ? "DES" : "JUR"));
            } else {
                return;
            }
            if (ope == "D" && valor > Money(100)) return;
            const QString coluna = ope == "D" ? "VALDESCADI" : "VALJURO";
            valor = valor.rounded(2, Arredondamento::MetadeAcima);
            t["SAIDA"].alterar([&c](const QVariantMap& l) {
                return l["EMPCODIGO"].toInt() == c.input("EMP").toInt() && l["PEDIDO"].toInt() == c.input("PED").toInt();
            },
                               {{coluna, valor.toFixed(2)}});
        });
    }

    // The dialog as the operator uses it: a percentage typed and confirmed.
    void percentualDigitar(const QString& percentual)
    {
        operador.onModal("TFDescJusrusTot", [percentual](QDialog& d) {
            auto& f = static_cast<TFDescJusrusTot&>(d);
            f.FormShow();
            f.cxCurrencyEdit2->setText(percentual);
            f.cxCurrencyEdit2Exit();
            f.cxButton1Click();
            return int(QDialog::Accepted);
        });
    }
};

} // namespace

TEST_F(DescontoTeste, ATenPercentDiscountIsSentAndThePaymentRecordedAgain)
{
    Venda.PagamentoGravado = true;
    forma.setCurrentText("CARTAO");
    condicao.setText("1X");
    db.proc("SP_VENDA_DESC_JURO").outputs({{"CHE", "S"}, {"RES", "Desconto aplicado"}, {"TOT", "225.00"}});
    percentualDigitar("10");

    TotalAjusteBotao(*pagina, 'D');

    const auto chamadas = db.callsTo("SP_VENDA_DESC_JURO");
    ASSERT_EQ(chamadas.size(), 1u);
    EXPECT_EQ(Money::fromVariant(chamadas[0].input("DES")), Money(25));
    EXPECT_EQ(chamadas[0].input("OPE").toString(), "D");
    EXPECT_EQ(chamadas[0].input("PED").toInt(), 15);
    EXPECT_EQ(chamadas[0].input("VEN").toInt(), 0);
    EXPECT_EQ(Sessao.VendedorCodigo, "0");
    EXPECT_EQ(Totais.VendaDescontoPercentual, Money(10));
    // The accepted change is not shown; the payment goes again for the new total.
    EXPECT_TRUE(operador.messages().empty());
    const auto pagamentos = db.callsTo("sp_venda_pagamento_json");
    ASSERT_EQ(pagamentos.size(), 1u);
    EXPECT_TRUE(pagamentos[0].sql.contains("\"valor\": 225,\r"));
    EXPECT_EQ(valor.text(), "225,00");
    EXPECT_GE(somas, 1);
}

TEST_F(DescontoTeste, ARefusalShowsTheMessageAndAsksForTheTotalsAgain)
{
    Venda.PagamentoGravado = true;
    Totais.VendaDescontoPercentual = Money(2);
    totalServidor = Money(250);
    // The server echoes the total it was asked for.
    db.proc("SP_VENDA_DESC_JURO").outputs({{"CHE", "N"}, {"RES", "Desconto acima do permitido"}, {"TOT", "125.00"}});
    percentualDigitar("50");

    TotalAjusteBotao(*pagina, 'D');

    EXPECT_EQ(operador.texts(), QStringList{"Desconto acima do permitido"});
    EXPECT_EQ(Venda.ProcStatus, "N");
    EXPECT_EQ(somas, 1);
    EXPECT_EQ(Totais.VendaValorTotal, Money(250));
    EXPECT_EQ(valor.text(), "250,00");
    EXPECT_EQ(Totais.VendaDescontoPercentual, Money(2));
    EXPECT_TRUE(db.callsTo("sp_venda_pagamento_json").empty());
}

TEST_F(DescontoTeste, ValuesSentAsTheyStandWhenTheDialogIsClosed)
{
    Totais.VendaDescontoTotal = Money(-30);
    Totais.VendaJurosTotal = Money(-2);
    Sessao.VendedorCodigo = "12";
    db.proc("SP_VENDA_DESC_JURO").outputs({{"CHE", "S"}, {"TOT", "218.00"}});

    TotalAjusteBotao(*pagina, 'J');   // no handler: closed without confirming

    const auto c = db.callsTo("SP_VENDA_DESC_JURO").at(0);
    EXPECT_EQ(Money::fromVariant(c.input("DES")), Money(30));
    EXPECT_EQ(Money::fromVariant(c.input("JUR")), Money(2));
    EXPECT_EQ(c.input("VEN").toInt(), 12);
    EXPECT_EQ(c.input("OPE").toString(), "J");
    EXPECT_EQ(Totais.VendaDescontoTotal, Money(30));
    EXPECT_EQ(Totais.VendaJurosTotal, Money(2));
    EXPECT_TRUE(db.callsTo("sp_venda_pagamento_json").empty());   // no payment recorded yet

    db.clearCalls();
    Venda.Param.ParamValorTotal = false;
    TotalAjusteBotao(*pagina, 'T');
    EXPECT_TRUE(db.calls().empty());
    EXPECT_TRUE(operador.dialogs().size() == 1u);
}

TEST_F(DescontoTeste, AZeroTotalDeletesTheInstalmentsWhenTheServerIsReachable)
{
    pagina->ParcelasCarregar();
    ASSERT_EQ(modelo->rowCount(), 1);
    Venda.PagamentoGravado = true;
    totalServidor = Money();
    db.proc("SP_VENDA_DESC_JURO").outputs({{"CHE", "S"}, {"TOT", "0"}});

    conectado = false;
    DescontoAcrescimoAplicar(*pagina);
    EXPECT_TRUE(db.callsWith("DELETE FROM PARCELSAIDA").empty());
    EXPECT_EQ(modelo->rowCount(), 1);

    conectado = true;
    DescontoAcrescimoAplicar(*pagina);
    const auto apagar = db.callsWith("DELETE FROM PARCELSAIDA");
    ASSERT_EQ(apagar.size(), 1u);
    EXPECT_EQ(SemCondicao(apagar[0].sql, 15, 1), "DELETE FROM PARCELSAIDA Where PEDIDO=15 and EMPCODIGO=1");
    EXPECT_EQ(modelo->rowCount(), 0);
    EXPECT_FALSE(Pagamento.VendaTemParcelas);
    EXPECT_TRUE(db.callsTo("sp_venda_pagamento_json").empty());
}

TEST_F(DescontoTeste, AFailingProcedurePropagatesToTheEventGuard)
{
    db.proc("SP_VENDA_DESC_JURO").error("Timeout");
    EXPECT_FALSE(ui::Protegido([this] { DescontoAcrescimoAplicar(*pagina); }));
    EXPECT_TRUE(operador.last().contains("Timeout"));
    // The totals are asked of the server again: the screen shows what it holds.
    EXPECT_EQ(somas, 1);
}

// The discount dialog as the operator uses it: the value typed and left shows
// its percentage, a slip is refused and keeps the dialog, the percentage typed
// and "Confirmar" clicked without leaving the field sends that discount.
TEST_F(DescontoTeste, TheOperatorTypesTheDiscountIntoTheDialog)
{
    Venda.PagamentoGravado = true;
    db.proc("SP_VENDA_DESC_JURO").outputs({{"CHE", "S"}, {"RES", ""}, {"TOT", "225.00"}});
    QString titulo, percentualDoValor, recusa;
    bool abertoAposRecusa = false;
    operador.onModal("TFDescJusrusTot", [&](QDialog& d) {
        auto& f = static_cast<TFDescJusrusTot&>(d);
        d.show();
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        titulo = d.windowTitle();
        auto digitar = [](QLineEdit* e, const char* texto) {
            e->setFocus(Qt::TabFocusReason);
            e->selectAll();
            QTest::keyClicks(e, texto);
        };
        digitar(f.cxCurrencyEdit1, "50");
        QTest::keyClick(f.cxCurrencyEdit1, Qt::Key_Tab);
        percentualDoValor = f.cxCurrencyEdit2->text();

        digitar(f.cxCurrencyEdit2, "dez");
        f.cxButton1->click();
        recusa = operador.last();
        abertoAposRecusa = d.isVisible();

        digitar(f.cxCurrencyEdit2, "10");
        f.cxButton1->click();
        return d.result();
    });

    TotalAjusteBotao(*pagina, 'D');

    EXPECT_EQ(titulo, "Informar Desconto no Total");
    EXPECT_EQ(percentualDoValor, "20,00 %");
    EXPECT_EQ(recusa, QString::fromUtf8("Valor inválido!"));
    EXPECT_TRUE(abertoAposRecusa);
    const auto chamadas = db.callsTo("SP_VENDA_DESC_JURO");
    ASSERT_EQ(chamadas.size(), 1u);
    EXPECT_EQ(Money::fromVariant(chamadas[0].input("DES")), Money(25));
    EXPECT_EQ(chamadas[0].input("OPE").toString(), "D");
    EXPECT_EQ(Totais.VendaDescontoPercentual, Money(10));
    EXPECT_EQ(valor.text(), "225,00");
}

// The discount's answer is lost, its read-back fails and the totals cannot be
// read either: the screen must not go on with the discount typed over the old
// total. Both lists are marked (the finishing reads them again first), and the
// discount stays with the sale until its next move settles it.
TEST_F(DescontoTeste, ALostDiscountWhoseTotalsCannotBeReadLeavesTheListsMarked)
{
    QStringList marcadas;
    struct Volta {
        ~Volta() { VendaEscritasTela = {}; }
    } volta;
    VendaEscritasTela.ItensMarcar = [&marcadas](const QString&) { marcadas << "itens"; };
    VendaEscritasTela.ParcelasMarcar = [&marcadas](const QString&) { marcadas << "parcelas"; };
    ServidorModelo servidor(db);
    servidorModelar(servidor);
    db.on(kChecagemToken).dropped().once();
    db.proc("SP_VENDA_DESC_JURO").outputs({{"CHE", "S"}, {"TOT", "225.00"}}).lost().once();
    Totais.VendaDescontoTotal = Money(25);
    DescontoJuros.TotalAjusteModo = QStringLiteral("D");
    totaisFalham = true;
    EXPECT_FALSE(ui::Protegido([this] { DescontoAcrescimoAplicar(*pagina); }));
    EXPECT_TRUE(operador.texts().join('|').contains(QString::fromUtf8("não foi possível saber"))) << operador.texts().join('|').toStdString();
    EXPECT_EQ(marcadas, (QStringList{"itens", "parcelas"}));
    ASSERT_TRUE(VendaPendente(Sessao.EmpresaCodigo, Sessao.VendaPedido));

    // The sale's next move reads it back and tells it.
    totaisFalham = false;
    marcadas.clear();
    const std::optional<Db::Anterior> antes = VendaAcertar();
    ASSERT_TRUE(antes.has_value());
    EXPECT_TRUE(antes->gravada);
    EXPECT_TRUE(operador.last().contains("O ajuste do total da venda anterior foi gravado(a).")) << operador.last().toStdString();
    EXPECT_EQ(marcadas, (QStringList{"itens", "parcelas"}));
    EXPECT_EQ(db.callsTo("SP_VENDA_DESC_JURO").size(), 1u);
}

// An amount typed, or made from a percentage, with more places than the
// server keeps is rounded once when it is taken: the dialog shows that value,
// the procedure receives it, and the read-back after a lost answer compares
// it with what the sale holds, so the change reads "gravado" and is not sent
// again (5 % of 2,50 showed 0,13 while 0,12 went; 7,5 % of 333,33 was
// compared as 24,9998 with the stored 25,00).
TEST_F(DescontoTeste, AnAmountIsRoundedOnceAndReadBackAsSent)
{
    struct Caso {
        char letra;
        const char* subTotal;
        const char* campo;   // object name of the field typed into
        const char* texto;
        const char* mostrado;
        const char* enviado;
        const char* percentual;
    };
    const Caso casos[] = {
        {'D', "2.50", "cxCurrencyEdit2", "5", "0,13", "0.13", "5,00 %"},
        {'D', "333.33", "cxCurrencyEdit2", "7,5", "25,00", "25", "7,50 %"},
        {'D', "250", "cxCurrencyEdit1", "0,125", "0,13", "0.13", "0,05 %"},
        {'J', "2.50", "cxCurrencyEdit2", "5", "0,13", "0.13", "5,00 %"},
        {'J', "100", "cxCurrencyEdit1", "10,005", "10,01", "10.01", "10,01 %"},
    };
    ServidorModelo servidor(db);
    servidorModelar(servidor);
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(1, c.letra) + " " + c.texto);
        db.clearCalls();
        operador.clear();
        Db::PendentesLimpar();
        Totais.VendaSubTotal = Money::fromString(QString::fromLatin1(c.subTotal));
        Totais.VendaDescontoTotal = Money();
        Totais.VendaJurosTotal = Money();
        db.proc("SP_VENDA_DESC_JURO").outputs({{"CHE", "S"}, {"RES", ""}, {"TOT", "225.00"}}).lost().once();
        QString mostrado, percentual;
        operador.onModal("TFDescJusrusTot", [&](QDialog& d) {
            d.show();
            d.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
            auto* campo = d.findChild<QLineEdit*>(QString::fromLatin1(c.campo));
            campo->setFocus(Qt::TabFocusReason);
            campo->selectAll();
            QTest::keyClicks(campo, QString::fromUtf8(c.texto));
            QTest::keyClick(campo, Qt::Key_Tab);
            mostrado = d.findChild<QLineEdit*>("cxCurrencyEdit1")->text();
            percentual = d.findChild<QLineEdit*>("cxCurrencyEdit2")->text();
            QTest::mouseClick(d.findChild<QPushButton*>("cxButton1"), Qt::LeftButton);
            return d.result();
        });

        TotalAjusteBotao(*pagina, QLatin1Char(c.letra));

        EXPECT_EQ(mostrado, c.mostrado);
        EXPECT_EQ(percentual, c.percentual);
        const auto chamadas = db.callsTo("SP_VENDA_DESC_JURO");
        ASSERT_EQ(chamadas.size(), 1u);
        EXPECT_EQ(Money::fromVariant(chamadas[0].input(c.letra == 'D' ? "DES" : "JUR")), Money::fromString(QString::fromLatin1(c.enviado)));
        EXPECT_EQ(operador.texts(), QStringList{Db::MensagemGravadaAposQueda(QStringLiteral("o ajuste do total da venda"))});
        EXPECT_FALSE(VendaPendente(Sessao.EmpresaCodigo, Sessao.VendaPedido));
        const QVariantMap venda = servidor.estado()["SAIDA"].linhas.at(0);
        EXPECT_EQ(Money::fromVariant(venda[c.letra == 'D' ? "VALDESCADI" : "VALJURO"]), Money::fromString(QString::fromLatin1(c.enviado)));
        EXPECT_EQ(c.letra == 'D' ? Totais.VendaDescontoTotal : Totais.VendaJurosTotal, Money::fromString(QString::fromLatin1(c.enviado)));
    }
}

// A change of the sale's total whose answer is lost, told by its token: a
// discount or a net total committed is told written and not sent again;
// dropped before its commit, "nada foi gravado", and the operator's retry
// sends it once more; refused by the procedure (its verdict kept with the
// token), told refused, the percentages put back, nothing sent again and
// the payment not recorded over a total the server did not take.
TEST_F(DescontoTeste, ALostChangeOfTheTotalIsToldByItsToken)
{
    const QString oQue = QStringLiteral("o ajuste do total da venda");
    struct Caso {
        const char* nome;
        char modo;
        const char* valor;    // the discount (D) or the net total (T) asked
        const char* che;      // the procedure's verdict
        bool commitou;        // lost after its commit (otherwise dropped before it)
        QString dito;
        const char* depois;   // VALDESCADI the server holds
        bool tentarDeNovo;    // the operator applies it again
    };
    const QString recusa = QString::fromUtf8("O servidor recusou o ajuste do total da venda");
    const Caso casos[] = {
        {"discount committed, answer lost", 'D', "25", "S", true, Db::MensagemGravadaAposQueda(oQue), "25.00", false},
        {"discount dropped, retried", 'D', "25", "S", false, Db::MensagemNadaGravado(oQue), "25.00", true},
        {"net total committed, answer lost", 'T', "225", "S", true, Db::MensagemGravadaAposQueda(oQue), "25.00", false},
        {"net total dropped, retried", 'T', "225", "S", false, Db::MensagemNadaGravado(oQue), "25.00", true},
        {"discount refused, answer lost", 'D', "150", "N", true, recusa, "0.00", false},
    };
    ServidorModelo servidor(db);
    servidorModelar(servidor);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.clearCalls();
        operador.clear();
        Db::PendentesLimpar();
        servidor.tabela("SAIDA", {"EMPCODIGO", "PEDIDO", "VALDESCADI", "VALJURO"}, {},
                        {{{"EMPCODIGO", 1}, {"PEDIDO", 15}, {"VALDESCADI", "0.00"}, {"VALJURO", "0.00"}}});
        Venda.PagamentoGravado = true;
        Totais.VendaDescontoPercentual = Money(2);
        const Money pedido = Money::fromString(QString::fromLatin1(c.valor));
        auto aplicar = [&] {
            DescontoJuros.TotalAjusteModo = QString(QLatin1Char(c.modo));
            if (c.modo == 'D') Totais.VendaDescontoTotal = pedido;
            else Totais.VendaValorTotal = pedido;
            operador.onModal("TFDescJusrusTot", [](QDialog&) { return int(QDialog::Accepted); });
            ui::Protegido([&] { TotalAjusteBotao(*pagina, QLatin1Char(c.modo)); });
        };
        FakeRule& r = db.proc("SP_VENDA_DESC_JURO").outputs({{"CHE", c.che}, {"RES", ""}, {"TOT", "225.00"}});
        (c.commitou ? r.lost() : r.dropped()).once();

        aplicar();
        const QString dito = operador.texts().join('|');
        EXPECT_TRUE(dito.contains(c.dito)) << dito.toStdString();
        EXPECT_EQ(db.callsWith(kChecagemToken).size(), 1u);
        EXPECT_FALSE(VendaPendente(Sessao.EmpresaCodigo, Sessao.VendaPedido));
        EXPECT_EQ(db.callsTo("SP_VENDA_DESC_JURO").size(), 1u);
        const bool recusada = QString::fromLatin1(c.che) == "N";
        if (c.commitou) EXPECT_EQ(Venda.ProcStatus, recusada ? "N" : "S");
        if (recusada) {
            EXPECT_EQ(Totais.VendaDescontoPercentual, Money(2));
            EXPECT_TRUE(db.callsTo("sp_venda_pagamento_json").empty());
        }
        if (c.tentarDeNovo) {
            aplicar();
            EXPECT_EQ(db.callsTo("SP_VENDA_DESC_JURO").size(), 2u);
        }
        // The screen's totals are the server's, read again after the change.
        EXPECT_EQ(valor.text(), "225,00");
        EXPECT_EQ(Money::fromVariant(servidor.estado()["SAIDA"].linhas.at(0)["VALDESCADI"]), Money::fromString(QString::fromLatin1(c.depois)));
    }
}

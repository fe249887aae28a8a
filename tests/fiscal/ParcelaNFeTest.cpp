// The note's instalment dialog as the operator uses it, against a server that
// holds the note's instalments: an amount typed with more places than NFVAL
// keeps is rounded once, and that value is shown, sent and read back.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "fiscal/UParcelaNFe.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/ServidorModelo.h"
#include "ParcelaNovaApoio.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Note 123, model 55, series 1 of company 7, with instalment 1 of 30,00 by form 3.
class ParcelaNFeTela : public ::testing::Test {
protected:
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    ServidorModelo servidor{db};
    std::unique_ptr<TFParcelaNFe> f;

    void SetUp() override
    {
        DM1 = &dm;
        SessaoReiniciar();
        Db::PendentesLimpar();
        ParcelaNFeReiniciar();
        db.on("select FORMPAGTIPO from FORMA_PAGTO").rows({"FORMPAGTIPO"}, {{"DINHEIRO"}, {"CARTAO"}});
        db.on("select FORMPAG from FORMA_PAGTO where imp_reg='S' and FORMPAGTIPO='CARTAO'").row({"FORMPAG"}, {3});
        servidor.tabela("NOTA_FISCAL_PARCEL", {"EMPCODIGO", "NF", "MODELO", "SERIE", "PARCEL", "NFVAL", "FROMPAG", "NFVENC"}, {},
                        {{{"EMPCODIGO", 7}, {"NF", 123}, {"MODELO", "55"}, {"SERIE", "1"},
                          {"PARCEL", 1}, {"NFVAL", "30.00"}, {"FROMPAG", 3}, {"NFVENC", QDate(2026, 1, 10)}}});
        servidor.escrita("INSERT INTO NOTA_FISCAL_PARCEL", ParcelaNovaInserir);
        db.on("INSERT INTO NOTA_FISCAL_PARCEL").reply([this](const FakeCall& c) { return ParcelaNovaResposta(servidor, c); });
        servidor.escrita("UPDATE NOTA_FISCAL_PARCEL SET NFVAL=", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            static const QRegularExpression v(QStringLiteral(R"(NFVAL=([\d.]+),NFVENC='(\d{8})',FROMPAG=(\d+) .* PARCEL=(\d+))"));
            const auto m = v.match(c.sql);
            ASSERT_TRUE(m.hasMatch()) << c.sql.toStdString();
            const int parcela = m.captured(4).toInt();
            t["NOTA_FISCAL_PARCEL"].alterar([parcela](const QVariantMap& l) { return l["PARCEL"].toInt() == parcela; },
                                            {{"NFVAL", Money::fromString(m.captured(1)).rounded(2, Arredondamento::MetadeAcima).toFixed(2)},
                                             {"FROMPAG", m.captured(3).toInt()},
                                             {"NFVENC", QDate::fromString(m.captured(2), "yyyyMMdd")}});
        });
        // An instalment read back by its number.
        servidor.linhas("SELECT NFVAL,FROMPAG,NFVENC From NOTA_FISCAL_PARCEL", "NOTA_FISCAL_PARCEL", {"NFVAL", "FROMPAG", "NFVENC"},
                        [](const QVariantMap& l, const FakeCall& c) {
                            EXPECT_TRUE(c.contains("Where EMPCODIGO=7 and NF=123 and MODELO='55' and SERIE='1'")) << c.sql.toStdString();
                            return c.sql.endsWith(QStringLiteral(" and PARCEL=") + l["PARCEL"].toString());
                        });
    }
    void TearDown() override
    {
        f.reset();
        Db::PendentesLimpar();
        DM1 = nullptr;
    }
    std::vector<QVariantMap> parcelas() const { return servidor.estado()["NOTA_FISCAL_PARCEL"].linhas; }

    TFParcelaNFe& abrir(bool nova)
    {
        ParcelaNFe.ParcelaNFeNova = nova;
        ParcelaNFe.ParcelaNFeEmpresa = QStringLiteral("7");
        ParcelaNFe.ParcelaNFeNumero = QStringLiteral("123");
        ParcelaNFe.ParcelaNFeModelo = QStringLiteral("55");
        ParcelaNFe.ParcelaNFeSerie = QStringLiteral("1");
        ParcelaNFe.ParcelaNFeFormaPagtoNome = QStringLiteral("CARTAO");
        ParcelaNFe.ParcelaNFeValorAnterior = nova ? Money() : Money(30);
        ParcelaNFe.Parcela = nova ? QStringLiteral("0") : QStringLiteral("1");
        ParcelaNFe.Vencimento = QDate(2026, 1, 10);
        ParcelaNFe.Valor = nova ? Money() : Money(30);
        f = std::make_unique<TFParcelaNFe>();
        f->show();
        f->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f.get()));
        return *f;
    }
    // The operator types the amount and clicks "Confirmar"; the other instalments are not spread.
    void confirmar(TFParcelaNFe& d, const char* valor)
    {
        auto* campo = d.findChild<QLineEdit*>("EValor");
        ASSERT_TRUE(campo);
        campo->setFocus();
        campo->selectAll();
        QTest::keyClicks(campo, valor);
        operador.answer(false);
        QTest::mouseClick(d.findChild<QPushButton*>("BBConfirmar"), Qt::LeftButton);
    }
};

} // namespace

// "12,505" on a changed instalment and on a new one, whose answers are lost
// after the server committed them: the value rounded once (12,51) is what
// was sent and what the read-back compares, so the instalment reads
// "gravado", the dialog closes, and a Confirmar again has nothing to add.
TEST_F(ParcelaNFeTela, AnAmountWithMorePlacesIsRoundedOnceAndReadBackAsSent)
{
    struct Caso {
        const char* nome;
        bool nova;
        const char* escrita;
        int parcela;
    };
    for (const Caso& c : {Caso{"changed", false, "UPDATE NOTA_FISCAL_PARCEL SET NFVAL=", 1},
                          Caso{"new", true, "INSERT INTO NOTA_FISCAL_PARCEL", 2}}) {
        SCOPED_TRACE(c.nome);
        db.clearCalls();
        operador.clear();
        Db::PendentesLimpar();
        db.on(c.escrita).lost().once();
        TFParcelaNFe& d = abrir(c.nova);
        confirmar(d, "12,505");
        EXPECT_EQ(operador.texts(), QStringList{Db::MensagemGravadaAposQueda(QStringLiteral("a parcela"))});
        EXPECT_TRUE(ParcelaNFe.ParcelaNFeGravou);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.findChild<QLineEdit*>("EValor")->text(), "12,51");
        EXPECT_EQ(ParcelaNFe.ParcelaNFeValor, "12.51");
        const auto escritas = db.callsWith(c.escrita);
        ASSERT_EQ(escritas.size(), 1u);
        EXPECT_TRUE(escritas[0].contains("12.51,")) << escritas[0].sql.toStdString();
        const std::vector<QVariantMap> p = parcelas();
        ASSERT_EQ(p.size(), c.nova ? 2u : 1u);
        EXPECT_EQ(p.back()["PARCEL"].toInt(), c.parcela);
        EXPECT_EQ(p.back()["NFVAL"].toString(), "12.51");
    }
}

// The amount typed equals the one before once rounded: the other
// instalments are not offered a spreading.
TEST_F(ParcelaNFeTela, AnAmountEqualOnceRoundedAsksNoSpreading)
{
    TFParcelaNFe& d = abrir(false);
    auto* campo = d.findChild<QLineEdit*>("EValor");
    campo->setFocus();
    campo->selectAll();
    QTest::keyClicks(campo, "30,004");
    QTest::mouseClick(d.findChild<QPushButton*>("BBConfirmar"), Qt::LeftButton);
    EXPECT_TRUE(operador.questions().empty());
    EXPECT_TRUE(ParcelaNFe.ParcelaNFeGravou);
    EXPECT_EQ(parcelas().at(0)["NFVAL"].toString(), "30.00");
}

// The counter's start after a run that left a note's cancellation owed: the
// authority registered it, the note's storing failed, and the program ended.
#include "PrincipalSupport.h"

#include "fiscal/UCancelNFeChave.h"
#include "fiscal/UDMACBr.h"
#include "fiscal/UDMS1.h"
#include "platform/db/Pendencia.h"
#include "platform/nfe/ChaveAcesso.h"
#include "tests/support/ServidorModelo.h"
#include "tests/support/fiscal/AmbienteFiscalTeste.h"
#include "tests/support/fiscal/ConfiguracaoNFCeTeste.h"
#include "tests/support/fiscal/SefazFalsa.h"

#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <gtest/gtest.h>

namespace {

// The message of the start names the note by its number and series, so the
// operator knows which note to open; the note's next move stores it.
TEST(PrincipalInicioCancelamento, OInicioNomeiaANotaCujoCancelamentoFicouDevido)
{
    TelaVenda t;
    QTemporaryDir journal;
    Db::DiarioAbrir(journal.filePath("Pendencias.json"));
    t.iniciar();

    // The fiscal module against the authority's stand-in.
    TDMS1 s1;
    DMS1 = &s1;
    TDMACBr acbr;
    DMACBr = &acbr;
    const auto soltar = qScopeGuard([] {
        DMS1 = nullptr;
        DMACBr = nullptr;
        Db::DiarioFechar();
        Db::PendentesLimpar();
    });
    SefazFalsa sefaz;
    AmbienteFiscalPreparar(t.pasta, sefaz);
    t.db.on("CASADQUANT").rows(NFeConfiguracaoColunas(), {NFeConfiguracaoLinha()});
    // The note as the server holds it: marked cancelled by a storing batch it holds.
    ServidorModelo servidor{t.db};
    servidor.tabela("NOTA_FISCAL", {"EMPCODIGO", "NF", "MODELO", "SERIE", "CANCELADA", "PROTOCOCAN"}, {},
                    {{{"EMPCODIGO", 7}, {"NF", 123}, {"MODELO", "65"}, {"SERIE", "1"}, {"CANCELADA", "N"}, {"PROTOCOCAN", QVariant()}}});
    servidor.escrita("UPDATE NOTA_FISCAL SET CANCELADA=", [](ServidorModelo::Tabelas& tab, const FakeCall& c) {
        tab["NOTA_FISCAL"].alterar([&c](const QVariantMap& l) { return c.binds.contains(QVariant(l["NF"].toInt())); },
                                   {{"CANCELADA", c.binds.contains(QVariant(QStringLiteral("I"))) ? "I" : "S"}});
    });
    servidor.linhas("select N.CANCELADA,E.PROTOCOCAN", "NOTA_FISCAL", {"CANCELADA", "PROTOCOCAN"},
                    [](const QVariantMap& l, const FakeCall& c) { return l["NF"].toInt() == c.binds.value(1).toInt(); });

    nfe::ChaveCampos campos;
    campos.cUF = 35;
    campos.emissao = QDate::currentDate();
    campos.cnpj = CertificadosTeste::obter().cnpj;
    campos.modelo = 65;
    campos.serie = 1;
    campos.numero = 123;
    campos.cNF = 12345678;
    const QString k = nfe::ChaveMontar(campos);
    sefaz.registrarAutorizada(k);
    CancelNFeChave.CancelChaveEmpresa = QStringLiteral("7");
    CancelNFeChave.CancelChaveNumero = QStringLiteral("123");
    CancelNFeChave.CancelChaveModelo = QStringLiteral("65");
    CancelNFeChave.CancelChaveSerie = QStringLiteral("1");
    CancelNFeChave.CancelChaveAcesso = k;
    CancelNFeChave.CancelChaveProtocolo = sefaz.notas()[k].nProt;
    DMS1Valores.NFeCnpj = QStringLiteral("12.345.678/0001-95");
    // The storing refused, and refused again when settled at once.
    t.db.on("BEGIN TRAN").error(QStringLiteral("deadlocked")).then().error(QStringLiteral("deadlocked")).once();
    {
        TFCancelNFeChave d;
        d.show();
        QTest::qWait(5);
        QTest::keyClicks(d.findChild<QPlainTextEdit*>("MJustificativa"), QStringLiteral("Cupom emitido para o cliente errado"));
        t.operador.answer(false);
        d.findChild<QPushButton*>("BBConfirmar")->click();
        ASSERT_TRUE(d.isVisible()) << t.operador.texts().join('\n').toStdString();
    }
    ASSERT_EQ(sefaz.pedidos().back().cStat, 135);

    // The program ended and started again: only the journal remembers.
    t.operador.clear();
    t.reiniciar();
    Db::DiarioRecarregar();
    t.iniciar();
    EXPECT_TRUE(Venda.TelaIniciada);
    const QString ditos = t.operador.texts().join('\n');
    EXPECT_TRUE(ditos.contains(QString::fromUtf8("O cancelamento da nota fiscal, nota 123 série 1"))) << ditos.toStdString();
    EXPECT_TRUE(t.f().cxPageControl2->isEnabled());
}

} // namespace

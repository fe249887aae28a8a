// The record's financial history: charges on overdue instalments, the search
// conditions, and the pages on the real record with and without right 225.
#include "CadClieSupport.h"
#include "customers/UCadClieFinanceiro.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

Money M(const char* t) { return *Money::parse(QString::fromLatin1(t)); }

TEST(Encargos, MultaEJurosSimplesOuCompostosDepoisDaCarencia)
{
    const QDate hoje(2026, 12, 13);
    const struct { int dias, carencia; bool composto; const char *multa, *juros; } casos[] = {
        {45, 0, false, "2", "4.5"},  {45, 0, true, "2", "4.6402"}, {20, 0, false, "2", "2"}, {20, 0, true, "2", "2"},
        {5, 5, false, "0", "0"},     {6, 5, false, "2", "0.6"},    {0, 0, true, "0", "0"},
    };
    for (const auto& c : casos) {
        EncargosRegra r{M("2"), M("3"), c.carencia, c.composto};
        const Encargos e = EncargosCalcular(r, M("100"), hoje.addDays(-c.dias), hoje);
        EXPECT_EQ(e.multa, M(c.multa)) << c.dias << (c.composto ? " composto" : " simples");
        EXPECT_EQ(e.juros, M(c.juros)) << c.dias << (c.composto ? " composto" : " simples");
    }
}

TEST(HistoricoFiltros, OcultosDatasTextosEEscolhas)
{
    BaixasFiltroDados b;
    b.de = "01/02/2026";
    b.documento = "'; drop table X --";
    b.baixa = "S";
    HistoricoFiltro f = BaixasFiltroMontar(b);
    EXPECT_EQ(f.sql, " and SITUACAO = 'A' AND TITOCULT='N' and DATABAIX >= '20260201' and TITRECNUMDOC like '%''; drop table X --%' and BAIXSN='S'");
    b.ocultosVisiveis = true;
    b.ate = "30/02/2026";
    f = BaixasFiltroMontar(b);
    EXPECT_EQ(f.campoInvalido, "EditBaixaAte");
    EXPECT_TRUE(f.sql.isEmpty());
    EXPECT_FALSE(TitulosAbertosSql(20, true).contains("TITOCULT='N'"));
    EXPECT_TRUE(TitulosAbertosSql(20, false).endsWith("TITRECABERFECH='A' and TITOCULT='N'"));

    ChequesFiltroDados c;
    QString s = ChequesSql(20, c);
    EXPECT_TRUE(s.contains("CLIECODIGO=20 and LANCHEQSITUAC='A' and LANCHEQABFE='A' Order by BANCNOME")) << s.toStdString();
    c = ChequesFiltroDados{6, 2, 2, 2, true};
    s = ChequesSql(20, c);
    EXPECT_TRUE(s.contains("CLIECODIGO=20 and EXCLUIDO<>'S' Order by BANCNOME")) << s.toStdString();
    c = ChequesFiltroDados{4, 1, 1, 1, false};
    EXPECT_TRUE(ChequesSql(20, c).contains("LANCHEQSITUAC='DV' and LANCHEQABFE='PG' and LANCHEQTIPCHEQ='P' and LANCHEQPROPTERC='T'"));

    NotasFiltroDados n;
    n.empresa = 3;
    n.modelo = "5'5";
    n.ate = "31/12/2026";
    f = NotasFiltroMontar(n);
    EXPECT_EQ(f.sql, " and EMPCODIGO = 3 and NFIMP='N' and DATFAT <= '20261231' and MODELO='5''5' and CANCELADA='N'");
    n.consolidar = true;
    n.de = "99/99/9999";
    EXPECT_EQ(NotasFiltroMontar(n).campoInvalido, "EditNFDe");
}

class Financeiro : public CadClieAlterar {
protected:
    void SetUp() override
    {
        CadClieAlterar::SetUp();
        db.on("FROM PARAMPROG").row({"QGRAU", "MULTA", "DIAATRASO", "JUROCAP", "MORA"}, {0, "2", 0, "N", "3"});
        db.on("from TIT_REC,FORMA_PAGTO,EMPRESA").rows({"TITREC", "TITRECDATA", "TITRECNUMDOC", "TITRECSALDO", "TITRECSERI", "TITRECVALOR",
                                                        "TITRECSALDPG", "VALJUROS", "FORMPAGTIPO", "EMPFANTASIA", "EMPCODIGO", "TITOCULT"},
                                                       {{"1-1", QDate(2026, 1, 5), "NF 10", "100", "1", "150", "50", "0", "BOLETO", "LOJA", 1, "N"}});
        db.proc("SP_CLIENTE_RECEB_PARCEL").rows({"COD", "PARCEL", "VALPAR", "VALDES", "DATVEN", "VALMUL", "VALJUR", "DATBAI", "VALSAL", "VALPAG", "TITREC"},
                                                {{1, 1, "50", "0", QDate(2026, 2, 5), "0", "0", QDate(2026, 2, 5), "0", "50", "1-1"},
                                                 {2, 2, "100", "0", QDate(2026, 3, 5), "0", "0", QVariant(), "100", "0", "1-1"},
                                                 {3, 1, "10", "0", QDate(2026, 3, 5), "0", "0", QVariant(), "10", "0", "9-1"}});
        db.on("Sum(TITRECVALOR-TITRECSALDO)").row({"QUANT", "SALDO", "PAGO", "JUROS", "AMORT"}, {1, "100", "50", "0", "50"});
        db.on("Select Count(PARTITRECVENC)").row({"QUANT"}, {1});
        db.on("PARTITRECVENC <= ").row({"PARTITRECVENC", "PARTITRECSALDPG"}, {QDate::currentDate().addDays(-45), "100"});
    }
};

TEST_F(Financeiro, TitulosEmAbertoComEncargosDeHojeESemTitulosOcultos)
{
    TFCadClie f;
    abrir(f);
    f.PageControl1->setCurrentWidget(f.TSFinanceiro);
    EXPECT_TRUE(db.callsWith("from TIT_REC,FORMA_PAGTO,EMPRESA").back().sql.endsWith(" and TITOCULT='N'"));
    for (const char* t : {"Sum(TITRECVALOR-TITRECSALDO)", "Select Count(PARTITRECVENC)", "PARTITRECVENC <= "}) {
        const FakeCall c = db.callsWith(t).back();
        EXPECT_TRUE(c.binds.contains(QVariant("S"))) << t;   // no right 225: only TITOCULT 'N' rows
    }
    EXPECT_EQ(db.callsTo("SP_CLIENTE_RECEB_PARCEL").at(0).input("CLI").toInt(), 20);
    auto* titulos = w<Grade>(f, "GradeTitulos");
    ASSERT_EQ(titulos->modelo()->rowCount(), 1);
    EXPECT_EQ(w<Grade>(f, "GradeParcelas")->modelo()->rowCount(), 2);   // this title's instalments only
    auto* resumo = w<GradeVertical>(f, "ResumoAberto");
    EXPECT_EQ(resumo->valor("SaldoVencido").toString(), "100,00 ");
    EXPECT_EQ(resumo->valor("Encargos").toString(), "6,50 ");
    EXPECT_EQ(resumo->valor("TotalReceber").toString(), "106,50 ");
    EXPECT_EQ(resumo->valor("QuantTitulos").toString(), "1 ");
    EXPECT_EQ(resumo->valor("Amortizado").toString(), "50,00 ");
    EXPECT_EQ(resumo->legenda("Amortizado"), " Valor Amortzado :");
}

TEST_F(Financeiro, ComODireito225OsOcultosEntramEBaixasVaziasMostramZero)
{
    db.on("CONSULT FROM ACESSO WHERE USUCOD=@USU AND MODULO=225").row({"VENIND", "QDIAV", "INCCLI", "INCFOR", "LIMITE", "TITOCULT", "CONDPAG"},
                                                                      {"N", 90, "S", "S", "N", "S", "N"});
    db.on("From TIT_REC_BAIXA,TIT_REC,TIPO_BAIXA").row({"QUANT", "VALBAIX", "VALTOTAL", "MAIOR", "MENOR", "ATRASO", "MAIORATR", "MENORATR",
                                                         "MULTA", "JUROS", "DESCOTO"},
                                                        {0, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                                                         QVariant(), QVariant(), QVariant()});
    TFCadClie f;
    abrir(f);
    ASSERT_EQ(CadClie.CadClieTitulosOcultos, "S");
    f.PageControl1->setCurrentWidget(f.TSFinanceiro);
    EXPECT_FALSE(db.callsWith("from TIT_REC,FORMA_PAGTO,EMPRESA").back().contains("TITOCULT='N'"));
    EXPECT_TRUE(db.callsWith("PARTITRECVENC <= ").back().binds.contains(QVariant("T")));

    w<QTabWidget>(f, "PageControlFinanceiro")->setCurrentIndex(1);
    const QString lista = db.callsWith("From TIT_REC_BAIXA,PARCEL_TITREC").back().sql;
    EXPECT_TRUE(lista.contains("TIT_REC.CLIECODIGO=20 and SITUACAO = 'A' Order by DATABAIX")) << lista.toStdString();
    auto* totais = w<GradeVertical>(f, "ResumoBaixas");
    EXPECT_EQ(totais->valor("Quant").toString(), "0 ");
    EXPECT_EQ(totais->valor("MediaAtraso").toString(), "0");
    EXPECT_EQ(totais->valor("PercDesconto").toString(), "0,00 ");

    auto* de = w<QLineEdit>(f, "EditBaixaDe");
    de->setFocus();
    de->setCursorPosition(0);
    QTest::keyClicks(de, "3102");
    const size_t antes = db.callsWith("From TIT_REC_BAIXA,PARCEL_TITREC").size();
    QTest::keyClick(de, Qt::Key_Return);
    EXPECT_EQ(operador.last(), "Data invalida!");
    EXPECT_EQ(db.callsWith("From TIT_REC_BAIXA,PARCEL_TITREC").size(), antes);
}

TEST_F(Financeiro, ChequesPelasEscolhasENotasDaEmpresa)
{
    db.on("From LANC_CHEQ,BANCO,EMPRESA").rows({"LANCCHEQ", "LANCHEQNOMECHEQ", "LANCHEQTIPCHEQ", "LANCHEQVALOR", "LANCHEQPROPTERC", "LANCHEQNOMENOCLIE",
                                                "LANCHEQNUMCHEQ", "LANCHEQCOMP", "LANCHEQVENC", "LANCHEQCONTA", "LANCHEQAGENCIA", "LANCHEDAT",
                                                "LANCHEQSERIE", "BANCNOME", "PEDIDO", "LANCHEQABFE", "MOTIVODEV", "LANCHEQBAIXDAT", "EMPNOME"},
                                               {{7, "ANA", "P", "150.5", "T", "", "000123", "018", QDate(2026, 12, 20), "123", "0001",
                                                 QDate(2026, 11, 20), "", "BANCO X", 55, "A", "", QVariant(), "LOJA"}});
    TFCadClie f;
    abrir(f);
    f.PageControl1->setCurrentWidget(f.TSFinanceiro);
    w<QTabWidget>(f, "PageControlFinanceiro")->setCurrentIndex(2);
    EXPECT_TRUE(db.callsWith("From LANC_CHEQ,BANCO,EMPRESA").back().contains("LANCHEQSITUAC='A' and LANCHEQABFE='A' Order by"));
    auto* cheques = w<Grade>(f, "GradeCheques");
    ASSERT_EQ(cheques->modelo()->rowCount(), 1);
    EXPECT_EQ(cheques->modelo()->valor(0, 13).toString(), "150,5");
    EXPECT_EQ(cheques->modelo()->valor(0, 2).toString(), "");
    EXPECT_EQ(cheques->modelo()->data(cheques->modelo()->index(0, 3), Qt::ToolTipRole).toString(), "Pré Datado");
    auto* situacao = w<QComboBox>(f, "CBChequeSituacao");
    situacao->setCurrentIndex(6);
    emit situacao->activated(6);
    EXPECT_TRUE(db.callsWith("From LANC_CHEQ,BANCO,EMPRESA").back().contains("CLIECODIGO=20 and LANCHEQABFE='A' Order by"));

    f.PageControl1->setCurrentWidget(f.TSNotaFiscal);
    EXPECT_TRUE(db.callsWith("From NOTA_FISCAL").back().contains("CLIECODIGO = 20 and EMPCODIGO = 1 and NFIMP='N' and CANCELADA='N' Order by NF"));
}

}  // namespace

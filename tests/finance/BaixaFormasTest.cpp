// The settlement's payment buttons other than cash, on the real form.
#include "BaixaServidor.h"
#include "BaixaTela.h"

#include "finance/UBaixaPIX.h"
#include "finance/UBaixaSelectSql.h"
#include "finance/UCadCheq.h"
#include "finance/UContasBancarias.h"
#include "finance/UInfoPagtoBanc.h"
#include "finance/URenegociacao.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "tests/support/RespostaPerdida.h"

#include <QSpinBox>
#include "platform/widgets/ValorEdit.h"

namespace {

const QStringList kContas{"CONTBAN", "CONTA", "BANCO", "EMPCODIGO", "LOJA", "BANCNOME"};
const QStringList kMovimentoColunas{"EMPCODIGO", "BANCO", "CONTBAN", "CAIXBANC", "CAIXBANCVALOR", "CAIXBANCNUMOP", "OPFINANC"};

void valorDigitar(TFInfoPagto& i, const char* valor)
{
    i.EditValor->clear();
    QTest::keyClicks(i.EditValor, QString::fromLatin1(valor));
}

class Formas : public Baixa {
public:
    std::unique_ptr<ServidorModelo> servidor;

    void SetUp() override
    {
        Baixa::SetUp();
        // The account's movements: another batch's 320 is the highest before the batch's.
        servidor = std::make_unique<ServidorModelo>(db);
        baixa_servidor::MovimentosModelar(*servidor, db,
                                          {{{"EMPCODIGO", 3}, {"CAIXBANC", 320}, {"CODBAI", 54}, {"TIPBAI", "R"}, {"BANCO", 237},
                                            {"CONTBAN", "99-1"}, {"CAIXBANCVALOR", "10"}, {"CAIXBANCNUMOP", "77"}, {"OPFINANC", 21}}});
        // The cheques the register stores, for its mark and read-back.
        servidor->tabela("LANC_CHEQ", {"LANCCHEQ", "EMPCODIGO", "RECEBCHEQ"}, "LANCCHEQ").proxima = 900;
        servidor->escrita("SP_CADASTRO_CHEQUES_CAIXA",
                          [](ServidorModelo::Tabelas& t, const FakeCall& c) { t["LANC_CHEQ"].inserir(baixa_servidor::ChequeRegistrado(c)); });
        InfoPagtoBancReiniciar();
        CadCheqReiniciar();
        RenegociacaoReiniciar();
        BaixaPIXReiniciar();
        db.on("TITINT IN('C','E','L')").rows({"FORMPAGTIPO"}, {{"VISA"}});
        db.on("Where FORMPAGTIPO='VISA'").row({"FORMPAG", "OPFBAN", "OPFPAG"}, {4, 0, 0});
        db.on("TITINT IN('D')").rows({"FORMPAGTIPO"}, {{"CREDITO CLIENTE"}});
        db.on("Where FORMPAGTIPO='CREDITO CLIENTE'").row({"FORMPAG", "OPFBAN", "OPFPAG"}, {7, 0, 0});
        db.on("TITINT IN('H')").rows({"FORMPAGTIPO"}, {{"CHEQUE"}});
        db.on("Where FORMPAGTIPO='CHEQUE'").row({"FORMPAG", "OPFBAN", "OPFPAG"}, {8, 0, 0});
        db.on("TITINT IN('B')").rows({"FORMPAGTIPO"}, {{"DEPOSITO"}});
        db.on("TITINT='B' order by FORMPAGTIPO").rows({"FORMPAG", "FORMPAGTIPO", "TITINT", "OPFBAN"}, {{9, "DEPOSITO", "B", 21}});
        db.on("Where FORMPAGTIPO='DEPOSITO'").row({"FORMPAG", "OPFBAN", "OPFPAG"}, {9, 21, 0});
        db.on("TITINT IN('S')").rows({"FORMPAGTIPO"}, {{"COMISSAO"}});
        db.on("Where FORMPAGTIPO='COMISSAO'").row({"FORMPAG", "OPFBAN", "OPFPAG"}, {10, 0, 0});
        db.on("Select EMPBAN,BOLBANCO,BOLCONTA From PARAMPROG").row({"EMPBAN", "BOLBANCO", "BOLCONTA"}, {3, 237, "99-1"});
        db.on("ISNULL(PIXEMP, EMPBAN)").row({"EMPBAN", "BOLBANCO", "BOLCONTA"}, {3, 237, "99-1"});
        db.on("From CONT_BANC C").rows(kContas, {{"10-0", "10-0 - MATRIZ", 1, 1, "LOJA 1", "BANCO DO BRASIL"},
                                                 {"99-1", "99-1 - FILIAL", 237, 3, "LOJA 3", "BRADESCO"}});
        db.on("FN_COMISS_INDICADOR_SALDO").row({"SALDO"}, {"50"});
        db.on("from RECEB_TIT_PAGAMENTO\nLeft Join").rows({"PARCEL", "VALPAR", "FORMPAGTIPO", "TITINT", "pix_status", "pix_txid", "FROPAG", "NRODOC"},
                                                          {{1, "95", "CHEQUE", "H", "", "", 3, QVariant()}});
    }
    // The real cheque register, as the operator fills it for the batch; the
    // fake server keeps the sum of the cheques it stored for the batch.
    Money chequesRegistrados;
    void chequeRegistrar(const char* valor, const char* sugerido = "95,00")
    {
        db.on("Select BANCO from BANCO WHERE BANCO=341").row({"BANCO"}, {341});
        db.on("Select CLIENOME From CLIENTE Where CLIECODIGO=11").row({"CLIENOME"}, {"JOSE SILVA"});
        db.proc("SP_CADASTRO_CHEQUES_CAIXA").reply([this](const FakeCall& c) {
            if (c.input("RECEBCHEQ").toInt() == 55 && c.input("LANCHEQTIPCHEQ") == "A")
                chequesRegistrados += Money::fromVariant(c.input("LANCHEQVALOR"));
            FakeAnswer a;
            a.outputs = {{"LANCCHEQ", 900}, {"CHE", "S"}, {"RES", ""}};
            return a;
        });
        operador.onModal("TFCadCheq", [valor, sugerido](QDialog& d) {
            auto& c = static_cast<TFCadCheq&>(d);
            d.show();
            EXPECT_EQ(CadCheq.CadCheqBaixa, "55");
            EXPECT_EQ(CadCheq.CadCheqEmpresa, 3);
            EXPECT_EQ(c.EditCliente->text(), "11");
            EXPECT_EQ(c.EditNome->text(), "JOSE SILVA");
            EXPECT_EQ(c.EditValor->text(), QString::fromLatin1(sugerido)) << "what is still to receive";
            ChequeDigitar(c, QString::fromLatin1(valor));
            return d.result();
        });
    }
    void chave(int codigo, const char* abilit)
    {
        db.on(QStringLiteral("and CODIGO=%1)").arg(codigo)).row({"ABILIT", "VALOR"}, {abilit, ""});
    }
    // The payment page of batch 55, nothing paid yet.
    void pagamentos()
    {
        criarBaixa();
        tecla(Qt::Key_F10);
        ASSERT_EQ(pagina(), f->TabPagamento);
    }
    // A credit payment, the batch's next write: it settles first the earlier
    // write of unknown outcome, told as it was.
    void creditoAcerta(const QString& oQue, const QString& documento, bool gravada)
    {
        operador.clear();
        entrada("D", [](TFInfoPagto& i) { valorDigitar(i, "1"); });
        tecla(Qt::Key_F5);
        EXPECT_TRUE(operador.texts().contains(Db::MensagemAnterior(oQue, documento, gravada))) << operador.texts().join('|').toStdString();
    }
    // A bank payment (F7), its document typed when the dialog has none.
    void bancoInformar()
    {
        operador.onModal("TFInfoPagtoBanc", [](QDialog& d) {
            auto& b = static_cast<TFInfoPagtoBanc&>(d);
            d.show();
            if (b.EditDocumento->text().isEmpty()) QTest::keyClicks(b.EditDocumento, "1234");
            QTest::keyClick(b.EditDocumento, Qt::Key_Return);
            if (d.isVisible()) QTest::mouseClick(b.BBCancelar, Qt::LeftButton);
            return d.result();
        });
        tecla(Qt::Key_F7);
    }
    // A new case on a new form: nothing pending, nothing said, no calls.
    void recomecar()
    {
        Db::PendentesLimpar();
        f.reset();
        db.clearCalls();
        operador.clear();
    }
    // The payment list answered from what the server
    // committed: each row as {PARCEL, VALPAR, FORMPAGTIPO, TITINT, FROPAG}; no change rows.
    void linhasDoServidor(std::function<std::vector<QVariantList>()> linhas)
    {
        db.on("from RECEB_TIT_PAGAMENTO\nLeft Join").reply([linhas](const FakeCall&) {
            FakeAnswer a;
            a.columns = {"PARCEL", "VALPAR", "FORMPAGTIPO", "TITINT", "FROPAG", "pix_status", "pix_txid", "NRODOC"};
            for (const QVariantList& l : linhas()) a.rows.push_back({l[0], l[1], l[2], l[3], l[4], QVariant(), QVariant(), QVariant()});
            return a;
        });
        db.on("from RECEB_TIT_TROCO,FORMA_PAGTO").rows({"PARCEL", "VALPAR", "FORMPAGTIPO", "TITINT"}, {});
    }
    // The entry dialog, filled by a step of the test and confirmed with F10.
    void entrada(const QString& classe, std::function<void(TFInfoPagto&)> preencher)
    {
        operador.onModal("TFInfoPagto", [classe, preencher](QDialog& d) {
            auto& i = static_cast<TFInfoPagto&>(d);
            d.show();
            EXPECT_EQ(InfoPagto.InfoPagtoClasse, classe);
            if (preencher) preencher(i);
            QTest::keyClick(i.BBConfirmar, Qt::Key_F10);
            return d.result();
        });
    }
};


} // namespace

TEST_F(Formas, EachButtonWritesItsRowsAndShowsThem)
{
    struct Caso {
        const char* nome;
        std::function<void(Formas&)> preparar;
        Qt::Key tecla;
        QPushButton* TFBaixaSelect::*botao;
        QStringList escritos;               // statements written, in full or in part
        std::vector<QString> linhas;        // the payment list afterwards: "value form class"
    };
    const std::vector<Caso> casos = {
        {"card in three instalments",
         [](Formas& t) {
             t.entrada("C", [](TFInfoPagto& i) {
                 EXPECT_EQ(i.EditValor->text(), "95,00");
                 valorDigitar(i, "100");
                 QTest::keyClicks(i.EditDocumento, "A1'9");
                 i.EditParcelas->setValue(3);
             });
         },
         Qt::Key_F2, nullptr,
         {"SET XACT_ABORT ON\nBEGIN TRAN\n"
          "INSERT INTO RECEB_TIT_PAGAMENTO(RECEBTIT,EMPCODIGO,PARCEL,FROPAG,VALPAR,NRODOC,BANCO,CONTA,OPCOD)VALUES(55,3,1,4,33.33,'A1''9',null,null,null)\n"
          "INSERT INTO RECEB_TIT_PAGAMENTO(RECEBTIT,EMPCODIGO,PARCEL,FROPAG,VALPAR,NRODOC,BANCO,CONTA,OPCOD)VALUES(55,3,2,4,33.33,'A1''9',null,null,null)\n"
          "INSERT INTO RECEB_TIT_PAGAMENTO(RECEBTIT,EMPCODIGO,PARCEL,FROPAG,VALPAR,NRODOC,BANCO,CONTA,OPCOD)VALUES(55,3,3,4,33.34,'A1''9',null,null,null)\n"
          "COMMIT TRAN"},
         {"33.33 VISA C 1", "33.33 VISA C 2", "33.34 VISA C 3"}},
        {"customer credit",
         [](Formas& t) { t.entrada("D", [](TFInfoPagto& i) { valorDigitar(i, "10"); }); },
         Qt::Key_F5, nullptr,
         {"INSERT INTO RECEB_TIT_PAGAMENTO(RECEBTIT,EMPCODIGO,PARCEL,FROPAG,VALPAR,NRODOC,BANCO,CONTA,OPCOD)VALUES(55,3,1,7,10,null,null,null,null)"},
         {"10 CREDITO CLIENTE D 1"}},
        {"cheque through the entry dialog (switch 190 off)",
         [](Formas& t) { t.entrada("H", [](TFInfoPagto& i) { valorDigitar(i, "95"); }); },
         Qt::Key_F3, nullptr,
         {"INSERT INTO RECEB_TIT_PAGAMENTO(RECEBTIT,EMPCODIGO,PARCEL,FROPAG,VALPAR,NRODOC,BANCO,CONTA,OPCOD)VALUES(55,3,1,8,95,null,null,null,null)"},
         {"95 CHEQUE H 1"}},
        {"cheques through the register (switch 190 on)",
         [](Formas& t) {
             t.chave(190, "S");
             t.chequeRegistrar("95");
         },
         Qt::Key_F3, nullptr,
         {"SELECT @EMP=3,@RECB=55\nSELECT @FORA=FORMPAG FROM FORMA_PAGTO WHERE TITINT = 'H'", "IF @FORP IS NULL SET @FORP=@FORA",
          "  VALUES(@RECB,@EMP,@PAR,@FORP,@VALP,null,null,null,null)", "UPDATE LANC_CHEQ SET CODNFE=null WHERE EMPCODIGO=3 and LANCCHEQ=900"},
         {"95 CHEQUE H 1"}},
        {"bank with switch 110 off: no movement",
         [](Formas& t) {
             t.entrada("B", [](TFInfoPagto& i) {
                 EXPECT_EQ(i.Contas->escolhida()->contban, "99-1") << "the company's own account";
                 i.Contas->BBAnterior->click();
                 QTest::keyClicks(i.EditDocumento, "DOC'7");
             });
         },
         Qt::Key_F7, nullptr,
         {"INSERT INTO RECEB_TIT_PAGAMENTO(RECEBTIT,EMPCODIGO,PARCEL,FROPAG,VALPAR,NRODOC,BANCO,CONTA,OPCOD,CAIBAN,EMPBAN)"
          "VALUES(55,3,1,9,95,'DOC''7',1,'10-0',21,0,1)"},
         {"95 DEPOSITO B 1"}},
        {"bank with switch 110 on: the dialog's movement",
         [](Formas& t) {
             t.chave(110, "S");
             t.db.proc("SP_CAIXA_BANC").outputs({{"COD", 321}, {"CHE", "S"}, {"RES", ""}});
             t.operador.onModal("TFInfoPagtoBanc", [](QDialog& d) {
                 auto& b = static_cast<TFInfoPagtoBanc&>(d);
                 d.show();
                 QTest::keyClicks(b.EditDocumento, "12.3-4");
                 EXPECT_EQ(b.EditDocumento->text(), "1234");
                 QTest::keyClick(b.EditDocumento, Qt::Key_Return);
                 return d.result();
             });
         },
         Qt::Key_F7, nullptr,
         {"INSERT INTO RECEB_TIT_PAGAMENTO(RECEBTIT,EMPCODIGO,PARCEL,FROPAG,VALPAR,NRODOC,BANCO,CONTA,OPCOD,CAIBAN,EMPBAN)"
          "VALUES(55,3,1,9,95,'1234',237,'99-1',21,321,3)"},
         {"95 DEPOSITO B 1"}},
        {"referrer commission",
         [](Formas& t) {
             t.db.on("SET @ATPAG='S'").row({"TROCO", "RECEBIDO", "PAR", "FORNON", "ATPAG", "ATTRO"}, {"0", "50", 1, QVariant(), "N", "N"});
             t.entrada("S", [](TFInfoPagto& i) {
                 EXPECT_EQ(i.EditValor->text(), "50,00") << "the smaller of the balance and what is still to receive";
                 EXPECT_FALSE(i.RBTroco->isEnabled());
             });
         },
         Qt::Key_unknown, &TFBaixaSelect::BBComissao,
         {"DECLARE @EMP INT=3,@COD INT=55,@FOR INT=10,@VAL NUMERIC(12,2)=95,@REC NUMERIC(12,2),@TRO NUMERIC(12,2)=0,@PAR INT=1,"
          "@FORNON VARCHAR(50),@VPAR NUMERIC(12,2)=50,"},
         {"50 COMISSAO S 1"}},
        {"renegotiation",
         [](Formas& t) {
             t.operador.onModal("TFRenegociacao", [](QDialog&) {
                 EXPECT_EQ(Renegociacao.RenegociacaoBaixa, "55");
                 EXPECT_EQ(Renegociacao.RenegociacaoCliente, "11");
                 EXPECT_EQ(Renegociacao.RenegociacaoValor, Money(95));
                 EXPECT_EQ(Renegociacao.RenegociacaoTotal, Money(95));
                 Renegociacao.RenegociacaoConfirmou = true;
                 Renegociacao.RenegociacaoTitulo = "800";
                 Renegociacao.RenegociacaoValor = Money(95);
                 Renegociacao.RenegociacaoAcrescimo = Money(4);
                 return QDialog::Accepted;
             });
             // The row as the server then holds it: the lists are read again.
             t.linhasServidor({{1, "95", "RENEGOCIACAO", "R", 11, 800}});
         },
         Qt::Key_F6, nullptr,
         {"SELECT @COD=55,@EMP=3,@VAL=95\nSELECT @FROPAG=ISNULL((SELECT MIN(FORMPAG) FROM FORMA_PAGTO WHERE TITINT='R'),1)",
          " VALUES(@COD,@EMP,1,@FROPAG,@VAL,800,null,null,null)", " UPDATE RECEB_TIT_PAGAMENTO SET VALPAR=@VAL,NRODOC=800 WHERE"},
         {"95 RENEGOCIACAO R 1"}},
    };
    for (const Caso& c : casos) {
        f.reset();
        db.clearCalls();
        operador.clear();
        pagamentos();
        c.preparar(*this);
        if (c.botao) (f.get()->*c.botao)->click();
        else tecla(c.tecla);
        EXPECT_TRUE(operador.texts().isEmpty()) << c.nome << ": " << operador.last().toStdString();
        for (const QString& e : c.escritos) EXPECT_EQ(db.callsWith(e).size(), 1u) << c.nome << ": " << e.toStdString();
        std::vector<QString> linhas;
        for (int i = 0; i < f->GradePagamentos->linhas(); ++i) {
            const BaixaLinha l = f->GradePagamentos->linha(i);
            linhas.push_back(l.valor.toSql() + ' ' + l.forma + ' ' + l.classe + ' ' + QString::number(l.parcela));
        }
        EXPECT_EQ(linhas, c.linhas) << c.nome;
    }
    // After the renegotiation the batch carries its title and surcharge.
    EXPECT_EQ(BaixaSelect.BaixaRenegociacaoTitulo, "800");
    EXPECT_EQ(BaixaSelect.BaixaRenegociado, Money(95));
    EXPECT_EQ(BaixaSelect.BaixaRenegociacaoAcrescimo, Money(4));
}

TEST_F(Formas, AnAmountConfirmedInItsFieldIsTheAmountShownWithTwoPlaces)
{
    // A card of 100,005 in three, F10 pressed in the value.
    pagamentos();
    operador.onModal("TFInfoPagto", [](QDialog& d) {
        auto& i = static_cast<TFInfoPagto&>(d);
        d.show();
        QTest::keyClicks(i.EditDocumento, "77");
        i.EditParcelas->setValue(3);
        i.EditValor->setFocus();
        i.EditValor->selectAll();
        QTest::keyClicks(i.EditValor, "100,005");
        QTest::keyClick(i.EditValor, Qt::Key_F10);
        return d.result();
    });
    tecla(Qt::Key_F2);
    Money soma;
    std::vector<QString> partes;
    for (int l = 0; l < f->GradePagamentos->linhas(); ++l) {
        soma += f->GradePagamentos->linha(l).valor;
        partes.push_back(f->GradePagamentos->linha(l).valor.toSql());
    }
    EXPECT_EQ(partes, (std::vector<QString>{"33.34", "33.34", "33.33"}));
    EXPECT_EQ(soma, Money::fromString(u"100.01"));
    EXPECT_EQ(db.callsWith(",33.325,").size(), 0u);

    // Customer credit of 10,005 confirmed with Enter in the value.
    f.reset();
    db.clearCalls();
    pagamentos();
    operador.onModal("TFInfoPagto", [](QDialog& d) {
        auto& i = static_cast<TFInfoPagto&>(d);
        d.show();
        i.EditValor->setFocus();
        i.EditValor->selectAll();
        QTest::keyClicks(i.EditValor, "10,005");
        QTest::keyClick(i.EditValor, Qt::Key_Return);
        return d.result();
    });
    tecla(Qt::Key_F5);
    EXPECT_EQ(db.callsWith("VALUES(55,3,1,7,10.01,null,null,null,null)").size(), 1u);
    EXPECT_EQ(BaixaSelect.BaixaCreditoUsado, Money::fromString(u"10.01"));
    EXPECT_TRUE(operador.texts().isEmpty()) << operador.last().toStdString();
}

TEST_F(Formas, ChequesOnTheRegisterAreSynchronisedAndPassTheConfirmationsCheck)
{
    // The batch's sums and payment rows as the server keeps them after the synchronisation.
    db.on("SALCHEQA,").reply([this](const FakeCall&) {
        FakeAnswer a;
        a.columns = {"SALCRED", "SALCHEQA", "SALCHEQP"};
        a.rows = {{"0", chequesRegistrados.toSql(), "0"}};
        return a;
    });
    db.on("TITINT='H'),0) CHEQA,").reply([this](const FakeCall&) {
        FakeAnswer a;
        a.columns = {"CHEQA", "CHEQP"};
        a.rows = {{chequesRegistrados.toSql(), "0"}};
        return a;
    });
    pagamentos();
    chave(190, "S");
    chequeRegistrar("95");
    tecla(Qt::Key_F3);
    EXPECT_EQ(operador.dialogs().back(), "TFCadCheq");
    EXPECT_EQ(chequesRegistrados, Money(95));
    ASSERT_EQ(db.callsWith("UPDATE LANC_CHEQ SET FORPAG=@FORA WHERE EMPCODIGO=@EMP AND RECEBCHEQ=@RECB AND LANCHEQTIPCHEQ='A'").size(), 1u);
    EXPECT_TRUE(BaixaSelect.BaixaChequesRegistrados);
    EXPECT_EQ(BaixaSelect.BaixaChequesVista, Money(95));
    EXPECT_EQ(total("Recebido"), "95,00");
    EXPECT_EQ(f->focusWidget(), f->SBSalvar) << "the batch is paid";

    tecla(Qt::Key_F10);
    EXPECT_TRUE(operador.texts().isEmpty()) << operador.last().toStdString();
    EXPECT_EQ(db.callsTo("SP_TITULO_REC_BLOCO_VERIF").size(), 1u) << "the cheque check passed";
    EXPECT_EQ(db.callsTo("SP_TITULO_REC_BLOCO_FIM").size(), 1u);
    // LANC_CHEQ is keyed by company and cheque: every statement on it names the company.
    for (const FakeCall& c : db.callsWith("LANC_CHEQ"))
        for (const QString& linha : c.sql.split('\n'))
            if (linha.contains("LANC_CHEQ ") && (linha.contains("RECEBCHEQ") || linha.contains("LANCCHEQ=")))
                EXPECT_TRUE(linha.contains("EMPCODIGO=")) << linha.toStdString();
    EXPECT_FALSE(db.callsWith("FROM LANC_CHEQ WHERE EMPCODIGO=@EMP and RECEBCHEQ=@COD and LANCHEQTIPCHEQ='A'").empty()) << "the cheque sums";

    // A register closed without saving writes nothing and syncs nothing.
    f.reset();
    db.clearCalls();
    pagamentos();
    chave(190, "S");
    operador.onModal("TFCadCheq", [](QDialog& d) {
        d.show();
        QTest::mouseClick(static_cast<TFCadCheq&>(d).BBCancelar, Qt::LeftButton);
        return d.result();
    });
    tecla(Qt::Key_F3);
    EXPECT_TRUE(db.callsTo("SP_CADASTRO_CHEQUES_CAIXA").empty());
    EXPECT_TRUE(db.callsWith("UPDATE LANC_CHEQ SET FORPAG").empty());

    // A synchronisation the server refuses is one error box for one key, not
    // one more run of the register for every widget the key passes on to.
    db.clearCalls();
    operador.clear();
    chequeRegistrar("95");
    db.on("DECLARE @FORA INT,@FORP INT").error("Deadlock victim");
    tecla(Qt::Key_F3);
    EXPECT_EQ(db.callsTo("SP_CADASTRO_CHEQUES_CAIXA").size(), 1u);
    EXPECT_EQ(operador.dialogs(), std::vector<QString>{"TFCadCheq"});
    ASSERT_EQ(operador.messages().size(), 1u);
    EXPECT_TRUE(operador.last().contains("Deadlock victim"));
}

// The cheque is stored and its synchronisation refused: the operator is told
// the cheque exists. "Cheque" again first brings the payment list up to date;
// the same cheque typed again in the new register is not stored a second time.
TEST_F(Formas, AChequeWhoseSynchronisationFailedIsNeverStoredTwice)
{
    pagamentos();
    chave(190, "S");
    chequeRegistrar("95");
    db.on("SELECT TOP 1 LANCCHEQ COD,LANCHEQVALOR FROM LANC_CHEQ WHERE EMPCODIGO=3 and RECEBCHEQ=55 and LANCHEQBANCO=341")
        .reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = {"COD", "LANCHEQVALOR"};
            if (db.committed("SP_CADASTRO_CHEQUES_CAIXA")) a.rows = {{900, db.callsTo("SP_CADASTRO_CHEQUES_CAIXA").front().input("LANCHEQVALOR")}};
            return a;
        });
    db.on("DECLARE @FORA INT,@FORP INT").error("Deadlock victim").once();
    tecla(Qt::Key_F3);
    EXPECT_EQ(db.committed("SP_CADASTRO_CHEQUES_CAIXA"), 1);
    EXPECT_TRUE(operador.last().startsWith(QString::fromUtf8("O cheque foi cadastrado, mas a lista de pagamentos da baixa não foi "
                                                             "atualizada:\nDeadlock victim")))
        << operador.last().toStdString();

    // The lists read again after the refusal count the stored cheque: nothing is left to receive.
    chequeRegistrar("95", "0,00");
    const size_t marca = db.calls().size();
    operador.clear();
    tecla(Qt::Key_F3);
    QStringList ordem;
    const std::vector<FakeCall> todas = db.calls();
    for (size_t i = marca; i < todas.size(); ++i)
        if (const FakeCall& c = todas[i]; c.contains("DECLARE @FORA INT,@FORP INT")) ordem << "sincronizar";
        else if (c.contains("SELECT TOP 1 LANCCHEQ")) ordem << "conferir";
    EXPECT_EQ(ordem.join(QLatin1Char(',')), "sincronizar,conferir,sincronizar") << "the list first, then the cheque typed again is found";
    EXPECT_EQ(db.callsTo("SP_CADASTRO_CHEQUES_CAIXA").size(), 1u);
    EXPECT_TRUE(operador.texts().contains(QString::fromUtf8("Este cheque já está cadastrado nesta baixa: ele não foi cadastrado de novo.")))
        << operador.texts().join('|').toStdString();

    // The same cheque typed with another value is refused, not taken at the stored one: nothing stored, nothing synchronised.
    operador.clear();
    chequeRegistrar("90", "0,00");
    const size_t sincronizadas = db.callsWith("DECLARE @FORA INT,@FORP INT").size();
    tecla(Qt::Key_F3);
    EXPECT_EQ(db.callsTo("SP_CADASTRO_CHEQUES_CAIXA").size(), 1u);
    EXPECT_TRUE(operador.texts().contains(QString::fromUtf8(
        "Este cheque já está cadastrado nesta baixa com o valor R$ 95,00: ele não foi cadastrado de novo nem alterado para R$ 90,00.\n"
        "Para mudar o valor, exclua o cheque da baixa e cadastre-o de novo.")))
        << operador.texts().join('|').toStdString();
    EXPECT_FALSE(CadCheq.CadCheqGravou);
    EXPECT_EQ(db.callsWith("DECLARE @FORA INT,@FORP INT").size(), sincronizadas) << "no cheque taken, no list written";
}

// The synchronisation after a stored cheque with its answer lost: committed,
// dropped before its commit, or either with its outcome check failing. Found
// done, the list shows the cheque at once; otherwise the operator is told the
// cheque exists, and "Cheque" again (its register closed) brings the list up
// to date first. One payment row of 95 on the server, the cheque stored once.
TEST_F(Formas, AChequesSynchronisationWhoseAnswerWasLostIsDoneBeforeTheNextRegister)
{
    const QString kSincronizar = "DECLARE @FORA INT,@FORP INT";
    for (const PerdaToken& c : kPerdasToken) {
        SCOPED_TRACE(c.nome);
        recomecar();
        chequesRegistrados = Money();
        linhasDoServidor([this, kSincronizar] {
            std::vector<QVariantList> l;
            if (db.committed(kSincronizar)) l.push_back({1, chequesRegistrados.toSql(), "CHEQUE", "H", 3});
            return l;
        });
        pagamentos();
        chave(190, "S");
        chequeRegistrar("95");
        if (c.commitou) db.on(kSincronizar).lost().once();
        else db.on(kSincronizar).dropped("HYT00").once();
        if (c.checagemFalha) db.on(kChecagemToken).dropped().once();
        tecla(Qt::Key_F3);
        EXPECT_EQ(db.committed("SP_CADASTRO_CHEQUES_CAIXA"), 1);
        if (c.commitou && !c.checagemFalha) {
            EXPECT_TRUE(operador.texts().contains(Db::MensagemGravadaAposQueda(QString::fromUtf8("a atualização dos recebimentos em cheque"))))
                << operador.texts().join('|').toStdString();
        } else {
            EXPECT_TRUE(operador.last().startsWith(QString::fromUtf8("O cheque foi cadastrado, mas a lista de pagamentos da baixa não foi "
                                                                     "atualizada:")))
                << operador.last().toStdString();
            EXPECT_EQ(f->GradePagamentos->linhas(), c.commitou ? 1 : 0) << "the list is the server's";
            operador.clear();
            operador.onModal("TFCadCheq", [](QDialog& d) {
                d.show();
                QTest::mouseClick(static_cast<TFCadCheq&>(d).BBCancelar, Qt::LeftButton);
                return d.result();
            });
            tecla(Qt::Key_F3);
            if (c.checagemFalha)
                EXPECT_EQ(operador.texts().value(0),
                          Db::MensagemAnterior(QString::fromUtf8("a atualização dos recebimentos em cheque"), {}, c.commitou));
        }
        EXPECT_EQ(db.callsTo("SP_CADASTRO_CHEQUES_CAIXA").size(), 1u);
        EXPECT_GE(db.committed(kSincronizar), 1);
        ASSERT_EQ(f->GradePagamentos->linhas(), 1);
        EXPECT_EQ(f->GradePagamentos->linha(0).valor, Money(95));
        EXPECT_EQ(total("Recebido"), "95,00");
    }
}

TEST(CartaoParcelas, InstalmentsAddUpExactlyToTheAmount)
{
    struct Caso {
        const char* valor;
        int n;
        std::vector<const char*> partes;
    };
    const Caso casos[] = {
        {"100", 3, {"33.33", "33.33", "33.34"}},
        {"100", 1, {"100"}},
        {"10", 4, {"2.5", "2.5", "2.5", "2.5"}},
        {"0.05", 2, {"0.02", "0.03"}},
        {"200", 6, {"33.33", "33.33", "33.33", "33.33", "33.33", "33.35"}},
        {"50", 0, {"50"}},
    };
    for (const Caso& c : casos) {
        std::vector<QString> partes;
        for (const Money& m : CartaoParcelasDividir(Money::fromString(QString::fromLatin1(c.valor)), c.n)) partes.push_back(m.toSql());
        std::vector<QString> esperado;
        for (const char* p : c.partes) esperado.push_back(QString::fromLatin1(p));
        EXPECT_EQ(partes, esperado) << c.valor << " in " << c.n;
    }
}

TEST_F(Formas, CreditIsLimitedToTheFreeBalanceAsAReceiptButNotAsChange)
{
    pagamentos();
    // The customer's credit is 12.50: a first credit of 10 leaves 2.50.
    entrada("D", [](TFInfoPagto& i) {
        EXPECT_EQ(InfoPagto.InfoPagtoCreditoLimite, Money::fromString(u"12.5"));
        valorDigitar(i, "10");
    });
    tecla(Qt::Key_F5);
    EXPECT_EQ(BaixaSelect.BaixaCreditoUsado, Money(10));
    entrada("D", [](TFInfoPagto& i) {
        EXPECT_EQ(InfoPagto.InfoPagtoCreditoLimite, Money::fromString(u"2.5"));
        valorDigitar(i, "2,50");
    });
    tecla(Qt::Key_F5);
    EXPECT_EQ(BaixaSelect.BaixaCreditoUsado, Money::fromString(u"12.5"));
    // No free credit while something is still to receive: refused before the dialog.
    const auto dialogos = operador.dialogs().size();
    tecla(Qt::Key_F5);
    EXPECT_EQ(operador.last(), QString::fromUtf8("O Cliente não tem Saldo de Credito para esta operação!"));
    EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro);
    EXPECT_EQ(operador.dialogs().size(), dialogos);

    // Once the batch is overpaid, the change may be left as credit whatever the balance.
    db.on("SET @ATPAG='S'").row({"TROCO", "RECEBIDO", "PAR", "FORNON", "ATPAG", "ATTRO"}, {"0", "112.5", 3, QVariant(), "N", "N"});
    aVista("100");
    ASSERT_EQ(total("Troco"), "17,50");
    entrada("D", [](TFInfoPagto& i) {
        EXPECT_TRUE(i.RBTroco->isChecked());
        EXPECT_EQ(i.EditValor->text(), "17,50");
    });
    tecla(Qt::Key_F5);
    EXPECT_EQ(db.callsWith("INSERT INTO RECEB_TIT_TROCO(RECEBTIT,EMPCODIGO,PARCEL,FROPAG,VALPAR,NRODOC,BANCO,CONTA,OPCOD)VALUES(55,3,1,7,17.5,")
                  .size(),
              1u);
    ASSERT_EQ(f->GradeTrocos->linhas(), 1);
    EXPECT_EQ(f->GradeTrocos->linha(0).classe, "D");
    EXPECT_EQ(BaixaSelect.BaixaCreditoUsado, Money::fromString(u"12.5")) << "change is not credit used";
    EXPECT_EQ(f->focusWidget(), f->SBSalvar);
}

TEST_F(Formas, CommissionNeedsAPixKeyABalanceAndSomethingToReceive)
{
    pagamentos();
    EXPECT_TRUE(f->BBComissao->isVisible());
    EXPECT_EQ(f->Creditos->valor(QString::fromUtf8("Comissão")).toString(), "50,00 ");
    // Switch 376 without the customer's PIX key: refused, nothing opens.
    chave(376, "S");
    db.on("SELECT PIX_CHAVE from CLIENTE WHERE CLIECODIGO=11").row({"PIX_CHAVE"}, {"   "});
    f->BBComissao->click();
    EXPECT_EQ(operador.last(), QString::fromUtf8("Não e permitido o pagamento de comissão para indicador se informar os dados da Chave "
                                                 "PIX para recebimento entre no cadastro e informe os dados do PIX!"));
    EXPECT_TRUE(operador.dialogs().empty());

    db.on("SELECT PIX_CHAVE from CLIENTE WHERE CLIECODIGO=11").row({"PIX_CHAVE"}, {"jose@pix"});
    db.on("SET @ATPAG='S'").row({"TROCO", "RECEBIDO", "PAR", "FORNON", "ATPAG", "ATTRO"}, {"0", "50", 1, QVariant(), "N", "N"});
    entrada("S", [](TFInfoPagto& i) {
        EXPECT_EQ(InfoPagto.InfoPagtoValorPermitido, Money(95));
        EXPECT_EQ(InfoPagto.InfoPagtoComissaoSaldo, Money(50));
        valorDigitar(i, "30");
    });
    f->BBComissao->click();
    EXPECT_EQ(BaixaSelect.BaixaComissaoUsada, Money(30));
    EXPECT_EQ(BaixaSelect.BaixaComissaoForma, "10");
    EXPECT_EQ(f->Creditos->valor(QString::fromUtf8("Comissão baixada")).toString(), "30,00");
    // Pressed again it offers the commission entered before, to replace it.
    db.on("SET @ATPAG='S'").row({"TROCO", "RECEBIDO", "PAR", "FORNON", "ATPAG", "ATTRO"}, {"0", "30", 1, QVariant(), "S", "N"});
    entrada("S", [](TFInfoPagto& i) { EXPECT_EQ(i.EditValor->text(), "30,00"); });
    f->BBComissao->click();

    // Nothing left to receive: refused before the dialog.
    BaixaSelect.BaixaRecebido = Money(95);
    const auto dialogos = operador.dialogs().size();
    f->BBComissao->click();
    EXPECT_EQ(operador.last(), QString::fromUtf8("O pagamento já foi todo informado, caso queira baixa em comissão exclua o pagamento informado!"));
    BaixaSelect.BaixaComissaoSaldo = Money();
    f->BBComissao->click();
    EXPECT_EQ(operador.last(), QString::fromUtf8("Cliente não tem saldo de comissão a receber!"));
    EXPECT_EQ(operador.dialogs().size(), dialogos);
}

// A payment row whose answer was lost after it was written, before it, or
// with the read-back failing too: the row the form numbered is read back; the
// lists and the credit used are the server's; pressed again, one row stands.
TEST_F(Formas, APaymentRowWhoseAnswerWasLostIsReadBackAndWrittenOnce)
{
    struct Caso {
        const char* nome;
        Qt::Key tecla;
        const char* classe;
        const char* escrita;     // the row's insert (the first one for a card)
        bool commitou;
        bool conferenciaFalha;
        std::vector<QString> linhas;
    } casos[] = {
        {"credit, committed, answer lost", Qt::Key_F5, "D", "VALUES(55,3,1,7,10,null", true, false, {"10 CREDITO CLIENTE D 1"}},
        {"credit, dropped before commit", Qt::Key_F5, "D", "VALUES(55,3,1,7,10,null", false, false, {"10 CREDITO CLIENTE D 1"}},
        {"credit, committed, read-back fails", Qt::Key_F5, "D", "VALUES(55,3,1,7,10,null", true, true, {"10 CREDITO CLIENTE D 1"}},
        {"credit, dropped, read-back fails", Qt::Key_F5, "D", "VALUES(55,3,1,7,10,null", false, true, {"10 CREDITO CLIENTE D 1"}},
        {"card, committed, answer lost", Qt::Key_F2, "C", "VALUES(55,3,1,4,5,'A1',null", true, false,
         {"5 VISA C 1", "5 VISA C 2"}},
        {"card, dropped before commit", Qt::Key_F2, "C", "VALUES(55,3,1,4,5,'A1',null", false, false, {"5 VISA C 1", "5 VISA C 2"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Db::PendentesLimpar();
        f.reset();
        db.clearCalls();
        operador.clear();
        const QString escrita = QString::fromLatin1(c.escrita);
        const bool cartao = QString::fromLatin1(c.classe) == u"C";
        db.on("from RECEB_TIT_PAGAMENTO\nLeft Join").reply([this, escrita, cartao](const FakeCall&) {
            FakeAnswer a;
            a.columns = {"PARCEL", "VALPAR", "FORMPAGTIPO", "TITINT", "pix_status", "pix_txid", "FROPAG", "NRODOC"};
            if (db.committed(escrita)) {
                if (cartao) a.rows = {{1, "5", "VISA", "C", "", "", 4, "A1"}, {2, "5", "VISA", "C", "", "", 4, "A1"}};
                else a.rows = {{1, "10", "CREDITO CLIENTE", "D", "", "", 7, QVariant()}};
            }
            return a;
        });
        if (c.conferenciaFalha) db.on(kChecagemToken).dropped().once();
        if (c.commitou) db.on(escrita).lost().once();
        else db.on(escrita).dropped("HYT00").once();
        pagamentos();
        entrada(QString::fromLatin1(c.classe), [cartao](TFInfoPagto& i) {
            valorDigitar(i, "10");
            if (cartao) {
                QTest::keyClicks(i.EditDocumento, "A1");
                i.EditParcelas->setValue(2);
            }
        });
        tecla(c.tecla);
        if (!c.commitou) {
            // Nothing stands: the lists are the server's, and pressed again it is written once.
            EXPECT_EQ(f->GradePagamentos->linhas(), 0);
            EXPECT_TRUE(BaixaSelect.BaixaCreditoUsado.isZero());
            tecla(c.tecla);
        } else if (c.conferenciaFalha) {
            EXPECT_TRUE(operador.last().contains(QString::fromUtf8("não foi possível saber"))) << operador.last().toStdString();
        } else {
            EXPECT_EQ(operador.last(), QString::fromUtf8("A resposta do servidor se perdeu, mas a conferência no servidor mostra que o "
                                                         "recebimento foi gravado(a)."));
        }
        EXPECT_EQ(db.committed(escrita), 1);
        EXPECT_EQ(db.callsWith(escrita).size(), c.commitou ? 1u : 2u);
        std::vector<QString> linhas;
        for (int i = 0; i < f->GradePagamentos->linhas(); ++i) {
            const BaixaLinha l = f->GradePagamentos->linha(i);
            linhas.push_back(l.valor.toSql() + ' ' + l.forma + ' ' + l.classe + ' ' + QString::number(l.parcela));
        }
        EXPECT_EQ(linhas, c.linhas);
        EXPECT_EQ(BaixaSelect.BaixaCreditoUsado, cartao ? Money() : Money(10)) << "credit spent once";
    }
}

// The totals kept beside the rows (credit used, commission paid out,
// renegotiation and its title) are the rows': deleting one row of a class
// clears what that class carried and leaves the others.
TEST_F(Formas, DeletingARowUndoesWhatItsClassCreated)
{
    for (const char* classe : {"B", "R", "D", "S"}) {
        SCOPED_TRACE(classe);
        f.reset();
        db.clearCalls();
        pagamentos();
        const std::vector<BaixaLinha> linhas{{Money(10), "DEPOSITO", 1, "B", {}, {}, 9, {}},
                                             {Money(20), "RENEGOCIACAO", 2, "R", {}, {}, 11, "800"},
                                             {Money(25), "CREDITO CLIENTE", 3, "D", {}, {}, 7, {}},
                                             {Money(20), "COMISSAO", 4, "S", {}, {}, 10, {}}};
        int apagada = 0;
        for (const BaixaLinha& l : linhas) {
            f->GradePagamentos->incluir(l);
            if (l.classe == QLatin1String(classe)) apagada = l.parcela;
        }
        f->CreditosChequesSomar();
        EXPECT_EQ(BaixaSelect.BaixaRenegociacaoTitulo, "800");
        f->GradePagamentos->linhaDefinir(apagada - 1);
        operador.answer(true);
        tecla(Qt::Key_E, Qt::AltModifier);
        EXPECT_EQ(operador.questions().back(), "Deseja mesmo excluir este \"Recebimento\"?");
        const auto lote = db.callsWith("DELETE FROM RECEB_TIT_PAGAMENTO WHERE RECEBTIT=@COD AND EMPCODIGO=@EMP AND PARCEL=@PAR");
        ASSERT_EQ(lote.size(), 1u);
        EXPECT_EQ(lote[0].sql, PagamentoExcluirSql(55, 3, apagada, 800, false).join('\n'));
        ASSERT_EQ(f->GradePagamentos->linhas(), 3);
        const std::string c = classe;
        EXPECT_EQ(total("Recebido"), c == "D" ? "50,00" : c == "B" ? "65,00" : "55,00");
        EXPECT_EQ(BaixaSelect.BaixaRenegociacaoTitulo, c == "R" ? "0" : "800");
        EXPECT_EQ(BaixaSelect.BaixaRenegociado, c == "R" ? Money() : Money(20));
        EXPECT_EQ(BaixaSelect.BaixaCreditoUsado, c == "D" ? Money() : Money(25));
        EXPECT_EQ(BaixaSelect.BaixaComissaoUsada, c == "S" ? Money() : Money(20));
    }
}

// A delete of a payment or change row that fails leaves the lists as the
// server holds them; when that reload fails too, the rows last read stay,
// marked as not current, the operator is told, and F10 reads them again before
// its value check, which then takes the server's figures.
TEST_F(Formas, AFailedDeleteLeavesTheListsAsTheServerHoldsThem)
{
    for (const bool recargaFalha : {false, true}) {
        SCOPED_TRACE(recargaFalha ? "the reload fails too" : "reloaded");
        f.reset();
        db.clearCalls();
        operador.clear();
        pagamentos();
        f->PagamentoLinhaIncluir(Money(95), "CHEQUE", 1, "H");
        f->PagamentoLinhaIncluir(Money(20), "ESTA", 4, "A");
        f->CreditosChequesSomar();
        db.on("DELETE FROM RECEB_TIT_PAGAMENTO WHERE RECEBTIT=@COD").dropped("HYT00").once();
        if (recargaFalha) db.on("from RECEB_TIT_PAGAMENTO\nLeft Join").error("Sem conexao").once();
        f->GradePagamentos->linhaDefinir(1);
        operador.answer(true);
        tecla(Qt::Key_E, Qt::AltModifier);
        EXPECT_EQ(db.callsWith("from RECEB_TIT_PAGAMENTO\nLeft Join").size(), 1u) << "read again after the failed delete";
        if (recargaFalha) {
            // The rows last read stay, shown as not current, and the operator is told.
            ASSERT_EQ(f->GradePagamentos->linhas(), 2);
            EXPECT_EQ(f->GradePagamentos->property("atual"), false);
            EXPECT_TRUE(operador.texts().join('|').contains(
                QString::fromUtf8("As listas de pagamento e de troco não puderam ser relidas do servidor:\nSem conexao")))
                << operador.texts().join('|').toStdString();
            db.clearCalls();
            operador.clear();
            tecla(Qt::Key_F10);
            EXPECT_EQ(db.callsWith("from RECEB_TIT_PAGAMENTO\nLeft Join").size(), 1u) << "F10 reads the lists first";
            EXPECT_EQ(f->GradePagamentos->property("atual"), true);
        }
        // The server's row (95 in cheque) is what the screen and F10 go by.
        ASSERT_EQ(f->GradePagamentos->linhas(), 1);
        EXPECT_EQ(f->GradePagamentos->linha(0).forma, "CHEQUE");
        EXPECT_EQ(total("Recebido"), "95,00");
    }
}

// A payment row's delete with its answer lost: committed, dropped before its
// commit, or with its outcome check failing. The list is the server's and the
// operator is told; an unknown one is settled by the next payment, and a
// delete found done is never sent again.
TEST_F(Formas, APaymentRowsDeleteWhoseAnswerWasLostIsToldAndNeverSentBlind)
{
    const QString kExclusao = "DELETE FROM RECEB_TIT_PAGAMENTO WHERE RECEBTIT=@COD AND EMPCODIGO=@EMP AND PARCEL=@PAR";
    const QString oQue = QString::fromUtf8("a exclusão do recebimento");
    for (const PerdaToken& c : kPerdasToken) {
        SCOPED_TRACE(c.nome);
        recomecar();
        pagamentos();
        // The rows as the form last read them, and as the server holds them from now on.
        f->PagamentoLinhaIncluir(Money(75), "DINHEIRO", 1, "A");
        f->PagamentoLinhaIncluir(Money(20), "CREDITO CLIENTE", 2, "D");
        f->CreditosChequesSomar();
        linhasDoServidor([this, kExclusao] {
            std::vector<QVariantList> l{{1, "75", "DINHEIRO", "A", 1}};
            if (!db.committed(kExclusao)) l.push_back({2, "20", "CREDITO CLIENTE", "D", 7});
            return l;
        });
        if (c.commitou) db.on(kExclusao).lost().once();
        else db.on(kExclusao).dropped("HYT00").once();
        if (c.checagemFalha) db.on(kChecagemToken).dropped().once();
        f->GradePagamentos->linhaDefinir(1);
        operador.answer(true);
        tecla(Qt::Key_E, Qt::AltModifier);
        EXPECT_EQ(db.callsWith(kExclusao).size(), 1u);
        EXPECT_TRUE(operador.texts().join('\n').contains(c.mensagem(oQue))) << operador.texts().join('\n').toStdString();
        EXPECT_EQ(f->GradePagamentos->linhas(), c.commitou ? 1 : 2) << "the list is the server's";
        EXPECT_EQ(Db::HaPendente(BaixaLinhasRegistro(3, 55)), c.checagemFalha);
        if (!c.checagemFalha) continue;
        creditoAcerta(oQue, {}, c.commitou);
        EXPECT_FALSE(Db::HaPendente(BaixaLinhasRegistro(3, 55)));
        EXPECT_EQ(db.callsWith(kExclusao).size(), 1u) << "settled, not sent again";
    }
}

TEST_F(Formas, ARenegotiationClosedWithoutConfirmingDropsItsRow)
{
    pagamentos();
    BaixaSelect.BaixaRenegociacaoTitulo = "800";
    BaixaSelect.BaixaRenegociado = Money(95);
    operador.onModal("TFRenegociacao", [](QDialog&) {
        EXPECT_EQ(Renegociacao.RenegociacaoTitulo, "800");
        EXPECT_EQ(Renegociacao.RenegociacaoValor, Money(190)) << "what is still to receive plus the earlier renegotiation";
        Renegociacao.RenegociacaoTitulo = "800";   // the title the dialog deleted
        return QDialog::Rejected;
    });
    tecla(Qt::Key_F6);
    EXPECT_EQ(db.callsWith("DELETE FROM RECEB_TIT_PAGAMENTO WHERE RECEBTIT=@COD AND EMPCODIGO=@EMP AND FROPAG=@FROPAG").size(), 1u);
    EXPECT_EQ(BaixaSelect.BaixaRenegociacaoTitulo, "0");
    EXPECT_TRUE(BaixaSelect.BaixaRenegociado.isZero());

    // Without the right nothing opens.
    BaixaSelect.BaixaDireitoRenegociar = "N";
    const auto dialogos = operador.dialogs().size();
    tecla(Qt::Key_F6);
    EXPECT_EQ(operador.last(), QString::fromUtf8("Usuario sem premissão de reslisar renegociação!"));
    EXPECT_EQ(operador.dialogs().size(), dialogos);
}

// The renegotiation closed without confirming, its payment row's delete with
// its answer lost: committed, dropped before its commit, or with its outcome
// check failing. The list is the server's and the operator is told; an
// unknown one is settled by the batch's next payment before it is written.
TEST_F(Formas, ARenegotiationRowWhoseDeleteWasLostIsShownAsTheServerHoldsIt)
{
    const QString kExclusao = "DELETE FROM RECEB_TIT_PAGAMENTO WHERE RECEBTIT=@COD AND EMPCODIGO=@EMP AND FROPAG=@FROPAG";
    const QString oQue = QString::fromUtf8("a exclusão do recebimento da renegociação");
    for (const PerdaToken& c : kPerdasToken) {
        SCOPED_TRACE(c.nome);
        recomecar();
        linhasDoServidor([this, kExclusao] {
            std::vector<QVariantList> l;
            if (!db.committed(kExclusao)) l.push_back({1, "95", "RENEGOCIACAO", "R", 11});
            return l;
        });
        pagamentos();
        BaixaSelect.BaixaRenegociacaoTitulo = "800";
        BaixaSelect.BaixaRenegociado = Money(95);
        operador.onModal("TFRenegociacao", [](QDialog&) {
            Renegociacao.RenegociacaoTitulo = "800";   // the title the dialog deleted
            return QDialog::Rejected;
        });
        if (c.commitou) db.on(kExclusao).lost().once();
        else db.on(kExclusao).dropped("HYT00").once();
        if (c.checagemFalha) db.on(kChecagemToken).dropped().once();
        tecla(Qt::Key_F6);
        EXPECT_EQ(db.callsWith(kExclusao).size(), 1u);
        EXPECT_EQ(BaixaSelect.BaixaRenegociacaoTitulo, "0");
        EXPECT_TRUE(operador.texts().join('\n').contains(c.mensagem(oQue))) << operador.texts().join('\n').toStdString();
        EXPECT_EQ(f->GradePagamentos->linhas(), c.commitou ? 0 : 1) << "the list is the server's";
        EXPECT_EQ(Db::HaPendente(BaixaLinhasRegistro(3, 55)), c.checagemFalha);
        if (!c.checagemFalha) continue;
        creditoAcerta(oQue, QString::fromUtf8("título 800"), c.commitou);
        EXPECT_FALSE(Db::HaPendente(BaixaLinhasRegistro(3, 55)));
        EXPECT_EQ(db.callsWith(kExclusao).size(), 1u) << "settled, not sent again";
    }
}

TEST_F(Formas, PixChargeAndItsViewReloadThePaymentsWhenTheDialogChangedThem)
{
    pagamentos();
    operador.onModal("TFBaixaPIX", [](QDialog&) {
        EXPECT_EQ(BaixaPIX.PixChave, "chave@pix");
        EXPECT_EQ(BaixaPIX.PixFormaPagamento, "9");
        EXPECT_EQ(BaixaPIX.PixValor, Money(95));
        EXPECT_EQ(BaixaPIX.PixTipoLancamento, "2");
        EXPECT_EQ(BaixaPIX.PixLancamento, "55");
        EXPECT_EQ(BaixaPIX.PixEmpresa, "3");
        EXPECT_TRUE(BaixaPIX.PixTxId.isEmpty());
        BaixaPIX.PixAlterado = true;
        return QDialog::Accepted;
    });
    tecla(Qt::Key_F2, Qt::NoModifier);   // F2 is the card, not the PIX charge
    EXPECT_EQ(operador.dialogs().back(), "TFInfoPagto");
    db.on("from RECEB_TIT_PAGAMENTO\nLeft Join").rows({"PARCEL", "VALPAR", "FORMPAGTIPO", "TITINT", "pix_status", "pix_txid", "FROPAG", "NRODOC"},
                                                      {{1, "95", "PIX", "B", "N", "TX9", 9, QVariant()}});
    f->BBPix->click();
    ASSERT_EQ(f->GradePagamentos->linhas(), 1);
    EXPECT_EQ(f->GradePagamentos->linha(0).pixId, "TX9");
    EXPECT_EQ(total("Recebido"), "95,00");

    operador.onModal("TFBaixaPIX", [](QDialog&) {
        EXPECT_EQ(BaixaPIX.PixTxId, "TX9");
        EXPECT_EQ(BaixaPIX.PixValor, Money(95));
        EXPECT_TRUE(BaixaPIX.PixLancamento.isEmpty()) << "the view creates no charge";
        return QDialog::Rejected;
    });
    QTableView* t = f->GradePagamentos->tabela();
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, f->GradePagamentos->botaoRetangulo(0, BaixaLinhasGrade::PixId, 0).center());
    EXPECT_EQ(operador.dialogs().back(), "TFBaixaPIX");
}

// "Banco" with switch 110 writes the movement in its dialog; the payment row
// that points to it may then fail, or the movement's own outcome stay unknown
// when the dialog is closed. The settlement's cancel undoes that movement of
// the batch all the same, once the server says it is there; while it cannot
// tell, nothing is undone and the form stays.
TEST_F(Formas, TheCancelUndoesABankMovementNoPaymentRowPointsTo)
{
    struct Caso {
        const char* nome;
        bool linhaRecusada;       // the movement written, its payment row refused
        bool movimentoIncerto;    // the movement's answer lost, its read-back failing
        bool leituraFalhaDeNovo;  // ...and failing again at the cancel
    } casos[] = {
        {"payment row refused", true, false, false},
        {"movement unknown, read back at the cancel", false, true, false},
        {"movement unknown, read-back fails at the cancel", false, true, true},
    };
    const char* const kDesfazer = "DELETE FROM CAIXA_BANC WHERE TIPBAI='R' and CODBAI=55 and ((EMPCODIGO=3 AND CAIXBANC=321))";
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Db::PendentesLimpar();
        f.reset();
        db.clearCalls();
        operador.clear();
        InfoPagtoBancReiniciar();
        chave(110, "S");
        db.proc("SP_CAIXA_BANC").outputs({{"COD", 321}, {"CHE", "S"}, {"RES", ""}});
        if (c.movimentoIncerto) {
            db.proc("SP_CAIXA_BANC").outputs({{"COD", 321}, {"CHE", "S"}, {"RES", ""}}).lost().once();
            FakeRule& r = db.on(kChecagemToken).dropped();
            if (c.leituraFalhaDeNovo) r.then().dropped();
            r.once();
        }
        if (c.linhaRecusada) db.on("INSERT INTO RECEB_TIT_PAGAMENTO(").error("Violation of FOREIGN KEY constraint").once();
        operador.onModal("TFInfoPagtoBanc", [](QDialog& d) {
            auto& b = static_cast<TFInfoPagtoBanc&>(d);
            d.show();
            QTest::keyClicks(b.EditDocumento, "1234");
            QTest::keyClick(b.EditDocumento, Qt::Key_Return);
            // Left open by a failure: the operator gives up on it.
            if (d.isVisible()) QTest::mouseClick(b.BBCancelar, Qt::LeftButton);
            return d.result();
        });
        pagamentos();
        tecla(Qt::Key_F7);
        EXPECT_EQ(db.committed("SP_CAIXA_BANC"), 1);
        EXPECT_EQ(db.callsWith("INSERT INTO RECEB_TIT_PAGAMENTO(").size(), c.linhaRecusada ? 1u : 0u);

        operador.clear();
        operador.answer(true);
        tecla(Qt::Key_F11);
        const auto desfeito = db.callsWith("delete from TIT_REC_BAIXA_SIMULADA WHERE RECEBTIT=55");
        if (c.leituraFalhaDeNovo) {
            EXPECT_TRUE(desfeito.empty());
            EXPECT_TRUE(f->isVisible());
            EXPECT_TRUE(operador.last().startsWith(Db::MensagemAindaDesconhecido(QString::fromUtf8("o movimento bancário"))))
                << operador.last().toStdString();
            continue;
        }
        ASSERT_EQ(desfeito.size(), 1u);
        EXPECT_TRUE(desfeito[0].sql.contains(kDesfazer)) << desfeito[0].sql.toStdString();
        EXPECT_FALSE(f->isVisible());
    }
}

// Switch 110: the dialog writes movement 321, and the payment row that should
// hold it is refused. "Banco" again reopens 321 (no row holds it) and writes
// its row: one movement for one payment. Paid some other way instead, F10
// removes the movement no row holds before the finish; while a movement's
// outcome is unknown, F10 finishes nothing, and read back as written it is removed.
TEST_F(Formas, ABankMovementWhoseRowWasRefusedIsReopenedOrRemovedBeforeTheFinish)
{
    const char* const kSolto = "NOT EXISTS(SELECT 1 FROM RECEB_TIT_PAGAMENTO P WHERE P.RECEBTIT=55";
    const char* const kInsercao = "INSERT INTO RECEB_TIT_PAGAMENTO(RECEBTIT,EMPCODIGO,PARCEL,FROPAG,VALPAR,NRODOC,BANCO,CONTA,OPCOD,CAIBAN,EMPBAN)";
    const auto banco = [this] { bancoInformar(); };
    for (const bool reaberto : {true, false}) {
        SCOPED_TRACE(reaberto ? "Banco again" : "paid in cash, then F10");
        recomecar();
        InfoPagtoBancReiniciar();
        chave(110, "S");
        db.proc("SP_CAIXA_BANC").outputs({{"COD", 321}, {"CHE", "S"}, {"RES", ""}});
        // Movement 321 stands on the server while no payment row holds it.
        db.on(kSolto).reply([this, kInsercao](const FakeCall&) {
            FakeAnswer a;
            a.columns = kMovimentoColunas;
            if (db.committed("SP_CAIXA_BANC") && !db.committed(kInsercao)) a.rows = {{3, 237, "99-1", 321, "95", "1234", 21}};
            return a;
        });
        db.on(kInsercao).error("Violation of FOREIGN KEY constraint").once();
        linhasServidor({}, {});
        pagamentos();
        banco();
        EXPECT_TRUE(operador.last().contains("Violation of FOREIGN KEY constraint")) << operador.last().toStdString();
        EXPECT_EQ(db.committed("SP_CAIXA_BANC"), 1);
        EXPECT_EQ(BaixaSelect.BaixaMovimentos, (std::vector<std::pair<qint64, qint64>>{{3, 321}}));
        if (reaberto) {
            operador.clear();
            banco();
            const auto sp = db.callsTo("SP_CAIXA_BANC");
            ASSERT_EQ(sp.size(), 2u);
            EXPECT_EQ(sp[1].input("IAE").toString(), "A") << "the same movement, never a second one";
            EXPECT_EQ(sp[1].input("COD").toInt(), 321);
            const auto linhas = db.callsWith(kInsercao);
            ASSERT_EQ(linhas.size(), 2u);
            EXPECT_TRUE(linhas[1].contains("VALUES(55,3,1,9,95,'1234',237,'99-1',21,321,3)")) << linhas[1].sql.toStdString();
            EXPECT_EQ(db.committed(kInsercao), 1);
            continue;
        }
        // Paid in cash instead: F10 removes the movement no row holds, then finishes.
        db.on("SET @ATPAG='S'").row({"TROCO", "RECEBIDO", "PAR", "FORNON", "ATPAG", "ATTRO"}, {"0", "95", 1, QVariant(), "N", "N"});
        linhasServidor({{1, "95", "DINHEIRO", "A", 1}}, {});
        aVista("95");
        db.clearCalls();
        tecla(Qt::Key_F10);
        const auto remocao = db.callsWith("DELETE C FROM CAIXA_BANC C WHERE C.TIPBAI='R' AND C.CODBAI=55 AND ((C.EMPCODIGO=3 AND C.CAIXBANC=321))");
        ASSERT_EQ(remocao.size(), 1u);
        EXPECT_TRUE(remocao[0].contains(" AND NOT EXISTS(SELECT 1 FROM RECEB_TIT_TROCO T WHERE T.RECEBTIT=55 AND T.EMPCODIGO=3"));
        const auto todas = db.calls();
        const auto pos = [&](const QString& t) {
            return std::find_if(todas.begin(), todas.end(), [&](const FakeCall& c) { return c.contains(t) || c.procedure.contains(t); }) - todas.begin();
        };
        EXPECT_LT(pos("DELETE C FROM CAIXA_BANC C"), pos("SP_TITULO_REC_BLOCO_FIM"));
        EXPECT_EQ(f->result(), QDialog::Accepted);
    }

    // A movement whose outcome is unknown (lost, its read-back failing) stops F10.
    recomecar();
    InfoPagtoBancReiniciar();
    // The movement the procedure numbers 321 (its token keeps the number).
    db.proc("SP_CAIXA_BANC").outputs({{"COD", 321}, {"CHE", "S"}, {"RES", ""}}).lost().once();
    // The read-back fails at the write and at the first F10.
    db.on(kChecagemToken).dropped().then().dropped().once();
    linhasServidor({}, {});
    pagamentos();
    banco();
    ASSERT_TRUE(Db::HaPendente(MovimentoRegistro(3, "R", 55)));
    db.on("SET @ATPAG='S'").row({"TROCO", "RECEBIDO", "PAR", "FORNON", "ATPAG", "ATTRO"}, {"0", "95", 1, QVariant(), "N", "N"});
    linhasServidor({{1, "95", "DINHEIRO", "A", 1}}, {});
    aVista("95");
    operador.clear();
    tecla(Qt::Key_F10);
    EXPECT_TRUE(operador.last().startsWith(Db::MensagemAindaDesconhecido(QString::fromUtf8("o movimento bancário"))))
        << operador.last().toStdString();
    EXPECT_TRUE(db.callsTo("SP_TITULO_REC_BLOCO_FIM").empty());
    EXPECT_TRUE(f->isVisible());

    // Readable again, it was written: told, removed (no row holds it), then the finish.
    // Readable again: the server model answers it.
    operador.clear();
    tecla(Qt::Key_F10);
    EXPECT_EQ(operador.texts().value(0), Db::MensagemAnterior(QString::fromUtf8("o movimento bancário"), "documento 1234", true));
    EXPECT_EQ(db.callsWith("DELETE C FROM CAIXA_BANC C WHERE C.TIPBAI='R' AND C.CODBAI=55 AND ((C.EMPCODIGO=3 AND C.CAIXBANC=321))").size(), 1u);
    EXPECT_EQ(db.callsTo("SP_TITULO_REC_BLOCO_FIM").size(), 1u);
    EXPECT_EQ(f->result(), QDialog::Accepted);
}

// The delete of a movement no payment row holds, its answer lost: committed,
// dropped before its commit, or its outcome check failing. The finish goes on
// only when the server holds the delete; an unknown one stops it, told.
TEST_F(Formas, ALooseMovementsDeleteWhoseAnswerWasLostFinishesOnlyOnceDone)
{
    const QString kSolto = "NOT EXISTS(SELECT 1 FROM RECEB_TIT_PAGAMENTO P WHERE P.RECEBTIT=55";
    const QString kExclusao = "DELETE C FROM CAIXA_BANC C WHERE C.TIPBAI='R' AND C.CODBAI=55 AND ((C.EMPCODIGO=3 AND C.CAIXBANC=321))";
    const QString oQue = QString::fromUtf8("a exclusão do movimento bancário que nenhum pagamento contém");
    const QString kInsercao = "INSERT INTO RECEB_TIT_PAGAMENTO(RECEBTIT,EMPCODIGO,PARCEL,FROPAG,VALPAR,NRODOC,BANCO,CONTA,OPCOD,CAIBAN,EMPBAN)";
    for (const PerdaToken& c : kPerdasToken) {
        SCOPED_TRACE(c.nome);
        recomecar();
        InfoPagtoBancReiniciar();
        chave(110, "S");
        db.proc("SP_CAIXA_BANC").outputs({{"COD", 321}, {"CHE", "S"}, {"RES", ""}});
        db.on(kSolto).reply([this, kExclusao](const FakeCall&) {
            FakeAnswer a;
            a.columns = kMovimentoColunas;
            if (!db.committed(kExclusao)) a.rows = {{3, 237, "99-1", 321, "95", "1234", 21}};
            return a;
        });
        db.on(kInsercao).error("Violation of FOREIGN KEY constraint").once();
        linhasServidor({}, {});
        pagamentos();
        bancoInformar();
        ASSERT_EQ(BaixaSelect.BaixaMovimentos, (std::vector<std::pair<qint64, qint64>>{{3, 321}}));
        db.on("SET @ATPAG='S'").row({"TROCO", "RECEBIDO", "PAR", "FORNON", "ATPAG", "ATTRO"}, {"0", "95", 1, QVariant(), "N", "N"});
        linhasServidor({{1, "95", "DINHEIRO", "A", 1}}, {});
        aVista("95");
        if (c.commitou) db.on(kExclusao).lost().once();
        else db.on(kExclusao).dropped("HYT00").once();
        if (c.checagemFalha) db.on(kChecagemToken).dropped().once();
        db.clearCalls();
        operador.clear();
        tecla(Qt::Key_F10);
        EXPECT_EQ(db.callsWith(kExclusao).size(), 1u);
        EXPECT_TRUE(operador.texts().join('\n').contains(c.mensagem(oQue))) << operador.texts().join('\n').toStdString();
        const bool finalizada = c.commitou && !c.checagemFalha;
        EXPECT_EQ(db.callsTo("SP_TITULO_REC_BLOCO_FIM").size(), finalizada ? 1u : 0u);
        EXPECT_EQ(f->result(), finalizada ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(Db::HaPendente(BaixaLinhasRegistro(3, 55)), c.checagemFalha);
    }
}

// The commission paid out at the finish is the commission row the server
// holds: a "Comissão" row committed with its answer lost is paid out; one whose
// delete was committed with its answer lost is not.
TEST_F(Formas, TheCommissionPaidOutIsTheCommissionRowTheServerHolds)
{
    const char* const kComissao = "@FOR INT=10,";
    const char* const kExclusao = "SELECT @COD=55,@EMP=3,@PAR=2";
    // The batch's rows as the server holds them after what it committed.
    const auto linhas = [this, kComissao, kExclusao] {
        std::vector<QVariantList> l;
        if (db.committed("@VPAR NUMERIC(12,2)=95")) l.push_back({1, "95", "DINHEIRO", "A", 1});
        else if (db.committed("@VPAR NUMERIC(12,2)=45")) l.push_back({1, "45", "DINHEIRO", "A", 1});
        if (db.committed(kComissao) && !db.committed(kExclusao)) l.push_back({2, "50", "COMISSAO", "S", 10});
        return l;
    };
    for (const bool excluida : {false, true}) {
        SCOPED_TRACE(excluida ? "its delete committed, the answer lost" : "written, the answer lost");
        recomecar();
        linhasDoServidor(linhas);
        db.on("SET @ATPAG='S'").reply([](const FakeCall& c) {
            FakeAnswer a;
            a.columns = {"TROCO", "RECEBIDO", "PAR", "FORNON", "ATPAG", "ATTRO"};
            a.rows = {{"0", "0", c.contains("@FOR INT=10,") ? 2 : 1, QVariant(), c.contains("@VPAR NUMERIC(12,2)=95") ? "S" : "N", "N"}};
            return a;
        });
        db.on("EXEC SP_COMISSAO_INICADOR_BAIXA_JSON").row({"CODCOM"}, {32});
        if (!excluida) db.on(kComissao).lost().once();
        pagamentos();
        entrada("S", [](TFInfoPagto& i) { EXPECT_EQ(i.EditValor->text(), "50,00"); });
        f->BBComissao->click();
        EXPECT_EQ(db.committed(kComissao), 1);
        EXPECT_EQ(BaixaSelect.BaixaComissaoUsada, Money(50));
        EXPECT_EQ(f->Creditos->valor(QString::fromUtf8("Comissão baixada")).toString(), "50,00");
        if (excluida) {
            db.on(kExclusao).lost().once();
            ASSERT_EQ(f->GradePagamentos->linha(0).classe, "S");
            f->GradePagamentos->linhaDefinir(0);
            operador.answer(true);
            tecla(Qt::Key_E, Qt::AltModifier);
            EXPECT_EQ(db.committed(kExclusao), 1);
            EXPECT_TRUE(BaixaSelect.BaixaComissaoUsada.isZero()) << "no commission without its row";
            EXPECT_EQ(f->Creditos->valor(QString::fromUtf8("Comissão baixada")).toString(), "0,00");
        }
        aVista(excluida ? "95" : "45");
        // The server's log stays: what it holds is what it committed.
        tecla(Qt::Key_F10);
        EXPECT_EQ(f->result(), QDialog::Accepted) << operador.texts().join('|').toStdString();
        const auto payout = db.callsWith("EXEC SP_COMISSAO_INICADOR_BAIXA_JSON");
        ASSERT_EQ(payout.size(), excluida ? 0u : 1u);
        if (!excluida) EXPECT_TRUE(payout[0].contains("\"pagfor\": 10,\r    \"pagval\": 50")) << payout[0].sql.toStdString();
    }
}

// "A vista" committed with its answer lost, its read-back and the reload of
// the lists failing too: the outcome stays with the batch and the lists are
// marked. The next payment reads it back first (told in its own words), reads
// the lists again and takes the next number: one row per payment number.
TEST_F(Formas, ACashPaymentOfUnknownOutcomeIsReadBackBeforeTheNextPaymentIsNumbered)
{
    const char* const kDinheiro = "@FOR INT=1,";
    const char* const kCredito = "VALUES(55,3,2,7,10,null";
    const auto linhas = [this, kDinheiro, kCredito] {
        std::vector<QVariantList> l;
        if (db.committed(kDinheiro)) l.push_back({1, "50", "DINHEIRO", "A", 1});
        if (db.committed(kCredito)) l.push_back({2, "10", "CREDITO CLIENTE", "D", 7});
        return l;
    };
    linhasDoServidor(linhas);
    pagamentos();
    db.on(kDinheiro).lost().once();
    db.on(kChecagemToken).dropped().once();
    db.on("from RECEB_TIT_PAGAMENTO\nLeft Join").error("Sem conexao").once();
    aVista("50");
    EXPECT_TRUE(Db::HaPendente(BaixaLinhasRegistro(3, 55)));
    EXPECT_EQ(f->GradePagamentos->property("atual"), false) << "the lists are marked as not current";
    EXPECT_EQ(f->GradePagamentos->linhas(), 0);

    operador.clear();
    entrada("D", [](TFInfoPagto& i) {
        EXPECT_EQ(i.EditValor->text(), "45,00") << "what the server holds is already received";
        valorDigitar(i, "10");
    });
    tecla(Qt::Key_F5);
    EXPECT_EQ(operador.texts().value(0), Db::MensagemAnterior("o recebimento", QString::fromUtf8("R$ 50,00"), true));
    EXPECT_FALSE(Db::HaPendente(BaixaLinhasRegistro(3, 55)));
    EXPECT_EQ(db.callsWith(kCredito).size(), 1u) << "the credit takes number 2";
    EXPECT_TRUE(db.callsWith("VALUES(55,3,1,7,").empty());
    ASSERT_EQ(f->GradePagamentos->linhas(), 2);
    EXPECT_EQ(f->GradePagamentos->property("atual"), true);
    EXPECT_EQ(total("Recebido"), "60,00");
    EXPECT_EQ(db.committed(kDinheiro), 1);
}

// Switch 110, "Banco" on a batch whose payment row holds movement 321: the
// movement is altered in its own account (of company 2, which the account list
// does not show) and so is the row that holds it, keyed on the movement,
// whatever form is chosen now; no second row.
TEST_F(Formas, ChangingABankPaymentUpdatesTheRowThatHoldsItsMovement)
{
    chave(110, "S");
    db.on("TITINT='B' order by FORMPAGTIPO").rows({"FORMPAG", "FORMPAGTIPO", "TITINT", "OPFBAN"}, {{9, "DEPOSITO", "B", 21}, {12, "PIX", "B", 22}});
    // Movement 321 stands in its account as the dialog reads it.
    baixa_servidor::Movimento321Modelar(*servidor, "80", "5555", 21);
    db.on("JOIN RECEB_TIT_PAGAMENTO L ON L.RECEBTIT=55 AND L.EMPCODIGO=3 AND L.CAIBAN=C.CAIXBANC AND L.EMPBAN=C.EMPCODIGO WHERE "
          "C.CODBAI=55 AND C.TIPBAI='R' AND C.CAIXBANC=321")
        .row(kMovimentoColunas + QStringList{"FROPAG", "VALPAR", "NRODOC", "OPCOD"}, {2, 237, "99-1", 321, "80", "5555", 21, 9, "80", "5555", 21});
    db.proc("SP_CAIXA_BANC").outputs({{"COD", 321}, {"CHE", "S"}, {"RES", ""}});
    linhasServidor({{1, "80", "DEPOSITO", "B", 9, "5555"}}, {});
    pagamentos();
    InfoPagtoBanc.InfoPagtoBancMovimento = 321;
    operador.onModal("TFInfoPagtoBanc", [](QDialog& d) {
        auto& b = static_cast<TFInfoPagtoBanc&>(d);
        d.show();
        EXPECT_EQ(InfoPagtoBanc.InfoPagtoBancLinha, "P");
        b.cbForma->setCurrentText("PIX");
        b.EditValor->selectAll();
        QTest::keyClicks(b.EditValor, "95");
        QTest::keyClick(b.EditDocumento, Qt::Key_Return);
        return d.result();
    });
    linhasServidor({{1, "95", "PIX", "B", 12, "5555"}}, {});
    tecla(Qt::Key_F7);
    EXPECT_TRUE(operador.texts().isEmpty()) << operador.last().toStdString();
    EXPECT_EQ(db.callsTo("SP_CAIXA_BANC").at(0).input("IAE").toString(), "A");
    EXPECT_EQ(db.callsWith("UPDATE RECEB_TIT_PAGAMENTO SET FROPAG=12,VALPAR=95,NRODOC='5555',OPCOD=22 WHERE RECEBTIT=55 and "
                           "EMPCODIGO=3 AND CAIBAN=321 AND EMPBAN=2")
                  .size(),
              1u);
    // Both go only over what the dialog read: the movement and the row that holds it.
    const FakeCall movimento = db.callsTo("SP_CAIXA_BANC").at(0), linha = db.callsWith("UPDATE RECEB_TIT_PAGAMENTO SET FROPAG=").at(0);
    for (const FakeCall& c : {movimento, linha})
        for (const char* lido : {"FROPAG<>9)", "VALPAR<>80)", "NRODOC<>'5555')", "OPCOD<>21)"})
            EXPECT_TRUE(c.contains(QLatin1String(lido))) << lido << "\n" << c.sql.toStdString();
    for (const char* lido : {"CAIXBANCVALOR<>80)", "CAIXBANCNUMOP<>'5555')", "OPFINANC<>21)"})
        EXPECT_TRUE(movimento.contains(QLatin1String(lido))) << lido << "\n" << movimento.sql.toStdString();
    EXPECT_TRUE(db.callsWith("INSERT INTO RECEB_TIT_PAGAMENTO(").empty());
    ASSERT_EQ(f->GradePagamentos->linhas(), 1);
    EXPECT_EQ(f->GradePagamentos->linha(0).forma, "PIX");
    EXPECT_EQ(total("Recebido"), "95,00");
}

// The lists read again after a PIX charge, a renegotiation or a cash payment
// that replaced another: a read that fails is told, the rows last read stay
// marked as not current, and the next action reads them first.
TEST_F(Formas, AReloadThatFailsAfterAWriteMarksTheListsNotCurrent)
{
    struct Caso {
        const char* nome;
        std::function<void(Formas&)> agir;
    };
    const Caso casos[] = {
        {"PIX charge",
         [](Formas& t) {
             t.operador.onModal("TFBaixaPIX", [](QDialog&) {
                 BaixaPIX.PixAlterado = true;
                 return QDialog::Accepted;
             });
             t.f->BBPix->click();
         }},
        {"renegotiation",
         [](Formas& t) {
             t.operador.onModal("TFRenegociacao", [](QDialog&) {
                 Renegociacao.RenegociacaoConfirmou = true;
                 Renegociacao.RenegociacaoTitulo = "800";
                 Renegociacao.RenegociacaoValor = Money(95);
                 return QDialog::Accepted;
             });
             t.tecla(Qt::Key_F6);
         }},
        {"cash replacing the cash payment",
         [](Formas& t) {
             t.db.on("SET @ATPAG='S'").row({"TROCO", "RECEBIDO", "PAR", "FORNON", "ATPAG", "ATTRO"}, {"0", "95", 1, QVariant(), "S", "N"});
             t.aVista("95");
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        recomecar();
        pagamentos();
        db.on("from RECEB_TIT_PAGAMENTO\nLeft Join").error("Sem conexao").once();
        c.agir(*this);
        EXPECT_EQ(f->GradePagamentos->property("atual"), false);
        EXPECT_TRUE(operador.last().startsWith(QString::fromUtf8("As listas de pagamento e de troco não puderam ser relidas do servidor:\n"
                                                                 "Sem conexao")))
            << operador.last().toStdString();
        const auto lidas = db.callsWith("from RECEB_TIT_PAGAMENTO\nLeft Join").size();
        entrada("D", [](TFInfoPagto& i) { valorDigitar(i, "1"); });
        tecla(Qt::Key_F5);
        EXPECT_EQ(db.callsWith("from RECEB_TIT_PAGAMENTO\nLeft Join").size(), lidas + 1) << "read again before the next payment";
        EXPECT_EQ(f->GradePagamentos->property("atual"), true);
    }
}

// A cash payment of unknown outcome at "Cancelar (F11)": while it cannot be
// read back nothing is undone and the form stays; read back, the operator is
// told and the batch is undone.
TEST_F(Formas, TheUndoReadsBackARowOfUnknownOutcomeFirst)
{
    linhasDoServidor([this] {
        std::vector<QVariantList> l;
        if (db.committed("@FOR INT=1,")) l.push_back({1, "50", "DINHEIRO", "A", 1});
        return l;
    });
    pagamentos();
    db.on("@FOR INT=1,").lost().once();
    db.on(kChecagemToken).dropped().once();
    aVista("50");
    ASSERT_TRUE(Db::HaPendente(BaixaLinhasRegistro(3, 55)));
    db.on(kChecagemToken).dropped().once();
    operador.clear();
    operador.answer(true);
    tecla(Qt::Key_F11);
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(operador.last().endsWith(QString::fromUtf8("\nNada foi desfeito."))) << operador.last().toStdString();
    EXPECT_TRUE(db.callsWith("delete from TIT_REC_BAIXA_SIMULADA WHERE RECEBTIT=55").empty());

    operador.clear();
    operador.answer(true);
    tecla(Qt::Key_F11);
    EXPECT_TRUE(operador.texts().contains(Db::MensagemAnterior("o recebimento", QString::fromUtf8("R$ 50,00"), true)))
        << operador.texts().join('|').toStdString();
    EXPECT_EQ(db.callsWith("delete from TIT_REC_BAIXA_SIMULADA WHERE RECEBTIT=55").size(), 1u);
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(Db::HaPendente(BaixaLinhasRegistro(3, 55)));
}

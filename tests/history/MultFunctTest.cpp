// The sale actions dialog: its statements, and the real dialog against the
// fake database as the operator uses it.
#include "core/PassosDevidos.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "customers/UPesqClie.h"
#include "history/UMultFunct.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/PdfTexto.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ServidorModelo.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/SegundaExibicao.h"
#include "tests/support/Varredura.h"
#include "tests/support/VarreduraParada.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>
#include <set>
#include <utility>
#include <gtest/gtest.h>
#include <iostream>

namespace {

// A write of the dialog as one batch and one transaction.
QString lote(const QString& sql) { return "SET XACT_ABORT ON\nBEGIN TRANSACTION\n" + sql + "\nCOMMIT TRANSACTION"; }

TEST(MultFunctSql, TheComposedStatementsQuoteEveryTextAndWriteNumbersAsNumbers)
{
    MultFunctAlteracao a;
    a.empresa = 4;
    a.empresaSessao = 2;
    a.pedido = 1501;
    a.codigo = 77;
    a.nome = "D'ÁVILA";
    a.anterior = "O'NEIL";
    a.usuario = 9;
    a.referencia = "'; drop table SAIDA --";
    a.jurc = "S";
    a.proind = "N";
    const QString ind = MultFunctIndicadorSql(a);
    EXPECT_TRUE(ind.startsWith("Update SAIDA Set VENDEXTR=77,COMISSIND=dbo.FN_COMISS_INDICADO(EMPCODIGO,PEDIDO,77,'S','N',PCOMISS) "
                               "FROM CLIENTE I Where I.CLIECODIGO=77 AND EMPCODIGO=4 and PEDIDO=1501\n"));
    EXPECT_FALSE(ind.contains("CODINDICADOR"));   // the returned items only when ticked
    EXPECT_TRUE(ind.contains("FN_COMISS_INDICADO_DEV(S.EMPCODIGO,s.PEDIDO,PRODUTO,ITEMD,77,'S','N',PCOMISS)"));
    EXPECT_TRUE(ind.endsWith("\nexec sp_log_sistema 4,94,9,2,1501,'''; drop table SAIDA --','Alterar Indicador de O''NEIL para D''ÁVILA'"));

    a.codigo = 0;
    a.anterior = " ";
    a.devolvidos = true;
    const QString sem = MultFunctIndicadorSql(a);
    EXPECT_TRUE(sem.startsWith("Update SAIDA Set VENDEXTR=null,COMISSIND=0 Where EMPCODIGO=4 and PEDIDO=1501\n"
                               "Update SAIDA_PROD_ENT Set CODINDICADOR=null,COMISSINDVAL=0 Where EMPCODIGO=4 and PEDIDO=1501\n"));
    EXPECT_TRUE(sem.endsWith(",1,1501,'''; drop table SAIDA --','Adicionar Indicador D''ÁVILA'"));

    a.codigo = 5;
    a.anterior = "JOSE";
    a.nome = "ANA";
    a.referencia = "10";
    EXPECT_EQ(MultFunctVendedorSql(a), "Update SAIDA Set VENDEDOR=5 Where EMPCODIGO=2 and PEDIDO=1501\n"
                                       "Update SAIDA_PROD Set VENDCOD=5 Where EMPCODIGO=2 and PEDIDO=1501\n"
                                       "Update SAIDA_PROD_ENT Set VENDCOD=5 Where EMPCODIGO=2 and PEDIDO=1501\n"
                                       "exec sp_log_sistema 4,94,9,2,1501,'10','Alterar vendedor de JOSE para ANA'");

    struct Caso {
        QString obtido, esperado;
    };
    const Caso casos[] = {
        {MultFunctTransferirSql("TEE", 2, 88, 3, 9), "EXEC SP_ENTRADA_TRANSF_LOJA 2,88,3"},
        {MultFunctTransferirSql("TEV", 2, 88, 3, 9), "EXEC SP_VENDA_TRANSF_LOJA 2,88,3"},
        {MultFunctTransferirSql("TTPE", 2, 88, 3, 9), "exec SP_TIT_PAG_ALTERAR_LOJA 2,88,3,9"},
        {MultFunctClienteSql("Clie", 42, 2, 1501), "Update SAIDA Set CLIEFAT=42,CLIECODIGO=42,DESCCLIE='' Where EMPCODIGO=2 and PEDIDO=1501"},
        {MultFunctClienteSql("CliCod", 42, 2, 1501), "Update SAIDA Set CLIECODIGO=42,CLIEFAT=42 Where EMPCODIGO=2 and PEDIDO=1501\n"
                                                     "UPDATE LIBERACAO_PROCESSOS SET CADCLI=42 WHERE TIPMOV=1 AND EMPCOD=2 AND CODMOV=1501"},
        // The record as the dialog opened on it, in the write's own batch; no seller is NULL or 0.
        {MultFunctCondicaoSql("AltVend", 2, 1501, 4),
         "IF NOT EXISTS(SELECT 1 FROM SAIDA WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=2 AND PEDIDO=1501 AND CANCELADO='N' AND VENDEDOR=4) "
         "THROW 51918,'DOCUMENTO_ALTERADO',1;"},
        {MultFunctCondicaoSql("VendExt", 3, 1501, 0),
         "IF NOT EXISTS(SELECT 1 FROM SAIDA WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=3 AND PEDIDO=1501 AND CANCELADO='N') "
         "THROW 51918,'DOCUMENTO_ALTERADO',1;\n"
         "IF EXISTS(SELECT 1 FROM SAIDA WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=3 AND PEDIDO=1501 AND VENDEXTR<>0) "
         "THROW 51918,'DOCUMENTO_ALTERADO',1;"},
        {MultFunctCondicaoSql("CliCod", 2, 1501, 7),
         "IF NOT EXISTS(SELECT 1 FROM SAIDA WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=2 AND PEDIDO=1501 AND FATSN='N' AND CANCELADO='N') "
         "THROW 51918,'DOCUMENTO_ALTERADO',1;"},
        {MultFunctCondicaoSql("TEV", 2, 88, 0),
         "IF NOT EXISTS(SELECT 1 FROM SAIDA WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=2 AND PEDIDO=88 AND FATSN='N' AND CANCELADO='N') "
         "THROW 51918,'DOCUMENTO_ALTERADO',1;"},
        {MultFunctCondicaoSql("TEE", 2, 88, 0),
         "IF NOT EXISTS(SELECT 1 FROM ENTRADA WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=2 AND ORDCOMP=88) THROW 51918,'DOCUMENTO_ALTERADO',1;"},
        {MultFunctCondicaoSql("TTPE", 2, 88, 0),
         "IF NOT EXISTS(SELECT 1 FROM TIT_PAGAR WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=2 AND CODIGO=88) THROW 51918,'DOCUMENTO_ALTERADO',1;"},
        {MultFunctCondicaoSql("LIBDEL", 2, 1501, 0),
         "IF NOT EXISTS(SELECT 1 FROM SAIDA WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=2 AND PEDIDO=1501) THROW 51918,'DOCUMENTO_ALTERADO',1;"},
        {MultFunctVendedorProdutoCondicaoSql(2, 1501, false, 700, 0),
         "IF NOT EXISTS(SELECT 1 FROM SAIDA WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=2 AND PEDIDO=1501 AND CANCELADO='N') "
         "THROW 51918,'DOCUMENTO_ALTERADO',1;\n"
         "IF EXISTS(SELECT 1 FROM SAIDA_PROD_ENT WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=2 AND PEDIDO=1501 AND PRODUTO=700 AND VENDCOD<>0) "
         "THROW 51918,'DOCUMENTO_ALTERADO',1;"},
        {MultFunctObservacaoVendaCondicaoSql(2, 1501, "D'Ávila"),
         "IF NOT EXISTS(SELECT 1 FROM SAIDA WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=2 AND PEDIDO=1501 AND SAIDOBS='D''Ávila') "
         "THROW 51918,'DOCUMENTO_ALTERADO',1;"},
        {MultFunctObservacaoVendaCondicaoSql(2, 1501, ""),
         "IF EXISTS(SELECT 1 FROM SAIDA WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=2 AND PEDIDO=1501 AND SAIDOBS<>'') THROW 51918,'DOCUMENTO_ALTERADO',1;"},
        {MultFunctVendedorProdutoSql(2, 1501, 5, true, 3), "Update SAIDA_PROD Set VENDCOD=5 Where EMPCODIGO=2 and PEDIDO=1501 AND ITEM=3"},
        {MultFunctVendedorProdutoSql(2, 1501, 5, false, 700), "Update SAIDA_PROD_ENT Set VENDCOD=5 Where EMPCODIGO=2 and PEDIDO=1501 AND PRODUTO=700"},
        {MultFunctObservacaoSql(2, 1501, "Ligar p/ D'Ávila", {}),
         "DECLARE @EMP INT=2,@PED INT=1501\n"
         "IF EXISTS(SELECT 1 FROM SAIDA_OBS WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=2 AND PEDIDO=1501 AND CODIGO=1) THROW 51917,'OBSERVACAO_ALTERADA',1;\n"
         "IF EXISTS(SELECT 1 FROM SAIDA_OBS WITH (UPDLOCK,HOLDLOCK) Where EMPCODIGO=@EMP and PEDIDO=@PED and CODIGO=1)\n"
         "Update SAIDA_OBS Set OBSERV1='Ligar p/ D''Ávila' Where EMPCODIGO=@EMP and PEDIDO=@PED and CODIGO=1\nELSE\n"
         "Insert Into SAIDA_OBS (PEDIDO,EMPCODIGO,CODIGO,OBSERV1)Values(@PED,@EMP,1,'Ligar p/ D''Ávila')\n"
         "Update SAIDA Set STOBS='S' Where EMPCODIGO=@EMP and PEDIDO=@PED"},
        {MultFunctObservacaoSql(2, 1501, "", {true, false, "O'Neil"}),
         "DECLARE @EMP INT=2,@PED INT=1501\n"
         "IF NOT EXISTS(SELECT 1 FROM SAIDA_OBS WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=2 AND PEDIDO=1501 AND CODIGO=1 AND OBSERV1='O''Neil') "
         "THROW 51917,'OBSERVACAO_ALTERADA',1;\n"
         "delete from SAIDA_OBS Where EMPCODIGO=@EMP and PEDIDO=@PED and CODIGO=1\n"
         "Update SAIDA Set STOBS='N' Where EMPCODIGO=@EMP and PEDIDO=@PED"},
        // A row whose text is NULL is the row read, not a row missing.
        {MultFunctObservacaoSql(2, 1501, "", {true, true, {}}).section('\n', 1, 1),
         "IF NOT EXISTS(SELECT 1 FROM SAIDA_OBS WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=2 AND PEDIDO=1501 AND CODIGO=1 AND OBSERV1 IS NULL) "
         "THROW 51917,'OBSERVACAO_ALTERADA',1;"},
        {MultFunctLiberarSql(1501, 4, 9, "'; drop table X --"),
         "Insert into SAIDA_LIBERAR_EXCLUIR(PEDIDO,EMPCODIGO,USUCOD,DATALIB,MOTIVO)Values(1501,4,9,getdate(),'''; drop table X --')"},
        {MultFunctCotacaoConfirmadosSql(31, 4),
         "Select FORNCODIGO From FORNECEDOR Where ATIVOSN='S' and CONFSN='S' and exists(SELECT CODCOT FROM COTACAO_PRODUTO_FORNECEDOR "
         "WHERE CODCOT = 31 and EMPCODIGO = 4 and CODFOR = FORNCODIGO and COMPSN = 'S' and CODENT IS NULL)"},
    };
    for (const Caso& c : casos) EXPECT_EQ(c.obtido, c.esperado);
}

class MultFunctTela : public ::testing::Test {
protected:
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    std::unique_ptr<TFMultFunct> f;
    QTemporaryDir pasta;
    ServidorModelo servidor{db};
    int checagensFalhando = 0;

    void SetUp() override
    {
        DM1 = &dm;
        SessaoReiniciar();
        MultFunctReiniciar();
        PesqClieReiniciar();
        Sessao.EmpresaCodigo = 2;
        Sessao.UsuarioCodigo = 9;
        db.on("FROM PARAMPROG").row({"IMPEXCVENDSN"}, {"N"});
        db.on("From CLIENTE Where CLIESITUACAO<>'E'").rows({"CLIENOME"});
        db.on("From CLIENTE Where CLIESITUACAO<>'E' and CLIECODIGO=42").row({"CLIENOME"}, {"MARIA D'ÁVILA"});
        // The sale's cancellation mark as the server holds it: set by a committed VENDA_DELETE.
        db.on("CANCELADO FROM SAIDA WHERE").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"CANCELADO"};
            a.rows.push_back({db.committed("VENDA_DELETE") > 0 ? "S" : "N"});
            return a;
        });
        // The company's credit entries: the highest is 30, a new one is read back above it.
        servidor.tabela("CLIENTE_CRED_DEB", {"CODCRED", "EMPCODIGO", "CLIECODIGO", "TIPLAC", "VALCRE", "VALDEB"}, "CODCRED",
                        {{{"CODCRED", 30}, {"EMPCODIGO", 3}, {"CLIECODIGO", 7}, {"TIPLAC", "C"}, {"VALCRE", 5.0}, {"VALDEB", 0.0}}});
        servidor.escrita("SP_CREDITO_CLIENTE_INCLUIR", [](ServidorModelo::Tabelas& t, const FakeCall& k) {
            const bool credito = k.input("TIP").toInt() == 0;
            const QVariant valor = Money::fromVariant(k.input("VAL")).toDouble();
            if (k.input("COD").toInt() == 0)
                t["CLIENTE_CRED_DEB"].inserir({{"EMPCODIGO", k.input("EMP")}, {"CLIECODIGO", k.input("CLI")}, {"TIPLAC", credito ? "C" : "D"},
                                               {credito ? "VALCRE" : "VALDEB", valor}});
        });
        // A lost write's outcome checks fail while `checagensFalhando` counts.
        db.intercept([this](const FakeCall& k, FakeAnswer& a) {
            if (checagensFalhando <= 0 || !k.contains(kChecagemToken)) return;
            --checagensFalhando;
            a = FakeAnswer{};
            a.linkState = QStringLiteral("08S01");
        });
        // The sale as the server holds it before a change of seller or indicator: someone else's.
        db.on("isnull(VENDEDOR,0) V").row({"V", "I", "D"}, {0, 1, 1});
        db.on("isnull(VENDEXTR,0) V").row({"V", "C", "D"}, {0, 0, 1});
    }
    void TearDown() override
    {
        f.reset();
        DM1 = nullptr;
    }
    void abrir(const QString& modo, const QString& pedido = "1501")
    {
        MultFunct.MultFunctModo = modo;
        MultFunct.MultFunctPedido = pedido;
        MultFunct.MultFunctTipoNome = "VENDA";
        f = std::make_unique<TFMultFunct>();
        f->show();
    }
    template <class T>
    T* w(const char* nome)
    {
        return f->findChild<T*>(QLatin1String(nome));
    }
    void confirmar() { w<QPushButton>("SBSalvar")->click(); }
    // The sales' internal observations as the server holds them (sales 1501
    // and 1502 of company 2, none yet); the batch as the server runs it: where
    // it asks, the row that stands is updated, else a row is inserted.
    void observacaoModelar()
    {
        using T = ServidorModelo::Tabelas;
        servidor.tabela("SAIDA_OBS", {"EMPCODIGO", "PEDIDO", "CODIGO", "OBSERV1"});
        servidor.tabela("SAIDA", {"EMPCODIGO", "PEDIDO", "STOBS"}, {},
                        {{{"EMPCODIGO", 2}, {"PEDIDO", 1501}, {"STOBS", "N"}}, {{"EMPCODIGO", 2}, {"PEDIDO", 1502}, {"STOBS", "N"}}});
        // The batch's condition (its THROW) is the server model's to check.
        servidor.escrita("Insert Into SAIDA_OBS (PEDIDO", [](T& t, const FakeCall& c) {
            const qint64 ped = venda(c);
            QString texto = QRegularExpression("Values\\(@PED,@EMP,1,'((?:[^']|'')*)'\\)").match(c.sql).captured(1);
            texto.replace("''", "'");
            auto daVenda = [ped](const QVariantMap& l) { return l.value("PEDIDO").toLongLong() == ped; };
            if (t["SAIDA_OBS"].alterar(daVenda, {{"OBSERV1", texto}}) == 0)
                t["SAIDA_OBS"].inserir({{"EMPCODIGO", 2}, {"PEDIDO", ped}, {"CODIGO", 1}, {"OBSERV1", texto}});
            t["SAIDA"].alterar(daVenda, {{"STOBS", "S"}});
        });
        servidor.linhas("OBSERV1\nFrom SAIDA_OBS", "SAIDA_OBS", {"OBSERV1"},
                        [](const QVariantMap& l, const FakeCall& c) { return l.value("PEDIDO") == c.binds.value(0); });
    }
    static qint64 venda(const FakeCall& c) { return QRegularExpression("@PED INT=(\\d+)").match(c.sql).captured(1).toLongLong(); }
    static QStringList observacoes(const ServidorModelo& s, qint64 ped)
    {
        QStringList textos;
        const ServidorModelo::Tabelas t = s.estado();
        for (const QVariantMap& l : t.at("SAIDA_OBS").linhas)
            if (l.value("PEDIDO").toLongLong() == ped) textos << l.value("OBSERV1").toString();
        return textos;
    }
    void motivo(const QString& t) { w<QPlainTextEdit>("Memo1")->setPlainText(t); }
    // The credit entry's load, answered from the server's table.
    void creditoLeituraModelar()
    {
        servidor.linhas("From CLIENTE_CRED_DEB\nWhere", "CLIENTE_CRED_DEB", {"CLIECODIGO", "VALCRE", "VALDEB", "TIPLAC"},
                        [](const QVariantMap& l, const FakeCall& c) {
                            return l.value("CODCRED") == c.binds.value(0) && l.value("EMPCODIGO") == c.binds.value(1);
                        });
    }
};

TEST_F(MultFunctTela, CancellingAsksTheReasonAndAnEmptyOneCallsNothing)
{
    abrir("Can");
    EXPECT_EQ(f->windowTitle(), "Cancelar");
    EXPECT_EQ(w<QLabel>("LBMotivo")->text(), " Motivo :");
    EXPECT_TRUE(w<QPlainTextEdit>("Memo1")->isVisible());
    for (const char* oculto : {"Edit1", "cxLookupComboBox3", "cxLookupComboBox2", "cxLookupComboBox1", "DBGrid1", "cxCheckGroup1"})
        EXPECT_FALSE(f->findChild<QWidget*>(oculto)->isVisible()) << oculto;
    EXPECT_EQ(db.callsWith("SELECT IMPEXCVENDSN FROM PARAMPROG WHERE EMPCODIGO=2").size(), 1u);

    confirmar();
    EXPECT_EQ(operador.last(), "O motivo deve ser informado!");
    EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro);
    EXPECT_TRUE(db.callsTo("VENDA_DELETE").empty());
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(MultFunct.MultFunctConfirmado);

    // The server keeps 1000 characters: a longer reason is refused, never cut.
    motivo(QString(1001, QChar('x')));
    confirmar();
    EXPECT_EQ(operador.last(), QString::fromUtf8("O motivo deve ter no máximo 1000 caracteres!"));
    EXPECT_TRUE(db.callsTo("VENDA_DELETE").empty());
}

TEST_F(MultFunctTela, TheServerAnswersDecideWhetherTheSaleIsCancelled)
{
    struct Caso {
        const char* che;
        bool cancelada;
    };
    for (const Caso c : {Caso{"S", false}, Caso{"N", true}, Caso{"", true}, Caso{"X", true}}) {
        SCOPED_TRACE(c.che);
        db.clearCalls();
        operador.clear();
        db.proc("VENDA_DELETE").outputs({{"CHE", c.che}, {"RES", "Venda com nota fiscal emitida"}});
        abrir("Can");
        // Line breaks alone are a reason; an apostrophe travels as it was typed.
        const QString texto = std::strcmp(c.che, "N") == 0 ? QString("\n\n") : QString("Cliente D'Ávila desistiu; '--");
        motivo(texto);
        confirmar();
        ASSERT_EQ(db.callsTo("VENDA_DELETE").size(), 1u);
        const FakeCall chamada = db.callsTo("VENDA_DELETE").at(0);
        EXPECT_EQ(chamada.connection, "ADOCExecut");
        EXPECT_EQ(chamada.input("COD").toInt(), 1501);
        EXPECT_EQ(chamada.input("EMP").toInt(), 2);
        EXPECT_EQ(chamada.input("USU").toInt(), 9);
        EXPECT_EQ(chamada.input("RES").toString(), texto);
        EXPECT_EQ(MultFunct.MultFunctConfirmado, c.cancelada);
        EXPECT_EQ(f->isVisible(), !c.cancelada);
        if (!c.cancelada) {
            EXPECT_EQ(operador.last(), "Venda com nota fiscal emitida");
            // Cancelar after a refusal leaves it unconfirmed.
            w<QPushButton>("BBCancelar")->click();
            EXPECT_FALSE(f->isVisible());
            EXPECT_FALSE(MultFunct.MultFunctConfirmado);
        } else {
            EXPECT_TRUE(operador.messages().empty());
        }
        // IMPEXCVENDSN is 'N': no document.
        EXPECT_TRUE(operador.dialogs().empty());
        EXPECT_TRUE(db.callsWith("From SAIDA\nleft join CLIENTE").empty());
    }
}

TEST_F(MultFunctTela, TheRefusalFlagStartsEmptySoAnUntouchedOneIsNoRefusal)
{
    // The procedure cancels and leaves @CHE as it came: what the program sent decides.
    db.proc("VENDA_DELETE").outputs({{"RES", ""}});
    abrir("Can");
    motivo("Cliente desistiu");
    confirmar();
    ASSERT_EQ(db.callsTo("VENDA_DELETE").size(), 1u);
    const FakeCall chamada = db.callsTo("VENDA_DELETE").at(0);
    EXPECT_EQ(chamada.input("CHE").toString(), "");
    EXPECT_TRUE(MultFunct.MultFunctConfirmado);
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(operador.messages().empty()) << operador.texts().join('|').toStdString();
}

TEST_F(MultFunctTela, AFailingServerShowsItsErrorAndKeepsTheDialogOpen)
{
    db.proc("VENDA_DELETE").error("Deadlock victim");
    abrir("Can");
    motivo("erro");
    confirmar();
    EXPECT_TRUE(operador.last().contains("Deadlock victim"));
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(MultFunct.MultFunctConfirmado);
    EXPECT_TRUE(operador.dialogs().empty());   // no cancellation document
    EXPECT_EQ(db.callsTo("VENDA_DELETE").size(), 1u);
}

// VENDA_DELETE whose answer is lost after the server cancelled the sale, or
// whose link dropped before: the sale's own mark is read back, and Confirm
// again (or a new dialog) never cancels a cancelled sale a second time.
TEST_F(MultFunctTela, ALostCancellationIsReadBackAndNeverRepeated)
{
    struct Caso {
        const char* nome;
        std::function<void(FakeRule&)> primeiro;
        QString aviso;
        size_t chamadas;
        bool fechadoNoPrimeiro;
    };
    const QString oQue = QStringLiteral("o cancelamento da venda");
    const std::vector<Caso> casos{
        {"cancelada e resposta perdida", [](FakeRule& r) { r.lost(); }, Db::MensagemGravadaAposQueda(oQue), 1, true},
        {"tempo esgotado depois de cancelar", [](FakeRule& r) { r.lost("HYT00"); }, Db::MensagemGravadaAposQueda(oQue), 1, true},
        {"caiu antes de cancelar", [](FakeRule& r) { r.dropped(); }, Db::MensagemNadaGravado(oQue), 2, false},
        {"recusada pelo servidor", [](FakeRule& r) { r.error("Deadlock victim"); }, QStringLiteral("Deadlock victim"), 2, false},
    };
    // The sale as the server holds it.
    db.on("CANCELADO FROM SAIDA WHERE").reply([&](const FakeCall&) {
        FakeAnswer a;
        a.columns = QStringList{"CANCELADO"};
        a.rows.push_back({db.committed("VENDA_DELETE") > 0 ? "S" : "N"});
        return a;
    });
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.clearCalls();
        operador.clear();
        MultFunct.MultFunctConfirmado = false;
        db.proc("VENDA_DELETE").outputs({{"CHE", "N"}, {"RES", ""}});
        c.primeiro(db.proc("VENDA_DELETE").outputs({{"CHE", "N"}, {"RES", ""}}).once());
        abrir("Can");
        motivo("Cliente desistiu");
        confirmar();
        const QStringList primeiro = operador.texts();
        EXPECT_EQ(!f->isVisible(), c.fechadoNoPrimeiro);
        if (f->isVisible()) confirmar();
        EXPECT_FALSE(f->isVisible());
        EXPECT_TRUE(MultFunct.MultFunctConfirmado);
        ASSERT_FALSE(primeiro.isEmpty());
        EXPECT_TRUE(primeiro.first().contains(c.aviso)) << primeiro.join('\n').toStdString();
        EXPECT_EQ(db.callsTo("VENDA_DELETE").size(), c.chamadas);
        EXPECT_EQ(db.committed("VENDA_DELETE"), 1);
        // The same sale again from a new dialog: told, not cancelled twice.
        operador.clear();
        abrir("Can");
        motivo("Cliente desistiu");
        confirmar();
        EXPECT_EQ(db.callsTo("VENDA_DELETE").size(), c.chamadas);
        EXPECT_EQ(operador.texts(), QStringList{QString::fromUtf8("Esta venda já está cancelada.")});
        EXPECT_FALSE(f->isVisible());
    }
}

// VENDA_DELETE refusing ('S' in @CHE, its words in @RES), its answer come or
// lost: the operator reads the server's words, the dialog stays open and
// unconfirmed, and no cancellation document is previewed, though the company
// prints one for every cancel.
TEST_F(MultFunctTela, ARefusedCancellationIsToldRefusedAnswerComeOrLostAndPreviewsNothing)
{
    db.on("FROM PARAMPROG").row({"IMPEXCVENDSN"}, {"S"});
    // The sale as the server holds it: the refusing procedure leaves it live.
    servidor.tabela("SAIDA", {"EMPCODIGO", "PEDIDO", "CANCELADO"}, {}, {{{"EMPCODIGO", 2}, {"PEDIDO", 1501}, {"CANCELADO", "N"}}});
    db.on("CANCELADO FROM SAIDA WHERE").reply([this](const FakeCall& c) { return servidor.conferencia(c); });
    struct Caso {
        const char* nome;
        const char* perda;   // "": the answer came
    };
    for (const Caso& c : {Caso{"respondida", ""}, Caso{"resposta perdida", "08S01"}, Caso{"tempo esgotado", "HYT00"}}) {
        SCOPED_TRACE(c.nome);
        db.clearCalls();
        operador.clear();
        Db::PendentesLimpar();
        MultFunct.MultFunctConfirmado = false;
        FakeRule& r = db.proc("VENDA_DELETE").outputs({{"CHE", "S"}, {"RES", "Venda com nota fiscal emitida"}});
        if (*c.perda) r.lost(c.perda).once();
        abrir("Can");
        motivo("Cliente desistiu");
        confirmar();
        ASSERT_EQ(db.callsTo("VENDA_DELETE").size(), 1u);
        const QString palavras = "Venda com nota fiscal emitida";
        EXPECT_EQ(operador.texts(), QStringList{*c.perda ? Db::MensagemRecusa("o cancelamento da venda", palavras, true) : palavras});
        EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro);
        EXPECT_TRUE(f->isVisible());
        EXPECT_FALSE(MultFunct.MultFunctConfirmado);
        EXPECT_TRUE(operador.dialogs().empty());
        EXPECT_TRUE(db.callsWith("From SAIDA\nleft join CLIENTE").empty());
        EXPECT_FALSE(Db::HaPendente(Db::VendaRegistro(2, 1501)));
    }
}

TEST_F(MultFunctTela, WithTheCompanySettingTheCancellationDocumentIsPreviewed)
{
    db.on("FROM PARAMPROG").row({"IMPEXCVENDSN"}, {"S"});
    db.proc("VENDA_DELETE").outputs({{"CHE", "N"}, {"RES", ""}});
    db.on("From SAIDA\nleft join CLIENTE")
        .row({"PEDIDO", "SAIDATA", "CLIECODIGO", "DATCANCEL", "MOTIVCANCEL", "USUARIO", "TIPSAIDNOME", "", ""},
             {1501, "2024-05-10T09:00:00", 42, "2024-05-11T14:35:00", "Cliente D'Ávila desistiu", "JOANA", "VENDA", "1324.5000",
              "MARIA D'ÁVILA"});
    db.on("FROM EMPRESA WHERE EMPCODIGO=")
        .row({"EMPFANTASIA", "EMPNOME", "EMPCNPJ", "EMPIE"}, {"LOJA BOA", "LOJA BOA COMERCIO LTDA", "11.222.333/0001-81", "123456"});
    QString texto;
    operador.onModal("QPrintPreviewDialog", [&](QDialog& d) {
        texto = PreviaTexto(d, pasta.filePath("cancelamento.pdf"));
        return 0;
    });
    abrir("Can");
    motivo("Cliente D'Ávila desistiu");
    confirmar();
    EXPECT_TRUE(MultFunct.MultFunctConfirmado);
    EXPECT_FALSE(f->isVisible());
    const std::vector<FakeCall> doc = db.callsWith("From SAIDA\nleft join CLIENTE");
    ASSERT_EQ(doc.size(), 1u);
    EXPECT_EQ(doc.at(0).sql, QString(CancelVendSql).replace(":EMPCODIGO", "?").replace(":PEDIDO", "?"));
    EXPECT_EQ(doc.at(0).connection, "ADOCRelatorio");
    EXPECT_EQ(doc.at(0).binds, (QVariantList{2, 1501}));
    for (const char* parte : {"Nº 0000001501", "CANCELAMENTO", "11/05/2024 14:35", "LOJA BOA COMERCIO LTDA", "11.222.333/0001-81", "123456",
                              "0000000042-MARIA D'ÁVILA", "JOANA", "10/05/2024", "1.324,50", "MOTIVO", "Cliente D'Ávila desistiu"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(parte))) << parte << "\n" << texto.toStdString();
}

// The company prints a cancellation document: it is owed from before the
// cancel goes. The program stopped at the cancel (from that instant nothing it
// does reaches the server) and started again on the journal folder it left:
// the start tells what the journal knows and previews, without the dialog,
// the document of a sale the server holds cancelled, once; a cancel not
// written, or refused, owes nothing. One the start cannot show (the server
// not saying whether the sale was cancelled, the document's rows not read) is
// told and stays owed, and the next opening of the dialog shows it; Confirm
// on that sale then cancels nothing more. A second start shows nothing.
TEST_F(MultFunctTela, TheCancellationDocumentIsOwedFromBeforeTheCancelAndShownOnceAfterAStop)
{
    enum class Parada {
        SemResposta,        // committed, its answer lost and its check failing: the dialog stays open
        DepoisDaResposta,   // killed after the answer, at the document's read
        AntesDoEnvio,       // killed with the cancel journalled, its batch never sent
        Recusada,           // the procedure refused it ('S'), its answer come
    };
    enum class Partida { Responde, NaoConfere, DocumentoFalha };
    struct Caso {
        const char* nome;
        Parada parada;
        Partida partida;
        bool cancelada;
    };
    const Caso casos[] = {
        {"answer lost, check failing", Parada::SemResposta, Partida::Responde, true},
        {"answer lost, the start cannot ask the server either", Parada::SemResposta, Partida::NaoConfere, true},
        {"killed after the answer, before the document", Parada::DepoisDaResposta, Partida::Responde, true},
        {"killed after the answer, the document failing at the start", Parada::DepoisDaResposta, Partida::DocumentoFalha, true},
        {"killed with the batch journalled, never sent", Parada::AntesDoEnvio, Partida::Responde, false},
        {"refused by the procedure", Parada::Recusada, Partida::Responde, false},
    };
    const QString documentoSql = "From SAIDA\nleft join CLIENTE";
    db.on("FROM PARAMPROG").row({"IMPEXCVENDSN"}, {"S"});
    db.on(documentoSql).row({"PEDIDO", "SAIDATA", "CLIECODIGO", "DATCANCEL", "MOTIVCANCEL", "USUARIO", "TIPSAIDNOME", "", ""},
                            {1501, "2024-05-10T09:00:00", 42, "2024-05-11T14:35:00", "Cliente desistiu", "JOANA", "VENDA", "80.0000", "MARIA"});
    db.on("FROM EMPRESA WHERE EMPCODIGO=").row({"EMPFANTASIA", "EMPNOME", "EMPCNPJ", "EMPIE"}, {"LOJA BOA", "LOJA BOA LTDA", "11.222.333/0001-81", "1"});
    db.on("CANCELADO FROM SAIDA WHERE").reply([this](const FakeCall& c) { return servidor.conferencia(c); });
    QStringList previas;   // the text of each document previewed
    operador.onModal("QPrintPreviewDialog", [&](QDialog& d) {
        previas << PreviaTexto(d, pasta.filePath(QString("cancelamento%1.pdf").arg(previas.size())));
        return 0;
    });
    const QString gravadoAgora =
        QString::fromUtf8("O cancelamento da venda 1501 foi gravado, mas o documento dele não foi impresso: ele é impresso agora.");
    // The sale as the server holds it: the cancel marks it, a refused one leaves it.
    servidor.tabela("SAIDA", {"EMPCODIGO", "PEDIDO", "CANCELADO"}, {}, {{{"EMPCODIGO", 2}, {"PEDIDO", 1501}, {"CANCELADO", "N"}}});
    servidor.escrita("VENDA_DELETE",
                     [](ServidorModelo::Tabelas& t, const FakeCall&) { t["SAIDA"].alterar([](const QVariantMap&) { return true; }, {{"CANCELADO", "S"}}); });
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Varredura::Diario diario;
        const bool recusa = c.parada == Parada::Recusada;
        db.clearCalls();
        operador.clear();
        previas.clear();
        MultFunctReiniciar();
        db.proc("VENDA_DELETE").outputs({{"CHE", recusa ? "S" : "N"}, {"RES", recusa ? "Venda com nota fiscal emitida" : ""}});
        bool morto = false, parou = false, perdida = false;
        int checagensMortas = 0;   // the server not answering the outcome checks
        db.intercept([&](const FakeCall& k, FakeAnswer& a) {
            if (!morto) {
                if (c.parada == Parada::SemResposta && !perdida && k.procedure == "VENDA_DELETE") {
                    perdida = true;
                    a = FakeAnswer{};
                    a.linkState = QStringLiteral("08S01");
                    a.lostAfterCommit = true;
                    checagensMortas = 1;
                    return;
                }
                if (checagensMortas > 0 && k.contains(kChecagemToken)) {
                    --checagensMortas;
                    a = FakeAnswer{};
                    a.linkState = QStringLiteral("08S01");
                    return;
                }
                const bool aqui = (c.parada == Parada::DepoisDaResposta && k.contains(documentoSql))
                                  || (c.parada == Parada::AntesDoEnvio && k.procedure == "VENDA_DELETE");
                if (!aqui || parou) return;
                morto = parou = true;
            }
            a = FakeAnswer{};
            a.linkState = QStringLiteral("08S01");
        });
        abrir("Can");
        motivo("Cliente desistiu");
        confirmar();
        ASSERT_EQ(db.callsTo("VENDA_DELETE").size(), 1u);
        ASSERT_EQ(servidor.estado().at("SAIDA").linhas.at(0).value("CANCELADO") == "S", c.cancelada);
        EXPECT_TRUE(previas.isEmpty());
        if (recusa) {
            EXPECT_EQ(operador.last(), "Venda com nota fiscal emitida");
            EXPECT_TRUE(PassosDevidos::Listar(kPassoCancelamento).empty()) << "a refused cancel owes no document";
        } else {
            ASSERT_EQ(PassosDevidos::Listar(kPassoCancelamento).size(), 1u) << "owed from before the cancel went";
        }

        // Started again on the folder it left: the dialog gone, the journal read back and settled, the counter's start.
        morto = false;
        if (c.partida == Partida::NaoConfere) checagensMortas = 2;   // the start's settling and the document's own check
        if (c.partida == Partida::DocumentoFalha) db.on(documentoSql).error("Timeout expired").once();
        const auto partir = [&] {
            f.reset();
            MultFunctReiniciar();
            Db::DiarioRecarregar();
            PassosDevidos::Acolher();
            operador.clear();
            previas.clear();
            Db::DiarioAcertar();
            CancelamentosDevidosImprimir(2);
        };
        const auto lidos = [&, antes = db.callsWith(documentoSql).size()] { return db.callsWith(documentoSql).size() - antes; };
        const size_t cancelamentos = db.callsTo("VENDA_DELETE").size();
        partir();
        const QString dito = operador.texts().join('\n');
        const QString anterior = Db::MensagemAnterior(QStringLiteral("o cancelamento da venda"), QStringLiteral("venda 1501"), c.cancelada);
        // What the journal held is told once.
        const bool diarioDiz = (c.parada == Parada::SemResposta || c.parada == Parada::AntesDoEnvio) && c.partida != Partida::NaoConfere;
        EXPECT_EQ(operador.texts().filter(anterior).size(), diarioDiz ? 1 : 0) << dito.toStdString();
        if (!c.cancelada) {
            EXPECT_TRUE(previas.isEmpty());
            EXPECT_EQ(lidos(), 0u);
            EXPECT_FALSE(dito.contains("documento")) << dito.toStdString();
        } else if (c.partida == Partida::Responde) {
            EXPECT_TRUE(dito.contains(gravadoAgora)) << dito.toStdString();
            ASSERT_EQ(previas.size(), 1) << dito.toStdString();
            EXPECT_TRUE(previas[0].contains(QString::fromUtf8("Nº 0000001501")) && previas[0].contains("CANCELAMENTO")) << previas[0].toStdString();
            ASSERT_EQ(lidos(), 1u);
            EXPECT_EQ(db.callsWith(documentoSql).back().binds, (QVariantList{2, 1501}));
            EXPECT_EQ(db.callsWith(documentoSql).back().connection, "ADOCRelatorio");
        } else {
            EXPECT_TRUE(previas.isEmpty());
            EXPECT_TRUE(dito.contains(c.partida == Partida::NaoConfere
                                          ? QString::fromUtf8("O documento do cancelamento da venda 1501 será impresso quando o servidor puder dizer se ela foi cancelada.")
                                          : QString::fromUtf8("O documento do cancelamento da venda 1501 não foi impresso: Timeout expired\n"
                                                              "Ele será impresso de novo na próxima abertura do balcão.")))
                << dito.toStdString();
            ASSERT_EQ(PassosDevidos::Listar(kPassoCancelamento).size(), 1u) << "still owed";
            // The dialog opened again on the sale shows it; Confirm there cancels nothing more.
            operador.clear();
            abrir("Can");
            ASSERT_EQ(previas.size(), 1) << operador.texts().join('\n').toStdString();
            motivo("Cliente desistiu");
            confirmar();
            EXPECT_EQ(operador.last(), QString::fromUtf8("Esta venda já está cancelada.")) << operador.texts().join('\n').toStdString();
            EXPECT_EQ(previas.size(), 1);
            EXPECT_EQ(db.callsTo("VENDA_DELETE").size(), cancelamentos);
        }
        EXPECT_TRUE(PassosDevidos::Listar(kPassoCancelamento).empty());

        // Started once more, and the dialog opened: nothing is owed, shown or told.
        const size_t vistos = lidos();
        partir();
        abrir("Can");
        EXPECT_TRUE(previas.isEmpty());
        EXPECT_EQ(lidos(), vistos);
        EXPECT_TRUE(operador.texts().isEmpty()) << operador.texts().join('\n').toStdString();
        db.intercept({});
    }
}

TEST_F(MultFunctTela, TheCustomerFieldFindsTheNameOrSaysTheCustomerIsUnknown)
{
    abrir("Clie");
    EXPECT_EQ(f->windowTitle(), "Alterar cliente do faturamento");
    EXPECT_EQ(w<QLabel>("LBCliente")->text(), QString::fromUtf8("Código :"));
    QLineEdit* codigo = w<QLineEdit>("Edit1");
    QLineEdit* nome = w<QLineEdit>("Edit2");

    confirmar();
    EXPECT_EQ(operador.last(), "O Cliente deve ser informado!");

    for (const char* desconhecido : {"77", "12a'"}) {
        codigo->setText(desconhecido);
        nome->setText("ANTIGO");
        f->Edit1Sair();
        EXPECT_EQ(nome->text(), "");
        EXPECT_EQ(operador.last(), QString::fromUtf8("Cliente Não Cadastrado!"));
    }
    EXPECT_TRUE(db.callsWith("CLIECODIGO=12").empty());

    // F5 opens the customer search, out of picker mode; its choice fills the code and the name.
    operador.onModal("TFPesqClie", [](QDialog&) {
        EXPECT_FALSE(PesqClie.PesqClieSelecao);
        PesqClie.PesqClieSelecionou = true;
        PesqClie.PesqClieCodigo = 42;
        return 1;
    });
    codigo->setFocus();
    QTest::keyClick(codigo, Qt::Key_F5);
    EXPECT_EQ(codigo->text(), "42");
    EXPECT_EQ(nome->text(), QString::fromUtf8("MARIA D'ÁVILA"));

    confirmar();
    EXPECT_EQ(db.statements().back(),
              lote(MultFunctCondicaoSql("Clie", 2, 1501, 0) + "\nUpdate SAIDA Set CLIEFAT=42,CLIECODIGO=42,DESCCLIE='' Where EMPCODIGO=2 and PEDIDO=1501"));
    EXPECT_TRUE(MultFunct.MultFunctConfirmado);
    EXPECT_EQ(MultFunct.MultFunctPedido, "42");
}

TEST_F(MultFunctTela, ATransferNoteFailureIsShownAsAFailureNotAsANoteMade)
{
    db.proc("SP_API_TRANSFERENCIA_CONSULTA_LOJA_NF").rows({"EMPCODIGO", "LOJA"}, {{2, "CENTRO"}, {3, "BAIRRO"}});
    MultFunct.MultFunctEmpresa = 2;
    MultFunct.MultFunctCodigo = 88;
    abrir("NFTransf");
    auto* loja = w<QComboBox>("cxLookupComboBox3");
    EXPECT_EQ(loja->currentText(), "CENTRO");
    loja->setCurrentIndex(1);
    w<QLineEdit>("Edit1")->setText("42");
    f->Edit1Sair();
    // Refused by its verdict, or the procedure rolled back its own
    // transaction leaving whatever words it had: told not made, then the words.
    struct Caso {
        const char* nome;
        std::map<QString, QVariant> saidas;
        bool desfaz;
    };
    const Caso casos[] = {
        {"veredito", {{"CNF", 0}, {"CHE", "N"}, {"MEN", "Produto sem NCM"}}, false},
        {"transação desfeita pelo procedimento", {{"CNF", 5123}, {"CHE", "S"}, {"MEN", "ok"}}, true},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        FakeRule& nota = db.proc("SP_NOTA_FISCAL_GERAR_NFe_TRANSF").outputs(k.saidas);
        if (k.desfaz) nota.ownRollback();
        confirmar();
        EXPECT_EQ(operador.last(), QString::fromUtf8("A Nota Fiscal de transferência não foi gerada.\n") + k.saidas.at("MEN").toString());
        EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro);
        EXPECT_TRUE(f->isVisible());
    }
    const FakeCall c = db.callsTo("SP_NOTA_FISCAL_GERAR_NFe_TRANSF").at(0);
    EXPECT_EQ(c.input("COD").toInt(), 88);
    EXPECT_EQ(c.input("EMPNF").toInt(), 3);
    EXPECT_EQ(c.input("CLI").toInt(), 42);
    EXPECT_EQ(c.input("MOD").toString(), "55");

    db.proc("SP_NOTA_FISCAL_GERAR_NFe_TRANSF").outputs({{"CNF", 5123}, {"CHE", "S"}, {"MEN", "ok"}});
    confirmar();
    EXPECT_EQ(operador.last(), QString::fromUtf8("Nota Fiscal Nº 5123 gerada com sucesso!"));
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(MultFunct.MultFunctConfirmado);
}

TEST_F(MultFunctTela, TheStoreTransferRefusesNoStoreAndTheOriginStore)
{
    db.proc("SP_API_TRANSFERENCIA_CONSULTA_LOJA_NF").rows({"EMPCODIGO", "LOJA"}, {{2, "CENTRO"}, {3, "BAIRRO"}});
    MultFunct.MultFunctEmpresa = 2;
    abrir("TEV", "88");
    EXPECT_EQ(f->windowTitle(), "Transferir a venda para outra empresa");
    auto* loja = w<QComboBox>("cxLookupComboBox3");
    confirmar();
    EXPECT_EQ(operador.last(), "A Loja deve ser ser diferente da loja de origem");
    loja->setCurrentIndex(-1);
    confirmar();
    EXPECT_EQ(operador.last(), "A Loja deve ser informado!");
    loja->setCurrentIndex(1);
    confirmar();
    EXPECT_EQ(db.statements().back(), lote(MultFunctCondicaoSql("TEV", 2, 88, 0) + "\nEXEC SP_VENDA_TRANSF_LOJA 2,88,3"));
    EXPECT_TRUE(MultFunct.MultFunctConfirmado);
}

// The quotation's suppliers: all confirmed at the opening, each click sets the
// opposite of what the server holds (another workstation unticked one since
// the grid was read), and the grid shows the server's value.
TEST_F(MultFunctTela, TheQuotationSuppliersAreToggledFromTheServersValueAndOneMustStayConfirmed)
{
    using T = ServidorModelo::Tabelas;
    MultFunct.MultFunctEmpresa = 4;
    servidor.tabela("FORNECEDOR", {"FORNCODIGO", "FORNRAZAO", "FORNCIDADE", "CONFSN"}, {},
                    {{{"FORNCODIGO", 10}, {"FORNRAZAO", "ACME"}, {"FORNCIDADE", "X"}, {"CONFSN", "N"}}});
    servidor.escrita("Update FORNECEDOR Set CONFSN='S' Where ATIVOSN='S'",
                     [](T& t, const FakeCall&) { t["FORNECEDOR"].alterar([](const QVariantMap&) { return true; }, {{"CONFSN", "S"}}); });
    // "set CONFSN = 'x' Where FORNCODIGO = n and ISNULL(CONFSN,'N') = 'y'"
    servidor.escrita("Update FORNECEDOR set CONFSN = '", [](T& t, const FakeCall& c) {
        const auto m = QRegularExpression("CONFSN = '(\\w)' Where FORNCODIGO = (\\d+)(?: and ISNULL\\(CONFSN,'N'\\) = '(\\w)')?").match(c.sql);
        t["FORNECEDOR"].alterar(
            [&](const QVariantMap& l) {
                return l.value("FORNCODIGO").toString() == m.captured(2) && (m.captured(3).isEmpty() || l.value("CONFSN") == m.captured(3));
            },
            {{"CONFSN", m.captured(1)}});
    });
    servidor.linhas("Select CONFSN From FORNECEDOR Where FORNCODIGO", "FORNECEDOR", {"CONFSN"}, [](const QVariantMap& l, const FakeCall& c) {
        return c.sql.endsWith("= " + l.value("FORNCODIGO").toString());
    });
    servidor.linhas("Select FORNCODIGO,FORNRAZAO,FORNCIDADE,CONFSN From FORNECEDOR", "FORNECEDOR", {"FORNCODIGO", "FORNRAZAO", "FORNCIDADE", "CONFSN"});
    // The opening's batch answers the list as it leaves it.
    db.on("Update FORNECEDOR Set CONFSN='S'").reply([this](const FakeCall&) {
        FakeAnswer a;
        a.columns = QStringList{"FORNCODIGO", "FORNRAZAO", "FORNCIDADE", "CONFSN"};
        const ServidorModelo::Tabelas t = servidor.estado();
        for (const QVariantMap& l : t.at("FORNECEDOR").linhas)
            a.rows.push_back({l.value("FORNCODIGO"), l.value("FORNRAZAO"), l.value("FORNCIDADE"), "S"});
        return a;
    });
    // Another workstation unticks the supplier once the opening confirmed it.
    servidor.outraEstacao(1, [](T& t, const FakeCall&) { t["FORNECEDOR"].alterar([](const QVariantMap&) { return true; }, {{"CONFSN", "N"}}); });
    abrir("COTA", "31");
    EXPECT_EQ(f->windowTitle(), QString::fromUtf8("Gerar pedido de compra da cotação 31 :"));
    Grade* g = w<Grade>("DBGrid1");
    ASSERT_EQ(g->modelo()->rowCount(), 1);
    EXPECT_EQ(g->modelo()->valor(0, 0), "S");
    EXPECT_EQ(db.callsWith("Update FORNECEDOR Set CONFSN='S'").at(0).sql.count(MultFunctCotacaoSql(31, 4)), 1);
    auto clicar = [&] {
        const QRect celula = g->tabela()->visualRect(g->modelo()->index(0, 0));
        QTest::mouseClick(g->tabela()->viewport(), Qt::LeftButton, {}, celula.center());
    };
    auto noServidor = [&] { return servidor.estado().at("FORNECEDOR").linhas.at(0).value("CONFSN").toString(); };
    // The grid still says 'S', the server 'N': the click confirms it again.
    clicar();
    EXPECT_EQ(noServidor(), "S");
    EXPECT_EQ(g->modelo()->valor(0, 0), "S");
    clicar();
    EXPECT_EQ(noServidor(), "N");
    EXPECT_EQ(g->modelo()->valor(0, 0), "N");
    EXPECT_TRUE(operador.messages().empty());

    db.on("Select FORNCODIGO From FORNECEDOR").rows({"FORNCODIGO"});
    confirmar();
    EXPECT_EQ(operador.last(), QString::fromUtf8("Não tem nenhum fornecedor confirmado para geração de pedido de compra!"));
    EXPECT_FALSE(MultFunct.MultFunctConfirmado);
    db.on("Select FORNCODIGO From FORNECEDOR").row({"FORNCODIGO"}, {10});
    confirmar();
    EXPECT_TRUE(MultFunct.MultFunctConfirmado);
}

TEST_F(MultFunctTela, TheInternalObservationIsWrittenAndAnEmptyOneClearsTheMarkOnClosing)
{
    db.on("From SAIDA_OBS").row({"OBSERV1"}, {"antiga"});
    abrir("OBS");
    EXPECT_EQ(w<QPlainTextEdit>("Memo1")->toPlainText(), "antiga");
    EXPECT_EQ(db.callsWith("From SAIDA_OBS").at(0).binds, (QVariantList{1501, 2}));
    motivo("");
    confirmar();
    EXPECT_TRUE(db.callsWith("delete from SAIDA_OBS").size() == 1u);
    EXPECT_EQ(db.statements().back(), lote("Update SAIDA Set STOBS = 'N' Where EMPCODIGO=2 and PEDIDO=1501"));
    EXPECT_TRUE(MultFunct.MultFunctConfirmado);
}

// The internal observation stays one row of the sale: another workstation
// wrote one after the dialog read none (this Confirm writes nothing and shows
// it; the next one replaces it knowingly), or this Confirm's answer was lost
// with its read-back failing and Confirm is pressed again.
TEST_F(MultFunctTela, TheInternalObservationStaysOneRowWhateverHappenedBeforeTheConfirm)
{
    using T = ServidorModelo::Tabelas;
    observacaoModelar();
    auto linhasDa = [&](qint64 ped) { return observacoes(servidor, ped); };

    struct Caso {
        const char* nome;
        qint64 pedido;
        bool outraEstacao;   // another workstation writes the observation once the dialog read none
        bool perdida;        // the answer is lost and its read-back fails once; Confirm again
    };
    const Caso casos[] = {{"outra estação gravou a observação", 1501, true, false},
                          {"resposta perdida, conferência falhou, Confirmar de novo", 1502, false, true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        MultFunct.MultFunctConfirmado = false;
        abrir("OBS", QString::number(c.pedido));
        EXPECT_EQ(w<QPlainTextEdit>("Memo1")->toPlainText(), "");
        if (c.outraEstacao)
            servidor.outraEstacao(0, [](T& t, const FakeCall&) {
                t["SAIDA_OBS"].inserir({{"EMPCODIGO", 2}, {"PEDIDO", 1501}, {"CODIGO", 1}, {"OBSERV1", "da outra estação"}});
            });
        if (c.perdida) {
            db.on("Insert Into SAIDA_OBS (PEDIDO").lost().once();
            db.on(kChecagemToken).error("Tempo de espera esgotado").once();
        }
        motivo("Ligar p/ D'Ávila");
        confirmar();
        EXPECT_TRUE(f->isVisible());
        if (c.outraEstacao) {
            EXPECT_EQ(linhasDa(c.pedido), QStringList{"da outra estação"});
            EXPECT_TRUE(operador.last().contains("alterada em outra estação")) << operador.last().toStdString();
            EXPECT_TRUE(operador.last().contains("da outra estação")) << operador.last().toStdString();
        }
        confirmar();
        EXPECT_EQ(linhasDa(c.pedido), QStringList{"Ligar p/ D'Ávila"});
        EXPECT_TRUE(MultFunct.MultFunctConfirmado);
        EXPECT_FALSE(f->isVisible());
    }
}

// A sale whose observation row holds no text (NULL, or an empty one): the
// dialog read that row, so Confirm replaces or removes it, never refused as
// changed elsewhere.
TEST_F(MultFunctTela, AnObservationRowWithoutTextIsTheRowReadAndConfirmWritesOverIt)
{
    observacaoModelar();
    servidor.escrita("delete from SAIDA_OBS", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        t["SAIDA_OBS"].excluir([ped = venda(c)](const QVariantMap& l) { return l.value("PEDIDO").toLongLong() == ped; });
    });
    struct Caso {
        const char* nome;
        QVariant lido;
        QString digitado;
        QStringList depois;
    };
    const QVariant nulo(QMetaType::fromType<QString>());
    const Caso casos[] = {{"texto NULL, nova observação", nulo, "Ligar p/ D'Ávila", {"Ligar p/ D'Ávila"}},
                          {"texto NULL, apagada", nulo, "", {}},
                          {"texto vazio, nova observação", QString(""), "Entregar cedo", {"Entregar cedo"}}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        servidor.tabela("SAIDA_OBS", {"EMPCODIGO", "PEDIDO", "CODIGO", "OBSERV1"}, {},
                        {{{"EMPCODIGO", 2}, {"PEDIDO", 1501}, {"CODIGO", 1}, {"OBSERV1", c.lido}}});
        db.clearCalls();
        operador.clear();
        MultFunct.MultFunctConfirmado = false;
        abrir("OBS");
        EXPECT_EQ(w<QPlainTextEdit>("Memo1")->toPlainText(), "");
        motivo(c.digitado);
        confirmar();
        EXPECT_TRUE(operador.messages().empty()) << operador.texts().join('|').toStdString();
        EXPECT_EQ(observacoes(servidor, 1501), c.depois);
        EXPECT_TRUE(MultFunct.MultFunctConfirmado);
        EXPECT_FALSE(f->isVisible());
    }
}

TEST_F(MultFunctTela, TheSellerAndIndicatorListsArePresetAndTheirChangeIsAudited)
{
    db.on("FROM VENDEDOR where VENDATIO='S'").rows({"VENDEDOR", "VENDENOME"}, {{4, "JOSE"}, {5, "ANA"}});
    MultFunct.MultFunctEmpresa = 2;
    MultFunct.MultFunctAtual = 4;
    MultFunct.MultFunctVendedorAnterior = "JOSE";
    MultFunct.MultFunctLogReferencia = "0";
    abrir("AltVend");
    auto* vendedor = w<QComboBox>("cxLookupComboBox2");
    EXPECT_TRUE(vendedor->isVisible());
    EXPECT_TRUE(w<QCheckBox>("cxCheckGroup1")->isVisible());
    EXPECT_EQ(vendedor->currentText(), "JOSE");
    vendedor->setCurrentIndex(-1);
    confirmar();
    EXPECT_EQ(operador.last(), "O Vendedor deve ser informado!");
    vendedor->setCurrentIndex(1);
    confirmar();
    // The change and its audit line are one transaction.
    EXPECT_TRUE(db.statements().back().endsWith("exec sp_log_sistema 2,94,9,2,1501,'0','Alterar vendedor de JOSE para ANA'\n"
                                                "COMMIT TRANSACTION"));
    EXPECT_TRUE(db.statements().back().startsWith("SET XACT_ABORT ON\nBEGIN TRANSACTION\n" + MultFunctCondicaoSql("AltVend", 2, 1501, 4)
                                                  + "\nUpdate SAIDA Set VENDEDOR=5 Where EMPCODIGO=2 and PEDIDO=1501\n"));
    EXPECT_TRUE(MultFunct.MultFunctConfirmado);

    // The indicators are customers by switch 217, of the company's group by 296.
    db.on("CODIGO=217)").row({"ABILIT", "VALOR"}, {"S", ""});
    db.on("FROM CLIENTE C,TIPO_CADASTRO T").rows({"CODIGO", "NOME", "PCOM"}, {{42, "MARIA", "2"}, {43, "PEDRO", "1"}});
    db.on("PROIND,").row({"PROIND", "JURC"}, {"S", "N"});
    Sessao.ParamGrupCliet = "S";
    Sessao.EmpresaGrupo = "7";
    MultFunct.MultFunctAtual = 43;
    MultFunct.MultFunctIndicadorAnterior = "PEDRO";
    abrir("VendExt");
    EXPECT_TRUE(db.callsWith("FROM CLIENTE C,TIPO_CADASTRO T").back().contains("EMPGRU_ID=7)ORDER BY NOME"));
    auto* indicador = w<QComboBox>("cxLookupComboBox1");
    EXPECT_EQ(indicador->currentText(), "PEDRO");
    indicador->setCurrentIndex(0);
    w<QCheckBox>("cxCheckGroup1")->setChecked(true);
    confirmar();
    const QString lote = db.statements().back();
    EXPECT_TRUE(lote.contains("dbo.FN_COMISS_INDICADO(EMPCODIGO,PEDIDO,42,'N','S',PCOMISS)"));
    EXPECT_TRUE(lote.contains("Update SAIDA_PROD_ENT Set CODINDICADOR=42 Where EMPCODIGO=2 and PEDIDO=1501"));
    EXPECT_TRUE(lote.endsWith("'Alterar Indicador de PEDRO para MARIA'\nCOMMIT TRANSACTION"));
}

TEST_F(MultFunctTela, ACreditEntryIsLoadedAndSavedThroughItsProcedure)
{
    servidor.tabela("CLIENTE_CRED_DEB", {"CODCRED", "EMPCODIGO", "CLIECODIGO", "TIPLAC", "VALCRE", "VALDEB"}, "CODCRED",
                    {{{"CODCRED", 30}, {"EMPCODIGO", 3}, {"CLIECODIGO", 42}, {"TIPLAC", "D"}, {"VALCRE", 0.0}, {"VALDEB", 150.5}}});
    creditoLeituraModelar();
    db.proc("SP_CREDITO_CLIENTE_INCLUIR").outputs({{"COD", 31}});
    MultFunct.MultFunctEmpresa = 3;
    MultFunct.MultFunctCodigo = 30;
    abrir("CRED");
    EXPECT_EQ(f->windowTitle(), QString::fromUtf8("Lançamento de Credito do cliente"));
    EXPECT_EQ(db.callsWith("From CLIENTE_CRED_DEB").at(0).binds, (QVariantList{30, 3}));
    EXPECT_EQ(w<QLineEdit>("Edit2")->text(), QString::fromUtf8("MARIA D'ÁVILA"));
    EXPECT_EQ(w<QLineEdit>("Edit3")->text(), "150,50");
    EXPECT_EQ(w<QComboBox>("cxImageComboBox1")->currentText(), "Debito");
    confirmar();
    const FakeCall c = db.callsTo("SP_CREDITO_CLIENTE_INCLUIR").at(0);
    EXPECT_EQ(c.input("COD").toInt(), 30);
    EXPECT_EQ(c.input("EMP").toInt(), 3);
    EXPECT_EQ(c.input("CLI").toInt(), 42);
    EXPECT_EQ(Money::fromVariant(c.input("VAL")), Money::fromString(u"150.50"));
    EXPECT_EQ(c.input("TIP").toInt(), 1);
    // Its batch compares every column the procedure writes, as loaded.
    for (const char* comparado : {"CLIECODIGO<>42)", "TIPLAC<>'D')", "VALCRE<>0)", "VALDEB<>150.5)"})
        EXPECT_TRUE(c.sql.contains(QLatin1String(comparado))) << comparado << '\n' << c.sql.toStdString();
    EXPECT_EQ(MultFunct.MultFunctCodigo, 31);
    EXPECT_TRUE(MultFunct.MultFunctConfirmado);
}

TEST_F(MultFunctTela, AnExternalSalespersonIsReadFromItsOwnTableWhenSwitch217IsOff)
{
    db.on("FROM VENDEDOR_EXTERNO where ATIVO='S'").rows({"CODIGO", "NOME", "PCOM"}, {{42, "CARLOS", "3"}, {43, "PAULA", "1"}});
    db.on("PROIND,").row({"PROIND", "JURC"}, {"N", "N"});
    MultFunct.MultFunctEmpresa = 2;
    abrir("VendExt");
    auto* indicador = w<QComboBox>("cxLookupComboBox1");
    ASSERT_EQ(indicador->count(), 2);
    indicador->setCurrentIndex(0);
    confirmar();
    const QString lote = db.statements().back();
    EXPECT_TRUE(lote.startsWith("SET XACT_ABORT ON\nBEGIN TRANSACTION\n" + MultFunctCondicaoSql("VendExt", 2, 1501, 0)
                                + "\nUpdate SAIDA Set VENDEXTR=42,COMISSIND=dbo.FN_COMISS_INDICADO(SAIDA.EMPCODIGO,SAIDA.PEDIDO,42,'N','N',"
                                "I.COMICAO) FROM VENDEDOR_EXTERNO I Where I.VENDEXTR=42 AND SAIDA.EMPCODIGO=2 and SAIDA.PEDIDO=1501\n"))
        << lote.toStdString();
    EXPECT_TRUE(lote.contains("ITEMD,42,'N','N',c.COMICAO) from SAIDA s,VENDEDOR_EXTERNO c where c.VENDEXTR=s.VENDEXTR AND "))
        << lote.toStdString();
    // Customer 42 is somebody else: neither the sale nor its returns read it.
    EXPECT_FALSE(lote.contains("CLIENTE")) << lote.toStdString();
    EXPECT_FALSE(lote.contains("PCOMISS")) << lote.toStdString();
    EXPECT_TRUE(MultFunct.MultFunctConfirmado);
}

TEST_F(MultFunctTela, ACreditEntryWithoutATypeIsRefusedAndItsValueIsTheOneShown)
{
    db.proc("SP_CREDITO_CLIENTE_INCLUIR").outputs({{"COD", 31}});
    MultFunct.MultFunctEmpresa = 3;
    abrir("CRED");
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    auto* codigo = w<QLineEdit>("Edit1");
    auto* valor = w<QLineEdit>("Edit3");
    auto* tipo = w<QComboBox>("cxImageComboBox1");
    codigo->setFocus();
    QTest::keyClicks(codigo, "42");
    valor->setFocus();
    EXPECT_EQ(w<QLineEdit>("Edit2")->text(), QString::fromUtf8("MARIA D'ÁVILA"));
    QTest::keyClicks(valor, "10,005");
    EXPECT_EQ(tipo->currentIndex(), -1);
    confirmar();
    EXPECT_EQ(operador.texts(), QStringList{"O Tipo deve ser informado!"});
    EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro);
    EXPECT_EQ(QApplication::focusWidget(), tipo);
    EXPECT_TRUE(db.callsTo("SP_CREDITO_CLIENTE_INCLUIR").empty());
    EXPECT_FALSE(MultFunct.MultFunctConfirmado);
    EXPECT_TRUE(f->isVisible());

    QTest::keyClick(tipo, Qt::Key_Down);
    ASSERT_EQ(tipo->currentText(), "Credito");
    confirmar();
    ASSERT_EQ(db.callsTo("SP_CREDITO_CLIENTE_INCLUIR").size(), 1u);
    const FakeCall c = db.callsTo("SP_CREDITO_CLIENTE_INCLUIR").at(0);
    EXPECT_EQ(c.input("CLI").toInt(), 42);
    EXPECT_EQ(c.input("TIP").toInt(), 0);
    EXPECT_EQ(Money::fromVariant(c.input("VAL")), Money::fromString(u"10.01"));
    EXPECT_EQ(MultFunct.MultFunctCodigo, 31);
    EXPECT_TRUE(MultFunct.MultFunctConfirmado);
}


// Restored after being minimised, or hidden and shown again, the dialog is
// still the same opening: in each mode (the cancellation's is among the
// history forms' openings) the operator's choice and text stay as typed and
// nothing is read or sent again.
TEST_F(MultFunctTela, ASecondShowKeepsWhatWasTypedInEveryModeAndSendsNothing)
{
    db.on("FROM VENDEDOR where VENDATIO='S'").rows({"VENDEDOR", "VENDENOME"}, {{4, "JOSE"}, {5, "ANA"}});
    db.on("CODIGO=217)").row({"ABILIT", "VALOR"}, {"S", ""});
    db.on("FROM CLIENTE C,TIPO_CADASTRO T").rows({"CODIGO", "NOME", "PCOM"}, {{42, "MARIA", "2"}, {43, "PEDRO", "1"}});
    db.proc("SP_API_TRANSFERENCIA_CONSULTA_LOJA_NF").rows({"EMPCODIGO", "LOJA"}, {{2, "CENTRO"}, {3, "BAIRRO"}});
    observacaoModelar();
    struct Caso {
        const char* modo;
        std::function<void()> digitar;
        const char* campo;   // where the operator's input shows
        const char* visto;
    };
    const auto texto = [this](const char* t) {
        return [this, t] {
            auto* memo = w<QPlainTextEdit>("Memo1");
            memo->setFocus();
            memo->selectAll();
            QTest::keyClicks(memo, QString::fromUtf8(t));
        };
    };
    const auto escolher = [this](const char* lista, Qt::Key tecla) {
        return [this, lista, tecla] { QTest::keyClick(w<QComboBox>(lista), tecla); };
    };
    const Caso casos[] = {
        {"LIBDEL", texto("venda duplicada"), "Memo1", "venda duplicada"},
        {"OBS", texto("ligar as 9h"), "Memo1", "ligar as 9h"},
        {"AltVend", escolher("cxLookupComboBox2", Qt::Key_Down), "cxLookupComboBox2", "ANA"},
        {"VendExt", escolher("cxLookupComboBox1", Qt::Key_Up), "cxLookupComboBox1", "MARIA"},
        {"TEV", escolher("cxLookupComboBox3", Qt::Key_Down), "cxLookupComboBox3", "BAIRRO"},
        {"Clie",
         [this] {
             auto* codigo = w<QLineEdit>("Edit1");
             codigo->setFocus();
             QTest::keyClicks(codigo, "42");
             QTest::keyClick(codigo, Qt::Key_Tab);
         },
         "Edit2", "MARIA D'ÁVILA"},
        {"CRED",
         [this] {
             auto* valor = w<QLineEdit>("Edit3");
             valor->setFocus();
             QTest::keyClicks(valor, "20,00");
         },
         "Edit3", "20,00"},
    };
    for (const SegundaExibicao& x : SegundasExibicoes())
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(c.modo) + ", " + x.nome);
            MultFunct.MultFunctEmpresa = 2;
            MultFunct.MultFunctAtual = c.modo == std::string("VendExt") ? 43 : 4;
            MultFunct.MultFunctCodigo = 0;
            abrir(QString::fromLatin1(c.modo));
            f->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
            c.digitar();
            SegundaExibicaoSemComandos(*f, db, x);
            QWidget* campo = w<QWidget>(c.campo);
            QString visto;
            if (auto* e = qobject_cast<QLineEdit*>(campo)) visto = e->text();
            else if (auto* l = qobject_cast<QComboBox*>(campo)) visto = l->currentText();
            else if (auto* p = qobject_cast<QPlainTextEdit*>(campo)) visto = p->toPlainText();
            EXPECT_EQ(visto, QString::fromUtf8(c.visto));
            f.reset();
        }
}
} // namespace

// A cancellation whose answer was lost is found through the sale's read-back
// (at once, on the next Confirm, or on the next dialog after another reason
// was typed): the sale is cancelled as after an answer, and with the company
// setting the cancellation document is previewed as on the answered road.
TEST_F(MultFunctTela, ACancellationFoundByTheReadBackPreviewsItsDocument)
{
    struct Caso {
        const char* nome;
        int leiturasFalhas;     // read-backs of the sale's mark that fail in a row
        const char* segundo;    // the reason typed on the next move ("": the first one found at once)
        bool reaberto;
        bool checagemFalha = false;   // the outcome check after the lost answer fails: found only by the next move
    };
    const Caso casos[] = {
        {"read back at once", 0, "", false},
        {"read back on the next Confirm", 1, "Cliente desistiu", false},
        {"read back in the next dialog, another reason", 1, "Outro motivo", true},
        {"found only in the next dialog, the same reason", 0, "Cliente desistiu", true, true},
    };
    db.on("FROM PARAMPROG").row({"IMPEXCVENDSN"}, {"S"});
    db.on("CANCELADO FROM SAIDA WHERE").reply([&](const FakeCall&) {
        FakeAnswer a;
        a.columns = QStringList{"CANCELADO"};
        a.rows.push_back({db.committed("VENDA_DELETE") > 0 ? "S" : "N"});
        return a;
    });
    db.on("From SAIDA\nleft join CLIENTE").rows({"PEDIDO"}, {});
    db.on("FROM EMPRESA WHERE EMPCODIGO=").rows({"EMPFANTASIA"}, {});
    int previas = 0;
    operador.onModal("QPrintPreviewDialog", [&](QDialog&) {
        ++previas;
        return 0;
    });
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Db::PendentesLimpar();
        db.clearCalls();
        operador.clear();
        previas = 0;
        db.proc("VENDA_DELETE").outputs({{"CHE", "N"}, {"RES", ""}});
        db.proc("VENDA_DELETE").outputs({{"CHE", "N"}, {"RES", ""}}).lost().once();
        if (c.leiturasFalhas > 0) db.on("CANCELADO FROM SAIDA WHERE").dropped().once();
        if (c.checagemFalha) db.on(kChecagemToken).dropped().once();
        abrir("Can");
        motivo("Cliente desistiu");
        confirmar();
        if (*c.segundo) {
            EXPECT_EQ(previas, 0);
            EXPECT_TRUE(f->isVisible());
            if (c.reaberto) abrir("Can");
            motivo(QString::fromUtf8(c.segundo));
            confirmar();
        }
        EXPECT_EQ(db.callsTo("VENDA_DELETE").size(), 1u);
        EXPECT_TRUE(MultFunct.MultFunctConfirmado);
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(previas, 1);
        EXPECT_FALSE(operador.texts().join('\n').contains(QString::fromUtf8("Esta venda já está cancelada.")));
        // A sale is cancelled once: the earlier one found only now is this one.
        if (c.checagemFalha)
            EXPECT_TRUE(operador.texts().contains(Db::MensagemAnterior(QStringLiteral("o cancelamento da venda"), QStringLiteral("venda 1501"), true)))
                << operador.texts().join('\n').toStdString();
    }
}

// The internal observation whose reading was refused: Confirmar stays off, so
// the observation the server holds is never overwritten nor deleted.
TEST_F(MultFunctTela, AnObservationThatCouldNotBeReadIsNeverWritten)
{
    db.on("From SAIDA_OBS").error("Timeout expired");
    abrir("OBS");
    EXPECT_EQ(operador.messages().size(), 1u);
    EXPECT_FALSE(w<QPushButton>("SBSalvar")->isEnabled());
    motivo("nova");
    f->SBSalvarClick();
    EXPECT_TRUE(db.callsWith("SAIDA_OBS (").empty());
    EXPECT_TRUE(db.callsWith("Update SAIDA_OBS").empty());
    EXPECT_TRUE(db.callsWith("delete from SAIDA_OBS").empty());
    EXPECT_FALSE(MultFunct.MultFunctConfirmado);
}

// A new credit entry whose answer was lost after the server made it, while
// another workstation had just made a like one (the same customer, type and
// value): the dialog answers this entry's number, never the other's.
TEST_F(MultFunctTela, ALostCreditEntryIsItsOwnNumberNotALikeOneFromAnotherWorkstation)
{
    servidor.outraEstacao(0, [](ServidorModelo::Tabelas& t, const FakeCall&) {
        t["CLIENTE_CRED_DEB"].inserir({{"EMPCODIGO", 3}, {"CLIECODIGO", 42}, {"TIPLAC", "C"}, {"VALCRE", 10.0}});
    });
    // The procedure answers the number the server gave its entry: the highest, once it is there.
    db.proc("SP_CREDITO_CLIENTE_INCLUIR").reply([this](const FakeCall&) {
        qint64 maior = 0;
        const ServidorModelo::Tabelas t = servidor.estado();
        for (const QVariantMap& l : t.at("CLIENTE_CRED_DEB").linhas) maior = std::max(maior, l["CODCRED"].toLongLong());
        FakeAnswer a;
        a.outputs = {{"COD", maior}};
        a.linkState = QStringLiteral("08S01");
        a.lostAfterCommit = true;
        return a;
    });
    MultFunct.MultFunctEmpresa = 3;
    abrir("CRED");
    QTest::keyClicks(w<QLineEdit>("Edit1"), "42");
    QTest::keyClicks(w<QLineEdit>("Edit3"), "10,00");
    w<QComboBox>("cxImageComboBox1")->setCurrentIndex(0);
    confirmar();
    EXPECT_EQ(operador.texts(), QStringList{Db::MensagemGravadaAposQueda(QString::fromUtf8("o lançamento de crédito do cliente"))});
    EXPECT_EQ(db.committed("SP_CREDITO_CLIENTE_INCLUIR"), 1);
    ASSERT_EQ(servidor.estado().at("CLIENTE_CRED_DEB").linhas.size(), 3u);
    EXPECT_EQ(MultFunct.MultFunctCodigo, 32);
    EXPECT_TRUE(MultFunct.MultFunctConfirmado);
    EXPECT_FALSE(f->isVisible());
}

// A new credit entry whose answer was lost, wherever the next Confirm happens
// (the same dialog, the dialog opened again, another dialog), and another
// value confirmed after an unknown one: one entry per value on the server,
// never a second credit for the same one, the earlier outcome told.
TEST_F(MultFunctTela, ALostCreditEntryIsReadBackAndNeverCreditedTwice)
{
    std::vector<PerdaCaso> casos = PerdaTabela();
    for (const PerdaCaso& c : PerdaTabelaOutroDocumento()) casos.push_back(c);
    const QString oQue = QString::fromUtf8("o lançamento de crédito do cliente");
    for (const PerdaCaso& c : casos) {
        SCOPED_TRACE(PerdaCasoNome(c));
        Db::PendentesLimpar();
        db.clearCalls();
        operador.clear();
        // The entries the server holds (value), numbered from 31; how the first call and read-backs end.
        std::vector<QString> linhas;
        bool primeira = true;
        db.proc("SP_CREDITO_CLIENTE_INCLUIR").reply([&](const FakeCall& k) {
            FakeAnswer a;
            const bool falha = std::exchange(primeira, false);
            if (falha && c.recusada) {
                a.error = "Violation of PRIMARY KEY constraint";
                return a;
            }
            if (!falha || c.commitou) linhas.push_back(Money::fromVariant(k.input("VAL")).toSql());
            // The server sets the entry's number whether or not its answer arrives.
            a.outputs = {{"COD", 30 + int(linhas.size())}};
            if (falha) {
                a.linkState = QStringLiteral("08S01");
                a.lostAfterCommit = c.commitou;
            }
            return a;
        });
        checagensFalhando = c.conferenciaFalha ? (c.conferenciaFalhaDeNovo ? 2 : 1) : 0;
        std::unique_ptr<TFMultFunct> primeiro;
        const auto lancar = [&](const char* valor) {
            MultFunct.MultFunctEmpresa = 3;
            MultFunct.MultFunctCodigo = 0;
            if (!f || !f->isVisible()) abrir("CRED");
            w<QLineEdit>("Edit1")->setText("42");
            w<QLineEdit>("Edit3")->setText(valor);
            w<QComboBox>("cxImageComboBox1")->setCurrentIndex(0);
            confirmar();
        };
        f.reset();
        lancar("10,00");
        if (c.desfecho != PerdaDesfecho::Gravada) {
            EXPECT_TRUE(f->isVisible());
            if (c.seguinte == PerdaSeguinte::OutroDialogo) primeiro = std::move(f);
            if (c.seguinte == PerdaSeguinte::Reaberto) f.reset();
            operador.clear();
            lancar(c.seguinte == PerdaSeguinte::OutroDocumento ? "20,00" : "10,00");
        } else if (c.seguinte == PerdaSeguinte::OutroDocumento) {
            operador.clear();
            lancar("20,00");
        }
        EXPECT_EQ(db.callsTo("SP_CREDITO_CLIENTE_INCLUIR").size(), c.recusada ? 2u : c.escritas());
        EXPECT_EQ(int(linhas.size()), c.gravadas());
        if (c.conferenciaFalhaDeNovo) {
            EXPECT_EQ(operador.last(), Db::MensagemAindaDesconhecido(oQue));
            EXPECT_TRUE(f->isVisible());
            continue;
        }
        if (c.anteriorIgual()) {
            // A new opening's entry is a new one: the earlier, found only now,
            // is told and nothing is credited twice; the dialog stays open for
            // another, and closed, hands over the earlier entry as made.
            EXPECT_EQ(operador.last(), Db::MensagemAnteriorIgual(oQue, "cliente 42, valor 10,00"));
            EXPECT_TRUE(f->isVisible());
            EXPECT_FALSE(MultFunct.MultFunctConfirmado);
            EXPECT_EQ(MultFunct.MultFunctCodigo, 0) << "still a new entry while the dialog is open";
            w<QPushButton>("BBCancelar")->click();
            EXPECT_TRUE(MultFunct.MultFunctConfirmado);
            EXPECT_EQ(MultFunct.MultFunctCodigo, 31);
            continue;
        }
        EXPECT_FALSE(f->isVisible());
        EXPECT_TRUE(MultFunct.MultFunctConfirmado);
        EXPECT_EQ(MultFunct.MultFunctCodigo, 30 + int(linhas.size()));
        if (c.seguinte == PerdaSeguinte::OutroDocumento) {
            EXPECT_EQ(linhas.back(), "20");
            if (c.desfecho == PerdaDesfecho::Incerta) {
                ASSERT_FALSE(operador.texts().isEmpty());
                EXPECT_EQ(operador.texts().first(), Db::MensagemAnterior(oQue, "cliente 42, valor 10,00", c.commitou));
            }
        }
    }
}

// A transfer note whose answer was lost: its token tells whether it was made
// and keeps its number, so a note made is shown as made and never generated
// twice; one not made goes again on the next Confirm; one still unknown is
// settled by the next Confirm before anything is sent. A refusal whose
// answer was lost is told as a refusal, and a note still running when the
// check comes is refused at its commit, so the retry makes the only one.
TEST_F(MultFunctTela, ATransferNoteWithItsAnswerLostIsToldFromItsTokenAndNeverMadeTwice)
{
    db.proc("SP_API_TRANSFERENCIA_CONSULTA_LOJA_NF").rows({"EMPCODIGO", "LOJA"}, {{2, "CENTRO"}, {3, "BAIRRO"}});
    const QString feita = QString::fromUtf8("Nota Fiscal Nº 5123 gerada com sucesso!");
    const auto gerar = [&] {
        if (!f || !f->isVisible()) abrir("NFTransf");
        w<QComboBox>("cxLookupComboBox3")->setCurrentIndex(1);
        w<QLineEdit>("Edit1")->setText("42");
        f->Edit1Sair();
        confirmar();
    };
    const auto preparar = [&] {
        Db::PendentesLimpar();
        db.clearCalls();
        operador.clear();
        MultFunct.MultFunctEmpresa = 2;
        MultFunct.MultFunctCodigo = 88;
        f.reset();
    };
    for (const PerdaCaso& c : PerdaCasos) {
        SCOPED_TRACE(c.nome);
        preparar();
        db.proc("SP_NOTA_FISCAL_GERAR_NFe_TRANSF").outputs({{"CNF", 5123}, {"CHE", "S"}, {"MEN", "ok"}});
        c.armar(db, db.proc("SP_NOTA_FISCAL_GERAR_NFe_TRANSF").outputs({{"CNF", 5123}, {"CHE", "S"}, {"MEN", "ok"}}), QString());
        gerar();
        if (c.desfecho == PerdaDesfecho::Gravada) {
            EXPECT_EQ(operador.last(), feita);
            EXPECT_FALSE(f->isVisible());
        } else {
            EXPECT_TRUE(f->isVisible());
            EXPECT_FALSE(operador.texts().contains(feita)) << operador.texts().join('\n').toStdString();
            gerar();
            EXPECT_EQ(operador.last(), feita);
            EXPECT_FALSE(f->isVisible());
        }
        EXPECT_EQ(db.callsTo("SP_NOTA_FISCAL_GERAR_NFe_TRANSF").size(), c.escritas());
        EXPECT_EQ(db.committed("SP_NOTA_FISCAL_GERAR_NFe_TRANSF"), 1);
        // The unknown one is settled by the next Confirm's check, before anything is sent.
        EXPECT_EQ(db.callsWith(kChecagemToken).size(), c.conferenciaFalha ? 2u : 1u);
        EXPECT_FALSE(MultFunct.MultFunctConfirmado);
    }

    {
        SCOPED_TRACE("refused, answer lost");
        preparar();
        db.proc("SP_NOTA_FISCAL_GERAR_NFe_TRANSF").outputs({{"CNF", 0}, {"CHE", "N"}, {"MEN", "Produto sem NCM"}}).lost().once();
        gerar();
        // Told in the words the token kept.
        EXPECT_EQ(operador.texts(), QStringList{QString::fromUtf8("A Nota Fiscal de transferência não foi gerada.\n")
                                                + Db::MensagemRecusa(QString::fromUtf8("a nota fiscal de transferência"), "Produto sem NCM", true)});
        EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro);
        EXPECT_TRUE(f->isVisible());
    }
    {
        // Found made only in the dialog opened again: nothing goes, and the
        // note's number, never told, is told then.
        SCOPED_TRACE("answer lost, check fails, the dialog opened again");
        preparar();
        PerdaCasos[2].armar(db, db.proc("SP_NOTA_FISCAL_GERAR_NFe_TRANSF").outputs({{"CNF", 5123}, {"CHE", "S"}, {"MEN", "ok"}}), QString());
        gerar();
        EXPECT_FALSE(operador.texts().contains(feita));
        f.reset();
        operador.clear();
        gerar();
        EXPECT_EQ(operador.texts(), (QStringList{Db::MensagemAnteriorIgual(QString::fromUtf8("a nota fiscal de transferência"), "documento 88"), feita}));
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(db.callsTo("SP_NOTA_FISCAL_GERAR_NFe_TRANSF").size(), 1u);
    }
    {
        SCOPED_TRACE("answer lost, commits late");
        preparar();
        db.proc("SP_NOTA_FISCAL_GERAR_NFe_TRANSF").outputs({{"CNF", 5124}, {"CHE", "S"}, {"MEN", "ok"}});
        db.proc("SP_NOTA_FISCAL_GERAR_NFe_TRANSF").outputs({{"CNF", 5123}, {"CHE", "S"}, {"MEN", "ok"}}).commitsLate().once();
        gerar();
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(db.committed("SP_NOTA_FISCAL_GERAR_NFe_TRANSF"), 0);
        gerar();
        EXPECT_EQ(operador.last(), QString::fromUtf8("Nota Fiscal Nº 5124 gerada com sucesso!"));
        EXPECT_EQ(db.callsTo("SP_NOTA_FISCAL_GERAR_NFe_TRANSF").size(), 2u);
        EXPECT_EQ(db.committed("SP_NOTA_FISCAL_GERAR_NFe_TRANSF"), 1);
    }
}

// A change of the sale's seller or indicator, and the release for deletion, whose answer was
// lost: its outcome told by its token (the sale's rows serve only the read
// before the change), never sent twice, and
// an earlier unknown one told in its own words when another one is sent.
TEST_F(MultFunctTela, ALostSellerOrIndicatorChangeOrReleaseIsReadBackAndNeverWrittenTwice)
{
    struct Escrita {
        const char* modo;
        const char* fragmento;   // the write's statement
        const char* oQue;
        QString primeiro, outro;   // what the operator chooses: the first document and another one
        QString documento;         // how the operator is told the first one
        const char* lista;         // the list the operator chooses from (none: the reason is typed)
        const char* outroEnviado;  // what the other document's statement holds
    };
    const Escrita escritas[] = {
        {"AltVend", "Update SAIDA Set VENDEDOR=", "a troca do vendedor da venda", "ANA", "PAULO", "vendedor ANA", "cxLookupComboBox2",
         "VENDEDOR=6"},
        {"VendExt", "Update SAIDA Set VENDEXTR=", "a troca do indicador da venda", "MARIA", "PEDRO", "indicador MARIA",
         "cxLookupComboBox1", "VENDEXTR=43"},
        {"LIBDEL", "Insert into SAIDA_LIBERAR_EXCLUIR", "a liberação da venda para exclusão", "duplicada", "errada", "venda 1501", nullptr,
         "'errada'"},
    };
    std::vector<PerdaCaso> casos = PerdaTabela();
    for (const PerdaCaso& c : PerdaTabelaOutroDocumento()) casos.push_back(c);
    for (const Escrita& e : escritas) {
        const QString oQue = QString::fromUtf8(e.oQue);
        for (const PerdaCaso& c : casos) {
            SCOPED_TRACE(std::string(e.modo) + ": " + PerdaCasoNome(c));
            Db::PendentesLimpar();
            db.clearCalls();
            operador.clear();
            db.on("FROM VENDEDOR where VENDATIO='S'").rows({"VENDEDOR", "VENDENOME"}, {{4, "JOSE"}, {5, "ANA"}, {6, "PAULO"}});
            db.on("CODIGO=217)").row({"ABILIT", "VALOR"}, {"S", ""});
            db.on("FROM CLIENTE C,TIPO_CADASTRO T").rows({"CODIGO", "NOME", "PCOM"}, {{42, "MARIA", "2"}, {43, "PEDRO", "1"}});
            db.on("PROIND,").row({"PROIND", "JURC"}, {"N", "N"});
            ServidorModelo servidor(db);
            // Every column the changes' conditions name, so the server model checks them.
            servidor.tabela("SAIDA", {"EMPCODIGO", "PEDIDO", "VENDEDOR", "VENDEXTR", "CANCELADO"}, {},
                            {{{"EMPCODIGO", 2}, {"PEDIDO", 1501}, {"VENDEDOR", 4}, {"VENDEXTR", 0}, {"CANCELADO", "N"}}});
            servidor.tabela("SAIDA_PROD", {"ITEM", "VENDCOD"}, {}, {{{"ITEM", 1}, {"VENDCOD", 4}}, {{"ITEM", 2}, {"VENDCOD", 4}}});
            servidor.tabela("SAIDA_LIBERAR_EXCLUIR", {"MOTIVO"});
            servidor.escrita("Update SAIDA Set VENDEDOR=", [](ServidorModelo::Tabelas& t, const FakeCall& k) {
                const int v = QRegularExpression("Set VENDEDOR=(\\d+)").match(k.sql).captured(1).toInt();
                t["SAIDA"].alterar([](const QVariantMap&) { return true; }, {{"VENDEDOR", v}});
                t["SAIDA_PROD"].alterar([](const QVariantMap&) { return true; }, {{"VENDCOD", v}});
            });
            servidor.escrita("Update SAIDA Set VENDEXTR=", [](ServidorModelo::Tabelas& t, const FakeCall& k) {
                const int i = QRegularExpression("Set VENDEXTR=(\\d+)").match(k.sql).captured(1).toInt();
                t["SAIDA"].alterar([](const QVariantMap&) { return true; }, {{"VENDEXTR", i}});
            });
            servidor.escrita("Insert into SAIDA_LIBERAR_EXCLUIR", [](ServidorModelo::Tabelas& t, const FakeCall& k) {
                t["SAIDA_LIBERAR_EXCLUIR"].inserir({{"MOTIVO", QRegularExpression("getdate\\(\\),'(.*)'\\)$").match(k.sql).captured(1)}});
            });
            // The outcome checks fail as the case says (the first, then the next move's).
            checagensFalhando = c.conferenciaFalha ? (c.conferenciaFalhaDeNovo ? 2 : 1) : 0;
            db.on("isnull(VENDEDOR,0) V").reply([&](const FakeCall& k) {
                FakeAnswer a;
                const int v = QRegularExpression("<>(\\d+)").match(k.sql).captured(1).toInt();
                ServidorModelo::Tabelas t = servidor.estado();
                int outros = 0;
                for (const QVariantMap& l : t["SAIDA_PROD"].linhas) outros += l["VENDCOD"].toInt() != v;
                a.columns = QStringList{"V", "I", "D"};
                a.rows = {{t["SAIDA"].linhas.at(0)["VENDEDOR"], outros, 0}};
                return a;
            });
            db.on("isnull(VENDEXTR,0) V").reply([&](const FakeCall&) {
                FakeAnswer a;
                a.columns = QStringList{"V", "C", "D"};
                a.rows = {{servidor.estado()["SAIDA"].linhas.at(0)["VENDEXTR"], 1, 0}};
                return a;
            });
            FakeRule& escrita = db.on(e.fragmento);
            if (c.recusada) escrita.error(QStringLiteral("Violation of PRIMARY KEY constraint")).once();
            else if (c.commitou) escrita.lost().once();
            else escrita.dropped(QStringLiteral("HYT00")).once();

            std::unique_ptr<TFMultFunct> primeiro;
            const auto enviar = [&](const QString& valor) {
                MultFunct.MultFunctEmpresa = 2;
                // The seller or indicator as the sale holds it when the dialog opens, as its caller passes it.
                MultFunct.MultFunctAtual =
                    servidor.estado()["SAIDA"].linhas.at(0).value(QString(e.modo) == "VendExt" ? "VENDEXTR" : "VENDEDOR").toInt();
                MultFunct.MultFunctVendedorAnterior = "JOSE";
                MultFunct.MultFunctLogReferencia = "0";
                MultFunct.MultFunctConfirmado = false;
                if (!f || !f->isVisible()) abrir(e.modo);
                if (e.lista) {
                    auto* lista = w<QComboBox>(e.lista);
                    lista->setCurrentIndex(lista->findText(valor));
                } else {
                    w<QPlainTextEdit>("Memo1")->clear();
                    QTest::keyClicks(w<QPlainTextEdit>("Memo1"), valor);
                }
                confirmar();
            };
            f.reset();
            enviar(e.primeiro);
            if (c.desfecho != PerdaDesfecho::Gravada) {
                EXPECT_TRUE(f->isVisible());
                if (c.seguinte == PerdaSeguinte::OutroDialogo) primeiro = std::move(f);
                if (c.seguinte == PerdaSeguinte::Reaberto) f.reset();
                operador.clear();
                enviar(c.seguinte == PerdaSeguinte::OutroDocumento ? e.outro : e.primeiro);
            } else if (c.seguinte == PerdaSeguinte::OutroDocumento) {
                operador.clear();
                enviar(e.outro);
            }
            EXPECT_EQ(db.callsWith(e.fragmento).size(), c.recusada ? 2u : c.escritas());
            EXPECT_EQ(db.committed(e.fragmento), c.gravadas());
            if (c.conferenciaFalhaDeNovo) {
                EXPECT_EQ(operador.last(), Db::MensagemAindaDesconhecido(oQue));
                EXPECT_TRUE(f->isVisible());
                continue;
            }
            if (c.anteriorIgual()) {
                // A new opening's change is a new one: the earlier, found only
                // now, is told and nothing is written twice; closed, the dialog
                // reports the sale changed as after its own write.
                EXPECT_EQ(operador.last(), Db::MensagemAnteriorIgual(oQue, e.documento));
                EXPECT_TRUE(f->isVisible());
                w<QPushButton>("BBCancelar")->click();
                EXPECT_EQ(MultFunct.MultFunctConfirmado, QString(e.modo) != "LIBDEL");
                EXPECT_EQ(db.callsWith(e.fragmento).size(), 1u);
                continue;
            }
            EXPECT_FALSE(f->isVisible());
            if (c.seguinte == PerdaSeguinte::OutroDocumento) {
                EXPECT_TRUE(db.callsWith(e.fragmento).back().sql.contains(e.outroEnviado));
                if (c.desfecho == PerdaDesfecho::Incerta) {
                    ASSERT_FALSE(operador.texts().isEmpty());
                    EXPECT_EQ(operador.texts().first(), Db::MensagemAnterior(oQue, e.documento, c.commitou));
                }
            }
        }
    }
}

// A sale that holds the chosen seller already: the change sends nothing (only
// its audit line would differ), the operator is told, and the sale is left
// free for its next move.
TEST_F(MultFunctTela, ASellerChangeToTheSellerItHasSendsNothing)
{
    Db::PendentesLimpar();
    db.on("FROM VENDEDOR where VENDATIO='S'").rows({"VENDEDOR", "VENDENOME"}, {{4, "JOSE"}, {5, "ANA"}});
    db.on("isnull(VENDEDOR,0) V").row({"V", "I", "D"}, {5, 0, 0});
    MultFunct.MultFunctEmpresa = 2;
    MultFunct.MultFunctVendedorAnterior = "ANA";
    abrir("AltVend");
    w<QComboBox>("cxLookupComboBox2")->setCurrentIndex(1);
    confirmar();
    EXPECT_TRUE(db.callsWith("Update SAIDA Set VENDEDOR=").empty());
    EXPECT_TRUE(operador.texts().join('|').contains(QString::fromUtf8("já está assim"))) << operador.texts().join('|').toStdString();
    EXPECT_FALSE(Db::HaPendente(Db::VendaRegistro(2, 1501)));
}

namespace {

// A world of its own for a sweep of the dialog, with the operator's next
// moves: Confirm again, and the program started again.
struct MundoDialogo : MultFunctTela, Varredura::Execucao {
    using MultFunctTela::f;   // the sweep's restart looks at the dialog
    MundoDialogo()
    {
        SetUp();
        aberto = false;
    }
    // The dialog has read the sale: another workstation's move lands while
    // it is open, never before the operator opened it.
    static inline bool aberto = false;
    static ServidorModelo::Aplicar comAberto(ServidorModelo::Aplicar a)
    {
        return [a = std::move(a)](ServidorModelo::Tabelas& t, const FakeCall& c) {
            if (aberto) a(t, c);
        };
    }
    ~MundoDialogo() override { TearDown(); }
    void TestBody() override {}
    FakeDatabase& db() override { return MultFunctTela::db; }
    ServidorModelo& servidor() override { return MultFunctTela::servidor; }
    ScriptedResponder& operador() override { return MultFunctTela::operador; }
    // Confirm again while the dialog stays open.
    void deNovo()
    {
        if (f && f->isVisible()) confirmar();
    }
    // The road's value typed on the open dialog, and Confirmar; `outro`: a
    // later, other value of the same field.
    virtual void digitar(bool outro) = 0;
    // The dialog's inputs as the sales search gives them for the record as it
    // stands now, and the dialog opened; nothing when the search no longer
    // lists the record here.
    virtual void reabrir() = 0;
    // The program started again: the stopped dialog gone, opened fresh from the search.
    void reabrirDaBusca()
    {
        f.reset();
        MultFunctReiniciar();
        reabrir();
    }
    // The dialog had closed on its work done when the program stopped.
    bool vistoFeito = false;
    // The operator told it is done (by the dialog, or by the start) has nothing
    // left to do. Otherwise the program stopped with the dialog open: it goes
    // without its close handlers, the start settles the journal, and the
    // dialog is opened again.
    void reiniciar()
    {
        if (f && !f->isVisible() && f->result() == QDialog::Accepted) return;
        f.reset();
        MultFunctReiniciar();
        const qsizetype lidos = operador().texts().size();
        Db::DiarioAcertar();
        // Told by the start that it was written: what comes after would be a new move.
        for (const QString& t : operador().texts().mid(lidos))
            for (const QString& linha : t.split(QLatin1Char('\n')))
                if (linha.contains(QStringLiteral("foi gravado")) && !linha.contains(QStringLiteral("não foi gravado"))) return;
        percorrer();
    }
};

// A sweep of one road of the dialog: every write lost, dropped, refused or
// committing late, then Confirm again or the program started again, and each
// of the other workstations' moves `outras` declares. The road makes one
// write, and no run breaks.
void VarrerDialogo(const QString& caminho, Varredura::Fabrica mundo, const std::function<void(Varredura&)>& outras)
{
    Varredura v{caminho, std::move(mundo)};
    v.proximo(QStringLiteral("Confirmar de novo"), [](Varredura::Execucao& e) { static_cast<MundoDialogo&>(e).deNovo(); });
    v.reinicio(QStringLiteral("diálogo aberto de novo, Confirmar"), [](Varredura::Execucao& e) { static_cast<MundoDialogo&>(e).reiniciar(); });
    // The stores offered are only read.
    v.leitura(QStringLiteral("SP_API_TRANSFERENCIA_CONSULTA_LOJA_NF"));
    outras(v);
    const Varredura::Relatorio r = v.rodar();
    EXPECT_EQ(r.escritas, 1) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
    std::cout << "varredura de " << caminho.toStdString() << ": " << r.escritas << " escritas, " << r.execucoes << " execuções, "
              << r.quebras.size() << " quebras\n";
}

// The internal observation typed and confirmed on the real dialog.
struct MundoObservacao : MundoDialogo {
    MundoObservacao() { observacaoModelar(); }
    void percorrer() override
    {
        reabrir();
        aberto = true;
        digitar(false);
    }
    void reabrir() override { abrir("OBS"); }
    void digitar(bool outro) override
    {
        motivo(QString::fromUtf8(outro ? "Cliente volta amanhã" : "Ligar p/ D'Ávila"));
        confirmar();
    }
    static QStringList daVenda(const ServidorModelo& s) { return observacoes(s, 1501); }
};

// The observation's write lost, dropped or refused, then Confirm again or the
// dialog opened again; and another workstation writing the sale's observation
// while this one's dialog is open: the sale never holds two observations.
TEST(VarreduraMultFunct, AObservacaoInternaFicaUmaLinhaDaVenda)
{
    VarrerDialogo(QString::fromUtf8("observação interna da venda"), [] { return std::make_unique<MundoObservacao>(); }, [](Varredura& v) {
        v.outraEstacao(
            QString::fromUtf8("observação gravada em outra estação"),
            [](ServidorModelo::Tabelas& t, const FakeCall&) {
                if (!MundoObservacao::aberto) return;
                auto daVenda = [](const QVariantMap& l) { return l.value("PEDIDO").toLongLong() == 1501; };
                if (t["SAIDA_OBS"].alterar(daVenda, {{"OBSERV1", QString::fromUtf8("da outra estação")}}) == 0)
                    t["SAIDA_OBS"].inserir({{"EMPCODIGO", 2}, {"PEDIDO", 1501}, {"CODIGO", 1}, {"OBSERV1", QString::fromUtf8("da outra estação")}});
                t["SAIDA"].alterar(daVenda, {{"STOBS", "S"}});
            },
            [](Varredura::Execucao& e, int) -> QString {
                const QStringList obs = MundoObservacao::daVenda(e.servidor());
                return obs.size() > 1 ? QString::fromUtf8("a venda guarda %1 observações").arg(obs.size()) : QString();
            });
    });
}

} // namespace

namespace {

// The dialog's changes of the sale (its seller, its indicator, its billing
// customer, its store) typed and confirmed on the real dialog, in a world of
// their own for the sweep: sale 1501 of store 2, seller JOSE (4), indicator
// PEDRO (43), customer 7, neither invoiced nor cancelled.
struct MundoVenda : MundoDialogo {
    using T = ServidorModelo::Tabelas;
    QString modo;
    bool devolvidos = false;   // "Alterar nos itens devolvidos" ticked
    static bool daVenda(const QVariantMap& l) { return l.value("PEDIDO").toLongLong() == 1501; }
    static bool daLiberacao(const QVariantMap& l) { return l.value("CODMOV").toLongLong() == 1501; }
    explicit MundoVenda(QString m) : modo(std::move(m))
    {
        MultFunctTela::servidor.tabela("SAIDA", {"EMPCODIGO", "PEDIDO", "VENDEDOR", "VENDEXTR", "CLIECODIGO", "CLIEFAT", "DESCCLIE", "FATSN", "CANCELADO", "SAIDOBS"}, {},
                        {{{"EMPCODIGO", 2}, {"PEDIDO", 1501}, {"VENDEDOR", 4}, {"VENDEXTR", 43}, {"CLIECODIGO", 7}, {"CLIEFAT", 7},
                          {"DESCCLIE", "BALCAO"}, {"FATSN", "N"}, {"CANCELADO", "N"}, {"SAIDOBS", "ENTREGAR DE MANHA"}}});
        MultFunctTela::servidor.tabela("SAIDA_PROD", {"EMPCODIGO", "PEDIDO", "ITEM", "VENDCOD"}, {},
                        {{{"EMPCODIGO", 2}, {"PEDIDO", 1501}, {"ITEM", 1}, {"VENDCOD", 4}}, {{"EMPCODIGO", 2}, {"PEDIDO", 1501}, {"ITEM", 2}, {"VENDCOD", 4}}});
        const auto numero = [](const FakeCall& c, const char* padrao) { return QRegularExpression(padrao).match(c.sql).captured(1).toLongLong(); };
        MultFunctTela::servidor.escrita("Update SAIDA Set VENDEDOR=", [numero](T& t, const FakeCall& c) {
            const qint64 v = numero(c, "Set VENDEDOR=(\\d+)");
            t["SAIDA"].alterar(daVenda, {{"VENDEDOR", v}});
            t["SAIDA_PROD"].alterar(daVenda, {{"VENDCOD", v}});
        });
        // One returned line of product 700, its seller or indicator changed
        // with the sale's when the box is ticked.
        MultFunctTela::servidor.tabela("SAIDA_PROD_ENT", {"EMPCODIGO", "PEDIDO", "PRODUTO", "ITEMD", "VENDCOD", "CODINDICADOR"}, {},
                                       {{{"EMPCODIGO", 2}, {"PEDIDO", 1501}, {"PRODUTO", 700}, {"ITEMD", 1}, {"VENDCOD", 4}, {"CODINDICADOR", 43}}});
        for (const char* coluna : {"VENDCOD", "CODINDICADOR"})
            MultFunctTela::servidor.escrita(QStringLiteral("Update SAIDA_PROD_ENT Set %1=").arg(QLatin1String(coluna)), [numero, coluna](T& t, const FakeCall& c) {
                t["SAIDA_PROD_ENT"].alterar(daVenda, {{coluna, numero(c, "Set \\w+=(\\d+)")}});
            });
        MultFunctTela::servidor.escrita("Update SAIDA Set VENDEXTR=", [numero](T& t, const FakeCall& c) { t["SAIDA"].alterar(daVenda, {{"VENDEXTR", numero(c, "Set VENDEXTR=(\\d+)")}}); });
        MultFunctTela::servidor.escrita("Update SAIDA Set CLIEFAT=", [numero](T& t, const FakeCall& c) {
            const qint64 cli = numero(c, "CLIEFAT=(\\d+)");
            t["SAIDA"].alterar(daVenda, {{"CLIEFAT", cli}, {"CLIECODIGO", cli}, {"DESCCLIE", ""}});
        });
        MultFunctTela::servidor.escrita("Update SAIDA Set CLIECODIGO=", [numero](T& t, const FakeCall& c) {
            const qint64 cli = numero(c, "Set CLIECODIGO=(\\d+)");
            t["SAIDA"].alterar(daVenda, {{"CLIEFAT", cli}, {"CLIECODIGO", cli}});
        });
        // The sale's release request, which names its customer: "CliCod" moves it with the sale's.
        MultFunctTela::servidor.tabela("LIBERACAO_PROCESSOS", {"TIPMOV", "EMPCOD", "CODMOV", "CADCLI"}, {},
                                       {{{"TIPMOV", 1}, {"EMPCOD", 2}, {"CODMOV", 1501}, {"CADCLI", 7}}});
        MultFunctTela::servidor.escrita("UPDATE LIBERACAO_PROCESSOS SET CADCLI=", [numero](T& t, const FakeCall& c) {
            const auto k = QRegularExpression("WHERE TIPMOV=(\\d+) AND EMPCOD=(\\d+) AND CODMOV=(\\d+)").match(c.sql);
            t["LIBERACAO_PROCESSOS"].alterar(
                [&k](const QVariantMap& l) {
                    return l.value("TIPMOV").toLongLong() == k.captured(1).toLongLong() && l.value("EMPCOD").toLongLong() == k.captured(2).toLongLong()
                           && l.value("CODMOV").toLongLong() == k.captured(3).toLongLong();
                },
                {{"CADCLI", numero(c, "SET CADCLI=(\\d+)")}});
        });
        MultFunctTela::servidor.escrita("Update SAIDA_PROD Set VENDCOD=", [numero](T& t, const FakeCall& c) {
            const qint64 item = numero(c, "PEDIDO=1501 AND ITEM=(\\d+)");
            t["SAIDA_PROD"].alterar([item](const QVariantMap& l) { return daVenda(l) && l.value("ITEM").toLongLong() == item; },
                                    {{"VENDCOD", numero(c, "Set VENDCOD=(\\d+)")}});
        });
        MultFunctTela::servidor.escrita("Update SAIDA Set SAIDOBS=", [](T& t, const FakeCall& c) {
            t["SAIDA"].alterar(daVenda, {{"SAIDOBS", QRegularExpression("Set SAIDOBS='([^']*)'").match(c.sql).captured(1)}});
        });
        // The sale leaves the origin store for the chosen one, its lines with
        // it: the procedure takes the rows of the origin it is given (a sale's
        // number is its store's).
        MultFunctTela::servidor.escrita("SP_VENDA_TRANSF_LOJA", [](T& t, const FakeCall& c) {
            const auto a = QRegularExpression("SP_VENDA_TRANSF_LOJA (\\d+),(\\d+),(\\d+)").match(c.sql);
            const auto daOrigem = [origem = a.captured(1).toLongLong()](const QVariantMap& l) {
                return daVenda(l) && l.value("EMPCODIGO").toLongLong() == origem;
            };
            const qint64 loja = a.captured(3).toLongLong();
            t["SAIDA"].alterar(daOrigem, {{"EMPCODIGO", loja}});
            t["SAIDA_PROD"].alterar(daOrigem, {{"EMPCODIGO", loja}});
        });
        // The sale's reads, from the server as it stands.
        const auto daLoja = [](const QVariantMap& l, const FakeCall& c) {
            const auto m = QRegularExpression("EMPCODIGO=(\\d+) and PEDIDO=(\\d+)").match(c.sql);
            return l.value("EMPCODIGO").toLongLong() == m.captured(1).toLongLong() && l.value("PEDIDO").toLongLong() == m.captured(2).toLongLong();
        };
        MultFunctTela::servidor.linhas("Select CANCELADO,FATSN,VENDEDOR,VENDEXTR,CLIECODIGO,SAIDOBS From SAIDA", "SAIDA",
                        {"CANCELADO", "FATSN", "VENDEDOR", "VENDEXTR", "CLIECODIGO", "SAIDOBS"}, daLoja);
        MultFunctTela::servidor.linhas("Select SAIDOBS from SAIDA", "SAIDA", {"SAIDOBS"}, daLoja);
        MultFunctTela::servidor.linhas("Select VENDCOD From SAIDA_PROD", "SAIDA_PROD", {"VENDCOD"}, [daLoja](const QVariantMap& l, const FakeCall& c) {
            return daLoja(l, c) && l.value("ITEM").toLongLong() == QRegularExpression("ITEM=(\\d+)").match(c.sql).captured(1).toLongLong();
        });
        MultFunctTela::servidor.linhas("Select CLIECODIGO,CLIEFAT,DESCCLIE From SAIDA", "SAIDA", {"CLIECODIGO", "CLIEFAT", "DESCCLIE"}, daLoja);
        MultFunctTela::servidor.linhas("Select CADCLI From LIBERACAO_PROCESSOS", "LIBERACAO_PROCESSOS", {"CADCLI"}, [](const QVariantMap& l, const FakeCall& c) {
            const auto m = QRegularExpression("TIPMOV=(\\d+) and EMPCOD=(\\d+) and CODMOV=(\\d+)").match(c.sql);
            return l.value("TIPMOV").toLongLong() == m.captured(1).toLongLong() && l.value("EMPCOD").toLongLong() == m.captured(2).toLongLong()
                   && l.value("CODMOV").toLongLong() == m.captured(3).toLongLong();
        });
        MultFunctTela::servidor.linhas("Select ITEM,VENDCOD From SAIDA_PROD", "SAIDA_PROD", {"ITEM", "VENDCOD"}, daLoja);
        for (const char* coluna : {"VENDCOD", "CODINDICADOR"})
            MultFunctTela::servidor.linhas(QStringLiteral("Select PRODUTO,ITEMD,%1 From SAIDA_PROD_ENT").arg(QLatin1String(coluna)), "SAIDA_PROD_ENT",
                                           {"PRODUTO", "ITEMD", coluna}, daLoja);
        MultFunctTela::db.on("isnull(VENDEDOR,0) V").reply([this](const FakeCall& k) {
            const qint64 v = QRegularExpression("<>(\\d+)").match(k.sql).captured(1).toLongLong();
            const T t = MultFunctTela::servidor.estado();
            FakeAnswer a;
            a.columns = QStringList{"V", "I", "D"};
            int outros = 0;
            for (const QVariantMap& l : t.at("SAIDA_PROD").linhas) outros += l.value("VENDCOD").toLongLong() != v;
            a.rows = {{t.at("SAIDA").linhas.at(0).value("VENDEDOR"), outros, 0}};
            return a;
        });
        MultFunctTela::db.on("isnull(VENDEXTR,0) V").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"V", "C", "D"};
            a.rows = {{MultFunctTela::servidor.estado().at("SAIDA").linhas.at(0).value("VENDEXTR"), 1, 0}};
            return a;
        });
        MultFunctTela::db.on("FROM VENDEDOR where VENDATIO='S'").rows({"VENDEDOR", "VENDENOME"}, {{4, "JOSE"}, {5, "ANA"}, {6, "PAULO"}});
        MultFunctTela::db.on("CODIGO=217)").row({"ABILIT", "VALOR"}, {"S", ""});
        MultFunctTela::db.on("FROM CLIENTE C,TIPO_CADASTRO T").rows({"CODIGO", "NOME", "PCOM"}, {{42, "MARIA", "2"}, {43, "PEDRO", "1"}, {44, "RITA", "1"}});
        MultFunctTela::db.on("PROIND,").row({"PROIND", "JURC"}, {"N", "N"});
        MultFunctTela::db.proc("SP_API_TRANSFERENCIA_CONSULTA_LOJA_NF").rows({"EMPCODIGO", "LOJA"}, {{2, "CENTRO"}, {3, "BAIRRO"}, {4, "PORTO"}});
    }
    // The operator's road: the dialog opened from the sale as the list showed
    // it, the new value chosen by key, Confirmar.
    void percorrer() override
    {
        MultFunct.MultFunctEmpresa = 2;
        MultFunct.MultFunctLogReferencia = "0";
        MultFunct.MultFunctAtual = modo == "VendExt" ? 43 : 4;
        MultFunct.MultFunctVendedorAnterior = "JOSE";
        MultFunct.MultFunctIndicadorAnterior = "PEDRO";
        MultFunct.MultFunctItemTipo = "V";
        MultFunct.MultFunctItem = "1";
        abrir(modo);
        aberto = true;
        digitar(false);
    }
    // Later, the last of the list: PAULO, RITA; or customer 43.
    void digitar(bool outro) override
    {
        f->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
        if (modo == "AltVend" || modo == "VendProd") QTest::keyClick(w<QComboBox>("cxLookupComboBox2"), outro ? Qt::Key_End : Qt::Key_Down);   // ANA
        else if (modo == "VendExt") QTest::keyClick(w<QComboBox>("cxLookupComboBox1"), outro ? Qt::Key_End : Qt::Key_Up);   // MARIA
        else if (modo == "TEV" || modo == "TEE" || modo == "TTPE") QTest::keyClick(w<QComboBox>("cxLookupComboBox3"), Qt::Key_Down);   // BAIRRO
        else if (modo == "LIBDEL") QTest::keyClicks(w<QPlainTextEdit>("Memo1"), "VENDA DUPLICADA");
        else if (modo == "OBSVEND") {
            auto* texto = w<QPlainTextEdit>("Memo1");
            texto->setFocus();
            texto->selectAll();
            QTest::keyClicks(texto, outro ? "LIGAR DEPOIS" : "LIGAR ANTES");
        } else {
            if (outro) MultFunctTela::db.on("From CLIENTE Where CLIESITUACAO<>'E' and CLIECODIGO=43").row({"CLIENOME"}, {"PEDRO"});
            auto* codigo = w<QLineEdit>("Edit1");
            codigo->setFocus();
            codigo->selectAll();
            QTest::keyClicks(codigo, outro ? "43" : "42");
            w<QLineEdit>("Edit2")->setFocus();
        }
        if (devolvidos) w<QCheckBox>("cxCheckGroup1")->setChecked(true);
        confirmar();
    }
    // The search of store 2 lists the sale with its seller, indicator and
    // first item's seller as they stand.
    void reabrir() override
    {
        const T t = MultFunctTela::servidor.estado();
        const auto venda = std::find_if(t.at("SAIDA").linhas.cbegin(), t.at("SAIDA").linhas.cend(),
                                        [](const QVariantMap& l) { return daVenda(l) && l.value("EMPCODIGO").toInt() == 2; });
        if (venda == t.at("SAIDA").linhas.cend()) return;
        static const QMap<qint64, QString> nomes{{4, "JOSE"}, {5, "ANA"}, {6, "PAULO"}, {42, "MARIA"}, {43, "PEDRO"}, {44, "RITA"}};
        const qint64 vendedor = venda->value("VENDEDOR").toLongLong(), indicador = venda->value("VENDEXTR").toLongLong();
        qint64 doItem = 0;
        for (const QVariantMap& i : t.at("SAIDA_PROD").linhas)
            if (daVenda(i) && i.value("ITEM").toInt() == 1) doItem = i.value("VENDCOD").toLongLong();
        MultFunct.MultFunctEmpresa = 2;
        MultFunct.MultFunctLogReferencia = "0";
        MultFunct.MultFunctAtual = int(modo == "VendExt" ? indicador : modo == "VendProd" ? doItem : vendedor);
        MultFunct.MultFunctVendedorAnterior = nomes.value(vendedor);
        MultFunct.MultFunctIndicadorAnterior = nomes.value(indicador);
        MultFunct.MultFunctItemTipo = "V";
        MultFunct.MultFunctItem = "1";
        abrir(modo);
    }
};

// What the road changes on the sale, as one text.
QString CampoDaVenda(const QString& modo, const ServidorModelo::Tabelas& t)
{
    if (modo == "VendProd") {
        for (const QVariantMap& i : t.at("SAIDA_PROD").linhas)
            if (i.value("ITEM").toInt() == 1) return i.value("VENDCOD").toString();
        return {};
    }
    if (t.at("SAIDA").linhas.empty()) return {};
    const QVariantMap& l = t.at("SAIDA").linhas.at(0);
    if (modo == "AltVend") {
        // The sale's seller and its lines'.
        QStringList linhas;
        for (const QVariantMap& i : t.at("SAIDA_PROD").linhas) linhas << i.value("VENDCOD").toString();
        return l.value("VENDEDOR").toString() + '/' + linhas.join(',');
    }
    if (modo == "VendExt") return l.value("VENDEXTR").toString();
    if (modo == "TEV") return l.value("EMPCODIGO").toString();
    if (modo == "OBSVEND") return l.value("SAIDOBS").toString();
    QString cliente = l.value("CLIECODIGO").toString() + "/" + l.value("CLIEFAT").toString();
    // "CliCod" moves the release request's customer with the sale's.
    if (modo == "CliCod")
        for (const QVariantMap& r : t.at("LIBERACAO_PROCESSOS").linhas) cliente += "/" + r.value("CADCLI").toString();
    return cliente;
}

// Each change of the sale lost, dropped or refused, then Confirm again or
// the program started again; and another workstation cancelling the sale,
// invoicing it or changing the same field while the dialog is open, or
// between a failed write and the next move. A sale cancelled (or, for the
// customer and the store, invoiced) keeps what it held then; another
// workstation's value is replaced only after the operator was told it.
TEST(VarreduraMultFunct, AsAlteracoesDaVendaNaoPassamPorCimaDeOutraEstacao)
{
    struct Caso {
        const char* modo;
        const char* campo;          // the other workstation's change of the same field
        ServidorModelo::Aplicar mudar;
        bool faturadaProibe;        // an invoiced sale refuses the change
        bool canceladaProibe = true;
    };
    const Caso casos[] = {
        {"AltVend", "troca o vendedor", [](ServidorModelo::Tabelas& t, const FakeCall&) {
             t["SAIDA"].alterar(MundoVenda::daVenda, {{"VENDEDOR", 6}});
             t["SAIDA_PROD"].alterar(MundoVenda::daVenda, {{"VENDCOD", 6}});
         }, false},
        {"VendExt", "troca o indicador", [](ServidorModelo::Tabelas& t, const FakeCall&) { t["SAIDA"].alterar(MundoVenda::daVenda, {{"VENDEXTR", 44}}); },
         false},
        {"Clie", "troca o cliente", [](ServidorModelo::Tabelas& t, const FakeCall&) {
             t["SAIDA"].alterar(MundoVenda::daVenda, {{"CLIECODIGO", 8}, {"CLIEFAT", 8}});
         }, true},
        {"CliCod", "troca o cliente", [](ServidorModelo::Tabelas& t, const FakeCall&) {
             t["SAIDA"].alterar(MundoVenda::daVenda, {{"CLIECODIGO", 8}, {"CLIEFAT", 8}});
         }, true},
        {"TEV", "transfere a venda para a loja 4", [](ServidorModelo::Tabelas& t, const FakeCall&) {
             t["SAIDA"].alterar(MundoVenda::daVenda, {{"EMPCODIGO", 4}});
             t["SAIDA_PROD"].alterar(MundoVenda::daVenda, {{"EMPCODIGO", 4}});
         }, true},
        {"VendProd", "troca o vendedor do produto", [](ServidorModelo::Tabelas& t, const FakeCall&) {
             t["SAIDA_PROD"].alterar([](const QVariantMap& l) { return MundoVenda::daVenda(l) && l.value("ITEM").toInt() == 1; }, {{"VENDCOD", 6}});
         }, false},
        // The sale's observation may still be written on a sale closed.
        {"OBSVEND", "grava a observação da venda", [](ServidorModelo::Tabelas& t, const FakeCall&) {
             t["SAIDA"].alterar(MundoVenda::daVenda, {{"SAIDOBS", "DA OUTRA ESTACAO"}});
         }, false, false},
    };
    for (const Caso& c : casos) {
        const QString modo = QString::fromLatin1(c.modo);
        SCOPED_TRACE(c.modo);
        VarrerDialogo(QString::fromUtf8("diálogo da venda, modo ") + modo, [modo] { return std::make_unique<MundoVenda>(modo); }, [&](Varredura& v) {
            // The sale closed elsewhere keeps what the road changes as it stood
            // then: the move notes it beside the sale, and nothing may change it after.
            const auto fechar = [modo](const QVariantMap& marca) {
                return [modo, marca](ServidorModelo::Tabelas& t, const FakeCall&) {
                    const QString visto = CampoDaVenda(modo, t);
                    for (QVariantMap& l : t["SAIDA"].linhas)
                        if (MundoVenda::daVenda(l)) {
                            for (auto it = marca.cbegin(); it != marca.cend(); ++it) l[it.key()] = it.value();
                            l["VISTO_AO_FECHAR"] = visto;
                        }
                };
            };
            const auto mantido = [modo](Varredura::Execucao& e, int) -> QString {
                const ServidorModelo::Tabelas t = e.servidor().estado();
                for (const QVariantMap& l : t.at("SAIDA").linhas)
                    if (l.contains("VISTO_AO_FECHAR") && l.value("VISTO_AO_FECHAR").toString() != CampoDaVenda(modo, t))
                        return QStringLiteral("a venda fechada em outra estação passou de %1 a %2").arg(l.value("VISTO_AO_FECHAR").toString(), CampoDaVenda(modo, t));
                return {};
            };
            // A close the road may follow only marks the sale.
            const auto marcar = [](const QVariantMap& marca) -> ServidorModelo::Aplicar {
                return [marca](ServidorModelo::Tabelas& t, const FakeCall&) { t["SAIDA"].alterar(MundoVenda::daVenda, marca); };
            };
            const QVariantMap cancelada{{"CANCELADO", "S"}}, faturada{{"FATSN", "S"}};
            v.outraEstacao(QStringLiteral("cancela a venda"), MundoVenda::comAberto(c.canceladaProibe ? fechar(cancelada) : marcar(cancelada)),
                           c.canceladaProibe ? Varredura::Proibido(mantido) : Varredura::Proibido());
            v.outraEstacao(QStringLiteral("fatura a venda"), MundoVenda::comAberto(c.faturadaProibe ? fechar(faturada) : marcar(faturada)),
                           c.faturadaProibe ? Varredura::Proibido(mantido) : Varredura::Proibido());
            v.outraEstacao(QString::fromUtf8(c.campo), MundoVenda::comAberto(c.mudar));
        });
    }
}

// Another workstation moved while the dialog was open: the batch refuses,
// the operator reads what happened there, and Confirm again either writes
// over the value now shown (the field changed) or is refused again (the sale
// was closed).
TEST(MultFunctOutraEstacao, ARefusedChangeSaysWhatHappenedElsewhereAndConfirmAgainActsOnIt)
{
    using T = ServidorModelo::Tabelas;
    struct Caso {
        const char* modo;
        ServidorModelo::Aplicar mover;
        const char* mensagem;
        const char* depois;   // what the road changes, after Confirm again
        bool escreve;         // Confirm again writes (over the value now shown)
        bool semLiberacao = false;   // the sale has no release request when the dialog opens
    };
    const Caso casos[] = {
        {"AltVend", [](T& t, const FakeCall&) { t["SAIDA"].alterar(MundoVenda::daVenda, {{"VENDEDOR", 6}}); },
         "O vendedor desta venda foi alterado em outra estação enquanto esta janela estava aberta: nada foi gravado.\nGravado lá: PAULO\n"
         "Confirme de novo para gravar o seu.",
         "5/5,5", true},
        // Only a line's seller: the sale's change writes over every line.
        {"AltVend",
         [](T& t, const FakeCall&) {
             t["SAIDA_PROD"].alterar([](const QVariantMap& l) { return MundoVenda::daVenda(l) && l.value("ITEM").toInt() == 2; }, {{"VENDCOD", 6}});
         },
         "O vendedor de produtos desta venda foi alterado em outra estação enquanto esta janela estava aberta: nada foi gravado.\n"
         "Gravado lá: item 2: PAULO\nConfirme de novo para gravar o seu em todos.",
         "5/5,5", true},
        {"VendExt", [](T& t, const FakeCall&) { t["SAIDA"].alterar(MundoVenda::daVenda, {{"VENDEXTR", QVariant()}}); },
         "O indicador desta venda foi alterado em outra estação enquanto esta janela estava aberta: nada foi gravado.\nGravado lá: (nenhum)\n"
         "Confirme de novo para gravar o seu.",
         "42", true},
        {"CliCod", [](T& t, const FakeCall&) { t["SAIDA"].alterar(MundoVenda::daVenda, {{"CLIECODIGO", 8}, {"CLIEFAT", 8}}); },
         "O cliente desta venda foi alterado em outra estação enquanto esta janela estava aberta: nada foi gravado.\nGravado lá: 8, "
         "na liberação da venda: 7\nConfirme de novo para gravar o seu.",
         "42/42/42", true},
        // The release request's customer alone.
        {"CliCod", [](T& t, const FakeCall&) { t["LIBERACAO_PROCESSOS"].alterar(MundoVenda::daLiberacao, {{"CADCLI", 9}}); },
         "O cliente desta venda foi alterado em outra estação enquanto esta janela estava aberta: nada foi gravado.\nGravado lá: 7, "
         "na liberação da venda: 9\nConfirme de novo para gravar o seu.",
         "42/42/42", true},
        // A release request made for the sale while the dialog was open, naming another customer.
        {"CliCod", [](T& t, const FakeCall&) { t["LIBERACAO_PROCESSOS"].inserir({{"TIPMOV", 1}, {"EMPCOD", 2}, {"CODMOV", 1501}, {"CADCLI", 9}}); },
         "O cliente desta venda foi alterado em outra estação enquanto esta janela estava aberta: nada foi gravado.\nGravado lá: 7, "
         "na liberação da venda: 9\nConfirme de novo para gravar o seu.",
         "42/42/42", true, true},
        // The billing customer alone, and the sale's own customer name the change clears.
        {"CliCod", [](T& t, const FakeCall&) { t["SAIDA"].alterar(MundoVenda::daVenda, {{"CLIEFAT", 9}}); },
         "O cliente desta venda foi alterado em outra estação enquanto esta janela estava aberta: nada foi gravado.\nGravado lá: 7, "
         "faturamento: 9\nConfirme de novo para gravar o seu.",
         "42/42/42", true},
        {"Clie", [](T& t, const FakeCall&) { t["SAIDA"].alterar(MundoVenda::daVenda, {{"CLIEFAT", 9}, {"DESCCLIE", "JOANA"}}); },
         "O cliente desta venda foi alterado em outra estação enquanto esta janela estava aberta: nada foi gravado.\nGravado lá: 7, "
         "faturamento: 9, nome na venda: JOANA\nConfirme de novo para gravar o seu.",
         "42/42", true},
        {"Clie", [](T& t, const FakeCall&) { t["SAIDA"].alterar(MundoVenda::daVenda, {{"CANCELADO", "S"}}); },
         "A venda 1501 foi cancelada em outra estação enquanto esta janela estava aberta: nada foi gravado.", "7/7", false},
        {"TEV", [](T& t, const FakeCall&) { t["SAIDA"].alterar(MundoVenda::daVenda, {{"FATSN", "S"}}); },
         "A venda 1501 foi faturada em outra estação enquanto esta janela estava aberta: nada foi gravado.", "2", false},
        {"VendProd", [](T& t, const FakeCall&) { t["SAIDA_PROD"].alterar(MundoVenda::daVenda, {{"VENDCOD", 6}}); },
         "O vendedor deste produto foi alterado em outra estação enquanto esta janela estava aberta: nada foi gravado.\nGravado lá: PAULO\n"
         "Confirme de novo para gravar o seu.",
         "5", true},
        {"OBSVEND", [](T& t, const FakeCall&) { t["SAIDA"].alterar(MundoVenda::daVenda, {{"SAIDOBS", "NAO ENTREGAR"}}); },
         "A observação desta venda foi alterada em outra estação enquanto esta janela estava aberta: nada foi gravado.\nGravada lá: "
         "NAO ENTREGAR\nConfirme de novo para gravar a sua.",
         "LIGAR ANTES", true},
        {"TEV", [](T& t, const FakeCall&) { t["SAIDA"].excluir(MundoVenda::daVenda); },
         "A venda 1501 não está mais nesta loja: foi excluída ou transferida em outra estação enquanto esta janela estava aberta: "
         "nada foi gravado.",
         "", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.modo);
        const Varredura::Diario diario;
        MundoVenda m(QString::fromLatin1(c.modo));
        if (c.semLiberacao) m.servidor().tabela("LIBERACAO_PROCESSOS", {"TIPMOV", "EMPCOD", "CODMOV", "CADCLI"});
        m.servidor().outraEstacao(0, MundoVenda::comAberto(c.mover));
        m.percorrer();
        EXPECT_EQ(m.operador().last(), QString::fromUtf8(c.mensagem));
        EXPECT_TRUE(m.f->isVisible());
        EXPECT_FALSE(MultFunct.MultFunctConfirmado);
        m.deNovo();
        const T t = m.servidor().estado();
        const QString depois = CampoDaVenda(m.modo, t);
        EXPECT_EQ(depois, QString::fromUtf8(c.depois));
        EXPECT_EQ(MultFunct.MultFunctConfirmado, c.escreve);
        if (!c.escreve) EXPECT_EQ(m.operador().last(), QString::fromUtf8(c.mensagem));
    }
}

// The sale's seller or indicator changed in its returned lines too: another
// workstation changed a returned line's while the dialog was open. Nothing is
// written, the operator reads which line holds what, and Confirm again
// writes over it; unticked, the returned lines are neither written nor compared.
TEST(MultFunctOutraEstacao, TheSellerAndIndicatorChangesCompareTheReturnedLinesTheyWrite)
{
    using T = ServidorModelo::Tabelas;
    struct Caso {
        const char* modo;
        const char* coluna;
        int outra;   // what the other workstation sets
        const char* mensagem;
        int depois;  // this dialog's, after Confirm again
    };
    const Caso casos[] = {
        {"AltVend", "VENDCOD", 6,
         "O vendedor de produtos desta venda foi alterado em outra estação enquanto esta janela estava aberta: nada foi gravado.\n"
         "Gravado lá: produto devolvido 700, item 1: PAULO\nConfirme de novo para gravar o seu em todos.",
         5},
        {"VendExt", "CODINDICADOR", 44,
         "O indicador de produtos desta venda foi alterado em outra estação enquanto esta janela estava aberta: nada foi gravado.\n"
         "Gravado lá: produto devolvido 700, item 1: RITA\nConfirme de novo para gravar o seu em todos.",
         42},
    };
    for (const Caso& c : casos)
        for (const bool devolvidos : {true, false}) {
            SCOPED_TRACE(std::string(c.modo) + (devolvidos ? " com devolvidos" : " sem devolvidos"));
            const Varredura::Diario diario;
            MundoVenda m(QString::fromLatin1(c.modo));
            m.devolvidos = devolvidos;
            m.servidor().outraEstacao(0, MundoVenda::comAberto([&c](T& t, const FakeCall&) {
                t["SAIDA_PROD_ENT"].alterar(MundoVenda::daVenda, {{c.coluna, c.outra}});
            }));
            m.percorrer();
            const auto devolvida = [&m, &c] { return m.servidor().estado().at("SAIDA_PROD_ENT").linhas.at(0).value(c.coluna).toInt(); };
            if (!devolvidos) {
                EXPECT_TRUE(MultFunct.MultFunctConfirmado);
                EXPECT_EQ(devolvida(), c.outra);
                continue;
            }
            EXPECT_EQ(m.operador().last(), QString::fromUtf8(c.mensagem));
            EXPECT_FALSE(MultFunct.MultFunctConfirmado);
            EXPECT_EQ(devolvida(), c.outra);
            m.deNovo();
            EXPECT_TRUE(MultFunct.MultFunctConfirmado);
            EXPECT_EQ(devolvida(), c.depois);
        }
}

// The sale as this world's dialog reads it, with the outcome checks the test makes fail.
struct MundoVendaLida : MundoVenda {
    using MundoVenda::MundoVenda;
    using MultFunctTela::checagensFalhando;
};

// The dialog's own change confirmed, its answer come or lost (the write then
// found by its check, or its check failing and the change committed or not),
// then another value confirmed in the same dialog: the batch goes over what
// the dialog's own change left once it is settled, and the operator reads
// "outra estação" only when another workstation moved after it, with what it
// left; Confirm again then writes over that.
TEST(MultFunctComoLido, ConfirmAgainGoesOverTheDialogsOwnEarlierChangeAndTellsOnlyAnotherWorkstations)
{
    using T = ServidorModelo::Tabelas;
    struct Modo {
        const char* modo;
        const char* escrita;    // the change's statement
        const char* oQue;
        const char* documento;  // how the operator is told the first change
        const char* primeiro, *segundo;   // the road's field after the first change, after the second
        ServidorModelo::Aplicar outra;    // another workstation's change of the same field
        const char* outraDita;  // what the operator reads of it
        const char* depoisDaOutra;   // the field after Confirm again over it
    };
    const QString nada = QString::fromUtf8(" em outra estação enquanto esta janela estava aberta: nada foi gravado.\nGravad");
    const Modo modos[] = {
        {"AltVend", "Update SAIDA Set VENDEDOR=", "a troca do vendedor da venda", "vendedor ANA", "5/5,5", "6/6,6",
         [](T& t, const FakeCall&) {
             t["SAIDA"].alterar(MundoVenda::daVenda, {{"VENDEDOR", 4}});
             t["SAIDA_PROD"].alterar(MundoVenda::daVenda, {{"VENDCOD", 4}});
         },
         "O vendedor desta venda foi alterado%1o lá: JOSE\nConfirme de novo para gravar o seu.", "6/6,6"},
        {"VendExt", "Update SAIDA Set VENDEXTR=", "a troca do indicador da venda", "indicador MARIA", "42", "44",
         [](T& t, const FakeCall&) { t["SAIDA"].alterar(MundoVenda::daVenda, {{"VENDEXTR", 43}}); },
         "O indicador desta venda foi alterado%1o lá: PEDRO\nConfirme de novo para gravar o seu.", "44"},
        {"VendProd", "Update SAIDA_PROD Set VENDCOD=", "a troca do vendedor do produto", "venda 1501", "5", "6",
         [](T& t, const FakeCall&) {
             t["SAIDA_PROD"].alterar([](const QVariantMap& l) { return MundoVenda::daVenda(l) && l.value("ITEM").toInt() == 1; }, {{"VENDCOD", 4}});
         },
         "O vendedor deste produto foi alterado%1o lá: JOSE\nConfirme de novo para gravar o seu.", "6"},
        {"Clie", "Update SAIDA Set CLIEFAT=", "a troca do cliente da venda", "venda 1501", "42/42", "43/43",
         [](T& t, const FakeCall&) { t["SAIDA"].alterar(MundoVenda::daVenda, {{"CLIECODIGO", 8}, {"CLIEFAT", 8}}); },
         "O cliente desta venda foi alterado%1o lá: 8\nConfirme de novo para gravar o seu.", "43/43"},
        // The release request's customer follows the sale's.
        {"CliCod", "Update SAIDA Set CLIECODIGO=", "a troca do cliente da venda", "venda 1501", "42/42/42", "43/43/43",
         [](T& t, const FakeCall&) { t["LIBERACAO_PROCESSOS"].alterar(MundoVenda::daLiberacao, {{"CADCLI", 9}}); },
         "O cliente desta venda foi alterado%1o lá: 42, na liberação da venda: 9\nConfirme de novo para gravar o seu.", "43/43/43"},
        {"OBSVEND", "Update SAIDA Set SAIDOBS=", "a observação da venda", "venda 1501", "LIGAR ANTES", "LIGAR DEPOIS",
         [](T& t, const FakeCall&) { t["SAIDA"].alterar(MundoVenda::daVenda, {{"SAIDOBS", "NAO ENTREGAR"}}); },
         "A observação desta venda foi alterada%1a lá: NAO ENTREGAR\nConfirme de novo para gravar a sua.", "LIGAR DEPOIS"},
    };
    enum class Primeira { Respondida, PerdidaAchada, IncertaGravada, IncertaNaoGravada };
    struct Caso {
        const char* nome;
        Primeira primeira;
        bool outra;   // another workstation's change lands after the first change
    };
    const Caso casos[] = {
        {"answered", Primeira::Respondida, false},
        {"lost, found by its check", Primeira::PerdidaAchada, false},
        {"lost, its check failing, committed", Primeira::IncertaGravada, false},
        {"lost, its check failing, not committed", Primeira::IncertaNaoGravada, false},
        {"lost, its check failing, committed, then another workstation's change", Primeira::IncertaGravada, true},
    };
    for (const Modo& o : modos)
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(o.modo) + ": " + c.nome);
            const Varredura::Diario diario;
            MundoVendaLida m(QString::fromLatin1(o.modo));
            FakeRule& escrita = m.db().on(o.escrita);
            if (c.primeira == Primeira::IncertaNaoGravada) escrita.dropped(QStringLiteral("HYT00")).once();
            else if (c.primeira != Primeira::Respondida) escrita.lost().once();
            m.checagensFalhando = c.primeira == Primeira::IncertaGravada || c.primeira == Primeira::IncertaNaoGravada ? 1 : 0;
            if (c.outra) m.servidor().outraEstacao(1, o.outra);
            m.percorrer();
            const bool aberto = m.f->isVisible();
            EXPECT_EQ(aberto, c.primeira == Primeira::IncertaGravada || c.primeira == Primeira::IncertaNaoGravada);
            if (!aberto) {
                EXPECT_TRUE(MultFunct.MultFunctConfirmado);
                EXPECT_EQ(CampoDaVenda(m.modo, m.servidor().estado()), QString::fromUtf8(o.primeiro));
                continue;
            }
            m.operador().clear();
            m.digitar(true);
            const QString dito = m.operador().texts().join('|');
            ASSERT_FALSE(m.operador().texts().isEmpty());
            EXPECT_EQ(m.operador().texts().first(),
                      Db::MensagemAnterior(QString::fromUtf8(o.oQue), QString::fromUtf8(o.documento), c.primeira == Primeira::IncertaGravada));
            if (!c.outra) {
                EXPECT_FALSE(dito.contains(QString::fromUtf8("outra estação"))) << dito.toStdString();
                EXPECT_FALSE(m.f->isVisible()) << dito.toStdString();
                EXPECT_EQ(CampoDaVenda(m.modo, m.servidor().estado()), QString::fromUtf8(o.segundo));
                continue;
            }
            // Another workstation's change after this dialog's own is told, with what it left, and nothing is written.
            EXPECT_EQ(m.operador().last(), QString::fromUtf8(o.outraDita).arg(nada)) << dito.toStdString();
            EXPECT_TRUE(m.f->isVisible());
            EXPECT_FALSE(MultFunct.MultFunctConfirmado);
            m.deNovo();
            EXPECT_TRUE(MultFunct.MultFunctConfirmado) << m.operador().texts().join('|').toStdString();
            EXPECT_EQ(CampoDaVenda(m.modo, m.servidor().estado()), QString::fromUtf8(o.depoisDaOutra));
        }
}

// A purchase entry ("TEE") or a payable title ("TTPE") numbered 1501 in
// store 2, in its own table; its procedure makes the document in the chosen
// store and takes it out of the origin, whether or not it was there.
struct MundoDocumento : MundoVenda {
    static QString tabelaDe(const QString& m) { return m == "TEE" ? "ENTRADA" : "TIT_PAGAR"; }
    static QString chaveDe(const QString& m) { return m == "TEE" ? "ORDCOMP" : "CODIGO"; }
    QString tabela, chave;
    explicit MundoDocumento(const QString& m) : MundoVenda(m), tabela(tabelaDe(m)), chave(chaveDe(m))
    {
        MultFunctTela::servidor.tabela(tabela, {"EMPCODIGO", chave}, {}, {{{"EMPCODIGO", 2}, {chave, 1501}}});
        const QString proc = m == "TEE" ? "SP_ENTRADA_TRANSF_LOJA" : "SP_TIT_PAG_ALTERAR_LOJA";
        MultFunctTela::servidor.escrita(proc, [t = tabela, k = chave, proc](T& s, const FakeCall& c) {
            const auto a = QRegularExpression(proc + " (\\d+),(\\d+),(\\d+)", QRegularExpression::CaseInsensitiveOption).match(c.sql);
            const qint64 origem = a.captured(1).toLongLong(), doc = a.captured(2).toLongLong();
            s[t].excluir([&](const QVariantMap& l) { return l.value("EMPCODIGO").toLongLong() == origem && l.value(k).toLongLong() == doc; });
            s[t].inserir({{"EMPCODIGO", a.captured(3).toLongLong()}, {k, doc}});
        });
    }
    void reabrir() override
    {
        if (lojas().contains("2")) MundoVenda::reabrir();
    }
    // The stores that hold the document, in order.
    QStringList lojas() const
    {
        QStringList l;
        const T t = MultFunctTela::servidor.estado();
        for (const QVariantMap& d : t.at(tabela).linhas)
            if (d.value(chave).toLongLong() == 1501) l << d.value("EMPCODIGO").toString();
        l.sort();
        return l;
    }
};

// Each transfer lost, dropped or refused, then Confirm again or the program
// started again; and another workstation moving the same document to store 4
// or deleting it while the dialog is open: the document is never brought to
// the chosen store behind the other workstation's back, nor made again there.
TEST(VarreduraMultFunct, ATransferenciaDeEntradaOuTituloNaoPassaPorCimaDeOutraEstacao)
{
    for (const char* modo : {"TEE", "TTPE"}) {
        SCOPED_TRACE(modo);
        const QString m = QString::fromLatin1(modo);
        VarrerDialogo(QString::fromUtf8("transferência de loja, modo ") + m, [m] { return std::make_unique<MundoDocumento>(m); }, [&](Varredura& v) {
            // Once the other workstation moved, only its outcome may stand: store 4, or nowhere.
            const auto soDaOutra = [](const QStringList& esperado) {
                return [esperado](Varredura::Execucao& e, int) -> QString {
                    const QStringList agora = static_cast<MundoDocumento&>(e).lojas();
                    return agora == esperado ? QString() : QString::fromUtf8("o documento está nas lojas [%1]").arg(agora.join(','));
                };
            };
            const QString tabela = MundoDocumento::tabelaDe(m), chave = MundoDocumento::chaveDe(m);
            const auto doc = [chave](const QVariantMap& l) { return l.value(chave).toLongLong() == 1501; };
            v.outraEstacao(QString::fromUtf8("transfere o documento para a loja 4"),
                           MundoDialogo::comAberto([tabela, doc](ServidorModelo::Tabelas& t, const FakeCall&) { t[tabela].alterar(doc, {{"EMPCODIGO", 4}}); }),
                           soDaOutra({"4"}));
            v.outraEstacao(QString::fromUtf8("exclui o documento"),
                           MundoDialogo::comAberto([tabela, doc](ServidorModelo::Tabelas& t, const FakeCall&) { t[tabela].excluir(doc); }), soDaOutra({}));
        });
    }
}

// The release of sale 1501 for deletion, its reason typed on the real
// dialog. Deleting the sale takes its releases with it.
struct MundoLiberacao : MundoVenda {
    static bool daLiberacao(const QVariantMap& l) { return l.value("PEDIDO").toLongLong() == 1501 && l.value("EMPCODIGO").toLongLong() == 2; }
    MundoLiberacao() : MundoVenda("LIBDEL")
    {
        MultFunctTela::servidor.tabela("SAIDA_LIBERAR_EXCLUIR", {"PEDIDO", "EMPCODIGO", "USUCOD", "MOTIVO"});
        MultFunctTela::servidor.escrita("Insert into SAIDA_LIBERAR_EXCLUIR", [](T& t, const FakeCall& c) {
            const auto v = QRegularExpression("Values\\((\\d+),(\\d+),(\\d+),getdate\\(\\),'((?:[^']|'')*)'\\)").match(c.sql);
            t["SAIDA_LIBERAR_EXCLUIR"].inserir({{"PEDIDO", v.captured(1).toLongLong()}, {"EMPCODIGO", v.captured(2).toLongLong()},
                                                {"USUCOD", v.captured(3).toLongLong()}, {"MOTIVO", v.captured(4).replace("''", "'")}});
        });
    }
    static int liberacoes(const ServidorModelo::Tabelas& t)
    {
        int n = 0;
        for (const QVariantMap& l : t.at("SAIDA_LIBERAR_EXCLUIR").linhas) n += daLiberacao(l);
        return n;
    }
};

// The release lost, dropped or refused, then Confirm again or the program
// started again; and another workstation deleting the sale, or releasing it
// with the same user and reason, while the dialog is open: a deleted sale is
// never released, and the other release never passes for this one.
TEST(VarreduraMultFunct, ALiberacaoParaExclusaoNaoPassaPorCimaDeOutraEstacao)
{
    VarrerDialogo(QString::fromUtf8("liberação da venda para exclusão"), [] { return std::make_unique<MundoLiberacao>(); }, [](Varredura& v) {
        v.outraEstacao(QString::fromUtf8("exclui a venda"),
                       MundoDialogo::comAberto([](ServidorModelo::Tabelas& t, const FakeCall&) {
                           t["SAIDA"].excluir(MundoVenda::daVenda);
                           t["SAIDA_LIBERAR_EXCLUIR"].excluir(MundoLiberacao::daLiberacao);
                       }),
                       [](Varredura::Execucao& e, int) -> QString {
                           const ServidorModelo::Tabelas t = e.servidor().estado();
                           return MundoLiberacao::liberacoes(t) > 0 ? QString::fromUtf8("a venda excluída ficou liberada") : QString();
                       });
        v.outraEstacao(QString::fromUtf8("libera a venda com o mesmo usuário e motivo"),
                       MundoDialogo::comAberto([](ServidorModelo::Tabelas& t, const FakeCall&) {
                           t["SAIDA_LIBERAR_EXCLUIR"].inserir({{"PEDIDO", 1501}, {"EMPCODIGO", 2}, {"USUCOD", Sessao.UsuarioCodigo}, {"MOTIVO", "VENDA DUPLICADA"}});
                       }));
    });
}

// The document moved or deleted elsewhere while the dialog was open: the
// batch refuses, the operator reads what happened there, Confirm again is
// refused again and the other workstation's outcome stands.
TEST(MultFunctOutraEstacao, ADocumentGoneElsewhereIsToldAndConfirmAgainLeavesItAsTheOtherLeftIt)
{
    using T = ServidorModelo::Tabelas;
    const QString foiDocumento = QString::fromUtf8(
        "O documento 1501 não está mais nesta loja: foi excluído ou transferido em outra estação enquanto esta janela estava aberta: nada foi gravado.");
    const QString foiVenda = QString::fromUtf8(
        "A venda 1501 não está mais nesta loja: foi excluída ou transferida em outra estação enquanto esta janela estava aberta: nada foi gravado.");
    const auto documentoPara4 = [](const char* tabela, const char* chave) -> ServidorModelo::Aplicar {
        return [tabela, chave](T& t, const FakeCall&) {
            t[tabela].alterar([chave](const QVariantMap& l) { return l.value(chave).toLongLong() == 1501; }, {{"EMPCODIGO", 4}});
        };
    };
    const auto semDocumento = [](const char* tabela) -> ServidorModelo::Aplicar { return [tabela](T& t, const FakeCall&) { t[tabela].linhas.clear(); }; };
    struct Caso {
        const char* modo;
        ServidorModelo::Aplicar mover;
        QString mensagem;
        const char* tabela;   // the table the road writes, as the other workstation left it
        int linhas;
    };
    const Caso casos[] = {
        {"TEE", documentoPara4("ENTRADA", "ORDCOMP"), foiDocumento, "ENTRADA", 1},
        {"TTPE", semDocumento("TIT_PAGAR"), foiDocumento, "TIT_PAGAR", 0},
        {"LIBDEL", [](T& t, const FakeCall&) { t["SAIDA"].excluir(MundoVenda::daVenda); }, foiVenda, "SAIDA_LIBERAR_EXCLUIR", 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.modo);
        const Varredura::Diario diario;
        const QString modo = QString::fromLatin1(c.modo);
        std::unique_ptr<MundoVenda> m = modo == "LIBDEL" ? std::unique_ptr<MundoVenda>(std::make_unique<MundoLiberacao>())
                                                         : std::make_unique<MundoDocumento>(modo);
        m->servidor().outraEstacao(0, MundoVenda::comAberto(c.mover));
        m->percorrer();
        EXPECT_EQ(m->operador().last(), c.mensagem);
        EXPECT_TRUE(m->f->isVisible());
        const T antes = m->servidor().estado();
        m->deNovo();
        EXPECT_EQ(m->operador().last(), c.mensagem);
        const T depois = m->servidor().estado();
        EXPECT_EQ(depois.at(c.tabela).linhas, antes.at(c.tabela).linhas);
        EXPECT_EQ(int(depois.at(c.tabela).linhas.size()), c.linhas);
        if (modo == "TEE") EXPECT_EQ(static_cast<MundoDocumento&>(*m).lojas(), QStringList{"4"});
    }
}

// A customer's credit entry 30 (customer 7, a credit of 5,00) opened, its
// value typed anew and confirmed, in a world of its own for the sweep.
struct MundoCredito : MundoDialogo {
    static bool doLancamento(const QVariantMap& l) { return l.value("CODCRED").toInt() == 30 && l.value("EMPCODIGO").toInt() == 3; }
    MundoCredito()
    {
        MultFunctTela::servidor.escrita("SP_CREDITO_CLIENTE_INCLUIR", [](ServidorModelo::Tabelas& t, const FakeCall& k) {
            if (k.input("COD").toInt() == 0) return;   // a new entry: the fixture's model
            const bool credito = k.input("TIP").toInt() == 0;
            const double valor = Money::fromVariant(k.input("VAL")).toDouble();
            t["CLIENTE_CRED_DEB"].alterar(doLancamento, {{"CLIECODIGO", k.input("CLI")},
                                                         {"TIPLAC", credito ? "C" : "D"},
                                                         {"VALCRE", credito ? valor : 0.0},
                                                         {"VALDEB", credito ? 0.0 : valor}});
        });
        creditoLeituraModelar();
        MultFunctTela::db.on("From CLIENTE Where CLIESITUACAO<>'E' and CLIECODIGO=7").row({"CLIENOME"}, {"JOAO"});
        MultFunctTela::db.proc("SP_CREDITO_CLIENTE_INCLUIR").outputs({{"COD", 30}});
    }
    void percorrer() override
    {
        reabrir();
        aberto = true;
        digitar(false);
    }
    void reabrir() override
    {
        MultFunct.MultFunctEmpresa = 3;
        MultFunct.MultFunctCodigo = 30;
        abrir("CRED");
    }
    void digitar(bool outro) override
    {
        f->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
        auto* valor = w<QLineEdit>("Edit3");
        valor->setFocus();
        valor->selectAll();
        QTest::keyClicks(valor, outro ? "25,00" : "20,00");
        confirmar();
    }
};

// The change of the entry lost, dropped or refused, then Confirm again or the
// program started again; and another workstation changing the same entry or
// deleting it while the dialog is open: its change is never replaced unseen,
// nor a deleted entry written.
TEST(VarreduraMultFunct, OLancamentoDeCreditoNaoPassaPorCimaDeOutraEstacao)
{
    VarrerDialogo(QString::fromUtf8("lançamento de crédito do cliente"), [] { return std::make_unique<MundoCredito>(); }, [](Varredura& v) {
        v.outraEstacao(QString::fromUtf8("altera o valor do mesmo lançamento"), MundoDialogo::comAberto([](ServidorModelo::Tabelas& t, const FakeCall&) {
                           t["CLIENTE_CRED_DEB"].alterar(MundoCredito::doLancamento, {{"VALCRE", 8.0}});
                       }));
        v.outraEstacao(QString::fromUtf8("exclui o lançamento"), MundoDialogo::comAberto([](ServidorModelo::Tabelas& t, const FakeCall&) {
                           t["CLIENTE_CRED_DEB"].excluir(MundoCredito::doLancamento);
                       }));
    });
}

// Another workstation changed the entry while it was open, in any column its
// procedure writes: nothing is written, the operator reads the entry as it
// stands there, and Confirm again writes over it.
TEST(MultFunctOutraEstacao, ACreditEntryChangedElsewhereIsToldWhateverColumnChanged)
{
    using T = ServidorModelo::Tabelas;
    struct Caso {
        const char* nome;
        QVariantMap mudado;
        const char* gravado;
    };
    const Caso casos[] = {
        {"o valor", {{"VALCRE", 8.0}}, "cliente 7, crédito de 8,00"},
        {"o valor do outro tipo", {{"VALDEB", 3.0}}, "cliente 7, crédito de 5,00 e débito de 3,00"},
        {"o cliente", {{"CLIECODIGO", 8}}, "cliente 8, crédito de 5,00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Varredura::Diario diario;
        MundoCredito m;
        m.servidor().outraEstacao(0, MundoDialogo::comAberto([&c](T& t, const FakeCall&) { t["CLIENTE_CRED_DEB"].alterar(MundoCredito::doLancamento, c.mudado); }));
        m.percorrer();
        EXPECT_EQ(m.operador().last(), QString::fromUtf8("O lançamento de crédito 30 foi alterado em outra estação enquanto esta janela estava aberta: "
                                                         "nada foi gravado.\nGravado lá: ") + QString::fromUtf8(c.gravado)
                                            + QString::fromUtf8("\nConfirme de novo para gravar o seu."));
        EXPECT_TRUE(m.f->isVisible());
        EXPECT_FALSE(MultFunct.MultFunctConfirmado);
        m.deNovo();
        EXPECT_TRUE(MultFunct.MultFunctConfirmado);
        const T t = m.servidor().estado();
        const QVariantMap& l = t.at("CLIENTE_CRED_DEB").linhas.at(0);
        EXPECT_EQ(Money::fromVariant(l.value("VALCRE")), Money::fromString(u"20.00"));
        EXPECT_EQ(Money::fromVariant(l.value("VALDEB")), Money());
    }
}

} // namespace

namespace {

// The transfer note of document 88 of store 2, for store 3 and customer 42,
// chosen and typed on the real dialog. The procedure makes one note per
// document and refuses a second, or a cancelled document, under its own lock:
// the note's table is the procedure's, so that rule can live only there.
struct MundoNotaTransf : MundoDialogo {
    using T = ServidorModelo::Tabelas;
    static bool doDocumento(const QVariantMap& l) { return l.value("EMPCODIGO").toInt() == 2 && l.value("DOCUMENTO").toInt() == 88; }
    std::set<quint64> feitas;   // the calls that made the note
    // What the procedure answers the server as it holds it now.
    static std::map<QString, QVariant> resposta(const T& t)
    {
        for (const QVariantMap& d : t.at("DOCUMENTO").linhas)
            if (doDocumento(d) && d.value("CANCELADO") == "S")
                return {{"CNF", 0}, {"CHE", "N"}, {"MEN", QString::fromUtf8("Documento cancelado.")}};
        for (const QVariantMap& l : t.at("NOTA_TRANSF").linhas)
            if (doDocumento(l))
                return {{"CNF", 0}, {"CHE", "N"}, {"MEN", QString::fromUtf8("O documento já tem a nota de transferência ") + l.value("CNF").toString() + '.'}};
        return {{"CNF", 5123}, {"CHE", "S"}, {"MEN", "ok"}};
    }
    MundoNotaTransf()
    {
        MultFunctTela::db.proc("SP_API_TRANSFERENCIA_CONSULTA_LOJA_NF").rows({"EMPCODIGO", "LOJA"}, {{2, "CENTRO"}, {3, "BAIRRO"}});
        MultFunctTela::servidor.tabela("DOCUMENTO", {"EMPCODIGO", "DOCUMENTO", "CANCELADO"}, {}, {{{"EMPCODIGO", 2}, {"DOCUMENTO", 88}, {"CANCELADO", "N"}}});
        MultFunctTela::servidor.tabela("NOTA_TRANSF", {"EMPCODIGO", "DOCUMENTO", "CNF"});
        MultFunctTela::servidor.escrita("SP_NOTA_FISCAL_GERAR_NFe_TRANSF", [this](T& t, const FakeCall& c) {
            const auto r = resposta(t);
            if (r.at("CHE") != "S") return;
            t["NOTA_TRANSF"].inserir({{"EMPCODIGO", 2}, {"DOCUMENTO", 88}, {"CNF", r.at("CNF")}});
            feitas.insert(c.serie);
        });
        // The server as the call found it: the note it made itself is not one there before.
        MultFunctTela::db.proc("SP_NOTA_FISCAL_GERAR_NFe_TRANSF").reply([this](const FakeCall& c) {
            FakeAnswer a;
            T t = MultFunctTela::servidor.estado();
            if (feitas.contains(c.serie)) t["NOTA_TRANSF"].excluir(doDocumento);
            a.outputs = resposta(t);
            return a;
        });
    }
    void percorrer() override
    {
        reabrir();
        aberto = true;
        digitar(false);
    }
    void reabrir() override
    {
        MultFunct.MultFunctEmpresa = 2;
        MultFunct.MultFunctCodigo = 88;
        abrir("NFTransf");
    }
    // A second note of the document is the procedure's to refuse: no later move.
    void digitar(bool) override
    {
        w<QComboBox>("cxLookupComboBox3")->setCurrentIndex(1);
        auto* cliente = w<QLineEdit>("Edit1");
        cliente->clear();
        QTest::keyClicks(cliente, "42");
        f->Edit1Sair();
        confirmar();
    }
    static int notas(const T& t)
    {
        int n = 0;
        for (const QVariantMap& l : t.at("NOTA_TRANSF").linhas) n += doDocumento(l);
        return n;
    }
};

// The note lost, dropped or refused, then Confirm again or the program started
// again; and another workstation making the same document's transfer note, or
// cancelling the document, while the dialog is open: the document never holds
// two notes, and the operator never reads a note made that was not.
TEST(VarreduraMultFunct, ANotaDeTransferenciaNuncaSaiDuasVezes)
{
    using T = ServidorModelo::Tabelas;
    VarrerDialogo(QString::fromUtf8("nota fiscal de transferência"), [] { return std::make_unique<MundoNotaTransf>(); }, [](Varredura& v) {
        // The procedure's refusal, shown as an error, tells that no note was made.
        v.avisoAceito(QString::fromUtf8("nota fiscal de transferência não foi gerada"));
        const auto umaNota = [](Varredura::Execucao& e, int) -> QString {
            const T t = e.servidor().estado();
            const int n = MundoNotaTransf::notas(t);
            if (n > 1) return QString::fromUtf8("o documento tem %1 notas de transferência").arg(n);
            // A note told made is this road's own (5123), and the server holds it.
            bool feita = false;
            for (const QVariantMap& l : t.at("NOTA_TRANSF").linhas) feita |= l.value("CNF").toInt() == 5123;
            for (const QString& m : e.operador().texts())
                if (m.contains("gerada com sucesso") && (!feita || !m.contains(QString::fromUtf8("Nº 5123 ")))) return QString::fromUtf8("dito: ") + m;
            return QString();
        };
        v.outraEstacao(QString::fromUtf8("gera a nota de transferência do mesmo documento"),
                       MundoDialogo::comAberto([](T& t, const FakeCall&) {
                           if (MundoNotaTransf::notas(t) == 0) t["NOTA_TRANSF"].inserir({{"EMPCODIGO", 2}, {"DOCUMENTO", 88}, {"CNF", 7001}});
                       }),
                       umaNota);
        v.outraEstacao(QString::fromUtf8("cancela o documento"), MundoDialogo::comAberto([](T& t, const FakeCall&) {
                           t["DOCUMENTO"].alterar(MundoNotaTransf::doDocumento, {{"CANCELADO", "S"}});
                       }),
                       umaNota);
    });
}

} // namespace

namespace {

// The program stopped before the dialog's write, with it journalled and not
// sent, with it committed and its answer never seen, or after the dialog
// closed; started again, the dialog opened fresh from the sales search. The
// operator types the same again unless the dialog had closed on it or the
// start told it written; and, where the road has one, later (the program
// closed and started again) gives the same record another value, a write of
// its own that no earlier outcome stands for.
TEST(VarreduraMultFunct, ODialogoParadoNaEscritaNaoADobraNemAPerdeNemTomaAOutraPorEla)
{
    struct Caso {
        QString caminho;
        Varredura::Fabrica mundo;
        bool outroDepois;   // the road has a later move on the same record
    };
    const auto venda = [](const char* modo) -> Varredura::Fabrica {
        return [m = QString::fromLatin1(modo)] { return std::make_unique<MundoVenda>(m); };
    };
    const auto documento = [](const char* modo) -> Varredura::Fabrica {
        return [m = QString::fromLatin1(modo)] { return std::make_unique<MundoDocumento>(m); };
    };
    const Caso casos[] = {
        {QString::fromUtf8("observação interna da venda"), [] { return std::make_unique<MundoObservacao>(); }, true},
        {QStringLiteral("vendedor da venda"), venda("AltVend"), true},
        {QStringLiteral("indicador da venda"), venda("VendExt"), true},
        {QStringLiteral("cliente do faturamento"), venda("Clie"), true},
        {QStringLiteral("cliente da venda"), venda("CliCod"), true},
        {QStringLiteral("vendedor do produto"), venda("VendProd"), true},
        {QString::fromUtf8("observação da venda"), venda("OBSVEND"), true},
        {QStringLiteral("venda transferida de loja"), venda("TEV"), false},
        {QStringLiteral("entrada transferida de loja"), documento("TEE"), false},
        {QString::fromUtf8("título transferido de loja"), documento("TTPE"), false},
        {QString::fromUtf8("liberação da venda para exclusão"), [] { return std::make_unique<MundoLiberacao>(); }, false},
        {QString::fromUtf8("lançamento de crédito do cliente"), [] { return std::make_unique<MundoCredito>(); }, true},
        {QString::fromUtf8("nota fiscal de transferência"), [] { return std::make_unique<MundoNotaTransf>(); }, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caminho.toStdString());
        Varredura v{c.caminho + QStringLiteral(", programa parado"), c.mundo};
        v.leitura(QStringLiteral("SP_API_TRANSFERENCIA_CONSULTA_LOJA_NF"));
        VarreduraParada p{v, PassosDevidos::Acolher};
        p.vistoNaParada([](Varredura::Execucao& e) {
            auto& m = static_cast<MundoDialogo&>(e);
            m.vistoFeito = m.f && !m.f->isVisible() && m.f->result() == QDialog::Accepted;
        });
        p.reabertura([](Varredura::Execucao& e) { static_cast<MundoDialogo&>(e).reabrirDaBusca(); });
        p.proximo(QStringLiteral("o mesmo digitado de novo"), [](Varredura::Execucao& e) {
            auto& m = static_cast<MundoDialogo&>(e);
            if (m.vistoFeito || VarreduraParada::ditoGravado(m.operador(), {}) || !m.f) return;
            m.digitar(false);
        });
        if (c.outroDepois)
            p.depois(QStringLiteral("outro valor no mesmo registro"), [](Varredura::Execucao& e) {
                auto& m = static_cast<MundoDialogo&>(e);
                m.reabrirDaBusca();
                if (m.f) m.digitar(true);
            });
        const Varredura::Relatorio r = p.rodar();
        EXPECT_EQ(r.escritas, 1) << r.escritasVistas.join('\n').toStdString();
        EXPECT_TRUE(r.quebras.empty()) << r.tabela();
    }
}

} // namespace

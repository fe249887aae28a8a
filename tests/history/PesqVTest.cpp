// The sales search on the real form against the fake database.
#include "core/PassosDevidos.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "customers/UPesqClie.h"
#include "fiscal/UCupomPergunta.h"
#include "fiscal/UCupomSATC.h"
#include "history/UContrato.h"
#include "history/UEntragaVendaFutura.h"
#include "history/UMenusImpressao.h"
#include "history/UMultFunct.h"
#include "history/UPesqV.h"
#include "platform/widgets/DataHoraEdit.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "printing/UDMPrint.h"
#include "sale/USolicitLiberaV.h"
#include "sale/UVendaEstado.h"
#include "history/UPesqVendasSql.h"
#include "platform/db/Escrita.h"
#include "PesquisaTela.h"
#include "tests/support/MenuImpressaoLinha.h"
#include "tests/support/Relogio.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ServidorModelo.h"
#include "tests/support/Varredura.h"
#include "tests/support/VarreduraParada.h"
#include "platform/db/Pendencia.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <iostream>
#include <utility>

namespace {

const QStringList kChaves{"PESQCLIK", "CLIENT", "NFIMP", "PESQVEICULO", "INDCLI", "VENDCODNOM", "PESQIND", "CUPOMINFEMP", "VISUIMP"};
const QStringList kVendas{"CLIENTE", "PEDIDO", "SAIDATA", "TIPSAIDNOME", "SAIDTIP", "VLRTOTAL", "USUARIO", "SAIDA", "CLIECODIGO", "VLRJUROS",
                          "VLRDESCONTO", "ENTRADA", "FATSN", "ENVFIN", "DESCSER", "SAIDOBS", "VENDEDOR", "INDICADOR", "RETIRADPOR"};

QVariantList VendaLinha(int pedido, const char* cliente, const char* fatsn = "N", const char* envfin = "N", const char* entrada = "N")
{
    return {QString::fromUtf8(cliente), pedido, QDate(2024, 5, 10), "Venda", 4, "100.50", "ANA", "0", 10, "0", "0", entrada, fatsn, envfin,
            "Ocorrido", "Obs " + QString::number(pedido), "JOANA", "", ""};
}

struct Impressao {
    PesqImpressao rotina;
    int modelo;
    QString pedido, empresa, cliente;
    bool direto;
};

class PesqVTela : public PesquisaTela<TFPesqV> {
protected:
    std::vector<Impressao> impressoes;

    void SetUp() override
    {
        PesquisaTela::SetUp();
        PesqVReiniciar();
        ImpParamReiniciar();
        VendaEstadoReiniciar();
        Sessao.ClientePadrao = "1";
        Sessao.EmpNFSerie = "2";
        Sessao.ParamIndicador = true;
        chaves("N", "N");
        QStringList colunas;
        const QVariantList linha = MenuLinha({{1, {"Centralizado", "Centralizado"}}, {18, {"Joias", "N"}}, {17, {"Carne", "Carne"}},
                                              {19, {"N", "Formula"}}},
                                             18, 1, &colunas);
        db.on("EMPRESA_MENU_IMPRESSAO").row(colunas, linha);
        db.proc("SP_PESQUISAS_CADASTROS").rows(kVendas, {VendaLinha(15, "JOSÉ D'ÁVILA"), VendaLinha(16, "ANA")});
        db.on("DECLARE @PED INT,@EMP INT").rows({"STATUS", "TIPO", "OPERACAO", "ITEM", "CODPRO", "DESCRICAO", "QUANT", "VALTOT"},
                                                 {{"N", 1, 1, 1, 77, "CAMISA", "2", "100.50"}});
        db.on("from PARCELSAIDA").rows({"PARCEL", "PARCVAL", "PARCVENC", "FORMPAGTIPO"}, {{1, "100.50", QDate(2024, 6, 10), "BOLETO"}});
        PesqImpressaoExecutar = [this](PesqImpressao r, int m) {
            impressoes.push_back({r, m, ImpParam.ImpPedido, ImpParam.ImpEmpresa, ImpParam.ImpCliente, ImpParam.ImpDireto});
        };
        vendaClienteModelar(20);
        servidor.tabela("CAIXA_RECEB_PEDIDO", {"CODIGO", "EMPCOD", "EMPVEN", "CODVEN"}, "CODIGO");
        // The sale and its newest live receipt, as the server holds them, for
        // the read made before the coupon's question.
        db.on("From SAIDA S left join TIPO_SAIDA").reply([this](const FakeCall& c) {
            const auto m = QRegularExpression("S.EMPCODIGO=(\\d+) and S.PEDIDO=(\\d+)").match(c.sql);
            const int emp = m.captured(1).toInt();
            const qint64 ped = m.captured(2).toLongLong();
            const ServidorModelo::Tabelas t = servidor.estado();
            FakeAnswer a;
            a.columns = QStringList{"VENDSTAT", "CANCELADO", "ENVFIN", "FATSN", "CLIECODIGO", "VALJURO", "VALDESCADI", "GERVEND",
                                    "CAIXA", "CAIXAEMP", "TOTAL", "PARCELAS", "PARCVAL"};
            QVariant caixa, caixaEmp;
            for (const QVariantMap& r : t.at("CAIXA_RECEB_PEDIDO").linhas)
                if (r["CODVEN"].toLongLong() == ped && r["EMPVEN"].toInt() == emp && r.value("CANCELADO", "N") != "S"
                    && r["CODIGO"].toInt() > caixa.toInt()) {
                    caixa = r["CODIGO"];
                    caixaEmp = r["EMPCOD"];
                }
            for (const QVariantMap& l : t.at("SAIDA").linhas)
                if (l["EMPCODIGO"].toInt() == emp && l["PEDIDO"].toLongLong() == ped)
                    a.rows.push_back({l["VENDSTAT"], l["CANCELADO"], "S", l["FATSN"], l["CLIECODIGO"], "0", "0", "S", caixa, caixaEmp, "100.50", 1, "100.50"});
            return a;
        });
        // The outcome checks fail while `checagensFalhando` counts, once the write they follow was sent.
        db.intercept([this](const FakeCall& c, FakeAnswer& a) {
            int& n = falhasRecebimento_ ? *falhasRecebimento_ : checagensFalhando;
            if (n <= 0 || !c.contains(kChecagemToken) || db.callsWith(escritaFalhada).empty()) return;
            --n;
            a = FakeAnswer{};
            a.linkState = QStringLiteral("08S01");
        });
    }
    int checagensFalhando = 0;
    int* falhasRecebimento_ = nullptr;
    QString escritaFalhada;
    // The sale (3, 15) as the server holds it: customer `cliente`; a committed
    // change gives it the new one.
    void vendaClienteModelar(int cliente)
    {
        servidor.tabela("SAIDA", {"EMPCODIGO", "PEDIDO", "CLIECODIGO", "CLIEFAT", "DESCCLIE", "FATSN", "CANCELADO", "VENDSTAT"}, "",
                        {{{"EMPCODIGO", 3}, {"PEDIDO", 15}, {"CLIECODIGO", cliente}, {"CLIEFAT", cliente}, {"DESCCLIE", ""}, {"FATSN", "N"},
                          {"CANCELADO", "N"}, {"VENDSTAT", "S"}}});
        if (vendaModelada_) return;
        vendaModelada_ = true;
        // The change lands only where its own conditions hold.
        static const QRegularExpression forma(
            QStringLiteral("Update SAIDA Set CLIECODIGO=(\\d+),CLIEFAT=(\\d+),DESCCLIE='' Where EMPCODIGO = (\\d+) and PEDIDO = (\\d+)"));
        auto altera = [](const QRegularExpressionMatch& m, const FakeCall& c) {
            return [m, aberta = c.contains("and FATSN='N' and CANCELADO='N'")](const QVariantMap& l) {
                return l["EMPCODIGO"].toInt() == m.captured(3).toInt() && l["PEDIDO"].toInt() == m.captured(4).toInt()
                    && (!aberta || (l["FATSN"] == "N" && l["CANCELADO"] == "N"));
            };
        };
        servidor.escrita("Update SAIDA Set CLIECODIGO=", [altera](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const auto m = forma.match(c.sql);
            t["SAIDA"].alterar(altera(m, c), {{"CLIECODIGO", m.captured(1).toInt()}, {"CLIEFAT", m.captured(2).toInt()}, {"DESCCLIE", ""}});
        });
        // The opening of the sale for a change marks it on the server; no row
        // the search reads shows that mark.
        servidor.escrita("VENDA_ALTERAR", [](ServidorModelo::Tabelas&, const FakeCall&) {});
        // The batch's count: the sales the change finds, as the server holds them before it.
        trocaContar = [this, altera](const FakeCall& c) {
            const auto onde = altera(forma.match(c.sql), c);
            const auto linhas = servidor.estado().at("SAIDA").linhas;
            FakeAnswer a;
            a.columns = QStringList{"N"};
            a.rows.push_back({int(std::count_if(linhas.begin(), linhas.end(), onde))});
            return a;
        };
        db.on("SELECT @N AS N").reply([this](const FakeCall& c) { return trocaContar(c); });
    }
    bool vendaModelada_ = false;
    std::function<FakeAnswer(const FakeCall&)> trocaContar;
    void TearDown() override
    {
        PesquisaTela::TearDown();
        ClienteAlteracaoLiberar = nullptr;
    }
    // The cash receipts as the server holds them: receipt 5 of sale 15 in
    // company 3, receipt 8 of sale 15 started in company 5, and each start the
    // server committed a new receipt (9 first) of the company, sale and sale's
    // company its document names. The newest receipt is read by every value
    // bound; `falhas` read-backs fail once a start was sent.
    ServidorModelo servidor{db};
    void recebimentoResponder(int* falhas = nullptr)
    {
        servidor.tabela("CAIXA_RECEB_PEDIDO", {"CODIGO", "EMPCOD", "EMPVEN", "CODVEN"}, "CODIGO",
                        {{{"CODIGO", 5}, {"EMPCOD", 3}, {"EMPVEN", 3}, {"CODVEN", 15}},
                         {{"CODIGO", 8}, {"EMPCOD", 5}, {"EMPVEN", 3}, {"CODVEN", 15}}});
        const QString inicio = QStringLiteral("EXEC CAIXA_RECEB_INICIO_VENDA_JSON");
        servidor.escrita(inicio, [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            // The document is the start's argument (the batch's condition comes before it).
            QString texto = c.sql.section(QStringLiteral("EXEC CAIXA_RECEB_INICIO_VENDA_JSON '"), 1).section(QStringLiteral("'\n"), 0, 0);
            if (texto.endsWith('\'')) texto.chop(1);
            const QJsonObject o = QJsonDocument::fromJson(texto.replace("''", "'").toUtf8()).object();
            t["CAIXA_RECEB_PEDIDO"].inserir({{"EMPCOD", o["empcod"].toInt()}, {"EMPVEN", o["empven"].toInt()}, {"CODVEN", o["codven"].toInt()}});
        });
        falhasRecebimento_ = falhas;
        escritaFalhada = inicio;
    }
    // The coupon dialog records the receipt it opens on.
    void cupomRegistrar(std::vector<int>& recebimentos)
    {
        operador.onModal("TFCupomSATC", [&recebimentos](QDialog&) {
            recebimentos.push_back(CupomSATC.CupomCodFat);
            return int(QDialog::Accepted);
        });
    }
    void chaves(const char* cupomInfEmp, const char* visuimp, int nfimp = 55)
    {
        db.on("FROM PARAMPROG WHERE EMPCODIGO=@EMP").row(kChaves, {"N", 1, nfimp, "N", "N", "S", "S", cupomInfEmp, visuimp});
    }
    // The form as the operator gets it: shown and active, the first search done.
    TFPesqV& abrir(bool pronto = true)
    {
        TFPesqV& t = PesquisaTela::abrir();
        t.Pronto = pronto;
        return t;
    }
    // The form opened afresh for one case of a table: nothing pending, no call or message kept.
    TFPesqV& casoAbrir()
    {
        Db::PendentesLimpar();
        TFPesqV& t = abrir();
        db.clearCalls();
        operador.clear();
        return t;
    }
    QString pesquisa(size_t i = 0) const { return db.callsTo("SP_PESQUISAS_CADASTROS").at(i).input("SQL").toString(); }
    // The user may change the sale's customer, the sale takes the change and the
    // customer search picks 11 - ANA; the credit check passes, or finds the
    // customer late and asks for a release.
    void trocaPreparar(bool emDia)
    {
        db.on("Select ALTERAR from USUARIO_CONTVEND where USUCOD=7 AND USUACESSA='S' and TIPSAID=4").row({"ALTERAR"}, {"S"});
        db.proc("VENDA_ALTERAR").outputs({{"CHE", "S"}, {"MEN", ""}});
        // The sale as the server holds it: the list's customer 20 (modelled at SetUp).
        if (emDia) db.proc("CAIXA_RECEB_ALTPARC_VALIDAR").outputs({{"CHE", "S"}, {"MEN", ""}, {"TEX", ""}});
        else db.proc("CAIXA_RECEB_ALTPARC_VALIDAR").outputs({{"CHE", "N"}, {"MEN", "Cliente com atraso"}, {"TEX", "devolvido"}});
        operador.onModal("TFPesqClie", [](QDialog&) {
            PesqClie.PesqClieSelecionou = true;
            PesqClie.PesqClieCodigo = 11;
            PesqClie.PesqClieNome = "ANA";
            return int(QDialog::Accepted);
        });
    }
};

TEST_F(PesqVTela, OpeningListsTodaysSalesTheUserMayConsultAndShowsTheFirst)
{
    TFPesqV& t = abrir();
    ASSERT_EQ(db.callsTo("SP_PESQUISAS_CADASTROS").size(), 1u);
    const QString hoje = QDate::currentDate().toString("yyyyMMdd");
    EXPECT_TRUE(pesquisa().endsWith(" Where CANCELADO='N' and VENDSTAT<>'N' AND S.EMPCODIGO=3 AND UC.USUCOD=7 and USUACESSA='S' and CONSULT='S' "
                                    "and VISUTELVEND='S' and CONVERT(DATE,SAIDATA)>='" + hoje + "' Order by PEDIDO"))
        << pesquisa().toStdString();
    EXPECT_TRUE(pesquisa().contains(",VENDENOME VENDEDOR,VENDNOME INDICADOR"));
    EXPECT_EQ(t.IBQSaida->rowCount(), 2);
    EXPECT_EQ(t.cxGrid1->rodapeTexto(2), "2");
    EXPECT_EQ(QApplication::focusWidget(), t.cxGrid1->tabela());
    EXPECT_TRUE(t.SBSelecionar->isHidden());
    EXPECT_TRUE(t.EditPlaca->isHidden());
    // The first sale's items, payments and texts.
    ASSERT_EQ(db.callsWith("DECLARE @PED INT,@EMP INT SELECT @PED=15,@EMP=3").size(), 1u);
    const FakeCall parcelas = db.callsWith("from PARCELSAIDA").at(0);
    EXPECT_EQ(parcelas.binds, (QVariantList{3, 15}));
    EXPECT_EQ(t.IBQProd->rowCount(), 1);
    EXPECT_EQ(t.ADOQParcel->rowCount(), 1);
    EXPECT_EQ(t.MemoObs->toPlainText(), "Obs 15");
    // The next sale shows its own.
    tecla(Qt::Key_F7);
    EXPECT_EQ(db.callsWith("SELECT @PED=16,@EMP=3").size(), 1u);
    EXPECT_EQ(t.MemoObs->toPlainText(), "Obs 16");
}

TEST_F(PesqVTela, FiltersTypedInTheFieldsReachTheStatementQuotedAndEmptyFiltersAreRefused)
{
    TFPesqV& t = abrir();
    t.cxDateEdit1->clear();
    t.EditObs->setText("so isto");
    t.EditObs->setFocus();
    tecla(Qt::Key_Return);
    EXPECT_EQ(operador.last(), QString::fromUtf8("Deve ser informado algum parâmetro para pesquisa!"));
    EXPECT_EQ(db.callsTo("SP_PESQUISAS_CADASTROS").size(), 1u);

    t.EditCliente->setText("D'Ávila");
    t.EditPedido->setFocus();
    QTest::keyClicks(t.EditPedido, "15x");
    tecla(Qt::Key_Return);
    ASSERT_EQ(db.callsTo("SP_PESQUISAS_CADASTROS").size(), 2u);
    EXPECT_TRUE(pesquisa(1).contains(QString::fromUtf8("like '%D''Ávila%' or convert(varchar,S.CLIECODIGO)='D''Ávila') and SAIDOBS like "
                                                       "'%so isto%' and PEDIDO=15 Order by PEDIDO")))
        << pesquisa(1).toStdString();
    EXPECT_TRUE(t.Memo1->isHidden());
    tecla(Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(t.Memo1->isHidden());
    EXPECT_TRUE(t.Memo1->toPlainText().contains("and PEDIDO=15"));

    // A server error keeps the form and the list it had.
    db.proc("SP_PESQUISAS_CADASTROS").error("Timeout expired");
    t.SBPesquisar->click();
    EXPECT_EQ(operador.last(), "Timeout expired");
    EXPECT_TRUE(t.isVisible());
}

TEST_F(PesqVTela, F1PicksTheSaleOnlyWithTheChangeRightOutsidePickMode)
{
    db.on("Select ALTERAR from USUARIO_CONTVEND where USUACESSA='S' AND USUCOD=7 and TIPSAID=4").rows({"ALTERAR"});
    abrir();
    tecla(Qt::Key_F1);
    EXPECT_EQ(operador.last(), QString::fromUtf8("Função não habilitada para este usuário!"));
    EXPECT_FALSE(PesqV.PesqVSelecionou);

    db.on("Select ALTERAR from USUARIO_CONTVEND where USUACESSA='S' AND USUCOD=7 and TIPSAID=4").row({"ALTERAR"}, {"S"});
    tecla(Qt::Key_F7);
    tecla(Qt::Key_F1);
    EXPECT_TRUE(PesqV.PesqVSelecionou);
    EXPECT_EQ(PesqV.PesqVPedido, 16);
    EXPECT_FALSE(f->isVisible());
}

TEST_F(PesqVTela, PickModeShowsItsButtonNeedsNoRightAndIsClearedOnClose)
{
    PesqV.PesqVSelecao = true;
    TFPesqV& t = abrir();
    EXPECT_FALSE(t.SBSelecionar->isHidden());
    t.SBSelecionar->click();
    EXPECT_TRUE(PesqV.PesqVSelecionou);
    EXPECT_EQ(PesqV.PesqVPedido, 15);
    EXPECT_FALSE(PesqV.PesqVSelecao);
    EXPECT_TRUE(db.callsWith("USUARIO_CONTVEND").empty());
}

TEST_F(PesqVTela, CancelRunsItsChecksInOrderAndThenTheSaleActionsDialog)
{
    struct Caso {
        const char* nome;
        const char* excluir;
        const char* envfin;
        const char* fatsn;
        bool existe;
        const char* che;
        const char* mensagem;   // the last message shown
        bool pergunta;
        bool perdida = false;   // VENDA_ALTERAR's answer is lost after its commit
    } casos[] = {
        {"no right", "N", "N", "N", true, "S", "Função não habilitada para este usuário!", false},
        {"billed before invoiced", "S", "S", "S", true, "S", "Venda faturada não pode ser excluida!", false},
        {"invoiced", "S", "N", "A", true, "S", "Venda com Nota Fiscal não pode ser excluida!", false},
        {"gone", "S", "N", "N", false, "S", "Este registro foi excluido!", false},
        {"open elsewhere", "S", "N", "N", true, "N", "Venda aberta no caixa 2", false},
        // The refusal and its words are kept by the token.
        {"open elsewhere, answer lost", "S", "N", "N", true, "N", "Venda aberta no caixa 2", false, true},
        {"allowed", "S", "N", "N", true, "S", "", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.clearCalls();
        operador.clear();
        db.proc("SP_PESQUISAS_CADASTROS").rows(kVendas, {VendaLinha(15, "JOSÉ", c.fatsn, c.envfin), VendaLinha(16, "ANA")});
        db.on("Select EXCLUIR from USUARIO_CONTVEND where USUCOD=7 AND USUACESSA='S' and TIPSAID=4").row({"EXCLUIR"}, {c.excluir});
        if (c.existe) db.on("Select PEDIDO From SAIDA Where PEDIDO=15 AND EMPCODIGO=3 AND CANCELADO='N'").row({"PEDIDO"}, {15});
        else db.on("Select PEDIDO From SAIDA Where PEDIDO=15 AND EMPCODIGO=3 AND CANCELADO='N'").rows({"PEDIDO"});
        FakeRule& alterar = db.proc("VENDA_ALTERAR").outputs({{"CHE", c.che}, {"MEN", *c.che == 'N' ? "Venda aberta no caixa 2" : ""}});
        if (c.perdida) alterar.lost().once();
        Db::PendentesLimpar();
        operador.setDefaultAnswer(false);
        abrir();
        tecla(Qt::Key_F3);
        EXPECT_EQ(operador.last(), c.perdida ? Db::MensagemRecusa("a abertura da venda 15 para alteração", c.mensagem, true)
                                             : QString::fromUtf8(c.mensagem));
        EXPECT_EQ(operador.questions().size(), c.pergunta ? 1u : 0u);
        EXPECT_TRUE(operador.dialogs().empty());
    }
    // The VENDA_ALTERAR call of the last case, and on Yes the dialog in its cancel mode.
    const FakeCall alterar = db.callsTo("VENDA_ALTERAR").at(0);
    EXPECT_EQ(alterar.input("COD").toInt(), 15);
    EXPECT_EQ(alterar.input("EMP").toInt(), 3);
    EXPECT_EQ(alterar.input("USU").toInt(), 7);
    EXPECT_EQ(alterar.input("TIP").toString(), "A");
    operador.onModal("TFMultFunct", [](QDialog&) {
        EXPECT_EQ(MultFunct.MultFunctModo, "Can");
        EXPECT_EQ(MultFunct.MultFunctPedido, "15");
        EXPECT_EQ(MultFunct.MultFunctTipoNome, "Venda");
        MultFunct.MultFunctConfirmado = true;
        return int(QDialog::Accepted);
    });
    db.clearCalls();
    operador.clear();
    operador.answer(true);
    tecla(Qt::Key_F3);
    EXPECT_EQ(operador.questions(), std::vector<QString>{"Deseja Excluir esta Venda?"}) << operador.texts().join('|').toStdString();
    EXPECT_EQ(operador.dialogs(), std::vector<QString>{"TFMultFunct"});
    // The list is read again and keeps the next sale focused.
    EXPECT_EQ(db.callsTo("SP_PESQUISAS_CADASTROS").size(), 1u);
    EXPECT_EQ(f->pedidoAtual(), 16);
}

// The sale moves at another workstation while the cancel's question waits:
// sent to the finance, or its fiscal note started. The cancel's batch carries
// the checks the list passed, so nothing is cancelled and the operator reads
// which one the sale now fails; with no move the sale is cancelled.
TEST_F(PesqVTela, ACancelCarriesTheChecksTheListPassedIntoItsBatch)
{
    using T = ServidorModelo::Tabelas;
    struct Caso {
        const char* nome;
        const char* coluna;   // what the other workstation sets ("": nothing)
        const char* valor;
        const char* porque;   // "": the sale is cancelled
    };
    const Caso casos[] = {{"enviada ao financeiro", "ENVFIN", "S", "Venda faturada não pode ser excluida!"},
                          {"nota fiscal iniciada", "FATSN", "A", "Venda com Nota Fiscal não pode ser excluida!"},
                          {"nada mudou", "", "", ""}};
    db.on("Select EXCLUIR from USUARIO_CONTVEND where USUCOD=7 AND USUACESSA='S' and TIPSAID=4").row({"EXCLUIR"}, {"S"});
    db.on("Select PEDIDO From SAIDA Where PEDIDO=15 AND EMPCODIGO=3 AND CANCELADO='N'").row({"PEDIDO"}, {15});
    db.proc("VENDA_ALTERAR").outputs({{"CHE", "S"}, {"MEN", ""}});
    db.on("SELECT IMPEXCVENDSN FROM PARAMPROG").row({"IMPEXCVENDSN"}, {"N"});
    db.proc("VENDA_DELETE").outputs({{"CHE", "N"}, {"RES", ""}});
    servidor.escrita("VENDA_DELETE", [](T& t, const FakeCall& c) {
        t["SAIDA"].alterar([&c](const QVariantMap& l) { return l["PEDIDO"].toLongLong() == c.input("COD").toLongLong(); },
                           {{"CANCELADO", "S"}});
    });
    // After the opening for a change (the road's first write), before the cancel.
    const Caso* atual = nullptr;
    servidor.outraEstacao(1, [&atual](T& t, const FakeCall&) {
        if (*atual->coluna) t["SAIDA"].alterar([](const QVariantMap&) { return true; }, {{atual->coluna, atual->valor}});
    });
    // The operator gives the reason and confirms; gives up when the dialog stays open.
    operador.onModal("TFMultFunct", [](QDialog& d) {
        d.show();
        d.findChild<QPlainTextEdit*>("Memo1")->setPlainText("Cliente desistiu");
        d.findChild<QPushButton*>("SBSalvar")->click();
        if (d.isVisible()) d.findChild<QPushButton*>("BBCancelar")->click();
        return d.result();
    });
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.clearCalls();
        operador.clear();
        MultFunct.MultFunctConfirmado = false;
        servidor.tabela("SAIDA", {"EMPCODIGO", "PEDIDO", "CLIECODIGO", "FATSN", "ENVFIN", "CANCELADO", "VENDSTAT"}, "",
                        {{{"EMPCODIGO", 3}, {"PEDIDO", 15}, {"CLIECODIGO", 20}, {"FATSN", "N"}, {"ENVFIN", "N"}, {"CANCELADO", "N"},
                          {"VENDSTAT", "S"}}});
        atual = &c;
        operador.answer(true);
        abrir();
        tecla(Qt::Key_F3);
        ASSERT_EQ(operador.dialogs(), std::vector<QString>{"TFMultFunct"}) << operador.texts().join('|').toStdString();
        ASSERT_EQ(db.callsTo("VENDA_DELETE").size(), 1u);
        const QString lote = db.callsTo("VENDA_DELETE").at(0).sql;
        for (const char* exigido : {"CANCELADO='N'", "ENVFIN='N'", "FATSN='N'"})
            EXPECT_TRUE(lote.contains(QString("WHERE EMPCODIGO=3 AND PEDIDO=15 AND ") + exigido)) << lote.toStdString();
        const QVariant cancelado = servidor.estado().at("SAIDA").linhas.front().value("CANCELADO");
        if (*c.porque) {
            EXPECT_EQ(db.committed("VENDA_DELETE"), 0);
            EXPECT_EQ(cancelado, "N");
            ASSERT_EQ(operador.messages().size(), 1u) << operador.texts().join('|').toStdString();
            EXPECT_TRUE(operador.last().contains("mudou em outra estação")) << operador.last().toStdString();
            EXPECT_TRUE(operador.last().contains(QString::fromUtf8(c.porque))) << operador.last().toStdString();
            EXPECT_FALSE(MultFunct.MultFunctConfirmado);
            EXPECT_EQ(db.callsTo("SP_PESQUISAS_CADASTROS").size(), 1u);   // only the opening's
        } else {
            EXPECT_EQ(db.committed("VENDA_DELETE"), 1);
            EXPECT_EQ(cancelado, "S");
            EXPECT_TRUE(operador.messages().empty()) << operador.texts().join('|').toStdString();
            EXPECT_TRUE(MultFunct.MultFunctConfirmado);
            EXPECT_EQ(db.callsTo("SP_PESQUISAS_CADASTROS").size(), 2u);   // read again after the cancel
        }
        f.reset();
    }
}

TEST_F(PesqVTela, NothingIsCancelledOrChangedBeforeTheFormIsReady)
{
    abrir(false);
    tecla(Qt::Key_F3);
    tecla(Qt::Key_F2);
    tecla(Qt::Key_F8);
    EXPECT_TRUE(db.callsWith("USUARIO_CONTVEND").empty());
    EXPECT_TRUE(f->isVisible());
    TimerDisparar(&f->Timer1);
    tecla(Qt::Key_F8);
    EXPECT_FALSE(f->isVisible());
}

TEST_F(PesqVTela, ChangingTheCustomerFollowsTheServersAnswer)
{
    struct Caso {
        const char* che;
        int liberado;             // -1 not asked
        bool altera;
        const char* mensagem;
    } casos[] = {
        {"C", -1, false, "Cliente bloqueado"},
        {"N", 0, false, "Alteração não autorizada!"},
        {"N", 1, true, ""},
        {"S", -1, true, ""},
    };
    db.on("Select ALTERAR from USUARIO_CONTVEND where USUCOD=7 AND USUACESSA='S' and TIPSAID=4").row({"ALTERAR"}, {"S"});
    db.proc("VENDA_ALTERAR").outputs({{"CHE", "S"}, {"MEN", ""}});
    operador.onModal("TFPesqClie", [](QDialog&) {
        EXPECT_TRUE(PesqClie.PesqClieSelecao);
        PesqClie.PesqClieSelecionou = true;
        PesqClie.PesqClieCodigo = 11;
        PesqClie.PesqClieNome = "ANA O'HARA";
        return int(QDialog::Accepted);
    });
    vendaClienteModelar(10);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.che);
        db.clearCalls();
        operador.clear();
        int pedidos = 0;
        ClienteAlteracaoLiberar = [&](const QString& men, const QString& tex, qint64 pedido) {
            ++pedidos;
            EXPECT_EQ(men, "Cliente com atraso");
            EXPECT_EQ(tex, "devolvido");
            EXPECT_EQ(pedido, 15);
            return c.liberado == 1;
        };
        db.proc("CAIXA_RECEB_ALTPARC_VALIDAR")
            .outputs({{"CHE", c.che}, {"MEN", *c.che == 'C' ? "Cliente bloqueado" : "Cliente com atraso"}, {"TEX", "devolvido"}});
        abrir();
        tecla(Qt::Key_F2);
        const FakeCall v = db.callsTo("CAIXA_RECEB_ALTPARC_VALIDAR").at(0);
        EXPECT_EQ(v.input("PED").toInt(), 15);
        EXPECT_EQ(v.input("CLI").toInt(), 11);
        EXPECT_EQ(v.input("TEX").toString(), QString::fromUtf8("Alteração de cliente 10 - JOSÉ D'ÁVILA para cliente 11 - ANA O'HARA na Venda"));
        EXPECT_EQ(db.callsTo("VENDA_ALTERAR").size(), 1u);
        EXPECT_EQ(pedidos, c.liberado < 0 ? 0 : 1);
        EXPECT_EQ(db.callsWith("set @OBSLOG='Solicitado liberação pra Alteração de cliente 10 - JOSÉ D''ÁVILA").size(), *c.che == 'N' ? 1u : 0u);
        const auto update = db.callsWith("Update SAIDA Set CLIECODIGO=11,CLIEFAT=11,DESCCLIE='' Where EMPCODIGO = 3 and PEDIDO = 15");
        EXPECT_EQ(update.size(), c.altera ? 1u : 0u);
        if (c.altera) {
            EXPECT_EQ(db.callsWith("set @OBSLOG='Alteração de cliente 10 - JOSÉ D''ÁVILA para cliente 11 - ANA O''HARA na Venda'").size(), 1u);
            EXPECT_EQ(db.callsTo("SP_PESQUISAS_CADASTROS").size(), 2u);
        }
        if (*c.mensagem) EXPECT_EQ(operador.last(), QString::fromUtf8(c.mensagem));
    }
    // An invoiced sale is refused before anything runs.
    db.clearCalls();
    db.proc("SP_PESQUISAS_CADASTROS").rows(kVendas, {VendaLinha(15, "JOSÉ", "A")});
    abrir();
    tecla(Qt::Key_F2);
    EXPECT_EQ(operador.last(), QString::fromUtf8("Venda faturada não pode ser alterada!"));
    EXPECT_TRUE(db.callsTo("CAIXA_RECEB_ALTPARC_VALIDAR").empty());
}

// The audit of a release request ("Solicitado liberação pra ...") whose answer
// is lost, whose link drops, or which the server refuses. Its table belongs to
// the audit procedure and cannot be read back: a lost answer is told, the
// audit is never sent a second time and the release is asked; a refused one
// ends the change and F2 again writes one audit.
TEST_F(PesqVTela, TheReleaseRequestsAuditIsNeverSentTwice)
{
    struct Caso {
        const char* nome;
        std::function<void(FakeRule&)> falhar;
        bool recusado;
    };
    const std::vector<Caso> casos{
        {"resposta perdida", [](FakeRule& r) { r.lost(); }, false},
        {"tempo esgotado", [](FakeRule& r) { r.lost("HYT00"); }, false},
        {"caiu antes de gravar", [](FakeRule& r) { r.dropped(); }, false},
        {"recusado pelo servidor", [](FakeRule& r) { r.error("Deadlock victim"); }, true},
    };
    trocaPreparar(false);
    const QString auditoria = QString::fromUtf8("set @OBSLOG='Solicitado liberação pra ");
    const QString troca = QStringLiteral("Update SAIDA Set CLIECODIGO=11");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case a request of its own: an audit left unknown by the one before is not this one's.
        Db::PendentesLimpar();
        abrir();
        db.clearCalls();
        operador.clear();
        int liberacoes = 0;
        ClienteAlteracaoLiberar = [&](const QString&, const QString&, qint64) {
            ++liberacoes;
            return true;
        };
        c.falhar(db.on(auditoria).once());
        tecla(Qt::Key_F2);
        const QString primeiro = operador.texts().join('\n');
        if (c.recusado) {
            EXPECT_TRUE(primeiro.contains("Deadlock victim")) << primeiro.toStdString();
            EXPECT_EQ(liberacoes, 0);
            EXPECT_TRUE(db.callsWith(troca).empty());
            tecla(Qt::Key_F2);   // the operator tries again
        } else {
            EXPECT_TRUE(primeiro.contains(AuditoriaIncertaMensagem(QString::fromUtf8("o registro do pedido de liberação"))))
                << primeiro.toStdString();
        }
        // Sent once more only after a refusal, which left nothing; the release asked once, the customer changed once.
        EXPECT_EQ(db.callsWith(auditoria).size(), c.recusado ? 2u : 1u);
        EXPECT_EQ(liberacoes, 1);
        EXPECT_EQ(db.committed(troca), 1);
        EXPECT_EQ(db.callsWith(troca).size(), 1u);
    }
}

TEST_F(PesqVTela, TheCustomerChangeAndItsAuditAreWrittenTogetherOrNotAtAll)
{
    trocaPreparar(true);
    // The sale's row is locked by another workstation: the update fails, the audit never runs.
    db.on("Update SAIDA Set CLIECODIGO=11").error("Lock request time out period exceeded").once();
    abrir();
    db.clearCalls();
    tecla(Qt::Key_F2);

    const auto lote = db.callsWith("exec sp_log_sistema_valor @emp,94,@usu,5,@PED,@TIP,@OBSLOG,@VALTOT");
    ASSERT_EQ(lote.size(), 1u);
    EXPECT_TRUE(lote[0].sql.startsWith("SET XACT_ABORT ON\nSET NOCOUNT ON\nBEGIN TRANSACTION\nDECLARE @N INT\n"
                                       "Update SAIDA Set CLIECODIGO=11,CLIEFAT=11,DESCCLIE='' Where EMPCODIGO = 3 and PEDIDO = 15 "
                                       "and FATSN='N' and CANCELADO='N'\nSET @N=@@ROWCOUNT\nIF @N=1 BEGIN\nDECLARE @TIP INT,@USU INT=7"))
        << lote[0].sql.toStdString();
    EXPECT_TRUE(lote[0].sql.endsWith("\nEND\nCOMMIT TRANSACTION\nSELECT @N AS N")) << lote[0].sql.toStdString();
    // The audit goes back with the change: the log tells of nothing.
    ASSERT_EQ(db.undone().size(), 1u);
    EXPECT_TRUE(db.undone()[0].contains("sp_log_sistema_valor"));
    EXPECT_TRUE(operador.last().contains("Lock request time out")) << operador.last().toStdString();
    // The list is read again on the same sale: it shows the customer the server kept.
    EXPECT_EQ(db.callsTo("SP_PESQUISAS_CADASTROS").size(), 1u);
    EXPECT_EQ(f->pedidoAtual(), 15);

    // F2 again: one audit and one change, kept.
    db.clearCalls();
    tecla(Qt::Key_F2);
    EXPECT_EQ(db.callsWith("sp_log_sistema_valor").size(), 1u);
    EXPECT_TRUE(db.undone().empty());
    EXPECT_EQ(db.callsTo("SP_PESQUISAS_CADASTROS").size(), 1u);
}

// Another workstation invoices or cancels the sale while this one's customer
// search is open: the change's batch finds the sale no longer open and
// changes nothing; the operator is told it happened elsewhere, its answer
// come or lost, and the list shows the sale as the server holds it.
TEST_F(PesqVTela, ACustomerChangeOnASaleInvoicedElsewhereMeanwhileChangesNothing)
{
    struct Caso {
        const char* nome;
        const char* coluna;
        bool perdida;   // the change's answer is lost after its commit: its token keeps the refusal
    };
    // The model keeps every other workstation's move: each acts only in its own case.
    QString atual;
    for (const Caso& c : {Caso{"faturada", "FATSN", false}, Caso{"cancelada", "CANCELADO", false},
                          Caso{"faturada, resposta perdida", "FATSN", true}}) {
        SCOPED_TRACE(c.nome);
        atual = c.coluna;
        vendaClienteModelar(20);
        trocaPreparar(true);
        operador.onModal("TFPesqClie", [&](QDialog&) {
            servidor.outraEstacao(0, [&atual, coluna = QString(c.coluna)](ServidorModelo::Tabelas& t, const FakeCall&) {
                if (atual == coluna) t["SAIDA"].alterar([](const QVariantMap&) { return true; }, {{coluna, "S"}});
            });
            PesqClie.PesqClieSelecionou = true;
            PesqClie.PesqClieCodigo = 11;
            PesqClie.PesqClieNome = "ANA";
            return int(QDialog::Accepted);
        });
        abrir();
        db.clearCalls();
        operador.clear();
        if (c.perdida)
            db.on("Update SAIDA Set CLIECODIGO=11").reply([this](const FakeCall& k) {
                FakeAnswer a = trocaContar(k);
                a.linkState = "08S01";
                a.lostAfterCommit = true;
                return a;
            });
        tecla(Qt::Key_F2);
        const QVariantMap venda = servidor.estado().at("SAIDA").linhas.at(0);
        EXPECT_EQ(venda.value("CLIECODIGO").toInt(), 20);
        EXPECT_EQ(venda.value("CLIEFAT").toInt(), 20);
        const QString recusa = QString::fromUtf8("A venda 15 foi faturada ou cancelada em outra estação: o cliente não foi alterado.");
        EXPECT_EQ(operador.texts(), QStringList{c.perdida ? Db::MensagemRecusa("a troca do cliente da venda", recusa, true) : recusa});
        EXPECT_EQ(db.callsTo("SP_PESQUISAS_CADASTROS").size(), 1u);
    }
}

// The customer change whose answer is lost after the server committed it, or
// whose link dropped before: the sale's customer is read back, the list shows
// it, and F2 again after nothing was written changes it once. When the
// read-back fails too, F2 again reads the sale's customer first: found, the
// operator is told and nothing more is written (no second change, no second
// audit); not found, the operator is told so and the change is written once.
TEST_F(PesqVTela, ALostCustomerChangeIsReadBackAndTheListShowsTheServersCustomer)
{
    struct Caso {
        const char* nome;
        std::function<void(FakeAnswer&)> primeiro;   // the first change's answer, the count the server made in it
        int leiturasFalhas;          // outcome checks of the change that fail in a row
        std::vector<QString> avisos; // what each F2 tells the operator first ("" nothing)
        size_t trocasEnviadas;
        size_t validacoes;
    };
    const QString oQue = QStringLiteral("a troca do cliente da venda");
    const QString gravado = Db::MensagemGravadaAposQueda(oQue), nada = Db::MensagemNadaGravado(oQue),
                  incerto = Db::MensagemDesfechoDesconhecido(oQue), ainda = Db::MensagemAindaDesconhecido(oQue);
    // The next F2 settles the earlier change first and tells its outcome in its own words.
    const QString anterior = Db::MensagemAnterior(oQue, "cliente 11", true), anteriorNao = Db::MensagemAnterior(oQue, "cliente 11", false);
    const auto perdida = [](const char* estado, bool aposCommit) {
        return [=](FakeAnswer& a) {
            a.linkState = estado;
            a.lostAfterCommit = aposCommit;
        };
    };
    const std::vector<Caso> casos{
        {"trocado e resposta perdida", perdida("08S01", true), 0, {gravado}, 1, 1},
        {"tempo esgotado depois de trocar", perdida("HYT00", true), 0, {gravado}, 1, 1},
        {"caiu antes de trocar", perdida("08S01", false), 0, {nada, ""}, 2, 2},
        {"trocado, resposta perdida e conferência falhou", perdida("08S01", true), 1, {incerto, anterior}, 1, 1},
        {"trocado, conferência falhou duas vezes", perdida("08S01", true), 2, {incerto, ainda, anterior}, 1, 1},
        {"caiu antes de trocar e conferência falhou", perdida("08S01", false), 1, {incerto, anteriorNao}, 2, 2},
    };
    trocaPreparar(true);
    const QString troca = QStringLiteral("Update SAIDA Set CLIECODIGO=11");
    // The outcome checks after the first change fail as the case says (the first, then the next F2's).
    int& falhas = checagensFalhando;
    escritaFalhada = troca;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Db::PendentesLimpar();
        abrir();
        db.clearCalls();
        // The first change only (a rule that computes its answer stays).
        db.on(troca).reply([this, &c, primeira = true](const FakeCall& k) mutable {
            FakeAnswer a = trocaContar(k);
            if (std::exchange(primeira, false)) c.primeiro(a);
            return a;
        });
        falhas = c.leiturasFalhas;
        for (size_t i = 0; i < c.avisos.size(); ++i) {
            SCOPED_TRACE(i);
            operador.clear();
            const size_t listas = db.callsTo("SP_PESQUISAS_CADASTROS").size();
            tecla(Qt::Key_F2);
            const QStringList vistos = operador.texts();
            if (c.avisos[i].isEmpty()) {
                EXPECT_TRUE(vistos.isEmpty()) << vistos.join('\n').toStdString();
            } else {
                // Told once, and the list read again: it shows what the server holds.
                ASSERT_EQ(vistos.size(), 1) << vistos.join('\n').toStdString();
                EXPECT_TRUE(vistos.first().contains(c.avisos[i])) << vistos.first().toStdString();
                // While the server cannot tell, nothing is sent nor read again.
                EXPECT_EQ(db.callsTo("SP_PESQUISAS_CADASTROS").size(), listas + (c.avisos[i] == ainda ? 0 : 1));
            }
        }
        EXPECT_EQ(db.committed(troca), 1);
        EXPECT_EQ(db.committed("sp_log_sistema_valor"), 1);
        EXPECT_EQ(db.callsWith(troca).size(), c.trocasEnviadas);
        EXPECT_EQ(db.callsWith("sp_log_sistema_valor").size(), c.trocasEnviadas);
        // A change found on the server is not started again: no customer search, no validation.
        EXPECT_EQ(db.callsTo("CAIXA_RECEB_ALTPARC_VALIDAR").size(), c.validacoes);
    }
}

// Another workstation (or another search window) moves on the sale while
// this one's coupon question is open: it starts the coupon, issues it, or
// cancels the sale. Yes is refused under the sale's lock: no second receipt,
// the operator told what happened elsewhere, and the coupon dialog opened on
// the receipt that exists when it was started there.
struct CupomOutraEstacao {
    const char* nome;
    std::function<void(ServidorModelo::Tabelas&)> outra;
    const char* aviso;
    std::vector<int> cupons;   // the receipts the coupon dialog opened on
};
const CupomOutraEstacao kCuponsOutraEstacao[] = {
    {"iniciado",
     [](ServidorModelo::Tabelas& t) {
         t["CAIXA_RECEB_PEDIDO"].inserir({{"EMPCOD", 5}, {"EMPVEN", 3}, {"CODVEN", 15}, {"CANCELADO", "N"}});   // numbered 9
     },
     "O cupom fiscal da venda 15 já foi iniciado em outra estação ou na pesquisa de vendas.", {9}},
    {"emitido", [](ServidorModelo::Tabelas& t) { t["SAIDA"].alterar([](const QVariantMap&) { return true; }, {{"FATSN", "S"}}); },
     "O cupom fiscal da venda 15 já foi emitido em outra estação ou na pesquisa de vendas.", {}},
    {"cancelada", [](ServidorModelo::Tabelas& t) { t["SAIDA"].alterar([](const QVariantMap&) { return true; }, {{"CANCELADO", "S"}}); },
     "A venda 15 foi cancelada em outra estação: o cupom fiscal não foi iniciado.", {}},
};

class PesqVCupomOutraEstacao : public PesqVTela, public ::testing::WithParamInterface<size_t> {};

TEST_P(PesqVCupomOutraEstacao, AMoveElsewhereWhileTheCouponQuestionIsOpenNeverStartsItTwice)
{
    const CupomOutraEstacao& c = kCuponsOutraEstacao[GetParam()];
    const QString inicio = QStringLiteral("EXEC CAIXA_RECEB_INICIO_VENDA_JSON");
    recebimentoResponder();
    // The live receipts: 5 of the sale's company and 8 of company 5, the newest, read before the question.
    servidor.tabela("CAIXA_RECEB_PEDIDO", {"CODIGO", "EMPCOD", "EMPVEN", "CODVEN", "CANCELADO"}, "CODIGO",
                    {{{"CODIGO", 5}, {"EMPCOD", 3}, {"EMPVEN", 3}, {"CODVEN", 15}, {"CANCELADO", "N"}},
                     {{"CODIGO", 8}, {"EMPCOD", 5}, {"EMPVEN", 3}, {"CODVEN", 15}, {"CANCELADO", "N"}}});
    db.on(inicio).row({"cod", "che", "men"}, {99, "S", ""});   // never this one: the start is refused
    std::vector<int> recebimentos;
    cupomRegistrar(recebimentos);
    TFPesqV& t = abrir();
    db.clearCalls();
    operador.clear();
    operador.whileAsked(QStringLiteral("Deseja emitir cupom fiscal"),
                        [&] { servidor.outraEstacao(0, [&c](ServidorModelo::Tabelas& tab, const FakeCall&) { c.outra(tab); }); });
    operador.answer(true);
    t.SBCupom->click();
    EXPECT_EQ(operador.questions().size(), 1u);
    EXPECT_EQ(db.callsWith(inicio).size(), 1u);
    EXPECT_EQ(db.committed(inicio), 0);
    EXPECT_TRUE(operador.texts().contains(QString::fromUtf8(c.aviso))) << operador.texts().join('\n').toStdString();
    EXPECT_EQ(recebimentos, c.cupons);
    if (!c.cupons.empty()) EXPECT_EQ(CupomSATC.CupomEmpresa, 5);
}

INSTANTIATE_TEST_SUITE_P(OutraEstacao, PesqVCupomOutraEstacao, ::testing::Range(size_t(0), std::size(kCuponsOutraEstacao)),
                         [](const ::testing::TestParamInfo<size_t>& i) { return std::string(kCuponsOutraEstacao[i.param].nome); });

// "Cupom Fiscal" whose receipt start lost its answer after the server made the
// receipt: the receipt is read back and the coupon opens on it; a start that
// dropped before it committed is made once by the next press.
TEST_F(PesqVTela, ALostCouponReceiptStartIsReadBackNeverMadeTwice)
{
    struct Caso {
        const char* nome;
        std::function<void(FakeRule&)> primeiro;
        QString aviso;
        int cuponsNoPrimeiro;
    };
    const QString oQue = QStringLiteral("o início do recebimento do cupom");
    const std::vector<Caso> casos{
        {"feito e resposta perdida", [](FakeRule& r) { r.lost(); }, Db::MensagemGravadaAposQueda(oQue), 1},
        {"caiu antes de fazer", [](FakeRule& r) { r.dropped(); }, Db::MensagemNadaGravado(oQue), 0},
    };
    const QString inicio = QStringLiteral("EXEC CAIXA_RECEB_INICIO_VENDA_JSON");
    recebimentoResponder();
    std::vector<int> recebimentos;
    cupomRegistrar(recebimentos);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TFPesqV& t = casoAbrir();
        recebimentos.clear();
        db.on(inicio).row({"cod", "che", "men"}, {9, "S", ""});
        c.primeiro(db.on(inicio).row({"cod", "che", "men"}, {9, "S", ""}).once());
        operador.answer(true);
        t.SBCupom->click();
        const QStringList primeiro = operador.texts();
        ASSERT_FALSE(primeiro.isEmpty());
        EXPECT_TRUE(primeiro.first().contains(c.aviso)) << primeiro.join('\n').toStdString();
        EXPECT_EQ(int(recebimentos.size()), c.cuponsNoPrimeiro);
        if (c.cuponsNoPrimeiro == 0) {
            operador.answer(true);
            t.SBCupom->click();
        }
        EXPECT_EQ(db.committed(inicio), 1);
        EXPECT_EQ(recebimentos, std::vector<int>{9});
    }
}

// Every case of a coupon's receipt start whose answer was lost, wherever the
// next press happens (the same search, the search closed and opened again,
// another search window): one receipt on the server, the coupon opened on it,
// nothing sent blind while the server cannot tell.
TEST_F(PesqVTela, EveryLostCouponStartCaseMakesOneReceiptNeverSentBlind)
{
    const QString inicio = QStringLiteral("EXEC CAIXA_RECEB_INICIO_VENDA_JSON");
    int falhas = 0;   // read-backs that fail once a start was sent
    recebimentoResponder(&falhas);
    std::vector<int> recebimentos;
    cupomRegistrar(recebimentos);
    for (const PerdaCaso& c : PerdaTabela()) {
        SCOPED_TRACE(PerdaCasoNome(c));
        Db::PendentesLimpar();
        abrir();
        db.clearCalls();
        operador.clear();
        recebimentos.clear();
        db.on(inicio).row({"cod", "che", "men"}, {9, "S", ""});
        c.armar(db, db.on(inicio).row({"cod", "che", "men"}, {9, "S", ""}), QStringLiteral("-- leitura armada acima"));
        falhas = c.conferenciaFalha ? (c.conferenciaFalhaDeNovo ? 2 : 1) : 0;
        operador.answer(true);
        f->SBCupom->click();
        EXPECT_EQ(recebimentos.size(), c.desfecho == PerdaDesfecho::Gravada ? 1u : 0u);
        std::unique_ptr<TFPesqV> primeiro;
        if (c.desfecho != PerdaDesfecho::Gravada) {
            if (c.seguinte == PerdaSeguinte::OutroDialogo) primeiro = std::move(f);
            if (c.seguinte != PerdaSeguinte::MesmoDialogo) abrir();
            operador.answer(true);
            f->SBCupom->click();
        }
        if (c.conferenciaFalhaDeNovo)
            EXPECT_TRUE(operador.last().contains(QString::fromUtf8("ainda não é conhecido"))) << operador.last().toStdString();
        // A new window's start is a new one: the earlier, found only now, is
        // told, nothing is started twice, and the coupon it owed opens on its
        // receipt.
        if (c.anteriorIgual())
            EXPECT_TRUE(operador.texts().join('\n').contains("com os mesmos valores: nada foi enviado agora")) << operador.texts().join('\n').toStdString();
        EXPECT_EQ(db.committed(inicio), c.gravadas());
        EXPECT_EQ(db.callsWith(inicio).size(), c.recusada ? 2u : c.escritas());
        EXPECT_EQ(recebimentos, c.conferenciaFalhaDeNovo ? std::vector<int>{} : std::vector<int>{9});
    }
}

// A start whose outcome stays unknown belongs to its sale: another sale's
// start in between neither clears it nor waits for it, and the first sale's
// next press reads it back instead of starting it again.
TEST_F(PesqVTela, AnUnknownCouponStartStaysWithItsSaleAcrossAnotherSalesStart)
{
    const QString inicio = QStringLiteral("EXEC CAIXA_RECEB_INICIO_VENDA_JSON");
    const auto deVenda = [](int pedido) { return QStringLiteral("\"codven\": %1").arg(pedido); };
    // Each sale's start makes its receipt, numbered ten times the sale; both sales are finished.
    servidor.tabela("SAIDA", {"EMPCODIGO", "PEDIDO", "FATSN", "CANCELADO", "VENDSTAT"}, "",
                    {{{"EMPCODIGO", 3}, {"PEDIDO", 15}, {"FATSN", "N"}, {"CANCELADO", "N"}, {"VENDSTAT", "S"}},
                     {{"EMPCODIGO", 3}, {"PEDIDO", 16}, {"FATSN", "N"}, {"CANCELADO", "N"}, {"VENDSTAT", "S"}}});
    servidor.tabela("CAIXA_RECEB_PEDIDO", {"CODIGO", "EMPCOD", "EMPVEN", "CODVEN"}, "");
    servidor.escrita(inicio, [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        const int pedido = QRegularExpression(QStringLiteral("\"codven\": (\\d+)")).match(c.sql).captured(1).toInt();
        t["CAIXA_RECEB_PEDIDO"].inserir({{"CODIGO", pedido * 10}, {"EMPCOD", 3}, {"EMPVEN", 3}, {"CODVEN", pedido}});
    });
    int& falhas = checagensFalhando;
    escritaFalhada = inicio;
    std::vector<int> recebimentos;
    cupomRegistrar(recebimentos);
    // The first start's answer is lost after its commit.
    bool perder = true;
    db.on(inicio).reply([&](const FakeCall& call) {
        FakeAnswer a;
        a.columns = QStringList{"cod", "che", "men"};
        a.rows.push_back({call.sql.contains(deVenda(16)) ? 160 : 150, "S", ""});
        if (std::exchange(perder, false)) {
            a.linkState = QStringLiteral("08S01");
            a.lostAfterCommit = true;
        }
        return a;
    });
    falhas = 1;
    TFPesqV& t = abrir();
    operador.answer(true);
    t.SBCupom->click();
    EXPECT_TRUE(operador.last().contains(QString::fromUtf8("não foi possível saber"))) << operador.last().toStdString();
    // Sale 16's start goes out at once, its own record.
    tecla(Qt::Key_F7);
    ASSERT_EQ(t.pedidoAtual(), 16);
    operador.answer(true);
    t.SBCupom->click();
    EXPECT_EQ(recebimentos, std::vector<int>{160});
    // Back on sale 15: its start is read back, found, and not sent again.
    tecla(Qt::Key_F6);
    ASSERT_EQ(t.pedidoAtual(), 15);
    operador.answer(true);
    t.SBCupom->click();
    EXPECT_EQ(recebimentos, (std::vector<int>{160, 150}));
    EXPECT_EQ(db.callsWith(deVenda(15)).size(), 1u);
    EXPECT_EQ(db.committed(deVenda(15)), 1);
    EXPECT_EQ(db.committed(deVenda(16)), 1);
}

// A reload of the list that fails after the sale's customer changed keeps the
// rows last read, says they are not current, and a search that answers clears it.
TEST_F(PesqVTela, AFailedReloadKeepsTheRowsMarkedAsNotCurrent)
{
    trocaPreparar(true);
    TFPesqV& t = abrir();
    QLabel* aviso = t.findChild<QLabel*>("LabelDesatualizada");
    ASSERT_NE(aviso, nullptr);
    EXPECT_FALSE(aviso->isVisible());
    db.proc("SP_PESQUISAS_CADASTROS").dropped().once();
    operador.clear();
    tecla(Qt::Key_F2);
    EXPECT_EQ(db.committed("Update SAIDA Set CLIECODIGO=11"), 1);
    EXPECT_EQ(t.IBQSaida->rowCount(), 2);
    EXPECT_EQ(t.pedidoAtual(), 15);
    EXPECT_TRUE(aviso->isVisible());
    EXPECT_TRUE(aviso->text().contains(QString::fromUtf8("não pôde ser atualizada")));
    ASSERT_FALSE(operador.texts().isEmpty());
    t.SBPesquisar->click();
    EXPECT_FALSE(aviso->isVisible());
}

// The release request of a customer change names the searched sale; the
// counter's own sale, which its open-sale signal and release poll follow, is
// never changed by the search, whatever the request answers.
TEST_F(PesqVTela, TheCustomerChangesReleaseLeavesTheCountersSaleAlone)
{
    ClienteAlteracaoLiberar = nullptr;
    trocaPreparar(false);
    for (const char* resposta : {"S", "N"}) {
        SCOPED_TRACE(resposta);
        db.clearCalls();
        Sessao.VendaPedido = "55";
        SolicitLiberaVReiniciar();
        QString durante;
        operador.onModal("TFSolicitLiberaV", [&](QDialog& d) {
            d.show();
            durante = Sessao.VendaPedido;
            SolicitLiberaV.LiberacaoResultado = resposta;
            d.hide();
            return int(QDialog::Accepted);
        });
        abrir();
        tecla(Qt::Key_F2);
        EXPECT_EQ(durante, "55");
        const auto pedido = db.callsTo("SP_LIBERCAO_ACOMPANHAMENTO");
        ASSERT_FALSE(pedido.empty());
        EXPECT_EQ(pedido[0].input("COD").toInt(), 15);
        EXPECT_EQ(Sessao.VendaPedido, "55");
        EXPECT_TRUE(SolicitLiberaV.LiberacaoPedido.isEmpty());
        EXPECT_EQ(db.callsWith("Update SAIDA Set CLIECODIGO=11").size(), *resposta == 'S' ? 1u : 0u);
    }
}

TEST_F(PesqVTela, TheCouponStartsTheCashReceiptAndOpensTheCouponDialog)
{
    db.on("EXEC CAIXA_RECEB_INICIO_VENDA_JSON").row({"cod", "che", "men"}, {9, "S", "Caixa aberto"});
    int cupons = 0;
    operador.onModal("TFCupomSATC", [&](QDialog&) {
        ++cupons;
        EXPECT_EQ(CupomSATC.CupomEmpresa, 3);
        EXPECT_EQ(CupomSATC.CupomModelo, "65");
        EXPECT_EQ(CupomSATC.CupomSerie, "2");
        EXPECT_EQ(CupomSATC.CupomCodFat, 9);
        EXPECT_EQ(CupomSATC.CupomNotaCodigo, 0);
        return int(QDialog::Accepted);
    });
    TFPesqV& t = abrir();
    operador.answer(true);
    t.SBCupom->click();
    EXPECT_EQ(operador.questions().back(), "Deseja emitir cupom fiscal desta comanda?");
    ASSERT_EQ(db.callsWith("EXEC CAIXA_RECEB_INICIO_VENDA_JSON").size(), 1u);
    EXPECT_TRUE(db.callsWith("EXEC CAIXA_RECEB_INICIO_VENDA_JSON '{\r\"empcod\": 3,\r\"empven\": 3,\r\"codven\": 15,\r\"codusu\": 7\r}'").size() == 1u);
    EXPECT_EQ(operador.last(), "Caixa aberto");
    EXPECT_EQ(cupons, 1);

    // 'N' ends it after the message.
    db.on("EXEC CAIXA_RECEB_INICIO_VENDA_JSON").row({"cod", "che", "men"}, {0, "N", "Caixa fechado"});
    operador.answer(true);
    t.SBCupom->click();
    EXPECT_EQ(operador.last(), "Caixa fechado");
    EXPECT_EQ(cupons, 1);
}

// A start the server declined (no receipt made), its answer lost, is told
// as declined from its token; a start whose answer names no receipt opens
// nothing. The coupon dialog never opens on receipt 0.
TEST_F(PesqVTela, ACouponStartDeclinedOrWithoutItsReceiptNeverOpensTheCoupon)
{
    struct Caso {
        const char* nome;
        QVariantList linha;   // the procedure's row: cod, che, men
        bool perdida;
        QString aviso;
    };
    const Caso casos[] = {
        {"recusado, resposta perdida", {QVariant(), "N", "Caixa fechado"}, true,
         Db::MensagemRecusa("o início do recebimento do cupom", "Caixa fechado", true)},
        {"aceito sem número", {QVariant(), "S", ""}, false,
         "O servidor não informou o número do recebimento do cupom da venda 15: o cupom fiscal não foi aberto."},
    };
    const QString inicio = QStringLiteral("EXEC CAIXA_RECEB_INICIO_VENDA_JSON");
    std::vector<int> recebimentos;
    cupomRegistrar(recebimentos);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TFPesqV& t = casoAbrir();
        FakeRule& r = db.on(inicio).row({"cod", "che", "men"}, c.linha);
        if (c.perdida) r.lost().once();
        operador.answer(true);
        t.SBCupom->click();
        ASSERT_EQ(db.callsWith(inicio).size(), 1u);
        // The receipt and the verdict are taken inside the start's batch, where its token keeps them.
        EXPECT_TRUE(db.callsWith(inicio).at(0).sql.contains("INSERT INTO @R EXEC CAIXA_RECEB_INICIO_VENDA_JSON"));
        EXPECT_EQ(operador.texts(), QStringList{c.aviso});
        EXPECT_TRUE(recebimentos.empty());
        EXPECT_FALSE(Db::HaPendente(Db::VendaRegistro(3, 15)));
    }
}

TEST_F(PesqVTela, TheCouponQuestionChoosesTheIssuingShop)
{
    chaves("S", "N", 65);
    db.on("EXEC CAIXA_RECEB_INICIO_VENDA_JSON").row({"cod", "che", "men"}, {9, "S", ""});
    operador.onModal("TFCupomPergunta", [](QDialog&) {
        EXPECT_EQ(CupomPergunta.CupomPerguntaModelo, "65");
        CupomPergunta.CupomPerguntaEmpresa = "5";
        CupomPergunta.CupomPerguntaConfirmado = true;
        return int(QDialog::Accepted);
    });
    operador.onModal("TFCupomSATC", [](QDialog&) {
        EXPECT_EQ(CupomSATC.CupomEmpresa, 5);
        return int(QDialog::Accepted);
    });
    abrir().SBCupom->click();
    EXPECT_EQ(operador.dialogs(), (std::vector<QString>{"TFCupomPergunta", "TFCupomSATC"}));
    EXPECT_EQ(db.callsWith("\"empcod\": 5,\r\"empven\": 3").size(), 1u);
}

TEST_F(PesqVTela, TheMenusFollowTheCompanysModelsAndTheKeysPrintTheDefaults)
{
    TFPesqV& t = abrir();
    const FakeCall menu = db.callsWith("EMPRESA_MENU_IMPRESSAO").at(0);
    EXPECT_EQ(menu.binds, QVariantList{3});
    EXPECT_TRUE(menu.contains("if not exists(SELECT CODIMP FROM EMPRESA_MENU_IMPRESSAO WHERE CODMOD=1 AND EMPCOD=@EMP) select "
                              "@EMP=isnull(min(EMPCOD),1) from EMPRESA_MENU_IMPRESSAO"));
    MenusImpressao& m = *t.Menus;
    EXPECT_TRUE(m.ImpCod[1]->isVisible());
    EXPECT_EQ(m.ImpCod[1]->text(), "Imprimir Centralizado");
    EXPECT_EQ(m.VisCod[1]->text(), "Visualisar Centralizado");
    EXPECT_TRUE(m.ImpCod[18]->isVisible());
    EXPECT_FALSE(m.VisCod[18]->isVisible());
    EXPECT_FALSE(m.ImpCod[17]->isVisible());
    EXPECT_FALSE(m.VisCod[17]->isVisible());
    EXPECT_FALSE(m.ImpCod[2]->isVisible());
    EXPECT_FALSE(m.ImpFormula->isVisible());
    EXPECT_TRUE(m.VisForma->isVisible());
    EXPECT_EQ(m.VisForma->text(), "Visualisar Formula");

    tecla(Qt::Key_F5);
    tecla(Qt::Key_F4);
    ASSERT_EQ(impressoes.size(), 2u);
    EXPECT_EQ(impressoes[0].modelo, 18);
    EXPECT_TRUE(impressoes[0].direto);
    EXPECT_EQ(impressoes[0].pedido, "15");
    EXPECT_EQ(impressoes[0].empresa, "3");
    EXPECT_EQ(impressoes[0].cliente, "1");
    EXPECT_EQ(impressoes[1].modelo, 1);
    EXPECT_FALSE(impressoes[1].direto);

    m.VisForma->trigger();
    EXPECT_EQ(impressoes.back().rotina, PesqImpressao::Formula);
    EXPECT_FALSE(impressoes.back().direto);
    t.MenuCarne->trigger();
    EXPECT_EQ(impressoes.back().rotina, PesqImpressao::Carne);
    EXPECT_EQ(ImpParam.ImpDocumento, "0");

    // Carnê (17) as the default model prints nothing; an empty list neither.
    m.ModeloImpressao = 17;
    const size_t antes = impressoes.size();
    tecla(Qt::Key_F5);
    EXPECT_EQ(impressoes.size(), antes);
}

TEST_F(PesqVTela, TheSoldProductsReportsGetTheSearchAsTypedValues)
{
    TFPesqV& t = abrir();
    t.EditCliente->setText("D'Ávila");
    t.EditCodBarras->setText("789");
    t.EditIndicador->setText("Zé");
    t.SBPesquisar->click();
    QAction* porVenda = nullptr;
    for (QAction* a : t.Menus->PopupMenu4->findChildren<QAction*>())
        if (a->text() == QString::fromUtf8("Relatório por Venda")) porVenda = a;
    ASSERT_NE(porVenda, nullptr);
    porVenda->trigger();
    EXPECT_EQ(impressoes.back().rotina, PesqImpressao::ProdutosVenDevVenda);
    EXPECT_TRUE(impressoes.back().direto);
    EXPECT_EQ(ImpVendasFiltro.empresa, 3);
    EXPECT_EQ(ImpVendasFiltro.usuario, 7);
    EXPECT_EQ(ImpVendasFiltro.dataInicial, QDate::currentDate());
    EXPECT_EQ(ImpVendasFiltro.clienteTexto, QString::fromUtf8("D'Ávila"));
    EXPECT_EQ(ImpVendasFiltro.produtoCodBarra, "789");
    EXPECT_EQ(ImpVendasFiltro.indicadorNome, QString::fromUtf8("Zé"));
    EXPECT_EQ(ImpVendasFiltro.telaVenda, "S");
    EXPECT_TRUE(ImpVendasFiltro.consulta);
}

TEST_F(PesqVTela, DeliveringPendingProductsClosesWithTheSaleForTheCounter)
{
    db.proc("SP_PESQUISAS_CADASTROS").rows(kVendas, {VendaLinha(15, "JOSÉ", "N", "N", "N"), VendaLinha(16, "ANA", "N", "N", "S")});
    TFPesqV& t = abrir();
    emit t.PopupMenu1->aboutToShow();
    EXPECT_FALSE(t.MenuEntregarProdutos->isEnabled());
    tecla(Qt::Key_F7);
    emit t.PopupMenu1->aboutToShow();
    ASSERT_TRUE(t.MenuEntregarProdutos->isEnabled());
    t.MenuEntregarProdutos->trigger();
    EXPECT_EQ(Venda.VendaFuturaPedido, 16);
    EXPECT_EQ(Sessao.ClienteCodigo, "10");
    EXPECT_FALSE(PesqV.PesqVSelecionou);
    EXPECT_FALSE(t.isVisible());
}

TEST_F(PesqVTela, TheContractAndTheFutureDeliveryOpenForTheFocusedSale)
{
    db.on("FROM TIPO_SAIDA").rows({"TIPSAIDNOME"}, {{"Entrega"}});
    TFPesqV& t = abrir();
    // The contract gets the focused sale, its customer, note and date, and shows the note.
    QString notaMostrada;
    operador.onModal("TFContrato", [&](QDialog& d) {
        d.show(); // the real dialog as the operator gets it
        EXPECT_EQ(Contrato.ContratoPedido, 15);
        EXPECT_EQ(Contrato.ContratoCliente, "10");
        EXPECT_EQ(Contrato.ContratoDataVenda, QDate(2024, 5, 10));
        if (auto* e = d.findChild<QLineEdit*>("EditNotaFiscal")) notaMostrada = e->text();
        return int(QDialog::Rejected);
    });
    t.MenuContrato->trigger();
    EXPECT_EQ(operador.dialogs(), std::vector<QString>{"TFContrato"});
    EXPECT_EQ(notaMostrada, "0");
    // The future delivery rebuilds the focused sale's work lines for this company and user.
    db.clearCalls();
    operador.clear();
    operador.onModal("TFEntragaVendaFutura", [](QDialog& d) {
        d.show();
        return int(QDialog::Rejected);
    });
    t.MenuEntregaFutura->trigger();
    EXPECT_EQ(operador.dialogs(), std::vector<QString>{"TFEntragaVendaFutura"});
    EXPECT_EQ(EntregaVendaFutura.EntregaPedido, "15");
    EXPECT_EQ(EntregaVendaFutura.EntregaEmpresa, "3");
    EXPECT_TRUE(db.statements().contains(EntregaLinhasRecriarSql(3, 15, 7))) << db.statements().join('\n').toStdString();
}

TEST_F(PesqVTela, TheDateFieldsOfferACalendarWhoseDayReachesTheSearch)
{
    TFPesqV& t = abrir();
    tecla(Qt::Key_A, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), t.cxDateEdit2);
    tecla(Qt::Key_Down, Qt::AltModifier);
    QCalendarWidget* c = t.cxDateEdit2->calendario();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->selectedDate(), QDate::currentDate());
    QTest::keyClick(c->findChild<QTableView*>(), Qt::Key_Down);   // a week later
    QTest::keyClick(c->findChild<QTableView*>(), Qt::Key_Return);
    const QDate ate = QDate::currentDate().addDays(7);
    EXPECT_EQ(t.cxDateEdit2->date(), ate);
    tecla(Qt::Key_Return);
    ASSERT_EQ(db.callsTo("SP_PESQUISAS_CADASTROS").size(), 2u);
    EXPECT_TRUE(pesquisa(1).contains("CONVERT(DATE,SAIDATA)<='" + ate.toString("yyyyMMdd") + "'")) << pesquisa(1).toStdString();
}

} // namespace

TEST_F(PesqVTela, TypingInTheListFindsTheSaleByTheFocusedColumnAndTheOdometerShowsInKm)
{
    Sessao.ParamMargem = true;
    db.on("FROM PARAMPROG WHERE EMPCODIGO=@EMP").row(kChaves, {"N", 1, 55, "S", "N", "S", "S", "N", "N"});
    QStringList colunas = kVendas;
    colunas << "PLACA" << "MAQDES" << "MAQHORTRAB" << "MARGLUCR";
    db.proc("SP_PESQUISAS_CADASTROS")
        .rows(colunas, {VendaLinha(15, "JOSÉ D'ÁVILA") + QVariantList{"ABC1D23", "GOL", 123456, "12.3456"},
                        VendaLinha(16, "ANA") + QVariantList{"", "", QVariant(), "0"},
                        VendaLinha(17, "ÁUREA MARIA") + QVariantList{"XYZ9K87", "UNO", QString("98765.5"), "-3.5"}});
    TFPesqV& t = abrir();
    auto coluna = [&](const char* titulo) {
        for (int c = 0; c < t.IBQSaida->columnCount(); ++c)
            if (t.IBQSaida->titulo(c) == QString::fromUtf8(titulo)) return c;
        return -1;
    };
    const int odometro = coluna("Odometro"), margem = coluna("Margem"), cliente = coluna("Cliente");
    ASSERT_TRUE(t.cxGrid1->colunaVisivel(odometro));
    EXPECT_EQ(t.IBQSaida->texto(0, odometro), "123.456 km");
    EXPECT_EQ(t.IBQSaida->texto(1, odometro), "");
    EXPECT_EQ(t.IBQSaida->texto(2, odometro), "98.766 km");
    EXPECT_EQ(t.IBQSaida->texto(0, margem), "12,346%");
    EXPECT_EQ(t.IBQSaida->texto(2, margem), "-3,500%");

    // Along to the customer column with the arrows, then the name as it comes to mind.
    ASSERT_EQ(QApplication::focusWidget(), t.cxGrid1->tabela());
    while (t.cxGrid1->tabela()->currentIndex().column() != cliente) {
        const int antes = t.cxGrid1->tabela()->currentIndex().column();
        tecla(Qt::Key_Right);
        ASSERT_NE(t.cxGrid1->tabela()->currentIndex().column(), antes);
    }
    QTest::keyClicks(QApplication::focusWidget(), "a");
    EXPECT_EQ(t.cxGrid1->linhaAtual(), 1);
    QTest::keyClicks(QApplication::focusWidget(), "ur");
    EXPECT_EQ(t.cxGrid1->linhaAtual(), 2);
    EXPECT_EQ(t.cxGrid1->pesquisaTexto(), "aur");
    // The sale found is the one whose items and texts show.
    EXPECT_EQ(db.callsWith("SELECT @PED=17,@EMP=3").size(), 1u);
    EXPECT_EQ(t.MemoObs->toPlainText(), "Obs 17");
    // A name that is not there moves nothing.
    QTest::keyClicks(QApplication::focusWidget(), "x");
    EXPECT_EQ(t.cxGrid1->linhaAtual(), 2);
    // Esc ends the search and leaves the window open.
    tecla(Qt::Key_Escape);
    EXPECT_EQ(t.cxGrid1->pesquisaTexto(), "");
    EXPECT_TRUE(t.isVisible());
    // The list's own keys still work while searching.
    QTest::keyClicks(QApplication::focusWidget(), "jo");
    EXPECT_EQ(t.cxGrid1->linhaAtual(), 0);
    tecla(Qt::Key_F7);
    EXPECT_EQ(t.cxGrid1->linhaAtual(), 1);
}

// A seller kept to his own sales whose restriction cannot be read: the search
// fails with the error and lists nobody's sales, rather than everybody's.
TEST_F(PesqVTela, AnOwnSalesRestrictionThatCannotBeReadListsNothing)
{
    Sessao.UsuarioVendedor = "5";
    db.on("VENDASPROPRIA").error("Timeout expired");
    abrir();
    EXPECT_TRUE(db.callsTo("SP_PESQUISAS_CADASTROS").empty());
    ASSERT_FALSE(operador.texts().isEmpty());
    EXPECT_TRUE(operador.last().contains("Timeout expired")) << operador.last().toStdString();

    db.on("VENDASPROPRIA").row({"VENDASPROPRIA"}, {"S"});
    TFPesqV& t = *static_cast<TFPesqV*>(QApplication::activeWindow());
    t.SBPesquisarClick();
    ASSERT_EQ(db.callsTo("SP_PESQUISAS_CADASTROS").size(), 1u);
    EXPECT_TRUE(pesquisa().contains(" and S.VENDEDOR=5")) << pesquisa().toStdString();
}

// The switches of the opening cannot be read: the form stays with nothing
// ready (no change of customer is sent), and Sair, by key or button, closes it.
TEST_F(PesqVTela, AFailedSetUpReadKeepsEveryWriteOffAndSairClosesTheForm)
{
    for (const LeituraFalha& falha : LeituraFalhas) {
        for (const bool botao : {false, true}) {
            SCOPED_TRACE(std::string(falha.nome) + (botao ? " / button" : " / F8"));
            operador.clear();
            db.clearCalls();
            falha.armar(db, "FROM PARAMPROG WHERE EMPCODIGO=@EMP", kChaves);
            abrir(false);
            EXPECT_TRUE(operador.texts().join('|').contains(falha.texto())) << operador.texts().join('|').toStdString();
            tecla(Qt::Key_F2);
            EXPECT_TRUE(db.callsTo("CAIXA_RECEB_ALTPARC_VALIDAR").empty());
            if (botao) f->findChild<QToolButton*>("SBSair")->click();
            else tecla(Qt::Key_F8);
            EXPECT_FALSE(f->isVisible());
        }
    }
}

// Another workstation already gave the sale customer 11: a change to 11 sends
// nothing (a lost answer could never be read back and would hold the sale) and
// the operator is told the sale holds it.
TEST_F(PesqVTela, ACustomerChangeToTheCustomerTheSaleHoldsSendsNothing)
{
    const QString troca = QStringLiteral("Update SAIDA Set CLIECODIGO=11");
    trocaPreparar(true);
    vendaClienteModelar(11);
    Db::PendentesLimpar();
    abrir();
    db.clearCalls();
    operador.clear();
    tecla(Qt::Key_F2);
    ASSERT_FALSE(operador.texts().isEmpty());
    EXPECT_TRUE(operador.texts().last().contains(QString::fromUtf8("já está com o cliente 11"))) << operador.texts().join('|').toStdString();
    EXPECT_TRUE(db.callsWith(troca).empty());
    EXPECT_FALSE(Db::HaPendente(Db::VendaRegistro(3, 15)));
}

// A failed set-up keeps the sale's writes off on every road: the buttons, the
// popup entries and F1, F2 and F3 run nothing over the sales an earlier
// opening listed; a search that succeeds reads the set-up again and brings
// them back.
TEST_F(PesqVTela, AFailedSetUpKeepsItsWritesOffOnEveryRoadUntilASearchReadsIt)
{
    const char* escritas[] = {"SBSelecionar", "SBAlterarCliente", "SBExcluir", "SBCupom"};
    const char* entradas[] = {"MenuAlterarCliente", "MenuExcluir"};
    const auto ligadas = [&](TFPesqV& t, bool on) {
        for (const char* n : escritas) EXPECT_EQ(t.findChild<QToolButton*>(n)->isEnabled(), on) << n;
        for (const char* n : entradas) EXPECT_EQ(t.findChild<QAction*>(n)->isEnabled(), on) << n;
    };
    trocaPreparar(true);
    // The own-sales restriction of the opening's search refused: nothing
    // listed, the writes off; the search run again brings them back.
    Sessao.UsuarioVendedor = "5";
    db.on("VENDASPROPRIA").error("Timeout expired").once();
    TFPesqV& t = abrir();
    ASSERT_TRUE(t.isVisible());
    EXPECT_EQ(t.IBQSaida->rowCount(), 0);
    ligadas(t, false);
    t.SBPesquisar->click();
    ASSERT_EQ(t.IBQSaida->rowCount(), 2);
    ligadas(t, true);

    for (const LeituraFalha& falha : LeituraFalhas) {
        SCOPED_TRACE(falha.nome);
        // Opened again with its switches unread: the sales of the last
        // opening are still listed.
        tecla(Qt::Key_F8);
        ASSERT_FALSE(t.isVisible());
        falha.armar(db, "FROM PARAMPROG WHERE EMPCODIGO=@EMP", kChaves);
        operador.clear();
        reabrir();
        ASSERT_TRUE(t.isVisible());
        ASSERT_EQ(t.IBQSaida->rowCount(), 2);
        ligadas(t, false);
        db.clearCalls();
        operador.clear();
        t.cxGrid1->tabela()->setFocus();
        for (int k : {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3}) tecla(k);
        for (const char* n : entradas) t.findChild<QAction*>(n)->trigger();
        for (const char* n : escritas) t.findChild<QToolButton*>(n)->click();
        EXPECT_TRUE(db.callsWith("USUARIO_CONTVEND").empty());
        EXPECT_TRUE(db.callsTo("VENDA_ALTERAR").empty());
        EXPECT_TRUE(db.callsTo("CAIXA_RECEB_ALTPARC_VALIDAR").empty());
        EXPECT_TRUE(db.callsWith("CAIXA_RECEB_INICIO_VENDA_JSON").empty());
        EXPECT_TRUE(operador.dialogs().empty());
        EXPECT_FALSE(PesqV.PesqVSelecionou);
        // Each key is told why it did nothing.
        ASSERT_EQ(operador.messages().size(), 3u) << operador.texts().join('|').toStdString();
        EXPECT_TRUE(operador.last().contains(QString::fromUtf8("fica desligado"))) << operador.last().toStdString();

        // The search reads the switches again and the writes are back: F3 asks the right.
        t.SBPesquisar->click();
        EXPECT_EQ(db.callsWith("FROM PARAMPROG WHERE EMPCODIGO=@EMP").size(), 1u);
        ligadas(t, true);
        t.cxGrid1->tabela()->setFocus();
        tecla(Qt::Key_F3);
        EXPECT_FALSE(db.callsWith("USUARIO_CONTVEND").empty());
    }
}

namespace {

// One key's road on the real search, in a world of its own for a sweep:
// sales 15 and 16 of store 3, both of customer 20, listed as the server holds
// them (a cancelled sale leaves the list, a changed customer shows). With
// `listaLida`, the list the operator read before another workstation moved:
// that move, landing before the road's first write, is then never seen by
// the search (the sweep's moves before it land before any read).
struct MundoBusca : PesqVTela, Varredura::Execucao {
    int chave;
    explicit MundoBusca(int k, bool listaLida = false) : chave(k)
    {
        SetUp();
        // What an earlier run's dialogs answered is no part of this one.
        MultFunctReiniciar();
        PesqClieReiniciar();
        if (listaLida) return;
        const auto venda = [](int pedido) {
            return QVariantMap{{"EMPCODIGO", 3}, {"PEDIDO", pedido}, {"CLIECODIGO", 20}, {"CLIEFAT", 20}, {"DESCCLIE", ""},
                               {"FATSN", "N"}, {"CANCELADO", "N"}, {"VENDSTAT", "S"}};
        };
        PesqVTela::servidor.tabela("SAIDA", {"EMPCODIGO", "PEDIDO", "CLIECODIGO", "CLIEFAT", "DESCCLIE", "FATSN", "CANCELADO", "VENDSTAT"}, "",
                                   {venda(15), venda(16)});
        PesqVTela::db.proc("SP_PESQUISAS_CADASTROS").reply([this](const FakeCall&) {
            static const std::map<int, const char*> nomes{{20, "JOSÉ D'ÁVILA"}, {11, "ANA"}, {12, "BETO"}};
            FakeAnswer a;
            a.columns = kVendas;
            const ServidorModelo::Tabelas t = PesqVTela::servidor.estado();
            for (const QVariantMap& l : t.at("SAIDA").linhas) {
                if (l["CANCELADO"] != "N") continue;
                const int cliente = l["CLIECODIGO"].toInt();
                QVariantList linha = VendaLinha(l["PEDIDO"].toInt(), nomes.at(cliente), l["FATSN"].toByteArray().constData());
                linha[kVendas.indexOf("CLIECODIGO")] = cliente;
                a.rows.push_back(linha);
            }
            return a;
        });
    }
    ~MundoBusca() override { TearDown(); }
    void TestBody() override {}
    FakeDatabase& db() override { return PesqVTela::db; }
    ServidorModelo& servidor() override { return PesqVTela::servidor; }
    ScriptedResponder& operador() override { return PesqVTela::operador; }
    void percorrer() override
    {
        abrir();
        tecla(chave);
    }
    // The key again on the search still open.
    void deNovo()
    {
        f->activateWindow();
        tecla(chave);
    }
    // The program started again: the search opened fresh, nothing pressed.
    void abrirDeNovo()
    {
        f.reset();
        PesqVReiniciar();
        PesqClieReiniciar();
        MultFunctReiniciar();
        abrir();
    }
    // The operator walks the list with the arrows to `pedido`: false when it is not listed.
    bool irPara(qint64 pedido)
    {
        f->activateWindow();
        for (const Qt::Key k : {Qt::Key_Up, Qt::Key_Down})
            for (int i = 0; i < 3 && f->pedidoAtual() != pedido; ++i) QTest::keyClick(f->cxGrid1->tabela(), k);
        return f->pedidoAtual() == pedido;
    }
    // The key on `pedido`, if the search still lists it.
    void naVenda(qint64 pedido)
    {
        if (irPara(pedido)) tecla(chave);
    }
};

// "Alterar Cliente": F2, the customer search answered with customer 11, the change.
struct MundoTrocaCliente : MundoBusca {
    explicit MundoTrocaCliente(bool listaLida = false) : MundoBusca(Qt::Key_F2, listaLida) { trocaPreparar(true); }
    // The customer the search answers.
    void clienteEscolher(int codigo)
    {
        operador().onModal("TFPesqClie", [codigo](QDialog&) {
            PesqClie.PesqClieSelecionou = true;
            PesqClie.PesqClieCodigo = codigo;
            PesqClie.PesqClieNome = "ANA";
            return int(QDialog::Accepted);
        });
    }
    void reiniciar()
    {
        const QVariantMap venda = servidor().estado().at("SAIDA").linhas.at(0);
        if (venda.value("CLIECODIGO").toInt() == 11 && !Db::HaPendente(Db::VendaRegistro(Sessao.EmpresaCodigo, venda.value("PEDIDO").toLongLong()))) return;
        Db::DiarioAcertar();
        abrirDeNovo();
        tecla(Qt::Key_F2);
    }
};

// Another workstation invoices or cancels the sale while the customer search
// is open (before the change's write), or after any of its outcomes: no
// invoiced or cancelled sale gets a new customer, and the operator is told.
TEST(VarreduraPesqV, AlterarClienteNuncaTrocaOClienteDeUmaVendaFaturadaEmOutraEstacao)
{
    Varredura v{QStringLiteral("alterar cliente da venda"), [] { return std::make_unique<MundoTrocaCliente>(true); }};
    for (const char* leitura : {"SP_PESQUISAS_CADASTROS", "CAIXA_RECEB_ALTPARC_VALIDAR"}) v.leitura(QLatin1String(leitura));
    v.proximo(QStringLiteral("F2 de novo"), [](Varredura::Execucao& e) { static_cast<MundoTrocaCliente&>(e).deNovo(); });
    // The operator who saw the sale take the new customer has nothing left to
    // do. Otherwise the program stopped with the search open: it goes without
    // its close handlers, the start settles the journal, the search is opened again and F2.
    v.reinicio(QStringLiteral("busca destruída e aberta de novo, F2"), [](Varredura::Execucao& e) { static_cast<MundoTrocaCliente&>(e).reiniciar(); });
    for (const char* coluna : {"FATSN", "CANCELADO"})
        v.outraEstacao(
            QStringLiteral("venda %1 em outra estação").arg(QLatin1String(coluna) == u"FATSN" ? "faturada" : "cancelada"),
            [coluna](ServidorModelo::Tabelas& t, const FakeCall&) { t["SAIDA"].alterar([](const QVariantMap&) { return true; }, {{coluna, "S"}}); },
            [](Varredura::Execucao& e, int antes) -> QString {
                const QVariantMap venda = e.servidor().estado().at("SAIDA").linhas.at(0);
                if (antes == 0 && venda.value("CLIECODIGO").toInt() != 20) return QStringLiteral("o cliente de uma venda faturada ou cancelada foi trocado");
                return {};
            });
    v.soComOutraEstacao();
    const Varredura::Relatorio r = v.rodar();
    // VENDA_ALTERAR before the change, and the change.
    EXPECT_EQ(r.escritas, 2) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
    std::cout << "varredura do alterar cliente com outra estação: " << r.escritas << " escritas, " << r.execucoes << " execuções, " << r.quebras.size() << " quebras\n";
}

// F3's cancel: sale 15 of store 3, the right granted, the reason typed in the actions dialog.
struct MundoCancelamento : MundoBusca {
    bool vistoCancelada = false;   // the dialog closed on the cancel when the program stopped
    QList<int> documentos;         // the sale of each cancellation document previewed
    // `documento`: the company prints the cancellation document (IMPEXCVENDSN 'S').
    explicit MundoCancelamento(bool documento = false) : MundoBusca(Qt::Key_F3)
    {
        PesqVTela::db.on("Select EXCLUIR from USUARIO_CONTVEND where USUCOD=7 AND USUACESSA='S' and TIPSAID=4").row({"EXCLUIR"}, {"S"});
        PesqVTela::servidor.linhas("Select PEDIDO From SAIDA Where", "SAIDA", {"PEDIDO"}, [](const QVariantMap& l, const FakeCall& c) {
            static const QRegularExpression onde(QStringLiteral("PEDIDO=(\\d+) AND EMPCODIGO=(\\d+)"));
            const auto m = onde.match(c.sql);
            return l["PEDIDO"].toInt() == m.captured(1).toInt() && l["EMPCODIGO"].toInt() == m.captured(2).toInt() && l["CANCELADO"] == "N";
        });
        PesqVTela::db.proc("VENDA_ALTERAR").outputs({{"CHE", "S"}, {"MEN", ""}});
        PesqVTela::db.on("SELECT IMPEXCVENDSN FROM PARAMPROG").row({"IMPEXCVENDSN"}, {"N"});
        PesqVTela::db.proc("VENDA_DELETE").outputs({{"CHE", "N"}, {"RES", ""}});
        PesqVTela::servidor.escrita("VENDA_DELETE", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            t["SAIDA"].alterar(
                [&c](const QVariantMap& l) {
                    return l["PEDIDO"].toLongLong() == c.input("COD").toLongLong() && l["EMPCODIGO"].toInt() == c.input("EMP").toInt();
                },
                {{"CANCELADO", "S"}});
        });
        PesqVTela::operador.onModal("TFMultFunct", [](QDialog& d) {
            d.show();
            d.findChild<QPlainTextEdit*>("Memo1")->setPlainText("Cliente desistiu");
            d.findChild<QPushButton*>("SBSalvar")->click();
            if (d.isVisible()) d.findChild<QPushButton*>("BBCancelar")->click();
            return d.result();
        });
        PesqVTela::operador.answer(true);
        if (!documento) return;
        const QString doc = QStringLiteral("From SAIDA\nleft join CLIENTE");
        PesqVTela::db.on("SELECT IMPEXCVENDSN FROM PARAMPROG").row({"IMPEXCVENDSN"}, {"S"});
        PesqVTela::db.on(doc).rows({"PEDIDO"}, {});
        PesqVTela::db.on("FROM EMPRESA WHERE EMPCODIGO=").rows({"EMPFANTASIA"}, {});
        PesqVTela::operador.onModal("QPrintPreviewDialog", [this, doc](QDialog&) {
            documentos << PesqVTela::db.callsWith(doc).back().binds.value(1).toInt();
            return 0;
        });
    }
    // The program's start, which shows the cancellation documents a stopped program owed, and the search opened.
    void partirEAbrir()
    {
        CancelamentosDevidosImprimir(Sessao.EmpresaCodigo);
        abrirDeNovo();
    }
};

// The program stopped between the sale's mark and its cancel, or after it,
// the search opened fresh: the operator presses F3 again unless the dialog
// showed the sale cancelled or the start told it. The sale is cancelled once,
// or the operator is told why not; where the company prints the cancellation
// document, the start shows the one a stopped program owed, and no sale's is
// shown twice nor missed.
TEST(VarreduraPesqV, OCancelamentoParadoEntreDuasEscritasNaoSeDobraNemSePerde)
{
    for (const bool documento : {false, true}) {
        SCOPED_TRACE(documento ? "com o documento do cancelamento" : "sem documento");
        Varredura v{QStringLiteral("cancelamento da venda na busca, programa parado"),
                    [documento] { return std::make_unique<MundoCancelamento>(documento); }};
        v.leitura(QStringLiteral("SP_PESQUISAS_CADASTROS"));
        // Where the company prints it, each sale the server holds cancelled
        // had its document previewed once, by the stopped program or after it.
        v.condicao([documento](Varredura::Execucao& e) -> QString {
            QList<int> canceladas;
            const ServidorModelo::Tabelas t = e.servidor().estado();
            for (const QVariantMap& l : t.at("SAIDA").linhas)
                if (documento && l["CANCELADO"] == "S") canceladas << l["PEDIDO"].toInt();
            QList<int> vistos = static_cast<MundoCancelamento&>(e).documentos;
            std::sort(canceladas.begin(), canceladas.end());
            std::sort(vistos.begin(), vistos.end());
            if (vistos == canceladas) return {};
            QStringList a, b;
            for (const int n : vistos) a << QString::number(n);
            for (const int n : canceladas) b << QString::number(n);
            return QString::fromUtf8("documentos de cancelamento das vendas [%1], vendas canceladas [%2]").arg(a.join(','), b.join(','));
        });
        VarreduraParada p{v, PassosDevidos::Acolher};
        p.vistoNaParada([](Varredura::Execucao& e) { static_cast<MundoCancelamento&>(e).vistoCancelada = MultFunct.MultFunctConfirmado; });
        p.reabertura([](Varredura::Execucao& e) { static_cast<MundoCancelamento&>(e).partirEAbrir(); });
        p.proximo(QStringLiteral("F3 de novo"), [](Varredura::Execucao& e) {
            auto& m = static_cast<MundoCancelamento&>(e);
            if (!m.vistoCancelada && !VarreduraParada::ditoGravado(m.operador(), QStringLiteral("O cancelamento da venda"))) m.naVenda(15);
        });
        // The next day the customer's other sale is cancelled too, with the same
        // reason: a cancel of its own, never taken for the first.
        p.depois(QStringLiteral("outra venda do mesmo cliente cancelada no dia seguinte"), [](Varredura::Execucao& e) {
            const DiaSeguinte dia;
            auto& m = static_cast<MundoCancelamento&>(e);
            m.partirEAbrir();
            m.naVenda(16);
        });
        const Varredura::Relatorio r = p.rodar();
        // The sale's mark for the change, and the cancel.
        EXPECT_EQ(r.escritas, 2) << r.escritasVistas.join('\n').toStdString();
        EXPECT_TRUE(r.quebras.empty()) << r.tabela();
    }
}

// The program stopped between the sale's mark and the change, or after it,
// the search opened fresh: the operator presses F2 again unless the start
// told the change written; or, later, gives the sale another customer, a
// change of its own. The sale ends with the customer last given, told
// otherwise, and no change stands for another.
TEST(VarreduraPesqV, AlterarClienteParadoEntreDuasEscritasNaoSePerdeNemTomaOutraTroca)
{
    Varredura v{QStringLiteral("alterar cliente da venda, programa parado"), [] { return std::make_unique<MundoTrocaCliente>(); }};
    for (const char* leitura : {"SP_PESQUISAS_CADASTROS", "CAIXA_RECEB_ALTPARC_VALIDAR"}) v.leitura(QLatin1String(leitura));
    VarreduraParada p{v, PassosDevidos::Acolher};
    p.reabertura([](Varredura::Execucao& e) { static_cast<MundoTrocaCliente&>(e).abrirDeNovo(); });
    const auto deNovo = [](MundoTrocaCliente& m) {
        if (!VarreduraParada::ditoGravado(m.operador(), QStringLiteral("A troca do cliente da venda"))) m.naVenda(15);
    };
    p.proximo(QStringLiteral("F2 de novo"), [deNovo](Varredura::Execucao& e) { deNovo(static_cast<MundoTrocaCliente&>(e)); });
    p.proximo(QStringLiteral("F2 de novo, e depois outro cliente"), [deNovo](Varredura::Execucao& e) {
        auto& m = static_cast<MundoTrocaCliente&>(e);
        deNovo(m);
        m.clienteEscolher(12);
        m.naVenda(15);
    });
    // Later, on the search opened again: the same sale's customer changed
    // again the next day, or the customer's other sale given the same new
    // customer that day; each a change of its own, never taken for the first.
    p.depois(QStringLiteral("o cliente da mesma venda trocado de novo no dia seguinte"), [](Varredura::Execucao& e) {
        const DiaSeguinte dia;
        auto& m = static_cast<MundoTrocaCliente&>(e);
        m.abrirDeNovo();
        m.clienteEscolher(12);
        m.naVenda(15);
    });
    p.depois(QStringLiteral("a outra venda do mesmo cliente trocada para o mesmo cliente mais tarde"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoTrocaCliente&>(e);
        m.abrirDeNovo();
        m.clienteEscolher(11);
        m.naVenda(16);
    });
    const Varredura::Relatorio r = p.rodar();
    EXPECT_EQ(r.escritas, 2) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

} // namespace

// The settlement's road swept with each form of payment, the undo and a bank
// movement changed.
#include "VarreduraBaixa.h"
#include "VarreduraBaixaParada.h"
#include "core/PassosDevidos.h"
#include "platform/db/Gravacao.h"
#include "tests/support/VarreduraParada.h"

#include <QDateTime>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <iostream>
#include <string_view>

namespace {

TEST(VarreduraBaixa, ABaixaComCartaoEDinheiroComTrocoTerminaComoAEstradaRetaOuOOperadorSabe)
{
    const Varredura::Relatorio r = VarreduraBaixaMontar(QString::fromUtf8("baixa com cartão e dinheiro com troco"), false).rodar();
    // The marks, the batch, the card, the cash with its change, the finish.
    EXPECT_EQ(r.escritas, 5) << r.escritasVistas.join('\n').toStdString();
    EXPECT_EQ(r.escritasVistas.value(4), "SP_TITULO_REC_BLOCO_FIM") << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

// The same batch paid, then cancelled with F11: the undo takes the batch, its
// payment and change back, and the server ends as it started.
TEST(VarreduraBaixa, ABaixaDesfeitaTerminaComoAEstradaRetaOuOOperadorSabe)
{
    const Varredura::Relatorio r = VarreduraBaixaMontar(QStringLiteral("baixa paga e desfeita"), true).rodar();
    EXPECT_EQ(r.escritas, 5) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.escritasVistas.value(4).contains("delete from TIT_REC_BAIXA_SIMULADA")) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

// The program stopped between any two writes of a settlement's road; the
// form opened fresh takes up what the stopped one left (a batch left open is
// undone and said so; a finished one's payout is done). The operator goes on
// from the open form unless the stopped one showed the settlement ended.
// Nothing settled or paid out twice, nothing owed left. Then the customer's
// other instalment is settled the next day the same way: a new batch of its
// own, never the stopped one's outcome, settled whatever the start told.
void BaixaParadaVarrer(Varredura v, int escritas)
{
    v.avisoAceito(QStringLiteral("e foi desfeita"));
    v.condicao([](Varredura::Execucao& e) { return static_cast<MundoBaixa&>(e).depoisNaoFeito; });
    VarreduraParada p{v, PassosDevidos::Acolher};
    p.vistoNaParada([](Varredura::Execucao& e) {
        auto& m = static_cast<MundoBaixa&>(e);
        m.vistaConcluida = m.f && (m.f->isVisible() ? m.concluida() : m.desistir || m.f->result() == QDialog::Accepted);
    });
    p.reabertura([](Varredura::Execucao& e) {
        auto& m = static_cast<MundoBaixa&>(e);
        m.f.reset();
        m.modulosReiniciar();
        m.abrir();
    });
    // The referrer's payout, owed once the finish committed.
    p.devida(QStringLiteral("SP_COMISSAO_INICADOR_BAIXA_JSON"));
    p.proximo(QStringLiteral("a baixa feita de novo na tela aberta"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoBaixa&>(e);
        if (m.vistaConcluida || !m.f->isVisible() || m.concluida()) return;
        if (m.marcar()) m.pagar();
    });
    p.depois(QStringLiteral("a outra parcela do cliente baixada no dia seguinte"),
             [](Varredura::Execucao& e) { VarreduraBaixaOutraParcela(static_cast<MundoBaixa&>(e)); });
    const Varredura::Relatorio r = p.rodar();
    EXPECT_EQ(r.escritas, escritas) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
    std::cout << "baixa, programa parado: " << r.escritas << " escritas, " << r.execucoes << " execuções, " << r.quebras.size() << " quebras\n";
}

// Paid by card and cash and finished, or paid and undone with F11.
TEST(VarreduraBaixa, ABaixaParadaEntreDuasEscritasERetomadaNaAberturaSeguinte)
{
    for (const bool desistir : {false, true}) {
        SCOPED_TRACE(desistir ? "desfeita" : "finalizada");
        BaixaParadaVarrer(VarreduraBaixaMontar(desistir ? QStringLiteral("baixa paga e desfeita, programa parado")
                                                        : QStringLiteral("baixa com cartão e dinheiro, programa parado"),
                                               desistir),
                          5);
    }
}

// Paid by "Banco": movement 321 of 80, changed to 95 by "Banco" again, and
// the finish; the movement and the row that holds it go together. The
// removal of movements no row holds, lost or refused, stops the finish only
// while one is left (read back), and says so.
TEST(VarreduraBaixa, ABaixaComMovimentoBancarioEASuaAlteracaoTerminaComoAEstradaRetaOuOOperadorSabe)
{
    const Varredura::Relatorio r = VarreduraBaixaMontar(QString::fromUtf8("baixa com movimento bancário alterado"), false, true).rodar();
    // The marks, the batch, the movement and its row, the change and its row, the removal of movements no row holds, the finish.
    EXPECT_EQ(r.escritas, 8) << r.escritasVistas.join('\n').toStdString();
    EXPECT_EQ(r.escritasVistas.value(4), "SP_CAIXA_BANC") << r.escritasVistas.join('\n').toStdString();
    EXPECT_EQ(r.escritasVistas.last(), "SP_TITULO_REC_BLOCO_FIM") << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

// Paid with one cheque of 95 (the register off), and the finish.
TEST(VarreduraBaixa, ABaixaComChequeTerminaComoAEstradaRetaOuOOperadorSabe)
{
    const Varredura::Relatorio r = VarreduraBaixaMontar(QStringLiteral("baixa com cheque"), false, false, true).rodar();
    // The marks, the batch, the cheque's row, the finish.
    EXPECT_EQ(r.escritas, 4) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.escritasVistas.value(2).startsWith("INSERT INTO RECEB_TIT_PAGAMENTO")) << r.escritasVistas.join('\n').toStdString();
    EXPECT_EQ(r.escritasVistas.last(), "SP_TITULO_REC_BLOCO_FIM") << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

// The batch's 95 in one row of each form that holds nothing else: the
// customer's credit (F5) and a deposit typed in the entry dialog (F7 with the
// bank movement off); then the finish.
TEST(VarreduraBaixa, ABaixaComCreditoOuDepositoTerminaComoAEstradaRetaOuOOperadorSabe)
{
    for (const char* forma : {"credito", "deposito"}) {
        SCOPED_TRACE(forma);
        const Varredura::Relatorio r =
            VarreduraBaixaMontar(QStringLiteral("baixa com ") + QLatin1String(forma), false, false, false, QLatin1String(forma)).rodar();
        // The marks, the batch, the row, the finish.
        EXPECT_EQ(r.escritas, 4) << r.escritasVistas.join('\n').toStdString();
        EXPECT_TRUE(r.escritasVistas.value(2).startsWith("INSERT INTO RECEB_TIT_PAGAMENTO")) << r.escritasVistas.join('\n').toStdString();
        EXPECT_EQ(r.escritasVistas.last(), "SP_TITULO_REC_BLOCO_FIM") << r.escritasVistas.join('\n').toStdString();
        EXPECT_TRUE(r.quebras.empty()) << r.tabela();
    }
}

// The roads of the other forms stopped the same way: a bank movement of 80
// changed to 95, and the batch's 95 in one cheque (the register off), the
// customer's credit or a typed deposit; each then finished.
TEST(VarreduraBaixa, ABaixaComMovimentoBancarioParadaEntreDuasEscritasERetomadaNaAberturaSeguinte)
{
    BaixaParadaVarrer(VarreduraBaixaMontar(QString::fromUtf8("baixa com movimento bancário alterado, programa parado"), false, true), 8);
}

TEST(VarreduraBaixa, ABaixaComChequeCreditoOuDepositoParadaEntreDuasEscritasERetomadaNaAberturaSeguinte)
{
    for (const char* forma : {"cheque", "credito", "deposito"}) {
        SCOPED_TRACE(forma);
        const bool cheque = forma == std::string_view("cheque");
        BaixaParadaVarrer(VarreduraBaixaMontar(QStringLiteral("baixa com %1, programa parado").arg(QLatin1String(forma)), false, false, cheque,
                                               cheque ? QString() : QLatin1String(forma)),
                          4);
    }
}

// Customer 11's referral commission (200.00 to draw on, what a later batch draws too) pays the batch's 95:
// its payment row, the finish, and the payout the finish makes of it
// (COMISSAO_INDICACAO, numbered by the server), read back above the mark.
struct MundoComissao : MundoBaixa {
    static QString Campo(const FakeCall& c, const char* nome)
    {
        return QRegularExpression(QStringLiteral("\"%1\": ([\\d.]+)").arg(QLatin1String(nome))).match(c.sql).captured(1);
    }
    MundoComissao() : MundoBaixa(true)
    {
        banco.on("and CODIGO=376)").row({"ABILIT", "VALOR"}, {"N", ""});
        banco.on("CODIGO=319").row({"COMISSNTROC"}, {"S"});
        banco.on("TITINT IN('S')").rows({"FORMPAGTIPO"}, {{"COMISSAO"}});
        banco.on("Where FORMPAGTIPO='COMISSAO'").row({"FORMPAG", "OPFBAN", "OPFPAG"}, {10, 0, 0});
        modelo.tabela("COMISSAO_INDICACAO", {"CODCOM", "EMPCOD", "CODVEN", "USUCOD", "CODBAI", "VALOR"}, "CODCOM",
                      {{{"CODCOM", 40}, {"EMPCOD", 3}, {"CODVEN", 12}, {"USUCOD", 7}, {"CODBAI", 50}, {"VALOR", "5.00"}}});
        modelo.escrita("EXEC SP_COMISSAO_INICADOR_BAIXA_JSON", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            t["COMISSAO_INDICACAO"].inserir({{"EMPCOD", Campo(c, "emp").toLongLong()}, {"CODVEN", Campo(c, "ind").toLongLong()},
                                             {"USUCOD", Campo(c, "usu").toLongLong()}, {"CODBAI", Campo(c, "cod").toLongLong()},
                                             {"VALOR", Campo(c, "valor")}});
        });
        // The call is already held when it is answered: the payout is the highest one.
        banco.on("EXEC SP_COMISSAO_INICADOR_BAIXA_JSON").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"CODCOM"};
            a.rows = {{modelo.estado().at("COMISSAO_INDICACAO").proxima - 1}};
            return a;
        });
        modelo.maximo("select isnull(max(CODCOM),0) CODCOM from COMISSAO_INDICACAO", "COMISSAO_INDICACAO", "CODCOM", "CODCOM",
                      [](const QVariantMap& l, const FakeCall& c) {
                          if (l.value("EMPCOD").toLongLong() != c.binds.value(0).toLongLong()) return false;
                          return !c.contains("CODVEN=")
                                 || (l.value("CODVEN").toLongLong() == c.binds.value(1).toLongLong()
                                     && l.value("USUCOD").toLongLong() == c.binds.value(2).toLongLong()
                                     && l.value("CODCOM").toLongLong() > c.binds.value(3).toLongLong());
                      });
        // What the customer has left to draw: 100 less what was paid out to them.
        banco.on("FN_COMISS_INDICADOR_SALDO").reply([this](const FakeCall&) {
            Money saldo(200);
            const ServidorModelo::Tabelas t = modelo.estado();
            for (const QVariantMap& l : t.at("COMISSAO_INDICACAO").linhas)
                if (l.value("CODVEN").toLongLong() == 11) saldo -= Money::fromString(l.value("VALOR").toString());
            FakeAnswer a;
            a.columns = QStringList{"SALDO"};
            a.rows = {{QVariant::fromValue(saldo)}};
            return a;
        });
    }
    void pagar() override
    {
        if (f->BBComissao->isVisible()) f->BBComissao->click();
        tecla(Qt::Key_F10);
    }
};

TEST(VarreduraBaixa, ABaixaComComissaoDoIndicadorTerminaComoAEstradaRetaOuOOperadorSabe)
{
    Varredura v{QString::fromUtf8("baixa com comissão do indicador"), [] { return std::make_unique<MundoComissao>(); }};
    VarreduraBaixaPassos(v, false, false, false, {});
    // The commission again while the list shows no row of it, then F10.
    VarreduraBaixaFormaDeNovo(v, QString::fromUtf8("Comissão de novo e F10"), [](MundoBaixa& m) {
        if (m.f->BBComissao->isVisible()) m.f->BBComissao->click();
    });
    const Varredura::Relatorio r = v.rodar();
    // The marks, the batch, the commission's row, the finish, the payout.
    EXPECT_EQ(r.escritas, 5) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.escritasVistas.value(2).startsWith("DECLARE @EMP INT=3,@COD INT=55,@FOR INT=10")) << r.escritasVistas.join('\n').toStdString();
    EXPECT_EQ(r.escritasVistas.value(3), "SP_TITULO_REC_BLOCO_FIM") << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.escritasVistas.value(4).contains("SP_COMISSAO_INICADOR_BAIXA_JSON")) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

// The commission's payout, owed from the finish on, made at the next opening
// when the program stopped before it: stopped with it journalled and its
// batch not sent (the start finds it not written), it is paid there; stopped
// after it was written, answered or not, it is never paid again.
TEST(VarreduraBaixa, ABaixaComComissaoParadaEntreDuasEscritasPagaOIndicadorUmaVez)
{
    Varredura v{QString::fromUtf8("baixa com comissão do indicador, programa parado"), [] { return std::make_unique<MundoComissao>(); }};
    VarreduraBaixaPassos(v, false, false, false, {});
    BaixaParadaVarrer(v, 5);
}

// The payout's step keeps when its token was made. The program stopped in
// the payout's batch (committed, its answer never seen), and the settlement
// was not opened on this workstation again until the server had removed that
// token with the old ones: nothing can tell the payout any more, so it is
// never sent again: told once, naming the settlement, and dropped. A token
// the server still keeps is asked, found written, and nothing is sent either.
TEST(VarreduraBaixa, OPagamentoDaComissaoMaisVelhoQueOSeuTokenEDitoUmaVezENuncaPagoDeNovo)
{
    const QString kComissao = QStringLiteral("SP_COMISSAO_INICADOR_BAIXA_JSON");
    for (const bool velho : {false, true}) {
        SCOPED_TRACE(velho ? "token removido pelo servidor" : "token ainda no servidor");
        QTemporaryDir pasta;
        Db::DiarioAbrir(pasta.filePath("Pendencias.json"));
        {
            MundoComissao m;
            const QString passos = PassosDevidos::Arquivo();
            // The steps as a program killed in the payout's batch leaves them.
            QByteArray parado;
            m.banco.intercept([&](const FakeCall& c, FakeAnswer&) {
                QFile f(passos);
                if (c.contains(kComissao) && f.open(QIODevice::ReadOnly)) parado = f.readAll();
            });
            ASSERT_TRUE(m.pagamentoAbrir());
            m.pagar();
            m.banco.intercept({});
            ASSERT_EQ(m.banco.committed(kComissao), 1);
            m.f.reset();
            {
                QFile f(passos);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(parado) == parado.size());
            }
            const std::vector<PassosDevidos::Passo> devidos = PassosDevidos::Listar("baixa");
            ASSERT_EQ(devidos.size(), 1u);
            const QString token = devidos.front().dados.value("COMISSAOTOKEN").toString();
            ASSERT_EQ(m.banco.tokenSituacao(token), "G");
            if (velho) {
                PassosDevidos::Passo p = devidos.front();
                PassosDevidos::TokenAnotar(p.dados, "COMISSAOTOKEN", token, QDateTime::currentDateTime().addDays(-Db::kGravacaoDias));
                PassosDevidos::Guardar(p);
                m.banco.tokensExpurgar();
            }
            const size_t conferencias = m.banco.callsWith("/*conferencia*/").size();
            m.reabrir();
            const QString dito = m.op.texts().join('\n');
            EXPECT_EQ(m.banco.committed(kComissao), 1) << "the payout, once: " << dito.toStdString();
            EXPECT_EQ(m.modelo.estado().at("COMISSAO_INDICACAO").linhas.size(), 2u);
            EXPECT_EQ(dito.count(QString::fromUtf8("confira no servidor o saldo de comissão do cliente antes de repetir")), velho ? 1 : 0)
                << dito.toStdString();
            if (velho) {
                EXPECT_TRUE(dito.contains(QString::fromUtf8("O pagamento da comissão do indicador (R$ 95,00) da baixa 55, enviado(a) em ")))
                    << dito.toStdString();
                EXPECT_EQ(m.banco.callsWith("/*conferencia*/").size(), conferencias) << "a token the server may have removed is never asked";
            }
            EXPECT_TRUE(PassosDevidos::Listar("baixa").empty());

            // Opened once more: nothing owed, nothing told again.
            m.f.reset();
            m.op.clear();
            m.abrir();
            EXPECT_FALSE(m.op.texts().join('\n').contains(QString::fromUtf8("comissão do indicador"))) << m.op.texts().join('\n').toStdString();
            EXPECT_EQ(m.banco.committed(kComissao), 1);
        }
        Db::DiarioFechar();
    }
}

// The batch's 95 in one cheque on the cheque register (LANC_CHEQ, numbered by
// the register): the cheque stored, its fiscal note, the batch's cheque
// payment made from the cheques it holds, and the finish.
struct MundoChequeRegistrado : MundoBaixa {
    static QString Trecho(const FakeCall& c, const QString& padrao) { return QRegularExpression(padrao).match(c.sql).captured(1); }
    // The conditions a register read names, against a stored cheque.
    static bool Onde(const QVariantMap& l, const FakeCall& c)
    {
        for (const char* coluna : {"EMPCODIGO", "RECEBCHEQ", "LANCHEQBANCO", "LANCHEQAGENCIA", "LANCHEQCONTA", "LANCHEQNUMCHEQ"}) {
            const QString v = Trecho(c, QStringLiteral(R"(\b%1='?([^' ]*)'?)").arg(QLatin1String(coluna)));
            if (c.contains(QLatin1String(coluna) + QLatin1Char('=')) && l.value(QLatin1String(coluna)).toString() != v) return false;
        }
        const QString acima = Trecho(c, QStringLiteral(R"(LANCCHEQ > (\d+))"));
        return acima.isEmpty() || l.value("LANCCHEQ").toLongLong() > acima.toLongLong();
    }
    MundoChequeRegistrado() : MundoBaixa(false, true)
    {
        CadCheqReiniciar();
        banco.on("and CODIGO=190)").row({"ABILIT", "VALOR"}, {"S", ""});
        banco.on("Select BANCO from BANCO WHERE BANCO=341").row({"BANCO"}, {341});
        banco.on("Select CLIENOME From CLIENTE Where CLIECODIGO=11").row({"CLIENOME"}, {"JOSE SILVA"});
        modelo.tabela("LANC_CHEQ",
                      {"LANCCHEQ", "EMPCODIGO", "RECEBCHEQ", "LANCHEQBANCO", "LANCHEQAGENCIA", "LANCHEQCONTA", "LANCHEQNUMCHEQ", "LANCHEQVALOR",
                       "LANCHEQTIPCHEQ", "FORPAG", "CODNFE"},
                      "LANCCHEQ",
                      {{{"LANCCHEQ", 899}, {"EMPCODIGO", 3}, {"RECEBCHEQ", 54}, {"LANCHEQBANCO", 1}, {"LANCHEQAGENCIA", "1"}, {"LANCHEQCONTA", "1"},
                        {"LANCHEQNUMCHEQ", 1}, {"LANCHEQVALOR", "10.00"}, {"LANCHEQTIPCHEQ", "A"}, {"FORPAG", 8}, {"CODNFE", QVariant()}}});
        modelo.escrita("SP_CADASTRO_CHEQUES_CAIXA",
                       [](ServidorModelo::Tabelas& t, const FakeCall& c) { t["LANC_CHEQ"].inserir(baixa_servidor::ChequeRegistrado(c)); });
        // The call is already held when it is answered: the cheque is the highest one.
        banco.proc("SP_CADASTRO_CHEQUES_CAIXA").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.outputs = {{"LANCCHEQ", modelo.estado().at("LANC_CHEQ").proxima - 1}, {"CHE", "S"}, {"RES", ""}};
            return a;
        });
        modelo.escrita("UPDATE LANC_CHEQ SET CODNFE=", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const QString nota = Trecho(c, R"(CODNFE=(\w+))");
            t["LANC_CHEQ"].alterar([&](const QVariantMap& l) { return l.value("LANCCHEQ").toString() == Trecho(c, R"(LANCCHEQ=(\d+))"); },
                                   {{"CODNFE", nota == u"null" ? QVariant() : QVariant(nota.toLongLong())}});
        });
        // The batch's cheque payment is the sum of the cheques it holds (all at sight here).
        modelo.escrita("SELECT @VALA=SUM(LANCHEQVALOR) FROM LANC_CHEQ", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const qint64 emp = Trecho(c, R"(SELECT @EMP=(\d+))").toLongLong(), baixa = Trecho(c, R"(@RECB=(\d+))").toLongLong();
            Money soma;
            const auto daBaixa = [&](const QVariantMap& l) { return l.value("EMPCODIGO").toLongLong() == emp && l.value("RECEBCHEQ").toLongLong() == baixa; };
            // The cheques at sight take the batch's form (those the statement names by their form only).
            const QString so = Trecho(c, R"(LANCHEQTIPCHEQ='A' AND FORPAG=(\d+))");
            t["LANC_CHEQ"].alterar([&](const QVariantMap& l) { return daBaixa(l) && (so.isEmpty() || l.value("FORPAG").toString() == so); },
                                   {{"FORPAG", 8}});
            for (const QVariantMap& l : t["LANC_CHEQ"].linhas)
                if (daBaixa(l)) soma += Money::fromString(l.value("LANCHEQVALOR").toString());
            if (soma <= Money()) return;
            ServidorModelo::Tabela& p = t["RECEB_TIT_PAGAMENTO"];
            const auto cheque = [&](const QVariantMap& l) {
                return l.value("RECEBTIT").toLongLong() == baixa && l.value("EMPCODIGO").toLongLong() == emp && l.value("FROPAG").toLongLong() == 8;
            };
            if (p.alterar(cheque, {{"VALPAR", soma.toSql()}}) > 0) return;
            qint64 parcela = 0;
            for (const QVariantMap& l : p.linhas)
                if (l.value("RECEBTIT").toLongLong() == baixa) parcela = std::max(parcela, l.value("PARCEL").toLongLong());
            p.inserir({{"RECEBTIT", baixa}, {"EMPCODIGO", emp}, {"PARCEL", parcela + 1}, {"FROPAG", 8}, {"VALPAR", soma.toSql()}, {"NRODOC", ""},
                       {"CAIBAN", 0}, {"EMPBAN", 0}, {"TITINT", "H"}, {"FORMPAGTIPO", "CHEQUE"}});
        });
        // The register's reads: the highest cheque, one of this batch's bank, agency, account and number.
        modelo.maximo("SELECT ISNULL(MAX(LANCCHEQ),0) COD FROM LANC_CHEQ WHERE", "LANC_CHEQ", "LANCCHEQ", "COD", Onde);
        // One stored cheque of the batch's key, its code under the name the read gives it.
        banco.on("SELECT TOP 1 LANCCHEQ COD,LANCHEQVALOR FROM LANC_CHEQ WHERE").reply([this](const FakeCall& c) {
            FakeAnswer a;
            a.columns = QStringList{"COD", "LANCHEQVALOR"};
            const ServidorModelo::Tabelas t = modelo.estado();
            for (const QVariantMap& l : t.at("LANC_CHEQ").linhas)
                if (Onde(l, c)) {
                    a.rows = {{l.value("LANCCHEQ"), l.value("LANCHEQVALOR")}};
                    break;
                }
            return a;
        });
        // The batch's credit rows and the cheques it holds, at sight and post-dated.
        banco.on("SALCHEQA,").reply([this](const FakeCall& c) {
            const ServidorModelo::Tabelas t = modelo.estado();
            const QString emp = Trecho(c, R"(@EMP INT=(\d+))"), baixa = Trecho(c, R"(@COD INT=(\d+))");
            Money credito, vista, prazo;
            for (const QVariantMap& l : t.at("RECEB_TIT_PAGAMENTO").linhas)
                if (l.value("RECEBTIT").toString() == baixa && l.value("TITINT") == "D") credito += Money::fromString(l.value("VALPAR").toString());
            for (const QVariantMap& l : t.at("LANC_CHEQ").linhas)
                if (l.value("EMPCODIGO").toString() == emp && l.value("RECEBCHEQ").toString() == baixa)
                    (l.value("LANCHEQTIPCHEQ") == "A" ? vista : prazo) += Money::fromString(l.value("LANCHEQVALOR").toString());
            FakeAnswer a;
            a.columns = QStringList{"SALCRED", "SALCHEQA", "SALCHEQP"};
            a.rows = {{QVariant::fromValue(credito), QVariant::fromValue(vista), QVariant::fromValue(prazo)}};
            return a;
        });
        // The finish's check of the cheque payments against the cheques.
        banco.on("TITINT='H'),0) CHEQA,").reply([this](const FakeCall& c) {
            const ServidorModelo::Tabelas t = modelo.estado();
            Money vista;
            for (const QVariantMap& l : t.at("RECEB_TIT_PAGAMENTO").linhas)
                if (l.value("RECEBTIT").toString() == Trecho(c, R"(RECEBTIT=(\d+))") && l.value("TITINT") == "H")
                    vista += Money::fromString(l.value("VALPAR").toString());
            FakeAnswer a;
            a.columns = QStringList{"CHEQA", "CHEQP"};
            a.rows = {{QVariant::fromValue(vista), QVariant::fromValue(Money())}};
            return a;
        });
        op.onModal("TFCadCheq", [this](QDialog& d) {
            auto& c = static_cast<TFCadCheq&>(d);
            d.show();
            ChequeDigitar(c, valores.total);
            if (d.isVisible()) QTest::mouseClick(c.BBCancelar, Qt::LeftButton);
            return d.result();
        });
    }
    void pagar() override
    {
        tecla(Qt::Key_F3);
        tecla(Qt::Key_F10);
    }
};

TEST(VarreduraBaixa, ABaixaComChequeCadastradoTerminaComoAEstradaRetaOuOOperadorSabe)
{
    Varredura v{QString::fromUtf8("baixa com cheque cadastrado"), [] { return std::make_unique<MundoChequeRegistrado>(); }};
    VarreduraBaixaPassos(v, false, false, false, {});
    // "Cheque" again while the list shows no cheque (it stores one, or brings the list up to date), then F10.
    VarreduraBaixaFormaDeNovo(v, QStringLiteral("Cheque (F3) de novo e F10"), [](MundoBaixa& m) { m.tecla(Qt::Key_F3); });
    const Varredura::Relatorio r = v.rodar();
    // The marks, the batch, the cheque, its note, the batch's cheque payment, the finish.
    EXPECT_EQ(r.escritas, 6) << r.escritasVistas.join('\n').toStdString();
    EXPECT_EQ(r.escritasVistas.value(2), "SP_CADASTRO_CHEQUES_CAIXA") << r.escritasVistas.join('\n').toStdString();
    EXPECT_EQ(r.escritasVistas.last(), "SP_TITULO_REC_BLOCO_FIM") << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

// The cheque on the register stopped between any two writes: the cheque, its
// note and the batch's cheque payment never twice, the finish's payout done.
TEST(VarreduraBaixa, ABaixaComChequeCadastradoParadaEntreDuasEscritasERetomadaNaAberturaSeguinte)
{
    Varredura v{QString::fromUtf8("baixa com cheque cadastrado, programa parado"), [] { return std::make_unique<MundoChequeRegistrado>(); }};
    VarreduraBaixaPassos(v, false, false, false, {});
    BaixaParadaVarrer(v, 6);
}

// A cheque stored from the settlement with its fiscal note typed, the note's
// write refused, the batch finished, the program stopped: the settlement's
// next opening sets the note on that cheque, once, without the register.
TEST(VarreduraBaixa, ANoteTheStoppedRegisterOwedIsSetWhenTheSettlementOpens)
{
    QTemporaryDir pasta;
    Db::DiarioAbrir(pasta.filePath("Pendencias.json"));
    const auto fechar = qScopeGuard([] { Db::DiarioFechar(); });
    MundoChequeRegistrado m;
    m.op.onModal("TFCadCheq", [&m](QDialog& d) {
        auto& c = static_cast<TFCadCheq&>(d);
        d.show();
        c.EditNotaFiscal->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(c.EditNotaFiscal, "4512");
        ChequeDigitar(c, m.valores.total);
        if (d.isVisible()) QTest::mouseClick(c.BBCancelar, Qt::LeftButton);
        return d.result();
    });
    m.banco.on("UPDATE LANC_CHEQ SET CODNFE").error("Lock request time out").once();
    ASSERT_TRUE(m.pagamentoAbrir());
    m.tecla(Qt::Key_F3);
    ASSERT_EQ(m.banco.callsTo("SP_CADASTRO_CHEQUES_CAIXA").size(), 1u);
    ASSERT_EQ(PassosDevidos::Listar("cheque.nota.devida").size(), 1u);
    // The batch finished with its cheque (an undone one takes its cheques with it).
    m.tecla(Qt::Key_F10);
    ASSERT_EQ(m.banco.committed("SP_TITULO_REC_BLOCO_FIM"), 1);
    for (int vez = 0; vez < 2; ++vez) {
        // Stopped, started again, the settlement opened as the operator opens it.
        m.reabrir();
        for (QTimer* t : {m.f->Timer1, m.f->Timer4})
            if (t->isActive()) TimerDisparar(t);
    }
    const std::vector<QVariantMap> cheques = m.modelo.estado().at("LANC_CHEQ").linhas;
    int notas = 0;
    for (const QVariantMap& l : cheques) notas += l.value("CODNFE").toLongLong() == 4512;
    EXPECT_EQ(notas, 1);
    EXPECT_EQ(m.banco.callsWith("UPDATE LANC_CHEQ SET CODNFE=4512").size(), 2u) << "the refused one, then the owed one once";
    EXPECT_EQ(m.banco.callsTo("SP_CADASTRO_CHEQUES_CAIXA").size(), 1u);
    EXPECT_TRUE(PassosDevidos::Listar("cheque.nota.devida").empty());
}

// Another workstation settles instalments 500 01/02 and 02/02 (its own batch
// 99) between the writes, or between a failed write and the next move.
void OutraEstacaoBaixaAsParcelas500(ServidorModelo::Tabelas& t, const FakeCall&)
{
    for (QVariantMap& p : t["PARCEL_TITREC"].linhas) {
        if (VarrCaixaCampo(p, "TITREC").toLongLong() != 500 || VarrCaixaCampo(p, "PARTITRECABFEC") != "A") continue;
        p["PARTITRECABFEC"] = "F";
        t["TIT_REC_BAIXA"].inserir({{"RECEBTIT", 99}, {"EMPCODIGO", p.value("EMPCODIGO")}, {"TITREC", 500}, {"PARCTITREC", p.value("PARCTITREC")}});
    }
}

// An instalment settled twice.
QString OutraEstacaoBaixaProibido(Varredura::Execucao& e, int)
{
    std::map<QString, int> baixas;
    const ServidorModelo::Tabelas t = e.servidor().estado();
    for (const QVariantMap& b : t.at("TIT_REC_BAIXA").linhas)
        if (const QString parcela = VarrCaixaCampo(b, "TITREC").toString() + u' ' + VarrCaixaCampo(b, "PARCTITREC").toString();
            ++baixas[parcela] > 1)
            return QStringLiteral("a parcela %1 foi baixada duas vezes").arg(parcela);
    return QString();
}

// The road swept with the other workstation's settlement from its payment
// row on (the marks and the batch start, lost and then a restart, leave a
// second simulation of the instalments: open, reported): none settled twice.
void OutraEstacaoBaixaVarrer(Varredura v, int escritas)
{
    v.trecho(2);
    // Settled before the form read them, they are not on its list: the operator is told nothing is selected.
    v.avisoAceito(QStringLiteral("Nenhuma parcela selecionada"));
    v.outraEstacao(QString::fromUtf8("outra estação baixa as parcelas 500"), OutraEstacaoBaixaAsParcelas500, OutraEstacaoBaixaProibido);
    const Varredura::Relatorio r = v.rodar();
    EXPECT_EQ(r.escritas, escritas) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
    std::cout << "baixa, outra estação: " << r.escritas << " escritas, " << r.execucoes << " execuções, " << r.quebras.size() << " quebras\n";
}

// This batch's finish never settles them a second time, and the operator is
// told. The shortest road: paid with the customer's credit.
TEST(VarreduraBaixa, OutraEstacaoQueBaixaAsMesmasParcelasEntreAsEscritasNaoAsBaixaDuasVezes)
{
    OutraEstacaoBaixaVarrer(VarreduraBaixaMontar(QString::fromUtf8("baixa com credito, outra estação"), false, false, false, QStringLiteral("credito")), 4);
}

// The batch paid, then undone with F11, while another workstation settles the
// same instalments: none is settled twice, and the operator is told.
TEST(VarreduraBaixa, OutraEstacaoQueBaixaAsMesmasParcelasAntesDoDesfazimentoNaoAsBaixaDuasVezes)
{
    Varredura v = VarreduraBaixaMontar(QStringLiteral("baixa paga e desfeita, outra estação"), true);
    // The undo road's own sweep runs the runs without another workstation.
    v.soComOutraEstacao();
    OutraEstacaoBaixaVarrer(std::move(v), 5);
}

} // namespace

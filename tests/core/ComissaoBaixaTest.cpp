// The referrer-commission payout: a refusal, a lost answer read back and an
// outcome that stays unknown are told apart, and an unknown one is read back
// before the batch's payout is sent again.
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "core/UFunctionsPreco.h"
#include "core/UServicosFabricante.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "platform/db/SqlQuery.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/ServidorModelo.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

class Impressao : public ServicosImpressao {
public:
    SqlQuery suporte, pix;
    QStringList extratos;
    SqlQuery& SuporteConsulta() override { return suporte; }
    SqlQuery& PixConsulta() override { return pix; }
    void ContaBoletoChavesLimpar() override {}
    void ExtratoIndicadorImprimir(const QString& documento) override { extratos << documento; }
};

// The payout of batch 55 of company 3 to referrer 88 by user 7, as the settlement writes it.
const QString kDocumento = QString::fromUtf8(
    "{\r\"emp\": 3,\r\"cod\": 55,\r\"ind\": 88,\r\"nome\": \"'ANA D''ÁVILA'\",\r\"auth\": \"''\",\r\"usu\": 7,\r\"tipo\": \"'T'\","
    "\r\"valor\": 12.5,\r\"pagamento\" : [\r  {\r    \"pagfor\": 4,\r    \"pagval\": 12.5\r  }\r]\r}");
const QString kPagamento = QStringLiteral("EXEC SP_COMISSAO_INICADOR_BAIXA_JSON");
const QString kLeitura = QStringLiteral("/*conferencia*/ CODCOM");

// The company's payouts as the server holds them: payout 30 of another
// referrer, and one of company 5 numbered higher; each payout the server
// committed is numbered after the highest, with the company, referrer and user
// its document names, and hands that number back. The mark (the company's
// highest) and the read-back are read from those rows.
// What every case runs on: the session's data module and printing services
// set for its time, and no outcome kept from the case before.
struct ComissaoMundo {
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    Impressao imp;
    ComissaoMundo()
    {
        Db::PendentesLimpar();
        DM1 = &dm;
        ServicosImpressaoDefinir(&imp);
    }
    ~ComissaoMundo()
    {
        ServicosImpressaoDefinir(nullptr);
        DM1 = nullptr;
    }
    ComissaoMundo(const ComissaoMundo&) = delete;
    ComissaoMundo& operator=(const ComissaoMundo&) = delete;
};

void ComissaoPagamentosModelar(FakeDatabase& db, ServidorModelo& servidor)
{
    servidor.tabela("COMISSAO_INDICACAO", {"CODCOM", "EMPCOD", "CODVEN", "USUCOD"}, "CODCOM",
                    {{{"CODCOM", 30}, {"EMPCOD", 3}, {"CODVEN", 77}, {"USUCOD", 7}}, {{"CODCOM", 29}, {"EMPCOD", 5}, {"CODVEN", 88}, {"USUCOD", 7}}});
    const auto documento = [](const FakeCall& c) {
        QString t = QRegularExpression(QStringLiteral("'((?:[^']|'')*)'")).match(c.sql).captured(1);
        return QJsonDocument::fromJson(t.replace("''", "'").toUtf8()).object();
    };
    servidor.escrita(kPagamento, [documento](ServidorModelo::Tabelas& t, const FakeCall& c) {
        const QJsonObject o = documento(c);
        t["COMISSAO_INDICACAO"].inserir({{"EMPCOD", o["emp"].toInt()}, {"CODVEN", o["ind"].toInt()}, {"USUCOD", o["usu"].toInt()}});
    });
    servidor.maximo("select isnull(max(CODCOM),0) CODCOM from COMISSAO_INDICACAO", "COMISSAO_INDICACAO", "CODCOM", "CODCOM",
                    [](const QVariantMap& l, const FakeCall& c) { return l["EMPCOD"] == c.binds.value(0); });
    db.on(kPagamento).reply([&servidor](const FakeCall&) {
        FakeAnswer a;
        a.columns = QStringList{"CODCOM"};
        // The server holds this call already: its row is the last one numbered.
        a.rows.push_back({servidor.estado()["COMISSAO_INDICACAO"].proxima - 1});
        return a;
    });
}

} // namespace

TEST(ComissaoBaixa, EveryLostAnswerCaseIsToldApartAndPaidOnce)
{
    for (const PerdaCaso& c : PerdaTabela()) {
        if (c.seguinte != PerdaSeguinte::MesmoDialogo) continue;   // no dialog of its own: the next call is the next move
        SCOPED_TRACE(PerdaCasoNome(c));
        ComissaoMundo mundo;
        FakeDatabase& db = mundo.db;
        Impressao& imp = mundo.imp;
        ServidorModelo servidor(db);
        ComissaoPagamentosModelar(db, servidor);
        c.armar(db, db.on(kPagamento).row({"CODCOM"}, {31}), kLeitura);

        const ComissaoBaixaResultado r = ComissaoIndicadorBaixaGravar(kDocumento);
        switch (c.desfecho) {
        case PerdaDesfecho::Recusada:
            EXPECT_EQ(r.desfecho, ComissaoBaixa::NaoGravada);
            EXPECT_TRUE(r.erro.contains("PRIMARY KEY")) << r.erro.toStdString();
            break;
        case PerdaDesfecho::Gravada: EXPECT_EQ(r.desfecho, ComissaoBaixa::Gravada); break;
        case PerdaDesfecho::NaoGravada:
            EXPECT_EQ(r.desfecho, ComissaoBaixa::NaoGravada);
            EXPECT_TRUE(r.erro.contains(QString::fromUtf8("não foi gravado"))) << r.erro.toStdString();
            break;
        case PerdaDesfecho::Incerta:
            EXPECT_EQ(r.desfecho, ComissaoBaixa::Desconhecida);
            EXPECT_TRUE(r.erro.contains(QString::fromUtf8("não foi possível saber"))) << r.erro.toStdString();
            break;
        }
        EXPECT_EQ(bool(r), c.desfecho == PerdaDesfecho::Gravada);
        if (!r) {
            // The same batch's payout again: an unknown one is read back first.
            const ComissaoBaixaResultado s = ComissaoIndicadorBaixaGravar(kDocumento);
            EXPECT_EQ(s.desfecho, c.conferenciaFalhaDeNovo ? ComissaoBaixa::Desconhecida : ComissaoBaixa::Gravada);
            if (c.conferenciaFalhaDeNovo) EXPECT_TRUE(s.erro.contains(QString::fromUtf8("ainda não é conhecido"))) << s.erro.toStdString();
        }
        EXPECT_EQ(db.committed(kPagamento), c.gravadas());
        EXPECT_EQ(db.callsWith(kPagamento).size(), c.recusada ? 2u : c.escritas());
        // The statement of the payout the server holds, once.
        EXPECT_EQ(imp.extratos, c.conferenciaFalhaDeNovo ? QStringList{} : QStringList{"31"});
    }
}

// A payout of the batch whose outcome stayed unknown, then another payout of
// the same batch and referrer (another value): the earlier one's outcome is
// told in its own words and the new one is sent, never taken for it.
TEST(ComissaoBaixa, AnotherPayoutAfterAnUnknownOneIsSentAndTheEarlierTold)
{
    QString outro = kDocumento;
    outro.replace("12.5", "20");
    for (const PerdaCaso& c : PerdaTabelaOutroDocumento()) {
        if (c.desfecho != PerdaDesfecho::Incerta) continue;   // settled at once: nothing left for the next payout
        SCOPED_TRACE(PerdaCasoNome(c));
        ComissaoMundo mundo;
        FakeDatabase& db = mundo.db;
        ScriptedResponder& operador = mundo.operador;
        ServidorModelo servidor(db);
        ComissaoPagamentosModelar(db, servidor);
        c.armar(db, db.on(kPagamento).row({"CODCOM"}, {31}), kLeitura);
        const ComissaoBaixaResultado r = ComissaoIndicadorBaixaGravar(kDocumento);
        EXPECT_EQ(r.desfecho, ComissaoBaixa::Desconhecida);
        operador.clear();
        const ComissaoBaixaResultado s = ComissaoIndicadorBaixaGravar(outro);
        EXPECT_EQ(db.callsWith(kPagamento).size(), c.escritas());
        EXPECT_EQ(db.committed(kPagamento), c.gravadas());
        if (c.conferenciaFalhaDeNovo) {
            EXPECT_EQ(s.desfecho, ComissaoBaixa::Desconhecida);
        } else {
            EXPECT_EQ(s.desfecho, ComissaoBaixa::Gravada);
            ASSERT_FALSE(operador.texts().isEmpty());
            EXPECT_EQ(operador.texts().first(),
                      Db::MensagemAnterior(QString::fromUtf8("o pagamento da comissão do indicador"), QString(), c.commitou));
            EXPECT_TRUE(db.callsWith(kPagamento).back().contains(kPagamento + " " + SqlTexto(outro) + ";"));
        }
    }
}

// A payout document that names no batch, referrer or user: the document
// itself names its record and the token tells a lost answer, with the
// payout's number it keeps, so its statement prints; the same document again
// after an unknown outcome is settled first and never paid twice.
TEST(ComissaoBaixa, APayoutWithoutAKeyIsToldByItsTokenAndPaidOnce)
{
    const QString semChave = QStringLiteral("{\r\"valor\": 12.5,\r\"pagamento\" : [\r  {\r    \"pagfor\": 4,\r    \"pagval\": 12.5\r  }\r]\r}");
    for (const PerdaCaso& c : PerdaTabela()) {
        if (c.seguinte != PerdaSeguinte::MesmoDialogo) continue;   // no dialog of its own: the next call is the next move
        SCOPED_TRACE(PerdaCasoNome(c));
        ComissaoMundo mundo;
        FakeDatabase& db = mundo.db;
        ScriptedResponder& operador = mundo.operador;
        Impressao& imp = mundo.imp;
        // The server numbers the payout 31 and answers it; the case's failure comes first.
        db.on(kPagamento).row({"CODCOM"}, {31});
        c.armar(db, db.on(kPagamento).row({"CODCOM"}, {31}), kLeitura);

        const ComissaoBaixaResultado r = ComissaoIndicadorBaixaGravar(semChave);
        EXPECT_EQ(bool(r), c.desfecho == PerdaDesfecho::Gravada);
        switch (c.desfecho) {
        case PerdaDesfecho::Recusada: EXPECT_EQ(r.desfecho, ComissaoBaixa::NaoGravada); break;
        case PerdaDesfecho::Gravada:
            EXPECT_EQ(operador.texts(), QStringList{Db::MensagemGravadaAposQueda(QString::fromUtf8("o pagamento da comissão do indicador"))});
            break;
        case PerdaDesfecho::NaoGravada:
            EXPECT_EQ(r.desfecho, ComissaoBaixa::NaoGravada);
            EXPECT_TRUE(r.erro.contains(QString::fromUtf8("não foi gravado"))) << r.erro.toStdString();
            break;
        case PerdaDesfecho::Incerta: EXPECT_EQ(r.desfecho, ComissaoBaixa::Desconhecida); break;
        }
        if (!r) {
            // The same document again: an unknown outcome is settled first.
            const ComissaoBaixaResultado s = ComissaoIndicadorBaixaGravar(semChave);
            EXPECT_EQ(s.desfecho, c.conferenciaFalhaDeNovo ? ComissaoBaixa::Desconhecida : ComissaoBaixa::Gravada) << s.erro.toStdString();
        }
        EXPECT_EQ(db.committed(kPagamento), c.gravadas());
        EXPECT_EQ(db.callsWith(kPagamento).size(), c.recusada ? 2u : c.escritas());
        // The statement of the payout the server holds, once.
        EXPECT_EQ(imp.extratos, c.conferenciaFalhaDeNovo ? QStringList{} : QStringList{"31"});
    }
}

// Another workstation pays the same referrer by the same user while this
// batch's payout is on its way, and is numbered first (31); this payout (32)
// commits and its answer is lost. Its number is the one its token kept: its
// own statement prints, never the other's.
TEST(ComissaoBaixa, ALostPayoutKeepsItsOwnNumberWhenAnotherIsPaidMeanwhile)
{
    ComissaoMundo mundo;
    ServidorModelo servidor(mundo.db);
    ComissaoPagamentosModelar(mundo.db, servidor);
    int envios = 0;
    mundo.db.on(kPagamento).reply([&](const FakeCall&) {
        if (envios++ == 0)
            servidor.tabela("COMISSAO_INDICACAO", {"CODCOM", "EMPCOD", "CODVEN", "USUCOD"}, "CODCOM",
                            {{{"CODCOM", 30}, {"EMPCOD", 3}, {"CODVEN", 77}, {"USUCOD", 7}},
                             {{"CODCOM", 29}, {"EMPCOD", 5}, {"CODVEN", 88}, {"USUCOD", 7}},
                             {{"CODCOM", 31}, {"EMPCOD", 3}, {"CODVEN", 88}, {"USUCOD", 7}}});
        FakeAnswer a;
        a.columns = QStringList{"CODCOM"};
        a.rows.push_back({servidor.estado()["COMISSAO_INDICACAO"].proxima - 1});
        if (envios == 1) {
            a.linkState = QStringLiteral("08S01");
            a.lostAfterCommit = true;
        }
        return a;
    });
    const ComissaoBaixaResultado r = ComissaoIndicadorBaixaGravar(kDocumento);
    EXPECT_EQ(r.desfecho, ComissaoBaixa::Gravada) << r.erro.toStdString();
    ASSERT_EQ(servidor.estado().at("COMISSAO_INDICACAO").linhas.size(), 4u) << "the other's payout 31 and this one's 32";
    EXPECT_EQ(mundo.imp.extratos, QStringList{"32"});
}

// The referrer's commission taken as payment is paid out after the
// settlement's finish, on the real settlement form: the payout refused, its
// answer lost after the commit, its link dropped before it, and its token's
// check failing too. The operator reads what happened to the payout, the
// finished batch keeps its receipt and is never undone, the server holds the
// payout at most once, and the settlement opened again pays nothing twice.
#include "BaixaTela.h"
#include "CentralPix.h"
#include "platform/db/Pendencia.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ServidorModelo.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

const QString kPayoutComissao = QStringLiteral("EXEC SP_COMISSAO_INICADOR_BAIXA_JSON");
const QString kOQueComissao = QString::fromUtf8("o pagamento da comissão do indicador");

enum class PayoutComissao { Recusado, Perdido, Caiu, PerdidoSemChecagem, CaiuSemChecagem, SemNumero };

struct CasoComissao {
    const char* nome;
    PayoutComissao falha;
    QString dito;     // what the operator reads last
    int gravados;     // payouts the server holds at the end
    bool extrato;     // the payout's statement is printed, with its number
    bool pago;        // the batch reports its commission paid
};

const CasoComissao& casoComissao(int i)
{
    static const QString naoGravado = QString::fromUtf8("A baixa foi finalizada, mas o pagamento da comissão do indicador (R$ 12,50) não foi gravado!");
    static const QString naoSabido =
        QString::fromUtf8("A baixa foi finalizada, mas não foi possível saber se o pagamento da comissão do indicador (R$ 12,50) foi gravado");
    static const QString semNumero = QString::fromUtf8("A baixa da comissão foi gravada, mas o número dela não chegou do servidor");
    static const CasoComissao casos[] = {
        {"refused", PayoutComissao::Recusado, naoGravado, 0, false, false},
        {"committed_answer_lost", PayoutComissao::Perdido, Db::MensagemGravadaAposQueda(kOQueComissao), 1, true, true},
        {"dropped_before_commit", PayoutComissao::Caiu, naoGravado, 0, false, false},
        {"committed_check_fails", PayoutComissao::PerdidoSemChecagem, naoSabido, 1, false, false},
        {"dropped_check_fails", PayoutComissao::CaiuSemChecagem, naoSabido, 0, false, false},
        // Written, its answer without the payout's number: paid, no statement to print.
        {"committed_without_its_number", PayoutComissao::SemNumero, semNumero, 1, false, true},
    };
    return casos[i];
}

class ComissaoTela : public Baixa, public ::testing::WithParamInterface<int> {
public:
    CentralPix central;
    std::unique_ptr<ServidorModelo> servidor;

    void SetUp() override
    {
        Baixa::SetUp();
        Db::PendentesLimpar();
        ServicosImpressaoDefinir(&central);
        // Company 3's payouts: 30 of another referrer. The payout the server
        // commits is numbered after the highest and answers its number.
        servidor = std::make_unique<ServidorModelo>(db);
        servidor->tabela("COMISSAO_INDICACAO", {"CODCOM", "EMPCOD", "CODVEN", "USUCOD"}, "CODCOM",
                         {{{"CODCOM", 30}, {"EMPCOD", 3}, {"CODVEN", 77}, {"USUCOD", 7}}});
        servidor->escrita(kPayoutComissao, [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            QString texto = QRegularExpression(QStringLiteral("'((?:[^']|'')*)'")).match(c.sql).captured(1);
            const QJsonObject o = QJsonDocument::fromJson(texto.replace("''", "'").toUtf8()).object();
            t["COMISSAO_INDICACAO"].inserir({{"EMPCOD", o["emp"].toInt()}, {"CODVEN", o["ind"].toInt()}, {"USUCOD", o["usu"].toInt()}});
        });
        servidor->maximo("select isnull(max(CODCOM),0) CODCOM from COMISSAO_INDICACAO", "COMISSAO_INDICACAO", "CODCOM", "CODCOM",
                         [](const QVariantMap& l, const FakeCall& c) { return l["EMPCOD"] == c.binds.value(0); });
        db.on(kPayoutComissao).reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"CODCOM"};
            a.rows.push_back({servidor->estado()["COMISSAO_INDICACAO"].proxima - 1});
            return a;
        });
    }
    void TearDown() override
    {
        ServicosImpressaoDefinir(nullptr);
        f.reset();
        servidor.reset();
        Baixa::TearDown();
    }
    void armar(PayoutComissao p)
    {
        FakeRule& r = db.on(kPayoutComissao);
        switch (p) {
        case PayoutComissao::Recusado: r.error(QString::fromUtf8("Saldo de comissão insuficiente")).once(); break;
        // The payout the server numbers 31, whose number its token keeps.
        case PayoutComissao::Perdido: r.row({"CODCOM"}, {31}).lost().once(); break;
        case PayoutComissao::Caiu: r.dropped(QStringLiteral("HYT00")).once(); break;
        case PayoutComissao::PerdidoSemChecagem: r.row({"CODCOM"}, {31}).lost().once(); break;
        case PayoutComissao::CaiuSemChecagem: r.dropped(QStringLiteral("HYT00")).once(); break;
        case PayoutComissao::SemNumero: r.rows({"CODCOM"}).once(); break;
        }
        if (p == PayoutComissao::PerdidoSemChecagem || p == PayoutComissao::CaiuSemChecagem) db.on(kChecagemToken).dropped().once();
    }
    int payouts() const { return int(servidor->estado()["COMISSAO_INDICACAO"].linhas.size()) - 1; }
};

} // namespace

TEST_P(ComissaoTela, APayoutRefusedOrLostIsToldAndNeverPaidTwice)
{
    const CasoComissao& c = casoComissao(GetParam());
    pagarComTroco();
    armar(c.falha);
    linhasServidor({{1, "87.5", "DINHEIRO", "A", 1}, {2, "12.5", "COMISSAO", "S", 4}});
    db.clearCalls();
    operador.clear();
    tecla(Qt::Key_F10);

    const QString dito = operador.texts().join('|');
    EXPECT_TRUE(operador.last().contains(c.dito)) << dito.toStdString();
    EXPECT_EQ(db.callsWith(kPayoutComissao).size(), 1u);
    EXPECT_EQ(payouts(), c.gravados);
    // The statement is the payout's own, printed once its number is known.
    EXPECT_EQ(central.extratos, c.extrato ? QStringList{"31"} : QStringList{});
    EXPECT_EQ(BaixaSelect.BaixaComissaoUsada, c.pago ? Money() : Money::fromString(u"12.5")) << "reported paid only when it is";
    // The batch stays finished: its receipt printed, the form done, nothing undone.
    EXPECT_EQ(impressos, (std::vector<QString>{"recibo 55 tela"}));
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(passos().count("desfazer"), 0);

    // The settlement opened again works, and pays nothing a second time.
    f.reset();
    operador.clear();
    abrir();
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->GradeParcelas->modelo()->rowCount(), 3);
    EXPECT_EQ(db.callsWith(kPayoutComissao).size(), 1u);
    EXPECT_EQ(payouts(), c.gravados);
}

INSTANTIATE_TEST_SUITE_P(Casos, ComissaoTela, ::testing::Range(0, 6), [](const ::testing::TestParamInfo<int>& i) {
    return std::string(casoComissao(i.param).nome);
});

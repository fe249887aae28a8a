// The cancellation dialog's storing batch fails and the dialog logs the
// failed statement to the maker's support database inside that write, before
// the frame learns what became of it: the log line is another database's and
// harmless to repeat, so the write's own token still tells its outcome.
#include "NotaSefazApoio.h"

#include "core/UServicosFabricante.h"
#include "platform/db/Escrita.h"
#include "platform/db/Gravacao.h"
#include "platform/db/SqlQuery.h"


namespace {

// The print module as it lends the support database: the error log goes there.
struct SuporteDoLogFalso : ServicosImpressao {
    SqlConnection ADOCSuporte{QStringLiteral("ADOCSuporte"), ConexaoVerificadaTeste(QStringLiteral("balcao-suporte"))};
    SqlQuery suporte{&ADOCSuporte};
    SqlQuery& SuporteConsulta() override { return suporte; }
    SqlQuery& PixConsulta() override { return suporte; }
    void ContaBoletoChavesLimpar() override {}
    void ExtratoIndicadorImprimir(const QString&) override {}
};

class CancelamentoLogSuporte : public NotaSefaz {
protected:
    void SetUp() override
    {
        NotaSefaz::SetUp();
        ServicosImpressaoDefinir(&servicos);
        // The shop's database, as the login names it to the frame.
        ConnectionSpec loja;
        loja.server = QStringLiteral("loja.exemplo.com.br,1433");
        loja.database = QStringLiteral("BALCAO");
        dm.ADOCExecut.definirDestino(loja);
        Db::GravacaoBancoDefinir(loja.server, loja.database);
    }
    void TearDown() override
    {
        ServicosImpressaoDefinir(nullptr);
        Db::GravacaoBancoDefinir({}, {});
        NotaSefaz::TearDown();
    }
    // The cancellation of NFC-e `numero` (key `k`) confirmed on the real dialog.
    std::pair<QStringList, bool> cancelar(int numero, const QString& k)
    {
        CancelNFeChave.CancelChaveEmpresa = QStringLiteral("7");
        CancelNFeChave.CancelChaveNumero = QString::number(numero);
        CancelNFeChave.CancelChaveModelo = QStringLiteral("65");
        CancelNFeChave.CancelChaveSerie = QStringLiteral("1");
        CancelNFeChave.CancelChaveAcesso = k;
        CancelNFeChave.CancelChaveProtocolo = sefaz.notas()[k].nProt;
        DMS1Valores.NFeCnpj = QStringLiteral("12.345.678/0001-95");
        return confirmarNoDialogo();
    }
    SuporteDoLogFalso servicos;
};

// The storing's answer lost: its check runs and tells it (written: the
// dialog closes as stored); when the check cannot run and the note cannot be
// read either, the outcome is unknown as the frame says it, kept in the
// workstation's journal with the storing owed on the note.
TEST_F(CancelamentoLogSuporte, UmaLinhaDeLogNoSuporteDentroDaGravacaoNaoDesligaASuaConferencia)
{
    struct Caso {
        const char* nome;
        bool commitou;
        bool conferenciaFalha;
        QString aviso;
        bool fechado;
    };
    const QString oQue = QStringLiteral("o cancelamento da nota fiscal");
    const Caso casos[] = {
        {"gravado, resposta perdida", true, false, Db::MensagemGravadaAposQueda(oQue), true},
        {"caiu antes de gravar, conferência e leitura da nota falham", false, true, Db::MensagemDesfechoDesconhecido(oQue), false},
    };
    int numero = 500;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QTemporaryDir journal;
        Db::DiarioAbrir(journal.filePath(QStringLiteral("Pendencias.json")));
        db.clearCalls();
        const QString k = chave(65, ++numero);
        sefaz.registrarAutorizada(k);
        bool falhou = false;
        db.intercept([&](const FakeCall& call, FakeAnswer& a) {
            if (!falhou && call.connection == QLatin1String("ADOCExecut") && call.contains("BEGIN TRAN")) {
                falhou = true;
                a = FakeAnswer{};
                a.linkState = QStringLiteral("08S01");
                a.lostAfterCommit = c.commitou;
            } else if (falhou && c.conferenciaFalha && (call.contains("/*conferencia*/") || call.contains("select N.CANCELADA"))) {
                a = FakeAnswer{};
                a.error = QStringLiteral("Tempo de espera esgotado");
            }
        });
        const auto [ditos, fechado] = cancelar(numero, k);
        db.intercept({});
        ASSERT_TRUE(falhou);
        const QString texto = ditos.join('\n');
        EXPECT_TRUE(texto.contains(c.aviso)) << texto.toStdString();
        EXPECT_EQ(fechado, c.fechado) << texto.toStdString();

        // The log line went to the support database while the write ran,
        // and the write's own token was checked after it.
        const std::vector<FakeCall> chamadas = db.calls();
        const auto escrita = std::find_if(chamadas.begin(), chamadas.end(), [](const FakeCall& x) {
            return x.connection == QLatin1String("ADOCExecut") && x.contains("BEGIN TRAN");
        });
        ASSERT_NE(escrita, chamadas.end());
        const auto log = std::find_if(escrita, chamadas.end(), [](const FakeCall& x) { return x.contains("Insert into erro_sql"); });
        ASSERT_NE(log, chamadas.end());
        EXPECT_EQ(log->connection, "ADOCSuporte");
        EXPECT_TRUE(std::any_of(log, chamadas.end(), [&](const FakeCall& x) {
            return x.contains(QStringLiteral("'%1'").arg(escrita->token)) && x.contains("/*conferencia*/");
        })) << "the write's token is checked";
        EXPECT_FALSE(escrita->token.isEmpty());
        EXPECT_EQ(Db::HaPendente(NotaRegistro({7, numero, "65", "1"})), !c.fechado);
        Db::PendentesLimpar();
        Db::DiarioFechar();
    }
}

} // namespace

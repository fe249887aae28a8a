// Cancellation by access key against the tax authority's stand-in: the signed
// event, the answers, the storage in one transaction, the support copy, the
// messages and the dialog as the operator uses it.
#include "NotaSefazApoio.h"

#include "platform/db/DbError.h"
#include "platform/db/Escrita.h"
#include "platform/nfe/BibliotecaFiscal.h"
#include "platform/nfe/NFeErro.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {

class CancelamentoChave : public NotaSefaz {
protected:
    void entradas(const QString& modelo, const QString& acesso, const QString& protocolo)
    {
        CancelNFeChave.CancelChaveEmpresa = QStringLiteral("7");
        CancelNFeChave.CancelChaveNumero = QStringLiteral("123");
        CancelNFeChave.CancelChaveModelo = modelo;
        CancelNFeChave.CancelChaveSerie = QStringLiteral("1");
        CancelNFeChave.CancelChaveAcesso = acesso;
        CancelNFeChave.CancelChaveProtocolo = protocolo;
        DMS1Valores.NFeCnpj = QStringLiteral("12.345.678/0001-95");
    }
    void enviar(const QString& justificativa = QStringLiteral("Venda digitada em duplicidade pelo caixa"))
    {
        aguarde.clear();
        CancelChaveEnviar(justificativa, [this](const QString& s) { aguarde << s; });
    }
    std::vector<FakeCall> locais() const
    {
        std::vector<FakeCall> r;
        for (const FakeCall& c : db.calls())
            if (c.connection == QLatin1String("ADOCExecut") && c.contains("BEGIN TRAN")) r.push_back(c);
        return r;
    }
    std::vector<FakeCall> suporte() const
    {
        std::vector<FakeCall> r;
        for (const FakeCall& c : db.calls())
            if (c.connection == QLatin1String("DMS1.ADOCSuporte") && c.contains("nota_fiscal_xml")) r.push_back(c);
        return r;
    }
    // The note's cancellation as the server holds it: marked by every storing
    // batch it holds for the note, with the protocol the batch carried (one
    // that keeps a protocol stored before carries none).
    void notaModelar()
    {
        db.on("select N.CANCELADA,E.PROTOCOCAN").reply([this](const FakeCall& q) {
            FakeAnswer a;
            a.columns = QStringList{"CANCELADA", "PROTOCOCAN"};
            const QVariant nf = q.binds.value(1);
            QString cancelada = QStringLiteral("N");
            QVariant protocolo;
            for (const FakeCall& c : db.held()) {
                if (!c.contains("UPDATE NOTA_FISCAL SET CANCELADA=") || !c.binds.contains(nf)) continue;
                cancelada = c.binds.contains(QVariant(QStringLiteral("I"))) ? QStringLiteral("I") : QStringLiteral("S");
                for (const QVariant& b : c.binds)
                    if (b.toString().size() == 15 && b.toString().toLongLong() > 0) protocolo = b;
            }
            a.rows.push_back({cancelada, protocolo});
            return a;
        });
    }
    // A new opening of the dialog on the same note, as its opener starts it.
    void reabrir(const QString& k, int numero)
    {
        CancelNFeChaveReiniciar();
        entradas(QStringLiteral("65"), k, sefaz.notas()[k].nProt);
        CancelNFeChave.CancelChaveNumero = QString::number(numero);
    }
    // The workstation's journal, closed when the test ends.
    struct Diario {
        explicit Diario(const QString& arquivo) { Db::DiarioAbrir(arquivo); }
        ~Diario() { Db::DiarioFechar(); }
    };
    QStringList aguarde;
};

TEST_F(CancelamentoChave, Aceito135GuardaONotaELiberaAsVendasNumaTransacao)
{
    const QString k = chave(65, 123);
    sefaz.registrarAutorizada(k);
    const QString prot = sefaz.notas()[k].nProt;
    // The key as the coupon stored it, with its prefix.
    entradas(QStringLiteral("65"), QStringLiteral("NFe") + k, prot);
    operador.answer(true);
    enviar();

    ASSERT_FALSE(sefaz.pedidos().empty());
    const SefazFalsa::Pedido ev = sefaz.pedidos().back();
    EXPECT_EQ(ev.servico, "NFeRecepcaoEvento4");
    EXPECT_EQ(ev.cStat, 135);
    EXPECT_EQ(ev.chave, k);
    EXPECT_TRUE(ev.mensagem.contains("<xJust>Venda digitada em duplicidade pelo caixa</xJust>"));
    const QString protCanc = sefaz.notas()[k].protCancelamento;
    ASSERT_FALSE(protCanc.isEmpty());
    EXPECT_TRUE(CancelNFeChave.CancelChaveAceito);
    EXPECT_EQ(CancelNFeChave.CancelChaveStatus, "135");
    EXPECT_EQ(CancelNFeChave.CancelChaveProtocoloCancelamento, protCanc);
    EXPECT_EQ(aguarde, QStringList{"Evento registrado e vinculado a NF-e"});
    ASSERT_EQ(operador.messages().size(), 1u);
    EXPECT_EQ(operador.messages()[0].icone, ui::Icone::Informacao);
    EXPECT_EQ(operador.last(), "Status de Cancelamento cód: 135\r\nEvento registrado e vinculado a NF-e\rProtocolo Cancelamento Nº " + protCanc);
    EXPECT_EQ(operador.questions(), std::vector<QString>{"Deseja Imprimir?"});
    EXPECT_TRUE(CancelNFeChave.CancelChaveImprimir);

    // The 'C' document, the note's marks and the released sales in one batch.
    const auto l = locais();
    ASSERT_EQ(l.size(), 1u);
    for (const char* parte : {"SET XACT_ABORT ON", "Insert Into NOTA_FISCAL_XML", "UPDATE NOTA_FISCAL SET CANCELADA=",
                              "Update NOTA_FISCAL_NFe SET PROTOCOCAN=", "Update SAIDA Set SAIDA=NULL,FATSN='N',NFE_COD=null,NFE_EMP=null",
                              "COMMIT TRAN", "ROLLBACK TRAN"})
        EXPECT_TRUE(l[0].contains(QLatin1String(parte))) << parte;
    // The receipt is the one of this note's model and series; a sale held by another live note stays linked.
    EXPECT_TRUE(l[0].sql.contains(QRegularExpression(QStringLiteral("select @CX=CAIREC from NOTA_FISCAL WHERE [^\\n]*MODELO[^\\n]*SERIE"))));
    EXPECT_TRUE(l[0].contains("N.CANCELADA='N'"));
    for (const QVariant& v : {QVariant(7), QVariant(123), QVariant("65"), QVariant("1"), QVariant("C"), QVariant("S"), QVariant(protCanc)})
        EXPECT_TRUE(l[0].binds.contains(v)) << v.toString().toStdString();
    const QByteArray xml = bytesDe(l[0]);
    EXPECT_EQ(xml, CancelNFeChave.CancelChaveXml);
    const auto s = suporte();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(bytesDe(s[0]), xml);
    EXPECT_TRUE(s[0].binds.contains(7));
    EXPECT_TRUE(s[0].binds.contains(QStringLiteral("C")));

    // The stored event is the signed one with the authority's answer: it verifies and is a valid document.
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe"));
    EXPECT_TRUE(xml.contains(("<nProt>" + protCanc + "</nProt>").toUtf8()));
    QStringList erros;
    EXPECT_TRUE(nfe::XmlValidar(xml, QStringLiteral("procEventoCancNFe_v1.00.xsd"), &erros)) << erros.join('\n').toStdString();
    int codigo = -1;
    QString erro;
    rodar(QStringLiteral("xmlsec1"), {QStringLiteral("--verify"), QStringLiteral("--id-attr:Id"), QStringLiteral("infEvento"),
                                      QStringLiteral("--trusted-pem"), CertificadosTeste::obter().caPem, gravar(QStringLiteral("canc.xml"), xml)},
          &codigo, &erro);
    EXPECT_EQ(codigo, 0) << erro.toStdString();
}

TEST_F(CancelamentoChave, SuporteSemCertificadoVerificadoNaoRecebeACopia)
{
    // The support database is configured, but the driver would not check its certificate.
    int numero = 300;
    for (const auto& [nome, destino] : ConexoesNaoVerificadasTeste(QStringLiteral("balcao-suporte"))) {
        s1.ADOCSuporte.definirDestino(destino);
        db.clearCalls();
        const QString k = chave(65, ++numero);
        sefaz.registrarAutorizada(k);
        entradas(QStringLiteral("65"), k, sefaz.notas()[k].nProt);
        CancelNFeChave.CancelChaveNumero = QString::number(numero);
        operador.answer(false);
        enviar();

        EXPECT_TRUE(CancelNFeChave.CancelChaveAceito) << nome;
        EXPECT_EQ(locais().size(), 1u) << nome;
        EXPECT_TRUE(suporte().empty()) << nome;
    }
}

TEST_F(CancelamentoChave, RespostasDaAutoridade)
{
    struct Caso {
        const char* nome;
        const char* modelo;
        int numero;
        bool registrar;     // the authority knows the note
        bool protocoloErrado;
        int vezes;          // sent this many times; the last answer counts
        int status;
        bool aceito;
        const char* registro;   // label of the error log; "" none
    };
    const Caso casos[] = {
        {"NF-e cancelada de novo: 573 guarda o evento que a consulta traz", "55", 301, true, false, 2, 573, true, ""},
        {"NFC-e com protocolo errado: recusada", "65", 302, true, true, 1, 222, false, "Cupom Fiscal NFCe"},
        {"NF-e que a autoridade não conhece: recusada", "55", 303, false, false, 1, 217, false, "Nota Fiscal"},
        {"SAT recusado não é registrado", "59", 304, false, false, 1, 217, false, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.clearCalls();
        operador.clear();
        QFile::remove(Paths::arquivoPrograma(QStringLiteral("Nuvar_Log.ini")));
        const QString k = chave(QString::fromLatin1(c.modelo).toInt(), c.numero);
        if (c.registrar) sefaz.registrarAutorizada(k);
        const QString prot = c.registrar ? sefaz.notas()[k].nProt : QStringLiteral("135260000000009");
        entradas(QLatin1String(c.modelo), k, c.protocoloErrado ? QStringLiteral("135260000009999") : prot);
        for (int i = 0; i < c.vezes; ++i) {
            operador.answer(false);
            enviar();
        }
        const auto evento = std::find_if(sefaz.pedidos().rbegin(), sefaz.pedidos().rend(),
                                         [](const SefazFalsa::Pedido& p) { return p.servico == "NFeRecepcaoEvento4"; });
        ASSERT_NE(evento, sefaz.pedidos().rend());
        EXPECT_EQ(evento->cStat, c.status);
        EXPECT_EQ(CancelNFeChave.CancelChaveStatus, QString::number(c.status));
        EXPECT_EQ(CancelNFeChave.CancelChaveAceito, c.aceito);
        EXPECT_TRUE(operador.last().startsWith("Status de Cancelamento cód: " + QString::number(c.status) + "\r\n")) << operador.last().toStdString();
        EXPECT_EQ(operador.messages().back().icone, c.aceito ? ui::Icone::Informacao : ui::Icone::Erro);
        EXPECT_EQ(locais().size(), size_t(c.aceito ? c.vezes : 0));
        // Every storing carries the event the authority registered: a
        // duplicate's (573) comes from the note's consultation, with its protocol.
        EXPECT_EQ(suporte().size(), size_t(c.aceito ? c.vezes : 0));
        if (c.aceito) {
            EXPECT_TRUE(locais().back().contains("NOTA_FISCAL_XML"));
            EXPECT_TRUE(locais().back().binds.contains(QVariant(sefaz.notas()[k].protCancelamento)));
            EXPECT_EQ(CancelNFeChave.CancelChaveProtocoloCancelamento, sefaz.notas()[k].protCancelamento);
        } else {
            EXPECT_TRUE(operador.questions().empty());
        }
        const QString registro = log();
        if (*c.registro) EXPECT_TRUE(registro.contains(QLatin1String(c.registro)) && registro.contains("Cancelamento")) << registro.toStdString();
        else EXPECT_FALSE(registro.contains("Cancelamento por Chave de acesso")) << registro.toStdString();
    }
}

TEST_F(CancelamentoChave, SemRespostaOuMarcacaoFalhaNadaFicaPelaMetade)
{
    // No answer, and the authority cannot be asked either: the outcome stays
    // unknown on the note, and nothing is stored.
    {
        auto fechada = std::make_unique<SefazFalsa>();
        fechada->tabelaEscrever(pasta.filePath(QStringLiteral("tabelas")));
    }
    entradas(QStringLiteral("65"), chave(65, 123), QStringLiteral("135260000000001"));
    EXPECT_THROW(enviar(), DbError);
    EXPECT_FALSE(CancelNFeChave.CancelChaveAceito);
    EXPECT_TRUE(locais().empty());
    EXPECT_TRUE(suporte().empty());
    EXPECT_TRUE(operador.messages().empty());

    // The marking batch fails after the authority accepted: it all rolls back, no support copy, the error goes up.
    sefaz.tabelaEscrever(pasta.filePath(QStringLiteral("tabelas")));
    const QString k = chave(65, 124);
    sefaz.registrarAutorizada(k);
    entradas(QStringLiteral("65"), k, sefaz.notas()[k].nProt);
    CancelNFeChave.CancelChaveNumero = QStringLiteral("124");
    db.on("BEGIN TRAN").error(QStringLiteral("Transaction (Process ID 61) was deadlocked"));
    EXPECT_THROW(enviar(), DbError);
    EXPECT_EQ(sefaz.pedidos().back().cStat, 135);
    EXPECT_EQ(locais().size(), 1u);
    EXPECT_TRUE(suporte().empty());
    EXPECT_TRUE(operador.messages().empty());
    EXPECT_TRUE(log().contains("Envio de cupom para banco"));
}

// The authority registered the cancellation (135) but the batch that stores it
// failed or lost its answer: the storing is owed whatever happened, so it is
// settled at once from the answer in hand; when that fails too it stays with
// the note (and survives a restart), and the operator's next move on the real
// dialog stores it, never sending a second event.
TEST_F(CancelamentoChave, GravacaoQueFalhouDepoisDo135NaoSobrescreveNada)
{
    enum class Depois { Nada, ConfirmarDeNovo, NovaAbertura, Reinicio };
    struct Caso {
        const char* nome;
        std::function<void(FakeRule&)> gravacao;
        Depois depois;
        QString aviso;        // told after the first Confirm
        bool fechadoNoPrimeiro;
    };
    const QString oQue = QStringLiteral("o cancelamento da nota fiscal");
    const auto recusada = [](FakeRule& r) { r.error(QStringLiteral("deadlocked")).then().error(QStringLiteral("deadlocked")); };
    const std::vector<Caso> casos{
        {"gravado e resposta perdida", [](FakeRule& r) { r.lost(); }, Depois::Nada, Db::MensagemGravadaAposQueda(oQue), true},
        // Found not written by its token: stored again at once from the answer in hand.
        {"caiu antes de gravar: guardado de novo na hora", [](FakeRule& r) { r.dropped(); }, Depois::Nada, QStringLiteral("Status de Cancelamento cód: 135"),
         true},
        {"recusado uma vez: guardado de novo na hora", [](FakeRule& r) { r.error(QStringLiteral("deadlocked")); }, Depois::Nada,
         QStringLiteral("Status de Cancelamento cód: 135"), true},
        {"recusado de novo e Confirmar de novo", recusada, Depois::ConfirmarDeNovo, QStringLiteral("deadlocked"), false},
        // The storing owed stays with the note, not the dialog: a new opening stores it without a second event.
        {"recusado de novo, dialogo fechado e cancelado de novo", recusada, Depois::NovaAbertura, QStringLiteral("deadlocked"), false},
        {"recusado de novo, programa reiniciado e cancelado de novo", recusada, Depois::Reinicio, QStringLiteral("deadlocked"), false},
    };
    notaModelar();
    int numero = 400;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Diario diario(pasta.filePath(QStringLiteral("Pendencias.json")));
        db.clearCalls();
        operador.clear();
        const QString k = chave(65, ++numero);
        sefaz.registrarAutorizada(k);
        const int antes = int(sefaz.pedidos().size());
        reabrir(k, numero);
        const QString marca = QStringLiteral("UPDATE NOTA_FISCAL SET CANCELADA=?");
        c.gravacao(db.on("BEGIN TRAN").once());
        QStringList primeiro;
        bool fechado = false;
        {
            TFCancelNFeChave d;
            d.show();
            QTest::qWait(5);
            QTest::keyClicks(d.findChild<QPlainTextEdit*>("MJustificativa"), QStringLiteral("Cupom emitido para o cliente errado"));
            operador.answer(false);
            d.findChild<QPushButton*>("BBConfirmar")->click();
            primeiro = operador.texts();
            fechado = !d.isVisible();
            if (c.depois == Depois::ConfirmarDeNovo) {
                operador.answer(false);
                d.findChild<QPushButton*>("BBConfirmar")->click();
                EXPECT_FALSE(d.isVisible());
            } else if (!fechado) {
                d.findChild<QPushButton*>("BBSair")->click();
            }
        }
        if (c.depois == Depois::Reinicio) {
            // The program closed and started again: only the journal remembers.
            Db::DiarioRecarregar();
            EXPECT_EQ(Db::DiarioAcertar(), 1);   // left to the note's own next move
            // The start names the note that owes it, by number and series.
            EXPECT_TRUE(operador.last().contains(QString::fromUtf8("O cancelamento da nota fiscal, nota %1 série ").arg(numero)))
                << operador.last().toStdString();
        }
        if (c.depois == Depois::NovaAbertura || c.depois == Depois::Reinicio) {
            reabrir(k, numero);
            EXPECT_TRUE(confirmarNoDialogo().second);
            EXPECT_EQ(sefaz.pedidos().back().servico, "NFeRecepcaoEvento4");
            EXPECT_EQ(sefaz.pedidos().back().cStat, 135);
        }
        EXPECT_EQ(fechado, c.fechadoNoPrimeiro);
        EXPECT_TRUE(!primeiro.isEmpty() && primeiro.first().contains(c.aviso)) << primeiro.join('\n').toStdString();
        int eventos = 0;
        for (size_t i = size_t(antes); i < sefaz.pedidos().size(); ++i) eventos += sefaz.pedidos()[i].servico == "NFeRecepcaoEvento4";
        EXPECT_EQ(eventos, 1);
        EXPECT_TRUE(CancelNFeChave.CancelChaveAceito);
        EXPECT_EQ(CancelNFeChave.CancelChaveProtocoloCancelamento, sefaz.notas()[k].protCancelamento);
        EXPECT_TRUE(Db::PendentesRegistros().isEmpty());
        // One storing batch holds; every storing batch that carried a document
        // or a protocol carried those of the registered event.
        EXPECT_EQ(db.committed(marca), 1);
        const QString protCanc = sefaz.notas()[k].protCancelamento;
        ASSERT_FALSE(protCanc.isEmpty());
        for (const FakeCall& l : locais()) {
            EXPECT_TRUE(l.binds.contains(QVariant(protCanc)));
            EXPECT_TRUE(l.contains("NOTA_FISCAL_XML"));
        }
        EXPECT_EQ(suporte().size(), 1u);
        const QByteArray guardado = bytesDe(locais().back());
        EXPECT_TRUE(guardado.contains(("<nProt>" + protCanc + "</nProt>").toUtf8()));
        QStringList erros;
        EXPECT_TRUE(nfe::XmlValidar(guardado, QStringLiteral("procEventoCancNFe_v1.00.xsd"), &erros)) << erros.join('\n').toStdString();
        int codigo = -1;
        QString erro;
        rodar(QStringLiteral("xmlsec1"), {QStringLiteral("--verify"), QStringLiteral("--id-attr:Id"), QStringLiteral("infEvento"),
                                          QStringLiteral("--trusted-pem"), CertificadosTeste::obter().caPem,
                                          gravar(QStringLiteral("canc-guardado.xml"), guardado)},
              &codigo, &erro);
        EXPECT_EQ(codigo, 0) << erro.toStdString();
    }
}

TEST_F(CancelamentoChave, CTePeloSeuProprioServico)
{
    const QString k = chave(57, 88);
    sefaz.registrarCTe(k, QStringLiteral("135260000000777"));
    entradas(QStringLiteral("57"), k, QStringLiteral("135260000000777"));
    enviar();
    ASSERT_EQ(sefaz.pedidos().back().servico, "CTeRecepcaoEventoV4");
    EXPECT_EQ(sefaz.pedidos().back().cStat, 135);
    EXPECT_TRUE(CancelNFeChave.CancelChaveAceito);
    EXPECT_TRUE(operador.questions().empty());   // no print question for a CT-e
    EXPECT_TRUE(operador.last().startsWith("Status de Cancelamento cód: 135\rEvento registrado e vinculado a CT-e\rProtocolo Cancelamento Nº "))
        << operador.last().toStdString();
    ASSERT_EQ(locais().size(), 1u);
    const QByteArray xml = bytesDe(locais()[0]);
    EXPECT_TRUE(xml.contains("<procEventoCTe")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<retEventoCTe"));
    EXPECT_EQ(suporte().size(), 1u);
    int codigo = -1;
    QString erro;
    rodar(QStringLiteral("xmlsec1"), {QStringLiteral("--verify"), QStringLiteral("--id-attr:Id"), QStringLiteral("infEvento"),
                                      QStringLiteral("--trusted-pem"), CertificadosTeste::obter().caPem, gravar(QStringLiteral("cte.xml"), xml)},
          &codigo, &erro);
    EXPECT_EQ(codigo, 0) << erro.toStdString();

    // Sent again: 631 counts as cancelled, the note is marked, nothing is stored.
    db.clearCalls();
    enviar();
    EXPECT_EQ(sefaz.pedidos().back().cStat, 631);
    EXPECT_TRUE(CancelNFeChave.CancelChaveAceito);
    ASSERT_EQ(locais().size(), 1u);
    EXPECT_FALSE(locais()[0].contains("NOTA_FISCAL_XML"));
    EXPECT_TRUE(locais()[0].contains("UPDATE NOTA_FISCAL SET CANCELADA="));
    EXPECT_TRUE(suporte().empty());
}

TEST(CancelamentoRegras, JustificativaTituloEStatus)
{
    EXPECT_EQ(CancelChaveJustificativaConferir(""), "A Justificativa deve ser informada!");
    EXPECT_EQ(CancelChaveJustificativaConferir("quatorze letra"), "A Justificativa deve ter no minimo 15 caracteres!\re só tem 14");
    EXPECT_EQ(CancelChaveJustificativaConferir("quinze letras!!"), "");
    // Counted as the event carries it: on one line, without blanks at its ends.
    EXPECT_EQ(CancelChaveJustificativaConferir("                "), "A Justificativa deve ser informada!");
    EXPECT_EQ(CancelChaveJustificativaConferir("   quatorze letra   "), "A Justificativa deve ter no minimo 15 caracteres!\re só tem 14");
    EXPECT_EQ(CancelChaveJustificativaConferir("quinze\nletras!!"), "");
    EXPECT_EQ(CancelChaveTitulo("55", "12"), "Deseja mesmo cancelar NFe 12");
    EXPECT_EQ(CancelChaveTitulo("57", "12"), "Deseja mesmo cancelar CTe 12");
    EXPECT_EQ(CancelChaveTitulo("65", "12"), "Deseja mesmo cancelar NFCe 12");
    EXPECT_EQ(CancelChaveTitulo("59", "12"), "Deseja mesmo cancelar SAT 12");
    struct Caso { const char* modelo; int status; bool aceito; };
    const Caso casos[] = {{"55", 135, true}, {"65", 155, true}, {"59", 573, true}, {"55", 631, false}, {"65", 631, false},
                          {"57", 631, true}, {"57", 135, true}, {"57", 222, false}, {"55", 0, false}};
    for (const Caso& c : casos) EXPECT_EQ(CancelChaveStatusAceito(c.modelo, c.status), c.aceito) << c.modelo << " " << c.status;
}

TEST_F(CancelamentoChave, DialogoComoOOperadorUsa)
{
    const QString k = chave(65, 123);
    sefaz.registrarAutorizada(k);
    entradas(QStringLiteral("65"), QStringLiteral("NFe") + k, sefaz.notas()[k].nProt);
    TFCancelNFeChave d;
    d.show();
    QTest::qWait(5);
    auto* memo = d.findChild<QPlainTextEdit*>("MJustificativa");
    auto* confirmar = d.findChild<QPushButton*>("BBConfirmar");
    auto* aguarde = d.findChild<QLabel*>("LAguarde");
    ASSERT_TRUE(memo && confirmar && aguarde && d.findChild<QPushButton*>("BBSair"));
    EXPECT_EQ(d.findChild<QLabel*>("LTitulo")->text(), "Deseja mesmo cancelar NFCe 123");
    EXPECT_EQ(d.windowTitle(), "Cancelamento de NF-e por Chave de acesso");
    EXPECT_FALSE(aguarde->isVisible());

    // Too short: told with the count, the memo keeps the focus, nothing is sent.
    QTest::keyClicks(memo, QStringLiteral("erro"));
    confirmar->click();
    EXPECT_EQ(operador.last(), "A Justificativa deve ter no minimo 15 caracteres!\re só tem 4");
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), memo);
    EXPECT_TRUE(sefaz.pedidos().empty());
    EXPECT_FALSE(CancelNFeChave.CancelChaveConfirmado);

    // Accented letters come through the input method, not as key codes.
    memo->insertPlainText(QStringLiteral(" de digitação no valor"));
    operador.answer(false);
    confirmar->click();
    EXPECT_EQ(sefaz.pedidos().back().cStat, 135);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(CancelNFeChave.CancelChaveConfirmado);
    EXPECT_TRUE(CancelNFeChave.CancelChaveAceito);
    EXPECT_FALSE(CancelNFeChave.CancelChaveImprimir);
    EXPECT_EQ(CancelNFeChave.CancelChaveTexto, "erro de digitação no valor");
    EXPECT_TRUE(sefaz.pedidos().back().mensagem.contains("<xJust>erro de digitação no valor</xJust>"));

    // A refusal closes the dialog too, confirmed but not accepted.
    TFCancelNFeChave d2;
    entradas(QStringLiteral("65"), chave(65, 999), QStringLiteral("135260000000001"));
    d2.show();
    QTest::qWait(5);
    QTest::keyClicks(d2.findChild<QPlainTextEdit*>("MJustificativa"), QStringLiteral("Cupom emitido para o cliente errado"));
    d2.findChild<QPushButton*>("BBConfirmar")->click();
    EXPECT_EQ(sefaz.pedidos().back().cStat, 217);
    EXPECT_EQ(d2.result(), QDialog::Accepted);
    EXPECT_TRUE(CancelNFeChave.CancelChaveConfirmado);
    EXPECT_FALSE(CancelNFeChave.CancelChaveAceito);
    EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro);
}

TEST_F(CancelamentoChave, SemOModuloFiscalODialogoDizOQueFaltaENadaSai)
{
    const QString k = chave(65, 125);
    sefaz.registrarAutorizada(k);
    entradas(QStringLiteral("65"), k, sefaz.notas()[k].nProt);
    struct Devolver { ~Devolver() { nfe::BibliotecaFiscalDefinir(QStringLiteral(BALCAO_NFE_PLUGIN)); } } devolver;
    nfe::BibliotecaFiscalDefinir(pasta.filePath(QStringLiteral("sem/balcao_nfe.so")));
    TFCancelNFeChave d;
    d.show();
    QTest::qWait(5);
    QTest::keyClicks(d.findChild<QPlainTextEdit*>("MJustificativa"), QStringLiteral("Venda digitada em duplicidade"));
    auto* confirmar = d.findChild<QPushButton*>("BBConfirmar");
    confirmar->click();
    ASSERT_FALSE(operador.messages().empty());
    EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro);
    EXPECT_TRUE(operador.last().contains("balcao_nfe") && operador.last().contains("xmlsec1")) << operador.last().toStdString();
    EXPECT_TRUE(sefaz.pedidos().empty());
    EXPECT_TRUE(locais().empty());
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(confirmar->isEnabled());
    EXPECT_FALSE(CancelNFeChave.CancelChaveConfirmado);

    // The plugin back in place: the same dialog carries on.
    nfe::BibliotecaFiscalDefinir(QStringLiteral(BALCAO_NFE_PLUGIN));
    operador.answer(false);
    confirmar->click();
    ASSERT_FALSE(sefaz.pedidos().empty());
    EXPECT_EQ(sefaz.pedidos().back().cStat, 135);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(CancelNFeChave.CancelChaveAceito);
}

} // namespace


// An event whose answer never came may be registered already: the authority
// is asked at once and the cancellation it holds stored, with no second
// event. When it cannot be asked either, the operator is told the outcome is
// unknown and nothing is stored; the outcome stays with the note, in the
// workstation's journal, so after "Sair" and a restart the next Confirm asks
// the authority and stores what it holds, again with no second event. A 573
// whose consultation fails marks the note cancelled, says the proof is
// missing and keeps it owed on the note: a later opening consults and stores it.
TEST_F(CancelamentoChave, EventoSemRespostaE573SemComprovante)
{
    const QString marca = QStringLiteral("UPDATE NOTA_FISCAL SET CANCELADA=?");
    notaModelar();
    const Diario diario(pasta.filePath(QStringLiteral("Pendencias.json")));
    NotaFiscalChave nota;
    nota.empresa = 7;
    nota.numero = 123;
    nota.modelo = QStringLiteral("65");
    nota.serie = QStringLiteral("1");
    const auto eventos = [this] {
        return std::count_if(sefaz.pedidos().begin(), sefaz.pedidos().end(),
                             [](const SefazFalsa::Pedido& p) { return p.servico == "NFeRecepcaoEvento4"; });
    };

    // The event's answer lost, the authority answers when asked: stored at once.
    {
        SCOPED_TRACE("consultada na hora");
        const QString k = chave(65, 122);
        sefaz.registrarAutorizada(k);
        reabrir(k, 122);
        sefaz.perderEventos(100);
        const auto [achado, fechou] = confirmarNoDialogo();
        sefaz.perderEventos(0);
        EXPECT_TRUE(fechou);
        EXPECT_TRUE(CancelNFeChave.CancelChaveAceito);
        EXPECT_EQ(sefaz.pedidos().back().servico, "NFeConsultaProtocolo4");
        const QString protCanc = sefaz.notas()[k].protCancelamento;
        ASSERT_EQ(locais().size(), 1u);
        EXPECT_TRUE(locais()[0].binds.contains(QVariant(protCanc)));
        EXPECT_TRUE(bytesDe(locais()[0]).contains(("<nProt>" + protCanc + "</nProt>").toUtf8()));
        EXPECT_TRUE(achado.join('\n').contains(QStringLiteral("Protocolo Cancelamento Nº ") + protCanc)) << achado.join('\n').toStdString();
        EXPECT_TRUE(Db::PendentesRegistros().isEmpty());
    }

    // The event's answer lost and the authority cannot be asked: unknown, kept on the note.
    db.clearCalls();
    const QString k = chave(65, 123);
    sefaz.registrarAutorizada(k);
    reabrir(k, 123);
    sefaz.perderEventos(100);
    sefaz.derrubarConsultas(100);
    QStringList semResposta;
    bool fechou = false;
    {
        operador.clear();
        TFCancelNFeChave d;
        d.show();
        QTest::qWait(5);
        QTest::keyClicks(d.findChild<QPlainTextEdit*>("MJustificativa"), QStringLiteral("Cupom emitido para o cliente errado"));
        d.findChild<QPushButton*>("BBConfirmar")->click();
        semResposta = operador.texts();
        fechou = !d.isVisible();
        d.findChild<QPushButton*>("BBSair")->click();
    }
    sefaz.perderEventos(0);
    sefaz.derrubarConsultas(0);
    ASSERT_EQ(semResposta.size(), 1);
    EXPECT_TRUE(semResposta[0].contains(QStringLiteral("não se sabe se ele foi registrado"))) << semResposta[0].toStdString();
    EXPECT_FALSE(semResposta[0].startsWith(QStringLiteral("Tempo esgotado")));
    EXPECT_FALSE(fechou);
    EXPECT_TRUE(sefaz.notas()[k].cancelada);   // registered all the same
    EXPECT_TRUE(locais().empty());
    EXPECT_FALSE(CancelNFeChave.CancelChaveAceito);
    EXPECT_TRUE(CancelamentoDevido(nota));

    // The program closed and started again: the journal still holds it.
    Db::DiarioRecarregar();
    EXPECT_TRUE(CancelamentoDevido(nota));
    const auto enviados = eventos();

    // The next Confirm asks the authority: the event it holds is stored with its protocol, no second event.
    reabrir(k, 123);
    const auto [depois, fechouDepois] = confirmarNoDialogo();
    EXPECT_TRUE(fechouDepois);
    EXPECT_EQ(eventos(), enviados);
    EXPECT_EQ(sefaz.pedidos().back().servico, "NFeConsultaProtocolo4");
    EXPECT_TRUE(CancelNFeChave.CancelChaveAceito);
    const QString protCanc = sefaz.notas()[k].protCancelamento;
    ASSERT_EQ(locais().size(), 1u);
    EXPECT_EQ(db.committed(marca), 1);
    EXPECT_TRUE(locais()[0].binds.contains(QVariant(protCanc)));
    EXPECT_TRUE(bytesDe(locais()[0]).contains(("<nProt>" + protCanc + "</nProt>").toUtf8()));
    EXPECT_TRUE(depois.join('\n').contains(QStringLiteral("Protocolo Cancelamento Nº ") + protCanc)) << depois.join('\n').toStdString();
    EXPECT_FALSE(CancelamentoDevido(nota));

    // A 573 whose consultation gets no answer: marked, told, owed.
    db.clearCalls();
    const QString k2 = chave(65, 124);
    sefaz.registrarCancelada(k2);
    CancelNFeChaveReiniciar();
    entradas(QStringLiteral("65"), k2, sefaz.notas()[k2].nProt);
    CancelNFeChave.CancelChaveNumero = QStringLiteral("124");
    nota.numero = 124;
    sefaz.derrubarConsultas(100);
    const auto [semProva, fechouSemProva] = confirmarNoDialogo();
    sefaz.derrubarConsultas(0);
    EXPECT_TRUE(fechouSemProva);
    ASSERT_FALSE(semProva.isEmpty());
    EXPECT_TRUE(semProva.first().startsWith(QStringLiteral("Status de Cancelamento cód: 573"))) << semProva.first().toStdString();
    EXPECT_TRUE(semProva.first().contains(QStringLiteral("O comprovante do cancelamento (o evento e o seu protocolo) não pôde ser obtido da SEFAZ")));
    ASSERT_EQ(locais().size(), 1u);
    EXPECT_EQ(db.committed(marca), 1);
    EXPECT_FALSE(locais()[0].contains("NOTA_FISCAL_XML"));
    EXPECT_TRUE(locais()[0].contains("AND ISNULL(PROTOCOCAN,'')=''"));
    EXPECT_TRUE(CancelamentoComprovantePendente(nota));

    // While the authority still cannot answer, the later opening keeps it owed.
    sefaz.derrubarConsultas(100);
    EXPECT_THROW(CancelamentoComprovanteBuscar(nota), DbError);
    sefaz.derrubarConsultas(0);
    EXPECT_TRUE(CancelamentoComprovantePendente(nota));
    // It answers: the event and its protocol are stored, once.
    operador.clear();
    CancelamentoComprovanteBuscar(nota);
    EXPECT_FALSE(CancelamentoComprovantePendente(nota));
    ASSERT_EQ(locais().size(), 2u);
    EXPECT_TRUE(locais()[1].contains("Insert Into NOTA_FISCAL_XML"));
    EXPECT_TRUE(locais()[1].binds.contains(QVariant(sefaz.notas()[k2].protCancelamento)));
    EXPECT_EQ(suporte().size(), 1u);
    EXPECT_EQ(operador.texts(),
              QStringList{Db::MensagemAnterior(QStringLiteral("o cancelamento da nota fiscal"), QString::fromUtf8("nota 124 série 1"), true)});
    CancelamentoComprovanteBuscar(nota);
    EXPECT_EQ(locais().size(), 2u);
}

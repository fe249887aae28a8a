// The coupon's key and its sending on the real dialog, against the
// authority's stand-in: the key's code is kept with the note only when the
// document is about to go, and a note another workstation gave a code first
// goes with that code.
#include "CupomAutoridadeApoio.h"

#include "platform/textprint/TextPrint.h"
#include "tests/support/ServidorModelo.h"
#include "tests/support/fiscal/AmbienteFiscalTeste.h"

#include "platform/db/Escrita.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <QLineEdit>

namespace {

class CupomEnvio : public CupomAutoridadeTela {
protected:
    void SetUp() override
    {
        CupomAutoridadeTela::SetUp();
        textprint::setSender([](const textprint::Job&, QString*) { return true; });
        db.proc("SP_NOTA_FISCAL_FRETE_SEGURO_NFe").outputs({{"CHE", "S"}, {"MEN", ""}});
    }
    void TearDown() override
    {
        textprint::setSender({});
        CupomAutoridadeTela::TearDown();
    }
    // The consumer's document typed in its field, then F10.
    static void documentoEF10(TFCupomSATC& d, const QString& documento)
    {
        d.activateWindow();
        auto* campo = w<QLineEdit>(d, "EDocumento");
        campo->setFocus();
        campo->selectAll();
        QTest::keyClicks(campo, documento);
        QTest::keyClick(campo, Qt::Key_F10);
    }
    // DESCONTO typed over and left with `tecla`; the field.
    static QLineEdit* descontoDigitar(TFCupomSATC& d, const char* valor, Qt::Key tecla = Qt::Key_Return)
    {
        auto* desconto = w<QLineEdit>(d, "EDesconto");
        desconto->setFocus();
        desconto->selectAll();
        QTest::keyClicks(desconto, valor);
        QTest::keyClick(desconto, tecla);
        return desconto;
    }
};

// A Confirm that stops before anything is sent (the certificate cannot be
// read, the schema refuses an NCM, a CNPJ of five digits) leaves the note
// without a key's code: nothing counts it as possibly sent, and the next edit
// goes without asking the authority.
TEST_F(CupomEnvio, ConfirmarQueParaAntesDoEnvioNaoDeixaChave)
{
    struct Caso {
        const char* nome;
        std::map<QString, QVariant> configuracao;
        QString ncm;
        QString documento;
    };
    const std::vector<Caso> casos{
        {"certificado que não se lê", {{"CERT_CAMINHO", "C:\\Certificados\\outra.pfx"}}, "73181500", "123.456.789-09"},
        {"NCM recusado pelo esquema", {}, "7318", "123.456.789-09"},
        {"CNPJ de cinco dígitos", {}, "73181500", "10008"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.on("DIRETORIO_NFE,DIRETORIO,SALVAR_PDF").rows(NFCeConfiguracaoColunas(), {NFCeConfiguracaoLinha(c.configuracao)});
        itensDoCupom(QStringLiteral("PARAFUSO"), c.ncm);
        db.clearCalls();
        operador.clear();
        const size_t antes = sefaz.pedidos().size();
        QString depois;
        abrir([&](TFCupomSATC& d) {
            documentoEF10(d, c.documento);
            EXPECT_FALSE(CupomNFCe.CupomAutorizado);
            EXPECT_TRUE(w<QPushButton>(d, "BBConfirmar")->isVisible());
            operador.clear();
            // The next move on the note: a discount typed and left.
            descontoDigitar(d, "1,00", Qt::Key_Tab);
            depois = operador.texts().join('\n');
            d.reject();
        });
        EXPECT_TRUE(db.callsWith("SET NCHAVE=").empty());
        EXPECT_TRUE(nchaveAgora().isNull());
        // Nothing reached the authority, neither the document nor a consultation.
        EXPECT_EQ(sefaz.pedidos().size(), antes);
        EXPECT_EQ(db.callsTo("SP_NOTA_FISCAL_FRETE_SEGURO_NFe").size(), 1u) << depois.toStdString();
        EXPECT_FALSE(depois.contains(QStringLiteral("SEFAZ"))) << depois.toStdString();
    }
}

// Another workstation gives the note its key's code between this one's
// reading and its write: the update sets nothing, the batch's count says so,
// and the note goes with the code the server holds. Sent already by the
// other workstation and authorised, it is recorded, never sent again;
// not sent yet, it is sent under that key, once.
TEST_F(CupomEnvio, CodigoDaChaveGravadoPorOutraEstacaoEOQueValeDaNota)
{
    qint64 daOutra = 87654320;
    // Not sent first: the stand-in refuses a second key for a number it authorised.
    for (const bool outraEnviou : {false, true}) {
        SCOPED_TRACE(outraEnviou ? "a outra estação já enviou" : "a outra estação ainda não enviou");
        CupomNFCeReiniciar();
        Db::PendentesLimpar();
        nchave = QVariant();
        // Each case a code of its own: the stand-in keeps what it authorised.
        const QString chave = chaveDoCupom(++daOutra);
        if (outraEnviou) sefaz.registrarAutorizada(chave);
        const size_t notasAntes = sefaz.notas().size();
        itensDoCupom();
        // This workstation reads no code; the other one writes its own right after.
        db.on("SELECT NCHAVE FROM NOTA_FISCAL WHERE NCHAVE IS NOT NULL").reply([this, codigo = daOutra](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"NCHAVE"};
            nchave = codigo;
            return a;
        }).once();
        db.clearCalls();
        operador.clear();
        const size_t antes = sefaz.pedidos().size();
        bool imprimir = false;
        abrir([&](TFCupomSATC& d) {
            documentoEF10(d, QStringLiteral("123.456.789-09"));
            imprimir = w<QPushButton>(d, "BBImprimir")->isVisible();
            d.reject();
        });
        ASSERT_TRUE(CupomNFCe.CupomAutorizado) << operador.texts().join('\n').toStdString();
        EXPECT_EQ(CupomNFCe.CupomChave, QStringLiteral("NFe") + chave);
        EXPECT_EQ(CupomNFCe.CupomNChave, daOutra);
        EXPECT_EQ(nchaveAgora().toLongLong(), daOutra);
        EXPECT_EQ(pedidosDe("NFeAutorizacao4", antes), outraEnviou ? 0 : 1);
        // Nothing under this workstation's own code.
        EXPECT_EQ(sefaz.notas().count(chave), 1u);
        EXPECT_EQ(sefaz.notas().size(), notasAntes + (outraEnviou ? 0 : 1));
        EXPECT_TRUE(imprimir);
        EXPECT_EQ(db.committed("set NFIMP='S'"), 1);
    }
}

// Authorised, then a batch that records it refused: the operator is told
// what F10 will do, and F10 (or Enter in the document field) in the same
// showing completes what did not land and says the coupon is issued; never
// silent, never sent again.
TEST_F(CupomEnvio, AutorizadoComMarcasRecusadasF10Completa)
{
    struct Caso {
        const char* nome;
        const char* recusado;   // the batch refused once
        Qt::Key tecla;
    };
    const std::vector<Caso> casos{
        {"marcação recusada, F10", "set NFIMP='S'", Qt::Key_F10},
        {"marcação recusada, Enter", "set NFIMP='S'", Qt::Key_Return},
        {"arquivo e vendas recusados, F10", "UPDATE SAIDA SET FATSN='S'", Qt::Key_F10},
        {"arquivo e vendas recusados, Enter", "UPDATE SAIDA SET FATSN='S'", Qt::Key_Return},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        CupomNFCeReiniciar();
        Db::PendentesLimpar();
        // Each case a note number of its own: the stand-in keeps what it authorised.
        CupomSATC.CupomNotaCodigo = 200 + ++n;
        itensDoCupom();
        db.on(QLatin1String(c.recusado)).error(QStringLiteral("Transaction (Process ID 61) was deadlocked")).once();
        db.clearCalls();
        operador.clear();
        const size_t antes = sefaz.pedidos().size();
        QString aviso, depois;
        abrir([&](TFCupomSATC& d) {
            documentoEF10(d, QStringLiteral("123.456.789-09"));
            aviso = operador.texts().join('\n');
            operador.clear();
            auto* campo = w<QLineEdit>(d, "EDocumento");
            campo->setFocus();
            QTest::keyClick(campo, c.tecla);
            depois = operador.texts().join('\n');
            d.reject();
        });
        ASSERT_TRUE(CupomNFCe.CupomAutorizado);
        EXPECT_TRUE(aviso.contains(QStringLiteral("ao pressionar F10"))) << aviso.toStdString();
        EXPECT_TRUE(depois.contains(QStringLiteral("Este cupom já foi emitido."))) << depois.toStdString();
        EXPECT_EQ(db.committed("set NFIMP='S'"), 1);
        EXPECT_TRUE(vendasFaturadas());
        EXPECT_EQ(pedidosDe("NFeAutorizacao4", antes), 1);
    }
}

// The header's call gets no answer: dropped before its commit, the note's
// row does not hold the name and total sent, the operator reads that nothing
// was written and Confirm stops before the checks, the key and the authority;
// F10 again sends it again and the coupon goes, once. Committed with its
// answer lost, the row holds them: the operator is told so and the coupon
// goes on the same F10.
TEST_F(CupomEnvio, CabecalhoSemRespostaConferidoNaNota)
{
    struct Caso {
        const char* nome;
        std::function<void(FakeRule&)> falha;
        bool gravado;
    };
    const std::vector<Caso> casos{
        {"caiu antes de gravar", [](FakeRule& r) { r.dropped(); }, false},
        {"gravado e a resposta perdida", [](FakeRule& r) { r.lost(); }, true},
    };
    // The header as the procedure stores it on the note's row.
    servidor->escrita("exec sp_nota_fiscal_final_json", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        QString texto = c.sql.section(QStringLiteral("sp_nota_fiscal_final_json '"), 1);
        texto = texto.left(texto.lastIndexOf(QLatin1Char('\''))).replace(QStringLiteral("''"), QStringLiteral("'"));
        const QJsonObject j = QJsonDocument::fromJson(texto.toUtf8()).object();
        t["NOTA_FISCAL"].alterar([&](const QVariantMap& l) { return l.value("NF").toInt() == j.value("nfe").toInt(); },
                                 {{"NFNOME", j.value("clinom").toString()}, {"NFVALTOTAL", j.value("valtot").toVariant()}});
    });
    const QString oQue = QStringLiteral("o cabeçalho do cupom");
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        CupomNFCeReiniciar();
        Db::PendentesLimpar();
        CupomSATC.CupomNotaCodigo = 300 + ++n;
        documento = QStringLiteral("123.456.789-09");
        itensDoCupom();
        c.falha(db.on("exec sp_nota_fiscal_final_json").once());
        db.clearCalls();
        operador.clear();
        const size_t antes = sefaz.pedidos().size();
        QString dito;
        bool autorizadoNaPrimeira = false;
        abrir([&](TFCupomSATC& d) {
            d.activateWindow();
            auto* campo = w<QLineEdit>(d, "EDocumento");
            EXPECT_EQ(campo->text(), documento);
            campo->setFocus();
            QTest::keyClick(campo, Qt::Key_F10);
            dito = operador.texts().join('\n');
            autorizadoNaPrimeira = CupomNFCe.CupomAutorizado;
            if (!c.gravado) {
                EXPECT_TRUE(db.callsWith("SP_NOTA_FISCAL_CRITICA_PROD").empty());
                EXPECT_TRUE(db.callsWith("SET NCHAVE=").empty());
                EXPECT_TRUE(w<QPushButton>(d, "BBConfirmar")->isVisible());
            }
            QTest::keyClick(campo, Qt::Key_F10);
            d.reject();
        });
        EXPECT_TRUE(dito.contains(c.gravado ? Db::MensagemGravadaAposQueda(oQue) : Db::MensagemNadaGravado(oQue))) << dito.toStdString();
        EXPECT_EQ(autorizadoNaPrimeira, c.gravado);
        EXPECT_EQ(db.callsWith("exec sp_nota_fiscal_final_json").size(), c.gravado ? 1u : 2u);
        EXPECT_EQ(db.committed("exec sp_nota_fiscal_final_json"), 1);
        EXPECT_TRUE(CupomNFCe.CupomAutorizado) << operador.texts().join('\n').toStdString();
        EXPECT_EQ(pedidosDe("NFeAutorizacao4", antes), 1);
    }
}

// DESCONTO typed and left, its procedure refused (by an error, or by its own
// 'N', answered or found so by the write's token), dropped or committed with
// its answer lost: the operator reads the server's words or that the outcome
// is unknown, never "gravado" for a refusal, and the fields show what the
// server holds, never the typed value as if applied. Leaving the field again as it shows sends nothing; a
// discount the server does not hold goes when typed again, and the server
// ends holding it, applied once.
TEST_F(CupomEnvio, DescontoSemRespostaLidoDeNovoENaoReenviado)
{
    struct Caso {
        const char* nome;
        std::function<void(FakeRule&)> falha;
        QString dito;
        bool gravado;   // the server holds the discount after the failure
        bool veredito = false;   // refused by the procedure's verdict
    };
    const QString oQue = QStringLiteral("o desconto do cupom");
    const QString acima = QStringLiteral("Desconto acima do permitido para o usuário.");
    auto recusado = [acima](FakeRule& r) { r.outputs({{"CHE", "N"}, {"MEN", acima}}); };
    const std::vector<Caso> casos{
        {"recusado", [](FakeRule& r) { r.error(QStringLiteral("Transaction (Process ID 61) was deadlocked")); }, "deadlocked", false},
        {"caiu antes de gravar", [](FakeRule& r) { r.dropped(); }, Db::MensagemNadaGravado(oQue), false},
        {"gravado e a resposta perdida", [](FakeRule& r) { r.lost(); }, Db::MensagemGravadaAposQueda(oQue), true},
        {"recusado pelo procedimento", recusado, acima, false, true},
        {"recusado pelo procedimento, resposta perdida", [recusado](FakeRule& r) { recusado(r.lost()); }, acima, false, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ServidorModelo servidor(db);
        servidor.tabela("NOTA_FISCAL", {"EMPCODIGO", "NF", "MODELO", "SERIE", "NFVALDESC", "NFFRETVAL"}, {},
                        {{{"EMPCODIGO", 7}, {"NF", 123}, {"MODELO", "65"}, {"SERIE", "1"}, {"NFVALDESC", "0.00"}, {"NFFRETVAL", "0.00"}}});
        servidor.escrita("SP_NOTA_FISCAL_FRETE_SEGURO_NFe", [](ServidorModelo::Tabelas& t, const FakeCall& x) {
            if (x.recusadaPorVeredito) return;
            t["NOTA_FISCAL"].alterar([](const QVariantMap&) { return true; },
                                     {{x.input("TIP").toString() == u"D" ? "NFVALDESC" : "NFFRETVAL", x.input("VAL")}});
        });
        db.on("exec sp_nota_fiscal_totaliza").reply([&servidor](const FakeCall&) {
            const QVariantMap n = servidor.estado().at("NOTA_FISCAL").linhas.front();
            FakeAnswer a;
            a.columns = QStringList{"desco", "prod", "total", "frete", "CANCELADA", "EMAIL", "NFIMP", "NFNOME", "CLIECODIGO"};
            a.rows.push_back({n["NFVALDESC"], "20.00", "20.00", n["NFFRETVAL"], "N", "", "N", "MARIA", "55"});
            return a;
        });
        c.falha(db.proc("SP_NOTA_FISCAL_FRETE_SEGURO_NFe").once());
        db.clearCalls();
        operador.clear();
        QString dito, mostrado, depois;
        size_t deNovo = 0;
        abrir([&](TFCupomSATC& d) {
            d.activateWindow();
            auto* desconto = descontoDigitar(d, "2,50");
            dito = operador.texts().join('\n');
            mostrado = desconto->text();
            // Left again as it shows.
            desconto->setFocus();
            QTest::keyClick(desconto, Qt::Key_Return);
            deNovo = db.callsTo("SP_NOTA_FISCAL_FRETE_SEGURO_NFe").size();
            if (!c.gravado) descontoDigitar(d, "2,50");
            depois = desconto->text();
            d.reject();
        });
        EXPECT_TRUE(dito.contains(c.dito)) << dito.toStdString();
        if (c.veredito) EXPECT_FALSE(dito.contains(QStringLiteral("gravad"))) << dito.toStdString();
        EXPECT_EQ(mostrado, c.gravado ? QStringLiteral("2,50") : QStringLiteral("0,00"));
        EXPECT_EQ(deNovo, 1u);
        EXPECT_EQ(depois, QStringLiteral("2,50"));
        EXPECT_EQ(db.callsTo("SP_NOTA_FISCAL_FRETE_SEGURO_NFe").size(), c.gravado ? 1u : 2u);
        // A refusal by the verdict commits what the procedure did (here nothing).
        EXPECT_EQ(db.committed("SP_NOTA_FISCAL_FRETE_SEGURO_NFe"), c.veredito ? 2 : 1);
        EXPECT_EQ(Money::fromVariant(servidor.estado().at("NOTA_FISCAL").linhas.front().value("NFVALDESC")), Money::fromString(u"2,50"));
    }
}

// Two workstations: A sends the coupon and gets no answer, neither from the
// sending nor from the consultation, so its file holds the signed document
// without the protocol. B, without that file, presses F10: the authority
// holds it authorised, and B records the marks and the sales but no document.
// A opens the coupon: the signed file here is that key's document, so the
// authority is asked and the two joined (the digest must be the authorised
// one), and the authorised document is stored, once.
TEST_F(CupomEnvio, DocumentoAssinadoDaEstacaoQueEnviouGuardadoComOProtocolo)
{
    itensDoCupom();
    const QString raiz = pasta.filePath(QStringLiteral("raiz/C/NFCe/Loja/"));
    auto arquivo = [&raiz](const QString& chave) { return raiz + QStringLiteral("20") + chave.mid(2, 4) + QStringLiteral("/NFCe/") + chave + QStringLiteral("-nfe.xml"); };
    // A: the sending is answered too late and every consultation is dropped.
    abrir([&](TFCupomSATC& d) {
        DMS1->ACBrNFe1.webServices.timeout = 1500;
        sefaz.atrasarProximaAutorizacao(4000);
        sefaz.derrubarConsultas(100);
        documentoEF10(d, QStringLiteral("123.456.789-09"));
        sefaz.derrubarConsultas(0);
        d.reject();
    });
    ASSERT_FALSE(CupomNFCe.CupomAutorizado);
    nchave = CupomNFCe.CupomNChave;
    const QString chave = chaveDoCupom(nchave.toLongLong());
    ASSERT_EQ(sefaz.notas().count(chave), 1u);
    QFile f(arquivo(chave));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray assinado = f.readAll();
    f.close();
    ASSERT_FALSE(assinado.contains("<protNFe"));
    ASSERT_TRUE(QFile::remove(arquivo(chave)));

    // B: F10 asks the authority, which holds it authorised.
    db.clearCalls();
    operador.clear();
    abrir([&](TFCupomSATC& d) {
        documentoEF10(d, QStringLiteral("123.456.789-09"));
        d.reject();
    });
    ASSERT_TRUE(CupomNFCe.CupomAutorizado) << operador.texts().join('\n').toStdString();
    EXPECT_EQ(pedidosDe("NFeAutorizacao4"), 1);
    EXPECT_TRUE(db.callsWith("Insert Into NOTA_FISCAL_XML").empty());
    // The marks and the sales landed; the server keeps them for the next opening.
    ASSERT_EQ(db.committed("set NFIMP='S'"), 1);
    ASSERT_TRUE(vendasFaturadas());
    nfImp = QStringLiteral("S");
    nfeChave = QStringLiteral("NFe") + chave;
    nfeProtocolo = sefaz.notas()[chave].nProt;
    vendasFaturadas_ = true;

    // A opens the coupon, its signed file where it left it.
    QDir().mkpath(QFileInfo(arquivo(chave)).absolutePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(assinado);
    f.close();
    CupomNFCeReiniciar();
    db.clearCalls();
    operador.clear();
    const size_t antes = sefaz.pedidos().size();
    abrir([&](TFCupomSATC& d) { d.reject(); });
    EXPECT_EQ(pedidosDe("NFeConsultaProtocolo4", antes), 1);
    EXPECT_EQ(pedidosDe("NFeAutorizacao4", antes), 0);
    // What the opening wrote.
    std::vector<FakeCall> guardados;
    bool vendas = false;
    for (const FakeCall& c : abertura) {
        if (c.contains("Insert Into NOTA_FISCAL_XML")) guardados.push_back(c);
        vendas = vendas || c.contains("UPDATE SAIDA SET FATSN='S'");
    }
    ASSERT_EQ(guardados.size(), 1u);
    QByteArray xml;
    for (const QVariant& b : guardados.front().binds)
        if (b.typeId() == QMetaType::QByteArray) xml = b.toByteArray();
    EXPECT_TRUE(xml.contains("<nProt>" + nfeProtocolo.toUtf8() + "</nProt>")) << xml.left(300).toStdString();
    const qsizetype ini = assinado.indexOf("<NFe "), fim = assinado.indexOf("</NFe>") + 6;
    EXPECT_TRUE(xml.contains(assinado.mid(ini, fim - ini)));
    const QString invalido = ProcNFeInvalido(xml, pasta.filePath(QStringLiteral("processado.xml")));
    EXPECT_TRUE(invalido.isEmpty()) << invalido.toStdString();
    // The file here is the processed one from now on.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), xml);
    // The sales another workstation invoiced are left as they are.
    EXPECT_FALSE(vendas);
}

} // namespace

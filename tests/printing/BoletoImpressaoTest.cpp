// Boletos of a title: the account chosen and renewed, the titles with their
// payer, detail block and codes written back before printing, the slips read
// back from the PDF with their barcode decoded, the PDF to a chat number.
#include "VendaDocumentoTeste.h"

#include "tests/core/HttpTeste.h"
#include "tests/support/fiscal/HttpsTeste.h"

#include "core/uVozeloWinHttpMultipart.h"
#include "platform/db/Pendencia.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ServidorModelo.h"

#include <QRegularExpression>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

namespace {

class BoletoImpressao : public ImpressaoJobsTeste {
protected:
    void SetUp() override
    {
        ImpressaoJobsTeste::SetUp();
        Sessao.UsuarioCodigo = 7;
        ImpParam.ImpBoletoFiltro = {315, 2};
        operador.onModal("QPrintPreviewDialog", [this](QDialog& d) {
            titulo = d.windowTitle();
            pdf = pasta.filePath("boleto.pdf");
            texto = PreviaTexto(d, pdf);
            ++previas;
            return int(QDialog::Accepted);
        });
        regras();
    }
    void regras()
    {
        selecao("12345-7", -5, QDate(2030, 5, 10));
        conta("0057", "", "", "");
        db.on("VALBOLETO VALOR")
            .rows({"CLIENOME", "CLIE", "EMPCODIGO", "TITREC", "PARCTITREC", "BOLOBST", "BOLOBSP", "MORADIA", "DOCP", "DOCT", "VALOR", "VENBOLETO",
                   "TITRECDATA", "NOSSONRO", "CARTEIRA", "MULTA"},
                  {{"JOSÉ D'ÁVILA", 12, 2, 315, "1", "NAO RECEBER APOS 30 DIAS", "", "0.50", "12345678900", "RN900 1", "150.00", QDate(2030, 5, 10),
                    QDate(2030, 4, 10), "12345678", "109", "2.00"},
                   {"JOSÉ D'ÁVILA", 12, 2, 315, "2", "NAO RECEBER APOS 30 DIAS", "SEGUNDA PARCELA", "0.50", "12345678900", "RN900 2", "150.00",
                    QDate(2030, 6, 10), QDate(2030, 4, 10), "12345679", "109", "2.00"}});
        db.on("FROM CLIENTE_ENDERECO")
            .row({"CLIECODIGO", "ENDERE", "BAIRRO", "MUNICIPIO", "CEP", "COMPLE", "ENDUF", "NUMERO"},
                 {12, "RUA DAS FLORES", "CENTRO", "CAMPINAS", "13000-000", "", "SP", "10"});
        db.on("TIT_REC_BAIXA TB").rows({"TIPO", "NOME", "DOC", "DATA", "VALOR"},
                                       {{"Titulo Renegociado", "JOSÉ D'ÁVILA", "NF123 - 1", QDate(2030, 1, 10), "180.00"},
                                        {"Titulo Renegociado", "JOSÉ D'ÁVILA", "NF123 - 2", QDate(2030, 2, 10), "120.00"}});
    }
    void selecao(const QString& conta, int dia, const QDate& venc)
    {
        db.on("DATEDIFF ( day ,PARTITRECVENC").row({"EMPCODIGO", "TITREC", "NROBANCO", "NROCONTA", "EMPBAN", "VENBOLETO", "DIA"},
                                                   {2, 315, "341", conta, conta.isEmpty() ? QVariant() : QVariant(2), venc, dia});
    }
    void conta(const char* agencia, const char* digage, const char* digito, const char* variacao, const char* banco = "ITAU")
    {
        db.on("FROM CONT_BANC C LEFT JOIN BANCO")
            .row({"DOCUMENT", "CONTAGENCIA", "CARTEIRA", "CONTBANCTITULAR", "CONTRATO", "Convenio", "ClientSecret", "BANCNOME", "VARIACAO", "DIGITO",
                  "DIGAGE", "EMPCEP", "EMPBAIRRO", "EMPCIDADE", "EMPENDERECO", "EMPUF", "EMPFONE1"},
                 {"12.345.678/0001-90", agencia, "109", "LOJA CENTRO LTDA", "54321", "1234567", "segredo-do-banco", banco, variacao, digito, digage,
                  "13000-000", "CENTRO", "CAMPINAS", "AV BRASIL, 10", "SP", "(19) 3333-4444"});
    }
    int contar(const QString& trecho) const
    {
        int n = 0;
        for (const FakeCall& c : db.calls())
            if (c.sql.contains(trecho)) ++n;
        return n;
    }

    QString texto, pdf, titulo;
    int previas = 0;
};

} // namespace

// The detail block: a line per row in fixed columns, and the TOTAL line when the sum is not 0.
TEST_F(BoletoImpressao, DetailBlockLines)
{
    TDMPrint dm;
    dm.ADOQBolDetal.setText("select TIT_REC_BAIXA TB");
    dm.ADOQBolDetal.open();
    const QStringList l = BoletoDetalheLinhas(dm.ADOQBolDetal);
    ASSERT_EQ(l.size(), 5);
    EXPECT_EQ(l[0].toStdString(), "Titulo Renegociado             JOSÉ D'ÁVILA                        NF123 - 1       10/01/2030         180,00");
    EXPECT_EQ(l[2], "");
    EXPECT_EQ(l[4].toStdString(),
              "TOTAL ................................................................................... Valor: R$ 300,00         ");
    db.on("TIT_REC_BAIXA TB").rows({"TIPO", "NOME", "DOC", "DATA", "VALOR"}, {{"VENDA", "ANA", "10", QDate(2030, 1, 10), "0"}});
    dm.ADOQBolDetal.open();
    EXPECT_EQ(BoletoDetalheLinhas(dm.ADOQBolDetal).size(), 1);
}

// Printing: the codes of each title written back before the preview; the
// slips show payer, beneficiary, instructions and the detail block, and the
// barcode reads back as the 44 digits.
TEST_F(BoletoImpressao, SlipsPrintAfterTheCodesAreWrittenBack)
{
    TDMPrint dm;
    dm.ImpressaoBoleto();
    ConferirGolden("Boleto.sql", Registro(db.calls()));
    ASSERT_EQ(dm.BoletoTitulos.size(), 2u);
    const boleto::Codigos& k = dm.BoletoTitulos[0].codigos;
    EXPECT_TRUE(boleto::CodigoBarrasValido(k.codigoBarras));
    EXPECT_TRUE(k.codigoBarras.startsWith("3419"));
    EXPECT_EQ(dm.BoletoConta.conta.conta, "12345");
    EXPECT_EQ(dm.BoletoConta.conta.contaDigito, "7");
    // No account, no renewal: the boleto of a valid account is not renewed.
    EXPECT_EQ(contar("SP_TITULO_REC_BOLETO_ATUALIZAR_TIT"), 0);
    // The codes of the print go in one batch, before the preview opens; the
    // detail block, the same for every instalment of the title, is read once.
    EXPECT_EQ(previas, 1);
    const auto escritas = db.callsWith("UPDATE PARCEL_TITREC SET BOLCODBARRA=");
    ASSERT_EQ(escritas.size(), 1u);
    EXPECT_EQ(escritas[0].sql.count("UPDATE PARCEL_TITREC SET BOLCODBARRA="), 2);
    EXPECT_TRUE(escritas[0].sql.contains("AND PARCTITREC='1'") && escritas[0].sql.contains("AND PARCTITREC='2'"));
    EXPECT_EQ(contar("TIT_REC_BAIXA TB"), 1);
    for (const char* t : {"Recibo do Pagador", "341-7", "LOJA CENTRO LTDA", "12.345.678/0001-90", "JOSÉ D'ÁVILA", "123.456.789-00",
                          "RUA DAS FLORES, 10 - CENTRO - 13000-000 - CAMPINAS/SP", "NAO RECEBER APOS 30 DIAS", "SEGUNDA PARCELA", "NF123 - 1",
                          "TOTAL ....", "R$ 300,00", "10/05/2030", "150,00", "RN900 1", "0057 / 12345-7", "109/12345678-", "Ficha de Compensação"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
    EXPECT_TRUE(texto.contains(k.linhaDigitavel)) << k.linhaDigitavel.toStdString();
    EXPECT_FALSE(texto.contains("segredo-do-banco"));
    EXPECT_TRUE(PdfCodigosLidos(pdf, pasta.filePath("boleto")).contains("I2/5:" + k.codigoBarras));
}

// The preview closed without printing: the codes stand, but the print is
// not done, and the caller learns it (it keeps the boletos owed).
TEST_F(BoletoImpressao, APreviewClosedWithoutPrintingIsNoPrint)
{
    operador.onModal("QPrintPreviewDialog", [this](QDialog&) {
        ++previas;
        return int(QDialog::Rejected);
    });
    TDMPrint dm;
    try {
        dm.ImpressaoBoleto();
        ADD_FAILURE() << "closed unprinted, taken as printed";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8("A visualização dos boletos foi fechada sem imprimi-los."));
    }
    EXPECT_EQ(previas, 1);
    EXPECT_EQ(db.callsWith("UPDATE PARCEL_TITREC SET BOLCODBARRA=").size(), 1u);
}

// The boletos always open in their preview, captioned "Boleto", whatever the
// module's last print chose (a settlement's receipt printed straight leaves
// ImpDireto set); the shop's logo beside the program heads each slip.
TEST_F(BoletoImpressao, PreviewWithTheShopsLogoWhateverTheLastPrintChose)
{
    // A logo that reads back: a QR code, decoded from the page.
    QImage logo(400, 400, QImage::Format_RGB32);
    logo.fill(Qt::white);
    {
        QPainter p(&logo);
        ASSERT_TRUE(report::drawBarcode(p, QRectF(20, 20, 360, 360), report::BarcodeType::QrCode, "LOGO DA LOJA"));
    }
    for (const bool comLogo : {false, true}) {
        SCOPED_TRACE(comLogo);
        if (comLogo) ASSERT_TRUE(logo.save(Paths::arquivoPrograma("LogoMarca.JPG"), "JPG", 95));
        for (const bool direto : {true, false}) {
            ImpParam.ImpDireto = direto;
            previas = 0;
            titulo.clear();
            jobs.clear();
            TDMPrint dm;
            dm.ImpressaoBoleto();
            EXPECT_EQ(previas, 1) << direto;
            EXPECT_EQ(titulo, "Boleto");
            EXPECT_TRUE(jobs.empty()) << direto;
        }
        const QStringList codigos = PdfCodigosLidos(pdf, pasta.filePath(comLogo ? "com-logo" : "sem-logo"));
        EXPECT_EQ(codigos.contains("QR-Code:LOGO DA LOJA"), comLogo) << codigos.join('\n').toStdString();
        EXPECT_EQ(codigos.filter("I2/5:").size(), 1) << codigos.join('\n').toStdString();
        // The detail block is still whole below the logo.
        EXPECT_TRUE(texto.contains("TOTAL ....")) << texto.toStdString();
    }
}

// An instalment without an account, overdue, or whose boleto expired renews
// the title once, and the selection is read again; a valid one is not renewed.
TEST_F(BoletoImpressao, RenewalDecidedOnTheFirstInstalment)
{
    struct Caso {
        const char* nome;
        QString conta;
        int dia;
        QDate venc;
        bool renova;
    };
    const Caso casos[] = {
        {"sem conta", "", -3, QDate(2030, 1, 1), true},
        {"vencida", "12345-7", 2, QDate(2030, 1, 1), true},
        {"boleto expirado", "12345-7", -1, QDate::currentDate().addDays(-1), true},
        {"em dia", "12345-7", 0, QDate::currentDate(), false},
    };
    for (const Caso& c : casos) {
        db.clearCalls();
        // The renewal gives the instalment its account.
        const QStringList cols{"EMPCODIGO", "TITREC", "NROBANCO", "NROCONTA", "EMPBAN", "VENBOLETO", "DIA"};
        db.on("DATEDIFF ( day ,PARTITRECVENC")
            .row(cols, {2, 315, "341", c.conta, c.conta.isEmpty() ? QVariant() : QVariant(2), c.venc, c.dia})
            .then()
            .row(cols, {2, 315, "341", "12345-7", 2, QDate(2030, 1, 1), -3});
        TDMPrint dm;
        dm.CarregarBoleto();
        const auto sp = db.callsTo("SP_TITULO_REC_BOLETO_ATUALIZAR_TIT");
        ASSERT_EQ(sp.size(), c.renova ? 1u : 0u) << c.nome;
        EXPECT_EQ(contar("DATEDIFF ( day ,PARTITRECVENC"), c.renova ? 2 : 1) << c.nome;
        if (c.renova) {
            const FakeCall chamada = sp.at(0);
            EXPECT_EQ(chamada.input("EMP").toInt(), 2);
            EXPECT_EQ(chamada.input("TIT").toInt(), 315);
            EXPECT_EQ(chamada.input("USU").toInt(), 7);
            EXPECT_EQ(chamada.input("TIP").toString(), "I");
        }
        EXPECT_EQ(dm.BoletoTitulos.size(), 2u) << c.nome;
    }
}

// The renewal is one write under its token, its need checked again on the
// server under a lock: a lost answer is told by the token and never renews
// twice; another workstation's renewal since the read is taken as it stands.
TEST_F(BoletoImpressao, RenewalWithItsAnswerLostOrDoneElsewhere)
{
    struct Caso {
        const char* nome;
        std::function<void(FakeDatabase&)> armar;
        bool lancaPrimeira;   // the first load stops with the server's word
        int renovacoes;       // renewals sent over both loads
        int gravadas;         // renewals the server holds at the end
        const char* mensagem; // what the operator reads (empty: nothing)
    };
    const QString sp = "SP_TITULO_REC_BOLETO_ATUALIZAR_TIT";
    const Caso casos[] = {
        {"gravada, resposta perdida", [&](FakeDatabase& d) { d.proc(sp).lost().once(); }, false, 1, 1, "a renovação do boleto foi gravado(a)"},
        {"caiu antes do commit", [&](FakeDatabase& d) { d.proc(sp).dropped("HYT00").once(); }, true, 2, 1, "Nada foi gravado"},
        {"gravada, conferência falha",
         [&](FakeDatabase& d) {
             d.proc(sp).lost().once();
             d.on(kChecagemToken).dropped().once();
         },
         true, 1, 1, "não foi possível saber"},
        {"renovada por outra estação", [&](FakeDatabase& d) { d.proc(sp).error("BOLETO_RENOVADO").once(); }, false, 1, 0, ""},
    };
    const QStringList cols{"EMPCODIGO", "TITREC", "NROBANCO", "NROCONTA", "EMPBAN", "VENBOLETO", "DIA"};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Db::PendentesLimpar();
        db.clearCalls();
        operador.clear();
        // Overdue when read; with its account once renewed (here or elsewhere).
        db.on("DATEDIFF ( day ,PARTITRECVENC")
            .row(cols, {2, 315, "341", "12345-7", 2, QDate(2030, 1, 1), 4})
            .then()
            .row(cols, {2, 315, "341", "12345-7", 2, QDate(2030, 1, 1), -3});
        c.armar(db);
        TDMPrint dm;
        bool lancou = false;
        QString erro;
        try {
            dm.CarregarBoleto();
        } catch (const DbError& e) {
            lancou = true;
            erro = e.mensagem();
        }
        EXPECT_EQ(lancou, c.lancaPrimeira);
        if (lancou) {
            // The operator tries again: the read finds it overdue, and the
            // renewal goes only where the first did not.
            db.on("DATEDIFF ( day ,PARTITRECVENC")
                .row(cols, {2, 315, "341", "12345-7", 2, QDate(2030, 1, 1), 4})
                .then()
                .row(cols, {2, 315, "341", "12345-7", 2, QDate(2030, 1, 1), -3});
            dm.CarregarBoleto();
        }
        const auto chamadas = db.callsTo(sp);
        EXPECT_EQ(int(chamadas.size()), c.renovacoes);
        EXPECT_EQ(db.committed(sp), c.gravadas);
        for (const FakeCall& ch : chamadas) {
            EXPECT_TRUE(ch.sql.contains("WITH (UPDLOCK,HOLDLOCK) WHERE P.TITREC=315 AND P.EMPCODIGO=2")) << ch.sql.toStdString();
            EXPECT_TRUE(ch.sql.contains("DATEDIFF(day,P.PARTITRECVENC,getdate())>0"));
            EXPECT_FALSE(ch.token.isEmpty());
        }
        EXPECT_EQ(dm.BoletoTitulos.size(), 2u);
        EXPECT_EQ(dm.BoletoConta.conta.conta, "12345");
        const QString visto = erro + '\n' + operador.texts().join('\n');
        if (*c.mensagem) EXPECT_TRUE(visto.contains(QString::fromUtf8(c.mensagem))) << visto.toStdString();
        else EXPECT_FALSE(visto.contains("gravad")) << visto.toStdString();
        EXPECT_FALSE(Db::HaPendente(Db::Registro("boleto", {2, 315})));
    }
    // The e-mail renews only a title without an account, and asks the same on the server.
    EXPECT_EQ(BoletoRenovacaoCondicao(315, 2, true).count("DATEDIFF"), 0);
    EXPECT_TRUE(BoletoRenovacaoCondicao(315, 2, true).contains("ISNULL(LTRIM(RTRIM(P.NROCONTA)),'')=''"));
}

// The account is read once per bank and account until the company is loaded
// again; the agency and account digits by bank.
TEST_F(BoletoImpressao, AccountLoadedOnceWithItsDigits)
{
    TDMPrint dm;
    dm.CarregarBoleto();
    dm.CarregarBoleto();
    EXPECT_EQ(contar("FROM CONT_BANC C LEFT JOIN BANCO"), 1);
    dm.ContaBoletoChavesLimpar();
    dm.CarregarBoleto();
    EXPECT_EQ(contar("FROM CONT_BANC C LEFT JOIN BANCO"), 2);
    EXPECT_TRUE(db.statements().join('\n').contains("WHERE C.EMPCODIGO=2 AND C.BANCO=341 AND CONTBAN='12345-7'"));
    // The beneficiary's document reaches the bank layer (CrediSIS checks it in the barcode).
    EXPECT_EQ(dm.BoletoConta.conta.documento, "12.345.678/0001-90");

    struct Caso {
        const char *banco, *agencia, *digage, *digito, *variacao, *contaTexto;
        const char *agencia2, *agDigito, *conta, *contaDigito, *modalidade;
    };
    const Caso casos[] = {
        {"1", "1234-0", "", "", "", "567890-1", "1234", "X", "567890", "1", ""},
        {"1", "1234", "", "", "", "567890", "1234", "X", "567890", "0", ""},
        {"237", "1234-5", "", "8", "", "0012345", "1234", "5", "0012345", "8", ""},
        {"748", "0730", "9", "", "03", "12345", "0730", "03", "12345", "0", ""},
        {"756", "4133", "", "", "01", "123456-7", "4133", "0", "123456", "7", "01"},
    };
    for (const Caso& c : casos) {
        db.on("FROM CONT_BANC C LEFT JOIN BANCO")
            .row({"CONTAGENCIA", "DIGAGE", "DIGITO", "VARIACAO", "BANCNOME", "CONTBANCTITULAR"}, {c.agencia, c.digage, c.digito, c.variacao, "B", "T"});
        dm.ContaBoletoEmpresa = "2";
        dm.ContaBoletoBanco = c.banco;
        dm.ContaBoletoConta = c.contaTexto;
        dm.ContaBoletoModo = "I";
        dm.CarregarContaACBR();
        const boleto::Conta& k = dm.BoletoConta.conta;
        EXPECT_EQ(k.agencia, c.agencia2) << c.banco << c.agencia;
        EXPECT_EQ(k.agenciaDigito, c.agDigito) << c.banco << c.agencia;
        EXPECT_EQ(k.conta, c.conta) << c.banco << c.contaTexto;
        EXPECT_EQ(k.contaDigito, c.contaDigito) << c.banco << c.contaTexto;
        EXPECT_EQ(k.modalidade, c.modalidade) << c.banco;
    }
    // Banks 8 and 353 collect as Santander: their slips carry bank 033.
    for (const char* banco : {"8", "33", "353"}) {
        db.on("FROM CONT_BANC C LEFT JOIN BANCO")
            .row({"CONTAGENCIA", "CARTEIRA", "CONTRATO", "BANCNOME", "CONTBANCTITULAR"}, {"3456", "101", "1234567", "SANTANDER", "T"});
        dm.ContaBoletoBanco = banco;
        dm.ContaBoletoConta = "13000123-4";
        dm.CarregarContaACBR();
        EXPECT_EQ(dm.BoletoConta.conta.banco, 33) << banco;
        EXPECT_TRUE(boleto::Montar(dm.BoletoConta.conta, {QDate(2030, 1, 10), Money::fromString(u"10,00"), "123", ""}).codigoBarras.startsWith("0339"))
            << banco;
    }
}

// Refusals: no account after the renewal, an account missing from CONT_BANC,
// a bank we do not issue for; nothing is written back and nothing shows.
TEST_F(BoletoImpressao, Refusals)
{
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"sem conta", [this] { selecao("", -1, QDate(2030, 1, 1)); }, "conta bancária não cadastrada"},
        {"conta fora de CONT_BANC", [this] { db.on("FROM CONT_BANC C LEFT JOIN BANCO").rows({"CONTAGENCIA"}, {}); }, "conta bancária não cadastrada"},
        {"banco sem boleto", [this] {
             db.on("DATEDIFF ( day ,PARTITRECVENC").row({"EMPCODIGO", "TITREC", "NROBANCO", "NROCONTA", "EMPBAN", "VENBOLETO", "DIA"},
                                                        {2, 315, "25", "55", 2, QDate(2030, 5, 10), -5});
             conta("0001", "", "", "", "BANCO ALFA");
         },
         "O banco 025 (BANCO ALFA) não é suportado"},
    };
    for (const Caso& c : casos) {
        db.clearCalls();
        db.clearRules();
        regras();
        c.preparar();
        TDMPrint dm;
        try {
            dm.ImpressaoBoleto();
            ADD_FAILURE() << c.nome;
        } catch (const std::exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QString::fromUtf8(c.mensagem))) << c.nome << ": " << e.what();
        }
        EXPECT_EQ(contar("UPDATE PARCEL_TITREC"), 0) << c.nome;
        EXPECT_EQ(previas, 0) << c.nome;
    }
    ImpParam.ImpBoletoFiltro = {};
    TDMPrint dm;
    EXPECT_THROW(dm.ImpressaoBoleto(), std::runtime_error);
}

// The slips to a chat number as one PDF from a private folder: removed once the
// gateway takes it; kept, readable by this user only, when the send fails, and
// the failure says where.
TEST_F(BoletoImpressao, PdfToAChatNumber)
{
    CaTesteConfiavel ca;
    HttpTeste servidor(HttpsServidorTeste());
    const QString temporaria = pasta.filePath("tmp");
    ASSERT_TRUE(QDir().mkpath(temporaria));
    const QByteArray tmpAnterior = qgetenv("TMPDIR");
    qputenv("TMPDIR", temporaria.toUtf8());
    Sessao.TokenVozelo = "token";
    Sessao.VozeloUrl = QString("https://127.0.0.1:%1/api/messages/send").arg(servidor.porta());
    for (int status : {201, 500}) {
        servidor.status = status;
        servidor.resposta = status == 201 ? "{\"ok\":true}" : "falhou";
        operador.clear();
        TDMPrint dm;
        dm.ImpressaoBoletoWhatsApp("5519999990000", "Seu boleto");
        const HttpPedido& p = servidor.pedidos.back();
        const QByteArray tipo = p.cabecalhos.value("content-type");
        const auto partes = HttpTeste::partes(p.corpo, tipo.mid(tipo.indexOf("boundary=") + 9));
        QByteArray anexo, nome;
        for (const auto& x : partes)
            if (x.nome == "medias") {
                anexo = x.conteudo;
                nome = x.cabecalhos;
            }
        EXPECT_TRUE(anexo.startsWith("%PDF")) << status;
        EXPECT_TRUE(nome.contains("filename=\"boleto_")) << nome.toStdString();
        ASSERT_EQ(operador.messages().size(), 1u);
        if (status == 201) {
            EXPECT_EQ(operador.messages()[0].texto, "PDF enviado com sucesso via WhatsApp!");
            // Nothing of the payers' slips is left in the temporary folder.
            EXPECT_TRUE(QDir(temporaria).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
            continue;
        }
        EXPECT_EQ(operador.messages()[0].icone, ui::Icone::Erro);
        const QString aviso = operador.messages()[0].texto;
        const QString inicio = "Falha ao enviar PDF pelo Vozelo.\r\nStatus: 500\r\nResposta: falhou\r\nArquivo mantido em: ";
        ASSERT_TRUE(aviso.startsWith(inicio)) << aviso.toStdString();
        const QString mantido = aviso.mid(inicio.size());
        EXPECT_TRUE(mantido.startsWith(temporaria)) << mantido.toStdString();
        EXPECT_TRUE(QFileInfo(mantido).fileName().startsWith("boleto_"));
        QFile f(mantido);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << mantido.toStdString();
        EXPECT_EQ(f.readAll(), anexo);   // the very file the gateway refused
        EXPECT_EQ(f.permissions() & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
        const QFile::Permissions outros = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        EXPECT_EQ(QFileInfo(QFileInfo(mantido).absolutePath()).permissions() & outros, QFile::Permissions());
    }
    // No answer: the slips may have gone. The file stays and the error says
    // where; the same slips to the same number are asked about before going again.
    servidor.semResposta = true;
    const size_t antes = servidor.pedidos.size();
    try {
        TDMPrint dm;
        dm.ImpressaoBoletoWhatsApp("5519999990000", "Seu boleto");
        ADD_FAILURE() << "no error";
    } catch (const VozeloErro& e) {
        EXPECT_TRUE(e.talvezEnviado());
        const QString texto = QString::fromUtf8(e.what());
        ASSERT_TRUE(texto.contains("Arquivo mantido em: ")) << e.what();
        EXPECT_TRUE(QFileInfo(texto.mid(texto.indexOf("Arquivo mantido em: ") + 20)).isFile()) << e.what();
    }
    EXPECT_EQ(servidor.pedidos.size(), antes + 1);
    operador.clear();
    operador.answer(false);
    {
        TDMPrint dm;
        dm.ImpressaoBoletoWhatsApp("5519999990000", "Seu boleto");
    }
    ASSERT_EQ(operador.questions().size(), 1u);
    EXPECT_EQ(operador.questions()[0], VozeloReenviarPergunta);
    EXPECT_EQ(servidor.pedidos.size(), antes + 1);
    VozeloTalvezEnviadosLimpar();
    if (tmpAnterior.isEmpty()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", tmpAnterior);
}

// The codes of one print are one transaction: a title the bank refuses, or a
// write that fails, leaves none written and nothing shown; the retry writes them all.
TEST_F(BoletoImpressao, CodesWrittenAllOrNone)
{
    db.on("VALBOLETO VALOR")
        .rows({"CLIENOME", "CLIE", "EMPCODIGO", "TITREC", "PARCTITREC", "MORADIA", "DOCP", "DOCT", "VALOR", "VENBOLETO", "TITRECDATA", "NOSSONRO",
               "CARTEIRA", "MULTA"},
              {{"ANA", 12, 2, 315, "1", "0.50", "12345678900", "RN900 1", "150.00", QDate(2030, 5, 10), QDate(2030, 4, 10), "12345678", "109", "2.00"},
               {"ANA", 12, 2, 315, "2", "0.50", "12345678900", "RN900 2", "150.00", QDate(2030, 6, 10), QDate(2030, 4, 10), "123456789", "109",
                "2.00"}});
    {
        TDMPrint dm;
        EXPECT_THROW(dm.ImpressaoBoleto(), boleto::BoletoErro);
    }
    EXPECT_EQ(contar("UPDATE PARCEL_TITREC"), 0);
    EXPECT_EQ(previas, 0);

    db.clearRules();
    regras();
    db.clearCalls();
    db.on("UPDATE PARCEL_TITREC SET BOLCODBARRA=").error("Deadlock victim").once();
    TDMPrint dm;
    try {
        dm.ImpressaoBoleto();
        ADD_FAILURE() << "a escrita falhou e o boleto seguiu";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("Deadlock victim")) << e.what();
    }
    EXPECT_EQ(previas, 0);
    EXPECT_TRUE(db.callsWith("UPDATE PARCEL_TITREC").at(0).sql.startsWith("SET NOCOUNT ON\nSET XACT_ABORT ON\nBEGIN TRAN\n"));
    db.clearCalls();
    dm.ImpressaoBoleto();
    EXPECT_EQ(previas, 1);
    const auto escritas = db.callsWith("UPDATE PARCEL_TITREC SET BOLCODBARRA=");
    ASSERT_EQ(escritas.size(), 1u);
    EXPECT_EQ(escritas[0].sql.count("UPDATE PARCEL_TITREC"), 2);
}

// One printed slip of each bank's layout, its barcode read back by zbarimg as
// the 44 digits computed for it.
TEST(BoletoLeitura, PrintedBarcodeOfEachLayoutReadsBack)
{
    struct Caso {
        const char* nome;
        boleto::Conta conta;
        const char *nossoNumero, *carteira;
    };
    const Caso casos[] = {
        {"Banco do Brasil, convênio de 7", {1, "BANCO DO BRASIL", "1234", "5", "567890", "1", "17", "1234567", "", ""}, "42", ""},
        {"Banco do Brasil, convênio de 4", {1, "BANCO DO BRASIL", "1234", "5", "567890", "1", "18", "1234", "", ""}, "4521", ""},
        {"Santander", {33, "SANTANDER", "3456", "", "13000123", "4", "101", "", "1234567", ""}, "123", ""},
        {"Caixa", {104, "CAIXA", "0123", "", "123456", "7", "RG", "", "654321", ""}, "987654321", ""},
        {"Bradesco", {237, "BRADESCO", "1234", "", "12345", "6", "09", "", "", ""}, "12345678901", ""},
        {"Itaú", {341, "ITAU", "0057", "", "12345", "7", "109", "", "", ""}, "12345678", ""},
        {"Sicredi", {748, "SICREDI", "0730", "03", "", "", "", "", "12345", ""}, "25200004", ""},
        {"Sicoob", {756, "SICOOB", "4133", "", "", "", "1", "", "1234567", "01"}, "321", ""},
    };
    QTemporaryDir pasta;
    for (const Caso& c : casos) {
        BoletoCedente cedente;
        cedente.conta = c.conta;
        cedente.nome = "LOJA CENTRO LTDA";
        BoletoTitulo t;
        t.vencimento = QDate(2026, 3, 10);
        t.valor = Money::fromString(u"1234,56");
        t.nossoNumero = c.nossoNumero;
        t.carteira = c.carteira;
        t.sacadoNome = "ANA";
        t.codigos = boleto::Montar(c.conta, {t.vencimento, t.valor, t.nossoNumero, t.carteira});
        report::Report r;
        BoletoRelatorioMontar(r, cedente, {t}, QString());
        const QString pdf = pasta.filePath(QString::number(c.conta.banco) + ".pdf");
        ASSERT_TRUE(r.writePdf(pdf)) << c.nome;
        EXPECT_EQ(PdfCodigosLidos(pdf, pasta.filePath("leitura")), QStringList{"I2/5:" + t.codigos.codigoBarras}) << c.nome;
    }
}

// The same for a slip of each newer layout family (two tests, so that each
// stays well inside the time a loaded machine gives one test).
TEST(BoletoLeitura, PrintedBarcodeOfEachNewerLayoutReadsBack)
{
    struct Caso {
        const char* nome;
        boleto::Conta conta;
        const char *nossoNumero, *carteira;
    };
    const Caso casos[] = {
        {"Caixa, código de 7 dígitos", {104, "CAIXA", "0123", "", "", "", "RG", "", "1234567", ""}, "987654321", ""},
        {"Banrisul", {41, "BANRISUL", "1102", "", "", "", "", "", "9000150", ""}, "22832563", ""},
        {"Safra", {422, "SAFRA", "0040", "0", "00027824", "7", "", "", "", ""}, "26173001", ""},
        {"Citibank", {745, "CITIBANK", "0001", "", "", "", "301", "0654321129", "", ""}, "777", ""},
        {"HSBC, sem registro", {399, "HSBC", "1234", "", "", "", "CNR", "", "3511236", ""}, "123", ""},
        {"Ailos", {85, "AILOS", "0101", "5", "0244140", "3", "1", "101002", "", ""}, "71", ""},
        {"CrediSIS", {97, "CREDISIS", "0002", "", "", "", "18", "009871", "", "", "019.009.282-30"}, "137", ""},
        {"C6", {336, "C6", "0001", "", "", "", "20", "", "123456789012", ""}, "321", ""},
    };
    QTemporaryDir pasta;
    for (const Caso& c : casos) {
        BoletoCedente cedente;
        cedente.conta = c.conta;
        cedente.nome = "LOJA CENTRO LTDA";
        BoletoTitulo t;
        t.vencimento = QDate(2026, 3, 10);
        t.valor = Money::fromString(u"1234,56");
        t.nossoNumero = c.nossoNumero;
        t.carteira = c.carteira;
        t.sacadoNome = "ANA";
        t.codigos = boleto::Montar(c.conta, {t.vencimento, t.valor, t.nossoNumero, t.carteira});
        report::Report r;
        BoletoRelatorioMontar(r, cedente, {t}, QString());
        const QString pdf = pasta.filePath(QString::number(c.conta.banco) + ".pdf");
        ASSERT_TRUE(r.writePdf(pdf)) << c.nome;
        EXPECT_EQ(PdfCodigosLidos(pdf, pasta.filePath("leitura")), QStringList{"I2/5:" + t.codigos.codigoBarras}) << c.nome;
    }
}

// The codes' answer lost after their commit: read back from the instalments as
// the server holds them, found written, the slip prints and nothing is sent
// again; dropped before the commit, found not written, nothing prints.
TEST_F(BoletoImpressao, LostCodesAreReadBackFromTheInstalments)
{
    for (const bool commitou : {true, false}) {
        SCOPED_TRACE(commitou ? "committed, answer lost" : "dropped before the commit");
        Db::PendentesLimpar();
        db.clearCalls();
        operador.clear();
        previas = 0;
        ServidorModelo servidor(db);
        servidor.tabela("PARCEL_TITREC", {"EMPCODIGO", "TITREC", "PARCTITREC", "BOLCODBARRA", "BOLLINHADIG", "BOLNOSSONRO"}, {},
                        {{{"EMPCODIGO", 2}, {"TITREC", 315}, {"PARCTITREC", "1"}}, {{"EMPCODIGO", 2}, {"TITREC", 315}, {"PARCTITREC", "2"}}});
        servidor.escrita("UPDATE PARCEL_TITREC SET BOLCODBARRA=", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            static const QRegularExpression u("UPDATE PARCEL_TITREC SET BOLCODBARRA='([^']*)',BOLLINHADIG='([^']*)',BOLNOSSONRO='([^']*)' "
                                              "WHERE EMPCODIGO=(\\d+) AND TITREC=(\\d+) AND PARCTITREC='([^']*)'");
            for (auto it = u.globalMatch(c.sql); it.hasNext();) {
                const auto m = it.next();
                t["PARCEL_TITREC"].alterar(
                    [&m](const QVariantMap& l) {
                        return l["EMPCODIGO"].toInt() == m.captured(4).toInt() && l["TITREC"].toInt() == m.captured(5).toInt()
                               && l["PARCTITREC"].toString() == m.captured(6);
                    },
                    {{"BOLCODBARRA", m.captured(1)}, {"BOLLINHADIG", m.captured(2)}, {"BOLNOSSONRO", m.captured(3)}});
            }
        });
        FakeRule& r = db.on("UPDATE PARCEL_TITREC SET BOLCODBARRA=");
        (commitou ? r.lost() : r.dropped()).once();
        TDMPrint dm;
        QString erro;
        try {
            dm.ImpressaoBoleto();
        } catch (const std::exception& e) {
            erro = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(contar("UPDATE PARCEL_TITREC SET BOLCODBARRA="), 1);
        EXPECT_EQ(previas, commitou ? 1 : 0) << erro.toStdString() << operador.texts().join('|').toStdString();
        if (!commitou) EXPECT_TRUE(erro.contains(QString::fromUtf8("não foi gravado"))) << erro.toStdString();
        const ServidorModelo::Tabelas agora = servidor.estado();
        for (const QVariantMap& l : agora.at("PARCEL_TITREC").linhas)
            EXPECT_EQ(l["BOLCODBARRA"].toString().size(), commitou ? 44 : 0);
        EXPECT_FALSE(Db::HaPendente(Db::Registro("boleto", {2, 315})));
        db.clearRules();
        regras();
    }
}

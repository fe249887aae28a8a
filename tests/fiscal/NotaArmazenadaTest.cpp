// A note the database already holds: its XML file restored from the stored
// copy, the voiding of its number at the authority's stand-in, and its DANFE
// (80 mm for an NFC-e, A4 for an NF-e) from the stored XML, read back as text.
#include "NotaSefazApoio.h"

#include "core/Unit_Imp_Padrao_Geral.h"
#include "fiscal/UDanfeNFCe.h"
#include "platform/nfe/NFeErro.h"
#include "platform/report/Report.h"
#include "platform/textprint/TextPrint.h"
#include "tests/support/PdfTexto.h"
#include "tests/support/fiscal/NFCeExemplo.h"

#include <QDir>

namespace {

// The NotaGuardada fixture adds three things to NotaSefaz: the identity of a note (company 7,
// number 1, model 65, series 1), a sample NFC-e XML with its key, and scripted answers for the two
// reads that locate a stored note. Tests steer those answers by changing arquivo, cancelada and
// guardado.
class NotaGuardada : public NotaSefaz {
protected:
    void SetUp() override
    {
        // The base SetUp runs first because it resets the shared globals and registers the
        // settings rows; the rules added below sit on top of it.
        NotaSefaz::SetUp();
        DMS1Valores.NFeEmpresa = QStringLiteral("7");
        DMS1Valores.NFeNumero = QStringLiteral("1");
        DMS1Valores.NFeModelo = QStringLiteral("65");
        DMS1Valores.NFeSerie = QStringLiteral("1");
        NFCeExemploDados d;
        d.qrCode = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=1|3|2");
        // The key and the XML are built from the same data, so the key is the one inside the XML's
        // Id. xml55 and PdfSoComChaveDe44Digitos rely on this when they search for the key and
        // replace it.
        k65 = NFCeExemploChave(d);
        xml65 = NFCeExemplo(d);
        // The lambda reads the fixture's members at call time, so a test's later changes take
        // effect. A null arquivo gives no row, which is how a note without a NOTA_FISCAL_NFe row
        // is shown. The key comes back with the "NFe" prefix, as in the XML's Id.
        db.on("from NOTA_FISCAL_NFe NA,NOTA_FISCAL NF").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"CANCELADA", "ARQXML", "CHAVE"};
            if (!arquivo.isNull()) a.rows.push_back({cancelada, arquivo, QStringLiteral("NFe") + k65});
            return a;
        });
        // An empty guardado answers with no row, which the code under test takes as "no stored
        // copy".
        db.on("SELECT XMLNFE FROM NOTA_FISCAL_XML").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"XMLNFE"};
            // The driver hands an XML column over as text.
            if (!guardado.isEmpty()) a.rows.push_back({QString::fromUtf8(guardado)});
            return a;
        });
    }
    // The NF-e of the same sale: model 55 in its key and its ide.
    QByteArray xml55(QString* chave55) const
    {
        // The fields match the 65 key except for the model and a fixed emission date. The result
        // goes to *chave55, so the caller must pass a non-null pointer.
        nfe::ChaveCampos c;
        c.cUF = 35;
        c.emissao = QDate(2026, 12, 1);
        c.cnpj = CertificadosTeste::obter().cnpj;
        c.modelo = 55;
        c.serie = 1;
        c.numero = 1;
        c.cNF = 12345678;
        *chave55 = nfe::ChaveMontar(c);
        QByteArray x = xml65;
        x.replace(k65.toUtf8(), chave55->toUtf8());
        x.replace("<mod>65</mod>", "<mod>55</mod>");
        // The cDV tag is swapped separately because it holds the key's last character, the check
        // digit, which usually differs between the two keys.
        x.replace(("<cDV>" + k65.right(1) + "</cDV>").toUtf8(), ("<cDV>" + chave55->right(1) + "</cDV>").toUtf8());
        return x;
    }
    // Maps a Windows path into the temporary folder and flips every backslash. For example,
    // "C:\NFe\a.xml" becomes "<pasta>/raiz/C/NFe/a.xml".
    QString local(const QString& windows) const
    {
        QString p = windows;
        p.replace(QLatin1String("C:\\"), pasta.filePath(QStringLiteral("raiz/C/")));
        return p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    }
    // The report output opened: its report as text.
    QString saidaTexto(const std::function<void()>& imprimir, double* largura = nullptr)
    {
        QString texto;
        bool aberta = false;
        operador.onModal("TFrm_Imp_Padrao_Geral", [&](QDialog& d) {
            auto& f = static_cast<TFrm_Imp_Padrao_Geral&>(d);
            aberta = true;
            // The width is in millimetres: 80 for the roll, 210 for A4.
            if (largura) *largura = f.PP_Relatorio->pageSetup().sizeMm.width();
            texto = PdfTexto(f.PP_Relatorio->toPdf(false), pasta.filePath(QStringLiteral("saida.pdf")));
            // Rejecting closes the dialog without printing to any device.
            return int(QDialog::Rejected);
        });
        imprimir();
        // After printing, the global form pointer must be released again.
        EXPECT_EQ(Frm_Imp_Padrao_Geral, nullptr);
        return aberta ? texto : QStringLiteral("(nada aberto)");
    }

    QString k65;
    QByteArray xml65;
    // This is a QVariant so it can be null (no row at all) as well as an empty string (a row
    // without a file name).
    QVariant arquivo = QStringLiteral("C:\\NFe\\Loja\\202612\\NFCe\\nota-nfe.xml");
    QString cancelada = QStringLiteral("N");
    QByteArray guardado;
};

TEST_F(NotaGuardada, ArquivoDaNotaRestauradoDaCopiaGuardada)
{
    // Each case gives the state before the call (file on disk, stored copy) and what must follow
    // (file written, stored copy queried).
    struct Caso {
        const char* nome;
        bool arquivoExiste;
        bool copiaGuardada;
        bool escrito;        // the file holds the stored copy afterwards
        bool consultouCopia;
    };
    // An existing file is kept even when stale, and the copy is not even read. A missing file is
    // written from the copy. With neither, the copy is queried, the rebuild finds no rows, and the
    // call ends with no file and no exception.
    const Caso casos[] = {
        {"o arquivo existe: nada muda", true, true, false, false},
        {"falta o arquivo: vem da cópia guardada", false, true, true, true},
        {"sem arquivo nem cópia: nada a escrever, nenhum erro", false, false, false, true},
    };
    const QString destino = local(arquivo.toString());
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Clearing the calls makes the per-case checks count only this iteration's statements.
        db.clearCalls();
        // The file is removed first because the previous case may have written it.
        QFile::remove(destino);
        if (c.arquivoExiste) {
            QDir().mkpath(QFileInfo(destino).absolutePath());
            QFile f(destino);
            f.open(QIODevice::WriteOnly);
            f.write("<antigo/>");
        }
        guardado = c.copiaGuardada ? xml65 : QByteArray();
        s1.LocalizarArquivo();
        // The locating row fills the file name, the prefixed key and the cancel mark in every
        // case, whatever happens to the file.
        EXPECT_EQ(DMS1Valores.NFeArquivoXml, arquivo.toString());
        EXPECT_EQ(DMS1Valores.NFeChave, QStringLiteral("NFe") + k65);
        EXPECT_EQ(DMS1Valores.NFeCancelada, "N");
        QFile f(destino);
        if (c.escrito) {
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), xml65);   // apostrophes and accents as stored
        } else if (c.arquivoExiste) {
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), "<antigo/>");
        } else {
            EXPECT_FALSE(f.exists());
        }
        EXPECT_EQ(!db.callsWith("FROM NOTA_FISCAL_XML").empty(), c.consultouCopia);
        // Without any copy the note is made again from its rows (here there are none: it stops quietly).
        EXPECT_EQ(db.callsWith("from NOTA_FISCAL N left join MUNICIPIOS").size(), c.consultouCopia && !c.copiaGuardada ? 1u : 0u);
        // Only reads, and nothing goes to the authority.
        for (const FakeCall& call : db.calls()) EXPECT_TRUE(call.sql.trimmed().startsWith("select", Qt::CaseInsensitive)) << call.sql.toStdString();
        EXPECT_TRUE(sefaz.pedidos().empty());
    }
    // Only the last iteration's calls remain here. Company and number are bound as integers, while
    // model and series are bound as text.
    const auto& lidas = db.callsWith("from NOTA_FISCAL_NFe NA");
    ASSERT_FALSE(lidas.empty());
    for (const QVariant& v : {QVariant(7), QVariant(1), QVariant("65"), QVariant("1")}) EXPECT_TRUE(lidas[0].binds.contains(v));

    // A note without a file name, or with one that leaves the root, stops with a message.
    for (const QVariant& caminho : {QVariant(QString()), QVariant(QStringLiteral("C:\\..\\..\\..\\etc\\nota.xml"))}) {
        // The second path climbs out of the root through "..", so even after mapping it would land
        // outside the temporary folder.
        arquivo = caminho;
        EXPECT_THROW(s1.LocalizarArquivo(), nfe::NFeErro) << caminho.toString().toStdString();
    }
    arquivo = QVariant();   // no NOTA_FISCAL_NFe row at all
    EXPECT_THROW(s1.LocalizarArquivo(), nfe::NFeErro);
}

TEST_F(NotaGuardada, InutilizacaoDeUmaFaixa)
{
    // Start and end are equal: a range of one number.
    DMS1Valores.NFeNumero = QStringLiteral("5");
    DMS1Valores.NFeNumeroInicial = DMS1Valores.NFeNumeroFinal = QStringLiteral("5");
    DMS1Valores.NFeJustificativa = QStringLiteral("Numeracao pulada por falha do sistema");
    // Number 9 is registered as authorized, so voiding it draws status 241, the third case.
    sefaz.registrarAutorizada(chave(65, 9));
    struct Caso {
        const char* nome;
        const char* numero;
        int status;
        bool feita;
        const char* mensagem;
    };
    // Statuses 102 and 563 both leave the range voided. Status 241 leaves it not voided and the
    // note unmarked.
    const Caso casos[] = {
        {"102: inutilizada", "5", 102, true, "Faixa inutilizado com sucesso!"},
        {"563: a mesma faixa de novo conta como feita", "5", 563, true, "Já existe pedido de inutilização!"},
        {"241: número já usado", "9", 241, false, "Faixa já foi utilizada!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.clearCalls();
        // Number, start and end all take the case's number, so each request covers exactly that
        // one number.
        DMS1Valores.NFeNumero = DMS1Valores.NFeNumeroInicial = DMS1Valores.NFeNumeroFinal = QLatin1String(c.numero);
        s1.notafiscalInutilizar();
        // The last request to the authority is this case's voiding.
        const SefazFalsa::Pedido& p = sefaz.pedidos().back();
        EXPECT_EQ(p.servico, "NFeInutilizacao4");
        EXPECT_EQ(p.cStat, c.status);
        EXPECT_TRUE(p.mensagem.contains("<xJust>Numeracao pulada por falha do sistema</xJust>"));
        EXPECT_TRUE(p.mensagem.contains("<CNPJ>12345678000195</CNPJ>"));
        EXPECT_EQ(DMS1Valores.NFeAno, QString::number(QDate::currentDate().year()));
        EXPECT_EQ(DMS1Valores.NFeInutilizada, c.feita);
        EXPECT_EQ(DMS1Valores.NFeInutMensagem, QString::fromUtf8(c.mensagem));
        const auto marcas = db.callsWith("UPDATE NOTA_FISCAL SET CANCELADA=");
        // A voided range marks the note exactly once, with the mark "I", and the same statement
        // clears SAIDA. A refused one writes nothing.
        ASSERT_EQ(marcas.size(), c.feita ? 1u : 0u);
        if (!c.feita) continue;
        EXPECT_TRUE(marcas[0].binds.contains(QStringLiteral("I")));
        EXPECT_TRUE(marcas[0].contains("Update SAIDA Set SAIDA=NULL"));
        // Only statements on the ADOCExecut connection are kept, because the same response is also
        // stored through the support connection.
        std::vector<FakeCall> guardadas;
        for (const FakeCall& g : db.callsWith("NOTA_FISCAL_XML"))
            if (g.connection == QLatin1String("ADOCExecut")) guardadas.push_back(g);
        ASSERT_EQ(guardadas.size(), 1u);
        // In its own transaction: the one its token's frame opens.
        EXPECT_FALSE(guardadas[0].token.isEmpty());
        EXPECT_TRUE(bytesDe(guardadas[0]).contains("<retInutNFe"));
        EXPECT_TRUE(bytesDe(guardadas[0]).contains(QByteArray("<cStat>") + QByteArray::number(c.status)));
        EXPECT_EQ(db.callsWith("nota_fiscal_xml").size(), 2u);   // here and in support
    }
}

TEST_F(NotaGuardada, DanfeDaNotaGuardada)
{
    // Nothing stored: nothing printed, nothing said.
    EXPECT_EQ(saidaTexto([&] { s1.ImprimirDANFE(); }), "(nada aberto)");
    EXPECT_TRUE(operador.messages().empty());

    // The NFC-e on its roll, marked cancelled as the note was found.
    guardado = xml65;
    // The DANFE type is set explicitly for this print.
    DMS1Valores.NFeDanfeTipo = 1;
    // The cancel mark is set directly; ImprimirDANFE prints with the mark as it stands.
    DMS1Valores.NFeCancelada = QStringLiteral("S");
    double largura = 0;
    QString texto = saidaTexto([&] { s1.ImprimirDANFE(); }, &largura);
    EXPECT_EQ(largura, 80);
    EXPECT_TRUE(texto.contains("Documento Auxiliar da Nota Fiscal de Consumidor")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("NFC-e CANCELADA"));
    EXPECT_TRUE(texto.contains(DanfeChaveFormatada(k65)));
    DMS1Valores.NFeCancelada = QStringLiteral("N");
    EXPECT_FALSE(saidaTexto([&] { s1.ImprimirDANFE(); }).contains("CANCELADA"));

    // nfeImprimir takes the mark read with the XML.
    db.on("SELECT A.XMLNFE,CANCELADA").row({"XMLNFE", "CANCELADA"}, {QString::fromUtf8(xml65), "S"});
    EXPECT_TRUE(saidaTexto([&] { s1.nfeImprimir(); }).contains("NFC-e CANCELADA"));

    // Straight to the printer as one PDF job.
    std::vector<textprint::Job> jobs;
    // Jobs are captured instead of sent, and the sender reports success. The sender is reset at
    // once after the call, because the lambda refers to a local vector.
    textprint::setSender([&](const textprint::Job& j, QString*) {
        jobs.push_back(j);
        return true;
    });
    // In direct mode no dialog opens; one PDF job goes to the configured printer.
    s1.DanfeSaida = DanfeSaidaModo::Direto;
    s1.ACBrNFeDANFCEFR1.impressora = QStringLiteral("Bobina Caixa 1");
    s1.ImprimirDANFE();
    textprint::setSender({});
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].printer, "Bobina Caixa 1");
    EXPECT_TRUE(jobs[0].data.startsWith("%PDF"));
}

// A copy kept signed only (as older copies are) prints the protocol the note
// keeps; a copy kept with its protocol prints its own and asks for nothing.
TEST_F(NotaGuardada, DanfeMostraOProtocoloDaAutorizacao)
{
    // This is the protocol the note's row holds; it is read only when the copy carries none.
    db.on("select PROTOCOLO from NOTA_FISCAL_NFe").row({"PROTOCOLO"}, {"135260000012345"});
    // The processed copy wraps the signed NFe, taken from xml65 starting at "<NFe", with a protNFe
    // whose nProt differs from the row's. The printed number therefore shows which source was
    // used.
    const QByteArray processada = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
        + xml65.mid(xml65.indexOf("<NFe")) + "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFE</verAplic><chNFe>"
        + k65.toUtf8() + "</chNFe><dhRecbto>2026-12-01T10:31:00-03:00</dhRecbto><nProt>135269999999999</nProt><cStat>100</cStat>"
                         "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>";
    struct Rota { const char* nome; std::function<QString()> imprimir; };
    const Rota rotas[] = {
        {"ImprimirDANFE", [&] { return saidaTexto([&] { s1.ImprimirDANFE(); }); }},
        {"nfeImprimir", [&] { return saidaTexto([&] { s1.nfeImprimir(); }); }},
        {"ImprimirPDF", [&] {
             // Removing the restored file makes ImprimirPDF restore it again from the current
             // guardado.
             QFile::remove(local(arquivo.toString()));
             return PdfArquivoTexto(s1.ImprimirPDF());
         }},
    };
    // A signed-only copy must print the row's protocol; the processed copy must print its own.
    const std::pair<QByteArray, QString> copias[] = {{xml65, QStringLiteral("135260000012345")}, {processada, QStringLiteral("135269999999999")}};
    for (const auto& [copia, protocolo] : copias) {
        guardado = copia;
        // nfeImprimir reads the XML through its own statement, so that statement must answer with
        // the same copy.
        db.on("SELECT A.XMLNFE,CANCELADA").row({"XMLNFE", "CANCELADA"}, {QString::fromUtf8(copia), "N"});
        for (const Rota& r : rotas) {
            SCOPED_TRACE(r.nome);
            db.clearCalls();
            const QString texto = r.imprimir();
            EXPECT_TRUE(texto.contains(QString::fromUtf8("Protocolo de autorização: ") + protocolo)) << texto.toStdString();
            // The protocol row is queried once per route for the signed-only copy and never for
            // the processed one.
            EXPECT_EQ(db.callsWith("select PROTOCOLO from NOTA_FISCAL_NFe").size(), copia == xml65 ? 1u : 0u);
        }
    }
}

TEST_F(NotaGuardada, DanfeA4DaNFeComAsCasasDaLoja)
{
    QString k55;
    guardado = xml55(&k55);
    // Model 55 makes the DANFE A4 (210 mm wide) instead of the 80 mm roll.
    DMS1Valores.NFeModelo = QStringLiteral("55");
    DMS1Valores.NFeCancelada = QStringLiteral("S");
    std::map<QString, QVariant> tres{{"CASADVUNIT", 3}};
    // Registered after SetUp, this replaces the fixture's settings row with one where CASADVUNIT
    // is 3.
    db.on("CASADQUANT").rows(NFeConfiguracaoColunas(), {NFeConfiguracaoLinha(tres)});
    double largura = 0;
    QString pdf;
    // This handler writes the report to a PDF file instead of text, because the barcode check
    // below needs the file.
    operador.onModal("TFrm_Imp_Padrao_Geral", [&](QDialog& d) {
        auto& f = static_cast<TFrm_Imp_Padrao_Geral&>(d);
        largura = f.PP_Relatorio->pageSetup().sizeMm.width();
        pdf = pasta.filePath(QStringLiteral("a4.pdf"));
        EXPECT_TRUE(f.PP_Relatorio->writePdf(pdf));
        return int(QDialog::Rejected);
    });
    s1.ImprimirDANFE();
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(largura, 210);
    const QString texto = PdfArquivoTexto(pdf);
    for (const QString& esperado : {QStringLiteral("DANFE"), QStringLiteral("NF-e CANCELADA"), QStringLiteral("EMPRESA TESTE LTDA"),
                                    DanfeChaveFormatada(k55), QStringLiteral("Nº 000000001"), QStringLiteral("PARAFUSO SEXTAVADO D'ÁVILA 2"),
                                    QStringLiteral("CÓDIGO"), QStringLiteral("DESCRIÇÃO"),
                                    QStringLiteral("1,000"), QStringLiteral("1,640"), QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO")})
        EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString() << "\n" << texto.toStdString();
    // The key's barcode reads back as the key.
    int codigo = -1;
    // The first page is rasterized at 300 dpi in gray to a4.pgm, which zbarimg then scans and
    // prints one code per line. Both programs must be installed.
    rodar(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"), QStringLiteral("-singlefile"), pdf,
                                       pasta.filePath(QStringLiteral("a4"))}, &codigo);
    ASSERT_EQ(codigo, 0);
    const QString lido = rodar(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), pasta.filePath(QStringLiteral("a4.pgm"))}, &codigo);
    EXPECT_TRUE(lido.split('\n').contains(k55)) << lido.toStdString();
}

TEST_F(NotaGuardada, PdfNaPastaDaLoja)
{
    guardado = xml65;
    // The PDF is named after the key and placed in the PDF folder under the mapped root.
    const QString feito = s1.ImprimirPDF();
    EXPECT_EQ(feito, pasta.filePath(QStringLiteral("raiz/C/NFe/PDF/")) + k65 + QStringLiteral("-nfe.pdf"));
    // Only the first 24 characters of the formatted key are looked for.
    EXPECT_TRUE(PdfArquivoTexto(feito).contains(DanfeChaveFormatada(k65).left(24)));
    // The file it printed from was restored first.
    EXPECT_TRUE(QFile::exists(local(arquivo.toString())));
    // Owner-only, file and folder, as the note's XML; one left open before is narrowed.
    const QFileDevice::Permissions outros = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Neither the file nor its folder keeps any group or other permission bit.
    EXPECT_EQ(QFile::permissions(feito) & outros, QFileDevice::Permissions());
    EXPECT_EQ(QFile::permissions(QFileInfo(feito).absolutePath()) & outros, QFileDevice::Permissions());
    // Widening the permissions and printing again shows that a second run narrows them back and
    // returns the same path.
    QFile::setPermissions(feito, QFile::permissions(feito) | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    QFile::setPermissions(QFileInfo(feito).absolutePath(), QFile::permissions(QFileInfo(feito).absolutePath()) | QFileDevice::ReadOther | QFileDevice::ExeOther);
    EXPECT_EQ(s1.ImprimirPDF(), feito);
    EXPECT_EQ(QFile::permissions(feito) & outros, QFileDevice::Permissions());
    EXPECT_EQ(QFile::permissions(QFileInfo(feito).absolutePath()) & outros, QFileDevice::Permissions());
}

// The file's name comes from the XML's Id only when that is a key of 44
// digits: anything else never names a file, inside the folder or out of it.
TEST_F(NotaGuardada, PdfSoComChaveDe44Digitos)
{
    const QString pdfs = pasta.filePath(QStringLiteral("raiz/C/NFe/PDF"));
    // Two Ids try to leave the folder, one by relative steps and one by an absolute path. The
    // other two are one digit short, and 43 digits plus a letter.
    for (const QString& id : {QStringLiteral("NFe../../../fora"), QStringLiteral("NFe/tmp/fora"), QStringLiteral("NFe") + k65.left(43),
                              QStringLiteral("NFe") + k65.left(43) + QStringLiteral("x")}) {
        SCOPED_TRACE(id.toStdString());
        QByteArray x = xml65;
        // Only the Id attribute is changed. ASSERT_NE confirms the replacement actually happened.
        x.replace(("Id=\"NFe" + k65 + "\"").toUtf8(), ("Id=\"" + id + "\"").toUtf8());
        ASSERT_NE(x, xml65);
        // The restored file is removed so the altered copy is the one restored and printed.
        QFile::remove(local(arquivo.toString()));
        guardado = x;
        // Each Id must make ImprimirPDF throw and leave no PDF, neither in the folder nor at
        // either path outside it.
        EXPECT_THROW(s1.ImprimirPDF(), std::exception);
        const QStringList feitos = QDir(pdfs).entryList(QDir::Files);
        EXPECT_TRUE(feitos.isEmpty()) << feitos.join(' ').toStdString();
        EXPECT_FALSE(QFile::exists(pasta.filePath(QStringLiteral("raiz/C/fora-nfe.pdf"))));
        EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/fora-nfe.pdf")));
    }
}

} // namespace

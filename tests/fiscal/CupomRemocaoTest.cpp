// The coupon dialog's "Imprimir" and "Cancelar" on the real form: the right of
// module 108, the cancellation at the authority's stand-in through the
// cancellation dialog, the voiding or deletion of an unissued note, the print
// choices and the SAT extract from its stored XML.
#include "CupomSATCTelaApoio.h"
#include "NotaExclusaoApoio.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"

#include "core/Unit_Imp_Padrao_Geral.h"
#include "fiscal/UCancelNFeChave.h"
#include "fiscal/UDMACBr.h"
#include "fiscal/UDanfeNFCe.h"
#include "fiscal/UExtratoSAT.h"
#include "platform/report/Report.h"
#include "platform/textprint/TextPrint.h"
#include "tests/support/PdfTexto.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ServidorModelo.h"
#include "tests/support/fiscal/AmbienteFiscalTeste.h"
#include "tests/support/fiscal/ConfiguracaoNFCeTeste.h"
#include "tests/support/fiscal/NFCeExemplo.h"

#include "platform/nfe/ChaveAcesso.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTableView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>

namespace {

class CupomRemocao : public CupomSATCTela {
protected:
    void SetUp() override
    {
        CupomSATCTela::SetUp();
        CancelNFeChaveReiniciar();
        DMACBr = &acbr;
        AmbienteFiscalPreparar(pasta, sefaz);
        // The coupon's settings at the opening and the fiscal module's own.
        db.on("DIRETORIO_NFE,DIRETORIO,SALVAR_PDF").rows(NFCeConfiguracaoColunas(), {NFCeConfiguracaoLinha()});
        db.on("CASADQUANT").rows(NFeConfiguracaoColunas(), {NFeConfiguracaoLinha()});
        db.on("From ACESSO Where USUCOD=").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"EXCLUIR"};
            a.rows.push_back({excluir});
            return a;
        });
        db.on("Select max(NF) COD from NOTA_FISCAL").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"COD"};
            a.rows.push_back({maior});
            return a;
        });
        NFCeExemploDados d;
        d.numero = 123;
        d.qrCode = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=1|3|2");
        k = NFCeExemploChave(d);
        xml = NFCeExemplo(d);
        // The key's row of a note issued before the test; the server answers
        // the join from what it holds.
        nfeChave = QStringLiteral("NFe") + k;
        nfeProtocolo = QStringLiteral("135260000000001");
        nfeArquivo = arquivo;
        db.on("from NOTA_FISCAL_NFe NA,NOTA_FISCAL NF").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"CANCELADA", "ARQXML", "CHAVE"};
            const LinhaNFe e = linhaNFe();
            if (!e.chave.isNull()) a.rows.push_back({canceladaAgora(), e.arquivo, e.chave});
            return a;
        });
        db.on("select EMPCNPJ from EMPRESA").rows({"EMPCNPJ"}, {{"12.345.678/0001-95"}});
        db.on("SELECT XMLNFE FROM NOTA_FISCAL_XML").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"XMLNFE"};
            a.rows.push_back({QString::fromUtf8(xml)});
            return a;
        });
    }
    void TearDown() override
    {
        DMACBr = nullptr;
        textprint::setSender({});
        CupomSATCTela::TearDown();
    }
    // The cancellation dialog as the operator fills it.
    void cancelamentoResponder(const QString& justificativa)
    {
        operador.onModal("TFCancelNFeChave", [this, justificativa](QDialog& d) {
            d.show();
            QTest::qWait(5);
            tituloCancelamento = d.findChild<QLabel*>("LTitulo")->text();
            d.findChild<QPlainTextEdit*>("MJustificativa")->insertPlainText(justificativa);
            d.findChild<QPushButton*>("BBConfirmar")->click();
            return d.result();
        });
    }
    // What the report output received, as text.
    void saidaCapturar()
    {
        operador.onModal("TFrm_Imp_Padrao_Geral", [this](QDialog& d) {
            auto& f = static_cast<TFrm_Imp_Padrao_Geral&>(d);
            saidas << PdfTexto(f.PP_Relatorio->toPdf(false), pasta.filePath(QStringLiteral("saida%1.pdf").arg(saidas.size())));
            larguras.push_back(f.PP_Relatorio->pageSetup().sizeMm.width());
            return int(QDialog::Rejected);
        });
    }
    // The requests of that service the stand-in received, from the `desde`-th on.
    int pedidos(const char* servico, size_t desde = 0) const
    {
        int n = 0;
        for (size_t i = desde; i < sefaz.pedidos().size(); ++i) n += sefaz.pedidos()[i].servico == QLatin1String(servico);
        return n;
    }

    // A coupon the stand-in authorised while every batch that records it was
    // refused: the database keeps no mark of the issue, only the key's code.
    // The receipt's note is then reopened as the cash receipt's start does.
    QString emitidoSemMarca(int numero)
    {
        CupomSATC.CupomModelo = QStringLiteral("65");
        CupomSATC.CupomNotaCodigo = 0;
        maior = numero;
        db.proc("SP_NOTA_FISCAL_GERAR_NFe").outputs({{"CNF", numero}, {"CHE", "S"}, {"MEN", ""}});
        itensDoCupom();
        textprint::setSender([](const textprint::Job&, QString*) { return true; });
        db.on("and CAIREC=?").rows({"NF"}, {});
        db.on("set NFIMP='S'").error(QStringLiteral("Transaction (Process ID 61) was deadlocked")).once();
        db.on("UPDATE SAIDA SET FATSN='S'").error(QStringLiteral("Transaction (Process ID 62) was deadlocked")).once();
        abrir([&](TFCupomSATC& d) {
            d.activateWindow();
            w<QLineEdit>(d, "EDocumento")->setFocus();
            QTest::keyClick(w<QLineEdit>(d, "EDocumento"), Qt::Key_F10);
            d.reject();
        });
        EXPECT_TRUE(CupomNFCe.CupomAutorizado) << operador.texts().join('\n').toStdString();
        nchave = CupomNFCe.CupomNChave;
        db.on("and CAIREC=?").rows({"NF"}, {{numero}});
        CupomSATC.CupomNotaCodigo = 0;
        db.clearCalls();
        operador.clear();
        return CupomNFCe.CupomChave.mid(3);
    }
    // "Cancelar" on the opened coupon, answered Yes: the dialog's result, -1 while it stays open.
    int cancelarNaAbertura()
    {
        int resultado = -1;
        abrir([&](TFCupomSATC& d) {
            operador.answer(true);
            w<QPushButton>(d, "BBCancelar")->click();
            resultado = d.isVisible() ? -1 : d.result();
            if (d.isVisible()) d.reject();
        });
        return resultado;
    }
    QString arquivoDe(const QString& chave) const
    {
        return pasta.filePath(QStringLiteral("raiz/C/NFCe/Loja/20") + chave.mid(2, 4) + QStringLiteral("/NFCe/") + chave + QStringLiteral("-nfe.xml"));
    }
    static QByteArray bytes(const std::vector<FakeCall>& chamadas)
    {
        QByteArray r;
        for (const FakeCall& c : chamadas)
            for (const QVariant& b : c.binds)
                if (b.typeId() == QMetaType::QByteArray) r = b.toByteArray();
        return r;
    }
    // Nothing of the note's header, document or queue was written, and its
    // stored XML only when `documento` (the authorised one found here).
    void nadaReescrito(bool documento = false) const
    {
        for (const char* s : {"sp_nota_fiscal_final_json", "SET NFCNPJCPF", "SP_NOTA_FISCAL_CRITICA_PROD", "NOTA_FISCAL_COMANDO(",
                              "sp_nota_fiscal_totaliza", "SET NCHAVE="})
            EXPECT_TRUE(db.callsWith(QLatin1String(s)).empty()) << s;
        if (documento) return;
        for (const char* s : {"Insert Into NOTA_FISCAL_XML", "NOTA_FISCAL_XML SET"}) EXPECT_TRUE(db.callsWith(QLatin1String(s)).empty()) << s;
    }

    TDMACBr acbr;
    SefazFalsa sefaz;
    QString excluir = QStringLiteral("S");
    int maior = 123;
    QString k;
    QByteArray xml;
    QString arquivo = QStringLiteral("C:\\NFCe\\Loja\\202612\\NFCe\\cupom-nfe.xml");
    QString tituloCancelamento;
    QStringList saidas;
    std::vector<double> larguras;
};

// The road of a coupon on the real dialog: the operator corrects the form of
// payment in the grid and presses F10; the stand-in authorises the NFC-e that
// carries that form, and the note keeps the authorised document with its
// protocol, valid as a processed note.
TEST_F(CupomRemocao, CupomComPagamentoCorrigidoNaGradeEmitidoEGuardadoComProtocolo)
{
    CupomSATC.CupomModelo = QStringLiteral("65");
    itensDoCupom();
    db.on("FROM FORMA_PAGTO WHERE imp_reg='S'").rows({"FORMPAG", "FORMPAGTIPO"}, {{1, "DINHEIRO"}, {3, "CARTÃO DE CRÉDITO"}});
    // The payment row as the server keeps it, changed by the grid's post.
    QVariant formpag = 1;
    db.on("Update NOTA_FISCAL_PARCEL set FROMPAG").reply([&](const FakeCall& c) {
        formpag = c.binds.value(0);
        FakeAnswer a;
        a.affected = 1;
        return a;
    });
    db.on("From NOTA_FISCAL_PARCEL,FORMA_PAGTO").reply([&](const FakeCall&) {
        FakeAnswer a;
        a.columns = kPagamentos;
        const bool cartao = formpag.toInt() == 3;
        a.rows.push_back({7, 123, "65", "1", 1, "20.00", "1", formpag, cartao ? "CARTÃO DE CRÉDITO" : "DINHEIRO", cartao ? "C" : "A"});
        return a;
    });
    std::vector<textprint::Job> jobs;
    textprint::setSender([&](const textprint::Job& j, QString*) {
        jobs.push_back(j);
        return true;
    });
    bool confirmarVisivel = true, imprimirVisivel = false;
    abrir([&](TFCupomSATC& d) {
        d.activateWindow();
        auto* grade = w<Grade>(d, "GPagamentos");
        grade->tabela()->setFocus();
        grade->tabela()->setCurrentIndex(grade->modelo()->index(0, 1));
        QTest::keyClick(grade->tabela(), Qt::Key_F2);
        if (auto* lista = qobject_cast<QComboBox*>(QApplication::focusWidget())) {
            lista->setCurrentIndex(lista->findText(QString::fromUtf8("CARTÃO DE CRÉDITO")));
            QTest::keyClick(lista, Qt::Key_Return);
        }
        QCoreApplication::processEvents();   // the editor commits on the next turn of the loop
        w<QLineEdit>(d, "EDocumento")->setFocus();
        QTest::keyClick(w<QLineEdit>(d, "EDocumento"), Qt::Key_F10);
        confirmarVisivel = w<QPushButton>(d, "BBConfirmar")->isVisible();
        imprimirVisivel = w<QPushButton>(d, "BBImprimir")->isVisible();
        d.reject();
    });
    ASSERT_TRUE(CupomNFCe.CupomAutorizado) << operador.texts().join('\n').toStdString();
    EXPECT_FALSE(confirmarVisivel);
    EXPECT_TRUE(imprimirVisivel);
    ASSERT_EQ(pedidos("NFeAutorizacao4"), 1);
    const QString chave = CupomNFCe.CupomChave.mid(3);
    // "Imprimir Direto": the DANFE went to the coupon printer.
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(jobs[0].data.startsWith("%PDF"));

    QByteArray guardado;
    for (const FakeCall& c : db.callsWith("Insert Into NOTA_FISCAL_XML"))
        for (const QVariant& b : c.binds)
            if (b.typeId() == QMetaType::QByteArray) guardado = b.toByteArray();
    ASSERT_FALSE(guardado.isEmpty());
    EXPECT_TRUE(guardado.contains("<tPag>03</tPag>")) << guardado.toStdString();
    EXPECT_TRUE(guardado.contains("<nProt>" + sefaz.notas()[chave].nProt.toUtf8() + "</nProt>"));
    const QString invalido = ProcNFeInvalido(guardado, pasta.filePath(QStringLiteral("cupom-processado.xml")));
    EXPECT_TRUE(invalido.isEmpty()) << invalido.toStdString();
}

// "Cancelar" on a coupon that was authorised decides from what the server
// holds (or the authorisation just received), never from the value read when
// the dialog opened: the note goes to the cancellation at the authority and is
// never deleted, also when the batch that marks it issued, or the one that
// stores its document and invoices its sales, was refused: the next opening
// completes what did not land, once.
TEST_F(CupomRemocao, CupomAutorizadoNuncaEExcluidoPeloCancelar)
{
    struct Caso {
        const char* nome;
        int numero;
        bool marcaRecusada;     // the NFIMP='S' batch refused by the server
        bool reabrir;           // "Cancelar" at a later opening
        bool arquivoRecusado;   // the batch of the document and the sales refused
    };
    const Caso casos[] = {
        {"autorizado e cancelado na mesma abertura", 123, false, false, false},
        {"marcação de emitido recusada: cancelado na abertura seguinte", 124, true, true, false},
        {"arquivo e vendas recusados: gravados na abertura seguinte", 125, false, true, true},
    };
    CupomSATC.CupomModelo = QStringLiteral("65");
    itensDoCupom(QStringLiteral("PARAFUSO"));
    textprint::setSender([](const textprint::Job&, QString*) { return true; });
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.clearCalls();
        operador.clear();
        tituloCancelamento.clear();
        CupomSATC.CupomNotaCodigo = 0;
        db.proc("SP_NOTA_FISCAL_GERAR_NFe").outputs({{"CNF", c.numero}, {"CHE", "S"}, {"MEN", ""}});
        db.on("and CAIREC=?").rows({"NF"}, {});   // no note of the receipt yet
        if (c.marcaRecusada) db.on("set NFIMP='S'").error(QStringLiteral("Transaction (Process ID 61) was deadlocked")).once();
        if (c.arquivoRecusado) db.on("UPDATE SAIDA SET FATSN='S'").error(QStringLiteral("Transaction (Process ID 62) was deadlocked")).once();
        cancelamentoResponder(QStringLiteral("Cupom emitido com o valor errado"));
        auto cancelar = [&](TFCupomSATC& d) {
            operador.answer(true);    // excluir
            operador.answer(false);   // imprimir
            w<QPushButton>(d, "BBCancelar")->click();
        };
        bool autorizado = false;
        abrir([&](TFCupomSATC& d) {
            d.activateWindow();
            w<QLineEdit>(d, "EDocumento")->setFocus();
            QTest::keyClick(w<QLineEdit>(d, "EDocumento"), Qt::Key_F10);
            autorizado = CupomNFCe.CupomAutorizado;
            if (!c.reabrir) cancelar(d);
            d.reject();
        });
        ASSERT_TRUE(autorizado) << operador.texts().join('\n').toStdString();
        const QString chave = CupomNFCe.CupomChave.mid(3);
        ASSERT_TRUE(sefaz.notas().contains(chave));
        const QString arquivoChave = QStringLiteral("C:\\NFCe\\Loja\\20") + chave.mid(2, 4) + QStringLiteral("\\NFCe\\") + chave + QStringLiteral("-nfe.xml");
        if (c.reabrir && c.arquivoRecusado) {
            // What the server kept of the issue: its marks, not its document nor its sales.
            nfImp = QStringLiteral("S");
            nfeChave = QStringLiteral("NFe") + chave;
            nfeProtocolo = sefaz.notas()[chave].nProt;
            nfeArquivo = arquivoChave;
            vendasAbertas = true;
        } else if (c.reabrir) {
            // What the server kept of the issue; the opening reads NFIMP 'N'.
            for (const FakeCall& l : db.callsWith("TIPDOC,XMLNFE,XMLSN)Values(@EMP,@COD,@MOD,@SER,'D'"))
                for (const QVariant& b : l.binds)
                    if (b.typeId() == QMetaType::QByteArray) xmlGuardado = b;
            ASSERT_TRUE(xmlGuardado.isValid());
            vendasFaturadas_ = true;
        }
        if (c.reabrir) {
            db.on("and CAIREC=?").rows({"NF"}, {{c.numero}});
            CupomSATC.CupomNotaCodigo = 0;
            db.clearCalls();
            abrir([&](TFCupomSATC& d) {
                EXPECT_FALSE(w<QPushButton>(d, "BBConfirmar")->isVisible() && CupomSATC.CupomNfImp == u"S");
                // What the opening's completion left on the server.
                nfImp = QStringLiteral("S");
                nfeChave = QStringLiteral("NFe") + chave;
                nfeProtocolo = sefaz.notas()[chave].nProt;
                nfeArquivo = arquivoChave;
                vendasAbertas = false;
                cancelar(d);
                d.reject();
            });
            // The receipt's note is reopened, not made again.
            EXPECT_TRUE(std::none_of(abertura.begin(), abertura.end(), [](const FakeCall& x) { return x.procedure == "SP_NOTA_FISCAL_GERAR_NFe"; }));
            // Its missing marks completed once, at the opening, with the key and
            // protocol of the authorised document; nothing again at "Cancelar".
            std::vector<FakeCall> marcas, arquivos;
            for (const FakeCall& x : abertura) {
                if (x.contains("set NFIMP='S'")) marcas.push_back(x);
                if (x.contains("UPDATE SAIDA SET FATSN='S'")) arquivos.push_back(x);
            }
            ASSERT_EQ(marcas.size(), c.marcaRecusada ? 1u : 0u);
            if (c.marcaRecusada) {
                EXPECT_TRUE(marcas[0].binds.contains(QStringLiteral("NFe") + chave));
                EXPECT_TRUE(marcas[0].binds.contains(sefaz.notas()[chave].nProt));
            }
            // The sales invoiced again with the authorised document here, once.
            ASSERT_EQ(arquivos.size(), c.arquivoRecusado ? 1u : 0u);
            if (c.arquivoRecusado) {
                EXPECT_TRUE(arquivos[0].contains("Insert Into NOTA_FISCAL_XML"));
                EXPECT_TRUE(bytes(arquivos).contains("<nProt>" + sefaz.notas()[chave].nProt.toUtf8() + "</nProt>"));
            }
            EXPECT_TRUE(db.callsWith("set NFIMP='S'").empty());
            EXPECT_TRUE(db.callsWith("UPDATE SAIDA SET FATSN='S'").empty());
            nfImp = QStringLiteral("N");
            nfeChave = QStringLiteral("NFe") + k;
            xmlGuardado = QVariant();
            vendasFaturadas_ = false;
        }
        EXPECT_EQ(tituloCancelamento, QStringLiteral("Deseja mesmo cancelar NFCe %1").arg(c.numero)) << operador.texts().join('\n').toStdString();
        EXPECT_TRUE(db.callsWith("DELETE FROM NOTA_FISCAL").empty());
        EXPECT_FALSE(operador.texts().contains(QStringLiteral("Nota Fiscal excluida com sucesso!")));
        EXPECT_EQ(pedidos("NFeInutilizacao4"), 0);
        ASSERT_GE(pedidos("NFeRecepcaoEvento4"), 1);
        EXPECT_EQ(sefaz.pedidos().back().cStat, 135);
        EXPECT_TRUE(sefaz.notas()[chave].cancelada);
    }
}

// A note the authority holds as cancelled or denied is recorded as it holds
// it, never as a live issued note (the consultation's own status tells, not
// its protocol block: a cancelled note's protocol still says 100): cancelled
// with the registered event and its protocol, or denied with its number out
// of use; its sales released either way. Nothing is sent again, and the next
// Confirm refuses without asking the authority.
TEST_F(CupomRemocao, CupomCanceladoOuDenegadoNaAutoridadeRegistradoComoEla)
{
    struct Caso {
        const char* nome;
        bool cancelado;     // else denied when it was first sent
        int status;
        const char* aviso;  // told when it is recorded
        const char* depois; // the next Confirm
    };
    const Caso casos[] = {
        {"cancelado", true, 101, "Este cupom está cancelado na SEFAZ: o cancelamento foi registrado e as suas vendas liberadas.",
         "Esta nota fiscal já está cancelada."},
        {"denegado", false, 302, "Este cupom teve o uso denegado pela SEFAZ: ele foi registrado como denegado",
         "O número desta nota fiscal está fora de uso: foi inutilizado ou teve o uso denegado pela SEFAZ."},
    };
    CupomSATC.CupomModelo = QStringLiteral("65");
    itensDoCupom();
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.clearCalls();
        // The note keeps its key code from an earlier attempt.
        const qint64 codigo = 87654320 + ++n;
        nchave = codigo;
        db.on("SELECT NCHAVE FROM NOTA_FISCAL").rows({"NCHAVE"}, {{codigo}});
        nfe::ChaveCampos campos;
        campos.cUF = 35;
        campos.emissao = QDate::currentDate();
        campos.cnpj = QStringLiteral("12345678000195");
        campos.modelo = 65;
        campos.serie = 1;
        campos.numero = 123;
        campos.cNF = codigo;
        const QString chave = nfe::ChaveMontar(campos);
        if (c.cancelado) sefaz.registrarCancelada(chave);
        else sefaz.denegar(chave, c.status);
        operador.clear();
        const size_t antes = sefaz.pedidos().size();
        QString processos;
        QStringList primeiro, segundo;
        bool confirmarVisivel = true, cancelarVisivel = true, editavel = true;
        size_t pedidosAntesDoSegundo = 0;
        abrir([&](TFCupomSATC& d) {
            d.activateWindow();
            auto* campo = w<QLineEdit>(d, "EDocumento");
            campo->setFocus();
            // Cancelled: the authority is asked first; denied: the sending is denied.
            QTest::keyClick(campo, Qt::Key_F10);
            primeiro = operador.texts();
            processos = w<QPlainTextEdit>(d, "MProcessos")->toPlainText();
            operador.clear();
            pedidosAntesDoSegundo = sefaz.pedidos().size();
            QTest::keyClick(campo, Qt::Key_F10);
            segundo = operador.texts();
            confirmarVisivel = w<QPushButton>(d, "BBConfirmar")->isVisible();
            cancelarVisivel = w<QPushButton>(d, "BBCancelar")->isVisible();
            editavel = !w<QLineEdit>(d, "EDesconto")->isReadOnly();
            d.reject();
        });
        ASSERT_GT(sefaz.pedidos().size(), antes);
        EXPECT_EQ(pedidos("NFeAutorizacao4", antes), c.cancelado ? 0 : 1);
        EXPECT_EQ(sefaz.pedidos().size(), pedidosAntesDoSegundo);   // the second Confirm asks nobody
        EXPECT_FALSE(CupomNFCe.CupomAutorizado);
        const QString contado = c.cancelado ? primeiro.join('\n') : processos;
        EXPECT_TRUE(contado.contains(QString::fromUtf8(c.aviso))) << contado.toStdString();
        EXPECT_EQ(segundo, QStringList{QString::fromUtf8(c.depois)});
        // One batch records it with its sales released; the cancellation keeps the registered event.
        const auto marca = db.callsWith("UPDATE NOTA_FISCAL SET CANCELADA=?");
        ASSERT_EQ(marca.size(), 1u);
        EXPECT_EQ(db.committed("UPDATE NOTA_FISCAL SET CANCELADA=?"), 1);
        EXPECT_TRUE(marca[0].binds.contains(c.cancelado ? QStringLiteral("S") : QStringLiteral("I")));
        EXPECT_TRUE(marca[0].contains("Update SAIDA Set SAIDA=NULL,FATSN='N'"));
        EXPECT_EQ(marca[0].contains("Insert Into NOTA_FISCAL_XML"), c.cancelado);
        if (c.cancelado) {
            EXPECT_TRUE(marca[0].binds.contains(sefaz.notas()[chave].protCancelamento));
            EXPECT_TRUE(bytes(marca).contains("<nProt>" + sefaz.notas()[chave].protCancelamento.toUtf8() + "</nProt>"));
            // Issued first, with its key and the authorisation's protocol.
            const auto nfe = db.callsWith("Insert Into NOTA_FISCAL_NFe");
            ASSERT_EQ(nfe.size(), 1u);
            EXPECT_TRUE(nfe[0].binds.contains(QStringLiteral("NFe") + chave));
            EXPECT_TRUE(nfe[0].binds.contains(sefaz.notas()[chave].nProt));
        } else {
            EXPECT_TRUE(db.callsWith("set NFIMP='S'").empty());
        }
        EXPECT_TRUE(db.callsWith("FATSN='S'").empty());
        EXPECT_TRUE(db.callsWith("NFDATA=getdate()").empty());
        EXPECT_FALSE(confirmarVisivel);
        EXPECT_FALSE(cancelarVisivel);
        EXPECT_FALSE(editavel);
        nchave = QVariant();
    }
}

TEST_F(CupomRemocao, SemODireitoDoModulo108NadaAcontece)
{
    excluir = QStringLiteral("N");
    nfImp = QStringLiteral("S");
    bool aberto = true;
    abrir([&](TFCupomSATC& d) {
        operador.answer(true);
        w<QPushButton>(d, "BBCancelar")->click();
        aberto = d.isVisible();
        d.reject();
    });
    EXPECT_EQ(operador.questions(), std::vector<QString>{"Deseja Excluir esta Nota Fiscal?"});
    EXPECT_EQ(operador.last(), "Usuario sem permissão!");
    EXPECT_TRUE(aberto);
    const auto direito = db.callsWith("Select EXCLUIR From ACESSO Where USUCOD=4 and MODULO=108");
    EXPECT_EQ(direito.size(), 1u);
    EXPECT_TRUE(db.callsWith("NOTA_FISCAL_NFe").empty());
    EXPECT_TRUE(db.callsWith("DELETE FROM NOTA_FISCAL").empty());
    EXPECT_TRUE(sefaz.pedidos().empty());
    EXPECT_TRUE(operador.dialogs().empty());

    // "No" to the question: not even the right is read.
    db.clearCalls();
    abrir([&](TFCupomSATC& d) {
        operador.answer(false);
        w<QPushButton>(d, "BBCancelar")->click();
        d.reject();
    });
    EXPECT_TRUE(db.callsWith("From ACESSO").empty());
}

TEST_F(CupomRemocao, CupomEmitidoCanceladoNaAutoridadeEImpressoComoCancelado)
{
    nfImp = QStringLiteral("S");
    sefaz.registrarAutorizada(k);
    nfeProtocolo = sefaz.notas()[k].nProt;
    cancelamentoResponder(QStringLiteral("Cupom emitido com o valor errado"));
    saidaCapturar();
    bool cancelarVisivel = true, aberto = false;
    abrir([&](TFCupomSATC& d) {
        operador.answer(true);   // excluir
        operador.answer(true);   // imprimir
        w<QCheckBox>(d, "CBDireto")->setChecked(false);
        w<QCheckBox>(d, "CBVisualizar")->setChecked(true);
        w<QPushButton>(d, "BBCancelar")->click();
        cancelarVisivel = w<QPushButton>(d, "BBCancelar")->isVisible();
        aberto = d.isVisible();
        d.reject();
    });
    EXPECT_EQ(tituloCancelamento, "Deseja mesmo cancelar NFCe 123") << operador.texts().join("\n").toStdString();
    EXPECT_EQ(operador.questions(), (std::vector<QString>{"Deseja Excluir esta Nota Fiscal?", "Deseja Imprimir?"}));
    ASSERT_EQ(pedidos("NFeRecepcaoEvento4"), 1);
    EXPECT_EQ(sefaz.pedidos().back().cStat, 135);
    EXPECT_TRUE(sefaz.notas()[k].cancelada);
    // The note's statements bind the coupon's company, model and series.
    const auto marca = db.callsWith("UPDATE NOTA_FISCAL SET CANCELADA=");
    ASSERT_EQ(marca.size(), 1u);
    for (const QVariant& v : {QVariant(7), QVariant(123), QVariant("65"), QVariant("1"), QVariant("S"), QVariant(sefaz.notas()[k].protCancelamento)})
        EXPECT_TRUE(marca[0].binds.contains(v)) << v.toString().toStdString();
    EXPECT_TRUE(marca[0].contains("Insert Into NOTA_FISCAL_XML"));
    EXPECT_EQ(db.callsWith("docxml").size(), 1u);
    // The dialog stays open; the cancelled coupon cannot be cancelled again.
    EXPECT_TRUE(aberto);
    EXPECT_FALSE(cancelarVisivel);
    ASSERT_EQ(saidas.size(), 1);
    EXPECT_TRUE(saidas[0].contains("NFC-e CANCELADA")) << saidas[0].toStdString();
    EXPECT_FALSE(s1.DanfeCancelada);   // the mark was for that print only
}

TEST_F(CupomRemocao, CancelamentoRecusadoNaoImprimeCancelado)
{
    nfImp = QStringLiteral("S");
    sefaz.registrarAutorizada(k);
    nfeProtocolo = QStringLiteral("135269999999999");
    cancelamentoResponder(QStringLiteral("Cupom emitido com o valor errado"));
    saidaCapturar();
    abrir([&](TFCupomSATC& d) {
        operador.answer(true);
        w<QPushButton>(d, "BBCancelar")->click();
        EXPECT_TRUE(w<QPushButton>(d, "BBCancelar")->isVisible());
        d.reject();
    });
    EXPECT_EQ(sefaz.pedidos().back().cStat, 222);
    EXPECT_TRUE(db.callsWith("SET CANCELADA=").empty());
    EXPECT_TRUE(db.callsWith("docxml").empty());
    EXPECT_TRUE(saidas.isEmpty());
    EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro);
    EXPECT_TRUE(operador.last().startsWith("Status de Cancelamento cód: 222")) << operador.last().toStdString();
}

TEST_F(CupomRemocao, CupomNaoEmitidoInutilizadoOuExcluido)
{
    struct Caso {
        const char* nome;
        int numero;
        int maior;
        bool usadoNaAutoridade;
        int status;           // 0: the authority is not asked
        const char* final;    // the last message
        const char* comando;  // nullptr: the note stays as it was
    };
    const Caso casos[] = {
        {"o maior número: excluído sem falar com a autoridade", 123, 123, false, 0, "Nota Fiscal excluida com sucesso!", "DELETE FROM NOTA_FISCAL"},
        {"um número abaixo do maior: inutilizado", 123, 130, false, 102,
         "Nota Fiscal excluida, Faixa Inutilizada na sefaz com sucesso com sucesso!", "UPDATE NOTA_FISCAL SET CANCELADA='S'"},
        // The same number again: the authority already voided it.
        {"inutilização já pedida: a nota fica cancelada", 123, 130, false, 563,
         "Nota Fiscal excluida, Faixa Inutilizada na sefaz com sucesso com sucesso!", "UPDATE NOTA_FISCAL SET CANCELADA='S'"},
        {"inutilização recusada: a nota fica", 124, 130, true, 241,
         "Status de inutilição = 241\nRejeição: Um número da faixa já foi utilizado\nA nota fiscal não foi excluída.", nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        maior = c.maior;
        db.proc("SP_NOTA_FISCAL_GERAR_NFe").outputs({{"CNF", c.numero}, {"CHE", "S"}, {"MEN", ""}});
        CupomSATC.CupomNotaCodigo = 0;
        if (c.usadoNaAutoridade) {
            NFCeExemploDados outra;
            outra.numero = c.numero;
            sefaz.registrarAutorizada(NFCeExemploChave(outra));
        }
        const size_t antes = sefaz.pedidos().size();
        operador.clear();
        const int resultado = cancelarNaAbertura();
        // The dialog closes once the note is gone or voided; a kept note stays on screen.
        EXPECT_EQ(resultado, c.comando ? int(QDialog::Accepted) : -1);
        EXPECT_EQ(db.callsWith("Select max(NF) COD from NOTA_FISCAL").size(), 1u);
        if (c.status) {
            ASSERT_EQ(sefaz.pedidos().size(), antes + 1);
            const auto& p = sefaz.pedidos().back();
            EXPECT_EQ(p.servico, "NFeInutilizacao4");
            EXPECT_EQ(p.cStat, c.status);
            EXPECT_TRUE(p.mensagem.contains(QStringLiteral("<nNFIni>%1</nNFIni><nNFFin>%1</nNFFin>").arg(c.numero).toUtf8()));
            EXPECT_TRUE(p.mensagem.contains("<xJust>Cancelamento de emissão de NF-e</xJust>"));
            const QString status = QStringLiteral("Status de inutilição = %1%2")
                                       .arg(c.status)
                                       .arg(c.comando ? QStringLiteral(", Faixa Inutilizada na sefaz com sucesso") : QString());
            EXPECT_TRUE(operador.texts().filter(status).size() == 1) << operador.texts().join('\n').toStdString();
        } else {
            EXPECT_EQ(sefaz.pedidos().size(), antes);
        }
        const auto apagado = db.callsWith("DELETE FROM NOTA_FISCAL WHERE");
        const auto marcado = db.callsWith("UPDATE NOTA_FISCAL SET CANCELADA");
        if (c.comando) {
            const auto feito = db.callsWith(QLatin1String(c.comando));
            ASSERT_EQ(feito.size(), 1u);
            EXPECT_EQ(apagado.size() + marcado.size(), 1u);
            for (const QVariant& v : {QVariant(7), QVariant(c.numero), QVariant("65"), QVariant("1")}) EXPECT_TRUE(feito[0].binds.contains(v));
        } else {
            EXPECT_TRUE(apagado.empty());
            EXPECT_TRUE(marcado.empty());
        }
        EXPECT_EQ(operador.last(), QString::fromUtf8(c.final));
    }
}

// The unissued note goes with its lines, its payments and its sales' link in
// one transaction; a lost answer is read back before the dialog says anything,
// a refused batch leaves the note and the dialog as they were.
TEST_F(CupomRemocao, CupomNaoEmitidoExcluidoNumaTransacao)
{
    struct Caso {
        const char* nome;
        std::function<void(FakeRule&)> lote;
        bool excluida;
        QString primeiro;   // the first thing the operator is told
    };
    const QString oQue = QStringLiteral("a exclusão da nota fiscal");
    const std::vector<Caso> casos{
        {"resposta normal", [](FakeRule&) {}, true, QStringLiteral("Nota Fiscal excluida com sucesso!")},
        {"excluída e resposta perdida", [](FakeRule& r) { r.lost(); }, true, Db::MensagemGravadaAposQueda(oQue)},
        {"caiu antes de excluir", [](FakeRule& r) { r.dropped(); }, false, Db::MensagemNadaGravado(oQue)},
        {"recusada pelo servidor", [](FakeRule& r) { r.error(QStringLiteral("deadlocked")); }, false, QStringLiteral("deadlocked")},
    };
    // The note as the server holds it: the batch takes it away.
    ServidorModelo servidor(db);
    servidor.tabela("NOTA_FISCAL", {"EMPCODIGO", "NF", "MODELO", "SERIE"}, {}, {{{"EMPCODIGO", 7}, {"NF", 123}, {"MODELO", "65"}, {"SERIE", "1"}}});
    servidor.escrita("DELETE FROM NOTA_FISCAL_PROD", [](ServidorModelo::Tabelas& t, const FakeCall& x) {
        t["NOTA_FISCAL"].excluir([&](const QVariantMap& l) {
            return x.binds.contains(l.value("EMPCODIGO")) && x.binds.contains(l.value("NF")) && x.binds.contains(l.value("MODELO"))
                && x.binds.contains(l.value("SERIE"));
        });
    });
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        CupomSATC.CupomNotaCodigo = 0;
        operador.clear();
        c.lote(db.on("DELETE FROM NOTA_FISCAL_PROD").once());
        const int resultado = cancelarNaAbertura();
        const auto lote = db.callsWith("DELETE FROM NOTA_FISCAL_PROD");
        ASSERT_EQ(lote.size(), 1u);
        // The emitter's queued command stops the batch itself, should one arrive after the check.
        for (const char* parte : {"SET XACT_ABORT ON", "BEGIN TRAN", "DELETE FROM NOTA_FISCAL_PARCEL WHERE", "Update SAIDA Set SAIDA=NULL,FATSN='N'",
                                  "DELETE FROM NOTA_FISCAL WHERE", "COMMIT TRAN", "FROM NOTA_FISCAL_COMANDO", "ISNULL(STATUS,'A') NOT IN ('F','C','E','X')", "THROW",
                                  "WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=? AND MODELO=? AND SERIE=? AND NF>?"})
            EXPECT_TRUE(lote[0].contains(QLatin1String(parte))) << parte;
        EXPECT_EQ(db.committed("DELETE FROM NOTA_FISCAL_PROD"), c.excluida ? 1 : 0);
        EXPECT_EQ(resultado, c.excluida ? int(QDialog::Accepted) : -1);
        ASSERT_FALSE(operador.texts().isEmpty());
        EXPECT_TRUE(operador.texts().first().contains(c.primeiro)) << operador.texts().join('\n').toStdString();
        EXPECT_EQ(operador.texts().contains(QStringLiteral("Nota Fiscal excluida com sucesso!")), c.excluida);
        db.clearCalls();
    }
}

TEST_F(CupomRemocao, ImprimirSegueAsEscolhasDoOperador)
{
    nfImp = QStringLiteral("S");
    // The stored document is the signed one; its authorisation is kept with the note.
    db.on("select PROTOCOLO from NOTA_FISCAL_NFe").row({"PROTOCOLO"}, {"135260000012345"});
    saidaCapturar();
    std::vector<textprint::Job> jobs;
    textprint::setSender([&](const textprint::Job& j, QString*) {
        jobs.push_back(j);
        return true;
    });
    struct Caso { bool direto, visualizar; bool impressora; };
    const Caso casos[] = {{true, true, true}, {true, false, true}, {false, true, false}, {false, false, false}};
    abrir([&](TFCupomSATC& d) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(QStringLiteral("direto %1 visualizar %2").arg(c.direto).arg(c.visualizar).toStdString());
            jobs.clear();
            saidas.clear();
            w<QCheckBox>(d, "CBDireto")->setChecked(c.direto);
            w<QCheckBox>(d, "CBVisualizar")->setChecked(c.visualizar);
            ASSERT_TRUE(w<QPushButton>(d, "BBImprimir")->isVisible());
            w<QPushButton>(d, "BBImprimir")->click();
            ASSERT_EQ(jobs.size(), c.impressora ? 1u : 0u);
            if (c.impressora) EXPECT_EQ(jobs[0].printer, "Termica");   // the company's NFC-e printer
            EXPECT_EQ(saidas.size(), c.impressora ? 0 : 1);
            if (!saidas.isEmpty()) {
                EXPECT_TRUE(saidas[0].contains("Documento Auxiliar da Nota Fiscal de Consumidor"));
                EXPECT_TRUE(saidas[0].contains(QString::fromUtf8("Protocolo de autorização: 135260000012345"))) << saidas[0].toStdString();
            }
        }
        d.reject();
    });
    EXPECT_EQ(DMS1Valores.NFeDanfeTipo, 1);
    EXPECT_EQ(DMS1Valores.NFeModelo, "65");
    EXPECT_TRUE(operador.messages().empty()) << operador.texts().join('\n').toStdString();
}

// The cancelled mark of a DANFE follows the coupon printed, whatever note the
// fiscal module handled before it in this session.
TEST_F(CupomRemocao, ACupomPrintsAsCancelledOnlyWhenItIsCancelled)
{
    nfImp = QStringLiteral("S");
    saidaCapturar();
    struct Caso { const char* nome; QString moduloAntes; QString nota; bool marcada; };
    const Caso casos[] = {
        {"another note left the module cancelled", QStringLiteral("S"), QStringLiteral("N"), false},
        {"a cancelled coupon opened in a new session", QString(), QStringLiteral("S"), true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        saidas.clear();
        DMS1Valores.NFeCancelada = c.moduloAntes;
        cancelada = c.nota;
        abrir([&](TFCupomSATC& d) {
            w<QCheckBox>(d, "CBDireto")->setChecked(false);
            w<QCheckBox>(d, "CBVisualizar")->setChecked(true);
            w<QPushButton>(d, "BBImprimir")->click();
            d.reject();
        });
        ASSERT_EQ(saidas.size(), 1);
        EXPECT_EQ(saidas[0].contains("CANCELADA"), c.marcada) << saidas[0].toStdString();
    }

    // After that cancelled coupon, the next one authorised here prints as it is.
    saidas.clear();
    nfImp = QStringLiteral("N");
    cancelada = QStringLiteral("N");
    chave197 = QVariant();
    db.on("from NOTA_FISCAL_PROD")
        .rows({"ITEM", "CODBARRA", "DESCRI", "NCM", "CFOP", "NFUNID", "NFQUANT", "NFVALUN", "FRETE", "NFVALDESC", "NFVALTOT", "NFCEST",
               "STICMS", "ORIGSTICM", "CBENEF", "TIPCBCICM", "NFICMS", "NFVALICMS", "BASEICMS", "REDICMS", "ICMSCREDS", "ICMSVCRED",
               "TIPCBCICMST", "IVA", "BASEICMST", "ALICMSST", "NFVALICMST", "REDCBST"},
              {{1, "7891000100103", "PARAFUSO", "73181500", "5.102", "UN", "2.0000", "10.0000", "0.00", "0.00", "20.00", "01.001.00", "102",
                "0", "", 4, "0", "0", "0", "0", "0", "0", 5, "0", "0", "0", "0", "0"}});
    abrir([&](TFCupomSATC& d) {
        w<QCheckBox>(d, "CBDireto")->setChecked(false);
        w<QCheckBox>(d, "CBVisualizar")->setChecked(true);
        confirmar(d);
        d.reject();
    });
    ASSERT_TRUE(CupomNFCe.CupomAutorizado) << operador.texts().join('\n').toStdString();
    ASSERT_EQ(saidas.size(), 1);
    EXPECT_TRUE(saidas[0].contains("Documento Auxiliar da Nota Fiscal de Consumidor"));
    EXPECT_FALSE(saidas[0].contains("CANCELADA")) << saidas[0].toStdString();
}

// A CF-e SAT of the tests (unsigned: the extract reads it, nobody verifies it).
QByteArray cfeSat(const QString& chave)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe Id=\"CFe%1\" versao=\"0.08\"><ide><cUF>35</cUF>"
                          "<mod>59</mod><nserieSAT>900004019</nserieSAT><nCFe>000123</nCFe><dEmi>20261201</dEmi><hEmi>103000</hEmi>"
                          "<tpAmb>2</tpAmb><assinaturaQRCODE>QRSIGN123==</assinaturaQRCODE><numeroCaixa>001</numeroCaixa></ide>"
                          "<emit><CNPJ>12345678000195</CNPJ><xNome>EMPRESA TESTE LTDA</xNome><xFant>LOJA DA AVENIDA</xFant><enderEmit>"
                          "<xLgr>AVENIDA PAULISTA</xLgr><nro>1000</nro><xBairro>BELA VISTA</xBairro><xMun>SAO PAULO</xMun></enderEmit>"
                          "<IE>111111111119</IE></emit><dest><CPF>12345678909</CPF></dest><det nItem=\"1\"><prod><cProd>7890001</cProd>"
                          "<xProd>PARAFUSO D'ÁVILA</xProd><uCom>UN</uCom><qCom>2.0000</qCom><vUnCom>5.00</vUnCom><vProd>10.00</vProd>"
                          "</prod></det><total><ICMSTot><vProd>10.00</vProd><vDesc>0.00</vDesc></ICMSTot><vCFe>10.00</vCFe></total>"
                          "<pgto><MP><cMP>01</cMP><vMP>20.00</vMP></MP><vTroco>10.00</vTroco></pgto></infCFe></CFe>")
        .arg(chave)
        .toUtf8();
}

// The key of the tests' SAT coupon of the given number.
QString chaveSatDe(int nota)
{
    nfe::ChaveCampos c;
    c.cUF = 35;
    c.emissao = QDate(2026, 12, 1);
    c.cnpj = QStringLiteral("12345678000195");
    c.modelo = 59;
    c.serie = 900;
    c.numero = nota;
    c.cNF = 4019;
    return nfe::ChaveMontar(c);
}

TEST_F(CupomRemocao, ExtratoSatDoArquivoRestaurado)
{
    const QString chaveSat = chaveSatDe(123);
    xml = cfeSat(chaveSat);
    CupomSATC.CupomModelo = QStringLiteral("59");
    nfImp = QStringLiteral("S");
    db.on("Select CHAVE,ARQXML,ARQPDF,PROTOCOLO From NOTA_FISCAL_NFe").row({"CHAVE", "ARQXML", "ARQPDF", "PROTOCOLO"},
                                                                          {QStringLiteral("CFe") + chaveSat, "C:\\SAT\\AD" + chaveSat + ".xml", "", ""});
    db.on("from EMPRESA_SAT where EMPCOD=").row({"LARIMP", "TOPIMP", "FUNIMP", "ESQIMP", "DIRIMP", "PRINOM"}, {58, 1, 1, 2, 2, ""});
    QString pdf;
    operador.onModal("TFrm_Imp_Padrao_Geral", [&](QDialog& d) {
        auto& f = static_cast<TFrm_Imp_Padrao_Geral&>(d);
        larguras.push_back(f.PP_Relatorio->pageSetup().sizeMm.width());
        pdf = pasta.filePath(QStringLiteral("extrato.pdf"));
        EXPECT_TRUE(f.PP_Relatorio->writePdf(pdf));
        return int(QDialog::Rejected);
    });
    abrir([&](TFCupomSATC& d) {
        w<QCheckBox>(d, "CBDireto")->setChecked(true);   // the extract is previewed whatever the boxes say
        w<QPushButton>(d, "BBImprimir")->click();
        d.reject();
    });
    EXPECT_TRUE(sefaz.pedidos().empty());
    // The file came back from the stored copy before printing.
    QFile f(pasta.filePath(QStringLiteral("raiz/C/SAT/AD") + chaveSat + QStringLiteral(".xml")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), xml);
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(larguras, std::vector<double>{58});
    const QString texto = PdfArquivoTexto(pdf);
    for (const char* esperado : {"Extrato No. 000123", "CUPOM FISCAL ELETRÔNICO - SAT", "SAT No. 900004019", "PARAFUSO D'ÁVILA",
                                 "TOTAL R$", "Dinheiro", "Troco R$", "CPF/CNPJ do Consumidor: 123.456.789-09", "01/12/2026 - 10:30:00"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
    // Its QR code reads back as the consultation's text.
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"), QStringLiteral("-singlefile"), pdf,
                                         pasta.filePath(QStringLiteral("extrato"))});
    p.waitForFinished(60000);
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), pasta.filePath(QStringLiteral("extrato.pgm"))});
    p.waitForFinished(60000);
    const QStringList lidos = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lidos.contains(chaveSat + QStringLiteral("|20261201103000|10.00|12345678909|QRSIGN123=="))) << lidos.join('\n').toStdString();
    EXPECT_TRUE(lidos.contains(chaveSat)) << lidos.join('\n').toStdString();

    // No stored copy and no file: told, and nothing is issued in its place.
    f.remove();
    xml.clear();
    operador.clear();
    abrir([&](TFCupomSATC& d) {
        w<QPushButton>(d, "BBImprimir")->click();
        d.reject();
    });
    EXPECT_TRUE(sefaz.pedidos().empty());
    EXPECT_TRUE(operador.last().startsWith("Arquivo XML do cupom não encontrado")) << operador.last().toStdString();
}

// Two SAT coupons printed one after the other: each prints its own extract,
// not the file the previous coupon left behind.
TEST_F(CupomRemocao, CadaCupomSatImprimeOSeuProprioExtrato)
{
    CupomSATC.CupomModelo = QStringLiteral("59");
    nfImp = QStringLiteral("S");
    struct Cupom { int nota; QString chave; QByteArray xml; };
    std::vector<Cupom> cupons;
    for (int nota : {123, 124}) {
        const QString chave = chaveSatDe(nota);
        const QByteArray doc = cfeSat(chave).replace("<nCFe>000123</nCFe>", QStringLiteral("<nCFe>%1</nCFe>").arg(nota, 6, 10, QChar('0')).toUtf8());
        cupons.push_back({nota, chave, doc});
    }
    const auto daNota = [&](const FakeCall& call) -> const Cupom& {
        for (const Cupom& c : cupons)
            if (call.binds.contains(QVariant(c.nota))) return c;
        return cupons.front();
    };
    db.on("Select CHAVE,ARQXML,ARQPDF,PROTOCOLO From NOTA_FISCAL_NFe").reply([&](const FakeCall& call) {
        const Cupom& c = daNota(call);
        FakeAnswer a;
        a.columns = QStringList{"CHAVE", "ARQXML", "ARQPDF", "PROTOCOLO"};
        a.rows.push_back({QStringLiteral("CFe") + c.chave, QStringLiteral("C:\\SAT\\AD") + c.chave + QStringLiteral(".xml"), "", ""});
        return a;
    });
    db.on("SELECT XMLNFE FROM NOTA_FISCAL_XML").reply([&](const FakeCall& call) {
        FakeAnswer a;
        a.columns = QStringList{"XMLNFE"};
        a.rows.push_back({QString::fromUtf8(daNota(call).xml)});
        return a;
    });
    db.on("from EMPRESA_SAT where EMPCOD=").row({"LARIMP", "TOPIMP", "FUNIMP", "ESQIMP", "DIRIMP", "PRINOM"}, {58, 1, 1, 2, 2, ""});
    QStringList textos;
    operador.onModal("TFrm_Imp_Padrao_Geral", [&](QDialog& d) {
        auto& f = static_cast<TFrm_Imp_Padrao_Geral&>(d);
        textos << PdfTexto(f.PP_Relatorio->toPdf(false), pasta.filePath(QStringLiteral("extrato%1.pdf").arg(textos.size())));
        return int(QDialog::Rejected);
    });
    for (const Cupom& c : cupons) {
        SCOPED_TRACE(c.nota);
        CupomSATC.CupomNotaCodigo = c.nota;
        abrir([&](TFCupomSATC& d) {
            w<QPushButton>(d, "BBImprimir")->click();
            d.reject();
        });
    }
    ASSERT_EQ(textos.size(), 2) << operador.texts().join('\n').toStdString();
    EXPECT_TRUE(textos[0].contains("Extrato No. 000123")) << textos[0].toStdString();
    EXPECT_TRUE(textos[1].contains("Extrato No. 000124")) << textos[1].toStdString();
    EXPECT_TRUE(sefaz.pedidos().empty());
}

} // namespace

// Enter in the document field and F10 anywhere in the dialog run Confirm even
// where its button is hidden: on an issued coupon they send nothing and
// rewrite nothing. With no mark in the database but the key's code set, the
// authority is asked first; a workstation without the signed file records the
// issue from the answer and never stores the document built again.
TEST_F(CupomRemocao, ConfirmarNumCupomEmitidoNaoEnviaNemReescreveNada)
{
    struct Caso {
        const char* nome;
        int numero;
        bool semMarca;       // the first issue's records refused: only the authority knows
        bool outraEstacao;   // the signed file is not on this workstation
        bool f10NaGrade;     // F10 on the item grid instead of Enter in the document field
        QString nfimp;
        bool xmlGuardado;
    };
    const Caso casos[] = {
        {"reaberto com NFIMP, Enter no documento", 123, false, false, false, "S", false},
        {"reaberto com NFIMP, F10 na grade de itens", 123, false, false, true, "S", false},
        {"outra estação: só o XML guardado o marca", 123, false, true, false, "N", true},
        {"sem marca no banco, outra estação sem o arquivo", 131, true, true, false, "N", false},
        {"sem marca no banco, arquivo assinado nesta estação", 132, true, false, true, "N", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        CupomNFCeReiniciar();
        nchave = QVariant();
        xmlGuardado = QVariant();
        nfImp = QStringLiteral("N");
        QString chave;
        if (c.semMarca) {
            chave = emitidoSemMarca(c.numero);
            ASSERT_FALSE(chave.isEmpty());
            ASSERT_TRUE(QFileInfo::exists(arquivoDe(chave)));
            if (c.outraEstacao) QFile::remove(arquivoDe(chave));
        } else {
            CupomSATC.CupomModelo = QStringLiteral("65");
            CupomSATC.CupomNotaCodigo = c.numero;
            nfImp = c.nfimp;
            if (c.xmlGuardado) xmlGuardado = QString::fromUtf8(xml);
        }
        const size_t antes = sefaz.pedidos().size();
        QString rotulo;
        bool confirmarVisivel = true, imprimirVisivel = false;
        abrir([&](TFCupomSATC& d) {
            d.activateWindow();
            if (c.f10NaGrade) {
                auto* grade = w<Grade>(d, "GItens");
                grade->tabela()->setFocus();
                QTest::keyClick(grade->tabela(), Qt::Key_F10);
            } else {
                auto* campo = w<QLineEdit>(d, "EDocumento");
                campo->setFocus();
                campo->setText(QStringLiteral("529.982.247-25"));
                QTest::keyClick(campo, Qt::Key_Return);
            }
            rotulo = w<QLabel>(d, "LStatus")->text();
            confirmarVisivel = w<QPushButton>(d, "BBConfirmar")->isVisible();
            imprimirVisivel = w<QPushButton>(d, "BBImprimir")->isVisible();
            d.reject();
        });
        nadaReescrito(c.semMarca && !c.outraEstacao);
        EXPECT_EQ(pedidos("NFeAutorizacao4", antes), 0);
        EXPECT_EQ(pedidos("NFeConsultaProtocolo4", antes), c.semMarca ? 1 : 0);
        EXPECT_TRUE(operador.texts().contains(QStringLiteral("Este cupom já foi emitido."))) << operador.texts().join('\n').toStdString();
        EXPECT_FALSE(confirmarVisivel);
        EXPECT_TRUE(imprimirVisivel);
        if (!c.semMarca) {
            EXPECT_TRUE(db.callsWith("set NFIMP='S'").empty());
            continue;
        }
        // Recorded as the authority says: issued, its key and protocol, the sales invoiced.
        EXPECT_EQ(db.committed("set NFIMP='S'"), 1);
        const auto nfe = db.callsWith("Insert Into NOTA_FISCAL_NFe");
        ASSERT_EQ(nfe.size(), 1u);
        EXPECT_TRUE(nfe[0].binds.contains(QStringLiteral("NFe") + chave));
        EXPECT_TRUE(nfe[0].binds.contains(sefaz.notas()[chave].nProt));
        EXPECT_EQ(db.committed("UPDATE SAIDA SET FATSN='S'"), 1);
        EXPECT_EQ(rotulo, QStringLiteral("Este cupom já foi emitido."));
        // The document is kept only when the signed file here is the one authorised.
        const QByteArray guardado = bytes(db.callsWith("UPDATE SAIDA SET FATSN='S'"));
        if (c.outraEstacao) {
            EXPECT_TRUE(guardado.isEmpty());
            EXPECT_FALSE(QFileInfo::exists(arquivoDe(chave)));
        } else {
            ASSERT_FALSE(guardado.isEmpty());
            EXPECT_TRUE(guardado.contains("<DigestValue>" + sefaz.notas()[chave].digVal.toUtf8() + "</DigestValue>"));
            EXPECT_TRUE(guardado.contains("<nProt>" + sefaz.notas()[chave].nProt.toUtf8() + "</nProt>"));
            const QString invalido = ProcNFeInvalido(guardado, pasta.filePath(QStringLiteral("recuperado.xml")));
            EXPECT_TRUE(invalido.isEmpty()) << invalido.toStdString();
        }
    }
}

// "Cancelar" on a note the database does not mark as issued but whose key's
// code was set for a sending: the authority is asked by key before anything
// is deleted or voided. Authorised there, the note is recorded as issued and
// goes to the cancellation at the authority; no answer keeps it as it is; a
// key the authority never saw lets the unissued note go.
TEST_F(CupomRemocao, CancelarSemMarcaPerguntaAAutoridadePrimeiro)
{
    struct Caso {
        const char* nome;
        int numero;
        bool autorizado;           // the stand-in authorised it
        int consultasDerrubadas;   // the consultation gets no answer
        bool excluida;
        QString aviso;             // the first thing the operator reads
    };
    const Caso casos[] = {
        {"autorizado na SEFAZ: registrado e cancelado lá", 141, true, 0, false,
         QStringLiteral("A SEFAZ autorizou este cupom: ele foi registrado como emitido e será cancelado na SEFAZ.")},
        {"SEFAZ sem resposta: nada excluído", 142, true, 100, false, QStringLiteral("Não foi possível consultar este cupom na SEFAZ")},
        {"chave que a SEFAZ não conhece: excluída", 143, false, 0, true, QStringLiteral("Nota Fiscal excluida com sucesso!")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        CupomNFCeReiniciar();
        tituloCancelamento.clear();
        QString chave;
        if (c.autorizado) {
            chave = emitidoSemMarca(c.numero);
        } else {
            CupomSATC.CupomModelo = QStringLiteral("65");
            CupomSATC.CupomNotaCodigo = c.numero;
            maior = c.numero;
            nchave = 24681357;   // set for a sending that never reached the authority
        }
        sefaz.derrubarConsultas(c.consultasDerrubadas);
        const size_t antes = sefaz.pedidos().size();
        cancelamentoResponder(QStringLiteral("Cupom emitido com o valor errado"));
        abrir([&](TFCupomSATC& d) {
            operador.answer(true);   // excluir
            if (c.autorizado && !c.consultasDerrubadas) operador.answer(false);   // imprimir o cancelamento
            w<QPushButton>(d, "BBCancelar")->click();
            if (d.isVisible()) d.reject();
        });
        sefaz.derrubarConsultas(0);
        ASSERT_FALSE(operador.texts().isEmpty()) << aberturaMensagens.join('\n').toStdString();
        EXPECT_TRUE(operador.texts().first().startsWith(c.aviso)) << operador.texts().join('\n').toStdString();
        const int eventos = pedidos("NFeRecepcaoEvento4", antes);
        // A dropped consultation leaves no request behind.
        EXPECT_EQ(pedidos("NFeConsultaProtocolo4", antes) > 0, c.consultasDerrubadas == 0);
        EXPECT_EQ(pedidos("NFeInutilizacao4", antes), 0);
        EXPECT_EQ(db.committed("DELETE FROM NOTA_FISCAL WHERE"), c.excluida ? 1 : 0);
        if (c.autorizado && !c.consultasDerrubadas) {
            EXPECT_EQ(db.committed("set NFIMP='S'"), 1);
            EXPECT_EQ(tituloCancelamento, QStringLiteral("Deseja mesmo cancelar NFCe %1").arg(c.numero));
            EXPECT_EQ(eventos, 1);
            EXPECT_TRUE(sefaz.notas()[chave].cancelada);
        } else {
            EXPECT_TRUE(db.callsWith("set NFIMP='S'").empty());
            EXPECT_EQ(eventos, 0);
            if (c.autorizado) EXPECT_FALSE(sefaz.notas()[chave].cancelada);
        }
        nchave = QVariant();
        db.clearCalls();
        operador.clear();
    }
}

// While the emitter program's command is queued the note is neither deleted
// nor confirmed again: the emitter may be issuing it.
TEST_F(CupomRemocao, ComandoNaFilaImpedeExcluirEConfirmar)
{
    CupomSATC.CupomModelo = QStringLiteral("65");
    CupomSATC.CupomNotaCodigo = 123;
    comando = true;
    QStringList depoisDoF10;
    abrir([&](TFCupomSATC& d) {
        auto* campo = w<QLineEdit>(d, "EDocumento");
        campo->setFocus();
        QTest::keyClick(campo, Qt::Key_F10);
        depoisDoF10 = operador.texts();
        operador.clear();
        operador.answer(true);   // excluir
        w<QPushButton>(d, "BBCancelar")->click();
        EXPECT_TRUE(d.isVisible());
        d.reject();
    });
    // The emitter is started again when it is not running (here it is not installed).
    EXPECT_TRUE(depoisDoF10.contains(QStringLiteral("Este cupom já está na fila do emissor fiscal."))) << depoisDoF10.join('\n').toStdString();
    EXPECT_EQ(operador.texts(), QStringList{"Este cupom está na fila do emissor fiscal e não pode ser excluído agora."});
    nadaReescrito();
    EXPECT_TRUE(db.callsWith("DELETE FROM NOTA_FISCAL").empty());
    EXPECT_TRUE(db.callsWith("CANCELADA='S'").empty());
    EXPECT_TRUE(sefaz.pedidos().empty());
}

// A sending without an answer whose recovery consultation fails too is told
// as an unknown outcome, not as a coupon not sent; the next Confirm asks the
// authority first and records the authorisation without sending again or
// rewriting the note.
TEST_F(CupomRemocao, EnvioSemRespostaEConsultaFalhandoEDesconhecido)
{
    CupomSATC.CupomModelo = QStringLiteral("65");
    itensDoCupom();
    textprint::setSender([](const textprint::Job&, QString*) { return true; });
    QStringList primeiro;
    QString rotulo, processos;
    bool autorizadoNoPrimeiro = true;
    abrir([&](TFCupomSATC& d) {
        d.activateWindow();
        DMS1->ACBrNFe1.webServices.timeout = 1500;
        sefaz.atrasarProximaAutorizacao(4000);
        // Every consultation of this Confirm goes unanswered (the client may try a dropped one twice).
        sefaz.derrubarConsultas(100);
        auto* campo = w<QLineEdit>(d, "EDocumento");
        campo->setFocus();
        QTest::keyClick(campo, Qt::Key_F10);
        primeiro = operador.texts();
        rotulo = w<QLabel>(d, "LStatus")->text();
        processos = w<QPlainTextEdit>(d, "MProcessos")->toPlainText();
        autorizadoNoPrimeiro = CupomNFCe.CupomAutorizado;
        nchave = CupomNFCe.CupomNChave;
        sefaz.derrubarConsultas(0);
        operador.clear();
        db.clearCalls();
        QTest::keyClick(campo, Qt::Key_F10);
        d.reject();
    });
    EXPECT_FALSE(autorizadoNoPrimeiro);
    EXPECT_EQ(primeiro, QStringList{CupomResultadoDesconhecido()});
    EXPECT_EQ(rotulo, CupomResultadoDesconhecido());
    EXPECT_FALSE(processos.contains(QStringLiteral("Cupom não enviado!!!"))) << processos.toStdString();
    EXPECT_TRUE(processos.contains(QStringLiteral("Resultado do envio desconhecido"))) << processos.toStdString();

    // The next Confirm: the authority first, which holds it authorised.
    ASSERT_TRUE(CupomNFCe.CupomAutorizado) << operador.texts().join('\n').toStdString();
    EXPECT_EQ(pedidos("NFeAutorizacao4"), 1);
    EXPECT_EQ(sefaz.pedidos().back().servico, "NFeConsultaProtocolo4");
    EXPECT_EQ(sefaz.pedidos().back().cStat, 100);
    nadaReescrito(true);
    EXPECT_EQ(db.committed("set NFIMP='S'"), 1);
    const QString chave = CupomNFCe.CupomChave.mid(3);
    EXPECT_TRUE(CupomNFCe.XmlAssinado.contains("<nProt>" + sefaz.notas()[chave].nProt.toUtf8() + "</nProt>"));
    EXPECT_TRUE(operador.texts().contains(QStringLiteral("Este cupom já foi emitido.")));
}

// The batch that marks the coupon issued loses its answer and its read-back
// fails too: the unknown outcome stays with the note, not the dialog, and the
// batch of the document and the sales waits for it. The next opening reads it
// back, completes what did not land (the document and the sales, once), and
// "Cancelar" takes the note to the cancellation at the authority, never deleted.
TEST_F(CupomRemocao, MarcacaoDeEmitidoDesconhecidaAcertadaAntesDoCancelar)
{
    CupomSATC.CupomModelo = QStringLiteral("65");
    itensDoCupom();
    textprint::setSender([](const textprint::Job&, QString*) { return true; });
    db.on("and CAIREC=?").rows({"NF"}, {});
    // The mark's outcome check fails until the server answers it, from the token the batch committed.
    const QString releitura = kChecagemToken;
    bool respondeu = false;
    db.on(releitura).reply([&](const FakeCall&) {
        FakeAnswer a;
        if (!respondeu) a.linkState = QStringLiteral("08S01");
        return a;
    });
    db.on("set NFIMP='S'").lost().once();
    abrir([&](TFCupomSATC& d) {
        d.activateWindow();
        w<QLineEdit>(d, "EDocumento")->setFocus();
        QTest::keyClick(w<QLineEdit>(d, "EDocumento"), Qt::Key_F10);
        d.reject();
    });
    ASSERT_TRUE(CupomNFCe.CupomAutorizado);
    const QString chave = CupomNFCe.CupomChave.mid(3);
    const QString registro = CupomNotaRegistro(CupomNotaChave());
    EXPECT_TRUE(Db::HaPendente(registro));
    // Told that the mark failed and that its outcome is not known; nothing of
    // the document or the sales went while it is unknown.
    const QString ditos = operador.texts().join('\n');
    EXPECT_TRUE(ditos.contains(QStringLiteral("Ocorreu um erro ao gravar os numeros de recibo de envio!"))) << ditos.toStdString();
    EXPECT_TRUE(ditos.contains(QStringLiteral("a marcação do cupom como emitido"))) << ditos.toStdString();
    EXPECT_TRUE(db.callsWith("UPDATE SAIDA SET FATSN='S'").empty());

    // The server holds the batch: its rows stay as the note's before the calls
    // are cleared; the dialog is opened again and "Cancelar" pressed.
    ASSERT_EQ(db.committed("set NFIMP='S'"), 1);
    const LinhaNFe guardada = linhaNFe();
    respondeu = true;
    nfImp = QStringLiteral("S");
    nfeChave = guardada.chave.toString();
    nfeProtocolo = guardada.protocolo.toString();
    nfeArquivo = guardada.arquivo.toString();
    nfeRecibo = guardada.recibo;
    nfeTipEnv = guardada.tipEnv;
    vendasAbertas = true;
    db.on("and CAIREC=?").rows({"NF"}, {{123}});
    CupomSATC.CupomNotaCodigo = 0;
    operador.clear();
    db.clearCalls();
    cancelamentoResponder(QStringLiteral("Cupom emitido com o valor errado"));
    abrir([&](TFCupomSATC& d) {
        vendasAbertas = false;    // what the opening's batch left on the server
        operador.answer(true);    // excluir
        operador.answer(false);   // imprimir
        w<QPushButton>(d, "BBCancelar")->click();
        if (d.isVisible()) d.reject();
    });
    // Read back once, at the opening, before anything else was written to the note.
    EXPECT_FALSE(Db::HaPendente(registro));
    EXPECT_EQ(std::count_if(abertura.begin(), abertura.end(), [&](const FakeCall& x) { return x.contains(releitura); }), 1);
    EXPECT_TRUE(db.callsWith(releitura).empty());
    // The opening told the earlier outcome and stored the document and the sales once.
    EXPECT_TRUE(aberturaMensagens.contains(Db::MensagemAnterior(QStringLiteral("a marcação do cupom como emitido"), QStringLiteral("nota 123"), true)))
        << aberturaMensagens.join('\n').toStdString();
    EXPECT_EQ(std::count_if(abertura.begin(), abertura.end(), [](const FakeCall& x) { return x.contains("UPDATE SAIDA SET FATSN='S'"); }), 1);
    EXPECT_TRUE(db.callsWith("UPDATE SAIDA SET FATSN='S'").empty());
    EXPECT_EQ(tituloCancelamento, QStringLiteral("Deseja mesmo cancelar NFCe 123")) << operador.texts().join('\n').toStdString();
    EXPECT_TRUE(db.callsWith("DELETE FROM NOTA_FISCAL").empty());
    EXPECT_TRUE(sefaz.notas()[chave].cancelada);
}

// An issued or cancelled coupon opened again (to reprint it) is read-only on
// every road the operator has: a digit and Enter in either grid, a row's
// delete button, the links that add a product or a payment, leaving DESCONTO
// or the item grid. Nothing is written to the note's rows or header; a note
// issued by another workstation after the opening is refused at the first
// write, and the form turns read-only from then on.
TEST_F(CupomRemocao, CupomEmitidoSomenteLeituraEmTodoCaminho)
{
    struct Caso {
        const char* nome;
        QString nfimp, cancelada;
        bool emitidoDepois;   // issued elsewhere after the dialog opened
    };
    const Caso casos[] = {
        {"emitido", "S", "N", false},
        {"cancelado", "S", "S", false},
        {"emitido por outra estação depois da abertura", "N", "N", true},
    };
    CupomSATC.CupomModelo = QStringLiteral("65");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        CupomSATC.CupomNotaCodigo = 123;
        nfImp = c.nfimp;
        cancelada = c.cancelada;
        nfeProtocolo = QStringLiteral("135260000000001");
        operador.clear();
        bool gradesEditaveis = true, camposEditaveis = true, linksAtivos = true;
        QStringList primeiraRecusa;
        abrir([&](TFCupomSATC& d) {
            d.activateWindow();
            if (c.emitidoDepois) nfImp = QStringLiteral("S");
            operador.setDefaultAnswer(true);
            // A digit and Enter in each grid.
            for (const char* nome : {"GItens", "GPagamentos"}) {
                auto* grade = w<Grade>(d, nome);
                grade->tabela()->setFocus();
                grade->tabela()->setCurrentIndex(grade->modelo()->index(0, std::string(nome) == "GItens" ? 3 : 0));
                QTest::keyClicks(grade->tabela(), "3");
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                QCoreApplication::processEvents();
                if (primeiraRecusa.isEmpty()) primeiraRecusa = operador.texts();
            }
            // Each row's delete button and the two links.
            emit w<Grade>(d, "GItens")->botaoClicado(0, 0, 0);
            emit w<Grade>(d, "GPagamentos")->botaoClicado(0, 0, 0);
            emit w<QLabel>(d, "LProdutos")->linkActivated(QStringLiteral("#"));
            emit w<QLabel>(d, "LCondicao")->linkActivated(QStringLiteral("#"));
            // DESCONTO typed into and left; the item grid left.
            auto* desconto = w<QLineEdit>(d, "EDesconto");
            desconto->setFocus();
            QTest::keyClicks(desconto, "5");
            w<Grade>(d, "GItens")->tabela()->setFocus();
            w<QLineEdit>(d, "EDocumento")->setFocus();
            QCoreApplication::processEvents();
            gradesEditaveis = w<Grade>(d, "GItens")->tabela()->editTriggers() != QAbstractItemView::NoEditTriggers
                || w<Grade>(d, "GPagamentos")->tabela()->editTriggers() != QAbstractItemView::NoEditTriggers;
            camposEditaveis = !desconto->isReadOnly() || !w<QLineEdit>(d, "EFrete")->isReadOnly() || !w<QLineEdit>(d, "EDocumento")->isReadOnly();
            linksAtivos = w<QLabel>(d, "LProdutos")->isEnabled() || w<QLabel>(d, "LCondicao")->isEnabled();
            d.reject();
        });
        operador.setDefaultAnswer(false);
        for (const char* s : {"Update NOTA_FISCAL_PROD", "Update NOTA_FISCAL_PARCEL", "DELETE FROM NOTA_FISCAL", "SP_NOTA_FISCAL_FRETE_SEGURO_NFe",
                              "SP_NOTA_FISCAL_PROD_NFe_INC", "INSERT INTO NOTA_FISCAL_PARCEL", "sp_nota_fiscal_totaliza", "UPDATE NOTA_FISCAL_PARCEL"})
            EXPECT_TRUE(db.callsWith(QLatin1String(s)).empty()) << s;
        EXPECT_FALSE(gradesEditaveis);
        EXPECT_FALSE(camposEditaveis);
        EXPECT_FALSE(linksAtivos);
        // Nothing asked of the operator about a write that cannot happen.
        EXPECT_TRUE(std::none_of(operador.questions().begin(), operador.questions().end(),
                                 [](const QString& q) { return q.startsWith(QStringLiteral("Deseja mesmo exc")); }));
        if (c.emitidoDepois)
            EXPECT_EQ(primeiraRecusa, QStringList{QStringLiteral("Este cupom já foi emitido e não pode ser alterado.")});
        db.clearCalls();
    }
}

// The highest number is read inside the deletion's transaction, under its
// lock: a note of a higher number made by another workstation after the
// first reading turns this number into a gap, so it is voided at the
// authority and the note marked cancelled, never deleted.
TEST_F(CupomRemocao, NotaMaiorCriadaDuranteAExclusaoTemONumeroInutilizado)
{
    CupomSATC.CupomModelo = QStringLiteral("65");
    CupomSATC.CupomNotaCodigo = 125;
    maior = 125;
    db.on("SELECT @RESULTADO RESULTADO").reply([&](const FakeCall& c) {
        maior = 126;   // made meanwhile; the batch finds it and deletes nothing
        return NotaExclusaoResposta(c, QStringLiteral("M"));
    });
    const size_t antes = sefaz.pedidos().size();
    const int resultado = cancelarNaAbertura();
    EXPECT_EQ(resultado, int(QDialog::Accepted));
    EXPECT_EQ(db.callsWith("SELECT @RESULTADO RESULTADO").size(), 1u);
    EXPECT_EQ(db.callsWith("Select max(NF) COD from NOTA_FISCAL").size(), 2u);
    ASSERT_EQ(sefaz.pedidos().size(), antes + 1);
    EXPECT_EQ(sefaz.pedidos().back().servico, "NFeInutilizacao4");
    EXPECT_EQ(sefaz.pedidos().back().cStat, 102);
    EXPECT_EQ(db.callsWith("UPDATE NOTA_FISCAL SET CANCELADA='S'").size(), 1u);
    EXPECT_EQ(operador.last(), QStringLiteral("Nota Fiscal excluida, Faixa Inutilizada na sefaz com sucesso com sucesso!"));
}

// A cancellation the note still owes when the coupon is closed: the authority
// registered it but its storing was refused (and refused again when tried at
// once), or the event's answer never came and the authority could not be asked
// either. It stays owed on the note, not on the dialog, and in the
// workstation's journal. The program started again and the coupon opened
// again: its opening asks the authority (or takes the answer kept) and stores
// the cancellation, without a second event, and "Cancelar" finds the note
// cancelled.
TEST_F(CupomRemocao, CancelamentoNaoGuardadoGuardadoNaReaberturaSemOutroEvento)
{
    struct Caso {
        const char* nome;
        std::function<void()> falhar;   // what goes wrong at the first "Cancelar"
        QString aviso;                  // what the operator is told then
    };
    const QString deadlock = QStringLiteral("Transaction (Process ID 63) was deadlocked");
    const std::vector<Caso> casos{
        {"guarda recusada duas vezes", [&] { db.on("BEGIN TRY").error(deadlock).then().error(deadlock).once(); }, QStringLiteral("deadlocked")},
        {"evento sem resposta e SEFAZ sem consulta",
         [&] {
             sefaz.perderEventos(100);
             sefaz.derrubarConsultas(100);
         },
         QStringLiteral("não se sabe se ele foi registrado")},
    };
    CupomSATC.CupomModelo = QStringLiteral("65");
    nfImp = QStringLiteral("S");
    QTemporaryDir pastaDiario;
    Db::DiarioAbrir(pastaDiario.filePath(QStringLiteral("Pendencias.json")));
    struct Fechar {
        ~Fechar() { Db::DiarioFechar(); }
    } fechar;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Db::PendentesLimpar();
        db.clearCalls();
        operador.clear();
        CupomSATC.CupomNotaCodigo = 123;
        cancelada = QStringLiteral("N");
        sefaz.registrarAutorizada(k);
        nfeProtocolo = sefaz.notas()[k].nProt;
        const size_t antes = sefaz.pedidos().size();
        c.falhar();
        cancelamentoResponder(QStringLiteral("Cupom emitido com o valor errado"));
        abrir([&](TFCupomSATC& d) {
            operador.answer(true);   // excluir
            w<QPushButton>(d, "BBCancelar")->click();
            if (d.isVisible()) d.reject();
        });
        sefaz.perderEventos(0);
        sefaz.derrubarConsultas(0);
        EXPECT_TRUE(sefaz.notas()[k].cancelada);
        EXPECT_TRUE(operador.texts().join('\n').contains(c.aviso)) << operador.texts().join('\n').toStdString();
        EXPECT_EQ(db.committed("UPDATE NOTA_FISCAL SET CANCELADA=?"), 0);
        EXPECT_TRUE(CancelamentoDevido(CupomNotaChave()));

        // The program closed and started again: only the journal remembers.
        Db::DiarioRecarregar();
        EXPECT_EQ(Db::DiarioAcertar(), 1);   // left to the note's own next move
        EXPECT_TRUE(CancelamentoDevido(CupomNotaChave()));

        db.clearCalls();
        operador.clear();
        const size_t reabertura = sefaz.pedidos().size();
        abrir([&](TFCupomSATC& d) {
            cancelada = QStringLiteral("S");   // what the opening's batch left on the server
            operador.answer(true);             // excluir
            w<QPushButton>(d, "BBCancelar")->click();
            if (d.isVisible()) d.reject();
        });
        EXPECT_GE(pedidos("NFeRecepcaoEvento4", antes), 1);
        EXPECT_EQ(pedidos("NFeRecepcaoEvento4", reabertura), 0);   // the one registration, never sent again
        EXPECT_FALSE(CancelamentoDevido(CupomNotaChave()));
        // Stored once, at the opening, before anything else; "Cancelar" then finds it cancelled.
        std::vector<FakeCall> marca;
        for (const FakeCall& x : abertura)
            if (x.contains("UPDATE NOTA_FISCAL SET CANCELADA=?")) marca.push_back(x);
        ASSERT_EQ(marca.size(), 1u);
        EXPECT_TRUE(marca[0].binds.contains(sefaz.notas()[k].protCancelamento));
        EXPECT_TRUE(marca[0].contains("Insert Into NOTA_FISCAL_XML"));
        EXPECT_TRUE(bytes(marca).contains(("<nProt>" + sefaz.notas()[k].protCancelamento + "</nProt>").toUtf8()));
        EXPECT_TRUE(db.callsWith("UPDATE NOTA_FISCAL SET CANCELADA=?").empty());
        EXPECT_TRUE(aberturaMensagens.contains(Db::MensagemAnterior(QStringLiteral("o cancelamento da nota fiscal"), QString::fromUtf8("nota 123 série 1"), true)))
            << aberturaMensagens.join('\n').toStdString();
        EXPECT_TRUE(operador.texts().contains(QStringLiteral("Esta nota fiscal já está cancelada."))) << operador.texts().join('\n').toStdString();
    }
}

// The batch of the authorised document and the sales loses its answer: its
// token tells the outcome before anything is said; written, the operator is
// told once and nothing is sent again.
TEST_F(CupomRemocao, ArquivoEVendasComRespostaPerdidaLidosDeVolta)
{
    struct Caso {
        const char* nome;
        std::function<void(FakeRule&)> lote;
        bool gravado;
        QString memo;
    };
    const QString oQue = QStringLiteral("o arquivo do cupom e as suas vendas");
    const std::vector<Caso> casos{
        {"gravado e resposta perdida", [](FakeRule& r) { r.lost(); }, true, QStringLiteral("Arquivo armazenado com sucesso!")},
        {"caiu antes de gravar", [](FakeRule& r) { r.dropped(); }, false, QStringLiteral("Erro ao armazenar o arquivo!")},
    };
    int numero = 130;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.clearCalls();
        operador.clear();
        CupomNFCeReiniciar();
        CupomSATC.CupomModelo = QStringLiteral("65");
        CupomSATC.CupomNotaCodigo = ++numero;
        maior = numero;
        itensDoCupom();
        textprint::setSender([](const textprint::Job&, QString*) { return true; });
        c.lote(db.on("UPDATE SAIDA SET FATSN='S'").once());
        QString processos, rotulo;
        abrir([&](TFCupomSATC& d) {
            d.activateWindow();
            w<QLineEdit>(d, "EDocumento")->setFocus();
            QTest::keyClick(w<QLineEdit>(d, "EDocumento"), Qt::Key_F10);
            processos = w<QPlainTextEdit>(d, "MProcessos")->toPlainText();
            rotulo = w<QLabel>(d, "LStatus")->text();
            d.reject();
        });
        ASSERT_TRUE(CupomNFCe.CupomAutorizado) << operador.texts().join('\n').toStdString();
        EXPECT_EQ(db.callsWith("UPDATE SAIDA SET FATSN='S'").size(), 1u);
        EXPECT_EQ(db.committed("UPDATE SAIDA SET FATSN='S'"), c.gravado ? 1 : 0);
        // Told from the batch's token.
        EXPECT_EQ(db.callsWith(kChecagemToken).size(), 1u);
        EXPECT_TRUE(processos.contains(c.memo)) << processos.toStdString();
        EXPECT_EQ(operador.texts().contains(Db::MensagemGravadaAposQueda(oQue)), c.gravado) << operador.texts().join('\n').toStdString();
        // Not stored: the operator reads that the next opening or Confirm stores it.
        EXPECT_EQ(rotulo.contains(QStringLiteral("serão gravados ao abrir o cupom de novo ou ao pressionar F10")), !c.gravado) << rotulo.toStdString();
    }
}

// "Cancelar" on an authorised coupon whose cancellation the authority holds
// already (an earlier event whose answer was lost) is answered 573; the
// consultation that carries the event fails: the note is marked cancelled, the
// operator is told the proof is missing, and it stays owed on the note. Each
// later opening of the coupon asks the authority for it: while it cannot
// answer the operator is told again and nothing is written; once it answers the
// event and its protocol are stored, once, and no second event is sent.
TEST_F(CupomRemocao, CancelamentoDuplicadoSemComprovanteGuardadoAoReabrir)
{
    nfImp = QStringLiteral("S");
    sefaz.registrarCancelada(k);
    nfeProtocolo = sefaz.notas()[k].nProt;
    const QString protCanc = sefaz.notas()[k].protCancelamento;
    NotaFiscalChave nota;
    nota.empresa = 7;
    nota.numero = 123;
    nota.modelo = QStringLiteral("65");
    nota.serie = QStringLiteral("1");
    const QString semProva = QStringLiteral("O comprovante do cancelamento (o evento e o seu protocolo) não pôde ser obtido da SEFAZ");
    const QString aindaSemProva = QStringLiteral("O cancelamento desta nota (o evento e o seu protocolo) ainda não foi guardado");

    cancelamentoResponder(QStringLiteral("Cupom emitido com o valor errado"));
    sefaz.derrubarConsultas(100);
    bool cancelarVisivel = true;
    abrir([&](TFCupomSATC& d) {
        operador.answer(true);    // excluir
        operador.answer(false);   // imprimir
        w<QPushButton>(d, "BBCancelar")->click();
        cancelarVisivel = w<QPushButton>(d, "BBCancelar")->isVisible();
        d.reject();
    });
    ASSERT_EQ(pedidos("NFeRecepcaoEvento4"), 1);
    EXPECT_LT(sefaz.consultasADerrubar(), 100);   // the consultation was tried
    const QString dito = operador.texts().join('\n');
    EXPECT_TRUE(dito.contains(QStringLiteral("Status de Cancelamento cód: 573"))) << dito.toStdString();
    EXPECT_TRUE(dito.contains(semProva)) << dito.toStdString();
    EXPECT_FALSE(cancelarVisivel);
    // Marked cancelled, with no event and no protocol.
    const auto marca = db.callsWith("UPDATE NOTA_FISCAL SET CANCELADA=");
    ASSERT_EQ(marca.size(), 1u);
    EXPECT_EQ(db.committed("UPDATE NOTA_FISCAL SET CANCELADA="), 1);
    EXPECT_FALSE(marca[0].contains("NOTA_FISCAL_XML"));
    EXPECT_FALSE(marca[0].binds.contains(QVariant(protCanc)));
    EXPECT_TRUE(db.callsWith("docxml").empty());
    EXPECT_TRUE(CancelamentoComprovantePendente(nota));
    // The server holds the note cancelled and its sales released from here on.
    cancelada = QStringLiteral("S");
    vendasAbertas = true;

    // Opened again: while the authority cannot answer, or the storing is
    // refused or its link drops before it commits (its token found not
    // written), the operator is told and it stays owed; then the authority
    // answers and the proof is stored.
    enum class Falha { Consulta, Recusada, Caida, Nenhuma };
    for (const Falha f : {Falha::Consulta, Falha::Recusada, Falha::Caida, Falha::Nenhuma}) {
        SCOPED_TRACE(int(f));
        sefaz.derrubarConsultas(f == Falha::Consulta ? 100 : 0);
        if (f == Falha::Recusada) db.on("Insert Into NOTA_FISCAL_XML").error(QStringLiteral("Transaction (Process ID 63) was deadlocked")).once();
        if (f == Falha::Caida) db.on("Insert Into NOTA_FISCAL_XML").dropped(QStringLiteral("HYT00")).once();
        const size_t antes = sefaz.pedidos().size();
        db.clearCalls();
        bool aberto = false, confirmarVisivel = true;
        abrir([&](TFCupomSATC& d) {
            aberto = d.isVisible();
            cancelarVisivel = w<QPushButton>(d, "BBCancelar")->isVisible();
            confirmarVisivel = w<QPushButton>(d, "BBConfirmar")->isVisible();
            d.reject();
        });
        sefaz.derrubarConsultas(0);
        EXPECT_TRUE(aberto);
        EXPECT_FALSE(cancelarVisivel);
        EXPECT_FALSE(confirmarVisivel);
        EXPECT_EQ(pedidos("NFeRecepcaoEvento4", antes), 0);
        if (f == Falha::Consulta) EXPECT_LT(sefaz.consultasADerrubar(), 100);
        else EXPECT_EQ(pedidos("NFeConsultaProtocolo4", antes), 1);
        std::vector<FakeCall> evento, suporte, outras;
        for (const FakeCall& c : abertura) {
            if (c.contains("docxml")) suporte.push_back(c);
            else if (c.contains("Insert Into NOTA_FISCAL_XML")) evento.push_back(c);
            else if (c.contains("SET CANCELADA=") || c.contains("FATSN='S'") || c.contains("set NFIMP=")) outras.push_back(c);
        }
        for (const FakeCall& c : outras) ADD_FAILURE() << c.sql.toStdString();
        const QString ditoAgora = aberturaMensagens.join('\n');
        if (f != Falha::Nenhuma) {
            EXPECT_EQ(evento.size(), f == Falha::Consulta ? 0u : 1u);
            EXPECT_TRUE(suporte.empty());
            EXPECT_TRUE(ditoAgora.contains(aindaSemProva)) << ditoAgora.toStdString();
            // Why: the authority's silence, or the database's own error.
            EXPECT_EQ(ditoAgora.contains(QStringLiteral("A SEFAZ não deu o comprovante")), f == Falha::Consulta) << ditoAgora.toStdString();
            if (f == Falha::Recusada) EXPECT_TRUE(ditoAgora.contains(QStringLiteral("deadlocked"))) << ditoAgora.toStdString();
            EXPECT_TRUE(CancelamentoComprovantePendente(nota));
            continue;
        }
        // The event and its protocol stored with the note's marks in one batch, the support copy sent once.
        ASSERT_EQ(evento.size(), 1u) << ditoAgora.toStdString();
        EXPECT_TRUE(evento[0].contains("SET CANCELADA="));
        EXPECT_TRUE(evento[0].binds.contains(QVariant(protCanc)));
        EXPECT_TRUE(bytes(evento).contains(("<nProt>" + protCanc + "</nProt>").toUtf8()));
        EXPECT_EQ(suporte.size(), 1u);
        EXPECT_EQ(aberturaMensagens, QStringList{Db::MensagemAnterior(QStringLiteral("o cancelamento da nota fiscal"), QString::fromUtf8("nota 123 série 1"), true)});
        EXPECT_FALSE(CancelamentoComprovantePendente(nota));
    }

    // Opened once more: nothing is owed, nothing asked or written.
    const size_t antes = sefaz.pedidos().size();
    db.clearCalls();
    abrir([&](TFCupomSATC& d) { d.reject(); });
    EXPECT_EQ(sefaz.pedidos().size(), antes);
    for (const FakeCall& f : abertura) {
        EXPECT_FALSE(f.contains("Insert Into NOTA_FISCAL_XML")) << f.sql.toStdString();
        EXPECT_FALSE(f.contains("docxml")) << f.sql.toStdString();
    }
    EXPECT_EQ(pedidos("NFeRecepcaoEvento4"), 1);
}

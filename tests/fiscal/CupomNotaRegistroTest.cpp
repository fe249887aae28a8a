// The coupon's note on the real dialog against the server model and the
// authority's stand-in: a note whose sending may have reached the authority
// is not edited before it says it never got it; the product add, the note's
// deletion and the authorised document are held to what the server holds.
#include "CupomAutoridadeApoio.h"
#include "NotaExclusaoApoio.h"
#include "NotaRefeitaApoio.h"

#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "products/UPesqProd.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ServidorModelo.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QTableView>

namespace {

// The note's product lines as the server holds them: two, and one more per
// add the server committed, numbered after the highest.
void produtosModelar(ServidorModelo& servidor)
{
    auto linha = [](int item, int produto) {
        return QVariantMap{{"EMPCODIGO", 7}, {"NF", 123}, {"MODELO", "65"}, {"SERIE", "1"}, {"TIPLAN", "P"}, {"ITEM", item},
                           {"PRODUTO", produto}, {"NFQUANT", "2.0000"}};
    };
    servidor.tabela("NOTA_FISCAL_PROD", {"EMPCODIGO", "NF", "MODELO", "SERIE", "TIPLAN", "ITEM", "PRODUTO", "NFQUANT"}, {},
                    {linha(1, 101), linha(2, 102)});
    servidor.escrita("SP_NOTA_FISCAL_PROD_NFe_INC", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        ServidorModelo::Tabela& p = t["NOTA_FISCAL_PROD"];
        qint64 maior = 0;
        for (const QVariantMap& l : p.linhas)
            if (l.value("NF").toInt() == c.input("COD").toInt()) maior = std::max(maior, l.value("ITEM").toLongLong());
        p.inserir({{"EMPCODIGO", c.input("EMP")}, {"NF", c.input("COD")}, {"MODELO", c.input("MOD")}, {"SERIE", "1"}, {"TIPLAN", "P"},
                   {"ITEM", maior + 1}, {"PRODUTO", c.input("PRO")}, {"NFQUANT", c.input("QUA")}});
    });
    servidor.linhas("Order by ITEM", "NOTA_FISCAL_PROD", kItens);
}

// The search picks `produto`; the quantity box takes "1".
void produtoEscolher(ScriptedResponder& operador, const int& produto)
{
    operador.onModal("TFPesqProd", [&produto](QDialog&) {
        PesqProd.PesqProdSelecionou = true;
        PesqProd.PesqProdProduto = produto;
        return 1;
    });
    operador.onModal("InputQuantidade", [](QDialog& d) {
        static_cast<QInputDialog&>(d).setTextValue("1");
        return int(QDialog::Accepted);
    });
}

// A note sent with the code 24681357 and no mark of an issue: every edit asks
// the authority first. Still unknown, or authorised there, the edit is
// refused and nothing of the note's rows or totals is written; the authority
// not holding it, the edit goes.
TEST_F(CupomAutoridadeTela, NotaDeEnvioDesconhecidoSoEAlteradaDepoisDaSefaz)
{
    struct Edicao {
        const char* nome;
        std::function<void(TFCupomSATC&)> fazer;
        QString escrita;   // the statement or procedure the edit sends
    };
    const std::vector<Edicao> edicoes{
        {"quantidade digitada na grade de itens",
         [](TFCupomSATC& d) {
             auto* grade = w<Grade>(d, "GItens");
             grade->tabela()->setFocus();
             grade->tabela()->setCurrentIndex(grade->modelo()->index(0, 3));
             QTest::keyClicks(grade->tabela(), "3");
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
             QCoreApplication::processEvents();
         },
         "Update NOTA_FISCAL_PROD set NFQUANT"},
        {"pagamento excluído", [](TFCupomSATC& d) { emit w<Grade>(d, "GPagamentos")->botaoClicado(0, 0, 0); }, "DELETE FROM NOTA_FISCAL_PARCEL"},
        {"produto incluído", [](TFCupomSATC& d) { emit w<QLabel>(d, "LProdutos")->linkActivated(QStringLiteral("#")); },
         "SP_NOTA_FISCAL_PROD_NFe_INC"},
        {"DESCONTO deixado",
         [](TFCupomSATC& d) {
             auto* desconto = w<QLineEdit>(d, "EDesconto");
             desconto->setFocus();
             desconto->selectAll();
             QTest::keyClicks(desconto, "2,50");
             QTest::keyClick(desconto, Qt::Key_Tab);
         },
         "SP_NOTA_FISCAL_FRETE_SEGURO_NFe"},
    };
    enum class Sefaz { SemResposta, Autorizada, NaoTem };
    ServidorModelo servidor(db);
    produtosModelar(servidor);
    db.proc("SP_NOTA_FISCAL_PROD_NFe_INC").outputs({{"CHE", "S"}, {"MEN", ""}});
    db.proc("SP_NOTA_FISCAL_FRETE_SEGURO_NFe").outputs({{"CHE", "S"}, {"MEN", ""}});
    const int produto = 321;
    produtoEscolher(operador, produto);
    qint64 codigo = 24681357;
    for (const Edicao& e : edicoes)
        for (const Sefaz s : {Sefaz::SemResposta, Sefaz::Autorizada, Sefaz::NaoTem}) {
            SCOPED_TRACE(std::string(e.nome) + " / " + std::to_string(int(s)));
            // Each case a note of its own code: the stand-in keeps what it authorised.
            nchave = ++codigo;
            datfat = QDate::currentDate();
            if (s == Sefaz::Autorizada) sefaz.registrarAutorizada(chaveDoCupom(codigo));
            sefaz.derrubarConsultas(s == Sefaz::SemResposta ? 100 : 0);
            const size_t antes = sefaz.pedidos().size();
            db.clearCalls();
            operador.clear();
            operador.setDefaultAnswer(true);
            bool somenteLeitura = false, imprimir = false;
            abrir([&](TFCupomSATC& d) {
                d.activateWindow();
                e.fazer(d);
                somenteLeitura = !w<QLabel>(d, "LProdutos")->isEnabled();
                imprimir = w<QPushButton>(d, "BBImprimir")->isVisible();
                d.reject();
            });
            sefaz.derrubarConsultas(0);
            operador.setDefaultAnswer(false);
            PesqProdLiberar();
            const QString dito = operador.texts().join('\n');
            const bool enviada = !db.callsWith(e.escrita).empty() || !db.callsTo(e.escrita).empty();
            if (s == Sefaz::SemResposta) EXPECT_LT(sefaz.consultasADerrubar(), 100);   // asked
            else EXPECT_GE(pedidosDe("NFeConsultaProtocolo4", antes), 1);
            switch (s) {
            case Sefaz::SemResposta:
                EXPECT_FALSE(enviada);
                EXPECT_TRUE(dito.contains(QStringLiteral("Não foi possível consultar este cupom na SEFAZ"))) << dito.toStdString();
                EXPECT_TRUE(dito.contains(QStringLiteral("nada foi alterado"))) << dito.toStdString();
                // Nothing is known yet: the form stays as it was, for the next try.
                EXPECT_FALSE(somenteLeitura);
                EXPECT_TRUE(db.callsWith("set NFIMP='S'").empty());
                break;
            case Sefaz::Autorizada:
                EXPECT_FALSE(enviada);
                EXPECT_TRUE(dito.contains(QStringLiteral("Este cupom já foi emitido e não pode ser alterado."))) << dito.toStdString();
                // Recorded as the authority holds it, and read-only from then on.
                EXPECT_EQ(db.committed("set NFIMP='S'"), 1);
                EXPECT_TRUE(somenteLeitura);
                EXPECT_TRUE(imprimir);
                break;
            case Sefaz::NaoTem:
                EXPECT_TRUE(enviada) << dito.toStdString();
                EXPECT_FALSE(dito.contains(QStringLiteral("SEFAZ"))) << dito.toStdString();
                EXPECT_FALSE(somenteLeitura);
                EXPECT_TRUE(db.callsWith("set NFIMP='S'").empty());
                break;
            }
        }
}

// A product add whose answer is lost and whose read-back fails too is kept
// with the note: the next add settles it and tells it. The same add found
// written is not sent again; one never written is sent now; another product
// goes on its own after the earlier one is told.
TEST_F(CupomAutoridadeTela, ProdutoDesconhecidoAcertadoPelaInclusaoSeguinte)
{
    struct Caso {
        const char* nome;
        bool gravado;        // the first add reached the server
        int segundo;         // the product of the second add
        size_t chamadas;     // to the procedure
        size_t linhas;       // the note's lines at the end
        QString dito;        // told at the second add
        bool reaberto = false;   // the second add in the coupon opened again
    };
    const QString oQue = QStringLiteral("o produto do cupom");
    const std::vector<Caso> casos{
        {"gravado; o mesmo de novo", true, 321, 1, 3, Db::MensagemGravadaAposQueda(oQue)},
        {"não gravado; o mesmo de novo", false, 321, 2, 3, Db::MensagemAnterior(oQue, QStringLiteral("produto 321"), false)},
        {"gravado; outro produto", true, 555, 2, 4, Db::MensagemAnterior(oQue, QStringLiteral("produto 321"), true)},
        // A new opening's add is a new one: the earlier, found only then, is
        // told, nothing goes, and the grid lists its line.
        {"gravado; o mesmo numa nova abertura", true, 321, 1, 3, Db::MensagemAnteriorIgual(oQue, QStringLiteral("produto 321")), true},
    };
    const QString registro = CupomNotaRegistro(CupomNotaChave());
    int produto = 321;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Db::PendentesLimpar();
        db.clearRules();
        SetUp();
        produtoEscolher(operador, produto);
        ServidorModelo servidor(db);
        produtosModelar(servidor);
        db.proc("SP_NOTA_FISCAL_PROD_NFe_INC").outputs({{"CHE", "S"}, {"MEN", ""}});
        FakeRule& primeira = db.proc("SP_NOTA_FISCAL_PROD_NFe_INC").outputs({{"CHE", "S"}, {"MEN", ""}}).once();
        if (c.gravado) primeira.lost();
        else primeira.dropped();
        // The server stops answering right after the first add, for its outcome check only.
        db.on(kChecagemToken).dropped().once();
        QStringList primeiro, segundo;
        bool pendenteEntre = false;
        int linhasNaGrade = 0;
        const auto segundaInclusao = [&](TFCupomSATC& d) {
            operador.clear();
            produto = c.segundo;
            emit w<QLabel>(d, "LProdutos")->linkActivated(QStringLiteral("#"));
            segundo = operador.texts();
            linhasNaGrade = w<Grade>(d, "GItens")->modelo()->rowCount();
        };
        abrir([&](TFCupomSATC& d) {
            produto = 321;
            emit w<QLabel>(d, "LProdutos")->linkActivated(QStringLiteral("#"));
            primeiro = operador.texts();
            pendenteEntre = Db::HaPendente(registro);
            if (!c.reaberto) segundaInclusao(d);
            d.reject();
        });
        if (c.reaberto) {
            // Opened again as the receipt's start opens it, over what the server model holds.
            operador.onModal("TFCupomSATC", [&](QDialog& d) {
                d.show();
                QTest::qWait(5);
                segundaInclusao(static_cast<TFCupomSATC&>(d));
                return d.result();
            });
            TFCupomSATC dialogo;
            ui::ModalExecutar(dialogo);
        }
        PesqProdLiberar();
        EXPECT_TRUE(pendenteEntre);
        EXPECT_FALSE(Db::HaPendente(registro));
        EXPECT_TRUE(primeiro.join('\n').contains(Db::MensagemDesfechoDesconhecido(oQue))) << primeiro.join('\n').toStdString();
        EXPECT_TRUE(segundo.contains(c.dito)) << segundo.join('\n').toStdString();
        EXPECT_EQ(db.callsTo("SP_NOTA_FISCAL_PROD_NFe_INC").size(), c.chamadas);
        EXPECT_EQ(servidor.estado().at("NOTA_FISCAL_PROD").linhas.size(), c.linhas);
        // The grid shows the lines the note holds.
        EXPECT_EQ(size_t(linhasNaGrade), c.linhas);
    }
}

// "Cancelar" on a note never issued: the deletion goes only as the note was
// read. Issued or sent by another workstation between the reading and the
// batch, nothing is deleted (the batch's verdict) and the operator is told so,
// also when the answer is lost, the dialog stays; a lost answer is told by the
// write's token, and one whose check fails too is settled by the next
// "Cancelar", never deleting twice.
TEST_F(CupomAutoridadeTela, NotaExcluidaSoComoFoiLida)
{
    struct Caso {
        const char* nome;
        QString nfimpOutra;   // NFIMP another workstation leaves just before the batch
        qint64 nchaveOutra;   // NCHAVE it leaves
        bool perdida;         // the batch's answer lost
        bool conferenciaFalha;
        bool excluida;
        QString primeiro;     // the first thing the operator is told
    };
    const QString oQue = QStringLiteral("a exclusão da nota fiscal");
    const QString naoExcluida = QStringLiteral("A nota fiscal não foi excluída");
    const std::vector<Caso> casos{
        {"ninguém mexeu", "N", 0, false, false, true, QStringLiteral("Nota Fiscal excluida com sucesso!")},
        {"emitida por outra estação depois da leitura", "S", 0, false, false, false, naoExcluida},
        {"envio começado por outra estação", "N", 31415926, false, false, false, naoExcluida},
        {"emitida por outra estação, resposta perdida", "S", 0, true, false, false, naoExcluida},
        {"excluída e resposta perdida", "N", 0, true, false, true, Db::MensagemGravadaAposQueda(oQue)},
        {"excluída, resposta e conferência perdidas", "N", 0, true, true, true, Db::MensagemDesfechoDesconhecido(oQue)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Db::PendentesLimpar();
        db.clearRules();
        db.clearCalls();
        SetUp();
        ServidorModelo servidor(db);
        const QStringList colunas{"EMPCODIGO", "NF", "MODELO", "SERIE", "NFIMP", "CANCELADA", "NCHAVE"};
        auto nota = [&](const QString& nfimp, qint64 codigo) {
            servidor.tabela("NOTA_FISCAL", colunas, {},
                            {{{"EMPCODIGO", 7}, {"NF", 123}, {"MODELO", "65"}, {"SERIE", "1"}, {"NFIMP", nfimp}, {"CANCELADA", "N"}, {"NCHAVE", codigo}}});
        };
        nota("N", 0);
        const QStringList situacaoColunas{"NFIMP", "CANCELADA", "NCHAVE", "DATFAT", "NFDATA", "CHAVE", "PROTOCOLO", "ARQXML", "XMLNFE", "COMANDO", "VENDAS"};
        servidor.linhas("from NOTA_FISCAL N left join NOTA_FISCAL_NFe", "NOTA_FISCAL", situacaoColunas);
        servidor.maximo("Select max(NF) COD from NOTA_FISCAL", "NOTA_FISCAL", "NF", "COD");
        // The batch's code bound for NCHAVE, as the note was read.
        auto codigoLido = [](const FakeCall& x) {
            return x.binds.value(int(x.sql.left(x.sql.indexOf(QStringLiteral("ISNULL(NCHAVE,0)=?"))).count(QLatin1Char('?')))).toLongLong();
        };
        auto apaga = [codigoLido](const QVariantMap& l, const FakeCall& x) {
            return l.value("NFIMP").toString() == u"N" && l.value("NCHAVE").toLongLong() == codigoLido(x);
        };
        servidor.escrita("DELETE FROM NOTA_FISCAL_PROD", [apaga](ServidorModelo::Tabelas& t, const FakeCall& x) {
            t["NOTA_FISCAL"].excluir([&](const QVariantMap& l) { return apaga(l, x); });
        });
        db.on("DELETE FROM NOTA_FISCAL_PROD").reply([&, apaga](const FakeCall& x) {
            // Another workstation moves the note just before the batch runs.
            nota(c.nfimpOutra, c.nchaveOutra);
            const QVariantMap l{{"NFIMP", c.nfimpOutra}, {"NCHAVE", c.nchaveOutra}};
            FakeAnswer a = NotaExclusaoResposta(x, apaga(l, x) ? QStringLiteral("E") : QStringLiteral("N"));
            if (c.perdida) {
                a.linkState = QStringLiteral("08S01");
                a.lostAfterCommit = true;
            }
            return a;
        });
        // The server stops answering right after the batch, for its outcome check only.
        if (c.conferenciaFalha) db.on(kChecagemToken).dropped().once();
        // "Cancelar" pressed, and pressed again while the dialog stays (an unknown outcome).
        int resultado = -1;
        bool imprimir = false;
        QStringList dito, depois;
        size_t lotesDepois = 0;
        operador.clear();
        abrir([&](TFCupomSATC& d) {
            operador.answer(true);
            w<QPushButton>(d, "BBCancelar")->click();
            dito = operador.texts();
            if (c.conferenciaFalha && d.isVisible()) {
                // The calls stay: they are what the server holds.
                operador.clear();
                const size_t antes = db.callsWith("DELETE FROM NOTA_FISCAL_PROD").size();
                operador.answer(true);
                w<QPushButton>(d, "BBCancelar")->click();
                depois = operador.texts();
                lotesDepois = db.callsWith("DELETE FROM NOTA_FISCAL_PROD").size() - antes;
            }
            imprimir = w<QPushButton>(d, "BBImprimir")->isVisible();
            resultado = d.isVisible() ? -1 : d.result();
            if (d.isVisible()) d.reject();
        });
        ASSERT_FALSE(dito.isEmpty());
        EXPECT_TRUE(dito.first().contains(c.primeiro)) << dito.join('\n').toStdString();
        const bool fechou = resultado == int(QDialog::Accepted);
        EXPECT_EQ(servidor.estado().at("NOTA_FISCAL").linhas.empty(), c.excluida);
        if (c.conferenciaFalha) {
            // Unknown: the dialog stayed; the next "Cancelar" told what became of it and sent nothing.
            EXPECT_FALSE(dito.contains(QStringLiteral("Nota Fiscal excluida com sucesso!")));
            EXPECT_TRUE(fechou);
            EXPECT_EQ(lotesDepois, 0u);
            EXPECT_TRUE(depois.contains(Db::MensagemAnterior(oQue, QStringLiteral("nota 123"), true))) << depois.join('\n').toStdString();
            EXPECT_TRUE(depois.contains(QStringLiteral("Esta nota fiscal não existe mais no servidor."))) << depois.join('\n').toStdString();
            continue;
        }
        EXPECT_EQ(fechou, c.excluida);
        EXPECT_EQ(dito.contains(QStringLiteral("Nota Fiscal excluida com sucesso!")), c.excluida) << dito.join('\n').toStdString();
        EXPECT_EQ(db.callsWith("DELETE FROM NOTA_FISCAL_PROD").size(), 1u);
        // Issued elsewhere: the dialog shows it as issued.
        if (c.nfimpOutra == u"S") EXPECT_TRUE(imprimir);
    }
}

// An issued note whose sales another workstation invoiced while its
// authorised document was never stored: the missing document still counts as
// a missing mark. A workstation without the file stores nothing and says so;
// the one that holds it stores the document, once, and leaves the sales.
TEST_F(CupomAutoridadeTela, XmlAutorizadoGuardadoPelaEstacaoQueTemOArquivo)
{
    const QString chave = chaveDoCupom(24681357);
    const QString protocolo = QStringLiteral("135260000000077");
    nfImp = QStringLiteral("S");
    nfeChave = QStringLiteral("NFe") + chave;
    nfeProtocolo = protocolo;
    nfeArquivo = CupomArquivoXml(chave);
    auto abrirNaEstacao = [&] {
        QString processos;
        abrir([&](TFCupomSATC& d) {
            processos = w<QPlainTextEdit>(d, "MProcessos")->toPlainText();
            d.reject();
        });
        return processos;
    };
    auto escritas = [&](const char* s) {
        return std::count_if(abertura.begin(), abertura.end(), [s](const FakeCall& x) { return x.contains(QLatin1String(s)); });
    };

    // Workstation B: the file is not here.
    const QString semArquivo = abrirNaEstacao();
    EXPECT_EQ(escritas("Insert Into NOTA_FISCAL_XML") + escritas("NOTA_FISCAL_XML SET"), 0);
    EXPECT_EQ(escritas("UPDATE SAIDA SET FATSN"), 0);
    EXPECT_TRUE(semArquivo.contains(QStringLiteral("não está guardado nem nesta estação"))) << semArquivo.toStdString();

    // Workstation A: the authorised document is in its folder.
    const QByteArray autorizado = (QStringLiteral("<nfeProc versao=\"4.00\"><NFe><infNFe Id=\"NFe%1\"/></NFe><protNFe><infProt><chNFe>%1</chNFe>"
                                                  "<nProt>%2</nProt><cStat>100</cStat></infProt></protNFe></nfeProc>")
                                       .arg(chave, protocolo))
                                      .toUtf8();
    ASSERT_TRUE(ArquivoFiscalGravar(CupomArquivoXml(chave), autorizado));
    db.clearCalls();
    const QString comArquivo = abrirNaEstacao();
    std::vector<FakeCall> guardado;
    for (const FakeCall& x : abertura)
        if (x.contains("Insert Into NOTA_FISCAL_XML")) guardado.push_back(x);
    ASSERT_EQ(guardado.size(), 1u) << comArquivo.toStdString();
    EXPECT_TRUE(guardado[0].binds.contains(QVariant(autorizado)));
    // The sales were invoiced by B: the batch leaves them.
    EXPECT_FALSE(guardado[0].contains("UPDATE SAIDA SET FATSN"));
    EXPECT_EQ(escritas("set NFIMP='S'"), 0);
    EXPECT_TRUE(comArquivo.contains(QStringLiteral("Registro do cupom emitido completado."))) << comArquivo.toStdString();

    // What the server holds from then on: opened again, nothing is written.
    xmlGuardado = autorizado;
    db.clearCalls();
    abrirNaEstacao();
    EXPECT_EQ(escritas("Insert Into NOTA_FISCAL_XML") + escritas("NOTA_FISCAL_XML SET"), 0);
    EXPECT_EQ(escritas("UPDATE SAIDA SET FATSN"), 0);
}

// A 573 (the cancellation registered already) whose proof the authority could
// not give, and whose storing the server then refused: the storing is owed
// whatever happened, so it is tried again at once and the note is marked
// cancelled, its proof owed on the note. The next "Cancelar" sends no second
// event: the authority asked again gives the proof, stored with it; still
// silent, the operator is told the proof is missing, and it stays owed.
TEST_F(CupomAutoridadeTela, Cancelamento573SemComprovanteRecusadoDeveOComprovante)
{
    struct Caso {
        const char* nome;
        bool sefazResponde;   // at the second "Cancelar"
    };
    const Caso casos[] = {{"SEFAZ ainda sem resposta", false}, {"SEFAZ dá o comprovante", true}};
    const QString aindaSemProva = QStringLiteral("O cancelamento desta nota (o evento e o seu protocolo) ainda não foi guardado");
    const QString marca = QStringLiteral("UPDATE NOTA_FISCAL SET CANCELADA=");
    qint64 codigo = 13572468;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Db::PendentesLimpar();
        db.clearCalls();
        const QString chave = chaveDoCupom(++codigo);
        sefaz.registrarCancelada(chave);
        const QString protCanc = sefaz.notas()[chave].protCancelamento;
        emitidaCom(chave);
        // No file registered: the cancellation takes the key and protocol of the note's situation.
        nfeArquivo.clear();
        const NotaFiscalChave nota = CupomNotaChave();
        const size_t antes = sefaz.pedidos().size();
        cancelamentoConfirmar(QStringLiteral("Cupom emitido com o valor errado"));
        db.on(marca).error(QStringLiteral("Transaction (Process ID 64) was deadlocked")).once();
        sefaz.derrubarConsultas(100);
        QStringList primeiro, segundo;
        int marcadas = 0;
        abrir([&](TFCupomSATC& d) {
            operador.answer(true);   // excluir
            w<QPushButton>(d, "BBCancelar")->click();
            primeiro = operador.texts();
            marcadas = db.committed(marca);
            operador.clear();
            sefaz.derrubarConsultas(c.sefazResponde ? 0 : 100);
            operador.answer(true);    // excluir (the note is found cancelled: no dialog, no print question)
            w<QPushButton>(d, "BBCancelar")->click();
            segundo = operador.texts();
            d.reject();
        });
        sefaz.derrubarConsultas(0);
        // The first: the event answered 573, its storing refused and told; tried
        // again at once, the note is marked cancelled without the proof.
        EXPECT_TRUE(primeiro.join('\n').contains(QStringLiteral("deadlocked"))) << primeiro.join('\n').toStdString();
        EXPECT_EQ(marcadas, 1);
        // One event in all.
        EXPECT_EQ(pedidosDe("NFeRecepcaoEvento4", antes), 1);
        const QString dito = segundo.join('\n');
        EXPECT_TRUE(dito.contains(QStringLiteral("Esta nota fiscal já está cancelada."))) << dito.toStdString();
        std::vector<FakeCall> guardas;
        for (const auto& [x, mantida] : db.callsHeld())
            if (mantida && x.contains(marca)) guardas.push_back(x);
        ASSERT_FALSE(guardas.empty());
        EXPECT_FALSE(guardas.front().binds.contains(QVariant(protCanc)));
        if (c.sefazResponde) {
            ASSERT_EQ(guardas.size(), 2u);
            EXPECT_TRUE(guardas.back().binds.contains(QVariant(protCanc)));
            EXPECT_TRUE(guardas.back().contains("NOTA_FISCAL_XML"));
            EXPECT_TRUE(dito.contains(Db::MensagemAnterior(QStringLiteral("o cancelamento da nota fiscal"), QString::fromUtf8("nota 123 série 1"), true)))
                << dito.toStdString();
            EXPECT_FALSE(CancelamentoComprovantePendente(nota));
        } else {
            EXPECT_EQ(guardas.size(), 1u);
            EXPECT_TRUE(dito.contains(aindaSemProva)) << dito.toStdString();
            EXPECT_TRUE(CancelamentoComprovantePendente(nota));
        }
        operador.clear();
    }
}

// A coupon authorised at workstation A whose authorised document was never
// stored, and "Cancelar" at workstation B, which has neither the file nor a
// stored copy: B rebuilds the note from its rows to reach the cancellation,
// and its signed copy is not the authorised one, so nothing of it is stored
// as the note's document, here or in support, whether the rebuild's
// consultation confirms the authorisation or gets no answer (which changes
// nothing of the note). A, opened then, stores its own authorised file, once,
// also when B cancelled the coupon meanwhile (its sales then stay freed).
TEST_F(CupomAutoridadeTela, CancelarNaEstacaoSemOArquivoNaoGuardaACopiaRefeita)
{
    struct Caso {
        const char* nome;
        bool sefazResponde;   // to the rebuild's consultation
        bool cancela;         // B confirms the cancellation, accepted at the authority
    };
    const Caso casos[] = {{"a SEFAZ confirma a autorização", true, false},
                          {"a consulta da reconstrução fica sem resposta", false, false},
                          {"B cancela o cupom na SEFAZ", true, true}};
    qint64 codigo = 55443322;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Db::PendentesLimpar();
        db.clearCalls();
        operador.clear();
        const QString chave = chaveDoCupom(++codigo);
        sefaz.registrarAutorizada(chave);
        const QString protocolo = sefaz.notas()[chave].nProt;
        emitidaCom(chave);
        nfeArquivo = CupomArquivoXml(chave);
        // The note's rows as the rebuild reads them: its key's month and code.
        NotaTeste nota;
        nota.cabecalho = {{"DATFAT", QDateTime(QDate::currentDate(), QTime(10, 30), Qt::OffsetFromUTC, -3 * 3600)}, {"NCHAVE", codigo},
                          {"NFCNPJCPF", "123.456.789-09"}};
        nota.itens = {{}};
        nota.parcelas = {{"A", "20.00", QDate::currentDate()}};
        NotaRefeitaRegrar(db, nota);
        db.on("CASADQUANT").rows(NFeConfiguracaoColunas(), {NFeConfiguracaoLinha({{"EMPCEP", "01310-100"}, {"EMPENDERECO", "AVENIDA PAULISTA"},
                                                                                   {"NUMERO", "1000"}, {"EMPBAIRRO", "BELA VISTA"},
                                                                                   {"EMPCIDADE", "SAO PAULO"}})});
        ServidorModelo servidor(db);
        servidor.tabela("NOTA_FISCAL_XML", {"EMPCODIGO", "CODNF", "MODELO", "SERIE", "TIPDOC", "XMLNFE"});
        // Both stores of a note's document (the rebuild's, and the issue's with its sales) set or add its one row of the kind.
        servidor.escrita("UPDATE NOTA_FISCAL_XML SET XMLNFE=CONVERT(XML,", [](ServidorModelo::Tabelas& t, const FakeCall& x) {
            QByteArray xml;
            for (const QVariant& b : x.binds)
                if (b.typeId() == QMetaType::QByteArray) xml = b.toByteArray();
            const QString tipo = x.contains("'D'") || x.binds.contains(QStringLiteral("D")) ? QStringLiteral("D") : QStringLiteral("C");
            ServidorModelo::Tabela& tab = t["NOTA_FISCAL_XML"];
            if (tab.alterar([&](const QVariantMap& l) { return l.value("TIPDOC") == tipo; }, {{"XMLNFE", xml}}) == 0)
                tab.inserir({{"EMPCODIGO", 7}, {"CODNF", 123}, {"MODELO", "65"}, {"SERIE", "1"}, {"TIPDOC", tipo}, {"XMLNFE", xml}});
        });
        servidor.linhas("SELECT XMLNFE FROM NOTA_FISCAL_XML", "NOTA_FISCAL_XML", {"XMLNFE"},
                        [](const QVariantMap& l, const FakeCall&) { return l.value("TIPDOC").toString() == u"D"; });
        // The documents the server holds (the calls of the dialog since its opening), and those its opening stored.
        auto guardados = [&] {
            std::vector<QByteArray> r;
            const ServidorModelo::Tabelas t = servidor.estado();
            for (const QVariantMap& l : t.at("NOTA_FISCAL_XML").linhas)
                if (l.value("TIPDOC").toString() == u"D") r.push_back(l.value("XMLNFE").toByteArray());
            return r;
        };
        // The calls an opening sent follow those the dialog before it left.
        size_t desde = 0;
        auto guardadosNaAbertura = [&] {
            std::vector<QByteArray> r;
            for (size_t i = desde; i < abertura.size(); ++i)
                if (const FakeCall& x = abertura[i]; servidor.escreve(x))
                    for (const QVariant& b : x.binds)
                        if (b.typeId() == QMetaType::QByteArray) r.push_back(b.toByteArray());
            return r;
        };
        // The note's key's row and marks, as the server holds them.
        db.on("select CANCELADA,ARQXML,CHAVE").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"CANCELADA", "ARQXML", "CHAVE"};
            const LinhaNFe e = linhaNFe();
            a.rows.push_back({canceladaAgora(), e.arquivo, e.chave});
            return a;
        });
        db.on("select CHAVE from NOTA_FISCAL_NFe").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"CHAVE"};
            a.rows.push_back({linhaNFe().chave});
            return a;
        });
        db.on("select NF.NFIMP,NA.PROTOCOLO").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"NFIMP", "PROTOCOLO"};
            const FakeAnswer m = marcasLidas();
            a.rows.push_back({m.rows[0][0], linhaNFe().protocolo});
            return a;
        });

        // Two workstations: each its own files, the company's certificate in both.
        auto estacao = [&](const char* nome) {
            const QString raiz = pasta.filePath(QLatin1String(nome));
            QDir().mkpath(raiz + QStringLiteral("/C/Certificados"));
            QFile::copy(CertificadosTeste::obter().empresaPfx, raiz + QStringLiteral("/C/Certificados/empresa.pfx"));
            Paths::definirRaizWindows(raiz);
        };
        // Workstation B: "Cancelar", the cancellation dialog closed without confirming, or confirmed.
        estacao("estacaoB");
        if (c.cancela) cancelamentoConfirmar(QStringLiteral("Cupom emitido para o cliente errado"));
        else operador.onModal("TFCancelNFeChave", [](QDialog&) { return int(QDialog::Rejected); });
        const size_t antes = sefaz.pedidos().size();
        bool dialogoAberto = false;
        abrir([&](TFCupomSATC& d) {
            if (!c.sefazResponde) sefaz.derrubarConsultas(100);
            operador.answer(true);
            w<QPushButton>(d, "BBCancelar")->click();
            dialogoAberto = d.isVisible();
            d.reject();
        });
        // The rebuild asked the authority, by the note's own key.
        if (c.sefazResponde) {
            ASSERT_GE(pedidosDe("NFeConsultaProtocolo4", antes), 1) << operador.texts().join('\n').toStdString();
            EXPECT_EQ(sefaz.pedidos().back().chave, chave);
        } else {
            EXPECT_LT(sefaz.consultasADerrubar(), 100);
        }
        sefaz.derrubarConsultas(0);
        EXPECT_TRUE(dialogoAberto);
        EXPECT_TRUE(guardadosNaAbertura().empty());
        EXPECT_TRUE(guardados().empty());
        for (const FakeCall& x : db.calls()) EXPECT_FALSE(x.contains("nota_fiscal_xml") && x.connection == u"ADOCSuporte") << x.sql.toStdString();
        // No answer about the note leaves its status as it was.
        if (!c.sefazResponde) EXPECT_TRUE(db.callsWith("NFIMP=").empty());
        EXPECT_EQ(db.committed("SET CANCELADA") > 0, c.cancela);

        // Workstation A: the authorised document is in its folder.
        estacao("estacaoA");
        const QByteArray autorizado = (QStringLiteral("<nfeProc versao=\"4.00\"><NFe><infNFe Id=\"NFe%1\"/></NFe><protNFe><infProt><chNFe>%1</chNFe>"
                                                      "<nProt>%2</nProt><cStat>100</cStat></infProt></protNFe></nfeProc>")
                                           .arg(chave, protocolo))
                                          .toUtf8();
        {
            // Where A's coupon settings keep it (the rebuild at B set the module's own folders).
            const QString arquivo = pasta.filePath(QStringLiteral("estacaoA/C/NFCe/Loja/20") + chave.mid(2, 4) + QStringLiteral("/NFCe/") + chave
                                                   + QStringLiteral("-nfe.xml"));
            QDir().mkpath(QFileInfo(arquivo).absolutePath());
            QFile f(arquivo);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(autorizado);
        }
        QString processos;
        desde = db.calls().size();
        abrir([&](TFCupomSATC& d) {
            processos = w<QPlainTextEdit>(d, "MProcessos")->toPlainText();
            d.reject();
        });
        EXPECT_TRUE(processos.contains(QStringLiteral("Registro do cupom emitido completado."))) << processos.toStdString();
        ASSERT_EQ(guardadosNaAbertura().size(), 1u);
        EXPECT_EQ(guardadosNaAbertura().front(), autorizado);
        // Cancelled since: the document goes alone, the sales stay freed.
        for (size_t i = desde; i < abertura.size(); ++i)
            if (abertura[i].contains("CONVERT(XML,@XML)")) EXPECT_FALSE(abertura[i].contains("UPDATE SAIDA SET FATSN='S'"));
        // Stored: opened again, nothing more is written.
        xmlGuardado = autorizado;
        desde = db.calls().size();
        abrir([](TFCupomSATC& d) { d.reject(); });
        EXPECT_TRUE(guardadosNaAbertura().empty());
        xmlGuardado = QVariant();
    }
}

// A cell of the item or payment grid whose post lost its answer: the row is
// read back from what the server holds. Recorded, the operator is told and
// the cell shows the value; not recorded, or not known, the operator is told
// which, and the cell keeps what it showed.
TEST_F(CupomAutoridadeTela, CelulaComRespostaPerdidaConferidaNoServidor)
{
    enum class Perda { Gravada, Derrubada, ConferenciaFalha };
    struct Celula {
        const char* grade;
        int coluna;
        QString digitado, mostrado, antes, escrita, oQue;
    };
    const Celula celulas[] = {
        {"GItens", 2, "PARAFUSO ZINCADO", "PARAFUSO ZINCADO", "PARAFUSO", "Update NOTA_FISCAL_PROD set DESCRI", "a alteração do item"},
        {"GPagamentos", 0, "12,5", "12,50", "20,00", "Update NOTA_FISCAL_PARCEL set NFVAL", "a alteração do pagamento"},
    };
    for (const Celula& g : celulas)
        for (const Perda perda : {Perda::Gravada, Perda::Derrubada, Perda::ConferenciaFalha}) {
            SCOPED_TRACE(std::string(g.grade) + " / " + std::to_string(int(perda)));
            Db::PendentesLimpar();
            db.clearCalls();
            operador.clear();
            ServidorModelo servidor(db);
            const QVariantMap nota{{"EMPCODIGO", 7}, {"NF", 123}, {"MODELO", "65"}, {"SERIE", "1"}};
            QVariantMap item = nota, parcela = nota;
            item.insert({{"TIPLAN", "P"}, {"ITEM", 1}, {"DESCRI", "PARAFUSO"}, {"NFVALTOT", "10.00"}});
            parcela.insert({{"PARCEL", 1}, {"NFVAL", "20.00"}});
            servidor.tabela("NOTA_FISCAL_PROD", item.keys(), {}, {item});
            servidor.tabela("NOTA_FISCAL_PARCEL", parcela.keys(), {}, {parcela});
            servidor.escrita("Update NOTA_FISCAL_PROD set DESCRI", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
                t["NOTA_FISCAL_PROD"].alterar([&](const QVariantMap& l) { return l.value("ITEM") == c.binds.value(2); },
                                              {{"DESCRI", c.binds.value(0)}, {"NFVALTOT", c.binds.value(1)}});
            });
            servidor.escrita("Update NOTA_FISCAL_PARCEL set NFVAL", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
                t["NOTA_FISCAL_PARCEL"].alterar([&](const QVariantMap& l) { return l.value("PARCEL") == c.binds.value(1); },
                                                {{"NFVAL", c.binds.value(0)}});
            });
            if (perda == Perda::Derrubada) db.on(g.escrita).dropped().once();
            else db.on(g.escrita).lost().once();
            if (perda == Perda::ConferenciaFalha)
                db.on("/*conferencia*/").error(QStringLiteral("Communication link failure")).once();
            QString mostrado;
            abrir([&](TFCupomSATC& d) {
                d.activateWindow();
                auto* grade = w<Grade>(d, g.grade);
                QTableView* tabela = grade->tabela();
                tabela->setFocus();
                tabela->setCurrentIndex(grade->modelo()->index(0, g.coluna));
                QTest::keyClick(tabela, g.digitado.at(0).toLatin1());
                QTest::keyClicks(QApplication::focusWidget(), g.digitado.mid(1));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                QCoreApplication::processEvents();
                mostrado = grade->modelo()->texto(0, g.coluna);
                d.reject();
            });
            const QString dito = operador.texts().join('\n');
            EXPECT_EQ(db.callsWith(g.escrita).size(), 1u);
            switch (perda) {
            case Perda::Gravada:
                EXPECT_TRUE(dito.contains(Db::MensagemGravadaAposQueda(g.oQue))) << dito.toStdString();
                EXPECT_EQ(mostrado, g.mostrado);
                break;
            case Perda::Derrubada:
                EXPECT_TRUE(dito.contains(Db::MensagemNadaGravado(g.oQue))) << dito.toStdString();
                EXPECT_EQ(mostrado, g.antes);
                break;
            case Perda::ConferenciaFalha:
                EXPECT_TRUE(dito.contains(Db::MensagemDesfechoDesconhecido(g.oQue))) << dito.toStdString();
                EXPECT_EQ(mostrado, g.antes);
                break;
            }
        }
}

} // namespace

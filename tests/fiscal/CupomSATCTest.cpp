// The coupon dialog on the real form against the fake database: the opening,
// the Confirm table (messages, criticisms, queue or issue), the server's header
// document and the payment added through the instalment dialog.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "fiscal/UCupomNFCe.h"
#include "fiscal/UCupomSATC.h"
#include "fiscal/UDMS1.h"
#include "fiscal/UParcelaNFe.h"
#include "products/UPesqProd.h"
#include "platform/ini/IniFile.h"
#include "platform/paths/Paths.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/SegundaExibicao.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/ServidorModelo.h"
#include "ComandoFilaApoio.h"
#include "CupomSATCTelaApoio.h"
#include "ParcelaNovaApoio.h"
#include "platform/db/Escrita.h"

#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QTableView>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

TEST(NotaFiscalFinalJson, TextoExatoNaOrdemDoServidor)
{
    SessaoReiniciar();
    CupomSATCReiniciar();
    Sessao.UsuarioCodigo = 4;
    CupomSATC.CupomEmpresa = 7;
    CupomSATC.CupomModelo = QStringLiteral("65");
    CupomSATC.CupomSerie = QStringLiteral("1");
    CupomSATC.CupomNotaCodigo = 123;
    CupomSATC.CupomCodFat = 88;
    CupomSATC.CupomClienteCodigo = QStringLiteral("55");
    const CupomFinalCampos c{QStringLiteral("MARIA D'ÁVILA \"BIA\"\t"), QStringLiteral("123.456.789-09"), *Money::parse(u"20.5"),
                             *Money::parse(u"20")};
    EXPECT_EQ(NotaFiscalFinalJson(c, QDate(2026, 3, 9)),
              QStringLiteral("{\"empcod\":7,\"modelo\":\"65\",\"serie\":\"1\",\"nfe\":123,\"usucod\":4,\"tipo\":\"V\",\"clicod\":55,"
                             "\"clinom\":\"MARIA D'ÁVILA \\\"BIA\\\"\",\"clidoc\":\"123.456.789-09\",\"clieie\":\"\",\"clisuf\":\"\","
                             "\"email\":\"\",\"pagamento\":\"\",\"moeda\":1,\"codfat\":88,\"valtot\":20.5,\"valpro\":20,"
                             "\"datfat\":\"20260309\",\"dat\":\"20260309\",\"fisjur\":\"F\",\"entsai\":\"S\",\"nat\":\"VENDA\","
                             "\"finali\":0,\"iddest\":0}"));
}

TEST(CupomDocumento, CpfComOnzeDigitosCnpjCompletadoComZeros)
{
    struct Caso { const char* campo; const char* msg; const char* digitos; };
    const Caso casos[] = {
        {"", "", ""},
        {"123.456.789-09", "", "12345678909"},
        {"123.456.789-00", "CPF Inválido!", "12345678900"},
        {"11.222.333/0001-81", "", "11222333000181"},
        {"11.222.333/0001-80", "CNPJ Inválido!", "11222333000180"},
        {"12345", "CNPJ Inválido!", "12345"},   // checked as 12345000000000
        {"1122233300018", "CNPJ Inválido!", "1122233300018"},
    };
    for (const Caso& c : casos) {
        QString d;
        EXPECT_EQ(CupomDocumentoConferir(QString::fromUtf8(c.campo), &d), QString::fromUtf8(c.msg)) << c.campo;
        EXPECT_EQ(d, QString::fromUtf8(c.digitos));
    }
}

TEST(ParcelaNFe, RateioDepoisOuAntesDaParcelaEditada)
{
    ParcelaNFeReiniciar();
    ParcelaNFe.ParcelaNFeEmpresa = QStringLiteral("7");
    ParcelaNFe.ParcelaNFeNumero = QStringLiteral("123");
    ParcelaNFe.ParcelaNFeModelo = QStringLiteral("65");
    ParcelaNFe.ParcelaNFeSerie = QStringLiteral("1");
    ParcelaNFe.ParcelaNFeValorTotal = *Money::parse(u"400");
    ParcelaNFe.ParcelaNFeQuantidade = 4;
    ParcelaNFe.ParcelaNFeParcela = 2;
    const QString chave = QStringLiteral(" Where EMPCODIGO=7 and NF=123 and MODELO='65' and SERIE='1'");
    QStringList b = ParcelaNFeRateio(QStringLiteral("2"));
    EXPECT_EQ(b[1], "SELECT @VALTOT=400.00,@PARTOT=4");
    EXPECT_EQ(b[2], "SELECT @VALPAG=ISNULL(Sum(NFVAL),0),@PARPAG=ISNULL(Count(PARCEL),0) From NOTA_FISCAL_PARCEL" + chave + " and PARCEL <= 2");
    EXPECT_EQ(b[5], "Update NOTA_FISCAL_PARCEL Set NFVAL=@VALPAR" + chave + " and PARCEL > 2");
    ParcelaNFe.ParcelaNFeParcela = 4;
    b = ParcelaNFeRateio(QStringLiteral("4"));
    EXPECT_TRUE(b[2].endsWith(" and PARCEL >= 4"));
    EXPECT_TRUE(b[5].endsWith(" and PARCEL < 4"));
}


// The totals' recompute is a write: its answer lost at the opening, its
// token tells it was done, so it is not sent again and the totals are read
// alone; the operator sees the totals the server holds.
TEST_F(CupomSATCTela, TotaisComRespostaPerdidaLidosSozinhosSemRecalcularDeNovo)
{
    db.on("isnull(NFVALDESC,0) desco").reply([this](const FakeCall&) {
        FakeAnswer a;
        a.columns = QStringList{"desco", "prod", "total", "frete", "CANCELADA", "EMAIL", "NFIMP", "NFNOME", "CLIECODIGO"};
        a.rows.push_back({"0.00", "20.00", total, "0.00", cancelada, "maria@exemplo.com.br", nfImp, "MARIA D'ÁVILA", cliente});
        return a;
    });
    db.on("exec sp_nota_fiscal_totaliza").lost().once();
    QString totalVisto;
    abrir([&](TFCupomSATC& d) {
        totalVisto = w<QLineEdit>(d, "ETotal")->text();
        d.reject();
    });
    size_t recalculos = 0, leiturasSozinhas = 0, checagens = 0;
    for (const FakeCall& c : abertura) {
        recalculos += c.contains("exec sp_nota_fiscal_totaliza");
        leiturasSozinhas += c.contains("isnull(NFVALDESC,0) desco") && !c.contains("sp_nota_fiscal_totaliza");
        checagens += c.contains(kChecagemToken);
    }
    EXPECT_EQ(checagens, 1u);
    EXPECT_EQ(leiturasSozinhas, 1u);
    EXPECT_EQ(recalculos, 1u);
    EXPECT_EQ(totalVisto, "20,00");
}

TEST_F(CupomSATCTela, AberturaCriaANotaEMostraOCupom)
{
    QString titulo, status, docFoco;
    int linhasItens = -1, linhasVendas = -1;
    bool confirmaVisivel = false, imprimirVisivel = true, cancelarVisivel = false, erroVisivel = true;
    QString rodapePag;
    abrir([&](TFCupomSATC& d) {
        titulo = d.windowTitle();
        status = w<QLabel>(d, "LStatus")->text();
        linhasItens = w<Grade>(d, "GItens")->modelo()->rowCount();
        linhasVendas = w<Grade>(d, "GVendas")->modelo()->rowCount();
        rodapePag = w<Grade>(d, "GPagamentos")->rodapeTexto(0);
        confirmaVisivel = w<QPushButton>(d, "BBConfirmar")->isVisible();
        imprimirVisivel = w<QPushButton>(d, "BBImprimir")->isVisible();
        cancelarVisivel = w<QPushButton>(d, "BBCancelar")->isVisible();
        auto* abas = w<QTabWidget>(d, "PCPrincipal");
        erroVisivel = abas->isTabVisible(abas->indexOf(d.findChild<QWidget*>("TSErro")));
        EXPECT_EQ(w<QLineEdit>(d, "ECliente")->text(), "MARIA D'ÁVILA");
        EXPECT_EQ(w<QLineEdit>(d, "ETotal")->text(), "20,00");
        EXPECT_EQ(QApplication::focusWidget(), w<QLineEdit>(d, "EDocumento"));
        d.reject();
    });
    std::vector<FakeCall> gerar;
    for (const FakeCall& c : abertura)
        if (c.procedure.compare("SP_NOTA_FISCAL_GERAR_NFe", Qt::CaseInsensitive) == 0) gerar.push_back(c);
    // Its own connection for the note and its lists, the shared pair for the rest.
    for (const FakeCall& c : abertura) {
        if (c.contains("left join EMPRESA_SAT") || c.contains("from NOTA_FISCAL_PROD")) EXPECT_EQ(c.connection, "ADOCCupom");
        if (c.contains("sp_nota_fiscal_totaliza")) EXPECT_EQ(c.connection, "ADOCExecut");
    }
    ASSERT_EQ(gerar.size(), 1u);
    EXPECT_EQ(gerar[0].inputs.at("COD").toInt(), 88);
    EXPECT_EQ(gerar[0].inputs.at("EMP").toInt(), 7);
    EXPECT_EQ(gerar[0].inputs.at("MOD").toString(), "55");
    EXPECT_EQ(gerar[0].inputs.at("USU").toInt(), 4);
    EXPECT_EQ(gerar[0].inputs.at("TIP").toString(), "F");
    EXPECT_EQ(CupomSATC.CupomNotaCodigo, 123);
    EXPECT_EQ(CupomSATC.CupomModelo, "65");
    EXPECT_EQ(CupomSATC.CupomTipoEvento, "9");
    EXPECT_EQ(titulo, "Emitir cupom NFCe da Loja ");
    EXPECT_EQ(status, "123 - CAIXA 88 - MODELO 65 - SERIE 1");
    EXPECT_EQ(linhasItens, 2);
    EXPECT_EQ(linhasVendas, 1);
    EXPECT_EQ(rodapePag, "20,00");
    EXPECT_TRUE(confirmaVisivel);
    EXPECT_FALSE(imprimirVisivel);
    EXPECT_TRUE(cancelarVisivel);
    EXPECT_FALSE(erroVisivel);
}

// Restored after being minimised, or hidden and shown, within one opening:
// the set-up does not run again, nothing is sent and what the operator typed
// and the grids it loaded stay as they were.
TEST_F(CupomSATCTela, MostradoDeNovoNaMesmaAberturaNadaEnviaENadaMuda)
{
    for (const SegundaExibicao& x : SegundasExibicoes())
        abrir([&](TFCupomSATC& d) {
            auto* documento = w<QLineEdit>(d, "EDocumento");
            documento->setFocus();
            documento->selectAll();
            QTest::keyClicks(documento, QStringLiteral("123.456.789-09"));
            SegundaExibicaoSemComandos(d, db, x);
            EXPECT_EQ(documento->text(), "123.456.789-09");
            EXPECT_EQ(w<Grade>(d, "GItens")->modelo()->rowCount(), 2);
            EXPECT_TRUE(w<QPushButton>(d, "BBConfirmar")->isVisible());
            EXPECT_TRUE(operador.texts().isEmpty()) << operador.texts().join('\n').toStdString();
            d.reject();
        });
}

// The openers always pass 0: the receipt's note is made once, and a lost answer
// of the procedure that makes it is read back by the receipt before anything
// is made again; the next opening reopens that note.
TEST_F(CupomSATCTela, NotaDoRecebimentoFeitaUmaVez)
{
    struct Caso {
        const char* nome;
        std::function<void(FakeRule&)> gerar;
        bool mostrada;       // the first opening shows the note
        QString aviso;       // told at the first opening
    };
    const QString oQue = QStringLiteral("a nota fiscal do cupom");
    const std::vector<Caso> casos{
        {"resposta normal", [](FakeRule&) {}, true, QString()},
        {"feita e resposta perdida", [](FakeRule& r) { r.lost(); }, true, Db::MensagemGravadaAposQueda(oQue)},
        {"tempo esgotado depois de fazer", [](FakeRule& r) { r.lost(QStringLiteral("HYT00")); }, true, Db::MensagemGravadaAposQueda(oQue)},
        {"caiu antes de fazer", [](FakeRule& r) { r.dropped(); }, false, Db::MensagemNadaGravado(oQue)},
    };
    // The notes as the server holds them: the procedure makes the receipt's
    // note, numbered 123, with the company's series; an opener's "55" is issued as "65".
    ServidorModelo servidor(db);
    // The opening clears the calls it made: what the server held once the note
    // was made (seen at the read of its header) is where the next one starts.
    auto notas = [&servidor](std::vector<QVariantMap> linhas) {
        const qint64 proxima = 123 + qint64(linhas.size());
        servidor.tabela("NOTA_FISCAL", {"EMPCODIGO", "NF", "MODELO", "SERIE", "CAIREC", "CANCELADA"}, "NF", std::move(linhas)).proxima = proxima;
    };
    std::vector<QVariantMap> guardadas;
    db.on("left join EMPRESA_SAT").reply([&](const FakeCall&) {
        guardadas = servidor.estado().at("NOTA_FISCAL").linhas;
        FakeAnswer a;
        a.columns = QStringList{"CANCELADA", "EMAIL", "NFIMP", "NFNOME", "CLIECODIGO", "NFCNPJCPF", "PREVIE", "USUCOD"};
        a.rows.push_back({cancelada, "maria@exemplo.com.br", nfImp, "MARIA D'ÁVILA", cliente, documento, previsualizar, QVariant()});
        return a;
    });
    servidor.escrita("SP_NOTA_FISCAL_GERAR_NFe", [](ServidorModelo::Tabelas& t, const FakeCall& x) {
        const QString modelo = x.input("MOD").toString().trimmed();
        t["NOTA_FISCAL"].inserir({{"EMPCODIGO", x.input("EMP")}, {"MODELO", modelo == u"55" ? QStringLiteral("65") : modelo}, {"SERIE", "1"},
                                  {"CAIREC", x.input("COD")}, {"CANCELADA", "N"}});
    });
    // The receipt's live note: company, either model, series and receipt as bound.
    servidor.maximo("and CAIREC=?", "NOTA_FISCAL", "NF", "NF", [](const QVariantMap& l, const FakeCall& x) {
        const QString modelo = l.value("MODELO").toString();
        return l.value("EMPCODIGO") == x.binds.value(0) && (modelo == x.binds.value(1).toString() || modelo == x.binds.value(2).toString())
            && l.value("SERIE").toString() == x.binds.value(3).toString() && l.value("CANCELADA").toString() == u"N"
            && l.value("CAIREC").toInt() == x.binds.value(4).toInt();
    });
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        notas({});
        c.gerar(db.proc("SP_NOTA_FISCAL_GERAR_NFe").outputs({{"CNF", 123}, {"CHE", "S"}, {"MEN", ""}}).once());
        auto gerados = [this] {
            return std::count_if(abertura.begin(), abertura.end(), [](const FakeCall& x) { return x.procedure == "SP_NOTA_FISCAL_GERAR_NFe"; });
        };
        QString status;
        auto abrirComoOOperador = [&] {
            status.clear();
            abertura.clear();
            CupomSATC.CupomNotaCodigo = 0;
            guardadas = servidor.estado().at("NOTA_FISCAL").linhas;
            abrir([&](TFCupomSATC& d) {
                status = w<QLabel>(d, "LStatus")->text();
                d.reject();
            });
            notas(guardadas);
        };
        operador.clear();
        abrirComoOOperador();
        const QStringList primeiro = aberturaMensagens + operador.texts();
        EXPECT_EQ(gerados(), 1);
        EXPECT_EQ(!status.isEmpty(), c.mostrada);
        if (c.mostrada) EXPECT_EQ(status, "123 - CAIXA 88 - MODELO 65 - SERIE 1");
        if (c.aviso.isEmpty()) EXPECT_TRUE(primeiro.filter(QStringLiteral("servidor")).isEmpty()) << primeiro.join('\n').toStdString();
        else EXPECT_EQ(primeiro.filter(c.aviso).size(), 1) << primeiro.join('\n').toStdString();
        // The next opening: the note made is reopened; one never made is made now.
        abrirComoOOperador();
        EXPECT_EQ(gerados(), c.mostrada ? 0 : 1);
        EXPECT_EQ(status, "123 - CAIXA 88 - MODELO 65 - SERIE 1");
        db.clearCalls();
    }
}

// Two workstations open the coupon of one cash receipt together: the other
// makes the receipt's note after this one read that there was none. The
// making runs under a lock on the receipt's notes, checked again in its own
// batch: this one makes no second note and shows the other's.
TEST_F(CupomSATCTela, NotaDoRecebimentoFeitaEmOutraEstacaoNaoEFeitaDeNovo)
{
    ServidorModelo servidor(db);
    // The other workstation's note is numbered 200; this one's procedure would answer 123.
    servidor.tabela("NOTA_FISCAL", {"EMPCODIGO", "NF", "MODELO", "SERIE", "CAIREC", "CANCELADA"}, "NF").proxima = 200;
    servidor.escrita("SP_NOTA_FISCAL_GERAR_NFe", [](ServidorModelo::Tabelas& t, const FakeCall& x) {
        t["NOTA_FISCAL"].inserir({{"EMPCODIGO", x.input("EMP")}, {"MODELO", "65"}, {"SERIE", "1"}, {"CAIREC", x.input("COD")}, {"CANCELADA", "N"}});
    });
    servidor.maximo("and CAIREC=?", "NOTA_FISCAL", "NF", "NF", [](const QVariantMap& l, const FakeCall& x) {
        return l.value("EMPCODIGO") == x.binds.value(0) && l.value("CANCELADA").toString() == u"N" && l.value("CAIREC").toInt() == x.binds.value(4).toInt();
    });
    // The other workstation's note lands just after this one's first read of the receipt.
    bool lido = false;
    db.intercept([&](const FakeCall& c, FakeAnswer&) {
        if (lido || !c.contains("and CAIREC=?")) return;
        lido = true;
        servidor.outraEstacao(0, [](ServidorModelo::Tabelas& t, const FakeCall&) {
            t["NOTA_FISCAL"].inserir({{"EMPCODIGO", 7}, {"MODELO", "65"}, {"SERIE", "1"}, {"CAIREC", 88}, {"CANCELADA", "N"}});
        });
    });
    QString status;
    abrir([&](TFCupomSATC& d) {
        status = w<QLabel>(d, "LStatus")->text();
        d.reject();
    });
    db.intercept({});
    EXPECT_EQ(db.committed("SP_NOTA_FISCAL_GERAR_NFe"), 0);
    EXPECT_EQ(status, "200 - CAIXA 88 - MODELO 65 - SERIE 1");
    EXPECT_EQ(servidor.estado().at("NOTA_FISCAL").linhas.size(), 1u);
    EXPECT_TRUE((aberturaMensagens + operador.texts()).filter(QStringLiteral("servidor")).isEmpty()) << aberturaMensagens.join('\n').toStdString();
}

TEST_F(CupomSATCTela, CnpjGuardadoERecusadoNaoMostraODialogo)
{
    documento = QStringLiteral("11.222.333/0001-81");
    operador.answer(false);
    bool mostrado = false;
    abrir([&](TFCupomSATC&) { mostrado = true; });
    EXPECT_FALSE(mostrado);
    ASSERT_EQ(aberturaPerguntas.size(), 1u);
    EXPECT_EQ(aberturaPerguntas[0], "Não e permitido a emissãp de cupom fiscal para CNPJ deseja mesmo continuar a emissão sem o CNPJ?");
    // The note just created stays; nothing after the question ran.
    bool criada = false, listas = false;
    for (const FakeCall& c : abertura) {
        criada |= c.procedure.compare("SP_NOTA_FISCAL_GERAR_NFe", Qt::CaseInsensitive) == 0;
        listas |= c.contains("from NOTA_FISCAL_PROD");
    }
    EXPECT_TRUE(criada);
    EXPECT_FALSE(listas);
}

// A new coupon of company 7, model 65, series 1, receipt 88, no emitter running.
void cupomNovoPreparar()
{
    CupomSATCReiniciar();
    CupomEmissorEsquecer();
    CupomSATC.CupomEmpresa = 7;
    CupomSATC.CupomModelo = QStringLiteral("65");
    CupomSATC.CupomSerie = QStringLiteral("1");
    CupomSATC.CupomCodFat = 88;
}

// Each row of the Confirm table: what the operator sees and what reaches the server.
TEST_F(CupomSATCTela, ConfirmarPelaTabela)
{
    struct Caso {
        const char* nome;
        int itens;
        const char* documento;
        QStringList pagamentos;
        QStringList criticas;
        QVariant chave197;
        QString cliente;
        QStringList mensagens;
        bool jsonEnviado, criticasAba, fila, emissao;
    };
    const std::vector<Caso> casos{
        {"sem item", 0, "", {"20.00"}, {}, "S", "55", {"Nenhum produto informado!"}, false, false, false, false},
        {"CPF inválido", 2, "123.456.789-00", {"20.00"}, {}, "S", "55", {"CPF Inválido!"}, false, false, false, false},
        {"CNPJ de cinco dígitos", 2, "12345", {"20.00"}, {}, "S", "55", {"CNPJ Inválido!"}, false, false, false, false},
        {"pagamento diferente", 2, "", {"15.00"}, {}, "S", "55", {"O pagamento informado esta diferente do total do cupom!"}, false, false, false, false},
        {"sem cliente na nota", 2, "", {"20.00"}, {}, "S", "", {"Cliente da nota não informado!"}, false, false, false, false},
        {"críticas", 2, "123.456.789-09", {"10.00", "10.00"}, {"NCM inválido"}, "S", "55", {}, true, true, false, false},
        {"chave 197 S: fila", 2, "123.456.789-09", {"20.00"}, {}, "S", "55", {}, true, false, true, false},
        {"chave 197 ausente: emite aqui", 2, "", {"20.00"}, {}, QVariant(), "55", {}, true, false, false, true},
        {"chave 197 N: emite aqui", 2, "", {"20.00"}, {}, "N", "55", {}, true, false, false, true},
    };
    const QString iniciado = emissorCriar();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        cupomNovoPreparar();
        itens = c.itens;
        pagamentos = c.pagamentos;
        criticas = c.criticas;
        chave197 = c.chave197;
        cliente = c.cliente;
        QStringList mensagens;
        bool abaErro = false, focoDoc = false;
        abrir([&](TFCupomSATC& d) {
            w<QLineEdit>(d, "EDocumento")->setText(QString::fromUtf8(c.documento));
            confirmar(d);
            mensagens = operador.texts();
            auto* abas = w<QTabWidget>(d, "PCPrincipal");
            abaErro = abas->isTabVisible(abas->indexOf(d.findChild<QWidget*>("TSErro")))
                && abas->currentWidget() == d.findChild<QWidget*>("TSErro");
            focoDoc = QApplication::focusWidget() == w<QLineEdit>(d, "EDocumento");
            d.reject();
        });
        if (!c.emissao) EXPECT_EQ(mensagens, c.mensagens) << mensagens.join(QLatin1Char('\n')).toStdString();
        const auto json = db.callsWith("exec sp_nota_fiscal_final_json '{\"empcod\":7,");
        EXPECT_EQ(json.size(), c.jsonEnviado ? 1u : 0u);
        EXPECT_EQ(abaErro, c.criticasAba);
        if (QString(c.documento).contains("00")) EXPECT_TRUE(focoDoc);
        const auto comando = db.callsWith("INSERT INTO  NOTA_FISCAL_COMANDO");
        EXPECT_EQ(comando.size(), c.fila ? 1u : 0u);
        EXPECT_EQ(db.callsWith("SELECT NCHAVE FROM NOTA_FISCAL").empty(), !c.emissao);
        EXPECT_EQ(db.callsWith("Update EMPRESA_SAT SET PREVIE=").size(), c.emissao ? 1u : 0u);
        if (c.jsonEnviado) {
            const auto crit = db.callsWith("EXEC SP_NOTA_FISCAL_CRITICA_PROD 7,'65',123");
            EXPECT_EQ(crit.size(), 1u);
        }
        if (c.fila) {
            EXPECT_TRUE(comando[0].contains("VALUES(7,'65',123,'9','A',4,'N','maria@exemplo.com.br',"
                                            "'Segue em anexo o arquivo do Cupom Fiscal eletronica Nº 123','Cupom Fiscal Eletronica Nº123',"
                                            "NULL,NULL,NULL,NULL,NULL,NULL,NULL,1)"))
                << comando[0].sql.toStdString();
            const auto doc = db.callsWith("Update NOTA_FISCAL SET NFCNPJCPF=");
            ASSERT_EQ(doc.size(), 1u);
            EXPECT_EQ(doc[0].binds.value(0).toString(), "123.456.789-09");
            EXPECT_FALSE(CupomSATC.CupomOcupado);
        }
        db.clearCalls();
    }
    // The emitter was started with no arguments, once per queuing here.
    for (int i = 0; i < 50 && ler(iniciado).isEmpty(); ++i) QThread::msleep(20);
    EXPECT_EQ(ler(iniciado), "0\n");
}

// The company's print choice, written after a coupon is issued: its answer
// lost and its check failing. The next coupon issued with the same choice
// finds it written only then: the company keeps one choice, so it is that
// write, told as written; nothing is sent again and no "confirme de novo" is
// promised on a coupon already issued.
TEST_F(CupomSATCTela, EscolhaDeImpressaoAchadaNoCupomSeguinteEDitaGravada)
{
    chave197 = QStringLiteral("N");
    db.on("Update EMPRESA_SAT SET PREVIE=").lost().once();
    db.on(kChecagemToken).dropped().once();
    const QString oQue = QString::fromUtf8("a escolha de impressão do cupom");
    std::vector<QStringList> ditos;
    size_t enviadas = 0;   // each opening starts its own list of calls
    for (int i = 0; i < 2; ++i) {
        cupomNovoPreparar();
        operador.clear();
        abrir([&](TFCupomSATC& d) {
            confirmar(d);
            ditos.push_back(operador.texts());
            enviadas += db.callsWith("Update EMPRESA_SAT SET PREVIE=").size();
            d.reject();
        });
    }
    ASSERT_EQ(ditos.size(), 2u);
    EXPECT_TRUE(ditos[0].contains(Db::MensagemDesfechoDesconhecido(oQue))) << ditos[0].join('\n').toStdString();
    EXPECT_TRUE(ditos[1].contains(Db::MensagemAnterior(oQue, {}, true))) << ditos[1].join('\n').toStdString();
    EXPECT_FALSE(ditos[1].join('\n').contains("confirme de novo")) << ditos[1].join('\n').toStdString();
    EXPECT_EQ(enviadas, 1u);
    EXPECT_TRUE(Db::PendentesRegistros().isEmpty());
}

// The criticisms batch goes under the note's record, in one batch and one
// transaction with the condition that the note is still unissued. Its answer
// lost after the commit, the token tells it written and Confirm goes on to
// show them; its link dropped before the commit, the operator is told nothing
// was written and the next Confirm runs it again.
TEST_F(CupomSATCTela, CriticasComRespostaPerdida)
{
    struct Caso {
        const char* nome;
        bool commitou;
    };
    const QString oQue = QStringLiteral("as críticas do cupom");
    const QString exec = QStringLiteral("EXEC SP_NOTA_FISCAL_CRITICA_PROD 7,'65',123");
    for (const Caso& c : {Caso{"gravadas, resposta perdida", true}, Caso{"caiu antes de gravar", false}}) {
        SCOPED_TRACE(c.nome);
        Db::PendentesLimpar();
        db.clearCalls();
        operador.clear();
        cupomNovoPreparar();
        itens = 2;
        pagamentos = {"10.00", "10.00"};
        criticas = {"NCM inválido"};
        chave197 = "S";
        cliente = "55";
        FakeRule& lote = db.on(exec).once();
        if (c.commitou) lote.lost();
        else lote.dropped(QStringLiteral("HYT00"));
        const auto abaErro = [](TFCupomSATC& d) {
            auto* abas = w<QTabWidget>(d, "PCPrincipal");
            return abas->isTabVisible(abas->indexOf(d.findChild<QWidget*>("TSErro"))) && abas->currentWidget() == d.findChild<QWidget*>("TSErro");
        };
        QStringList primeiro;
        bool abaPrimeiro = false, abaSegundo = false;
        abrir([&](TFCupomSATC& d) {
            w<QLineEdit>(d, "EDocumento")->setText(QStringLiteral("123.456.789-09"));
            confirmar(d);
            primeiro = operador.texts();
            abaPrimeiro = abaErro(d);
            if (!c.commitou) {
                confirmar(d);
                abaSegundo = abaErro(d);
            }
            d.reject();
        });
        const auto lotes = db.callsWith(exec);
        ASSERT_EQ(lotes.size(), c.commitou ? 1u : 2u);
        for (const FakeCall& x : lotes) {
            // The note as Confirm read it, in the write's own transaction (its token's).
            EXPECT_TRUE(x.contains("NFIMP='S'"));
            EXPECT_FALSE(x.token.isEmpty());
        }
        EXPECT_EQ(db.callsWith(kChecagemToken).size(), 1u);
        EXPECT_EQ(db.committed(exec), 1);
        if (c.commitou) {
            EXPECT_TRUE(primeiro.contains(Db::MensagemGravadaAposQueda(oQue))) << primeiro.join('\n').toStdString();
            EXPECT_TRUE(abaPrimeiro);
        } else {
            EXPECT_TRUE(primeiro.join('\n').contains(Db::MensagemNadaGravado(oQue))) << primeiro.join('\n').toStdString();
            EXPECT_FALSE(abaPrimeiro);
            EXPECT_TRUE(abaSegundo);
        }
    }
}

// F10 again on a queued coupon: the server keeps one waiting command of the
// note, whatever became of the first one's answer; the emitter is started once.
TEST_F(CupomSATCTela, FilaDuasVezesUmComandoEIniciaOEmissorUmaVez)
{
    struct Caso {
        const char* nome;
        std::function<void(FakeRule&)> primeiro;   // how the first command's batch ends
        QString aviso;                             // what the operator is told after the first F10
    };
    const QString naFila = QStringLiteral("Este cupom já está na fila do emissor fiscal.");
    const std::vector<Caso> casos{
        {"resposta normal", [](FakeRule&) {}, QString()},
        {"gravado e resposta perdida", [](FakeRule& r) { r.lost(); },
         Db::MensagemGravadaAposQueda(QStringLiteral("o pedido de emissão do cupom"))},
        {"tempo esgotado depois de gravar", [](FakeRule& r) { r.lost(QStringLiteral("HYT00")); },
         Db::MensagemGravadaAposQueda(QStringLiteral("o pedido de emissão do cupom"))},
        {"conexão caiu antes de gravar", [](FakeRule& r) { r.dropped(); },
         Db::MensagemNadaGravado(QStringLiteral("o pedido de emissão do cupom"))},
        {"recusado pelo servidor", [](FakeRule& r) { r.error(QStringLiteral("Deadlock victim")); }, QStringLiteral("Deadlock victim")},
    };
    chave197 = QStringLiteral("S");
    CupomSATC.CupomModelo = QStringLiteral("59");
    ServidorModelo servidor(db);
    comandoFilaModelar(servidor);
    // The note's row as the opening and the totals read it, and its header as the procedure stores it.
    servidor.tabela("NOTA_FISCAL", {"EMPCODIGO", "NF", "MODELO", "SERIE", "NFNOME", "NFCNPJCPF", "NFVALTOTAL", "USUCOD"}, {},
                    {{{"EMPCODIGO", 7}, {"NF", 123}, {"MODELO", "59"}, {"SERIE", "1"}, {"NFNOME", "MARIA D'ÁVILA"}, {"NFCNPJCPF", documento},
                      {"NFVALTOTAL", total}, {"USUCOD", QVariant()}}});
    cabecalhoModelar(servidor);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString iniciado = emissorCriar();
        QFile::remove(iniciado);
        CupomEmissorEsquecer();
        db.clearCalls();
        operador.clear();
        c.primeiro(db.on("INSERT INTO  NOTA_FISCAL_COMANDO").once());
        QStringList primeiro, segundo;
        abrir([&](TFCupomSATC& d) {
            QTest::keyClick(w<QLineEdit>(d, "EDocumento"), Qt::Key_F10);
            primeiro = operador.texts();
            operador.clear();
            QTest::keyClick(w<QLineEdit>(d, "EDocumento"), Qt::Key_Return);
            segundo = operador.texts();
            d.reject();
        });
        EXPECT_EQ(db.committed("INSERT INTO  NOTA_FISCAL_COMANDO"), 1);
        const auto comando = db.callsWith("INSERT INTO  NOTA_FISCAL_COMANDO");
        ASSERT_FALSE(comando.empty());
        EXPECT_TRUE(comando[0].contains("VALUES(7,'59',123,'1','A',"));
        if (c.aviso.isEmpty()) EXPECT_TRUE(primeiro.isEmpty()) << primeiro.join('\n').toStdString();
        else EXPECT_TRUE(!primeiro.isEmpty() && primeiro.last().contains(c.aviso)) << primeiro.join('\n').toStdString();
        // Refused or never written: the second F10 queues it; otherwise it is told it waits already.
        const bool gravadoNoPrimeiro = c.aviso.isEmpty() || c.aviso.startsWith(QStringLiteral("A resposta"));
        EXPECT_EQ(comando.size(), gravadoNoPrimeiro ? 1u : 2u);
        if (gravadoNoPrimeiro) EXPECT_EQ(segundo, QStringList{naFila});
        else EXPECT_TRUE(segundo.isEmpty()) << segundo.join('\n').toStdString();
        for (int i = 0; i < 50 && ler(iniciado).isEmpty(); ++i) QThread::msleep(20);
        QThread::msleep(100);
        EXPECT_EQ(ler(iniciado), "0\n");
    }
}

TEST_F(CupomSATCTela, EmissorAusenteAvisa)
{
    IniFile ini(Paths::iniPrograma());
    ini.writeString(QStringLiteral("Cupom"), QStringLiteral("Emissor"), QStringLiteral("nao existe/emissor; rm -rf x"));
    ini.saveAs(Paths::iniPrograma());
    chave197 = QStringLiteral("S");
    QStringList mensagens;
    abrir([&](TFCupomSATC& d) {
        confirmar(d);
        mensagens = operador.texts();
        d.reject();
    });
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_TRUE(mensagens[0].startsWith("Não foi possível iniciar o emissor fiscal: ")) << mensagens[0].toStdString();
    EXPECT_TRUE(mensagens[0].endsWith("/nao existe/emissor; rm -rf x"));
}

TEST_F(CupomSATCTela, FalhaDoServidorNoCabecalhoLiberaONovoConfirmar)
{
    db.on("exec sp_nota_fiscal_final_json").error("Deadlock victim");
    chave197 = QStringLiteral("S");
    QString status;
    abrir([&](TFCupomSATC& d) {
        confirmar(d);
        status = w<QLabel>(d, "LStatus")->text();
        d.reject();
    });
    EXPECT_FALSE(CupomSATC.CupomOcupado);
    EXPECT_TRUE(status.contains("Deadlock victim"));
    EXPECT_TRUE(db.callsWith("INTO  NOTA_FISCAL_COMANDO").empty());
}

TEST_F(CupomSATCTela, PagamentoIncluidoGravaAProximaParcela)
{
    db.on("select FORMPAGTIPO from FORMA_PAGTO").rows({"FORMPAGTIPO"}, {{"DINHEIRO"}, {"CARTÃO D'OURO"}});
    db.on("select FORMPAG from FORMA_PAGTO").rows({"FORMPAG"}, {{3}});
    bool parcelaVisivel = true, vencimentoVisivel = true;
    struct { QString mensagem; bool aberto; size_t gravacoes; } slip;
    operador.onModal("TFParcelaNFe", [&](QDialog& p) {
        p.show();
        parcelaVisivel = w<QLineEdit>(p, "EParcela")->isVisible();
        vencimentoVisivel = p.findChild<QWidget*>("EVencimento")->isVisible();
        w<QComboBox>(p, "CBForma")->setCurrentIndex(1);
        // A typing slip is refused, not written as 0.
        w<QLineEdit>(p, "EValor")->setText("12,5O");
        w<QPushButton>(p, "BBConfirmar")->click();
        slip = {operador.last(), p.isVisible(), db.callsWith("INSERT INTO NOTA_FISCAL_PARCEL").size()};
        w<QLineEdit>(p, "EValor")->setText("12,5");
        w<QPushButton>(p, "BBConfirmar")->click();
        return p.result();
    });
    operador.setDefaultAnswer(true);
    int pagamentosAntes = 0;
    abrir([&](TFCupomSATC& d) {
        pagamentosAntes = int(db.callsWith("From NOTA_FISCAL_PARCEL,FORMA_PAGTO").size());
        emit w<QLabel>(d, "LCondicao")->linkActivated(QStringLiteral("#"));
        d.reject();
    });
    EXPECT_FALSE(parcelaVisivel);
    EXPECT_FALSE(vencimentoVisivel);
    EXPECT_EQ(slip.mensagem, QString::fromUtf8("Valor inválido!"));
    EXPECT_TRUE(slip.aberto);
    EXPECT_EQ(slip.gravacoes, 0u);
    EXPECT_TRUE(ParcelaNFe.ParcelaNFeGravou);
    const auto forma = db.callsWith("select FORMPAG from FORMA_PAGTO where imp_reg='S' and FORMPAGTIPO='CARTÃO D''OURO'");
    EXPECT_EQ(forma.size(), 1u);
    const auto ins = db.callsWith("INSERT INTO NOTA_FISCAL_PARCEL");
    ASSERT_EQ(ins.size(), 1u);
    // The number taken in the batch, under its lock, and kept with the write's token.
    EXPECT_TRUE(ins[0].contains("SELECT @PAR=ISNULL(MAX(PARCEL),0)+1 From NOTA_FISCAL_PARCEL WITH (UPDLOCK,HOLDLOCK) Where EMPCODIGO=7 and NF=123 and "
                                "MODELO='65' and SERIE='1'"))
        << ins[0].sql.toStdString();
    EXPECT_EQ(ins[0].valorSql, "@PAR");
    EXPECT_TRUE(ins[0].contains("values(7,123,'65','1',@PAR,12.50,'" + QDate::currentDate().toString("yyyyMMdd") + "',3)"))
        << ins[0].sql.toStdString();
    // Value 0 before: the spreading question is asked; nothing is shared in the add.
    EXPECT_EQ(db.callsWith("From NOTA_FISCAL_PARCEL,FORMA_PAGTO").size(), size_t(pagamentosAntes) + 1);
}

// "COL=valor" pairs of a statement's WHERE, as it writes them inline (texts unquoted).
QVariantMap ParcelaCondicoes(const QString& sql)
{
    static const QRegularExpression par(R"((?:Where|and)\s+(\w+)\s*=\s*('(?:[^']|'')*'|\d+))", QRegularExpression::CaseInsensitiveOption);
    QVariantMap r;
    // From the write itself: the batch's condition on the note comes before it.
    const QString escrita = sql.mid(sql.indexOf(QStringLiteral("NOTA_FISCAL_PARCEL"), 0, Qt::CaseInsensitive));
    for (auto it = par.globalMatch(escrita.section(QStringLiteral("Where"), 1, -1, QString::SectionCaseInsensitiveSeps).prepend("Where "));
         it.hasNext();) {
        const auto m = it.next();
        const QString v = m.captured(2);
        r[m.captured(1).toUpper()] = v.startsWith('\'') ? QVariant(v.mid(1, v.size() - 2).replace("''", "'")) : QVariant(v.toLongLong());
    }
    return r;
}
bool ParcelaConfere(const QVariantMap& linha, const QVariantMap& condicoes)
{
    for (auto it = condicoes.cbegin(); it != condicoes.cend(); ++it)
        if (!Db::ValorConfere(it.value(), linha.value(it.key()))) return false;
    return true;
}

// The note's one product line: 2 x 5,00; a quantity posted sets its column and the line's total.
void ProdutoDaNotaModelar(ServidorModelo& servidor)
{
    QVariantMap produto{{"EMPCODIGO", 7}, {"NF", 123}, {"MODELO", "65"}, {"SERIE", "1"}, {"TIPLAN", "P"}};
    const QVariantList valores{1, "7891000100103", "PARAFUSO", "2.0000", "5.0000", "0.00", "0.00", "10.00", "73181500", "5102", "102"};
    for (int i = 0; i < kItens.size(); ++i) produto.insert(kItens[i], valores[i]);
    servidor.tabela("NOTA_FISCAL_PROD", produto.keys(), {}, {produto});
    servidor.escrita("Update NOTA_FISCAL_PROD set NFQUANT=", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        t["NOTA_FISCAL_PROD"].alterar([&](const QVariantMap& l) { return l.value("ITEM") == c.binds.value(2); },
                                      {{"NFQUANT", c.binds.value(0)}, {"NFVALTOT", c.binds.value(1)}});
    });
    servidor.linhas("from NOTA_FISCAL_PROD LEFT JOIN NCM", "NOTA_FISCAL_PROD", kItens);
}

// The coupon note's instalments as the server holds them: the first one (20,00
// in cash) already there; a new one inserted under the number its batch
// takes, and the spreading that batch asks for; the batch's answer, the reads
// of one instalment and of the payment grid answered from those rows by every
// value they name.
void ParcelasModelar(FakeDatabase& db, ServidorModelo& servidor)
{
    servidor.tabela("NOTA_FISCAL_PARCEL", {"EMPCODIGO", "NF", "MODELO", "SERIE", "PARCEL", "NFVAL", "NFVENC", "FROMPAG"}, {},
                    {{{"EMPCODIGO", 7}, {"NF", 123}, {"MODELO", "65"}, {"SERIE", "1"}, {"PARCEL", 1}, {"NFVAL", "20.00"},
                      {"NFVENC", QDate::currentDate()}, {"FROMPAG", 1}}});
    servidor.escrita("INSERT INTO NOTA_FISCAL_PARCEL", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        ParcelaNovaInserir(t, c);
        auto& linhas = t["NOTA_FISCAL_PARCEL"].linhas;
        const QVariantMap nota{{"EMPCODIGO", linhas.back()["EMPCODIGO"]}, {"NF", linhas.back()["NF"]}, {"MODELO", linhas.back()["MODELO"]},
                               {"SERIE", linhas.back()["SERIE"]}};
        // The spreading: what the kept instalments leave of the total, shared among the others.
        static const QRegularExpression total(R"(SELECT @VALTOT=([\d.]+),@PARTOT=(\d+))");
        static const QRegularExpression mantidas(R"(From NOTA_FISCAL_PARCEL[^\n]* and PARCEL (>=|<=) (\d+))");
        const auto tot = total.match(c.sql);
        const auto man = mantidas.match(c.sql);
        if (!tot.hasMatch() || !man.hasMatch()) return;
        const qint64 k = man.captured(2).toLongLong();
        const bool acima = man.captured(1) == ">=";
        Money pago;
        int pagas = 0;
        for (const QVariantMap& l : linhas)
            if (ParcelaConfere(l, nota) && (acima ? l["PARCEL"].toLongLong() >= k : l["PARCEL"].toLongLong() <= k)) {
                pago += Money::fromVariant(l["NFVAL"]);
                ++pagas;
            }
        Money parte = *Money::parse(tot.captured(1)) - pago;
        const int resto = tot.captured(2).toInt() - pagas;
        if (resto != 0) parte = (parte / Money(resto)).rounded(2, Arredondamento::MetadeAcima);
        for (QVariantMap& l : linhas)
            if (ParcelaConfere(l, nota) && (acima ? l["PARCEL"].toLongLong() < k : l["PARCEL"].toLongLong() > k))
                l["NFVAL"] = parte.toFixed(2);
    });
    db.on("INSERT INTO NOTA_FISCAL_PARCEL").reply([&servidor](const FakeCall& c) { return ParcelaNovaResposta(servidor, c); });
    servidor.linhas("SELECT NFVAL,FROMPAG,NFVENC From NOTA_FISCAL_PARCEL", "NOTA_FISCAL_PARCEL", {"NFVAL", "FROMPAG", "NFVENC"},
                    [](const QVariantMap& l, const FakeCall& c) { return ParcelaConfere(l, ParcelaCondicoes(c.sql)); });
    db.on("From NOTA_FISCAL_PARCEL,FORMA_PAGTO").reply([&servidor](const FakeCall& c) {
        FakeAnswer a;
        a.columns = kPagamentos;
        const QVariantMap nota{{"EMPCODIGO", c.binds.value(0)}, {"NF", c.binds.value(1)}, {"MODELO", c.binds.value(2)}, {"SERIE", c.binds.value(3)}};
        ServidorModelo::Tabelas t = servidor.estado();
        std::vector<QVariantMap> linhas = t["NOTA_FISCAL_PARCEL"].linhas;
        std::sort(linhas.begin(), linhas.end(), [](const QVariantMap& x, const QVariantMap& y) { return x["PARCEL"].toLongLong() < y["PARCEL"].toLongLong(); });
        for (const QVariantMap& l : linhas) {
            if (!ParcelaConfere(l, nota)) continue;
            const bool cartao = l["FROMPAG"].toInt() == 3;
            a.rows.push_back({l["EMPCODIGO"], l["NF"], l["MODELO"], l["SERIE"], l["PARCEL"], l["NFVAL"], "1", l["FROMPAG"],
                              cartao ? "CARTÃO D'OURO" : "DINHEIRO", cartao ? "C" : "A"});
        }
        return a;
    });
}

// A payment added from the coupon: the instalment and its spreading in one
// transaction, its number taken in the batch; after a lost answer or a
// failure the operator's Confirm again never makes a second instalment, and
// the grid shows what the note holds. Another workstation's instalment
// committed just before the batch is never taken for this one's: this one
// comes after it.
TEST_F(CupomSATCTela, PagamentoIncluidoUmaVezComRespostaPerdidaOuRecusada)
{
    db.on("select FORMPAGTIPO from FORMA_PAGTO").rows({"FORMPAGTIPO"}, {{"DINHEIRO"}, {"CARTÃO D'OURO"}});
    db.on("select FORMPAG from FORMA_PAGTO").rows({"FORMPAG"}, {{3}});
    const QString insercao = QStringLiteral("INSERT INTO NOTA_FISCAL_PARCEL");
    ServidorModelo servidor(db);
    ParcelasModelar(db, servidor);
    struct Caso {
        const char* nome;
        std::function<void(FakeRule&)> primeiro;
        QString aviso;        // told after the first Confirm; empty: nothing
        size_t lotes;         // batches sent
        bool outra = false;   // another workstation's instalment landed just before the batch
    };
    const QString oQue = QStringLiteral("a parcela");
    auto outraAntes = [&](FakeRule& r) {
        r.reply([&](const FakeCall& c) {
            std::vector<QVariantMap> linhas = servidor.inicio().at("NOTA_FISCAL_PARCEL").linhas;
            linhas.push_back({{"EMPCODIGO", 7}, {"NF", 123}, {"MODELO", "65"}, {"SERIE", "1"}, {"PARCEL", 2}, {"NFVAL", "7.50"},
                              {"NFVENC", QDate::currentDate()}, {"FROMPAG", 1}});
            servidor.tabela("NOTA_FISCAL_PARCEL", servidor.inicio().at("NOTA_FISCAL_PARCEL").colunas, {}, linhas);
            return ParcelaNovaResposta(servidor, c);
        });
    };
    const std::vector<Caso> casos{
        {"resposta normal", [](FakeRule&) {}, QString(), 1},
        {"gravada e resposta perdida", [](FakeRule& r) { r.lost(); }, Db::MensagemGravadaAposQueda(oQue), 1},
        {"conexão caiu antes de gravar", [](FakeRule& r) { r.dropped(); }, Db::MensagemNadaGravado(oQue), 2},
        {"recusada pelo servidor", [](FakeRule& r) { r.error(QStringLiteral("Deadlock victim")); }, QStringLiteral("Deadlock victim"), 2},
        {"outra estação gravou a sua antes", outraAntes, QString(), 1, true},
    };
    operador.setDefaultAnswer(true);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.clearCalls();
        operador.clear();
        c.primeiro(db.on(insercao).once());
        QStringList primeiro;
        operador.onModal("TFParcelaNFe", [&](QDialog& p) {
            p.show();
            w<QComboBox>(p, "CBForma")->setCurrentIndex(1);
            w<QLineEdit>(p, "EValor")->setText("12,5");
            w<QPushButton>(p, "BBConfirmar")->click();
            primeiro = operador.texts();
            if (p.isVisible()) w<QPushButton>(p, "BBConfirmar")->click();
            return p.result();
        });
        int linhas = 0;
        abrir([&](TFCupomSATC& d) {
            emit w<QLabel>(d, "LCondicao")->linkActivated(QStringLiteral("#"));
            linhas = w<Grade>(d, "GPagamentos")->modelo()->rowCount();
            d.reject();
        });
        EXPECT_EQ(db.committed(insercao), 1);
        const int n = c.outra ? 3 : 2;
        EXPECT_EQ(linhas, n);
        EXPECT_TRUE(ParcelaNFe.ParcelaNFeGravou);
        ServidorModelo::Tabelas t = servidor.estado();
        const auto& parcelas = t["NOTA_FISCAL_PARCEL"].linhas;
        ASSERT_EQ(parcelas.size(), size_t(n));
        EXPECT_EQ(parcelas[0]["NFVAL"], "20.00");
        if (c.outra) EXPECT_EQ(parcelas[1]["NFVAL"], "7.50");
        EXPECT_EQ(parcelas.back()["PARCEL"], n);
        EXPECT_EQ(parcelas.back()["NFVAL"], "12.50");
        EXPECT_EQ(parcelas.back()["FROMPAG"], 3);
        const auto lotes = db.callsWith(insercao);
        ASSERT_EQ(lotes.size(), c.lotes);
        for (const FakeCall& l : lotes) {
            // The number taken inside the batch and kept with its token; the
            // spreading inside the same transaction.
            EXPECT_TRUE(l.contains("SELECT @PAR=ISNULL(MAX(PARCEL),0)+1 From NOTA_FISCAL_PARCEL WITH (UPDLOCK,HOLDLOCK)"));
            EXPECT_EQ(l.valorSql, "@PAR");
            EXPECT_TRUE(l.contains("BEGIN TRAN"));
            EXPECT_TRUE(l.contains("Update NOTA_FISCAL_PARCEL Set NFVAL=@VALPAR"));
            EXPECT_TRUE(l.contains("COMMIT TRAN"));
        }
        EXPECT_EQ(db.callsWith("Update NOTA_FISCAL_PARCEL Set NFVAL=@VALPAR").size(), c.lotes);
        if (c.aviso.isEmpty()) EXPECT_TRUE(primeiro.isEmpty()) << primeiro.join('\n').toStdString();
        else EXPECT_TRUE(!primeiro.isEmpty() && primeiro.last().contains(c.aviso)) << primeiro.join('\n').toStdString();
    }
}

// A new instalment whose answer was lost and whose read-back failed too stays
// unknown on the note, not on the dialog: the dialog closed and the link
// pressed again settles it first, and the same instalment found there is not
// written again under a number read anew (a new opening: told, nothing sent,
// the dialog stays for another). It is the note's: the dialog says one was
// written and the coupon's list shows it.
TEST_F(CupomSATCTela, ParcelaDesconhecidaAcertadaNaReabertura)
{
    db.on("select FORMPAGTIPO from FORMA_PAGTO").rows({"FORMPAGTIPO"}, {{"DINHEIRO"}, {"CARTÃO D'OURO"}});
    db.on("select FORMPAG from FORMA_PAGTO").rows({"FORMPAG"}, {{3}});
    const QString insercao = QStringLiteral("INSERT INTO NOTA_FISCAL_PARCEL");
    ServidorModelo servidor(db);
    ParcelasModelar(db, servidor);
    // The outcome check after the lost answer fails too.
    db.on(kChecagemToken).dropped().once();
    db.on(insercao).lost().once();
    operador.setDefaultAnswer(true);
    std::vector<bool> aceitos;
    operador.onModal("TFParcelaNFe", [&](QDialog& p) {
        p.show();
        w<QComboBox>(p, "CBForma")->setCurrentIndex(1);
        w<QLineEdit>(p, "EValor")->setText("12,5");
        w<QPushButton>(p, "BBConfirmar")->click();
        aceitos.push_back(!p.isVisible());
        return p.result();
    });
    QStringList primeiro;
    std::vector<bool> gravou;
    std::vector<int> listadas;
    abrir([&](TFCupomSATC& d) {
        emit w<QLabel>(d, "LCondicao")->linkActivated(QStringLiteral("#"));
        primeiro = operador.texts();
        gravou.push_back(ParcelaNFe.ParcelaNFeGravou);
        listadas.push_back(w<Grade>(d, "GPagamentos")->modelo()->rowCount());
        emit w<QLabel>(d, "LCondicao")->linkActivated(QStringLiteral("#"));
        gravou.push_back(ParcelaNFe.ParcelaNFeGravou);
        listadas.push_back(w<Grade>(d, "GPagamentos")->modelo()->rowCount());
        d.reject();
    });
    ASSERT_EQ(aceitos, (std::vector<bool>{false, false}));
    EXPECT_EQ(gravou, (std::vector<bool>{false, true}));
    EXPECT_EQ(listadas, (std::vector<int>{2, 2}));
    EXPECT_TRUE(primeiro.join('\n').contains(Db::MensagemDesfechoDesconhecido(QStringLiteral("a parcela")))) << primeiro.join('\n').toStdString();
    EXPECT_EQ(db.callsWith(insercao).size(), 1u);
    EXPECT_EQ(db.committed(insercao), 1);
    EXPECT_TRUE(operador.texts().join('\n').contains("com os mesmos valores: nada foi enviado agora")) << operador.texts().join('\n').toStdString();
}

// A cell typed into the item grid and a payment deleted from its grid, each
// under its own row's record, with the answer lost: read back at once, or,
// when the read-back fails too, kept (in the workstation's journal, so a
// restart keeps it) until the row's next move or the program's start settles
// it. The dialog is closed and opened again in between: it shows what the
// server holds, and nothing is written twice.
TEST_F(CupomSATCTela, LinhasDaGradeComRespostaPerdidaAcertadasNaReabertura)
{
    enum class Movimento { Quantidade, ExclusaoDoPagamento };
    struct Caso {
        const char* nome;
        Movimento movimento;
        bool perdida;      // the answer lost after the server kept the write (otherwise the link dropped before)
        bool conferenciaFalha;
        bool reinicio;     // the program closed and started again before the dialog is opened again
        bool repetir;      // the operator makes the same move on the dialog opened again
        QString aviso;     // told after the first move
        QString depois;    // told at the start or by the repeated move ("" nothing)
        size_t enviadas;   // writes of the row sent in all
    };
    const QString item = QStringLiteral("a alteração do item"), pagamento = QStringLiteral("a exclusão do pagamento");
    const bool perdida = true, caiu = false;
    const std::vector<Caso> casos{
        {"quantidade: resposta perdida", Movimento::Quantidade, perdida, false, false, false, Db::MensagemGravadaAposQueda(item), {}, 1},
        {"quantidade: caiu antes de gravar, digitada de novo", Movimento::Quantidade, caiu, false, false, true, Db::MensagemNadaGravado(item), {}, 2},
        // Typed again in the dialog opened anew: a new write, the earlier one told.
        {"quantidade: conferência falhou, digitada de novo", Movimento::Quantidade, perdida, true, false, true,
         Db::MensagemDesfechoDesconhecido(item), Db::MensagemAnteriorIgual(item, {}), 1},
        {"quantidade: conferência falhou, programa reiniciado", Movimento::Quantidade, perdida, true, true, false,
         Db::MensagemDesfechoDesconhecido(item), Db::MensagemAnterior(item, {}, true), 1},
        {"pagamento: resposta perdida", Movimento::ExclusaoDoPagamento, perdida, false, false, false, Db::MensagemGravadaAposQueda(pagamento), {}, 1},
        {"pagamento: caiu antes, conferência falhou, excluído de novo", Movimento::ExclusaoDoPagamento, caiu, true, false, true,
         Db::MensagemDesfechoDesconhecido(pagamento), Db::MensagemAnterior(pagamento, {}, false), 2},
        {"pagamento: conferência falhou, programa reiniciado", Movimento::ExclusaoDoPagamento, perdida, true, true, false,
         Db::MensagemDesfechoDesconhecido(pagamento), Db::MensagemAnterior(pagamento, {}, true), 1},
    };
    db.on("select FORMPAGTIPO from FORMA_PAGTO").rows({"FORMPAGTIPO"}, {{"DINHEIRO"}, {"CARTÃO D'OURO"}});
    ServidorModelo servidor(db);
    ParcelasModelar(db, servidor);
    servidor.escrita("DELETE FROM NOTA_FISCAL_PARCEL", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        auto& linhas = t["NOTA_FISCAL_PARCEL"].linhas;
        const QVariantMap onde = ParcelaCondicoes(c.sql);
        linhas.erase(std::remove_if(linhas.begin(), linhas.end(), [&](const QVariantMap& l) { return ParcelaConfere(l, onde); }), linhas.end());
    });
    ProdutoDaNotaModelar(servidor);
    const QString quantidade = QStringLiteral("Update NOTA_FISCAL_PROD set NFQUANT="), exclusao = QStringLiteral("DELETE FROM NOTA_FISCAL_PARCEL");
    operador.setDefaultAnswer(true);
    // Opened as the receipt's start opens it; the server model keeps what every earlier opening committed.
    const auto abrirDeNovo = [this](const std::function<void(TFCupomSATC&)>& f) {
        operador.onModal("TFCupomSATC", [&](QDialog& d) {
            d.show();
            QTest::qWait(5);
            operador.clear();   // what the opening tells is not this road's
            d.activateWindow();
            f(static_cast<TFCupomSATC&>(d));
            return d.result();
        });
        TFCupomSATC dialogo;
        ui::ModalExecutar(dialogo);
    };
    const auto mover = [](TFCupomSATC& d, Movimento m) {
        if (m == Movimento::Quantidade) {
            auto* grade = w<Grade>(d, "GItens");
            grade->tabela()->setFocus();
            grade->tabela()->setCurrentIndex(grade->modelo()->index(0, 3));   // NFQUANT
            QTest::keyClicks(grade->tabela(), "3");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCoreApplication::processEvents();   // the editor commits on the next turn of the loop
        } else {
            auto* grade = w<Grade>(d, "GPagamentos");
            const QRect botao = grade->botaoRetangulo(0, 0, 0);
            ASSERT_TRUE(botao.isValid());
            QTest::mouseClick(grade->tabela()->viewport(), Qt::LeftButton, {}, botao.center());
        }
    };
    QTemporaryDir pastaDiario;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Db::DiarioAbrir(pastaDiario.filePath(QStringLiteral("Pendencias.json")));
        Db::PendentesLimpar();
        db.clearCalls();
        operador.clear();
        const QString escrita = c.movimento == Movimento::Quantidade ? quantidade : exclusao;
        if (c.perdida) db.on(escrita).lost().once();
        else db.on(escrita).dropped().once();
        if (c.conferenciaFalha) db.on(kChecagemToken).dropped().once();
        QStringList primeiro;
        abrirDeNovo([&](TFCupomSATC& d) {
            mover(d, c.movimento);
            primeiro = operador.texts();
            d.reject();
        });
        EXPECT_TRUE(!primeiro.isEmpty() && primeiro.first().contains(c.aviso)) << primeiro.join('\n').toStdString();
        operador.clear();
        QStringList depois;
        if (c.reinicio) {
            // Only the journal outlives the program; its start settles what the server can tell.
            Db::DiarioRecarregar();
            EXPECT_EQ(Db::DiarioAcertar(), 0);
            depois = operador.texts();
        }
        QString quantidadeVista;
        int pagamentosVistos = -1;
        size_t totalizacoes = 0;
        abrirDeNovo([&](TFCupomSATC& d) {
            // The grids show what the server holds.
            quantidadeVista = w<Grade>(d, "GItens")->modelo()->valor(0, 3).toString();
            pagamentosVistos = w<Grade>(d, "GPagamentos")->modelo()->rowCount();
            const size_t antes = db.callsWith("exec sp_nota_fiscal_totaliza").size();
            if (c.repetir) mover(d, c.movimento);
            totalizacoes = db.callsWith("exec sp_nota_fiscal_totaliza").size() - antes;
            d.reject();
        });
        // A quantity typed again, sent now or found sent from the earlier
        // opening, has the note's totals recomputed after it, once.
        EXPECT_EQ(totalizacoes, c.repetir && c.movimento == Movimento::Quantidade ? 1u : 0u);
        depois << operador.texts();
        if (c.depois.isEmpty()) EXPECT_TRUE(depois.isEmpty()) << depois.join('\n').toStdString();
        else EXPECT_TRUE(!depois.isEmpty() && depois.first().contains(c.depois)) << depois.join('\n').toStdString();
        if (c.movimento == Movimento::Quantidade)
            EXPECT_EQ(Money::fromVariant(quantidadeVista), *Money::parse(c.perdida ? u"3" : u"2"));
        else
            EXPECT_EQ(pagamentosVistos, c.perdida ? 0 : 1);
        EXPECT_EQ(db.callsWith(escrita).size(), c.enviadas);
        EXPECT_EQ(db.committed(escrita), 1);
        EXPECT_TRUE(Db::PendentesRegistros().isEmpty()) << Db::PendentesRegistros().join('\n').toStdString();
        Db::DiarioFechar();
    }
}

} // namespace

namespace {

// The operator types a new quantity into the item grid, Enter, then leaves the
// grid for the document field.
TEST_F(CupomSATCTela, ItemEditadoNaGradeESaidaRefazOsTotais)
{
    struct Caso { const char* modelo; const char* recalculo; };
    const Caso casos[] = {
        {"65", "Update NOTA_FISCAL_PROD set NFVALTOT=(NFQUANT*NFVALUN) Where EMPCODIGO=7 and NF=123 and MODELO='65' and TIPLAN = 'P'"},
        {"59", "Update NOTA_FISCAL_PROD set NFVALTOT=((NFQUANT*NFVALUN)-NFVALDESC) Where EMPCODIGO=7 and NF=123 and MODELO='59' and TIPLAN = 'P'"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.modelo);
        CupomSATC.CupomNotaCodigo = 0;
        CupomSATC.CupomModelo = QString::fromLatin1(c.modelo);
        QString totalLinha;
        std::vector<FakeCall> postagem;
        abrir([&](TFCupomSATC& d) {
            d.activateWindow();
            auto* grade = w<Grade>(d, "GItens");
            QTableView* tabela = grade->tabela();
            tabela->setFocus();
            tabela->setCurrentIndex(grade->modelo()->index(0, 3));   // NFQUANT
            QTest::keyClicks(tabela, "3");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCoreApplication::processEvents();   // the editor commits on the next turn of the loop
            totalLinha = grade->modelo()->valor(0, 7).toString();
            postagem = db.callsWith("Update NOTA_FISCAL_PROD set NFQUANT=");
            EXPECT_TRUE(db.callsWith("Update NOTA_FISCAL_PROD set NFVALTOT=(").empty());
            w<QLineEdit>(d, "EDocumento")->setFocus();
            d.reject();
        });
        ASSERT_EQ(postagem.size(), 1u);
        EXPECT_TRUE(postagem[0].contains("NFQUANT=?,NFVALTOT=? where EMPCODIGO=7 and NF=123")) << postagem[0].sql.toStdString();
        EXPECT_EQ(postagem[0].binds.value(0).toString(), "3");
        EXPECT_EQ(Money::fromVariant(postagem[0].binds.value(1)), *Money::parse(u"15"));   // 3 x 5,00 - 0
        EXPECT_EQ(Money::fromVariant(totalLinha), *Money::parse(u"15"));
        const auto recalculo = db.callsWith(c.recalculo);
        EXPECT_EQ(recalculo.size(), 1u);
    }
}

// The operator corrects a payment's value and form in the grid itself: each
// cell goes to its row at once, a slip keeps the cell, "Atualizar" posts the
// cell still being typed, and leaving the grid reads the rows again.
TEST_F(CupomSATCTela, PagamentoEditadoNaGradeGravaALinha)
{
    pagamentos = {QStringLiteral("10.00"), QStringLiteral("10.00")};
    db.on("FROM FORMA_PAGTO WHERE imp_reg='S'").rows({"FORMPAG", "FORMPAGTIPO"}, {{1, "DINHEIRO"}, {3, "CARTÃO D'OURO"}});
    const QString postagem = QStringLiteral("Update NOTA_FISCAL_PARCEL set ");
    struct Visto { QString valor, forma, rodape; };
    Visto aposValor, aposSlip, aposForma;
    std::vector<FakeCall> chamadas, edicoes;
    size_t leiturasAntesDeSair = 0, leiturasDepoisDeSair = 0;
    QStringList listaOferecida;
    abrir([&](TFCupomSATC& d) {
        d.activateWindow();
        auto* grade = w<Grade>(d, "GPagamentos");
        QTableView* tabela = grade->tabela();
        auto visto = [&] { return Visto{grade->modelo()->texto(0, 0), grade->modelo()->texto(0, 1), grade->rodapeTexto(0)}; };
        auto digitar = [&](int linha, int coluna, const QString& texto, bool concluir = true) {
            tabela->setFocus();
            tabela->setCurrentIndex(grade->modelo()->index(linha, coluna));
            QTest::keyClick(tabela, texto.at(0).toLatin1());
            QTest::keyClicks(QApplication::focusWidget(), texto.mid(1));
            if (concluir) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCoreApplication::processEvents();
        };
        digitar(0, 0, QStringLiteral("12,5"));
        aposValor = visto();
        digitar(0, 0, QStringLiteral("1O"));   // a letter O for a zero
        aposSlip = visto();

        // The form from the list of forms offered on fiscal notes.
        tabela->setCurrentIndex(grade->modelo()->index(0, 1));
        QTest::keyClick(tabela, Qt::Key_F2);
        auto* lista = qobject_cast<QComboBox*>(QApplication::focusWidget());
        EXPECT_TRUE(lista);
        if (lista) {
            for (int i = 0; i < lista->count(); ++i) listaOferecida << lista->itemText(i);
            lista->setCurrentIndex(lista->findText(QString::fromUtf8("CARTÃO D'OURO")));
            QTest::keyClick(lista, Qt::Key_Return);
        }
        QCoreApplication::processEvents();
        aposForma = visto();

        // Still typing in the second row when "Atualizar" is clicked.
        digitar(1, 0, QStringLiteral("7,5"), false);
        edicoes = db.calls();
        db.clearCalls();
        w<QPushButton>(d, "BBAtualizar")->click();
        chamadas = db.calls();

        leiturasAntesDeSair = db.callsWith("From NOTA_FISCAL_PARCEL,FORMA_PAGTO").size();
        tabela->setFocus();
        w<QLineEdit>(d, "EDocumento")->setFocus();
        leiturasDepoisDeSair = db.callsWith("From NOTA_FISCAL_PARCEL,FORMA_PAGTO").size();
        d.reject();
    });
    // The list is read when the dialog opens.
    bool formasLidas = false;
    for (const FakeCall& c : abertura) formasLidas |= c.contains("SELECT FORMPAG,FORMPAGTIPO FROM FORMA_PAGTO WHERE imp_reg='S'");
    EXPECT_TRUE(formasLidas);
    EXPECT_EQ(listaOferecida, (QStringList{"DINHEIRO", QString::fromUtf8("CARTÃO D'OURO")}));

    EXPECT_EQ(aposValor.valor, "12,50");
    EXPECT_EQ(aposValor.rodape, "22,50");
    EXPECT_EQ(aposSlip.valor, "12,50");
    EXPECT_EQ(aposForma.forma, QString::fromUtf8("CARTÃO D'OURO"));
    EXPECT_EQ(aposForma.valor, "12,50");

    std::vector<FakeCall> valores, formas;
    for (const FakeCall& c : edicoes) {
        if (c.contains(postagem + "NFVAL=")) valores.push_back(c);
        if (c.contains(postagem + "FROMPAG=")) formas.push_back(c);
    }
    ASSERT_EQ(formas.size(), 1u);
    EXPECT_TRUE(formas[0].contains("FROMPAG=? where EMPCODIGO=7 and NF=123 and MODELO='65' and SERIE='1' and PARCEL=?")) << formas[0].sql.toStdString();
    EXPECT_EQ(formas[0].binds, (QVariantList{3, 1}));
    // The value posted once, the slip not at all.
    ASSERT_EQ(valores.size(), 1u);
    EXPECT_TRUE(valores[0].contains("NFVAL=? where EMPCODIGO=7 and NF=123 and MODELO='65' and SERIE='1' and PARCEL=?"));
    EXPECT_EQ(Money::fromVariant(valores[0].binds.value(0)), *Money::parse(u"12,5"));
    EXPECT_EQ(valores[0].binds.value(1).toInt(), 1);
    // "Atualizar" posted the cell being typed before it read the rows again.
    int postado = -1, relido = -1;
    for (int i = 0; i < int(chamadas.size()); ++i) {
        if (postado < 0 && chamadas[i].contains(postagem + "NFVAL=")) postado = i;
        if (chamadas[i].contains("From NOTA_FISCAL_PARCEL,FORMA_PAGTO")) relido = i;
    }
    ASSERT_GE(postado, 0);
    EXPECT_LT(postado, relido);
    EXPECT_EQ(Money::fromVariant(chamadas[postado].binds.value(0)), *Money::parse(u"7,5"));
    EXPECT_EQ(chamadas[postado].binds.value(1).toInt(), 2);
    EXPECT_EQ(leiturasDepoisDeSair, leiturasAntesDeSair + 1);
}

// A payment the server refuses to change: the box says why and the cell keeps its value.
TEST_F(CupomSATCTela, PagamentoRecusadoPeloServidorMantemACelula)
{
    db.on("Update NOTA_FISCAL_PARCEL").error("Deadlock victim");
    QString valor;
    abrir([&](TFCupomSATC& d) {
        d.activateWindow();
        auto* grade = w<Grade>(d, "GPagamentos");
        grade->tabela()->setFocus();
        grade->tabela()->setCurrentIndex(grade->modelo()->index(0, 0));
        QTest::keyClick(grade->tabela(), '9');
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
        valor = grade->modelo()->texto(0, 0);
        d.reject();
    });
    EXPECT_EQ(valor, "20,00");
    ASSERT_FALSE(operador.messages().empty());
    EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro);
    EXPECT_TRUE(operador.last().contains("Deadlock victim")) << operador.last().toStdString();
}

TEST_F(CupomSATCTela, ProdutoEscolhidoNaPesquisaEQuantidadeComoDigitada)
{
    db.proc("SP_NOTA_FISCAL_PROD_NFe_INC").outputs({{"CHE", "N"}, {"MEN", "Produto sem NCM"}});
    bool selecao = false;
    operador.onModal("TFPesqProd", [&](QDialog&) {
        selecao = PesqProd.PesqProdSelecao && PesqProd.PesqProdFlagB && !PesqProd.PesqProdFlagA;
        PesqProd.PesqProdSelecionou = true;
        PesqProd.PesqProdProduto = 321;
        return 1;
    });
    QString titulo;
    operador.onModal("InputQuantidade", [&](QDialog& d) {
        auto& caixa = static_cast<QInputDialog&>(d);
        titulo = caixa.windowTitle();
        caixa.setTextValue("2,5x");
        return int(QDialog::Accepted);
    });
    QStringList mensagens;
    abrir([&](TFCupomSATC& d) {
        emit w<QLabel>(d, "LProdutos")->linkActivated(QStringLiteral("#"));
        mensagens = operador.texts();
        d.reject();
    });
    PesqProdLiberar();
    EXPECT_TRUE(selecao);
    EXPECT_EQ(titulo, "WebServices Inutilização ");
    const auto inc = db.callsTo("SP_NOTA_FISCAL_PROD_NFe_INC");
    ASSERT_EQ(inc.size(), 1u);
    EXPECT_EQ(inc[0].inputs.at("PRO").toInt(), 321);
    EXPECT_EQ(inc[0].inputs.at("QUA").toString(), "2,5x");
    EXPECT_EQ(inc[0].inputs.at("COD").toInt(), 123);
    EXPECT_EQ(mensagens, QStringList{"Produto sem NCM"});
    // 'N': the lists stay as they were.
    EXPECT_TRUE(db.callsWith("Order by ITEM").empty());
}

// A product added to the coupon whose answer is lost or refused (by an error,
// or by the procedure's own 'N', answered or found so by the write's token):
// the operator is told the refusal in the procedure's words, never that it
// was written, adds it again only when the note does not hold it, and the
// grid shows the lines the note holds.
TEST_F(CupomSATCTela, ProdutoIncluidoUmaVezEAGradeMostraANota)
{
    struct Caso {
        const char* nome;
        std::function<void(FakeRule&)> primeiro;
        QString aviso;
        size_t chamadas;        // to the procedure, the operator's second try included
        bool veredito = false;  // refused by the procedure's verdict
    };
    const QString oQue = QStringLiteral("o produto do cupom");
    const QString semEstoque = QStringLiteral("Produto 321 sem estoque na loja 7.");
    auto recusado = [semEstoque](FakeRule& r) { r.outputs({{"CHE", "N"}, {"MEN", semEstoque}}); };
    const std::vector<Caso> casos{
        {"resposta normal", [](FakeRule&) {}, QString(), 1},
        {"incluído e resposta perdida", [](FakeRule& r) { r.lost(); }, Db::MensagemGravadaAposQueda(oQue), 1},
        {"tempo esgotado depois de incluir", [](FakeRule& r) { r.lost(QStringLiteral("HYT00")); }, Db::MensagemGravadaAposQueda(oQue), 1},
        {"conexão caiu antes de incluir", [](FakeRule& r) { r.dropped(); }, Db::MensagemNadaGravado(oQue), 2},
        {"recusado pelo servidor", [](FakeRule& r) { r.error(QStringLiteral("Deadlock victim")); }, QStringLiteral("Deadlock victim"), 2},
        {"recusado pelo procedimento", recusado, semEstoque, 2, true},
        {"recusado pelo procedimento, resposta perdida", [recusado](FakeRule& r) { recusado(r.lost()); }, semEstoque, 2, true},
    };
    operador.onModal("TFPesqProd", [&](QDialog&) {
        PesqProd.PesqProdSelecionou = true;
        PesqProd.PesqProdProduto = 321;
        return 1;
    });
    operador.onModal("InputQuantidade", [&](QDialog& d) {
        static_cast<QInputDialog&>(d).setTextValue("1");
        return int(QDialog::Accepted);
    });
    // The note's lines as the server holds them: two, and one more per committed
    // inclusion, numbered after the highest.
    ServidorModelo servidor(db);
    QStringList colunas{"EMPCODIGO", "NF", "MODELO", "SERIE", "TIPLAN", "PRODUTO"};
    colunas += kItens;
    auto linha = [](const QVariant& emp, const QVariant& nf, const QVariant& modelo, qint64 item, const QVariant& produto) {
        return QVariantMap{{"EMPCODIGO", emp}, {"NF", nf}, {"MODELO", modelo}, {"SERIE", "1"}, {"TIPLAN", "P"}, {"ITEM", item},
                           {"PRODUTO", produto}, {"CODBARRA", "7891000100103"}, {"DESCRI", "PARAFUSO"}, {"NFQUANT", "2.0000"},
                           {"NFVALUN", "5.0000"}, {"NFVALDESC", "0.00"}, {"FRETE", "0.00"}, {"NFVALTOT", "10.00"}, {"NCM", "73181500"},
                           {"CFOP", "5102"}, {"STICMS", "102"}};
    };
    servidor.tabela("NOTA_FISCAL_PROD", colunas, {}, {linha(7, 123, "65", 1, 101), linha(7, 123, "65", 2, 102)});
    servidor.escrita("SP_NOTA_FISCAL_PROD_NFe_INC", [linha](ServidorModelo::Tabelas& t, const FakeCall& x) {
        // Refused, the procedure adds no line.
        if (x.recusadaPorVeredito) return;
        ServidorModelo::Tabela& p = t["NOTA_FISCAL_PROD"];
        qint64 maior = 0;
        for (const QVariantMap& l : p.linhas)
            if (l.value("NF").toInt() == x.input("COD").toInt()) maior = std::max(maior, l.value("ITEM").toLongLong());
        p.inserir(linha(x.input("EMP"), x.input("COD"), x.input("MOD"), maior + 1, x.input("PRO")));
    });
    servidor.linhas("Order by ITEM", "NOTA_FISCAL_PROD", kItens);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.clearCalls();
        operador.clear();
        db.proc("SP_NOTA_FISCAL_PROD_NFe_INC").outputs({{"CHE", "S"}, {"MEN", ""}});
        c.primeiro(db.proc("SP_NOTA_FISCAL_PROD_NFe_INC").outputs({{"CHE", "S"}, {"MEN", ""}}).once());
        QStringList primeiro;
        std::vector<RecordedMessage> mensagens;
        int aposPrimeiro = 0, noFim = 0;
        abrir([&](TFCupomSATC& d) {
            auto* grade = w<Grade>(d, "GItens");
            emit w<QLabel>(d, "LProdutos")->linkActivated(QStringLiteral("#"));
            primeiro = operador.texts();
            mensagens = operador.messages();
            aposPrimeiro = grade->modelo()->rowCount();
            // The grid tells the operator whether the product is there.
            if (aposPrimeiro == 2) emit w<QLabel>(d, "LProdutos")->linkActivated(QStringLiteral("#"));
            noFim = grade->modelo()->rowCount();
            d.reject();
        });
        PesqProdLiberar();
        // A refusal by the verdict commits what the procedure did (here nothing).
        EXPECT_EQ(db.committed("SP_NOTA_FISCAL_PROD_NFe_INC"), c.veredito ? 2 : 1);
        EXPECT_EQ(db.callsTo("SP_NOTA_FISCAL_PROD_NFe_INC").size(), c.chamadas);
        if (c.veredito) {
            ASSERT_EQ(mensagens.size(), 1u);
            EXPECT_EQ(mensagens[0].icone, ui::Icone::Erro);
            EXPECT_TRUE(mensagens[0].texto.contains(semEstoque)) << mensagens[0].texto.toStdString();
        }
        EXPECT_EQ(aposPrimeiro, c.chamadas == 1 ? 3 : 2);
        EXPECT_EQ(noFim, 3);
        if (c.aviso.isEmpty()) EXPECT_TRUE(primeiro.isEmpty()) << primeiro.join('\n').toStdString();
        else EXPECT_TRUE(!primeiro.isEmpty() && primeiro.last().contains(c.aviso)) << primeiro.join('\n').toStdString();
    }
}

} // namespace

namespace {

TEST_F(CupomSATCTela, ItemExcluidoEDescontoAplicadoPeloServidor)
{
    db.proc("SP_NOTA_FISCAL_FRETE_SEGURO_NFe").outputs({{"CHE", "S"}, {"MEN", ""}});
    CupomSATC.CupomModelo = QStringLiteral("65");
    QString total;
    int perguntas = 0;
    abrir([&](TFCupomSATC& d) {
        operador.answer(false);
        emit w<Grade>(d, "GItens")->botaoClicado(1, 0, 0);   // No: nothing deleted
        EXPECT_TRUE(db.callsWith("DELETE FROM NOTA_FISCAL_PROD").empty());
        operador.answer(true);
        emit w<Grade>(d, "GItens")->botaoClicado(1, 0, 0);
        perguntas = int(operador.questions().size());
        auto* desconto = w<QLineEdit>(d, "EDesconto");
        desconto->setFocus();
        desconto->selectAll();
        QTest::keyClicks(desconto, "2,50");
        QTest::keyClick(desconto, Qt::Key_Tab);   // leaving the field
        total = w<QLineEdit>(d, "ETotal")->text();
        d.reject();
    });
    EXPECT_EQ(perguntas, 2);
    const auto del = db.callsWith("DELETE FROM NOTA_FISCAL_PROD");
    ASSERT_EQ(del.size(), 1u);
    // In one batch with the note as read before the question: not issued, its sending not begun.
    EXPECT_TRUE(del[0].contains("\nDELETE FROM NOTA_FISCAL_PROD where EMPCODIGO=7 and NF=123 and MODELO='65' and SERIE='1' and TIPLAN='P' and ITEM=2\n"))
        << del[0].sql.toStdString();
    EXPECT_TRUE(del[0].sql.startsWith("IF ") && !del[0].token.isEmpty()) << del[0].sql.toStdString();
    for (const char* condicao : {"WHERE EMPCODIGO=7 AND NF=123 AND MODELO='65' AND SERIE='1' AND NFIMP='S') THROW 50001,",
                                 "WHERE EMPCODIGO=7 AND NF=123 AND MODELO='65' AND SERIE='1' AND NCHAVE IS NULL) THROW 50001,"}) {
        const qsizetype i = del[0].sql.indexOf(QString::fromUtf8(condicao));
        EXPECT_TRUE(i >= 0 && i < del[0].sql.indexOf("DELETE FROM NOTA_FISCAL_PROD")) << condicao;
    }
    EXPECT_EQ(total, "17,50");
    // The discount's leave; the freight field, left when the dialog closes, sends its own.
    std::vector<FakeCall> fs;
    for (const FakeCall& c : db.callsTo("SP_NOTA_FISCAL_FRETE_SEGURO_NFe"))
        if (c.inputs.at("TIP").toString() == "D") fs.push_back(c);
    ASSERT_EQ(fs.size(), 1u);
    EXPECT_EQ(fs[0].connection, "ADOCCupom");
    EXPECT_EQ(fs[0].inputs.at("TIP").toString(), "D");
    EXPECT_EQ(Money::fromVariant(fs[0].inputs.at("VAL")), *Money::parse(u"2.5"));
    EXPECT_EQ(Money::fromVariant(fs[0].inputs.at("PRO")), *Money::parse(u"20"));
    EXPECT_EQ(fs[0].inputs.at("CNF").toInt(), 123);
}

} // namespace

namespace {

// Another workstation moves the note while each edit's question or dialog is
// open: it issues it, begins its sending (the key's code kept, the authority
// not yet answered), or queues it for the emitter program. The edit's batch
// carries the note as the operator saw it and the server refuses it under its
// lock: nothing of it lands, the operator is told why, and an issued note is
// shown as issued.
TEST_F(CupomSATCTela, EdicaoComANotaMovidaEmOutraEstacaoRecusadaPeloServidor)
{
    db.proc("SP_NOTA_FISCAL_PROD_NFe_INC").outputs({{"CHE", "S"}, {"MEN", ""}});
    db.on("select FORMPAGTIPO from FORMA_PAGTO").rows({"FORMPAGTIPO"}, {{"DINHEIRO"}});
    db.on("select FORMPAG from FORMA_PAGTO").rows({"FORMPAG"}, {{1}});
    struct Movimento {
        const char* nome;
        std::function<void()> fazer;   // on the server, as the other workstation leaves it
        QString dito;
        bool emitida;
    };
    const std::vector<Movimento> movimentos{
        {"emitida", [this] { nfImp = QStringLiteral("S"); }, QStringLiteral("Este cupom já foi emitido e não pode ser alterado. Nada foi gravado."),
         true},
        {"envio começado", [this] { nchave = 98765432; },
         QStringLiteral("O envio deste cupom à SEFAZ começou em outra estação: ele não pode ser alterado agora. Nada foi gravado."), false},
        {"na fila do emissor",
         [this] {
             comando = true;
             servidor->tabela("NOTA_FISCAL_COMANDO", {"EMPCODIGO", "MODELO", "CODNF", "TIPEVE", "STATUS"}, {},
                              {{{"EMPCODIGO", 7}, {"MODELO", "65"}, {"CODNF", 123}, {"TIPEVE", "9"}, {"STATUS", "A"}}});
         },
         QStringLiteral("Este cupom está na fila do emissor fiscal e não pode ser alterado. Nada foi gravado."), false},
    };
    const Movimento* movimento = nullptr;
    auto naOutra = [&] {
        movimento->fazer();
        notaModelo();
    };
    operador.onModal("TFPesqProd", [](QDialog&) {
        PesqProd.PesqProdSelecionou = true;
        PesqProd.PesqProdProduto = 321;
        return 1;
    });
    operador.onModal("InputQuantidade", [&](QDialog& d) {
        naOutra();
        static_cast<QInputDialog&>(d).setTextValue("1");
        return int(QDialog::Accepted);
    });
    operador.onModal("TFParcelaNFe", [&](QDialog& p) {
        p.show();
        naOutra();
        w<QComboBox>(p, "CBForma")->setCurrentIndex(0);
        w<QLineEdit>(p, "EValor")->setText("5");
        w<QPushButton>(p, "BBConfirmar")->click();
        return p.result();
    });
    operador.whileAsked(QStringLiteral("Deseja mesmo exc"), naOutra);
    struct Caso {
        const char* nome;
        const char* escrita;   // the edit's write, which must not land
        std::function<void(TFCupomSATC&)> editar;
    };
    const std::vector<Caso> casos{
        {"item excluído", "DELETE FROM NOTA_FISCAL_PROD", [](TFCupomSATC& d) { emit w<Grade>(d, "GItens")->botaoClicado(0, 0, 0); }},
        {"pagamento excluído", "DELETE FROM NOTA_FISCAL_PARCEL", [](TFCupomSATC& d) { emit w<Grade>(d, "GPagamentos")->botaoClicado(0, 0, 0); }},
        {"produto incluído", "SP_NOTA_FISCAL_PROD_NFe_INC", [](TFCupomSATC& d) { emit w<QLabel>(d, "LProdutos")->linkActivated("#"); }},
        {"parcela incluída", "INSERT INTO NOTA_FISCAL_PARCEL", [](TFCupomSATC& d) { emit w<QLabel>(d, "LCondicao")->linkActivated("#"); }},
    };
    for (const Movimento& m : movimentos)
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(m.nome) + " / " + c.nome);
            movimento = &m;
            nfImp = QStringLiteral("N");
            nchave = QVariant();
            comando = false;
            servidor->tabela("NOTA_FISCAL_COMANDO", {"EMPCODIGO", "MODELO", "CODNF", "TIPEVE", "STATUS"});
            db.clearCalls();
            operador.clear();
            Db::PendentesLimpar();
            CupomSATCReiniciar();
            CupomSATC.CupomEmpresa = 7;
            CupomSATC.CupomModelo = QStringLiteral("55");
            CupomSATC.CupomSerie = QStringLiteral("1");
            CupomSATC.CupomCodFat = 88;
            bool imprimir = false, confirmar = true, somenteLeitura = false;
            abrir([&](TFCupomSATC& d) {
                c.editar(d);
                imprimir = w<QPushButton>(d, "BBImprimir")->isVisible();
                confirmar = w<QPushButton>(d, "BBConfirmar")->isVisible();
                somenteLeitura = w<QLineEdit>(d, "EDesconto")->isReadOnly();
                d.reject();
            });
            EXPECT_EQ(db.committed(c.escrita), 0);
            EXPECT_FALSE(db.callsWith(c.escrita).empty());
            EXPECT_EQ(imprimir, m.emitida);
            EXPECT_NE(confirmar, m.emitida);
            EXPECT_EQ(somenteLeitura, m.emitida);
            EXPECT_TRUE(operador.texts().contains(m.dito)) << operador.texts().join('\n').toStdString();
        }
    PesqProdLiberar();
}

} // namespace

namespace {

// A cell posted with its answer lost and its read-back failing leaves the
// line's outcome unknown; F10 settles and tells it before anything of the
// issue is sent. Still unknown, F10 sends nothing and says why.
TEST_F(CupomSATCTela, LinhaDesconhecidaAcertadaEDitaAntesDaEmissao)
{
    struct Caso {
        const char* nome;
        bool conferenciaFalhaDeNovo;   // the read-back F10 makes fails too
        QString dito;
    };
    const QString item = QStringLiteral("a alteração do item");
    const std::vector<Caso> casos{
        {"conferida no F10", false, Db::MensagemAnterior(item, {}, true)},
        {"ainda desconhecida no F10", true, Db::MensagemAindaDesconhecido(item)},
    };
    ServidorModelo servidor(db);
    ProdutoDaNotaModelar(servidor);
    servidor.tabela("NOTA_FISCAL", {"EMPCODIGO", "NF", "MODELO", "SERIE"}, {}, {{{"EMPCODIGO", 7}, {"NF", 123}, {"MODELO", "65"}, {"SERIE", "1"}}});
    const QString quantidade = QStringLiteral("Update NOTA_FISCAL_PROD set NFQUANT="), leitura = kChecagemToken;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Db::PendentesLimpar();
        db.on(quantidade).lost().once();
        db.on(leitura).dropped().once();
        if (c.conferenciaFalhaDeNovo) db.on(leitura).dropped().once();
        QStringList depoisDoF10;
        std::vector<FakeCall> chamadas;
        abrir([&](TFCupomSATC& d) {
            d.activateWindow();
            auto* grade = w<Grade>(d, "GItens");
            grade->tabela()->setFocus();
            grade->tabela()->setCurrentIndex(grade->modelo()->index(0, 3));   // NFQUANT
            QTest::keyClicks(grade->tabela(), "3");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCoreApplication::processEvents();
            ASSERT_TRUE(operador.texts().join('\n').contains(Db::MensagemDesfechoDesconhecido(item))) << operador.texts().join('\n').toStdString();
            operador.clear();
            const size_t antes = db.calls().size();
            QTest::keyClick(w<QLineEdit>(d, "EDocumento"), Qt::Key_F10);
            depoisDoF10 = operador.texts();
            chamadas = db.calls();
            chamadas.erase(chamadas.begin(), chamadas.begin() + std::ptrdiff_t(antes));
            d.reject();
        });
        ASSERT_FALSE(depoisDoF10.isEmpty());
        EXPECT_TRUE(depoisDoF10.first().contains(c.dito)) << depoisDoF10.join('\n').toStdString();
        // The line's outcome check comes before anything of the issue.
        const auto lida = std::find_if(chamadas.begin(), chamadas.end(), [&](const FakeCall& x) { return x.contains(leitura); });
        const auto cabecalho = std::find_if(chamadas.begin(), chamadas.end(), [](const FakeCall& x) { return x.contains("sp_nota_fiscal_final_json"); });
        EXPECT_TRUE(lida < cabecalho);
        if (c.conferenciaFalhaDeNovo) {
            EXPECT_TRUE(cabecalho == chamadas.end());
            EXPECT_TRUE(depoisDoF10.first().contains(QStringLiteral("O cupom não foi emitido"))) << depoisDoF10.join('\n').toStdString();
        }
        EXPECT_EQ(db.committed(quantidade), 1);
    }
}

} // namespace

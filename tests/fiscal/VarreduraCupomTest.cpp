// The coupon's roads swept on the real dialog: an issued coupon's cancellation
// confirmed at the authority's stand-in, and an unissued coupon's item edited;
// each write lost, lost with its read-back failing once, dropped or refused
// in turn, then the coupon opened again and the same move made.
#include "VarreduraCupomApoio.h"

#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"

#include <QApplication>
#include <QTableView>
#include <iostream>

namespace {

// Two issued coupons, each of its receipt and sale: the road's (123,
// receipt 88, sale 501) and the next day's sale's (124, receipt 89, sale
// 502). The server's rows the cancellation road changes, as each of its
// writes changes them on the note it names: the note's mark, its key's
// cancellation protocol, the event kept beside the authorised document, the
// receipt's sales freed.
struct CancelamentoEmitida {
    int nf, recebimento, pedido;
    QString chave, protocolo, arquivo;
    QByteArray autorizado;
};

void cancelamentoServidorModelar(ServidorModelo& s, const std::vector<CancelamentoEmitida>& emitidas)
{
    using T = ServidorModelo::Tabelas;
    std::vector<QVariantMap> notas, chaves, xmls, vendas;
    for (const CancelamentoEmitida& n : emitidas) {
        notas.push_back({{"EMPCODIGO", 7}, {"NF", n.nf}, {"MODELO", "65"}, {"SERIE", "1"}, {"CANCELADA", "N"}, {"CAIREC", n.recebimento}});
        chaves.push_back({{"CODNF", n.nf}, {"PROTOCOCAN", ""}});
        xmls.push_back({{"CODNF", n.nf}, {"TIPDOC", "D"}, {"XMLNFE", n.autorizado}});
        vendas.push_back({{"PEDIDO", n.pedido}, {"CAIREC", n.recebimento}, {"FATSN", "S"}});
    }
    s.tabela("NOTA_FISCAL", notas.front().keys(), {}, notas);
    s.tabela("NOTA_FISCAL_NFe", chaves.front().keys(), {}, chaves);
    s.tabela("NOTA_FISCAL_XML", xmls.front().keys(), {}, xmls);
    s.tabela("SAIDA", vendas.front().keys(), {}, vendas);
    s.tabela("SUPORTE_XML", {"CODNF", "TIPDOC"});
    s.linhas("SELECT XMLNFE FROM NOTA_FISCAL_XML", "NOTA_FISCAL_XML", {"XMLNFE"}, [](const QVariantMap& l, const FakeCall& c) {
        return l.value("TIPDOC").toString() == u"D" && l.value("CODNF").toInt() == cupomNotaNomeada(c);
    });
    auto documento = [](T& t, const QString& tabela, int nf, const QString& tipo) {
        ServidorModelo::Tabela& x = t[tabela];
        if (x.alterar([&](const QVariantMap& l) { return l.value("TIPDOC") == tipo && l.value("CODNF").toInt() == nf; }, {}) == 0)
            x.inserir({{"CODNF", nf}, {"TIPDOC", tipo}});
    };
    // Recomputed from the note's rows at every opening: nothing the road compares changes.
    s.escrita("exec sp_nota_fiscal_totaliza", [](T&, const FakeCall&) {});
    s.escrita("Update NOTA_FISCAL_PROD set NFVALTOT=(NFQUANT*NFVALUN)", [](T&, const FakeCall&) {});
    // The cancellation's one batch.
    s.escrita("Update NOTA_FISCAL_NFe SET PROTOCOCAN=", [documento](T& t, const FakeCall& c) {
        const int nf = cupomNotaNomeada(c);
        const auto daNota = [nf](const QVariantMap& l) { return l.value("NF").toInt() == nf; };
        if (c.contains("CONVERT(XML,")) documento(t, "NOTA_FISCAL_XML", nf, "C");
        t["NOTA_FISCAL"].alterar(daNota, {{"CANCELADA", "S"}});
        QString protocolo;
        for (const QVariant& b : c.binds)
            if (b.toString().size() == 15 && b.toString().toLongLong() > 0) protocolo = b.toString();
        t["NOTA_FISCAL_NFe"].alterar(
            [&](const QVariantMap& l) { return l.value("CODNF").toInt() == nf && !protocolo.isEmpty() && l.value("PROTOCOCAN").toString().isEmpty(); },
            {{"PROTOCOCAN", protocolo}});
        QVariant recebimento;
        for (const QVariantMap& l : t["NOTA_FISCAL"].linhas)
            if (daNota(l)) recebimento = l.value("CAIREC");
        t["SAIDA"].alterar([&](const QVariantMap& l) { return l.value("CAIREC") == recebimento; }, {{"FATSN", "N"}});
    });
    // The maker's support copy of the event.
    s.escrita("Insert Into nota_fiscal_xml(docemp", [documento](T& t, const FakeCall& c) { documento(t, "SUPORTE_XML", cupomNotaNomeada(c), "C"); });
    // The receipt's live note, as an opening that names the receipt (bound last) looks for it.
    s.maximo("select max(NF) NF from NOTA_FISCAL where EMPCODIGO=", "NOTA_FISCAL", "NF", "NF", [](const QVariantMap& l, const FakeCall& c) {
        return l.value("CANCELADA").toString() == u"N" && l.value("CAIREC").toInt() == c.binds.value(c.binds.size() - 1).toInt();
    });
}

struct MundoCancelamento : MundoCupom {
    MundoCancelamento()
    {
        // Issued and authorised at the stand-in; every mark of the issue and its document on the server.
        for (const auto& [nf, recebimento, pedido, codigo] : {std::tuple{123, 88, 501, 24681357}, std::tuple{124, 89, 502, 13572468}}) {
            CancelamentoEmitida n{nf, recebimento, pedido, chaveDoCupom(codigo, nf), {}, {}, {}};
            sefaz.registrarAutorizada(n.chave);
            n.protocolo = sefaz.notas()[n.chave].nProt;
            n.arquivo = CupomArquivoXml(n.chave);
            n.autorizado = (QStringLiteral("<nfeProc versao=\"4.00\"><NFe><infNFe Id=\"NFe%1\"/></NFe><protNFe><infProt><chNFe>%1</chNFe>"
                                           "<nProt>%2</nProt><cStat>100</cStat></infProt></protNFe></nfeProc>")
                                .arg(n.chave, n.protocolo))
                               .toUtf8();
            emitidas.push_back(n);
        }
        const CancelamentoEmitida& primeira = emitidas.front();
        emitidaCom(primeira.chave);
        nfeArquivo = primeira.arquivo;
        xmlGuardado = primeira.autorizado;
        cancelamentoServidorModelar(*modelo, emitidas);
        // The note's reads answer the note they name, as the server holds it.
        FakeDatabase& d = CupomAutoridadeTela::db;
        d.on("select CANCELADA,ARQXML,CHAVE").reply([this](const FakeCall& c) {
            FakeAnswer a;
            a.columns = QStringList{"CANCELADA", "ARQXML", "CHAVE"};
            if (const CancelamentoEmitida* n = nomeada(c)) a.rows.push_back({cancelada(c), n->arquivo, QStringLiteral("NFe") + n->chave});
            return a;
        });
        d.on("from NOTA_FISCAL N left join NOTA_FISCAL_NFe").reply([this](const FakeCall& c) {
            FakeAnswer a;
            a.columns = QStringList{"NFIMP", "CANCELADA", "NCHAVE", "DATFAT", "NFDATA", "CHAVE", "PROTOCOLO", "ARQXML", "XMLNFE", "COMANDO", "VENDAS"};
            const CancelamentoEmitida* n = nomeada(c);
            if (!n) return a;
            const ServidorModelo::Tabelas t = modelo->estado();
            bool abertas = false;
            for (const QVariantMap& l : t.at("SAIDA").linhas) abertas = abertas || (l.value("CAIREC").toInt() == n->recebimento && l.value("FATSN") != "S");
            a.rows.push_back({"S", cancelada(c), QVariant(), QVariant(), QVariant(), QStringLiteral("NFe") + n->chave, n->protocolo, n->arquivo,
                              n->autorizado, "N", abertas ? "S" : "N"});
            return a;
        });
        d.on("select N.CANCELADA,E.PROTOCOCAN").reply([this](const FakeCall& c) {
            FakeAnswer a;
            a.columns = QStringList{"CANCELADA", "PROTOCOCAN"};
            const ServidorModelo::Tabelas t = modelo->estado();
            for (const QVariantMap& l : t.at("NOTA_FISCAL_NFe").linhas)
                if (l.value("CODNF").toInt() == cupomNotaNomeada(c)) a.rows.push_back({cancelada(c), l.value("PROTOCOCAN")});
            return a;
        });
        d.on("select N.NFIMP as EMITIDA").reply([this](const FakeCall& c) {
            FakeAnswer a;
            a.columns = QStringList{"EMITIDA", "CHAVE", "ARQXML", "RECIBO", "TIPENV", "PROTOCOLO"};
            if (const CancelamentoEmitida* n = nomeada(c))
                a.rows.push_back({"S", QStringLiteral("NFe") + n->chave, n->arquivo, QVariant(), QVariant(), n->protocolo});
            return a;
        });
        cancelamentoConfirmar(QStringLiteral("Cupom emitido para o cliente errado"));
    }

    // The issued note a statement names (none: null).
    const CancelamentoEmitida* nomeada(const FakeCall& c) const
    {
        for (const CancelamentoEmitida& n : emitidas)
            if (n.nf == cupomNotaNomeada(c)) return &n;
        return nullptr;
    }
    // Its CANCELADA as the server holds it.
    QVariant cancelada(const FakeCall& c) const
    {
        const ServidorModelo::Tabelas t = modelo->estado();
        for (const QVariantMap& l : t.at("NOTA_FISCAL").linhas)
            if (l.value("NF").toInt() == cupomNotaNomeada(c)) return l.value("CANCELADA");
        return {};
    }
    std::vector<CancelamentoEmitida> emitidas;

    // "Cancelar" (Yes) while it is offered; no print. By their words: a
    // stopped program leaves no answer of its own to the next one.
    void percorrer() override
    {
        ScriptedResponder& op = CupomAutoridadeTela::operador;
        op.answerTo(QStringLiteral("Deseja Excluir"), true);
        op.answerTo(QStringLiteral("Deseja Imprimir"), false);
        cupomAbrir(op, [](TFCupomSATC& d) {
            if (!w<QPushButton>(d, "BBCancelar")->isVisible()) return;
            w<QPushButton>(d, "BBCancelar")->click();
        });
    }
};

TEST(VarreduraCupom, OCancelamentoTerminaComoAEstradaRetaOuOOperadorSabe)
{
    Varredura v{QStringLiteral("cancelamento do cupom"), [] { return std::make_unique<MundoCancelamento>(); }};
    // A failure of the maker's support copy is logged, never the operator's concern.
    v.rascunho(QStringLiteral("SUPORTE_XML"), [](const QVariantMap&) { return true; });
    // The opening that could not read the note closes and says so: nothing of the road was done.
    v.avisoAceito(QStringLiteral("A janela foi fechada"));
    v.reinicio(QStringLiteral("cupom aberto de novo, Cancelar"), [](Varredura::Execucao& e) {
        static_cast<MundoCupom&>(e).reiniciar();
        e.percorrer();
    });
    const Varredura::Relatorio r = v.rodar();
    EXPECT_GE(r.escritas, 2) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela() << "escritas: " << r.escritasVistas.join(" / ").toStdString();
    std::cout << "varredura do cancelamento do cupom: " << r.escritas << " escritas, " << r.execucoes << " execuções, " << r.quebras.size()
              << " quebras\n";
}

// The cancellation stopped between its writes: at the next opening the
// cancellation the note owes is asked of the authority and stored, or
// "Cancelar" again (while offered) finishes it; the authority cancels once.
TEST(VarreduraCupom, OCancelamentoParadoEntreDuasEscritasTerminaNaAberturaSeguinte)
{
    Varredura v{QStringLiteral("cancelamento do cupom, programa parado"), [] { return std::make_unique<MundoCancelamento>(); }};
    v.rascunho(QStringLiteral("SUPORTE_XML"), [](const QVariantMap&) { return true; });
    v.avisoAceito(QStringLiteral("A janela foi fechada"));
    cupomParadaVarrer(v, "cancelamento do cupom", QStringLiteral("Cancelar de novo"), [](Varredura::Execucao& e) { e.percorrer(); }, 2,
                      {QStringLiteral("o cupom de outra venda no dia seguinte, Cancelar"), [](Varredura::Execucao& e) { e.percorrer(); },
                       [](MundoCupom& m) -> QString {
                           // The next day's coupon cancelled with the authority's protocol, its sale freed.
                           const ServidorModelo::Tabelas t = m.modelo->estado();
                           QStringList feito;
                           for (const QVariantMap& l : t.at("NOTA_FISCAL").linhas)
                               if (l.value("NF").toInt() == 124) feito << "CANCELADA=" + l.value("CANCELADA").toString();
                           for (const QVariantMap& l : t.at("NOTA_FISCAL_NFe").linhas)
                               if (l.value("CODNF").toInt() == 124) feito << (l.value("PROTOCOCAN").toString().isEmpty() ? "sem protocolo" : "com protocolo");
                           for (const QVariantMap& l : t.at("SAIDA").linhas)
                               if (l.value("PEDIDO").toInt() == 502) feito << "FATSN=" + l.value("FATSN").toString();
                           if (feito == QStringList{"CANCELADA=S", "com protocolo", "FATSN=N"}) return {};
                           return feito.join(QStringLiteral(", "));
                       }});
}

// An unissued coupon's items and payments edited in their grids: the rows the
// posts and deletions change; the recomputations as nothing compared.
// Two unissued coupons, each of its receipt: the road's (123, receipt 88)
// and the next day's sale's (124, receipt 89), each with two items and one
// payment. The grids read the rows of the note they name.
struct MundoEdicao : MundoCupom {
    MundoEdicao()
    {
        using T = ServidorModelo::Tabelas;
        std::vector<QVariantMap> notas, itens, parcelas;
        for (const auto& [nf, recebimento] : {std::pair{123, 88}, std::pair{124, 89}}) {
            const QVariantMap nota{{"EMPCODIGO", 7}, {"NF", nf}, {"MODELO", "65"}, {"SERIE", "1"}};
            QVariantMap cab = nota, item = nota, parcela = nota;
            cab.insert({{"CANCELADA", "N"}, {"CAIREC", recebimento}});
            item.insert({{"TIPLAN", "P"}, {"ITEM", 1}, {"DESCRI", "PARAFUSO"}, {"NFVALTOT", "10.00"}});
            QVariantMap segundo = item;
            segundo.insert("ITEM", 2);
            parcela.insert({{"PARCEL", 1}, {"NFVAL", "20.00"}});
            notas.push_back(cab);
            itens.insert(itens.end(), {item, segundo});
            parcelas.push_back(parcela);
        }
        modelo->tabela("NOTA_FISCAL", notas.front().keys(), {}, notas);
        modelo->tabela("NOTA_FISCAL_PROD", itens.front().keys(), {}, itens);
        modelo->tabela("NOTA_FISCAL_PARCEL", parcelas.front().keys(), {}, parcelas);
        // A row of the note the statement names.
        const auto daNota = [](const FakeCall& c) {
            return [nf = cupomNotaNomeada(c)](const QVariantMap& l) { return l.value("NF").toInt() == nf; };
        };
        modelo->escrita("Update NOTA_FISCAL_PROD set DESCRI", [daNota](T& t, const FakeCall& c) {
            t["NOTA_FISCAL_PROD"].alterar([&, nota = daNota(c)](const QVariantMap& l) { return nota(l) && l.value("ITEM") == c.binds.value(2); },
                                          {{"DESCRI", c.binds.value(0)}, {"NFVALTOT", c.binds.value(1)}});
        });
        modelo->escrita("Update NOTA_FISCAL_PARCEL set NFVAL", [daNota](T& t, const FakeCall& c) {
            t["NOTA_FISCAL_PARCEL"].alterar([&, nota = daNota(c)](const QVariantMap& l) { return nota(l) && l.value("PARCEL") == c.binds.value(1); },
                                            {{"NFVAL", c.binds.value(0)}});
        });
        // The deletions name their row's number in the statement.
        auto numero = [](const FakeCall& c, const char* coluna) {
            return QRegularExpression(QLatin1String(coluna) + QStringLiteral("=(\\d+)")).match(c.sql).captured(1).toLongLong();
        };
        modelo->escrita("DELETE FROM NOTA_FISCAL_PROD", [numero, daNota](T& t, const FakeCall& c) {
            t["NOTA_FISCAL_PROD"].excluir([&, nota = daNota(c)](const QVariantMap& l) { return nota(l) && l.value("ITEM").toLongLong() == numero(c, "ITEM"); });
        });
        modelo->escrita("DELETE FROM NOTA_FISCAL_PARCEL", [numero, daNota](T& t, const FakeCall& c) {
            t["NOTA_FISCAL_PARCEL"].excluir(
                [&, nota = daNota(c)](const QVariantMap& l) { return nota(l) && l.value("PARCEL").toLongLong() == numero(c, "PARCEL"); });
        });
        modelo->escrita("exec sp_nota_fiscal_totaliza", [](T&, const FakeCall&) {});
        modelo->escrita("Update NOTA_FISCAL_PROD set NFVALTOT=(NFQUANT*NFVALUN)", [](T&, const FakeCall&) {});
        // The receipt's live note, as an opening that names the receipt (bound last) looks for it.
        modelo->maximo("select max(NF) NF from NOTA_FISCAL where EMPCODIGO=", "NOTA_FISCAL", "NF", "NF", [](const QVariantMap& l, const FakeCall& c) {
            return l.value("CANCELADA").toString() == u"N" && l.value("CAIREC").toInt() == c.binds.value(c.binds.size() - 1).toInt();
        });
        // The grids' reads: the rows of the note they name, as the server holds them.
        CupomAutoridadeTela::db.on("from NOTA_FISCAL_PROD").reply([this, daNota](const FakeCall& c) {
            FakeAnswer a;
            a.columns = kItens;
            const auto nota = daNota(c);
            const ServidorModelo::Tabelas t = modelo->estado();
            for (const QVariantMap& l : t.at("NOTA_FISCAL_PROD").linhas)
                if (nota(l))
                    a.rows.push_back({l.value("ITEM"), "7891000100103", l.value("DESCRI"), "2.0000", "5.0000", "0.00", "0.00", l.value("NFVALTOT"),
                                      "73181500", "5102", "102"});
            return a;
        });
        CupomAutoridadeTela::db.on("From NOTA_FISCAL_PARCEL,FORMA_PAGTO").reply([this, daNota](const FakeCall& c) {
            FakeAnswer a;
            a.columns = kPagamentos;
            const auto nota = daNota(c);
            const ServidorModelo::Tabelas t = modelo->estado();
            for (const QVariantMap& l : t.at("NOTA_FISCAL_PARCEL").linhas)
                if (nota(l)) a.rows.push_back({7, l.value("NF"), "65", "1", l.value("PARCEL"), l.value("NFVAL"), "1", 1, "DINHEIRO", "A"});
            return a;
        });
    }

    // The first item's description and the payment's value typed; the
    // payment and the second item deleted (Yes); "Atualizar".
    void percorrer() override
    {
        ScriptedResponder& op = CupomAutoridadeTela::operador;
        cupomAbrir(op, [&op](TFCupomSATC& d) {
            auto digitar = [](Grade* grade, int coluna, const QString& texto) {
                grade->tabela()->setFocus();
                grade->tabela()->setCurrentIndex(grade->modelo()->index(0, coluna));
                // The first key opens the cell's editor; the rest go to it.
                QTest::keyClicks(grade->tabela(), texto.left(1));
                QTest::keyClicks(QApplication::focusWidget(), texto.mid(1));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                QCoreApplication::processEvents();
            };
            digitar(w<Grade>(d, "GItens"), 2, QStringLiteral("PARAFUSO ZINCADO"));
            digitar(w<Grade>(d, "GPagamentos"), 0, QStringLiteral("12,5"));
            op.answer(true);
            emit w<Grade>(d, "GPagamentos")->botaoClicado(0, 0, 0);
            op.answer(true);
            emit w<Grade>(d, "GItens")->botaoClicado(1, 0, 0);
            w<QPushButton>(d, "BBAtualizar")->setFocus();
            w<QPushButton>(d, "BBAtualizar")->click();
        });
    }
};

TEST(VarreduraCupom, AEdicaoDoItemTerminaComoAEstradaRetaOuOOperadorSabe)
{
    Varredura v{QStringLiteral("item do cupom"), [] { return std::make_unique<MundoEdicao>(); }};
    v.avisoAceito(QStringLiteral("A janela foi fechada"));
    v.reinicio(QStringLiteral("cupom aberto de novo, a descrição digitada de novo"), [](Varredura::Execucao& e) {
        static_cast<MundoCupom&>(e).reiniciar();
        e.percorrer();
    });
    const Varredura::Relatorio r = v.rodar();
    EXPECT_GE(r.escritas, 2) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela() << "escritas: " << r.escritasVistas.join(" / ").toStdString();
    std::cout << "varredura do item do cupom: " << r.escritas << " escritas, " << r.execucoes << " execuções, " << r.quebras.size()
              << " quebras\n";
}

// The grids' edits stopped between their writes: the coupon opened again
// shows the rows as the server holds them, and the operator types the
// description again; the next day another sale's coupon is edited the same
// way. Split in two parts (the first four writes; the rest).
void edicaoParadaVarrer(int primeira, int fim)
{
    Varredura v{QStringLiteral("item do cupom, programa parado"), [] { return std::make_unique<MundoEdicao>(); }};
    v.avisoAceito(QStringLiteral("A janela foi fechada"));
    v.trecho(primeira, fim);
    cupomParadaVarrer(v, "item do cupom", QStringLiteral("a descrição digitada de novo"), [](Varredura::Execucao& e) { e.percorrer(); }, 2,
                      {QStringLiteral("o cupom de outra venda no dia seguinte, as mesmas edições"), [](Varredura::Execucao& e) { e.percorrer(); },
                       [](MundoCupom& m) -> QString {
                           // The next day's coupon: its first item described anew, its payment and second item gone.
                           const ServidorModelo::Tabelas t = m.modelo->estado();
                           QStringList itens, parcelas;
                           for (const QVariantMap& l : t.at("NOTA_FISCAL_PROD").linhas)
                               if (l.value("NF").toInt() == 124) itens << l.value("ITEM").toString() + " " + l.value("DESCRI").toString();
                           for (const QVariantMap& l : t.at("NOTA_FISCAL_PARCEL").linhas)
                               if (l.value("NF").toInt() == 124) parcelas << l.value("PARCEL").toString();
                           if (itens == QStringList{"1 PARAFUSO ZINCADO"} && parcelas.isEmpty()) return {};
                           return QStringLiteral("itens [%1], parcelas [%2]").arg(itens.join(QStringLiteral(", ")), parcelas.join(QStringLiteral(", ")));
                       }});
}
TEST(VarreduraCupom, AEdicaoParadaEntreDuasEscritasTerminaNaAberturaSeguinte) { edicaoParadaVarrer(0, 4); }
TEST(VarreduraCupom, AEdicaoParadaDaQuintaEscritaEmDianteTerminaNaAberturaSeguinte) { edicaoParadaVarrer(4, -1); }

// Another workstation issues the note while the road's questions are open
// (before each deletion's write), or after any of their outcomes: nothing of
// the edits lands on the issued note, and the operator is told.
// The edit road with the note's flag on the server model: the dialog reads
// the note's state from it, so another workstation's issue shows there.
struct MundoEdicaoComNota : MundoEdicao {
    MundoEdicaoComNota()
    {
        modelo->tabela("NOTA_FISCAL", {"EMPCODIGO", "NF", "MODELO", "SERIE", "NFIMP"}, {},
                       {{{"EMPCODIGO", 7}, {"NF", 123}, {"MODELO", "65"}, {"SERIE", "1"}, {"NFIMP", "N"}}});
        // Before each statement the dialog's reads of the note follow the model.
        FakeDatabaseVerificar(CupomAutoridadeTela::db, [this](const FakeCall&) {
            if (!modelo) return QString();
            const auto linhas = modelo->estado().at("NOTA_FISCAL").linhas;
            if (!linhas.empty()) nfImp = linhas.front().value("NFIMP").toString();
            return QString();
        });
    }
};

TEST(VarreduraCupom, AEdicaoNuncaGravaNaNotaEmitidaEmOutraEstacao)
{
    Varredura v{QStringLiteral("item do cupom, nota emitida em outra estação"), [] { return std::make_unique<MundoEdicaoComNota>(); }};
    v.avisoAceito(QStringLiteral("A janela foi fechada"));
    v.avisoAceito(QStringLiteral("já foi emitido"));
    v.reinicio(QStringLiteral("cupom aberto de novo, a descrição digitada de novo"), [](Varredura::Execucao& e) {
        static_cast<MundoCupom&>(e).reiniciar();
        e.percorrer();
    });
    v.outraEstacao(
        QStringLiteral("nota emitida em outra estação"),
        [](ServidorModelo::Tabelas& t, const FakeCall&) { t["NOTA_FISCAL"].alterar([](const QVariantMap&) { return true; }, {{"NFIMP", "S"}}); },
        [](Varredura::Execucao& e, int antes) -> QString {
            // The road's writes counted as the model counts them, sent or not.
            int escrita = 0;
            for (const auto& [c, mantida] : e.db().callsHeld()) {
                if (!e.servidor().escreve(c)) continue;
                const bool depois = escrita++ >= antes;
                if (!mantida || !depois || c.contains("sp_nota_fiscal_totaliza")) continue;
                return QStringLiteral("gravou na nota emitida: ") + c.sql.simplified().left(70);
            }
            return {};
        });
    // The questions come before the deletions: those are the writes swept.
    v.escritasCom(QStringLiteral("DELETE FROM NOTA_FISCAL"));
    v.soComOutraEstacao();
    const Varredura::Relatorio r = v.rodar();
    EXPECT_EQ(r.varridas, 2) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela() << "escritas: " << r.escritasVistas.join(" / ").toStdString();
    std::cout << "varredura do item do cupom com outra estação: " << r.escritas << " escritas, " << r.execucoes << " execuções, "
              << r.quebras.size() << " quebras\n";
}

} // namespace

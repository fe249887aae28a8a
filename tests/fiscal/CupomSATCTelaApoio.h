#pragma once
// The coupon dialog opened as the cash receipt's start opens it, against the
// fake database: the note, its items, payments, criticisms and sales as rules
// a test changes through the fixture's members.
#include "core/Sessao.h"
#include "platform/db/Pendencia.h"
#include "core/UDM1.h"
#include "fiscal/UCupomNFCe.h"
#include "fiscal/UCupomSATC.h"
#include "fiscal/UDMS1.h"
#include "platform/paths/Paths.h"
#include "tests/support/ConexaoVerificada.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/ServidorModelo.h"

#include <QDialog>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QStringList kItens{"ITEM", "CODBARRA", "DESCRI", "NFQUANT", "NFVALUN", "NFVALDESC", "FRETE", "NFVALTOT", "NCM", "CFOP", "STICMS"};
const QStringList kPagamentos{"EMPCODIGO", "NF", "MODELO", "SERIE", "PARCEL", "NFVAL", "CODECF", "FROMPAG", "FORMPAGTIPO", "TITINT"};

// The note's header as the server's procedure stores it from the JSON sent,
// and the consumer's document written over it, on the note the statement names.
inline void cabecalhoModelar(ServidorModelo& s)
{
    s.escrita("exec sp_nota_fiscal_final_json", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        QString texto = c.sql.section(QStringLiteral("sp_nota_fiscal_final_json '"), 1);
        texto = texto.left(texto.lastIndexOf(QLatin1Char('\''))).replace(QStringLiteral("''"), QStringLiteral("'"));
        const QJsonObject j = QJsonDocument::fromJson(texto.toUtf8()).object();
        t["NOTA_FISCAL"].alterar(
            [&](const QVariantMap& l) { return l.value("NF").toInt() == j.value("nfe").toInt() && l.value("EMPCODIGO").toInt() == j.value("empcod").toInt(); },
            {{"NFNOME", j.value("clinom").toString()}, {"NFCNPJCPF", j.value("clidoc").toString()}, {"NFVALTOTAL", j.value("valtot").toVariant()},
             {"USUCOD", j.value("usucod").toInt()}});
    });
    s.escrita("Update NOTA_FISCAL SET NFCNPJCPF", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        static const QRegularExpression nota(QStringLiteral(R"(WHERE EMPCODIGO=(\d+) AND NF=(\d+))"));
        const auto m = nota.match(c.sql);
        t["NOTA_FISCAL"].alterar(
            [&](const QVariantMap& l) { return l.value("EMPCODIGO").toString() == m.captured(1) && l.value("NF").toString() == m.captured(2); },
            {{"NFCNPJCPF", c.binds.value(0)}});
    });
}

class CupomSATCTela : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An unknown outcome an earlier test left belongs to no note of this one.
        Db::PendentesLimpar();
        SessaoReiniciar();
        CupomSATCReiniciar();
        CupomNFCeReiniciar();
        DMS1ValoresReiniciar();
        CupomEmissorEsquecer();
        DM1 = &dm;
        DMS1 = &s1;
        // The maker's support database over a link whose certificate is checked.
        s1.ADOCSuporte.definirDestino(ConexaoVerificadaTeste(QStringLiteral("balcao-suporte")));
        Sessao.UsuarioCodigo = 4;
        Paths::definirPastaPrograma(pasta.path());
        Paths::definirRaizWindows(pasta.filePath(QStringLiteral("raiz")));
        CupomSATC.CupomEmpresa = 7;
        CupomSATC.CupomModelo = QStringLiteral("55");
        CupomSATC.CupomSerie = QStringLiteral("1");
        CupomSATC.CupomCodFat = 88;

        marcasModelar();
        db.proc("SP_NOTA_FISCAL_GERAR_NFe").outputs({{"CNF", 123}, {"CHE", "S"}, {"MEN", ""}});
        db.on("left join EMPRESA_SAT").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"CANCELADA", "EMAIL", "NFIMP", "NFNOME", "CLIECODIGO", "NFCNPJCPF", "PREVIE", "USUCOD"};
            a.rows.push_back({cancelada, "maria@exemplo.com.br", nfImp, "MARIA D'ÁVILA", cliente, documento, previsualizar, QVariant()});
            return a;
        });
        db.on("exec sp_nota_fiscal_totaliza").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"desco", "prod", "total", "frete", "CANCELADA", "EMAIL", "NFIMP", "NFNOME", "CLIECODIGO"};
            a.rows.push_back({"0.00", "20.00", total, "0.00", cancelada, "maria@exemplo.com.br", nfImp, "MARIA D'ÁVILA", cliente});
            return a;
        });
        db.on("from NOTA_FISCAL_PROD").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = kItens;
            for (int i = 1; i <= itens; ++i)
                a.rows.push_back({i, "7891000100103", "PARAFUSO", "2.0000", "5.0000", "0.00", "0.00", "10.00", "73181500", "5102", "102"});
            return a;
        });
        db.on("From NOTA_FISCAL_PARCEL,FORMA_PAGTO").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = kPagamentos;
            int n = 0;
            for (const QString& v : pagamentos) a.rows.push_back({7, 123, "65", "1", ++n, v, "1", 1, "DINHEIRO", "A"});
            return a;
        });
        db.on("FROM NOTA_FISCAL_CRITICA").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"DESCRICAO", "TCRFOC", "TCRTIP", "LOCCOD", "TIPCRI"};
            for (const QString& c : criticas) a.rows.push_back({c, "", "E", 0, 1});
            return a;
        });
        db.on("FROM PARAM_SISTEM WHERE EMP=").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"ABILIT"};
            if (!chave197.isNull()) a.rows.push_back({chave197});
            return a;
        });
        // The note as the server holds it now: the marks an issue, a removal
        // or a cancellation committed count over the values of the opening.
        db.on("from NOTA_FISCAL N left join NOTA_FISCAL_NFe").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"NFIMP", "CANCELADA", "NCHAVE", "DATFAT", "NFDATA", "CHAVE", "PROTOCOLO", "ARQXML", "XMLNFE", "COMANDO", "VENDAS"};
            if (db.committed("DELETE FROM NOTA_FISCAL WHERE") > 0) return a;
            QVariant xml = xmlGuardado;
            const QString guardado = QStringLiteral("TIPDOC,XMLNFE,XMLSN)Values(@EMP,@COD,@MOD,@SER,'D'");
            // The calls are a copy: kept alive for the loop, not a temporary's member.
            if (const auto gravadas = db.callsWith(guardado); db.committed(guardado) > 0 && !gravadas.empty())
                for (const QVariant& b : gravadas.back().binds)
                    if (b.typeId() == QMetaType::QByteArray) xml = b;
            const bool impressa = notaModelo().at("NOTA_FISCAL").linhas.front().value("NFIMP").toString() == u"S";
            const QVariant codigo = nchaveAgora();
            const LinhaNFe e = linhaNFe();
            a.rows.push_back({impressa ? QStringLiteral("S") : nfImp, canceladaAgora(), codigo, datfat, QVariant(), e.chave, e.protocolo, e.arquivo,
                              xml, comando || db.committed("INSERT INTO  NOTA_FISCAL_COMANDO") > 0 ? QStringLiteral("S") : QStringLiteral("N"),
                              vendasFaturadas() ? QStringLiteral("N") : QStringLiteral("S")});
            return a;
        });
        // The key's code kept just before the first sending: only a note
        // without one takes it; the batch answers its count and the code the
        // note holds.
        db.on("SELECT @N AS N,NCHAVE").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"N", "NCHAVE"};
            const QVariant antes = nchaveAgora(true), agora = nchaveAgora();
            a.rows.push_back({antes.isNull() && !agora.isNull() ? 1 : 0, agora});
            return a;
        });
        // The read-backs of the note's marks and of its cancellation, from what the server holds.
        db.on("select N.NFIMP as EMITIDA").reply([this](const FakeCall&) { return marcasLidas(); });
        db.on("select N.CANCELADA,E.PROTOCOCAN").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"CANCELADA", "PROTOCOCAN"};
            QVariant protocolo;
            for (const FakeCall& c : db.callsWith("SET PROTOCOCAN=?"))
                if (db.committed("SET PROTOCOCAN=?") > 0)
                    for (const QVariant& b : c.binds)
                        if (b.toString().size() == 15 && b.toString().toLongLong() > 0) protocolo = b;
            a.rows.push_back({canceladaAgora(), protocolo});
            return a;
        });
        db.on("From SAIDA S").rows({"PEDIDO", "SAIDATA", "TIPSAIDNOME", "SAIDVALPROD", "TOTSERV", "VALFRETCOB", "MAQCOD", "TOTAL", "CLIENTE"},
                                   {{501, "2026-03-09", "VENDA", "20.00", "0.00", "0.00", 1, "20.00", "MARIA D'ÁVILA"}});
    }
    void TearDown() override
    {
        DM1 = nullptr;
        DMS1 = nullptr;
        Paths::definirPastaPrograma({});
        Paths::definirRaizWindows({});
    }
    // Opens the dialog as the cash receipt's start does and lets f act on it.
    void abrir(const std::function<void(TFCupomSATC&)>& f)
    {
        operador.onModal("TFCupomSATC", [&](QDialog& d) {
            d.show();
            QTest::qWait(5);
            abertura = db.calls();
            aberturaMensagens = operador.texts();
            aberturaPerguntas = operador.questions();
            operador.clear();
            db.clearCalls();
            if (d.isVisible()) f(static_cast<TFCupomSATC&>(d));
            return d.result();
        });
        TFCupomSATC dialogo;
        ui::ModalExecutar(dialogo);
    }
    // The key's row (NOTA_FISCAL_NFe) as the server holds it: the one of the
    // fixture, or what the last committed write of it set.
    struct LinhaNFe {
        QVariant chave, protocolo, arquivo, recibo, tipEnv;
    };
    LinhaNFe linhaNFe() const
    {
        const ServidorModelo::Tabelas t = notaModelo();
        const auto& linhas = t.at("NOTA_FISCAL_NFe").linhas;
        if (linhas.empty()) return {};
        const QVariantMap& l = linhas.front();
        return LinhaNFe{l.value("CHAVE"), l.value("PROTOCOLO"), l.value("ARQXML"), l.value("RECIBO"), l.value("TIPENV")};
    }
    // The note's flag and its key's row on the server model: the fixture's
    // (a key's row belongs to a note issued before the test), changed by every
    // marks batch the server holds.
    ServidorModelo::Tabelas notaModelo() const
    {
        const QVariantMap nota{{"EMPCODIGO", CupomSATC.CupomEmpresa}, {"NF", CupomSATC.CupomNotaCodigo}, {"MODELO", CupomSATC.CupomModelo.trimmed()},
                               {"SERIE", CupomSATC.CupomSerie.trimmed()}};
        QVariantMap cab = nota;
        cab.insert("NFIMP", nfImp);
        cab.insert("NCHAVE", nchaveAgora());
        // The header as the opening and the totals read it.
        cab.insert({{"NFNOME", "MARIA D'ÁVILA"}, {"NFCNPJCPF", documento}, {"NFVALTOTAL", total}, {"USUCOD", QVariant()}});
        servidor->tabela("NOTA_FISCAL", cab.keys(), {}, {cab});
        std::vector<QVariantMap> nfe;
        if (nfImp == QLatin1String("S") && !nfeChave.isEmpty())
            nfe.push_back({{"EMPCODIGO", nota["EMPCODIGO"]}, {"CODNF", nota["NF"]}, {"MODELO", nota["MODELO"]}, {"SERIE", nota["SERIE"]},
                           {"CHAVE", nfeChave}, {"PROTOCOLO", nfeProtocolo}, {"ARQXML", nfeArquivo}, {"RECIBO", nfeRecibo}, {"TIPENV", nfeTipEnv}});
        servidor->tabela("NOTA_FISCAL_NFe", {"EMPCODIGO", "CODNF", "MODELO", "SERIE", "CHAVE", "PROTOCOLO", "ARQXML", "RECIBO", "TIPENV"}, {},
                         nfe);
        return servidor->estado();
    }
    // The marks batch: the note issued, its key's row added whole, or of one
    // that exists the key and protocol (a completion) or every column (the
    // issue). The rebuild of a note sets its key's row's key, file and, when
    // the authority gave one, protocol.
    void marcasModelar()
    {
        cabecalhoModelar(*servidor);
        servidor->escrita("Insert Into NOTA_FISCAL_NFe(EMPCODIGO,CODNF,MODELO,SERIE,CHAVE,ARQXML,ARQPDF", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            QVariantMap linha;
            for (const QVariant& b : c.binds) {
                const QString v = b.toString();
                if (v.startsWith(QLatin1String("NFe")) && v.size() == 47) linha["CHAVE"] = v;
                else if (v.endsWith(QLatin1String("-nfe.xml"))) linha["ARQXML"] = v;
                else if (v.size() == 15 && v.toLongLong() > 0) linha["PROTOCOLO"] = v;
            }
            ServidorModelo::Tabela& e = t["NOTA_FISCAL_NFe"];
            if (e.linhas.empty()) e.inserir(linha);
            else e.alterar([](const QVariantMap&) { return true; }, linha);
        });
        servidor->escrita("update NOTA_FISCAL set NFIMP='S',", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            t["NOTA_FISCAL"].alterar([](const QVariantMap&) { return true; }, {{"NFIMP", "S"}});
            // Bound as EMP,NF,MOD,SER (the flag), then the key's row: CHAVE,ARQ,REC,TIP,PROT.
            const auto k = std::find_if(c.binds.cbegin(), c.binds.cend(), [](const QVariant& b) {
                return b.toString().startsWith(QLatin1String("NFe")) && b.toString().size() == 47;
            });
            if (c.binds.cend() - k < 5) return;
            const QVariantMap linha{{"CHAVE", *k}, {"ARQXML", *(k + 1)}, {"RECIBO", *(k + 2)}, {"TIPENV", *(k + 3)}, {"PROTOCOLO", *(k + 4)}};
            ServidorModelo::Tabela& e = t["NOTA_FISCAL_NFe"];
            const bool completar = c.contains("set CHAVE=:CHAVE,PROTOCOLO=:PROT") || c.contains("set CHAVE=?,PROTOCOLO=?");
            if (e.linhas.empty()) e.inserir(linha);
            else if (completar) e.alterar([](const QVariantMap&) { return true; }, {{"CHAVE", linha["CHAVE"]}, {"PROTOCOLO", linha["PROTOCOLO"]}});
            else e.alterar([](const QVariantMap&) { return true; }, linha);
        });
    }
    // NCHAVE as the server holds it: the fixture's, then each committed write
    // in turn (one that sets it only where there is none leaves another's);
    // `semAUltima` leaves out the latest write, as the row stood before it.
    QVariant nchaveAgora(bool semAUltima = false) const
    {
        QVariant codigo = nchave;
        std::vector<FakeCall> escritas;
        for (const FakeCall& c : db.held())
            if (c.contains("SET NCHAVE=")) escritas.push_back(c);
        if (semAUltima && !escritas.empty()) escritas.pop_back();
        for (const FakeCall& c : escritas)
            if (!c.contains("NCHAVE IS NULL") || codigo.isNull()) codigo = c.binds.value(0);
        return codigo;
    }
    // The read-back of the note's marks: NFIMP and the key's row as the server holds them.
    FakeAnswer marcasLidas() const
    {
        FakeAnswer a;
        a.columns = QStringList{"EMITIDA", "CHAVE", "ARQXML", "RECIBO", "TIPENV", "PROTOCOLO"};
        const ServidorModelo::Tabelas t = notaModelo();
        const LinhaNFe e = linhaNFe();
        a.rows.push_back({t.at("NOTA_FISCAL").linhas.front().value("NFIMP"), e.chave, e.arquivo, e.recibo, e.tipEnv, e.protocolo});
        return a;
    }
    // CANCELADA as the server holds it.
    QString canceladaAgora() const
    {
        if (db.committed("SET CANCELADA='S'") > 0) return QStringLiteral("S");
        // The cancellation batch binds the mark it sets.
        for (const FakeCall& c : db.callsWith("SET CANCELADA=?"))
            if (db.committed("SET CANCELADA=?") > 0)
                for (const QVariant& b : c.binds)
                    if (b.toString() == QLatin1String("S") || b.toString() == QLatin1String("I")) return b.toString();
        return cancelada;
    }
    // The receipt's sales invoiced: a note issued before the test has them
    // invoiced; otherwise as the committed batches left them.
    bool vendasFaturadas() const
    {
        if (db.committed("SET CANCELADA=?") > 0) return false;
        return (nfImp == QLatin1String("S") && !vendasAbertas) || vendasFaturadas_ || db.committed("UPDATE SAIDA SET FATSN='S'") > 0;
    }
    // The note's item as the NFC-e needs it.
    void itensDoCupom(const QString& descricao = QStringLiteral("PARAFUSO D'ÁVILA"), const QString& ncm = QStringLiteral("73181500"))
    {
        db.on("from NOTA_FISCAL_PROD").rows(
            {"ITEM", "CODBARRA", "DESCRI", "NCM", "CFOP", "NFUNID", "NFQUANT", "NFVALUN", "FRETE", "NFVALDESC", "NFCEST", "STICMS", "ORIGSTICM",
             "CBENEF", "TIPCBCICM", "NFICMS", "NFVALICMS", "BASEICMS", "REDICMS", "ICMSCREDS", "ICMSVCRED", "TIPCBCICMST", "IVA", "BASEICMST",
             "ALICMSST", "NFVALICMST", "REDCBST", "NFVALTOT"},
            {{1, "7891000100103", descricao, ncm, "5.102", "UN", "2.0000", "10.0000", "0.00", "0.00", "", "102", "0", "", 4,
              "0", "0", "0", "0", "0", "0", 5, "0", "0", "0", "0", "0", "20.00"}});
    }
    template <class T>
    static T* w(QDialog& d, const char* nome)
    {
        T* x = d.findChild<T*>(nome);
        EXPECT_TRUE(x) << nome;
        return x;
    }
    static void confirmar(QDialog& d) { w<QPushButton>(d, "BBConfirmar")->click(); }
    // The emitter program: by default it notes how many arguments it got and keeps running a while.
    QString emissorCriar(const QByteArray& corpo = "echo \"$#\" >> iniciado.txt\nsleep 3\n")
    {
        const QString caminho = pasta.filePath(QStringLiteral("EmissorFiscal"));
        QFile f(caminho);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n" + corpo);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return pasta.filePath(QStringLiteral("iniciado.txt"));
    }
    static QString ler(const QString& caminho)
    {
        QFile f(caminho);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

    QTemporaryDir pasta;
    FakeDatabase db;
    // What the server holds of the note's marks (see notaModelo).
    std::unique_ptr<ServidorModelo> servidor = std::make_unique<ServidorModelo>(db);
    ScriptedResponder operador;
    TDM1 dm;
    TDMS1 s1;
    QString cliente = QStringLiteral("55"), documento, total = QStringLiteral("20.00");
    QString nfImp = QStringLiteral("N");   // NFIMP of the note
    QString cancelada = QStringLiteral("N");   // CANCELADA of the note
    QVariant xmlGuardado;                     // the authorised document kept in NOTA_FISCAL_XML
    QVariant nchave;                          // NOTA_FISCAL.NCHAVE before any write of it
    QVariant datfat;                          // NOTA_FISCAL.DATFAT
    bool comando = false;                     // the emitter's command queued (STATUS 'A')
    QString nfeChave, nfeProtocolo, nfeArquivo;   // NOTA_FISCAL_NFe before any write of it (no key: no row)
    QVariant nfeRecibo, nfeTipEnv;
    bool vendasAbertas = false;               // an issued note whose sales' batch never landed
    bool vendasFaturadas_ = false;            // the sales' batch landed in an earlier opening
    int previsualizar = 0;                 // EMPRESA_SAT.PREVIE
    int itens = 2;
    QStringList pagamentos{QStringLiteral("20.00")};
    QStringList criticas;
    QVariant chave197;
    std::vector<FakeCall> abertura;
    QStringList aberturaMensagens;
    std::vector<QString> aberturaPerguntas;
};

} // namespace

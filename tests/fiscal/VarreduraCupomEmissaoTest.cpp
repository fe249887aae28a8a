// The coupon's issue swept on the real dialog: the consumer's document typed,
// F10, the header, the checks, the key's code, the NFC-e authorised at the
// stand-in and every mark of it stored; each write lost, lost with its
// read-back failing once, dropped or refused in turn, then the coupon opened
// again and F10 pressed, or "Cancelar" pressed.
#include "ComandoFilaApoio.h"
#include "VarreduraCupomApoio.h"

#include "platform/textprint/TextPrint.h"

#include <QJsonDocument>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QLineEdit>
#include <iostream>

namespace {

using Tabs = ServidorModelo::Tabelas;

// A row of note `nf` of the company (the road's note: 123).
bool emissaoDaNota(const QVariantMap& l, int nf = 123) { return l.value("EMPCODIGO").toInt() == 7 && l.value("NF").toInt() == nf; }
// A row of the note the statement names.
auto emissaoDaNomeada(const FakeCall& c)
{
    return [nf = cupomNotaNomeada(c)](const QVariantMap& l) { return emissaoDaNota(l, nf); };
}
// A row of a key's or document's table of the note the statement names.
auto emissaoDoCodnf(const FakeCall& c)
{
    return [nf = cupomNotaNomeada(c)](const QVariantMap& l) { return l.value("CODNF").toInt() == nf; };
}
// The first row of `tabela` that `filtro` takes (none: empty).
template <class F>
QVariantMap emissaoPrimeira(const Tabs& t, const char* tabela, F filtro)
{
    for (const QVariantMap& l : t.at(QString::fromLatin1(tabela)).linhas)
        if (filtro(l)) return l;
    return {};
}

// What the XML kept holds: its key and protocol.
QString emissaoXmlCampo(const QByteArray& xml, const char* tag)
{
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(QLatin1String(tag)));
    return re.match(QString::fromUtf8(xml)).captured(1).trimmed();
}

// A note as the opening that names its receipt makes it: unissued, no key's code yet.
QVariantMap emissaoNotaNova(int nf, int recebimento)
{
    return {{"EMPCODIGO", 7}, {"NF", nf}, {"MODELO", "65"}, {"SERIE", "1"}, {"CANCELADA", "N"}, {"NFIMP", "N"}, {"NFNOME", "MARIA D'ÁVILA"},
            {"CLIECODIGO", 55}, {"NFCNPJCPF", ""}, {"NCHAVE", QVariant()}, {"NFDATA", QVariant()}, {"DATFAT", QVariant()}, {"NFVALTOTAL", "20.00"},
            {"CAIREC", recebimento}, {"USUCOD", QVariant()}};
}

// The receipt's live note (0: none), and the highest number of the company's notes.
std::pair<int, int> emissaoDoRecebimento(const Tabs& t, const QVariant& recebimento)
{
    int nf = 0, maior = 0;
    for (const QVariantMap& l : t.at("NOTA_FISCAL").linhas) {
        maior = std::max(maior, l.value("NF").toInt());
        if (l.value("CAIREC").toInt() == recebimento.toInt() && l.value("CANCELADA").toString() == u"N") nf = std::max(nf, l.value("NF").toInt());
    }
    return {nf, maior};
}

// The note's rows as the issue changes them: the header the server builds
// from the JSON, the consumer's document, the key's code, the dates, the
// marks of the issue, the authorised document and the receipt's sales, the
// company's print choice. The key's code is random at each run: it and what
// carries it (the key, the file's name) are not compared.
void emissaoServidorModelar(ServidorModelo& s)
{
    const QVariantMap nota{{"EMPCODIGO", 7}, {"NF", 123}, {"MODELO", "65"}, {"SERIE", "1"}};
    const QVariantMap cab = emissaoNotaNova(123, 88);
    s.tabela("NOTA_FISCAL", cab.keys(), {}, {cab});
    s.tabela("NOTA_FISCAL_NFe", {"EMPCODIGO", "CODNF", "MODELO", "SERIE", "CHAVE", "ARQXML", "RECIBO", "TIPENV", "PROTOCOLO"});
    s.tabela("NOTA_FISCAL_XML", {"EMPCODIGO", "CODNF", "MODELO", "SERIE", "TIPDOC", "CHAVE", "PROTOCOLO"});
    // CAIREC: the receipt the sale was paid by (CAIXA_RECEB_PEDIDO's link, kept on the sale here).
    s.tabela("SAIDA", {"EMPCODIGO", "PEDIDO", "CAIREC", "FATSN", "NFE_COD", "NFE_EMP"}, {},
             {{{"EMPCODIGO", 7}, {"PEDIDO", 501}, {"CAIREC", 88}, {"FATSN", "N"}, {"NFE_COD", QVariant()}, {"NFE_EMP", QVariant()}},
              {{"EMPCODIGO", 7}, {"PEDIDO", 502}, {"CAIREC", 89}, {"FATSN", "N"}, {"NFE_COD", QVariant()}, {"NFE_EMP", QVariant()}}});
    s.tabela("EMPRESA_SAT", {"EMPCOD", "PREVIE"}, {}, {{{"EMPCOD", 7}, {"PREVIE", 0}}});
    s.tabela("SUPORTE_XML", {"TIPDOC"});

    // The header and the consumer's document, as the fixture's server stores them.
    cabecalhoModelar(s);
    // The receipt's note made by the opening that names the receipt: the next number.
    s.escrita("SP_NOTA_FISCAL_GERAR_NFe", [](Tabs& t, const FakeCall& c) {
        const auto [nf, maior] = emissaoDoRecebimento(t, c.input("COD"));
        if (nf == 0) t["NOTA_FISCAL"].inserir(emissaoNotaNova(maior + 1, c.input("COD").toInt()));
    });
    // The checks rebuild the note's criticisms: none for this note.
    s.escrita("SP_NOTA_FISCAL_CRITICA_PROD", [](Tabs&, const FakeCall&) {});
    // The code kept before the first sending only where none is; the one a
    // 539 names replaces it.
    s.escrita("SET NCHAVE=", [](Tabs& t, const FakeCall& c) {
        const bool soNulo = c.contains("NCHAVE IS NULL");
        t["NOTA_FISCAL"].alterar([soNulo, daNota = emissaoDaNomeada(c)](const QVariantMap& l) { return daNota(l) && (!soNulo || l.value("NCHAVE").isNull()); },
                                 {{"NCHAVE", c.binds.value(0)}});
    });
    s.escrita("SET CANCELADA='I'", [](Tabs& t, const FakeCall& c) { t["NOTA_FISCAL"].alterar(emissaoDaNomeada(c), {{"CANCELADA", "I"}}); });
    s.escrita("set NFIMP='S'", [](Tabs& t, const FakeCall& c) {
        const auto daNota = emissaoDaNomeada(c);
        t["NOTA_FISCAL"].alterar(daNota, {{"NFIMP", "S"}});
        t["NOTA_FISCAL"].alterar([daNota](const QVariantMap& l) { return daNota(l) && l.value("NFDATA").isNull(); }, {{"NFDATA", "hoje"}, {"DATFAT", "hoje"}});
        QVariantMap e{{"EMPCODIGO", 7}, {"CODNF", cupomNotaNomeada(c)}, {"MODELO", "65"}, {"SERIE", "1"}};
        const bool completar = c.contains("set CHAVE=?,PROTOCOLO=?");
        for (const QVariant& b : c.binds) {
            const QString v = b.toString();
            if (v.startsWith(QLatin1String("NFe")) && v.size() == 47) e["CHAVE"] = v;
            else if (v.size() == 15 && v.toLongLong() > 0) e["PROTOCOLO"] = v;
            else if (v.endsWith(QLatin1String("-nfe.xml"))) e["ARQXML"] = v;
        }
        ServidorModelo::Tabela& n = t["NOTA_FISCAL_NFe"];
        const auto doCodnf = emissaoDoCodnf(c);
        if (n.alterar(doCodnf, {}) == 0) n.inserir(e);
        else if (completar) n.alterar(doCodnf, {{"CHAVE", e["CHAVE"]}, {"PROTOCOLO", e["PROTOCOLO"]}});
        else n.alterar(doCodnf, e);
    });
    s.escrita("UPDATE SAIDA SET FATSN='S'", [](Tabs& t, const FakeCall& c) {
        const int nf = cupomNotaNomeada(c);
        for (const QVariant& b : c.binds)
            if (b.typeId() == QMetaType::QByteArray) {
                const QByteArray x = b.toByteArray();
                ServidorModelo::Tabela& d = t["NOTA_FISCAL_XML"];
                d.excluir([nf](const QVariantMap& l) { return l.value("TIPDOC") == "D" && l.value("CODNF").toInt() == nf; });
                d.inserir({{"EMPCODIGO", 7}, {"CODNF", nf}, {"MODELO", "65"}, {"SERIE", "1"}, {"TIPDOC", "D"},
                           {"CHAVE", emissaoXmlCampo(x, "chNFe")}, {"PROTOCOLO", emissaoXmlCampo(x, "nProt")}});
            }
        const QVariant recebimento = emissaoPrimeira(t, "NOTA_FISCAL", emissaoDaNomeada(c)).value("CAIREC");
        t["SAIDA"].alterar([recebimento](const QVariantMap& l) { return l.value("CAIREC") == recebimento; },
                           {{"FATSN", "S"}, {"NFE_COD", nf}, {"NFE_EMP", 7}});
    });
    s.escrita("Insert Into nota_fiscal_xml(docemp", [](Tabs& t, const FakeCall&) {
        ServidorModelo::Tabela& x = t["SUPORTE_XML"];
        if (x.linhas.empty()) x.inserir({{"TIPDOC", "D"}});
    });
    s.escrita("Update EMPRESA_SAT SET PREVIE=", [](Tabs& t, const FakeCall& c) {
        const int p = c.sql.section(QStringLiteral("PREVIE="), 1).trimmed().left(1).toInt();
        t["EMPRESA_SAT"].alterar([](const QVariantMap&) { return true; }, {{"PREVIE", p}});
    });
    // "Cancelar" on an unissued note: the note goes with its lines, when it is
    // still unissued with the key's code it was read with.
    s.escrita("DELETE FROM NOTA_FISCAL_PROD", [](Tabs& t, const FakeCall& c) {
        const QVariant lido = c.binds.value(int(c.sql.left(c.sql.indexOf(QStringLiteral("ISNULL(NCHAVE,0)=?"))).count(QLatin1Char('?'))));
        t["NOTA_FISCAL"].excluir([&, daNota = emissaoDaNomeada(c)](const QVariantMap& l) {
            return daNota(l) && l.value("NFIMP").toString() == u"N" && l.value("NCHAVE").toLongLong() == lido.toLongLong();
        });
    });
    // Recomputed from the note's rows at every opening and Refresh: nothing the road compares changes.
    s.escrita("exec sp_nota_fiscal_totaliza", [](Tabs&, const FakeCall&) {});
    s.escrita("Update NOTA_FISCAL_PROD set NFVALTOT=(NFQUANT*NFVALUN)", [](Tabs&, const FakeCall&) {});
}

struct MundoEmissao : MundoCupom {
    MundoEmissao()
    {
        ServidorModelo& s = *modelo;
        emissaoServidorModelar(s);
        FakeDatabase& d = CupomAutoridadeTela::db;
        textprint::setSender([](const textprint::Job&, QString*) { return true; });
        itensDoCupom();
        // The row of the note a read names (none: empty).
        auto nota = [this](const FakeCall& c) { return emissaoPrimeira(modelo->estado(), "NOTA_FISCAL", emissaoDaNomeada(c)); };
        d.on("left join EMPRESA_SAT").reply([this, nota](const FakeCall& c) {
            FakeAnswer a;
            a.columns = QStringList{"CANCELADA", "EMAIL", "NFIMP", "NFNOME", "CLIECODIGO", "NFCNPJCPF", "PREVIE", "USUCOD"};
            const QVariantMap n = nota(c);
            if (!n.isEmpty())
                a.rows.push_back({n["CANCELADA"], "maria@exemplo.com.br", n["NFIMP"], n["NFNOME"], n["CLIECODIGO"], n["NFCNPJCPF"],
                                  modelo->estado().at("EMPRESA_SAT").linhas.front().value("PREVIE"), n["USUCOD"]});
            return a;
        });
        d.on("exec sp_nota_fiscal_totaliza").reply([nota](const FakeCall& c) {
            FakeAnswer a;
            a.columns = QStringList{"desco", "prod", "total", "frete", "CANCELADA", "EMAIL", "NFIMP", "NFNOME", "CLIECODIGO"};
            const QVariantMap n = nota(c);
            if (!n.isEmpty())
                a.rows.push_back({"0.00", "20.00", "20.00", "0.00", n["CANCELADA"], "maria@exemplo.com.br", n["NFIMP"], n["NFNOME"], n["CLIECODIGO"]});
            return a;
        });
        d.on("SELECT NCHAVE FROM NOTA_FISCAL WHERE NCHAVE IS NOT NULL").reply([nota](const FakeCall& c) {
            FakeAnswer a;
            a.columns = QStringList{"NCHAVE"};
            if (const QVariantMap n = nota(c); !n.isEmpty() && !n["NCHAVE"].isNull()) a.rows.push_back({n["NCHAVE"]});
            return a;
        });
        // The key's code kept only where none is: the batch answers its count
        // and the code the note holds. The code is random: the note holds this
        // one only when this update set it.
        d.on("SELECT @N AS N,NCHAVE").reply([nota](const FakeCall& c) {
            FakeAnswer a;
            a.columns = QStringList{"N", "NCHAVE"};
            if (const QVariantMap n = nota(c); !n.isEmpty()) a.rows.push_back({n["NCHAVE"] == c.binds.value(0) ? 1 : 0, n["NCHAVE"]});
            return a;
        });
        // The note's situation and the read-backs of its marks, from what the server holds.
        d.on("from NOTA_FISCAL N left join NOTA_FISCAL_NFe").reply([this, nota](const FakeCall& c) {
            FakeAnswer a;
            a.columns = QStringList{"NFIMP", "CANCELADA", "NCHAVE", "DATFAT", "NFDATA", "CHAVE", "PROTOCOLO", "ARQXML", "XMLNFE", "COMANDO", "VENDAS"};
            const QVariantMap n = nota(c);
            if (n.isEmpty()) return a;
            const Tabs t = modelo->estado();
            const auto doCodnf = emissaoDoCodnf(c);
            const QVariantMap e = emissaoPrimeira(t, "NOTA_FISCAL_NFe", doCodnf);
            const QVariantMap x = emissaoPrimeira(t, "NOTA_FISCAL_XML", doCodnf);
            const QVariant recebimento = n["CAIREC"];
            const bool abertas = emissaoPrimeira(t, "SAIDA", [&](const QVariantMap& l) { return l.value("CAIREC") == recebimento; })
                                     .value("FATSN")
                                     .toString()
                                 != u"S";
            const QVariant hoje = n["DATFAT"].isNull() ? QVariant() : QVariant(QDate::currentDate());
            // A command of the note the emitter has not finished with.
            bool fila = false;
            if (const auto f = t.find("NOTA_FISCAL_COMANDO"); f != t.end())
                for (const QVariantMap& l : f->second.linhas)
                    fila = fila || (doCodnf(l) && !QStringList{"F", "C", "E", "X"}.contains(l.value("STATUS").toString()));
            a.rows.push_back({n["NFIMP"], n["CANCELADA"], n["NCHAVE"], hoje, hoje, e["CHAVE"], e["PROTOCOLO"], e["ARQXML"],
                              x.isEmpty() ? QVariant() : QVariant(emissaoXml(x)), fila ? "S" : "N", abertas ? "S" : "N"});
            return a;
        });
        d.on("select N.NFIMP as EMITIDA").reply([this, nota](const FakeCall& c) {
            FakeAnswer a;
            a.columns = QStringList{"EMITIDA", "CHAVE", "ARQXML", "RECIBO", "TIPENV", "PROTOCOLO"};
            const QVariantMap e = emissaoPrimeira(modelo->estado(), "NOTA_FISCAL_NFe", emissaoDoCodnf(c));
            a.rows.push_back({nota(c)["NFIMP"], e["CHAVE"], e["ARQXML"], e["RECIBO"], e["TIPENV"], e["PROTOCOLO"]});
            return a;
        });
        s.maximo("Select max(NF) COD from NOTA_FISCAL", "NOTA_FISCAL", "NF", "COD");
        // The number the procedure gave the receipt's note, whether or not the
        // server holds the call yet.
        d.proc("SP_NOTA_FISCAL_GERAR_NFe").reply([this](const FakeCall& c) {
            const auto [nf, maior] = emissaoDoRecebimento(modelo->estado(), c.input("COD"));
            FakeAnswer a;
            a.outputs = {{"CNF", nf ? nf : maior + 1}, {"CHE", "S"}, {"MEN", ""}};
            return a;
        });
        // The receipt's live note, as an opening that names the receipt (bound last) looks for it.
        s.maximo("select max(NF) NF from NOTA_FISCAL where EMPCODIGO=", "NOTA_FISCAL", "NF", "NF", [](const QVariantMap& l, const FakeCall& c) {
            return l.value("CANCELADA").toString() == u"N" && l.value("CAIREC").toInt() == c.binds.value(c.binds.size() - 1).toInt();
        });
        // The sales' condition of the last batch: a sale of the note's
        // receipt naming another note refuses it whole.
        FakeDatabaseVerificar(d, [this](const FakeCall& c) {
            const QString condicao = QStringLiteral("<>@EMP)) THROW 50001,'");
            if (!modelo || !c.contains("UPDATE SAIDA SET FATSN='S'") || !c.contains(condicao)) return QString();
            const Tabs t = modelo->estado();
            const int nf = cupomNotaNomeada(c);
            const QVariant recebimento = emissaoPrimeira(t, "NOTA_FISCAL", emissaoDaNomeada(c)).value("CAIREC");
            for (const QVariantMap& l : t.at("SAIDA").linhas) {
                if (l.value("CAIREC") != recebimento) continue;
                const QVariant cod = l.value("NFE_COD"), emp = l.value("NFE_EMP");
                if ((!cod.isNull() && cod.toInt() != nf) || (!emp.isNull() && emp.toInt() != 7))
                    return c.sql.section(condicao, 1).section(QLatin1Char('\''), 0, 0);
            }
            return QString();
        });
    }
    ~MundoEmissao() override { textprint::setSender({}); }
    // The kept document as far as the reads look into it.
    static QByteArray emissaoXml(const QVariantMap& x)
    {
        return (QStringLiteral("<nfeProc><protNFe><infProt><chNFe>%1</chNFe><nProt>%2</nProt></infProt></protNFe></nfeProc>")
                    .arg(x.value("CHAVE").toString(), x.value("PROTOCOLO").toString()))
            .toUtf8();
    }

    // The consumer's CPF typed (or nothing: the name and document stay as
    // the note was loaded), F10; the dialog closed.
    void percorrer() override
    {
        cupomAbrir(CupomAutoridadeTela::operador, [this](TFCupomSATC& d) {
            if (antesDoF10) antesDoF10();
            auto* documento = w<QLineEdit>(d, "EDocumento");
            documento->setFocus();
            if (digitar) {
                documento->selectAll();
                QTest::keyClicks(documento, QStringLiteral("123.456.789-09"));
            }
            QTest::keyClick(documento, Qt::Key_F10);
            confirmarVisivel = w<QPushButton>(d, "BBConfirmar")->isVisible();
            imprimirVisivel = w<QPushButton>(d, "BBImprimir")->isVisible();
        });
    }
    std::function<void()> antesDoF10;   // runs on the open dialog before the document is typed
    bool digitar = true;                 // the CPF is typed before F10
    // The dialog as the road left it: Confirm and "Imprimir" shown.
    bool confirmarVisivel = false, imprimirVisivel = false;
    int autorizacoesPedidas() const { return pedidosDe("NFeAutorizacao4"); }

    // What the stand-in holds against the server: each note authorised once
    // at most, and an authorised note never deleted.
    QString autoridadeConferir() const
    {
        std::map<int, int> vezes;   // by the note's number in its key
        for (const QString& chave : sefaz.notas().keys()) ++vezes[chave.mid(25, 9).toInt()];
        const Tabs t = modelo->estado();
        for (const auto& [nf, n] : vezes) {
            if (n > 1) return QStringLiteral("a SEFAZ autorizou o cupom %1 %2 vezes").arg(nf).arg(n);
            if (emissaoPrimeira(t, "NOTA_FISCAL", [nf](const QVariantMap& l) { return emissaoDaNota(l, nf); }).isEmpty())
                return QStringLiteral("o cupom %1 autorizado pela SEFAZ foi excluído do servidor").arg(nf);
        }
        return {};
    }
    // "Cancelar" while it is offered, answered Yes.
    void cancelar()
    {
        ScriptedResponder& op = CupomAutoridadeTela::operador;
        cupomAbrir(op, [&op](TFCupomSATC& d) {
            if (!w<QPushButton>(d, "BBCancelar")->isVisible()) return;
            op.answer(true);
            w<QPushButton>(d, "BBCancelar")->click();
        });
    }
};

// The company issues through the emitter program (switch 197 'S'): F10 queues
// the note's command; the emitter started is one that ends at once.
struct MundoFila : MundoEmissao {
    MundoFila()
    {
        chave197 = QStringLiteral("S");
        comandoFilaModelar(*modelo);
        emissorCriar("exit 0\n");
    }
};

// What the key's random code reaches is not compared; the rest is.
// `cancelar`: "Cancelar" is one of the next moves; `f10`: F10 again is
// (not where the road itself ends with it).
void emissaoPreparar(Varredura& v, bool cancelar, bool f10 = true)
{
    v.numeroDeOutra(QStringLiteral("NOTA_FISCAL"), QStringLiteral("NCHAVE"));
    v.numeroDeOutra(QStringLiteral("NOTA_FISCAL_NFe"), QStringLiteral("CHAVE"));
    v.numeroDeOutra(QStringLiteral("NOTA_FISCAL_NFe"), QStringLiteral("ARQXML"));
    v.numeroDeOutra(QStringLiteral("NOTA_FISCAL_XML"), QStringLiteral("CHAVE"));
    // A failure of the maker's support copy is logged, never the operator's concern.
    v.rascunho(QStringLiteral("SUPORTE_XML"), [](const QVariantMap&) { return true; });
    v.avisoAceito(QStringLiteral("A janela foi fechada"));
    v.avisoAceito(QStringLiteral("não foi emitido"));
    v.avisoAceito(QStringLiteral("não foram gravados"));
    v.condicao([](Varredura::Execucao& e) { return static_cast<MundoEmissao&>(e).autoridadeConferir(); });
    if (f10) v.reinicio(QStringLiteral("cupom aberto de novo, F10"), [](Varredura::Execucao& e) {
            auto& m = static_cast<MundoEmissao&>(e);
            m.reiniciar();
            m.percorrer();
        });
    if (cancelar)
        v.reinicio(QStringLiteral("cupom aberto de novo, Cancelar"), [](Varredura::Execucao& e) {
            auto& m = static_cast<MundoEmissao&>(e);
            m.reiniciar();
            m.cancelar();
        });
}

// One part of the road's writes, from `primeira` to before `fim`: the parts
// run side by side.
// `ainda`: columns still written over another workstation's change without a word (not mended yet).
void emissaoVarrer(int primeira, int fim, bool cancelar, bool digitar = true, std::initializer_list<const char*> ainda = {})
{
    Varredura v{digitar ? QStringLiteral("emissão do cupom") : QStringLiteral("emissão do cupom sem nada digitado"), [digitar] {
                    auto m = std::make_unique<MundoEmissao>();
                    m->digitar = digitar;
                    return m;
                }};
    emissaoPreparar(v, cancelar);
    v.trecho(primeira, fim);
    for (const char* c : ainda) v.aindaSobrescreve(QString::fromLatin1(c));
    const Varredura::Relatorio r = v.rodar();
    EXPECT_GE(r.escritas, 10) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela() << "escritas: " << r.escritasVistas.join(" / ").toStdString();
    std::cout << "varredura da emissão do cupom, escritas " << primeira << " a " << (fim < 0 ? r.escritas : fim) - 1 << " de " << r.escritas
              << ": " << r.execucoes << " execuções, " << r.quebras.size() << " quebras\n";
}

// The first write, the opening's totals, is every coupon road's and is swept
// with the grids' road. Then the Refresh's totals, the header, the checks and
// the buyer's document: nothing sent to the authority yet.
TEST(VarreduraCupomEmissao, AntesDaSefazTerminaComoAEstradaRetaOuOOperadorSabe)
{
    emissaoVarrer(1, 5, true);
}
// The same with nothing typed: the header sends the name and document the
// note was loaded with, so no row can tell whether the header was stored.
TEST(VarreduraCupomEmissao, SemNadaDigitadoAntesDaSefazTerminaComoAEstradaRetaOuOOperadorSabe)
{
    emissaoVarrer(2, 5, true, false);
}
// The key's code, and the marks of the authorised issue. The marks date the
// note authorised just now by the server's clock, over any date another
// workstation put on it while unissued: the authorised document carries that
// day, so the note must too (the world's case, kept named).
TEST(VarreduraCupomEmissao, AChaveEAsMarcasTerminamComoAEstradaRetaOuOOperadorSabe) { emissaoVarrer(5, 7, true, true, {"NOTA_FISCAL.DATFAT"}); }
// The document and sales, the support copy, the buyer's document again, the
// print choice. The marks have landed: the note reads as issued, and
// "Cancelar" only settles and completes it as F10 does before it opens the
// cancellation at the authority, which the cancellation's road sweeps.
TEST(VarreduraCupomEmissao, ODocumentoEOQueSegueTerminamComoAEstradaRetaOuOOperadorSabe)
{
    emissaoVarrer(7, -1, false);
}

// The next day's coupon, made by its opening: issued, authorised and marked,
// its sale invoiced by it.
QString emissaoOutroFeito(MundoCupom& m)
{
    const Tabs t = m.modelo->estado();
    const QVariantMap n = emissaoPrimeira(t, "NOTA_FISCAL", [](const QVariantMap& l) { return l.value("CAIREC").toInt() == 89; });
    if (n.isEmpty()) return QStringLiteral("a nota não foi feita");
    const int nf = n.value("NF").toInt();
    if (n.value("NFIMP").toString() != u"S") return QStringLiteral("a nota %1 não foi emitida").arg(nf);
    if (emissaoPrimeira(t, "NOTA_FISCAL_NFe", [nf](const QVariantMap& l) { return l.value("CODNF").toInt() == nf; }).value("PROTOCOLO").isNull())
        return QStringLiteral("a nota %1 ficou sem o protocolo").arg(nf);
    const QVariantMap venda = emissaoPrimeira(t, "SAIDA", [](const QVariantMap& l) { return l.value("PEDIDO").toInt() == 502; });
    if (venda.value("FATSN").toString() != u"S" || venda.value("NFE_COD").toInt() != nf) return QStringLiteral("a venda 502 não foi faturada pela nota %1").arg(nf);
    return {};
}

// The issue stopped between any two writes, those around the authority's
// answer too (the key's code kept before the sending, the marks after the
// authorisation, the document and the sales): the coupon opened again
// completes what the note owes, or F10 does (asking the authority first),
// and the authority authorises it once. The next day another sale's coupon
// is issued whole: nothing of the stopped one stands for it. Split in two
// parts (up to the sending; from the key's code on).
void emissaoParadaVarrer(int primeira, int fim)
{
    Varredura v{QStringLiteral("emissão do cupom, programa parado"), [] { return std::make_unique<MundoEmissao>(); }};
    emissaoPreparar(v, false, false);
    v.trecho(primeira, fim);
    cupomParadaVarrer(v, "emissão do cupom", QStringLiteral("cupom aberto de novo, F10"), [](Varredura::Execucao& e) { e.percorrer(); }, 10,
                      {QStringLiteral("o cupom de outra venda no dia seguinte, F10"), [](Varredura::Execucao& e) { e.percorrer(); }, emissaoOutroFeito});
}
TEST(VarreduraCupomEmissao, AEmissaoParadaEntreDuasEscritasTerminaNaAberturaSeguinte) { emissaoParadaVarrer(0, 5); }
TEST(VarreduraCupomEmissao, AEmissaoParadaDaChaveEmDianteTerminaNaAberturaSeguinte) { emissaoParadaVarrer(5, -1); }

// F10 queuing the note for the emitter program: its command. The writes
// before it (the totals, the header, the checks, the buyer's document) are
// the issue's own, run by the same code, and swept with it.
TEST(VarreduraCupomEmissao, AFilaDoEmissorTerminaComoAEstradaRetaOuOOperadorSabe)
{
    Varredura v{QStringLiteral("cupom na fila do emissor"), [] { return std::make_unique<MundoFila>(); }};
    emissaoPreparar(v, true);
    v.trecho(5);
    const Varredura::Relatorio r = v.rodar();
    EXPECT_GE(r.escritas, 6) << r.escritasVistas.join('\n').toStdString();
    // The last write is the command's batch, which adds none while one waits.
    EXPECT_TRUE(!r.escritasVistas.isEmpty() && r.escritasVistas.last().contains("IF NOT EXISTS(select 1 from NOTA_F"))
        << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela() << "escritas: " << r.escritasVistas.join(" / ").toStdString();
    std::cout << "varredura do cupom na fila do emissor: " << r.escritas << " escritas, " << r.execucoes << " execuções, " << r.quebras.size()
              << " quebras\n";
}

// The next day's coupon, made by its opening and queued: its command waits
// for the emitter, the note unissued and its sale not invoiced yet.
QString filaOutroFeito(MundoCupom& m)
{
    const Tabs t = m.modelo->estado();
    const QVariantMap n = emissaoPrimeira(t, "NOTA_FISCAL", [](const QVariantMap& l) { return l.value("CAIREC").toInt() == 89; });
    if (n.isEmpty()) return QStringLiteral("a nota não foi feita");
    const int nf = n.value("NF").toInt();
    int comandos = 0;
    for (const QVariantMap& l : t.at("NOTA_FISCAL_COMANDO").linhas) comandos += l.value("CODNF").toInt() == nf;
    if (comandos != 1) return QStringLiteral("a nota %1 tem %2 pedido(s) na fila do emissor").arg(nf).arg(comandos);
    if (n.value("NFIMP").toString() != u"N") return QStringLiteral("a nota %1 foi dada como emitida sem o emissor").arg(nf);
    return {};
}

// The queue's road stopped between any two writes: the coupon opened again
// and F10 queues the note unless its command waits already (the operator is
// told so); the emitter is started either way. The next day another sale's
// coupon is queued whole. In two parts (the totals and the header; the
// checks, the buyer's document and the command).
void filaParadaVarrer(int primeira, int fim)
{
    Varredura v{QStringLiteral("cupom na fila do emissor, programa parado"), [] { return std::make_unique<MundoFila>(); }};
    emissaoPreparar(v, false, false);
    v.trecho(primeira, fim);
    const Varredura::Passo f10 = [](Varredura::Execucao& e) { e.percorrer(); };
    cupomParadaVarrer(v, "cupom na fila do emissor", QStringLiteral("cupom aberto de novo, F10"), f10, 6,
                      {QStringLiteral("o cupom de outra venda no dia seguinte, F10"), f10, filaOutroFeito});
}
TEST(VarreduraCupomEmissao, AFilaParadaNoCabecalhoTerminaNaAberturaSeguinte) { filaParadaVarrer(0, 3); }
TEST(VarreduraCupomEmissao, AFilaParadaDaCriticaAoPedidoTerminaNaAberturaSeguinte) { filaParadaVarrer(3, -1); }

// The authority refuses the sending: a 539 (it holds the number under the
// key of code 87654321), a 206 (the number is voided there). The note keeps
// the code 11111111 from an earlier attempt, so its keys are known.
struct MundoRecusa : MundoEmissao {
    explicit MundoRecusa(int cStat, int vezes) : confirmacoes(vezes)
    {
        QVariantMap nota = modelo->inicio().at("NOTA_FISCAL").linhas.front();
        nota["NCHAVE"] = 11111111;
        modelo->tabela("NOTA_FISCAL", nota.keys(), {}, {nota});
        if (cStat == 539) sefaz.registrarAutorizada(chaveDoCupom(87654321));
        else sefaz.rejeitar(chaveDoCupom(11111111), 206, QStringLiteral("Rejeição: NF-e já está inutilizada na Base de dados da SEFAZ"));
    }
    // The document typed and F10, as often as the road asks; then, where
    // the road goes on, the coupon opened again from its receipt.
    void percorrer() override
    {
        for (int i = 0; i < confirmacoes; ++i) MundoEmissao::percorrer();
        if (!peloRecebimento) return;
        CupomSATC.CupomNotaCodigo = 0;
        cupomAbrir(CupomAutoridadeTela::operador, [](TFCupomSATC&) {});
    }
    // The coupon opened from its receipt (naming the receipt, not the note), F10.
    void f10PeloRecebimento()
    {
        CupomSATC.CupomNotaCodigo = 0;
        MundoEmissao::percorrer();
    }
    int confirmacoes;
    // A voided number leaves the receipt without a live note: the next
    // opening from the receipt makes one under the next number.
    bool peloRecebimento = false;
    int ultimoStatus() const { return sefaz.pedidos().empty() ? 0 : sefaz.pedidos().back().cStat; }
};

// The refusal's write, swept with the next moves of the issue; `cancelar`:
// "Cancelar" is one of them. A road of two F10s has its retry in itself.
void recusaVarrer(const QString& caminho, int cStat, int vezes, const char* escrita, bool cancelar)
{
    Varredura v{caminho, [cStat, vezes] { return std::make_unique<MundoRecusa>(cStat, vezes); }};
    emissaoPreparar(v, cancelar, vezes == 1);
    v.escritasCom(QString::fromUtf8(escrita));
    QElapsedTimer relogio;
    relogio.start();
    const Varredura::Relatorio r = v.rodar();
    EXPECT_EQ(r.varridas, 1) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela() << "escritas: " << r.escritasVistas.join(" / ").toStdString();
    std::cout << "varredura de " << caminho.toStdString() << ": " << r.varridas << " escrita(s) varrida(s) de " << r.escritas << ", "
              << r.execucoes << " execuções, " << r.quebras.size() << " quebras, " << relogio.elapsed() / 1000.0 << " s\n";
}

// 539 then F10 again: the code the authority holds is kept, the consultation
// of its key answers 100 and the note is recorded without a second sending.
TEST(VarreduraCupomRecusa, Duplicidade539TerminaComoAEstradaRetaOuOOperadorSabe)
{
    recusaVarrer(QStringLiteral("cupom recusado por duplicidade (539)"), 539, 2, "SET NCHAVE=", false);
}
// 206: the number is marked out of use; F10 again is refused, "Cancelar" is not offered.
TEST(VarreduraCupomRecusa, Inutilizada206TerminaComoAEstradaRetaOuOOperadorSabe)
{
    recusaVarrer(QStringLiteral("cupom de número inutilizado (206)"), 206, 1, "SET CANCELADA='I'", true);
}

// The refusal's road stopped between any two of its writes from the buyer's
// document on, the sending between it and the refusal's write (the writes
// before it are the issue's, stopped at with it), in parts from `primeira`
// to before `fim`: the coupon opened again and `proximo`; the next day
// another sale's coupon is issued whole.
void recusaParadaVarrer(const QString& caminho, int cStat, int vezes, bool peloRecebimento, int primeira, int fim, const QString& nome,
                        const Varredura::Passo& proximo)
{
    Varredura v{caminho + QStringLiteral(", programa parado"), [cStat, vezes, peloRecebimento] {
                    auto m = std::make_unique<MundoRecusa>(cStat, vezes);
                    m->peloRecebimento = peloRecebimento;
                    return m;
                }};
    emissaoPreparar(v, false, false);
    v.trecho(primeira, fim);
    const QByteArray nomeCaminho = caminho.toUtf8();
    cupomParadaVarrer(v, nomeCaminho.constData(), nome, proximo, 6,
                      {QStringLiteral("o cupom de outra venda no dia seguinte, F10"), [](Varredura::Execucao& e) { e.percorrer(); },
                       emissaoOutroFeito});
}
// 539, then F10 again (the road's own two F10s): the code kept, the note
// recorded from the consultation, its document and sales.
void duplicidadeParadaVarrer(int primeira, int fim)
{
    recusaParadaVarrer(QStringLiteral("cupom recusado por duplicidade (539)"), 539, 2, false, primeira, fim,
                       QStringLiteral("cupom aberto de novo, F10 duas vezes"), [](Varredura::Execucao& e) { e.percorrer(); });
}
TEST(VarreduraCupomRecusa, Duplicidade539ParadaEmTornoDaRecusaTerminaNaAberturaSeguinte) { duplicidadeParadaVarrer(4, 7); }
TEST(VarreduraCupomRecusa, Duplicidade539ParadaNaConsultaTerminaNaAberturaSeguinte) { duplicidadeParadaVarrer(7, -1); }

// 206: the number marked out of use, and the operator's road on: the coupon
// opened again from its receipt makes the note of the next number. F10 on the
// coupon opened fresh, then from its receipt and F10: a stop before the mark
// meets the 206 again, and the receipt's coupon is issued under the next
// number either way.
void inutilizadaParadaVarrer(int primeira, int fim)
{
    recusaParadaVarrer(QStringLiteral("cupom de número inutilizado (206)"), 206, 1, true, primeira, fim,
                       QStringLiteral("cupom aberto de novo, F10, aberto pelo recebimento, F10"), [](Varredura::Execucao& e) {
                           auto& m = static_cast<MundoRecusa&>(e);
                           m.MundoEmissao::percorrer();
                           m.f10PeloRecebimento();
                       });
}
TEST(VarreduraCupomRecusa, Inutilizada206ParadaEmTornoDaRecusaTerminaNaAberturaSeguinte) { inutilizadaParadaVarrer(4, 7); }
TEST(VarreduraCupomRecusa, Inutilizada206ParadaNaNotaSeguinteTerminaNaAberturaSeguinte) { inutilizadaParadaVarrer(7, -1); }

// Another workstation issues the note while this one sends it and the
// authority refuses the sending: what the refusal would leave on the note
// carries "not issued" in its own batch, the server refuses it, the note keeps
// what it held, and the error box says it was not written and why.
TEST(CupomRecusaConcorrente, NotaEmitidaPorOutraEstacaoRecusaOQueARecusaDaSefazDeixaria)
{
    struct Caso {
        int cStat;
        const char* escrita;
        const char* coluna;
        QVariant antes;
        const char* dito;
    };
    const Caso casos[] = {
        {539, "SET NCHAVE=", "NCHAVE", 11111111, "O código da chave que a SEFAZ já tem para este cupom não foi gravado: "},
        {206, "SET CANCELADA='I'", "CANCELADA", "N", "O número deste cupom, inutilizado na SEFAZ, não foi gravado: "},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cStat);
        MundoRecusa m(c.cStat, 1);
        ServidorModelo& s = *m.modelo;
        // Read after Confirm read the note's situation, before the sending.
        m.db().on("from EMPRESA_NFE_AUTORIZADO").reply([&s](const FakeCall&) {
            QVariantMap nota = s.estado().at("NOTA_FISCAL").linhas.front();
            nota["NFIMP"] = "S";
            s.tabela("NOTA_FISCAL", nota.keys(), {}, {nota});
            return FakeAnswer{};
        });
        m.percorrer();
        ASSERT_EQ(m.ultimoStatus(), c.cStat);
        const QStringList dito = m.operador().texts();
        ASSERT_EQ(dito.size(), 1) << dito.join('\n').toStdString();
        EXPECT_TRUE(dito[0].startsWith(QStringLiteral("Código do Status %1 - Rejeição").arg(c.cStat))) << dito[0].toStdString();
        EXPECT_TRUE(dito[0].contains(QString::fromUtf8(c.dito) + "Este cupom já foi emitido e não pode ser alterado.")) << dito[0].toStdString();
        EXPECT_EQ(m.db().committed(c.escrita), 0);
        EXPECT_EQ(s.estado().at("NOTA_FISCAL").linhas.front().value(c.coluna), c.antes);
        EXPECT_EQ(m.autoridadeConferir(), QString());
    }
}

// Another workstation issues the note after Confirm read its situation: the
// header, or the buyer's document, carries the condition and the server
// refuses it. Nothing reaches the authority, nothing of the header or the
// document is written, and the dialog shows the note as issued.
TEST(CupomEmissaoConcorrente, NotaEmitidaPorOutraEstacaoRecusaOCabecalhoOuODocumento)
{
    struct Caso {
        const char* nome;
        const char* leitura;   // the read just before the refused write
        bool cabecalho;        // the header was written before the note was issued
    };
    const Caso casos[] = {
        {"emitida antes do cabeçalho", "From NOTA_FISCAL_PARCEL,FORMA_PAGTO", false},
        {"emitida antes do documento do consumidor", "FROM NOTA_FISCAL_CRITICA", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        MundoEmissao m;
        ServidorModelo& s = *m.modelo;
        m.antesDoF10 = [&] {
            m.db().on(QString::fromUtf8(c.leitura)).reply([&s](const FakeCall& x) {
                QVariantMap nota = s.inicio().at("NOTA_FISCAL").linhas.front();
                nota["NFIMP"] = "S";
                s.tabela("NOTA_FISCAL", nota.keys(), {}, {nota});
                FakeAnswer a;
                if (x.contains("NOTA_FISCAL_PARCEL")) {
                    a.columns = kPagamentos;
                    a.rows.push_back({7, 123, "65", "1", 1, "20.00", "1", 1, "DINHEIRO", "A"});
                }
                return a;
            });
        };
        m.percorrer();
        const QString dito = m.operador().texts().join('\n');
        EXPECT_TRUE(dito.contains("Este cupom já foi emitido.")) << dito.toStdString();
        EXPECT_FALSE(dito.contains("não foi emitido")) << dito.toStdString();
        EXPECT_EQ(m.autorizacoesPedidas(), 0);
        const QVariantMap nota = s.estado().at("NOTA_FISCAL").linhas.front();
        EXPECT_EQ(nota.value("NFCNPJCPF").toString(), c.cabecalho ? "123.456.789-09" : "");
        EXPECT_TRUE(nota.value("NCHAVE").isNull());
        EXPECT_EQ(m.db().committed("Update NOTA_FISCAL SET NFCNPJCPF"), 0);
        EXPECT_EQ(m.db().committed("sp_nota_fiscal_final_json"), c.cabecalho ? 1 : 0);
        EXPECT_FALSE(m.confirmarVisivel);
        EXPECT_TRUE(m.imprimirVisivel);
    }
}

// Another workstation changes a column of the note's header after the
// dialog read it, before F10 sends the header: nothing of it is written, the
// operator is told which changed and sees the server's value, and F10 again
// writes over the value now shown.
TEST(CupomCabecalhoConcorrente, ColunaMudadaEmOutraEstacaoEDitaMostradaEEscritaPorCimaNoF10Seguinte)
{
    struct Caso {
        const char* coluna;
        QVariant valor;
        const char* campo;   // the field that shows it (none: no field does)
        const char* dito;
        QVariant depois;     // the column after F10 again
    };
    const Caso casos[] = {
        {"NFNOME", "JOÃO DA SILVA", "ECliente", "(o nome do consumidor)", "JOÃO DA SILVA"},
        {"NFCNPJCPF", "529.982.247-25", "EDocumento", "(o documento do consumidor)", "529.982.247-25"},
        {"USUCOD", 9, nullptr, "(o usuário do cupom)", 4},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.coluna);
        MundoEmissao m;
        ServidorModelo& s = *m.modelo;
        const QString coluna = QString::fromLatin1(c.coluna);
        const QVariant valor = c.valor;
        // Before the header: the opening's and the Refresh's totals are the first two writes.
        s.outraEstacao(2, [coluna, valor](Tabs& t, const FakeCall&) {
            t["NOTA_FISCAL"].alterar([](const QVariantMap& l) { return emissaoDaNota(l); }, {{coluna, valor}});
        });
        QString dito, mostrado;
        int cabecalhos = -1;
        cupomAbrir(m.operador(), [&](TFCupomSATC& d) {
            auto* documento = d.findChild<QLineEdit*>("EDocumento");
            ASSERT_TRUE(documento);
            documento->setFocus();
            documento->selectAll();
            QTest::keyClicks(documento, QStringLiteral("123.456.789-09"));
            QTest::keyClick(documento, Qt::Key_F10);
            dito = m.operador().texts().join('\n');
            if (c.campo) mostrado = d.findChild<QLineEdit*>(c.campo)->text();
            cabecalhos = m.db().committed("sp_nota_fiscal_final_json");
            documento->setFocus();
            QTest::keyClick(documento, Qt::Key_F10);
        });
        EXPECT_TRUE(dito.contains("outra estação") && dito.contains(QString::fromUtf8(c.dito))) << dito.toStdString();
        EXPECT_TRUE(dito.contains("nada foi enviado à SEFAZ")) << dito.toStdString();
        EXPECT_EQ(cabecalhos, 0);
        if (c.campo) EXPECT_EQ(mostrado, c.valor.toString());
        EXPECT_EQ(m.db().committed("sp_nota_fiscal_final_json"), 1);
        EXPECT_EQ(s.estado().at("NOTA_FISCAL").linhas.front().value(coluna).toString(), c.depois.toString());
        EXPECT_EQ(m.autorizacoesPedidas(), 1);
    }
}

// A sale of the receipt another workstation invoiced by another note, or the
// company's print choice changed elsewhere, while the note was sent: the
// issue stands, the sales and the choice are not written over, and the
// operator is told.
TEST(CupomEmissaoConcorrente, VendaDeOutraNotaEEscolhaDeImpressaoMudadaNaoSaoEscritasPorCima)
{
    struct Caso {
        const char* tabela;
        const char* coluna;
        QVariant valor;
        const char* escrita;
        const char* dito;
    };
    const Caso casos[] = {
        {"SAIDA", "NFE_COD", 124, "UPDATE SAIDA SET FATSN='S'", "faturada por outra nota fiscal em outra estação"},
        {"EMPRESA_SAT", "PREVIE", 2, "Update EMPRESA_SAT SET PREVIE=", "escolha de impressão do cupom foi alterada em outra estação"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.coluna);
        MundoEmissao m;
        ServidorModelo& s = *m.modelo;
        const QString tabela = QString::fromLatin1(c.tabela), coluna = QString::fromLatin1(c.coluna);
        const QVariant valor = c.valor;
        // Before the key's code, after the header and the document: the issue is under way.
        s.outraEstacao(5, [tabela, coluna, valor](Tabs& t, const FakeCall&) {
            t[tabela].alterar([](const QVariantMap&) { return true; }, {{coluna, valor}});
        });
        m.percorrer();
        const QString dito = m.operador().texts().join('\n');
        EXPECT_TRUE(dito.contains(QString::fromUtf8(c.dito))) << dito.toStdString();
        EXPECT_EQ(m.db().committed(c.escrita), 0);
        EXPECT_EQ(s.estado().at(tabela).linhas.front().value(coluna), valor);
        EXPECT_EQ(s.estado().at("NOTA_FISCAL").linhas.front().value("NFIMP").toString(), "S");
    }
}

// Another workstation on the same note, as what it leaves on the server:
// it issues the note (under the key's code the note holds, else its own
// 87654321: the marks, the dates, the key's row, the document and the sales),
// it keeps the key's code first, or it deletes the note it read unissued and
// without a code. OUTRA marks the note the other workstation issued (a column
// of the test's own). What the other's issue left at the authority is brought
// to the stand-in before every statement: the note authorised there under the
// other's key, with the stand-in's first protocol.
constexpr qint64 kCodigoDaOutra = 87654321;

QString outraProtocolo() { return QStringLiteral("135%1%2").arg(QDate::currentDate().toString(QStringLiteral("yy"))).arg(1, 10, 10, QLatin1Char('0')); }

struct MundoOutra : MundoEmissao {
    MundoOutra()
    {
        FakeDatabaseVerificar(CupomAutoridadeTela::db, [this, vivo = vivo_](const FakeCall&) {
            if (*vivo) autoridadeAcompanhar();
            return QString();
        });
    }
    ~MundoOutra() override { *vivo_ = false; }
    // The other workstation's issue, at the authority as on the server.
    void autoridadeAcompanhar()
    {
        const Tabs t = modelo->estado();
        for (const QVariantMap& l : t.at("NOTA_FISCAL").linhas)
            if (l.value("OUTRA") == "S") {
                const QString chave = chaveDoCupom(l.value("NCHAVE").toLongLong());
                if (!sefaz.notas().contains(chave)) {
                    sefaz.registrarAutorizada(chave);
                    outraAutorizou = true;
                }
            }
    }
    // Authorised once at most, counting the other workstation's.
    QString autorizacoesConferir()
    {
        autoridadeAcompanhar();
        int n = outraAutorizou ? 1 : 0;
        for (const SefazFalsa::Pedido& p : sefaz.pedidos()) n += p.servico == u"NFeAutorizacao4" && p.cStat == 100;
        if (n > 1) return QStringLiteral("o cupom foi autorizado %1 vezes, contando a outra estação").arg(n);
        return autoridadeConferir();
    }
    std::shared_ptr<bool> vivo_ = std::make_shared<bool>(true);
    bool outraAutorizou = false;

    static void outraEmite(Tabs& t, const FakeCall&)
    {
        ServidorModelo::Tabela& notas = t["NOTA_FISCAL"];
        for (QVariantMap& l : notas.linhas) {
            if (!emissaoDaNota(l) || l.value("NFIMP").toString() != u"N") continue;
            if (l.value("NCHAVE").isNull()) l["NCHAVE"] = kCodigoDaOutra;
            l["NFIMP"] = "S";
            l["NFDATA"] = "hoje";
            l["DATFAT"] = "hoje";
            l["OUTRA"] = "S";
            const QString chave = chaveDoCupom(l.value("NCHAVE").toLongLong());
            ServidorModelo::Tabela& e = t["NOTA_FISCAL_NFe"];
            e.excluir([](const QVariantMap&) { return true; });
            e.inserir({{"EMPCODIGO", 7}, {"CODNF", 123}, {"MODELO", "65"}, {"SERIE", "1"}, {"CHAVE", "NFe" + chave},
                       {"ARQXML", chave + "-nfe.xml"}, {"PROTOCOLO", outraProtocolo()}});
            ServidorModelo::Tabela& x = t["NOTA_FISCAL_XML"];
            x.excluir([](const QVariantMap& d) { return d.value("TIPDOC") == "D"; });
            x.inserir({{"EMPCODIGO", 7}, {"CODNF", 123}, {"MODELO", "65"}, {"SERIE", "1"}, {"TIPDOC", "D"}, {"CHAVE", chave},
                       {"PROTOCOLO", outraProtocolo()}});
            t["SAIDA"].alterar([](const QVariantMap&) { return true; }, {{"FATSN", "S"}, {"NFE_COD", 123}, {"NFE_EMP", 7}});
        }
    }

    static void outraGuardaOCodigo(Tabs& t, const FakeCall&)
    {
        t["NOTA_FISCAL"].alterar([](const QVariantMap& l) { return emissaoDaNota(l) && l.value("NFIMP").toString() == u"N" && l.value("NCHAVE").isNull(); },
                                 {{"NCHAVE", kCodigoDaOutra}});
    }

    static void outraExclui(Tabs& t, const FakeCall&)
    {
        t["NOTA_FISCAL"].excluir([](const QVariantMap& l) { return emissaoDaNota(l) && l.value("NFIMP").toString() == u"N" && l.value("NCHAVE").isNull(); });
    }
};

// A write of this workstation that changes the note, kept after the other
// workstation issued it (the road's write number `antes` or later).
QString outraEmitidaProibido(Varredura::Execucao& e, int antes)
{
    bool emitida = false;
    const Tabs agora = e.servidor().estado();
    for (const QVariantMap& l : agora.at("NOTA_FISCAL").linhas) emitida = emitida || l.value("OUTRA") == "S";
    if (!emitida) return {};
    static const QStringList daNota{"sp_nota_fiscal_final_json", "SP_NOTA_FISCAL_CRITICA_PROD", "SET NFCNPJCPF", "SET NCHAVE=", "SET CANCELADA='I'",
                                    "set NFIMP='S'", "UPDATE SAIDA SET FATSN='S'", "DELETE FROM NOTA_FISCAL_PROD"};
    int escrita = 0;
    for (const auto& [c, mantida] : e.db().callsHeld()) {
        if (!e.servidor().escreve(c)) continue;
        if (mantida && escrita >= antes)
            for (const QString& f : daNota)
                if (c.procedure.compare(f, Qt::CaseInsensitive) == 0 || c.contains(f))
                    return QStringLiteral("uma escrita desta estação entrou no cupom emitido em outra: ") + f;
        ++escrita;
    }
    return {};
}

// One move of the other workstation, run before each write of the issue and
// between the key's code lost, dropped or refused and F10 again.
// `aindaQuebra`: the move's known break, not mended yet (empty: none).
void outraVarrer(const QString& nome, ServidorModelo::Aplicar aplicar, Varredura::Proibido proibido, const QString& aindaQuebra = {})
{
    Varredura v{QStringLiteral("emissão do cupom, ") + nome, [] { return std::make_unique<MundoOutra>(); }};
    emissaoPreparar(v, false);
    v.semProximoNenhum();
    v.avisoAceito(QStringLiteral("já foi emitido"));
    v.avisoAceito(QStringLiteral("não existe mais no servidor"));
    v.condicao([](Varredura::Execucao& e) { return static_cast<MundoOutra&>(e).autorizacoesConferir(); });
    v.escritasCom(QStringLiteral("SET NCHAVE="));
    v.outraEstacao(nome, std::move(aplicar), std::move(proibido));
    if (!aindaQuebra.isEmpty()) v.aindaQuebra(aindaQuebra);
    QElapsedTimer relogio;
    relogio.start();
    const Varredura::Relatorio r = v.rodar();
    EXPECT_GE(r.escritas, 8) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela() << "escritas: " << r.escritasVistas.join(" / ").toStdString();
    std::cout << "varredura da emissão do cupom, " << nome.toStdString() << ": " << r.escritas << " escritas, " << r.execucoes << " execuções, "
              << r.quebras.size() << " quebras, " << relogio.elapsed() / 1000.0 << " s\n";
}

TEST(VarreduraCupomOutraEstacao, OutraEstacaoQueEmiteOCupomNaoRecebeNadaDestaNemUmaSegundaAutorizacao)
{
    outraVarrer(QStringLiteral("outra estação emite o cupom"), MundoOutra::outraEmite, outraEmitidaProibido);
}
TEST(VarreduraCupomOutraEstacao, OCodigoDaChaveGuardadoPorOutraEstacaoEOQueVaiParaASefaz)
{
    outraVarrer(QStringLiteral("outra estação guarda o código da chave"), MundoOutra::outraGuardaOCodigo, {});
}
TEST(VarreduraCupomOutraEstacao, OCupomExcluidoPorOutraEstacaoNaoEAutorizadoNemRefeito)
{
    outraVarrer(QStringLiteral("outra estação exclui o cupom não emitido"), MundoOutra::outraExclui, {});
}

} // namespace

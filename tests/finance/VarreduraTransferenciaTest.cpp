// The till transfer with a cheque swept: the transfer begun by "Infromar
// Cheque", the till's cheque sent to it, the lines and the final step on
// Confirmar, each write lost, dropped or refused in turn, then the operator's
// next move as the dialog invites it.
#include "VarreduraCaixa.h"
#include "finance/UChequeNoCaixa.h"
#include "finance/ULogiTrans.h"
#include "finance/UTransfCaixa.h"
#include "core/PassosDevidos.h"
#include "platform/db/Escritas.h"
#include "tests/support/VarreduraParada.h"

#include <QPushButton>
#include <iostream>
#include <map>
#include <set>

namespace {

// The till's transfers (company 2, user 7) as the server holds them: the
// header with the mark its batch wrote (compared not at all: drawn anew by
// each dialog), its lines (CAIXA_FRENTE_FORPAG) and its cheque links
// (LANC_CHEQ_CAIXA), both compared without the header's number, so a header
// made again under another number is the same when it holds the same.
struct MundoTransferencia : VarrCaixaMundo<TFTransfCaixa> {
    static bool cabecalho(const QVariantMap& l, qint64 cod, qint64 emp)
    {
        return VarrCaixaCampo(l, "CAICOD").toLongLong() == cod && VarrCaixaCampo(l, "EMPCODIGO").toLongLong() == emp;
    }
    // The transfer a cheque statement names ("CODCAI=812 and EMPCAI=2"), or the cheque's links.
    qint64 ligados(qint64 cod, qint64 emp, qint64 cheque = 0) const
    {
        qint64 n = 0;
        for (const QVariantMap& l : VarrCaixaLinhas(modelo, "LANC_CHEQ_CAIXA"))
            if (VarrCaixaCampo(l, "CODCAI").toLongLong() == cod && VarrCaixaCampo(l, "EMPCAI").toLongLong() == emp
                && (!cheque || VarrCaixaCampo(l, "CODCHE").toLongLong() == cheque))
                ++n;
        return n;
    }

    // The cheques transfer `cod` holds, or (naTransferencia false) those still in
    // the till it does not hold: in no finished transfer.
    std::vector<QVariantMap> cheques(qint64 cod, qint64 emp, bool naTransferencia) const
    {
        const ServidorModelo::Tabelas t = modelo.estado();
        std::vector<QVariantMap> r;
        for (const QVariantMap& ch : t.at("LANC_CHEQ").linhas) {
            const qint64 n = VarrCaixaCampo(ch, "LANCCHEQ").toLongLong();
            bool nesta = false, levado = false;
            for (const QVariantMap& l : t.at("LANC_CHEQ_CAIXA").linhas) {
                if (VarrCaixaCampo(l, "CODCHE").toLongLong() != n) continue;
                nesta = nesta || (VarrCaixaCampo(l, "CODCAI").toLongLong() == cod && VarrCaixaCampo(l, "EMPCAI").toLongLong() == emp);
                for (const QVariantMap& h : t.at("CAIXA_FRENTE").linhas)
                    levado = levado || (cabecalho(h, VarrCaixaCampo(l, "CODCAI").toLongLong(), VarrCaixaCampo(l, "EMPCAI").toLongLong())
                                        && !Money::fromVariant(VarrCaixaCampo(h, "VALDEB")).isZero());
            }
            if (naTransferencia ? nesta : !nesta && !levado) r.push_back(ch);
        }
        return r;
    }

    MundoTransferencia()
    {
        TransfCaixaReiniciar();
        ChequeNoCaixaReiniciar();
        LogiTransReiniciar();
        TransfCaixa.TransfCaixaUsuario = 7;
        banco.on("FROM FORMA_PAGTO WHERE VISCAIX='S' ORDER BY FORMPAGTIPO")
            .rows({"FORMPAG", "FORMPAGTIPO", "TITINT"}, {{3, "CHEQUE", "H"}, {1, "DINHEIRO", "A"}});
        // The till holds what its sales brought (150.00 in cash and a cheque of
        // 100.00 at the start), less what finished transfers took.
        banco.on("FN_SAL_CX_FORPAG").reply([this](const FakeCall&) {
            Money dinheiro, cheque;
            for (const QVariantMap& l : VarrCaixaLinhas(modelo, "VENDA_CAIXA"))
                (VarrCaixaCampo(l, "FORPAG").toLongLong() == 1 ? dinheiro : cheque) += Money::fromVariant(VarrCaixaCampo(l, "VALOR"));
            for (const QVariantMap& l : VarrCaixaLinhas(modelo, "CAIXA_FRENTE")) {
                const qint64 cod = VarrCaixaCampo(l, "CAICOD").toLongLong();
                if (cod == 800 || Money::fromVariant(VarrCaixaCampo(l, "VALDEB")).isZero()) continue;
                for (const QVariantMap& f : VarrCaixaLinhas(modelo, "CAIXA_FRENTE_FORPAG"))
                    if (VarrCaixaCampo(f, "CAICOD").toLongLong() == cod)
                        (VarrCaixaCampo(f, "FORPAG").toLongLong() == 1 ? dinheiro : cheque) -= Money::fromVariant(VarrCaixaCampo(f, "VALOR"));
            }
            FakeAnswer a;
            a.columns = QStringList{"FORMPAG", "FORMPAGTIPO", "VALOR"};
            a.rows = {{1, "DINHEIRO", QVariant::fromValue(dinheiro)}, {3, "CHEQUE", QVariant::fromValue(cheque)}};
            return a;
        });
        banco.on("SELECT SENHASN FROM TIPO_MOV_CAIXA").row({"SENHASN"}, {"N"});
        // The header's document, read as the dialog takes the header.
        modelo.linhas("SELECT CAIDOC FROM CAIXA_FRENTE WHERE CAICOD=", "CAIXA_FRENTE", {"CAIDOC"}, [](const QVariantMap& l, const FakeCall& c) {
            return cabecalho(l, VarrCaixaNumero(c.sql, "CAICOD="), VarrCaixaNumero(c.sql, "EMPCODIGO="));
        });
        // The till's balance check: the cheque line must be the cheques the transfer holds.
        banco.proc("SP_API_CAIXA_TRANSFERENCIA_VERIFICA_SALDO").reply([](const FakeCall& c) {
            const Money cheques = Money::fromVariant(c.input("CHA")) + Money::fromVariant(c.input("CHP")) + Money::fromVariant(c.input("CHD"));
            const bool confere = c.input("FOR").toLongLong() != 3 || Money::fromVariant(c.input("VAL")) == cheques;
            FakeAnswer a;
            a.outputs = {{"CHE", confere ? "S" : "N"}, {"MEN", confere ? QString() : QStringLiteral("Cheques divergentes")}};
            return a;
        });

        modelo.tabela("CAIXA_FRENTE", {"CAICOD", "EMPCODIGO", "USUCOD", "VALDEB", "CAIDOC"}, "CAICOD",
                      {{{"CAICOD", 800}, {"EMPCODIGO", 2}, {"USUCOD", 3}, {"VALDEB", "9.00"}, {"CAIDOC", "0"}}});
        modelo.tabela("CAIXA_FRENTE_FORPAG", {"CAICOD", "EMPCODIGO", "FORPAG", "VALOR"});
        modelo.tabela("LANC_CHEQ_CAIXA", {"CODCHE", "EMPCOD", "CODCAI", "EMPCAI", "USUCAI"});
        // What the till's sales brought, by form, and the cheques among it.
        modelo.tabela("VENDA_CAIXA", {"FORPAG", "VALOR"}, {}, {{{"FORPAG", 1}, {"VALOR", "150.00"}}, {{"FORPAG", 3}, {"VALOR", "100.00"}}});
        modelo.tabela("LANC_CHEQ", {"LANCCHEQ", "LANCHEQVALOR"}, {}, {{{"LANCCHEQ", 41}, {"LANCHEQVALOR", "100.00"}}});
        // A day's sales at the till (made by the sale screen, outside this road).
        modelo.escrita(QStringLiteral("INSERT INTO VENDA_CAIXA("), [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const QStringList v = QRegularExpression(QStringLiteral("VALUES\\(([^)]*)\\)")).match(c.sql).captured(1).split(u',');
            t["VENDA_CAIXA"].inserir({{"FORPAG", v.value(0).toLongLong()}, {"VALOR", v.value(1)}});
        });
        modelo.escrita(QStringLiteral("INSERT INTO LANC_CHEQ("), [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const QStringList v = QRegularExpression(QStringLiteral("VALUES\\(([^)]*)\\)")).match(c.sql).captured(1).split(u',');
            t["LANC_CHEQ"].inserir({{"LANCCHEQ", v.value(0).toLongLong()}, {"LANCHEQVALOR", v.value(1)}});
        });
        modelo.escrita(QStringLiteral("SP_API_CAIXA_TRANSFERENCIA_INCLUIR"), [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            // The fragment is also the start of the lines' procedure.
            if (c.procedure.compare(QLatin1String("SP_API_CAIXA_TRANSFERENCIA_INCLUIR"), Qt::CaseInsensitive) != 0) return;
            t["CAIXA_FRENTE"].inserir({{"EMPCODIGO", c.input("EMP")}, {"USUCOD", c.input("USU")}, {"VALDEB", 0}, {"CAIDOC", QVariant()}});
        });
        // The call is already held when it is answered: its header is the last one the server numbered.
        banco.proc("SP_API_CAIXA_TRANSFERENCIA_INCLUIR").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.outputs = {{"COD", modelo.estado().at("CAIXA_FRENTE").proxima - 1}};
            return a;
        });
        modelo.escrita(QStringLiteral("SP_API_CAIXA_TRANSFERENCIA_INCLUIR_FORMA"), [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            t["CAIXA_FRENTE_FORPAG"].inserir({{"CAICOD", c.input("COD").toLongLong()}, {"EMPCODIGO", c.input("EMP").toLongLong()},
                                              {"FORPAG", c.input("FOR").toLongLong()}, {"VALOR", Money::fromVariant(c.input("VAL")).toSql()}});
        });
        modelo.escrita(QStringLiteral("SP_API_CAIXA_TRANSFERENCIA_FINAL"), [this](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const qint64 cod = c.input("COD").toLongLong(), emp = c.input("EMP").toLongLong();
            finalizadas.insert(cod);
            t["CAIXA_FRENTE"].alterar([&](const QVariantMap& l) { return cabecalho(l, cod, emp); },
                                      {{"VALDEB", Money::fromVariant(c.input("VAL")).toSql()}, {"CAIDOC", c.input("DOC").toString()}});
        });
        modelo.escrita(QStringLiteral("Insert Into LANC_CHEQ_CAIXA("), [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const QStringList v = QRegularExpression(QStringLiteral("VALUES\\(([^)]*)\\)")).match(c.sql).captured(1).split(u',');
            t["LANC_CHEQ_CAIXA"].inserir({{"CODCHE", v.value(0).toLongLong()}, {"EMPCOD", v.value(1).toLongLong()}, {"CODCAI", v.value(2).toLongLong()},
                                          {"EMPCAI", v.value(3).toLongLong()}, {"USUCAI", v.value(4).toLongLong()}});
        });
        // Every link of a transfer dropped (the cheque dialog cancelled), or the transfer undone with them.
        modelo.escrita(QStringLiteral("Delete from LANC_CHEQ_CAIXA Where CODCAI="), [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const qint64 cai = VarrCaixaNumero(c.sql, "CODCAI="), empcai = VarrCaixaNumero(c.sql, "EMPCAI=");
            t["LANC_CHEQ_CAIXA"].excluir([&](const QVariantMap& l) {
                return VarrCaixaCampo(l, "CODCAI").toLongLong() == cai && VarrCaixaCampo(l, "EMPCAI").toLongLong() == empcai;
            });
            const qint64 cod = VarrCaixaNumero(c.sql, "CAICOD="), emp = VarrCaixaNumero(c.sql, "EMPCODIGO=");
            if (c.contains(QStringLiteral("Delete From CAIXA_FRENTE "))) {
                t["CAIXA_FRENTE"].excluir([&](const QVariantMap& l) { return cabecalho(l, cod, emp); });
                t["CAIXA_FRENTE_FORPAG"].excluir([&](const QVariantMap& l) { return cabecalho(l, cod, emp); });
            }
        });
        // One cheque's link removed.
        modelo.escrita(QStringLiteral("Delete LANC_CHEQ_CAIXA Where"), [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const qint64 emp = VarrCaixaNumero(c.sql, "EMPCOD="), che = VarrCaixaNumero(c.sql, "CODCHE="), cai = VarrCaixaNumero(c.sql, "CODCAI=");
            t["LANC_CHEQ_CAIXA"].excluir([&](const QVariantMap& l) {
                return VarrCaixaCampo(l, "EMPCOD").toLongLong() == emp && VarrCaixaCampo(l, "CODCHE").toLongLong() == che
                       && VarrCaixaCampo(l, "CODCAI").toLongLong() == cai;
            });
        });

        // The cheque lists: each cheque (a vista) is in the till until this
        // transfer holds it, and leaves it with a finished transfer.
        const QStringList colunas{"LANCCHEQ", "LANCHEDAT", "LANCHEQNUMCHEQ", "LANCHEQNOMECHEQ", "LANCHEQVALOR", "LANCHEQVENC",
                                  "LANCHEQOBS", "LANCHEQNOMENOCLIE", "LANCHEQTIPCHEQ", "LANCHEQCOMP", "LANCHEQCONTA",
                                  "LANCHEQAGENCIA", "BANCNOME", "USUARIO", "MOTIVODEV", "EMPCODIGO"};
        const auto lista = [this, colunas](bool naTransferencia) {
            return [this, colunas, naTransferencia](const FakeCall& c) {
                FakeAnswer a;
                a.columns = colunas;
                for (const QVariantMap& l : cheques(VarrCaixaNumero(c.sql, "CODCAI="), VarrCaixaNumero(c.sql, "EMPCAI="), naTransferencia)) {
                    const qint64 n = VarrCaixaCampo(l, "LANCCHEQ").toLongLong();
                    a.rows.push_back({n, "2026-12-01", 1000 + n, "EMITENTE", VarrCaixaCampo(l, "LANCHEQVALOR"), "2026-12-20", "", "CLIENTE", "A",
                                      18, "12345", "42", "BANCO", "ANA", "", 2});
                }
                return a;
            };
        };
        banco.on("From LANC_CHEQ,BANCO,USUARIO").reply(lista(false));
        banco.on("EMPCODIGO,LANCHEQTIPCHEQ From LANC_CHEQ LEFT JOIN").reply(lista(true));
        banco.on("Select LANCHEQTIPCHEQ TIPO").reply([this](const FakeCall& c) {
            FakeAnswer a;
            a.columns = QStringList{"TIPO", "VALOR"};
            Money soma;
            const std::vector<QVariantMap> nela = cheques(VarrCaixaNumero(c.sql, "CODCAI="), VarrCaixaNumero(c.sql, "EMPCAI="), true);
            for (const QVariantMap& l : nela) soma += Money::fromVariant(VarrCaixaCampo(l, "LANCHEQVALOR"));
            if (!nela.empty()) a.rows = {{"A", soma.toSql()}};
            return a;
        });

        // In the cheque dialog the operator sends the till's cheques and concludes, printing no list.
        op.setDefaultAnswer(false);
        op.onModal("TFChequeNoCaixa", [](QDialog& d) {
            d.show();
            d.findChild<QPushButton*>("BBEnviarTodos")->click();
            d.findChild<QPushButton*>("BBConcluir")->click();
            return d.result();
        });
        // The voucher's header read names its transfer; its preview shown counts for it.
        banco.on("FROM CAIXA_FRENTE C LEFT JOIN USUARIO").reply([this](const FakeCall& c) {
            comprovanteLido = c.binds.value(0).toLongLong();
            return FakeAnswer{};
        });
        op.onModal("QPrintPreviewDialog", [this](QDialog&) {
            ++comprovantes[comprovanteLido];
            return int(QDialog::Accepted);
        });
        // A voucher owed after a stop is taken when offered.
        op.answerTo(QStringLiteral("Deseja imprimi-lo agora"), true);
    }
    // The transfers this workstation's final step finished, and the vouchers shown, by transfer.
    std::set<qint64> finalizadas;
    qint64 comprovanteLido = 0;
    std::map<qint64, int> comprovantes;
    // Each transfer of the till this workstation finished has its voucher
    // shown once, never another one's; with `devidoBasta`, one not shown may still be owed
    // for the next opening instead.
    QString comprovantesConferir(bool devidoBasta) const
    {
        std::map<qint64, int> devidos;
        for (const QVariantMap& l : VarrCaixaLinhas(modelo, "CAIXA_FRENTE"))
            if (VarrCaixaCampo(l, "USUCOD").toLongLong() == 7 && !Money::fromVariant(VarrCaixaCampo(l, "VALDEB")).isZero()
                && finalizadas.count(VarrCaixaCampo(l, "CAICOD").toLongLong()))
                devidos[VarrCaixaCampo(l, "CAICOD").toLongLong()] = 1;
        std::set<qint64> guardados;
        for (const PassosDevidos::Passo& p : PassosDevidos::Listar(QStringLiteral("caixa.transferencia.comprovante")))
            guardados.insert(p.dados.value(QStringLiteral("CAICOD")).toLongLong());
        std::map<qint64, int> vistos = comprovantes;
        if (devidoBasta)
            for (const qint64 t : guardados)
                if (!vistos.count(t)) vistos[t] = 1;
        if (vistos == devidos && (devidoBasta || guardados.empty())) return {};
        const auto listar = [](const std::map<qint64, int>& m) {
            QStringList l;
            for (const auto& [t, n] : m) l << QStringLiteral("%1 x%2").arg(t).arg(n);
            return l.join(QStringLiteral(", "));
        };
        QStringList ainda;
        for (const qint64 t : guardados) ainda << QString::number(t);
        return QString::fromUtf8("comprovantes mostrados: [%1], devidos: [%2], ainda guardados: [%3]")
            .arg(listar(comprovantes), listar(devidos), ainda.join(QStringLiteral(", ")));
    }
    // What the operator saw before the program stopped: the transfer shown done.
    bool vistaConcluida = false;
    QPushButton* botao(const char* nome) { return f->findChild<QPushButton*>(QLatin1String(nome)); }
    // A later day's sales at the till (made by the sale screen, outside this
    // road): 150.00 in cash and cheque 42 of 100.00, what the first transfer took.
    void vendasDoDia()
    {
        const Db::EscopoGravar fora;
        DM1->Executar(QStringLiteral("INSERT INTO VENDA_CAIXA(FORPAG,VALOR) VALUES(1,150.00)"));
        DM1->Executar(QStringLiteral("INSERT INTO VENDA_CAIXA(FORPAG,VALOR) VALUES(3,100.00)"));
        DM1->Executar(QStringLiteral("INSERT INTO LANC_CHEQ(LANCCHEQ,LANCHEQVALOR) VALUES(42,100.00)"));
    }
    // The dialog opened fresh, as after a start: what the program kept of the till is gone.
    void abrirDeNovo()
    {
        f.reset();
        TransfCaixaReiniciar();
        ChequeNoCaixaReiniciar();
        LogiTransReiniciar();
        TransfCaixa.TransfCaixaUsuario = 7;
        abrir();
    }
    // The dialog opened as the operator opens it.
    void abrir()
    {
        f = std::make_unique<TFTransfCaixa>();
        f->show();
    }
    void percorrer() override
    {
        abrir();
        botao("BBInformarCheque")->click();
        botao("BBConfirma")->click();
    }
};

// What both sweeps of the transfer share: the balance check only reads, the
// texts that tell a transfer not done, the link's transfer number, and the
// operator's first next move.
void TransferenciaVarrer(Varredura& v)
{
    v.leitura(QStringLiteral("SP_API_CAIXA_TRANSFERENCIA_VERIFICA_SALDO"));
    v.avisoAceito(QString::fromUtf8("não foi concluída"));
    v.avisoAceito(QString::fromUtf8("não foi possível saber se a transferência"));
    v.avisoAceito(QString::fromUtf8("não foi desfeita"));
    v.numeroDeOutra(QStringLiteral("LANC_CHEQ_CAIXA"), QStringLiteral("CODCAI"));
    v.numeroDeOutra(QStringLiteral("CAIXA_FRENTE_FORPAG"), QStringLiteral("CAICOD"));
    v.proximo(QStringLiteral("Infromar Cheque e Confirmar de novo"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoTransferencia&>(e);
        if (m.f->Concluida || !m.f->isVisible()) return;
        m.botao("BBInformarCheque")->click();
        m.botao("BBConfirma")->click();
    });
}

TEST(VarreduraCaixa, ATransferenciaComChequeTerminaComoAEstradaRetaOuOOperadorSabe)
{
    Varredura v{QStringLiteral("transferência de caixa com cheque"), [] { return std::make_unique<MundoTransferencia>(); }};
    TransferenciaVarrer(v);
    // Closed (again when an undo refused keeps it open), then the transfer made anew.
    const auto deNovo = [](Varredura::Execucao& e, bool reiniciado) {
        auto& m = static_cast<MundoTransferencia&>(e);
        if (m.f->Concluida) return;
        if (m.f->isVisible()) m.botao("BBCancela")->click();
        if (m.f->isVisible() && !m.f->Concluida) m.botao("BBCancela")->click();
        if (m.f->Concluida) return;   // read back as recorded on the way out, and told so
        if (reiniciado) {
            // The program's memory of the till is gone; the journal is what it kept.
            TransfCaixaReiniciar();
            ChequeNoCaixaReiniciar();
            TransfCaixa.TransfCaixaUsuario = 7;
        }
        m.percorrer();
    };
    v.proximo(QStringLiteral("Cancelar e fazer a transferência de novo"), [deNovo](Varredura::Execucao& e) { deNovo(e, false); });
    v.reinicio(QStringLiteral("Cancelar, e a transferência feita de novo"), [deNovo](Varredura::Execucao& e) { deNovo(e, true); });
    // The program stopped with the dialog open: it goes without its close
    // handlers, the start settles the journal, and the next dialog does what
    // the header left behind owes before the transfer is made anew.
    v.condicao([](Varredura::Execucao& e) { return static_cast<MundoTransferencia&>(e).comprovantesConferir(true); });
    v.reinicio(QStringLiteral("tela destruída e a transferência feita de novo"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoTransferencia&>(e);
        if (m.f->Concluida) return;
        m.f.reset();
        TransfCaixaReiniciar();
        ChequeNoCaixaReiniciar();
        TransfCaixa.TransfCaixaUsuario = 7;
        Db::DiarioAcertar();
        m.percorrer();
    });
    const Varredura::Relatorio r = v.rodar();
    EXPECT_EQ(r.escritas, 5) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

// Another workstation writes a document on this dialog's open header before
// "Confirmar": the final step is refused, the operator reads what it holds,
// the transfer is undone as any transfer not finished, and made again it
// finishes once with the operator's document, the cheque in it once.
TEST(VarreduraCaixa, ODocumentoDaTransferenciaMudadoEmOutraEstacaoEDitoEATransferenciaFeitaDeNovo)
{
    MundoTransferencia m;
    m.abrir();
    m.botao("BBInformarCheque")->click();
    int escritas = 0;
    for (const auto& [c, mantida] : m.banco.callsHeld()) escritas += m.modelo.escreve(c);
    m.modelo.outraEstacao(escritas, [](ServidorModelo::Tabelas& t, const FakeCall&) {
        t["CAIXA_FRENTE"].alterar([](const QVariantMap& l) { return MundoTransferencia::cabecalho(l, 801, 2); }, {{"CAIDOC", "555"}});
    });
    m.op.clear();
    m.botao("BBConfirma")->click();
    EXPECT_TRUE(m.f->isVisible());
    EXPECT_FALSE(m.f->Concluida);
    EXPECT_EQ(m.op.texts(), (QStringList{QString::fromUtf8("A transferência 801 foi alterada em outra estação enquanto esta janela estava aberta: "
                                                           "nada foi concluído nela.\nDocumento gravado lá: 555"),
                                         QString::fromUtf8("A transferência não foi concluída e foi desfeita. Os cheques devem ser "
                                                           "informados novamente.")}));
    EXPECT_EQ(m.banco.committed("SP_API_CAIXA_TRANSFERENCIA_FINAL"), 0);

    m.op.clear();
    m.botao("BBInformarCheque")->click();
    m.botao("BBConfirma")->click();
    EXPECT_TRUE(m.f->Concluida) << m.op.texts().join('|').toStdString();
    EXPECT_EQ(m.banco.committed("SP_API_CAIXA_TRANSFERENCIA_FINAL"), 1);
    QStringList cabecalhos;
    for (const QVariantMap& l : VarrCaixaLinhas(m.modelo, "CAIXA_FRENTE"))
        if (VarrCaixaCampo(l, "USUCOD").toLongLong() == 7)
            cabecalhos << VarrCaixaCampo(l, "CAICOD").toString() + " " + Money::fromVariant(VarrCaixaCampo(l, "VALDEB")).toBr(2) + " "
                              + VarrCaixaCampo(l, "CAIDOC").toString();
    EXPECT_EQ(cabecalhos, QStringList{"802 250,00 0"}) << "the undone header gone, the new one finished with the operator's document";
    EXPECT_EQ(m.ligados(802, 2, 41), 1);
}

// The program stopped between any two writes of the transfer, the dialog
// opened fresh (it does what the header left behind owes), and the transfer
// made on it unless the stopped dialog showed it done or the start told it
// written; later, after the till's next sales, a second transfer of the same
// amount. The cheque never ends in two transfers, no line is held twice, no
// header left half done, and the second transfer is made whole.
TEST(VarreduraCaixa, ATransferenciaParadaEntreDuasEscritasTerminaNaAberturaSeguinte)
{
    Varredura v{QStringLiteral("transferência de caixa com cheque, programa parado"), [] { return std::make_unique<MundoTransferencia>(); }};
    TransferenciaVarrer(v);
    // A header the stopped dialog left open is undone at the next opening, and said so.
    v.avisoAceito(QStringLiteral("e foi desfeita"));
    VarreduraParada p{v, PassosDevidos::Acolher};
    p.vistoNaParada([](Varredura::Execucao& e) {
        auto& m = static_cast<MundoTransferencia&>(e);
        m.vistaConcluida = m.f && m.f->Concluida;
    });
    p.reabertura([](Varredura::Execucao& e) { static_cast<MundoTransferencia&>(e).abrirDeNovo(); });
    // What the stopped program recorded without showing its voucher has it
    // offered at the opening, and taken: each voucher shown once, none left owed.
    v.condicao([](Varredura::Execucao& e) { return static_cast<MundoTransferencia&>(e).comprovantesConferir(false); });
    p.proximo(QStringLiteral("Infromar Cheque e Confirmar na tela aberta"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoTransferencia&>(e);
        if (m.vistaConcluida || VarreduraParada::ditoGravado(m.op, QStringLiteral("A transferência")) || m.f->Concluida || !m.f->isVisible())
            return;
        m.botao("BBInformarCheque")->click();
        m.botao("BBConfirma")->click();
    });
    // Later, the till takes again what the first transfer took (its cash and
    // a new cheque), and a second transfer of the same amount is made: a new
    // move, never taken for the first one.
    p.depois(QStringLiteral("as vendas seguintes e uma segunda transferência do mesmo valor"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoTransferencia&>(e);
        m.vendasDoDia();
        m.abrirDeNovo();
        m.botao("BBInformarCheque")->click();
        m.botao("BBConfirma")->click();
    });
    const Varredura::Relatorio r = p.rodar();
    EXPECT_EQ(r.escritas, 5) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

// Another workstation sends the till's cheque 41 to its own transfer 799
// (while no transfer holds it) before each write of the road, and between a
// failed write and the next move: the cheque never ends in two transfers, and
// the operator is told when this transfer could not take it.
TEST(VarreduraCaixa, OutraEstacaoQueLevaOMesmoChequeNaoODeixaEmDuasTransferencias)
{
    Varredura v{QStringLiteral("transferência de caixa com cheque, outra estação"), [] { return std::make_unique<MundoTransferencia>(); }};
    v.soComOutraEstacao();
    TransferenciaVarrer(v);
    v.avisoAceito(QString::fromUtf8("já está em outra transferência"));
    v.outraEstacao(
        QStringLiteral("outra estação envia o cheque 41 à sua transferência 799"),
        [](ServidorModelo::Tabelas& t, const FakeCall&) {
            for (const QVariantMap& l : t["LANC_CHEQ_CAIXA"].linhas)
                if (VarrCaixaCampo(l, "CODCHE").toLongLong() == 41) return;
            t["LANC_CHEQ_CAIXA"].inserir({{"CODCHE", 41}, {"EMPCOD", 2}, {"CODCAI", 799}, {"EMPCAI", 2}, {"USUCAI", 9}});
        },
        [](Varredura::Execucao& e, int) {
            int n = 0;
            for (const QVariantMap& l : VarrCaixaLinhas(e.servidor(), "LANC_CHEQ_CAIXA"))
                if (VarrCaixaCampo(l, "CODCHE").toLongLong() == 41) ++n;
            return n > 1 ? QStringLiteral("o cheque 41 ficou em %1 transferências").arg(n) : QString();
        });
    const Varredura::Relatorio r = v.rodar();
    EXPECT_EQ(r.escritas, 5) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
    std::cout << "transferência, outra estação: " << r.escritas << " escritas, " << r.execucoes << " execuções, " << r.quebras.size() << " quebras\n";
}

// This transfer's open headers (the till user 7's, not yet finished) as another workstation finds them.
bool TransferenciaAberta(const QVariantMap& l)
{
    return VarrCaixaCampo(l, "USUCOD").toLongLong() == 7 && Money::fromVariant(VarrCaixaCampo(l, "VALDEB")).isZero()
           && VarrCaixaCampo(l, "CAIDOC") != QLatin1String("555000111");
}

// Rows of a table whose transfer (CAICOD or CODCAI) no header holds, or whose header matches.
int TransferenciaLinhas(const ServidorModelo::Tabelas& t, const std::function<bool(const QVariantMap* cabecalho, const QVariantMap& linha)>& conta)
{
    int n = 0;
    for (const auto& [tabela, coluna] : {std::pair{"CAIXA_FRENTE_FORPAG", "CAICOD"}, std::pair{"LANC_CHEQ_CAIXA", "CODCAI"}})
        for (const QVariantMap& l : t.at(QLatin1String(tabela)).linhas) {
            const QVariantMap* cab = nullptr;
            for (const QVariantMap& c : t.at(QStringLiteral("CAIXA_FRENTE")).linhas)
                if (VarrCaixaCampo(c, "CAICOD") == VarrCaixaCampo(l, coluna)) cab = &c;
            if (conta(cab, l)) ++n;
        }
    return n;
}

// Another workstation on this till's transfers, before each write of the road
// and between a failed write and the next move: it finishes this transfer's
// header, undoes it (its links and lines with it), or starts a transfer of
// its own for the same till user. Nothing of this road lands on a header it
// finished or undid after it did, and its own header is never taken, written
// on or undone from here.
TEST(VarreduraCaixa, OutraEstacaoQueConcluiDesfazOuComecaATransferenciaNadaRecebeDestaDepois)
{
    Varredura v{QStringLiteral("transferência de caixa com cheque, outra estação no cabeçalho"),
                [] { return std::make_unique<MundoTransferencia>(); }};
    v.soComOutraEstacao();
    TransferenciaVarrer(v);
    v.avisoAceito(QString::fromUtf8("em outra estação"));
    // A cheque taken back by the other's undo leaves the cheque line above the
    // cheques the transfer holds: the balance check stops it, and says so.
    v.avisoAceito(QString::fromUtf8("existe divergencia nos valores informados"));
    // Its finish stamps what the header held then: a line or link without the stamp came after.
    v.outraEstacao(
        QStringLiteral("outra estação conclui a transferência aberta"),
        [](ServidorModelo::Tabelas& t, const FakeCall&) {
            for (QVariantMap& c : t["CAIXA_FRENTE"].linhas) {
                if (!TransferenciaAberta(c)) continue;
                for (const char* tabela : {"CAIXA_FRENTE_FORPAG", "LANC_CHEQ_CAIXA"})
                    for (QVariantMap& l : t[QLatin1String(tabela)].linhas)
                        if (VarrCaixaCampo(l, tabela[0] == 'C' ? "CAICOD" : "CODCAI") == VarrCaixaCampo(c, "CAICOD")) l["OUTRA"] = "S";
                c["VALDEB"] = "77.00";
                c["FIM"] = "outra";
            }
        },
        [](Varredura::Execucao& e, int) {
            const ServidorModelo::Tabelas t = e.servidor().estado();
            for (const QVariantMap& c : t.at("CAIXA_FRENTE").linhas)
                if (VarrCaixaCampo(c, "FIM") == QLatin1String("outra") && Money::fromVariant(VarrCaixaCampo(c, "VALDEB")) != Money(77))
                    return QStringLiteral("o passo final desta estação caiu no cabeçalho concluído pela outra");
            const int depois = TransferenciaLinhas(t, [](const QVariantMap* c, const QVariantMap& l) {
                return c && VarrCaixaCampo(*c, "FIM") == QLatin1String("outra") && VarrCaixaCampo(l, "OUTRA").isNull();
            });
            return depois ? QStringLiteral("%1 linha(s) ou cheque(s) desta estação no cabeçalho concluído pela outra").arg(depois) : QString();
        });
    v.outraEstacao(
        QStringLiteral("outra estação desfaz a transferência aberta"),
        [](ServidorModelo::Tabelas& t, const FakeCall&) {
            for (const QVariantMap& c : t["CAIXA_FRENTE"].linhas) {
                if (!TransferenciaAberta(c)) continue;
                const QVariant cod = VarrCaixaCampo(c, "CAICOD");
                t["CAIXA_FRENTE_FORPAG"].excluir([&](const QVariantMap& l) { return VarrCaixaCampo(l, "CAICOD") == cod; });
                t["LANC_CHEQ_CAIXA"].excluir([&](const QVariantMap& l) { return VarrCaixaCampo(l, "CODCAI") == cod; });
            }
            t["CAIXA_FRENTE"].excluir(TransferenciaAberta);
        },
        [](Varredura::Execucao& e, int) {
            const int orfas = TransferenciaLinhas(e.servidor().estado(), [](const QVariantMap* c, const QVariantMap&) { return !c; });
            return orfas ? QStringLiteral("%1 linha(s) ou cheque(s) num cabeçalho desfeito").arg(orfas) : QString();
        });
    v.outraEstacao(
        QStringLiteral("outra estação começa uma transferência do mesmo caixa"),
        [](ServidorModelo::Tabelas& t, const FakeCall&) {
            // Numbered apart (900), so this road's headers keep their own numbers.
            t["CAIXA_FRENTE"].linhas.push_back({{"CAICOD", 900}, {"EMPCODIGO", 2}, {"USUCOD", 7}, {"VALDEB", 0}, {"CAIDOC", "555000111"}});
        },
        [](Varredura::Execucao& e, int) {
            const ServidorModelo::Tabelas t = e.servidor().estado();
            int dela = 0;
            for (const QVariantMap& c : t.at("CAIXA_FRENTE").linhas)
                if (VarrCaixaCampo(c, "CAIDOC") == QLatin1String("555000111")) {
                    ++dela;
                    if (!Money::fromVariant(VarrCaixaCampo(c, "VALDEB")).isZero())
                        return QStringLiteral("o passo final desta estação caiu no cabeçalho da outra");
                }
            if (dela != 1) return QStringLiteral("o cabeçalho da outra estação foi desfeito por esta");
            const int nela = TransferenciaLinhas(t, [](const QVariantMap* c, const QVariantMap&) {
                return c && VarrCaixaCampo(*c, "CAIDOC") == QLatin1String("555000111");
            });
            return nela ? QStringLiteral("%1 linha(s) ou cheque(s) desta estação no cabeçalho da outra").arg(nela) : QString();
        });
    const Varredura::Relatorio r = v.rodar();
    EXPECT_EQ(r.escritas, 5) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
    std::cout << "transferência, outra estação no cabeçalho: " << r.escritas << " escritas, " << r.execucoes << " execuções, "
              << r.quebras.size() << " quebras\n";
}

} // namespace

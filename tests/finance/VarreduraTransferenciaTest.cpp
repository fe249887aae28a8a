// The till transfer with a cheque swept: the transfer begun by "Infromar
// Cheque", the till's cheque sent to it, the lines and the final step on
// Confirmar, each write lost, dropped or refused in turn, then the operator's
// next move as the dialog invites it.
#include "VarreduraCaixa.h"
#include "finance/UChequeNoCaixa.h"
#include "finance/ULogiTrans.h"
#include "finance/UTransfCaixa.h"

#include <QPushButton>
#include <iostream>

namespace {

// The till's transfers (company 2, user 7) as the server holds them: the
// header, with its lines (FORMAS, "form=amount;") as a column of its own, so
// a header made again under another number is the same row when it holds the
// same; its cheque links are rows of LANC_CHEQ_CAIXA, compared without the
// header's number.
struct MundoTransferencia : VarrCaixaMundo<TFTransfCaixa> {
    static bool cabecalho(const QVariantMap& l, qint64 cod, qint64 emp)
    {
        return VarrCaixaCampo(l, "CAICOD").toLongLong() == cod && VarrCaixaCampo(l, "EMPCODIGO").toLongLong() == emp;
    }
    static FakeAnswer numero(const char* coluna, qint64 n)
    {
        FakeAnswer a;
        a.columns = QStringList{QLatin1String(coluna)};
        a.rows = {{n}};
        return a;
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

    MundoTransferencia()
    {
        TransfCaixaReiniciar();
        ChequeNoCaixaReiniciar();
        LogiTransReiniciar();
        TransfCaixa.TransfCaixaUsuario = 7;
        banco.on("FROM FORMA_PAGTO WHERE VISCAIX='S' ORDER BY FORMPAGTIPO")
            .rows({"FORMPAG", "FORMPAGTIPO", "TITINT"}, {{3, "CHEQUE", "H"}, {1, "DINHEIRO", "A"}});
        // The till holds 150.00 in cash and a cheque of 100.00, less what finished transfers took.
        banco.on("FN_SAL_CX_FORPAG").reply([this](const FakeCall&) {
            Money dinheiro = Money(150), cheque = Money(100);
            for (const QVariantMap& l : VarrCaixaLinhas(modelo, "CAIXA_FRENTE")) {
                if (VarrCaixaCampo(l, "CAICOD").toLongLong() == 800 || VarrCaixaCampo(l, "VALDEB").isNull()) continue;
                for (const QString& f : VarrCaixaCampo(l, "FORMAS").toString().split(u';', Qt::SkipEmptyParts))
                    (f.section(u'=', 0, 0) == u"1" ? dinheiro : cheque) -= Money::fromString(f.section(u'=', 1));
            }
            FakeAnswer a;
            a.columns = QStringList{"FORMPAG", "FORMPAGTIPO", "VALOR"};
            a.rows = {{1, "DINHEIRO", QVariant::fromValue(dinheiro)}, {3, "CHEQUE", QVariant::fromValue(cheque)}};
            return a;
        });
        banco.on("SELECT SENHASN FROM TIPO_MOV_CAIXA").row({"SENHASN"}, {"N"});
        // The till's balance check: the cheque line must be the cheques the transfer holds.
        banco.proc("SP_API_CAIXA_TRANSFERENCIA_VERIFICA_SALDO").reply([](const FakeCall& c) {
            const Money cheques = Money::fromVariant(c.input("CHA")) + Money::fromVariant(c.input("CHP")) + Money::fromVariant(c.input("CHD"));
            const bool confere = c.input("FOR").toLongLong() != 3 || Money::fromVariant(c.input("VAL")) == cheques;
            FakeAnswer a;
            a.outputs = {{"CHE", confere ? "S" : "N"}, {"MEN", confere ? QString() : QStringLiteral("Cheques divergentes")}};
            return a;
        });

        modelo.tabela("CAIXA_FRENTE", {"CAICOD", "EMPCODIGO", "USUCOD", "VALDEB", "FORMAS"}, "CAICOD",
                      {{{"CAICOD", 800}, {"EMPCODIGO", 2}, {"USUCOD", 3}, {"VALDEB", "9.00"}, {"FORMAS", "1=9.00;"}}});
        modelo.tabela("LANC_CHEQ_CAIXA", {"CODCHE", "EMPCOD", "CODCAI", "EMPCAI", "USUCAI"});
        modelo.escrita(QStringLiteral("SP_API_CAIXA_TRANSFERENCIA_INCLUIR"), [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            // The fragment is also the start of the lines' procedure.
            if (c.procedure.compare(QLatin1String("SP_API_CAIXA_TRANSFERENCIA_INCLUIR"), Qt::CaseInsensitive) != 0) return;
            t["CAIXA_FRENTE"].inserir({{"EMPCODIGO", c.input("EMP")}, {"USUCOD", c.input("USU")}, {"VALDEB", QVariant()},
                                       {"FORMAS", ""}});
        });
        banco.proc("SP_API_CAIXA_TRANSFERENCIA_INCLUIR").reply([this](const FakeCall&) {
            qint64 cod = 0;
            for (const QVariantMap& l : VarrCaixaLinhas(modelo, "CAIXA_FRENTE")) cod = std::max(cod, VarrCaixaCampo(l, "CAICOD").toLongLong());
            FakeAnswer a;
            a.outputs = {{"COD", cod}};
            return a;
        });
        modelo.escrita(QStringLiteral("SP_API_CAIXA_TRANSFERENCIA_INCLUIR_FORMA"), [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const qint64 cod = c.input("COD").toLongLong(), emp = c.input("EMP").toLongLong();
            for (QVariantMap& l : t["CAIXA_FRENTE"].linhas)
                if (cabecalho(l, cod, emp))
                    l["FORMAS"] = l["FORMAS"].toString() + c.input("FOR").toString() + u'=' + Money::fromVariant(c.input("VAL")).toSql() + u';';
        });
        modelo.escrita(QStringLiteral("SP_API_CAIXA_TRANSFERENCIA_FINAL"), [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const qint64 cod = c.input("COD").toLongLong(), emp = c.input("EMP").toLongLong();
            t["CAIXA_FRENTE"].alterar([&](const QVariantMap& l) { return cabecalho(l, cod, emp); },
                                      {{"VALDEB", Money::fromVariant(c.input("VAL")).toSql()}});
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
            if (c.contains(QStringLiteral("Delete From CAIXA_FRENTE")))
                t["CAIXA_FRENTE"].excluir([&](const QVariantMap& l) { return cabecalho(l, cod, emp); });
        });
        // One cheque's link removed.
        modelo.escrita(QStringLiteral("Delete LANC_CHEQ_CAIXA Where"), [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const qint64 emp = VarrCaixaNumero(c.sql, "EMPCOD="), che = VarrCaixaNumero(c.sql, "CODCHE="), cai = VarrCaixaNumero(c.sql, "CODCAI=");
            t["LANC_CHEQ_CAIXA"].excluir([&](const QVariantMap& l) {
                return VarrCaixaCampo(l, "EMPCOD").toLongLong() == emp && VarrCaixaCampo(l, "CODCHE").toLongLong() == che
                       && VarrCaixaCampo(l, "CODCAI").toLongLong() == cai;
            });
        });

        // The marks and read-backs of the header, the final step, the undo and a cheque link.
        modelo.maximo("SELECT ISNULL(MAX(CAICOD),0) COD FROM CAIXA_FRENTE WHERE EMPCODIGO=", "CAIXA_FRENTE", "CAICOD", "COD",
                      [](const QVariantMap& l, const FakeCall& c) {
                          return VarrCaixaCampo(l, "EMPCODIGO").toLongLong() == VarrCaixaNumero(c.sql, "EMPCODIGO=");
                      });
        banco.on("SELECT ISNULL(MIN(CAICOD),0) COD FROM CAIXA_FRENTE C WHERE").reply([this](const FakeCall& c) {
            qint64 m = 0;
            for (const QVariantMap& l : VarrCaixaLinhas(modelo, "CAIXA_FRENTE")) {
                const qint64 cod = VarrCaixaCampo(l, "CAICOD").toLongLong();
                if (VarrCaixaCampo(l, "EMPCODIGO").toLongLong() == VarrCaixaNumero(c.sql, "EMPCODIGO=") && cod > VarrCaixaNumero(c.sql, "CAICOD>")
                    && VarrCaixaCampo(l, "USUCOD").toLongLong() == VarrCaixaNumero(c.sql, "USUCOD=")
                    && Money::fromString(VarrCaixaCampo(l, "VALDEB").toString()).isZero() && VarrCaixaCampo(l, "FORMAS").toString().isEmpty())
                    m = m ? std::min(m, cod) : cod;
            }
            return numero("COD", m);
        });
        // The cheque lists: cheque 41 (100.00, a vista) is in the till until this transfer holds it.
        const QStringList colunas{"LANCCHEQ", "LANCHEDAT", "LANCHEQNUMCHEQ", "LANCHEQNOMECHEQ", "LANCHEQVALOR", "LANCHEQVENC",
                                  "LANCHEQOBS", "LANCHEQNOMENOCLIE", "LANCHEQTIPCHEQ", "LANCHEQCOMP", "LANCHEQCONTA",
                                  "LANCHEQAGENCIA", "BANCNOME", "USUARIO", "MOTIVODEV", "EMPCODIGO"};
        const QVariantList cheque{41, "2026-12-01", 1041, "EMITENTE", "100.00", "2026-12-20", "", "CLIENTE", "A", 18, "12345", "42",
                                  "BANCO", "ANA", "", 2};
        const auto lista = [this, colunas, cheque](bool naTransferencia) {
            return [this, colunas, cheque, naTransferencia](const FakeCall& c) {
                FakeAnswer a;
                a.columns = colunas;
                if ((ligados(VarrCaixaNumero(c.sql, "CODCAI="), VarrCaixaNumero(c.sql, "EMPCAI="), 41) > 0) == naTransferencia) a.rows = {cheque};
                return a;
            };
        };
        banco.on("From LANC_CHEQ,BANCO,USUARIO").reply(lista(false));
        banco.on("EMPCODIGO,LANCHEQTIPCHEQ From LANC_CHEQ LEFT JOIN").reply(lista(true));
        banco.on("Select LANCHEQTIPCHEQ TIPO").reply([this](const FakeCall& c) {
            FakeAnswer a;
            a.columns = QStringList{"TIPO", "VALOR"};
            if (ligados(VarrCaixaNumero(c.sql, "CODCAI="), VarrCaixaNumero(c.sql, "EMPCAI="), 41) > 0) a.rows = {{"A", "100.00"}};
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
        op.onModal("QPrintPreviewDialog", [](QDialog&) { return int(QDialog::Accepted); });
    }
    QPushButton* botao(const char* nome) { return f->findChild<QPushButton*>(QLatin1String(nome)); }
    void percorrer() override
    {
        f = std::make_unique<TFTransfCaixa>();
        f->show();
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
    const Varredura::Relatorio r = v.rodar();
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

} // namespace

// The code-table registry swept: a new group (its code proposed by the
// dialog) and a new collection (numbered by the server), the name typed and
// Confirmar pressed, with each write lost, dropped or refused in turn, then
// Confirmar again while the dialog stays open, or the dialog opened again
// after the program was closed and started again. The dialog never changes a row: a new entry is its one road.
#include "core/PassosDevidos.h"
#include "core/Sessao.h"
#include "core/UCadGeral.h"
#include "core/UDM1.h"
#include "platform/db/Pendencia.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/Varredura.h"
#include "tests/support/VarreduraParada.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString TextoSql(QString v) { return v.replace(QStringLiteral("''"), QStringLiteral("'")); }

struct MundoCadGeral : Varredura::Mundo {
    TDM1 dm;
    QString chave;
    std::unique_ptr<TFCadGeral> dialogo;
    bool vistoGravado = false;   // the dialog showed the code saved when the program stopped

    explicit MundoCadGeral(QString k) : chave(std::move(k))
    {
        Db::PendentesLimpar();
        DM1 = &dm;
        SessaoReiniciar();
        CadGeralReiniciar();
        Sessao.EmpresaCodigo = 3;
        banco.on("FROM PARAMPROG").row({"QGRAU"}, {3});
        modelo.tabela("GRUPO", {"GRUPO", "GRUPNOME"}, {}, {{{"GRUPO", 7}, {"GRUPNOME", "Cimento"}}});
        modelo.tabela("COLECAO", {"CODCOL", "NOMCOL"}, "CODCOL", {{{"CODCOL", 11}, {"NOMCOL", QString::fromUtf8("Verão")}}});
        modelo.escrita("Insert Into GRUPO(", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            static const QRegularExpression valores(R"(Values\((\d+),'((?:[^']|'')*)'\))");
            const auto m = valores.match(c.sql);
            ASSERT_TRUE(m.hasMatch()) << c.sql.toStdString();
            t["GRUPO"].inserir({{"GRUPO", m.captured(1).toLongLong()}, {"GRUPNOME", TextoSql(m.captured(2))}});
        });
        modelo.escrita("Insert Into COLECAO(", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            static const QRegularExpression valores(R"(Values\('((?:[^']|'')*)'\))");
            const auto m = valores.match(c.sql);
            ASSERT_TRUE(m.hasMatch()) << c.sql.toStdString();
            t["COLECAO"].inserir({{"NOMCOL", TextoSql(m.captured(1))}});
        });
        // The proposal is the highest group plus one; the batch answers the collection it numbered.
        banco.on("Select ISNULL(Max(GRUPO),0) + 1 COD From GRUPO").reply([this](const FakeCall&) {
            qint64 m = 0;
            const ServidorModelo::Tabelas agora = modelo.estado();
            for (const QVariantMap& l : agora.at("GRUPO").linhas) m = std::max(m, l["GRUPO"].toLongLong());
            FakeAnswer a;
            a.columns = QStringList{"COD"};
            a.rows = {{m + 1}};
            return a;
        });
        modelo.maximo("Insert Into COLECAO(", "COLECAO", "CODCOL", "COD");
        // The group's code is its key: the server refuses a second row of one code.
        FakeDatabaseVerificar(banco, [this](const FakeCall& c) {
            static const QRegularExpression grupo(R"(Insert Into GRUPO\(GRUPO,GRUPNOME\)Values\((\d+),)");
            const auto m = grupo.match(c.sql);
            if (!m.hasMatch()) return QString();
            const ServidorModelo::Tabelas agora = modelo.estado();
            for (const QVariantMap& l : agora.at("GRUPO").linhas)
                if (l["GRUPO"].toLongLong() == m.captured(1).toLongLong())
                    return QStringLiteral("Violation of PRIMARY KEY constraint 'PK_GRUPO'. Cannot insert duplicate key in object 'dbo.GRUPO'.");
            return QString();
        });
    }
    ~MundoCadGeral() override
    {
        dialogo.reset();
        DM1 = nullptr;
    }

    // The dialog opened from a "+", the name typed and Confirmar pressed.
    void abrir(const QString& nome = QStringLiteral("Tintas d'Avila"))
    {
        CadGeral.CadGeralTabela = chave;
        CadGeral.CadGeralTitulo = QString::fromUtf8("Coleção");
        dialogo = std::make_unique<TFCadGeral>();
        dialogo->show();
        QTest::keyClicks(dialogo->Edit2, nome);
        QTest::mouseClick(dialogo->SBGravar, Qt::LeftButton);
    }
    void percorrer() override { abrir(); }
    // The rows of the table that hold `nome`.
    int comNome(const QString& nome) const
    {
        const bool grupo = chave == u"GRUP";
        int n = 0;
        const ServidorModelo::Tabelas t = modelo.estado();
        for (const QVariantMap& l : t.at(grupo ? "GRUPO" : "COLECAO").linhas) n += l[grupo ? "GRUPNOME" : "NOMCOL"].toString() == nome;
        return n;
    }
    QString depoisFalhou;   // what a later entry failed to leave on the server
};

TEST(VarreduraCadGeral, UmNovoCodigoTerminaComoAEstradaRetaOuOOperadorSabe)
{
    for (const char* chave : {"GRUP", "COLECAO"}) {
        SCOPED_TRACE(chave);
        const QString k = QString::fromLatin1(chave);
        Varredura v{QStringLiteral("cadastro geral ") + k, [k] { return std::make_unique<MundoCadGeral>(k); }};
        v.proximo(QStringLiteral("Confirmar de novo"), [](Varredura::Execucao& e) {
            auto& m = static_cast<MundoCadGeral&>(e);
            if (!CadGeral.CadGeralGravado && m.dialogo->isVisible()) QTest::mouseClick(m.dialogo->SBGravar, Qt::LeftButton);
        });
        // The program stopped with the dialog open: it goes without its close
        // handlers, the start settles the journal, and the "+" is pressed again
        // unless the start told the name saved (what it told is over: a name
        // typed again after it is a new one).
        v.reinicio(QStringLiteral("diálogo destruído e aberto de novo"), [](Varredura::Execucao& e) {
            auto& m = static_cast<MundoCadGeral&>(e);
            if (CadGeral.CadGeralGravado) return;
            m.dialogo.reset();
            CadGeralReiniciar();
            Db::DiarioAcertar();
            if (VarreduraParada::ditoGravado(m.op, QStringLiteral("O cadastro de"))) return;
            m.abrir();
        });
        const Varredura::Relatorio r = v.rodar();
        EXPECT_EQ(r.escritas, 1) << r.escritasVistas.join('\n').toStdString();
        EXPECT_TRUE(r.quebras.empty()) << r.tabela();
    }
}

// The program stopped before the insert, with it journalled, and with it
// written and its answer never seen; the "+" pressed again and the name
// confirmed unless the dialog showed it saved or the start told it written;
// later another entry made. The name is never inserted twice, nor lost, nor
// the later entry taken for it.
TEST(VarreduraCadGeral, UmNovoCodigoParadoEntreAsEscritasNaoSeDobraNemSePerde)
{
    for (const char* chave : {"GRUP", "COLECAO"}) {
        SCOPED_TRACE(chave);
        const QString k = QString::fromLatin1(chave);
        Varredura v{QStringLiteral("cadastro geral ") + k + QStringLiteral(", programa parado"), [k] { return std::make_unique<MundoCadGeral>(k); }};
        VarreduraParada p{v, PassosDevidos::Acolher};
        p.vistoNaParada([](Varredura::Execucao& e) { static_cast<MundoCadGeral&>(e).vistoGravado = CadGeral.CadGeralGravado; });
        p.reabertura([](Varredura::Execucao& e) {
            static_cast<MundoCadGeral&>(e).dialogo.reset();
            CadGeralReiniciar();
        });
        p.proximo(QStringLiteral("o \"+\" de novo e Confirmar"), [](Varredura::Execucao& e) {
            auto& m = static_cast<MundoCadGeral&>(e);
            if (m.vistoGravado || VarreduraParada::ditoGravado(m.op, QStringLiteral("O cadastro de"))) return;
            m.abrir();
        });
        // The next day the "+" pressed again for another entry, of another name
        // or of the same one: an insert of its own, never taken for the first.
        // It must be there whatever the start told of the first (a rule of the run).
        for (const char* nome : {"Tintas Coral", "Tintas d'Avila"})
            p.depois(QString::fromUtf8("\"+\" no dia seguinte: %1").arg(QLatin1String(nome)), [n = QString::fromLatin1(nome)](Varredura::Execucao& e) {
                const DiaSeguinte dia;
                auto& m = static_cast<MundoCadGeral&>(e);
                m.dialogo.reset();
                CadGeralReiniciar();
                const int antes = m.comNome(n);
                m.abrir(n);
                if (m.comNome(n) != antes + 1) m.depoisFalhou = QStringLiteral("o cadastro de %1 do dia seguinte não ficou no servidor").arg(n);
            });
        v.condicao([](Varredura::Execucao& e) { return static_cast<MundoCadGeral&>(e).depoisFalhou; });
        const Varredura::Relatorio r = p.rodar();
        EXPECT_EQ(r.escritas, 1) << r.escritasVistas.join('\n').toStdString();
        EXPECT_TRUE(r.quebras.empty()) << r.tabela();
    }
}

// A new group or collection whose insert lost its answer after the commit:
// read back right at once, the dialog hands back the code the row took; or,
// its read-back failing, still known after the program closed and started
// again (the workstation's journal keeps it), so the same name confirmed in
// the dialog opened again (a new write) finds the earlier row, tells it and
// is not inserted twice.
TEST(VarreduraCadGeral, UmaLinhaDeRespostaPerdidaEConferidaTambemDepoisDeReiniciar)
{
    struct Caso {
        const char* chave;
        const char* insercao;
        const char* tabela;
        const char* codigo;
        qint64 esperado;
    };
    const Caso casos[] = {{"GRUP", "Insert Into GRUPO(", "GRUPO", "GRUPO", 8}, {"COLECAO", "Insert Into COLECAO(", "COLECAO", "CODCOL", 12}};
    for (const Caso& k : casos)
        for (const bool reinicia : {false, true}) {
            SCOPED_TRACE(std::string(k.chave) + (reinicia ? ": conferência falha, programa reiniciado" : ": conferência responde"));
            const Varredura::Diario diario;
            MundoCadGeral m(QString::fromLatin1(k.chave));
            bool perdeu = false;
            m.banco.intercept(PerdaAposCommit(&perdeu, QString::fromLatin1(k.insercao), reinicia));
            m.abrir();
            ASSERT_TRUE(perdeu);
            if (reinicia) {
                EXPECT_FALSE(CadGeral.CadGeralGravado);
                EXPECT_TRUE(m.op.last().contains(QString::fromUtf8("não foi possível saber se o cadastro de"))) << m.op.last().toStdString();
                Db::DiarioRecarregar();
                CadGeralReiniciar();
                m.dialogo->close();
                m.abrir();   // the dialog opened again, the same name confirmed
            }
            // Opened anew after the restart, the same name is a new row: the
            // earlier one, found only now, is told and nothing is sent.
            EXPECT_EQ(CadGeral.CadGeralGravado, !reinicia) << m.op.texts().join('\n').toStdString();
            if (!reinicia) EXPECT_EQ(CadGeral.CadGeralCodigo, k.esperado);
            EXPECT_TRUE(m.op.texts().join('\n').contains(reinicia ? QString::fromUtf8("com os mesmos valores: nada foi enviado agora")
                                                                  : QString::fromUtf8("a conferência no servidor mostra que o cadastro de")))
                << m.op.texts().join('\n').toStdString();
            EXPECT_EQ(m.banco.callsWith(k.insercao).size(), 1u);
            int linhas = 0;
            const ServidorModelo::Tabelas t = m.modelo.estado();
            for (const QVariantMap& l : t.at(k.tabela).linhas) linhas += l[k.codigo].toLongLong() == k.esperado;
            EXPECT_EQ(linhas, 1);
            m.banco.intercept({});
        }
}

// Another workstation registers a group with the code this dialog proposed
// before Confirmar: the server refuses the second row of that code, the
// operator is told and sees the next free code proposed, and Confirmar again
// makes the group once, under that code.
TEST(VarreduraCadGeral, UmCodigoTomadoPorOutraEstacaoEPropostoDeNovo)
{
    const Varredura::Diario diario;
    MundoCadGeral m(QStringLiteral("GRUP"));
    CadGeral.CadGeralTabela = QStringLiteral("GRUP");
    m.dialogo = std::make_unique<TFCadGeral>();
    m.dialogo->show();
    EXPECT_EQ(m.dialogo->Edit1->text().toInt(), 8);
    m.modelo.outraEstacao(0, [](ServidorModelo::Tabelas& t, const FakeCall&) { t["GRUPO"].inserir({{"GRUPO", 8}, {"GRUPNOME", "Areia"}}); });
    QTest::keyClicks(m.dialogo->Edit2, QStringLiteral("Tintas"));
    QTest::mouseClick(m.dialogo->SBGravar, Qt::LeftButton);
    EXPECT_FALSE(CadGeral.CadGeralGravado);
    EXPECT_TRUE(m.op.last().contains(QString::fromUtf8("já foi cadastrado em outra estação"))) << m.op.last().toStdString();
    EXPECT_EQ(m.dialogo->Edit1->text().toInt(), 9);
    QTest::mouseClick(m.dialogo->SBGravar, Qt::LeftButton);
    EXPECT_TRUE(CadGeral.CadGeralGravado);
    EXPECT_EQ(CadGeral.CadGeralCodigo, 9);
    std::map<qint64, QString> grupos;
    const ServidorModelo::Tabelas t = m.modelo.estado();
    for (const QVariantMap& l : t.at("GRUPO").linhas) EXPECT_TRUE(grupos.emplace(l["GRUPO"].toLongLong(), l["GRUPNOME"].toString()).second);
    EXPECT_EQ(grupos, (std::map<qint64, QString>{{7, "Cimento"}, {8, "Areia"}, {9, "Tintas"}}));
}

} // namespace

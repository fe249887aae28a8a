// The code-table registry swept: a new group (its code proposed by the
// dialog) and a new collection (numbered by the server), the name typed and
// Confirmar pressed, with each write lost, dropped or refused in turn, then
// Confirmar again while the dialog stays open, or the dialog closed and
// opened again. The dialog never changes a row: a new entry is its one road.
#include "core/Sessao.h"
#include "core/UCadGeral.h"
#include "core/UDM1.h"
#include "platform/db/Pendencia.h"
#include "tests/support/Varredura.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Whether a row holds what a read's inline WHERE names
// ("COL = 12", "COL = 'texto'", "COL > 12", joined by "and").
bool CadGeralOnde(const QVariantMap& linha, const FakeCall& c)
{
    static const QRegularExpression cond(QStringLiteral(R"((\w+)\s*(=|>)\s*('(?:[^']|'')*'|-?\d+))"));
    const qsizetype w = c.sql.indexOf(QStringLiteral(" Where "), 0, Qt::CaseInsensitive);
    if (w < 0) return true;
    for (auto it = cond.globalMatch(c.sql.mid(w)); it.hasNext();) {
        const auto m = it.next();
        QString v = m.captured(3);
        const QVariant lv = linha.value(m.captured(1));
        if (m.captured(2) == u">") {
            if (lv.toLongLong() <= v.toLongLong()) return false;
        } else if (v.startsWith(QLatin1Char('\''))) {
            if (!Db::ValorConfere(v.mid(1, v.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'")), lv)) return false;
        } else if (lv.toLongLong() != v.toLongLong()) {
            return false;
        }
    }
    return true;
}

QString TextoSql(QString v) { return v.replace(QStringLiteral("''"), QStringLiteral("'")); }

struct MundoCadGeral : Varredura::Mundo {
    TDM1 dm;
    QString chave;
    std::unique_ptr<TFCadGeral> dialogo;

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
        modelo.maximo("COD From COLECAO", "COLECAO", "CODCOL", "COD", CadGeralOnde);
        modelo.maximo("Select ISNULL(Max(GRUPO),0) COD From GRUPO Where", "GRUPO", "GRUPO", "COD", CadGeralOnde);
    }
    ~MundoCadGeral() override
    {
        dialogo.reset();
        DM1 = nullptr;
    }

    // The dialog opened from a "+", the name typed and Confirmar pressed.
    void abrir()
    {
        CadGeral.CadGeralTabela = chave;
        CadGeral.CadGeralTitulo = QString::fromUtf8("Coleção");
        dialogo = std::make_unique<TFCadGeral>();
        dialogo->show();
        QTest::keyClicks(dialogo->Edit2, QStringLiteral("Tintas d'Avila"));
        QTest::mouseClick(dialogo->SBGravar, Qt::LeftButton);
    }
    void percorrer() override { abrir(); }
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
        v.proximo(QStringLiteral("diálogo fechado e aberto de novo"), [](Varredura::Execucao& e) {
            auto& m = static_cast<MundoCadGeral&>(e);
            if (CadGeral.CadGeralGravado) return;
            m.dialogo->close();
            m.abrir();
        });
        const Varredura::Relatorio r = v.rodar();
        EXPECT_EQ(r.escritas, 1) << r.escritasVistas.join('\n').toStdString();
        EXPECT_TRUE(r.quebras.empty()) << r.tabela();
    }
}

} // namespace

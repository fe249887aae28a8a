#pragma once
// The customer record's fixtures: the fake database with the lists every
// record reads, and the real form opened for a new or an existing customer.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "customers/UCadClie.h"
#include "customers/UPesqClie.h"
#include "platform/db/Pendencia.h"
#include "platform/paths/Paths.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/ServidorModelo.h"

#include <QApplication>
#include <QComboBox>
#include <QRegularExpression>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <memory>
#include <QTest>
#include <gtest/gtest.h>

// The lists every record reads, and the stored customer a record opens for change.
inline void CadClieListasRegrar(FakeDatabase& db)
{
    db.on("FROM TIPO_CADASTRO").rows({"TIPCAD", "DESCAD", "CONFDOC", "FISJUR"},
                                     {{1, "CLIENTE", "S", "F"}, {5, "INDICADOR", "N", "F"}, {3, "EMPRESA", "S", "J"}});
    db.on("FROM TIPO_ENDERECO").rows({"TIPEND", "ENDDES"}, {{1, "Principal"}, {2, "Entrega"}});
    db.on("FROM CADASTRO_PAIS").rows({"CODPAIS", "DESPAIS"}, {{1058, "Brasil"}, {249, "Estados Unidos"}});
    db.on("FROM TIPO_FONE").rows({"TIPFON", "FONDES", "TIPO"}, {{1, "Celular", "T"}, {2, "E-mail", "E"}});
    db.on("FROM CLIENTE C LEFT JOIN USUARIO UC").row({"CLIECODIGO", "CLIEFISIJUR"}, {20, "F"});
    db.on("FROM MUNICIPIOS").rows({"CODIGO", "MUNICIPIO"}, {{3550308, "SAO PAULO"}, {3509502, "CAMPINAS"}});
}

// A fresh session of company 1 and user 7 (ANA), nothing pending, the lists ruled.
inline void CadClieIniciar(FakeDatabase& db)
{
    Db::PendentesLimpar();
    SessaoReiniciar();
    CadClieReiniciar();
    PesqClieReiniciar();
    Sessao.EmpresaCodigo = 1;
    Sessao.UsuarioCodigo = 7;
    Sessao.UsuarioNome = "ANA";
    CadClieListasRegrar(db);   // a test may give the stored customer its own row
}

class CadClieBase : public ::testing::Test {
protected:
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;

    void SetUp() override
    {
        DM1 = &dm;
        CadClieIniciar(db);
    }
    void TearDown() override { DM1 = nullptr; }
    void chave(int codigo, const char* abilit)
    {
        db.on(QStringLiteral("EMP=1 and CODIGO=%1)").arg(codigo)).row({"ABILIT", "VALOR"}, {abilit, ""});
    }
};

class CadClieTela : public CadClieBase {
protected:
    QTemporaryDir pasta;
    void SetUp() override
    {
        CadClieBase::SetUp();
        Paths::definirPastaPrograma(pasta.path());
    }
    void abrirNovo(TFCadClie& f)
    {
        CadClie.CadClieInclusao = true;
        CadClie.CadClieChamadaExterna = true;
        CadClie.CadClieTipoPessoa = "F";
        f.show();
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    }
    void sair(QWidget* de, QWidget* para)
    {
        de->setFocus();
        QApplication::processEvents();
        para->setFocus();
        QApplication::processEvents();
    }
};

class CadClieAlterar : public CadClieTela {
protected:
    void abrir(TFCadClie& f)
    {
        CadClie.CadClieInclusao = false;
        CadClie.CadClieChamadaExterna = true;
        CadClie.CadClieCodigo = 20;
        f.show();
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    }
};

// A widget of the real form by its object name.
template <class T>
T* w(QWidget& f, const char* nome)
{
    T* r = f.findChild<T*>(nome);
    EXPECT_TRUE(r) << nome;
    return r;
}

// A cell changed in its own editor (F2 turns the record's page): the text or
// the choice, then Enter.
inline void CelulaDigitar(QTableView* tabela, int linha, int coluna, const QString& texto)
{
    const QModelIndex i = tabela->model()->index(linha, coluna);
    tabela->setFocus(Qt::OtherFocusReason);
    tabela->setCurrentIndex(i);
    tabela->edit(i);
    QWidget* editor = nullptr;
    for (QWidget* filho : tabela->viewport()->findChildren<QWidget*>())
        if (filho->isVisible() && (qobject_cast<QComboBox*>(filho) || qobject_cast<QLineEdit*>(filho))) editor = filho;
    ASSERT_NE(editor, nullptr);
    editor->setFocus(Qt::OtherFocusReason);
    if (auto* lista = qobject_cast<QComboBox*>(editor)) {
        ASSERT_NE(lista->findText(texto), -1) << texto.toStdString();
        lista->setCurrentIndex(lista->findText(texto));
    } else if (auto* e = qobject_cast<QLineEdit*>(editor)) {
        e->selectAll();
        QTest::keyClicks(e, texto);
    }
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();   // the editor hands its value over on the next turn
}

// What the special price's writes do to CLIENTE_PRECO on the server model:
// the batch updates the row of its key (VALAVI and OBS to NULL) or inserts
// it; the delete removes it.
inline void PrecoEspecialModelar(ServidorModelo& servidor)
{
    servidor.escrita("INSERT INTO CLIENTE_PRECO", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        static const QRegularExpression d("@EMP INT=(\\d+),@CLI INT=(\\d+),@PRO INT=(\\d+),@VAL NUMERIC\\(12,2\\)=([\\d.]+)");
        const auto m = d.match(c.sql);
        ASSERT_TRUE(m.hasMatch()) << c.sql.toStdString();
        const QVariantMap chave{{"CLICOD", m.captured(2).toInt()}, {"EMPPRO", m.captured(1).toInt()}, {"CODPRO", m.captured(3).toInt()}};
        auto daChave = [chave](const QVariantMap& l) {
            for (auto it = chave.cbegin(); it != chave.cend(); ++it)
                if (l.value(it.key()) != it.value()) return false;
            return true;
        };
        const QVariantMap valores{{"VALPRO", m.captured(4).toDouble()}, {"VALAVI", QVariant()}, {"OBS", QVariant()}};
        if (t["CLIENTE_PRECO"].alterar(daChave, valores) == 0) {
            QVariantMap l = chave;
            l.insert(valores);
            t["CLIENTE_PRECO"].inserir(l);
        }
    });
    servidor.escrita("DELETE FROM CLIENTE_PRECO", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        static const QRegularExpression d("CLICOD=(\\d+) and CODPRO=(\\d+) and EMPPRO=(\\d+)");
        const auto m = d.match(c.sql);
        ASSERT_TRUE(m.hasMatch()) << c.sql.toStdString();
        t["CLIENTE_PRECO"].excluir([&](const QVariantMap& l) {
            return l["CLICOD"].toInt() == m.captured(1).toInt() && l["CODPRO"].toInt() == m.captured(2).toInt() &&
                   l["EMPPRO"].toInt() == m.captured(3).toInt();
        });
    });
}

// What a new customer's writes do to CLIENTE on the server model: the first
// save (SP_CLIENTE_CADASTRO for code 0) or the provisional row makes `codigo`,
// the delete of an unfinished one removes it.
inline void ClienteNovoModelar(ServidorModelo& servidor, int codigo)
{
    auto novo = [codigo](ServidorModelo::Tabelas& t) { t["CLIENTE"].inserir({{"CLIECODIGO", codigo}}); };
    servidor.escrita("SP_CLIENTE_CADASTRO", [novo](ServidorModelo::Tabelas& t, const FakeCall& c) {
        if (c.procedure == "SP_CLIENTE_CADASTRO" && c.input("CLIECODIGO").toInt() == 0) novo(t);
    });
    servidor.escrita("INSERT INTO CLIENTE(", [novo](ServidorModelo::Tabelas& t, const FakeCall&) { novo(t); });
    servidor.escrita("DELETE FROM CLIENTE WHERE CLIECODIGO=", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        const int apagado = c.sql.section("DELETE FROM CLIENTE WHERE CLIECODIGO=", 1).section('\n', 0, 0).trimmed().toInt();
        t["CLIENTE"].excluir([apagado](const QVariantMap& l) { return l["CLIECODIGO"].toInt() == apagado; });
    });
}

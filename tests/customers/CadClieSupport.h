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
#include <QPushButton>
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

// A contract typed on the record's contract page: the first index, factor 2,
// the fifth due day, the second payment form.
inline void ContratoDigitar(TFCadClie& f)
{
    auto* indexador = w<QComboBox>(f, "CBIndexador");
    indexador->setCurrentIndex(0);
    emit indexador->activated(0);
    auto* fator = w<QLineEdit>(f, "EditFator");
    fator->setFocus();
    fator->selectAll();
    QTest::keyClicks(fator, "2");
    w<QComboBox>(f, "CBDiaVencContrato")->setFocus();
    w<QComboBox>(f, "CBDiaVencContrato")->setCurrentIndex(4);
    w<QComboBox>(f, "CBFormaContrato")->setCurrentIndex(1);
}

// A new address typed in the record's address panel: RUA A, 10, CEP 01001-000,
// São Paulo, of the type given ("Principal", "Entrega").
inline void EnderecoNovoDigitar(TFCadClie& f, const char* tipo)
{
    QTest::mouseClick(f.BEndNovo, Qt::LeftButton);
    f.CBTipoEndereco->setCurrentIndex(f.CBTipoEndereco->findText(tipo));
    QTest::keyClicks(f.EditEndereco, "RUA A");
    QTest::keyClicks(f.EditNumero, "10");
    QTest::keyClicks(f.EditCep, "01001000");
    f.CBUF->setCurrentText("SP");
    f.UFSair();
    f.CBCidade->setCurrentIndex(0);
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

// Every column SP_CLIENTE_CADASTRO sets, from its parameters, as it writes
// them: the document and registration to the person kind's columns, the
// dates turned from their texts (blank: none), the amounts at their places.
inline QVariantMap ClienteCadastroColunas(const FakeCall& c)
{
    const bool juridica = c.input("CLIEFISIJUR").toString() == "J";
    const std::map<QString, QString> parametro = {
        {juridica ? "CLIECNPJ" : "CLIECPF", "DOMENT1"}, {juridica ? "CLIEIE" : "CLIERG", "DOMENT2"}, {"CONTCENCUS", "CONTA"},
        {"ORGEMISS", "ORGEMI"}, {"PRODUTORRUAL", "PRODUTOR"}};
    QVariantMap v;
    for (const char* coluna : {"CLIENOME", "CLIEFANTASIA", "CLIEFISIJUR", "CLIEEMAIL", "PAI", "MAE", "ESTCIVIL", "FIRMA", "ENDFIRMA",
                               "CLIEOBS", "HOME", "GARGO", "TEMPSERV", "NATURAL", "CLASS", "VENDEDOR", "TIPCLIE", "REGIAO", "TRANSP",
                               "MARKEMP", "TIPCAD"})
        v.insert(coluna, c.input(coluna));
    for (const auto& [coluna, p] : parametro) v.insert(coluna, c.input(p));
    v.insert("CLIELIMICRED", Money::fromVariant(c.input("CLIELIMICRED")).toFixed(2));
    v.insert("SALARIO", Money::fromVariant(c.input("SALARIO")).toFixed(2));
    v.insert("PCOMISS", Money::fromVariant(c.input("PCOMI")).toFixed(2));
    const QDate nascimento = QDate::fromString(c.input("CLIENASC").toString(), "dd/MM/yyyy");
    v.insert("CLIENASC", nascimento.isValid() ? QVariant(QDateTime(nascimento, QTime(0, 0))) : QVariant());
    const QDate emissao = QDate::fromString(c.input("DATEMI").toString(), "yyyyMMdd");
    v.insert("DATEMIRG", emissao.isValid() ? QVariant(QDateTime(emissao, QTime(0, 0))) : QVariant());
    return v;
}

// The customer's addresses on the server model: SP_CLIENTE_ENDERECO numbers a
// new one after the customer's highest sequence or changes the one it names,
// the country goes in its own update, the list and the single-principal check
// are read from the rows. `linhas` gives rows already there.
inline void EnderecoModelar(ServidorModelo& s, FakeDatabase& db, std::vector<QVariantMap> linhas = {})
{
    using T = ServidorModelo::Tabelas;
    s.tabela("CLIENTE_ENDERECO", {"CLIECODIGO", "SEGEND", "ENDTIP", "ENDERE", "BAIRRO", "CIDADE", "CEP", "COMPLE", "REFERE", "OBS", "ENDUF",
                                  "NUMERO", "VALFRET", "PAIS", "CID"},
             {}, std::move(linhas));
    s.escrita("SP_CLIENTE_ENDERECO", [](T& t, const FakeCall& c) {
        const qint64 cli = c.input("CLI").toLongLong();
        qint64 seg = c.input("SEG").toLongLong();
        const QVariantMap valores{{"ENDTIP", c.input("TIP").toInt()}, {"ENDERE", c.input("END")}, {"BAIRRO", c.input("BAI")},
                                  {"CIDADE", c.input("CID").toInt()}, {"CEP", c.input("CEP")},    {"COMPLE", c.input("COM")},
                                  {"REFERE", c.input("REF")},         {"OBS", c.input("OBS")},    {"ENDUF", c.input("UF")},
                                  {"NUMERO", c.input("NUM")},         {"VALFRET", Money::fromVariant(c.input("VAL")).toDouble()}};
        auto& linhas = t["CLIENTE_ENDERECO"];
        if (seg == 0) {
            for (const QVariantMap& l : linhas.linhas)
                if (l["CLIECODIGO"].toLongLong() == cli) seg = std::max(seg, l["SEGEND"].toLongLong());
            QVariantMap l = valores;
            l.insert({{"CLIECODIGO", cli}, {"SEGEND", seg + 1}});
            linhas.inserir(l);
        } else {
            linhas.alterar([&](const QVariantMap& l) { return l["CLIECODIGO"].toLongLong() == cli && l["SEGEND"].toLongLong() == seg; },
                           valores);
        }
    });
    db.proc("SP_CLIENTE_ENDERECO").reply([&s](const FakeCall& c) {
        qint64 seg = c.input("SEG").toLongLong();
        if (seg == 0) {
            const T t = s.estado();
            for (const QVariantMap& l : t.at("CLIENTE_ENDERECO").linhas)
                if (l["CLIECODIGO"] == c.input("CLI")) seg = std::max(seg, l["SEGEND"].toLongLong());
        }
        FakeAnswer a;
        a.outputs = {{"CHE", "S"}, {"MEN", ""}, {"SEG", seg}, {"CLI", c.input("CLI")}};
        return a;
    });
    s.escrita("Update CLIENTE_ENDERECO set PAIS=", [](T& t, const FakeCall& c) {
        static const QRegularExpression d(R"(PAIS=(\d+),CID='((?:[^']|'')*)' where CLIECODIGO=(\d+) and SEGEND=(\d+))");
        const auto m = d.match(c.sql);
        ASSERT_TRUE(m.hasMatch()) << c.sql.toStdString();
        t["CLIENTE_ENDERECO"].alterar(
            [&](const QVariantMap& l) {
                return l["CLIECODIGO"].toLongLong() == m.captured(3).toLongLong() && l["SEGEND"].toLongLong() == m.captured(4).toLongLong();
            },
            {{"PAIS", m.captured(1).toInt()}, {"CID", m.captured(2).replace("''", "'")}});
    });
    db.on("SET @CHE='N' ELSE SET @CHE='S'").reply([&s](const FakeCall& c) {
        static const QRegularExpression d(R"(CLIECODIGO=(\d+) AND SEGEND<>(\d+))");
        const auto m = d.match(c.sql);
        bool outro = false;
        const T t = s.estado();
        for (const QVariantMap& l : t.at("CLIENTE_ENDERECO").linhas)
            outro = outro || (l["CLIECODIGO"].toLongLong() == m.captured(1).toLongLong() &&
                              l["SEGEND"].toLongLong() != m.captured(2).toLongLong() && l["ENDTIP"].toInt() == 1);
        FakeAnswer a;
        a.columns = QStringList{"CHE"};
        a.rows = {{outro ? "N" : "S"}};
        return a;
    });
    db.on("FROM CLIENTE_ENDERECO E").reply([&s](const FakeCall& c) {
        FakeAnswer a;
        a.columns = QStringList{"CLIECODIGO", "SEGEND", "ENDTIP", "ENDERE", "BAIRRO", "CEP", "COMPLE", "REFERE", "CIDADE", "OBS",
                                "ENDUF", "ENDDES", "MUNICIPIO", "NUMERO", "VALFRET", "PAIS", "DESPAIS", "CID"};
        const T t = s.estado();
        for (const QVariantMap& l : t.at("CLIENTE_ENDERECO").linhas)
            if (l["CLIECODIGO"] == c.binds.value(0) || c.sql.contains(QStringLiteral("CLIECODIGO=%1").arg(l["CLIECODIGO"].toLongLong()))) {
                QVariantList r;
                for (const QString& k : a.columns) r << l.value(k);
                r[11] = l["ENDTIP"].toInt() == 1 ? "Principal" : "Entrega";
                r[12] = "SAO PAULO";
                a.rows.push_back(r);
            }
        return a;
    });
}

// A list of SQL values as the server reads them ("20,'D''Ávila',null,12.50"):
// a quoted text unquoted, a number, NULL; anything else (a variable, an
// expression) kept as its text. Commas inside quotes or parentheses do not split.
inline QVariantList ClienteSqlValores(const QString& lista)
{
    QStringList partes;
    QString atual;
    bool aspas = false;
    int nivel = 0;
    for (int i = 0; i < lista.size(); ++i) {
        const QChar ch = lista[i];
        if (ch == '\'') aspas = !aspas;
        if (!aspas && ch == '(') ++nivel;
        if (!aspas && ch == ')') --nivel;
        if (!aspas && nivel == 0 && ch == ',') {
            partes << atual;
            atual.clear();
            continue;
        }
        atual += ch;
    }
    partes << atual;
    QVariantList r;
    static const QRegularExpression dia(R"(^RIGHT\('0'\+'(\d+)',2\)$)", QRegularExpression::CaseInsensitiveOption);
    for (QString p : partes) {
        p = p.trimmed();
        bool ok = false;
        if (p.compare("null", Qt::CaseInsensitive) == 0) r << QVariant();
        else if (p.startsWith('\'') && p.endsWith('\'') && p.size() >= 2) r << p.mid(1, p.size() - 2).replace("''", "'");
        else if (const qint64 n = p.toLongLong(&ok); ok) r << n;
        else if (const double d = p.toDouble(&ok); ok) r << d;
        else if (const auto m = dia.match(p); m.hasMatch()) r << m.captured(1).rightJustified(2, '0').right(2);
        else r << p;
    }
    return r;
}

// "INSERT INTO T(A,B)VALUES(1,'x')" (any case, any spacing) as a row; an
// 8-digit text in a date column ("20261231") as its date.
inline QVariantMap ClienteSqlInsercao(const QString& sql, const QString& tabela)
{
    const QRegularExpression forma("INSERT\\s+INTO\\s+" + tabela + "\\s*\\(([^)]*)\\)\\s*VALUES\\s*\\((.*)\\)",
                                   QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = forma.match(sql);
    EXPECT_TRUE(m.hasMatch()) << sql.toStdString();
    QString valores = m.captured(2);
    // The VALUES list ends where its parenthesis closes.
    int nivel = 1;
    bool aspas = false;
    for (int i = 0; i < valores.size(); ++i) {
        if (valores[i] == '\'') aspas = !aspas;
        if (aspas) continue;
        if (valores[i] == '(') ++nivel;
        if (valores[i] == ')' && --nivel == 0) {
            valores.truncate(i);
            break;
        }
    }
    const QStringList colunas = m.captured(1).split(',');
    const QVariantList v = ClienteSqlValores(valores);
    QVariantMap linha;
    static const QStringList datas{"DATVEN", "VALIDA"};
    for (int i = 0; i < colunas.size(); ++i) {
        const QString c = colunas[i].trimmed().toUpper();
        QVariant x = v.value(i);
        if (datas.contains(c) && x.typeId() == QMetaType::QString && x.toString().size() == 8)
            x = QDate::fromString(x.toString(), "yyyyMMdd");
        linha.insert(c, x);
    }
    return linha;
}

// The provisional row a new customer's batch inserts, numbered `codigo`: every
// column it names, its variables as the batch sets them (the last value a
// DECLARE, SELECT or SET gives each one; switch 215 off).
inline QVariantMap ClienteProvisorioLinha(const FakeCall& c, int codigo)
{
    static const QRegularExpression atribuicao(R"(@(\w+)\s*(?:INT|CHAR\(\d+\)|varchar\(\d+\))?\s*=\s*('(?:[^']|'')*'|-?\d+))",
                                               QRegularExpression::CaseInsensitiveOption);
    QVariantMap variaveis{{"@CLI", codigo}};
    for (auto it = atribuicao.globalMatch(c.sql.section("INSERT INTO CLIENTE(", 0, 0)); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(1) != "CLI") variaveis.insert("@" + m.captured(1), ClienteSqlValores(m.captured(2)).value(0));
    }
    QVariantMap l = ClienteSqlInsercao(c.sql, "CLIENTE");
    for (auto i = l.begin(); i != l.end(); ++i)
        if (variaveis.contains(i.value().toString())) i.value() = variaveis.value(i.value().toString());
    // The dates from their texts, as the server turns them (blank: none).
    for (const auto& [coluna, forma] : {std::pair{"CLIENASC", "dd/MM/yyyy"}, std::pair{"DATEMIRG", "yyyyMMdd"}}) {
        const QDate d = QDate::fromString(l.value(coluna).toString(), forma);
        l.insert(coluna, d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant());
    }
    return l;
}

// What a new customer's writes do to CLIENTE on the server model: the first
// save (SP_CLIENTE_CADASTRO for code 0) or the provisional row makes a new
// customer holding what it set (`codigo`, or after the highest code when that
// is taken), a later save changes it, the delete of an unfinished one removes it.
inline void ClienteNovoModelar(ServidorModelo& servidor, int codigo)
{
    const auto proximo = [codigo](ServidorModelo::Tabelas& t) {
        qint64 m = codigo - 1;
        for (const QVariantMap& l : t["CLIENTE"].linhas) m = std::max(m, l["CLIECODIGO"].toLongLong());
        return m + 1;
    };
    servidor.escrita("SP_CLIENTE_CADASTRO", [proximo](ServidorModelo::Tabelas& t, const FakeCall& c) {
        if (c.procedure != "SP_CLIENTE_CADASTRO") return;
        const qint64 k = c.input("CLIECODIGO").toLongLong();
        QVariantMap l = ClienteCadastroColunas(c);
        if (k != 0) {
            t["CLIENTE"].alterar([k](const QVariantMap& r) { return r["CLIECODIGO"].toLongLong() == k; }, l);
            return;
        }
        l.insert("CLIECODIGO", proximo(t));
        t["CLIENTE"].inserir(l);
    });
    servidor.escrita("INSERT INTO CLIENTE(", [proximo](ServidorModelo::Tabelas& t, const FakeCall& c) {
        t["CLIENTE"].inserir(ClienteProvisorioLinha(c, int(proximo(t))));
    });
    servidor.escrita("DELETE FROM CLIENTE WHERE CLIECODIGO=", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        const int apagado = c.sql.section("DELETE FROM CLIENTE WHERE CLIECODIGO=", 1).section('\n', 0, 0).trimmed().toInt();
        t["CLIENTE"].excluir([apagado](const QVariantMap& l) { return l["CLIECODIGO"].toInt() == apagado; });
    });
}

// "UPDATE T SET A = 1,B='x' WHERE K = 2 and L=3" applied to the table's rows.
inline void ClienteSqlAlteracao(ServidorModelo::Tabela& t, const QString& sql)
{
    static const QRegularExpression forma(R"(SET\s+(.*)\s+WHERE\s+(.*)$)",
                                          QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = forma.match(sql.trimmed());
    ASSERT_TRUE(m.hasMatch()) << sql.toStdString();
    auto pares = [](const QString& texto, const QString& separador) {
        QVariantMap r;
        QStringList partes;
        if (separador == ",") {
            QString atual;
            bool aspas = false;
            for (const QChar ch : texto) {
                if (ch == '\'') aspas = !aspas;
                if (!aspas && ch == ',') {
                    partes << atual;
                    atual.clear();
                } else {
                    atual += ch;
                }
            }
            partes << atual;
        } else {
            partes = texto.split(QRegularExpression("\\s+and\\s+", QRegularExpression::CaseInsensitiveOption));
        }
        for (const QString& p : partes)
            r.insert(p.section('=', 0, 0).trimmed().toUpper(), ClienteSqlValores(p.section('=', 1).trimmed()).value(0));
        return r;
    };
    const QVariantMap valores = pares(m.captured(1), ",");
    const QVariantMap onde = pares(m.captured(2), "and");
    t.alterar(
        [&](const QVariantMap& l) {
            for (auto it = onde.cbegin(); it != onde.cend(); ++it)
                if (l.value(it.key()).toLongLong() != it.value().toLongLong()) return false;
            return true;
        },
        valores);
}

// "UPDATE T SET A=?,B=? WHERE K=? AND L=?" with its values bound, applied to the table's rows.
inline void ClienteSqlAlteracaoVinculada(ServidorModelo::Tabela& t, const FakeCall& c)
{
    static const QRegularExpression par(R"((\w+)\s*=\s*\?)");
    const QString onde = QStringLiteral(" WHERE ");
    const int w = c.sql.indexOf(onde, 0, Qt::CaseInsensitive);
    ASSERT_GE(w, 0) << c.sql.toStdString();
    QVariantMap valores, chave;
    int b = 0;
    for (auto it = par.globalMatch(c.sql); it.hasNext();) {
        const auto m = it.next();
        (m.capturedStart() > w ? chave : valores).insert(m.captured(1).toUpper(), c.binds.value(b++));
    }
    t.alterar(
        [&](const QVariantMap& l) {
            for (auto it = chave.cbegin(); it != chave.cend(); ++it)
                if (l.value(it.key()).toLongLong() != it.value().toLongLong()) return false;
            return true;
        },
        valores);
}

// The customer's payment terms on the server model: the batch numbers a new
// one after the customer's highest; the list's change (bound) and delete.
inline void PagamentosModelar(ServidorModelo& s, std::vector<QVariantMap> linhas = {})
{
    using T = ServidorModelo::Tabelas;
    s.tabela("CLIENTE_PAG", {"CLIECODIGO", "CODPAG", "DIAPAG", "PRASOP", "FORPAG", "TIPFAT", "CONDPAG"}, {}, std::move(linhas));
    s.escrita("INSERT INTO CLIENTE_PAG", [](T& t, const FakeCall& c) {
        QVariantMap l = ClienteSqlInsercao(c.sql, "CLIENTE_PAG");
        qint64 maior = 0;
        for (const QVariantMap& r : t["CLIENTE_PAG"].linhas)
            if (r["CLIECODIGO"].toLongLong() == l["CLIECODIGO"].toLongLong()) maior = std::max(maior, r["CODPAG"].toLongLong());
        l["CODPAG"] = maior + 1;
        t["CLIENTE_PAG"].inserir(l);
    });
    s.escrita("UPDATE CLIENTE_PAG", [](T& t, const FakeCall& c) { ClienteSqlAlteracaoVinculada(t["CLIENTE_PAG"], c); });
    s.escrita("DELETE FROM CLIENTE_PAG", [](T& t, const FakeCall& c) {
        static const QRegularExpression d(R"(CLIECODIGO=(\d+) AND CODPAG=(\d+))");
        const auto m = d.match(c.sql);
        t["CLIENTE_PAG"].excluir([&](const QVariantMap& l) {
            return l["CLIECODIGO"].toLongLong() == m.captured(1).toLongLong() && l["CODPAG"].toLongLong() == m.captured(2).toLongLong();
        });
    });
}

// The customer's preferences on the server model, one row per kind (its values bound).
inline void PreferenciasModelar(ServidorModelo& s, std::vector<QVariantMap> linhas = {})
{
    using T = ServidorModelo::Tabelas;
    s.tabela("CLIENTE_PREFERENCIAS", {"CLICOD", "CODPRE", "VALAR", "ATIVO", "TIPO"}, {}, std::move(linhas));
    s.escrita("INSERT INTO CLIENTE_PREFERENCIAS", [](T& t, const FakeCall& c) {
        t["CLIENTE_PREFERENCIAS"].inserir({{"CLICOD", c.binds.value(0)}, {"CODPRE", c.binds.value(1)}, {"VALAR", c.binds.value(2)},
                                           {"ATIVO", c.binds.value(3)}, {"TIPO", c.binds.value(4)}});
    });
    s.escrita("UPDATE CLIENTE_PREFERENCIAS", [](T& t, const FakeCall& c) { ClienteSqlAlteracaoVinculada(t["CLIENTE_PREFERENCIAS"], c); });
}

// The customer's side tables on the server model, as their writes leave them:
// contacts and references numbered by the program, observations by the
// batch (the customer's highest plus one), contracts by the batch per company,
// alerts by the server; relationships one per pair; CLIENTE's observation text
// and situation. `inicio` gives rows already there.
inline void LateraisModelar(ServidorModelo& s)
{
    using T = ServidorModelo::Tabelas;
    s.tabela("CONTAT_CLIE", {"CLIECODIGO", "CONTCODIGO", "TERMI", "CONTNOME", "CONTFONE1", "CONTFONE2", "CONTFONECEL", "CONTCARGO", "CONTEMAIL"});
    s.tabela("CLIENTE_REF", {"CODIGO", "CLIECODIGO", "NOME", "FONE1", "FONE2", "OBSREF", "CONFSN"});
    s.tabela("CLIENTE_OBSERV", {"CLICOD", "SEGOBS", "CLIOBS", "CODUSU"});
    s.tabela("CLIENTE_CONTRATO", {"EMPCOD", "CODCON", "CLICOD", "USUCOD", "CODMOE", "VALCON", "VALMES", "VALIDA", "DIAVEN", "FORPAG"});
    s.tabela("CLIENTE_ALERT_VENDA", {"CODALV", "CLICOD", "TIPALV", "MENALV", "DATVEN", "TIPVIS", "CONTATO", "USUCOD", "ATIVSN"}, "CODALV");
    s.tabela("CLIENTE_RELACIONAMENTO", {"CODCLI", "CODREL", "TIPREL"});
    s.tabela("CLIENTE_FONE", {"CLIECODIGO", "CODFONE", "FONE", "FONTIP", "OBS"});
    auto maior = [](const ServidorModelo::Tabela& t, const QString& coluna, const QString& chave, const QVariant& valor) {
        qint64 m = 0;
        for (const QVariantMap& l : t.linhas)
            if (l.value(chave).toLongLong() == valor.toLongLong()) m = std::max(m, l.value(coluna).toLongLong());
        return m;
    };
    // A phone's batch numbers it after the customer's highest (@COD) and answers that code.
    s.escrita("Insert Into CLIENTE_FONE(", [maior](T& t, const FakeCall& c) {
        QVariantMap l = ClienteSqlInsercao(c.sql, "CLIENTE_FONE");
        l["CODFONE"] = maior(t["CLIENTE_FONE"], "CODFONE", "CLIECODIGO", l["CLIECODIGO"]) + 1;
        t["CLIENTE_FONE"].inserir(l);
    });
    s.escrita("update CLIENTE_FONE set", [](T& t, const FakeCall& c) {
        QString sql = c.sql.section("update CLIENTE_FONE set", 1).section("SELECT @COD CODIGO", 0, 0);
        sql.replace("@COD", c.sql.section("Select @COD=", 1).section('\n', 0, 0).trimmed());
        ClienteSqlAlteracao(t["CLIENTE_FONE"], "SET " + sql);
    });
    s.escrita("Insert Into CONTAT_CLIE(", [](T& t, const FakeCall& c) { t["CONTAT_CLIE"].inserir(ClienteSqlInsercao(c.sql, "CONTAT_CLIE")); });
    s.escrita("Update CONTAT_CLIE Set", [](T& t, const FakeCall& c) { ClienteSqlAlteracao(t["CONTAT_CLIE"], c.sql); });
    s.escrita("Insert Into CLIENTE_REF(", [](T& t, const FakeCall& c) { t["CLIENTE_REF"].inserir(ClienteSqlInsercao(c.sql, "CLIENTE_REF")); });
    s.escrita("Update CLIENTE_REF set", [](T& t, const FakeCall& c) { ClienteSqlAlteracao(t["CLIENTE_REF"], c.sql); });
    s.escrita("INSERT INTO CLIENTE_OBSERV(", [maior](T& t, const FakeCall& c) {
        QVariantMap l = ClienteSqlInsercao(c.sql, "CLIENTE_OBSERV");
        l["SEGOBS"] = maior(t["CLIENTE_OBSERV"], "SEGOBS", "CLICOD", l["CLICOD"]) + 1;
        t["CLIENTE_OBSERV"].inserir(l);
    });
    s.escrita("INSERT INTO CLIENTE_CONTRATO(", [maior](T& t, const FakeCall& c) {
        QVariantMap l = ClienteSqlInsercao(c.sql, "CLIENTE_CONTRATO");
        l["CODCON"] = maior(t["CLIENTE_CONTRATO"], "CODCON", "EMPCOD", l["EMPCOD"]) + 1;
        t["CLIENTE_CONTRATO"].inserir(l);
    });
    s.escrita("UPDATE CLIENTE_CONTRATO SET", [](T& t, const FakeCall& c) { ClienteSqlAlteracao(t["CLIENTE_CONTRATO"], c.sql); });
    s.escrita("DELETE FROM CLIENTE_CONTRATO WHERE", [](T& t, const FakeCall& c) {
        static const QRegularExpression d(R"(EMPCOD=(\d+) AND CODCON=(\d+) AND CLICOD=(\d+))");
        const auto m = d.match(c.sql);
        t["CLIENTE_CONTRATO"].excluir([&](const QVariantMap& l) {
            return l["EMPCOD"].toLongLong() == m.captured(1).toLongLong() && l["CODCON"].toLongLong() == m.captured(2).toLongLong() &&
                   l["CLICOD"].toLongLong() == m.captured(3).toLongLong();
        });
    });
    s.escrita("INSERT INTO CLIENTE_ALERT_VENDA(", [](T& t, const FakeCall& c) {
        QVariantMap l = ClienteSqlInsercao(c.sql, "CLIENTE_ALERT_VENDA");
        l["ATIVSN"] = "S";
        t["CLIENTE_ALERT_VENDA"].inserir(l);
    });
    s.escrita("INSERT INTO CLIENTE_RELACIONAMENTO(", [](T& t, const FakeCall& c) {
        const QVariantMap n = ClienteSqlInsercao(c.sql, "CLIENTE_RELACIONAMENTO");
        auto par = [&n](const QVariantMap& l) { return l["CODCLI"].toLongLong() == n["CODCLI"].toLongLong() && l["CODREL"].toLongLong() == n["CODREL"].toLongLong(); };
        if (t["CLIENTE_RELACIONAMENTO"].alterar(par, {{"TIPREL", n["TIPREL"]}}) == 0) t["CLIENTE_RELACIONAMENTO"].inserir(n);
    });
    s.escrita("DELETE FROM CLIENTE_RELACIONAMENTO", [](T& t, const FakeCall& c) {
        static const QRegularExpression d(R"(CODCLI=(\d+) and CODREL=(\d+))");
        const auto m = d.match(c.sql);
        t["CLIENTE_RELACIONAMENTO"].excluir([&](const QVariantMap& l) {
            return l["CODCLI"].toLongLong() == m.captured(1).toLongLong() && l["CODREL"].toLongLong() == m.captured(2).toLongLong();
        });
    });
    s.escrita("UPDATE CLIENTE SET CLIEOBS=:OBS", [](T& t, const FakeCall& c) {
        t["CLIENTE"].alterar([&](const QVariantMap& l) { return l["CLIECODIGO"].toLongLong() == c.binds.value(1).toLongLong(); },
                             {{"CLIEOBS", c.binds.value(0)}});
    });
    s.escrita("Update CLIENTE Set CLIESITUACAO='E'", [](T& t, const FakeCall& c) {
        const qint64 k = c.sql.section("CLIECODIGO=", 1).trimmed().toLongLong();
        t["CLIENTE"].alterar([k](const QVariantMap& l) { return l["CLIECODIGO"].toLongLong() == k; }, {{"CLIESITUACAO", "E"}});
    });
}

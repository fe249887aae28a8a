#pragma once
// What the server holds, as tables of rows, for the reads a test does not
// want to answer by hand: a read-back then sees what the server would hold,
// never the same rows whatever was written.
//
//   ServidorModelo servidor(db);
//   servidor.tabela("CAIXA_FECHAMENTO", {"COD", "EMPRESA", "VALOR"}, "COD");   // COD numbered 1, 2...
//   servidor.escrita("insert into CAIXA_FECHAMENTO", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
//       t["CAIXA_FECHAMENTO"].inserir({{"EMPRESA", c.binds.value(0)}, {"VALOR", c.binds.value(1)}});
//   });
//   servidor.maximo("select max(COD) M", "CAIXA_FECHAMENTO", "COD", "M");
//   servidor.contagem("select count(*) N", "CAIXA_FECHAMENTO", "N",
//                     [](const QVariantMap& linha, const FakeCall& c) { return linha["VALOR"] == c.binds.value(0); });
//
// A write changes the tables only while the server holds its call: refused
// (by an error or by the verdict it declared), dropped before its commit, or
// rolled back, it left nothing; committed with its answer lost, it stays. The tables are rebuilt from the calls held at
// each read, so the order and the fate of every call decide what is read.
//
// The frame's own read-backs (Db::ConferirLinha) and marks (Db::MarcaNumero)
// are answered from the tables with no rule of the test's: a read-back of a
// table the test did not model fails the test. A batch's own conditions
// ("IF [NOT ]EXISTS(SELECT 1 FROM T WITH (...) WHERE A=1 AND 'S'=B AND C<>2 AND D IS NULL AND E>3) THROW n,'text',1;")
// are checked against the tables as they stood before it: one that holds
// refuses the batch with its text. A condition on a table the test did not
// model is not checked.
#include "tests/support/FakeDatabase.h"
#include "platform/db/Conferencia.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

// A check every statement of the database passes before its rules, as the
// server runs the statement's own conditions: a non-empty text refuses the
// statement with that error. It sees the server as it stood before the
// statement. (Defined with the fake database.)
void FakeDatabaseVerificar(FakeDatabase& db, std::function<QString(const FakeCall&)> f);

class ServidorModelo {
public:
    struct Tabela {
        QStringList colunas;
        QString identidade;              // numbered by the server on insert (empty: none)
        std::vector<QVariantMap> linhas;
        qint64 proxima = 1;
        QHash<QString, int> tamanhos;   // a text column's length (varchar(n)), where a road needs it

        // Inserts a row; the identity column takes the next number, returned.
        qint64 inserir(QVariantMap linha)
        {
            qint64 id = 0;
            if (!identidade.isEmpty()) {
                id = proxima++;
                linha[identidade] = id;
            }
            linhas.push_back(std::move(linha));
            return id;
        }
        // Sets the columns of the rows that match; how many there were.
        int alterar(const std::function<bool(const QVariantMap&)>& onde, const QVariantMap& valores)
        {
            int n = 0;
            for (QVariantMap& l : linhas)
                if (onde(l)) {
                    for (auto it = valores.cbegin(); it != valores.cend(); ++it) l[it.key()] = it.value();
                    ++n;
                }
            return n;
        }
        int excluir(const std::function<bool(const QVariantMap&)>& onde)
        {
            const size_t antes = linhas.size();
            std::erase_if(linhas, onde);
            return int(antes - linhas.size());
        }
    };
    using Tabelas = std::map<QString, Tabela>;
    using Aplicar = std::function<void(Tabelas&, const FakeCall&)>;
    using Filtro = std::function<bool(const QVariantMap& linha, const FakeCall& leitura)>;

    explicit ServidorModelo(FakeDatabase& db) : db_(db)
    {
        db_.on(QStringLiteral("/*conferencia*/")).reply([this](const FakeCall& c) { return conferenciaResponder(c); });
        db_.on(QStringLiteral("/*marca*/")).reply([this](const FakeCall& c) { return marca(c); });
        FakeDatabaseVerificar(db_, [this, vivo = vivo_](const FakeCall& c) {
            if (!*vivo) return QString();
            chegou(c);
            return condicao(c);
        });
    }
    ~ServidorModelo() { *vivo_ = false; }
    ServidorModelo(const ServidorModelo&) = delete;
    ServidorModelo& operator=(const ServidorModelo&) = delete;

    // A table as the test starts it: its columns, its identity column and the rows already there.
    Tabela& tabela(const QString& nome, const QStringList& colunas, const QString& identidade = {},
                   std::vector<QVariantMap> linhas = {})
    {
        Tabela& t = inicio_[nome];
        t.colunas = colunas;
        t.identidade = identidade;
        t.linhas = std::move(linhas);
        for (const QVariantMap& l : t.linhas)
            if (!identidade.isEmpty()) t.proxima = std::max(t.proxima, l.value(identidade).toLongLong() + 1);
        return t;
    }

    // What a write (a statement containing the fragment, or a call to the procedure) does to the tables.
    void escrita(const QString& fragmentoOuProcedimento, Aplicar aplicar)
    {
        QString minusculo;
        const bool ascii = FakeAsciiMinusculo(fragmentoOuProcedimento, &minusculo);
        escritas_.push_back({fragmentoOuProcedimento, std::move(aplicar)});
        escritasMinusculas_.push_back({ascii, minusculo});
    }

    // Whether the call is one of the writes the model knows.
    bool escreve(const FakeCall& c) const { return !escritasDe(c).empty(); }
    // What the model's writes of the call do to these tables (the tables a
    // sweep changed to see which columns a write sets).
    void aplicarEscrita(Tabelas& t, const FakeCall& c) const
    {
        for (const size_t e : escritasDe(c)) escritas_[e].second(t, c);
    }
    // The tables as the test started them.
    const Tabelas& inicio() const { return inicio_; }

    // Another workstation changes the server just before the road's write
    // number `antesDaEscrita` (0-based; the number of the road's writes: after
    // the last one, before the next move). The server's checks see it then.
    void outraEstacao(int antesDaEscrita, Aplicar aplicar)
    {
        outras_.push_back({antesDaEscrita, std::move(aplicar)});
        std::stable_sort(outras_.begin(), outras_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }

    // The same, landing only when that write arrives: after every read the
    // road made before it (between a form's read and its save).
    void outraEstacaoNaChegada(int escrita, Aplicar aplicar) { naChegada_.push_back({escrita, std::move(aplicar)}); }

    // The tables as the server holds them now.
    Tabelas estado() const
    {
        Tabelas t = inicio_;
        if (outras_.empty()) {
            for (const FakeCall& c : db_.held())
                if (!c.recusadaPorVeredito)
                    for (const size_t e : escritasDe(c)) escritas_[e].second(t, c);
        } else {
            // Another workstation's change lands just before the road's write it
            // names (counted among the writes sent, whether the server kept them).
            int escrita = 0;
            size_t proxima = 0;
            auto outras = [&] {
                for (; proxima < outras_.size() && outras_[proxima].first <= escrita; ++proxima) outras_[proxima].second(t, FakeCall{});
            };
            for (const auto& [c, mantida] : db_.callsHeld()) {
                const std::vector<size_t> es = escritasDe(c);
                if (es.empty()) continue;
                outras();
                if (mantida && !c.recusadaPorVeredito)
                    for (const size_t e : es) escritas_[e].second(t, c);
                ++escrita;
            }
            outras();
        }
        for (auto& [nome, tab] : t)
            for (QVariantMap& l : tab.linhas) guardarComoColuna(tab, l);
        return t;
    }

    // A row as its columns keep it: an amount at its column's places (the
    // program's one table), a text in the column's code page and length.
    static void guardarComoColuna(const Tabela& tab, QVariantMap& l)
    {
        for (auto it = l.begin(); it != l.end(); ++it) {
            QVariant& v = it.value();
            if (!v.isValid() || v.isNull()) continue;
            const int casas = Db::CasasColuna(it.key());
            if (casas >= 0) {
                const Money m = Money::fromVariant(v);
                const Money r = Db::ValorColuna(m, casas);
                if (r != m) v = r.toFixed(casas);
                continue;
            }
            if (v.metaType().id() != QMetaType::QString) continue;
            const QString texto = v.toString();
            const QString guardado = Db::TextoComoServidor(texto, tab.tamanhos.value(it.key(), -1));
            if (guardado != texto) v = guardado;
        }
    }

    // Reads answered from the tables: how many rows match, the highest value
    // of a column among them (0 when none), or the rows themselves.
    FakeRule& contagem(const QString& fragmento, const QString& tabela, const QString& alias, Filtro filtro = {})
    {
        return db_.on(fragmento).reply([this, tabela, alias, filtro](const FakeCall& c) {
            int n = 0;
            for (const QVariantMap& l : linhasDe(tabela))
                if (!filtro || filtro(l, c)) ++n;
            FakeAnswer a;
            a.columns = QStringList{alias};
            a.rows = {{n}};
            return a;
        });
    }
    FakeRule& maximo(const QString& fragmento, const QString& tabela, const QString& coluna, const QString& alias,
                     Filtro filtro = {})
    {
        return db_.on(fragmento).reply([this, tabela, coluna, alias, filtro](const FakeCall& c) {
            qint64 m = 0;
            for (const QVariantMap& l : linhasDe(tabela))
                if (!filtro || filtro(l, c)) m = std::max(m, l.value(coluna).toLongLong());
            FakeAnswer a;
            a.columns = QStringList{alias};
            a.rows = {{m}};
            return a;
        });
    }
    FakeRule& linhas(const QString& fragmento, const QString& tabela, const QStringList& colunas, Filtro filtro = {})
    {
        return db_.on(fragmento).reply([this, tabela, colunas, filtro](const FakeCall& c) {
            FakeAnswer a;
            a.columns = colunas;
            for (const QVariantMap& l : linhasDe(tabela)) {
                if (filtro && !filtro(l, c)) continue;
                QVariantList r;
                for (const QString& k : colunas) r << l.value(k);
                a.rows.push_back(r);
            }
            return a;
        });
    }

    // The frame's read-back answered from the tables (for a test's own rule
    // that fails one of them and lets the others through).
    FakeAnswer conferencia(const FakeCall& c) const { return conferenciaResponder(c); }

private:
    // A write arriving: the other workstation's moves that wait for it land now.
    void chegou(const FakeCall& c)
    {
        if (naChegada_.empty() || !escreve(c)) return;
        int escritas = 0;
        for (const auto& [k, mantida] : db_.callsHeld()) escritas += escreve(k) ? 1 : 0;
        for (auto it = naChegada_.begin(); it != naChegada_.end();) {
            if (it->first != escritas) {
                ++it;
                continue;
            }
            outraEstacao(it->first, std::move(it->second));
            it = naChegada_.erase(it);
        }
    }

    // The WHERE of the frame's statements: "COL=:Cn", "COL IS NULL", "COL>:Cn", joined by AND.
    static bool condicoes(const QString& onde, const FakeCall& c, const QVariantMap& l)
    {
        int b = 0;
        for (const QString& parte : onde.split(QStringLiteral(" AND "), Qt::SkipEmptyParts)) {
            const QString p = parte.trimmed();
            if (p.endsWith(QStringLiteral(" IS NULL"))) {
                const QVariant v = l.value(p.chopped(8).trimmed());
                if (v.isValid() && !v.isNull()) return false;
                continue;
            }
            const bool maior = p.contains(QLatin1Char('>'));
            const QString col = p.section(maior ? QLatin1Char('>') : QLatin1Char('='), 0, 0).trimmed();
            const QVariant v = c.binds.value(b++);
            const QVariant lv = l.value(col);
            if (maior) {
                if (lv.toLongLong() <= v.toLongLong()) return false;
            } else if (!Db::ValorConfere(v, lv)) {
                return false;
            }
        }
        return true;
    }
    FakeAnswer conferenciaResponder(const FakeCall& c) const
    {
        static const QRegularExpression forma(
            QStringLiteral(R"(SELECT /\*conferencia\*/ (\S+) FROM (\w+) WHERE (.*)$)"));
        const auto m = forma.match(c.sql.trimmed());
        FakeAnswer a;
        // The outcome check of a write's token: the fake's token table answers it.
        if (c.contains(QStringLiteral("BALCAO_GRAVACAO"))) return a;
        if (!m.hasMatch()) {
            ADD_FAILURE() << "conferência fora da forma: " << c.sql.toStdString();
            a.error = QStringLiteral("conferência fora da forma");
            return a;
        }
        const Tabelas t = estado();
        const auto it = t.find(m.captured(2));
        if (it == t.end()) {
            ADD_FAILURE() << "a conferência lê a tabela " << m.captured(2).toStdString() << ", que o teste não modelou";
            a.error = QStringLiteral("tabela não modelada");
            return a;
        }
        a.columns = m.captured(1).split(QLatin1Char(','));
        for (const QVariantMap& l : it->second.linhas) {
            if (!condicoes(m.captured(3), c, l)) continue;
            QVariantList r;
            for (const QString& k : a.columns) r << l.value(k);
            a.rows.push_back(r);
        }
        return a;
    }
    // The first condition of the batch that holds, as its THROW's text; empty for none.
    QString condicao(const FakeCall& c) const
    {
        static const QRegularExpression forma(QStringLiteral(
            R"(IF (NOT )?EXISTS\(SELECT 1 FROM (\w+)(?: WITH \([^)]*\))? WHERE ([^)]*)\) THROW \d+,'([^']*)',1;)"));
        if (!c.sql.contains(QStringLiteral(" THROW "))) return {};
        const Tabelas t = estado();
        for (auto it = forma.globalMatch(c.sql); it.hasNext();) {
            const auto m = it.next();
            const auto tab = t.find(m.captured(2));
            if (tab == t.end()) continue;
            // A column the test did not model is not checked either; one the
            // condition wants NULL reads as NULL, as a column the row lacks.
            bool modelada = true;
            for (const QString& parte : m.captured(3).split(QStringLiteral(" AND "))) {
                if (parte.contains(QStringLiteral(" IS NULL"))) continue;
                static const QRegularExpression comparacao(QStringLiteral("<>|>|=| IS NULL"));
                const QString col = parte.trimmed().section(comparacao, 0, 0).trimmed();
                if (col.startsWith(QLatin1Char('\'')) || tab->second.colunas.contains(col, Qt::CaseInsensitive)) continue;
                modelada = modelada && std::any_of(tab->second.linhas.begin(), tab->second.linhas.end(),
                                                   [&col](const QVariantMap& l) { return l.contains(col); });
            }
            if (!modelada) continue;
            bool existe = false;
            for (const QVariantMap& l : tab->second.linhas) {
                bool todas = true;
                for (const QString& parte : m.captured(3).split(QStringLiteral(" AND "))) {
                    if (parte.trimmed().endsWith(QStringLiteral(" IS NULL"))) {
                        const QVariant v = l.value(parte.trimmed().chopped(8).trimmed());
                        todas = todas && (!v.isValid() || v.isNull());
                        continue;
                    }
                    // "CODIGO>87": a number above another.
                    if (const QStringList m = parte.trimmed().split(QLatin1Char('>')); m.size() == 2 && !parte.contains(QLatin1Char('<'))) {
                        todas = todas && l.value(m[0].trimmed()).toLongLong() > m[1].trimmed().toLongLong();
                        continue;
                    }
                    const bool diferente = parte.contains(QStringLiteral("<>"));
                    const bool maior = !diferente && parte.contains(QLatin1Char('>'));
                    const QString sinal = diferente ? QStringLiteral("<>") : maior ? QStringLiteral(">") : QStringLiteral("=");
                    QString col = parte.section(sinal, 0, 0).trimmed();
                    QString valor = parte.section(sinal, 1).trimmed();
                    if (col.startsWith(QLatin1Char('\''))) std::swap(col, valor);
                    const bool texto = valor.startsWith(QLatin1Char('\''));
                    if (texto) valor = valor.mid(1).chopped(1).replace(QStringLiteral("''"), QStringLiteral("'"));
                    const QVariant lido = l.value(col);
                    // An unquoted number against a number the row holds compares as numbers.
                    const std::optional<Money> n = texto ? std::nullopt : Money::parse(valor);
                    const bool numeros = n && lido.isValid() && !lido.isNull() &&
                                         (lido.metaType() == QMetaType::fromType<Money>() || Money::parse(lido.toString().trimmed()));
                    // A number against NULL is unknown, as the server has it: neither equal nor different.
                    if (n && (!lido.isValid() || lido.isNull())) todas = false;
                    else if (maior) todas = todas && numeros && Money::fromVariant(lido) > *n;
                    else if (numeros) todas = todas && (Money::fromVariant(lido) == *n) != diferente;
                    else todas = todas && Db::ValorConfere(valor, lido.toString()) != diferente;
                }
                existe = existe || todas;
            }
            if (existe != !m.captured(1).isEmpty()) return m.captured(4);
        }
        return {};
    }
    FakeAnswer marca(const FakeCall& c) const
    {
        static const QRegularExpression forma(
            QStringLiteral(R"(SELECT /\*marca\*/ ISNULL\(MAX\((\w+)\),0\) M FROM (\w+)(?: WHERE (.*))?$)"));
        const auto m = forma.match(c.sql.trimmed());
        FakeAnswer a;
        const Tabelas t = estado();
        const auto it = m.hasMatch() ? t.find(m.captured(2)) : t.end();
        if (it == t.end()) {
            ADD_FAILURE() << "marca de uma tabela que o teste não modelou: " << c.sql.toStdString();
            a.error = QStringLiteral("tabela não modelada");
            return a;
        }
        qint64 maior = 0;
        for (const QVariantMap& l : it->second.linhas)
            if (condicoes(m.captured(3), c, l)) maior = std::max(maior, l.value(m.captured(1)).toLongLong());
        a.columns = QStringList{QStringLiteral("M")};
        a.rows = {{maior}};
        return a;
    }

    // The writes (their numbers in escritas_, in order) a call is. Every read
    // rebuilds the tables from all the calls, so each call's text is searched
    // once per write added, not at every read; a call is known by its number
    // and its text (the same string, not a copy changed since).
    std::vector<size_t> escritasDe(const FakeCall& c) const
    {
        const auto casa = [&c](const QString& f) { return c.procedure.compare(f, Qt::CaseInsensitive) == 0 || c.contains(f); };
        if (c.serie == 0) {
            std::vector<size_t> r;
            for (size_t i = 0; i < escritas_.size(); ++i)
                if (casa(escritas_[i].first)) r.push_back(i);
            return r;
        }
        // A worker's call may read the tables while the test's thread does.
        QMutexLocker l(&casadasMutex_);
        Casadas& k = casadas_[c.serie];
        if (k.sql.constData() != c.sql.constData() || k.sql.size() != c.sql.size() || k.procedure != c.procedure) {
            k = Casadas{};
            k.sql = c.sql;
            k.procedure = c.procedure;
        }
        // The call's text in lower case, searched for each ASCII fragment.
        QString minusculo;
        int ascii = -1;
        for (; k.vistas < escritas_.size(); ++k.vistas) {
            const auto& [fragmentoAscii, fragmento] = escritasMinusculas_[k.vistas];
            if (fragmentoAscii && ascii < 0) ascii = FakeAsciiMinusculo(c.sql, &minusculo) ? 1 : 0;
            const bool e = fragmentoAscii && ascii == 1
                               ? c.procedure.compare(escritas_[k.vistas].first, Qt::CaseInsensitive) == 0 || minusculo.contains(fragmento)
                               : casa(escritas_[k.vistas].first);
            if (e) k.indices.push_back(k.vistas);
        }
        return k.indices;
    }

    std::vector<QVariantMap> linhasDe(const QString& tabela) const
    {
        const Tabelas t = estado();
        const auto it = t.find(tabela);
        return it == t.end() ? std::vector<QVariantMap>{} : it->second.linhas;
    }

    FakeDatabase& db_;
    std::shared_ptr<bool> vivo_ = std::make_shared<bool>(true);
    Tabelas inicio_;
    std::vector<std::pair<QString, Aplicar>> escritas_;
    std::vector<std::pair<bool, QString>> escritasMinusculas_;   // each fragment in lower case, where it is ASCII
    std::vector<std::pair<int, Aplicar>> outras_;
    std::vector<std::pair<int, Aplicar>> naChegada_;
    struct Casadas {
        QString sql, procedure;   // the call's, as matched (sql shares the call's string)
        size_t vistas = 0;        // escritas_ matched so far
        std::vector<size_t> indices;
    };
    mutable std::unordered_map<quint64, Casadas> casadas_;
    mutable QMutex casadasMutex_;
};

#pragma once
// The settlement's own tables on the server model: the batch's payment and
// change rows and the bank movements, changed by the writes the settlement
// sends and read back from what they hold. Every list, read-back and check of
// the form on these tables is answered from the rows the server holds.
#include "tests/support/FakeDatabase.h"
#include "tests/support/ServidorModelo.h"

#include <QRegularExpression>
#include <algorithm>

namespace baixa_servidor {

inline const QStringList kLinha{"RECEBTIT", "EMPCODIGO", "PARCEL", "FROPAG", "VALPAR", "NRODOC", "CAIBAN", "EMPBAN", "TITINT", "FORMPAGTIPO"};
inline const QStringList kMovimento{"EMPCODIGO", "CAIXBANC", "CODBAI", "TIPBAI", "BANCO", "CONTBAN", "CAIXBANCVALOR", "CAIXBANCNUMOP", "OPFINANC"};

// The forms the batch uses, by code: name and class (the join the lists read).
inline std::pair<QString, QString> Forma(qint64 codigo)
{
    switch (codigo) {
    case 1: return {QStringLiteral("DINHEIRO"), QStringLiteral("A")};
    case 8: return {QStringLiteral("CHEQUE"), QStringLiteral("H")};
    case 7: return {QStringLiteral("CREDITO CLIENTE"), QStringLiteral("D")};
    case 9: return {QStringLiteral("DEPOSITO"), QStringLiteral("B")};
    case 10: return {QStringLiteral("COMISSAO"), QStringLiteral("S")};
    case 11: return {QStringLiteral("RENEGOCIACAO"), QStringLiteral("R")};
    default: return {QStringLiteral("FORMA %1").arg(codigo), QStringLiteral("X")};
    }
}

inline QString Capturar(const FakeCall& c, const QString& padrao)
{
    return QRegularExpression(padrao).match(c.sql).captured(1);
}

inline bool Segura(const ServidorModelo::Tabelas& t, const QVariantMap& movimento)
{
    for (const char* tabela : {"RECEB_TIT_PAGAMENTO", "RECEB_TIT_TROCO"})
        for (const QVariantMap& l : t.at(QString::fromLatin1(tabela)).linhas)
            if (l.value(QStringLiteral("CAIBAN")).toLongLong() == movimento.value(QStringLiteral("CAIXBANC")).toLongLong()
                && l.value(QStringLiteral("EMPBAN")).toLongLong() == movimento.value(QStringLiteral("EMPCODIGO")).toLongLong())
                return true;
    return false;
}

// The bank movements alone: the account's table, numbered by the server, and
// SP_CAIXA_BANC writing a new one ('I') or setting the one named ('A').
inline void MovimentosModelar(ServidorModelo& s, FakeDatabase& db, std::vector<QVariantMap> movimentos)
{
    s.tabela(QStringLiteral("CAIXA_BANC"), kMovimento, QStringLiteral("CAIXBANC"), std::move(movimentos));
    // SP_CAIXA_BANC: 'I' numbers a new movement, 'A' sets the one named.
    s.escrita(QStringLiteral("SP_CAIXA_BANC"), [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        const QVariantMap valores{{QStringLiteral("CAIXBANCVALOR"), c.input(QStringLiteral("VAL"))},
                                  {QStringLiteral("CAIXBANCNUMOP"), c.input(QStringLiteral("DOC"))},
                                  {QStringLiteral("OPFINANC"), c.input(QStringLiteral("OPF"))}};
        ServidorModelo::Tabela& m = t[QStringLiteral("CAIXA_BANC")];
        if (c.input(QStringLiteral("IAE")).toString() == u"A") {
            m.alterar([&](const QVariantMap& l) {
                return l.value(QStringLiteral("EMPCODIGO")).toLongLong() == c.input(QStringLiteral("EMP")).toLongLong()
                    && l.value(QStringLiteral("CAIXBANC")).toLongLong() == c.input(QStringLiteral("COD")).toLongLong();
            }, valores);
            return;
        }
        QVariantMap l = valores;
        l[QStringLiteral("EMPCODIGO")] = c.input(QStringLiteral("EMP"));
        l[QStringLiteral("CODBAI")] = c.input(QStringLiteral("BAI"));
        l[QStringLiteral("TIPBAI")] = c.input(QStringLiteral("CHE"));
        l[QStringLiteral("BANCO")] = c.input(QStringLiteral("BAN"));
        l[QStringLiteral("CONTBAN")] = c.input(QStringLiteral("CON"));
        m.inserir(l);
    });
    db.proc(QStringLiteral("SP_CAIXA_BANC")).reply([&s](const FakeCall& c) {
        FakeAnswer a;
        const bool novo = c.input(QStringLiteral("IAE")).toString() != u"A";
        // The call is already held when it is answered: a new movement is the highest one.
        a.outputs = {{QStringLiteral("COD"), novo ? s.estado().at(QStringLiteral("CAIXA_BANC")).proxima - 1 : c.input(QStringLiteral("COD")).toLongLong()},
                     {QStringLiteral("CHE"), QStringLiteral("S")},
                     {QStringLiteral("RES"), QString()}};
        return a;
    });
}

// The rows "INSERT INTO <table><colunas>VALUES(...)" writes, in either table:
// the movement held (CAIBAN, EMPBAN) is 0 where the statement names none.
inline void LinhasInserirModelar(ServidorModelo& s, const QString& colunas)
{
    for (const bool troco : {false, true}) {
        const QString tabela = troco ? QStringLiteral("RECEB_TIT_TROCO") : QStringLiteral("RECEB_TIT_PAGAMENTO");
        s.escrita(QStringLiteral("INSERT INTO ") + tabela + colunas, [tabela](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const QStringList v = Capturar(c, QStringLiteral(R"(VALUES\((.*)\)$)")).split(u',');
            const auto [nome, classe] = Forma(v.value(3).toLongLong());
            const QString documento = v.value(5) == u"null" ? QString() : v.value(5).remove(u'\'');
            t[tabela].inserir({{QStringLiteral("RECEBTIT"), v.value(0).toLongLong()}, {QStringLiteral("EMPCODIGO"), v.value(1).toLongLong()},
                               {QStringLiteral("PARCEL"), v.value(2).toLongLong()}, {QStringLiteral("FROPAG"), v.value(3).toLongLong()},
                               {QStringLiteral("VALPAR"), v.value(4)}, {QStringLiteral("NRODOC"), documento},
                               {QStringLiteral("CAIBAN"), v.value(9).toLongLong()}, {QStringLiteral("EMPBAN"), v.value(10).toLongLong()},
                               {QStringLiteral("TITINT"), classe}, {QStringLiteral("FORMPAGTIPO"), nome}});
        });
    }
}

// The account's movements: batch 55's 321 alone (account company 2, bank 237, account 99-1).
inline void Movimento321Modelar(ServidorModelo& s, const char* valor, const char* documento, int operacao)
{
    s.tabela(QStringLiteral("CAIXA_BANC"), kMovimento, QStringLiteral("CAIXBANC"),
             {{{"EMPCODIGO", 2}, {"CAIXBANC", 321}, {"CODBAI", 55}, {"TIPBAI", "R"}, {"BANCO", 237}, {"CONTBAN", "99-1"},
               {"CAIXBANCVALOR", valor}, {"CAIXBANCNUMOP", documento}, {"OPFINANC", operacao}}});
}

// "Banco" reopening the movement a row of its mode holds (of the batch the
// read names), read with that row, from what the tables hold.
inline void MovimentoReabrirModelar(ServidorModelo& s, FakeDatabase& db)
{
    db.on(QStringLiteral("FROM CAIXA_BANC C JOIN RECEB_TIT_")).reply([&s](const FakeCall& c) {
        const ServidorModelo::Tabelas t = s.estado();
        const qint64 cod = Capturar(c, QStringLiteral(R"(C\.CAIXBANC=(\d+))")).toLongLong();
        const qint64 emp = Capturar(c, QStringLiteral(R"(L\.EMPCODIGO=(\d+))")).toLongLong();
        const qint64 baixa = Capturar(c, QStringLiteral(R"(L\.RECEBTIT=(\d+))")).toLongLong();
        const QString tabela = c.contains(QStringLiteral("RECEB_TIT_TROCO")) ? QStringLiteral("RECEB_TIT_TROCO") : QStringLiteral("RECEB_TIT_PAGAMENTO");
        FakeAnswer a;
        const QStringList movimento{"EMPCODIGO", "BANCO", "CONTBAN", "CAIXBANC", "CAIXBANCVALOR", "CAIXBANCNUMOP", "OPFINANC"};
        const QStringList linha{"FROPAG", "VALPAR", "NRODOC", "OPCOD"};
        a.columns = movimento + linha;
        for (const QVariantMap& m : t.at(QStringLiteral("CAIXA_BANC")).linhas) {
            if (m.value(QStringLiteral("CAIXBANC")).toLongLong() != cod || m.value(QStringLiteral("CODBAI")).toLongLong() != baixa) continue;
            for (const QVariantMap& l : t.at(tabela).linhas) {
                if (l.value(QStringLiteral("RECEBTIT")).toLongLong() != baixa || l.value(QStringLiteral("EMPCODIGO")).toLongLong() != emp
                    || l.value(QStringLiteral("CAIBAN")).toLongLong() != cod
                    || l.value(QStringLiteral("EMPBAN")).toLongLong() != m.value(QStringLiteral("EMPCODIGO")).toLongLong())
                    continue;
                QVariantList r;
                for (const QString& k : movimento) r << m.value(k);
                for (const QString& k : linha) r << l.value(k);
                a.rows.push_back(r);
                break;
            }
            if (!a.rows.empty()) break;
        }
        return a;
    });
}

// Models the batches' payment rows, each statement on the batch it names (55 of company 3
// where a list names none): movements of other batches may be given in `movimentos`.
inline void Modelar(ServidorModelo& s, FakeDatabase& db, std::vector<QVariantMap> movimentos = {})
{
    s.tabela(QStringLiteral("RECEB_TIT_PAGAMENTO"), kLinha);
    s.tabela(QStringLiteral("RECEB_TIT_TROCO"), kLinha);
    MovimentosModelar(s, db, std::move(movimentos));

    // A bank row: "INSERT INTO <table>(RECEBTIT,...,CAIBAN,EMPBAN)VALUES(55,3,1,9,80,'1234',237,'99-1',21,321,3)".
    LinhasInserirModelar(s, QStringLiteral("(RECEBTIT,EMPCODIGO,PARCEL,FROPAG,VALPAR,NRODOC,BANCO,CONTA,OPCOD,CAIBAN,EMPBAN)"));
    for (const bool troco : {false, true}) {
        const QString tabela = troco ? QStringLiteral("RECEB_TIT_TROCO") : QStringLiteral("RECEB_TIT_PAGAMENTO");
        // The row of the named batch that holds a movement follows its change.
        s.escrita(QStringLiteral("UPDATE ") + tabela + QStringLiteral(" SET FROPAG="), [tabela](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const qint64 forma = Capturar(c, QStringLiteral(R"(SET FROPAG=(\d+))")).toLongLong();
            const auto [nome, classe] = Forma(forma);
            const qint64 caiban = Capturar(c, QStringLiteral(R"(CAIBAN=(\d+))")).toLongLong();
            const qint64 empban = Capturar(c, QStringLiteral(R"(EMPBAN=(\d+))")).toLongLong();
            const qint64 baixa = Capturar(c, QStringLiteral(R"(WHERE RECEBTIT=(\d+))")).toLongLong();
            const qint64 emp = Capturar(c, QStringLiteral(R"( and EMPCODIGO=(\d+))")).toLongLong();
            for (QVariantMap& l : t[tabela].linhas) {
                if (l.value(QStringLiteral("RECEBTIT")).toLongLong() != baixa || l.value(QStringLiteral("EMPCODIGO")).toLongLong() != emp
                    || l.value(QStringLiteral("CAIBAN")).toLongLong() != caiban
                    || l.value(QStringLiteral("EMPBAN")).toLongLong() != empban)
                    continue;
                // The name and class are the form's (the lists join them): they follow the code where it changes.
                if (l.value(QStringLiteral("FROPAG")).toLongLong() != forma) {
                    l[QStringLiteral("FORMPAGTIPO")] = nome;
                    l[QStringLiteral("TITINT")] = classe;
                }
                l[QStringLiteral("FROPAG")] = forma;
                l[QStringLiteral("VALPAR")] = Capturar(c, QStringLiteral(R"(VALPAR=([\d.]+))"));
                l[QStringLiteral("NRODOC")] = Capturar(c, QStringLiteral(R"(NRODOC='([^']*)')"));
            }
        });
    }
    // "A vista": the form's payment of the batch the statement names holds the value, replaced or new.
    const auto daFormaDoLote = [](const FakeCall& c) {
        const qint64 forma = Capturar(c, QStringLiteral(R"(@FOR INT=(\d+))")).toLongLong();
        const qint64 cod = Capturar(c, QStringLiteral(R"(@COD INT=(\d+))")).toLongLong(), emp = Capturar(c, QStringLiteral(R"(@EMP INT=(\d+))")).toLongLong();
        return [forma, cod, emp](const QVariantMap& l) {
            return l.value(QStringLiteral("FROPAG")).toLongLong() == forma && l.value(QStringLiteral("RECEBTIT")).toLongLong() == cod
                   && l.value(QStringLiteral("EMPCODIGO")).toLongLong() == emp;
        };
    };
    s.escrita(QStringLiteral("SET @ATPAG='S'"), [daFormaDoLote](ServidorModelo::Tabelas& t, const FakeCall& c) {
        const qint64 forma = Capturar(c, QStringLiteral(R"(@FOR INT=(\d+))")).toLongLong();
        const QString valor = Capturar(c, QStringLiteral(R"(@VPAR NUMERIC\(12,2\)=([\d.]+))"));
        ServidorModelo::Tabela& p = t[QStringLiteral("RECEB_TIT_PAGAMENTO")];
        if (p.alterar(daFormaDoLote(c), {{QStringLiteral("VALPAR"), valor}}) > 0) return;
        const auto [nome, classe] = Forma(forma);
        p.inserir({{QStringLiteral("RECEBTIT"), Capturar(c, QStringLiteral(R"(@COD INT=(\d+))")).toLongLong()},
                   {QStringLiteral("EMPCODIGO"), Capturar(c, QStringLiteral(R"(@EMP INT=(\d+))")).toLongLong()},
                   {QStringLiteral("PARCEL"), Capturar(c, QStringLiteral(R"(@PAR INT=(\d+))")).toLongLong()}, {QStringLiteral("FROPAG"), forma},
                   {QStringLiteral("VALPAR"), valor}, {QStringLiteral("CAIBAN"), 0}, {QStringLiteral("EMPBAN"), 0},
                   {QStringLiteral("TITINT"), classe}, {QStringLiteral("FORMPAGTIPO"), nome}});
    });
    db.on(QStringLiteral("SET @ATPAG='S'")).reply([&s, daFormaDoLote](const FakeCall& c) {
        const ServidorModelo::Tabelas t = s.estado();
        const std::vector<QVariantMap>& linhas = t.at(QStringLiteral("RECEB_TIT_PAGAMENTO")).linhas;
        const bool existe = std::any_of(linhas.begin(), linhas.end(), daFormaDoLote(c));
        FakeAnswer a;
        a.columns = QStringList{"TROCO", "RECEBIDO", "PAR", "FORNON", "ATPAG", "ATTRO"};
        a.rows = {{"0", "0", Capturar(c, QStringLiteral(R"(@PAR INT=(\d+))")).toLongLong(), QVariant(), existe ? "S" : "N", "N"}};
        return a;
    });

    // The lists and the movement reopened, from what the tables hold.
    const auto doLote = [](const QVariantMap& l, const FakeCall& c) {
        return l.value(QStringLiteral("RECEBTIT")).toLongLong() == (c.binds.isEmpty() ? 55 : c.binds.value(0).toLongLong());
    };
    s.linhas(QStringLiteral("from RECEB_TIT_PAGAMENTO\nLeft Join"), QStringLiteral("RECEB_TIT_PAGAMENTO"),
             {"PARCEL", "VALPAR", "FORMPAGTIPO", "TITINT", "pix_status", "pix_txid", "FROPAG", "NRODOC"}, doLote);
    s.linhas(QStringLiteral("from RECEB_TIT_TROCO,FORMA_PAGTO"), QStringLiteral("RECEB_TIT_TROCO"), {"PARCEL", "VALPAR", "FORMPAGTIPO", "TITINT"},
             doLote);
    // "Banco" reopens the movement a row of its mode holds; or one of the named batch no row holds.
    MovimentoReabrirModelar(s, db);
    db.on(QStringLiteral("FROM CAIXA_BANC C WHERE C.CODBAI=")).reply([&s](const FakeCall& c) {
        const ServidorModelo::Tabelas t = s.estado();
        const qint64 baixa = Capturar(c, QStringLiteral(R"(C\.CODBAI=(\d+))")).toLongLong();
        FakeAnswer a;
        a.columns = QStringList{"EMPCODIGO", "BANCO", "CONTBAN", "CAIXBANC", "CAIXBANCVALOR", "CAIXBANCNUMOP", "OPFINANC"};
        for (const QVariantMap& m : t.at(QStringLiteral("CAIXA_BANC")).linhas) {
            if (m.value(QStringLiteral("CODBAI")).toLongLong() != baixa || Segura(t, m)) continue;
            QVariantList r;
            for (const QString& k : a.columns) r << m.value(k);
            a.rows.push_back(r);
        }
        return a;
    });
    // A payment row deleted with what its class made: the movement of a bank row, the title of a renegotiation.
    s.escrita(QStringLiteral("SELECT @TITINT=TITINT,@CAIBAN=CAIBAN"), [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        const QString tabela = c.contains(QStringLiteral("DELETE FROM RECEB_TIT_TROCO WHERE")) ? QStringLiteral("RECEB_TIT_TROCO")
                                                                                               : QStringLiteral("RECEB_TIT_PAGAMENTO");
        const qint64 parcela = Capturar(c, QStringLiteral(R"(@PAR=(\d+))")).toLongLong();
        const qint64 baixa = Capturar(c, QStringLiteral(R"(@COD=(\d+))")).toLongLong(), emp = Capturar(c, QStringLiteral(R"(@EMP=(\d+))")).toLongLong();
        const auto daParcela = [&](const QVariantMap& l) {
            return l.value(QStringLiteral("RECEBTIT")).toLongLong() == baixa && l.value(QStringLiteral("EMPCODIGO")).toLongLong() == emp
                   && l.value(QStringLiteral("PARCEL")).toLongLong() == parcela;
        };
        for (const QVariantMap& l : t[tabela].linhas) {
            if (!daParcela(l)) continue;
            if (l.value(QStringLiteral("TITINT")).toString() == u"B")
                t[QStringLiteral("CAIXA_BANC")].excluir([&](const QVariantMap& m) {
                    return m.value(QStringLiteral("CAIXBANC")) == l.value(QStringLiteral("CAIBAN"))
                        && m.value(QStringLiteral("EMPCODIGO")).toLongLong() == l.value(QStringLiteral("EMPBAN")).toLongLong();
                });
        }
        t[tabela].excluir(daParcela);
    });
    // The movements no row holds, removed before the finish (the undo's removal of those its rows hold is another statement).
    // (The fragment is matched in any case: the undo's own removal, "and (EXISTS", is not this one.)
    s.escrita(QStringLiteral("DELETE C FROM CAIXA_BANC C WHERE C.TIPBAI='R' AND C.CODBAI="), [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        if (!c.sql.contains(QStringLiteral(" AND ((C.EMPCODIGO="))) return;
        const qint64 baixa = Capturar(c, QStringLiteral(R"(C\.CODBAI=(\d+))")).toLongLong();
        const ServidorModelo::Tabelas antes = t;
        t[QStringLiteral("CAIXA_BANC")].excluir([&](const QVariantMap& m) {
            return m.value(QStringLiteral("CODBAI")).toLongLong() == baixa && !Segura(antes, m);
        });
    });
    // The check before the finish: a movement whose value differs from the row that holds it.
    db.on(QStringLiteral("SELECT C.CAIXBANC,C.CAIXBANCVALOR,L.VALPAR FROM RECEB_TIT_PAGAMENTO L JOIN CAIXA_BANC C")).reply([&s](const FakeCall& c) {
        const ServidorModelo::Tabelas t = s.estado();
        const qint64 baixa = Capturar(c, QStringLiteral(R"(L\.RECEBTIT=(\d+))")).toLongLong();
        FakeAnswer a;
        a.columns = QStringList{"CAIXBANC", "CAIXBANCVALOR", "VALPAR"};
        for (const char* tabela : {"RECEB_TIT_PAGAMENTO", "RECEB_TIT_TROCO"})
            for (const QVariantMap& l : t.at(QString::fromLatin1(tabela)).linhas)
                for (const QVariantMap& m : t.at(QStringLiteral("CAIXA_BANC")).linhas)
                    if (l.value(QStringLiteral("RECEBTIT")).toLongLong() == baixa && m.value(QStringLiteral("CODBAI")).toLongLong() == baixa
                        && m.value(QStringLiteral("CAIXBANC")) == l.value(QStringLiteral("CAIBAN"))
                        && m.value(QStringLiteral("EMPCODIGO")).toLongLong() == l.value(QStringLiteral("EMPBAN")).toLongLong()
                        && !Db::ValorConfere(m.value(QStringLiteral("CAIXBANCVALOR")), l.value(QStringLiteral("VALPAR")), 2))
                        a.rows.push_back({m.value(QStringLiteral("CAIXBANC")), m.value(QStringLiteral("CAIXBANCVALOR")), l.value(QStringLiteral("VALPAR"))});
        return a;
    });
}

// A payment or change row of a form that holds nothing else (a cheque not
// registered, credit): "INSERT INTO <table>(RECEBTIT,...,OPCOD)VALUES(55,3,1,8,95,null,null,null,null)".
inline void LinhaSimplesModelar(ServidorModelo& s)
{
    LinhasInserirModelar(s, QStringLiteral("(RECEBTIT,EMPCODIGO,PARCEL,FROPAG,VALPAR,NRODOC,BANCO,CONTA,OPCOD)VALUES("));
}

// The batch's simulation rows, and the undo that removes them with the
// batch's rows and the movements those rows hold, all or nothing.
inline void DesfazerModelar(ServidorModelo& s)
{
    s.tabela(QStringLiteral("TIT_REC_BAIXA_SIMULADA"), {"RECEBTIT", "EMPCODIGO", "TITREC", "PARCTITREC"}, {},
             {{{"RECEBTIT", 55}, {"EMPCODIGO", 3}, {"TITREC", 500}, {"PARCTITREC", "01/02"}},
              {{"RECEBTIT", 55}, {"EMPCODIGO", 3}, {"TITREC", 500}, {"PARCTITREC", "02/02"}}});
    s.escrita(QStringLiteral("delete from TIT_REC_BAIXA_SIMULADA WHERE RECEBTIT=55 and EMPCODIGO=3"), [](ServidorModelo::Tabelas& t, const FakeCall&) {
        const auto doLote = [](const QVariantMap& l) { return l.value(QStringLiteral("RECEBTIT")).toLongLong() == 55; };
        const ServidorModelo::Tabelas antes = t;
        t[QStringLiteral("CAIXA_BANC")].excluir([&](const QVariantMap& m) { return m.value(QStringLiteral("CODBAI")).toLongLong() == 55 && Segura(antes, m); });
        for (const char* tabela : {"TIT_REC_BAIXA_SIMULADA", "RECEB_TIT_PAGAMENTO", "RECEB_TIT_TROCO"}) t[QString::fromLatin1(tabela)].excluir(doLote);
    });
}

// Renegotiation title 800 of batch 55, as the renegotiation dialog left it
// (three instalments and a cost-centre split); the renegotiation row that
// holds it by number, and the removal of the batch's titles no row holds.
inline bool TituloSeguro(const ServidorModelo::Tabelas& t, const QVariantMap& titulo, qint64 forma)
{
    for (const QVariantMap& l : t.at(QStringLiteral("RECEB_TIT_PAGAMENTO")).linhas)
        if (l.value(QStringLiteral("RECEBTIT")).toLongLong() == titulo.value(QStringLiteral("RECEBTIT")).toLongLong()
            && l.value(QStringLiteral("EMPCODIGO")).toLongLong() == titulo.value(QStringLiteral("EMPCODIGO")).toLongLong()
            && l.value(QStringLiteral("FROPAG")).toLongLong() == forma
            && l.value(QStringLiteral("NRODOC")).toString() == titulo.value(QStringLiteral("TITREC")).toString())
            return true;
    return false;
}

// The renegotiation's form a statement names among the class-'R' forms, in
// the table's order, as the server evaluates it: the lowest (MIN), the first
// read (TOP 1 without an order), or the last one assigned (SELECT @V=col over
// several rows); 1 when there is none.
inline qint64 FormaRenegociacao(const FakeCall& c, const std::vector<qint64>& formas)
{
    if (formas.empty()) return 1;
    if (c.contains(QStringLiteral("MIN(FORMPAG) FROM FORMA_PAGTO WHERE TITINT='R'"))) return *std::min_element(formas.begin(), formas.end());
    if (c.contains(QStringLiteral("SELECT TOP 1 FORMPAG FROM FORMA_PAGTO WHERE TITINT='R'"))) return formas.front();
    return formas.back();
}

// The renegotiation row of a batch (form 11) that holds a title by number,
// and the removal of the batch's titles no row holds: on the tables TIT_REC,
// PARCEL_TITREC and TIT_REC_CENTCUST the test models. The batch is the one
// the statement names.
inline void RenegociacaoLinhaModelar(ServidorModelo& s, std::vector<qint64> formas = {11})
{
    const auto daBaixa = [](const FakeCall& c) {
        const qint64 baixa = Capturar(c, QStringLiteral(R"((?:@COD=|T\.RECEBTIT=)(\d+))")).toLongLong();
        const qint64 empresa = Capturar(c, QStringLiteral(R"((?:@EMP=|T\.EMPCODIGO=)(\d+))")).toLongLong();
        return [baixa, empresa](const QVariantMap& l) {
            return l.value(QStringLiteral("RECEBTIT")).toLongLong() == baixa && l.value(QStringLiteral("EMPCODIGO")).toLongLong() == empresa;
        };
    };
    s.escrita(QStringLiteral("IF EXISTS(SELECT RECEBTIT FROM RECEB_TIT_PAGAMENTO WHERE RECEBTIT=@COD AND EMPCODIGO=@EMP AND FROPAG=@FROPAG)"),
              [formas, daBaixa](ServidorModelo::Tabelas& t, const FakeCall& c) {
                  const QString valor = Capturar(c, QStringLiteral(R"(@VAL=([\d.]+))"));
                  const QString titulo = Capturar(c, QStringLiteral(R"(NRODOC=(\d+))"));
                  const qint64 forma = FormaRenegociacao(c, formas);
                  ServidorModelo::Tabela& p = t[QStringLiteral("RECEB_TIT_PAGAMENTO")];
                  const auto lote = daBaixa(c);
                  const auto r = [forma, lote](const QVariantMap& l) { return lote(l) && l.value(QStringLiteral("FROPAG")).toLongLong() == forma; };
                  if (p.alterar(r, {{QStringLiteral("VALPAR"), valor}, {QStringLiteral("NRODOC"), titulo}}) > 0) return;
                  p.inserir({{QStringLiteral("RECEBTIT"), Capturar(c, QStringLiteral(R"(@COD=(\d+))")).toLongLong()},
                             {QStringLiteral("EMPCODIGO"), Capturar(c, QStringLiteral(R"(@EMP=(\d+))")).toLongLong()},
                             {QStringLiteral("PARCEL"), Capturar(c, QStringLiteral(R"(VALUES\(@COD,@EMP,(\d+),)")).toLongLong()},
                             {QStringLiteral("FROPAG"), forma}, {QStringLiteral("VALPAR"), valor}, {QStringLiteral("NRODOC"), titulo},
                             {QStringLiteral("CAIBAN"), 0}, {QStringLiteral("EMPBAN"), 0}, {QStringLiteral("TITINT"), QStringLiteral("R")},
                             {QStringLiteral("FORMPAGTIPO"), QStringLiteral("RENEGOCIACAO")}});
              });
    // The dialog closed without confirming: the renegotiation row goes with its title.
    s.escrita(QStringLiteral("DELETE FROM RECEB_TIT_PAGAMENTO WHERE RECEBTIT=@COD AND EMPCODIGO=@EMP AND FROPAG=@FROPAG"),
              [formas, daBaixa](ServidorModelo::Tabelas& t, const FakeCall& c) {
                  const qint64 forma = FormaRenegociacao(c, formas);
                  const auto lote = daBaixa(c);
                  t[QStringLiteral("RECEB_TIT_PAGAMENTO")].excluir(
                      [forma, lote](const QVariantMap& l) { return lote(l) && l.value(QStringLiteral("FROPAG")).toLongLong() == forma; });
              });
    s.escrita(QStringLiteral("INSERT INTO @SOLTOS SELECT T.TITREC FROM TIT_REC T WHERE T.EMPCODIGO="),
              [formas, daBaixa](ServidorModelo::Tabelas& t, const FakeCall& c) {
                  const qint64 forma = FormaRenegociacao(c, formas);
                  const auto lote = daBaixa(c);
                  QStringList soltos;
                  for (const QVariantMap& l : t[QStringLiteral("TIT_REC")].linhas)
                      if (lote(l) && !TituloSeguro(t, l, forma)) soltos << l.value(QStringLiteral("TITREC")).toString();
                  for (const char* tabela : {"PARCEL_TITREC", "TIT_REC_CENTCUST", "TIT_REC"})
                      t[QString::fromLatin1(tabela)].excluir([&](const QVariantMap& l) { return soltos.contains(l.value(QStringLiteral("TITREC")).toString()); });
              });
    s.linhas(QStringLiteral("SELECT T.TITREC FROM TIT_REC T WHERE T.EMPCODIGO="), QStringLiteral("TIT_REC"), {"TITREC"},
             [&s, formas, daBaixa](const QVariantMap& l, const FakeCall& c) {
                 return daBaixa(c)(l) && !TituloSeguro(s.estado(), l, FormaRenegociacao(c, formas));
             });
}

// A renegotiation title as the opening's insert makes it, with every column
// it sets (TIT_REC, numbered by the server).
inline void RenegociacaoTituloInserir(ServidorModelo::Tabelas& t, const FakeCall& c)
{
    static const QRegularExpression v(R"(Values\((\d+),(\d+),(\d+),'(\d+)','\d+','A',(\d+),([\d.]+),[\d.]+,'RN',0,'N',0,(\d+),1,)");
    const auto m = v.match(c.sql);
    const QDate data = QDate::fromString(m.captured(4), QStringLiteral("yyyyMMdd"));
    t[QStringLiteral("TIT_REC")].inserir({{"EMPCODIGO", m.captured(1).toLongLong()}, {"TERMI", m.captured(2).toLongLong()},
                                          {"USUCOD", m.captured(3).toLongLong()}, {"TITRECDATA", data}, {"DATEMI", data},
                                          {"TITRECABERFECH", "A"}, {"CLIECODIGO", m.captured(5).toLongLong()}, {"TITRECVALOR", m.captured(6)},
                                          {"TITRECSALDO", m.captured(6)}, {"TITRECSERI", "RN"}, {"TITRECSALDPG", 0}, {"EXCLUIDO", "N"},
                                          {"FORMPAG", 0}, {"RECEBTIT", m.captured(7).toLongLong()}, {"CMOEDA", 1}, {"TIPCOBRANCA", 0},
                                          {"TITRECNUMDOC", ""}});
}

// The PIX charge and its payment row, one transaction: the charge numbered by
// the server (CAIXA_PIX), the row taking the batch's next number and naming
// the charge.
inline void PixInserir(ServidorModelo::Tabelas& t, const FakeCall& c)
{
    static const QRegularExpression v(QStringLiteral(R"(VALUES \((\d+),NULL,(\d+),\d+,\?,'',\?,([\d.]+),)"));
    const auto m = v.match(c.sql);
    const qint64 emp = m.captured(1).toLongLong(), baixa = m.captured(2).toLongLong();
    const QString txid = c.binds.value(1).toString();
    const qint64 id = t[QStringLiteral("CAIXA_PIX")].inserir({{"IdEmpresa", emp}, {"IdLancamento", baixa}, {"TxId", txid},
                                                             {"Valor", m.captured(3)}, {"Status", c.binds.value(6)}});
    qint64 parcela = 0;
    for (const QVariantMap& l : t[QStringLiteral("RECEB_TIT_PAGAMENTO")].linhas)
        if (l.value(QStringLiteral("RECEBTIT")).toLongLong() == baixa && l.value(QStringLiteral("EMPCODIGO")).toLongLong() == emp)
            parcela = std::max(parcela, l.value(QStringLiteral("PARCEL")).toLongLong());
    t[QStringLiteral("RECEB_TIT_PAGAMENTO")].inserir({{"RECEBTIT", baixa}, {"EMPCODIGO", emp}, {"PARCEL", parcela + 1},
                                                      {"FROPAG", Capturar(c, QStringLiteral(R"(@FOR INT=(\d+))")).toLongLong()},
                                                      {"VALPAR", m.captured(3)}, {"NRODOC", ""}, {"CAIBAN", 0}, {"EMPBAN", 0}, {"TITINT", "B"},
                                                      {"FORMPAGTIPO", "PIX"}, {"pix_txid", txid}, {"pix_status", "N"}, {"pix_idcaixa", id}});
}

// A cheque as the register (SP_CADASTRO_CHEQUES_CAIXA) stores it in LANC_CHEQ:
// every column of its inputs, the due date as a date.
inline QVariantMap ChequeRegistrado(const FakeCall& c)
{
    QVariantMap l;
    for (const auto& [nome, valor] : c.inputs)
        if (nome != QLatin1String("LANCCHEQ") && nome != QLatin1String("INCLUIR") && nome != QLatin1String("RES")) l.insert(nome, valor);
    l[QStringLiteral("LANCHEQVENC")] = QDate::fromString(c.input(QStringLiteral("LANCHEQVENC")).toString(), QStringLiteral("yyyyMMdd"));
    l[QStringLiteral("LANCHEQVALOR")] = Money::fromVariant(c.input(QStringLiteral("LANCHEQVALOR"))).toSql();
    l[QStringLiteral("CODNFE")] = QVariant();
    return l;
}

// The renegotiation dialog's writes on its title: made as the dialog opens,
// "Gerar Parcela" (instalments, header and split in one transaction),
// "Confirmar" (the header as shown) and the removal at a close unconfirmed.
inline void RenegociacaoTituloModelar(ServidorModelo& s)
{
    const auto numero = [](const QString& sql, const char* padrao) {
        return QRegularExpression(QString::fromLatin1(padrao)).match(sql).captured(1).toLongLong();
    };
    const auto doTitulo = [](qint64 emp, qint64 tit) {
        return [emp, tit](const QVariantMap& l) {
            return l.value(QStringLiteral("EMPCODIGO")).toLongLong() == emp && l.value(QStringLiteral("TITREC")).toLongLong() == tit;
        };
    };
    s.escrita(QStringLiteral("Insert Into TIT_REC(EMPCODIGO,TERMI"), RenegociacaoTituloInserir);
    s.escrita(QStringLiteral("EXEC AC_TIT_REC_CENTRO_CUSTO_RENEG"), [=](ServidorModelo::Tabelas& t, const FakeCall& c) {
        const auto doT = doTitulo(numero(c.sql, R"(EMPCODIGO = (\d+))"), numero(c.sql, R"(TITREC = (\d+))"));
        t[QStringLiteral("PARCEL_TITREC")].excluir(doT);
        static const QRegularExpression p(QStringLiteral(R"(@PAR='([^']+)',@VAL=([\d.]+),@DAV='(\d{8})')"));
        for (auto it = p.globalMatch(c.sql); it.hasNext();) {
            const auto m = it.next();
            t[QStringLiteral("PARCEL_TITREC")].inserir({{"EMPCODIGO", numero(c.sql, R"(EMPCODIGO = (\d+))")},
                                                        {"TITREC", numero(c.sql, R"(TITREC = (\d+))")}, {"PARCTITREC", m.captured(1)},
                                                        {"PARTITRECVAL", m.captured(2)},
                                                        {"PARTITRECVENC", QDate::fromString(m.captured(3), QStringLiteral("yyyyMMdd"))}});
        }
        const QString total = QRegularExpression(QStringLiteral(R"(TITRECVALOR=([\d.]+),)")).match(c.sql).captured(1);
        t[QStringLiteral("TIT_REC")].alterar(doT, {{"CLIECODIGO", numero(c.sql, R"(CLIECODIGO=(\d+))")}, {"FORMPAG", numero(c.sql, R"(FORMPAG=(\d+))")},
                                                   {"TITRECNUMDOC", c.binds.value(0)}, {"TITRECVALOR", total},
                                                   {"TITRECSALDO", total}, {"TIPCOBRANCA", numero(c.sql, R"(TIPCOBRANCA=(\d+))")}});
        t[QStringLiteral("TIT_REC_CENTCUST")].excluir(doT);
        t[QStringLiteral("TIT_REC_CENTCUST")].inserir({{"EMPCODIGO", numero(c.sql, R"(EMPCODIGO = (\d+))")}, {"TITREC", numero(c.sql, R"(TITREC = (\d+))")},
                                                       {"CONTFINANC", "001.00002"}, {"VALOR", total}, {"PERCE", "100"}});
    });
    s.escrita(QStringLiteral("TITRECNUMDOC=?,TIPCOBRANCA="), [=](ServidorModelo::Tabelas& t, const FakeCall& c) {
        t[QStringLiteral("TIT_REC")].alterar(doTitulo(numero(c.sql, R"(EMPCODIGO=(\d+) and)"), numero(c.sql, R"(and TITREC=(\d+))")),
                                             {{"CLIECODIGO", numero(c.sql, R"(CLIECODIGO=(\d+))")}, {"FORMPAG", numero(c.sql, R"(FORMPAG=(\d+))")},
                                              {"TITRECNUMDOC", c.binds.value(0)}, {"TIPCOBRANCA", numero(c.sql, R"(TIPCOBRANCA=(\d+))")}});
    });
    s.escrita(QStringLiteral("Delete From TIT_REC Where EMPCODIGO="), [=](ServidorModelo::Tabelas& t, const FakeCall& c) {
        const auto doT = doTitulo(numero(c.sql, R"(Delete From TIT_REC Where EMPCODIGO=(\d+))"),
                                  numero(c.sql, R"(Delete From TIT_REC Where EMPCODIGO=\d+ and TITREC=(\d+))"));
        for (const char* tabela : {"PARCEL_TITREC", "TIT_REC_CENTCUST", "TIT_REC"}) t[QString::fromLatin1(tabela)].excluir(doT);
    });
}

inline void RenegociacaoModelar(ServidorModelo& s, FakeDatabase&)
{
    s.tabela(QStringLiteral("TIT_REC"), {"EMPCODIGO", "TITREC", "RECEBTIT", "TITRECSERI"}, {},
             {{{"EMPCODIGO", 3}, {"TITREC", 800}, {"RECEBTIT", 55}, {"TITRECSERI", "RN"}},
              {{"EMPCODIGO", 3}, {"TITREC", 500}, {"RECEBTIT", 0}, {"TITRECSERI", "A"}}});
    // Title 800's instalments, another title's, and the two open ones batch 55 settles
    // (title 500 of company 1), which the finish reads under lock.
    s.tabela(QStringLiteral("PARCEL_TITREC"), {"EMPCODIGO", "TITREC", "PARCTITREC", "PARTITRECABFEC"}, {},
             {{{"EMPCODIGO", 3}, {"TITREC", 800}, {"PARCTITREC", "01/03"}}, {{"EMPCODIGO", 3}, {"TITREC", 800}, {"PARCTITREC", "02/03"}},
              {{"EMPCODIGO", 3}, {"TITREC", 800}, {"PARCTITREC", "03/03"}}, {{"EMPCODIGO", 3}, {"TITREC", 500}, {"PARCTITREC", "01/02"}},
              {{"EMPCODIGO", 1}, {"TITREC", 500}, {"PARCTITREC", "01/02"}, {"PARTITRECABFEC", "A"}},
              {{"EMPCODIGO", 1}, {"TITREC", 500}, {"PARCTITREC", "02/02"}, {"PARTITRECABFEC", "A"}}});
    s.tabela(QStringLiteral("TIT_REC_CENTCUST"), {"EMPCODIGO", "TITREC", "CENTCUST"}, {}, {{{"EMPCODIGO", 3}, {"TITREC", 800}, {"CENTCUST", 4}}});
    RenegociacaoLinhaModelar(s);
}

// The rows of title 800 (title, instalments, split) the server holds: "1 3 1".
inline QString Titulo800(const ServidorModelo& s)
{
    const ServidorModelo::Tabelas t = s.estado();
    QStringList n;
    for (const char* tabela : {"TIT_REC", "PARCEL_TITREC", "TIT_REC_CENTCUST"}) {
        int k = 0;
        for (const QVariantMap& l : t.at(QString::fromLatin1(tabela)).linhas) k += l.value(QStringLiteral("TITREC")).toLongLong() == 800;
        n << QString::number(k);
    }
    return n.join(u' ');
}

// How many rows of batch 55 a table holds now.
inline int Linhas(const ServidorModelo& s, const QString& tabela)
{
    int n = 0;
    const ServidorModelo::Tabelas t = s.estado();
    for (const QVariantMap& l : t.at(tabela).linhas) n += l.value(QStringLiteral("RECEBTIT")).toLongLong() == 55;
    return n;
}

// The value of a movement and of the row holding it, as the server holds them: "321 95 / 80".
inline QString Banco(const ServidorModelo& s, qint64 movimento)
{
    const ServidorModelo::Tabelas t = s.estado();
    QString mov = QStringLiteral("-"), linha = QStringLiteral("-");
    for (const QVariantMap& m : t.at(QStringLiteral("CAIXA_BANC")).linhas)
        if (m.value(QStringLiteral("CAIXBANC")).toLongLong() == movimento) mov = Money::fromVariant(m.value(QStringLiteral("CAIXBANCVALOR"))).toBr(2, false);
    for (const QVariantMap& l : t.at(QStringLiteral("RECEB_TIT_PAGAMENTO")).linhas)
        if (l.value(QStringLiteral("CAIBAN")).toLongLong() == movimento) linha = Money::fromVariant(l.value(QStringLiteral("VALPAR"))).toBr(2, false);
    return QString::number(movimento) + u' ' + mov + QStringLiteral(" / ") + linha;
}

} // namespace baixa_servidor

#pragma once
// The settlement's road swept: two instalments of customer 11 marked, the
// batch made, 45.00 by card and 100.00 in cash against 95.00 (the payment and
// its change) and the finish (or the batch cancelled), or the batch paid with
// another form, on the real form, each write lost, dropped or refused in
// turn, then the operator's next move as the form invites it.
#include "BaixaServidor.h"
#include "BaixaTela.h"
#include "VarreduraCaixa.h"

#include "finance/UInfoPagtoBanc.h"

namespace {

// The instalments of customer 11 (PARCEL_TITREC, marked by CHEC), the batch's
// simulation, its payment and change rows and the finished instalments
// (TIT_REC_BAIXA), as the server holds them.
struct MundoBaixa : Varredura::Mundo {
    SessaoNova sessao;
    TDM1 dm;
    std::unique_ptr<TFBaixaSelect> f;
    bool desistir = false;   // after the payment the operator cancels the batch (F11) instead of finishing it
    bool vistaConcluida = false;   // what the operator saw before the program stopped: the settlement ended
    QString depoisNaoFeito;        // a later move whose instalments the server does not hold settled, unsaid
    int dia = 0;                   // days since the road's: the server's clock moves with a later move's day
    // The bank road: the payment rows, movements and lists are the settlement's
    // own model (baixa_servidor), and the operator pays with "Banco" (F7).
    bool bancario = false;
    bool cheque = false;   // on the settlement's own model, paid with "Cheque" (F3), not registered
    QString valorBanco = QStringLiteral("80");
    // What the operator types for the batch: the road's 95 (card and cash with
    // change, a bank movement changed), or a later batch's own total.
    struct Valores {
        QString cartao = QStringLiteral("45"), dinheiro = QStringLiteral("100");
        QString banco = QStringLiteral("80"), bancoAlterado = QStringLiteral("95");
        QString total = QStringLiteral("95");   // one row of any other form
    } valores;
    // On the settlement's own model, the batch's 95 in one row of another form:
    // "credito" (F5, the customer's credit) or "deposito" (F7 with the bank
    // movement off: a deposit row through the entry dialog).
    QString outra;

    static QVariantMap parcela(int emp, int tit, const char* par, const char* saldo)
    {
        return {{"EMPCODIGO", emp}, {"TITREC", tit}, {"PARCTITREC", par}, {"SALDO", saldo}, {"PARTITRECABFEC", "A"}};
    }
    static bool mesma(const QVariantMap& a, const QVariantMap& b)
    {
        return a["EMPCODIGO"].toLongLong() == b["EMPCODIGO"].toLongLong() && a["TITREC"].toLongLong() == b["TITREC"].toLongLong()
               && a["PARCTITREC"].toString() == b["PARCTITREC"].toString();
    }
    // The user who marked an instalment (0: none).
    static qint64 marca(const ServidorModelo::Tabelas& t, const QVariantMap& p)
    {
        for (const QVariantMap& m : t.at("CHEC").linhas)
            if (mesma(m, p)) return m["CHEC"].toLongLong();
        return 0;
    }
    std::vector<QVariantMap> linhas(const char* tabela, qint64 baixa, qint64 emp) const
    {
        std::vector<QVariantMap> r;
        for (const QVariantMap& l : VarrCaixaLinhas(modelo, tabela))
            if (VarrCaixaCampo(l, "RECEBTIT").toLongLong() == baixa && VarrCaixaCampo(l, "EMPCODIGO").toLongLong() == emp) r.push_back(l);
        return r;
    }

    explicit MundoBaixa(bool bancos = false, bool cheques = false, QString outraForma = {})
        : bancario(bancos || cheques || !outraForma.isEmpty()), cheque(cheques), outra(std::move(outraForma))
    {
        Db::PendentesLimpar();
        BaixaPreparar(dm);
        InfoPagtoBancReiniciar();
        FinanceiroImprimir = [](FinanceiroImpressao) {};
        BaixaProblemasMostrar = [](QWidget*) {};
        banco.on("FROM PARAMPROG WHERE EMPCODIGO=3").row({"ALTERAR", "IMPRIMIR", "CHAVE", "FORPIX"}, {"N", "N", "chave@pix", 9});
        // The server's date, on the run's day.
        banco.on("GETDATE(),103)) DATA,").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"DATA", "CLIENASC", "PCOMISS", "V_ALTERAR", "RENEGOCIA", "COMIND", "TITOCUL"};
            a.rows = {{QDate(2026, 12, 15).addDays(dia).toString(QStringLiteral("dd/MM/yyyy")), "", "5", "S", "S", "N", "S"}};
            return a;
        });
        banco.on("FROM CLIENTE_CRED_DEB").rows({""}, {{outra == u"credito" ? "200" : "0"}});
        banco.on("FROM FORMA_PAGTO where FORMPAGTIPO<>'' AND TITINT IN('A')").rows({"FORMPAGTIPO"}, {{"DINHEIRO"}});
        banco.on("Select FORMPAG,OPFBAN,OPFPAG From FORMA_PAGTO Where FORMPAGTIPO='DINHEIRO'").row({"FORMPAG", "OPFBAN", "OPFPAG"}, {1, 0, 0});
        banco.on("TITINT IN('C','E','L')").rows({"FORMPAGTIPO"}, {{"VISA"}});
        banco.on("Where FORMPAGTIPO='VISA'").row({"FORMPAG", "OPFBAN", "OPFPAG"}, {4, 0, 0});
        banco.proc("SP_TITULO_REC_BLOCO_VERIF").outputs({{"CHE", "S"}, {"RES", ""}, {"LIB", 0}});

        modelo.tabela("PARCEL_TITREC", {"EMPCODIGO", "TITREC", "PARCTITREC", "SALDO", "PARTITRECABFEC"}, {},
                      {parcela(1, 500, "01/02", "50.00"), parcela(1, 500, "02/02", "45.00"), parcela(2, 610, "01/01", "30.00")});
        // PARCEL_TITREC's CHEC, the user's marks, as rows of their own: a selection, cleared at every start.
        modelo.tabela("CHEC", {"EMPCODIGO", "TITREC", "PARCTITREC", "CHEC"}, {},
                      {{{"EMPCODIGO", 1}, {"TITREC", 500}, {"PARCTITREC", "01/02"}, {"CHEC", 0}},
                       {{"EMPCODIGO", 1}, {"TITREC", 500}, {"PARCTITREC", "02/02"}, {"CHEC", 0}},
                       {{"EMPCODIGO", 2}, {"TITREC", 610}, {"PARCTITREC", "01/01"}, {"CHEC", 0}}});
        modelo.tabela("TIT_REC_BAIXA_SIMULADA", {"RECEBTIT", "EMPCODIGO", "EMPBAIX", "TITREC", "PARCTITREC", "VALOR"}, {},
                      {{{"RECEBTIT", 54}, {"EMPCODIGO", 3}, {"EMPBAIX", 9}, {"TITREC", 1}, {"PARCTITREC", "01/01"}, {"VALOR", "1.00"}}});
        if (!bancario) {
            modelo.tabela("RECEB_TIT_PAGAMENTO", {"RECEBTIT", "EMPCODIGO", "PARCEL", "FROPAG", "VALPAR", "NRODOC"});
            modelo.tabela("RECEB_TIT_TROCO", {"RECEBTIT", "EMPCODIGO", "PARCEL", "FROPAG", "VALPAR"});
        }
        modelo.tabela("TIT_REC_BAIXA", {"RECEBTIT", "EMPCODIGO", "TITREC", "PARCTITREC"});

        // The user's marks: the earlier ones cleared, then each instalment marked.
        modelo.escrita(QStringLiteral("UPDATE PARCEL_TITREC SET CHEC=0 Where CHEC="), [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            for (const QString& s : c.sql.split(u'\n')) {
                const qint64 usu = VarrCaixaNumero(s, QStringLiteral("SET CHEC="));
                if (s.contains(QStringLiteral("CHEC=0 Where CHEC="))) {
                    const qint64 de = VarrCaixaNumero(s, QStringLiteral("Where CHEC="));
                    t["CHEC"].alterar([de](const QVariantMap& l) { return VarrCaixaCampo(l, "CHEC").toLongLong() == de; }, {{"CHEC", 0}});
                } else if (s.contains(QStringLiteral(" WHERE EMPCODIGO="))) {
                    const qint64 emp = VarrCaixaNumero(s, " WHERE EMPCODIGO="), tit = VarrCaixaNumero(s, " AND TITREC=");
                    const QString par = VarrCaixaLiteral(s, " AND PARCTITREC=").mid(1).chopped(1);
                    t["CHEC"].alterar(
                        [&](const QVariantMap& l) {
                            return VarrCaixaCampo(l, "EMPCODIGO").toLongLong() == emp && VarrCaixaCampo(l, "TITREC").toLongLong() == tit
                                   && VarrCaixaCampo(l, "PARCTITREC").toString() == par;
                        },
                        {{"CHEC", usu}});
                }
            }
        });
        // The batch start: the marked instalments simulated under the next batch (the highest code
        // plus one: the code of an undone batch is given again).
        modelo.escrita(QStringLiteral("SP_TITULO_REC_BAIXA_CLIENTE_INI"), [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const qint64 emp = c.input("EMP").toLongLong(), usu = c.input("USU").toLongLong();
            qint64 cod = 0;
            for (const QVariantMap& l : t["TIT_REC_BAIXA_SIMULADA"].linhas) cod = std::max(cod, VarrCaixaCampo(l, "RECEBTIT").toLongLong());
            ++cod;
            for (const QVariantMap& p : std::vector<QVariantMap>(t["PARCEL_TITREC"].linhas))
                if (marca(t, p) == usu && VarrCaixaCampo(p, "PARTITRECABFEC") == "A")
                    t["TIT_REC_BAIXA_SIMULADA"].inserir({{"RECEBTIT", cod}, {"EMPCODIGO", emp}, {"EMPBAIX", p.value("EMPCODIGO")},
                                                         {"TITREC", p.value("TITREC")}, {"PARCTITREC", p.value("PARCTITREC")}, {"VALOR", p.value("SALDO")}});
        });
        banco.proc("SP_TITULO_REC_BAIXA_CLIENTE_INI").reply([this](const FakeCall& c) {
            // No instalment the user marked is open (settled meanwhile, or the marks not written): no batch is begun.
            const ServidorModelo::Tabelas t = modelo.estado();
            bool aberta = false;
            for (const QVariantMap& p : t.at("PARCEL_TITREC").linhas)
                aberta = aberta || (marca(t, p) == c.input("USU").toLongLong() && VarrCaixaCampo(p, "PARTITRECABFEC") == "A");
            if (!aberta) {
                FakeAnswer a;
                a.outputs = {{"CHE", "N"}, {"COD", 0}, {"RES", QString::fromUtf8("Nenhuma parcela em aberto marcada: a baixa não foi criada.")}};
                return a;
            }
            qint64 cod = 0;
            for (const QVariantMap& l : VarrCaixaLinhas(modelo, "TIT_REC_BAIXA_SIMULADA"))
                if (VarrCaixaCampo(l, "EMPCODIGO").toLongLong() == c.input("EMP").toLongLong()) cod = std::max(cod, VarrCaixaCampo(l, "RECEBTIT").toLongLong());
            FakeAnswer a;
            a.outputs = {{"CHE", "S"}, {"COD", cod}, {"RES", ""}};
            return a;
        });
        if (!bancario) {
        // The card: its instalments, all or none.
        modelo.escrita(QStringLiteral("INSERT INTO RECEB_TIT_PAGAMENTO(RECEBTIT,EMPCODIGO,PARCEL,FROPAG,VALPAR,NRODOC"),
                       [](ServidorModelo::Tabelas& t, const FakeCall& c) {
                           static const QRegularExpression linha(QStringLiteral(R"(VALUES\((\d+),(\d+),(\d+),(\d+),([\d.]+),'([^']*)')"));
                           for (auto it = linha.globalMatch(c.sql); it.hasNext();) {
                               const auto m = it.next();
                               t["RECEB_TIT_PAGAMENTO"].inserir({{"RECEBTIT", m.captured(1).toLongLong()}, {"EMPCODIGO", m.captured(2).toLongLong()},
                                                                 {"PARCEL", m.captured(3).toLongLong()}, {"FROPAG", m.captured(4).toLongLong()},
                                                                 {"VALPAR", Money::fromString(m.captured(5)).toSql()}, {"NRODOC", m.captured(6)}});
                           }
                       });
        // The cash payment: the form's payment row, and the change above the total.
        modelo.escrita(QStringLiteral("SET @ATPAG='S'"), [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const qint64 emp = VarrCaixaNumero(c.sql, "@EMP INT="), cod = VarrCaixaNumero(c.sql, "@COD INT="), forma = VarrCaixaNumero(c.sql, "@FOR INT=");
            const Money total = VarrCaixaValor(c.sql, "@VAL NUMERIC(12,2)="), valor = VarrCaixaValor(c.sql, "@VPAR NUMERIC(12,2)=");
            const auto daBaixa = [&](const QVariantMap& l) {
                return VarrCaixaCampo(l, "RECEBTIT").toLongLong() == cod && VarrCaixaCampo(l, "EMPCODIGO").toLongLong() == emp;
            };
            if (!t["RECEB_TIT_PAGAMENTO"].alterar([&](const QVariantMap& l) { return daBaixa(l) && VarrCaixaCampo(l, "FROPAG").toLongLong() == forma; },
                                                  {{"VALPAR", valor.toSql()}}))
                t["RECEB_TIT_PAGAMENTO"].inserir({{"RECEBTIT", cod}, {"EMPCODIGO", emp}, {"PARCEL", VarrCaixaNumero(c.sql, "@PAR INT=")},
                                                  {"FROPAG", forma}, {"VALPAR", valor.toSql()}});
            Money recebido;
            for (const QVariantMap& l : t["RECEB_TIT_PAGAMENTO"].linhas)
                if (daBaixa(l)) recebido += Money::fromString(VarrCaixaCampo(l, "VALPAR").toString());
            if (recebido <= total) return;
            const Money troco = recebido - total;
            if (!t["RECEB_TIT_TROCO"].alterar([&](const QVariantMap& l) { return daBaixa(l) && VarrCaixaCampo(l, "FROPAG").toLongLong() == 1; },
                                              {{"VALPAR", troco.toSql()}})) {
                qint64 par = 0;
                for (const QVariantMap& l : t["RECEB_TIT_TROCO"].linhas)
                    if (daBaixa(l)) par = std::max(par, VarrCaixaCampo(l, "PARCEL").toLongLong());
                t["RECEB_TIT_TROCO"].inserir({{"RECEBTIT", cod}, {"EMPCODIGO", emp}, {"PARCEL", par + 1}, {"FROPAG", 1}, {"VALPAR", troco.toSql()}});
            }
        });
        banco.on("SET @ATPAG='S'").reply([this](const FakeCall& c) {
            const qint64 emp = VarrCaixaNumero(c.sql, "@EMP INT="), cod = VarrCaixaNumero(c.sql, "@COD INT=");
            Money recebido, troco;
            for (const QVariantMap& l : linhas("RECEB_TIT_PAGAMENTO", cod, emp)) recebido += Money::fromString(VarrCaixaCampo(l, "VALPAR").toString());
            for (const QVariantMap& l : linhas("RECEB_TIT_TROCO", cod, emp)) troco += Money::fromString(VarrCaixaCampo(l, "VALPAR").toString());
            FakeAnswer a;
            a.columns = QStringList{"TROCO", "RECEBIDO", "PAR", "FORNON", "ATPAG", "ATTRO"};
            a.rows = {{QVariant::fromValue(troco), QVariant::fromValue(recebido), VarrCaixaNumero(c.sql, "@PAR INT="), "DINHEIRO", "N",
                       troco.isZero() ? "N" : "T"}};
            return a;
        });
        } else {
            // Another batch's movement 320 is the account's highest before this batch's.
            baixa_servidor::Modelar(modelo, banco,
                                    {{{"EMPCODIGO", 3}, {"CAIXBANC", 320}, {"CODBAI", 54}, {"TIPBAI", "R"}, {"BANCO", 237}, {"CONTBAN", "99-1"},
                                      {"CAIXBANCVALOR", "10"}, {"CAIXBANCNUMOP", "77"}, {"OPFINANC", 21}}});
            // The undo takes the movements it names with the batch.
            modelo.escrita(QStringLiteral("DELETE FROM CAIXA_BANC WHERE TIPBAI='R' and CODBAI="), [](ServidorModelo::Tabelas& t, const FakeCall& c) {
                const qint64 cod = VarrCaixaNumero(c.sql, "and CODBAI=");
                static const QRegularExpression par(QStringLiteral(R"(\(EMPCODIGO=(\d+) AND CAIXBANC=(\d+)\))"));
                for (auto it = par.globalMatch(c.sql); it.hasNext();) {
                    const auto m = it.next();
                    t["CAIXA_BANC"].excluir([&](const QVariantMap& l) {
                        return VarrCaixaCampo(l, "CODBAI").toLongLong() == cod && VarrCaixaCampo(l, "EMPCODIGO").toLongLong() == m.captured(1).toLongLong()
                               && VarrCaixaCampo(l, "CAIXBANC").toLongLong() == m.captured(2).toLongLong();
                    });
                }
            });
            baixa_servidor::LinhaSimplesModelar(modelo);
            banco.on("TITINT IN('H')").rows({"FORMPAGTIPO"}, {{"CHEQUE"}});
            banco.on("Where FORMPAGTIPO='CHEQUE'").row({"FORMPAG", "OPFBAN", "OPFPAG"}, {8, 0, 0});
            banco.on("and CODIGO=110)").row({"ABILIT", "VALOR"}, {outra == u"deposito" ? "N" : "S", ""});
            banco.on("TITINT IN('D')").rows({"FORMPAGTIPO"}, {{"CREDITO CLIENTE"}});
            banco.on("Where FORMPAGTIPO='CREDITO CLIENTE'").row({"FORMPAG", "OPFBAN", "OPFPAG"}, {7, 0, 0});
            banco.on("TITINT IN('B')").rows({"FORMPAGTIPO"}, {{"DEPOSITO"}});
            banco.on("Where FORMPAGTIPO='DEPOSITO'").row({"FORMPAG", "OPFBAN", "OPFPAG"}, {9, 21, 0});
            banco.on("Select EMPBAN,BOLBANCO,BOLCONTA From PARAMPROG").row({"EMPBAN", "BOLBANCO", "BOLCONTA"}, {3, 237, "99-1"});
            banco.on("TITINT='B' order by FORMPAGTIPO").rows({"FORMPAG", "FORMPAGTIPO", "TITINT", "OPFBAN"}, {{9, "DEPOSITO", "B", 21}});
            banco.on("ISNULL(PIXEMP, EMPBAN)").row({"EMPBAN", "BOLBANCO", "BOLCONTA"}, {3, 237, "99-1"});
            banco.on("From CONT_BANC C").rows({"CONTBAN", "CONTA", "BANCO", "EMPCODIGO", "LOJA", "BANCNOME"},
                                              {{"99-1", "99-1 - FILIAL", 237, 3, "LOJA 3", "BRADESCO"}});
        }
        // The finish: each simulated instalment settled under the batch.
        const auto fim = [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const qint64 emp = c.input("EMP").toLongLong(), cod = c.input("COD").toLongLong();
            for (const QVariantMap& s : std::vector<QVariantMap>(t["TIT_REC_BAIXA_SIMULADA"].linhas)) {
                if (VarrCaixaCampo(s, "RECEBTIT").toLongLong() != cod || VarrCaixaCampo(s, "EMPCODIGO").toLongLong() != emp) continue;
                t["TIT_REC_BAIXA"].inserir({{"RECEBTIT", cod}, {"EMPCODIGO", s["EMPBAIX"]}, {"TITREC", s["TITREC"]}, {"PARCTITREC", s["PARCTITREC"]}});
                t["PARCEL_TITREC"].alterar(
                    [&](const QVariantMap& p) {
                        return p["EMPCODIGO"].toLongLong() == s["EMPBAIX"].toLongLong() && p["TITREC"].toLongLong() == s["TITREC"].toLongLong()
                               && p["PARCTITREC"] == s["PARCTITREC"];
                    },
                    {{"PARTITRECABFEC", "F"}});
            }
        };
        modelo.escrita(QStringLiteral("SP_TITULO_REC_BLOCO_FIM"), fim);
        banco.proc("SP_TITULO_REC_BLOCO_FIM").outputs({{"CHE", "S"}, {"RES", ""}});
        // The undo of a batch not finished: its simulation, payments, change, cheques and the user's marks.
        modelo.escrita(QStringLiteral("delete from TIT_REC_BAIXA_SIMULADA WHERE RECEBTIT="), [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const qint64 cod = VarrCaixaNumero(c.sql, "SIMULADA WHERE RECEBTIT="), emp = VarrCaixaNumero(c.sql, QStringLiteral("RECEBTIT=%1 and EMPCODIGO=").arg(cod));
            const auto daBaixa = [&](const QVariantMap& l) {
                return VarrCaixaCampo(l, "RECEBTIT").toLongLong() == cod && VarrCaixaCampo(l, "EMPCODIGO").toLongLong() == emp;
            };
            // The movements the batch's own rows hold go with them (those it names, by their own statement).
            if (t.count("CAIXA_BANC")) {
                const ServidorModelo::Tabelas antes = t;
                t["CAIXA_BANC"].excluir([&](const QVariantMap& m) {
                    if (VarrCaixaCampo(m, "CODBAI").toLongLong() != cod) return false;
                    for (const char* tab : {"RECEB_TIT_PAGAMENTO", "RECEB_TIT_TROCO"})
                        for (const QVariantMap& l : antes.at(tab).linhas)
                            if (daBaixa(l) && VarrCaixaCampo(l, "CAIBAN").toLongLong() == VarrCaixaCampo(m, "CAIXBANC").toLongLong()
                                && VarrCaixaCampo(l, "EMPBAN").toLongLong() == VarrCaixaCampo(m, "EMPCODIGO").toLongLong())
                                return true;
                    return false;
                });
            }
            for (const char* tab : {"TIT_REC_BAIXA_SIMULADA", "RECEB_TIT_PAGAMENTO", "RECEB_TIT_TROCO"}) t[tab].excluir(daBaixa);
            // The cheques the batch's register holds go with it.
            if (t.count("LANC_CHEQ"))
                t["LANC_CHEQ"].excluir([&](const QVariantMap& l) {
                    return VarrCaixaCampo(l, "RECEBCHEQ").toLongLong() == cod && VarrCaixaCampo(l, "EMPCODIGO").toLongLong() == emp;
                });
            const qint64 usu = VarrCaixaNumero(c.sql, "UPDATE PARCEL_TITREC SET CHEC=0 Where CHEC=");
            t["CHEC"].alterar([usu](const QVariantMap& l) { return VarrCaixaCampo(l, "CHEC").toLongLong() == usu; }, {{"CHEC", 0}});
        });

        // The instalments another batch settled taken out of the batch, as the operator agrees after its finish was refused.
        modelo.escrita(QStringLiteral("DELETE S FROM TIT_REC_BAIXA_SIMULADA S"), [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const qint64 cod = VarrCaixaNumero(c.sql, "S.RECEBTIT="), emp = VarrCaixaNumero(c.sql, "S.EMPCODIGO=");
            const std::vector<QVariantMap> parcelas = t["PARCEL_TITREC"].linhas;
            t["TIT_REC_BAIXA_SIMULADA"].excluir([&](const QVariantMap& s) {
                if (VarrCaixaCampo(s, "RECEBTIT").toLongLong() != cod || VarrCaixaCampo(s, "EMPCODIGO").toLongLong() != emp) return false;
                for (const QVariantMap& p : parcelas)
                    if (p["EMPCODIGO"].toLongLong() == s["EMPBAIX"].toLongLong() && p["TITREC"].toLongLong() == s["TITREC"].toLongLong()
                        && p["PARCTITREC"] == s["PARCTITREC"])
                        return VarrCaixaCampo(p, "PARTITRECABFEC") != "A";
                return true;
            });
        });

        // The reads the form makes of what the server holds.
        banco.on("WHERE PARTITRECABFEC='A' AND T.CLIECODIGO=").reply([this](const FakeCall&) {
            const ServidorModelo::Tabelas t = modelo.estado();
            FakeAnswer a;
            a.columns = kParcelas;
            for (const QVariantMap& p : t.at("PARCEL_TITREC").linhas)
                if (VarrCaixaCampo(p, "PARTITRECABFEC") == "A")
                    a.rows.push_back({p["TITREC"], p["EMPCODIGO"], p["PARCTITREC"], p["SALDO"], "2026-11-10", "0", "NF100", "A", "BOLETO",
                                      "CARTEIRA", p["SALDO"], marca(t, p), "LOJA 1", 0, 900, "ANA"});
            return a;
        });
        banco.on("SALDOBAIXA").reply([this](const FakeCall& c) {
            const ServidorModelo::Tabelas t = modelo.estado();
            Money s;
            for (const QVariantMap& p : t.at("PARCEL_TITREC").linhas)
                if (VarrCaixaCampo(p, "PARTITRECABFEC") == "A" && marca(t, p) == VarrCaixaNumero(c.sql, " and CHEC="))
                    s += Money::fromString(VarrCaixaCampo(p, "SALDO").toString());
            FakeAnswer a;
            a.columns = QStringList{"SALDOBAIXA"};
            a.rows = {{QVariant::fromValue(s)}};
            return a;
        });
        banco.on("From TIT_REC_BAIXA_SIMULADA S").reply([this](const FakeCall& c) {
            FakeAnswer a;
            a.columns = kSimulada;
            for (const QVariantMap& s : linhas("TIT_REC_BAIXA_SIMULADA", VarrCaixaNumero(c.sql, "S.RECEBTIT="), VarrCaixaNumero(c.sql, "S.EMPCODIGO="))) {
                const QString v = VarrCaixaCampo(s, "VALOR").toString();
                a.rows.push_back({s["PARCTITREC"], "P", v, v, 0, "0", "0", "0", "0", "NF100", "2026-11-10", v, v, "BOLETO", "LOJA 1",
                                  s["EMPBAIX"], 900, "CARTEIRA", "0", "0", s["EMPBAIX"], v, s["TITREC"]});
            }
            return a;
        });
        if (!bancario) {
        const auto lista = [this](const char* tabela, bool troco) {
            return [this, tabela, troco](const FakeCall& c) {
                FakeAnswer a;
                a.columns = troco ? QStringList{"PARCEL", "VALPAR", "FORMPAGTIPO", "TITINT"}
                                  : QStringList{"PARCEL", "VALPAR", "FORMPAGTIPO", "TITINT", "pix_status", "pix_txid", "FROPAG", "NRODOC"};
                for (const QVariantMap& l : linhas(tabela, c.binds.value(0).toLongLong(), c.binds.value(1).toLongLong())) {
                    const bool cartao = l["FROPAG"].toLongLong() == 4;
                    QVariantList r{l["PARCEL"], l["VALPAR"], cartao ? "VISA" : "DINHEIRO", cartao ? "C" : "A"};
                    if (!troco) r << QVariant() << QVariant() << l["FROPAG"] << l.value("NRODOC");
                    a.rows.push_back(r);
                }
                return a;
            };
        };
        banco.on("from RECEB_TIT_PAGAMENTO\nLeft Join").reply(lista("RECEB_TIT_PAGAMENTO", false));
        banco.on("from RECEB_TIT_TROCO,FORMA_PAGTO").reply(lista("RECEB_TIT_TROCO", true));
        }
        banco.on("SELECT COUNT(*) FINALIZADA FROM (VALUES").reply([this](const FakeCall& c) {
            const qint64 cod = VarrCaixaNumero(c.sql, "B.RECEBTIT=");
            static const QRegularExpression tupla(QStringLiteral(R"(\((\d+),(\d+),'([^']*)'\))"));
            int n = 0;
            const std::vector<QVariantMap> feitas = VarrCaixaLinhas(modelo, "TIT_REC_BAIXA");
            for (auto it = tupla.globalMatch(c.sql); it.hasNext();) {
                const auto m = it.next();
                for (const QVariantMap& b : feitas)
                    if (b["RECEBTIT"].toLongLong() == cod && b["EMPCODIGO"].toLongLong() == m.captured(1).toLongLong()
                        && b["TITREC"].toLongLong() == m.captured(2).toLongLong() && b["PARCTITREC"].toString() == m.captured(3)) {
                        ++n;
                        break;
                    }
            }
            FakeAnswer a;
            a.columns = QStringList{"FINALIZADA"};
            a.rows = {{n}};
            return a;
        });

        op.onModal("TFInfoPagtoBanc", [this](QDialog& d) { return bancoInformar(d); });
        // The payment dialog: 45 by card (approval A1), then 100 in cash, F10.
        op.setDefaultAnswer(false);
        op.onModal("TFInfoPagto", [this](QDialog& d) {
            auto& i = static_cast<TFInfoPagto&>(d);
            d.show();
            const QString classe = InfoPagto.InfoPagtoClasse;
            const bool cartao = classe == u"C";
            if (cartao) QTest::keyClicks(i.EditDocumento, QStringLiteral("A1"));
            if (classe == u"B") QTest::keyClicks(i.EditDocumento, QStringLiteral("DEP9"));
            i.EditValor->clear();
            QTest::keyClicks(i.EditValor, cartao ? valores.cartao : classe == u"A" ? valores.dinheiro : valores.total);
            QTest::keyClick(i.EditValor, Qt::Key_F10);
            return d.result();
        });
    }
    // "Banco" (F7): the value typed over the one shown (and the document when empty), F10; left open by a failure, "Cancelar".
    int bancoInformar(QDialog& d)
    {
        auto& b = static_cast<TFInfoPagtoBanc&>(d);
        d.show();
        // Nothing left to receive, the dialog offers a change: the operator has none to give.
        if (b.RBTroco->isChecked()) {
            QTest::mouseClick(b.BBCancelar, Qt::LeftButton);
            return d.result();
        }
        b.EditValor->setFocus();
        b.EditValor->selectAll();
        QTest::keyClicks(b.EditValor, valorBanco);
        if (b.EditDocumento->text().isEmpty()) QTest::keyClicks(b.EditDocumento, "1234");
        QTest::keyClick(b.EditDocumento, Qt::Key_Return);
        if (d.isVisible()) QTest::mouseClick(b.BBCancelar, Qt::LeftButton);
        return d.result();
    }
    ~MundoBaixa() override
    {
        f.reset();
        FinanceiroImprimirReiniciar();
        BaixaProblemasMostrar = nullptr;
        DM1 = nullptr;
    }
    void tecla(Qt::Key k)
    {
        QWidget* alvo = QApplication::focusWidget() && QApplication::focusWidget()->window() == f.get() ? QApplication::focusWidget() : f.get();
        QTest::keyClick(alvo, k);
    }
    bool concluida() const { return f->FinalizadaOuRecusada; }
    // The program stopped with the form as it is (no close handlers), started
    // again with the journal settled, and the settlement opened.
    void reabrir()
    {
        f.reset();
        Db::DiarioRecarregar();
        modulosReiniciar();
        Db::DiarioAcertar();
        op.clear();
        f = std::make_unique<TFBaixaSelect>();
        f->show();
    }
    // What the program keeps in memory, gone with a stop; the opener sets the customer again.
    virtual void modulosReiniciar()
    {
        const QString cliente = BaixaSelect.BaixaCliente, nome = BaixaSelect.BaixaClienteNome, documento = BaixaSelect.BaixaClienteDocumento;
        BaixaSelectReiniciar();
        InfoPagtoBancReiniciar();
        BaixaSelect.BaixaCliente = cliente;
        BaixaSelect.BaixaClienteNome = nome;
        BaixaSelect.BaixaClienteDocumento = documento;
    }
    void percorrer() override
    {
        if (pagamentoAbrir()) pagar();
    }
    // The form opened, the two instalments marked, the batch made and its payment page shown.
    bool pagamentoAbrir()
    {
        abrir();
        return marcar();
    }
    // The settlement's form opened as the operator opens it.
    void abrir()
    {
        f = std::make_unique<TFBaixaSelect>();
        f->show();
        f->activateWindow();
        for (QTimer* t : {f->Timer1, f->Timer4})
            if (t->isActive()) TimerDisparar(t);
    }
    // On the open form: the two instalments marked, the batch made and its payment page shown.
    bool marcar()
    {
        // A batch an earlier form left open is taken up on its payment page: F10 finishes it, as the screen invites.
        if (f->cxPageControl1->currentWidget() == f->TabPagamento) {
            tecla(Qt::Key_F10);
            return false;
        }
        // The road's two instalments, title 500's; a list without them (settled
        // elsewhere meanwhile) leaves the operator nothing to mark.
        const std::vector<int> road = linhasDe([](qint64 titulo) { return titulo == 500; });
        return marcarEBaixar(road.size() >= 2 ? road : std::vector<int>{});
    }
    // The list's lines of the titles `doTitulo` names, as the list shows them.
    std::vector<int> linhasDe(const std::function<bool(qint64 titulo)>& doTitulo) const
    {
        const TabelaModelo* lista = f->GradeParcelas->modelo();
        int coluna = -1;
        for (int c = 0; c < lista->columnCount(); ++c)
            if (lista->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == u"TITREC") coluna = c;
        std::vector<int> r;
        for (int l = 0; l < lista->rowCount(); ++l)
            if (doTitulo(lista->valor(l, coluna).toLongLong())) r.push_back(l);
        return r;
    }
    // The first two of `linhas` marked, the batch made and its payment page shown.
    bool marcarEBaixar(const std::vector<int>& linhas)
    {
        for (size_t i = 0; i < std::min<size_t>(2, linhas.size()); ++i) {
            f->GradeParcelas->linhaDefinir(linhas[i]);
            QTest::keyClick(f->GradeParcelas->tabela(), Qt::Key_Return);
        }
        tecla(Qt::Key_F10);
        if (f->Timer2->isActive()) TimerDisparar(f->Timer2);
        if (f->cxPageControl1->currentWidget() != f->TabBaixa) return false;
        tecla(Qt::Key_F10);
        return true;
    }
    // The batch paid on its payment page, and the finish (or the cancel).
    virtual void pagar()
    {
        if (!outra.isEmpty()) {
            // The batch's 95 in one row of the form, and the finish.
            tecla(outra == u"credito" ? Qt::Key_F5 : Qt::Key_F7);
            tecla(Qt::Key_F10);
            return;
        }
        if (cheque) {
            // The batch's 95 in one cheque, and the finish.
            tecla(Qt::Key_F3);
            tecla(Qt::Key_F10);
            return;
        }
        if (bancario) {
            // A movement of 80, then "Banco" again changes it to the batch's 95, and the finish.
            valorBanco = valores.banco;
            tecla(Qt::Key_F7);
            valorBanco = valores.bancoAlterado;
            tecla(Qt::Key_F7);
            tecla(Qt::Key_F10);
            return;
        }
        tecla(Qt::Key_F2);
        // A card the list does not show was not recorded: the operator stops there.
        if (f->GradePagamentos->linhas() == 0) return;
        tecla(Qt::Key_F1);
        if (!desistir) {
            tecla(Qt::Key_F10);
            return;
        }
        op.answer(true);   // "Deseja mesmo cancelar esta baixa?"
        tecla(Qt::Key_F11);
    }
};

// The payment's own button again while the list shows no payment row (the
// earlier one not recorded), then F10: as the screen invites it.
void VarreduraBaixaFormaDeNovo(Varredura& v, const QString& nome, std::function<void(MundoBaixa&)> apertar)
{
    v.proximo(nome, [apertar](Varredura::Execucao& e) {
        auto& m = static_cast<MundoBaixa&>(e);
        if (!m.f->isVisible() || m.concluida() || m.f->cxPageControl1->currentWidget() != m.f->TabPagamento) return;
        if (m.f->GradePagamentos->linhas() == 0) apertar(m);
        m.tecla(Qt::Key_F10);
        if (m.f->Timer2->isActive()) TimerDisparar(m.f->Timer2);
    });
}

// The settlement's reads, scratch rows and next moves, on a sweep whose world is a MundoBaixa.
// `reinicioReal`: the program stopped with the form open (destroyed) is among
// the next moves.
void VarreduraBaixaPassos(Varredura& v, bool desistir, bool bancario, bool cheque, const QString& outra, bool reinicioReal = true)
{
    v.leitura(QStringLiteral("SP_TITULO_REC_BLOCO_VERIF"));
    v.leitura(QStringLiteral("SP_TITULO_REC_BOLETO_VERIFIC"));
    v.leitura(QStringLiteral("SP_CLIENTE_COBRACA"));
    v.rascunho(QStringLiteral("CHEC"), [](const QVariantMap&) { return true; });
    // The marks not written: the settlement says it failed and stays on the selection, no batch begun.
    v.avisoAceito(QStringLiteral("Erro ao baixa titulos"));
    // The finish stopped before it was sent, and said so.
    v.avisoAceito(QString::fromUtf8("A baixa não foi finalizada"));
    // The batch not begun: the server said why.
    v.avisoAceito(QString::fromUtf8("a baixa não foi criada"));
    for (const char* tabela : {"RECEB_TIT_PAGAMENTO", "RECEB_TIT_TROCO"}) v.numeroDeOutra(QString::fromLatin1(tabela), QStringLiteral("CAIBAN"));
    // The same key again: F10 on the way to the finish, F11 on the way out.
    v.proximo(desistir ? QStringLiteral("F11 de novo") : QStringLiteral("F10 de novo"), [desistir](Varredura::Execucao& e) {
        auto& m = static_cast<MundoBaixa&>(e);
        if (!m.f->isVisible() || m.concluida()) return;
        if (desistir) {
            m.op.answer(true);
            m.tecla(Qt::Key_F11);
            return;
        }
        m.tecla(Qt::Key_F10);
        if (m.f->Timer2->isActive()) TimerDisparar(m.f->Timer2);
    });
    // The form's key again while the list shows no row of it, then F10.
    if (!outra.isEmpty())
        VarreduraBaixaFormaDeNovo(v, outra == u"credito" ? QString::fromUtf8("Crédito (F5) de novo e F10") : QStringLiteral("Banco (F7) de novo e F10"),
                                  [outra](MundoBaixa& m) { m.tecla(outra == u"credito" ? Qt::Key_F5 : Qt::Key_F7); });
    // The payment's own key again, as the list invites it (a cheque only while none shows), then F10.
    if (bancario || cheque)
        v.proximo(cheque ? QStringLiteral("Cheque (F3) de novo e F10") : QStringLiteral("Banco (F7) de novo e F10"), [cheque](Varredura::Execucao& e) {
            auto& m = static_cast<MundoBaixa&>(e);
            if (!m.f->isVisible() || m.concluida() || m.f->cxPageControl1->currentWidget() != m.f->TabPagamento) return;
            if (!cheque) {
                m.valorBanco = QStringLiteral("95");
                m.tecla(Qt::Key_F7);
            } else if (m.f->GradePagamentos->linhas() == 0) {
                m.tecla(Qt::Key_F3);
            }
            m.tecla(Qt::Key_F10);
            if (m.f->Timer2->isActive()) TimerDisparar(m.f->Timer2);
        });
    v.proximo(QStringLiteral("fechada e aberta de novo"), [desistir](Varredura::Execucao& e) {
        auto& m = static_cast<MundoBaixa&>(e);
        if (m.f->isVisible() ? m.concluida() : desistir || m.f->result() == QDialog::Accepted) return;
        m.f->close();
        // A form that refused to close (a paid PIX is never undone) stays: nothing to open again.
        if (m.f->isVisible()) return;
        m.percorrer();
    });
    // The program stopped with the form open: it goes without its close
    // handlers, the start settles the journal, and the settlement is opened
    // again, which does what the batch left behind still owes.
    if (!reinicioReal) return;
    v.reinicio(QStringLiteral("tela destruída e baixa aberta de novo"), [desistir](Varredura::Execucao& e) {
        auto& m = static_cast<MundoBaixa&>(e);
        if (m.f->isVisible() ? m.concluida() : desistir || m.f->result() == QDialog::Accepted) return;
        m.f.reset();
        m.modulosReiniciar();
        Db::DiarioAcertar();
        m.percorrer();
    });
}

Varredura VarreduraBaixaMontar(const QString& caminho, bool desistir, bool bancario = false, bool cheque = false, const QString& outra = {})
{
    Varredura v{caminho, [desistir, bancario, cheque, outra] {
                    auto m = std::make_unique<MundoBaixa>(bancario, cheque, outra);
                    m->desistir = desistir;
                    return m;
                }};
    VarreduraBaixaPassos(v, desistir, bancario, cheque, outra);
    return v;
}

} // namespace

#pragma once
// The lost-answer sweep: a whole road on the real forms, run once straight and
// then once per write of the road with that write's answer lost (committed,
// the link gone), lost with the outcome check that follows failing once,
// dropped before its commit, refused, lost while it still runs (it would
// commit late: the check wins), refused by the verdict it declared with its
// answer lost (Db::Veredito; a write that declares none is not run so) and a
// procedure that rolls back its own transaction without an error (a call of
// a procedure only); each followed by every next move the screen invites.
// The invariant of every run: the server ends holding what the
// straight road left, or the operator was told plainly that a write was not
// done or is still unknown, and then no row is held more often than the
// straight road held it at the start, after one of its writes or at its end:
// once or not at all (a row a change left as it was), never twice.
//
//   Varredura v{"fechamento do caixa", [] { return std::make_unique<MinhaExecucao>(); }};
//   v.proximo("Confirmar de novo", [](Varredura::Execucao& e) { ... });
//   const Varredura::Relatorio r = v.rodar();
//   EXPECT_TRUE(r.quebras.empty()) << r.tabela();
//
// Another workstation is generated too: before every save (a write that
// sets columns of a row that was there), each column it sets is changed by
// another workstation, one at a time, and the run must end with that value
// kept or the operator told; and every declared other workstation's move,
// and each generated one, also lands just before a write whose answer is
// then lost.
//
// The writes are counted from the straight run (the calls the server model
// knows as writes), so a road that gains a write is swept with no list kept.
// A write the model does not know fails the sweep: every write must change
// the model's tables, so that the read-backs answered from them see it.
#include "platform/db/Pendencia.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/ServidorModelo.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

class Varredura {
    // The stop between two writes (VarreduraParada.h) sweeps the same road with the same counts.
    friend class VarreduraParada;

public:
    // One run's world: a fresh server, its model, the operator and the forms.
    struct Execucao {
        virtual ~Execucao() = default;
        virtual FakeDatabase& db() = 0;
        virtual ServidorModelo& servidor() = 0;
        virtual ScriptedResponder& operador() = 0;
        // Drives the real forms from the road's first key to its last.
        virtual void percorrer() = 0;
    };
    // A run's world with its own server, model and operator; the road adds its forms.
    struct Mundo : Execucao {
        FakeDatabase banco;
        ScriptedResponder op;
        ServidorModelo modelo{banco};
        FakeDatabase& db() override { return banco; }
        ServidorModelo& servidor() override { return modelo; }
        ScriptedResponder& operador() override { return op; }
    };
    using Fabrica = std::function<std::unique_ptr<Execucao>()>;
    using Passo = std::function<void(Execucao&)>;

    // The last two are the server's own refusals: by the verdict a write
    // declared, its answer lost, and a procedure rolling back its own transaction.
    enum class Perda { Perdida, PerdidaLeituraFalha, Derrubada, Recusada, Tardia, VereditoPerdida, PropriaVolta };
    static constexpr Perda kPerdas[] = {Perda::Perdida,  Perda::PerdidaLeituraFalha, Perda::Derrubada,   Perda::Recusada,
                                        Perda::Tardia,   Perda::VereditoPerdida,     Perda::PropriaVolta};
    static QString nome(Perda p)
    {
        switch (p) {
        case Perda::Perdida: return QStringLiteral("resposta perdida");
        case Perda::PerdidaLeituraFalha: return QStringLiteral("perdida, conferência falha uma vez");
        case Perda::Derrubada: return QStringLiteral("link caiu antes do commit");
        case Perda::Recusada: return QStringLiteral("recusada");
        case Perda::Tardia: return QStringLiteral("perdida, confirmaria tarde");
        case Perda::VereditoPerdida: return QStringLiteral("recusada pelo veredito, resposta perdida");
        case Perda::PropriaVolta: return QStringLiteral("o procedimento desfaz a própria transação");
        }
        return {};
    }

    struct Linha {
        QString caminho, escrita, perda, proximo, desfecho;
    };
    struct Relatorio {
        int escritas = 0;
        int varridas = 0;   // the writes swept (a part, or those escritasCom chose)
        int execucoes = 0;
        int geradas = 0;    // the other workstation's generated changes run (each twice: answered, and lost)
        std::vector<Linha> quebras;
        std::vector<Linha> conhecidas;   // the known breaks (aindaSobrescreve, aindaQuebra)
        QStringList escritasVistas;
        // The table of the runs that broke the invariant: road, write, loss, next move, outcome.
        std::string tabela() const
        {
            QString t = QStringLiteral("caminho | escrita | perda | próximo passo | desfecho\n");
            for (const Linha& l : quebras)
                t += l.caminho + " | " + l.escrita + " | " + l.perda + " | " + l.proximo + " | " + l.desfecho + "\n";
            if (!conhecidas.empty()) t += QStringLiteral("ainda sobrescritas (conhecidas):\n");
            for (const Linha& l : conhecidas)
                t += l.caminho + " | " + l.escrita + " | " + l.perda + " | " + l.proximo + " | " + l.desfecho + "\n";
            return t.toStdString();
        }
    };

    Varredura(QString caminho, Fabrica fabrica) : caminho_(std::move(caminho)), fabrica_(std::move(fabrica)) {}

    // A move the operator may make after the road, as the screen invites it.
    void proximo(const QString& nome, Passo passo) { proximos_.push_back({nome, std::move(passo)}); }
    // The program closed and started again, then `passo` (the road's screen
    // built anew on the same server, the step the operator takes next): what
    // the program kept in memory is gone, the workstation's journal stays.
    void reinicio(const QString& nome, Passo passo)
    {
        proximos_.push_back({QStringLiteral("programa reiniciado, ") + nome, [passo = std::move(passo)](Execucao& e) {
                                 Db::DiarioRecarregar();
                                 if (passo) passo(e);
                             }});
    }
    // Another workstation's move on the same record (finish, cancel or delete
    // the sale, change or delete the row...), as what it does to the server's
    // tables. It is run before each write of the road, and between each lost,
    // dropped or refused write and every next move. `proibido` names what must
    // not have landed then (a write on a record whose state forbids it), given
    // the number of the road's write the move came before; no row
    // may be held more often than the straight road held it, with or without
    // that move; a server left otherwise must have been told to the operator.
    using Proibido = std::function<QString(Execucao&, int antesDaEscrita)>;
    void outraEstacao(const QString& nome, ServidorModelo::Aplicar aplicar, Proibido proibido = {})
    {
        outras_.push_back({nome, std::move(aplicar), std::move(proibido)});
    }
    // A column ("TABELA.COLUNA") whose save still writes over another
    // workstation's change without a word, known and not mended yet: the
    // generated change of it that breaks is listed in Relatorio::conhecidas,
    // not among the breaks; one that no longer breaks is a break (the name
    // is then taken out), so the list only shrinks.
    void aindaSobrescreve(const QString& tabelaColuna)
    {
        aindaQuebra(QStringLiteral("muda ") + tabelaColuna + QStringLiteral(" para "));
    }
    void aindaSobrescreve(std::initializer_list<const char*> colunas)
    {
        for (const char* c : colunas) aindaSobrescreve(QString::fromLatin1(c));
    }
    // The same for the runs whose next move (as the table names it) holds
    // `trecho`: a known break of another workstation's move, not mended yet.
    void aindaQuebra(const QString& trecho) { aindaQuebra_ << trecho; }
    // The runs with no next move are left out: another sweep of the same road
    // runs them (a road's next moves split over several tests, run apart).
    void semProximoNenhum() { semNenhum_ = true; }
    // Only the runs with another workstation: the road's own sweep runs the rest.
    void soComOutraEstacao() { soComOutra_ = true; }
    // Texts that tell the operator a write was not done or is not known
    // (lower case, matched without case); the frame's own are there already.
    void avisoAceito(const QString& trecho) { avisos_ << trecho.toLower(); }
    // A procedure (or statement fragment) of the road that only reads.
    void leitura(const QString& procedimentoOuTrecho) { leituras_ << procedimentoOuTrecho; }
    // Rows of a table that are scratch, rebuilt from the others at every
    // opening (a dialog's work lines): they hold no record and are not compared.
    void rascunho(const QString& tabela, std::function<bool(const QVariantMap&)> linha)
    {
        rascunhos_.push_back({tabela, std::move(linha)});
    }

    // Rows the road writes to record that a write failed (a script marked
    // failed after the server refused it): a run may hold one such row, once,
    // where the straight road held none, and the record is what tells.
    void registroDeFalha(const QString& tabela, std::function<bool(const QVariantMap&)> linha)
    {
        falhas_.push_back({tabela, std::move(linha)});
    }

    // A column that holds the number the server gave a row of another table
    // (a movement's code): a road run again is given the next one, so it is
    // compared as that table's own numbered column is, not at all.
    void numeroDeOutra(const QString& tabela, const QString& coluna) { numerosDeOutras_.push_back({tabela, coluna}); }

    // Columns the server recomputes from other rows (a product's stock limits
    // summed over its deposits): a run the operator was told about may leave
    // them computed from the rows it holds, so they are left out of the count
    // of rows held more often than the straight road held them; a run that
    // must end as the straight road ended still compares them.
    void derivadas(const QString& tabela, const QStringList& colunas) { derivadas_.push_back({tabela, colunas}); }

    // A rule of the run's world beyond the server's rows (what an outside
    // service, the tax authority, holds): a non-empty text breaks the run,
    // whatever the operator was told.
    void condicao(std::function<QString(Execucao&)> regra) { condicoes_.push_back(std::move(regra)); }

    // Sweeps only the writes of the straight road from `primeira` up to
    // before `fim` (0-based; -1: to the end), so that a long road is split
    // into cases run side by side. The straight run still counts them all.
    void trecho(int primeira, int fim = -1)
    {
        primeira_ = primeira;
        fim_ = fim;
    }
    // Sweeps only the writes of the straight road whose statement holds
    // `texto` (a road that runs long to reach one write).
    void escritasCom(const QString& texto) { escritasCom_ = texto; }

    Relatorio rodar()
    {
        Relatorio r;
        // The straight road.
        std::vector<QString> rotulos;
        std::vector<bool> escolhidas;
        // Which loss each write can meet: a verdict only where it declared one,
        // a procedure's own rollback only where it calls one.
        std::vector<bool> comVeredito, deProcedimento;
        ServidorModelo::Tabelas reta, inicio;
        // The tables after each write of the straight road: a write not done
        // leaves its rows as the road held them before it.
        std::vector<ServidorModelo::Tabelas> etapas;
        std::vector<Gerada> geradas;
        {
            const Diario diario;
            std::unique_ptr<Execucao> e = fabrica_();
            FakeDatabase& db = e->db();
            ServidorModelo& s = e->servidor();
            QStringList desconhecidas;
            std::vector<FakeCall> chamadas;
            db.intercept([&](const FakeCall& c, FakeAnswer&) {
                if (s.escreve(c)) {
                    chamadas.push_back(c);
                    rotulos.push_back(rotulo(c));
                    comVeredito.push_back(!c.recusaSql.isEmpty());
                    deProcedimento.push_back(!c.procedure.isEmpty());
                    etapas.push_back(s.estado());
                    escolhidas.push_back(escritasCom_.isEmpty() || c.contains(escritasCom_));
                }
                else if (escritaProvavel(c)) desconhecidas << rotulo(c);
            });
            e->percorrer();
            db.intercept({});
            reta = s.estado();
            inicio = s.inicio();
            // The road's own sweep runs them (not one of its parts with the next moves only, or with another workstation only).
            if (!semNenhum_ && !soComOutra_) geradas = gerar(s, chamadas, inicio, etapas, reta, escolhidas);
            ++r.execucoes;
            for (const auto& regra : condicoes_)
                if (const QString q = regra(*e); !q.isEmpty())
                    r.quebras.push_back({caminho_, QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"), q});
            for (const QString& d : desconhecidas)
                r.quebras.push_back({caminho_, d, QStringLiteral("-"), QStringLiteral("-"),
                                     QStringLiteral("escrita que o modelo do servidor não conhece")});
            if (const QString f = outraEstacaoFalsa(e->operador()); !f.isEmpty())
                r.quebras.push_back({caminho_, QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"), f});
        }
        r.escritas = int(rotulos.size());
        std::vector<std::map<QString, std::map<QString, int>>> tetos;
        for (const ServidorModelo::Tabelas& t : etapas) tetos.push_back(contar(t, true));
        for (const QString& l : rotulos) r.escritasVistas << l;

        std::vector<std::pair<QString, Passo>> passos;
        if (!semNenhum_) passos.push_back({QStringLiteral("nenhum"), Passo{}});
        passos.insert(passos.end(), proximos_.begin(), proximos_.end());
        for (int alvo = std::max(0, primeira_); alvo < (fim_ < 0 ? r.escritas : std::min(fim_, r.escritas)); ++alvo) {
            if (!escolhidas[size_t(alvo)]) continue;
            ++r.varridas;
            if (soComOutra_) continue;
            for (const Perda perda : kPerdas) {
                if (!aplicavel(perda, comVeredito[size_t(alvo)], deProcedimento[size_t(alvo)])) continue;
                for (size_t i = 0; i < passos.size() && i < passosDe(perda, 2); ++i) {
                    const auto& [nomeProximo, passo] = passos[i];
                    ++r.execucoes;
                    const QString d = executar(alvo, perda, passo, reta, tetos);
                    if (!d.isEmpty()) r.quebras.push_back({caminho_, rotulos[size_t(alvo)], nome(perda), nomeProximo, d});
                }
            }
        }
        // Another workstation between the writes, and between a failed write and the next move.
        for (const Outra& o : outras_) {
            std::vector<std::map<QString, std::map<QString, int>>> comOutra = tetos;
            for (const ServidorModelo::Tabelas& t : etapas) comOutra.push_back(contar(aplicada(t, o), true));
            // The other's move before the road wrote anything, the road then refused whole.
            comOutra.push_back(contar(aplicada(inicio, o), true));
            ServidorModelo::Tabelas retaOutra = aplicada(reta, o);
            for (int antes = 0; antes <= r.escritas; ++antes) {
                ++r.execucoes;
                // A move on a record the road has not made yet (the sale before
                // its opening) changes nothing there: the road ends as the straight one.
                const ServidorModelo::Tabelas& ali = antes == 0 ? inicio : etapas[size_t(antes - 1)];
                const bool semEfeito = contar(aplicada(ali, o)) == contar(ali);
                const QString d = executar(-1, Perda::Perdida, Passo{}, semEfeito ? reta : retaOutra, comOutra, &o, antes);
                if (!d.isEmpty())
                    r.quebras.push_back({caminho_, QStringLiteral("%1 antes da escrita %2").arg(o.nome).arg(antes), QStringLiteral("-"),
                                         QStringLiteral("nenhum"), d});
            }
            for (int alvo = std::max(0, primeira_); alvo < (fim_ < 0 ? r.escritas : std::min(fim_, r.escritas)); ++alvo) {
                if (!escolhidas[size_t(alvo)]) continue;
                for (const Perda perda : kPerdas) {
                    if (!aplicavel(perda, comVeredito[size_t(alvo)], deProcedimento[size_t(alvo)])) continue;
                    for (size_t i = 0; i < passos.size() && i < passosDe(perda, 1); ++i) {
                        const auto& [nomeProximo, passo] = passos[i];
                        ++r.execucoes;
                        const QString d = executar(alvo, perda, passo, retaOutra, comOutra, &o, alvo + 1);
                        if (!d.isEmpty())
                            r.quebras.push_back({caminho_, rotulos[size_t(alvo)], nome(perda), o.nome + QStringLiteral(", ") + nomeProximo, d});
                    }
                }
                // The other's move lands just before this write, whose answer is then lost
                // (on a record the road has not made yet it changes nothing there).
                if (passos.empty()) continue;
                ++r.execucoes;
                const ServidorModelo::Tabelas& ali = alvo == 0 ? inicio : etapas[size_t(alvo - 1)];
                const bool semEfeito = contar(aplicada(ali, o)) == contar(ali);
                const QString d = executar(alvo, Perda::Perdida, passos[0].second, semEfeito ? reta : retaOutra, comOutra, &o, alvo);
                if (!d.isEmpty())
                    r.quebras.push_back({caminho_, rotulos[size_t(alvo)], nome(Perda::Perdida),
                                         o.nome + QStringLiteral(" antes dela, ") + passos[0].first, d});
            }
        }
        // The generated other workstation: one column of a save's row changed
        // just before the save, with its answer and with it lost.
        for (const Gerada& g : geradas) {
            ServidorModelo::Tabelas esperado = reta;
            g.mudar(esperado);
            std::vector<std::map<QString, std::map<QString, int>>> comOutra = tetos;
            comOutra.push_back(contar(esperado, true));
            for (size_t k = size_t(g.antes); k <= etapas.size(); ++k) {
                ServidorModelo::Tabelas t = k == 0 ? inicio : etapas[k - 1];
                g.mudar(t);
                comOutra.push_back(contar(t, true));
            }
            const Outra o{g.nome, [g](ServidorModelo::Tabelas& t, const FakeCall&) { g.mudar(t); }, {}, true};
            for (const bool perdida : {false, true}) {
                ++r.execucoes;
                const QString d = executar(perdida ? g.antes : -1, Perda::Perdida, Passo{}, esperado, comOutra, &o, g.antes);
                if (!d.isEmpty())
                    r.quebras.push_back({caminho_, rotulos[size_t(g.antes)], perdida ? nome(Perda::Perdida) : QStringLiteral("-"),
                                         g.nome + QStringLiteral(" antes dela, nenhum"), d});
            }
        }
        // The known breaks not mended yet go apart; a name that no longer breaks is a break.
        for (const QString& trecho : aindaQuebra_) {
            const auto conhecida = [&trecho](const Linha& l) { return l.proximo.contains(trecho); };
            const size_t antes = r.conhecidas.size();
            std::copy_if(r.quebras.begin(), r.quebras.end(), std::back_inserter(r.conhecidas), conhecida);
            std::erase_if(r.quebras, conhecida);
            if (r.conhecidas.size() == antes)
                r.quebras.push_back({caminho_, trecho, QStringLiteral("-"), QStringLiteral("-"),
                                     QStringLiteral("dada como quebra conhecida, mas nenhuma execução dela quebrou: tire-a da lista")});
        }
        r.geradas = int(geradas.size());
        return r;
    }

    // The generated changes of another workstation run at most this many per sweep, spread over its saves' columns.
    static constexpr size_t kGeradasNoMaximo = 12;

private:
    struct Outra {
        QString nome;
        ServidorModelo::Aplicar aplicar;
        Proibido proibido;
        bool naChegada = false;   // lands when the write arrives, after the road's reads before it
    };
    // One column of one row changed by another workstation just before the road's write `antes`.
    struct Gerada {
        int antes = 0;
        QString tabela, coluna, identidade, nome;
        QVariant chave;   // the row's identity, where its table has one
        size_t indice = 0;   // else its place among the table's rows (their number did not change)
        QVariant valor;
        void mudar(ServidorModelo::Tabelas& t) const
        {
            const auto tab = t.find(tabela);
            if (tab == t.end()) return;
            std::vector<QVariantMap>& linhas = tab->second.linhas;
            if (identidade.isEmpty()) {
                if (indice < linhas.size()) linhas[indice][coluna] = valor;
                return;
            }
            for (QVariantMap& l : linhas)
                if (l.value(identidade) == chave) l[coluna] = valor;
        }
    };
    // A value the column may hold that is neither what the road read nor what it writes.
    static QVariant outroValor(const QVariant& lido, const QVariant& escrito)
    {
        const QVariant base = lido.isValid() && !lido.isNull() ? lido : escrito;
        if (!base.isValid() || base.isNull()) return {};
        const auto novo = [&](const QVariant& v) {
            return v.isValid() && v.toString() != lido.toString() && v.toString() != escrito.toString();
        };
        for (int k = 1; k <= 3; ++k) {
            QVariant v;
            switch (base.metaType().id()) {
            case QMetaType::Bool: v = !base.toBool(); break;
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::ULongLong:
            case QMetaType::Short: v = base.toLongLong() + k; break;
            case QMetaType::Double: v = base.toDouble() + k; break;
            case QMetaType::QDate: v = base.toDate().addDays(k); break;
            case QMetaType::QDateTime: v = base.toDateTime().addDays(k); break;
            case QMetaType::QString: {
                const QString t = base.toString();
                bool inteiro = false;
                const qlonglong n = t.toLongLong(&inteiro);
                const QDate data = QDate::fromString(t.left(10), Qt::ISODate);
                if (inteiro) v = QString::number(n + k);
                else if (data.isValid()) v = data.addDays(k).toString(Qt::ISODate) + t.mid(10);
                else if (const std::optional<Money> m = Money::parse(t); m && t.contains(QLatin1Char('.')))
                    v = (*m + Money(k)).toFixed(int(t.size() - t.indexOf(QLatin1Char('.')) - 1));
                else if (t.isEmpty()) v = QStringLiteral("Z");
                // A one-letter mark: a yes/no written as read takes the other; a state letter, none
                // (the record's states are the declared moves').
                else if (t.size() == 1) {
                    const bool simNao = (t == u"S" || t == u"N") && escrito.toString() == t;
                    v = simNao ? QVariant(QString(t == u"S" ? QStringLiteral("N") : QStringLiteral("S"))) : QVariant();
                }
                else v = t.chopped(1) + QStringLiteral("ZYX").at(k - 1);
                break;
            }
            default:
                if (base.metaType() == QMetaType::fromType<Money>()) v = QVariant::fromValue(Money::fromVariant(base) + Money(k));
                break;
            }
            if (novo(v)) return v;
        }
        return {};
    }
    static bool mesmo(const QVariant& a, const QVariant& b) { return a.isNull() == b.isNull() && a.toString() == b.toString(); }
    // Each column a save sets on a row that was there: the model's write run on
    // the tables before it with that column changed in every row; a column it
    // sets comes out as the straight road wrote it (a column it computes from
    // the old value, or one it finds the row by, does not).
    std::vector<Gerada> gerar(const ServidorModelo& s, const std::vector<FakeCall>& chamadas, const ServidorModelo::Tabelas& inicio,
                              const std::vector<ServidorModelo::Tabelas>& etapas, const ServidorModelo::Tabelas& reta,
                              const std::vector<bool>& escolhidas) const
    {
        std::vector<Gerada> todas;
        const int fim = fim_ < 0 ? int(chamadas.size()) : std::min(fim_, int(chamadas.size()));
        for (int n = std::max(0, primeira_); n < fim; ++n) {
            if (!escolhidas[size_t(n)]) continue;
            const ServidorModelo::Tabelas& antes = n == 0 ? inicio : etapas[size_t(n - 1)];
            const ServidorModelo::Tabelas& depois = etapas[size_t(n)];
            for (const auto& [nome, tab] : antes) {
                const auto d = depois.find(nome);
                const auto f = reta.find(nome);
                if (tab.linhas.empty() || d == depois.end() || f == reta.end() || d->second.linhas.size() != tab.linhas.size()) continue;
                bool rascunho = false;
                for (const auto& [t, filtro] : rascunhos_) rascunho = rascunho || t == nome;
                if (rascunho) continue;
                QStringList colunas = tab.colunas;
                for (const QVariantMap& l : tab.linhas)
                    for (auto it = l.cbegin(); it != l.cend(); ++it)
                        if (!colunas.contains(it.key())) colunas << it.key();
                for (const QString& coluna : colunas) {
                    if (coluna == tab.identidade || deOutraOuDerivada(nome, coluna)) continue;
                    ServidorModelo::Tabelas t = antes;
                    std::vector<QVariant> outros;
                    for (size_t i = 0; i < tab.linhas.size(); ++i) {
                        outros.push_back(outroValor(tab.linhas[i].value(coluna), d->second.linhas[i].value(coluna)));
                        if (outros.back().isValid()) t[nome].linhas[i][coluna] = outros.back();
                    }
                    // A value the model does not know (a product it holds no stock for) is no case of it.
                    try {
                        s.aplicarEscrita(t, chamadas[size_t(n)]);
                    } catch (const std::exception&) {
                        continue;
                    }
                    if (t[nome].linhas.size() != tab.linhas.size()) continue;
                    for (size_t i = 0; i < tab.linhas.size(); ++i) {
                        const QVariant escrito = d->second.linhas[i].value(coluna);
                        if (!outros[i].isValid() || mesmo(t[nome].linhas[i].value(coluna), outros[i])
                            || !mesmo(t[nome].linhas[i].value(coluna), escrito))
                            continue;
                        Gerada g;
                        g.antes = n;
                        g.tabela = nome;
                        g.coluna = coluna;
                        g.identidade = tab.identidade;
                        g.chave = tab.identidade.isEmpty() ? QVariant() : tab.linhas[i].value(tab.identidade);
                        g.indice = i;
                        g.valor = outros[i];
                        g.nome = QStringLiteral("outra estação muda %1.%2 para %3").arg(nome, coluna, outros[i].toString());
                        // The row found at the road's end, still holding what this save wrote.
                        if (tab.identidade.isEmpty() && f->second.linhas.size() != tab.linhas.size()) continue;
                        QVariantMap alvo;
                        for (const QVariantMap& l : f->second.linhas)
                            if (tab.identidade.isEmpty() ? &l == &f->second.linhas[i] : l.value(tab.identidade) == g.chave) alvo = l;
                        if (alvo.isEmpty() || !mesmo(alvo.value(coluna), escrito)) continue;
                        todas.push_back(std::move(g));
                    }
                }
            }
        }
        if (todas.size() <= kGeradasNoMaximo) return todas;
        // Spread over the saves and their columns, the same ones at every run.
        std::vector<Gerada> algumas;
        for (size_t k = 0; k < kGeradasNoMaximo; ++k) algumas.push_back(todas[k * todas.size() / kGeradasNoMaximo]);
        return algumas;
    }
    bool deOutraOuDerivada(const QString& tabela, const QString& coluna) const
    {
        for (const auto& [t, c] : numerosDeOutras_)
            if (t == tabela && c == coluna) return true;
        for (const auto& [t, cs] : derivadas_)
            if (t == tabela && cs.contains(coluna)) return true;
        return false;
    }

public:
    // Each run keeps its unknown outcomes in a journal of its own, as a
    // workstation does (a test that restarts the program uses one too).
    struct Diario {
        // In memory where the system has a memory file system: a sweep rewrites
        // journals thousands of times, and on a disk each write waits for its sync.
        static QString modelo()
        {
            const QFileInfo memoria(QStringLiteral("/dev/shm"));
            return (memoria.isDir() && memoria.isWritable() ? memoria.filePath() : QDir::tempPath())
                + QStringLiteral("/balcao-diario-XXXXXX");
        }
        QTemporaryDir pasta{modelo()};
        Diario() { Db::DiarioAbrir(pasta.filePath(QStringLiteral("Pendencias.json"))); }
        ~Diario()
        {
            Db::PendentesLimpar();
            Db::DiarioFechar();
        }
    };

private:
    // The late commit ends as a write dropped before its commit, which every
    // next move already follows: it is run with the first `poucos` only.
    // A procedure's own rollback ends as a refusal with its answer, which the
    // refused write already follows through every next move: the first `poucos` only.
    static size_t passosDe(Perda perda, size_t poucos)
    {
        return perda == Perda::Tardia || perda == Perda::PropriaVolta ? poucos : SIZE_MAX;
    }
    static bool aplicavel(Perda perda, bool comVeredito, bool deProcedimento)
    {
        if (perda == Perda::VereditoPerdida) return comVeredito;
        if (perda == Perda::PropriaVolta) return deProcedimento;
        return true;
    }
    static ServidorModelo::Tabelas aplicada(ServidorModelo::Tabelas t, const Outra& o)
    {
        o.aplicar(t, FakeCall{});
        return t;
    }
    // "Em outra estação" is true only when another workstation moved.
    static QString outraEstacaoFalsa(const ScriptedResponder& op)
    {
        for (const QString& t : op.texts())
            if (t.contains(QStringLiteral("outra estação"), Qt::CaseInsensitive))
                return QStringLiteral("disse \"outra estação\" sem que outra estação agisse: ") + t;
        return {};
    }
    static QString rotulo(const FakeCall& c)
    {
        if (!c.procedure.isEmpty()) return c.procedure;
        return c.sql.simplified().left(70);
    }
    bool escritaProvavel(const FakeCall& c) const
    {
        // The frame's own token table: its check and the login's upkeep.
        if (c.contains(QStringLiteral("BALCAO_GRAVACAO"))) return false;
        for (const QString& l : leituras_)
            if (c.procedure.compare(l, Qt::CaseInsensitive) == 0 || c.contains(l)) return false;
        if (!c.procedure.isEmpty()) return true;
        static const QRegularExpression w(QStringLiteral(R"(\b(insert\s+into|update\s+\w+\s+set|delete\s+from|delete\s+\w+\s+where|exec)\b)"),
                                          QRegularExpression::CaseInsensitiveOption);
        return w.match(c.sql).hasMatch();
    }

    // Each table's rows without the column the server numbers, counted.
    std::map<QString, std::map<QString, int>> contar(const ServidorModelo::Tabelas& t, bool semDerivadas = false) const
    {
        std::map<QString, std::map<QString, int>> r;
        for (const auto& [nome, tab] : t)
            for (QVariantMap l : tab.linhas) {
                bool rascunho = false;
                for (const auto& [tabela, filtro] : rascunhos_) rascunho = rascunho || (tabela == nome && filtro(l));
                if (rascunho) continue;
                if (!tab.identidade.isEmpty()) l.remove(tab.identidade);
                for (const auto& [tabela, coluna] : numerosDeOutras_)
                    if (tabela == nome) l.remove(coluna);
                if (semDerivadas)
                    for (const auto& [tabela, colunas] : derivadas_)
                        if (tabela == nome)
                            for (const QString& c : colunas) l.remove(c);
                QStringList partes;
                for (auto it = l.cbegin(); it != l.cend(); ++it) partes << it.key() + "=" + it.value().toString();
                ++r[nome][partes.join(QLatin1Char(';'))];
            }
        return r;
    }

    bool avisado(const ScriptedResponder& o, const QString& erroInjetado) const
    {
        static const QStringList doFrame{QStringLiteral("não foi gravad"), QStringLiteral("ainda não é conhecido"),
                                         QStringLiteral("nada foi gravado"), QStringLiteral("não foi possível saber"),
                                         QStringLiteral("não se sabe"), QStringLiteral("o servidor recusou"),
                                         QStringLiteral("recusado(a) pelo servidor")};
        for (const QString& t : o.texts()) {
            const QString b = t.toLower();
            if (!erroInjetado.isEmpty() && b.contains(erroInjetado.toLower())) return true;
            for (const QString& a : doFrame + avisos_)
                if (b.contains(a)) return true;
        }
        return false;
    }

    QString executar(int alvo, Perda perda, const Passo& passo, const ServidorModelo::Tabelas& reta,
                     const std::vector<std::map<QString, std::map<QString, int>>>& etapas, const Outra* outra = nullptr,
                     int antesDaEscrita = -1)
    {
        static const QString kRecusa = QStringLiteral("Violação simulada pela varredura");
        static const QString kRecusaVeredito = QStringLiteral("Recusa simulada pela varredura");
        const Diario diario;
        std::unique_ptr<Execucao> e = fabrica_();
        FakeDatabase& db = e->db();
        ServidorModelo& s = e->servidor();
        if (outra && outra->naChegada) s.outraEstacaoNaChegada(antesDaEscrita, outra->aplicar);
        else if (outra) s.outraEstacao(antesDaEscrita, outra->aplicar);
        int escrita = -1;
        bool atingida = false, leituraFalhou = false;
        db.intercept([&](const FakeCall& c, FakeAnswer& a) {
            if (s.escreve(c)) {
                if (++escrita != alvo) return;
                atingida = true;
                // A write harmless to repeat carries no token: no outcome check follows it to fail.
                if (c.token.isEmpty()) leituraFalhou = true;
                // What the batch made stays on the server (the fake database keeps it from the answer before this one).
                // A batch the server's own condition refused (another workstation moved first) stays refused.
                const QString recusadaPeloServidor = a.error;
                a = FakeAnswer{};
                switch (perda) {
                case Perda::Perdida:
                case Perda::PerdidaLeituraFalha:
                    a.error = recusadaPeloServidor;
                    a.linkState = QStringLiteral("08S01");
                    a.lostAfterCommit = true;
                    break;
                case Perda::Derrubada:
                    a.linkState = QStringLiteral("08S01");
                    break;
                case Perda::Recusada:
                    a.error = kRecusa;
                    break;
                case Perda::Tardia:
                    // Still running when the outcome check arrives: the check's
                    // blocked token wins and the write is refused at its commit.
                    a.lateCommit = true;
                    break;
                case Perda::VereditoPerdida:
                    // The procedure refuses by its verdict (its words kept in the token), the answer lost after the commit.
                    a.recusaForcada = kRecusaVeredito;
                    a.linkState = QStringLiteral("08S01");
                    a.lostAfterCommit = true;
                    break;
                case Perda::PropriaVolta:
                    a.ownRollback = true;
                    break;
                }
                return;
            }
            // The first read after the lost write is its outcome check (or the mark of the next move).
            if (perda == Perda::PerdidaLeituraFalha && atingida && !leituraFalhou
                && (c.contains(QStringLiteral("/*conferencia*/")) || !escritaProvavel(c))) {
                leituraFalhou = true;
                a = FakeAnswer{};
                a.error = QStringLiteral("Tempo de espera da conferência esgotado");
            }
        });
        e->percorrer();
        if (passo) passo(*e);
        db.intercept({});
        // (Another workstation's move before the write may take the road elsewhere.)
        if (alvo >= 0 && !atingida && !(outra && antesDaEscrita <= alvo))
            return QStringLiteral("a escrita não voltou a ser feita no mesmo caminho (caminho não determinístico)");
        for (const auto& regra : condicoes_)
            if (const QString q = regra(*e); !q.isEmpty()) return q;
        if (outra && outra->proibido)
            if (const QString q = outra->proibido(*e, antesDaEscrita); !q.isEmpty()) return q;
        if (!outra)
            if (const QString f = outraEstacaoFalsa(e->operador()); !f.isEmpty()) return f;
        // The server as the run left it (read once: nothing runs while it is compared).
        const ServidorModelo::Tabelas agora = s.estado();
        const auto final_ = contar(agora);
        const auto esperado = contar(reta);
        if (final_ == esperado) return {};
        // The failure records held, as they are counted.
        ServidorModelo::Tabelas soFalhas;
        {
            for (const auto& [tabela, filtro] : falhas_)
                if (const auto tab = agora.find(tabela); tab != agora.end()) {
                    ServidorModelo::Tabela& so = soFalhas[tabela];
                    so.identidade = tab->second.identidade;
                    for (const QVariantMap& l : tab->second.linhas)
                        if (filtro(l)) so.linhas.push_back(l);
                }
        }
        const auto registros = contar(soFalhas, true);
        bool registrada = false;
        for (const auto& [tabela, linhas] : registros) registrada = registrada || !linhas.empty();
        const QString injetado = alvo < 0 ? QString() : perda == Perda::Recusada ? kRecusa : perda == Perda::VereditoPerdida ? kRecusaVeredito : QString();
        const bool contado = avisado(e->operador(), injetado) ||
                             (outra && !outraEstacaoFalsa(e->operador()).isEmpty()) || registrada;
        std::vector<std::map<QString, std::map<QString, int>>> tetos = etapas;
        tetos.push_back(contar(reta, true));
        tetos.push_back(contar(s.inicio(), true));
        // Told: each row is held at most as often as the straight road held it at one of its steps.
        for (const auto& [tabela, linhas] : contar(agora, true))
            for (const auto& [linha, n] : linhas) {
                int teto = 0;
                for (const auto& t : tetos)
                    if (const auto tab = t.find(tabela); tab != t.end())
                        if (const auto l = tab->second.find(linha); l != tab->second.end()) teto = std::max(teto, l->second);
                const auto registro = registros.find(tabela);
                const bool deFalha = registro != registros.end() && registro->second.count(linha) > 0;
                if (n > teto && !(n == 1 && deFalha))
                    return QStringLiteral("%1 guarda %2 vez(es) [%3], a estrada reta %4").arg(tabela).arg(n).arg(linha).arg(teto);
            }
        if (!contado) return QStringLiteral("o servidor ficou diferente da estrada reta e o operador não foi avisado");
        return {};
    }

    QString caminho_;
    Fabrica fabrica_;
    std::vector<std::pair<QString, Passo>> proximos_;
    QStringList avisos_;
    QStringList leituras_;
    std::vector<std::pair<QString, std::function<bool(const QVariantMap&)>>> rascunhos_;
    std::vector<std::pair<QString, QString>> numerosDeOutras_;
    std::vector<std::pair<QString, QStringList>> derivadas_;
    std::vector<std::function<QString(Execucao&)>> condicoes_;
    std::vector<std::pair<QString, std::function<bool(const QVariantMap&)>>> falhas_;
    std::vector<Outra> outras_;
    int primeira_ = 0, fim_ = -1;
    QString escritasCom_;
    QStringList aindaQuebra_;
    bool semNenhum_ = false;
    bool soComOutra_ = false;
};

#pragma once
// The sweep's stop: the program killed between two writes of a road, once
// before each write (the batch never sent), once at each write whose batch
// committed with its answer never seen, and once after the last. At that
// instant the run's journal folder (the journal and the owed steps kept beside
// it) is copied as a killed program leaves it; from then on the link is dead
// for that program (every call fails, every question answered no, every dialog
// refused), so nothing it still does reaches the server or the operator. Then
// the program starts again: the folder put back from the copy, memory gone, the
// start's settling of the journal, and the road's own fresh opening of its
// screen as the operator opens it (no record picked by number), followed by
// the road's next moves.
//
//   Varredura v{...};                 // the road, as for the lost-answer sweep
//   VarreduraParada p{v, PassosDevidos::Acolher};   // the program's start beyond the frame's journal
//   p.reabertura([](Varredura::Execucao& e) { ...forms destroyed, the screen opened anew... });
//   p.devida(QStringLiteral("SP_GERA_RECEBER"));   // a step the program owes on its own
//   p.proximo(QStringLiteral("a contagem digitada de novo"), ...);
//   p.depois(QStringLiteral("um fechamento novo no dia seguinte"), ...);
//   const Varredura::Relatorio r = p.rodar();
//
// The invariant. With the fresh opening alone, the server stands where the
// straight road stood at a write at or after the stop, and the next write of
// the straight road is the operator's to make, never one the program owes
// (p.devida): those are done at the opening, without their form, whatever
// the operator was told. A server where the straight road never stood after
// the stop (what the stopped work left half made, undone at the opening)
// passes only when the operator was told or asked. With a next move, the server ends as the
// straight road stopped after its end and followed by that move left it, or
// the operator was told after the start. Either way no row is held more often
// than the straight road held it at one of its steps. A later move (p.depois)
// follows each next move: the program closed as usual and started again (a new
// day: its journal kept, settled by the start), then the move opens its screen
// itself and makes a new move on the same record; it is judged as a next move.
#include "tests/support/Varredura.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class VarreduraParada {
public:
    using Passo = Varredura::Passo;
    // `acolher`: what the program's start takes over beside the journal
    // (PassosDevidos::Acolher: the steps owed; a frame-only road has none).
    explicit VarreduraParada(Varredura& v, std::function<void()> acolher = {}) : v_(v), acolher_(std::move(acolher)) {}

    // The road's screen opened fresh after the program started again: the
    // forms of the stopped program destroyed, new ones made and opened as the
    // operator opens them.
    void reabertura(Passo passo) { reabertura_ = std::move(passo); }
    // What the operator saw when the program stopped (a form showing its work
    // done), taken at that instant, inside the call that stopped: it only reads.
    void vistoNaParada(Passo passo) { visto_ = std::move(passo); }
    // A write of the road the program owes by itself once the write before it
    // committed (a finished sale's receivables, its coupon start): after a stop
    // it is done, or offered, at the fresh opening.
    void devida(const QString& trecho) { devidas_ << trecho; }
    // The operator's move after the fresh opening (the same work typed again,
    // a new move on the same record later: a second closing, a new day).
    void proximo(const QString& nome, Passo passo) { proximos_.push_back({nome, std::move(passo)}); }
    // A new move on the same record later (a second closing, a new day), after
    // each next move (the opening alone when there is none): run once the program
    // was closed as usual and started again, it opens its screen itself. An
    // outcome the first start settled never stands for it.
    void depois(const QString& nome, Passo passo) { depois_.push_back({nome, std::move(passo)}); }

    // Whether the operator read, after the start, that the earlier write named
    // `oQue` ("O pagamento", "O lançamento de caixa") was written (the start's
    // settling says so one line per write): then an operator does not type it again.
    static bool ditoGravado(const ScriptedResponder& op, const QString& oQue)
    {
        for (const QString& t : op.texts())
            for (const QString& linha : t.split(QLatin1Char('\n')))
                if (linha.startsWith(oQue, Qt::CaseInsensitive) && linha.contains(QStringLiteral("foi gravado"))
                    && !linha.contains(QStringLiteral("não foi gravado")))
                    return true;
        return false;
    }

    // The journal folder as it stands (its locks belong to the running program).
    static bool trava(const QString& arquivo) { return arquivo.endsWith(QLatin1String(".trava")) || arquivo.endsWith(QLatin1String(".lock")); }
    static void copiar(const QString& de, const QString& para)
    {
        const QDir origem(de), destino(para);
        for (const QString& a : destino.entryList(QDir::Files | QDir::Hidden))
            if (!trava(a)) QFile::remove(destino.filePath(a));
        for (const QString& a : origem.entryList(QDir::Files | QDir::Hidden))
            if (!trava(a)) QFile::copy(origem.filePath(a), destino.filePath(a));
    }

    Varredura::Relatorio rodar()
    {
        Varredura::Relatorio r;
        const Estrada reta = estrada(Passo{});
        r.escritas = int(reta.rotulos.size());
        r.escritasVistas = reta.rotulos;
        ++r.execucoes;
        std::vector<std::pair<QString, Passo>> movimentos = proximos_;
        for (const auto& [nomeDepois, passoDepois] : depois_) {
            const auto juntar = [this](Passo antes, Passo depois) -> Passo {
                return [this, antes, depois](Varredura::Execucao& e) {
                    if (antes) antes(e);
                    novoDia();
                    depois(e);
                };
            };
            // A new move on the record follows the work done: each next move, or the opening alone without one.
            if (proximos_.empty()) movimentos.push_back({QStringLiteral("depois, ") + nomeDepois, juntar({}, passoDepois)});
            for (const auto& [nome, passo] : proximos_) movimentos.push_back({nome + QStringLiteral(", depois, ") + nomeDepois, juntar(passo, passoDepois)});
        }
        std::vector<std::pair<QString, Estrada>> seguintes{{QStringLiteral("nenhum"), reta}};
        for (const auto& [nome, passo] : movimentos) {
            seguintes.push_back({nome, estrada(passo)});
            ++r.execucoes;
        }
        // The road's part (Varredura::trecho, escritasCom); the stop after its end goes with the last part.
        const int fim = v_.fim_ < 0 ? r.escritas + 1 : std::min(v_.fim_, r.escritas);
        for (int alvo = std::max(0, v_.primeira_); alvo < fim; ++alvo)
            for (const Ponto ponto : {Ponto::Entre, Ponto::Antes, Ponto::SemResposta}) {
                if (alvo < r.escritas && !reta.escolhidas[size_t(alvo)]) break;
                // After the last write only its end: nothing is sent there.
                if (alvo == r.escritas && ponto != Ponto::Antes) continue;
                ++r.varridas;
                for (size_t i = 0; i < seguintes.size(); ++i) {
                    ++r.execucoes;
                    const Passo& passo = i == 0 ? Passo{} : movimentos[i - 1].second;
                    const QString d = parar(alvo, ponto, passo, reta, seguintes[i].second, i == 0);
                    if (d == kSemPonto) break;
                    if (!d.isEmpty())
                        r.quebras.push_back({v_.caminho_,
                                             alvo == r.escritas ? QStringLiteral("-") : reta.rotulos[alvo],
                                             alvo == r.escritas ? QStringLiteral("parado depois do fim da estrada") : nome(ponto), QStringLiteral("programa parado, tela aberta de novo, ") + seguintes[i].first, d});
                }
            }
        return r;
    }

private:
    // Where the program stops at a write: after the call before it was answered
    // (nothing of this write journalled yet); with the write journalled and its
    // batch not sent; with its batch committed and the answer never seen.
    enum class Ponto { Entre, Antes, SemResposta };
    static QString nome(Ponto p)
    {
        switch (p) {
        case Ponto::Entre: return QStringLiteral("parado depois da resposta anterior");
        case Ponto::Antes: return QStringLiteral("parado com ela no diário, antes de enviá-la");
        case Ponto::SemResposta: return QStringLiteral("parado com ela gravada, sem resposta");
        }
        return {};
    }
    // A stop "after the call before" where no call came between the write before and this one.
    inline static const QString kSemPonto = QStringLiteral("-");
    using Contagem = std::map<QString, std::map<QString, int>>;
    // A road's run: the writes of its straight part, the server after each
    // one (first: before any) and at the end of the move after the opening.
    struct Estrada {
        QStringList rotulos;
        std::vector<bool> devidas;
        std::vector<bool> escolhidas;   // the writes of the road's part (Varredura::escritasCom)
        std::vector<ServidorModelo::Tabelas> etapas;   // etapas[0]: before the first write
        std::vector<ServidorModelo::Tabelas> todas;    // every step, the opening's and the move's writes too
        ServidorModelo::Tabelas fim;
    };

    // The operator of a program that is no longer running: it hears nothing,
    // says no to everything and every dialog is closed.
    struct Ausente : ui::Responder {
        void mensagem(ui::Icone, const QString&, const QString&) override {}
        bool pergunta(const QString&, const QString&) override { return false; }
        int modal(QDialog&) override { return 0; }
    };

    // The program started again on the same folder: what it kept in memory
    // gone, the journal and the owed steps read anew and settled as the start
    // settles them, then the road's screen opened fresh.
    void partir(Varredura::Execucao& e, const Varredura::Diario& diario, const QTemporaryDir& copia)
    {
        diario_ = &diario;
        ui::definirResponder(&e.operador());
        e.operador().clear();
        recomecar(diario, copia);
        if (reabertura_) reabertura_(e);
    }
    // Memory gone, the folder as `copia` holds it, the start's settling.
    void recomecar(const Varredura::Diario& diario, const QTemporaryDir& copia)
    {
        // Forgetting what memory held rewrites the journal: the stopped program's folder is put back after it.
        Db::PendentesLimpar();
        copiar(copia.path(), diario.pasta.path());
        Db::DiarioRecarregar();
        if (acolher_) acolher_();
        Db::DiarioAcertar();
    }
    // The program closed as usual and started again later, on the folder it
    // left; what the operator read before stays read. The later move opens
    // its screen itself (the day's sales come before the evening's closing).
    void novoDia()
    {
        const QTemporaryDir copia{Varredura::Diario::modelo()};
        copiar(diario_->pasta.path(), copia.path());
        recomecar(*diario_, copia);
    }

    bool devida(const FakeCall& c) const
    {
        for (const QString& t : devidas_)
            if (c.procedure.compare(t, Qt::CaseInsensitive) == 0 || c.contains(t)) return true;
        return false;
    }

    // The straight road, stopped after its end (nothing lost), opened again and `passo`.
    Estrada estrada(const Passo& passo)
    {
        Estrada r;
        const Varredura::Diario diario;
        std::unique_ptr<Varredura::Execucao> e = v_.fabrica_();
        ServidorModelo& s = e->servidor();
        bool reta = true;
        r.etapas.push_back(s.estado());
        r.todas.push_back(s.estado());
        e->db().intercept([&](const FakeCall& c, FakeAnswer&) {
            if (!s.escreve(c)) return;
            r.todas.push_back(s.estado());
            if (!reta) return;
            r.rotulos << Varredura::rotulo(c);
            r.devidas.push_back(devida(c));
            r.escolhidas.push_back(v_.escritasCom_.isEmpty() || c.contains(v_.escritasCom_));
            r.etapas.push_back(s.estado());
        });
        e->percorrer();
        reta = false;
        if (visto_) visto_(*e);
        const QTemporaryDir copia{Varredura::Diario::modelo()};
        copiar(diario.pasta.path(), copia.path());
        partir(*e, diario, copia);
        if (passo) passo(*e);
        e->db().intercept({});
        r.fim = s.estado();
        r.todas.push_back(r.fim);
        return r;
    }

    QString parar(int alvo, Ponto ponto, const Passo& passo, const Estrada& reta, const Estrada& referencia, bool soAbertura)
    {
        const Varredura::Diario diario;
        const QTemporaryDir copia{Varredura::Diario::modelo()};
        std::unique_ptr<Varredura::Execucao> e = v_.fabrica_();
        ServidorModelo& s = e->servidor();
        Ausente ausente;
        int escrita = -1;
        bool morto = false;
        // Entre: the folder as each call found it, the last before the write's own.
        bool copiada = false;
        auto morrer = [&] {
            if (visto_) visto_(*e);
            if (ponto != Ponto::Entre) copiar(diario.pasta.path(), copia.path());
            morto = true;
            ui::definirResponder(&ausente);
        };
        e->db().intercept([&](const FakeCall& c, FakeAnswer& a) {
            const bool grava = !morto && s.escreve(c);
            if (!morto && ponto == Ponto::Entre && !(grava && escrita + 1 == alvo)) {
                copiada = !grava;
                if (copiada) copiar(diario.pasta.path(), copia.path());
            }
            if (!morto && (!grava || ++escrita != alvo)) return;
            // The batch at the stop commits or not; every call after it finds the link dead.
            const bool commit = !morto && ponto == Ponto::SemResposta;
            a = FakeAnswer{};
            a.linkState = QStringLiteral("08S01");
            a.lostAfterCommit = commit;
            if (!morto) morrer();
        });
        e->percorrer();
        if (!morto) {
            copiada = true;
            if (ponto == Ponto::Entre) copiar(diario.pasta.path(), copia.path());
            morrer();
        }
        e->db().intercept({});
        if (alvo < int(reta.rotulos.size()) && escrita < alvo)
            return QStringLiteral("a escrita não voltou a ser feita no mesmo caminho (caminho não determinístico)");
        if (ponto == Ponto::Entre && !copiada) return kSemPonto;
        partir(*e, diario, copia);
        if (passo) passo(*e);
        for (const auto& regra : v_.condicoes_)
            if (const QString q = regra(*e); !q.isEmpty()) return q;
        if (const QString f = Varredura::outraEstacaoFalsa(e->operador()); !f.isEmpty()) return f;

        const ServidorModelo::Tabelas agora = s.estado();
        const Contagem final_ = v_.contar(agora);
        const bool avisado = v_.avisado(e->operador(), {});
        // Each row at most as often as the straight road (or the reference move) held it at one of its steps.
        std::vector<Contagem> tetos;
        for (const auto& t : reta.todas) tetos.push_back(v_.contar(t, true));
        for (const auto& t : referencia.todas) tetos.push_back(v_.contar(t, true));
        for (const auto& [tabela, linhas] : v_.contar(agora, true))
            for (const auto& [linha, n] : linhas) {
                int teto = 0;
                for (const Contagem& t : tetos)
                    if (const auto tab = t.find(tabela); tab != t.end())
                        if (const auto l = tab->second.find(linha); l != tab->second.end()) teto = std::max(teto, l->second);
                if (n > teto) return QStringLiteral("%1 guarda %2 vez(es) [%3], a estrada reta %4").arg(tabela).arg(n).arg(linha).arg(teto);
            }
        if (!soAbertura) {
            if (final_ == v_.contar(referencia.fim) || avisado) return {};
            return QStringLiteral("o servidor ficou diferente da estrada reta seguida desse passo e o operador não foi avisado (leu: %1)")
                .arg((e->operador().texts() + QStringList(e->operador().questions().begin(), e->operador().questions().end())).join(QStringLiteral(" / ")));
        }
        // The opening alone: where the straight road stood at or after the
        // stop, with nothing the program owes left undone.
        const int n = int(reta.rotulos.size());
        const int desde = ponto == Ponto::SemResposta ? alvo + 1 : alvo;   // etapas index: writes held
        for (int j = std::min(desde, n); j <= n; ++j)
            if (v_.contar(reta.etapas[size_t(j)]) == final_) {
                if (j == n || !reta.devidas[size_t(j)]) return {};
                // Being told the step was not written is not the step done.
                return QStringLiteral("o passo devido (%1) não foi feito nem oferecido na abertura").arg(reta.rotulos[j]);
            }
        // What the stopped work left half made, undone at the opening, was offered to the operator (a question) or told.
        if (avisado || !e->operador().questions().empty()) return {};
        return QStringLiteral("o servidor parou onde a estrada reta nunca esteve depois da parada, e o operador não foi avisado (leu: %1)")
            .arg((e->operador().texts() + QStringList(e->operador().questions().begin(), e->operador().questions().end())).join(QStringLiteral(" / ")));
    }

    Varredura& v_;
    std::function<void()> acolher_;
    Passo reabertura_, visto_;
    QStringList devidas_;
    std::vector<std::pair<QString, Passo>> proximos_, depois_;
    const Varredura::Diario* diario_ = nullptr;   // the run's, while it runs
};

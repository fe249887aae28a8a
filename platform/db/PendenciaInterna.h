#pragma once
// What the units of the pending outcomes share (Pendencia.h is their face):
// the outcomes kept in memory, the journal file that mirrors them, and the
// writes on their way. Everything here is read and changed under `pendenciaMutex`
// (the functions ending in "Travado" expect it held).
#include "Pendencia.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QLockFile>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QWaitCondition>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace Db::detalhe {

extern QMutex pendenciaMutex;

// Each outcome with the order it was kept in (the journal and the start's
// settling go oldest first).
struct Guardado {
    Pendente p;
    quint64 ordem = 0;
    bool doDiario = false;   // loaded from the journal: left unknown by an earlier run of the program
    QString banco;           // the database it was written to
    QDateTime quando;        // when it was kept, or settled at a start
    // Kept by an older program with a read-back this one no longer has: no
    // token, no rows, no owed step: its kind's name. Told once, then dropped.
    QString semConferencia;
};

// The journal of this running copy. Each copy of the program in one folder
// keeps its own file, held by a lock for as long as it runs, so no copy
// rewrites or settles another's outcomes; a file no running copy holds any
// more (a copy that ended) is taken over by the next copy that opens.
struct DiarioEstado {
    QString pedido;                 // the file the program asked for
    QString arquivo;                // the one this copy holds (empty: no journal)
    std::unique_ptr<QLockFile> trava;
    QString banco;                  // "server/database" this copy works on
    QJsonArray alheias;             // entries of another database: kept as they are
    QString falha;                  // why the journal cannot be kept (empty: it can)
    // What the operator does so that the start can take a journal (empty:
    // it took one, or none was asked): until then no journalled write goes.
    QString semArquivoFazer;
    bool falhaContada = false;
    QStringList avisos;             // told at the next chance on the screen's thread
};

// --- state (Diario.cpp)
// Records a start or a thread is settling now: the other waits for it, so
// that one outcome is read and told once.
std::set<QString>& emAcerto();
QWaitCondition& acertoTerminou();
std::map<QString, Guardado>& pendentes();
// Writes whose batch is on its way: in the journal only, so that a program
// stopped mid-write leaves its token for the next start to settle; never seen
// as pending by this run, whose own write answers for them.
std::map<QString, Guardado>& emVoo();
quint64 proximaOrdem();
void guardarTravado(const QString& registro, Pendente p, bool doDiario = false);
QStringList ordemTravada();
DiarioEstado& diario();
QString bancoAtual();

// --- the journal file (Diario.cpp)
// How an outcome kept in the journal is settled: by its owed step's declared
// settling, else by its token (Db::GravacaoConferir), else, for an older
// program's entry, by its rows above the mark; none of them: empty.
Conferir conferirDe(const QString& token, const QDateTime& momento, const Leitura& leitura, const QVariantMap& marca,
                    const Devido& devido = {});
QJsonObject entradaJson(const QString& registro, const Guardado& g);
Guardado entradaDeJson(const QJsonObject& o);
bool telaThread();
void falhaRegistrarTravado(const QString& porque);
// False when the file could not be written: why, in `porque` when asked
// (else kept as the journal's failure, told at the next chance).
bool diarioGravarTravado(QString* porque = nullptr);
bool doBanco(const QString& bancoEntrada);

// A write in flight, kept in the workstation's journal from before its batch
// goes until its outcome is known here (an unknown one is then kept as such).
// A journal that cannot hold it throws DbError (MensagemDiarioSemVoo), and
// so does a journal asked for that the start could not take
// (MensagemDiarioAusenteSemVoo): the batch does not go, since a stop during
// it would leave nothing to check.
class Voo {
public:
    Voo(const QString& registro, Pendente p);
    ~Voo();
    Voo(const Voo&) = delete;
    Voo& operator=(const Voo&) = delete;

private:
    QString registro_;
    bool ativo_ = false;
};

// --- taking over (Tomada.cpp)
// Takes the first journal no running copy holds, then every other one left by
// a copy that ended.
void diarioLerTravado();

// --- a record's pending outcome (Pendencia.cpp)
// A token older than those the server keeps: nothing can tell it any more.
bool velho(const Pendente& p);
// What the operator is told, once, of an outcome whose token the server can
// no longer tell (GravacaoTokenApagado): too old, or removed before its age.
QString mensagemApagado(const Pendente& p);
// Settles without telling: the callers tell in their own words. `contado`
// says whether the start already told it.
std::optional<Anterior> acertarCalado(const QString& registro, bool* contado = nullptr);

// --- the attempt rule (Tentativa.cpp)
// An earlier write's outcome, as the messages take it.
Conferencia conferenciaDe(const Anterior& a);
// The attempt a write of this opening makes now: this run of the program,
// today, that opening (0: the one the operator works in, ui::Abertura::atual).
QString tentativaAtual(quint64 abertura);
// Whether the earlier write `a` is the attempt a write of `enviado` from that
// opening makes now.
bool mesmaTentativa(const Anterior& a, const QVariantMap& enviado, quint64 abertura);

// --- the start's settling (AcertoInicio.cpp)
// What the start tells of the outcomes only their record's next move
// settles, one a line after it, each as DocumentoNomeado names it:
// "O cancelamento da nota fiscal, nota 123 série 1".
QString MensagemDevidasNaPartida();
QString DocumentoNomeado(const QString& oQue, const QString& documento);

} // namespace Db::detalhe

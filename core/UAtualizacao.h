#pragma once
// The update check: once per program start a worker thread registers the
// workstation in the maker's support database and looks for a newer version.
// The thread touches no control: it leaves what it found in guarded values and
// signals the user-interface thread, which shows the update strip (notice
// only) or starts the maker's updater through the main form's TimerAtexe.
#include "platform/db/ConnectionSpec.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>

class SqlQuery;

// What the check works with, taken on the user-interface thread when it starts.
struct AtualizacaoEntrada {
    ConnectionSpec suporte;      // Sessao.ConexaoSuporte
    QString AppId;               // "4"
    QString AppVersao;           // "5"
    int UsuarioCodigo = 0;
};

// The offer handed over to the user-interface thread.
struct AtualizacaoOferta {
    QString MaquinaId;
    QString AppVersao;           // the offered version once an offer was found
    QString AppVersaoAnterior;
    QString AtualizacaoLink;
    QString AtualizacaoMensagem; // 'S': notice only
    QString AtualizacaoFechar;   // 'S': end this program after starting the updater
};

// Signals of the hand-over, delivered on the user-interface thread.
class TAtualizacaoSinais : public QObject {
    Q_OBJECT
signals:
    void faixaMostrar();          // notice only: show the update strip
    void atualizadorAgendar();    // enable TimerAtexe
};
// Lives on the thread that first asks for it: call it on the user-interface thread.
TAtualizacaoSinais* AtualizacaoSinais();

class ThreadAtualexe : public QThread {
    Q_OBJECT
public:
    explicit ThreadAtualexe(AtualizacaoEntrada entrada, QObject* parent = nullptr);

protected:
    void run() override { Execute(); }

private:
    void Execute();
    AtualizacaoEntrada entrada_;
};

// Starts the check once per program (later calls do nothing); false when it
// was already started, or when the maker's support database is not set up. The main form calls it after its timers.
bool ThreadAtualexeIniciar();
// The main form tells the check that the company is loaded (after
// EmpresaCarregar), with the installation's client number. The check waits
// for this before it registers the workstation.
void AtualizacaoEmpresaCarregada(int empresaCliCod);

// The values the thread left, copied under the lock.
AtualizacaoOferta AtualizacaoOfertaLer();
bool AtualizacaoFaixaVisivel();          // the update strip must show
bool AtualizacaoExecutarPendente();      // TimerAtexe must run the updater
// TimerAtexe's tick: applies the offered version to the session and starts the updater.
void AtualizacaoTimerAtexe();

// Starts the updater with the offer's eight arguments; ends the program
// afterwards when the offer asks it. Returns true.
bool AtualizadorExecutar();
// The updater's arguments, in order.
QStringList AtualizadorParametros(const AtualizacaoOferta& oferta, const QString& appId, int usuario);
// The maker's executable name for an application id ("PBalcao.exe" for "4").
QString AtualizadorExecutavel(const QString& appId);
// The updater program: [Atualizacao] Programa of the program's ini, default
// "PNuvarAtualiza.exe"; a bare name is found in the program's folder, never on the search path.
QString AtualizadorPrograma();

// Workstation identity.
QString MaquinaIdObter();
QString VolumeSerialObter(const QString& letra);
QString ComputadorNomeObter();
// 8 upper-case hexadecimal digits folded from a machine-id file's 128 bits;
// "00000000" when no file of the list gives a valid id.
QString MaquinaIdDeArquivos(const QStringList& caminhos);
// MaquinaId as the last check found it (also read by the fiscal data module).
QString MaquinaIdAtual();

// The statements of the check.
QStringList AtualizacaoRegistroSql(const QString& maquina, const QString& appId, int empresaCliCod, int usuario,
                                   const QString& computador, const QString& versao);
// The machine's last use, on the support database.
void AtualizacaoUltimoUsoGravar(SqlQuery& q, const QString& maquina, const QString& appId, int usuario);

// Tests: forget the state, replace how the program ends, and wait for the thread.
void AtualizacaoReiniciar();
void AtualizacaoDefinirEncerramento(std::function<void()> encerrar);
bool AtualizacaoAguardar(int ms);
// Wakes a check still waiting for the company and lets it end (program exit).
void AtualizacaoFinalizar();

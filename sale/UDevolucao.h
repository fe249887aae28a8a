#pragma once
// Returns of sold items: the statements that list the sales a product can
// still come back from, the returns already made against one sale, and the
// supervisor's release batch.
#include "core/UFunctions.h"
#include "platform/money/Money.h"

#include <QString>
#include <QStringList>

// The returnable sales of a product, newest first. Only this company's sales
// for the walk-in customer; only the customer's own when devCli is 'S'.
struct DevolucaoFiltro {
    int empresa = 0;
    QString clientePadrao;
    QString produto;
    QString pedido;          // the open sale; its own returns are not deducted
    QString cliente;         // the entry's customer ("0" when none)
    QString devCli;          // @DEVCLI
};
QString VendasDevolucaoSql(const DevolucaoFiltro& f);

// The returns made against one sale (the history dialog).
QString DevolucaoHistoricoSql(int empresa, const QString& clientePadrao, const QString& produto, qint64 pedido);

// The supervisor's release batch: checks the user and password (bound as
// :USUARIO and :SENHA, never written into the text) and the include right of
// module 236, runs the change and answers che and men.
QStringList DevolucaoLiberacaoLote(const QString& alteracao);

// Result of a release: che 'N' refused with its message.
struct LiberacaoResposta {
    QString che;
    QString men;
};
// Runs the batch on the shared query with the user and password bound.
LiberacaoResposta DevolucaoLiberar(const QString& alteracao, const QString& usuario, const QString& senha);

// A return line of the sale on the screen.
struct DevolucaoChave {
    int empresa = 0;
    qint64 pedido = 0;
    qint64 produto = 0;
};
// The release as a write of the sale, on its one road: only while the sale is
// still open on the server, an unknown outcome read back before anything is
// sent again. `enviado` holds the columns `alteracao` sets besides the
// supervisor (empty when it sets the supervisor only). A release found written
// answers 'S'; one the server refused (a wrong password, a right not held),
// its answer come or lost, answers 'N' with the server's words.
LiberacaoResposta DevolucaoLiberarNaVenda(const DevolucaoChave& c, const QString& alteracao, const QVariantMap& enviado,
                                          const QString& usuario, const QString& senha);
// The supervisor and the right (module 236) checked, nothing written: 'N' with its message.
LiberacaoResposta DevolucaoLiberadorConferir(const QString& usuario, const QString& senha);
// The release of the return lines of a product just added (from the item
// entry dialog, whose supervisor was checked there), on the sale's road and
// read back after a lost answer. Refused or failed, the operator is told the
// line stays unreleased and how to release it.
void DevolucaoSupervisorLiberar(const DevolucaoChave& c, const QString& usuario, const QString& senha);
// A return line that was not released leaves the sale, on the same road.
void DevolucaoLinhaExcluir(const DevolucaoChave& c);

// Whether a return line must be released by a supervisor (switch 372). A
// switch that cannot be read asks for the release: nothing is let through on
// a guess.
bool DevolucaoLiberacaoExigida(int empresa);
// Before a sale holding return lines goes on to its payment or its
// finishing: a return line the release was required for and that was not
// released (its release refused, its line unread, its removal refused) stops
// it, told which; so does a list that cannot be read. False when it stops it.
bool DevolucoesLiberadas(int empresa, qint64 pedido);

// The balance of the chosen sale against the quantity.
struct SaldoAviso {
    bool mostrar = false;          // the message panel
    QString texto;
    QString flag;                  // 'A' warning (orange), 'N' refusal (red)
    bool confirmar = true;
};
// When the balance does not cover the quantity the panel shows the message;
// a refusal unless the procedure lets the quantity pass (@VERQTD or @DEVVEN 'N').
SaldoAviso SaldoDevolucaoAvaliar(const Money& saldo, const Money& quantidade, const QString& verQtd, const QString& devVen);

extern const char* const kSemSaldoDevolucao;   // "Você não tem saldo pra esta devolução"

#pragma once
// The sale open on this screen is owed its end: closing the screen cancels
// it, so a program killed (or the machine switched off) with a sale open owes
// that cancel. The open sale is kept as an owed step of its own
// (core/PassosDevidos, kind kPassoDeixada) from the write that opens it (the
// opening's VENDA_INICIO, with its token: the number is the server's, read
// back from the token after a stop; a picked sale's marking as open) until it
// leaves the screen finished, cancelled, deleted or given back.
//
// At the counter's next opening each one left is read on the server: one
// that is no longer open (finished, cancelled, gone, given back elsewhere) is
// dropped unsaid; an open one is told once, and the operator either continues
// it (picked as the sales search picks a sale; one made here stays one made
// here, its close still cancelling it) or not, and then the cancel the close
// owed is sent, once, as the close sends it. A cancel refused or
// unknown, or a server that cannot be read, is told and the step stays for the
// next opening.
#include "platform/db/Pendencia.h"
#include "platform/money/Money.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

inline const QString kPassoDeixada = QStringLiteral("venda.deixada");

// What the close's cancel of a sale sends: the status, then the cancel of a
// sale made here or the giving back of a picked one (its products at the
// type it was read with, its surcharge and discount).
struct VendaCancelamento {
    int empresa = 0;
    QString pedido;
    bool criadaAqui = false;
    bool reaberta = false;
    int usuario = 0;
    QString tipoOriginal;
    Money juros, desconto;
};
// One transaction: the status and the cancel stand or fall together.
QStringList VendaCancelamentoLote(const VendaCancelamento& c);

// The opening's VENDA_INICIO carries its step (PassosDevidos::Levar): kept
// under its token before it goes, until the number is known (`token` gets
// it); not kept, the opening does not go; refused, the step goes with it.
void VendaDeixadaAberturaLevar(Db::Envio& envio, int empresa, int usuario, QString* token);
// The opening's step when it is known not to have opened a sale (found not
// written by a later check).
void VendaDeixadaAberturaSoltar(int empresa, const QString& token);
// The sale is the screen's open sale: kept under its number (and the
// opening's step, when `token` is given, replaced by it). From a write's
// aoEnviar it throws DbError when it cannot be kept; elsewhere a failure is
// told and the sale stays open without it.
void VendaDeixadaGuardar(const VendaCancelamento& c, const QString& tipoNome, const QString& token = {});
// The sale left the screen finished, cancelled, deleted or given back.
void VendaDeixadaRemover(int empresa, const QString& pedido);
// Whether the sale is kept as left open here (tests and the close's checks).
bool VendaDeixadaHa(int empresa, const QString& pedido);

// "A venda nº 15 ficou aberta quando o programa foi fechado sem terminá-la.\rDeseja continuar esta venda?"
QString VendaDeixadaPergunta(const QString& pedido);

// The company's sales left open by a stopped program, at the counter's
// opening with no sale on the screen: each told once. `continuar` picks the
// sale on the screen as the sales search does (returns whether it is open
// there now); once one is continued the others wait for the next opening.
void VendasDeixadasOferecer(int empresa, const std::function<bool(int pedido)>& continuar);

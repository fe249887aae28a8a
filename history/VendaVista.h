#pragma once
// A sale as the operator was shown it before a question: what each column
// had to hold for the move to be offered, checked before the question in the
// order told, and carried again in the write's own batch under the sale's
// lock, so that a change made at another workstation while the question
// waited refuses the write instead of being passed over.
//
//   const VendaVista vista = VendaCancelamentoVista(empresa, pedido);
//   if (const QString r = vista.recusa(valoresDaLista); !r.isEmpty()) { ui::Informar(r); return; }
//   ...the question...
//   const Db::LoteCondicao c(vista.condicaoSql(), {});   // around the write's batch
//   ...catch (const DbError& e) { if (const auto r = vista.recusaDoLote(e)) ...tell *r... }
#include "platform/db/DbError.h"

#include <QString>
#include <QVariantMap>
#include <optional>
#include <vector>

struct VendaExigencia {
    QString coluna;     // of SAIDA
    QString valor;      // what it must hold
    QString mensagem;   // what the operator is told when it does not
};

class VendaVista {
public:
    VendaVista(int empresa, qint64 pedido, std::vector<VendaExigencia> exigencias);
    // The message of the first requirement `valores` fail (a column it lacks,
    // or NULL, holds nothing); empty when every one holds.
    QString recusa(const QVariantMap& valores) const;
    // One condition per requirement, in order, on the sale's row locked to the
    // end of the write's transaction; a sale gone fails the first (so the
    // first is the one that says the sale is gone).
    QString condicaoSql() const;
    // The message of the requirement a batch was refused by; nullopt for any other error.
    std::optional<QString> recusaDoLote(const DbError& e) const;
    int empresa() const { return empresa_; }
    qint64 pedido() const { return pedido_; }

private:
    int empresa_;
    qint64 pedido_;
    std::vector<VendaExigencia> exigencias_;
};

// The sales search's cancel: still there and not cancelled, not sent to the
// finance (ENVFIN), with no fiscal note issued or being issued (FATSN).
VendaVista VendaCancelamentoVista(int empresa, qint64 pedido);

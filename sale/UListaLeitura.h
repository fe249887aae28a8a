#pragma once
// A list of the sale screen read again from the server. When the read fails
// the rows read last stay, marked as not current (property "desatualizada",
// the reason in the list's tooltip), and the operator is told: an emptied
// list would show a sale without its items or its instalments. The next read
// that works takes the mark away.
#include <QString>
#include <functional>

class QObject;

// Runs `ler`, which must only read (the caller refills the list after it
// returns true). On a failure marks `lista`, shows "A lista de <nome> não
// pôde ser lida de novo: ..." and returns false.
bool ListaReler(QObject* lista, const QString& nome, const std::function<void()>& ler);

// The same for a caller that handles the failure itself: marks `lista` and
// throws DbError with that text instead of showing it.
void ListaLer(QObject* lista, const QString& nome, const std::function<void()>& ler);

// Whether the list shows rows of a read that failed after them.
bool ListaDesatualizada(const QObject* lista);

// The rows shown are of a read that failed with `erro` (a list whose read runs elsewhere).
void ListaDesatualizadaMarcar(QObject* lista, const QString& erro);

// The list is current again (emptied for a new sale, or just read).
void ListaAtualMarcar(QObject* lista);

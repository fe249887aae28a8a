/*
 * Rereads a list of the sale screen and keeps a mark on it when the read fails. ListaLer runs the
 * reader. On any std::exception it marks the list stale, with the reason in a widget's tooltip,
 * and throws a DbError whose message names the list. That DbError keeps the SQL and code when the
 * original was a DbError. ListaReler shows that message and returns false instead of throwing. The
 * mark is a dynamic property, so any QObject can carry it.
 */
#include "UListaLeitura.h"

#include "platform/db/DbError.h"
#include "platform/ui/Ui.h"

#include <QVariant>
#include <QWidget>
#include <exception>

namespace {
const char* const kDesatualizada = "desatualizada";
} // namespace

void ListaLer(QObject* lista, const QString& nome, const std::function<void()>& ler)
{
    try {
        ler();
    } catch (const std::exception& e) {
        const QString erro = QString::fromUtf8(e.what()).trimmed();
        ListaDesatualizadaMarcar(lista, erro);
        const auto* db = dynamic_cast<const DbError*>(&e);
        throw DbError(QStringLiteral("A lista de %1 não pôde ser lida de novo: %2\rEla mostra a última leitura e pode não estar atual.")
                          .arg(nome, erro),
                      db ? db->sql() : QString(), db ? db->codigo() : QString());
    }
    // Reached only when the read returned, and clears a mark left by an earlier failure.
    ListaAtualMarcar(lista);
}

bool ListaReler(QObject* lista, const QString& nome, const std::function<void()>& ler)
{
    try {
        ListaLer(lista, nome, ler);
    } catch (const DbError& e) {
        ui::Erro(e.mensagem());
        return false;
    }
    return true;
}

// A null list never counts as stale.
bool ListaDesatualizada(const QObject* lista) { return lista && lista->property(kDesatualizada).toBool(); }

void ListaDesatualizadaMarcar(QObject* lista, const QString& erro)
{
    if (!lista) return;
    lista->setProperty(kDesatualizada, true);
    if (auto* w = qobject_cast<QWidget*>(lista)) w->setToolTip(QStringLiteral("Lista não atualizada: ") + erro);
}

void ListaAtualMarcar(QObject* lista)
{
    if (!lista) return;
    lista->setProperty(kDesatualizada, false);
    if (auto* w = qobject_cast<QWidget*>(lista)) w->setToolTip(QString());
}

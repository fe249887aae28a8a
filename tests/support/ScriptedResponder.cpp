/*
 * Constructing installs this object as the ui responder and destroying it removes it. Each
 * question is logged and its whileAsked callbacks run; the answer is then the first answerTo
 * match, else the next queued answer, else the default.
 */
#include "ScriptedResponder.h"

#include <QDialog>
#include <QStringList>

ScriptedResponder::ScriptedResponder() { ui::definirResponder(this); }
ScriptedResponder::~ScriptedResponder() { ui::definirResponder(nullptr); }

void ScriptedResponder::mensagem(ui::Icone icone, const QString& titulo, const QString& texto)
{
    messages_.push_back({icone, titulo, texto});
}

bool ScriptedResponder::pergunta(const QString& titulo, const QString& texto)
{
    questions_.push_back(texto);
    // Callbacks run before the answer is chosen, so their changes land even when answerTo or the
    // queue decides.
    for (const auto& [trecho, f] : whileAsked_)
        if (texto.contains(trecho) && f) f();
    for (const auto& [trecho, sim] : answersTo_)
        if (texto.contains(trecho)) return sim;
    if (answers_.empty()) return default_;
    bool r = answers_.front();
    answers_.pop_front();
    return r;
}

int ScriptedResponder::modal(QDialog& dialogo)
{
    const QString cls = QString::fromLatin1(dialogo.metaObject()->className());
    dialogs_.push_back(cls);
    auto it = handlers_.find(cls);
    // The class name is tried first, so a handler registered for the class wins over one for the
    // object name.
    if (it == handlers_.end()) it = handlers_.find(dialogo.objectName());
    if (it != handlers_.end()) return it->second(dialogo);
    // A dialog with no handler is rejected rather than shown.
    return QDialog::Rejected;
}

void ScriptedResponder::onModal(const QString& name, std::function<int(QDialog&)> handler)
{
    handlers_[name] = std::move(handler);
}

QStringList ScriptedResponder::texts() const
{
    QStringList r;
    for (const auto& m : messages_) r << m.texto;
    return r;
}

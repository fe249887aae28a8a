#pragma once
// Stands in for the operator in tests: records every message, answers every
// question from a script, and runs child dialogs through handlers.
#include "platform/ui/Ui.h"

#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <vector>

struct RecordedMessage {
    ui::Icone icone;
    QString titulo;
    QString texto;
};

class ScriptedResponder : public ui::Responder {
public:
    ScriptedResponder();     // installs itself
    ~ScriptedResponder() override;

    void mensagem(ui::Icone icone, const QString& titulo, const QString& texto) override;
    bool pergunta(const QString& titulo, const QString& texto) override;
    int modal(QDialog& dialogo) override;

    // Answers for the next questions, in order; when they run out the default answers.
    void answer(bool yes) { answers_.push_back(yes); }
    void setDefaultAnswer(bool yes) { default_ = yes; }
    // Every question containing this text is answered so, before the ones in order.
    void answerTo(const QString& trecho, bool yes) { answersTo_.push_back({trecho, yes}); }
    // Runs `f` while a question containing this text is open, before it is
    // answered (another workstation's move at that moment).
    void whileAsked(const QString& trecho, std::function<void()> f) { whileAsked_.push_back({trecho, std::move(f)}); }
    // A dialog of this class (or object name) runs this instead of showing itself.
    void onModal(const QString& classOrObjectName, std::function<int(QDialog&)> handler);

    const std::vector<RecordedMessage>& messages() const { return messages_; }
    QStringList texts() const;
    QString last() const { return messages_.empty() ? QString() : messages_.back().texto; }
    const std::vector<QString>& questions() const { return questions_; }
    const std::vector<QString>& dialogs() const { return dialogs_; }   // class names of dialogs run
    void clear() { messages_.clear(); questions_.clear(); dialogs_.clear(); }

private:
    std::vector<RecordedMessage> messages_;
    std::vector<QString> questions_;
    std::vector<QString> dialogs_;
    std::deque<bool> answers_;
    std::vector<std::pair<QString, bool>> answersTo_;
    std::vector<std::pair<QString, std::function<void()>>> whileAsked_;
    bool default_ = true;
    std::map<QString, std::function<int(QDialog&)>> handlers_;
};

/*
 * Logs every message and input box a tested code path shows, and answers each from queues the test
 * filled beforehand: questions take answers from a bool queue, and input boxes from a queue of
 * given or cancelled entries. Scope installs a fresh instance as the prompt service and puts the
 * previous service back when it is destroyed.
 */
#include "support/scripted_prompt.h"

platform::Answer ScriptedPrompt::message(QWidget*, platform::MessageKind kind,
                                         const QString& caption, const QString& text) {
    shown_.push_back({kind, caption, text});
    // Only questions use up a scripted answer; other kinds get Ok and leave the queue alone.
    if (kind != platform::MessageKind::Question)
        return platform::Answer::Ok;
    bool yes = false;
    if (!questions_.empty()) {
        yes = questions_.front();
        questions_.pop_front();
    }
    return yes ? platform::Answer::Yes : platform::Answer::No;
}

std::optional<QString> ScriptedPrompt::input(QWidget*, const QString& caption, const QString& label,
                                             const QString&) {
    // Input boxes are logged as Information with the label as text, so texts() lists labels among
    // the message texts.
    shown_.push_back({platform::MessageKind::Information, caption, label});
    if (inputs_.empty())
        return std::nullopt;
    const ScriptedInput answer = inputs_.front();
    inputs_.pop_front();
    // A nullopt given to answerInputs became given=false and cancels, as an empty queue does.
    if (!answer.given)
        return std::nullopt;
    return answer.text;
}

void ScriptedPrompt::answerQuestions(std::initializer_list<bool> yes) {
    // Appends, so a second call extends the script instead of replacing it.
    questions_.insert(questions_.end(), yes);
}

void ScriptedPrompt::answerInputs(std::initializer_list<std::optional<QString>> answers) {
    for (const auto& answer : answers)
        inputs_.push_back(answer ? ScriptedInput{true, *answer} : ScriptedInput{});
}

QStringList ScriptedPrompt::texts() const {
    QStringList list;
    for (const Shown& s : shown_)
        list << s.text;
    return list;
}

ScriptedPrompt::Scope::Scope() {
    // installPrompt takes ownership; prompt_ stays a non-owning pointer, valid until the
    // destructor reinstalls previous_.
    auto owned = std::make_unique<ScriptedPrompt>();
    prompt_ = owned.get();
    previous_ = platform::installPrompt(std::move(owned));
}

ScriptedPrompt::Scope::~Scope() {
    platform::installPrompt(std::move(previous_));
}

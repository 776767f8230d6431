#pragma once

#include "platform/prompt.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

// A prompt service for tests: records every message and input box and answers from a script.
// Install it with ScriptedPrompt::Scope, which puts the previous service back at the end.
class ScriptedPrompt final : public platform::PromptService {
public:
    struct Shown {
        platform::MessageKind kind;
        QString caption;
        QString text;
    };

    platform::Answer message(QWidget* parent, platform::MessageKind kind, const QString& caption,
                             const QString& text) override;
    std::optional<QString> input(QWidget* parent, const QString& caption, const QString& label,
                                 const QString& initial) override;

    // Answers for the next questions, in order; unscripted questions are answered No.
    void answerQuestions(std::initializer_list<bool> yes);
    // Answers for the next input boxes; nullopt cancels. Unscripted ones are cancelled.
    void answerInputs(std::initializer_list<std::optional<QString>> answers);

    const std::vector<Shown>& shown() const { return shown_; }
    QStringList texts() const;
    void clear() { shown_.clear(); }

    // Installs a fresh ScriptedPrompt for the lifetime of the scope.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ScriptedPrompt* operator->() const { return prompt_; }
        ScriptedPrompt& operator*() const { return *prompt_; }

    private:
        ScriptedPrompt* prompt_;
        std::unique_ptr<platform::PromptService> previous_;
    };

private:
    std::vector<Shown> shown_;
    std::deque<bool> questions_;
    struct ScriptedInput {
        bool given = false;
        QString text;
    };
    std::deque<ScriptedInput> inputs_;
};

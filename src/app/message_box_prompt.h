#pragma once

#include "platform/prompt.h"

// The prompt service of the running program: message boxes and input boxes on screen.
class MessageBoxPrompt final : public platform::PromptService {
public:
    platform::Answer message(QWidget* parent, platform::MessageKind kind, const QString& caption,
                             const QString& text) override;
    std::optional<QString> input(QWidget* parent, const QString& caption, const QString& label,
                                 const QString& initial) override;
};

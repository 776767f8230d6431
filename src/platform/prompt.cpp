/*
 * Keeps the one prompt service in a function-local static that starts as a silent service.
 * installPrompt swaps that service, and inform, reportError and confirm all go through whichever
 * service is installed.
 */
#include "platform/prompt.h"

namespace platform {
namespace {

// Until the application installs its own, nothing is shown and every question is declined.
class SilentPrompt final : public PromptService {
public:
    Answer message(QWidget*, MessageKind kind, const QString&, const QString&) override {
        return kind == MessageKind::Question ? Answer::No : Answer::Ok;
    }
    std::optional<QString> input(QWidget*, const QString&, const QString&,
                                 const QString&) override {
        return std::nullopt;
    }
};

std::unique_ptr<PromptService>& current() {
    static std::unique_ptr<PromptService> service = std::make_unique<SilentPrompt>();
    return service;
}

} // namespace

QString applicationTitle() {
    return QStringLiteral("机打票据管理系统");
}

PromptService& prompt() {
    return *current();
}

std::unique_ptr<PromptService> installPrompt(std::unique_ptr<PromptService> service) {
    // Installing null puts back a silent service, so prompt() always has an object to return.
    if (!service)
        service = std::make_unique<SilentPrompt>();
    current().swap(service);
    return service;
}

void inform(QWidget* parent, const QString& text) {
    prompt().message(parent, MessageKind::Information, applicationTitle(), text);
}

void reportError(QWidget* parent, const QString& text) {
    prompt().message(parent, MessageKind::Error, applicationTitle(), text);
}

bool confirm(QWidget* parent, const QString& text) {
    // Only Yes counts as consent; under the silent service every question returns No, so confirm
    // gives false.
    return prompt().message(parent, MessageKind::Question, QStringLiteral("询问"), text) ==
           Answer::Yes;
}

} // namespace platform

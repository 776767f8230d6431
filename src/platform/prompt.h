#pragma once

#include <QString>
#include <exception>
#include <memory>
#include <optional>

class QWidget;

// Every message box and input box of the program goes through here, so that tests can answer
// them and read what the program said. The real service is installed by the application.
namespace platform {

// The application's title: task bar, main window caption and plain message boxes.
QString applicationTitle();

enum class MessageKind { Information, Warning, Error, Question };

// Modal results as the program's dialogs report them.
enum class Answer { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

class PromptService {
public:
    virtual ~PromptService() = default;
    // Questions offer Yes and No; every other kind only OK.
    virtual Answer message(QWidget* parent, MessageKind kind, const QString& caption,
                           const QString& text) = 0;
    // nullopt when the user cancels.
    virtual std::optional<QString> input(QWidget* parent, const QString& caption,
                                         const QString& label, const QString& initial) = 0;
};

PromptService& prompt();
// Installs a service and returns the one it replaces.
std::unique_ptr<PromptService> installPrompt(std::unique_ptr<PromptService> service);

// A plain refusal or result, with the application's title.
void inform(QWidget* parent, const QString& text);
// An error the program could not handle, with the error's own message.
void reportError(QWidget* parent, const QString& text);
// A Yes/No question with the caption "询问".
bool confirm(QWidget* parent, const QString& text);

// Runs a handler; an error it does not handle itself is shown with its own message and ends
// the handler there, as the application's general error report does. False after an error.
template <class Handler> bool guarded(QWidget* parent, Handler&& handler) {
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        reportError(parent, QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace platform

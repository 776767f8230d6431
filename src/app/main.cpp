// piaoju: typing, saving, searching and printing invoices on pre-printed forms.

#include "app/command_line.h"
#include "app/formdl.h"
#include "app/formmain.h"
#include "app/message_box_prompt.h"
#include "app/program_start.h"
#include "app/qt_translations.h"
#include "app/style.h"
#include "data/dbhouse.h"
#include "platform/global.h"
#include "platform/ini_file.h"
#include "platform/prompt.h"
#include "platform/ui/guarded_application.h"
#include "reference/ui/base_data_tab.h"
#include "reference/ui/formmmxg.h"

#include <QComboBox>
#include <QIcon>
#include <QTextStream>

namespace {

// The name of the desktop entry, the icon and the store package.
constexpr auto kApplicationId = "org.piaoju.piaoju";

} // namespace

int main(int argc, char** argv) {
    // Help and version need no display: answered before Qt looks for one.
    if (const auto asked = helpOrVersion(argc, argv)) {
        QTextStream(stdout) << (*asked == CommandLine::Action::Help ? usageText() : versionText());
        return kExitOk;
    }
    GuardedApplication app(argc, argv);
    // The window class the desktop entry's StartupWMClass names, and its name on Wayland.
    QApplication::setApplicationName(QStringLiteral("piaoju"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kApplicationId));
    QApplication::setWindowIcon(QIcon::fromTheme(QString::fromLatin1(kApplicationId)));
    loadQtTranslations(app);
    const CommandLine line = readCommandLine(app.arguments().mid(1));
    if (line.action == CommandLine::Action::Wrong) {
        QTextStream(stderr) << "piaoju: " << line.problem << "\n\n" << usageText();
        return kExitUsage;
    }
    platform::installPrompt(std::make_unique<MessageBoxPrompt>());
    applyStyle(app);
    if (!prepareProgramFolder(line.folder))
        return kExitCannotStart;

    TGlobal global;
    // A settings file that cannot be read is said at once; the program goes on with the
    // defaults and never writes over that file.
    if (const auto& problem = global.loadProblem())
        platform::reportError(nullptr, *problem);

    int status = kExitOk;
    {
        Tdbhouse house;
        TFormmain Formmain(global, house);
        TFormmmxg Formmmxg(house, &Formmain);
        Formmain.TabSheet3->Formmmxg = &Formmmxg;
        TFormdl Formdl(global, house, &Formmain);
        Formmain.runLogin = [&Formdl] { return Formdl.run() == TFormdl::Outcome::LoggedIn; };
        Formmain.operatorName = [&Formdl] { return Formdl.ComboBox1->currentText(); };
        Formmain.show();
        status = app.exec();
        if (Formdl.outcome() == TFormdl::Outcome::DataError)
            status = kExitCannotStart;
    }
    // Every setting goes back to the settings file at the end.
    try {
        global.save();
    } catch (const std::exception& e) {
        platform::reportError(nullptr, QString::fromUtf8(e.what()));
    }
    return status;
}

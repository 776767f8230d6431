// piaoju: typing, saving, searching and printing invoices on pre-printed forms.

#include "app/formdl.h"
#include "app/formmain.h"
#include "app/message_box_prompt.h"
#include "app/style.h"
#include "data/dbhouse.h"
#include "platform/global.h"
#include "platform/ini_file.h"
#include "platform/prompt.h"
#include "platform/ui/guarded_application.h"
#include "reference/ui/base_data_tab.h"
#include "reference/ui/formmmxg.h"

int main(int argc, char** argv) {
    GuardedApplication app(argc, argv);
    platform::installPrompt(std::make_unique<MessageBoxPrompt>());
    TGlobal global;
    QApplication::setApplicationName(platform::applicationTitle());
    applyStyle(app);
    // A settings file that cannot be read is said at once; the program goes on with the
    // defaults and never writes over that file.
    if (const auto& problem = global.loadProblem())
        platform::reportError(nullptr, *problem);

    int status = 0;
    {
        Tdbhouse house;
        setDbhouse(&house);
        TFormmain Formmain(global, house);
        TFormmmxg Formmmxg(house, &Formmain);
        Formmain.TabSheet3->Formmmxg = &Formmmxg;
        TFormdl Formdl(global, house, &Formmain);
        Formmain.runLogin = [&Formdl] { return Formdl.run() == TFormdl::Outcome::LoggedIn; };
        Formmain.show();
        status = app.exec();
        setDbhouse(nullptr);
    }
    // Every setting goes back to the settings file at the end.
    try {
        global.save();
    } catch (const std::exception& e) {
        platform::reportError(nullptr, QString::fromUtf8(e.what()));
    }
    return status;
}

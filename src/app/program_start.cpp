/*
 * Picks the program folder, makes it usable and records it for the rest of the program. Only a
 * folder that is new gets the delivered files laid out in it; every failure is reported twice and
 * returns false.
 */
#include "app/program_start.h"

#include "data/program_layout.h"
#include "platform/program_folder.h"
#include "platform/prompt.h"

#include <QDir>
#include <QTextStream>
#include <exception>

bool prepareProgramFolder(const QString& option) {
    const platform::FolderChoice choice = platform::chooseProgramFolder(option);
    // Standard error as well as a message box, so the cause is kept even without a display.
    auto fail = [](const QString& problem) {
        QTextStream(stderr) << "piaoju: " << problem << '\n';
        platform::reportError(nullptr, problem);
        return false;
    };
    if (const auto problem = platform::makeProgramFolderUsable(choice))
        return fail(*problem);
    platform::setProgramFolder(choice.path);
    platform::shareNewFilesWithFolderGroup(choice.path);
    // A folder already laid out is used as it is; nothing is copied again.
    if (!data::isNewProgramFolder(choice.path))
        return true;
    try {
        data::layOutProgramFolder(
            choice.path, platform::executablePath(),
            QDir(platform::deliveredFilesFolder()).filePath(QStringLiteral("report/st.rmf")));
    } catch (const std::exception& e) {
        return fail(QStringLiteral("无法在数据文件夹“%1”中建立程序的文件：%2")
                        .arg(choice.path, QString::fromUtf8(e.what())));
    }
    return true;
}

/*
 * Turns the program's arguments into a CommandLine and supplies the help and version texts.
 * readCommandLine walks the list Qt leaves behind and stops at the first help or version word, the
 * first unknown option, a stray argument or a second --folder. helpOrVersion is an earlier pass
 * over the raw argv that looks only for help or version. It steps over the word after --folder, so
 * a folder called "-h" is not taken for help. usageText and versionText both carry the application
 * title.
 */
#include "app/command_line.h"

#include "platform/prompt.h"

namespace {

bool isHelp(const QString& word) {
    return word == QLatin1String("-h") || word == QLatin1String("--help");
}

bool isVersion(const QString& word) {
    return word == QLatin1String("-v") || word == QLatin1String("--version");
}

} // namespace

CommandLine readCommandLine(const QStringList& arguments) {
    CommandLine line;
    // Sets the Wrong action and its message, then returns a copy of line, so each error path is a
    // single return.
    auto wrong = [&line](const QString& problem) {
        line.action = CommandLine::Action::Wrong;
        line.problem = problem;
        return line;
    };
    // Words are judged in order, so the first decisive one wins: "--folder a -h" gives Help with
    // folder "a" already set, while "--bogus -h" gives Wrong.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& word = arguments[i];
        if (isHelp(word)) {
            line.action = CommandLine::Action::Help;
            return line;
        }
        if (isVersion(word)) {
            line.action = CommandLine::Action::Version;
            return line;
        }
        QString folder;
        if (word == QLatin1String("--folder")) {
            // A trailing --folder with nothing after it is an error; otherwise ++i consumes the
            // next word whatever it looks like.
            if (i + 1 >= arguments.size())
                return wrong(QStringLiteral("选项 --folder 后面缺少文件夹。"));
            folder = arguments[++i];
        } else if (word.startsWith(QLatin1String("--folder="))) {
            // mid(9) drops the nine characters of "--folder=", so "--folder=/data" gives "/data".
            // A bare "--folder=" gives an empty folder, which is caught below.
            folder = word.mid(9);
        } else if (word.startsWith(QLatin1Char('-'))) {
            return wrong(QStringLiteral("不认识的选项：%1").arg(word));
        } else {
            return wrong(QStringLiteral("多余的参数：%1").arg(word));
        }
        if (folder.isEmpty())
            return wrong(QStringLiteral("选项 --folder 后面缺少文件夹。"));
        // A second --folder is refused even when it repeats the same folder.
        if (!line.folder.isEmpty())
            return wrong(QStringLiteral("选项 --folder 只能给一次。"));
        line.folder = folder;
    }
    return line;
}

std::optional<CommandLine::Action> helpOrVersion(int argc, const char* const* argv) {
    // Starts at 1 to skip the program's name. A --folder in last place just ends the loop.
    for (int i = 1; i < argc; ++i) {
        const QString word = QString::fromLocal8Bit(argv[i]);
        if (word == QLatin1String("--folder")) {
            ++i; // its value is a folder, whatever it is called
            continue;
        }
        if (isHelp(word))
            return CommandLine::Action::Help;
        if (isVersion(word))
            return CommandLine::Action::Version;
    }
    return std::nullopt;
}

QString usageText() {
    return QStringLiteral(
               "用法：piaoju [--folder 文件夹]\n"
               "%1：录入、保存、查询、导出和打印机打票据。\n"
               "\n"
               "选项：\n"
               "  --folder 文件夹  使用这个数据文件夹（设置、数据库、报表模板、备份）；\n"
               "                   也可以用环境变量 PIAOJU_HOME 指定\n"
               "  -h, --help       显示本说明后退出\n"
               "  -v, --version    显示版本后退出\n"
               "\n"
               "数据文件夹：程序所在的文件夹能写入时就用它；安装的程序用\n"
               "$XDG_DATA_HOME/piaoju（通常是 ~/.local/share/piaoju），第一次启动时建立。\n"
               "\n"
               "退出状态：0 正常结束；1 数据文件夹或数据库无法使用；2 命令行有误。\n")
        .arg(platform::applicationTitle());
}

QString versionText() {
    return QStringLiteral("piaoju %1\n%2\n")
        .arg(QStringLiteral(PIAOJU_VERSION), platform::applicationTitle());
}

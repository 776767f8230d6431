// The Chinese help texts of piaoju-admin. Command and option names stay as they are typed.

#include "help.h"

#include <QString>
#include <cstring>

namespace {

// Matched to AdminCommand::name; `arguments` replaces the usage in the printed line and `purpose`
// is printed beneath it.
struct CommandHelp {
    const char* name;
    const char* arguments;
    const char* purpose;
};

// The arguments here show the --folder forms, while the usages in the command files use positional
// PROGRAM_FOLDER words; main accepts both.
constexpr CommandHelp kHelp[] = {
    {"new-database", "路径 | --server --folder 程序文件夹",
     "在“路径”新建一个交付状态的数据库，密钥按同一文件夹的设置；不覆盖已有文件。"
     "--server：在程序文件夹设置的数据库服务器上的空数据库中建立本程序的表和交付的操作员"},
    {"copy-database", "源程序文件夹 目标程序文件夹",
     "把源程序文件夹设置的数据库（文件或服务器）的全部表复制到目标设置的空数据库，"
     "在一个事务中完成，保留编号，并按行数和校验和核对；目标已有数据时拒绝"},
    {"capitals", "金额", "金额的中文大写"},
    {"pinyin", "文字", "文字的拼音首字母"},
    {"qr-pbm",
     "[--version N] [--level L|M|Q|H] [--mode -1..3] [--mask -1..7] [--usejis] [--pxmag N] "
     "[--count N] [--connect|--plus] [--no-escape] 文字",
     "文字的二维码，以 PBM 文本输出"},
    {"glossary", "", "表、列和设置的简称说明"},
    {"backup", "--folder 程序文件夹 备份文件夹",
     "备份数据库并核对备份，与“数据备份”窗口相同；数据库在服务器上时用 pg_dump 备份，"
     "还原到临时数据库核对行数"},
    {"restore", "--folder 程序文件夹 备份文件",
     "用备份恢复数据库，恢复前的数据库另存在旁边；数据库在服务器上时用 pg_restore 恢复，"
     "有其他座席连接时拒绝"},
    {"render-pdf", "--folder 程序文件夹 输出.pdf [--offset-x 毫米 --offset-y 毫米]",
     "把最近一次“打印预览”的票据按报表模板输出为 PDF"},
    {"print", "--folder 程序文件夹 打印机", "把同一张票据按打印机的偏移打印到 CUPS 打印机"},
    {"test-sheet", "输出.pdf [--folder 程序文件夹]",
     "打印机校准页，用程序文件夹中报表模板的纸张（不给时用 A4）"},
    {"seed-invoices", "--folder 程序文件夹 张数 [--seed 种子] [--order typed|random]",
     "写入虚构的票据（用于测试性能）；typed：日期随录入顺序递增，random：日期随机分布（默认）"},
    {"query", "--folder 程序文件夹 [--code 代码] [--from 日期] [--to 日期] [--payer 付款单位]",
     "按条件查询票据，输出张数和总金额"},
    {"export-xls", "--folder 程序文件夹 输出.xls [与 query 相同的条件]",
     "把查询结果导出为 Excel 文件，与“单据查询”的导出相同"},
    {"rolls", "--folder 程序文件夹 [--from 日期] [--to 日期] [--code 发票代码]",
     "发票使用情况：每卷发票的领用份数、期前已用、开具、打印作废、作废、未用份数、缺号"
     "和格式不对的号码，与“发票使用情况”窗口相同"},
    {"deleted", "--folder 程序文件夹",
     "列出删除的发票（删除编号、原单据、删除人和时间、是否已恢复）"},
    {"undelete", "--folder 程序文件夹 删除编号",
     "恢复一张删除的发票（删除编号见 deleted）；号码已被别的发票或作废占用时不恢复"},
};

// Linear search by exact name; a command without an entry gets nullptr, and callers then fall back
// to its usage and print no purpose.
const CommandHelp* helpOf(const AdminCommand& command) {
    for (const CommandHelp& help : kHelp)
        if (std::strcmp(help.name, command.name) == 0)
            return &help;
    return nullptr;
}

// With empty arguments, as glossary's are, the line is just "piaoju-admin glossary" with no
// trailing space.
QString line(const AdminCommand& command) {
    const CommandHelp* help = helpOf(command);
    QString text = QStringLiteral("piaoju-admin %1").arg(QLatin1String(command.name));
    const char* arguments = help ? help->arguments : command.usage;
    if (*arguments)
        text += QLatin1Char(' ') + QString::fromUtf8(arguments);
    return text;
}

// Printed once after the full list, and with one command's help only when its usage names
// PROGRAM_FOLDER.
constexpr auto kFolderNote =
    "程序文件夹：用 --folder 指定；也可以照旧省去 --folder，只写文件夹。安装的程序的数据\n"
    "文件夹是 ~/.local/share/piaoju。\n";

constexpr auto kExitNote = "退出状态：0 成功；1 失败（原因写在标准错误上）；2 用法有误。\n";

} // namespace

// Goes to `out`, while the usage answers below go to `err`.
void printHelp(std::span<const AdminCommand> commands, QTextStream& out) {
    out << "用法：piaoju-admin 命令 [参数...]\n"
           "      piaoju-admin 命令 --help\n"
           "机打票据管理系统的管理命令，与程序使用同一套代码。\n\n"
           "命令：\n";
    for (const AdminCommand& command : commands) {
        const CommandHelp* help = helpOf(command);
        // A command without a help entry still gets its line, from its usage.
        out << "  " << line(command) << '\n';
        if (help)
            out << "      " << QString::fromUtf8(help->purpose) << '\n';
    }
    out << '\n' << QString::fromUtf8(kFolderNote) << QString::fromUtf8(kExitNote);
}

void printCommandHelp(const AdminCommand& command, QTextStream& out) {
    out << "用法：" << line(command) << '\n';
    if (const CommandHelp* help = helpOf(command))
        out << QString::fromUtf8(help->purpose) << '\n';
    // Tested on the usage, not on the help arguments: "OUT.pdf [PROGRAM_FOLDER]" contains the
    // word, while "TEXT" does not.
    if (QLatin1String(command.usage).contains(QLatin1String("PROGRAM_FOLDER")))
        out << '\n' << QString::fromUtf8(kFolderNote);
    out << '\n' << QString::fromUtf8(kExitNote);
}

void printUsage(std::span<const AdminCommand> commands, QTextStream& err) {
    err << "用法：piaoju-admin 命令 [参数...]\n"
           "piaoju-admin --help 说明每个命令。\n\n"
           "命令：\n";
    for (const AdminCommand& command : commands)
        err << "  " << line(command).mid(13) << '\n';
}

// The short answer after a usage error: the one usage line and a pointer to the command's --help.
void printCommandUsage(const AdminCommand& command, QTextStream& err) {
    err << "用法：" << line(command) << '\n'
        << "piaoju-admin " << command.name << " --help 说明这个命令。\n";
}

/*
 * Turns the program's arguments into Options: the program's name and Qt's own options go to
 * qtArguments, always written with one dash and the value as a separate argument. --data-dir is
 * kept for the program itself, --help and --version end the reading at once, and any other
 * argument refuses the whole line. usage() and version() give the texts those actions print.
 */
#include "command_line.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace command_line {

namespace {

// Options that QGuiApplication and QApplication read themselves, with one
// dash or two: those that take a value (in the next argument or after '='),
// and flags.
bool isQtOptionWithValue(QStringView name)
{
    // Matched against the option name once its dashes are taken off, so "-style" and "--style"
    // both find "style".
    static const QStringList names = u"platform platformpluginpath platformtheme plugin qwindowgeometry qwindowicon "
                                     u"qwindowtitle session display geometry name title visual style stylesheet"_s
                                         .split(u' ');
    return names.contains(name);
}

bool isQtFlag(QStringView name)
{
    static const QStringList names = u"reverse widgetcount nograb dograb sync"_s.split(u' ');
    return names.contains(name);
}

Options refuse(const QString& error)
{
    Options options;
    options.action = Action::Refuse;
    options.error = error;
    return options;
}

}  // namespace

Options parse(const QStringList& arguments)
{
    Options options;
    // An empty argument list still gives Qt the program name "qinghe".
    options.qtArguments << arguments.value(0, u"qinghe"_s);
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Only the first '=' splits, so "--data-dir=a=b" names the folder "a=b".
        const qsizetype equals = argument.indexOf(u'=');
        const QString name = equals < 0 ? argument : argument.left(equals);
        const bool hasValue = equals >= 0;
        // The value of an option: after '=' or in the next argument.
        auto takeValue = [&]() -> std::optional<QString> {
            if (hasValue) {
                return argument.mid(equals + 1);
            }
            if (i + 1 < arguments.size()) {
                // Advancing i here keeps the value from being read as an option of its own. The
                // next argument is taken even when it starts with a dash.
                return arguments[++i];
            }
            return std::nullopt;
        };

        if (name == u"-h"_s || name == u"--help"_s || name == u"--version"_s) {
            if (hasValue) {
                return refuse(u"选项 %1 不带值。"_s.arg(name));
            }
            options.action = name == u"--version"_s ? Action::Version : Action::Help;
            return options;
        }
        if (name == u"--data-dir"_s) {
            const std::optional<QString> dir = takeValue();
            // Both "--data-dir=" and a --data-dir at the end of the line are refused.
            if (!dir || dir->isEmpty()) {
                return refuse(u"选项 --data-dir 后面要写数据文件夹。"_s);
            }
            options.dataDir = *dir;
            continue;
        }
        // Qt's own options, with one dash or two.
        QStringView bare = QStringView(name);
        // "--" is checked first because every "--" name also starts with '-'.
        if (bare.startsWith(u"--"_s)) {
            bare = bare.mid(2);
        } else if (bare.startsWith(u'-')) {
            bare = bare.mid(1);
        } else {
            return refuse(u"不认识的参数“%1”：本程序不打开文件。"_s.arg(argument));
        }
        // A flag given a value, such as "-sync=1", falls through to the refusal below.
        if (isQtFlag(bare) && !hasValue) {
            options.qtArguments << u"-"_s + bare.toString();
            continue;
        }
        if (isQtOptionWithValue(bare)) {
            const std::optional<QString> value = takeValue();
            if (!value) {
                return refuse(u"选项 %1 后面要写一个值。"_s.arg(name));
            }
            // "--style=Fusion" becomes "-style", "Fusion". An empty value after '=' is passed on.
            options.qtArguments << u"-"_s + bare.toString() << *value;
            continue;
        }
        return refuse(u"不认识的选项“%1”。"_s.arg(argument));
    }
    // Reached only when every argument was understood, so action is still Run.
    return options;
}

QString usage()
{
    return u"用法：qinghe [选项]\n"
           u"青禾文库：小型学校图书馆的借书还书、图书目录和借阅人员管理。\n"
           u"\n"
           u"选项：\n"
           u"  -h, --help          显示本说明后结束\n"
           u"      --version       显示版本后结束\n"
           u"      --data-dir DIR  把数据放在文件夹 DIR（优先于环境变量 QINGHE_DATA_DIR）\n"
           u"\n"
           u"数据文件夹存放加密数据库“青禾文库.db”、设置文件“青禾文库.ini”、导入表格和导出工作簿。\n"
           u"安装的程序默认用 ~/.local/share/qinghe（或 $XDG_DATA_HOME/qinghe）。\n"
           u"也接受 Qt 的标准选项，如 -platform、-style。\n"_s;
}

QString version()
{
    return u"qinghe " QINGHE_VERSION u"\n"_s;
}

}  // namespace command_line

#include "workbooks/export_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>
#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace Qt::StringLiterals;
using sheets::Error;
using sheets::Ok;
using sheets::Result;
using sheets::Status;
using sheets::Workbook;

namespace workbooks {

namespace {

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The system's reasons for a failed file call come in the system's words
// (mostly English); the common ones are said in Chinese. Anything else is
// passed on as the system gave it.
std::optional<QString> chineseReason(const QString& reason)
{
    static const std::pair<int, const char16_t*> known[] = {
        {ENOSPC, u"磁盘空间不足"},
#ifdef EDQUOT
        {EDQUOT, u"超出了磁盘配额"},
#endif
        {EROFS, u"所在的磁盘只能读、不能写"},
        {EACCES, u"没有访问它的权限"},
        {EPERM, u"没有访问它的权限"},
        {EFBIG, u"文件超过了系统允许的大小"},
        {EIO, u"磁盘读写出错"},
        {ENOENT, u"文件夹不存在"},
    };
    for (const auto& [code, chinese] : known) {
        const QString system = QString::fromLocal8Bit(std::strerror(code));
        if (!system.isEmpty() && reason.contains(system, Qt::CaseInsensitive))
            return QString::fromUtf16(chinese);
    }
    return std::nullopt;
}

QString inChinese(const QString& reason)
{
    return chineseReason(reason).value_or(reason);
}

// Why the workbook cannot be written, found before any work is done; nothing
// when nothing stands in the way that can be seen beforehand.
std::optional<QString> obstacle(const QString& folder, const QString& path)
{
    const QFileInfo dir(folder);
    if (!dir.isDir())
        return u"文件夹“%1”不存在"_s.arg(shown(folder));
    const QFileInfo file(path);
    if (file.isDir())
        return u"那里是一个同名的文件夹，不是工作簿"_s;
    if (!dir.isWritable())
        return u"文件夹“%1”不允许写入"_s.arg(shown(folder));
    if (file.exists() && !file.isWritable())
        return u"工作簿是只读文件"_s;
    return std::nullopt;
}

Result<Workbook> openWorkbook(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Error {u"无法读取导出工作簿“%1”：%2"_s.arg(shown(path), inChinese(f.errorString()))};
    auto book = Workbook::openDevice(f);
    if (!book)
        return Error {u"无法读取导出工作簿“%1”：%2"_s.arg(shown(path), book.error().message)};
    return book;
}

// The message of a failed save. The save went through a temporary file, so
// the old workbook is whole. The system's own words for a full disk do not
// always reach this far, so the free space is compared with what the
// workbook needs.
QString saveFailure(const Workbook& book, const QString& folder, const QString& path, const QString& why)
{
    std::optional<QString> reason = obstacle(folder, path);
    if (!reason) {
        const QStorageInfo volume(folder);
        const auto bytes = book.toBytes();
        if (volume.isValid() && bytes && volume.bytesAvailable() < bytes.value().size())
            reason = u"磁盘空间不足（需要%1 KB，只剩%2 KB）"_s.arg((bytes.value().size() + 1023) / 1024)
                         .arg(volume.bytesAvailable() / 1024);
    }
    if (!reason)
        reason = chineseReason(why);
    QString text;
    if (reason)
        text = u"无法保存导出工作簿“%1”：%2"_s.arg(shown(path), *reason);
    else if (why.contains(path) || why.contains(shown(path)))
        text = why;
    else
        text = u"无法保存导出工作簿“%1”：%2"_s.arg(shown(path), why);
    return text + u"。原来的工作簿没有改动。"_s;
}

ExportOutcome failed(const QString& path, const QString& message)
{
    return {ExportOutcome::Failed, message, path, 0};
}

}  // namespace

QString exportWorkbookPath(const QString& folder)
{
    return QDir(folder).filePath(kExportWorkbookName);
}

QDateTime machineStartTime()
{
#if defined(Q_OS_LINUX)
    QFile stat(u"/proc/stat"_s);
    if (stat.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : stat.readAll().split('\n')) {
            if (line.startsWith("btime ")) {
                bool ok = false;
                const qint64 seconds = line.mid(6).trimmed().toLongLong(&ok);
                if (ok)
                    return QDateTime::fromSecsSinceEpoch(seconds);
            }
        }
    }
    return {};
#elif defined(Q_OS_WIN)
    return QDateTime::currentDateTime().addMSecs(-qint64(GetTickCount64()));
#else
    return {};
#endif
}

std::optional<QString> exportWorkbookLock(const QString& folder, const QDateTime& machineStart)
{
    const QDir dir(folder);
    // LibreOffice's lock file, then Excel's owner file.
    for (const QString& name : {u".~lock."_s + kExportWorkbookName + u'#', u"~$"_s + kExportWorkbookName}) {
        const QFileInfo lock(dir.filePath(name));
        if (!lock.exists())
            continue;
        if (machineStart.isValid() && lock.lastModified() < machineStart)
            continue;  // left behind by a program that ended with the machine
        return lock.filePath();
    }
    return std::nullopt;
}

Status ensureExportWorkbook(const QString& folder)
{
    const QString path = exportWorkbookPath(folder);
    if (QFileInfo::exists(path))
        return Ok {};
    auto bytes = Workbook::createEmpty().toBytes();
    if (!bytes)
        return Error {u"无法建立导出工作簿“%1”：%2"_s.arg(shown(path), bytes.error().message)};
    QFile f(path);
    // NewOnly: a workbook that appears meanwhile is not overwritten.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return Error {u"无法建立导出工作簿“%1”：%2"_s.arg(shown(path), inChinese(f.errorString()))};
    if (f.write(bytes.value()) != bytes.value().size() || !f.flush()) {
        const QString reason = inChinese(f.errorString());
        f.close();
        f.remove();  // no half-written workbook stays behind
        return Error {u"无法建立导出工作簿“%1”：%2"_s.arg(shown(path), reason)};
    }
    return Ok {};
}

ExportOutcome runExport(const ExportDescription& d, const RecordSource& records, const QString& folder,
                        const std::function<void()>& started)
{
    const QString path = exportWorkbookPath(folder);
    if (exportWorkbookLock(folder)) {
        return {ExportOutcome::HeldOpen,
                u"导出工作簿“%1”正在电子表格程序中打开，请先关闭它，再导出！"_s.arg(shown(path)), path, 0};
    }
    ExportRecord first;
    if (!records(first))
        return {ExportOutcome::Empty, kNoResultMessage, path, 0};
    if (started)
        started();

    if (const auto why = obstacle(folder, path))
        return failed(path, u"无法写入导出工作簿“%1”：%2"_s.arg(shown(path), *why));
    if (Status made = ensureExportWorkbook(folder); !made)
        return failed(path, made.error().message);
    auto book = openWorkbook(path);
    if (!book)
        return failed(path, book.error().message);

    // The record read above comes first.
    bool firstGiven = false;
    const RecordSource all = [&](ExportRecord& record) {
        if (!firstGiven) {
            firstGiven = true;
            record = std::move(first);
            return true;
        }
        return records(record);
    };
    const FillResult filled = fillSheet(book.value().activeSheet(), d, all);
    switch (filled.kind) {
    case FillResult::Filled: break;
    case FillResult::Empty:  // not reached: the first record was there
        return {ExportOutcome::Empty, kNoResultMessage, path, 0};
    case FillResult::TooManyRows: return {ExportOutcome::Refused, filled.message, path, 0};
    case FillResult::Failed: return failed(path, u"无法导出到工作簿“%1”：%2"_s.arg(shown(path), filled.message));
    }

    if (Status saved = book.value().save(path); !saved)
        return failed(path, saveFailure(book.value(), folder, path, saved.error().message));
    return {ExportOutcome::Written, d.endMessage, path, filled.rows};
}

}  // namespace workbooks

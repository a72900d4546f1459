#include "sheets/xlsx_zip.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

#include <zip.h>

#include "sheets/workbook_read.h"

using namespace Qt::StringLiterals;

namespace sheets::detail {

namespace {

constexpr qint64 kMiB = qint64(1) << 20;

// The largest number of entries that an end record of the container
// declares. libzip looks for the end record from the end of the file, as
// this does, and may settle on any record it finds there; every one is
// looked at, so that none of them names more entries than the cap. Nothing
// when there is none: libzip then says what is wrong.
std::optional<quint64> declaredEntries(QByteArrayView b)
{
    constexpr qsizetype kEndSize = 22;  // without its comment, of up to 65,535 bytes
    if (b.size() < kEndSize)
        return std::nullopt;
    const uchar* p = reinterpret_cast<const uchar*>(b.data());
    std::optional<quint64> most;
    const qsizetype lowest = std::max<qsizetype>(0, b.size() - kEndSize - 0xFFFF);
    for (qsizetype at = b.size() - kEndSize; at >= lowest; --at) {
        if (p[at] != 'P' || std::memcmp(p + at, "PK\x05\x06", 4) != 0)
            continue;
        quint64 n = qFromLittleEndian<quint16>(p + at + 10);
        // A ZIP64 file keeps its counts in a record of its own, which a
        // locator of 20 bytes right before the end record points to.
        if (at >= 20 && std::memcmp(p + at - 20, "PK\x06\x07", 4) == 0) {
            const quint64 record = qFromLittleEndian<quint64>(p + at - 20 + 8);
            if (record <= quint64(b.size()) && quint64(b.size()) - record >= 56
                && std::memcmp(p + record, "PK\x06\x06", 4) == 0)
                n = std::max(n, qFromLittleEndian<quint64>(p + record + 32));
        }
        most = std::max(most.value_or(0), n);
    }
    return most;
}

Error tooManyEntries(quint64 entries, qint64 cap)
{
    return Error {u"文件中的条目过多（%1个，最多可读%2个），不是可以读取的工作簿"_s.arg(entries).arg(cap)};
}

Error tooLarge(const QString& part, qint64 capBytes)
{
    return Error {u"文件解压后过大（“%1”超过%2 MB），不是可以读取的工作簿"_s.arg(part).arg(capBytes / kMiB)};
}

Error sizeLies(const QString& part)
{
    return damaged(u"“%1”解压后的大小与文件中记录的不符"_s.arg(part));
}

// libzip's error for the archive or one part, in words for the user.
Error zipError(int code, const QString& part = {})
{
    const QString where = part.isEmpty() ? QString() : u"“%1”"_s.arg(part);
    switch (code) {
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return encryptedWorkbook();
    case ZIP_ER_MEMORY: return Error {u"内存不足，无法读取文件"_s};
    case ZIP_ER_CRC: return damaged(u"%1数据校验失败"_s.arg(where));
    case ZIP_ER_COMPNOTSUPP: return damaged(u"%1使用了不支持的压缩方式"_s.arg(where));
    case ZIP_ER_MULTIDISK: return damaged(u"ZIP文件分成了多卷"_s);
    case ZIP_ER_INCONS: return damaged(u"ZIP文件%1的结构前后不一致"_s.arg(where));
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA: return damaged(u"%1的压缩数据无效"_s.arg(where));
    case ZIP_ER_EOF:
    case ZIP_ER_READ: return damaged(u"ZIP文件%1不完整"_s.arg(where));
    default: return damaged(u"不是有效的ZIP文件"_s);
    }
}

}  // namespace

Error encryptedWorkbook()
{
    return Error {u"文件设有打开密码（已加密），无法读取；请在电子表格程序中取消密码并保存后再试"_s};
}

Result<std::unique_ptr<ZipArchive>> ZipArchive::open(QByteArrayView bytes, const ZipCaps& caps)
{
    if (const auto entries = declaredEntries(bytes); entries && *entries > quint64(caps.entries))
        return tooManyEntries(*entries, caps.entries);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source) {
        const int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        return zipError(code);
    }
    // Checking that every entry's local header agrees with the directory
    // finds a damaged file here rather than in the middle of a part.
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!zip) {
        zip_source_free(source);
        const int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        return zipError(code);
    }
    zip_error_fini(&error);
    const zip_int64_t entries = zip_get_num_entries(zip, 0);
    if (entries > caps.entries) {
        zip_discard(zip);
        return tooManyEntries(quint64(entries), caps.entries);
    }
    return std::unique_ptr<ZipArchive>(new ZipArchive(zip, caps));
}

ZipArchive::~ZipArchive()
{
    zip_discard(zip_);  // read only: nothing to write back
}

std::optional<qint64> ZipArchive::locate(const QString& name) const
{
    const QByteArray utf8 = name.toUtf8();
    const zip_int64_t index = zip_name_locate(zip_, utf8.constData(), ZIP_FL_NOCASE);
    if (index < 0)
        return std::nullopt;
    return qint64(index);
}

bool ZipArchive::contains(const QString& name) const
{
    return locate(name).has_value();
}

Result<std::unique_ptr<ZipEntry>> ZipArchive::openEntry(const QString& name)
{
    const auto index = locate(name);
    if (!index)
        return damaged(u"缺少“%1”"_s.arg(name));
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip_, zip_uint64_t(*index), 0, &st) != 0)
        return zipError(zip_error_code_zip(zip_get_error(zip_)), name);
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        return encryptedWorkbook();
    if (!(st.valid & ZIP_STAT_SIZE))
        return damaged(u"“%1”的大小未知"_s.arg(name));
    // The declared size decides before anything is inflated; reading holds
    // the part to it (see ZipEntry::readData).
    if (st.size > quint64(caps_.entryBytes))
        return tooLarge(name, caps_.entryBytes);
    if (bytesHandedOut_ + qint64(st.size) > caps_.totalBytes)
        return tooLarge(name, caps_.totalBytes);
    zip_file_t* file = zip_fopen_index(zip_, zip_uint64_t(*index), 0);
    if (!file)
        return zipError(zip_error_code_zip(zip_get_error(zip_)), name);
    bytesHandedOut_ += qint64(st.size);
    auto entry = std::make_unique<ZipEntry>(file, name, qint64(st.size));
    entry->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return entry;
}

ZipEntry::ZipEntry(zip_file_t* file, const QString& name, qint64 declaredSize)
    : file_(file), name_(name), declared_(declaredSize)
{
}

ZipEntry::~ZipEntry()
{
    zip_fclose(file_);
}

qint64 ZipEntry::fail(const Error& e)
{
    failed_ = true;
    error_ = e;
    setErrorString(e.message);
    return -1;
}

qint64 ZipEntry::readData(char* data, qint64 maxSize)
{
    if (failed_)
        return -1;
    if (ended_ || maxSize <= 0)
        return 0;
    // Never more than one byte past the declared size: a part that inflates
    // to more is found out there, however much more it would give.
    const qint64 want = std::min(maxSize, declared_ - read_ + 1);
    const zip_int64_t n = zip_fread(file_, data, zip_uint64_t(want));
    if (n < 0) {
        const int code = zip_error_code_zip(zip_file_get_error(file_));
        return fail(code == ZIP_ER_INCONS ? sizeLies(name_) : zipError(code, name_));
    }
    read_ += n;
    if (read_ > declared_)
        return fail(sizeLies(name_));
    if (n == 0) {
        ended_ = true;
        if (read_ != declared_)
            return fail(sizeLies(name_));
    }
    return n;
}

}  // namespace sheets::detail

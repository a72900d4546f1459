#include "sheets/workbook.h"

#include <QBuffer>
#include <QFile>
#include <QIODevice>
#include <QSaveFile>

#include <array>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

#include "sheets/cfb_format.h"
#include "sheets/file_kind.h"
#include "sheets/numbers.h"
#include "sheets/workbook_data.h"
#include "sheets/workbook_read.h"
#include "sheets/workbook_write.h"
#include "sheets/xlsx_read.h"

using namespace Qt::StringLiterals;

namespace sheets {

namespace {

// A larger file is no school library's workbook; refusing it keeps memory bounded.
constexpr qint64 kMaxFileSize = qint64(1) << 30;

Error tooLarge()
{
    return Error {u"文件过大，不是可以读取的.xls工作簿"_s};
}

// Reads the file at `path` whole, through a mapping where the system
// offers one, and hands its bytes to `open`.
template <typename Open>
Result<Workbook> withFileBytes(const QString& path, Open open)
{
    QFile f(path);
    if (!f.exists())
        return Error {u"找不到文件“%1”"_s.arg(path)};
    if (!f.open(QIODevice::ReadOnly))
        return Error {u"无法打开文件“%1”：%2"_s.arg(path, f.errorString())};
    if (f.size() > kMaxFileSize)
        return tooLarge();
    // What the reader keeps is copied out of the mapping, so the file is
    // not held in memory a second time.
    if (uchar* mapped = f.size() > 0 ? f.map(0, f.size()) : nullptr) {
        auto book = open(QByteArrayView(reinterpret_cast<const char*>(mapped), f.size()));
        f.unmap(mapped);
        return book;
    }
    const QByteArray bytes = f.readAll();
    return open(bytes);
}

template <typename Open>
Result<Workbook> withDeviceBytes(QIODevice& device, Open open)
{
    if (device.size() > kMaxFileSize)
        return tooLarge();
    const QByteArray bytes = device.readAll();
    return open(bytes);
}

}  // namespace

Workbook::Workbook() : d_(std::make_unique<detail::WorkbookData>()) { }
Workbook::Workbook(std::unique_ptr<detail::XlsxBook> book) : xlsx_(std::move(book)) { }
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;
Workbook::~Workbook() = default;

Result<Workbook> Workbook::fromWorkbookStream(QByteArrayView stream)
{
    return fromStream(stream.toByteArray());
}

Result<Workbook> Workbook::fromStream(const QByteArray& stream)
{
    auto data = detail::readWorkbookStream(stream);
    if (!data)
        return data.error();
    Workbook book;
    book.d_ = std::move(data.value());
    return book;
}

Result<Workbook> Workbook::open(QByteArrayView bytes)
{
    return openXls(bytes, false);
}

Result<Workbook> Workbook::openXls(QByteArrayView bytes, bool eitherFormat)
{
    // Bytes that are no compound file are told apart by the container's reader.
    auto container = CompoundFile::read(bytes);
    if (!container)
        return container.error();
    const QByteArray* stream = filekind::workbookStream(container.value());
    if (!stream) {
        // A workbook of the newer format protected by a password is a
        // compound file of its own kind.
        if (filekind::encryptedPackage(container.value()))
            return eitherFormat ? detail::encryptedWorkbook() : filekind::encrypted();
        return filekind::notAWorkbook();
    }
    auto book = fromStream(*stream);
    if (!book)
        return book.error();
    // The workbook is written anew on saving; the rest is kept. A "Book"
    // stream goes: it is either the workbook just read or an Excel 5.0/95
    // copy beside it (a file saved as "97 and 5.0/95"), which would show a
    // reader that prefers it the workbook as it was before. The workbook
    // keeps its place and is spelt "Workbook", as Excel spells it: some
    // readers look for those letters and no others.
    CompoundFile& cf = container.value();
    cf.removeStream(u"Book"_s);
    cf.setStream(u"Workbook"_s, {});
    CompoundFile::child(cf.root(), u"Workbook")->name = u"Workbook"_s;
    book.value().d_->container = std::move(container.value());
    return book;
}

Result<Workbook> Workbook::openDevice(QIODevice& device)
{
    return withDeviceBytes(device, [](QByteArrayView b) { return open(b); });
}

Result<Workbook> Workbook::openFile(const QString& path)
{
    return withFileBytes(path, [](QByteArrayView b) { return open(b); });
}

Result<Workbook> Workbook::read(QByteArrayView bytes)
{
    if (!detail::looksLikeZip(bytes))
        return openXls(bytes, true);
    auto book = detail::readXlsx(bytes);
    if (!book)
        return book.error();
    return Workbook(std::move(book.value()));
}

Result<Workbook> Workbook::readDevice(QIODevice& device)
{
    return withDeviceBytes(device, [](QByteArrayView b) { return read(b); });
}

Result<Workbook> Workbook::readFile(const QString& path)
{
    return withFileBytes(path, [](QByteArrayView b) { return read(b); });
}

Workbook Workbook::createEmpty()
{
    auto book = fromStream(detail::newWorkbookStream(u"Sheet1"_s));
    Q_ASSERT(book.ok());
    book.value().d_->sheets[0].dirty = true;
    return std::move(book.value());
}

int Workbook::sheetCount() const
{
    return int(xlsx_ ? xlsx_->sheets.size() : d_->sheets.size());
}

Sheet Workbook::sheet(int index) const
{
    Q_ASSERT(index >= 0 && index < sheetCount());
    if (xlsx_)
        return Sheet(xlsx_.get(), &xlsx_->sheets[size_t(index)]);
    return Sheet(d_.get(), &d_->sheets[size_t(index)]);
}

int Workbook::activeSheetIndex() const
{
    return xlsx_ ? xlsx_->activeSheet : d_->activeSheet;
}

Sheet Workbook::activeSheet() const
{
    return sheet(activeSheetIndex());
}

bool Workbook::uses1904DateSystem() const
{
    return xlsx_ ? xlsx_->date1904 : d_->date1904;
}

bool Workbook::isReadOnly() const
{
    return xlsx_ != nullptr;
}

Result<QByteArray> Workbook::workbookStream() const
{
    if (xlsx_)
        return detail::xlsxReadOnly();
    return detail::writeWorkbookStream(*d_);
}

Result<QByteArray> Workbook::toBytes() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (Status st = write(buffer); !st)
        return st.error();
    return bytes;
}

namespace {

// How many bytes of a large workbook are written before the system is asked
// to start putting them on disk.
constexpr qint64 kWritebackBytes = 1 << 20;

// Asks the system to start writing to disk what was written to a file so
// far, without waiting for it: a save ends by waiting until the whole file
// is on disk, and finds most of a large file there already instead of
// starting on all of it then.
void startWriteback(QFileDevice* file)
{
#ifdef Q_OS_LINUX
    if (file && file->handle() >= 0 && file->flush())
        ::sync_file_range(file->handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(file);
#endif
}

}  // namespace

Status Workbook::write(QIODevice& device) const
{
    if (xlsx_)
        return detail::xlsxReadOnly();
    // The Workbook stream goes to the device as it is made, after a first
    // pass that measures it: a large workbook is never held whole in memory.
    detail::StreamWriter stream(*d_);
    if (stream.error())
        return *stream.error();
    // Readers expect the Workbook stream outside the mini stream: a stream
    // shorter than its cutoff is padded after its last EOF, where readers stop.
    const qint64 size = std::max<qint64>(stream.size(), cfb::kMiniStreamCutoff);
    // The stream goes to the file through the container's writer, which
    // stands between: the file itself is the device given.
    QFileDevice* file = qobject_cast<QFileDevice*>(&device);
    auto writeStream = [&](QIODevice& out) -> Status {
        qint64 unsynced = 0;
        biff::RecordWriter w([&out, &unsynced, file](QByteArrayView b) {
            if (out.write(b.data(), b.size()) != b.size())
                return false;
            if ((unsynced += b.size()) >= kWritebackBytes) {
                startWriteback(file);
                unsynced = 0;
            }
            return true;
        });
        if (Status st = stream.write(w); !st)
            return st;
        const QByteArray padding(size - stream.size(), '\0');
        if (!w.ok() || out.write(padding) != padding.size())
            return Error {u"写入文件失败：%1"_s.arg(out.errorString())};
        return Ok {};
    };
    return d_->container.write(device, u"Workbook"_s, CompoundFile::StreamSource {size, writeStream});
}

Status Workbook::save(const QString& path) const
{
    if (xlsx_)
        return detail::xlsxReadOnly();
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return Error {u"无法保存文件“%1”：%2"_s.arg(path, f.errorString())};
    if (Status st = write(f); !st) {
        f.cancelWriting();
        return Error {u"无法保存文件“%1”：%2"_s.arg(path, st.error().message)};
    }
    if (!f.commit())
        return Error {u"无法保存文件“%1”（文件可能正被其他程序打开）：%2"_s.arg(path, f.errorString())};
    return Ok {};
}

// --- Cell and names ---------------------------------------------------------

QString Cell::text() const
{
    switch (type) {
    case CellType::Empty: return {};
    case CellType::Text: return string;
    case CellType::Number: return isDate() ? dateTimeText(number, date1904) : generalNumberText(number);
    case CellType::Bool: return boolean ? u"TRUE"_s : u"FALSE"_s;
    case CellType::Error:
        switch (errorCode) {
        case 0x00: return u"#NULL!"_s;
        case 0x07: return u"#DIV/0!"_s;
        case 0x0F: return u"#VALUE!"_s;
        case 0x17: return u"#REF!"_s;
        case 0x1D: return u"#NAME?"_s;
        case 0x24: return u"#NUM!"_s;
        case 0x2A: return u"#N/A"_s;
        default: return u"#ERROR!"_s;
        }
    }
    return {};
}

bool Cell::isDate() const
{
    if (type != CellType::Number)
        return false;
    // A sheet has few number formats, and text() asks this of every number
    // cell: the verdicts on the last few formats are kept, each checked
    // against the cell's id and format string.
    struct Verdict {
        int id = -1;
        QString format;
        bool date = false;
    };
    thread_local std::array<Verdict, 4> recent;
    thread_local size_t next = 0;
    for (const Verdict& v : recent) {
        if (v.id == numberFormatId && v.format == numberFormat)
            return v.date;
    }
    Verdict& v = recent[next];
    next = (next + 1) % recent.size();
    v = Verdict {numberFormatId, numberFormat, isDateFormat(numberFormatId, numberFormat)};
    return v.date;
}

std::optional<QDate> Cell::date() const
{
    if (!isDate())
        return std::nullopt;
    return serialToDate(number, date1904);
}

QString columnName(int column)
{
    QString s;
    for (int c = column; c > 0; c = (c - 1) / 26)
        s.prepend(QChar(u'A' + (c - 1) % 26));
    return s;
}

QString cellName(int row, int column)
{
    return columnName(column) + QString::number(row);
}

std::optional<std::pair<int, int>> parseCellName(QStringView name)
{
    qsizetype i = 0;
    int col = 0;
    while (i < name.size() && i < 3 && name[i].isLetter() && name[i].unicode() < 0x80) {
        col = col * 26 + (name[i].toUpper().unicode() - u'A' + 1);
        ++i;
    }
    if (i == 0 || i == name.size() || col > kMaxColumns)
        return std::nullopt;
    int row = 0;
    for (; i < name.size(); ++i) {
        if (name[i] < u'0' || name[i] > u'9' || row > kMaxRows)
            return std::nullopt;
        row = row * 10 + (name[i].unicode() - u'0');
    }
    if (row < 1 || row > kMaxRows)
        return std::nullopt;
    return std::pair {row, col};
}

}  // namespace sheets

#include "sheets/xlsx_read.h"

#include <QDateTime>
#include <QDir>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <numeric>

#include "sheets/numbers.h"
#include "sheets/workbook.h"
#include "sheets/workbook_read.h"

using namespace Qt::StringLiterals;

namespace sheets::detail {

namespace {

// The namespaces and relationship types a workbook is written with.
constexpr QStringView kMainNs = u"http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr QStringView kStrictMainNs = u"http://purl.oclc.org/ooxml/spreadsheetml/main";
constexpr QStringView kRelationshipsNs = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr QStringView kStrictRelationshipsNs = u"http://purl.oclc.org/ooxml/officeDocument/relationships";
constexpr QStringView kPackageRelationshipsNs = u"http://schemas.openxmlformats.org/package/2006/relationships";

Error notAWorkbook()
{
    return Error {u"文件是ZIP压缩文件，但不是Excel工作簿（.xlsx），无法读取"_s};
}

Error openDocument()
{
    return Error {u"文件是OpenDocument电子表格（.ods），无法读取；请在电子表格程序中另存为“Excel工作簿（.xlsx）”后再试"_s};
}

Error strictWorkbook()
{
    return Error {u"文件是“Strict Open XML”格式的工作簿，无法读取；"
                  u"请在电子表格程序中另存为“Excel工作簿（.xlsx）”后再试"_s};
}

// --- XML parts ---------------------------------------------------------------

// One part's XML, read as it is inflated. A document type declaration is
// refused where it starts: the workbook's parts never carry one, and its
// entities are what expansion attacks are made of. Only the five predefined
// entities and character references are left to the reader.
class Xml {
public:
    explicit Xml(ZipEntry& entry) : entry_(entry), x_(&entry) { }

    QXmlStreamReader::TokenType next()
    {
        const auto t = x_.readNext();
        if (t == QXmlStreamReader::DTD) [[unlikely]] {
            refusal_ = Error {
                u"文件中的“%1”含有DTD声明，不是电子表格程序保存的工作簿，无法读取"_s.arg(entry_.name())};
            x_.raiseError();
            return QXmlStreamReader::Invalid;
        }
        return t;
    }
    // Goes on while there is more to read and nothing went wrong.
    bool more() const { return !x_.atEnd(); }
    QStringView name() const { return x_.name(); }
    bool isMain() const { return x_.namespaceUri() == kMainNs; }
    // The element just started, in the main namespace and named `local`.
    bool is(QStringView local) const { return x_.name() == local && isMain(); }
    QXmlStreamAttributes attributes() const { return x_.attributes(); }
    QString part() const { return entry_.name(); }

    // From the start of an element to its end: the text it holds (of its
    // own, not of elements inside it), into `text`. Past the longest text a
    // cell holds, one character more is kept: enough to refuse it, and a
    // crafted part cannot make it take the memory it is long.
    bool readText(QString& text)
    {
        text.truncate(0);
        for (int depth = 1; more();) {
            switch (next()) {
            case QXmlStreamReader::Characters:
                if (depth == 1 && text.size() <= kMaxCellChars)
                    text.append(x_.text().first(std::min(x_.text().size(), kMaxCellChars + 1 - text.size())));
                break;
            case QXmlStreamReader::StartElement: ++depth; break;
            case QXmlStreamReader::EndElement:
                if (--depth == 0)
                    return true;
                break;
            default: break;
            }
        }
        return false;
    }
    void skipElement() { x_.skipCurrentElement(); }

    // Why reading ended early, or Ok once the part has been read to its
    // end: what is left after the document (nothing, in a sound part) is
    // read too, so that the part's size and checksum are checked.
    Status finish()
    {
        if (entry_.error())
            return *entry_.error();
        if (refusal_)
            return *refusal_;
        if (x_.hasError())
            return damaged(u"“%1”第%2行第%3列的XML无效"_s.arg(part()).arg(x_.lineNumber()).arg(x_.columnNumber()));
        char rest[4096];
        while (entry_.read(rest, sizeof rest) > 0) { }
        if (entry_.error())
            return *entry_.error();
        return Ok {};
    }
    // Stops reading with `e`, which finish() then returns.
    void refuse(const Error& e)
    {
        if (!refusal_)
            refusal_ = e;
        x_.raiseError();
    }

private:
    ZipEntry& entry_;
    QXmlStreamReader x_;
    std::optional<Error> refusal_;
};

// Reads the whole of part `name` with `read`, which is handed the XML at
// its start and reads up to its end or stops early with refuse().
template <typename Read>
Status readPart(ZipArchive& zip, const QString& name, Read&& read)
{
    auto entry = zip.openEntry(name);
    if (!entry)
        return entry.error();
    Xml xml(*entry.value());
    read(xml);
    return xml.finish();
}

bool xmlTrue(QStringView v)
{
    return v == u"1" || v == u"true";
}

// A non-negative integer attribute, or nothing.
std::optional<quint32> unsignedValue(QStringView v)
{
    v = v.trimmed();
    if (v.isEmpty() || v.size() > 10)
        return std::nullopt;
    quint64 n = 0;
    for (QChar c : v) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
    }
    if (n > 0xFFFFFFFFu)
        return std::nullopt;
    return quint32(n);
}

// A number as XML Schema writes a double (1, -2.5, 1E-3), or nothing.
std::optional<double> doubleValue(QStringView v)
{
    v = v.trimmed();
    if (!v.isEmpty() && v.front() == u'+')
        v = v.sliced(1);
    char ascii[64];
    if (v.isEmpty() || v.size() > qsizetype(sizeof ascii))
        return std::nullopt;
    for (qsizetype i = 0; i < v.size(); ++i) {
        const char16_t c = v[i].unicode();
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E'))
            return std::nullopt;  // also keeps out "inf" and "nan"
        ascii[i] = char(c);
    }
    double d = 0;
    const auto [end, ec] = std::from_chars(ascii, ascii + v.size(), d);
    if (ec != std::errc() || end != ascii + v.size() || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// Characters the file format cannot hold in XML are written as _xHHHH_
// (_x000D_ for a carriage return, _x005F_ for the underscore of such a
// pattern itself); the spreadsheet shows the characters.
void unescapeXstring(QString& s)
{
    if (!s.contains(u"_x"))
        return;
    auto hex = [](QChar c) -> int {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return u - u'0';
        if (u >= u'a' && u <= u'f')
            return u - u'a' + 10;
        if (u >= u'A' && u <= u'F')
            return u - u'A' + 10;
        return -1;
    };
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'_' && i + 6 < s.size() && s[i + 1] == u'x' && s[i + 6] == u'_') {
            int code = 0;
            bool ok = true;
            for (int k = 2; k < 6 && ok; ++k) {
                const int h = hex(s[i + k]);
                ok = h >= 0;
                code = code * 16 + h;
            }
            if (ok) {
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        out += s[i];
    }
    s = std::move(out);
}

// Reads a string item (a shared string's <si>, an inline string's <is>)
// from its start to its end into `text`: its own <t>, or the <t> of each of
// its runs, without the phonetic guide (<rPh>), which the cell does not show.
bool readStringItem(Xml& xml, QString& text, QString& piece)
{
    text.truncate(0);
    for (int depth = 1; xml.more();) {
        switch (xml.next()) {
        case QXmlStreamReader::StartElement:
            if (xml.is(u"t")) {
                if (!xml.readText(piece))
                    return false;
                if (text.size() <= kMaxCellChars)
                    text.append(QStringView(piece).first(std::min(piece.size(), kMaxCellChars + 1 - text.size())));
            } else if (xml.is(u"rPh") || xml.is(u"phoneticPr")) {
                xml.skipElement();
            } else {
                ++depth;
            }
            break;
        case QXmlStreamReader::EndElement:
            if (--depth == 0) {
                unescapeXstring(text);
                return true;
            }
            break;
        default: break;
        }
    }
    return false;
}

Error textTooLong(const QString& where)
{
    return damaged(u"%1的文本超过了每格%2个字符的上限"_s.arg(where).arg(kMaxCellChars));
}

// --- Relationships ------------------------------------------------------------

struct Relationship {
    QString type;
    QString target;  // the part's name, resolved
    bool external = false;
};

// The rels part that holds the relationships of part `source` ("" for the
// package's own).
QString relsPartOf(const QString& source)
{
    const qsizetype slash = source.lastIndexOf(u'/');
    return source.left(slash + 1) + u"_rels/"_s + source.mid(slash + 1) + u".rels"_s;
}

// A target as its relationship gives it, relative to the folder of the
// source part or from the package's root, made a part name ("xl/sheet.xml").
QString resolveTarget(const QString& source, const QString& target)
{
    const QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
    QString path = decoded.startsWith(u'/') ? decoded : source.left(source.lastIndexOf(u'/') + 1) + decoded;
    path = QDir::cleanPath(path);
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    return path;
}

// Beyond the cap on entries there cannot be as many sheets, or
// relationships to the workbook's parts, as a crafted part may list.
Error tooMany(const QString& what)
{
    return Error {u"文件中的%1过多，不是可以读取的工作簿"_s.arg(what)};
}

// The relationships of part `source` by their ids; none when the part has
// no rels part. At most `most` of them.
Result<std::map<QString, Relationship>> readRelationships(ZipArchive& zip, const QString& source, qint64 most)
{
    std::map<QString, Relationship> rels;
    const QString part = relsPartOf(source);
    if (!zip.contains(part))
        return rels;
    qint64 count = 0;
    const Status st = readPart(zip, part, [&](Xml& xml) {
        while (xml.more()) {
            if (xml.next() != QXmlStreamReader::StartElement || xml.name() != u"Relationship")
                continue;
            if (++count > most)
                return xml.refuse(tooMany(u"关系"_s));
            const QXmlStreamAttributes a = xml.attributes();
            Relationship r;
            r.type = a.value(u"Type"_s).toString();
            r.external = a.value(u"TargetMode"_s) == u"External";
            r.target = r.external ? a.value(u"Target"_s).toString()
                                  : resolveTarget(source, a.value(u"Target"_s).toString());
            rels.emplace(a.value(u"Id"_s).toString(), std::move(r));
        }
    });
    if (!st)
        return st.error();
    return rels;
}

QString relationshipType(QStringView ns, QStringView name)
{
    return ns.toString() + u'/' + name.toString();
}

// --- The workbook part ----------------------------------------------------------

struct SheetEntry {
    QString name;
    QString relationship;
};

struct WorkbookPart {
    std::vector<SheetEntry> sheets;
    int activeTab = 0;
    bool date1904 = false;
};

Result<WorkbookPart> readWorkbookPart(ZipArchive& zip, const QString& part, qint64 mostSheets)
{
    WorkbookPart wb;
    bool sawRoot = false, sawView = false;
    const Status st = readPart(zip, part, [&](Xml& xml) {
        while (xml.more()) {
            if (xml.next() != QXmlStreamReader::StartElement)
                continue;
            if (!sawRoot) {
                sawRoot = true;
                if (xml.name() == u"workbook" && xml.isMain())
                    continue;
                xml.refuse(xml.name() == u"workbook" && !xml.isMain() ? strictWorkbook() : notAWorkbook());
                return;
            }
            if (!xml.isMain())
                continue;
            const QXmlStreamAttributes a = xml.attributes();
            if (xml.name() == u"workbookPr") {
                wb.date1904 = xmlTrue(a.value(u"date1904"_s));
            } else if (xml.name() == u"workbookView" && !sawView) {
                sawView = true;
                wb.activeTab = int(unsignedValue(a.value(u"activeTab"_s)).value_or(0));
            } else if (xml.name() == u"sheet") {
                if (qint64(wb.sheets.size()) >= mostSheets)
                    return xml.refuse(tooMany(u"工作表"_s));
                wb.sheets.push_back({a.value(u"name"_s).toString(), a.value(kRelationshipsNs.toString(), u"id"_s).toString()});
            }
        }
    });
    if (!st)
        return st.error();
    if (!sawRoot)
        return notAWorkbook();
    if (wb.sheets.empty())
        return damaged(u"工作簿中没有工作表"_s);
    return wb;
}

// --- Styles ---------------------------------------------------------------------

quint8 alignmentCode(QStringView h)
{
    if (h == u"left")
        return quint8(HAlign::Left);
    if (h == u"center")
        return quint8(HAlign::Centre);
    if (h == u"right")
        return quint8(HAlign::Right);
    if (h == u"fill")
        return quint8(HAlign::Fill);
    if (h == u"justify")
        return quint8(HAlign::Justify);
    if (h == u"centerContinuous")
        return quint8(HAlign::CentreAcross);
    if (h == u"distributed")
        return quint8(HAlign::Distributed);
    return quint8(HAlign::General);
}

// The cell formats (cellXfs) with their number formats (numFmts, else the
// built-in ones) and horizontal alignments. The spreadsheet holds at most
// some 64,000 cell formats and a few hundred number formats: a part with
// more than 65,536 of either is refused.
Status readStyles(ZipArchive& zip, const QString& part, XlsxBook& book)
{
    constexpr size_t kMost = 65536;
    size_t numFmts = 0;
    std::map<quint32, QString> formats;
    std::vector<std::pair<quint32, quint8>> xfs;  // (number format id, alignment)
    const Status st = readPart(zip, part, [&](Xml& xml) {
        enum { None, NumFmts, CellXfs } section = None;
        int depth = 0;
        while (xml.more()) {
            switch (xml.next()) {
            case QXmlStreamReader::StartElement: {
                ++depth;
                if (!xml.isMain())
                    break;
                const QStringView name = xml.name();
                if (depth == 2 && name == u"numFmts")
                    section = NumFmts;
                else if (depth == 2 && name == u"cellXfs")
                    section = CellXfs;
                else if (section == NumFmts && depth == 3 && name == u"numFmt") {
                    if (++numFmts > kMost)
                        return xml.refuse(tooMany(u"数字格式"_s));
                    const QXmlStreamAttributes a = xml.attributes();
                    if (const auto id = unsignedValue(a.value(u"numFmtId"_s)))
                        formats[*id] = a.value(u"formatCode"_s).toString();
                } else if (section == CellXfs && depth == 3 && name == u"xf") {
                    if (xfs.size() >= kMost)
                        return xml.refuse(tooMany(u"单元格格式"_s));
                    xfs.push_back({unsignedValue(xml.attributes().value(u"numFmtId"_s)).value_or(0), 0});
                } else if (section == CellXfs && depth == 4 && name == u"alignment" && !xfs.empty()) {
                    xfs.back().second = alignmentCode(xml.attributes().value(u"horizontal"_s));
                }
                break;
            }
            case QXmlStreamReader::EndElement:
                if (--depth == 1)
                    section = None;
                break;
            default: break;
            }
        }
    });
    if (!st)
        return st;
    book.styles.reserve(xfs.size());
    for (const auto& [id, alignment] : xfs) {
        XlsxStyle s;
        s.numberFormatId = int(std::min<quint32>(id, 0x7FFFFFFF));
        s.alignment = alignment;
        const auto custom = formats.find(id);
        s.numberFormat = custom != formats.end() ? custom->second : builtinFormat(s.numberFormatId);
        book.styles.push_back(std::move(s));
    }
    return Ok {};
}

// --- Shared strings -------------------------------------------------------------

Status readSharedStrings(ZipArchive& zip, const QString& part, XlsxBook& book)
{
    QString text, piece;
    return readPart(zip, part, [&](Xml& xml) {
        while (xml.more()) {
            if (xml.next() != QXmlStreamReader::StartElement || !xml.is(u"si"))
                continue;
            if (!readStringItem(xml, text, piece))
                return;
            if (text.size() > kMaxCellChars)
                return xml.refuse(textTooLong(u"共享字符串第%1个"_s.arg(book.strings.size() + 1)));
            book.strings.add(text);
        }
    });
}

// --- Worksheets -----------------------------------------------------------------

// "B7" as the 0-based (row, column) (6, 1); nothing for anything else. A row
// beyond the format's last is given as it is, for the caller to refuse.
std::optional<std::pair<qint64, int>> cellReference(QStringView ref)
{
    qsizetype i = 0;
    int col = 0;
    while (i < ref.size() && i < 3) {
        const char16_t c = ref[i].unicode();
        if (c >= u'A' && c <= u'Z')
            col = col * 26 + (c - u'A' + 1);
        else if (c >= u'a' && c <= u'z')
            col = col * 26 + (c - u'a' + 1);
        else
            break;
        ++i;
    }
    if (i == 0 || i == ref.size() || col > kXlsxMaxColumns || ref.size() - i > 10)
        return std::nullopt;
    qint64 row = 0;
    for (; i < ref.size(); ++i) {
        const char16_t c = ref[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        row = row * 10 + (c - u'0');
    }
    if (row < 1)
        return std::nullopt;
    return std::pair {row - 1, col - 1};
}

quint8 errorCode(QStringView text)
{
    static const std::pair<QStringView, quint8> codes[] = {
        {u"#NULL!", 0x00}, {u"#DIV/0!", 0x07}, {u"#VALUE!", 0x0F}, {u"#REF!", 0x17},
        {u"#NAME?", 0x1D}, {u"#NUM!", 0x24},   {u"#N/A", 0x2A},
    };
    for (const auto& [name, code] : codes) {
        if (text.trimmed() == name)
            return code;
    }
    return 0xFF;  // an error the older format has no code for: shown as #ERROR!
}

// An ISO 8601 date, time or date and time (t="d") as a serial number.
std::optional<double> isoDateSerial(QStringView text, bool date1904)
{
    const QString s = text.trimmed().toString();
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        if (const QDate d = QDate::fromString(s, Qt::ISODate); d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    if (!dt.isValid()) {
        // A time alone: a time of day, below 1.
        const QTime t = QTime::fromString(s, Qt::ISODateWithMs);
        if (!t.isValid())
            return std::nullopt;
        return t.msecsSinceStartOfDay() / 86'400'000.0;
    }
    const auto day = dateToSerial(dt.date(), date1904);
    if (!day)
        return std::nullopt;
    return *day + dt.time().msecsSinceStartOfDay() / 86'400'000.0;
}

class WorksheetReader {
public:
    // `cellsLeft`: how many more cells the workbook may hold, counted down.
    WorksheetReader(Xml& xml, XlsxBook& book, XlsxSheet& sheet, quint32 sharedStrings, qint64 partSize,
                    qint64& cellsLeft)
        : xml_(xml), book_(book), sh_(sheet), sharedStrings_(sharedStrings), partSize_(partSize), cellsLeft_(cellsLeft)
    {
    }

    void run()
    {
        while (xml_.more()) {
            if (xml_.next() != QXmlStreamReader::StartElement || !xml_.isMain())
                continue;
            const QStringView name = xml_.name();
            if (name == u"sheetData") {
                if (!sheetData())
                    return;
            } else if (name == u"col") {
                column(xml_.attributes());
            } else if (name == u"sheetFormatPr") {
                if (const auto w = doubleValue(xml_.attributes().value(u"defaultColWidth"_s)); w && *w >= 0)
                    sh_.defaultWidth = *w;
            } else if (name == u"dimension") {
                reserve(xml_.attributes().value(u"ref"_s));
            }
        }
        if (!ordered_)
            sortCells();
    }

private:
    // <col min= max= width=>: the width of a run of columns. Runs come in
    // ascending order and apart; one that is not (which the spreadsheet
    // would call damage) is passed over: widths change no value.
    void column(const QXmlStreamAttributes& a)
    {
        const auto first = unsignedValue(a.value(u"min"_s)), last = unsignedValue(a.value(u"max"_s));
        const auto width = doubleValue(a.value(u"width"_s));
        if (!first || !last || !width || *first < 1 || *first > *last || *first > quint32(kXlsxMaxColumns)
            || *width < 0)
            return;
        const XlsxSheet::WidthRun run {int(*first) - 1, int(std::min<quint32>(*last, kXlsxMaxColumns)) - 1, *width};
        if ((sh_.widths.empty() || sh_.widths.back().last < run.first) && !tooManyCells())
            sh_.widths.push_back(run);
    }

    // Room for the cells the sheet's dimension claims, as far as the part's
    // size could hold them.
    void reserve(QStringView ref)
    {
        const qsizetype colon = ref.indexOf(u':');
        if (colon < 0)
            return;
        const auto a = cellReference(ref.left(colon)), b = cellReference(ref.sliced(colon + 1));
        if (!a || !b || b->first < a->first || b->second < a->second)
            return;
        const qint64 claimed = (b->first - a->first + 1) * (b->second - a->second + 1);
        sh_.cells.reserve(size_t(std::min<qint64>(claimed, partSize_ / 16)));
        sh_.rows.reserve(size_t(std::min<qint64>(b->first - a->first + 1, partSize_ / 32)));
    }

    // Counts a cell (or a run of column widths, which takes as much memory)
    // against the workbook's cap.
    bool tooManyCells()
    {
        if (--cellsLeft_ >= 0)
            return false;
        xml_.refuse(tooMany(u"单元格"_s));
        return true;
    }

    bool tooManyRows(qint64 row)
    {
        if (row < kXlsxMaxRows)
            return false;
        xml_.refuse(Error {u"工作表“%1”有第%2行，超出了.xlsx工作表的上限（%3行），文件已损坏，无法读取"_s.arg(sh_.name)
                               .arg(row + 1)
                               .arg(kXlsxMaxRows)});
        return true;
    }

    bool sheetData()
    {
        while (xml_.more()) {
            switch (xml_.next()) {
            case QXmlStreamReader::StartElement:
                if (!xml_.isMain()) {
                    xml_.skipElement();
                } else if (xml_.name() == u"row") {
                    if (!rowStart())
                        return false;
                } else if (xml_.name() == u"c") {
                    if (!cell())
                        return false;
                } else {
                    xml_.skipElement();
                }
                break;
            case QXmlStreamReader::EndElement:
                if (xml_.name() == u"sheetData")
                    return true;
                break;
            default: break;
            }
        }
        return false;
    }

    bool rowStart()
    {
        const QStringView r = xml_.attributes().value(u"r"_s);
        if (r.isEmpty()) {
            ++row_;
        } else {
            const auto n = unsignedValue(r);
            if (!n || *n < 1) {
                xml_.refuse(damaged(u"工作表“%1”的行号“%2”无效"_s.arg(sh_.name, r.toString())));
                return false;
            }
            row_ = qint64(*n) - 1;
        }
        column_ = -1;
        return !tooManyRows(row_);
    }

    bool cell()
    {
        QStringView ref, type;
        quint32 style = 0;
        const QXmlStreamAttributes attributes = xml_.attributes();
        for (const QXmlStreamAttribute& a : attributes) {
            if (!a.namespaceUri().isEmpty())
                continue;
            const QStringView n = a.name();
            if (n == u"r")
                ref = a.value();
            else if (n == u"t")
                type = a.value();
            else if (n == u"s")
                style = unsignedValue(a.value()).value_or(0);
        }
        qint64 row = std::max<qint64>(row_, 0);
        int col = column_ + 1;
        if (!ref.isEmpty()) {
            const auto rc = cellReference(ref);
            if (!rc) {
                    xml_.refuse(damaged(u"工作表“%1”的单元格名称“%2”无效"_s.arg(sh_.name, ref.toString())));
                return false;
            }
            row = rc->first;
            col = rc->second;
        }
        if (tooManyRows(row))
            return false;
        if (col >= kXlsxMaxColumns) {
            xml_.refuse(damaged(u"工作表“%1”第%2行的单元格超出了最后一列（XFD）"_s.arg(sh_.name).arg(row + 1)));
            return false;
        }
        column_ = col;

        // Its value, its inline string, whether a formula gave it.
        bool formula = false, hasValue = false, hasInline = false;
        for (int depth = 1; depth > 0 && xml_.more();) {
            switch (xml_.next()) {
            case QXmlStreamReader::StartElement:
                if (xml_.is(u"v")) {
                    hasValue = xml_.readText(value_);
                } else if (xml_.is(u"is")) {
                    hasInline = readStringItem(xml_, inline_, piece_);
                } else {
                    formula = formula || xml_.is(u"f");
                    xml_.skipElement();
                }
                break;
            case QXmlStreamReader::EndElement: --depth; break;
            default: break;
            }
        }
        if (!xml_.more())
            return false;

        XlsxCell c;
        c.col = quint16(col);
        c.style = style;
        c.formula = formula;
        if (!value(c, type, hasValue, hasInline, row))
            return false;
        if (tooManyCells())
            return false;
        add(row, c);
        return true;
    }

    bool bad(qint64 row, int col, const QString& what)
    {
        xml_.refuse(damaged(u"工作表“%1”的单元格%2%3"_s.arg(sh_.name, cellName(int(row) + 1, col + 1), what)));
        return false;
    }

    // The cell's value from its type (t=) and its <v> or <is>.
    bool value(XlsxCell& c, QStringView type, bool hasValue, bool hasInline, qint64 row)
    {
        const int col = c.col;
        auto text = [&](const QString& s) {
            if (s.size() > kMaxCellChars) {
                xml_.refuse(textTooLong(u"工作表“%1”的单元格%2"_s.arg(sh_.name, cellName(int(row) + 1, col + 1))));
                return false;
            }
            c.kind = Kind::Text;
            c.value = book_.strings.add(s);
            return true;
        };
        if (type == u"inlineStr")
            return hasInline ? text(inline_) : hasValue ? text(value_) : true;
        if (!hasValue)
            return true;  // a formatted empty cell, or a formula never calculated
        if (type.isEmpty() || type == u"n") {
            if (value_.isEmpty())
                return true;
            const auto d = doubleValue(value_);
            if (!d)
                return bad(row, col, u"的数值“%1”无效"_s.arg(value_.left(40)));
            c.kind = Kind::Number;
            c.setNumber(*d);
            return true;
        }
        if (type == u"s") {
            const auto index = unsignedValue(value_);
            if (!index)
                return bad(row, col, u"的共享字符串编号“%1”无效"_s.arg(value_.left(40)));
            if (*index >= sharedStrings_) {
                xml_.refuse(damaged(u"工作表“%1”的单元格%2引用了不存在的共享字符串（第%3个，表中只有%4个）"_s
                                        .arg(sh_.name, cellName(int(row) + 1, col + 1))
                                        .arg(qulonglong(*index) + 1)
                                        .arg(sharedStrings_)));
                return false;
            }
            c.kind = Kind::Text;
            c.value = *index;
            return true;
        }
        if (type == u"str") {
            unescapeXstring(value_);
            return text(value_);
        }
        if (type == u"b") {
            const QStringView v = QStringView(value_).trimmed();
            if (v != u"0" && v != u"1" && v != u"true" && v != u"false")
                return bad(row, col, u"的逻辑值“%1”无效"_s.arg(value_.left(40)));
            c.kind = Kind::Bool;
            c.value = xmlTrue(v) ? 1 : 0;
            return true;
        }
        if (type == u"e") {
            c.kind = Kind::Error;
            c.value = errorCode(value_);
            return true;
        }
        if (type == u"d") {
            if (value_.trimmed().isEmpty())
                return true;
            const auto serial = isoDateSerial(value_, book_.date1904);
            if (!serial)
                return text(value_);  // a date before the date system's first day: kept as written
            c.kind = Kind::Number;
            c.setNumber(*serial);
            return true;
        }
        return bad(row, col, u"的类型“%1”无效"_s.arg(type.left(20)));
    }

    // Appends the cell. Rows come in ascending order, and cells in
    // ascending columns, in the files of every writer we know; a file that
    // has them otherwise is put in order at the end.
    void add(qint64 row, const XlsxCell& c)
    {
        const quint32 r = quint32(row);
        if (ordered_) {
            if (sh_.rows.empty() || sh_.rows.back().row < r) {
                sh_.rows.push_back({r, quint32(sh_.cells.size())});
                sh_.cells.push_back(c);
                return;
            }
            if (sh_.rows.back().row == r && sh_.cells.back().col < c.col) {
                sh_.cells.push_back(c);
                return;
            }
            // Out of order: from here on every cell notes its row.
            ordered_ = false;
            cellRows_.reserve(sh_.cells.size() + 1);
            for (size_t i = 0; i < sh_.rows.size(); ++i) {
                const size_t end = i + 1 < sh_.rows.size() ? sh_.rows[i + 1].first : sh_.cells.size();
                cellRows_.insert(cellRows_.end(), end - sh_.rows[i].first, sh_.rows[i].row);
            }
        }
        cellRows_.push_back(r);
        sh_.cells.push_back(c);
    }

    // Puts cells read out of order in order; of two cells at one place the
    // later in the file counts, as it would have overwritten the first.
    void sortCells()
    {
        std::vector<quint32> order(sh_.cells.size());
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
            return std::pair(cellRows_[a], sh_.cells[a].col) < std::pair(cellRows_[b], sh_.cells[b].col);
        });
        std::vector<XlsxCell> cells;
        std::vector<XlsxRow> rows;
        cells.reserve(order.size());
        for (size_t i = 0; i < order.size(); ++i) {
            const quint32 at = order[i];
            if (i + 1 < order.size() && cellRows_[order[i + 1]] == cellRows_[at]
                && sh_.cells[order[i + 1]].col == sh_.cells[at].col)
                continue;  // a later one at the same place
            if (rows.empty() || rows.back().row != cellRows_[at])
                rows.push_back({cellRows_[at], quint32(cells.size())});
            cells.push_back(sh_.cells[at]);
        }
        sh_.cells = std::move(cells);
        sh_.rows = std::move(rows);
        cellRows_ = {};
    }

    Xml& xml_;
    XlsxBook& book_;
    XlsxSheet& sh_;
    const quint32 sharedStrings_;
    const qint64 partSize_;
    qint64& cellsLeft_;
    qint64 row_ = -1;    // the row being read, 0-based
    int column_ = -1;    // the column of the cell read last in it
    bool ordered_ = true;
    std::vector<quint32> cellRows_;  // once out of order: each cell's row
    QString value_, inline_, piece_;
};

Status readWorksheet(ZipArchive& zip, const QString& part, XlsxBook& book, XlsxSheet& sheet, quint32 sharedStrings,
                     qint64& cellsLeft)
{
    auto entry = zip.openEntry(part);
    if (!entry)
        return entry.error();
    Xml xml(*entry.value());
    WorksheetReader(xml, book, sheet, sharedStrings, entry.value()->declaredSize(), cellsLeft).run();
    return xml.finish();
}

}  // namespace

bool looksLikeZip(QByteArrayView b)
{
    // A local file header, or the end record of an empty archive.
    return b.startsWith("PK\x03\x04") || b.startsWith("PK\x05\x06");
}

Result<std::unique_ptr<XlsxBook>> readXlsx(QByteArrayView bytes, const XlsxCaps& caps)
{
    auto opened = ZipArchive::open(bytes, caps.zip);
    if (!opened)
        return opened.error();
    ZipArchive& zip = *opened.value();

    // The package's relationships name the workbook part.
    auto packageRels = readRelationships(zip, QString(), caps.zip.entries);
    if (!packageRels)
        return packageRels.error();
    QString workbookPart;
    for (const auto& [id, rel] : packageRels.value()) {
        if (rel.type == relationshipType(kStrictRelationshipsNs, u"officeDocument"))
            return strictWorkbook();
        if (rel.type == relationshipType(kRelationshipsNs, u"officeDocument") && !rel.external)
            workbookPart = rel.target;
    }
    if (workbookPart.isEmpty()) {
        if (zip.contains(u"mimetype"_s) && zip.contains(u"content.xml"_s))
            return openDocument();
        return notAWorkbook();
    }
    if (!zip.contains(workbookPart))
        return damaged(u"缺少工作簿的主体“%1”"_s.arg(workbookPart));
    // Every sheet is a part of the container, so there are no more sheets
    // than entries.
    auto wb = readWorkbookPart(zip, workbookPart, caps.zip.entries);
    if (!wb)
        return wb.error();
    auto rels = readRelationships(zip, workbookPart, caps.zip.entries);
    if (!rels)
        return rels.error();

    auto book = std::make_unique<XlsxBook>();
    book->date1904 = wb.value().date1904;
    book->general.numberFormat = builtinFormat(0);
    // The styles and the shared strings come before the sheets that use
    // them. A workbook without styles has every cell in the General format,
    // as the spreadsheet programs read it.
    for (const auto& [id, rel] : rels.value()) {
        if (rel.external)
            continue;
        if (rel.type == relationshipType(kRelationshipsNs, u"styles")) {
            if (Status st = readStyles(zip, rel.target, *book); !st)
                return st.error();
        }
    }
    for (const auto& [id, rel] : rels.value()) {
        if (!rel.external && rel.type == relationshipType(kRelationshipsNs, u"sharedStrings")) {
            if (Status st = readSharedStrings(zip, rel.target, *book); !st)
                return st.error();
        }
    }

    // Inline strings and formula texts go into the pool after the shared
    // strings: a cell's index must lie below this count, not the pool's.
    const quint32 sharedStrings = book->strings.size();
    book->sheets.resize(wb.value().sheets.size());
    qint64 cellsLeft = caps.cells;
    for (size_t i = 0; i < wb.value().sheets.size(); ++i) {
        const SheetEntry& entry = wb.value().sheets[i];
        XlsxSheet& sheet = book->sheets[i];
        sheet.name = entry.name;
        const auto rel = rels.value().find(entry.relationship);
        if (rel == rels.value().end() || rel->second.external)
            return damaged(u"找不到工作表“%1”的数据"_s.arg(entry.name));
        // Chart sheets, dialog sheets and macro sheets have no cells to read.
        sheet.worksheet = rel->second.type == relationshipType(kRelationshipsNs, u"worksheet");
        if (!sheet.worksheet)
            continue;
        if (Status st = readWorksheet(zip, rel->second.target, *book, sheet, sharedStrings, cellsLeft); !st)
            return st.error();
    }
    const int active = wb.value().activeTab;
    book->activeSheet = active >= 0 && active < int(book->sheets.size()) ? active : 0;
    return book;
}

}  // namespace sheets::detail

// Small .xlsx files made in the tests: a ZIP writer that can also lie (about
// sizes, about encryption), and a minimal workbook whose parts a test sets.
#pragma once

#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <optional>
#include <vector>

#include <zlib.h>

namespace testutil {

// Builds small .xlsx packages in memory for tests. zip() writes each ZipPart as a local header
// followed by its stored bytes, collects a matching central-directory entry that points back at
// that header, then appends the directory and an end record. A part's declaredSize and flags let
// its headers give a false inflated size or mark it encrypted. MiniXlsx holds a workbook's
// editable pieces, and parts() turns them into the ZipPart list, adding the styles and shared
// strings parts and their relationships only when those fields are non-null. A test may change
// that list, finding entries with part(), before handing it to zip(), or call bytes() for the
// unchanged package.
struct ZipPart {
    ZipPart(QByteArray n, QByteArray d, bool deflated = true) : name(std::move(n)), data(std::move(d)), deflate(deflated) { }
    QByteArray name;
    QByteArray data;
    bool deflate = true;
    // The inflated size the headers give, when it should not be the true one.
    std::optional<quint32> declaredSize;
    quint16 flags = 0x0800;  // UTF-8 names; bit 0 marks the entry encrypted
};

// A window of -15 gives a raw deflate stream with no zlib header or trailer, which is what ZIP
// method 8 stores; deflateBound sizes the buffer so one Z_FINISH call can finish, and the result
// is cut to total_out.
inline QByteArray rawDeflate(const QByteArray& in)
{
    z_stream s {};
    deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&s, uLong(in.size()))), '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    s.avail_in = uInt(in.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    out.resize(qsizetype(s.total_out));
    deflateEnd(&s);
    return out;
}

// ZIP header fields are little-endian.
inline void put16(QByteArray& b, quint16 v)
{
    char x[2];
    qToLittleEndian(v, x);
    b.append(x, 2);
}

inline void put32(QByteArray& b, quint32 v)
{
    char x[4];
    qToLittleEndian(v, x);
    b.append(x, 4);
}

inline QByteArray zip(const std::vector<ZipPart>& parts)
{
    QByteArray out, directory;
    for (const ZipPart& p : parts) {
        const QByteArray stored = p.deflate ? rawDeflate(p.data) : p.data;
        // The CRC covers the uncompressed data, so it stays true even when declaredSize lies.
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(p.data.constData()), uInt(p.data.size())));
        // Only the inflated size can be made false; with no declaredSize it is the data's real
        // length, e.g. 1200 for a 1200-byte sheet.
        const quint32 size = p.declaredSize.value_or(quint32(p.data.size()));
        // One writer for both headers: the central form adds a leading version-made-by field and,
        // after the name length, comment, disk, attributes and the local header's offset.
        auto header = [&](QByteArray& b, bool central, quint32 offset) {
            put32(b, central ? 0x02014b50 : 0x04034b50);
            if (central)
                put16(b, 20);
            put16(b, 20);
            put16(b, p.flags);
            // Method 8 is deflate, 0 is stored.
            put16(b, p.deflate ? 8 : 0);
            put16(b, 0);       // time
            put16(b, 0x21);    // date: 1980-01-01
            put32(b, crc);
            // The compressed size is always the stored length, so a reader can still find where
            // the data ends.
            put32(b, quint32(stored.size()));
            put32(b, size);
            put16(b, quint16(p.name.size()));
            put16(b, 0);  // extra
            if (central) {
                put16(b, 0);  // comment
                put16(b, 0);  // disk
                put16(b, 0);  // internal attributes
                put32(b, 0);  // external attributes
                put32(b, offset);
            }
            b.append(p.name);
        };
        // Taken before the local header is written, so the central entry points at the header's
        // first byte.
        const quint32 offset = quint32(out.size());
        header(out, false, 0);
        out.append(stored);
        header(directory, true, offset);
    }
    // The end-of-central-directory record: disk numbers 0, the entry count twice, the directory's
    // size and offset, then a zero comment length.
    const quint32 cdOffset = quint32(out.size());
    out.append(directory);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(parts.size()));
    put16(out, quint16(parts.size()));
    put32(out, quint32(directory.size()));
    put32(out, cdOffset);
    put16(out, 0);
    return out;
}

// A workbook of a few parts, each of which a test may change before
// taking its parts() or bytes().
struct MiniXlsx {
    static constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    static constexpr const char* kRels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

    // Each sheet's <sheetData> content (rows and cells); the sheets are
    // named Sheet1, Sheet2, … and stored as xl/worksheets/sheetN.xml.
    QList<QByteArray> sheets {QByteArray()};
    // The <si> items of the shared strings part; null: no such part.
    QByteArray sharedStrings;
    // The content of <styleSheet>; null: no styles part.
    QByteArray styles = "<cellXfs count=\"1\"><xf numFmtId=\"0\"/></cellXfs>";
    QByteArray workbookPr;  // e.g. <workbookPr date1904="1"/>
    // Written as the workbookView's activeTab, a zero-based sheet index.
    int activeTab = 0;
    QByteArray sheetHead;  // what comes before <sheetData> in every sheet (cols, dimension)

    // Sheet i is named Sheet(i+1) with sheetId and rId i+1, the same ids workbookRels gives it.
    QByteArray workbookXml() const
    {
        QByteArray s = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<workbook xmlns=\"")
                       + kMain + "\" xmlns:r=\"" + kRels + "\">" + workbookPr
                       + "<bookViews><workbookView activeTab=\"" + QByteArray::number(activeTab)
                       + "\"/></bookViews><sheets>";
        for (int i = 0; i < sheets.size(); ++i)
            s += "<sheet name=\"Sheet" + QByteArray::number(i + 1) + "\" sheetId=\"" + QByteArray::number(i + 1)
                 + "\" r:id=\"rId" + QByteArray::number(i + 1) + "\"/>";
        return s + "</sheets></workbook>";
    }
    // The styles and shared strings relationships use the fixed ids rIdS and rIdT, which never
    // clash with the numbered sheet ids.
    QByteArray workbookRels() const
    {
        QByteArray s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Relationships "
                       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
        for (int i = 0; i < sheets.size(); ++i)
            s += QByteArray("<Relationship Id=\"rId") + QByteArray::number(i + 1) + "\" Type=\"" + kRels
                 + "/worksheet\" Target=\"worksheets/sheet" + QByteArray::number(i + 1) + ".xml\"/>";
        if (!styles.isNull())
            s += QByteArray("<Relationship Id=\"rIdS\" Type=\"") + kRels + "/styles\" Target=\"styles.xml\"/>";
        if (!sharedStrings.isNull())
            s += QByteArray("<Relationship Id=\"rIdT\" Type=\"") + kRels
                 + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        return s + "</Relationships>";
    }
    static QByteArray packageRels()
    {
        return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Relationships "
                          "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                          "<Relationship Id=\"rId1\" Type=\"")
               + kRels + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    }
    // i must index sheets; sheetHead goes into every sheet before its sheetData.
    QByteArray sheetXml(int i) const
    {
        return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"") + kMain
               + "\" xmlns:r=\"" + kRels + "\">" + sheetHead + "<sheetData>" + sheets[i] + "</sheetData></worksheet>";
    }
    // The four fixed parts come first, then one per sheet, then styles and shared strings when
    // present; the content types part holds an empty Types element.
    std::vector<ZipPart> parts() const
    {
        std::vector<ZipPart> p {
            {"[Content_Types].xml", "<?xml version=\"1.0\"?><Types "
                                    "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
            {"_rels/.rels", packageRels()},
            {"xl/workbook.xml", workbookXml()},
            {"xl/_rels/workbook.xml.rels", workbookRels()},
        };
        for (int i = 0; i < sheets.size(); ++i)
            p.push_back({"xl/worksheets/sheet" + QByteArray::number(i + 1) + ".xml", sheetXml(i)});
        if (!styles.isNull())
            p.push_back({"xl/styles.xml", QByteArray("<styleSheet xmlns=\"") + kMain + "\">" + styles + "</styleSheet>"});
        if (!sharedStrings.isNull())
            p.push_back({"xl/sharedStrings.xml", QByteArray("<sst xmlns=\"") + kMain + "\">" + sharedStrings + "</sst>"});
        return p;
    }
    QByteArray bytes() const { return zip(parts()); }
};

// The part of `parts` named `name`.
inline ZipPart& part(std::vector<ZipPart>& parts, const QByteArray& name)
{
    // Returns the first part with that name; with none, qFatal ends the test run.
    for (ZipPart& p : parts) {
        if (p.name == name)
            return p;
    }
    qFatal("no part %s", name.constData());
}

}  // namespace testutil

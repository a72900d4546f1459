// The BIFF8 record layer: reading records (with the CONTINUE records that
// carry the rest of a long one) out of a Workbook stream, and appending
// records to one. Knows nothing of cells or sheets.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <cstring>
#include <vector>

#include "sheets/biff_records.h"

namespace sheets::biff {

// Little-endian loads; the caller has checked the bounds.
inline quint16 u16(const char* p)
{
    return quint16(quint8(p[0]) | (quint8(p[1]) << 8));
}
inline quint32 u32(const char* p)
{
    return quint32(quint8(p[0])) | (quint32(quint8(p[1])) << 8) | (quint32(quint8(p[2])) << 16)
           | (quint32(quint8(p[3])) << 24);
}
inline void put16(char* p, quint16 v)
{
    p[0] = char(v & 0xFF);
    p[1] = char(v >> 8);
}
inline double f64(const char* p)
{
    quint64 bits = quint64(u32(p)) | (quint64(u32(p + 4)) << 32);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

struct Record {
    quint16 id = 0;
    qsizetype offset = 0;  // stream position of the record's header
    QByteArrayView data;
};

// Walks the records of a stream. Stops at the end of the stream or at a
// record whose declared length runs past it (truncated() then says so).
class RecordReader {
public:
    explicit RecordReader(QByteArrayView stream, qsizetype start = 0) : s_(stream), pos_(start) { }

    bool next(Record& r)
    {
        if (pos_ + rec::kHeaderSize > s_.size()) {
            truncated_ = pos_ < s_.size();
            return false;
        }
        const char* p = s_.data() + pos_;
        const qsizetype len = biff::u16(p + 2);
        if (pos_ + rec::kHeaderSize + len > s_.size()) {
            truncated_ = true;
            return false;
        }
        r.id = biff::u16(p);
        r.offset = pos_;
        r.data = QByteArrayView(p + rec::kHeaderSize, len);
        pos_ += rec::kHeaderSize + len;
        return true;
    }
    // The id of the record next() would return, or -1 at the end.
    int peekId() const;
    bool truncated() const { return truncated_; }
    qsizetype position() const { return pos_; }

private:
    QByteArrayView s_;
    qsizetype pos_;
    bool truncated_ = false;
};

// Reads across a record and its CONTINUE records as if they were one run of
// bytes, except for the characters of a string: where those cross into the
// next CONTINUE, that record starts with a fresh option byte saying whether
// the characters go on as 8- or 16-bit units.
class ContinuedReader {
public:
    explicit ContinuedReader(std::vector<QByteArrayView> segments);

    bool u8(quint8& v);
    bool u16(quint16& v);
    bool u32(quint32& v);
    // Reads `count` characters starting in the given width.
    bool chars(int count, bool wide, QString& out);
    qint64 remaining() const;
    bool atEnd() const { return remaining() == 0; }

private:
    bool ensureByte();  // moves to the next segment when the current one is used up
    std::vector<QByteArrayView> segs_;
    std::vector<qint64> after_;  // bytes in the segments after each one
    size_t seg_ = 0;
    qsizetype pos_ = 0;
};

// One entry of the shared string table. Formatting runs and the phonetic
// block are kept as their bytes, so that a string read from a file is written
// back as it was.
struct RichString {
    QString text;
    QByteArray runs;  // 4 bytes per run
    QByteArray ext;   // the phonetic block
    bool operator==(const RichString&) const = default;
};

// Reads one XLUnicodeRichExtendedString, the form of shared strings.
bool readRichString(ContinuedReader& in, RichString& out);
// Reads an XLUnicodeString (two-byte length) from one record's bytes at `pos`.
bool readUnicodeString(QByteArrayView data, qsizetype& pos, QString& out);
// Reads a ShortXLUnicodeString (one-byte length) from one record's bytes.
bool readShortString(QByteArrayView data, qsizetype& pos, QString& out);

// True when every character fits the 8-bit form (Latin-1).
bool fitsLatin1(QStringView s);

// Appends records to a growing stream. Writes go straight into a buffer
// that grows by doubling; bytes() trims it to what was written.
class RecordWriter {
public:
    QByteArray& bytes()
    {
        out_.resize(len_);
        return out_;
    }
    qsizetype pos() const { return len_; }
    void reserve(qsizetype n)
    {
        if (n > out_.size())
            out_.resize(n);
    }

    // Writes a header with a placeholder length; end() fills it in.
    void begin(quint16 id);
    void end();
    // A whole record at once.
    void record(quint16 id, QByteArrayView data);

    void u8(quint8 v) { *room(1) = char(v); }
    void u16(quint16 v)
    {
        char* p = room(2);
        p[0] = char(v & 0xFF);
        p[1] = char(v >> 8);
    }
    void u32(quint32 v)
    {
        char* p = room(4);
        for (int i = 0; i < 4; ++i)
            p[i] = char((v >> (8 * i)) & 0xFF);
    }
    void f64(double d)
    {
        quint64 bits;
        std::memcpy(&bits, &d, sizeof d);
        u32(quint32(bits));
        u32(quint32(bits >> 32));
    }
    void bytes(QByteArrayView b)
    {
        if (!b.isEmpty())
            std::memcpy(room(b.size()), b.data(), size_t(b.size()));
    }
    // Characters only, in the given width (no length, no option byte).
    void chars(QStringView s, bool wide);
    // XLUnicodeString: 2-byte length, option byte, characters.
    void unicodeString(QStringView s);
    // ShortXLUnicodeString: 1-byte length, option byte, characters.
    void shortString(QStringView s);

    // Patches a 4-byte value written earlier.
    void patch32(qsizetype at, quint32 v);

private:
    // Makes room for n more bytes and returns where they go.
    char* room(qsizetype n)
    {
        if (len_ + n > out_.size())
            out_.resize(std::max<qsizetype>(2 * out_.size(), len_ + n + 4096));
        char* p = out_.data() + len_;
        len_ += n;
        return p;
    }
    QByteArray out_;
    qsizetype len_ = 0;
    qsizetype open_ = -1;
};

// Writes shared strings into an SST record and as many CONTINUE records as
// they need, splitting where the format allows: never inside a string's
// header, a run or a 16-bit character; a string's characters that go on in a
// CONTINUE are preceded there by a new option byte.
class SstWriter {
public:
    explicit SstWriter(RecordWriter& w) : w_(w) { }
    void start(quint32 totalRefs, quint32 uniqueCount);
    // Returns the stream position where the string's header starts, and the
    // offset of that header from the start of its record (for EXTSST).
    void add(QStringView text, QByteArrayView runs, QByteArrayView ext, qsizetype& streamPos, quint16& recordOffset);
    void add(const RichString& s, qsizetype& streamPos, quint16& recordOffset)
    {
        add(s.text, s.runs, s.ext, streamPos, recordOffset);
    }
    void finish();

private:
    int room() const { return rec::kMaxRecordData - int(w_.pos() - dataStart_); }
    void newContinue();
    RecordWriter& w_;
    qsizetype headerPos_ = 0;
    qsizetype dataStart_ = 0;
};

}  // namespace sheets::biff

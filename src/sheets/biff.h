// The BIFF8 record layer: reading records (with the CONTINUE records that
// carry the rest of a long one) out of a Workbook stream, and appending
// records to one. Knows nothing of cells or sheets.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "sheets/biff_records.h"

namespace sheets::biff {

// Little-endian loads; the caller has checked the bounds.
inline quint16 u16(const char* p)
{
    return qFromLittleEndian<quint16>(p);
}
inline quint32 u32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}
inline void put16(char* p, quint16 v)
{
    qToLittleEndian(v, p);
}
inline double f64(const char* p)
{
    const quint64 bits = qFromLittleEndian<quint64>(p);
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
    bool chars(int count, bool wide, char16_t* out);
    // Reads `count` bytes onto the end of `out`.
    bool bytes(qint64 count, QByteArray& out);
    qint64 remaining() const;
    bool atEnd() const { return remaining() == 0; }
    // The bytes left in the current record, to be read in place; skip()
    // passes over those read so.
    QByteArrayView here() const { return seg_ < segs_.size() ? segs_[seg_].sliced(pos_) : QByteArrayView(); }
    void skip(qsizetype n) { pos_ += n; }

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

// The parts of an XLUnicodeRichExtendedString, the form of shared strings,
// read in turn: the header, `count` characters, then the runs and the
// phonetic block.
struct RichStringHeader {
    quint16 count = 0;
    bool wide = false;
    quint16 runs = 0;
    quint32 extSize = 0;
};
bool readRichStringHeader(ContinuedReader& in, RichStringHeader& h);
bool readRichStringTail(ContinuedReader& in, const RichStringHeader& h, QByteArray& runs, QByteArray& ext);
// Reads one XLUnicodeRichExtendedString.
bool readRichString(ContinuedReader& in, RichString& out);
// Reads an XLUnicodeString (two-byte length) from one record's bytes at `pos`.
bool readUnicodeString(QByteArrayView data, qsizetype& pos, QString& out);
// Reads a ShortXLUnicodeString (one-byte length) from one record's bytes.
bool readShortString(QByteArrayView data, qsizetype& pos, QString& out);

// True when every character fits the 8-bit form (Latin-1).
bool fitsLatin1(QStringView s);

// Appends records to a growing stream. Writes go straight into a buffer
// that grows by doubling; bytes() trims it to what was written.
//
// A writer made with a sink hands its bytes on whenever spill() finds many
// gathered, so that a large stream never lies whole in memory; pos() still
// counts from the stream's start. Bytes handed on can no longer be patched:
// who writes such a stream learns the values in a first pass, with a writer
// that only counts, and writes them in place in the second.
class RecordWriter {
public:
    // Takes bytes that are done; false when they could not be written.
    using Sink = std::function<bool(QByteArrayView)>;

    RecordWriter() = default;
    explicit RecordWriter(Sink sink, qsizetype keep = 256 * 1024) : sink_(std::move(sink)), keep_(keep) { }
    // A writer that keeps nothing: it counts.
    static RecordWriter counter() { return RecordWriter(Sink(), 64 * 1024, true); }

    QByteArray& bytes()
    {
        out_.resize(len_);
        data_ = nullptr;  // the caller may share the array: the next write takes it back first
        cap_ = 0;
        return out_;
    }
    qsizetype pos() const { return spilt_ + len_; }
    void reserve(qsizetype n)
    {
        if (n > cap_)
            grow(n - len_);
    }
    // Hands on the bytes gathered when they are many; call only where no
    // record is open.
    void spill()
    {
        if ((sink_ || counting_) && len_ >= keep_)
            flush();
    }
    // Hands on everything gathered (a writer with a sink or a counting one).
    void flush();
    // False once a sink has refused bytes.
    bool ok() const { return ok_; }
    // True for a writer that only counts: what it is given is never read.
    bool counting() const { return counting_; }
    // Bytes that need no patching: straight to the sink when there is one.
    void passThrough(QByteArrayView b);

    // Writes a header with a placeholder length; end() fills it in.
    void begin(quint16 id)
    {
        open_ = pos();
        put16(room(4), id);
    }
    void end()
    {
        const qsizetype len = pos() - open_ - rec::kHeaderSize;
        Q_ASSERT(len >= 0 && len <= rec::kMaxRecordData && open_ >= spilt_);
        put16(data_ + (open_ - spilt_) + 2, quint16(len));
        open_ = -1;
    }
    // A whole record at once.
    void record(quint16 id, QByteArrayView data);

    void u8(quint8 v) { *room(1) = char(v); }
    void u16(quint16 v) { put16(room(2), v); }
    void u32(quint32 v) { put32(room(4), v); }
    void f64(double d)
    {
        quint64 bits;
        std::memcpy(&bits, &d, sizeof d);
        qToLittleEndian(bits, room(8));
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

    // Patches a 4-byte value written earlier. A counting writer ignores a
    // value it no longer holds; any other must still hold it.
    void patch32(qsizetype at, quint32 v);

    // Makes room for n more bytes and returns where they go.
    char* room(qsizetype n)
    {
        if (len_ + n > cap_)
            grow(n);
        char* p = data_ + len_;
        len_ += n;
        return p;
    }
    static void put16(char* p, quint16 v) { qToLittleEndian(v, p); }
    static void put32(char* p, quint32 v) { qToLittleEndian(v, p); }

private:
    RecordWriter(Sink sink, qsizetype keep, bool counting)
        : sink_(std::move(sink)), keep_(keep), counting_(counting) { }
    void grow(qsizetype n);

    QByteArray out_;
    char* data_ = nullptr;  // out_'s bytes, taken once per growth
    qsizetype cap_ = 0;     // bytes data_ has room for
    qsizetype len_ = 0;     // bytes in the buffer
    qsizetype spilt_ = 0;   // bytes handed on before them
    qsizetype open_ = -1;
    Sink sink_;
    qsizetype keep_ = 0;
    bool counting_ = false;
    bool ok_ = true;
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
    // A string without runs or phonetic block whose width is known: 8-bit
    // unless `wide`.
    void add(QStringView text, bool wide, qsizetype& streamPos, quint16& recordOffset)
    {
        if (room() < 3 + (wide ? 2 : 1) * text.size())
            return write(text, wide, {}, {}, streamPos, recordOffset);
        // A string that fits the record, as most do: in one piece.
        streamPos = w_.pos();
        recordOffset = quint16(w_.pos() - headerPos_);
        char* p = w_.room(3);
        RecordWriter::put16(p, quint16(text.size()));
        p[2] = char(wide ? 1 : 0);
        w_.chars(text, wide);
    }
    void finish();

private:
    int room() const { return rec::kMaxRecordData - int(w_.pos() - dataStart_); }
    void newContinue();
    // Any string, split where it must be.
    void write(QStringView text, bool wide, QByteArrayView runs, QByteArrayView ext, qsizetype& streamPos,
               quint16& recordOffset);
    RecordWriter& w_;
    qsizetype headerPos_ = 0;
    qsizetype dataStart_ = 0;
};

}  // namespace sheets::biff

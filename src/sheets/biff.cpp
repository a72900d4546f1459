/*
 * Reads and writes the BIFF8 record layer. RecordReader walks record headers in a stream.
 * ContinuedReader treats a record and its CONTINUE segments as one run of bytes, except that
 * string characters crossing into a new segment pick up a fresh option byte there. RecordWriter
 * appends into a growing buffer, and a writer with a sink or a counting writer drops finished
 * bytes while pos() keeps counting from the stream's start. SstWriter drives a RecordWriter
 * through start(), add() and finish(), and opens a CONTINUE (spilling between records) whenever
 * the next piece would overflow the current record.
 */
#include "sheets/biff.h"

#include <algorithm>

namespace sheets::biff {

int RecordReader::peekId() const
{
    // Gives -1 when fewer than a header's bytes remain; the declared length is not checked here,
    // so next() can still fail after a valid peek.
    if (pos_ + rec::kHeaderSize > s_.size())
        return -1;
    return biff::u16(s_.data() + pos_);
}

ContinuedReader::ContinuedReader(std::vector<QByteArrayView> segments) : segs_(std::move(segments))
{
    // after_[i] is filled back to front with the size of all later segments: sizes 10, 5, 3 give
    // 8, 3, 0.
    after_.resize(segs_.size());
    qint64 sum = 0;
    for (size_t i = segs_.size(); i-- > 0;) {
        after_[i] = sum;
        sum += segs_[i].size();
    }
}

bool ContinuedReader::ensureByte()
{
    // Also steps over empty segments, so the result is true only at an unread byte.
    while (seg_ < segs_.size() && pos_ >= segs_[seg_].size()) {
        ++seg_;
        pos_ = 0;
    }
    return seg_ < segs_.size();
}

bool ContinuedReader::u8(quint8& v)
{
    if (!ensureByte())
        return false;
    v = quint8(segs_[seg_][pos_++]);
    return true;
}

bool ContinuedReader::u16(quint16& v)
{
    // Fast path when both bytes lie in this segment; otherwise the bytes are read one at a time,
    // so a value split across segments is joined little-endian with no option byte.
    if (seg_ < segs_.size() && pos_ + 2 <= segs_[seg_].size()) {
        v = biff::u16(segs_[seg_].data() + pos_);
        pos_ += 2;
        return true;
    }
    quint8 a, b;
    if (!u8(a) || !u8(b))
        return false;
    v = quint16(a | (b << 8));
    return true;
}

bool ContinuedReader::u32(quint32& v)
{
    // Falls back to two u16 reads, each of which may itself split across segments.
    if (seg_ < segs_.size() && pos_ + 4 <= segs_[seg_].size()) {
        v = biff::u32(segs_[seg_].data() + pos_);
        pos_ += 4;
        return true;
    }
    quint16 a, b;
    if (!u16(a) || !u16(b))
        return false;
    v = quint32(a) | (quint32(b) << 16);
    return true;
}

qint64 ContinuedReader::remaining() const
{
    if (seg_ >= segs_.size())
        return 0;
    // Segments 10, 5, 3 read up to position 4 of the first: 10 - 4 + 8 = 14 bytes left.
    return segs_[seg_].size() - pos_ + after_[seg_];
}

bool ContinuedReader::chars(int count, bool wide, QString& out)
{
    // Every character needs at least one byte: a count beyond what is left
    // is damage, and must not make us reserve memory for it.
    if (count > remaining()) {
        out.clear();
        return false;
    }
    // The characters are decoded straight into the QString's own storage.
    out.resize(count);
    return chars(count, wide, reinterpret_cast<char16_t*>(out.data()));
}

bool ContinuedReader::chars(int count, bool wide, char16_t* dst)
{
    int done = 0;
    while (done < count) {
        // A segment boundary reached inside the characters: the next segment's first byte is an
        // option byte whose bit 0 sets the width from there on.
        if (seg_ < segs_.size() && pos_ >= segs_[seg_].size()) {
            // The characters go on in the next CONTINUE, which starts with
            // its own option byte.
            ++seg_;
            pos_ = 0;
            if (seg_ >= segs_.size() || segs_[seg_].isEmpty())
                return false;
            wide = (quint8(segs_[seg_][0]) & 0x01) != 0;
            pos_ = 1;
            continue;
        }
        if (seg_ >= segs_.size())
            return false;
        const QByteArrayView seg = segs_[seg_];
        const qsizetype avail = seg.size() - pos_;
        const uchar* p = reinterpret_cast<const uchar*>(seg.data() + pos_);
        if (wide) {
            // With one byte left, avail / 2 is 0, which is caught just below.
            const int n = int(std::min<qsizetype>(count - done, avail / 2));
            if (n == 0)
                return false;  // half a 16-bit character at a record's end
            for (int i = 0; i < n; ++i)
                dst[done + i] = char16_t(p[2 * i] | (p[2 * i + 1] << 8));
            pos_ += 2 * n;
            done += n;
        } else {
            const int n = int(std::min<qsizetype>(count - done, avail));
            // Each byte widens to one char16_t, which is Latin-1 decoding.
            std::copy_n(p, n, dst + done);
            pos_ += n;
            done += n;
        }
    }
    return true;
}

bool ContinuedReader::bytes(qint64 count, QByteArray& out)
{
    if (count > remaining())
        return false;
    while (count > 0) {
        // The check against remaining() guarantees that ensureByte() finds a segment with bytes
        // left on every pass.
        ensureByte();
        const qsizetype n = std::min<qint64>(count, segs_[seg_].size() - pos_);
        out.append(segs_[seg_].sliced(pos_, n));
        pos_ += n;
        count -= n;
    }
    return true;
}

bool readRichStringHeader(ContinuedReader& in, RichStringHeader& h)
{
    quint8 flags;
    if (!in.u16(h.count) || !in.u8(flags))
        return false;
    // Bit 0x08 announces a run count and bit 0x04 a phonetic size; they follow in that order.
    h.wide = flags & 0x01;
    h.runs = 0;
    h.extSize = 0;
    if (flags & 0x08 && !in.u16(h.runs))
        return false;
    if (flags & 0x04 && !in.u32(h.extSize))
        return false;
    // Every character takes at least a byte: a count beyond what is left
    // is damage, and must not decide how much memory is taken for it.
    return h.count <= in.remaining();
}

bool readRichStringTail(ContinuedReader& in, const RichStringHeader& h, QByteArray& runs, QByteArray& ext)
{
    runs.clear();
    ext.clear();
    // The sum is taken in 64 bits, so 65535 runs of 4 bytes plus a 32-bit size cannot overflow.
    if (qint64(h.runs) * 4 + h.extSize > in.remaining())
        return false;
    return (h.runs == 0 || in.bytes(qint64(h.runs) * 4, runs)) && (h.extSize == 0 || in.bytes(h.extSize, ext));
}

bool readRichString(ContinuedReader& in, RichString& out)
{
    RichStringHeader h;
    if (!readRichStringHeader(in, h) || !in.chars(h.count, h.wide, out.text))
        return false;
    return readRichStringTail(in, h, out.runs, out.ext);
}

namespace {

bool readCharsFlat(QByteArrayView data, qsizetype& pos, int cch, QString& out)
{
    if (pos >= data.size())
        return false;
    const quint8 flags = quint8(data[pos++]);
    const bool wide = flags & 0x01;
    // Rich text runs and phonetic data are counted before the characters.
    qsizetype after = 0;
    if (flags & 0x08) {
        if (pos + 2 > data.size())
            return false;
        after += 4 * qsizetype(biff::u16(data.data() + pos));
        pos += 2;
    }
    if (flags & 0x04) {
        if (pos + 4 > data.size())
            return false;
        after += biff::u32(data.data() + pos);
        pos += 4;
    }
    const qsizetype bytes = wide ? 2 * qsizetype(cch) : cch;
    if (pos + bytes > data.size())
        return false;
    if (wide) {
        out = QString(cch, Qt::Uninitialized);
        for (int i = 0; i < cch; ++i)
            out[i] = QChar(biff::u16(data.data() + pos + 2 * i));
    } else {
        out = QString::fromLatin1(data.data() + pos, cch);
    }
    pos += bytes;
    // Runs and phonetic bytes are skipped; a size reaching past the record clamps pos to its end
    // and still succeeds.
    pos = std::min(data.size(), pos + after);
    return true;
}

}  // namespace

bool readUnicodeString(QByteArrayView data, qsizetype& pos, QString& out)
{
    if (pos + 2 > data.size())
        return false;
    const int cch = biff::u16(data.data() + pos);
    pos += 2;
    return readCharsFlat(data, pos, cch, out);
}

bool readShortString(QByteArrayView data, qsizetype& pos, QString& out)
{
    if (pos + 1 > data.size())
        return false;
    const int cch = quint8(data[pos]);
    pos += 1;
    return readCharsFlat(data, pos, cch, out);
}

bool fitsLatin1(QStringView s)
{
    const char16_t* p = s.utf16();
    // The OR stays below 0x100 exactly when every unit does; an empty string gives true.
    char16_t all = 0;  // every character's bits: no branch per character
    for (qsizetype i = 0; i < s.size(); ++i)
        all |= p[i];
    return all < 0x100;
}

void RecordWriter::grow(qsizetype n)
{
    // Grows to at least twice the capacity, or to the needed size plus 4096: from empty, 4 bytes
    // gives 4100.
    out_.resize(std::max<qsizetype>(2 * cap_, len_ + n + 4096));
    // resize may move the array, and bytes() clears data_, so the pointer is taken again here.
    data_ = out_.data();
    cap_ = out_.size();
}

void RecordWriter::flush()
{
    Q_ASSERT(open_ < 0);
    if (sink_ && len_ > 0 && ok_)
        ok_ = sink_(QByteArrayView(data_, len_));
    // A plain writer keeps its buffer; the others drop it and add its length to spilt_, so pos()
    // is unchanged.
    if (sink_ || counting_) {
        spilt_ += len_;
        len_ = 0;
    }
}

void RecordWriter::passThrough(QByteArrayView b)
{
    if (!sink_ && !counting_) {
        bytes(b);
        return;
    }
    // Flushing first keeps the buffered bytes ahead of b in the sink.
    flush();
    if (sink_ && !b.isEmpty() && ok_)
        ok_ = sink_(b);
    spilt_ += b.size();
}

void RecordWriter::record(quint16 id, QByteArrayView data)
{
    Q_ASSERT(data.size() <= rec::kMaxRecordData);
    char* p = room(4 + data.size());
    put16(p, id);
    put16(p + 2, quint16(data.size()));
    if (!data.isEmpty())
        std::memcpy(p + 4, data.data(), size_t(data.size()));
}

void RecordWriter::chars(QStringView s, bool wide)
{
    // room() still advances len_, so positions stay right although nothing is written.
    if (counting_) {  // only the length counts
        room(wide ? 2 * s.size() : s.size());
        return;
    }
    if (wide) {
        qToLittleEndian<quint16>(s.utf16(), s.size(), room(2 * s.size()));
    } else {
        char* p = room(s.size());
        const char16_t* c = s.utf16();
        for (qsizetype i = 0; i < s.size(); ++i)
            p[i] = char(c[i]);
    }
}

void RecordWriter::unicodeString(QStringView s)
{
    const bool wide = !fitsLatin1(s);
    u16(quint16(s.size()));
    u8(wide ? 1 : 0);
    chars(s, wide);
}

void RecordWriter::shortString(QStringView s)
{
    const bool wide = !fitsLatin1(s);
    u8(quint8(s.size()));
    u8(wide ? 1 : 0);
    chars(s, wide);
}

void RecordWriter::patch32(qsizetype at, quint32 v)
{
    // Those bytes were already handed on; only a counting writer may lose them.
    if (at < spilt_) {
        Q_ASSERT(counting_);
        return;
    }
    // After bytes() data_ is null, so the array's own data is used.
    put32((data_ ? data_ : out_.data()) + (at - spilt_), v);
}

void SstWriter::start(quint32 totalRefs, quint32 uniqueCount)
{
    w_.begin(rec::kSst);
    // headerPos_ gives each string's recordOffset, and dataStart_ is what room() measures from.
    headerPos_ = w_.pos() - rec::kHeaderSize;
    dataStart_ = w_.pos();
    w_.u32(totalRefs);
    w_.u32(uniqueCount);
}

void SstWriter::newContinue()
{
    w_.end();
    // The spill falls between end() and begin(), where no record is open, as spill() requires.
    w_.spill();
    w_.begin(rec::kContinue);
    headerPos_ = w_.pos() - rec::kHeaderSize;
    dataStart_ = w_.pos();
}

void SstWriter::add(QStringView text, QByteArrayView runs, QByteArrayView ext, qsizetype& streamPos,
                    quint16& recordOffset)
{
    const bool wide = !fitsLatin1(text);
    if (runs.isEmpty() && ext.isEmpty())
        return add(text, wide, streamPos, recordOffset);
    write(text, wide, runs, ext, streamPos, recordOffset);
}

void SstWriter::write(QStringView text, bool wide, QByteArrayView runs, QByteArrayView ext, qsizetype& streamPos,
                      quint16& recordOffset)
{
    const int nRuns = int(runs.size() / 4);
    const int unit = wide ? 2 : 1;
    const quint8 flags = quint8((wide ? 0x01 : 0) | (nRuns ? 0x08 : 0) | (ext.isEmpty() ? 0 : 0x04));
    // 2-byte count and option byte, plus 2 for a run count and 4 for a phonetic size: a wide
    // string with both has flags 0x0D and a 9-byte header.
    const int header = 3 + (nRuns ? 2 : 0) + (ext.isEmpty() ? 0 : 4);
    // The header stays whole, together with the first character when there is one.
    const int firstChar = text.isEmpty() ? 0 : (wide ? 2 : 1);
    if (room() < header + firstChar)
        newContinue();
    streamPos = w_.pos();
    // Measured from the record's header, so the first string of the SST is at 12: the 4-byte
    // header plus the two counts.
    recordOffset = quint16(w_.pos() - headerPos_);
    w_.u16(quint16(text.size()));
    w_.u8(flags);
    if (nRuns)
        w_.u16(quint16(nRuns));
    if (!ext.isEmpty())
        w_.u32(quint32(ext.size()));

    QStringView rest = text;
    while (!rest.isEmpty()) {
        // Zero when no byte, or only one byte for a wide character, is left.
        int fit = room() / unit;
        if (fit == 0) {
            newContinue();
            // The new option byte repeats the string's width; it has no run or phonetic bits.
            w_.u8(wide ? 1 : 0);
            continue;
        }
        fit = int(std::min<qsizetype>(fit, rest.size()));
        w_.chars(rest.first(fit), wide);
        rest = rest.sliced(fit);
        if (!rest.isEmpty()) {
            newContinue();
            w_.u8(wide ? 1 : 0);
        }
    }
    for (int i = 0; i < nRuns; ++i) {
        // A 4-byte run is never split, so a CONTINUE opens when fewer than 4 bytes fit.
        if (room() < 4)
            newContinue();
        w_.bytes(runs.sliced(4 * i, 4));
    }
    while (!ext.isEmpty()) {
        // The phonetic block may split at any byte.
        if (room() == 0)
            newContinue();
        const qsizetype n = std::min<qsizetype>(room(), ext.size());
        w_.bytes(ext.first(n));
        ext = ext.sliced(n);
    }
}

void SstWriter::finish()
{
    // Closes the SST or the last CONTINUE and fills in its length.
    w_.end();
}

}  // namespace sheets::biff

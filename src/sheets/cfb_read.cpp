// Reading a compound file from untrusted bytes.
//
// Every sector may belong to one chain only: the reader marks each sector it
// follows and refuses a second visit. That one rule catches loops, chains
// that cross, and streams claiming more than the file holds; it also bounds
// the work and the memory by the input's size, because no byte of the input
// is copied out twice (the mini stream once more, as its container).
#include "sheets/cfb.h"
#include "sheets/cfb_format.h"
#include "sheets/file_kind.h"

#include <QtEndian>

#include <cstring>
#include <optional>

using namespace Qt::StringLiterals;

namespace sheets {
namespace {

using namespace cfb;

quint16 u16(const char* p)
{
    return qFromLittleEndian<quint16>(p);
}
quint32 u32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}
quint64 u64(const char* p)
{
    return qFromLittleEndian<quint64>(p);
}

// The chain length that means "follow it to ENDOFCHAIN".
constexpr quint64 kToEnd = ~quint64(0);

Error corrupt(const QString& what)
{
    return Error {u"文件已损坏："_s + what};
}

// Names such as "\x05SummaryInformation" start with a control character that
// has no place in a message.
QString shownName(const QString& name)
{
    QString shown;
    for (QChar c : name) {
        if (c.unicode() >= 0x20)
            shown += c;
    }
    return shown;
}

// One directory entry as it lies in the file.
struct RawEntry {
    QString name;
    quint8 type = kUnallocated;
    quint32 left = kNoStream, right = kNoStream, child = kNoStream;
    QByteArray clsid;
    quint32 stateBits = 0;
    quint64 created = 0, modified = 0;
    quint32 start = kEndOfChain;
    quint64 size = 0;
};

class Reader {
public:
    explicit Reader(QByteArrayView bytes) : in_(bytes) { }

    Result<CompoundFile> run();

private:
    bool fail(Error e)
    {
        if (!error_)
            error_ = std::move(e);
        return false;
    }
    bool fail(const QString& what) { return fail(corrupt(what)); }

    bool readHeader();
    bool readFat();
    bool readDirectory();
    bool readMiniStreamOnce();
    bool buildStorage(quint32 id, CompoundFile::Entry& into, int depth);
    bool readStreamData(const RawEntry& e, QByteArray& out);

    qint64 sectorOffset(quint32 s) const { return (qint64(s) + 1) << shift_; }
    const char* wholeSector(quint32 s);
    bool walk(quint32 start, quint64 count, std::vector<quint32>& out, const QString& what);
    bool walkMini(quint32 start, quint64 count, std::vector<quint32>& out, const QString& what);

    QByteArrayView in_;
    std::optional<Error> error_;

    int shift_ = kSectorShiftV3;
    qint64 sectorSize_ = 512;
    bool v3_ = true;
    quint32 sectorCount_ = 0;  // sectors after the header sector, the last may be partial
    quint32 miniCutoff_ = kMiniStreamCutoff;
    quint32 fatSectorCount_ = 0;
    quint32 firstDifat_ = kEndOfChain;
    quint32 firstDir_ = kEndOfChain;
    quint32 firstMiniFat_ = kEndOfChain;

    std::vector<quint32> fat_;
    std::vector<bool> used_;  // sectors already claimed by a chain
    std::vector<RawEntry> dir_;
    std::vector<bool> reached_;  // directory entries already placed in the tree

    bool miniLoaded_ = false;
    std::vector<quint32> miniFat_;
    std::vector<bool> miniUsed_;
    QByteArray mini_;
};

Result<CompoundFile> Reader::run()
{
    CompoundFile cf;
    if (readHeader() && readFat() && readDirectory()) {
        CompoundFile::Entry& root = cf.root();
        const RawEntry& r = dir_[0];
        root.name = r.name.isEmpty() ? u"Root Entry"_s : r.name;
        root.clsid = r.clsid;
        root.stateBits = r.stateBits;
        root.created = r.created;
        root.modified = r.modified;
        reached_.assign(dir_.size(), false);
        reached_[0] = true;
        buildStorage(0, root, 0);
    }
    if (error_)
        return *error_;
    return cf;
}

bool Reader::readHeader()
{
    if (in_.size() < qsizetype(sizeof kSignature) || std::memcmp(in_.data(), kSignature, sizeof kSignature) != 0)
        return fail(filekind::withoutCompoundFile(in_));
    if (in_.size() < kHeaderSize)
        return fail(u"文件被截断，连文件头都不完整"_s);
    const char* h = in_.data();
    if (u16(h + header::byteOrder) != kByteOrderMark)
        return fail(u"复合文档的字节序标记无效"_s);
    const quint16 major = u16(h + header::majorVersion);
    if (major != 3 && major != 4)
        return fail(Error {u"不支持的复合文档版本（%1）"_s.arg(major)});
    v3_ = major == 3;
    shift_ = u16(h + header::sectorShift);
    if (shift_ != kSectorShiftV3 && shift_ != kSectorShiftV4)
        return fail(u"复合文档的扇区大小无效（2的%1次方字节）"_s.arg(shift_));
    if (u16(h + header::miniSectorShift) != kMiniSectorShift)
        return fail(u"复合文档的小扇区大小无效"_s);
    sectorSize_ = qint64(1) << shift_;
    if (in_.size() < sectorSize_)
        return fail(u"文件被截断，连文件头都不完整"_s);

    // The last sector may stop short of its full size; some writers do not
    // pad it. Only the bytes a stream needs have to be there.
    const qint64 after = in_.size() - sectorSize_;
    const qint64 sectors = (after + sectorSize_ - 1) >> shift_;
    sectorCount_ = quint32(qMin<qint64>(sectors, kMaxRegularSector));

    fatSectorCount_ = u32(h + header::fatSectorCount);
    firstDir_ = u32(h + header::firstDirectorySector);
    miniCutoff_ = u32(h + header::miniStreamCutoff);
    firstMiniFat_ = u32(h + header::firstMiniFatSector);
    firstDifat_ = u32(h + header::firstDifatSector);
    if (fatSectorCount_ == 0 || fatSectorCount_ > sectorCount_)
        return fail(u"FAT扇区数目（%1）与文件大小不符"_s.arg(fatSectorCount_));
    used_.assign(sectorCount_, false);
    return true;
}

const char* Reader::wholeSector(quint32 s)
{
    const qint64 off = sectorOffset(s);
    if (s >= sectorCount_ || off + sectorSize_ > in_.size()) {
        fail(u"扇区%1超出文件末尾，文件可能被截断"_s.arg(s));
        return nullptr;
    }
    return in_.data() + off;
}

bool Reader::readFat()
{
    // The header lists the first 109 FAT sectors; a chain of DIFAT sectors
    // lists the rest, each ending with the number of the next.
    std::vector<quint32> fatSectors;
    fatSectors.reserve(fatSectorCount_);
    const char* h = in_.data();
    for (int i = 0; i < kHeaderDifatEntries && fatSectors.size() < fatSectorCount_; ++i)
        fatSectors.push_back(u32(h + header::difat + 4 * i));

    const quint32 perDifat = quint32(sectorSize_ / 4) - 1;
    quint32 d = firstDifat_;
    while (fatSectors.size() < fatSectorCount_) {
        if (d >= sectorCount_)
            return fail(u"DIFAT扇区链中断，FAT扇区不全"_s);
        if (used_[d])
            return fail(u"DIFAT扇区链出现循环"_s);
        used_[d] = true;
        const char* p = wholeSector(d);
        if (!p)
            return false;
        for (quint32 i = 0; i < perDifat && fatSectors.size() < fatSectorCount_; ++i)
            fatSectors.push_back(u32(p + 4 * i));
        d = u32(p + 4 * perDifat);
    }

    const qint64 perFat = sectorSize_ / 4;
    fat_.resize(size_t(fatSectors.size() * perFat));
    for (size_t i = 0; i < fatSectors.size(); ++i) {
        const quint32 s = fatSectors[i];
        if (s >= sectorCount_)
            return fail(u"FAT扇区的编号（%1）超出文件末尾"_s.arg(s));
        if (used_[s])
            return fail(u"FAT扇区%1被重复使用"_s.arg(s));
        used_[s] = true;
        const char* p = wholeSector(s);
        if (!p)
            return false;
        for (qint64 j = 0; j < perFat; ++j)
            fat_[size_t(i * perFat + j)] = u32(p + 4 * j);
    }
    return true;
}

// Follows a FAT chain from `start` for `count` sectors, or to its end when
// count is kToEnd, claiming each sector.
bool Reader::walk(quint32 start, quint64 count, std::vector<quint32>& out, const QString& what)
{
    const bool toEnd = count == kToEnd;
    if (!toEnd && count > sectorCount_)
        return fail(u"%1的长度超出文件所能容纳的大小，文件可能被截断"_s.arg(what));
    out.reserve(size_t(toEnd ? 1 : count));
    quint32 s = start;
    while (toEnd || out.size() < count) {
        if (s == kEndOfChain) {
            if (toEnd)
                return true;
            return fail(u"%1的扇区链比其长度短"_s.arg(what));
        }
        if (s > kMaxRegularSector)
            return fail(u"%1的扇区链中断"_s.arg(what));
        if (s >= sectorCount_)
            return fail(u"%1的扇区链指向文件末尾之外，文件可能被截断"_s.arg(what));
        if (used_[s])
            return fail(u"%1的扇区链出现循环或与其他数据交叉"_s.arg(what));
        used_[s] = true;
        out.push_back(s);
        s = s < fat_.size() ? fat_[s] : kFreeSector;
    }
    return true;
}

bool Reader::walkMini(quint32 start, quint64 count, std::vector<quint32>& out, const QString& what)
{
    const quint64 miniSectors = quint64(mini_.size() + kMiniSectorSize - 1) / kMiniSectorSize;
    if (count > miniSectors)
        return fail(u"%1的长度超出小数据流所能容纳的大小"_s.arg(what));
    out.reserve(size_t(count));
    quint32 s = start;
    while (out.size() < count) {
        if (s == kEndOfChain)
            return fail(u"%1的扇区链比其长度短"_s.arg(what));
        if (s >= miniSectors || s >= miniFat_.size())
            return fail(u"%1的小扇区链指向小数据流之外"_s.arg(what));
        if (miniUsed_[s])
            return fail(u"%1的小扇区链出现循环或与其他数据交叉"_s.arg(what));
        miniUsed_[s] = true;
        out.push_back(s);
        s = miniFat_[s];
    }
    return true;
}

bool Reader::readDirectory()
{
    std::vector<quint32> sectors;
    if (!walk(firstDir_, kToEnd, sectors, u"目录"_s))
        return false;
    if (sectors.empty())
        return fail(u"没有目录"_s);
    const qint64 perSector = sectorSize_ / kDirEntrySize;
    dir_.resize(size_t(sectors.size() * perSector));
    for (size_t i = 0; i < sectors.size(); ++i) {
        const char* p = wholeSector(sectors[i]);
        if (!p)
            return false;
        for (qint64 j = 0; j < perSector; ++j, p += kDirEntrySize) {
            RawEntry& e = dir_[size_t(i * perSector + j)];
            e.type = quint8(p[dirent::objectType]);
            if (e.type == kUnallocated)
                continue;
            const quint16 nameBytes = u16(p + dirent::nameLength);
            if (nameBytes > 64 || nameBytes % 2 != 0)
                return fail(u"目录项的名称长度无效"_s);
            qsizetype units = nameBytes >= 2 ? nameBytes / 2 - 1 : 0;
            QString name(units, Qt::Uninitialized);
            for (qsizetype k = 0; k < units; ++k)
                name[k] = QChar(u16(p + dirent::name + 2 * k));
            if (const qsizetype nul = name.indexOf(QChar(0)); nul >= 0)
                name.truncate(nul);
            e.name = std::move(name);
            e.left = u32(p + dirent::left);
            e.right = u32(p + dirent::right);
            e.child = u32(p + dirent::child);
            const QByteArrayView clsid(p + dirent::clsid, 16);
            if (clsid.count('\0') != 16)
                e.clsid = clsid.toByteArray();
            e.stateBits = u32(p + dirent::stateBits);
            e.created = u64(p + dirent::created);
            e.modified = u64(p + dirent::modified);
            e.start = u32(p + dirent::startSector);
            // Version 3 writers of old left the upper half of the size
            // uninitialised; it cannot be meaningful with 512-byte sectors.
            e.size = v3_ || shift_ == kSectorShiftV3 ? u32(p + dirent::streamSize) : u64(p + dirent::streamSize);
        }
    }
    if (dir_[0].type != kRootStorage)
        return fail(u"根目录项无效"_s);
    return true;
}

// Loads the mini FAT and the mini stream the first time a small stream
// needs them.
bool Reader::readMiniStreamOnce()
{
    if (miniLoaded_)
        return true;
    miniLoaded_ = true;
    std::vector<quint32> sectors;
    if (!walk(firstMiniFat_, kToEnd, sectors, u"小扇区分配表"_s))
        return false;
    const qint64 perSector = sectorSize_ / 4;
    miniFat_.resize(size_t(sectors.size() * perSector));
    for (size_t i = 0; i < sectors.size(); ++i) {
        const char* p = wholeSector(sectors[i]);
        if (!p)
            return false;
        for (qint64 j = 0; j < perSector; ++j)
            miniFat_[size_t(i * perSector + j)] = u32(p + 4 * j);
    }
    RawEntry container = dir_[0];
    container.name = u"小数据流"_s;
    if (!readStreamData(container, mini_))
        return false;
    miniUsed_.assign(size_t((mini_.size() + kMiniSectorSize - 1) / kMiniSectorSize), false);
    return true;
}

bool Reader::readStreamData(const RawEntry& e, QByteArray& out)
{
    out.clear();
    if (e.size == 0)
        return true;
    const QString what = u"数据流“%1”"_s.arg(shownName(e.name));
    // The root's own data is the mini stream's container: always in sectors.
    const bool inMini = e.type != kRootStorage && e.size < miniCutoff_;
    std::vector<quint32> chain;
    if (inMini) {
        if (!readMiniStreamOnce())
            return false;
        if (!walkMini(e.start, (e.size + kMiniSectorSize - 1) / kMiniSectorSize, chain, what))
            return false;
        out = QByteArray(qsizetype(e.size), Qt::Uninitialized);
        for (size_t i = 0; i < chain.size(); ++i) {
            const qint64 from = qint64(chain[i]) * kMiniSectorSize;
            const qint64 n = qMin<qint64>(kMiniSectorSize, qint64(e.size) - qint64(i) * kMiniSectorSize);
            if (from + n > mini_.size())
                return fail(u"%1超出小数据流末尾"_s.arg(what));
            std::memcpy(out.data() + i * kMiniSectorSize, mini_.constData() + from, size_t(n));
        }
        return true;
    }
    // Sizes come from the file and may be anything up to 2^64 - 1: no
    // rounding up by addition here.
    const quint64 count = (e.size >> shift_) + ((e.size & quint64(sectorSize_ - 1)) != 0);
    if (count > sectorCount_)  // before walking, so that the size is known to fit
        return fail(u"%1的长度超出文件所能容纳的大小，文件可能被截断"_s.arg(what));
    if (!walk(e.start, count, chain, what))
        return false;
    out = QByteArray(qsizetype(e.size), Qt::Uninitialized);
    for (size_t i = 0; i < chain.size(); ++i) {
        const qint64 from = sectorOffset(chain[i]);
        const qint64 n = qMin<qint64>(sectorSize_, qint64(e.size) - (qint64(i) << shift_));
        if (from + n > in_.size())
            return fail(u"%1超出文件末尾，文件可能被截断"_s.arg(what));
        std::memcpy(out.data() + (qint64(i) << shift_), in_.data() + from, size_t(n));
    }
    return true;
}

// Fills `into` with the children of storage `id`, in the directory's order:
// an in-order walk of the siblings' binary tree.
bool Reader::buildStorage(quint32 id, CompoundFile::Entry& into, int depth)
{
    if (depth >= kMaxStorageDepth)
        return fail(u"存储嵌套过深"_s);
    std::vector<quint32> order;
    std::vector<quint32> stack;
    quint32 cur = dir_[id].child;
    while (cur != kNoStream || !stack.empty()) {
        while (cur != kNoStream) {
            if (cur >= dir_.size())
                return fail(u"目录项编号（%1）超出范围"_s.arg(cur));
            if (reached_[cur])
                return fail(u"目录树中有循环"_s);
            reached_[cur] = true;
            const quint8 t = dir_[cur].type;
            if (t != kStorage && t != kStream)
                return fail(u"目录项%1的类型（%2）无效"_s.arg(cur).arg(int(t)));
            stack.push_back(cur);
            cur = dir_[cur].left;
        }
        cur = stack.back();
        stack.pop_back();
        order.push_back(cur);
        cur = dir_[cur].right;
    }

    into.children.resize(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const RawEntry& r = dir_[order[i]];
        CompoundFile::Entry& e = into.children[i];
        e.name = r.name;
        e.clsid = r.clsid;
        e.stateBits = r.stateBits;
        e.isStorage = r.type == kStorage;
        if (e.isStorage) {
            e.created = r.created;
            e.modified = r.modified;
            if (!buildStorage(order[i], e, depth + 1))
                return false;
        } else if (!readStreamData(r, e.data)) {
            return false;
        }
    }
    return true;
}

}  // namespace

Result<CompoundFile> CompoundFile::read(QByteArrayView bytes)
{
    return Reader(bytes).run();
}

}  // namespace sheets

// Writing a version 3 compound file.
//
// The layout is planned first and the file then goes to a device: what comes
// before the regular streams from one buffer, the regular streams straight
// from their entries, so writing holds no second copy of them. Every chain
// is contiguous:
//
//   header | FAT | DIFAT | directory | mini FAT | mini stream | streams...
#include "sheets/cfb.h"
#include "sheets/cfb_format.h"

#include <QBuffer>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>

using namespace Qt::StringLiterals;

namespace sheets {
namespace {

using namespace cfb;
using Entry = CompoundFile::Entry;

constexpr qint64 kSector = 512;
constexpr qint64 kPerFatSector = kSector / 4;
constexpr qint64 kPerDifatSector = kPerFatSector - 1;
constexpr qint64 kEntriesPerSector = kSector / kDirEntrySize;
constexpr qint64 kMaxStreamSize = qint64(1) << 31;  // a version 3 file's limit

void put16(char* p, quint16 v)
{
    qToLittleEndian(v, p);
}
void put32(char* p, quint32 v)
{
    qToLittleEndian(v, p);
}
void put64(char* p, quint64 v)
{
    qToLittleEndian(v, p);
}

qint64 ceilDiv(qint64 a, qint64 b)
{
    return (a + b - 1) / b;
}

// One directory entry on its way to the file.
struct Node {
    const Entry* entry = nullptr;
    bool isRoot = false;
    quint32 left = kNoStream, right = kNoStream, child = kNoStream;
    Color color = kBlack;
    bool inMini = false;
    quint32 start = kEndOfChain;  // first sector or mini sector
    qint64 size = 0;
};

struct Layout {
    qint64 fat = 0, difat = 0, directory = 0, miniFat = 0, miniStream = 0, streams = 0;
    qint64 miniSectors = 0;
    qint64 total() const { return fat + difat + directory + miniFat + miniStream + streams; }
    // First sector of each region, in file order.
    qint64 fatStart() const { return 0; }
    qint64 difatStart() const { return fat; }
    qint64 directoryStart() const { return difatStart() + difat; }
    qint64 miniFatStart() const { return directoryStart() + directory; }
    qint64 miniStreamStart() const { return miniFatStart() + miniFat; }
    qint64 streamsStart() const { return miniStreamStart() + miniStream; }
};

class Writer {
public:
    explicit Writer(const Entry& root, const Entry* generated = nullptr,
                    const CompoundFile::StreamSource* source = nullptr)
        : root_(root), generated_(generated), source_(source)
    {
    }
    // Numbers the entries and gives every region and stream its sectors;
    // returns the size of the file, or why it cannot be written.
    Result<qint64> plan();
    // Writes the planned file: everything before the regular streams from
    // one buffer, then each regular stream straight from its entry, so that
    // a large file is not held twice in memory.
    Status write(QIODevice& device) const;

private:
    bool flatten();
    quint32 buildTree(const std::vector<quint32>& ids, qint64 lo, qint64 hi, int depth, int redDepth);
    bool checkName(const Entry& e);
    void placeStreams();
    void writeHeader(char* p) const;
    void writeFat(char* fat) const;
    void writeDifat(char* difat) const;
    void writeDirectory(char* dir) const;
    void writeDirectoryEntry(char* p, const Node& n) const;
    void writeMiniStream(char* miniFat, char* mini) const;
    Status writeStreams(QIODevice& device) const;

    const Entry& root_;
    // The stream whose bytes `source_` makes while it is written.
    const Entry* generated_;
    const CompoundFile::StreamSource* source_;
    std::optional<Error> error_;
    std::vector<Node> nodes_;
    Layout L_;
};

bool Writer::checkName(const Entry& e)
{
    const QString& n = e.name;
    if (n.isEmpty() || n.size() > kMaxNameUnits) {
        error_ = Error {u"条目名称“%1”的长度必须在1到31个字符之间"_s.arg(n)};
        return false;
    }
    for (QChar c : n) {
        if (c == u'/' || c == u'\\' || c == u':' || c == u'!') {
            error_ = Error {u"条目名称“%1”含有不允许的字符 / \\ : !"_s.arg(n)};
            return false;
        }
    }
    if (!e.clsid.isEmpty() && e.clsid.size() != 16) {
        error_ = Error {u"条目“%1”的CLSID必须是16字节"_s.arg(n)};
        return false;
    }
    if (!e.isStorage && (&e == generated_ ? source_->size : e.data.size()) > kMaxStreamSize) {
        error_ = Error {u"数据流“%1”超过2 GB，复合文档无法容纳"_s.arg(n)};
        return false;
    }
    return true;
}

// Builds a balanced binary tree over ids[lo, hi) sorted by name and returns
// its top. Sibling sizes differ by at most one at every node, so every empty
// link lies at the deepest level or the one above it; colouring exactly the
// deepest level red then gives every path the same number of black nodes,
// never two reds in a row, and a black top: a valid red-black tree.
quint32 Writer::buildTree(const std::vector<quint32>& ids, qint64 lo, qint64 hi, int depth, int redDepth)
{
    if (lo >= hi)
        return kNoStream;
    const qint64 mid = lo + (hi - lo) / 2;
    Node& n = nodes_[ids[size_t(mid)]];
    n.color = depth == redDepth && depth > 0 ? kRed : kBlack;
    n.left = buildTree(ids, lo, mid, depth + 1, redDepth);
    n.right = buildTree(ids, mid + 1, hi, depth + 1, redDepth);
    return ids[size_t(mid)];
}

// Numbers the entries storage by storage (the root is 0) and links each
// storage's children as a red-black tree.
bool Writer::flatten()
{
    if (!root_.clsid.isEmpty() && root_.clsid.size() != 16) {
        error_ = Error {u"根条目的CLSID必须是16字节"_s};
        return false;
    }
    nodes_.push_back(Node {&root_, true});
    std::deque<quint32> storages {0};
    while (!storages.empty()) {
        const quint32 parent = storages.front();
        storages.pop_front();
        const Entry& p = *nodes_[parent].entry;
        std::vector<const Entry*> kids;
        kids.reserve(p.children.size());
        for (const Entry& c : p.children) {
            if (!checkName(c))
                return false;
            kids.push_back(&c);
        }
        std::stable_sort(kids.begin(), kids.end(), [](const Entry* a, const Entry* b) {
            return CompoundFile::compareNames(a->name, b->name) < 0;
        });
        for (size_t i = 1; i < kids.size(); ++i) {
            if (CompoundFile::compareNames(kids[i - 1]->name, kids[i]->name) == 0) {
                error_ = Error {u"同一存储中有两个名为“%1”的条目"_s.arg(kids[i]->name)};
                return false;
            }
        }
        std::vector<quint32> ids;
        ids.reserve(kids.size());
        for (const Entry* k : kids) {
            ids.push_back(quint32(nodes_.size()));
            nodes_.push_back(Node {k});
            if (k->isStorage)
                storages.push_back(ids.back());
        }
        const qint64 count = qint64(ids.size());
        int deepest = 0;
        while ((qint64(1) << (deepest + 1)) - 1 < count)
            ++deepest;
        nodes_[parent].child = buildTree(ids, 0, count, 0, deepest);
    }
    if (nodes_.size() >= kMaxRegularSector) {
        error_ = Error {u"复合文档的条目太多"_s};
        return false;
    }
    return true;
}

// Writes the FAT entries of a contiguous chain of `count` sectors from `first`.
void chainFat(char* fat, qint64 first, qint64 count)
{
    for (qint64 i = 0; i < count; ++i)
        put32(fat + 4 * (first + i), i + 1 < count ? quint32(first + i + 1) : kEndOfChain);
}

void Writer::writeDirectoryEntry(char* p, const Node& n) const
{
    const Entry& e = *n.entry;
    std::memset(p, 0, kDirEntrySize);
    const QString name = n.isRoot && (e.name.isEmpty() || e.name.size() > kMaxNameUnits) ? u"Root Entry"_s : e.name;
    for (qsizetype i = 0; i < name.size(); ++i)
        put16(p + dirent::name + 2 * i, name[i].unicode());
    put16(p + dirent::nameLength, quint16((name.size() + 1) * 2));
    p[dirent::objectType] = char(n.isRoot ? kRootStorage : e.isStorage ? kStorage : kStream);
    p[dirent::color] = char(n.color);
    put32(p + dirent::left, n.left);
    put32(p + dirent::right, n.right);
    put32(p + dirent::child, n.child);
    if (e.clsid.size() == 16)
        std::memcpy(p + dirent::clsid, e.clsid.constData(), 16);
    put32(p + dirent::stateBits, e.stateBits);
    if (e.isStorage || n.isRoot) {
        // The root's creation time belongs to the file, not to the entry.
        put64(p + dirent::created, n.isRoot ? 0 : e.created);
        put64(p + dirent::modified, e.modified);
    }
    put32(p + dirent::startSector, n.start);
    put64(p + dirent::streamSize, quint64(n.size));
}

// Sizes of the regions; streams get their places in the same pass.
void Writer::placeStreams()
{
    L_.directory = ceilDiv(qint64(nodes_.size()), kEntriesPerSector);
    qint64 nextMini = 0;
    qint64 nextSector = 0;  // relative to the first stream sector
    for (Node& n : nodes_) {
        if (n.isRoot || n.entry->isStorage)
            continue;
        n.size = n.entry == generated_ ? source_->size : n.entry->data.size();
        if (n.size == 0)
            continue;
        if (n.size < qint64(kMiniStreamCutoff)) {
            n.inMini = true;
            n.start = quint32(nextMini);
            nextMini += ceilDiv(n.size, kMiniSectorSize);
        } else {
            n.start = quint32(nextSector);
            nextSector += ceilDiv(n.size, kSector);
        }
    }
    L_.miniSectors = nextMini;
    L_.miniFat = ceilDiv(L_.miniSectors, kPerFatSector);
    L_.miniStream = ceilDiv(L_.miniSectors * kMiniSectorSize, kSector);
    L_.streams = nextSector;
    // The FAT must also map its own sectors and the DIFAT's.
    for (;;) {
        const qint64 fat = ceilDiv(L_.total(), kPerFatSector);
        const qint64 difat = fat > kHeaderDifatEntries ? ceilDiv(fat - kHeaderDifatEntries, kPerDifatSector) : 0;
        if (fat == L_.fat && difat == L_.difat)
            break;
        L_.fat = fat;
        L_.difat = difat;
    }
}

Result<qint64> Writer::plan()
{
    if (!flatten())
        return *error_;
    placeStreams();
    if (L_.total() >= qint64(kMaxRegularSector))
        return Error {u"数据太大，复合文档无法容纳"_s};
    for (Node& n : nodes_) {
        if (!n.isRoot && !n.entry->isStorage && n.size > 0 && !n.inMini)
            n.start = quint32(L_.streamsStart() + n.start);
    }
    Node& root = nodes_[0];
    root.start = L_.miniSectors > 0 ? quint32(L_.miniStreamStart()) : kEndOfChain;
    root.size = L_.miniSectors * kMiniSectorSize;
    return kHeaderSize + L_.total() * kSector;
}

void Writer::writeHeader(char* p) const
{
    std::memcpy(p + header::signature, kSignature, sizeof kSignature);
    std::memset(p + header::clsid, 0, header::minorVersion - header::clsid);
    put16(p + header::minorVersion, kMinorVersion);
    put16(p + header::majorVersion, 3);
    put16(p + header::byteOrder, kByteOrderMark);
    put16(p + header::sectorShift, kSectorShiftV3);
    put16(p + header::miniSectorShift, kMiniSectorShift);
    std::memset(p + header::reserved, 0, header::directorySectorCount - header::reserved);
    put32(p + header::directorySectorCount, 0);  // version 3 does not count them
    put32(p + header::fatSectorCount, quint32(L_.fat));
    put32(p + header::firstDirectorySector, quint32(L_.directoryStart()));
    put32(p + header::transactionSignature, 0);
    put32(p + header::miniStreamCutoff, kMiniStreamCutoff);
    put32(p + header::firstMiniFatSector, L_.miniFat ? quint32(L_.miniFatStart()) : kEndOfChain);
    put32(p + header::miniFatSectorCount, quint32(L_.miniFat));
    put32(p + header::firstDifatSector, L_.difat ? quint32(L_.difatStart()) : kEndOfChain);
    put32(p + header::difatSectorCount, quint32(L_.difat));
    for (int i = 0; i < kHeaderDifatEntries; ++i)
        put32(p + header::difat + 4 * i, i < L_.fat ? quint32(L_.fatStart() + i) : kFreeSector);
}

// FAT: contiguous sectors from the start, so it can be written as one array.
void Writer::writeFat(char* fat) const
{
    std::memset(fat, 0xFF, size_t(L_.fat * kSector));  // kFreeSector
    for (qint64 i = 0; i < L_.fat; ++i)
        put32(fat + 4 * (L_.fatStart() + i), kFatSector);
    for (qint64 i = 0; i < L_.difat; ++i)
        put32(fat + 4 * (L_.difatStart() + i), kDifatSector);
    chainFat(fat, L_.directoryStart(), L_.directory);
    chainFat(fat, L_.miniFatStart(), L_.miniFat);
    chainFat(fat, L_.miniStreamStart(), L_.miniStream);
    for (const Node& n : nodes_) {
        if (!n.isRoot && !n.entry->isStorage && n.size > 0 && !n.inMini)
            chainFat(fat, n.start, ceilDiv(n.size, kSector));
    }
}

// DIFAT: the FAT sectors beyond the header's 109, then the next DIFAT sector.
void Writer::writeDifat(char* difat) const
{
    for (qint64 d = 0; d < L_.difat; ++d) {
        char* p = difat + d * kSector;
        for (qint64 i = 0; i < kPerDifatSector; ++i) {
            const qint64 k = kHeaderDifatEntries + d * kPerDifatSector + i;
            put32(p + 4 * i, k < L_.fat ? quint32(L_.fatStart() + k) : kFreeSector);
        }
        put32(p + 4 * kPerDifatSector, d + 1 < L_.difat ? quint32(L_.difatStart() + d + 1) : kEndOfChain);
    }
}

// Directory, padded with unallocated entries.
void Writer::writeDirectory(char* dir) const
{
    for (qint64 i = 0; i < L_.directory * kEntriesPerSector; ++i) {
        char* p = dir + i * kDirEntrySize;
        if (i < qint64(nodes_.size())) {
            writeDirectoryEntry(p, nodes_[size_t(i)]);
        } else {
            std::memset(p, 0, kDirEntrySize);
            put32(p + dirent::left, kNoStream);
            put32(p + dirent::right, kNoStream);
            put32(p + dirent::child, kNoStream);
        }
    }
}

// Mini FAT and mini stream: the small streams, one after another.
void Writer::writeMiniStream(char* miniFat, char* mini) const
{
    std::memset(miniFat, 0xFF, size_t(L_.miniFat * kSector));
    std::memset(mini, 0, size_t(L_.miniStream * kSector));
    for (const Node& n : nodes_) {
        if (!n.inMini)
            continue;
        chainFat(miniFat, n.start, ceilDiv(n.size, kMiniSectorSize));
        std::memcpy(mini + qint64(n.start) * kMiniSectorSize, n.entry->data.constData(), size_t(n.size));
    }
}

// The regular streams were given their sectors in entry order, one after
// another, each padded to a whole sector.
// Passes what a stream's source writes on to the file, counting it: a
// source that writes other than it promised would leave a damaged file.
class CountingDevice : public QIODevice {
public:
    explicit CountingDevice(QIODevice& target) : target_(target) { open(QIODevice::WriteOnly); }
    qint64 written() const { return written_; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        const qint64 n = target_.write(data, len);
        if (n > 0)
            written_ += n;
        if (n != len)
            setErrorString(target_.errorString());
        return n;
    }

private:
    QIODevice& target_;
    qint64 written_ = 0;
};

Status Writer::writeStreams(QIODevice& device) const
{
    const QByteArray padding(kSector, '\0');
    for (const Node& n : nodes_) {
        if (n.isRoot || n.entry->isStorage || n.size == 0 || n.inMini)
            continue;
        const qint64 tail = ceilDiv(n.size, kSector) * kSector - n.size;
        if (n.entry == generated_) {
            CountingDevice counted(device);
            if (Status st = source_->write(counted); !st)
                return st;
            if (counted.written() != n.size)
                return Error {u"数据流“%1”写出的长度与预计的不符"_s.arg(n.entry->name)};
        } else if (device.write(n.entry->data) != n.size) {
            return Error {u"写入文件失败：%1"_s.arg(device.errorString())};
        }
        if (device.write(padding.constData(), tail) != tail)
            return Error {u"写入文件失败：%1"_s.arg(device.errorString())};
    }
    return Ok {};
}

Status Writer::write(QIODevice& device) const
{
    QByteArray head(kHeaderSize + L_.streamsStart() * kSector, Qt::Uninitialized);
    auto sector = [&](qint64 s) { return head.data() + kHeaderSize + s * kSector; };
    writeHeader(head.data());
    writeFat(sector(L_.fatStart()));
    writeDifat(sector(L_.difatStart()));
    writeDirectory(sector(L_.directoryStart()));
    writeMiniStream(sector(L_.miniFatStart()), sector(L_.miniStreamStart()));
    if (device.write(head) != head.size())
        return Error {u"写入文件失败：%1"_s.arg(device.errorString())};
    return writeStreams(device);
}

}  // namespace

Result<QByteArray> CompoundFile::write() const
{
    Writer writer(root_);
    auto size = writer.plan();
    if (!size)
        return size.error();
    QByteArray bytes;
    bytes.reserve(size.value());
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (Status st = writer.write(buffer); !st)
        return st.error();
    return bytes;
}

Status CompoundFile::write(QIODevice& device) const
{
    Writer writer(root_);
    auto size = writer.plan();
    if (!size)
        return size.error();
    return writer.write(device);
}

Status CompoundFile::write(QIODevice& device, const QString& name, const StreamSource& source) const
{
    // The stream gets its entry in a copy of the tree (the streams' bytes
    // are shared, not copied).
    CompoundFile file = *this;
    if (source.size < qint64(kMiniStreamCutoff)) {
        // A small stream goes into the mini stream, which is written from
        // bytes in memory: made first.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (Status st = source.write(buffer); !st)
            return st;
        if (bytes.size() != source.size)
            return Error {u"数据流“%1”写出的长度与预计的不符"_s.arg(name)};
        file.setStream(name, std::move(bytes));
        return file.write(device);
    }
    file.setStream(name, {});
    Writer writer(file.root_, child(file.root_, name), &source);
    auto size = writer.plan();
    if (!size)
        return size.error();
    return writer.write(device);
}

}  // namespace sheets

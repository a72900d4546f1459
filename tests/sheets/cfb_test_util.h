// Helpers shared by the compound-file tests: building entry trees from short
// specs, comparing trees, and a plain look at a file's raw structures that
// does not go through the reader under test. errorOf serves every codec test.
#pragma once

#include "sheets/cfb.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <vector>

namespace cfbtest {

using sheets::CompoundFile;
using Entry = CompoundFile::Entry;

// The bytes peers/cfb_gsf_write.py writes for "name:N": byte i is
// (i * 7 + length of name) % 251.
inline QByteArray pattern(const QString& name, qsizetype n)
{
    QByteArray b(n, Qt::Uninitialized);
    const qsizetype k = name.size();
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char((i * 7 + k) % 251);
    return b;
}

// Builds a tree from specs like those of peers/cfb_gsf_write.py: "a/b:100"
// is a stream of 100 pattern bytes in storage a, "a/" an empty storage.
inline CompoundFile fromSpecs(const QStringList& specs)
{
    CompoundFile cf;
    for (const QString& spec : specs) {
        const bool storage = spec.endsWith(u'/');
        QString path = storage ? spec.chopped(1) : spec.section(u':', 0, -2);
        const QStringList parts = path.split(u'/');
        Entry* at = &cf.root();
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const bool last = i + 1 == parts.size();
            Entry* next = CompoundFile::child(*at, parts[i]);
            if (!next) {
                Entry e;
                e.name = parts[i];
                e.isStorage = !last || storage;
                if (last && !storage)
                    e.data = pattern(parts[i], spec.section(u':', -1).toLongLong());
                at->children.push_back(std::move(e));
                next = &at->children.back();
            }
            at = next;
        }
    }
    return cf;
}

// The first difference between two trees, or an empty string.
inline QString difference(const Entry& a, const Entry& b, const QString& path = QStringLiteral("/"))
{
    auto at = [&](const char* what) { return path + QStringLiteral(": ") + QString::fromLatin1(what); };
    if (a.name != b.name)
        return at("name ") + a.name + QStringLiteral(" vs ") + b.name;
    if (a.isStorage != b.isStorage)
        return at("kind");
    if (a.data != b.data)
        return at("data (sizes %1 and %2)").arg(a.data.size()).arg(b.data.size());
    if (a.clsid != b.clsid)
        return at("clsid");
    if (a.stateBits != b.stateBits)
        return at("state bits");
    if (a.created != b.created || a.modified != b.modified)
        return at("times");
    if (a.children.size() != b.children.size())
        return at("child count %1 vs %2").arg(a.children.size()).arg(b.children.size());
    for (size_t i = 0; i < a.children.size(); ++i) {
        const QString d = difference(a.children[i], b.children[i], path + a.children[i].name + u'/');
        if (!d.isEmpty())
            return d;
    }
    return {};
}

// Entry order within each storage does not matter to the format: compare
// after sorting siblings by the directory's order.
inline void sortTree(Entry& e)
{
    std::sort(e.children.begin(), e.children.end(),
              [](const Entry& x, const Entry& y) { return CompoundFile::compareNames(x.name, y.name) < 0; });
    for (Entry& c : e.children)
        sortTree(c);
}

// Zeroes every creation and modification time in the tree, for comparing
// with files whose writer stamps storages with times.
inline void clearTimes(Entry& e)
{
    e.created = e.modified = 0;
    for (Entry& c : e.children)
        clearTimes(c);
}

// The error of a result for QVERIFY2, which evaluates its message even when
// the check passes.
template <typename T>
QByteArray errorOf(const sheets::Result<T>& r)
{
    return r.ok() ? QByteArray() : r.error().message.toUtf8();
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// A fixture file of tests/sheets/data; empty when it cannot be read.
inline QByteArray readDataFile(const QString& name)
{
    return readFile(QStringLiteral(SHEETS_TEST_DATA) + u'/' + name);
}

// A direct look at a well-formed file's header, FAT and directory.
struct RawFile {
    struct Dir {
        QString name;
        int type = 0, color = 0;
        quint32 left = 0, right = 0, child = 0, start = 0;
        quint64 size = 0;
        qint64 offset = 0;  // of the entry in the file
    };
    QByteArray bytes;
    int shift = 9;
    std::vector<quint32> fatSectors;
    std::vector<quint32> fat;
    std::vector<Dir> dir;

    static quint16 u16(const char* p) { return qFromLittleEndian<quint16>(p); }
    static quint32 u32(const char* p) { return qFromLittleEndian<quint32>(p); }
    quint32 header32(int off) const { return u32(bytes.constData() + off); }
    qint64 sectorOffset(quint32 s) const { return (qint64(s) + 1) << shift; }
    // The file offset of sector s's own entry in the FAT.
    qint64 fatEntryOffset(quint32 s) const
    {
        const qint64 per = (qint64(1) << shift) / 4;
        return sectorOffset(fatSectors[size_t(s / per)]) + 4 * (s % per);
    }

    static RawFile parse(const QByteArray& b)
    {
        RawFile r;
        r.bytes = b;
        r.shift = u16(b.constData() + 30);
        const qint64 ss = qint64(1) << r.shift;
        const quint32 fatCount = r.header32(44);
        for (int i = 0; i < 109 && r.fatSectors.size() < fatCount; ++i)
            r.fatSectors.push_back(r.header32(76 + 4 * i));
        for (quint32 d = r.header32(68); r.fatSectors.size() < fatCount;) {
            const char* p = b.constData() + r.sectorOffset(d);
            for (qint64 i = 0; i < ss / 4 - 1 && r.fatSectors.size() < fatCount; ++i)
                r.fatSectors.push_back(u32(p + 4 * i));
            d = u32(p + ss - 4);
        }
        for (quint32 s : r.fatSectors) {
            const char* p = b.constData() + r.sectorOffset(s);
            for (qint64 i = 0; i < ss / 4; ++i)
                r.fat.push_back(u32(p + 4 * i));
        }
        for (quint32 s = r.header32(48); s != 0xFFFFFFFE; s = r.fat[s]) {
            for (qint64 off = r.sectorOffset(s); off < r.sectorOffset(s) + ss; off += 128) {
                const char* p = b.constData() + off;
                Dir d;
                const int units = qMax(0, u16(p + 64) / 2 - 1);
                for (int k = 0; k < units; ++k)
                    d.name += QChar(u16(p + 2 * k));
                d.type = quint8(p[66]);
                d.color = quint8(p[67]);
                d.left = u32(p + 68);
                d.right = u32(p + 72);
                d.child = u32(p + 76);
                d.start = u32(p + 116);
                d.size = qFromLittleEndian<quint64>(p + 120);
                d.offset = off;
                r.dir.push_back(d);
            }
        }
        return r;
    }

    int find(const QString& name) const
    {
        for (size_t i = 0; i < dir.size(); ++i) {
            if (dir[i].type != 0 && dir[i].name == name)
                return int(i);
        }
        return -1;
    }
};

}  // namespace cfbtest

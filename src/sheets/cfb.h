// The OLE2 compound file (MS-CFB): the container that holds an .xls
// workbook's "Workbook" stream beside its other streams and storages.
//
// Reading accepts version 3 (512-byte sectors) and version 4 (4096-byte
// sectors) files; writing always produces version 3. Every entry of an opened
// file is kept in memory, so saving an opened file writes back every stream
// and storage that the caller did not replace.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <vector>

#include "sheets/result.h"

class QIODevice;

namespace sheets {

class CompoundFile {
public:
    // One directory entry: a storage (with children) or a stream (with data).
    struct Entry {
        QString name;
        bool isStorage = false;
        QByteArray data;              // streams only
        QByteArray clsid;             // 16 bytes, or empty when all zero; kept as read
        quint32 stateBits = 0;        // kept as read
        std::vector<Entry> children;  // storages only
        // FILETIMEs of a storage, kept as read; streams carry none. The
        // root's creation time is always written as zero.
        quint64 created = 0;
        quint64 modified = 0;
    };

    CompoundFile() = default;  // an empty root storage

    // Parses a whole compound file. Never crashes, hangs or allocates beyond
    // a small multiple of the input on malformed bytes: it returns an error.
    static Result<CompoundFile> read(QByteArrayView bytes);

    // Serialises as a version 3 file: streams below 4096 bytes go into the
    // mini stream, DIFAT sectors are added as the size needs. Fails, writing
    // nothing, on what the format cannot hold: a name that is empty, longer
    // than 31 UTF-16 units or holds one of / \ : !, two siblings whose names
    // compare equal, a CLSID that is not 16 bytes, a stream over 2 GB.
    Result<QByteArray> write() const;
    // The same file written to a device, without holding all of it in
    // memory: the streams go from their entries to the device.
    Status write(QIODevice& device) const;

    // A stream made while the file is written, for one too large to hold in
    // memory beside everything else: its size is known beforehand, and
    // `write` puts exactly that many bytes on the device.
    struct StreamSource {
        qint64 size = 0;
        std::function<Status(QIODevice&)> write;
    };
    // The file written to a device with the top-level stream `name` (added
    // when there is none) made by `source`.
    Status write(QIODevice& device, const QString& name, const StreamSource& source) const;

    // Top-level streams, looked up by name case-insensitively as the format
    // prescribes. Returns nullptr when absent or when the entry is a storage.
    const QByteArray* stream(const QString& name) const;
    // Replaces or adds a top-level stream, keeping its place when it exists.
    void setStream(const QString& name, QByteArray data);
    // Removes a top-level stream; false when there is no stream of that name.
    bool removeStream(const QString& name);

    const Entry& root() const { return root_; }
    Entry& root() { return root_; }

    // The child of `storage` with this name, compared as the directory
    // compares names; nullptr when absent.
    static const Entry* child(const Entry& storage, QStringView name);
    static Entry* child(Entry& storage, QStringView name);

    // The order of sibling names in a directory: a shorter name comes first,
    // names of equal length compare by their UTF-16 units in upper case.
    // Returns <0, 0 or >0. Names that compare equal are the same name.
    static int compareNames(QStringView a, QStringView b);

private:
    Entry root_ {QStringLiteral("Root Entry"), true, {}, {}, 0, {}, 0, 0};
};

}  // namespace sheets

// The ZIP container of an .xlsx workbook, read through libzip: its parts
// found by name and handed out as devices that inflate as they are read, so
// that a large sheet's XML is never whole in memory. Not part of the codec's
// interface.
//
// A workbook's parts come from outside: every size the container declares
// is checked against caps before anything is inflated, and against what
// inflating really gives while it is read.
#pragma once

#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <memory>
#include <optional>

#include "sheets/result.h"

struct zip;
struct zip_file;

namespace sheets::detail {

// What a workbook's container may hold. A school's workbook has some ten to a
// few hundred parts, and its largest part is a sheet of tens of thousands of
// rows (20 MB of XML for 65,000 rows of nine columns); the caps are far
// above that and keep a crafted file (a "zip bomb") from taking the
// machine's memory or minutes of its time.
struct ZipCaps {
    // Entries in the container: libzip reads the whole directory when it
    // opens the file, so the count is checked before it is handed the file.
    qint64 entries = 10'000;
    // Inflated bytes of one part: a sheet of a million rows of a few short
    // columns stays below it.
    qint64 entryBytes = qint64(512) << 20;
    // Inflated bytes of every part read from one workbook.
    qint64 totalBytes = qint64(1) << 30;
};

class ZipEntry;

class ZipArchive {
public:
    // Opens the container in `bytes`, which must stay valid while the
    // archive and its entries live.
    static Result<std::unique_ptr<ZipArchive>> open(QByteArrayView bytes, const ZipCaps& caps = {});
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Part names compare without case, as the packaging format has it;
    // `name` has no leading slash ("xl/workbook.xml").
    bool contains(const QString& name) const;
    // The part's bytes as they are inflated, or why it cannot be read (it is
    // missing, encrypted, larger than the caps allow). The archive must
    // outlive the entry.
    Result<std::unique_ptr<ZipEntry>> openEntry(const QString& name);

private:
    ZipArchive(struct zip* zip, const ZipCaps& caps) : zip_(zip), caps_(caps) { }
    std::optional<qint64> locate(const QString& name) const;
    struct zip* zip_;
    ZipCaps caps_;
    qint64 bytesHandedOut_ = 0;  // declared sizes of the parts opened so far
};

// One part of the container, read once from start to end. A read that fails
// (the data are damaged, or inflate to more or fewer bytes than the
// container declares) returns -1 and leaves the reason in error(); reaching
// the end checks the size once more.
class ZipEntry : public QIODevice {
public:
    ZipEntry(struct zip_file* file, const QString& name, qint64 declaredSize);
    ~ZipEntry() override;

    bool isSequential() const override { return true; }
    bool atEnd() const override { return ended_ || failed_; }
    qint64 bytesAvailable() const override { return QIODevice::bytesAvailable(); }
    QString name() const { return name_; }
    qint64 declaredSize() const { return declared_; }
    // Why reading stopped short, when it did.
    const std::optional<Error>& error() const { return error_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 fail(const Error& e);
    struct zip_file* file_;
    QString name_;
    qint64 declared_;
    qint64 read_ = 0;
    bool ended_ = false;
    bool failed_ = false;
    std::optional<Error> error_;
};

// A workbook protected by a password to open.
Error encryptedWorkbook();

}  // namespace sheets::detail

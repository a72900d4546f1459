#include "sheets/file_kind.h"

#include "sheets/biff.h"
#include "sheets/biff_records.h"

using namespace Qt::StringLiterals;

namespace sheets::filekind {

namespace {

// Every refusal ends the same way: what the user can do in any spreadsheet
// program to get a file this codec reads.
Error refusal(const QString& what, const QString& firstStep = {})
{
    return Error {what + u"，无法读取；请在电子表格程序中"_s + firstStep
                  + u"另存为“Excel 97-2003工作簿（.xls）”后再试"_s};
}

// `version` names the program versions the file comes from, when known.
Error olderThanExcel97(const QString& version = {})
{
    const QString from = version.isEmpty() ? QString() : u"（%1）"_s.arg(version);
    return refusal(u"文件是Excel 97以前的版本%1保存的"_s.arg(from));
}

Error bareOldWorksheet()
{
    return olderThanExcel97(u"Excel 4.0或更早"_s);
}

bool isBareBof(quint16 id)
{
    return id == rec::kBofBiff2 || id == rec::kBofBiff3 || id == rec::kBofBiff4;
}

}  // namespace

Error notAWorkbook()
{
    return refusal(u"文件不是Excel 97-2003工作簿（.xls）"_s);
}

Error encrypted()
{
    return refusal(u"文件设有打开密码（已加密）"_s, u"取消密码，"_s);
}

Error withoutCompoundFile(QByteArrayView b)
{
    if (b.startsWith("PK\x03\x04"))
        return refusal(u"文件是Excel 2007或更新版本的工作簿（.xlsx）"_s);
    // A bare BIFF2 to BIFF4 file starts with its BOF record, of a plausible
    // length; BIFF5 and later live inside a compound file.
    if (b.size() >= rec::kHeaderSize) {
        const quint16 len = biff::u16(b.data() + 2);
        if (isBareBof(biff::u16(b.data())) && len >= 4 && len <= 16)
            return bareOldWorksheet();
    }
    return notAWorkbook();
}

const QByteArray* workbookStream(const CompoundFile& file)
{
    if (const QByteArray* s = file.stream(u"Workbook"_s))
        return s;
    return file.stream(u"Book"_s);
}

bool encryptedPackage(const CompoundFile& file)
{
    return file.stream(u"EncryptedPackage"_s) && file.stream(u"EncryptionInfo"_s);
}

std::optional<Error> olderThanBiff8(quint16 id, QByteArrayView data)
{
    if (isBareBof(id))
        return bareOldWorksheet();
    if (id != rec::kBof || data.size() < 4)
        return std::nullopt;  // not a BOF at all: damage, for the reader to say
    switch (biff::u16(data.data())) {
    case rec::kBiff8Version: return std::nullopt;
    case rec::kBiff5Version: return olderThanExcel97(u"Excel 5.0或95"_s);
    default: return olderThanExcel97();
    }
}

}  // namespace sheets::filekind

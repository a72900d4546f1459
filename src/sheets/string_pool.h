// The strings of a workbook: the shared strings read from its file and the
// texts written into its cells, each kept once and found again by content.
// Not part of the codec's interface.
#pragma once

#include <QString>
#include <QStringView>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace sheets::detail {

// Strings kept as their characters, side by side in large blocks, rather
// than as a QString each: a large export holds hundreds of thousands of
// distinct strings (a barcode per row), and a QString of a few characters
// takes several times their size. A string is named by its index, handed out
// as a view into its block, or as a QString made on first request and kept
// (cells hand out QStrings, often the same one many times).
//
// Blocks never move or shrink while the pool lives, so a view stays valid.
class StringPool {
public:
    // The longest string the pool holds: the format counts a string's
    // characters in 16 bits.
    static constexpr qsizetype kMaxLength = 0xFFFF;

    quint32 size() const { return quint32(at_.size()); }
    QStringView view(quint32 i) const
    {
        const char16_t* p = blocks_[at_[i] >> kBlockBits].get() + (at_[i] & kOffsetMask);
        return QStringView(p + 1, qsizetype(*p));
    }
    // The string as a QString, made once and then shared.
    const QString& string(quint32 i) const { return i < made_.size() && !made_[i].isNull() ? made_[i] : make(i); }

    // Appends a string that `find` does not find until `index` is called
    // for it, and returns where its `length` characters go.
    char16_t* append(qsizetype length);
    quint32 add(QStringView s);
    // True when every character of string i is below U+0100, the strings a
    // workbook stores a byte per character; worked out once.
    bool isLatin1(quint32 i) const
    {
        if (latin1_[i] == kUnknown)
            latin1_[i] = fitsLatin1(view(i)) ? kYes : kNo;
        return latin1_[i] == kYes;
    }
    // Makes string i one that `find` and `intern` find, unless an equal
    // one is found already.
    void index(quint32 i);
    // An equal string that was indexed, or none.
    std::optional<quint32> find(QStringView s) const;
    // An equal indexed string, else the string added and indexed.
    quint32 intern(QStringView s);

private:
    static constexpr int kBlockBits = 16;  // a block holds at most 2^16 units
    static constexpr quint32 kOffsetMask = (1u << kBlockBits) - 1;
    // A table entry: the string's hash in the high half, its index in the
    // low half. Probing compares hashes without reaching into another array,
    // and growing the table moves entries without hashing again.
    static constexpr quint64 kEmpty = ~quint64(0);
    static quint64 entry(quint32 hash, quint32 i) { return quint64(hash) << 32 | i; }
    static quint32 indexOf(quint64 e) { return quint32(e); }
    static quint32 hashOf(quint64 e) { return quint32(e >> 32); }
    enum : quint8 { kUnknown, kYes, kNo };
    static bool fitsLatin1(QStringView s);

    static quint32 hash(QStringView s);
    static bool same(QStringView a, QStringView b)
    {
        return a.size() == b.size() && std::memcmp(a.utf16(), b.utf16(), size_t(a.size()) * sizeof(char16_t)) == 0;
    }
    void grow();
    const QString& make(quint32 i) const;

    std::vector<std::unique_ptr<char16_t[]>> blocks_;  // each string is its length, then its characters
    qsizetype blockSize_ = 0;                          // units in the last block
    qsizetype used_ = 0;                               // units used in the last block
    std::vector<quint32> at_;                          // string → block << 16 | offset of its length
    mutable std::vector<quint8> latin1_;               // string → kUnknown, kYes or kNo
    // An open-addressing table of indexed strings: a generic hash of QStrings
    // costs several times more, and a large export interns hundreds of
    // thousands of them.
    std::vector<quint64> table_;
    size_t indexed_ = 0;
    mutable std::vector<QString> made_;  // string → its QString, once asked for
};

}  // namespace sheets::detail

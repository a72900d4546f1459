#include "sheets/string_pool.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace sheets::detail {

const QString& StringPool::make(quint32 i) const
{
    if (made_.size() < at_.size())
        made_.resize(at_.size());
    QString& s = made_[i];
    if (s.isNull()) {
        const QStringView v = view(i);
        if (!v.isEmpty())
            s = v.toString();
    }
    return s;
}

char16_t* StringPool::append(qsizetype length)
{
    Q_ASSERT(length >= 0 && length <= kMaxLength);
    if (blocks_.empty() || used_ + 1 + length > blockSize_) {
        // Blocks grow from small (most workbooks hold a few strings) to
        // 2^16 units, and are never smaller than the string.
        blockSize_ = std::clamp<qsizetype>(std::max(2 * blockSize_, 1 + length), 256, qsizetype(1) << kBlockBits);
        blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(size_t(blockSize_)));
        used_ = 0;
    }
    char16_t* p = blocks_.back().get() + used_;
    *p = char16_t(length);
    at_.push_back(quint32(blocks_.size() - 1) << kBlockBits | quint32(used_));
    latin1_.push_back(kUnknown);
    used_ += 1 + length;
    return p + 1;
}

quint32 StringPool::add(QStringView s)
{
    char16_t* p = append(s.size());
    const char16_t* from = s.utf16();
    char16_t all = 0;  // every character's bits: whether it fits a byte comes with the copy
    for (qsizetype i = 0; i < s.size(); ++i)
        all |= p[i] = from[i];
    latin1_.back() = all < 0x100 ? kYes : kNo;
    return size() - 1;
}

bool StringPool::fitsLatin1(QStringView s)
{
    const char16_t* p = s.utf16();
    char16_t all = 0;
    for (qsizetype i = 0; i < s.size(); ++i)
        all |= p[i];
    return all < 0x100;
}

quint32 StringPool::hash(QStringView s)
{
    // Four characters at a time: a large export hashes a string per cell.
    const char* p = reinterpret_cast<const char*>(s.utf16());
    const char* end = p + 2 * s.size();
    quint64 h = 0x9E3779B97F4A7C15ull ^ quint64(s.size());
    auto mix = [&h](quint64 w) {
        h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    };
    for (; end - p >= 8; p += 8) {
        quint64 w;
        std::memcpy(&w, p, 8);
        mix(w);
    }
    if (p < end) {
        quint64 w = 0;
        for (int shift = 0; p < end; p += 2, shift += 16)
            w |= quint64(qFromUnaligned<quint16>(p)) << shift;
        mix(w);
    }
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return quint32(h);
}

void StringPool::grow()
{
    std::vector<quint64> old(std::max<size_t>(64, table_.size() * 2), kEmpty);
    old.swap(table_);
    const size_t mask = table_.size() - 1;
    for (quint64 e : old) {
        if (e == kEmpty)
            continue;
        size_t i = hashOf(e) & mask;
        while (table_[i] != kEmpty)
            i = (i + 1) & mask;
        table_[i] = e;
    }
}

void StringPool::index(quint32 i)
{
    if ((indexed_ + 1) * 4 > table_.size() * 3)  // at most three quarters full
        grow();
    const QStringView s = view(i);
    const quint32 h = hash(s);
    const size_t mask = table_.size() - 1;
    for (size_t k = h & mask;; k = (k + 1) & mask) {
        const quint64 e = table_[k];
        if (e == kEmpty) {
            table_[k] = entry(h, i);
            ++indexed_;
            return;
        }
        if (hashOf(e) == h && same(view(indexOf(e)), s))
            return;  // an equal string is indexed already; either serves
    }
}

std::optional<quint32> StringPool::find(QStringView s) const
{
    if (table_.empty())
        return std::nullopt;
    const quint32 h = hash(s);
    const size_t mask = table_.size() - 1;
    for (size_t k = h & mask; table_[k] != kEmpty; k = (k + 1) & mask) {
        const quint64 e = table_[k];
        if (hashOf(e) == h && same(view(indexOf(e)), s))
            return indexOf(e);
    }
    return std::nullopt;
}

quint32 StringPool::intern(QStringView s)
{
    if ((indexed_ + 1) * 4 > table_.size() * 3)
        grow();
    const quint32 h = hash(s);
    const size_t mask = table_.size() - 1;
    size_t k = h & mask;
    for (; table_[k] != kEmpty; k = (k + 1) & mask) {
        const quint64 e = table_[k];
        if (hashOf(e) == h && same(view(indexOf(e)), s))
            return indexOf(e);
    }
    const quint32 i = add(s);
    table_[k] = entry(h, i);
    ++indexed_;
    return i;
}

}  // namespace sheets::detail

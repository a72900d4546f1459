// Name order and lookups of the compound file's directory. Reading is in
// cfb_read.cpp, writing in cfb_write.cpp.
#include "sheets/cfb.h"

#include <QChar>

#include <algorithm>

namespace sheets {

int CompoundFile::compareNames(QStringView a, QStringView b)
{
    // The directory orders siblings by the length field first, so a shorter
    // name is smaller whatever its letters; only then unit by unit, each
    // mapped to upper case on its own (surrogates stay as they are).
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char32_t x = QChar::toUpper(char32_t(a[i].unicode()));
        const char32_t y = QChar::toUpper(char32_t(b[i].unicode()));
        // A BMP unit's simple upper case mapping stays in the BMP except for
        // a handful of letters; compare the mapped values as they come.
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

const CompoundFile::Entry* CompoundFile::child(const Entry& storage, QStringView name)
{
    for (const Entry& e : storage.children) {
        if (compareNames(e.name, name) == 0)
            return &e;
    }
    return nullptr;
}

CompoundFile::Entry* CompoundFile::child(Entry& storage, QStringView name)
{
    return const_cast<Entry*>(child(std::as_const(storage), name));
}

const QByteArray* CompoundFile::stream(const QString& name) const
{
    const Entry* e = child(root_, name);
    return e && !e->isStorage ? &e->data : nullptr;
}

bool CompoundFile::removeStream(const QString& name)
{
    auto& kids = root_.children;
    const auto it = std::find_if(kids.begin(), kids.end(),
                                 [&](const Entry& e) { return !e.isStorage && compareNames(e.name, name) == 0; });
    if (it == kids.end())
        return false;
    kids.erase(it);
    return true;
}

void CompoundFile::setStream(const QString& name, QByteArray data)
{
    if (Entry* e = child(root_, name)) {
        // Keep the name as the file spells it and the entry's place; a
        // storage of that name becomes a stream, as replacing says.
        e->isStorage = false;
        e->children.clear();
        e->clsid.clear();
        e->created = 0;
        e->modified = 0;
        e->data = std::move(data);
        return;
    }
    Entry e;
    e.name = name;
    e.data = std::move(data);
    root_.children.push_back(std::move(e));
}

}  // namespace sheets

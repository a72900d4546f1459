// Handing a cell's texts out as QStrings without a QString for every
// string: shared by the sheets of both formats. Not part of the codec's
// interface.
#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>
#include <utility>

namespace sheets::detail {

// Assigns a string unless `to` holds the very same one already: a walk
// over a large sheet would otherwise count references twice per cell.
inline void assign(QString& to, const QString& from)
{
    if (to.constData() != from.constData() || to.size() != from.size())
        to = from;
}

// Puts `text` into `to` for a walk: into the characters `to` holds when
// no one else holds them, else into the characters kept in `spare`. A walk
// over a large sheet so hands out every text without making a QString for
// each string and counting references to it. A visitor that kept the text
// of the cell before keeps it: shared characters are never written.
inline void writeText(QString& to, QStringView text, QString& spare)
{
    if (!to.isDetached())
        to = std::exchange(spare, QString());
    to.resize(text.size());
    std::copy_n(text.utf16(), text.size(), reinterpret_cast<char16_t*>(to.data()));
}

// Empties `to` (null, as for a cell without text), keeping characters no
// one else holds in `spare` for the next text of a walk.
inline void parkText(QString& to, QString* spare)
{
    if (spare && to.isDetached())
        *spare = std::exchange(to, QString());
    else
        to = QString();
}

}  // namespace sheets::detail

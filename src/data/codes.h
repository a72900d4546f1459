// One scan box reads both kinds of code, so one rule tells them apart: a code
// of exactly five characters is a reader's card, any other length is a
// book's barcode. Only the length counts; the characters may be anything.
#pragma once

#include <QStringView>

namespace data {

inline bool isCard(QStringView code)
{
    return code.size() == 5;
}

}  // namespace data

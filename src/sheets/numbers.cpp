#include "sheets/numbers.h"

#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

namespace sheets {

double decodeRk(quint32 rk)
{
    double v;
    if (rk & 0x02) {
        v = double(qint32(rk) >> 2);  // a 30-bit signed integer
    } else {
        // The upper 30 bits of an IEEE double; the lower 34 bits are zero.
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 0x01) ? v / 100.0 : v;
}

std::optional<quint32> encodeRk(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    auto asInt = [](double v) -> std::optional<quint32> {
        if (v == std::floor(v) && v >= -536870912.0 && v <= 536870911.0)
            return quint32(qint32(v) << 2) | 0x02;
        return std::nullopt;
    };
    auto asFloat = [](double v) -> std::optional<quint32> {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof v);
        if (bits & 0x3FFFFFFFFull)
            return std::nullopt;
        return quint32(bits >> 32);
    };
    if (auto rk = asInt(value))
        return rk;
    if (auto rk = asFloat(value))
        return rk;
    // The ×100 forms: only when decoding gives back exactly the same double.
    const double hundred = value * 100.0;
    if (auto rk = asInt(std::round(hundred)); rk && decodeRk(*rk | 0x01) == value)
        return *rk | 0x01;
    if (auto rk = asFloat(hundred); rk && decodeRk(*rk | 0x01) == value)
        return *rk | 0x01;
    return std::nullopt;
}

QString generalNumberText(double value)
{
    if (std::isnan(value))
        return u"#NUM!"_s;
    if (std::isinf(value))
        return u"#NUM!"_s;
    if (value == 0)
        return u"0"_s;  // also for -0
    const double mag = std::fabs(value);
    if (value == std::floor(value) && mag < 1e15)
        return QString::number(qint64(value));
    // Fifteen significant digits, as the spreadsheet keeps; plain notation
    // between 1E-5 and 1E+15, exponent outside.
    QString s = QString::number(value, 'g', 15);
    const qsizetype e = s.indexOf(u'e');
    if (e < 0)
        return s;
    QString mant = s.left(e);
    int exp = s.mid(e + 1).toInt();
    if (mag >= 1e-5 && mag < 1e15) {
        // Rewrite in plain notation.
        const bool neg = mant.startsWith(u'-');
        if (neg)
            mant.remove(0, 1);
        QString digits = mant;
        digits.remove(u'.');
        const qsizetype intDigits = (mant.indexOf(u'.') < 0 ? mant.size() : mant.indexOf(u'.')) + exp;
        QString out;
        if (intDigits <= 0)
            out = u"0."_s + QString(-intDigits, u'0') + digits;
        else if (intDigits >= digits.size())
            out = digits + QString(intDigits - digits.size(), u'0');
        else
            out = digits.left(intDigits) + u'.' + digits.mid(intDigits);
        if (out.contains(u'.')) {
            while (out.endsWith(u'0'))
                out.chop(1);
            if (out.endsWith(u'.'))
                out.chop(1);
        }
        return neg ? u'-' + out : out;
    }
    return mant + u'E' + (exp < 0 ? u'-' : u'+') + QString::number(std::abs(exp)).rightJustified(2, u'0');
}

namespace {

const QDate kEpoch1900(1899, 12, 31);       // serial 1 is 1900-01-01
const QDate kEpoch1900After(1899, 12, 30);  // from serial 61 on, past the phantom day
const QDate kEpoch1904(1904, 1, 1);

}  // namespace

std::optional<QDate> serialToDate(double serial, bool date1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)  // beyond 9999-12-31
        return std::nullopt;
    const qint64 day = qint64(std::floor(serial));
    if (date1904)
        return kEpoch1904.addDays(day);
    if (day == 60)
        return std::nullopt;  // 1900-02-29 does not exist
    if (day == 0)
        return std::nullopt;
    return day < 60 ? kEpoch1900.addDays(day) : kEpoch1900After.addDays(day);
}

std::optional<double> dateToSerial(QDate date, bool date1904)
{
    if (!date.isValid() || date.year() > 9999)
        return std::nullopt;
    if (date1904) {
        if (date < kEpoch1904)
            return std::nullopt;
        return double(kEpoch1904.daysTo(date));
    }
    if (date < QDate(1900, 1, 1))
        return std::nullopt;
    if (date < QDate(1900, 3, 1))
        return double(kEpoch1900.daysTo(date));
    return double(kEpoch1900After.daysTo(date));
}

QString dateTimeText(double serial, bool date1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return generalNumberText(serial);
    const double whole = std::floor(serial);
    // Round to the second, carrying into the next day when needed.
    qint64 seconds = qint64(std::llround((serial - whole) * 86400.0));
    qint64 day = qint64(whole);
    if (seconds >= 86400) {
        seconds -= 86400;
        ++day;
    }
    QString time;
    if (seconds > 0)
        time = u"%1:%2:%3"_s.arg(seconds / 3600)
                   .arg((seconds / 60) % 60, 2, 10, QChar(u'0'))
                   .arg(seconds % 60, 2, 10, QChar(u'0'));
    // A serial below 1 is a time of day, read alike in both date systems.
    // Only 0 itself differs: the 1900 system has no day 0, while in the 1904
    // system it is 1 January 1904, which a date format shows.
    if (day == 0 && (!time.isEmpty() || !date1904))
        return time.isEmpty() ? u"0:00:00"_s : time;
    QString date;
    if (!date1904 && day == 60) {
        date = u"1900-2-29"_s;
    } else if (auto d = serialToDate(double(day), date1904)) {
        date = u"%1-%2-%3"_s.arg(d->year()).arg(d->month()).arg(d->day());
    } else {
        return generalNumberText(serial);
    }
    return time.isEmpty() ? date : date + u' ' + time;
}

QString builtinFormat(int id)
{
    switch (id) {
    case 0: return u"General"_s;
    case 1: return u"0"_s;
    case 2: return u"0.00"_s;
    case 3: return u"#,##0"_s;
    case 4: return u"#,##0.00"_s;
    case 9: return u"0%"_s;
    case 10: return u"0.00%"_s;
    case 11: return u"0.00E+00"_s;
    case 12: return u"# ?/?"_s;
    case 13: return u"# ?\?/?\?"_s;
    case 14: return u"m/d/yyyy"_s;
    case 15: return u"d-mmm-yy"_s;
    case 16: return u"d-mmm"_s;
    case 17: return u"mmm-yy"_s;
    case 18: return u"h:mm AM/PM"_s;
    case 19: return u"h:mm:ss AM/PM"_s;
    case 20: return u"h:mm"_s;
    case 21: return u"h:mm:ss"_s;
    case 22: return u"m/d/yyyy h:mm"_s;
    case 37: return u"#,##0 ;(#,##0)"_s;
    case 38: return u"#,##0 ;[Red](#,##0)"_s;
    case 39: return u"#,##0.00;(#,##0.00)"_s;
    case 40: return u"#,##0.00;[Red](#,##0.00)"_s;
    case 45: return u"mm:ss"_s;
    case 46: return u"[h]:mm:ss"_s;
    case 47: return u"mm:ss.0"_s;
    case 48: return u"##0.0E+0"_s;
    case 49: return u"@"_s;
    default: return {};
    }
}

bool isDateFormat(int id, const QString& format)
{
    // A format string decides by what it shows, whether the file gives it
    // or it is a built-in one known in every language. A file may number its
    // own formats among the built-in ids (Gnumeric does from 50): its string
    // still decides. Only a built-in id without a string, one whose string
    // depends on the installation's language, goes by the ids of the
    // built-in date and time formats.
    if (format.isEmpty())
        return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
    // Look for date or time letters outside quoted text, escapes and
    // bracketed parts (colours, conditions, locales); [h], [m], [s] count.
    bool inQuote = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (inQuote) {
            if (c == u'"')
                inQuote = false;
            continue;
        }
        switch (c.unicode()) {
        case u'"': inQuote = true; break;
        case u'\\':
        case u'_':
        case u'*': ++i; break;
        case u'[': {
            const qsizetype close = format.indexOf(u']', i);
            if (close < 0)
                return false;
            const QString inner = format.mid(i + 1, close - i - 1).toLower();
            if (inner == u"h"_s || inner == u"hh"_s || inner == u"m"_s || inner == u"mm"_s || inner == u"s"_s
                || inner == u"ss"_s)
                return true;
            i = close;
            break;
        }
        case u';': return false;  // only the first section decides
        default: {
            const char16_t l = QChar::toLower(c.unicode());
            if (l == u'y' || l == u'm' || l == u'd' || l == u'h' || l == u's')
                return format.compare(u"General"_s, Qt::CaseInsensitive) != 0;
            // Chinese date formats written with the characters themselves.
            if (c == u'年' || c == u'月' || c == u'日')
                return true;
        }
        }
    }
    return false;
}

}  // namespace sheets

#include "sheets/numbers.h"

#include <algorithm>
#include <charconv>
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
        // In range before the cast, which is undefined beyond it.
        if (v >= -536870912.0 && v <= 536870911.0 && double(qint32(v)) == v)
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
    // The ×100 forms: only when decoding gives back exactly the same double
    // (which a number halfway between two hundredths never does, however it
    // is rounded).
    const double hundred = value * 100.0;
    const double nearest = std::fabs(hundred) < 1e9 ? double(qint64(hundred + (hundred < 0 ? -0.5 : 0.5))) : hundred;
    if (auto rk = asInt(nearest); rk && decodeRk(*rk | 0x01) == value)
        return *rk | 0x01;
    if (auto rk = asFloat(hundred); rk && decodeRk(*rk | 0x01) == value)
        return *rk | 0x01;
    return std::nullopt;
}

namespace {

// Text made of ASCII characters, widened straight into the string.
QString ascii(const char* s, const char* end)
{
    QString out(end - s, Qt::Uninitialized);
    std::copy(s, end, reinterpret_cast<char16_t*>(out.data()));
    return out;
}

constexpr double kPowersOf10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The significant digits of `mag` (positive, finite) rounded to 15, without
// trailing zeros, into `digits`; returns how many, and sets `exp` to the
// decimal exponent of the first. Halves round away from zero, as the
// spreadsheet rounds.
int fifteenDigits(double mag, char* digits, int& exp)
{
    // A decimal of at most 15 significant digits that reads back as this
    // very double is its rounding to 15 digits: the double lies within half
    // a unit of its last bit of it, far less than half a unit of the 15th
    // digit. Prices and other short decimals are found so, fewest decimals
    // first, without printing digits the rounding would drop.
    if (mag >= 1e-5 && mag < 1e15) {
        for (int k = 1; k <= 20; ++k) {
            const double scaled = mag * kPowersOf10[k];
            if (scaled >= 1e15)
                break;
            const qint64 n = qint64(scaled + 0.5);
            if (double(n) / kPowersOf10[k] == mag) {
                int count = int(std::to_chars(digits, digits + 20, n).ptr - digits);
                exp = count - k - 1;
                while (count > 1 && digits[count - 1] == '0')
                    --count;
                return count;
            }
        }
    }
    // Longer decimals: the digits printed to 15, correctly rounded. Printing
    // rounds an exact half to even; the spreadsheet rounds it away from zero,
    // so a number that lies exactly halfway is nudged outward first.
    char s[1200];
    char* end = std::to_chars(s, s + 32, mag, std::chars_format::scientific, 15).ptr;
    if (s[16] == '5') {
        // All of its digits (a double has at most 767): a half only when the
        // 16th digit is the last that is not zero.
        end = std::to_chars(s, s + sizeof s, mag, std::chars_format::scientific, 1100).ptr;
        const char* e = std::find(s, end, 'e');
        if (std::all_of<const char*>(s + 17, e, [](char c) { return c == '0'; }))
            mag = std::nextafter(mag, HUGE_VAL);
    }
    end = std::to_chars(s, s + 32, mag, std::chars_format::scientific, 14).ptr;  // d.dddddddddddddde±x
    const char* e = std::find(s, end, 'e');
    std::from_chars(e + 1 + (e[1] == '+'), end, exp);
    int count = 0;
    for (const char* p = s; p < e; ++p) {
        if (*p != '.')
            digits[count++] = *p;
    }
    while (count > 1 && digits[count - 1] == '0')
        --count;
    return count;
}

}  // namespace

QString generalNumberText(double value)
{
    if (!std::isfinite(value))
        return u"#NUM!"_s;
    if (value == 0)
        return u"0"_s;  // also for -0
    const double mag = std::fabs(value);
    char out[40];
    char* o = out;
    if (value < 0)
        *o++ = '-';
    if (value == std::floor(value) && mag < 1e15) {
        return ascii(out, std::to_chars(o, out + sizeof out, qint64(mag)).ptr);
    }
    // Fifteen significant digits, as the spreadsheet keeps; plain notation
    // between 1E-5 and 1E+15, exponent outside.
    char digits[24];
    int exp = 0;
    const int n = fifteenDigits(mag, digits, exp);
    if (mag >= 1e-5 && mag < 1e15) {
        const int whole = exp + 1;  // digits before the point
        if (whole <= 0) {
            *o++ = '0';
            *o++ = '.';
            o = std::fill_n(o, -whole, '0');
            o = std::copy_n(digits, n, o);
        } else if (whole >= n) {
            o = std::copy_n(digits, n, o);
            o = std::fill_n(o, whole - n, '0');
        } else {
            o = std::copy_n(digits, whole, o);
            *o++ = '.';
            o = std::copy_n(digits + whole, n - whole, o);
        }
    } else {
        *o++ = digits[0];
        if (n > 1) {
            *o++ = '.';
            o = std::copy_n(digits + 1, n - 1, o);
        }
        *o++ = 'E';
        *o++ = exp < 0 ? '-' : '+';
        if (std::abs(exp) < 10)
            *o++ = '0';
        o = std::to_chars(o, out + sizeof out, std::abs(exp)).ptr;
    }
    return ascii(out, o);
}

namespace {

const QDate kEpoch1900(1899, 12, 31);       // serial 1 is 1900-01-01
const QDate kEpoch1900After(1899, 12, 30);  // from serial 61 on, past the phantom day
const QDate kEpoch1904(1904, 1, 1);
const QDate kFirst1900(1900, 1, 1);
const QDate kAfterPhantom1900(1900, 3, 1);
const QDate kLast9999(9999, 12, 31);

// The date of a whole serial as year, month and day, as serialToDate gives
// it, without making a QDate: text() shows many dates. The proleptic
// Gregorian calendar, counted from 1970-01-01 (H. Hinnant's civil_from_days).
bool serialDay(qint64 serial, bool date1904, int& y, int& m, int& d)
{
    qint64 z;
    if (date1904)
        z = serial - 24107;  // 1904-01-01
    else if (serial == 0 || serial == 60)
        return false;
    else
        z = serial - (serial < 60 ? 25568 : 25569);  // 1899-12-31, then 1899-12-30
    z += 719468;                                     // from 0000-03-01
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;                                       // day of the era
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // year of the era
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                // day of the year from 1 March
    const qint64 mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2));
    return true;
}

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
    if (!date.isValid() || date > kLast9999)
        return std::nullopt;
    if (date1904) {
        if (date < kEpoch1904)
            return std::nullopt;
        return double(kEpoch1904.daysTo(date));
    }
    if (date < kFirst1900)
        return std::nullopt;
    if (date < kAfterPhantom1900)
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
    char out[40];
    char* o = out;
    // A serial below 1 is a time of day, read alike in both date systems.
    // Only 0 itself differs: the 1900 system has no day 0, while in the 1904
    // system it is 1 January 1904, which a date format shows.
    if (day == 0 && (seconds > 0 || !date1904)) {
        if (seconds == 0)
            return u"0:00:00"_s;
    } else {
        int y, m, d;
        if (!date1904 && day == 60) {
            y = 1900, m = 2, d = 29;  // the spreadsheet's phantom day
        } else if (day >= 2958466 || !serialDay(day, date1904, y, m, d)) {
            return generalNumberText(serial);
        }
        o = std::to_chars(o, out + 8, y).ptr;
        *o++ = '-';
        o = std::to_chars(o, o + 2, m).ptr;
        *o++ = '-';
        o = std::to_chars(o, o + 2, d).ptr;
        if (seconds == 0)
            return ascii(out, o);
        *o++ = ' ';
    }
    auto twoDigits = [&o](qint64 v) {
        *o++ = char('0' + v / 10);
        *o++ = char('0' + v % 10);
    };
    o = std::to_chars(o, o + 2, seconds / 3600).ptr;
    *o++ = ':';
    twoDigits((seconds / 60) % 60);
    *o++ = ':';
    twoDigits(seconds % 60);
    return ascii(out, o);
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

// Numbers as a spreadsheet stores and shows them: RK values, the General
// format, date serial numbers in the 1900 and 1904 date systems, and the
// built-in number formats.
#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace sheets {

// Decodes an RK value (a compressed number in a cell record).
double decodeRk(quint32 rk);
// Encodes a number as RK when that loses nothing.
std::optional<quint32> encodeRk(double value);

// A number as Excel's General format shows it, with up to 15 significant
// digits and without exponent for integers of up to 15 digits:
// 12345, 9787111234567, 2.5, 0.1, -3, 1E+20.
QString generalNumberText(double value);

// A date serial number, in the 1900 system (with its phantom 29 February
// 1900 at serial 60) or in the 1904 system, and back.
std::optional<QDate> serialToDate(double serial, bool date1904);
std::optional<double> dateToSerial(QDate date, bool date1904);
// The text of a date or time cell as the desktop shows such a value:
// "2015-6-14", "2015-6-14 9:05:00", and for a serial below 1 the time alone,
// "9:05:00", in either date system; serial 60 in the 1900 system reads
// "1900-2-29" as in the spreadsheet.
QString dateTimeText(double serial, bool date1904);

// The format string of a built-in number format id, or an empty string when
// the id has none that is the same in every language version.
QString builtinFormat(int id);
// True when the format shows a date or a time. `format` is the string the
// file gives for `id`, else builtinFormat(id): a string decides by what it
// shows, and only an id without one by whether it is a built-in date or
// time format.
bool isDateFormat(int id, const QString& format);

}  // namespace sheets

// What one sheet of an Excel 97-2003 workbook holds at the most. The writer
// refuses more with a clear error; callers size what they write by these.
#pragma once

namespace sheets {

inline constexpr int kMaxRows = 65536;
inline constexpr int kMaxColumns = 256;
inline constexpr int kMaxCellChars = 32767;  // characters in one cell's text

}  // namespace sheets

// xlsdump FILE: prints what the codec reads from a workbook (.xls or .xlsx), in the
// stable, tab-separated form described in docs/xls-format.md ("xlsdump").
// Tests and benchmarks compare its output; keep the form as it is.
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include "sheets/numbers.h"
#include "sheets/workbook.h"

using namespace Qt::StringLiterals;
using namespace sheets;

namespace {

// The backslash is doubled first so the escapes stay unambiguous; tab, newline and CR are escaped
// so each record stays on one line of tab-separated fields, e.g. a tab inside "a", "b" prints as
// a\tb.
QString escaped(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        switch (c.unicode()) {
        case u'\\': out += u"\\\\"_s; break;
        case u'\t': out += u"\\t"_s; break;
        case u'\n': out += u"\\n"_s; break;
        case u'\r': out += u"\\r"_s; break;
        default: out += c;
        }
    }
    return out;
}

// A formula cell is named by the type of its value with "formula-" in front, e.g. formula-number.
QString typeName(const Cell& c)
{
    QString t;
    switch (c.type) {
    case CellType::Empty: t = u"empty"_s; break;
    case CellType::Text: t = u"text"_s; break;
    case CellType::Number: t = u"number"_s; break;
    case CellType::Bool: t = u"bool"_s; break;
    case CellType::Error: t = u"error"_s; break;
    }
    return c.formula ? u"formula-"_s + t : t;
}

QString alignName(HAlign a)
{
    switch (a) {
    case HAlign::General: return u"general"_s;
    case HAlign::Left: return u"left"_s;
    case HAlign::Centre: return u"centre"_s;
    case HAlign::Right: return u"right"_s;
    case HAlign::Fill: return u"fill"_s;
    case HAlign::Justify: return u"justify"_s;
    case HAlign::CentreAcross: return u"centre-across"_s;
    case HAlign::Distributed: return u"distributed"_s;
    }
    // Reached only by a value outside the listed cases, which then prints as general.
    return u"general"_s;
}

QString valueText(const Cell& c)
{
    // Numbers as the General format shows them, whatever their format says,
    // so that the dump shows the stored value.
    if (c.type == CellType::Number)
        return generalNumberText(c.number);
    return escaped(c.text());
}

}  // namespace

// Exits with 2 on wrong usage, 1 when the file cannot be read, and 0 after a full dump.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        err << "usage: xlsdump FILE.xls|FILE.xlsx\n";
        return 2;
    }
    auto book = Workbook::readFile(args[1]);
    if (!book) {
        err << "xlsdump: " << book.error().message << "\n";
        return 1;
    }
    const Workbook& wb = book.value();
    // Each sheet prints its header line, marked active when it is the active sheet, then its
    // cells, then its column widths.
    for (int i = 0; i < wb.sheetCount(); ++i) {
        const Sheet sh = wb.sheet(i);
        out << "sheet\t" << (i + 1) << '\t' << escaped(sh.name());
        if (i == wb.activeSheetIndex())
            out << "\tactive";
        out << '\n';
        sh.forEachCell([&](int row, int col, const Cell& c) {
            // A cell without format text shows its numeric format id after "#" instead.
            const QString format = c.numberFormat.isEmpty() ? u"#%1"_s.arg(c.numberFormatId) : escaped(c.numberFormat);
            out << "cell\t" << cellName(row, col) << '\t' << typeName(c) << '\t' << valueText(c) << '\t' << format
                << '\t' << alignName(c.alignment) << '\n';
        });
        // Widths are counted in characters and printed the way numbers in General format are
        // shown.
        for (const ColumnWidth& w : sh.columnWidths())
            out << "width\t" << columnName(w.column) << '\t' << generalNumberText(w.characters) << '\n';
    }
    return 0;
}

// The statements of the query page, in one place: the grid's lists and the
// page's export run the same selections, so both take their SQL and bound
// values from here.
//
// Every value the user typed or picked travels as a bound value. A search
// text is matched as typed: a quote is a quote, and % and _ are themselves.
#pragma once

#include "data/database.h"

#include <QDate>
#include <QString>

#include <optional>

namespace queries {

// The kinds of query the page remembers in 查询方式, as the page writes them.
inline const QString k所有书籍 = QStringLiteral("所有书籍查询");
inline const QString k未出借书籍 = QStringLiteral("未出借书籍");
inline const QString k出借书籍 = QStringLiteral("出借书籍");
inline const QString k按书名模糊 = QStringLiteral("按书名模糊");
inline const QString k个人查询 = QStringLiteral("个人查询");
inline const QString k按日期查询 = QStringLiteral("按日期查询");

// SQL text and the values bound to its parameters, in order.
struct Query {
    QString sql;
    data::Values values;
};
Query operator+(Query left, const Query& right);
Query operator+(Query left, const QString& piece);

// The pieces the page's statements are made of; the export and the
// benchmarks take the same pieces.
namespace sql {
// Book status lists: each copy with the reader who holds it.
extern const QString bookSelect;  // the grid's six columns
extern const QString bookFrom;    // outer join, so a copy without a reader is still listed once
// Loan history: each loan whose reader and copy both exist.
extern const QString loanSelect;  // the grid's six columns
extern const QString loanFrom;
extern const QString loanOrder;  // open loans first, then by return day; newest lend, latest loan first
// The same joins, each read in a fixed order (see Route).
extern const QString loanFromReadersFirst;  // from the readers
extern const QString loanFromLendDay;       // from the loans, by lend day
extern const QString loanFromListOrder;     // from the loans, in list order
extern const QString loanFromFirstDay;      // a range's loans, in list order from its first day
// The returned loans (a return date that is neither Null nor empty text).
extern const QString purge;
}  // namespace sql

// The part after the FROM piece of a book status list for one of the four
// book kinds; `title` is used by the title search only. Nothing for any
// other kind.
std::optional<Query> bookTail(const QString& 查询方式, const QString& title);

// Whether a reader search text names a card (true) or a reader (false), by
// its first character. The rule the librarians know: a character that code
// page 936 (GBK) writes in one byte (ASCII, and the euro sign at 0x80) means
// a card; any other character (Chinese, full-width forms, and anything GBK
// cannot write) means a name. The text must not be empty.
bool isCardSearch(const QString& text);
// How the loans of a search are read. Every route gives the rows of the
// plain statement in its order (sql::loanOrder, whose last key, the loan's
// ID, leaves no two rows tied); they differ in how soon the first screen is
// there.
enum class Route {
    // The statement as written; the engine picks its own way.
    Plain,
    // The matching readers first, then their loans, sorted: quick when few
    // readers match.
    ReadersFirst,
    // The loans of the range by the index of lend and return days, sorted
    // before they are joined: quick when the range holds few loans.
    LendDay,
    // Every loan in list order through the index kept in that order, until
    // the screen is full: quick when many loans match, for nothing is sorted.
    ListOrder,
    // The list order of a range of lend days in three parts, each read from
    // where it starts: the open loans of the range, the loans returned before
    // the range's first day (only a wrong clock records those), and the loans
    // returned from that day on. Quick when the range holds many loans,
    // wherever it lies: the walk skips the open loans of other days and every
    // loan returned before the range began.
    ListOrderFromFirstDay,
};

// The FROM, WHERE and ORDER BY pieces of the reader search: the loans of the
// exact card, or of the readers whose name contains the text. Nothing for an
// empty text. A card search reads one reader's loans whatever the route.
std::optional<Query> readerSearch(const QString& text, Route route = Route::Plain);
// The FROM, WHERE and ORDER BY pieces of the date search: loans lent from
// `start` to `end`, both days included. A start after the end selects
// nothing.
Query dateSearch(const QDate& start, const QDate& end, Route route = Route::Plain);

// What the page's current query depends on, read at the moment it runs.
struct PageInputs {
    QString 查询方式;
    QString title;             // Text9
    QString reader;            // Text10
    bool datesPicked = false;  // both picker labels show a date
    QDate start;               // 起始日期值
    QDate end;                 // 终止日期值
};

// The statement of the page's current query with the given select pieces
// (the grid's by default), its loans read by `route`. Nothing when there is
// no query to run: no kind yet, an empty reader search, or a date search
// without both dates.
std::optional<Query> pageQuery(const PageInputs& inputs, const QString& bookColumns = sql::bookSelect,
                               const QString& loanColumns = sql::loanSelect, Route route = Route::Plain);

// The route that reaches the first screen of the page's current loan search
// soonest, judged by what the search matches: few readers of a name or few
// loans in a range are read and sorted; many are walked in list order.
// Plain for every other query. Counts stop early, so judging is quick.
Route routeFor(data::Connection& db, const PageInputs& inputs);
// Names matched by fewer readers than this are read from the readers.
inline constexpr int kFewReaders = 100;
// Ranges holding fewer loans than this are read by lend day: sorting them is
// quick, and walking the list order from the first day would, for a range of
// a few loans, find less than a screen and go on to the index's end.
inline constexpr int kFewLoans = 5000;

// The route that reads the whole of a loan search soonest, as an export does:
// the matching loans sorted, whether a name or a range (walking the list order
// would read every loan of the library). Plain for every other query.
Route routeForWholeList(const PageInputs& inputs);

// pageQuery by the route routeFor chooses: the grid runs this.
std::optional<Query> plannedQuery(data::Connection& db, const PageInputs& inputs,
                                  const QString& bookColumns = sql::bookSelect,
                                  const QString& loanColumns = sql::loanSelect);

// Grid column widths in twips, for the book lists and the loan lists.
inline constexpr int kBookWidths[6] = {1800, 2300, 800, 850, 1600, 1400};
inline constexpr int kLoanWidths[6] = {850, 850, 2350, 1900, 1400, 1400};
// True when the kind is one of the loan queries.
bool isLoanQuery(const QString& 查询方式);

// Deletes every returned loan (a return date that is neither Null nor empty
// text); open loans stay. Returns nothing when the loan table held no row at
// all, else the number of loans deleted. One transaction: all or nothing.
std::optional<qint64> purgeReturnedLoans(data::Connection& db);

}  // namespace queries

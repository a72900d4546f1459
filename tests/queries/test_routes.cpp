// The routes of a loan search: whatever way the loans are read, the rows and
// their order are those of the plain statement; and the route is chosen by
// what the search matches.
#include "library_fixture.h"
#include "queries/query_sql.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;
using queries::Route;

Q_DECLARE_METATYPE(queries::Route)
Q_DECLARE_METATYPE(queries::PageInputs)

namespace {

const QDate kFirstDay(2015, 3, 1);

// Loans in list order, each as its ID.
QStringList loanIds(testing::Seeder& seed, const queries::PageInputs& in, Route route)
{
    const auto query = queries::pageQuery(in, queries::sql::bookSelect, u"SELECT 借阅记录.ID "_s, route);
    return query ? seed.column(query->sql, query->values) : QStringList {u"no query"_s};
}

queries::PageInputs nameSearch(const QString& text)
{
    queries::PageInputs in;
    in.查询方式 = queries::k个人查询;
    in.reader = text;
    return in;
}

queries::PageInputs dateSearch(const QDate& start, const QDate& end)
{
    queries::PageInputs in;
    in.查询方式 = queries::k按日期查询;
    in.datesPicked = true;
    in.start = start;
    in.end = end;
    return in;
}

}  // namespace

class TestRoutes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyRouteGivesThePlainRows_data();
    void everyRouteGivesThePlainRows();
    void tiesFollowTheLatestLoan();
    void routeFollowsWhatTheSearchMatches_data();
    void routeFollowsWhatTheSearchMatches();

private:
    std::unique_ptr<testing::LibraryFixture> fixture_;
};

// 260 readers, 150 of them named 张; 400 copies; 3,000 loans over 40 days, so
// that many share a lend day and a return day; some open (Null), some with
// an empty return day, some of readers or copies that are gone; and a month
// of 20,000 loans; and some loans returned before they were lent.
void TestRoutes::initTestCase()
{
    fixture_ = std::make_unique<testing::LibraryFixture>();
    testing::Seeder& seed = fixture_->seed();
    QRandomGenerator random(20150614);
    fixture_->db().transaction([&] {
        for (int i = 1; i <= 260; ++i) {
            const QString name = i <= 150 ? u"张%1"_s.arg(i) : i <= 255 ? u"李%1"_s.arg(i) : u"O'Brien%1"_s.arg(i);
            seed.reader(i, u"R%1"_s.arg(i, 4, 10, QChar(u'0')), name);
        }
        for (int i = 1; i <= 400; ++i) {
            seed.book(i, u"B%1"_s.arg(i), u"《书%1》"_s.arg(i % 50));
        }
        for (int i = 0; i < 3000; ++i) {
            const int reader = random.bounded(1, 266);   // 261 to 265: readers who have gone
            const qint64 copy = random.bounded(1, 405);  // 401 to 404: copies that have gone
            const QDate lent = kFirstDay.addDays(random.bounded(40));
            const int fate = random.bounded(10);
            const data::Value back = fate < 3    ? data::Value()
                                     : fate == 3 ? data::Value(QString())
                                                 : data::Value(lent.addDays(random.bounded(0, 5)));
            seed.loan(u"R%1"_s.arg(reader, 4, 10, QChar(u'0')), u"B%1"_s.arg(copy), lent, back, copy);
        }
        // Returned before they were lent, as a desk whose clock was wrong
        // records them: some before the first day of the ranges below.
        for (int i = 0; i < 40; ++i) {
            const QDate lent = kFirstDay.addDays(random.bounded(40));
            const qint64 copy = random.bounded(1, 401);
            seed.loan(u"R%1"_s.arg(random.bounded(1, 261), 4, 10, QChar(u'0')), u"B%1"_s.arg(copy), lent,
                      lent.addDays(-random.bounded(1, 20)), copy);
        }
        // A lend time of day, as an old file may hold.
        seed.loan(u"R0001"_s, u"B1"_s, u"2015-03-05 09:30:00"_s, {}, 1);
        // A busy January: more loans than the lend-day route sorts.
        for (int i = 0; i < queries::kFewLoans; ++i) {
            const QDate lent = QDate(2016, 1, 1).addDays(i % 31);
            seed.loan(u"R%1"_s.arg(i % 260 + 1, 4, 10, QChar(u'0')), u"B7"_s, lent, lent.addDays(i % 3), 7);
        }
    });
}

void TestRoutes::everyRouteGivesThePlainRows_data()
{
    QTest::addColumn<queries::PageInputs>("search");
    QTest::addColumn<QList<Route>>("routes");
    const QList<Route> nameRoutes {Route::ReadersFirst, Route::ListOrder};
    const QList<Route> dateRoutes {Route::LendDay, Route::ListOrder, Route::ListOrderFromFirstDay};

    QTest::newRow("a common name") << nameSearch(u"张"_s) << nameRoutes;
    QTest::newRow("a rare name") << nameSearch(u"张15"_s) << nameRoutes;
    QTest::newRow("a name nobody has") << nameSearch(u"王"_s) << nameRoutes;
    QTest::newRow("a quote in the name") << nameSearch(u"O'Brien"_s) << nameRoutes;
    QTest::newRow("a card") << nameSearch(u"R0007"_s) << nameRoutes;
    QTest::newRow("one day") << dateSearch(kFirstDay.addDays(4), kFirstDay.addDays(4)) << dateRoutes;
    QTest::newRow("a week") << dateSearch(kFirstDay.addDays(10), kFirstDay.addDays(16)) << dateRoutes;
    QTest::newRow("the whole history") << dateSearch(QDate(2000, 1, 1), QDate(2030, 12, 31)) << dateRoutes;
    QTest::newRow("the busy month") << dateSearch(QDate(2016, 1, 1), QDate(2016, 1, 31)) << dateRoutes;
    QTest::newRow("before any loan") << dateSearch(QDate(2000, 1, 1), QDate(2001, 1, 1)) << dateRoutes;
    QTest::newRow("start after end") << dateSearch(kFirstDay.addDays(9), kFirstDay.addDays(2)) << dateRoutes;
}

void TestRoutes::everyRouteGivesThePlainRows()
{
    QFETCH(queries::PageInputs, search);
    QFETCH(QList<Route>, routes);
    const QStringList plain = loanIds(fixture_->seed(), search, Route::Plain);
    for (Route route : routes) {
        QCOMPARE(loanIds(fixture_->seed(), search, route), plain);
    }
    const std::optional<queries::Query> planned = queries::plannedQuery(
        fixture_->db(), search, queries::sql::bookSelect, u"SELECT 借阅记录.ID "_s);
    QVERIFY(planned);
    QCOMPARE(fixture_->seed().column(planned->sql, planned->values), plain);
}

// Loans that share their return day and lend day come latest loan first.
void TestRoutes::tiesFollowTheLatestLoan()
{
    const queries::PageInputs all = dateSearch(QDate(2000, 1, 1), QDate(2030, 12, 31));
    const auto query = queries::pageQuery(
        all, queries::sql::bookSelect,
        u"SELECT 借阅记录.ID, coalesce(借阅记录.入库时间, 'open') || '|' || 借阅记录.出借时间 "_s);
    data::Statement rows = fixture_->db().prepare(query->sql);
    rows.bindAll(query->values);
    QString previousKey;
    qint64 previousId = 0;
    int ties = 0;
    while (rows.step()) {
        const QString key = rows.text(1);
        if (key == previousKey) {
            QVERIFY2(rows.int64(0) < previousId, qPrintable(key));
            ++ties;
        }
        previousKey = key;
        previousId = rows.int64(0);
    }
    QVERIFY(ties > 100);
}

void TestRoutes::routeFollowsWhatTheSearchMatches_data()
{
    QTest::addColumn<queries::PageInputs>("search");
    QTest::addColumn<Route>("route");

    QTest::newRow("150 readers named 张") << nameSearch(u"张"_s) << Route::ListOrder;
    QTest::newRow("one reader") << nameSearch(u"张15"_s) << Route::ReadersFirst;
    QTest::newRow("nobody") << nameSearch(u"王"_s) << Route::ReadersFirst;
    QTest::newRow("a card") << nameSearch(u"R0007"_s) << Route::Plain;
    QTest::newRow("a week of loans") << dateSearch(kFirstDay, kFirstDay.addDays(6)) << Route::LendDay;
    QTest::newRow("a busy month") << dateSearch(QDate(2016, 1, 1), QDate(2016, 1, 31)) << Route::ListOrderFromFirstDay;
    queries::PageInputs books;
    books.查询方式 = queries::k所有书籍;
    QTest::newRow("a book list") << books << Route::Plain;
}

void TestRoutes::routeFollowsWhatTheSearchMatches()
{
    QFETCH(queries::PageInputs, search);
    QFETCH(Route, route);
    QCOMPARE(queries::routeFor(fixture_->db(), search), route);
}

QTEST_MAIN(TestRoutes)
#include "test_routes.moc"

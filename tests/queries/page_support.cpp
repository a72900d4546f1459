/*
 * Builds the catalogue every query page test starts from, and types into the page's boxes the way
 * a user does. seedRows writes readers, then copies, then loans through the fixture's seeder. A
 * copy without a title and loans whose reader or copy no longer exists are included, so queries
 * must cope with them. The book ids returned by the seeder link each loan to its copy.
 * seedCatalogue runs all of this in one database transaction. fill focuses a box, types keys into
 * it, and then optionally sends text the way an input method commits it.
 */
#include "page_support.h"


using namespace Qt::StringLiterals;

namespace querytest {

namespace {

void seedRows(testing::WindowFixture& f)
{
    testing::Seeder& s = f.seed();
    s.reader(1, u"00001"_s, u"张三"_s, u"男"_s, u"13800000001"_s);
    s.reader(2, u"00002"_s, u"李四"_s, u"男"_s, u"13800000002"_s);
    s.reader(3, u"00003"_s, u"张小明"_s, u"男"_s, u"13800000003"_s);
    // Readers 4 to 8 get no sex or phone, so their phone column stays empty in loan lists. Their
    // odd cards and names feed the case, quote and percent searches.
    s.reader(4, u"ab123"_s, u"赵六"_s);
    s.reader(5, u"00005"_s, u"Tom"_s);
    s.reader(6, u"00006"_s, u"欧'阳"_s);
    s.reader(7, u"00007"_s, u"百%分"_s);
    s.reader(8, u"00008"_s, u"百分"_s);

    const QDate entered(2015, 1, 5);
    const QString shelf = u"图书室"_s;
    const qint64 b1 = s.book(1, u"978001"_s, u"《红楼梦》"_s, u"20"_s, shelf, entered, QDate(2015, 6, 10), u"00001"_s);
    // The empty card here and the {} card on 978003 give the two in-stock shapes that must show
    // alike: an empty string (returned) and no value (never lent).
    const qint64 b2 = s.book(2, u"978002"_s, u"《西游记》"_s, u"18"_s, shelf, entered, {}, u""_s);
    const qint64 b3 = s.book(3, u"978003"_s, u"《水浒传》"_s, u"15"_s, shelf, entered, {}, {});
    const qint64 b4 = s.book(4, u"978004"_s, u"《三国演义》"_s, u"25"_s, shelf, entered, QDate(2015, 6, 12),
                             u"00009"_s);
    const qint64 b5 = s.book(5, u"978005"_s, u"《100%的女孩》"_s, u"9"_s, shelf, entered, {}, {});
    const qint64 b6 = s.book(6, u"978006"_s, u"《C_Plus》"_s, u"60"_s, shelf, entered, QDate(2015, 6, 14), u"00002"_s);
    const qint64 b7 = s.book(7, u"978007"_s, u"《O'Reilly指南》"_s, u"45"_s, shelf, entered, {}, {});
    const qint64 b8 = s.book(8, u"978008"_s, u"《100分》"_s, u"12"_s, shelf, entered, {}, {});
    const qint64 b9 = s.book(9, u"978009"_s, u"《CaPlus》"_s, u"30"_s, shelf, entered, {}, u""_s);
    // Raw SQL is used so that the title really is NULL. This keeps 978010 out of every title
    // search while it still counts as one of the ten copies.
    f.db().exec(u"INSERT INTO 图书目录 (序号, 条形码, 书名, 录入日期) VALUES (10, '978010', NULL, '2015-01-05')"_s);

    // A default QVariant as the return date marks a loan still open: L1, L4 and L5.
    const QVariant open;
    s.loan(u"00001"_s, u"978001"_s, QDate(2015, 6, 10), open, b1);
    s.loan(u"00001"_s, u"978002"_s, QDate(2015, 5, 1), QDate(2015, 5, 20), b2);
    s.loan(u"00003"_s, u"978002"_s, QDate(2015, 5, 25), QDate(2015, 6, 1), b2);
    s.loan(u"00002"_s, u"978006"_s, QDate(2015, 6, 14), open, b6);
    // Card 00009 belongs to no reader, so this open loan must not appear in reader lists.
    s.loan(u"00009"_s, u"978004"_s, QDate(2015, 6, 12), open, b4);
    s.loan(u"00002"_s, u"978003"_s, QDate(2015, 6, 1), QDate(2015, 6, 5), b3);
    // Barcode 978099 and book id 999 match no copy, so this returned loan is only reachable
    // through the loan table.
    s.loan(u"00001"_s, u"978099"_s, QDate(2015, 6, 2), QDate(2015, 6, 3), 999);
    s.loan(u"ab123"_s, u"978005"_s, QDate(2015, 6, 14), QDate(2015, 6, 14), b5);
    s.loan(u"00005"_s, u"978007"_s, QDate(2015, 6, 3), QDate(2015, 6, 4), b7);
    // The lend date is given as text with a time of day, so date searches must still count it as
    // 2015-06-14.
    s.loan(u"00003"_s, u"978008"_s, u"2015-06-14 09:30:00"_s, QDate(2015, 6, 15), b8);
    s.loan(u"00006"_s, u"978003"_s, QDate(2015, 4, 1), QDate(2015, 4, 2), b3);
    s.loan(u"00007"_s, u"978009"_s, QDate(2015, 4, 5), QDate(2015, 4, 6), b9);
    s.loan(u"00008"_s, u"978009"_s, QDate(2015, 4, 7), QDate(2015, 4, 8), b9);
}

}  // namespace

void seedCatalogue(testing::WindowFixture& f)
{
    // One transaction: one write to the disk instead of thirty.
    f.db().transaction([&] { seedRows(f); });
}

// The box takes the focus first so the typed keys reach it. When committed is empty, no
// input-method text is sent at all; an empty box therefore gets no events beyond the focus.
void fill(QWidget* box, const QString& typed, const QString& committed)
{
    box->setFocus();
    testing::type(box, typed);
    if (!committed.isEmpty()) {
        testing::commit(box, committed);
    }
}

}  // namespace querytest

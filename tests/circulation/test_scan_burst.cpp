// A scanner types a whole code and Enter within a few milliseconds, faster
// than the pause after a lend or return. Every key of a burst of scans is
// queued before the first is handled; each scan must still do its work, in
// order, with nothing lost: keys that arrive during the pause wait in the
// queue and land in the scan box after it was emptied.
#include "window_fixture.h"
#include "ui/grid.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QDate kEarlier(2024, 2, 1);

// Posts the key events of one scan to the box, as a scanner's keyboard
// emulation delivers them: press and release of every character, then Enter.
void postScan(QWidget* box, const QString& code)
{
    for (const QChar c : code) {
        // Qt's key codes of printable ASCII are their upper-case code points.
        const int key = c.toUpper().unicode();
        QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(c)));
        QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, QString(c)));
    }
    QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_s));
    QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, u"\r"_s));
}

}  // namespace

class TestScanBurst : public QObject {
    Q_OBJECT

private slots:
    void burstDoesEveryScanInOrder_data();
    void burstDoesEveryScanInOrder();
};

void TestScanBurst::burstDoesEveryScanInOrder_data()
{
    QTest::addColumn<QStringList>("scans");
    QTest::addColumn<QStringList>("loans");  // every loan row by ID: card barcode state
    QTest::addColumn<int>("writes");
    QTest::addColumn<QString>("reader");        // the current reader at the end
    QTest::addColumn<QStringList>("loanList");  // barcodes of the list at the end

    QTest::newRow("card, lend, return, lend")
        << QStringList {u"A0001"_s, u"ISBN-1"_s, u"ISBN-2"_s, u"ISBN-4"_s}
        << QStringList {u"A0001 ISBN-2 returned"_s, u"A0001 ISBN-1 open"_s, u"A0001 ISBN-4 open"_s} << 3 << u"A0001"_s
        << QStringList {u"ISBN-4"_s, u"ISBN-1"_s, u"ISBN-2"_s};
    QTest::newRow("two readers") << QStringList {u"A0001"_s, u"ISBN-1"_s, u"B0002"_s, u"ISBN-4"_s}
                                 << QStringList {u"A0001 ISBN-2 open"_s, u"A0001 ISBN-1 open"_s, u"B0002 ISBN-4 open"_s}
                                 << 2 << u"B0002"_s << QStringList {u"ISBN-4"_s};
    QTest::newRow("lend and take back at once") << QStringList {u"A0001"_s, u"ISBN-1"_s, u"ISBN-1"_s}
                                                << QStringList {u"A0001 ISBN-2 open"_s, u"A0001 ISBN-1 returned"_s} << 2
                                                << u"A0001"_s << QStringList {u"ISBN-2"_s, u"ISBN-1"_s};
}

void TestScanBurst::burstDoesEveryScanInOrder()
{
    QFETCH(QStringList, scans);
    QFETCH(QStringList, loans);
    QFETCH(int, writes);
    QFETCH(QString, reader);
    QFETCH(QStringList, loanList);

    testing::WindowFixture fixture;
    Form1& form = fixture.form();
    testing::Seeder& seed = fixture.seed();
    seed.reader(1, u"A0001"_s, u"张三"_s);
    seed.reader(2, u"B0002"_s, u"李四"_s);
    seed.book(1, u"ISBN-1"_s, u"《一》"_s);
    const qint64 two = seed.book(2, u"ISBN-2"_s, u"《二》"_s, {}, {}, kEarlier, kEarlier, u"A0001"_s);
    seed.book(3, u"ISBN-4"_s, u"《四》"_s);
    seed.loan(u"A0001"_s, u"ISBN-2"_s, kEarlier, {}, two);
    form.tushuchujie_Click();

    // The pause sleeps for real, long enough for a scanner to finish a code.
    form.setPauseMs(150);
    fixture.desktop().realPause = true;
    for (const QString& code : scans) {
        postScan(form.lendingPage().Text3, code);
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    QVERIFY(fixture.desktop().messages.isEmpty());
    QCOMPARE(fixture.desktop().pauses, QList<int>(writes, 150));
    QCOMPARE(seed.column(u"SELECT 阅览证 || ' ' || 条形码 || ' ' || "
                         u"CASE WHEN 入库时间 IS NULL THEN 'open' ELSE 'returned' END FROM 借阅记录 ORDER BY ID"_s),
             loans);
    QCOMPARE(form.当前阅览证, reader);
    QStringList listed;
    for (int r = 1; r < form.lendingPage().MSHFlexGrid2->Rows(); ++r) {
        listed << form.lendingPage().MSHFlexGrid2->TextMatrix(r, 0);
    }
    QCOMPARE(listed, loanList);
    QVERIFY(form.lendingPage().Text3->text().isEmpty());
}

QTEST_MAIN(TestScanBurst)
#include "test_scan_burst.moc"

// Start-up: Qt's own texts in Chinese, from the program's own files when it
// carries them, from Qt's translations folder else.
#include "ui/startup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Each private slot runs as one test case under QTEST_MAIN, which builds the QApplication that
// qApp refers to.
class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void translationsComeFromTheProgramsFiles();
    void translationsFallBackToQts();
};

void TestStartup::translationsComeFromTheProgramsFiles()
{
    // The temporary folder plays the program's folder; the copy is placed under its translations
    // subfolder, where setChinese looks first.
    QTemporaryDir programFiles;
    QVERIFY(QDir().mkpath(programFiles.filePath(u"translations"_s)));
    const QString carried = programFiles.filePath(u"translations/qtbase_zh_CN.qm"_s);
    QVERIFY(QFile::copy(QStringLiteral(QINGHE_QTBASE_TRANSLATION), carried));

    // setChinese returns the path of the file it loaded, so getting the copy back shows that the
    // program's own file wins over Qt's.
    QCOMPARE(startup::setChinese(*qApp, programFiles.path()), carried);
    // The Chinese text for this qtbase string only comes through if the loaded translator is
    // installed in the application.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"取消"_s);
    QCOMPARE(QLocale().language(), QLocale::Chinese);
}

void TestStartup::translationsFallBackToQts()
{
    QTemporaryDir empty;
    // An empty folder has no translations subfolder, so the file has to come from Qt's own
    // translations folder.
    const QString loaded = startup::setChinese(*qApp, empty.path());
    QCOMPARE(QFileInfo(loaded).path(), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

QTEST_MAIN(TestStartup)
#include "test_startup.moc"

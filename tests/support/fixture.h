// The fixture of the window tests: a fresh data folder with a new database,
// and the real Form1 on it with a scripted desktop and no pause.
#pragma once

#include "data/database.h"
#include "scripted_desktop.h"
#include "ui/form1.h"
#include "ui/startup.h"

#include <QDate>
#include <QTemporaryDir>

#include <memory>

namespace testing {

// The settings template of the source tree.
QString configDir();

// A data folder in a fresh temporary directory, with the settings copied in.
class DataFolder {
public:
    DataFolder();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// Rows written straight into the tables, for tests that need a given state.
class Seeder {
public:
    explicit Seeder(data::Connection& db) : db_(db) { }
    // Returns the new copy's ID. Null dates and cards stay Null.
    qint64 book(int 序号, const QString& 条形码, const QString& 书名, const data::Value& 金额 = QString(),
                const data::Value& 所有者 = QStringLiteral("图书室"), const data::Value& 录入日期 = QDate(2015, 6, 14),
                const data::Value& 出借时间 = {}, const data::Value& 阅览证 = {});
    qint64 reader(int 序号, const QString& 阅览证, const data::Value& 姓名 = {}, const data::Value& 性别 = {},
                  const data::Value& 联系电话 = {}, const data::Value& 地址 = {});
    qint64 loan(const QString& 阅览证, const QString& 条形码, const data::Value& 出借时间, const data::Value& 入库时间,
                qint64 书藉ID);
    // One column of every row of a query, as text (Null as empty text).
    QStringList column(const QString& sql, const data::Values& values = {});
    qint64 count(const QString& table);

private:
    data::Connection& db_;
};

class WindowFixture {
public:
    WindowFixture();
    ~WindowFixture();

    Form1& form() { return *form_; }
    data::Connection& db() { return *library_.db; }
    ScriptedDesktop& desktop() { return desktop_; }
    Seeder& seed() { return seeder_; }
    QString dataDir() const { return folder_.path(); }

    // Types text into a box (key by key, as a user or scanner does).
    static void type(QWidget* box, const QString& text);
    static void pressEnter(QWidget* box);
    static void click(QWidget* button);

private:
    DataFolder folder_;
    startup::Library library_;
    ScriptedDesktop desktop_;
    Seeder seeder_;
    std::unique_ptr<Form1> form_;
};

}  // namespace testing

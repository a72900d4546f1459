// Shared pieces of the query page tests: one small catalogue with lent,
// returned and never-lent copies, loans in every state, and helpers that
// drive the page as a user does.
#pragma once

#include "grids.h"
#include "window_fixture.h"

#include <QDate>
#include <QList>
#include <QStringList>

class QWidget;

namespace querytest {

using testing::clickDay;
using testing::commit;
using testing::gridHeader;
using testing::gridRows;
using testing::gridWidths;

// Readers (card, name, phone):
//   00001 张三 13800000001     00002 李四 13800000002     00003 张小明 13800000003
//   ab123 赵六                 00005 Tom                   00006 欧'阳
//   00007 百%分                00008 百分
// Copies (barcode, title, state):
//   978001 《红楼梦》      lent to 00001 on 2015-06-10
//   978002 《西游记》      returned (card empty)
//   978003 《水浒传》      never lent
//   978004 《三国演义》    lent to 00009, who is no longer a reader, on 2015-06-12
//   978005 《100%的女孩》  never lent
//   978006 《C_Plus》      lent to 00002 on 2015-06-14
//   978007 《O'Reilly指南》never lent
//   978008 《100分》       never lent
//   978009 《CaPlus》      returned
//   978010 (no title)      never lent
// Loans (card, barcode, lent, returned), in insertion order:
//   L1  00001 978001 2015-06-10 open
//   L2  00001 978002 2015-05-01 2015-05-20
//   L3  00003 978002 2015-05-25 2015-06-01
//   L4  00002 978006 2015-06-14 open
//   L5  00009 978004 2015-06-12 open          (reader gone: never listed)
//   L6  00002 978003 2015-06-01 2015-06-05
//   L7  00001 gone   2015-06-02 2015-06-03    (copy gone: never listed)
//   L8  ab123 978005 2015-06-14 2015-06-14
//   L9  00005 978007 2015-06-03 2015-06-04
//   L10 00003 978008 2015-06-14 09:30 2015-06-15   (a lend time of day)
//   L11 00006 978003 2015-04-01 2015-04-02
//   L12 00007 978009 2015-04-05 2015-04-06
//   L13 00008 978009 2015-04-07 2015-04-08
void seedCatalogue(testing::WindowFixture& f);
inline constexpr int kCopies = 10;
inline constexpr int kLoans = 13;
inline constexpr int kOpenLoans = 3;

// What a search test fills a box with: the box takes the focus, `typed` is
// typed key by key, then `committed` (when not empty) arrives from an input
// method.
void fill(QWidget* box, const QString& typed, const QString& committed);

}  // namespace querytest

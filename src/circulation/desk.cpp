// The lending desk: the scan box, the current reader, lend and return.
#include "ui/form1.h"

bool Form1::Text3_KeyPress(QKeyEvent*) { return false; }
void Form1::刷新借阅列表() {}
void Form1::出借动作(const QString&) {}
void Form1::入库动作(const QString&) {}

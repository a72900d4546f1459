// Reader page: add, modify, clear, pick, duplicate-card check.
#include "ui/form1.h"

void Form1::Command3_Click() {}
void Form1::Command4_Click() {}
void Form1::Command6_Click() {}
void Form1::MSHFlexGrid3_Click() {}
void Form1::ReaderBox_GotFocus(QWidget*) {}
QString Form1::检测阅览证重名(const QString&, QString*) { return {}; }

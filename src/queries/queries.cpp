// The query page: book status lists, searches, the purge.
#include "ui/form1.h"

void Form1::Command11_Click() {}
void Form1::Command8_Click() {}
void Form1::Command9_Click() {}
void Form1::Command15_Click() {}
void Form1::Command16_Click() {}
void Form1::Command17_Click() {}
void Form1::Command18_Click() {}
void Form1::Calendar1_Click(QDate) {}
void Form1::Calendar2_Click(QDate) {}
bool Form1::Text9_KeyPress(QKeyEvent*) { return false; }
bool Form1::Text10_KeyPress(QKeyEvent*) { return false; }
void Form1::Text9_InputMethod(QInputMethodEvent*) {}
void Form1::Text10_InputMethod(QInputMethodEvent*) {}

// Book page: add, modify, delete, clear, barcode lookup, pick.
#include "ui/form1.h"

void Form1::Command1_Click() {}
void Form1::Command2_Click() {}
void Form1::Command5_Click() {}
void Form1::Command7_Click() {}
void Form1::MSHFlexGrid1_Click() {}
bool Form1::Text1_KeyPress(int, QKeyEvent*) { return false; }

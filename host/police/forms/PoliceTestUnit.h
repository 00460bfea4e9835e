#pragma once
// The main window's Test command in police mode: reads the card and shows the guest's XML.
#include "police/BasePoliceUnit.h"

class QWidget;

// Shows the Guest element of the guest on the card in a message box titled with the application
// title, or, when no card can be read, "未能读取身份证信息！" captioned "提示".
void TestPoliceDevice(QWidget* owner, TBasePolice& device);

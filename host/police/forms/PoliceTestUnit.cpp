#include "police/forms/PoliceTestUnit.h"

#include <memory>

#include "frame/forms/ErrorHandlerUnit.h"
#include "frame/forms/FormTextUnit.h"
#include "frame/forms/MessageBoxUnit.h"

void TestPoliceDevice(QWidget* owner, TBasePolice& device) {
  const std::unique_ptr<TGuest> guest = device.ReadGuest();
  if (guest)
    ShowMessageBox(owner, AnsiToQString(GuestXml(*guest)), ApplicationTitle(), QMessageBox::NoIcon);
  else
    ShowMessageBox(owner, QString::fromUtf8(u8"未能读取身份证信息！"), HintCaption(), QMessageBox::Warning);
}

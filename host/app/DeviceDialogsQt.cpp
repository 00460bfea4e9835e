/*
 * Each function hands its arguments on to a Qt dialog together with the active window, which is
 * null while no window of the program has the focus.
 */
#include "app/DeviceDialogsUnit.h"

#include <QApplication>
#include <QString>

#include "frame/forms/VirtualDeviceOptionsFormUnit.h"
#include "member/forms/PcscMemberOptionsUnit.h"
#include "police/forms/OptionFormUnit.h"

void ShowReaderOptionsDialog(TOption& option) { ShowReaderOptions(QApplication::activeWindow(), option); }

// The title is a view that need not end in a zero byte, so its length goes along with the pointer.
void ShowVirtualDeviceOptionsDialog(std::u8string_view title, const TVirtualDeviceFiles& files) {
  ShowVirtualDeviceOptions(QApplication::activeWindow(),
                           QString::fromUtf8(reinterpret_cast<const char*>(title.data()),
                                             static_cast<qsizetype>(title.size())),
                           files);
}

void ShowPcscMemberOptionsDialog(TPcscMember& member) { ShowPcscMemberOptions(QApplication::activeWindow(), member); }

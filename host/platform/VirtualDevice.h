#pragma once
// What every virtual device does alike, over the base class of its kind of device (TBase, which
// declares the protected slots DoShowOptions, DoOpenPort, DoBeep and DoClosePort): it owns the
// device's files (see VirtualDeviceFiles.h), journals the port operations and the beep, which do
// nothing else, and shows its options dialog. The card operations are the device's own.
#include <functional>
#include <string>
#include <utility>

#include "platform/VirtualDeviceFiles.h"

// What ShowOptions shows, given the device's files.
using TVirtualDeviceOptions = std::function<void(const TVirtualDeviceFiles& files)>;

template <typename TBase>
class TVirtualDevice : public TBase {
 protected:
  // folder: where the files lie; name: their stem; showOptionsDialog: none shows nothing.
  TVirtualDevice(const std::string& folder, const std::string& name, TVirtualDeviceOptions showOptionsDialog)
      : files_(folder, name), showOptionsDialog_(std::move(showOptionsDialog)) {}

  void DoShowOptions() override {
    files_.Journal({"ShowOptions"});
    if (showOptionsDialog_) showOptionsDialog_(files_);
  }
  void DoOpenPort() override { files_.Journal({"OpenPort"}); }
  void DoBeep() override { files_.Journal({"Beep"}); }
  void DoClosePort() override { files_.Journal({"ClosePort"}); }

  const TVirtualDeviceFiles files_;

 private:
  const TVirtualDeviceOptions showOptionsDialog_;
};

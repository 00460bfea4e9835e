#pragma once
// The door lock test dialog: drives the encoder by hand and issues a card with the same
// bookkeeping as a request.
#include <functional>

#include "doorlock/BaseDoorlockUnit.h"
#include "doorlock/DoorlockRecordManagerUnit.h"
#include "frame/LogFileUnit.h"
#include "frame/SysOptionUnit.h"
#include "frame/forms/CloseBoxDialogUnit.h"
#include "platform/DateTimeUnit.h"

class QCheckBox;
class QLineEdit;

// Only its close box closes it.
class TDoorlockTestForm : public TCloseBoxDialog {
  Q_OBJECT

 public:
  // clock: "now", taken once for the initial times and again at each card issue.
  TDoorlockTestForm(TBaseDoorlock& device, TDoorlockRecordManager& store, const TSysOption& sysOption,
                    TClock clock = LocalNow);

 private:
  void CreateControls();
  // A button that runs action when clicked, showing an error it raises.
  void NewButton(const QString& name, const QString& caption, int left, int top, std::function<void()> action);
  QLineEdit* NewEdit(const QString& name, const QString& text, int left, int top, int width);
  void NewLabel(const QString& name, const QString& caption, int left, int top);
  // Check-in an hour before now, check-out two days after it.
  void FormCreate();
  void ReadCardBtnClick();
  // Issues a card for the room in the edits; the device's result is not shown.
  void WriteCardBtnClick();

  TBaseDoorlock& device_;
  TDoorlockRecordManager& store_;
  const TSysOption& sysOption_;
  const TClock clock_;
  QLineEdit* RoomBuildingCodeTxt_ = nullptr;
  QLineEdit* RoomFloorCodeTxt_ = nullptr;
  QLineEdit* RoomNoTxt_ = nullptr;
  QLineEdit* CheckInDateTimeTxt_ = nullptr;
  QLineEdit* CheckOutDateTimeTxt_ = nullptr;
  QCheckBox* IsCopyCheckBox_ = nullptr;
  QLineEdit* CardNoTxt_ = nullptr;
};

// Shows the dialog modally and destroys it when it closes. The dialog has no owner and is
// centred on the screen.
void ShowDoorlockTestForm(TBaseDoorlock& device, TDoorlockRecordManager& store, const TSysOption& sysOption);

#pragma once
// The change of the administrator password: both entries must trim to the same text, which then
// becomes the password at once and is saved.
#include <functional>
#include <string_view>
#include <utility>

#include "forms/DialogFlowUnit.h"
#include "forms/FormMessageUnit.h"
#include "forms/FormTableUnit.h"

// "更改管理员密码", "宋体" 12 pixels, centred on its owner.
const TFormTable& ChangePasswordFormTable();

// What btnOK ends in: the message is shown; the dialog closes with OK only when Accept.
struct TChangePasswordOutcome {
  bool Accept;
  TFormMessage Message;
};

// entry, confirmation: the two edits' texts (UTF-8). store: takes the trimmed new password into
// effect and saves it; an error it throws goes to the caller (nothing shown, the dialog stays
// open). Entries that differ store nothing.
TChangePasswordOutcome ChangePasswordOK(std::string_view entry, std::string_view confirmation,
                                        const std::function<void(std::string_view)>& store);

// The dialog's flow: the focus in edtPswd; btnOK shows its message and closes the dialog with OK
// once the password is stored. An error store throws is shown and the dialog stays open.
class TChangePasswordFlow final : public TDialogFlow {
 public:
  explicit TChangePasswordFlow(std::function<void(std::string_view)> store) : store_(std::move(store)) {}
  const TFormTable& Table() const override { return ChangePasswordFormTable(); }
  void Create(TFormView& view) override;
  TDialogStep Click(std::string_view button, TFormView& view) override;

 private:
  const std::function<void(std::string_view)> store_;
};

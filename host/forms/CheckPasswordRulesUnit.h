#pragma once
// The administrator password prompt. It keeps no count of failed attempts: each wrong entry
// shows the message again and the prompt stays open until the right entry or Cancel.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "forms/DialogFlowUnit.h"
#include "forms/FormMessageUnit.h"
#include "forms/FormTableUnit.h"

// "请输入管理员密码", "宋体" 12 pixels, centred on its owner.
const TFormTable& CheckPasswordFormTable();

// A typed password without the bytes of value 0x20 or below (blanks, control characters) at
// either end; inner blanks stay.
std::string TrimEntry(std::string_view typed);

// What btnOK ends in: the dialog closes with OK, or the message is shown, the dialog stays open
// and the focus goes back into edtPswd with its text as typed.
struct TCheckPasswordOutcome {
  bool Accept;
  std::optional<TFormMessage> Message;
};

// entry: edtPswd's text (UTF-8). opens: whether a trimmed entry is the administrator password.
TCheckPasswordOutcome CheckPasswordOK(std::string_view entry, const std::function<bool(std::string_view)>& opens);

// The prompt's flow: the focus in edtPswd; btnOK closes it with OK or tells the user, the focus
// back in edtPswd.
class TCheckPasswordFlow final : public TDialogFlow {
 public:
  explicit TCheckPasswordFlow(std::function<bool(std::string_view)> opens) : opens_(std::move(opens)) {}
  const TFormTable& Table() const override { return CheckPasswordFormTable(); }
  void Create(TFormView& view) override;
  TDialogStep Click(std::string_view button, TFormView& view) override;

 private:
  const std::function<bool(std::string_view)> opens_;
};

#pragma once
// The reader options dialog: shows the reader's port name from Option.ini and writes it back when
// confirmed. The list is disabled, so OK writes the stored choice as the list spells it.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "forms/DialogFlowUnit.h"
#include "forms/FormTableUnit.h"
#include "forms/FormViewUnit.h"

// "VarselZRD700K读卡接口", "MS Sans Serif" 11 pixels, centred on its owner.
const TFormTable& ReaderOptionsFormTable();

// The 13 entries of PortNameCmb, COM1 to Auto.
std::span<const std::string_view> ReaderPortNames();

// The first entry equal to the stored port name, ignoring letter case; none matches: none.
std::optional<std::size_t> StoredPortIndex(std::string_view stored);

// FormCreate: selects the entry of the stored port name (UTF-8), or nothing.
void ReaderOptionsCreate(TFormView& view, std::string_view stored);

// OKBtnClick: stores the list's text (empty when nothing is selected) through store, which saves
// it, then asks for a restart. An error store throws goes to the caller, without the message.
// The dialog closes after it in either case.
void ReaderOptionsOK(TFormView& view, const std::function<void(std::string_view)>& store);

// The dialog's flow on the stored port name (UTF-8): OKBtn stores the choice, an error store
// throws shown, and closes the dialog with OK either way.
class TReaderOptionsFlow final : public TDialogFlow {
 public:
  TReaderOptionsFlow(std::string stored, std::function<void(std::string_view)> store)
      : stored_(std::move(stored)), store_(std::move(store)) {}
  const TFormTable& Table() const override { return ReaderOptionsFormTable(); }
  void Create(TFormView& view) override { ReaderOptionsCreate(view, stored_); }
  TDialogStep Click(std::string_view button, TFormView& view) override;

 private:
  const std::string stored_;
  const std::function<void(std::string_view)> store_;
};

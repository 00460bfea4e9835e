#include "member/forms/PcscMemberOptionsUnit.h"

#include <QApplication>
#include <QPushButton>
#include <utility>

#include "frame/forms/FormBuilderUnit.h"
#include "platform/CodePage.h"

namespace {

// The device's status in the dialog's terms (UTF-8).
TPcscOptionsState OptionsState(const TPcscMemberStatus& status) {
  TPcscOptionsState state{AnsiToUtf8(status.Error), {}, AnsiToUtf8(status.ChosenReader), AnsiToUtf8(status.CardUid),
                          AnsiToUtf8(status.KeyFile)};
  for (const TPcscReaderState& reader : status.Readers) state.Readers.push_back({AnsiToUtf8(reader.Name), reader.CardPresent});
  return state;
}

}  // namespace

TPcscMemberOptionsForm::TPcscMemberOptionsForm(std::function<TPcscMemberStatus()> status, QWidget* owner)
    : QDialog(owner), status_(std::move(status)) {
  BuildDialog(this, PcscMemberOptionsFormTable());
  connect(findChild<QPushButton*>(QStringLiteral("RefreshBtn")), &QPushButton::clicked, this,
          &TPcscMemberOptionsForm::RefreshBtnClick);
  RefreshBtnClick();
}

void TPcscMemberOptionsForm::RefreshBtnClick() {
  TQtFormView view(*this);
  PcscMemberOptionsShow(view, OptionsState(status_()));
}

void ShowPcscMemberOptions(QWidget* owner, TPcscMember& member) {
  TPcscMemberOptionsForm form([&member] { return member.Status(); },
                             owner != nullptr ? owner : QApplication::activeWindow());
  form.exec();
}

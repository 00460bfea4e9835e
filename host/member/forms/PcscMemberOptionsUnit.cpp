/*
 * Shows the reader and card status in a dialog; opening it and each refresh call the status
 * function anew, so nothing is cached here.
 */
#include "member/forms/PcscMemberOptionsUnit.h"

#include <QApplication>
#include <QPushButton>
#include <utility>

#include "frame/forms/FormBuilderUnit.h"
#include "member/forms/PcscOptionsStateUnit.h"

TPcscMemberOptionsForm::TPcscMemberOptionsForm(std::function<TPcscMemberStatus()> status, QWidget* owner)
    : QDialog(owner), status_(std::move(status)) {
  BuildDialog(this, PcscMemberOptionsFormTable());
  connect(findChild<QPushButton*>(QStringLiteral("RefreshBtn")), &QPushButton::clicked, this,
          &TPcscMemberOptionsForm::RefreshBtnClick);
  // Must follow BuildDialog, whose widgets it fills.
  RefreshBtnClick();
}

void TPcscMemberOptionsForm::RefreshBtnClick() {
  TQtFormView view(*this);
  PcscMemberOptionsShow(view, PcscOptionsStateOf(status_()));
}

void ShowPcscMemberOptions(QWidget* owner, TPcscMember& member) {
  // The form borrows member by reference; exec returns only once the dialog closes, so member
  // outlives its use.
  TPcscMemberOptionsForm form([&member] { return member.Status(); },
                             owner != nullptr ? owner : QApplication::activeWindow());
  form.exec();
}

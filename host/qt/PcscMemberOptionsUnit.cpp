#include "qt/PcscMemberOptionsUnit.h"

#include <QApplication>
#include <utility>

#include "member/PcscOptionsStateUnit.h"

TPcscMemberOptionsForm::TPcscMemberOptionsForm(std::function<TPcscMemberStatus()> status, QWidget* owner)
    : TFlowDialog(owner), flow_([status = std::move(status)] { return PcscOptionsStateOf(status()); }) {
  Build(flow_);
}

void ShowPcscMemberOptions(QWidget* owner, TPcscMember& member) {
  TPcscMemberOptionsForm form([&member] { return member.Status(); },
                             owner != nullptr ? owner : QApplication::activeWindow());
  form.exec();
}

#include "qt/PcscMemberOptionsUnit.h"

#include <utility>

#include "member/PcscOptionsStateUnit.h"

TPcscMemberOptionsForm::TPcscMemberOptionsForm(std::function<TPcscMemberStatus()> status, QWidget* owner)
    : TFlowDialog(owner), flow_([status = std::move(status)] { return PcscOptionsStateOf(status()); }) {
  Build(flow_);
}

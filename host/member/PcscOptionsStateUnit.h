#pragma once
// The PC/SC member-card device's status in its options dialog's terms (UTF-8): what both fronts of
// the dialog show.
#include "forms/PcscMemberOptionsRulesUnit.h"
#include "member/PcscMemberUnit.h"

TPcscOptionsState PcscOptionsStateOf(const TPcscMemberStatus& status);

/*
 * Turns a program's file name into its data folder name; the prefix is matched with regard to
 * case, before the lowering.
 */
#include "platform/ProgramFolder.h"

#include <string_view>

#include "common/AsciiCase.h"

namespace {

constexpr std::string_view ProgramPrefix = "ZRD700K";

}  // namespace

std::string ProgramDataName(const std::string& programFileName) {
  std::string name = programFileName.starts_with(ProgramPrefix) ? programFileName.substr(ProgramPrefix.size())
                                                                : programFileName;
  return AsciiLowerCase(name);
}

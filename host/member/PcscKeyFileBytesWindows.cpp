/*
 * Tells a missing key file, which gives none, from one that is refused, which throws. Other lookup
 * errors, such as a missing folder, do not count as a missing file and go on to the checks below.
 */
#include "member/PcscKeyFileBytes.h"

#include <windows.h>

#include "common/WholeFileRead.h"
#include "member/PcscKeyFileUnit.h"
#include "platform/FileIdentity.h"

std::optional<std::string> ReadKeyFileBytes(const std::string& fileName) {
  // Only a name that is not there at all means the factory key.
  if (GetFileAttributesA(fileName.c_str()) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND)
    return std::nullopt;
  // An empty reason means the file passed the check.
  if (const std::string why = NotOwnerOnlyFile(fileName); !why.empty())
    throw EMemberKeyError(fileName + " is refused until only its owner may read it: " + why);
  std::string content;
  if (!ReadWholeFile(fileName, content)) throw EMemberKeyError(fileName + " cannot be read");
  if (content.size() > MaxKeyFileSize) throw EMemberKeyError(fileName + " is not a key file");
  return content;
}

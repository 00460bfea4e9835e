/*
 * The constructor makes a uniquely named folder once, each Write then overwrites the same file in
 * it, and a failure of either aborts through FuzzFailure.
 */
#include "ScratchFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

TScratchFile::TScratchFile() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zrd-fuzz-XXXXXX";
  // mkdtemp replaces the six X in place, so pattern holds the folder's real name only after this
  // call.
  if (::mkdtemp(pattern.data()) == nullptr) FuzzFailure("cannot make a scratch folder");
  folder_ = pattern;
  path_ = folder_ + "/input";
}

TScratchFile::~TScratchFile() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void TScratchFile::Write(std::string_view content) const {
  std::ofstream out(path_, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // Closing flushes the buffer, so the check below also catches an error that shows only then,
  // such as a full disk.
  out.close();
  if (!out) FuzzFailure("cannot write the scratch file");
}

void FuzzFailure(std::string_view what) {
  std::fprintf(stderr, "Property does not hold: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

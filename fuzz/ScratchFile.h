#pragma once
// A file in a folder of its own that the fuzz targets whose parsers read files write each input
// to. The folder lies under $TMPDIR (or /tmp) and is removed when the process ends normally.
#include <string>
#include <string_view>

class TScratchFile {
 public:
  TScratchFile();
  ~TScratchFile();
  TScratchFile(const TScratchFile&) = delete;
  TScratchFile& operator=(const TScratchFile&) = delete;

  const std::string& Path() const { return path_; }
  // Replaces the file's content; aborts when it cannot, as a fuzz run must not go on blind.
  void Write(std::string_view content) const;

 private:
  std::string folder_;
  std::string path_;
};

// Stops the run with a message naming the property that did not hold.
[[noreturn]] void FuzzFailure(std::string_view what);

#define FUZZ_CHECK(condition) \
  do {                        \
    if (!(condition)) FuzzFailure(#condition); \
  } while (false)

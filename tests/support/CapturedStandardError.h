#pragma once
// Sends standard error's text to a string while it lives, for tests of what a program says there.
#include <iostream>
#include <sstream>
#include <string>

class TCapturedStandardError {
 public:
  TCapturedStandardError() : previous_(std::cerr.rdbuf(text_.rdbuf())) {}
  ~TCapturedStandardError() { std::cerr.rdbuf(previous_); }
  TCapturedStandardError(const TCapturedStandardError&) = delete;
  TCapturedStandardError& operator=(const TCapturedStandardError&) = delete;
  std::string Text() const { return text_.str(); }

 private:
  std::ostringstream text_;
  std::streambuf* previous_;
};

#pragma once
// UTF-8 text of the behaviour files to the GB18030 bytes the result block carries: GBK bytes for
// every character GBK has, two- or four-byte forms for the rest of Unicode.
#include <string>
#include <string_view>

// Throws std::runtime_error when the text is not UTF-8.
std::string Utf8ToGb18030(std::string_view utf8);

#pragma once
// Small text helpers shared by the settings, the password check and the reader driver.
#include <string>
#include <string_view>

// The text without the bytes of value 0x20 or below (blanks and control characters) at either
// end; inner bytes stay as they are.
std::string TrimText(std::string_view text);

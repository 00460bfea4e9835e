#pragma once
// Text between the forms' UTF-8 and Windows' UTF-16.
#include <string>
#include <string_view>

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view text);

// "\n" line ends as an edit control shows them: "\r\n".
std::wstring WithCrLf(std::wstring_view text);

#pragma once
// UTF-8 text of the behaviour files to the GBK (CP936) bytes the result block carries.
#include <string>
#include <string_view>

// Throws std::runtime_error when the text is not UTF-8 or holds a character CP936 lacks.
std::string Utf8ToCp936(std::string_view utf8);

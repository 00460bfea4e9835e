#pragma once
// The adapter's records carry GBK (CP936) text; the terminal wants UTF-8.
#include <string>
#include <string_view>

// A byte sequence CP936 does not define becomes "?".
std::string GbkToUtf8(std::string_view gbk);

// The text of a fixed-width record field: up to its first NUL or its width.
std::string_view FieldText(const char* field, size_t width);

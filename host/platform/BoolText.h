#pragma once
// Reading a flag written as text, as a PMS writes it in a request.
#include <string_view>

// A decimal number (blanks around it allowed) is true unless it is 0; otherwise "True" is true
// and "False" false, compared without regard to case; any other text, the empty one included,
// is false.
bool TextToBool(std::string_view ansiText);

#pragma once
// Text between the host's internal encoding (GB18030 byte strings) and the user interface.
#include <QString>
#include <string>
#include <string_view>

QString AnsiToQString(std::string_view ansi);
// What GB18030 cannot hold (half a surrogate pair, a few private-use code points) becomes "?".
std::string QStringToAnsi(const QString& text);

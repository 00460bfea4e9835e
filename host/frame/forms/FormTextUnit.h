#pragma once
// Text between the host's internal encoding (CP936 byte strings) and the user interface.
#include <QString>
#include <string>
#include <string_view>

QString AnsiToQString(std::string_view ansi);
// A character that CP936 lacks becomes "?".
std::string QStringToAnsi(const QString& text);

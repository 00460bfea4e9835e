#pragma once
// The main window's Test command in police mode: reads the card and shows the guest's XML.
#include <optional>
#include <string>

#include "forms/FormMessageUnit.h"

// guestXml: the Guest element of the guest on the card (UTF-8), none when no card could be read.
// The guest is shown in a box titled with the application title; no card gives
// "未能读取身份证信息！" captioned "提示".
TFormMessage PoliceTestMessage(const std::optional<std::string>& guestXml, const std::string& applicationTitle);

/*
 * Turns the result of a test read into one message box: the guest's XML, or a warning.
 */
#include "forms/PoliceTestRulesUnit.h"

TFormMessage PoliceTestMessage(const std::optional<std::string>& guestXml, const std::string& applicationTitle) {
  if (guestXml) return {*guestXml, applicationTitle, TMessageIcon::None};
  return {"未能读取身份证信息！", HintCaption, TMessageIcon::Warning};
}

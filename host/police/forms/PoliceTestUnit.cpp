/*
 * Reads a card once, on the calling thread, and shows the outcome in a message box.
 */
#include "police/forms/PoliceTestUnit.h"

#include <memory>
#include <optional>

#include "forms/PoliceTestRulesUnit.h"
#include "frame/forms/ErrorHandlerUnit.h"
#include "frame/forms/FormBuilderUnit.h"
#include "platform/CodePage.h"

void TestPoliceDevice(QWidget* owner, TBasePolice& device) {
  const std::unique_ptr<TGuest> guest = device.ReadGuest();
  // A GenderID that is not an integer throws here, before any message is shown.
  const std::optional<std::string> guestXml = guest ? std::optional(AnsiToUtf8(GuestXml(*guest))) : std::nullopt;
  ShowFormMessage(owner, PoliceTestMessage(guestXml, Utf8(ApplicationTitle())));
}

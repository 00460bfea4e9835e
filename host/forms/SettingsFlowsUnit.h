#pragma once
// The dialogs that read and write the program's settings, on the settings objects: what the
// password prompt checks against, and what the password and reader options dialogs store.
// Texts cross the dialogs in UTF-8 and the settings in the host's ANSI encoding.
#include "forms/ChangePasswordRulesUnit.h"
#include "forms/CheckPasswordRulesUnit.h"
#include "forms/ReaderOptionsRulesUnit.h"
#include "frame/OptionUnit.h"
#include "frame/SysOptionUnit.h"

// The entry opens when it matches the administrator password's stored form.
TCheckPasswordFlow CheckPasswordFlowOn(const TSysOption& sysOption);

// The new password's stored form goes into sysOption at once, then to the file; a failing save
// propagates (the dialog stays open, the new password stays in effect).
TChangePasswordFlow ChangePasswordFlowOn(TSysOption& sysOption);

// The reader's port name from Option.ini, written back and saved on OK.
TReaderOptionsFlow ReaderOptionsFlowOn(TOption& option);

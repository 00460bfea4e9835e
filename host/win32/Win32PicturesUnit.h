#pragma once
// The Win32 front's pictures: Windows' own icons stand in for the Qt front's drawn ones.
#include <windows.h>

#include <string_view>

HICON ProgramIcon();
// The icon a Picture control names (forms/FormTableUnit.h).
HICON PictureIcon(std::string_view picture);

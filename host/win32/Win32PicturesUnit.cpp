#include "win32/Win32PicturesUnit.h"

#include "forms/FormTableUnit.h"

// The program's own icon resource (1); Windows' program icon for a program without one, such as
// the front's tests.
HICON ProgramIcon() {
  if (HICON own = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1))) return own;
  return LoadIconW(nullptr, IDI_APPLICATION);
}

HICON PictureIcon(std::string_view picture) {
  return LoadIconW(nullptr, picture == KeyPictureName ? IDI_SHIELD : IDI_INFORMATION);
}

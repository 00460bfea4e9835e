#include "win32/Win32PicturesUnit.h"

#include "forms/FormTableUnit.h"

HICON ProgramIcon() { return LoadIconW(nullptr, IDI_APPLICATION); }

HICON PictureIcon(std::string_view picture) {
  return LoadIconW(nullptr, picture == KeyPictureName ? IDI_SHIELD : IDI_INFORMATION);
}

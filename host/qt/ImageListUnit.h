#pragma once
// The program's pictures, drawn in code: the actions' 16 x 16 images, the program icon, the
// About box picture and the password dialogs' key.
#include <QIcon>
#include <QPixmap>

// The images of the main window's actions, by index: 0 options (a gear), 1 change password
// (a key), 2 About (a question mark), 3 exit (a door).
inline constexpr int ImageListCount = 4;
QIcon ImageListIcon(int index);

// An identity card with a shield, at 16, 32, 48 and 64 pixels.
QIcon ProgramIcon();

// 132 x 238 pixels: the program icon on a blue panel.
QPixmap AboutPicture();

// 32 x 32 pixels: the key of the password dialogs.
QPixmap KeyPicture();

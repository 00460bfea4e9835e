#pragma once
// What the virtual reader's camera and scanner see: a plain portrait for every card and a plain
// card-shaped page for every document.
#include <string>

// The card photo: a 102 x 126 pixel, 24-bit BMP of 38,862 bytes.
std::string CardPhoto();

// A scan image of the document, 856 x 540 pixels, 24 bits. The "A" image is the darker one,
// as an infrared light would show the page.
enum class EScanLight { Visible, Infrared };
std::string DocumentImage(EScanLight light);

/*
 * Draws both pictures by rule: each function gives MakeBmp a size and a lambda that picks a
 * pixel's colour from its coordinates.
 */
#include "Pictures.h"

#include <cstdint>

#include "BmpImage.h"

namespace {

bool InsideEllipse(int64_t x, int64_t y, int64_t centreX, int64_t centreY, int64_t radiusX, int64_t radiusY) {
  const int64_t dx = x - centreX;
  const int64_t dy = y - centreY;
  // The ellipse equation multiplied through by both squared radii, so no division rounds the edge.
  return dx * dx * radiusY * radiusY + dy * dy * radiusX * radiusX <= radiusX * radiusX * radiusY * radiusY;
}

}  // namespace

std::string CardPhoto() {
  constexpr TRgb background{236, 242, 250};
  constexpr TRgb skin{222, 190, 160};
  constexpr TRgb hair{40, 34, 30};
  constexpr TRgb jacket{48, 58, 80};
  return MakeBmp(102, 126, [&](int32_t x, int32_t y) {
    if (InsideEllipse(x, y, 51, 132, 48, 36)) return jacket;
    // Order decides overlaps: (51, 30) lies in both the hair and the face ellipse and becomes
    // hair.
    if (InsideEllipse(x, y, 51, 44, 25, 28) && y < 34) return hair;
    if (InsideEllipse(x, y, 51, 52, 23, 30)) return skin;
    return background;
  });
}

std::string DocumentImage(EScanLight light) {
  const bool infrared = light == EScanLight::Infrared;
  const TRgb paper = infrared ? TRgb{150, 150, 150} : TRgb{244, 240, 226};
  const TRgb ink = infrared ? TRgb{30, 30, 30} : TRgb{60, 70, 110};
  return MakeBmp(856, 540, [&](int32_t x, int32_t y) {
    const bool frame = x < 12 || y < 12 || x >= 844 || y >= 528;
    const bool photoBox = x >= 600 && x < 800 && y >= 80 && y < 330;
    // Bars 14 rows thick, 55 apart: rows 90 to 103, 145 to 158, and so on to 365 to 378.
    const bool textLine = x >= 60 && x < 540 && y >= 90 && y < 420 && (y - 90) % 55 < 14;
    return frame || photoBox || textLine ? ink : paper;
  });
}

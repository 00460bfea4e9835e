#pragma once
// The adapter library linked into the program at load time, behind the reader driver's
// interface: the one implementation of TZRD700KAdapter outside the tests. Only a program that
// links ZRD_700K may include it; the door lock and member programs do not, and so start without
// the adapter and its engine.
#include <fstream>
#include <iterator>

#include "police/ZRD700KAdapterUnit.h"

class TLinkedZRD700KAdapter final : public TZRD700KAdapter {
 public:
  int32_t InitScanner() override { return ZRD_InitScanner(); }
  int32_t ReadCard(IdCardInfo& info) override { return ZRD700K_ReadCard(&info); }
  int32_t ReloadScanner() override { return ZRD_ReloadScanner(); }
  std::optional<std::string> CardPhoto() override {
    std::ifstream file("image.bmp", std::ios::binary);
    std::string photo((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.is_open() || file.bad() || photo.empty()) return std::nullopt;
    return photo;
  }
};

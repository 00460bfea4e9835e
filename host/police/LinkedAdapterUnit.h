#pragma once
// The adapter library linked into the program at load time, behind the reader driver's
// interface. Only a program that links ZRD_700K may use it.
#include "police/ZRD700KAdapterUnit.h"

class TLinkedZRD700KAdapter final : public TZRD700KAdapter {
 public:
  int32_t InitScanner() override { return ZRD_InitScanner(); }
  int32_t ReadCard(IdCardInfo& info) override { return ZRD700K_ReadCard(&info); }
};

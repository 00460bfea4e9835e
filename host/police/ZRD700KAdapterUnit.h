#pragma once
// The functions of the adapter library ZRD_700K that the reader driver calls, as an
// interface: the programs hand the driver the linked library, tests an adapter of their own.
#include <ZRD_700K.h>

#include <cstdint>
#include <optional>
#include <string>

class TZRD700KAdapter {
 public:
  virtual ~TZRD700KAdapter() = default;
  // ZRD_SUCCESS when the scanner engine is ready.
  virtual int32_t InitScanner() = 0;
  // info: zero-filled by the caller. ZRD_SUCCESS when the card was read and info filled.
  virtual int32_t ReadCard(IdCardInfo& info) = 0;
  // Loads the scanner engine again after the adapter released it; ZRD_SUCCESS when one is loaded.
  virtual int32_t ReloadScanner() = 0;
  // The photo file that the last read left ("image.bmp" in the current directory), whole; none
  // when there is none. The caller keeps it from running during a read, which rewrites the file.
  virtual std::optional<std::string> CardPhoto() = 0;
};

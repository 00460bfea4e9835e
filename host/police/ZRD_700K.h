#pragma once
// The host's declarations of the two functions of the adapter library ZRD_700K that the
// reader driver calls, and the driver's table of them. Only the program links the adapter;
// tests give the driver functions of their own.
#include <cstddef>
#include <cstdint>

// Size of the card-information record IdCardInfo that ZRD700K_ReadCard fills.
inline constexpr std::size_t IdCardInfoSize = 432;

extern "C" {
// 0 when the scanner engine is ready, non-zero otherwise.
int32_t ZRD_InitScanner();
// info: a caller-owned, zero-filled IdCardInfo record of IdCardInfoSize bytes. 0 when the card
// has been read and the record filled, non-zero otherwise.
int32_t ZRD700K_ReadCard(void* info);
}

// The adapter functions the reader driver calls.
struct TZRD700KFunctions {
  int32_t (*InitScanner)();
  int32_t (*ReadCard)(void* info);
};

// The real adapter's functions; only a program that links ZRD_700K may call this.
inline TZRD700KFunctions ZRD700KAdapterFunctions() { return {ZRD_InitScanner, ZRD700K_ReadCard}; }

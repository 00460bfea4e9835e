// A program that links the adapter at load time and carries the host marker, as the host does.
// Each argument is one call, run in order, whose result it prints as "<call>=<result>":
//   init   ZRD_InitScanner
//   read   ZRD700K_ReadCard
//   uninit ZRD_UninScanner
#include <cstdio>
#include <string_view>

#include "ZRD_700K.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view call = argv[i];
    IdCardInfo info{};
    int32_t result = -1;
    if (call == "init") result = ZRD_InitScanner();
    if (call == "read") result = ZRD700K_ReadCard(&info);
    if (call == "uninit") result = ZRD_UninScanner();
    std::printf("%s=%d\n", argv[i], static_cast<int>(result));
  }
  return 0;
}

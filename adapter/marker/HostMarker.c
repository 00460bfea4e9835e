#include "HostMarker.h"

#include <stdint.h>

/* Only its presence in the program's dynamic symbol table matters. */
__attribute__((visibility("default"))) const int32_t ZRD700K_EndProgramOnStartupFailure = 1;

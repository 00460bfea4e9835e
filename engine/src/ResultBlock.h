#pragma once
// Writes what a behaviour file says into the result block: each value converted to GB18030 and
// NUL-terminated at its item's offset (Vexlo.h). A value must fit before the next item the same
// read or scan writes.
#include <cstdint>

#include "common/KeyValueFile.h"

// Card file keys: Name, Sex, Nation, BirthDate, Address, IdNumber, Authority, ValidFrom, ValidTo.
// Throws std::runtime_error for another key or a value that cannot be converted or does not fit.
void FillCardResult(uint8_t* block, const TKeyValues& card);

// Document file keys: Name, Sex, Nation, BirthDate, Address, IdNumber, ValidFrom, ValidTo,
// DocNumber, Text1, Text2, Text3. Codes 1, 2, 6 and 12 write them all; code 4 writes Name and
// Address at its own offsets and leaves out Nation and IdNumber. Throws std::runtime_error for an
// unknown code or key, or a value that cannot be converted or does not fit.
void FillDocumentResult(uint8_t* block, int32_t docCode, const TKeyValues& document);

// Whether the engine recognises documents of this code.
bool IsDocumentCode(int32_t docCode);

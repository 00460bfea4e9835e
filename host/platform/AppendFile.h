#pragma once
// Appending to a file that others may write at the same time.
#include <string>
#include <string_view>

// Appends bytes at the file's end, creating the file when missing (for its owner only), in one system write where
// the system allows, so that what one caller appends never interleaves with another's; a short
// write goes on with the rest. The bytes land whole or not at all: when the rest cannot be
// written (the disk is full), the file is cut back to its length before them, so the next
// append does not run on from a cut-off piece. Something that is not a regular file (a FIFO, a
// device) in the file's place counts as a file that cannot be written, and is never waited on.
// Returns false on any failure (the file is closed either way).
bool AppendToFile(const std::string& fileName, std::string_view bytes);

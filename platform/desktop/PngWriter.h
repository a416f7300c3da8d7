// Writes 8-bit RGBA pixels as a PNG file (libpng), for frame captures.
#pragma once

#include <cstdint>

// rgba holds width * height pixels, 4 bytes each, rows top first unless
// flipVertically, which writes the rows in reverse (for GL read-backs, whose
// first row is the bottom one). The file is staged beside path and renamed
// over it when complete (see StagedFile): on failure path is as it was.
// False, with a log line, when the file cannot be written or the size is
// not positive.
bool WritePng(const char* path, int width, int height, const uint8_t* rgba, bool flipVertically);

// Reading a text the engine takes whole (a document, a stub): the file's
// bytes NUL-terminated, refused with a line naming the file when it cannot
// be read or holds a NUL byte, which no such text has (read as a C string,
// everything after it would be lost without a word). The caller owns the
// text it gets.
#pragma once

#include <memory>

// None when refused; the line is logged at location, calling the file kind
// ("a stub", "a document").
std::unique_ptr<char[]> ReadTextFile(const wchar_t* path, const wchar_t* location, const char* kind);

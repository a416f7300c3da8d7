// Log text made safe for a terminal: the debug output and --check's report
// quote file contents (a stub's source, a bad token), which may be binary.
#pragma once

#include <cstddef>

// Wide text to UTF-8 as AppendUtf8 (Logger.h) does, with control characters
// other than line breaks and tabs written as \xNN.
void AppendPrintableUtf8(const wchar_t* text, char* out, size_t capacity, size_t& length);

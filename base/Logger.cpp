/*
 * Formats each diagnostic into one fixed-size wide line and fires it at the listeners before
 * returning. Log formats narrow text and then widens it, LogWide formats wide text directly, and
 * both end in Deliver. DebugOutputListener turns the line back into UTF-8, with control characters
 * escaped, for standard error. The line buffers are on the caller's stack, and text that does not
 * fit is cut.
 */
#include "base/Logger.h"
#include "base/PrintableText.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>

Logger& GetLogger() {
  // Allocated and never deleted, so destructors of static objects can still log at exit.
  static Logger* logger = new Logger();
  return *logger;
}

namespace {

Logger& staticLogger = GetLogger();  // exists before any start-up code runs

void Deliver(LogLevel level, const wchar_t* text) {
  GetLogger().Fire(LogRecord{level, text});
}

// Length of the valid UTF-8 sequence at s decoding to *out, or 0.
int DecodeUtf8(const unsigned char* s, wchar_t* out) {
  unsigned char c = s[0];
  int length;
  uint32_t code;
  // C0 and C1 could only begin overlong forms, and F5 upwards only values above U+10FFFF, so
  // neither counts as a lead byte.
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
    code = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    code = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    code = c & 0x07;
  } else {
    return 0;
  }
  // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC. The terminator is not a
  // continuation byte, so a sequence cut off by the end of the string stops here without reading
  // past it.
  for (int i = 1; i < length; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    code = (code << 6) | (s[i] & 0x3F);
  }
  // Reject overlong forms, surrogates and values above U+10FFFF.
  if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
      (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  *out = static_cast<wchar_t>(code);
  return length;
}

}  // namespace

size_t WidenText(const char* text, wchar_t* out, size_t capacity) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  size_t n = 0;
  // The spare place is for the terminator, which is written even when nothing else fits, so
  // capacity must be at least 1.
  while (*s && n + 1 < capacity) {
    wchar_t decoded;
    int length = *s >= 0x80 ? DecodeUtf8(s, &decoded) : 0;
    if (length > 0) {
      out[n++] = decoded;
      s += length;
    } else {
      out[n++] = static_cast<wchar_t>(*s++);
    }
  }
  out[n] = 0;
  return n;
}

void AppendUtf8(const wchar_t* text, char* out, size_t capacity, size_t& length) {
  for (; *text; ++text) {
    uint32_t c = static_cast<uint32_t>(*text);
    // Surrogates and values beyond Unicode have no valid UTF-8 form, so the replacement character
    // stands in for them.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    char bytes[4];
    size_t count;
    if (c < 0x80) {
      bytes[0] = static_cast<char>(c);
      count = 1;
    } else if (c < 0x800) {
      bytes[0] = static_cast<char>(0xC0 | (c >> 6));
      bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
      count = 2;
    } else if (c < 0x10000) {
      bytes[0] = static_cast<char>(0xE0 | (c >> 12));
      bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
      count = 3;
    } else {
      bytes[0] = static_cast<char>(0xF0 | (c >> 18));
      bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
      count = 4;
    }
    // A character goes in whole or not at all, so a full buffer never ends in half a sequence.
    if (length + count > capacity) return;
    for (size_t i = 0; i < count; ++i) out[length++] = bytes[i];
  }
}

void Log(LogLevel level, const wchar_t* location, const char* format, ...) {
  char narrow[LogBufferSize];
  va_list args;
  va_start(args, format);
  int written = vsnprintf(narrow, sizeof(narrow), format, args);
  va_end(args);
  if (written < 0) narrow[0] = 0;

  wchar_t message[LogBufferSize];
  WidenText(narrow, message, LogBufferSize);

  wchar_t line[LogBufferSize];
  size_t n = 0;
  for (const wchar_t* p = location; *p && n + 1 < LogBufferSize; ++p) line[n++] = *p;
  for (const wchar_t* p = message; *p && n + 1 < LogBufferSize; ++p) line[n++] = *p;
  line[n] = 0;
  Deliver(level, line);
}

void LogWide(LogLevel level, const wchar_t* location, const wchar_t* format, ...) {
  // In our wide formats "%s" takes a wide string, as "%ls" does in C.
  wchar_t wideFormat[LogBufferSize];
  size_t f = 0;
  // A round can write two characters, so two places plus one for the terminator must be free.
  for (const wchar_t* p = format; *p && f + 2 < LogBufferSize; ++p) {
    // Copied as a pair, so the second percent sign cannot start a conversion: "%%s" stays a
    // literal percent sign and an s.
    if (p[0] == L'%' && p[1] == L'%') {
      wideFormat[f++] = *p++;
      wideFormat[f++] = *p;
    } else if (p[0] == L'%' && p[1] == L's') {
      wideFormat[f++] = L'%';
      wideFormat[f++] = L'l';
    } else {
      wideFormat[f++] = *p;
    }
  }
  wideFormat[f] = 0;

  wchar_t line[LogBufferSize];
  size_t n = 0;
  for (const wchar_t* p = location; *p && n + 1 < LogBufferSize; ++p) line[n++] = *p;
  // Zeroed beforehand so that whatever a failing vswprintf leaves behind still ends at a zero.
  wmemset(line + n, 0, LogBufferSize - n);
  va_list args;
  va_start(args, format);
  int written = vswprintf(line + n, LogBufferSize - n, wideFormat, args);
  va_end(args);
  if (written < 0) line[LogBufferSize - 1] = 0;  // cut: glibc leaves no terminator
  Deliver(level, line);
}

void AppendPrintableUtf8(const wchar_t* text, char* out, size_t capacity, size_t& length) {
  for (const wchar_t* p = text; *p; ++p) {
    const wchar_t c = *p;
    // The second range holds DEL and the C1 controls, which some terminals obey as they do escape
    // sequences. ESC, 0x1b, comes out as the four characters \x1b.
    if ((c < 0x20 && c != L'\n' && c != L'\t') || (c >= 0x7f && c < 0xa0)) {
      if (length + 4 > capacity) return;
      const char* const hex = "0123456789abcdef";
      for (char part : {'\\', 'x', hex[(c >> 4) & 15], hex[c & 15]}) out[length++] = part;
    } else {
      const wchar_t one[2] = {c, 0};
      AppendUtf8(one, out, capacity, length);
    }
  }
}

namespace {
LogLevel gDebugOutputMinimum = Info;
}  // namespace

void SetDebugOutputMinimum(LogLevel minimum) { gDebugOutputMinimum = minimum; }

void DebugOutputListener(LogRecord record) {
  if (record.level < gDebugOutputMinimum) return;
  // A character takes at most four bytes, escaped or encoded, so a full line of 4095 needs 16380.
  // The byte withheld from the capacity below keeps room for the newline.
  char utf8[LogBufferSize * 4 + 2];
  size_t length = 0;
  AppendPrintableUtf8(record.text, utf8, sizeof(utf8) - 1, length);
  utf8[length++] = '\n';
  fwrite(utf8, 1, length, stderr);
  fflush(stderr);
}

// Every call returns an equal delegate, so a fresh one also serves to unsubscribe.
Delegate<LogRecord> DebugOutputDelegate() {
  return Delegate<LogRecord>::FromFunction<&DebugOutputListener>();
}

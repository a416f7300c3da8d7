// The process-wide log. Every diagnostic goes through Log (narrow format) or
// LogWide (wide format, where "%s" takes a wide string). Each call formats one
// line of at most 4095 characters: the location prefix, e.g.
// L"[System::ReadFile():9]: ", followed by the message, and delivers it to
// every subscribed listener. The level filters nothing.
#pragma once

#include <cstdint>

#include "base/Event.h"

enum LogLevel : int32_t {
  Info = 0,
  Warning = 1,
  Error = 2,
};

struct LogRecord {
  LogLevel level;
  const wchar_t* text;  // lives only for the delivery; copy to keep
};

using Logger = Event<LogRecord>;

constexpr int LogBufferSize = 4096;

// Created on first use (during static initialisation) and never destroyed.
Logger& GetLogger();

// The location prefix of a message of our own: the function's qualified
// name and the line of the call, e.g. LOG_LOCATION("Session::Load") gives
// L"[Session::Load():83]: ". The prefixes of the fixed messages are written
// out as literals instead, so they stay the same when code moves.
#define LOG_STRINGIFY_(x) #x
#define LOG_STRINGIFY(x) LOG_STRINGIFY_(x)
#define LOG_LOCATION(function) L"[" function "():" LOG_STRINGIFY(__LINE__) "]: "

void Log(LogLevel level, const wchar_t* location, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void LogWide(LogLevel level, const wchar_t* location, const wchar_t* format, ...);

// The platform's debug output: the record's text as UTF-8 on standard error,
// then a newline; records below the minimum level (Info until set) are
// skipped, so that a player can stay quiet when all is well.
void DebugOutputListener(LogRecord record);
void SetDebugOutputMinimum(LogLevel minimum);
Delegate<LogRecord> DebugOutputDelegate();

// Narrow text to wide: valid UTF-8 sequences are decoded, any other byte
// becomes the character of the same value. Writes at most capacity - 1
// characters and a terminator; returns the count written.
size_t WidenText(const char* text, wchar_t* out, size_t capacity);

// Wide text to UTF-8, appended to out (no terminator handling).
void AppendUtf8(const wchar_t* text, char* out, size_t capacity, size_t& length);

// Subscribes to the logger for its lifetime and keeps a copy of every record.
#pragma once

#include <string>
#include <vector>

#include "base/Logger.h"

struct CapturedRecord {
  LogLevel level;
  std::wstring text;
};

class LogCapture {
 public:
  LogCapture() { GetLogger().Subscribe(Handler()); }
  ~LogCapture() { GetLogger().Unsubscribe(Handler()); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<CapturedRecord> records;

  // True when some record's text contains the given text.
  bool Contains(const std::wstring& text) const {
    for (const auto& record : records)
      if (record.text.find(text) != std::wstring::npos) return true;
    return false;
  }
  size_t CountAtLevel(LogLevel level) const {
    size_t count = 0;
    for (const auto& record : records) count += record.level == level;
    return count;
  }
  std::string Narrow(size_t i) const { return std::string(records[i].text.begin(), records[i].text.end()); }
  // The texts of one level's records, in order.
  std::vector<std::string> Lines(LogLevel level) const {
    std::vector<std::string> lines;
    for (size_t i = 0; i < records.size(); ++i)
      if (records[i].level == level) lines.push_back(Narrow(i));
    return lines;
  }
  // Every record as "level text", one a line.
  std::string Dump() const {
    std::string out;
    for (size_t i = 0; i < records.size(); ++i) out += std::to_string(int(records[i].level)) + " " + Narrow(i) + "\n";
    return out;
  }

 private:
  void Receive(LogRecord record) { records.push_back({record.level, record.text}); }
  Delegate<LogRecord> Handler() { return Delegate<LogRecord>::FromMember<LogCapture, &LogCapture::Receive>(this); }
};

// The OpenGL work of the player's start-up, written down so that a bare-GL
// program can do the same work without the engine: the same textures, buffers
// and framebuffers at the same sizes and formats, the same shader sources
// compiled and linked in the same order, and the first frame's passes and
// blits. One call per line, "name arg...", GL object names as the engine saw
// them (the replay maps them to its own), floats as their bits. A shader's
// source and the bytes written into a mapped buffer follow their line ("source"
// and "bufferbytes", whose last number is the byte count) as raw bytes.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

inline long long FloatBits(float value) { return std::bit_cast<int32_t>(value); }
inline float BitsFloat(long long bits) { return std::bit_cast<float>(static_cast<int32_t>(bits)); }

struct TraceCall {
  std::string name;
  std::vector<long long> args;
  std::string bytes;  // of a "source" or "bufferbytes" line
};

class StartupTraceWriter {
 public:
  explicit StartupTraceWriter(const char* path) : file(std::fopen(path, "w")) {}
  ~StartupTraceWriter() {
    if (file) std::fclose(file);
  }
  bool Good() const { return file != nullptr; }

  void Call(const char* name, std::initializer_list<long long> args) {
    if (!file) return;
    std::fputs(name, file);
    for (long long arg : args) std::fprintf(file, " %lld", arg);
    std::fputc('\n', file);
  }
  void Block(const char* name, long long arg, const void* bytes, size_t size) {
    if (!file) return;
    std::fprintf(file, "%s %lld %zu\n", name, arg, size);
    std::fwrite(bytes, 1, size, file);
    std::fputc('\n', file);
  }
  // False when anything could not be written (a full disk, say).
  bool Close() {
    if (!file) return false;
    const bool good = std::ferror(file) == 0;
    return std::fclose(std::exchange(file, nullptr)) == 0 && good;
  }

 private:
  std::FILE* file;
};

// Reads a whole trace; false with the line number on a malformed one.
inline bool ReadStartupTrace(const char* path, std::vector<TraceCall>& calls, std::string& error) {
  std::FILE* file = std::fopen(path, "r");
  if (!file) {
    error = std::string("cannot open ") + path;
    return false;
  }
  char line[512];
  int number = 0;
  bool good = true;
  while (good && std::fgets(line, sizeof line, file)) {
    ++number;
    TraceCall call;
    char* cursor = line;
    char* end = nullptr;
    while (*cursor && *cursor != ' ' && *cursor != '\n') call.name += *cursor++;
    for (;;) {
      const long long value = std::strtoll(cursor, &end, 10);
      if (end == cursor) break;
      call.args.push_back(value);
      cursor = end;
    }
    if (call.name == "source" || call.name == "bufferbytes") {
      if (call.args.size() != 2 || call.args[1] < 0) {
        good = false;
        break;
      }
      call.bytes.resize(size_t(call.args[1]));
      good = std::fread(call.bytes.data(), 1, call.bytes.size(), file) == call.bytes.size() &&
             std::fgetc(file) == '\n';
    }
    if (call.name.empty()) good = false;
    calls.push_back(std::move(call));
  }
  std::fclose(file);
  if (!good) error = std::string(path) + ": malformed line " + std::to_string(number);
  return good;
}

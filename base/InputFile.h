// A data file (document, stub, music) opened for reading so that opening it
// can never block: a FIFO would wait in open() for a writer, deaf to every
// signal, and a socket or device is no file to read whole. The path is opened
// non-blocking, then only a regular file (after following symbolic links) is
// kept, and only up to a size limit; reads then block as usual, which for a
// regular file means only the disk.
//
// Ownership: the object owns its descriptor and closes it when it goes.
#pragma once

#include <cstdint>
#include <string>

// Documents and stubs are read whole into memory; the largest real one is a
// few megabytes. Anything bigger is refused before a byte is read.
constexpr uint64_t MaxTextFileSize = uint64_t{64} << 20;

class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  enum class Failure { None, Missing, NotRegular, TooLarge, Unreadable };

  // Opens path (UTF-8) when it is a regular file of at most maxSize bytes;
  // false with the failure and a reason in why, e.g. "a FIFO, not a regular
  // file" or "Permission denied".
  bool Open(const char* path, uint64_t maxSize, std::string& why);
  Failure GetFailure() const { return failure; }

  int Descriptor() const { return descriptor; }
  uint64_t Size() const { return size; }

  // Reads exactly Size() bytes into buffer; false with a reason in why when
  // the file ends early or the read fails.
  bool ReadAll(char* buffer, std::string& why);

  // What a file of that mode is, for messages ("a FIFO", "a folder", ...).
  static const char* KindOf(unsigned mode);

 private:
  int descriptor = -1;
  uint64_t size = 0;
  Failure failure = Failure::None;
};

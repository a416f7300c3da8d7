// Tells which files of some folders were rewritten, for live reloading: a
// file counts once its writer has closed it (or an editor has renamed a
// finished copy over it) and nothing more has happened to it for a short
// settling time, so a save done in several steps is reported once. A file
// deleted or moved away is reported the same way (its reader finds it gone). Linux
// inotify; nothing blocks, and polling with nothing new allocates nothing.
//
// Ownership: the watch owns its inotify descriptor and closes it when it goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class FileWatch {
 public:
  static constexpr uint32_t DefaultSettleMilliseconds = 100;

  explicit FileWatch(uint32_t settleMilliseconds = DefaultSettleMilliseconds);
  ~FileWatch();
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  // Watches the files directly in folder (given with its trailing "/");
  // false with the reason in error when it cannot.
  bool AddFolder(const std::string& folder, std::string& error);

  // Takes what happened since the last call, stamped with now (a millisecond
  // clock), and appends to changed, as folder + file name, every file whose
  // last write settled at least the settling time ago. Each write is
  // reported once.
  void Poll(uint32_t nowMilliseconds, std::vector<std::string>& changed);

 private:
  struct Folder {
    int descriptor;
    std::string path;
  };
  struct Pending {
    std::string path;
    uint32_t since;  // milliseconds, when its last write was seen
  };

  void Written(const std::string& path, uint32_t now);

  int inotify = -1;
  uint32_t settle;
  std::vector<Folder> folders;
  std::vector<Pending> pending;
};

#include "platform/desktop/FileWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

FileWatch::FileWatch(uint32_t settleMilliseconds)
    : inotify(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), settle(settleMilliseconds) {}

FileWatch::~FileWatch() {
  if (inotify >= 0) close(inotify);
}

bool FileWatch::AddFolder(const std::string& folder, std::string& error) {
  if (inotify < 0) {
    error = std::string("cannot start watching files: ") + std::strerror(errno);
    return false;
  }
  // Editors either rewrite a file in place (close after write) or write a
  // copy and rename it over the old one (moved in). A file deleted or moved
  // away is a change too: whoever reads it must learn that it is gone.
  int descriptor = inotify_add_watch(inotify, folder.c_str(),
                                     IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM | IN_ONLYDIR);
  if (descriptor < 0) {
    error = "cannot watch " + folder + ": " + std::strerror(errno);
    return false;
  }
  for (const Folder& known : folders)
    if (known.descriptor == descriptor) return true;  // the same folder under another name
  folders.push_back({descriptor, folder});
  return true;
}

void FileWatch::Written(const std::string& path, uint32_t now) {
  for (Pending& entry : pending) {
    if (entry.path != path) continue;
    entry.since = now;
    return;
  }
  pending.push_back({path, now});
}

void FileWatch::Poll(uint32_t now, std::vector<std::string>& changed) {
  if (inotify < 0) return;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    ssize_t length = read(inotify, buffer, sizeof buffer);
    if (length <= 0) break;  // EAGAIN: nothing more for now
    for (ssize_t offset = 0; offset < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->len == 0 || (event->mask & IN_ISDIR)) continue;
      for (const Folder& folder : folders)
        if (folder.descriptor == event->wd) Written(folder.path + event->name, now);
    }
  }
  for (size_t i = 0; i < pending.size();) {
    if (now - pending[i].since < settle) {
      ++i;
      continue;
    }
    changed.push_back(std::move(pending[i].path));
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

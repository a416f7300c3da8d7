#include "platform/PipedProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/Signals.h"

extern char** environ;

PipedProcess::~PipedProcess() { Kill(); }

bool PipedProcess::Start(const std::vector<std::string>& argv, std::string& error) {
  if (argv.empty()) {
    error = "no program";
    return false;
  }
  int ends[2];
  // Both ends close on exec: the child gets only its dup2'ed standard input,
  // so our end closing is the end of its input.
  if (pipe2(ends, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own process group: the terminal's SIGINT goes to the player only.
  // SIGPIPE is ignored by the player while it writes; the child starts with
  // every signal at its default and none blocked.
  sigset_t defaults, none;
  sigemptyset(&defaults);
  for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signal);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t child = -1;
  const int code = posix_spawnp(&child, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(ends[0]);
  if (code != 0) {
    close(ends[1]);
    error = std::strerror(code);
    return false;
  }
  pid = child;
  input = ends[1];
  fcntl(input, F_SETFL, fcntl(input, F_GETFL) | O_NONBLOCK);
  return true;
}

bool PipedProcess::Write(const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  const int signalsBefore = QuitSignalCount();
  bool signalled = false;
  std::chrono::steady_clock::time_point signalledAt;
  while (size > 0) {
    if (input < 0) return false;
    const int signals = QuitSignalCount() - signalsBefore;
    if (signals > 1) return false;
    if (signals == 1 && !signalled) {
      signalled = true;
      signalledAt = std::chrono::steady_clock::now();
    }
    if (signalled &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - signalledAt).count() > SecondsAfterSignal)
      return false;
    const ssize_t written = write(input, bytes, size);
    if (written > 0) {
      bytes += written;
      size -= size_t(written);
      continue;
    }
    if (written < 0 && errno != EAGAIN && errno != EINTR) return false;  // EPIPE: the child is gone
    pollfd ready = {input, POLLOUT, 0};
    poll(&ready, 1, 100);  // wakes for room, for the child's end, or to look at the signals again
  }
  return true;
}

void PipedProcess::CloseInput() {
  if (input >= 0) close(input);
  input = -1;
}

bool PipedProcess::Finish(int signalsSeen, double deadline, std::string& error) {
  CloseInput();
  if (pid < 0) {
    error = "not running";
    return false;
  }
  const auto began = std::chrono::steady_clock::now();
  for (;;) {
    int status = 0;
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid) {
      pid = -1;
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
      if (WIFEXITED(status)) error = "exit status " + std::to_string(WEXITSTATUS(status));
      else error = std::string("ended by signal ") + std::to_string(WTERMSIG(status));
      return false;
    }
    if (ended < 0 && errno != EINTR) {
      error = std::strerror(errno);
      pid = -1;
      return false;
    }
    if (QuitSignalCount() > signalsSeen) {
      Kill();
      error = "interrupted";
      return false;
    }
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() > deadline) {
      Kill();
      error = "did not finish in time";
      return false;
    }
    usleep(20000);
  }
}

void PipedProcess::Kill() {
  CloseInput();
  if (pid < 0) return;
  kill(-pid, SIGKILL);  // the group: whatever the child started goes too
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  pid = -1;
}

#include "platform/desktop/PipedProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/desktop/Signals.h"

extern char** environ;

namespace {

// The processor time a process has used (user and system, all its threads),
// in clock ticks; -1 when it cannot be read.
long long ProcessorTicks(pid_t pid) {
  char path[40];
  std::snprintf(path, sizeof(path), "/proc/%d/stat", int(pid));
  FILE* file = std::fopen(path, "r");
  if (!file) return -1;
  char line[1024];
  const size_t length = std::fread(line, 1, sizeof(line) - 1, file);
  std::fclose(file);
  line[length] = '\0';
  // The fields after the command name, which is in parentheses and may hold
  // anything: state, then 10 numbers, then the user and system times.
  const char* rest = std::strrchr(line, ')');
  unsigned long long user = 0, system = 0;
  if (!rest || std::sscanf(rest + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) != 2)
    return -1;
  return static_cast<long long>(user + system);
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof(text), "%g s", seconds);
  return text;
}

}  // namespace

PipedProcess::~PipedProcess() { Kill(); }

bool PipedProcess::Start(const std::vector<std::string>& argv, std::string& error, int secondInput) {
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
  // dup2 leaves the copy open across exec (also when secondInput is 3 already).
  if (secondInput >= 0) posix_spawn_file_actions_adddup2(&actions, secondInput, 3);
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

bool PipedProcess::Write(const void* data, size_t size, std::string& error) {
  using Clock = std::chrono::steady_clock;
  const char* bytes = static_cast<const char*>(data);
  Clock::time_point lastProgress = Clock::now();
  Clock::time_point signalSeen = {};  // when this write first saw a quit signal
  while (size > 0) {
    if (input < 0) {
      error = StoppedReading;
      return false;
    }
    const ssize_t written = write(input, bytes, size);
    if (written > 0) {
      bytes += written;
      size -= size_t(written);
      lastProgress = Clock::now();
      continue;
    }
    if (written < 0 && errno != EAGAIN && errno != EINTR) {  // EPIPE: the child is gone
      error = StoppedReading;
      return false;
    }
    const Clock::time_point now = Clock::now();
    if (QuitSignalReceived() && signalSeen == Clock::time_point{}) signalSeen = now;
    const double quiet = std::chrono::duration<double>(now - std::max(lastProgress, signalSeen)).count();
    if (QuitSignalCount() > 1 || (QuitSignalReceived() && quiet > QuietSecondsAfterSignal)) {
      error = "interrupted";
      return false;
    }
    if (std::chrono::duration<double>(now - lastProgress).count() > QuietSeconds) {
      error = "took no input for " + Seconds(QuietSeconds);
      return false;
    }
    pollfd ready = {input, POLLOUT, 0};
    poll(&ready, 1, 100);  // wakes for room, for the child's end, or to look at the signals and the time again
  }
  return true;
}

void PipedProcess::CloseInput() {
  if (input >= 0) close(input);
  input = -1;
}

bool PipedProcess::Finish(int signalsSeen, double quietSeconds, std::string& error) {
  using Clock = std::chrono::steady_clock;
  CloseInput();
  if (pid < 0) {
    error = "not running";
    return false;
  }
  long long ticks = ProcessorTicks(pid);
  Clock::time_point lastProgress = Clock::now();
  for (;;) {
    int status = 0;
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid) {
      kill(-pid, SIGKILL);  // anything the child left behind in its group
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
    const long long now = ProcessorTicks(pid);
    if (now != ticks) {
      ticks = now;
      lastProgress = Clock::now();
    } else if (std::chrono::duration<double>(Clock::now() - lastProgress).count() > quietSeconds) {
      Kill();
      error = "made no progress for " + Seconds(quietSeconds) + " after its input ended";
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

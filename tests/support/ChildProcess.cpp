/*
 * Runs a command in a process group of its own, collects its two output streams and reports how it
 * ended. RunChildProcess prepares the arguments and environment, forks with a pipe for each
 * stream, reads both through poll until they close or the deadline passes, and then waits for the
 * child, killing the group if time runs out. One start time governs the interrupt, the deadline
 * and the reported duration. ProgramOnPath is a separate lookup that starts nothing.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The child's environment, built before fork: between fork and exec only
// async-signal-safe calls are allowed, and the test process may have threads.
std::vector<std::string> ChildEnvironment(const ChildProcessSpec& child) {
  std::vector<std::string> entries;
  // Inherited entries named in either unset or set are dropped, so a set value never sits beside
  // an older one. A name in both lists ends up set, since set is appended last.
  auto overridden = [&](const std::string& entry) {
    std::string name = entry.substr(0, entry.find('='));
    if (std::find(child.unset.begin(), child.unset.end(), name) != child.unset.end()) return true;
    for (const auto& [setName, value] : child.set)
      if (setName == name) return true;
    return false;
  };
  for (char** entry = environ; *entry; ++entry)
    if (!overridden(*entry)) entries.emplace_back(*entry);
  for (const auto& [name, value] : child.set) entries.push_back(name + "=" + value);
  return entries;
}

// The pointers lead into the given strings, which must stay alive and unchanged until exec. The
// closing null marks the end of the list for exec.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ChildProcessResult RunChildProcess(const ChildProcessSpec& child) {
  ChildProcessResult result;
  if (child.argv.empty()) return result;
  std::vector<std::string> arguments = child.argv;
  std::vector<std::string> environment = ChildEnvironment(child);
  std::vector<char*> argv = Pointers(arguments);
  std::vector<char*> envp = Pointers(environment);

  int outPipe[2], errPipe[2];
  // Close-on-exec keeps these descriptors out of programs started from other threads, where a
  // stray write end would delay end of file. The copies dup2 makes lack the flag, so the child's
  // output survives exec.
  if (pipe2(outPipe, O_CLOEXEC) != 0) return result;
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return result;
  }
  const Clock::time_point start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    // A group of its own lets the deadline kill reach the child's helpers without hitting the test
    // runner.
    setpgid(0, 0);
    if (!child.workingFolder.empty() && chdir(child.workingFolder.c_str()) != 0) _exit(126);
    int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, STDIN_FILENO);
    dup2(outPipe[1], STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    // The test runner may block or ignore signals; the child starts clean.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGINT, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    // The program is looked up on the PATH of the calling process, not the one in envp, so a PATH
    // given in set affects only the running child.
    execvpe(argv[0], argv.data(), envp.data());
    // Reached only when exec fails, which the caller sees as a started child with exit code 127.
    // _exit skips the exit handlers and stdio buffers copied from the parent.
    _exit(127);
  }
  // While the parent held a write end, read would never report end of file and the loop would last
  // until the deadline.
  close(outPipe[1]);
  close(errPipe[1]);
  if (pid < 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    return result;
  }
  setpgid(pid, pid);  // also here, so the group exists whichever runs first
  result.started = true;

  bool interrupted = false;
  pollfd streams[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int openStreams = 2;
  while (openStreams > 0) {
    double elapsed = SecondsSince(start);
    if (!interrupted && child.interruptAfter >= 0 && elapsed >= child.interruptAfter) {
      kill(pid, SIGINT);
      interrupted = true;
    }
    if (elapsed >= child.deadline) break;
    double next = child.deadline;
    if (!interrupted && child.interruptAfter >= 0) next = std::min(next, child.interruptAfter);
    // Sleeps until the next event: 0.5 s in, with an interrupt due at 2 s, this is 1500 ms. The
    // minimum of 1 keeps a remainder below a millisecond from becoming a busy loop.
    int waitMs = std::max(1, int((next - elapsed) * 1000));
    if (poll(streams, 2, waitMs) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      // A hang-up is read too, since the pipe may still hold output; only a read of 0 marks the
      // end.
      if (streams[i].fd < 0 || !(streams[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      ssize_t count = read(streams[i].fd, buffer, sizeof(buffer));
      if (count > 0) {
        sinks[i]->append(buffer, size_t(count));
      } else if (count == 0 || errno != EINTR) {
        close(streams[i].fd);
        streams[i].fd = -1;  // poll ignores negative descriptors
        --openStreams;
      }
    }
  }
  for (pollfd& stream : streams)
    if (stream.fd >= 0) close(stream.fd);

  // The streams may close before the child ends, and a child that passed
  // them on may end before they close: the deadline holds either way.
  int status = 0;
  for (;;) {
    // Does not block, so the deadline is checked again about every 10 ms.
    pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid || (ended < 0 && errno != EINTR)) break;
    if (SecondsSince(start) >= child.deadline) {
      kill(-pid, SIGKILL);  // the whole group: helpers such as Xvfb too
      result.killedAtDeadline = true;
      // SIGKILL cannot be caught, so this blocking wait is short; it reaps the child and fetches
      // the status decoded below.
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    usleep(10000);
  }
  result.seconds = SecondsSince(start);
  if (WIFEXITED(status)) {
    result.exited = true;
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

bool ProgramOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string folders = path;
  size_t begin = 0;
  // With "a:b" the folders start at 0 and 2, and the next start, 4, lies past the size of 3 and
  // ends the loop. Empty entries are skipped.
  while (begin <= folders.size()) {
    size_t end = folders.find(':', begin);
    if (end == std::string::npos) end = folders.size();
    std::string candidate = folders.substr(begin, end - begin) + "/" + name;
    if (end > begin && access(candidate.c_str(), X_OK) == 0) return true;
    begin = end + 1;
  }
  return false;
}

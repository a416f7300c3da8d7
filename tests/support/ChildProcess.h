// Runs a program as a child process for end-to-end tests: its own working
// folder and environment, both output streams captured, an optional SIGINT
// after a delay, and a hard deadline after which the child is killed, so a
// hanging program fails its test instead of the whole run.
//
// The child gets the test's environment minus `unset`, plus `set`; the
// program is looked up on PATH when it has no slash.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct ChildProcessSpec {
  std::vector<std::string> argv;  // argv[0] is the program
  std::string workingFolder;      // empty: the test's own
  std::vector<std::string> unset;
  std::vector<std::pair<std::string, std::string>> set;
  double interruptAfter = -1;  // seconds; below 0: never
  double deadline = 60;        // seconds, then SIGKILL
};

struct ChildProcessResult {
  bool started = false;
  bool exited = false;  // ended through exit(); else see signal
  int exitCode = -1;
  int signal = 0;       // the signal that ended it, if any
  bool killedAtDeadline = false;
  double seconds = 0;   // wall time from start to end
  std::string out, err;
};

ChildProcessResult RunChildProcess(const ChildProcessSpec& child);

// Whether a program of that name is on PATH.
bool ProgramOnPath(const std::string& name);

// A program run with a pipe to its standard input (the video encoder of
// --capture), in its own process group so that a Ctrl-C at the terminal
// reaches only the player, which then ends the child itself.
//
// No wait here is without a way out: a write that a quit signal interrupts
// gets a few seconds to finish (so the child never sees half a record) and
// gives up at a second signal; Finish gives up when a signal arrives (or a
// deadline passes) while the child is still running, killing its group.
//
// Ownership: the object owns the child; destroying it while the child runs
// kills the child's group and reaps it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

class PipedProcess {
 public:
  PipedProcess() = default;
  ~PipedProcess();
  PipedProcess(const PipedProcess&) = delete;
  PipedProcess& operator=(const PipedProcess&) = delete;

  // Starts argv[0] (looked up on PATH) with argv; false with a reason in
  // error when it cannot be started.
  bool Start(const std::vector<std::string>& argv, std::string& error);

  // Writes all of data to the child's input. False when the child stopped
  // reading (it ended or failed), or when, after a quit signal arrived
  // during the write, a second one arrives or the rest is not taken within
  // SecondsAfterSignal.
  bool Write(const void* data, size_t size);
  static constexpr double SecondsAfterSignal = 5;

  // Closes the child's input and waits for it to end. True when it exited
  // with status 0. The wait ends early, killing the child's group, when a quit
  // signal arrives after `signalsSeen` had arrived, or after `deadline`
  // seconds; then false with the reason in error.
  bool Finish(int signalsSeen, double deadline, std::string& error);

  // Ends the child's group at once and reaps it (nothing if none runs).
  void Kill();

  pid_t Pid() const { return pid; }

 private:
  void CloseInput();
  pid_t pid = -1;
  int input = -1;  // our end of the pipe to the child's standard input
};

// A program run with a pipe to its standard input (the video encoder of
// --capture), in its own process group so that a Ctrl-C at the terminal
// reaches only the player, which then ends the child itself.
//
// No wait here is without a way out: a write gives up when the child takes
// nothing for QuietSeconds, and once a quit signal has arrived, when it takes
// nothing for a second (a child that is taking a record gets to finish it,
// so it never sees half a one) or at a second signal. Finish gives up when
// the child uses no processor time for its quiet span, or at a further quit
// signal. Whenever it gives up, the child's whole group is killed and the
// child reaped.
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

  static constexpr double QuietSeconds = 30;            // without progress, the child is stuck
  static constexpr double QuietSecondsAfterSignal = 1;  // once the user asked to stop

  // Starts argv[0] (looked up on PATH) with argv; false with a reason in
  // error when it cannot be started. A second input, when not -1, is handed
  // to the child as its descriptor 3 (the caller keeps and closes its own).
  bool Start(const std::vector<std::string>& argv, std::string& error, int secondInput = -1);

  // Writes all of data to the child's input. False with the reason in error
  // when the child stopped reading (it ended or failed: StoppedReading), took
  // nothing for QuietSeconds, or was interrupted by quit signals as above.
  bool Write(const void* data, size_t size, std::string& error);
  static constexpr const char* StoppedReading = "stopped reading its input";

  // Closes the child's input and waits for it to end. True when it exited
  // with status 0. Gives up, killing the child's group, when a quit signal
  // arrives after `signalsSeen` had arrived, or when the child uses no
  // processor time for quietSeconds; then false with the reason in error.
  bool Finish(int signalsSeen, double quietSeconds, std::string& error);

  // Ends the child's group at once and reaps it (nothing if none runs).
  void Kill();

  pid_t Pid() const { return pid; }

 private:
  void CloseInput();
  pid_t pid = -1;
  int input = -1;  // our end of the pipe to the child's standard input
};

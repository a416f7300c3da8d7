// The clocks the start-up benchmarks read: wall time of a phase, and the CPU
// time of every thread of the process (llvmpipe renders and compiles on its
// own threads), which is steadier than wall time on a shared machine.
#pragma once

#include <chrono>
#include <ctime>

using StartupClock = std::chrono::steady_clock;

inline double MillisecondsSince(StartupClock::time_point start) {
  return std::chrono::duration<double, std::milli>(StartupClock::now() - start).count();
}

inline double ProcessCpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

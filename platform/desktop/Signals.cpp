/*
 * Records quit signals in two variables that the handler writes and ordinary code polls.
 */
#include "platform/desktop/Signals.h"

#include <csignal>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t quitSignal = 0;
volatile std::sig_atomic_t quitSignalCount = 0;

void OnQuitSignal(int signal) {
  // The first signal wins: SIGINT (2) then SIGTERM still gives exit code 130.
  if (quitSignal == 0) quitSignal = signal;
  quitSignalCount = quitSignalCount + 1;
}

}  // namespace

void InstallQuitSignalHandlers() {
  struct sigaction action = {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  // Restartable system calls interrupted by the handler resume instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool QuitSignalReceived() { return quitSignal != 0; }

int QuitSignalNumber() { return quitSignal; }

int QuitSignalCount() { return quitSignalCount; }

int ExitCodeAfterQuitSignal(int otherwise) { return quitSignal != 0 ? 128 + quitSignal : otherwise; }

void ClearQuitSignal() {
  quitSignal = 0;
  quitSignalCount = 0;
}

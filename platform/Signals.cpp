/*
 * Turns SIGINT and SIGTERM into one flag that stays set until ClearQuitSignal, so repeated signals
 * merge into a single request.
 */
#include "platform/Signals.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t quitSignal = 0;

void OnQuitSignal(int) { quitSignal = 1; }

}  // namespace

void InstallQuitSignalHandlers() {
  struct sigaction action = {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  // Restartable system calls resume after the handler instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool QuitSignalReceived() { return quitSignal != 0; }

void ClearQuitSignal() { quitSignal = 0; }

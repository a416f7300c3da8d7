// SIGINT, SIGTERM and SIGHUP as a request to quit: the handler only records
// the signal, which the frame loop reads like a closed window, so the current
// frame finishes and shutdown runs normally. The process then exits with
// 128 + the signal number, as a shell reports a process the signal ended.
#pragma once

// Installs the handlers for SIGINT, SIGTERM and SIGHUP (idempotent).
void InstallQuitSignalHandlers();

// True once one of them has arrived since the handlers were installed or
// the flag was last cleared.
bool QuitSignalReceived();

// The first quit signal received, 0 for none.
int QuitSignalNumber();

// How many quit signals have arrived (a second one can end a wait that the
// first one started).
int QuitSignalCount();

// 128 + QuitSignalNumber() after a quit signal, else `otherwise`.
int ExitCodeAfterQuitSignal(int otherwise);

void ClearQuitSignal();

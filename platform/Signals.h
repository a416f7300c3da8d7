// SIGINT and SIGTERM as a request to quit: the handler only sets a flag, which
// the frame loop reads like a closed window, so the current frame finishes and
// shutdown runs normally.
#pragma once

// Installs the handlers for SIGINT and SIGTERM (idempotent).
void InstallQuitSignalHandlers();

// True once either signal has arrived since the handlers were installed or
// the flag was last cleared.
bool QuitSignalReceived();

void ClearQuitSignal();

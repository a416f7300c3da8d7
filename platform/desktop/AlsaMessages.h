// The ALSA library prints its own errors (a missing sound card is eight
// lines) straight to standard error; SDL's audio start reports the failure
// anyway, so those lines are kept off the terminal.
#pragma once

// Installs a handler that drops ALSA's error lines, in the libasound SDL
// will load (found with dlopen, so ALSA is no link-time dependency). Does
// nothing where libasound is not installed; safe to call more than once.
void KeepAlsaMessagesOffTheTerminal();

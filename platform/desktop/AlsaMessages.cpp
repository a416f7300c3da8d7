#include "platform/desktop/AlsaMessages.h"

#include <dlfcn.h>

namespace {

// snd_lib_error_handler_t
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format,
                                  ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);

void DropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void KeepAlsaMessagesOffTheTerminal() {
  static bool done = false;
  if (done) return;
  done = true;
  // The same soname SDL opens: the library is loaded once and shared, so the
  // handler set here is the one its calls meet. Never closed, for that reason.
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!alsa) return;
  auto set = reinterpret_cast<SetAlsaErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set) set(DropAlsaMessage);
}

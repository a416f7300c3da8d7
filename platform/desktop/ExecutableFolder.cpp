/*
 * Copies SDL's base path into a string and frees SDL's buffer.
 */
#include "platform/desktop/ExecutableFolder.h"

#include <SDL2/SDL.h>

std::string ExecutableFolder() {
  char* path = SDL_GetBasePath();  // works before SDL_Init
  if (!path) return {};
  std::string folder = path;
  SDL_free(path);
  return folder;
}

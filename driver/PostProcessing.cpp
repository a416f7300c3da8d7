/*
 * Reads the stubs and builds a post-processor over them as a complete set first, so the pair in
 * use stays in place until its replacement exists.
 */
#include "driver/PostProcessing.h"

#include "driver/DataFolder.h"
#include "driver/DemoContent.h"
#include "render/Graphics.h"

StubSet ReadStubs(const wchar_t* folder) {
  StubSet stubs;
  stubs.library = std::make_unique<StubLibrary>();
  AddStubsFromFolder(*stubs.library, folder);
  stubs.postProcessor = std::make_unique<PostProcessor>(*stubs.library);
  return stubs;
}

void UseStubs(StubSet stubs) { ReplaceStubs(std::move(stubs.library), std::move(stubs.postProcessor)); }

void LoadStubs() { UseStubs(ReadStubs(DataPath(StubFolder).c_str())); }

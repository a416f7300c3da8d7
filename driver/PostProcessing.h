// The demo's post-processing and the stub library it takes its stubs from:
// read from a stub folder and made together here, the only place the player
// makes a post-processor, then put in place together (ReplaceStubs in
// render/Graphics.h, which graphics tear-down also uses to destroy them).
//
// Ownership: a StubSet owns its pair until it is put in place; then the
// graphics globals gStubLibrary and gPostProcessor do.
#pragma once

#include <memory>

#include "render/PostProcessor.h"
#include "shaders/StubLibrary.h"

struct StubSet {
  // Declared in this order so that the post-processor goes before the library
  // its passes link.
  std::unique_ptr<StubLibrary> library;
  std::unique_ptr<PostProcessor> postProcessor;  // over library's stubs, not prepared
};

// Every stub of folder (with its trailing "/") and a post-processor over them.
StubSet ReadStubs(const wchar_t* folder);
// Puts the set in place of the stub library and post-processor playing.
void UseStubs(StubSet stubs);
// The data folder's stubs (StubFolder) read and put in place.
void LoadStubs();

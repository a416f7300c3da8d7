// The demo's content: the scene documents in timeline order with how long
// each is shown, the music (which starts with the second document), the stub
// folder and the stubs post-processing takes from it. Files are named inside
// the data folder (DataFolder.h). The table lives in DemoContent.cpp; code
// that needs the documents asks DemoDocuments for them.
#pragma once

#include <string>
#include <vector>

struct DemoDocument {
  const wchar_t* file;  // inside the data folder
  std::string name;     // the file, narrow: how messages, --stats and the plot name it
  std::string scene;    // name without its extension: how the title and the status line name it
  float duration;       // seconds shown
};

// The documents in timeline order; made once, never changed.
const std::vector<DemoDocument>& DemoDocuments();
// The demo's length as Timeline::Build adds it up, known before anything loads.
float DemoLength();

extern const wchar_t* const MusicFile;
// The rate the music is decoded at, for the audio device and for a captured video.
constexpr int MusicRate = 44100;  // Hz
extern const wchar_t* const StubFolder;  // with its trailing "/"
// The stubs the post-processor takes from the library, by name.
extern const char* const PostProcessingStubs[5];

// Live development: when a timeline document or an engine stub file has been
// rewritten, load the new version beside the one playing, build all of its
// passes, and swap it in only when everything built; the demo keeps its time.
// A version that fails (text that does not load, no "MainScene", a pass or
// the post-processing that does not build) never replaces what is playing:
// its problems are logged and the file stays in error until a good version
// of it loads. The previous version of whatever was swapped is destroyed
// whole, with its programs, buffers and textures.
//
// Ownership: the reload works on the timeline's entries and the graphics
// globals (gStubLibrary, gPostProcessor) in place and warms up into the
// session's frame output; it owns nothing.
#pragma once

#include <string>
#include <vector>

#include "driver/FrameOutput.h"
#include "driver/Timeline.h"

struct LiveSources {
  std::vector<std::wstring> documents;  // the document file of each timeline entry
  std::wstring stubFolder;              // with its trailing "/"
};

// The player's own files: the timeline table and the stub folder.
LiveSources DemoSources();

// The folders holding the sources, each once, with their trailing "/".
std::vector<std::string> SourceFolders(const LiveSources& sources);

class LiveReload {
 public:
  // output may be none, or have no render target (nothing is warmed up then).
  LiveReload(Timeline& timeline, const FrameOutput* output, LiveSources sources);

  // The folders holding the sources, each once, with their trailing "/".
  std::vector<std::string> Folders() const;

  // Reloads whatever the path is the source of (a document, or any stub of
  // the stub folder); other paths are ignored. t is the demo time being
  // shown, at which the new version is warmed up. True when something was
  // swapped in.
  bool FileChanged(const std::string& path, float t);
  // Every document, then the stubs and the post-processor.
  void ReloadAll(float t);

  // Some source's latest version failed and is not playing.
  bool HasError() const;

 private:
  bool ReloadDocument(size_t index, float t);
  bool ReloadStubs(float t);
  // One frame of the entry at t, so the first frame shown does not pay for
  // the device's first use of the new programs.
  void WarmUp(size_t index, float t);

  Timeline& timeline;
  const FrameOutput* output;
  LiveSources sources;
  std::vector<bool> documentFailed;  // per entry
  bool stubsFailed = false;
};

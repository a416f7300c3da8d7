// demoplayer: with no arguments, plays the demo fullscreen with music.
#include <cstdio>
#include <string>
#include <vector>

#include "base/Logger.h"
#include "driver/DataFolder.h"
#include "driver/DemoVersion.h"
#include "driver/desktop/Modes.h"
#include "driver/DemoContent.h"
#include "platform/desktop/ExecutableFolder.h"

namespace {

// Chooses the data folder before any window opens; false after telling the
// user where it looked.
bool SetUpDataFolder(const Options& options) {
  std::vector<std::string> documents;
  for (const DemoDocument& document : DemoDocuments()) documents.push_back(document.name);
  std::string folder, error;
  std::vector<std::string> missing;
  // The document names are what each candidate folder is judged by; the chosen folder and the
  // names it lacks come back through folder and missing.
  if (!ChooseDataFolder(DataFolderCandidates(options.dataFolder, ExecutableFolder()), documents, folder, missing,
                        error)) {
    std::fprintf(stderr, "demoplayer: %s\n", error.c_str());
    return false;
  }
  SetDataFolder(folder);
  // Missing documents only warn, and the function still succeeds, so the demo can run with part of
  // its content.
  for (const std::string& name : missing)
    Log(Warning, LOG_LOCATION("main"), "%s%s is missing; its part of the demo shows black", folder.c_str(), name.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Subscribed first, so that messages logged from here on, option parsing included, have
  // somewhere to go.
  GetLogger().Subscribe(DebugOutputDelegate());

  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, DemoLength(), options, error)) {
    std::fprintf(stderr, "demoplayer: %s\nTry 'demoplayer --help' for more information.\n", error.c_str());
    // Bad usage exits with 2, while a data folder that cannot be chosen exits with 1.
    return 2;
  }
  switch (options.verbosity) {
    case Options::Verbosity::Quiet: SetDebugOutputMinimum(Error); break;
    case Options::Verbosity::Normal: SetDebugOutputMinimum(Warning); break;
    case Options::Verbosity::Verbose: SetDebugOutputMinimum(Info); break;
  }
  // These modes return before the data folder is looked for, so help, version and the device list
  // work without the demo's files. The other modes fall through to the second switch.
  switch (options.mode) {
    case Options::Mode::Help: std::fputs(Usage(), stdout); return 0;
    case Options::Mode::Version: std::printf("demoplayer %s\n", DemoVersion()); return 0;
    case Options::Mode::ListAudioDevices: return ListAudioDevices();
    case Options::Mode::Graph: return RunGraph(options);  // a document named directly: no data folder
    default: break;
  }
  // Must come before the modes below, which run with the folder set here.
  if (!SetUpDataFolder(options)) return 1;
  switch (options.mode) {
    case Options::Mode::Frame: return RunFrame(options);
    case Options::Mode::Capture: return RunCapture(options);
    case Options::Mode::Check: return RunCheck(options);
    // Playing is the default, so a mode added without a case in either switch would start the
    // player.
    default: return RunPlayer(options);
  }
}

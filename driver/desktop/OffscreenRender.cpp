// --frame and --capture: deterministic off-screen rendering at fixed demo
// times, independent of how fast frames render. No visible window and no
// audio device are opened.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/System.h"
#include "driver/BuildReport.h"
#include "driver/desktop/CaptureProgress.h"
#include "driver/DataFolder.h"
#include "driver/DemoContent.h"
#include "driver/desktop/Modes.h"
#include "driver/Session.h"
#include "driver/desktop/SessionSDL.h"
#include "platform/desktop/Mp3Decoder.h"
#include "platform/desktop/PipedProcess.h"
#include "platform/desktop/PngWriter.h"
#include "platform/desktop/Signals.h"
#include "platform/desktop/StagedFile.h"
#include "render/Drawable.h"
#include "render/Pass.h"
#include "render/PostProcessor.h"
#include "shaders/StubLibrary.h"

namespace {

// False after telling the user, also when a quit signal came while loading.
bool OpenOffscreen(const Options& options, Session& session) {
  if (!OpenSessionOffscreen(session, options.width, options.height)) return false;
  if (session.Load(false, true, [] { return QuitSignalReceived(); })) return true;
  std::fprintf(stderr, "demoplayer: interrupted while loading\n");
  return false;
}

// What keeps entries first..last or the post-processing from rendering as
// intended, "; "-separated; empty when everything built.
std::string WhatDidNotBuild(const Session& session, size_t first, size_t last) {
  std::vector<std::string> problems;
  if (!gPostProcessor || !gPostProcessor->Prepare()) {
    const std::string missing = MissingPostProcessingStubs();
    const std::string failing = FailingPostProcessingStubs(gPostProcessor, gStubLibrary);
    problems.push_back(!missing.empty()   ? "the post-processing does not build (missing " + missing + ")"
                       : !failing.empty() ? "the post-processing does not build (" + failing + " does not build)"
                                          : "the post-processing does not build");
  }
  for (size_t i = first; i <= last && i < session.timeline.entries.size(); ++i) {
    const TimelineEntry& entry = session.timeline.entries[i];
    const std::string path = System::NarrowPath(DataPath(DemoDocuments()[i].file).c_str());
    if (!entry.document) {
      problems.push_back(path + (access(path.c_str(), F_OK) == 0 ? " did not load" : " is missing"));
      continue;
    }
    if (!entry.scene) problems.push_back(path + " has no MainScene");
    for (const Pass* pass : JudgeDocument(*entry.document).failed)
      problems.push_back("pass '" + pass->GetName() + "' of " + path + " does not build");
  }
  std::string text;
  for (const std::string& problem : problems) text += (text.empty() ? "" : "; ") + problem;
  return text;
}

bool ReportWhatDidNotBuild(const Session& session, size_t first, size_t last) {
  std::string problems = WhatDidNotBuild(session, first, last);
  if (problems.empty()) return false;
  std::fprintf(stderr, "demoplayer: cannot render: %s\n", problems.c_str());
  return true;
}

// The ffmpeg command that takes raw RGBA frames (bottom row first) on its
// standard input and, with sound, the staged music (see StageMusic) on its
// descriptor 3. The sound is as long as the whole capture; an interrupted
// capture ends it with the video (-shortest). The container is named, as
// the staged file's name has no usable extension.
std::vector<std::string> VideoCommand(const Options& options, bool withSound, const std::string& output) {
  std::vector<std::string> command = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                      "-f", "rawvideo", "-pix_fmt", "rgba",
                                      "-s", std::to_string(options.width) + "x" + std::to_string(options.height),
                                      "-framerate", std::to_string(options.fps), "-i", "-"};
  if (withSound) {
    const char* format = std::endian::native == std::endian::little ? "s16le" : "s16be";
    command.insert(command.end(), {"-f", format, "-ar", std::to_string(MusicRate), "-ac", "2", "-i", "pipe:3",
                                   "-map", "0:v", "-map", "1:a", "-shortest"});
  }
  command.insert(command.end(), {"-vf", "vflip,format=yuv420p"});
  if (options.capture.ends_with(".webm"))
    command.insert(command.end(), {"-c:v", "libvpx-vp9", "-b:v", "0", "-crf", "33", "-deadline", "realtime",
                                   "-cpu-used", "8", "-row-mt", "1", "-c:a", "libopus", "-b:a", "160k", "-f", "webm"});
  else
    command.insert(command.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-c:a", "aac", "-b:a",
                                   "192k", "-f", options.capture.ends_with(".mkv") ? "matroska" : "mp4"});
  command.push_back(output);
  return command;
}

// Writes all of size bytes to a file; false with errno set when it cannot.
bool WriteAll(int file, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = write(file, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = ENOSPC;
      return false;
    }
    bytes += written;
    size -= size_t(written);
  }
  return true;
}

// The sound of a video capture: what the player plays over demo times
// [from, from + seconds), decoded by the player's own decoder at its rate,
// silent before the music starts and after it ends, as raw 16-bit stereo
// in a temporary file that is removed at once (the descriptor keeps it until
// the encoder has read it). `sound` is that descriptor, positioned at its
// start, or -1 for a silent video, which a music file that cannot be decoded
// makes (with a word). False with the reason in error when the sound cannot
// be staged.
bool StageMusic(double from, double seconds, float musicStart, int& sound, std::string& error) {
  sound = -1;
  const std::string music = System::NarrowPath(DataPath(MusicFile).c_str());
  DecodedAudio decoded;
  std::string problem;
  if (!DecodeMp3File(music.c_str(), MusicRate, decoded, problem)) {
    std::fprintf(stderr, "demoplayer: the video has no sound: cannot use music file %s: %s\n", music.c_str(),
                 problem.c_str());
    return true;
  }
  const char* folder = std::getenv("TMPDIR");
  std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/demoplayer-sound-XXXXXX";
  const int file = mkostemp(pattern.data(), O_CLOEXEC);
  if (file < 0) {
    error = "cannot stage the sound in " + pattern.substr(0, pattern.rfind('/')) + ": " + std::strerror(errno);
    return false;
  }
  unlink(pattern.c_str());

  // Frame k of the sound is frame k + offset of the music.
  const int64_t total = std::llround(seconds * MusicRate);
  const int64_t offset = std::llround((from - double(musicStart)) * MusicRate);
  const int64_t musicFrames = int64_t(decoded.FrameCount());
  const int64_t first = std::clamp<int64_t>(-offset, 0, total);                // frames of silence first
  const int64_t last = std::clamp<int64_t>(musicFrames - offset, first, total);  // end of the music's frames
  const std::vector<int16_t> silence(16384, 0);
  auto writeSilence = [&](int64_t frames) {
    for (; frames > 0; frames -= int64_t(silence.size() / 2)) {
      const size_t count = size_t(std::min<int64_t>(frames, int64_t(silence.size() / 2)));
      if (!WriteAll(file, silence.data(), count * 4)) return false;
    }
    return true;
  };
  const bool staged =
      writeSilence(first) &&
      (last == first || WriteAll(file, decoded.samples.data() + (first + offset) * 2, size_t(last - first) * 4)) &&
      writeSilence(total - last) && lseek(file, 0, SEEK_SET) == 0;
  if (!staged) {
    error = "cannot stage the sound in " + pattern.substr(0, pattern.rfind('/')) + ": " + std::strerror(errno);
    close(file);
    return false;
  }
  sound = file;
  return true;
}

}  // namespace

int RunFrame(const Options& options) {
  // A signal at any time ends the run without a picture, also in the middle
  // of a slow frame.
  InstallQuitSignalHandlers();
  Drawable::SetStop(QuitSignalReceived);
  // Told before the work rather than after it.
  if (std::string why; !StagedFile::CheckTarget(options.out, why)) {
    std::fprintf(stderr, "demoplayer: cannot write %s: %s\n", options.out.c_str(), why.c_str());
    return 1;
  }
  Session session;
  if (!OpenOffscreen(options, session)) return ExitCodeAfterQuitSignal(1);
  size_t entry = session.timeline.Select(options.frameTime);
  if (ReportWhatDidNotBuild(session, entry, entry)) return 1;
  session.RenderFrame(options.frameTime);
  std::vector<uint8_t> pixels(size_t(options.width) * options.height * 4);
  session.ReadPixels(pixels.data());
  if (QuitSignalReceived()) {
    std::fprintf(stderr, "demoplayer: interrupted; %s not written\n", options.out.c_str());
    return ExitCodeAfterQuitSignal(1);
  }
  if (!WritePng(options.out.c_str(), options.width, options.height, pixels.data(), true)) {
    std::fprintf(stderr, "demoplayer: cannot write %s\n", options.out.c_str());
    return 1;
  }
  return 0;
}

int RunCapture(const Options& options) {
  // The end is inclusive; compare the frame times as rendered (float), so an
  // end such as 10.4 that float cannot hold exactly still gets its frame.
  const float end = options.to >= 0 ? options.to : DemoLength();
  int frames = 0;
  while (float(options.from + double(frames) / options.fps) <= end) ++frames;
  if (frames == 0) {
    // Option parsing refuses a start past the end; this is the rest: an end
    // before the first frame time once both are rounded to float.
    std::fprintf(stderr, "demoplayer: --from %.2f: no frame time at or before %.2f s: nothing to render\n"
                 "Try 'demoplayer --help' for more information.\n", double(options.from), double(end));
    return 2;
  }
  // SIGINT, SIGTERM and SIGHUP end the capture early with what was written
  // so far; a frame they cut short is not written.
  InstallQuitSignalHandlers();
  Drawable::SetStop(QuitSignalReceived);

  Session session;
  if (!OpenOffscreen(options, session)) return ExitCodeAfterQuitSignal(1);
  const float lastTime = float(options.from + double(frames - 1) / options.fps);
  if (ReportWhatDidNotBuild(session, session.timeline.Select(options.from), session.timeline.Select(lastTime)))
    return 1;

  const bool video = IsVideoFile(options.capture);
  StagedFile staged;
  PipedProcess encoder;
  if (video) {
    std::string error;
    if (!staged.Begin(options.capture, error)) {
      std::fprintf(stderr, "demoplayer: cannot write %s: %s\n", options.capture.c_str(), error.c_str());
      return 1;
    }
    int sound = -1;
    if (!StageMusic(options.from, double(frames) / options.fps, session.timeline.MusicStart(), sound, error)) {
      std::fprintf(stderr, "demoplayer: cannot write %s: %s\n", options.capture.c_str(), error.c_str());
      return 1;
    }
    const bool started = encoder.Start(VideoCommand(options, sound >= 0, staged.Path()), error, sound);
    if (sound >= 0) close(sound);  // the encoder has its own
    if (!started) {
      std::fprintf(stderr, "demoplayer: cannot start ffmpeg: %s\n", error.c_str());
      return 1;
    }
  } else {
    mkdir(options.capture.c_str(), 0755);
    struct stat info;
    if (stat(options.capture.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      std::fprintf(stderr, "demoplayer: cannot use %s as a frame folder\n", options.capture.c_str());
      return 1;
    }
  }

  // An encoder that ended first then fails our write instead of killing us
  // with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<uint8_t> pixels(size_t(options.width) * options.height * 4);
  auto began = std::chrono::steady_clock::now();
  const bool terminal = isatty(STDOUT_FILENO) != 0;
  CaptureProgress progress(frames, terminal);
  bool ok = true;
  int written = 0;
  std::string encoderError;  // why a write to the encoder failed
  for (int k = 0; k < frames && ok && !QuitSignalReceived(); ++k) {
    float t = float(options.from + double(k) / options.fps);
    session.RenderFrame(t);
    session.ReadPixels(pixels.data());
    if (QuitSignalReceived()) break;
    if (video) {
      ok = encoder.Write(pixels.data(), pixels.size(), encoderError);
    } else {
      char name[32];
      std::snprintf(name, sizeof(name), "/%06d.png", k);
      ok = WritePng((options.capture + name).c_str(), options.width, options.height, pixels.data(), true);
    }
    if (ok) ++written;
    PrintCaptureProgress(progress, std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
  }
  const bool interrupted = QuitSignalReceived();
  if (interrupted && terminal) std::fprintf(stdout, "\n");
  if (video) {
    // The encoder finishes what it was given. One that stopped reading is
    // waited for, for its exit status; one that is stuck (or interrupted in
    // the middle of a frame) is not: its group is ended at once. A further
    // signal, or an encoder that makes no progress for a while (a second
    // once the user asked to stop), gives up the file.
    std::string error = encoderError;
    bool finished = false;
    if (ok || encoderError == PipedProcess::StoppedReading) {
      const double quiet = interrupted ? PipedProcess::QuietSecondsAfterSignal : PipedProcess::QuietSeconds;
      finished = encoder.Finish(QuitSignalCount(), quiet, error) && ok && written > 0;
      if (finished && !staged.Commit(error)) finished = false;
    } else {
      encoder.Kill();
    }
    if (!finished) {
      staged.Abandon();
      if (QuitSignalReceived()) {  // also one that came while the encoder was finishing
        std::fprintf(stderr, "demoplayer: interrupted; %s not written\n", options.capture.c_str());
        return ExitCodeAfterQuitSignal(1);
      }
      std::fprintf(stderr, "demoplayer: writing %s failed%s%s\n", options.capture.c_str(),
                   error.empty() ? "" : ": ffmpeg ", error.c_str());
      return 1;
    }
  }
  if (interrupted) {
    std::fprintf(stderr, "demoplayer: interrupted; %s holds the first %d of %d frames\n", options.capture.c_str(),
                 written, frames);
    return ExitCodeAfterQuitSignal(1);
  }
  if (!ok) {
    std::fprintf(stderr, "demoplayer: writing %s failed\n", options.capture.c_str());
    return 1;
  }
  return 0;
}

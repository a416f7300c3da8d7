// The desktop's AudioBackend: an SDL audio device and libmpg123. A stream is
// decoded whole at creation into 16-bit stereo at the device rate; the audio
// callback only copies from that buffer at an atomic position, so nothing but
// the stream's samples and its position is shared with SDL's audio thread. A
// stream frees itself once it has played to its end (its handle then stops
// working). Every call after a failed Init fails without effect. The samples
// of the file last decoded are kept and shared: opening that file again while
// it is unchanged on disk (each round of a looping demo) decodes nothing and
// holds no second copy.
//
// Ownership: the caller owns the backend; Free (or destruction) closes the
// device and releases every stream.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/AudioBackend.h"

class AudioBackendSDL final : public AudioBackend {
 public:
  // With silentDriver, SDL's "dummy" driver is used whatever the environment says:
  // the device opens and consumes samples in real time without a sound card.
  explicit AudioBackendSDL(bool silentDriver = false);
  ~AudioBackendSDL() override;
  AudioBackendSDL(const AudioBackendSDL&) = delete;
  AudioBackendSDL& operator=(const AudioBackendSDL&) = delete;

  bool GetDeviceInfo(int number, AudioDeviceInfo& info) override;
  bool Init(int number, int wantedRate) override;
  AudioStream CreateStreamFromFile(const wchar_t* path) override;
  uint64_t Seconds2Bytes(AudioStream stream, double seconds) override;
  bool SetPosition(AudioStream stream, uint64_t bytes) override;
  bool Play(AudioStream stream, bool restart) override;
  bool Pause(AudioStream stream) override;
  bool FreeStream(AudioStream stream) override;
  bool Free() override;

  // The rate the device was opened with, 0 before Init.
  int DeviceRate() const { return rate; }
  bool PlaybackStart(AudioStream stream, AudioPlaybackStart& start) override;
  std::string InitFailure() const override { return initFailure; }
  void SetVolume(int percent) override;

 private:
  struct Stream {
    AudioStream handle = 0;
    // Interleaved stereo at the device rate; never changed while shared.
    std::shared_ptr<const std::vector<int16_t>> samples;
    std::atomic<uint64_t> frame{0};     // next frame to play
    std::atomic<bool> playing{false};
    std::atomic<bool> finished{false};  // played to the end; freed by the main thread
    // SDL_GetPerformanceCounter at a Play that started it, until the
    // callback plays from there (0: none pending).
    std::atomic<uint64_t> playRequested{0};
    // Written by the callback once, before started is set.
    std::atomic<bool> started{false};
    uint32_t startMilliseconds = 0;
    uint64_t startFrame = 0, startDeviceFrame = 0;
  };

  // What the file was on disk when it was decoded: a file replaced or
  // rewritten since differs in one of these.
  struct FileIdentity {
    std::string path;
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
  };
  struct DecodedFile {
    FileIdentity identity;
    std::shared_ptr<const std::vector<int16_t>> samples;
  };

  static bool Identify(const std::string& path, FileIdentity& identity);
  bool StartSubsystem();
  Stream* Find(AudioStream stream);
  void ReleaseFinishedStreams();
  static void Callback(void* userdata, uint8_t* out, int length);

  bool silent;
  bool subsystemStarted = false;
  std::string initFailure;
  uint32_t device = 0;  // SDL_AudioDeviceID, 0 when closed
  int rate = 0;
  int bufferFrames = 0;
  uint64_t deviceFrames = 0;  // handed to the device; the callback's own
  AudioStream nextHandle = 1;
  std::atomic<int> mixVolume{128};  // SDL_MIX_MAXVOLUME scale
  // Changed only by the main thread with the device locked; the callback reads
  // it with the device locked (SDL holds the lock around every callback).
  std::vector<std::unique_ptr<Stream>> streams;
  DecodedFile lastDecoded;  // at the device rate; emptied by Free
};

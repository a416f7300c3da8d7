/*
 * Plays decoded music through an SDL audio device. Init opens the device and sets its callback
 * running; CreateStreamFromFile then adds a paused stream, which Play, Pause and SetPosition steer
 * through atomics while Callback, on SDL's audio thread, mixes the playing streams and advances
 * them. The stream list changes under the device lock while the device is open, and streams that
 * reached their end are swept out by later main-thread calls. The SDL audio subsystem starts on
 * first need and outlives Free; the destructor stops it.
 */
#include "platform/desktop/AudioBackendSDL.h"

#include <SDL2/SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Logger.h"
#include "base/System.h"
#include "platform/desktop/AlsaMessages.h"
#include "platform/desktop/Mp3Decoder.h"

namespace {

constexpr uint64_t BytesPerFrame = 4;  // 16-bit stereo

}  // namespace

AudioBackendSDL::AudioBackendSDL(bool silentDriver) : silent(silentDriver) {}

AudioBackendSDL::~AudioBackendSDL() {
  Free();
  if (subsystemStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Does nothing once started; after a failure the next call tries again. The hints must be set
// before SDL_InitSubSystem, which reads them while choosing a driver.
bool AudioBackendSDL::StartSubsystem() {
  if (subsystemStarted) return true;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // quit signals are the window's business
  KeepAlsaMessagesOffTheTerminal();
  if (silent) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  subsystemStarted = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (!subsystemStarted) initFailure = SDL_GetError();
  if (silent) SDL_ResetHint(SDL_HINT_AUDIODRIVER);  // read only at start; keep it local
  return subsystemStarted;
}

bool AudioBackendSDL::GetDeviceInfo(int number, AudioDeviceInfo& info) {
  if (number < 1 || !StartSubsystem()) return false;
  // Device numbers count from 1 and SDL's indexes from 0. A count of -1, SDL's answer when it
  // cannot list the devices, also ends here.
  if (number > SDL_GetNumAudioDevices(0)) return false;
  const char* name = SDL_GetAudioDeviceName(number - 1, 0);
  if (!name) return false;
  info.name = name;
  info.enabled = true;  // SDL lists only usable devices
  return true;
}

bool AudioBackendSDL::Init(int number, int wantedRate) {
  // A second Init without Free is refused. When the subsystem does not start, initFailure keeps
  // the reason, since it is cleared only after this check.
  if (device != 0 || number < 1 || wantedRate <= 0 || !StartSubsystem()) return false;
  initFailure.clear();
  // Device 1 is the default output, so the music follows the user's choice of
  // output; higher numbers open the listed device by name.
  const char* name = nullptr;
  if (number > 1) {
    if (number > SDL_GetNumAudioDevices(0)) return false;
    name = SDL_GetAudioDeviceName(number - 1, 0);
    if (!name) return false;
  }
  SDL_AudioSpec wanted = {};
  wanted.freq = wantedRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  // Frames per callback: at 44100 Hz, 1024 frames last about 23 ms.
  wanted.samples = 1024;
  wanted.callback = Callback;
  wanted.userdata = this;
  SDL_AudioSpec obtained = {};
  // No changes allowed: SDL converts to whatever the hardware wants, so the
  // stream's rate is always the one asked for.
  device = SDL_OpenAudioDevice(name, 0, &wanted, &obtained, 0);
  if (device == 0) {
    initFailure = SDL_GetError();
    return false;
  }
  // SDL opens the device paused, so rate and deviceFrames are set before the callback first reads
  // them; unpausing has to stay last.
  rate = obtained.freq;
  bufferFrames = obtained.samples;
  deviceFrames = 0;
  SDL_PauseAudioDevice(device, 0);
  return true;
}

AudioStream AudioBackendSDL::CreateStreamFromFile(const wchar_t* path) {
  if (device == 0) return 0;
  ReleaseFinishedStreams();
  auto stream = std::make_unique<Stream>();
  const std::string narrowPath = System::NarrowPath(path);
  FileIdentity identity;
  // Taken before decoding: if the file is rewritten meanwhile, the kept identity is the older one
  // and the next open decodes again. A file that cannot be identified is still decoded but not
  // kept.
  const bool identified = Identify(narrowPath, identity);
  if (identified && lastDecoded.samples && identity == lastDecoded.identity) {
    stream->samples = lastDecoded.samples;
  } else {
    lastDecoded = {};  // before decoding: never two files' samples kept at once
    DecodedAudio decoded;
    std::string error;
    if (!DecodeMp3File(narrowPath.c_str(), rate, decoded, error)) {
      LogWide(Warning, LOG_LOCATION("AudioBackendSDL::CreateStreamFromFile"),
              L"Cannot play music file %s: %s", path, System::WidePath(error.c_str()).c_str());
      return 0;
    }
    if (decoded.truncated)
      LogWide(Warning, LOG_LOCATION("AudioBackendSDL::CreateStreamFromFile"),
              L"Music file %s is longer than %d s; only its start is played", path, MaxDecodedSeconds);
    stream->samples = std::make_shared<const std::vector<int16_t>>(std::move(decoded.samples));
    if (identified) lastDecoded = {identity, stream->samples};
  }
  stream->handle = nextHandle++;
  const AudioStream handle = stream->handle;
  // The stream is complete before the callback can see it; the lock covers only the insertion, so
  // decoding never holds up the audio thread.
  SDL_LockAudioDevice(device);
  streams.push_back(std::move(stream));
  SDL_UnlockAudioDevice(device);
  return handle;
}

bool AudioBackendSDL::Identify(const std::string& path, FileIdentity& identity) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return false;
  identity = {path, uint64_t(status.st_dev), uint64_t(status.st_ino), uint64_t(status.st_size),
              int64_t(status.st_mtim.tv_sec), int64_t(status.st_mtim.tv_nsec)};
  return true;
}

// Sweeps before searching, so a stream that has played out is not found and calls on its handle
// fail. The pointer is good only until the next sweep, FreeStream or Free.
AudioBackendSDL::Stream* AudioBackendSDL::Find(AudioStream stream) {
  if (device == 0 || stream == 0) return nullptr;
  ReleaseFinishedStreams();
  for (auto& candidate : streams)
    if (candidate->handle == stream) return candidate.get();
  return nullptr;
}

uint64_t AudioBackendSDL::Seconds2Bytes(AudioStream stream, double seconds) {
  if (!Find(stream)) return InvalidPosition;
  return SecondsToStereo16Bytes(seconds, rate);
}

bool AudioBackendSDL::SetPosition(AudioStream stream, uint64_t bytes) {
  Stream* found = Find(stream);
  if (!found) return false;
  // Rounds down to a whole frame, so left and right cannot swap: bytes 400 to 403 all give frame
  // 100. A position at or past the end is refused and the old one stays.
  const uint64_t frame = bytes / BytesPerFrame;
  if (frame >= found->samples->size() / 2) return false;
  found->frame.store(frame);
  return true;
}

bool AudioBackendSDL::Play(AudioStream stream, bool restart) {
  Stream* found = Find(stream);
  if (!found) return false;
  if (restart) found->frame.store(0);
  // The device asks for samples once per buffer: without this the music
  // would start up to a buffer's time after the call, that far behind.
  if (!found->playing.load()) found->playRequested.store(SDL_GetPerformanceCounter());
  found->playing.store(true);
  return true;
}

bool AudioBackendSDL::Pause(AudioStream stream) {
  Stream* found = Find(stream);
  if (!found) return false;
  // The position is kept, so Play without restart resumes there.
  found->playing.store(false);
  return true;
}

bool AudioBackendSDL::FreeStream(AudioStream stream) {
  if (!Find(stream)) return false;
  std::unique_ptr<Stream> released;
  SDL_LockAudioDevice(device);
  for (auto it = streams.begin(); it != streams.end(); ++it) {
    if ((*it)->handle == stream) {
      released = std::move(*it);
      streams.erase(it);
      break;
    }
  }
  SDL_UnlockAudioDevice(device);
  return true;
}  // its samples are freed here, outside the lock

bool AudioBackendSDL::Free() {
  if (device == 0) return false;
  // Must come before streams.clear(): once the device is closed, no callback can be walking the
  // list, so no lock is needed. nextHandle is not reset, so handles from before do not match
  // streams made after another Init.
  SDL_CloseAudioDevice(device);  // waits for a running callback
  device = 0;
  rate = 0;
  streams.clear();
  lastDecoded = {};
  return true;
}

void AudioBackendSDL::ReleaseFinishedStreams() {
  bool any = false;
  // Read without the lock because only this thread changes the list, and finished is atomic. The
  // lock is taken only when there is something to remove.
  for (const auto& stream : streams) any = any || stream->finished.load();
  if (!any) return;
  std::vector<std::unique_ptr<Stream>> released;
  SDL_LockAudioDevice(device);
  for (auto it = streams.begin(); it != streams.end();) {
    if ((*it)->finished.load()) {
      released.push_back(std::move(*it));
      it = streams.erase(it);
    } else {
      ++it;
    }
  }
  SDL_UnlockAudioDevice(device);
}  // the released streams' samples are freed here, outside the lock

void AudioBackendSDL::SetVolume(int percent) {
  percent = std::clamp(percent, 0, 100);
  // Multiplies first to keep precision in integers: 50 percent gives 128 * 50 / 100 = 64.
  mixVolume.store(SDL_MIX_MAXVOLUME * percent / 100);
}

void AudioBackendSDL::Callback(void* userdata, uint8_t* out, int length) {
  auto* self = static_cast<AudioBackendSDL*>(userdata);
  // Mixing adds to what is in the buffer, so it has to start as silence; it also covers paused
  // streams and the part after a stream's end.
  std::memset(out, 0, static_cast<size_t>(length));  // silence for signed 16-bit
  const uint64_t wanted = static_cast<uint64_t>(length) / BytesPerFrame;
  for (auto& stream : self->streams) {
    if (!stream->playing.load()) continue;
    const std::vector<int16_t>& samples = *stream->samples;
    const uint64_t total = samples.size() / 2;
    uint64_t frame = stream->frame.load();
    uint64_t from = frame;
    // The exchange takes the request once, so only the first buffer after Play skips ahead. At
    // 44100 Hz, a callback 10 ms after Play starts 441 frames further on.
    if (const uint64_t requested = stream->playRequested.exchange(0)) {
      const uint64_t elapsed = SDL_GetPerformanceCounter() - requested;
      from += elapsed * uint64_t(self->rate) / SDL_GetPerformanceFrequency();
    }
    // Zero when the skip already passed the end; next is then at least total, and the stream
    // finishes without a sound.
    const uint64_t count = from < total ? std::min(wanted, total - from) : 0;
    if (count > 0 && !stream->started.load(std::memory_order_relaxed)) {
      stream->startMilliseconds = SDL_GetTicks();
      stream->startFrame = from;
      stream->startDeviceFrame = self->deviceFrames;
      // The release store pairs with the acquire load in PlaybackStart, which therefore sees the
      // three plain fields above complete.
      stream->started.store(true, std::memory_order_release);
    }
    if (count > 0)
      SDL_MixAudioFormat(out, reinterpret_cast<const Uint8*>(samples.data() + from * 2), AUDIO_S16SYS,
                         static_cast<Uint32>(count * BytesPerFrame), self->mixVolume.load());
    // A position set meanwhile by the main thread wins over our advance.
    const uint64_t next = from + count;
    // Succeeds only if the position is still the one loaded above. After a SetPosition in between,
    // the new position stays and the stream is not marked finished, even if this buffer reached
    // the end.
    if (stream->frame.compare_exchange_strong(frame, next) && next >= total) {
      stream->playing.store(false);
      stream->finished.store(true);
    }
  }
  // Counts silent buffers too, so it measures everything handed to the device, not one stream's
  // progress.
  self->deviceFrames += wanted;
}

bool AudioBackendSDL::PlaybackStart(AudioStream stream, AudioPlaybackStart& start) {
  Stream* found = Find(stream);
  if (!found || !found->started.load(std::memory_order_acquire)) return false;
  start.milliseconds = found->startMilliseconds;
  // In seconds from the start of the file: startFrame 22050 at 44100 Hz gives 0.5.
  start.position = double(found->startFrame) / rate;
  start.deviceFrame = found->startDeviceFrame;
  start.bufferFrames = bufferFrames;
  start.rate = rate;
  return true;
}

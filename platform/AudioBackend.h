// Music output: a small device-and-stream interface shaped after what the
// demo driver needs (list devices, start the device, open a file stream,
// position it in bytes, play it once, shut down), so the driver can be tested
// against a recording fake. The desktop's implementation is AudioBackendSDL
// (desktop/AudioBackendSDL.h), the page's AudioBackendWeb (web/WebAudio.h).
//
// Ownership: the caller owns the backend; Free (or destruction) closes the
// device and releases every stream.
#pragma once

#include <cstdint>
#include <string>

using AudioStream = uint32_t;  // 0 is no stream

struct AudioDeviceInfo {
  std::string name;
  bool enabled = false;
};

// When a stream's music first reached the device.
struct AudioPlaybackStart {
  uint32_t milliseconds = 0;  // SDL_GetTicks when its first sample was handed to the device
  double position = 0;        // the stream's seconds at that sample
  uint64_t deviceFrame = 0;   // stereo frames handed to the device before it, since Init
  int bufferFrames = 0;       // the device's buffer (what it asks for at a time)
  int rate = 0;               // Hz
};

class AudioBackend {
 public:
  static constexpr uint64_t InvalidPosition = ~uint64_t{0};

  virtual ~AudioBackend() = default;

  // Output device number `device`, counted from 1; false past the last one.
  virtual bool GetDeviceInfo(int device, AudioDeviceInfo& info) = 0;
  // Opens output device `device` (1 is the system's default output) for
  // 16-bit stereo at `rate` Hz.
  virtual bool Init(int device, int rate) = 0;
  // A stream of the whole file that frees itself when playback ends; 0 when
  // the device is not started or the file cannot be decoded.
  virtual AudioStream CreateStreamFromFile(const wchar_t* path) = 0;
  // floor(seconds * rate) * 4, the byte offset in the stream's 16-bit stereo
  // data; InvalidPosition for a bad stream or a negative time.
  virtual uint64_t Seconds2Bytes(AudioStream stream, double seconds) = 0;
  // Moves the play position to `bytes` (rounded down to a whole frame).
  virtual bool SetPosition(AudioStream stream, uint64_t bytes) = 0;
  // Starts playback at the current position, or at the start with restart.
  // Playing an already playing stream without restart changes nothing.
  // Playback counts from the call: the device's first samples of the stream
  // are those of the position plus the time since the call.
  virtual bool Play(AudioStream stream, bool restart) = 0;
  // Stops playback, keeping the position (Play without restart resumes).
  virtual bool Pause(AudioStream stream) = 0;
  // Stops the stream and releases its samples; its handle stops working.
  // False for a stream that is not there (for instance one that has already
  // played to its end and freed itself).
  virtual bool FreeStream(AudioStream stream) = 0;
  // Closes the device and releases every stream; false when not started.
  virtual bool Free() = 0;
  // The first time the stream's samples were handed to the device; false
  // until then, for a stream that is gone, or where nobody measures it.
  virtual bool PlaybackStart(AudioStream, AudioPlaybackStart&) { return false; }
  // Scales every stream's output from now on: 100 plays the samples as they
  // are, 0 is silence. Without an output it does nothing.
  virtual void SetVolume(int /*percent*/) {}
  // Why the last Init failed, in the audio library's words; empty when unknown.
  virtual std::string InitFailure() const { return {}; }
};

// The byte offset of `seconds` in a 16-bit stereo stream at `rate` Hz.
uint64_t SecondsToStereo16Bytes(double seconds, int rate);

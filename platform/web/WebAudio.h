// Music output in a browser with Web Audio: the file is decoded by the
// browser (decodeAudioData, asynchronous) and played by an
// AudioBufferSourceNode started at the stream's position. Positions and
// Seconds2Bytes count 16-bit stereo frames at the rate given to Init, as the
// desktop backend does, whatever rate the browser decodes at.
//
// Playback counts from the call, as the interface asks: a stream played
// before its decoding has finished starts, once decoded, that much further
// in. PlaybackStart gives the moment the first sample of a stream reaches
// the speakers, from AudioContext.getOutputTimestamp() where the browser has
// it (else the context's stated base and output latency), with that latency
// as bufferFrames (no device frame count). Every stream plays through one
// gain node, set from the page's volume and mute (Module.webAudio.output). Browsers start audio only after a gesture on the page: the
// context made by Init stays suspended until the page resumes it (on the
// viewer's click), and its time stands still meanwhile. A stream frees itself
// when it has played to its end.
//
// Ownership: the caller owns the backend; Free (or destruction) closes the
// context and releases every stream.
#pragma once

#include "platform/AudioBackend.h"

class AudioBackendWeb final : public AudioBackend {
 public:
  AudioBackendWeb() = default;
  ~AudioBackendWeb() override;
  AudioBackendWeb(const AudioBackendWeb&) = delete;
  AudioBackendWeb& operator=(const AudioBackendWeb&) = delete;

  bool GetDeviceInfo(int device, AudioDeviceInfo& info) override;
  bool Init(int device, int wantedRate) override;
  AudioStream CreateStreamFromFile(const wchar_t* path) override;
  uint64_t Seconds2Bytes(AudioStream stream, double seconds) override;
  bool SetPosition(AudioStream stream, uint64_t bytes) override;
  bool Play(AudioStream stream, bool restart) override;
  bool Pause(AudioStream stream) override;
  bool FreeStream(AudioStream stream) override;
  bool Free() override;
  bool PlaybackStart(AudioStream stream, AudioPlaybackStart& start) override;

 private:
  int rate = 0;  // 0 before Init
  AudioStream nextHandle = 1;
};

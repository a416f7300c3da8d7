// An audio backend that writes every call that moves the music (stream
// creation, position, play, pause, free, volume) as one line to a file and passes it
// on: how an end-to-end run checks where the music was put. The player wraps
// its backend in one when DEMOPLAYER_AUDIO_LOG names a file.
//
// Ownership: owns the backend it wraps and the log file.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "platform/AudioBackend.h"

class AudioCallLog final : public AudioBackend {
 public:
  // Nothing is logged when the file cannot be opened.
  AudioCallLog(std::unique_ptr<AudioBackend> backend, const char* path);
  ~AudioCallLog() override;
  AudioCallLog(const AudioCallLog&) = delete;
  AudioCallLog& operator=(const AudioCallLog&) = delete;

  bool GetDeviceInfo(int device, AudioDeviceInfo& info) override { return backend->GetDeviceInfo(device, info); }
  bool Init(int device, int rate) override { return backend->Init(device, rate); }
  AudioStream CreateStreamFromFile(const wchar_t* path) override;
  uint64_t Seconds2Bytes(AudioStream stream, double seconds) override {
    return backend->Seconds2Bytes(stream, seconds);
  }
  bool SetPosition(AudioStream stream, uint64_t bytes) override;
  bool Play(AudioStream stream, bool restart) override;
  bool Pause(AudioStream stream) override;
  bool FreeStream(AudioStream stream) override;
  bool Free() override { return backend->Free(); }
  void SetVolume(int percent) override;
  std::string InitFailure() const override { return backend->InitFailure(); }

 private:
  void Line(const char* call, AudioStream stream, long long value = -1);

  std::unique_ptr<AudioBackend> backend;
  FILE* file = nullptr;
};

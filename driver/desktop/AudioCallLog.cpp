/*
 * Logs a call before passing it on, so its line is there whatever the backend returns. Stream
 * creation is the other way round, as the stream's number is known only afterwards.
 */
#include "driver/desktop/AudioCallLog.h"

AudioCallLog::AudioCallLog(std::unique_ptr<AudioBackend> backend, const char* path)
    : backend(std::move(backend)), file(std::fopen(path, "w")) {}

AudioCallLog::~AudioCallLog() {
  if (file) std::fclose(file);
}

// A negative value, the default, means that the call has none: the line then holds just the call
// and the stream. A position of 0 is still written.
void AudioCallLog::Line(const char* call, AudioStream stream, long long value) {
  if (!file) return;
  if (value < 0) std::fprintf(file, "%s %u\n", call, stream);
  else std::fprintf(file, "%s %u %lld\n", call, stream, value);
  std::fflush(file);  // read while the player runs
}

AudioStream AudioCallLog::CreateStreamFromFile(const wchar_t* path) {
  AudioStream stream = backend->CreateStreamFromFile(path);
  Line("CreateStream", stream);
  return stream;
}

bool AudioCallLog::SetPosition(AudioStream stream, uint64_t bytes) {
  Line("SetPosition", stream, static_cast<long long>(bytes));
  return backend->SetPosition(stream, bytes);
}

bool AudioCallLog::Play(AudioStream stream, bool restart) {
  Line(restart ? "PlayFromStart" : "Play", stream);
  return backend->Play(stream, restart);
}

bool AudioCallLog::Pause(AudioStream stream) {
  Line("Pause", stream);
  return backend->Pause(stream);
}

bool AudioCallLog::FreeStream(AudioStream stream) {
  Line("FreeStream", stream);
  return backend->FreeStream(stream);
}

// Has no stream to name, so it writes its own line, flushed like the others.
void AudioCallLog::SetVolume(int percent) {
  if (file) {
    std::fprintf(file, "SetVolume %d\n", percent);
    std::fflush(file);
  }
  backend->SetVolume(percent);
}

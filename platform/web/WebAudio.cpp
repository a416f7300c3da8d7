#include "platform/web/WebAudio.h"

#include <emscripten/emscripten.h>

#include <cstdio>
#include <vector>

#include "base/Logger.h"
#include "base/System.h"

// The streams live on the JavaScript side, in Module.webAudio.streams by
// handle: { buffer (once decoded), playing, position (seconds, when not
// playing or at since), since (context seconds), source (the node playing),
// and for that source: offset (the position heard at begun + lead), begun
// (context seconds), lead (the output latency it was started ahead by) }.

EM_JS(int, WebAudioInit, (), {
  var Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return 0;
  if (Module.webAudio) return 1;
  var audio = {context : new Context(), streams : {}};
  // Every stream plays through one gain: the page's volume and mute.
  audio.output = audio.context.createGain();
  audio.output.gain.value = window.demoPage ? window.demoPage.volume() : 1;
  audio.output.connect(audio.context.destination);
  audio.current = function(stream) {
    return stream.playing ? stream.position + audio.context.currentTime - stream.since : stream.position;
  };
  audio.halt = function(stream) {
    if (!stream.source) return;
    var source = stream.source;
    stream.source = null;
    source.onended = null;
    source.stop();
  };
  // How long a sample scheduled now takes to reach the speakers: from the
  // output timestamp, which pairs the context time being heard with the
  // page's clock, else the context's stated latency.
  audio.latency = function() {
    var latency = (audio.context.baseLatency || 0) + (audio.context.outputLatency || 0);
    var stamp = audio.context.getOutputTimestamp ? audio.context.getOutputTimestamp() : null;
    if (stamp && stamp.performanceTime > 0)
      latency = Math.max(0, (stamp.performanceTime - performance.now()) / 1000 + audio.context.currentTime - stamp.contextTime);
    return latency;
  };
  // Plays from offset as heard: the source starts that far ahead of it, so
  // that what reaches the speakers is where the picture is (stream.lead).
  audio.begin = function(handle, stream, offset, corrections) {
    var lead = Math.min(audio.latency(), 0.5);
    if (offset + lead >= stream.buffer.duration) {  // played past its end meanwhile
      delete audio.streams[handle];
      return;
    }
    var source = audio.context.createBufferSource();
    source.buffer = stream.buffer;
    source.connect(audio.output);
    source.onended = function() {
      if (stream.source === source) delete audio.streams[handle];
    };
    var now = performance.now();
    source.start(0, offset + lead);
    stream.source = source;
    stream.lead = lead;
    stream.begun = audio.context.currentTime;
    stream.offset = offset;
    // Its first sample, offset + lead, reaches the speakers lead from now.
    if (!stream.started) stream.started = {milliseconds : now + 1000 * lead, position : offset + lead, latency : lead};
    // Until the output runs, its latency is a guess (the output timestamp
    // comes later): once what is heard can be told, a source more than 5 ms
    // off where the picture is starts again from there (at most twice).
    var tries = 0;
    var check = function() {
      if (audio.streams[handle] !== stream || stream.source !== source) return;
      var at = performance.now();
      var heard = audio.heardPosition(stream, at);
      if (heard === null) {
        if (++tries < 30) setTimeout(check, 100);
        return;
      }
      var wanted = offset + (at - now) / 1000;
      if (Math.abs(heard - wanted) > 0.005 && (corrections || 0) < 2) {
        audio.halt(stream);
        audio.begin(handle, stream, wanted, (corrections || 0) + 1);
      }
    };
    setTimeout(check, 100);
  };
  // The stream's position heard at the page clock's milliseconds (null
  // before its current source is heard, or without the output timestamp).
  audio.heardPosition = function(stream, milliseconds) {
    if (!stream.source || !audio.context.getOutputTimestamp) return null;
    var stamp = audio.context.getOutputTimestamp();
    if (!(stamp.performanceTime > 0)) return null;
    var heard = stamp.contextTime + (milliseconds - stamp.performanceTime) / 1000;
    if (heard < stream.begun) return null;
    return stream.offset + stream.lead + (heard - stream.begun);
  };
  Module.webAudio = audio;
  return 1;
});

EM_JS(void, WebAudioOpen, (int handle, const unsigned char* bytes, int length, const char* name), {
  var audio = Module.webAudio;
  var stream = {buffer : null, playing : false, position : 0, since : 0, source : null};
  audio.streams[handle] = stream;
  var file = UTF8ToString(name);
  audio.context.decodeAudioData(HEAPU8.slice(bytes, bytes + length).buffer).then(function(buffer) {
    stream.buffer = buffer;
    if (stream.playing && audio.streams[handle] === stream) audio.begin(handle, stream, audio.current(stream));
  }, function(error) {
    console.error("Cannot decode music file " + file + ": " + error + "; the demo plays silently");
  });
});

EM_JS(int, WebAudioSetPosition, (int handle, double seconds), {
  var audio = Module.webAudio;
  var stream = audio && audio.streams[handle];
  if (!stream || (stream.buffer && seconds >= stream.buffer.duration)) return 0;
  audio.halt(stream);
  stream.position = seconds;
  stream.since = audio.context.currentTime;
  if (stream.playing && stream.buffer) audio.begin(handle, stream, seconds);
  return 1;
});

EM_JS(int, WebAudioPlay, (int handle, int restart), {
  var audio = Module.webAudio;
  var stream = audio && audio.streams[handle];
  if (!stream) return 0;
  if (stream.playing && !restart) return 1;
  audio.halt(stream);
  stream.position = restart ? 0 : audio.current(stream);
  stream.playing = true;
  stream.since = audio.context.currentTime;
  if (stream.buffer) audio.begin(handle, stream, stream.position);
  return 1;
});

EM_JS(int, WebAudioPause, (int handle), {
  var audio = Module.webAudio;
  var stream = audio && audio.streams[handle];
  if (!stream) return 0;
  stream.position = audio.current(stream);
  stream.playing = false;
  audio.halt(stream);
  return 1;
});

EM_JS(int, WebAudioPlaybackStart, (int handle, double* out), {
  var audio = Module.webAudio;
  var stream = audio && audio.streams[handle];
  if (!stream || !stream.started) return 0;
  HEAPF64[out >> 3] = stream.started.milliseconds;
  HEAPF64[(out >> 3) + 1] = stream.started.position;
  HEAPF64[(out >> 3) + 2] = stream.started.latency;
  return 1;
});

EM_JS(int, WebAudioFreeStream, (int handle), {
  var audio = Module.webAudio;
  var stream = audio && audio.streams[handle];
  if (!stream) return 0;
  audio.halt(stream);
  delete audio.streams[handle];
  return 1;
});

EM_JS(int, WebAudioClose, (), {
  var audio = Module.webAudio;
  if (!audio) return 0;
  for (var handle in audio.streams) audio.halt(audio.streams[handle]);
  audio.context.close();
  Module.webAudio = null;
  return 1;
});

AudioBackendWeb::~AudioBackendWeb() { Free(); }

bool AudioBackendWeb::GetDeviceInfo(int device, AudioDeviceInfo& info) {
  if (device != 1) return false;
  info.name = "Web Audio";
  info.enabled = true;
  return true;
}

bool AudioBackendWeb::Init(int device, int wantedRate) {
  if (device != 1 || wantedRate <= 0 || !WebAudioInit()) return false;
  rate = wantedRate;
  return true;
}

AudioStream AudioBackendWeb::CreateStreamFromFile(const wchar_t* path) {
  if (rate == 0) return 0;
  const std::string name = System::NarrowPath(path);
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (!file) {
    Log(Error, LOG_LOCATION("AudioBackendWeb::CreateStreamFromFile"), "Cannot open music file %s",
        name.c_str());
    return 0;
  }
  std::vector<unsigned char> bytes;
  unsigned char chunk[1 << 16];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(file);
  const AudioStream handle = nextHandle++;
  WebAudioOpen(int(handle), bytes.data(), int(bytes.size()), name.c_str());
  return handle;
}

uint64_t AudioBackendWeb::Seconds2Bytes(AudioStream stream, double seconds) {
  if (stream == 0 || stream >= nextHandle) return InvalidPosition;
  return SecondsToStereo16Bytes(seconds, rate);
}

bool AudioBackendWeb::SetPosition(AudioStream stream, uint64_t bytes) {
  if (rate == 0 || bytes == InvalidPosition) return false;
  return WebAudioSetPosition(int(stream), double(bytes / 4) / rate) != 0;
}

bool AudioBackendWeb::Play(AudioStream stream, bool restart) { return WebAudioPlay(int(stream), restart) != 0; }

bool AudioBackendWeb::Pause(AudioStream stream) { return WebAudioPause(int(stream)) != 0; }

bool AudioBackendWeb::PlaybackStart(AudioStream stream, AudioPlaybackStart& start) {
  double values[3];
  if (rate == 0 || !WebAudioPlaybackStart(int(stream), values)) return false;
  start.milliseconds = static_cast<uint32_t>(static_cast<uint64_t>(values[0]));
  start.position = values[1];
  start.deviceFrame = 0;
  start.bufferFrames = static_cast<int>(values[2] * rate + 0.5);
  start.rate = rate;
  return true;
}

bool AudioBackendWeb::FreeStream(AudioStream stream) { return WebAudioFreeStream(int(stream)) != 0; }

bool AudioBackendWeb::Free() {
  if (rate == 0) return false;
  rate = 0;
  return WebAudioClose() != 0;
}

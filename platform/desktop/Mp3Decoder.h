// Whole-file MP3 decoding with libmpg123 into 16-bit interleaved stereo PCM at
// a chosen output rate. Gapless decoding stays on, so the encoder's delay and
// padding are removed when the file carries the LAME/Xing info. Mono files
// come out as two equal channels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Decoding stops after this much audio, whatever the file claims.
constexpr int MaxDecodedSeconds = 10 * 60;
constexpr int MaxOutputRate = 384000;  // Hz

struct DecodedAudio {
  int sourceRate = 0;            // Hz, the file's own sampling rate
  int rate = 0;                  // Hz, the rate of samples
  std::vector<int16_t> samples;  // interleaved left, right
  bool truncated = false;        // the file holds more than MaxDecodedSeconds

  static constexpr int Channels = 2;
  size_t FrameCount() const { return samples.size() / Channels; }
};

// Decodes path (UTF-8 file system path) and resamples linearly to outputRate
// when the file's rate differs. Decodes frame by frame, never trusting a
// length the file states, up to MaxDecodedSeconds. False with a reason in
// error when the file cannot be opened or is no regular file (see
// InputFile), is not MPEG audio, changes rate mid-stream, decodes to nothing
// or does not fit in memory; out is then left empty.
bool DecodeMp3File(const char* path, int outputRate, DecodedAudio& out, std::string& error);

// The same for a file's bytes held in memory (size bytes at data, which must
// stay valid for the call); error names no file.
bool DecodeMp3Memory(const uint8_t* data, size_t size, int outputRate, DecodedAudio& out, std::string& error);

// Linear interpolation of interleaved stereo frames from inputRate to
// outputRate; the result has round(frames * outputRate / inputRate) frames.
std::vector<int16_t> ResampleStereoLinear(const std::vector<int16_t>& input, int inputRate,
                                          int outputRate);

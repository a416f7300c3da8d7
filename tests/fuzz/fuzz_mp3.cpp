// Arbitrary bytes as a music file: decoding must never crash, read out of
// bounds, leak or run away with memory, whatever the file claims. The first
// two bytes choose the output rate, so the resampler runs on most inputs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/desktop/Mp3Decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One choice is just past the cap, so the refusal path runs too, cheaply.
  static const int Rates[] = {44100, 48000, 22050, 8000, 96000, 11025, 32000, MaxOutputRate + 1};
  int rate = 44100;
  if (size >= 2) {
    // Half of the choices are one of the usual rates, half any rate up to
    // 48 kHz: higher ones only make bigger buffers to fill (upsampling a tiny
    // 8 kHz file to the cap took most of the time for no new path).
    const unsigned choice = data[0] | unsigned(data[1]) << 8;
    rate = choice & 1 ? Rates[(choice >> 1) & 7] : 1 + int((choice >> 1) * uint64_t(48000) / 32768);
    data += 2;
    size -= 2;
  }
  DecodedAudio audio;
  std::string error;
  if (DecodeMp3Memory(data, size, rate, audio, error)) {
    if (rate > MaxOutputRate) __builtin_trap();
    // What a caller relies on: the rate asked for, whole stereo frames, the cap.
    if (audio.rate != rate || audio.samples.size() % 2 != 0 || audio.samples.empty()) __builtin_trap();
    if (audio.FrameCount() > size_t(MaxDecodedSeconds + 1) * size_t(rate)) __builtin_trap();
  } else if (!audio.samples.empty() || error.empty()) {
    __builtin_trap();
  }
  return 0;
}

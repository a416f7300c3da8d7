#include "platform/desktop/Mp3Decoder.h"

#include <mpg123.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "base/InputFile.h"

namespace {

struct HandleDeleter {
  void operator()(mpg123_handle* handle) const {
    mpg123_close(handle);
    mpg123_delete(handle);
  }
};
using Mpg123Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

bool LibraryReady() {
  // A no-op since libmpg123 1.27, required before that; done once.
  static const bool ready = mpg123_init() == MPG123_OK;
  return ready;
}

// Accepts every MPEG rate, but only 16-bit signed stereo output, so mono is
// duplicated and no other encoding is ever delivered.
void RestrictToStereo16(mpg123_handle* handle) {
  mpg123_format_none(handle);
  const long* rates = nullptr;
  size_t count = 0;
  mpg123_rates(&rates, &count);
  for (size_t i = 0; i < count; ++i)
    mpg123_format(handle, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
}

}  // namespace

std::vector<int16_t> ResampleStereoLinear(const std::vector<int16_t>& input, int inputRate,
                                          int outputRate) {
  const int64_t inFrames = static_cast<int64_t>(input.size() / 2);
  if (inFrames == 0 || inputRate <= 0 || outputRate <= 0) return {};
  const int64_t outFrames = (inFrames * outputRate + inputRate / 2) / inputRate;
  std::vector<int16_t> output(static_cast<size_t>(outFrames) * 2);
  for (int64_t i = 0; i < outFrames; ++i) {
    // Source position i * inputRate / outputRate, kept exact as index + fraction.
    const int64_t scaled = i * inputRate;
    const int64_t index = scaled / outputRate;
    const int64_t next = index + 1 < inFrames ? index + 1 : inFrames - 1;
    const double fraction = static_cast<double>(scaled % outputRate) / outputRate;
    for (int channel = 0; channel < 2; ++channel) {
      const double a = input[index * 2 + channel];
      const double b = input[next * 2 + channel];
      output[i * 2 + channel] = static_cast<int16_t>(a + (b - a) * fraction);
    }
  }
  return output;
}

namespace {

// The loop of DecodeMp3File, apart so that running out of memory anywhere in
// it is one failure like any other.
bool Decode(mpg123_handle* handle, int outputRate, DecodedAudio& out, std::string& error) {
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK) {
    error = mpg123_strerror(handle);
    return false;
  }
  // Never sized from the file's own claims (an Info frame may say anything):
  // grow as frames decode, and stop at the cap.
  const size_t maxSamples = static_cast<size_t>(MaxDecodedSeconds) * static_cast<size_t>(rate) * 2;
  std::vector<int16_t> samples;
  alignas(int16_t) unsigned char buffer[16384];
  int idleReads = 0;  // reads that made no progress: a broken stream must not spin for ever
  for (;;) {
    size_t done = 0;
    const int code = mpg123_read(handle, buffer, sizeof(buffer), &done);
    const int16_t* decoded = reinterpret_cast<const int16_t*>(buffer);
    samples.insert(samples.end(), decoded, decoded + done / sizeof(int16_t));
    if (samples.size() >= maxSamples) {
      samples.resize(maxSamples);
      out.truncated = true;
      break;
    }
    if (code == MPG123_DONE) break;
    if (code == MPG123_NEW_FORMAT) {
      long newRate = 0;
      mpg123_getformat(handle, &newRate, &channels, &encoding);
      if (newRate != rate) {
        error = "sampling rate changes within the file";
        return false;
      }
    } else if (code != MPG123_OK) {
      error = mpg123_strerror(handle);
      return false;
    }
    idleReads = done > 0 ? 0 : idleReads + 1;
    if (idleReads > 1000) {
      error = "the decoder makes no progress";
      return false;
    }
  }
  if (samples.size() < 2) {
    error = "no audio frames";
    return false;
  }
  samples.resize(samples.size() / 2 * 2);

  out.sourceRate = static_cast<int>(rate);
  out.rate = outputRate;
  out.samples = rate == outputRate ? std::move(samples)
                                   : ResampleStereoLinear(samples, static_cast<int>(rate), outputRate);
  if (out.samples.empty()) {  // too short to leave a frame at the output rate
    error = "no audio frames";
    return false;
  }
  return true;
}

}  // namespace

namespace {

// A file's bytes in memory, read and sought through like a file.
struct MemoryFile {
  const uint8_t* data;
  size_t size;
  size_t position;
};

mpg123_ssize_t ReadMemory(void* handle, void* buffer, size_t count) {
  auto* file = static_cast<MemoryFile*>(handle);
  const size_t left = file->size - file->position;
  if (count > left) count = left;
  if (count == 0) return 0;
  std::memcpy(buffer, file->data + file->position, count);
  file->position += count;
  return static_cast<mpg123_ssize_t>(count);
}

off_t SeekMemory(void* handle, off_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(handle);
  off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? off_t(file->position) : off_t(file->size);
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
  // Overflow-safe: both within the file's size, which fits off_t.
  if (offset < -base || offset > off_t(file->size) - base) return -1;
  file->position = size_t(base + offset);
  return off_t(file->position);
}

// Opens the handle's input with open(); then decodes as DecodeMp3File does.
template <typename OpenInput>
bool DecodeWith(int outputRate, DecodedAudio& out, std::string& error, OpenInput open) {
  out = DecodedAudio();
  if (outputRate <= 0 || outputRate > MaxOutputRate) {
    error = "invalid output rate";
    return false;
  }
  if (!LibraryReady()) {
    error = "libmpg123 failed to initialise";
    return false;
  }
  int code = MPG123_OK;
  Mpg123Handle handle(mpg123_new(nullptr, &code));
  if (!handle) {
    error = mpg123_plain_strerror(code);
    return false;
  }
  mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  RestrictToStereo16(handle.get());
  if (!open(handle.get())) {
    error = mpg123_strerror(handle.get());
    return false;
  }
  bool decoded = false;
  try {
    decoded = Decode(handle.get(), outputRate, out, error);
  } catch (const std::bad_alloc&) {
    error = "out of memory while decoding";
  }
  if (!decoded) out = DecodedAudio();
  return decoded;
}

}  // namespace

bool DecodeMp3File(const char* path, int outputRate, DecodedAudio& out, std::string& error) {
  // Opened here rather than by the library, so that a FIFO or device never
  // makes it wait (see InputFile); the music has no size limit of its own,
  // decoding stops at MaxDecodedSeconds.
  InputFile file;
  if (!file.Open(path, UINT64_MAX, error) || file.Size() == 0) {
    if (file.Size() == 0 && error.empty()) error = "an empty file";
    out = DecodedAudio();
    return false;
  }
  return DecodeWith(outputRate, out, error, [&](mpg123_handle* handle) {
    return mpg123_open_fd(handle, file.Descriptor()) == MPG123_OK;
  });
}

bool DecodeMp3Memory(const uint8_t* data, size_t size, int outputRate, DecodedAudio& out, std::string& error) {
  MemoryFile file{data, size, 0};
  return DecodeWith(outputRate, out, error, [&](mpg123_handle* handle) {
    return mpg123_replace_reader_handle(handle, ReadMemory, SeekMemory, nullptr) == MPG123_OK &&
           mpg123_open_handle(handle, &file) == MPG123_OK;
  });
}

// make_music <output.mp3>: renders the demo's soundtrack and encodes it with lame.
// The render is deterministic and lame runs with fixed options, so the same
// build writes the same bytes every time.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Song.h"

// POSIX leaves this declaration to the program; it is handed on so that lame inherits the
// environment.
extern char** environ;

namespace {

// Shifting out the low byte first makes the result independent of the host's byte order: 44100 in
// four bytes is 44 AC 00 00.
void PutLittleEndian(std::vector<char>& bytes, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// 16-bit PCM with triangular dither from a fixed seed.
bool WriteWav(const std::filesystem::path& path, const music::StereoBuffer& audio) {
  // Each frame takes four bytes, two channels of 16 bits.
  const std::uint32_t dataSize = static_cast<std::uint32_t>(audio.Frames() * 4);
  std::vector<char> bytes;
  bytes.reserve(44 + dataSize);
  bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own eight bytes, so the 44-byte header counts as 36.
  PutLittleEndian(bytes, 36 + dataSize, 4);
  bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLittleEndian(bytes, 16, 4);
  PutLittleEndian(bytes, 1, 2);  // PCM
  PutLittleEndian(bytes, 2, 2);  // channels
  PutLittleEndian(bytes, music::SampleRate, 4);
  PutLittleEndian(bytes, music::SampleRate * 4, 4);
  PutLittleEndian(bytes, 4, 2);   // block align
  PutLittleEndian(bytes, 16, 2);  // bits
  bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
  PutLittleEndian(bytes, dataSize, 4);
  music::Noise dither(0xd17e);
  for (std::size_t i = 0; i < audio.Frames(); ++i) {
    for (float sample : {audio.left[i], audio.right[i]}) {
      // Two uniform draws, halved, give a triangular spread of one step either way. Left and right
      // share one generator, so changing the order of draws changes the file.
      float scaled = sample * 32767.0f + 0.5f * (dither.Next() + dither.Next());
      // Full scale plus dither can round to 32768, which would wrap to -32768 when cut to 16 bits.
      long value = std::clamp(std::lround(scaled), -32768L, 32767L);
      PutLittleEndian(bytes, static_cast<std::uint32_t>(value) & 0xffff, 2);
    }
  }
  std::ofstream file(path, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

// Runs lame; returns its exit status, 127 when it could not be started.
int Encode(const std::filesystem::path& wav, const std::string& mp3) {
  // Constant bit rate and no replay-gain analysis: nothing in the output depends on the run.
  std::vector<std::string> arguments = {"lame", "--quiet", "-q", "2", "-b", "192", "--cbr", "-m", "j",
                                        "--noreplaygain", wav.string(), mp3};
  std::vector<char*> argv;
  // These pointers refer to the strings' own storage, so the vector must stay unchanged until the
  // spawn. No shell is involved, so paths with spaces need no quoting.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid;
  // The error number is the return value, not errno.
  int error = posix_spawnp(&pid, "lame", nullptr, nullptr, argv.data(), environ);
  if (error != 0) {
    std::fprintf(stderr, "make_music: cannot run lame (%s); install the Debian package \"lame\"\n",
                 std::strerror(error));
    return 127;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return 127;
  // An exit status exists only after a normal exit; a child killed by a signal is reported as 128.
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_music <output.mp3>\n");
    return 2;
  }
  const std::string output = argv[1];
  const music::StereoBuffer song = music::RenderSong();

  // Used only for the closing report, and measured before dither and rounding.
  float peak = 0;
  for (std::size_t i = 0; i < song.Frames(); ++i) {
    peak = std::max({peak, std::fabs(song.left[i]), std::fabs(song.right[i])});
  }

  // The process id keeps simultaneous runs from sharing a file.
  const std::filesystem::path wav =
      std::filesystem::temp_directory_path() / ("make_music_" + std::to_string(getpid()) + ".wav");
  if (!WriteWav(wav, song)) {
    std::fprintf(stderr, "make_music: cannot write the temporary file %s\n", wav.c_str());
    // A failed write may leave a partial file behind; removing one that was never created is
    // harmless.
    std::filesystem::remove(wav);
    return 1;
  }
  int status = Encode(wav, output);
  // Removed before the status is examined, so the failure returns below need no cleanup of their
  // own.
  std::filesystem::remove(wav);
  // Encode has already printed the reason when the spawn fails, so no second message follows.
  if (status == 127) return 1;
  if (status != 0) {
    std::fprintf(stderr, "make_music: lame failed with exit status %d while writing %s\n", status, output.c_str());
    return 1;
  }
  std::printf("make_music: wrote %s (%.2f s, peak %.2f dBFS before encoding)\n", output.c_str(),
              static_cast<double>(song.Frames()) / music::SampleRate, 20 * std::log10(peak));
  return 0;
}

// A 1.5 s MP3 made by lame for the tests: a quiet sine with a one-sample
// click at exactly 1.0 s, to find where decoding and playback put a time.
// Tests of it skip when lame is missing.
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/desktop/Mp3Decoder.h"

constexpr int SourceRate = 44100;
constexpr int SourceFrames = SourceRate * 3 / 2;  // 1.5 s
constexpr int MarkerFrame = SourceRate;           // the click at exactly 1.0 s

inline void PutLittleEndian(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// 16-bit stereo PCM: a quiet 440 Hz sine with a one-sample full-scale click.
inline std::string SineWithMarkerWav() {
  std::string pcm;
  for (int i = 0; i < SourceFrames; ++i) {
    int value = static_cast<int>(6000.0 * std::sin(2.0 * M_PI * 440.0 * i / SourceRate));
    if (i == MarkerFrame) value = 32000;
    PutLittleEndian(pcm, static_cast<uint16_t>(static_cast<int16_t>(value)), 2);
    PutLittleEndian(pcm, static_cast<uint16_t>(static_cast<int16_t>(value)), 2);
  }
  std::string wav = "RIFF";
  PutLittleEndian(wav, static_cast<uint32_t>(36 + pcm.size()), 4);
  wav += "WAVEfmt ";
  PutLittleEndian(wav, 16, 4);
  PutLittleEndian(wav, 1, 2);  // PCM
  PutLittleEndian(wav, 2, 2);  // channels
  PutLittleEndian(wav, SourceRate, 4);
  PutLittleEndian(wav, SourceRate * 4, 4);
  PutLittleEndian(wav, 4, 2);
  PutLittleEndian(wav, 16, 2);
  wav += "data";
  PutLittleEndian(wav, static_cast<uint32_t>(pcm.size()), 4);
  return wav + pcm;
}

// The frame with the largest left-channel magnitude in [first, last).
inline size_t LoudestFrame(const DecodedAudio& audio, size_t first, size_t last) {
  size_t best = first;
  for (size_t i = first; i < last && i < audio.FrameCount(); ++i)
    if (std::abs(audio.samples[i * 2]) > std::abs(audio.samples[best * 2])) best = i;
  return best;
}

// Encodes the file once per test suite; derive a suite from it.
class MarkerMp3Test : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = std::filesystem::temp_directory_path() / ("demo_platform_audio_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    mp3 = folder / "marker.mp3";
    if (std::system("command -v lame > /dev/null 2>&1") != 0) return;
    std::ofstream(folder / "marker.wav", std::ios::binary) << SineWithMarkerWav();
    const std::string command =
        "lame --quiet '" + (folder / "marker.wav").string() + "' '" + mp3.string() + "'";
    if (std::system(command.c_str()) != 0) std::filesystem::remove(mp3);
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(folder); }

  void SetUp() override {
    if (!std::filesystem::exists(mp3)) GTEST_SKIP() << "lame is not available to encode the test file";
  }

  static inline std::filesystem::path folder;
  static inline std::filesystem::path mp3;
};

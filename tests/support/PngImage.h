// Reads a PNG file back for tests: rows top first, 3 (RGB) or 4 (RGBA)
// bytes per pixel.
#pragma once

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <vector>

struct PngImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // rows top first
};

inline bool ReadPng(const std::filesystem::path& path, PngImage& out, int channels = 4) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
  out.pixels.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) return false;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  return true;
}

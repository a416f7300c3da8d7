/*
 * Encodes RGBA pixels through libpng into a staged file, which replaces the target only once
 * encoding, flushing and closing have all succeeded. WritePng holds the staged file and the
 * stream, while WriteRows holds the libpng structures and frees them on its way out. A libpng
 * error is logged, then jumps back into WriteRows, which returns false.
 */
#include "platform/desktop/PngWriter.h"

#include <png.h>

#include <csetjmp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/Logger.h"
#include "platform/desktop/StagedFile.h"

namespace {

// libpng requires that this handler does not return, so it jumps to the setjmp in WriteRows.
void OnPngError(png_structp png, png_const_charp message) {
  Log(Error, LOG_LOCATION("WritePng"), "libpng: %s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// The longjmp target lives here, so no C++ object with a destructor is
// skipped when libpng bails out.
bool WriteRows(FILE* file, int width, int height, const uint8_t* rgba, bool flipVertically) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Must precede the calls below: an error in one of them returns here with 1.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const size_t stride = static_cast<size_t>(width) * 4;
  for (int row = 0; row < height; ++row) {
    // Flipped with height 3, rows 0, 1, 2 come from source rows 2, 1, 0.
    const int source = flipVertically ? height - 1 - row : row;
    png_write_row(png, rgba + static_cast<size_t>(source) * stride);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const char* path, int width, int height, const uint8_t* rgba, bool flipVertically) {
  if (width <= 0 || height <= 0 || !rgba) {
    Log(Error, LOG_LOCATION("WritePng"), "Cannot write %s: empty image %dx%d", path, width,
        height);
    return false;
  }
  StagedFile staged;
  std::string error;
  FILE* file = nullptr;
  if (staged.Begin(path, error)) file = staged.OpenForWrite(error);
  if (!file) {
    Log(Error, LOG_LOCATION("WritePng"), "Cannot open file for write: %s (%s)", path, error.c_str());
    return false;
  }
  const bool written = WriteRows(file, width, height, rgba, flipVertically);
  const bool flushed = std::fflush(file) == 0;
  if (!flushed) error = std::strerror(errno);
  // Closes even after a failed flush, but then keeps the flush's reason.
  const bool closed = std::fclose(file) == 0;
  if (flushed && !closed) error = std::strerror(errno);
  // Commit runs last, only if all before it succeeded; error stays empty when just libpng failed.
  if (!written || !flushed || !closed || !staged.Commit(error)) {
    Log(Error, LOG_LOCATION("WritePng"), "Cannot write file: %s%s%s%s", path, error.empty() ? "" : " (",
        error.c_str(), error.empty() ? "" : ")");
    return false;  // the staged file goes with `staged`; the target is untouched
  }
  return true;
}

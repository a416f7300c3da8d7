// The render size the ladder chose on this device, remembered between runs so
// that only the first start (or one with --measure) pays for measuring.
//
// One small text file, "render-size" in $XDG_CACHE_HOME/demoplayer/ (else
// ~/.cache/demoplayer/): a header line, then a line per device, the size and
// the device's key (renderer, screen size, player version) separated by a tab.
// A file that does not read as that whole is ignored (and replaced at the next
// measurement). Writing is staged and renamed, so a reader never meets half a
// file; failing to write only costs the next start a measurement.
#pragma once

#include <string>

#include "driver/SizeLadder.h"

// The cache file's path; empty when neither XDG_CACHE_HOME nor HOME names an
// absolute folder.
std::string RenderSizeCachePath();

// The key a choice is remembered under; control characters in the parts
// become spaces.
std::string RenderSizeDeviceKey(const std::string& renderer, int screenWidth, int screenHeight,
                                 const std::string& version);

// The size remembered for device in the file's text; false when the text is
// damaged or holds no ladder size for device.
bool FindRememberedRenderSize(const std::string& text, const std::string& device, RenderSize& size);
// The text with device's line set to size: other devices' lines are kept
// (the most recent few), a damaged text is started afresh.
std::string RememberRenderSize(const std::string& text, const std::string& device, RenderSize size);

// The file's text; empty when it is missing, not a regular file or too big to be ours.
std::string ReadRenderSizeCache(const std::string& path);
// Creates the folders as needed and replaces the file; false with a reason in error.
bool WriteRenderSizeCache(const std::string& path, const std::string& text, std::string& error);

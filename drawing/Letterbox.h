// Letterboxing: the largest rectangle of a picture's aspect ratio that fits a
// window, centred, with black bars filling the rest. Presentation scales the
// render-size picture into it when the window is another size.
#pragma once

struct LetterboxRect {
  int x = 0;  // pixels from the left / bottom edge of the window
  int y = 0;
  int width = 0;
  int height = 0;

  bool operator==(const LetterboxRect&) const = default;
};

// Empty when either size is not positive.
LetterboxRect ComputeLetterbox(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);

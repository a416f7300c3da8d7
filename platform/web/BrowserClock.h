// The demo's clock in a browser: performance.now(), from the page's start.
#pragma once

#include "platform/Clock.h"

class BrowserClock final : public Clock {
 public:
  uint32_t Milliseconds() override;
  uint64_t Microseconds() override;
};

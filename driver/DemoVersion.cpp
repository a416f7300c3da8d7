/*
 * Returns the version string that the DEMO_VERSION macro supplies at compile time.
 */
#include "driver/DemoVersion.h"

const char* DemoVersion() { return DEMO_VERSION; }

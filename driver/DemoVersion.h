// The player's version, as --version prints it; set by the build.
#pragma once

const char* DemoVersion();

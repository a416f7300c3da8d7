// The player's modes, one function each; each returns the process exit code.
#pragma once

#include "driver/Options.h"

int RunPlayer(const Options& options);   // the demo on screen, with music
int RunFrame(const Options& options);    // --frame: one PNG
int RunCapture(const Options& options);  // --capture: PNG frames or a video with music
int RunCheck(const Options& options);    // --check: load everything, report, strict exit code
int RunGraph(const Options& options);    // --graph: a document's node graph as DOT
int ListAudioDevices();                  // --list-audio-devices

// How the process asks the C library for memory. The player may run for
// hours with --loop; its resident size should stay where the first round
// left it.
#pragma once

// From now on, large blocks are mapped on their own whatever was freed before.
// By default glibc raises its mapping threshold each time a large mapped
// block is freed (start-up frees several: decoding the music, compiling
// shaders), after which the GL driver's occasional large per-draw buffers
// come from the heap and push its top a step higher now and then. Call once
// start-up is done, before the frame loop: start-up itself keeps the faster
// default. Does nothing on other C libraries.
void KeepLargeBlocksMapped();

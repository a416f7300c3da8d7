/*
 * Defines the single device pointer, null until graphics start-up publishes an implementation.
 */
#include "drawing/DrawingAPI.h"

DrawingAPI* gDrawing = nullptr;

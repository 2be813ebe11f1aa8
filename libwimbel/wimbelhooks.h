// Hooks into libwimbel for its tests: a replaceable animation clock and the
// renderer, so that a test can set the time and read back what was drawn.
#pragma once

#include <SDL.h>
#include <cstdint>

// The clock that animations run on, in milliseconds; null restores SDL's.
void wimbelSetClock(uint64_t (*clock)());

// The renderer opened by w_init, or null.
SDL_Renderer* wimbelRenderer();

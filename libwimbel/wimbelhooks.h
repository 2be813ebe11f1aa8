// Hooks into libwimbel for its tests: a replaceable animation clock and the
// renderer, so that a test can set the time, stand in for the event wait
// and read back what is presented.
#pragma once

#include <SDL.h>
#include <cstdint>

// The clock that animations and w_loop's waits run on, in milliseconds;
// null restores SDL's.
void wimbelSetClock(uint64_t (*clock)());

// The wait for the next event in w_loop, as SDL_WaitEventTimeout waits:
// up to ms milliseconds, 1 with the event or 0; null restores SDL's.
void wimbelSetEventWait(int (*wait)(SDL_Event* event, uint32_t ms));

// Called by w_render_end right before each present, when the drawn frame
// can still be read back; null for none.
void wimbelSetPresentHook(void (*hook)());

// The renderer and the window opened by w_init, or null.
SDL_Renderer* wimbelRenderer();
SDL_Window* wimbelWindow();

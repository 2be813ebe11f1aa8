// Whether the OpenGL driver behind a window's renderer draws on the
// processor rather than on graphics hardware, as the driver reports it.
#pragma once

#include <SDL.h>

// True when the current OpenGL context is one of GLX on the window's X
// display and its driver says it is not hardware accelerated; false when
// it is, or when the driver does not say (no GLX, or no renderer query).
bool openGlDrawsOnCpu(SDL_Window* window);

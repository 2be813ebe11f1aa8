// The X11 and GLX headers stay in this file: their macros (None, Bool,
// Status) would clash with names elsewhere.
#include "cpurenderer.h"

#include <SDL_syswm.h>

#include <cstring>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <GL/glx.h>
#include <GL/glxext.h>
#endif

namespace {

// Whether the space-separated list holds word.
bool listHolds(const char* list, const char* word)
{
    const size_t length = std::strlen(word);
    for (const char* at = list; (at = std::strstr(at, word)) != nullptr; at += length) {
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}

}  // namespace

bool openGlDrawsOnCpu(SDL_Window* window)
{
#if defined(SDL_VIDEO_DRIVER_X11) && defined(GLX_MESA_query_renderer)
    SDL_SysWMinfo system;
    SDL_VERSION(&system.version);
    if (!SDL_GL_GetCurrentContext() || !SDL_GetWindowWMInfo(window, &system) ||
        system.subsystem != SDL_SYSWM_X11)
        return false;
    // Both are looked up through SDL, so the library links no OpenGL
    // library of its own.
    using ExtensionsFunction = decltype(&glXQueryExtensionsString);
    const auto extensions =
        reinterpret_cast<ExtensionsFunction>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
    const auto query = reinterpret_cast<PFNGLXQUERYCURRENTRENDERERINTEGERMESAPROC>(
        SDL_GL_GetProcAddress("glXQueryCurrentRendererIntegerMESA"));
    if (!extensions || !query)
        return false;
    Display* display = system.info.x11.display;
    const char* list = extensions(display, DefaultScreen(display));
    if (!list || !listHolds(list, "GLX_MESA_query_renderer"))
        return false;
    unsigned int accelerated = 1;
    return query(GLX_RENDERER_ACCELERATED_MESA, &accelerated) && accelerated == 0;
#else
    static_cast<void>(window);
    return false;
#endif
}

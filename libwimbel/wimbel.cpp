// libwimbel on SDL2: one window with one renderer, sprites whose frames are
// cells of a sheet image, and a per-frame step that handles the window's
// events and paces the loop.
#include "wimbel.h"

#include "inputfile.h"
#include "spritesheet.h"
#include "wimbelhooks.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

struct w_sprite {
    SpriteDirection direction;  // the selected direction's frames
    SDL_Texture* texture = nullptr;
    int columns = 1;            // cells in one row of the sheet
    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
    int32_t scale = 1;
    int32_t x = 0;
    int32_t y = 0;
    bool animating = false;
    uint64_t startMs = 0;
};

namespace {

constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 480;
constexpr int kMaxFramesPerSecond = 60;
constexpr uint8_t kBackground[3] = {40, 44, 52};

struct Library {
    bool started = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    bool blend = false;
    std::vector<std::unique_ptr<w_sprite>> sprites;
    uint64_t nextFrame = 0;  // performance counter value at which the next pass may start
    struct sigaction previousInterrupt {};
    struct sigaction previousTerminate {};
};

Library library;
uint64_t (*animationClock)() = nullptr;
volatile sig_atomic_t stopRequested = 0;

void diagnose(const char* format, ...) __attribute__((format(printf, 1, 2)));

void diagnose(const char* format, ...)
{
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "libwimbel: %s\n", text);
}

uint64_t nowMs()
{
    return animationClock ? animationClock() : SDL_GetTicks64();
}

// SIGINT and SIGTERM only raise a flag; the next w_loop ends the process
// through w_quit, so the window and SDL are shut down properly. Should the
// process be held up outside w_loop, a second signal ends it at once with
// the signal's default action.
extern "C" void onStopSignal(int signal)
{
    if (stopRequested) {
        struct sigaction defaultAction {};
        defaultAction.sa_handler = SIG_DFL;
        sigemptyset(&defaultAction.sa_mask);
        sigaction(signal, &defaultAction, nullptr);
        raise(signal);  // delivered as soon as the handler returns
        return;
    }
    stopRequested = 1;
}

// SDL falls back to its offscreen or dummy driver when there is no display;
// a viewer running there shows nothing, so those drivers are used only when
// SDL_VIDEODRIVER asks for them by name.
bool driverWasRequested(const char* driver)
{
    const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (!requested)
        return false;
    const size_t length = std::strlen(driver);
    for (const char* item = requested; *item;) {
        const char* end = std::strchr(item, ',');
        const size_t itemLength = end ? static_cast<size_t>(end - item) : std::strlen(item);
        if (itemLength == length && SDL_strncasecmp(item, driver, length) == 0)
            return true;
        if (!end)
            break;
        item = end + 1;
    }
    return false;
}

bool hasDisplay()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver)
        return false;
    const bool headless = std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
    return !headless || driverWasRequested(driver);
}

void installStopHandlers()
{
    stopRequested = 0;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &library.previousInterrupt);
    sigaction(SIGTERM, &action, &library.previousTerminate);
}

void restoreStopHandlers()
{
    sigaction(SIGINT, &library.previousInterrupt, nullptr);
    sigaction(SIGTERM, &library.previousTerminate, nullptr);
}

// Opens path for reading only when it is a regular file, so that a FIFO or
// a device named by a sprite can neither stall the load nor be read; null
// with problem otherwise.
FILE* openRegular(const char* path, std::string& problem)
{
    struct stat info {};
    FILE* file = openRegularFile(path, info);
    if (!file) {
        const int error = errno;
        if (stat(path, &info) == 0 && !S_ISREG(info.st_mode))
            problem = "not a regular file";
        else
            problem = std::string("cannot open: ") + std::strerror(error);
    }
    return file;
}

// Reads the whole sprite file, one byte more than a sprite file holds so
// that a longer file is told apart.
bool readSpriteBytes(const char* path, std::vector<uint8_t>& bytes)
{
    std::string problem;
    FILE* file = openRegular(path, problem);
    if (!file) {
        diagnose("%s: %s", path, problem.c_str());
        return false;
    }
    bytes.resize(kSpriteFileSize + 1);
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        diagnose("%s: cannot read", path);
        return false;
    }
    bytes.resize(got);
    return true;
}

// Holds the loop to the display's rate where presenting waits for it, and
// to at most kMaxFramesPerSecond passes a second everywhere.
void paceLoop()
{
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    const uint64_t period = frequency / kMaxFramesPerSecond;
    const uint64_t now = SDL_GetPerformanceCounter();
    if (library.nextFrame == 0 || now > library.nextFrame + period)
        library.nextFrame = now;  // the first pass, or far behind: start the schedule again
    if (now < library.nextFrame)
        SDL_Delay(static_cast<Uint32>((library.nextFrame - now) * 1000 / frequency));
    library.nextFrame += period;
}

w_sprite* loadSprite(const char* path, int32_t direction, int32_t scale)
{
    std::vector<uint8_t> bytes;
    if (!readSpriteBytes(path, bytes))
        return nullptr;
    SpriteFile file;
    std::string problem;
    if (!checkSpriteFile(bytes.data(), bytes.size(), direction, file, problem)) {
        diagnose("%s: %s", path, problem.c_str());
        return nullptr;
    }
    if (scale < 1 || int64_t{file.param1} * scale > INT_MAX || int64_t{file.param2} * scale > INT_MAX) {
        diagnose("%s: scale %d does not fit", path, scale);
        return nullptr;
    }
    const std::string sheet = sheetPath(path, file.name);
    FILE* sheetFile = openRegular(sheet.c_str(), problem);
    if (!sheetFile) {
        diagnose("%s: cannot load the sheet %s: %s", path, sheet.c_str(), problem.c_str());
        return nullptr;
    }
    SDL_RWops* sheetStream = SDL_RWFromFP(sheetFile, SDL_TRUE);
    if (!sheetStream) {
        std::fclose(sheetFile);
        diagnose("%s: cannot load the sheet %s: %s", path, sheet.c_str(), SDL_GetError());
        return nullptr;
    }
    SDL_Surface* surface = IMG_Load_RW(sheetStream, 1);
    if (!surface) {
        diagnose("%s: cannot load the sheet %s: %s", path, sheet.c_str(), IMG_GetError());
        return nullptr;
    }
    const int columns = surface->w / file.param1;
    if (!checkFramesFitSheet(file, direction, surface->w, surface->h, problem)) {
        SDL_FreeSurface(surface);
        diagnose("%s: %s: %s", path, sheet.c_str(), problem.c_str());
        return nullptr;
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(library.renderer, surface);
    SDL_FreeSurface(surface);
    if (!texture) {
        diagnose("%s: cannot make a texture of %s: %s", path, sheet.c_str(), SDL_GetError());
        return nullptr;
    }
    auto sprite = std::make_unique<w_sprite>();
    sprite->direction = file.directions[direction];
    sprite->texture = texture;
    sprite->columns = columns;
    sprite->cellWidth = file.param1;
    sprite->cellHeight = file.param2;
    sprite->scale = scale;
    library.sprites.push_back(std::move(sprite));
    return library.sprites.back().get();
}

}  // namespace

void wimbelSetClock(uint64_t (*clock)())
{
    animationClock = clock;
}

SDL_Renderer* wimbelRenderer()
{
    return library.renderer;
}

void* w_init(const char* title, const char* name, int32_t)
{
    if (library.started) {
        diagnose("already started");
        return nullptr;
    }
    // The library installs its own SIGINT and SIGTERM handlers.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (name)
        SDL_SetHint(SDL_HINT_APP_NAME, name);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        diagnose("no display: %s", SDL_GetError());
        return nullptr;
    }
    if (!hasDisplay()) {
        diagnose("no display (set SDL_VIDEODRIVER=offscreen or dummy to run without one)");
        SDL_Quit();
        return nullptr;
    }
    library.window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                      kWindowWidth, kWindowHeight, 0);
    if (!library.window) {
        diagnose("cannot open a window: %s", SDL_GetError());
        SDL_Quit();
        return nullptr;
    }
    library.renderer = SDL_CreateRenderer(library.window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!library.renderer)
        library.renderer = SDL_CreateRenderer(library.window, -1, 0);
    if (!library.renderer) {
        diagnose("no renderer: %s", SDL_GetError());
        SDL_DestroyWindow(library.window);
        library.window = nullptr;
        SDL_Quit();
        return nullptr;
    }
    installStopHandlers();
    library.started = true;
    return library.window;
}

w_sprite* w_sprite_load(const char* path, int32_t direction, int32_t scale)
{
    if (!library.started) {
        diagnose("%s: the library is not started", path ? path : "");
        return nullptr;
    }
    if (!path) {
        diagnose("no sprite path");
        return nullptr;
    }
    try {
        return loadSprite(path, direction, scale);
    } catch (const std::bad_alloc&) {
        diagnose("%s: out of memory", path);
        return nullptr;
    }
}

void w_sprite_move(w_sprite* sprite, int32_t x, int32_t y)
{
    if (!sprite)
        return;
    sprite->x = x;
    sprite->y = y;
}

void w_sprite_animate_start(w_sprite* sprite)
{
    if (!sprite)
        return;
    sprite->animating = true;
    sprite->startMs = nowMs();
}

void w_sprite_draw(w_sprite* sprite)
{
    if (!sprite || !library.renderer)
        return;
    const int frame = sprite->animating ? frameAt(sprite->direction, nowMs() - sprite->startMs) : 0;
    const CellRect cell =
        cellRect(sprite->direction.frames[frame].value2, sprite->columns, sprite->cellWidth, sprite->cellHeight);
    const SDL_Rect source{cell.x, cell.y, cell.width, cell.height};
    const SDL_Rect target{sprite->x, sprite->y, sprite->cellWidth * sprite->scale,
                          sprite->cellHeight * sprite->scale};
    SDL_SetTextureBlendMode(sprite->texture, library.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_RenderCopy(library.renderer, sprite->texture, &source, &target);
}

void w_render_blend_enable(void)
{
    library.blend = true;
}

void w_render_begin(void)
{
    if (!library.renderer)
        return;
    SDL_SetRenderDrawColor(library.renderer, kBackground[0], kBackground[1], kBackground[2], 255);
    SDL_RenderClear(library.renderer);
}

void w_render_end(void)
{
    if (library.renderer)
        SDL_RenderPresent(library.renderer);
}

void w_loop(void)
{
    if (!library.started)
        return;
    bool stop = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT)
            stop = true;
        else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)
            stop = true;
        else if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE)
            stop = true;
    }
    if (stop || stopRequested) {
        w_quit();
        std::exit(0);
    }
    paceLoop();
}

void w_quit(void)
{
    if (!library.started)
        return;
    for (auto& sprite : library.sprites)
        SDL_DestroyTexture(sprite->texture);
    library.sprites.clear();
    SDL_DestroyRenderer(library.renderer);
    SDL_DestroyWindow(library.window);
    IMG_Quit();
    SDL_Quit();
    restoreStopHandlers();
    library.started = false;
    library.window = nullptr;
    library.renderer = nullptr;
    library.blend = false;
    library.nextFrame = 0;
}

// libwimbel on SDL2: one window with one renderer, sprites whose frames are
// cells of a sheet image, and a per-frame step that handles the window's
// events and paces the loop.
#include "wimbel.h"

#include "cpurenderer.h"
#include "diagnostics.h"
#include "inputfile.h"
#include "spritesheet.h"
#include "wimbelhooks.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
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
    SpriteDirection direction;                     // the selected direction's frames
    uint32_t frameCounts[kSpriteDirections] = {};  // of every direction of the file
    std::string path;                              // as loaded, for diagnostics
    uint64_t serial = 0;                           // tells sprites apart that reuse a freed one's memory
    SDL_Texture* texture = nullptr;
    // SDL's software renderer scales a blended copy pixel by pixel, but an
    // unblended one fast; so there a cell drawn scaled and blended is scaled
    // once into this texture, and each picture copies it at its size.
    SDL_Texture* scaled = nullptr;
    SDL_Rect scaledCell{};  // the sheet cell it holds
    int scaledWidth = 0;    // its size; 0 while it holds no cell
    int scaledHeight = 0;
    int columns = 1;  // cells in one row of the sheet
    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
    int32_t scale = 1;
    int32_t x = 0;
    int32_t y = 0;
    bool animating = false;
    bool paused = false;
    uint64_t startMs = 0;
    uint64_t pausedMs = 0;  // when a paused animation was held
};

namespace {

constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 480;
constexpr uint8_t kBackground[3] = {40, 44, 52};
// w_loop returns at most 60 times a second: 1000 / 60 ms, rounded up.
constexpr uint64_t kMinPassMs = 17;
// SDL's event wait is not woken by a signal, so it waits in slices of at
// most this long and a stop signal is seen within one slice.
constexpr uint32_t kStopCheckMs = 100;
// Keys held down repeat; more than this many between two passes are dropped.
constexpr size_t kMaxKeys = 64;

// One sprite cell as drawn in a pass: a pass whose cells are those of the
// picture on screen need not be presented again. The cells are put on the
// screen by w_render_end, and only when it presents them.
struct DrawnCell {
    uint64_t serial;  // of the sprite
    SDL_Rect source;
    SDL_Rect target;
    bool blend;
    uint64_t changeMs;  // clock time at which the sprite shows another cell, or kNeverChanges
    // The sprite to draw from. Read only by the w_render_end of its pass;
    // w_sprite_free takes a freed sprite's cells out of the pass.
    w_sprite* sprite;
};

bool sameCell(const DrawnCell& a, const DrawnCell& b)
{
    return a.serial == b.serial && SDL_RectEquals(&a.source, &b.source) &&
           SDL_RectEquals(&a.target, &b.target) && a.blend == b.blend;
}

bool samePicture(const std::vector<DrawnCell>& a, const std::vector<DrawnCell>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameCell);
}

struct Library {
    bool started = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    bool software = false;  // SDL's software renderer draws the window
    bool headless = false;  // the dummy or offscreen driver: no events come from outside
    bool blend = false;
    std::vector<std::unique_ptr<w_sprite>> sprites;
    uint64_t nextSerial = 1;
    std::vector<DrawnCell> drawing;  // the pass being drawn
    std::vector<DrawnCell> shown;    // the picture last presented
    bool contentLost = true;         // the window needs the picture presented again
    bool passed = false;             // w_loop has returned once
    uint64_t lastPassMs = 0;         // when w_loop last returned
    std::vector<int32_t> keys;       // pressed during the last w_loop
    size_t keysTaken = 0;
    struct sigaction previousInterrupt {};
    struct sigaction previousTerminate {};
};

Library library;
uint64_t (*animationClock)() = nullptr;
int (*eventWait)(SDL_Event*, uint32_t) = nullptr;
void (*presentHook)() = nullptr;
volatile sig_atomic_t stopRequested = 0;

void diagnose(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Every diagnostic of the library is one line behind its name.
void diagnose(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    reportAboutList("libwimbel", format, arguments);
    va_end(arguments);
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
FileHandle openRegular(const char* path, std::string& problem)
{
    struct stat info {};
    FileHandle file;
    switch (openRegularFile(path, file, info)) {
    case OpenResult::opened:
        break;
    case OpenResult::notRegular:
        problem = "not a regular file";
        break;
    case OpenResult::failed:
        problem = std::string("cannot open: ") + std::strerror(errno);
        break;
    }
    return file;
}

// Reads the whole sprite file, one byte more than a sprite file holds so
// that a longer file is told apart.
bool readSpriteBytes(const char* path, std::vector<uint8_t>& bytes)
{
    std::string problem;
    FileHandle file = openRegular(path, problem);
    if (!file) {
        diagnose("%s: %s", path, problem.c_str());
        return false;
    }
    bytes.resize(kSpriteFileSize + 1);
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    const bool failed = std::ferror(file.get()) != 0;
    file.reset();
    if (failed) {
        diagnose("%s: cannot read", path);
        return false;
    }
    bytes.resize(got);
    return true;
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
    FileHandle sheetFile = openRegular(sheet.c_str(), problem);
    if (!sheetFile) {
        diagnose("%s: cannot load the sheet %s: %s", path, sheet.c_str(), problem.c_str());
        return nullptr;
    }
    SDL_RWops* sheetStream = SDL_RWFromFP(sheetFile.get(), SDL_TRUE);
    if (!sheetStream) {
        diagnose("%s: cannot load the sheet %s: %s", path, sheet.c_str(), SDL_GetError());
        return nullptr;
    }
    static_cast<void>(sheetFile.release());  // the stream closes the file from here on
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
    for (int d = 0; d < kSpriteDirections; ++d)
        sprite->frameCounts[d] = file.directions[d].frameCount;
    sprite->path = path;
    sprite->serial = library.nextSerial++;
    sprite->texture = texture;
    sprite->columns = columns;
    sprite->cellWidth = file.param1;
    sprite->cellHeight = file.param2;
    sprite->scale = scale;
    library.sprites.push_back(std::move(sprite));
    return library.sprites.back().get();
}

// Milliseconds since the sprite's animation started, held while paused.
uint64_t elapsedMs(const w_sprite& sprite)
{
    return (sprite.paused ? sprite.pausedMs : nowMs()) - sprite.startMs;
}

// The clock time at which a sprite on screen shows another cell, or
// kNeverChanges. Each cell's time was taken when it was drawn, so a change
// that falls between the drawing and this call still counts.
uint64_t nextCellChangeMs()
{
    uint64_t next = kNeverChanges;
    for (const DrawnCell& cell : library.shown)
        next = std::min(next, cell.changeMs);
    return next;
}

int32_t reportedKey(SDL_Keycode key)
{
    switch (key) {
    case SDLK_LEFT:
        return W_KEY_LEFT;
    case SDLK_RIGHT:
        return W_KEY_RIGHT;
    case SDLK_SPACE:
        return W_KEY_SPACE;
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS:
        return W_KEY_PLUS;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
        return W_KEY_MINUS;
    case SDLK_KP_0:
        return '0';
    default:
        break;
    }
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<int32_t>('0' + (key - SDLK_0));
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return static_cast<int32_t>('1' + (key - SDLK_KP_1));
    return W_KEY_NONE;
}

void destroyTextures(w_sprite& sprite)
{
    SDL_DestroyTexture(sprite.scaled);
    SDL_DestroyTexture(sprite.texture);
}

// Makes the sprite's scaled cell hold the sheet's cell source at the size
// of target, scaled without blending; false when it cannot, and the cell
// is then drawn from the sheet.
bool holdScaledCell(w_sprite& sprite, const SDL_Rect& source, const SDL_Rect& target)
{
    const bool sameSize = sprite.scaledWidth == target.w && sprite.scaledHeight == target.h;
    if (sameSize && SDL_RectEquals(&sprite.scaledCell, &source))
        return true;
    sprite.scaledWidth = 0;  // until it holds the new cell
    if (!sameSize) {
        // In the sheet's own format, which SDL stretches without conversion.
        SDL_DestroyTexture(sprite.scaled);
        Uint32 format = SDL_PIXELFORMAT_UNKNOWN;
        sprite.scaled =
            SDL_QueryTexture(sprite.texture, &format, nullptr, nullptr, nullptr) == 0
                ? SDL_CreateTexture(library.renderer, format, SDL_TEXTUREACCESS_TARGET, target.w, target.h)
                : nullptr;
        if (!sprite.scaled)
            return false;
        SDL_SetTextureBlendMode(sprite.scaled, SDL_BLENDMODE_BLEND);
    }
    if (SDL_SetRenderTarget(library.renderer, sprite.scaled) != 0)
        return false;
    SDL_SetTextureBlendMode(sprite.texture, SDL_BLENDMODE_NONE);
    const bool copied = SDL_RenderCopy(library.renderer, sprite.texture, &source, nullptr) == 0;
    if (SDL_SetRenderTarget(library.renderer, nullptr) != 0 || !copied)
        return false;
    sprite.scaledCell = source;
    sprite.scaledWidth = target.w;
    sprite.scaledHeight = target.h;
    return true;
}

// Puts the pass's cells on the background, in the order they were drawn.
// On the software renderer a scaled blended cell that lies wholly in the
// window is copied from the sprite's scaled cell (one that does not, SDL
// scales through a picture of its own).
void drawPicture()
{
    int width = 0;
    int height = 0;
    if (SDL_GetRendererOutputSize(library.renderer, &width, &height) != 0)
        width = height = 0;
    const SDL_Rect window{0, 0, width, height};
    SDL_SetRenderDrawColor(library.renderer, kBackground[0], kBackground[1], kBackground[2], 255);
    SDL_RenderClear(library.renderer);
    for (const DrawnCell& cell : library.drawing) {
        w_sprite& sprite = *cell.sprite;
        const bool scaled = cell.target.w != cell.source.w || cell.target.h != cell.source.h;
        SDL_Rect inside{};
        if (library.software && cell.blend && scaled && SDL_IntersectRect(&cell.target, &window, &inside) &&
            SDL_RectEquals(&inside, &cell.target) && holdScaledCell(sprite, cell.source, cell.target)) {
            SDL_RenderCopy(library.renderer, sprite.scaled, nullptr, &cell.target);
            continue;
        }
        SDL_SetTextureBlendMode(sprite.texture, cell.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        SDL_RenderCopy(library.renderer, sprite.texture, &cell.source, &cell.target);
    }
}

// Takes one event; true when it ends the run.
bool takeEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        return true;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            return true;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
            library.contentLost = true;
            break;
        default:
            break;
        }
        return false;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        library.contentLost = true;
        for (auto& sprite : library.sprites)
            sprite->scaledWidth = 0;  // what the scaled cells held is gone
        return false;
    case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_ESCAPE)
            return true;
        if (const int32_t key = reportedKey(event.key.keysym.sym);
            key != W_KEY_NONE && library.keys.size() < kMaxKeys)
            library.keys.push_back(key);
        return false;
    default:
        return false;
    }
}

// Waits up to ms for an event. SDL's wait checks its queue every
// millisecond on the dummy and offscreen drivers; nothing outside the
// program can queue an event there, so the library sleeps instead.
bool waitForEvent(SDL_Event& event, uint32_t ms)
{
    if (eventWait)
        return eventWait(&event, ms) == 1;
    if (library.headless) {
        if (SDL_PollEvent(&event))
            return true;
        SDL_Delay(ms);
        return SDL_PollEvent(&event) == 1;
    }
    return SDL_WaitEventTimeout(&event, static_cast<int>(ms)) == 1;
}

SDL_Renderer* createAcceleratedRenderer(SDL_Window* window)
{
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    return renderer ? renderer : SDL_CreateRenderer(window, -1, 0);
}

// SDL's first choice of renderer, unless it is an OpenGL one whose driver
// draws on the processor: SDL's software renderer then draws the same
// picture for a fraction of the work (it touches only the pixels it draws
// and wakes no threads), though its blends of partly transparent pixels may
// round one level apart from OpenGL's. SDL_RENDER_DRIVER, when set, decides.
SDL_Renderer* createRenderer(SDL_Window* window)
{
    SDL_Renderer* renderer = createAcceleratedRenderer(window);
    if (!renderer || SDL_GetHint(SDL_HINT_RENDER_DRIVER) || !openGlDrawsOnCpu(window))
        return renderer;
    SDL_DestroyRenderer(renderer);
    // The window's surface goes to the display directly rather than through
    // that same OpenGL driver (SDL_FRAMEBUFFER_ACCELERATION still decides).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    return renderer ? renderer : createAcceleratedRenderer(window);
}

void endRun()
{
    w_quit();
    std::exit(0);
}

}  // namespace

void wimbelSetClock(uint64_t (*clock)())
{
    animationClock = clock;
}

void wimbelSetEventWait(int (*wait)(SDL_Event* event, uint32_t ms))
{
    eventWait = wait;
}

void wimbelSetPresentHook(void (*hook)())
{
    presentHook = hook;
}

SDL_Renderer* wimbelRenderer()
{
    return library.renderer;
}

SDL_Window* wimbelWindow()
{
    return library.window;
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
    const char* driver = SDL_GetCurrentVideoDriver();
    library.headless = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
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
    library.renderer = createRenderer(library.window);
    if (!library.renderer) {
        diagnose("no renderer: %s", SDL_GetError());
        SDL_DestroyWindow(library.window);
        library.window = nullptr;
        SDL_Quit();
        return nullptr;
    }
    SDL_RendererInfo info{};
    library.software =
        SDL_GetRendererInfo(library.renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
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
    sprite->paused = false;
    sprite->startMs = nowMs();
}

void w_sprite_animate_pause(w_sprite* sprite)
{
    if (!sprite || !sprite->animating || sprite->paused)
        return;
    sprite->paused = true;
    sprite->pausedMs = nowMs();
}

void w_sprite_animate_resume(w_sprite* sprite)
{
    if (!sprite || !sprite->paused)
        return;
    sprite->startMs += nowMs() - sprite->pausedMs;
    sprite->paused = false;
}

void w_sprite_draw(w_sprite* sprite)
{
    if (!sprite || !library.renderer)
        return;
    const int frame = sprite->animating ? frameAt(sprite->direction, elapsedMs(*sprite)) : 0;
    const CellRect cell = cellRect(sprite->direction.frames[frame].value2, sprite->columns, sprite->cellWidth,
                                   sprite->cellHeight);
    const SDL_Rect source{cell.x, cell.y, cell.width, cell.height};
    const SDL_Rect target{sprite->x, sprite->y, sprite->cellWidth * sprite->scale,
                          sprite->cellHeight * sprite->scale};
    uint64_t changeMs = kNeverChanges;
    if (sprite->animating && !sprite->paused) {
        const uint64_t wait = msUntilCellChange(sprite->direction, elapsedMs(*sprite));
        if (wait != kNeverChanges)
            changeMs = nowMs() + wait;
    }
    library.drawing.push_back(DrawnCell{sprite->serial, source, target, library.blend, changeMs, sprite});
}

void w_sprite_scale(w_sprite* sprite, int32_t scale)
{
    if (!sprite)
        return;
    if (scale < 1 || int64_t{sprite->cellWidth} * scale > INT_MAX ||
        int64_t{sprite->cellHeight} * scale > INT_MAX) {
        diagnose("%s: scale %d does not fit", sprite->path.c_str(), scale);
        return;
    }
    sprite->scale = scale;
}

void w_sprite_cell_size(const w_sprite* sprite, int32_t* width, int32_t* height)
{
    if (width)
        *width = sprite ? sprite->cellWidth : 0;
    if (height)
        *height = sprite ? sprite->cellHeight : 0;
}

int32_t w_sprite_frames(const w_sprite* sprite, int32_t direction)
{
    if (!sprite || direction < 0 || direction >= kSpriteDirections)
        return 0;
    const uint32_t count = sprite->frameCounts[direction];
    return count <= static_cast<uint32_t>(kSpriteFrames) ? static_cast<int32_t>(count) : 0;
}

void w_sprite_free(w_sprite* sprite)
{
    if (!sprite)
        return;
    for (auto it = library.sprites.begin(); it != library.sprites.end(); ++it) {
        if (it->get() == sprite) {
            const uint64_t serial = sprite->serial;
            library.drawing.erase(
                std::remove_if(library.drawing.begin(), library.drawing.end(),
                               [serial](const DrawnCell& cell) { return cell.serial == serial; }),
                library.drawing.end());
            destroyTextures(*sprite);
            library.sprites.erase(it);
            return;
        }
    }
    diagnose("w_sprite_free: not a loaded sprite");
}

void w_window_title(const char* title)
{
    if (library.window)
        SDL_SetWindowTitle(library.window, title ? title : "");
}

void w_window_resizable(int32_t resizable)
{
    if (library.window)
        SDL_SetWindowResizable(library.window, resizable ? SDL_TRUE : SDL_FALSE);
}

void w_window_size(int32_t* width, int32_t* height)
{
    int w = 0;
    int h = 0;
    if (library.renderer && SDL_GetRendererOutputSize(library.renderer, &w, &h) != 0) {
        diagnose("cannot read the window size: %s", SDL_GetError());
        w = h = 0;
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
}

void w_render_blend_enable(void)
{
    library.blend = true;
}

void w_render_begin(void)
{
    if (!library.renderer)
        return;
    library.drawing.clear();
}

void w_render_end(void)
{
    if (!library.renderer)
        return;
    if (!library.contentLost && samePicture(library.drawing, library.shown)) {
        library.shown.swap(library.drawing);  // the same picture, with the times of its next changes
        return;
    }
    drawPicture();
    if (presentHook)
        presentHook();
    SDL_RenderPresent(library.renderer);
    library.shown.swap(library.drawing);
    library.contentLost = false;
}

void w_loop(void)
{
    if (!library.started)
        return;
    library.keys.clear();
    library.keysTaken = 0;
    const uint64_t earliest = library.passed ? library.lastPassMs + kMinPassMs : 0;
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (takeEvent(event))
                endRun();
        if (stopRequested)
            endRun();
        const uint64_t now = nowMs();
        uint64_t due = !library.keys.empty() || library.contentLost ? now : nextCellChangeMs();
        if (due < earliest)
            due = earliest;
        if (due <= now) {
            library.passed = true;
            library.lastPassMs = now;
            return;
        }
        const uint64_t wait = due - now < kStopCheckMs ? due - now : kStopCheckMs;
        if (waitForEvent(event, static_cast<uint32_t>(wait)) && takeEvent(event))
            endRun();
    }
}

int32_t w_key_next(void)
{
    return library.keysTaken < library.keys.size() ? library.keys[library.keysTaken++] : W_KEY_NONE;
}

void w_quit(void)
{
    if (!library.started)
        return;
    for (auto& sprite : library.sprites)
        destroyTextures(*sprite);
    library.sprites.clear();
    SDL_DestroyRenderer(library.renderer);
    SDL_DestroyWindow(library.window);
    IMG_Quit();
    SDL_Quit();
    restoreStopHandlers();
    library.started = false;
    library.window = nullptr;
    library.renderer = nullptr;
    library.software = false;
    library.blend = false;
    library.drawing.clear();
    library.shown.clear();
    library.contentLost = true;
    library.passed = false;
    library.keys.clear();
    library.keysTaken = 0;
}

// A recording stand-in of libwimbel for the viewer's call-order tests. It
// appends one line per call, with its arguments, to the file named by
// WIMBEL_RECORD. WIMBEL_RECORD_INIT=null and WIMBEL_RECORD_LOAD=null make
// w_init and w_sprite_load fail; w_loop ends the process with status 0 on
// pass WIMBEL_RECORD_PASSES (default 3), since the viewer's loop has no end.
// The sprite it hands out has 24 x 32 cells and two frames in direction 1
// only; the window is 640 x 480, and no key is ever pressed.
#include "wimbel.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

struct w_sprite {
    int unused;
};

namespace {

w_sprite theSprite;
int passes = 0;

void record(const char* format, ...) __attribute__((format(printf, 1, 2)));

void record(const char* format, ...)
{
    const char* path = std::getenv("WIMBEL_RECORD");
    FILE* log = std::fopen(path ? path : "/dev/null", "a");
    if (!log)
        return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(log, format, arguments);
    va_end(arguments);
    std::fputc('\n', log);
    std::fclose(log);
}

bool asked(const char* name, const char* value)
{
    const char* setting = std::getenv(name);
    return setting && std::strcmp(setting, value) == 0;
}

const char* handleName(const w_sprite* sprite)
{
    return sprite == &theSprite ? "sprite" : "other";
}

}  // namespace

void* w_init(const char* title, const char* name, int32_t flags)
{
    record("w_init(\"%s\", \"%s\", %d)", title, name, flags);
    return asked("WIMBEL_RECORD_INIT", "null") ? nullptr : &theSprite;
}

w_sprite* w_sprite_load(const char* path, int32_t direction, int32_t scale)
{
    record("w_sprite_load(\"%s\", %d, %d)", path, direction, scale);
    return asked("WIMBEL_RECORD_LOAD", "null") ? nullptr : &theSprite;
}

void w_sprite_move(w_sprite* sprite, int32_t x, int32_t y)
{
    record("w_sprite_move(%s, %d, %d)", handleName(sprite), x, y);
}

void w_sprite_animate_start(w_sprite* sprite)
{
    record("w_sprite_animate_start(%s)", handleName(sprite));
}

void w_sprite_draw(w_sprite* sprite)
{
    record("w_sprite_draw(%s)", handleName(sprite));
}

void w_sprite_animate_pause(w_sprite* sprite)
{
    record("w_sprite_animate_pause(%s)", handleName(sprite));
}

void w_sprite_animate_resume(w_sprite* sprite)
{
    record("w_sprite_animate_resume(%s)", handleName(sprite));
}

void w_sprite_scale(w_sprite* sprite, int32_t scale)
{
    record("w_sprite_scale(%s, %d)", handleName(sprite), scale);
}

void w_sprite_cell_size(const w_sprite* sprite, int32_t* width, int32_t* height)
{
    record("w_sprite_cell_size(%s)", handleName(sprite));
    *width = 24;
    *height = 32;
}

int32_t w_sprite_frames(const w_sprite* sprite, int32_t direction)
{
    record("w_sprite_frames(%s, %d)", handleName(sprite), direction);
    return direction == 1 ? 2 : 0;
}

void w_sprite_free(w_sprite* sprite)
{
    record("w_sprite_free(%s)", handleName(sprite));
}

void w_window_title(const char* title)
{
    record("w_window_title(\"%s\")", title);
}

void w_window_resizable(int32_t resizable)
{
    record("w_window_resizable(%d)", resizable);
}

void w_window_size(int32_t* width, int32_t* height)
{
    record("w_window_size()");
    *width = 640;
    *height = 480;
}

int32_t w_key_next(void)
{
    record("w_key_next()");
    return W_KEY_NONE;
}

void w_render_blend_enable(void)
{
    record("w_render_blend_enable()");
}

void w_render_begin(void)
{
    record("w_render_begin()");
}

void w_render_end(void)
{
    record("w_render_end()");
}

void w_loop(void)
{
    record("w_loop()");
    const char* limit = std::getenv("WIMBEL_RECORD_PASSES");
    if (++passes >= (limit ? std::atoi(limit) : 3))
        std::exit(0);
}

void w_quit(void)
{
    record("w_quit()");
}

/* libwimbel: a small game library on SDL2 that opens a window, loads
 * sprite files with their sheet images and plays their animations.
 *
 * Every diagnostic is one line on the standard error stream, beginning with
 * "libwimbel: ". The library runs on one thread. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct w_sprite w_sprite;

/* Opens a window titled title with a renderer (synchronised to the display
 * where the driver offers it). name is the application's name that the
 * desktop sees; flags is reserved, pass 0. Returns a non-null value when the
 * library is ready to render, null after a diagnostic when no display or
 * renderer can be had or the library is already started. From here on,
 * SIGINT and SIGTERM end the process through w_loop. */
void* w_init(const char* title, const char* name, int32_t flags);

/* Loads the sprite file at path with one direction (0 to 31) selected. The
 * sprite's name field names its sheet image, <name>.png in the sprite
 * file's directory; param1 and param2 are the width and height of one cell
 * of the sheet; a frame's value2 is the index of its cell, counted row by
 * row, and value1 its display time in milliseconds. The sprite is drawn
 * scale times its cell size. Returns null after a diagnostic when the file,
 * the direction or the sheet is unusable. The handle stays valid until
 * w_quit, which releases it. */
w_sprite* w_sprite_load(const char* path, int32_t direction, int32_t scale);

/* Places the sprite's top left corner at x, y window pixels. */
void w_sprite_move(w_sprite* sprite, int32_t x, int32_t y);

/* Starts the animation from its first frame; from now on the frames follow
 * the clock and loop, without further calls. */
void w_sprite_animate_start(w_sprite* sprite);

/* Draws the sprite in its current frame (the first frame until the
 * animation is started). */
void w_sprite_draw(w_sprite* sprite);

/* Sprites drawn from now on are alpha-blended onto the frame; until then
 * their pixels replace the frame's. */
void w_render_blend_enable(void);

/* Clears the frame to begin drawing. */
void w_render_begin(void);

/* Shows the frame that was drawn. */
void w_render_end(void);

/* The per-frame step: handles the window's events and paces the loop to
 * the display, at most 60 passes a second. Closing the window, the Escape
 * key, SIGINT or SIGTERM shut the library down with w_quit and end the
 * process with status 0. */
void w_loop(void);

/* Releases every sprite, closes the window and shuts SDL down. */
void w_quit(void);

#ifdef __cplusplus
}
#endif

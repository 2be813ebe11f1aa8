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
 * w_sprite_free or w_quit releases it. */
w_sprite* w_sprite_load(const char* path, int32_t direction, int32_t scale);

/* Places the sprite's top left corner at x, y window pixels. */
void w_sprite_move(w_sprite* sprite, int32_t x, int32_t y);

/* Starts the animation from its first frame, also a paused one; from now
 * on the frames follow the clock and loop, without further calls. */
void w_sprite_animate_start(w_sprite* sprite);

/* Draws the sprite in its current frame (the first frame until the
 * animation is started). */
void w_sprite_draw(w_sprite* sprite);

/* Holds the animation at the frame it shows now, until
 * w_sprite_animate_resume; a sprite not started is not affected. */
void w_sprite_animate_pause(w_sprite* sprite);

/* Runs a paused animation on from where it was held: the held frame is
 * shown for what was left of its time. */
void w_sprite_animate_resume(w_sprite* sprite);

/* Draws the sprite scale times its cell size from now on. A scale below 1
 * or one at which the sprite would not fit the window's coordinates is
 * refused with a diagnostic, and the sprite keeps its scale. */
void w_sprite_scale(w_sprite* sprite, int32_t scale);

/* The width and height of one cell of the sprite's sheet, unscaled. */
void w_sprite_cell_size(const w_sprite* sprite, int32_t* width, int32_t* height);

/* The number of frames direction (0 to 31) holds in the sprite file the
 * sprite was loaded from, whichever direction is selected; 0 for a
 * direction without frames, one outside 0 to 31 or one whose frame count
 * no sprite file can hold. */
int32_t w_sprite_frames(const w_sprite* sprite, int32_t direction);

/* Releases the sprite and its sheet; the handle is not valid afterwards. */
void w_sprite_free(w_sprite* sprite);

/* Sets the window's title (UTF-8). */
void w_window_title(const char* title);

/* Lets the user resize the window (non-zero) or holds it at its size (0). */
void w_window_resizable(int32_t resizable);

/* The size of the window's drawing area in pixels; 0 x 0 when the library
 * is not started. */
void w_window_size(int32_t* width, int32_t* height);

/* Sprites drawn from now on are alpha-blended onto the frame; until then
 * their pixels replace the frame's. */
void w_render_blend_enable(void);

/* Clears the frame to begin drawing. */
void w_render_begin(void);

/* Shows the frame that was drawn, unless it is the picture already on
 * screen: the same cells at the same places, and the window has not lost
 * its content since. */
void w_render_end(void);

/* The per-frame step: handles the window's events and returns when the
 * program has something to answer or to draw: a key was pressed (see
 * w_key_next), an animation that was drawn reaches a frame that shows
 * another cell, or the window was exposed, resized or lost its content.
 * Until then it sleeps in SDL's event wait, so a picture that does not
 * change costs no CPU; it returns at most 60 times a second. Closing the
 * window, the Escape key, SIGINT or SIGTERM shut the library down with
 * w_quit and end the process with status 0. */
void w_loop(void);

/* Keys that w_loop reports. The digits are reported as '0' to '9', the
 * keypad's as well; '=' counts as '+', since '+' shares its key on many
 * keyboards. */
enum {
    W_KEY_NONE = 0,
    W_KEY_LEFT = 1,
    W_KEY_RIGHT = 2,
    W_KEY_SPACE = ' ',
    W_KEY_PLUS = '+',
    W_KEY_MINUS = '-'
};

/* The next of the keys pressed during the last w_loop, in the order they
 * were pressed, or W_KEY_NONE when all have been taken. Keys not taken
 * before the next w_loop are dropped. */
int32_t w_key_next(void);

/* Releases every sprite, closes the window and shuts SDL down. */
void w_quit(void);

#ifdef __cplusplus
}
#endif

// posebox <sprite> <direction>: plays one direction of a sprite file's
// animation in the game library's window, centred at the largest zoom that
// fits, until the library ends the process (window closed, Escape, SIGINT
// or SIGTERM). Left and Right or the number keys show another direction,
// + and - zoom, Space pauses.
#include "cmdline.h"
#include "diagnostics.h"
#include "frozentexts.h"
#include "linetext.h"
#include "wimbel.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const CommandSpec kCommand = {
    "posebox",
    kPoseboxUsage,
    "Plays one direction of a sprite file's animation in a window until the\n"
    "window is closed, Escape is pressed or the process is ended.",
    "  <sprite>     the sprite file to load\n"
    "  <direction>  the number of the direction to play, 0 to 31\n",
    2,
    {},
    nullptr,
    // The viewer's usage line goes to the standard output stream.
    [](const char* invoked) { std::printf(kPoseboxUsage, invoked); },
};

constexpr int32_t kDirections = 32;
// + stops zooming once a cell would be this many pixels wide or high.
constexpr int64_t kMaxZoomedSize = 32768;

struct View {
    const char* path;
    w_sprite* sprite;
    int32_t direction;
    int32_t zoom;  // 0: the largest whole zoom that fits the window
    bool paused;
};

// A direction is a whole number from 0 to 31, written in decimal digits.
bool parseDirection(const char* text, int32_t& direction)
{
    const size_t length = std::strlen(text);
    if (length == 0 || length > 2 || std::strspn(text, "0123456789") != length)
        return false;
    direction = length == 1 ? text[0] - '0' : (text[0] - '0') * 10 + (text[1] - '0');
    return direction < kDirections;
}

int32_t directionsWithFrames(const View& view)
{
    int32_t count = 0;
    for (int32_t d = 0; d < kDirections; ++d)
        count += w_sprite_frames(view.sprite, d) > 0;
    return count;
}

// "hero.spr - direction 2 of 4 - 3 frames": the file's name, the direction
// shown and how many directions hold frames, the frames of this one.
void showTitle(const View& view)
{
    const char* slash = std::strrchr(view.path, '/');
    const int32_t frames = w_sprite_frames(view.sprite, view.direction);
    const std::string title = std::string(slash ? slash + 1 : view.path) + " - direction " +
                              std::to_string(view.direction) + " of " +
                              std::to_string(directionsWithFrames(view)) + " - " + std::to_string(frames) +
                              (frames == 1 ? " frame" : " frames");
    w_window_title(title.c_str());
}

int32_t fittingZoom(int32_t cellWidth, int32_t cellHeight, int32_t windowWidth, int32_t windowHeight)
{
    const int32_t across = windowWidth / cellWidth;
    const int32_t down = windowHeight / cellHeight;
    const int32_t zoom = across < down ? across : down;
    return zoom > 1 ? zoom : 1;
}

// Centres the sprite in the window as it is now, at the zoom asked for.
void placeSprite(const View& view)
{
    int32_t cellWidth = 0, cellHeight = 0, windowWidth = 0, windowHeight = 0;
    w_sprite_cell_size(view.sprite, &cellWidth, &cellHeight);
    w_window_size(&windowWidth, &windowHeight);
    const int32_t zoom =
        view.zoom > 0 ? view.zoom : fittingZoom(cellWidth, cellHeight, windowWidth, windowHeight);
    w_sprite_scale(view.sprite, zoom);
    w_sprite_move(view.sprite, (windowWidth - cellWidth * zoom) / 2, (windowHeight - cellHeight * zoom) / 2);
}

// Loads the same file again with another direction selected; on failure
// the library has said why and the current direction stays.
void showDirection(View& view, int32_t direction)
{
    if (direction == view.direction || w_sprite_frames(view.sprite, direction) == 0)
        return;
    w_sprite* sprite = w_sprite_load(view.path, direction, 2);
    if (!sprite)
        return;
    w_sprite_free(view.sprite);
    view.sprite = sprite;
    view.direction = direction;
    w_sprite_animate_start(sprite);
    if (view.paused)
        w_sprite_animate_pause(sprite);
    showTitle(view);
}

// The next direction with frames after the current one, going step (1 or
// -1) at a time and round from 31 to 0.
int32_t neighbourDirection(const View& view, int32_t step)
{
    for (int32_t d = view.direction + step;; d += step) {
        d = (d + kDirections) % kDirections;
        if (d == view.direction || w_sprite_frames(view.sprite, d) > 0)
            return d;
    }
}

void changeZoom(View& view, int32_t step)
{
    int32_t cellWidth = 0, cellHeight = 0, windowWidth = 0, windowHeight = 0;
    w_sprite_cell_size(view.sprite, &cellWidth, &cellHeight);
    w_window_size(&windowWidth, &windowHeight);
    const int32_t zoom =
        (view.zoom > 0 ? view.zoom : fittingZoom(cellWidth, cellHeight, windowWidth, windowHeight)) + step;
    const int32_t largest = cellWidth > cellHeight ? cellWidth : cellHeight;
    if (zoom >= 1 && int64_t{largest} * zoom <= kMaxZoomedSize)
        view.zoom = zoom;
}

void answerKey(View& view, int32_t key)
{
    if (key == W_KEY_LEFT || key == W_KEY_RIGHT) {
        showDirection(view, neighbourDirection(view, key == W_KEY_LEFT ? -1 : 1));
    } else if (key >= '0' && key <= '9') {
        showDirection(view, key - '0');
    } else if (key == W_KEY_PLUS || key == W_KEY_MINUS) {
        changeZoom(view, key == W_KEY_PLUS ? 1 : -1);
    } else if (key == W_KEY_SPACE) {
        view.paused = !view.paused;
        if (view.paused)
            w_sprite_animate_pause(view.sprite);
        else
            w_sprite_animate_resume(view.sprite);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    CommandLine line;
    if (!startCommandLine(kCommand, argc, argv, line))
        return line.exitStatus;
    int32_t direction = 0;
    if (!parseDirection(argv[2], direction)) {
        reportMessage("posebox: direction \"%s\" is not a number from 0 to 31\n",
                      escapedText(argv[2]).c_str());
        return -1;
    }
    if (!w_init("libWimbel posebox", "posebox", 0)) {
        reportMessage(kPoseboxInitFailed);
        return -1;
    }
    w_sprite* sprite = w_sprite_load(argv[1], direction, 2);
    if (!sprite) {
        reportMessage(kPoseboxUnableToOpenSprite, argv[1]);
        w_quit();
        return -1;
    }
    View view{argv[1], sprite, direction, 0, false};
    showTitle(view);
    w_window_resizable(1);
    w_sprite_animate_start(sprite);
    w_render_blend_enable();
    for (;;) {
        placeSprite(view);
        w_render_begin();
        w_sprite_draw(view.sprite);
        w_render_end();
        w_loop();
        for (int32_t key; (key = w_key_next()) != W_KEY_NONE;)
            answerKey(view, key);
    }
}

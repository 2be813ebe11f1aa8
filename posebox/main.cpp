// posebox <sprite> <direction>: plays one direction of a sprite file's
// animation in the game library's window until the library ends the
// process (window closed, Escape, SIGINT or SIGTERM).
#include "cmdline.h"
#include "diagnostics.h"
#include "frozentexts.h"
#include "wimbel.h"

#include <cstdio>
#include <cstdlib>

namespace {

const CommandSpec kCommand = {
    "posebox",
    kPoseboxUsage,
    "Plays one direction of a sprite file's animation in a window until the\n"
    "window is closed, Escape is pressed or the process is ended.",
    "  <sprite>     the sprite file to load\n"
    "  <direction>  the number of the direction to play\n",
    {},
};

}  // namespace

int main(int argc, char** argv)
{
    CommandLine line;
    int status = 0;
    if (!parseCommandLine(kCommand, argc, argv, line, status))
        return status;
    // From here on the run sees the arguments without the options.
    argc = line.argc;
    argv = line.argv.data();
    if (argc < 3) {
        std::printf(kPoseboxUsage, programName(argc, argv, "posebox"));
        return -1;
    }
    if (!w_init("libWimbel posebox", "posebox", 0)) {
        reportMessage(kPoseboxInitFailed);
        return -1;
    }
    // No range test: the library judges the direction.
    const int32_t direction = std::atoi(argv[2]);
    w_sprite* sprite = w_sprite_load(argv[1], direction, 2);
    if (!sprite) {
        reportMessage(kPoseboxUnableToOpenSprite, argv[1]);
        w_quit();
        return -1;
    }
    w_sprite_move(sprite, 0, 0);
    w_sprite_animate_start(sprite);
    w_render_blend_enable();
    for (;;) {
        w_render_begin();
        w_sprite_draw(sprite);
        w_render_end();
        w_loop();
    }
}

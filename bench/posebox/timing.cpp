// When the viewer presents each cell, against the times the sprite file
// gives. The viewer's own main runs on the real library (built in as
// poseboxMain); a present hook reads the cell at the window's centre just
// before each present. The sheet holds solid cells of distinct colours, so
// the centre pixel names the cell. The library's clock is one of the
// harness's own, on SDL's performance counter: its first reading is the
// start of the animation (the viewer's w_sprite_animate_start reads it
// first), and times are counted from there.
//
// timing <sprite> <sheet.png> <seconds> <display time of frame 0> ...
// writes the sheet, plays direction 0 for the given seconds and prints one
// summary line; exit status 1 when a change came later than one display
// refresh, a cell was out of turn or a present showed nothing new.
#include "wimbel.h"
#include "wimbelhooks.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int poseboxMain(int argc, char** argv);

namespace {

constexpr int kCell = 16;
constexpr int kColumns = 4;
constexpr int kRows = 2;

struct Present {
    double ms;  // since the animation started
    int cell;   // -1 when the centre shows no cell
};

std::vector<int> durations;  // of the frames of direction 0, cells 0, 1, 2...
std::vector<Present> presents;
uint64_t firstCounter = 0;
double seconds = 0;
double refreshMs = 1000.0 / 60;
bool stopping = false;

uint8_t channel(int cell, int which)
{
    return static_cast<uint8_t>((cell * 37 + which * 91) % 200 + 40);
}

bool writeSheet(const char* path)
{
    SDL_Surface* sheet =
        SDL_CreateRGBSurfaceWithFormat(0, kCell * kColumns, kCell * kRows, 32, SDL_PIXELFORMAT_RGBA32);
    if (!sheet)
        return false;
    for (int cell = 0; cell < kColumns * kRows; ++cell) {
        const SDL_Rect rect{(cell % kColumns) * kCell, (cell / kColumns) * kCell, kCell, kCell};
        SDL_FillRect(sheet, &rect,
                     SDL_MapRGBA(sheet->format, channel(cell, 0), channel(cell, 1), channel(cell, 2), 255));
    }
    const bool saved = IMG_SavePNG(sheet, path) == 0;
    SDL_FreeSurface(sheet);
    return saved;
}

int cellOfColour(const uint8_t* pixel)
{
    for (int cell = 0; cell < kColumns * kRows; ++cell)
        if (pixel[0] == channel(cell, 0) && pixel[1] == channel(cell, 1) && pixel[2] == channel(cell, 2))
            return cell;
    return -1;
}

double msSinceStart()
{
    const uint64_t now = SDL_GetPerformanceCounter();
    if (firstCounter == 0)
        firstCounter = now;
    return static_cast<double>(now - firstCounter) * 1000.0 /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

uint64_t clockMs()
{
    return static_cast<uint64_t>(msSinceStart());
}

void onPresent()
{
    const double ms = msSinceStart();
    if (presents.empty()) {
        SDL_DisplayMode mode{};
        if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
            refreshMs = 1000.0 / mode.refresh_rate;
    }
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(wimbelRenderer(), &width, &height);
    uint8_t pixel[4] = {};
    const SDL_Rect centre{width / 2, height / 2, 1, 1};
    SDL_RenderReadPixels(wimbelRenderer(), &centre, SDL_PIXELFORMAT_RGBA32, pixel, 4);
    presents.push_back(Present{ms, cellOfColour(pixel)});
    if (!stopping && ms >= seconds * 1000) {
        stopping = true;
        raise(SIGTERM);  // the library's next w_loop ends the run
    }
}

// The cell of a pass is the one due when it was drawn, a little before its
// present: a present may show the cell due this much earlier.
constexpr double kDrawSlackMs = 1;

// The cell shown at ms after the start, and when it began to show.
int scheduledCell(double ms, double& since)
{
    double cycle = 0;
    for (int d : durations)
        cycle += d;
    const double base = static_cast<double>(static_cast<long long>(ms / cycle)) * cycle;
    double at = base;
    for (size_t k = 0; k < durations.size(); ++k) {
        if (ms < at + durations[k]) {
            since = at;
            return static_cast<int>(k);
        }
        at += durations[k];
    }
    since = at;
    return 0;
}

void report()
{
    int changes = 0;
    int outOfTurn = 0;
    int repeats = 0;
    double worst = 0;
    double best = 0;
    double total = 0;
    for (size_t i = 0; i < presents.size(); ++i) {
        double since = 0;
        double drawnSince = 0;
        if (presents[i].cell != scheduledCell(presents[i].ms, since)) {
            if (presents[i].cell == scheduledCell(presents[i].ms - kDrawSlackMs, drawnSince))
                since = drawnSince;
            else
                ++outOfTurn;
        }
        if (i == 0)
            continue;
        if (presents[i].cell == presents[i - 1].cell) {
            ++repeats;  // presented without a change of cell (an expose is one)
            continue;
        }
        ++changes;
        const double late = presents[i].ms - since;
        worst = changes == 1 ? late : std::max(worst, late);
        best = changes == 1 ? late : std::min(best, late);
        total += late;
    }
    std::printf("%zu presents, %d cell changes, %d presents without a change, %d cells out of turn; "
                "changes late by %.2f ms on average, from %.2f to %.2f ms (one refresh: %.1f ms)\n",
                presents.size(), changes, repeats, outOfTurn, changes ? total / changes : 0.0, best, worst,
                refreshMs);
    if (std::getenv("TIMING_LIST"))
        for (const Present& p : presents)
            std::printf("  %.1f ms: cell %d\n", p.ms, p.cell);
    std::fflush(stdout);
    if (worst > refreshMs || outOfTurn > 0 || changes == 0)
        _exit(1);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "Usage: %s <sprite> <sheet.png> <seconds> <display time>...\n", argv[0]);
        return 2;
    }
    if (!writeSheet(argv[2])) {
        std::fprintf(stderr, "timing: cannot write %s\n", argv[2]);
        return 2;
    }
    seconds = std::atof(argv[3]);
    for (int i = 4; i < argc; ++i)
        durations.push_back(std::atoi(argv[i]));
    wimbelSetClock(clockMs);
    wimbelSetPresentHook(onPresent);
    std::atexit(report);
    char program[] = "posebox";
    char direction[] = "0";
    char* viewerArgs[] = {program, argv[1], direction, nullptr};
    return poseboxMain(3, viewerArgs);
}

// The viewer's own main (built in as poseboxMain) on the real library under
// SDL's dummy driver, with time and input scripted: the library's clock and
// event wait are replaced, so a scripted minute passes at once and every
// run is the same.
//
// scriptedviewer <script> <log> <viewer arguments...>
//
// The script holds one step a line, at a clock time in milliseconds (the
// clock starts at 1000, when the viewer starts): "<ms> key <name>" presses
// a key (left, right, space, plus, equals, minus, escape, a digit, or kp3
// for a keypad digit), "<ms> size <width> <height>" resizes the window.
// Each present appends one line to the log:
// "<ms> <title> | <x>,<y> <width>x<height> cell <c>", the box of the pixels
// that are not background and the cell its centre shows (-1 for none).
// The run ends as the viewer ends; a script that runs out without ending it
// gives status 3 after ten scripted seconds.
#include "testsprite.h"
#include "wimbelhooks.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

int poseboxMain(int argc, char** argv);

namespace {

struct Step {
    uint64_t ms;
    std::string action;
    std::vector<std::string> words;
};

std::vector<Step> steps;
size_t nextStep = 0;
uint64_t now = 1000;
FILE* logFile = nullptr;

uint64_t scriptedClock()
{
    return now;
}

SDL_Keycode keyNamed(const std::string& name)
{
    if (name == "left")
        return SDLK_LEFT;
    if (name == "right")
        return SDLK_RIGHT;
    if (name == "space")
        return SDLK_SPACE;
    if (name == "plus")
        return SDLK_PLUS;
    if (name == "equals")
        return SDLK_EQUALS;
    if (name == "minus")
        return SDLK_MINUS;
    if (name == "escape")
        return SDLK_ESCAPE;
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
        return SDLK_0 + (name[0] - '0');
    if (name.size() == 3 && name.rfind("kp", 0) == 0 && name[2] >= '1' && name[2] <= '9')
        return SDLK_KP_1 + (name[2] - '1');
    if (name == "a")
        return SDLK_a;
    std::fprintf(stderr, "scriptedviewer: no key %s\n", name.c_str());
    std::exit(2);
}

void perform(const Step& step)
{
    if (step.action == "key" && step.words.size() == 1) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = keyNamed(step.words[0]);
        SDL_PushEvent(&event);
    } else if (step.action == "size" && step.words.size() == 2) {
        SDL_SetWindowSize(wimbelWindow(), std::atoi(step.words[0].c_str()), std::atoi(step.words[1].c_str()));
    } else {
        std::fprintf(stderr, "scriptedviewer: cannot read the step at %llu\n",
                     static_cast<unsigned long long>(step.ms));
        std::exit(2);
    }
}

// Stands in for SDL's event wait: the clock moves on to the end of the wait
// or to the next step, whichever comes first.
int scriptedWait(SDL_Event* event, uint32_t ms)
{
    if (SDL_PollEvent(event))
        return 1;
    const uint64_t until = now + ms;
    if (nextStep < steps.size() && steps[nextStep].ms <= until) {
        now = steps[nextStep].ms > now ? steps[nextStep].ms : now;
        perform(steps[nextStep++]);
        return SDL_PollEvent(event);
    }
    now = until;
    const uint64_t last = steps.empty() ? 1000 : steps.back().ms;
    if (now > last + 10000) {
        std::fprintf(stderr, "scriptedviewer: the script ran out at %llu\n",
                     static_cast<unsigned long long>(now));
        std::exit(3);
    }
    return 0;
}

void logPresent()
{
    SDL_Renderer* renderer = wimbelRenderer();
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer, &width, &height);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), width * 4);
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* p =
                &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
            if (p[0] == kBackground.r && p[1] == kBackground.g && p[2] == kBackground.b)
                continue;
            left = x < left ? x : left;
            right = x > right ? x : right;
            top = y < top ? y : top;
            bottom = y > bottom ? y : bottom;
        }
    }
    int cell = -1;
    if (right >= 0) {
        const uint8_t* p = &pixels[(static_cast<size_t>((top + bottom) / 2) * static_cast<size_t>(width) +
                                    static_cast<size_t>((left + right) / 2)) *
                                   4];
        cell = cellOfColour(p[0], p[1], p[2]);
    } else {
        left = top = 0;
        right = bottom = -1;
    }
    std::fprintf(logFile, "%llu %s | %d,%d %dx%d cell %d\n", static_cast<unsigned long long>(now),
                 SDL_GetWindowTitle(wimbelWindow()), left, top, right - left + 1, bottom - top + 1, cell);
    std::fflush(logFile);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "Usage: %s <script> <log> <viewer arguments...>\n", argv[0]);
        return 2;
    }
    std::ifstream script(argv[1]);
    for (std::string line; std::getline(script, line);) {
        std::istringstream words(line);
        Step step;
        if (!(words >> step.ms >> step.action))
            continue;
        for (std::string word; words >> word;)
            step.words.push_back(word);
        steps.push_back(step);
    }
    logFile = std::fopen(argv[2], "w");
    if (!logFile)
        return 2;
    wimbelSetClock(scriptedClock);
    wimbelSetEventWait(scriptedWait);
    wimbelSetPresentHook(logPresent);
    std::vector<char*> viewerArgs{const_cast<char*>("posebox")};
    for (int i = 3; i < argc; ++i)
        viewerArgs.push_back(argv[i]);
    viewerArgs.push_back(nullptr);
    return poseboxMain(static_cast<int>(viewerArgs.size()) - 1, viewerArgs.data());
}

// libwimbel under SDL's dummy video driver: which sheet cell is drawn at
// which time and where, blending, the diagnostics of unusable sprite files,
// and the ways the per-frame step ends the process.
#include "testsprite.h"
#include "testsupport.h"
#include "wimbel.h"
#include "wimbelhooks.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn, so that what setenv changed in this process reaches the viewer.
extern char** environ;

namespace {

// The library's time in milliseconds while testClock is installed. It stands still until a test or
// testWait moves it, which makes the frame shown at a given time exact.
uint64_t testNow = 0;
uint64_t testClock()
{
    return testNow;
}

// Gives a test a folder with the sheet and test.spr, the dummy driver and a clock at 0. Calling
// w_init is left to the test, since several check what happens before the start or when the start
// fails.
class Wimbel : public testing::Test {
protected:
    void SetUp() override
    {
        // Overwrites the variable because other tests set it to an unknown driver or remove it,
        // and the environment outlives a test.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        testNow = 0;
        wimbelSetClock(testClock);
        std::string problem;
        ASSERT_TRUE(writeSheet(dir.file("sheet.png"), problem)) << problem;
        writeSprite(dir.file("test.spr"), testSprite());
    }
    void TearDown() override
    {
        // Runs even after tests that never started the library or failed halfway, so the next
        // w_init does not meet "already started". The clock is put back only after the library has
        // stopped.
        w_quit();
        wimbelSetClock(nullptr);
    }

    // Reads one pixel in the fixed byte order r, g, b, a, whatever format the renderer uses. The
    // check is an EXPECT because a fatal assertion cannot be used in a function that returns a
    // value.
    Rgba pixelAt(int x, int y)
    {
        uint8_t pixel[4] = {};
        const SDL_Rect rect{x, y, 1, 1};
        EXPECT_EQ(SDL_RenderReadPixels(wimbelRenderer(), &rect, SDL_PIXELFORMAT_RGBA32, pixel, 4), 0);
        return Rgba{pixel[0], pixel[1], pixel[2], pixel[3]};
    }

    // Draws one frame and checks the 8 x 8 square at (10, 20): corners in
    // the colour of cell, the pixels just outside in the background. The
    // window holds the picture once the pass has ended.
    void expectDrawnCell(w_sprite* sprite, int cell)
    {
        w_render_begin();
        w_sprite_draw(sprite);
        w_render_end();
        const Rgba want = cellColour(cell);
        // A cell of 4 pixels at scale 2 covers columns 10 to 17 and rows 20 to 27, so these four
        // points are its outermost corners. The sprite must have been moved to (10, 20) with that
        // scale beforehand.
        for (const auto& at : {std::pair<int, int>{10, 20}, {17, 20}, {10, 27}, {17, 27}}) {
            const Rgba got = pixelAt(at.first, at.second);
            EXPECT_EQ((std::vector<int>{got.r, got.g, got.b}), (std::vector<int>{want.r, want.g, want.b}))
                << "at " << at.first << "," << at.second;
        }
        // One pixel beyond each side: a square drawn too large or shifted by one covers at least
        // one of these.
        for (const auto& at : {std::pair<int, int>{9, 20}, {18, 20}, {10, 19}, {10, 28}}) {
            const Rgba got = pixelAt(at.first, at.second);
            EXPECT_EQ((std::vector<int>{got.r, got.g, got.b}),
                      (std::vector<int>{kBackground.r, kBackground.g, kBackground.b}))
                << "at " << at.first << "," << at.second;
        }
    }

    TempDir dir;
};

TEST_F(Wimbel, DrawsTheCellOfTheCurrentFrameAtItsTime)
{
    ASSERT_NE(w_init("test", "test", 0), nullptr);
    w_sprite* sprite = w_sprite_load(dir.file("test.spr").c_str(), 1, 2);
    ASSERT_NE(sprite, nullptr);
    w_sprite_move(sprite, 10, 20);

    // Time passes before the start on purpose: an animation that counted from the load would show
    // another cell at one of these two times.
    testNow = 500;
    expectDrawnCell(sprite, 4);  // not animating yet: the first frame
    testNow = 900;
    expectDrawnCell(sprite, 4);

    testNow = 1000;
    w_sprite_animate_start(sprite);
    // One round takes 100 + 50 + 30 = 180 ms. The pairs around 100, 150 and 180 pin the changes to
    // the millisecond, and the last entry is 1000 whole rounds plus 155 ms, which falls in the
    // third frame, cell 0.
    const struct {
        uint64_t at;  // ms after the start
        int cell;
    } timeline[] = {
        {0, 4}, {99, 4}, {100, 2}, {149, 2}, {150, 0}, {179, 0}, {180, 4}, {280, 2}, {180 * 1000 + 155, 0},
    };
    for (const auto& step : timeline) {
        SCOPED_TRACE("at " + std::to_string(step.at) + " ms");
        testNow = 1000 + step.at;
        expectDrawnCell(sprite, step.cell);
    }
}

// Direction 2 shows cell 5, the one cell with alpha 128. Unblended, its colour must arrive
// unmixed; blended, it must be mixed with the background.
TEST_F(Wimbel, BlendsOnlyAfterBlendingIsEnabled)
{
    ASSERT_NE(w_init("test", "test", 0), nullptr);
    w_sprite* sprite = w_sprite_load(dir.file("test.spr").c_str(), 2, 2);
    ASSERT_NE(sprite, nullptr);
    w_sprite_move(sprite, 10, 20);
    const Rgba cell = cellColour(5);

    w_render_begin();
    w_sprite_draw(sprite);
    w_render_end();
    Rgba got = pixelAt(12, 22);
    EXPECT_EQ((std::vector<int>{got.r, got.g, got.b}), (std::vector<int>{cell.r, cell.g, cell.b}));

    w_render_blend_enable();
    w_render_begin();
    w_sprite_draw(sprite);
    w_render_end();
    got = pixelAt(12, 22);
    // Source-over with alpha 128 of 255. For red, 220 over 40 gives (220 * 128 + 40 * 127) / 255 =
    // 130.
    const auto mix = [](int over, int under) { return (over * 128 + under * 127) / 255; };
    // Two levels of tolerance, since a renderer may round the mix differently from the integer
    // division above.
    EXPECT_NEAR(got.r, mix(cell.r, kBackground.r), 2);
    EXPECT_NEAR(got.g, mix(cell.g, kBackground.g), 2);
    EXPECT_NEAR(got.b, mix(cell.b, kBackground.b), 2);
}

// A sheet of patterned cells: every pixel of a cell has its own colour and
// one of four alphas, so a cell taken from the wrong place, drawn at the
// wrong size or blended another way shows in the picture.
void writePatternSheet(const std::string& path)
{
    SDL_Surface* sheet =
        SDL_CreateRGBSurfaceWithFormat(0, kCell * kColumns, kCell * kRows, 32, SDL_PIXELFORMAT_RGBA32);
    // A fatal assertion in a helper returns from the helper only; the test that called it goes on.
    ASSERT_NE(sheet, nullptr) << SDL_GetError();
    const uint8_t alphas[] = {0, 90, 128, 255};
    for (int y = 0; y < sheet->h; ++y)
        for (int x = 0; x < sheet->w; ++x) {
            const SDL_Rect pixel{x, y, 1, 1};
            // Red reaches at most 11 * 21 + 7 * 3 = 252 and so never wraps, while blue does: at
            // (11, 7) the product 847 becomes 79. The alpha there is entry (11 + 14) % 4 = 1,
            // which is 90.
            SDL_FillRect(sheet, &pixel,
                         SDL_MapRGBA(sheet->format, static_cast<uint8_t>(x * 21 + y * 3),
                                     static_cast<uint8_t>(230 - y * 17), static_cast<uint8_t>(x * y * 11),
                                     alphas[(x + 2 * y) % 4]));
        }
    ASSERT_EQ(IMG_SavePNG(sheet, path.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(sheet);
}

using Picture = std::vector<uint8_t>;

// Copies the whole renderer output, four bytes a pixel in r, g, b, a order. Later drawing on the
// same renderer does not change the returned copy.
Picture windowPicture()
{
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(wimbelRenderer(), &width, &height);
    Picture picture(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    EXPECT_EQ(
        SDL_RenderReadPixels(wimbelRenderer(), nullptr, SDL_PIXELFORMAT_RGBA32, picture.data(), width * 4),
        0);
    return picture;
}

// The first pixel of two pictures of the window where a channel differs
// by more than levels, or "none". SDL's blends of a copy at its size and of
// a scaled copy round differently: one level apart for each blended layer.
std::string differenceAbove(const Picture& got, const Picture& want, int levels)
{
    // Compared first because the loop below indexes both pictures by the size of got.
    if (got.size() != want.size())
        return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        // The bytes are promoted to int before the subtraction, so a darker pixel gives a negative
        // difference and not a wrapped one.
        if (std::abs(got[i] - want[i]) <= levels)
            continue;
        // Index 5 is the green channel of pixel 1, whose bytes start at 4. The position is worked
        // out for rows of 640 pixels, the width of the library's window.
        const size_t pixel = i / 4;
        const size_t first = pixel * 4;
        return "at " + std::to_string(pixel % 640) + "," + std::to_string(pixel / 640) + ": " +
               std::to_string(got[first]) + " " + std::to_string(got[first + 1]) + " " +
               std::to_string(got[first + 2]) + " instead of " + std::to_string(want[first]) + " " +
               std::to_string(want[first + 1]) + " " + std::to_string(want[first + 2]);
    }
    return "none";
}

// A cell of the sheet and the window rectangle it should fill; the rectangle's size carries the
// zoom.
struct PlacedCell {
    int cell;
    SDL_Rect target;
};

// The picture SDL draws on the library's renderer from the same sheet,
// cell by cell, scaled and blended as asked: what the window should show.
Picture plainPicture(const std::string& sheetPath, const std::vector<PlacedCell>& cells, bool blend)
{
    // Draws over whatever the renderer holds, so the library's own picture has to be read before
    // this is called. The sheet is loaded afresh for each call and destroyed at the end,
    // independent of the library's texture.
    SDL_Renderer* renderer = wimbelRenderer();
    SDL_Texture* sheet = IMG_LoadTexture(renderer, sheetPath.c_str());
    EXPECT_NE(sheet, nullptr) << IMG_GetError();
    SDL_SetTextureBlendMode(sheet, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    // SDL_RenderClear fills with the current draw colour, so it has to be set first.
    SDL_SetRenderDrawColor(renderer, kBackground.r, kBackground.g, kBackground.b, 255);
    SDL_RenderClear(renderer);
    // Cells are copied in list order, so a later one lies over an earlier one, just as sprites do
    // in a pass.
    for (const PlacedCell& placed : cells) {
        const SDL_Rect source{(placed.cell % kColumns) * kCell, (placed.cell / kColumns) * kCell, kCell,
                              kCell};
        SDL_RenderCopy(renderer, sheet, &source, &placed.target);
    }
    Picture picture = windowPicture();
    SDL_DestroyTexture(sheet);
    return picture;
}

// Scaled blended cells are scaled once per cell shown and then copied at
// their size; the window must show what SDL draws from the sheet directly,
// whatever cell, zoom and place came before.
TEST_F(Wimbel, ScaledCellsShowTheSamePixelsAsTheSheetDrawnDirectly)
{
    // Replaces the fixture's solid sheet. It has to happen before the sprites are loaded, because
    // a solid cell would look the same when taken from a shifted place or scaled wrongly.
    writePatternSheet(dir.file("sheet.png"));
    ASSERT_NE(w_init("test", "test", 0), nullptr);
    w_sprite* walker = w_sprite_load(dir.file("test.spr").c_str(), 1, 2);  // cells 4, 2, 0
    w_sprite* still = w_sprite_load(dir.file("test.spr").c_str(), 2, 2);   // cell 5
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(still, nullptr);
    w_sprite_animate_start(walker);

    // The order matters: the steps run on the same two sprites, so whatever the library kept for
    // one cell and zoom is still there when the next step asks for another. Returning to zoom 15
    // after zoom 1 checks that nothing stale is shown.
    const struct {
        const char* what;
        bool blend;
        uint64_t at;  // ms after the start
        int32_t zoom, x, y;
        int32_t stillZoom;  // 0: the second sprite is not drawn
    } steps[] = {
        {"unblended, zoom 15", false, 0, 15, 100, 50, 0},
        {"blended, zoom 15", true, 0, 15, 100, 50, 0},
        {"the next cell, same zoom", true, 100, 15, 100, 50, 0},
        {"another zoom and place", true, 120, 7, 3, 5, 0},
        {"the next cell at that zoom", true, 150, 7, 3, 5, 0},
        {"across the window's edge", true, 150, 15, 600, 400, 0},
        {"unscaled", true, 160, 1, 0, 0, 0},
        {"back to zoom 15", true, 170, 15, 100, 50, 0},
        {"a second sprite over it", true, 170, 15, 100, 50, 9},
        {"the first one's next cell", true, 180, 15, 100, 50, 9},
        {"the second at another zoom", true, 180, 15, 100, 50, 4},
    };
    const int walkerCells[] = {4, 2, 0};
    bool blending = false;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // Blending is switched on once and stays on, which is why the unblended step comes first.
        if (step.blend && !blending) {
            w_render_blend_enable();
            blending = true;
        }
        testNow = step.at;
        // Works out the expected cell apart from the library. At 120 ms the second frame runs,
        // cell 2; at 170 ms the third, cell 0; 180 ms wraps to 0 and shows cell 4. The walker was
        // started with the clock at 0, so step.at is also its running time.
        const uint64_t cycleMs = step.at % 180;
        const int cell = walkerCells[cycleMs < 100 ? 0 : cycleMs < 150 ? 1 : 2];
        std::vector<PlacedCell> want{{cell, SDL_Rect{step.x, step.y, kCell * step.zoom, kCell * step.zoom}}};
        w_sprite_scale(walker, step.zoom);
        w_sprite_move(walker, step.x, step.y);
        w_render_begin();
        w_sprite_draw(walker);
        if (step.stillZoom > 0) {
            w_sprite_scale(still, step.stillZoom);
            // The offset makes the two overlap without coinciding. At zoom 9 the second is 36
            // pixels wide at (120, 80), and it reaches below the walker's 60 pixel square at (100,
            // 50), so it is blended both over the walker and over the background.
            w_sprite_move(still, step.x + 20, step.y + 30);
            w_sprite_draw(still);
            want.push_back(
                {5, SDL_Rect{step.x + 20, step.y + 30, kCell * step.stillZoom, kCell * step.stillZoom}});
        }
        w_render_end();
        // Taken before plainPicture, which draws on the same renderer and would replace it.
        const Picture shown = windowPicture();
        // One level of rounding is allowed for each blended sprite that can cover a pixel.
        const int layers = step.stillZoom > 0 ? 2 : 1;
        EXPECT_EQ(differenceAbove(shown, plainPicture(dir.file("sheet.png"), want, step.blend), layers),
                  "none");
    }

    // A sprite freed after it was drawn is not in the picture of that pass.
    testNow = 400;  // the walker's cell 4 again
    // 400 ms is two rounds and 40 ms, hence the first frame. The zoom is still 15 from the last
    // step, which gives the 60 x 60 target below.
    w_sprite_move(walker, 200, 100);
    w_render_begin();
    w_sprite_draw(walker);
    w_sprite_draw(still);
    // Freed between its draw and the end of the pass, so w_render_end has to finish the picture
    // without the sprite it was already asked to draw.
    w_sprite_free(still);
    w_render_end();
    EXPECT_EQ(differenceAbove(windowPicture(),
                              plainPicture(dir.file("sheet.png"), {{4, SDL_Rect{200, 100, 60, 60}}}, true),
                              1),
              "none");
}

// Each case spoils one thing about an otherwise playable file or request, so the diagnostic can
// only come from that one. The load must return null and print exactly one line that names the
// file.
TEST_F(Wimbel, UnusableSpritesGiveNullWithOneDiagnostic)
{
    const std::string path = dir.file("bad.spr");
    const SpriteFile good = testSprite();
    ASSERT_EQ(mkdir(dir.file("folder.spr").c_str(), 0755), 0);
    // A case writes length bytes of the prepared sprite and loads it with this direction and
    // scale. A null prepare leaves the sprite as it is.
    struct Case {
        const char* label;
        // A plain function pointer is enough, because lambdas without captures convert to it.
        void (*prepare)(SpriteFile&);
        size_t length;
        int32_t direction;
        // The huge scale is refused for its product: a cell of 1 << 20 pixels times 4096 is 2 to
        // the power of 32, beyond a 32-bit size.
        int32_t scale;
        // A leading SHEET stands for the path of sheet.png in the temporary folder, which is known
        // only at run time.
        std::string message;  // after "libwimbel: <path>: "
    } cases[] = {
        {"short file", nullptr, 4291, 0, 2, "not a sprite file: 4291 bytes, a sprite file has 4292"},
        {"long file", nullptr, 4293, 0, 2, "not a sprite file: 4293 bytes, a sprite file has 4292"},
        {"empty file", nullptr, 0, 0, 2, "not a sprite file: 0 bytes, a sprite file has 4292"},
        {"magic", [](SpriteFile& s) { s.magic = 0xEF20FF00; }, 4292, 0, 2, "not a sprite file: wrong magic"},
        {"negative direction", nullptr, 4292, -1, 2, "direction -1 is outside 0 to 31"},
        {"direction 32", nullptr, 4292, 32, 2, "direction 32 is outside 0 to 31"},
        {"direction without frames", nullptr, 4292, 3, 2, "direction 3 has no frames"},
        {"frame count", [](SpriteFile& s) { s.directions[0].frameCount = 9; }, 4292, 0, 2,
         "direction 0 has 9 frames, at most 8 fit"},
        {"display time", [](SpriteFile& s) { s.directions[1].frames[2].value1 = 0; }, 4292, 1, 2,
         "frame 2 of direction 1 has display time 0 ms"},
        {"unterminated name", [](SpriteFile& s) { std::memset(s.name, 'a', sizeof s.name); }, 4292, 0, 2,
         "the sheet name is not terminated"},
        {"empty name", [](SpriteFile& s) { s.name[0] = '\0'; }, 4292, 0, 2, "the sheet name is empty"},
        {"cell size", [](SpriteFile& s) { s.param2 = 0; }, 4292, 0, 2, "cell size 4x0 is not positive"},
        {"scale", nullptr, 4292, 0, 0, "scale 0 does not fit"},
        {"huge scale", [](SpriteFile& s) { s.param1 = 1 << 20; }, 4292, 0, 4096, "scale 4096 does not fit"},
        {"cell beyond the sheet", [](SpriteFile& s) { s.directions[0].frames[0].value2 = 6; }, 4292, 0, 2,
         "SHEET: frame 0 of direction 0 shows cell 6, the sheet has 6"},
        {"negative cell", [](SpriteFile& s) { s.directions[0].frames[0].value2 = -1; }, 4292, 0, 2,
         "SHEET: frame 0 of direction 0 shows cell -1, the sheet has 6"},
        {"sheet smaller than a cell", [](SpriteFile& s) { s.param1 = 13; }, 4292, 0, 2,
         "SHEET: the sheet (12x8) is smaller than one cell (13x4)"},
    };
    // Has to succeed first, or the loads below would report that the library is not started
    // instead.
    ASSERT_NE(w_init("test", "test", 0), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh copy, so that the damage of one case does not carry over to the next.
        SpriteFile sprite = good;
        if (c.prepare)
            c.prepare(sprite);
        writeSprite(path, sprite, c.length);
        // Wrapped around the load alone, so the captured text holds nothing from writing the file.
        testing::internal::CaptureStderr();
        EXPECT_EQ(w_sprite_load(path.c_str(), c.direction, c.scale), nullptr);
        std::string message = c.message;
        if (message.rfind("SHEET", 0) == 0)
            message.replace(0, 5, dir.file("sheet.png"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "libwimbel: " + path + ": " + message + "\n");
    }

    // Files that cannot be read at all; the sheet's own error text is SDL_image's.
    const struct {
        std::string path;
        // Compared as a prefix. In the first two cases it is the whole line; in the third it stops
        // where the text of SDL_image begins.
        std::string messageStart;
    } unreadable[] = {
        {dir.file("missing.spr"),
         "libwimbel: " + dir.file("missing.spr") + ": cannot open: No such file or directory\n"},
        {dir.file("folder.spr"), "libwimbel: " + dir.file("folder.spr") + ": not a regular file\n"},
        {dir.file("nosheet/test.spr"), "libwimbel: " + dir.file("nosheet/test.spr") +
                                           ": cannot load the sheet " + dir.file("nosheet/sheet.png") + ": "},
    };
    // This folder gets a good sprite file but no sheet, so reading the sprite succeeds and the
    // failure comes from the sheet.
    ASSERT_EQ(mkdir(dir.file("nosheet").c_str(), 0755), 0);
    writeSprite(dir.file("nosheet/test.spr"), good);
    for (const auto& c : unreadable) {
        SCOPED_TRACE(c.path);
        testing::internal::CaptureStderr();
        EXPECT_EQ(w_sprite_load(c.path.c_str(), 0, 2), nullptr);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.substr(0, c.messageStart.size()), c.messageStart);
        // The prefix says nothing about what follows it, so the newlines are counted to hold the
        // output to one line.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

// The three kinds of sheet exist and can be found by name, so a check for existence alone would
// let them through. /dev/zero never ends and the FIFO has no writer: a load that tried to read
// either would hang.
TEST_F(Wimbel, SheetThatIsNotARegularFileIsRefusedWithoutWaiting)
{
    // A FIFO would block the load until something writes to it.
    alarm(20);
    ASSERT_NE(w_init("test", "test", 0), nullptr);
    const struct {
        const char* folder;
        // Creates the unusable sheet at path. A failed assertion in one of these lambdas is
        // recorded but leaves only the lambda.
        void (*makeSheet)(const std::string& path);
    } cases[] = {
        {"fifo", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }},
        {"device", [](const std::string& path) { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); }},
        {"folder", [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        ASSERT_EQ(mkdir(dir.file(c.folder).c_str(), 0755), 0);
        const std::string sprite = dir.file(c.folder) + "/test.spr";
        const std::string sheet = dir.file(c.folder) + "/sheet.png";
        // The sprite names its sheet "sheet", and the library looks for sheet.png in the sprite's
        // own folder, so a folder per case keeps the sheets apart.
        writeSprite(sprite, testSprite());
        c.makeSheet(sheet);
        testing::internal::CaptureStderr();
        EXPECT_EQ(w_sprite_load(sprite.c_str(), 0, 2), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "libwimbel: " + sprite + ": cannot load the sheet " + sheet + ": not a regular file\n");
    }
    // Cancels the pending alarm; left running, it would end the test program during a later test.
    alarm(0);
}

// Goes through the start's states in order: not started, failed, started, started twice. Each
// refusal prints its own line.
TEST_F(Wimbel, StartFailuresGiveNullWithOneDiagnostic)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(w_sprite_load(dir.file("test.spr").c_str(), 0, 2), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "libwimbel: " + dir.file("test.spr") + ": the library is not started\n");

    // SDL reads the variable when its video part starts, so changing it here affects the next
    // w_init.
    setenv("SDL_VIDEODRIVER", "nosuchdriver", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(w_init("test", "test", 0), nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("libwimbel: no display: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    // The failed start must leave nothing behind: with a usable driver the next w_init has to
    // succeed.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_NE(w_init("test", "test", 0), nullptr);
    testing::internal::CaptureStderr();
    // The second start is refused while the first stays in force; TearDown ends that one.
    EXPECT_EQ(w_init("test", "test", 0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "libwimbel: already started\n");
}

// Removes what would lead SDL to a display or name a driver, and expects w_init to refuse the
// driver that shows nothing, with a hint on how to ask for it.
TEST_F(Wimbel, HeadlessFallbackIsNoDisplay)
{
    // Without a display SDL falls back to a driver that shows nothing; only
    // an explicit SDL_VIDEODRIVER may select that.
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    testing::internal::CaptureStderr();
    void* started = w_init("test", "test", 0);
    const std::string err = testing::internal::GetCapturedStderr();
    // Some machines have a display that needs neither variable. There the start is rightly
    // successful and the case cannot be tested, so it is skipped; TearDown stops the library. A
    // start on offscreen or dummy is not skipped and fails the check below.
    if (started && std::strcmp(SDL_GetCurrentVideoDriver(), "offscreen") != 0 &&
        std::strcmp(SDL_GetCurrentVideoDriver(), "dummy") != 0)
        GTEST_SKIP() << "this machine has a display without X11 or Wayland: " << SDL_GetCurrentVideoDriver();
    // SDL's probes of the display systems may print lines of their own;
    // the library's diagnostic is one line, the last.
    EXPECT_EQ(started, nullptr);
    const std::string ours =
        "libwimbel: no display (set SDL_VIDEODRIVER=offscreen or dummy to run without one)\n";
    ASSERT_GE(err.size(), ours.size());
    EXPECT_EQ(err.substr(err.size() - ours.size()), ours);
    // The first "libwimbel:" in the output must be the one that opens the last line, so the
    // library printed no other.
    EXPECT_EQ(err.find("libwimbel:"), err.size() - ours.size()) << err;
}

using WimbelDeathTest = Wimbel;

// Each of the three events must make w_loop exit with status 0. The process ends inside the
// library, so the check needs a child process per event.
TEST_F(WimbelDeathTest, WindowEventsEndTheProcessCleanly)
{
    // In this style the child starts the test program anew and runs this test up to the statement,
    // fixture included. It does not inherit SDL's state or threads from a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_Event escape{};
    escape.type = SDL_KEYDOWN;
    escape.key.keysym.sym = SDLK_ESCAPE;
    // The child counts the death tests it meets, so it finds its own event by walking through the
    // same list.
    for (const SDL_Event& event : {quit, close, escape}) {
        EXPECT_EXIT(
            {
                alarm(20);  // a loop that waits for good fails by the signal
                w_init("test", "test", 0);
                w_sprite* sprite = w_sprite_load(dir.file("test.spr").c_str(), 1, 2);
                SDL_Event copy = event;
                SDL_PushEvent(&copy);
                for (int pass = 0; pass < 100; ++pass) {
                    // The event is already queued, so the first w_loop should end the process; the
                    // remaining passes only give a library that missed it a chance to reach exit
                    // status 1.
                    w_render_begin();
                    w_sprite_draw(sprite);
                    w_render_end();
                    w_loop();
                }
                std::exit(1);  // the event was not taken as the end
            },
            testing::ExitedWithCode(0), "");
    }
}

// The library takes the first signal as a request that w_loop carries out. A process stuck
// elsewhere must still be stoppable, so the second signal has to kill it in the ordinary way,
// which the parent sees as death by that signal and not as an exit.
TEST_F(WimbelDeathTest, SecondStopSignalEndsAProcessHeldUpOutsideTheLoop)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        // raise returns only after the handler has run, so the two signals arrive one after the
        // other and are not merged. Status 1 means that the process survived both.
        EXPECT_EXIT(
            {
                w_init("test", "test", 0);
                raise(signal);  // taken by the next w_loop, which never comes
                raise(signal);
                std::exit(1);
            },
            testing::KilledBySignal(signal), "");
    }
}

// The counterpart of the tests above: a space key wakes the loop but must not end the process. The
// child goes back to the real clock, because under the test clock no time would pass and the next
// change of cell would never come.
TEST_F(WimbelDeathTest, KeepsRunningWithoutAnEndingEvent)
{
    // A w_loop that took the key for the end would exit with status 0, one
    // that never returned would be ended by the alarm: only a run that gets
    // past both loops reaches the sentinel status.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Differs from 0, the library's clean end, and from 1, used elsewhere for a missed end.
    constexpr int kSentinel = 42;
    EXPECT_EXIT(
        {
            alarm(20);
            wimbelSetClock(nullptr);
            w_init("test", "test", 0);
            w_sprite* sprite = w_sprite_load(dir.file("test.spr").c_str(), 1, 2);
            w_sprite_animate_start(sprite);
            SDL_Event key{};
            key.type = SDL_KEYDOWN;
            key.key.keysym.sym = SDLK_SPACE;
            SDL_PushEvent(&key);
            for (int pass = 0; pass < 2; ++pass) {
                // In the first pass the queued key can wake w_loop; the second has no event left
                // and relies on the animation, whose first cell lasts 100 ms.
                w_render_begin();
                w_sprite_draw(sprite);
                w_render_end();
                w_loop();
            }
            std::exit(kSentinel);
        },
        testing::ExitedWithCode(kSentinel), "");
}

// A sprite whose two cells change every millisecond, so that the picture
// changes on every pass.
SpriteFile flickeringSprite()
{
    // The other directions keep their frames; only direction 0 is replaced.
    SpriteFile sprite = testSprite();
    sprite.directions[0].frames[0] = SpriteFrame{1, 0, 0, 0};
    sprite.directions[0].frames[1] = SpriteFrame{1, 1, 0, 0};
    sprite.directions[0].frameCount = 2;
    return sprite;
}

// Measures real time, unlike most of the fixture's tests. The sprite changes faster than the frame
// rate, so waiting for a new cell cannot explain the delay; only the pacing of w_loop can.
TEST_F(Wimbel, LoopIsHeldToAtMostSixtyPassesASecond)
{
    // Replaces the test clock by the library's own before the start; with a clock that stands
    // still the pacing could not be measured.
    wimbelSetClock(nullptr);
    writeSprite(dir.file("flicker.spr"), flickeringSprite());
    ASSERT_NE(w_init("test", "test", 0), nullptr);
    w_sprite* sprite = w_sprite_load(dir.file("flicker.spr").c_str(), 0, 2);
    ASSERT_NE(sprite, nullptr);
    w_sprite_animate_start(sprite);
    const auto pass = [&] {
        w_render_begin();
        w_sprite_draw(sprite);
        w_render_end();
        w_loop();
    };
    pass();  // the schedule starts with the first pass
    // Read after the first pass, so that the cost of starting and of the first drawing is not
    // counted.
    const uint64_t start = SDL_GetTicks64();
    // There is no upper bound: a busy machine may take longer than 500 ms, and only running too
    // fast is wrong. The 50 ms below half a second allow for coarse timers.
    for (int i = 0; i < 30; ++i)
        pass();
    // 30 passes at 60 a second take half a second; a loop that does not
    // wait returns at once.
    EXPECT_GE(SDL_GetTicks64() - start, 450u);
}

// The event wait on the test clock: each wait moves the clock on by its
// whole time, and events queued on the way are delivered at the time given.
struct ScriptedEvent {
    // Absolute time on the test clock, not a delay from the event before.
    uint64_t at;
    SDL_Event event;
};
// Has to be in order of time, because testWait looks at the front entry only.
std::vector<ScriptedEvent> scriptedEvents;
// The length of each wait the library asked for, whether or not it was cut short; tests read from
// it how often the loop woke.
std::vector<uint32_t> waits;

// Returns 1 with an event, or 0 when the wait ran out, as SDL_WaitEventTimeout does. At 1000 with
// a wait of 100, an event at 1500 is not yet due and the clock goes to 1100; an event at 1040
// stops it there.
int testWait(SDL_Event* event, uint32_t ms)
{
    waits.push_back(ms);
    // An event already in SDL's queue is delivered at once, without moving the clock.
    if (SDL_PollEvent(event))
        return 1;
    if (!scriptedEvents.empty() && scriptedEvents.front().at <= testNow + ms) {
        // The clock never runs backwards: an event whose time has already passed is delivered at
        // the present time.
        testNow = std::max(testNow, scriptedEvents.front().at);
        SDL_PushEvent(&scriptedEvents.front().event);
        // SDL_PushEvent copies the event, so the entry can go. Without the removal the same event
        // would come again on the next wait.
        scriptedEvents.erase(scriptedEvents.begin());
        return SDL_PollEvent(event);
    }
    testNow += ms;
    return 0;
}

// Sets only the type and the key symbol; the other fields stay zero.
SDL_Event keyEvent(SDL_Keycode key)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    return event;
}

SDL_Event windowEvent(Uint8 what)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    return event;
}

// Counts how often the library really put a picture on the window, which can be less often than
// passes are made.
int presentsSeen = 0;
void countPresent()
{
    ++presentsSeen;
}

// Adds to the fixture an event wait on the test clock and a count of presents, so that sleeping
// takes no real time and can be checked exactly.
class WimbelLoop : public Wimbel {
protected:
    void SetUp() override
    {
        // The base goes first and installs the clock that testWait moves. The lists and the
        // counter are globals, so leftovers of an earlier test are cleared before the hooks can
        // use them.
        Wimbel::SetUp();
        scriptedEvents.clear();
        waits.clear();
        presentsSeen = 0;
        wimbelSetEventWait(testWait);
        wimbelSetPresentHook(countPresent);
    }
    void TearDown() override
    {
        // The hooks are removed before the base class stops the library, the reverse of the order
        // in SetUp.
        wimbelSetEventWait(nullptr);
        wimbelSetPresentHook(nullptr);
        Wimbel::TearDown();
    }
    // One pass as the viewer makes it.
    void pass(w_sprite* sprite)
    {
        w_render_begin();
        w_sprite_draw(sprite);
        w_render_end();
        w_loop();
    }
};

// Checks the sleeping itself: w_loop must come back exactly when the next cell is due, with one
// wait for each change.
TEST_F(WimbelLoop, ReturnsWhenTheDrawnCellChangesAndSleepsInBetween)
{
    testNow = 1000;
    ASSERT_NE(w_init("test", "test", 0), nullptr);
    w_sprite* sprite = w_sprite_load(dir.file("test.spr").c_str(), 1, 2);
    ASSERT_NE(sprite, nullptr);
    w_sprite_animate_start(sprite);
    // Cells 4, 2 and 0 for 100, 50 and 30 ms: the changes come at these
    // times, each reached without waking in between but for the stop check.
    std::vector<uint64_t> returns;
    for (int i = 0; i < 7; ++i) {
        pass(sprite);
        returns.push_back(testNow);
    }
    // From 1000 the cells end after 100, 50 and 30 ms, at 1100, 1150 and 1180; then the round
    // repeats.
    EXPECT_EQ(returns, (std::vector<uint64_t>{1100, 1150, 1180, 1280, 1330, 1360, 1460}));
    EXPECT_EQ(presentsSeen, 7);
    // Each wait equals the time the cell had left, so the loop neither woke early nor split a
    // wait.
    EXPECT_EQ(waits, (std::vector<uint32_t>{100, 50, 30, 100, 50, 30, 100}));
}

// A sprite with one frame gives the loop no time to wake at, so only an event can bring it back. A
// key must wake it without a new present, while events after which the window may have lost its
// content must bring the same picture out again.
TEST_F(WimbelLoop, WaitsForKeysAndRedrawsAfterLostContentWithoutPresentingAnUnchangedPicture)
{
    testNow = 1000;
    ASSERT_NE(w_init("test", "test", 0), nullptr);
    w_sprite* sprite = w_sprite_load(dir.file("test.spr").c_str(), 0, 2);  // one frame: never changes
    ASSERT_NE(sprite, nullptr);
    w_sprite_animate_start(sprite);
    const struct {
        const char* label;
        SDL_Event event;
        bool presented;
    } cases[] = {
        {"a key the library reports", keyEvent(SDLK_SPACE), false},
        {"exposed", windowEvent(SDL_WINDOWEVENT_EXPOSED), true},
        {"resized", windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED), true},
        {"restored", windowEvent(SDL_WINDOWEVENT_RESTORED), true},
        {"render targets reset",
         [] {
             SDL_Event e{};
             e.type = SDL_RENDER_TARGETS_RESET;
             return e;
         }(),
         true},
    };
    const auto draw = [&] {
        w_render_begin();
        w_sprite_draw(sprite);
        w_render_end();
    };
    // Drawn before the cases, so that the draws in them repeat a picture already presented; a
    // first picture would be presented whatever the event.
    draw();  // the first picture
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Arrives two seconds on, after events that are not its business:
        // the loop sleeps through them in slices of at most 100 ms.
        const uint64_t at = testNow + 2000;
        // The two early events must be swallowed: a key the library does not report and a window
        // move. Returning for either would leave the clock at 500 or 700 ms past the start of the
        // case.
        scriptedEvents = {{testNow + 500, keyEvent(SDLK_a)},
                          {testNow + 700, windowEvent(SDL_WINDOWEVENT_MOVED)},
                          {at, c.event}};
        // Cleared here so that the waits and presents belong to this case alone.
        waits.clear();
        presentsSeen = 0;
        w_loop();
        EXPECT_EQ(testNow, at);
        // 2000 ms in slices of 100 ms is 20 waits; the bound leaves room for two more.
        EXPECT_LE(waits.size(), 22u);
        // Shorter slices alone would mean the loop wakes more often than it has to.
        EXPECT_EQ(*std::max_element(waits.begin(), waits.end()), 100u);
        // Only the first case carries a reported key. The unreported one that came earlier must
        // not appear in its place.
        EXPECT_EQ(w_key_next(), c.event.type == SDL_KEYDOWN ? W_KEY_SPACE : W_KEY_NONE);
        draw();  // the same picture
        EXPECT_EQ(presentsSeen, c.presented ? 1 : 0);
    }
}

// The cases build on each other: each changes one thing in the state left by the one before, and
// draw counts the presents of the single pass that follows.
TEST_F(WimbelLoop, PresentsWhenWhatIsDrawnChanges)
{
    ASSERT_NE(w_init("test", "test", 0), nullptr);
    w_sprite* sprite = w_sprite_load(dir.file("test.spr").c_str(), 1, 2);
    ASSERT_NE(sprite, nullptr);
    // Captures sprite by reference, so after the last case has replaced it the new sprite is
    // drawn.
    const auto draw = [&] {
        presentsSeen = 0;
        w_render_begin();
        w_sprite_draw(sprite);
        w_render_end();
        return presentsSeen;
    };
    // The first picture is always new; the second pass draws the same one and must not present it.
    EXPECT_EQ(draw(), 1);
    EXPECT_EQ(draw(), 0);
    const struct {
        const char* label;
        // Cases that change nothing visible expect 0. Starting shows the first cell that was there
        // already, and pausing at 100 ms holds cell 2, so even a further 1000 ms bring no new
        // picture.
        std::function<void()> change;
        int presents;
    } cases[] = {
        {"nothing", [] {}, 0},
        {"moved", [&] { w_sprite_move(sprite, 5, 5); }, 1},
        {"moved to where it is", [&] { w_sprite_move(sprite, 5, 5); }, 0},
        {"scaled", [&] { w_sprite_scale(sprite, 3); }, 1},
        {"blending", [] { w_render_blend_enable(); }, 1},
        {"started, same first cell", [&] { w_sprite_animate_start(sprite); }, 0},
        {"its time has come", [] { testNow += 100; }, 1},
        {"paused", [&] { w_sprite_animate_pause(sprite); }, 0},
        {"paused long", [] { testNow += 1000; }, 0},
        {"another sprite in its place",
         [&] {
             // Loaded while the old sprite still exists, so the two handles differ. The scale of 3
             // and the place match the old sprite, but the new one is not started and shows cell 4
             // where cell 2 was.
             w_sprite* other = w_sprite_load(dir.file("test.spr").c_str(), 1, 3);
             ASSERT_NE(other, nullptr);
             w_sprite_move(other, 5, 5);
             w_sprite_free(sprite);
             sprite = other;
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        c.change();
        EXPECT_EQ(draw(), c.presents);
    }
}

// Queues the keys in one go and lets a single w_loop collect them, so both the translation and the
// order are checked.
TEST_F(WimbelLoop, ReportsKeysInTheOrderPressed)
{
    ASSERT_NE(w_init("test", "test", 0), nullptr);
    const struct {
        SDL_Keycode key;
        int32_t reported;  // W_KEY_NONE: not reported
    } keys[] = {
        {SDLK_LEFT, W_KEY_LEFT},
        {SDLK_RIGHT, W_KEY_RIGHT},
        {SDLK_SPACE, W_KEY_SPACE},
        {SDLK_PLUS, W_KEY_PLUS},
        {SDLK_EQUALS, W_KEY_PLUS},
        {SDLK_KP_PLUS, W_KEY_PLUS},
        {SDLK_MINUS, W_KEY_MINUS},
        {SDLK_KP_MINUS, W_KEY_MINUS},
        {SDLK_0, '0'},
        {SDLK_9, '9'},
        {SDLK_KP_0, '0'},
        {SDLK_KP_1, '1'},
        {SDLK_KP_9, '9'},
        {SDLK_a, W_KEY_NONE},
        {SDLK_UP, W_KEY_NONE},
    };
    std::vector<int32_t> expected;
    for (const auto& k : keys) {
        SDL_Event event = keyEvent(k.key);
        SDL_PushEvent(&event);
        // Unreported keys are left out of the expected list: they must vanish without leaving a
        // gap between their neighbours.
        if (k.reported != W_KEY_NONE)
            expected.push_back(k.reported);
    }
    w_loop();
    std::vector<int32_t> got;
    // W_KEY_NONE marks the end of the queue, so it can never be the value of a reported key.
    for (int32_t key; (key = w_key_next()) != W_KEY_NONE;)
        got.push_back(key);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(w_key_next(), W_KEY_NONE);

    // Keys left untaken are gone after the next pass.
    SDL_Event first = keyEvent(SDLK_LEFT);
    // This key is collected by the first w_loop but not taken; the second w_loop has to drop it
    // before it collects the other.
    SDL_PushEvent(&first);
    w_loop();
    SDL_Event second = keyEvent(SDLK_RIGHT);
    SDL_PushEvent(&second);
    w_loop();
    EXPECT_EQ(w_key_next(), W_KEY_RIGHT);
    EXPECT_EQ(w_key_next(), W_KEY_NONE);
}

// Time spent paused must not count. Held at 120 and resumed at 500, cell 2 has 30 of its 50 ms
// left, so the change comes at 530; cell 0 then lasts to 560 and cell 4 to 660.
TEST_F(Wimbel, PausedAnimationRunsOnFromWhereItWasHeld)
{
    ASSERT_NE(w_init("test", "test", 0), nullptr);
    w_sprite* sprite = w_sprite_load(dir.file("test.spr").c_str(), 1, 2);
    ASSERT_NE(sprite, nullptr);
    w_sprite_move(sprite, 10, 20);
    testNow = 1000;
    // If this pause were remembered, the start that follows would be held and cell 2 would never
    // appear.
    w_sprite_animate_pause(sprite);  // not started: no effect
    w_sprite_animate_start(sprite);
    const struct {
        uint64_t at;  // ms after the start
        // Called before the drawing at the same time, so cell is what the action leaves on the
        // window. Null means that only time has passed.
        void (*action)(w_sprite*);
        int cell;
    } timeline[] = {
        {120, w_sprite_animate_pause, 2},  // 20 ms into cell 2's 50
        {400, nullptr, 2},
        {400, w_sprite_animate_pause, 2},   // pausing again changes nothing
        {500, w_sprite_animate_resume, 2},  // 30 ms of cell 2 left
        {529, nullptr, 2},
        {530, nullptr, 0},
        {560, nullptr, 4},
        {600, w_sprite_animate_resume, 4},  // not paused: no effect
        {660, nullptr, 2},
        {700, w_sprite_animate_pause, 2},
        {800, w_sprite_animate_start, 4},  // starts again, running
        {900, nullptr, 2},
    };
    // The repeated pause at 400 looks harmless at once; had it restarted the hold, the mistake
    // would show at 529 or 530. The start at 800 discards the held position and counts from the
    // first frame, reaching cell 2 at 900.
    for (const auto& step : timeline) {
        SCOPED_TRACE("at " + std::to_string(step.at) + " ms");
        testNow = 1000 + step.at;
        if (step.action)
            step.action(sprite);
        expectDrawnCell(sprite, step.cell);
    }
}

// Direction 7 is broken on purpose while direction 1 is played: the load checks the direction it
// is asked for, and w_sprite_frames reports the broken one as having no frames.
TEST_F(Wimbel, SpriteAndWindowCalls)
{
    ASSERT_NE(w_init("test", "test", 0), nullptr);
    SpriteFile file = testSprite();
    file.directions[7].frameCount = 9;  // more than a direction holds
    file.param2 = 2;                    // the sheet's 8 rows make 4 rows of cells
    writeSprite(dir.file("wide.spr"), file);
    w_sprite* sprite = w_sprite_load(dir.file("wide.spr").c_str(), 1, 2);
    ASSERT_NE(sprite, nullptr);

    // Besides good directions the list holds an empty one, the broken one and two outside 0 to 31;
    // these last three kinds give 0 and not an error.
    const struct {
        int32_t direction;
        int32_t frames;
    } frames[] = {{0, 1}, {1, 3}, {2, 1}, {3, 0}, {7, 0}, {31, 0}, {-1, 0}, {32, 0}};
    for (const auto& f : frames)
        EXPECT_EQ(w_sprite_frames(sprite, f.direction), f.frames) << "direction " << f.direction;

    int32_t width = 0, height = 0;
    w_sprite_cell_size(sprite, &width, &height);
    EXPECT_EQ((std::vector<int32_t>{width, height}), (std::vector<int32_t>{4, 2}));
    w_window_size(&width, &height);
    EXPECT_EQ((std::vector<int32_t>{width, height}), (std::vector<int32_t>{640, 480}));

    w_window_title("hero.spr - direction 2 of 4 - 3 frames");
    EXPECT_STREQ(SDL_GetWindowTitle(wimbelWindow()), "hero.spr - direction 2 of 4 - 3 frames");
    w_window_resizable(1);  // the dummy driver cannot resize, so no more than that it does not fail

    // A scale that cannot be drawn is refused, and the sprite keeps its own.
    const std::string path = dir.file("wide.spr");
    // The last value is positive but too large: about 1.07 billion times a cell width of 4 exceeds
    // a 32-bit size.
    for (const int32_t scale : {0, -3, INT32_MAX / 2}) {
        testing::internal::CaptureStderr();
        w_sprite_scale(sprite, scale);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "libwimbel: " + path + ": scale " + std::to_string(scale) + " does not fit\n");
    }
    w_sprite_move(sprite, 0, 0);
    w_render_begin();
    w_sprite_draw(sprite);
    w_render_end();
    // Still 2x: 8 x 4 pixels.
    EXPECT_NE(pixelAt(7, 3).r, kBackground.r);
    // The cell is 4 x 2 pixels, so at 2x it ends at column 7 and row 3. Red is enough to tell it
    // from the background: cell 4 of this layout lies in the part of the sheet painted as cell 1,
    // with red 60 against 40.
    EXPECT_EQ(pixelAt(8, 3).r, kBackground.r);
    EXPECT_EQ(pixelAt(7, 4).r, kBackground.r);

    w_sprite_free(sprite);
    testing::internal::CaptureStderr();
    // The handle is stale now. The library has to recognise that and answer with a diagnostic
    // only.
    w_sprite_free(sprite);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "libwimbel: w_sprite_free: not a loaded sprite\n");
}

// Runs without w_init, so these calls must cope with a library that is not started as well as with
// a null sprite, and must do so silently.
TEST_F(Wimbel, NewCallsWithoutASpriteOrTheLibraryDoNothing)
{
    testing::internal::CaptureStderr();
    // Starts at -1 so that the zeros checked next can only have been written by w_window_size.
    int32_t width = -1, height = -1;
    w_window_size(&width, &height);
    EXPECT_EQ((std::vector<int32_t>{width, height}), (std::vector<int32_t>{0, 0}));
    w_window_title("title");
    w_window_resizable(1);
    w_sprite_cell_size(nullptr, &width, &height);
    EXPECT_EQ((std::vector<int32_t>{width, height}), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(w_sprite_frames(nullptr, 0), 0);
    w_sprite_scale(nullptr, 2);
    w_sprite_animate_pause(nullptr);
    w_sprite_animate_resume(nullptr);
    // A null sprite is ignored without a word, unlike a second free of a handle, which is
    // reported.
    w_sprite_free(nullptr);
    EXPECT_EQ(w_key_next(), W_KEY_NONE);
    w_loop();  // not started: returns at once
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Runs the real viewer as a separate process to check both layers together: the library's line has
// to come first, then the viewer's own.
TEST_F(Wimbel, ViewerFailuresPrintTheLibraryDiagnosticThenTheirOwnMessage)
{
    const std::string spr = dir.file("test.spr");
    const std::string missing = dir.file("missing.spr");
    const struct {
        const char* driver;
        std::vector<std::string> args;
        // Empty means that no failure is expected.
        std::string err;  // a trailing "*" stands for SDL's own text up to the line end
    } cases[] = {
        {"dummy",
         {missing, "0"},
         "libwimbel: " + missing + ": cannot open: No such file or directory\nUnable to open sprite " +
             missing + "\n"},
        {"dummy",
         {spr, "3"},
         "libwimbel: " + spr + ": direction 3 has no frames\nUnable to open sprite " + spr + "\n"},
        {"dummy", {spr, "0"}, ""},  // direction 0 is playable: the viewer runs until it is stopped
        {"nosuchdriver", {spr, "1"}, "libwimbel: no display: *\nlibWimbel failed to init\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.driver) + " " + c.args[1]);
        RunOptions options;
        options.environment = {std::string("SDL_VIDEODRIVER=") + c.driver};
        // The playable case has no end of its own and uses up this whole second, so the limit is
        // short.
        options.timeoutSeconds = 1;
        const RunResult run = runProgram(programPath("posebox"), c.args, options);
        EXPECT_EQ(run.out, "");
        if (c.err.empty()) {
            // Being stopped by the time limit is the success here: the viewer was still running
            // and had not given up.
            EXPECT_TRUE(run.timedOut) << run.err;
            continue;
        }
        EXPECT_EQ(run.status, 255);
        // Splits the expected text around the part that SDL words. What comes before the star must
        // match from the beginning, and what comes after it must match from the next line end on.
        const size_t star = c.err.find('*');
        if (star == std::string::npos) {
            EXPECT_EQ(run.err, c.err);
        } else {
            ASSERT_GE(run.err.size(), star);
            EXPECT_EQ(run.err.substr(0, star), c.err.substr(0, star));
            // Searched from the star on, so it finds the end of the line that holds SDL's text.
            const size_t lineEnd = run.err.find('\n', star);
            ASSERT_NE(lineEnd, std::string::npos) << run.err;
            EXPECT_EQ(run.err.substr(lineEnd), c.err.substr(star + 1));
        }
    }
}

// Starts the real viewer under the dummy driver and waits until the library
// has taken over SIGTERM, so that the signal reaches its handler.
pid_t startViewer(const std::string& sprite, const std::string& errPath)
{
    // Standard error goes to errPath, emptied on opening so that a second run does not see the
    // first one's text, and standard output is dropped. The function itself returns right after
    // the spawn; the caller polls catchesSignal before it sends anything. The result is the
    // process id, or -1 if the spawn failed.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const std::string program = programPath("posebox");
    // posix_spawn takes pointers to non-const char but does not write through them. The list has
    // to end in a null pointer.
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(sprite.c_str()),
                            const_cast<char*>("1"), nullptr};
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// Reads from Linux's /proc which signals the process has a handler for. The mask is hexadecimal
// with signal n at bit n - 1, so SIGTERM, 15, is 0x4000 and SIGINT, 2, is 0x2. A process that is
// gone has no such file and gives false.
bool catchesSignal(pid_t pid, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

// Waits up to 20 s for the process to end; its wait status, or -1.
int waitForExit(pid_t pid)
{
    // 2000 rounds of 10 ms make the 20 s. With WNOHANG waitpid returns 0 while the process runs,
    // so the loop keeps its own time limit.
    for (int i = 0; i < 2000; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
        usleep(10000);
    }
    // A process that did not end is killed and then waited for, so that neither it nor its zombie
    // outlives the test.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

// Complements the death tests with the finished program: a stop signal sent from outside while the
// viewer sits in its loop must lead to a normal exit.
TEST_F(Wimbel, RunningViewerEndsCleanlyOnSigtermAndSigint)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        const std::string errPath = dir.file("viewer.err");
        const pid_t pid = startViewer(dir.file("test.spr"), errPath);
        // Has to be fatal: with a pid of -1 the kill below would signal every process this user
        // may signal.
        ASSERT_GT(pid, 0);
        bool ready = false;
        // A signal sent before the handler is in place would kill the viewer by default and look
        // like a failure, so up to 20 s are spent waiting for it.
        for (int i = 0; i < 2000 && !(ready = catchesSignal(pid, signal)); ++i)
            usleep(10000);
        EXPECT_TRUE(ready);
        usleep(200000);  // let the frame loop run
        kill(pid, signal);
        const int status = waitForExit(pid);
        // Status 0 alone is not enough: WIFEXITED tells an exit from a death by the signal itself.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
        EXPECT_EQ(readText(errPath), "");
    }
}

}  // namespace

// Frame composition and presentation through the SDL renderer.  Runs under
// the dummy video driver, which the tests choose themselves.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <SDL2/SDL.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/i_system.h"
#include "core/m_cfgfile.h"
#include "core/v_patch.h"
#include "core/w_wad.h"
#include "frame/d_display.h"
#include "state/d_state.h"
#include "frame/i_video.h"
#include "frame/d_event.h"
#include "state/g_input.h"
#include "actors/p_deh.h"
#include "actors/p_player.h"
#include "audio/s_sound.h"
#include "menus/m_menu.h"
#include "net/net_client.h"
#include "render/r_main.h"
#include "saves/g_demo.h"
#include "screens/st_stuff.h"
#include "world/p_setup.h"
#include "frame/d_loop.h"
#include "frame/d_main.h"
#include "frame/d_titleloop.h"
#include "frame/g_compat.h"
#include "frame/g_game.h"
#include "frame/g_level.h"
#include "frame/g_ticcmd.h"
#include "frame/i_input.h"
#include "frame/i_palette.h"
#include "screens/v_colors.h"
#include "screens/f_wipe.h"
#include "support/game_flags.h"
#include "support/lump_directory.h"
#include "support/manual_clock.h"
#include "support/test_env.h"
#include "support/video_window.h"
#include "support/wad_builder.h"
#include "render/r_plane.h"
#include "render/r_settings.h"

// ---------------------------------------------------------------------------
// Recording versions of the drawing calls, installed through the display's
// and the 2D drawers' tables: they record what the frame asked for,
// and the full-screen picture is copied into the frame so that the
// presented window can be compared with it.

namespace
{
std::vector<const patch_t *> fullscreen_patches;
struct FillCall
{
    int x, y, w, h, colour;
};
std::vector<FillCall> fills;
int view_renders = 0;
int border_redraws = 0;
std::vector<std::pair<int, int>> shadowed_positions;

// Pixel of a column patch, or -1 where it is transparent.
int PatchPixel(const patch_t *patch, int x, int y)
{
    const byte *column = reinterpret_cast<const byte *>(patch) + patch->columnofs[x];
    while (column[0] != 0xFF)
    {
        const int top = column[0], length = column[1];
        if (y >= top && y < top + length)
        {
            return column[3 + y - top];
        }
        column += length + 4;
    }
    return -1;
}
void RecordFullScreen(patch_t *patch)
{
    fullscreen_patches.push_back(patch);
    for (int y = 0; y < std::min<int>(patch->height, 200); y++)
    {
        for (int x = 0; x < std::min<int>(patch->width, video.base_width); x++)
        {
            const int index = PatchPixel(patch, x, y);
            if (index < 0)
            {
                continue;
            }
            for (int sy = y1lookup[y]; sy <= y2lookup[y]; sy++)
            {
                for (int sx = x1lookup[x]; sx <= x2lookup[x]; sx++)
                {
                    if (truecolor_rendering)
                    {
                        dest_screen32[sy * linesize + sx] = palcolors[index];
                    }
                    else
                    {
                        dest_screen[sy * linesize + sx] = byte(index);
                    }
                }
            }
        }
    }
}

void RecordView(player_t *)
{
    view_renders++;
}

void RecordBorder(void)
{
    border_redraws++;
}

void RecordShadowed(int x, int y, int, int, patch_t *, const byte *, crop_t, const byte *, const byte *)
{
    shadowed_positions.push_back({x, y});
}

void RecordFill(int x, int y, int w, int h, byte colour)
{
    fills.push_back({x, y, w, h, colour});
}
} // namespace

namespace
{

// The title picture: palette index (x + 2y) & 255 at each pixel.
std::vector<uint8_t> TitlePattern(int w, int h, int shift)
{
    std::vector<int> pixels(size_t(w * h));
    for (int y = 0; y < h; y++)
    {
        for (int x = 0; x < w; x++)
        {
            pixels[size_t(y * w + x)] = (x + 2 * y + shift) & 255;
        }
    }
    return kvtest::MakePatch(w, h, pixels);
}

class Display : public ::testing::Test
{
  protected:
    kvtest::SavedGameFlags saved_flags_;
    // The suite's base data file, with the given disk icon.
    static void LoadBaseWad(const std::vector<uint8_t> &stdisk)
    {
        std::vector<uint8_t> skytran(65536, 0);
        ASSERT_NO_FATAL_FAILURE(kvtest::LoadWad(dir->File("base.wad"),
                                                {
                                                    {"PLAYPAL", kvtest::MakePlaypal(14)},
                                                    {"STDISK", stdisk},
                                                    {"SKYTRAN", skytran},
                                                    {"COLORMAP", kvtest::MakeColormap(34)},
                                                    {"C_START", {}},
                                                    {"C_END", {}},
                                                    {"TITLEPIC", TitlePattern(320, 200, 0)},
                                                    {"W_TITLEP", TitlePattern(320, 200, 5)},
                                                    {"CREDIT", TitlePattern(320, 200, 9)},
                                                    {"M_PAUSE", kvtest::MakePatch(40, 10, std::vector<int>(400, 4))},
                                                    // what the main menu draws when it opens
                                                    {"M_VARK", kvtest::MakePatch(8, 8, std::vector<int>(64, 6))},
                                                    {"M_SKULL1", kvtest::MakePatch(8, 8, std::vector<int>(64, 6))},
                                                    {"M_SKULL2", kvtest::MakePatch(8, 8, std::vector<int>(64, 6))},
                                                },
                                                true));
    }

    static std::vector<uint8_t> DiskIcon(int size)
    {
        return kvtest::MakePatch(size, size, std::vector<int>(size_t(size * size), 3));
    }

    // The expected pictures assume the dummy driver's 1024 x 768 screen,
    // whatever driver the environment names.
    static inline std::string saved_driver;
    static inline bool had_driver;
    // SDL, started for the suite, turns the tests' SIGTERM into a quit
    // request, whatever the test program was started with.
    static inline std::optional<kvtest::SignalNotIgnored> term;
    static inline int saved_gamma_off_fix;
    static inline int saved_lighting_mode;

    static void TearDownTestSuite()
    {
        // No window, no video subsystem and no data left for the suites
        // that follow: they start the video and load data of their own.
        I_ShutdownGraphics();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        term.reset();
        W_ResetDirectory();
        delete dir;
        dir = nullptr;
        gamma_off_fix = saved_gamma_off_fix;
        lighting_mode = saved_lighting_mode;
        if (had_driver)
        {
            setenv("SDL_VIDEODRIVER", saved_driver.c_str(), 1);
        }
        else
        {
            unsetenv("SDL_VIDEODRIVER");
        }
    }

    static void SetUpTestSuite()
    {
        const char *driver = getenv("SDL_VIDEODRIVER");
        had_driver = driver != nullptr;
        saved_driver = driver != nullptr ? driver : "";
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        term.emplace(SIGTERM);
        dir = new kvtest::TempDir;
        ASSERT_NO_FATAL_FAILURE(LoadBaseWad(DiskIcon(16)));

        saved_gamma_off_fix = gamma_off_fix;
        saved_lighting_mode = lighting_mode;
        kvtest::UseFrameSizedWindow();
        gamma_off_fix = 1; // exact palette colours
        lighting_mode = 0;
        I_InitGraphics();
    }

    // The frame's drawing calls and the 2D fills of both depths recorded.
    static inline display_calls_t real_calls;
    static inline const v_depth_drawers_t *real_drawers[2];
    static inline v_depth_drawers_t recording_drawers[2];

    void SetUp() override
    {
        real_calls = display_calls;
        display_calls = {RecordView, RecordBorder, RecordFullScreen, RecordShadowed};
        for (int depth = 0; depth < 2; depth++)
        {
            real_drawers[depth] = v_depth_drawers[depth];
            recording_drawers[depth] = *real_drawers[depth];
            recording_drawers[depth].fill_rect = RecordFill;
            v_depth_drawers[depth] = &recording_drawers[depth];
        }
        V_SelectDepth(truecolor_rendering);
        fullscreen_patches.clear();
        fills.clear();
        view_renders = 0;
        border_redraws = 0;
        shadowed_positions.clear();
        gamestate = GAMESTATE_DEMOSCREEN;
        wipegamestate = GAMESTATE_DEMOSCREEN;
        oldgamestate = GAMESTATE_DEMOSCREEN;
        pagename = "TITLEPIC";
        paused = 0;
        menuactive = 0;
        demoplayback = 0;
        noblit = 0;
        resetneeded = 0;
    }

    void TearDown() override
    {
        display_calls = real_calls;
        for (int depth = 0; depth < 2; depth++)
        {
            v_depth_drawers[depth] = real_drawers[depth];
        }
        V_SelectDepth(truecolor_rendering);
    }

    // The colour the window shows at (x, y).
    static uint32_t WindowPixel(int x, int y)
    {
        uint8_t rgb[3];
        SDL_Rect r = {x, y, 1, 1};
        EXPECT_EQ(SDL_RenderReadPixels(renderer, &r, SDL_PIXELFORMAT_RGB24, rgb, 3), 0) << SDL_GetError();
        return uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    }

    // The fixture palette's colour i is (i, 255 - i, 7i & 255).
    static uint32_t PaletteColour(int i)
    {
        i &= 255;
        return uint32_t(i) << 16 | uint32_t(255 - i) << 8 | uint32_t((i * 7) & 255);
    }

    static void ExpectWindowShowsPattern(int shift)
    {
        for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {0, 1}, {100, 50}, {319, 199}, {200, 120}})
        {
            EXPECT_EQ(WindowPixel(x, y), PaletteColour(x + 2 * y + shift)) << x << "," << y;
        }
    }

    static kvtest::TempDir *dir;
};

kvtest::TempDir *Display::dir = nullptr;

TEST_F(Display, TitlePageIsDrawnAndPresented)
{
    ASSERT_EQ(video.width, 320);
    ASSERT_EQ(video.height, 200);
    struct
    {
        const char *page;
        const char *lump;
        int shift;
    } cases[] = {
        {"TITLEPIC", "W_TITLEP", 5}, // its widescreen variant wins
        {"CREDIT", "CREDIT", 9},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.page);
        fullscreen_patches.clear();
        pagename = c.page;
        D_Display();
        ASSERT_EQ(fullscreen_patches.size(), 1u);
        EXPECT_EQ(fullscreen_patches[0], V_CachePatchNum(W_GetNumForName(c.lump), TAG_CACHE));
        ExpectWindowShowsPattern(c.shift);
    }
}

TEST_F(Display, DiskIconLargerThanItsBufferIsLeftOut)
{
    // The icon buffer holds 16 x 16 virtual pixels; an add-on's bigger
    // STDISK must not be drawn past it (the sanitizer would stop here).
    ASSERT_NO_FATAL_FAILURE(LoadBaseWad(DiskIcon(32)));
    I_InitDiskFlash8();
    I_InitDiskFlash32();
    ASSERT_NO_FATAL_FAILURE(LoadBaseWad(DiskIcon(16)));
    I_InitDiskFlash8();
}

TEST_F(Display, DiskIconShorterThanAPictureHeaderIsLeftOut)
{
    // 0 to 7 bytes cannot hold a picture header; reading its offsets
    // would run past the lump (the sanitizer would stop here).
    for (size_t size = 0; size < 8; ++size)
    {
        SCOPED_TRACE(size);
        ASSERT_NO_FATAL_FAILURE(LoadBaseWad(std::vector<uint8_t>(size, 1)));
        I_InitDiskFlash8();
        I_InitDiskFlash32();
    }
    ASSERT_NO_FATAL_FAILURE(LoadBaseWad(DiskIcon(16)));
    I_InitDiskFlash8();
}

TEST_F(Display, NoPageYetDrawsBlack)
{
    v_darkest_color = 7;
    std::memset(I_VideoBuffer, 99, size_t(video.width) * video.height);
    pagename = nullptr;
    D_Display();
    EXPECT_TRUE(fullscreen_patches.empty());
    for (int i = 0; i < video.width * video.height; i++)
    {
        ASSERT_EQ(I_VideoBuffer[i], 7) << i;
    }
    EXPECT_EQ(WindowPixel(10, 10), PaletteColour(7));
    v_darkest_color = 0;
}

TEST_F(Display, DemoBarLengthFollowsPlayback)
{
    v_darkest_color = 1;
    v_lightest_color = 2;
    demoplayback = 1;
    demobar = 1;
    struct
    {
        int tic, total;
        int length; // -1: no bar
    } cases[] = {{50, 200, 80}, {0, 200, 0}, {500, 200, 320}, {10, 0, -1}, {10, -5, -1}};
    for (const auto &c : cases)
    {
        fills.clear();
        old_progress = 0;
        playback_tic = c.tic;
        playback_totaltics = c.total;
        D_Display();
        if (c.length < 0)
        {
            EXPECT_TRUE(fills.empty()) << c.total;
            continue;
        }
        ASSERT_EQ(fills.size(), 2u);
        EXPECT_EQ(fills[0].x, 0);
        EXPECT_EQ(fills[0].y, 198);
        EXPECT_EQ(fills[0].w, c.length);
        EXPECT_EQ(fills[0].colour, 1);
        EXPECT_EQ(fills[1].y, 199);
        EXPECT_EQ(fills[1].colour, 2);
        EXPECT_EQ(old_progress, c.length);
    }
    demoplayback = 0;
}

TEST_F(Display, StateChangeWipesOnceAndDefersTheVideoReset)
{
    wipegamestate = GAMESTATE_LEVEL;
    screen_wipe_internal = 2;
    resetneeded = 1;
    D_Display();
    EXPECT_EQ(wipegamestate, GAMESTATE_DEMOSCREEN);
    EXPECT_EQ(go, 0);
    EXPECT_EQ(screen_wipe_internal, -1);
    EXPECT_EQ(resetneeded, 1); // not in the frame that starts a wipe
    ExpectWindowShowsPattern(5);

    D_Display();
    EXPECT_EQ(resetneeded, 0);
    ExpectWindowShowsPattern(5);
}

// Drawn straight into the streaming texture, the frame memory of a new lock
// does not hold the last presented frame: the wipe starts from the frame's
// own copy of it.  Here the new lock's memory is filled with rubbish first.
std::vector<pixel32_t> wipe_start_seen;

int RecordWipeStart(int width, int height, int tics)
{
    wipe_start_seen.clear();
    if (wipe_scr32_start)
    {
        wipe_start_seen.assign(wipe_scr32_start, wipe_scr32_start + size_t(width) * size_t(height));
    }
    return wipe_init(width, height, tics);
}

TEST_F(Display, WipeFromTheTextureStartsFromTheKeptFrame)
{
    I_ShutdownGraphics();
    lighting_mode = 2;
    draw_to_texture = 1;
    I_InitGraphics();
    ASSERT_EQ(truecolor_rendering, 1);

    D_Display();
    ExpectWindowShowsPattern(5);

    LockFrameTexture();
    ASSERT_NE(I_VideoBuffer32, nullptr);
    for (int y = 0; y < video.height; y++)
    {
        std::fill_n(I_VideoBuffer32 + size_t(y) * size_t(video.pitch), video.width, 0x12345678u);
    }
    const wipe_t saved = wipes[WIPE_NONE];
    wipes[WIPE_NONE].init = RecordWipeStart;
    wipegamestate = GAMESTATE_LEVEL;
    screen_wipe_internal = WIPE_NONE;
    D_Display();
    wipes[WIPE_NONE] = saved;

    ASSERT_EQ(wipe_start_seen.size(), size_t(video.width) * size_t(video.height));
    for (auto [x, y] : {std::pair{0, 0}, {100, 50}, {319, 199}})
    {
        EXPECT_EQ(wipe_start_seen[size_t(y) * size_t(video.width) + size_t(x)] >> 24, uint32_t((x + 2 * y + 5) & 255))
            << x << "," << y;
    }
    ExpectWindowShowsPattern(5);

    I_ShutdownGraphics();
    draw_to_texture = 0;
    lighting_mode = 0;
    I_InitGraphics();
}

// A quit request in the middle of a wipe, made the ways the window system
// makes one.  Under a clock that stands still a wipe never ends by itself;
// the request must cut it short and end the program, and the exit must find
// the wipe over: its blocks freed and the new picture whole in the frame.
struct CutWipe
{
    int kind;
    void (*quit)(void);
    bool armed = false; // as in the game: the quit unwinds to the main loop
};
CutWipe cut_wipe;
wipe_t uncut_row;
int wipe_passes;
std::vector<byte> end_picture;

void SendTerm(void)
{
    kill(getpid(), SIGTERM); // SDL turns it into a quit request
}

// As the game program receives it: its own handler raises the quit flag.
void CaughtTerm(void)
{
    kvtest::DefaultSignals();
    I_CatchQuitSignals();
    raise(SIGTERM);
}

void CloseWindow(void)
{
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(screen);
    SDL_PushEvent(&close);
    SDL_Event quit{};
    quit.type = SDL_QUIT; // what SDL adds when the last window closes
    SDL_PushEvent(&quit);
}

int CountedPass(int width, int height, int tics)
{
    if (++wipe_passes == 1)
    {
        end_picture.assign(wipe_scr_end, wipe_scr_end + size_t(width) * size_t(height));
    }
    if (wipe_passes == 3)
    {
        cut_wipe.quit();
    }
    if (wipe_passes == 100)
    {
        return 1; // not cut: the wipe ends here and the frame returns
    }
    return uncut_row.do_wipe(width, height, tics);
}

void ReportWipeAtExit(void)
{
    const bool freed = !wipe_scr_start && !wipe_scr_end && !wipe_scr32_start && !wipe_scr32_end && !ybuff1 && !ybuff2;
    bool whole = !end_picture.empty();
    for (int y = 0; whole && y < video.height; y++)
    {
        whole = std::memcmp(I_VideoBuffer + size_t(y) * size_t(video.pitch),
                            end_picture.data() + size_t(y) * size_t(video.width), size_t(video.width))
                == 0;
    }
    std::fprintf(stderr, "after pass %d: go %d, %s, %s\n", wipe_passes, go, freed ? "freed" : "held",
                 whole ? "whole" : "half");
}

void RunCutWipe(void)
{
    noblit = 1; // composed and wiped, not presented
    std::fill_n(I_VideoBuffer, size_t(video.pitch) * size_t(video.height), byte(0));
    uncut_row = wipes[cut_wipe.kind];
    wipes[cut_wipe.kind].do_wipe = CountedPass;
    screen_wipe_internal = cut_wipe.kind;
    wipegamestate = GAMESTATE_LEVEL;
    I_AtExitPrio(ReportWipeAtExit, true, "ReportWipeAtExit", 0);
    if (!cut_wipe.armed)
    {
        D_Display();
        return;
    }
    I_ArmQuitAnswer(I_Quit);
    try
    {
        D_Display();
    }
    catch (const quit_unwind_t &)
    {
        I_RunQuitAnswer(); // as the main loop answers it
    }
    std::fprintf(stderr, "the frame ended whole\n");
}

TEST_F(Display, QuitRequestCutsAWipeShort)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    kvtest::ManualClock clock;
    const CutWipe cases[] = {
        {WIPE_MELT, SendTerm},   {WIPE_MELT, CloseWindow}, {WIPE_CROSSFADE, CloseWindow},
        {WIPE_FIZZLE, SendTerm}, {WIPE_FADE, CloseWindow}, {WIPE_MELT, CaughtTerm},
        {WIPE_MELT, CloseWindow, true}, {WIPE_FADE, CaughtTerm, true},
    };
    for (const CutWipe &c : cases)
    {
        SCOPED_TRACE(c.kind);
        SCOPED_TRACE(c.quit == SendTerm ? "SIGTERM" : c.quit == CaughtTerm ? "SIGTERM caught" : "window close");
        SCOPED_TRACE(c.armed ? "unwound" : "ended where it stood");
        cut_wipe = c;
        EXPECT_EXIT(RunCutWipe(), testing::ExitedWithCode(0), "after pass 3: go 0, freed, whole");
    }
    GTEST_FLAG_SET(death_test_style, style);
}

// A quit signalled at a step of the view's drawing (a subsector walked, a
// thing drawn), inside a step that changed a saved setting for its
// duration and puts it back however it ends: the frame unwinds through
// it to the main loop, and the configuration written at exit holds the
// player's value.
int view_steps_back;
void ChangingView(player_t *)
{
    struct passing_t
    {
        int was = screenblocks;
        passing_t() { screenblocks = 3; }
        ~passing_t() { screenblocks = was; }
    } passing;
    raise(SIGTERM); // delivered to this thread before raise returns
    I_QuitStep();
    ++view_steps_back;
}

void ReportTheFrame(void)
{
    std::fprintf(stderr, "%d steps came back, view size %d\n", view_steps_back, screenblocks);
}

TEST_F(Display, AQuitAtAStepOfTheViewUnwindsThroughTheFrame)
{
    const std::string config = dir->File("kestro-vark.cfg");
    std::remove(config.c_str());
    gamestate = GAMESTATE_LEVEL;
    wipegamestate = GAMESTATE_LEVEL;
    oldgamestate = GAMESTATE_LEVEL;
    viewactive = viewactivestate = 1;
    menuactivestate = 0;
    setsizeneeded = 0;
    EXPECT_EXIT(
        {
            I_ResetSystemState();
            free(defaultfile);
            defaultfile = strdup(config.c_str());
            M_LoadDefaults();
            setsizeneeded = 0;
            screenblocks = 9; // the player's
            I_AtExitPrio(M_SaveDefaults, false, "M_SaveDefaults", 2);
            I_AtExitPrio(ReportTheFrame, true, "ReportTheFrame", 0);
            kvtest::DefaultSignals();
            I_CatchQuitSignals();
            I_ArmQuitAnswer(I_Quit);
            mobj_t body{};
            displayplayer = 0;
            players[0].mo = &body;
            gametic = 5;
            display_calls.render_player_view = ChangingView;
            try
            {
                D_Display();
            }
            catch (const quit_unwind_t &)
            {
                I_RunQuitAnswer(); // as the main loop answers it
            }
            std::exit(3); // the frame ran whole
        },
        testing::ExitedWithCode(0), "0 steps came back, view size 9\n");
    const std::vector<uint8_t> saved = kvtest::ReadFile(config);
    const std::string text(saved.begin(), saved.end());
    const size_t at = text.find("\nscreenblocks ");
    ASSERT_NE(at, std::string::npos) << "the configuration is written";
    const std::string line = text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    EXPECT_EQ(line.substr(line.find_last_not_of("0123456789") + 1), "9") << line;
    gamestate = GAMESTATE_DEMOSCREEN;
    wipegamestate = GAMESTATE_DEMOSCREEN;
    oldgamestate = GAMESTATE_DEMOSCREEN;
}

TEST_F(Display, LevelFrameOrder)
{
    gamestate = GAMESTATE_LEVEL;
    wipegamestate = GAMESTATE_LEVEL;
    oldgamestate = GAMESTATE_LEVEL;
    scaledviewwidth = 200; // a reduced view
    viewactivestate = 1;
    viewactive = 1;
    menuactivestate = 0;
    borderdrawcount = 0;
    setsizeneeded = 0;
    dynamic_resolution = 0;

    mobj_t body{};
    displayplayer = 0;
    players[0].mo = &body;
    gametic = 0;
    D_Display();
    EXPECT_EQ(view_renders, 0); // no view before the first tic
    gametic = 5;
    players[0].mo = nullptr;
    D_Display();
    EXPECT_EQ(view_renders, 0); // nor without the displayed player's body
    players[0].mo = &body;
    D_Display();
    EXPECT_EQ(view_renders, 1);
    EXPECT_EQ(border_redraws, 0);

    menuactive = 1; // opening a menu restores the border
    D_Display();
    menuactive = 0;
    D_Display(); // and so does closing it
    D_Display();
    EXPECT_EQ(border_redraws, 2);

    paused = 1;
    scaledviewx = 60;
    scaledviewy = 10;
    D_Display();
    ASSERT_EQ(shadowed_positions.size(), 1u);
    EXPECT_EQ(shadowed_positions[0], std::make_pair(60 + (200 - 40) / 2, 14));
    paused = 0;
    gametic = 0;
    gamestate = GAMESTATE_DEMOSCREEN;
    players[0].mo = nullptr;
}

TEST_F(Display, ColourDepthSwitchesAtTheNextFrame)
{
    lighting_mode = 2;
    I_DeferredInitColor();
    EXPECT_EQ(truecolor_rendering, 0); // nothing changes before the frame
    EXPECT_NE(I_VideoBuffer, nullptr);

    D_Display();
    EXPECT_EQ(truecolor_rendering, 1);
    EXPECT_EQ(I_VideoBuffer, nullptr);
    ASSERT_NE(I_VideoBuffer32, nullptr);
    EXPECT_EQ(V_FillRect, v_depth_drawers[1]->fill_rect);
    EXPECT_EQ(DrawPlane, &DrawPlane32);
    EXPECT_EQ(DrawPatchColumnTRTL, &DrawPatchColumn32TRTL);
    EXPECT_EQ(R_DrawColumn, &DrawColumn32);
    EXPECT_EQ(I_InitDiskFlash, &I_InitDiskFlash32);
    ExpectWindowShowsPattern(5);
    // The true-colour frame keeps palette indices in the top byte.
    EXPECT_EQ(I_VideoBuffer32[0] >> 24, 5u);

    lighting_mode = 0;
    I_DeferredInitColor();
    D_Display();
    EXPECT_EQ(truecolor_rendering, 0);
    EXPECT_NE(I_VideoBuffer, nullptr);
    EXPECT_EQ(I_VideoBuffer32, nullptr);
    EXPECT_EQ(V_FillRect, v_depth_drawers[0]->fill_rect);
    EXPECT_EQ(R_DrawColumn, &DrawColumn8);
    ExpectWindowShowsPattern(5);
}

TEST_F(Display, PaletteChangeShowsAtTheNextPresent)
{
    red_intensity = 0;
    reset_palette_pending = 1;
    D_Display();
    EXPECT_EQ(WindowPixel(100, 50) >> 16, 0u);
    red_intensity = 100;
    reset_palette_pending = 1;
    D_Display();
    ExpectWindowShowsPattern(5);
}

} // namespace

namespace
{

// The rectangle of the window that is not black after a present: the
// presented frame (no fixture palette colour is black).
SDL_Rect PresentedArea(void)
{
    int w = 0, h = 0;
    EXPECT_EQ(SDL_GetRendererOutputSize(renderer, &w, &h), 0) << SDL_GetError();
    // Read the whole output, not just the letterboxed viewport.
    SDL_RenderSetLogicalSize(renderer, 0, 0);
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    EXPECT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), w * 3), 0) << SDL_GetError();
    ResetLogicalSize();
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; y++)
    {
        for (int x = 0; x < w; x++)
        {
            const uint8_t *p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
            if (p[0] | p[1] | p[2])
            {
                x0 = std::min(x0, x), y0 = std::min(y0, y);
                x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
        }
    }
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

} // namespace

// With aspect-ratio correction the 200-row frame is shown 240 rows tall and
// keeps that shape in a window (or fullscreen display) of another ratio:
// black bars fill the rest unless stretching to fit is asked for.
TEST_F(Display, FrameKeepsItsAspectInTheWindow)
{
    struct
    {
        const char *label;
        int widescreen, window_w, window_h, stretch, full; // window size unless fullscreen
        SDL_Rect shown;
    } cases[] = {
        {"4:3 in a wide window", 0, 800, 400, 0, 0, {133, 0, 533, 400}},
        {"4:3 in a tall window", 0, 640, 720, 0, 0, {0, 120, 640, 480}},
        {"16:9 in a 4:3 window", 3, 640, 480, 0, 0, {0, 60, 640, 360}},
        {"stretched to the window", 0, 800, 400, 1, 0, {0, 0, 800, 400}},
        // The dummy display is 1024 x 768.
        {"16:9 fullscreen on 4:3", 3, 0, 0, 0, 1, {0, 95, 1024, 577}},
    };
    correct_aspect_ratio = 1;
    unscaled_actualheight = 240;
    for (const int smooth : {0, 1})
    {
        for (const auto &c : cases)
        {
            SCOPED_TRACE(std::string(c.label) + (smooth ? ", smooth" : ", sharp"));
            smooth_scaling = smooth;
            stretch_to_fit = c.stretch;
            default_widescreen = c.widescreen;
            resetneeded = 1;
            D_Display(); // video reset
            ASSERT_EQ(actualheight, 240);
            if (c.full)
            {
                fullscreen = 1;
                toggle_fullscreen = 1;
            }
            else
            {
                // A window the user resized to another shape.
                SDL_SetWindowSize(screen, c.window_w, c.window_h);
                int w = 0, h = 0;
                SDL_GetWindowSize(screen, &w, &h);
                ASSERT_EQ(w, c.window_w);
                ASSERT_EQ(h, c.window_h);
            }
            D_Display();
            const SDL_Rect r = PresentedArea();
            EXPECT_NEAR(r.x, c.shown.x, 1);
            EXPECT_NEAR(r.y, c.shown.y, 1);
            EXPECT_NEAR(r.w, c.shown.w, 1);
            EXPECT_NEAR(r.h, c.shown.h, 1);
            if (c.full)
            {
                fullscreen = 0;
                toggle_fullscreen = 1;
                D_Display();
            }
        }
    }

    // Back to the suite's window the size of the frame.
    correct_aspect_ratio = 0;
    unscaled_actualheight = 200;
    smooth_scaling = 0;
    stretch_to_fit = 1;
    default_widescreen = 0;
    window_width = 320;
    window_height = 200;
    resetneeded = 1;
    D_Display();
    ASSERT_EQ(video.width, 320);
    ExpectWindowShowsPattern(5);
}

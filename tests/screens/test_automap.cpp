// The automap on a level made with the map builder: opening, panning,
// zooming and reopening, the modes, the colour of each kind of line, marks,
// the AMAPDEF reader, the colour presets and palette remapping, and the
// minimap window at every screen size.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/i_threads.h"
#include "core/m_array.h"
#include "core/m_random.h"
#include "core/w_wad.h"
#include "core/m_scope.h"
#include "render/r_main.h"
#include "screens/am_map.h"
#include "screens/hu_stuff.h"
#include "render/r_view.h"
#include "world/p_maputl.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "state/m_inputids.h"
#include "state/p_records.h"
#include "state/v_screen.h"
#include "support/automap_fixture.h"
#include "support/lump_directory.h"
#include "support/manual_clock.h"
#include "support/map_loader.h"
#include "support/sbardef_builder.h"
#include "support/test_env.h"
#include "support/kept_value.h"

// Drives the automap through its event responder, ticker and drawer on a small built level, and
// checks the resulting globals, messages and pixels. The Automap fixture loads the level, replaces
// the frame hooks with ones that read a few file-level variables, and sets the automap's state by
// hand. Its Press and Release send single events, and Tic runs a frame and a tic. Because nearly
// everything under test is global state, SetUp saves what the tests change and TearDown puts it
// back, while a test that touches other globals restores them itself. The AmapDef fixture is
// separate: it loads WADs with one chosen AMAPDEF lump and checks how that lump is read or
// refused.
extern int show_toggle_messages;

namespace
{

using kvtest::AutomapFrame;

// These stand outside the fixture because the hooks set in SetUp are lambdas without captures,
// which can read only variables of static lifetime. SetUp resets them for each test.
std::set<int> pressed, released;
bool shift_down;
// What the map_cheat_stage hook answers. At 1 the lines of the level are drawn though none has
// been seen; the minimap and batch tests use 2.
int cheat_stage;

// The fixture level: an outer room of 1024 units (lines 0-3, sector 0),
// and three square sectors inside it with two-sided walls: sector 1 at
// (128, 128) (lines 4-7), sector 2 at (512, 128) (lines 8-11, secret),
// sector 3 at (128, 512) (lines 12-15, floor 32, tag 7).
kvtest::MapData FixtureMap()
{
    kvtest::MapData map;
    map.AddSector();
    map.AddRoom(0, {{0, 0}, {0, 1024}, {1024, 1024}, {1024, 0}});
    // The sector is added first, so that its index is known to its four walls. They run up the
    // left side, along the top, down the right and back along the bottom, which keeps the square
    // on each wall's right, the front side in Doom, and the outer room behind it. The order of
    // calls fixes the line and sector numbers that the colour tests use, so a new shape belongs
    // after these.
    auto square = [&](int x, int y, const kvtest::MapSector &sector) {
        const int s = map.AddSector(sector);
        map.AddWall(x, y, x, y + 128, s, 0);
        map.AddWall(x, y + 128, x + 128, y + 128, s, 0);
        map.AddWall(x + 128, y + 128, x + 128, y, s, 0);
        map.AddWall(x + 128, y, x, y, s, 0);
    };
    square(128, 128, {});
    // Apart from its special this sector has the heights of the outer room, so only being secret
    // can give its lines a colour.
    kvtest::MapSector secret;
    secret.special = 9;
    square(512, 128, secret);
    kvtest::MapSector raised;
    raised.floor = 32;
    raised.tag = 7;
    square(128, 512, raised);
    return map;
}

// Sets up an automap that is closed and has no last level, over the fixture level, with the player
// at (300, 400) in the outer room. The tests read and write the automap's own globals directly, so
// what they see depends on SetUp having set each of these.
struct Automap : ::testing::Test
{
    void SetUp() override
    {
        saved_hooks = frame_hooks;
        saved_view = {viewx, viewy, viewangle};
        // The settings the tests change are put back afterwards: other
        // drawing (the status bar's minimap) sees the defaults.
        saved_settings.clear();
        // Values are saved in the order of Settings(), and TearDown pairs them with its pointers
        // by index, so both calls must give the same list in the same order.
        for (int *setting : Settings())
        {
            saved_settings.push_back(*setting);
        }
        // The automap asks by input number whether an input is active and does not find it in the
        // event, so a press is made by putting its number in the set while the responder runs.
        frame_hooks.input_activated = [](int n) { return pressed.count(n) > 0; };
        frame_hooks.input_deactivated = [](int n) { return released.count(n) > 0; };
        frame_hooks.shift_held = [] { return shift_down; };
        frame_hooks.map_cheat_stage = [] { return cheat_stage; };
        frame_hooks.slot_blocks_map_toggle = [] { return false; };
        frame_hooks.slot_blocks_map_pad = [] { return false; };
        frame_hooks.aspect_corrected = [] { return false; };
        pressed.clear();
        released.clear();
        shift_down = false;
        cheat_stage = 0;

        std::vector<kvtest::Lump> lumps = kvtest::BuildMapLumps(FixtureMap());
        // A single PLAYPAL means that the configured colours are used as they are. The remapping
        // that a second palette causes has a test of its own.
        lumps.push_back({"PLAYPAL", kvtest::MakePlaypal(1)});
        for (const kvtest::Lump &digit : kvtest::MarkDigitLumps())
        {
            lumps.push_back(digit);
        }
        lumps.push_back({"AMAPDEF", kvtest::Bytes(kvtest::JsonLump("automap", "1.0.0", kvtest::SampleAmapDefData()))});
        kvtest::LoadLevelLumps(dir.File("level.wad"), lumps);

        thing = {};
        // World coordinates carry 16 fraction bits, so 300 << 16 is 300 map units. The point lies
        // in the outer room, outside all three squares.
        thing.x = 300 << 16;
        thing.y = 400 << 16;
        thing.radius = 16 << 16;
        players[0] = {};
        // The player points into the fixture itself, which is why TearDown clears players[0]
        // before the fixture is destroyed.
        players[0].mo = &thing;
        displayplayer = consoleplayer = 0;
        playeringame[0] = 1;
        viewx = thing.x;
        viewy = thing.y;
        viewangle = 0;
        gamemap = gameepisode = 1;
        leveltime = oldleveltime = 0;
        uncapped = 0;
        netgame = deathmatch = 0;
        // The level's version decides how some specials are read: the colour rows expect an exit
        // colour from a generalized sector at 221 and a plain wall at 203.
        demo_version = 221;

        followplayer = 1;
        automapoverlay = automaprotate = automap_grid = 0;
        minimap_double_press = 0;
        map_keyed_door = 1;
        map_secret_after = 0;
        map_smooth_lines = 0;
        map_line_thickness = 0;
        mapcolor_preset = 2;
        // Puts the third column of the preset table, index 2, into the configured colours.
        // AM_ApplyColors then works out the current colours that the drawing uses, so it has to
        // follow this loop.
        for (int i = 0; i < NUM_MAPCOLORS - 1; i++)
        {
            *mapcolors[i].configured = mapcolors[i].preset[2];
        }
        AM_ApplyColors();

        automapactive = 0;
        stopped = 1;
        // No level has the number -1, so the first opening counts as a new level and centres on
        // the player at the initial scale.
        lastlevel = lastepisode = -1;
        bigstate = 0;
        markpointnum = 0;
        pointed_mark_index = -1;
        minimap_window = {};
        last_full_automap = 0;
        am_refresh_background = 0;
        show_messages = 1;
        show_toggle_messages = 1;
    }

    void TearDown() override
    {
        // A test may end with the map still open. It is closed while the hooks and the player are
        // still those of the test, before they are replaced below.
        if (automapactive)
        {
            AM_Stop();
        }
        minimap_window = {};
        // The next automap opens as on a new level.
        lastlevel = lastepisode = -1;
        bigstate = 0;
        pointed_mark_index = -1;
        frame_hooks = saved_hooks;
        // The configured colours are among these settings, so the current colours must be worked
        // out again once the loop is done; otherwise later tests would draw with this test's
        // colours.
        const std::vector<int *> settings = Settings();
        for (size_t i = 0; i < settings.size(); i++)
        {
            *settings[i] = saved_settings[i];
        }
        AM_ApplyColors();
        viewx = saved_view.x;
        viewy = saved_view.y;
        viewangle = saved_view.angle;
        players[0] = {};
        markpointnum = 0;
        W_ResetDirectory();
    }

    // One event of the input: a press (key, or a mouse button), or a release.
    bool Press(int input, event_type_t type = EVENT_KEY_DOWN, int button = 0)
    {
        pressed = {input};
        const event_t ev = {type, button, 0, 0, 0};
        const bool taken = AM_Responder(&ev);
        // Emptied at once, so that a later event of another kind does not find this input still
        // active.
        pressed.clear();
        return taken;
    }
    bool Release(int input)
    {
        released = {input};
        const event_t ev = {EVENT_KEY_UP, 0, 0, 0, 0};
        const bool taken = AM_Responder(&ev);
        released.clear();
        return taken;
    }
    std::string Message() const
    {
        // The message pointer is null until something is shown, and a std::string must not be
        // built from null.
        return players[0].message ? players[0].message : "";
    }
    // One tic and one frame.
    void Tic()
    {
        // The frame is drawn before the ticker runs, so a change that the ticker makes is on the
        // screen only after the next AM_Drawer.
        AM_Drawer();
        AM_Ticker();
        gametic++;
        leveltime++;
    }

    // The globals that a test may change without restoring them. A global not listed here, such as
    // minimap, casual_play or map_hitboxes, has to be put back by the test that changes it.
    static std::vector<int *> Settings()
    {
        std::vector<int *> settings = {&followplayer,       &default_followplayer, &automapoverlay,  &automaprotate,    &automap_grid,
                                       &minimap_double_press, &map_keyed_door, &map_secret_after, &map_smooth_lines,
                                       &map_line_thickness, &mapcolor_preset, &show_messages,    &show_toggle_messages,
                                       &gamemap,            &gameepisode,     &demo_version,     &uncapped,
                                       &viewactive,         &playeringame[0]};
        for (int i = 0; i < NUM_MAPCOLORS - 1; i++)
        {
            settings.push_back(mapcolors[i].configured);
        }
        return settings;
    }

    kvtest::TempDir dir;
    frame_hooks_t saved_hooks;
    std::vector<int> saved_settings;
    struct
    {
        fixed_t x, y;
        angle_t angle;
    } saved_view = {};
    mobj_t thing;
};

TEST_F(Automap, ReopeningKeepsTheViewAndANewLevelRecentres)
{
    AutomapFrame frame(400, 0, false);
    ASSERT_TRUE(Press(input_map));
    ASSERT_TRUE(automapactive);
    const int initial_scale = scale_mtof;
    // Automap coordinates carry 12 fraction bits and world coordinates 16, hence the shift by 4:
    // 300 << 16 becomes 300 * 4096 = 1228800. The centre is the left edge plus half the width.
    EXPECT_EQ(m_x + m_w / 2, thing.x >> 4);
    EXPECT_EQ(m_y + m_h / 2, thing.y >> 4);

    // Pan right for a few tics, then zoom in one notch.  The follow key is
    // the player's own choice: the configuration keeps it too.
    EXPECT_TRUE(Press(input_map_follow));
    EXPECT_EQ(Message(), "Follow Mode OFF");
    EXPECT_EQ(default_followplayer, 0);
    EXPECT_TRUE(Press(input_map_right));
    for (int i = 0; i < 5; i++)
    {
        Tic();
    }
    Release(input_map_right);
    Tic();
    EXPECT_TRUE(Press(input_map_zoomin, EVENT_MOUSE_BUTTON_DOWN, 5));
    Tic();
    // Taken after the last tic, when the pan key is up and the wheel's step is done, so nothing is
    // left in motion that could change the view between closing and reopening.
    const int64_t x = m_x, y = m_y, w = m_w;
    const int scale = scale_mtof;
    EXPECT_GT(m_x + m_w / 2, thing.x >> 4);
    EXPECT_NE(scale, initial_scale);

    // The same key closes the map. Reopening on the same level must give back exactly these
    // numbers, not a view worked out afresh from the player.
    ASSERT_TRUE(Press(input_map));
    EXPECT_FALSE(automapactive);
    EXPECT_TRUE(viewactive);
    ASSERT_TRUE(Press(input_map));
    EXPECT_EQ(scale_mtof, scale);
    EXPECT_EQ(m_x, x);
    EXPECT_EQ(m_y, y);
    EXPECT_EQ(m_w, w);

    // A new level opens centred on the player at the initial scale, even
    // with follow mode off.
    Press(input_map);
    // The level number now differs from the one the automap last opened on, which is enough to
    // make it a new level; no other level is loaded.
    gamemap = 2;
    Press(input_map);
    EXPECT_EQ(scale_mtof, initial_scale);
    EXPECT_EQ(m_x + m_w / 2, thing.x >> 4);
    EXPECT_FALSE(followplayer);
}

TEST_F(Automap, WheelNotchZoomsExactlyOneStepAndHeldKeysEveryTic)
{
    AutomapFrame frame(400, 0, false);
    Press(input_map);
    // Zoomed out to the minimum first, so that zooming in is not clamped.
    scale_mtof = min_scale_mtof;
    // The two scales are inverses in 16.16 fixed point, where 65536 is 1. Setting one by hand
    // without the other would leave lengths in map units that do not fit the drawn scale.
    scale_ftom = AM_FixedDiv(65536, scale_mtof);
    const int start = scale_mtof;

    EXPECT_TRUE(Press(input_map_zoomin, EVENT_MOUSE_BUTTON_DOWN, 5));
    Tic();
    // The multiplier is a 16.16 number, so 65536 would leave the scale unchanged. The product is
    // taken in 64 bits because it can exceed an int before the shift.
    EXPECT_EQ(scale_mtof, int((int64_t(start) * m_zoomin_mouse) >> 16));
    Tic();
    EXPECT_EQ(scale_mtof, int((int64_t(start) * m_zoomin_mouse) >> 16)) << "one notch, one step";

    const int before = scale_mtof;
    EXPECT_TRUE(Press(input_map_zoomin));
    Tic();
    Tic();
    // The key was pressed once and not released, so both tics zoom. The result is cut to a whole
    // number after each of them, and the expected value is nested in the same way: one
    // multiplication by the squared factor could differ in the last digit.
    EXPECT_EQ(scale_mtof, int((int64_t(int((int64_t(before) * m_zoomin_kbd) >> 16)) * m_zoomin_kbd) >> 16));
    EXPECT_TRUE(Press(input_map_zoomout));
    // The zoom-in key is still held from above, so now both are down and the scale has to stand
    // still.
    const int both = scale_mtof;
    Tic();
    EXPECT_EQ(scale_mtof, both) << "both zoom keys held";
    Release(input_map_zoomin);
    Release(input_map_zoomout);

    // Zooming out stops where the level fits; in where 32 units fill the height.
    for (int i = 0; i < 400; i++)
    {
        // One notch gives one step, so each tic needs a press of its own. The count only has to be
        // large enough to reach the limit from any scale; further notches must leave the scale
        // there.
        Press(input_map_zoomout, EVENT_MOUSE_BUTTON_DOWN, 6);
        Tic();
    }
    EXPECT_EQ(scale_mtof, min_scale_mtof);
    for (int i = 0; i < 400; i++)
    {
        Press(input_map_zoomin, EVENT_MOUSE_BUTTON_DOWN, 5);
        Tic();
    }
    EXPECT_EQ(scale_mtof, max_scale_mtof);
    // The visible height in map units follows from the window's height in pixels and the inverse
    // scale, and this must still hold at the limit.
    EXPECT_EQ(m_h, int64_t(f_h) * scale_ftom);
}

TEST_F(Automap, PanningIsRefusedInFollowModeAndKeepsTheCentreInTheLevel)
{
    AutomapFrame frame(400, 0, false);
    Press(input_map);
    EXPECT_FALSE(Press(input_map_left)) << "follow mode leaves the pan keys to the game";
    Press(input_map_follow);
    EXPECT_TRUE(Press(input_map_left));
    // Far more tics than are needed to cross the level. The centre, not the window's edge, stops
    // at the level's left side, so half of the window may show what lies beyond it.
    for (int i = 0; i < 500; i++)
    {
        Tic();
    }
    EXPECT_EQ(m_x + m_w / 2, min_x);
}

TEST_F(Automap, ModesOnTheFixtureLevel)
{
    AutomapFrame frame(400, 0, false);
    frame.Fill(7);
    // No line of the fresh level has been seen, so without the cheat the drawer would leave the
    // walls out and the count below would be zero.
    cheat_stage = 1;
    Press(input_map);
    AM_Drawer();
    // Full screen: the window is cleared to the background, the level drawn.
    EXPECT_EQ(f_h, video.height);
    EXPECT_EQ(frame.Index(1, 1), cur_mapcolor_back);
    int wall = 0;
    for (int y = 0; y < video.height; y++)
        for (int x = 0; x < video.width; x++)
            wall += frame.Index(x, y) == cur_mapcolor_wall;
    EXPECT_GT(wall, 0);

    // Overlay: the 3D view stays behind the lines.
    frame.Fill(7);
    // The key steps through off, overlay, dark overlay and off again, which takes three presses.
    // Pixel (1, 1) holds the fill value 7 only if the frame was not cleared.
    Press(input_map_overlay);
    EXPECT_EQ(Message(), "Overlay Mode ON");
    AM_Drawer();
    EXPECT_EQ(frame.Index(1, 1), 7);
    Press(input_map_overlay);
    EXPECT_EQ(Message(), "Dark Overlay On");
    Press(input_map_overlay);
    EXPECT_EQ(automapoverlay, 0);

    // Follow: each frame centres on the view position.
    viewx = thing.x + (64 << 16);
    AM_Drawer();
    EXPECT_EQ(m_x + m_w / 2, viewx >> 4);

    // Rotation in follow mode turns the map so that the player faces up.
    Press(input_map_rotate);
    EXPECT_EQ(Message(), "Rotate Mode ON");
    // 0x20000000 is 45 degrees. The map turns by 90 - 45 = 45 degrees, which brings the player's
    // facing to 90, straight up. The point tested lies 0x10000, or 16 units, east of the centre,
    // so after the turn its x offset is 65536 * cos 45 = about 46341; the tolerance of 64 allows
    // for the rounding of the sine tables.
    thing.angle = viewangle = 0x20000000;
    AM_Drawer();
    EXPECT_EQ(mapangle, 0x40000000u - thing.angle);
    mpoint_t ahead = {mapcenter.x + 0x10000, mapcenter.y};
    AM_transformPoint(&ahead);
    EXPECT_NEAR(double(ahead.x - mapcenter.x), 0x10000 * std::cos(M_PI / 4), 64);
}

// The colour of each kind of line, with the map cheat, the computer map,
// seen and unseen lines, locked doors, exits, secrets, triggers and the
// automap styles.
TEST_F(Automap, LineColoursByClass)
{
    // These two are set in the current colours directly and must not be 0, since 0 switches a
    // class off and its lines fall back to another colour.
    cur_mapcolor_exit = 208;
    cur_mapcolor_trig = 5;
    // A case for AM_LineColor. The setup receives the line but may change sectors, the player or
    // settings too. The expected colour is a function because it must be read after the setup has
    // run and not when the table is built. The value -1 means that the line is not drawn.
    struct Row
    {
        const char *name;
        int line;
        std::function<void(line_t &)> setup;
        std::function<int()> expected;
    };
    auto seen = [](line_t &l) { l.flags |= ML_MAPPED; };
    const std::vector<Row> rows = {
        {"unseen wall", 0, [](line_t &) {}, [] { return -1; }},
        {"seen wall", 0, seen, [] { return cur_mapcolor_wall; }},
        {"seen, not drawn", 0, [](line_t &l) { l.flags |= ML_MAPPED | ML_DONTDRAW; }, [] { return -1; }},
        {"computer map", 0, [](line_t &) { players[0].powers[pw_allmap] = 1; }, [] { return cur_mapcolor_unsn; }},
        {"computer map, no height change, flat off", 4,
         [](line_t &) {
             players[0].powers[pw_allmap] = 1;
             // Equal heights on both sides leave only the flat class to draw the line with, and 0
             // turns that class off.
             cur_mapcolor_flat = 0;
         },
         [] { return -1; }},
        {"seen, no height change", 4, seen, [] { return -1; }},
        {"map cheat, no height change", 4, [](line_t &) { cheat_stage = 1; }, [] { return cur_mapcolor_flat; }},
        {"blue door", 4, [](line_t &l) { l.flags |= ML_MAPPED; l.special = 26; }, [] { return door_color_B; }},
        {"door colours off", 4,
         [](line_t &l) {
             l.flags |= ML_MAPPED;
             l.special = 26;
             map_keyed_door = 0;
         },
         [] { return -1; }},
        {"flashing door, grid half", 4,
         [](line_t &l) {
             l.flags |= ML_MAPPED;
             l.special = 28;
             map_keyed_door = 2;
             // A flashing door changes colour with the level time. Tic 16 falls in the half that
             // shows the grid colour, and tic 32, in the next row, in the half that shows the
             // key's colour.
             leveltime = 16;
         },
         [] { return cur_mapcolor_grid; }},
        {"flashing door, door half", 4,
         [](line_t &l) {
             l.flags |= ML_MAPPED;
             l.special = 28;
             map_keyed_door = 2;
             leveltime = 32;
         },
         [] { return door_color_R; }},
        {"generalized any-key door", 4, [](line_t &l) { l.flags |= ML_MAPPED; l.special = 0x3800; },
         [] { return door_color_misc; }},
        {"generalized yellow door", 4, [](line_t &l) { l.flags |= ML_MAPPED; l.special = 0x3800 | (3 << 6); },
         [] { return door_color_Y; }},
        {"exit switch", 0, [](line_t &l) { l.flags |= ML_MAPPED; l.special = 11; }, [] { return cur_mapcolor_exit; }},
        {"exit class off", 0,
         [](line_t &l) {
             l.flags |= ML_MAPPED;
             l.special = 11;
             // With its class off, the exit is coloured like any one-sided line.
             cur_mapcolor_exit = 0;
         },
         [] { return cur_mapcolor_wall; }},
        {"flashing exit", 0,
         [](line_t &l) {
             l.flags |= ML_MAPPED;
             l.special = 52;
             map_keyed_door = 2;
             leveltime = 16;
         },
         [] { return cur_mapcolor_grid; }},
        {"generalized exit sector, new level", 0,
         [](line_t &l) {
             l.flags |= ML_MAPPED;
             sectors[0].special = 0x1000 | (2 << 5) | 32;
         },
         [] { return cur_mapcolor_exit; }},
        {"generalized exit sector, old level", 0,
         [](line_t &l) {
             l.flags |= ML_MAPPED;
             sectors[0].special = 0x1000 | (2 << 5) | 32;
             demo_version = 203;
         },
         [] { return cur_mapcolor_wall; }},
        {"secret sector", 8, seen, [] { return cur_mapcolor_secr; }},
        {"secret after reveal only", 8, [](line_t &l) { l.flags |= ML_MAPPED; map_secret_after = 1; },
         [] { return -1; }},
        {"revealed secret", 8,
         [](line_t &l) {
             l.flags |= ML_MAPPED;
             // A secret that has been found loses its special, and oldspecial still tells that
             // there was one. Both must be set to reach this class.
             sectors[2].oldspecial = 9;
             sectors[2].special = 0;
         },
         [] { return cur_mapcolor_revsecr; }},
        {"trigger under the cheat", 4, [](line_t &l) { l.special = 1; cheat_stage = 1; },
         [] { return cur_mapcolor_trig; }},
        {"trigger without the cheat", 4, [](line_t &l) { l.flags |= ML_MAPPED; l.special = 1; },
         [] { return -1; }},
        {"teleporter", 4, [](line_t &l) { l.flags |= ML_MAPPED; l.special = 97; }, [] { return cur_mapcolor_tele; }},
        {"secret door looks like a wall", 4, [](line_t &l) { l.flags |= ML_MAPPED | ML_SECRET; l.special = 26; },
         [] { return cur_mapcolor_wall; }},
        {"floor change", 12, seen, [] { return cur_mapcolor_fchg; }},
        {"closed sector", 4,
         [](line_t &l) {
             l.flags |= ML_MAPPED;
             sectors[1].ceilingheight = sectors[1].floorheight;
         },
         [] { return cur_mapcolor_clsd; }},
    };
    struct Style
    {
        int style, line;
        std::function<int()> expected;
    };
    // The lines used are unseen and marked not to be drawn, which by class gives -1. Any colour
    // that comes back is therefore the style's doing, even where it equals the colour of a plain
    // wall.
    const std::vector<Style> styles = {
        {1, 4, [] { return cur_mapcolor_wall; }},  {2, 0, [] { return cur_mapcolor_flat; }},
        {3, 0, [] { return cur_mapcolor_fchg; }},  {4, 0, [] { return cur_mapcolor_cchg; }},
        {5, 4, [] { return cur_mapcolor_flat; }},  {6, 0, [] { return cur_mapcolor_wall; }},
        {7, 0, [] { return cur_mapcolor_secr; }},  {8, 0, [] { return cur_mapcolor_unsn; }},
        {9, 0, [] { return door_color_misc; }},    {10, 0, [] { return cur_mapcolor_tele; }},
        {11, 0, [] { return cur_mapcolor_exit; }}, {12, 0, [] { return cur_mapcolor_secr; }},
        {13, 0, [] { return cur_mapcolor_wall; }},
    };

    // Whole copies of the level's lines and sectors, written back in place before each case. The
    // arrays do not move, so pointers between lines and sectors stay good.
    const std::vector<line_t> saved_lines(lines, lines + numlines);
    const std::vector<sector_t> saved_sectors(sectors, sectors + numsectors);
    auto restore = [&] {
        std::copy(saved_lines.begin(), saved_lines.end(), lines);
        std::copy(saved_sectors.begin(), saved_sectors.end(), sectors);
        players[0].powers[pw_allmap] = 0;
        cheat_stage = 0;
        map_keyed_door = 1;
        map_secret_after = 0;
        leveltime = 0;
        demo_version = 221;
        // Undoes the colours that rows switched off, such as flat or exit. It also overwrites the
        // two colours chosen for this test, which is why they are set again after it.
        AM_ApplyColors();
        cur_mapcolor_exit = 208;
        cur_mapcolor_trig = 5;
    };
    for (const Row &row : rows)
    {
        // Restored before each row and not after it, so that a row starts from the loaded level
        // whatever the one before it changed.
        restore();
        row.setup(lines[row.line]);
        EXPECT_EQ(AM_LineColor(&lines[row.line]), row.expected()) << row.name;
    }
    // A style decides even for unseen lines marked not to be drawn.
    for (const Style &s : styles)
    {
        restore();
        lines[s.line].automapstyle = s.style;
        lines[s.line].flags |= ML_DONTDRAW;
        EXPECT_EQ(AM_LineColor(&lines[s.line]), s.expected()) << "style " << s.style;
    }
    restore();
}

TEST_F(Automap, MarksAreDroppedRecolouredAndCleared)
{
    AutomapFrame frame(400, 0, false);
    Press(input_map);
    // With follow mode on, each frame would centre on the player again and undo the moves of m_x
    // below.
    Press(input_map_follow);
    for (int i = 0; i < 3; i++)
    {
        m_x += 0x100000; // 256 units between marks
        Tic();
        EXPECT_TRUE(Press(input_map_mark));
        EXPECT_EQ(Message(), "Marked Spot " + std::to_string(i));
    }
    ASSERT_EQ(markpointnum, 3);
    Tic();
    EXPECT_EQ(pointed_mark_index, 2) << "the last mark lies under the pointer";

    // Recolouring wraps both ways.
    Press(input_map_mark);
    EXPECT_EQ(markpoints[2].color, 1);
    shift_down = true;
    Press(input_map_mark);
    Press(input_map_mark);
    EXPECT_EQ(markpoints[2].color, 6);
    shift_down = false;
    Press(input_map_mark);
    EXPECT_EQ(markpoints[2].color, 0);
    AM_Drawer(); // the digits of three marks, one under the pointer

    // Away from every mark, clearing removes the last one.
    m_x += 0x1000000;
    // The pointed mark is looked up again as the map runs, so the move of m_x, 4096 units, shows
    // in the index only after this tic.
    Tic();
    EXPECT_EQ(pointed_mark_index, -1);
    Press(input_map_clear);
    EXPECT_EQ(Message(), "Cleared spot 2");
    // Two marks are left after the first clearing. These presses remove them, and the next one,
    // with nothing left to remove, gives the other message.
    Press(input_map_clear);
    Press(input_map_clear);
    EXPECT_EQ(markpointnum, 0);
    Press(input_map_clear);
    EXPECT_EQ(Message(), "All Marks Cleared");

    Press(input_map_blink);
    EXPECT_EQ(Message(), "Highlighting points of interest...");
    Press(input_map_mark);
    Press(input_map_blink);
    EXPECT_EQ(Message(), "Highlighting points of interest (1 mark)...");
}

// The teleport to the pointer, by who is moved: the player's thing, the
// controlled free camera, or nothing.
TEST_F(Automap, TeleportMovesThePlayerOrTheControlledCameraToThePointer)
{
    // None of these is among the fixture's settings, so they are kept here and put back at the end
    // of the test.
    const int old_casual = casual_play, old_fancy = fancy_teleport, old_on = freecam_on, old_mode = freecam_mode;
    fancy_teleport = 0;
    // The eye ends at the floor plus view height less crouch: 32 + 41 - 1 = 72 units, which the
    // check of viewz below writes as floor + 40.
    players[0].viewheight = 41 << 16;
    players[0].crouchoffset = 1 << 16;
    mobj_t locked{};
    // The pointer lies in the raised sector (floor 32).
    const fixed_t tx = 192 << 16, ty = 576 << 16, floor = 32 << 16;
    struct Case
    {
        const char *what;
        int casual, follow, camera_on, camera_mode;
        bool taken, player_moves, camera_moves;
    };
    // The camera is moved only when it is on, in the controlled mode and not in follow mode.
    // Outside casual play the key is left to the game; in follow mode without the camera it is
    // taken, yet nothing moves.
    const Case cases[] = {
        {"outside casual play", 0, 0, 0, 0, false, false, false},
        {"the player", 1, 0, 0, 0, true, true, false},
        {"the controlled camera", 1, 0, 1, 1, true, false, true},
        {"a camera not controlled: the player", 1, 0, 1, 0, true, true, false},
        {"follow mode without the camera: nothing", 1, 1, 0, 0, true, false, false},
        {"follow mode with the camera: the player", 1, 1, 1, 1, true, true, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        thing.x = 300 << 16;
        thing.y = 400 << 16;
        thing.z = 0;
        // The thing has to be linked into the level where it stands before it can be moved. The
        // matching unlink at the end of the loop lets the next case link it again at its start.
        P_SetThingPosition(&thing);
        freecam = {};
        // Two references, so that the one the camera gives up leaves a countable 1. Teleporting
        // the camera must end its lock on this thing and release exactly that one reference.
        locked.thinker.references = 2;
        freecam.mobj = &locked;
        casual_play = c.casual;
        freecam_on = c.camera_on;
        freecam_mode = c.camera_mode;
        // The key toggles, so it is pressed only when the map is closed. This comes before the
        // view is placed, because opening the map places the view itself.
        if (!automapactive)
        {
            Press(input_map);
        }
        followplayer = c.follow;
        // The pointer is the centre of the window, so the window is laid around the target. The
        // right and top edges are kept as separate values and must be moved along with the other
        // two.
        m_x = (tx >> 4) - m_w / 2;
        m_y = (ty >> 4) - m_h / 2;
        m_x2 = m_x + m_w;
        m_y2 = m_y + m_h;

        EXPECT_EQ(Press(input_map_teleport), c.taken);
        EXPECT_EQ(thing.x == tx && thing.y == ty, c.player_moves);
        if (c.player_moves)
        {
            EXPECT_EQ(thing.z, floor);
            EXPECT_EQ(players[0].viewz, floor + (40 << 16));
        }
        else
        {
            EXPECT_EQ(thing.x, 300 << 16);
        }
        EXPECT_EQ(freecam.x == tx && freecam.y == ty, c.camera_moves);
        if (c.camera_moves)
        {
            EXPECT_EQ(freecam.z, floor + FRACUNIT);
            EXPECT_EQ(freecam.mobj, nullptr);
            EXPECT_EQ(locked.thinker.references, 1);
        }
        else
        {
            EXPECT_EQ(freecam.mobj, &locked);
        }
        // The move uses this global while it runs and has to leave it null, as the next teleport
        // stops the program when it finds it set.
        EXPECT_EQ(tmthing, nullptr);
        P_UnsetThingPosition(&thing);
    }

    // Another thing being moved makes the teleport fatal.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    freecam_on = 0;
    followplayer = 0;
    casual_play = 1;
    // The statement runs in a child process, so the tmthing set there does not reach this one. The
    // settings above are those that would otherwise move the player, so the exit is due to tmthing
    // alone.
    EXPECT_EXIT(
        {
            tmthing = &locked;
            Press(input_map_teleport);
        },
        testing::ExitedWithCode(255), "tmthing set!");
    casual_play = old_casual;
    fancy_teleport = old_fancy;
    freecam_on = old_on;
    freecam_mode = old_mode;
    freecam = {};
}

// The free camera in a level draws its own arrow at the view position and
// every player's arrow at the player's thing, even in single player.
TEST_F(Automap, TheFreeCameraDrawsItsArrowAndThePlayers)
{
    const int old_on = freecam_on;
    const gamestate_t old_state = gamestate;
    AutomapFrame frame(400, 0, false);
    chasexofs = chaseyofs = 0;
    chaseaofs = 0;
    // The camera far from the player's thing, both in the outer room away
    // from every wall.
    const fixed_t cx = 500 << 16, cy = 850 << 16;
    thing.x = 850 << 16;
    thing.y = 450 << 16;
    Press(input_map);
    followplayer = 0;
    // Shows the whole level, so that the camera's and the player's places are both in the window.
    // The two arrows are told apart by colour alone, which the next check makes possible.
    Press(input_map_gobig);
    ASSERT_NE(cur_mapcolor_sngl, cur_mapcolor_plyr[0]);

    // Whether an arrow of colour is drawn near the map point (x, y): a
    // dozen of its pixels within 24 pixels of the point's.
    auto near = [&](fixed_t x, fixed_t y, int color) {
        const int sx = f_x + int((int64_t((x >> 4) - m_x) * scale_mtof) >> 32);
        // Map y grows upwards and screen rows grow downwards, so the height is taken from the
        // window's bottom edge.
        const int sy = f_y + f_h - int((int64_t((y >> 4) - m_y) * scale_mtof) >> 32);
        int count = 0;
        for (int py = std::max(sy - 24, 0); py < std::min(sy + 24, video.height); py++)
            for (int px = std::max(sx - 24, 0); px < std::min(sx + 24, video.width); px++)
                count += frame.Index(px, py) == color;
        return count >= 12;
    };
    struct Case
    {
        const char *what;
        int camera;
        gamestate_t state;
        bool at_camera; // else the single arrow is at the player's thing
    };
    const Case cases[] = {
        {"no camera", 0, GAMESTATE_LEVEL, false},
        {"the camera in a level", 1, GAMESTATE_LEVEL, true},
        {"the camera outside a level", 1, GAMESTATE_INTERMISSION, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        freecam_on = c.camera;
        gamestate = c.state;
        // The camera's arrow is drawn at the view position, so the view is moved to the camera's
        // point whenever the camera is on, even outside a level, where the single arrow must still
        // stay at the player's thing.
        viewx = c.camera ? cx : thing.x;
        viewy = c.camera ? cy : thing.y;
        AM_Drawer();
        EXPECT_EQ(near(cx, cy, cur_mapcolor_sngl), c.at_camera);
        EXPECT_EQ(near(thing.x, thing.y, cur_mapcolor_sngl), !c.at_camera);
        EXPECT_EQ(near(thing.x, thing.y, cur_mapcolor_plyr[0]), c.at_camera);
    }
    freecam_on = old_on;
    gamestate = old_state;
}

// A highlighted line beside the shown rectangle still leaves its cross,
// whose arms reach into view.
TEST_F(Automap, CrossOfAHighlightedLineJustOutsideTheViewIsDrawn)
{
    AutomapFrame frame(400, 0, false);
    Press(input_map);
    followplayer = 0;
    AM_Drawer();
    // The view begins 4 units right of the raised sector's right wall
    // (x 256) and spans its height.
    m_x = (256 + 4) << 12;
    // Half the window's height below the sector's middle, y 576, puts that middle at the centre.
    // The view's right and top edges are then set to match.
    m_y = (576 << 12) - m_h / 2;
    m_x2 = m_x + m_w;
    m_y2 = m_y + m_h;
    const int mark = 231;
    ASSERT_NE(mark, cur_mapcolor_back);
    const int old_pos = magic_sector_color_pos, old_mark = magic_sector_mark_color;
    magic_sector_color_pos = 0;
    magic_sector_mark_color = mark;
    auto marked = [&] {
        int count = 0;
        for (int y = 0; y < video.height; y++)
            for (int x = 0; x < video.width; x++)
                count += frame.Index(x, y) == mark;
        return count;
    };
    // A frame without the highlighted sector comes first, to show that nothing else is drawn in
    // the mark's colour. The pixels counted afterwards then belong to the crosses.
    AM_Drawer();
    EXPECT_EQ(marked(), 0);
    magic_sector = &sectors[3];
    AM_Drawer();
    EXPECT_GT(marked(), 0);
    // The pointer goes into this level's sectors, which do not outlive the level, so it must not
    // be left set.
    magic_sector = nullptr;
    magic_sector_color_pos = old_pos;
    magic_sector_mark_color = old_mark;
}

TEST_F(Automap, MarksFromOutsideAreCheckedAsTheyAreInstalled)
{
    AutomapFrame frame(400, 0, false);
    markpoint_t mark;
    testing::internal::CaptureStderr();
    // Not a number, infinite, and too large for the map's 64-bit coordinates: each is refused
    // before it is converted, as converting such a value to an integer is undefined in C++.
    EXPECT_FALSE(AM_MarkFromNumbers(NAN, 10, 0, &mark));
    EXPECT_FALSE(AM_MarkFromNumbers(10, INFINITY, 0, &mark));
    EXPECT_FALSE(AM_MarkFromNumbers(1e300, 10, 0, &mark));
    ASSERT_TRUE(AM_MarkFromNumbers(4096.0 * 100, 4096.0 * 100, 9, &mark));
    // Of the four, only the third is dropped, and that makes the call return false. The last lies
    // 900 units left of a level 1024 units wide, near enough to be kept, so three marks remain and
    // it moves up to index 2.
    const markpoint_t marks[] = {
        mark,
        {4096 * 200, 4096 * 300, 3},
        {INT64_MAX / 2, 0, 1},             // far outside the level
        {-4096 * 900, 4096 * 100, 2},      // within a map's width of it
    };
    EXPECT_FALSE(AM_InstallMarks(marks));
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_NE(warnings.find("not a point of the map"), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("outside the level"), std::string::npos) << warnings;
    ASSERT_EQ(markpointnum, 3);
    EXPECT_EQ(markpoints[0].color, 0) << "colour 9 is drawn in colour 0";
    EXPECT_EQ(markpoints[1].color, 3);
    EXPECT_EQ(markpoints[2].x, -4096 * 900);

    // Installing replaces the marks that were there, so the count goes from 3 to 1 and does not
    // grow to 4. Colour 6 is the highest that is kept as it is.
    const markpoint_t clean[] = {{4096 * 10, 4096 * 10, 6}};
    EXPECT_TRUE(AM_InstallMarks(clean));
    EXPECT_EQ(markpointnum, 1);
}

TEST_F(Automap, DoublePressTogglesTheMinimapInstead)
{
    // The presses come at the same millisecond, however busy the machine.
    kvtest::ManualClock clock;
    AutomapFrame frame(400, 0, false);
    minimap_double_press = 1;
    // Puts the previous press far in the past, so that the first press here is not itself taken
    // for the second of a pair.
    last_input_map_time = -100000;
    const int before = minimap;
    Press(input_map);
    EXPECT_TRUE(automapactive);
    Press(input_map);
    EXPECT_FALSE(automapactive);
    EXPECT_NE(minimap, before) << "second press within 200 ms";
    // The minimap setting is not among the fixture's settings.
    minimap = before;
}

// The minimap window: at every screen edge and at the place of the
// alternative HUD's y 150, height 96 (clipped to the screen by the status
// bar), at many heights and widescreen modes: nothing outside the window
// changes, whatever is drawn in it.
TEST_F(Automap, MinimapStaysInsideItsWindowAtEverySize)
{
    cheat_stage = 2;
    automap_grid = 1;
    map_hitboxes = 1;
    map_smooth_lines = 1;
    const int heights[] = {200, 240, 401, 1080, 2160, 4400};
    for (int height : heights)
    {
        for (int wide = 0; wide <= 5; wide++)
        {
            // Above 1080 the odd modes are left out. Four heights with six modes and two with
            // three make 30 frames, each tried with five windows.
            if (height > 1080 && wide % 2)
            {
                continue; // the large frames at three widescreen modes keep this quick
            }
            AutomapFrame frame(height, wide, height <= 401, wide == 3 ? 64 : 0);
            // The size of 96 is in units of the 320 by 200 screen, and the scales are 16.16
            // numbers: at a scale of 2, or 131072, it becomes 192 pixels. The multiplication comes
            // before the shift.
            const int w = std::min(video.width, 96 * video.x_scale >> 16);
            const int h = std::min(video.height, 96 * video.y_scale >> 16);
            const int y150 = y1lookup[150];
            const struct
            {
                int x, y, w, h;
            } windows[] = {
                {0, 0, w, h},
                {video.width - w, 0, w, h},
                {0, video.height - h, w, h},
                {video.width - w, video.height - h, w, h},
                {video.width / 2, y150, w, video.height - y150},
            };
            for (const auto &win : windows)
            {
                frame.Fill(7);
                automapactive = 0;
                minimap_window = {win.x, win.y, win.w, win.h, 1024, 1};
                AM_Start();
                SwapScale();
                AM_ResetScreenSize();
                // The map was started to set up its view, but it has to be drawn as a minimap,
                // with the full automap not active.
                automapactive = 0;
                markpointnum = 0;
                // One mark on the player and one 0x80000, or 128 units, to its right, so that
                // digits are drawn in the window as well as lines.
                const markpoint_t marks[] = {{thing.x >> 4, thing.y >> 4, 2}, {(thing.x >> 4) + 0x80000, thing.y >> 4, 0}};
                AM_InstallMarks(marks);
                followplayer = 0;
                AM_Ticker();
                AM_Drawer();
                // Gives an empty string when every pixel outside the rectangle still holds the
                // fill value 7. Being an ASSERT, it ends the test at the first bad size.
                ASSERT_EQ(frame.WrittenOutside(win.x, win.y, win.w, win.h, 7), "")
                    << "height " << height << " widescreen " << wide << " window " << win.x << "," << win.y;
                followplayer = 1;
                AM_Stop();
            }
        }
    }
    map_hitboxes = 0;
}

// A frame drawn in one batch on the worker pool (the level lines recorded
// in runs, the crosses, arrows and hitboxes after them) equals the frame
// drawn line by line: full screen with its clear and in a minimap window,
// at both depths, with the grid, the tag finder's crosses and rotation, on
// this thread alone and on a pool of four.
TEST_F(Automap, BatchedFrameEqualsTheFrameDrawnLineByLine)
{
    cheat_stage = 2;
    automap_grid = 1;
    map_hitboxes = 1;
    map_smooth_lines = 1;
    map_line_thickness = 4;
    // The player on the raised sector's right wall, the view centred there,
    // and that sector's border lines highlighted with crosses at their
    // corners: arrow, crosses and lines overlap.
    thing.x = viewx = 256 << 16;
    thing.y = viewy = 576 << 16;
    const int saved_band_rows = am_band_rows, saved_pos = magic_sector_color_pos;
    const int saved_color = magic_sector_color, saved_mark = magic_sector_mark_color;
    bool threading = false;
    // The workers stop and the colours go back however the test ends.
    const m_scope_end_t put_back{[=, &threading] {
        if (threading)
        {
            I_ShutdownThreading();
            cvar_worker_threads = -1;
        }
        am_band_rows = saved_band_rows;
        magic_sector = nullptr;
        magic_sector_color_pos = saved_pos;
        magic_sector_color = saved_color;
        magic_sector_mark_color = saved_mark;
        map_hitboxes = 0;
    }};

    // No workers means this thread alone; three workers and this thread make the pool of four.
    // With two depths, two windows and rotation on or off, 16 frames are compared.
    for (int workers : {0, 3})
    {
        if (workers > 0)
        {
            cvar_worker_threads = workers;
            I_InitThreading();
            threading = true;
        }
        for (bool tc : {false, true})
        {
            for (bool minimap : {false, true})
            {
                for (int rotate : {0, 1})
                {
                    // The frame with bands of `rows` rows (0: no batch).
                    auto draw = [&](int rows) {
                        AutomapFrame frame(480, 0, tc);
                        frame.Fill(7);
                        automapactive = 0;
                        minimap_window = minimap ? minimap_window_t{37, 51, 201, 197, 1024, 1} : minimap_window_t{};
                        AM_Start();
                        if (minimap)
                        {
                            SwapScale();
                            AM_ResetScreenSize();
                        }
                        AM_ResetThickness();
                        // Makes sure that the smooth line drawer is the one being compared. It is
                        // an EXPECT because an ASSERT cannot be used in a function that returns a
                        // value.
                        EXPECT_EQ(AM_drawFline, AM_drawFline_Smooth);
                        magic_sector_color_pos = 0;
                        magic_sector_color = 176;
                        magic_sector_mark_color = 231;
                        magic_sector = &sectors[3];
                        automapactive = 0;
                        automaprotate = rotate;
                        // About 25.6 degrees, so the rotated lines do not run along rows or
                        // columns and cross from one band into another.
                        thing.angle = viewangle = 0x12345678;
                        am_band_rows = rows;
                        AM_Drawer();
                        AM_Stop();
                        automaprotate = 0;
                        // The two buffers are joined, the 8-bit pixels widened to 32 bits, so that
                        // one comparison serves both depths.
                        std::vector<pixel32_t> pixels(frame.buf32.begin(), frame.buf32.end());
                        pixels.insert(pixels.end(), frame.buf8.begin(), frame.buf8.end());
                        return pixels;
                    };
                    // Its pixels are dropped: the first start on a level differs from later ones,
                    // and both frames compared must come from later ones.
                    draw(0); // the first start of the level sets the view up
                    const std::vector<pixel32_t> one_by_one = draw(0);
                    ASSERT_TRUE(draw(32) == one_by_one) << (tc ? "true colour" : "8-bit")
                                                        << (minimap ? " minimap" : " full screen") << " rotate "
                                                        << rotate << ", " << workers << " workers";
                }
            }
        }
        if (workers > 0)
        {
            I_ShutdownThreading();
            cvar_worker_threads = -1;
            // Cleared after the shutdown, so that the closing object does not stop the workers a
            // second time.
            threading = false;
        }
    }
}

// --- AMAPDEF ------------------------------------------------------------------

struct AmapDef : ::testing::Test
{
    void Load(const std::string &text)
    {
        // The WAD holds an unrelated lump, so that it is not empty when an empty text leaves
        // AMAPDEF out.
        std::vector<kvtest::Lump> lumps = {{"OTHER", kvtest::Bytes("x")}};
        if (!text.empty())
        {
            lumps.push_back({"AMAPDEF", kvtest::Bytes(text)});
        }
        kvtest::LoadWad(dir.File("amapdef.wad"), lumps);
    }
    void TearDown() override
    {
        W_ResetDirectory();
    }
    kvtest::TempDir dir;
};

TEST_F(AmapDef, EveryFailureStopsTheProgram)
{
    // The messages are patterns matched against the child's error output. In the "no data" row the
    // part (.|\n)* lets the pattern run over line ends, so both messages must appear in that
    // order.
    const struct
    {
        const char *name;
        std::string text;
        const char *message;
    } rows[] = {
        {"missing lump", "", "Error parsing AMAPDEF"},
        {"wrong type", kvtest::JsonLump("statusbar", "1.0.0", kvtest::SampleAmapDefData()), "Error parsing AMAPDEF"},
        {"newer version", kvtest::JsonLump("automap", "1.0.1", kvtest::SampleAmapDefData()), "Error parsing AMAPDEF"},
        {"no data", kvtest::JsonLump("automap", "1.0.0", ""), "AMAPDEF: no data(.|\n)*Error parsing AMAPDEF"},
        {"data not an object", kvtest::JsonLump("automap", "1.0.0", "[1, 2]"), "Error parsing AMAPDEF"},
        {"not JSON", "{\"type\": ", "Error parsing AMAPDEF"},
    };
    for (const auto &row : rows)
    {
        // The lump is loaded in this process and only the reading, which ends the program, runs in
        // the child. One row after another can therefore be tried.
        Load(row.text);
        EXPECT_EXIT(AM_LoadAmapDef(), testing::ExitedWithCode(255), row.message) << row.name;
    }
}

TEST_F(AmapDef, ShapesReadAsTheyStandAndAbsentOnesStayEmpty)
{
    Load(kvtest::JsonLump("automap", "1.0.0",
                          R"({"player": {"lines": [{"x1": 1.5, "y1": -2, "x2": 1e300, "y2": "text"}]},)"
                          R"( "player_cheat": {"no lines": []}, "thing": {"lines": {}}, "key": 3, "extra": {}})"));
    const kvtest::Kept kept_amdef{amdef};
    // Cleared so that a pointer found afterwards comes from this load.
    amdef = nullptr;
    AM_LoadAmapDef();
    ASSERT_NE(amdef, nullptr);
    ASSERT_EQ(array_size(amdef->player), 1);
    // Shape points carry 16 fraction bits: 1.5 * 65536 = 98304 and -2 * 65536 = -131072.
    EXPECT_EQ(amdef->player[0].a.x, 98304);
    EXPECT_EQ(amdef->player[0].a.y, -131072);
    EXPECT_EQ(amdef->player[0].b.x, INT64_MAX) << "saturates";
    EXPECT_EQ(amdef->player[0].b.y, 0) << "not a number";
    // The three absent shapes differ: an object without "lines", a "lines" that is not an array,
    // and a value that is not an object. Each leaves a null pointer and does not stop the load.
    EXPECT_EQ(amdef->player_cheat, nullptr);
    EXPECT_EQ(amdef->thing, nullptr);
    EXPECT_EQ(amdef->key, nullptr);

    // A null shape draws nothing.
    AutomapFrame frame(200, 0, false);
    frame.Fill(9);
    // No automap was started in this test, so the window that lines are clipped to is set by hand.
    f_x = f_y = 0;
    f_w = video.width;
    f_h = video.height;
    AM_drawLineCharacter(amdef->key, array_size(amdef->key), 0, 100, 0, 0);
    // An empty rectangle leaves the whole frame to be checked.
    EXPECT_EQ(frame.WrittenOutside(0, 0, 0, 0, 9), "");
}

TEST_F(AmapDef, ThePackageLumpLoadsAllFourShapesQuietly)
{
    kvtest::LoadPackageAnd({});
    const kvtest::Kept kept_amdef{amdef};
    amdef = nullptr;
    testing::internal::CaptureStderr();
    AM_LoadAmapDef();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(amdef, nullptr);
    for (const amline_t *shape : {amdef->player, amdef->player_cheat, amdef->thing, amdef->key})
    {
        EXPECT_GE(array_size(shape), 3);
    }
}

// --- Colours ------------------------------------------------------------------

TEST_F(Automap, PresetsSetEveryColourAndTheTitleRange)
{
    for (int preset = 0; preset < 4; preset++)
    {
        mapcolor_preset = preset;
        AM_ColorPreset();
        for (const mapcolor_t &row : mapcolors)
        {
            EXPECT_EQ(*row.configured, row.preset[preset]);
            // Some rows have no current colour to compare and only the configured one is checked.
            if (row.current)
            {
                EXPECT_EQ(*row.current, row.preset[preset]) << "one palette: copied as it is";
            }
        }
    }
    // Vanilla switches the extra classes off; keys and doors fall back.
    mapcolor_preset = 0;
    AM_ColorPreset();
    EXPECT_EQ(cur_mapcolor_tele, 0);
    EXPECT_EQ(cur_mapcolor_secr, 0);
    EXPECT_EQ(cur_mapcolor_exit, 0);
    EXPECT_EQ(door_color_misc, cur_mapcolor_cchg);
    // A key or door colour of 0 does not hide it: the key takes the sprite colour and the door the
    // colour of a ceiling change.
    mapcolor_rkey = 0;
    mapcolor_rdor = 0;
    AM_ApplyColors();
    EXPECT_EQ(key_color_R, cur_mapcolor_sprt);
    EXPECT_EQ(door_color_R, cur_mapcolor_cchg);
}

TEST_F(Automap, ANewerPaletteRemapsTheColours)
{
    // The base palette, then an add-on's whose colour i is the base's 255 - i.
    std::vector<uint8_t> base = kvtest::MakePlaypal(1), addon(768);
    for (int i = 0; i < 256; i++)
    {
        for (int c = 0; c < 3; c++)
        {
            // For example, the add-on's colour 10 is the base's colour 245. The add-on holds the
            // same colours in reverse order, so an exact match exists for each one.
            addon[size_t(3 * i + c)] = base[size_t(3 * (255 - i) + c)];
        }
    }
    // Two lumps of the same name: the first gives the palette that the configured numbers refer
    // to, and the later one is the palette in use. A wall configured as 176 would have to be drawn
    // with 255 - 176 = 79.
    kvtest::LoadWad(dir.File("palettes.wad"), {{"PLAYPAL", base}, {"PLAYPAL", addon}});
    AM_ApplyColors();
    EXPECT_EQ(cur_mapcolor_wall, 255 - mapcolor_wall);
    EXPECT_EQ(cur_mapcolor_grid, 255 - mapcolor_grid);
    EXPECT_EQ(key_color_B, 255 - mapcolor_bkey);
}

} // namespace

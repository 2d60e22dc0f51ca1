// The weapon layer over the view: where the weapon sprite lands for a few
// placements (bob, inertia, interpolation, zoom), which of weapon and flash
// are drawn and how (full bright, translucent flash), the fuzz of
// invisibility and its run-out, a weapon whose sprite has no pictures left
// out with one warning, and the fatal checks of a bad state.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/p_info.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "core/m_scope.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "frame/d_display.h"
#include "state/d_state.h"
#include "frame/g_game.h"
#include "state/g_optbind.h"
#include "frame/i_video.h"
#include "render/r_data.h"
#include "render/r_draw.h"
#include "render/r_lights.h"
#include "render/r_main.h"
#include "render/r_masked.h"
#include "render/r_settings.h"
#include "render/r_things.h"
#include "render/r_tranmap.h"
#include "screens/st_stuff.h"
#include "support/lump_directory.h"
#include "support/test_env.h"
#include "support/wad_builder.h"
#include "screens/st_settings.h"

namespace test_psprite
{

namespace
{

// Palette indexes that differ from the 0 of a cleared frame, from the 1 that fills blend and from
// the 7 that fills generic50, so the value of a pixel tells how it was drawn. The gun's second
// picture uses GUN_COLOUR + 1 and so is not counted with the first.
constexpr int GUN_COLOUR = 90, FLASH_COLOUR = 170;

// Makes a one-colour picture of w * h pixels. The left and top offsets move it left and up from
// the point it is placed at: with left 16, a picture placed at x 160 starts at column 144.
kvtest::Lump Picture(const std::string &name, int w, int h, int colour, int left, int top)
{
    return {name, kvtest::MakePatch(w, h, std::vector<int>((size_t)(w * h), colour), left, top)};
}

// Every drawn record, copied.
std::vector<vissprite_t> drawn;
void Record(vissprite_s *vis)
{
    drawn.push_back(*vis);
}

// Calls of CountFuzz since the last reset. CountFuzz takes the column drawer's place and writes no
// pixel, so a fuzzed weapon leaves the frame at 0.
int fuzz_columns;
void CountFuzz(void)
{
    fuzz_columns++;
}

// The fixture owns the storage behind many of the renderer's global pointers: SetUp points them
// into its vectors, and TearDown takes them out again before the vectors are destroyed. A test
// places sprites with Hold, calls R_DrawPlayerSprites, then looks at drawn or at the pixels in
// frame.
struct PSpriteDraw : ::testing::Test
{
    // The screen's size goes back with the tables made for it.
    video_t saved_video = video;
    kvtest::TempDir dir;
    char **saved_names = nullptr;
    int saved_count = 0;
    std::vector<std::string> names{"GUNS", "FLSH", "NONE"};
    // Pointers into the strings of names, ended by a null. Growing names once this is filled could
    // leave sprnames with dangling pointers.
    std::vector<char *> table;
    std::vector<angle_t> xangles;
    std::vector<int> colofs, heights, negones;
    std::vector<byte *> rows;
    std::vector<fixed_t> slopes;
    std::vector<byte> frame, identity, blend;
    std::vector<byte *> maps;
    sector_t sector{};
    subsector_t subsector{};
    mobj_t body{};
    player_t saved_player{};
    state_t gun{}, gun2{}, flash{}, empty{};
    byte *saved_generic50 = nullptr;
    std::vector<byte> generic50;

    void SetUp() override
    {
        saved_player = players[consoleplayer];
        saved_names = sprnames;
        saved_count = num_sprites;
        for (std::string &n : names)
            table.push_back(n.data());
        table.push_back(nullptr);
        sprnames = table.data();
        // Taken from names and not from table, so the closing null is not counted: 3 sprites,
        // numbered 0 to 2.
        num_sprites = (int)names.size();
        sprites = nullptr;

        std::vector<kvtest::Lump> lumps;
        lumps.push_back({"S_START", {}});
        lumps.push_back(Picture("GUNSA0", 32, 40, GUN_COLOUR, 16, 0));
        lumps.push_back(Picture("GUNSB0", 20, 10, GUN_COLOUR + 1, 0, 5));
        lumps.push_back(Picture("FLSHA0", 16, 16, FLASH_COLOUR, 8, 8));
        // Sixteen pixels of -1 in place of a colour make the picture for a weapon frame with
        // nothing to see, which the flash test tells apart from a visible one.
        lumps.push_back({"NONEA0", kvtest::MakePatch(4, 4, std::vector<int>(16, -1))});
        lumps.push_back({"S_END", {}});
        // The file has to be loaded before R_InitSpriteLumps, and the sprite definitions built
        // further down need both the lumps and the names.
        kvtest::LoadWad(dir.File("guns.wad"), lumps);
        R_InitSpriteLumps();
        // The alternative names follow the ordinary ones in one null-ended list, so their rows in
        // sprites start at index num_sprites.
        std::vector<const char *> list(sprnames, sprnames + num_sprites);
        for (const char *name : alt_sprite_names)
            list.push_back(name);
        list.push_back(nullptr);
        R_InitSpriteDefs(list.data());

        Screen();
        gun.sprite = 0;
        gun.frame = 0;
        gun2.sprite = 0;
        gun2.frame = 1;
        flash.sprite = 1;
        // The high bit marks the frame as full bright; the bits below it give the frame number,
        // here 0, which is FLSHA0.
        flash.frame = 0x8000;
        empty.sprite = 2;
        empty.frame = 0;

        sector.lightlevel = 160;
        // With -1 no other sector lends its light or heights. A 0 would name the first sector of a
        // level, and the test loads no level.
        sector.floorlightsec = sector.ceilinglightsec = -1;
        sector.heightsec = -1;
        sector.tint = -1;
        subsector.sector = &sector;
        body.subsector = &subsector;
        body.tint = -1;
        body.radius = 16 << 16;
        player_t &p = players[consoleplayer];
        // Clearing the whole player leaves the sprite slots without a state and the powers at 0,
        // so a test draws just the slots it fills itself.
        p = player_t{};
        p.mo = &body;
        viewplayer = &p;

        strictmode = 0;
        uncapped = 0;
        psp_interp = 0;
        weapon_inertia = 0;
        flip_levels = 0;
        fovfx[FOVFX_ZOOM] = fovfx_t{};
        a11y_weapon_pspr = 1;
        pspr_translucency_pct = 100;
        pspr_invis_translucent = 0;
        hide_weapon = 0;
        chasecam_on = 0;
        freecam_on = 0;
        thing_lighting_mode = 0;
        fixedcolormapoffset = 0;
        extralight = 0;
        hud_crosshair_on = 0;
        gamestate = GAMESTATE_LEVEL;
        // A blend table with 7 in each of its 65536 entries: whatever two colours meet, the
        // blended pixel comes out as 7, which no picture here uses.
        generic50.assign(256 * 256, 7);
        saved_generic50 = generic_tranmaps[50];
        generic_tranmaps[50] = generic50.data();
        drawn.clear();
        // Records are caught in place of being drawn, so frame stays clear unless a test puts a
        // drawing function back here.
        R_DrawPSpriteRecord = Record;
    }
    void TearDown() override
    {
        video = saved_video;
        R_DrawPSpriteRecord = R_DrawVisSprite;
        generic_tranmaps[50] = saved_generic50;
        players[consoleplayer] = saved_player;
        viewplayer = nullptr;
        sprnames = saved_names;
        num_sprites = saved_count;
        sprites = nullptr;
        W_ResetDirectory();
        xtoviewangle = nullptr;
        columnofs = screenheightarray = negonearray = nullptr;
        ylookup = nullptr;
        yslope = nullptr;
        I_VideoBuffer = nullptr;
        dest_screen = nullptr;
        colormaps = nullptr;
        numcolormaps = 0;
        fullcolormap = nullptr;
        main_tranmap = nullptr;
        fovfx[FOVFX_ZOOM] = fovfx_t{};
        uncapped = 0;
        psp_interp = 0;
        weapon_inertia = 0;
        pspr_translucency_pct = 100;
        a11y_weapon_pspr = 1;
    }

    // A 320x200 8-bit view filling the screen.
    void Screen()
    {
        // This has to come first, since the table sizes below are read from video afterwards.
        ResetResolution(200);
        const size_t w = (size_t)video.width, h = (size_t)video.height;
        // One entry more than there are columns, as the table also holds the angle of the right
        // edge: 321 for a width of 320.
        xangles.assign(w + 1, 0);
        colofs.assign(w, 0);
        heights.assign(w, 0);
        negones.assign(w, -1);
        rows.assign(h, nullptr);
        slopes.assign(h, 0);
        frame.assign((size_t)video.pitch * h, 0);
        xtoviewangle = xangles.data();
        columnofs = colofs.data();
        screenheightarray = heights.data();
        negonearray = negones.data();
        ylookup = rows.data();
        yslope = slopes.data();
        I_VideoBuffer = frame.data();
        dest_screen = frame.data();
        linesize = video.pitch;
        setblocks = 11;
        widescreen = 0;
        viewpitch = 0;
        R_ExecuteSetViewSize();
        // 64 light levels of 256 entries, each mapping a colour to itself: entry 346 is 256 + 90
        // and holds 90. Whatever level is chosen, a pixel keeps its picture's colour and can be
        // compared with it directly.
        identity.resize(64 * 256);
        for (size_t i = 0; i < identity.size(); i++)
            identity[i] = (byte)(i & 255);
        maps.assign(1, identity.data());
        colormaps = maps.data();
        numcolormaps = 1;
        fullcolormap = identity.data();
        blend.assign(256 * 256, 1);
        main_tranmap = blend.data();
        R_InitLightTables();
        R_SelectDepth(0, 0);
        DrawVisSpriteLoop = DrawVisSpriteLoop8;
    }

    psprite_t &Psp(int i) { return players[consoleplayer].psprites[i]; }
    // Takes whole units and shifts them to fixed point. The old and current positions are made
    // equal, so interpolation would not move the sprite. The inertia fields are left as they were.
    void Hold(int i, state_t *st, int sx, int sy)
    {
        psprite_t &p = Psp(i);
        p.state = st;
        p.sx2 = p.oldsx2 = sx << 16;
        p.sy2 = p.oldsy2 = sy << 16;
    }
    // Scans the whole buffer and not just the view, so asking for colour 0 would count the
    // untouched background.
    int Count(byte colour) const
    {
        int n = 0;
        for (byte b : frame)
            n += b == colour;
        return n;
    }
};

TEST_F(PSpriteDraw, WeaponLandsAtItsOffsets)
{
    // The numbers in the table hold for a scale of 1 and a 320x200 view; with another setup the
    // test stops here.
    ASSERT_EQ(pspritescale, FRACUNIT);
    ASSERT_EQ(viewwidth, 320);
    ASSERT_EQ(viewheight, 200);
    struct Case
    {
        const char *label;
        int frame;
        fixed_t sx2, sy2, oldsx2, oldsy2, wix, wiy;
        int inertia, interp, flip;
        float zoom;
        int x1, x2;
        fixed_t start_frac, texture_mid;
    };
    // A placement less the picture's left offset gives x1: 160 - 16 = 144, and 32 columns end at
    // 175. At x 8 the picture would start at -8, so x1 is 0 and start_frac skips 8 columns.
    // texture_mid is the view's middle row 100, less the height, plus the top offset: 100 - 32 =
    // 68 for A, 100 - 32 + 5 = 73 for B. Inertia adds to both positions, and a mirrored level
    // turns its x round: 160 - 6 - 16 = 138. A zoom of -10 takes 5 off texture_mid.
    const Case cases[] = {
        // Picture A: 32 wide, origin 16 from its left, top at the origin.
        {"centred", 0, 160 << 16, 32 << 16, 160 << 16, 32 << 16, 0, 0, 0, 0, 0, 0.0f, 144, 175, 0, 68 << 16},
        {"bobbed left and down", 0, 150 << 16, 40 << 16, 0, 0, 0, 0, 0, 0, 0, 0.0f, 134, 165, 0, 60 << 16},
        {"clipped at the left edge", 0, 8 << 16, 32 << 16, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0, 23, 8 << 16, 68 << 16},
        {"clipped at the right edge", 0, 320 << 16, 32 << 16, 0, 0, 0, 0, 0, 0, 0, 0.0f, 304, 319, 0, 68 << 16},
        // Picture B: 20 wide, no left offset, top 5 above the origin.
        {"second frame", 1, 100 << 16, 32 << 16, 0, 0, 0, 0, 0, 0, 0, 0.0f, 100, 119, 0, 73 << 16},
        {"inertia", 0, 160 << 16, 32 << 16, 0, 0, 6 << 16, 4 << 16, 1, 0, 0, 0.0f, 150, 181, 0, 64 << 16},
        {"inertia mirrored level", 0, 160 << 16, 32 << 16, 0, 0, 6 << 16, 0, 1, 0, 1, 0.0f, 138, 169, 0, 68 << 16},
        {"interpolated half way", 0, 170 << 16, 40 << 16, 150 << 16, 30 << 16, 0, 0, 0, 1, 0, 0.0f, 144, 175, 0,
         65 << 16},
        {"narrowing zoom lowers", 0, 160 << 16, 32 << 16, 0, 0, 0, 0, 0, 0, 0, -10.0f, 144, 175, 0, 63 << 16},
        {"widening zoom does not raise", 0, 160 << 16, 32 << 16, 0, 0, 0, 0, 0, 0, 0, 12.0f, 144, 175, 0, 68 << 16},
    };
    state_t *frames[] = {&gun, &gun2};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        drawn.clear();
        psprite_t &p = Psp(PSPRITE_WEAPON);
        // Clears the slot so that nothing from the case before, such as its inertia, carries over.
        p = psprite_t{};
        p.state = frames[c.frame];
        p.sx2 = c.sx2;
        p.sy2 = c.sy2;
        p.oldsx2 = c.oldsx2;
        p.oldsy2 = c.oldsy2;
        p.wix = p.oldwix = c.wix;
        p.wiy = p.oldwiy = c.wiy;
        weapon_inertia = c.inertia;
        psp_interp = c.interp;
        uncapped = c.interp;
        // One tic has passed and half of the next is shown, so the interpolated case lands midway:
        // x between 150 and 170 is 160, y between 30 and 40 is 35, and 100 - 35 gives 65. The
        // other cases have interpolation off, and old positions of 0 must not pull them.
        oldleveltime = 10;
        leveltime = 11;
        fractionaltic = FRACUNIT / 2;
        flip_levels = c.flip;
        fovfx[FOVFX_ZOOM].current = c.zoom;
        R_DrawPlayerSprites();
        ASSERT_EQ(drawn.size(), 1u);
        const vissprite_t &v = drawn[0];
        EXPECT_EQ(v.x1, c.x1);
        EXPECT_EQ(v.x2, c.x2);
        EXPECT_EQ(v.start_frac, c.start_frac);
        EXPECT_EQ(v.texture_mid, c.texture_mid);
        EXPECT_EQ(v.scale, FRACUNIT);
        EXPECT_TRUE(v.flags & VIS_NOLIGHT);
        EXPECT_FALSE(v.flags & VIS_FULLBRIGHT);
    }
}

// Draws for real instead of recording, so clipping, offsets and drawing order are checked in the
// pixels themselves.
TEST_F(PSpriteDraw, PixelsOfWeaponAndFullBrightFlash)
{
    R_DrawPSpriteRecord = R_DrawVisSprite;
    Hold(PSPRITE_WEAPON, &gun, 160, 32);
    Hold(PSPRITE_FLASH, &flash, 160, 32);
    R_DrawPlayerSprites();
    // The weapon at rows 32..71 of columns 144..175; the flash (16x16 with
    // its origin in its middle) over it at columns 152..167, rows 24..39.
    EXPECT_EQ(frame[(size_t)50 * video.pitch + 144], GUN_COLOUR);
    // One column left of the weapon, still background; row 72 below is likewise one past its last
    // row.
    EXPECT_EQ(frame[(size_t)50 * video.pitch + 143], 0);
    EXPECT_EQ(frame[(size_t)71 * video.pitch + 175], GUN_COLOUR);
    EXPECT_EQ(frame[(size_t)72 * video.pitch + 175], 0);
    EXPECT_EQ(frame[(size_t)24 * video.pitch + 152], FLASH_COLOUR);
    EXPECT_EQ(Count(FLASH_COLOUR), 16 * 16);
    // The flash covers the weapon where they overlap, in rows 32 to 39 of 16 columns: 1280 - 128 =
    // 1152 pixels of the weapon remain.
    EXPECT_EQ(Count(GUN_COLOUR), 32 * 40 - 16 * 8);
}

TEST_F(PSpriteDraw, WhichSpritesAndHowTheFlashIsDrawn)
{
    struct Case
    {
        const char *label;
        // A pointer to a member, because the states belong to the running fixture; this->*c.weapon
        // picks the one meant.
        state_t PSpriteDraw::*weapon;
        int a11y, pct, strict;
        size_t count;
        bool flash_translucent;
    };
    // Turning a11y_weapon_pspr off hides the flash only while the weapon frame shows something;
    // with an empty frame the flash is all there is, so it is drawn and stays opaque even at 50
    // percent. Strict mode overrides both settings, so the last row expects two sprites and no
    // blend table.
    const Case cases[] = {
        {"both opaque", &PSpriteDraw::gun, 1, 100, 0, 2, false},
        {"flash hidden", &PSpriteDraw::gun, 0, 100, 0, 1, false},
        {"empty weapon frame shows the flash opaque", &PSpriteDraw::empty, 0, 50, 0, 2, false},
        {"translucent flash", &PSpriteDraw::gun, 1, 50, 0, 2, true},
        {"strict mode: always, opaque", &PSpriteDraw::gun, 0, 50, 1, 2, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        drawn.clear();
        Hold(PSPRITE_WEAPON, &(this->*c.weapon), 160, 32);
        Hold(PSPRITE_FLASH, &flash, 160, 32);
        a11y_weapon_pspr = c.a11y;
        pspr_translucency_pct = c.pct;
        strictmode = c.strict;
        R_DrawPlayerSprites();
        ASSERT_EQ(drawn.size(), c.count);
        const vissprite_t &f = drawn.back();
        // With a count of 1 the last record is the weapon itself, so the flash checks would not
        // apply.
        if (c.count == 2)
        {
            EXPECT_TRUE(f.flags & VIS_FULLBRIGHT);
            EXPECT_EQ(f.colormap[0], 0);
            EXPECT_EQ(f.tranmap, c.flash_translucent ? generic50.data() : nullptr);
        }
        EXPECT_EQ(drawn[0].tranmap, nullptr);
    }
    // The last case leaves this at 1, and TearDown does not reset it.
    strictmode = 0;
}

TEST_F(PSpriteDraw, InvisibilityFuzzAndItsRunOut)
{
    struct Case
    {
        const char *label;
        int power, comp, translucent;
        bool fuzzy;
        const byte *map;
    };
    // Above 128 tics the fuzz is steady. From 128 down, bit 3 of the count (value 8) makes it
    // blink: 104 is 64 + 32 + 8, so fuzzed, while 100 is 64 + 32 + 4, so not. At 128 the bit is
    // clear, yet the improved run-out still fuzzes.
    std::vector<Case> cases = {
        {"fresh power", 2000, 0, 0, true, nullptr},
        {"129 left", 129, 0, 0, true, nullptr},
        {"128 left, bit 3 clear", 128, 0, 0, false, nullptr},
        {"104 left, bit 3 set", 104, 0, 0, true, nullptr},
        {"100 left, bit 3 clear", 100, 0, 0, false, nullptr},
        {"128 left, improved run-out", 128, 1, 0, true, nullptr},
        {"translucent in place of fuzz", 2000, 0, 1, false, nullptr},
        {"no power", 0, 0, 1, false, nullptr},
    };
    // The index is the row of the translucent case, so adding a row above it means changing this
    // number too.
    cases[6].map = generic50.data();
    // Records and draws, since the checks below need the record's flags as well as the pixels and
    // fuzz calls.
    R_DrawPSpriteRecord = [](vissprite_s *vis) {
        drawn.push_back(*vis);
        R_DrawVisSprite(vis);
    };
    const drawer_t saved_fuzz = R_DrawFuzzColumn;
    R_DrawFuzzColumn = CountFuzz;
    // TearDown does not restore these three. Tying them to the end of the scope also covers an
    // early return by the ASSERT in the loop.
    const m_scope_end_t put_back{[saved_fuzz] {
        R_DrawFuzzColumn = saved_fuzz;
        comp_powerrunout = 0;
        pspr_invis_translucent = 0;
    }};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        drawn.clear();
        fuzz_columns = 0;
        std::fill(frame.begin(), frame.end(), 0);
        Hold(PSPRITE_WEAPON, &gun, 160, 32);
        players[consoleplayer].powers[pw_invisibility] = c.power;
        comp_powerrunout = c.comp;
        pspr_invis_translucent = c.translucent;
        R_DrawPlayerSprites();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ((drawn[0].thing_flags & MF_SHADOW) != 0, c.fuzzy);
        // The gun is 32 columns wide and is fully on screen, so the fuzz drawer is called 32
        // times.
        EXPECT_EQ(fuzz_columns, c.fuzzy ? 32 : 0);
        // No gun pixel is left either when the fuzz drawer is used, as it writes nothing here, or
        // when the blend table turns them all into 7.
        EXPECT_EQ(Count(GUN_COLOUR) == 0, c.fuzzy || c.map != nullptr);
        EXPECT_EQ(drawn[0].tranmap, c.map);
    }
}

TEST_F(PSpriteDraw, HiddenInOtherViews)
{
    Hold(PSPRITE_WEAPON, &gun, 160, 32);
    // Each switch is tried alone. Records from both draws pile up in drawn, so the one check at
    // the end covers the two.
    hide_weapon = 1;
    R_DrawPlayerSprites();
    hide_weapon = 0;
    chasecam_on = 1;
    R_DrawPlayerSprites();
    chasecam_on = 0;
    EXPECT_TRUE(drawn.empty());
}

// A bare view (a clean screenshot's) draws no weapon while the setting
// asks for it, and leaves the weapon and crosshair settings, which the
// configuration saves, as they are.
TEST_F(PSpriteDraw, BareViewHasNoWeapon)
{
    Hold(PSPRITE_WEAPON, &gun, 160, 32);
    // The pass with 0 is the control: it shows that this weapon is drawn when the view is not
    // bare.
    for (const int bare : {0, 1})
    {
        SCOPED_TRACE(bare ? "bare" : "as set");
        drawn.clear();
        r_bare_view = bare;
        R_DrawPlayerSprites();
        r_bare_view = 0;
        EXPECT_EQ(drawn.size(), bare ? 0u : 1u);
        EXPECT_EQ(hide_weapon, 0);
    }
}

// A weapon whose sprite has no picture in the loaded files, a named sprite
// or a row a patch numbered past the table without naming it, draws
// nothing, with one warning naming the sprite however often it is drawn;
// the weapon after it is drawn, and the rows and the alternative names
// after the new row keep their definitions.
TEST_F(PSpriteDraw, SpriteWithoutPicturesDrawsNothingWithOneWarning)
{
    struct Row
    {
        const char *label;
        const char *name;  // row 3 of the name table
        const char *warning;
    };
    const Row rows[] = {
        {"named", "GONE", "sprite GONE has no pictures in the loaded files"},
        {"numbered but never named", nullptr, "sprite number 3 has no name and no pictures"},
    };
    const print_level_t saved_verbosity = verbosity;
    verbosity = PRINT_WARNING;
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        std::string name = row.name != nullptr ? row.name : "";
        // Row 3 is the new one. In the second pass it is null in the middle of the table, so the
        // rows have to be counted by num_sprites and not up to the first null. sprnames is set
        // again because the assignment may move the table.
        table = {names[0].data(), names[1].data(), names[2].data(), row.name != nullptr ? name.data() : nullptr,
                 nullptr};
        sprnames = table.data();
        num_sprites = 4;
        R_InitSpriteTables();
        state_t gone{};
        gone.sprite = 3;
        Hold(PSPRITE_WEAPON, &gone, 160, 32);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        R_DrawPlayerSprites();
        R_DrawPlayerSprites();
        const std::string printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_TRUE(drawn.empty());
        EXPECT_NE(printed.find(row.warning), std::string::npos) << printed;
        // Finding the word first and last at the same place means it was printed once over the two
        // draws. The check before it rules out the case of no warning, where both searches fail
        // alike.
        EXPECT_EQ(printed.find("pictures"), printed.rfind("pictures")) << printed;
        EXPECT_EQ(R_GetActualSpriteHeight(3, 0)->height, 0);
        Hold(PSPRITE_WEAPON, &gun, 160, 32);
        R_DrawPlayerSprites();
        EXPECT_EQ(drawn.size(), 1u);
        // The last alternative row, read to show that it was set up behind the longer name table;
        // the test file holds no pictures for it, so it has 0 frames.
        EXPECT_EQ(sprites[num_sprites + NUM_ALT_SPRITES - 1].numframes, 0);
        drawn.clear();
    }
    verbosity = saved_verbosity;
}

// Each value is the first one out of range: sprites run from 0 to 2, and GUNS, which bad_frame
// gets by its zeroed sprite number, has frames 0 and 1. EXPECT_EXIT runs the draw in a child
// process, so the exit does not end the test program.
TEST_F(PSpriteDraw, BadStateIsFatal)
{
    state_t bad_sprite{};
    bad_sprite.sprite = 3;
    Hold(PSPRITE_WEAPON, &bad_sprite, 160, 32);
    EXPECT_EXIT(R_DrawPlayerSprites(), ::testing::ExitedWithCode(255), "invalid sprite number 3");
    state_t bad_frame{};
    bad_frame.frame = 2;
    Hold(PSPRITE_WEAPON, &bad_frame, 160, 32);
    EXPECT_EXIT(R_DrawPlayerSprites(), ::testing::ExitedWithCode(255), "invalid frame 2 for sprite GUNS");
}

}  // namespace

} // namespace test_psprite

// The status bar at run time: which bar a screen size chooses, the palette
// tints, the animated counts, the face's expressions, number limits and
// widths, list measuring, the command history's room by its holder, the
// crosshair's place, bars, lock-on and labels, key blinking with its sound,
// a sweep of screen sizes under the sanitizers, 8- and 32-bit drawing
// agreeing pixel for pixel, and two golden frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "actors/p_cheats.h"
#include "actors/p_player.h"
#include "actors/p_user.h"
#include "core/m_array.h"
#include "core/m_random.h"
#include "core/v_patch.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "render/r_main.h"
#include "render/r_settings.h"
#include "render/r_things.h"
#include "screens/hu_stuff.h"
#include "screens/st_bar.h"
#include "screens/st_settings.h"
#include "screens/st_stuff.h"
#include "screens/v_video.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "state/v_palette.h"
#include "state/v_screen.h"
#include "support/fake_sound_module.h"
#include "support/sbar_world.h"
#include "support/sbardef_builder.h"
#include "support/wad_builder.h"
#include "support/kept_value.h"
#include "actors/p_deh.h"

// Entry k belongs to sound 121 + k, as the key blink test indexes it. An entry holds the sound's
// lump, or -1 when there is none.
extern int optional_sounds[24];

namespace test_statusbar
{

namespace
{

// A bar without children, enough for the tests that ask which bar is chosen. The default height is
// odd on purpose, to show the rounding to even rows.
std::string Bar(const char *name, int height = 33)
{
    return std::string(R"({"height": )") + std::to_string(height) +
           R"(, "fullscreenrender": false, "name": ")" + name + R"(", "children": []})";
}

// Reads the loaded definition, so a world must exist. A bar without a name gives "", since a
// string cannot be made from a null pointer.
std::vector<std::string> BarNames(void)
{
    std::vector<std::string> names;
    for (int i = 0; i < array_size(sbardef->statusbars); i++)
    {
        const char *name = sbardef->statusbars[i].name;
        names.push_back(name ? name : "");
    }
    return names;
}

// A patch made in code, kept in a zone block as cached lumps are.
patch_t *Patch(int w, int h, int left = 0, int top = 0)
{
    const std::vector<uint8_t> bytes = kvtest::MakePatch(w, h, std::vector<int>(size_t(w) * h, 5), left, top);
    // The tag keeps the block until Z_Free is called on it, so a test that wants the memory back
    // has to free the patch itself.
    void *block = Z_Malloc(bytes.size(), TAG_STATIC, nullptr);
    std::memcpy(block, bytes.data(), bytes.size());
    return static_cast<patch_t *>(block);
}

// A w x h glyph that inks its rows first to end - 1 only.
patch_t *TallGlyph(int w, int h, int first, int end)
{
    std::vector<int> pixels(size_t(w) * h, -1);
    // A pixel of -1 is transparent. With width 7, first 3 and end 11 the inked pixels are 21 to
    // 76, which are rows 3 to 10.
    std::fill(pixels.begin() + size_t(first) * w, pixels.begin() + size_t(end) * w, 5);
    const std::vector<uint8_t> bytes = kvtest::MakePatch(w, h, pixels);
    void *block = Z_Malloc(bytes.size(), TAG_STATIC, nullptr);
    std::memcpy(block, bytes.data(), bytes.size());
    return static_cast<patch_t *>(block);
}

// Glyphs of the font's height for the letters (lowercase ones are drawn
// with the capitals), so that lines of them take their rows.
void GiveGlyphs(hudfont_t &font, const char *letters)
{
    for (const char *c = letters; *c; c++)
    {
        // Both the letter and its capital get a picture, whichever of the two the drawing code
        // looks up. The index needs a printable character above the blank, since the array starts
        // at 33.
        for (const int k : {*c - 33, std::toupper(*c) - 33})
        {
            if (font.characters[k] == nullptr)
            {
                // One column wide: the tests that use these glyphs set the widths of their lines
                // by hand, so only the height matters.
                font.characters[k] = Patch(1, font.maxheight);
            }
        }
    }
}

// Frees the font's glyphs (one picture may serve several characters).
void FreeGlyphs(hudfont_t &font)
{
    for (patch_t *glyph : font.characters)
    {
        if (glyph != nullptr)
        {
            // Clears every entry that shares the picture before the block is freed. The loop reads
            // the array as it goes, so it meets null at the later entries and does not free the
            // block again.
            std::replace(std::begin(font.characters), std::end(font.characters), glyph, (patch_t *)nullptr);
            Z_Free(glyph);
        }
    }
}

// --- Bars ---------------------------------------------------------------------------

TEST(StatusBarChoice, AlternativeHudTakesThePlaceOfTheLastBar)
{
    // Three bars become four: the alternative HUD goes in before the last one. Screen size 10
    // shows bar 0 and each size above it the next bar, so slot 2 belongs to size 12.
    kvtest::SbarWorld world(kvtest::SbarDefWith({Bar("A"), Bar("B"), Bar("C")}));
    EXPECT_EQ(BarNames(), (std::vector<std::string>{"A", "B", "KESHUD", "C"}));
    EXPECT_EQ(keshud_slot, 2);
    EXPECT_EQ(keshud_screenblocks, 12);
    EXPECT_EQ(st_height_screenblocks10, 32); // 33 rounded down to even

    // Sizes below 10 still use the first bar. An opened automap brings the first bar back at any
    // size, unless it is drawn as an overlay, which keeps the bar of the size.
    struct Row
    {
        int blocks, automap, overlay;
        const char *bar;
        bool keshud;
    } rows[] = {
        {9, 0, 0, "A", false},  {10, 0, 0, "A", false},     {11, 0, 0, "B", false},
        {12, 0, 0, "KESHUD", true}, {13, 0, 0, "C", false}, {12, 1, 0, "A", false},
        {12, 1, 1, "KESHUD", true}, {13, 1, 0, "A", false},
    };
    for (const Row &r : rows)
    {
        screenblocks = r.blocks;
        automapactive = r.automap;
        automapoverlay = r.overlay;
        // The bar is chosen in the ticker, so the new settings count only after one call.
        ST_Ticker();
        ASSERT_NE(statusbar, nullptr);
        EXPECT_STREQ(statusbar->name, r.bar) << r.blocks << " " << r.automap << r.overlay;
        EXPECT_EQ(st_keshud != 0, r.keshud) << r.blocks << " " << r.automap << r.overlay;
    }
}

// Covers short lists and a refused definition. With one bar the HUD goes behind it; with two it
// goes between them; with none a dummy bar is made first.
TEST(StatusBarChoice, OneBarOrNoneGetTheAlternativeHudAfterThem)
{
    struct Row
    {
        std::string definition;
        std::vector<std::string> names;
        int height; // st_height_screenblocks10 afterwards (-1: untouched)
    } rows[] = {
        {kvtest::SbarDefWith({Bar("A", 250)}), {"A", "KESHUD"}, 200},
        {kvtest::SbarDefWith({Bar("A", 33), Bar("B")}), {"A", "KESHUD", "B"}, 32},
        {kvtest::JsonLump("statusbar", "1.2.1", "{}"), {"Dummy", "KESHUD"}, -1},
    };
    for (const Row &r : rows)
    {
        // A marker that no real height has, so the row with the dummy bar can show that the height
        // was not written. Height 250 is cut to the 200 rows of the screen, and 33 becomes 32.
        st_height_screenblocks10 = -1;
        kvtest::SbarWorld world(r.definition);
        EXPECT_EQ(BarNames(), r.names);
        // With two names this is 10 + 2 - 1 = 11, with three 10 + 3 - 2 = 11: in each row the HUD
        // is in slot 1.
        EXPECT_EQ(keshud_screenblocks, 10 + int(r.names.size()) - (r.names.size() > 2 ? 2 : 1));
        EXPECT_EQ(st_height_screenblocks10, r.height);
    }
    // The last row leaves the marker behind; the value of an ordinary bar is put back for the
    // tests that follow.
    st_height_screenblocks10 = 32;
}

// --- Palette and counts -----------------------------------------------------------------

TEST(StatusBarTicker, PaletteNumbers)
{
    // Each row is a player's state, the settings and the palette number expected for them. The
    // strict rows belong to a row without strict mode: there the settings that weaken or remove a
    // tint are ignored and damage 10 gives 3 again. Smooth tinting uses its own, higher numbers,
    // in which suit and damage or bonus can be combined.
    struct Row
    {
        const char *what;
        int damage, bonus, berserk, suit;
        int smooth, changes, strict, unused, no_berserk, menu;
        int palette;
    } rows[] = {
        {"nothing", 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0},
        {"damage", 10, 0, 0, 0, 0, 1, 0, 0, 0, 0, 3},
        {"damage smooth", 10, 0, 0, 0, 1, 1, 0, 0, 0, 0, 10},
        {"damage reduced", 10, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2},
        {"damage reduced smooth", 10, 0, 0, 0, 1, 2, 0, 0, 0, 0, 5},
        {"damage reduced strict", 10, 0, 0, 0, 0, 2, 1, 0, 0, 0, 3},
        {"damage unused palettes", 10, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2},
        {"damage unused palettes strict", 10, 0, 0, 0, 0, 1, 1, 1, 0, 0, 3},
        {"damage in a menu", 10, 0, 0, 0, 0, 1, 0, 0, 0, 1, 2},
        {"tints off", 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"tints off strict", 10, 0, 0, 0, 0, 0, 1, 0, 0, 0, 3},
        {"bonus", 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 10},
        {"bonus smooth", 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 65},
        {"bonus unused palettes", 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 9},
        {"bonus reduced", 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 10},
        {"bonus smooth with suit", 0, 10, 0, 200, 1, 1, 0, 0, 0, 0, 122},
        {"radiation suit", 0, 0, 0, 200, 0, 1, 0, 0, 0, 0, 13},
        {"radiation suit smooth", 0, 0, 0, 200, 1, 1, 0, 0, 0, 0, 97},
        {"suit running out, hidden", 0, 0, 0, 64, 0, 1, 0, 0, 0, 0, 0},
        {"suit running out, shown", 0, 0, 0, 72, 0, 1, 0, 0, 0, 0, 13},
        {"damage smooth with suit", 5, 0, 0, 200, 1, 1, 0, 0, 0, 0, 102},
        {"berserk", 0, 0, 64, 0, 0, 1, 0, 0, 0, 0, 3},
        {"berserk worn off", 0, 0, 1000, 0, 0, 1, 0, 0, 0, 0, 0},
        {"berserk without its tint", 0, 0, 64, 0, 0, 1, 0, 0, 1, 0, 0},
        {"berserk without its tint, strict", 0, 0, 64, 0, 0, 1, 1, 0, 1, 0, 3},
    };
    // The order of this list is repeated by index where the settings are put back, so both have to
    // change together.
    const int saved[] = {smooth_palette_tinting, palette_changes, strictmode, comp_unusedpals, no_berserk_tint};
    for (const Row &r : rows)
    {
        // Starts from an empty player for every row, so that no count of the row before is carried
        // over.
        player_t player{};
        player.damagecount = r.damage;
        player.bonuscount = r.bonus;
        player.powers[pw_strength] = r.berserk;
        // Near its end the suit's tint blinks with the bits of the time left: 72 has the bit for 8
        // set and is shown, 64 does not have it and is hidden.
        player.powers[pw_ironfeet] = r.suit;
        smooth_palette_tinting = r.smooth;
        palette_changes = r.changes;
        strictmode = r.strict;
        comp_unusedpals = r.unused;
        no_berserk_tint = r.no_berserk;
        menuactive = r.menu;
        // Asks for the number directly, with no world loaded and nothing drawn.
        EXPECT_EQ(ST_PaletteNumber(&player), r.palette) << r.what;
    }
    menuactive = 0;
    smooth_palette_tinting = saved[0];
    palette_changes = saved[1];
    strictmode = saved[2];
    comp_unusedpals = saved[3];
    no_berserk_tint = saved[4];
}

// The shown health runs after the real one a few points each tic, here 40, 44, 47, 50 and so on,
// and must land on 100 without passing it.
TEST(StatusBarTicker, AnimatedCountsStepTowardsTheHealth)
{
    kvtest::SbarWorld world;
    hud_animated_counts = 1;
    sbar_health = 40;
    players[0].health = 100;
    std::vector<int> shown;
    // Ends when the count arrives; the limit of 30 tics keeps a count that stops short from
    // looping for ever.
    for (int i = 0; i < 30 && sbar_health != 100; i++)
    {
        ST_Ticker();
        shown.push_back(sbar_health);
        ASSERT_LE(sbar_health, 100);
    }
    // The next lines index three entries, so the test stops here if the count arrived sooner.
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[0], 44);
    EXPECT_EQ(shown[1], 47);
    EXPECT_EQ(shown[2], 50);
    EXPECT_EQ(shown.back(), 100);

    // Strict mode shows the true value: the count falls from 100 to 20 in a single tic.
    strictmode = 1;
    players[0].health = 20;
    ST_Ticker();
    EXPECT_EQ(sbar_health, 20);
    strictmode = 0;
}

// --- The face --------------------------------------------------------------------------

class Face : public testing::Test
{
  protected:
    // Builds a healthy player who owns two weapons and looks along the x axis, with a monster 100
    // units straight ahead. The last call runs one tic, so that the face has noted this health and
    // these weapons; what a test changes afterwards then counts as new.
    void SetUp() override
    {
        // Fixes the random number, so the plain face that is otherwise picked by chance is the
        // first of its pain level.
        rng_override = 0;
        face_priority = 0;
        face_oldhealth = -1;
        face_lastattackdown = -1;
        player.mo = &me;
        player.health = 100;
        player.weaponowned[WP_FIST] = player.weaponowned[WP_PISTOL] = 1;
        me.angle = 0;
        // Map positions are fixed point with 16 fraction bits, so this is 100 units. At angle 0
        // the player looks towards larger x, which puts the monster in front.
        monster.x = 100 << 16;
        elem.type = SBE_FACE;
        elem.subtype.face = &face;
        ResetElem(&elem, &player);
        Tic();
    }
    void TearDown() override
    {
        // Gives the random numbers back; the override is global and would reach later tests.
        rng_override = -1;
        comp_godface = 0;
    }
    // Runs one tic of the face and returns the picture it chose.
    int Tic()
    {
        UpdateElem(&elem, &player);
        return face.faceindex;
    }

    player_t player{};
    mobj_t me{}, monster{};
    sbe_face_t face{};
    sbarelem_t elem{};
};

// The health falls from 100 to 70, a loss large enough for the ouch face, which then stays for 35
// tics even though nothing new happens.
TEST_F(Face, OuchForThirtyFiveTicsAfterHeavyDamageFromTheFront)
{
    player.health = 70;
    player.damagecount = 30;
    player.attacker = &monster;
    // Each pain level has 8 faces and the ouch face is number 5 of them. The loss of 30 gives
    // level 30 * 5 / 101 = 1, so the face is 8 * 1 + 5 = 13.
    const int ouch = 8 * ((30 * 5) / 101) + 5; // pain level 1
    for (int t = 0; t < 35; t++)
    {
        ASSERT_EQ(Tic(), ouch) << "tic " << t;
    }
    player.damagecount = 0;
    EXPECT_EQ(Tic(), 8); // a plain face of the same pain level
}

// A loss of 5 is light and keeps pain level 0. The face turns to the side the attacker stands on,
// so the test puts the monster beside the player.
TEST_F(Face, LightDamageLooksTowardsTheAttacker)
{
    player.health = 95;
    player.damagecount = 5;
    player.attacker = &monster;
    monster.x = 0;
    monster.y = 100 << 16; // to the left
    EXPECT_EQ(Tic(), 4);
    // The face holds its picture until its time is up. Clearing priority and count makes the next
    // tic choose again for the same hit.
    face_priority = 0;
    face.facecount = 0;
    // In a mirrored level left and right change places on the screen, so the same attacker now
    // gives the other face, 3 in place of 4.
    flip_levels = 1;
    EXPECT_EQ(Tic(), 3);
    flip_levels = 0;
}

// The fire button counts from the first tic it is held: tics 1 to 70 show other faces, and from
// tic 71 the rampage face stays for as long as fire is held.
TEST_F(Face, RampageWhileFireIsHeldPastSeventyTics)
{
    player.attackdown = 1;
    for (int t = 1; t <= 70; t++)
    {
        ASSERT_NE(Tic(), 7) << "tic " << t;
    }
    for (int t = 0; t < 10; t++)
    {
        ASSERT_EQ(Tic(), 7) << "tic " << 71 + t;
    }
    player.attackdown = 0;
    // The first tic after the release is not checked; from the second the plain face must be back.
    Tic();
    EXPECT_EQ(Tic(), 0);
}

// A weapon that the face has not seen before brings the grin, but only together with a bonus
// count, which is why both are set. It lasts 70 tics, and then a plain face follows.
TEST_F(Face, GrinForSeventyTicsOnANewWeaponWithTheBonus)
{
    player.bonuscount = 6;
    player.weaponowned[WP_SHOTGUN] = 1;
    for (int t = 0; t < 70; t++)
    {
        ASSERT_EQ(Tic(), 6) << "tic " << t;
    }
    player.bonuscount = 0;
    EXPECT_EQ(Tic(), 0);
}

// Five pain levels of 8 faces take the numbers 0 to 39; the god face is 40 and the dead face 41.
TEST_F(Face, GodAndDeadFaces)
{
    player.cheats = PLAYER_CHEAT_GOD;
    EXPECT_EQ(Tic(), 40);

    // With the compatibility face, invulnerability beats the grin.
    player.cheats = 0;
    comp_godface = 1;
    player.powers[pw_invulnerability] = 500;
    // A bonus and a new weapon would bring the grin, face 6. The invulnerability has to win
    // against it.
    player.bonuscount = 6;
    player.weaponowned[WP_SHOTGUN] = 1;
    EXPECT_EQ(Tic(), 40);

    player.health = 0;
    EXPECT_EQ(Tic(), 41);
    // Unclamped, a loss of 130 would give pain level 130 * 5 / 101 = 6, past the last level, 4.
    player.health = -30; // below zero stays on the dead face, pain level clamped
    EXPECT_EQ(Tic(), 41);
}

// --- Numbers and layout ---------------------------------------------------------------

TEST(StatusBarNumbers, LimitsDigitsAndWidths)
{
    // A font of cells 8 wide, with a percent sign of 10, so that each offset in the table can be
    // counted by hand.
    numberfont_t font{};
    font.type = SBF_MONO_FIRST;
    font.monowidth = 8;
    font.maxheight = 8;
    for (patch_t *&digit : font.numbers)
    {
        digit = Patch(8, 8);
    }
    patch_t *percent = Patch(10, 8);
    patch_t *minus = Patch(8, 8);

    // The value is cut to what fits in maxlength places, and a minus sign takes one of them: -250
    // in three places becomes -99. Without a picture for the minus sign a negative number shows 0.
    // A maxlength of 0 counts as 1, and one of 12 still leaves INT_MAX whole.
    struct Row
    {
        int maxlength, value;
        bool minus, percent;
        int alignment;
        // digits leaves out the minus sign. xoffset is how far the number moves left: right
        // aligned 123 needs 3 * 8 = 24, with the percent sign 34, centred half of that, and -5
        // needs a sign and a digit, 16.
        int shown, digits, xoffset;
    } rows[] = {
        {3, 42, false, false, 0, 42, 2, 0},
        {3, 1234, false, false, 0, 999, 3, 0},
        {3, -250, true, false, 0, -99, 2, 0},
        {3, -250, false, false, 0, 0, 1, 0},
        {1, -5, true, false, 0, 0, 1, 0},
        {0, 7, false, false, 0, 7, 1, 0},
        {12, INT_MAX, false, false, 0, INT_MAX, 10, 0},
        {10, INT_MIN, true, false, 0, -999999999, 9, 0},
        {3, 123, false, false, SBA_RIGHT, 123, 3, -24},
        {3, 100, false, true, SBA_RIGHT, 100, 3, -34},
        {3, 100, false, true, SBA_HCENTER, 100, 3, -17},
        {3, -5, true, false, SBA_RIGHT, -5, 1, -16},
    };
    player_t player{};
    for (const Row &r : rows)
    {
        // The table decides whether the font has these two pictures; a null entry means the font
        // has none.
        font.minus = r.minus ? minus : nullptr;
        font.percent = r.percent ? percent : nullptr;
        sbe_number_t number{};
        number.font = &font;
        number.type = 3; // ammo of type 0
        number.maxlength = r.maxlength;
        sbarelem_t elem{};
        elem.type = r.percent ? SBE_PERCENT : SBE_NUMBER;
        elem.alignment = r.alignment;
        elem.subtype.number = &number;
        player.ammo[0] = r.value;
        UpdateElem(&elem, &player);
        EXPECT_EQ(number.value, r.shown) << r.value << " in " << r.maxlength;
        EXPECT_EQ(number.numvalues, r.digits) << r.value << " in " << r.maxlength;
        EXPECT_EQ(number.xoffset, r.xoffset) << r.value << " in " << r.maxlength;

        // Measuring covers the cells the offset made room for.
        int max_x = INT_MIN, max_y = INT_MIN;
        DrawElem(100, 0, &max_x, &max_y, true, &elem, false);
        // Moved left by its own width and then drawn, a right aligned number has to end exactly at
        // its anchor, x = 100.
        if (r.alignment == SBA_RIGHT && !r.percent)
        {
            EXPECT_EQ(max_x, 100) << r.value;
        }
        EXPECT_EQ(number.xoffset, r.xoffset) << "the pen is restored";
    }

    // A number whose font is none shows and measures nothing.
    sbe_number_t none{};
    none.maxlength = 3;
    sbarelem_t elem{};
    elem.type = SBE_NUMBER;
    elem.subtype.number = &none;
    UpdateElem(&elem, &player);
    int max_x = INT_MIN;
    DrawElem(0, 0, &max_x, nullptr, true, &elem, false);
    // Nothing was measured, so the marker put in before the call is still there.
    EXPECT_EQ(max_x, INT_MIN);
}

// Measures lists of small pictures, then a picture with a left offset. The sizes come from
// UpdateElem and the reached edges from DrawElem in its measuring mode.
TEST(StatusBarLayout, ListsAndOffsetsMeasure)
{
    patch_t *eight = Patch(8, 6);
    // The children point at these entries, so the vector has its full size from the start; growing
    // it later would move them.
    std::vector<sbe_graphic_t> graphics(3);
    sbe_list_t list{true, 1};
    sbarelem_t elem{};
    elem.type = SBE_LIST;
    elem.subtype.list = &list;
    for (sbe_graphic_t &g : graphics)
    {
        g.patch = eight;
        sbarelem_t child{};
        child.type = SBE_GRAPHIC;
        child.subtype.graphic = &g;
        array_push(elem.children, child);
    }
    graphics[0].patch_name = nullptr;
    player_t player{};
    UpdateElem(&elem, &player);
    // Three pictures of 8 and two gaps of 1 make 26. A horizontal list leaves its height at 0.
    EXPECT_EQ(elem.width, 26);
    EXPECT_EQ(elem.height, 0);
    EXPECT_EQ(elem.children[1].width, 8);

    // Vertical: heights add up, the width stays 0.
    list.horizontal = false;
    UpdateElem(&elem, &player);
    // Three pictures of 6 rows and two gaps of 1 make 20.
    EXPECT_EQ(elem.height, 20);

    // A hidden child takes no room.
    sbarcondition_t never{61, 0, 0, nullptr};
    array_push(elem.children[1].conditions, never);
    UpdateElem(&elem, &player);
    EXPECT_FALSE(elem.children[1].visible);
    // Two pictures of 6 and one gap: the hidden child takes its gap with it, 6 + 1 + 6 = 13.
    EXPECT_EQ(elem.height, 13);
    // The conditions belong to an entry of the children's array, so they are freed while that
    // array still exists.
    array_free(elem.children[1].conditions);
    array_free(elem.children);

    // A left offset moves the picture but not its measured right edge.
    sbe_graphic_t g{};
    g.patch = Patch(10, 4, 5, 0);
    sbarelem_t graphic{};
    graphic.type = SBE_GRAPHIC;
    graphic.subtype.graphic = &g;
    struct Row
    {
        int alignment, right, bottom;
    } rows[] = {{0, 110, 4}, {SBA_HCENTER, 110, 4}, {SBA_RIGHT, 100, 4}, {SBA_BOTTOM | SBA_NO_LEFTOFFSET, 110, 0}};
    // The picture is 10 wide and 4 high. From x = 100 it reaches 110, and right aligned it ends at
    // 100; aligned by its bottom at y = 0 it ends at row 0 in place of row 4.
    for (const Row &r : rows)
    {
        graphic.alignment = r.alignment;
        int max_x = INT_MIN, max_y = INT_MIN;
        DrawElem(100, 0, &max_x, &max_y, true, &graphic, false);
        EXPECT_EQ(max_x, r.right) << r.alignment;
        EXPECT_EQ(max_y, r.bottom) << r.alignment;
    }
}

// A line's box in the room of the text widgets covers the columns its
// glyphs take: blanks (characters without a glyph) at either end draw
// nothing and take no room, whatever the alignment; a line of blanks takes
// none, yet still moves the next line down.  Its rows are those its glyphs
// ink.
TEST(StatusBarLayout, LinesTakeTheColumnsOfTheirGlyphs)
{
    hudfont_t font{};
    font.type = SBF_MONO_FIRST;
    font.monowidth = 7;
    font.maxheight = 8;
    // Two characters share one picture, which FreeGlyphs at the end has to free once.
    font.characters['X' - 33] = font.characters['1' - 33] = Patch(7, 8);
    // Puts the setting back when the test ends, also when an ASSERT leaves it early. Shadows are
    // off so that the expected boxes cover the glyphs alone.
    const kvtest::Kept kept_shadows{hud_menu_shadows};
    hud_menu_shadows = 0;
    sbe_widget_t widget{};
    widget.type = SBW_COORDINATES;
    widget.font = &font;
    sbarelem_t elem{};
    elem.type = SBE_COMPONENT;
    elem.subtype.widget = &widget;
    struct Row
    {
        const char *text;
        int alignment, x0, x1; // x1 <= x0: no box
    } rows[] = {
        {"X1   ", 0, 100, 114},          {"  X1 ", 0, 114, 128},          {"X1   ", SBA_RIGHT, 65, 79},
        {"  X 1", SBA_HCENTER, 97, 118}, {"\x1b" "3X  ", 0, 100, 107}, {"     ", 0, 0, 0},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(std::string(r.text) + " aligned " + std::to_string(r.alignment));
        array_clear(widget.lines);
        ST_AddLine(&widget, r.text);
        ST_AddLine(&widget, "X");
        UpdateLines(r.alignment, &widget);
        // The walk keeps its own place in the text: the anchor with the alignment, and the number
        // of the next line. Each call hands out one line's box and moves on.
        st_linewalk_t walk = {&elem, {100, 20, r.alignment}, 0};
        st_box_t box, next;
        ASSERT_TRUE(ST_WalkLines(&walk, &box));
        if (r.x1 > r.x0)
        {
            EXPECT_EQ(box.x0, r.x0);
            EXPECT_EQ(box.x1, r.x1);
            EXPECT_EQ(box.y0, 20);
            EXPECT_EQ(box.y1, 28);
        }
        else
        {
            EXPECT_LE(box.x1, box.x0);
        }
        ASSERT_TRUE(ST_WalkLines(&walk, &next));
        // The second line starts one font height, 8 rows, below the first, also when the first had
        // nothing to draw.
        EXPECT_EQ(next.y0, 28);
    }

    // A glyph whose picture is taller than its letter: a line takes the
    // rows its glyphs ink, and the next line is still the font's height
    // below.
    font.maxheight = 14;
    // Ink in rows 3 to 10 of a 14-row picture, so that the box of the ink and the height of the
    // line differ.
    font.characters['T' - 33] = TallGlyph(7, 14, 3, 11);
    array_clear(widget.lines);
    ST_AddLine(&widget, "TT");
    ST_AddLine(&widget, "TX");
    UpdateLines(0, &widget);
    st_linewalk_t walk = {&elem, {100, 20, 0}, 0};
    st_box_t box, next;
    ASSERT_TRUE(ST_WalkLines(&walk, &box));
    ASSERT_TRUE(ST_WalkLines(&walk, &next));
    // The line starts at 20 and its ink runs from 20 + 3 = 23 up to 20 + 11 = 31, the end not
    // included.
    EXPECT_EQ(box.y0, 23);
    EXPECT_EQ(box.y1, 31);
    // The next line starts at 20 + 14 = 34. Its "X" inks from the top row, 34, and its "T" down to
    // 34 + 11 = 45, so the box spans both.
    EXPECT_EQ(next.y0, 34);
    EXPECT_EQ(next.y1, 45);
    array_free(widget.lines);
    FreeGlyphs(font);
}

// The command history gives way to the bar's other elements by the lines
// it is drawn with: held in a canvas it keeps its own placement and runs up
// from a bottom anchor into the message line above it; held in a list it
// is placed by the list and runs down, clear of it.
TEST(StatusBarLayout, CommandHistoryFitsAsItIsDrawn)
{
    hudfont_t font{};
    font.maxheight = 7;
    // Lines without glyphs would take no rows, and then nothing could collide; so the letters of
    // both texts get pictures.
    GiveGlyphs(font, "historymessage");
    const int saved_shadows = hud_menu_shadows;
    hud_menu_shadows = 0;
    sbe_widget_t history_widget{}, message_widget{};
    history_widget.type = SBW_COMMAND_HISTORY;
    message_widget.type = SBW_MESSAGE;
    history_widget.font = message_widget.font = &font;
    sbe_list_t list{false, 0};
    struct Row
    {
        const char *label;
        sbarelemtype_t holder;
        // The message fills rows 80 to 86. In the canvas the history ends at row 100: one line
        // starts at 93, but two would start at 86 and touch the message, so one is kept. In the
        // list five lines run down from 100 and meet nothing.
        int kept;
    } rows[] = {{"in a canvas", SBE_CANVAS, 1}, {"in a list", SBE_LIST, 5}};
    // During the loop these globals point into bars that live on the stack for one round, so they
    // have to be put back before the test ends.
    statusbar_t *const saved_bar = statusbar;
    sbarelem_t *const saved_cmd = st_cmd_elem;
    const int saved_keshud = st_keshud;
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.label);
        for (sbe_widget_t *w : {&history_widget, &message_widget})
        {
            // The fitting removes lines from the widget, so each round starts from empty lists and
            // fills in all five again.
            array_clear(w->lines);
        }
        for (int i = 0; i < 5; i++)
        {
            ST_AddLine(&history_widget, "history");
            history_widget.lines[i].width = 50;
        }
        ST_AddLine(&message_widget, "message");
        message_widget.lines[0].width = 100;

        sbarelem_t history{};
        history.type = SBE_COMPONENT;
        history.subtype.widget = &history_widget;
        history.alignment = SBA_BOTTOM;
        history.visible = true;
        sbarelem_t holder{};
        holder.type = r.holder;
        holder.y = 100;
        holder.visible = true;
        if (r.holder == SBE_LIST)
        {
            holder.subtype.list = &list;
        }
        // The array holds a copy of the element. So the history must be complete before it goes
        // into the holder, and the holder before it goes into the bar.
        array_push(holder.children, history);
        sbarelem_t message{};
        message.type = SBE_COMPONENT;
        message.subtype.widget = &message_widget;
        message.y = 80;
        message.visible = true;
        statusbar_t bar{};
        bar.fullscreenrender = true;
        array_push(bar.children, holder);
        array_push(bar.children, message);

        statusbar = &bar;
        // Taken only after both pushes: an array that grows may move, and the pointer has to name
        // the copy inside the bar and not the local variable.
        st_cmd_elem = &bar.children[0].children[0];
        st_keshud = 0;
        std::vector<st_box_t> boxes;
        ST_FitGivingWidgets(boxes);
        EXPECT_EQ(array_size(history_widget.lines), r.kept);
        // The fitting may measure with another alignment, but must leave the element as the
        // definition gave it.
        EXPECT_EQ(st_cmd_elem->alignment, SBA_BOTTOM);
        // The inner array is reached through the bar's array, so it is freed first.
        array_free(bar.children[0].children);
        array_free(bar.children);
    }
    statusbar = saved_bar;
    st_cmd_elem = saved_cmd;
    st_keshud = saved_keshud;
    array_free(history_widget.lines);
    array_free(message_widget.lines);
    FreeGlyphs(font);
    hud_menu_shadows = saved_shadows;
}

// The coordinates give way before the command history: in a list anchored
// by its bottom fewer lines move toward the anchor, so they keep the most
// lines that then clear what lies above them (the history not counted);
// the history then gives way to the lines they keep.  The bar holds the
// coordinates twice, first hidden (as under opposite conditions): the one
// shown gives way, the hidden one is left alone.
TEST(StatusBarLayout, CoordinatesGiveWayTowardTheirAnchor)
{
    hudfont_t font{};
    font.maxheight = 7;
    GiveGlyphs(font, "text");
    const int saved_shadows = hud_menu_shadows;
    hud_menu_shadows = 0;
    sbe_widget_t coords_widget{}, message_widget{}, history_widget{}, hidden_widget{};
    coords_widget.type = hidden_widget.type = SBW_COORDINATES;
    message_widget.type = SBW_MESSAGE;
    history_widget.type = SBW_COMMAND_HISTORY;
    // Fills a widget with n equal lines and sets their widths by hand, as the glyphs are only one
    // column wide.
    auto lines = [&](sbe_widget_t &widget, int n, int width) {
        widget.font = &font;
        for (int i = 0; i < n; i++)
        {
            ST_AddLine(&widget, "text");
            widget.lines[i].width = width;
        }
    };
    lines(coords_widget, 5, 50);
    lines(message_widget, 1, 100);
    lines(history_widget, 3, 50);
    lines(hidden_widget, 5, 50);
    // Makes a visible component and measures it at once; a list that takes it in adds up the
    // stored sizes.
    auto component = [](sbe_widget_t *widget, int y) {
        sbarelem_t elem{};
        elem.type = SBE_COMPONENT;
        elem.subtype.widget = widget;
        elem.y = y;
        elem.visible = true;
        ST_MeasureComponent(&elem);
        return elem;
    };
    sbe_list_t list{false, 0};
    sbarelem_t column{};
    column.type = SBE_LIST;
    column.subtype.list = &list;
    column.y = 100;
    column.alignment = SBA_BOTTOM;
    column.visible = true;
    array_push(column.children, component(&coords_widget, 0));
    // Needs the child in place: the list's height, 5 * 7 = 35, comes from its children, and the
    // bottom anchor places the lines by it.
    ST_MeasureElem(&column);
    statusbar_t bar{};
    bar.fullscreenrender = true;
    sbarelem_t hidden = component(&hidden_widget, 60);
    hidden.visible = false;
    array_push(bar.children, hidden);
    // Pushed behind the hidden component, so that a search which stops at the first coordinates
    // widget would take the wrong one.
    array_push(bar.children, column);
    array_push(bar.children, component(&message_widget, 60));  // rows 60..66
    array_push(bar.children, component(&history_widget, 70)); // rows 70..90

    statusbar_t *const saved_bar = statusbar;
    const int saved_keshud = st_keshud;
    statusbar = &bar;
    st_keshud = 0;
    std::vector<st_box_t> boxes;
    ST_FitGivingWidgets(boxes);
    // Five lines would start at 65, under the message; four start at 72.
    EXPECT_EQ(array_size(coords_widget.lines), 4);
    // The list is measured again after the line is gone; with the old height of 35 the remaining
    // lines would be placed too high.
    EXPECT_EQ(bar.children[1].height, 4 * 7);
    // The four lines that stay begin at row 72. The history's first line covers rows 70 to 76 and
    // already meets them, so no line of it can stay.
    EXPECT_EQ(array_size(history_widget.lines), 0);
    EXPECT_EQ(array_size(hidden_widget.lines), 5);

    statusbar = saved_bar;
    st_keshud = saved_keshud;
    array_free(bar.children[1].children);
    array_free(bar.children);
    for (sbe_widget_t *w : {&coords_widget, &message_widget, &history_widget, &hidden_widget})
    {
        array_free(w->lines);
    }
    FreeGlyphs(font);
    hud_menu_shadows = saved_shadows;
}

// --- Crosshair -----------------------------------------------------------------------

TEST(Crosshair, RestRowBarsAndLockOn)
{
    // Goes from the resting place to the bars beside the crosshair and then to lock-on, with the
    // same world and player throughout.
    kvtest::SbarWorld world;
    hud_crosshair_on = 1;
    screenblocks = 11;
    HU_UpdateCrosshair();
    EXPECT_EQ(crosshair.x, 160);
    EXPECT_EQ(crosshair.y, 100);
    screenblocks = 10;
    ST_SetHeight(32);
    HU_UpdateCrosshair();
    // The crosshair stands in the middle of the view. With a bar of 32 rows the view has 168, and
    // half of that is 84; without a bar it is 100.
    EXPECT_EQ(crosshair.y, 84);
    ASSERT_NE(crosshair.cr, nullptr);

    // The health bar empties from the top: CROSSHLB is 16 rows.
    ASSERT_NE(crosshair.hb_patch, nullptr);
    ASSERT_EQ(crosshair.hb_patch->height, 16);
    hud_crosshair_bars = 1;
    struct Row
    {
        // empty counts the rows cut from the top of the 16-row picture. Half health leaves 8
        // empty, health above the maximum does not go below 0, and a maximum of 0 must not lead to
        // a division and gives 0.
        int health, max, empty;
    } rows[] = {{0, 100, 16}, {50, 100, 8}, {100, 100, 0}, {200, 100, 0}, {30, 0, 0}};
    for (const Row &r : rows)
    {
        sbar_health = r.health;
        deh_max_health = r.max;
        HU_UpdateCrosshair();
        EXPECT_EQ(crosshair.hb_crop, r.empty) << r.health << "/" << r.max;
    }
    // Other code uses this maximum too, so the usual 100 comes back before anything else runs.
    deh_max_health = 100;
    // The pistol's clip: 50 of 200 leaves three quarters of the ammo bar empty.
    EXPECT_EQ(crosshair.ab_crop, 12);
    hud_crosshair_bars = 0;

    // Lock-on clamps the picture inside the view window.
    viewwindowx = 0;
    viewwindowy = 0;
    viewwidth = video.width;
    // Leaves out the 32 rows of the status bar, so the lower limit of the clamp lies above it.
    viewheight = video.height - 32;
    hud_crosshair_lockon = 1;
    // In this mode only the height follows the target: x stays at 160 although 0 is passed, and y
    // is held so that the picture ends inside the window.
    HU_UpdateCrosshairLock(0, 10000);
    EXPECT_EQ(crosshair.x, 160);
    EXPECT_EQ(crosshair.y, viewheight - crosshair.h - 1);
    hud_crosshair_lockon = 2;
    // Here both coordinates follow the target. A point beyond the corner is held one picture size
    // away from the left and the top edge.
    HU_UpdateCrosshairLock(-50, 0);
    EXPECT_EQ(crosshair.x, crosshair.w);
    EXPECT_EQ(crosshair.y, crosshair.h);
    hud_crosshair_lockon = 0;
    hud_crosshair_on = 0;
}

TEST(Crosshair, AnAddOnPictureRelabelsOrRemovesItsChoice)
{
    // Loading a world rewrites entries of these two global tables. The pointers are saved so that
    // both parts of the test begin with the original choices.
    const char *saved_lumps[10], *saved_strings[10];
    std::memcpy(saved_lumps, crosshair_lumps, sizeof(saved_lumps));
    std::memcpy(saved_strings, crosshair_strings, sizeof(saved_strings));
    {
        kvtest::SbarWorld world(kvtest::SbarFixtureDef(), {{"CROSS03", kvtest::MakePatch(3, 3, std::vector<int>(9, 4))}});
        // The choice takes the name of the add-on's lump as its label, while its neighbour keeps
        // the usual one.
        EXPECT_STREQ(crosshair_strings[4], "CROSS03");
        EXPECT_STREQ(crosshair_strings[5], "Circle");
        EXPECT_STREQ(crosshair_lumps[4], "CROSS03");
    }
    std::memcpy(crosshair_lumps, saved_lumps, sizeof(saved_lumps));
    std::memcpy(crosshair_strings, saved_strings, sizeof(saved_strings));
    {
        kvtest::SbarWorld world(kvtest::SbarFixtureDef(), {{"CROSS03", kvtest::Bytes("not a picture")}});
        // A lump that is no picture leaves the label alone but takes the lump away from the
        // choice.
        EXPECT_STREQ(crosshair_strings[4], "Big Cross");
        EXPECT_EQ(crosshair_lumps[4], nullptr);
        hud_crosshair = 4;
        HU_StartCrosshair();
        EXPECT_EQ(crosshair.patch, nullptr);
        // Only the crosshair's own picture is missing; the one for the health bar is still loaded.
        EXPECT_NE(crosshair.hb_patch, nullptr);
        hud_crosshair = 1;
    }
    std::memcpy(crosshair_lumps, saved_lumps, sizeof(saved_lumps));
    std::memcpy(crosshair_strings, saved_strings, sizeof(saved_strings));
}

// --- Key blinking -------------------------------------------------------------------

TEST(KeyBlink, BlinksTheMissingKeyWithItsSound)
{
    // Asks for the blink of one missing key twice, with and without its optional sound, then tries
    // requests that are refused or changed by what the player is or holds.
    kvtest::SbarWorld world;
    kvtest::FakeSoundModule sound(130);
    for (const int optional : {1, -1})
    {
        optional_sounds[125 - 121] = optional; // the optional sound's lump, or missing
        kvtest::fake_calls.clear();
        ST_SetKeyBlink(&players[0], 1, 0, 0);
        EXPECT_EQ(keyblinktics, 56);
        int shown = 0, hidden = 0;
        for (int t = 0; t < 56; t++)
        {
            ST_Ticker();
            shown += key_override[0] == 1;
            hidden += key_override[0] == 0;
            EXPECT_EQ(key_override[1], -1);
        }
        EXPECT_EQ(keyblinktics, 0);
        EXPECT_GT(shown, 0);
        EXPECT_GT(hidden, 0);
        // The counter reaches 0 in the last tic of the blink, but the override is taken back only
        // in the tic after it.
        ST_Ticker();
        EXPECT_EQ(key_override[0], -1);
        int sounds = 0;
        for (const kvtest::FakeModuleCall &call : kvtest::fake_calls)
        {
            if (call.op == "start")
            {
                // Without a lump for sound 125 the blink falls back to sound 32, so it is heard in
                // both rounds.
                EXPECT_EQ(call.sfx, optional >= 0 ? 125 : 32);
                sounds++;
            }
        }
        EXPECT_EQ(sounds, 3);
    }
    optional_sounds[125 - 121] = -1;

    // Another player's door, or a kind the player satisfies, blinks nothing.
    ST_SetKeyBlink(&players[1], 1, 1, 1);
    EXPECT_EQ(keyblinktics, 0);
    players[0].cards[3] = 1; // the blue skull key
    ST_SetKeyBlink(&players[0], 4, 0, 0);
    EXPECT_EQ(keyblinktics, 56);
    EXPECT_EQ(keyblinkkeys[0], 0);
    // Ends the blink that was just started, so that it does not run on into a later test.
    keyblinktics = 0;
}

// --- Drawing ---------------------------------------------------------------------------

// Draws the classic bar (blocks 10) and the full-screen bar (blocks 12,
// after the alternative HUD at 11).
void DrawBoth(void)
{
    for (const int blocks : {10, 12})
    {
        screenblocks = blocks;
        // Asks for the background to be drawn anew, since the bar before may have had another
        // height.
        st_refresh_background = 1;
        // The ticker chooses the bar for the new size and updates its elements; drawing before it
        // would still show the previous bar.
        ST_Ticker();
        ST_DrawStatusBar();
    }
    screenblocks = 10;
}

// Looks only at the bar's direct children, not inside lists or canvases, and returns null if none
// has the type. The pointer is into the bar's own array, so a caller can change the element.
sbarelem_t *FindElement(statusbar_t *bar, sbarelemtype_t type)
{
    for (int i = 0; i < array_size(bar->children); i++)
    {
        if (bar->children[i].type == type)
        {
            return &bar->children[i];
        }
    }
    return nullptr;
}

TEST(StatusBarDrawing, SweepOfScreensStaysInsideItsBuffers)
{
    // A bar picture only 20 columns wide, far less than the screen, so the rest of the strip has
    // to be filled in another way.
    const std::vector<int> picture(20 * 32, 44);
    kvtest::SbarWorld world(kvtest::SbarFixtureDef(), {{"STBAR", kvtest::MakePatch(20, 32, picture)}});
    rng_override = 0;
    // Index 2 is the full-screen bar, as the alternative HUD sits between the two bars of the
    // definition.
    sbarelem_t *map = FindElement(&sbardef->statusbars[2], SBE_MINIMAP);
    ASSERT_NE(map, nullptr);
    // Places for the minimap that hang over an edge or lie outside the screen, so that its
    // clipping is used on every side.
    const int edges[][2] = {{-60, -40}, {300, 170}, {-100, 150}, {290, -50}, {0, 199}, {400, 0}};
    const int bar_heights[] = {32, 42, 48};
    // Every widescreen mode at the smaller heights; the tall ones (where the
    // tiled strip needs a row more than the bar covers) in two modes.
    std::vector<int> heights = {200, 3855, 3863, 4096, 4400};
    // Adds 300, 1000, 1700 and 2400.
    for (int h = 300; h <= 2400; h += 700)
    {
        heights.push_back(h);
    }
    int n = 0;
    for (const int height : heights)
    {
        // Modes 0 to 5 up to height 2400; above it the step of 3 leaves modes 0 and 3.
        for (int ws = 0; ws <= 5; ws += height > 2400 ? 3 : 1)
        {
            for (const int pad : {0, 64})
            {
                // The counter n goes up with every screen and picks the remaining settings by its
                // remainders, so depth, bar height, background and minimap place change without a
                // loop for each of them.
                world.Screen(height, ws, pad, n % 2 == 1);
                // The shift follows the extra columns of the mode, so it is set again after each
                // change of screen.
                st_wide_shift = video.wide_delta;
                sbardef->statusbars[0].height = bar_heights[n % 3];
                st_solidbackground = (n / 2) % 2;
                map->x = edges[n % 6][0];
                map->y = edges[n % 6][1];
                DrawBoth();
                ASSERT_LE(int64_t(SCREENHEIGHT - st_height) * 0 + st_backing_rows, int64_t(video.height))
                    << height << " ws " << ws;
                // The strip needs at least the rows that the bar covers once scaled to this
                // screen; a shorter one would be read past its end when it is copied.
                ASSERT_GE(int64_t(st_backing_rows), int64_t(y1lookup[st_height]));
                n++;
            }
        }
    }
    sbardef->statusbars[0].height = 32;
    st_solidbackground = 0;
    st_wide_shift = 0;
    rng_override = -1;
}

// A smaller screen at the same depth keeps the strip a larger one made,
// and counts only the rows it draws into it.
TEST(StatusBarDrawing, SmallerScreenCountsOnlyItsOwnStripRows)
{
    kvtest::SbarWorld world;
    rng_override = 0;
    screenblocks = 10;
    for (const bool truecolor : {false, true})
    {
        // The large screen comes first, so that the strip already exists with more rows than the
        // second screen needs.
        world.Screen(800, 2, 0, truecolor);
        ST_Ticker();
        ST_DrawStatusBar();
        world.Screen(200, 0, 0, truecolor);
        ST_Ticker();
        ST_DrawStatusBar();
        ASSERT_GT(st_height, 0);
        // The count has to match the rows for the present screen, not those of the strip made at
        // height 800.
        EXPECT_EQ(st_backing_rows, ST_StripRows(st_height)) << "truecolor " << truecolor;
        EXPECT_LE(st_backing_rows, video.height) << "truecolor " << truecolor;
    }
    rng_override = -1;
}

// Allocation hooks of the address sanitizer's allocator, when it is linked.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, size_t),
                                                         void (*)(const volatile void *)) __attribute__((weak));
// Counts only while counting is true. The hook stays installed for the rest of the process, so the
// flag keeps other tests and the framework out of the sum.
int allocations;
bool counting;
void CountMalloc(const volatile void *, size_t)
{
    allocations += counting;
}
void IgnoreFree(const volatile void *) {}

TEST(StatusBarDrawing, FramesAfterTheFirstDoNotAllocate)
{
    // A weak symbol that nothing defines has a null address, which shows that the sanitizer is not
    // linked; without it there is nothing to count with.
    if (!__sanitizer_install_malloc_and_free_hooks)
    {
        GTEST_SKIP() << "needs the sanitizer build";
    }
    // Static, so the hooks go in once even if the test is repeated in the same process.
    static bool installed = __sanitizer_install_malloc_and_free_hooks(CountMalloc, IgnoreFree) != 0;
    ASSERT_TRUE(installed);

    kvtest::SbarWorld world;
    world.Screen(400, 3, 0, true);
    rng_override = 0;
    players[0].nextweapon = WP_FIST;
    auto frames = [&](int count)
    {
        for (int t = 0; t < count; t++)
        {
            // Starts the carousel again every 20 tics, so that its whole fade is part of both the
            // first frames and the counted ones.
            carousel_state = t % 20 == 0;
            // Runs through 60 to 99 in 40 tics, so the first run has shown each of these values
            // before the counting begins.
            players[0].health = 60 + t % 40;
            DrawBoth();
        }
    };
    // The first frames build the strip and, as the carousel fades, one
    // translucency map per step: each once.
    frames(40);
    allocations = 0;
    counting = true;
    frames(60);
    // Switched off before the check, because a failing check builds its message from allocated
    // memory.
    counting = false;
    EXPECT_EQ(allocations, 0);
    rng_override = -1;
}

// Mixes in one byte at a time by xor and multiplication, wrapping at 64 bits, so the order of the
// pixels counts as well as their values. The golden numbers below hold only for these two
// constants and for a frame with its padding columns.
uint64_t Hash(const std::vector<byte> &frame)
{
    uint64_t hash = 1469598103934665603ull;
    for (const byte b : frame)
    {
        hash = (hash ^ b) * 1099511628211ull;
    }
    return hash;
}

// Draws the same state at both depths and looks up every 8-bit pixel in the world's colour table;
// the 32-bit frame must hold that colour, in the padding columns too.
TEST(StatusBarDrawing, BothDepthsAgreeAtEveryPixel)
{
    kvtest::SbarWorld world;
    rng_override = 0;
    // The drop shadow darkens through the light tables, which need not
    // match the palette; everything else works on indices.
    hud_menu_shadows = 0;
    for (const int ws : {0, 3})
    {
        world.Screen(400, ws, 24, false);
        DrawBoth();
        // A copy, because the world sets up its frame again for the next depth.
        const std::vector<byte> eight = world.frame8;
        world.Screen(400, ws, 24, true);
        DrawBoth();
        for (size_t i = 0; i < eight.size(); i++)
        {
            // The pitch is larger than the width here, so the message divides by the pitch to name
            // the column and the row.
            ASSERT_EQ(world.frame32[i], world.colors[eight[i]])
                << "pixel " << i % video.pitch << "," << i / video.pitch << " index " << int(eight[i]) << " vs "
                << (world.frame32[i] >> 24) << " widescreen " << ws;
        }
    }
    hud_menu_shadows = 1;
    rng_override = -1;
}

// Compares two whole frames with stored hashes. A change in drawing, in the fixture's pictures or
// in the player set up here changes them; on a mismatch the frame is saved as a picture, to be
// looked at before a new number is put in.
TEST(StatusBarDrawing, GoldenFrames)
{
    kvtest::SbarWorld world;
    rng_override = 0;
    players[0].armorpoints = 37;
    players[0].armortype = 1;
    struct Row
    {
        int height;
        uint64_t hash;
    } rows[] = {{200, 0x03f8e810d0d9c721ull}, {800, 0x156b76d9e85f70ddull}}; // the minimap shows the player arrow
    for (const Row &r : rows)
    {
        // The small frame is in mode 0 and the large one in mode 2, so both scaling and the wide
        // layout are covered.
        world.Screen(r.height, r.height == 800 ? 2 : 0);
        DrawBoth();
        const uint64_t hash = Hash(world.frame8);
        if (hash != r.hash)
        {
            const std::string path = world.dir.File("frame-" + std::to_string(r.height) + ".ppm");
            FILE *f = fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            // A binary PPM: a text header with the size and the largest value, then three bytes
            // for each pixel.
            fprintf(f, "P6\n%d %d\n255\n", video.width, video.height);
            const std::vector<uint8_t> palette = kvtest::MakePlaypal(1);
            for (int y = 0; y < video.height; y++)
            {
                for (int x = 0; x < video.width; x++)
                {
                    // Rows in the frame are a pitch apart, while the picture takes only the
                    // visible columns. Each index picks three bytes of the palette.
                    fwrite(&palette[3 * size_t(world.frame8[size_t(y) * video.pitch + x])], 1, 3, f);
                }
            }
            fclose(f);
            const std::string keep = "/tmp/kv-statusbar-" + std::to_string(r.height) + ".ppm";
            // Moves the picture out of the test's own directory to a fixed name, where a later
            // mismatch at the same height replaces it.
            std::rename(path.c_str(), keep.c_str());
            ADD_FAILURE() << "frame " << video.width << "x" << video.height << " hashes to 0x" << std::hex << hash
                          << "; picture in " << keep;
        }
    }
    rng_override = -1;
}

// --- Pictures of the package -----------------------------------------------------------

TEST(StatusBarPictures, PackagePicturesHaveTheirShapes)
{
    kvtest::SbarWorld world;
    struct Row
    {
        const char *name;
        // Upper limits, not exact sizes, so a picture may be drawn anew as long as it still fits
        // its place.
        int max_width, max_height;
        // An odd width gives the crosshair a middle column, which can lie exactly on the point
        // aimed at.
        bool odd;
    } rows[] = {
        {"CROSS00", 15, 15, true}, {"CROSS01", 15, 15, true}, {"CROSS02", 15, 15, true},
        {"CROSS03", 15, 15, true}, {"CROSS04", 15, 15, true}, {"CROSS05", 15, 15, true},
        {"CROSS06", 15, 15, true}, {"CROSS07", 15, 15, true}, {"CROSS08", 15, 15, true},
        {"CROSSHLB", 8, 32, false}, {"CROSSAMB", 8, 32, false}, {"CROSSIL", 8, 16, false},
        {"CROSSIR", 8, 16, false},  {"SMUNKN0", 63, 40, false}, {"HUDKILLS", 8, 7, false},
        {"HUDITEMS", 8, 7, false},  {"HUDSCRTS", 8, 7, false},  {"HUDINVIS", 8, 7, false},
        {"HUDINVUL", 8, 7, false},  {"HUDLIGHT", 8, 7, false},  {"HUDSUIT", 8, 7, false},
    };
    for (const Row &r : rows)
    {
        const int lump = W_CheckNumForName(r.name, LUMPNS_GLOBAL);
        ASSERT_GE(lump, 0) << r.name;
        // Checked before caching, so that a lump of another format fails with its name and is not
        // read as a picture.
        ASSERT_TRUE(V_LumpIsPatch(lump)) << r.name;
        const patch_t *patch = V_CachePatchNum(lump, TAG_STATIC);
        EXPECT_LE(patch->width, r.max_width) << r.name;
        EXPECT_LE(patch->height, r.max_height) << r.name;
        if (r.odd)
        {
            EXPECT_EQ(patch->width % 2, 1) << r.name;
        }
    }
    for (const char *stem : {"SMFIST", "SMPISG", "SMSHOT", "SMMGUN", "SMLAUN", "SMPLAS", "SMBFGG", "SMCSAW", "SMSGN2"})
    {
        // Every weapon has two pictures, with "0" and "1" behind the stem: 18 lumps in all.
        for (const char *form : {"0", "1"})
        {
            const std::string name = std::string(stem) + form;
            const int lump = W_CheckNumForName(name.c_str(), LUMPNS_GLOBAL);
            ASSERT_GE(lump, 0) << name;
            const patch_t *patch = V_CachePatchNum(lump, TAG_STATIC);
            EXPECT_LT(patch->width, 64) << name;
            // An offset of half the width, rounded down, centres the picture on the point it is
            // drawn at, so the carousel can place icons of different widths alike.
            EXPECT_EQ(patch->leftoffset, patch->width / 2) << name;
        }
    }
    // The icon glyphs are the HUD texts' characters 128 to 134.
    for (patch_t *glyph : font_extras)
    {
        EXPECT_NE(glyph, nullptr);
    }
}

} // namespace

} // namespace test_statusbar

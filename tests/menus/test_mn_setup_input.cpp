// Using the options screens: moving between screens and pages, changing
// rows of every kind, typed numbers, binding capture, restoring defaults,
// the wrapped choice names, the previews, the custom skill screen, and a
// configuration at and beyond every limit drawn on every page.
#include <SDL.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/m_config.h"
#include "menus/mn_setup.h"
#include "menus/mn_setup_actions.h"
#include "screens/st_bar.h"
#include "screens/st_settings.h"
#include "screens/st_stuff.h"
#include "screens/v_colors.h"
#include "state/d_state.h"
#include "state/g_complevel.h"
#include "state/g_optbind.h"
#include "state/am_marks.h"
#include "state/g_hooks.h"
#include "state/info_sounds.h"
#include "state/m_inputids.h"
#include "state/v_screen.h"
#include "support/menu_fixture.h"
#include "support/setup_fixture.h"
#include "support/test_env.h"
#include "support/kept_value.h"

namespace
{

using kvtest::MKEY_BACKSPACE;
using kvtest::MKEY_DOWN;
using kvtest::MKEY_ENTER;
using kvtest::MKEY_ESCAPE;
using kvtest::MKEY_RIGHT;
using kvtest::SetupWorld;

// The found row lies in the array that page points to, so the pointer difference is its index. A
// name that is not on the page stops the program in MN_FindItem, so no invalid index comes back.
int RowIndex(setup_item_t *page, const char *name)
{
    return static_cast<int>(MN_FindItem(page, name) - page);
}

// Makes a row of the open page current as the cursor keys would.
void PutCursor(const char *name)
{
    // The old row loses its highlight before set_item_on changes; in the other order its index
    // would be lost and two rows would stay highlighted.
    current_menu[set_item_on].flags &= ~SETUP_HIGHLIGHT;
    set_item_on = RowIndex(current_menu, name);
    current_menu[set_item_on].flags |= SETUP_HIGHLIGHT;
}

// Gives the configured value itself, not a copy. Writing through it changes the setting without
// running the row's action, and it suits only entries that hold an int.
int *Var(const char *key)
{
    return M_LookupDefault(key)->variable.i;
}

// Lists the values bound to an input in the order the hook reports them, at most 8. The kind of
// input is dropped, so a key and a button with the same number look alike here.
std::vector<int> Bindings(int number)
{
    input_t list[8];
    const int n = frame_hooks.input_bindings(number, list, 8);
    std::vector<int> keys;
    for (int i = 0; i < n; i++)
    {
        keys.push_back(list[i].value);
    }
    return keys;
}

TEST(SetupInput, BackingOutOfTheSoundScreenReturnsToGeneralsAudioPage)
{
    SetupWorld world;
    // The menu is entered from the setup menu and not by opening General directly, so that the way
    // back has a real path to follow.
    menuactive = 1;
    MN_SetMenu(&SetupDef);
    world.menus.Key(MKEY_ENTER); // General
    ASSERT_TRUE(setup_active);
    ASSERT_EQ(setup_screen, SETUP_SCREEN_GEN);
    world.menus.Key(MKEY_RIGHT);
    ASSERT_EQ(current_page, 1);
    // Presses Down until the cursor is on the wanted row. A row may have no text, and strcmp must
    // not be given null, so an empty string stands in for it.
    while (std::strcmp(current_menu[set_item_on].text ? current_menu[set_item_on].text : "", "Sound Options"))
    {
        world.menus.Key(MKEY_DOWN);
    }
    world.menus.Key(MKEY_ENTER);
    ASSERT_EQ(setup_screen, SETUP_SCREEN_SFX);
    ASSERT_TRUE(setup_active_secondary);
    ASSERT_STREQ(current_menu[set_item_on].text, "SFX Channels");

    int *channels = Var("snd_channels");
    *channels = 8;
    // The value starts at 8, so a single step to the left must leave 7.
    const int before = *channels;
    // Emptied here, so that the list compared below holds only the sounds of the next four key
    // presses.
    kvtest::menu_sounds.clear();
    world.menus.Key(MKEY_ENTER);
    world.menus.Key(kvtest::MKEY_LEFT);
    world.menus.Key(MKEY_ENTER);
    world.menus.Key(MKEY_BACKSPACE);
    EXPECT_EQ(*channels, before - 1);

    EXPECT_EQ(setup_screen, SETUP_SCREEN_GEN);
    EXPECT_EQ(current_page, 1);
    // Going back must restore the page and the row as well as the screen: the cursor is on the row
    // that opened the sound screen.
    EXPECT_STREQ(current_menu[set_item_on].text, "Sound Options");
    EXPECT_TRUE(setup_active);
    EXPECT_FALSE(setup_active_secondary);
    // Each pair is a sound and its fallback. Four key presses give five pairs, because Backspace
    // is heard twice: once for leaving the sound screen and once for entering General again.
    const std::vector<std::pair<int, int>> expected = {
        {sfx_mnuact, sfx_itemup},  // change begins
        {sfx_mnusli, sfx_stnmov},  // one step
        {sfx_mnuact, sfx_itemup},  // change ends
        {sfx_mnubak, sfx_swtchn},  // back to the setup menu
        {sfx_mnubak, sfx_swtchx},  // and on to General
    };
    EXPECT_EQ(kvtest::menu_sounds, expected);
}

// The event carries its numbers as words, so the two coordinates are packed as floats by
// D_FloatToEventWord.
void MovePointer(SetupWorld &world, int x, int y)
{
    world.menus.Send(event_t{EVENT_MOUSE_POSITION, 0, D_FloatToEventWord(static_cast<float>(x)),
                             D_FloatToEventWord(static_cast<float>(y)), 0});
}

// Aims at the middle of the row's rectangle. The rectangles are filled in when the page is drawn,
// so the screen's routine has to run before this is used on a new page.
void PointAtRow(SetupWorld &world, const char *name)
{
    const setup_item_t *row = MN_FindItem(current_menu, name);
    MovePointer(world, row->rect.x + row->rect.w / 2, row->rect.y + row->rect.h / 2);
}

// Tabs work like rows: their rectangles come from the last drawing, and current_tabs belongs to
// the open screen.
void PointAtTab(SetupWorld &world, int tab)
{
    const setup_rect_t &rect = current_tabs[tab].rect;
    MovePointer(world, rect.x + rect.w / 2, rect.y + rect.h / 2);
}

// Sends the press and the release together, so no button is still held when the next step begins.
void Click(SetupWorld &world)
{
    world.menus.Send(event_t{EVENT_MOUSE_BUTTON_DOWN, kvtest::MBUTTON_LEFT, 0, 0, 0});
    world.menus.Send(event_t{EVENT_MOUSE_BUTTON_UP, kvtest::MBUTTON_LEFT, 0, 0, 0});
}

// The index of the closing row equals the number of rows before it, so valid row indexes run from
// 0 to one less than this. The cast is there only because MN_EndRow takes a pointer to non-const.
int RowCount(const setup_item_t *page)
{
    return static_cast<int>(MN_EndRow(const_cast<setup_item_t *>(page)) - page);
}

// "Gamma Correction" sits below the end of the mouse page; a click on the
// mouse tab while it is hovered must not leave its index behind.
TEST(SetupInput, ATabClickedFromARowBelowTheNewPagesEndStartsWithNoRowHovered)
{
    SetupWorld world;
    menuactive = 1;
    MN_General(0);
    setup_defs[SETUP_SCREEN_GEN]->routine(); // lays out the rows and tabs
    PointAtRow(world, "gamma2");
    ASSERT_STREQ(current_menu[setup_highlight_item].text, "Gamma Correction");
    // The case needs a hovered index that the mouse page does not have. If the pages changed
    // length, this would stop the test instead of letting it pass for nothing.
    ASSERT_GE(setup_highlight_item, RowCount(setup_screens[SETUP_SCREEN_GEN][2]));
    PointAtTab(world, 2);
    ASSERT_EQ(highlight_tab, 2);
    Click(world);
    ASSERT_EQ(current_page, 2);
    // The new page is shorter, so the old index would point past its closing row. The drawing call
    // that follows reads the hovered row and relies on this.
    EXPECT_LT(setup_highlight_item, RowCount(current_menu));
    // The help line reads the hovered row every frame.
    setup_defs[SETUP_SCREEN_GEN]->routine();
    // Whatever is hovered next, a click acts on a row of this page.
    PointAtRow(world, "mouse_y_invert");
    // Read before the click, so that the flip can be checked from either starting value; the value
    // is put back afterwards.
    const int invert = *Var("mouse_y_invert");
    Click(world);
    EXPECT_EQ(*Var("mouse_y_invert"), !invert);
    *Var("mouse_y_invert") = invert;
}

// Data without the optional menu sounds must still be heard: every sound
// of the options screens names a stock sound to fall back to.
TEST(SetupInput, EverySoundOfTheOptionsScreensFallsBackToAStockSound)
{
    SetupWorld world;
    menuactive = 1;
    // The steps below change these settings, so pointer and value are noted for putting them back
    // at the end.
    std::vector<std::pair<int *, int>> touched;
    for (const char *key : {"widescreen", "mouse_y_invert", "freelook_mode", "mouse_acceleration"})
    {
        touched.emplace_back(Var(key), *Var(key));
    }
    kvtest::menu_sounds.clear();
    MN_General(0);
    setup_defs[SETUP_SCREEN_GEN]->routine();
    world.menus.Key(MKEY_DOWN);                 // move
    PutCursor("widescreen");
    world.menus.Key(MKEY_ENTER);                // begin a change
    world.menus.Key(kvtest::MKEY_LEFT);         // step
    world.menus.Key(MKEY_ESCAPE);               // cancel
    setup_item_t *fullscreen = MN_FindItem(current_menu, "fullscreen");
    // The refusal sound is heard only on a disabled row, so the row is disabled by hand and opened
    // again after the key press.
    fullscreen->flags |= SETUP_DISABLED;
    PutCursor("fullscreen");
    world.menus.Key(MKEY_ENTER);                // refused
    fullscreen->flags &= ~SETUP_DISABLED;
    world.menus.Key(MKEY_RIGHT);                // page turned by key
    // The new page has to be drawn before the pointer is aimed, because rows and tabs get their
    // rectangles from the drawing.
    setup_defs[SETUP_SCREEN_GEN]->routine();
    PointAtTab(world, 2);                       // tab hovered
    Click(world);                               // page turned by click
    setup_defs[SETUP_SCREEN_GEN]->routine();
    PointAtRow(world, "mouse_y_invert");        // row hovered
    Click(world);                               // flipped by click
    PointAtRow(world, "freelook_mode");
    Click(world);                               // stepped by click
    PointAtRow(world, "mouse_acceleration");
    Click(world);                               // dragged
    world.menus.Key(MKEY_BACKSPACE);            // back
    // A lower bound for the steps above. Without it, a menu that played nothing would pass the
    // loop below.
    ASSERT_GE(kvtest::menu_sounds.size(), 12u);
    for (const auto &[sound, fallback] : kvtest::menu_sounds)
    {
        // Sounds numbered from SFX_OPTIONAL_FIRST on may be absent from the data, so a fallback
        // has to lie below that number.
        EXPECT_LT(fallback, SFX_OPTIONAL_FIRST) << "sound " << sound;
    }
    for (const auto &[variable, value] : touched)
    {
        *variable = value;
    }
}

TEST(SetupInput, AMenuOpenedByKeyboardHidesThePointerUntilTheMouseMoves)
{
    SetupWorld world;
    menuactive = 0;
    menu_input = 1;
    MN_ResetMouseCursor();
    // SDL_QUERY reads the pointer's state without changing it. The pointer must be visible at
    // first, or the hiding below would prove nothing.
    ASSERT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    world.menus.Key(MKEY_ESCAPE);
    ASSERT_TRUE(menuactive);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    world.menus.Key(MKEY_DOWN);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    // A position event is enough to bring the pointer back; no button press is needed.
    world.menus.Send(event_t{EVENT_MOUSE_POSITION, 0, D_FloatToEventWord(10.0f), D_FloatToEventWord(10.0f), 0});
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    // Leaves the input setting at 3 and has the pointer state worked out again, so that the hidden
    // pointer does not carry over to other tests.
    menu_input = 3;
    MN_ResetMouseCursor();
}

TEST(SetupInput, ScreensReopenWhereTheyWereLeft)
{
    SetupWorld world;
    menuactive = 1;
    MN_Weapons(0);
    EXPECT_EQ(current_page, 0);
    EXPECT_STREQ(current_menu[set_item_on].text, "Weapon Carousel") << "the title row is skipped";
    world.menus.Key(MKEY_RIGHT);
    world.menus.Key(MKEY_RIGHT);
    world.menus.Key(MKEY_DOWN);
    // Noted before the screen is closed. The position to return to is page 2 and this row, not the
    // first row of the first page.
    const int row = set_item_on;
    // Escape closes the whole menu and not only the screen, so menuactive has to be set again
    // before the screen is reopened.
    world.menus.Key(MKEY_ESCAPE);
    EXPECT_FALSE(setup_active);
    EXPECT_FALSE(menuactive);
    menuactive = 1;
    MN_Weapons(0);
    EXPECT_EQ(current_page, 2);
    EXPECT_EQ(set_item_on, row);
    // Pages end at the tabs: left on the first, right on the last do nothing.
    world.menus.Key(MKEY_RIGHT);
    world.menus.Key(MKEY_RIGHT);
    world.menus.Key(MKEY_RIGHT);
    // Three presses from page 2 would give 5, but the last page has index 4, so the third press
    // has no effect.
    EXPECT_EQ(current_page, 4);
    MN_Automap(0);
    // The automap screen has a single page, so the first page is also the last and Right leaves it
    // at 0.
    world.menus.Key(MKEY_RIGHT);
    EXPECT_EQ(current_page, 0);
}

TEST(SetupInput, TypedNumbersAreLimitedAndWarn)
{
    SetupWorld world;
    menuactive = 1;
    MN_General(0);
    PutCursor("fpslimit");
    int *limit = Var("fpslimit");
    *limit = 77;

    // Enter with nothing typed changes nothing.
    world.menus.Key(MKEY_ENTER);
    world.menus.Key(MKEY_ENTER);
    EXPECT_EQ(*limit, 77);
    EXPECT_FALSE(setup_select);

    world.menus.Key(MKEY_ENTER);
    world.menus.Key('-');
    world.menus.Key('5');
    world.menus.Key(MKEY_ENTER);
    // Minus five is below the range, so the row takes the lowest value, 0, instead of going back
    // to 77, and the warning is set.
    EXPECT_EQ(*limit, 0);
    EXPECT_EQ(warning_about_changes, SETUP_BAD_VALUE);
    EXPECT_GT(print_warning_about_changes, 0);

    kvtest::drawn_patches.clear();
    MN_DrawGeneral();
    const std::string warning = "Value out of Range";
    bool red_at_185 = false;
    for (const kvtest::DrawnPatch &p : kvtest::drawn_patches)
    {
        // The warning is recognised by its first letter: the glyph for V, drawn in the red range
        // at height 185. The wording itself is checked below.
        red_at_185 = red_at_185 || (p.y == 185 && p.translation == colrngs[CR_RED] && p.patch == world.menus.Glyph('V'));
    }
    EXPECT_TRUE(red_at_185);
    // The collected text holds only the glyphs drawn, as capitals and without the spaces, so the
    // phrase is searched in that form.
    EXPECT_NE(world.menus.DrawnText().find("VALUEOUTOFRANGE"), std::string::npos);

    // Forty digits stay within the five-character buffer.
    world.menus.Key(MKEY_ENTER);
    for (int i = 0; i < 40; i++)
    {
        world.menus.Key('9');
    }
    // The buffer takes five digits and ignores the other 35. The typed number is then 99999, which
    // is held to the row's highest value, 500.
    EXPECT_EQ(gather_count, 5);
    world.menus.Key(MKEY_ENTER);
    EXPECT_EQ(*limit, 500);
}

TEST(SetupInput, BindingCaptureMovesKeysWithinAGroupOnly)
{
    SetupWorld world;
    menuactive = 1;
    MN_KeyBindings(0);
    // The three inputs start from known bindings: Fire has none, Forward has k and the automap row
    // has m. What the defaults bind therefore does not matter.
    frame_hooks.input_edit(IE_CLEAR, input_fire, 0, 0);
    frame_hooks.input_edit(IE_CLEAR, input_forward, 0, 0);
    frame_hooks.input_edit(IE_CLEAR, input_map_follow, 0, 0);
    frame_hooks.input_edit(IE_ADD, input_forward, INPUT_KEY, 'k');
    frame_hooks.input_edit(IE_ADD, input_map_follow, INPUT_KEY, 'm');
    PutCursor("Fire");

    world.menus.Key(MKEY_ENTER);
    world.menus.Key('k');
    // A key belongs to one row within its group, so giving k to Fire takes it from Forward.
    EXPECT_EQ(Bindings(input_fire), std::vector<int>{'k'});
    EXPECT_TRUE(Bindings(input_forward).empty()) << "taken from a row of the same group";

    world.menus.Key(MKEY_ENTER);
    world.menus.Key('m');
    // The new key is added after the one already there and does not replace it. The automap row is
    // in another group, so both may use m.
    EXPECT_EQ(Bindings(input_fire), (std::vector<int>{'k', 'm'}));
    EXPECT_EQ(Bindings(input_map_follow), std::vector<int>{'m'}) << "an automap row keeps its key";

    world.menus.Key(MKEY_ENTER);
    world.menus.Key('k');
    EXPECT_EQ(Bindings(input_fire), std::vector<int>{'m'}) << "the row's own key is removed";
    EXPECT_FALSE(setup_select);

    kvtest::drawn_patches.clear();
    MN_DrawKeybnd();
    // Forward lost its only key above, so its row has to show the word for an empty binding.
    EXPECT_NE(world.menus.DrawnText().find("NONE"), std::string::npos) << "an empty binding reads none";
    EXPECT_NE(world.menus.DrawnText().find("FIREM"), std::string::npos) << "the label, then its key";
}

TEST(SetupInput, EscapeRestoresAnOnConfirmThermometerOnly)
{
    SetupWorld world;
    menuactive = 1;
    MN_General(0);
    const struct
    {
        const char *key;
        // Tells whether Escape brings back the value from before the change. The gamma row does
        // so; the brightness row keeps the step already made.
        bool restored;
    } cases[] = {{"gamma2", true}, {"extra_level_brightness", false}};
    for (const auto &c : cases)
    {
        PutCursor(c.key);
        int *value = Var(c.key);
        *value = 1;
        world.menus.Key(MKEY_ENTER);
        world.menus.Key(MKEY_RIGHT);
        // The step from 1 to 2 reaches the variable at once on both rows. They differ only in what
        // Escape does afterwards.
        EXPECT_EQ(*value, 2) << c.key;
        world.menus.Key(MKEY_ESCAPE);
        EXPECT_EQ(*value, c.restored ? 1 : 2) << c.key;
        // The first Escape ends the change and leaves the screen open.
        EXPECT_TRUE(setup_active);
        EXPECT_FALSE(setup_select);
    }
}

TEST(SetupInput, WeaponDigitsSwapBetweenRows)
{
    SetupWorld world;
    menuactive = 1;
    default_complevel = 3;
    MN_Weapons(0);
    world.menus.Key(MKEY_RIGHT);
    world.menus.Key(MKEY_RIGHT);
    int *first = Var("weapon_choice_1");
    int *third = Var("weapon_choice_3");
    *first = 1;
    *third = 3;
    PutCursor("weapon_choice_1");
    world.menus.Key(MKEY_ENTER);
    world.menus.Key('3');
    // Choosing 3 for the first row, which held 1, gives that 1 to the row that held 3. Each weapon
    // thus stays in exactly one place, and none is lost or doubled.
    EXPECT_EQ(*first, 3);
    EXPECT_EQ(*third, 1);
}

TEST(SetupInput, RestoringDefaultsResetsTheScreensAsDecided)
{
    const struct
    {
        int screen;
        const char *open_key; // a value row of the screen
        // An entry is restored with the screen it belongs to, which need not be the one that shows
        // it: snd_channels is set on the sound screen but restored with General. The kept list
        // holds entries that this restore must leave alone.
        std::vector<const char *> reset, kept;
    } cases[] = {
        {SETUP_SCREEN_GEN, "fov", {"fov", "snd_channels", "hudcolor_kills", "fancy_teleport"},
         {"custom_skill_fast", "hud_anchoring", "sfx_volume", "music_volume"}},
        {SETUP_SCREEN_KEYS, "zoom_fov", {"zoom_fov"}, {"fancy_teleport", "fov"}},
        {SETUP_SCREEN_STAT, "hud_anchoring", {"hud_anchoring"}, {"hudcolor_kills", "fov"}},
        {SETUP_SCREEN_ENEM, "colored_blood", {"colored_blood"}, {"fov"}},
    };
    for (const auto &c : cases)
    {
        // A new world for each case, so that no screen or question left open by one case reaches
        // the next.
        SetupWorld world;
        menuactive = 1;
        setup_screen = c.screen;
        const default_t *marker = M_LookupDefault(c.open_key);
        // Confirms that the key chosen for the case is owned by the screen being restored.
        ASSERT_EQ(marker->screen, c.screen);
        // Every value is moved off its default first: a default of 0 becomes 1 and any other goes
        // down by one, so 5 becomes 4. Without this, a restore that did nothing would pass.
        for (const char *key : c.reset)
        {
            default_t *entry = M_LookupDefault(key);
            *entry->variable.i = entry->default_value.i == 0 ? 1 : entry->default_value.i - 1;
        }
        std::vector<int> kept_before;
        for (const char *key : c.kept)
        {
            default_t *entry = M_LookupDefault(key);
            *entry->variable.i = entry->default_value.i == 0 ? 1 : entry->default_value.i - 1;
            // The kept entries are moved off their defaults too, so a restore that reached too far
            // would change them and be noticed.
            kept_before.push_back(*entry->variable.i);
        }
        MN_OpenSetupScreen(c.screen, false);
        // These two flags put the menu in the state of waiting for the answer to the restore
        // question, which the y below gives.
        default_verify = 1;
        setup_select = 1;
        world.menus.Key('y');
        EXPECT_FALSE(default_verify);
        for (const char *key : c.reset)
        {
            default_t *entry = M_LookupDefault(key);
            EXPECT_EQ(*entry->variable.i, entry->default_value.i) << c.screen << " " << key;
        }
        for (size_t i = 0; i < c.kept.size(); i++)
        {
            EXPECT_EQ(*M_LookupDefault(c.kept[i])->variable.i, kept_before[i]) << c.screen << " " << c.kept[i];
        }
    }
}

TEST(SetupDrawing, ChoiceNamesWrapAt150PixelsOntoTwoLinesAtMost)
{
    SetupWorld world;
    // The glyph A is 6 pixels wide, so 22 of them take 132 of the 150 pixels. One short word more
    // is enough to reach the limit or go past it.
    const std::string a22(22, 'A');
    const struct
    {
        std::string name;
        int lines;
    } cases[] = {
        {a22 + " FF", 1},  // 6 x 22 + 4 + 7 + 7 = 150
        {a22 + " DDD", 2}, // 6 x 22 + 4 + 5 x 3 = 151
        {a22 + " " + a22 + " " + a22, 2},
        {std::string(60, 'A'), 2},
        {"", 0},
    };
    for (const auto &c : cases)
    {
        std::string first, second;
        // The return value is the number of lines used. An empty name takes none, and a name that
        // would need three still gives two.
        EXPECT_EQ(MN_WrapChoice(c.name.c_str(), &first, &second), c.lines) << c.name;
        // The limit holds for sixty letters without a space too: they would be 360 pixels wide on
        // one line, so the text has to be cut where there is no word gap.
        EXPECT_LE(MN_GetPixelWidth(first.c_str()), 150);
        EXPECT_LE(MN_GetPixelWidth(second.c_str()), 150);
    }

    // The "MIDI Player" row takes the lines its name was drawn on.
    selectstrings[MIDI_PLAYER_STRINGS] = {a22 + " DDD"};
    *Var("midi_player_menu") = 0;
    MN_General(0);
    NextPage(1);
    MN_DrawGeneral();
    // The row's line count is known only once it has been drawn. The name put in the list above is
    // 151 pixels wide, one too many, so it takes two lines.
    EXPECT_EQ(MN_FindItem(current_menu, "midi_player_menu")->lines, 2);
}

TEST(SetupDrawing, ACrosshairPreviewOfAClearedEntryDrawsNothing)
{
    SetupWorld world;
    MN_StatusBar(0);
    NextPage(1);
    NextPage(1);
    ASSERT_EQ(current_page, 2);
    hud_crosshair_on = 1;
    hud_crosshair_bars = 0;
    hud_crosshair = 3;
    const patch_t *cross = world.menus.Picture("CROSS02");
    // Looks for the picture by its pointer among the patches recorded since the list was last
    // emptied.
    auto drawn = [&] {
        return std::any_of(kvtest::drawn_patches.begin(), kvtest::drawn_patches.end(),
                           [&](const kvtest::DrawnPatch &p) { return p.patch == cross; });
    };
    kvtest::drawn_patches.clear();
    MN_DrawStatusHUD();
    // The same page must draw the picture while the entry is filled; this shows that its absence
    // below comes from the cleared entry.
    EXPECT_TRUE(drawn());

    // The table is shared by the whole program, so the name is kept and put back before the test
    // ends.
    const char *saved = crosshair_lumps[3];
    crosshair_lumps[3] = nullptr;
    hud_crosshair_bars = 1;
    kvtest::drawn_patches.clear();
    MN_DrawStatusHUD();
    EXPECT_FALSE(drawn());
    crosshair_lumps[3] = saved;
    hud_crosshair_on = 0;
}

// A lump of the resource package.
std::vector<uint8_t> PackageLump(const char *path)
{
    int error = 0;
    zip_t *zip = zip_open(kvtest::Pk3Path().c_str(), ZIP_RDONLY, &error);
    std::vector<uint8_t> data;
    // An archive that cannot be opened gives an empty result, as does a path that is not in it.
    // The caller checks for that.
    if (!zip)
    {
        return data;
    }
    zip_stat_t st;
    // The size has to be known first, because the buffer is made to fit before the entry is read
    // into it.
    if (zip_stat(zip, path, 0, &st) == 0)
    {
        data.resize(st.size);
        zip_file_t *file = zip_fopen(zip, path, 0);
        if (file)
        {
            zip_fread(file, data.data(), st.size);
            zip_fclose(file);
        }
    }
    zip_close(zip);
    return data;
}

TEST(SetupDrawing, ThePalettePreviewHoldsIndexIInCellI)
{
    const std::vector<uint8_t> grid = PackageLump("all-all/kt_palet.lmp");
    ASSERT_FALSE(grid.empty());
    // The world is given the real lump from the package, so the test checks the picture the game
    // ships and not a made-up one.
    SetupWorld world({"KT_PALET"}, {{"KT_PALET", grid}});
    MN_Display(0);
    NextPage(1);
    NextPage(1);
    ASSERT_EQ(current_page, 2);
    std::fill(world.menus.frame.begin(), world.menus.frame.end(), 0);
    MN_DrawDisplay();
    const patch_t *panel = world.menus.Picture("KT_PALBG");
    // The panel is centred on column 160, and the grid begins 4 pixels inside its left and upper
    // edges.
    const int left = 160 - panel->width / 2 + 4;
    const int top = 109 + 4;
    for (int i = 0; i < 256; i++)
    {
        // Cells are 5 pixels wide, 16 to a row, and adding 2 reaches the middle of a cell. Index
        // 35 is column 3 of row 2, so it is read at left + 17 and top + 12.
        const int x = left + 5 * (i % 16) + 2;
        const int y = top + 5 * (i / 16) + 2;
        // Rows of the frame are video.pitch bytes apart, which need not be the visible width.
        EXPECT_EQ(world.menus.frame[static_cast<size_t>(y) * video.pitch + x], i) << "cell " << i;
    }
    // The panel and the grid fit below y 109.
    EXPECT_LE(top + 80, 200);
}

TEST(CustomSkill, StartRowsStartOrRestartAsTheGameStands)
{
    SetupWorld world;
    menuactive = 1;
    M_CustomSkill(0);
    ASSERT_TRUE(setup_active);
    ASSERT_TRUE(customskill_active);
    ASSERT_EQ(setup_screen, SETUP_SCREEN_CUSTOMSKILL);

    // On the title screen "Initial Loadout" starts a new game.
    gamestate = GAMESTATE_DEMOSCREEN;
    gameaction = GAMEACTION_NONE;
    // The episode choice counts from 0 and gameepisode from 1, so a choice of 1 must start episode
    // 2.
    epiChoice = 1;
    *Var("custom_skill_fast") = 1;
    CSInitialLoadout();
    EXPECT_EQ(gameaction, GAMEACTION_NEW_GAME);
    EXPECT_EQ(d_skill, SKILL_CUSTOM);
    EXPECT_EQ(gameepisode, 2);
    // Starting the game copies the configured option into the skill in use.
    EXPECT_EQ(custom_skill.fast, 1);
    EXPECT_FALSE(setup_active);
    EXPECT_FALSE(menuactive);

    // During play "Current Loadout" restarts the level with the inventory kept.
    gamestate = GAMESTATE_LEVEL;
    // The start rows look at the state of play, so a running level needs both gamestate and
    // usergame.
    usergame = 1;
    gameaction = GAMEACTION_NONE;
    player_t *player = &players[consoleplayer];
    player->ammo[0] = 123;
    // Two different numbers tell the sources apart: 123 is what the player carries and 7 is the
    // recorded loadout. After Current Loadout the ammunition must still be 123, and after Initial
    // Loadout it must be 7.
    initial_loadout.ammo[0] = 7;
    markpointnum = 3;
    automapactive = 0;
    CSCurrentLoadout();
    // A restart loads the level again; it does not start a new game as the title screen case did.
    EXPECT_EQ(gameaction, GAMEACTION_LOAD_LEVEL);
    EXPECT_EQ(player->ammo[0], 123);
    EXPECT_NE(std::find(world.options_calls.begin(), world.options_calls.end(), OF_SET_SKILL_PARMS),
              world.options_calls.end());
    // The restart drops the three automap marks set above.
    EXPECT_EQ(markpointnum, 0);
    EXPECT_NE(std::find(world.options_calls.begin(), world.options_calls.end(), OF_FINISH_LEVEL),
              world.options_calls.end());

    // "Initial Loadout" gives the recorded loadout back.
    CSInitialLoadout();
    EXPECT_EQ(player->ammo[0], 7);
    usergame = 0;
    gamestate = GAMESTATE_DEMOSCREEN;
}

TEST(CustomSkill, NonCasualPlayIsRefused)
{
    SetupWorld world;
    const struct
    {
        // The first case sets both flags and expects the general text, so the net game is
        // considered before strict mode.
        int net, strict;
        const char *text;
    } cases[] = {
        {1, 1, "Custom skill is disallowed\nduring non-casual play.\n\npress a key."},
        {0, 1, "Custom skill is disallowed\nin strict mode.\n\npress a key."},
    };
    for (const auto &c : cases)
    {
        netgame = c.net;
        strictmode = c.strict;
        // Cleared in each round, so a message left by the case before cannot satisfy the check.
        messageToPrint = 0;
        setup_active = 0;
        M_CustomSkill(0);
        EXPECT_TRUE(messageToPrint);
        EXPECT_STREQ(messageString, c.text);
        EXPECT_FALSE(setup_active);
    }
    netgame = 0;
    strictmode = 0;
}

TEST(SetupDrawing, ValuesAtAndBeyondEveryLimitDrawAndStepSafely)
{
    SetupWorld world;
    menuactive = 1;
    std::vector<std::pair<int *, int>> saved;
    for (default_t *entry = defaults; entry->name; ++entry)
    {
        // Takes the entries that have a row on some screen and are held as an int. Text entries
        // are left out, since a number written to them would make no sense.
        if (entry->menu_item && entry->variable.i && entry->kind != CFG_STRING)
        {
            saved.emplace_back(entry->variable.i, *entry->variable.i);
        }
    }
    const int extremes[] = {INT_MIN, -1000, -1, 0, 1, 1000, INT_MAX};
    for (int extreme : extremes)
    {
        for (default_t *entry = defaults; entry->name; ++entry)
        {
            // The two volumes are left at their own values and take no part in the extremes.
            if (entry->menu_item && entry->variable.i && entry->kind != CFG_STRING &&
                std::strcmp(entry->name, "sfx_volume") && std::strcmp(entry->name, "music_volume"))
            {
                *entry->variable.i = extreme;
            }
        }
        for (int screen = 0; screen < NUM_SETUP_SCREENS; screen++)
        {
            MN_OpenSetupScreen(screen, false);
            for (int page = 0; setup_screens[screen][page]; page++)
            {
                // Opening the screen already shows a page, so turning starts only with the second
                // one.
                if (page)
                {
                    NextPage(1);
                }
                kvtest::drawn_patches.clear();
                // There is nothing to compare after the drawing. A value used as an index without
                // being limited would make itself known by a crash or a memory checker.
                setup_defs[screen]->routine();
                // Step every stepped row both ways without its action.
                for (setup_item_t *row = current_menu; !(row->flags & SETUP_END); ++row)
                {
                    if (row->flags & (SETUP_THERMO | SETUP_CHOICE | SETUP_COLOR))
                    {
                        const int value = MN_RowValue(row);
                        const int max = MN_RowMax(row);
                        // A highest value may be the unbounded mark or negative; otherwise it must
                        // not lie below the lowest.
                        EXPECT_TRUE(max == CFG_UNBOUNDED || max >= MN_RowMin(row) || max < 0);
                        // The result is not used: the call itself must cope with values from
                        // INT_MIN to INT_MAX.
                        MN_RowChoice(row, value);
                    }
                }
            }
            // Marks the screen as closed before the next one is opened.
            setup_active = 0;
        }
    }
    // The values were collected before any was changed, so this undoes all seven rounds.
    for (const auto &[variable, value] : saved)
    {
        *variable = value;
    }
}

} // namespace

namespace
{

// The hook lambdas below capture nothing, so the test hands them their readings through these
// variables.
float meter_level;
float meter_deadzone;
float meter_gyro_speed;

// What one meter call leaves on its line: the pixels drawn and their colour.
struct MeterLine
{
    int pixels;
    // The colour of the last pixel counted, or 0 when the meter drew nothing.
    byte color;
};

MeterLine DrawMeter(kvtest::SetupWorld &world, const char *key, uint64_t flags)
{
    // The row is empty apart from its key and flags, the two things these cases vary.
    setup_item_t row{};
    row.key = key;
    row.flags = flags;
    // Drawn over two backgrounds: a pixel is the meter's where both agree.
    std::fill(world.menus.frame.begin(), world.menus.frame.end(), 0);
    DrawIndicator_Meter(&row, 20, 60, 80);
    const std::vector<byte> first = world.menus.frame;
    std::fill(world.menus.frame.begin(), world.menus.frame.end(), 255);
    DrawIndicator_Meter(&row, 20, 60, 80);
    MeterLine line{0, 0};
    for (size_t i = 0; i < first.size(); i++)
    {
        // The backgrounds are 0 and 255, so an untouched pixel differs between the two drawings.
        // Only a pixel written with the same colour both times is counted.
        if (first[i] == world.menus.frame[i])
        {
            line.pixels++;
            line.color = first[i];
        }
    }
    return line;
}

} // namespace

TEST(SetupDrawing, TheLiveMeterShowsTheStickAgainstItsDeadZoneAndTheGyroAgainstItsThreshold)
{
    SetupWorld world;
    // The kept copies put the hooks back when the test leaves its scope, even if an ASSERT ends it
    // early. The colour tables below are kept the same way.
    const kvtest::Kept kept_hooks{frame_hooks};
    frame_hooks.stick_meter = [](bool, float *level, float *deadzone) {
        *level = meter_level;
        *deadzone = meter_deadzone;
    };
    frame_hooks.gyro_speed = [] { return meter_gyro_speed; };
    constexpr uint64_t lit = SETUP_HIGHLIGHT | SETUP_THERMO;
    // The line takes the colour range's entry for the lightest colour.
    static byte identity[256];
    for (int i = 0; i < 256; i++)
    {
        // Each colour maps to itself, so the shading step leaves the lightest colour unchanged and
        // the colour range alone decides the result.
        identity[i] = static_cast<byte>(i);
    }
    const kvtest::Kept kept_shaded{cr_shaded};
    const kvtest::Kept kept_lightest{v_lightest_color};
    cr_shaded = identity;
    v_lightest_color = 200;
    static byte green[256], gold[256], red[256];
    // Every index of a range gives one number, so the colour found on the line names the range
    // used: 11 for green, 22 for gold and 33 for red.
    std::fill(std::begin(green), std::end(green), 11);
    std::fill(std::begin(gold), std::end(gold), 22);
    std::fill(std::begin(red), std::end(red), 33);
    const kvtest::Kept kept_green{colrngs[CR_GREEN]};
    const kvtest::Kept kept_gold{colrngs[CR_GOLD]};
    const kvtest::Kept kept_red{colrngs[CR_RED]};
    colrngs[CR_GREEN] = green;
    colrngs[CR_GOLD] = gold;
    colrngs[CR_RED] = red;

    meter_deadzone = 0.3f;
    meter_level = 1.0f;
    const MeterLine full = DrawMeter(world, "joy_movement_inner_deadzone", lit);
    // With no pixels at all, half of nothing would equal nothing and the length check below would
    // pass.
    ASSERT_GT(full.pixels, 0);
    meter_level = 0.5f;
    const MeterLine half = DrawMeter(world, "joy_camera_inner_deadzone", lit);
    // The length follows the deflection, so 0.5 gives exactly half the pixels of 1.0. The movement
    // and camera rows are drawn by the same rule.
    EXPECT_EQ(half.pixels * 2, full.pixels);
    meter_level = 0.1f;
    const MeterLine low = DrawMeter(world, "joy_movement_inner_deadzone", lit);
    meter_level = 3.0f; // capped at full deflection
    EXPECT_EQ(DrawMeter(world, "joy_movement_inner_deadzone", lit).pixels, full.pixels);
    // Below the dead zone, past it, and at the end: three colours.
    EXPECT_EQ(low.color, 11);
    EXPECT_EQ(half.color, 22);
    EXPECT_EQ(full.color, 33);

    meter_level = 0.0f;
    EXPECT_EQ(DrawMeter(world, "joy_movement_inner_deadzone", lit).pixels, 0);
    meter_level = 0.5f;
    // The level is 0.5 here, so an empty line comes from the flag that was left out and not from a
    // stick at rest.
    EXPECT_EQ(DrawMeter(world, "joy_movement_inner_deadzone", SETUP_THERMO).pixels, 0) << "not highlighted";
    EXPECT_EQ(DrawMeter(world, "mouse_sensitivity", lit).pixels, 0) << "a row without a meter";

    // The gyro: above 50 degrees a second the meter is full and red.
    meter_gyro_speed = 80.0f;
    const MeterLine fast = DrawMeter(world, "gyro_smooth_threshold", lit);
    EXPECT_EQ(fast.pixels, full.pixels);
    EXPECT_EQ(fast.color, full.color);
    meter_gyro_speed = 25.0f;
    // The scale ends at 50 degrees a second, so 25 fills half the line, as long as a stick at 0.5.
    EXPECT_EQ(DrawMeter(world, "gyro_smooth_threshold", lit).pixels, half.pixels);

}

// The menu core and the game menus: pictures or texts, quit-message
// wrapping, the commercial main menu, extended help pages, the skull, a new
// game chosen with keys, prompts, description typing, the mouse on a
// thermometer, the colours of the rows and what opening and closing clear.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "actors/p_deh.h"
#include "audio/s_sound.h"
#include "core/i_system.h"
#include "frame/d_endvark.h"
#include "frame/i_input.h"
#include "menus/m_menu.h"
#include "menus/mn_setup.h"
#include "render/r_colormap.h"
#include "saves/g_demo.h"
#include "screens/v_colors.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_complevel.h"
#include "state/info_sounds.h"
#include "state/v_screen.h"
#include "support/menu_fixture.h"

namespace
{

using kvtest::drawn_patches;
using kvtest::menu_sounds;

TEST(MenuCore, MissingRowPictureTurnsOnlyItsMenuToText)
{
    kvtest::MenuWorld world({"M_NGAME", "M_CSTSKL"});
    MN_StartControlPanel();
    M_Drawer();
    EXPECT_EQ(MainDef.textMode, 1);
    // Every row of the main menu is drawn as its text.
    const std::string text = world.DrawnText();
    EXPECT_NE(text.find("NEWGAME"), std::string::npos) << text;
    EXPECT_NE(text.find("QUIT"), std::string::npos) << text;

    // The skill menu keeps its pictures; only the custom-skill row is text.
    drawn_patches.clear();
    currentMenu = &NewDef;
    M_Drawer();
    EXPECT_EQ(NewDef.textMode, -1);
    bool picture = false;
    for (const auto &d : drawn_patches)
    {
        picture = picture || d.patch == world.Picture("M_JKILL");
    }
    EXPECT_TRUE(picture);
    EXPECT_NE(world.DrawnText().find("CUSTOMSKILL..."), std::string::npos);
}

TEST(MenuCore, RowsAreDarkWhenDisabledAndBrightUnderThePointer)
{
    kvtest::MenuWorld world;
    struct Restore
    {
        byte *dark;
        menu_item_t rows[2];
        ~Restore()
        {
            cr_dark = dark;
            MainMenu[2] = rows[0];
            MainMenu[3] = rows[1];
        }
    } restore{cr_dark, {MainMenu[2], MainMenu[3]}};
    static byte dark[256];
    cr_dark = dark;
    MN_StartControlPanel();
    MainMenu[2].status = 0;
    MainMenu[3].flags |= MENU_HIGHLIGHT;
    M_Drawer();
    const struct
    {
        const char *picture;
        const byte *table;
    } rows[] = {{"M_NGAME", nullptr}, {"M_LOADG", dark}, {"M_SAVEG", cr_bright}};
    for (const auto &row : rows)
    {
        const patch_t *picture = world.Picture(row.picture);
        const auto drawn = std::find_if(drawn_patches.begin(), drawn_patches.end(),
                                        [&](const kvtest::DrawnPatch &d) { return d.patch == picture; });
        ASSERT_NE(drawn, drawn_patches.end()) << row.picture;
        EXPECT_EQ(drawn->translation, row.table) << row.picture;
    }
}

// A restore-defaults question or a warning left on an options screen that
// was closed some other way must not greet the next opening of the menu.
TEST(MenuCore, OpeningAndClosingClearTheOptionsQuestionAndWarning)
{
    kvtest::MenuWorld world;
    for (void (*call)(void) : {MN_StartControlPanel, MN_ClearMenus})
    {
        default_verify = 1;
        print_warning_about_changes = 2;
        call();
        EXPECT_EQ(default_verify, 0);
        EXPECT_EQ(print_warning_about_changes, 0);
    }
}

TEST(MenuCore, QuitMessagesWrapAtFortyTwo)
{
    struct
    {
        std::string in, out;
    } cases[] = {
        {std::string(60, 'x'), std::string(60, 'x')},
        {"already\nbroken " + std::string(50, 'y'), "already\nbroken " + std::string(50, 'y')},
        {std::string(10, 'a') + " " + std::string(34, 'b') + " " + std::string(4, 'c'),
         std::string(10, 'a') + "\n" + std::string(34, 'b') + " " + std::string(4, 'c')},
    };
    for (auto &c : cases)
    {
        std::string text = c.in;
        M_WrapQuitMessage(text.data());
        EXPECT_EQ(text, c.out);
    }
    // Every built-in message ends up with lines of at most 42 characters
    // when it has blanks to break at.
    kvtest::MenuWorld world;
    for (const char *message : strings_quit_messages)
    {
        const std::string text = DEH_String(message);
        size_t start = 0;
        while (start <= text.size())
        {
            const size_t end = std::min(text.find('\n', start), text.size());
            EXPECT_LE(end - start, 42u) << text;
            start = end + 1;
        }
        EXPECT_EQ(text.find("dos"), std::string::npos) << text;
    }
}

TEST(MenuCore, CommercialMainMenuHasFiveRows)
{
    kvtest::MenuWorld world;
    MN_ResetMenuTables();
    gamemode = GAMEMODE_COMMERCIAL;
    M_Init();
    EXPECT_EQ(MainDef.numitems, 5);
    EXPECT_EQ(MainDef.y, 72);
    EXPECT_EQ(MainMenu[4].routine, M_QuitVARK);
    EXPECT_EQ(NewDef.prevMenu, &MainDef);
    MN_StartControlPanel();
    EXPECT_FALSE(world.Key('r'));
    EXPECT_TRUE(world.Key('q'));
    EXPECT_EQ(itemOn, 4);
}

TEST(MenuCore, ExtendedHelpPagesAreCountedAndTurned)
{
    std::vector<kvtest::Lump> pages;
    for (const char *name : {"HELP01", "HELP02", "HELP03", "HELP05"})
    {
        pages.push_back({name, kvtest::MakePatch(4, 4, std::vector<int>(16, 1))});
    }
    kvtest::MenuWorld world({}, pages);
    EXPECT_EQ(extended_help_count, 3);
    EXPECT_EQ(ExtHelpDef.prevMenu, &ReadDef2);
    M_ExtHelp(0);
    for (int page = 2; page <= 3; page++)
    {
        M_ExtHelpNextScreen(0);
        EXPECT_EQ(extended_help_index, page);
        EXPECT_EQ(currentMenu, &ExtHelpDef);
    }
    M_ExtHelpNextScreen(0);
    EXPECT_EQ(currentMenu, &MainDef);
    EXPECT_EQ(extended_help_index, 1);

    kvtest::MenuWorld without;
    EXPECT_EQ(extended_help_count, 0);
}

TEST(MenuCore, SkullFlipsAfterTenTicsThenEveryEight)
{
    kvtest::MenuWorld world;
    std::vector<int> flips;
    int last = whichSkull;
    for (int tic = 1; tic <= 30; tic++)
    {
        M_AnimateSkull();
        if (whichSkull != last)
        {
            flips.push_back(tic);
            last = whichSkull;
        }
    }
    EXPECT_EQ(flips, (std::vector<int>{10, 18, 26}));
}

TEST(MenuGame, NewGameChosenWithKeys)
{
    kvtest::MenuWorld world;
    default_skill = 3;
    EXPECT_TRUE(world.Key(kvtest::MKEY_ESCAPE));
    EXPECT_EQ(menuactive, 1);
    EXPECT_EQ(currentMenu, &MainDef);
    ASSERT_FALSE(menu_sounds.empty());
    EXPECT_EQ(menu_sounds[0], std::make_pair((int)sfx_mnuopn, (int)sfx_swtchn));

    EXPECT_TRUE(world.Key(kvtest::MKEY_ENTER));
    EXPECT_EQ(currentMenu, &EpiDef);
    EXPECT_TRUE(world.Key(kvtest::MKEY_DOWN));
    EXPECT_TRUE(world.Key(kvtest::MKEY_ENTER));
    EXPECT_EQ(currentMenu, &NewDef);
    EXPECT_EQ(itemOn, 2);
    EXPECT_TRUE(world.Key(kvtest::MKEY_ENTER));

    EXPECT_EQ(gameaction, GAMEACTION_NEW_GAME);
    EXPECT_EQ(d_skill, SKILL_3);
    EXPECT_EQ(gameepisode, 2);
    EXPECT_EQ(gamemap, 1);
    EXPECT_EQ(default_skill, 3);
    EXPECT_EQ(menuactive, 0);
}

TEST(MenuGame, CursorSkipsSpacersAndShortcutsCycle)
{
    kvtest::MenuWorld world;
    MN_StartControlPanel();
    currentMenu = &NewDef;
    itemOn = 4;
    menu_sounds.clear();
    world.Key(kvtest::MKEY_DOWN);
    EXPECT_EQ(itemOn, 6);
    EXPECT_EQ(menu_sounds.size(), 2u); // one per row visited
    itemOn = 0;
    world.Key(kvtest::MKEY_UP);
    EXPECT_EQ(itemOn, 6);

    currentMenu = &EpiDef;
    itemOn = 1;
    EXPECT_TRUE(world.Key('t'));
    EXPECT_EQ(itemOn, 3);
    EXPECT_TRUE(world.Key('t'));
    EXPECT_EQ(itemOn, 1);
    EXPECT_FALSE(world.Key('z'));
}

int answered;
void Answer(int key)
{
    answered = key;
}

TEST(MenuPrompt, YesNoAnswers)
{
    struct
    {
        event_t ev;
        bool eaten;
        int answer; // -1: still shown
    } cases[] = {
        {{EVENT_KEY_DOWN, 'a', 0, 0, 0}, false, -1},
        {{EVENT_KEY_UP, 'y', 0, 0, 0}, false, -1},
        {{EVENT_KEY_DOWN, 'n', 0, 0, 0}, true, 'n'},
        {{EVENT_KEY_DOWN, kvtest::MKEY_ESCAPE, 0, 0, 0}, true, kvtest::MKEY_ESCAPE},
        {{EVENT_KEY_DOWN, ' ', 0, 0, 0}, true, ' '},
        {{EVENT_KEY_DOWN, kvtest::MKEY_BACKSPACE, 0, 0, 0}, true, kvtest::MKEY_BACKSPACE},
        {{EVENT_KEY_DOWN, 'y', 0, 0, 0}, true, 'y'},
        {{EVENT_KEY_DOWN, kvtest::MKEY_ENTER, 0, 0, 0}, true, 'y'},
    };
    kvtest::MenuWorld world;
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.ev.data1);
        MN_StartControlPanel();
        char text[32] = "really?";
        M_ShowPrompt(text, Answer, 1);
        std::strcpy(text, "overwritten");
        answered = -1;
        EXPECT_EQ(world.Send(c.ev), c.eaten);
        EXPECT_EQ(answered, c.answer);
        EXPECT_EQ(messageToPrint, c.answer == -1 ? 1 : 0);
        if (c.answer == -1)
        {
            EXPECT_STREQ(messageString, "really?");
            world.Key('n');
        }
        EXPECT_EQ(menuactive, 0);
    }
    // A plain message closes on any key.
    M_ShowPrompt("note", nullptr, 0);
    EXPECT_TRUE(world.Key('a'));
    EXPECT_EQ(messageToPrint, 0);
}

// A message wider than the screen is broken at its spaces (a word wider
// than the screen inside itself) into lines that each lie within the
// screen, with every character drawn; short lines stay as they are.
TEST(MenuPrompt, LongMessagesWrapWithinTheScreen)
{
    kvtest::MenuWorld world;
    const std::string message = "Couldn't load kestsav3.dsg:\nMAP99: the loaded data files do not hold this map, "
                                "so the game cannot be loaded from it at all\n\n" + std::string(70, 'W');
    M_ShowPrompt(message.c_str(), nullptr, 0);
    drawn_patches.clear();
    M_Drawer();
    // The small font draws capitals.
    std::string glyphs;
    for (char c : message)
    {
        if (c != ' ' && c != '\n')
        {
            glyphs += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    EXPECT_EQ(world.DrawnText(), glyphs);
    std::vector<int> rows;
    for (const kvtest::DrawnPatch &d : drawn_patches)
    {
        EXPECT_GE(d.x, 0);
        EXPECT_LE(d.x + d.patch->width, 320);
        if (std::find(rows.begin(), rows.end(), d.y) == rows.end())
        {
            rows.push_back(d.y);
        }
    }
    EXPECT_GE(rows.size(), 5u) << "two lines of the message and the long word are broken";
    ASSERT_EQ(drawn_patches.front().y, rows.front());
    // The first line fits: drawn whole, centred.
    const int first = MN_StringWidth("Couldn't load kestsav3.dsg:");
    EXPECT_EQ(drawn_patches.front().x, 160 - first / 2);
    world.Key('a');
}

TEST(MenuPrompt, HardestSkillAsksFirst)
{
    kvtest::MenuWorld world;
    MN_StartControlPanel();
    M_ChooseSkill(SKILL_5);
    EXPECT_EQ(messageToPrint, 1);
    EXPECT_EQ(gameaction, GAMEACTION_NONE);
    world.Key('n');
    EXPECT_EQ(gameaction, GAMEACTION_NONE);
    EXPECT_EQ(menuactive, 0);
    M_ChooseSkill(SKILL_5);
    world.Key('y');
    EXPECT_EQ(gameaction, GAMEACTION_NEW_GAME);
    EXPECT_EQ(default_skill, 5);
}

TEST(MenuInput, DescriptionTyping)
{
    kvtest::MenuWorld world;
    MN_StartControlPanel();
    currentMenu = &SaveDef;
    std::strcpy(savegamestrings[0], "");
    saveSlot = 0;
    saveCharIndex = 0;
    saveStringEnter = 1;
    for (int ch : {'a', '-', 'z', '{'})
    {
        EXPECT_TRUE(world.Text(ch));
    }
    EXPECT_STREQ(savegamestrings[0], "A-Z");
    EXPECT_EQ(saveStringEnter, 2);
    world.Key(kvtest::MKEY_BACKSPACE);
    EXPECT_STREQ(savegamestrings[0], "A-");

    // Backspace on an untouched default description erases it whole.
    std::strcpy(savegamestrings[1], "E1M1 (TEST)");
    saveSlot = 1;
    saveCharIndex = 11;
    saveStringEnter = 1;
    world.Key(kvtest::MKEY_BACKSPACE);
    EXPECT_STREQ(savegamestrings[1], "");

    // Accepting an empty text saves nothing and keeps the menu open.
    sendsave = 0;
    world.Key(kvtest::MKEY_ENTER);
    EXPECT_EQ(saveStringEnter, 0);
    EXPECT_EQ(sendsave, 0);
    EXPECT_EQ(menuactive, 1);
}

TEST(MenuInput, MouseOnVolumeThermometer)
{
    kvtest::MenuWorld world;
    for (int wide : {0, 53})
    {
        SCOPED_TRACE(wide);
        video.wide_delta = wide;
        struct
        {
            int dx, volume;
        } cases[] = {{12, 0}, {8 + 8 * 15, 15}, {8 + 8 * 7 + 1, 7}, {143, 15}};
        for (const auto &c : cases)
        {
            MN_StartControlPanel();
            currentMenu = &SoundDef;
            itemOn = 0;
            M_Drawer();
            snd_SfxVolume = 9;
            const float x = (float)(80 + wide + c.dx);
            world.Send({EVENT_MOUSE_POSITION, 0, D_FloatToEventWord(x), D_FloatToEventWord(85.f), 0});
            EXPECT_EQ(highlight_item, 0);
            EXPECT_TRUE(world.Send({EVENT_MOUSE_BUTTON_DOWN, kvtest::MBUTTON_LEFT, 0, 0, 0}));
            EXPECT_EQ(snd_SfxVolume, c.volume) << c.dx;
            MN_ClearMenus();
        }
    }
    video.wide_delta = 0;
}

TEST(MenuGame, SfxSliderStopsAtItsEnds)
{
    kvtest::MenuWorld world;
    snd_SfxVolume = 0;
    M_SfxVol(-2);
    EXPECT_EQ(snd_SfxVolume, 0);
    snd_SfxVolume = 15;
    M_SfxVol(-1);
    EXPECT_EQ(snd_SfxVolume, 15);
}

TEST(MenuGame, QuitTextFollowsTheTic)
{
    kvtest::MenuWorld world;
    gametic = 16;
    M_QuitVARK(0);
    ASSERT_EQ(messageToPrint, 1);
    const std::string expected = std::string(DEH_String(strings_quit_messages[1])) + "\n\n(press y to quit)";
    EXPECT_EQ(messageString, expected);
    world.Key('n');
    gametic = 0;
}

// Quitting with the quit sound waits for it to play out; a quit request
// from the window system meanwhile (here the window's close) ends the
// program at once, as the event pump ends it: no exit screen.
void ReportFastExit(void)
{
    std::fprintf(stderr, "fast exit %d\n", fast_exit);
}

void QuitWithTheSoundAndAClosedWindow(void)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    quit_sound = 1;
    nosfxparm = 0;
    I_AtExitPrio(ReportFastExit, true, "ReportFastExit", 0);
    M_QuitResponse('y');
}

TEST(MenuGame, QuitRequestCutsTheQuitSoundShort)
{
    kvtest::MenuWorld world;
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(QuitWithTheSoundAndAClosedWindow(), testing::ExitedWithCode(0), "fast exit 1");
    GTEST_FLAG_SET(death_test_style, style);
}

// Answered in the menu, which may run inside a frame (the events read
// between the view's parts), the quit unwinds to the main loop, which then
// ends the program as the menu's quit does, with the exit screen: unless
// the window closed while the quit sound played, which ends it without.
void AnswerQuitAsTheMainLoop(bool close_window)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    if (close_window)
    {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
    quit_sound = close_window ? 1 : 0;
    nosfxparm = 0;
    I_AtExitPrio(ReportFastExit, true, "ReportFastExit", 0);
    I_ArmQuitAnswer(I_Quit); // as the game arms it
    try
    {
        M_QuitResponse('y');
    }
    catch (const quit_unwind_t &)
    {
        std::fprintf(stderr, "unwound; ");
        I_RunQuitAnswer();
    }
    std::exit(3);
}

TEST(MenuGame, TheMenusQuitUnwindsToTheMainLoop)
{
    kvtest::MenuWorld world;
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(AnswerQuitAsTheMainLoop(false), testing::ExitedWithCode(0), "unwound; fast exit 0");
    EXPECT_EXIT(AnswerQuitAsTheMainLoop(true), testing::ExitedWithCode(0), "unwound; fast exit 1");
    GTEST_FLAG_SET(death_test_style, style);
}

} // namespace

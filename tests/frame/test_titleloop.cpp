// The title loop: built-in sequences, the DEMOLOOP lump and page timing.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/d_mode.h"
#include "core/w_wad.h"
#include "state/d_state.h"
#include "frame/d_titleloop.h"
#include "frame/d_event.h"
#include "state/g_input.h"
#include "actors/p_deh.h"
#include "actors/p_player.h"
#include "audio/s_music.h"
#include "audio/s_sound.h"
#include "menus/m_menu.h"
#include "net/net_client.h"
#include "render/r_main.h"
#include "saves/g_demo.h"
#include "screens/st_stuff.h"
#include "world/p_setup.h"
#include "frame/d_display.h"
#include "frame/d_loop.h"
#include "frame/d_main.h"
#include "frame/g_compat.h"
#include "frame/g_game.h"
#include "frame/g_level.h"
#include "frame/g_ticcmd.h"
#include "frame/i_input.h"
#include "frame/i_palette.h"
#include "frame/i_video.h"
#include "support/game_flags.h"
#include "support/test_env.h"
#include "support/wad_builder.h"

// Checks how the title loop's table of pages and demos is built and how long a page stays up.
// Tests write a small WAD, load it as the whole lump directory and call D_SetupDemoLoop, then read
// the resulting demoloop rows; the timing test instead drives D_TickTitlePage through pagetic and
// advancedemo. The table outlives a set-up call, so D_ResetDemoLoop has to come before each new
// set-up. Game mode and lumps must be in place before that set-up, because both decide the rows.
extern int menu_pause_demos;

namespace
{

using kvtest::Bytes;
using kvtest::Lump;

// The directory is emptied first, so lumps from an earlier call in the same test cannot satisfy a
// lookup. Calls with the same directory reuse the name data.wad. A failed ASSERT here leaves only
// this helper, not the calling test.
void LoadLumps(const kvtest::TempDir &dir, const std::vector<Lump> &lumps)
{
    W_ResetDirectory();
    const std::string path = kvtest::WriteFile(dir.File("data.wad"), kvtest::BuildWad(lumps));
    ASSERT_EQ(W_AddPath(path.c_str()), 1);
    W_InitMultipleFiles();
}

// The base set leaves out DEMO4, DEMOLOOP and both built-in title songs, so a test that depends on
// one of them adds it through extra.
std::vector<Lump> Pages(std::vector<Lump> extra = {})
{
    std::vector<Lump> lumps = {{"TITLEPIC", Bytes("p")}, {"CREDIT", Bytes("p")}, {"HELP2", Bytes("p")},
                               {"DEMO1", Bytes("d")},    {"DEMO2", Bytes("d")},  {"DEMO3", Bytes("d")},
                               {"D_SONG", Bytes("m")}};
    lumps.insert(lumps.end(), extra.begin(), extra.end());
    return lumps;
}

// Takes the rows as bare JSON text, so an empty string gives a valid document with an empty
// entries array.
Lump Demoloop(const std::string &entries, const std::string &version = "1.1.0")
{
    return {"DEMOLOOP", Bytes("{\"type\": \"demoloop\", \"version\": \"" + version +
                              "\", \"data\": {\"entries\": [" + entries + "]}}")};
}

class TitleLoop : public testing::Test
{
  protected:
    kvtest::SavedGameFlags saved_flags_;
    void SetUp() override
    {
        D_ResetDemoLoop();
        pwad_help2 = 0;
        // TearDown restores these by index, so the order here and there must stay the same.
        saved_menu_ = {menuactive, menu_pause_demos, netgame, singledemo};
        menuactive = 0;
        netgame = 0;
        singledemo = 0;
    }
    void TearDown() override
    {
        menuactive = saved_menu_[0];
        menu_pause_demos = saved_menu_[1];
        netgame = saved_menu_[2];
        singledemo = saved_menu_[3];
        D_ResetDemoLoop();
        W_ResetDirectory();
        gamemode = GAMEMODE_UNDETERMINED;
    }
    kvtest::TempDir dir;
    std::array<int, 4> saved_menu_{};
};

// DEMO4 adds a seventh row in commercial mode, but the shareware case has the lump and still gets
// six. Retail has seven rows without it. The flag pwad_help2 changes retail's fifth row from
// CREDIT to HELP2.
TEST_F(TitleLoop, BuiltInSequencePerGameMode)
{
    struct Case
    {
        gamemode_t mode;
        bool demo4;
        bool help2;
        int count;
        const char *page4;
        const char *music;
    } cases[] = {
        {GAMEMODE_COMMERCIAL, true, false, 7, "DEMO3", "d_vk2ttl"},
        {GAMEMODE_COMMERCIAL, false, false, 6, "DEMO3", "d_vk2ttl"},
        {GAMEMODE_SHAREWARE, true, false, 6, "HELP2", "d_intro"},
        {GAMEMODE_REGISTERED, false, false, 6, "HELP2", "d_intro"},
        {GAMEMODE_RETAIL, false, false, 7, "CREDIT", "d_intro"},
        {GAMEMODE_RETAIL, false, true, 7, "HELP2", "d_intro"},
    };
    for (const Case &c : cases)
    {
        D_ResetDemoLoop();
        gamemode = c.mode;
        pwad_help2 = c.help2;
        LoadLumps(dir, Pages(c.demo4 ? std::vector<Lump>{{"DEMO4", Bytes("d")}} : std::vector<Lump>{}));
        D_SetupDemoLoop();
        ASSERT_NE(demoloop, nullptr);
        EXPECT_EQ(demoloop_count, c.count);
        EXPECT_STREQ(demoloop[0].secondary_lump, c.music);
        EXPECT_EQ(demoloop[0].duration, c.mode == GAMEMODE_COMMERCIAL ? 385 : 170);
        EXPECT_EQ(demoloop[0].outro_wipe, -1);
        // Commercial is checked one row later, at index 5, where DEMO3 sits with or without DEMO4.
        const int index = c.mode == GAMEMODE_COMMERCIAL ? 5 : 4;
        EXPECT_STREQ(demoloop[index].primary_lump, c.page4);
    }
}

// The title music follows its row's stem; data without that lump gets one
// warning naming it, however often the sequence is set up.
TEST_F(TitleLoop, MissingTitleMusicIsNamedOnce)
{
    // The warning is given once per missing song, so a warning from an earlier test would
    // otherwise keep this one silent.
    S_ResetMissingMusicWarnings();
    gamemode = GAMEMODE_COMMERCIAL;
    LoadLumps(dir, Pages({{"D_ALTTTL", Bytes("m")}}));
    testing::internal::CaptureStderr();
    D_SetupDemoLoop();
    D_ResetDemoLoop();
    D_SetupDemoLoop();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(demoloop[0].secondary_lump, "d_vk2ttl");
    const std::string warning = "D_SetupDemoLoop: music lump d_vk2ttl not found";
    const size_t at = err.find(warning);
    EXPECT_NE(at, std::string::npos) << err;
    // The search resumes just past the first warning, so a second mention of the song from the
    // repeated set-up would be found.
    EXPECT_EQ(err.find("d_vk2ttl", at + warning.size()), std::string::npos) << err;

    // With the lump there, nothing is said.
    S_ResetMissingMusicWarnings();
    D_ResetDemoLoop();
    LoadLumps(dir, Pages({{"D_VK2TTL", Bytes("m")}}));
    testing::internal::CaptureStderr();
    D_SetupDemoLoop();
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("not found"), std::string::npos);
}

TEST_F(TitleLoop, MenuPictureReplacesMissingTitlePicture)
{
    gamemode = GAMEMODE_RETAIL;
    LoadLumps(dir, {{"DMENUPIC", Bytes("p")}, {"CREDIT", Bytes("p")}});
    D_SetupDemoLoop();
    EXPECT_STREQ(demoloop[0].primary_lump, "DMENUPIC");

    // A lump naming TITLEPIC passes its check after the replacement.
    D_ResetDemoLoop();
    // The lower-case name also shows that the replacement ignores letter case.
    LoadLumps(dir, {{"DMENUPIC", Bytes("p")}, Demoloop(R"({"primarylump": "titlepic", "duration": 2})")});
    D_SetupDemoLoop();
    ASSERT_EQ(demoloop_count, 1);
    EXPECT_STREQ(demoloop[0].primary_lump, "DMENUPIC");
}

// Durations are seconds turned into tics at 35 a second: 5 gives 175, 0.5 gives 17.5 and is stored
// as 18, and -3 becomes 0. A missing outrowipe gives 0, while 7 and -1 both give 1. Names are cut
// to eight characters, so CREDITXYZW finds CREDITXY. A demo row with unknown music is kept, with
// its music blanked and its duration set to 0.
TEST_F(TitleLoop, LumpEntries)
{
    gamemode = GAMEMODE_RETAIL;
    LoadLumps(dir, Pages({{"CREDITXY", Bytes("p")},
                          Demoloop(R"({"primarylump": "TITLEPIC", "secondarylump": "D_SONG", "duration": 5},
                                     {"type": 0, "primarylump": "CREDIT", "duration": 0.5, "outrowipe": 3},
                                     {"type": 1, "primarylump": "DEMO1", "secondarylump": "NOSUCH", "duration": 9},
                                     {"primarylump": "CREDITXYZW", "duration": -3, "outrowipe": 7},
                                     {"primarylump": "HELP2", "outrowipe": -1})")}));
    D_SetupDemoLoop();
    ASSERT_EQ(demoloop_count, 5);
    EXPECT_STREQ(demoloop[0].secondary_lump, "D_SONG");
    EXPECT_EQ(demoloop[0].duration, 175);
    EXPECT_EQ(demoloop[0].outro_wipe, 0);
    EXPECT_EQ(demoloop[1].duration, 18);
    EXPECT_EQ(demoloop[1].outro_wipe, 3);
    EXPECT_EQ(demoloop[2].type, DEMOLOOP_DEMO);
    EXPECT_STREQ(demoloop[2].secondary_lump, "");
    EXPECT_EQ(demoloop[2].duration, 0);
    EXPECT_STREQ(demoloop[3].primary_lump, "CREDITXY");
    EXPECT_EQ(demoloop[3].duration, 0);
    EXPECT_EQ(demoloop[3].outro_wipe, 1);
    EXPECT_EQ(demoloop[4].outro_wipe, 1);
}

// One bad row rejects the whole lump, even after a good row, as the first text shows. Unknown
// music is fatal for a page, unlike for a demo row. An empty list is refused too.
TEST_F(TitleLoop, BadLumpFallsBackToBuiltIn)
{
    const std::string bad[] = {
        R"({"primarylump": "TITLEPIC"}, {"type": 2, "primarylump": "CREDIT"})",
        R"({"primarylump": ""})",
        R"({"type": 1})",
        R"({"primarylump": "TITLEPIC", "secondarylump": "NOSUCH"})",
        R"({"primarylump": "NOSUCH"})",
        "",
    };
    gamemode = GAMEMODE_REGISTERED;
    for (const std::string &entries : bad)
    {
        D_ResetDemoLoop();
        LoadLumps(dir, Pages({Demoloop(entries)}));
        D_SetupDemoLoop();
        // Six rows and d_intro mark the registered sequence; the lists above hold two rows at
        // most.
        EXPECT_EQ(demoloop_count, 6) << entries;
        EXPECT_STREQ(demoloop[0].secondary_lump, "d_intro") << entries;
    }
    // The first and last documents hold a usable CREDIT row, so only the version or the type can
    // be the ground for refusing them.
    const std::string documents[] = {
        R"({"type": "demoloop", "version": "1.2.0", "data": {"entries": [{"primarylump": "CREDIT"}]}})",
        R"({"type": "demoloop", "version": "1.0.0", "data": null})",
        R"({"type": "demoloop", "version": "1.0.0", "data": {"entries": {}}})",
        R"({"type": "other", "version": "1.0.0", "data": {"entries": [{"primarylump": "CREDIT"}]}})",
    };
    for (const std::string &text : documents)
    {
        D_ResetDemoLoop();
        LoadLumps(dir, Pages({{"DEMOLOOP", Bytes(text)}}));
        D_SetupDemoLoop();
        EXPECT_EQ(demoloop_count, 6) << text;
    }
}

TEST_F(TitleLoop, PageStaysDurationPlusOneTics)
{
    for (int duration : {0, 1, 170})
    {
        pagetic = duration;   // as the advance sets it
        advancedemo = 0;
        int tics = 0;
        // A page of duration 0 lasts one tic and one of 170 lasts 171. The bound allows one call
        // too many, so a late advance fails the count below instead of looping forever.
        while (!advancedemo && tics <= duration + 1)
        {
            D_TickTitlePage();
            ++tics;
        }
        EXPECT_EQ(tics, duration + 1);
    }

    // The open menu freezes the count only with the option on, outside net play.
    const struct
    {
        int pause_option;
        int net;
        bool frozen;
    } cases[] = {{1, 0, true}, {0, 0, false}, {1, 1, false}};
    for (const auto &c : cases)
    {
        menuactive = 1;
        menu_pause_demos = c.pause_option;
        netgame = c.net;
        pagetic = 5;
        D_TickTitlePage();
        EXPECT_EQ(pagetic, c.frozen ? 5 : 4);
    }
    // The menu is closed again before the last check, since a frozen count would also leave
    // advancedemo at 0 and hide what singledemo does.
    menuactive = 0;
    menu_pause_demos = 0;
    netgame = 0;
    singledemo = 1;
    // With pagetic at 0 the next tic would normally ask for the next page, as the duration 0 case
    // above shows; singledemo holds that request back.
    pagetic = 0;
    advancedemo = 0;
    D_TickTitlePage();
    EXPECT_EQ(advancedemo, 0);
    singledemo = 0;
}

} // namespace

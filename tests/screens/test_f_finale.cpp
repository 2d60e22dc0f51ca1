// The finale: its definition lumps (every refusal and the conversions), the
// text stage's timing and key presses, the map information's endings
// (including a refused finale lump), the art stage's picture by episode and
// mode, and the scroller's closing pictures and sounds.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/d_mode.h"
#include "core/w_wad.h"
#include "screens/f_finale.h"
#include "screens/f_wipe.h"
#include "screens/v_colors.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "state/v_screen.h"
#include "support/fake_sound_module.h"
#include "support/finale_builder.h"
#include "support/lump_directory.h"
#include "support/sbardef_builder.h"
#include "support/test_env.h"
#include "support/wad_builder.h"
#include "support/wipe_frame.h"
#include "world/p_setup.h"

namespace
{

using kvtest::Lump;

// The wipe hook below captures nothing, so its counter has to live outside the fixture.
int wipes_forced;

class FinaleTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        saved_hooks_ = frame_hooks;
        frame_hooks.force_wipe = [] { ++wipes_forced; };
        wipes_forced = 0;
        gamemode = GAMEMODE_RETAIL;
        gamemission = MISSION_VARK;
        gameepisode = 1;
        gamemap = 8;
        gamemapinfo = nullptr;
        secretexit = 0;
        // Version 221 selects the newer press handling. The commercial test lowers it to 109 to
        // reach the older rule.
        demo_version = 221;
        critical = 0;
        nomusicparm = 1;
        pwad_help2 = 0;
        gameaction = GAMEACTION_NONE;
        for (int i = 0; i < MAXPLAYERS; i++)
        {
            players[i] = player_t{};
            // Only player 0 takes part, and Press works through that player's buttons.
            playeringame[i] = i == 0;
        }
        mapinfo = mapinfo_t{};
    }
    void TearDown() override
    {
        frame_hooks = saved_hooks_;
        // gamemapinfo may point at this fixture's own mapinfo member, so it must be cleared before
        // the fixture goes away.
        gamemapinfo = nullptr;
        F_FreeEndFinale(endfinale);
        endfinale = nullptr;
        mapinfo_finale = 0;
        finalestage = 0;
        W_ResetDirectory();
    }

    // Takes its list by value, so adding the palette in front leaves the caller's list as it was.
    // Each call writes the same file again and loads it.
    void Load(std::vector<Lump> lumps)
    {
        lumps.insert(lumps.begin(), Lump{"PLAYPAL", kvtest::MakePlaypal(1)});
        kvtest::LoadWad(dir_.File("finale.wad"), lumps);
    }

    // Reads "FIN" holding the text; stderr is kept in err_.
    finale_t *Read(const std::string &text, bool capture = true)
    {
        Load({{"FIN", kvtest::Bytes(text)}});
        if (!capture)
        {
            // A death test: the message goes to the parent.
            return F_ParseEndFinale("FIN");
        }
        // Parsing happens between the two capture calls, so err_ holds the messages of this one
        // read. The record goes to the caller, who must free it: it is not stored in endfinale,
        // and TearDown would not find it.
        testing::internal::CaptureStderr();
        finale_t *finale = F_ParseEndFinale("FIN");
        err_ = testing::internal::GetCapturedStderr();
        return finale;
    }

    // Ticks until the text stage ends; the tic count at which it did.
    int TicsUntilArtStage(int limit = 5000)
    {
        // Counting starts at 1, so the result is the number of F_TickFinale calls, including the
        // one that ended the stage. A game action counts as an end too, because some endings leave
        // for the next level without reaching the art stage. -1 means the limit ran out.
        for (int tic = 1; tic <= limit; tic++)
        {
            F_TickFinale();
            if (finalestage != 0 || gameaction != GAMEACTION_NONE)
            {
                return tic;
            }
        }
        return -1;
    }

    void Press(bool down)
    {
        // Sets whether the button is held, then runs one tic. Each call therefore adds to
        // finalecount, and a fresh press needs a call with false in between.
        players[0].cmd.buttons = down ? BUTTON_ATTACK : 0;
        F_TickFinale();
    }

    kvtest::TempDir dir_;
    std::string err_;
    mapinfo_t mapinfo{};
    frame_hooks_t saved_hooks_{};
};

TEST_F(FinaleTest, LumpReaderConvertsAndRefuses)
{
    struct Case
    {
        const char *name;
        std::string text;
        bool record;
        const char *warning; // part of the message, or null for none
        // A null entry makes an empty function, which tests as false in the loop. Refused lumps
        // use that, as they have no record to look at.
        std::function<void(const finale_t &)> check;
    };
    // Opens the JSON as far as the first member's list of living frames. Each case that uses it
    // has to close the list, the member and the outer objects itself.
    const std::string cast_of = "{\"type\": 2, \"music\": \"D_X\", \"background\": \"BG\", \"castrollcall\": "
                                "{\"castanims\": [{\"name\": \"CC_ZOMBIE\", \"alertsound\": 5, \"aliveframes\": [";
    const Case cases[] = {
        {"durations", kvtest::FinaleLump(cast_of + kvtest::FinaleFrame("A", "0.01") + "," +
                                         kvtest::FinaleFrame("B", "0.5") + "," + kvtest::FinaleFrame("C", "\"2\"") +
                                         "," + kvtest::FinaleFrame("D", "1e300") + "," +
                                         kvtest::FinaleFrame("E", "-2") + "," + kvtest::FinaleFrame("F", "3", 7) +
                                         "], \"deathframes\": [" + kvtest::FinaleFrame("G") + "]}]}}"),
         true, nullptr,
         [](const finale_t &f) {
             ASSERT_EQ(f.castcount, 1);
             const finale_castanim_t &m = f.castanims[0];
             // The name in the lump is a text mnemonic, and the record holds the text it stands
             // for.
             EXPECT_STREQ(m.name, "Zombie Man");
             EXPECT_EQ(m.alertsound, 5);
             ASSERT_EQ(m.alivecount, 6);
             ASSERT_EQ(m.deathcount, 1);
             // Seconds become tics at 35 a second, cut to a whole number and kept within 1 and
             // INT_MAX. So 0.01 gives 0.35 and is raised to 1, 0.5 gives 17.5 and becomes 17, and
             // 3 gives 105. The string "2" is not read as a number and ends up as 1, as does -2,
             // while 1e300 stops at INT_MAX.
             const int want[] = {1, 17, 1, INT_MAX, 1, 105};
             for (int i = 0; i < 6; i++)
             {
                 EXPECT_EQ(m.aliveframes[i].duration, want[i]) << i;
             }
             EXPECT_EQ(m.aliveframes[5].sound, 7);
             EXPECT_STREQ(m.deathframes[0].lump, "G");
         }},
        {"names cut to eight characters",
         kvtest::FinaleLump("{\"music\": \"D_LONGMUSIC\", \"background\": \"BACKGROUND1\", \"musicloops\": 1,"
                            " \"donextmap\": true}"),
         true, nullptr,
         [](const finale_t &f) {
             // The data has no type key, and the record then counts as an art ending.
             EXPECT_EQ(f.type, FINALE_ART);
             EXPECT_STREQ(f.music, "D_LONGMU");
             EXPECT_STREQ(f.background, "BACKGROU");
             EXPECT_EQ(f.musicloops, 0); // only a JSON true counts
             EXPECT_EQ(f.donextmap, 1);
         }},
        {"frame fields",
         kvtest::FinaleLump(cast_of +
                            "{\"lump\": \"FRAMENAME9\", \"tranmap\": \"TRANMAPLUMP\", \"translation\": 5,"
                            " \"flipped\": true}]}]}}"),
         true, nullptr,
         [](const finale_t &f) {
             const finale_castframe_t &fr = f.castanims[0].aliveframes[0];
             EXPECT_STREQ(fr.lump, "FRAMENAM");
             EXPECT_STREQ(fr.tranmap, "TRANMAPL");
             EXPECT_STREQ(fr.translation, "");
             EXPECT_EQ(fr.flipped, 1);
             // A frame without a duration still lasts one tic.
             EXPECT_EQ(fr.duration, 1);
             // A missing list of death frames is accepted and counts as none.
             EXPECT_EQ(f.castanims[0].deathcount, 0);
         }},
        {"cast of no members", kvtest::FinaleLump("{\"type\": 2, \"music\": \"M\", \"background\": \"B\"}"), true,
         nullptr, [](const finale_t &f) { EXPECT_EQ(f.castcount, 0); }},
        {"bunny without its picture",
         kvtest::FinaleLump("{\"type\": 1, \"music\": \"M\", \"background\": \"B\", \"bunny\": {\"stitchimage\": "
                            "\"NOPIC\", \"overlay\": 3, \"overlaycount\": 2.5, \"overlayx\": 40}}"),
         true, "EndFinale: invalid bunny stitchimage field on lump 'FIN'",
         [](const finale_t &f) {
             // The missing picture costs only its own field: a warning is printed, but the record
             // survives with the rest of its values.
             EXPECT_EQ(f.type, FINALE_BUNNY);
             EXPECT_STREQ(f.stitchimage, "");
             EXPECT_EQ(f.overlay, 3);
             // 2.5 is not a whole number, so the field falls back to 0, while the whole numbers
             // around it are kept.
             EXPECT_EQ(f.overlaycount, 0);
             EXPECT_EQ(f.overlayx, 40);
         }},
        {"type 3", kvtest::FinaleLump("{\"type\": 3, \"music\": \"M\", \"background\": \"B\"}"), false,
         "EndFinale: unknown entry of type '3' on lump FIN, skipping", nullptr},
        {"no music", kvtest::FinaleLump("{\"background\": \"B\"}"), false,
         "EndFinale: invalid music or background fields on lump 'FIN'", nullptr},
        {"background not a string", kvtest::FinaleLump("{\"music\": \"M\", \"background\": 4}"), false,
         "EndFinale: invalid music or background fields on lump 'FIN'", nullptr},
        {"no data", kvtest::FinaleLump(""), false, "EndFinale: data object undefined on lump 'FIN'", nullptr},
        {"data not an object", kvtest::FinaleLump("[1]"), false, "EndFinale: data object undefined on lump 'FIN'",
         nullptr},
        {"not JSON", "{\"type\": \"finale\",", false, "EndFinale: invalid lump 'FIN'", nullptr},
        {"other lump type", kvtest::JsonLump("statusbar", "1.0.0", "{}"), false, "EndFinale: invalid lump 'FIN'",
         nullptr},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        finale_t *finale = Read(c.text);
        // A refused lump yields no record at all, so the presence of one is checked before any of
        // its fields.
        EXPECT_EQ(finale != nullptr, c.record);
        if (c.warning)
        {
            EXPECT_NE(err_.find(c.warning), std::string::npos) << err_;
        }
        else
        {
            EXPECT_EQ(err_, "");
        }
        if (finale && c.check)
        {
            c.check(*finale);
        }
        // Runs for refused lumps too, where the pointer is null. The directory is reset as well,
        // so each case starts with only its own FIN.
        F_FreeEndFinale(finale);
        W_ResetDirectory();
    }
}

TEST_F(FinaleTest, FrameWithoutLumpAndUnknownNamesAreFatal)
{
    const std::string head = "{\"type\": 2, \"music\": \"M\", \"background\": \"B\", \"castrollcall\": {\"castanims\": [";
    // EXPECT_EXIT runs the read in a child process, so the exit doesn't end the test program.
    // Capturing is off because the message has to reach the stderr that the pattern is matched
    // against.
    EXPECT_EXIT(Read(kvtest::FinaleLump(head + "{\"name\": \"CC_IMP\", \"aliveframes\": [{\"duration\": 1}]}]}}"), false),
                testing::ExitedWithCode(255), "EndFinale: invalid cast anim lump field on lump 'FIN'");
    EXPECT_EXIT(Read(kvtest::FinaleLump(head + "{\"name\": \"CC_IMP\", \"deathframes\": [{\"lump\": \"\"}]}]}}"), false),
                testing::ExitedWithCode(255), "EndFinale: invalid cast anim lump field on lump 'FIN'");
    // An unknown mnemonic also ends the program with code 255. What it prints is not pinned down
    // here.
    EXPECT_EXIT(Read(kvtest::FinaleLump(head + "{\"name\": \"NO_SUCH_TEXT\"}]}}"), false), testing::ExitedWithCode(255),
                "");
}

TEST_F(FinaleTest, TextStageTimingAndPresses)
{
    Load({});
    const std::string text(100, 'A');
    F_StartFinale();
    EXPECT_EQ(gamestate, GAMESTATE_FINALE);
    EXPECT_EQ(mapinfo_finale, 0);
    // F_StartFinale chooses the text itself, so the test's own text has to be set after it, here
    // and after each later start.
    finaletext = text.c_str();
    EXPECT_EQ(TicsUntilArtStage(), 551); // 100 x 3 + 250, strictly passed
    EXPECT_EQ(finalestage, 1);
    EXPECT_EQ(finalecount, 0);
    EXPECT_EQ(wipes_forced, 1);

    // One press shows the whole text; a second one leaves.
    F_StartFinale();
    finaletext = text.c_str();
    // After 20 tics the text is still far from its end at 551, so the press below falls in the
    // middle of it.
    for (int i = 0; i < 20; i++)
    {
        F_TickFinale();
    }
    Press(true);
    EXPECT_EQ(midstage, 1);
    // The press is used up in showing the whole text. If the flag stayed set, the next tic could
    // take it for a second press.
    EXPECT_EQ(acceleratestage, 0);
    EXPECT_EQ(finalestage, 0);
    Press(true); // held: no new press
    Press(false);
    EXPECT_EQ(finalestage, 0);
    Press(true);
    EXPECT_EQ(finalestage, 1);

    // Hurried once, the text stage ends 1000 tics after it began plus a fraction.
    Press(false);
    // The release just before this start lets the next press count as a new one.
    F_StartFinale();
    finaletext = text.c_str();
    Press(true);
    Press(false);
    // The press and the release used 2 tics. The limit is 1001 and has to be passed, so the stage
    // ends at a count of 1002, which is 1000 calls later.
    EXPECT_EQ(TicsUntilArtStage(), 1000); // finalecount 1002 > 1000 + 100 x 0.01
}

TEST_F(FinaleTest, CommercialTextWaitsForAPressAndMapThirtyStartsTheCast)
{
    Load({});
    gamemode = GAMEMODE_COMMERCIAL;
    gamemap = 6;
    F_StartFinale();
    EXPECT_STREQ(finaleflat, "SLIME16");
    ASSERT_NE(finaletext, nullptr);
    // 3000 tics is far more than the timed ending needs for a text of 100 letters, so staying in
    // the stage shows that no timer applies here.
    for (int i = 0; i < 3000; i++)
    {
        F_TickFinale();
    }
    EXPECT_EQ(finalestage, 0);
    Press(true);
    Press(false);
    Press(true);
    EXPECT_EQ(gameaction, GAMEACTION_WORLD_DONE);

    // Below version 200 any button after tic 50 ends the text at once.
    demo_version = 109;
    gameaction = GAMEACTION_NONE;
    F_StartFinale();
    // 51 tics put the count past 50 before the button goes down, so a single press is enough.
    for (int i = 0; i < 51; i++)
    {
        F_TickFinale();
    }
    Press(true);
    EXPECT_EQ(gameaction, GAMEACTION_WORLD_DONE);
}

TEST_F(FinaleTest, MapInfoTextsBackgroundsAndEndings)
{
    // The two lumps fail in different ways. FIN has an unknown type and gives no record, while
    // CASTFIN gives a valid record with nobody in it.
    Load({{"FIN", kvtest::Bytes(kvtest::FinaleLump("{\"type\": 3, \"music\": \"M\", \"background\": \"B\"}"))},
          {"CASTFIN", kvtest::Bytes(kvtest::FinaleLump("{\"type\": 2, \"music\": \"M\", \"background\": \"B\"}"))}});
    gamemode = GAMEMODE_COMMERCIAL;
    gamemap = 7;
    F_StartFinale();
    // Map 7 has no built-in text or flat in this mode, so whatever appears later comes from the
    // map information.
    EXPECT_EQ(finaletext, nullptr);
    EXPECT_EQ(finaleflat, nullptr);

    char intertext[] = "Onward.";
    char secret[] = "Hidden.";
    mapinfo.intertext = intertext;
    mapinfo.intertextsecret = secret;
    gamemapinfo = &mapinfo;
    F_StartFinale();
    // This compares addresses: the finale points at the map's own string instead of copying it, so
    // the string must stay alive while the text is shown.
    EXPECT_EQ(finaletext, intertext);
    EXPECT_STREQ(finaleflat, "FLOOR4_8");
    EXPECT_EQ(mapinfo_finale, 1);
    secretexit = 1;
    F_StartFinale();
    EXPECT_EQ(finaletext, secret);
    // The clear flag wins over the secret text, which is still set.
    mapinfo.flags = MI_INTERTEXTSECRET_CLEAR;
    F_StartFinale();
    EXPECT_EQ(finaletext, nullptr);
    secretexit = 0;
    // Map 6 has a built-in text, so an empty result here shows that the clear flag suppresses that
    // as well.
    gamemap = 6;
    mapinfo.flags = MI_INTERTEXT_CLEAR;
    std::strcpy(mapinfo.interbackdrop, "BACKDROP");
    F_StartFinale();
    EXPECT_EQ(finaletext, nullptr); // even the built-in text
    EXPECT_STREQ(finaleflat, "BACKDROP");

    // No ending key: the next level.
    mapinfo.flags = 0;
    F_StartFinale();
    finaletext = nullptr;
    // Without a text there is nothing to wait for, and the first tic ends the stage.
    EXPECT_EQ(TicsUntilArtStage(), 1);
    EXPECT_EQ(gameaction, GAMEACTION_WORLD_DONE);

    // An endfinale key whose lump was refused ends as the game does.
    gameaction = GAMEACTION_NONE;
    // Both flags are set, as a map with an endfinale key has them. The end-game flag is what still
    // ends the game once the record is missing.
    mapinfo.flags = MI_END_FINALE | MI_END_GAME;
    std::strcpy(mapinfo.endfinale, "FIN");
    // Capturing only keeps the expected warning out of the test output. Its wording is checked in
    // the lump reader test.
    testing::internal::CaptureStderr();
    F_StartFinale();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(endfinale, nullptr);
    finaletext = intertext;
    EXPECT_GT(TicsUntilArtStage(), 0);
    EXPECT_EQ(finalestage, 1);
    // Dropping this flag sends the art stage to the built-in picture instead of the map's refused
    // ending.
    EXPECT_EQ(mapinfo_finale, 0);
    EXPECT_EQ(gameaction, GAMEACTION_NONE);

    // A cast of no members is not started either.
    std::strcpy(mapinfo.endfinale, "CASTFIN");
    F_StartFinale();
    // Unlike FIN, this lump is accepted, so the fallback has to come from the empty member list
    // and not from a null record.
    ASSERT_NE(endfinale, nullptr);
    finaletext = intertext;
    EXPECT_GT(TicsUntilArtStage(), 0);
    EXPECT_EQ(finalestage, 1);
    EXPECT_EQ(mapinfo_finale, 0);
}

TEST_F(FinaleTest, ArtStageByEpisodeAndMode)
{
    // Each picture has its own colour, so one pixel tells which of them was drawn. VICTORY2 and
    // W_VICTOR are both present, and episode 2 is expected to show the latter.
    Load({{"HELP2", kvtest::SolidPicture(320, 200, 11)},
          {"CREDIT", kvtest::SolidPicture(320, 200, 12)},
          {"VICTORY2", kvtest::SolidPicture(320, 200, 13)},
          {"W_VICTOR", kvtest::SolidPicture(320, 200, 14)},
          {"ENDPIC", kvtest::SolidPicture(320, 200, 15)}});
    struct Case
    {
        gamemode_t mode;
        int episode;
        int help2;
        int colour; // -1: nothing drawn
    };
    // In retail mode the first episode shows CREDIT unless the help2 flag is set. Shareware and
    // registered show HELP2 without it, and commercial shows CREDIT even with it.
    const Case cases[] = {
        {GAMEMODE_SHAREWARE, 1, 0, 11}, {GAMEMODE_REGISTERED, 1, 0, 11}, {GAMEMODE_COMMERCIAL, 1, 1, 12},
        {GAMEMODE_RETAIL, 1, 1, 11},    {GAMEMODE_RETAIL, 1, 0, 12},     {GAMEMODE_REGISTERED, 2, 0, 14},
        {GAMEMODE_RETAIL, 4, 0, 15},    {GAMEMODE_RETAIL, 5, 0, -1},
    };
    kvtest::WipeFrame frame(200, 0, false);
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + " episode " + std::to_string(c.episode));
        gamemode = c.mode;
        gameepisode = c.episode;
        pwad_help2 = c.help2;
        mapinfo_finale = 0;
        // Goes straight to the art stage, so no text has to run out first.
        finalestage = 1;
        // Cleared for each case, or the last row, which draws nothing, would still show colour 15
        // from the row before.
        std::fill(frame.buf8.begin(), frame.buf8.end(), byte(0));
        F_DrawFinale();
        EXPECT_EQ(frame.Index(160, 100), c.colour < 0 ? 0 : c.colour);
    }

    // Map information with an empty endpic draws nothing of its own.
    gamemapinfo = &mapinfo;
    mapinfo_finale = 1;
    mapinfo.flags = MI_END_PIC;
    std::fill(frame.buf8.begin(), frame.buf8.end(), byte(0));
    F_DrawFinale();
    EXPECT_EQ(frame.Index(160, 100), 0);
    std::strcpy(mapinfo.endpic, "ENDPIC");
    F_DrawFinale();
    EXPECT_EQ(frame.Index(160, 100), 15);
}

TEST_F(FinaleTest, ScrollerShowsItsClosingPicturesWithOneShotEach)
{
    std::vector<Lump> lumps = {{"PFUB1", kvtest::SolidPicture(320, 200, 21)},
                               {"PFUB2", kvtest::SolidPicture(320, 200, 22)}};
    for (int i = 0; i <= 6; i++)
    {
        // END0 to END6 get colours 30 to 36, so the expected colour minus 30 is the number of the
        // closing picture.
        lumps.push_back({"END" + std::to_string(i), kvtest::SolidPicture(4, 4, 30 + i)});
    }
    Load(lumps);
    kvtest::WipeFrame frame(200, 0, false);
    kvtest::FakeSoundModule sound(120);
    struct Shown
    {
        int count, overlay; // overlay colour at (108, 68), or the scroller's
    };
    // At 1129 the scroll is complete and the second picture fills the screen; one tic later END0
    // appears. From 1180 the number is (count - 1180) / 5, rounded down and held at 6. So 1184
    // still gives 0, 1185 and 1189 give 1, 1190 gives 2, and 1215 would give 7 but stays at 6.
    const Shown shown[] = {{0, 21},     {230, 21},   {1129, 22},  {1130, 30}, {1184, 30},
                           {1185, 31},  {1189, 31},  {1190, 32},  {1214, 36}, {1215, 36}, {4000, 36}};
    for (const Shown &s : shown)
    {
        finalecount = s.count;
        F_BunnyScroll();
        EXPECT_EQ(frame.Index(108, 68), s.overlay) << s.count;
    }

    std::vector<int> shots;
    // The loop above left the scroller at its last picture. Starting again at 1100 makes it go
    // back to END0, otherwise the six shots would not be heard again.
    for (finalecount = 1100; finalecount < 1300; finalecount++)
    {
        // Emptied before each tic, so a sound is credited to the count that caused it.
        kvtest::fake_calls.clear();
        F_BunnyScroll();
        for (const kvtest::FakeModuleCall &call : kvtest::fake_calls)
        {
            if (call.op == "start")
            {
                EXPECT_EQ(call.sfx, 1);
                shots.push_back(finalecount);
            }
        }
    }
    // One shot for each new picture from END1 to END6, five tics apart. END0 arrives silently, and
    // nothing more sounds once the last picture stays up.
    EXPECT_EQ(shots, (std::vector<int>{1185, 1190, 1195, 1200, 1205, 1210}));
}

// A picture refused by the picture check is not drawn; its place shows the
// darkest colour, not what an earlier frame left there.  So do the holes
// of a picture that is not opaque everywhere.
TEST_F(FinaleTest, ScrollerClearsThePlaceOfARefusedPicture)
{
    // PFUB1 with a transparent top half.
    std::vector<int> holes(320 * 200, 21);
    // -1 marks a transparent pixel, and the first 320 * 100 entries are rows 0 to 99. Row 50 is
    // therefore a hole, while row 150 still has colour 21.
    std::fill(holes.begin(), holes.begin() + 320 * 100, -1);
    struct Row
    {
        const char *broken;
        std::vector<uint8_t> data;
        int count;    // the scroll is (count - 230) / 2
        // At a count of 430 the scroll is 100: columns 0 to 99 belong to PFUB2 and the rest to
        // PFUB1, so x = 150 is column 50 of PFUB1. At 230 the scroll is 0 and PFUB1 covers the
        // whole width. A colour of -1 stands for the darkest colour, which is looked up when the
        // pixel is compared.
        int x, y, color; // a pixel and what it shows
    } rows[] = {
        {"PFUB2", {0x40, 0x01}, 430, 50, 0, -1}, // the second picture's place: 0 .. 99
        {"PFUB2", {0x40, 0x01}, 430, 50, 199, -1},
        {"PFUB2", {0x40, 0x01}, 430, 150, 0, 21}, // the first picture from 100
        {"PFUB1", {0x40, 0x01}, 430, 150, 100, -1},
        {"PFUB1", {0x40, 0x01}, 430, 50, 100, 22},
        {"PFUB1", {0x40, 0x01}, 230, 319, 0, -1}, // not scrolled: the whole screen
        {"PFUB1", kvtest::MakePatch(320, 200, holes), 430, 150, 50, -1},
        {"PFUB1", kvtest::MakePatch(320, 200, holes), 430, 150, 150, 21},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(std::string(r.broken) + " of " + std::to_string(r.data.size()) + " bytes at " +
                     std::to_string(r.count) + ", pixel " + std::to_string(r.x) + "," + std::to_string(r.y));
        std::vector<Lump> lumps = {{"PFUB1", kvtest::SolidPicture(320, 200, 21)},
                                   {"PFUB2", kvtest::SolidPicture(320, 200, 22)}};
        // Both pictures start out whole and only the named one is replaced, so the other shows
        // that its neighbour is still drawn.
        for (Lump &lump : lumps)
        {
            if (lump.name == r.broken)
            {
                lump.data = r.data;
            }
        }
        Load(lumps);
        kvtest::WipeFrame frame(200, 0, false);
        testing::internal::CaptureStderr();
        // 99 plays the part of an earlier frame. It is neither picture's colour, so a place that
        // was left untouched shows up in the comparison.
        std::fill(frame.buf8.begin(), frame.buf8.end(), byte(99));
        finalecount = r.count;
        F_BunnyScroll();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(frame.Index(r.x, r.y), r.color < 0 ? v_darkest_color : r.color);
        W_ResetDirectory();
    }
}

} // namespace

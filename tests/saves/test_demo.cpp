// Demos: every header form read back from bytes built here (and every
// truncation of them), recording with its sizes, names and the data file
// behind the end marker, and playback of title demos from a lump through
// the game-start hook to the end of the demo.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/i_system.h"
#include "core/i_timer.h"
#include "core/m_array.h"
#include "core/m_random.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "core/d_mode.h"
#include "saves/g_demo.h"
#include "saves/g_demoread.h"
#include "screens/st_settings.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_complevel.h"
#include "state/g_optbind.h"
#include "world/p_setup.h"
#include "world/p_spec.h"
#include "actors/p_inter.h"
#include "actors/p_settings.h"
#include "state/g_hooks.h"
#include "support/command_line.h"
#include "support/kept_settings.h"
#include "support/lock_holder.h"
#include "support/lump_directory.h"
#include "support/save_level.h"
#include "support/test_env.h"

namespace
{

using Bytes = std::vector<uint8_t>;

Bytes Cat(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Repeat(size_t n, uint8_t value)
{
    return Bytes(n, value);
}

// The 13-byte header of version 109 (or 111) and its players.
Bytes Vanilla(int version, int skill, int episode, int map, int consoleplayer, Bytes players)
{
    return Cat({static_cast<uint8_t>(version), static_cast<uint8_t>(skill), static_cast<uint8_t>(episode),
                static_cast<uint8_t>(map), 0, 0, 0, 0, static_cast<uint8_t>(consoleplayer)},
               players);
}

// The 109-byte header of versions 203-220 with a zero options block.
Bytes Tvq203(int skill, int episode, int map, int beta = 0)
{
    Bytes h = {203, 0x1d, 'T', 'V', 'Q', 0xe6, 0x00, 0, static_cast<uint8_t>(skill), static_cast<uint8_t>(episode),
               static_cast<uint8_t>(map), 0, 0};
    Bytes options = Repeat(64, 0);
    options[17] = static_cast<uint8_t>(beta);
    return Cat(Cat(Cat(h, options), {1, 0, 0, 0}), Repeat(28, 0));
}

// The 90-byte header of the versions above 220, n switches in the block.
Bytes Tvq221(int skill, int episode, int map, int n = 25)
{
    Bytes h = {221, 0x1d, 'T', 'V', 'Q', 0xe6, 0x00, static_cast<uint8_t>(skill), static_cast<uint8_t>(episode),
               static_cast<uint8_t>(map), 0, 0};
    Bytes options = Repeat(21 + static_cast<size_t>(std::min(n, 25)), 0);
    options[20] = static_cast<uint8_t>(n);
    return Cat(Cat(Cat(h, options), {1, 0, 0, 0}), Repeat(28, 0));
}

// The header with another version in its first byte.
Bytes Version(Bytes header, int version)
{
    header[0] = static_cast<uint8_t>(version);
    return header;
}

// The extended prefix in front of an ordinary header (whose first byte
// moves to offset 27).
Bytes Extended(const Bytes &header, const char *signature = "JQXUM", uint8_t byte8 = 1)
{
    Bytes p = {255};
    p.insert(p.end(), signature, signature + 5);
    p.insert(p.end(), {0, 1, byte8, 0, 8});
    p.insert(p.end(), {'U', 'M', 'A', 'P', 'I', 'N', 'F', 'O'});
    p.insert(p.end(), 8, 'z');
    return Cat(p, header);
}

Bytes Tics(size_t records, size_t size, bool marker = true)
{
    Bytes t(records * size, 1);
    if (marker)
    {
        t.push_back(DEMOMARKER);
    }
    return t;
}

struct Parsed
{
    demo_header_result_t result;
    demo_header_t header;
    std::string text;
};

Parsed Parse(const Bytes &data, int beta = 0)
{
    Parsed p{};
    char text[256];
    p.result = G_ParseDemoHeader(data.data(), data.size(), beta, "x", &p.header, text, sizeof(text));
    p.text = text;
    return p;
}

TEST(DemoHeader, FormsByFirstByte)
{
    struct Case
    {
        const char *what;
        Bytes data;
        demo_header_result_t result;
        int version, skill, episode, map, longtics;
        size_t tics;
        int totaltics;
        const char *text;
    };
    const Bytes two = {1, 1, 0, 0};
    const Case cases[] = {
        {"oldest form: the first byte is the skill", Cat({3, 1, 2, 1, 0, 0, 0}, Tics(2, 4)), DEMO_HEADER_OK, 3, 3, 1,
         2, 0, 7, 2, ""},
        {"two players, 8 bytes a tic", Cat(Vanilla(109, 2, 1, 5, 0, two), Tics(3, 8)), DEMO_HEADER_OK, 109, 2, 1, 5,
         0, 13, 3, ""},
        {"long tics", Cat(Vanilla(111, 2, 1, 5, 0, {1, 0, 0, 0}), Tics(3, 5)), DEMO_HEADER_OK, 111, 2, 1, 5, 1, 13,
         3, ""},
        {"14 bytes: no tic at all", Cat(Vanilla(109, 2, 1, 1, 0, {1, 0, 0, 0}), Tics(0, 4)), DEMO_HEADER_OK, 109, 2,
         1, 1, 0, 13, 0, ""},
        {"tics end without the marker", Cat(Vanilla(109, 2, 1, 1, 0, {1, 0, 0, 0}), Cat(Tics(5, 4, false), {7, 7})),
         DEMO_HEADER_OK, 109, 2, 1, 1, 0, 13, 5, ""},
        {"version 203", Cat(Tvq203(4, 2, 3), Tics(4, 4)), DEMO_HEADER_OK, 203, 4, 2, 3, 0, 109, 4, ""},
        {"version 221", Cat(Tvq221(4, 1, 9), Tics(4, 5)), DEMO_HEADER_OK, 221, 4, 1, 9, 1, 90, 4, ""},
        {"extended prefix", Cat(Extended(Tvq221(1, 1, 2)), Tics(1, 5)), DEMO_HEADER_OK, 221, 1, 1, 2, 1, 28 + 89, 1,
         ""},
        {"version 215", Cat({215}, Repeat(120, 0)), DEMO_HEADER_UNKNOWN, 215, 0, 0, 0, 0, 0, 0,
         "Unknown demo format 215. (x)"},
        {"12 bytes", Repeat(12, 109), DEMO_HEADER_SHORT, 0, 0, 0, 0, 0, 0, 0, "G_DoPlayDemo: Short demo lump x."},
        {"console player 4", Cat(Vanilla(109, 2, 1, 1, 4, {1, 0, 0, 0}), Tics(1, 4)), DEMO_HEADER_INVALID, 109, 2, 1,
         1, 0, 0, 0, "G_DoPlayDemo: Invalid demo x. Its console player slot 4 is above 3."},
        {"skill 6", Cat(Vanilla(109, 6, 1, 1, 0, {1, 0, 0, 0}), Tics(1, 4)), DEMO_HEADER_INVALID, 109, 6, 1, 1, 0, 0,
         0, "G_DoPlayDemo: Invalid demo x. Its skill 6 is above 5."},
        {"extended, other signature", Cat(Extended(Tvq221(1, 1, 2), "JQXUN"), Tics(1, 5)), DEMO_HEADER_SIGNATURE, 0,
         0, 0, 0, 0, 0, 0, "Extended demo format 255 found with unknown signature: JQXUN0 (x)"},
        {"extended, other fields", Cat(Extended(Tvq221(1, 1, 2), "JQXUM", 2), Tics(1, 5)), DEMO_HEADER_EXTENDED, 0, 0,
         0, 0, 0, 0, 0, "Unknown demo format. (x)"},
        {"beta emulation without -beta", Cat(Tvq203(1, 1, 1, 1), Tics(1, 4)), DEMO_HEADER_BETA, 203, 1, 1, 1, 0, 0,
         0, "The -beta option is required to play back beta emulation demos (x)"},
        {"26 switches", Cat(Tvq221(1, 1, 1, 26), Repeat(40, 0)), DEMO_HEADER_OPTIONS, 221, 1, 1, 1, 1, 0, 0,
         "Encountered unknown tvq21 compatibility options! (x)"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        const Parsed p = Parse(c.data);
        EXPECT_EQ(p.result, c.result);
        EXPECT_EQ(p.text, c.text);
        if (c.result != DEMO_HEADER_OK)
        {
            continue;
        }
        EXPECT_EQ(p.header.version, c.version);
        EXPECT_EQ(p.header.skill, c.skill);
        EXPECT_EQ(p.header.episode, c.episode);
        EXPECT_EQ(p.header.map, c.map);
        EXPECT_EQ(p.header.longtics, c.longtics);
        EXPECT_EQ(p.header.tics, c.tics);
        EXPECT_EQ(p.header.totaltics, c.totaltics);
    }
    EXPECT_EQ(Parse(Cat(Tvq203(1, 1, 1, 1), Tics(1, 4)), 1).result, DEMO_HEADER_OK) << "-beta given";
    const Parsed two_players = Parse(Cat(Vanilla(109, 2, 1, 5, 0, two), Tics(3, 8)));
    EXPECT_EQ(two_players.header.playeringame[0] + two_players.header.playeringame[1], 2);
}

TEST(DemoHeader, EveryTruncationIsRefusedInsideTheData)
{
    // The extended prefix in front of the shorter forms: the data may end
    // anywhere inside the form that follows the prefix.
    const Bytes demos[] = {Tvq203(1, 1, 1),
                           Tvq221(1, 1, 1),
                           Extended(Tvq221(1, 1, 1)),
                           Vanilla(109, 1, 1, 1, 0, {1, 0, 0, 0}),
                           Extended(Vanilla(109, 1, 1, 1, 0, {1, 0, 0, 0})),
                           Extended({3, 1, 2, 1, 0, 0, 0})};
    for (const Bytes &full : demos)
    {
        for (size_t n = 0; n < full.size(); ++n)
        {
            // An exact copy on the heap, so that a read past n is caught.
            std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<long>(n));
            const Parsed p = Parse(cut);
            EXPECT_NE(p.result, DEMO_HEADER_OK) << n << " of " << full.size();
        }
        EXPECT_EQ(Parse(full).result, DEMO_HEADER_OK);
        EXPECT_EQ(Parse(full).header.totaltics, 0);
    }
}

// Each refusal names the demo and says what is wrong with it.  The inputs
// are small damaged headers, each an exact heap copy.
TEST(DemoHeader, DamagedHeadersAreRefusedWithTheirReason)
{
    const Bytes one = {1, 0, 0, 0};
    struct Case
    {
        const char *what;
        Bytes data;
        demo_header_result_t result;
        const char *text;
    };
    const Case cases[] = {
        // The extended prefix followed by the shorter forms, cut short.
        {"28 bytes: the prefix and the version 109 alone", Cat(Extended({}), {109}), DEMO_HEADER_INVALID,
         "G_DoPlayDemo: Invalid demo x. It ends inside its header (28 bytes)."},
        {"the prefix and the oldest form's version alone", Cat(Extended({}), {3}), DEMO_HEADER_INVALID,
         "G_DoPlayDemo: Invalid demo x. It ends inside its header (28 bytes)."},
        {"the prefix and version 111 without players", Extended({111, 2, 1, 1, 0, 0, 0, 0, 0}), DEMO_HEADER_INVALID,
         "G_DoPlayDemo: Invalid demo x. It ends inside its header (36 bytes)."},
        // Versions whose game is not defined.
        {"version 100", Cat(Vanilla(100, 2, 1, 1, 0, one), Tics(1, 4)), DEMO_HEADER_UNKNOWN,
         "Unknown demo format 100. (x)"},
        {"version 110", Cat(Vanilla(110, 2, 1, 1, 0, one), Tics(1, 4)), DEMO_HEADER_UNKNOWN,
         "Unknown demo format 110. (x)"},
        {"version 199", Cat(Vanilla(199, 2, 1, 1, 0, one), Tics(1, 4)), DEMO_HEADER_UNKNOWN,
         "Unknown demo format 199. (x)"},
        {"version 204", Cat(Version(Tvq203(1, 1, 1), 204), Tics(1, 4)),
         DEMO_HEADER_UNKNOWN, "Unknown demo format 204. (x)"},
        {"version 222", Cat(Version(Tvq221(1, 1, 1), 222), Tics(1, 5)),
         DEMO_HEADER_UNKNOWN, "Unknown demo format 222. (x)"},
        {"version 254", Cat(Version(Tvq221(1, 1, 1), 254), Tics(1, 5)),
         DEMO_HEADER_UNKNOWN, "Unknown demo format 254. (x)"},
        {"version 255 behind the prefix",
         Cat(Extended(Version(Tvq221(1, 1, 1), 255)), Tics(1, 5)),
         DEMO_HEADER_UNKNOWN, "Unknown demo format 255. (x)"},
        // Fields out of their range.
        {"episode 10", Cat(Vanilla(109, 2, 10, 1, 0, one), Tics(1, 4)), DEMO_HEADER_INVALID,
         "G_DoPlayDemo: Invalid demo x. Its episode 10 is above 9."},
        {"map 100", Cat(Vanilla(109, 2, 1, 100, 0, one), Tics(1, 4)), DEMO_HEADER_INVALID,
         "G_DoPlayDemo: Invalid demo x. Its map 100 is above 99."},
        {"game mode 4", Cat({109, 2, 1, 1, 4, 0, 0, 0, 0}, Cat(one, Tics(1, 4))), DEMO_HEADER_INVALID,
         "G_DoPlayDemo: Invalid demo x. Its game mode 4 is above 3."},
        // The console player out of the game.
        {"no player", Cat(Vanilla(109, 2, 1, 1, 0, {0, 0, 0, 0}), Tics(1, 4)), DEMO_HEADER_INVALID,
         "G_DoPlayDemo: Invalid demo x. No player is in its game."},
        {"oldest form, no player", Cat({3, 1, 2, 0, 0, 0, 0}, Tics(2, 4)), DEMO_HEADER_INVALID,
         "G_DoPlayDemo: Invalid demo x. No player is in its game."},
        {"version 109, console player 1 absent", Cat(Vanilla(109, 2, 1, 1, 1, {1, 0, 1, 0}), Tics(1, 8)),
         DEMO_HEADER_INVALID, "G_DoPlayDemo: Invalid demo x. Its console player (slot 1) is not in its game."},
        {"version 203, console player 3 absent",
         [] {
             Bytes d = Tvq203(1, 1, 1);
             d[12] = 3;
             return Cat(d, Tics(1, 4));
         }(),
         DEMO_HEADER_INVALID, "G_DoPlayDemo: Invalid demo x. Its console player (slot 3) is not in its game."},
        {"version 221, no player",
         [] {
             Bytes d = Tvq221(1, 1, 1);
             d[12 + 46] = 0;
             return Cat(d, Tics(1, 5));
         }(),
         DEMO_HEADER_INVALID, "G_DoPlayDemo: Invalid demo x. No player is in its game."},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        const Parsed p = Parse(c.data);
        EXPECT_EQ(p.result, c.result);
        EXPECT_EQ(p.text, c.text);
    }

    // The versions whose game is defined are played.
    for (int version : {104, 105, 106, 107, 108, 109})
    {
        EXPECT_EQ(Parse(Cat(Vanilla(version, 2, 1, 1, 0, one), Tics(1, 4))).result, DEMO_HEADER_OK) << version;
    }
    for (int version : {200, 201, 202})
    {
        Bytes d = Version(Tvq203(1, 1, 1), version);
        if (version == 200)
        {
            d.insert(d.begin() + 13 + 64, 192, 0);   // its 256-byte options area
        }
        EXPECT_EQ(Parse(Cat(d, Tics(1, 4))).result, DEMO_HEADER_OK) << version;
    }
    EXPECT_EQ(Parse(Cat(Version(Tvq221(1, 1, 1), 224), Tics(1, 5))).result, DEMO_HEADER_OK);
    EXPECT_EQ(Parse(Cat({5, 1, 1, 1, 0, 0, 0}, Tics(2, 4))).result, DEMO_HEADER_OK) << "oldest form, skill 5";
}

// Recording and playback touch the game's globals: each test puts them back,
// the settings a demo plays by (its level, options and switches) too.
class Demo : public testing::Test
{
  protected:
    void SetUp() override
    {
        hooks_ = frame_hooks;
        verbosity_ = verbosity;
        verbosity = PRINT_ERROR;
        old_wadfiles_ = wadfiles;
        wadfiles = nullptr;
        std::free(demoname_orig);
        demoname_orig = nullptr;
        for (int i = 0; i < MAXPLAYERS; ++i)
        {
            playeringame[i] = i == 0;
        }
        consoleplayer = 0;
        gameaction = GAMEACTION_NONE;
        frame_hooks.init_new = [](int skill, int episode, int map) { started.push_back({skill, episode, map}); };
        frame_hooks.set_tic_base = [](int) {};
        frame_hooks.update_casual_play = []() {};
        frame_hooks.reload_defaults = [](int) {
            demoplayback = 0;
            netdemo = 0;
            playeringame[1] = playeringame[2] = playeringame[3] = 0;
        };
        started.clear();
    }
    void TearDown() override
    {
        if (demobuffer)
        {
            Z_Free(demobuffer);
        }
        demobuffer = nullptr;
        demo_p = nullptr;
        demorecording = demoplayback = singledemo = netdemo = netgame = 0;
        advancedemo = 0;
        array_free(wadfiles);
        wadfiles = old_wadfiles_;
        frame_hooks = hooks_;
        verbosity = verbosity_;
        gameaction = GAMEACTION_NONE;
    }

    // Records tics one-player tics into the file the name gives and
    // returns the file's bytes.
    Bytes Record(const std::string &name, int version, int tics)
    {
        demo_version = version;
        longtics = version > 220;
        G_RecordDemo(name.c_str());
        G_BeginRecording();
        for (int t = 0; t < tics; ++t)
        {
            ticcmd_t cmd{};
            cmd.forwardmove = 25;
            cmd.angleturn = 300;
            RecordTiccmd(&cmd);
            EXPECT_EQ(cmd.angleturn, longtics ? 300 : 256) << "the game plays what the demo holds";
        }
        gameaction = GAMEACTION_NEW_GAME;   // a new recording follows: no exit
        G_CheckDemoStatus();
        gameaction = GAMEACTION_NONE;
        EXPECT_FALSE(demorecording);
        return kvtest::ReadFile(demoname);
    }

    struct Start
    {
        int skill, episode, map;
    };
    static inline std::vector<Start> started;

    kvtest::KeptSettings settings_;
    kvtest::TempDir dir_;
    frame_hooks_t hooks_{};
    print_level_t verbosity_ = PRINT_ERROR;
    char **old_wadfiles_ = nullptr;
};

uint32_t LE32(const Bytes &b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST_F(Demo, RecordingSizesNamesAndFooter)
{
    kvtest::CommandLine args{"-deh", "/patches/p.deh"};
    for (const char *file : {"/data/x.wad", "/data/a.wad", "/data/brghtmps.lmp"})
    {
        array_push(wadfiles, const_cast<char *>(file));
    }
    kvtest::WriteFile(dir_.File("mydemo.lmp"), {1});

    const Bytes a = Record(dir_.File("mydemo.lmp"), 203, 200);
    // The file is there: the recording is numbered, from where the run's
    // numbering stands (0 in a fresh run, further after earlier tests).
    const std::string base = dir_.File("mydemo-");
    ASSERT_EQ(std::string(demoname).rfind(base, 0), 0u) << demoname;
    const int number = std::atoi(demoname + base.size());
    const auto numbered = [&base](int n) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%05d.lmp", n);
        return base + digits;
    };
    EXPECT_EQ(demoname, numbered(number));
    const size_t body = 109 + 800 + 1;
    ASSERT_GT(a.size(), body + 12);
    EXPECT_EQ(a[0], 203);
    EXPECT_EQ(a[109], 25) << "forwardmove of the first tic";
    EXPECT_EQ(a[111], 1) << "turn 300 stored as its rounded high byte";
    EXPECT_EQ(a[body - 1], DEMOMARKER);

    const Bytes footer(a.begin() + static_cast<long>(body), a.end());
    const std::string cmdline = "-iwad \"x.wad\" -file \"a.wad\" -deh \"p.deh\"";
    const uint32_t l = static_cast<uint32_t>(cmdline.size());
    ASSERT_EQ(footer.size(), 31 + l + 64);
    EXPECT_EQ(std::string(footer.begin(), footer.begin() + 4), "PWAD");
    EXPECT_EQ(LE32(footer, 4), 4u);
    EXPECT_EQ(LE32(footer, 8), 31 + l);
    EXPECT_EQ(std::string(footer.begin() + 12, footer.begin() + 29), "Kestro Vark 6.1.0");
    EXPECT_EQ(std::string(footer.begin() + 30, footer.begin() + 30 + l), cmdline);
    const size_t dir = 31 + l;
    const struct
    {
        uint32_t pos, size;
        const char *name;
    } lumps[] = {{12, 17, "PORTNAME"}, {29, 1, ""}, {30, l, "CMDLINE"}, {30 + l, 1, ""}};
    for (int i = 0; i < 4; ++i)
    {
        const size_t at = dir + 16 * static_cast<size_t>(i);
        EXPECT_EQ(LE32(footer, at), lumps[i].pos) << i;
        EXPECT_EQ(LE32(footer, at + 4), lumps[i].size) << i;
        char name[9] = {};
        std::memcpy(name, &footer[at + 8], 8);
        EXPECT_STREQ(name, lumps[i].name) << i;
    }

    // The base name of the first recording serves the whole run.
    const Bytes b = Record("ignored", 221, 200);
    EXPECT_EQ(demoname, numbered(number + 1)) << "the counter goes on";
    ASSERT_GT(b.size(), 90u + 1000u + 1u);
    EXPECT_EQ(b[90 + 1000], DEMOMARKER);
    EXPECT_EQ(b[92] | b[93] << 8, 300) << "long tics keep the whole turn";
    EXPECT_EQ(std::string(b.begin() + 1091, b.begin() + 1095), "PWAD");
}

// Installs the demo as lump DEMO1, beside the markers of maps 1 to 9 that a
// demo may start on, and starts it as the title loop does.
void PlayLump(const std::string &path, const Bytes &demo)
{
    std::vector<kvtest::Lump> lumps = {{"DEMO1", demo}};
    for (int map = 1; map <= 9; ++map)
    {
        lumps.push_back({"MAP0" + std::to_string(map), {}});
        lumps.push_back({"E1M" + std::to_string(map), {}});
    }
    kvtest::LoadWad(path, lumps);
    static char name[] = "demo1";
    defdemoname = name;
    singledemo = 0;
    G_DoPlayDemo();
}

TEST_F(Demo, TitleDemosPlayToTheirEndOrAreSkipped)
{
    // Two players: each tic takes a record for each, player 0 first.
    Bytes tics;
    for (int t = 0; t < 3; ++t)
    {
        tics.insert(tics.end(), {static_cast<uint8_t>(10 + t), 0, 0, 0, static_cast<uint8_t>(20 + t), 0, 0, 0});
    }
    tics.push_back(DEMOMARKER);
    PlayLump(dir_.File("d.wad"), Cat(Vanilla(109, 3, 1, 7, 1, {1, 1, 0, 0}), tics));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].skill, 3);
    EXPECT_EQ(started[0].map, 7);
    EXPECT_EQ(demoplayback, 1);
    EXPECT_EQ(netdemo, 1);
    EXPECT_EQ(netgame, 1);
    EXPECT_EQ(consoleplayer, 1);
    EXPECT_EQ(playback_totaltics, 3);
    EXPECT_EQ(comp[0], -1) << "the vanilla generation plays with every switch on";
    for (int t = 0; t < 3; ++t)
    {
        ticcmd_t one{}, two{};
        G_ReadDemoTiccmd(&one);
        G_ReadDemoTiccmd(&two);
        EXPECT_EQ(one.forwardmove, 10 + t);
        EXPECT_EQ(two.forwardmove, 20 + t);
    }
    EXPECT_FALSE(advancedemo);
    ticcmd_t last{};
    last.forwardmove = 99;
    G_ReadDemoTiccmd(&last);
    EXPECT_EQ(last.forwardmove, 99) << "the end marker changes nothing";
    EXPECT_TRUE(advancedemo);
    EXPECT_FALSE(demoplayback);

    // An unknown version starts no game; the title loop moves on.
    started.clear();
    advancedemo = 0;
    PlayLump(dir_.File("e.wad"), Cat({215}, Repeat(120, 0)));
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(advancedemo);
    EXPECT_FALSE(demoplayback);

    // A demo of a map the data lacks starts no game either: MAP33 of a
    // commercial game, which no episode or map range brings back.
    const gamemode_t mode = gamemode;
    gamemode = GAMEMODE_COMMERCIAL;
    started.clear();
    advancedemo = 0;
    PlayLump(dir_.File("m.wad"), Cat(Vanilla(109, 1, 1, 33, 0, {1, 0, 0, 0}), Tics(2, 4)));
    gamemode = mode;
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(advancedemo);
    EXPECT_FALSE(demoplayback);

    // The 14-byte demo starts its game and ends on the first tic.
    advancedemo = 0;
    PlayLump(dir_.File("f.wad"), Cat(Vanilla(109, 1, 1, 2, 0, {1, 0, 0, 0}), {DEMOMARKER}));
    EXPECT_EQ(started.size(), 1u);
    EXPECT_EQ(playback_totaltics, 0);
    ticcmd_t cmd{};
    G_ReadDemoTiccmd(&cmd);
    EXPECT_TRUE(advancedemo);

    // Tic data that stops inside a record ends like the marker.
    advancedemo = 0;
    PlayLump(dir_.File("g.wad"), Cat(Vanilla(109, 1, 1, 2, 0, {1, 0, 0, 0}), {5, 5, 5, 5, 6, 6}));
    G_ReadDemoTiccmd(&cmd);
    EXPECT_EQ(cmd.forwardmove, 5);
    EXPECT_FALSE(advancedemo);
    G_ReadDemoTiccmd(&cmd);
    EXPECT_TRUE(advancedemo);
}

TEST_F(Demo, DemoWithoutItsConsolePlayerStartsNoGame)
{
    verbosity = PRINT_WARNING;
    testing::internal::CaptureStderr();
    PlayLump(dir_.File("d.wad"), Cat(Vanilla(109, 2, 1, 1, 1, {1, 0, 0, 0}), Tics(2, 4)));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(started.empty());
    EXPECT_FALSE(demoplayback);
    EXPECT_TRUE(advancedemo) << "the title loop moves on";
    EXPECT_NE(err.find("G_DoPlayDemo: Invalid demo demo1. Its console player (slot 1) is not in its game."),
              std::string::npos)
        << err;
}

TEST_F(Demo, RecordedSavesAreSuppressedOnPlayback)
{
    show_save_messages = 1;
    const uint8_t save = BUTTON_SPECIAL | SPECIAL_SAVE | (3 << BUTTON_SAVE_SHIFT);
    PlayLump(dir_.File("d.wad"),
             Cat(Tvq221(2, 1, 1), {1, 2, 0x34, 0x12, save, 0, 0, 0, 0, BUTTON_ATTACK, DEMOMARKER}));
    EXPECT_EQ(demo_version, 221);
    EXPECT_EQ(longtics, 1);
    ticcmd_t cmd{};
    G_ReadDemoTiccmd(&cmd);
    EXPECT_EQ(cmd.angleturn, 0x1234);
    EXPECT_EQ(cmd.buttons, BUTTON_SPECIAL | (3 << BUTTON_SAVE_SHIFT)) << "kind 0: nothing is saved";
    G_ReadDemoTiccmd(&cmd);
    EXPECT_EQ(cmd.buttons, BUTTON_ATTACK);
}

// A recorded friends' distance plays as recorded, at the full width of its
// field, past the greatest distance a user may set.
TEST_F(Demo, RecordedFriendDistancePlaysAsRecorded)
{
    const struct
    {
        Bytes header;
        size_t at; // of the distance's high byte
        Bytes tic;
    } demos[] = {
        {Tvq203(2, 1, 1), 13 + 18, {0, 0, 0, 0}},
        {Tvq221(2, 1, 1), 12 + 12, {0, 0, 0, 0, 0}},
    };
    for (const auto &d : demos)
    {
        for (int distance : {1000, 65535})
        {
            SCOPED_TRACE(std::to_string(d.header[0]) + ": " + std::to_string(distance));
            Bytes demo = Cat(Cat(d.header, d.tic), {DEMOMARKER});
            demo[d.at] = static_cast<uint8_t>(distance >> 8);
            demo[d.at + 1] = static_cast<uint8_t>(distance);
            PlayLump(dir_.File("d.wad"), demo);
            EXPECT_EQ(distfriend, distance);
            ticcmd_t cmd{};
            G_ReadDemoTiccmd(&cmd);
            EXPECT_EQ(distfriend, distance);
        }
    }
}

std::unique_ptr<kvtest::TicHarness> *scripted_level;

// The player's input of tic t of the scripted game.
ticcmd_t Script(int t)
{
    ticcmd_t cmd{};
    cmd.forwardmove = static_cast<int8_t>(t < 40 ? 50 : -25);
    cmd.sidemove = static_cast<int8_t>((t / 7) % 2 ? 24 : -24);
    cmd.angleturn = static_cast<int16_t>(t % 11 == 0 ? 1024 : 0);
    cmd.buttons = t == 30 ? BUTTON_USE : 0;
    return cmd;
}

TEST_F(Demo, ScriptedGamePlaysBackToTheSameState)
{
    // The level the demo's header asks for: the newer layout's version and
    // the options it does not carry, as it reads them.
    demo_version = 221;
    longtics = 1;
    variable_friction = 1;
    allow_pushers = 1;
    demo_insurance = 0;
    classic_bfg = 0;
    beta_emulation = 0;
    std::unique_ptr<kvtest::TicHarness> level = kvtest::LoadSaveLevel();
    scripted_level = &level;
    const uint64_t start = kvtest::PlayDigest();
    G_RecordDemo(dir_.File("scripted").c_str());
    G_BeginRecording();
    for (int t = 0; t < 70; ++t)
    {
        ticcmd_t cmd = Script(t);
        RecordTiccmd(&cmd);
        players[0].cmd = cmd;
        level->RunTics(1);
    }
    const uint64_t recorded = kvtest::PlayDigest();
    ASSERT_NE(recorded, start);
    const fixed_t recorded_x = players[0].mo->x;
    // A recording of this file killed while it was written left its
    // temporary file there: this one's write sweeps it, and keeps the
    // user's files named like the leftovers of other recordings.
    const std::string dead = std::to_string(kvtest::DeadPid());
    const std::string left = dir_.File("scripted.lmp.tmp" + dead + "-1");
    kvtest::WriteFile(left, Bytes(64, 1));
    const std::string users[] = {dir_.File("speedrun.lmp.tmp2024-12"), dir_.File("notes.lmp.tmp12345-2"),
                                 dir_.File("other.lmp.tmp" + dead + "-1")};
    for (const std::string &user : users)
    {
        kvtest::WriteFile(user, Bytes(16, 2));
    }
    gameaction = GAMEACTION_NEW_GAME;
    G_CheckDemoStatus();
    gameaction = GAMEACTION_NONE;
    EXPECT_NE(access(left.c_str(), F_OK), 0);
    for (const std::string &user : users)
    {
        EXPECT_EQ(kvtest::ReadFile(user), Bytes(16, 2)) << user;
    }
    const Bytes demo = kvtest::ReadFile(dir_.File("scripted.lmp"));
    ASSERT_EQ(demo.size() > 90 + 70 * 5 ? demo[90 + 70 * 5] : 0, DEMOMARKER);

    // Playing it back starts the level afresh and feeds the same input.
    frame_hooks.init_new = [](int, int, int) {
        scripted_level->reset();
        *scripted_level = kvtest::LoadSaveLevel();
    };
    PlayLump(dir_.File("s.wad"), demo);
    ASSERT_TRUE(demoplayback);
    EXPECT_EQ(playback_totaltics, 70);
    EXPECT_EQ(kvtest::PlayDigest(), start) << "the game starts afresh";
    int tics = 0;
    while (!advancedemo && tics < 100)
    {
        G_ReadDemoTiccmd(&players[0].cmd);
        if (advancedemo)
        {
            break;
        }
        level->RunTics(1);
        ++tics;
    }
    EXPECT_EQ(tics, 70);
    EXPECT_EQ(kvtest::PlayDigest(), recorded);
    EXPECT_EQ(players[0].mo->x, recorded_x);
    level.reset();
    P_ClearActiveCeilings();
    P_ClearActivePlats();
}

// A program that dies of a fatal signal while it records writes what it
// recorded from the signal's handler: through a temporary file named as
// whole-file writes name theirs, made new, so that a user's file that
// happens to bear a name beside the demo's is never written over.
TEST_F(Demo, ARecordingWrittenAtAFatalSignalLeavesTheUsersFilesAlone)
{
    demo_version = 221;
    longtics = 1;
    std::unique_ptr<kvtest::TicHarness> level = kvtest::LoadSaveLevel();
    const std::string users[] = {dir_.File("crashed.lmp.part"), dir_.File("crashed.lmp.tmp")};
    for (const std::string &user : users)
    {
        kvtest::WriteFile(user, Bytes(16, 2));
    }
    G_RecordDemo(dir_.File("crashed").c_str());
    G_BeginRecording();
    for (int t = 0; t < 5; ++t)
    {
        ticcmd_t cmd = Script(t);
        RecordTiccmd(&cmd);
        players[0].cmd = cmd;
        level->RunTics(1);
    }
    G_WriteDemoOnSignal();
    EXPECT_EQ(demorecording, 0);
    const Bytes demo = kvtest::ReadFile(dir_.File("crashed.lmp"));
    ASSERT_GT(demo.size(), 90u + 5 * 5);
    EXPECT_EQ(demo[90 + 5 * 5], DEMOMARKER);
    for (const std::string &user : users)
    {
        EXPECT_EQ(kvtest::ReadFile(user), Bytes(16, 2)) << user;
    }
    size_t files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir_.path))
    {
        files += entry.path().filename().string().rfind("crashed", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(files, 3u) << "the demo and the user's two files, no temporary file";
    level.reset();
    P_ClearActiveCeilings();
    P_ClearActivePlats();
}

TEST_F(Demo, FastForwardSwitchesOutputAndClockAndBack)
{
    nodrawers = 0;
    nomusicparm = 0;
    nosfxparm = 1;
    G_EnableWarp(1);
    EXPECT_EQ(I_GetTime, I_GetTime_FastDemo);
    EXPECT_EQ(nodrawers + nomusicparm + nosfxparm, 3);
    const int first = I_GetTime();
    EXPECT_EQ(I_GetTime(), first + 1) << "every query is the next tic";
    G_EnableWarp(1);   // the next-level input while already skipping
    G_EnableWarp(0);
    EXPECT_NE(I_GetTime, I_GetTime_FastDemo);
    EXPECT_EQ(nodrawers, 0);
    EXPECT_EQ(nomusicparm, 0);
    EXPECT_EQ(nosfxparm, 1);
}

}  // namespace

// The whole game program with music from damaged data: a damaged, empty or
// overfull song as the looping music of a level never keeps the program
// from ending when the window system asks it to quit (SIGTERM), and an
// add-on whose instrument bank cannot be used or whose own sound font
// replaces the configured one, or a configured MIDI port that is absent,
// changes no byte of the configuration the program writes at exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/exit_level.h"
#include "support/game_home.h"
#include "support/music_builder.h"
#include "support/sound_builder.h"
#include "support/test_env.h"
#include "support/wad_builder.h"

namespace
{

// Runs the game program with args in home until `marker` appears in its
// output (at most start_limit seconds), then sends SIGTERM and waits at most
// stop_limit seconds for it to end; SIGKILL (a failure) after that.
kvtest::ProcessResult RunAndStop(const kvtest::GameHome &home, const std::vector<std::string> &args,
                                 const std::string &marker, int start_limit, int stop_limit)
{
    std::vector<std::string> argv = {kvtest::BuildDir() + "/kestro-vark"};
    argv.insert(argv.end(), args.begin(), args.end());
    return kvtest::RunProcessUntil(argv, home.env, home.dir.path, marker, start_limit, stop_limit);
}

// The options of a run that plays the level's music at once (the level
// ends by itself some seconds later).
std::vector<std::string> LevelArgs(const std::string &iwad, const std::vector<std::string> &more = {})
{
    std::vector<std::string> args = {"-nogui", "-verbose", "-iwad", iwad, "-warp", "1", "8", "-skill", "3"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

const char *const kLevelMusic = "S_ChangeMusic: D_E1M8";

// The lines of one text that the other lacks, each way.
std::string ChangedLines(const std::vector<uint8_t> &before, const std::vector<uint8_t> &after)
{
    auto lines = [](const std::vector<uint8_t> &bytes) {
        std::vector<std::string> out;
        std::string line;
        for (uint8_t b : bytes)
        {
            if (b == '\n')
            {
                out.push_back(line);
                line.clear();
            }
            else
            {
                line += static_cast<char>(b);
            }
        }
        out.push_back(line);
        return out;
    };
    const std::vector<std::string> a = lines(before), b = lines(after);
    std::string report;
    for (const std::string &line : a)
    {
        if (std::find(b.begin(), b.end(), line) == b.end())
        {
            report += "- " + line + "\n";
        }
    }
    for (const std::string &line : b)
    {
        if (std::find(a.begin(), a.end(), line) == a.end())
        {
            report += "+ " + line + "\n";
        }
    }
    return report;
}

// Puts `player` between the quotes of the configuration's
// midi_player_string line, as the user's choice.
void ChoosePlayer(const std::string &config, const std::string &player)
{
    std::vector<uint8_t> bytes = kvtest::ReadFile(config);
    std::string text(bytes.begin(), bytes.end());
    const size_t key = text.find("\nmidi_player_string ");
    ASSERT_NE(key, std::string::npos) << text;
    const size_t open = text.find('"', key);
    const size_t close = text.find('"', open + 1);
    ASSERT_LT(close, text.find('\n', key + 1)) << text;
    text.replace(open + 1, close - open - 1, player);
    kvtest::WriteFile(config, std::vector<uint8_t>(text.begin(), text.end()));
}

const char *const kConfigFile = "data/kestro-vark/kestro-vark.cfg";

} // namespace

TEST(MusicProgram, EndsOnSigtermWhateverSongPlays)
{
    struct Case
    {
        const char *what;
        std::vector<uint8_t> song;
        const char *why; // the refusal, or null for a song that is taken
    };
    std::vector<Case> cases;
    for (const kvtest::DamagedSong &song : kvtest::DamagedSongs())
    {
        const std::string what = song.what;
        if (what == "MIDI header chunk alone" || what == "track length beyond the data" || what == "65535 tracks")
        {
            cases.push_back({song.what, song.data, song.why});
        }
    }
    cases.push_back({"song of no length", kvtest::MakeEmptyMidiSong(), nullptr});
    // Every pass starts thousands of notes; FluidSynth plays it.
    cases.push_back({"note burst", kvtest::MakeNoteBurstSong(3000), nullptr});
    cases.push_back({"Ogg Vorbis cut after its first page", kvtest::MakeCutOggVorbis(),
                     "damaged sound data (Supported file format but file is malformed.)"});
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        kvtest::GameHome home;
        const std::string iwad = kvtest::WriteFile(home.dir.File("vark1.wad"),
                                                   kvtest::BuildExitLevelWad("E1M8", 1, {{"D_E1M8", c.song}}));
        // A few seconds, with room for a loaded sanitizer build; a player
        // thread that does not end keeps the program from ending at all.
        const kvtest::ProcessResult run = RunAndStop(home, LevelArgs(iwad), kLevelMusic, 60, 10);
        ASSERT_GE(run.stop_seconds, 0.0) << "the music never started\n" << run.err;
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_LT(run.stop_seconds, 10.0);
        EXPECT_NE(run.err.find("Exit Sequence"), std::string::npos) << run.err;
        // No flood of repeated lines.
        EXPECT_LT(run.err.size(), size_t{200000}) << run.err.substr(run.err.size() - 2000);
        if (c.why)
        {
            EXPECT_NE(run.err.find(std::string("S_ChangeMusic: music lump D_E1M8 (vark1.wad) plays nothing: ") + c.why),
                      std::string::npos)
                << run.err;
        }
        for (const char *report : {"AddressSanitizer", "LeakSanitizer", "runtime error"})
        {
            EXPECT_EQ(run.err.find(report), std::string::npos) << report << "\n" << run.err;
        }
    }
}

// The user chose the OPL player with the base data's instrument bank; an
// add-on with a bank too short to use makes this run fall back to another
// player, but the configuration written at exit is the one a run without
// the add-on writes.
TEST(MusicProgram, DamagedInstrumentBankLeavesTheConfigurationAlone)
{
    kvtest::GameHome home;
    const std::string iwad = kvtest::WriteFile(
        home.dir.File("vark1.wad"),
        kvtest::BuildExitLevelWad("E1M8", 1, {{"D_E1M8", kvtest::MakeMusScore(2)}, {"GENMIDI", kvtest::MakeOplBank()}}));
    const std::string addon =
        kvtest::WriteFile(home.dir.File("addon.wad"), kvtest::BuildWad({{"GENMIDI", kvtest::MakeOplBank(200)}}, false));
    const std::string config = home.dir.File(kConfigFile);

    // A first run writes the configuration; the user then picks the OPL
    // player with the base data's bank.
    kvtest::ProcessResult run = RunAndStop(home, LevelArgs(iwad), kLevelMusic, 60, 10);
    ASSERT_EQ(run.status, 0) << run.err;
    ChoosePlayer(config, "OPL3 Emulation: GENMIDI");

    run = RunAndStop(home, LevelArgs(iwad), kLevelMusic, 60, 10);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_NE(run.err.find("MUS (OPL)"), std::string::npos) << run.err;
    const std::vector<uint8_t> chosen = kvtest::ReadFile(config);

    run = RunAndStop(home, LevelArgs(iwad, {"-file", addon}), kLevelMusic, 60, 10);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("The GENMIDI instrument bank is too short"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("MUS (FluidSynth)"), std::string::npos) << run.err;
    const std::vector<uint8_t> after = kvtest::ReadFile(config);
    EXPECT_TRUE(after == chosen) << ChangedLines(chosen, after);
}

// The user chose a player this run does not offer: an add-on brings its own
// sound font (then the only FluidSynth player), or the chosen MIDI port is
// unplugged.  Another player plays, and the configuration written at exit
// is byte for byte the one read at start.
TEST(MusicProgram, AbsentConfiguredPlayerLeavesTheConfigurationAlone)
{
    const std::vector<uint8_t> font = kvtest::ReadFile("/usr/share/sounds/sf2/TimGM6mb.sf2");
    ASSERT_FALSE(font.empty());
    struct Case
    {
        const char *what;
        const char *player;
        bool addon;
    };
    for (const Case &c : {Case{"an add-on's sound font", "FluidSynth: TimGM6mb.sf2", true},
                          Case{"an unplugged MIDI port", "Studio Synth Port 1", false}})
    {
        SCOPED_TRACE(c.what);
        kvtest::GameHome home;
        const std::string iwad = kvtest::WriteFile(
            home.dir.File("vark1.wad"), kvtest::BuildExitLevelWad("E1M8", 1, {{"D_E1M8", kvtest::MakeMusScore(2)}}));
        const std::string config = home.dir.File(kConfigFile);
        std::vector<std::string> more;
        if (c.addon)
        {
            more = {"-file", kvtest::WriteFile(home.dir.File("addon.wad"), kvtest::BuildWad({{"SNDFONT", font}}, false))};
        }

        kvtest::ProcessResult run = RunAndStop(home, LevelArgs(iwad), kLevelMusic, 60, 10);
        ASSERT_EQ(run.status, 0) << run.err;
        ChoosePlayer(config, c.player);
        const std::vector<uint8_t> before = kvtest::ReadFile(config);

        run = RunAndStop(home, LevelArgs(iwad, more), kLevelMusic, 60, 10);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("MUS (FluidSynth)"), std::string::npos) << run.err;
        const std::vector<uint8_t> after = kvtest::ReadFile(config);
        EXPECT_TRUE(after == before) << ChangedLines(before, after);
    }
}

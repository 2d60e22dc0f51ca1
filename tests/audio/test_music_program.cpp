// The whole game program with music from damaged or heavy data: a damaged,
// empty or overfull song as the looping music of a level never keeps the
// program from ending when the window system asks it to quit (SIGTERM); a
// streamed song that fails in its middle, or is cut, is named in one line
// with the reason while the level goes on; and an add-on whose instrument
// bank cannot be used or whose own sound font replaces the configured one,
// a configured instrument bank that is missing, or a configured MIDI port
// that is absent, makes another player play, named in one line, and
// changes no byte of the configuration the program writes at exit.  Sound
// effects that are damaged MP3s are named in one line each.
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
// output, then sends SIGTERM and waits for it to end; SIGKILL (a failure)
// when either takes longer than a loaded machine explains.
kvtest::ProcessResult RunAndStop(const kvtest::GameHome &home, const std::vector<std::string> &args,
                                 const std::string &marker)
{
    std::vector<std::string> argv = {kvtest::BuildDir() + "/kestro-vark"};
    argv.insert(argv.end(), args.begin(), args.end());
    return kvtest::RunProcessUntil(argv, home.env, home.dir.path, marker);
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

// Runs compare their lines: the home folder, the run's own, becomes HOME.
void HomeAsHOME(const kvtest::GameHome &home, std::string &err)
{
    for (size_t at = err.find(home.dir.path); at != std::string::npos; at = err.find(home.dir.path, at))
    {
        err.replace(at, home.dir.path.size(), "HOME");
    }
}

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start))
    {
        out.push_back(text.substr(start, end - start));
    }
    if (start < text.size())
    {
        out.push_back(text.substr(start));
    }
    return out;
}

// The lines of a run up to the first one holding `marker`, the one at
// which the test sent SIGTERM: what the run prints after it depends on
// where the signal found it (a screen wipe begun or not), so runs are
// compared up to there.
std::vector<std::string> LinesUntil(const std::string &text, const std::string &marker)
{
    std::vector<std::string> lines = Lines(text);
    const auto at = std::find_if(lines.begin(), lines.end(),
                                 [&marker](const std::string &line) { return line.find(marker) != std::string::npos; });
    lines.erase(at == lines.end() ? at : at + 1, lines.end());
    return lines;
}

// The lines of `lines` beyond those of `reference`, each line of the
// reference matching one of them.
std::vector<std::string> LinesBeyond(std::vector<std::string> lines, const std::vector<std::string> &reference)
{
    for (const std::string &line : reference)
    {
        const auto same = std::find(lines.begin(), lines.end(), line);
        if (same != lines.end())
        {
            lines.erase(same);
        }
    }
    return lines;
}

// The lines of one text that the other lacks, each way.
std::string ChangedLines(const std::vector<uint8_t> &before, const std::vector<uint8_t> &after)
{
    const std::vector<std::string> a = Lines(std::string(before.begin(), before.end()));
    const std::vector<std::string> b = Lines(std::string(after.begin(), after.end()));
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

// Puts value between the quotes of the configuration's line of key, as the
// user would.
void SetConfig(const std::string &config, const std::string &key, const std::string &value)
{
    std::vector<uint8_t> bytes = kvtest::ReadFile(config);
    std::string text(bytes.begin(), bytes.end());
    const size_t at = text.find("\n" + key + " ");
    ASSERT_NE(at, std::string::npos) << text;
    const size_t open = text.find('"', at);
    const size_t close = text.find('"', open + 1);
    ASSERT_LT(close, text.find('\n', at + 1)) << text;
    text.replace(open + 1, close - open - 1, value);
    kvtest::WriteFile(config, std::vector<uint8_t>(text.begin(), text.end()));
}

const char *const kConfigFile = "data/kestro-vark/kestro-vark.cfg";

void ExpectNoSanitizerReport(const std::string &err)
{
    for (const char *report : {"AddressSanitizer", "LeakSanitizer", "runtime error"})
    {
        EXPECT_EQ(err.find(report), std::string::npos) << report << "\n" << err;
    }
}

} // namespace

TEST(MusicProgram, EndsOnSigtermWhateverSongPlays)
{
    struct Case
    {
        std::string what;
        std::vector<uint8_t> song;
        // What the line naming the lump says after its name: how it starts
        // (our words), or all of it when a pattern (see DamagedStream);
        // empty for a song that plays.
        std::string why;
        bool to_exit = false; // played until the level's exit, at the default output level
        bool pattern = false;
    };
    std::vector<Case> cases;
    for (const kvtest::DamagedSong &song : kvtest::DamagedSongs())
    {
        const std::string what = song.what;
        if (what == "MIDI header chunk alone" || what == "track length beyond the data" || what == "65535 tracks")
        {
            cases.push_back({song.what, song.data, std::string("plays nothing: ") + song.why});
        }
    }
    cases.push_back({"song of no length", kvtest::MakeEmptyMidiSong(), ""});
    // Every pass starts thousands of notes, or far more than a render sends;
    // FluidSynth plays them.
    cases.push_back({"note burst", kvtest::MakeNoteBurstSong(3000), ""});
    cases.push_back({"300000 notes at one tick", kvtest::MakeNoteBurstSong(300000), ""});
    cases.push_back({"Ogg Vorbis cut after its first page", kvtest::MakeCutOggVorbis(),
                     R"(plays nothing: damaged sound data \(.+\))", false, true});
    // Streams that fail while they play, or are cut: one line, and the
    // level goes on to its exit.
    for (const kvtest::DamagedStream &song : kvtest::DamagedStreams())
    {
        cases.push_back({song.what, song.data, song.why, true, true});
    }
    // What a run to the level's exit prints with a sound song.  The level
    // is the episode's last: without a finale song, the finale's start is
    // told by the warning that it is missing.
    const char *const exit_marker = "music lump d_victor not found";
    auto run_level = [exit_marker](const std::vector<uint8_t> &song, bool to_exit) {
        kvtest::GameHome home;
        const std::string iwad = kvtest::WriteFile(
            home.dir.File("vark1.wad"),
            kvtest::BuildExitLevelWad(
                "E1M8", 1, {{"D_E1M8", song}, {"HELP2", kvtest::MakePatch(8, 8, std::vector<int>(64, 200))}}));
        std::vector<std::string> args = LevelArgs(iwad);
        if (to_exit)
        {
            args.erase(std::find(args.begin(), args.end(), "-verbose"));
        }
        // A player thread that does not end would keep the program from
        // ending: it is killed then, a failure.
        kvtest::ProcessResult run = RunAndStop(home, args, to_exit ? exit_marker : kLevelMusic);
        HomeAsHOME(home, run.err);
        return run;
    };
    std::vector<std::string> sound_run;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.to_exit && sound_run.empty())
        {
            const kvtest::ProcessResult sound = run_level(kvtest::MakeMusScore(2), true);
            ASSERT_EQ(sound.status, 0) << sound.err;
            sound_run = LinesUntil(sound.err, exit_marker);
        }
        const kvtest::ProcessResult run = run_level(c.song, c.to_exit);
        ASSERT_TRUE(run.stopped) << "the level never got that far\n" << run.err;
        EXPECT_EQ(run.status, 0) << run.err;
        // No flood of repeated lines.
        EXPECT_LT(run.err.size(), size_t{200000}) << run.err.substr(run.err.size() - 2000);
        const std::vector<std::string> lines = Lines(run.err);
        const std::string lump = "music lump D_E1M8 (vark1.wad) ";
        const auto names = [&lump, &c](const std::string &line) {
            return c.pattern ? kvtest::SaysWhy(line, lump, c.why) : line.find(lump + c.why) != std::string::npos;
        };
        if (!c.why.empty())
        {
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(), names), 1) << run.err;
        }
        if (c.to_exit)
        {
            // Nothing else is printed than with a sound song while the
            // song plays, to the level's exit: no decoder of a library
            // speaks.
            std::vector<std::string> more = LinesBeyond(LinesUntil(run.err, exit_marker), sound_run);
            std::erase_if(more, names);
            EXPECT_TRUE(more.empty()) << run.err;
        }
        else
        {
            EXPECT_NE(run.err.find("Exit Sequence"), std::string::npos) << run.err;
        }
        ExpectNoSanitizerReport(run.err);
    }
}

// The user chose a player this run cannot play with: an add-on's instrument
// bank is too short, the configured bank is missing, an add-on brings its
// own sound font (then the only FluidSynth player), or the chosen MIDI port
// is unplugged.  Another player plays, one line names it with the player it
// stands in for, and the configuration written at exit is byte for byte
// the one read at start.
TEST(MusicProgram, PlayerThatCannotPlayLeavesTheConfigurationAlone)
{
    const kvtest::SoundFont font = kvtest::InstalledSoundFont();
    ASSERT_FALSE(font.path.empty()) << "no sound font found through soundfont_dirs";
    const std::string font_dir = font.path.substr(0, font.path.rfind('/'));
    struct Case
    {
        const char *what;
        const char *player;
        std::vector<kvtest::Lump> addon;
        std::string plays;     // the format the level's music plays in
        std::string standing;  // the player named as standing in
        std::string why;       // the end of that line
        const char *more = ""; // another line this run prints
    };
    const Case cases[] = {
        {"a damaged instrument bank", "OPL3 Emulation: GENMIDI", {{"GENMIDI", kvtest::MakeOplBank(200)}},
         "MUS (FluidSynth)", font.device, "did not start", "The GENMIDI instrument bank is too short"},
        {"a missing instrument bank", "OPL3 Emulation: DMXOPL", {}, "MUS (FluidSynth)", font.device, "did not start",
         "No DMXOPL instrument bank found"},
        {"an add-on's sound font", font.device.c_str(), {{"SNDFONT", kvtest::ReadFile(font.path)}},
         "MUS (FluidSynth)", "FluidSynth: SNDFONT", "is not available"},
        {"an unplugged MIDI port", "Studio Synth Port 1", {}, "MUS (FluidSynth)", font.device, "is not available"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        kvtest::GameHome home;
        const std::string iwad =
            kvtest::WriteFile(home.dir.File("vark1.wad"),
                              kvtest::BuildExitLevelWad("E1M8", 1,
                                                        {{"D_E1M8", kvtest::MakeMusScore(2)},
                                                         {"GENMIDI", kvtest::MakeOplBank()}}));
        const std::string config = home.dir.File(kConfigFile);
        std::vector<std::string> more;
        if (!c.addon.empty())
        {
            more = {"-file", kvtest::WriteFile(home.dir.File("addon.wad"), kvtest::BuildWad(c.addon, false))};
        }

        // A first run writes the configuration; the user then points the
        // sound-font folders at the font's and picks the player.
        kvtest::ProcessResult run = RunAndStop(home, LevelArgs(iwad), kLevelMusic);
        ASSERT_EQ(run.status, 0) << run.err;
        SetConfig(config, "soundfont_dirs", font_dir);
        SetConfig(config, "midi_player_string", c.player);
        const std::vector<uint8_t> before = kvtest::ReadFile(config);

        run = RunAndStop(home, LevelArgs(iwad, more), kLevelMusic);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find(c.plays), std::string::npos) << run.err;
        const std::string named = "I_SetMidiPlayer: " + c.standing + " plays the music in place of " + c.player +
                                  ", which " + c.why + ".";
        const std::vector<std::string> lines = Lines(run.err);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), named), 1) << named << "\n" << run.err;
        EXPECT_NE(run.err.find(c.more), std::string::npos) << run.err;
        const std::vector<uint8_t> after = kvtest::ReadFile(config);
        EXPECT_TRUE(after == before) << ChangedLines(before, after);
        ExpectNoSanitizerReport(run.err);
    }
}

// Sound effects that are MP3s damaged in their middle (the decoder gives
// up resyncing) print one line of ours each, naming the lump and the
// reason, and nothing else than a run whose sound effects are sound: no
// decoding library prints to the console.
TEST(SoundProgram, DamagedMp3SoundEffectsPrintOneLineEach)
{
    const std::vector<uint8_t> damaged = kvtest::MakeMp3WithNoise(44100, 5);
    ASSERT_FALSE(damaged.empty()) << "libsndfile cannot write MPEG here";
    const char *const sounds[] = {"DSPISTOL", "DSSHOTGN", "DSPLASMA", "DSBAREXP", "DSPOSACT", "DSDOROPN"};
    auto run_level = [&sounds](const std::vector<uint8_t> &sound) {
        kvtest::GameHome home;
        std::vector<kvtest::Lump> lumps = {{"D_E1M8", kvtest::MakeMusScore(2)}};
        for (const char *name : sounds)
        {
            lumps.push_back({name, sound});
        }
        const std::string iwad =
            kvtest::WriteFile(home.dir.File("vark1.wad"), kvtest::BuildExitLevelWad("E1M8", 1, lumps));
        kvtest::ProcessResult run = RunAndStop(home, LevelArgs(iwad), kLevelMusic);
        EXPECT_EQ(run.status, 0) << run.err;
        ExpectNoSanitizerReport(run.err);
        HomeAsHOME(home, run.err);
        // The sounds are read as the sound starts, well before the level's
        // music.
        return LinesUntil(run.err, kLevelMusic);
    };
    const std::vector<std::string> sound_run =
        run_level(kvtest::MakeDigitalSound(11025, std::vector<uint8_t>(2000, 200)));
    std::vector<std::string> more = LinesBeyond(run_level(damaged), sound_run);
    // The blank line that sets warnings apart is not one of them.
    std::erase(more, "");
    std::string report;
    for (const std::string &line : more)
    {
        report += line + "\n";
    }
    ASSERT_EQ(more.size(), std::size(sounds)) << report;
    for (const char *name : sounds)
    {
        // The decoder's reason, in its own words.
        const std::string named = std::string(" I_OAL_CacheSound: ") + name + ": ";
        EXPECT_EQ(std::count_if(more.begin(), more.end(),
                                [&named](const std::string &line) {
                                    return kvtest::SaysWhy(line, named, R"(damaged MP3 data \(.+\))");
                                }),
                  1)
            << named << "\n" << report;
    }
}

